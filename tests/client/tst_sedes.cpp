// Branch state and the branch service: the derived values (multi-branch, the user's branch, who
// may choose one), the list load and its edge cases, the stock query path, and the writing
// operations against the real server and scripted answers.
#include "apoyo_suite.h"
#include "servidor_simulado.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/sede_provider.h"
#include "services/sede_service.h"
#include "services/token_service.h"
#include "utils/constantes.h"

#include <QJsonDocument>
#include <QTest>

namespace {
SesionActual sesion(const QJsonObject &o)
{
    return UsuarioSesion::fromJson(o);
}
}

class TstSedes : public SuitePantallas {
    Q_OBJECT

private slots:
    // iniciar("sedes") must succeed before any case runs; when it fails, fallo_ holds the reason
    // that QVERIFY2 prints.
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("sedes")), qPrintable(fallo_)); }

    void cleanupTestCase() { terminar(); }

    void sedeDelUsuario_data()
    {
        QTest::addColumn<QJsonValue>("idSede");
        QTest::addColumn<int>("esperado");   // -1: nothing
        QTest::newRow("integer") << QJsonValue(4) << 4;
        // A text id counts only when the whole string is a number: "7" gives 7, while "" and "7a"
        // give no branch.
        QTest::newRow("text 7") << QJsonValue("7") << 7;
        QTest::newRow("empty text") << QJsonValue("") << -1;
        QTest::newRow("text with letters") << QJsonValue("7a") << -1;
        // Undefined marks the missing-key row, so the body skips the insert and id_sede is absent
        // rather than null.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << -1;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << -1;
    }

    void sedeDelUsuario()
    {
        QFETCH(QJsonValue, idSede);
        QFETCH(int, esperado);
        QJsonObject o{{"id_usuario", 1}};
        if (!idSede.isUndefined())
            o.insert("id_sede", idSede);
        const std::optional<qint64> r = sedeUsuario(sesion(o));
        // value_or(-1) maps the no-branch result onto the column's marker, so one comparison
        // covers both outcomes.
        QCOMPARE(r.value_or(-1), qint64(esperado));
        // Without any session there is never a branch, whatever the row holds.
        QCOMPARE(sedeUsuario(std::nullopt), std::optional<qint64>());
    }

    void quienEligeSede_data()
    {
        QTest::addColumn<QJsonObject>("registro");
        QTest::addColumn<bool>("puede");
        // cajero has a sales section and empty permissions, so in the rows that use it only the
        // extra key decides.
        const QJsonObject cajero{{"secciones", QJsonArray{"VENTAS"}}, {"permisos", QJsonObject{}}};
        QTest::newRow("administrator flag") << QJsonObject{{"permisos", QJsonObject{{"es_admin", true}}}} << true;
        // The role is matched against the text "Administrador"; the "cajero" role is refused.
        QTest::newRow("administrator role") << QJsonObject{{"rol", "Administrador"}} << true;
        QTest::newRow("super administrator") << QJsonObject{{"permisos", QJsonObject{{"es_superusuario", true}}}} << true;
        QTest::newRow("floating employee") << QJsonObject{{"permisos", cajero}, {"es_supernumerario", true}} << true;
        // es_supernumerario counts only as a JSON boolean; the string "true" does not grant the
        // choice.
        QTest::newRow("floating as text") << QJsonObject{{"permisos", cajero}, {"es_supernumerario", "true"}} << false;
        QTest::newRow("cashier") << QJsonObject{{"permisos", cajero}, {"rol", "cajero"}} << false;
    }

    void quienEligeSede()
    {
        QFETCH(QJsonObject, registro);
        QFETCH(bool, puede);
        QCOMPARE(puedeElegirSede(sesion(registro)), puede);
        // A missing session may never choose a branch.
        QVERIFY(!puedeElegirSede(std::nullopt));
    }

    void estadoDeSedes()
    {
        // Of these four branches, activas() keeps only those whose activo is the boolean true: 1
        // and 3, not 2 (false) or 4 (the text "true").
        SedeState s;
        s.sedes = {QJsonObject{{"id_sede", 1}, {"nombre", "Centro"}, {"activo", true}},
                   QJsonObject{{"id_sede", 2}, {"nombre", "Norte"}, {"activo", false}},
                   QJsonObject{{"id_sede", 3}, {"activo", true}},
                   QJsonObject{{"id_sede", 4}, {"nombre", "Sur"}, {"activo", "true"}}};
        QCOMPARE(s.activas().size(), 2);
        QCOMPARE(s.nombreSede(1), QStringLiteral("Centro"));
        // nombreSede falls back to "Sede Principal" for a text id "1", for a branch with no nombre
        // (3), for an unknown id (99) and for a null value.
        QCOMPARE(s.nombreSede(QJsonValue("1")), QStringLiteral("Sede Principal"));
        QCOMPARE(s.nombreSede(3), QStringLiteral("Sede Principal"));
        QCOMPARE(s.nombreSede(99), QStringLiteral("Sede Principal"));
        QCOMPARE(s.nombreSede(QJsonValue()), QStringLiteral("Sede Principal"));
        // Two active branches do not make this state multi-branch by themselves.
        QVERIFY(!esMultisede(s));
    }

    void cargaDeLaLista_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<bool>("cargado");
        QTest::addColumn<int>("sedes");
        QTest::addColumn<bool>("multisede");
        QTest::newRow("two branches") << 200 << QByteArray("{\"sedes\":[{\"id_sede\":1},{\"id_sede\":2}],\"multisede\":true}") << true << 2 << true;
        // A null list loads as empty and the text "true" does not set multisede, yet the load
        // still counts as done.
        QTest::newRow("null list, text flag") << 200 << QByteArray("{\"sedes\":null,\"multisede\":\"true\"}") << true << 0 << false;
        // On a 500 the load is not marked done and the preset single branch is left in place.
        QTest::newRow("server error keeps the state") << 500 << QByteArray("{}") << false << 1 << false;
        // A top-level array is treated like a failed answer and changes nothing.
        QTest::newRow("not an object") << 200 << QByteArray("[]") << false << 1 << false;
    }

    void cargaDeLaLista()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(bool, cargado);
        QFETCH(int, sedes);
        QFETCH(bool, multisede);
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        // The lambda captures by reference, so every request gets the status and body fetched for
        // the current row.
        srv.responder([&](const PeticionSimulada &) { return ServidorSimulado::json(status, cuerpo); });
        AmbitoRaiz ambito;
        // Branch 9 is loaded beforehand so the failing rows can show that the old list survives
        // (size 1).
        SedeState previo;
        previo.sedes = {QJsonObject{{"id_sede", 9}}};
        ambito.sede().setState(previo);
        esperar(ambito.sede().cargar(5));
        // cargar(5) sends exactly one GET to /api/sedes/5, whatever the answer turns out to be.
        QCOMPARE(srv.contar("GET", "/api/sedes/5"), 1);
        QCOMPARE(ambito.sede().state().cargado, cargado);
        QCOMPARE(ambito.sede().state().sedes.size(), sedes);
        QCOMPARE(ambito.sede().state().multisede, multisede);
    }

    void rutaDeStock_data()
    {
        QTest::addColumn<int>("sede");   // -1: none
        QTest::addColumn<QList<qint64>>("ids");
        // conIds decides whether a list is passed at all, since no list and a list are different
        // optionals.
        QTest::addColumn<bool>("conIds");
        QTest::addColumn<QString>("ruta");
        // id_sede comes before ids, and ids are joined by commas without spaces: branch 2 with 10
        // and 11 gives "?id_sede=2&ids=10,11".
        QTest::newRow("branch and products") << 2 << QList<qint64>{10, 11} << true << "/api/sedes/stock/5?id_sede=2&ids=10,11";
        QTest::newRow("neither") << -1 << QList<qint64>{} << false << "/api/sedes/stock/5";
        QTest::newRow("products only") << -1 << QList<qint64>{7} << true << "/api/sedes/stock/5?ids=7";
        // Each parameter appears only when given; with neither, the path ends at the business id.
        QTest::newRow("branch only") << 3 << QList<qint64>{} << false << "/api/sedes/stock/5?id_sede=3";
    }

    void rutaDeStock()
    {
        QFETCH(int, sede);
        QFETCH(QList<qint64>, ids);
        QFETCH(bool, conIds);
        QFETCH(QString, ruta);
        // The column's -1 becomes no branch; any other value is passed through.
        const std::optional<qint64> s = sede < 0 ? std::nullopt : std::optional<qint64>(sede);
        const std::optional<QList<qint64>> i = conIds ? std::optional<QList<qint64>>(ids) : std::nullopt;
        QCOMPARE(SedeService::rutaStockPorSede(5, s, i), ruta);
    }

    void stockYTrasladoConRespuestasDadas()
    {
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        // Stock queries get one row, the transfer gets a 200 that carries an error text, and any
        // other path gets 404.
        srv.responder([](const PeticionSimulada &p) {
            if (p.ruta.startsWith("/api/sedes/stock/"))
                return ServidorSimulado::json(200, "{\"stock\":[{\"id_producto\":10,\"stock_total\":4}]}");
            if (p.ruta == "/api/sedes/traslado")
                return ServidorSimulado::json(200, "{\"error\":\"Stock insuficiente en la sede de origen\"}");
            return ServidorSimulado::json(404, "{}");
        });
        // An empty product list asks nothing.
        const auto vacio = esperar(SedeService::fetchStockPorSede(5, 2, QList<qint64>{}));
        // The result is still a present, empty value rather than a failure.
        QVERIFY(vacio && vacio->isEmpty());
        QCOMPARE(srv.peticiones().size(), 0);
        const auto filas = esperar(SedeService::fetchStockPorSede(5, 2, QList<qint64>{10, 11}));
        QVERIFY(filas);
        // Two ids were asked for but one row came back; the service returns the rows the server
        // sent.
        QCOMPARE(filas->size(), 1);
        QCOMPARE(srv.peticiones().last().ruta, QByteArray("/api/sedes/stock/5?id_sede=2&ids=10,11"));

        // A transfer answered 200 (not 201) failed; no reason, no `motivo` key.
        TrasladoStock t{5, 10, 1, 2, 1.5, QStringLiteral("menudeo"), QString()};
        // The second argument travels as the idempotency-key header, as checked just below.
        const ResultadoServicio r = esperar(SedeService::trasladarStock(t, QStringLiteral("traslado-1")));
        QVERIFY(!r.exito());
        QCOMPARE(srv.peticiones().last().cabecera("idempotency-key"), QByteArray("traslado-1"));
        // The server's error text becomes the result's text.
        QCOMPARE(r.texto(), QStringLiteral("Stock insuficiente en la sede de origen"));
        const QJsonObject cuerpo = QJsonDocument::fromJson(srv.peticiones().last().cuerpo).object();
        QVERIFY(!cuerpo.contains(QStringLiteral("motivo")));
        QCOMPARE(cuerpo.value(QStringLiteral("tipo_stock")).toString(), QStringLiteral("menudeo"));
        QCOMPARE(cuerpo.value(QStringLiteral("cantidad")).toDouble(), 1.5);
        // QJsonObject keeps its keys sorted, so the compact form lists them alphabetically; the
        // empty motivo leaves no key.
        QCOMPARE(QJsonDocument(t.toJson()).toJson(QJsonDocument::Compact),
                 QByteArray("{\"cantidad\":1.5,\"id_negocio\":5,\"id_producto\":10,\"id_sede_destino\":2,\"id_sede_origen\":1,"
                            "\"tipo_stock\":\"menudeo\"}"));
        // A refusal without a text carries none; success alone gets the default.
        srv.responder([](const PeticionSimulada &) { return ServidorSimulado::json(422, "{}"); });
        const ResultadoServicio sinTexto = esperar(SedeService::trasladarStock(t, QStringLiteral("traslado-2")));
        QVERIFY(!sinTexto.contiene(QStringLiteral("message")));
        srv.responder([](const PeticionSimulada &) { return ServidorSimulado::json(201, "{}"); });
        t.motivo = QStringLiteral("Reposición");
        // A 201 marks success, and a motivo set beforehand is now sent in the body.
        const ResultadoServicio ok = esperar(SedeService::trasladarStock(t, QStringLiteral("traslado-3")));
        QVERIFY(ok.exito());
        // With no text from the server, success gets this default message.
        QCOMPARE(ok.texto(), QStringLiteral("Traslado registrado"));
        QCOMPARE(QJsonDocument::fromJson(srv.peticiones().last().cuerpo).object().value(QStringLiteral("motivo")).toString(),
                 QStringLiteral("Reposición"));
    }

    void crearYActualizarEnElServidor()
    {
        // Registers a real business on the suite's server, so the following calls need its
        // positive id.
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("sedes"));
        QVERIFY(n.idNegocio > 0);
        // The client is pointed at the real server and the business session is stored, so the
        // service calls act on that business.
        constantes::fijarDireccionServidor(srv_->url());
        guardarSesion(n);

        // The second argument is the idempotency key; the repeat below uses "sede-2", so its
        // refusal comes from the duplicate name and not from a replayed key.
        const ResultadoServicio creada = esperar(SedeService::crearSede(
            {{"nombre", "Norte"}, {"direccion", "Calle 80"}, {"telefono", ""}, {"id_negocio", n.idNegocio}}, QStringLiteral("sede-1")));
        QVERIFY2(creada.exito(), qPrintable(creada.texto()));
        QCOMPARE(creada.texto(), QStringLiteral("Sede creada"));
        // The new branch's id comes back in data() under id_sede.
        const qint64 id = creada.data().value(QStringLiteral("id_sede")).toInteger();
        QVERIFY(id > 0);
        // The same name again is refused with the server's text.
        const ResultadoServicio repetida = esperar(SedeService::crearSede({{"nombre", "Norte"}, {"id_negocio", n.idNegocio}}, QStringLiteral("sede-2")));
        QVERIFY(!repetida.exito());
        QCOMPARE(repetida.texto(), QStringLiteral("Ya existe una sede con ese nombre"));

        // Only activo is sent, so this call deactivates the branch.
        const ResultadoServicio actualizada = esperar(SedeService::actualizarSede(id, {{"activo", false}}));
        QVERIFY2(actualizada.exito(), qPrintable(actualizada.texto()));
        QCOMPARE(actualizada.texto(), QStringLiteral("Sede actualizada"));

        // A fresh scope reloads from the server: two branches after creating one, but only one
        // still active, and the list is not multi-branch.
        AmbitoRaiz ambito;
        esperar(ambito.sede().cargar(n.idNegocio));
        const SedeState &s = ambito.sede().state();
        QVERIFY(s.cargado);
        QCOMPARE(s.sedes.size(), 2);
        QCOMPARE(s.activas().size(), 1);
        QVERIFY(!s.multisede);
        QCOMPARE(s.nombreSede(id), QStringLiteral("Norte"));

        // Without a product list the query carries no ids; the test only needs an answer with a
        // value.
        const auto stock = esperar(SedeService::fetchStockPorSede(n.idNegocio, id, std::nullopt));
        QVERIFY(stock.has_value());
        // Removing the token ends the stored session, so it does not carry over past this case.
        esperar(TokenService::deleteToken());
    }
};

QTEST_MAIN(TstSedes)
#include "tst_sedes.moc"
