/*
 * Builds the super administrator's sign-in page and runs its sign-in. The widgets sit in one
 * centred column inside a scroll area. The button, or Enter in either field, starts entrar, which
 * awaits SuperAdminNotifier::login. On success it emits autenticado; on failure it shows the
 * service's message in the error line. The error line's spacer collapses whenever no message is
 * shown, so it leaves no gap.
 */
#include "screens/super_login_screen.h"

#include "providers/ambito_raiz.h"
#include "providers/superadmin_provider.h"
#include "screens/super_piezas.h"
#include "screens/tema_oscuro_fijo.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "widgets/navegador.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_text_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

QColor SuperLoginScreen::violeta()
{
    return super::violeta();
}

MarcaSuper::MarcaSuper(QWidget *parent) : QWidget(parent)
{
    // The size is fixed, so the column's horizontal centring keeps the mark exactly 56 px square.
    setFixedSize(56, 56);
}

void MarcaSuper::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath caja;
    caja.addRoundedRect(QRectF(rect()), 14, 14);
    p.fillPath(caja, SuperLoginScreen::violeta());
    // The icon is drawn centred in the whole rectangle at 28 px, so it sits inside the 14 px
    // rounded violet square.
    pintarIcono(p, QRectF(rect()), QStringLiteral("shield-star"), EstiloIcono::regular, 28, Qt::white);
}

SuperLoginScreen::SuperLoginScreen(AmbitoRaiz &ambito, QWidget *parent) : QWidget(parent), ambito_(ambito)
{
    setObjectName(QStringLiteral("superLoginScreen"));
    // paintEvent fills the entire rect with the theme background, so Qt does not need to clear the
    // widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Counts this page as shown while it is visible and forces the dark theme for as long as any
    // such page is shown.
    TemaOscuroFijo::instalar(this);

    auto *fuera = new QVBoxLayout(this);
    fuera->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The scroll area and its viewport stay transparent so the page's own background fill shows
    // behind the column.
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    fuera->addWidget(scroll);

    auto *lienzo = new QWidget;
    lienzo->setAutoFillBackground(false);
    scroll->setWidget(lienzo);
    auto *centro = new QHBoxLayout(lienzo);
    centro->setContentsMargins(32, 32, 32, 32);
    auto *columna = new QWidget(lienzo);
    columna->setMaximumWidth(380);
    columna->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The column takes up to 380 px; the rest of the width goes to both sides.
    centro->addStretch(1);
    centro->addWidget(columna, 1000, Qt::AlignVCenter);
    centro->addStretch(1);

    auto *col = new QVBoxLayout(columna);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new MarcaSuper(columna), 0, Qt::AlignHCenter);
    col->addSpacing(20);
    auto *titulo = super::etiqueta(QStringLiteral("Consola de sistema"), 18, 600, &OrvaneColors::text1, columna);
    titulo->setAlignment(Qt::AlignHCenter);
    col->addWidget(titulo);
    col->addSpacing(6);
    auto *sub = super::etiqueta(QStringLiteral("Acceso reservado — nivel superusuario"), 11, 400, &OrvaneColors::text3, columna);
    sub->setAlignment(Qt::AlignHCenter);
    col->addWidget(sub);
    col->addSpacing(32);

    usuario_ = new AppTextField(QStringLiteral("Usuario"), QStringLiteral("usuario"), columna);
    usuario_->setObjectName(QStringLiteral("superUsuario"));
    usuario_->setIcono(QStringLiteral("user"));
    col->addWidget(usuario_);
    col->addSpacing(14);

    password_ = new AppTextField(QStringLiteral("Contraseña"), QStringLiteral("contraseña"), columna);
    password_->setObjectName(QStringLiteral("superPassword"));
    password_->setIcono(QStringLiteral("key"));
    password_->setObscureText(true);
    ojo_ = OrvanePressable::botonIcono({.icono = QStringLiteral("eye"), .tam = 16, .color = &OrvaneColors::text3,
                                        .tinte = &OrvaneColors::text2, .radio = 6, .padding = 2,
                                        .tooltip = QStringLiteral("Mostrar contraseña")});
    ojo_->setObjectName(QStringLiteral("superVerPassword"));
    // Each tap flips oculta_ and keeps four things in step: the field's masking, the tooltip, the
    // accessible label and the eye or eye-slash icon.
    ojo_->setOnTap([this] {
        oculta_ = !oculta_;
        password_->setObscureText(oculta_);
        const QString tip = oculta_ ? QStringLiteral("Mostrar contraseña") : QStringLiteral("Ocultar contraseña");
        ojo_->setToolTip(tip);
        ojo_->setEtiquetaAccesible(tip);
        if (auto *i = ojo_->findChild<AppIconView *>())
            i->setIcono(oculta_ ? QStringLiteral("eye") : QStringLiteral("eye-slash"));
    });
    password_->setSuffix(ojo_);
    col->addWidget(password_);

    error_ = new ErrorLinea(columna);
    error_->setObjectName(QStringLiteral("superError"));
    col->addSpacing(14);
    // Keeps the 14 px spacer just added so setError can shrink it to 0 while no error is shown;
    // otherwise a gap would stay above the hidden line.
    espacioError_ = col->itemAt(col->count() - 1)->spacerItem();
    col->addWidget(error_);
    col->addSpacing(24);

    // The button's callback can outlive the page, so it acts only while the page still exists.
    QPointer<SuperLoginScreen> yo(this);
    autenticar_ = AppButton::primary(QStringLiteral("Autenticar"), {.onPressed = [yo] {
                                         if (yo)
                                             yo->entrar();
                                     }},
                                     columna);
    autenticar_->setObjectName(QStringLiteral("superAutenticar"));
    autenticar_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    col->addWidget(autenticar_);
    col->addSpacing(8);
    auto *cerrar = AppButton::ghost(QStringLiteral("Cerrar"), {.onPressed = [yo] {
                                        if (!yo)
                                            return;
                                        // Pops this page off its navigator, which returns to the
                                        // page it was pushed over.
                                        if (Navegador *n = Navegador::de(yo))
                                            n->pop();
                                    }},
                                    columna);
    // The same name the start page's tests press to come back.
    cerrar->setObjectName(QStringLiteral("superVolver"));
    cerrar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    col->addWidget(cerrar);

    connect(usuario_, &AppTextField::submitted, this, [this] { entrar(); });
    connect(password_, &AppTextField::submitted, this, [this] { entrar(); });
    // Starts with no message, which hides the error line and collapses its spacer.
    setError(QString());
}

void SuperLoginScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), OrvaneColors::c().bg);
}

void SuperLoginScreen::setError(const QString &texto)
{
    error_->setMensaje(texto);
    // The spacer is 14 px tall while a message is shown and 0 px otherwise.
    espacioError_->changeSize(0, texto.isEmpty() ? 0 : 14, QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The spacer's size changed without the layout knowing, so the layout is invalidated to
    // reposition the column.
    if (layout())
        layout()->invalidate();
}

QString SuperLoginScreen::error() const
{
    // The result depends on visibility relative to this page, so the text is reported even when
    // the page itself is not on screen.
    return error_->isVisibleTo(this) ? error_->mensaje() : QString();
}

void SuperLoginScreen::setEntrando(bool entrando)
{
    entrando_ = entrando;
    autenticar_->setLoading(entrando);
}

QCoro::Task<void> SuperLoginScreen::entrar()
{
    // While one sign-in runs, presses and Enter are ignored.
    if (entrando_)
        co_return;
    // Raises the guard and the button's loading state, and clears any previous error, before the
    // request is sent.
    setEntrando(true);
    setError(QString());
    QPointer<SuperLoginScreen> yo(this);
    AmbitoRaiz &ambito = ambito_;
    const ResultadoServicio r =
        co_await ambito.de<SuperAdminNotifier>().login(usuario_->text().trimmed(), password_->text().trimmed());
    // The page may have been destroyed while the login was awaited; after that, no member is
    // touched.
    if (!yo)
        co_return;
    // Loading ends before either outcome, so a failed attempt can be retried at once.
    setEntrando(false);
    if (r.exito()) {
        emit autenticado();
        co_return;
    }
    // Uses the result's "mensaje" when it is non-empty, falling back to "Credenciales inválidas".
    const QString mensaje = lectura::texto(r.valor(QStringLiteral("mensaje")));
    setError(mensaje.isEmpty() ? QStringLiteral("Credenciales inválidas") : mensaje);
}
