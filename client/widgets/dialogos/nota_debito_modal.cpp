#include "widgets/dialogos/nota_debito_modal.h"

#include "widgets/shared/orvane_toast.h"

QCoro::Task<std::optional<bool>> NotaDebitoModal::show(QWidget *contexto, AmbitoRaiz &, qint64, DocumentoVenta)
{
    OrvaneToast::info(contexto, QStringLiteral("La emisión de notas débito aún no está disponible"));
    co_return std::nullopt;
}
