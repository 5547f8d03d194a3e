#include "widgets/shared/lienzo_desplazable.h"

#include <QScrollArea>
#include <QVBoxLayout>

LienzoDesplazable lienzoDesplazable(QWidget *padre, const QMargins &margenes, int espaciado)
{
    auto *scroll = new QScrollArea(padre);
    scroll->setFocusPolicy(Qt::NoFocus);  // a scrolling frame, not a stop of the Tab walk
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *lienzo = new QWidget;
    lienzo->setAttribute(Qt::WA_TranslucentBackground);
    auto *columna = new QVBoxLayout(lienzo);
    columna->setContentsMargins(margenes);
    if (espaciado >= 0)
        columna->setSpacing(espaciado);
    scroll->setWidget(lienzo);
    scroll->viewport()->setAutoFillBackground(false);
    return {scroll, lienzo, columna};
}
