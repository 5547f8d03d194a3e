// Charging an account whose answer never arrives: "Cobrar" again with the same charge sends the
// same Idempotency-Key, so the server replays the first sale instead of charging twice or failing
// on an account it already closed; a changed charge is a new write with a new key. And a charge
// made from the keyboard alone: a tip, the cash received and its change, Enter.
#include "apoyo_guion.h"

#include "screens/cuenta_mesa_screen.h"
#include "widgets/shared/app_opcion.h"
#include "widgets/shared/orvane_toast.h"
#include "widgets/ventas/modal_cobro.h"

#include <QRegularExpression>

class TstCobroMesa : public QObject {
    Q_OBJECT

    EscenarioGuion e_;
    int cobros_ = 0;
    static constexpr int kPerdidos = 2;   // the first charges lose their answer

    QList<QByteArray> clavesCobro() const
    {
        QList<QByteArray> claves;
        for (const PeticionSimulada &p : e_.guion->de("POST", "/api/salon/cuentas/7/cobrar"))
            claves << p.cabecera("idempotency-key");
        return claves;
    }
    // "Cobrar", then the charge dialog confirmed, with the tip chip `propina` pressed first (0: none).
    void cobrar(CuentaMesaScreen *pagina, int propina)
    {
        const int antes = int(clavesCobro().size());
        QTRY_VERIFY(!e_.ventana->findChild<ModalCobro *>());
        // The account's view is drawn after its answer arrives: wait for the button, not just the data.
        QTRY_VERIFY(visible<QWidget>(pagina, QStringLiteral("botonCobrar")));
        pulsarCuando(pagina, QStringLiteral("botonCobrar"));
        QTRY_VERIFY(e_.ventana->findChild<ModalCobro *>());
        ModalCobro *d = e_.ventana->findChild<ModalCobro *>();
        if (propina > 0)
            pulsar(d->chip(propina));
        QTRY_VERIFY(d->botonConfirmar()->isEnabled());
        pulsar(d->botonConfirmar());
        QTRY_COMPARE(clavesCobro().size(), antes + 1);
    }

private slots:
    void initTestCase()
    {
        e_.iniciar(QStringLiteral("tst_cobro_mesa"), [this](const PeticionSimulada &p) {
            // The cashier's shift is open.
            if (p.metodo == "GET" && p.ruta.startsWith("/api/caja/") && p.ruta.endsWith("/actual"))
                return ServidorSimulado::json(200, R"({"caja":{"id_caja_sesion":3,"estado":"abierta","monto_inicial":100000}})");
            if (p.metodo == "POST" && p.ruta == "/api/salon/cuentas/8/cobrar")
                return ServidorSimulado::json(201, R"({"success":true,"mensaje":"Pedido cobrado","id_venta":10,
                                                     "venta":{"id_venta":10,"codigo_comercial":"VEN-000010"}})");
            if (p.metodo == "GET" && (p.ruta == "/api/salon/cuentas/7" || p.ruta == "/api/salon/cuentas/8"))
                return ServidorSimulado::json(
                    200, QStringLiteral(R"({"cuenta":{"id_cuenta_mesa":%1,"tipo_pedido":"llevar","estado":"abierta","cargo_envio":0,
                            "lineas":[{"id_detalle_cuenta_mesa":1,"tipo_item":"servicio","id_servicio":3,"nombre_item":"Bandeja paisa",
                                       "cantidad":1,"precio_unitario":32000,"estado_linea":"servida","numero_tanda":1,"modificadores":[]}]}})")
                             .arg(QString::fromLatin1(p.ruta).section(QLatin1Char('/'), -1))
                             .toUtf8());
            if (p.metodo == "POST" && p.ruta == "/api/salon/cuentas/7/cobrar") {
                // A proxy that lost the server's answer.
                if (++cobros_ <= kPerdidos)
                    return RespuestaSimulada{502, "<html>Bad gateway</html>", "text/html"};
                return ServidorSimulado::json(201, R"({"success":true,"mensaje":"Pedido cobrado","id_venta":9,
                                                     "venta":{"id_venta":9,"codigo_comercial":"VEN-000009"}})");
            }
            return ServidorSimulado::json(200, "{}");
        });
    }
    void init() { e_.abrirVentana(); }
    void cleanup() { e_.cerrar(); }

    void reintentoConLaMismaClave()
    {
        auto *pagina = new CuentaMesaScreen(*e_.ambito, 7);
        pagina->setParent(e_.ventana.get());
        pagina->resize(e_.ventana->size());
        pagina->show();
        QTRY_VERIFY(pagina->cuenta() && !pagina->cargando());

        // The answer is lost twice: the same charge goes again under the same key.
        cobrar(pagina, 0);
        QTRY_VERIFY(!toasts().filter(QRegularExpression(QStringLiteral("^Error de conexión"))).isEmpty());
        cobrar(pagina, 0);
        QList<QByteArray> claves = clavesCobro();
        QVERIFY(!claves.at(0).isEmpty());
        QCOMPARE(claves.at(1), claves.at(0));
        // With a tip the charge is another write: a new key, whose sale is shown.
        cobrar(pagina, 10);
        claves = clavesCobro();
        QVERIFY(claves.at(2) != claves.at(1));
        QTRY_VERIFY(hayToast(QStringLiteral("Pedido cobrado · Venta VEN-000009"), OrvaneToast::Variante::success));
        const QList<PeticionSimulada> enviados = e_.guion->de("POST", "/api/salon/cuentas/7/cobrar");
        QCOMPARE(QJsonDocument::fromJson(enviados.at(0).cuerpo).object(), QJsonDocument::fromJson(enviados.at(1).cuerpo).object());
        QVERIFY(QJsonDocument::fromJson(enviados.at(2).cuerpo).object().contains(QStringLiteral("propina")));
    }

    // The keyboard alone: Tab to "Cobrar" and Enter; the dialog opens on the cash received; Shift+Tab
    // back to the tip, typed; Tab to the cash received, typed, with its change against the one total
    // that includes the tip; Enter charges.
    void cobroConPropinaSoloConTeclado()
    {
        auto *pagina = new CuentaMesaScreen(*e_.ambito, 8);
        pagina->setParent(e_.ventana.get());
        pagina->resize(e_.ventana->size());
        pagina->show();
        QApplication::setActiveWindow(e_.ventana.get());
        QVERIFY(QTest::qWaitForWindowActive(e_.ventana.get()));
        QTRY_VERIFY(pagina->cuenta() && !pagina->cargando());
        QTRY_VERIFY(visible<QWidget>(pagina, QStringLiteral("botonCobrar")));
        QWidget *cobrarB = visible<QWidget>(pagina, QStringLiteral("botonCobrar"));
        const auto foco = [] { return QApplication::focusWidget(); };
        if (!foco())
            pagina->setFocus();
        for (int i = 0; i < 60 && foco() != cobrarB; ++i)
            QTest::keyClick(foco() ? foco() : pagina, Qt::Key_Tab);
        QCOMPARE(foco(), cobrarB);
        QTest::keyClick(foco(), Qt::Key_Return);
        QTRY_VERIFY(e_.ventana->findChild<ModalCobro *>());
        ModalCobro *d = e_.ventana->findChild<ModalCobro *>();
        QTRY_COMPARE(foco(), d->campoRecibido()->lineEdit());
        for (int i = 0; i < 30 && foco() != d->campoPropina()->lineEdit(); ++i)
            QTest::keyClick(foco(), Qt::Key_Backtab);
        QCOMPARE(foco(), d->campoPropina()->lineEdit());
        QTest::keyClick(foco(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(foco(), QStringLiteral("5000"));
        QCOMPARE(d->resumen().last(), (FilaResumenCobro{QStringLiteral("TOTAL A COBRAR"), QStringLiteral("$ 37.000")}));
        for (int i = 0; i < 30 && foco() != d->campoRecibido()->lineEdit(); ++i)
            QTest::keyClick(foco(), Qt::Key_Tab);
        QCOMPARE(foco(), d->campoRecibido()->lineEdit());
        QTest::keyClicks(foco(), QStringLiteral("30000"));
        QCOMPARE(d->textoCambio(), QStringLiteral("FALTAN $ 7.000"));
        QVERIFY(!d->botonConfirmar()->isEnabled());
        // Enter with the cash short charges nothing.
        QTest::keyClick(foco(), Qt::Key_Return);
        QTest::keyClicks(foco(), QStringLiteral("0"));
        QCOMPARE(d->textoCambio(), QStringLiteral("CAMBIO $ 263.000"));
        QTest::keyClick(foco(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(foco(), QStringLiteral("40000"));
        QCOMPARE(d->textoCambio(), QStringLiteral("CAMBIO $ 3.000"));
        QCOMPARE(e_.guion->de("POST", "/api/salon/cuentas/8/cobrar").size(), 0);
        QTest::keyClick(foco(), Qt::Key_Return);
        QTRY_COMPARE(e_.guion->de("POST", "/api/salon/cuentas/8/cobrar").size(), 1);
        const QJsonObject cuerpo = QJsonDocument::fromJson(e_.guion->de("POST", "/api/salon/cuentas/8/cobrar").first().cuerpo).object();
        QCOMPARE(cuerpo.value(QStringLiteral("propina")).toDouble(), 5000.0);
        QCOMPARE(cuerpo.value(QStringLiteral("tipo_venta")).toString(), QStringLiteral("Contado"));
    }
};

QTEST_MAIN(TstCobroMesa)
#include "tst_cobro_mesa.moc"
