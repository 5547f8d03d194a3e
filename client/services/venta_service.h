#pragma once
// Sales on the server ("/api/ventas/"): the charge preview (withholdings and the total to charge),
// the sale registration, receivables with their instalments, and the paged sales history; also
// the preview of another flow's document by its own path. Stateless static coroutines that never
// throw: every failure, of the network or of the server, comes back as a value.
//
//   const std::optional<VistaPreviaCobro> v = co_await VentaService::previsualizarVenta(
//       SolicitudPrevisualizacion{idNegocio, idCliente, concepto, carrito}.toJson());
//   const Dinero total = v && v->totalFinal() ? *v->totalFinal() : calculo_carrito::totalBrutoCarrito(carrito);
//
//   const ResultadoCobro r = co_await VentaService::registrarVenta(cuerpo, clave);   // the charge's key
//   if (r.clienteIncompleto) ... else if (r.success) ... else if (r.requiereCaja) ... else error(r.mensaje)
#include "common/dinero.h"
#include "models/linea_carrito.h"
#include "services/resultado_servicio.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

// The body of "/api/ventas/previsualizar".
struct SolicitudPrevisualizacion {
    qint64 idNegocio = 0;
    std::optional<qint64> idCliente;           // nothing: the final consumer
    std::optional<QString> conceptoRetencion;  // nothing: no withholding at source
    QList<LineaCarrito> lineas;

    // {id_negocio, id_cliente (null when none), concepto_retencion (null when none), productos}.
    QJsonObject toJson() const;
};

// A preview answer: what to charge after the withholdings the customer practises.
struct VistaPreviaCobro {
    QJsonObject json;

    static VistaPreviaCobro fromJson(const QJsonObject &o) { return VistaPreviaCobro{o}; }
    QJsonObject toJson() const { return json; }

    // `total_final`; nothing when missing or not a number.
    std::optional<Dinero> totalFinal() const;
    // Each withholding, 0 when missing.
    Dinero valorRetencion() const;
    Dinero valorReteiva() const;
    Dinero valorReteica() const;
    // `retenciones`: the objects of the list ({tipo, concepto, ...}).
    QList<QJsonObject> retenciones() const;
};

// The result of a sale registration (and of the charge-and-convert calls of other flows, which
// answer with the same flags).
struct ResultadoCobro {
    bool success = false;                  // the status is 200 or 201, whatever the body says
    std::optional<QString> mensaje;        // `mensaje`, else `error`, else "Error en la transacción" on a failure
    bool requiereCaja = false;             // the user has no open register shift
    bool clienteIncompleto = false;        // the customer lacks data needed to invoice
    bool sinRespuesta = false;             // no readable answer came: the write may or may not have happened
    QJsonValue camposFaltantes;
    QJsonValue idVenta;
    std::optional<QJsonObject> consolidado;   // its `total_final` is shown after a sale
    std::optional<QJsonObject> venta;         // the stored sale, which the receipt prints
    // The sale that already holds a document charged before (a second invoicing refused).
    QJsonValue idVentaGenerada;
    QJsonValue codigoVentaGenerada;

    static ResultadoCobro desde(const RespuestaApi &r);
    // The result of an answer that never arrived or did not decode: "Error de conexión con el servidor: " + why.
    static ResultadoCobro conexion(const QString &detalle);
};

// A preview with the server's reason when it refuses the cart (a product deactivated since the
// catalogue was read, a service that only an order may sell).
struct Previsualizacion {
    std::optional<VistaPreviaCobro> vista;   // the answer on 200
    QString rechazo;                         // the text of a refusal (a 4xx answer with `mensaje` or `error`)
};

class VentaService {
public:
    static constexpr int kPorPaginaHistorial = 50;

    // POST "/api/ventas/previsualizar" (no idempotency key: nothing is stored). The answer object
    // on 200; nothing on any other status, a transport failure or a body that is not an object.
    static QCoro::Task<std::optional<VistaPreviaCobro>> previsualizarVenta(QJsonObject cuerpo);
    // The same, with the text of a refusal (empty on success, on a failure without a text, on a
    // server error or without an answer: the caller then charges the cart's own total).
    static QCoro::Task<Previsualizacion> previsualizar(QJsonObject cuerpo);
    // The same for another flow's preview path (a table account, a service order, a quotation, a
    // contract generation) with its own body.
    static QCoro::Task<std::optional<VistaPreviaCobro>> previsualizarRuta(QString ruta, QJsonObject cuerpo);
    // POST "/api/ventas/registrar" with the charge's idempotency key (the point of sale keeps one
    // per charge, so a retry of the same sale is answered with the sale already registered).
    static QCoro::Task<ResultadoCobro> registrarVenta(QJsonObject cuerpo, QString clave);
    // GET "/api/ventas/cxc/<id_negocio>": the receivables on 200 when the body is a list; nothing otherwise.
    static QCoro::Task<std::optional<QJsonArray>> fetchCuentasPorCobrar(qint64 idNegocio);
    // The body of an instalment: {id_cxc, monto, metodo_pago}.
    static QJsonObject cuerpoAbono(qint64 idCxc, const QString &metodoPago, Dinero monto);
    // POST "/api/ventas/cobrar" with that body and `clave` as its idempotency key (the
    // instalment dialog keeps one per attempt, so a retry after a lost answer pays once).
    // Success only on 200 with the body's `success` true: {success, mensaje (else "Abono registrado
    // con éxito"), nuevo_saldo}; a failure carries its text under `error` (the body's, else "No se
    // pudo registrar el abono"; "Error de conexión: " + why without an answer).
    static QCoro::Task<ResultadoServicio> registrarAbono(qint64 idCxc, QString metodoPago, Dinero monto, QString clave);
    // GET "/api/ventas/cxc/abonos/<id_cxc>": the instalments on 200 when the body is a list;
    // nothing on any failure.
    static QCoro::Task<std::optional<QJsonArray>> fetchHistorialAbonos(qint64 idCxc);
    // GET "/api/ventas/historial/<id_negocio>?page=&per_page=50&search=&sort_by=&ascending=": the
    // page on 200 (`cuerpo` holds `resumen_hoy`); otherwise the failed page (`error`; `error_red`
    // false with the `status` of a server refusal, true without an answer or with a body that is
    // not an object).
    static QCoro::Task<PaginaLista> fetchHistorialVentasPaginado(qint64 idNegocio, int page, QString search,
                                                                 QString sortBy, bool ascending);
    // The query of that request (without "?"): the search percent-encoded and always present.
    static QString consultaHistorial(int page, const QString &search, const QString &sortBy, bool ascending);
};
