/*
 * Builds the sale registration request from what the point of sale lends through Punto at the
 * moment of the call, sends it through the replaceable registrar service with the key
 * IntentoEscritura gives for that body, and turns the answer into the next step. A success closes
 * the attempt, empties the sale, shows a toast and prints the receipt after the event loop turns;
 * an incomplete customer opens the customer editor and sends again; a closed register reloads the
 * register and runs its guard; no answer asks whether to retry; anything else is an error toast.
 * ocupado_ refuses overlapping registrations, and a QPointer is checked after every await because
 * the object or the screen can be destroyed while suspended.
 */
#include "widgets/ventas/registro_venta.h"

#include "common/claves_tercero.h"
#include "common/claves_venta.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/caja_provider.h"
#include "providers/logo_negocio_provider.h"
#include "theme/app_theme.h"
#include "utils/export/error_exportacion.h"
#include "utils/moneda.h"
#include "widgets/shared/app_button.h"
#include "widgets/dialogos/cliente_modal.h"
#include "widgets/dialogos/cliente_search_field.h"
#include "widgets/shared/orvane_toast.h"

#include <QCoroTimer>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace {
// An already finished task with no logo, for when the ambito has been destroyed.
QCoro::Task<std::optional<QByteArray>> sinLogo()
{
    co_return std::nullopt;
}

// Resumes on the next turn of the event loop (after the next frame has been drawn).
QCoro::Task<> siguienteVuelta()
{
    // The timer lives in the coroutine frame, so it survives the suspension; a single-shot 0 ms
    // timer fires only once control is back in the event loop.
    QTimer t;
    t.setSingleShot(true);
    t.start(0);
    co_await t;
}
}

// Without a parent it is parented to the screen and goes away with it. Each service left empty is
// filled with its default, so tests can replace any one of them alone.
RegistroVenta::RegistroVenta(AmbitoRaiz &ambito, QWidget *pantalla, Punto punto, Servicios servicios, QObject *parent)
    : QObject(parent ? parent : pantalla), ambito_(&ambito), pantalla_(pantalla), punto_(std::move(punto)), servicios_(std::move(servicios))
{
    if (!servicios_.registrar)
        servicios_.registrar = &VentaService::registrarVenta;
    if (!servicios_.imprimir)
        servicios_.imprimir = &ReciboVentaPdf::imprimir;
    if (!servicios_.logo)
        servicios_.logo = [a = ambito_]() -> QCoro::Task<std::optional<QByteArray>> {
            return a ? logoParaImprimir(*a) : sinLogo();
        };
}

QJsonObject RegistroVenta::cuerpo(const CobroConfirmado &cobro) const
{
    // Without a session id_negocio is 0 and id_usuario gets an undefined QJsonValue, which
    // QJsonObject::insert treats as removing the key, so the body has no id_usuario.
    const SesionActual &sesion = ambito_->auth().state();
    QJsonObject b;
    b.insert(clave_venta::kIdNegocio, sesion ? QJsonValue(sesion->idNegocio().value_or(0)) : QJsonValue(0));
    b.insert(clave_venta::kIdUsuario, sesion ? sesion->json.value(QStringLiteral("id_usuario")) : QJsonValue());
    const std::optional<QJsonObject> cliente = punto_.cliente ? punto_.cliente() : std::nullopt;
    // With no customer, id_cliente is sent as an explicit JSON null rather than left out.
    b.insert(clave_venta::kIdCliente, cliente ? cliente->value(clave_cliente::kIdCliente) : QJsonValue(QJsonValue::Null));
    b.insert(clave_venta::kMetodoPago, cobro.metodoPago);
    b.insert(clave_venta::kTipoVenta, cobro.tipoVenta);
    // Credit days of 0 or less, or none, leave dias_credito out of the body.
    if (cobro.diasCredito && *cobro.diasCredito > 0)
        b.insert(clave_venta::kDiasCredito, *cobro.diasCredito);
    // Change goes only together with the cash received; a change without cash received is not
    // sent.
    if (cobro.efectivoRecibido) {
        b.insert(clave_venta::kEfectivoRecibido, cobro.efectivoRecibido->aJson());
        if (cobro.cambio)
            b.insert(clave_venta::kCambio, cobro.cambio->aJson());
    }
    const QJsonValue concepto = punto_.concepto ? punto_.concepto() : QJsonValue();
    // Anything other than a string code, such as null or a number, is sent as null.
    b.insert(clave_venta::kConceptoRetencion, concepto.isString() ? concepto : QJsonValue(QJsonValue::Null));
    b.insert(clave_venta::kFacturarElectronicamente, cobro.facturarElectronicamente);
    // An empty payment list is treated like none and pagos is left out.
    if (cobro.pagos && !cobro.pagos->isEmpty()) {
        QJsonArray pagos;
        for (const FormaPago &p : *cobro.pagos)
            pagos.append(p.toJson());
        b.insert(clave_venta::kPagos, pagos);
    }
    // The cart is read when the body is built, so a retry carries the cart as it is then.
    b.insert(clave_venta::kProductos, punto_.productos ? punto_.productos() : QJsonArray());
    return b;
}

void RegistroVenta::setOcupado(bool v)
{
    // ocupadoCambiado is emitted only on a real change.
    if (ocupado_ == v)
        return;
    ocupado_ = v;
    emit ocupadoCambiado(v);
}

QCoro::Task<> RegistroVenta::finalizar(CobroConfirmado cobro)
{
    // A refused call returns at once: it does not mark busy and does not emit atendida.
    if (ocupado_ || !ambito_ || !ambito_->auth().haySesion())
        co_return;
    QPointer<RegistroVenta> yo(this);
    setOcupado(true);
    const QJsonObject cuerpo = this->cuerpo(cobro);
    // The key is asked for with the body just built, so an identical body gets the key of the
    // earlier attempt and a changed one a new key.
    const ResultadoCobro r = co_await servicios_.registrar(cuerpo, intento_.clave(cuerpo));
    if (!yo)
        co_return;
    bool reintentar = false;

    // The service's generic text is swapped for a clearer message; any other server message is
    // shown as it came.
    if (r.clienteIncompleto) {
        // The server's own words when it gave some, not the service's generic failure text.
        const bool propio = r.mensaje && *r.mensaje != QStringLiteral("Error en la transacción");
        // Without a screen nothing is shown or retried, but the answer still counts as handled
        // below.
        if (pantalla_)
            corregirClienteYReintentar(propio ? *r.mensaje : QStringLiteral("Faltan datos del cliente para poder facturar."), cobro);
    } else if (r.success) {
        // The next charge is a new sale, even with the same cart.
        intento_.concluir();
        if (punto_.ventaRegistrada)
            punto_.ventaRegistrada();
        if (pantalla_) {
            QString texto = QStringLiteral("Venta guardada correctamente");
            if (r.consolidado)
                texto += QStringLiteral(" · Total: ") +
                         moneda::formatoMoneda(Dinero::desdeJson(r.consolidado->value(clave_venta::kTotalFinal)).value_or(Dinero()).pesos());
            OrvaneToast::success(pantalla_, texto);
        }
        // The print task is not awaited: it suspends at once in siguienteVuelta, so finalizar
        // clears ocupado and emits atendida while printing goes on afterwards.
        if (cobro.imprimir && r.venta)
            imprimirRecibo(*r.venta, cobro);
    } else if (r.requiereCaja) {
        co_await recargarCaja();
        if (!yo)
            co_return;
    } else if (r.sinRespuesta && pantalla_) {
        // The sale may be registered already; sent again, the same body goes with the same key
        // and the server answers with the sale it has instead of registering a second one.
        reintentar = co_await preguntarReintento(pantalla_, r.mensaje.value_or(QString()));
        if (!yo)
            co_return;
    } else if (pantalla_) {
        OrvaneToast::error(pantalla_, r.mensaje.value_or(QStringLiteral("Error")));
    }
    // Busy is cleared and atendida emitted before a retry, otherwise the recursive finalizar would
    // find ocupado_ true and return without sending.
    setOcupado(false);
    emit atendida(r);
    if (reintentar)
        co_await finalizar(std::move(cobro));
}

QCoro::Task<bool> RegistroVenta::preguntarReintento(QWidget *contexto, QString detalle)
{
    return confirmar_venta::preguntar(
        contexto,
        {.titulo = QStringLiteral("Sin respuesta del servidor"),
         .subtitulo = QStringLiteral("No se sabe si la venta quedó registrada"),
         .aviso = QStringLiteral("La venta pudo quedar registrada. «Reintentar» la envía otra vez con los mismos datos y el servidor "
                                 "no la registra dos veces. Si cierras, el carrito se conserva."),
         .detalle = [detalle](QWidget *cuerpo, QVBoxLayout *col) {
             // An empty detail adds nothing to the dialog.
             if (detalle.isEmpty())
                 return;
             auto *d = AppType::etiqueta(detalle, AppTextStyle::caption, &OrvaneColors::text2, cuerpo);
             d->setObjectName(QStringLiteral("detalleSinRespuesta"));
             d->setWordWrap(true);
             col->addWidget(d);
         },
         .no = {QStringLiteral("Cerrar"), QStringLiteral("cerrarSinRespuesta")},
         .si = {QStringLiteral("Reintentar"), QStringLiteral("reintentarVenta"), QStringLiteral("arrow-clockwise")}});
}

QCoro::Task<> RegistroVenta::recargarCaja()
{
    QPointer<RegistroVenta> yo(this);
    // The register is reloaded only with a session; the guard runs only if this object and the
    // screen outlived the reload.
    if (ambito_ && ambito_->auth().haySesion())
        co_await ambito_->caja().cargar(ambito_->auth().idNegocio().value_or(0));
    if (yo && pantalla_ && punto_.exigeCajaAbierta)
        punto_.exigeCajaAbierta();
}

void RegistroVenta::corregirClienteYReintentar(const QString &mensaje, const CobroConfirmado &cobro)
{
    OrvaneToast::warning(pantalla_, mensaje);
    // Without a chosen customer, or once the ambito is gone, only the warning shows and nothing is
    // retried.
    const std::optional<QJsonObject> cliente = punto_.cliente ? punto_.cliente() : std::nullopt;
    if (!cliente || !ambito_)
        return;
    QPointer<RegistroVenta> yo(this);
    ClienteModal::show(
        pantalla_,
        [yo, cobro](const QJsonObject &guardado) {
            if (yo)
                yo->reintentarConCliente(guardado.value(QStringLiteral("identificacion")).toVariant().toString(), cobro);
        },
        *ambito_, *cliente);
}

QCoro::Task<> RegistroVenta::reintentarConCliente(QString identificacion, CobroConfirmado cobro)
{
    QPointer<RegistroVenta> yo(this);
    // A unique match is handed back to the point of sale so the next body carries its id; without
    // a match the retry still goes out with the customer already chosen.
    const std::optional<QJsonObject> encontrado = co_await ClienteSearchField::buscarClienteUnico(ambito_, identificacion);
    if (!yo || !pantalla_)
        co_return;
    if (encontrado && punto_.elegirCliente)
        punto_.elegirCliente(*encontrado);
    // The retry goes through finalizar, so it is refused while another registration is busy.
    co_await finalizar(cobro);
}

QCoro::Task<> RegistroVenta::imprimirRecibo(QJsonObject venta, CobroConfirmado cobro)
{
    QPointer<RegistroVenta> yo(this);
    QPointer<QWidget> pantalla = pantalla_;
    // Waiting one loop turn lets the success toast and the emptied sale be drawn before the print
    // dialog opens.
    co_await siguienteVuelta();
    if (!yo || !pantalla)
        co_return;
    // Both export errors and standard exceptions end as a warning toast with their text; only the
    // screen still existing is required to show it.
    try {
        const std::optional<QByteArray> logo = co_await servicios_.logo();
        if (!yo || !pantalla)
            co_return;
        // The session is read at print time; without one the receipt gets an empty session object.
        const SesionActual sesion = ambito_ ? ambito_->auth().state() : SesionActual();
        co_await servicios_.imprimir(venta, sesion ? sesion->json : QJsonObject(), logo,
                                     {.efectivoRecibido = cobro.efectivoRecibido, .cambio = cobro.cambio}, pantalla);
    } catch (const ErrorExportacion &e) {
        if (pantalla)
            OrvaneToast::warning(pantalla, QStringLiteral("No se pudo abrir la impresión del recibo: ") + e.texto());
    } catch (const std::exception &e) {
        if (pantalla)
            OrvaneToast::warning(pantalla, QStringLiteral("No se pudo abrir la impresión del recibo: ") + QString::fromUtf8(e.what()));
    }
}
