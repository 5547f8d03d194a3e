#pragma once
// The restaurant on the server ("/api/salon/..."): the floor (zones, tables), kitchen stations,
// table accounts and orders without a table, their lines and rounds, the kitchen board. Stateless
// static coroutines that never throw: a read gives its value or nothing; a write gives a
// ResultadoServicio with `success` (the status the operation expects), `data` (the whole body)
// and `message` (the server's text, else the operation's own text on success only). The charge
// gives the sale registration's ResultadoCobro.
//
//   const std::optional<QJsonArray> zonas = co_await SalonService::fetchMapa(idNegocio);
//   const ResultadoServicio r = co_await SalonService::enviarACocina(idCuenta, {12, 13});
//   if (r.exito()) imprimir(r.data().value("tanda").toObject());
#include "services/resultado_servicio.h"
#include "services/venta_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QCoroTask>

#include <optional>

class SalonService {
public:
    // Reads: the value under the key named, on status 200; nothing otherwise.
    static QCoro::Task<std::optional<QJsonArray>> fetchMapa(qint64 idNegocio);                       // zonas (mesas with cuentas_abiertas)
    static QCoro::Task<std::optional<QJsonArray>> fetchZonas(qint64 idNegocio, bool incluirInactivas); // zonas with mesas
    static QCoro::Task<std::optional<QJsonArray>> fetchEstaciones(qint64 idNegocio, bool incluirInactivas = false);
    // A page of accounts {items, total, total_pages}, `estado` left out when empty; a failed load
    // says whether the server was reached (the lists' ConRed shape).
    static QCoro::Task<PaginaLista> fetchCuentas(qint64 idNegocio, QString estado = {}, int page = 1, int perPage = 20);
    static QCoro::Task<std::optional<QJsonArray>> fetchPedidos(qint64 idNegocio);
    static QCoro::Task<std::optional<QJsonArray>> fetchCocina(qint64 idNegocio);
    static QCoro::Task<std::optional<QJsonObject>> fetchCuenta(qint64 idCuenta);
    static QCoro::Task<std::optional<QJsonObject>> fetchTanda(qint64 idCuenta, int numero);
    // The query of fetchCuentas ("page=1&per_page=20&estado=abierta").
    static QString consultaCuentas(const QString &estado, int page, int perPage);

    // Writes.
    static QCoro::Task<ResultadoServicio> abrirCuenta(QJsonObject cuerpo);
    // The creating writes take the caller's idempotency key (services/intento_escritura.h), so a
    // retry after a lost answer gets the first record back instead of a second one.
    static QCoro::Task<ResultadoServicio> agregarLineas(qint64 idCuenta, QJsonArray items, QString clave);
    static QCoro::Task<ResultadoServicio> enviarACocina(qint64 idCuenta, QList<qint64> lineas);
    static QCoro::Task<ResultadoServicio> servir(qint64 idCuenta, QList<qint64> lineas);
    static QCoro::Task<ResultadoServicio> anularCuenta(qint64 idCuenta, QString motivo);
    static QCoro::Task<ResultadoServicio> dividirCuenta(qint64 idCuenta, QList<qint64> lineas, std::optional<qint64> idMesaDestino);
    static QCoro::Task<ResultadoServicio> unirCuentas(qint64 idCuenta, qint64 idCuentaOrigen);
    static QCoro::Task<ResultadoServicio> moverCuenta(qint64 idCuenta, qint64 idMesaDestino);
    static QCoro::Task<ResultadoServicio> actualizarEntrega(qint64 idCuenta, QJsonObject cuerpo);
    static QCoro::Task<ResultadoServicio> cambiarEstadoLinea(qint64 idLinea, QString estado);
    static QCoro::Task<ResultadoServicio> anularLinea(qint64 idLinea, QString motivo);
    static QCoro::Task<ResultadoServicio> actualizarLinea(qint64 idLinea, QJsonObject cuerpo);
    static QCoro::Task<ResultadoServicio> eliminarLinea(qint64 idLinea);
    static QCoro::Task<ResultadoServicio> crearZona(QJsonObject cuerpo, QString clave);
    static QCoro::Task<ResultadoServicio> actualizarZona(qint64 idZona, QJsonObject cuerpo);
    static QCoro::Task<ResultadoServicio> eliminarZona(qint64 idZona);
    static QCoro::Task<ResultadoServicio> crearMesa(QJsonObject cuerpo, QString clave);
    static QCoro::Task<ResultadoServicio> actualizarMesa(qint64 idMesa, QJsonObject cuerpo);
    static QCoro::Task<ResultadoServicio> eliminarMesa(qint64 idMesa);
    static QCoro::Task<ResultadoServicio> crearEstacion(QJsonObject cuerpo, QString clave);
    static QCoro::Task<ResultadoServicio> actualizarEstacion(qint64 idEstacion, QJsonObject cuerpo);
    static QCoro::Task<ResultadoServicio> eliminarEstacion(qint64 idEstacion);

    // The charge of an account (DatosCobro's body) with the caller's Idempotency-Key: the same key
    // for the same charge data (IntentoEscritura), so a charge sent again after a lost answer gets
    // the first sale back.
    static QCoro::Task<ResultadoCobro> cobrarCuenta(qint64 idCuenta, QJsonObject datosCobro, QString clave);
    // The path of an account's charge preview.
    static QString rutaPrevisualizar(qint64 idCuenta);

    // How a write's answer becomes its result (the one rule of every restaurant write).
    static ResultadoServicio resultado(const RespuestaApi &r, int estadoEsperado, const QString &porDefecto);
};
