/*
 * Runs the shared charge steps for the document screens. DisponibilidadFe reads the business's
 * invoicing settings once, and lets a later charge wait on its `leida` signal. pedir() checks the
 * register when a scope is given, asks the server for a preview, adds the withholding rows and
 * opens the charge dialog. The other functions handle a refused charge: a customer's data to
 * complete, a closed register, or a document already sold. claveCobro and concluirCobro keep the
 * idempotency key through the IntentoEscritura held by the screen. After each co_await, the
 * coroutines test a QPointer before touching the screen, which may have closed meanwhile.
 */
#include "screens/cobro_documento.h"

#include "models/config_facturacion.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/caja_provider.h"
#include "screens/cotizaciones_comun.h"
#include "services/facturacion_service.h"
#include "services/intento_escritura.h"
#include "services/venta_service.h"
#include "widgets/caja/caja_acciones.h"
#include "widgets/dialogos/cliente_modal.h"
#include "widgets/dialogos/cliente_search_field.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/orvane_toast.h"

#include <QCoroSignal>
#include <QPointer>

namespace cobro_documento {
QCoro::Task<> DisponibilidadFe::leer(qint64 idNegocio)
{
    // Set before the await, so a lista() called during the fetch waits for `leida` instead of
    // counting the settings as unread.
    leyendo_ = true;
    QPointer<DisponibilidadFe> yo(this);
    const std::optional<QJsonObject> config = co_await FacturacionElectronicaService::fetchConfig(idNegocio);
    if (!yo)
        co_return;
    // A failed fetch (nullopt) marks the settings unread and leaves disponible_ false; a fetched
    // config offers invoicing only when ofreceFacturacion() says so.
    sinLeer_ = !config.has_value();
    disponible_ = config && ConfigFacturacion{*config}.ofreceFacturacion();
    leida_ = true;
    // Emitted after every field is set, so a lista() resumed by it reads the final values.
    emit leida();
}

QCoro::Task<> DisponibilidadFe::lista()
{
    // Already read: nothing to wait for. No read started: nothing will ever emit `leida`, so the
    // settings count as unread and the call returns at once.
    if (leida_)
        co_return;
    if (!leyendo_) {
        sinLeer_ = true;
        co_return;
    }
    co_await qCoro(this, &DisponibilidadFe::leida);
}


QCoro::Task<std::optional<DatosCobro>> pedir(QWidget *pantalla, Cobro c)
{
    QPointer<QWidget> yo(pantalla);
    // A closed register is found before the charge is filled in, not after it is sent.
    if (c.ambito && !(co_await cajaAbiertaAntesDeCobrar(pantalla, *c.ambito, c.textoCajaCerrada)))
        co_return std::nullopt;
    if (!yo)
        co_return std::nullopt;
    // An empty body asks for the document's own preview; a failed preview leaves `previa` empty
    // and the total falls back to `c.respaldo`.
    const std::optional<VistaPreviaCobro> previa = co_await VentaService::previsualizarRuta(c.ruta, QJsonObject{});
    if (!yo)
        co_return std::nullopt;
    // A copy, so the withholding rows come after the document's own rows without changing `c`.
    QList<FilaResumenCobro> filas = c.filas;
    filas += modal_cobro::filasDeRetencion(previa);
    co_return co_await ModalCobro::show(yo, {.feDesconocida = c.feSinLeer,
                                             .feDisponible = c.feDisponible,
                                             .filas = filas,
                                             .subtitulo = c.subtitulo,
                                             .titulo = c.titulo,
                                             .total = modal_cobro::totalPrevisto(previa, c.respaldo),
                                             .sinCredito = c.sinCredito,
                                             .textoConfirmar = c.textoConfirmar});
}

QCoro::Task<> corregirCliente(QWidget *pantalla, AmbitoRaiz &ambito, QString mensaje, QString identificacion, std::function<void()> reintentar)
{
    // The toast always shows; only an identification leads on to the customer's dialog.
    OrvaneToast::warning(pantalla, mensaje);
    if (identificacion.isEmpty())
        co_return;
    QPointer<QWidget> yo(pantalla);
    QPointer<AmbitoRaiz> a(&ambito);
    const std::optional<QJsonObject> cliente = co_await ClienteSearchField::buscarClienteUnico(a, identificacion);
    // Nothing opens when the search finds no single customer, or when the screen or scope closed
    // during the search.
    if (!yo || !a || !cliente)
        co_return;
    // The saved customer object is ignored; only the retry runs.
    ClienteModal::show(yo, [reintentar](const QJsonObject &) { reintentar(); }, *a, *cliente);
}

namespace {
// "Caja cerrada" with `texto`: "Ahora no", or "Abrir caja" and the open-register dialog. True when the
// user holds an open shift once it closes.
QCoro::Task<bool> preguntarAbrirCaja(QPointer<QWidget> yo, QPointer<AmbitoRaiz> a, QString texto)
{
    const bool abrir = co_await cotizaciones::preguntar(yo, {.titulo = QStringLiteral("Caja cerrada"),
                                                             .icono = QStringLiteral("cash-register"),
                                                             .texto = texto,
                                                             .cancelar = QStringLiteral("Ahora no"),
                                                             .aceptar = QStringLiteral("Abrir caja"),
                                                             .iconoAceptar = QStringLiteral("lock-open")});
    // "Ahora no" or a closed screen ends here with false, and the open-register dialog is skipped.
    if (!yo || !a || !abrir)
        co_return false;
    co_await caja_acciones::abrirCajaModal(yo, *a);
    // Read after the open-register dialog closes: true only when the state now holds a register.
    co_return yo && a && a->caja().state().caja.has_value();
}

// The register state read again.
QCoro::Task<> leerCaja(AmbitoRaiz &ambito)
{
    // Without a business id nothing is reloaded, and the state stays as it was.
    if (const std::optional<qint64> n = ambito.auth().idNegocio())
        co_await ambito.caja().cargar(*n);
}


// The register read again, then "Caja cerrada" (at once when the server refused; before a charge,
// only while the state read says it is closed).
QCoro::Task<bool> leerYPreguntar(QWidget *pantalla, AmbitoRaiz &ambito, QString texto, bool antesDeCobrar)
{
    QPointer<QWidget> yo(pantalla);
    QPointer<AmbitoRaiz> a(&ambito);
    co_await leerCaja(ambito);
    if (!yo || !a)
        co_return false;
    // Before a charge, an open register skips the question. After a refusal (`antesDeCobrar`
    // false), the question shows even when the local state still says open.
    if (antesDeCobrar && a->caja().state().caja)
        co_return true;
    co_return co_await preguntarAbrirCaja(yo, a, texto);
}
}

QCoro::Task<bool> abrirCajaParaReintentar(QWidget *pantalla, AmbitoRaiz &ambito, QString texto)
{
    return leerYPreguntar(pantalla, ambito, std::move(texto), false);
}

QCoro::Task<bool> cajaAbiertaAntesDeCobrar(QWidget *pantalla, AmbitoRaiz &ambito, QString texto)
{
    return leerYPreguntar(pantalla, ambito, std::move(texto), true);
}

QCoro::Task<> avisarYaVendido(QWidget *pantalla, QString titulo, QString hecho, QString codigo)
{
    // With codigo "123" the text ends ", en la venta 123. Puedes buscarla en el historial de
    // ventas." and the subtitle reads "Venta 123". An empty codigo gives "<hecho> en una venta."
    // with no subtitle.
    QWidget *cuerpo = cotizaciones::iconoYTexto(QStringLiteral("info"), &OrvaneColors::info,
                                                codigo.isEmpty() ? hecho + QStringLiteral(" en una venta.")
                                                                 : hecho + QStringLiteral(", en la venta ") + codigo
                                                                       + QStringLiteral(". Puedes buscarla en el historial de ventas."),
                                                QStringLiteral("textoAviso"));
    // The button holds a QPointer to the body, so a press after the body is destroyed does
    // nothing.
    QPointer<QWidget> c(cuerpo);
    auto *entendido = AppButton::primary(QStringLiteral("Entendido"), {.onPressed = [c] {
                                             if (c)
                                                 AppModal::cerrar(c);
                                         }});
    co_await AppModal::show(pantalla, titulo, cuerpo,
                            {.actions = {entendido}, .subtitle = codigo.isEmpty() ? QString() : QStringLiteral("Venta ") + codigo, .width = 440});
}

QString claveCobro(QWidget *pantalla, qint64 idDocumento, const QJsonObject &cuerpo)
{
    // The key is drawn from the document id and the body together; the same pair on the same
    // screen gives the same key.
    return IntentoEscritura::de(pantalla).clave(QJsonObject{{QStringLiteral("documento"), idDocumento}, {QStringLiteral("cobro"), cuerpo}});
}

void concluirCobro(QWidget *pantalla)
{
    // Called only after a successful charge, to end the attempt the screen kept.
    IntentoEscritura::de(pantalla).concluir();
}
}
