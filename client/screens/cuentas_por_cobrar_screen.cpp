#include "screens/cuentas_por_cobrar_screen.h"


#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/venta_service.h"
#include "utils/moneda.h"
#include "utils/reloj.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/orvane_toast.h"
#include "widgets/ventas/abono_dialog.h"

namespace {
const QString kLista = QStringLiteral("cuentas_por_cobrar");
const QString kSeccion = QStringLiteral("CUENTAS_POR_COBRAR");
const QString kSinDato = QStringLiteral("—");

QString dinero(Dinero d) { return moneda::formatoMoneda(d.pesos()); }

// The server lists every open receivable in one answer: the holder's one page.
QCoro::Task<PaginaLista> listar(qint64 idNegocio, ConsultaLista)
{
    return cartera_vista::paginaUnica(VentaService::fetchCuentasPorCobrar(idNegocio));
}

ListaRemota<QJsonObject>::Config configLista()
{
    return {.fuente = &listar};
}
}

const QList<AppTableColumn> &CuentasPorCobrarScreen::columnas()
{
    static const QList<AppTableColumn> c = {
        {QStringLiteral("CLIENTE"), QString(), 26},
        {QStringLiteral("VENTA"), QString(), 12},
        {QStringLiteral("VENCIMIENTO"), QString(), 12},
        {QStringLiteral("ESTADO"), QString(), 9, Qt::AlignHCenter},
        {QStringLiteral("SALDO"), QString(), 12, Qt::AlignRight},
        {QStringLiteral("ACCIONES"), QString(), 8},
    };
    return c;
}

QString CuentasPorCobrarScreen::idFila(const QJsonObject &cuenta)
{
    return QStringLiteral("cxc_") + QString::number(lectura::entero(cuenta.value(QStringLiteral("id_cxc"))).value_or(0));
}

CuentasPorCobrarScreen::CuentasPorCobrarScreen(AmbitoRaiz &ambito, QWidget *parent)
    : PantallaLista(ambito,
                    {.pagina = {.titulo = QStringLiteral("Cuentas por cobrar"), .subtitulo = QStringLiteral("Gestión de cartera y cobros a clientes"),
                                .iconoVacio = QStringLiteral("check-circle"),
                                .textoVacio = QStringLiteral("¡Cartera al día! No hay cuentas por cobrar")},
                     .nombreLista = kLista,
                     .lista = configLista(),
                     .columnas = columnas()},
                    parent)
{
    setObjectName(QStringLiteral("cuentasPorCobrarScreen"));
    tarjetas_ = cartera_vista::Tarjetas(pagina_->cabecera(), QStringLiteral("Cartera total"));
    pagina_->tabla()->setObjectName(QStringLiteral("tablaCartera"));

    setLector({.celda = [this](const QJsonObject &o, int c) { return celda(o, c); },
               .id = &CuentasPorCobrarScreen::idFila,
               .acciones = [this](const QJsonObject &o) { return acciones(o); }});
    alCambiar([this](const EstadoLista<QJsonObject> &s) { resumen_ = tarjetas_.pintar(s); });
    iniciar();
}

AppCelda CuentasPorCobrarScreen::celda(const QJsonObject &o, int columna) const
{
    const QDateTime ahora = reloj::ahora();
    switch (columna) {
    case 0:
        return AppCelda::de(cartera::nombreCliente(o), 700).llamada(QStringLiteral("cliente"));
    case 1:
        return AppCelda::leyenda(cartera::referenciaVenta(o).value_or(QStringLiteral("N/A"))).llamada(QStringLiteral("venta"));
    case 2:
        return cartera_vista::vencimiento(o, ahora);
    case 3:
        return cartera_vista::estado(o, ahora);
    case 4: {
        // A row without its balance shows a dash: the instalment dialog would count it as 0.
        const std::optional<Dinero> saldo = Dinero::desdeJson(o.value(QStringLiteral("saldo_pendiente")));
        return AppCelda::cifra(saldo ? dinero(*saldo) : kSinDato, &OrvaneColors::success, true).llamada(QStringLiteral("saldo"));
    }
    default:
        return AppCelda::acciones();
    }
}

AccionesFila CuentasPorCobrarScreen::acciones(const QJsonObject &o)
{
    QPointer<CuentasPorCobrarScreen> yo(this);
    AccionesFila a(PoliticaDerechos::Deshabilitar);
    a.agregar({.nombre = QStringLiteral("historial"), .icono = QStringLiteral("clock-counter-clockwise"), .color = &OrvaneColors::text2,
               .tooltip = QStringLiteral("Historial"),
               .alPulsar = [yo, o] {
                   if (yo)
                       yo->verHistorial(o);
               }});
    a.agregar({.nombre = QStringLiteral("cobrar"), .icono = QStringLiteral("hand-coins"), .color = &OrvaneColors::success,
               .tooltip = QStringLiteral("Cobrar"),
               .alPulsar = [yo, o] {
                   if (yo)
                       yo->cobrar(o);
               }},
              puede(kSeccion, QStringLiteral("crear")));
    return a;
}

QCoro::Task<> CuentasPorCobrarScreen::cobrar(QJsonObject cuenta)
{
    QPointer<CuentasPorCobrarScreen> yo(this);
    const std::optional<Dinero> pagado = co_await AbonoDialog::show(this, cuenta);
    if (!yo || !pagado)
        co_return;
    co_await lista().recargar();
    if (!yo)
        co_return;
    emit abonoRegistrado(*pagado);
    OrvaneToast::success(this, QStringLiteral("Abono de ") + dinero(*pagado) + QStringLiteral(" registrado con éxito"));
}

QCoro::Task<> CuentasPorCobrarScreen::verHistorial(QJsonObject cuenta)
{
    co_await HistorialAbonos::show(this, std::move(cuenta));
}
