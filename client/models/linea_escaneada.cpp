/*
 * Applies a scanned product to a cart. indiceLineaEscaneable finds the first packaged (non-retail)
 * product line with the scanned id_producto. sumarUnidadEscaneada either replaces that line with
 * lineaConUnaUnidadMas or appends a fresh line from lineaDeUnaUnidad, and both write totals
 * rounded to whole pesos by redondearPesos. unidadesEmpaquetadasEnCarrito sums exactly the lines
 * that a scan could add to.
 */
#include "models/linea_escaneada.h"

#include "models/ficha_producto.h"
#include "models/lectura_json.h"

namespace {
bool esLineaEmpaquetadaDe(const LineaCarrito &l, std::optional<qint64> idProducto)
{
    // Comparing optionals means a product with no readable id matches lines whose id is also
    // unreadable. A line with an empty tipo_item counts as a product.
    return l.tipoItem() == QLatin1String("producto") && !l.esMenudeo() && l.idProducto() == idProducto;
}

QString unidadDe(const QJsonObject &p)
{
    // The base unit comes first, then the unit. An empty text is skipped like a missing one.
    for (const char *clave : {"unidad_medida_base", "unidad_medida"}) {
        const QString u = lectura::texto(p.value(QLatin1String(clave)));
        if (!u.isEmpty())
            return u;
    }
    return QStringLiteral("Unidad");
}
}

namespace linea_escaneada {
int indiceLineaEscaneable(const QList<LineaCarrito> &lineas, const QJsonObject &producto)
{
    const std::optional<qint64> id = lectura::entero(producto.value(QStringLiteral("id_producto")));
    for (int i = 0; i < lineas.size(); ++i)
        if (esLineaEmpaquetadaDe(lineas.at(i), id))
            return i;
    return -1;
}

double sumarUnidadEscaneada(QList<LineaCarrito> &lineas, const QJsonObject &producto)
{
    const int i = indiceLineaEscaneable(lineas, producto);
    if (i < 0) {
        lineas.append(lineaDeUnaUnidad(producto));
        return 1;
    }
    // The line is replaced in place by a copy, so every other line keeps its position.
    lineas[i] = lineaConUnaUnidadMas(lineas.at(i));
    return lineas.at(i).cantidad();
}

LineaCarrito lineaConUnaUnidadMas(const LineaCarrito &linea)
{
    LineaCarrito l = linea;
    // Only the quantity and total are rewritten; every other key is kept, including a hand-set
    // precio_unitario. For example, quantity 2 at 2500.5 becomes 3, and the total 3 × 2500.5 =
    // 7501.5 rounds to 7502.
    const double cantidad = linea.cantidad() + 1;
    l.json.insert(QStringLiteral("cantidad"), cantidad);
    // The unit price as the line holds it (a typed total over a fraction is not whole cents).
    l.json.insert(QStringLiteral("total_linea"), redondearPesos(cantidad * leerNumero(linea.json.value(QStringLiteral("precio_unitario")))));
    return l;
}

LineaCarrito lineaDeUnaUnidad(const QJsonObject &p)
{
    const double precio = leerNumero(p.value(QStringLiteral("precio_venta")));
    const double tasa = leerNumero(p.value(QStringLiteral("iva_rate")), 0.19);
    // The pack size is read as a number or numeric text. A value of 0 or less is stored as 1.
    const double porEmpaque = leerNumero(p.value(QStringLiteral("unidades_por_empaque")), 1);
    QJsonObject conTasa = p;
    // The resolved rate is written into a copy, so costoNetoUnitarioDe sees 0.19 when the record
    // has no rate.
    conTasa.insert(QStringLiteral("iva_rate"), tasa);
    const double costo = costoNetoUnitarioDe(conTasa);
    const QString unidad = unidadDe(p);
    // precio_unitario keeps the exact price while total_linea is rounded to pesos, so a price of
    // 4999.6 gives a total of 5000. The service id is null, and the retail flag and the three
    // service flags are all false.
    return LineaCarrito::fromJson({
        {QStringLiteral("tipo_item"), QStringLiteral("producto")},
        {QStringLiteral("id_producto"), p.value(QStringLiteral("id_producto"))},
        {QStringLiteral("id_servicio"), QJsonValue::Null},
        {QStringLiteral("nombre"), p.value(QStringLiteral("nombre"))},
        {QStringLiteral("unidad_medida"), unidad},
        {QStringLiteral("precio_unitario"), precio},
        {QStringLiteral("total_linea"), redondearPesos(precio)},
        {QStringLiteral("cantidad"), 1.0},
        {QStringLiteral("costo_base"), costo},
        {QStringLiteral("es_menudeo"), false},
        {QStringLiteral("iva_rate"), tasa},
        {QStringLiteral("unidades_por_empaque"), porEmpaque > 0 ? porEmpaque : 1.0},
        {QStringLiteral("costo_neto_base"), costo},
        {QStringLiteral("unidad_medida_base"), unidad},
        {QStringLiteral("precio_venta"), precio},
        {QStringLiteral("permite_menudeo"), lectura::esVerdadero(p.value(QStringLiteral("permite_menudeo")))},
        {QStringLiteral("stock_empaquetado"), leerNumero(p.value(QStringLiteral("stock_empaquetado")))},
        {QStringLiteral("stock_menudeo"), leerNumero(p.value(QStringLiteral("stock_menudeo")))},
        {QStringLiteral("requiere_orden"), false},
        {QStringLiteral("requiere_agenda"), false},
        {QStringLiteral("ejecutable_en_sitio"), false},
    });
}

double unidadesEmpaquetadasEnCarrito(const QList<LineaCarrito> &lineas, qint64 idProducto)
{
    double n = 0;
    // Retail and service lines are left out, as in indiceLineaEscaneable, so the sum covers every
    // line a scan could add to.
    for (const LineaCarrito &l : lineas)
        if (esLineaEmpaquetadaDe(l, idProducto))
            n += l.cantidad();
    return n;
}
}
