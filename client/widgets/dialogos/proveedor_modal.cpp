/*
 * Builds the supplier form and hands its framing, buttons and save flow to ficha_tercero. abrir()
 * creates the dialog from Opciones, which give either an existing supplier's JSON to edit or an
 * initial person type and invoicing flag for a new one. It also passes ficha_tercero a save
 * callback bound to QPointers. The static guardar() takes the missing-field text, the body, the id
 * and a key from the dialog, then lets ficha_tercero::guardar run the update or the create. The
 * identity block holds person type, NIT, name, location and address; this file adds the
 * e-invoicing switch and the sales contact.
 */
#include "widgets/dialogos/proveedor_modal.h"
#include "widgets/dialogos/ficha_tercero.h"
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
// The two explanations shown under the switch, one for each state.
const QString kExplicacionSi = QStringLiteral("El proveedor entrega su propia factura electrónica.");
const QString kExplicacionNo = QStringLiteral("Persona natural o régimen simplificado sin sistema de facturación: el negocio emitirá "
                                              "un documento soporte por cada compra a este proveedor.");
}

void ProveedorModal::show(QWidget *contexto, AlGuardar onSaved, AmbitoRaiz &ambito, Opciones opciones)
{
    // The task is discarded. The coroutine continues by itself after show() returns.
    abrir(contexto, std::move(onSaved), &ambito, std::move(opciones));
}

QCoro::Task<> ProveedorModal::abrir(QPointer<QWidget> contexto, AlGuardar onSaved, QPointer<AmbitoRaiz> ambito, Opciones opciones)
{
    // Both pointers are checked before anything is built, so a closed context or a gone scope
    // opens nothing.
    if (!contexto || !ambito)
        co_return;
    auto *m = new ProveedorModal(*ambito, std::move(opciones));
    QPointer<ProveedorModal> pm(m);
    co_await ficha_tercero::abrir(
        contexto, m,
        {.titulo = m->esEdicion() ? QStringLiteral("Editar proveedor") : QStringLiteral("Nuevo proveedor"),
         .subtitulo = m->esEdicion() ? FichaProveedor::fromJson(*m->proveedor_).nombreEmpresa() : QStringLiteral("Registrar proveedor en el catálogo"),
         .textoGuardar = m->esEdicion() ? QStringLiteral("Guardar cambios") : QStringLiteral("Registrar"),
         .nombreCancelar = QStringLiteral("cancelarProveedor"),
         .nombreGuardar = QStringLiteral("guardarProveedor"),
         .ancho = 560,
         .guardar = [pm, contexto, onSaved] { return guardar(pm, contexto, onSaved); }});
}

ProveedorModal::ProveedorModal(AmbitoRaiz &ambito, Opciones opciones, QWidget *parent)
    : QWidget(parent), ambito_(&ambito), proveedor_(std::move(opciones.proveedor))
{
    setObjectName(QStringLiteral("proveedorModal"));
    const std::optional<FichaProveedor> p = proveedor_ ? std::optional(FichaProveedor::fromJson(*proveedor_)) : std::nullopt;
    // An existing supplier keeps its stored flag. A new one starts from the flag given in the
    // options.
    obligado_ = p ? p->obligadoFacturar() : opciones.obligadoFacturarInicial;

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    const auto campo = [this](const QString &nombre, const QString &label, const QString &hint, const QString &valor) {
        return ficha_tercero::campo(this, nombre, label, hint, valor);
    };
    // Reads a key of the stored JSON as text. It gives empty text for a new supplier.
    const auto texto = [&p](const char *clave) { return p ? lectura::texto(p->json.value(QLatin1String(clave))) : QString(); };

    // Person type, NIT (locked once the supplier exists), name, location and address.
    identidad_.crear(this, col,
                     {.tipoPersona = p ? p->tipoPersona() : opciones.tipoPersonaInicial,
                      .identificacion = {.nombre = QStringLiteral("nit"), .hint = QStringLiteral("NIT con dígito de verificación"), .valor = texto("nit")},
                      .nombre = {.nombre = QStringLiteral("nombreEmpresa"), .hint = QStringLiteral("Nombre del proveedor"), .valor = texto("nombre_empresa")},
                      .departamento = p ? p->departamento().value_or(QString()) : QString(),
                      .ciudad = p ? p->ciudad().value_or(QString()) : QString(),
                      .direccion = {.nombre = QStringLiteral("direccionEmpresa"), .hint = QStringLiteral("Calle, Bodega, número..."),
                                    .valor = texto("direccion_empresa"), .label = QStringLiteral("DIRECCIÓN PRINCIPAL")},
                      .bloquearIdentificacion = esEdicion()});

    // Whether it invoices electronically.
    auto *panel = new PanelResaltable(this);
    // Kept so setObligado can turn the highlight on and off.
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
    // Switch changes go through setObligado, so the text and the highlight follow the switch.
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
    email_ = campo(QStringLiteral("vendedorEmail"), QStringLiteral("EMAIL PEDIDOS"), QStringLiteral("pedidos@distribuidora.com.co"),
                   texto("vendedor_email"));
    col->addLayout(ficha_tercero::filaContacto(telefono_, email_));

    // Run after every widget exists, so the switch, the explanation and the highlight match the
    // initial flag.
    setObligado(obligado_);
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
    // id_negocio is null when the scope is gone or auth holds no business id.
    b.insert(QStringLiteral("id_negocio"), idNegocio ? QJsonValue(*idNegocio) : QJsonValue(QJsonValue::Null));
    identidad_.escribir(b, {.identificacion = QStringLiteral("nit"), .nombre = QStringLiteral("nombre_empresa"),
                            .departamento = QStringLiteral("departamento_empresa"), .ciudad = QStringLiteral("ciudad_empresa"),
                            .direccion = QStringLiteral("direccion_empresa")});
    b.insert(QStringLiteral("vendedor_nombre"), vendedor_->text().trimmed());
    b.insert(QStringLiteral("vendedor_telefono"), telefono_->text().trimmed());
    // The order email is sent trimmed and lowercased.
    b.insert(QStringLiteral("vendedor_email"), email_->text().trimmed().toLower());
    b.insert(QStringLiteral("obligado_facturar"), obligado_);
    if (esEdicion())
        b.insert(QStringLiteral("id_proveedor"), proveedor_->value(QStringLiteral("id_proveedor")));
    return b;
}

QCoro::Task<> ProveedorModal::guardar(QPointer<ProveedorModal> modal, QPointer<QWidget> contexto, AlGuardar onSaved)
{
    if (!modal)
        co_return;
    // The missing-field text, the body and the id are all read before the first await, while the
    // dialog is known to exist.
    const QString faltan = modal->identidad_.faltan();
    const QJsonObject body = modal->cuerpo();
    const std::optional<qint64> id = modal->proveedor_ ? FichaProveedor::fromJson(*modal->proveedor_).idProveedor() : std::nullopt;
    // A key is requested only for a creation with nothing missing. An incomplete form or an update
    // never takes a key.
    const QString clave = faltan.isEmpty() && !id ? modal->intento_.clave(body) : QString();
    co_await ficha_tercero::guardar(
        modal.data(), contexto, faltan, body, [id, body, clave] { return id ? ProveedorService::actualizar(*id, body) : ProveedorService::crear(body, clave); },
        onSaved, QStringLiteral("No se pudo guardar el proveedor"));
}
