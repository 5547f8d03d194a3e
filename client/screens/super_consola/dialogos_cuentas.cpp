/*
 * Holds the super console's account dialogs on a shared body, CuerpoCuentaConsola. The body
 * provides a zero-margin column, an error line behind a margin that stays hidden until an error
 * appears, a Cancel button that closes the enclosing modal, and a busy state. Each subclass
 * constructor builds its fields, calls agregarLineaError, creates its buttons and ends with
 * setControles, which must come before any setOcupado because that call uses the stored buttons.
 * Each save coroutine follows the same order: return if busy, validate, set busy, clear the error,
 * await the service, check the dialog still exists, then call tras. tras closes the modal with a
 * result on success, or re-enables the dialog and shows the error.
 */
#include "screens/super_consola/dialogos_cuentas.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/superadmin_provider.h"
#include "services/intento_escritura.h"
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
// What the account dialogs share

CuerpoCuentaConsola::CuerpoCuentaConsola(const QString &nombre, QWidget *parent) : QWidget(parent)
{
    setObjectName(nombre);
    col_ = new QVBoxLayout(this);
    col_->setContentsMargins(0, 0, 0, 0);
    col_->setSpacing(0);
}

// The margin widget is hidden and only shown by mostrarError when there is text, so a dialog with
// no error keeps only the 16 px gap below the line.
void CuerpoCuentaConsola::agregarLineaError(int margen)
{
    margenError_ = new QWidget(this);
    margenError_->setObjectName(QStringLiteral("margenError"));
    margenError_->setFixedHeight(margen);
    margenError_->hide();
    col_->addWidget(margenError_);
    error_ = new ErrorLinea(this);
    col_->addWidget(error_);
    col_->addSpacing(16);
}

// Closes the enclosing modal with no result value. The QPointer makes a press after destruction do
// nothing.
AppButton *CuerpoCuentaConsola::nuevoCancelar()
{
    QPointer<CuerpoCuentaConsola> yo(this);
    return AppButton::secondary(QStringLiteral("Cancelar"), {.onPressed = [yo] {
                                    if (yo)
                                        AppModal::cerrar(yo);
                                }},
                                this);
}

// campos, cancelar and principal must be set here before setOcupado is first called, since that
// call uses all three.
void CuerpoCuentaConsola::setControles(QList<QWidget *> campos, AppButton *cancelar, AppButton *principal)
{
    campos_ = std::move(campos);
    cancelar_ = cancelar;
    principal_ = principal;
}

QString CuerpoCuentaConsola::error() const
{
    // Gives the message only while the error line would be shown inside this dialog; otherwise it
    // gives an empty string.
    return error_->isVisibleTo(this) ? error_->mensaje() : QString();
}

void CuerpoCuentaConsola::setOcupado(bool ocupado)
{
    ocupado_ = ocupado;
    for (QWidget *f : std::as_const(campos_))
        f->setEnabled(!ocupado);
    cancelar_->setEnabled(!ocupado);
    principal_->setLoading(ocupado);
}

void CuerpoCuentaConsola::mostrarError(const QString &texto)
{
    error_->setMensaje(texto);
    margenError_->setVisible(!texto.isEmpty());
}

// On success the modal closes and hands back alCerrar as its result. On failure the dialog is
// unlocked and shows the service's text, or porDefecto when that text is empty.
void CuerpoCuentaConsola::tras(const ResultadoServicio &r, const QVariant &alCerrar, const QString &porDefecto)
{
    if (r.exito()) {
        AppModal::cerrar(this, alCerrar);
        return;
    }
    setOcupado(false);
    const QString t = r.texto();
    mostrarError(t.isEmpty() ? porDefecto : t);
}

// ---------------------------------------------------------------------------------------------
// Super-administrator accounts and the access keyword

DialogoSuperusuario::DialogoSuperusuario(AmbitoRaiz &ambito, std::optional<QJsonObject> cuenta, QWidget *parent)
    : CuerpoCuentaConsola(QStringLiteral("dialogoSuperusuario"), parent), ambito_(ambito), cuenta_(std::move(cuenta))
{
    QVBoxLayout *col = columna();
    nombre_ = campo(QStringLiteral("Nombre (opcional)"), QString(), QStringLiteral("user-circle"), this);
    nombre_->setObjectName(QStringLiteral("campoNombre"));
    usuario_ = campo(QStringLiteral("Usuario"), QStringLiteral("usuario"), QStringLiteral("user"), this);
    usuario_->setObjectName(QStringLiteral("campoUsuario"));
    // An existing account makes the password optional; a new one requires it.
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
    agregarLineaError(12);
    AppButton *cancelar = nuevoCancelar();
    cancelar->setObjectName(QStringLiteral("cancelarSuperusuario"));
    QPointer<DialogoSuperusuario> yo(this);
    guardar_ = AppButton::primary(cuenta_ ? QStringLiteral("Guardar") : QStringLiteral("Crear"), {.onPressed = [yo] {
                                      if (yo)
                                          sinExcepciones(yo->guardar());
                                  }},
                                  this);
    guardar_->setObjectName(QStringLiteral("guardarSuperusuario"));
    col->addLayout(filaIgual(cancelar, guardar_));
    setControles({nombre_, usuario_, password_}, cancelar, guardar_);
}

QCoro::Task<void> DialogoSuperusuario::guardar()
{
    // A second press while a request is running is ignored.
    if (ocupado())
        co_return;
    const QString usuario = usuario_->text().trimmed();
    // The password is trimmed like the other fields, so one made only of blanks counts as empty.
    const QString password = password_->text().trimmed();
    const QString nombre = nombre_->text().trimmed();
    // The username is always required; the password only when creating.
    if (usuario.isEmpty() || (!cuenta_ && password.isEmpty())) {
        mostrarError(QStringLiteral("Usuario y contraseña son obligatorios"));
        co_return;
    }
    setOcupado(true);
    mostrarError(QString());
    QPointer<DialogoSuperusuario> yo(this);
    SuperAdminNotifier &n = ambito_.de<SuperAdminNotifier>();
    const ResultadoServicio r =
        cuenta_ ? co_await n.actualizarSuperusuario(lectura::entero(cuenta_->value(QStringLiteral("id_usuario"))).value_or(0),
                                                    usuario, password, nombre)
                : co_await n.crearSuperusuario(usuario, password, nombre,
                                               IntentoEscritura::de(this).clave(QJsonObject{{QStringLiteral("username"), usuario},
                                                                                            {QStringLiteral("password"), password},
                                                                                            {QStringLiteral("nombre_completo"), nombre}}));
    if (!yo)
        co_return;
    tras(r, true, QStringLiteral("Error al guardar"));
}

DialogoClaveAcceso::DialogoClaveAcceso(AmbitoRaiz &ambito, QWidget *parent)
    : CuerpoCuentaConsola(QStringLiteral("dialogoClaveAcceso"), parent), ambito_(ambito)
{
    QVBoxLayout *col = columna();
    campo_ = ::campo(QStringLiteral("Nueva palabra clave"), QString(), QStringLiteral("key"), this);
    campo_->setObjectName(QStringLiteral("campoClave"));
    col->addWidget(campo_);
    agregarLineaError(12);
    AppButton *cancelar = nuevoCancelar();
    QPointer<DialogoClaveAcceso> yo(this);
    guardar_ = AppButton::primary(QStringLiteral("Guardar"), {.onPressed = [yo] {
                                      if (yo)
                                          sinExcepciones(yo->guardar());
                                  }},
                                  this);
    guardar_->setObjectName(QStringLiteral("guardarClave"));
    col->addLayout(filaIgual(cancelar, guardar_));
    setControles({campo_}, cancelar, guardar_);
}

QCoro::Task<void> DialogoClaveAcceso::guardar()
{
    if (ocupado())
        co_return;
    // A key made only of blanks is rejected as empty.
    const QString clave = campo_->text().trimmed();
    if (clave.isEmpty()) {
        mostrarError(QStringLiteral("La palabra clave es obligatoria"));
        co_return;
    }
    setOcupado(true);
    mostrarError(QString());
    QPointer<DialogoClaveAcceso> yo(this);
    const ResultadoServicio r = co_await ambito_.de<SuperAdminNotifier>().actualizarClaveAccesoSuper(clave);
    if (!yo)
        co_return;
    tras(r, true, QStringLiteral("Error al guardar"));
}

ConfirmacionReset::ConfirmacionReset(qint64 idNegocio, QJsonObject cuenta, QWidget *parent)
    : CuerpoCuentaConsola(QStringLiteral("confirmacionReset"), parent), idNegocio_(idNegocio), cuenta_(std::move(cuenta))
{
    QVBoxLayout *col = columna();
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
    agregarLineaError(10);
    AppButton *cancelar = nuevoCancelar();
    cancelar->setObjectName(QStringLiteral("cancelarReset"));
    QPointer<ConfirmacionReset> yo(this);
    restablecer_ = AppButton::danger(QStringLiteral("Restablecer"), {.onPressed = [yo] {
                                         if (yo)
                                             sinExcepciones(yo->restablecer());
                                     }},
                                     this);
    restablecer_->setObjectName(QStringLiteral("confirmarReset"));
    auto *fila = new QHBoxLayout;
    fila->setSpacing(8);
    fila->addStretch(1);
    fila->addWidget(cancelar);
    fila->addWidget(restablecer_);
    col->addLayout(fila);
    setControles({campo_}, cancelar, restablecer_);
    // Pressing Enter in the field takes the same path as the button; the busy check at the start
    // of restablecer makes a repeat a no-op while a request runs.
    connect(campo_, &AppTextField::submitted, this, [this] { sinExcepciones(restablecer()); });
}

QCoro::Task<void> ConfirmacionReset::restablecer()
{
    if (ocupado())
        co_return;
    // As typed: a password of blanks is still a password.
    const QString password = campo_->text();
    if (password.isEmpty()) {
        mostrarError(QStringLiteral("Ingresa tu contraseña de superusuario"));
        co_return;
    }
    setOcupado(true);
    mostrarError(QString());
    QPointer<ConfirmacionReset> yo(this);
    const ResultadoServicio r = co_await SuperAdminService::resetearPasswordUsuario(
        idNegocio_, lectura::entero(cuenta_.value(QStringLiteral("id_usuario"))).value_or(0), password);
    // Also stops when the dialog is no longer visible, so a result that arrives after the modal is
    // gone is not applied.
    if (!yo || !isVisible())
        co_return;
    // On success the modal closes with the server's answer as a variant map, for the caller to
    // read.
    tras(r, r.mapa().toVariantMap(), QStringLiteral("No se pudo restablecer la contraseña"));
}
