#pragma once
// The business's electronic invoicing on the server ("/api/facturacion-electronica/<id>/"):
// settings, the provider catalogues of numbering ranges, synchronisation (waits up to 120 s),
// connection test, DIAN resolutions and the retry of a sale's emission. Static coroutines that
// never throw; readers give nothing (or an empty list) on any failure.
//
//   const std::optional<QJsonObject> c = co_await FacturacionElectronicaService::fetchConfig(id);
//   const ResultadoServicio r = co_await FacturacionElectronicaService::sincronizarCatalogos(id);
//   if (!r.exito()) aviso = r.texto();
#include "models/config_facturacion.h"
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

class FacturacionElectronicaService {
public:
    // GET "config": the settings on 200 when they are an object; nothing otherwise.
    static QCoro::Task<std::optional<QJsonObject>> fetchConfig(qint64 idNegocio);
    // PUT "config": success on 200; `config` the stored settings; text `mensaje`, else `error`,
    // else "Error al guardar".
    static QCoro::Task<ResultadoServicio> guardarConfig(qint64 idNegocio, QJsonObject config);
    // GET "catalogos/<nombre>": the answer's `items` that are objects, on 200; empty otherwise.
    static QCoro::Task<QList<RangoNumeracion>> catalogo(qint64 idNegocio, QString nombre);
    // POST "sincronizar" with {}, waiting at most 120 s: success is the body's `ok`; `resumen`;
    // text `mensaje`, else the text of `detalle`, else "Sin respuesta". When the wait runs out,
    // the text says the synchronisation may still be running.
    static QCoro::Task<ResultadoServicio> sincronizarCatalogos(qint64 idNegocio);
    // POST "probar" with {}: success is the body's `ok`; text `mensaje`, else "Sin respuesta".
    static QCoro::Task<ResultadoServicio> probarConexion(qint64 idNegocio);
    // The body of a resolution: {documento, prefijo, consecutivo} and `resolucion` when given and not empty.
    static QJsonObject cuerpoResolucion(const QString &consecutivo, const QString &documento, const QString &prefijo,
                                        const std::optional<QString> &resolucion);
    // POST "resoluciones" with that body and the dialog's idempotency key: success is the body's
    // `ok`; `resolucion`; text `mensaje`, else "No se pudo registrar la resolución".
    static QCoro::Task<ResultadoServicio> registrarResolucion(qint64 idNegocio, QJsonObject cuerpo, QString clave);
    // POST "emitir/<id_venta>" with {}: {ok: the body's `ok`, mensaje: the body's `resultado`.`mensaje`,
    // else its `error`, else "Sin respuesta"}.
    static QCoro::Task<ResultadoServicio> reintentarFactura(qint64 idNegocio, qint64 idVenta);

    static constexpr const char *kSinRespuesta = "Sin respuesta";
};
