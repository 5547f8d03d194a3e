#pragma once
// The page a signed-in user works in.
#include <QWidget>

class AmbitoRaiz;
class QLabel;

class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

private:
    void pintar();

    AmbitoRaiz &ambito_;
    QLabel *saludo_ = nullptr;
};
