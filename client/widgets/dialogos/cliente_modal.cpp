#include "widgets/dialogos/cliente_modal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "models/ficha_cliente.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/cliente_service.h"
#include "theme/app_theme.h"
#include "utils/moneda.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"
#include "widgets/shared/ubicacion_fields.h"

namespace {

class Divisor : public QWidget {
public:
    explicit Divisor(QWidget *p) : QWidget(p) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), OrvaneColors::c().borderSubtle); }
};

// A row with a label, a description under it and a switch at the right.
class FilaSwitch : public QWidget {
public:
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

QString textoDe(const std::optional<QJsonObject> &o, const QString &clave)
{
    if (!o)
        return {};
    const QJsonValue v = o->value(clave);
    return v.isString() ? v.toString() : QString();
}

QJsonValue nuloSiVacio(const QString &t)
{
    return t.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(t);
}

QCoro::Task<> nada()
{
    co_return;
}
}

QString ClienteModal::textoFaltantes(const QStringList &faltantes)
{
    return QStringLiteral("Faltan datos obligatorios: ") + faltantes.join(QStringLiteral(", "))
           + QStringLiteral(". La facturación electrónica los exige.");
}

void ClienteModal::show(QWidget *contexto, AlGuardar onSaved, AmbitoRaiz &ambito, std::optional<QJsonObject> cliente)
{
    abrir(contexto, std::move(onSaved), &ambito, std::move(cliente));
}

QCoro::Task<> ClienteModal::abrir(QPointer<QWidget> contexto, AlGuardar onSaved, QPointer<AmbitoRaiz> ambito,
                                  std::optional<QJsonObject> cliente)
{
    if (!contexto || !ambito)
        co_return;
    auto *m = new ClienteModal(*ambito, std::move(cliente));
    QPointer<ClienteModal> pm(m);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pm] {
                                          if (pm)
                                              AppModal::cerrar(pm, false);
                                      }});
    cancelar->setObjectName(QStringLiteral("cancelarCliente"));
    auto *guardarBoton = AppButton::primary(m->esEdicion() ? QStringLiteral("Guardar") : QStringLiteral("Registrar"),
                                            {.icono = QStringLiteral("check"), .onPressedAsync = [pm, contexto, onSaved] {
                                                 return pm ? guardar(pm, contexto, onSaved) : nada();
                                             }});
    guardarBoton->setObjectName(QStringLiteral("guardarCliente"));
    co_await AppModal::show(contexto, m->titulo(), m,
                            {.actions = {cancelar, guardarBoton}, .barrierDismissible = false, .subtitle = m->subtitulo(), .width = 520});
}

ClienteModal::ClienteModal(AmbitoRaiz &ambito, std::optional<QJsonObject> cliente, QWidget *parent)
    : QWidget(parent), ambito_(&ambito), cliente_(std::move(cliente))
{
    setObjectName(QStringLiteral("clienteModal"));
    const std::optional<FichaCliente> c = cliente_ ? std::optional(FichaCliente::fromJson(*cliente_)) : std::nullopt;
    tipoPersona_ = c ? c->tipoPersona() : QStringLiteral("juridica");
    departamento_ = c ? c->departamento().value_or(QString()) : QString();
    ciudad_ = c ? c->ciudad().value_or(QString()) : QString();
    retieneIva_ = c && c->retieneIva();
    retieneIca_ = c && c->retieneIca();

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);

    const auto campo = [this](const QString &nombre, const QString &label, const QString &hint, const QString &valor) {
        auto *f = new AppTextField(label, hint, this);
        f->setObjectName(nombre);
        f->setText(valor);
        return f;
    };

    // 1. Person type.
    tipo_ = new AppSegmented({{QStringLiteral("juridica"), QStringLiteral("Jurídica"), {}},
                              {QStringLiteral("natural"), QStringLiteral("Natural"), {}}},
                             this);
    tipo_->setObjectName(QStringLiteral("tipoPersona"));
    connect(tipo_, &AppSegmented::changed, this, [this](const QVariant &v) { setTipoPersona(v.toString()); });
    col->addWidget(tipo_);

    // 2-3. Identification (locked once the customer exists) and name.
    identificacion_ = campo(QStringLiteral("identificacion"), QStringLiteral("IDENTIFICACIÓN (CC / NIT) *"),
                            QStringLiteral("Número de documento, sin puntos ni guiones"), textoDe(cliente_, QStringLiteral("identificacion")));
    identificacion_->setEnabled(!esEdicion());
    col->addWidget(identificacion_);
    nombre_ = campo(QStringLiteral("nombre"), QStringLiteral("NOMBRE / RAZÓN SOCIAL *"), QStringLiteral("Nombre completo o empresa"),
                    textoDe(cliente_, QStringLiteral("nombre")));
    col->addWidget(nombre_);

    // 4. Department and municipality.
    departamentoCampo_ = new DepartamentoDropdown(QStringLiteral("DEPARTAMENTO"), this);
    municipioCampo_ = new MunicipioDropdown(QStringLiteral("MUNICIPIO"), this);
    connect(departamentoCampo_, &AppDropdownField::changed, this, [this](const QVariant &v) { setDepartamento(v.toString()); });
    connect(municipioCampo_, &AppDropdownField::changed, this, [this](const QVariant &v) { setCiudad(v.toString()); });
    auto *filaUbicacion = new QHBoxLayout;
    filaUbicacion->setSpacing(12);
    filaUbicacion->addWidget(departamentoCampo_, 1, Qt::AlignTop);
    filaUbicacion->addWidget(municipioCampo_, 1, Qt::AlignTop);
    col->addLayout(filaUbicacion);

    // 5. Address.
    direccion_ = campo(QStringLiteral("direccion"), QStringLiteral("DIRECCIÓN"), QStringLiteral("Calle, número..."),
                       textoDe(cliente_, QStringLiteral("direccion")));
    col->addWidget(direccion_);
    col->addWidget(new Divisor(this));

    // 7-8. Credit limit, telephone and e-mail.
    // The stored limit exactly (cents included), so that the box sends what it shows.
    cupo_ = campo(QStringLiteral("cupo"), QStringLiteral("CUPO DE CRÉDITO"), QStringLiteral("0"), moneda::textoCampo(c ? c->cupoCredito() : 0));
    cupo_->setKeyboardType(Qt::ImhDigitsOnly);
    cupo_->setInputFormatters({moneda::MonedaInputFormatter{}});
    col->addWidget(cupo_);
    telefono_ = campo(QStringLiteral("telefono"), QStringLiteral("TELÉFONO *"), QStringLiteral("300..."),
                      textoDe(cliente_, QStringLiteral("telefono")));
    telefono_->setKeyboardType(Qt::ImhDialableCharactersOnly);
    email_ = campo(QStringLiteral("email"), QStringLiteral("EMAIL *"), QStringLiteral("facturacion@empresa.com"),
                   textoDe(cliente_, QStringLiteral("email")));
    email_->setKeyboardType(Qt::ImhEmailCharactersOnly);
    auto *filaContacto = new QHBoxLayout;
    filaContacto->setSpacing(12);
    filaContacto->addWidget(telefono_, 1, Qt::AlignTop);
    filaContacto->addWidget(email_, 1, Qt::AlignTop);
    col->addLayout(filaContacto);
    col->addWidget(new Divisor(this));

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

    setTipoPersona(tipoPersona_);
    departamentoCampo_->setValue(departamento_.isEmpty() ? QVariant() : QVariant(departamento_));
    municipioCampo_->setDepartamento(departamento_);
    municipioCampo_->setValue(ciudad_.isEmpty() ? QVariant() : QVariant(ciudad_));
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

void ClienteModal::setTipoPersona(const QString &tipo)
{
    tipoPersona_ = tipo == QStringLiteral("natural") ? tipo : QStringLiteral("juridica");
    tipo_->setSelected(tipoPersona_);
}

void ClienteModal::setDepartamento(const QString &departamento)
{
    departamento_ = departamento;
    ciudad_.clear();
    departamentoCampo_->setValue(departamento);
    municipioCampo_->setDepartamento(departamento);
    municipioCampo_->setValue({});
}

void ClienteModal::setCiudad(const QString &ciudad)
{
    ciudad_ = ciudad;
    municipioCampo_->setValue(ciudad);
}

QStringList ClienteModal::faltantes() const
{
    QStringList f;
    const QList<QPair<AppTextField *, QString>> requeridos = {{nombre_, QStringLiteral("nombre o razón social")},
                                                             {identificacion_, QStringLiteral("número de documento")},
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
    const std::optional<qint64> idNegocio = ambito_ ? ambito_->auth().idNegocio() : std::nullopt;
    b.insert(QStringLiteral("id_negocio"), idNegocio ? QJsonValue(*idNegocio) : QJsonValue(QJsonValue::Null));
    b.insert(QStringLiteral("identificacion"), identificacion_->text().trimmed());
    b.insert(QStringLiteral("nombre"), nombre_->text().trimmed().toUpper());
    b.insert(QStringLiteral("tipo_persona"), tipoPersona_);
    b.insert(QStringLiteral("email"), email_->text().trimmed().toLower());
    b.insert(QStringLiteral("telefono"), telefono_->text().trimmed());
    b.insert(QStringLiteral("departamento"), nuloSiVacio(departamento_));
    b.insert(QStringLiteral("ciudad"), nuloSiVacio(ciudad_));
    b.insert(QStringLiteral("direccion"), direccion_->text().trimmed());
    b.insert(QStringLiteral("cupo_credito"), moneda::parseMonedaOCero(cupo_->text()));
    b.insert(QStringLiteral("retiene_iva"), retieneIva_);
    b.insert(QStringLiteral("retiene_ica"), retieneIca_);
    if (esEdicion())
        b.insert(QStringLiteral("id_cliente"), cliente_->value(QStringLiteral("id_cliente")));
    return b;
}

QCoro::Task<> ClienteModal::guardar(QPointer<ClienteModal> modal, QPointer<QWidget> contexto, AlGuardar onSaved)
{
    if (!modal)
        co_return;
    const QStringList faltan = modal->faltantes();
    if (!faltan.isEmpty()) {
        OrvaneToast::warning(modal, textoFaltantes(faltan));
        co_return;
    }
    const QJsonObject body = modal->cuerpo();
    // The toast needs a view of the window: the dialog, or the opener once it has closed.
    const std::optional<qint64> id = modal->cliente_ ? FichaCliente::fromJson(*modal->cliente_).idCliente() : std::nullopt;
    const QString clave = modal->intento_.clave(body);
    const ResultadoServicio r = id ? co_await ClienteService::actualizar(*id, body, clave) : co_await ClienteService::crear(body, clave);
    if (!contexto)
        co_return;
    if (r.exito()) {
        if (modal)
            AppModal::cerrar(modal, true);
        if (onSaved)
            onSaved(body);
        co_return;
    }
    QWidget *donde = modal ? static_cast<QWidget *>(modal) : contexto.data();
    OrvaneToast::error(donde, r.texto().isEmpty() ? QStringLiteral("No se pudo guardar el cliente") : r.texto());
}
