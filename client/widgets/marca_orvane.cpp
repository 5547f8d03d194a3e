/*
 * Paints the brand SVG from the application's resources, clipped to a rounded rectangle. The free
 * function serves any painter, and MarcaOrvane is a fixed square widget that calls it on every
 * paint with its whole area.
 */
#include "widgets/marca_orvane.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

// Outside any namespace, as the resource system requires.
static void iniciarRecursosMarca()
{
    Q_INIT_RESOURCE(recursos);
}

namespace {
QSvgRenderer &renderizador()
{
    // Made on first use, after the resources are registered, and then reused for the rest of the
    // run; it is never deleted.
    static QSvgRenderer *r = [] {
        iniciarRecursosMarca();
        return new QSvgRenderer(QStringLiteral(":/assets/branding/orvane_icon.svg"));
    }();
    return *r;
}
}

void pintarMarcaOrvane(QPainter &p, const QRectF &caja, qreal radio)
{
    // save and restore keep the clip path and antialiasing from leaking into the caller's painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath forma;
    forma.addRoundedRect(caja, radio, radio);
    p.setClipPath(forma);
    renderizador().render(&p, caja);
    p.restore();
}

MarcaOrvane::MarcaOrvane(int lado, qreal radio, QWidget *parent) : QWidget(parent), radio_(radio)
{
    setFixedSize(lado, lado);
    setAccessibleName(QStringLiteral("Orvane VEL"));
}

void MarcaOrvane::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    pintarMarcaOrvane(p, QRectF(rect()), radio_);
}
