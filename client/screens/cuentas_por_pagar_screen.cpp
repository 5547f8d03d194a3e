#include "screens/cuentas_por_pagar_screen.h"


#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/compra_service.h"
#include "utils/moneda.h"
#include "utils/reloj.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/orvane_toast.h"
#include "widgets/ventas/abono_dialog.h"

namespace {
const QString kLista = QStringLiteral("cuentas_por_pagar");
const QString kSeccion = QStringLiteral("CUENTAS_POR_PAGAR");
const QString kSinDato = QStringLiteral("—");

QString dinero(Dinero d) { return moneda::formatoMoneda(d.pesos()); }

QString factura(const QJsonObject &o)
{
    const QString f = lectura::texto(o.value(QStringLiteral("numero_factura"))).trimmed();
    return f.isEmpty() ? QStringLiteral("N/A") : f;
}

// The server lists every open payable in one answer: the holder's one page.
QCoro::Task<PaginaLista> listar(qint64 idNegocio, ConsultaLista)
{
    return cartera_vista::paginaUnica(CompraService::fetchCuentasPorPagar(idNegocio));
}
}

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
    d.referencia = [](const QJsonObject &cuenta) { return QStringLiteral("Factura: ") + factura(cuenta); };
    d.cuerpo = [](qint64 id, const QString &metodo, Dinero monto) { return CompraService::cuerpoPago(id, metodo, monto.pesos()); };
    d.enviar = [](qint64 id, QString metodo, Dinero monto, QString clave) { return CompraService::registrarPago(id, metodo, monto.pesos(), clave); };
    // A history that cannot be read shows as an empty one.
    d.historial = [](qint64 id) -> QCoro::Task<QJsonArray> { co_return (co_await CompraService::fetchHistorialPagos(id)).value_or(QJsonArray()); };
    return d;
}

const QList<AppTableColumn> &CuentasPorPagarScreen::columnas()
{
    static const QList<AppTableColumn> c = {
        {QStringLiteral("PROVEEDOR"), QString(), 26},
        {QStringLiteral("FACTURA"), QString(), 12},
        {QStringLiteral("VENCIMIENTO"), QString(), 12},
        {QStringLiteral("ESTADO"), QString(), 9, Qt::AlignHCenter},
        {QStringLiteral("SALDO"), QString(), 12, Qt::AlignRight},
        {QStringLiteral("ACCIONES"), QString(), 8},
    };
    return c;
}

QString CuentasPorPagarScreen::idFila(const QJsonObject &cuenta)
{
    return QStringLiteral("cxp_") + QString::number(lectura::entero(cuenta.value(QStringLiteral("id_cxp"))).value_or(0));
}

CuentasPorPagarScreen::CuentasPorPagarScreen(AmbitoRaiz &ambito, QWidget *parent)
    : PantallaLista(ambito,
                    {.pagina = {.titulo = QStringLiteral("Cuentas por pagar"), .subtitulo = QStringLiteral("Gestión de cartera y pagos a proveedores"),
                                .iconoVacio = QStringLiteral("check-circle"),
                                .textoVacio = QStringLiteral("¡Estás al día! No hay cuentas por pagar")},
                     .nombreLista = kLista,
                     .lista = {.fuente = &listar},
                     .columnas = columnas()},
                    parent)
{
    setObjectName(QStringLiteral("cuentasPorPagarScreen"));
    tarjetas_ = cartera_vista::Tarjetas(pagina_->cabecera(), QStringLiteral("Deuda total"));
    pagina_->tabla()->setObjectName(QStringLiteral("tablaPagar"));

    setLector({.celda = [this](const QJsonObject &o, int c) { return celda(o, c); },
               .id = &CuentasPorPagarScreen::idFila,
               .acciones = [this](const QJsonObject &o) { return acciones(o); }});
    alCambiar([this](const EstadoLista<QJsonObject> &s) { resumen_ = tarjetas_.pintar(s); });
    iniciar();
}

AppCelda CuentasPorPagarScreen::celda(const QJsonObject &o, int columna) const
{
    const QDateTime ahora = reloj::ahora();
    switch (columna) {
    case 0:
        return AppCelda::de(lectura::texto(o.value(QStringLiteral("nombre_proveedor")), QStringLiteral("Proveedor")), 700)
            .llamada(QStringLiteral("proveedor"));
    case 1:
        return AppCelda::leyenda(QStringLiteral("Fac: ") + factura(o)).llamada(QStringLiteral("factura"));
    case 2:
        return cartera_vista::vencimiento(o, ahora);
    case 3:
        return cartera_vista::estado(o, ahora);
    case 4: {
        const std::optional<Dinero> saldo = Dinero::desdeJson(o.value(QStringLiteral("saldo_pendiente")));
        return AppCelda::cifra(saldo ? dinero(*saldo) : kSinDato, &OrvaneColors::danger, true).llamada(QStringLiteral("saldo"));
    }
    default:
        return AppCelda::acciones();
    }
}

AccionesFila CuentasPorPagarScreen::acciones(const QJsonObject &o)
{
    QPointer<CuentasPorPagarScreen> yo(this);
    AccionesFila a(PoliticaDerechos::Deshabilitar);
    a.agregar({.nombre = QStringLiteral("historial"), .icono = QStringLiteral("clock-counter-clockwise"), .color = &OrvaneColors::text2,
               .tooltip = QStringLiteral("Historial"),
               .alPulsar = [yo, o] {
                   if (yo)
                       yo->verHistorial(o);
               }});
    a.agregar({.nombre = QStringLiteral("pagar"), .icono = QStringLiteral("hand-coins"), .color = &OrvaneColors::accent,
               .tooltip = QStringLiteral("Pagar"),
               .alPulsar = [yo, o] {
                   if (yo)
                       yo->pagar(o);
               }},
              puede(kSeccion, QStringLiteral("crear")));
    return a;
}

QCoro::Task<> CuentasPorPagarScreen::pagar(QJsonObject cuenta)
{
    QPointer<CuentasPorPagarScreen> yo(this);
    const std::optional<Dinero> pagado = co_await AbonoDialog::show(this, cuenta, destino());
    if (!yo || !pagado)
        co_return;
    co_await lista().recargar();
    if (!yo)
        co_return;
    emit pagoRegistrado(*pagado);
    OrvaneToast::success(this, QStringLiteral("Pago de ") + dinero(*pagado) + QStringLiteral(" registrado con éxito"));
}

QCoro::Task<> CuentasPorPagarScreen::verHistorial(QJsonObject cuenta)
{
    co_await HistorialAbonos::show(this, std::move(cuenta), destino());
}
