#include "widgets/shared/caja_fila.h"

#include "theme/app_theme.h"

#include <QPainter>
#include <QVBoxLayout>

CajaFila::CajaFila(QWidget *parent) : QWidget(parent)
{
    alCambiarTema(this, [this] { update(); });
}

void CajaFila::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(OrvaneColors::c().border, 1));
    p.setBrush(OrvaneColors::c().surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

void vaciarFilas(QVBoxLayout *lista)
{
    while (QLayoutItem *it = lista->takeAt(0)) {
        if (QWidget *w = it->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete it;
    }
}
