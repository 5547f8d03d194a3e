#pragma once
// The first page of a run: the brand mark while it decides where the run begins (the super
// console when a super administrator's token is held, the dashboard of a verified session, or
// the welcome screen), then it replaces itself with that page.
#include <QWidget>
#include <QCoroTask>

#include <functional>

class AmbitoRaiz;

class SplashRouter : public QWidget {
    Q_OBJECT
public:
    explicit SplashRouter(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    // Builds the super administrator's console; until one is installed the splash goes to the
    // welcome screen in its place.
    using FabricaPagina = std::function<QWidget *(AmbitoRaiz &)>;
    static void setFabricaConsolaSuper(FabricaPagina f);

signals:
    // The splash has chosen and shown the next page.
    void resuelto(QWidget *pagina);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QCoro::Task<void> comprobarSesion();
    void ir(QWidget *pagina);

    AmbitoRaiz &ambito_;
    bool mostrarCargador_ = false;
    int angulo_ = 0;
};
