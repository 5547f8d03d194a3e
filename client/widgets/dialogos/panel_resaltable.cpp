/*
 * Paints the panel as a rounded rectangle whose fill, border colour and border width follow the
 * highlighted flag. setResaltado stores the flag and schedules a repaint, so the look changes on
 * the next paint.
 */
#include "widgets/dialogos/panel_resaltable.h"

#include "theme/orvane_colors.h"

#include <QPainter>
#include <QPainterPath>

void PanelResaltable::setResaltado(bool resaltado)
{
    resaltado_ = resaltado;
    update();
}

void PanelResaltable::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const OrvaneColors &c = OrvaneColors::c();
    QPainterPath camino;
    camino.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(camino, resaltado_ ? c.accentSoft : c.surfaceAlt);
    p.setPen(QPen(resaltado_ ? c.accent : c.borderSubtle, resaltado_ ? 1.5 : 1));
    p.drawPath(camino);
}
