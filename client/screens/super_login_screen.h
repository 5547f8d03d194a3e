#pragma once
// The super administrator's sign-in, opened over the start page when the access keyword is
// accepted. For now it only leads back ("Volver"); the console's own sign-in takes its place.
#include <QWidget>

class AmbitoRaiz;

class SuperLoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit SuperLoginScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    [[maybe_unused]] AmbitoRaiz &ambito_;
};
