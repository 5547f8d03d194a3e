/*
 * Reads a list request's paging, state, branch and sort parameters, and builds the page answer
 * around its rows. Errors in the parameters go out through the err helpers, which end the request.
 * Paged lists can read in two steps: idsDePagina fetches one page of ids in order, the caller
 * reads those records by id (binding them with enLista), and enOrden puts them back in the page's
 * order.
 */
#include "core/listas.h"
#include "core/base_datos.h"

#include <algorithm>

namespace listas {
Pagina leerPagina(const Solicitud &s, int porDefecto, int maximo)
{
    Pagina p;
    // toInt gives 0 for a missing or non-numeric page, so it becomes page 1; it is capped at a
    // million.
    p.page = std::clamp(s.q(QStringLiteral("page")).toInt(), 1, 1000000);
    const QString pp = s.tieneQ(QStringLiteral("per_page")) ? s.q(QStringLiteral("per_page")) : s.q(QStringLiteral("limit"));
    // Only a blank value takes the default, which is not clamped; a non-numeric one reads as 0 and
    // clamps to 1, so per_page=abc gives 1 row.
    p.perPage = pp.trimmed().isEmpty() ? porDefecto : std::clamp(pp.toInt(), 1, maximo);
    return p;
}

std::optional<bool> leerEstado(const Solicitud &s, const QString &porDefecto)
{
    QString estado = s.qFormulario(QStringLiteral("estado")).trimmed().toUpper();
    if (estado.isEmpty())
        estado = porDefecto;
    if (estado == QStringLiteral("ACTIVOS"))
        return true;
    if (estado == QStringLiteral("INACTIVOS"))
        return false;
    // The default goes through the same check, so a default other than the three words also
    // answers 400.
    if (estado != QStringLiteral("TODOS"))
        err::solicitudInvalida(QStringLiteral("El estado debe ser TODOS, ACTIVOS o INACTIVOS"));
    return std::nullopt;
}

QString condicionEstado(const Solicitud &s, const QString &columna, const QString &porDefecto)
{
    const std::optional<bool> activos = leerEstado(s, porDefecto);
    if (!activos)
        return {};
    // With column "x.activo" and ACTIVOS this gives "x.activo = 1".
    return columna + (*activos ? QStringLiteral(" = 1") : QStringLiteral(" = 0"));
}

std::optional<qint64> leerSede(const Contexto &c)
{
    const QString t = c.req.q(QStringLiteral("id_sede")).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 sede = t.toLongLong(&ok);
    if (!ok || sede <= 0)
        err::solicitudInvalida(QStringLiteral("La sede no es válida"));
    // A branch of another business answers 404, as a missing one does.
    if (!c.db.valor(QStringLiteral("SELECT 1 FROM sedes WHERE id_sede = :s AND id_negocio = :n"), {{":s", sede}, {":n", c.negocio()}}).isValid())
        err::noEncontrado(QStringLiteral("Sede no encontrada"));
    return sede;
}

Orden leerOrden(const Solicitud &s, const QHash<QString, QString> &permitidas, const QString &porDefecto, bool ascendentePorDefecto)
{
    Orden o;
    o.clave = porDefecto;
    const QString pedida = s.qFormulario(QStringLiteral("sort_by")).trimmed();
    // A case-insensitive match keeps the allowed key's own spelling; with no match porDefecto
    // stays.
    for (auto it = permitidas.cbegin(); it != permitidas.cend(); ++it)
        if (it.key().compare(pedida, Qt::CaseInsensitive) == 0)
            o.clave = it.key();
    // When porDefecto is not a key of permitidas, sql comes back empty.
    o.sql = permitidas.value(o.clave);
    o.ascendente = ascendentePorDefecto;
    if (s.tieneQ(QStringLiteral("ascending"))) {
        const QString a = s.q(QStringLiteral("ascending")).trimmed().toLower();
        // ascending wins over order; any value but false or 0, blank included, means ascending.
        o.ascendente = !(a == QStringLiteral("false") || a == QStringLiteral("0"));
    } else if (s.tieneQ(QStringLiteral("order"))) {
        // Only desc gives descending.
        o.ascendente = s.qFormulario(QStringLiteral("order")).trimmed().toLower() != QStringLiteral("desc");
    }
    return o;
}

void rechazarOrdenOculta(const Solicitud &s, const QStringList &ocultas)
{
    const QString pedida = s.qFormulario(QStringLiteral("sort_by")).trimmed();
    for (const QString &o : ocultas)
        if (o.compare(pedida, Qt::CaseInsensitive) == 0)
            err::prohibido(QStringLiteral("No puedes ordenar la lista por un dato que tu rol no puede ver"));
}

qint64 contarHasta(BaseDatos &db, const QString &select, const ParametrosLista &p, qint64 tope)
{
    ParametrosLista conTope = p;
    conTope.append({QStringLiteral(":tope_conteo"), tope});
    // The LIMIT inside the subquery stops the count at tope: with tope 1000 and 5000 matching rows
    // the result is 1000.
    return db.valor(QStringLiteral("SELECT COUNT(*) FROM (%1 LIMIT :tope_conteo) conteo").arg(select), conTope).toLongLong();
}

QJsonObject pagina(const QString &clave, const QJsonArray &filas, qint64 total, const Pagina &p)
{
    // total_pages rounds up: 45 rows at 20 per page give (45 + 19) / 20 = 3, and 0 rows give 1.
    return {{clave, filas},
            {QStringLiteral("total"), total},
            {QStringLiteral("page"), p.page},
            {QStringLiteral("per_page"), p.perPage},
            {QStringLiteral("total_pages"), std::max<qint64>(1, (total + p.perPage - 1) / p.perPage)}};
}

QString enLista(const QList<qint64> &ids, ParametrosLista &p)
{
    QStringList marcas;
    for (int k = 0; k < ids.size(); ++k) {
        // For ids {7, 9} this binds :i0 = 7 and :i1 = 9 in p and returns ":i0, :i1".
        marcas << QStringLiteral(":i%1").arg(k);
        p.append({marcas.last(), ids.at(k)});
    }
    return marcas.join(QStringLiteral(", "));
}

QList<qint64> idsDePagina(BaseDatos &db, const QString &select, const ParametrosLista &p, const Pagina &pg, qint64 total)
{
    QList<qint64> ids;
    // Page 3 at 20 per page has offset 40, so with a total of 40 no query runs and no ids come
    // back.
    if (total <= pg.desplazamiento())
        return ids;
    ParametrosLista conPagina = p;
    conPagina.append({QStringLiteral(":lim"), pg.perPage});
    conPagina.append({QStringLiteral(":off"), pg.desplazamiento()});
    for (const QJsonValue &v : db.filas(select + QStringLiteral(" LIMIT :lim OFFSET :off"), conPagina)) {
        const QJsonObject fila = v.toObject();
        // The row's first column is taken as the id; an empty row gives 0.
        ids.append(fila.isEmpty() ? 0 : fila.begin().value().toInteger());
    }
    return ids;
}

QJsonArray enOrden(const QList<qint64> &ids, const QHash<qint64, QJsonObject> &porId)
{
    QJsonArray out;
    // Ids with no record are skipped, so the result can be shorter than ids.
    for (const qint64 id : ids)
        if (const auto it = porId.constFind(id); it != porId.constEnd())
            out.append(*it);
    return out;
}
}
