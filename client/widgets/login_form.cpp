/*
 * Builds the sign-in pane on a scrolling canvas: a back button, user and password fields with
 * validators, a help link, the sign-in button, a register button under a labelled divider, and a
 * footer of legal links. The button and Enter in either field all go to ingresar. ingresar first
 * asks the server whether the user name is the access keyword, and only then validates and signs
 * in. intentando_ covers that whole attempt, while ocupado_ covers only the sign-in call. On
 * success the user record goes into the session holder before sesionIniciada is emitted.
 */
#include "widgets/login_form.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/auth_service.h"
#include "theme/app_theme.h"
#include "widgets/pagina_acceso.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/dialogos/documento_legal_modal.h"
#include "widgets/shared/orvane_toast.h"
#include "widgets/texto_enlaces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// Shared by both field validators, which return an empty QString when the text is acceptable and
// this message otherwise.
const QString kRequerido = QStringLiteral("Campo requerido");

// A line with a text in its middle ("¿Nuevo negocio?").
class DivisorConTexto : public QWidget {
public:
    // The fixed 20 px height puts the line at y = 10, since paintEvent draws it at half the
    // height.
    DivisorConTexto(const QString &texto, QWidget *padre) : QWidget(padre), texto_(texto) { setFixedHeight(20); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const OrvaneColors &c = OrvaneColors::c();
        QPainter p(this);
        const QFont f = AppType::fuente(AppTextStyle::caption);
        p.setFont(f);
        const qreal ancho = QFontMetricsF(f).horizontalAdvance(texto_);
        const qreal medio = height() / 2.0;
        // x0 centres the text. Each line stops 12 px short of it, and qMax keeps a width from
        // going negative when the text is wider than the widget. Example: width 300 and text 100
        // give x0 = 100, a left line from 0 to 88, and a right line starting at 212 with width 88.
        const qreal x0 = (width() - ancho) / 2.0;
        p.fillRect(QRectF(0, medio, qMax(0.0, x0 - 12), 1), c.borderSubtle);
        p.fillRect(QRectF(x0 + ancho + 12, medio, qMax(0.0, width() - x0 - ancho - 12), 1), c.borderSubtle);
        p.setPen(c.text3);
        p.drawText(QRectF(x0, 0, ancho + 1, height()), Qt::AlignCenter, texto_);
    }

private:
    QString texto_;
};

// One item of the password help: an icon in a rounded badge, a bold title and a text.
QWidget *itemAyuda(const QString &icono, const QString &titulo, const QString &texto, QWidget *padre)
{
    auto *w = new QWidget(padre);
    auto *fila = new QHBoxLayout(w);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(14);
    // A 38 px badge with radius 10 and an 18 px icon. AlignTop keeps it level with the title when
    // the text below wraps onto several lines.
    auto *insignia = new pagina_acceso::Insignia(icono, 38, 10, 18, w);
    fila->addWidget(insignia, 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(4);
    col->addWidget(AppType::etiqueta(titulo, AppTextStyle::title, nullptr, w));
    auto *t = AppType::etiqueta(texto, AppTextStyle::bodyMuted, nullptr, w);
    t->setWordWrap(true);
    col->addWidget(t);
    // Stretch 1 gives the text column the rest of the row, so word wrap has the full width to work
    // with.
    fila->addLayout(col, 1);
    return w;
}
}

// Built once and kept for the run. The order here is the footer order, and each slug is passed to
// DocumentoLegalModal::mostrar and names its link "legal_" plus the slug.
const QList<QPair<QString, QString>> &LoginForm::enlacesLegales()
{
    static const QList<QPair<QString, QString>> e{
        {QStringLiteral("Términos"), QStringLiteral("terminos")},
        {QStringLiteral("Privacidad"), QStringLiteral("privacidad")},
        {QStringLiteral("Aviso de Privacidad"), QStringLiteral("aviso")},
        {QStringLiteral("Tratamiento de Datos"), QStringLiteral("encargo")},
        {QStringLiteral("Cookies"), QStringLiteral("cookies")},
    };
    return e;
}

LoginForm::LoginForm(AmbitoRaiz &ambito, std::function<void()> alRegistro, std::function<void()> alVolver, QWidget *parent)
    : QWidget(parent), ambito_(ambito)
{
    setObjectName(QStringLiteral("loginForm"));
    // With true the canvas never scrolls sideways, so the column below is laid out to the visible
    // width.
    QWidget *lienzo = pagina_acceso::lienzo(this, true);
    auto *col = new QVBoxLayout(lienzo);
    col->setContentsMargins(48, 48, 48, 48);
    col->setSpacing(0);

    auto *volver = AppButton::ghost(QStringLiteral("Volver"), {.icono = QStringLiteral("arrow-left"), .onPressed = alVolver,
                                                               .small = true},
                                    lienzo);
    volver->setObjectName(QStringLiteral("loginVolver"));
    col->addWidget(volver, 0, Qt::AlignLeft);
    // This stretch and the one after the register button share the spare height, centring the form
    // block between the back button and the footer.
    col->addStretch(1);

    auto *titulo = AppType::etiqueta(QStringLiteral("Iniciar sesión"), AppTextStyle::pageTitle, nullptr, lienzo);
    titulo->setObjectName(QStringLiteral("tituloLogin"));
    col->addWidget(titulo);
    col->addSpacing(6);
    col->addWidget(AppType::etiqueta(QStringLiteral("Ingresa tus credenciales para continuar"), AppTextStyle::bodyMuted,
                                     nullptr, lienzo));
    col->addSpacing(28);

    usuario_ = new AppTextField(QStringLiteral("NOMBRE DE USUARIO"), QStringLiteral("Usuario"), lienzo);
    usuario_->setObjectName(QStringLiteral("campoUsuario"));
    usuario_->setIcono(QStringLiteral("user"));
    usuario_->setAutofocus(true);
    // The user name is trimmed before the check, so a name of only spaces is refused. The password
    // validator below does not trim, so any non-empty password passes.
    usuario_->setValidator([](const QString &t) { return t.trimmed().isEmpty() ? kRequerido : QString(); });
    usuario_->reservarLineaError();
    col->addWidget(usuario_);
    col->addSpacing(10);

    password_ = new AppTextField(QStringLiteral("CONTRASEÑA"), QStringLiteral("••••••••"), lienzo);
    password_->setObjectName(QStringLiteral("campoPassword"));
    password_->setIcono(QStringLiteral("lock-simple"));
    password_->setObscureText(true);
    password_->setValidator([](const QString &t) { return t.isEmpty() ? kRequerido : QString(); });
    password_->reservarLineaError();
    // The eye is tied only to the password field, which starts obscured.
    password_->setSuffix(pagina_acceso::ojo(QStringLiteral("verPassword"), QStringLiteral("Mostrar u ocultar la contraseña"), {password_}));
    col->addWidget(password_);
    col->addSpacing(4);

    auto *olvido = new EnlaceTexto(QStringLiteral("¿Olvidaste tu contraseña?"), [this] { mostrarAyudaPassword(); }, 12, lienzo);
    olvido->setObjectName(QStringLiteral("olvidoPassword"));
    col->addWidget(olvido, 0, Qt::AlignRight);
    col->addSpacing(22);

    ingresar_ = AppButton::primary(QStringLiteral("INGRESAR"), {.icono = QStringLiteral("sign-in"), .onPressed = [this] { ingresar(); }},
                                   lienzo);
    ingresar_->setObjectName(QStringLiteral("botonIngresar"));
    // Expanding width with a fixed 44 px height, the same as the register button, so both span the
    // column.
    ingresar_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ingresar_->setFixedHeight(44);
    col->addWidget(ingresar_);
    col->addSpacing(22);
    col->addWidget(new DivisorConTexto(QStringLiteral("¿Nuevo negocio?"), lienzo));
    col->addSpacing(22);
    auto *registrar = AppButton::secondary(QStringLiteral("Registrar empresa"),
                                           {.icono = QStringLiteral("buildings"), .onPressed = alRegistro}, lienzo);
    registrar->setObjectName(QStringLiteral("loginRegistrar"));
    registrar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    registrar->setFixedHeight(44);
    col->addWidget(registrar);
    col->addStretch(1);
    col->addSpacing(28);

    auto *pie = new TextoConEnlaces(Qt::AlignHCenter, 11.5, lienzo);
    pie->setObjectName(QStringLiteral("pieLegal"));
    const auto &enlaces = enlacesLegales();
    for (int i = 0; i < enlaces.size(); ++i) {
        // The separator goes before every link but the first. Its non-breaking spaces keep the dot
        // on the same line as its neighbours when the footer wraps.
        if (i > 0)
            pie->agregarTexto(QStringLiteral("\u00A0\u00A0·\u00A0\u00A0"));
        // Copied into a local so each link's lambda captures its own slug.
        const QString slug = enlaces.at(i).second;
        pie->agregarEnlace(enlaces.at(i).first, [this, slug] { DocumentoLegalModal::mostrar(this, slug); })
            ->setObjectName(QStringLiteral("legal_") + slug);
    }
    col->addWidget(pie);

    // Both fields submit into the same attempt, so the intentando_ guard also drops an Enter
    // pressed while a request is in flight.
    connect(usuario_, &AppTextField::submitted, this, [this] { ingresar(); });
    connect(password_, &AppTextField::submitted, this, [this] { ingresar(); });
}

void LoginForm::setOcupado(bool ocupado)
{
    ocupado_ = ocupado;
    ingresar_->setLoading(ocupado);
}

QCoro::Task<void> LoginForm::ingresar()
{
    // One attempt at a time: Enter while one runs is ignored.
    if (intentando_)
        co_return;
    intentando_ = true;
    // The form can be destroyed while a request is awaited. Each check of yo after a co_await
    // returns without touching members that no longer exist.
    QPointer<LoginForm> yo(this);
    AmbitoRaiz &ambito = ambito_;
    // The trimmed name is used for both the keyword check and the sign-in.
    const QString usuario = usuario_->text().trimmed();
    // The keyword door comes first, whatever was typed, and shows no busy state.
    const bool esClave = co_await AuthService::verificarClaveAccesoSuper(usuario);
    if (!yo)
        co_return;
    // For the keyword, both fields are emptied and the attempt ends without validation or a
    // sign-in call. The guard is reset so the form is ready again if it is shown later.
    if (esClave) {
        intentando_ = false;
        usuario_->setText(QString());
        password_->setText(QString());
        emit accesoSuperPedido();
        co_return;
    }
    // A field failing validation ends the attempt. The guard is reset first, so the next Enter
    // starts a new one.
    if (!AppTextField::validarFormulario(this)) {
        intentando_ = false;
        co_return;
    }
    // Only the sign-in call shows the busy button; the keyword check shows nothing.
    setOcupado(true);
    const ResultadoServicio r = co_await AuthService::login(usuario, password_->text().trimmed());
    if (!yo)
        co_return;
    // Both flags are cleared before the result is read, so a refusal leaves the form ready for
    // another try.
    setOcupado(false);
    intentando_ = false;
    if (r.exito()) {
        // The record from the response is stored before the signal, so whoever handles
        // sesionIniciada already finds the signed-in user.
        ambito.auth().setUsuario(UsuarioSesion::fromJson(r.data()));
        emit sesionIniciada();
        co_return;
    }
    // The server's "mensaje" is shown when present. An empty or missing one falls back to the
    // generic credentials message.
    const QString mensaje = lectura::texto(r.valor(QStringLiteral("mensaje")));
    OrvaneToast::error(this, mensaje.isEmpty() ? QStringLiteral("Credenciales incorrectas") : mensaje);
}

QCoro::Task<void> LoginForm::mostrarAyudaPassword()
{
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("ayudaPassword"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(18);
    col->addWidget(itemAyuda(QStringLiteral("users"), QStringLiteral("Eres un usuario del equipo"),
                             QStringLiteral("Pide al administrador de tu negocio que restablezca tu contraseña desde Usuarios y "
                                            "Accesos. Te dará una temporal y deberás cambiarla al ingresar."),
                             cuerpo));
    col->addWidget(itemAyuda(QStringLiteral("shield-check"), QStringLiteral("Eres el administrador o dueño del negocio"),
                             QStringLiteral("Contacta al soporte técnico de Orvane Vel para que restablezcan tu acceso. Por "
                                            "seguridad, este restablecimiento no está automatizado."),
                             cuerpo));
    auto *entendido = AppButton::primary(QStringLiteral("Entendido"));
    entendido->setObjectName(QStringLiteral("ayudaEntendido"));
    // The button closes the dialog that holds it. That is the only action offered.
    entendido->setOnPressed([entendido] { AppModal::cerrar(entendido); });
    // Awaiting keeps the coroutine alive until the dialog closes; nothing is read from its result.
    co_await AppModal::show(this, QStringLiteral("¿Olvidaste tu contraseña?"), cuerpo, {.actions = {entendido}, .width = 460});
}
