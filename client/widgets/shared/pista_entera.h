#pragma once
// Keeps a line edit's hint whole: while the field is empty and its hint is longer than the field
// (a narrow column, the largest text), the hint is drawn in a smaller font until it fits instead of
// being cut at the field's end. Typed text keeps `fuente`, and the field its height either way.
//
//   new PistaEntera(linea, AppType::fuente(AppTextStyle::body));   // owned by `linea`
#include <QFont>
#include <QObject>

class QLineEdit;

class PistaEntera : public QObject {
public:
    PistaEntera(QLineEdit *campo, QFont fuente);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void ajustar();
    QLineEdit *campo_;
    QFont fuente_;
    bool ajustando_ = false;
};
