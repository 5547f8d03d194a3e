// The settings screen's controller without any widget, against a scripted server: the load
// state (either read failing is a failure with its text, never default settings; a retry loads),
// a save sends only the edited keys whose value changed, once, and a refused save keeps the edits
// so they can be sent again; the password checks before any request.
#include "apoyo_servicios.h"
#include "servidor_simulado.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/configuracion_controller.h"
#include "models/lectura_json.h"
#include "utils/constantes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {
const QByteArray kRutaNegocio = "/api/negocio/4";
const QByteArray kRutaConfig = "/api/negocio/4/config";

// A signed-in administrator of business 4, a scripted server holding the business's settings
// (a PUT merges its keys, or is refused with `rechazo`) and a controller over them.
struct Banco {
    ServidorSimulado srv;
    AmbitoRaiz ambito;
    std::unique_ptr<ConfiguracionController> c;
    bool negocioFalla = false;
    bool configFalla = false;
    std::optional<QByteArray> rechazo;
    bool retenerEscrituras = false;
    QList<ServidorSimulado::Contestar> retenidas;
    QJsonObject config{{"caja_base_sugerida", 0}, {"cotizacion_validez_dias", 15}, {"reteiva_tarifa", "15"},
                       {"inventario_permitir_negativo", false}};

    Banco()
    {
        constantes::fijarDireccionServidor(srv.url());
        ambito.auth().setUsuario(UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "administrador"}}));
        srv.manejar([this](const PeticionSimulada &p, ServidorSimulado::Contestar contestar) {
            if (p.metodo == "GET" && p.ruta == kRutaNegocio)
                return contestar(negocioFalla ? ServidorSimulado::json(500, R"({"error":"caida"})")
                                              : ServidorSimulado::json(200, R"({"id_negocio":4,"nombre_negocio":"La Espiga","nit":"900123"})"));
            if (p.metodo == "GET" && p.ruta == kRutaConfig)
                return contestar(configFalla ? ServidorSimulado::json(503, R"({"error":"caida"})")
                                             : ServidorSimulado::json(200, QJsonDocument(config).toJson()));
            if (p.metodo == "PUT" && p.ruta == kRutaConfig) {
                if (rechazo)
                    return contestar(ServidorSimulado::json(422, *rechazo));
                const QJsonObject cambios = QJsonDocument::fromJson(p.cuerpo).object();
                for (auto it = cambios.begin(); it != cambios.end(); ++it)
                    config.insert(it.key(), it.value());
                const RespuestaSimulada r = ServidorSimulado::json(
                    200, QJsonDocument(QJsonObject{{"success", true}, {"config", config}}).toJson());
                if (retenerEscrituras)
                    return retenidas.append([contestar, r](const RespuestaSimulada &) { contestar(r); });
                return contestar(r);
            }
            contestar(ServidorSimulado::json(404, R"({"error":"no"})"));
        });
        c = std::make_unique<ConfiguracionController>(ambito);
    }
    QList<QJsonObject> escrituras() const
    {
        QList<QJsonObject> out;
        for (const PeticionSimulada &p : srv.de("PUT", kRutaConfig))
            out << QJsonDocument::fromJson(p.cuerpo).object();
        return out;
    }
};
}

class TstConfiguracionController : public SuiteServicio {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("configuracion_controller")), qPrintable(fallo_)); }
    void cleanupTestCase() { terminar(); }

    // Either read failing fails the load with its own text: nothing is taken for the business's
    // settings (the summaries would otherwise show defaults as if they were stored). A retry loads.
    void carga_data()
    {
        QTest::addColumn<bool>("negocioFalla");
        QTest::addColumn<bool>("configFalla");
        QTest::addColumn<QString>("error");
        QTest::newRow("todo responde") << false << false << QString();
        QTest::newRow("la ficha falla") << true << false << "No se pudo leer la información del negocio";
        QTest::newRow("la configuración falla") << false << true << "No se pudo leer la configuración del negocio";
    }
    void carga()
    {
        QFETCH(bool, negocioFalla);
        QFETCH(bool, configFalla);
        QFETCH(QString, error);
        Banco b;
        b.negocioFalla = negocioFalla;
        b.configFalla = configFalla;
        QVERIFY(b.c->cargando());
        QSignalSpy cambios(b.c.get(), &ConfiguracionController::cambiado);
        esperar(b.c->cargar());
        QVERIFY(!b.c->cargando());
        QCOMPARE(b.c->carga().fallo(), !error.isEmpty());
        QVERIFY(b.c->carga().error.startsWith(error));
        QVERIFY(cambios.count() >= 1);
        if (!error.isEmpty()) {
            QVERIFY(b.c->config().isEmpty());
            QVERIFY(!b.c->negocio());
            QCOMPARE(b.c->resumenNegocio(), QStringLiteral("Razón social, contacto y ubicación"));
            b.negocioFalla = b.configFalla = false;
            esperar(b.c->cargar());
        }
        QVERIFY(b.c->carga().lista());
        QCOMPARE(b.c->config().value("cotizacion_validez_dias").toInt(), 15);
        QCOMPARE(b.c->resumenNegocio(), QStringLiteral("La Espiga · NIT 900123"));
        QVERIFY(b.c->puedeEditar());
    }

    // A save sends the edited keys whose value differs from the stored one, and nothing at all
    // when none does; afterwards the settings are the server's and nothing is left to save.
    void guardaSoloLoEditado_data()
    {
        QTest::addColumn<QJsonObject>("edicion");
        QTest::addColumn<QJsonObject>("enviado");
        QTest::newRow("uno cambia, otro igual")
            << QJsonObject{{"caja_base_sugerida", 50000}, {"cotizacion_validez_dias", 15}} << QJsonObject{{"caja_base_sugerida", 50000}};
        QTest::newRow("el mismo número escrito con decimales")
            << QJsonObject{{"cotizacion_validez_dias", 15.0}, {"reteiva_tarifa", "11.5"}} << QJsonObject{{"reteiva_tarifa", "11.5"}};
        QTest::newRow("una clave que no estaba") << QJsonObject{{"doc_pie_legal", "Gracias"}} << QJsonObject{{"doc_pie_legal", "Gracias"}};
        QTest::newRow("nada cambia") << QJsonObject{{"reteiva_tarifa", "15"}, {"caja_base_sugerida", 0}} << QJsonObject{};
    }
    void guardaSoloLoEditado()
    {
        QFETCH(QJsonObject, edicion);
        QFETCH(QJsonObject, enviado);
        Banco b;
        esperar(b.c->cargar());
        b.c->editar(edicion);
        QCOMPARE(b.c->cambios(), enviado);
        QCOMPARE(b.c->sucio(), !enviado.isEmpty());
        const ResultadoServicio r = esperar(b.c->guardar());
        QVERIFY(r.exito());
        QCOMPARE(b.escrituras(), enviado.isEmpty() ? QList<QJsonObject>{} : QList<QJsonObject>{enviado});
        QVERIFY(!b.c->sucio());
        QCOMPARE(b.c->config(), b.config);
        QCOMPARE(r.valor("config").toObject(), b.config);
    }

    // While a save is on its way a second one sends nothing; the first one's answer is applied once.
    void unSoloEnvioALaVez()
    {
        Banco b;
        esperar(b.c->cargar());
        b.retenerEscrituras = true;
        b.c->editar(QStringLiteral("caja_base_sugerida"), 120000);
        QCoro::Task<ResultadoServicio> primero = b.c->guardar();
        QTRY_COMPARE(b.retenidas.size(), 1);
        QVERIFY(b.c->guardando());
        const ResultadoServicio segundo = esperar(b.c->guardar());
        QVERIFY(!segundo.exito());
        QVERIFY(!esperar(b.c->guardarValores({{"caja_base_sugerida", 130000}})).exito());
        b.retenidas.takeFirst()({});
        QVERIFY(esperar(std::move(primero)).exito());
        QCOMPARE(b.escrituras().size(), 1);
        QCOMPARE(b.c->config().value("caja_base_sugerida").toInt(), 120000);
        QVERIFY(!b.c->guardando());
        QVERIFY(!b.c->sucio());
    }

    // A refusal keeps the edits and says why; sending again sends the same edits.
    void rechazoConservaLaEdicion()
    {
        Banco b;
        esperar(b.c->cargar());
        b.rechazo = R"({"success":false,"error":"El valor de reteiva_tarifa no es válido"})";
        QSignalSpy cambios(b.c.get(), &ConfiguracionController::cambiado);
        const ResultadoServicio r = esperar(b.c->guardarValores({{"reteiva_tarifa", "200"}, {"caja_base_sugerida", 0}}));
        QVERIFY(!r.exito());
        QCOMPARE(r.texto(), QStringLiteral("El valor de reteiva_tarifa no es válido"));
        QCOMPARE(b.c->errorGuardado().value_or(QString()), r.texto());
        QCOMPARE(b.c->cambios(), (QJsonObject{{"reteiva_tarifa", "200"}}));
        QCOMPARE(b.c->config().value("reteiva_tarifa").toString(), QStringLiteral("15"));
        QCOMPARE(cambios.count(), 0);
        b.rechazo.reset();
        QVERIFY(esperar(b.c->guardar()).exito());
        QCOMPARE(b.escrituras(), (QList<QJsonObject>{{{"reteiva_tarifa", "200"}}, {{"reteiva_tarifa", "200"}}}));
        QCOMPARE(b.c->config().value("reteiva_tarifa").toString(), QStringLiteral("200"));
        QVERIFY(!b.c->errorGuardado());
        QCOMPARE(cambios.count(), 1);
    }

    // Negative stock saved reaches the session's operating settings; the quotation defaults read
    // an unreadable number of days as 15 and trim the notes.
    void efectosDelGuardado()
    {
        Banco b;
        esperar(b.c->cargar());
        QVERIFY(esperar(b.c->guardarValores({{"inventario_permitir_negativo", true}})).exito());
        QVERIFY(lectura::esVerdadero(ajustesOperativos(b.ambito.auth().state()).value("inventario_permitir_negativo")));
        QVERIFY(esperar(b.c->guardarCotizaciones(QStringLiteral("abc"), QStringLiteral("  Pago a 30 días  "))).exito());
        QCOMPARE(b.escrituras().last(), (QJsonObject{{"cotizacion_notas_default", "Pago a 30 días"}}));
        QCOMPARE(ConfiguracionController::resumenCotizaciones(b.c->config()), QStringLiteral("15 días de vigencia · con condiciones predefinidas"));
    }

    // The password checks compare the texts as typed, before any request.
    void password_data()
    {
        QTest::addColumn<QString>("nueva");
        QTest::addColumn<QString>("confirmar");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("vacía") << "" << "" << "La nueva contraseña es obligatoria";
        QTest::newRow("no coincide") << "Clave-1" << "Clave-1 " << "Las contraseñas no coinciden";
    }
    void password()
    {
        QFETCH(QString, nueva);
        QFETCH(QString, confirmar);
        QFETCH(QString, mensaje);
        Banco b;
        const ResultadoServicio r = esperar(ConfiguracionController::cambiarPassword(QStringLiteral("actual"), nueva, confirmar));
        QVERIFY(!r.exito());
        QCOMPARE(r.texto(), mensaje);
        QVERIFY(b.srv.peticiones().isEmpty());
    }
};

QTEST_MAIN(TstConfiguracionController)
#include "tst_configuracion_controller.moc"
