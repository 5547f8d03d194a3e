// The orders service against a scripted server: how each write reads success and its text from
// the status and the body, what the invoicing result carries (only the JSON true counts as a
// flag), the history's two failures, and a fresh idempotency key for every invoicing.
#include "apoyo_cliente.h"
#include "apoyo_guion.h"

#include "services/orden_servicio_service.h"

#include <QtTest>

// Each test stores the reply it wants in respuesta_ and then calls the orders service. The
// scripted server hands that reply back for every request. The checks then read what the service
// made of the status and the body.
class TstOrdenServicioService : public QObject {
    Q_OBJECT
    EscenarioGuion e_;
    // This is the reply the scripted server gives to any request. The handler captures this, so
    // assigning the field before a call changes the next reply without restarting the server.
    RespuestaSimulada respuesta_;

private slots:
    void initTestCase()
    {
        // The handler ignores the request it receives and returns whatever respuesta_ holds at the
        // moment it is called.
        e_.iniciar(QStringLiteral("orden_servicio_service"), [this](const PeticionSimulada &) { return respuesta_; });
    }
    // init() and cleanup() run around every data row as well as every test function, so each row
    // gets a freshly opened window.
    void init() { e_.abrirVentana(); }
    void cleanup() { e_.cerrar(); }

    // Each row gives the operation, the reply's status and body, and the expected success. The
    // mensaje column is the text the result must start with; an empty mensaje means the result
    // must carry no "mensaje" key at all.
    void escrituras_data()
    {
        QTest::addColumn<QString>("operacion");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<bool>("exito");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("registrada sin texto") << "registrar" << 201 << QByteArray("{\"id_orden\":9,\"codigo_comercial\":\"OS-0009\"}") << true << "";
        // The failure text can come from the body's "mensaje" key, as here, or from its "error"
        // key, as in the next row.
        QTest::newRow("registro rechazado") << "registrar" << 422 << QByteArray("{\"mensaje\":\"Cliente inactivo\"}") << false << "Cliente inactivo";
        QTest::newRow("registro con error") << "registrar" << 400 << QByteArray("{\"error\":\"Faltan líneas\"}") << false << "Faltan líneas";
        QTest::newRow("estado: success false") << "estado" << 200 << QByteArray("{\"success\":false,\"mensaje\":\"No puede\"}") << false << "No puede";
        // For the state change a 200 alone is not success: without success true the result fails,
        // and with no message in the body the generic text is used.
        QTest::newRow("estado: 200 vacío") << "estado" << 200 << QByteArray("{}") << false << "Error en la transacción";
        QTest::newRow("estado aceptado") << "estado" << 200 << QByteArray("{\"success\":true,\"mensaje\":\"Orden marcada como programada\"}") << true
                                         << "Orden marcada como programada";
        // A body that is not a JSON object is read as a connection error even with a 200. Only the
        // prefix is compared, so whatever follows the colon is not checked.
        QTest::newRow("anular: no es objeto") << "anular" << 200 << QByteArray("[]") << false << "Error de conexión con el servidor: ";
        // An update that succeeds carries no message; the nested order object is passed through
        // and checked below.
        QTest::newRow("actualizada") << "actualizar" << 200 << QByteArray("{\"success\":true,\"orden\":{\"codigo_comercial\":\"OS-0002\"}}") << true << "";
    }
    void escrituras()
    {
        QFETCH(QString, operacion);
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(bool, exito);
        QFETCH(QString, mensaje);
        // The reply is set before the call, so the scripted server answers the coming request with
        // this row's status and body.
        respuesta_ = ServidorSimulado::json(status, cuerpo);
        ResultadoServicio r;
        // Whichever branch matches assigns the result; the final else serves "anular" and any
        // other name.
        if (operacion == QStringLiteral("registrar"))
            r = esperar(OrdenServicioService::registrarOrden({{QStringLiteral("id_cliente"), 1}}, QStringLiteral("fe-4-1a")));
        else if (operacion == QStringLiteral("actualizar"))
            r = esperar(OrdenServicioService::actualizarOrden(3, {{QStringLiteral("id_cliente"), 1}}));
        else if (operacion == QStringLiteral("estado"))
            r = esperar(OrdenServicioService::cambiarEstado(3, QStringLiteral("programada")));
        else
            r = esperar(OrdenServicioService::anularOrden(3));
        QCOMPARE(r.exito(), exito);
        // With an empty expected text, the message key must be absent rather than empty; the
        // actual text is printed when the check fails.
        if (mensaje.isEmpty())
            QVERIFY2(!r.contiene(QStringLiteral("mensaje")), qPrintable(r.texto()));
        else
            QVERIFY2(r.texto().startsWith(mensaje), qPrintable(r.texto()));
        // The commercial code from the body is only reachable on the successful registration row.
        if (operacion == QStringLiteral("registrar") && exito)
            QCOMPARE(r.valor(QStringLiteral("codigo_comercial")).toString(), QStringLiteral("OS-0009"));
        // For an update, the result exposes the body's "orden" object as a value, with its own
        // keys inside.
        if (operacion == QStringLiteral("actualizar"))
            QCOMPARE(r.valor(QStringLiteral("orden")).toObject().value(QStringLiteral("codigo_comercial")).toString(), QStringLiteral("OS-0002"));
    }

    // caja is the expected requiereCaja flag. ventaGenerada says whether idVentaGenerada must hold
    // a JSON number.
    void facturacion_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<bool>("exito");
        QTest::addColumn<bool>("caja");
        QTest::addColumn<bool>("ventaGenerada");
        QTest::newRow("facturada") << 201 << QByteArray("{\"success\":true,\"venta\":{\"codigo_comercial\":\"VEN-000010\"}}") << true << false << false;
        QTest::newRow("caja cerrada") << 409 << QByteArray("{\"requiere_caja\":true,\"mensaje\":\"Abre tu caja\"}") << false << true << false;
        // The string "true" does not count: only a JSON boolean true sets requiereCaja.
        QTest::newRow("caja como texto") << 409 << QByteArray("{\"requiere_caja\":\"true\"}") << false << false << false;
        // A 409 that names an earlier sale fails, but carries that sale's id and code.
        QTest::newRow("ya facturada") << 409 << QByteArray("{\"id_venta_generada\":4,\"codigo_venta_generada\":\"VEN-000004\"}") << false << false << true;
    }
    void facturacion()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(bool, exito);
        QFETCH(bool, caja);
        QFETCH(bool, ventaGenerada);
        respuesta_ = ServidorSimulado::json(status, cuerpo);
        // The idempotency key is passed in by the caller; this row's key plays no part in the
        // checks.
        const ResultadoCobro r = esperar(OrdenServicioService::facturarOrden(3, {{QStringLiteral("tipo_venta"), QStringLiteral("Contado")}}, QStringLiteral("fe-4-2a")));
        QCOMPARE(r.success, exito);
        QCOMPARE(r.requiereCaja, caja);
        // isDouble is true only when the body held a number for id_venta_generada. It is false
        // when the key is absent, as in the first three rows.
        QCOMPARE(r.idVentaGenerada.isDouble(), ventaGenerada);
        if (ventaGenerada)
            QCOMPARE(r.codigoVentaGenerada.toString(), QStringLiteral("VEN-000004"));
        // venta is dereferenced only on success rows, the only rows whose body carries a "venta"
        // object.
        if (exito)
            QCOMPARE(r.venta->value(QStringLiteral("codigo_comercial")).toString(), QStringLiteral("VEN-000010"));
    }

    // The invoicing carries the key it is given and makes none: the same attempt twice carries
    // the same key with the same body, and a new attempt its own.
    void clavePorIntento()
    {
        // All three attempts get the same 409. The reply does not matter here; only the recorded
        // requests are inspected.
        respuesta_ = ServidorSimulado::json(409, "{\"requiere_caja\":true}");
        // Requests logged by earlier tests are counted first, so this test's three requests are
        // found by offset from antes.
        const int antes = e_.guion->peticiones().size();
        // The first two keys are identical on purpose, standing for the same attempt sent twice.
        for (const char *clave : {"fe-5-1a", "fe-5-1a", "fe-5-2a"})
            esperar(OrdenServicioService::facturarOrden(3, {{QStringLiteral("tipo_venta"), QStringLiteral("Contado")}}, QString::fromLatin1(clave)));
        const QList<PeticionSimulada> &p = e_.guion->peticiones();
        QCOMPARE(p.size(), antes + 3);
        // The order id 3 given to facturarOrden ends up in the path.
        QCOMPARE(p.at(antes).ruta, QByteArray("/api/ordenes-servicio/3/facturar"));
        QCOMPARE(p.at(antes).cabecera("idempotency-key"), QByteArray("fe-5-1a"));
        QCOMPARE(p.at(antes + 1).cabecera("idempotency-key"), QByteArray("fe-5-1a"));
        QCOMPARE(p.at(antes + 2).cabecera("idempotency-key"), QByteArray("fe-5-2a"));
        // The repeated attempt must also send a byte-for-byte identical body.
        QCOMPARE(p.at(antes).cuerpo, p.at(antes + 1).cuerpo);
    }

    // red is the expected errorRed value: a 500 is a server failure, while a 200 whose body is a
    // list is reported as a network-type failure.
    void historialFallido_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<bool>("red");
        QTest::newRow("error del servidor") << 500 << QByteArray("{\"mensaje\":\"falló\"}") << false;
        QTest::newRow("200 con una lista") << 200 << QByteArray("[]") << true;
    }
    void historialFallido()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(bool, red);
        respuesta_ = ServidorSimulado::json(status, cuerpo);
        // This asks for page 1 of order 4's history, sorted by fecha, not ascending.
        const PaginaLista p = esperar(OrdenServicioService::fetchHistorialPaginado(4, 1, QStringLiteral("fecha"), false));
        QVERIFY(p.error);
        // errorRed is an optional and must hold a value in both rows, not stay empty.
        QCOMPARE(p.errorRed, std::optional<bool>(red));
        QVERIFY(p.items.isEmpty());
        // The HTTP status is checked only on the server-error row.
        if (!red)
            QCOMPARE(p.status, 500);
        // Even with no filters, the query keeps an empty search and estado at the end.
        QVERIFY(e_.guion->peticiones().last().ruta.endsWith("page=1&per_page=50&search=&sort_by=fecha&ascending=false&estado="));
    }
};

// QTEST_MAIN creates the application object and runs the private slots in declaration order.
QTEST_MAIN(TstOrdenServicioService)
#include "tst_orden_servicio_service.moc"
