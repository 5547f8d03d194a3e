// Idempotency keys over real HTTP: the key's scope is the route and its ids (not the literal
// path), a refusal leaves the key free for a corrected body, a route may demand a key, records
// expire after the setting and are purged, and a crash between the effect and the answer (the
// real program, killed by its test switch and started again on the same database) never yields
// a second effect on retry. Runs on SQLite, and again on PostgreSQL when available.
#include "suite_servidor.h"
#include "core/base_datos.h"
#include "core/servicios.h"

#include <QJsonArray>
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

private slots:
    void initTestCase()
    {
        iniciar({{QStringLiteral("idema")}});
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

    // Keys live for the setting's time (24 h by default), then the same key is new and old
    // records are purged.
    void vencimientoYPurga()
    {
        Reloj &reloj = srv_->servidor().servicios().reloj;
        reloj.fijar(QDateTime::currentDateTimeUtc());
        QCOMPARE(http_->post(QStringLiteral("/api/productos"), producto(QStringLiteral("Vence A")), entrar(), "vence-1").status, 201);
        reloj.avanzar(23 * 3600);
        QCOMPARE(http_->post(QStringLiteral("/api/productos"), producto(QStringLiteral("Vence B")), entrar(), "vence-1").status, 422);
        reloj.avanzar(2 * 3600);
        QCOMPARE(http_->post(QStringLiteral("/api/productos"), producto(QStringLiteral("Vence B")), entrar(), "vence-1").status, 201);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM productos WHERE nombre LIKE 'Vence %'")), 2);
        // Every record of a day ago is gone; the one just written stays.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM idempotencia WHERE creado_en <= %1").arg(reloj.segundos() - 24 * 3600)), 0);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM idempotencia WHERE clave = 'vence-1'")), 1);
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
