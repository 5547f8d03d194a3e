#pragma once
// AppLoader: the small circular spinner for waits. It stays invisible for its first 150 ms and then fades
// in (AppMotion::of(180 ms)), so short waits show nothing.
//
//   auto *l = new AppLoader(24, OrvaneColors::c().sidebarTextMuted, this);   // no colour: accent
#include <QColor>
#include <QWidget>

class QTimer;
class QVariantAnimation;

class AppLoader : public QWidget {
    Q_OBJECT
public:
    explicit AppLoader(int tam = 24, QColor color = {}, QWidget *parent = nullptr);
    // The spinner without the initial delay (busy buttons, "loading more" rows).
    void setInmediato(bool inmediato);
    void setStroke(qreal grosor);
    qreal opacidad() const { return opacidad_; }
    QSize sizeHint() const override { return {tam_, tam_}; }

    // Paints one frame of a spinner (also used by views that draw their own busy state).
    static void pintarSpinner(QPainter &p, const QRectF &rect, qreal grosor, const QColor &color, int fase);

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    int tam_;
    QColor color_;
    qreal grosor_ = 2.5;
    qreal opacidad_ = 0;
    bool inmediato_ = false;
    int fase_ = 0;
    QTimer *giro_;
    QTimer *retardo_;
    QVariantAnimation *fundido_ = nullptr;
};
