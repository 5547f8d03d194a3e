#include "widgets/shared/cuadro_icono.h"

#include <QHBoxLayout>
#include <QPainter>

#include "widgets/shared/app_icon_view.h"

CuadroIcono::CuadroIcono(const QString &icono, qreal tamIcono, int lado, RolColor rol, qreal radio, QWidget *padre)
    : QWidget(padre), rol_(rol), radio_(radio)
{
    setFixedSize(lado, lado);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    icono_ = new AppIconView(icono, tamIcono, rol, this);
    l->addWidget(icono_, 0, Qt::AlignCenter);
}

void CuadroIcono::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(conOpacidad(OrvaneColors::c().*rol_, 0.12));
    p.drawRoundedRect(QRectF(rect()), radio_, radio_);
}
