#include "modulos/directorio.h"
#include "core/errores.h"
#include "core/http.h"
#include "core/numeracion.h"
#include "modulos/busqueda.h"
#include "modulos/referencias.h"

namespace directorio {
namespace {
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
    c.exigirPropio(f->value(QStringLiteral("id_negocio")).toInteger());
    return *f;
}

QString siguienteCodigo(BaseDatos &db, const Tipo &t, qint64 negocio)
{
    for (int intento = 0; intento < 1000; ++intento) {
        const QString codigo = QStringLiteral("%1-%2").arg(t.prefijo).arg(numeracion::siguiente(db, negocio, t.serie), 5, 10, QLatin1Char('0'));
        if (!db.valor(QStringLiteral("SELECT 1 FROM %1 WHERE id_negocio = :n AND codigo_comercial = :c").arg(t.tabla),
                      {{":n", negocio}, {":c", codigo}}).isValid())
            return codigo;
    }
    throw ErrorApi(500, QStringLiteral("No se pudo asignar un código al %1").arg(t.nombre));
}

QJsonObject eliminable(BaseDatos &db, const Tipo &t, qint64 id, const QString &nombre, bool activo, const QString &bloqueo)
{
    const bool documentos = referencias::tieneReferencias(db, t.tabla, id);
    QJsonValue motivo = QJsonValue::Null;
    bool bloqueado = false;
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

Eliminacion eliminarODesactivar(Contexto &c, const Tipo &t, const QJsonObject &fila, const QString &nombre)
{
    const qint64 id = fila.value(t.columnaId).toInteger();
    const auto desactivar = [&](const QString &mensaje) {
        if (fila.value(QStringLiteral("activo")).toInteger() == 0)
            return Eliminacion{false, QStringLiteral("El %1 ya estaba inactivo").arg(t.nombre)};
        c.db.ejecutar(QStringLiteral("UPDATE %1 SET activo = 0, actualizado_en = :t WHERE %2 = :i").arg(t.tabla, t.columnaId),
                      {{":t", c.ahoraIso()}, {":i", id}});
        c.auditar(QStringLiteral("ELIMINAR"), t.entidad, id, QStringLiteral("Desactivado: %1").arg(nombre));
        return Eliminacion{false, mensaje};
    };
    // A record named by documents keeps them: it is deactivated, never deleted.
    if (referencias::tieneReferencias(c.db, t.tabla, id))
        return desactivar(QStringLiteral("%1 desactivado").arg(mayuscula(t.nombre)));
    const bool borrado = c.db.intentarEnPuntoGuardado(QStringLiteral("borrar_%1").arg(t.nombre), [&] {
        busqueda::borrar(c.db, t.indice, id);
        c.db.ejecutar(QStringLiteral("DELETE FROM %1 WHERE %2 = :i").arg(t.tabla, t.columnaId), {{":i", id}});
    });
    if (!borrado)
        return desactivar(QStringLiteral("El %1 tiene registros asociados: se desactivó").arg(t.nombre));
    c.auditar(QStringLiteral("ELIMINAR"), t.entidad, id, QStringLiteral("Eliminado: %1").arg(nombre));
    return Eliminacion{true, QStringLiteral("%1 eliminado").arg(mayuscula(t.nombre))};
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
    c.auditar(!activo && estabaActivo ? QStringLiteral("ELIMINAR") : QStringLiteral("EDITAR"), t.entidad, id, detalle);
    return mensaje;
}
}
