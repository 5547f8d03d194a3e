/*
 * Builds the receipt of one sale for the 80 mm roll as a tree of pdf nodes, then hands it either
 * to the print dialog or to a save-as-PDF dialog. DesgloseRecibo::de turns the sale JSON into line
 * bases rounded to whole pesos, a subtotal, consumption tax, withholdings, tip and total, and
 * takes the IVA as the remainder. ReciboVentaPdf::documento parses the sale as DocumentoVenta and
 * computes the breakdown from the same JSON. It then stacks the blocks in a fixed order from top
 * to bottom on one roll page. imprimir and guardarPdf both go through documento. guardarPdf passes
 * no Cobro, so its receipt shows the sale's own cash figures.
 */
#include "utils/export/recibo_venta_pdf.h"

#include "utils/export/guardar_archivo.h"

#include "models/documento_venta.h"
#include "utils/cantidad.h"
#include "utils/export/impresion.h"
#include "utils/export/logo_documento.h"
#include "utils/fechas.h"
#include "utils/moneda.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace pdf;

namespace {
const QColor kGris(58, 58, 58);

// Rounded to whole pesos, halves away from zero.
Dinero aPesos(Dinero d)
{
    const qint64 c = d.centavos();
    // Works on the absolute value so negatives round the same way. For example, 12 350 centavos
    // gives (12 350 + 50) / 100 = 124 pesos, and −12 349 gives 123, which the sign then turns into
    // −123.
    const qint64 p = (std::abs(c) + 50) / 100;
    return Dinero::pesos(c < 0 ? -p : p);
}

QString dinero(Dinero d) { return moneda::formatoMoneda(d.pesos()); }

Estilo gris(double tamano, bool negrita = false) { return {.tamano = tamano, .negrita = negrita, .color = kGris}; }
Estilo negro(double tamano, bool negrita = false) { return {.tamano = tamano, .negrita = negrita}; }

QString textoDe(const QJsonObject &o, const QString &clave)
{
    const QJsonValue v = o.value(clave);
    // Any value that is not a string, including a number, yields an empty text, and that omits the
    // line that depends on it.
    return v.isString() ? v.toString() : QString();
}

// A label at the left and its value at the right, the value taking the width left over.
Nodo lineaInfo(const QString &etiqueta, const QString &valor)
{
    // Only the value is expanded, so the label keeps its natural width. With Cruzado::inicio, a
    // value that wraps stays aligned with the top of the label.
    return fila({texto(etiqueta, gris(7)), espacio(6), expandido(texto(valor, negro(7, true), Alineacion::derecha))},
                {.cruzado = Cruzado::inicio});
}

Nodo lineaTotal(const QString &etiqueta, const QString &valor)
{
    // This is the mirror of lineaInfo: the label takes the free width and the amount keeps its
    // natural width at the right, so the amounts line up in one column.
    return fila({expandido(texto(etiqueta, gris(7.5))), espacio(6), texto(valor, negro(7.5), Alineacion::derecha)});
}

Nodo divisor() { return regla(0.8, Qt::black, 8); }

// ---- blocks -------------------------------------------------------------------------------------

Nodo encabezadoNegocio(const QJsonObject &sesion, const std::optional<QByteArray> &logo)
{
    const QString nombre = textoDe(sesion, QStringLiteral("nombre_negocio"));
    const QString nit = textoDe(sesion, QStringLiteral("nit"));
    const QString direccion = textoDe(sesion, QStringLiteral("direccion_negocio"));
    const QString telefono = textoDe(sesion, QStringLiteral("telefono_negocio"));
    // Each optional line becomes an empty Nodo when its field is empty. The business name falls
    // back to "Orvane VEL" and is always upper-cased.
    return columna({logo_documento::logoDocumento(logo, mm(20), mm(45), {.margenInferior = 6}),
                    texto((nombre.isEmpty() ? QStringLiteral("Orvane VEL") : nombre).toUpper(), negro(13, true), Alineacion::centro),
                    nit.isEmpty() ? Nodo() : texto(QStringLiteral("NIT ") + nit, gris(7.5, true), Alineacion::centro),
                    direccion.isEmpty() ? Nodo() : texto(direccion, gris(7), Alineacion::centro),
                    telefono.isEmpty() ? Nodo() : texto(QStringLiteral("Tel. ") + telefono, gris(7), Alineacion::centro)},
                   {.cruzado = Cruzado::centro});
}

QString tipoDocumento(const DocumentoVenta &v)
{
    // Without a DIAN state the document is a plain receipt. With one, "factura" selects the
    // invoice title, and any other type, including an absent one, selects the POS equivalent
    // document.
    if (!v.estadoDian())
        return QStringLiteral("RECIBO DE VENTA");
    if (v.tipoDocumentoDian() == QStringLiteral("factura"))
        return QStringLiteral("FACTURA ELECTRÓNICA DE VENTA");
    return QStringLiteral("DOCUMENTO EQUIVALENTE ELECTRÓNICO POS");
}

Nodo rotulo(const QString &t)
{
    return caja(texto(t, {.tamano = 8, .negrita = true, .espaciado = 0.4}, Alineacion::centro),
                {.relleno = Lados::simetricos(4, 3), .borde = Lados::todos(0.8)});
}

Nodo infoVenta(const DocumentoVenta &v)
{
    // The small "RECIBO" label and the large number go to opposite ends and align at their
    // bottoms.
    QList<Nodo> h{fila({texto(QStringLiteral("RECIBO"), gris(7)), texto(v.numero(), negro(11, true))},
                       {.principal = Principal::entre, .cruzado = Cruzado::fin})};
    if (const auto f = v.fecha())
        h << lineaInfo(QStringLiteral("Fecha"), fechas::textoFechaHora(*f));
    h << lineaInfo(QStringLiteral("Vendedor"), v.nombreUsuario().value_or(QStringLiteral("Sistema")));
    h << lineaInfo(QStringLiteral("Cliente"), v.nombreCliente().value_or(QStringLiteral("Consumidor Final")));
    if (const auto id = v.identificacionCliente())
        h << lineaInfo(QStringLiteral("Identificación"), *id);
    return columna(h, {.espacio = 2});
}

Nodo lineaModificador(const QJsonObject &m)
{
    QString t = QStringLiteral("+ ") + textoDe(m, QStringLiteral("nombre"));
    // A delta that is absent or unreadable counts as zero, and the name is then printed without an
    // amount. The sign is written apart and the magnitude is formatted, so a delta of −1 500 pesos
    // shows "-" followed by the formatted 1 500.
    const Dinero delta = Dinero::desdeJson(m.value(QStringLiteral("delta_precio"))).value_or(Dinero());
    if (!delta.esCero())
        t += QStringLiteral("  ") + (delta.esNegativo() ? QStringLiteral("-") : QStringLiteral("+")) +
             dinero(delta.esNegativo() ? -delta : delta);
    return texto(t, gris(7));
}

Nodo tablaItems(const DocumentoVenta &v, const DesgloseRecibo &d)
{
    // When there is consumption tax, the column heading says it excludes all taxes, not just IVA.
    QList<Nodo> h{fila({texto(QStringLiteral("DESCRIPCIÓN"), gris(6.5, true)),
                        texto(d.inc > Dinero() ? QStringLiteral("VALOR SIN IMPUESTOS") : QStringLiteral("VALOR SIN IVA"), gris(6.5, true),
                              Alineacion::derecha)},
                       {.principal = Principal::entre}),
                  espacio(1), regla(0.8)};
    const QList<DetalleVenta> detalles = v.detalles();
    for (int i = 0; i < d.lineas.size(); ++i) {
        const LineaRecibo &l = d.lineas.at(i);
        QList<Nodo> item{texto(l.descripcion, negro(8, true))};
        // The modifiers are paired with a line by index. This relies on DesgloseRecibo::de
        // appending exactly one line for each detail, in the same order.
        if (i < detalles.size())
            for (const QJsonObject &m : detalles.at(i).modificadores())
                item << lineaModificador(m);
        // The unit value is base / quantity, so quantity times unit value reproduces the rounded
        // base printed at the right.
        item << fila({expandido(texto(cantidad::formatearCantidad(l.cantidad) + QStringLiteral("  x  ") + dinero(l.valorUnitario), gris(7))),
                      espacio(6), texto(dinero(l.base), negro(7.5, true), Alineacion::derecha)},
                     {.cruzado = Cruzado::fin});
        h << espacio(4) << columna(item, {.espacio = 1});
    }
    return columna(h);
}

Nodo totales(const DesgloseRecibo &d)
{
    QList<Nodo> h{lineaTotal(QStringLiteral("Subtotal"), dinero(d.subtotal))};
    // mostrarIva can hide the IVA row. It does so when consumption tax exists and the IVA
    // remainder is only rounding below half a peso.
    if (d.mostrarIva())
        h << lineaTotal(QStringLiteral("IVA") + d.etiquetaIva, dinero(d.iva));
    if (d.inc > Dinero())
        h << lineaTotal(QStringLiteral("Impuesto al consumo") + d.etiquetaInc, dinero(d.inc));
    // Withholdings are printed with a leading "- " because they are subtracted to reach the total.
    if (d.retencion > Dinero())
        h << lineaTotal(QStringLiteral("Retención") +
                            (d.porcentajeRetencion ? QStringLiteral(" (") + moneda::formatearNumero(*d.porcentajeRetencion, 0, 3) + QStringLiteral("%)") : QString()),
                        QStringLiteral("- ") + dinero(d.retencion));
    // The customer's other two withholdings: without them the rows would not add up to the total.
    if (d.reteiva > Dinero())
        h << lineaTotal(QStringLiteral("ReteIVA"), QStringLiteral("- ") + dinero(d.reteiva));
    if (d.reteica > Dinero())
        h << lineaTotal(QStringLiteral("ReteICA"), QStringLiteral("- ") + dinero(d.reteica));
    // The tip is added to the total, so its row carries no minus sign.
    if (d.propina > Dinero())
        h << lineaTotal(QStringLiteral("Propina (voluntaria)"), dinero(d.propina));
    h << espacio(3) << regla(1.2)
      << fila({texto(QStringLiteral("TOTAL"), negro(11, true)), texto(dinero(d.total), negro(14, true), Alineacion::derecha)},
              {.principal = Principal::entre, .cruzado = Cruzado::centro})
      << regla(1.2);
    return columna(h, {.espacio = 2});
}

Nodo bloquePago(const DocumentoVenta &v, const ReciboVentaPdf::Cobro &cobro)
{
    QList<Nodo> h;
    const QList<FormaPago> pagos = v.pagos();
    // A sale without split payments shows its single metodoPago. Otherwise each payment is listed
    // with its amount, plus its reference when that reference is not blank.
    if (pagos.isEmpty()) {
        h << fila({texto(QStringLiteral("FORMA DE PAGO"), gris(6.5)), texto(v.metodoPago().toUpper(), negro(8, true), Alineacion::derecha)},
                  {.principal = Principal::entre, .cruzado = Cruzado::centro});
    } else {
        h << texto(QStringLiteral("FORMAS DE PAGO"), gris(6.5));
        for (const FormaPago &p : pagos) {
            h << fila({texto(p.metodo.toUpper(), negro(8, true)), texto(dinero(p.monto), negro(8, true), Alineacion::derecha)},
                      {.principal = Principal::entre});
            if (p.referencia && !p.referencia->trimmed().isEmpty())
                h << texto(QStringLiteral("Ref: ") + *p.referencia, gris(6.5));
        }
    }
    // A credit sale with a due-date string shows the due date instead of cash. A credit sale
    // without one falls through to the cash branch. If the date string does not parse, neither
    // branch prints anything.
    if (v.esCredito() && v.json.value(QStringLiteral("fecha_vencimiento")).isString()) {
        if (const auto vence = v.fechaVencimiento())
            h << lineaTotal(QStringLiteral("Vence"), fechas::textoFecha(*vence));
    } else if (const auto recibido = cobro.efectivoRecibido ? cobro.efectivoRecibido : v.efectivoRecibido()) {
        const Dinero cambio = cobro.cambio ? *cobro.cambio : v.cambio().value_or(Dinero());
        h << lineaTotal(QStringLiteral("Recibido"), dinero(*recibido)) << lineaTotal(QStringLiteral("Cambio"), dinero(cambio));
    }
    return caja(columna(h, {.espacio = 2}), {.relleno = Lados::todos(5), .borde = Lados::todos(0.8)});
}

Nodo bloqueDian(const DocumentoVenta &v)
{
    const auto estado = v.estadoDian();
    // documento also checks estadoDian before it adds this block. Both checks test the same
    // optional, so either one alone omits the block when there is no state.
    if (!estado)
        return Nodo();
    QString linea;
    // Only "emitida" shows the DIAN number, or "-" when the number is missing. "pendiente" gets
    // its own message, and every other state reads as not validated.
    if (*estado == QStringLiteral("emitida"))
        linea = QStringLiteral("N° ") + v.numeroDian().value_or(QStringLiteral("-"));
    else if (*estado == QStringLiteral("pendiente"))
        linea = QStringLiteral("En trámite de validación ante la DIAN.");
    else
        linea = QStringLiteral("Aún no validado por la DIAN.");
    QList<Nodo> h{texto(QStringLiteral("VALIDACIÓN DIAN"), gris(6.5), Alineacion::centro), texto(linea, negro(6.5), Alineacion::centro)};
    // The QR code needs the emitted state, while the CUFE is printed whenever present, whatever
    // the state.
    if (*estado == QStringLiteral("emitida"))
        if (const auto qr = v.qrUrl())
            h << espacio(4) << codigoQr(*qr, mm(38));
    if (const auto cufe = v.cufe())
        h << espacio(4) << texto(QStringLiteral("CUFE"), gris(6), Alineacion::centro) << texto(*cufe, negro(5.5), Alineacion::centro);
    return columna(h, {.cruzado = Cruzado::centro, .espacio = 1});
}

Nodo pie(const QJsonObject &sesion)
{
    // A missing or non-object ajustes_operativos, or a non-string doc_pie_legal, yields an empty
    // text after trimming, and that omits the legal block.
    const QString legal = sesion.value(QStringLiteral("ajustes_operativos")).toObject().value(QStringLiteral("doc_pie_legal")).toString().trimmed();
    return columna({divisorPunteado(kGris), espacio(6),
                    texto(QStringLiteral("¡GRACIAS POR SU COMPRA!"), negro(9, true), Alineacion::centro),
                    legal.isEmpty() ? Nodo() : columna({espacio(3), texto(legal, negro(6.5), Alineacion::centro)}),
                    espacio(3),
                    texto(QStringLiteral("Generado con Orvane VEL v") + QLatin1String(ReciboVentaPdf::kVersion), gris(6), Alineacion::centro),
                    espacio(14)});
}
}

// ---- the breakdown ------------------------------------------------------------------------------

DesgloseRecibo DesgloseRecibo::de(const QJsonObject &ventaJson)
{
    const DocumentoVenta venta = DocumentoVenta::fromJson(ventaJson);
    DesgloseRecibo d;
    QList<double> tasasIva, tasasInc;
    const QList<DetalleVenta> detalles = venta.detalles();
    for (const DetalleVenta &l : detalles) {
        const double cantidad = l.cantidad();
        const Dinero total = l.subtotal().value_or(Dinero());
        const double tasa = l.ivaRate();
        Dinero base = l.baseGravable();
        // A line with no positive taxable base but a positive total gets its base by removing the
        // rate. For example, a total of 11 900 at rate 0.19 gives 11 900 / 1.19 = 10 000. A rate
        // of 0 keeps the total as the base.
        if (base <= Dinero() && total > Dinero())
            base = tasa > 0 ? total.entre(1 + tasa) : total;
        base = aPesos(base);
        // Consumption-tax lines add total − base to inc. IVA lines only record their rate, because
        // the IVA amount is derived once at the end.
        if (l.esInc()) {
            tasasInc << tasa;
            d.inc += total - base;
        } else {
            tasasIva << tasa;
        }
        // A quantity of zero or less would divide by zero or flip the sign, so the base itself is
        // used as the unit value.
        d.lineas.append({l.nombre(), cantidad, cantidad > 0 ? base.entre(cantidad) : base, base});
        d.subtotal += base;
    }
    d.retencion = venta.valorRetencion();
    d.reteiva = venta.valorReteiva();
    d.reteica = venta.valorReteica();
    d.propina = venta.propina();
    d.total = venta.total();
    d.porcentajeRetencion = venta.tarifaRetencion();
    if (!detalles.isEmpty()) {
        // The IVA is the remainder, so the printed rows always add up to the total. For example,
        // total 11 650, no tip, withholding 250, subtotal 10 000 and no consumption tax give 11
        // 650 + 250 − 10 000 = 1 900.
        d.iva = d.total - d.propina + (d.retencion + d.reteiva + d.reteica) - d.subtotal - d.inc;
    } else {
        // With no detail lines, subtotal and IVA come from the sale's own fields. inc stays zero
        // and lineas stays empty.
        d.iva = venta.iva();
        d.subtotal = venta.subtotal();
    }
    d.etiquetaIva = etiquetaTarifa(tasasIva);
    d.etiquetaInc = etiquetaTarifa(tasasInc);
    return d;
}

bool DesgloseRecibo::mostrarIva() const
{
    // A 30-centavo IVA left over from rounding on a consumption-tax sale is hidden. Without
    // consumption tax, the IVA row always shows, even when it is zero.
    return std::abs(iva.centavos()) >= 50 || inc.esCero();
}

QString DesgloseRecibo::etiquetaTarifa(const QList<double> &tasas)
{
    if (tasas.isEmpty())
        return {};
    const double t = tasas.first();
    // Mixed rates, or a first rate that is not above zero, give no label. The negated comparison
    // also rejects NaN. For example, {0.19, 0.19} gives t * 100 = 19 and the label " (19%)".
    if (!std::all_of(tasas.begin(), tasas.end(), [t](double x) { return x == t; }) || !(t > 0))
        return {};
    return QStringLiteral(" (") + moneda::formatearNumero(t * 100, 0, 1) + QStringLiteral("%)");
}

// ---- the document -------------------------------------------------------------------------------

pdf::Documento ReciboVentaPdf::documento(const QJsonObject &ventaJson, const QJsonObject &sesion, const std::optional<QByteArray> &logo,
                                         const Cobro &cobro)
{
    // The sale is parsed here for the blocks, and DesgloseRecibo::de parses the same JSON again
    // for the amounts.
    const DocumentoVenta venta = DocumentoVenta::fromJson(ventaJson);
    const DesgloseRecibo d = DesgloseRecibo::de(ventaJson);
    const Nodo contenido = columna({
        encabezadoNegocio(sesion, logo),
        espacio(6),
        rotulo(tipoDocumento(venta)),
        espacio(6),
        infoVenta(venta),
        espacio(5),
        divisorPunteado(kGris),
        espacio(2),
        tablaItems(venta, d),
        espacio(2),
        divisor(),
        totales(d),
        espacio(6),
        bloquePago(venta, cobro),
        venta.estadoDian() ? columna({espacio(8), bloqueDian(venta)}) : Nodo(),
        espacio(8),
        pie(sesion),
    });
    Documento doc(venta.nombreTrabajoRecibo());
    // The whole receipt is one node tree on one roll-format page.
    doc.agregar(FormatoPagina::rollo80(), contenido);
    return doc;
}

QCoro::Task<void> ReciboVentaPdf::imprimir(QJsonObject venta, QJsonObject sesion, std::optional<QByteArray> logo, Cobro cobro, QWidget *padre)
{
    const pdf::Documento doc = documento(venta, sesion, logo, cobro);
    // The job name is derived again from the JSON so it matches the name documento gave the
    // Documento.
    co_await impresion::imprimirDocumento(doc, DocumentoVenta::fromJson(venta).nombreTrabajoRecibo(), padre);
}

QCoro::Task<std::optional<QString>> ReciboVentaPdf::guardarPdf(QJsonObject venta, QJsonObject sesion, std::optional<QByteArray> logo, QWidget *padre)
{
    const DocumentoVenta v = DocumentoVenta::fromJson(venta);
    // This prefers the commercial code. Otherwise id_venta goes through QVariant, so a numeric id
    // becomes its digits, and baseAlfanumerica then reduces the code for the file name.
    const QString codigo = v.codigoComercial().value_or(venta.value(QStringLiteral("id_venta")).toVariant().toString());
    co_return co_await impresion::guardarPdfComo(documento(venta, sesion, logo), QStringLiteral("recibo_") + guardar_archivo::baseAlfanumerica(codigo) + QStringLiteral(".pdf"),
                                                 padre);
}
