#include "services/cliente_service.h"

#include "services/api_client.h"

#include <QStringList>
#include <QUrl>

namespace {
// Form encoding: UTF-8, percent escapes, a blank as "+".
QString formulario(const QString &s)
{
    QString out = QString::fromLatin1(QUrl::toPercentEncoding(s, " "));
    out.replace(QLatin1Char(' '), QLatin1Char('+'));
    return out;
}

QString motivo(const RespuestaApi &r)
{
    return r.conectada() ? QStringLiteral("la respuesta del servidor no es válida (HTTP %1)").arg(r.status) : r.error;
}

QJsonObject falloConexion(const RespuestaApi &r)
{
    return {{QStringLiteral("success"), false},
            {QStringLiteral("message"), ResultadoServicio::textoConexion(TextoConexion::ErrorDeConexion, motivo(r))}};
}

QString rutaCliente(qint64 id)
{
    return QStringLiteral("/api/clientes/") + QString::number(id);
}
}

QString ClienteService::rutaLista(qint64 idNegocio, const QString &estado, int limit, int page, const QString &search,
                                  const OpcionesClientes &op)
{
    QStringList partes{QStringLiteral("page=%1").arg(page), QStringLiteral("limit=%1").arg(limit)};
    if (!search.isEmpty())
        partes << QStringLiteral("search=") + formulario(search);
    if (op.sortBy)
        partes << QStringLiteral("sort_by=") + formulario(*op.sortBy);
    if (op.ascending)
        partes << (*op.ascending ? QStringLiteral("order=asc") : QStringLiteral("order=desc"));
    partes << QStringLiteral("estado=") + formulario(estado);
    if (op.filtroSaldo)
        partes << QStringLiteral("saldo=") + formulario(*op.filtroSaldo);
    return rutaCliente(idNegocio) + QLatin1Char('?') + partes.join(QLatin1Char('&'));
}

QCoro::Task<std::optional<QJsonValue>> ClienteService::fetchClientes(qint64 idNegocio, QString estado, int limit, int page,
                                                                     QString search, OpcionesClientes opciones)
{
    const RespuestaApi r = co_await ApiClient::get(rutaLista(idNegocio, estado, limit, page, search, opciones));
    if (r.status != 200)
        co_return std::nullopt;
    co_return r.json();
}

QCoro::Task<ResultadoServicio> ClienteService::saveCliente(QJsonObject body)
{
    const RespuestaApi r = co_await ApiClient::post(QStringLiteral("/api/clientes/"), body, std::nullopt,
                                                    ApiClient::nuevaClaveIdempotencia());
    const std::optional<QJsonObject> cuerpo = r.objeto();
    if (!r.conectada() || !cuerpo)
        co_return ResultadoServicio(falloConexion(r));
    const bool exito = r.status == 200 || r.status == 201;
    QJsonObject mapa{{QStringLiteral("success"), exito}, {QStringLiteral("data"), *cuerpo}};
    if (const auto t = lectura::primerTexto(*cuerpo, {QStringLiteral("message"), QStringLiteral("error")}))
        mapa.insert(QStringLiteral("message"), *t);
    else if (exito)
        mapa.insert(QStringLiteral("message"), QStringLiteral("Operación exitosa"));
    co_return ResultadoServicio(mapa);
}

QCoro::Task<QJsonObject> ClienteService::deleteCliente(qint64 idCliente)
{
    const RespuestaApi r = co_await ApiClient::del(rutaCliente(idCliente));
    const std::optional<QJsonObject> cuerpo = r.objeto();
    if (!r.conectada() || !cuerpo)
        co_return falloConexion(r);
    const bool exito = r.status == 200;
    QJsonObject mapa{{QStringLiteral("success"), exito}};
    if (const auto t = lectura::primerTexto(*cuerpo, {QStringLiteral("message"), QStringLiteral("error")}))
        mapa.insert(QStringLiteral("message"), *t);
    else if (!exito)
        mapa.insert(QStringLiteral("message"), QStringLiteral("Error al eliminar"));
    co_return mapa;
}

QCoro::Task<QJsonObject> ClienteService::checkEliminable(qint64 idCliente)
{
    const RespuestaApi r = co_await ApiClient::get(rutaCliente(idCliente) + QStringLiteral("/eliminable"));
    const std::optional<QJsonObject> cuerpo = r.objeto();
    if (!r.conectada() || !cuerpo)
        co_return falloConexion(r);
    QJsonObject mapa{{QStringLiteral("success"), r.status == 200}};
    for (auto it = cuerpo->begin(); it != cuerpo->end(); ++it)
        mapa.insert(it.key(), it.value());
    co_return mapa;
}
