// The accounting accounts dialog: the concepts it lists for each answer shape, the save body,
// and a save and a refusal driven with real typing and clicks against the stand-in server
// running in this process.
#include "apoyo_suite.h"
#include "servidor_simulado.h"

#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "utils/constantes.h"
#include "widgets/dialogos/cuentas_contables_modal.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_text_field.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>

namespace {
// Checks the accounting accounts dialog in three ways. It builds CuentasContablesBody straight
// from an optional answer map to see which concepts and save map it derives. It drives the full
// modal against a real business registered on the suite's server, where a refused save keeps the
// modal open and a trimmed save closes it. It also uses a local scripted server whose GET fails
// until a flag flips, to check that a failed read blocks saving until a retry succeeds. campo
// returns a marker text when the field is missing, so a wrong name shows up as a readable mismatch
// instead of a null dereference.
QString campo(QWidget *raiz, const QString &nombre)
{
    auto *f = raiz->findChild<AppTextField *>(nombre);
    return f ? f->text() : QStringLiteral("<sin campo>");
}
}

class TstCuentasContables : public SuitePantallas {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("cuentascontables")), qPrintable(fallo_)); }

    // Each test points the client back at the suite's server, so one that redirects it, as
    // lecturaFallida does, cannot leak its address into the next test.
    void init() { constantes::fijarDireccionServidor(srv_->url()); }

    void cleanupTestCase() { terminar(); }

    void conceptos_data()
    {
        QTest::addColumn<QJsonObject>("mapa");       // "nada": no answer
        QTest::addColumn<QStringList>("conceptos");
        QTest::addColumn<QJsonObject>("cuentas");     // the save body's map
        QStringList todos;
        QJsonObject vacias;
        // The expected default case: every default concept is listed and saved with a blank code
        // and name.
        for (const auto &par : CuentasContablesModal::conceptosPorDefecto()) {
            todos << par.first;
            vacias.insert(par.first, QJsonObject{{"codigo", ""}, {"nombre", ""}});
        }
        QTest::newRow("sin respuesta") << QJsonObject{{"nada", true}} << todos << vacias;
        // Accounts without a concept list still list every default concept; only CAJA takes the
        // given values.
        QJsonObject soloCaja = vacias;
        soloCaja.insert("CAJA", QJsonObject{{"codigo", "110505"}, {"nombre", "Caja general"}});
        QTest::newRow("sin lista de conceptos")
            << QJsonObject{{"cuentas", QJsonObject{{"CAJA", QJsonObject{{"codigo", "110505"}, {"nombre", "Caja general"}}}}}} << todos << soloCaja;
        // A given concept list sets the order. An entry with only a code gets an empty name, and
        // ANTICIPOS has no label, so etiqueta gives back the key (checked below).
        QTest::newRow("concepto sin etiqueta")
            << QJsonObject{{"conceptos", QJsonArray{"CAJA", "ANTICIPOS"}},
                           {"cuentas", QJsonObject{{"ANTICIPOS", QJsonObject{{"codigo", "1330"}}}}}}
            << QStringList{"CAJA", "ANTICIPOS"}
            << QJsonObject{{"CAJA", QJsonObject{{"codigo", ""}, {"nombre", ""}}}, {"ANTICIPOS", QJsonObject{{"codigo", "1330"}, {"nombre", ""}}}};
    }

    void conceptos()
    {
        QFETCH(QJsonObject, mapa);
        QFETCH(QStringList, conceptos);
        QFETCH(QJsonObject, cuentas);
        // A "nada" key stands for no answer at all and becomes std::nullopt; any other map is
        // passed through as the answer.
        CuentasContablesBody b(1, mapa.contains("nada") ? std::nullopt : std::optional<QJsonObject>(mapa));
        QCOMPARE(b.conceptos(), conceptos);
        QCOMPARE(b.cuentas(), cuentas);
        for (const QString &c : conceptos) {
            // Each concept is shown by a label named "concepto_" plus its key.
            auto *l = b.findChild<QLabel *>(QStringLiteral("concepto_") + c);
            QVERIFY(l);
            QCOMPARE(l->text(), CuentasContablesModal::etiqueta(c));
        }
        QCOMPARE(CuentasContablesModal::etiqueta(QStringLiteral("ANTICIPOS")), QStringLiteral("ANTICIPOS"));
        QCOMPARE(CuentasContablesModal::etiqueta(QStringLiteral("CXC_CLIENTES")), QStringLiteral("Cuentas por cobrar — clientes"));
    }

    // The dialog reads the server's accounts, a refused save keeps it open with the message and the
    // typed values, and a good save (trimmed) closes it.
    void guardar()
    {
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("cuentas1"));
        AmbitoRaiz ambito;
        iniciarSesion(ambito, n);
        QWidget ventana;
        ventana.resize(1000, 860);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        bool cerrado = false;
        // The coroutine sets *fin only after show's task completes, that is, once the modal has
        // closed, so cerrado tells the test the dialog is gone while the test keeps driving it.
        const auto abrir = [](QWidget *v, qint64 id, bool *fin) -> QCoro::Task<> {
            co_await CuentasContablesModal::show(v, id);
            *fin = true;
        };
        abrir(&ventana, n.idNegocio, &cerrado);
        // The modal appears only after its read, so the test polls for it.
        QTRY_VERIFY(AppModal::superior(&ventana));
        AppModal *m = AppModal::superior(&ventana);
        QCOMPARE(m->titulo(), QStringLiteral("Cuentas contables (PUC)"));
        auto *b = qobject_cast<CuentasContablesBody *>(m->cuerpo());
        QVERIFY(b);
        // A freshly registered business answers with 19 concepts, with CAJA and IVA already
        // filled.
        QCOMPARE(b->conceptos().size(), 19);
        QCOMPARE(campo(b, QStringLiteral("codigo_CAJA")), QStringLiteral("110505"));
        QCOMPARE(campo(b, QStringLiteral("nombre_IVA")), QStringLiteral("Impuesto sobre las ventas por pagar"));

        // A code with a letter is refused with a message about digits only.
        escribir(b, QStringLiteral("codigo_CAJA"), QStringLiteral("11X"));
        QTest::mouseClick(b->findChild<AppButton *>(QStringLiteral("guardarCuentas")), Qt::LeftButton);
        // Waits both for the message and for the busy state to clear, so the checks below see the
        // settled dialog.
        QTRY_VERIFY(!b->aviso().isEmpty() && !b->ocupado());
        QVERIFY(b->aviso().contains(QStringLiteral("solo dígitos")));
        QVERIFY(visible<QLabel>(b, QStringLiteral("avisoCuentas")));
        QCOMPARE(campo(b, QStringLiteral("codigo_CAJA")), QStringLiteral("11X"));
        // The same modal still on top shows the refusal did not close it.
        QCOMPARE(AppModal::superior(&ventana), m);
        captura(&ventana, QStringLiteral("cuentas_contables_rechazo.png"));

        // The spaces around the code test trimming: the stored code must be "110510".
        escribir(b, QStringLiteral("codigo_CAJA"), QStringLiteral(" 110510 "));
        escribir(b, QStringLiteral("nombre_CAJA"), QStringLiteral("Caja menor"));
        QTest::mouseClick(b->findChild<AppButton *>(QStringLiteral("guardarCuentas")), Qt::LeftButton);
        QTRY_VERIFY(cerrado);
        // Reads back through the suite's own HTTP client to prove the save reached the server, not
        // only the dialog.
        const QJsonObject caja = http_->get(QStringLiteral("/api/contabilidad/%1/cuentas").arg(n.idNegocio), n.access)
                                     .json.value("cuentas").toObject().value("CAJA").toObject();
        QCOMPARE(caja.value("codigo").toString(), QStringLiteral("110510"));
        QCOMPARE(caja.value("nombre").toString(), QStringLiteral("Caja menor"));
    }

    // A failed read never lets the dialog save (blanks would replace the business's accounts):
    // the fields and "Guardar" stay disabled with the failure and a retry, which brings them.
    void lecturaFallida_data()
    {
        QTest::addColumn<int>("estado");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":"x"})");
        QTest::newRow("not JSON") << 502 << QByteArray("<html>Bad gateway</html>");
        // A 200 answer whose body is a list still counts as a failed read, since the accounts come
        // as an object.
        QTest::newRow("a list") << 200 << QByteArray("[]");
    }
    void lecturaFallida()
    {
        QFETCH(int, estado);
        QFETCH(QByteArray, cuerpo);
        ServidorSimulado guion;
        constantes::fijarDireccionServidor(guion.url());
        esperar(TokenService::saveToken(QStringLiteral("token-guion")));
        // falla is captured by reference, so flipping it below changes later GET answers; requests
        // other than GET always answer a successful save.
        bool falla = true;
        guion.responder([&](const PeticionSimulada &p) {
            if (p.metodo == "GET" && falla)
                return RespuestaSimulada{estado, cuerpo, "application/json"};
            if (p.metodo == "GET")
                return ServidorSimulado::json(200, R"({"conceptos":["CAJA"],"cuentas":{"CAJA":{"codigo":"110505","nombre":"Caja general"}}})");
            return ServidorSimulado::json(200, R"({"mensaje":"Guardado"})");
        });
        QWidget ventana;
        ventana.resize(1000, 860);
        ventana.show();
        CuentasContablesModal::show(&ventana, 4);
        QTRY_VERIFY(AppModal::superior(&ventana));
        auto *b = qobject_cast<CuentasContablesBody *>(AppModal::superior(&ventana)->cuerpo());
        QVERIFY(b);
        QVERIFY(!b->leida());
        QVERIFY(visible<QWidget>(b, QStringLiteral("errorLecturaCuentas")));
        auto *guardar = b->findChild<AppButton *>(QStringLiteral("guardarCuentas"));
        QVERIFY(!guardar->isEnabled());
        QVERIFY(!b->findChild<AppTextField *>(QStringLiteral("codigo_CAJA"))->isEnabled());
        // The screenshot is taken for one row only.
        if (QByteArray(QTest::currentDataTag()) == "server error")
            captura(&ventana, QStringLiteral("cuentas_contables_lectura_fallida.png"));
        // Calls guardar directly, past the disabled button; the loop then proves no request other
        // than GET reached the server.
        esperar(b->guardar());
        for (const PeticionSimulada &p : guion.peticiones())
            QCOMPARE(p.metodo, QByteArray("GET"));
        // The retry reads them, and the dialog can save.
        falla = false;
        pulsar(visible<AppButton>(b, QStringLiteral("reintentarCuentas")));
        QTRY_VERIFY(b->leida());
        QVERIFY(!visible<QWidget>(b, QStringLiteral("errorLecturaCuentas")));
        QCOMPARE(campo(b, QStringLiteral("codigo_CAJA")), QStringLiteral("110505"));
        QVERIFY(b->findChild<AppTextField *>(QStringLiteral("codigo_CAJA"))->isEnabled());
        QVERIFY(guardar->isEnabled());
        // After the retry the concepts come from the answer, so only CAJA is listed.
        QCOMPARE(b->conceptos(), QStringList{"CAJA"});
        // Closes the modal and flushes deferred deletes so its widgets are destroyed inside this
        // test, while guion and ventana still exist.
        AppModal::superior(&ventana)->cerrarCon({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_MAIN(TstCuentasContables)
#include "tst_cuentas_contables.moc"
