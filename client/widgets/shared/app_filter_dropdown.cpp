/*
 * Implements two choice controls that report a choice without storing it. AppFilterDropdown keeps
 * its groups and a key-to-value map where a missing key means the group's default. The button
 * text, highlight and width are all derived from that map. abrir turns the groups into a
 * ListaOpciones and maps each chosen entry index back to a group key and value, which it emits
 * through changed and elegido. AppSegmented keeps its segments and the selected value, and paints
 * a thumb whose position, in segment units, is animated between indices. A click on any segment
 * other than the selected one emits changed.
 */
#include "widgets/shared/app_filter_dropdown.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "widgets/shared/lista_opciones.h"


// ---------------------------------------------------------------- AppFilterDropdown

AppFilterDropdown::AppFilterDropdown(const QString &label, OpcionesFiltro opciones, QWidget *parent)
    : AppFilterDropdown(label, QList<GrupoFiltro>{{.clave = QString(), .titulo = label.toUpper(), .opciones = std::move(opciones),
                                                  .valorTodos = QString(), .etiquetaTodos = QStringLiteral("Todas")}},
                        parent)
{
}

AppFilterDropdown::AppFilterDropdown(const QString &label, QList<GrupoFiltro> grupos, QWidget *parent)
    : QWidget(parent), label_(label), grupos_(std::move(grupos))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(42);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // With several groups the tooltip is the bare label, otherwise "Filtrar por" plus the
    // lower-cased label.
    setToolTip(variosGrupos() ? label : QStringLiteral("Filtrar por ") + label.toLower());
    // The text scale changes its width.
    alCambiarTema(this, [this] {
        updateGeometry();
        update();
    });
    // The accessible name copies the tooltip, so the tooltip must be set first.
    setAccessibleName(toolTip());
    setFocusPolicy(Qt::StrongFocus);
}

QString AppFilterDropdown::valorTodas()
{
    // The leading NUL character keeps this value apart from any ordinary option text.
    return QString(QChar(0)) + QStringLiteral("todos");
}

void AppFilterDropdown::setOptions(OpcionesFiltro opciones)
{
    // Both setOptions and setAllLabel act on the first group only and assume at least one group
    // exists.
    grupos_[0].opciones = std::move(opciones);
    updateGeometry();
    update();
}

void AppFilterDropdown::setValue(const QVariant &valor)
{
    const bool conTexto = valor.isValid() && !valor.toString().isNull();
    setValor(grupos_[0].clave, conTexto ? valor.toString() : grupos_[0].valorTodos);
}

QVariant AppFilterDropdown::value() const
{
    return conValor() ? QVariant(valor(grupos_[0].clave)) : QVariant();
}

QStringList AppFilterDropdown::claves() const
{
    QStringList c;
    for (const GrupoFiltro &g : grupos_)
        c << g.clave;
    return c;
}

void AppFilterDropdown::setValor(const QString &clave, const QString &v)
{
    // Removing the key makes valor() fall back to the group's valorTodos.
    if (v.isEmpty())
        valores_.remove(clave);
    else
        valores_.insert(clave, v);
    // The button text, and so the width, may have changed.
    updateGeometry();
    update();
}

QString AppFilterDropdown::valor(const QString &clave) const
{
    // Unknown keys return an empty string, even if valores_ holds something under them.
    for (const GrupoFiltro &g : grupos_)
        if (g.clave == clave)
            return valores_.value(clave, g.valorTodos);
    return {};
}

bool AppFilterDropdown::destacado() const
{
    for (const GrupoFiltro &g : grupos_)
        if (valor(g.clave) != g.valorTodos)
            return true;
    return false;
}

void AppFilterDropdown::setAllLabel(const QString &t)
{
    grupos_[0].etiquetaTodos = t;
}

void AppFilterDropdown::setMaxWidth(int ancho)
{
    maxAncho_ = ancho;
    updateGeometry();
}

bool AppFilterDropdown::conValor() const
{
    return destacado();
}

QString AppFilterDropdown::textoBoton() const
{
    // The multi-group form always reads `label`. A single group shows the chosen option's label,
    // and falls back to `label` when the value matches no option.
    if (variosGrupos() || !conValor())
        return label_;
    const QString v = valor(grupos_[0].clave);
    for (const auto &o : grupos_[0].opciones)
        if (o.first == v)
            return o.second;
    return label_;
}

QSize AppFilterDropdown::sizeHint() const
{
    // The width is 14 px padding, a 16 px funnel, an 8 px gap, the text, 4 px slack, an 8 px gap,
    // a 16 px caret and 14 px padding, capped at maxAncho_. For example, 100 px of text gives 180,
    // and 200 px gives 280, capped to 220 by default.
    QFont f = AppType::fuente(AppTextStyle::body);
    f.setWeight(QFont::DemiBold);
    // The text's advance is rounded; a few pixels more keep it from being elided at its own width.
    const int w = 14 + 16 + 8 + QFontMetrics(f).horizontalAdvance(textoBoton()) + 4 + 8 + 16 + 14;
    return {qMin(w, maxAncho_), 42};
}

void AppFilterDropdown::enterEvent(QEnterEvent *)
{
    hover_ = true;
    update();
}

void AppFilterDropdown::leaveEvent(QEvent *)
{
    hover_ = false;
    update();
}

void AppFilterDropdown::paintEvent(QPaintEvent *)
{
    const OrvaneColors &c = OrvaneColors::c();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px border on pixel centres so it is drawn crisp.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool activo = conValor();
    p.setPen(QPen(activo ? c.accentStrong : (hover_ ? c.borderStrong : c.border), 1));
    p.setBrush(activo ? c.accentStrong : c.surface);
    p.drawRoundedRect(r, 9, 9);
    // The focus ring sits 2 px inside the border, white and translucent when the button is filled
    // with the accent.
    if (hasFocus()) {
        p.setPen(QPen(activo ? conOpacidad(Qt::white, 0.6) : c.accent, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 7, 7);
    }
    const QColor icono = activo ? QColor(Qt::white) : c.text3;
    const QColor texto = activo ? QColor(Qt::white) : c.text2;
    pintarIcono(p, QRectF(14, 0, 16, height()), QStringLiteral("funnel-simple"), EstiloIcono::regular, 16, icono);
    pintarIcono(p, QRectF(width() - 14 - 16, 0, 16, height()), QStringLiteral("caret-down"), EstiloIcono::regular, 16,
                icono);
    QFont f = AppType::fuente(AppTextStyle::body);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(texto);
    // This is the space between the two icons, the same sums as in sizeHint minus the slack, and
    // the text is elided to fit it.
    const QRectF rt(14 + 16 + 8, 0, width() - (14 + 16 + 8) - (8 + 16 + 14), height());
    p.drawText(rt, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(textoBoton(), Qt::ElideRight, int(rt.width())));
}

void AppFilterDropdown::mouseReleaseEvent(QMouseEvent *e)
{
    // The list opens only if the release is still inside the button, so dragging off cancels.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        abrir();
}

ListaOpciones *AppFilterDropdown::abrir()
{
    // Each group: its title, its default, its options; the value chosen in each group is marked.
    QList<OpcionLista> lista;
    QList<QPair<QString, QString>> destinos;   // per entry: group key and value (a title has none)
    for (const GrupoFiltro &g : std::as_const(grupos_)) {
        lista.append({.texto = g.titulo, .titulo = true});
        destinos.append(QPair<QString, QString>());
        // A single group with an empty default would give its default entry an empty value, so
        // valorTodas() stands in for it.
        const QString porDefecto = g.clave.isEmpty() && g.valorTodos.isEmpty() ? valorTodas() : g.valorTodos;
        QList<QPair<QString, QString>> entradas{{porDefecto, g.etiquetaTodos}};
        entradas.append(g.opciones);
        const QString actual = valor(g.clave);
        for (const auto &[v, texto] : std::as_const(entradas)) {
            // The default entry is also marked when the sentinel is its value and the group sits
            // at its default. For example, a single group with valorTodos "" and nothing chosen
            // has actual "", which differs from the sentinel, so the second test marks it.
            lista.append({.texto = texto, .elegida = v == actual || (v == valorTodas() && actual == g.valorTodos)});
            destinos.append({g.clave, v});
        }
    }
    setFocus(Qt::PopupFocusReason);
    auto *l = ListaOpciones::abrir(this, lista, ListaOpciones::Estilo::filtro);
    l->setObjectName(objectName() + QStringLiteral("Menu"));
    connect(l, &ListaOpciones::elegido, this, [this, destinos](int i) {
        // destinos runs parallel to the list, titles included. value(i) gives an empty pair for a
        // title or an out-of-range index.
        const auto &[clave, d] = destinos.value(i);
        // The sentinel never leaves the widget; callers receive an empty string for it.
        const QString v = d == valorTodas() ? QString() : d;
        if (!grupos_.isEmpty() && clave == grupos_[0].clave)
            emit changed(v == grupos_[0].valorTodos || v.isEmpty() ? QVariant() : QVariant(v));
        emit elegido(clave, v);
    });
    return l;
}

void AppFilterDropdown::keyPressEvent(QKeyEvent *e)
{
    const int k = e->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space || k == Qt::Key_F4 || k == Qt::Key_Down) {
        abrir();
        return;
    }
    const QString t = e->text();
    // A printable, non-space character typed without Ctrl or Alt opens the list and forwards the
    // text to it.
    if (!t.isEmpty() && t.at(0).isPrint() && !t.at(0).isSpace() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        abrir()->teclear(t);
        return;
    }
    QWidget::keyPressEvent(e);
}

void AppFilterDropdown::focusInEvent(QFocusEvent *e)
{
    // This repaint draws or removes the focus ring.
    update();
    QWidget::focusInEvent(e);
}

void AppFilterDropdown::focusOutEvent(QFocusEvent *e)
{
    update();
    QWidget::focusOutEvent(e);
}

// ---------------------------------------------------------------- AppSegmented

AppSegmented::AppSegmented(QList<AppSegment> segmentos, QWidget *parent) : QWidget(parent), segmentos_(std::move(segmentos))
{
    setFixedHeight(38);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    anim_ = new QVariantAnimation(this);
    anim_->setEasingCurve(AppMotion::curvaEstandar());
    // The animation only drives posThumb_; the selection itself changes immediately in
    // setSelected.
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        posThumb_ = v.toReal();
        update();
    });
}

void AppSegmented::setSegments(QList<AppSegment> segmentos)
{
    segmentos_ = std::move(segmentos);
    // The thumb snaps to the selected segment without animating, or to -1 (hidden) when the
    // selection is no longer among the segments.
    posThumb_ = selectedIndex();
    updateGeometry();
    update();
}

int AppSegmented::selectedIndex() const
{
    for (int i = 0; i < segmentos_.size(); ++i)
        if (segmentos_[i].value == seleccionado_)
            return i;
    return -1;
}

void AppSegmented::setSelected(const QVariant &valor)
{
    const int antes = selectedIndex();
    seleccionado_ = valor;
    const int ahora = selectedIndex();
    const int dur = AppMotion::of(180);
    anim_->stop();
    // The thumb jumps when either end is not a segment, when motion is zero or when the widget is
    // hidden.
    if (antes < 0 || ahora < 0 || dur == 0 || !isVisible()) {
        posThumb_ = ahora;
    } else {
        anim_->setDuration(dur);
        // Starting from the current thumb position lets a change made mid-animation continue from
        // where the thumb is.
        anim_->setStartValue(posThumb_ < 0 ? qreal(antes) : posThumb_);
        anim_->setEndValue(qreal(ahora));
        anim_->start();
    }
    update();
}

qreal AppSegmented::anchoNatural(int i) const
{
    QFont f = AppType::fuente(AppTextStyle::body);
    f.setWeight(QFont::DemiBold);
    // The natural width is 28 px of padding plus the label, and 21 px more for a 15 px icon and
    // its 6 px gap.
    qreal w = 28 + QFontMetricsF(f).horizontalAdvance(segmentos_[i].label);
    if (!segmentos_[i].icono.isEmpty())
        w += 15 + 6;
    return w;
}

QSize AppSegmented::sizeHint() const
{
    qreal maximo = 0;
    for (int i = 0; i < segmentos_.size(); ++i)
        maximo = qMax(maximo, anchoNatural(i));
    // Every segment gets the widest natural width, plus 3 px of inset per side. For example, a
    // widest width of 80 with three segments gives 246.
    return {qCeil(maximo * segmentos_.size()) + 6, 38};
}

QSize AppSegmented::minimumSizeHint() const
{
    return {int(segmentos_.size()) * 40 + 6, 38};
}

QRectF AppSegmented::rectSegmento(int i) const
{
    const int n = qMax(1, int(segmentos_.size()));
    // The inner width is split evenly, inset 3 px, with a height of 32 inside 38. For example, a
    // width of 246 gives 80 px per segment, and segment 1 starts at x 83.
    const qreal w = (width() - 6.0) / n;
    return QRectF(3 + i * w, 3, w, 32);
}

void AppSegmented::resizeEvent(QResizeEvent *)
{
    update();
}

void AppSegmented::paintEvent(QPaintEvent *)
{
    const OrvaneColors &c = OrvaneColors::c();
    // The track and thumb colours swap in the dark theme.
    const QColor pista = c.oscuro ? c.surface : c.surfaceAlt;
    const QColor thumb = c.oscuro ? c.surfaceAlt : c.surface;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.borderSubtle, 1));
    p.setBrush(pista);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    if (posThumb_ >= 0 && !segmentos_.isEmpty()) {
        const QRectF base = rectSegmento(0);
        // The thumb is offset from segment 0 by posThumb_ widths, so fractional values during the
        // animation land between segments.
        const QRectF t(base.left() + posThumb_ * base.width(), base.top(), base.width(), base.height());
        pintarSombras(p, t, 7, {Sombra{QColor(0x14, 0x12, 0x0F, 0x0A), QPointF(0, 1), 2, 0}});
        p.setPen(Qt::NoPen);
        p.setBrush(thumb);
        p.drawRoundedRect(t, 7, 7);
    }
    const int sel = selectedIndex();
    for (int i = 0; i < segmentos_.size(); ++i) {
        const QRectF r = rectSegmento(i);
        const bool elegido = i == sel;
        QFont f = AppType::fuente(AppTextStyle::body);
        f.setWeight(elegido ? QFont::DemiBold : QFont::Medium);
        QColor color = elegido ? c.text1 : c.text3;
        if (segmentos_[i].apagado)
            color.setAlphaF(color.alphaF() * 0.5);
        const QFontMetricsF fm(f);
        const bool conIcono = !segmentos_[i].icono.isEmpty();
        // The padding and any icon with its gap are subtracted, and the label is elided to the
        // rest. The icon and text are then centred together.
        const qreal disponible = r.width() - 28 - (conIcono ? 21 : 0);
        const QString texto = fm.elidedText(segmentos_[i].label, Qt::ElideRight, qMax<qreal>(0, disponible));
        const qreal total = fm.horizontalAdvance(texto) + (conIcono ? 21 : 0);
        qreal x = r.center().x() - total / 2;
        if (conIcono) {
            pintarIcono(p, QRectF(x, r.top(), 15, r.height()), segmentos_[i].icono, EstiloIcono::regular, 15, color);
            x += 21;
        }
        p.setFont(f);
        p.setPen(color);
        p.drawText(QRectF(x, r.top(), fm.horizontalAdvance(texto) + 1, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   texto);
    }
}

void AppSegmented::mouseMoveEvent(QMouseEvent *e)
{
    const int sel = selectedIndex();
    for (int i = 0; i < segmentos_.size(); ++i) {
        if (rectSegmento(i).contains(e->position())) {
            // The pointing hand shows only over a segment that is neither selected nor switched
            // off.
            setCursor(i == sel || segmentos_[i].apagado ? Qt::ArrowCursor : Qt::PointingHandCursor);
            return;
        }
    }
    setCursor(Qt::ArrowCursor);
}

void AppSegmented::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const int sel = selectedIndex();
    for (int i = 0; i < segmentos_.size(); ++i)
        if (i != sel && rectSegmento(i).contains(e->position())) {
            emit changed(segmentos_[i].value);
            return;
        }
}
