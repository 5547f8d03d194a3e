/*
 * Builds the payables screen on PantallaCartera. The list comes whole from CompraService as one
 * page, with supplier and invoice columns and the balance in the danger colour. The "pagar" action
 * opens the instalment dialog driven by destino(), whose wording is the payables' own and whose
 * calls all go to CompraService, keyed by "id_cxp". The base's registrado signal is emitted again
 * as pagoRegistrado.
 */
#include "screens/cuentas_por_pagar_screen.h"

#include "services/compra_service.h"

namespace {
// The invoice number, trimmed. An empty or blank value reads "N/A", so "  " gives "N/A" and " F-12
// " gives "F-12".
QString factura(const QJsonObject &o)
{
    const QString f = lectura::texto(o.value(QStringLiteral("numero_factura"))).trimmed();
    return f.isEmpty() ? QStringLiteral("N/A") : f;
}

// The server lists every open payable in one answer: the holder's one page.
QCoro::Task<PaginaLista> listar(qint64 idNegocio, ConsultaLista)
{
    // The query's page and search are ignored; the whole answer becomes the single page.
    return cartera_vista::paginaUnica(CompraService::fetchCuentasPorPagar(idNegocio));
}
}

// Starts from a default DestinoAbono and sets the payables' wording and lambdas; any field not set
// here keeps its default. Each lambda only forwards its arguments to CompraService.
DestinoAbono CuentasPorPagarScreen::destino()
{
    DestinoAbono d;
    d.etiquetaMonto = QStringLiteral("MONTO A PAGAR");
    d.confirmar = QStringLiteral("Confirmar pago");
    d.todo = QStringLiteral("Pagar todo");
    d.supera = QStringLiteral("El monto supera el saldo de la factura");
    d.fallo = QStringLiteral("No se pudo registrar el pago");
    d.sinAbonos = QStringLiteral("No hay pagos registrados");
    d.claveId = QStringLiteral("id_cxp");
    // The dialog's reference line, for example "Factura: N/A" when the account has no invoice
    // number.
    d.referencia = [](const QJsonObject &cuenta) { return QStringLiteral("Factura: ") + factura(cuenta); };
    d.cuerpo = [](qint64 id, const QString &metodo, Dinero monto) { return CompraService::cuerpoPago(id, metodo, monto); };
    d.enviar = [](qint64 id, QString metodo, Dinero monto, QString clave) { return CompraService::registrarPago(id, metodo, monto, clave); };
    d.historial = [](qint64 id) { return CompraService::fetchHistorialPagos(id); };
    return d;
}

const QList<AppTableColumn> &CuentasPorPagarScreen::columnas()
{
    static const QList<AppTableColumn> c = columnasCon(QStringLiteral("PROVEEDOR"), QStringLiteral("FACTURA"));
    return c;
}

QString CuentasPorPagarScreen::idFila(const QJsonObject &cuenta)
{
    return idCuenta(cuenta, QStringLiteral("id_cxp"));
}

CuentasPorPagarScreen::CuentasPorPagarScreen(AmbitoRaiz &ambito, QWidget *parent)
    : PantallaCartera(
          ambito,
          {.lista = {.pagina = {.titulo = QStringLiteral("Cuentas por pagar"), .subtitulo = QStringLiteral("Gestión de cartera y pagos a proveedores"),
                                .iconoVacio = QStringLiteral("check-circle"),
                                .textoVacio = QStringLiteral("¡Estás al día! No hay cuentas por pagar")},
                     .nombreLista = QStringLiteral("cuentas_por_pagar"),
                     .lista = {.fuente = &listar},
                     .columnas = columnas()},
           .seccion = QStringLiteral("CUENTAS_POR_PAGAR"),
           .etiquetaTotal = QStringLiteral("Deuda total"),
           .nombreTabla = QStringLiteral("tablaPagar"),
           .idFila = &CuentasPorPagarScreen::idFila,
           .parte =
               [](const QJsonObject &o) {
                   // The supplier's name, with "Proveedor" passed to lectura::texto as the second
                   // argument.
                   return AppCelda::de(lectura::texto(o.value(QStringLiteral("nombre_proveedor")), QStringLiteral("Proveedor")), 700)
                       .llamada(QStringLiteral("proveedor"));
               },
           .referencia = [](const QJsonObject &o) { return AppCelda::leyenda(QStringLiteral("Fac: ") + factura(o)).llamada(QStringLiteral("factura")); },
           .colorSaldo = &OrvaneColors::danger,
           .pago = {.nombre = QStringLiteral("pagar"), .color = &OrvaneColors::accent, .tooltip = QStringLiteral("Pagar")},
           .destino = destino(),
           .avisoPago = QStringLiteral("Pago de ")},
          parent)
{
    setObjectName(QStringLiteral("cuentasPorPagarScreen"));
    connect(this, &PantallaCartera::registrado, this, &CuentasPorPagarScreen::pagoRegistrado);
}
