#pragma once
// The branding side of the start page on wide windows.
//
// FondoMarca: the background of that side (a diagonal gradient between the sidebar colour and
// the brand gradient end, a soft glow off the top right corner, a grid of faint dots).
// BrandingPanel: brand, a three-slide carousel that advances every 5 s, a tilted sample figure
// card and the dashes that tell (and choose) the slide.
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QTimer;
class QVariantAnimation;

class FondoMarca : public QWidget {
    Q_OBJECT
public:
    explicit FondoMarca(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPixmap puntos_;   // the dot grid, painted once for the current size
};

class BrandingPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIntervaloMs = 5000;
    static constexpr int kTransicionMs = 380;

    explicit BrandingPanel(QWidget *parent = nullptr);
    ~BrandingPanel() override;

    // The slide the carousel shows (0..2); it follows the end of each move.
    int slideActual() const { return actual_; }
    // Moves to a slide over 380 ms (as tapping its dash does); the 5 s rhythm is not restarted.
    void irASlide(int indice);
    QTimer *temporizador() const { return timer_; }

    struct Slide {
        QString titular;
        QString cuerpo;
    };
    static const QList<Slide> &slides();

signals:
    void slideCambiado(int indice);

private:
    class Carrusel;
    class Guiones;
    void avanzar();
    void alTerminarMovimiento(int indice);

    Carrusel *carrusel_;
    Guiones *guiones_;
    QTimer *timer_;
    int actual_ = 0;
};
