/*
 * Builds the request addresses of the report endpoints and fetches them. Anonymous helpers start
 * each address from a base path that already carries `?id_negocio=`, then append optional date,
 * grouping, drill-down and branch parts, each beginning with `&`. Rutas exposes those builders, so
 * a screen can keep the address and page through it with pagina. Every report coroutine hands its
 * Rutas address to _get, which yields a ReporteData only for a 200 answer holding a JSON object.
 * The two certificate reads bypass _get and return the raw object.
 */
#include "services/reporte_service.h"

#include "services/api_client.h"
#include "services/resultado_servicio.h"

#include <QUrl>

namespace {
// Only the first ten characters of the ISO text are kept, which is the YYYY-MM-DD form the server
// is sent.
QString fecha(const QDate &d) { return d.toString(Qt::ISODate).left(10); }

// "&desde=...&hasta=..." for the dates given (empty text when neither).
QString periodo(const ReporteService::Fecha &desde, const ReporteService::Fecha &hasta)
{
    // Each part starts with `&` because it always follows a base that already holds
    // `?id_negocio=`. With only `hasta` set the result is just `&hasta=<date>`. contabilidad swaps
    // the leading `&` for `?`.
    QString r;
    if (desde)
        r += QStringLiteral("&desde=") + fecha(*desde);
    if (hasta)
        r += QStringLiteral("&hasta=") + fecha(*hasta);
    return r;
}

QString sede(const ReporteService::Id &idSede)
{
    // An unset branch adds nothing; branch 3 adds `&id_sede=3`.
    return idSede ? QStringLiteral("&id_sede=") + QString::number(*idSede) : QString();
}

// The drill-down's value as a query component, so a method such as "Datáfono" arrives intact.
QString componente(const QString &valor)
{
    // UTF-8 is percent-encoded, so the text is plain ASCII and fromLatin1 loses nothing. Only
    // drill-down values pass through here; grouping, key and type strings are appended as given.
    return QString::fromLatin1(QUrl::toPercentEncoding(valor));
}

QString base(const QString &recurso, qint64 idNegocio)
{
    // For "ventas" and business 7 this gives `/api/reportes/ventas?id_negocio=7`. That `?` is why
    // every helper below begins its parts with `&`.
    return QStringLiteral("/api/reportes/") + recurso + QStringLiteral("?id_negocio=") + QString::number(idNegocio);
}

// Sales and purchases: the report by a grouping, and the documents behind one of its rows.
QString porGrupo(const QString &recurso, qint64 idNegocio, const QString &agrupar, const ReporteService::Fecha &desde,
                 const ReporteService::Fecha &hasta, const ReporteService::Id &idSede)
{
    // The order is grouping, then dates, then branch.
    return base(recurso, idNegocio) + QStringLiteral("&agrupar=") + agrupar + periodo(desde, hasta) + sede(idSede);
}

QString detalle(const QString &recurso, qint64 idNegocio, const QString &clave, const ReporteService::Fecha &desde,
                const ReporteService::Fecha &hasta, const ReporteService::Id &idSede, const QString &valor)
{
    // There is no grouping here; the row's key and value come after the dates. With key "metodo",
    // value "Datáfono", no dates and branch 3, the result is
    // `/api/reportes/ventas/detalle?id_negocio=7&metodo=Dat%C3%A1fono&id_sede=3`.
    return base(recurso + QStringLiteral("/detalle"), idNegocio) + periodo(desde, hasta) + QLatin1Char('&') + clave + QLatin1Char('=')
        + componente(valor) + sede(idSede);
}
}

QString ReporteService::Rutas::caja(qint64 idNegocio, const Fecha &desde, const Fecha &hasta, const Id &idSede, const Id &idUsuario)
{
    // The cashier filter sits between the dates and the branch. Either filter is left out when it
    // is unset.
    return base(QStringLiteral("caja"), idNegocio) + periodo(desde, hasta)
        + (idUsuario ? QStringLiteral("&id_usuario=") + QString::number(*idUsuario) : QString()) + sede(idSede);
}

QString ReporteService::Rutas::ventas(qint64 idNegocio, const QString &agrupar, const Fecha &desde, const Fecha &hasta, const Id &idSede)
{
    return porGrupo(QStringLiteral("ventas"), idNegocio, agrupar, desde, hasta, idSede);
}

QString ReporteService::Rutas::ventasDetalle(qint64 idNegocio, const QString &clave, const Fecha &desde, const Fecha &hasta,
                                             const Id &idSede, const QString &valor)
{
    return detalle(QStringLiteral("ventas"), idNegocio, clave, desde, hasta, idSede, valor);
}

QString ReporteService::Rutas::compras(qint64 idNegocio, const QString &agrupar, const Fecha &desde, const Fecha &hasta, const Id &idSede)
{
    return porGrupo(QStringLiteral("compras"), idNegocio, agrupar, desde, hasta, idSede);
}

QString ReporteService::Rutas::comprasDetalle(qint64 idNegocio, const QString &clave, const Fecha &desde, const Fecha &hasta,
                                              const Id &idSede, const QString &valor)
{
    return detalle(QStringLiteral("compras"), idNegocio, clave, desde, hasta, idSede, valor);
}

QString ReporteService::Rutas::inventario(qint64 idNegocio, const Id &idSede, const QString &tipo)
{
    // Inventory takes no period; only its type and optional branch.
    return base(QStringLiteral("inventario"), idNegocio) + QStringLiteral("&tipo=") + tipo + sede(idSede);
}

QString ReporteService::Rutas::cartera(qint64 idNegocio, const QString &tipo)
{
    // Receivables and payables take neither period nor branch.
    return base(QStringLiteral("cartera"), idNegocio) + QStringLiteral("&tipo=") + tipo;
}

QString ReporteService::Rutas::impuestos(qint64 idNegocio, const Fecha &desde, const Fecha &hasta)
{
    // The tax type is always `iva`, and no branch filter is sent.
    return base(QStringLiteral("impuestos"), idNegocio) + QStringLiteral("&tipo=iva") + periodo(desde, hasta);
}

QString ReporteService::Rutas::agrupado(const QString &recurso, qint64 idNegocio, const QString &agrupar, const Fecha &desde,
                                        const Fecha &hasta)
{
    // This is the same shape as porGrupo, but without a branch filter.
    return base(recurso, idNegocio) + QStringLiteral("&agrupar=") + agrupar + periodo(desde, hasta);
}

QString ReporteService::Rutas::contabilidad(const QString &recurso, qint64 idNegocio, const Fecha &desde, const Fecha &hasta)
{
    // The path carries the business id itself, so there is no `?` yet. The first `&` of the period
    // becomes the query's `?`. With only `desde` set for business 7, the result is
    // `/api/contabilidad/7/libro-auxiliar?desde=<date>`. With no dates there is no query at all.
    QString consulta = periodo(desde, hasta);
    if (!consulta.isEmpty())
        consulta[0] = QLatin1Char('?');
    return QStringLiteral("/api/contabilidad/") + QString::number(idNegocio) + QLatin1Char('/') + recurso + consulta;
}

QString ReporteService::Rutas::certificadoProveedor(qint64 idNegocio, qint64 idProveedor, const Fecha &desde, const Fecha &hasta)
{
    return base(QStringLiteral("retenciones-practicadas/certificado"), idNegocio) + QStringLiteral("&id_proveedor=")
        + QString::number(idProveedor) + periodo(desde, hasta);
}

QString ReporteService::rutaDePagina(const QString &ruta, int pagina, int porPagina)
{
    // The separator depends on whether the address already has a query. A contabilidad address
    // without dates gets `?page=2&per_page=50`; every other Rutas address gets `&page=...`.
    // Encoded values cannot add a stray `?`.
    return ruta + (ruta.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + QStringLiteral("page=%1&per_page=%2").arg(pagina).arg(porPagina);
}

QCoro::Task<std::optional<ReporteData>> ReporteService::pagina(QString ruta, int pagina, int porPagina)
{
    // Later pages go through the same read and failure rules as the first request.
    co_return co_await _get(rutaDePagina(ruta, pagina, porPagina));
}

QCoro::Task<std::optional<ReporteData>> ReporteService::_get(QString ruta)
{
    try {
        // lectura::objeto uses its default status of 200, so any other status or a body that is
        // not an object gives nothing.
        const std::optional<QJsonObject> o = lectura::objeto(co_await ApiClient::get(ruta));
        if (!o)
            co_return std::nullopt;
        co_return ReporteData::fromJson(*o);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<ReporteData>> ReporteService::caja(qint64 idNegocio, Fecha desde, Fecha hasta, Id idSede, Id idUsuario)
{
    // Each operation below only builds its address with the matching Rutas member and awaits _get.
    // Changing an address therefore means changing Rutas, which keeps pagina's addresses in step.
    co_return co_await _get(Rutas::caja(idNegocio, desde, hasta, idSede, idUsuario));
}

QCoro::Task<std::optional<ReporteData>> ReporteService::ventas(qint64 idNegocio, QString agrupar, Fecha desde, Fecha hasta, Id idSede)
{
    co_return co_await _get(Rutas::ventas(idNegocio, agrupar, desde, hasta, idSede));
}

QCoro::Task<std::optional<ReporteData>> ReporteService::ventasDetalle(qint64 idNegocio, QString clave, Fecha desde, Fecha hasta, Id idSede,
                                                                     QString valor)
{
    co_return co_await _get(Rutas::ventasDetalle(idNegocio, clave, desde, hasta, idSede, valor));
}

QCoro::Task<std::optional<ReporteData>> ReporteService::compras(qint64 idNegocio, QString agrupar, Fecha desde, Fecha hasta, Id idSede)
{
    co_return co_await _get(Rutas::compras(idNegocio, agrupar, desde, hasta, idSede));
}

QCoro::Task<std::optional<ReporteData>> ReporteService::comprasDetalle(qint64 idNegocio, QString clave, Fecha desde, Fecha hasta, Id idSede,
                                                                      QString valor)
{
    co_return co_await _get(Rutas::comprasDetalle(idNegocio, clave, desde, hasta, idSede, valor));
}

QCoro::Task<std::optional<ReporteData>> ReporteService::inventario(qint64 idNegocio, Id idSede, QString tipo)
{
    co_return co_await _get(Rutas::inventario(idNegocio, idSede, tipo));
}

QCoro::Task<std::optional<ReporteData>> ReporteService::cartera(qint64 idNegocio, QString tipo)
{
    co_return co_await _get(Rutas::cartera(idNegocio, tipo));
}

QCoro::Task<std::optional<ReporteData>> ReporteService::impuestos(qint64 idNegocio, Fecha desde, Fecha hasta)
{
    co_return co_await _get(Rutas::impuestos(idNegocio, desde, hasta));
}

QCoro::Task<std::optional<ReporteData>> ReporteService::retenciones(qint64 idNegocio, QString agrupar, Fecha desde, Fecha hasta)
{
    // These three reports share agrupado and differ only in the resource segment.
    co_return co_await _get(Rutas::agrupado(QStringLiteral("retenciones"), idNegocio, agrupar, desde, hasta));
}

QCoro::Task<std::optional<ReporteData>> ReporteService::documentosSoporte(qint64 idNegocio, QString agrupar, Fecha desde, Fecha hasta)
{
    co_return co_await _get(Rutas::agrupado(QStringLiteral("documentos-soporte"), idNegocio, agrupar, desde, hasta));
}

QCoro::Task<std::optional<ReporteData>> ReporteService::retencionesPracticadas(qint64 idNegocio, QString agrupar, Fecha desde, Fecha hasta)
{
    co_return co_await _get(Rutas::agrupado(QStringLiteral("retenciones-practicadas"), idNegocio, agrupar, desde, hasta));
}

QCoro::Task<std::optional<ReporteData>> ReporteService::libroAuxiliar(qint64 idNegocio, Fecha desde, Fecha hasta)
{
    // The accounting reports use the `/api/contabilidad/<id>/` path rather than `/api/reportes`.
    co_return co_await _get(Rutas::contabilidad(QStringLiteral("libro-auxiliar"), idNegocio, desde, hasta));
}

QCoro::Task<std::optional<ReporteData>> ReporteService::comprobanteDiario(qint64 idNegocio, Fecha desde, Fecha hasta)
{
    co_return co_await _get(Rutas::contabilidad(QStringLiteral("comprobante-diario"), idNegocio, desde, hasta));
}

QCoro::Task<std::optional<QJsonObject>> ReporteService::certificadoRetencion(QString tipo, qint64 id)
{
    // This read is not wrapped in a try block as _get is. `tipo` is put into the path as given.
    // The object is returned undecoded, only on status 200.
    co_return lectura::objeto(co_await ApiClient::get(QStringLiteral("/api/reportes/retenciones/certificado/") + tipo + QLatin1Char('/')
                                                      + QString::number(id)));
}

QCoro::Task<std::optional<QJsonObject>> ReporteService::certificadoProveedor(qint64 idNegocio, qint64 idProveedor, Fecha desde, Fecha hasta)
{
    // The object is returned only on status 200, without going through ReporteData.
    co_return lectura::objeto(co_await ApiClient::get(Rutas::certificadoProveedor(idNegocio, idProveedor, desde, hasta)));
}
