#include "widgets/dialogos/proveedor_modal.h"
#include "widgets/dialogos/panel_resaltable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "models/ficha_proveedor.h"
#include "models/lectura_json.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/proveedor_service.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_fila_dato.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"
#include "widgets/shared/ubicacion_fields.h"

namespace {
const QString kExplicacionSi = QStringLiteral("El proveedor entrega su propia factura electrónica.");
const QString kExplicacionNo = QStringLiteral("Persona natural o régimen simplificado sin sistema de facturación: el negocio emitirá "
                                              "un documento soporte por cada compra a este proveedor.");

QJsonValue nuloSiVacio(const QString &t)
{
    return t.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(t);
}

QCoro::Task<> nada()
{
    co_return;
}
}

void ProveedorModal::show(QWidget *contexto, AlGuardar onSaved, AmbitoRaiz &ambito, Opciones opciones)
{
    abrir(contexto, std::move(onSaved), &ambito, std::move(opciones));
}

QCoro::Task<> ProveedorModal::abrir(QPointer<QWidget> contexto, AlGuardar onSaved, QPointer<AmbitoRaiz> ambito, Opciones opciones)
{
    if (!contexto || !ambito)
        co_return;
    auto *m = new ProveedorModal(*ambito, std::move(opciones));
    QPointer<ProveedorModal> pm(m);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pm] {
                                          if (pm)
                                              AppModal::cerrar(pm, false);
                                      }});
    cancelar->setObjectName(QStringLiteral("cancelarProveedor"));
    auto *guardarBoton = AppButton::primary(m->esEdicion() ? QStringLiteral("Guardar cambios") : QStringLiteral("Registrar"),
                                            {.icono = QStringLiteral("check"), .onPressedAsync = [pm, contexto, onSaved] {
                                                 return pm ? guardar(pm, contexto, onSaved) : nada();
                                             }});
    guardarBoton->setObjectName(QStringLiteral("guardarProveedor"));
    const QString titulo = m->esEdicion() ? QStringLiteral("Editar proveedor") : QStringLiteral("Nuevo proveedor");
    const QString subtitulo = m->esEdicion() ? FichaProveedor::fromJson(*m->proveedor_).nombreEmpresa()
                                             : QStringLiteral("Registrar proveedor en el catálogo");
    co_await AppModal::show(contexto, titulo, m,
                            {.actions = {cancelar, guardarBoton}, .barrierDismissible = false, .subtitle = subtitulo, .width = 560});
}

ProveedorModal::ProveedorModal(AmbitoRaiz &ambito, Opciones opciones, QWidget *parent)
    : QWidget(parent), ambito_(&ambito), proveedor_(std::move(opciones.proveedor))
{
    setObjectName(QStringLiteral("proveedorModal"));
    const std::optional<FichaProveedor> p = proveedor_ ? std::optional(FichaProveedor::fromJson(*proveedor_)) : std::nullopt;
    tipoPersona_ = p ? p->tipoPersona() : opciones.tipoPersonaInicial;
    departamento_ = p ? p->departamento().value_or(QString()) : QString();
    ciudad_ = p ? p->ciudad().value_or(QString()) : QString();
    obligado_ = p ? p->obligadoFacturar() : opciones.obligadoFacturarInicial;

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    const auto campo = [this](const QString &nombre, const QString &label, const QString &hint, const QString &valor) {
        auto *f = new AppTextField(label, hint, this);
        f->setObjectName(nombre);
        f->setText(valor);
        return f;
    };
    const auto texto = [&p](const char *clave) { return p ? lectura::texto(p->json.value(QLatin1String(clave))) : QString(); };

    // Person type.
    tipo_ = new AppSegmented({{QStringLiteral("juridica"), QStringLiteral("Jurídica"), {}},
                              {QStringLiteral("natural"), QStringLiteral("Natural"), {}}},
                             this);
    tipo_->setObjectName(QStringLiteral("tipoPersona"));
    connect(tipo_, &AppSegmented::changed, this, [this](const QVariant &v) { setTipoPersona(v.toString()); });
    col->addWidget(tipo_);

    // NIT (locked once the supplier exists) and name.
    nit_ = campo(QStringLiteral("nit"), QStringLiteral("NIT / IDENTIFICACIÓN FISCAL"), QStringLiteral("NIT con dígito de verificación"),
                 texto("nit"));
    nit_->setEnabled(!esEdicion());
    col->addWidget(nit_);
    nombre_ = campo(QStringLiteral("nombreEmpresa"), QStringLiteral("RAZÓN SOCIAL / NOMBRE COMERCIAL"), QStringLiteral("Nombre del proveedor"),
                    texto("nombre_empresa"));
    col->addWidget(nombre_);

    // Department and municipality.
    departamentoCampo_ = new DepartamentoDropdown(QStringLiteral("DEPARTAMENTO"), this);
    municipioCampo_ = new MunicipioDropdown(QStringLiteral("MUNICIPIO"), this);
    connect(departamentoCampo_, &AppDropdownField::changed, this, [this](const QVariant &v) { setDepartamento(v.toString()); });
    connect(municipioCampo_, &AppDropdownField::changed, this, [this](const QVariant &v) {
        ciudad_ = v.toString();
        municipioCampo_->setValue(ciudad_);
    });
    auto *filaUbicacion = new QHBoxLayout;
    filaUbicacion->setSpacing(12);
    filaUbicacion->addWidget(departamentoCampo_, 1, Qt::AlignTop);
    filaUbicacion->addWidget(municipioCampo_, 1, Qt::AlignTop);
    col->addLayout(filaUbicacion);

    direccion_ = campo(QStringLiteral("direccionEmpresa"), QStringLiteral("DIRECCIÓN PRINCIPAL"), QStringLiteral("Calle, Bodega, número..."),
                       texto("direccion_empresa"));
    col->addWidget(direccion_);

    // Whether it invoices electronically.
    auto *panel = new PanelResaltable(this);
    panelObligado_ = panel;
    panel->setObjectName(QStringLiteral("panelObligado"));
    auto *filaPanel = new QHBoxLayout(panel);
    filaPanel->setContentsMargins(16, 12, 16, 12);
    filaPanel->setSpacing(16);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    textos->addWidget(AppType::etiqueta(QStringLiteral("OBLIGADO A FACTURAR ELECTRÓNICAMENTE"), AppTextStyle::label, nullptr, panel));
    explicacion_ = AppType::etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::text2, panel);
    explicacion_->setObjectName(QStringLiteral("explicacionObligado"));
    explicacion_->setWordWrap(true);
    textos->addWidget(explicacion_);
    filaPanel->addLayout(textos, 1);
    obligadoSwitch_ = new AppSwitch(QString(), panel);
    obligadoSwitch_->setObjectName(QStringLiteral("obligadoFacturar"));
    connect(obligadoSwitch_, &AppSwitch::changed, this, [this](bool v) { setObligado(v); });
    filaPanel->addWidget(obligadoSwitch_, 0, Qt::AlignVCenter);
    col->addWidget(panel);

    // The sales contact.
    col->addWidget(new AppDivisor(this));
    col->addWidget(AppType::etiqueta(QStringLiteral("INFORMACIÓN DEL ASESOR COMERCIAL"), AppTextStyle::label, nullptr, this));
    vendedor_ = campo(QStringLiteral("vendedorNombre"), QStringLiteral("NOMBRE DEL CONTACTO"), QStringLiteral("Nombre del asesor"),
                      texto("vendedor_nombre"));
    col->addWidget(vendedor_);
    telefono_ = campo(QStringLiteral("vendedorTelefono"), QStringLiteral("TELÉFONO ASESOR"), QStringLiteral("300..."), texto("vendedor_telefono"));
    telefono_->setKeyboardType(Qt::ImhDialableCharactersOnly);
    email_ = campo(QStringLiteral("vendedorEmail"), QStringLiteral("EMAIL PEDIDOS"), QStringLiteral("pedidos@distribuidora.com.co"),
                   texto("vendedor_email"));
    email_->setKeyboardType(Qt::ImhEmailCharactersOnly);
    auto *filaContacto = new QHBoxLayout;
    filaContacto->setSpacing(12);
    filaContacto->addWidget(telefono_, 1, Qt::AlignTop);
    filaContacto->addWidget(email_, 1, Qt::AlignTop);
    col->addLayout(filaContacto);

    setTipoPersona(tipoPersona_);
    departamentoCampo_->setValue(departamento_.isEmpty() ? QVariant() : QVariant(departamento_));
    municipioCampo_->setDepartamento(departamento_);
    municipioCampo_->setValue(ciudad_.isEmpty() ? QVariant() : QVariant(ciudad_));
    setObligado(obligado_);
}

void ProveedorModal::setTipoPersona(const QString &tipo)
{
    tipoPersona_ = tipo == QStringLiteral("natural") ? tipo : QStringLiteral("juridica");
    tipo_->setSelected(tipoPersona_);
}

void ProveedorModal::setDepartamento(const QString &departamento)
{
    departamento_ = departamento;
    ciudad_.clear();
    departamentoCampo_->setValue(departamento);
    municipioCampo_->setDepartamento(departamento);
    municipioCampo_->setValue({});
}

void ProveedorModal::setObligado(bool obligado)
{
    obligado_ = obligado;
    obligadoSwitch_->setValue(obligado);
    explicacion_->setText(obligado ? kExplicacionSi : kExplicacionNo);
    panelObligado_->setResaltado(obligado);
}

QJsonObject ProveedorModal::cuerpo() const
{
    QJsonObject b;
    const std::optional<qint64> idNegocio = ambito_ ? ambito_->auth().idNegocio() : std::nullopt;
    b.insert(QStringLiteral("id_negocio"), idNegocio ? QJsonValue(*idNegocio) : QJsonValue(QJsonValue::Null));
    b.insert(QStringLiteral("nit"), nit_->text().trimmed());
    b.insert(QStringLiteral("nombre_empresa"), nombre_->text().trimmed().toUpper());
    b.insert(QStringLiteral("departamento_empresa"), nuloSiVacio(departamento_));
    b.insert(QStringLiteral("ciudad_empresa"), nuloSiVacio(ciudad_));
    b.insert(QStringLiteral("direccion_empresa"), direccion_->text().trimmed());
    b.insert(QStringLiteral("vendedor_nombre"), vendedor_->text().trimmed());
    b.insert(QStringLiteral("vendedor_telefono"), telefono_->text().trimmed());
    b.insert(QStringLiteral("vendedor_email"), email_->text().trimmed().toLower());
    b.insert(QStringLiteral("tipo_persona"), tipoPersona_);
    b.insert(QStringLiteral("obligado_facturar"), obligado_);
    if (esEdicion())
        b.insert(QStringLiteral("id_proveedor"), proveedor_->value(QStringLiteral("id_proveedor")));
    return b;
}

QCoro::Task<> ProveedorModal::guardar(QPointer<ProveedorModal> modal, QPointer<QWidget> contexto, AlGuardar onSaved)
{
    if (!modal)
        co_return;
    if (modal->nit_->text().trimmed().isEmpty() || modal->nombre_->text().trimmed().isEmpty()) {
        OrvaneToast::warning(modal, QStringLiteral("NIT y razón social son obligatorios"));
        co_return;
    }
    const QJsonObject body = modal->cuerpo();
    const std::optional<qint64> id = modal->proveedor_ ? FichaProveedor::fromJson(*modal->proveedor_).idProveedor() : std::nullopt;
    const ResultadoServicio r = id ? co_await ProveedorService::actualizar(*id, body)
                                   : co_await ProveedorService::crear(body, modal->intento_.clave(body));
    if (!contexto || !modal)
        co_return;
    if (r.exito()) {
        AppModal::cerrar(modal, true);
        if (onSaved)
            onSaved(body);
        co_return;
    }
    OrvaneToast::error(modal, r.texto().isEmpty() ? QStringLiteral("No se pudo guardar el proveedor") : r.texto());
}
