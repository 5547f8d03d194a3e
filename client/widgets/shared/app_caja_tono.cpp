/*
 * Draws a rounded box tinted by a colour role and holds its content in a row or column layout. The
 * constructor builds that layout with 12 × 10 px margins. setRol repaints only when the role
 * actually changes. paintEvent reads the role from OrvaneColors::c() on every paint, so the tint
 * comes from the palette current at that moment.
 */
#include "widgets/shared/app_caja_tono.h"

#include "theme/app_theme.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

AppCajaTono::AppCajaTono(RolColor rol, QWidget *parent, Direccion direccion) : QWidget(parent), rol_(rol)
{
    contenido_ = direccion == Direccion::fila ? static_cast<QBoxLayout *>(new QHBoxLayout(this))
                                              : static_cast<QBoxLayout *>(new QVBoxLayout(this));
    contenido_->setContentsMargins(12, 10, 12, 10);
    contenido_->setSpacing(8);
    alCambiarTema(this, [this] { update(); });
}

void AppCajaTono::setRol(RolColor rol)
{
    if (rol_ == rol)
        return;
    rol_ = rol;
    update();
}

void AppCajaTono::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = OrvaneColors::c().*rol_;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(path, conOpacidad(c, 0.10));
    p.setPen(QPen(conOpacidad(c, 0.30), 1));
    p.drawPath(path);
}
