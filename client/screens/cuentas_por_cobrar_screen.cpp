/*
 * Builds the receivables screen by filling PantallaCartera's settings. The list source asks
 * VentaService for every open receivable and hands it back as a single page. There are two columns
 * for client and sale, and row ids come from "id_cxc". The balance uses the success colour, and
 * the "cobrar" action uses DestinoAbono::cobro(). The base's registrado signal is passed on as
 * abonoRegistrado.
 */
#include "screens/cuentas_por_cobrar_screen.h"

#include "services/venta_service.h"

namespace {
// The server lists every open receivable in one answer: the holder's one page.
QCoro::Task<PaginaLista> listar(qint64 idNegocio, ConsultaLista)
{
    // The ConsultaLista is ignored: page and search play no part, and paginaUnica wraps the whole
    // answer.
    return cartera_vista::paginaUnica(VentaService::fetchCuentasPorCobrar(idNegocio));
}
}

const QList<AppTableColumn> &CuentasPorCobrarScreen::columnas()
{
    // Built on the first call and kept for the rest of the program.
    static const QList<AppTableColumn> c = columnasCon(QStringLiteral("CLIENTE"), QStringLiteral("VENTA"));
    return c;
}

QString CuentasPorCobrarScreen::idFila(const QJsonObject &cuenta)
{
    return idCuenta(cuenta, QStringLiteral("id_cxc"));
}

CuentasPorCobrarScreen::CuentasPorCobrarScreen(AmbitoRaiz &ambito, QWidget *parent)
    : PantallaCartera(
          ambito,
          {.lista = {.pagina = {.titulo = QStringLiteral("Cuentas por cobrar"), .subtitulo = QStringLiteral("Gestión de cartera y cobros a clientes"),
                                .iconoVacio = QStringLiteral("check-circle"),
                                .textoVacio = QStringLiteral("¡Cartera al día! No hay cuentas por cobrar")},
                     .nombreLista = QStringLiteral("cuentas_por_cobrar"),
                     .lista = {.fuente = &listar},
                     .columnas = columnas()},
           .seccion = QStringLiteral("CUENTAS_POR_COBRAR"),
           .etiquetaTotal = QStringLiteral("Cartera total"),
           .nombreTabla = QStringLiteral("tablaCartera"),
           .idFila = &CuentasPorCobrarScreen::idFila,
           .parte = [](const QJsonObject &o) { return AppCelda::de(cartera::nombreCliente(o), 700).llamada(QStringLiteral("cliente")); },
           .referencia =
               [](const QJsonObject &o) {
                   // A sale without a reference reads "N/A".
                   return AppCelda::leyenda(cartera::referenciaVenta(o).value_or(QStringLiteral("N/A"))).llamada(QStringLiteral("venta"));
               },
           .colorSaldo = &OrvaneColors::success,
           .pago = {.nombre = QStringLiteral("cobrar"), .color = &OrvaneColors::success, .tooltip = QStringLiteral("Cobrar")},
           .destino = DestinoAbono::cobro(),
           .avisoPago = QStringLiteral("Abono de ")},
          parent)
{
    setObjectName(QStringLiteral("cuentasPorCobrarScreen"));
    // A signal-to-signal connection: each registrado from the base is emitted again as
    // abonoRegistrado with the same amount.
    connect(this, &PantallaCartera::registrado, this, &CuentasPorCobrarScreen::abonoRegistrado);
}
