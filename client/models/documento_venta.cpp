/*
 * Reads a stored sale and its lines out of the server's JSON without changing it. Small helpers
 * read a key as text, number, money or ISO date-time and turn a wrong type into nothing. Each
 * accessor picks its key from the shared key sets and applies its own default. Derived values such
 * as the sale number, a line's amount and the amount already paid combine several accessors. The
 * list accessors wrap each object of an array.
 */
#include "models/documento_venta.h"

#include "common/claves_venta.h"
#include "models/lectura_json.h"
#include "utils/fechas.h"

#include <QJsonArray>

namespace {
// A number as the server writes it, or its text form with a point as the decimal mark.
std::optional<double> numeroDe(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

std::optional<QString> textoDe(const QJsonObject &o, QLatin1StringView clave)
{
    const QJsonValue v = o.value(clave);
    // Any non-text value, a number included, counts as missing.
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<QString> textoNoVacio(const QJsonObject &o, QLatin1StringView clave)
{
    const std::optional<QString> t = textoDe(o, clave);
    return t && !t->isEmpty() ? t : std::nullopt;
}

Dinero dineroDe(const QJsonObject &o, QLatin1StringView clave)
{
    // Money that is missing or does not read becomes zero.
    return Dinero::desdeJson(o.value(clave)).value_or(Dinero());
}

std::optional<Dinero> dineroOpcional(const QJsonObject &o, QLatin1StringView clave)
{
    return Dinero::desdeJson(o.value(clave));
}

std::optional<QDateTime> fechaHoraIso(const QString &t)
{
    // The formats are tried in order, and the first valid result wins.
    for (const Qt::DateFormat f : {Qt::ISODateWithMs, Qt::ISODate}) {
        const QDateTime d = QDateTime::fromString(t.trimmed(), f);
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}
}

// ---- DetalleVenta -------------------------------------------------------------------------------

QString DetalleVenta::tipoItem() const
{
    // Any stored text wins, even an empty one. The fallback applies only when the key is missing
    // or not a text.
    if (const auto t = textoDe(json, clave_linea::kTipoItem))
        return *t;
    return idProducto() ? QStringLiteral("producto") : QStringLiteral("servicio");
}

std::optional<qint64> DetalleVenta::idProducto() const { return lectura::entero(json.value(clave_linea::kIdProducto)); }
std::optional<qint64> DetalleVenta::idServicio() const { return lectura::entero(json.value(clave_linea::kIdServicio)); }
QString DetalleVenta::nombre() const { return textoDe(json, clave_linea::kNombre).value_or(QStringLiteral("Producto")); }
double DetalleVenta::cantidad() const { return numeroDe(json.value(clave_linea::kCantidad)).value_or(0); }
std::optional<Dinero> DetalleVenta::precioUnitario() const { return dineroOpcional(json, clave_linea::kPrecioUnitario); }
std::optional<Dinero> DetalleVenta::subtotal() const { return dineroOpcional(json, clave_linea::kSubtotal); }

Dinero DetalleVenta::montoLinea() const
{
    // The stored subtotal wins. Otherwise the amount is price times quantity, so price 1000 with
    // quantity 3 gives 3000; with no price it is zero.
    if (const auto s = subtotal())
        return *s;
    return precioUnitario().value_or(Dinero()).porCantidad(cantidad());
}

double DetalleVenta::ivaRate() const { return numeroDe(json.value(clave_linea::kIvaRate)).value_or(0.19); }
Dinero DetalleVenta::baseGravable() const { return dineroDe(json, clave_linea::kBaseGravable); }
// The comparison is exact and case-sensitive, and a non-text `tributo` reads as empty, which gives
// false.
bool DetalleVenta::esInc() const { return json.value(clave_linea::kTributo).toString() == QStringLiteral("INC"); }

QList<QJsonObject> DetalleVenta::modificadores() const
{
    return lectura::objetos(json.value(clave_linea::kModificadores).toArray());
}

// ---- DocumentoVenta -----------------------------------------------------------------------------

std::optional<qint64> DocumentoVenta::idVenta() const { return lectura::entero(json.value(clave_venta::kIdVenta)); }
std::optional<QString> DocumentoVenta::codigoComercial() const { return textoNoVacio(json, clave_venta::kCodigoComercial); }

QString DocumentoVenta::numero() const
{
    if (const auto c = codigoComercial())
        return *c;
    // The id goes through QVariant, so 123 gives "#123". A missing id gives "#" alone.
    return QStringLiteral("#") + json.value(clave_venta::kIdVenta).toVariant().toString();
}

QString DocumentoVenta::nombreTrabajoRecibo() const
{
    // Unlike numero, there is no "#" before the id.
    return QStringLiteral("Recibo ") + codigoComercial().value_or(json.value(clave_venta::kIdVenta).toVariant().toString());
}

std::optional<QDateTime> DocumentoVenta::fecha() const
{
    // Through the one date reader: a time that carries a zone is shown in local time.
    return fechas::leer(json.value(clave_venta::kFecha));
}

QString DocumentoVenta::estado() const { return textoDe(json, clave_venta::kEstado).value_or(QString()); }
std::optional<QString> DocumentoVenta::nombreCliente() const { return textoDe(json, clave_venta::kNombreCliente); }
std::optional<QString> DocumentoVenta::identificacionCliente() const { return textoDe(json, clave_venta::kIdentificacionCliente); }
std::optional<QString> DocumentoVenta::nombreUsuario() const { return textoDe(json, clave_venta::kNombreUsuario); }
QString DocumentoVenta::metodoPago() const { return textoDe(json, clave_venta::kMetodoPago).value_or(QString()); }
QString DocumentoVenta::tipoVenta() const { return textoDe(json, clave_venta::kTipoVenta).value_or(QString()); }
// Any type beginning with "cr" counts, including "crédito", "credito" and "cr".
bool DocumentoVenta::esCredito() const { return tipoVenta().toLower().startsWith(QStringLiteral("cr")); }

bool DocumentoVenta::esCreditoEstricto() const
{
    const QString t = tipoVenta().toLower();
    // Only these two exact spellings count; "cr" alone does not.
    return t == QStringLiteral("crédito") || t == QStringLiteral("credito");
}

bool DocumentoVenta::metodoEsEfectivo() const { return formas_pago::esEfectivo(metodoPago()); }

QList<FormaPago> DocumentoVenta::pagos() const
{
    QList<FormaPago> out;
    for (const QJsonObject &o : lectura::objetos(json.value(clave_venta::kPagos).toArray()))
        out.append(FormaPago::fromJson(o));
    return out;
}

QList<DetalleVenta> DocumentoVenta::detalles() const
{
    QList<DetalleVenta> out;
    for (const QJsonObject &o : lectura::objetos(json.value(clave_venta::kDetalles).toArray()))
        out.append(DetalleVenta::fromJson(o));
    return out;
}

QList<ImpuestoVenta> DocumentoVenta::impuestos() const
{
    QList<ImpuestoVenta> out;
    for (const QJsonObject &o : lectura::objetos(json.value(clave_venta::kImpuestos).toArray())) {
        const Dinero valor = dineroDe(o, clave_impuesto::kValor);
        // Zero or negative amounts are skipped, and a missing `tributo` leaves an empty name.
        if (valor > Dinero())
            out.append({textoDe(o, clave_impuesto::kTributo).value_or(QString()), valor, dineroDe(o, clave_impuesto::kBase)});
    }
    return out;
}

Dinero DocumentoVenta::subtotal() const { return dineroDe(json, clave_venta::kSubtotal); }
Dinero DocumentoVenta::iva() const { return dineroDe(json, clave_venta::kIva); }
Dinero DocumentoVenta::total() const { return dineroDe(json, clave_venta::kTotal); }
Dinero DocumentoVenta::propina() const { return dineroDe(json, clave_venta::kPropina); }
Dinero DocumentoVenta::valorRetencion() const { return dineroDe(json, clave_venta::kValorRetencion); }
Dinero DocumentoVenta::valorReteiva() const { return dineroDe(json, clave_venta::kValorReteiva); }
Dinero DocumentoVenta::valorReteica() const { return dineroDe(json, clave_venta::kValorReteica); }
std::optional<double> DocumentoVenta::tarifaRetencion() const { return numeroDe(json.value(clave_venta::kTarifaRetencion)); }
std::optional<QString> DocumentoVenta::conceptoRetencion() const { return textoNoVacio(json, clave_venta::kConceptoRetencion); }

bool DocumentoVenta::tieneRetenciones() const
{
    return valorRetencion() > Dinero() || valorReteiva() > Dinero() || valorReteica() > Dinero();
}

std::optional<Dinero> DocumentoVenta::saldoPorCobrar() const { return dineroOpcional(json, clave_venta::kSaldoPorCobrar); }

std::optional<Dinero> DocumentoVenta::yaPagado() const
{
    const auto saldo = saldoPorCobrar();
    if (!saldo)
        return std::nullopt;
    // With total 100000 and saldo 40000, the amount paid is 60000. A difference of half a peso or
    // less, including 0, gives nothing.
    const Dinero pagado = total() - *saldo;
    return pagado > Dinero::centavos(50) ? std::optional<Dinero>(pagado) : std::nullopt;
}

std::optional<QString> DocumentoVenta::estadoDian() const { return textoDe(json, clave_venta::kEstadoDian); }
QString DocumentoVenta::tipoDocumentoDian() const { return textoDe(json, clave_venta::kTipoDocumentoDian).value_or(QString()); }
std::optional<QString> DocumentoVenta::numeroDian() const { return textoDe(json, clave_venta::kNumeroDian); }
std::optional<QString> DocumentoVenta::cufe() const { return textoNoVacio(json, clave_venta::kCufe); }

std::optional<QString> DocumentoVenta::qrUrl() const
{
    const auto t = textoDe(json, clave_venta::kQrUrl);
    // A blank or whitespace-only URL counts as missing, but a non-blank one is returned untrimmed.
    return t && !t->trimmed().isEmpty() ? t : std::nullopt;
}

std::optional<QDate> DocumentoVenta::fechaVencimiento() const
{
    const auto t = textoDe(json, clave_venta::kFechaVencimiento);
    if (!t)
        return std::nullopt;
    const QString s = t->trimmed();
    // The first ten characters are tried as a plain date first, so "2026-03-31T23:00:00Z" yields
    // 31 March straight from its text, without any zone conversion.
    if (const QDate d = QDate::fromString(s.left(10), Qt::ISODate); d.isValid())
        return d;
    // Only if that fails is the whole text read as an ISO date-time and its date part taken.
    if (const auto dt = fechaHoraIso(s))
        return dt->date();
    return std::nullopt;
}

std::optional<Dinero> DocumentoVenta::efectivoRecibido() const { return dineroOpcional(json, clave_venta::kEfectivoRecibido); }
std::optional<Dinero> DocumentoVenta::cambio() const { return dineroOpcional(json, clave_venta::kCambio); }
