/*
 * Reads the JSON of credit and debit notes, correction concepts and a sale's credited quantities
 * into texts, money and numbers, with a fixed default for each key. It also writes the request
 * bodies that create each kind of note. Texts go through textoDe or textoConContenido, money goes
 * through dineroDe, and credited quantities are looked up by id in a map whose keys are ids as
 * decimal text.
 */
#include "models/nota_venta.h"

#include "models/lectura_json.h"

namespace {
// A text, or a number written as text; nothing for anything else.
std::optional<QString> textoDe(const QJsonObject &o, const QString &clave)
{
    const QJsonValue v = o.value(clave);
    if (v.isString())
        return v.toString();
    // A JSON number is turned into its text through QVariant, so a numeric `codigo_comercial`
    // still shows.
    if (v.isDouble())
        return v.toVariant().toString();
    return std::nullopt;
}

std::optional<QString> textoConContenido(const QJsonObject &o, const QString &clave)
{
    const std::optional<QString> t = textoDe(o, clave);
    // The original text is returned untrimmed; trimming is used only to treat a blank value as
    // missing.
    return t && !t->trimmed().isEmpty() ? t : std::nullopt;
}

Dinero dineroDe(const QJsonObject &o, const QString &clave)
{
    // A missing or unreadable amount becomes zero rather than nothing, so totals always display.
    return Dinero::desdeJson(o.value(clave)).value_or(Dinero());
}

double cantidadEn(const QJsonValue &mapa, qint64 id)
{
    // The map's keys are the ids written in decimal, such as "42".
    const QJsonValue v = mapa.toObject().value(QString::number(id));
    if (v.isString())
        return v.toString().trimmed().toDouble();
    return lectura::numero(v);
}
}

std::optional<qint64> NotaVenta::idNota() const
{
    // The id key depends on the note's kind, which was fixed when the note was built.
    return lectura::entero(json.value(clase_ == ClaseNota::credito ? QStringLiteral("id_nota_credito") : QStringLiteral("id_nota_debito")));
}

std::optional<QString> NotaVenta::codigoComercial() const { return textoDe(json, QStringLiteral("codigo_comercial")); }
std::optional<QString> NotaVenta::codigoVenta() const { return textoDe(json, QStringLiteral("codigo_venta")); }
std::optional<QString> NotaVenta::nombreCliente() const { return textoDe(json, QStringLiteral("nombre_cliente")); }

std::optional<QString> NotaVenta::estadoDian() const
{
    const QJsonValue v = json.value(QStringLiteral("estado_dian"));
    // Unlike textoDe, a number here is not converted, so only a text state counts as a DIAN state.
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

Dinero NotaVenta::subtotal() const { return dineroDe(json, QStringLiteral("subtotal")); }
Dinero NotaVenta::iva() const { return dineroDe(json, QStringLiteral("iva")); }
Dinero NotaVenta::total() const { return dineroDe(json, QStringLiteral("total")); }
std::optional<QString> NotaVenta::motivoNombre() const { return textoDe(json, QStringLiteral("motivo_nombre")); }
std::optional<QString> NotaVenta::motivoDescripcion() const { return textoConContenido(json, QStringLiteral("motivo_descripcion")); }
std::optional<QString> NotaVenta::numeroDian() const { return textoDe(json, QStringLiteral("numero_dian")); }
std::optional<QString> NotaVenta::cude() const { return textoConContenido(json, QStringLiteral("cude")); }
std::optional<QString> NotaVenta::dianMensaje() const { return textoConContenido(json, QStringLiteral("dian_mensaje")); }
QString NotaVenta::metodoCobro() const { return lectura::texto(json.value(QStringLiteral("metodo_cobro"))); }

QList<LineaNota> NotaVenta::detalles() const
{
    // Credit lines name their item under "nombre" and debit lines name their charge under
    // "concepto"; the same LineaNota field holds either.
    const QString claveTexto = clase_ == ClaseNota::credito ? QStringLiteral("nombre") : QStringLiteral("concepto");
    QList<LineaNota> l;
    // Entries of "detalles" go through lectura::objetos, and each kept entry becomes one line with
    // its text defaulting to empty and its subtotal to zero.
    for (const QJsonObject &d : lectura::objetos(json.value(QStringLiteral("detalles")).toArray()))
        l.append({textoDe(d, claveTexto).value_or(QString()), lectura::numero(d.value(QStringLiteral("cantidad"))),
                  dineroDe(d, QStringLiteral("subtotal"))});
    return l;
}

std::optional<MotivoNota> MotivoNota::fromJson(const QJsonObject &o)
{
    const QJsonValue codigo = o.value(QStringLiteral("codigo"));
    // Without a text code the concept is dropped; a missing name only becomes an empty text.
    if (!codigo.isString())
        return std::nullopt;
    return MotivoNota{codigo.toString(), lectura::texto(o.value(QStringLiteral("nombre")))};
}

double NotasDeVenta::acreditadoProducto(qint64 idProducto) const
{
    return cantidadEn(json.value(QStringLiteral("acreditado_por_producto")), idProducto);
}

double NotasDeVenta::acreditadoServicio(qint64 idServicio) const
{
    return cantidadEn(json.value(QStringLiteral("acreditado_por_servicio")), idServicio);
}

QJsonObject SolicitudNotaCredito::toJson() const
{
    QJsonArray a;
    for (const Item &i : items)
        a.append(QJsonObject{{QStringLiteral("tipo_item"), i.tipoItem},
                             {i.tipoItem == QStringLiteral("servicio") ? QStringLiteral("id_servicio") : QStringLiteral("id_producto"), i.id},
                             {QStringLiteral("cantidad"), i.cantidad}});
    QJsonObject o{{QStringLiteral("id_negocio"), idNegocio},       {QStringLiteral("id_venta"), idVenta},
                  {QStringLiteral("tipo"), tipo},                  {QStringLiteral("motivo_codigo"), motivoCodigo},
                  {QStringLiteral("motivo_descripcion"), motivoDescripcion.trimmed()}, {QStringLiteral("items"), a}};
    // "reembolso_abonos" is written only when it is set, so it is left out when it is absent.
    if (reembolsoAbonos)
        o.insert(QStringLiteral("reembolso_abonos"), *reembolsoAbonos);
    return o;
}

QJsonObject SolicitudNotaDebito::toJson() const
{
    QJsonArray a;
    for (const Item &i : items)
        a.append(QJsonObject{{QStringLiteral("concepto"), i.concepto.trimmed()},
                             {QStringLiteral("cantidad"), i.cantidad},
                             {QStringLiteral("valor_total"), i.valorTotal.aJson()},
                             {QStringLiteral("tributo"), i.tributo},
                             {QStringLiteral("iva_rate"), i.ivaRate}});
    return {{QStringLiteral("id_negocio"), idNegocio},
            {QStringLiteral("id_venta"), idVenta},
            {QStringLiteral("motivo_codigo"), motivoCodigo},
            {QStringLiteral("motivo_descripcion"), motivoDescripcion.trimmed()},
            {QStringLiteral("metodo_cobro"), metodoCobro},
            {QStringLiteral("items"), a}};
}
