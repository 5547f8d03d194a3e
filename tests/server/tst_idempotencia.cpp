// Idempotency keys over real HTTP: the key's scope is the route and its ids (not the literal
// path), a refusal leaves the key free for a corrected body, a route may demand a key, records
// expire after the setting and are purged, a key dated by the server's clock is refused once it
// is older than the server keeps it (never run again), and a crash between the effect and the answer (the
// real program, killed by its test switch and started again on the same database) never yields
// a second effect on retry. Runs on SQLite, and again on PostgreSQL when available.
#include "suite_servidor.h"
#include "ventas_prueba.h"
#include "core/base_datos.h"
#include "core/idempotencia.h"
#include "core/servicios.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

class PruebaIdempotencia : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // A fresh access token at the server's (possibly moved) clock.
    QString entrar()
    {
        return http_->post(QStringLiteral("/auth/login"), {{QStringLiteral("username"), a_.username}, {QStringLiteral("password"), a_.password}})
            .json.value(QStringLiteral("access_token")).toString();
    }
    QJsonObject producto(const QString &nombre) { return {{QStringLiteral("nombre"), nombre}, {QStringLiteral("precio_venta"), 1000}}; }
    // A key as the program makes it, dated `segundos` since the epoch.
    static QByteArray claveDel(qint64 segundos, const char *azar)
    {
        return "fe-" + QByteArray::number(segundos * 1'000'000 + 123456) + '-' + azar;
    }
    qint64 vigencia() { return srv_->servidor().servicios().config.vigenciaIdempotenciaSeg; }
    qint64 caja_ = 0;
    qint64 tornillo_ = 0;

private slots:
    void initTestCase()
    {
        iniciar({{QStringLiteral("idema")}});
        caja_ = abrirCaja(*http_, a_, 50000);
        tornillo_ = sembrarProducto(*http_, a_, cuerpoProducto(QStringLiteral("Tornillo fijo"), 1190, {{QStringLiteral("stock_inicial"), 10}}));
        QVERIFY(caja_ > 0 && tornillo_ > 0);
    }

    // "/api/productos", "/api/productos/" and "/api//productos" are one route: one key, one product.
    void alcancePorRuta()
    {
        const QJsonObject cuerpo = producto(QStringLiteral("Tornillo"));
        QList<qint64> ids;
        for (const QString &ruta : {QStringLiteral("/api/productos"), QStringLiteral("/api/productos/"), QStringLiteral("/api//productos")}) {
            const RespuestaHttp r = http_->post(ruta, cuerpo, a_.access, "alcance-1");
            QCOMPARE(r.status, 201);
            ids << r.json.value(QStringLiteral("id_producto")).toInteger();
        }
        QCOMPARE(ids.at(1), ids.at(0));
        QCOMPARE(ids.at(2), ids.at(0));
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM productos WHERE id_negocio = %1 AND nombre = 'Tornillo'").arg(a_.idNegocio)), 1);
        // Path ids are part of the scope, however they are written: "/007" is record 7.
        const QString ruta = QStringLiteral("/api/productos/%1").arg(ids.first());
        const QString conCeros = QStringLiteral("/api/productos/00%1").arg(ids.first());
        QCOMPARE(http_->crudo("PUT", ruta, R"({"precio_venta": 1200})", {{"Authorization", "Bearer " + a_.access.toUtf8()},
                                                                         {"Content-Type", "application/json"},
                                                                         {"Idempotency-Key", "alcance-2"}}).status, 200);
        QCOMPARE(http_->crudo("PUT", conCeros, R"({"precio_venta": 1300})", {{"Authorization", "Bearer " + a_.access.toUtf8()},
                                                                            {"Content-Type", "application/json"},
                                                                            {"Idempotency-Key", "alcance-2"}}).status, 422);
    }

    // A refused body leaves the key free: the corrected body succeeds with it, once.
    void refusalDoesNotHoldTheKey()
    {
        const RespuestaHttp malo = http_->post(QStringLiteral("/api/productos"), {{QStringLiteral("precio_venta"), 500}}, a_.access, "corrige-1");
        QCOMPARE(malo.status, 400);
        const RespuestaHttp bueno = http_->post(QStringLiteral("/api/productos"), producto(QStringLiteral("Arandela")), a_.access, "corrige-1");
        QCOMPARE(bueno.status, 201);
        const RespuestaHttp otraVez = http_->post(QStringLiteral("/api/productos"), producto(QStringLiteral("Arandela")), a_.access, "corrige-1");
        QCOMPARE(otraVez.status, 201);
        QCOMPARE(otraVez.json.value(QStringLiteral("id_producto")), bueno.json.value(QStringLiteral("id_producto")));
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM productos WHERE nombre = 'Arandela'")), 1);
        // The same key with another body is refused, and that refusal changes nothing either.
        QCOMPARE(http_->post(QStringLiteral("/api/productos"), producto(QStringLiteral("Otra")), a_.access, "corrige-1").status, 422);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM productos WHERE nombre = 'Otra'")), 0);
    }

    // What a key keeps of its body is a fingerprint under the server's key, not the body's plain
    // hash: a new user's body carries a password, and the table must give no way to test guesses.
    // The same body still replays.
    void huellaConClaveDelServidor()
    {
        const QJsonObject cuerpo = producto(QStringLiteral("Clavija"));
        const RespuestaHttp r = http_->post(QStringLiteral("/api/productos"), cuerpo, a_.access, "huella-1");
        QCOMPARE(r.status, 201);
        const QString guardada = srv_->db().valor(QStringLiteral("SELECT huella FROM idempotencia WHERE clave = 'huella-1'")).toString();
        QCOMPARE(guardada.size(), 64);
        const QByteArray plano = QJsonDocument(cuerpo).toJson(QJsonDocument::Compact);
        QVERIFY(guardada != QString::fromLatin1(QCryptographicHash::hash(plano, QCryptographicHash::Sha256).toHex()));
        const RespuestaHttp otraVez = http_->post(QStringLiteral("/api/productos"), cuerpo, a_.access, "huella-1");
        QCOMPARE(otraVez.status, 201);
        QCOMPARE(otraVez.json.value(QStringLiteral("id_producto")), r.json.value(QStringLiteral("id_producto")));
    }

    // A fingerprint is kept across versions of the server (a retry may reach a newer one): it
    // stays the HMAC of the body as Qt writes it without blanks, or of its bytes when it is no
    // JSON, whether the body was read before or not.
    void huellaComoQt_data()
    {
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::newRow("objeto") << QByteArray("{ \"b\": 1.5, \"a\": [1, 2e3, -0.1, null, true], \"c\": \"\xc3\xb1" "and\xc3\xba \\u00e9 \\\"x\\\" \\t\" }");
        QTest::newRow("arreglo") << QByteArray("[ {\"z\": 0.1, \"y\": 1e300}, \"\xf0\x9f\x98\x80\", 12345678901234567 ]");
        QTest::newRow("numeros") << QByteArray("{\"n\": 9007199254740993, \"m\": -1.0, \"p\": 0.30000000000000004, \"q\": 1e-7}");
        QTest::newRow("vacio") << QByteArray();
        QTest::newRow("no JSON") << QByteArray("nombre=uno&x=2");
    }
    void huellaComoQt()
    {
        QFETCH(QByteArray, cuerpo);
        const QByteArray clave = "clave-del-servidor";
        const QJsonDocument d = QJsonDocument::fromJson(cuerpo);
        const QByteArray base = d.isNull() ? cuerpo : d.toJson(QJsonDocument::Compact);
        const QString esperada = QString::fromLatin1(QMessageAuthenticationCode::hash(base, clave, QCryptographicHash::Sha256).toHex());
        QCOMPARE(idempotencia::huella(cuerpo, clave), esperada);
        QCOMPARE(idempotencia::huella(d, cuerpo, clave), esperada);
    }

    // The answer kept under a key is the text that went on the wire, byte for byte.
    void respuestaGuardadaEsLaEnviada()
    {
        const RespuestaHttp r = http_->post(QStringLiteral("/api/productos"), producto(QStringLiteral("Enchufe")), a_.access, "enviada-1");
        QCOMPARE(r.status, 201);
        const QString guardada = srv_->db().valor(QStringLiteral("SELECT respuesta FROM idempotencia WHERE clave = 'enviada-1'")).toString();
        QCOMPARE(guardada.toUtf8(), r.cuerpo);
    }

    // The customer save and the register declare that they need a key.
    void rutaQueExigeClave()
    {
        const QByteArray cuerpo = R"({"identificacion": "900555111", "nombre": "Sin clave"})";
        const RespuestaHttp r = http_->crudo("POST", QStringLiteral("/api/clientes"), cuerpo,
                                             {{"Authorization", "Bearer " + a_.access.toUtf8()}, {"Content-Type", "application/json"}});
        QCOMPARE(r.status, 400);
        QVERIFY(r.json.value(QStringLiteral("mensaje")).toString().contains(QStringLiteral("Idempotency-Key")));
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM clientes WHERE nombre = 'Sin clave'")), 0);
        QCOMPARE(http_->post(QStringLiteral("/api/clientes"), QJsonDocument::fromJson(cuerpo).object(), a_.access, "con-clave-1").status, 201);
    }

    // A key without a moment (another caller's) lives for the setting's time (a week at least),
    // then the same key is new; old records are purged.
    void vencimientoYPurga()
    {
        QVERIFY(vigencia() >= 7 * 24 * 3600);
        Reloj &reloj = srv_->servidor().servicios().reloj;
        reloj.fijar(QDateTime::currentDateTimeUtc());
        QCOMPARE(http_->post(QStringLiteral("/api/productos"), producto(QStringLiteral("Vence A")), entrar(), "vence-1").status, 201);
        reloj.avanzar(vigencia() - 3600);
        QCOMPARE(http_->post(QStringLiteral("/api/productos"), producto(QStringLiteral("Vence B")), entrar(), "vence-1").status, 422);
        reloj.avanzar(2 * 3600);
        QCOMPARE(http_->post(QStringLiteral("/api/productos"), producto(QStringLiteral("Vence B")), entrar(), "vence-1").status, 201);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM productos WHERE nombre LIKE 'Vence %'")), 2);
        // Every record older than the validity is gone; the one just written stays.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM idempotencia WHERE creado_en <= %1").arg(reloj.segundos() - vigencia())), 0);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM idempotencia WHERE clave = 'vence-1'")), 1);
        reloj.soltar();
    }

    // A write that moves money or stock, retried with the program's key: replayed while the
    // server keeps the key; once the key is older than that (its record purged), refused with 409
    // and a clear text, never written a second time.
    void claveVencidaNoSeRepite_data()
    {
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<QJsonObject>("cuerpo");
        QTest::addColumn<QString>("conteo");
        const QString n = QString::number(a_.idNegocio);
        QTest::newRow("venta") << QStringLiteral("/api/ventas/registrar") << cuerpoVenta(a_, {lineaProducto(tornillo_, 1, 1190)})
                               << QStringLiteral("SELECT COUNT(*) * 1000 + CAST(MIN(p.stock_actual) AS INTEGER) FROM ventas v, productos p WHERE v.id_negocio = %1 "
                                                 "AND p.id_producto = %2").arg(n).arg(tornillo_);
        QTest::newRow("movimiento de caja") << QStringLiteral("/api/caja/%1/movimiento").arg(caja_)
                                            << QJsonObject{{QStringLiteral("tipo"), QStringLiteral("salida")},
                                                           {QStringLiteral("categoria"), QStringLiteral("gasto")},
                                                           {QStringLiteral("concepto"), QStringLiteral("Domicilio")},
                                                           {QStringLiteral("monto"), 3000}}
                                            << QStringLiteral("SELECT COUNT(*) FROM caja_movimientos WHERE id_caja_sesion = %1").arg(caja_);
        QTest::newRow("producto") << QStringLiteral("/api/productos") << producto(QStringLiteral("Una vez"))
                                  << QStringLiteral("SELECT COUNT(*) FROM productos WHERE id_negocio = ") + n;
    }
    void claveVencidaNoSeRepite()
    {
        QFETCH(QString, ruta);
        QFETCH(QJsonObject, cuerpo);
        QFETCH(QString, conteo);
        Reloj &reloj = srv_->servidor().servicios().reloj;
        reloj.fijar(QDateTime::currentDateTimeUtc());
        const QByteArray clave = claveDel(reloj.segundos(), "1a2b");
        const RespuestaHttp primera = http_->post(ruta, cuerpo, entrar(), clave);
        QVERIFY2(primera.status == 200 || primera.status == 201, primera.cuerpo.constData());
        const qint64 hechas = contar(conteo);

        reloj.avanzar(vigencia() - 60);
        const RespuestaHttp repetida = http_->post(ruta, cuerpo, entrar(), clave);
        QCOMPARE(repetida.status, primera.status);
        QCOMPARE(repetida.json, primera.json);

        reloj.avanzar(120);
        const RespuestaHttp tarde = http_->post(ruta, cuerpo, entrar(), clave);
        QCOMPARE(tarde.status, 409);
        QCOMPARE(tarde.json.value(QStringLiteral("clave_vencida")), QJsonValue(true));
        QVERIFY2(tarde.json.value(QStringLiteral("mensaje")).toString().contains(QStringLiteral("Verifica si la operación quedó registrada")),
                 tarde.cuerpo.constData());
        QCOMPARE(contar(conteo), hechas);
        // The refusal holds nothing: the record is gone and stays gone.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM idempotencia WHERE clave = '%1'").arg(QString::fromLatin1(clave))), 0);
        QCOMPARE(http_->post(ruta, cuerpo, entrar(), clave).status, 409);
        QCOMPARE(contar(conteo), hechas);
        reloj.soltar();
    }

    // The key's moment is the server's clock as the client knows it. A workstation that dated its
    // keys by its own clock, ten days behind, would be refused at once (nothing written); dated a
    // little ahead (the client's estimate of this clock), the key is kept from that moment, so it
    // is replayed, never purged before it would be refused.
    void momentoDeLaClave()
    {
        Reloj &reloj = srv_->servidor().servicios().reloj;
        reloj.fijar(QDateTime::currentDateTimeUtc());
        const qint64 antes = contar(QStringLiteral("SELECT COUNT(*) FROM productos WHERE nombre = 'Desfase'"));
        const RespuestaHttp atrasada = http_->post(QStringLiteral("/api/productos"), producto(QStringLiteral("Desfase")), entrar(),
                                                   claveDel(reloj.segundos() - 10 * 24 * 3600, "ab"));
        QCOMPARE(atrasada.status, 409);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM productos WHERE nombre = 'Desfase'")), antes);

        const QByteArray adelantada = claveDel(reloj.segundos() + 3600, "cd");
        const RespuestaHttp primera = http_->post(QStringLiteral("/api/productos"), producto(QStringLiteral("Desfase")), entrar(), adelantada);
        QCOMPARE(primera.status, 201);
        reloj.avanzar(vigencia() + 1800);
        const RespuestaHttp otra = http_->post(QStringLiteral("/api/productos"), producto(QStringLiteral("Desfase")), entrar(), adelantada);
        QCOMPARE(otra.status, 201);
        QCOMPARE(otra.json.value(QStringLiteral("id_producto")), primera.json.value(QStringLiteral("id_producto")));
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM productos WHERE nombre = 'Desfase'")), antes + 1);
        // Keys of another form carry no moment, whatever digits they hold.
        QCOMPARE(http_->post(QStringLiteral("/api/productos"), producto(QStringLiteral("Sin momento")), entrar(), "fe-1-abc").status, 201);
        reloj.soltar();
    }

    // The real program dies between the effect and the answer (before its commit, and after it);
    // started again on the same database, the retry with the same key yields exactly one customer.
    void caidaEntreEfectoYRespuesta_data()
    {
        QTest::addColumn<QString>("punto");
        QTest::newRow("antes de confirmar") << QStringLiteral("before-commit");
        QTest::newRow("despues de confirmar") << QStringLiteral("after-commit");
    }
    void caidaEntreEfectoYRespuesta()
    {
        QFETCH(QString, punto);
        QTemporaryDir dir;
        const QString base = ServidorPrueba::nuevaBase(motor_, dir.path());
        QVERIFY(!base.isEmpty());
        ServidorHijo hijo;
        QVERIFY2(hijo.iniciar(base, dir.path(), {QStringLiteral("ORVANE_TEST_ABORT=") + punto}), qPrintable(hijo.salida()));
        ClienteHttp http(hijo.url());
        const NegocioPrueba n = registrarNegocio(http, QStringLiteral("caida"));
        QVERIFY(n.idNegocio > 0);
        const QJsonObject cuerpo{{QStringLiteral("identificacion"), QStringLiteral("1017000111")}, {QStringLiteral("nombre"), QStringLiteral("Caída")}};

        const RespuestaHttp perdida = http.post(QStringLiteral("/api/clientes"), cuerpo, n.access, "caida-1");
        QCOMPARE(perdida.status, 0);   // no answer: the process ended
        QVERIFY(hijo.esperarFin());

        QVERIFY2(hijo.iniciar(base, dir.path()), qPrintable(hijo.salida()));
        ClienteHttp otra(hijo.url());
        const RespuestaHttp r = otra.post(QStringLiteral("/api/clientes"), cuerpo, n.access, "caida-1");
        QCOMPARE(r.status, 201);
        const RespuestaHttp lista = otra.get(QStringLiteral("/api/clientes/%1").arg(n.idNegocio), n.access);
        QCOMPARE(lista.json.value(QStringLiteral("total")).toInteger(), 1);
        QCOMPARE(otra.post(QStringLiteral("/api/clientes"), cuerpo, n.access, "caida-1").json.value(QStringLiteral("id_cliente")),
                 r.json.value(QStringLiteral("id_cliente")));
        hijo.detener();
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaIdempotencia>(argc, argv);
}

#include "tst_idempotencia.moc"
