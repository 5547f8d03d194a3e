/*
 * Turns a quotation JSON record and a business identity into a PDF document, laid out either as
 * flowing A4 pages or as one 80 mm roll page. leer reads everything once into a Datos value: the
 * figures through DesgloseRecibo::de, the dates through fecha, and each text with its fallback.
 * The two layouts, a4 and rollo, only render from that value, and both take their totals rows from
 * filasTotales. documento picks the layout; construir turns the result into bytes, and imprimir
 * hands it to the print dialog. codigoOId feeds both the job name and the file name, and negocioDe
 * copies the identity keys out of a session record.
 */
#include "utils/export/cotizacion_pdf.h"

#include "models/lectura_json.h"
#include "utils/cantidad.h"
#include "utils/export/guardar_archivo.h"
#include "utils/export/impresion.h"
#include "utils/export/logo_documento.h"
#include "utils/export/recibo_venta_pdf.h"
#include "utils/moneda.h"

#include <QDateTime>

using namespace pdf;

namespace {
const QColor kGris(0x6B, 0x72, 0x80);
const QColor kGrisOscuro(0x3A, 0x3A, 0x3A);
const QColor kGrisClaro(0xBD, 0xBD, 0xBD);
const QColor kBanda(0xF3, 0xF4, 0xF6);
const QColor kFranja(0xF9, 0xFA, 0xFB);
const QColor kRojo(0xB9, 0x1C, 0x1C);
// The version comes from ReciboVentaPdf::kVersion, so quotations and sale receipts print the same
// version text.
const QString kGenerado = QStringLiteral("Generado con Orvane VEL v") + QLatin1String(ReciboVentaPdf::kVersion);

// What the document prints, read once.
struct Datos {
    // The breakdown of lines, taxes, withholdings and total; every figure both layouts print comes
    // from here.
    DesgloseRecibo d;
    QString notas, codigo, emision, vence, cliente, identificacion;
    // True only when estado_efectivo is exactly "vencida"; it switches the validity wording and
    // colour.
    bool vencida = false;
    // Set only when tarifa_retencion is a number; the retention label then shows the rate.
    std::optional<double> tarifa;
    QString negocio, nit, direccion, telefono;
};

// "dd/MM/yyyy" of an ISO date-time: with a zone, its UTC date; without, the date as written.
QString fecha(const QJsonValue &v)
{
    // The full string is tried first with milliseconds, then as plain ISO; if neither parses, its
    // first 10 characters are read as a date. Empty, blank or unparseable input gives an empty
    // string.
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return {};
    QDateTime f = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!f.isValid())
        f = QDateTime::fromString(t, Qt::ISODate);
    if (!f.isValid()) {
        const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    }
    // A value with a zone is converted to UTC: "2024-12-14T23:30:00-05:00" prints "15/12/2024".
    // Without a zone it stays as written: "2024-12-14T23:30:00" prints "14/12/2024".
    if (f.timeSpec() != Qt::LocalTime)
        f = f.toUTC();
    return f.date().toString(QStringLiteral("dd/MM/yyyy"));
}

QString campoTexto(const QJsonObject &o, const char *clave)
{
    const QJsonValue v = o.value(QLatin1String(clave));
    // A number is printed with no decimals and rounded, so 7.6 gives "8". A string is returned as
    // it is, and any other type gives an empty string.
    return v.isDouble() ? QString::number(v.toDouble(), 'f', 0) : v.toString();
}

Datos leer(const QJsonObject &c, const QJsonObject &n)
{
    Datos x;
    x.d = DesgloseRecibo::de(c);
    x.notas = lectura::texto(c.value(QStringLiteral("notas"))).trimmed();
    const QJsonValue codigo = c.value(QStringLiteral("codigo_comercial"));
    // codigo_comercial is used whenever it is a string, even an empty one; otherwise "#" is put
    // before the id, so id 7 gives "#7".
    x.codigo = codigo.isString() ? codigo.toString() : QStringLiteral("#") + campoTexto(c, "id_cotizacion");
    x.emision = fecha(c.value(QStringLiteral("fecha")));
    x.vence = fecha(c.value(QStringLiteral("fecha_vencimiento")));
    x.vencida = c.value(QStringLiteral("estado_efectivo")).toString() == QStringLiteral("vencida");
    const QJsonValue cliente = c.value(QStringLiteral("nombre_cliente"));
    // The fallback name is used when nombre_cliente is missing, null or not a string.
    x.cliente = cliente.isString() ? cliente.toString() : QStringLiteral("CONSUMIDOR FINAL");
    x.identificacion = campoTexto(c, "identificacion_cliente").trimmed();
    if (const QJsonValue t = c.value(QStringLiteral("tarifa_retencion")); t.isDouble())
        x.tarifa = t.toDouble();
    const QJsonValue nombre = n.value(QStringLiteral("nombre_negocio"));
    // The name is upper-cased, with the fixed fallback when nombre_negocio is missing, empty or
    // not a string. NIT, address and phone are trimmed, and each of them is printed only if it
    // ends up non-empty.
    x.negocio = (nombre.isString() && !nombre.toString().isEmpty() ? nombre.toString() : QStringLiteral("Orvane VEL")).toUpper();
    x.nit = campoTexto(n, "nit").trimmed();
    x.direccion = campoTexto(n, "direccion_negocio").trimmed();
    x.telefono = campoTexto(n, "telefono_negocio").trimmed();
    return x;
}

// Formats the Dinero through its peso value, using the app's money format.
QString dinero(const Dinero &d) { return moneda::formatoMoneda(d.pesos()); }

// The totals rows shared by both layouts: label, value.
QList<std::pair<QString, QString>> filasTotales(const Datos &x)
{
    // Subtotal always comes first. IVA appears when the breakdown says to show it; INC and each
    // withholding appear only when positive. Withholdings carry a "- " prefix. With tarifa 2.5,
    // the retention label reads "Retención (2.5%)".
    QList<std::pair<QString, QString>> f{{QStringLiteral("Subtotal"), dinero(x.d.subtotal)}};
    if (x.d.mostrarIva())
        f.append({QStringLiteral("IVA") + x.d.etiquetaIva, dinero(x.d.iva)});
    if (x.d.inc > Dinero())
        f.append({QStringLiteral("Impuesto al consumo") + x.d.etiquetaInc, dinero(x.d.inc)});
    if (x.d.retencion > Dinero())
        f.append({QStringLiteral("Retención") + (x.tarifa ? QStringLiteral(" (") + QString::number(*x.tarifa) + QStringLiteral("%)") : QString()),
                  QStringLiteral("- ") + dinero(x.d.retencion)});
    // The other withholdings the quotation carries, so that the rows add up to its total.
    if (x.d.reteiva > Dinero())
        f.append({QStringLiteral("ReteIVA"), QStringLiteral("- ") + dinero(x.d.reteiva)});
    if (x.d.reteica > Dinero())
        f.append({QStringLiteral("ReteICA"), QStringLiteral("- ") + dinero(x.d.reteica)});
    return f;
}

// ---- A4 ---------------------------------------------------------------------------------------

Nodo encabezado(const Datos &x, const std::optional<QByteArray> &logo)
{
    // The business identity column; the NIT, address and phone lines are added only when
    // non-empty.
    QList<Nodo> id{texto(x.negocio, {.tamano = 14, .negrita = true})};
    if (!x.nit.isEmpty())
        id << espacio(2) << texto(QStringLiteral("NIT ") + x.nit, {.tamano = 8, .color = kGris});
    if (!x.direccion.isEmpty())
        id << espacio(1) << texto(x.direccion, {.tamano = 8, .color = kGris});
    if (!x.telefono.isEmpty())
        id << espacio(1) << texto(QStringLiteral("Tel. ") + x.telefono, {.tamano = 8, .color = kGris});
    // The title and the code sit right-aligned inside a bordered box at the right end of the
    // header.
    const Nodo rotulo = caja(columna({texto(QStringLiteral("COTIZACIÓN"), {.tamano = 13, .negrita = true, .espaciado = 1}, Alineacion::derecha),
                                      espacio(3), texto(x.codigo, {.tamano = 12, .negrita = true}, Alineacion::derecha)},
                                     {.cruzado = Cruzado::fin}),
                             {.relleno = Lados::simetricos(14, 10), .borde = Lados::todos(1)});
    // The logo comes first, and the identity column takes all the width left between the logo and
    // the title box.
    return fila({logo_documento::logoDocumento(logo, 45.35, 85.04, {.margenDerecho = 12}), expandido(columna(id)), rotulo});
}

Nodo bloqueVigencia(const Datos &x)
{
    const Estilo etiqueta{.tamano = 7, .negrita = true, .color = kGris, .espaciado = 0.6};
    Estilo etiquetaVence = etiqueta;
    Estilo valorVence{.tamano = 13, .negrita = true};
    // For an expired quotation, both the label and the date on the expiry side use kRojo, and the
    // label text becomes "VENCIÓ EL".
    if (x.vencida)
        etiquetaVence.color = valorVence.color = kRojo;
    // A missing issue date prints "-", and a missing expiry prints "Sin vencimiento".
    return caja(fila({columna({texto(QStringLiteral("FECHA DE EMISIÓN"), etiqueta), espacio(3),
                              texto(x.emision.isEmpty() ? QStringLiteral("-") : x.emision, {.tamano = 11, .negrita = true})},
                             {.cruzado = Cruzado::inicio}),
                      flexible(),
                      columna({texto(x.vencida ? QStringLiteral("VENCIÓ EL") : QStringLiteral("VÁLIDA HASTA"), etiquetaVence, Alineacion::derecha),
                               espacio(3), texto(x.vence.isEmpty() ? QStringLiteral("Sin vencimiento") : x.vence, valorVence, Alineacion::derecha)},
                              {.cruzado = Cruzado::fin})}),
                {.relleno = Lados::simetricos(14, 10), .borde = Lados::todos(0.7), .colorBorde = kGrisClaro, .fondo = kBanda});
}

Nodo bloqueCliente(const Datos &x)
{
    QList<Nodo> c{texto(QStringLiteral("CLIENTE"), {.tamano = 8, .negrita = true, .color = kGris, .espaciado = 0.6}), espacio(3),
                  texto(x.cliente, {.tamano = 11, .negrita = true})};
    if (!x.identificacion.isEmpty())
        c << espacio(1) << texto(x.identificacion, {.tamano = 8, .color = kGris});
    return columna(c);
}

Nodo tablaLineas(const Datos &x)
{
    const Estilo cab{.tamano = 7.5, .negrita = true, .color = Qt::white};
    // The first row is the header, in white text on black; the table options below mark it as the
    // single header row with repetition turned off.
    QList<FilaTabla> filas{{{texto(QStringLiteral("PRODUCTO"), cab, Alineacion::izquierda, false),
                             texto(QStringLiteral("CANTIDAD"), cab, Alineacion::derecha, false),
                             texto(QStringLiteral("PRECIO UNIT. (SIN IVA)"), cab, Alineacion::derecha, false),
                             texto(QStringLiteral("SUBTOTAL (SIN IVA)"), cab, Alineacion::derecha, false)},
                            QColor(Qt::black)}};
    const Estilo cuerpo{.tamano = 9};
    // Body rows at odd indexes are striped with kFranja. Prices and subtotals are the line's
    // values without IVA, as the column titles say.
    for (int k = 0; k < x.d.lineas.size(); ++k) {
        const LineaRecibo &l = x.d.lineas.at(k);
        filas.append({{texto(l.descripcion, cuerpo), texto(cantidad::formatearCantidad(l.cantidad), cuerpo, Alineacion::derecha),
                       texto(dinero(l.valorUnitario), cuerpo, Alineacion::derecha), texto(dinero(l.base), cuerpo, Alineacion::derecha)},
                      k % 2 == 1 ? kFranja : QColor()});
    }
    return tabla(filas, {.columnas = {AnchoColumna::flex(3.2), AnchoColumna::flex(1), AnchoColumna::flex(1.6), AnchoColumna::flex(1.6)},
                         .rellenoCelda = Lados::simetricos(6, 5),
                         .lineas = 0.5,
                         .colorLineas = kGrisClaro,
                         .filasEncabezado = 1,
                         .repetirEncabezado = false});
}

// The rows from filasTotales, then a rule, then TOTAL OFERTADO in larger type.
Nodo totales(const Datos &x)
{
    QList<Nodo> filas;
    for (const auto &[etiqueta, valor] : filasTotales(x))
        filas << caja(fila({expandido(texto(etiqueta, {.tamano = 9, .color = kGris})), texto(valor, {.tamano = 9}, Alineacion::derecha)}),
                      {.relleno = Lados::simetricos(0, 3)});
    filas << espacio(4) << regla(1.2) << espacio(4);
    filas << fila({expandido(texto(QStringLiteral("TOTAL OFERTADO"), {.tamano = 11, .negrita = true})),
                   texto(dinero(x.d.total), {.tamano = 13, .negrita = true}, Alineacion::derecha)},
                  {.cruzado = Cruzado::centro});
    // flexible() pushes the block against the right margin, inside a box 240 pt wide.
    return fila({flexible(), caja(columna(filas), {.ancho = 240})});
}

Nodo notas(const Datos &x, double gap, const Estilo &titulo, double entre, const Estilo &cuerpo)
{
    // Returns an empty Nodo when there are no notes, so both layouts can place this call without
    // checking. The gap, the spacing and the styles come from each layout.
    if (x.notas.isEmpty())
        return Nodo();
    return columna({espacio(gap), texto(QStringLiteral("CONDICIONES / NOTAS"), titulo), espacio(entre), texto(x.notas, cuerpo)});
}

Nodo a4(const Datos &x, const std::optional<QByteArray> &logo)
{
    // All parts in one column. The line table sits between the customer block and the totals, and
    // the footer closes the last page.
    return columna({encabezado(x, logo), espacio(16), bloqueVigencia(x), espacio(14), bloqueCliente(x), espacio(16), tablaLineas(x),
                    espacio(10), totales(x),
                    notas(x, 16, {.tamano = 8, .negrita = true, .color = kGris, .espaciado = 0.6}, 4, {.tamano = 9}), espacio(22),
                    regla(0.5, kGrisClaro), espacio(4),
                    texto(QStringLiteral("Este documento es una COTIZACIÓN y no constituye una factura de venta: no tiene validez tributaria ni "
                                         "genera obligación ante la DIAN. Precios y condiciones sujetos a la vigencia indicada arriba."),
                          {.tamano = 7, .color = kGris}),
                    espacio(6), texto(kGenerado, {.tamano = 6, .color = kGris})});
}

// ---- 80 mm roll -------------------------------------------------------------------------------

Nodo rollo(const Datos &x, const std::optional<QByteArray> &logo)
{
    // Single-column layout: the logo and the identity centred, then the boxed title, the code, and
    // key/value lines for the dates and the customer.
    const Estilo dato{.tamano = 7, .color = kGrisOscuro};
    QList<Nodo> c{logo_documento::logoDocumento(logo, 56.69, 127.56, {.margenInferior = 6}),
                  texto(x.negocio, {.tamano = 12, .negrita = true, .espaciado = 0.6}, Alineacion::centro), espacio(3)};
    if (!x.nit.isEmpty())
        c << texto(QStringLiteral("NIT ") + x.nit, {.tamano = 7, .negrita = true, .color = kGrisOscuro}, Alineacion::centro);
    if (!x.direccion.isEmpty())
        c << texto(x.direccion, dato, Alineacion::centro);
    if (!x.telefono.isEmpty())
        c << texto(QStringLiteral("Tel. ") + x.telefono, dato, Alineacion::centro);
    c << espacio(6)
      << caja(texto(QStringLiteral("COTIZACIÓN"), {.tamano = 8, .negrita = true, .espaciado = 1.2}, Alineacion::centro),
              {.relleno = Lados::simetricos(0, 3), .borde = Lados::todos(0.8)})
      << espacio(8)
      << fila({texto(QStringLiteral("COTIZACIÓN"), {.tamano = 7, .color = kGrisOscuro, .espaciado = 1}), flexible(),
               texto(x.codigo, {.tamano = 11, .negrita = true})},
              {.cruzado = Cruzado::fin})
      << espacio(4);
    // Appends to `c` by reference. When a colour other than black is given, both the label and the
    // value take it; only the validity line passes a colour, and only when the quotation has
    // expired.
    const auto linea = [&](const QString &etiqueta, const QString &valor, const QColor &color = QColor(Qt::black)) {
        Estilo e = dato, v{.tamano = 7, .negrita = true, .color = color};
        if (color != QColor(Qt::black))
            e.color = color;
        c << caja(fila({texto(etiqueta, e), espacio(6), expandido(texto(valor, v, Alineacion::derecha))}), {.relleno = {0, 0, 0, 1.5}});
    };
    if (!x.emision.isEmpty())
        linea(QStringLiteral("Fecha"), x.emision);
    // The validity line always prints, even without a date, in which case it reads "Sin
    // vencimiento".
    linea(x.vencida ? QStringLiteral("Venció el") : QStringLiteral("Válida hasta"), x.vence.isEmpty() ? QStringLiteral("Sin vencimiento") : x.vence,
          x.vencida ? kRojo : QColor(Qt::black));
    linea(QStringLiteral("Cliente"), x.cliente);
    if (!x.identificacion.isEmpty())
        linea(QStringLiteral("Identificación"), x.identificacion);
    // The rule calls here pass a third argument that the A4 layout does not use.
    c << espacio(6) << regla(0.8, Qt::black, 8) << espacio(4);
    const Estilo cab{.tamano = 6.5, .negrita = true, .color = kGrisOscuro, .espaciado = 0.5};
    c << fila({texto(QStringLiteral("DESCRIPCIÓN"), cab), flexible(), texto(QStringLiteral("VALOR SIN IVA"), cab)}) << espacio(2) << regla(0.8)
      << espacio(4);
    // Each product takes two lines: the description, then "quantity  x  unit price" on the left
    // with the base amount on the right.
    for (const LineaRecibo &l : x.d.lineas)
        c << columna({texto(l.descripcion, {.tamano = 8, .negrita = true}), espacio(1),
                      fila({expandido(texto(cantidad::formatearCantidad(l.cantidad) + QStringLiteral("  x  ") + dinero(l.valorUnitario),
                                            {.tamano = 7, .color = kGrisOscuro})),
                            texto(dinero(l.base), {.tamano = 7.5, .negrita = true})}),
                      espacio(5)});
    c << espacio(4) << regla(0.8, Qt::black, 8);
    // These are the same totals rows as on A4, in a smaller size.
    for (const auto &[etiqueta, valor] : filasTotales(x))
        c << caja(fila({expandido(texto(etiqueta, {.tamano = 7.5, .color = kGrisOscuro})), texto(valor, {.tamano = 7.5})}),
                  {.relleno = {0, 0, 0, 2}});
    c << espacio(5) << regla(1.2)
      << caja(fila({expandido(texto(QStringLiteral("TOTAL OFERTADO"), {.tamano = 10, .negrita = true, .espaciado = 0.6})),
                    texto(dinero(x.d.total), {.tamano = 13, .negrita = true})},
                   {.cruzado = Cruzado::centro}),
              {.relleno = Lados::simetricos(0, 5)})
      << regla(1.2);
    // The roll uses tighter gaps and smaller type for the notes than A4 does.
    c << notas(x, 8, {.tamano = 6.5, .negrita = true, .color = kGrisOscuro, .espaciado = 0.5}, 3, {.tamano = 7.5});
    c << espacio(6)
      << texto(QStringLiteral("COTIZACIÓN: no constituye factura de venta, no tiene validez tributaria ni genera obligación ante la DIAN. "
                              "Precios y condiciones sujetos a la vigencia indicada arriba."),
               {.tamano = 6, .color = kGrisOscuro})
      << espacio(5) << texto(kGenerado, {.tamano = 6, .color = kGrisOscuro}, Alineacion::centro) << espacio(14);
    return columna(c);
}
}

pdf::Documento CotizacionPdf::documento(const QJsonObject &cotizacion, const QJsonObject &negocio, const std::optional<QByteArray> &logo,
                                        bool enRollo)
{
    // The record is read once, and only the chosen layout is built. The roll page uses
    // FormatoPagina::rollo80(); A4 uses 32 pt side margins and 28 pt top and bottom margins.
    const Datos x = leer(cotizacion, negocio);
    Documento doc(nombreTrabajo(cotizacion));
    if (enRollo)
        doc.agregar(FormatoPagina::rollo80(), rollo(x, logo));
    else
        doc.agregar(FormatoPagina::a4(QMarginsF(32, 28, 32, 28)), a4(x, logo));
    return doc;
}

QByteArray CotizacionPdf::construir(const QJsonObject &cotizacion, const QJsonObject &negocio, const std::optional<QByteArray> &logo, bool rollo)
{
    // Builds the whole document and returns it as PDF bytes; nothing is written to disk here.
    return documento(cotizacion, negocio, logo, rollo).pdf();
}

QCoro::Task<void> CotizacionPdf::imprimir(QJsonObject cotizacion, QJsonObject negocio, std::optional<QByteArray> logo, bool rollo, QWidget *padre)
{
    // The document is built before the dialog opens, and the job name comes from nombreTrabajo.
    const Documento doc = documento(cotizacion, negocio, logo, rollo);
    co_await impresion::imprimirDocumento(doc, nombreTrabajo(cotizacion), padre);
}

namespace {
QString codigoOId(const QJsonObject &c)
{
    // Unlike leer, the fallback id carries no "#": with no string code and id 7, the job name is
    // "Cotizacion 7".
    const QJsonValue codigo = c.value(QStringLiteral("codigo_comercial"));
    return codigo.isString() ? codigo.toString() : campoTexto(c, "id_cotizacion");
}
}

QString CotizacionPdf::nombreTrabajo(const QJsonObject &cotizacion)
{
    return QStringLiteral("Cotizacion ") + codigoOId(cotizacion);
}

QString CotizacionPdf::nombreArchivo(const QJsonObject &cotizacion)
{
    // nombreArchivoUnico receives the base name and the "pdf" extension.
    return guardar_archivo::nombreArchivoUnico(QStringLiteral("cotizacion_") + guardar_archivo::baseAlfanumerica(codigoOId(cotizacion)),
                                               QStringLiteral("pdf"));
}

QJsonObject CotizacionPdf::negocioDe(const QJsonObject &sesion)
{
    QJsonObject n;
    // Only keys present in the session are copied, null values included. An absent key stays
    // absent, so leer falls back to its defaults for it.
    for (const char *k : {"nombre_negocio", "nit", "direccion_negocio", "telefono_negocio"})
        if (sesion.contains(QLatin1String(k)))
            n.insert(QLatin1String(k), sesion.value(QLatin1String(k)));
    return n;
}
