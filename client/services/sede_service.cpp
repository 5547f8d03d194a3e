/*
 * Sends the branch requests and reads their answers. The writes share one rule built by reglaSede,
 * which differs only in the status expected, the default text and, for the transfer alone, the
 * default being given only on success. TrasladoStock builds the transfer body. rutaStockPorSede
 * builds the stock query, which fetchStockPorSede uses after first skipping the request when the
 * product list is empty.
 */
#include "services/sede_service.h"

#include "services/api_client.h"

#include <QJsonArray>
#include <QStringList>

namespace {
// conData is set for every branch write. soloEnExito is passed as true only by trasladarStock, so
// create and update keep the false default.
ReglaResultado reglaSede(int estado, const QString &porDefecto, bool soloEnExito = false)
{
    ReglaResultado r;
    r.estadosExito = {estado};
    r.clavesTexto = {QStringLiteral("message"), QStringLiteral("error")};
    r.porDefecto = porDefecto;
    r.porDefectoSoloEnExito = soloEnExito;
    r.conData = true;
    return r;
}
}

QJsonObject TrasladoStock::toJson() const
{
    QJsonObject o{{QStringLiteral("id_negocio"), idNegocio},
                  {QStringLiteral("id_producto"), idProducto},
                  {QStringLiteral("id_sede_origen"), idSedeOrigen},
                  {QStringLiteral("id_sede_destino"), idSedeDestino},
                  {QStringLiteral("cantidad"), cantidad},
                  {QStringLiteral("tipo_stock"), tipoStock}};
    // The other keys are always sent, even when their values are zero.
    if (!motivo.isEmpty())
        o.insert(QStringLiteral("motivo"), motivo);
    return o;
}

QCoro::Task<std::optional<QJsonObject>> SedeService::fetchSedes(qint64 idNegocio)
{
    const RespuestaApi r = co_await ApiClient::get(QStringLiteral("/api/sedes/") + QString::number(idNegocio));
    co_return lectura::objeto(r);
}

QCoro::Task<ResultadoServicio> SedeService::crearSede(QJsonObject cuerpo, QString clave)
{
    const RespuestaApi r = co_await ApiClient::post(QStringLiteral("/api/sedes/"), cuerpo, std::nullopt, clave);
    co_return ResultadoServicio::desde(r, reglaSede(201, QStringLiteral("Sede creada")));
}

QCoro::Task<ResultadoServicio> SedeService::actualizarSede(qint64 idSede, QJsonObject cuerpo)
{
    const RespuestaApi r = co_await ApiClient::put(QStringLiteral("/api/sedes/") + QString::number(idSede), cuerpo);
    co_return ResultadoServicio::desde(r, reglaSede(200, QStringLiteral("Sede actualizada")));
}

// Example: idNegocio 3, idSede 5 and ids {1, 2} give "/api/sedes/stock/3?id_sede=5&ids=1,2". With
// neither given, it gives "/api/sedes/stock/3" with no "?".
QString SedeService::rutaStockPorSede(qint64 idNegocio, std::optional<qint64> idSede,
                                      const std::optional<QList<qint64>> &idsProductos)
{
    QStringList partes;
    if (idSede)
        partes << QStringLiteral("id_sede=") + QString::number(*idSede);
    if (idsProductos) {
        QStringList ids;
        for (qint64 id : *idsProductos)
            ids << QString::number(id);
        partes << QStringLiteral("ids=") + ids.join(QLatin1Char(','));
    }
    QString ruta = QStringLiteral("/api/sedes/stock/") + QString::number(idNegocio);
    if (!partes.isEmpty())
        ruta += QLatin1Char('?') + partes.join(QLatin1Char('&'));
    return ruta;
}

QCoro::Task<std::optional<QList<QJsonObject>>> SedeService::fetchStockPorSede(qint64 idNegocio, std::optional<qint64> idSede,
                                                                              std::optional<QList<qint64>> idsProductos)
{
    // Without this check, an empty list would reach the path as "ids=" with no values.
    if (idsProductos && idsProductos->isEmpty())
        co_return QList<QJsonObject>{};
    const RespuestaApi r = co_await ApiClient::get(rutaStockPorSede(idNegocio, idSede, idsProductos));
    const std::optional<QJsonArray> filas = lectura::listaEn(r, QStringLiteral("stock"));
    // A failed read or a missing `stock` key gives nothing rather than an empty list, so the
    // caller can tell a failure from a branch with no stock.
    if (!filas)
        co_return std::nullopt;
    co_return lectura::objetos(*filas);
}

QCoro::Task<ResultadoServicio> SedeService::trasladarStock(TrasladoStock traslado, QString clave)
{
    const RespuestaApi r = co_await ApiClient::post(QStringLiteral("/api/sedes/traslado"), traslado.toJson(), std::nullopt, clave);
    co_return ResultadoServicio::desde(r, reglaSede(201, QStringLiteral("Traslado registrado"), true));
}
