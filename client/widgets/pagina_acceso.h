#pragma once
// What the pages of the way in share (the welcome, the sign-in, the forced password change): the
// page as a frameless scroll area over a canvas, the eye that shows or hides passwords, and an
// icon in a square of the accent's soft tint.
//
//   QWidget *lienzo = pagina_acceso::lienzo(this, true);        // then the canvas's own layout
//   campo->setSuffix(pagina_acceso::ojo(QStringLiteral("verPassword"), tooltip, {campo}));
#include <QList>
#include <QString>
#include <QWidget>

class AppTextField;
class OrvanePressable;

namespace pagina_acceso {
// Fills `pagina` with a frameless scroll area (no stop of the Tab walk) whose canvas it returns;
// without `sinBarraHorizontal` a canvas wider than the page scrolls sideways.
QWidget *lienzo(QWidget *pagina, bool sinBarraHorizontal);
// The eye named `nombre`: each tap shows or hides the text of every field of `campos` (hidden at
// first) and swaps its icon; a field being typed in keeps the focus.
OrvanePressable *ojo(const QString &nombre, const QString &tooltip, QList<AppTextField *> campos);

// `icono` (`tamIcono` px, in the accent) in a `lado` px square of the accent's soft tint, corners
// of `radio`.
class Insignia : public QWidget {
public:
    Insignia(const QString &icono, int lado, qreal radio, qreal tamIcono, QWidget *padre);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString icono_;
    qreal radio_, tamIcono_;
};
}
