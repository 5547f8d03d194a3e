/*
 * Implements the accessors of the service catalogue records: each reads a key of the stored JSON
 * object by its literal name and applies that key's default, leaving the object unchanged. Helpers
 * in the anonymous namespace keep the name, the active flag and the optional money reads alike
 * across services, categories, modifier options and groups. Nested lists (an answer's groups, a
 * group's options, an option's supplies) are rebuilt from their JSON arrays on every call, so a
 * caller that loops over one should keep the returned list.
 */
#include "models/ficha_servicio.h"

#include "models/lectura_json.h"

#include <cmath>

namespace {
// Only a JSON number reaches Dinero::desdeJson; a missing key, null or a numeric text gives
// nothing, so an absent cost stays distinct from a cost of 0.
std::optional<Dinero> montoOpcional(const QJsonObject &o, const QString &clave)
{
    const QJsonValue v = o.value(clave);
    return v.isDouble() ? Dinero::desdeJson(v) : std::nullopt;
}

QString nombreDe(const QJsonObject &o) { return lectura::texto(o.value(QStringLiteral("nombre"))); }
// Compares against the JSON boolean false, so only that value marks a record inactive; a missing
// key, null, 0 or the text "false" all differ from it and read as active.
bool activoDe(const QJsonObject &o) { return o.value(QStringLiteral("activo")) != QJsonValue(false); }
}

// ---------------------------------------------------------------- FichaServicio

const QStringList &FichaServicio::modalidades()
{
    // Built once on first call; this order is the order offered and must match the labels in
    // etiquetaModalidad position by position.
    static const QStringList m = {QStringLiteral("fijo"), QStringLiteral("por_hora"), QStringLiteral("por_unidad"), QStringLiteral("por_medida"),
                                  QStringLiteral("presupuesto")};
    return m;
}

std::optional<QString> FichaServicio::etiquetaModalidad(const QString &codigo)
{
    static const QStringList etiquetas = {QStringLiteral("Fijo"), QStringLiteral("Por hora"), QStringLiteral("Por unidad"),
                                          QStringLiteral("Por medida"), QStringLiteral("Presupuesto")};
    // The lookup is exact and case-sensitive: "por_hora" is index 1 and gives "Por hora", while
    // "Por_hora" or an empty text gives -1 and nothing. The two lists must keep the same length
    // and order for at(i) to pick the right label.
    const qsizetype i = modalidades().indexOf(codigo);
    return i < 0 ? std::nullopt : std::optional<QString>(etiquetas.at(i));
}

std::optional<qint64> FichaServicio::idServicio() const { return lectura::entero(json.value(QStringLiteral("id_servicio"))); }

std::optional<QString> FichaServicio::codigoComercial() const
{
    const QJsonValue v = json.value(QStringLiteral("codigo_comercial"));
    // Unlike the supplier's codes, an empty text is returned here as an empty value rather than
    // nothing.
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

QString FichaServicio::nombre() const { return nombreDe(json); }
QString FichaServicio::descripcion() const { return lectura::texto(json.value(QStringLiteral("descripcion"))); }
std::optional<qint64> FichaServicio::idCategoria() const { return lectura::entero(json.value(QStringLiteral("id_categoria"))); }
// The mode is returned as sent, even one not in modalidades(); etiquetaModalidad then gives
// nothing for it.
QString FichaServicio::modalidadCobro() const { return lectura::texto(json.value(QStringLiteral("modalidad_cobro")), QStringLiteral("fijo")); }
Dinero FichaServicio::precioVenta() const { return lectura::dinero(json.value(QStringLiteral("precio_venta"))); }
QString FichaServicio::unidadCobro() const { return lectura::texto(json.value(QStringLiteral("unidad_cobro"))); }
double FichaServicio::ivaRate() const { return lectura::numero(json.value(QStringLiteral("iva_rate")), 0.19); }
int FichaServicio::tributeId() const { return int(lectura::entero(json.value(QStringLiteral("tribute_id"))).value_or(1)); }
std::optional<Dinero> FichaServicio::precioMinimo() const { return montoOpcional(json, QStringLiteral("precio_minimo")); }
std::optional<Dinero> FichaServicio::costoManoObra() const { return montoOpcional(json, QStringLiteral("costo_mano_obra")); }
std::optional<Dinero> FichaServicio::costoIndirecto() const { return montoOpcional(json, QStringLiteral("costo_indirecto")); }
std::optional<qint64> FichaServicio::duracionEstimadaMin() const { return lectura::entero(json.value(QStringLiteral("duracion_estimada_min"))); }
bool FichaServicio::requiereAgenda() const { return lectura::esVerdadero(json.value(QStringLiteral("requiere_agenda"))); }
bool FichaServicio::requiereOrden() const { return lectura::esVerdadero(json.value(QStringLiteral("requiere_orden"))); }
bool FichaServicio::ejecutableEnSitio() const { return lectura::esVerdadero(json.value(QStringLiteral("ejecutable_en_sitio"))); }

std::optional<QString> FichaServicio::conceptoRetencionDefault() const
{
    const QString c = lectura::texto(json.value(QStringLiteral("concepto_retencion_default")));
    // An empty text is dropped so that a blank concept never counts as a default retention
    // concept.
    return c.isEmpty() ? std::nullopt : std::optional<QString>(c);
}

std::optional<qint64> FichaServicio::idEstacion() const { return lectura::entero(json.value(QStringLiteral("id_estacion"))); }
bool FichaServicio::activo() const { return activoDe(json); }

// ---------------------------------------------------------------- CategoriaServicio

std::optional<qint64> CategoriaServicio::idCategoria() const { return lectura::entero(json.value(QStringLiteral("id_categoria"))); }
QString CategoriaServicio::nombre() const { return nombreDe(json); }

// ---------------------------------------------------------------- LineaInsumo

QJsonObject LineaInsumo::payload(qint64 idProducto, double cantidad, bool opcional, bool descontarAlVender)
{
    // The write form carries only these four keys; the product name and current cost that a read
    // line also shows are not sent.
    return {{QStringLiteral("id_producto"), idProducto},
            {QStringLiteral("cantidad"), cantidad},
            {QStringLiteral("opcional"), opcional},
            {QStringLiteral("descontar_al_vender"), descontarAlVender}};
}

std::optional<qint64> LineaInsumo::idProducto() const { return lectura::entero(json.value(QStringLiteral("id_producto"))); }

QString LineaInsumo::nombreProducto() const
{
    const QJsonValue v = json.value(QStringLiteral("nombre_producto"));
    if (v.isString())
        return v.toString();
    // Without a name the label falls back to the id, so id 42 gives "Producto #42"; with neither,
    // the label is just "Producto #".
    return QStringLiteral("Producto #") + (idProducto() ? QString::number(*idProducto()) : QString());
}

double LineaInsumo::cantidad() const { return lectura::numero(json.value(QStringLiteral("cantidad"))); }
bool LineaInsumo::opcional() const { return lectura::esVerdadero(json.value(QStringLiteral("opcional"))); }
// Same rule as the active flag: only the boolean false stops the discount on sale, so a line
// without the key discounts.
bool LineaInsumo::descontarAlVender() const { return json.value(QStringLiteral("descontar_al_vender")) != QJsonValue(false); }
Dinero LineaInsumo::costoNetoVigente() const { return lectura::dinero(json.value(QStringLiteral("costo_neto_vigente"))); }

// ---------------------------------------------------------------- modifiers

std::optional<qint64> OpcionModificador::idModificador() const { return lectura::entero(json.value(QStringLiteral("id_modificador"))); }
QString OpcionModificador::nombre() const { return nombreDe(json); }
Dinero OpcionModificador::deltaPrecio() const { return lectura::dinero(json.value(QStringLiteral("delta_precio"))); }
bool OpcionModificador::activo() const { return activoDe(json); }

QList<LineaInsumo> OpcionModificador::insumos() const
{
    QList<LineaInsumo> out;
    // A missing or non-array key turns into an empty array, so an option without supplies gives an
    // empty list.
    for (const QJsonObject &o : lectura::objetos(json.value(QStringLiteral("insumos")).toArray()))
        out.append(LineaInsumo::fromJson(o));
    return out;
}

QList<GrupoModificador> GrupoModificador::lista(const QJsonObject &respuesta)
{
    QList<GrupoModificador> out;
    // An answer without a "grupos" array gives an empty list rather than an error.
    for (const QJsonObject &o : lectura::objetos(respuesta.value(QStringLiteral("grupos")).toArray()))
        out.append(GrupoModificador::fromJson(o));
    return out;
}

std::optional<qint64> GrupoModificador::idGrupo() const { return lectura::entero(json.value(QStringLiteral("id_modificador_grupo"))); }
QString GrupoModificador::nombre() const { return nombreDe(json); }
int GrupoModificador::minSelecciones() const { return int(lectura::entero(json.value(QStringLiteral("min_selecciones"))).value_or(0)); }

std::optional<int> GrupoModificador::maxSelecciones() const
{
    const QJsonValue v = json.value(QStringLiteral("max_selecciones"));
    if (!v.isDouble())
        return std::nullopt;
    // A number is truncated toward zero, so 2.9 gives 2 and -1.5 gives -1; a text "2", null or a
    // missing key gives nothing, which means no limit.
    return int(std::trunc(v.toDouble()));
}

bool GrupoModificador::activo() const { return activoDe(json); }
// Either flag is enough: {min_selecciones: 2} without `obligatorio` is required, and {obligatorio:
// true, min_selecciones: 0} is too.
bool GrupoModificador::obligatorio() const { return lectura::esVerdadero(json.value(QStringLiteral("obligatorio"))) || minSelecciones() >= 1; }
// The optional is compared with 1, and nothing (no limit) never equals it, so only a present
// maximum of exactly 1 is single-choice; a maximum of 0 is not.
bool GrupoModificador::unaSola() const { return maxSelecciones() == 1; }

QList<OpcionModificador> GrupoModificador::opciones() const
{
    QList<OpcionModificador> out;
    for (const QJsonObject &o : lectura::objetos(json.value(QStringLiteral("opciones")).toArray()))
        out.append(OpcionModificador::fromJson(o));
    return out;
}
