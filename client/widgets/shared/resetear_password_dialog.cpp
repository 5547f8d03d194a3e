/*
 * Runs the password reset of an account as a coroutine: a confirmation dialog, then the caller's
 * action, then a dialog that shows the temporary password the action returned. After each await a
 * QPointer to the calling widget is checked, so a view closed meanwhile ends the flow with false.
 * CajaTinte draws the tinted boxes of both dialogs, and CuerpoPasswordTemporal holds the password
 * and copies it on request.
 */
#include "widgets/shared/resetear_password_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/orvane_toast.h"

namespace {
const QString kIcono = QStringLiteral("key");

// A rounded box tinted with a colour role (fill at `fondo`, border at `borde`).
class CajaTinte : public QWidget {
public:
    CajaTinte(RolColor rol, qreal fondo, qreal borde, qreal radio, QWidget *p = nullptr)
        : QWidget(p), rol_(rol), fondo_(fondo), borde_(borde), radio_(radio)
    {
        alCambiarTema(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // rol_ points to a colour member, read at each paint, so a theme change followed by update
        // shows the new colour.
        const QColor c = OrvaneColors::c().*rol_;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A zero border opacity draws no outline.
        p.setPen(borde_ > 0 ? QPen(conOpacidad(c, borde_), 1) : Qt::NoPen);
        p.setBrush(conOpacidad(c, fondo_));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radio_, radio_);
    }

private:
    RolColor rol_;
    qreal fondo_, borde_, radio_;
};

bool esVerdadero(const QVariant &v)
{
    // Only an actual bool true counts; any other value, an invalid QVariant included, is taken as
    // a cancel.
    return v.typeId() == QMetaType::Bool && v.toBool();
}
}

CuerpoPasswordTemporal::CuerpoPasswordTemporal(const QString &password, QWidget *parent) : QWidget(parent), password_(password)
{
    setObjectName(QStringLiteral("cuerpoPasswordTemporal"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    auto *aviso = AppType::etiqueta(QStringLiteral("Compártela con el usuario por un canal seguro (no queda guardada en ningún "
                                                   "lado; esta es la única vez que se muestra)."),
                                    AppTextStyle::body, &OrvaneColors::text2, this);
    aviso->setWordWrap(true);
    col->addWidget(aviso);

    auto *caja = new CajaTinte(&OrvaneColors::text3, 0.08, 0.30, 10, this);
    auto *fila = new QHBoxLayout(caja);
    fila->setContentsMargins(16, 12, 10, 12);
    fila->setSpacing(10);
    auto *texto = new QLabel(password_, caja);
    texto->setObjectName(QStringLiteral("passwordTemporal"));
    // Selectable, so the password can also be copied by hand.
    texto->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont f = AppType::fuente(QStringLiteral("JetBrains Mono"), 18, 700);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    texto->setFont(f);
    // The colour goes through the palette and is set again on each theme change.
    alCambiarTema(texto, [texto] {
        QPalette pal = texto->palette();
        pal.setColor(QPalette::WindowText, OrvaneColors::c().text1);
        texto->setPalette(pal);
    });
    fila->addWidget(texto, 1);
    // The tap handler holds a QPointer instead of this, so a tap after the body is gone does
    // nothing.
    QPointer<CuerpoPasswordTemporal> yo(this);
    auto *copiarBoton = OrvanePressable::botonIcono({.icono = QStringLiteral("copy"),
                                                     .tam = 18,
                                                     .color = &OrvaneColors::accent,
                                                     .tinte = &OrvaneColors::accent,
                                                     .tooltip = QStringLiteral("Copiar"),
                                                     .onTap = [yo] {
                                                         if (yo)
                                                             yo->copiar();
                                                     }},
                                                    caja);
    copiarBoton->setObjectName(QStringLiteral("copiarPassword"));
    copiarBoton->setEtiquetaAccesible(QStringLiteral("Copiar contraseña temporal"));
    fila->addWidget(copiarBoton, 0, Qt::AlignVCenter);
    col->addWidget(caja);
}

void CuerpoPasswordTemporal::copiar()
{
    QGuiApplication::clipboard()->setText(password_);
    OrvaneToast::success(this, QStringLiteral("Copiada al portapapeles"));
}

// label is taken by value because a coroutine keeps its parameters across suspensions, where a
// reference could outlive the caller's string.
QCoro::Task<bool> confirmarResetearPassword(QWidget *contexto, QString label, AccionReseteo accion)
{
    QPointer<QWidget> ctx(contexto);
    // A null context returns false before any dialog is built.
    if (!ctx)
        co_return false;

    // 1. Confirmation.
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("confirmarReseteo"));
    auto *fila = new QHBoxLayout(cuerpo);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(14);
    auto *cuadro = new CajaTinte(&OrvaneColors::warning, 0.14, 0, 10, cuerpo);
    cuadro->setFixedSize(44, 44);
    auto *lc = new QHBoxLayout(cuadro);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->addWidget(new AppIconView(kIcono, 22, &OrvaneColors::warning, cuadro), 0, Qt::AlignCenter);
    fila->addWidget(cuadro, 0, Qt::AlignTop);
    auto *texto = AppType::etiqueta(QStringLiteral("Se generará una contraseña temporal para \"") + label
                                        + QStringLiteral("\". La contraseña actual dejará de funcionar de inmediato y deberá "
                                                         "cambiarla al iniciar sesión."),
                                    AppTextStyle::body, nullptr, cuerpo);
    texto->setObjectName(QStringLiteral("textoReseteo"));
    texto->setWordWrap(true);
    fila->addWidget(texto, 1);
    // The buttons close the modal through the body, Cancelar with false and Restablecer with true;
    // the QPointer skips the call if the body is already gone.
    QPointer<QWidget> pc(cuerpo);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pc] {
                                          if (pc)
                                              AppModal::cerrar(pc, false);
                                      }});
    auto *restablecer = AppButton::primary(QStringLiteral("Restablecer"), {.icono = kIcono, .onPressed = [pc] {
                                               if (pc)
                                                   AppModal::cerrar(pc, true);
                                           }});
    restablecer->setObjectName(QStringLiteral("confirmarRestablecer"));
    const QVariant r = co_await AppModal::show(ctx, QStringLiteral("Restablecer contraseña"), cuerpo,
                                               {.actions = {cancelar, restablecer}, .subtitle = label, .width = 440});
    // False when the dialog closed without true or the caller went away while it was open.
    if (!esVerdadero(r) || !ctx)
        co_return false;

    // 2. The reset.
    QJsonObject resultado;
    try {
        resultado = co_await accion();
    } catch (...) {
        resultado = {{QStringLiteral("success"), false}};
    }
    if (!ctx)
        co_return false;
    // Only a JSON true counts as success; a missing or other value shows the error toast, with the
    // result's message when it is not empty.
    if (resultado.value(QStringLiteral("success")) != QJsonValue(true)) {
        const QString m = resultado.value(QStringLiteral("message")).toString();
        OrvaneToast::error(ctx, m.isEmpty() ? QStringLiteral("No se pudo restablecer la contraseña") : m);
        co_return false;
    }

    // 3. The temporary password, shown once.
    auto *temporal = new CuerpoPasswordTemporal(resultado.value(QStringLiteral("password_temporal")).toString());
    QPointer<QWidget> pt(temporal);
    auto *listo = AppButton::primary(QStringLiteral("Listo"), {.onPressed = [pt] {
                                         if (pt)
                                             AppModal::cerrar(pt, true);
                                     }});
    listo->setObjectName(QStringLiteral("listoPassword"));
    // A click outside cannot close this dialog; its result is ignored, and the flow reports true
    // however it closes.
    co_await AppModal::show(ctx, QStringLiteral("Contraseña temporal generada"), temporal,
                            {.actions = {listo}, .barrierDismissible = false, .subtitle = label, .width = 460});
    co_return true;
}
