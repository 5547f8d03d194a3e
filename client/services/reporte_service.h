#pragma once
// Reads of "/api/reportes". Static coroutines that never throw; nothing on any failure.
//
//   const std::optional<QJsonObject> c = co_await ReporteService::certificadoRetencion("venta", 120);
#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QCoroTask>

#include <optional>

class ReporteService {
public:
    // GET "/api/reportes/retenciones/certificado/<tipo>/<id>" ("venta", "cotizacion" or
    // "orden_servicio"): the withholding certificate (`CertificadoRetencion`) on 200.
    static QCoro::Task<std::optional<QJsonObject>> certificadoRetencion(QString tipo, qint64 id);
    // GET "/api/reportes/retenciones-practicadas/certificado?id_negocio=&id_proveedor=" with
    // "&desde=" and "&hasta=" (YYYY-MM-DD) for the dates given: the certificate of the
    // withholdings the business made to the supplier in the period, on 200.
    static QCoro::Task<std::optional<QJsonObject>> certificadoProveedor(qint64 idNegocio, qint64 idProveedor,
                                                                       std::optional<QDate> desde, std::optional<QDate> hasta);
    static QString rutaCertificadoProveedor(qint64 idNegocio, qint64 idProveedor, const std::optional<QDate> &desde,
                                            const std::optional<QDate> &hasta);
};
