/*
 * Holds the sidebar pieces around its menu and the helpers they share. Valor01 wraps a
 * QVariantAnimation so a widget can ease a number towards a target and react on every step; the
 * hover fades use it. envolver lays text out with QTextLayout and cuts it to a given number of
 * lines. CabeceraMarca uses envolver both to size itself and to paint the business's name.
 * PieUsuario holds the avatar, the name, the user name and a BotonSalir, and re-elides its texts
 * on each resize.
 */
#include "widgets/shell/piezas_shell.h"

#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "widgets/marca_orvane.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace shell {
Valor01::Valor01(QWidget *dueno, std::function<void()> alCambiar)
    : QObject(dueno), alCambiar_(std::move(alCambiar))
{
    anim_ = new QVariantAnimation(this);
    // Every animation step stores the value and calls the owner's callback, which repaints or
    // resizes.
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        v_ = v.toReal();
        alCambiar_();
    });
}

void Valor01::ir(qreal destino, int ms, QEasingCurve curva)
{
    // A new target cancels any running animation and starts from the current value, so reversing a
    // hover mid-fade continues from where it was.
    anim_->stop();
    const int dur = AppMotion::of(ms);
    // Jumps straight to the target when AppMotion::of gives 0 ms or the value is already there;
    // adding 1 to both sides lets qFuzzyCompare work when both are 0, which it cannot compare
    // directly.
    if (dur == 0 || qFuzzyCompare(v_ + 1, destino + 1)) {
        v_ = destino;
        alCambiar_();
        return;
    }
    anim_->setDuration(dur);
    anim_->setEasingCurve(curva);
    anim_->setStartValue(v_);
    anim_->setEndValue(destino);
    anim_->start();
}

void Valor01::fijar(qreal v)
{
    anim_->stop();
    v_ = v;
    alCambiar_();
}

QStringList envolver(const QString &texto, const QFont &f, qreal ancho, int lineas)
{
    QStringList out;
    QTextLayout tl(texto, f);
    QTextOption op;
    // Breaks at word boundaries and, for a word wider than the line, inside the word.
    op.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    tl.setTextOption(op);
    tl.beginLayout();
    while (true) {
        QTextLine l = tl.createLine();
        if (!l.isValid())
            break;
        l.setLineWidth(ancho);
        // At the last allowed line, the rest of the text from this point is elided into one line
        // instead of being laid out further. With lineas = 2, the first line is trimmed text and
        // the second holds everything left, ending in an ellipsis when it is too wide.
        if (out.size() == lineas - 1) {
            out << QFontMetricsF(f).elidedText(texto.mid(l.textStart()), Qt::ElideRight, ancho);
            break;
        }
        out << texto.mid(l.textStart(), l.textLength()).trimmed();
    }
    tl.endLayout();
    return out;
}

CabeceraMarca::CabeceraMarca(QWidget *padre)
    : QWidget(padre)
{
    setObjectName(QStringLiteral("cabeceraMarca"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CabeceraMarca::setDatos(const QString &nombre, const QString &nit)
{
    nombre_ = nombre;
    nit_ = nit;
    // The height depends on how many lines the name takes and whether a NIT is shown, so it is
    // fixed again on every change.
    setFixedHeight(alto());
    update();
}

void CabeceraMarca::paintEvent(QPaintEvent *)
{
    const OrvaneColors &c = OrvaneColors::c();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal y0 = (height() - 32) / 2.0;
    pintarMarcaOrvane(p, QRectF(16, y0, 32, 32), 8);
    const qreal x = 16 + 32 + 10;
    const qreal ancho = width() - x - 16;
    const QStringList lineas = envolver(nombre_, fuenteNombre(), ancho, 2);
    const qreal altoLinea = QFontMetricsF(fuenteNombre()).height();
    const qreal altoNit = nit_.isEmpty() ? 0 : QFontMetricsF(fuenteNit()).height() + 1;
    // Centres the name lines and the NIT together vertically.
    qreal y = (height() - lineas.size() * altoLinea - altoNit) / 2.0;
    p.setFont(fuenteNombre());
    p.setPen(Qt::white);
    for (const QString &l : lineas) {
        p.drawText(QRectF(x, y, ancho, altoLinea), Qt::AlignLeft | Qt::AlignVCenter, l);
        y += altoLinea;
    }
    if (!nit_.isEmpty()) {
        p.setFont(fuenteNit());
        p.setPen(c.sidebarTextMuted);
        const QString t = QStringLiteral("NIT ") + nit_;
        // The NIT sits 1 px below the name and is elided to one line.
        p.drawText(QRectF(x, y + 1, ancho, altoNit), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(fuenteNit()).elidedText(t, Qt::ElideRight, ancho));
    }
}

QFont CabeceraMarca::fuenteNombre()
{ return AppType::fuente(QStringLiteral("Inter"), 13, 600); }

QFont CabeceraMarca::fuenteNit()
{ return AppType::fuente(QStringLiteral("Inter"), 10, 500); }

int CabeceraMarca::alto() const
{
    // Measured at the sidebar's fixed width, not the current one: 260 − 16 − 32 − 10 − 16 = 186 px
    // for the text, so the height is known before the header is laid out.
    const qreal ancho = kAnchoBarra - 16 - 32 - 10 - 16;
    const int lineas = int(envolver(nombre_, fuenteNombre(), ancho, 2).size());
    const qreal texto = lineas * QFontMetricsF(fuenteNombre()).height()
        + (nit_.isEmpty() ? 0 : QFontMetricsF(fuenteNit()).height() + 1);
    // At least the 32 px mark, plus 18 px above and below: a name and NIT shorter than 32 px give
    // 68 px.
    return qCeil(qMax<qreal>(32, texto)) + 2 * 18;
}

BotonSalir::BotonSalir(std::function<void()> alPulsar, QWidget *padre)
    : QWidget(padre), alPulsar_(std::move(alPulsar))
{
    setObjectName(QStringLiteral("cerrarSesion"));
    setFixedSize(15 + 8, 15 + 8);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setToolTip(QStringLiteral("Cerrar sesión"));
    setAccessibleName(QStringLiteral("Cerrar sesión"));
}

void BotonSalir::enterEvent(QEnterEvent *)
{
    hover_ = true;
    update();
}

void BotonSalir::leaveEvent(QEvent *)
{
    hover_ = false;
    update();
}

void BotonSalir::mouseReleaseEvent(QMouseEvent *e)
{
    // Copying the callback before calling it keeps the call off a member of a button the callback
    // may delete.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && alPulsar_) {
        auto f = alPulsar_;
        f();
    }
}

void BotonSalir::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hover_) {
        p.setPen(Qt::NoPen);
        p.setBrush(conOpacidad(kSalir, 0.12));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    pintarIcono(p, QRectF(rect()), QStringLiteral("sign-out"), EstiloIcono::regular, 15,
                hover_ ? kSalir : OrvaneColors::c().sidebarTextMuted);
}

Avatar::Avatar(QWidget *padre)
    : QWidget(padre)
{
    setObjectName(QStringLiteral("avatar"));
    setFixedSize(30, 30);
}

void Avatar::setInicial(const QString &i)
{
    inicial_ = i;
    setAccessibleName(i);
    update();
}

void Avatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(QPointF(0, 0), QPointF(width(), height()));
    g.setColorAt(0, QColor(0x25, 0x63, 0xEB));
    g.setColorAt(1, QColor(0x6D, 0x28, 0xD9));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QRectF(rect()));
    p.setPen(Qt::white);
    p.setFont(AppType::fuente(QStringLiteral("Inter"), 13, 600));
    p.drawText(QRectF(rect()), Qt::AlignCenter, inicial_);
}

PieUsuario::PieUsuario(std::function<void()> alSalir, QWidget *padre)
    : QWidget(padre)
{
    setObjectName(QStringLiteral("pieUsuario"));
    setAttribute(Qt::WA_Hover);
    auto *fila = new QHBoxLayout(this);
    // 8 px of outer margin plus 8 px of padding on each side; paintEvent draws the hover box inset
    // by the outer 8 px.
    fila->setContentsMargins(8 + 8, 8 + 8, 8 + 8, 8 + 8);
    fila->setSpacing(10);
    avatar_ = new Avatar(this);
    fila->addWidget(avatar_);
    auto *col = new QVBoxLayout;
    col->setSpacing(1);
    nombre_ = new QLabel(this);
    nombre_->setObjectName(QStringLiteral("nombreUsuario"));
    nombre_->setFont(AppType::fuente(QStringLiteral("Inter"), 12, 600));
    usuario_ = new QLabel(this);
    usuario_->setObjectName(QStringLiteral("username"));
    usuario_->setFont(AppType::fuente(QStringLiteral("Inter"), 10, 400));
    QPalette pn = nombre_->palette();
    pn.setColor(QPalette::WindowText, Qt::white);
    nombre_->setPalette(pn);
    QPalette pu = usuario_->palette();
    pu.setColor(QPalette::WindowText, OrvaneColors::light().sidebarTextMuted);
    usuario_->setPalette(pu);
    for (QLabel *l : {nombre_, usuario_}) {
        l->setMinimumWidth(0);
        // An ignored width lets the labels shrink below their text, so elidir decides what fits
        // instead of the text widening the footer.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    col->addWidget(nombre_);
    col->addWidget(usuario_);
    fila->addLayout(col, 1);
    fila->addWidget(new BotonSalir(std::move(alSalir), this));
    hover_ = new Valor01(this, [this] { update(); });
}

void PieUsuario::setSesion(const UsuarioSesion &u)
{
    const QJsonValue nc = u.json.value(QStringLiteral("nombre_completo"));
    // A missing or non-string nombre_completo shows as Usuario; the initial comes from the trimmed
    // name, or O when it is blank.
    const QString completo = nc.isString() ? nc.toString() : QStringLiteral("Usuario");
    const QString recortado = completo.trimmed();
    avatar_->setInicial(recortado.isEmpty() ? QStringLiteral("O") : recortado.left(1).toUpper());
    // Keeps only the first two space-separated words: a three-word name shows its first two.
    nombreCompleto_ = completo.split(QLatin1Char(' ')).mid(0, 2).join(QLatin1Char(' '));
    usuarioTexto_ = QStringLiteral("@") + u.username();
    elidir();
}

void PieUsuario::paintEvent(QPaintEvent *)
{
    // Nothing is painted while there is no hover, leaving the sidebar's background.
    if (hover_->valor() <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(conOpacidad(OrvaneColors::c().sidebarHover, hover_->valor()));
    p.drawRoundedRect(QRectF(rect()).adjusted(8, 8, -8, -8), 9, 9);
}

void PieUsuario::elidir()
{
    // Uses at least 20 px, since the label may have no width before the first layout; both texts
    // are cut to the name label's width.
    const int ancho = qMax(20, nombre_->width());
    nombre_->setText(QFontMetrics(nombre_->font()).elidedText(nombreCompleto_, Qt::ElideRight, ancho));
    usuario_->setText(QFontMetrics(usuario_->font()).elidedText(usuarioTexto_, Qt::ElideRight, ancho));
    // The tooltip shows the two-word name unelided.
    nombre_->setToolTip(nombreCompleto_);
}

void Divisor::paintEvent(QPaintEvent *)
{ QPainter(this).fillRect(rect(), OrvaneColors::c().sidebarLine); }
}
