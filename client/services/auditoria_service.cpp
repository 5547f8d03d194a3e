/*
 * Builds the audit-log request path and loads one page of it: listar takes the page number, search
 * and the filters "accion" and "entidad" from the query and passes the raw answer to
 * PaginaLista::desde.
 */
#include "services/auditoria_service.h"

#include "services/api_client.h"
#include "services/resultado_servicio.h"

#include <QUrl>

QString AuditoriaService::ruta(qint64 idNegocio, const QString &accion, const QString &entidad, int page, const QString &search)
{
    // Each value is percent-encoded so spaces, "&" or "=" cannot split the query; an empty filter
    // or search is left out entirely.
    const auto componente = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    QString r = QStringLiteral("/api/auditoria/%1?page=%2&per_page=50").arg(idNegocio).arg(page);
    if (!accion.isEmpty())
        r += QStringLiteral("&accion=") + componente(accion);
    if (!entidad.isEmpty())
        r += QStringLiteral("&entidad=") + componente(entidad);
    if (!search.isEmpty())
        r += QStringLiteral("&search=") + componente(search);
    return r;
}

QCoro::Task<PaginaLista> AuditoriaService::listar(qint64 idNegocio, ConsultaLista c)
{
    const RespuestaApi r = co_await ApiClient::get(ruta(idNegocio, c.filtro(QStringLiteral("accion")), c.filtro(QStringLiteral("entidad")), c.pagina, c.busqueda));
    co_return PaginaLista::desde(r, {.porPagina = 50, .clavesItems = {QStringLiteral("movimientos")}, .fallo = FalloPagina::ConRed});
}
