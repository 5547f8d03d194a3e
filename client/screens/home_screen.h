/*
 * Declares the signed-out start page and the three modes whose title and subtitle it shows.
 */
#pragma once
// The start page for whoever is not signed in.
#include <QWidget>

class AmbitoRaiz;
class QLabel;

enum class HomeAuthMode { Welcome, Login, Registro };

class HomeScreen : public QWidget {
    Q_OBJECT
public:
    HomeScreen(AmbitoRaiz &ambito, HomeAuthMode modo, QWidget *parent = nullptr);
    HomeAuthMode modo() const { return modo_; }
    void irA(HomeAuthMode modo);

private:
    void pintar();

    [[maybe_unused]] AmbitoRaiz &ambito_;
    HomeAuthMode modo_;
    QLabel *titulo_ = nullptr;
    QLabel *subtitulo_ = nullptr;
};
