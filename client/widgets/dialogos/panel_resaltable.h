#pragma once
// A framed panel of a form that stands out while the choice inside it is on: rounded, on the
// alternate surface, with an accent border and tint while highlighted (the supplier dialog's
// electronic-invoicing switch, the support-document form's payment from the register).
#include <QFrame>

class PanelResaltable : public QFrame {
public:
    explicit PanelResaltable(QWidget *parent = nullptr) : QFrame(parent) {}
    void setResaltado(bool resaltado);
    bool resaltado() const { return resaltado_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool resaltado_ = false;
};
