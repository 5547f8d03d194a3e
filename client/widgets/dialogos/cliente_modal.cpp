/*
 * Builds the customer form for a new or existing customer and saves it through the shared
 * ficha_tercero helpers. show starts abrir, which creates a ClienteModal and opens it with
 * ficha_tercero::abrir, wiring the save action to guardar. The constructor fills the identity
 * block, credit limit, contact fields and the two withholding switches from the stored customer; a
 * new customer starts as "juridica" with both switches off. faltantes lists the required fields
 * left blank, and cuerpo turns the form into the request body. guardar combines the two, draws a
 * write key from intento_, and passes the missing-fields message and the create-or-update call to
 * ficha_tercero::guardar.
 */
#include "widgets/dialogos/cliente_modal.h"
#include "widgets/dialogos/ficha_tercero.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

#include "models/ficha_cliente.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/cliente_service.h"
#include "theme/app_theme.h"
#include "utils/moneda.h"
#include "widgets/shared/app_fila_dato.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"
#include "widgets/shared/ubicacion_fields.h"

namespace {

// A row with a label, a description under it and a switch at the right.
class FilaSwitch : public QWidget {
public:
    // The switch is moved into the row and sits at the right of the label and description. The
    // description wraps.
    FilaSwitch(const QString &label, const QString &descripcion, AppSwitch *interruptor, QWidget *p) : QWidget(p)
    {
        auto *fila = new QHBoxLayout(this);
        fila->setContentsMargins(0, 0, 0, 0);
        fila->setSpacing(16);
        auto *textos = new QVBoxLayout;
        textos->setSpacing(2);
        auto *l = AppType::etiqueta(label, AppTextStyle::title, nullptr, this);
        auto *d = AppType::etiqueta(descripcion, AppTextStyle::caption, &OrvaneColors::text3, this);
        d->setWordWrap(true);
        textos->addWidget(l);
        textos->addWidget(d);
        fila->addLayout(textos, 1);
        interruptor->setParent(this);
        fila->addWidget(interruptor, 0, Qt::AlignVCenter);
    }
};

// Returns an empty string when there is no customer or when the value is not a string, so a
// numeric "telefono" comes out blank.
QString textoDe(const std::optional<QJsonObject> &o, const QString &clave)
{
    if (!o)
        return {};
    const QJsonValue v = o->value(clave);
    return v.isString() ? v.toString() : QString();
}
}

QString ClienteModal::textoFaltantes(const QStringList &faltantes)
{
    // Example: {"teléfono", "correo electrónico"} gives "Faltan datos obligatorios: teléfono,
    // correo electrónico. La facturación electrónica los exige."
    return QStringLiteral("Faltan datos obligatorios: ") + faltantes.join(QStringLiteral(", "))
           + QStringLiteral(". La facturación electrónica los exige.");
}

void ClienteModal::show(QWidget *contexto, AlGuardar onSaved, AmbitoRaiz &ambito, std::optional<QJsonObject> cliente)
{
    // The returned task is not awaited. abrir keeps only QPointers, so it can tell when the
    // context or scope is gone while it waits.
    abrir(contexto, std::move(onSaved), &ambito, std::move(cliente));
}

QCoro::Task<> ClienteModal::abrir(QPointer<QWidget> contexto, AlGuardar onSaved, QPointer<AmbitoRaiz> ambito,
                                  std::optional<QJsonObject> cliente)
{
    // If the context or scope has already gone, no form is created.
    if (!contexto || !ambito)
        co_return;
    auto *m = new ClienteModal(*ambito, std::move(cliente));
    // The save lambda holds a QPointer, so a save after the form is destroyed finds null and does
    // nothing.
    QPointer<ClienteModal> pm(m);
    co_await ficha_tercero::abrir(contexto, m,
                                  {.titulo = m->titulo(),
                                   .subtitulo = m->subtitulo(),
                                   .textoGuardar = m->esEdicion() ? QStringLiteral("Guardar") : QStringLiteral("Registrar"),
                                   .nombreCancelar = QStringLiteral("cancelarCliente"),
                                   .nombreGuardar = QStringLiteral("guardarCliente"),
                                   .ancho = 520,
                                   .guardar = [pm, contexto, onSaved] { return guardar(pm, contexto, onSaved); }});
}

ClienteModal::ClienteModal(AmbitoRaiz &ambito, std::optional<QJsonObject> cliente, QWidget *parent)
    : QWidget(parent), ambito_(&ambito), cliente_(std::move(cliente))
{
    setObjectName(QStringLiteral("clienteModal"));
    // The customer JSON is parsed once; for a new customer c is empty, and each field falls back
    // to its blank default.
    const std::optional<FichaCliente> c = cliente_ ? std::optional(FichaCliente::fromJson(*cliente_)) : std::nullopt;
    // A new customer starts with both withholdings off.
    retieneIva_ = c && c->retieneIva();
    retieneIca_ = c && c->retieneIca();

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);

    const auto campo = [this](const QString &nombre, const QString &label, const QString &hint, const QString &valor) {
        return ficha_tercero::campo(this, nombre, label, hint, valor);
    };

    // 1-5. Person type, identification (locked once the customer exists), name, location and address.
    identidad_.crear(this, col,
                     {.tipoPersona = c ? c->tipoPersona() : QStringLiteral("juridica"),
                      .identificacion = {.nombre = QStringLiteral("identificacion"), .hint = QStringLiteral("Número de documento, sin puntos ni guiones"),
                                         .valor = textoDe(cliente_, QStringLiteral("identificacion"))},
                      .nombre = {.nombre = QStringLiteral("nombre"), .hint = QStringLiteral("Nombre completo o empresa"),
                                 .valor = textoDe(cliente_, QStringLiteral("nombre"))},
                      .departamento = c ? c->departamento().value_or(QString()) : QString(),
                      .ciudad = c ? c->ciudad().value_or(QString()) : QString(),
                      .direccion = {.nombre = QStringLiteral("direccion"), .hint = QStringLiteral("Calle, número..."),
                                    .valor = textoDe(cliente_, QStringLiteral("direccion")), .label = QStringLiteral("DIRECCIÓN")},
                      .bloquearIdentificacion = esEdicion(),
                      .marca = QStringLiteral(" *")});
    col->addWidget(new AppDivisor(this));

    // 7-8. Credit limit, telephone and e-mail.
    // The stored limit exactly (cents included), so that the box sends what it shows.
    cupo_ = campo(QStringLiteral("cupo"), QStringLiteral("CUPO DE CRÉDITO"), QStringLiteral("0"), moneda::textoCampo(c ? c->cupoCredito() : Dinero()));
    // The digits-only hint and the currency formatter shape what is typed; parseMoneda reads it
    // back in cuerpo.
    cupo_->setKeyboardType(Qt::ImhDigitsOnly);
    cupo_->setInputFormatters({moneda::MonedaInputFormatter{}});
    col->addWidget(cupo_);
    telefono_ = campo(QStringLiteral("telefono"), QStringLiteral("TELÉFONO *"), QStringLiteral("300..."),
                      textoDe(cliente_, QStringLiteral("telefono")));
    email_ = campo(QStringLiteral("email"), QStringLiteral("EMAIL *"), QStringLiteral("facturacion@empresa.com"),
                   textoDe(cliente_, QStringLiteral("email")));
    // Telephone and e-mail share one row, built by ficha_tercero.
    col->addLayout(ficha_tercero::filaContacto(telefono_, email_));
    col->addWidget(new AppDivisor(this));

    // 10-12. Tax data.
    auto *titulo = AppType::etiqueta(QStringLiteral("DATOS FISCALES"), AppTextStyle::label, nullptr, this);
    col->addWidget(titulo);
    auto *nota = AppType::etiqueta(QStringLiteral("En Colombia, quien COMPRA es quien retiene: si este cliente retiene, cada venta que "
                                                  "le hagas sale con ese valor ya descontado del total a cobrar."),
                                   AppTextStyle::caption, &OrvaneColors::text2, this);
    nota->setWordWrap(true);
    col->addWidget(nota);
    iva_ = new AppSwitch(QString(), this);
    iva_->setObjectName(QStringLiteral("retieneIva"));
    // retieneIva_ is the value cuerpo sends; the switch is set to match it.
    connect(iva_, &AppSwitch::changed, this, [this](bool v) {
        retieneIva_ = v;
        iva_->setValue(v);
    });
    col->addWidget(new FilaSwitch(QStringLiteral("Retiene ReteIVA"), QStringLiteral("Descuenta el 15% del IVA de cada compra que te hace"),
                                  iva_, this));
    ica_ = new AppSwitch(QString(), this);
    ica_->setObjectName(QStringLiteral("retieneIca"));
    connect(ica_, &AppSwitch::changed, this, [this](bool v) {
        retieneIca_ = v;
        ica_->setValue(v);
    });
    col->addWidget(new FilaSwitch(QStringLiteral("Retiene ReteICA"),
                                  QStringLiteral("Descuenta el impuesto municipal de Industria y Comercio, según la tarifa "
                                                 "configurada para su municipio y actividad"),
                                  ica_, this));

    // The switches are set from the stored flags only after both rows are built.
    iva_->setValue(retieneIva_);
    ica_->setValue(retieneIca_);
}

QString ClienteModal::titulo() const
{
    return esEdicion() ? QStringLiteral("Editar cliente") : QStringLiteral("Nuevo cliente");
}

QString ClienteModal::subtitulo() const
{
    return esEdicion() ? textoDe(cliente_, QStringLiteral("nombre")) : QStringLiteral("Registrar cliente en el catálogo");
}

QStringList ClienteModal::faltantes() const
{
    QStringList f;
    // Only these four fields are required. Person type, location and address are not checked, and
    // the list keeps this order.
    const QList<QPair<AppTextField *, QString>> requeridos = {{identidad_.nombre, QStringLiteral("nombre o razón social")},
                                                             {identidad_.identificacion, QStringLiteral("número de documento")},
                                                             {telefono_, QStringLiteral("teléfono")},
                                                             {email_, QStringLiteral("correo electrónico")}};
    for (const auto &[campo, etiqueta] : requeridos)
        if (campo->text().trimmed().isEmpty())
            f << etiqueta;
    return f;
}

QJsonObject ClienteModal::cuerpo() const
{
    QJsonObject b;
    // Without a scope, id_negocio is sent as null.
    const std::optional<qint64> idNegocio = ambito_ ? ambito_->auth().idNegocio() : std::nullopt;
    b.insert(QStringLiteral("id_negocio"), idNegocio ? QJsonValue(*idNegocio) : QJsonValue(QJsonValue::Null));
    identidad_.escribir(b, {.identificacion = QStringLiteral("identificacion"), .nombre = QStringLiteral("nombre"),
                            .departamento = QStringLiteral("departamento"), .ciudad = QStringLiteral("ciudad"), .direccion = QStringLiteral("direccion")});
    b.insert(QStringLiteral("email"), email_->text().trimmed().toLower());
    b.insert(QStringLiteral("telefono"), telefono_->text().trimmed());
    // A limit that does not parse is sent as zero.
    b.insert(QStringLiteral("cupo_credito"), moneda::parseMoneda(cupo_->text()).value_or(Dinero()).aJson());
    b.insert(QStringLiteral("retiene_iva"), retieneIva_);
    b.insert(QStringLiteral("retiene_ica"), retieneIca_);
    // Only an edit sends id_cliente, copied from the stored customer as it came.
    if (esEdicion())
        b.insert(QStringLiteral("id_cliente"), cliente_->value(QStringLiteral("id_cliente")));
    return b;
}

QCoro::Task<> ClienteModal::guardar(QPointer<ClienteModal> modal, QPointer<QWidget> contexto, AlGuardar onSaved)
{
    // The form may have been destroyed since the button was pressed.
    if (!modal)
        co_return;
    const QStringList faltan = modal->faltantes();
    // The body is built even when fields are missing; only the key and the message depend on
    // faltantes.
    const QJsonObject body = modal->cuerpo();
    // With no stored customer, id is empty and the call below creates instead of updating.
    const std::optional<qint64> id = modal->cliente_ ? FichaCliente::fromJson(*modal->cliente_).idCliente() : std::nullopt;
    // No write key is drawn while required fields are missing.
    const QString clave = faltan.isEmpty() ? modal->intento_.clave(body) : QString();
    // The call captures id, body and key by value, so it does not read the form again once it
    // runs.
    co_await ficha_tercero::guardar(
        modal.data(), contexto, faltan.isEmpty() ? QString() : textoFaltantes(faltan), body,
        [id, body, clave] { return id ? ClienteService::actualizar(*id, body, clave) : ClienteService::crear(body, clave); }, onSaved,
        QStringLiteral("No se pudo guardar el cliente"));
}
