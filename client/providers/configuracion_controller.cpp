/*
 * Reads a business's record and settings, keeps the user's edits apart from what was read, saves
 * only the edits that differ, and builds the one-line summary shown for each settings row. cargar
 * reads the business first and its settings only if that read succeeded. A turn counter drops a
 * read that finishes after a newer one has started. editar accumulates values, cambios compares
 * them with the settings read, and guardar sends that difference and merges the answer back.
 * guardarValores and guardarCotizaciones replace any pending edits with their own values before
 * saving.
 */
#include "providers/configuracion_controller.h"

#include "models/lectura_json.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/logo_negocio_provider.h"
#include "services/auth_service.h"
#include "services/negocio_service.h"
#include "utils/moneda.h"

#include <QPointer>

#include <cmath>

namespace {
// Saving this key also updates the session's operating setting in guardar.
const QString kPermitirNegativo = QStringLiteral("inventario_permitir_negativo");

// Truncates toward zero after the read with its default, so 30.9 gives 30 and -2.5 gives -2.
double truncado(const QJsonObject &cfg, const QString &clave, double porDefecto)
{
    return std::trunc(config_negocio::numero(cfg, clave, porDefecto));
}
}

ConfiguracionController::ConfiguracionController(AmbitoRaiz &ambito, QObject *parent) : QObject(parent), ambito_(ambito) {}

// 0 stands for a session with no business, and cargar reads nothing for it.
qint64 ConfiguracionController::idNegocio() const
{
    return ambito_.auth().idNegocio().value_or(0);
}

bool ConfiguracionController::puedeEditar() const
{
    return ambito_.auth().esAdmin() || ambito_.auth().esSuper();
}

// ------------------------------------------------------------------ reading

QCoro::Task<> ConfiguracionController::cargar()
{
    const qint64 id = idNegocio();
    // Every call takes a new turn, so after each await a call that a newer one has overtaken finds
    // turno != turnoCarga_ and returns without touching any state.
    const int turno = ++turnoCarga_;
    if (id == 0) {
        // A session without a business has nothing to read: its rows show the defaults.
        carga_ = EstadoCarga::cargada();
        emit cambiado();
        co_return;
    }
    // yo becomes null if the controller is destroyed while a read is awaited, so members are
    // touched only after checking it.
    QPointer<ConfiguracionController> yo(this);
    carga_ = EstadoCarga::cargando();
    emit cambiado();
    const std::optional<QJsonObject> negocio = co_await NegocioService::fetchNegocio(id);
    if (!yo || turno != turnoCarga_)
        co_return;
    // Without the business record the settings are not requested, and the failure below names the
    // business read.
    const std::optional<QJsonObject> config = negocio ? co_await NegocioService::fetchConfig(id) : std::nullopt;
    if (!yo || turno != turnoCarga_)
        co_return;
    // On failure negocio_ and config_ keep whatever an earlier successful read left.
    if (!negocio || !config) {
        carga_ = EstadoCarga::fallida(!negocio ? QStringLiteral("No se pudo leer la información del negocio. Verifica tu conexión e inténtalo de nuevo.")
                                               : QStringLiteral("No se pudo leer la configuración del negocio. Verifica tu conexión e inténtalo de nuevo."));
        emit cambiado();
        co_return;
    }
    negocio_ = negocio;
    config_ = *config;
    carga_ = EstadoCarga::cargada();
    emit cambiado();
}

// Replaces only the business record; the settings and pending edits are untouched.
void ConfiguracionController::negocioGuardado(const QJsonObject &ficha)
{
    negocio_ = ficha;
    emit cambiado();
}

void ConfiguracionController::logoGuardado()
{
    ambito_.de<LogoNegocioNotifier>().invalidar();
}

// ------------------------------------------------------------------ editing

void ConfiguracionController::editar(const QJsonObject &valores)
{
    // A later value for the same key overwrites an earlier one; keys not in valores stay as they
    // were.
    for (auto it = valores.begin(); it != valores.end(); ++it)
        editados_.insert(it.key(), it.value());
}

// An edit whose key exists in config_ with the same value drops out. For example, config {a:1}
// with edits {a:1, b:2} gives {b:2}.
QJsonObject ConfiguracionController::cambios() const
{
    QJsonObject c;
    for (auto it = editados_.begin(); it != editados_.end(); ++it)
        if (!config_.contains(it.key()) || config_.value(it.key()) != it.value())
            c.insert(it.key(), it.value());
    return c;
}

// Clears the edits and the last save error; the settings read stay.
void ConfiguracionController::descartar()
{
    editados_ = {};
    errorGuardado_.reset();
}

QCoro::Task<ResultadoServicio> ConfiguracionController::guardar()
{
    // A second save while one is on its way is refused rather than queued.
    if (guardando_)
        co_return ResultadoServicio::fallo(QStringLiteral("Los cambios ya se están guardando"));
    const QJsonObject enviados = cambios();
    errorGuardado_.reset();
    // With nothing different, the edits are cleared and success is answered with the current
    // settings without any request.
    if (enviados.isEmpty()) {
        editados_ = {};
        co_return ResultadoServicio(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("config"), config_}});
    }
    QPointer<ConfiguracionController> yo(this);
    guardando_ = true;
    const ResultadoServicio r = co_await NegocioService::actualizarConfig(idNegocio(), enviados);
    if (!yo)
        co_return r;   // the screen went away: the answer is only the caller's
    guardando_ = false;
    // The edits stay after a failure, and guardando_ is already reset, so the user can retry; a
    // service failure with no text gets a generic one.
    if (!r.exito()) {
        errorGuardado_ = r.texto().isEmpty() ? QStringLiteral("No se pudo guardar la configuración") : r.texto();
        co_return r;
    }
    // The server's settings object, when present, replaces config_ whole; otherwise the sent
    // values are merged into the settings read.
    const QJsonValue guardada = r.valor(QStringLiteral("config"));
    if (guardada.isObject()) {
        config_ = guardada.toObject();
    } else {
        for (auto it = enviados.begin(); it != enviados.end(); ++it)
            config_.insert(it.key(), it.value());
    }
    // Only what was sent is forgotten: an edit typed while the save was on its way stays.
    for (auto it = enviados.begin(); it != enviados.end(); ++it)
        if (editados_.value(it.key()) == it.value())
            editados_.remove(it.key());
    // The session learns the saved value as it now stands in config_.
    if (enviados.contains(kPermitirNegativo))
        ambito_.auth().actualizarAjusteOperativo(config_negocio::activo(config_, kPermitirNegativo));
    emit cambiado();
    // The answer carries config_ as merged, so the caller sees the same settings as the
    // controller.
    ResultadoServicio ok = r;
    ok.insertar(QStringLiteral("config"), config_);
    co_return ok;
}

QCoro::Task<ResultadoServicio> ConfiguracionController::guardarValores(QJsonObject valores)
{
    if (guardando_)
        co_return ResultadoServicio::fallo(QStringLiteral("Los cambios ya se están guardando"));
    // Checked before descartar so a save in progress never has its edits cleared; only valores are
    // then saved.
    descartar();
    editar(valores);
    co_return co_await guardar();
}

QCoro::Task<ResultadoServicio> ConfiguracionController::guardarCotizaciones(QString dias, QString notas)
{
    bool ok = false;
    // Text that is not an integer falls back to 15: " 20 " gives 20, "abc" gives 15.
    int d = dias.trimmed().toInt(&ok);
    if (!ok)
        d = 15;
    co_return co_await guardarValores(
        {{QStringLiteral("cotizacion_validez_dias"), d}, {QStringLiteral("cotizacion_notas_default"), notas.trimmed()}});
}

QCoro::Task<ResultadoServicio> ConfiguracionController::cambiarPassword(QString actual, QString nueva, QString confirmar)
{
    // Both checks compare the texts as typed.
    if (nueva.isEmpty())
        co_return ResultadoServicio::fallo(QStringLiteral("La nueva contraseña es obligatoria"));
    if (nueva != confirmar)
        co_return ResultadoServicio::fallo(QStringLiteral("Las contraseñas no coinciden"));
    co_return co_await AuthService::cambiarPassword(actual, nueva);
}

// ------------------------------------------------------------------ summaries

QString ConfiguracionController::resumenNegocio() const
{
    // Shown before any business record has been read.
    if (!negocio_)
        return QStringLiteral("Razón social, contacto y ubicación");
    const QString n = config_negocio::textoDe(negocio_->value(QStringLiteral("nombre_negocio")));
    const QString nit = config_negocio::textoDe(negocio_->value(QStringLiteral("nit")));
    // An empty name or NIT shows as "-", for example "- · NIT -".
    return (n.isEmpty() ? QStringLiteral("-") : n) + QStringLiteral(" · NIT ") + (nit.isEmpty() ? QStringLiteral("-") : nit);
}

// Any mode other than the three named, including a missing one, gets the commerce text.
QString ConfiguracionController::resumenTipo(const QJsonObject &cfg)
{
    const QString m = config_negocio::modo(cfg);
    if (m == QStringLiteral("servicios"))
        return QStringLiteral("Servicios · el menú oculta Compras, Inventario y Ajuste de Inventario");
    if (m == QStringLiteral("comercio_servicios"))
        return QStringLiteral("Comercio y servicios · el menú muestra las dos ramas");
    if (m == QStringLiteral("restaurante"))
        return QStringLiteral("Restaurante · el menú muestra Salón y Cuentas de Mesa, y oculta Órdenes, Agenda y Contratos");
    return QStringLiteral("Comercio · el menú esconde la rama de Servicios");
}

QString ConfiguracionController::resumenVentas(const QJsonObject &cfg)
{
    return QStringLiteral("IVA ") + config_negocio::ivaTexto(cfg) + QStringLiteral(" · ")
           + QString::number(qint64(truncado(cfg, QStringLiteral("venta_dias_credito_default"), 30))) + QStringLiteral(" días crédito · ")
           + config_negocio::texto(cfg, QStringLiteral("venta_metodo_pago_default"), QStringLiteral("Efectivo"));
}

QString ConfiguracionController::resumenRetenciones(const QJsonObject &cfg)
{
    bool ok = false;
    // The rate is stored as text; a missing or unparseable value counts as 15, shown with up to 2
    // decimals.
    double t = config_negocio::texto(cfg, QStringLiteral("reteiva_tarifa"), QStringLiteral("15")).trimmed().toDouble(&ok);
    if (!ok)
        t = 15;
    return QStringLiteral("ReteIVA ") + moneda::formatearNumero(t, 0, 2) + QStringLiteral("% del IVA · ReteICA ")
           + (config_negocio::reteicaTransmite(cfg) ? QStringLiteral("se transmite a la DIAN")
                                                    : QStringLiteral("no se transmite a la DIAN todavía"));
}

QString ConfiguracionController::resumenCotizaciones(const QJsonObject &cfg)
{
    const bool notas = !config_negocio::texto(cfg, QStringLiteral("cotizacion_notas_default")).trimmed().isEmpty();
    return QString::number(qint64(truncado(cfg, QStringLiteral("cotizacion_validez_dias"), 15))) + QStringLiteral(" días de vigencia · ")
           + (notas ? QStringLiteral("con condiciones predefinidas") : QStringLiteral("sin condiciones predefinidas"));
}

QString ConfiguracionController::resumenImpresion(const QJsonObject &cfg)
{
    // Only the exact text "rollo" selects the roll format; any other value shows A4.
    const bool rollo = config_negocio::texto(cfg, QStringLiteral("doc_formato_default"), QStringLiteral("a4")) == QStringLiteral("rollo");
    return QStringLiteral("Formato ") + (rollo ? QStringLiteral("rollo 80mm") : QStringLiteral("A4"))
           + (config_negocio::texto(cfg, QStringLiteral("doc_pie_legal")).isEmpty() ? QString() : QStringLiteral(" · con pie legal"));
}

QString ConfiguracionController::resumenInventario(const QJsonObject &cfg)
{
    return config_negocio::activo(cfg, kPermitirNegativo) ? QStringLiteral("Permite vender sin existencias · el stock puede quedar negativo")
                                                          : QStringLiteral("La venta se detiene cuando no hay existencias");
}

QString ConfiguracionController::resumenCaja(const QJsonObject &cfg)
{
    return QStringLiteral("Base sugerida: ") + moneda::formatoMoneda(lectura::dinero(cfg.value(QStringLiteral("caja_base_sugerida"))));
}

QString ConfiguracionController::resumenDomicilio(const QJsonObject &cfg)
{
    // The stored service id, truncated, counts as configured when it is nonzero.
    return truncado(cfg, QStringLiteral("restaurante_id_servicio_domicilio"), 0) != 0
               ? QStringLiteral("Configurado · el cargo de envío se cobra con este servicio")
               : QString::fromUtf8("Sin configurar · el envío se cobra con el servicio «Cargo de envío», creado al primer cobro");
}
