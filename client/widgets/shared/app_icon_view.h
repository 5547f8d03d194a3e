#pragma once
// AppIconView: one glyph of the icon font, in a colour role (follows the theme) or a fixed colour.
//
//   auto *i = new AppIconView("calendar-blank", 16, &OrvaneColors::text2, this);
//   i->setIcono("check-circle", EstiloIcono::fill);
#include <QWidget>

#include "theme/app_fonts.h"
#include "theme/orvane_colors.h"

class AppIconView : public QWidget {
    Q_OBJECT
public:
    AppIconView(const QString &nombre, qreal tamPx, RolColor rol = &OrvaneColors::text2, QWidget *parent = nullptr);
    void setIcono(const QString &nombre, EstiloIcono estilo = EstiloIcono::regular);
    void setCodigo(char32_t codigo, EstiloIcono estilo = EstiloIcono::regular);
    void setRol(RolColor rol);
    // A fixed colour instead of a role (an invalid colour returns to the role).
    void setColor(const QColor &color);
    void setTam(qreal tamPx);
    // Size of the box around the glyph (default: the glyph size).
    void setCaja(QSize caja);
    char32_t codigo() const { return codigo_; }
    QColor colorEfectivo() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    char32_t codigo_ = 0;
    EstiloIcono estilo_ = EstiloIcono::regular;
    qreal tam_;
    RolColor rol_;
    QColor color_;
    QSize caja_;
};
