/*
 * Builds the page that forces a password change: a centred card on the access canvas with three
 * password fields, a save button and a sign-out link. guardar validates the page's fields and
 * sends the temporary and new passwords. On success it rewrites the session user with
 * debe_cambiar_password set to false, which the host watches. ocupado_ spans the whole request:
 * while it is set, another save and the sign-out link both do nothing.
 */
#include "screens/cambiar_password_obligatorio_screen.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/auth_service.h"
#include "theme/app_theme.h"
#include "widgets/pagina_acceso.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/orvane_toast.h"
#include "widgets/texto_enlaces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {
const QString kRequerido = QStringLiteral("Campo requerido");
}

CambiarPasswordObligatorioScreen::CambiarPasswordObligatorioScreen(AmbitoRaiz &ambito, QWidget *parent)
    : QWidget(parent), ambito_(ambito)
{
    setObjectName(QStringLiteral("cambiarPasswordObligatorio"));
    QWidget *lienzo = pagina_acceso::lienzo(this, false);
    auto *fila = new QHBoxLayout(lienzo);
    fila->setContentsMargins(24, 32, 24, 32);
    fila->addStretch(1);
    auto *tarjeta = new OrvaneSurface(OrvaneElevation::e1, 16, lienzo);
    tarjeta->setPadding(QMargins(32, 32, 32, 28));
    // The shadow margins of e1 are added to 440, so the card's drawn body can reach 440 wide while
    // its shadow lies outside that width.
    tarjeta->setMaximumWidth(440 + margenSombra(OrvaneElevation::e1).left() + margenSombra(OrvaneElevation::e1).right());
    tarjeta->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The card's stretch of 100 against the side stretches of 1 lets it take nearly all the row up
    // to its maximum width, and the two sides then split what is left to centre it.
    fila->addWidget(tarjeta, 100, Qt::AlignVCenter);
    fila->addStretch(1);

    QVBoxLayout *col = tarjeta->contenido();
    col->addWidget(new pagina_acceso::Insignia(QStringLiteral("lock-key"), 52, 14, 26, tarjeta), 0, Qt::AlignLeft);
    col->addSpacing(18);
    auto *titulo = AppType::etiqueta(QStringLiteral("Cambia tu contraseña"), AppTextStyle::pageTitle, nullptr, tarjeta);
    titulo->setObjectName(QStringLiteral("tituloCambio"));
    col->addWidget(titulo);
    col->addSpacing(8);
    auto *texto = AppType::etiqueta(QStringLiteral("Tu contraseña es temporal. Antes de continuar, define una nueva que solo tú "
                                                   "conozcas."),
                                    AppTextStyle::bodyMuted, nullptr, tarjeta);
    texto->setWordWrap(true);
    col->addWidget(texto);
    col->addSpacing(24);

    temporal_ = new AppTextField(QStringLiteral("CONTRASEÑA TEMPORAL"), QStringLiteral("La que te compartieron"), tarjeta);
    temporal_->setObjectName(QStringLiteral("campoTemporal"));
    temporal_->setIcono(QStringLiteral("key"));
    temporal_->setObscureText(true);
    temporal_->setAutofocus(true);
    // Only an empty field is refused here. Any other rule on the temporary or the new password is
    // the server's to apply.
    temporal_->setValidator([](const QString &t) { return t.isEmpty() ? kRequerido : QString(); });
    temporal_->setSuffix(pagina_acceso::ojo(QStringLiteral("verTemporal"), QStringLiteral("Mostrar u ocultar"), {temporal_}));
    col->addWidget(temporal_);
    col->addSpacing(16);

    nueva_ = new AppTextField(QStringLiteral("NUEVA CONTRASEÑA"), QStringLiteral("La que prefieras"), tarjeta);
    nueva_->setObjectName(QStringLiteral("campoNueva"));
    nueva_->setIcono(QStringLiteral("lock-simple"));
    nueva_->setObscureText(true);
    nueva_->setValidator([](const QString &t) { return t.isEmpty() ? kRequerido : QString(); });
    confirmacion_ = new AppTextField(QStringLiteral("CONFIRMAR NUEVA CONTRASEÑA"), QStringLiteral("Repite la contraseña"), tarjeta);
    confirmacion_->setObjectName(QStringLiteral("campoConfirmacion"));
    confirmacion_->setIcono(QStringLiteral("lock-simple"));
    confirmacion_->setObscureText(true);
    // The check reads the new field's text when validation runs, not when it is typed. An empty
    // new password with an empty confirmation therefore passes this check and is stopped by the
    // new field's own validator.
    confirmacion_->setValidator([this](const QString &t) {
        return t == nueva_->text() ? QString() : QStringLiteral("Las contraseñas no coinciden");
    });
    // One eye for both: showing the new password shows its confirmation too.
    nueva_->setSuffix(pagina_acceso::ojo(QStringLiteral("verNueva"), QStringLiteral("Mostrar u ocultar"), {nueva_, confirmacion_}));
    col->addWidget(nueva_);
    col->addSpacing(16);
    col->addWidget(confirmacion_);
    // Enter in the confirmation field takes the same path as the button, including the busy guard.
    connect(confirmacion_, &AppTextField::submitted, this, [this] { guardar(); });
    col->addSpacing(26);

    guardar_ = AppButton::primary(QStringLiteral("GUARDAR Y CONTINUAR"),
                                  {.icono = QStringLiteral("check"), .onPressed = [this] { guardar(); }}, tarjeta);
    guardar_->setObjectName(QStringLiteral("botonGuardarPassword"));
    guardar_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    guardar_->setFixedHeight(44);
    col->addWidget(guardar_);
    col->addSpacing(16);
    salir_ = new EnlaceTexto(QStringLiteral("Cerrar sesión"), [this] {
        // Besides being disabled while busy, the link ignores a click that still arrives during a
        // save, so no sign-out can race the request.
        if (!ocupado_)
            cerrarSesion();
    }, 12.5, tarjeta);
    salir_->setObjectName(QStringLiteral("cambioCerrarSesion"));
    col->addWidget(salir_, 0, Qt::AlignHCenter);
}

void CambiarPasswordObligatorioScreen::setOcupado(bool ocupado)
{
    ocupado_ = ocupado;
    guardar_->setLoading(ocupado);
    salir_->setEnabled(!ocupado);
}

QCoro::Task<void> CambiarPasswordObligatorioScreen::guardar()
{
    // A save at a time: Enter while one runs is ignored.
    if (ocupado_)
        co_return;
    // Any field that fails its validator stops the save before anything is sent, and nothing is
    // marked busy.
    if (!AppTextField::validarFormulario(this))
        co_return;
    QPointer<CambiarPasswordObligatorioScreen> yo(this);
    // The scope is held as its own reference so the code after the await does not reach it through
    // the screen.
    AmbitoRaiz &ambito = ambito_;
    setOcupado(true);
    // Sent exactly as typed.
    const ResultadoServicio r = co_await AuthService::cambiarPassword(temporal_->text(), nueva_->text());
    // The screen was destroyed during the request. Returning here leaves its fields and its busy
    // state untouched.
    if (!yo)
        co_return;
    setOcupado(false);
    if (!r.exito()) {
        // The server's message is shown when the reply carries a non-empty one; otherwise the
        // generic text is shown.
        const QString m = lectura::texto(r.valor(QStringLiteral("message")));
        OrvaneToast::error(this, m.isEmpty() ? QStringLiteral("No se pudo cambiar la contraseña") : m);
        co_return;
    }
    AuthNotifier &auth = ambito.auth();
    // The session ended meanwhile: the session router has already gone back to the start.
    if (!auth.haySesion())
        co_return;
    // The host watches the record and shows the shell.
    auth.setUsuario(auth.usuario()->con(QStringLiteral("debe_cambiar_password"), false));
}

void CambiarPasswordObligatorioScreen::cerrarSesion()
{
    // This sign-out also resets the register and the branches, as every other one does; the
    // session router follows the cleared record back to the welcome page.
    ambito_.cerrarSesion();
}

void CambiarPasswordObligatorioScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), OrvaneColors::c().bg);
}
