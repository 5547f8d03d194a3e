// The audit log: GET "/api/auditoria/<id_negocio>", the business's recorded movements, newest
// first, fifty to a page, by action, entity and free text (user or description).
#include "core/base_datos.h"
#include "core/http.h"
#include "core/listas.h"
#include "core/modulos.h"

namespace {
// Counting stops here: a larger log reports this figure as a lower bound.
constexpr qint64 kTopeConteo = 1000;

QString contiene(QString t)
{
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('%'), QStringLiteral("\\%")).replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

Respuesta movimientos(Contexto &c)
{
    const listas::Pagina pg = listas::leerPagina(c.req, 50, 200);
    QStringList cond{QStringLiteral("a.id_negocio = :n")};
    ParametrosLista p{{QStringLiteral(":n"), c.negocio()}};
    for (const char *clave : {"accion", "entidad"}) {
        const QString valor = c.req.q(QLatin1String(clave)).trimmed();
        if (valor.isEmpty())
            continue;
        cond << QStringLiteral("a.%1 = :%1").arg(QLatin1String(clave));
        p.append({QStringLiteral(":") + QLatin1String(clave), valor});
    }
    const QString texto = c.req.q(QStringLiteral("search")).trimmed();
    if (!texto.isEmpty()) {
        cond << QStringLiteral("(a.usuario {{ILIKE}} :s1 ESCAPE '\\' OR COALESCE(u.nombre_completo, '') {{ILIKE}} :s2 ESCAPE '\\' "
                               "OR a.detalle {{ILIKE}} :s3 ESCAPE '\\')");
        for (const char *s : {":s1", ":s2", ":s3"})
            p.append({QLatin1String(s), contiene(texto.left(100))});
    }
    const QString desde = QStringLiteral("FROM auditoria a LEFT JOIN usuarios u ON u.id_usuario = a.id_usuario WHERE %1")
                              .arg(cond.join(QStringLiteral(" AND ")));
    // Counted up to the cap past the page asked for, so the pages ahead stay reachable.
    const qint64 tope = kTopeConteo + pg.desplazamiento();
    const qint64 total = listas::contarHasta(c.db, QStringLiteral("SELECT 1 ") + desde, p, tope);
    ParametrosLista pp = p;
    pp.append({QStringLiteral(":lim"), pg.perPage});
    pp.append({QStringLiteral(":off"), pg.desplazamiento()});
    QJsonArray filas;
    for (const QJsonValue &x : c.db.filas(QStringLiteral("SELECT a.fecha, COALESCE(NULLIF(u.nombre_completo, ''), NULLIF(a.usuario, '')) AS usuario_nombre, "
                                                         "a.accion, a.entidad, a.id_registro, a.detalle AS descripcion ")
                                              + desde + QStringLiteral(" ORDER BY a.fecha DESC, a.id_auditoria DESC LIMIT :lim OFFSET :off"),
                                          pp)) {
        QJsonObject m = x.toObject();
        for (const char *clave : {"usuario_nombre", "descripcion"})
            if (m.value(QLatin1String(clave)).toString().isEmpty())
                m.remove(QLatin1String(clave));
        filas.append(m);
    }
    QJsonObject r = listas::pagina(QStringLiteral("movimientos"), filas, total, pg);
    // At the cap the count is a lower bound, and one more page is offered.
    const bool minimo = total >= tope;
    r.insert(QStringLiteral("total_es_minimo"), minimo);
    if (minimo)
        r.insert(QStringLiteral("total_pages"), (total + pg.perPage - 1) / pg.perPage + 1);
    return Respuesta::ok(r);
}
}

void registrarAuditoria(Enrutador &r)
{
    r.get(QStringLiteral("/api/auditoria/<id_negocio>"), Acceso::permiso(QStringLiteral("AUDITORIA"), QStringLiteral("ver")), movimientos);
}
