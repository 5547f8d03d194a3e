/*
 * Holds the steps that the master-record modules share. filaPropia and eliminable read a record
 * and report it, siguienteCodigo hands out codes, and retirar, eliminarODesactivar and
 * auditarCambio delete, deactivate and audit. pagina and cifras build the directory list. Table,
 * column, series and prefix come from the caller's Tipo and are placed straight into SQL text.
 * Only the ids, business and search values are bound as parameters.
 */
#include "modulos/maestros.h"
#include "core/errores.h"
#include "core/http.h"
#include "core/numeracion.h"
#include "modulos/busqueda.h"
#include "modulos/referencias.h"

namespace maestros {
namespace {
// Only the first character is upper-cased: "cliente" becomes "Cliente", and an empty text stays
// empty.
QString mayuscula(const QString &s)
{
    return s.left(1).toUpper() + s.mid(1);
}
}

QJsonObject filaPropia(Contexto &c, const Tipo &t, qint64 id)
{
    const auto f = c.db.fila(QStringLiteral("SELECT * FROM %1 WHERE %2 = :i").arg(t.tabla, t.columnaId), {{":i", id}});
    if (!f)
        err::noEncontrado(QStringLiteral("%1 no encontrado").arg(mayuscula(t.nombre)));
    // A missing row answers 404 first. An existing row is returned only after its id_negocio
    // passes exigirPropio.
    c.exigirPropio(f->value(QStringLiteral("id_negocio")).toInteger());
    return *f;
}

QString siguienteCodigo(BaseDatos &db, const Tipo &t, qint64 negocio)
{
    for (int intento = 0; intento < 1000; ++intento) {
        // The number is padded to five digits: prefix "CLI" and number 42 give "CLI-00042". A
        // number above 99999 just gets more digits.
        const QString codigo = QStringLiteral("%1-%2").arg(t.prefijo).arg(numeracion::siguiente(db, negocio, t.serie), 5, 10, QLatin1Char('0'));
        // A code already taken is skipped by taking the next number from the series. After 1000
        // taken codes in a row the call fails with 500.
        if (!db.valor(QStringLiteral("SELECT 1 FROM %1 WHERE id_negocio = :n AND codigo_comercial = :c").arg(t.tabla),
                      {{":n", negocio}, {":c", codigo}}).isValid())
            return codigo;
    }
    throw ErrorApi(500, QStringLiteral("No se pudo asignar un código al %1").arg(t.nombre));
}

QJsonObject eliminable(BaseDatos &db, const Tipo &t, qint64 id, const QString &nombre, bool activo, const QString &bloqueo)
{
    // Documents are looked up even when bloqueo is given. The flag tiene_documentos is reported
    // either way.
    const bool documentos = referencias::tieneReferencias(db, t.tabla, id);
    QJsonValue motivo = QJsonValue::Null;
    bool bloqueado = false;
    // With bloqueo set, it is blocked with that text as the reason. With documents and inactive,
    // it is blocked. With documents and active, it is not blocked, but the reason is set and
    // puede_eliminar is false. With no documents, puede_eliminar is true and motivo is null.
    if (!bloqueo.isEmpty()) {
        bloqueado = true;
        motivo = bloqueo;
    } else if (documentos && !activo) {
        bloqueado = true;
        motivo = QStringLiteral("El %1 ya está inactivo").arg(t.nombre);
    } else if (documentos) {
        motivo = QStringLiteral("Tiene documentos registrados");
    }
    return {{QStringLiteral("success"), true},
            {t.columnaId, id},
            {QStringLiteral("nombre"), nombre},
            {QStringLiteral("activo"), activo},
            {QStringLiteral("tiene_documentos"), documentos},
            {QStringLiteral("bloqueado"), bloqueado},
            {QStringLiteral("puede_eliminar"), !bloqueado && !documentos},
            {QStringLiteral("motivo"), motivo}};
}

Eliminacion retirar(BaseDatos &db, const Retiro &r)
{
    const auto desactivar = [&](const QString &mensaje) {
        // A record that is already inactive returns yaInactivo without running desactivar, so no
        // second update or audit entry is written.
        if (!r.activo)
            return Eliminacion{false, r.mensajes.yaInactivo};
        r.desactivar();
        return Eliminacion{false, mensaje};
    };
    if (r.conservar)
        return desactivar(r.mensajes.desactivado);
    // A false result means the delete failed inside its savepoint. Only the delete is undone, and
    // the record is deactivated with the conRegistros message.
    if (!db.intentarEnPuntoGuardado(r.puntoGuardado, r.borrar))
        return desactivar(r.mensajes.conRegistros);
    // alBorrar runs only after a successful delete, so eliminado is true on this path alone.
    if (r.alBorrar)
        r.alBorrar();
    return Eliminacion{true, r.mensajes.eliminado};
}

Eliminacion eliminarODesactivar(Contexto &c, const Tipo &t, const QJsonObject &fila, const QString &nombre, bool conservar,
                                const std::function<void()> &borrarAntes)
{
    const qint64 id = fila.value(t.columnaId).toInteger();
    Retiro r;
    r.activo = fila.value(QStringLiteral("activo")).toInteger() != 0;
    r.conservar = conservar;
    r.puntoGuardado = QStringLiteral("borrar_%1").arg(t.nombre);
    // The lambdas capture locals by reference. This works only because retirar runs them before
    // this function returns.
    r.borrar = [&] {
        // The word index entry and the rows of borrarAntes are removed inside the same savepoint
        // as the DELETE. A failed DELETE therefore brings them back too.
        if (!t.indice.isEmpty())
            busqueda::borrar(c.db, t.indice, id);
        if (borrarAntes)
            borrarAntes();
        c.db.ejecutar(QStringLiteral("DELETE FROM %1 WHERE %2 = :i").arg(t.tabla, t.columnaId), {{":i", id}});
    };
    r.desactivar = [&] {
        c.db.ejecutar(QStringLiteral("UPDATE %1 SET activo = 0, actualizado_en = :t WHERE %2 = :i").arg(t.tabla, t.columnaId),
                      {{":t", c.ahoraIso()}, {":i", id}});
        c.auditar(QStringLiteral("ELIMINAR"), t.entidad, id, QStringLiteral("Desactivado: %1").arg(nombre));
    };
    r.alBorrar = [&] { c.auditar(QStringLiteral("ELIMINAR"), t.entidad, id, QStringLiteral("Eliminado: %1").arg(nombre)); };
    // The texts follow the field order of Mensajes: yaInactivo, desactivado, conRegistros,
    // eliminado.
    r.mensajes = {QStringLiteral("El %1 ya estaba inactivo").arg(t.nombre), QStringLiteral("%1 desactivado").arg(mayuscula(t.nombre)),
                  QStringLiteral("El %1 tiene registros asociados: se desactivó").arg(t.nombre),
                  QStringLiteral("%1 eliminado").arg(mayuscula(t.nombre))};
    return retirar(c.db, r);
}

QString auditarCambio(Contexto &c, const Tipo &t, qint64 id, const QString &nombre, bool estabaActivo, bool activo)
{
    QString mensaje = QStringLiteral("%1 actualizado").arg(mayuscula(t.nombre));
    QString detalle = nombre;
    if (activo && !estabaActivo) {
        mensaje = QStringLiteral("%1 reactivado").arg(mayuscula(t.nombre));
        detalle = QStringLiteral("Reactivado: %1").arg(nombre);
    } else if (!activo && estabaActivo) {
        mensaje = QStringLiteral("%1 desactivado").arg(mayuscula(t.nombre));
        detalle = QStringLiteral("Desactivado: %1").arg(nombre);
    }
    // Only a change from active to inactive is audited as ELIMINAR. A reactivation is audited as
    // EDITAR with the detail "Reactivado: ...".
    c.auditar(!activo && estabaActivo ? QStringLiteral("ELIMINAR") : QStringLiteral("EDITAR"), t.entidad, id, detalle);
    return mensaje;
}

Pagina pagina(Contexto &c, const Tipo &t, const Consulta &q, const listas::Pagina &pg, const FormatoFila &formato)
{
    ParametrosLista p = q.parametros;
    const QString &a = q.alias;
    QString origen = QStringLiteral("%1 %2").arg(t.tabla, a);
    const QString ids = busqueda::subconsultaIds(c.db, c.negocio(), t.indice, q.buscado, p);
    // When the search gives an id subquery, the table is joined to the matching ids only. An empty
    // result means no word filter, so the plain table is read.
    if (!ids.isEmpty())
        origen = QStringLiteral("(%1) m JOIN %2 %3 ON %3.%4 = m.id_registro").arg(ids, t.tabla, a, t.columnaId);
    const QString where = q.condiciones.join(QStringLiteral(" AND "));
    Pagina out;
    out.total = c.db.valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(origen, where), p).toLongLong();
    // The count runs first. With 40 rows, 20 per page and an offset of 40, the total is returned
    // with no rows and no second query.
    if (out.total <= pg.desplazamiento())
        return out;
    p.append({QStringLiteral(":lim"), pg.perPage});
    p.append({QStringLiteral(":off"), pg.desplazamiento()});
    const QString dir = q.orden.direccion();
    // Ties always end on the id column, so the order is total and OFFSET pages never repeat or
    // skip a row.
    QString orden = q.orden.clave == QStringLiteral("NOMBRE")
                        ? QStringLiteral("%1.nombre_orden %2, %1.%3 %2").arg(a, dir, t.columnaId)
                        : QStringLiteral("%1 %2, %3.nombre_orden ASC, %3.%4 ASC").arg(q.orden.sql, dir, a, t.columnaId);
    if (!q.exacta.isEmpty()) {
        // The CASE key goes in front of the whole order, so the exact match comes before any other
        // sort key.
        orden.prepend(QStringLiteral("CASE WHEN %1.%2 = :exacta THEN 0 ELSE 1 END, ").arg(a, q.columnaClave));
        p.append({QStringLiteral(":exacta"), q.exacta});
    }
    out.filas = c.db.filas(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT :lim OFFSET :off").arg(q.columnas, origen, where, orden),
                           p, formato);
    return out;
}

QJsonObject cifras(Contexto &c, const Tipo &t, const QString &desde)
{
    const auto f = c.db.fila(QStringLiteral("SELECT COUNT(*) AS total, SUM(CASE WHEN creado_en >= :d THEN 1 ELSE 0 END) AS nuevos "
                                            "FROM %1 WHERE id_negocio = :n").arg(t.tabla),
                             {{":n", c.negocio()}, {":d", desde}});
    // A business with no rows gives a NULL SUM, which converts to 0. A missing row also gives 0.
    const auto cifra = [&](const QString &k) { return f ? qint64(f->value(k).toVariant().toDouble()) : qint64(0); };
    return {{QStringLiteral("total_registros"), cifra(QStringLiteral("total"))}, {QStringLiteral("nuevos_mes"), cifra(QStringLiteral("nuevos"))}};
}
}
