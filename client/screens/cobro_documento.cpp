#include "screens/cobro_documento.h"

#include "providers/ambito_raiz.h"
#include "services/venta_service.h"
#include "widgets/dialogos/cliente_modal.h"
#include "widgets/dialogos/cliente_search_field.h"
#include "widgets/shared/orvane_toast.h"

#include <QPointer>

namespace cobro_documento {

QCoro::Task<std::optional<DatosCobro>> pedir(QWidget *pantalla, Cobro c)
{
    QPointer<QWidget> yo(pantalla);
    const std::optional<VistaPreviaCobro> previa = co_await VentaService::previsualizarRuta(c.ruta, QJsonObject{});
    if (!yo)
        co_return std::nullopt;
    QList<FilaResumenCobro> filas = c.filas;
    filas += modal_cobro::filasDeRetencion(previa);
    co_return co_await ModalCobro::show(yo, {.feDesconocida = c.feSinLeer,
                                             .feDisponible = c.feDisponible,
                                             .filas = filas,
                                             .subtitulo = c.subtitulo,
                                             .titulo = c.titulo,
                                             .total = modal_cobro::totalPrevisto(previa, c.respaldo)});
}

QCoro::Task<> corregirCliente(QWidget *pantalla, AmbitoRaiz &ambito, QString mensaje, QString identificacion, std::function<void()> reintentar)
{
    OrvaneToast::warning(pantalla, mensaje);
    if (identificacion.isEmpty())
        co_return;
    QPointer<QWidget> yo(pantalla);
    QPointer<AmbitoRaiz> a(&ambito);
    const std::optional<QJsonObject> cliente = co_await ClienteSearchField::buscarClienteUnico(a, identificacion);
    if (!yo || !a || !cliente)
        co_return;
    ClienteModal::show(yo, [reintentar](const QJsonObject &) { reintentar(); }, *a, *cliente);
}
}
