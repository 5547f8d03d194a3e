/*
 * Implements the shared base for a selectable choice that a subclass draws. A click, Space or
 * Enter runs the stored action. setSeleccionada calls the subclass hook alCambiarSeleccion only on
 * a real change, and pintarCaja paints the shared box from the selection and focus state.
 */
#include "widgets/shared/app_opcion.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "theme/app_theme.h"

AppOpcion::AppOpcion(std::function<void()> alElegir, QWidget *parent) : QWidget(parent), alElegir_(std::move(alElegir))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Gives alCambiarTema a callback that repaints, so the box picks up the new colours when the
    // theme changes.
    alCambiarTema(this, [this] { update(); });
}

void AppOpcion::setSeleccionada(bool seleccionada)
{
    // Repeating the current value returns early, so alCambiarSeleccion and the repaint run only on
    // an actual change.
    if (sel_ == seleccionada)
        return;
    sel_ = seleccionada;
    alCambiarSeleccion();
    update();
}

void AppOpcion::pintarCaja(QPainter &p, qreal radio, qreal grosorSeleccionada) const
{
    const OrvaneColors &c = OrvaneColors::c();
    p.setRenderHint(QPainter::Antialiasing);
    // The 0.75 px inset keeps a pen up to 1.5 px wide inside the widget, so the outline is not
    // clipped at the edges.
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    p.setPen(QPen(sel_ ? c.accent : (hasFocus() ? c.borderStrong : c.border), sel_ ? grosorSeleccionada : 1));
    p.setBrush(sel_ ? c.accentSoft : c.surface);
    p.drawRoundedRect(r, radio, radio);
}

void AppOpcion::mouseReleaseEvent(QMouseEvent *e)
{
    // Fires on release, and only while the pointer is still inside, so pressing and then dragging
    // off the choice cancels it.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && alElegir_)
        alElegir_();
}

void AppOpcion::keyPressEvent(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && alElegir_)
        alElegir_();
    else
        QWidget::keyPressEvent(e);
}
