#include "widgets/dialogos/nota_credito_modal.h"

#include "widgets/shared/orvane_toast.h"

QCoro::Task<std::optional<bool>> NotaCreditoModal::show(QWidget *contexto, AmbitoRaiz &, qint64, DocumentoVenta)
{
    OrvaneToast::info(contexto, QStringLiteral("La anulación de ventas con nota crédito aún no está disponible"));
    co_return std::nullopt;
}
