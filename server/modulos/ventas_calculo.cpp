// Pricing a sale: request lines checked against the business's catalogue, taxes per line, the
// withholding at source, ReteIVA and ReteICA the customer practises, and the total to charge.
#include "common/decimal.h"
#include "core/base_datos.h"
#include "core/http.h"
#include "core/listas.h"
#include "modulos/clientes.h"
#include "modulos/retenciones.h"
#include "modulos/sesion.h"
#include "modulos/tarifas_ica.h"
#include "modulos/ventas.h"
#include "modulos/referencias.h"

#include "common/claves_tercero.h"
#include "common/claves_venta.h"

#include <QDate>
#include <cmath>

namespace ventas {

namespace {
// Caps checked before any arithmetic: at most 500 lines per sale, a quantity per line of at most
// one million, and any single amount within plus or minus 100,000,000,000 pesos. montoOpcional and
// liquidar apply the amount cap to tips, line totals and unit prices.
constexpr int kMaxLineas = 500;
constexpr double kMaxCantidad = 1e6;
const Dinero kMaxMonto = Dinero::pesos(100'000'000'000);

// Rates written as percentages keep three decimals (2.5, 0.966), never 2.4999999.
double redondearTasa(double v) { return std::round(v * 1000.0) / 1000.0; }

// Prices include tax, so the base is the total divided by one plus the rate. A line of 11,900 at
// rate 0.19 gives a base of 10,000, and liquidar takes the remaining 1,900 as its tax. A rate of
// zero or below leaves the whole total as base.
Dinero baseSinImpuesto(const Dinero &total, double tasa)
{
    return tasa > 0 ? total.entre(1.0 + tasa) : total;
}

// The ICA tariff that applies to the business's sales: an active tariff of the municipality of
// the business's address, the default activity's first.
struct TarifaIca {
    // liquidar divides this by 1,000 to show the per-mil rate and by 1,000,000 to get the fraction
    // applied to the subtotal.
    qint64 milesimas = 0;   // thousandths of a per-mil point (9.66 per mil = 9660)
    QString actividad;
    QString nombre;
};

// Both the business's city and department are normalized, then matched against the municipality
// list. The result is the municipality code as a number. It is nothing when the business row is
// missing, the city is empty, or the city name alone fits several municipalities.
std::optional<qint64> municipioDelNegocio(BaseDatos &db, qint64 idNegocio)
{
    const auto n = db.fila(QStringLiteral("SELECT ciudad, departamento FROM negocios WHERE id_negocio = :n"), {{":n", idNegocio}});
    if (!n)
        return std::nullopt;
    const QString ciudad = municipios::normalizar(n->value(QStringLiteral("ciudad")).toString());
    const QString depto = municipios::normalizar(n->value(QStringLiteral("departamento")).toString());
    if (ciudad.isEmpty())
        return std::nullopt;
    std::optional<qint64> unico;
    int coincidencias = 0;
    for (const municipios::Municipio &m : municipios::todos()) {
        if (municipios::normalizar(m.municipio) != ciudad)
            continue;
        // A municipality that matches both city and department wins at once. Otherwise name-only
        // matches are counted. This also covers a department that matches none, where a city name
        // held by a single municipality still resolves.
        if (!depto.isEmpty() && municipios::normalizar(m.departamento) == depto)
            return m.codigo.toLongLong();
        ++coincidencias;
        unico = m.codigo.toLongLong();
    }
    // Without a department, a name that only one municipality carries.
    return coincidencias == 1 ? unico : std::nullopt;
}

// Nothing when the municipality cannot be resolved or it has no active tariff of this business;
// otherwise one row.
std::optional<TarifaIca> tarifaIca(BaseDatos &db, qint64 idNegocio, const QJsonObject &config)
{
    const auto municipio = municipioDelNegocio(db, idNegocio);
    if (!municipio)
        return std::nullopt;
    // The ORDER BY puts the tariff whose activity code equals the configured default first and
    // breaks ties by the lowest id. When no active row carries the default code, the lowest-id
    // active tariff of the municipality applies.
    const auto f = db.fila(QStringLiteral("SELECT tarifa_milesimas, codigo_actividad, nombre_actividad FROM tarifas_ica "
                                          "WHERE id_negocio = :n AND municipality_id = :m AND activa = 1 "
                                          "ORDER BY CASE WHEN codigo_actividad = :a THEN 0 ELSE 1 END, id_tarifa_ica LIMIT 1"),
                           {{":n", idNegocio}, {":m", *municipio},
                            {":a", config.value(QStringLiteral("reteica_actividad_defecto")).toString().trimmed()}});
    if (!f)
        return std::nullopt;
    return TarifaIca{f->value(QStringLiteral("tarifa_milesimas")).toInteger(), f->value(QStringLiteral("codigo_actividad")).toString(),
                     f->value(QStringLiteral("nombre_actividad")).toString()};
}

// The setting may be stored as a number or as text; both pass through text here. A missing,
// unreadable, negative or over-100 value falls back to 15 percent.
double reteivaPorcentaje(const QJsonObject &config)
{
    bool ok = false;
    const double v = config.value(QStringLiteral("reteiva_tarifa")).toVariant().toString().trimmed().toDouble(&ok);
    return ok && v >= 0 && v <= 100 ? v : 15.0;
}

// Appended to field names in error messages, for example "de la línea 3".
QString etiquetaLinea(int n) { return QStringLiteral("de la línea %1").arg(n); }

// Shared by the batch read in leerProductos and the single-row fallback in leerItem, so leerItem
// sees the same fields whichever read supplied the row.
const QString kColumnasProducto = QStringLiteral("id_negocio, nombre, unidad_medida, iva_rate, tribute_id, activo, permite_menudeo, "
                                                 "unidades_por_empaque, costo_unitario");

// The catalogue rows of the products the lines name, read together before the lines are checked
// one by one (a product that does not exist is there without its row).
using ProductosLeidos = QHash<qint64, std::optional<QJsonObject>>;
// Only lines whose type is absent, null or "producto" contribute ids. Duplicates are read once,
// and all rows come back in one IN query instead of one query per line.
ProductosLeidos leerProductos(BaseDatos &db, const QJsonArray &lineas)
{
    QList<qint64> ids;
    for (const QJsonValue &v : lineas) {
        const QJsonObject o = v.toObject();
        const QJsonValue tipo = o.value(clave_linea::kTipoItem);
        if (!tipo.isUndefined() && !tipo.isNull() && tipo.toString().trimmed() != QStringLiteral("producto"))
            continue;
        // A malformed id is ignored here so the batch read never refuses a request; liquidar
        // reaches that line later and refuses it with its own position in the message.
        try {
            if (const auto id = referencias::id(o, clave_linea::kIdProducto, QStringLiteral("producto")); id && !ids.contains(*id))
                ids.append(*id);
        } catch (const ErrorApi &) {
            // The line's own check refuses it in its turn.
        }
    }
    ProductosLeidos out;
    if (ids.isEmpty())
        return out;
    // Every requested id is entered empty first, so an id without a catalogue row stays in the map
    // and leerItem reports it as not found without querying again.
    for (const qint64 id : std::as_const(ids))
        out.insert(id, std::nullopt);
    ParametrosLista p;
    const QString lista = listas::enLista(ids, p);
    // listas::enLista fills `p` with the placeholders of the IN list. `take` removes id_producto
    // so each stored row has exactly the columns of the single-row query.
    for (const QJsonValue &v : db.filas(QStringLiteral("SELECT id_producto, %1 FROM productos WHERE id_producto IN (%2)").arg(kColumnasProducto, lista), p)) {
        QJsonObject f = v.toObject();
        out.insert(f.take(QStringLiteral("id_producto")).toInteger(), f);
    }
    return out;
}

// A request line's item, read from the catalogue of the business.
void leerItem(Contexto &c, qint64 idNegocio, const QJsonObject &o, Linea &l, const ProductosLeidos &leidos)
{
    const QString cual = etiquetaLinea(l.posicion);
    // Services are not batched: each service line reads its own row.
    if (l.tipoItem == QStringLiteral("servicio")) {
        l.idServicio = referencias::idObligatorio(o, clave_linea::kIdServicio, QStringLiteral("servicio ") + cual);
        const auto s = c.db.fila(QStringLiteral("SELECT id_negocio, nombre, unidad_cobro, iva_rate, tribute_id, activo, requiere_orden "
                                                "FROM servicios WHERE id_servicio = :s"),
                                 {{":s", l.idServicio}});
        // A missing row and a row of another business give the same 404, so the caller cannot tell
        // them apart.
        if (!s || s->value(QStringLiteral("id_negocio")).toInteger() != idNegocio)
            err::noEncontrado(QStringLiteral("El servicio %1 no existe en este negocio").arg(cual));
        l.nombre = s->value(QStringLiteral("nombre")).toString();
        if (s->value(QStringLiteral("activo")).toInteger() == 0)
            err::noProcesable(QStringLiteral("El servicio «%1» fue desactivado y ya no se puede vender. Quítalo del carrito.").arg(l.nombre));
        l.unidadMedida = s->value(QStringLiteral("unidad_cobro")).toString();
        l.ivaRate = s->value(QStringLiteral("iva_rate")).toDouble();
        // tribute_id 4 is booked as INC and every other value as IVA. liquidar adds the line's tax
        // to liq.inc or liq.iva by this text.
        l.tributo = s->value(QStringLiteral("tribute_id")).toInteger() == 4 ? QStringLiteral("INC") : QStringLiteral("IVA");
        l.requiereOrden = s->value(QStringLiteral("requiere_orden")).toInteger() != 0;
        l.esMenudeo = false;
        return;
    }
    l.idProducto = referencias::idObligatorio(o, clave_linea::kIdProducto, QStringLiteral("producto ") + cual);
    const auto leido = leidos.constFind(l.idProducto);
    // A product line the batch read did not cover is read on its own here.
    const auto p = leido != leidos.cend()
                       ? *leido
                       : c.db.fila(QStringLiteral("SELECT %1 FROM productos WHERE id_producto = :p").arg(kColumnasProducto), {{":p", l.idProducto}});
    if (!p || p->value(QStringLiteral("id_negocio")).toInteger() != idNegocio)
        err::noEncontrado(QStringLiteral("El producto %1 no existe en este negocio").arg(cual));
    l.nombre = p->value(QStringLiteral("nombre")).toString();
    if (p->value(QStringLiteral("activo")).toInteger() == 0)
        err::noProcesable(QStringLiteral("El producto «%1» fue desactivado y ya no se puede vender. Quítalo del carrito.").arg(l.nombre));
    l.unidadMedida = p->value(QStringLiteral("unidad_medida")).toString();
    l.ivaRate = p->value(QStringLiteral("iva_rate")).toDouble();
    l.tributo = p->value(QStringLiteral("tribute_id")).toInteger() == 4 ? QStringLiteral("INC") : QStringLiteral("IVA");
    // A package count of zero or below is taken as one, so later conversions to pieces never
    // divide by zero.
    l.unidadesPorEmpaque = std::max<qint64>(1, p->value(QStringLiteral("unidades_por_empaque")).toInteger());
    l.esMenudeo = campos::booleano(o, clave_linea::kEsMenudeo, QStringLiteral("menudeo ") + cual).value_or(false);
    l.porFracciones = p->value(QStringLiteral("permite_menudeo")).toInteger() != 0;
    // The line may ask for retail (a fraction of a package) only when the product allows
    // fractions.
    if (l.esMenudeo && !l.porFracciones)
        err::noProcesable(QStringLiteral("El producto «%1» no se vende al menudeo").arg(l.nombre));
    // A retail line leaves the stock in whole pieces: one that rounds to none would sell nothing.
    if (l.esMenudeo && stock::porPiezas(true, l.unidadesPorEmpaque) && stock::aPiezas(l.cantidad, l.unidadesPorEmpaque) <= 0)
        err::noProcesable(QStringLiteral("La cantidad de «%1» es menor que una fracción: cada %2 tiene %3")
                              .arg(l.nombre, l.unidadMedida.isEmpty() ? QStringLiteral("unidad") : l.unidadMedida)
                              .arg(l.unidadesPorEmpaque));
    // Unit cost is stored in centavos and scaled by the line's quantity in packages. This reads
    // l.cantidad, so liquidar must set the quantity before calling leerItem; the retail check
    // above depends on it too.
    l.costo = Dinero::centavos(p->value(QStringLiteral("costo_unitario")).toInteger()).porCantidad(l.cantidad);
}

// An absent or null key gives an empty array; a non-array or one of more than 50 entries is
// refused. Each entry must be an object with a name of up to 120 characters and an optional price
// delta, which may be negative and defaults to zero. An id is kept only when positive.
QJsonArray leerModificadores(const QJsonObject &o, int posicion)
{
    const QJsonValue v = o.value(clave_linea::kModificadores);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray() || v.toArray().size() > 50)
        err::solicitudInvalida(QStringLiteral("Los modificadores %1 no son válidos").arg(etiquetaLinea(posicion)));
    QJsonArray out;
    for (const QJsonValue &m : v.toArray()) {
        if (!m.isObject())
            err::solicitudInvalida(QStringLiteral("Los modificadores %1 no son válidos").arg(etiquetaLinea(posicion)));
        const QJsonObject mo = m.toObject();
        const QString nombre = campos::texto(mo, clave_modificador::kNombre, QStringLiteral("nombre del modificador"), 120);
        const Dinero delta = montoOpcional(mo, clave_modificador::kDeltaPrecio, QStringLiteral("precio del modificador"), true).value_or(Dinero());
        QJsonObject guardado{{clave_modificador::kNombre, nombre}, {clave_modificador::kDeltaPrecio, delta.aJson()}};
        // The option chosen, when the line names it: its own supplies leave stock with the dish.
        if (const auto id = campos::enteroOpcional(mo, clave_modificador::kIdModificador, QStringLiteral("modificador")); id && *id > 0)
            guardado.insert(clave_modificador::kIdModificador, *id);
        out.append(guardado);
    }
    return out;
}
}

// ---- money ----------------------------------------------------------------------------------------

std::optional<Dinero> montoOpcional(const QJsonObject &o, const QString &clave, const QString &etiqueta, bool negativo)
{
    // campos::dineroOpcional parses the amount and refuses what it cannot read; the checks below
    // then look at the raw value.
    const std::optional<Dinero> d = campos::dineroOpcional(o, clave, etiqueta);
    if (!d)
        return std::nullopt;
    const QJsonValue v = o.value(clave);
    // The raw value is re-read as decimal notation, numbers through deDouble and text trimmed
    // through deTexto. When no notation comes back, the decimal count is not checked, since the
    // amount already parsed.
    std::optional<decimal::Notacion> n = v.isDouble() ? decimal::deDouble(v.toDouble()) : decimal::deTexto(v.toString().trimmed());
    if (n) {
        // Trailing zeros after the point are dropped before counting decimals. "12.500" (digits
        // 12500, exponent -3) becomes 1250 at -2 and passes, while "12.505" stays at -3 and is
        // refused.
        while (n->exponente < 0 && n->digitos.size() > 1 && n->digitos.endsWith(QLatin1Char('0'))) {
            n->digitos.chop(1);
            ++n->exponente;
        }
        if (n->exponente < -2)
            err::solicitudInvalida(QStringLiteral("El campo %1 admite máximo dos decimales").arg(etiqueta));
    }
    if (!negativo && d->esNegativo())
        err::solicitudInvalida(QStringLiteral("El campo %1 no puede ser negativo").arg(etiqueta));
    // The range applies to both signs, so an allowed negative amount is capped as well.
    if (*d > kMaxMonto || *d < -kMaxMonto)
        err::solicitudInvalida(QStringLiteral("El campo %1 está fuera de rango").arg(etiqueta));
    return d;
}

// Same checks as montoOpcional, except that a missing or null key is refused as obligatory.
Dinero monto(const QJsonObject &o, const QString &clave, const QString &etiqueta)
{
    const auto v = montoOpcional(o, clave, etiqueta);
    if (!v)
        err::solicitudInvalida(QStringLiteral("El campo %1 es obligatorio").arg(etiqueta));
    return *v;
}

const QStringList &metodosPago()
{
    static const QStringList m = {QStringLiteral("Efectivo"), QStringLiteral("Transferencia"), QStringLiteral("Datáfono")};
    return m;
}

// Trimmed and compared without case, so " EFECTIVO " counts as cash. Transferencia and Datáfono
// from metodosPago do not.
bool esEfectivo(const QString &metodo)
{
    const QString m = metodo.trimmed().toLower();
    return m == QStringLiteral("efectivo") || m == QStringLiteral("contado") || m == QStringLiteral("cash");
}

// ---- pricing --------------------------------------------------------------------------------------

QList<Retencion> Liquidacion::retenciones() const
{
    // Only withholdings with a positive value are listed, in the order source, IVA, ICA; a chosen
    // concept that came to zero is added by json instead.
    QList<Retencion> r;
    if (valorRetencion > Dinero())
        r.append({QStringLiteral("fuente"), concepto, nombreConcepto, baseRetencion, tarifaRetencion, valorRetencion});
    if (valorReteiva > Dinero())
        r.append({QStringLiteral("iva"), QStringLiteral("reteiva"), QStringLiteral("ReteIVA"), iva, tarifaReteiva, valorReteiva});
    // ReteICA's base is the subtotal. Its per-mil rate becomes a percent by dividing by ten, so
    // 9.66 per mil is listed as 0.966.
    if (valorReteica > Dinero())
        r.append({QStringLiteral("ica"), actividadIca, QStringLiteral("ReteICA"), subtotal, redondearTasa(tarifaReteica / 10.0), valorReteica});
    return r;
}

// Only INC lines are summed, since IVA has its own field in the answer. A sale without INC tax
// gives an empty array.
QJsonArray Liquidacion::impuestos() const
{
    Dinero base, valor;
    for (const Linea &l : lineas)
        if (l.tributo == QStringLiteral("INC")) {
            base += l.base;
            valor += l.impuesto;
        }
    QJsonArray a;
    if (valor > Dinero())
        a.append(QJsonObject{{clave_impuesto::kTributo, QStringLiteral("INC")}, {clave_impuesto::kValor, valor.aJson()},
                             {clave_impuesto::kBase, base.aJson()}});
    return a;
}

QJsonObject Liquidacion::json(bool conDetalles) const
{
    QJsonArray rets;
    for (const Retencion &r : retenciones())
        rets.append(QJsonObject{{QStringLiteral("tipo"), r.tipo}, {QStringLiteral("concepto"), r.concepto},
                                {QStringLiteral("nombre"), r.nombre}, {QStringLiteral("base"), r.base.aJson()},
                                {QStringLiteral("tarifa"), r.tarifa}, {QStringLiteral("valor"), r.valor.aJson()}});
    // A concept chosen whose base stays under the minimum still names itself (valor 0).
    if (!concepto.isEmpty() && valorRetencion.esCero())
        rets.prepend(QJsonObject{{QStringLiteral("tipo"), QStringLiteral("fuente")}, {QStringLiteral("concepto"), concepto},
                                 {QStringLiteral("nombre"), nombreConcepto}, {QStringLiteral("base"), baseRetencion.aJson()},
                                 {QStringLiteral("tarifa"), tarifaRetencion}, {QStringLiteral("valor"), 0}});
    QJsonArray detalles;
    // With `conDetalles` false the loop runs over an empty list, and the `detalles` key is left
    // out below.
    for (const Linea &l : conDetalles ? lineas : QList<Linea>{}) {
        QJsonObject d{{QStringLiteral("posicion"), l.posicion}, {clave_linea::kTipoItem, l.tipoItem},
                      {clave_linea::kNombre, l.nombre}, {clave_linea::kCantidad, l.cantidad},
                      {clave_linea::kSubtotal, l.total.aJson()}, {clave_linea::kBaseGravable, l.base.aJson()},
                      {clave_linea::kValorImpuesto, l.impuesto.aJson()}, {clave_linea::kIvaRate, l.ivaRate},
                      {clave_linea::kTributo, l.tributo}};
        // Each detail carries only the id that matches its item type.
        if (l.tipoItem == QStringLiteral("servicio"))
            d.insert(clave_linea::kIdServicio, l.idServicio);
        else
            d.insert(clave_linea::kIdProducto, l.idProducto);
        detalles.append(d);
    }
    // `concepto_retencion` is null when no concept applied, and `total_retenciones` is the sum of
    // the three withholding values, the same amount totalFinal subtracts.
    QJsonObject out{{QStringLiteral("success"), true},
            {clave_venta::kSubtotal, subtotal.aJson()},
            {clave_venta::kIva, iva.aJson()},
            {QStringLiteral("inc"), inc.aJson()},
            {clave_venta::kImpuestos, impuestos()},
            {clave_venta::kPropina, propina.aJson()},
            {QStringLiteral("total_bruto"), totalBruto.aJson()},
            {clave_venta::kConceptoRetencion, concepto.isEmpty() ? QJsonValue() : QJsonValue(concepto)},
            {clave_venta::kTarifaRetencion, tarifaRetencion},
            {QStringLiteral("base_retencion"), baseRetencion.aJson()},
            {clave_venta::kValorRetencion, valorRetencion.aJson()},
            {QStringLiteral("tarifa_reteiva"), tarifaReteiva},
            {clave_venta::kValorReteiva, valorReteiva.aJson()},
            {QStringLiteral("tarifa_reteica"), tarifaReteica},
            {clave_venta::kValorReteica, valorReteica.aJson()},
            {clave_venta::kRetenciones, rets},
            {QStringLiteral("total_retenciones"), (valorRetencion + valorReteiva + valorReteica).aJson()},
            {clave_venta::kTotalFinal, totalFinal.aJson()}};
    if (conDetalles)
        out.insert(clave_venta::kDetalles, detalles);
    return out;
}

Liquidacion liquidar(Contexto &c, qint64 idNegocio, const QJsonObject &cuerpo)
{
    Liquidacion liq;
    liq.idNegocio = idNegocio;

    // The customer: null (or absent) is the final consumer.
    if (const auto idCliente = referencias::id(cuerpo, clave_venta::kIdCliente, QStringLiteral("cliente"))) {
        const auto ficha = clientes::ficha(c.db, *idCliente);
        if (!ficha || ficha->value(clave_cliente::kIdNegocio).toInteger() != idNegocio)
            err::noEncontrado(QStringLiteral("Cliente no encontrado"));
        const QJsonObject &cli = *ficha;
        if (!cli.value(clave_cliente::kActivo).toBool())
            err::noProcesable(QStringLiteral("El cliente «%1» está inactivo").arg(cli.value(clave_cliente::kNombre).toString()));
        liq.cliente = cli;
    }
    // An unknown concept code is refused even when the sale goes to the final consumer, though the
    // concept is only applied further down when there is a customer.
    const QString codigoConcepto = campos::textoOpcional(cuerpo, clave_venta::kConceptoRetencion, QStringLiteral("concepto de retención"), 60);
    std::optional<retenciones::Concepto> concepto;
    if (!codigoConcepto.isEmpty()) {
        concepto = retenciones::concepto(codigoConcepto);
        if (!concepto)
            err::solicitudInvalida(QStringLiteral("El concepto de retención «%1» no existe").arg(codigoConcepto));
    }
    // The tip may not be negative and defaults to zero.
    liq.propina = montoOpcional(cuerpo, clave_venta::kPropina, QStringLiteral("propina")).value_or(Dinero());

    const QJsonValue lineas = cuerpo.value(clave_venta::kProductos);
    // `productos` must be a non-empty array of at most 500 entries before the batch read of the
    // catalogue.
    if (!lineas.isArray() || lineas.toArray().isEmpty())
        err::solicitudInvalida(QStringLiteral("La venta no tiene productos"));
    if (lineas.toArray().size() > kMaxLineas)
        err::solicitudInvalida(QStringLiteral("Una venta admite máximo %1 líneas").arg(kMaxLineas));
    const ProductosLeidos leidos = leerProductos(c.db, lineas.toArray());
    int posicion = 0;
    for (const QJsonValue &v : lineas.toArray()) {
        Linea l;
        // Positions count from 1 in request order and label every error message of the line.
        l.posicion = ++posicion;
        if (!v.isObject())
            err::solicitudInvalida(QStringLiteral("La línea %1 de la venta no es válida").arg(l.posicion));
        const QJsonObject o = v.toObject();
        const QString cual = etiquetaLinea(l.posicion);
        l.tipoItem = campos::textoOpcional(o, clave_linea::kTipoItem, QStringLiteral("tipo de ítem ") + cual, 20);
        if (l.tipoItem.isEmpty())
            l.tipoItem = QStringLiteral("producto");
        if (l.tipoItem != QStringLiteral("producto") && l.tipoItem != QStringLiteral("servicio"))
            err::solicitudInvalida(QStringLiteral("El tipo de ítem %1 debe ser producto o servicio").arg(cual));
        // The negated comparison also refuses NaN, which fails every comparison.
        l.cantidad = campos::numero(o, clave_linea::kCantidad, QStringLiteral("cantidad ") + cual);
        if (!(l.cantidad > 0) || l.cantidad > kMaxCantidad)
            err::solicitudInvalida(QStringLiteral("La cantidad %1 debe ser mayor que cero y razonable").arg(cual));
        // The unit price may carry many decimals (a typed total over a fraction); the line's total is
        // what is charged.
        const auto precio = campos::numeroOpcional(o, clave_linea::kPrecioUnitario, QStringLiteral("precio unitario ") + cual);
        // A price that cannot become money, or is negative or above the cap, is refused before the
        // total is worked out.
        const std::optional<Dinero> precioDinero = precio ? Dinero::desdePesos(*precio) : std::nullopt;
        if (precio && (*precio < 0 || !precioDinero || *precioDinero > kMaxMonto))
            err::solicitudInvalida(QStringLiteral("El precio unitario %1 no es válido").arg(cual));
        // A typed line total takes precedence over price times quantity. A price of 3,333.333 for
        // 0.3 packages with a typed total of 1,000 charges exactly 1,000.
        if (const auto total = montoOpcional(o, clave_linea::kTotalLinea, QStringLiteral("total ") + cual)) {
            l.total = *total;
        } else if (precio) {
            // Without a typed total, price times quantity is converted to money; a product that
            // cannot be represented is refused as out of range.
            const auto producto = Dinero::desdePesos(*precio * l.cantidad);
            if (!producto)
                err::solicitudInvalida(QStringLiteral("El total %1 está fuera de rango").arg(cual));
            l.total = *producto;
        } else {
            err::solicitudInvalida(QStringLiteral("La línea %1 no tiene precio").arg(l.posicion));
        }
        if (l.total > kMaxMonto)
            err::solicitudInvalida(QStringLiteral("El total %1 está fuera de rango").arg(cual));
        // The unit price stays as sent when given; when only a total came, it is the total divided
        // by the quantity.
        l.precioUnitario = precioDinero ? *precioDinero : l.total.entre(l.cantidad);
        l.modificadores = leerModificadores(o, l.posicion);
        // The item is read after quantity and total are set, since leerItem's retail check and
        // cost use l.cantidad. Its rate and tax type feed the split below.
        leerItem(c, idNegocio, o, l, leidos);
        // Taxes come from the item as the catalogue holds it; prices include them.
        l.base = baseSinImpuesto(l.total, l.ivaRate);
        // Tax is the remainder of the total, so base plus tax always equals the line total to the
        // centavo, whatever rounding the division made.
        l.impuesto = l.total - l.base;
        // The subtotal is the sum of bases, without IVA, INC or tip.
        liq.subtotal += l.base;
        (l.tributo == QStringLiteral("INC") ? liq.inc : liq.iva) += l.impuesto;
        liq.totalBruto += l.total;
        liq.lineas.append(l);
    }
    // The tip enters the gross total only after the lines, bearing no tax and staying out of the
    // subtotal, so no withholding is taken on it.
    liq.totalBruto += liq.propina;

    // Withholdings are practised by an identified customer; the final consumer practises none.
    if (liq.cliente) {
        // Business settings are read only when a customer could practise withholdings.
        const QJsonObject config = configNegocio(c.db, idNegocio);
        if (concepto) {
            const bool declarante = config.value(QStringLiteral("venta_es_declarante")).toBool();
            liq.concepto = concepto->codigo;
            liq.nombreConcepto = concepto->nombre;
            // The concept's rate for declarants or non-declarants, a fraction, is shown as a
            // percent with three decimals. The value itself comes from retenciones::calcular on
            // the subtotal in centavos and today's date, and may be zero.
            liq.tarifaRetencion = redondearTasa((declarante ? concepto->rateDeclarante : concepto->rateNoDeclarante) * 100.0);
            liq.baseRetencion = liq.subtotal;
            liq.valorRetencion = Dinero::centavos(
                retenciones::calcular(*concepto, liq.subtotal.centavos(), declarante, c.hoy()));
        }
        // ReteIVA needs a customer flagged for it and a positive IVA; its percent comes from
        // reteivaPorcentaje.
        if (liq.cliente->value(clave_cliente::kRetieneIva).toBool() && liq.iva > Dinero()) {
            liq.tarifaReteiva = reteivaPorcentaje(config);
            liq.valorReteiva = liq.iva.porPorcentaje(liq.tarifaReteiva);
        }
        // ReteICA needs a flagged customer, a positive subtotal and a tariff found for the
        // business's municipality. Without a tariff the values stay zero and no error is raised.
        if (liq.cliente->value(clave_cliente::kRetieneIca).toBool() && liq.subtotal > Dinero()) {
            if (const auto t = tarifaIca(c.db, idNegocio, config)) {
                // A tariff of 9660 thousandths is shown as 9.66 per mil and applied as 0.00966 of
                // the subtotal, so a subtotal of 1,000,000 withholds 9,660.
                liq.tarifaReteica = redondearTasa(double(t->milesimas) / 1000.0);
                liq.actividadIca = t->actividad;
                liq.valorReteica = liq.subtotal.porTasa(double(t->milesimas) / 1000000.0);
            }
        }
    }
    // One line of 1,190,000 at IVA 0.19 has a base of 1,000,000 and IVA of 190,000. A customer
    // retaining IVA at 15 percent withholds 28,500, leaving 1,161,500 to charge.
    liq.totalFinal = liq.totalBruto - liq.valorRetencion - liq.valorReteiva - liq.valorReteica;
    return liq;
}

}
