#pragma once
// The rows of the settings lists (branches, ICA rates): each row a box in the surface colour with
// a 1 px border and rounded corners that follows the theme, and the column of rows emptied before
// it is painted again.
//
//   auto *caja = new CajaFila;                  // a row; its layout is the caller's
//   vaciarFilas(lista_);                        // before adding the rows anew
#include <QWidget>

class QVBoxLayout;

class CajaFila : public QWidget {
public:
    explicit CajaFila(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

// Takes every row out of `lista`: each widget hidden and deleted later.
void vaciarFilas(QVBoxLayout *lista);
