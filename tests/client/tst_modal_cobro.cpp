// The shared charge dialog ModalCobro, opened over a window and driven with clicks and typing: the
// charge it returns as a table of cases (tip chips and typed tips, the cash received, sale type, credit days with
// their default and the range the server takes, the customer credit needs, the initial payment of
// a credit sale, the electronic-invoice flags), the previews of a customer choice (new total and
// withholding rows, a failed preview, an answer overtaken by a later choice), the summary rows of
// a preview, and the customer picker over the stand-in server.
#include "apoyo_suite.h"
#include "ventas_prueba.h"

#include "services/token_service.h"
#include "utils/constantes.h"
#include "theme/app_theme.h"
#include "utils/moneda.h"
#include "widgets/dialogos/cliente_search_field.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_opcion.h"
#include "widgets/ventas/desglose_pagos.h"
#include "widgets/ventas/modal_cobro.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QTimer>

namespace {
// Converts a peso figure to Dinero by unwrapping the optional from desdePesos, so totals, tips and
// expected payments compare as Dinero values.
Dinero pesos(double p) { return *Dinero::desdePesos(p); }
// Builds expected display text with the same formatter the amounts go through; by tst_moneda's
// cases 45678 reads "$ 45.678".
QString dinero(double p) { return moneda::formatoMoneda(p); }
// Parses the expected JSON bodies of the table; text that is not a JSON object yields an empty
// object, which would then fail the comparison.
QJsonObject objeto(const QString &json) { return QJsonDocument::fromJson(json.toUtf8()).object(); }

// The customer picked in the table's "cliente" step; its id 7 is the id_cliente the expected
// credit body carries.
const QJsonObject kCliente{{"id_cliente", 7}, {"nombre", "FERRETERÍA EL TORNILLO"}};
// A second customer whose id 8 is what the charge must carry after it replaces the first choice.
const QJsonObject kOtroCliente{{"id_cliente", 8}, {"nombre", "DISTRIBUIDORA LA 80"}};

using Resultado = std::optional<std::optional<DatosCobro>>;

// The task keeps its own copy of the shared pointer, so the slot it writes the dialog's answer
// into lives as long as the coroutine, whatever happens to the Cobro that started it.
QCoro::Task<> abrir(QWidget *ventana, ParametrosCobro p, std::shared_ptr<Resultado> r)
{
    *r = co_await ModalCobro::show(ventana, std::move(p));
}

// The dialog open over a window; its result once it closes.
struct Cobro {
    // Plain member, so it is destroyed only after the destructor body has closed every dialog over
    // it.
    QWidget ventana;
    // Outer optional stays empty until ModalCobro::show resolves; the inner one is empty when the
    // dialog closes without a charge.
    std::shared_ptr<Resultado> r = std::make_shared<Resultado>();

    // The coroutine is started and not awaited, so the dialog appears later; each test therefore
    // polls with QTRY_VERIFY(c.d()) before touching it.
    explicit Cobro(ParametrosCobro p)
    {
        // 900×1000 unless a test resizes the window to its own capture size.
        ventana.resize(900, 1000);
        ventana.show();
        abrir(&ventana, std::move(p), r);
    }
    // Closes whatever is stacked over the window, waits for the answer, then flushes deferred
    // deletions so the dialog's widgets go before the window member does.
    ~Cobro()
    {
        // superior gives the topmost modal, so the loop closes the stack from the top down until
        // none is left.
        while (AppModal *m = AppModal::superior(&ventana))
            m->cerrarCon({});
        (void)QTest::qWaitFor([this] { return r->has_value(); }, 2000);
        // Objects queued with deleteLater are destroyed now rather than at a later event loop
        // pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The body of the topmost modal as a ModalCobro; null while the dialog has not appeared yet or
    // when the top body is of another type.
    ModalCobro *d() const
    {
        // superior takes a non-const pointer, hence the const_cast in this const accessor.
        AppModal *m = AppModal::superior(const_cast<QWidget *>(&ventana));
        return m ? qobject_cast<ModalCobro *>(m->cuerpo()) : nullptr;
    }
    // Clicks the centre of segment 1 of the sale-type selector, as a user would, so the dialog
    // reacts through its normal signal path.
    void credito()
    {
        AppSegmented *s = d()->selectorTipo();
        QTest::mouseClick(s, Qt::LeftButton, {}, s->rectSegmento(1).center().toPoint());
    }
    // Clicks segment 0, the counterpart of credito().
    void contado()
    {
        AppSegmented *s = d()->selectorTipo();
        QTest::mouseClick(s, Qt::LeftButton, {}, s->rectSegmento(0).center().toPoint());
    }
    // Presses confirm and waits for the answer; if the wait fails, value_or gives nullopt, which
    // the callers' QVERIFY(datos) then reports.
    std::optional<DatosCobro> confirmar()
    {
        pulsar(d()->botonConfirmar());
        // QTRY_VERIFY returns from the enclosing function on failure, so it sits in a void lambda
        // to compile inside this value-returning method.
        [&] { QTRY_VERIFY(r->has_value()); }();
        return r->value_or(std::nullopt);
    }
};

// Previews answered by the test: each call waits `esperaMs[i]` (0 when none) and gives `vistas[i]`.
struct VistasGuionadas {
    // Answer i of the script; an empty entry, or an index past the end, makes that preview fail.
    QList<std::optional<QJsonObject>> vistas;
    // Delay before answer i; a missing entry reads 0 and the answer is immediate.
    QList<int> esperaMs;
    // Its size is also the index of the next call, so call n reads vistas[n] and esperaMs[n].
    QList<std::optional<QJsonObject>> clientes;   // what each call was asked for

    // The lambda captures this, so the script must outlive the dialog; each test declares it
    // before the Cobro, so it is destroyed after the Cobro closes the dialog.
    PrevisualizarCobro funcion()
    {
        return [this](std::optional<QJsonObject> c) -> QCoro::Task<std::optional<VistaPreviaCobro>> {
            // The index is taken before the append, so the first call reads entry 0.
            const int i = int(clientes.size());
            clientes << c;
            // A single-shot timer awaited through QCoro lets an earlier call answer after a later
            // one, as vistaPreviaAdelantada needs.
            if (const int ms = esperaMs.value(i); ms > 0) {
                QTimer t;
                t.setSingleShot(true);
                t.start(ms);
                co_await t;
            }
            // Read after the wait, from the script as it stands then.
            const std::optional<QJsonObject> v = vistas.value(i);
            // A scripted nullopt is passed on as a failed preview, not as an empty one.
            co_return v ? std::optional(VistaPreviaCobro::fromJson(*v)) : std::nullopt;
        };
    }
};
}

class PruebaModalCobro : public SuitePantallas {
    Q_OBJECT

private slots:
    // Fails the whole suite up front with the setup's message when the shared test environment
    // cannot start.
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("modal_cobro")), qPrintable(fallo_)); }
    void cleanupTestCase() { terminar(); }

    // What "Confirmar y cobrar" returns after a few steps, or that it stays disabled. Steps:
    // "credito", "cliente", "dias:<texto>", "chip:<p>", "propina:<texto>", "inicial:<monto>",
    // "facturar" (a press on the switch's row).
    void confirmar_data()
    {
        // Also the figure of the only summary row and of the initial cash part.
        QTest::addColumn<double>("total");
        // Space-separated flags, read back with contains().
        QTest::addColumn<QString>("opciones");   // propina, cliente, fe?, fe!
        QTest::addColumn<QStringList>("pasos");
        QTest::addColumn<QString>("esperado");   // the body, or "" when the confirm stays disabled

        QTest::newRow("contado") << 50000.0 << "" << QStringList{}
                                 << R"({"tipo_venta":"Contado","metodo_pago":"Efectivo","facturar_electronicamente":false})";
        QTest::newRow("fe desconocida") << 50000.0 << "fe?" << QStringList{}
                                        << R"({"tipo_venta":"Contado","metodo_pago":"Efectivo","facturar_electronicamente":true})";
        QTest::newRow("fe desconocida con el interruptor apagado") << 50000.0 << "fe? fe!" << QStringList{"facturar"}
                                                                   << R"({"tipo_venta":"Contado","metodo_pago":"Efectivo","facturar_electronicamente":true})";
        QTest::newRow("fe disponible") << 50000.0 << "fe!" << QStringList{}
                                       << R"({"tipo_venta":"Contado","metodo_pago":"Efectivo","facturar_electronicamente":true})";
        QTest::newRow("fe disponible, apagada") << 50000.0 << "fe!" << QStringList{"facturar"}
                                                << R"({"tipo_venta":"Contado","metodo_pago":"Efectivo","facturar_electronicamente":false})";
        // A dialog that lets a customer be chosen holds credit until one is; without that option
        // (the "días vacíos" row) credit goes through with no id_cliente.
        QTest::newRow("crédito sin cliente elegido") << 50000.0 << "cliente" << QStringList{"credito"} << "";
        QTest::newRow("crédito con cliente") << 50000.0 << "cliente" << QStringList{"credito", "cliente"}
                                             << R"({"tipo_venta":"Crédito","metodo_pago":"Crédito","id_cliente":7,"facturar_electronicamente":false,"dias_credito":30})";
        // An empty field falls back to the default: the body carries 30 days.
        QTest::newRow("crédito, días vacíos") << 50000.0 << "" << QStringList{"credito", "dias:"}
                                              << R"({"tipo_venta":"Crédito","metodo_pago":"Crédito","facturar_electronicamente":false,"dias_credito":30})";
        // The server's range is 1 to 3650 days; 0 and 3651 keep the confirm disabled while 3650
        // still passes.
        QTest::newRow("crédito, cero días") << 50000.0 << "" << QStringList{"credito", "dias:0"} << "";
        QTest::newRow("crédito, más días de los que se dan") << 50000.0 << "" << QStringList{"credito", "dias:3651"} << "";
        QTest::newRow("crédito, el plazo más largo") << 50000.0 << "" << QStringList{"credito", "dias:3650"}
                                                     << R"({"tipo_venta":"Crédito","metodo_pago":"Crédito","facturar_electronicamente":false,"dias_credito":3650})";
        // The invalid term stops mattering once the sale is cash again: no dias_credito in the
        // body and confirm enabled.
        QTest::newRow("cero días y de vuelta a contado") << 50000.0 << "" << QStringList{"credito", "dias:0", "contado"}
                                                         << R"({"tipo_venta":"Contado","metodo_pago":"Efectivo","facturar_electronicamente":false})";
        QTest::newRow("crédito, 45 días") << 50000.0 << "" << QStringList{"credito", "dias:45"}
                                          << R"({"tipo_venta":"Crédito","metodo_pago":"Crédito","facturar_electronicamente":false,"dias_credito":45})";
        // The initial payment shows up as a "pagos" list with one Efectivo part of 20000 next to
        // the credit fields.
        QTest::newRow("crédito, abono inicial parcial") << 50000.0 << "" << QStringList{"credito", "inicial:20000"}
                                                        << R"({"tipo_venta":"Crédito","metodo_pago":"Crédito","facturar_electronicamente":false,"dias_credito":30,
                                                              "pagos":[{"metodo":"Efectivo","monto":20000}]})";
        // An initial payment of the whole total leaves nothing on credit, and the confirm stays
        // disabled.
        QTest::newRow("crédito, abono inicial del total") << 50000.0 << "" << QStringList{"credito", "inicial:50000"} << "";
        // 10 % of 45678 is 4567.8, rounded to a tip of 4568.
        QTest::newRow("propina del 10 %") << 45678.0 << "propina" << QStringList{"chip:10"}
                                          << R"({"tipo_venta":"Contado","metodo_pago":"Efectivo","facturar_electronicamente":false,"propina":4568})";
        // 15 % of 10050 is 1507.5; the half rounds up to 1508.
        QTest::newRow("propina del 15 %") << 10050.0 << "propina" << QStringList{"chip:15"}
                                          << R"({"tipo_venta":"Contado","metodo_pago":"Efectivo","facturar_electronicamente":false,"propina":1508})";
        QTest::newRow("propina escrita") << 45678.0 << "propina" << QStringList{"propina:5000"}
                                         << R"({"tipo_venta":"Contado","metodo_pago":"Efectivo","facturar_electronicamente":false,"propina":5000})";
        // Back on the 0 chip, the body drops the "propina" key instead of sending 0.
        QTest::newRow("propina de vuelta a cero") << 45678.0 << "propina" << QStringList{"chip:20", "chip:0"}
                                                  << R"({"tipo_venta":"Contado","metodo_pago":"Efectivo","facturar_electronicamente":false})";
        // The cash received and the change go with a cash charge as at the point of sale; never on credit.
        QTest::newRow("dinero recibido") << 50000.0 << "" << QStringList{"recibido:60000"}
                                         << R"({"tipo_venta":"Contado","metodo_pago":"Efectivo","facturar_electronicamente":false,
                                               "efectivo_recibido":60000,"cambio":10000})";
        // With the 10 % tip the charge is 45678 + 4568 = 50246, so receiving exactly that gives
        // "cambio": 0.
        QTest::newRow("dinero recibido exacto, con propina") << 45678.0 << "propina" << QStringList{"chip:10", "recibido:50246"}
                                                            << R"({"tipo_venta":"Contado","metodo_pago":"Efectivo","facturar_electronicamente":false,
                                                                  "propina":4568,"efectivo_recibido":50246,"cambio":0})";
        // 40000 received against 50000 due leaves the confirm disabled.
        QTest::newRow("dinero recibido corto") << 50000.0 << "" << QStringList{"recibido:40000"} << "";
        // On credit the 30000 received is not sent: only the initial payment part appears, with no
        // efectivo_recibido nor cambio.
        QTest::newRow("crédito con abono en efectivo recibido") << 50000.0 << "" << QStringList{"credito", "inicial:20000", "recibido:30000"}
                                                                << R"({"tipo_venta":"Crédito","metodo_pago":"Crédito","facturar_electronicamente":false,"dias_credito":30,
                                                                      "pagos":[{"metodo":"Efectivo","monto":20000}]})";
        // A tip chosen on cash carries over into the credit body.
        QTest::newRow("propina y crédito") << 45678.0 << "propina" << QStringList{"chip:10", "credito"}
                                           << R"({"tipo_venta":"Crédito","metodo_pago":"Crédito","facturar_electronicamente":false,"dias_credito":30,"propina":4568})";
    }
    void confirmar()
    {
        QFETCH(double, total);
        QFETCH(QString, opciones);
        QFETCH(QStringList, pasos);
        QFETCH(QString, esperado);
        // SkipEmptyParts makes an empty options string an empty list, so every flag reads false.
        const QStringList op = opciones.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        Cobro c({.feDesconocida = op.contains("fe?"), .feDisponible = op.contains("fe!"), .filas = {{"Consumo", dinero(total)}},
                 .subtitulo = "Mesa 4", .titulo = "Cobrar mesa", .total = pesos(total),
                 .mostrarPropina = op.contains("propina"), .permitirCliente = op.contains("cliente")});
        QTRY_VERIFY(c.d());
        ModalCobro *d = c.d();
        // At opening the breakdown holds a single cash part for the whole total, with no
        // reference.
        QCOMPARE(d->pagos(), (QList<FormaPago>{{formas_pago::kEfectivo, pesos(total), std::nullopt}}));
        // The tip chips exist only when the tip block is requested.
        QCOMPARE(bool(d->chip(10)), op.contains("propina"));
        // The invoice switch row exists only when electronic invoicing is available ("fe!"); with
        // "fe?" alone there is no row to press.
        QCOMPARE(bool(d->filaFacturar()), op.contains("fe!"));
        for (const QString &paso : pasos) {
            // Text after the first colon; "dias:" gives an empty string, which is the empty-field
            // case.
            const QString valor = paso.section(QLatin1Char(':'), 1);
            if (paso == "credito")
                c.credito();
            else if (paso == "contado")
                c.contado();
            else if (paso == "cliente")
                d->elegirCliente(kCliente);
            else if (paso.startsWith("dias:"))
                escribir(d->campoDias(), valor);
            else if (paso.startsWith("chip:"))
                pulsar(d->chip(valor.toInt()));
            else if (paso.startsWith("propina:"))
                escribir(d->campoPropina(), valor);
            else if (paso.startsWith("recibido:"))
                escribir(d->campoRecibido(), valor);
            else if (paso.startsWith("inicial:")) {
                // The initial payment goes in through the breakdown: a row is added and row 0 gets
                // the typed amount.
                d->desglose()->agregarFila();
                d->desglose()->cambiarMonto(0, valor);
            } else if (paso == "facturar")
                pulsar(d->filaFacturar());
        }
        // An empty expectation means the steps must leave confirm disabled; nothing is pressed.
        if (esperado.isEmpty()) {
            QVERIFY(!d->botonConfirmar()->isEnabled());
            return;
        }
        QVERIFY(d->botonConfirmar()->isEnabled());
        const std::optional<DatosCobro> datos = c.confirmar();
        QVERIFY(datos);
        QJsonObject json = datos->toJson();
        // A part's reference is the breakdown's business; the charge is compared without it.
        if (json.contains("pagos")) {
            QJsonArray pagos;
            for (const QJsonValue &p : json.value("pagos").toArray()) {
                QJsonObject o = p.toObject();
                o.remove("referencia");
                pagos.append(o);
            }
            json.insert("pagos", pagos);
        }
        // QJsonObject equality ignores key order, so the expected text may list keys in any order.
        QCOMPARE(json, objeto(esperado));
    }

    // Credit days the server would refuse are said under the field while they are typed, and the
    // charge waits; an empty field is the 30 days of the default and says nothing.
    void diasDeCredito_data()
    {
        // Typed into the days field after switching to credit.
        QTest::addColumn<QString>("dias");
        // The message under the field; empty when the value is accepted.
        QTest::addColumn<QString>("error");
        const QString fuera = QStringLiteral("Los días de crédito deben estar entre 1 y 3650.");
        QTest::newRow("cero") << "0" << fuera;
        // "000" is read as zero days, not as an empty field.
        QTest::newRow("ceros") << "000" << fuera;
        QTest::newRow("más de diez años") << "9999" << fuera;
        QTest::newRow("un día") << "1" << "";
        QTest::newRow("vacío") << "" << "";
    }
    void diasDeCredito()
    {
        QFETCH(QString, dias);
        QFETCH(QString, error);
        Cobro c({.filas = {{"Consumo", dinero(50000)}}, .subtitulo = "Mesa 4", .titulo = "Cobrar mesa", .total = pesos(50000)});
        QTRY_VERIFY(c.d());
        ModalCobro *d = c.d();
        c.credito();
        // The days field shows only once the sale is on credit.
        QVERIFY(d->campoDias()->isVisible());
        escribir(d->campoDias(), dias);
        QCOMPARE(d->campoDias()->error(), error);
        QCOMPARE(d->botonConfirmar()->isEnabled(), error.isEmpty());
        if (!error.isEmpty()) {
            // Captured only for the rows that show the message.
            captura(&c.ventana, QStringLiteral("modal_cobro_dias_credito.png"));
            // A valid term clears the message and lets the charge go.
            escribir(d->campoDias(), QStringLiteral("15"));
            QCOMPARE(d->campoDias()->error(), QString());
            QVERIFY(d->botonConfirmar()->isEnabled());
        }
    }

    // The tip block: the 10 % chip on 45.678 shows 4.568 in the field, selects that chip alone,
    // adds a "Propina" row to the summary, whose one total includes it, and restarts the breakdown
    // for the sum; a typed tip that matches no percentage selects none; 0 selects "Sin propina".
    void propinaEnPantalla()
    {
        Cobro c({.filas = {{"Consumo", dinero(45678)}}, .subtitulo = "Mesa 4", .titulo = "Cobrar mesa", .total = pesos(45678),
                 .mostrarPropina = true, .permitirCliente = true});
        QTRY_VERIFY(c.d());
        ModalCobro *d = c.d();
        // "Sin propina" (chip 0) starts selected and the summary has no tip row.
        QVERIFY(d->chip(0)->seleccionada());
        QCOMPARE(d->resumen(), (QList<FilaResumenCobro>{{"Consumo", dinero(45678)}, {"TOTAL A COBRAR", dinero(45678)}}));
        pulsar(d->chip(10));
        // The field shows the tip with the thousands dot of the money format.
        QCOMPARE(d->campoPropina()->text(), QStringLiteral("4.568"));
        QCOMPARE(d->propina(), pesos(4568));
        for (const int p : ModalCobro::kPorcentajesPropina)
            QCOMPARE(d->chip(p)->seleccionada(), p == 10);
        // The breakdown restarts for 45678 + 4568 = 50246, as one cash part.
        QCOMPARE(d->desglose()->total(), pesos(50246));
        QCOMPARE(d->pagos(), (QList<FormaPago>{{formas_pago::kEfectivo, pesos(50246), std::nullopt}}));
        // One total, the tip included.
        QCOMPARE(d->resumen(), (QList<FilaResumenCobro>{{"Consumo", dinero(45678)}, {"Propina", dinero(4568)}, {"TOTAL A COBRAR", dinero(50246)}}));
        captura(&c.ventana, QStringLiteral("modal_cobro_propina.png"));
        // 12345 is no chip's share of 45678, so every chip is cleared; the total becomes 45678 +
        // 12345 = 58023.
        escribir(d->campoPropina(), QStringLiteral("12345"));
        QCOMPARE(d->campoPropina()->text(), QStringLiteral("12.345"));
        QCOMPARE(d->propina(), pesos(12345));
        for (const int p : ModalCobro::kPorcentajesPropina)
            QVERIFY(!d->chip(p)->seleccionada());
        QCOMPARE(d->resumen().last(), (FilaResumenCobro{"TOTAL A COBRAR", dinero(58023)}));
        // A typed 0 reselects chip 0 and removes the Propina row again.
        escribir(d->campoPropina(), QStringLiteral("0"));
        QVERIFY(d->chip(0)->seleccionada());
        QCOMPARE(d->resumen(), (QList<FilaResumenCobro>{{"Consumo", dinero(45678)}, {"TOTAL A COBRAR", dinero(45678)}}));
    }

    // Cash: "Dinero recibido" opens with the focus, says the change or what is missing, and a short
    // amount holds the confirmation (Enter charges nothing); without a cash part it is hidden. The
    // dialog is captured at the two usual window sizes in both themes.
    void dineroRecibido_data()
    {
        QTest::addColumn<QSize>("tam");
        QTest::addColumn<bool>("oscuro");
        // Two window sizes by two themes: four rows, each named for its capture file.
        for (const QSize t : {QSize(1200, 800), QSize(1920, 1080)})
            for (const bool o : {false, true})
                QTest::addRow("%dx%d %s", t.width(), t.height(), o ? "dark" : "light") << t << o;
    }
    void dineroRecibido()
    {
        QFETCH(QSize, tam);
        QFETCH(bool, oscuro);
        // The theme is applied to the whole application; the test sets it back to light at its end
        // so later tests start from light.
        aplicarTema(*qApp, oscuro, false);
        Cobro c({.filas = {{"Consumo", dinero(45678)}}, .subtitulo = "Mesa 4", .titulo = "Cobrar mesa", .total = pesos(45678),
                 .mostrarPropina = true, .permitirCliente = true});
        c.ventana.resize(tam);
        // The window must be active for the focus check below to see the received field focused.
        QApplication::setActiveWindow(&c.ventana);
        QVERIFY(QTest::qWaitForWindowActive(&c.ventana));
        QTRY_VERIFY(c.d());
        ModalCobro *d = c.d();
        // Polled, since focus arrives only after the dialog has shown.
        QTRY_COMPARE(QApplication::focusWidget(), d->campoRecibido()->lineEdit());
        // In sight, even when the dialog scrolls.
        AppModal *m = AppModal::superior(&c.ventana);
        QScrollArea *area = m->findChild<QScrollArea *>();
        // The field's rectangle in the scroll viewport's coordinates must fit inside the viewport
        // at both window sizes; the message prints that rectangle.
        const QRect campo(d->campoRecibido()->mapTo(area->viewport(), QPoint()), d->campoRecibido()->size());
        QVERIFY2(area->viewport()->rect().contains(campo), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(campo.x()).arg(campo.y()).arg(campo.width()).arg(campo.height())));
        // With the 10 % tip the charge is 50246, so 50000 received is 246 short.
        pulsar(d->chip(10));
        QTest::keyClicks(d->campoRecibido()->lineEdit(), QStringLiteral("50000"));
        QCOMPARE(d->textoCambio(), QStringLiteral("FALTAN $ 246"));
        QVERIFY(!d->valido());
        // Enter on a short amount closes nothing, so no answer arrives.
        QTest::keyClick(d->campoRecibido()->lineEdit(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(!c.r->has_value());
        // Appending a 0 makes 500000 received; the change is 500000 − 50246 = 449754.
        QTest::keyClicks(d->campoRecibido()->lineEdit(), QStringLiteral("0"));
        QCOMPARE(d->cambio(), pesos(449754));
        QCOMPARE(d->textoCambio(), QStringLiteral("CAMBIO ") + dinero(449754));
        captura(&c.ventana, QStringLiteral("modal_cobro_%1x%2_%3.png").arg(tam.width()).arg(tam.height()).arg(oscuro ? "oscuro" : "claro"));
        // All on credit: no cash part, no cash received.
        d->elegirCliente(kCliente);
        c.credito();
        // Either hidden itself or inside a hidden parent; both mean it is out of sight.
        QVERIFY(d->campoRecibido()->isHidden() || !d->campoRecibido()->isVisible());
        QVERIFY(!d->recibido().has_value());
        c.contado();
        // Selecting first makes the typed 60000 replace the 500000 instead of extending it.
        d->campoRecibido()->lineEdit()->selectAll();
        QTest::keyClicks(d->campoRecibido()->lineEdit(), QStringLiteral("60000"));
        QVERIFY(d->valido());
        // Valid now, so Enter charges: 60000 − 50246 gives 9754 of change.
        QTest::keyClick(d->campoRecibido()->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY(c.r->has_value());
        QVERIFY(c.r->value().has_value());
        // The tip chosen before the switch to credit and back is still in the charge.
        QCOMPARE(c.r->value()->propina, std::optional<Dinero>(pesos(4568)));
        // The cash received and the change go with the charge, as the point of sale sends them.
        QCOMPARE(c.r->value()->efectivoRecibido, std::optional<Dinero>(pesos(60000)));
        QCOMPARE(c.r->value()->cambio, std::optional<Dinero>(pesos(9754)));
        const QJsonObject cuerpo = c.r->value()->toJson();
        QCOMPARE(cuerpo.value("efectivo_recibido").toDouble(), 60000.0);
        QCOMPARE(cuerpo.value("cambio").toDouble(), 9754.0);
        aplicarTema(*qApp, false, false);
    }

    // A customer's preview sets the total and the withholding rows and restarts the breakdown;
    // removing the customer previews without one; a failed preview brings back the total given.
    void vistaPreviaDelCliente()
    {
        VistasGuionadas v;
        // Three scripted answers: for the first customer, for the removal, and a failed one for
        // the second customer.
        v.vistas = {objeto(R"({"total_final": 95000, "valor_retencion": 2500, "valor_reteiva": 0})"),
                    objeto(R"({"total_final": 97500})"), std::nullopt};
        Cobro c({.feDisponible = true, .filas = {{"Consumo", dinero(97500)}}, .subtitulo = "Mesa 4", .titulo = "Cobrar mesa", .total = pesos(97500),
                 .permitirCliente = true, .previsualizar = v.funcion()});
        QTRY_VERIFY(c.d());
        ModalCobro *d = c.d();
        // With invoicing available but no customer, the note says the sale will not be invoiced.
        QCOMPARE(d->notaFacturar(), QStringLiteral("Sin cliente identificado la venta no va a la DIAN. Elige un cliente para facturar."));
        // No preview is asked for before a customer is chosen.
        QVERIFY(v.clientes.isEmpty());
        d->elegirCliente(kCliente);
        QTRY_VERIFY(!d->previsualizando());
        QCOMPARE(v.clientes.value(0), std::optional<QJsonObject>(kCliente));
        // The 2500 withholding becomes a negative row; reteiva 0 gives no row, and the total is
        // total_final, 95000.
        QCOMPARE(d->resumen(), (QList<FilaResumenCobro>{{"Consumo", dinero(97500)},
                                                       {QStringLiteral("− Retención en la fuente"), QStringLiteral("- ") + dinero(2500)},
                                                       {"TOTAL A COBRAR", dinero(95000)}}));
        // The breakdown restarts for the previewed total.
        QCOMPARE(d->desglose()->total(), pesos(95000));
        QCOMPARE(d->notaFacturar(), QStringLiteral("Se emitirá factura electrónica ante la DIAN."));
        QVERIFY(d->quitarCliente());
        captura(&c.ventana, QStringLiteral("modal_cobro_cliente.png"));

        pulsar(d->quitarCliente());
        QTRY_VERIFY(!d->previsualizando());
        // Removing the customer previews with no customer at all.
        QCOMPARE(v.clientes.value(1), std::optional<QJsonObject>());
        // Back to Consumo and the total only.
        QCOMPARE(d->resumen().size(), 2);
        QCOMPARE(d->totalActual(), pesos(97500));

        // The third answer fails, so the total given, 97500, comes back; the customer stays chosen
        // and is charged with id 8.
        d->elegirCliente(kOtroCliente);
        QTRY_VERIFY(!d->previsualizando());
        QCOMPARE(d->totalActual(), pesos(97500));
        QCOMPARE(d->resumen().size(), 2);
        const std::optional<DatosCobro> datos = c.confirmar();
        QVERIFY(datos);
        QCOMPARE(datos->idCliente, std::optional<qint64>(8));
    }

    // Two choices in quick succession whose answers arrive in reverse order: the figures shown and
    // the charge returned are those of the customer chosen last, and "Confirmar y cobrar" waits
    // for that customer's answer.
    void vistaPreviaAdelantada()
    {
        VistasGuionadas v;
        // First customer 80000, second 99000 with a 1000 ReteICA row.
        v.vistas = {objeto(R"({"total_final": 80000, "valor_retencion": 20000})"), objeto(R"({"total_final": 99000, "valor_reteica": 1000})")};
        // The first answer takes 400 ms and the second 20 ms, so they arrive in reverse order.
        v.esperaMs = {400, 20};
        Cobro c({.filas = {{"Consumo", dinero(100000)}}, .subtitulo = "Mesa 4", .titulo = "Cobrar mesa", .total = pesos(100000),
                 .permitirCliente = true, .previsualizar = v.funcion()});
        QTRY_VERIFY(c.d());
        ModalCobro *d = c.d();
        d->elegirCliente(kCliente);
        // Confirm waits while a preview is pending.
        QVERIFY(!d->botonConfirmar()->isEnabled());
        d->elegirCliente(kOtroCliente);
        // The second customer's figures arrive first.
        QTRY_COMPARE(d->totalActual(), pesos(99000));
        QVERIFY(d->botonConfirmar()->isEnabled());
        QTest::qWait(500);   // the first customer's answer has come by now, and is dropped
        // No further preview was asked for while the stale answer was dropped.
        QCOMPARE(v.clientes.size(), 2);
        QCOMPARE(d->totalActual(), pesos(99000));
        // Row 1 sits between Consumo and the total.
        QCOMPARE(d->resumen().value(1), (FilaResumenCobro{QStringLiteral("− ReteICA"), QStringLiteral("- ") + dinero(1000)}));
        // The breakdown follows the answer kept, not the one that came last.
        QCOMPARE(d->pagos(), (QList<FormaPago>{{formas_pago::kEfectivo, pesos(99000), std::nullopt}}));
        const std::optional<DatosCobro> datos = c.confirmar();
        QVERIFY(datos);
        QCOMPARE(datos->idCliente, std::optional<qint64>(8));
    }

    void filasDeRetencion_data()
    {
        QTest::addColumn<QString>("vista");
        QTest::addColumn<QStringList>("filas");
        QTest::addColumn<double>("total");
        // No preview: no rows and the total given, 500.
        QTest::newRow("sin vista") << "" << QStringList{} << 500.0;
        // Rows come in the order retención, ReteIVA, ReteICA, each as "- " plus the amount;
        // total_final replaces the 500.
        QTest::newRow("las tres") << R"({"total_final": 1000, "valor_retencion": 25, "valor_reteiva": 14.5, "valor_reteica": 7})"
                                  << QStringList{"− Retención en la fuente|- " + dinero(25), "− ReteIVA|- " + dinero(14.5), "− ReteICA|- " + dinero(7)}
                                  << 1000.0;
        // Zero or absent amounts give no rows, and without total_final the given 500 stays.
        QTest::newRow("cero y ausentes") << R"({"valor_retencion": 0})" << QStringList{} << 500.0;
    }
    void filasDeRetencion()
    {
        QFETCH(QString, vista);
        QFETCH(QStringList, filas);
        QFETCH(double, total);
        // An empty text stands for no preview at all, not for a preview with no fields.
        const std::optional<VistaPreviaCobro> v = vista.isEmpty() ? std::nullopt : std::optional(VistaPreviaCobro::fromJson(objeto(vista)));
        QStringList obtenidas;
        for (const FilaResumenCobro &f : modal_cobro::filasDeRetencion(v))
            obtenidas << f.etiqueta + QLatin1Char('|') + f.valor;
        QCOMPARE(obtenidas, filas);
        // The total passed in is what comes back whenever the preview has no final total.
        QCOMPARE(modal_cobro::totalPrevisto(v, pesos(500)), pesos(total));
    }

    // The customer picker over the stand-in server: a search, a click on the match, the customer
    // shown and previewed.
    void buscadorDeClientes()
    {
        // A business registered on the test server, whose session the picker searches in.
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("cobro1"));
        // The seeded customer's id, later checked against the preview's argument and the charge.
        const qint64 id = sembrarCliente(*http_, n, QStringLiteral("900777111"), {{"nombre", "ASADERO LA BRASA SAS"}});
        AmbitoRaiz ambito;
        // The picker's searches run under this session.
        iniciarSesion(ambito, n);
        VistasGuionadas v;
        // One answer for the only preview, the one after the click.
        v.vistas = {objeto(R"({"total_final": 60000})")};
        {
            // The block closes the dialog before the token is deleted below.
            Cobro c({.filas = {{"Consumo", dinero(60000)}}, .subtitulo = "Mesa 2", .titulo = "Cobrar mesa", .total = pesos(60000),
                     .permitirCliente = true, .buscadorCliente = ClienteSearchField::buscador(ambito), .previsualizar = v.funcion()});
            QTRY_VERIFY(c.d());
            auto *campo = qobject_cast<ClienteSearchField *>(c.d()->buscador());
            QVERIFY(campo);
            // The spy is set up before typing so the first results signal is not missed.
            QSignalSpy resultados(campo, &ClienteSearchField::resultadosCambiados);
            campo->campo()->lineEdit()->setFocus();
            teclear(campo->campo()->lineEdit(), QStringLiteral("brasa"));
            // Up to 10 s for the search round trip.
            QVERIFY(resultados.wait(10000));
            // The first result tile, found by its object name.
            auto *tile = campo->panel()->findChild<AppSearchResultTile *>(QStringLiteral("resultado_0"));
            QVERIFY(tile);
            // The click goes to the pressable inside the tile, which takes the press.
            QTest::mouseClick(tile->findChild<OrvanePressable *>(), Qt::LeftButton);
            QTRY_VERIFY(c.d()->cliente().has_value());
            QTRY_VERIFY(!c.d()->previsualizando());
            // The preview was asked for with the seeded customer's id.
            QCOMPARE(lectura::entero(v.clientes.value(0).value_or(QJsonObject()).value("id_cliente")), std::optional<qint64>(id));
            QCOMPARE(c.d()->findChild<QLabel *>(QStringLiteral("nombreCliente"))->text(), QStringLiteral("ASADERO LA BRASA SAS"));
            c.credito();
            QCOMPARE(c.d()->notaCredito(), QStringLiteral("Se generará una cuenta por cobrar a nombre de ASADERO LA BRASA SAS."));
            const std::optional<DatosCobro> datos = c.confirmar();
            QVERIFY(datos);
            QCOMPARE(datos->idCliente, std::optional<qint64>(id));
        }
        // The session's token is deleted so it does not carry into later tests.
        esperar(TokenService::deleteToken());
    }
};

QTEST_MAIN(PruebaModalCobro)
#include "tst_modal_cobro.moc"
