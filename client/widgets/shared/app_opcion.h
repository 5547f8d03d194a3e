#pragma once
// AppOpcion: a choice that its subclass draws (a filter chip, one half of a mode selector). A click,
// Space or Enter runs its action; it repaints when it gains or loses the focus and when it is
// selected or not.
//
//   class Chip : public AppOpcion { ... void paintEvent(QPaintEvent *) override { ... seleccionada() ... } };
//   auto *chip = new Chip([this] { alternar(); });  chip->setSeleccionada(filtroActivo);
#include <QWidget>

class QPainter;

#include <functional>

class AppOpcion : public QWidget {
    Q_OBJECT
public:
    explicit AppOpcion(std::function<void()> alElegir, QWidget *parent = nullptr);
    void setSeleccionada(bool seleccionada);
    bool seleccionada() const { return sel_; }

protected:
    // After the selection changed (a subclass restyles its labels here).
    virtual void alCambiarSeleccion() {}
    // The box of the choice: accent outline and soft accent fill while selected (outline
    // `grosorSeleccionada` wide), a stronger outline while it has the focus.
    void pintarCaja(QPainter &p, qreal radio, qreal grosorSeleccionada = 1) const;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *) override { update(); }
    void focusOutEvent(QFocusEvent *) override { update(); }

private:
    std::function<void()> alElegir_;
    bool sel_ = false;
};
