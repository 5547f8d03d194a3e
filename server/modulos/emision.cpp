#include "modulos/emision.h"
#include "core/errores.h"
#include "core/http.h"
#include "modulos/proveedor_facturacion.h"

namespace emision {

QJsonObject Resultado::json() const
{
    QJsonObject o{{QStringLiteral("estado_dian"), estado}, {QStringLiteral("mensaje"), mensaje}};
    if (!numero.isEmpty())
        o.insert(QStringLiteral("numero_dian"), numero);
    if (!codigo.isEmpty())
        o.insert(QStringLiteral("cufe"), codigo);
    if (!qrUrl.isEmpty())
        o.insert(QStringLiteral("qr_url"), qrUrl);
    return o;
}

QJsonObject Resultado::respuestaReintento(const QString &clave, const QJsonObject &documento) const
{
    const bool ok = estado == QStringLiteral("emitida");
    QJsonObject o{{QStringLiteral("success"), ok}, {QStringLiteral("ok"), ok}, {QStringLiteral("resultado"), json()},
                  {QStringLiteral("mensaje"), mensaje}, {clave, documento}};
    if (!ok)
        o.insert(QStringLiteral("error"), mensaje);
    return o;
}

namespace {
Resultado resultadoDe(const facturacion::Emision &e)
{
    return {facturacion::texto(e.estado), e.numero, e.codigo, e.qrUrl, e.mensaje};
}

// The business's account with the electronic-invoicing provider (modulos/proveedor_facturacion.h).
class EmisorProveedor : public Emisor {
public:
    bool activa(Contexto &c) override { return facturacion::activa(c); }
    Resultado emitir(Contexto &c, const Documento &d) override
    {
        const auto tipo = facturacion::tipoDeClave(d.tipo);
        if (!tipo)
            throw ErrorApi(500, QStringLiteral("Tipo de documento electrónico desconocido"));
        facturacion::Documento f;
        f.origen = d.origen;
        f.idOrigen = d.idOrigen;
        f.tipo = *tipo;
        f.subtotal = d.subtotal;
        f.iva = d.iva;
        f.inc = d.inc;
        f.ica = d.ica;
        f.total = d.total;
        f.identificacionTercero = d.identificacionTercero;
        f.detalle = d.detalle;
        return resultadoDe(facturacion::proveedor(c.srv)->emitir(c, f));
    }
    Resultado reintentar(Contexto &c, const QString &origen, qint64 idOrigen) override
    {
        return resultadoDe(facturacion::proveedor(c.srv)->reintentar(c, origen, idOrigen));
    }
};

std::unique_ptr<Emisor> &actual()
{
    static std::unique_ptr<Emisor> e = std::make_unique<EmisorProveedor>();
    return e;
}
}

Emisor &emisor() { return *actual(); }

void usar(std::unique_ptr<Emisor> e)
{
    actual() = e ? std::move(e) : std::make_unique<EmisorProveedor>();
}
}
