#pragma once
// AppSwitch: an on/off switch (40 × 22) with an optional label at its left. Like the other choice
// controls it does not change its own value: it reports the new value and the caller sets it.
//
//   auto *s = new AppSwitch("Venta por menudeo");
//   connect(s, &AppSwitch::changed, this, [=](bool v) { menudeo = v; s->setValue(v); });
// A click anywhere on the row or Space toggles it.
#include <QWidget>

class QVariantAnimation;

class AppSwitch : public QWidget {
    Q_OBJECT
public:
    explicit AppSwitch(const QString &label = {}, QWidget *parent = nullptr);
    void setValue(bool valor);
    bool value() const { return valor_; }
    QString label() const { return label_; }
    // The box of the switch itself (at the right of the row).
    QRectF rectInterruptor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void changed(bool valor);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void changeEvent(QEvent *) override;

private:
    QString label_;
    bool valor_ = false;
    qreal pos_ = 0;   // thumb position 0..1, animated
    QVariantAnimation *anim_;
};
