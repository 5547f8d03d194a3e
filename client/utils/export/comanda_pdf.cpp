/*
 * Lays out kitchen tickets from a round's JSON with the pdf layout nodes and prints them.
 * construir makes one ticket per station group with lines. documento builds each ticket's page
 * from a header, a detail line, one linea block per dish and a dish count. imprimir awaits one
 * print after another and collects failures instead of stopping; tituloPedido, cantidad and hora
 * are the text helpers the layout uses.
 */
#include "utils/export/comanda_pdf.h"

#include "models/cocina_estados.h"
#include "utils/export/error_exportacion.h"
#include "utils/export/impresion.h"

#include <QDateTime>
#include <QJsonArray>

using namespace pdf;

namespace {
const QColor kGris(0x3A, 0x3A, 0x3A);
const QString kRaya = QString::fromUtf8("—");

Nodo linea(const QJsonObject &l)
{
    QList<Nodo> partes;
    const QString nombre = l.value(QStringLiteral("nombre")).toString();
    // The quantity sits in a fixed 11 mm column and the name takes the rest of the row.
    partes << fila({caja(texto(ComandaPdf::cantidad(l.value(QStringLiteral("cantidad"))), {.tamano = 14, .negrita = true}), {.ancho = mm(11)}),
                    expandido(texto(nombre.isEmpty() ? kRaya : nombre, {.tamano = 13, .negrita = true}))});
    const Estilo extra{.tamano = 11, .negrita = true};
    const auto aparte = [&](const QString &t) {
        // Extras are indented by the same 11 mm so they line up under the dish name.
        partes << espacio(2) << caja(texto(t, extra), {.margen = {mm(11), 0, 0, 0}});
    };
    for (const QJsonValue &m : l.value(QStringLiteral("modificadores")).toArray()) {
        // toVariant lets a number or a string modifier print as text; blank modifiers are skipped.
        const QString t = m.toVariant().toString().trimmed();
        if (!t.isEmpty())
            aparte(QStringLiteral("+ ") + t);
    }
    const QString nota = l.value(QStringLiteral("nota_libre")).toString().trimmed();
    if (!nota.isEmpty())
        aparte(QString::fromUtf8("» ") + nota);
    return columna(partes);
}

Documento documento(const QJsonObject &tanda, const QJsonObject &grupo)
{
    const QJsonValue estacion = grupo.value(QStringLiteral("nombre_estacion"));
    const QString nombreEstacion = estacion.isString() ? estacion.toString() : QString::fromUtf8("Sin estación");
    const QJsonValue numero = tanda.value(QStringLiteral("numero"));
    // A missing or null round number shows as a dash after "TANDA".
    const QString textoNumero = numero.isUndefined() || numero.isNull() ? kRaya : numero.toVariant().toString();

    QStringList detalle;
    // Each detail piece is added only when present, so a missing one leaves no empty separator:
    // zone, time and waiter alone join as three parts.
    if (const QString z = tanda.value(QStringLiteral("nombre_zona")).toString(); !z.isEmpty())
        detalle << z;
    if (const QString h = ComandaPdf::hora(tanda.value(QStringLiteral("enviado_en"))); !h.isEmpty())
        detalle << h;
    if (const QJsonValue c = tanda.value(QStringLiteral("comensales")); !c.isUndefined() && !c.isNull())
        detalle << c.toVariant().toString() + QStringLiteral(" pax");
    if (const QString m = tanda.value(QStringLiteral("nombre_empleado_mesero")).toString(); !m.isEmpty())
        detalle << m;

    const QJsonArray lineas = grupo.value(QStringLiteral("lineas")).toArray();
    QList<Nodo> cuerpo;
    // The title and the round number share one row, pushed to opposite ends and aligned to the end
    // of the cross axis.
    cuerpo << texto(nombreEstacion.toUpper(), {.tamano = 17, .negrita = true, .espaciado = 1}) << espacio(4)
           << fila({texto(ComandaPdf::tituloPedido(tanda), {.tamano = 15, .negrita = true}),
                    texto(QStringLiteral("TANDA ") + textoNumero, {.tamano = 15, .negrita = true})},
                   {.principal = Principal::entre, .cruzado = Cruzado::fin})
           << espacio(2) << texto(detalle.join(QString::fromUtf8("  ·  ")), {.tamano = 8.5, .color = kGris}) << espacio(6) << regla(1)
           << espacio(6);
    for (const QJsonValue &l : lineas)
        cuerpo << linea(l.toObject()) << espacio(7);
    cuerpo << espacio(4) << regla(1) << espacio(4)
           << texto(lineas.size() == 1 ? QStringLiteral("1 plato") : QStringLiteral("%1 platos").arg(lineas.size()), {.tamano = 8.5, .color = kGris});
    Documento doc(QStringLiteral("Comanda"));
    doc.agregar(FormatoPagina::rollo80(), columna(cuerpo));
    return doc;
}
}

QString ComandaPdf::tituloPedido(const QJsonObject &tanda)
{
    const QString tipo = tanda.value(QStringLiteral("tipo_pedido")).toString();
    const QJsonValue nombre = tanda.value(QStringLiteral("nombre_mesa"));
    const bool falta = nombre.isUndefined() || nombre.isNull();
    // An order type that is missing or "mesa" uses the table label; any other type shows the
    // order's own name.
    if (tipo.isEmpty() || tipo == QStringLiteral("mesa"))
        return (falta ? kRaya : etiqueta_mesa::etiquetaMesa(nombre)).toUpper();
    return (falta ? kRaya : nombre.toVariant().toString()).toUpper();
}

QString ComandaPdf::cantidad(const QJsonValue &valor)
{
    bool ok = valor.isDouble();
    double v = valor.toDouble();
    // A string is accepted when it reads as a number after trimming, so "1.5" works like 1.5.
    if (!ok)
        v = valor.toVariant().toString().trimmed().toDouble(&ok);
    if (!ok)
        return QStringLiteral("0");
    // Whole values print without decimals; others are fixed to two places, then trailing zeros and
    // a bare point are cut: 1.5 -> "1.50" -> "1.5", 2.001 -> "2.00" -> "2".
    if (v == double(qint64(v)))
        return QString::number(qint64(v));
    QString t = QString::number(v, 'f', 2);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t;
}

QString ComandaPdf::hora(const QJsonValue &valor)
{
    const QDateTime d = QDateTime::fromString(valor.toString(), Qt::ISODate);
    // An invalid date-time gives empty text, which documento leaves out of the detail line.
    return d.isValid() ? d.toString(QStringLiteral("HH:mm")) : QString();
}

QList<ComandaPdf::Ticket> ComandaPdf::construir(const QJsonObject &tanda)
{
    QList<Ticket> out;
    for (const QJsonValue &g : tanda.value(QStringLiteral("por_estacion")).toArray()) {
        const QJsonObject grupo = g.toObject();
        // A station without lines gets no ticket.
        if (grupo.value(QStringLiteral("lineas")).toArray().isEmpty())
            continue;
        // trimmed() removes the edge spaces left when the table name or the station is missing;
        // inner double spaces can remain.
        const QString nombre = QStringLiteral("Comanda %1 T%2 %3")
                                   .arg(tanda.value(QStringLiteral("nombre_mesa")).toVariant().toString(),
                                        tanda.value(QStringLiteral("numero")).toVariant().toString(),
                                        grupo.value(QStringLiteral("nombre_estacion")).toString())
                                   .trimmed();
        out.append({documento(tanda, grupo), nombre, grupo.value(QStringLiteral("nombre_estacion")).toString()});
    }
    return out;
}

QCoro::Task<QStringList> ComandaPdf::imprimir(QJsonObject tanda, QWidget *padre)
{
    QStringList fallas;
    // All tickets are built before the first print, and each print is awaited before the next
    // starts.
    for (const Ticket &t : construir(tanda)) {
        QString falla;
        try {
            // Only ErrorExportacion is caught, so one station's failure is recorded and the loop
            // goes on; other exceptions leave the coroutine.
            co_await impresion::imprimirDocumento(t.documento, t.nombreTrabajo, padre);
        } catch (const ErrorExportacion &e) {
            falla = e.texto();
        }
        // falla stays a null string unless a failure was caught; a blank station name is reported
        // as "Cocina".
        if (!falla.isNull())
            fallas << (t.estacion.isEmpty() ? QStringLiteral("Cocina") : t.estacion) + QStringLiteral(": ") + falla;
    }
    co_return fallas;
}
