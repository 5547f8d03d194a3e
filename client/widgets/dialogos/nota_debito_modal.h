#pragma once
// The debit-note dialog: extra charges on a registered sale (with IVA or INC, collected in cash,
// by other means or as a receivable), opened from the sale detail of the sales history with the
// stored sale (the history row as it was loaded).
//
//   const std::optional<bool> r = co_await NotaDebitoModal::show(this, ambito, idNegocio, venta);
//   if (r == true) recargar();         // registered; false: "Cancelar"; nothing: dismissed
//
// Until the dialog itself is built, show() says so and completes with nothing.
#include "models/documento_venta.h"

#include <QCoroTask>

#include <optional>

class AmbitoRaiz;
class QWidget;

class NotaDebitoModal {
public:
    static QCoro::Task<std::optional<bool>> show(QWidget *contexto, AmbitoRaiz &ambito, qint64 idNegocio, DocumentoVenta venta);
};
