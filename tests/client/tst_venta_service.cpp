// The sales service against a scripted server: what each answer becomes (statuses, texts, bodies
// that are not objects), the bodies and paths as sent, and the idempotency key of every write.
#include "apoyo_pantallas.h"
#include "apoyo_servicios.h"

#include "services/venta_service.h"
#include "utils/constantes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

// Each test function runs between abrirServidor() and cerrarServidor(). It sets respuesta_ to the
// scripted answer, waits for the service coroutine with esperar(), and then reads
// srv_->peticiones() to see the path, headers and body that were sent.
class TstVentaService : public SuiteServicio {
    Q_OBJECT
private slots:
    // fallo_ holds the reason when iniciar fails, and becomes the message of the failed check.
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("servicio_ventas")), qPrintable(fallo_)); }
    void cleanupTestCase() { terminar(); }
    void init() { abrirServidor(); }
    void cleanup() { cerrarServidor(); }

    void previsualizar_data()
    {
        // Adds the status and cuerpo columns that every row below fills first.
        columnasRespuesta();
        QTest::addColumn<bool>("hayVista");
        QTest::addColumn<QString>("rechazo");
        // 95000 pesos and 5000 pesos must come back as centavos. The non-object 3 in "retenciones"
        // is dropped, leaving one entry.
        QTest::newRow("200") << 200 << QByteArray(R"({"total_final": 95000, "valor_retencion": 5000, "retenciones": [{"tipo": "fuente", "concepto": "compras"}, 3]})")
                             << true << "";
        // A 200 whose body is a list gives no preview and no refusal text.
        QTest::newRow("200 con una lista") << 200 << QByteArray("[1]") << false << "";
        // The 400's "mensaje" becomes the refusal.
        QTest::newRow("400 con texto") << 400 << QByteArray(R"({"mensaje": "El producto «Arroz» está inactivo"})") << false
                                       << "El producto «Arroz» está inactivo";
        // On 422 the text is taken from "error" instead.
        QTest::newRow("422 con error") << 422 << QByteArray(R"({"error": "requiere una orden"})") << false << "requiere una orden";
        // A 500's message is not passed on as a refusal, so rechazo stays empty.
        QTest::newRow("500") << 500 << QByteArray(R"({"mensaje": "fallo interno"})") << false << "";
        QTest::newRow("HTML") << 502 << QByteArray("<html>") << false << "";
    }
    void previsualizar()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(bool, hayVista);
        QFETCH(QString, rechazo);
        respuesta_ = con(status, cuerpo);
        const QList<LineaCarrito> lineas = {LineaCarrito::fromJson({{"tipo_item", "producto"}, {"id_producto", 4}, {"cantidad", 2},
                                                                   {"precio_unitario", 50000}, {"total_linea", 100000}, {"nombre", "Silla"}})};
        // Business 7, no customer (sent as null id_cliente), and the "servicios" concept.
        const QJsonObject cuerpoPedido = SolicitudPrevisualizacion{7, std::nullopt, QStringLiteral("servicios"), lineas}.toJson();
        const Previsualizacion p = esperar(VentaService::previsualizar(cuerpoPedido));
        QCOMPARE(p.vista.has_value(), hayVista);
        QCOMPARE(p.rechazo, rechazo);
        if (hayVista) {
            // 95000 pesos is 9,500,000 centavos. valor_reteica, absent from the body, reads 0.
            QCOMPARE(p.vista->totalFinal()->centavos(), 9500000);
            QCOMPARE(p.vista->valorRetencion().centavos(), 500000);
            QCOMPARE(p.vista->valorReteica().centavos(), 0);
            QCOMPARE(p.vista->retenciones().size(), 1);
        }
        const PeticionSimulada &pet = srv_->peticiones().first();
        QCOMPARE(pet.ruta, QByteArray("/api/ventas/previsualizar"));
        // A preview writes nothing, so it carries no Idempotency-Key.
        QVERIFY(!pet.tiene("Idempotency-Key"));
        const QJsonObject enviado = QJsonDocument::fromJson(pet.cuerpo).object();
        QCOMPARE(enviado.value("id_negocio"), QJsonValue(7));
        QVERIFY(enviado.value("id_cliente").isNull());
        QCOMPARE(enviado.value("concepto_retencion"), QJsonValue("servicios"));
        // keys() is sorted. The line's nombre is not sent, while es_menudeo and iva_rate are,
        // although the input line had neither.
        QCOMPARE(enviado.value("productos").toArray().first().toObject().keys(),
                 (QStringList{"cantidad", "es_menudeo", "id_producto", "iva_rate", "precio_unitario", "tipo_item", "total_linea"}));
        // The optional-returning form must agree with previsualizar on whether a view exists.
        QCOMPARE(esperar(VentaService::previsualizarVenta(cuerpoPedido)).has_value(), hayVista);
    }

    void registrar_data()
    {
        columnasRespuesta();
        QTest::addColumn<bool>("exito");
        QTest::addColumn<QString>("mensaje");    // "<none>": no text
        QTest::addColumn<bool>("requiereCaja");
        QTest::addColumn<bool>("clienteIncompleto");
        // 201 with only the sale counts as success, with no message text.
        QTest::newRow("201 solo con la venta") << 201 << QByteArray(R"({"venta": {"id_venta": 9}})") << true << "<none>" << false << false;
        // The HTTP status decides: a 200 is success even when the body says "success": false.
        QTest::newRow("200 aunque diga que no") << 200 << QByteArray(R"({"success": false})") << true << "<none>" << false << false;
        QTest::newRow("409 con mensaje") << 409 << QByteArray(R"({"mensaje": "Stock insuficiente"})") << false << "Stock insuficiente" << false
                                         << false;
        // Without a text, the fixed "Error en la transacción" is used, and requiere_caja is still
        // read from the body.
        QTest::newRow("400 caja cerrada sin texto") << 400 << QByteArray(R"({"requiere_caja": true})") << false << "Error en la transacción"
                                                    << true << false;
        QTest::newRow("422 cliente incompleto") << 422 << QByteArray(R"({"error": "Falta el correo", "cliente_incompleto": true})") << false
                                                << "Falta el correo" << false << true;
        // A body that is not JSON gives the connection-error text with its HTTP status.
        QTest::newRow("502 HTML") << 502 << QByteArray("<html>") << false
                                  << "Error de conexión con el servidor: la respuesta del servidor no es válida (HTTP 502)" << false << false;
        // A list body is also an invalid answer, even with 200.
        QTest::newRow("200 con una lista") << 200 << QByteArray("[]") << false
                                           << "Error de conexión con el servidor: la respuesta del servidor no es válida (HTTP 200)" << false
                                           << false;
    }
    void registrar()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(bool, exito);
        QFETCH(QString, mensaje);
        QFETCH(bool, requiereCaja);
        QFETCH(bool, clienteIncompleto);
        respuesta_ = con(status, cuerpo);
        const ResultadoCobro r = esperar(VentaService::registrarVenta({{"id_negocio", 7}}, QStringLiteral("fe-1-1a")));
        QCOMPARE(r.success, exito);
        QCOMPARE(r.mensaje.value_or(QStringLiteral("<none>")), mensaje);
        QCOMPARE(r.requiereCaja, requiereCaja);
        QCOMPARE(r.clienteIncompleto, clienteIncompleto);
        // Only the 201 row carries a sale object to read.
        if (status == 201)
            QCOMPARE(r.venta->value("id_venta"), QJsonValue(9));
        // The charge's own key travels as it is: the service makes none, so a repeated call with
        // the same key is the same attempt.
        esperar(VentaService::registrarVenta({{"id_negocio", 7}}, QStringLiteral("fe-1-1a")));
        QCOMPARE(srv_->peticiones().at(0).cabecera("Idempotency-Key"), QByteArray("fe-1-1a"));
        QCOMPARE(srv_->peticiones().at(1).cabecera("Idempotency-Key"), QByteArray("fe-1-1a"));
        QCOMPARE(srv_->peticiones().at(0).ruta, QByteArray("/api/ventas/registrar"));
        // A new key also passes through unchanged.
        esperar(VentaService::registrarVenta({{"id_negocio", 7}}, QStringLiteral("fe-1-2a")));
        QCOMPARE(srv_->peticiones().at(2).cabecera("Idempotency-Key"), QByteArray("fe-1-2a"));
    }

    void sinConexion()
    {
        // An address where the calls below are expected to find no server, so each takes its
        // network-failure path.
        constantes::fijarDireccionServidor(QStringLiteral("http://127.0.0.1:1"));
        QVERIFY(esperar(VentaService::registrarVenta({}, QStringLiteral("fe-1-3a"))).mensaje->startsWith(QStringLiteral("Error de conexión con el servidor: ")));
        QVERIFY(!esperar(VentaService::previsualizarVenta({})).has_value());
        QVERIFY(!esperar(VentaService::fetchCuentasPorCobrar(3)).has_value());
        QVERIFY(!esperar(VentaService::fetchHistorialAbonos(3)).has_value());
        const ResultadoServicio a = esperar(VentaService::registrarAbono(3, QStringLiteral("Efectivo"), Dinero::pesos(1000), QStringLiteral("fe-2-1a")));
        QVERIFY(!a.exito());
        // Payments use a shorter prefix, "Error de conexión: ", than sales do.
        QVERIFY(a.valor("error").toString().startsWith(QStringLiteral("Error de conexión: ")));
        const PaginaLista h = esperar(VentaService::fetchHistorialVentasPaginado(3, 1, QString(), QStringLiteral("fecha"), false));
        QVERIFY(h.error);
        // errorRed true marks a network failure; the HTTP 500 in historial gives false.
        QCOMPARE(h.errorRed, std::optional<bool>(true));
    }

    void abono_data()
    {
        columnasRespuesta();
        QTest::addColumn<bool>("exito");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("texto");
        // With no "mensaje" from the server, the default success text fills that key.
        QTest::newRow("200 sin texto") << 200 << QByteArray(R"({"success": true, "nuevo_saldo": 4000})") << true << "mensaje"
                                       << "Abono registrado con éxito";
        QTest::newRow("200 con texto") << 200 << QByteArray(R"({"success": true, "mensaje": "Listo", "nuevo_saldo": 0})") << true << "mensaje"
                                       << "Listo";
        // On a 200, "success": false makes the payment fail with the default error text.
        QTest::newRow("200 que dice que no") << 200 << QByteArray(R"({"success": false})") << false << "error" << "No se pudo registrar el abono";
        // Only 200 is taken as a recorded payment; 201 is refused.
        QTest::newRow("201 no es un abono") << 201 << QByteArray(R"({"success": true})") << false << "error" << "No se pudo registrar el abono";
        QTest::newRow("400 con error") << 400 << QByteArray(R"({"error": "El monto supera el saldo"})") << false << "error"
                                       << "El monto supera el saldo";
    }
    void abono()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(bool, exito);
        QFETCH(QString, clave);
        QFETCH(QString, texto);
        respuesta_ = con(status, cuerpo);
        // 250050 centavos must be sent as the amount 2500.5.
        const ResultadoServicio r = esperar(VentaService::registrarAbono(12, QStringLiteral("Transferencia"), Dinero::centavos(250050), QStringLiteral("fe-2-2a")));
        QCOMPARE(r.exito(), exito);
        QCOMPARE(r.valor(clave).toString(), texto);
        if (exito)
            QVERIFY(r.contiene("nuevo_saldo"));
        const PeticionSimulada &p = srv_->peticiones().first();
        QCOMPARE(p.ruta, QByteArray("/api/ventas/cobrar"));
        QCOMPARE(p.cabecera("Idempotency-Key"), QByteArray("fe-2-2a"));
        // The body is exactly these three keys.
        QCOMPARE(QJsonDocument::fromJson(p.cuerpo).object(),
                 (QJsonObject{{"id_cxc", 12}, {"monto", 2500.5}, {"metodo_pago", "Transferencia"}}));
    }

    void listas()
    {
        respuesta_ = con(200, R"([{"id_cxc": 1}])");
        QCOMPARE(esperar(VentaService::fetchCuentasPorCobrar(3))->size(), 1);
        QCOMPARE(srv_->peticiones().last().ruta, QByteArray("/api/ventas/cxc/3"));
        // A "null" body gives no list at all, rather than an empty one.
        respuesta_ = con(200, "null");
        QVERIFY(!esperar(VentaService::fetchCuentasPorCobrar(3)).has_value());
        respuesta_ = con(404, R"({"error": "no"})");
        QVERIFY(!esperar(VentaService::fetchHistorialAbonos(5)).has_value());   // a failure, never an empty history
        QCOMPARE(srv_->peticiones().last().ruta, QByteArray("/api/ventas/cxc/abonos/5"));
        respuesta_ = con(200, R"([{"monto": 1000}, {"monto": 2000}])");
        QCOMPARE(esperar(VentaService::fetchHistorialAbonos(5))->size(), 2);
    }

    void historial()
    {
        // p.cuerpo keeps the raw body, so resumen_hoy stays available to the history screen.
        respuesta_ = con(200, R"({"items": [{"id_venta": 1}], "total": 1, "page": 1, "per_page": 50, "total_pages": 1, "resumen_hoy": {"cantidad": 1, "total": 5000}})");
        const PaginaLista p = esperar(VentaService::fetchHistorialVentasPaginado(3, 2, QStringLiteral("José Pérez"), QStringLiteral("fecha"), false));
        QVERIFY(!p.error);
        QCOMPARE(p.cuerpo.value("resumen_hoy").toObject().value("total"), QJsonValue(5000));
        QCOMPARE(srv_->peticiones().last().ruta,
                 QByteArray("/api/ventas/historial/3?page=2&per_page=50&search=Jos%C3%A9%20P%C3%A9rez&sort_by=fecha&ascending=false"));
        esperar(VentaService::fetchHistorialVentasPaginado(3, 1, QString(), QStringLiteral("total"), true));
        // An empty search is still sent as "search=", and ascending true is written as "true".
        QCOMPARE(srv_->peticiones().last().ruta, QByteArray("/api/ventas/historial/3?page=1&per_page=50&search=&sort_by=total&ascending=true"));
        respuesta_ = con(500, R"({"error": "x"})");
        const PaginaLista f = esperar(VentaService::fetchHistorialVentasPaginado(3, 1, QString(), QStringLiteral("fecha"), false));
        QVERIFY(f.error);
        // An HTTP error is not a network one. The status is kept, per_page is still 50 and
        // totalPages is 0.
        QCOMPARE(f.errorRed, std::optional<bool>(false));
        QCOMPARE(f.status, 500);
        QCOMPARE(f.perPage, 50);
        QCOMPARE(f.totalPages, 0);
    }
};

QTEST_MAIN(TstVentaService)
#include "tst_venta_service.moc"
