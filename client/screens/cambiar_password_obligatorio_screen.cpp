#include "screens/cambiar_password_obligatorio_screen.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "screens/home_screen.h"
#include "services/auth_service.h"
#include "theme/app_theme.h"
#include "widgets/navegador.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/orvane_toast.h"
#include "widgets/texto_enlaces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
const QString kRequerido = QStringLiteral("Campo requerido");

class InsigniaCandado : public QWidget {
public:
    explicit InsigniaCandado(QWidget *padre) : QWidget(padre) { setFixedSize(52, 52); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const OrvaneColors &c = OrvaneColors::c();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.accentSoft);
        p.drawRoundedRect(QRectF(rect()), 14, 14);
        pintarIcono(p, QRectF(rect()), QStringLiteral("lock-key"), EstiloIcono::regular, 26, c.accent);
    }
};

OrvanePressable *ojo(const QString &nombre, std::function<void(OrvanePressable *)> alTocar)
{
    auto *b = OrvanePressable::botonIcono({.icono = QStringLiteral("eye-slash"), .tam = 17, .color = &OrvaneColors::text3,
                                           .tinte = &OrvaneColors::text2, .radio = 6, .padding = 2,
                                           .tooltip = QStringLiteral("Mostrar u ocultar")});
    b->setObjectName(nombre);
    b->setOnTap([b, alTocar] { alTocar(b); });
    return b;
}

void ponerIconoOjo(OrvanePressable *b, bool oculto)
{
    if (auto *i = b->findChild<AppIconView *>())
        i->setIcono(oculto ? QStringLiteral("eye-slash") : QStringLiteral("eye"));
}

void ocultar(AppTextField *f, bool oculto)
{
    const bool foco = f->editor() && f->editor()->hasFocus();
    f->setObscureText(oculto);
    if (foco && f->editor())
        f->editor()->setFocus();
}
}

CambiarPasswordObligatorioScreen::CambiarPasswordObligatorioScreen(AmbitoRaiz &ambito, QWidget *parent)
    : QWidget(parent), ambito_(ambito)
{
    setObjectName(QStringLiteral("cambiarPasswordObligatorio"));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    raiz->addWidget(scroll);
    auto *lienzo = new QWidget;
    auto *fila = new QHBoxLayout(lienzo);
    fila->setContentsMargins(24, 32, 24, 32);
    fila->addStretch(1);
    auto *tarjeta = new OrvaneSurface(OrvaneElevation::e1, 16, lienzo);
    tarjeta->setPadding(QMargins(32, 32, 32, 28));
    tarjeta->setMaximumWidth(440 + margenSombra(OrvaneElevation::e1).left() + margenSombra(OrvaneElevation::e1).right());
    tarjeta->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    fila->addWidget(tarjeta, 100, Qt::AlignVCenter);
    fila->addStretch(1);
    scroll->setWidget(lienzo);

    QVBoxLayout *col = tarjeta->contenido();
    col->addWidget(new InsigniaCandado(tarjeta), 0, Qt::AlignLeft);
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
    temporal_->setValidator([](const QString &t) { return t.isEmpty() ? kRequerido : QString(); });
    temporal_->setSuffix(ojo(QStringLiteral("verTemporal"), [this](OrvanePressable *b) {
        temporalOculta_ = !temporalOculta_;
        ocultar(temporal_, temporalOculta_);
        ponerIconoOjo(b, temporalOculta_);
    }));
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
    confirmacion_->setValidator([this](const QString &t) {
        return t == nueva_->text() ? QString() : QStringLiteral("Las contraseñas no coinciden");
    });
    // One eye for both: showing the new password shows its confirmation too.
    nueva_->setSuffix(ojo(QStringLiteral("verNueva"), [this](OrvanePressable *b) {
        nuevaOculta_ = !nuevaOculta_;
        ocultar(nueva_, nuevaOculta_);
        ocultar(confirmacion_, nuevaOculta_);
        ponerIconoOjo(b, nuevaOculta_);
    }));
    col->addWidget(nueva_);
    col->addSpacing(16);
    col->addWidget(confirmacion_);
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
    if (!AppTextField::validarFormulario(this))
        co_return;
    QPointer<CambiarPasswordObligatorioScreen> yo(this);
    AmbitoRaiz &ambito = ambito_;
    setOcupado(true);
    // Sent exactly as typed.
    const ResultadoServicio r = co_await AuthService::cambiarPassword(temporal_->text(), nueva_->text());
    if (!yo)
        co_return;
    setOcupado(false);
    if (!r.exito()) {
        const QString m = lectura::texto(r.valor(QStringLiteral("message")));
        OrvaneToast::error(this, m.isEmpty() ? QStringLiteral("No se pudo cambiar la contraseña") : m);
        co_return;
    }
    AuthNotifier &auth = ambito.auth();
    if (!auth.haySesion()) {
        // The session ended meanwhile: back to the start.
        if (Navegador *n = Navegador::de(this))
            n->reemplazarTodo(new HomeScreen(ambito, HomeAuthMode::Welcome));
        co_return;
    }
    // The host watches the record and shows the shell.
    auth.setUsuario(auth.usuario()->con(QStringLiteral("debe_cambiar_password"), false));
}

void CambiarPasswordObligatorioScreen::cerrarSesion()
{
    AmbitoRaiz &ambito = ambito_;
    if (Navegador *n = Navegador::de(this))
        n->reemplazarTodo(new HomeScreen(ambito, HomeAuthMode::Welcome));
    // This sign-out also resets the register and the branches, as every other one does.
    ambito.cerrarSesion();
}

void CambiarPasswordObligatorioScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), OrvaneColors::c().bg);
}
