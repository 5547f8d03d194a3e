#include "screens/super_consola/dialogos_cuentas.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/superadmin_provider.h"
#include "services/superadmin_service.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "utils/modo_negocio.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/orvane_toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace consola;

// ---------------------------------------------------------------------------------------------
// Super-administrator accounts and the access keyword

DialogoSuperusuario::DialogoSuperusuario(AmbitoRaiz &ambito, std::optional<QJsonObject> cuenta, QWidget *parent)
    : QWidget(parent), ambito_(ambito), cuenta_(std::move(cuenta))
{
    setObjectName(QStringLiteral("dialogoSuperusuario"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    nombre_ = campo(QStringLiteral("Nombre (opcional)"), QString(), QStringLiteral("user-circle"), this);
    nombre_->setObjectName(QStringLiteral("campoNombre"));
    usuario_ = campo(QStringLiteral("Usuario"), QStringLiteral("usuario"), QStringLiteral("user"), this);
    usuario_->setObjectName(QStringLiteral("campoUsuario"));
    password_ = campo(cuenta_ ? QStringLiteral("Nueva contraseña (opcional)") : QStringLiteral("Contraseña"), QString(),
                      QStringLiteral("lock-simple"), this);
    password_->setObjectName(QStringLiteral("campoPassword"));
    password_->setObscureText(true);
    if (cuenta_) {
        nombre_->setText(comoTexto(cuenta_->value(QStringLiteral("nombre_completo"))));
        usuario_->setText(comoTexto(cuenta_->value(QStringLiteral("username"))));
    }
    col->addWidget(nombre_);
    col->addSpacing(12);
    col->addWidget(usuario_);
    col->addSpacing(12);
    col->addWidget(password_);
    auto *margenError = new QWidget(this);
    margenError->setObjectName(QStringLiteral("margenError"));
    margenError->setFixedHeight(12);
    margenError->hide();
    col->addWidget(margenError);
    error_ = new ErrorLinea(this);
    col->addWidget(error_);
    col->addSpacing(16);
    QPointer<DialogoSuperusuario> yo(this);
    cancelar_ = AppButton::secondary(QStringLiteral("Cancelar"), {.onPressed = [yo] {
                                         if (yo)
                                             AppModal::cerrar(yo);
                                     }},
                                     this);
    cancelar_->setObjectName(QStringLiteral("cancelarSuperusuario"));
    guardar_ = AppButton::primary(cuenta_ ? QStringLiteral("Guardar") : QStringLiteral("Crear"), {.onPressed = [yo] {
                                      if (yo)
                                          sinExcepciones(yo->guardar());
                                  }},
                                  this);
    guardar_->setObjectName(QStringLiteral("guardarSuperusuario"));
    col->addLayout(filaIgual(cancelar_, guardar_));
}

QString DialogoSuperusuario::error() const
{
    return error_->isVisibleTo(this) ? error_->mensaje() : QString();
}

void DialogoSuperusuario::setGuardando(bool guardando)
{
    guardando_ = guardando;
    for (AppTextField *f : {nombre_, usuario_, password_})
        f->setEnabled(!guardando);
    cancelar_->setEnabled(!guardando);
    guardar_->setLoading(guardando);
}

QCoro::Task<void> DialogoSuperusuario::guardar()
{
    if (guardando_)
        co_return;
    const QString usuario = usuario_->text().trimmed();
    const QString password = password_->text().trimmed();
    const QString nombre = nombre_->text().trimmed();
    auto mostrarError = [this](const QString &t) {
        error_->setMensaje(t);
        if (auto *m = findChild<QWidget *>(QStringLiteral("margenError")))
            m->setVisible(!t.isEmpty());
    };
    if (usuario.isEmpty() || (!cuenta_ && password.isEmpty())) {
        mostrarError(QStringLiteral("Usuario y contraseña son obligatorios"));
        co_return;
    }
    setGuardando(true);
    mostrarError(QString());
    QPointer<DialogoSuperusuario> yo(this);
    SuperAdminNotifier &n = ambito_.de<SuperAdminNotifier>();
    const ResultadoServicio r =
        cuenta_ ? co_await n.actualizarSuperusuario(lectura::entero(cuenta_->value(QStringLiteral("id_usuario"))).value_or(0),
                                                    usuario, password, nombre)
                : co_await n.crearSuperusuario(usuario, password, nombre);
    if (!yo)
        co_return;
    if (r.exito()) {
        AppModal::cerrar(this, true);
        co_return;
    }
    setGuardando(false);
    const QString t = r.texto();
    mostrarError(t.isEmpty() ? QStringLiteral("Error al guardar") : t);
}

DialogoClaveAcceso::DialogoClaveAcceso(AmbitoRaiz &ambito, QWidget *parent) : QWidget(parent), ambito_(ambito)
{
    setObjectName(QStringLiteral("dialogoClaveAcceso"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    campo_ = ::campo(QStringLiteral("Nueva palabra clave"), QString(), QStringLiteral("key"), this);
    campo_->setObjectName(QStringLiteral("campoClave"));
    col->addWidget(campo_);
    auto *margenError = new QWidget(this);
    margenError->setObjectName(QStringLiteral("margenError"));
    margenError->setFixedHeight(12);
    margenError->hide();
    col->addWidget(margenError);
    error_ = new ErrorLinea(this);
    col->addWidget(error_);
    col->addSpacing(16);
    QPointer<DialogoClaveAcceso> yo(this);
    cancelar_ = AppButton::secondary(QStringLiteral("Cancelar"), {.onPressed = [yo] {
                                         if (yo)
                                             AppModal::cerrar(yo);
                                     }},
                                     this);
    guardar_ = AppButton::primary(QStringLiteral("Guardar"), {.onPressed = [yo] {
                                      if (yo)
                                          sinExcepciones(yo->guardar());
                                  }},
                                  this);
    guardar_->setObjectName(QStringLiteral("guardarClave"));
    col->addLayout(filaIgual(cancelar_, guardar_));
}

QString DialogoClaveAcceso::error() const
{
    return error_->isVisibleTo(this) ? error_->mensaje() : QString();
}

void DialogoClaveAcceso::setGuardando(bool guardando)
{
    guardando_ = guardando;
    campo_->setEnabled(!guardando);
    cancelar_->setEnabled(!guardando);
    guardar_->setLoading(guardando);
}

QCoro::Task<void> DialogoClaveAcceso::guardar()
{
    if (guardando_)
        co_return;
    auto mostrarError = [this](const QString &t) {
        error_->setMensaje(t);
        if (auto *m = findChild<QWidget *>(QStringLiteral("margenError")))
            m->setVisible(!t.isEmpty());
    };
    const QString clave = campo_->text().trimmed();
    if (clave.isEmpty()) {
        mostrarError(QStringLiteral("La palabra clave es obligatoria"));
        co_return;
    }
    setGuardando(true);
    mostrarError(QString());
    QPointer<DialogoClaveAcceso> yo(this);
    const ResultadoServicio r = co_await ambito_.de<SuperAdminNotifier>().actualizarClaveAccesoSuper(clave);
    if (!yo)
        co_return;
    if (r.exito()) {
        AppModal::cerrar(this, true);
        co_return;
    }
    setGuardando(false);
    const QString t = r.texto();
    mostrarError(t.isEmpty() ? QStringLiteral("Error al guardar") : t);
}

ConfirmacionReset::ConfirmacionReset(qint64 idNegocio, QJsonObject cuenta, QWidget *parent)
    : QWidget(parent), idNegocio_(idNegocio), cuenta_(std::move(cuenta))
{
    setObjectName(QStringLiteral("confirmacionReset"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *texto = super::etiqueta(QStringLiteral("Se generará una temporal y la actual dejará de funcionar de inmediato. "
                                                 "Deberá cambiarla al iniciar sesión."),
                                  13.5, 400, &OrvaneColors::text2, this);
    texto->setWordWrap(true);
    col->addWidget(texto);
    col->addSpacing(16);
    campo_ = ::campo(QStringLiteral("Tu contraseña de superusuario"), QString(), QStringLiteral("lock-simple"), this);
    campo_->setObjectName(QStringLiteral("campoPasswordSuper"));
    campo_->setObscureText(true);
    col->addWidget(campo_);
    auto *margenError = new QWidget(this);
    margenError->setObjectName(QStringLiteral("margenError"));
    margenError->setFixedHeight(10);
    margenError->hide();
    col->addWidget(margenError);
    error_ = new ErrorLinea(this);
    col->addWidget(error_);
    col->addSpacing(16);
    QPointer<ConfirmacionReset> yo(this);
    cancelar_ = AppButton::secondary(QStringLiteral("Cancelar"), {.onPressed = [yo] {
                                         if (yo)
                                             AppModal::cerrar(yo);
                                     }},
                                     this);
    cancelar_->setObjectName(QStringLiteral("cancelarReset"));
    restablecer_ = AppButton::danger(QStringLiteral("Restablecer"), {.onPressed = [yo] {
                                         if (yo)
                                             sinExcepciones(yo->restablecer());
                                     }},
                                     this);
    restablecer_->setObjectName(QStringLiteral("confirmarReset"));
    auto *fila = new QHBoxLayout;
    fila->setSpacing(8);
    fila->addStretch(1);
    fila->addWidget(cancelar_);
    fila->addWidget(restablecer_);
    col->addLayout(fila);
    connect(campo_, &AppTextField::submitted, this, [this] { sinExcepciones(restablecer()); });
}

QString ConfirmacionReset::error() const
{
    return error_->isVisibleTo(this) ? error_->mensaje() : QString();
}

void ConfirmacionReset::setEnviando(bool enviando)
{
    enviando_ = enviando;
    campo_->setEnabled(!enviando);
    cancelar_->setEnabled(!enviando);
    restablecer_->setLoading(enviando);
}

QCoro::Task<void> ConfirmacionReset::restablecer()
{
    if (enviando_)
        co_return;
    auto mostrarError = [this](const QString &t) {
        error_->setMensaje(t);
        if (auto *m = findChild<QWidget *>(QStringLiteral("margenError")))
            m->setVisible(!t.isEmpty());
    };
    // As typed: a password of blanks is still a password.
    const QString password = campo_->text();
    if (password.isEmpty()) {
        mostrarError(QStringLiteral("Ingresa tu contraseña de superusuario"));
        co_return;
    }
    setEnviando(true);
    mostrarError(QString());
    QPointer<ConfirmacionReset> yo(this);
    const ResultadoServicio r = co_await SuperAdminService::resetearPasswordUsuario(
        idNegocio_, lectura::entero(cuenta_.value(QStringLiteral("id_usuario"))).value_or(0), password);
    if (!yo || !isVisible())
        co_return;
    if (r.exito()) {
        AppModal::cerrar(this, r.mapa().toVariantMap());
        co_return;
    }
    setEnviando(false);
    const QString t = r.texto();
    mostrarError(t.isEmpty() ? QStringLiteral("No se pudo restablecer la contraseña") : t);
}
