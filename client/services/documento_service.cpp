#include "services/documento_service.h"

#include "services/api_client.h"
#include "services/resultado_servicio.h"

#include <QUrl>

QCoro::Task<std::optional<QJsonObject>> DocumentoService::fetchDocumento(QString slug)
{
    try {
        const QString ruta = QStringLiteral("/api/documentos/") + QString::fromLatin1(QUrl::toPercentEncoding(slug));
        // A reader may take its time on a slow line: the wait is generous, and the dialog can be
        // closed meanwhile.
        const RespuestaApi r = co_await ApiClient::enviarDirecto("GET", ruta, {}, {}, ApiClient::Espera{300000});
        co_return lectura::objeto(r);
    } catch (...) {
        co_return std::nullopt;
    }
}
