#pragma once

#include <QWidget>

#include "theme/orvane_colors.h"

class AppIconView;

// An icon centred in a rounded square tinted with the icon's colour at 12 %.
class CuadroIcono : public QWidget {
public:
    CuadroIcono(const QString &icono, qreal tamIcono, int lado, RolColor rol, qreal radio, QWidget *padre = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    RolColor rol_;
    qreal radio_;
    AppIconView *icono_;
};
