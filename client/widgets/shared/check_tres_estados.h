#pragma once
// A check box whose third state means "unset": a click moves it from unset (the mixed mark) to
// no (unticked), to yes (ticked), and back to unset.
//
//   auto *c = new CheckTresEstados;  c->setTristate(true);  c->setCheckState(Qt::PartiallyChecked);
#include <QCheckBox>

class CheckTresEstados : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override
    {
        switch (checkState()) {
        case Qt::PartiallyChecked: setCheckState(Qt::Unchecked); break;
        case Qt::Unchecked: setCheckState(Qt::Checked); break;
        case Qt::Checked: setCheckState(Qt::PartiallyChecked); break;
        }
    }
};
