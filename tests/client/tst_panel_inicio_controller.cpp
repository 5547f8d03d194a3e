// The home panel's controller without any widget, against a scripted server: a failed read is a
// failure with its text that keeps the figures it had (never empty figures), a retry brings them,
// and of two loads under way the one asked last is applied whatever the order of the answers.
#include "apoyo_servicios.h"
#include "servidor_simulado.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/panel_inicio_controller.h"
#include "utils/constantes.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// A signed-in scope, a scripted server whose dashboard answers wait in order, and a controller.
struct Banco {
    ServidorSimulado srv;
    AmbitoRaiz ambito;
    std::unique_ptr<PanelInicioController> c;
    QList<ServidorSimulado::Contestar> pendientes;

    Banco()
    {
        constantes::fijarDireccionServidor(srv.url());
        ambito.auth().setUsuario(UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "administrador"}}));
        srv.manejar([this](const PeticionSimulada &, ServidorSimulado::Contestar contestar) { pendientes.append(contestar); });
        c = std::make_unique<PanelInicioController>(ambito);
    }
};
}

class TstPanelInicioController : public SuiteServicio {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("panel_inicio_controller")), qPrintable(fallo_)); }
    void cleanupTestCase() { terminar(); }

    void falloYReintento()
    {
        Banco b;
        b.c->cargar();
        QTRY_COMPARE(b.pendientes.size(), 1);
        QVERIFY(b.c->cargando());
        b.pendientes.takeFirst()(ServidorSimulado::json(200, R"({"kpis":{"ventas_hoy":1000}})"));
        QTRY_VERIFY(!b.c->cargando());
        QCOMPARE(b.c->datos()->value("kpis").toObject().value("ventas_hoy").toInt(), 1000);
        b.c->cargar();
        QTRY_COMPARE(b.pendientes.size(), 1);
        b.pendientes.takeFirst()(ServidorSimulado::json(503, R"({"error":"caida"})"));
        QTRY_VERIFY(!b.c->cargando());
        QVERIFY(!b.c->error().isEmpty());
        QVERIFY(b.c->datos());
        b.c->cargar();
        QTRY_COMPARE(b.pendientes.size(), 1);
        QVERIFY(b.c->error().isEmpty());
        b.pendientes.takeFirst()(ServidorSimulado::json(200, R"({"kpis":{"ventas_hoy":2500}})"));
        QTRY_VERIFY(!b.c->cargando());
        QCOMPARE(b.c->datos()->value("kpis").toObject().value("ventas_hoy").toInt(), 2500);
    }

    // "Actualizar" pressed twice: the first answer, arriving last, is dropped.
    void gananLaUltima_data()
    {
        QTest::addColumn<bool>("primeraAlFinal");
        QTest::newRow("en orden") << false;
        QTest::newRow("la primera llega de última") << true;
    }
    void gananLaUltima()
    {
        QFETCH(bool, primeraAlFinal);
        Banco b;
        QSignalSpy cargas(b.c.get(), &PanelInicioController::cargado);
        b.c->cargar();
        b.c->cargar();
        QTRY_COMPARE(b.pendientes.size(), 2);
        const auto primera = b.pendientes.at(0), segunda = b.pendientes.at(1);
        if (primeraAlFinal) {
            segunda(ServidorSimulado::json(200, R"({"v":2})"));
            QTRY_COMPARE(cargas.count(), 1);
            primera(ServidorSimulado::json(200, R"({"v":1})"));
        } else {
            primera(ServidorSimulado::json(200, R"({"v":1})"));
            segunda(ServidorSimulado::json(200, R"({"v":2})"));
        }
        QTRY_COMPARE(cargas.count(), 1);
        QTest::qWait(50);
        QCOMPARE(cargas.count(), 1);
        QCOMPARE(b.c->datos()->value("v").toInt(), 2);
    }
};

QTEST_GUILESS_MAIN(TstPanelInicioController)
#include "tst_panel_inicio_controller.moc"
