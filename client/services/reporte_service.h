#pragma once
// Reads of "/api/reportes" and of the two accounting reports. Static coroutines that never throw:
// a document (ReporteData) or nothing on any failure, the caller shows its own text.
//
//   const std::optional<ReporteData> r = co_await ReporteService::ventas(idNegocio, "producto", desde, hasta, idSede);
//   const std::optional<QJsonObject> c = co_await ReporteService::certificadoRetencion("venta", 120);
//
// Dates go as YYYY-MM-DD; each optional filter (start, end, branch, cashier) only when it is set.
#include "models/reporte_data.h"

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QCoroTask>

#include <optional>

class ReporteService {
public:
    using Fecha = std::optional<QDate>;
    using Id = std::optional<qint64>;

    static QCoro::Task<std::optional<ReporteData>> caja(qint64 idNegocio, Fecha desde, Fecha hasta, Id idSede, Id idUsuario);
    static QCoro::Task<std::optional<ReporteData>> ventas(qint64 idNegocio, QString agrupar, Fecha desde, Fecha hasta, Id idSede);
    // The sales behind one row of the sales report: `clave` ("dia", "id_producto", "metodo", ...)
    // with the row's value.
    static QCoro::Task<std::optional<ReporteData>> ventasDetalle(qint64 idNegocio, QString clave, Fecha desde, Fecha hasta, Id idSede,
                                                                QString valor);
    static QCoro::Task<std::optional<ReporteData>> compras(qint64 idNegocio, QString agrupar, Fecha desde, Fecha hasta, Id idSede);
    static QCoro::Task<std::optional<ReporteData>> comprasDetalle(qint64 idNegocio, QString clave, Fecha desde, Fecha hasta, Id idSede,
                                                                 QString valor);
    // tipo: "valorizacion", "bajo_stock" or "kardex".
    static QCoro::Task<std::optional<ReporteData>> inventario(qint64 idNegocio, Id idSede, QString tipo);
    // tipo: "cxc" (receivables) or "cxp" (payables).
    static QCoro::Task<std::optional<ReporteData>> cartera(qint64 idNegocio, QString tipo);
    static QCoro::Task<std::optional<ReporteData>> impuestos(qint64 idNegocio, Fecha desde, Fecha hasta);
    static QCoro::Task<std::optional<ReporteData>> retenciones(qint64 idNegocio, QString agrupar, Fecha desde, Fecha hasta);
    static QCoro::Task<std::optional<ReporteData>> documentosSoporte(qint64 idNegocio, QString agrupar, Fecha desde, Fecha hasta);
    static QCoro::Task<std::optional<ReporteData>> retencionesPracticadas(qint64 idNegocio, QString agrupar, Fecha desde, Fecha hasta);
    static QCoro::Task<std::optional<ReporteData>> libroAuxiliar(qint64 idNegocio, Fecha desde, Fecha hasta);
    static QCoro::Task<std::optional<ReporteData>> comprobanteDiario(qint64 idNegocio, Fecha desde, Fecha hasta);

    // GET "/api/reportes/retenciones/certificado/<tipo>/<id>" ("venta", "cotizacion" or
    // "orden_servicio"): the withholding certificate (`CertificadoRetencion`) on 200.
    static QCoro::Task<std::optional<QJsonObject>> certificadoRetencion(QString tipo, qint64 id);
    // The certificate of the withholdings the business made to the supplier in the period, on 200.
    static QCoro::Task<std::optional<QJsonObject>> certificadoProveedor(qint64 idNegocio, qint64 idProveedor, Fecha desde, Fecha hasta);

    // The addresses the operations above request.
    struct Rutas {
        static QString caja(qint64 idNegocio, const Fecha &desde, const Fecha &hasta, const Id &idSede, const Id &idUsuario);
        static QString ventas(qint64 idNegocio, const QString &agrupar, const Fecha &desde, const Fecha &hasta, const Id &idSede);
        static QString ventasDetalle(qint64 idNegocio, const QString &clave, const Fecha &desde, const Fecha &hasta, const Id &idSede,
                                     const QString &valor);
        static QString compras(qint64 idNegocio, const QString &agrupar, const Fecha &desde, const Fecha &hasta, const Id &idSede);
        static QString comprasDetalle(qint64 idNegocio, const QString &clave, const Fecha &desde, const Fecha &hasta, const Id &idSede,
                                      const QString &valor);
        static QString inventario(qint64 idNegocio, const Id &idSede, const QString &tipo);
        static QString cartera(qint64 idNegocio, const QString &tipo);
        static QString impuestos(qint64 idNegocio, const Fecha &desde, const Fecha &hasta);
        // "retenciones", "documentos-soporte" or "retenciones-practicadas", with a grouping.
        static QString agrupado(const QString &recurso, qint64 idNegocio, const QString &agrupar, const Fecha &desde, const Fecha &hasta);
        // "libro-auxiliar" or "comprobante-diario".
        static QString contabilidad(const QString &recurso, qint64 idNegocio, const Fecha &desde, const Fecha &hasta);
        static QString certificadoProveedor(qint64 idNegocio, qint64 idProveedor, const Fecha &desde, const Fecha &hasta);
    };

    // One page of the report at `ruta` (one of Rutas): `page` from 1 with `porPagina` rows; the
    // document carries its page keys (ReporteData::pagina) and the totals of every row.
    static QCoro::Task<std::optional<ReporteData>> pagina(QString ruta, int pagina, int porPagina);
    static QString rutaDePagina(const QString &ruta, int pagina, int porPagina);

    // One document read: the document on 200 with a JSON object that decodes; nothing otherwise.
    static QCoro::Task<std::optional<ReporteData>> _get(QString ruta);
};
