#pragma once
// The credit-note dialog: the total or partial annulment of a registered sale, opened from the
// sale detail of the sales history with the stored sale (the history row as it was loaded).
//
//   const std::optional<bool> r = co_await NotaCreditoModal::show(this, ambito, idNegocio, venta);
//   if (r == true) recargar();         // registered; false: "Cancelar"; nothing: dismissed
//
// Until the dialog itself is built, show() says so and completes with nothing.
#include "models/documento_venta.h"

#include <QCoroTask>

#include <optional>

class AmbitoRaiz;
class QWidget;

class NotaCreditoModal {
public:
    static QCoro::Task<std::optional<bool>> show(QWidget *contexto, AmbitoRaiz &ambito, qint64 idNegocio, DocumentoVenta venta);
};
