#pragma once
// The brand icon ("assets/branding/orvane_icon.svg") at any size, with rounded corners.
#include <QWidget>

class QPainter;

// Paints the brand icon into `caja`, clipped to corners of `radio`.
void pintarMarcaOrvane(QPainter &p, const QRectF &caja, qreal radio);

class MarcaOrvane : public QWidget {
    Q_OBJECT
public:
    MarcaOrvane(int lado, qreal radio, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qreal radio_;
};
