// The restaurant's floor and kitchen administration: zones, tables and kitchen stations, and what
// the service catalogue lends to a dish (its station and its modifier options). Table accounts and
// their charge live in restaurante.cpp.
#include "core/base_datos.h"
#include "core/http.h"
#include "core/listas.h"
#include "modulos/restaurante.h"
#include "modulos/servicios.h"
#include "modulos/referencias.h"

#include <QSet>

namespace {
const QString kEntidadSalon = QStringLiteral("SALON");
const QString kEntidadEstacion = QStringLiteral("ESTACION_COCINA");

QString s(const char *t) { return QString::fromUtf8(t); }

// ---- floor and stations -------------------------------------------------------------------------------

int enteroAcotado(const QJsonObject &b, const QString &clave, const QString &etiqueta, int porDefecto, int maximo)
{
    const qint64 v = campos::enteroOpcional(b, clave, etiqueta).value_or(porDefecto);
    if (v < 0 || v > maximo)
        err::solicitudInvalida(s("El campo %1 debe estar entre 0 y %2").arg(etiqueta).arg(maximo));
    return int(v);
}

QVariant sedeDeZona(Contexto &c, const QJsonObject &b)
{
    const auto sede = referencias::propia(c, b, QStringLiteral("id_sede"), QStringLiteral("sede"));
    return sede ? QVariant(*sede) : QVariant();
}

Respuesta crearZona(Contexto &c)
{
    const QJsonObject b = c.req.cuerpo();
    const qint64 id = c.db.insertar(QStringLiteral("INSERT INTO zonas_salon (id_negocio, nombre, orden, id_sede, activa, creado_en) "
                                                   "VALUES (:n, :nom, :o, :s, 1, :f) RETURNING id_zona"),
                                    ParametrosLista{{QStringLiteral(":n"), c.negocio()},
                                                    {QStringLiteral(":nom"), campos::texto(b, QStringLiteral("nombre"), QStringLiteral("nombre de la zona"), 80)},
                                                    {QStringLiteral(":o"), enteroAcotado(b, QStringLiteral("orden"), QStringLiteral("orden"), 0, 100000)},
                                                    {QStringLiteral(":s"), sedeDeZona(c, b)}, {QStringLiteral(":f"), c.ahoraIso()}});
    c.auditar(QStringLiteral("CREAR"), kEntidadSalon, id, QStringLiteral("Zona"));
    return Respuesta::exito(QStringLiteral("Zona creada"), {{QStringLiteral("id_zona"), id}}, 201);
}

Respuesta actualizarZona(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_zona"));
    const QJsonObject b = c.req.cuerpo();
    c.db.ejecutar(QStringLiteral("UPDATE zonas_salon SET nombre = :nom, orden = :o, id_sede = :s WHERE id_zona = :z"),
                  ParametrosLista{{QStringLiteral(":nom"), campos::texto(b, QStringLiteral("nombre"), QStringLiteral("nombre de la zona"), 80)},
                                  {QStringLiteral(":o"), enteroAcotado(b, QStringLiteral("orden"), QStringLiteral("orden"), 0, 100000)},
                                  {QStringLiteral(":s"), sedeDeZona(c, b)}, {QStringLiteral(":z"), id}});
    c.auditar(QStringLiteral("EDITAR"), kEntidadSalon, id, QStringLiteral("Zona"));
    return Respuesta::exito(QStringLiteral("Zona actualizada"));
}

// A table (or a zone's tables) with an open account cannot be deleted: the refusal names it.
void exigirSinCuentas(Contexto &c, const QString &donde, qint64 id, const QString &que)
{
    const QVariant v = c.db.valor(QStringLiteral("SELECT MIN(c.id_cuenta_mesa) FROM cuentas_mesa c JOIN mesas_salon m ON m.id_mesa = c.id_mesa "
                                                 "WHERE %1 = :i AND c.estado = 'abierta'").arg(donde),
                                  {{":i", id}});
    if (!v.isNull())
        throw ErrorApi(409, s("%1 tiene una cuenta abierta (#%2): cóbrala, muévela o anúlala primero").arg(que).arg(v.toLongLong()),
                       {{QStringLiteral("id_cuenta_mesa"), v.toLongLong()}});
}

Respuesta eliminarZona(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_zona"));
    exigirSinCuentas(c, QStringLiteral("m.id_zona"), id, QStringLiteral("Una mesa de esta zona"));
    c.db.ejecutar(QStringLiteral("UPDATE zonas_salon SET activa = 0 WHERE id_zona = :z"), {{":z", id}});
    c.db.ejecutar(QStringLiteral("UPDATE mesas_salon SET activa = 0 WHERE id_zona = :z"), {{":z", id}});
    c.auditar(QStringLiteral("ELIMINAR"), kEntidadSalon, id, QStringLiteral("Zona"));
    return Respuesta::exito(QStringLiteral("Zona eliminada"));
}

qint64 zonaDelCuerpo(Contexto &c, const QJsonObject &b)
{
    const qint64 z = referencias::idObligatorio(b, QStringLiteral("id_zona"), QStringLiteral("zona"));
    const auto f = c.db.fila(QStringLiteral("SELECT id_negocio FROM zonas_salon WHERE id_zona = :z"), {{":z", z}});
    if (!f)
        err::noEncontrado(QStringLiteral("Zona no encontrada"));
    c.exigirPropio(f->value(QStringLiteral("id_negocio")).toInteger());
    return z;
}

Respuesta crearMesa(Contexto &c)
{
    const QJsonObject b = c.req.cuerpo();
    const qint64 id = c.db.insertar(QStringLiteral("INSERT INTO mesas_salon (id_negocio, id_zona, nombre, capacidad, activa, creado_en) "
                                                   "VALUES (:n, :z, :nom, :cap, 1, :f) RETURNING id_mesa"),
                                    ParametrosLista{{QStringLiteral(":n"), c.negocio()}, {QStringLiteral(":z"), zonaDelCuerpo(c, b)},
                                                    {QStringLiteral(":nom"), campos::texto(b, QStringLiteral("nombre"), QStringLiteral("nombre de la mesa"), 60)},
                                                    {QStringLiteral(":cap"), enteroAcotado(b, QStringLiteral("capacidad"), QStringLiteral("capacidad"), 4, 1000)},
                                                    {QStringLiteral(":f"), c.ahoraIso()}});
    c.auditar(QStringLiteral("CREAR"), kEntidadSalon, id, QStringLiteral("Mesa"));
    return Respuesta::exito(QStringLiteral("Mesa creada"), {{QStringLiteral("id_mesa"), id}}, 201);
}

Respuesta actualizarMesa(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_mesa"));
    const QJsonObject b = c.req.cuerpo();
    c.db.ejecutar(QStringLiteral("UPDATE mesas_salon SET id_zona = :z, nombre = :nom, capacidad = :cap WHERE id_mesa = :m"),
                  ParametrosLista{{QStringLiteral(":z"), zonaDelCuerpo(c, b)},
                                  {QStringLiteral(":nom"), campos::texto(b, QStringLiteral("nombre"), QStringLiteral("nombre de la mesa"), 60)},
                                  {QStringLiteral(":cap"), enteroAcotado(b, QStringLiteral("capacidad"), QStringLiteral("capacidad"), 4, 1000)},
                                  {QStringLiteral(":m"), id}});
    c.auditar(QStringLiteral("EDITAR"), kEntidadSalon, id, QStringLiteral("Mesa"));
    return Respuesta::exito(QStringLiteral("Mesa actualizada"));
}

Respuesta eliminarMesa(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_mesa"));
    exigirSinCuentas(c, QStringLiteral("m.id_mesa"), id, QStringLiteral("Esta mesa"));
    c.db.ejecutar(QStringLiteral("UPDATE mesas_salon SET activa = 0 WHERE id_mesa = :m"), {{":m", id}});
    c.auditar(QStringLiteral("ELIMINAR"), kEntidadSalon, id, QStringLiteral("Mesa"));
    return Respuesta::exito(QStringLiteral("Mesa eliminada"));
}

Respuesta crearEstacion(Contexto &c)
{
    const QJsonObject b = c.req.cuerpo();
    const qint64 id = c.db.insertar(QStringLiteral("INSERT INTO estaciones_cocina (id_negocio, nombre, orden, activa, creado_en) "
                                                   "VALUES (:n, :nom, :o, 1, :f) RETURNING id_estacion"),
                                    ParametrosLista{{QStringLiteral(":n"), c.negocio()},
                                                    {QStringLiteral(":nom"), campos::texto(b, QStringLiteral("nombre"), s("nombre de la estación"), 60)},
                                                    {QStringLiteral(":o"), enteroAcotado(b, QStringLiteral("orden"), QStringLiteral("orden"), 0, 100000)},
                                                    {QStringLiteral(":f"), c.ahoraIso()}});
    c.auditar(QStringLiteral("CREAR"), kEntidadEstacion, id);
    return Respuesta::exito(s("Estación creada"), {{QStringLiteral("id_estacion"), id}}, 201);
}

// Editing a station: name and order, or only `activa` (reactivating it).
Respuesta actualizarEstacion(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_estacion"));
    const QJsonObject b = c.req.cuerpo();
    if (const auto activa = campos::booleano(b, QStringLiteral("activa"), QStringLiteral("activa")))
        c.db.ejecutar(QStringLiteral("UPDATE estaciones_cocina SET activa = :a WHERE id_estacion = :e"), {{":a", *activa ? 1 : 0}, {":e", id}});
    if (b.contains(QStringLiteral("nombre")) || !b.contains(QStringLiteral("activa")))
        c.db.ejecutar(QStringLiteral("UPDATE estaciones_cocina SET nombre = :nom, orden = :o WHERE id_estacion = :e"),
                      ParametrosLista{{QStringLiteral(":nom"), campos::texto(b, QStringLiteral("nombre"), s("nombre de la estación"), 60)},
                                      {QStringLiteral(":o"), enteroAcotado(b, QStringLiteral("orden"), QStringLiteral("orden"), 0, 100000)},
                                      {QStringLiteral(":e"), id}});
    c.auditar(QStringLiteral("EDITAR"), kEntidadEstacion, id);
    return Respuesta::exito(s("Estación actualizada"));
}

Respuesta eliminarEstacion(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_estacion"));
    c.db.ejecutar(QStringLiteral("UPDATE estaciones_cocina SET activa = 0 WHERE id_estacion = :e"), {{":e", id}});
    c.auditar(QStringLiteral("ELIMINAR"), kEntidadEstacion, id);
    return Respuesta::exito(s("Estación eliminada"));
}
}

namespace restaurante {
std::optional<qint64> estacionDeServicio(BaseDatos &db, qint64 idServicio)
{
    // Only a station of the dish's own business counts.
    const QVariant v = db.valor(QStringLiteral("SELECT e.id_estacion FROM servicios s JOIN estaciones_cocina e ON e.id_estacion = s.id_estacion "
                                               "AND e.id_negocio = s.id_negocio WHERE s.id_servicio = :s"),
                                {{":s", idServicio}});
    return v.isNull() ? std::nullopt : std::optional<qint64>(v.toLongLong());
}

Eleccion elegirModificadores(Contexto &c, qint64 idServicio, const QList<qint64> &ids, const QString &plato)
{
    Eleccion e;
    const QJsonArray grupos = servicios::grupos(c.db, idServicio, false);
    QSet<qint64> usados;
    for (const QJsonValue &gv : grupos) {
        const QJsonObject g = gv.toObject();
        int elegidas = 0;
        for (const QJsonValue &ov : g.value(QStringLiteral("opciones")).toArray()) {
            const QJsonObject o = ov.toObject();
            const qint64 id = o.value(QStringLiteral("id_modificador")).toInteger();
            if (!ids.contains(id) || usados.contains(id))
                continue;
            usados.insert(id);
            ++elegidas;
            const Dinero delta = Dinero::desdeJson(o.value(QStringLiteral("delta_precio"))).value_or(Dinero());
            e.delta += delta;
            e.modificadores.append(QJsonObject{{QStringLiteral("id_modificador"), id},
                                               {QStringLiteral("nombre"), o.value(QStringLiteral("nombre"))},
                                               {QStringLiteral("delta_precio"), delta.aJson()}});
        }
        const QString nombre = g.value(QStringLiteral("nombre")).toString();
        const qint64 minimo = g.value(QStringLiteral("min_selecciones")).toInteger();
        const bool requerido = g.value(QStringLiteral("obligatorio")).toBool() || minimo >= 1;
        if (requerido && elegidas < std::max<qint64>(1, minimo))
            err::noProcesable(s("«%1»: falta elegir %2").arg(plato, nombre));
        const QJsonValue maximo = g.value(QStringLiteral("max_selecciones"));
        if (!maximo.isNull() && !maximo.isUndefined() && elegidas > maximo.toInteger())
            err::noProcesable(s("«%1»: en %2 se eligen máximo %3").arg(plato, nombre).arg(maximo.toInteger()));
    }
    for (qint64 id : ids)
        if (!usados.contains(id))
            err::noProcesable(s("«%1» no tiene la opción %2, o ya no está disponible").arg(plato).arg(id));
    return e;
}
}

void restaurante::registrarSalon(Enrutador &r)
{
    const QString salon = QStringLiteral("SALON"), cocinaS = QStringLiteral("COCINA");
    r.post(QStringLiteral("/api/salon/zonas"), Acceso::permiso(salon, QStringLiteral("crear")), crearZona);
    r.put(QStringLiteral("/api/salon/zonas/<id_zona>"), Acceso::permiso(salon, QStringLiteral("editar")), actualizarZona);
    r.del(QStringLiteral("/api/salon/zonas/<id_zona>"), Acceso::permiso(salon, QStringLiteral("eliminar")), eliminarZona);
    r.post(QStringLiteral("/api/salon/mesas"), Acceso::permiso(salon, QStringLiteral("crear")), crearMesa);
    r.put(QStringLiteral("/api/salon/mesas/<id_mesa>"), Acceso::permiso(salon, QStringLiteral("editar")), actualizarMesa);
    r.del(QStringLiteral("/api/salon/mesas/<id_mesa>"), Acceso::permiso(salon, QStringLiteral("eliminar")), eliminarMesa);
    r.post(QStringLiteral("/api/salon/estaciones"), Acceso::permiso(cocinaS, QStringLiteral("crear")), crearEstacion);
    r.put(QStringLiteral("/api/salon/estaciones/<id_estacion>"), Acceso::permiso(cocinaS, QStringLiteral("editar")), actualizarEstacion);
    r.del(QStringLiteral("/api/salon/estaciones/<id_estacion>"), Acceso::permiso(cocinaS, QStringLiteral("eliminar")), eliminarEstacion);
}
