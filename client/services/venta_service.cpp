/*
 * Implements VentaService and the value types of its answers. Bodies are built by
 * SolicitudPrevisualizacion::toJson and cuerpoAbono, and each call goes out through ApiClient.
 * Answers are turned into values by the lectura helpers, VistaPreviaCobro, ResultadoCobro::desde,
 * ResultadoServicio or PaginaLista::desde. Nothing is kept between calls. previsualizarVenta is
 * previsualizar without its refusal text. Connection failures of a sale and of an instalment both
 * go through ResultadoServicio::textoConexion, with different text kinds.
 */
#include "services/venta_service.h"

#include "services/api_client.h"

#include "common/claves_venta.h"

namespace {
// A missing or unreadable amount reads as a default Dinero, so the withholding getters always
// return a value.
Dinero montoDe(const QJsonObject &o, QLatin1StringView clave)
{
    return Dinero::desdeJson(o.value(clave)).value_or(Dinero());
}

// A preview exists only when lectura::objeto accepts the answer for status 200.
std::optional<VistaPreviaCobro> vistaPrevia(const RespuestaApi &r)
{
    const std::optional<QJsonObject> o = lectura::objeto(r, 200);
    if (!o)
        return std::nullopt;
    return VistaPreviaCobro::fromJson(*o);
}

// Only an object counts. A null, an array or a missing key gives nothing, so consolidado and venta
// stay empty instead of holding an empty object.
std::optional<QJsonObject> objetoOpcional(const QJsonObject &o, QLatin1StringView clave)
{
    const QJsonValue v = o.value(clave);
    return v.isObject() ? std::optional<QJsonObject>(v.toObject()) : std::nullopt;
}
}

QJsonObject SolicitudPrevisualizacion::toJson() const
{
    // An absent customer or concept is sent as an explicit JSON null rather than left out, so the
    // body always carries these four keys.
    return QJsonObject{
        {clave_venta::kIdNegocio, idNegocio},
        {clave_venta::kIdCliente, idCliente ? QJsonValue(*idCliente) : QJsonValue(QJsonValue::Null)},
        {clave_venta::kConceptoRetencion, conceptoRetencion ? QJsonValue(*conceptoRetencion) : QJsonValue(QJsonValue::Null)},
        {clave_venta::kProductos, calculo_carrito::productosParaPayload(lineas)},
    };
}

std::optional<Dinero> VistaPreviaCobro::totalFinal() const
{
    // Only a JSON number is accepted. A total sent as a string, even a numeric one, gives nothing.
    const QJsonValue v = json.value(clave_venta::kTotalFinal);
    return v.isDouble() ? Dinero::desdeJson(v) : std::nullopt;
}

Dinero VistaPreviaCobro::valorRetencion() const { return montoDe(json, clave_venta::kValorRetencion); }
Dinero VistaPreviaCobro::valorReteiva() const { return montoDe(json, clave_venta::kValorReteiva); }
Dinero VistaPreviaCobro::valorReteica() const { return montoDe(json, clave_venta::kValorReteica); }

QList<QJsonObject> VistaPreviaCobro::retenciones() const
{
    return lectura::objetos(json.value(clave_venta::kRetenciones).toArray());
}

ResultadoCobro ResultadoCobro::conexion(const QString &detalle)
{
    ResultadoCobro r;
    r.sinRespuesta = true;
    r.mensaje = ResultadoServicio::textoConexion(TextoConexion::ErrorConServidor, detalle);
    return r;
}

ResultadoCobro ResultadoCobro::desde(const RespuestaApi &r)
{
    // No connection at all gives sinRespuesta, because the server may have stored the sale before
    // the answer was lost.
    if (!r.conectada())
        return conexion(r.error);
    const std::optional<QJsonObject> cuerpo = r.objeto();
    // A body that is not an object also counts as no answer, with the status in the detail. For
    // example, an HTML page with 502 ends in "(HTTP 502)".
    if (!cuerpo)
        return conexion(QStringLiteral("la respuesta del servidor no es válida (HTTP %1)").arg(r.status));
    ResultadoCobro c;
    // Success is decided by the status alone. The flags below are read on success and on failure
    // alike, so a refusal carrying `requiere_caja` still sets requiereCaja.
    c.success = r.status == 200 || r.status == 201;
    c.mensaje = lectura::primerTexto(*cuerpo, {QStringLiteral("mensaje"), QStringLiteral("error")});
    // A success without text keeps no message; only a failure gets the generic text.
    if (!c.mensaje && !c.success)
        c.mensaje = QStringLiteral("Error en la transacción");
    c.requiereCaja = lectura::esVerdadero(cuerpo->value(clave_venta::kRequiereCaja));
    c.clienteIncompleto = lectura::esVerdadero(cuerpo->value(clave_venta::kClienteIncompleto));
    c.camposFaltantes = cuerpo->value(clave_venta::kCamposFaltantes);
    c.idVenta = cuerpo->value(clave_venta::kIdVenta);
    c.consolidado = objetoOpcional(*cuerpo, clave_venta::kConsolidado);
    c.venta = objetoOpcional(*cuerpo, clave_venta::kVenta);
    c.idVentaGenerada = cuerpo->value(QStringLiteral("id_venta_generada"));
    c.codigoVentaGenerada = cuerpo->value(QStringLiteral("codigo_venta_generada"));
    return c;
}

QCoro::Task<Previsualizacion> VentaService::previsualizar(QJsonObject cuerpo)
{
    const RespuestaApi r = co_await ApiClient::post(QStringLiteral("/api/ventas/previsualizar"), cuerpo);
    Previsualizacion p{vistaPrevia(r), {}};
    // The refusal text is kept only for a 4xx other than 401. A 5xx, an authentication failure or
    // no answer leaves rechazo empty.
    if (!p.vista && r.status >= 400 && r.status < 500 && r.status != 401) {
        if (const std::optional<QJsonObject> o = r.objeto())
            p.rechazo = lectura::primerTexto(*o, {QStringLiteral("mensaje"), QStringLiteral("error")}).value_or(QString());
    }
    co_return p;
}

QCoro::Task<std::optional<VistaPreviaCobro>> VentaService::previsualizarVenta(QJsonObject cuerpo)
{
    co_return (co_await previsualizar(cuerpo)).vista;
}

QCoro::Task<std::optional<VistaPreviaCobro>> VentaService::previsualizarRuta(QString ruta, QJsonObject cuerpo)
{
    co_return vistaPrevia(co_await ApiClient::post(ruta, cuerpo));
}

QCoro::Task<ResultadoCobro> VentaService::registrarVenta(QJsonObject cuerpo, QString clave)
{
    // The third argument is left empty so that clave goes in as the fourth.
    const RespuestaApi r = co_await ApiClient::post(QStringLiteral("/api/ventas/registrar"), cuerpo, std::nullopt,
                                                    clave);
    co_return ResultadoCobro::desde(r);
}

QCoro::Task<std::optional<QJsonArray>> VentaService::fetchCuentasPorCobrar(qint64 idNegocio)
{
    co_return lectura::lista(co_await ApiClient::get(QStringLiteral("/api/ventas/cxc/") + QString::number(idNegocio)));
}

QJsonObject VentaService::cuerpoAbono(qint64 idCxc, const QString &metodoPago, Dinero monto)
{
    return {{QStringLiteral("id_cxc"), idCxc}, {QStringLiteral("monto"), monto.aJson()}, {QStringLiteral("metodo_pago"), metodoPago}};
}

QCoro::Task<ResultadoServicio> VentaService::registrarAbono(qint64 idCxc, QString metodoPago, Dinero monto, QString clave)
{
    const RespuestaApi r = co_await ApiClient::post(QStringLiteral("/api/ventas/cobrar"), cuerpoAbono(idCxc, metodoPago, monto), std::nullopt,
                                                    clave);
    const QString error = QStringLiteral("error");
    const std::optional<QJsonValue> v = r.json();
    // A missing or undecodable answer becomes a failure with its text under `error`. The status is
    // named only when the server did answer.
    if (!r.conectada() || !v) {
        const QString porque = r.conectada() ? QStringLiteral("la respuesta del servidor no es válida (HTTP %1)").arg(r.status) : r.error;
        co_return ResultadoServicio::fallo(ResultadoServicio::textoConexion(TextoConexion::ErrorDeConexion, porque), error);
    }
    const QJsonObject o = v->toObject();
    // Both are needed: a 200 whose `success` is false or absent is still a failure, carrying the
    // body's `error` text.
    if (r.status != 200 || !lectura::esVerdadero(o.value(QStringLiteral("success"))))
        co_return ResultadoServicio::fallo(lectura::primerTexto(o, {error}).value_or(QStringLiteral("No se pudo registrar el abono")), error);
    // The success object is rebuilt rather than passed on, so only success, mensaje and
    // nuevo_saldo reach the caller.
    co_return ResultadoServicio(QJsonObject{
        {QStringLiteral("success"), true},
        {QStringLiteral("mensaje"), lectura::primerTexto(o, {QStringLiteral("mensaje")}).value_or(QStringLiteral("Abono registrado con éxito"))},
        {QStringLiteral("nuevo_saldo"), o.value(QStringLiteral("nuevo_saldo"))}});
}

QCoro::Task<std::optional<QJsonArray>> VentaService::fetchHistorialAbonos(qint64 idCxc)
{
    co_return lectura::lista(co_await ApiClient::get(QStringLiteral("/api/ventas/cxc/abonos/") + QString::number(idCxc)));
}

QString VentaService::consultaHistorial(int page, const QString &search, const QString &sortBy, bool ascending)
{
    // The page, search, sort and direction go into ConsultaLista with the fixed page size.
    // manual() renders the query that is appended after '?'.
    return ConsultaLista{.pagina = page, .porPagina = kPorPaginaHistorial, .busqueda = search, .ordenarPor = sortBy,
                         .ascendente = ascending}
        .manual();
}

QCoro::Task<PaginaLista> VentaService::fetchHistorialVentasPaginado(qint64 idNegocio, int page, QString search, QString sortBy,
                                                                    bool ascending)
{
    const RespuestaApi r = co_await ApiClient::get(QStringLiteral("/api/ventas/historial/") + QString::number(idNegocio)
                                                   + QLatin1Char('?') + consultaHistorial(page, search, sortBy, ascending));
    // The same page size is given again so that the page is read with the 50 the query asked for.
    // Fallo::ConRed selects the failure kind that sets `error_red` when no answer came.
    co_return PaginaLista::desde(r, {.porPagina = kPorPaginaHistorial, .fallo = PaginaLista::Fallo::ConRed});
}
