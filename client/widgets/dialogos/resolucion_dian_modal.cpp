#include "widgets/dialogos/resolucion_dian_modal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "services/facturacion_service.h"
#include "services/intento_escritura.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_aviso.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"

namespace {
const ResolucionDianModal::TipoDocumento &tipoDe(const QString &clave)
{
    for (const auto &t : ResolucionDianModal::tipos())
        if (t.clave == clave)
            return t;
    return ResolucionDianModal::tipos().first();
}

QLabel *ayuda(const QString &texto, QWidget *padre, const QString &nombre)
{
    QLabel *l = AppType::etiqueta(texto, AppTextStyle::caption, &OrvaneColors::text3, padre);
    l->setObjectName(nombre);
    l->setWordWrap(true);
    return l;
}
}

const QList<ResolucionDianModal::TipoDocumento> &ResolucionDianModal::tipos()
{
    static const QList<TipoDocumento> l = {
        {QStringLiteral("factura"), QStringLiteral("Factura electrónica de venta"), true, QStringLiteral("OXVL")},
        {QStringLiteral("documento_soporte"), QStringLiteral("Documento soporte"), true, QStringLiteral("OXDS")},
        {QStringLiteral("nota_credito"), QStringLiteral("Nota crédito"), false, QStringLiteral("OXNC")},
        {QStringLiteral("nota_debito"), QStringLiteral("Nota débito"), false, QStringLiteral("OXND")},
        {QStringLiteral("nota_ajuste_soporte"), QStringLiteral("Nota de ajuste al documento soporte"), false, QStringLiteral("OXNS")},
        {QStringLiteral("nomina"), QStringLiteral("Nómina electrónica"), false, QStringLiteral("OXNO")},
        {QStringLiteral("nota_ajuste_nomina"), QStringLiteral("Nota de ajuste a nómina"), false, QStringLiteral("OXNN")},
    };
    return l;
}

QCoro::Task<bool> ResolucionDianModal::show(QWidget *contexto, qint64 idNegocio)
{
    auto *cuerpo = new ResolucionDianBody(idNegocio);
    const QVariant r = co_await AppModal::show(contexto, QStringLiteral("Registrar resolución de la DIAN"), cuerpo,
                                               {.subtitle = QStringLiteral("Los datos que aparecen en la resolución que te expidió la DIAN"),
                                                .width = 480});
    co_return r.typeId() == QMetaType::Bool && r.toBool();
}

ResolucionDianBody::ResolucionDianBody(qint64 idNegocio, QWidget *parent) : QWidget(parent), idNegocio_(idNegocio)
{
    setObjectName(QStringLiteral("resolucionDianBody"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    tipoCampo_ = new AppDropdownField(QStringLiteral("TIPO DE DOCUMENTO"), QStringLiteral("Selecciona..."), this);
    tipoCampo_->setObjectName(QStringLiteral("tipoDocumento"));
    OpcionesDropdown opciones;
    for (const auto &t : ResolucionDianModal::tipos())
        opciones.append({t.clave, t.etiqueta});
    tipoCampo_->setOptions(opciones);
    tipoCampo_->setValue(tipo_);
    connect(tipoCampo_, &AppDropdownField::changed, this, [this](const QVariant &v) { elegirTipo(v.toString()); });
    col->addWidget(tipoCampo_);

    prefijo_ = new AppTextField(QStringLiteral("PREFIJO (MÁXIMO 4 CARACTERES)"), QString(), this);
    prefijo_->setObjectName(QStringLiteral("prefijo"));
    prefijo_->setText(tipoDe(tipo_).prefijo);
    col->addWidget(prefijo_);
    ayudaPrefijo_ = ayuda(QString(), this, QStringLiteral("ayudaPrefijo"));
    col->addWidget(ayudaPrefijo_);

    resolucion_ = new AppTextField(QStringLiteral("NÚMERO DE RESOLUCIÓN DIAN"), QStringLiteral("Ej: 18760000001"), this);
    resolucion_->setObjectName(QStringLiteral("numeroResolucion"));
    resolucion_->setKeyboardType(Qt::ImhDigitsOnly);
    col->addWidget(resolucion_);
    consecutivo_ = new AppTextField(QStringLiteral("CONSECUTIVO SIGUIENTE"), QStringLiteral("El número del próximo documento que vas a emitir"), this);
    consecutivo_->setObjectName(QStringLiteral("consecutivo"));
    consecutivo_->setKeyboardType(Qt::ImhDigitsOnly);
    consecutivo_->setText(QStringLiteral("1"));
    col->addWidget(consecutivo_);
    ayudaConsecutivo_ = ayuda(QString(), this, QStringLiteral("ayudaConsecutivo"));
    col->addWidget(ayudaConsecutivo_);
    notaSoporte_ = ayuda(QStringLiteral("Es el documento que TU NEGOCIO emite (no el proveedor) al comprarle a alguien no obligado a facturar "
                                        "electrónicamente — en la práctica, la \"factura\" de esa compra. Su prefijo es el de la resolución de "
                                        "documento soporte, que la DIAN expide aparte de la de factura de venta."),
                         this, QStringLiteral("notaSoporte"));
    col->addWidget(notaSoporte_);
    aviso_ = new AppAviso(AppAviso::Tono::neutro, this);
    col->addWidget(aviso_);

    auto *botones = new QHBoxLayout;
    botones->setSpacing(10);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [this] { AppModal::cerrar(this, false); }});
    cancelar->setObjectName(QStringLiteral("cancelarResolucion"));
    registrar_ = AppButton::primary(QStringLiteral("Registrar"), {.onPressedAsync = [this] { return registrar(); }});
    registrar_->setObjectName(QStringLiteral("registrarResolucion"));
    botones->addWidget(cancelar, 1);
    botones->addWidget(registrar_, 1);
    col->addSpacing(8);
    col->addLayout(botones);
    pintarTipo();
}

QString ResolucionDianBody::aviso() const
{
    return aviso_->texto();
}

void ResolucionDianBody::setAviso(const QString &texto)
{
    aviso_->setTexto(texto);
}

void ResolucionDianBody::elegirTipo(const QString &clave)
{
    // A prefix left empty or as the previous suggestion follows the new type; a typed one stays.
    const QString actual = prefijo_->text().trimmed();
    const bool reemplazar = actual.isEmpty() || actual == tipoDe(tipo_).prefijo;
    tipo_ = tipoDe(clave).clave;
    tipoCampo_->setValue(tipo_);
    if (reemplazar)
        prefijo_->setText(tipoDe(tipo_).prefijo);
    pintarTipo();
}

void ResolucionDianBody::pintarTipo()
{
    const auto &t = tipoDe(tipo_);
    ayudaPrefijo_->setText(QStringLiteral("¿Ya tienes una resolución de la DIAN? Reemplaza esto por el prefijo que aparece en ella — es el que la "
                                          "DIAN aprobó, tú lo propusiste al pedirla y ella lo fijó al concederla; uno distinto no corresponde a "
                                          "ninguna numeración autorizada.\n¿Todavía vas a solicitarla? Dejamos \"")
                           + t.prefijo
                           + QStringLiteral("\" como sugerencia con la marca del software — puedes usarlo al pedirla o proponer el que prefieras."));
    resolucion_->setVisible(t.exigeResolucion);
    ayudaConsecutivo_->setText(t.exigeResolucion
                                   ? QStringLiteral("Si vienes de otro software o de talonario, pon el número por el que va tu numeración: si no "
                                                    "arranca donde quedó, la DIAN rechaza los documentos. El rango, la vigencia y la clave técnica "
                                                    "los completa Factus consultando tu resolución ante la DIAN.")
                                   : QStringLiteral("Este documento no lleva número de resolución de la DIAN: basta el prefijo y el consecutivo por "
                                                    "el que vas."));
    notaSoporte_->setVisible(tipo_ == QStringLiteral("documento_soporte"));
}

QCoro::Task<> ResolucionDianBody::registrar()
{
    if (ocupado_)
        co_return;
    const auto &t = tipoDe(tipo_);
    const QString prefijo = prefijo_->text().trimmed();
    const QString consecutivo = consecutivo_->text().trimmed();
    const QString resolucion = resolucion_->text().trimmed();
    if (prefijo.isEmpty()) {
        setAviso(QStringLiteral("El prefijo es obligatorio."));
        co_return;
    }
    if (prefijo.contains(QRegularExpression(QStringLiteral("\\s")))) {
        setAviso(QStringLiteral("El prefijo no puede tener espacios."));
        co_return;
    }
    if (!QRegularExpression(QStringLiteral("^[0-9]+$")).match(consecutivo).hasMatch()) {
        setAviso(QStringLiteral("El consecutivo debe ser un número."));
        co_return;
    }
    if (t.exigeResolucion && resolucion.isEmpty()) {
        setAviso(QStringLiteral("La DIAN expide un número de resolución para este documento; es obligatorio."));
        co_return;
    }
    QPointer<ResolucionDianBody> yo(this);
    ocupado_ = true;
    setAviso({});
    registrar_->setText(QStringLiteral("Registrando..."));
    registrar_->setEnabled(false);
    // The same resolution again (a retry after a lost answer) carries the same key.
    const QJsonObject cuerpo = FacturacionElectronicaService::cuerpoResolucion(
        consecutivo, t.clave, prefijo, t.exigeResolucion ? std::optional<QString>(resolucion) : std::nullopt);
    const ResultadoServicio r = co_await FacturacionElectronicaService::registrarResolucion(idNegocio_, cuerpo, IntentoEscritura::de(this).clave(cuerpo));
    if (!yo)
        co_return;
    if (r.exito()) {
        AppModal::cerrar(this, true);
        co_return;
    }
    ocupado_ = false;
    registrar_->setText(QStringLiteral("Registrar"));
    registrar_->setEnabled(true);
    setAviso(r.texto().isEmpty() ? QStringLiteral("No se pudo registrar la resolución") : r.texto());
}
