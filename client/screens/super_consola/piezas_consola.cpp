/*
 * Converts JSON values into display text, finds a business mode by its code, and builds the small
 * pieces that the console's views reuse: section titles, rows of equal-width buttons, fields with
 * an icon, and violet icon buttons. CajaBorde and ChipConsola paint a rounded bordered surface
 * under whatever their layouts hold. NegocioCard reads its business object once, when it is built,
 * into labels and three action buttons, and the caller's Acciones callbacks decide what those
 * buttons do. sinExcepciones wraps the coroutines that tap handlers start, so that each can run
 * unattended.
 */
#include "screens/super_consola/piezas_consola.h"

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

namespace consola {
// A JSON value written as plain text (numbers without decimals when whole).
QString comoTexto(const QJsonValue &v, const QString &porDefecto)
{
    // Strings pass through untouched, with no trimming.
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        // JSON numbers are doubles, so a whole value prints as an integer: 42.0 gives "42", while
        // 3.5 fails the comparison and gives "3.5".
        const double d = v.toDouble();
        if (d == qint64(d))
            return QString::number(qint64(d));
        return QString::number(d);
    }
    // Booleans become the literal words.
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, undefined, arrays and objects all end here and yield porDefecto, which is empty by
    // default.
    return porDefecto;
}

QString numeroComoTexto(const QJsonValue &v)
{
    // A missing or null value shows "0", and so do arrays and objects through comoTexto's default;
    // 12 gives "12".
    return v.isUndefined() || v.isNull() ? QStringLiteral("0") : comoTexto(v, QStringLiteral("0"));
}

QString textoONada(const QJsonValue &v, const QString &porDefecto)
{
    const QString t = comoTexto(v);
    // porDefecto applies only when the value is absent or null. A present "" stays empty, and so
    // does an array, because neither is undefined nor null.
    return t.isEmpty() && (v.isUndefined() || v.isNull()) ? porDefecto : t;
}

QString modoComoTexto(const QJsonValue &v)
{
    // A missing or null mode falls back to the commerce code, and so does any value that comoTexto
    // cannot turn into text.
    return v.isUndefined() || v.isNull() ? modo_negocio::kComercio : comoTexto(v, modo_negocio::kComercio);
}

std::optional<ModoNegocio> modoDe(const QString &codigo)
{
    // A linear search in which the first mode with an equal code wins. A code that no mode has
    // gives nullopt.
    for (const ModoNegocio &m : modo_negocio::modos())
        if (m.codigo == codigo)
            return m;
    return std::nullopt;
}

QLabel *tituloSeccion(const QString &texto, QWidget *padre)
{
    return super::etiqueta(texto.toUpper(), 10.5, 800, &OrvaneColors::text2, padre, 1.2);
}

// Two buttons of equal width, `separacion` px apart.
QHBoxLayout *filaIgual(QWidget *a, QWidget *b, int separacion)
{
    // Both widgets get stretch 1 and an Expanding horizontal policy, so the row splits its width
    // evenly whatever their size hints are. The widgets' size policies are changed as a side
    // effect.
    auto *fila = new QHBoxLayout;
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(separacion);
    for (QWidget *w : {a, b}) {
        w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        fila->addWidget(w, 1);
    }
    return fila;
}

AppTextField *campo(const QString &label, const QString &hint, const QString &icono, QWidget *padre)
{
    auto *f = new AppTextField(label, hint, padre);
    f->setIcono(icono);
    return f;
}

CajaBorde::CajaBorde(QMargins relleno, QWidget *padre) : QWidget(padre)
{
    // This layout is installed on the widget itself, so contenido() can static_cast layout() back
    // to a QVBoxLayout, as long as nothing replaces it.
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(relleno);
    l->setSpacing(0);
}

QVBoxLayout *CajaBorde::contenido() const
{
    return static_cast<QVBoxLayout *>(layout());
}

void CajaBorde::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const OrvaneColors &c = OrvaneColors::c();
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.surface);
    // Insetting the rectangle by half a pixel keeps the 1 px pen wholly inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

// Runs a detached flow so that nothing it throws escapes.
QCoro::Task<void> sinExcepciones(QCoro::Task<void> t)
{
    // The task is awaited here, so anything it throws is caught and dropped at this point instead
    // of reaching the tap handler that started it.
    try {
        co_await std::move(t);
    } catch (...) {
    }
}

OrvanePressable *botonIconoVioleta(const QString &icono, const QString &tooltip, std::function<void()> onTap)
{
    OrvanePressable *b = OrvanePressable::botonIcono(
        {.icono = icono, .tam = 18, .color = &OrvaneColors::text2, .tinte = &OrvaneColors::text2, .radio = 8, .padding = 7,
         .tooltip = tooltip, .tamMinimo = true, .onTap = std::move(onTap)});
    // The button is built with the text2 tint and then its first AppIconView child is recoloured.
    // If there is no such child, the icon keeps text2.
    if (auto *i = b->findChild<AppIconView *>())
        i->setColor(super::violeta());
    return b;
}
}

using namespace consola;

// ---------------------------------------------------------------------------------------------
// Chip and card

ChipConsola::ChipConsola(const QString &icono, const QString &texto, std::function<void()> onTap, QWidget *parent)
    : OrvanePressable(parent)
{
    setObjectName(QStringLiteral("chipConsola"));
    setRadio(10);
    setPadding(QMargins(12, 0, 12, 0));
    setMinimumHeight(44);
    // The icon is created without a colour role and then given the fixed violet colour.
    auto *i = new AppIconView(icono, 14, nullptr, this);
    i->setColor(super::violeta());
    contenido()->addWidget(i);
    contenido()->addSpacing(8);
    etiqueta_ = super::etiqueta(texto, 11, 700, &OrvaneColors::text1, this);
    contenido()->addWidget(etiqueta_);
    contenido()->addSpacing(8);
    // The trailing pencil marks the chip as editable.
    contenido()->addWidget(new AppIconView(QStringLiteral("pencil-simple"), 12, &OrvaneColors::text3, this));
    // setTexto runs only after etiqueta_ exists, because it writes to the label and also sets the
    // accessible name.
    setTexto(texto);
    setOnTap(std::move(onTap));
}

void ChipConsola::setTexto(const QString &texto)
{
    texto_ = texto;
    etiqueta_->setText(texto);
    setEtiquetaAccesible(texto);
}

void ChipConsola::paintEvent(QPaintEvent *e)
{
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const OrvaneColors &c = OrvaneColors::c();
        p.setPen(QPen(c.border, 1));
        p.setBrush(c.surface);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
    OrvanePressable::paintEvent(e);
}

QString NegocioCard::textoNit(const QJsonObject &n)
{
    // For example, nit "900123" with no ciudad gives "NIT 900123 · -".
    return QStringLiteral("NIT ") + textoONada(n.value(QStringLiteral("nit")), QStringLiteral("-")) + QStringLiteral(" · ")
        + textoONada(n.value(QStringLiteral("ciudad")), QStringLiteral("-"));
}

QString NegocioCard::lineaNit() const
{
    // Returns what the label shows, which is the textoNit text set at construction.
    return nit_->text();
}

NegocioCard::NegocioCard(const QJsonObject &negocio, Acciones acciones, QWidget *parent)
    : QWidget(parent), negocio_(negocio)
{
    setObjectName(QStringLiteral("negocioCard"));
    auto *fuera = new QVBoxLayout(this);
    // The 10 px bottom margin spaces stacked cards apart, because the list that holds them has no
    // spacing of its own.
    fuera->setContentsMargins(0, 0, 0, 10);
    auto *card = new AppCard(QMargins(18, 14, 18, 14), this);
    fuera->addWidget(card);
    auto *fila = new QHBoxLayout;
    fila->setSpacing(0);
    card->contenido()->addLayout(fila);

    auto *datos = new QVBoxLayout;
    datos->setSpacing(4);
    auto *nombre = super::etiqueta(comoTexto(negocio.value(QStringLiteral("nombre_negocio"))), 13.5, 700, &OrvaneColors::text1, card);
    nombre->setObjectName(QStringLiteral("nombreNegocio"));
    // An Ignored horizontal policy with a 60 px minimum lets a long name shrink with the row
    // instead of widening it.
    nombre->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nombre->setMinimumWidth(60);
    datos->addWidget(nombre);
    nit_ = super::etiqueta(textoNit(negocio), 11, 400, &OrvaneColors::text3, card);
    nit_->setObjectName(QStringLiteral("nitNegocio"));
    nit_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    datos->addWidget(nit_);
    fila->addLayout(datos, 1);

    // Builds one count column, named stat_<clave>, with a large monospaced value above a small
    // caption.
    auto stat = [&](const QString &label, const QString &clave) {
        auto *w = new QWidget(card);
        w->setObjectName(QStringLiteral("stat_") + clave);
        auto *c = new QVBoxLayout(w);
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(2);
        // A missing or null count shows "0".
        auto *v = new QLabel(numeroComoTexto(negocio.value(clave)), w);
        v->setObjectName(QStringLiteral("valor"));
        QLabel *vp = v;
        // The font and colour are set inside the theme callback so that they follow theme changes.
        alCambiarTema(v, [vp] {
            vp->setFont(AppType::fuente(QStringLiteral("JetBrains Mono"), 12.5, 700));
            QPalette pal = vp->palette();
            pal.setColor(QPalette::WindowText, OrvaneColors::c().text1);
            vp->setPalette(pal);
        });
        c->addWidget(v);
        c->addWidget(super::etiqueta(label, 11, 400, &OrvaneColors::text3, w));
        return w;
    };
    fila->addSpacing(12);
    fila->addWidget(stat(QStringLiteral("Usuarios"), QStringLiteral("usuarios")));
    fila->addSpacing(20);
    fila->addWidget(stat(QStringLiteral("Empleados"), QStringLiteral("empleados")));
    fila->addSpacing(12);
    // Runs acciones.tipo when tapped.
    auto *tipo = botonIconoVioleta(QStringLiteral("storefront"), QStringLiteral("Gestionar tipo de negocio"), acciones.tipo);
    tipo->setObjectName(QStringLiteral("tipoNegocio"));
    fila->addWidget(tipo);
    // The reset button is drawn in the warning colour and runs acciones.reset.
    OrvanePressable *reset = OrvanePressable::botonIcono(
        {.icono = QStringLiteral("key"), .tam = 18, .color = &OrvaneColors::warning, .tinte = &OrvaneColors::warning,
         .radio = 8, .padding = 7, .tooltip = QStringLiteral("Restablecer contraseña de una cuenta del negocio"),
         .tamMinimo = true, .onTap = acciones.reset});
    reset->setObjectName(QStringLiteral("resetNegocio"));
    fila->addWidget(reset);
    fila->addSpacing(8);
    // Runs acciones.entrar when pressed.
    auto *entrar = AppButton::primary(QStringLiteral("Entrar"), {.icono = QStringLiteral("sign-in"), .onPressed = acciones.entrar,
                                                                 .small = true},
                                      card);
    entrar->setObjectName(QStringLiteral("entrarNegocio"));
    fila->addWidget(entrar);
}
