#include "widgets/shared/icono_linea.h"

#include "theme/app_theme.h"
#include "widgets/shared/app_icon_view.h"

#include <QHBoxLayout>
#include <QPainter>

IconoLinea::IconoLinea(bool servicio, QWidget *parent) : QWidget(parent)
{
    setFixedSize(34, 34);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new AppIconView(servicio ? QStringLiteral("wrench") : QStringLiteral("package"), 16, &OrvaneColors::accent, this), 0, Qt::AlignCenter);
    alCambiarTema(this, [this] { update(); });
}

void IconoLinea::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(OrvaneColors::c().accentSoft);
    p.drawEllipse(rect());
}
