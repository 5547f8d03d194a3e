// The cash register on the client: the movements screen and the register dialogs driven offscreen
// with real clicks and typing against the stand-in server running in this process, plus the
// state holder's rules and the date-time format.
#include "apoyo_suite.h"
#include "servidor_simulado.h"
#include "ventas_prueba.h"
#include "core/base_datos.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/token_service.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/form_fields.h"

#include "providers/caja_provider.h"
#include "services/caja_service.h"
#include "screens/caja_movimientos_screen.h"
#include "utils/constantes.h"
#include "utils/moneda.h"
#include "widgets/caja/caja_acciones.h"
#include "widgets/caja/caja_panel.h"
#include "widgets/seccion_host.h"
#include "screens/panel_inicio.h"
#include "screens/reporte_viewer_screen.h"
#include "screens/reportes_screen.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_text_field.h"

#include <QDate>
#include <QJsonArray>
#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {
// The cash-movements screen of a signed-in business in a window.
struct Pantalla : PantallaPrueba<CajaMovimientosScreen> {
    // esperarDetalle adds no logic of its own: it returns whatever cargada() reports, so the tests
    // read as waiting for the movements detail before they inspect the screen.
    explicit Pantalla(const NegocioPrueba &n) : PantallaPrueba(n) {}
    bool esperarDetalle() { return cargada(); }
};

// Finds the button only among visible widgets. When the lookup fails, QVERIFY2 records the failure
// with the button's name and returns from this helper, not from the calling test, so the click is
// skipped and the caller's next check is the one that stops.
void pulsarBoton(QWidget *raiz, const QString &nombre)
{
    AppButton *b = visible<AppButton>(raiz, nombre);
    QVERIFY2(b, qPrintable(nombre));
    QTest::mouseClick(b, Qt::LeftButton);
}

// Searches every descendant label, not only direct children, and compares the whole text exactly.
// Hidden labels never count, so a text that exists but is not shown reads as absent.
bool hayEtiqueta(QWidget *raiz, const QString &texto)
{
    for (QLabel *l : raiz->findChildren<QLabel *>())
        if (l->isVisible() && l->text() == texto)
            return true;
    return false;
}

// The texts of row `fila` of the movements' table (empty when there is no such row).
QStringList celdas(QWidget *raiz, int fila)
{
    // An empty list means either that the table is not visible yet or that the row does not exist.
    // The tests poll this with QTRY until it fills, because the movement list arrives after the
    // figures.
    auto *t = visible<AppTableView>(raiz, QStringLiteral("filasMovimientos"));
    if (!t || fila >= t->modelo()->rowCount())
        return {};
    // In these tests row 0 is the opening base; the movements follow it in order.
    return FilaTabla{t, fila}.textos();
}

// The counter is static and keeps growing across test functions and data rows, so each call yields
// cajs1, cajs2 and so on. Every registered business and user therefore gets a distinct name in the
// one server database the whole run shares.
QString sufijo()
{
    static int n = 0;
    return QStringLiteral("cajs%1").arg(++n);
}
}

// srv_ and http_ are set up by iniciar in initTestCase and stay the same for every test function.
// Each function registers its own business so its rows in that database can be told apart.
class TstCajaScreen : public SuitePantallas {
    Q_OBJECT

    // A shift of the given month left open with a base of 30.000 (the server closes it at midnight).
    void sembrarTurnoViejo(const NegocioPrueba &n, const MesCaja &m)
    {
        // Writes straight into the table with no API call. Amounts are stored in hundredths:
        // 3000000 stands for $ 30.000, the same scale as the -500000 difference checked for a $
        // 5.000 shortage. The opening is set to the 5th of the given month at 08:00, inside that
        // past month.
        srv_->db().ejecutar(QStringLiteral("INSERT INTO caja_sesiones (id_negocio, id_usuario, numero, estado, base_inicial, fecha_apertura) "
                                           "VALUES (:n, :u, 99, 'abierta', 3000000, :f)"),
                            {{":n", n.idNegocio}, {":u", n.idUsuario},
                             {":f", QDate(m.anio, m.mes, 5).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T08:00:00")}});
    }

private slots:
    // fallo_ holds the reason iniciar gives when it fails, and that reason becomes the failure
    // message.
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("caja")), qPrintable(fallo_)); }
    // Runs before every test function. servicioContraGuion and
    // escrituraSinRespuestaConservaLaClave point the client at their own ServidorSimulado. A
    // failed check returns before they restore the address, so it is set back here each time.
    void init() { constantes::fijarDireccionServidor(srv_->url()); }
    void cleanupTestCase() { terminar(); }

    // Open through the dialog, record an exit, read the list, close by count: all with clicks.
    void turnoConClics()
    {
        // A fresh business, so this test starts with no open shift and no movements.
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        // The configured suggested base is what the opening dialog must prefill; it is checked as
        // 150000 below.
        QCOMPARE(http_->put(QStringLiteral("/api/negocio/%1/config").arg(n.idNegocio), {{QStringLiteral("caja_base_sugerida"), 150000}}, n.access).status, 200);
        Pantalla s(n);
        QVERIFY(s.esperarDetalle());
        // With no shift the screen shows the sinCaja view, and movements cannot be added, so
        // nuevoMovimiento stays hidden.
        QVERIFY(visible<QWidget>(s.p, QStringLiteral("sinCaja")));
        QVERIFY(hayEtiqueta(s.p, QStringLiteral("No tienes una caja abierta")));
        QVERIFY(!visible<AppButton>(s.p, QStringLiteral("nuevoMovimiento")));
        captura(s.ventana.get(), QStringLiteral("caja_sin_turno.png"));

        // The opening dialog, prefilled with the configured base.
        pulsarBoton(s.p, QStringLiteral("abrirCaja"));
        // The dialog opens asynchronously after the click, so its appearance is polled rather than
        // checked once.
        QTRY_VERIFY(modalAbierto(s.ventana.get(), QStringLiteral("Abrir caja")));
        AppModal *m = s.modal();
        QVERIFY(m);
        QVERIFY(hayEtiqueta(m, QStringLiteral("Se sugiere la base de Configuración › Caja: revísala antes de abrir")));
        // The field holds formatted money; parseMonedaOCero turns it back into 150000 to compare
        // with the configured base.
        QCOMPARE(moneda::parseMonedaOCero(m->cuerpo()->findChild<AppTextField *>(QStringLiteral("base_inicial"))->text()), 150000.0);
        QVERIFY(!m->cuerpo()->findChild<AppDropdownField *>(QStringLiteral("sede")));   // one branch: no branch row
        // Typing replaces the suggested 150000 with 100000, which is the base that the kpiBase
        // figure must show after opening.
        escribir(m->cuerpo(), QStringLiteral("base_inicial"), QStringLiteral("100000"));
        escribir(m->cuerpo(), QStringLiteral("notas"), QStringLiteral("Turno de la mañana"));
        captura(s.ventana.get(), QStringLiteral("caja_dialogo_abrir.png"));
        // The spy is created before the confirm so a cargado emitted while the opening is
        // processed is not lost. The check further down accepts a signal already counted or waits
        // up to ten seconds for one.
        QSignalSpy detalle(s.p, &CajaMovimientosScreen::cargado);
        pulsarBoton(m, QStringLiteral("confirmar"));
        // Ten-second timeouts cover full round trips to the server. The default QTRY timeout is
        // used only for purely local changes.
        QTRY_VERIFY_WITH_TIMEOUT(s.ambito->caja().state().caja.has_value(), 10000);
        QTRY_VERIFY(hayToast(QStringLiteral("Caja abierta"), OrvaneToast::Variante::success));
        // The figures and the button appear at once; the list follows.
        QTRY_COMPARE(s.kpi(QStringLiteral("kpiBase")), QStringLiteral("$ 100.000"));
        // The movement button appears together with the figures, before the list has finished
        // loading.
        QVERIFY(visible<AppButton>(s.p, QStringLiteral("nuevoMovimiento")));
        QVERIFY(detalle.count() > 0 || detalle.wait(10000));
        QTRY_VERIFY(visible<AppCard>(s.p, QStringLiteral("tablaMovimientos")));

        // A movement without amount is refused in place; then an exit.
        pulsarBoton(s.p, QStringLiteral("nuevoMovimiento"));
        QTRY_VERIFY(modalAbierto(s.ventana.get(), QStringLiteral("Registrar movimiento")));
        m = s.modal();
        QVERIFY(m);
        // Confirming with the amount and concept empty must show the error and leave the same
        // dialog open. The comparison of the modal pointer rules out a close followed by a reopen.
        pulsarBoton(m, QStringLiteral("confirmar"));
        QTRY_VERIFY(hayToast(QStringLiteral("Monto y concepto son obligatorios"), OrvaneToast::Variante::error));
        QCOMPARE(s.modal(), m);
        auto *seg = m->cuerpo()->findChild<AppSegmented *>(QStringLiteral("tipo"));
        QVERIFY(seg);
        // Clicks the centre of the segment at index 1, which must select salida.
        QTest::mouseClick(seg, Qt::LeftButton, {}, seg->rectSegmento(1).center().toPoint());
        QCOMPARE(seg->selected().toString(), QStringLiteral("salida"));
        escribir(m->cuerpo(), QStringLiteral("monto"), QStringLiteral("20000"));
        // The padding spaces are deliberate: both the table row and the stored concept must come
        // out trimmed as Compra de bolsas.
        escribir(m->cuerpo(), QStringLiteral("concepto"), QStringLiteral("  Compra de bolsas "));
        captura(s.ventana.get(), QStringLiteral("caja_dialogo_movimiento.png"));
        // Clears the earlier signals so the next wait only succeeds on the reload caused by this
        // movement.
        detalle.clear();
        pulsarBoton(m, QStringLiteral("confirmar"));
        QTRY_VERIFY_WITH_TIMEOUT(detalle.count() > 0, 10000);
        QTRY_VERIFY(!s.modal());
        QVERIFY(hayToast(QStringLiteral("Movimiento registrado"), OrvaneToast::Variante::success));
        QCOMPARE(s.kpi(QStringLiteral("kpiSalidas")), QStringLiteral("$ 20.000"));
        // Expected cash is the base minus the exit: 100.000 - 20.000 = $ 80.000.
        QCOMPARE(s.kpi(QStringLiteral("kpiEsperado")), QStringLiteral("$ 80.000"));
        // The list: the base, then the exit with the balance after it.
        QTRY_VERIFY(!celdas(s.p, 1).isEmpty());
        // mid(1) skips the first cell. The rest are the category label, the concept, the entry,
        // the exit and the running balance, which is 100.000 - 20.000 = 80.000.
        const QStringList fila = celdas(s.p, 1);
        QCOMPARE(fila.mid(1), (QStringList{QStringLiteral("Gasto"), QStringLiteral("Compra de bolsas"), QStringLiteral("-"),
                                          QStringLiteral("$ 20.000"), QStringLiteral("$ 80.000")}));
        // The database holds one movement for the business even though the table shows two rows,
        // so the base row comes from the session itself. The category is stored in lowercase as
        // gasto, while the table shows Gasto.
        const QJsonArray movs = srv_->db().filas(QStringLiteral("SELECT tipo, categoria, concepto, monto FROM caja_movimientos WHERE id_negocio = :n"),
                                                 {{":n", n.idNegocio}});
        QCOMPARE(movs.size(), 1);
        QCOMPARE(movs.at(0).toObject().value(QStringLiteral("categoria")).toString(), QStringLiteral("gasto"));
        QCOMPARE(movs.at(0).toObject().value(QStringLiteral("concepto")).toString(), QStringLiteral("Compra de bolsas"));
        captura(s.ventana.get(), QStringLiteral("caja_movimientos.png"));

        // Close by count: a shortage shown live, then the close.
        const SesionCaja caja = *s.ambito->caja().state().caja;
        caja_acciones::cerrarCajaModal(s.p, *s.ambito, caja, CajaNotifier::saldoEsperado(caja));
        QTRY_VERIFY(modalAbierto(s.ventana.get(), QStringLiteral("Cerrar caja (arqueo)")));
        m = s.modal();
        QVERIFY(m);
        QVERIFY(hayEtiqueta(m, QStringLiteral("$ 80.000")));
        QVERIFY(hayEtiqueta(m, QStringLiteral("Escribe el efectivo que contaste para ver si cuadra.")));
        // Confirming before any counted cash is typed must be refused with an error toast while
        // the dialog stays open.
        pulsarBoton(m, QStringLiteral("confirmar"));
        QTRY_VERIFY(hayToast(QStringLiteral("Escribe el efectivo que contaste antes de cerrar la caja"), OrvaneToast::Variante::error));
        // 75.000 counted against 80.000 expected gives 75.000 - 80.000 = -5.000, which the dialog
        // shows live as Faltante with -$ 5.000.
        escribir(m->cuerpo(), QStringLiteral("saldo_contado"), QStringLiteral("75000"));
        QTRY_VERIFY(hayEtiqueta(m, QStringLiteral("Faltante")));
        QVERIFY(hayEtiqueta(m, QStringLiteral("-$ 5.000")));
        captura(s.ventana.get(), QStringLiteral("caja_dialogo_cierre.png"));
        escribir(m->cuerpo(), QStringLiteral("saldo_contado"), QStringLiteral("80000"));
        QTRY_VERIFY(hayEtiqueta(m, QStringLiteral("Cuadre exacto")));
        // Returns to 75.000 before confirming so the stored close carries the shortage rather than
        // the exact count.
        escribir(m->cuerpo(), QStringLiteral("saldo_contado"), QStringLiteral("75000"));
        pulsarBoton(m, QStringLiteral("confirmar"));
        QTRY_VERIFY_WITH_TIMEOUT(!s.ambito->caja().state().caja.has_value(), 10000);
        QTRY_VERIFY(hayToast(QStringLiteral("Caja cerrada"), OrvaneToast::Variante::success));
        // The screen goes back to the view without a shift at once.
        QTRY_VERIFY(visible<QWidget>(s.p, QStringLiteral("sinCaja")));
        QVERIFY(!visible<AppButton>(s.p, QStringLiteral("nuevoMovimiento")));
        // -500000 is the -$ 5.000 difference in the stored hundredths scale.
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT diferencia FROM caja_sesiones WHERE id_negocio = :n"), {{":n", n.idNegocio}}).toLongLong(), -500000);
    }

    // A split sale lists its card part for the record only: no entry, the balance unchanged. Once
    // the shift is closed short, its detail shows the count ("Arqueo de caja") and the entry and
    // exit columns add up to the totals row.
    void detalleDelTurno()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        QCOMPARE(http_->put(QStringLiteral("/api/negocio/%1/config").arg(n.idNegocio), {{QStringLiteral("inventario_permitir_negativo"), true}},
                            n.access).status, 200);
        // The product costs 11.900, and the split sale below pays it as 5.000 cash plus 6.900
        // card: 5.000 + 6.900 = 11.900.
        const qint64 arroz = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Arroz"), 11900));
        // Opening through the API returns the session id, which the movement and close routes
        // need; a value of 0 or less means the opening failed.
        const qint64 id = abrirCaja(*http_, n, 100000);
        QVERIFY(id > 0);
        QCOMPARE(registrarVentaMixta(*http_, n, arroz, 5000, 6900).status, 201);
        QCOMPARE(http_->post(QStringLiteral("/api/caja/%1/movimiento").arg(id),
                             {{"tipo", "salida"}, {"categoria", "gasto"}, {"concepto", "Compra de bolsas"}, {"monto", 20000}}, n.access, claveNueva())
                     .status,
                 201);

        Pantalla s(n);
        QVERIFY(s.esperarDetalle());
        // Waiting for row 3 waits for all four rows: the base, the cash part, the card part and
        // the exit.
        QTRY_VERIFY(!celdas(s.p, 3).isEmpty());
        // The cash part enters the register: 100.000 + 5.000 = 105.000.
        QCOMPARE(celdas(s.p, 1).mid(3), (QStringList{QStringLiteral("$ 5.000"), QStringLiteral("-"), QStringLiteral("$ 105.000")}));
        const QStringList tarjeta = celdas(s.p, 2);
        // The card part moves neither column, so the balance stays at 105.000.
        QCOMPARE(tarjeta.mid(3), (QStringList{QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("$ 105.000")}));
        QVERIFY2(tarjeta.at(2).endsWith(QStringLiteral(" · Datáfono $ 6.900, no entra a la caja")), qPrintable(tarjeta.at(2)));
        const FilaTabla filaTarjeta{visible<AppTableView>(s.p, QStringLiteral("filasMovimientos")), 2};
        // The card row's concept cell is drawn in italics, which sets it apart from real
        // movements.
        QVERIFY(filaTarjeta.celda(QStringLiteral("concepto"))->cursiva);
        QCOMPARE(s.kpi(QStringLiteral("kpiEntradas")), QStringLiteral("$ 5.000"));
        // Only cash counts toward expected cash: 100.000 + 5.000 - 20.000 = 85.000. The 6.900 card
        // part is left out.
        QCOMPARE(s.kpi(QStringLiteral("kpiEsperado")), QStringLiteral("$ 85.000"));
        captura(s.ventana.get(), QStringLiteral("caja_movimientos_pago_mixto.png"));

        // Counting 80.000 against 85.000 expected closes the shift with a 5.000 shortage, and the
        // server answers 200 for a close.
        QCOMPARE(http_->post(QStringLiteral("/api/caja/%1/cerrar").arg(id), {{"saldo_contado", 80000}}, n.access, claveNueva()).status, 200);
        // Fetches the closed shift's report through the service and shows it in a separate test
        // window's navigator instead of the movements screen.
        const std::optional<ReporteData> d = esperar(CajaService::detalle(id));
        QVERIFY(d);
        VentanaPrueba v;
        auto *visor = new ReporteViewerScreen(*d);
        v.navegador->push(visor);
        auto *arqueo = visor->findChild<QWidget *>(QStringLiteral("encabezadoArqueo"));
        QVERIFY(arqueo && visor->findChild<QWidget *>(QStringLiteral("tablaArqueo")));
        QCOMPARE(arqueo->findChild<QLabel *>(QStringLiteral("tituloTabla"))->text(), QStringLiteral("Arqueo de caja"));
        // The count section states the same 5.000 shortage: 80.000 - 85.000.
        QCOMPARE(arqueo->findChild<QLabel *>(QStringLiteral("textoEstado"))->text(), QStringLiteral("Faltante de $ 5.000"));
        // The totals row under the entry, exit and balance columns, and the rows above it.
        auto *tabla = visor->findChild<AppTableView *>(QStringLiteral("tablaPrincipal"));
        QVERIFY(tabla);
        QStringList pie;
        // The footer cells of the main table are collected in column order, so the same mid(3)
        // offset used for the rows applies.
        for (const AppCelda &c : tabla->pie())
            pie << c.texto;
        // The footer totals the columns: entries 5.000 without the 6.900 card part, exits 20.000,
        // and a final balance of 85.000.
        QCOMPARE(pie.mid(3), (QStringList{QStringLiteral("$ 5.000"), QStringLiteral("$ 20.000"), QStringLiteral("$ 85.000")}));
        double entradas = 0, salidas = 0;
        // Adds up the raw report rows to prove the footer matches them. The card row adds nothing
        // to either column.
        for (const QJsonObject &f : d->filas) {
            entradas += lectura::numero(f.value(QStringLiteral("entrada")));
            salidas += lectura::numero(f.value(QStringLiteral("salida")));
        }
        QCOMPARE(entradas, 5000.0);
        QCOMPARE(salidas, 20000.0);
        captura(&v.ventana, QStringLiteral("caja_detalle_arqueo.png"));
    }

    // A refused opening in a blocked month stores the pending month and shows the server's text.
    void aperturaBloqueada()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        const QDate pasado = srv_->hoyNegocio().addMonths(-1);
        // Seeds a shift already closed in last month, dated the 3rd at 08:00, with no monthly
        // close recorded. This makes the business load with a pending month.
        srv_->db().ejecutar(QStringLiteral("INSERT INTO caja_sesiones (id_negocio, id_usuario, numero, estado, base_inicial, fecha_apertura) "
                                           "VALUES (:n, :u, 1, 'cerrada', 0, :f)"),
                            {{":n", n.idNegocio}, {":u", n.idUsuario},
                             {":f", QDate(pasado.year(), pasado.month(), 3).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T08:00:00")}});
        Pantalla s(n);
        QVERIFY(s.esperarDetalle());
        QVERIFY(s.ambito->caja().state().mesPendiente.has_value());
        // Clears the pending month in the holder only, using an explicit empty optional. The
        // dialog can then open, and the block has to come back from the server's refusal.
        s.ambito->caja().setState(s.ambito->caja().state().copyWith(std::nullopt, std::nullopt, false, std::optional<MesPendiente>()));
        QVERIFY(!s.ambito->caja().state().mesPendiente);
        pulsarBoton(s.p, QStringLiteral("abrirCaja"));
        QTRY_VERIFY(modalAbierto(s.ventana.get(), QStringLiteral("Abrir caja")));
        AppModal *m = s.modal();
        QVERIFY(m);
        // Without a suggestion from configuration or a forgotten shift, the dialog shows its
        // generic hint instead.
        QVERIFY(hayEtiqueta(m, QStringLiteral("Registra el efectivo con el que inicia el turno")));
        pulsarBoton(m, QStringLiteral("confirmar"));
        QTRY_VERIFY_WITH_TIMEOUT(s.ambito->caja().state().mesPendiente.has_value(), 10000);
        // The stored pending month is the one the server named in its refusal, which is last
        // month.
        QCOMPARE(s.ambito->caja().state().mesPendiente->value(QStringLiteral("mes")).toInt(), pasado.month());
        QVERIFY(!s.ambito->caja().state().caja);
        // Only the start of the first toast is checked, since the rest of the text comes from the
        // server.
        QTRY_VERIFY(!toasts().isEmpty() && toasts().first().startsWith(QStringLiteral("Cierre mensual pendiente")));
        QVERIFY(visible<QWidget>(s.p, QStringLiteral("sinCaja")));
    }

    // The register panel in a blocked month: the administrator closes the month from the banner,
    // then opens a shift from the card and reaches the close dialog.
    void panelCierreMensual()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        // Without an argument, mesAnterior works from the current date. The seeded shift and the
        // expected titles both use that month.
        const MesCaja pasado = CajaPanel::mesAnterior();
        sembrarTurnoViejo(n, pasado);
        AmbitoRaiz ambito;
        iniciarSesion(ambito, n);
        QWidget ventana;
        ventana.resize(900, 700);
        auto *l = new QVBoxLayout(&ventana);
        // The panel stands alone in a plain window with its own AmbitoRaiz. The register state is
        // loaded explicitly and awaited just below.
        auto *panel = new CajaPanel(ambito, &ventana);
        l->addWidget(panel);
        l->addStretch(1);
        ventana.show();
        esperar(ambito.caja().cargar(n.idNegocio));
        QTRY_VERIFY(visible<QWidget>(panel, QStringLiteral("bannerMesPendiente")));
        QVERIFY(hayEtiqueta(panel, QStringLiteral("Cierre mensual pendiente: ") + pasado.nombre + QStringLiteral(" de ") + QString::number(pasado.anio)));
        QVERIFY(hayEtiqueta(panel, QStringLiteral("No puedes abrir caja hasta que se cierre el mes pendiente.")));
        // While a month is pending the open button is shown but disabled, and the monthly close
        // entry stays hidden until the month is closed.
        QVERIFY(!visible<AppButton>(panel, QStringLiteral("abrirCaja"))->isEnabled());
        QVERIFY(!visible<AppButton>(panel, QStringLiteral("cierreMensual")));
        captura(&ventana, QStringLiteral("caja_panel_mes_pendiente.png"));

        pulsarBoton(panel, QStringLiteral("cerrarMes"));
        // The dialog title joins the month name and year with a dash, unlike the banner, which
        // uses "de".
        const QString titulo = QStringLiteral("Cierre mensual — ") + pasado.nombre + QStringLiteral(" ") + QString::number(pasado.anio);
        QTRY_VERIFY(modalAbierto(&ventana, titulo));
        AppModal *m = AppModal::superior(&ventana);
        QVERIFY(hayEtiqueta(m, QStringLiteral("1 sesión de caja se cerró automáticamente a medianoche sin que nadie contara el efectivo "
                                              "(el cajero no cerró su turno a tiempo). El contado y la diferencia del mes quedan pendientes hasta resolverlas.")));
        QVERIFY(hayEtiqueta(m, QStringLiteral("Pendiente")));
        // The 30.000 shown is the base of the seeded shift, which nobody counted.
        QVERIFY(hayEtiqueta(m, QStringLiteral("$ 30.000")));
        captura(&ventana, QStringLiteral("caja_cierre_mensual.png"));
        pulsarBoton(m, QStringLiteral("confirmar"));
        QTRY_VERIFY_WITH_TIMEOUT(hayToast(QStringLiteral("Mes cerrado correctamente"), OrvaneToast::Variante::success), 10000);
        // Waits for both the pending month to clear and the reload to finish, so the checks below
        // see the final state.
        QTRY_VERIFY_WITH_TIMEOUT(!ambito.caja().state().mesPendiente && !ambito.caja().state().isLoading, 10000);
        QTRY_VERIFY(!visible<QWidget>(panel, QStringLiteral("bannerMesPendiente")));
        QVERIFY(visible<AppButton>(panel, QStringLiteral("cierreMensual")));
        // Exactly one monthly close row must exist for this business after the confirm.
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM caja_cierres_mensuales WHERE id_negocio = :n"), {{":n", n.idNegocio}}).toInt(), 1);

        // Open from the card, then the open card with its figures and the close dialog.
        QVERIFY(visible<AppButton>(panel, QStringLiteral("abrirCaja"))->isEnabled());
        pulsarBoton(panel, QStringLiteral("abrirCaja"));
        QTRY_VERIFY(modalAbierto(&ventana, QStringLiteral("Abrir caja")));
        m = AppModal::superior(&ventana);
        // The cash left by the forgotten shift is suggested.
        QVERIFY(hayEtiqueta(m, QStringLiteral("La caja anterior se cerró sola con efectivo sin retirar: se sugiere como base")));
        // The suggested base is the 30.000 the forgotten shift left, not a configured value.
        QCOMPARE(moneda::parseMonedaOCero(m->cuerpo()->findChild<AppTextField *>(QStringLiteral("base_inicial"))->text()), 30000.0);
        pulsarBoton(m, QStringLiteral("confirmar"));
        QTRY_VERIFY_WITH_TIMEOUT(visible<QWidget>(panel, QStringLiteral("cajaAbierta")), 10000);
        auto *esperado = visible<QLabel>(panel, QStringLiteral("esperado"));
        QVERIFY(esperado);
        // With no movements yet, the expected cash equals the opening base of 30.000.
        QCOMPARE(esperado->text(), QStringLiteral("$ 30.000"));
        captura(&ventana, QStringLiteral("caja_panel_abierta.png"));
        pulsarBoton(panel, QStringLiteral("cerrarCaja"));
        QTRY_VERIFY(AppModal::superior(&ventana) && AppModal::superior(&ventana)->titulo() == QStringLiteral("Cerrar caja (arqueo)"));
        // Dismisses the close dialog with an empty result. The flush of deferred deletes then
        // destroys the modal now, while ambito and ventana, which live on this stack frame, still
        // exist.
        AppModal::superior(&ventana)->cerrarCon({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The register and the month are closed from the program's own sections: the home panel
    // shows the pending month and closes it; the reports section opens and closes the shift.
    void cierresDesdeLasSecciones()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        const MesCaja pasado = CajaPanel::mesAnterior();
        sembrarTurnoViejo(n, pasado);
        AmbitoRaiz ambito;
        iniciarSesion(ambito, n);
        QWidget ventana;
        ventana.resize(1100, 800);
        auto *l = new QVBoxLayout(&ventana);
        l->setContentsMargins(0, 0, 0, 0);
        // construirSeccion builds a section by its key. The navigation callback is ignored here
        // because no test step navigates.
        QWidget *inicio = construirSeccion(QStringLiteral("INICIO"), ambito, [](const QString &) {});
        QVERIFY(qobject_cast<PanelInicio *>(inicio));
        l->addWidget(inicio);
        ventana.show();
        // The home panel reads the register state itself and shows the month left to close.
        QTRY_VERIFY_WITH_TIMEOUT(visible<QWidget>(inicio, QStringLiteral("bannerMesPendiente")), 10000);
        QVERIFY(hayEtiqueta(inicio, QStringLiteral("Cierre mensual pendiente: ") + pasado.nombre + QStringLiteral(" de ") + QString::number(pasado.anio)));
        captura(&ventana, QStringLiteral("inicio_mes_pendiente.png"));
        pulsarBoton(inicio, QStringLiteral("cerrarMes"));
        QTRY_VERIFY(AppModal::superior(&ventana) && AppModal::superior(&ventana)->titulo().startsWith(QStringLiteral("Cierre mensual")));
        pulsarBoton(AppModal::superior(&ventana), QStringLiteral("confirmar"));
        QTRY_VERIFY_WITH_TIMEOUT(hayToast(QStringLiteral("Mes cerrado correctamente"), OrvaneToast::Variante::success), 10000);
        QTRY_VERIFY(!visible<QWidget>(inicio, QStringLiteral("bannerMesPendiente")));
        // Deleting the home panel also removes it from the layout, so the reports section takes
        // its place in the same window.
        delete inicio;

        // The reports section holds the register panel: open a shift, then close it by count.
        QWidget *reportes = construirSeccion(QStringLiteral("REPORTES"), ambito, [](const QString &) {});
        QVERIFY(qobject_cast<ReportesScreen *>(reportes));
        // The spy is attached before the widget is added to the layout so its first cargado is
        // caught.
        QSignalSpy leido(reportes, SIGNAL(cargado()));
        l->addWidget(reportes);
        QVERIFY(leido.wait(10000));
        QVERIFY(visible<CajaPanel>(reportes));
        // Opening is only possible once the month close above has taken effect, so the test waits
        // for the button to be both visible and enabled.
        QTRY_VERIFY(visible<AppButton>(reportes, QStringLiteral("abrirCaja")) && visible<AppButton>(reportes, QStringLiteral("abrirCaja"))->isEnabled());
        pulsarBoton(reportes, QStringLiteral("abrirCaja"));
        // Also waits for a modal that is not in the middle of closing, so the confirm click
        // reaches a live dialog.
        QTRY_VERIFY(AppModal::superior(&ventana) && AppModal::superior(&ventana)->titulo() == QStringLiteral("Abrir caja")
                    && !AppModal::superior(&ventana)->cerrando());
        pulsarBoton(AppModal::superior(&ventana), QStringLiteral("confirmar"));
        QTRY_VERIFY_WITH_TIMEOUT(visible<QWidget>(reportes, QStringLiteral("cajaAbierta")), 10000);
        captura(&ventana, QStringLiteral("reportes_caja_abierta.png"));
        pulsarBoton(reportes, QStringLiteral("cerrarCaja"));
        QTRY_VERIFY(AppModal::superior(&ventana) && AppModal::superior(&ventana)->titulo() == QStringLiteral("Cerrar caja (arqueo)"));
        // The suggested base was the 30.000 from the forgotten shift and there are no movements,
        // so 30.000 counted is an exact count.
        escribir(AppModal::superior(&ventana), QStringLiteral("saldo_contado"), QStringLiteral("30000"));
        pulsarBoton(AppModal::superior(&ventana), QStringLiteral("confirmar"));
        QTRY_VERIFY_WITH_TIMEOUT(hayToast(QStringLiteral("Caja cerrada"), OrvaneToast::Variante::success), 10000);
        QTRY_VERIFY(visible<AppButton>(reportes, QStringLiteral("abrirCaja")));
        // Two closed sessions: the seeded shift, closed at midnight, and the one just opened and
        // closed here.
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM caja_sesiones WHERE id_negocio = :n AND estado = 'cerrada'"),
                                  {{":n", n.idNegocio}}).toInt(), 2);
    }

    // Someone who is not an administrator sees the banner without a button.
    void panelSinAdministrador()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        sembrarTurnoViejo(n, CajaPanel::mesAnterior());
        // The cashier's role only has view and create on MOVIMIENTOS_CAJA, so the panel must treat
        // this user as not an administrator.
        const NegocioPrueba cajero = crearUsuarioConRol(*srv_, *http_, n, QStringLiteral("cajero_") + sufijo(), QStringLiteral("Cajero"),
                                                        {{QStringLiteral("MOVIMIENTOS_CAJA"), QJsonArray{QStringLiteral("ver"), QStringLiteral("crear")}}});
        AmbitoRaiz ambito;
        iniciarSesion(ambito, cajero);
        QWidget ventana;
        ventana.resize(900, 500);
        auto *l = new QVBoxLayout(&ventana);
        auto *panel = new CajaPanel(ambito, &ventana);
        // The standalone banner is shown above the panel. It must stay hidden until the state is
        // loaded and then show for this user too.
        auto *banner = new BannerMesPendiente(ambito, &ventana);
        l->addWidget(banner);
        l->addWidget(panel);
        ventana.show();
        // Before any load the holder knows of no pending month, so the banner is hidden.
        QVERIFY(!visible<QWidget>(banner, QStringLiteral("bannerMesPendiente")));
        esperar(ambito.caja().cargar(cajero.idNegocio));
        QTRY_VERIFY(visible<QWidget>(banner, QStringLiteral("bannerMesPendiente")));
        // The non-administrator text speaks of waiting for the administrator, and neither the
        // close-month button nor the monthly close entry is offered.
        QVERIFY(hayEtiqueta(panel, QStringLiteral("Ningún usuario podrá abrir caja hasta que el administrador cierre este mes.")));
        QVERIFY(!visible<AppButton>(panel, QStringLiteral("cerrarMes")));
        QVERIFY(!visible<AppButton>(panel, QStringLiteral("cierreMensual")));
        QVERIFY(!visible<AppButton>(panel, QStringLiteral("abrirCaja"))->isEnabled());
    }

    void mesAnterior_data()
    {
        QTest::addColumn<QDate>("hoy");
        QTest::addColumn<int>("anio");
        QTest::addColumn<int>("mes");
        QTest::addColumn<QString>("nombre");
        // January wraps to December of the year before.
        QTest::newRow("january") << QDate(2026, 1, 20) << 2025 << 12 << QStringLiteral("Diciembre");
        // From March 31 the result must be February itself and not an overflowed date in March.
        QTest::newRow("march 31") << QDate(2026, 3, 31) << 2026 << 2 << QStringLiteral("Febrero");
        QTest::newRow("october 1") << QDate(2026, 10, 1) << 2026 << 9 << QStringLiteral("Septiembre");
    }
    void mesAnterior()
    {
        QFETCH(QDate, hoy);
        QFETCH(int, anio);
        QFETCH(int, mes);
        QFETCH(QString, nombre);
        // The overload that takes a date makes the result independent of the current day.
        const MesCaja m = CajaPanel::mesAnterior(hoy);
        QCOMPARE(m.anio, anio);
        QCOMPARE(m.mes, mes);
        QCOMPARE(m.nombre, nombre);
    }

    // The service and the holder against a scripted server: statuses, bodies and texts.
    void servicioContraGuion()
    {
        // A server local to this test answers scripted replies. The client is pointed at it here
        // and back at the suite's server at the end.
        ServidorSimulado guion;
        constantes::fijarDireccionServidor(guion.url());
        // Stores a token so requests go out authenticated, as the real ones do.
        esperar(TokenService::saveToken(QStringLiteral("token-guion")));
        QHash<QByteArray, RespuestaSimulada> respuestas;
        // Replies are keyed by method and path without the query string, and any route not set
        // answers 404 with an empty object. respuestas is captured by reference, so later
        // assignments change the answers in the middle of the test.
        guion.responder([&](const PeticionSimulada &p) {
            const QByteArray ruta = p.ruta.split('?').first();
            return respuestas.value(p.metodo + ' ' + ruta, ServidorSimulado::json(404, "{}"));
        });
        AmbitoRaiz ambito;
        // A cashier of business 4; the ids in the routes below use that business and session 9.
        ambito.auth().setUsuario(UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "cajero"}}));
        CajaNotifier &caja = ambito.caja();

        // An opening answered 200 is a failure without text; the shift stays closed.
        respuestas["POST /api/caja/abrir"] = ServidorSimulado::json(200, "{\"caja\":{\"id_caja_sesion\":9}}");
        ResultadoServicio r = esperar(caja.abrir(CajaService::cuerpoApertura(4, std::nullopt, QString(), Dinero::pesos(150000)), QStringLiteral("clave-1")));
        QVERIFY(!r.exito());
        QVERIFY(r.texto().isEmpty());
        QVERIFY(!caja.state().caja);
        const QJsonObject cuerpo = QJsonDocument::fromJson(guion.peticiones().last().cuerpo).object();
        // The base goes in pesos, 150000 rather than hundredths. Empty notes and a missing branch
        // are left out of the body entirely.
        QCOMPARE(cuerpo.value(QStringLiteral("base_inicial")).toDouble(), 150000.0);
        QVERIFY(!cuerpo.contains(QStringLiteral("notas")) && !cuerpo.contains(QStringLiteral("id_sede")));
        QCOMPARE(guion.peticiones().last().cabecera("Idempotency-Key"), QByteArray("clave-1"));
        // Notes of blanks go as typed; a branch goes when given.
        esperar(caja.abrir(CajaService::cuerpoApertura(4, 3, QStringLiteral("  "), Dinero()), QStringLiteral("clave-2")));
        const QJsonObject cuerpo2 = QJsonDocument::fromJson(guion.peticiones().last().cuerpo).object();
        QCOMPARE(cuerpo2.value(QStringLiteral("notas")).toString(), QStringLiteral("  "));
        QCOMPARE(cuerpo2.value(QStringLiteral("id_sede")).toInt(), 3);

        // A refusal naming the pending month stores it.
        respuestas["POST /api/caja/abrir"] = ServidorSimulado::json(
            409, "{\"error\":\"Mes pendiente\",\"mes_pendiente\":{\"anio\":2025,\"mes\":3,\"nombre_mes\":\"Marzo\"}}");
        r = esperar(caja.abrir(CajaService::cuerpoApertura(4, std::nullopt, QString(), Dinero()), QStringLiteral("clave-3")));
        QVERIFY(!r.exito());
        QCOMPARE(r.texto(), QStringLiteral("Mes pendiente"));
        QCOMPARE(caja.state().mesPendiente->value(QStringLiteral("nombre_mes")).toString(), QStringLiteral("Marzo"));
        QVERIFY(!caja.state().caja);

        // 201 without a shift: success, the shift stays as it was.
        respuestas["POST /api/caja/abrir"] = ServidorSimulado::json(201, "{}");
        r = esperar(caja.abrir(CajaService::cuerpoApertura(4, std::nullopt, QString(), Dinero()), QStringLiteral("clave-3")));
        QVERIFY(r.exito());
        QCOMPARE(r.texto(), QStringLiteral("Caja abierta"));
        QVERIFY(!caja.state().caja);
        QVERIFY(caja.state().mesPendiente.has_value());

        // An HTML error page: writings say there is no connection, readings give nothing.
        respuestas["POST /api/caja/9/cerrar"] = {502, "<html>Bad gateway</html>", "text/html"};
        r = esperar(CajaService::cerrar(9, CajaService::cuerpoCierre(QString(), Dinero()), QStringLiteral("clave-4")));
        QVERIFY(!r.exito());
        QCOMPARE(r.texto(), QStringLiteral("No se pudo conectar con el servidor"));
        // A read that receives HTML yields an empty optional, even with status 200.
        respuestas["GET /api/caja/9/detalle"] = {200, "<html></html>", "text/html"};
        QVERIFY(!esperar(CajaService::detalle(9)));
        // A close answered 201 is a failure.
        respuestas["POST /api/caja/9/cerrar"] = ServidorSimulado::json(201, "{}");
        QVERIFY(!esperar(CajaService::cerrar(9, CajaService::cuerpoCierre(QString(), Dinero()), QStringLiteral("clave-4"))).exito());

        // The preview refused without text.
        respuestas["GET /api/caja/4/cierre-mensual/preview"] = ServidorSimulado::json(500, "{}");
        const PreviewCierreMensual pv = esperar(CajaService::previewCierreMensual(4, 2025, 3));
        QVERIFY(!pv.success);
        QCOMPARE(pv.message, QStringLiteral("No se pudo generar la vista previa"));
        QCOMPARE(guion.peticiones().last().ruta, QByteArray("/api/caja/4/cierre-mensual/preview?anio=2025&mes=3"));

        // Suggested base: missing or not a number gives 0 without origin.
        respuestas["GET /api/caja/4/base-sugerida"] = ServidorSimulado::json(200, "{\"base_sugerida\":\"abc\",\"origen\":\"configuracion\"}");
        BaseSugerida b = esperar(CajaService::baseSugerida(4));
        QCOMPARE(b.monto, 0.0);
        QVERIFY(!b.origen);
        respuestas["GET /api/caja/4/base-sugerida"] = ServidorSimulado::json(200, "{\"origen\":\"configuracion\"}");
        QCOMPARE(esperar(CajaService::baseSugerida(4)).monto, 0.0);

        // A load: `caja` null reads as closed; the pending month is replaced by what is read.
        respuestas["GET /api/caja/4/actual"] = ServidorSimulado::json(200, "{\"caja\":null}");
        respuestas["GET /api/caja/4/mes-pendiente"] = ServidorSimulado::json(200, "{\"pendiente\":null}");
        esperar(caja.cargar(4));
        QVERIFY(!caja.state().caja && !caja.state().mesPendiente && !caja.state().isLoading);

        // A load that ends after sign-out leaves the fresh state alone.
        respuestas["GET /api/caja/4/actual"] = ServidorSimulado::json(200, "{\"caja\":{\"id_caja_sesion\":9}}");
        // The coroutine sets isLoading before its first suspension. Resetting the session data at
        // that point clears it, and when the request finishes, its session 9 must not be written
        // into the fresh state.
        QCoro::Task<void> t = caja.cargar(4);
        QVERIFY(caja.state().isLoading);
        ambito.reiniciarDatosDeSesion();
        QVERIFY(!caja.state().isLoading);
        esperar(std::move(t));
        QVERIFY(!caja.state().caja && !caja.state().isLoading);
        // A movement refused leaves the state; an accepted one reloads it before returning.
        respuestas["POST /api/caja/9/movimiento"] = ServidorSimulado::json(422, "{\"error\":\"No\"}");
        r = esperar(caja.registrarMovimiento(9, 4, CajaService::cuerpoMovimiento(QStringLiteral("gasto"), QStringLiteral("x"), QStringLiteral("salida"), Dinero::pesos(5)), QStringLiteral("clave-5")));
        QCOMPARE(r.texto(), QStringLiteral("No"));
        QVERIFY(!caja.state().caja);
        // After an accepted movement the holder reloads before returning. The actual route still
        // answers session 9, so that session is now held.
        respuestas["POST /api/caja/9/movimiento"] = ServidorSimulado::json(201, "{}");
        r = esperar(caja.registrarMovimiento(9, 4, CajaService::cuerpoMovimiento(QStringLiteral("gasto"), QStringLiteral("x"), QStringLiteral("salida"), Dinero::pesos(5)), QStringLiteral("clave-5")));
        QCOMPARE(r.texto(), QStringLiteral("Movimiento registrado"));
        QCOMPARE(caja.state().caja->value(QStringLiteral("id_caja_sesion")).toInt(), 9);
        constantes::fijarDireccionServidor(srv_->url());
    }

    // A register write that gets no answer leaves its dialog open with the failure; pressing
    // again sends the same Idempotency-Key, a changed amount a new one, and the success closes it.
    void escrituraSinRespuestaConservaLaClave_data()
    {
        QTest::addColumn<QString>("dialogo");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("exito");
        // The server answers 201 for a successful opening or movement and 200 for a close,
        // matching what the service accepts.
        QTest::newRow("opening") << "apertura" << "Abrir caja" << "POST /api/caja/abrir" << "base_inicial" << "Caja abierta";
        QTest::newRow("movement") << "movimiento" << "Registrar movimiento" << "POST /api/caja/9/movimiento" << "monto" << "Movimiento registrado";
        QTest::newRow("close") << "cierre" << "Cerrar caja (arqueo)" << "POST /api/caja/9/cerrar" << "saldo_contado" << "Caja cerrada";
    }
    void escrituraSinRespuestaConservaLaClave()
    {
        QFETCH(QString, dialogo);
        QFETCH(QString, titulo);
        QFETCH(QString, ruta);
        QFETCH(QString, campo);
        QFETCH(QString, exito);
        ServidorSimulado guion;
        constantes::fijarDireccionServidor(guion.url());
        esperar(TokenService::saveToken(QStringLiteral("token-guion")));
        // Until responde is set, every call on the tested route gets the gateway error page; other
        // routes, such as loads, get an empty 200.
        bool responde = false;
        guion.responder([&](const PeticionSimulada &p) {
            if (p.metodo + ' ' + p.ruta.split('?').first() != ruta.toUtf8())
                return ServidorSimulado::json(200, "{}");
            if (!responde)
                return RespuestaSimulada{502, "<html>Bad gateway</html>", "text/html"};
            return ServidorSimulado::json(ruta.endsWith(QStringLiteral("cerrar")) ? 200 : 201, "{}");
        });
        // registro.claves(ruta) lists, in order, the Idempotency-Key values sent on that route,
        // which the checks below compare.
        RegistroPeticiones registro;
        AmbitoRaiz ambito;
        // An administrator, so each of the three dialogs can be opened directly through
        // caja_acciones.
        ambito.auth().setUsuario(UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "administrador"}}));
        QWidget ventana;
        ventana.resize(900, 700);
        ventana.show();
        if (dialogo == QStringLiteral("apertura"))
            caja_acciones::abrirCajaModal(&ventana, ambito);
        else if (dialogo == QStringLiteral("movimiento"))
            caja_acciones::movimientoModal(&ventana, ambito, 9);
        else
            caja_acciones::cerrarCajaModal(&ventana, ambito, SesionCaja{{QStringLiteral("id_caja_sesion"), 9}}, Dinero::pesos(50000));
        QTRY_VERIFY(AppModal::superior(&ventana) && AppModal::superior(&ventana)->titulo() == titulo);
        AppModal *m = AppModal::superior(&ventana);
        // Typing the same 50000 into each dialog's amount field keeps the three rows alike.
        escribir(m, campo, QStringLiteral("50000"));
        if (dialogo == QStringLiteral("movimiento"))
            escribir(m, QStringLiteral("concepto"), QStringLiteral("Compra de bolsas"));
        // Waits for the request count to reach the given number and for the button to be enabled
        // again, so the next click is not lost while the first request is still in flight.
        const auto enviar = [&](int cuantas) {
            pulsarBoton(m, QStringLiteral("confirmar"));
            QTRY_COMPARE(registro.claves(ruta).size(), cuantas);
            QTRY_VERIFY(visible<AppButton>(m, QStringLiteral("confirmar"))->isEnabled());
        };
        enviar(1);
        QTRY_VERIFY(hayToast(QStringLiteral("No se pudo conectar con el servidor"), OrvaneToast::Variante::error));
        QVERIFY(AppModal::superior(&ventana) == m && !m->cerrando());
        enviar(2);
        // Pressing again with an unchanged form must send the same key, so the server can treat it
        // as the same write.
        QCOMPARE(registro.claves(ruta).at(1), registro.claves(ruta).at(0));
        // Changing the amount must produce a new key, and turning on replies lets that third
        // request succeed.
        escribir(m, campo, QStringLiteral("60000"));
        responde = true;
        pulsarBoton(m, QStringLiteral("confirmar"));
        QTRY_COMPARE(registro.claves(ruta).size(), 3);
        QVERIFY(registro.claves(ruta).at(2) != registro.claves(ruta).at(0));
        QTRY_VERIFY(hayToast(exito, OrvaneToast::Variante::success));
        // The dialog closes only on success. The two failed attempts before it left it open.
        QTRY_VERIFY(!AppModal::superior(&ventana));
        constantes::fijarDireccionServidor(srv_->url());
    }

    void copyWith()
    {
        const CajaState vacio;
        QVERIFY(!vacio.caja && !vacio.isLoading && !vacio.mesPendiente);
        const SesionCaja caja{{QStringLiteral("id_caja_sesion"), 7}};
        const MesPendiente mes{{QStringLiteral("anio"), 2025}, {QStringLiteral("mes"), 3}, {QStringLiteral("nombre_mes"), QStringLiteral("Marzo")}};
        // The arguments are, in order, the shift, isLoading, the flag that clears the shift, and
        // the pending month.
        CajaState s = vacio.copyWith(caja, true, false, std::optional<MesPendiente>(mes));
        QCOMPARE(s.caja->value(QStringLiteral("id_caja_sesion")).toInt(), 7);
        QVERIFY(s.isLoading);
        // A shift given as nothing keeps the held one; only limpiarCaja clears it.
        QVERIFY(s.copyWith().caja.has_value());
        // The third argument, limpiarCaja, is the only way to drop a held shift; passing nullopt
        // as the shift keeps it.
        QVERIFY(!s.copyWith(std::nullopt, std::nullopt, true).caja.has_value());
        // Without mesPendiente it stays; an explicit nothing clears it.
        QVERIFY(s.copyWith(std::nullopt, false).mesPendiente.has_value());
        QVERIFY(!s.copyWith(std::nullopt, std::nullopt, false, std::optional<MesPendiente>()).mesPendiente.has_value());
        QVERIFY(!s.copyWith(std::nullopt, false).isLoading);
        // Expected cash: saldo_esperado_actual, else base_inicial, else 0.
        QCOMPARE(CajaNotifier::saldoEsperado({{QStringLiteral("base_inicial"), 5000}}), Dinero::pesos(5000));
        QCOMPARE(CajaNotifier::saldoEsperado({{QStringLiteral("base_inicial"), 5000}, {QStringLiteral("saldo_esperado_actual"), 7000}}), Dinero::pesos(7000));
        QCOMPARE(CajaNotifier::saldoEsperado({}), Dinero());
    }
};

// QTEST_MAIN creates the application object and runs each private slot in declaration order, with
// init before every test. The moc include is needed because the Q_OBJECT class is defined in this
// file.
QTEST_MAIN(TstCajaScreen)
#include "tst_caja_screen.moc"
