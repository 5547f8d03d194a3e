/*
 * Reads the business's electronic-invoicing settings and its provider's numbering ranges. A fixed
 * table of six document kinds, trimmed by business mode, is what each range tests its lower-cased
 * `document` text against. A range's label is joined from whichever parts it carries. A chosen
 * range id passes from the settings JSON through rangoDe to a QVariant, and back to JSON through
 * valorRango.
 */
#include "models/config_facturacion.h"

#include "models/config_negocio.h"
#include "models/lectura_json.h"
#include "utils/fechas.h"
#include "utils/modo_negocio.h"

const QList<DocumentoFE> &documentosFE()
{
    // The support document excludes "ajuste" because the adjustment note's name also contains
    // "documento soporte". Without that exclusion, such a range would match both kinds.
    static const QList<DocumentoFE> l = {
        {QStringLiteral("fe_numbering_range_id"), QStringLiteral("FACTURA ELECTRÓNICA DE VENTA"), {QStringLiteral("factura")}, {}, false},
        {QStringLiteral("fe_numbering_range_nc"), QStringLiteral("NOTA CRÉDITO"), {QStringLiteral("nota crédito"), QStringLiteral("nota credito")}, {}, false},
        {QStringLiteral("fe_numbering_range_nd"), QStringLiteral("NOTA DÉBITO"), {QStringLiteral("nota débito"), QStringLiteral("nota debito")}, {}, false},
        {QStringLiteral("fe_numbering_range_ds"), QStringLiteral("DOCUMENTO SOPORTE"), {QStringLiteral("documento soporte")}, {QStringLiteral("ajuste")}, false},
        {QStringLiteral("fe_numbering_range_nas"), QStringLiteral("NOTA DE AJUSTE AL DOCUMENTO SOPORTE"), {QStringLiteral("ajuste")}, {}, false},
        {QStringLiteral("fe_numbering_range_nomina"), QStringLiteral("NÓMINA ELECTRÓNICA"), {QStringLiteral("nómina"), QStringLiteral("nomina")}, {}, true},
    };
    return l;
}

QList<DocumentoFE> documentosFEDelModo(const std::optional<QString> &modo)
{
    QList<DocumentoFE> l;
    for (const DocumentoFE &d : documentosFE())
        if (!(modo && d.clave == QStringLiteral("fe_numbering_range_nas") && !visiblePorModoNegocio(QStringLiteral("COMPRAS"), *modo)))
            l.append(d);
    return l;
}

QVariant RangoNumeracion::id() const
{
    const QJsonValue v = json.value(QStringLiteral("id"));
    if (v.isDouble())
        return QVariant(qint64(v.toDouble()));
    if (v.isUndefined() || v.isNull())
        return {};
    return QVariant(config_negocio::textoDe(v));
}

bool RangoNumeracion::aplicaA(const DocumentoFE &d) const
{
    // Only an explicit JSON false excludes the range, so a range with no `is_active` key counts as
    // active.
    if (json.value(QStringLiteral("is_active")) == QJsonValue(false))
        return false;
    if (lectura::esVerdadero(json.value(QStringLiteral("is_expired"))))
        return false;
    // Lowering the text lets the plain, case-sensitive contains match the lower-case patterns. For
    // example, "Nota Crédito" becomes "nota crédito" and fits the credit-note kind.
    const QString documento = config_negocio::textoDe(json.value(QStringLiteral("document"))).toLower();
    const auto contiene = [&documento](const QString &p) { return documento.contains(p); };
    return std::any_of(d.coincide.begin(), d.coincide.end(), contiene) && std::none_of(d.excluye.begin(), d.excluye.end(), contiene);
}

QString RangoNumeracion::etiqueta() const
{
    const auto texto = [this](const char *clave) { return config_negocio::textoDe(json.value(QLatin1String(clave))).trimmed(); };
    QStringList partes;
    if (const QString p = texto("prefix"); !p.isEmpty())
        partes << p;
    if (const QString r = texto("resolution_number"); !r.isEmpty())
        partes << QStringLiteral("Res. ") + r;
    const QJsonValue desde = json.value(QStringLiteral("from"));
    const QJsonValue hasta = json.value(QStringLiteral("to"));
    // The "from-to" span is added only when both ends are present, so a half-open range shows no
    // span.
    if (!desde.isUndefined() && !desde.isNull() && !hasta.isUndefined() && !hasta.isNull())
        partes << config_negocio::textoDe(desde) + QLatin1Char('-') + config_negocio::textoDe(hasta);
    if (const QString f = texto("end_date"); !f.isEmpty())
        partes << QStringLiteral("vence ") + fechas::textoFecha(QJsonValue(f));
    // The current consecutive fills in only for a sparse label. A prefix alone gives "FV ·
    // consecutivo actual 42", while prefix plus resolution leave it out.
    if (partes.size() < 2)
        if (const QString c = texto("current"); !c.isEmpty())
            partes << QStringLiteral("consecutivo actual ") + c;
    // With no part at all, the id is the label; a missing id leaves just "Resolución ".
    if (partes.isEmpty())
        return QStringLiteral("Resolución ") + config_negocio::textoDe(json.value(QStringLiteral("id")));
    return partes.join(QStringLiteral(" · "));
}

bool ConfigFacturacion::activa() const
{
    return lectura::esVerdadero(json.value(QStringLiteral("fe_activa")));
}

QString ConfigFacturacion::ambiente() const
{
    const QString a = lectura::texto(json.value(QStringLiteral("fe_ambiente")));
    // An empty text is treated like a missing one, so the environment is never blank.
    return a.isEmpty() ? QStringLiteral("sandbox") : a;
}

QString ConfigFacturacion::email() const
{
    return lectura::texto(json.value(QStringLiteral("fe_email")));
}

QString ConfigFacturacion::clientId() const
{
    return lectura::texto(json.value(QStringLiteral("fe_client_id")));
}

QString ConfigFacturacion::municipioDefecto() const
{
    return lectura::texto(json.value(QStringLiteral("fe_municipio_defecto")));
}

bool ConfigFacturacion::credencialesCompletas() const
{
    return lectura::esVerdadero(json.value(QStringLiteral("fe_credenciales_completas")));
}

QVariant ConfigFacturacion::rangoDe(const QString &clave) const
{
    const QJsonValue v = json.value(clave);
    // Missing, null, 0 and "0" all mean no range was chosen, so the caller sees an invalid
    // QVariant for each of them.
    if (v.isUndefined() || v.isNull())
        return {};
    if (v.isDouble()) {
        const qint64 n = qint64(v.toDouble());
        return n == 0 ? QVariant() : QVariant(n);
    }
    // A text is trimmed and kept as text, so " 12 " gives "12" and not the integer 12.
    const QString t = config_negocio::textoDe(v).trimmed();
    if (t.isEmpty() || t == QStringLiteral("0"))
        return {};
    return t;
}

QJsonValue valorRango(const QString &clave, const QVariant &id)
{
    // An invalid id means no choice: keys ending in "nomina" send an empty text, every other key
    // sends 0.
    if (!id.isValid())
        return clave.endsWith(QStringLiteral("nomina")) ? QJsonValue(QString()) : QJsonValue(0);
    // A text id goes back as text. Any other valid variant is sent as an integer.
    if (id.typeId() == QMetaType::QString)
        return id.toString();
    return id.toLongLong();
}
