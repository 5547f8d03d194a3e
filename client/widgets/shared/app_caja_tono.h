#pragma once
// AppCajaTono: a rounded box tinted with a colour role (10 % fill, 30 % border), holding a row or
// a column of views: summaries that turn green, amber or red, notices, highlighted lines.
//
//   auto *c = new AppCajaTono(&OrvaneColors::warning, this);
//   c->contenido()->addWidget(AppType::etiqueta("FALTA POR CUBRIR", AppTextStyle::label));
//   c->setRol(&OrvaneColors::success);            // repaints in the new tone
#include <QWidget>

#include "theme/orvane_colors.h"

class QBoxLayout;

class AppCajaTono : public QWidget {
    Q_OBJECT
public:
    enum class Direccion { fila, columna };
    explicit AppCajaTono(RolColor rol, QWidget *parent = nullptr, Direccion direccion = Direccion::fila);
    void setRol(RolColor rol);
    RolColor rolColor() const { return rol_; }
    // The layout holding the content (12 × 10 px inside the box).
    QBoxLayout *contenido() const { return contenido_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    RolColor rol_;
    QBoxLayout *contenido_;
};
