/*
 * Implements the shared account screen. The constructor gives the list holder a reader whose first
 * two cells and payment button come from the Cartera, repaints the summary cards on each list
 * state, and starts the load. Cells 2 and 3 are judged against the server clock, and cell 4 is the
 * pending balance. Row buttons capture a QPointer, so a click that arrives after the screen is
 * gone does nothing. `registrar` checks that pointer again after each await.
 */
#include "screens/pantalla_cartera.h"

#include "providers/ambito_raiz.h"
#include "utils/moneda.h"
#include "utils/reloj.h"
#include "widgets/shared/orvane_toast.h"

namespace {
const QString kSinDato = QStringLiteral("—");

QString dinero(Dinero d) { return moneda::formatoMoneda(d.pesos()); }
}

// The order must match `celda`'s switch, where index 5 falls to the default actions cell.
QList<AppTableColumn> PantallaCartera::columnasCon(const QString &parte, const QString &referencia)
{
    return {
        {parte, QString(), 26},
        {referencia, QString(), 12},
        {QStringLiteral("VENCIMIENTO"), QString(), 12},
        {QStringLiteral("ESTADO"), QString(), 9, Qt::AlignHCenter},
        {QStringLiteral("SALDO"), QString(), 12, Qt::AlignRight},
        {QStringLiteral("ACCIONES"), QString(), 8},
    };
}

QString PantallaCartera::idCuenta(const QJsonObject &cuenta, const QString &claveId)
{
    // `mid(3)` drops the first three characters, so "id_cxc" becomes "cxc". A missing or
    // non-integer id gives 0, so rows like that all get the same "cxc_0".
    return claveId.mid(3) + QLatin1Char('_') + QString::number(lectura::entero(cuenta.value(claveId)).value_or(0));
}

PantallaCartera::PantallaCartera(AmbitoRaiz &ambito, Cartera cartera, QWidget *parent)
    : PantallaLista(ambito, cartera.lista, parent), cartera_(std::move(cartera))
{
    tarjetas_ = cartera_vista::Tarjetas(pagina_->cabecera(), cartera_.etiquetaTotal);
    pagina_->tabla()->setObjectName(cartera_.nombreTabla);

    setLector({.celda = [this](const QJsonObject &o, int c) { return celda(o, c); },
               .id = cartera_.idFila,
               .acciones = [this](const QJsonObject &o) { return acciones(o); }});
    // Each list state repaints the cards and keeps their summary, so `resumen()` follows the rows
    // shown.
    alCambiar([this](const EstadoLista<QJsonObject> &s) { resumen_ = tarjetas_.pintar(s); });
    iniciar();
}

AppCelda PantallaCartera::celda(const QJsonObject &o, int columna) const
{
    // Read on every call, though only columns 2 and 3 use it.
    const QDateTime ahora = reloj::ahoraServidor();
    switch (columna) {
    case 0:
        return cartera_.parte(o);
    case 1:
        return cartera_.referencia(o);
    case 2:
        return cartera_vista::vencimiento(o, ahora);
    case 3:
        return cartera_vista::estado(o, ahora);
    case 4: {
        // A row without its balance shows a dash: the instalment dialog would count it as 0.
        const std::optional<Dinero> saldo = Dinero::desdeJson(o.value(QStringLiteral("saldo_pendiente")));
        return AppCelda::cifra(saldo ? dinero(*saldo) : kSinDato, cartera_.colorSaldo, true).llamada(QStringLiteral("saldo"));
    }
    default:
        return AppCelda::acciones();
    }
}

AccionesFila PantallaCartera::acciones(const QJsonObject &o)
{
    QPointer<PantallaCartera> yo(this);
    AccionesFila a(PoliticaDerechos::Deshabilitar);
    a.agregar({.nombre = QStringLiteral("historial"), .icono = QStringLiteral("clock-counter-clockwise"), .color = &OrvaneColors::text2,
               .tooltip = QStringLiteral("Historial"),
               .alPulsar = [yo, o] {
                   if (yo)
                       yo->verHistorial(o);
               }});
    AccionFila pago = cartera_.pago;
    pago.icono = QStringLiteral("hand-coins");
    pago.alPulsar = [yo, o] {
        if (yo)
            yo->registrar(o);
    };
    // With `Deshabilitar`, a false right leaves the button in place but disabled.
    a.agregar(std::move(pago), puede(cartera_.seccion, QStringLiteral("crear")));
    return a;
}

QCoro::Task<> PantallaCartera::registrar(QJsonObject cuenta)
{
    QPointer<PantallaCartera> yo(this);
    const std::optional<Dinero> pagado = co_await AbonoDialog::show(this, cuenta, cartera_.destino);
    // A dialog closed without a payment yields nothing and ends here, with no reload.
    if (!yo || !pagado)
        co_return;
    co_await lista().recargar();
    // The reload can outlive the screen, so the pointer is checked again before emitting.
    if (!yo)
        co_return;
    emit registrado(*pagado);
    OrvaneToast::success(this, cartera_.avisoPago + dinero(*pagado) + QStringLiteral(" registrado con éxito"));
}

QCoro::Task<> PantallaCartera::verHistorial(QJsonObject cuenta)
{
    co_await HistorialAbonos::show(this, std::move(cuenta), cartera_.destino);
}
