/*
 * Paints a single icon glyph in a fixed-size widget that mouse events pass through. The glyph code
 * comes from codigoIcono. The colour is an explicit colour if one is set, else the role's colour
 * read from the current palette at paint time, else text2. The size hint is the optional box, or
 * else the icon size rounded up.
 */
#include "widgets/shared/app_icon_view.h"

#include <QPainter>

AppIconView::AppIconView(const QString &nombre, qreal tamPx, RolColor rol, QWidget *parent)
    : QWidget(parent), codigo_(codigoIcono(nombre)), tam_(tamPx), rol_(rol)
{
    // Mouse events pass through, so clicks reach the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AppIconView::setIcono(const QString &nombre, EstiloIcono estilo) { setCodigo(codigoIcono(nombre), estilo); }

void AppIconView::setCodigo(char32_t codigo, EstiloIcono estilo)
{
    codigo_ = codigo;
    estilo_ = estilo;
    update();
}

void AppIconView::setRol(RolColor rol)
{
    rol_ = rol;
    // Clearing the explicit colour lets the new role take effect.
    color_ = QColor();
    update();
}

void AppIconView::setColor(const QColor &color)
{
    color_ = color;
    update();
}

void AppIconView::setTam(qreal tamPx)
{
    tam_ = tamPx;
    updateGeometry();
    update();
}

void AppIconView::setCaja(QSize caja)
{
    // Only the layout size changes here. The glyph is still drawn at tam_ within whatever rect the
    // widget gets.
    caja_ = caja;
    updateGeometry();
}

QColor AppIconView::colorEfectivo() const
{
    if (color_.isValid())
        return color_;
    // The member pointer is resolved on the current palette at each paint, so a repaint picks up
    // theme colours.
    return rol_ ? OrvaneColors::c().*rol_ : OrvaneColors::c().text2;
}

QSize AppIconView::sizeHint() const
{
    if (caja_.isValid())
        return caja_;
    // For example, a size of 15.5 gives a 16×16 hint.
    const int l = qCeil(tam_);
    return {l, l};
}

void AppIconView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    pintarIcono(p, rect(), codigo_, estilo_, tam_, colorEfectivo());
}
