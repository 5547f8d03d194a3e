// The service catalogue: the paged catalogue and the whole list, categories, create, update (also
// reactivation), delete-or-deactivate and its check, the supply recipe, and the modifier groups
// and options of a dish with each option's supplies.
#include "modulos/servicios.h"
#include "core/base_datos.h"
#include "core/http.h"
#include "core/listas.h"
#include "core/modulos.h"
#include "core/numeracion.h"
#include "modulos/busqueda.h"
#include "modulos/maestros.h"
#include "modulos/productos.h"
#include "modulos/retenciones.h"
#include "modulos/referencias.h"

#include <QSet>
#include <cmath>
#include <limits>

namespace servicios {
namespace {
// Serves a business's service catalogue: paged and whole lists, categories, create, update,
// delete-or-deactivate, the supply recipe, and modifier groups with their options. Bodies are read
// into small structs where an empty optional means an absent key and Campo also tells null apart,
// so one reader serves both create and partial update. Update merges the body with the stored raw
// row: absent keys keep stored values, null clears the nullable ones, and every column is then
// rewritten. Recipe and option supplies share one table description, one reader and one
// replace-all writer. Groups, options and supplies are read in three queries and stitched in
// memory, and create and update answer by rereading through grupos.
const QString kSeccion = QStringLiteral("SERVICIOS");
const QString kEntidad = QStringLiteral("SERVICIO");                   // audit entities
// kTipo describes the services table, its id column and its audit entity to
// maestros::auditarCambio and maestros::eliminarODesactivar.
const maestros::Tipo kTipo{QStringLiteral("servicios"), QStringLiteral("id_servicio"), QStringLiteral("servicio"), kEntidad, QString(),
                           QString(), QString()};
const QString kEntidadCategoria = QStringLiteral("CATEGORIA_SERVICIO");
const QString kEntidadModificador = QStringLiteral("MODIFICADOR");

// The aliases s and c require kDesde as the FROM clause. Because the join is a LEFT JOIN,
// nombre_categoria is null for a service without a category.
const QString kColumnas = QStringLiteral(
    "s.id_servicio, s.id_negocio, s.codigo_comercial, s.nombre, s.descripcion, s.id_categoria, c.nombre AS nombre_categoria, "
    "s.modalidad_cobro, s.precio_venta, s.unidad_cobro, s.iva_rate, s.tribute_id, s.precio_minimo, s.costo_mano_obra, "
    "s.costo_indirecto, s.duracion_estimada_min, s.requiere_agenda, s.requiere_orden, s.ejecutable_en_sitio, "
    "s.concepto_retencion_default, s.id_estacion, s.activo, s.creado_en, s.actualizado_en");
const QString kDesde = QStringLiteral("servicios s LEFT JOIN servicio_categorias c ON c.id_categoria = s.id_categoria");
const FormatoFila kFormato{{QStringLiteral("requiere_agenda"), QStringLiteral("requiere_orden"), QStringLiteral("ejecutable_en_sitio"),
                            QStringLiteral("activo")}};
// The FormatoFila values passed when reading supply rows and modifier rows; the columns named
// match the 0/1 columns those queries select.
const FormatoFila kFormatoInsumo{{QStringLiteral("opcional"), QStringLiteral("descontar_al_vender")}};
const FormatoFila kFormatoModificador{{QStringLiteral("obligatorio"), QStringLiteral("activo")}};

// leer lowercases the value before checking it against this list, so POR_HORA is accepted and
// stored as por_hora.
const QStringList kModalidades = {QStringLiteral("fijo"), QStringLiteral("por_hora"), QStringLiteral("por_unidad"),
                                  QStringLiteral("por_medida"), QStringLiteral("presupuesto")};
// kMaxLineasInsumo caps one recipe or option body; kMaxSelecciones caps a group's minimum and
// maximum choices.
constexpr int kMaxLineasInsumo = 200;
constexpr int kMaxSelecciones = 50;

// Where supplies are kept: a service's recipe or a modifier option's own supplies.
struct TablaInsumos {
    QString tabla;
    QString dueno;   // the owner's id column
};
const TablaInsumos kInsumosServicio{QStringLiteral("servicio_insumos"), QStringLiteral("id_servicio")};
const TablaInsumos kInsumosOpcion{QStringLiteral("servicio_modificador_insumos"), QStringLiteral("id_modificador")};

// A supply row read with its product: the net unit cost comes as cents and goes out in pesos.
QJsonObject lineaInsumo(QJsonObject f)
{
    // costo_centavos is taken out of the row and replaced by costo_neto_vigente through Dinero, so
    // the answer never carries the raw cents column.
    f.insert(QStringLiteral("costo_neto_vigente"), Dinero::centavos(f.take(QStringLiteral("costo_centavos")).toInteger()).aJson());
    return f;
}

// extra lands before the owner column, so a caller can add columns. The owner is aliased dueno so
// both tables read alike, and the cost falls back from ultimo_costo_neto to costo_unitario to 0.
// The text ends in a space so callers append JOIN or WHERE directly.
QString selectInsumos(const TablaInsumos &t, const QString &extra = {})
{
    return QStringLiteral("SELECT %1i.%2 AS dueno, i.id_producto, p.nombre AS nombre_producto, p.unidad_medida, i.cantidad, i.opcional, "
                          "i.descontar_al_vender, COALESCE(p.ultimo_costo_neto, p.costo_unitario, 0) AS costo_centavos "
                          "FROM %3 i JOIN productos p ON p.id_producto = i.id_producto ")
        .arg(extra, t.dueno, t.tabla);
}
}

// Gives nothing for an unknown id; it does not check the business, which callers leave to the
// route.
std::optional<QJsonObject> ficha(BaseDatos &db, qint64 idServicio)
{
    return db.fila(QStringLiteral("SELECT %1 FROM %2 WHERE s.id_servicio = :s").arg(kColumnas, kDesde), {{":s", idServicio}}, kFormato);
}

// Ordered by posicion, which guardarInsumos numbers from 1, so lines come back in the order they
// were saved. dueno is removed because every row shares it.
QJsonArray insumos(BaseDatos &db, qint64 idServicio)
{
    QJsonArray out;
    for (const QJsonValue &v : db.filas(selectInsumos(kInsumosServicio) + QStringLiteral("WHERE i.id_servicio = :s ORDER BY i.posicion"),
                                        {{":s", idServicio}}, kFormatoInsumo)) {
        QJsonObject f = v.toObject();
        f.remove(QStringLiteral("dueno"));
        out.append(lineaInsumo(f));
    }
    return out;
}

// With incluirInactivos false, inactive groups drop out together with all their options and those
// options' supplies, and inactive options drop out from active groups.
QJsonArray grupos(BaseDatos &db, qint64 idServicio, bool incluirInactivos)
{
    const QString soloActivos = incluirInactivos ? QString() : QStringLiteral(" AND g.activo = 1");
    const QString opcionesActivas = incluirInactivos ? QString() : QStringLiteral(" AND o.activo = 1");
    // Three reads whatever the number of groups: the groups, their options, the options' supplies.
    QHash<qint64, QJsonArray> insumosDe;
    // Ordered by option then position, so each option's array keeps its saved order once rows are
    // bucketed by dueno.
    for (const QJsonValue &v : db.filas(selectInsumos(kInsumosOpcion)
                                            + QStringLiteral("JOIN servicio_modificadores o ON o.id_modificador = i.id_modificador "
                                                             "JOIN servicio_modificador_grupos g ON g.id_modificador_grupo = o.id_modificador_grupo "
                                                             "WHERE g.id_servicio = :s%1%2 ORDER BY i.id_modificador, i.posicion")
                                                  .arg(soloActivos, opcionesActivas),
                                        {{":s", idServicio}}, kFormatoInsumo)) {
        QJsonObject f = v.toObject();
        // dueno is taken out of the line and used as the bucket key, so one pass groups every
        // option's supplies.
        insumosDe[f.take(QStringLiteral("dueno")).toInteger()].append(lineaInsumo(f));
    }
    QHash<qint64, QJsonArray> opcionesDe;
    for (const QJsonValue &v : db.filas(QStringLiteral("SELECT o.id_modificador, o.id_modificador_grupo, o.nombre, o.delta_precio, o.activo "
                                                       "FROM servicio_modificadores o JOIN servicio_modificador_grupos g "
                                                       "ON g.id_modificador_grupo = o.id_modificador_grupo WHERE g.id_servicio = :s%1%2 "
                                                       "ORDER BY o.id_modificador").arg(soloActivos, opcionesActivas),
                                        {{":s", idServicio}}, kFormatoModificador)) {
        QJsonObject o = v.toObject();
        // The group id is taken out because the option is nested under its group in the answer.
        const qint64 grupo = o.take(QStringLiteral("id_modificador_grupo")).toInteger();
        // QHash::value gives an empty array for an option with no supplies, so every option
        // carries an insumos list.
        o.insert(QStringLiteral("insumos"), insumosDe.value(o.value(QStringLiteral("id_modificador")).toInteger()));
        opcionesDe[grupo].append(o);
    }
    QJsonArray out;
    for (const QJsonValue &v : db.filas(QStringLiteral("SELECT g.id_modificador_grupo, g.id_servicio, g.nombre, g.obligatorio, g.min_selecciones, "
                                                       "g.max_selecciones, g.activo FROM servicio_modificador_grupos g "
                                                       "WHERE g.id_servicio = :s%1 ORDER BY g.id_modificador_grupo").arg(soloActivos),
                                        {{":s", idServicio}}, kFormatoModificador)) {
        QJsonObject g = v.toObject();
        // A group with no options gets an empty opciones array for the same reason.
        g.insert(QStringLiteral("opciones"), opcionesDe.value(g.value(QStringLiteral("id_modificador_grupo")).toInteger()));
        out.append(g);
    }
    return out;
}

namespace {
// A key that may be absent, null or hold a value (a partial update tells the three apart).
template <typename T>
struct Campo {
    bool presente = false;
    std::optional<T> valor;   // nothing: null
};

// For a present key, the value is whatever productos::montoUnitario reads; an absent key leaves
// presente false.
Campo<qint64> montoNulable(const QJsonObject &b, const QString &clave, const QString &etiqueta)
{
    Campo<qint64> c;
    c.presente = b.contains(clave);
    if (c.presente)
        c.valor = productos::montoUnitario(b, clave, etiqueta);
    return c;
}

// The fields a service body carries, each checked on its own; absent keys stay empty.
struct Datos {
    std::optional<QString> nombre, descripcion, modalidad, unidad;
    std::optional<qint64> precio;
    Campo<qint64> categoria, precioMinimo, manoObra, indirecto, duracion, estacion;
    Campo<QString> concepto;
    std::optional<double> ivaRate;
    std::optional<qint64> tribute;
    std::optional<bool> agenda, orden, enSitio, activo;

    // True only when activo is given and no other key is. For example, {"activo":false} gives
    // true, while {"activo":false,"nombre":"x"} gives false. actualizar uses it to choose which
    // right to demand.
    bool soloEstado() const
    {
        return activo && !nombre && !descripcion && !modalidad && !unidad && !precio && !categoria.presente && !precioMinimo.presente
               && !manoObra.presente && !indirecto.presente && !duracion.presente && !estacion.presente && !concepto.presente && !ivaRate
               && !tribute && !agenda && !orden && !enSitio;
    }
};

// The bounds are inclusive, and a null value skips the range check. For example,
// duracion_estimada_min -1 is refused, while 0 and null pass.
Campo<qint64> enteroNulable(const QJsonObject &b, const QString &clave, const QString &etiqueta, qint64 minimo, qint64 maximo)
{
    Campo<qint64> c;
    c.presente = b.contains(clave);
    if (!c.presente)
        return c;
    c.valor = campos::enteroOpcional(b, clave, etiqueta);
    if (c.valor && (*c.valor < minimo || *c.valor > maximo))
        err::solicitudInvalida(QStringLiteral("El campo %1 debe estar entre %2 y %3").arg(etiqueta).arg(minimo).arg(maximo));
    return c;
}

// A reference that may be cleared with null (referencias::id).
Campo<qint64> referenciaNulable(const QJsonObject &b, const QString &clave, const QString &etiqueta)
{
    // presente comes from the key alone, so an explicit null still counts as a change.
    return {b.contains(clave), referencias::id(b, clave, etiqueta)};
}

// Keys are checked in this order, and the first invalid one stops the request. precio_venta,
// iva_rate, tribute_id and the flags use readers that give nothing for an absent key, which
// crear's required-price check relies on.
Datos leer(const QJsonObject &b)
{
    Datos d;
    if (b.contains(QStringLiteral("nombre")))
        d.nombre = campos::texto(b, QStringLiteral("nombre"), QStringLiteral("nombre del servicio"), 200);
    if (b.contains(QStringLiteral("descripcion")))
        d.descripcion = campos::textoOpcional(b, QStringLiteral("descripcion"), QStringLiteral("descripción"), 2000);
    if (b.contains(QStringLiteral("modalidad_cobro"))) {
        // An empty or null modalidad becomes fijo instead of being refused.
        const QString m = campos::textoOpcional(b, QStringLiteral("modalidad_cobro"), QStringLiteral("modalidad de cobro"), 20).toLower();
        if (!m.isEmpty() && !kModalidades.contains(m))
            err::solicitudInvalida(QStringLiteral("La modalidad de cobro debe ser fijo, por_hora, por_unidad, por_medida o presupuesto"));
        d.modalidad = m.isEmpty() ? QStringLiteral("fijo") : m;
    }
    if (b.contains(QStringLiteral("unidad_cobro")))
        d.unidad = campos::textoOpcional(b, QStringLiteral("unidad_cobro"), QStringLiteral("unidad de cobro"), 40);
    d.precio = productos::montoUnitario(b, QStringLiteral("precio_venta"), QStringLiteral("precio de venta"));
    d.categoria = referenciaNulable(b, QStringLiteral("id_categoria"), QStringLiteral("categoría"));
    d.precioMinimo = montoNulable(b, QStringLiteral("precio_minimo"), QStringLiteral("precio mínimo"));
    d.manoObra = montoNulable(b, QStringLiteral("costo_mano_obra"), QStringLiteral("costo de mano de obra"));
    d.indirecto = montoNulable(b, QStringLiteral("costo_indirecto"), QStringLiteral("costo indirecto"));
    d.duracion = enteroNulable(b, QStringLiteral("duracion_estimada_min"), QStringLiteral("duración estimada"), 0, 100000);
    d.estacion = referenciaNulable(b, QStringLiteral("id_estacion"), QStringLiteral("estación"));
    // An empty code marks the key present with no value, so the update clears the default concept.
    // A non-empty code must be known to retenciones::concepto.
    if (b.contains(QStringLiteral("concepto_retencion_default"))) {
        d.concepto.presente = true;
        const QString codigo = campos::textoOpcional(b, QStringLiteral("concepto_retencion_default"), QStringLiteral("concepto de retención"), 60);
        if (!codigo.isEmpty()) {
            if (!retenciones::concepto(codigo))
                err::solicitudInvalida(QStringLiteral("El concepto de retención «%1» no existe").arg(codigo));
            d.concepto.valor = codigo;
        }
    }
    d.ivaRate = campos::numeroOpcional(b, QStringLiteral("iva_rate"), QStringLiteral("tarifa de IVA"));
    d.tribute = campos::enteroOpcional(b, QStringLiteral("tribute_id"), QStringLiteral("tributo"));
    d.agenda = campos::booleano(b, QStringLiteral("requiere_agenda"), QStringLiteral("requiere agenda"));
    d.orden = campos::booleano(b, QStringLiteral("requiere_orden"), QStringLiteral("requiere orden"));
    d.enSitio = campos::booleano(b, QStringLiteral("ejecutable_en_sitio"), QStringLiteral("ejecutable en sitio"));
    d.activo = campos::booleano(b, QStringLiteral("activo"), QStringLiteral("activo"));
    return d;
}

// The tax of a service: IVA (tribute 1) at 0 %, 5 % or 19 %, or the consumption tax (tribute 4).
double tarifaValida(double ivaRate, qint64 tribute)
{
    static const QList<double> iva = {0.19, 0.05, 0.0};
    static const QList<double> inc = {0.08, 0.04, 0.16};
    if (tribute != 1 && tribute != 4)
        err::solicitudInvalida(QStringLiteral("El tributo debe ser 1 (IVA) o 4 (impuesto al consumo)"));
    for (double t : tribute == 1 ? iva : inc)
        if (std::abs(ivaRate - t) < 0.0005)
            return t;
    err::solicitudInvalida(tribute == 1 ? QStringLiteral("La tarifa de IVA debe ser 0 %, 5 % o 19 %")
                                        : QStringLiteral("La tarifa del impuesto al consumo debe ser 4 %, 8 % o 16 %"));
}

// A category named by a body must be one of the business's.
void exigirCategoria(Contexto &c, const Campo<qint64> &categoria)
{
    // An absent or null category needs no check. An unknown id answers not found, and a category
    // of another business is refused by exigirPropio.
    if (!categoria.valor)
        return;
    const QVariant negocio = c.db.valor(QStringLiteral("SELECT id_negocio FROM servicio_categorias WHERE id_categoria = :c"),
                                        {{":c", *categoria.valor}});
    if (!negocio.isValid())
        err::noEncontrado(QStringLiteral("Categoría no encontrada"));
    c.exigirPropio(negocio.toLongLong());
}

// A kitchen station named by a body must be one of the business's (an inactive one too: a dish
// keeps its station while the kitchen has it switched off). Another business's station answers
// like an unknown one.
void exigirEstacion(Contexto &c, const Campo<qint64> &estacion)
{
    // An absent or null station needs no check; the business filter in the query makes another
    // business's station answer not found.
    if (!estacion.valor)
        return;
    if (!c.db.valor(QStringLiteral("SELECT 1 FROM estaciones_cocina WHERE id_estacion = :e AND id_negocio = :n"),
                    {{":e", *estacion.valor}, {":n", c.negocio()}})
             .isValid())
        err::noEncontrado(QStringLiteral("La estación de cocina no existe en este negocio"));
}

// Next free service code of the business, allocated inside the writing transaction.
QString siguienteCodigo(BaseDatos &db, qint64 negocio)
{
    // Each try draws a new number, so a code already taken is skipped and its number consumed. 42
    // becomes SRV-00042, and since 5 is only a minimum width, 123456 becomes SRV-123456. After
    // 1000 taken codes it gives up with status 500.
    for (int intento = 0; intento < 1000; ++intento) {
        const QString codigo = QStringLiteral("SRV-%1").arg(numeracion::siguiente(db, negocio, QStringLiteral("servicio")), 5, 10, QLatin1Char('0'));
        // A service written by other means may already carry it.
        if (!db.valor(QStringLiteral("SELECT 1 FROM servicios WHERE id_negocio = :n AND codigo_comercial = :c"), {{":n", negocio}, {":c", codigo}})
                 .isValid())
            return codigo;
    }
    throw ErrorApi(500, QStringLiteral("No se pudo asignar un código al servicio"));
}

// An empty optional becomes a null QVariant, so the bound column is written as NULL instead of 0
// or an empty text.
QVariant nulo(const std::optional<qint64> &v) { return v ? QVariant(*v) : QVariant(); }
QVariant nuloTexto(const std::optional<QString> &v) { return v ? QVariant(*v) : QVariant(); }

void exigirPrecioMinimo(const std::optional<qint64> &minimo, qint64 precio)
{
    // A price equal to the minimum is accepted, and with no minimum there is nothing to check.
    if (minimo && *minimo > precio)
        err::solicitudInvalida(QStringLiteral("El precio mínimo no puede ser mayor que el precio de venta"));
}

// The raw row (cents, 0/1) of the service addressed by the path (the route checked its business).
QJsonObject filaDeRuta(Contexto &c)
{
    const auto f = c.db.fila(QStringLiteral("SELECT * FROM servicios WHERE id_servicio = :s"), {{":s", c.req.id(QStringLiteral("id_servicio"))}});
    if (!f)
        err::noEncontrado(QStringLiteral("Servicio no encontrado"));
    return *f;
}

// Like ficha, but an unknown id answers not found, so handlers can put the result straight into
// their answer.
QJsonObject fichaDe(Contexto &c, qint64 id)
{
    const auto f = ficha(c.db, id);
    if (!f)
        err::noEncontrado(QStringLiteral("Servicio no encontrado"));
    return *f;
}

bool tieneVentas(BaseDatos &db, qint64 id)
{
    // LIMIT 1 stops at the first sale line, since only whether one exists matters.
    return db.valor(QStringLiteral("SELECT 1 FROM venta_detalles WHERE id_servicio = :s LIMIT 1"), {{":s", id}}).isValid();
}

// ---------------------------------------------------------------------------------------------
// Supplies (a service's recipe or an option's own)

struct LineaInsumo {
    // A line missing its flags is neither optional nor kept from discounting: descontar defaults
    // to true.
    qint64 idProducto = 0;
    double cantidad = 0;
    bool opcional = false;
    bool descontar = true;
};

// The `insumos` list of a body: products of the business, each once, quantities above 0.
QList<LineaInsumo> leerInsumos(Contexto &c, const QJsonObject &b)
{
    // insumos must be a list; an empty list is accepted and clears the recipe once guardarInsumos
    // runs.
    const QJsonValue v = b.value(QStringLiteral("insumos"));
    if (!v.isArray())
        err::solicitudInvalida(QStringLiteral("El campo insumos debe ser una lista"));
    const QJsonArray a = v.toArray();
    if (a.size() > kMaxLineasInsumo)
        err::solicitudInvalida(QStringLiteral("Una receta admite máximo %1 insumos").arg(kMaxLineasInsumo));
    QList<LineaInsumo> out;
    QSet<qint64> vistos;
    for (int i = 0; i < a.size(); ++i) {
        if (!a.at(i).isObject())
            err::solicitudInvalida(QStringLiteral("El insumo %1 no es válido").arg(i + 1));
        const QJsonObject o = a.at(i).toObject();
        const QString cual = QStringLiteral("del insumo %1").arg(i + 1);
        LineaInsumo l;
        l.idProducto = referencias::idObligatorio(o, QStringLiteral("id_producto"), QStringLiteral("producto ") + cual);
        // One read per line checks that the product belongs to the business. The duplicate check
        // comes after it so its message can name the product.
        const auto p = c.db.fila(QStringLiteral("SELECT id_negocio, nombre FROM productos WHERE id_producto = :p"), {{":p", l.idProducto}});
        exigirDelNegocio(p, c.negocio(), QStringLiteral("El producto %1 no existe en este negocio").arg(cual));
        const QString nombre = p->value(QStringLiteral("nombre")).toString();
        if (vistos.contains(l.idProducto))
            err::solicitudInvalida(QStringLiteral("El producto «%1» está dos veces en la receta").arg(nombre));
        vistos.insert(l.idProducto);
        l.cantidad = campos::cantidad(o, QStringLiteral("cantidad"), QStringLiteral("cantidad ") + cual);
        // Written as !(x > 0) so a NaN quantity is refused along with 0 and negatives.
        if (!(l.cantidad > 0))
            err::solicitudInvalida(QStringLiteral("La cantidad de «%1» debe ser mayor que cero").arg(nombre));
        l.opcional = campos::booleano(o, QStringLiteral("opcional"), QStringLiteral("opcional ") + cual).value_or(false);
        l.descontar = campos::booleano(o, QStringLiteral("descontar_al_vender"), QStringLiteral("descontar al vender ") + cual).value_or(true);
        out.append(l);
    }
    return out;
}

// Replaces the supplies of one owner by the lines, in their order.
void guardarInsumos(BaseDatos &db, const TablaInsumos &t, qint64 dueno, const QList<LineaInsumo> &lineas)
{
    // Deletes the owner's lines, then inserts the new ones with posicion 1, 2, 3 in list order. An
    // empty list leaves the owner with no supplies.
    db.ejecutar(QStringLiteral("DELETE FROM %1 WHERE %2 = :d").arg(t.tabla, t.dueno), {{":d", dueno}});
    int posicion = 0;
    for (const LineaInsumo &l : lineas)
        db.ejecutar(QStringLiteral("INSERT INTO %1 (%2, id_producto, posicion, cantidad, opcional, descontar_al_vender) "
                                   "VALUES (:d, :p, :pos, :c, :o, :x)").arg(t.tabla, t.dueno),
                    {{":d", dueno}, {":p", l.idProducto}, {":pos", ++posicion}, {":c", l.cantidad}, {":o", l.opcional ? 1 : 0},
                     {":x", l.descontar ? 1 : 0}});
}

// ---------------------------------------------------------------------------------------------
// Handlers: services

const QStringList kSeccionesLista = {QStringLiteral("SERVICIOS"), QStringLiteral("CONFIGURACION"), QStringLiteral("ORDENES_SERVICIO"),
                                     QStringLiteral("COTIZACIONES"), QStringLiteral("CONTRATOS"), QStringLiteral("SALON"),
                                     QStringLiteral("CUENTAS_MESA"), QStringLiteral("COCINA")};
// Any of these sections' ver right reads modifiers; kSeccionesInsumos does the same for recipes.
const QStringList kSeccionesModificadores = {QStringLiteral("SERVICIOS"), QStringLiteral("SALON"), QStringLiteral("CUENTAS_MESA"),
                                             QStringLiteral("COCINA")};
const QStringList kSeccionesInsumos = {QStringLiteral("SERVICIOS"), QStringLiteral("ORDENES_SERVICIO")};

// Only keys of this map can reach ORDER BY, because leerOrden picks the SQL from it. nombre sorts
// by nombre_orden, the normalized name that crear and actualizar write.
const QHash<QString, QString> &ordenes()
{
    static const QHash<QString, QString> o = {
        {QStringLiteral("nombre"), QStringLiteral("s.nombre_orden")},
        {QStringLiteral("codigo_comercial"), QStringLiteral("s.codigo_comercial")},
        {QStringLiteral("precio_venta"), QStringLiteral("s.precio_venta")},
        {QStringLiteral("activo"), QStringLiteral("s.activo")},
    };
    return o;
}

// The count uses the same WHERE without the category join; :lim and :off are appended after it, so
// the count binds none of them. id_servicio in the same direction breaks ties so pages do not
// repeat or skip rows.
Respuesta catalogo(Contexto &c)
{
    const qint64 n = c.negocio();
    const listas::Pagina pg = listas::leerPagina(c.req, 50, 200);
    ParametrosLista p{{QStringLiteral(":n"), n}};
    QStringList condiciones{QStringLiteral("s.id_negocio = :n")};
    if (const QString e = listas::condicionEstado(c.req, QStringLiteral("s.activo")); !e.isEmpty())
        condiciones << e;
    // The filter must parse as a positive integer, so id_categoria=abc or 0 is refused instead of
    // matching nothing.
    if (const QString cat = c.req.q(QStringLiteral("id_categoria")).trimmed(); !cat.isEmpty()) {
        bool ok = false;
        const qint64 id = cat.toLongLong(&ok);
        if (!ok || id <= 0)
            err::solicitudInvalida(QStringLiteral("La categoría del filtro no es válida"));
        condiciones << QStringLiteral("s.id_categoria = :cat");
        p.append({QStringLiteral(":cat"), id});
    }
    // Every word typed must be in the name or the code (a business has few services).
    const QStringList palabras = busqueda::palabras(c.req.q(QStringLiteral("search")));
    // Each word gets its own placeholder :w0, :w1…, and the conditions are joined with AND. "corte
    // pelo" therefore needs both words, each in either the normalized name or the lowercased code.
    for (int k = 0; k < palabras.size(); ++k) {
        const QString marca = QStringLiteral(":w%1").arg(k);
        condiciones << QStringLiteral("(s.nombre_orden LIKE %1 OR LOWER(s.codigo_comercial) LIKE %1)").arg(marca);
        p.append({marca, QLatin1Char('%') + palabras.at(k) + QLatin1Char('%')});
    }
    const QString where = condiciones.join(QStringLiteral(" AND "));
    const listas::Orden o = listas::leerOrden(c.req, ordenes(), QStringLiteral("nombre"));
    const qint64 total = c.db.valor(QStringLiteral("SELECT COUNT(*) FROM servicios s WHERE ") + where, p).toLongLong();
    p.append({QStringLiteral(":lim"), pg.perPage});
    p.append({QStringLiteral(":off"), pg.desplazamiento()});
    const QJsonArray filas = c.db.filas(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 %5, s.id_servicio %5 LIMIT :lim OFFSET :off")
                                            .arg(kColumnas, kDesde, where, o.sql, o.direccion()),
                                        p, kFormato);
    QJsonObject out = listas::pagina(QStringLiteral("items"), filas, total, pg);
    out.insert(QStringLiteral("sort_by"), o.clave);
    out.insert(QStringLiteral("ascending"), o.ascendente);
    return Respuesta::ok(out);
}

Respuesta lista(Contexto &c)
{
    const QString estado = listas::condicionEstado(c.req, QStringLiteral("s.activo"));
    // No paging here: every service of the business, filtered only by the state condition and
    // sorted by normalized name.
    return Respuesta::arreglo(c.db.filas(QStringLiteral("SELECT %1 FROM %2 WHERE s.id_negocio = :n%3 ORDER BY s.nombre_orden, s.id_servicio")
                                             .arg(kColumnas, kDesde, estado.isEmpty() ? QString() : QStringLiteral(" AND ") + estado),
                                         {{":n", c.negocio()}}, kFormato));
}

// Defaults: fijo charging, IVA 0.19 with tribute 1, active, no agenda, order or on-site flags. All
// checks run before siguienteCodigo, so a refused body draws no number. created and updated times
// share :t.
Respuesta crear(Contexto &c)
{
    const qint64 n = c.negocio();
    const Datos d = leer(c.req.cuerpo());
    if (!d.nombre)
        err::solicitudInvalida(QStringLiteral("El campo nombre del servicio es obligatorio"));
    if (!d.precio)
        err::solicitudInvalida(QStringLiteral("El campo precio de venta es obligatorio"));
    exigirPrecioMinimo(d.precioMinimo.valor, *d.precio);
    exigirCategoria(c, d.categoria);
    exigirEstacion(c, d.estacion);
    const double iva = tarifaValida(d.ivaRate.value_or(0.19), d.tribute.value_or(1));
    const QString codigo = siguienteCodigo(c.db, n);
    const QString ahora = c.ahoraIso();
    const qint64 id = c.db.insertar(QStringLiteral(
        "INSERT INTO servicios (id_negocio, codigo_comercial, nombre, nombre_orden, descripcion, id_categoria, modalidad_cobro, precio_venta, "
        "unidad_cobro, iva_rate, tribute_id, precio_minimo, costo_mano_obra, costo_indirecto, duracion_estimada_min, requiere_agenda, "
        "requiere_orden, ejecutable_en_sitio, concepto_retencion_default, id_estacion, activo, creado_en, actualizado_en) VALUES "
        "(:n, :cod, :nom, :orden, :desc, :cat, :mod, :pv, :uc, :iva, :tri, :pmin, :mo, :ind, :dur, :ag, :ro, :si, :con, :est, :act, :t, :t) "
        "RETURNING id_servicio"),
        {{":n", n}, {":cod", codigo}, {":nom", *d.nombre}, {":orden", busqueda::normalizar(*d.nombre)},
         {":desc", d.descripcion.value_or(QString())}, {":cat", nulo(d.categoria.valor)}, {":mod", d.modalidad.value_or(QStringLiteral("fijo"))},
         {":pv", *d.precio}, {":uc", d.unidad.value_or(QString())}, {":iva", iva}, {":tri", d.tribute.value_or(1)},
         {":pmin", nulo(d.precioMinimo.valor)}, {":mo", nulo(d.manoObra.valor)}, {":ind", nulo(d.indirecto.valor)},
         {":dur", nulo(d.duracion.valor)}, {":ag", d.agenda.value_or(false) ? 1 : 0}, {":ro", d.orden.value_or(false) ? 1 : 0},
         {":si", d.enSitio.value_or(false) ? 1 : 0}, {":con", nuloTexto(d.concepto.valor)}, {":est", nulo(d.estacion.valor)},
         {":act", d.activo.value_or(true) ? 1 : 0}, {":t", ahora}});
    c.auditar(QStringLiteral("CREAR"), kEntidad, id, QStringLiteral("%1 (%2)").arg(*d.nombre, codigo));
    return Respuesta::exito(QStringLiteral("Servicio creado"), {{QStringLiteral("id_servicio"), id}, {QStringLiteral("servicio"), fichaDe(c, id)}},
                            201);
}

// Permission traces: {"activo":false} on an active service needs eliminar only. {"activo":true}
// needs editar. A body with any other key needs editar, and also eliminar if it deactivates.
Respuesta actualizar(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_servicio"));
    const QJsonObject actual = filaDeRuta(c);
    Datos d = leer(c.req.cuerpo());
    const bool estabaActivo = actual.value(QStringLiteral("activo")).toInteger() != 0;
    // Deactivating is the delete right's business; every other change needs the edit right.
    if (d.activo && !*d.activo && estabaActivo)
        c.exigirPermiso(kSeccion, QStringLiteral("eliminar"));
    if (!d.soloEstado() || (d.activo && *d.activo))
        c.exigirPermiso(kSeccion, QStringLiteral("editar"));

    // The editor shows the price rounded to whole pesos and sends that figure back when it is not
    // touched: the rounded figure of a price with cents keeps the stored price.
    const qint64 precioPrevio = actual.value(QStringLiteral("precio_venta")).toInteger();
    // For example, with a stored 123456 cents, (123456 + 50) / 100 * 100 is 123500. A body sending
    // 1235 pesos, read as 123500, keeps 123456. Whole-peso prices are never adjusted.
    if (d.precio && precioPrevio % 100 != 0 && *d.precio == (precioPrevio + 50) / 100 * 100)
        d.precio = precioPrevio;
    // Null columns give nothing, so an unset stored value stays unset when merged.
    const auto valorActual = [&](const char *col) -> std::optional<qint64> {
        const QJsonValue v = actual.value(QLatin1String(col));
        return v.isNull() ? std::nullopt : std::optional<qint64>(v.toInteger());
    };
    // An absent key keeps the stored value; a key sent as null clears it.
    const auto elegir = [&](const Campo<qint64> &campo, const char *col) { return campo.presente ? campo.valor : valorActual(col); };
    const qint64 precio = d.precio.value_or(precioPrevio);
    const std::optional<qint64> precioMinimo = elegir(d.precioMinimo, "precio_minimo");
    // The minimum is checked against the merged price, so lowering only the price below a stored
    // minimum is refused.
    exigirPrecioMinimo(precioMinimo, precio);
    exigirCategoria(c, d.categoria);
    exigirEstacion(c, d.estacion);
    // Tribute and rate are checked together after merging. For example, sending tribute 4 alone
    // keeps the stored 0.19, which tribute 4 does not list, so the body must send both.
    const qint64 tribute = d.tribute.value_or(actual.value(QStringLiteral("tribute_id")).toInteger());
    const double iva = tarifaValida(d.ivaRate.value_or(actual.value(QStringLiteral("iva_rate")).toDouble()), tribute);
    const QString nombre = d.nombre.value_or(actual.value(QStringLiteral("nombre")).toString());
    // A flag not in the body keeps its stored 0 or 1.
    const auto flag = [&](const std::optional<bool> &v, const char *col) {
        return v ? (*v ? 1 : 0) : int(actual.value(QLatin1String(col)).toInteger());
    };
    const bool activo = d.activo.value_or(estabaActivo);
    // A present key writes the body's code or clears it; otherwise the stored code, if any, is
    // kept.
    std::optional<QString> concepto;
    if (d.concepto.presente)
        concepto = d.concepto.valor;
    else if (!actual.value(QStringLiteral("concepto_retencion_default")).isNull())
        concepto = actual.value(QStringLiteral("concepto_retencion_default")).toString();
    // Every column is rewritten, the untouched ones with their stored values, and actualizado_en
    // is always refreshed.
    c.db.ejecutar(QStringLiteral(
        "UPDATE servicios SET nombre = :nom, nombre_orden = :orden, descripcion = :desc, id_categoria = :cat, modalidad_cobro = :mod, "
        "precio_venta = :pv, unidad_cobro = :uc, iva_rate = :iva, tribute_id = :tri, precio_minimo = :pmin, costo_mano_obra = :mo, "
        "costo_indirecto = :ind, duracion_estimada_min = :dur, requiere_agenda = :ag, requiere_orden = :ro, ejecutable_en_sitio = :si, "
        "concepto_retencion_default = :con, id_estacion = :est, activo = :act, actualizado_en = :t WHERE id_servicio = :s"),
        {{":nom", nombre}, {":orden", busqueda::normalizar(nombre)},
         {":desc", d.descripcion.value_or(actual.value(QStringLiteral("descripcion")).toString())},
         {":cat", nulo(elegir(d.categoria, "id_categoria"))},
         {":mod", d.modalidad.value_or(actual.value(QStringLiteral("modalidad_cobro")).toString())}, {":pv", precio},
         {":uc", d.unidad.value_or(actual.value(QStringLiteral("unidad_cobro")).toString())}, {":iva", iva}, {":tri", tribute},
         {":pmin", nulo(precioMinimo)}, {":mo", nulo(elegir(d.manoObra, "costo_mano_obra"))},
         {":ind", nulo(elegir(d.indirecto, "costo_indirecto"))}, {":dur", nulo(elegir(d.duracion, "duracion_estimada_min"))},
         {":ag", flag(d.agenda, "requiere_agenda")}, {":ro", flag(d.orden, "requiere_orden")}, {":si", flag(d.enSitio, "ejecutable_en_sitio")},
         {":con", nuloTexto(concepto)}, {":est", nulo(elegir(d.estacion, "id_estacion"))}, {":act", activo ? 1 : 0},
         {":t", c.ahoraIso()}, {":s", id}});

    // maestros::auditarCambio gets the active state before and after, and its returned message
    // becomes the answer's message.
    const QString mensaje = maestros::auditarCambio(c, kTipo, id, nombre, estabaActivo, activo);
    return Respuesta::exito(mensaje, {{QStringLiteral("id_servicio"), id}, {QStringLiteral("servicio"), fichaDe(c, id)}});
}

// Read-only. No sales gives puede_eliminar true and motivo null. Sales on an active service give
// motivo "Tiene ventas registradas". Sales on an inactive one set bloqueado, since there is
// nothing left to do.
Respuesta eliminable(Contexto &c)
{
    const QJsonObject fila = filaDeRuta(c);
    const qint64 id = fila.value(QStringLiteral("id_servicio")).toInteger();
    const bool activo = fila.value(QStringLiteral("activo")).toInteger() != 0;
    const bool ventas = tieneVentas(c.db, id);
    QJsonValue motivo = QJsonValue::Null;
    if (ventas)
        motivo = activo ? QStringLiteral("Tiene ventas registradas") : QStringLiteral("El servicio ya está inactivo");
    return Respuesta::ok({{QStringLiteral("success"), true},
                          {QStringLiteral("id_servicio"), id},
                          {QStringLiteral("nombre"), fila.value(QStringLiteral("nombre")).toString()},
                          {QStringLiteral("activo"), activo},
                          {QStringLiteral("tiene_ventas"), ventas},
                          {QStringLiteral("bloqueado"), ventas && !activo},
                          {QStringLiteral("puede_eliminar"), !ventas},
                          {QStringLiteral("motivo"), motivo}});
}

Respuesta eliminar(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_servicio"));
    const QJsonObject fila = filaDeRuta(c);
    const QString nombre = fila.value(QStringLiteral("nombre")).toString();
    // A sold service keeps its history: it is deactivated, never deleted. Records of other modules
    // (orders, quotations, table accounts) may still point at it or at its modifiers: then the
    // delete fails and it is deactivated.
    const maestros::Eliminacion hecho = maestros::eliminarODesactivar(c, kTipo, fila, nombre, tieneVentas(c.db, id), [&] {
        const Parametros p = {{":s", id}};
        // Children go first: option supplies, options, groups, then the recipe. Each delete runs
        // while the rows its subquery walks through still exist.
        c.db.ejecutar(QStringLiteral("DELETE FROM servicio_modificador_insumos WHERE id_modificador IN (SELECT o.id_modificador FROM "
                                     "servicio_modificadores o JOIN servicio_modificador_grupos g ON g.id_modificador_grupo = "
                                     "o.id_modificador_grupo WHERE g.id_servicio = :s)"), p);
        c.db.ejecutar(QStringLiteral("DELETE FROM servicio_modificadores WHERE id_modificador_grupo IN (SELECT id_modificador_grupo FROM "
                                     "servicio_modificador_grupos WHERE id_servicio = :s)"), p);
        c.db.ejecutar(QStringLiteral("DELETE FROM servicio_modificador_grupos WHERE id_servicio = :s"), p);
        c.db.ejecutar(QStringLiteral("DELETE FROM servicio_insumos WHERE id_servicio = :s"), p);
    });
    return Respuesta::eliminacion(hecho.eliminado, hecho.mensaje);
}

// ---------------------------------------------------------------------------------------------
// Categories

Respuesta categorias(Contexto &c)
{
    // Sorted by the normalized key so case and accents do not split the order.
    return Respuesta::arreglo(c.db.filas(QStringLiteral("SELECT id_categoria, nombre FROM servicio_categorias WHERE id_negocio = :n "
                                                        "ORDER BY nombre_clave, id_categoria"),
                                         {{":n", c.negocio()}}));
}

Respuesta crearCategoria(Contexto &c)
{
    const qint64 n = c.negocio();
    const QString nombre = campos::texto(c.req.cuerpo(), QStringLiteral("nombre"), QStringLiteral("nombre de la categoría"), 80);
    // The key is busqueda::normalizar of the name, so two names that normalize alike are the same
    // category.
    const QString clave = busqueda::normalizar(nombre);
    const auto categoria = [](const QJsonObject &f) { return QJsonObject{{QStringLiteral("categoria"), f}, {QStringLiteral("id_categoria"), f.value(QStringLiteral("id_categoria"))}}; };
    const QString buscar = QStringLiteral("SELECT id_categoria, nombre FROM servicio_categorias WHERE id_negocio = :n AND nombre_clave = :k");
    // Typing a name that already exists chooses that category instead of making a second one.
    if (const auto f = c.db.fila(buscar, {{":n", n}, {":k", clave}}))
        return Respuesta::exito(QStringLiteral("La categoría ya existía"), categoria(*f));
    // siDuplicado wraps the insert with a message naming the category.
    const qint64 id = siDuplicado(QStringLiteral("Ya existe la categoría «%1»").arg(nombre), [&] {
        return c.db.insertar(QStringLiteral("INSERT INTO servicio_categorias (id_negocio, nombre, nombre_clave, creado_en) "
                                            "VALUES (:n, :nom, :k, :t) RETURNING id_categoria"),
                             {{":n", n}, {":nom", nombre}, {":k", clave}, {":t", c.ahoraIso()}});
    });
    c.auditar(QStringLiteral("CREAR"), kEntidadCategoria, id, nombre);
    return Respuesta::exito(QStringLiteral("Categoría creada"),
                            categoria({{QStringLiteral("id_categoria"), id}, {QStringLiteral("nombre"), nombre}}), 201);
}

// ---------------------------------------------------------------------------------------------
// Recipe

Respuesta leerReceta(Contexto &c)
{
    // The route already checked the service; an unknown recipe is just an empty list.
    return Respuesta::ok({{QStringLiteral("insumos"), insumos(c.db, c.req.id(QStringLiteral("id_servicio")))}});
}

// Replaces the whole recipe with the body's lines, audits their count, and answers with the recipe
// reread in saved order.
Respuesta guardarReceta(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_servicio"));
    const QList<LineaInsumo> lineas = leerInsumos(c, c.req.cuerpo());
    guardarInsumos(c.db, kInsumosServicio, id, lineas);
    c.auditar(QStringLiteral("EDITAR"), kEntidad, id, QStringLiteral("Receta: %1 insumos").arg(lineas.size()));
    return Respuesta::exito(QStringLiteral("Receta guardada"), {{QStringLiteral("insumos"), insumos(c.db, id)}});
}

// ---------------------------------------------------------------------------------------------
// Modifier groups and options

struct DatosGrupo {
    // minimo is a plain optional, so null and absent act alike. maximo is a Campo, so null clears
    // the limit.
    std::optional<QString> nombre;
    std::optional<bool> obligatorio, activo;
    std::optional<qint64> minimo;
    Campo<qint64> maximo;
};

// Minimum 0 to 50, maximum 1 to 50. A group may leave its maximum unset, which the insert stores
// as NULL.
DatosGrupo leerGrupo(const QJsonObject &b)
{
    DatosGrupo d;
    if (b.contains(QStringLiteral("nombre")))
        d.nombre = campos::texto(b, QStringLiteral("nombre"), QStringLiteral("nombre del grupo"), 100);
    d.obligatorio = campos::booleano(b, QStringLiteral("obligatorio"), QStringLiteral("obligatorio"));
    d.activo = campos::booleano(b, QStringLiteral("activo"), QStringLiteral("activo"));
    d.minimo = enteroNulable(b, QStringLiteral("min_selecciones"), QStringLiteral("mínimo de selecciones"), 0, kMaxSelecciones).valor;
    d.maximo = enteroNulable(b, QStringLiteral("max_selecciones"), QStringLiteral("máximo de selecciones"), 1, kMaxSelecciones);
    return d;
}

// The stored form of a group's choice rule: an obligatory group asks at least one choice, a group
// that asks one is obligatory, and a limit is never below the minimum.
struct Reglas {
    bool obligatorio;
    qint64 minimo;
    std::optional<qint64> maximo;
};
Reglas reglasDe(bool obligatorio, std::optional<qint64> minimo, std::optional<qint64> maximo)
{
    // Traces: (true, none, none) gives minimum 1. (false, 2, none) gives obligatory, since the
    // minimum is at least 1. (true, 0, …) raises the minimum to 1. (false, none, 3) gives 0 and
    // optional. Maximum 1 with minimum 2 is refused.
    qint64 m = minimo.value_or(obligatorio ? 1 : 0);
    if (obligatorio && m < 1)
        m = 1;
    const Reglas r{m >= 1, m, maximo};
    if (r.maximo && *r.maximo < r.minimo)
        err::solicitudInvalida(QStringLiteral("El máximo de selecciones no puede ser menor que el mínimo"));
    return r;
}

// Rereads all groups of the service, inactive ones included, and picks one; an id not found gives
// an empty object.
QJsonObject grupoDe(BaseDatos &db, qint64 servicio, qint64 idGrupo)
{
    for (const QJsonValue &g : grupos(db, servicio, true))
        if (g.toObject().value(QStringLiteral("id_modificador_grupo")).toInteger() == idGrupo)
            return g.toObject();
    return {};
}

QJsonObject filaGrupo(Contexto &c)
{
    // The raw row (0/1 flags, NULL maximum) that updates merge with.
    const auto f = c.db.fila(QStringLiteral("SELECT * FROM servicio_modificador_grupos WHERE id_modificador_grupo = :g"),
                             {{":g", c.req.id(QStringLiteral("id_modificador_grupo"))}});
    if (!f)
        err::noEncontrado(QStringLiteral("Grupo de modificadores no encontrado"));
    return *f;
}

QJsonObject filaOpcion(Contexto &c)
{
    // The join adds the group's id_servicio, so handlers can reread the option through opcionDe.
    const auto f = c.db.fila(QStringLiteral("SELECT o.*, g.id_servicio FROM servicio_modificadores o JOIN servicio_modificador_grupos g "
                                            "ON g.id_modificador_grupo = o.id_modificador_grupo WHERE o.id_modificador = :o"),
                             {{":o", c.req.id(QStringLiteral("id_modificador"))}});
    if (!f)
        err::noEncontrado(QStringLiteral("Opción no encontrada"));
    return *f;
}

Respuesta leerModificadores(Contexto &c)
{
    const QString q = c.req.q(QStringLiteral("incluir_inactivos")).trimmed().toLower();
    // Only 1 or true, in any case and trimmed, include inactive groups and options; any other
    // value shows active ones only.
    const bool todos = q == QStringLiteral("1") || q == QStringLiteral("true");
    return Respuesta::ok({{QStringLiteral("grupos"), grupos(c.db, c.req.id(QStringLiteral("id_servicio")), todos)}});
}

Respuesta crearGrupo(Contexto &c)
{
    const qint64 servicio = c.req.id(QStringLiteral("id_servicio"));
    const DatosGrupo d = leerGrupo(c.req.cuerpo());
    if (!d.nombre)
        err::solicitudInvalida(QStringLiteral("El nombre del grupo es obligatorio"));
    // Without an explicit obligatorio, the group is obligatory when its minimum is at least 1. For
    // example, min_selecciones 2 makes it obligatory with minimum 2.
    const Reglas r = reglasDe(d.obligatorio.value_or(d.minimo.value_or(0) >= 1), d.minimo, d.maximo.valor);
    const QString ahora = c.ahoraIso();
    const qint64 id = c.db.insertar(QStringLiteral(
        "INSERT INTO servicio_modificador_grupos (id_negocio, id_servicio, nombre, obligatorio, min_selecciones, max_selecciones, activo, "
        "creado_en, actualizado_en) VALUES (:n, :s, :nom, :ob, :min, :max, :act, :t, :t) RETURNING id_modificador_grupo"),
        {{":n", c.negocio()}, {":s", servicio}, {":nom", *d.nombre}, {":ob", r.obligatorio ? 1 : 0}, {":min", r.minimo},
         {":max", nulo(r.maximo)}, {":act", d.activo.value_or(true) ? 1 : 0}, {":t", ahora}});
    c.auditar(QStringLiteral("CREAR"), kEntidadModificador, id, QStringLiteral("Grupo: %1").arg(*d.nombre));
    return Respuesta::exito(QStringLiteral("Grupo creado"), {{QStringLiteral("id_modificador_grupo"), id},
                                                            {QStringLiteral("grupo"), grupoDe(c.db, servicio, id)}}, 201);
}

Respuesta actualizarGrupo(Contexto &c)
{
    const QJsonObject actual = filaGrupo(c);
    const qint64 id = actual.value(QStringLiteral("id_modificador_grupo")).toInteger();
    const qint64 servicio = actual.value(QStringLiteral("id_servicio")).toInteger();
    const DatosGrupo d = leerGrupo(c.req.cuerpo());
    const QJsonValue maxActual = actual.value(QStringLiteral("max_selecciones"));
    // If the body sets obligatorio without a minimum, the minimum is recomputed from it instead of
    // taken from the row. For example, a stored minimum 2 with obligatorio false sent would
    // otherwise make the group obligatory again; here the minimum becomes 0.
    const Reglas r = reglasDe(d.obligatorio.value_or(actual.value(QStringLiteral("obligatorio")).toInteger() != 0),
                              d.minimo ? d.minimo : (d.obligatorio ? std::nullopt
                                                                   : std::optional<qint64>(actual.value(QStringLiteral("min_selecciones")).toInteger())),
                              d.maximo.presente ? d.maximo.valor
                                                : (maxActual.isNull() ? std::nullopt : std::optional<qint64>(maxActual.toInteger())));
    const QString nombre = d.nombre.value_or(actual.value(QStringLiteral("nombre")).toString());
    const bool activo = d.activo.value_or(actual.value(QStringLiteral("activo")).toInteger() != 0);
    // All columns are rewritten with the merged values and the rule from reglasDe.
    c.db.ejecutar(QStringLiteral("UPDATE servicio_modificador_grupos SET nombre = :nom, obligatorio = :ob, min_selecciones = :min, "
                                 "max_selecciones = :max, activo = :act, actualizado_en = :t WHERE id_modificador_grupo = :g"),
                  {{":nom", nombre}, {":ob", r.obligatorio ? 1 : 0}, {":min", r.minimo}, {":max", nulo(r.maximo)}, {":act", activo ? 1 : 0},
                   {":t", c.ahoraIso()}, {":g", id}});
    c.auditar(QStringLiteral("EDITAR"), kEntidadModificador, id, QStringLiteral("Grupo: %1").arg(nombre));
    return Respuesta::exito(QStringLiteral("Grupo actualizado"), {{QStringLiteral("grupo"), grupoDe(c.db, servicio, id)}});
}

Respuesta desactivarGrupo(Contexto &c)
{
    const QJsonObject actual = filaGrupo(c);
    const qint64 id = actual.value(QStringLiteral("id_modificador_grupo")).toInteger();
    // Only the group's flag changes; its options keep their own flags but drop out of reads
    // without inactive groups.
    c.db.ejecutar(QStringLiteral("UPDATE servicio_modificador_grupos SET activo = 0, actualizado_en = :t WHERE id_modificador_grupo = :g"),
                  {{":t", c.ahoraIso()}, {":g", id}});
    c.auditar(QStringLiteral("ELIMINAR"), kEntidadModificador, id,
              QStringLiteral("Grupo desactivado: %1").arg(actual.value(QStringLiteral("nombre")).toString()));
    return Respuesta::exito(QStringLiteral("Grupo desactivado"), {{QStringLiteral("desactivado"), true}});
}

struct DatosOpcion {
    std::optional<QString> nombre;
    std::optional<qint64> delta;
    std::optional<bool> activo;
};

DatosOpcion leerOpcion(const QJsonObject &b)
{
    DatosOpcion d;
    if (b.contains(QStringLiteral("nombre")))
        d.nombre = campos::texto(b, QStringLiteral("nombre"), QStringLiteral("nombre de la opción"), 100);
    // The delta may be negative; its size is capped at kMaxMontoUnitario pesos, compared in cents.
    if (const auto v = campos::dineroOpcional(b, QStringLiteral("delta_precio"), QStringLiteral("delta de precio"))) {
        if (std::abs(v->centavos()) > qint64(campos::kMaxMontoUnitario) * 100)
            err::solicitudInvalida(QStringLiteral("El delta de precio es demasiado grande"));
        d.delta = v->centavos();
    }
    d.activo = campos::booleano(b, QStringLiteral("activo"), QStringLiteral("activo"));
    return d;
}

QJsonObject opcionDe(BaseDatos &db, qint64 servicio, qint64 idOpcion)
{
    // Walks every group and option of the service; an option not found gives an empty object.
    for (const QJsonValue &g : grupos(db, servicio, true))
        for (const QJsonValue &o : g.toObject().value(QStringLiteral("opciones")).toArray())
            if (o.toObject().value(QStringLiteral("id_modificador")).toInteger() == idOpcion)
                return o.toObject();
    return {};
}

Respuesta crearOpcion(Contexto &c)
{
    const QJsonObject grupo = filaGrupo(c);
    const qint64 idGrupo = grupo.value(QStringLiteral("id_modificador_grupo")).toInteger();
    const DatosOpcion d = leerOpcion(c.req.cuerpo());
    if (!d.nombre)
        err::solicitudInvalida(QStringLiteral("El nombre de la opción es obligatorio"));
    const QString ahora = c.ahoraIso();
    // The delta defaults to 0 and the option to active. The group came from the route, so the
    // option is created under it.
    const qint64 id = c.db.insertar(QStringLiteral(
        "INSERT INTO servicio_modificadores (id_negocio, id_modificador_grupo, nombre, delta_precio, activo, creado_en, actualizado_en) "
        "VALUES (:n, :g, :nom, :d, :act, :t, :t) RETURNING id_modificador"),
        {{":n", c.negocio()}, {":g", idGrupo}, {":nom", *d.nombre}, {":d", d.delta.value_or(0)}, {":act", d.activo.value_or(true) ? 1 : 0},
         {":t", ahora}});
    c.auditar(QStringLiteral("CREAR"), kEntidadModificador, id, QStringLiteral("Opción: %1").arg(*d.nombre));
    return Respuesta::exito(QStringLiteral("Opción creada"),
                            {{QStringLiteral("id_modificador"), id},
                             {QStringLiteral("opcion"), opcionDe(c.db, grupo.value(QStringLiteral("id_servicio")).toInteger(), id)}},
                            201);
}

Respuesta actualizarOpcion(Contexto &c)
{
    const QJsonObject actual = filaOpcion(c);
    const qint64 id = actual.value(QStringLiteral("id_modificador")).toInteger();
    const DatosOpcion d = leerOpcion(c.req.cuerpo());
    const QString nombre = d.nombre.value_or(actual.value(QStringLiteral("nombre")).toString());
    // Absent keys keep the stored name, delta and active flag.
    c.db.ejecutar(QStringLiteral("UPDATE servicio_modificadores SET nombre = :nom, delta_precio = :d, activo = :act, actualizado_en = :t "
                                 "WHERE id_modificador = :o"),
                  {{":nom", nombre}, {":d", d.delta.value_or(actual.value(QStringLiteral("delta_precio")).toInteger())},
                   {":act", d.activo ? (*d.activo ? 1 : 0) : actual.value(QStringLiteral("activo")).toInteger()}, {":t", c.ahoraIso()}, {":o", id}});
    c.auditar(QStringLiteral("EDITAR"), kEntidadModificador, id, QStringLiteral("Opción: %1").arg(nombre));
    return Respuesta::exito(QStringLiteral("Opción actualizada"),
                            {{QStringLiteral("opcion"), opcionDe(c.db, actual.value(QStringLiteral("id_servicio")).toInteger(), id)}});
}

Respuesta desactivarOpcion(Contexto &c)
{
    const QJsonObject actual = filaOpcion(c);
    const qint64 id = actual.value(QStringLiteral("id_modificador")).toInteger();
    // Only the flag changes; the option's supplies stay stored.
    c.db.ejecutar(QStringLiteral("UPDATE servicio_modificadores SET activo = 0, actualizado_en = :t WHERE id_modificador = :o"),
                  {{":t", c.ahoraIso()}, {":o", id}});
    c.auditar(QStringLiteral("ELIMINAR"), kEntidadModificador, id,
              QStringLiteral("Opción desactivada: %1").arg(actual.value(QStringLiteral("nombre")).toString()));
    return Respuesta::exito(QStringLiteral("Opción desactivada"), {{QStringLiteral("desactivado"), true}});
}

Respuesta guardarInsumosOpcion(Contexto &c)
{
    const QJsonObject actual = filaOpcion(c);
    const qint64 id = actual.value(QStringLiteral("id_modificador")).toInteger();
    // Uses the same reader and writer as the recipe, so the same limits, checks and replace-all
    // behaviour apply, with the option as the owner.
    const QList<LineaInsumo> lineas = leerInsumos(c, c.req.cuerpo());
    guardarInsumos(c.db, kInsumosOpcion, id, lineas);
    c.auditar(QStringLiteral("EDITAR"), kEntidadModificador, id, QStringLiteral("Receta de la opción: %1 insumos").arg(lineas.size()));
    return Respuesta::exito(QStringLiteral("Receta guardada"),
                            {{QStringLiteral("opcion"), opcionDe(c.db, actual.value(QStringLiteral("id_servicio")).toInteger(), id)}});
}
} // namespace
} // namespace servicios

void registrarServicios(Enrutador &r)
{
    using namespace servicios;
    const QString ver = QStringLiteral("ver");
    const Acceso editar = Acceso::permiso(kSeccion, QStringLiteral("editar"));
    // A new service's recipe is written right after it is created, by whoever may create it.
    const Acceso crearOEditar = Acceso::alguno({{kSeccion, QStringLiteral("crear")}, {kSeccion, QStringLiteral("editar")}});
    // Registers each path id with its table and not-found message for the router, which
    // filaDeRuta's comment relies on for the business check.
    r.propiedad(QStringLiteral("id_servicio"), QStringLiteral("servicios"), QStringLiteral("Servicio no encontrado"));
    r.propiedad(QStringLiteral("id_modificador_grupo"), QStringLiteral("servicio_modificador_grupos"),
                QStringLiteral("Grupo de modificadores no encontrado"));
    r.propiedad(QStringLiteral("id_modificador"), QStringLiteral("servicio_modificadores"), QStringLiteral("Opción no encontrada"));

    // The catalogue and categories need the SERVICIOS ver right; the whole list accepts any
    // section of kSeccionesLista.
    r.get(QStringLiteral("/api/servicios/catalogo/<id_negocio>"), Acceso::permiso(kSeccion, ver), catalogo);
    r.get(QStringLiteral("/api/servicios/categorias/<id_negocio>"), Acceso::permiso(kSeccion, ver), categorias);
    r.post(QStringLiteral("/api/servicios/categorias"), crearOEditar, crearCategoria);
    r.get(QStringLiteral("/api/servicios/<id_negocio>"), Acceso::alguno(kSeccionesLista, ver), lista);
    r.post(QStringLiteral("/api/servicios"), Acceso::permiso(kSeccion, QStringLiteral("crear")), crear);
    // Deactivating is the delete right's business, every other change the edit right's: the
    // handler tells them apart by the body.
    r.put(QStringLiteral("/api/servicios/<id_servicio>"),
          Acceso::alguno({{kSeccion, QStringLiteral("editar")}, {kSeccion, QStringLiteral("eliminar")}}), actualizar);
    r.get(QStringLiteral("/api/servicios/<id_servicio>/eliminable"), Acceso::permiso(kSeccion, ver), eliminable);
    r.del(QStringLiteral("/api/servicios/<id_servicio>"), Acceso::permiso(kSeccion, QStringLiteral("eliminar")), eliminar);

    r.get(QStringLiteral("/api/servicios/<id_servicio>/insumos"), Acceso::alguno(kSeccionesInsumos, ver), leerReceta);
    r.put(QStringLiteral("/api/servicios/<id_servicio>/insumos"), crearOEditar, guardarReceta);

    r.get(QStringLiteral("/api/servicios/<id_servicio>/modificadores"), Acceso::alguno(kSeccionesModificadores, ver), leerModificadores);
    // Every modifier write, including deactivating groups and options, needs the SERVICIOS edit
    // right, unlike the service's own delete.
    r.post(QStringLiteral("/api/servicios/<id_servicio>/modificadores"), editar, crearGrupo);
    r.put(QStringLiteral("/api/servicios/modificadores/grupos/<id_modificador_grupo>"), editar, actualizarGrupo);
    r.del(QStringLiteral("/api/servicios/modificadores/grupos/<id_modificador_grupo>"), editar, desactivarGrupo);
    r.post(QStringLiteral("/api/servicios/modificadores/grupos/<id_modificador_grupo>/opciones"), editar, crearOpcion);
    r.put(QStringLiteral("/api/servicios/modificadores/opciones/<id_modificador>"), editar, actualizarOpcion);
    r.del(QStringLiteral("/api/servicios/modificadores/opciones/<id_modificador>"), editar, desactivarOpcion);
    r.put(QStringLiteral("/api/servicios/modificadores/opciones/<id_modificador>/insumos"), editar, guardarInsumosOpcion);
}
