#include "services/intento_escritura.h"

#include "services/api_client.h"

QString IntentoEscritura::clave(const QJsonObject &cuerpo)
{
    // A key the server refused as too old was answered "check whether it was done": the user's
    // next try is a new write.
    if (!cuerpo_ || *cuerpo_ != cuerpo || clave_.isEmpty() || ApiClient::claveVencida(clave_)) {
        cuerpo_ = cuerpo;
        clave_ = ApiClient::nuevaClaveIdempotencia();
    }
    return clave_;
}

void IntentoEscritura::concluir()
{
    cuerpo_.reset();
    clave_.clear();
}

namespace {
class PortaIntento : public QObject {
public:
    explicit PortaIntento(QObject *dueno) : QObject(dueno) { setObjectName(QStringLiteral("intentoEscritura")); }
    IntentoEscritura intento;
};
}

IntentoEscritura &IntentoEscritura::de(QObject *dueno)
{
    for (QObject *o : dueno->children())
        if (auto *p = dynamic_cast<PortaIntento *>(o))
            return p->intento;
    return (new PortaIntento(dueno))->intento;
}
