/*
 * Draws the sidebar menu's entries and groups. A TileNav paints one section's background, active
 * bar, icon and label. When the label does not fit it wraps onto two lines and the tile resizes to
 * match. A left click or Enter, Return or Space reports the entry's code through the alPulsar
 * callback. A GrupoNav stacks a clickable header (title and caret) over a body of TileNavs, and
 * two Valor01 values animate the body's height and the caret's turn together; setActual marks the
 * tile whose code matches and opens the group that holds it.
 */
#include "widgets/shell/menu_lateral.h"

#include "theme/app_fonts.h"
#include "theme/app_theme.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QtMath>

namespace shell {
TileNav::TileNav(const NavItem &item, std::function<void(const QString &)> alPulsar, QWidget *padre)
    : QWidget(padre), item_(item), alPulsar_(std::move(alPulsar))
{
    setObjectName(QStringLiteral("nav_") + item.codigo);
    setAccessibleName(item.label);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    // Single-line height: 8 px above and below a 13 px line at 1.4 spacing, ceil(18.2) = 19, so 35
    // px; ajustarAlto recomputes it once the width is known.
    setFixedHeight(8 + qCeil(13 * 1.4) + 8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Hover fades in and out through this value; each step only repaints, and paintEvent scales
    // the hover colour's opacity by it.
    hover_ = new Valor01(this, [this] { update(); });
}

namespace {
QFont fuenteTile(bool activo) { return AppType::fuente(QStringLiteral("Inter"), 13, activo ? 600 : 500); }
}

// Where the label starts: after the active mark, the group's indent and the icon.
qreal TileNav::inicioTexto(bool activo) const { return (activo ? 3 : 0) + (item_.enGrupo ? 25 : 5) + 16 + 10; }

QStringList TileNav::lineas() const
{
    return envolverEtiqueta(activo_);
}

QStringList TileNav::envolverEtiqueta(bool activo) const
{
    // Room for the label between its start and an 8 px right margin; for example an active entry
    // inside a group starts at 3 + 25 + 16 + 10 = 54 px.
    const qreal ancho = width() - inicioTexto(activo) - 8;
    const QFont f = fuenteTile(activo);
    if (QFontMetricsF(f).horizontalAdvance(item_.label) <= ancho)
        return {item_.label};
    return envolver(item_.label, f, ancho, 2);
}

// One line normally; a label that does not fit (the largest text) takes two, and the tile grows to
// hold them. Measured as the current entry draws it (bolder, after its mark), so that selecting an
// entry never changes its height.
void TileNav::ajustarAlto()
{
    const int lineas = int(envolverEtiqueta(true).size());
    // Two lines take 6 px above and below plus twice the bold font's line spacing, rounded up.
    const int alto = lineas <= 1 ? 8 + qCeil(13 * 1.4) + 8 : 6 + qCeil(lineas * QFontMetricsF(fuenteTile(true)).lineSpacing()) + 6;
    if (alto != height())
        setFixedHeight(alto);
}

void TileNav::resizeEvent(QResizeEvent *)
{
    ajustarAlto();
}

void TileNav::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        ajustarAlto();
    QWidget::changeEvent(e);
}

void TileNav::setActivo(bool a)
{
    if (a == activo_)
        return;
    activo_ = a;
    update();
}

void TileNav::mouseReleaseEvent(QMouseEvent *e)
{
    // Only a release still inside the tile counts, so pressing and dragging off does not select.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        pulsar();
}

void TileNav::keyPressEvent(QKeyEvent *e)
{
    // Return, Enter and Space select; any other key goes on to QWidget's handling.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        pulsar();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TileNav::paintEvent(QPaintEvent *)
{
    const OrvaneColors &c = OrvaneColors::c();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF caja = rect();
    QColor fondo = Qt::transparent;
    // The active background wins over hover; a tile that is neither active nor hovered paints no
    // background.
    if (activo_)
        fondo = c.sidebarActiveBg;
    else if (hover_->valor() > 0)
        fondo = conOpacidad(c.sidebarHover, hover_->valor());
    if (fondo.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(fondo);
        p.drawRoundedRect(caja, 9, 9);
    }
    qreal x = 0;
    if (activo_) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.sidebarActiveBar);
        // The active mark is a 3 px wide, 18 px tall bar centred vertically at the left edge, and
        // it pushes the icon 3 px right.
        p.drawRoundedRect(QRectF(0, (height() - 18) / 2.0, 3, 18), 2, 2);
        x = 3;
    }
    x += item_.enGrupo ? 25 : 5;
    const QRectF icono(x, (height() - 16) / 2.0, 16, 16);
    pintarIcono(p, icono, item_.icono, EstiloIcono::regular, 16, activo_ ? kAzulActivo : c.sidebarTextMuted);
    x = inicioTexto(activo_);
    const QFont f = fuenteTile(activo_);
    p.setFont(f);
    p.setPen(activo_ ? c.sidebarTextActive : c.sidebarText);
    const qreal ancho = width() - x - 8;
    // Both lines go into one rectangle joined by a newline and are centred vertically as a block.
    p.drawText(QRectF(x, 0, ancho, height()), Qt::AlignVCenter | Qt::AlignLeft, lineas().join(QLatin1Char('\n')));
}

void TileNav::pulsar()
{
    // The callback and code are copied first, so the call runs on locals rather than on members of
    // a tile the callback might delete.
    auto f = alPulsar_;
    const QString codigo = item_.codigo;
    if (f)
        f(codigo);
}

// The caret turns a quarter turn when the group is open.
class GrupoNav::Caret : public QWidget {
public:
    explicit Caret(QWidget *padre) : QWidget(padre) { setFixedSize(15, 15); }
    void setGiro(qreal g)
    {
        giro_ = g;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(width() / 2.0, height() / 2.0);
        // Rotates about the centre: giro 0 draws the caret pointing right, 1 turns it 90 degrees.
        p.rotate(90 * giro_);
        p.translate(-width() / 2.0, -height() / 2.0);
        pintarIcono(p, QRectF(rect()), QStringLiteral("caret-right"), EstiloIcono::bold, 15,
                    OrvaneColors::c().sidebarTextMuted);
    }

private:
    qreal giro_ = 0;
};
// The entries with the guide line at their left.
class GrupoNav::Cuerpo : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // While the group collapses, its maximum height shrinks below the content; using the size
        // hint keeps the guide line at full length and lets the shrinking widget clip it. The line
        // runs from y = 2 to 10 px above that height.
        const qreal alto = qMax(sizeHint().height(), height());
        if (alto > 12)
            p.fillRect(QRectF(16, 2, 1, alto - 12), OrvaneColors::c().sidebarLine);
    }
};

GrupoNav::GrupoNav(const NavGroup &grupo, const QString &actual, std::function<void(const QString &)> alPulsar, QWidget *padre)
    : QWidget(padre), grupo_(grupo)
{
    setObjectName(QStringLiteral("grupo_") + grupo.titulo);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 6, 0, 0);
    col->setSpacing(0);
    cabecera_ = new OrvanePressable(this);
    cabecera_->setObjectName(QStringLiteral("cabeceraGrupo"));
    cabecera_->setRadio(9);
    cabecera_->setTinte(&OrvaneColors::sidebarTextActive);
    cabecera_->setPadding(QMargins(8, 6, 8, 6));
    cabecera_->setAccessibleName(grupo.titulo);
    auto *titulo = new QLabel(grupo.titulo, cabecera_);
    titulo->setFont(AppType::fuente(QStringLiteral("Inter"), 10, 700, 1.2));
    QPalette pt = titulo->palette();
    pt.setColor(QPalette::WindowText, kTituloGrupo);
    titulo->setPalette(pt);
    cabecera_->contenido()->addWidget(titulo, 1);
    caret_ = new Caret(cabecera_);
    cabecera_->contenido()->addWidget(caret_);
    // Clicking the header toggles the group with animation.
    cabecera_->setOnTap([this] { setAbierto(!abierto_, true); });
    col->addWidget(cabecera_);

    cuerpo_ = new Cuerpo(this);
    auto *cl = new QVBoxLayout(cuerpo_);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(1);
    for (const NavItem &e : grupo.items) {
        auto *t = new TileNav(e, alPulsar, cuerpo_);
        cl->addWidget(t);
        tiles_.append(t);
    }
    col->addWidget(cuerpo_);
    // Each step of altura_ resizes the body and each step of giro_ turns the caret, so both move
    // in step over the same 180 ms.
    altura_ = new Valor01(this, [this] { aplicarAltura(); });
    giro_ = new Valor01(this, [this] { caret_->setGiro(giro_->valor()); });
    // The initial state is set without animation: open only when the current section belongs here.
    // Setting abierto_ first means setActual below does not start an opening animation.
    abierto_ = contiene(actual);
    altura_->fijar(abierto_ ? 1 : 0);
    giro_->fijar(abierto_ ? 1 : 0);
    setActual(actual);
}

bool GrupoNav::contiene(const QString &codigo) const
{
    for (const NavItem &e : grupo_.items)
        if (e.codigo == codigo)
            return true;
    return false;
}

void GrupoNav::setActual(const QString &codigo)
{
    for (TileNav *t : std::as_const(tiles_))
        t->setActivo(t->item().codigo == codigo);
    // A group opens when the current section moves into it; it never closes by itself.
    if (contiene(codigo) && !abierto_)
        setAbierto(true, true);
}

void GrupoNav::setAbierto(bool abierto, bool animar)
{
    abierto_ = abierto;
    // The body is shown at once when opening; when closing it stays visible until aplicarAltura
    // sees the value reach 0.
    if (abierto)
        cuerpo_->show();
    if (animar) {
        altura_->ir(abierto ? 1 : 0, 180, QEasingCurve::InOutCubic);
        giro_->ir(abierto ? 1 : 0, 180, QEasingCurve::InOutCubic);
    } else {
        altura_->fijar(abierto ? 1 : 0);
        giro_->fijar(abierto ? 1 : 0);
    }
}

void GrupoNav::aplicarAltura()
{
    const qreal v = altura_->valor();
    // Fully open lifts the height cap, so the body can grow later, for example when a tile wraps
    // onto two lines.
    if (v >= 1) {
        cuerpo_->setMaximumHeight(QWIDGETSIZE_MAX);
        cuerpo_->show();
    } else if (v <= 0) {
        cuerpo_->setMaximumHeight(0);
        cuerpo_->hide();
    } else {
        cuerpo_->show();
        // In between, the cap is that fraction of the content's natural height: a 120 px body at
        // 0.5 is held to 60 px.
        cuerpo_->setMaximumHeight(qRound(cuerpo_->sizeHint().height() * v));
    }
}
}
