#include "widgets/dialogos/facturacion_config_modal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "services/facturacion_service.h"
#include "theme/app_theme.h"
#include "widgets/dialogos/config_negocio_modal.h"
#include "widgets/dialogos/resolucion_dian_modal.h"
#include "widgets/shared/app_aviso.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"

namespace {
QString claveOpcion(const QVariant &id)
{
    return id.typeId() == QMetaType::QString ? QStringLiteral("t:") + id.toString() : QStringLiteral("n:") + QString::number(id.toLongLong());
}

const QString kCatalogoRangos = QStringLiteral("numbering_ranges");
const QString kCatalogoNomina = QStringLiteral("numbering_ranges_nomina");

QLabel *texto(const QString &t, AppTextStyle estilo, QWidget *padre, const QString &nombre = {}, RolColor rol = nullptr)
{
    QLabel *l = AppType::etiqueta(t, estilo, rol, padre);
    l->setWordWrap(true);
    if (!nombre.isEmpty())
        l->setObjectName(nombre);
    return l;
}

AppTextField *campo(const QString &nombre, const QString &label, QWidget *padre, QVBoxLayout *col)
{
    auto *f = new AppTextField(label, QString(), padre);
    f->setObjectName(nombre);
    col->addWidget(f);
    return f;
}

// The three reads the dialog opens with: settings (nothing when the read failed) and both catalogues.
struct Lectura {
    std::optional<QJsonObject> config;
    QList<RangoNumeracion> rangos, nomina;
};

QCoro::Task<Lectura> leer(qint64 idNegocio)
{
    Lectura l;
    l.config = co_await FacturacionElectronicaService::fetchConfig(idNegocio);
    l.rangos = co_await FacturacionElectronicaService::catalogo(idNegocio, kCatalogoRangos);
    l.nomina = co_await FacturacionElectronicaService::catalogo(idNegocio, kCatalogoNomina);
    co_return l;
}
}

QString FacturacionConfigModal::panelProveedor()
{
    return QStringLiteral(ORVANE_PANEL_PROVEEDOR_FE);
}

QCoro::Task<> FacturacionConfigModal::show(QWidget *contexto, qint64 idNegocio, std::optional<QString> modo)
{
    QPointer<QWidget> c(contexto);
    const Lectura l = co_await leer(idNegocio);
    if (!c)
        co_return;
    auto *cuerpo = new FacturacionConfigBody(idNegocio, modo, l.config, l.rangos, l.nomina);
    co_await AppModal::show(c, QStringLiteral("Facturación electrónica"), cuerpo,
                            {.maxHeight = 820, .subtitle = QStringLiteral("Facturamos con Factus: cada negocio conecta su propia cuenta"),
                             .width = 520});
}

FacturacionConfigBody::FacturacionConfigBody(qint64 idNegocio, std::optional<QString> modo, std::optional<QJsonObject> config,
                                             QList<RangoNumeracion> rangos, QList<RangoNumeracion> nomina, QWidget *parent)
    : QWidget(parent), idNegocio_(idNegocio), modo_(std::move(modo)), config_(std::move(config)), rangos_(std::move(rangos)),
      nomina_(std::move(nomina))
{
    setObjectName(QStringLiteral("facturacionConfigBody"));
    raiz_ = new QVBoxLayout(this);
    raiz_->setContentsMargins(0, 0, 0, 0);
    contenido_ = config_ ? construirFormulario() : construirError();
    raiz_->addWidget(contenido_);
}

QString FacturacionConfigBody::aviso() const
{
    return aviso_ ? aviso_->texto() : QString();
}

QWidget *FacturacionConfigBody::construirError()
{
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("errorLectura"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(14);
    errorLectura_ = texto(QStringLiteral("No se pudo leer la configuración de facturación electrónica del servidor. Nada se guardará hasta "
                                         "que se pueda leer: revisa la conexión y vuelve a intentarlo."),
                          AppTextStyle::body, w, QStringLiteral("textoErrorLectura"));
    col->addWidget(errorLectura_);
    aviso_ = new AppAviso(AppAviso::Tono::advertencia, w);
    col->addWidget(aviso_);
    auto *botones = new QHBoxLayout;
    botones->setSpacing(10);
    auto *cerrar = AppButton::ghost(QStringLiteral("Cerrar"), {.onPressed = [this] { AppModal::cerrar(this); }});
    cerrar->setObjectName(QStringLiteral("cerrarFacturacion"));
    reintentar_ = AppButton::primary(QStringLiteral("Reintentar"), {.icono = QStringLiteral("arrow-clockwise"),
                                                                    .onPressedAsync = [this] { return reintentarLectura(); }});
    reintentar_->setObjectName(QStringLiteral("reintentarLectura"));
    botones->addWidget(cerrar, 1);
    botones->addWidget(reintentar_, 1);
    col->addLayout(botones);
    botonesOcupados_ = {reintentar_};
    return w;
}

QWidget *FacturacionConfigBody::construirFormulario()
{
    const ConfigFacturacion cfg{*config_};
    activa_ = cfg.activa();
    ambiente_ = cfg.ambiente();
    for (const DocumentoFE &d : documentosFE())
        elegidos_.insert(d.clave, cfg.rangoDe(d.clave));

    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("formularioFacturacion"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    activaFila_ = new FilaSwitch(QStringLiteral("Facturación electrónica activa"), QStringLiteral("Las ventas se emitirán ante la DIAN al registrarse"),
                                 activa_, w);
    activaFila_->setObjectName(QStringLiteral("feActiva"));
    connect(activaFila_, &FilaSwitch::changed, this, [this](bool v) {
        activa_ = v;
        activaFila_->interruptor()->setValue(v);
    });
    col->addWidget(activaFila_);

    ambienteCampo_ = new AppDropdownField(QStringLiteral("ENTORNO DE CONEXIÓN"), QStringLiteral("Selecciona..."), w);
    ambienteCampo_->setObjectName(QStringLiteral("feAmbiente"));
    ambienteCampo_->setOptions({{QStringLiteral("sandbox"), QStringLiteral("Pruebas (no genera facturas válidas ante la DIAN)")},
                                {QStringLiteral("produccion"), QStringLiteral("Producción (factura real, con validez ante la DIAN)")}});
    ambienteCampo_->setValue(ambiente_);
    connect(ambienteCampo_, &AppDropdownField::changed, this, [this](const QVariant &v) {
        ambiente_ = v;
        ambienteCampo_->setValue(v);
    });
    col->addWidget(ambienteCampo_);

    col->addSpacing(4);
    col->addWidget(texto(QStringLiteral("CREDENCIALES DE TU CUENTA FACTUS"), AppTextStyle::title, w));
    col->addWidget(texto(QStringLiteral("Estas credenciales se obtienen en el panel de Factus (") + FacturacionConfigModal::panelProveedor()
                             + QStringLiteral("), en la sección de credenciales de la API de tu cuenta. No hay ninguna por defecto: sin estos "
                                              "datos, la facturación electrónica no puede activarse."),
                         AppTextStyle::caption, w, QStringLiteral("ayudaCredenciales")));
    const bool completas = cfg.credencialesCompletas();
    email_ = campo(QStringLiteral("feEmail"), QStringLiteral("CORREO DE LA CUENTA FACTUS"), w, col);
    email_->setText(cfg.email());
    password_ = campo(QStringLiteral("fePassword"),
                      completas ? QStringLiteral("CONTRASEÑA DE LA CUENTA (déjala vacía para no cambiarla)") : QStringLiteral("CONTRASEÑA DE LA CUENTA"),
                      w, col);
    password_->setObscureText(true);
    clientId_ = campo(QStringLiteral("feClientId"), QStringLiteral("ID DE CLIENTE (Client ID)"), w, col);
    clientId_->setText(cfg.clientId());
    secreto_ = campo(QStringLiteral("feClientSecret"),
                     completas ? QStringLiteral("CLAVE SECRETA (Client Secret) — déjala vacía para no cambiarla")
                               : QStringLiteral("CLAVE SECRETA (Client Secret)"),
                     w, col);
    secreto_->setObscureText(true);

    col->addSpacing(4);
    col->addWidget(texto(QStringLiteral("RESOLUCIONES DIAN DE TU CUENTA"), AppTextStyle::title, w));
    textoResoluciones_ = texto(QString(), AppTextStyle::caption, w, QStringLiteral("textoResoluciones"));
    col->addWidget(textoResoluciones_);
    selectores_ = new QVBoxLayout;
    selectores_->setSpacing(12);
    col->addLayout(selectores_);
    auto *registrar = AppButton::ghost(QStringLiteral("¿No aparece tu resolución? Regístrala"),
                                       {.icono = QStringLiteral("plus"), .onPressedAsync = [this] { return registrarResolucion(); }});
    registrar->setObjectName(QStringLiteral("abrirRegistrarResolucion"));
    col->addWidget(registrar, 0, Qt::AlignLeft);

    municipio_ = campo(QStringLiteral("feMunicipio"), QStringLiteral("MUNICIPIO POR DEFECTO — CÓDIGO DANE (OPCIONAL)"), w, col);
    municipio_->setKeyboardType(Qt::ImhDigitsOnly);
    municipio_->setText(cfg.municipioDefecto());
    col->addWidget(texto(QStringLiteral("Normalmente déjalo vacío: el municipio sale de la ciudad que registró el negocio en su dirección, y el "
                                        "de cada cliente de la suya. Solo llénalo si necesitas forzar otro municipio para los documentos."),
                         AppTextStyle::caption, w));
    col->addWidget(texto(QStringLiteral("Factus no maneja documento equivalente POS: las ventas a un cliente identificado se emiten como factura "
                                        "electrónica; las ventas de mostrador a Consumidor final no se envían a la DIAN."),
                         AppTextStyle::caption, w, QStringLiteral("notaPos"), &OrvaneColors::text2));
    aviso_ = new AppAviso(AppAviso::Tono::neutro, w);
    col->addWidget(aviso_);

    auto *acciones = new QHBoxLayout;
    acciones->setSpacing(10);
    auto *probar = AppButton::ghost(QStringLiteral("Probar conexión"), {.icono = QStringLiteral("plugs-connected")});
    probar->setObjectName(QStringLiteral("probarConexion"));
    probar->setOnPressedAsync([this] { return this->probar(); });
    auto *sincronizar = AppButton::ghost(QStringLiteral("Sincronizar catálogos"), {.icono = QStringLiteral("arrows-clockwise")});
    sincronizar->setObjectName(QStringLiteral("sincronizarCatalogos"));
    sincronizar->setOnPressedAsync([this] { return this->sincronizar(); });
    acciones->addWidget(probar, 1);
    acciones->addWidget(sincronizar, 1);
    col->addSpacing(4);
    col->addLayout(acciones);

    auto *botones = new QHBoxLayout;
    botones->setSpacing(10);
    auto *cerrar = AppButton::ghost(QStringLiteral("Cerrar"), {.onPressed = [this] { AppModal::cerrar(this); }});
    cerrar->setObjectName(QStringLiteral("cerrarFacturacion"));
    guardar_ = AppButton::primary(QStringLiteral("Guardar"), {.onPressedAsync = [this] { return guardar(); }});
    guardar_->setObjectName(QStringLiteral("guardarFacturacion"));
    botones->addWidget(cerrar, 1);
    botones->addWidget(guardar_, 1);
    col->addLayout(botones);
    botonesOcupados_ = {registrar, probar, sincronizar, guardar_};
    pintarRangos();
    return w;
}

void FacturacionConfigBody::pintarRangos()
{
    textoResoluciones_->setText(!rangos_.isEmpty() ? QStringLiteral("La DIAN autoriza una resolución distinta para cada tipo de documento. Elige la "
                                                                    "que corresponde a cada uno; no son intercambiables.")
                                                   : QStringLiteral("Todavía no se han descargado las resoluciones de tu cuenta. Guarda las "
                                                                    "credenciales y pulsa \"Sincronizar catálogos\" para poder elegirlas aquí."));
    while (QLayoutItem *it = selectores_->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    for (const DocumentoFE &d : documentosFEDelModo(modo_)) {
        const QList<RangoNumeracion> &fuente = d.nomina ? nomina_ : rangos_;
        // Options are keyed by the id with its JSON type, so the integer 12 and the text "12" stay apart.
        OpcionesDropdown opciones;
        QHash<QString, QVariant> ids;
        for (const RangoNumeracion &r : fuente) {
            const QVariant id = r.id();
            if (!r.aplicaA(d) || !id.isValid())
                continue;
            const QString k = claveOpcion(id);
            // A later range with the same id replaces the earlier label.
            auto it = std::find_if(opciones.begin(), opciones.end(), [&k](const auto &o) { return o.first.toString() == k; });
            if (it != opciones.end())
                it->second = r.etiqueta();
            else
                opciones.append({k, r.etiqueta()});
            ids.insert(k, id);
        }
        const QVariant elegido = elegidos_.value(d.clave);
        if (elegido.isValid() && !ids.contains(claveOpcion(elegido))) {
            opciones.append({claveOpcion(elegido), QStringLiteral("Resolución ") + elegido.toString() + QStringLiteral(" (no está en tu cuenta)")});
            ids.insert(claveOpcion(elegido), elegido);
        }
        auto *f = new AppDropdownField(d.etiqueta, QStringLiteral("Elige la resolución"), contenido_ ? contenido_.data() : this);
        f->setObjectName(QStringLiteral("rango_") + d.clave);
        f->setDisabledHint(fuente.isEmpty() ? QStringLiteral("Sincroniza los catálogos para ver tus resoluciones")
                                            : QStringLiteral("Tu cuenta de Factus no tiene resolución para este documento"));
        f->setOptions(opciones);
        f->setValue(elegido.isValid() ? QVariant(claveOpcion(elegido)) : QVariant());
        connect(f, &AppDropdownField::changed, this, [this, f, ids, clave = d.clave](const QVariant &v) {
            elegidos_.insert(clave, ids.value(v.toString()));
            f->setValue(v);
        });
        selectores_->addWidget(f);
    }
}

QJsonObject FacturacionConfigBody::cuerpoGuardar() const
{
    QJsonObject b{{QStringLiteral("fe_activa"), activa_},
                  {QStringLiteral("fe_ambiente"), QJsonValue::fromVariant(ambiente_)},
                  {QStringLiteral("fe_client_id"), clientId_ ? clientId_->text().trimmed() : QString()},
                  {QStringLiteral("fe_email"), email_ ? email_->text().trimmed() : QString()}};
    for (const DocumentoFE &d : documentosFE())
        b.insert(d.clave, valorRango(d.clave, elegidos_.value(d.clave)));
    b.insert(QStringLiteral("fe_municipio_defecto"), municipio_ ? municipio_->text().trimmed() : QString());
    if (secreto_ && !secreto_->text().trimmed().isEmpty())
        b.insert(QStringLiteral("fe_client_secret"), secreto_->text().trimmed());
    if (password_ && !password_->text().trimmed().isEmpty())
        b.insert(QStringLiteral("fe_password"), password_->text().trimmed());
    return b;
}

void FacturacionConfigBody::setOcupado(bool ocupado)
{
    ocupado_ = ocupado;
    for (AppButton *b : std::as_const(botonesOcupados_))
        if (b)
            b->setEnabled(!ocupado);
}

QCoro::Task<> FacturacionConfigBody::accion(std::function<QCoro::Task<ResultadoServicio>()> operacion)
{
    if (ocupado_)
        co_return;
    QPointer<FacturacionConfigBody> yo(this);
    setOcupado(true);
    aviso_->setTexto({});
    const ResultadoServicio r = co_await operacion();
    if (!yo)
        co_return;   // the dialog was closed: the action completed without it
    setOcupado(false);
    aviso_->setTexto(r.texto());
}

QCoro::Task<> FacturacionConfigBody::guardar()
{
    if (ocupado_ || !config_)
        co_return;
    guardar_->setText(QStringLiteral("Guardando..."));
    QPointer<AppButton> boton(guardar_);
    co_await accion([id = idNegocio_, cuerpo = cuerpoGuardar()] { return FacturacionElectronicaService::guardarConfig(id, cuerpo); });
    if (boton)
        boton->setText(QStringLiteral("Guardar"));
}

QCoro::Task<> FacturacionConfigBody::probar()
{
    co_await accion([id = idNegocio_] { return FacturacionElectronicaService::probarConexion(id); });
}

QCoro::Task<> FacturacionConfigBody::releerCatalogos()
{
    QPointer<FacturacionConfigBody> yo(this);
    const QList<RangoNumeracion> rangos = co_await FacturacionElectronicaService::catalogo(idNegocio_, kCatalogoRangos);
    if (!yo)
        co_return;
    const QList<RangoNumeracion> nomina = co_await FacturacionElectronicaService::catalogo(idNegocio_, kCatalogoNomina);
    if (!yo)
        co_return;
    rangos_ = rangos;
    nomina_ = nomina;
    pintarRangos();
}

QCoro::Task<ResultadoServicio> FacturacionConfigBody::sincronizarYReleer(QPointer<FacturacionConfigBody> yo, qint64 idNegocio)
{
    const ResultadoServicio r = co_await FacturacionElectronicaService::sincronizarCatalogos(idNegocio);
    // The catalogues are read again whatever the synchronisation answered.
    if (yo)
        co_await yo->releerCatalogos();
    co_return r;
}

QCoro::Task<> FacturacionConfigBody::sincronizar()
{
    QPointer<FacturacionConfigBody> yo(this);
    co_await accion([yo, id = idNegocio_] { return sincronizarYReleer(yo, id); });
}

QCoro::Task<> FacturacionConfigBody::registrarResolucion()
{
    QPointer<FacturacionConfigBody> yo(this);
    const bool registrada = co_await ResolucionDianModal::show(this, idNegocio_);
    if (!registrada || !yo)
        co_return;
    co_await releerCatalogos();
    if (yo)
        yo->aviso_->setTexto(QStringLiteral("Resolución registrada. Ya puedes elegirla arriba."));
}

QCoro::Task<> FacturacionConfigBody::reintentarLectura()
{
    if (ocupado_ || config_)
        co_return;
    QPointer<FacturacionConfigBody> yo(this);
    setOcupado(true);
    aviso_->setTexto({});
    const Lectura l = co_await leer(idNegocio_);
    if (!yo)
        co_return;
    setOcupado(false);
    if (!l.config) {
        aviso_->setTexto(QStringLiteral("Todavía no se pudo leer la configuración. Vuelve a intentarlo en un momento."));
        co_return;
    }
    config_ = l.config;
    rangos_ = l.rangos;
    nomina_ = l.nomina;
    QWidget *viejo = contenido_;
    aviso_ = nullptr;
    reintentar_ = nullptr;
    errorLectura_ = nullptr;
    contenido_ = construirFormulario();
    raiz_->replaceWidget(viejo, contenido_);
    viejo->hide();
    viejo->deleteLater();
}
