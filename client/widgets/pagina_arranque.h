#pragma once
// The first page of a run: the brand mark while it decides where the run begins (the super
// console when a super administrator's token is held, the workspace of a verified session, or
// the welcome page), then it announces that decision; the session router shows the page.
#include <QWidget>
#include <QCoroTask>

class AmbitoRaiz;
class AppLoader;

class PaginaArranque : public QWidget {
    Q_OBJECT
public:
    explicit PaginaArranque(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    enum class Destino { ConsolaSuper, Espacio, Bienvenida };

    AmbitoRaiz &ambito() const { return ambito_; }
    // The delayed loader under the brand mark.
    AppLoader *cargador() const { return cargador_; }

signals:
    // Where the run begins (a verified session's record is already in the session holder).
    void decidido(PaginaArranque::Destino destino);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QCoro::Task<void> comprobarSesion();
    void ir(Destino destino);
    QRectF marca() const;

    AmbitoRaiz &ambito_;
    AppLoader *cargador_ = nullptr;
};
