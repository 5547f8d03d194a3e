#pragma once
// The operations of the documents a business keeps a history of and charges later (quotations,
// service orders), written once. Each service names its base path ("/api/cotizaciones/") and the
// keys its answers carry:
//
//   historial(base, idNegocio, consulta, porPagina)   GET  <base>historial/<id_negocio>?<consulta>
//   detalle(base, id)                                 GET  <base>detalle/<id>
//   registrar(base, cuerpo, clave, carga)             POST <base>registrar with the dialog's key
//   actualizar(base, id, cuerpo, carga)               PUT  <base><id>
//   accion(base, id, "estado", cuerpo, carga)         POST <base><id>/<accion>
//   cobrar(base, id, "facturar", cuerpo, clave)       POST <base><id>/<accion> with the dialog's key
//
//   QCoro::Task<ResultadoServicio> OrdenServicioService::anularOrden(qint64 id)
//   { return documento_api::accion(kBase, id, "anular", {}, {"orden", "id_venta_generada"}); }
//
// Write results hold `success`, `mensaje` (the body's `mensaje`, else `error`; "Error en la
// transacción" on a failure without text; nothing on a success without text; "Error de conexión
// con el servidor: " + why when no readable answer came) and the keys of `carga`. A registration
// succeeds on 200 or 201; an update and an action only on 200 with the body's `success` true.
// None throws: failures are values.
#include "services/resultado_servicio.h"
#include "services/venta_service.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QCoroTask>

#include <optional>

namespace documento_api {
// "page=&per_page=&search=&sort_by=&ascending=&estado=": the six keys always, search and state
// percent-encoded (the characters of `sinCodificar` left as they are) and sent empty when empty,
// the sort key as given.
QString consultaHistorial(int page, int porPagina, const QString &search, const QString &sortBy, bool ascending,
                          const QString &estado, const QByteArray &sinCodificar = {});
// The page on 200 (its `stats` holds the answer's `resumen`); otherwise the failed page (`errorRed`
// true without an answer or with a body that is no object, false with the `status` of a refusal).
QCoro::Task<PaginaLista> historial(QString base, qint64 idNegocio, QString consulta, int porPagina);
// The document on 200 when the body is an object; nothing otherwise.
QCoro::Task<std::optional<QJsonObject>> detalle(QString base, qint64 id);
QCoro::Task<ResultadoServicio> registrar(QString base, QJsonObject cuerpo, QString clave, QStringList carga);
QCoro::Task<ResultadoServicio> actualizar(QString base, qint64 id, QJsonObject cuerpo, QStringList carga);
QCoro::Task<ResultadoServicio> accion(QString base, qint64 id, QString accion, QJsonObject cuerpo, QStringList carga);
QCoro::Task<ResultadoCobro> cobrar(QString base, qint64 id, QString accion, QJsonObject cuerpo, QString clave);
// "<base><id>/previsualizar": the charge preview, posted with VentaService::previsualizarRuta.
QString rutaPrevisualizar(const QString &base, qint64 id);
}
