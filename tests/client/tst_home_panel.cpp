// The home panel: its rules as tables of cases (the header's date, the change against yesterday,
// the sparkline, the strip's arrangement and its cards by the user's sections, the due labels
// and tones, the chart's value labels and hover, the failure text), then against the real
// server: an administrator's figures with every card, a cashier's panel without the
// administrator's cards, the register tile refused while a month is left to close, a shortcut
// switching section, and a failed load with "Reintentar".
#include "apoyo_suite.h"
#include "ventas_prueba.h"

#include "providers/caja_provider.h"
#include "screens/panel_inicio.h"
#include "screens/ordenes_servicio_screen.h"
#include "utils/modo_negocio.h"
#include "services/dashboard_service.h"
#include "theme/app_theme.h"
#include "utils/constantes.h"
#include "utils/moneda.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_card.h"

#include <QJsonArray>
#include <QLabel>

namespace {
// Builds one day of a sales series in the shape the panel reads: ISO date, total and count, with a
// count of 1 unless given. For example, punto(QDate(2026, 12, 13), 5) gives
// {"fecha":"2026-12-13","total":5,"count":1}.
QJsonObject punto(const QDate &d, double total, int n = 1)
{
    return {{QStringLiteral("fecha"), d.toString(Qt::ISODate)}, {QStringLiteral("total"), total}, {QStringLiteral("count"), n}};
}

// A session record of an administrator who sees every section of a business in `modo`, with no
// session on the server.
void administradorSinServidor(AmbitoRaiz &ambito, const QString &modo)
{
    // Every section code of the mode goes into "secciones", so the panel's section checks pass for
    // each of them.
    QJsonArray todas;
    for (const QString &c : modo_negocio::todasLasSecciones())
        todas.append(c);
    // es_admin is true and the business mode travels in ajustes_operativos.negocio_modo, which is
    // what decides the mode-dependent cards and shortcuts in the tests that use this record.
    ambito.auth().setUsuario(UsuarioSesion::fromJson(
        {{"id_usuario", 7}, {"id_negocio", 3}, {"username", "ana"}, {"rol", "Administrador"},
         {"ajustes_operativos", QJsonObject{{"negocio_modo", modo}}},
         {"permisos", QJsonObject{{"es_admin", true}, {"secciones", todas}, {"permisos", QJsonObject{}}}}}));
}
}

// Table-driven slots call PanelInicio's and DashboardService's static helpers with fixed dates, so
// no clock or server is involved. The server slots register a business through http_, seed it,
// sign in an AmbitoRaiz and wait for the panel's cargado signal. initTestCase must succeed before
// any server slot can run, and each slot that changes the theme, text scale or server address sets
// it back before it returns.
class TstHomePanel : public SuitePantallas {
    Q_OBJECT

private:
    // Shows a panel and waits for its first load, which must succeed.
    static bool cargar(PanelInicio &panel)
    {
        // A fixed 1200×800 size before showing gives each run the same layout.
        panel.resize(1200, 800);
        // The spy is made before show() so that a cargado emitted during or just after showing is
        // still counted.
        QSignalSpy cargas(&panel, &PanelInicio::cargado);
        panel.show();
        // A failed load also emits cargado, as fallo() shows, so a received signal alone is not
        // enough: datos() must hold a record too.
        if (!cargas.wait(10000) || !panel.datos()) {
            // Logs the panel's error text so that a failed run shows the server's reason.
            qWarning() << panel.error();
            return false;
        }
        return true;
    }

private slots:
    // fallo_ holds the reason iniciar gave, and it becomes the failure message.
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("home_panel")), qPrintable(fallo_)); }
    void cleanupTestCase() { terminar(); }

    // Rows cover a Sunday, a day of the month written without a leading zero, and a weekday whose
    // Spanish name carries an accent.
    void subtitulo_data()
    {
        QTest::addColumn<QDate>("dia");
        QTest::addColumn<QString>("texto");
        QTest::newRow("domingo") << QDate(2026, 12, 13) << "domingo 13 de diciembre de 2026";
        QTest::newRow("sin cero delante") << QDate(2027, 1, 5) << "martes 5 de enero de 2027";
        QTest::newRow("miércoles con tilde") << QDate(2026, 9, 2) << "miércoles 2 de septiembre de 2026";
    }
    void subtitulo()
    {
        QFETCH(QDate, dia);
        QFETCH(QString, texto);
        QCOMPARE(PanelInicio::_subtitulo(dia), texto);
    }

    // cambio is the expected percentage of today's sales against yesterday's point in the series.
    void cambioHoy_data()
    {
        QTest::addColumn<double>("hoy");
        QTest::addColumn<double>("ayer");
        QTest::addColumn<bool>("conPuntoDeAyer");
        QTest::addColumn<double>("cambio");   // NaN: no change
        const double no = qQNaN();
        // (150000 − 100000) / 100000 × 100 = 50.
        QTest::newRow("sube 50 %") << 150000.0 << 100000.0 << true << 50.0;
        // (80000 − 100000) / 100000 × 100 = −20.
        QTest::newRow("baja 20 %") << 80000.0 << 100000.0 << true << -20.0;
        // Without a point for 12 December there is nothing to compare, so no change is expected.
        QTest::newRow("sin punto de ayer") << 150000.0 << 0.0 << false << no;
        // Yesterday's point exists, but a day with no sales gives no change either.
        QTest::newRow("hoy sin ventas") << 0.0 << 100000.0 << true << no;
    }
    void cambioHoy()
    {
        QFETCH(double, hoy);
        QFETCH(double, ayer);
        QFETCH(bool, conPuntoDeAyer);
        QFETCH(double, cambio);
        // A fixed "now" at 10:00 on 13 December makes today and yesterday come from this value,
        // not from the clock.
        const QDateTime ahora(QDate(2026, 12, 13), QTime(10, 0));
        QJsonArray serie{punto(QDate(2026, 12, 13), hoy)};
        // Prepending keeps the series in date order, with yesterday before today.
        if (conPuntoDeAyer)
            serie.prepend(punto(QDate(2026, 12, 12), ayer));
        const QJsonObject datos{{QStringLiteral("kpis"), QJsonObject{{QStringLiteral("ventas_hoy"), hoy}}}, {QStringLiteral("ventas_mes_dias"), serie}};
        const std::optional<double> c = PanelInicio::cambioHoy(datos, ahora);
        // NaN in the table stands for an empty optional.
        QCOMPARE(c.has_value(), !qIsNaN(cambio));
        if (c)
            QCOMPARE(*c, cambio);
        // With only VENTAS allowed the strip has two cards, and the first one's caption depends on
        // the change: "vs ayer" when there is one, "Corte del día" when there is none.
        const QList<PanelInicio::Kpi> k = PanelInicio::kpis(datos, [](const QString &s) { return s == QStringLiteral("VENTAS"); }, ahora);
        QCOMPARE(k.size(), 2);
        QCOMPARE(k.first().caption, c ? QStringLiteral("vs ayer") : QStringLiteral("Corte del día"));
    }

    void sparklineYSerie()
    {
        const QDate hoy(2026, 12, 3);
        QJsonArray serie;
        // A 31-day month in which day d totals d × 1000.
        for (int d = 1; d <= 31; ++d)
            serie.append(punto(QDate(2026, 12, d), d * 1000));
        // With today on 3 December, only the days up to today feed the sparkline: 1000, 2000,
        // 3000.
        QCOMPARE(PanelInicio::sparkline(serie, hoy), (QList<double>{1000, 2000, 3000}));
        // A lone point for today gives an empty sparkline.
        QVERIFY(PanelInicio::sparkline(QJsonArray{punto(hoy, 5)}, hoy).isEmpty());
        // Without the month's series the seven days stand in; without both, nothing.
        QCOMPARE(PanelInicio::serieDias({{QStringLiteral("ventas_7dias"), QJsonArray{punto(hoy, 1)}}}).size(), 1);
        QVERIFY(PanelInicio::serieDias({}).isEmpty());
    }

    // The strip: which cards a user gets, and how they are arranged.
    void tira_data()
    {
        QTest::addColumn<QStringList>("secciones");
        QTest::addColumn<bool>("conServicios");
        QTest::addColumn<QStringList>("tarjetas");
        QTest::addColumn<int>("filas");
        QTest::addColumn<int>("porFila");
        // VENTAS alone gives the two sales cards, arranged as one row of two.
        QTest::newRow("solo ventas") << QStringList{"VENTAS"} << false << QStringList{"Ventas hoy", "Ventas del mes"} << 1 << 2;
        // Five sections plus the servicios block give six cards in the listed order, arranged as 2
        // rows of 3.
        QTest::newRow("las seis") << QStringList{"VENTAS", "COMPRAS", "ORDENES_SERVICIO", "CUENTAS_POR_PAGAR", "CUENTAS_POR_COBRAR"} << true
                                  << QStringList{"Ventas hoy", "Ventas del mes", "Compras del mes", "Órdenes abiertas", "Por pagar", "Por cobrar"}
                                  << 2 << 3;
        // ORDENES_SERVICIO is allowed here, but without the servicios block in the data there is
        // no orders card, so only "Por pagar" remains.
        QTest::newRow("órdenes sin el bloque de servicios") << QStringList{"ORDENES_SERVICIO", "CUENTAS_POR_PAGAR"} << false
                                                           << QStringList{"Por pagar"} << 1 << 1;
        // A section that has no card gives an empty strip, arranged as (0, 0), even though the
        // servicios block is present.
        QTest::newRow("nada") << QStringList{"CLIENTES"} << true << QStringList{} << 0 << 0;
    }
    void tira()
    {
        QFETCH(QStringList, secciones);
        QFETCH(bool, conServicios);
        QFETCH(QStringList, tarjetas);
        QFETCH(int, filas);
        QFETCH(int, porFila);
        // cxp_pendiente 0 is expected to read "Al día", and a nonzero cxc_pendiente is expected to
        // read "Pendiente".
        QJsonObject datos{{QStringLiteral("kpis"), QJsonObject{{QStringLiteral("cxp_pendiente"), 0}, {QStringLiteral("cxc_pendiente"), 5000}}}};
        if (conServicios)
            datos.insert(QStringLiteral("servicios"), QJsonObject{{QStringLiteral("ordenes_abiertas"), 4}, {QStringLiteral("agendadas_hoy"), 1}});
        // The predicate grants exactly the row's sections; the current time is enough here,
        // because no caption in these rows depends on the date.
        const auto k = PanelInicio::kpis(datos, [&](const QString &s) { return secciones.contains(s); }, QDateTime::currentDateTime());
        QStringList labels;
        for (const auto &x : k) {
            labels << x.label;
            if (x.label == QStringLiteral("Por pagar"))
                QCOMPARE(x.caption, QStringLiteral("Al día"));
            if (x.label == QStringLiteral("Por cobrar"))
                QCOMPARE(x.caption, QStringLiteral("Pendiente"));
            if (x.label == QStringLiteral("Órdenes abiertas"))
                QCOMPARE(x.caption, QStringLiteral("1 agendada para hoy"));
        }
        QCOMPARE(labels, tarjetas);
        // arreglo(n) gives a pair of rows and cards per row: 2 → (1, 2), 6 → (2, 3), 1 → (1, 1), 0
        // → (0, 0), and 9 → (2, 5).
        QCOMPARE(PanelInicio::arreglo(int(k.size())), qMakePair(filas, porFila));
        QCOMPARE(PanelInicio::arreglo(9), qMakePair(2, 5));
        // Zero scheduled orders has its own wording, and more than one takes the plural.
        QCOMPARE(PanelInicio::captionAgendadas(0), QStringLiteral("Nada agendado para hoy"));
        QCOMPARE(PanelInicio::captionAgendadas(2), QStringLiteral("2 agendadas para hoy"));
    }

    // Due labels and tones from a 13 December.
    void vencimientos_data()
    {
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tonoPagar");
        QTest::addColumn<QString>("tonoCobrar");
        // One day before today is overdue and danger for both payables and receivables.
        QTest::newRow("vencida") << "2026-12-12" << "Vencida" << "danger" << "danger";
        QTest::newRow("hoy") << "2026-12-13" << "Hoy" << "warning" << "warning";
        QTest::newRow("mañana") << "2026-12-14" << "Mañana" << "warning" << "warning";
        // Seven days ahead is still warning; at eight days the tones split, with text2 for
        // payables and info for receivables.
        QTest::newRow("siete días") << "2026-12-20" << "En 7 días" << "warning" << "warning";
        QTest::newRow("ocho días") << "2026-12-21" << "En 8 días" << "text2" << "info";
        // Both a missing date and an unparseable one give an empty label and the text3 tone.
        QTest::newRow("sin fecha") << "" << "" << "text3" << "text3";
        QTest::newRow("ilegible") << "mañana" << "" << "text3" << "text3";
    }
    void vencimientos()
    {
        QFETCH(QString, fecha);
        QFETCH(QString, label);
        QFETCH(QString, tonoPagar);
        QFETCH(QString, tonoCobrar);
        // The tones are compared as member pointers of OrvaneColors, so the test checks which role
        // is used, not the colour it resolves to.
        const QHash<QString, RolColor> roles{{"danger", &OrvaneColors::danger}, {"warning", &OrvaneColors::warning}, {"text2", &OrvaneColors::text2},
                                             {"text3", &OrvaneColors::text3},   {"info", &OrvaneColors::info}};
        const QDate hoy(2026, 12, 13);
        // An empty cell becomes a null JSON value rather than an empty string, so the null path is
        // what gets tested.
        const QJsonValue v = fecha.isEmpty() ? QJsonValue() : QJsonValue(fecha);
        QCOMPARE(PanelInicio::urgLabel(v, hoy), label);
        QVERIFY(PanelInicio::urgColor(v, hoy, false) == roles.value(tonoPagar));
        QVERIFY(PanelInicio::urgColor(v, hoy, true) == roles.value(tonoCobrar));
        // The expected text is dd/MM/yyyy for any valid ISO date and "-" for anything else.
        QCOMPARE(PanelInicio::fechaVencimiento(v), fecha == QStringLiteral("2026-12-12") ? QStringLiteral("12/12/2026")
                                                        : QDate::fromString(fecha, Qt::ISODate).isValid() ? QDate::fromString(fecha, Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy"))
                                                                                                            : QStringLiteral("-"));
    }

    void formatos()
    {
        // entero rounds to the nearest whole number, so 1234.6 gives "1235"; a null value reads
        // "0".
        QCOMPARE(PanelInicio::entero(1234.6), QStringLiteral("1235"));
        QCOMPARE(PanelInicio::entero(QJsonValue()), QStringLiteral("0"));
        // Method colours: EFECTIVO is success and Transferencia is info, while Datáfono and a null
        // value both get accent.
        QVERIFY(PanelInicio::mpColor(QStringLiteral("EFECTIVO")) == &OrvaneColors::success);
        QVERIFY(PanelInicio::mpColor(QStringLiteral("Transferencia")) == &OrvaneColors::info);
        QVERIFY(PanelInicio::mpColor(QStringLiteral("Datáfono")) == &OrvaneColors::accent);
        QVERIFY(PanelInicio::mpColor(QJsonValue()) == &OrvaneColors::accent);
        // A null or unparseable sale date reads "-", and an ISO date-time becomes "dd/MM HH:mm",
        // dropping the year and the seconds.
        QCOMPARE(PanelInicio::fechaVenta(QJsonValue()), QStringLiteral("-"));
        QCOMPARE(PanelInicio::fechaVenta(QStringLiteral("2026-03-03T14:05:09")), QStringLiteral("03/03 14:05"));
        QCOMPARE(PanelInicio::fechaVenta(QStringLiteral("ayer")), QStringLiteral("-"));
    }

    void etiquetasGrafico_data()
    {
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("texto");
        // From a million up, the label takes an M with one decimal: 2400000 gives "$2.4M".
        QTest::newRow("millones") << 2400000.0 << "$2.4M";
        // 800000 and 250000 show whole thousands, while 30000 and 12500 keep one decimal before
        // the k.
        QTest::newRow("un tercio de 2.4M") << 800000.0 << "$800k";
        QTest::newRow("1.6M") << 1600000.0 << "$1.6M";
        QTest::newRow("250k") << 250000.0 << "$250k";
        QTest::newRow("30.0k") << 30000.0 << "$30.0k";
        QTest::newRow("12.5k") << 12500.0 << "$12.5k";
        // Below a thousand the label shows the plain amount.
        QTest::newRow("750") << 750.0 << "$750";
        QTest::newRow("cero") << 0.0 << "$0";
        // A tiny fraction, 0.0033…, is expected to read "$0".
        QTest::newRow("el mínimo de una serie en cero") << 0.01 / 3 << "$0";
    }
    void etiquetasGrafico()
    {
        QFETCH(double, valor);
        QFETCH(QString, texto);
        QCOMPARE(PanelInicio::fmtY(valor), texto);
    }

    void hover_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("indice");   // -1: nothing hovered
        // Width 660: plot from 52 to 652.
        QTest::newRow("margen izquierdo") << 49.0 << 31 << -1;
        QTest::newRow("primer punto") << 52.0 << 31 << 0;
        // (352 − 52) / 20 = 15.
        QTest::newRow("mitad") << 352.0 << 31 << 15;
        // (652 − 52) / 20 = 30, the last index; 655 lies past the plot's edge.
        QTest::newRow("último") << 652.0 << 31 << 30;
        QTest::newRow("pasado el borde") << 655.0 << 31 << -1;
        // A single point is the one hovered at x 300, and an empty series has nothing to hover.
        QTest::newRow("un punto") << 300.0 << 1 << 0;
        QTest::newRow("serie vacía") << 300.0 << 0 << -1;
    }
    void hover()
    {
        QFETCH(double, x);
        QFETCH(int, n);
        QFETCH(int, indice);
        // value_or(-1) maps "nothing hovered" onto the table's −1.
        QCOMPARE(PanelInicio::indiceHover(x, 660, n).value_or(-1), indice);
    }

    void textoFallo_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<QString>("texto");
        // With both fields present, "error" is used rather than "message".
        QTest::newRow("error del servidor") << 500 << QByteArray(R"({"error":"Base caída","message":"x"})") << "Exception: Error 500: Base caída";
        QTest::newRow("solo message") << 403 << QByteArray(R"({"message":"Sin permiso"})") << "Exception: Error 403: Sin permiso";
        // A body that does not parse as JSON is shown raw after the status.
        QTest::newRow("no es JSON") << 502 << QByteArray("<html>Bad gateway</html>") << "Exception: Error 502: <html>Bad gateway</html>";
        // When "error" is not a string, the whole raw body is shown, not "message".
        QTest::newRow("error que no es texto") << 500 << QByteArray(R"({"error":{"a":1}})") << R"(Exception: Error 500: {"error":{"a":1}})";
    }
    void textoFallo()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(QString, texto);
        RespuestaApi r;
        r.status = status;
        r.cuerpo = cuerpo;
        // The content type stays JSON in every row, so the raw-body fallback is driven by the body
        // itself and not by the header.
        r.contentType = "application/json";
        QCOMPARE(DashboardService::textoFallo(r), texto);
    }

    // An administrator of a business with sales, receivables and stock sees every block.
    void administrador()
    {
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("panel_admin"));
        // The business config change must answer 200 before the product and the sales are seeded.
        QCOMPARE(http_->put(QStringLiteral("/api/negocio/%1/config").arg(n.idNegocio), {{QStringLiteral("inventario_permitir_negativo"), true}}, n.access)
                     .status,
                 200);
        const qint64 p = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Café"), 20000));
        // The register is opened with 10000 before the sales, and abrirCaja must return a positive
        // id.
        QVERIFY(abrirCaja(*http_, n, 10000) > 0);
        // Three units of a 20000 product sold for 60000.
        QCOMPARE(registrarVenta(*http_, n, cuerpoVenta(n, {lineaProducto(p, 3, 60000)})).status, 201);
        const qint64 cliente = sembrarCliente(*http_, n, QStringLiteral("800111222"));
        // A credit sale of one unit for 20000 to a seeded client, due in 5 days. The month now
        // totals 60000 + 20000 = 80000 over 2 sales, with 20000 receivable.
        QCOMPARE(registrarVenta(*http_, n, cuerpoVenta(n, {lineaProducto(p, 1, 20000)},
                                                       {{QStringLiteral("id_cliente"), cliente}, {QStringLiteral("tipo_venta"), QStringLiteral("Crédito")},
                                                        {QStringLiteral("metodo_pago"), QStringLiteral("Crédito")}, {QStringLiteral("dias_credito"), 5}}))
                     .status,
                 201);
        VentanaPrueba v({1200, 800});
        AmbitoRaiz ambito;
        iniciarSesion(ambito, n);
        QStringList secciones;
        // The callback records each section the panel asks to switch to.
        auto *panel = new PanelInicio(ambito, [&](const QString &c) { secciones << c; });
        QSignalSpy cargas(panel, &PanelInicio::cargado);
        // Pushing the panel into the window's navigator shows it, and that starts its load.
        v.navegador->push(panel);
        QVERIFY(cargas.wait(10000));
        QVERIFY2(panel->datos(), qPrintable(panel->error()));
        // KPI cards are found by the object name "kpi_" followed by their label.
        auto *ventasMes = panel->findChild<AppKpiCard *>(QStringLiteral("kpi_Ventas del mes"));
        QVERIFY(ventasMes);
        QCOMPARE(ventasMes->value(), moneda::formatoMoneda(80000));
        QCOMPARE(panel->findChild<AppKpiCard *>(QStringLiteral("kpi_Por cobrar"))->value(), moneda::formatoMoneda(20000));
        for (const char *t : {"tarjetaGrafico", "tarjetaUltimasVentas", "tarjetaInventario", "tarjetaCxp", "tarjetaCxc"})
            QVERIFY2(visible<QWidget>(panel, QLatin1String(t)), t);
        // A business in "comercio" sells no services: no income by line of business, no orders.
        QVERIFY(!panel->findChild<QWidget *>(QStringLiteral("tarjetaRama")));
        QVERIFY(!panel->findChild<AppKpiCard *>(QStringLiteral("kpi_Órdenes abiertas")));
        // The chart's summary joins the month's total to the sale count: 80000 and 2 sales.
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("resumenGrafico"))->text(), moneda::formatoMoneda(80000) + QStringLiteral(" · 2 ventas"));
        QVERIFY(visible<QWidget>(panel, QStringLiteral("tarjetaCxc"))->findChild<QLabel *>(QStringLiteral("urgencia")));
        // The expected label goes through urgLabel with the business's own today plus the 5 credit
        // days, so it follows the same rule as the due-date table.
        QCOMPARE(visible<QWidget>(panel, QStringLiteral("tarjetaCxc"))->findChild<QLabel *>(QStringLiteral("urgencia"))->text(),
                 PanelInicio::urgLabel(srv_->hoyNegocio().addDays(5).toString(Qt::ISODate), srv_->hoyNegocio()));
        // The register tile follows the open shift.
        QTRY_COMPARE(visible<QWidget>(panel, QStringLiteral("atajoCaja"))->accessibleName(), QStringLiteral("Cerrar caja"));
        pulsar(visible<QWidget>(panel, QStringLiteral("atajo_CUENTAS_POR_COBRAR")));
        // A single press reports exactly one section switch.
        QCOMPARE(secciones, QStringList{QStringLiteral("CUENTAS_POR_COBRAR")});
        // The capture waits until the chart's "revelado" property is true, so the image shows the
        // chart after it has been revealed.
        QTRY_VERIFY(panel->findChild<QWidget *>(QStringLiteral("graficoIngresos"))->property("revelado").toBool());
        captura(&v.ventana, QStringLiteral("home_panel_admin.png"));
        // The same figures in the dark theme, on a large screen, with the largest text.
        aplicarTema(*qApp, true, false);
        AppTheme::fijarEscalaTexto(1.3);
        v.ventana.resize(1920, 1080);
        // Rebuilds the panel from the same record under the dark theme, the 1.3 text scale and the
        // 1920×1080 window.
        panel->mostrarDatos(*panel->datos());
        // Flushes deferred deletions, so the old widgets are gone and findChild can only reach the
        // rebuilt chart.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(panel->findChild<QWidget *>(QStringLiteral("graficoIngresos"))->property("revelado").toBool());
        captura(&v.ventana, QStringLiteral("home_panel_oscuro_grande.png"));
        // Restores the text scale and the light theme, so that later slots start from the
        // defaults.
        AppTheme::fijarEscalaTexto(1.0);
        aplicarTema(*qApp, false, false);
    }

    // A cashier: sales and the register, none of the administrator's cards.
    void cajero()
    {
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("panel_cajero"));
        // The cashier can view and create sales and register movements, and can only view
        // payables.
        const NegocioPrueba cajero = crearUsuarioConRol(*srv_, *http_, n, QStringLiteral("cajero_panel"), QStringLiteral("Cajero"),
                                                        {{QStringLiteral("VENTAS"), QJsonArray{QStringLiteral("ver"), QStringLiteral("crear")}},
                                                         {QStringLiteral("MOVIMIENTOS_CAJA"), QJsonArray{QStringLiteral("ver"), QStringLiteral("crear")}},
                                                         {QStringLiteral("CUENTAS_POR_PAGAR"), QJsonArray{QStringLiteral("ver")}}});
        VentanaPrueba v;
        AmbitoRaiz ambito;
        iniciarSesion(ambito, cajero);
        // An empty callback: pressing a shortcut has no section switch to report here.
        auto *panel = new PanelInicio(ambito, {});
        QSignalSpy cargas(panel, &PanelInicio::cargado);
        v.navegador->push(panel);
        QVERIFY(cargas.wait(10000));
        QVERIFY2(panel->datos(), qPrintable(panel->error()));
        QVERIFY(panel->findChild<AppKpiCard *>(QStringLiteral("kpi_Ventas hoy")));
        // Viewing payables gives the "Por pagar" card, while the chart, payables, and inventory
        // cards stay absent.
        QVERIFY(panel->findChild<AppKpiCard *>(QStringLiteral("kpi_Por pagar")));
        QVERIFY(!panel->findChild<QWidget *>(QStringLiteral("tarjetaGrafico")));
        QVERIFY(!panel->findChild<QWidget *>(QStringLiteral("tarjetaCxp")));
        QVERIFY(!panel->findChild<QWidget *>(QStringLiteral("tarjetaInventario")));
        QVERIFY(visible<QWidget>(panel, QStringLiteral("atajo_VENTAS")));
        QVERIFY(!panel->findChild<QWidget *>(QStringLiteral("atajo_AJUSTE_INVENTARIO")));
        // A month left to close: opening the register is refused on the panel itself.
        ambito.caja().setState(CajaState{std::nullopt, false, MesPendiente{{"anio", 2026}, {"mes", 11}, {"nombre_mes", "Noviembre"}}});
        QTRY_COMPARE(visible<QWidget>(panel, QStringLiteral("atajoCaja"))->accessibleName(), QStringLiteral("Abrir caja"));
        pulsar(visible<QWidget>(panel, QStringLiteral("atajoCaja")));
        // The press refuses with an error toast naming the pending month, and no modal is opened.
        QVERIFY(hayToast(QStringLiteral("No puedes abrir caja: falta cerrar Noviembre de 2026 (cierre mensual)."), OrvaneToast::Variante::error));
        QVERIFY(!AppModal::superior(&v.ventana));
        captura(&v.ventana, QStringLiteral("home_panel_cajero.png"));
    }

    // In the modes with service orders the server sends their figures and the strip shows the
    // open orders with today's scheduled ones.
    void ordenesAbiertas_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::newRow("servicios") << "servicios";
        QTest::newRow("comercio y servicios") << "comercio_servicios";
    }
    void ordenesAbiertas()
    {
        QFETCH(QString, modo);
        // Each row registers its own business, named after its mode.
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("panel_os_") + modo, modo);
        // The mode's length (9 or 18) varies the client's identifier, so the two rows seed
        // different clients.
        const qint64 cliente = sembrarCliente(*http_, n, QStringLiteral("800333") + QString::number(modo.size()));
        const QString hoy = srv_->hoyNegocio().toString(Qt::ISODate);
        // Two orders dated today, both 'programada', are written straight into the database; only
        // the first gets a fecha_programada of today at 09:00. That gives 2 open orders, 1 of them
        // scheduled for today.
        for (int k = 1; k <= 2; ++k)
            srv_->db().ejecutar(QStringLiteral("INSERT INTO ordenes_servicio (id_negocio, numero, codigo_comercial, estado, id_cliente, nombre_cliente, "
                                               "fecha, fecha_programada, creado_en, actualizado_en) VALUES (:n, :num, :cod, 'programada', :c, '', :f, :fp, :f2, :f3)"),
                                {{":n", n.idNegocio}, {":num", k}, {":cod", QStringLiteral("OS-%1").arg(k)}, {":c", cliente}, {":f", hoy},
                                 {":fp", k == 1 ? QVariant(hoy + QStringLiteral("T09:00:00")) : QVariant()}, {":f2", hoy}, {":f3", hoy}});
        AmbitoRaiz ambito;
        iniciarSesion(ambito, n);
        PanelInicio panel(ambito, {});
        QVERIFY(cargar(panel));
        auto *ordenes = visible<AppKpiCard>(&panel, QStringLiteral("kpi_Órdenes abiertas"));
        QVERIFY(ordenes);
        QCOMPARE(ordenes->value(), QStringLiteral("2"));
        QCOMPARE(ordenes->caption(), QStringLiteral("1 agendada para hoy"));
    }

    // Income by line of business, where the business sells both: a restaurant names its second
    // line "CARTA"; with nothing sold both shares read 0.
    void ingresoPorRama()
    {
        // A restaurant with nothing sold.
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("panel_rest"), QStringLiteral("restaurante"));
        AmbitoRaiz ambito;
        iniciarSesion(ambito, n);
        PanelInicio panel(ambito, {});
        QVERIFY(cargar(panel));
        QWidget *rama = visible<QWidget>(&panel, QStringLiteral("tarjetaRama"));
        QVERIFY(rama);
        QStringList textos;
        for (QLabel *l : rama->findChildren<QLabel *>())
            textos << l->text();
        QVERIFY2(textos.contains(QStringLiteral("CARTA")) && textos.contains(QStringLiteral("PRODUCTOS")), qPrintable(textos.join('|')));
        // Each of the two lines reads a 0% share of the month.
        QCOMPARE(textos.count(QStringLiteral("0% del mes")), 2);
    }

    // "Nueva orden" asks the orders screen for a new order's form and switches section; "Nueva
    // venta" only switches.
    void atajos()
    {
        AmbitoRaiz ambito;
        // No server session is needed: the panel is driven from an empty record below.
        administradorSinServidor(ambito, QStringLiteral("comercio_servicios"));
        QStringList secciones;
        PanelInicio panel(ambito, [&](const QString &c) { secciones << c; });
        panel.resize(1200, 800);
        panel.show();
        // Building from an empty record creates the shortcuts without waiting for a load.
        panel.mostrarDatos({});
        pulsar(hijo<QWidget>(&panel, QStringLiteral("atajo_VENTAS")));
        // "Nueva venta" leaves the new-order notifier untouched.
        QVERIFY(!ambito.de<AbrirNuevaOrdenNotifier>().state());
        pulsar(hijo<QWidget>(&panel, QStringLiteral("atajo_ORDENES_SERVICIO")));
        QCOMPARE(secciones, (QStringList{QStringLiteral("VENTAS"), QStringLiteral("ORDENES_SERVICIO")}));
        // "Nueva orden" both switches section and sets the notifier.
        QVERIFY(ambito.de<AbrirNuevaOrdenNotifier>().state());
    }

    // The strip's five cards in one row beside the menu of a 1200 px window: every caption reads
    // whole at every text scale (the month's sparkline narrows, or gives way on the narrowest
    // cards), and with room to spare the sparkline keeps its 48 px.
    void tiraSinCortes_data() { tablaVariantes(); }
    void tiraSinCortes()
    {
        QFETCH(Variante, variante);
        // EnVariante applies the row's variant for the rest of the slot.
        EnVariante en(variante);
        AmbitoRaiz ambito;
        administradorSinServidor(ambito, QStringLiteral("comercio"));
        const QDate hoy = QDate::currentDate();
        // The three days add up to 464000 + 100000 + 150000 = 714000, the month's total.
        // Yesterday's 100000 against today's 150000 gives a change, so "Ventas hoy" reads "vs
        // ayer". With no servicios block, there is no orders card.
        const QJsonObject datos{{QStringLiteral("kpis"), QJsonObject{{QStringLiteral("ventas_hoy"), 150000}, {QStringLiteral("ventas_mes"), 714000},
                                                                     {QStringLiteral("ventas_count_mes"), 3}, {QStringLiteral("cxc_pendiente"), 20000}}},
                                {QStringLiteral("ventas_mes_dias"),
                                 QJsonArray{punto(hoy.addDays(-2), 464000), punto(hoy.addDays(-1), 100000), punto(hoy, 150000)}}};
        PanelInicio panel(ambito, {});
        // The panel takes the screen area of the variant's window.
        panel.resize(areaDePantalla(variante.ventana));
        // Its own first load (without a session on the server) ends first; then this record.
        QSignalSpy cargas(&panel, &PanelInicio::cargado);
        panel.show();
        QVERIFY(cargas.wait(10000));
        // This record replaces whatever the failed first load left on screen.
        panel.mostrarDatos(datos);
        // Deferred deletions are flushed so that only the rebuilt cards are found below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        captura(&panel, capturaDeFila(QStringLiteral("home_panel_tira")));
        QWidget *tira = visible<QWidget>(&panel, QStringLiteral("tiraKpis"));
        QVERIFY(tira);
        const QList<AppKpiCard *> tarjetas = tira->findChildren<AppKpiCard *>();
        QCOMPARE(tarjetas.size(), 5);
        // Each caption is measured in the caption text style, must fit its caption rectangle, and
        // that rectangle must end inside the card.
        const QFontMetricsF fm(AppType::fuente(AppTextStyle::caption));
        for (const AppKpiCard *k : tarjetas) {
            QVERIFY(!k->caption().isEmpty());
            QVERIFY2(fm.horizontalAdvance(k->caption()) <= k->rectCaption().width(),
                     qPrintable(QStringLiteral("%1: %2 > %3").arg(k->caption()).arg(fm.horizontalAdvance(k->caption())).arg(k->rectCaption().width())));
            QVERIFY(k->rectCaption().right() <= k->width());
        }
        const AppKpiCard *mes = tira->findChild<AppKpiCard *>(QStringLiteral("kpi_Ventas del mes"));
        // ventas_count_mes 3 gives "3 transacciones".
        QCOMPARE(mes->caption(), QStringLiteral("3 transacciones"));
        // Only windows at least 1920 px wide are held to the full 48 px sparkline; elsewhere it is
        // either hidden (0) or at least 24 px wide.
        if (variante.ventana.width() >= 1920)
            QCOMPARE(mes->anchoSparkline(), 48.0);
        QVERIFY(mes->anchoSparkline() == 0 || mes->anchoSparkline() >= 24);
        QCOMPARE(tira->findChild<AppKpiCard *>(QStringLiteral("kpi_Ventas hoy"))->caption(), QStringLiteral("vs ayer"));
    }

    // A failed load says why and offers to try again.
    void fallo()
    {
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("panel_fallo"));
        AmbitoRaiz ambito;
        iniciarSesion(ambito, n);
        // The server address now points where the first load fails.
        constantes::fijarDireccionServidor(QStringLiteral("http://127.0.0.1:1"));
        PanelInicio panel(ambito, {});
        panel.resize(1000, 700);
        panel.show();
        QSignalSpy cargas(&panel, &PanelInicio::cargado);
        // A failed load still emits cargado, leaving no data, a non-empty error and the
        // "falloPanel" block shown.
        QVERIFY(cargas.wait(10000));
        QVERIFY(!panel.datos());
        QVERIFY(!panel.error().isEmpty());
        QVERIFY(visible<QWidget>(&panel, QStringLiteral("falloPanel")));
        // The real address must be restored before the retry, or the second load would fail again.
        constantes::fijarDireccionServidor(srv_->url());
        pulsar(visible<QWidget>(&panel, QStringLiteral("reintentarPanel")));
        // The retry emits cargado a second time, now with data and a cleared error.
        QVERIFY(cargas.wait(10000));
        QVERIFY(panel.datos());
        QVERIFY(panel.error().isEmpty());
    }
};

// QTEST_MAIN creates the application and runs the private slots in their declared order.
QTEST_MAIN(TstHomePanel)
#include "tst_home_panel.moc"
