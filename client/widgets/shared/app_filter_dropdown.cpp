#include "widgets/shared/app_filter_dropdown.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"

namespace {
QString css(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}
}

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
    setToolTip(variosGrupos() ? label : QStringLiteral("Filtrar por ") + label.toLower());
    // The text scale changes its width.
    alCambiarTema(this, [this] {
        updateGeometry();
        update();
    });
    setAccessibleName(toolTip());
}

QString AppFilterDropdown::valorTodas()
{
    return QString(QChar(0)) + QStringLiteral("todos");
}

void AppFilterDropdown::setOptions(OpcionesFiltro opciones)
{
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
    if (v.isEmpty())
        valores_.remove(clave);
    else
        valores_.insert(clave, v);
    updateGeometry();
    update();
}

QString AppFilterDropdown::valor(const QString &clave) const
{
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
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool activo = conValor();
    p.setPen(QPen(activo ? c.accentStrong : (hover_ ? c.borderStrong : c.border), 1));
    p.setBrush(activo ? c.accentStrong : c.surface);
    p.drawRoundedRect(r, 9, 9);
    const QColor icono = activo ? QColor(Qt::white) : c.text3;
    const QColor texto = activo ? QColor(Qt::white) : c.text2;
    pintarIcono(p, QRectF(14, 0, 16, height()), QStringLiteral("funnel-simple"), EstiloIcono::regular, 16, icono);
    pintarIcono(p, QRectF(width() - 14 - 16, 0, 16, height()), QStringLiteral("caret-down"), EstiloIcono::regular, 16,
                icono);
    QFont f = AppType::fuente(AppTextStyle::body);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(texto);
    const QRectF rt(14 + 16 + 8, 0, width() - (14 + 16 + 8) - (8 + 16 + 14), height());
    p.drawText(rt, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(textoBoton(), Qt::ElideRight, int(rt.width())));
}

void AppFilterDropdown::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        abrir();
}

QMenu *AppFilterDropdown::abrir()
{
    const OrvaneColors &c = OrvaneColors::c();
    auto *menu = new QMenu(this);
    menu->setObjectName(objectName() + QStringLiteral("Menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu { border-radius: 12px; padding: 4px; background: %1; border: 1px solid %2; color: %3; }"
                                       "QMenu::item { padding: 12px 18px 12px 12px; min-width: 170px; }"
                                       "QMenu::item:disabled { color: %4; }"
                                       "QMenu::item:selected { background: %5; border-radius: 8px; }"
                                       "QMenu::separator { height: 1px; background: %2; margin: 4px 8px; }")
                            .arg(css(c.surface), css(c.borderSubtle), css(c.text1), css(c.text3), css(conOpacidad(c.accent, 0.10))));
    for (int i = 0; i < grupos_.size(); ++i) {
        const GrupoFiltro &g = grupos_[i];
        if (i > 0)
            menu->addSeparator();
        auto *titulo = menu->addAction(g.titulo);
        titulo->setEnabled(false);
        titulo->setFont(AppType::fuente(AppTextStyle::label));
        // The default first; a single group's default is marked with an internal value.
        QList<QPair<QString, QString>> entradas{{g.clave.isEmpty() && g.valorTodos.isEmpty() ? valorTodas() : g.valorTodos, g.etiquetaTodos}};
        entradas.append(g.opciones);
        const QString actual = valor(g.clave);
        for (const auto &[v, texto] : entradas) {
            const bool elegido = v == actual || (v == valorTodas() && actual == g.valorTodos);
            auto *a = menu->addAction(texto);
            a->setData(QStringList{g.clave, v});
            a->setIcon(icono(elegido ? QStringLiteral("check-circle") : QStringLiteral("circle"),
                             elegido ? EstiloIcono::fill : EstiloIcono::regular, 14, elegido ? c.accent : c.text3));
            QFont f = AppType::fuente(AppTextStyle::body);
            f.setWeight(elegido ? QFont::Bold : QFont::Normal);
            a->setFont(f);
        }
    }
    connect(menu, &QMenu::triggered, this, [this](QAction *a) {
        const QStringList d = a->data().toStringList();
        if (d.size() != 2)
            return;
        const QString clave = d[0];
        const QString v = d[1] == valorTodas() ? QString() : d[1];
        if (!grupos_.isEmpty() && clave == grupos_[0].clave)
            emit changed(v == grupos_[0].valorTodos || v.isEmpty() ? QVariant() : QVariant(v));
        emit elegido(clave, v);
    });
    menu->popup(mapToGlobal(QPoint(0, height() + 4)));
    return menu;
}

// ---------------------------------------------------------------- AppSegmented

AppSegmented::AppSegmented(QList<AppSegment> segmentos, QWidget *parent) : QWidget(parent), segmentos_(std::move(segmentos))
{
    setFixedHeight(38);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    anim_ = new QVariantAnimation(this);
    anim_->setEasingCurve(AppMotion::curvaEstandar());
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        posThumb_ = v.toReal();
        update();
    });
}

void AppSegmented::setSegments(QList<AppSegment> segmentos)
{
    segmentos_ = std::move(segmentos);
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
    if (antes < 0 || ahora < 0 || dur == 0 || !isVisible()) {
        posThumb_ = ahora;
    } else {
        anim_->setDuration(dur);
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
    return {qCeil(maximo * segmentos_.size()) + 6, 38};
}

QSize AppSegmented::minimumSizeHint() const
{
    return {int(segmentos_.size()) * 40 + 6, 38};
}

QRectF AppSegmented::rectSegmento(int i) const
{
    const int n = qMax(1, int(segmentos_.size()));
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
    const QColor pista = c.oscuro ? c.surface : c.surfaceAlt;
    const QColor thumb = c.oscuro ? c.surfaceAlt : c.surface;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.borderSubtle, 1));
    p.setBrush(pista);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    if (posThumb_ >= 0 && !segmentos_.isEmpty()) {
        const QRectF base = rectSegmento(0);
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
        const QColor color = elegido ? c.text1 : c.text3;
        const QFontMetricsF fm(f);
        const bool conIcono = !segmentos_[i].icono.isEmpty();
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
            setCursor(i == sel ? Qt::ArrowCursor : Qt::PointingHandCursor);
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
