// The contracts screen's controller without any widget, against a scripted server: the paged
// lists' queries, the cards (a failed read shows "—", never 0; the renewal notice fails apart),
// the actions a contract or a period offers by state and rights, a write's outcome (the server's
// refusal said, a success reloading its list) and the withholding concepts an approval offers.
#include "apoyo_servicios.h"
#include "servidor_simulado.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/contratos_controller.h"
#include "utils/constantes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {
// One contract row, but the figures say 41 in total, 30 active and 4 suspended. The cards must
// show "41", "30" and "4", so they can only come from "stats" and not from counting the rows.
const QByteArray kContratos = R"({"items":[{"id_contrato":7,"codigo_comercial":"CTR-7","estado":"activo","total":238000}],
    "total":41,"page":1,"per_page":20,"total_pages":3,"stats":{"total":41,"activos":30,"suspendidos":4}})";
// The inbox card shows the "stats" figures. Its 2001.5 estimate is expected as "$ 2.002", so the
// amount is rounded to whole units and grouped with a dot.
const QByteArray kGeneraciones = R"({"items":[{"id_generacion":3,"estado":"pendiente","total_estimado":1000.5}],
    "total":2,"page":1,"per_page":20,"total_pages":1,"stats":{"cantidad":2,"total_estimado":2001.5}})";
// The renewal card counts these items, so two contracts give the "2" on the fourth card.
const QByteArray kRenovar = R"({"items":[{"id_contrato":7},{"id_contrato":9}]})";

// An empty permission text gives an "administrador" with no "permisos" key, which the rows treat
// as holding every right. Any other text gives a "cajero" whose rights are exactly the parsed
// object.
QJsonObject sesion(const QByteArray &permisos)
{
    QJsonObject u{{"id_usuario", 1}, {"id_negocio", 4}, {"rol", permisos.isEmpty() ? "administrador" : "cajero"}};
    if (!permisos.isEmpty())
        u.insert("permisos", QJsonDocument::fromJson(permisos).object());
    return u;
}

// A signed-in scope, a scripted server and a controller over them.
struct Banco {
    ServidorSimulado srv;
    AmbitoRaiz ambito;
    std::unique_ptr<ContratosController> c;
    // The responder reads these flags through "this" at each request. So a test may set them after
    // construction, as long as it does so before the lists are opened.
    bool listaFalla = false;
    bool renovarFalla = false;
    // Every request that is not a GET gets this answer, whatever its path. A test replaces it to
    // script a refused or successful write.
    RespuestaSimulada escritura = ServidorSimulado::json(200, R"({"success":true,"mensaje":"ok"})");

    explicit Banco(const QByteArray &permisos = {})
    {
        // The server address must point at the simulated server before the controller is built, or
        // its requests would go elsewhere.
        constantes::fijarDireccionServidor(srv.url());
        // The session is set before the controller exists, so the rights it reads are the ones
        // built by sesion().
        ambito.auth().setUsuario(UsuarioSesion::fromJson(sesion(permisos)));
        // The order of checks matters. Writes are answered first, then the two subpaths. The
        // "/api/contratos?" prefix matches only the paged list, because the subpaths carry a "/"
        // right after "contratos".
        srv.responder([this](const PeticionSimulada &p) {
            if (p.metodo != "GET")
                return escritura;
            if (p.ruta.startsWith("/api/contratos/por_renovar"))
                return renovarFalla ? ServidorSimulado::json(500, R"({"error":"caida"})") : ServidorSimulado::json(200, kRenovar);
            if (p.ruta.startsWith("/api/contratos/generaciones"))
                return ServidorSimulado::json(200, kGeneraciones);
            if (p.ruta.startsWith("/api/contratos?"))
                return listaFalla ? ServidorSimulado::json(503, R"({"error":"caida"})") : ServidorSimulado::json(200, kContratos);
            // An unknown GET gets a 404, so a request to an unexpected path shows up as a failed
            // read rather than a silent success.
            return ServidorSimulado::json(404, R"({"error":"no"})");
        });
        // The controller is built last, once the address, session and responder are all in place.
        c = std::make_unique<ContratosController>(ambito);
    }
    // Counts the GETs whose path starts with the prefix. Comparing two counts tells whether a list
    // was read again.
    int lecturas(const QByteArray &prefijo) const
    {
        int n = 0;
        for (const PeticionSimulada &p : srv.peticiones())
            n += p.metodo == "GET" && p.ruta.startsWith(prefijo) ? 1 : 0;
        return n;
    }
};
}

class TstContratosController : public SuiteServicio {
    Q_OBJECT

private slots:
    // If the suite cannot start, fallo_ carries the reason into the failure message.
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("contratos_controller")), qPrintable(fallo_)); }
    void cleanupTestCase() { terminar(); }

    // The lists ask the server for a page (the inbox for the pending periods); the cards come from
    // the answer's figures, not from the rows of the page. A failed list shows "—" on its three
    // cards, and a failed notice on its own.
    void tarjetas_data()
    {
        QTest::addColumn<bool>("listaFalla");
        QTest::addColumn<bool>("renovarFalla");
        QTest::addColumn<QStringList>("esperadas");
        QTest::newRow("todo responde") << false << false << QStringList{"41", "30", "4", "2"};
        // Only the list's three cards fall back to "—". The renewal notice is read apart, so it
        // still shows "2".
        QTest::newRow("la lista falla") << true << false << QStringList{"—", "—", "—", "2"};
        QTest::newRow("el aviso falla") << false << true << QStringList{"41", "30", "4", "—"};
    }
    void tarjetas()
    {
        QFETCH(bool, listaFalla);
        QFETCH(bool, renovarFalla);
        QFETCH(QStringList, esperadas);
        Banco b;
        b.listaFalla = listaFalla;
        b.renovarFalla = renovarFalla;
        // esperar blocks until the asynchronous load finishes. Without it the cards would be read
        // before any answer came back.
        esperar(b.c->contratos().abrir());
        esperar(b.c->cargarRenovacion());
        const ContratosController::TarjetasContratos t = b.c->tarjetasContratos();
        // The card order is total, active, suspended, renewal, matching the order of the expected
        // lists.
        QCOMPARE((QStringList{t.total, t.activos, t.suspendidos, t.renovar}), esperadas);
        QCOMPARE(b.c->contratos().state().error.has_value(), listaFalla);
        // A failed read leaves no rows behind. One succeeding row comes from kContratos.
        QVERIFY(b.c->contratos().state().filas.size() == (listaFalla ? 0 : 1));
        bool paginada = false;
        // At least one list request must carry both page=1 and per_page=20; their order in the
        // query is not checked.
        for (const PeticionSimulada &p : b.srv.peticiones())
            paginada = paginada || (p.ruta.startsWith("/api/contratos?") && p.ruta.contains("page=1") && p.ruta.contains("per_page=20"));
        QVERIFY(paginada);

        esperar(b.c->generaciones().abrir());
        // Opening the inbox with no filter asks only for pending periods. The check looks at the
        // last request, which is this one.
        QVERIFY(b.srv.peticiones().last().ruta.contains("estado=pendiente"));
        const ContratosController::TarjetasGeneraciones g = b.c->tarjetasGeneraciones();
        QCOMPARE(g.cantidad, QStringLiteral("2"));
        QCOMPARE(g.total, QStringLiteral("$ 2.002"));
        QCOMPARE(b.c->vacioGeneraciones(), QStringLiteral("No hay generaciones pendientes de aprobar"));
        // Once the state filter is changed away from pending, the empty text becomes the generic
        // "not found" one.
        esperar(b.c->generaciones().filtrar(QStringLiteral("estado"), QStringLiteral("aprobada")));
        QCOMPARE(b.c->vacioGeneraciones(), QStringLiteral("No se encontraron generaciones"));
    }

    // What a contract and a period offer, by state and by the user's rights.
    void acciones_data()
    {
        QTest::addColumn<QByteArray>("permisos");
        QTest::addColumn<QString>("estado");
        QTest::addColumn<bool>("generacion");
        QTest::addColumn<QStringList>("claves");
        // Rights are sections plus verbs per section. This one grants only "ver", the second adds
        // "editar", and neither grants deletion.
        const QByteArray soloVer = R"({"secciones":["CONTRATOS"],"permisos":{"CONTRATOS":["ver"]}})";
        const QByteArray editor = R"({"secciones":["CONTRATOS"],"permisos":{"CONTRATOS":["ver","editar"]}})";
        QTest::newRow("borrador, administrador") << QByteArray() << "borrador" << false << QStringList{"editar", "eliminar", "activo"};
        // An empty state builds a row with no "estado" key at all (see acciones), and that row is
        // offered the same keys as a draft.
        QTest::newRow("sin estado es borrador") << QByteArray() << "" << false << QStringList{"editar", "eliminar", "activo"};
        QTest::newRow("activo, administrador") << QByteArray() << "activo" << false << QStringList{"editar", "suspendido", "terminado"};
        QTest::newRow("suspendido, administrador") << QByteArray() << "suspendido" << false << QStringList{"editar", "activo", "terminado"};
        QTest::newRow("terminado, administrador") << QByteArray() << "terminado" << false << QStringList{};
        QTest::newRow("borrador, editor sin eliminar") << editor << "borrador" << false << QStringList{"editar", "activo"};
        QTest::newRow("activo, solo ver") << soloVer << "activo" << false << QStringList{};
        QTest::newRow("período pendiente, administrador") << QByteArray() << "pendiente" << true << QStringList{"descartar", "aprobar"};
        // The editor holds only "ver" and "editar" and is offered only discarding. Approval stays
        // with the full-rights session.
        QTest::newRow("período pendiente, sin vender") << editor << "pendiente" << true << QStringList{"descartar"};
        QTest::newRow("período aprobado") << QByteArray() << "aprobada" << true << QStringList{};
    }
    void acciones()
    {
        QFETCH(QByteArray, permisos);
        QFETCH(QString, estado);
        QFETCH(bool, generacion);
        QFETCH(QStringList, claves);
        Banco b(permisos);
        const QJsonObject fila = estado.isEmpty() ? QJsonObject{} : QJsonObject{{"estado", estado}};
        QStringList out;
        // Only the key of each pair is compared, and in order, so the order in which actions are
        // offered is part of what is checked.
        for (const auto &a : generacion ? b.c->accionesGeneracion(fila) : b.c->accionesContrato(fila))
            out << a.first;
        QCOMPARE(out, claves);
    }

    // A write says the server's refusal (or the service's text when it gives none) and reloads nothing;
    // a success says what happened and reloads its list.
    void escrituras_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<bool>("exito");
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QString>("descartar");
        QTest::newRow("hecho") << 200 << QByteArray(R"({"success":true})") << true << "Contrato marcado como suspendido" << "Generación descartada";
        QTest::newRow("rechazo con texto") << 409 << QByteArray(R"({"success":false,"mensaje":"El contrato está terminado"})") << false
                                           << "El contrato está terminado" << "El contrato está terminado";
        // The service's own text for a refusal without one.
        QTest::newRow("rechazo sin texto") << 500 << QByteArray(R"({})") << false << "Error en la transacción" << "Error en la transacción";
    }
    void escrituras()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(bool, exito);
        QFETCH(QString, estado);
        QFETCH(QString, descartar);
        Banco b;
        // Both writes below get this same scripted answer, so a refusal fails them both.
        b.escritura = ServidorSimulado::json(status, cuerpo);
        // Both lists are opened first so that the counts taken next are a baseline. A reload then
        // shows up as exactly one more read.
        esperar(b.c->contratos().abrir());
        esperar(b.c->generaciones().abrir());
        const int listas = b.lecturas("/api/contratos?"), bandejas = b.lecturas("/api/contratos/generaciones");
        ContratosController::Aviso a = esperar(b.c->cambiarEstado({{"id_contrato", 7}}, QStringLiteral("suspendido")));
        QCOMPARE(a.exito, exito);
        QCOMPARE(a.texto, estado);
        // The contract's id goes into the path of a POST, sent once.
        QCOMPARE(b.srv.contar("POST", "/api/contratos/7/estado"), 1);
        // The reason is padded with spaces; the body check further down expects it sent trimmed as
        // "Cortesía".
        a = esperar(b.c->descartar({{"id_generacion", 3}}, QStringLiteral("  Cortesía  ")));
        QCOMPARE(a.exito, exito);
        QCOMPARE(a.texto, descartar);
        // QTRY waits, because a reload may still be in flight when the write's notice returns. A
        // success adds one read per list, and a refusal adds none.
        QTRY_COMPARE(b.lecturas("/api/contratos?"), listas + (exito ? 1 : 0));
        QTRY_COMPARE(b.lecturas("/api/contratos/generaciones"), bandejas + (exito ? 1 : 0));
        bool motivo = false;
        for (const PeticionSimulada &p : b.srv.peticiones())
            motivo = motivo || (p.ruta.endsWith("/descartar") && QJsonDocument::fromJson(p.cuerpo).object().value("motivo") == QStringLiteral("Cortesía"));
        QVERIFY(motivo);
    }

    // The concepts an approval offers: "Sin retención", the configured ones, and the one the
    // server's preview chose, added as it came when the configured list lacks it or was not read.
    void opcionesAprobacion_data()
    {
        QTest::addColumn<bool>("conConfig");
        QTest::addColumn<QString>("sugerido");
        QTest::addColumn<QStringList>("codigos");
        QTest::addColumn<QString>("concepto");
        QTest::newRow("sugerido en la lista") << true << "servicios" << QStringList{"", "servicios", "honorarios"} << "servicios";
        QTest::newRow("sugerido fuera de la lista") << true << "arriendo" << QStringList{"", "servicios", "honorarios", "arriendo"} << "arriendo";
        QTest::newRow("lista no leída") << false << "arriendo" << QStringList{"", "arriendo"} << "arriendo";
        QTest::newRow("sin vista previa") << true << "" << QStringList{"", "servicios", "honorarios"} << "";
    }
    void opcionesAprobacion()
    {
        QFETCH(bool, conConfig);
        QFETCH(QString, sugerido);
        QFETCH(QStringList, codigos);
        QFETCH(QString, concepto);
        // An empty optional stands for a concept list that was never read, as opposed to an empty
        // one.
        std::optional<ConfigTributaria> config;
        if (conConfig)
            config = ConfigTributaria{{{QStringLiteral("servicios"), QStringLiteral("Servicios")}, {QStringLiteral("honorarios"), QStringLiteral("Honorarios")}}};
        std::optional<VistaPreviaCobro> previa;
        // No suggestion means no preview at all, so no concept is chosen and the body carries
        // null.
        if (!sugerido.isEmpty())
            previa = VistaPreviaCobro{{{"retenciones", QJsonArray{QJsonObject{{"tipo", "fuente"}, {"concepto", sugerido}, {"nombre", "Sugerido"}}}}}};
        // Both functions are static and need no server, so this test builds no Banco.
        const ContratosController::Aprobacion a = ContratosController::opcionesAprobacion(config, previa);
        QStringList out;
        // The first option's code is "" for "Sin retención". Configured codes follow in their
        // order, and the suggested one is appended last when it is absent.
        for (const auto &o : a.opciones)
            out << o.first.toString();
        QCOMPARE(out, codigos);
        QCOMPARE(a.concepto.value_or(QString()), concepto);
        // Without a concept the body still carries "concepto_retencion", set to JSON null rather
        // than left out.
        QCOMPARE(ContratosController::cuerpoAprobacion(a.concepto).value("concepto_retencion"),
                 concepto.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(concepto));
    }
};

// Runs with a core application and no widgets, which is enough because the controller is tested
// without a screen.
QTEST_GUILESS_MAIN(TstContratosController)
#include "tst_contratos_controller.moc"
