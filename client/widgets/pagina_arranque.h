#pragma once
// The first page of a run: the brand mark while it decides where the run begins (the super
// console when a super administrator's token is held, the dashboard of a verified session, or
// the welcome screen), then it replaces itself with that page.
#include <QWidget>
#include <QCoroTask>

#include <functional>

class AmbitoRaiz;
class AppLoader;

class PaginaArranque : public QWidget {
    Q_OBJECT
public:
    explicit PaginaArranque(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    // Builds the super administrator's console; until one is installed the splash goes to the
    // welcome screen in its place.
    using FabricaPagina = std::function<QWidget *(AmbitoRaiz &)>;
    static void setFabricaConsolaSuper(FabricaPagina f);

    // The delayed loader under the brand mark.
    AppLoader *cargador() const { return cargador_; }

signals:
    // The splash has chosen and shown the next page.
    void resuelto(QWidget *pagina);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QCoro::Task<void> comprobarSesion();
    void ir(QWidget *pagina);
    QRectF marca() const;

    AmbitoRaiz &ambito_;
    AppLoader *cargador_ = nullptr;
};
