/*
 * Builds a one-page A4 payslip PDF from three JSON objects (the payslip, the period and the
 * session), then either saves and opens it or prints it. construir lays the page out top to bottom
 * from the helpers in the anonymous namespace: the business header, the employee and period box,
 * the earnings and deductions tables, and the net amount. The earnings and deductions tables take
 * their rows from filasDevengados and filasDeducciones. exportar and imprimir rebuild the document
 * on every call and use an empty session when none is given. slug and nombreTrabajo derive the
 * file base name and the print job name from the same payslip and period.
 */
#include "utils/export/comprobante_nomina_pdf.h"

#include "models/lectura_json.h"
#include "models/nomina.h"
#include "utils/export/guardar_archivo.h"
#include "utils/export/guardar_archivo_io.h"
#include "utils/export/impresion.h"
#include "utils/moneda.h"
#include "utils/reloj.h"

#include <QDate>
#include <QHash>

#include <cmath>

using namespace pdf;

namespace {
const QColor kGris(0xBD, 0xBD, 0xBD);
const QColor kApagado(0x6B, 0x72, 0x80);
const QColor kBanda(0xF3, 0xF4, 0xF6);

// Display order of the earning keys. Keys of `devengados` that are not listed here still print,
// after these, in the JSON object's own key order.
const QStringList kOrdenDevengados = {QStringLiteral("salario"),    QStringLiteral("auxilio_transporte"), QStringLiteral("horas_extra"),
                                      QStringLiteral("recargos"),   QStringLiteral("comisiones"),         QStringLiteral("bonificaciones"),
                                      QStringLiteral("otros_devengados")};
// Unlike earnings, deductions print only for these keys; any other key under `deducciones` is
// never shown.
const QStringList kOrdenDeducciones = {QStringLiteral("salud"),           QStringLiteral("pension"),   QStringLiteral("fsp"),
                                       QStringLiteral("retencion_fuente"), QStringLiteral("prestamos"), QStringLiteral("otras_deducciones")};

// 2.0 -> "2", 2.5 -> "2,5".
QString cantidadCorta(double x)
{
    // A whole number whose magnitude is below 1e15 goes through qint64 and prints with no
    // decimals; the bound keeps the cast inside qint64's range. Any other value uses up to 15
    // significant digits with a decimal comma, so 1.25 becomes "1,25".
    if (x == std::trunc(x) && std::abs(x) < 1e15)
        return QString::number(qint64(x));
    return QString::number(x, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString dinero(const QJsonValue &v)
{
    // Reads the JSON value as Dinero through lectura::dinero, then applies the app's money format.
    return moneda::formatoMoneda(lectura::dinero(v));
}

QString textoO(const QJsonObject &o, const QString &clave, const QString &porDefecto)
{
    // A non-empty string is returned as it is, and a number is truncated to an integer (2024.0 ->
    // "2024", 3.7 -> "3"). An empty string, null, a missing key, a bool, an array or an object all
    // give porDefecto.
    const QJsonValue v = o.value(clave);
    if (v.isString() && !v.toString().isEmpty())
        return v.toString();
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    return porDefecto;
}

Nodo filaInfo(const QString &etiqueta, const QString &valor)
{
    // The label sits in a fixed 110 pt column so that all values in the box start at the same x;
    // the value takes the remaining width in bold.
    return fila({caja(texto(etiqueta + QLatin1Char(':'), {.tamano = 9, .color = kApagado}), {.ancho = 110}),
                 expandido(texto(valor, {.tamano = 9, .negrita = true}))});
}

Nodo encabezadoNegocio(const QJsonObject &s)
{
    // The name is upper-cased; the fixed fallback name is used when nombre_negocio is missing,
    // empty or neither text nor a number.
    const QString nombre = textoO(s, QStringLiteral("nombre_negocio"), QStringLiteral("Orvane VEL")).toUpper();
    const Estilo pequeno{.tamano = 8, .color = kApagado};
    QList<Nodo> lineas{texto(nombre, {.tamano = 13, .negrita = true}, Alineacion::centro)};
    // The NIT line appears whenever the key is present and not null. The address and phone lines
    // appear only when their text is non-empty.
    if (s.contains(QStringLiteral("nit")) && !s.value(QStringLiteral("nit")).isNull())
        lineas << texto(QStringLiteral("NIT: ") + textoO(s, QStringLiteral("nit"), QString()), pequeno, Alineacion::centro);
    if (const QString d = textoO(s, QStringLiteral("direccion_negocio"), QString()); !d.isEmpty())
        lineas << texto(d, pequeno, Alineacion::centro);
    if (const QString t = textoO(s, QStringLiteral("telefono_negocio"), QString()); !t.isEmpty())
        lineas << texto(QStringLiteral("Tel: ") + t, pequeno, Alineacion::centro);
    return columna(lineas);
}

Nodo infoPeriodoEmpleado(const QJsonObject &c, const QJsonObject &p)
{
    // The month name comes from the numeric `mes`, followed by the year. A missing or null
    // `quincena` adds nothing; with quincena 2 and anio 2024, " · Quincena 2" is appended after
    // "2024".
    QString periodo = nomina_modelo::nombreMes(int(lectura::numero(p.value(QStringLiteral("mes"))))) + QLatin1Char(' ')
                      + textoO(p, QStringLiteral("anio"), QString());
    if (p.contains(QStringLiteral("quincena")) && !p.value(QStringLiteral("quincena")).isNull())
        periodo += QStringLiteral(" · Quincena ") + textoO(p, QStringLiteral("quincena"), QString());
    QList<Nodo> l{filaInfo(QStringLiteral("Empleado"), textoO(c, QStringLiteral("empleado_nombre"), QStringLiteral("-"))),
                  filaInfo(QStringLiteral("Documento"), textoO(c, QStringLiteral("empleado_documento"), QStringLiteral("-"))),
                  filaInfo(QStringLiteral("Cargo"), textoO(c, QStringLiteral("empleado_cargo"), QStringLiteral("-"))),
                  espacio(4),
                  filaInfo(QStringLiteral("Período"), periodo)};
    // Only the first 10 characters are parsed, so a value such as "2024-03-01T05:00:00Z" reads as
    // 2024-03-01 with no zone conversion. The Fechas row is added only when both dates parse.
    const QDate inicio = QDate::fromString(p.value(QStringLiteral("fecha_inicio")).toString().left(10), Qt::ISODate);
    const QDate fin = QDate::fromString(p.value(QStringLiteral("fecha_fin")).toString().left(10), Qt::ISODate);
    if (inicio.isValid() && fin.isValid())
        l << filaInfo(QStringLiteral("Fechas"), inicio.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" - ") + fin.toString(QStringLiteral("dd/MM/yyyy")));
    l << filaInfo(QStringLiteral("Días liquidados"), textoO(c, QStringLiteral("dias"), QStringLiteral("-")));
    l << filaInfo(QStringLiteral("IBC"), dinero(c.value(QStringLiteral("ibc"))));
    return caja(columna(l, {.espacio = 2}),
                {.relleno = Lados::todos(10), .borde = Lados::todos(0.6), .colorBorde = kGris, .radio = 4});
}

Nodo tablaConceptos(const QString &titulo, const QList<ComprobanteNominaPdf::Fila> &filas, Dinero total)
{
    QList<FilaTabla> t;
    // Rows at odd indexes (the second, the fourth and so on) get the band background; the others
    // get a default QColor.
    for (int i = 0; i < filas.size(); ++i)
        t.append({{texto(filas.at(i).first, {.tamano = 9}), texto(moneda::formatoMoneda(filas.at(i).second), {.tamano = 9}, Alineacion::derecha)},
                  i % 2 == 1 ? kBanda : QColor()});
    const Estilo fuerte{.tamano = 9, .negrita = true};
    // The whole label is lower-cased, so "DEVENGADOS" gives "total devengados". The amount is the
    // payslip's own total passed in by the caller, not a sum of the rows above, which skip zero
    // amounts and fold in remainders.
    t.append({{caja(texto((QStringLiteral("Total ") + titulo).toLower(), fuerte), {.relleno = Lados::simetricos(0, 1)}),
               caja(texto(moneda::formatoMoneda(total), fuerte, Alineacion::derecha), {.relleno = Lados::simetricos(0, 1)})}});
    return columna({texto(titulo, {.tamano = 10, .negrita = true}), espacio(4),
                    tabla(t, {.columnas = {AnchoColumna::flex(3), AnchoColumna::flex(1.4)}, .rellenoCelda = Lados::simetricos(4, 3)})});
}

Nodo netoPagar(const QJsonObject &c)
{
    const Estilo e{.tamano = 12, .negrita = true};
    // flexible() takes up the free width, which pushes the amount to the right edge of the band.
    return caja(fila({texto(QStringLiteral("NETO A PAGAR"), e), flexible(), texto(dinero(c.value(QStringLiteral("neto_pagar"))), e)},
                     {.cruzado = Cruzado::centro}),
                {.relleno = Lados::simetricos(10, 8), .fondo = kBanda, .radio = 4});
}
}

QString ComprobanteNominaPdf::etiqueta(const QString &clave)
{
    // Built once on the first call. Any key not in the table falls back to itself, so an unknown
    // earning key prints under its raw name.
    static const QHash<QString, QString> etiquetas = {
        {QStringLiteral("salario"), QStringLiteral("Salario")},
        {QStringLiteral("auxilio_transporte"), QStringLiteral("Auxilio de transporte")},
        {QStringLiteral("horas_extra"), QStringLiteral("Horas extra")},
        {QStringLiteral("recargos"), QStringLiteral("Recargos")},
        {QStringLiteral("comisiones"), QStringLiteral("Comisiones")},
        {QStringLiteral("bonificaciones"), QStringLiteral("Bonificaciones (no salariales)")},
        {QStringLiteral("otros_devengados"), QStringLiteral("Otros devengados (no salariales)")},
        {QStringLiteral("salud"), QStringLiteral("Salud (4%)")},
        {QStringLiteral("pension"), QStringLiteral("Pensión (4%)")},
        {QStringLiteral("fsp"), QStringLiteral("Fondo de solidaridad pensional")},
        {QStringLiteral("retencion_fuente"), QStringLiteral("Retención en la fuente")},
        {QStringLiteral("prestamos"), QStringLiteral("Préstamos")},
        {QStringLiteral("otras_deducciones"), QStringLiteral("Otras deducciones")}};
    return etiquetas.value(clave, clave);
}

QList<ComprobanteNominaPdf::Fila> ComprobanteNominaPdf::filasDevengados(const QJsonObject &comprobante)
{
    const QJsonObject dev = comprobante.value(QStringLiteral("devengados")).toObject();
    // Itemised hours come from detalle_horas.detalle. Each item becomes one row, and its value is
    // added to sumaItems.
    const QList<QJsonObject> items = lectura::objetos(comprobante.value(QStringLiteral("detalle_horas")).toObject().value(QStringLiteral("detalle")).toArray());
    QList<Fila> filasHoras;
    Dinero sumaItems;
    for (const QJsonObject &i : items) {
        const Dinero valor = lectura::dinero(i.value(QStringLiteral("valor")));
        sumaItems += valor;
        // For example, nombre "Extra diurna", cantidad 2 and porcentaje 25 give "Extra diurna · 2
        // h × 25 %".
        filasHoras.append({i.value(QStringLiteral("nombre")).toString() + QStringLiteral(" · ") + cantidadCorta(lectura::numero(i.value(QStringLiteral("cantidad"))))
                               + QStringLiteral(" h × ") + cantidadCorta(lectura::numero(i.value(QStringLiteral("porcentaje")))) + QStringLiteral(" %"),
                           valor});
    }
    // resto is the part of overtime plus surcharges that the items do not cover. For example,
    // horas_extra 100.000 plus recargos 20.000 minus items worth 110.000 leaves 10.000.
    const Dinero resto = lectura::dinero(dev.value(QStringLiteral("horas_extra"))) + lectura::dinero(dev.value(QStringLiteral("recargos"))) - sumaItems;

    // Known keys present in the payslip come first, in kOrdenDevengados order; then every other
    // key is appended.
    QStringList orden;
    for (const QString &k : kOrdenDevengados)
        if (dev.contains(k))
            orden << k;
    for (auto it = dev.begin(); it != dev.end(); ++it)
        if (!kOrdenDevengados.contains(it.key()))
            orden << it.key();

    QList<Fila> filas;
    for (const QString &k : std::as_const(orden)) {
        const Dinero v = lectura::dinero(dev.value(k));
        // When items exist, they replace the single horas_extra amount at that key's position, and
        // the recargos key is skipped below because its amount is already inside the items and
        // resto.
        if (k == QStringLiteral("horas_extra") && !items.isEmpty()) {
            filas << filasHoras;
            // The remainder row appears only above 50 centavos, so small rounding differences
            // between the items and the totals leave no tiny row; a zero or negative remainder is
            // dropped as well.
            if (resto > Dinero::centavos(50))
                filas.append({QStringLiteral("Otras horas extra y recargos"), resto});
        } else if (k == QStringLiteral("recargos") && !items.isEmpty()) {
            continue;
        } else if (v > Dinero()) {
            filas.append({etiqueta(k), v});
        }
    }
    return filas;
}

QList<ComprobanteNominaPdf::Fila> ComprobanteNominaPdf::filasDeducciones(const QJsonObject &comprobante)
{
    const QJsonObject ded = comprobante.value(QStringLiteral("deducciones")).toObject();
    QList<Fila> filas;
    // Only positive deductions produce a row; missing keys and zero amounts are left out.
    for (const QString &k : kOrdenDeducciones)
        if (const Dinero v = lectura::dinero(ded.value(k)); v > Dinero())
            filas.append({etiqueta(k), v});
    return filas;
}

pdf::Documento ComprobanteNominaPdf::construir(const QJsonObject &c, const QJsonObject &p, const QJsonObject &sesion)
{
    const Estilo pie{.tamano = 7, .color = kApagado};
    // The document's name is the same text as the print job name.
    Documento doc(nombreTrabajo(c, p));
    // One A4 page with 36 pt left and right margins and 32 pt top and bottom margins. The footer's
    // generation time comes from reloj::ahora.
    doc.agregar(FormatoPagina::a4(QMarginsF(36, 32, 36, 32)),
                columna({encabezadoNegocio(sesion), espacio(14),
                         texto(QStringLiteral("COMPROBANTE DE PAGO DE NÓMINA"), {.tamano = 13, .negrita = true}, Alineacion::centro), espacio(14),
                         infoPeriodoEmpleado(c, p), espacio(14),
                         tablaConceptos(QStringLiteral("DEVENGADOS"), filasDevengados(c), lectura::dinero(c.value(QStringLiteral("total_devengado")))),
                         espacio(10),
                         tablaConceptos(QStringLiteral("DEDUCCIONES"), filasDeducciones(c), lectura::dinero(c.value(QStringLiteral("total_deducido")))),
                         espacio(14), netoPagar(c), espacio(20), regla(0.5, kGris),
                         texto(QStringLiteral("Comprobante interno de liquidación de nómina. No constituye documento de nómina electrónica ante la DIAN."), pie),
                         espacio(2),
                         texto(QStringLiteral("Generado: ") + reloj::ahora().toString(QStringLiteral("dd/MM/yyyy HH:mm")), pie)}));
    return doc;
}

QString ComprobanteNominaPdf::slug(const QJsonObject &c, const QJsonObject &p)
{
    // The employee name is used if present, otherwise the employee id, otherwise an empty string.
    // It is joined with the year and month into "comprobante_nomina_<name>_<anio>_<mes>" before
    // baseMinusculas is applied.
    const QString nombre = textoO(c, QStringLiteral("empleado_nombre"), textoO(c, QStringLiteral("id_empleado"), QString()));
    return guardar_archivo::baseMinusculas(QStringLiteral("comprobante_nomina_") + nombre + QLatin1Char('_') + textoO(p, QStringLiteral("anio"), QString())
                                           + QLatin1Char('_') + textoO(p, QStringLiteral("mes"), QString()));
}

QString ComprobanteNominaPdf::nombreTrabajo(const QJsonObject &c, const QJsonObject &p)
{
    // Only a string empleado_nombre is used here; QJsonValue::toString gives an empty string for
    // any other type.
    return QStringLiteral("Comprobante ") + c.value(QStringLiteral("empleado_nombre")).toString() + QStringLiteral(" - ")
           + nomina_modelo::nombreMes(int(lectura::numero(p.value(QStringLiteral("mes"))))) + QLatin1Char(' ') + textoO(p, QStringLiteral("anio"), QString());
}

QCoro::Task<void> ComprobanteNominaPdf::exportar(QJsonObject comprobante, QJsonObject periodo, std::optional<QJsonObject> sesion)
{
    // Without a session, the header uses the fallback name and shows no NIT, address or phone. The
    // bytes are produced before saving, under a unique name built from the slug.
    const QByteArray bytes = construir(comprobante, periodo, sesion.value_or(QJsonObject())).pdf();
    co_await guardar_archivo_io::guardarYAbrir(guardar_archivo::nombreArchivoUnico(slug(comprobante, periodo), QStringLiteral("pdf")), bytes);
}

QCoro::Task<void> ComprobanteNominaPdf::imprimir(QJsonObject comprobante, QJsonObject periodo, std::optional<QJsonObject> sesion, QWidget *padre)
{
    // The printer receives the Documento itself rather than PDF bytes, with the same job name as
    // the document.
    co_await impresion::imprimirDocumento(construir(comprobante, periodo, sesion.value_or(QJsonObject())), nombreTrabajo(comprobante, periodo), padre);
}
