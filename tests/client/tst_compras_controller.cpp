// The purchase entry's controller without any widget, against a scripted server: the figures of a
// purchase typed through the item editor (IVA out of the cost, a discount that lowers the IVA in
// proportion, freight, the withholding on the discounted amount, to the cent) and the body it
// sends; what stops a registration; a registration whose answer is lost, retried with the same key
// and the same body (also on credit with the clock moved) so the server makes one purchase, and a
// corrected one that is a new write; and the lookup of a restored line's product (a failed read is
// a failure with its text, never "not found"). And the purchase return's controller: its reads
// (a failure is said, a retry brings what is left to return), the quantities chosen, what stops a
// registration, its estimate and the key of its sends.
#include "apoyo_servicios.h"
#include "servidor_simulado.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/compras_controller.h"
#include "providers/devolucion_compra_controller.h"
#include "utils/constantes.h"
#include "utils/reloj.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

namespace {
const QJsonObject kProveedor{{"id_proveedor", 7}, {"nombre_empresa", "DISTRIBUIDORA ANDINA DE MATERIALES Y FERRETERÍA DEL NORTE SAS"}, {"nit", "900700800"}};
const QJsonObject kCemento{{"id_producto", 11}, {"nombre", "Cemento gris 50 kg"}, {"iva_rate", 0.19}, {"precio_venta", 36000}};

// A signed-in scope (business 4, user 1), a scripted server and a controller over them. The
// server keeps the purchases it made by key and replays a known key, as the real one does; it
// can lose the answer of the next registration (the purchase is made, the answer is cut).
struct Banco {
    ServidorSimulado srv;
    AmbitoRaiz ambito;
    std::unique_ptr<ComprasController> c;
    QHash<QByteArray, QByteArray> compras;   // key -> body
    bool perderRespuesta = false;
    std::optional<RespuestaSimulada> productos;   // nothing: the catalogue answers with kCemento

    Banco()
    {
        constantes::fijarDireccionServidor(srv.url());
        ambito.auth().setUsuario(UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "administrador"}}));
        srv.responder([this](const PeticionSimulada &p) {
            if (p.metodo == "POST" && p.ruta == "/api/compras/registro") {
                const QByteArray clave = p.cabecera("idempotency-key");
                if (!compras.contains(clave))
                    compras.insert(clave, p.cuerpo);
                if (std::exchange(perderRespuesta, false))
                    return ServidorSimulado::json(201, R"({"success":tr)");
                return ServidorSimulado::json(201, QByteArray(R"({"success":true,"codigo":"COM-)") + QByteArray::number(compras.size()) + R"("})");
            }
            if (p.ruta.startsWith("/api/productos/inventario/4"))
                return productos.value_or(ServidorSimulado::json(
                    200, QJsonDocument(QJsonObject{{"items", QJsonArray{kCemento}}, {"total", 1}, {"total_pages", 1}}).toJson()));
            return ServidorSimulado::json(404, R"({"error":"no"})");
        });
        c = std::make_unique<ComprasController>(ambito);
    }

    // A line typed in the editor.
    void agregar(const QJsonObject &producto, const QString &cantidad, const QString &costo, bool conIva = true)
    {
        c->iniciarEdicion(producto);
        c->setCantidadEditor(cantidad);
        c->setCostoEditor(costo);
        c->setIvaEditor(conIva);
        c->agregarCarrito();
    }
    // A purchase ready to register: one line of 3 × 10.000 before IVA, the supplier, the invoice.
    void completa(const QString &factura)
    {
        agregar(kCemento, QStringLiteral("3"), QStringLiteral("10.000"));
        c->elegirProveedor(kProveedor);
        c->setFactura(factura);
    }
};
}

class TstComprasController : public SuiteServicio {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("compras_controller")), qPrintable(fallo_)); }
    void init() { ComprasController::borradores().clear(); }
    void cleanup() { reloj::fijar(std::nullopt); }
    void cleanupTestCase() { terminar(); }

    // The figures of lines typed in the editor, to the cent, and the same figures in the body.
    void totales_data()
    {
        QTest::addColumn<QStringList>("cantidades");
        QTest::addColumn<QStringList>("costos");
        QTest::addColumn<bool>("conIva");
        QTest::addColumn<QString>("descuento");
        QTest::addColumn<QString>("flete");
        QTest::addColumn<double>("retencion");   // percent; 0: not applied
        QTest::addColumn<QList<qint64>>("centavos");   // subtotal, IVA, withholding, total
        QTest::newRow("IVA del costo, retención 2,5 %") << QStringList{"3"} << QStringList{"10.000"} << true << "0" << "0" << 2.5
                                                       << QList<qint64>{3000000, 570000, 75000, 3495000};
        // 8.403,36 + 19 % is 9.999,9984: 10.000,00 a unit. The discount lowers the IVA in
        // proportion; the 3,5 % is on the discounted amount.
        QTest::newRow("descuento, flete y retención 3,5 %") << QStringList{"2"} << QStringList{"8.403,36"} << true << "1.000" << "2.500" << 3.5
                                                          << QList<qint64>{1680672, 300328, 55324, 2075676};
        QTest::newRow("sin IVA, cantidad con decimales") << QStringList{"1,5", "2"} << QStringList{"1.000", "250,50"} << false << "" << "" << 0.0
                                                        << QList<qint64>{200100, 0, 0, 200100};
    }
    void totales()
    {
        QFETCH(QStringList, cantidades);
        QFETCH(QStringList, costos);
        QFETCH(bool, conIva);
        QFETCH(QString, descuento);
        QFETCH(QString, flete);
        QFETCH(double, retencion);
        QFETCH(QList<qint64>, centavos);
        Banco b;
        for (int i = 0; i < cantidades.size(); ++i)
            b.agregar(kCemento, cantidades.at(i), costos.at(i), conIva);
        b.c->setDescuento(descuento);
        b.c->setFlete(flete);
        b.c->setRetencion(retencion > 0);
        if (retencion > 0)
            b.c->setPorcentajeRetencion(retencion);
        const calculo_compra::Totales t = b.c->totales();
        QCOMPARE(t.subtotal, Dinero::centavos(centavos.at(0)));
        QCOMPARE(t.iva, Dinero::centavos(centavos.at(1)));
        QCOMPARE(t.retencion, Dinero::centavos(centavos.at(2)));
        QCOMPARE(t.total, Dinero::centavos(centavos.at(3)));
        const QJsonObject s = b.c->solicitud(QDateTime::currentDateTime());
        QCOMPARE(Dinero::desdeJson(s.value("subtotal")).value_or(Dinero()), Dinero::centavos(centavos.at(0)));
        QCOMPARE(Dinero::desdeJson(s.value("impuesto_iva")).value_or(Dinero()), Dinero::centavos(centavos.at(1)));
        QCOMPARE(Dinero::desdeJson(s.value("retencion_fuente")).value_or(Dinero()), Dinero::centavos(centavos.at(2)));
        QCOMPARE(Dinero::desdeJson(s.value("total_final")).value_or(Dinero()), Dinero::centavos(centavos.at(3)));
        QCOMPARE(s.value("productos").toArray().size(), cantidades.size());
        QCOMPARE(s.value("productos").toArray().first().toObject().value("aplica_iva").toBool(), conIva);
    }

    // The editor: cost and price give the margin, the margin gives the price; a product opened
    // next starts from its own figures, never the margin typed for the one before.
    void editor()
    {
        Banco b;
        b.c->iniciarEdicion(kCemento);
        QCOMPARE(b.c->editor()->precio, QStringLiteral("36.000"));
        QVERIFY(b.c->editor()->margen.isEmpty());
        b.c->setCostoEditor(QStringLiteral("10.000"));
        b.c->setPrecioEditor(QStringLiteral("15.000"));
        QCOMPARE(b.c->editor()->margen, QStringLiteral("20.67"));
        b.c->setMargenEditor(QStringLiteral("30"));
        QCOMPARE(b.c->editor()->precio, QStringLiteral("17.000"));
        b.c->agregarCarrito();
        QVERIFY(!b.c->editorAbierto());
        b.c->iniciarEdicion(QJsonObject{{"id_producto", 12}, {"nombre", "Arena"}, {"iva_rate", 0.19}});
        QVERIFY(b.c->editor()->margen.isEmpty());
        QVERIFY(b.c->editor()->costo.isEmpty());
    }

    // What stops a registration, in order; nothing reaches the server while something does.
    void aviso_data()
    {
        QTest::addColumn<bool>("proveedor");
        QTest::addColumn<bool>("lineas");
        QTest::addColumn<QString>("factura");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("sin proveedor") << false << true << "FV-1" << QString::fromUtf8("Selecciona el proveedor de la compra");
        QTest::newRow("sin líneas") << true << false << "FV-1" << QString::fromUtf8("Agrega al menos un producto a la compra");
        QTest::newRow("factura en blanco") << true << true << "   " << QString::fromUtf8("Escribe el número de factura del proveedor");
        QTest::newRow("completa") << true << true << "FV-1" << QString();
    }
    void aviso()
    {
        QFETCH(bool, proveedor);
        QFETCH(bool, lineas);
        QFETCH(QString, factura);
        QFETCH(QString, aviso);
        Banco b;
        if (lineas)
            b.agregar(kCemento, QStringLiteral("1"), QStringLiteral("1.000"));
        if (proveedor)
            b.c->elegirProveedor(kProveedor);
        b.c->setFactura(factura);
        QCOMPARE(b.c->aviso().value_or(QString()), aviso);
        QCOMPARE(b.c->puedeContinuar(), aviso.isEmpty());
        if (aviso.isEmpty())
            return;
        const ResultadoServicio r = esperar(b.c->registrar());
        QVERIFY(!r.exito());
        QCOMPARE(r.valor("error").toString(), aviso);
        QCOMPARE(b.srv.contar("POST", "/api/compras/registro"), 0);
    }

    // The answer of a registration is lost: the purchase stays as it was, and registering again
    // sends the same body under the same key, so the server makes one purchase (on credit too, its
    // due date counted from the first attempt though the clock moved). A purchase corrected after
    // the failure is a new write.
    void respuestaPerdida_data()
    {
        QTest::addColumn<bool>("credito");
        QTest::addColumn<bool>("corregida");
        QTest::newRow("de contado") << false << false;
        QTest::newRow("a crédito, el reloj avanzó") << true << false;
        QTest::newRow("corregida tras el fallo") << false << true;
    }
    void respuestaPerdida()
    {
        QFETCH(bool, credito);
        QFETCH(bool, corregida);
        const QDateTime inicio = QDateTime::currentDateTime();
        reloj::fijar(inicio);
        Banco b;
        b.completa(QStringLiteral("FV-9"));
        if (credito)
            b.c->setMetodoPago(ComprasController::kCredito);
        b.perderRespuesta = true;
        QVERIFY(!esperar(b.c->registrar()).exito());
        QCOMPARE(b.c->carrito().size(), 1);
        QVERIFY(b.c->proveedor());
        QVERIFY(ComprasController::borradores().isEmpty());   // kept in the controller, saved when it goes

        reloj::fijar(inicio.addSecs(90));
        if (corregida)
            b.c->setFactura(QStringLiteral("FV-10"));
        const ResultadoServicio r = esperar(b.c->registrar());
        QVERIFY(r.exito());
        const QList<PeticionSimulada> envios = b.srv.de("POST", "/api/compras/registro");
        QCOMPARE(envios.size(), 2);
        QCOMPARE(envios.at(0).cabecera("idempotency-key") == envios.at(1).cabecera("idempotency-key"), !corregida);
        QCOMPARE(envios.at(0).cuerpo == envios.at(1).cuerpo, !corregida);
        QCOMPARE(b.compras.size(), corregida ? 2 : 1);
        const QJsonObject cuerpo = QJsonDocument::fromJson(envios.at(1).cuerpo).object();
        QCOMPARE(cuerpo.value("fecha_vencimiento").toString(),
                 credito ? inicio.addSecs(30 * 86400).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString());
        // Registered: the purchase is emptied, the withholding rate stays.
        QVERIFY(b.c->carrito().isEmpty());
        QVERIFY(!b.c->proveedor());
        QVERIFY(b.c->factura().isEmpty());
        QCOMPARE(b.c->metodoPago(), ComprasController::kContado);
        // The next purchase, equal to the last, is a new write.
        b.completa(QStringLiteral("FV-9"));
        QVERIFY(esperar(b.c->registrar()).exito());
        QCOMPARE(b.compras.size(), corregida ? 3 : 2);
    }

    // A line of a restored draft opens in the editor once its product is read. A failed read is a
    // failure with its text (the editor stays closed, nothing is "not found"); a product no longer
    // active is not found; read, the line opens with its own figures.
    void lineaDeBorrador()
    {
        {
            Banco b;
            b.completa(QStringLiteral("FV-77"));
            b.c->setRetencion(true);
        }   // the controller goes: the draft stays
        QVERIFY(ComprasController::borradores().contains(QStringLiteral("4-1")));
        Banco b;
        QCOMPARE(b.c->carrito().size(), 1);
        QCOMPARE(b.c->factura(), QStringLiteral("FV-77"));
        QVERIFY(b.c->retencion());
        QVERIFY(b.c->cacheProductos().isEmpty());

        b.productos = ServidorSimulado::json(503, R"({"error":"Servicio no disponible"})");
        QCOMPARE(esperar(b.c->editarItemCarrito(0)), ComprasController::Lectura::fallo);
        QVERIFY(!b.c->cargando());
        QVERIFY2(b.c->errorCarga() && b.c->errorCarga()->startsWith(QStringLiteral("No se pudo buscar el producto de la línea")),
                 qPrintable(b.c->errorCarga().value_or(QString())));
        QVERIFY(!b.c->editorAbierto());

        b.productos = ServidorSimulado::json(200, R"({"items":[],"total":0,"total_pages":1})");
        QCOMPARE(esperar(b.c->editarItemCarrito(0)), ComprasController::Lectura::noEncontrado);
        QVERIFY(!b.c->errorCarga());
        QVERIFY(!b.c->editorAbierto());

        b.productos.reset();
        QCOMPARE(esperar(b.c->editarItemCarrito(0)), ComprasController::Lectura::hecha);
        QCOMPARE(b.c->posicionEditada(), std::optional<int>(0));
        QCOMPARE(b.c->editor()->costo, QStringLiteral("10.000,00"));
        QCOMPARE(b.c->editor()->cantidad, QStringLiteral("3"));
        // Read once, the product is kept: the line opens again without asking.
        b.c->cerrarEditor();
        const int lecturas = b.srv.peticiones().size();
        QCOMPARE(esperar(b.c->editarItemCarrito(0)), ComprasController::Lectura::hecha);
        QCOMPARE(b.srv.peticiones().size(), lecturas);
    }

    // A purchase return: a failed read of what was returned before offers nothing (never the
    // whole purchase as if nothing had been returned); read again, what is left is offered and
    // chosen whole. A partial return of nothing is stopped before the server; two units are
    // estimated as the server computes them; a refused send keeps its key for the same body and
    // a registered one frees it.
    void devolucion()
    {
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        bool previasFallan = true;
        RespuestaSimulada envio = ServidorSimulado::json(409, R"({"success":false,"mensaje":"Periodo cerrado"})");
        srv.responder([&](const PeticionSimulada &p) {
            if (p.ruta == "/api/devoluciones-compra/motivos")
                return ServidorSimulado::json(200, R"({"motivos":[{"codigo":1,"nombre":"Producto defectuoso"}]})");
            if (p.ruta == "/api/devoluciones-compra/compra/5")
                return previasFallan ? ServidorSimulado::json(503, R"({"error":"caida"})")
                                     : ServidorSimulado::json(200, R"({"devuelto_por_producto":{"11":4}})");
            if (p.ruta == "/api/devoluciones-compra/crear")
                return envio;
            return ServidorSimulado::json(404, R"({"error":"no"})");
        });
        const QJsonObject compra{{"id_compra", 5}, {"metodo_pago", "contado"}, {"total_compra", 100000}, {"total_final", 119000},
                                 {"impuesto_iva", 19000},
                                 {"detalles", QJsonArray{QJsonObject{{"id_producto", 11}, {"nombre_producto", "Cemento"}, {"cantidad_paquetes", 10},
                                                                     {"costo_unitario_paquete", 10000}, {"subtotal", 100000}, {"iva", 19000}}}}};
        DevolucionCompraController c(compra, 4);
        esperar(c.cargar());
        QVERIFY(c.fallo());
        QVERIFY(c.lineas().isEmpty());
        previasFallan = false;
        esperar(c.cargar());
        QVERIFY(!c.fallo() && !c.cargando());
        QCOMPARE(c.lineas().size(), 1);
        QCOMPARE(c.cantidad(11), 6.0);

        c.elegirTotal(false);
        QCOMPARE(c.cantidad(11), 0.0);
        QCOMPARE(c.aviso().value_or(QString()), QStringLiteral("Selecciona al menos una línea a devolver"));
        QVERIFY(!esperar(c.registrar()).exito());
        QCOMPARE(srv.contar("POST", "/api/devoluciones-compra/crear"), 0);

        c.setCantidad(11, 2);
        QCOMPARE(c.totalEstimado(), Dinero::pesos(23800));
        const QJsonObject s = c.solicitud();
        QCOMPARE(s.value("tipo").toString(), QStringLiteral("parcial"));
        QCOMPARE(s.value("metodo_reembolso").toString(), QStringLiteral("no_efectivo"));
        QCOMPARE(s.value("items").toArray().first().toObject().value("cantidad").toDouble(), 2.0);
        QVERIFY(!esperar(c.registrar()).exito());
        envio = ServidorSimulado::json(201, R"({"success":true,"mensaje":"Devolución registrada"})");
        QVERIFY(esperar(c.registrar()).exito());
        QVERIFY(esperar(c.registrar()).exito());
        const QList<QByteArray> claves = srv.claves();
        QCOMPARE(claves.size(), 3);
        QCOMPARE(claves.at(0), claves.at(1));
        QVERIFY(claves.at(2) != claves.at(1));
    }
};

QTEST_MAIN(TstComprasController)
#include "tst_compras_controller.moc"
