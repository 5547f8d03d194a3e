#include "widgets/dialogos/negocio_modal.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "services/negocio_service.h"
#include "theme/orvane_colors.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"
#include "widgets/shared/ubicacion_fields.h"

namespace {
QCoro::Task<> nada()
{
    co_return;
}

QString textoDe(const QJsonObject &o, const QString &clave)
{
    return config_negocio::textoDe(o.value(clave));
}

}

void NegocioModal::show(QWidget *contexto, QJsonObject negocio, AlGuardar alGuardar)
{
    abrir(contexto, std::move(negocio), std::move(alGuardar));
}

QCoro::Task<> NegocioModal::abrir(QPointer<QWidget> contexto, QJsonObject negocio, AlGuardar alGuardar)
{
    if (!contexto)
        co_return;
    const QString subtitulo = textoDe(negocio, QStringLiteral("nombre_negocio"));
    auto *m = new NegocioModal(std::move(negocio));
    QPointer<NegocioModal> pm(m);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pm] {
                                          if (pm)
                                              AppModal::cerrar(pm, false);
                                      }});
    cancelar->setObjectName(QStringLiteral("cancelarNegocio"));
    auto *guardarBoton = AppButton::primary(QStringLiteral("Guardar cambios"),
                                            {.onPressedAsync = [pm, contexto, alGuardar] {
                                                 return pm ? guardar(pm, contexto, alGuardar) : nada();
                                             }});
    guardarBoton->setObjectName(QStringLiteral("guardarNegocio"));
    co_await AppModal::show(contexto, QStringLiteral("Información del negocio"), m,
                            {.actions = {cancelar, guardarBoton}, .subtitle = subtitulo, .width = 560});
}

NegocioModal::NegocioModal(QJsonObject negocio, QWidget *parent) : QWidget(parent), negocio_(std::move(negocio))
{
    setObjectName(QStringLiteral("negocioModal"));
    idNegocio_ = lectura::entero(negocio_.value(QStringLiteral("id_negocio"))).value_or(0);
    tipoPersona_ = textoDe(negocio_, QStringLiteral("tipo_persona"));
    if (tipoPersona_.isEmpty())
        tipoPersona_ = QStringLiteral("juridica");
    const QString sector = textoDe(negocio_, QStringLiteral("sector"));
    sector_ = sector.isEmpty() ? QStringLiteral("comercio") : negocio_.value(QStringLiteral("sector"));

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    const auto campo = [this](const QString &nombre, const QString &label, const QString &hint, const QString &clave) {
        return ficha_tercero::campo(this, nombre, label, hint, textoDe(negocio_, clave));
    };

    tipo_ = ficha_tercero::tipoPersona(this, [this](const QString &t) { setTipoPersona(t); });
    tipo_->setSelected(tipoPersona_);
    col->addWidget(tipo_, 0, Qt::AlignLeft);

    nombre_ = campo(QStringLiteral("nombreNegocio"), etiquetaNombre(), QStringLiteral("Nombre comercial"), QStringLiteral("nombre_negocio"));
    col->addWidget(nombre_);
    nit_ = campo(QStringLiteral("nitNegocio"), QStringLiteral("NIT"), {}, QStringLiteral("nit"));
    nit_->setEnabled(false);
    col->addWidget(nit_);

    sectorCampo_ = new AppDropdownField(QStringLiteral("SECTOR"), QStringLiteral("Selecciona..."), this);
    sectorCampo_->setObjectName(QStringLiteral("sectorNegocio"));
    sectorCampo_->setOptions({{QStringLiteral("comercio"), QStringLiteral("Comercio")},
                              {QStringLiteral("servicios"), QStringLiteral("Servicios")},
                              {QStringLiteral("tecnología"), QStringLiteral("Tecnología")},
                              {QStringLiteral("salud"), QStringLiteral("Salud")},
                              {QStringLiteral("restaurante"), QStringLiteral("Restaurante")},
                              {QStringLiteral("otro"), QStringLiteral("Otro")}});
    sectorCampo_->setValue(sector_.toVariant());
    connect(sectorCampo_, &AppDropdownField::changed, this, [this](const QVariant &v) {
        sector_ = QJsonValue::fromVariant(v);
        sectorCampo_->setValue(v);
    });
    col->addWidget(sectorCampo_);

    auto *contacto = new QHBoxLayout;
    contacto->setSpacing(12);
    email_ = campo(QStringLiteral("emailNegocio"), QStringLiteral("CORREO DE FACTURACIÓN"), {}, QStringLiteral("email_negocio"));
    email_->setKeyboardType(Qt::ImhEmailCharactersOnly);
    telefono_ = campo(QStringLiteral("telefonoNegocio"), QStringLiteral("TELÉFONO PBX"), {}, QStringLiteral("telefono_negocio"));
    telefono_->setKeyboardType(Qt::ImhDialableCharactersOnly);
    contacto->addWidget(email_, 1);
    contacto->addWidget(telefono_, 1);
    col->addLayout(contacto);

    auto *linea = new QFrame(this);
    linea->setFixedHeight(1);
    linea->setStyleSheet(QStringLiteral("background:%1;").arg(OrvaneColors::c().border.name()));
    col->addWidget(linea);

    QHBoxLayout *ubicacion = ubicacion_.crear(this, textoDe(negocio_, QStringLiteral("departamento")), textoDe(negocio_, QStringLiteral("ciudad")));
    ubicacion_.campoDepartamento->setObjectName(QStringLiteral("departamentoNegocio"));
    ubicacion_.campoMunicipio->setObjectName(QStringLiteral("municipioNegocio"));
    col->addLayout(ubicacion);

    direccion_ = campo(QStringLiteral("direccionNegocio"), QStringLiteral("DIRECCIÓN"), {}, QStringLiteral("direccion"));
    col->addWidget(direccion_);
}

QString NegocioModal::etiquetaNombre() const
{
    return tipoPersona_ == QStringLiteral("juridica") ? QStringLiteral("RAZÓN SOCIAL") : QStringLiteral("NOMBRE DEL ESTABLECIMIENTO");
}

void NegocioModal::setTipoPersona(const QString &tipo)
{
    tipoPersona_ = tipo;
    tipo_->setSelected(tipo);
    // The label is rebuilt; the typed text stays.
    const QString texto = nombre_->text();
    auto *nuevo = new AppTextField(etiquetaNombre(), QStringLiteral("Nombre comercial"), this);
    nuevo->setObjectName(QStringLiteral("nombreNegocio"));
    nuevo->setText(texto);
    layout()->replaceWidget(nombre_, nuevo);
    nombre_->hide();
    nombre_->deleteLater();
    nombre_->setObjectName(QString());
    nombre_ = nuevo;
}

QJsonObject NegocioModal::cuerpo() const
{
    QJsonObject b;
    b.insert(QStringLiteral("nombre_negocio"), nombre_->text().trimmed());
    b.insert(QStringLiteral("tipo_persona"), tipoPersona_);
    b.insert(QStringLiteral("sector"), sector_);
    b.insert(QStringLiteral("email_negocio"), email_->text().trimmed());
    b.insert(QStringLiteral("telefono_negocio"), telefono_->text().trimmed());
    b.insert(QStringLiteral("departamento"), ficha_tercero::nuloSiVacio(ubicacion_.departamento));
    b.insert(QStringLiteral("ciudad"), ficha_tercero::nuloSiVacio(ubicacion_.ciudad));
    b.insert(QStringLiteral("direccion"), direccion_->text().trimmed());
    return b;
}

QCoro::Task<> NegocioModal::guardar(QPointer<NegocioModal> modal, QPointer<QWidget> contexto, AlGuardar alGuardar)
{
    if (!modal)
        co_return;
    if (modal->nombre_->text().trimmed().isEmpty()) {
        OrvaneToast::warning(modal, QStringLiteral("La razón social / nombre comercial es obligatorio"));
        co_return;
    }
    const qint64 id = modal->idNegocio_;
    const ResultadoServicio r = co_await NegocioService::actualizarNegocio(id, modal->cuerpo());
    if (!contexto)
        co_return;
    if (r.exito()) {
        if (modal)
            AppModal::cerrar(modal, true);
        if (alGuardar)
            alGuardar(r.data().value(QStringLiteral("negocio")).toObject());
        co_return;
    }
    OrvaneToast::error(modal ? static_cast<QWidget *>(modal) : contexto.data(), r.texto());
}
