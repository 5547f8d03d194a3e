// Purchasing over real HTTP: a purchase registered into a branch's stock with the products' new
// costs and prices and its kardex, the figures the server computes from its lines, cash from the
// register or a payable on credit with part payments, refusals that write nothing, the history,
// the support document of a supplier not obliged to invoice, and purchase returns. Runs on SQLite,
// and again on PostgreSQL when available.
#include "facturacion_prueba.h"
#include "core/claves.h"
#include "core/servicios.h"
#include "modulos/busqueda.h"
#include "productos_prueba.h"
#include "suite_servidor.h"
#include "ventas_prueba.h"

#include <QJsonArray>
#include <QtTest>

// Runs against the HTTP server and database that SuiteServidor provides. Its slots run in
// declaration order and share state: initTestCase seeds the suppliers, products and branch that
// later tests use. Some tests depend on what earlier ones left behind. rechazos expects no open
// register for a_, because pagadaConLaCaja opens it later. historial expects at least three
// purchases already registered.
class PruebaCompras : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // Suppliers seeded straight into the database: proveedor_ belongs to business a_ and
    // proveedorB_ to business b_. ajenos crosses them to check that one business never reaches the
    // other's data.
    qint64 proveedor_ = 0, proveedorB_ = 0;
    // Product ids: producto_ ("Cemento gris") in a_ and productoB_ ("Ladrillo") in b_. Most of
    // a_'s purchases and returns use producto_, so its stock and average cost build up from test
    // to test.
    qint64 producto_ = 0, productoB_ = 0;
    // A branch of a_, created over HTTP in initTestCase. Purchases that name it put their stock
    // into its stock_sedes row. Returns with reducir_inventario take stock out of it.
    qint64 sede_ = 0;

    // Inserts a supplier row directly, skipping the API. The nit fills both nit and nit_clave, the
    // commercial code is "PRV-" followed by the nit, and nombre_orden holds the name passed
    // through busqueda::normalizar. obligado goes in as 1 or 0. documentoSoporte passes false so
    // that the purchase gets a support document. Returns the id given by RETURNING.
    qint64 sembrarProveedor(const NegocioPrueba &n, const QString &nit, bool obligado = true)
    {
        // The same ISO timestamp is used for both creado_en and actualizado_en.
        const QString ahora = QDateTime::currentDateTime().toString(Qt::ISODate);
        const QString nombre = QStringLiteral("PROVEEDOR ") + nit;
        return srv_->db().insertar(
            QStringLiteral("INSERT INTO proveedores (id_negocio, codigo_comercial, nit, nit_clave, nombre_empresa, nombre_orden, "
                           "obligado_facturar, creado_en, actualizado_en) VALUES (:n, :c, :nit, :nit2, :nom, :o, :obl, :t, :t2) "
                           "RETURNING id_proveedor"),
            {{":n", n.idNegocio}, {":c", QStringLiteral("PRV-") + nit}, {":nit", nit}, {":nit2", nit}, {":nom", nombre},
             {":o", busqueda::normalizar(nombre)}, {":obl", obligado ? 1 : 0}, {":t", ahora}, {":t2", ahora}});
    }
    // Builds one purchase line. costo is the unit cost with IVA included when aplicaIva is true:
    // 10 units at 11.900 with rate 0.19 come back as 10.000 each, a 100.000 subtotal and 19.000 of
    // IVA. Without IVA the cost stays as it is.
    static QJsonObject linea(qint64 producto, double cantidad, double costo, bool aplicaIva = true, double rate = 0.19, double precio = 0)
    {
        QJsonObject o{{QStringLiteral("id_producto"), producto}, {QStringLiteral("cantidad"), cantidad},
                      {QStringLiteral("costo_unitario"), costo}, {QStringLiteral("aplica_iva"), aplicaIva}, {QStringLiteral("iva_rate"), rate}};
        // A suggested sale price is sent only when precio is positive, and then always together
        // with a fixed margen_real of 25.5. With the default 0 the line carries neither key.
        if (precio > 0) {
            o.insert(QStringLiteral("precio_venta_sugerido"), precio);
            o.insert(QStringLiteral("margen_real"), 25.5);
        }
        return o;
    }
    // Builds a registration body. Every client-side figure is 0, because the server works out its
    // own figures; cifras even sends a wrong total_final. The default is a cash purchase already
    // paid, with no due date. Each call increments facturas_ and so gets a new "FV-n" invoice
    // number, which keeps repeated registrations from clashing on the invoice number unless extra
    // overrides it.
    QJsonObject compra(const NegocioPrueba &n, qint64 proveedor, const QJsonArray &lineas, const QJsonObject &extra = {})
    {
        QJsonObject b{{QStringLiteral("id_negocio"), n.idNegocio}, {QStringLiteral("id_proveedor"), proveedor},
                      {QStringLiteral("numero_factura"), QStringLiteral("FV-%1").arg(++facturas_)}, {QStringLiteral("subtotal"), 0},
                      {QStringLiteral("descuento"), 0}, {QStringLiteral("flete"), 0}, {QStringLiteral("impuesto_iva"), 0},
                      {QStringLiteral("retencion_fuente"), 0}, {QStringLiteral("total_final"), 0},
                      {QStringLiteral("metodo_pago"), QStringLiteral("contado")}, {QStringLiteral("estado_pago"), QStringLiteral("pagado")},
                      {QStringLiteral("fecha_vencimiento"), QJsonValue::Null}, {QStringLiteral("productos"), lineas}};
        // Merged after the defaults, so any key in extra replaces the default. For example,
        // rechazos replaces "productos" with an empty array and "numero_factura" with blanks.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            b.insert(it.key(), it.value());
        return b;
    }
    // The fields a stored electronic document's code was taken of.
    QString cadenaDian(const QString &origen, qint64 id)
    {
        // Reads the JSON stored in fe_documentos for that origin ("compra" or "devolucion_compra")
        // and source id. If there is no row the value is empty, and the parsed object below yields
        // an empty string.
        const QString detalle = srv_->db().valor(QStringLiteral("SELECT detalle FROM fe_documentos WHERE origen = :o AND id_origen = :i"),
                                                 {{":o", origen}, {":i", id}}).toString();
        return QJsonDocument::fromJson(detalle.toUtf8()).object().value(QStringLiteral("cadena")).toString();
    }
    // Posts the registration with an idempotency key. By default each call uses a new claveNueva()
    // value. facturaReintentada passes the same key twice to show that a retry returns the first
    // purchase.
    RespuestaHttp registrar(const NegocioPrueba &n, const QJsonObject &cuerpo, const QByteArray &clave = claveNueva())
    {
        return http_->post(QStringLiteral("/api/compras/registro"), cuerpo, n.access, clave);
    }
    double stockEnSede(qint64 producto, qint64 sede)
    {
        // Reads stock_empaquetado for one product and branch directly from the database. With no
        // row the null value converts to 0.
        return srv_->db().valor(QStringLiteral("SELECT stock_empaquetado FROM stock_sedes WHERE id_producto = %1 AND id_sede = %2").arg(producto).arg(sede)).toDouble();
    }
    QJsonArray payables(const NegocioPrueba &n)
    {
        // The reply is a top-level JSON array, so it is parsed from the raw body instead of the
        // parsed object. Used both to find a payable and to check that a settled one, or another
        // business's, is not listed.
        return QJsonDocument::fromJson(http_->get(QStringLiteral("/api/compras/cxp/%1").arg(n.idNegocio), n.access).cuerpo).array();
    }
    RespuestaHttp pagar(qint64 cxp, double monto, const QString &metodo = QStringLiteral("Transferencia"), const QByteArray &clave = claveNueva())
    {
        // Always sends a_'s token, so it is only used for payables of business a_. The default
        // method is "Transferencia". Passing the same key twice turns the second call into a
        // repeat of the first.
        return http_->post(QStringLiteral("/api/compras/pagar"),
                           {{QStringLiteral("id_cxp"), cxp}, {QStringLiteral("monto"), monto}, {QStringLiteral("metodo_pago"), metodo}}, a_.access,
                           clave);
    }
    // Shortcut for business a_. pagadaConLaCaja reads it before and after a purchase and compares
    // the difference with the amount paid.
    double esperadoEnCaja() { return esperadoEnCaja(a_); }
    double esperadoEnCaja(const NegocioPrueba &n)
    {
        // Reads caja.saldo_esperado_actual from the current-shift endpoint. A missing key gives 0.
        return http_->get(QStringLiteral("/api/caja/%1/actual").arg(n.idNegocio), n.access)
            .json.value(QStringLiteral("caja")).toObject().value(QStringLiteral("saldo_esperado_actual")).toDouble();
    }
    // Creates a purchase return with a new key. The default is a partial return that leaves the
    // inventory as it is. extra adds or replaces keys such as metodo_reembolso. Unlike the local
    // lambdas in devoluciones and devolucionACredito, the body carries no id_negocio; the business
    // comes from the token and the purchase.
    RespuestaHttp devolver(const NegocioPrueba &n, qint64 idCompra, const QJsonArray &items, const QJsonObject &extra = {})
    {
        QJsonObject b{{QStringLiteral("id_compra"), idCompra}, {QStringLiteral("tipo"), QStringLiteral("parcial")},
                      {QStringLiteral("reducir_inventario"), false}, {QStringLiteral("items"), items}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            b.insert(it.key(), it.value());
        return http_->post(QStringLiteral("/api/devoluciones-compra/crear"), b, n.access, claveNueva());
    }
    static QJsonObject item(qint64 producto, double cantidad)
    {
        // One returned product and its quantity, as the items array of a return expects.
        return {{QStringLiteral("id_producto"), producto}, {QStringLiteral("cantidad"), cantidad}};
    }
    // The rows of the deductible IVA of today's purchases: rate, base and IVA (the net row left out).
    QList<QList<double>> ivaDescontable(const NegocioPrueba &n)
    {
        // Today is taken from the server's business date, not the test machine's clock, so desde
        // and hasta cover the purchases just registered.
        const QString hoy = srv_->hoyNegocio().toString(Qt::ISODate);
        const QJsonArray filas = http_->get(QStringLiteral("/api/reportes/impuestos?id_negocio=%1&tipo=iva&desde=%2&hasta=%2").arg(n.idNegocio).arg(hoy),
                                            n.access)
                                     .json.value(QStringLiteral("meta")).toObject().value(QStringLiteral("tabla_extra")).toObject()
                                     .value(QStringLiteral("filas")).toArray();
        // Each row kept becomes {tarifa, base, impuesto}. ivaDeDevolucion compares it with {19,
        // base, IVA}.
        QList<QList<double>> out;
        // Rows without a "tarifa" key, such as the net row, are skipped. So a report with only
        // that row gives an empty list.
        for (const QJsonValue &v : filas)
            if (v.toObject().contains(QStringLiteral("tarifa")))
                out.append({v.toObject().value(QStringLiteral("tarifa")).toDouble(), v.toObject().value(QStringLiteral("base")).toDouble(),
                            v.toObject().value(QStringLiteral("impuesto")).toDouble()});
        return out;
    }
    // Adds up the rows in compras, kardex and cuentas_por_pagar. If the total is unchanged across
    // a refused request, that request wrote no purchase, movement or payable. Other tables are not
    // counted.
    qint64 escrituras() { return contar(QStringLiteral("SELECT (SELECT COUNT(*) FROM compras) + (SELECT COUNT(*) FROM kardex) + "
                                                       "(SELECT COUNT(*) FROM cuentas_por_pagar)")); }
    // Counter behind the "FV-n" numbers handed out by compra(). It only goes up, including for
    // bodies that are then refused.
    int facturas_ = 0;

private slots:
    void initTestCase()
    {
        // Two businesses, so cross-business access can be checked.
        iniciar({{QStringLiteral("comprasa")}, {QStringLiteral("comprasb")}});
        proveedor_ = sembrarProveedor(a_, QStringLiteral("900100200"));
        proveedorB_ = sembrarProveedor(b_, QStringLiteral("900300400"));
        producto_ = sembrarProducto(*http_, a_, cuerpoProducto(QStringLiteral("Cemento gris"), 30000));
        productoB_ = sembrarProducto(*http_, b_, cuerpoProducto(QStringLiteral("Ladrillo"), 1000));
        // The branch is created through the API so that it exists the way the server stores
        // branches.
        const RespuestaHttp s = http_->post(QStringLiteral("/api/sedes"), {{"nombre", "Bodega norte"}, {"id_negocio", a_.idNegocio}}, a_.access);
        sede_ = s.json.value(QStringLiteral("id_sede")).toInteger();
        // Accepts the new id either at the top level or nested under "sede". Whichever the reply
        // uses, sede_ ends up positive or the test stops with the body as its message.
        if (sede_ == 0)
            sede_ = s.json.value(QStringLiteral("sede")).toObject().value(QStringLiteral("id_sede")).toInteger();
        QVERIFY2(sede_ > 0, s.cuerpo.constData());
    }

    // A cash purchase into a chosen branch: its stock, the product's costs and price, the kardex.
    void compraDeContadoEntraAlInventario()
    {
        // 10 units at 11.900 with 19% IVA give 10.000 net each. The suggested price of 36.000
        // should become the product's sale price.
        const RespuestaHttp r = registrar(a_, compra(a_, proveedor_, {linea(producto_, 10, 11900, true, 0.19, 36000)},
                                                     {{QStringLiteral("id_sede"), sede_}}));
        QCOMPARE(r.status, 201);
        QCOMPARE(r.json.value(QStringLiteral("success")).toBool(), true);
        QVERIFY(r.json.value(QStringLiteral("codigo")).toString().startsWith(QStringLiteral("COM-")));
        const QJsonObject c = r.json.value(QStringLiteral("compra")).toObject();
        QCOMPARE(c.value(QStringLiteral("total_compra")).toDouble(), 100000.0);
        QCOMPARE(c.value(QStringLiteral("impuesto_iva")).toDouble(), 19000.0);
        QCOMPARE(c.value(QStringLiteral("total_final")).toDouble(), 119000.0);
        QCOMPARE(c.value(QStringLiteral("estado_pago")).toString(), QStringLiteral("pagado"));
        // A cash purchase creates no payable, so id_cxp comes back null.
        QVERIFY(c.value(QStringLiteral("id_cxp")).isNull());
        const QJsonObject d = c.value(QStringLiteral("detalles")).toArray().first().toObject();
        QCOMPARE(d.value(QStringLiteral("costo_unitario_paquete")).toDouble(), 10000.0);
        QCOMPARE(d.value(QStringLiteral("subtotal")).toDouble(), 100000.0);

        // Assumes the new branch held no stock of the product before this purchase.
        QCOMPARE(stockEnSede(producto_, sede_), 10.0);
        const QJsonObject p = productoEnServidor(*http_, a_, producto_);
        QCOMPARE(p.value(QStringLiteral("precio_venta")).toDouble(), 36000.0);
        QCOMPARE(p.value(QStringLiteral("ultimo_costo_neto")).toDouble(), 10000.0);
        // contar returns integers and costs are stored in cents, so 1000000 is 10.000,00 pesos.
        // The kardex row below stores the line's cost, 10 × 10.000 = 100.000 pesos, as 10000000.
        QCOMPARE(contar(QStringLiteral("SELECT costo_unitario FROM productos WHERE id_producto = %1").arg(producto_)), 1000000);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM kardex WHERE id_producto = %1 AND tipo = 'COMPRA' AND cantidad = 10 AND costo = 10000000")
                            .arg(producto_)),
                 1);

        // A second purchase at another cost averages the cost over what the product holds.
        QCOMPARE(registrar(a_, compra(a_, proveedor_, {linea(producto_, 10, 12000, false)}, {{QStringLiteral("id_sede"), sede_}})).status, 201);
        // The line has no IVA, so its net cost is 12.000. With 10 held at 10.000 and 10 more at
        // 12.000, the average is (100.000 + 120.000) ÷ 20 = 11.000, stored as 1100000 cents.
        QCOMPARE(contar(QStringLiteral("SELECT costo_unitario FROM productos WHERE id_producto = %1").arg(producto_)), 1100000);
        QCOMPARE(stockEnSede(producto_, sede_), 20.0);
    }

    // The server's own figures from the lines (the client's are not trusted).
    void cifras_data()
    {
        // The lines come in with id_producto 0. cifras puts producto_ into each line before
        // sending.
        QTest::addColumn<QJsonArray>("lineas");
        QTest::addColumn<double>("descuento");
        QTest::addColumn<double>("flete");
        QTest::addColumn<double>("retencion");
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("iva");
        QTest::addColumn<double>("total");
        // 2 × 119 with IVA gives 2 × 100 = 200 of subtotal and 38 of IVA. The discount of 20
        // shrinks the IVA to 38 × 180 ÷ 200 = 34,2. Total: 200 − 20 + 34,2 + 10 − 4,5 = 219,7.
        QTest::newRow("descuento, flete y retención") << QJsonArray{linea(0, 2, 119)} << 20.0 << 10.0 << 4.5 << 200.0 << 34.2 << 219.7;
        // Without IVA the cost is not divided: 2 × 119 = 238 for both subtotal and total.
        QTest::newRow("sin IVA") << QJsonArray{linea(0, 2, 119, false)} << 0.0 << 0.0 << 0.0 << 238.0 << 0.0 << 238.0;
        // aplica_iva true with rate 0: 5000 ÷ 1 stays 5000, and the IVA is 0.
        QTest::newRow("IVA en cero") << QJsonArray{linea(0, 1, 5000, true, 0)} << 0.0 << 0.0 << 0.0 << 5000.0 << 0.0 << 5000.0;
        // The discount of 500 is larger than the 100 subtotal. The total is just the 30 of
        // freight, so the discount does not go below zero, and the IVA of 19 shrinks to nothing
        // with it.
        QTest::newRow("descuento mayor que el subtotal") << QJsonArray{linea(0, 1, 119)} << 500.0 << 30.0 << 0.0 << 100.0 << 0.0 << 30.0;
        // 3 × 1190 gives 3 × 1000 = 3000 with 570 of IVA. Adding 1,5 × 200 = 300 without IVA gives
        // a 3300 subtotal and a 3870 total.
        QTest::newRow("dos líneas") << QJsonArray{linea(0, 3, 1190), linea(0, 1.5, 200, false)} << 0.0 << 0.0 << 0.0 << 3300.0 << 570.0 << 3870.0;
    }
    void cifras()
    {
        QFETCH(QJsonArray, lineas);
        QFETCH(double, descuento);
        QFETCH(double, flete);
        QFETCH(double, retencion);
        // QJsonValueRef writes the edited object back into the local array, so every line gets the
        // same real product before the request.
        for (QJsonValueRef l : lineas) {
            QJsonObject o = l.toObject();
            o.insert(QStringLiteral("id_producto"), producto_);
            l = o;
        }
        // total_final is sent as 1, which is plainly wrong. The 201 and the totals checked below
        // show that the server's figures win over the client's.
        const RespuestaHttp r = registrar(a_, compra(a_, proveedor_, lineas,
                                                     {{QStringLiteral("descuento"), descuento}, {QStringLiteral("flete"), flete},
                                                      {QStringLiteral("retencion_fuente"), retencion}, {QStringLiteral("total_final"), 1}}));
        QCOMPARE(r.status, 201);
        const QJsonObject c = r.json.value(QStringLiteral("compra")).toObject();
        QTEST(c.value(QStringLiteral("total_compra")).toDouble(), "subtotal");
        QTEST(c.value(QStringLiteral("impuesto_iva")).toDouble(), "iva");
        QTEST(c.value(QStringLiteral("total_final")).toDouble(), "total");
    }

    // The discount lowers the purchase's IVA by its exact share, IVA × (subtotal − discount) ÷ subtotal
    // rounded once half away from zero: to the cent where the share has no exact decimal and the
    // IVA falls on the half (a sixth of 159,69), and on a purchase near a thousand million pesos,
    // where the same share through a double ratio lands a cent off; ordinary figures keep theirs.
    void ivaTrasDescuentoExacto_data()
    {
        QTest::addColumn<QJsonArray>("lineas");
        // In cents. It is divided by 100 when sent, because the API takes pesos.
        QTest::addColumn<qint64>("descuento");       // cents
        QTest::addColumn<qint64>("iva");             // cents
        // The IVA you get from Dinero::porTasa with a double ratio. It equals iva in the first two
        // rows and is one cent off in the last two: 2661 against 2662, and 15966386530 against
        // 15966386529.
        QTest::addColumn<qint64>("ivaPorDouble");    // what a double ratio gives
        // The counter persists across data rows, so every line in every row gets a new product
        // with a unique name.
        QTest::newRow("ordinaria, dos tarifas") << QJsonArray{linea(0, 3, 11900), linea(0, 2, 500, true, 0.05)} << qint64(123456)
                                                << qint64(551837) << qint64(551837);
        QTest::newRow("ordinaria, con y sin IVA") << QJsonArray{linea(0, 1, 1000.15), linea(0, 1, 2, false)} << qint64(10000)
                                                  << qint64(14073) << qint64(14073);
        QTest::newRow("un sexto en la mitad del centavo") << QJsonArray{linea(0, 1, 1000.15), linea(0, 1, 2, false)} << qint64(70205)
                                                          << qint64(2662) << qint64(2661);
        QTest::newRow("cerca de mil millones") << QJsonArray{linea(0, 1, 999999999)} << qint64(50) << qint64(15966386529)
                                               << qint64(15966386530);
    }
    void ivaTrasDescuentoExacto()
    {
        QFETCH(QJsonArray, lineas);
        QFETCH(qint64, descuento);
        QFETCH(qint64, iva);
        QFETCH(qint64, ivaPorDouble);
        static int casos = 0;
        for (QJsonValueRef l : lineas) {
            QJsonObject o = l.toObject();
            o.insert(QStringLiteral("id_producto"), sembrarProducto(*http_, a_, cuerpoProducto(QStringLiteral("Insumo IVA %1").arg(++casos), 1000)));
            l = o;
        }
        const RespuestaHttp r = registrar(a_, compra(a_, proveedor_, lineas, {{QStringLiteral("descuento"), double(descuento) / 100}}));
        QCOMPARE(r.status, 201);
        const qint64 id = r.json.value(QStringLiteral("id_compra")).toInteger();
        // Reads one integer column, in cents, of the purchase just registered.
        const auto columna = [&](const char *c) { return contar(QStringLiteral("SELECT %1 FROM compras WHERE id_compra = %2").arg(QLatin1String(c)).arg(id)); };
        // The net base in cents: the server's subtotal minus the discount sent.
        const qint64 subtotal = columna("total_compra"), neto = subtotal - descuento;
        // The line IVA summed before any discount. This is the amount the purchase-level figure
        // scales down.
        const qint64 ivaLineas = contar(QStringLiteral("SELECT SUM(iva) FROM compra_detalles WHERE id_compra = %1").arg(id));
        // Rounds half away from zero for positive values, with integers only: (IVA × net × 2 +
        // subtotal) ÷ (subtotal × 2) = floor(IVA × net ÷ subtotal + ½). __int128 is needed because
        // near a thousand million pesos the product is about 1,6e10 × 8,4e10 × 2 cents, well
        // beyond qint64.
        QCOMPARE(qint64((__int128(ivaLineas) * neto * 2 + subtotal) / (__int128(subtotal) * 2)), iva);
        // Proves that each row is one where the double route really lands where the data says. So
        // the next check can only pass if the server uses the exact share, not a double ratio.
        QCOMPARE(Dinero::centavos(ivaLineas).porTasa(double(neto) / double(subtotal)).centavos(), ivaPorDouble);
        QCOMPARE(columna("impuesto_iva"), iva);
        QCOMPARE(columna("total_final"), neto + iva);
        // The reply shows the same stored cents as pesos.
        QCOMPARE(r.json.value(QStringLiteral("compra")).toObject().value(QStringLiteral("impuesto_iva")).toDouble(), double(iva) / 100);
    }

    // Refusals write nothing: not a line, not a movement, not a payable.
    void rechazos_data()
    {
        QTest::addColumn<QJsonObject>("cambio");
        QTest::addColumn<int>("status");
        // Every row changes one field of an otherwise valid body. 400 is for input that fails
        // validation.
        QTest::newRow("sin productos") << QJsonObject{{QStringLiteral("productos"), QJsonArray()}} << 400;
        QTest::newRow("factura en blanco") << QJsonObject{{QStringLiteral("numero_factura"), QStringLiteral("   ")}} << 400;
        QTest::newRow("método desconocido") << QJsonObject{{QStringLiteral("metodo_pago"), QStringLiteral("trueque")}} << 400;
        // A single unit at 1.000 with IVA has a base of about 840. A withholding of 999.999 is far
        // above it.
        QTest::newRow("retención mayor que la base") << QJsonObject{{QStringLiteral("retencion_fuente"), 999999}} << 400;
        QTest::newRow("descuento negativo") << QJsonObject{{QStringLiteral("descuento"), -5}} << 400;
        // No supplier has this id, so the reply is 404, not 400.
        QTest::newRow("proveedor inexistente") << QJsonObject{{QStringLiteral("id_proveedor"), 987654}} << 404;
        // No register has been opened for a_ when this runs; pagadaConLaCaja opens one later.
        // Paying from the register is therefore refused with 409.
        QTest::newRow("caja cerrada") << QJsonObject{{QStringLiteral("pagada_con_caja"), true}} << 409;
    }
    void rechazos()
    {
        QFETCH(QJsonObject, cambio);
        // Counted before the request. The equality after it shows that nothing at all was written,
        // not only that no purchase was written.
        const qint64 antes = escrituras();
        const QJsonObject b = compra(a_, proveedor_, {linea(producto_, 1, 1000)}, cambio);
        const RespuestaHttp r = registrar(a_, b);
        QTEST(r.status, "status");
        QVERIFY(!r.json.value(QStringLiteral("error")).toString().isEmpty());
        QCOMPARE(escrituras(), antes);
    }

    // Another business's supplier or product is not found, whoever asks.
    void ajenos()
    {
        const qint64 antes = escrituras();
        // b_'s supplier used with a_'s token is not found. The next line does the same with b_'s
        // product on a valid supplier.
        QCOMPARE(registrar(a_, compra(a_, proveedorB_, {linea(producto_, 1, 1000)})).status, 404);
        QCOMPARE(registrar(a_, compra(a_, proveedor_, {linea(productoB_, 1, 1000)})).status, 404);
        QCOMPARE(escrituras(), antes);
        // Listing a_'s purchases with b_'s token is refused as forbidden (403), not as not found.
        QCOMPARE(http_->get(QStringLiteral("/api/compras/%1").arg(a_.idNegocio), b_.access).status, 403);
    }

    // Paid with the register's cash: it leaves the open shift.
    void pagadaConLaCaja()
    {
        // Opens a_'s shift with 500.000. From here on "caja cerrada" in rechazos would no longer
        // fail, which is why that test runs earlier.
        QVERIFY(abrirCaja(*http_, a_, 500000) > 0);
        const double antes = esperadoEnCaja();
        const RespuestaHttp r = registrar(a_, compra(a_, proveedor_, {linea(producto_, 2, 11900)}, {{QStringLiteral("pagada_con_caja"), true}}));
        QCOMPARE(r.status, 201);
        // The amount leaving the drawer is the gross 2 × 11.900 = 23.800, IVA included.
        QCOMPARE(esperadoEnCaja(), antes - 23800.0);
        // More than the drawer holds is refused whole.
        const qint64 previas = escrituras();
        // 100 × 11.900 = 1.190.000 is far above what the drawer holds after the 23.800 left. The
        // reply is 422 and nothing is written.
        QCOMPARE(registrar(a_, compra(a_, proveedor_, {linea(producto_, 100, 11900)}, {{QStringLiteral("pagada_con_caja"), true}})).status, 422);
        QCOMPARE(escrituras(), previas);
    }

    // On credit: a payable due when asked, paid in parts until it leaves the list; the purchase follows.
    void creditoYAbonos()
    {
        // Counts the part payments before this test, so the repeated payment below can be shown to
        // add only one row.
        const qint64 sinIdem = contar(QStringLiteral("SELECT COUNT(*) FROM abonos_cxp"));
        // 5 units at 20.000 without IVA give a 100.000 payable on credit, due at the date and time
        // given, which come back as the same string.
        const RespuestaHttp r = registrar(a_, compra(a_, proveedor_, {linea(producto_, 5, 20000, false)},
                                                     {{QStringLiteral("metodo_pago"), QStringLiteral("credito")},
                                                      {QStringLiteral("estado_pago"), QStringLiteral("pendiente")},
                                                      {QStringLiteral("fecha_vencimiento"), QStringLiteral("2031-01-15T10:30:00")}}));
        QCOMPARE(r.status, 201);
        const qint64 idCompra = r.json.value(QStringLiteral("id_compra")).toInteger();
        const qint64 cxp = r.json.value(QStringLiteral("compra")).toObject().value(QStringLiteral("id_cxp")).toInteger();
        QVERIFY(cxp > 0);
        QJsonObject fila;
        // Finds this purchase's row among a_'s payables. If it is missing, fila stays empty and
        // the comparisons below fail.
        for (const QJsonValue &v : payables(a_))
            if (v.toObject().value(QStringLiteral("id_cxp")).toInteger() == cxp)
                fila = v.toObject();
        QCOMPARE(fila.value(QStringLiteral("saldo_pendiente")).toDouble(), 100000.0);
        QCOMPARE(fila.value(QStringLiteral("fecha_vencimiento")).toString(), QStringLiteral("2031-01-15T10:30:00"));
        QCOMPARE(fila.value(QStringLiteral("nombre_proveedor")).toString(), QStringLiteral("PROVEEDOR 900100200"));
        QVERIFY(!fila.value(QStringLiteral("numero_factura")).toString().isEmpty());
        // b_ sees none of a_'s payables.
        QVERIFY(payables(b_).isEmpty());

        // The same payment sent twice pays once.
        const QByteArray clave = claveNueva();
        // 40.000 against 100.000 leaves 60.000. Sending it again with the same key returns the
        // same balance and adds no second part payment.
        RespuestaHttp p = pagar(cxp, 40000, QStringLiteral("Transferencia"), clave);
        QCOMPARE(p.status, 200);
        QCOMPARE(p.json.value(QStringLiteral("nuevo_saldo")).toDouble(), 60000.0);
        QCOMPARE(pagar(cxp, 40000, QStringLiteral("Transferencia"), clave).json.value(QStringLiteral("nuevo_saldo")).toDouble(), 60000.0);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM abonos_cxp")), sinIdem + 1);
        // Beyond the balance: refused with the balance named.
        p = pagar(cxp, 60001);
        QCOMPARE(p.status, 422);
        QVERIFY(p.json.value(QStringLiteral("error")).toString().contains(QStringLiteral("60.000")));
        // Whole pesos over a balance with cents settle it.
        p = pagar(cxp, 60000.5);
        QCOMPARE(p.status, 200);
        QCOMPARE(p.json.value(QStringLiteral("nuevo_saldo")).toDouble(), 0.0);
        QCOMPARE(p.json.value(QStringLiteral("pagada")).toBool(), true);
        QCOMPARE(p.json.value(QStringLiteral("id_cxp")).toInteger(), cxp);
        QCOMPARE(p.json.value(QStringLiteral("mensaje")).toString(), QStringLiteral("Pago registrado con éxito"));
        // Once a payable is paid, any further payment on it is refused with 409 and this exact
        // message.
        p = pagar(cxp, 1);
        QCOMPARE(p.status, 409);
        QCOMPARE(p.json.value(QStringLiteral("error")).toString(), QStringLiteral("Esta cuenta por pagar ya está pagada"));
        for (const QJsonValue &v : payables(a_))
            QVERIFY(v.toObject().value(QStringLiteral("id_cxp")).toInteger() != cxp);
        // The history is a top-level array with the oldest payment first: 40.000, then 60.000.
        const QJsonArray historial = QJsonDocument::fromJson(http_->get(QStringLiteral("/api/compras/cxp/pagos/%1").arg(cxp), a_.access).cuerpo).array();
        QCOMPARE(historial.size(), 2);
        QCOMPARE(historial.at(0).toObject().value(QStringLiteral("monto")).toDouble(), 40000.0);
        QCOMPARE(historial.at(1).toObject().value(QStringLiteral("monto")).toDouble(), 60000.0);
        // Settling the payable also marks the purchase as paid.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM compras WHERE id_compra = %1 AND estado_pago = 'pagado'").arg(idCompra)), 1);
        // Another business's payable is not found.
        QCOMPARE(http_->get(QStringLiteral("/api/compras/cxp/pagos/%1").arg(cxp), b_.access).status, 404);
    }

    // The history: paged, newest first, found by supplier or invoice, with the business's figures.
    void historial()
    {
        // Sorted by date, descending. Earlier tests have registered at least three purchases for
        // a_.
        const RespuestaHttp r = http_->get(QStringLiteral("/api/compras/%1?page=1&per_page=50&search=&sort_by=fecha&ascending=false").arg(a_.idNegocio),
                                           a_.access);
        QCOMPARE(r.status, 200);
        const QJsonArray items = r.json.value(QStringLiteral("items")).toArray();
        QVERIFY(items.size() >= 3);
        // Ids grow as purchases are inserted, so the first id being higher than the last shows
        // newest first.
        QVERIFY(items.first().toObject().value(QStringLiteral("id_compra")).toInteger()
                > items.last().toObject().value(QStringLiteral("id_compra")).toInteger());
        // Besides the page of items, the reply carries totals for the whole business.
        const QJsonObject stats = r.json.value(QStringLiteral("stats")).toObject();
        QVERIFY(stats.value(QStringLiteral("total_compras")).toDouble() > 0);
        QVERIFY(stats.contains(QStringLiteral("total_iva")));
        QVERIFY(stats.contains(QStringLiteral("total_pendiente")));
        const QString factura = items.first().toObject().value(QStringLiteral("numero_factura")).toString();
        // Searching by the newest invoice number returns just that purchase.
        const QJsonArray hallados = http_->get(QStringLiteral("/api/compras/%1?search=%2").arg(a_.idNegocio).arg(factura), a_.access)
                                        .json.value(QStringLiteral("items")).toArray();
        QCOMPARE(hallados.size(), 1);
        QCOMPARE(hallados.first().toObject().value(QStringLiteral("numero_factura")).toString(), factura);
        // Its code, in any case, or "#" and its number finds it alone.
        const QString codigo = items.first().toObject().value(QStringLiteral("codigo_comercial")).toString();
        QVERIFY2(codigo.startsWith(QStringLiteral("COM")), qPrintable(codigo));
        // Two more searches that should find the same purchase. The first is the code in lower
        // case. The second is "%23", a URL-encoded "#", followed by the number after the code's
        // last dash, made an int so that leading zeros drop: a code ending in -0042 gives "#42".
        for (const QString &texto : {codigo.toLower(), QStringLiteral("%23") + QString::number(codigo.section(QLatin1Char('-'), -1).toInt())}) {
            const QJsonArray porCodigo = http_->get(QStringLiteral("/api/compras/%1?search=%2").arg(a_.idNegocio).arg(texto), a_.access)
                                             .json.value(QStringLiteral("items")).toArray();
            QCOMPARE(porCodigo.size(), 1);
            QCOMPARE(porCodigo.first().toObject().value(QStringLiteral("id_compra")).toInteger(),
                     items.first().toObject().value(QStringLiteral("id_compra")).toInteger());
        }
        // Not a support-document purchase: nothing to retry.
        const qint64 id = hallados.first().toObject().value(QStringLiteral("id_compra")).toInteger();
        // This supplier is obliged to invoice, so the purchase has no support document to issue,
        // and the retry is refused with 409.
        QCOMPARE(http_->post(QStringLiteral("/api/compras/%1/emitir/%2").arg(a_.idNegocio).arg(id), {}, a_.access).status, 409);
    }

    // A partial return, then the rest: stock out of the purchase's branch, the payable lowered,
    // amounts in proportion, and the purchase returned in full.
    void devoluciones()
    {
        // 4 × 11.900 gives 40.000 net and 7.600 of IVA. 2 × 5.000 without IVA gives 10.000.
        // Subtotal 50.000. The discount of 4.000 leaves 46.000 and shrinks the IVA to 7.600 ×
        // 46.000 ÷ 50.000 = 6.992. With the freight the total is 53.992, and on credit that is
        // also the payable.
        const RespuestaHttp r = registrar(a_, compra(a_, proveedor_, {linea(producto_, 4, 11900), linea(producto_, 2, 5000, false)},
                                                     {{QStringLiteral("metodo_pago"), QStringLiteral("credito")}, {QStringLiteral("id_sede"), sede_},
                                                      {QStringLiteral("descuento"), 4000}, {QStringLiteral("flete"), 1000}}));
        QCOMPARE(r.status, 201);
        const QJsonObject c = r.json.value(QStringLiteral("compra")).toObject();
        const qint64 id = c.value(QStringLiteral("id_compra")).toInteger();
        const qint64 cxp = c.value(QStringLiteral("id_cxp")).toInteger();
        QCOMPARE(c.value(QStringLiteral("total_compra")).toDouble(), 50000.0);   // 40000 + 10000
        QCOMPARE(c.value(QStringLiteral("total_final")).toDouble(), 46000.0 + 6992.0 + 1000.0);
        // Taken after the purchase added its 6 units, so the check after the return looks only at
        // what the return took out.
        const double stock0 = stockEnSede(producto_, sede_);

        // Needs at least two reasons. The returns below use code "1".
        const QJsonArray motivos = http_->get(QStringLiteral("/api/devoluciones-compra/motivos"), a_.access).json.value(QStringLiteral("motivos")).toArray();
        QVERIFY(motivos.size() >= 2);
        // Reduces inventory in the purchase's branch and sends " Rotos " with blanks, which the
        // server trims. The blanks are what the check on motivo_descripcion relies on.
        const auto devolver = [&](const QString &tipo, double cantidad) {
            return http_->post(QStringLiteral("/api/devoluciones-compra/crear"),
                               {{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("id_compra"), id}, {QStringLiteral("tipo"), tipo},
                                {QStringLiteral("motivo_codigo"), QStringLiteral("1")}, {QStringLiteral("motivo_descripcion"), QStringLiteral(" Rotos ")},
                                {QStringLiteral("reducir_inventario"), true},
                                {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("id_producto"), producto_},
                                                                                 {QStringLiteral("cantidad"), cantidad}}}}},
                               a_.access, claveNueva());
        };
        // Half of what was bought: half of every figure.
        RespuestaHttp d = devolver(QStringLiteral("parcial"), 3);
        QCOMPARE(d.status, 201);
        QJsonObject dev = d.json.value(QStringLiteral("devolucion")).toObject();
        QCOMPARE(dev.value(QStringLiteral("subtotal")).toDouble(), 25000.0);
        QCOMPARE(dev.value(QStringLiteral("total")).toDouble(), (46000.0 + 6992.0 + 1000.0) / 2);
        QCOMPARE(dev.value(QStringLiteral("motivo_descripcion")).toString(), QStringLiteral("Rotos"));
        // The supplier is obliged to invoice, so no adjustment note is attached.
        QVERIFY(dev.value(QStringLiteral("nota_ajuste_soporte")).isNull());
        QCOMPARE(stockEnSede(producto_, sede_), stock0 - 3);
        QCOMPARE(payables(a_).isEmpty(), false);
        // The payable drops by the return: 53.992 − 26.996 = 26.996, stored as 2699600 cents. It
        // is still listed as pending.
        QCOMPARE(contar(QStringLiteral("SELECT saldo_pendiente FROM cuentas_por_pagar WHERE id_cxp = %1").arg(cxp)), 2699600);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM compras WHERE id_compra = %1 AND estado = 'devuelta_parcial'").arg(id)), 1);
        const QJsonObject devuelto = http_->get(QStringLiteral("/api/devoluciones-compra/compra/%1").arg(id), a_.access)
                                         .json.value(QStringLiteral("devuelto_por_producto")).toObject();
        // Returned quantities are keyed by product id as a string.
        QCOMPARE(devuelto.value(QString::number(producto_)).toDouble(), 3.0);

        // More than is left is refused.
        QCOMPARE(devolver(QStringLiteral("parcial"), 3.5).status, 422);
        // The rest: exactly what was left of each figure, and the purchase is returned in full.
        d = devolver(QStringLiteral("total"), 3);
        QCOMPARE(d.status, 201);
        dev = d.json.value(QStringLiteral("devolucion")).toObject();
        QCOMPARE(dev.value(QStringLiteral("total")).toDouble(), (46000.0 + 6992.0 + 1000.0) / 2);
        QCOMPARE(contar(QStringLiteral("SELECT saldo_pendiente FROM cuentas_por_pagar WHERE id_cxp = %1").arg(cxp)), 0);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM compras WHERE id_compra = %1 AND estado = 'anulada'").arg(id)), 1);
        // Once nothing is left to return, a further return is refused with 409.
        QCOMPARE(devolver(QStringLiteral("total"), 1).status, 409);

        // Lists a_'s returns newest first: the "total" one, with its single detail line, comes
        // before the partial.
        const RespuestaHttp l = http_->get(QStringLiteral("/api/devoluciones-compra/%1?page=1&per_page=50&search=").arg(a_.idNegocio), a_.access);
        QCOMPARE(l.status, 200);
        QCOMPARE(l.json.value(QStringLiteral("total")).toInteger(), 2);
        const QJsonObject fila = l.json.value(QStringLiteral("items")).toArray().first().toObject();
        QCOMPARE(fila.value(QStringLiteral("codigo_compra")).toString(), c.value(QStringLiteral("codigo_comercial")).toString());
        QCOMPARE(fila.value(QStringLiteral("tipo")).toString(), QStringLiteral("total"));
        QCOMPARE(fila.value(QStringLiteral("detalles")).toArray().size(), 1);
        // b_ is forbidden from a_'s return list and cannot find the returns of a_'s purchase.
        QCOMPARE(http_->get(QStringLiteral("/api/devoluciones-compra/%1").arg(a_.idNegocio), b_.access).status, 403);
        QCOMPARE(http_->get(QStringLiteral("/api/devoluciones-compra/compra/%1").arg(id), b_.access).status, 404);
    }

    // A return of a purchase on credit lowers what is owed on it by what it returns, never below
    // zero: a supplier already paid must refund the rest, and a purchase with nothing left to pay is paid.
    void devolucionACredito_data()
    {
        // The amount paid on the payable before the return. 0 means no payment is made.
        QTest::addColumn<double>("abonado");
        QTest::addColumn<double>("devuelve");     // of 5 bought at 20.000 without IVA
        QTest::addColumn<double>("saldo");
        QTest::addColumn<bool>("advierte");
        // No payments: returning 2 of 5 takes 40.000 off 100.000, leaving 60.000, with no warning.
        QTest::newRow("sin abonos") << 0.0 << 2.0 << 60000.0 << false;
        // 80.000 paid leaves 20.000. Returning 3 is worth 60.000, so the balance stops at 0 and
        // one warning says the supplier must refund the remaining 40.000.
        QTest::newRow("abonada de más") << 80000.0 << 3.0 << 0.0 << true;
        // Fully paid: the 20.000 returned cannot lower a zero balance, so only the warning comes
        // back.
        QTest::newRow("ya pagada") << 100000.0 << 1.0 << 0.0 << true;
    }
    void devolucionACredito()
    {
        QFETCH(double, abonado);
        QFETCH(double, devuelve);
        QFETCH(double, saldo);
        QFETCH(bool, advierte);
        // Each row registers its own credit purchase, so the balances of different rows never mix.
        const RespuestaHttp r = registrar(a_, compra(a_, proveedor_, {linea(producto_, 5, 20000, false)},
                                                     {{QStringLiteral("metodo_pago"), QStringLiteral("credito")},
                                                      {QStringLiteral("estado_pago"), QStringLiteral("pendiente")}}));
        QCOMPARE(r.status, 201);
        const qint64 id = r.json.value(QStringLiteral("id_compra")).toInteger();
        const qint64 cxp = r.json.value(QStringLiteral("compra")).toObject().value(QStringLiteral("id_cxp")).toInteger();
        // The payment happens before the return, so the return sees the reduced balance.
        if (abonado > 0)
            QCOMPARE(pagar(cxp, abonado).status, 200);
        const RespuestaHttp d = http_->post(QStringLiteral("/api/devoluciones-compra/crear"),
                                            {{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("id_compra"), id},
                                             {QStringLiteral("tipo"), QStringLiteral("parcial")}, {QStringLiteral("reducir_inventario"), false},
                                             {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("id_producto"), producto_},
                                                                                              {QStringLiteral("cantidad"), devuelve}}}}},
                                            a_.access, claveNueva());
        QCOMPARE(d.status, 201);
        // One warning exactly when the return is worth more than what was still owed.
        QCOMPARE(d.json.value(QStringLiteral("advertencias")).toArray().size(), advierte ? 1 : 0);
        // saldo is in pesos and the column is in cents, so it is multiplied by 100.
        QCOMPARE(contar(QStringLiteral("SELECT saldo_pendiente FROM cuentas_por_pagar WHERE id_cxp = %1").arg(cxp)), qint64(saldo * 100));
        const QJsonObject despues = d.json.value(QStringLiteral("compra")).toObject();
        // With no IVA, discount or freight, the amount returned is simply units × 20.000.
        QCOMPARE(despues.value(QStringLiteral("total_devuelto")).toDouble(), devuelve * 20000);
        QCOMPARE(despues.value(QStringLiteral("estado_pago")).toString(), saldo > 0 ? QStringLiteral("pendiente") : QStringLiteral("pagado"));
        // Nothing more can be paid on a payable the return settled.
        if (saldo == 0)
            QCOMPARE(pagar(cxp, 1).status, 409);
    }

    // A purchase of two goods without IVA, with discount, freight and a withholding at source: a
    // return of the first takes each figure's share of what it returns, value × returned ÷ bought
    // rounded half away from zero, to the cent where the returned share has no exact decimal
    // (1/6, 1/14) and the value falls on the half, so that the same share through a double ratio
    // rounds down; the return of the rest takes exactly what is left, and the purchase's
    // withholding rows net to zero.
    void parteDeDevolucionExacta_data()
    {
        // Both goods cost the same, so returning the single unit of the first is 1 ÷ (1 +
        // unidadesB) of the purchase.
        QTest::addColumn<qint64>("costo");        // whole pesos of one unit of each good
        QTest::addColumn<int>("unidadesB");       // units of the second good (one of the first)
        // Discount, freight and withholding are given in cents and sent divided by 100.
        QTest::addColumn<qint64>("descuento");    // cents
        QTest::addColumn<qint64>("flete");
        QTest::addColumn<qint64>("retencion");
        // 6 units at 1.000.000. Each figure is a multiple of 6 plus 3, so a sixth falls on the
        // half cent. For example 300.003 ÷ 6 = 50.000,5, which rounds to 50.001. The double 1/6
        // lands just below and gives 50.000.
        QTest::newRow("un sexto, 6 millones") << qint64(1000000) << 5 << qint64(300003) << qint64(60003) << qint64(15000003);
        QTest::newRow("un sexto, 5.926 millones") << qint64(987654321) << 5 << qint64(300000003) << qint64(1500003) << qint64(14814814815);
        // 14 units at 700.000.000, so the unit returned is 1/14. 1.400.007 ÷ 14 = 100.000,5, again
        // exactly on the half.
        QTest::newRow("un catorceavo, 9.800 millones") << qint64(700000000) << 13 << qint64(1400007) << qint64(700007) << qint64(24500000007);
    }
    void parteDeDevolucionExacta()
    {
        QFETCH(qint64, costo);
        QFETCH(int, unidadesB);
        QFETCH(qint64, descuento);
        QFETCH(qint64, flete);
        QFETCH(qint64, retencion);
        // The counter persists across data rows, so each row gets new products named Turbina n and
        // Generador n.
        static int casos = 0;
        ++casos;
        const qint64 a = sembrarProducto(*http_, a_, cuerpoProducto(QStringLiteral("Turbina %1").arg(casos), 1000));
        const qint64 b = sembrarProducto(*http_, a_, cuerpoProducto(QStringLiteral("Generador %1").arg(casos), 1000));
        // Neither line has IVA, so the totals depend only on the unit counts, the discount, the
        // freight and the withholding.
        const RespuestaHttp r = registrar(a_, compra(a_, proveedor_, {linea(a, 1, double(costo), false), linea(b, unidadesB, double(costo), false)},
                                                     {{QStringLiteral("descuento"), double(descuento) / 100},
                                                      {QStringLiteral("flete"), double(flete) / 100},
                                                      {QStringLiteral("retencion_fuente"), double(retencion) / 100}}));
        QCOMPARE(r.status, 201);
        const qint64 id = r.json.value(QStringLiteral("id_compra")).toInteger();
        // In cents: comprado is the whole purchase, 1 + unidadesB units at costo. devuelto is the
        // one unit of the first good.
        const qint64 comprado = costo * 100 * (1 + unidadesB), devuelto = costo * 100;
        QCOMPARE(contar(QStringLiteral("SELECT total_compra FROM compras WHERE id_compra = %1").arg(id)), comprado);
        // Returns one product without touching stock. On failure it prints the reply body and
        // returns 0, which the QVERIFY after it catches.
        const auto devolver = [&](qint64 producto, double cantidad, const QString &tipo) {
            const RespuestaHttp d = http_->post(QStringLiteral("/api/devoluciones-compra/crear"),
                                                {{QStringLiteral("id_compra"), id}, {QStringLiteral("tipo"), tipo},
                                                 {QStringLiteral("reducir_inventario"), false},
                                                 {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("id_producto"), producto},
                                                                                                  {QStringLiteral("cantidad"), cantidad}}}}},
                                                a_.access, claveNueva());
            if (d.status != 201)
                qWarning() << d.cuerpo;
            return d.json.value(QStringLiteral("devolucion")).toObject().value(QStringLiteral("id_devolucion")).toInteger();
        };
        // Reads one integer column, in cents, of a stored return.
        const auto columna = [&](const char *c, qint64 idDevolucion) {
            return contar(QStringLiteral("SELECT %1 FROM devoluciones_compra WHERE id_devolucion = %2").arg(QLatin1String(c)).arg(idDevolucion));
        };
        const qint64 primera = devolver(a, 1, QStringLiteral("parcial"));
        QVERIFY(primera > 0);
        QCOMPARE(columna("subtotal", primera), devuelto);
        // The exact share, rounded half away from zero: (value × devuelto × 2 + comprado) ÷
        // (comprado × 2). It is computed in __int128 because values of tens of thousands of
        // millions of cents times devuelto exceed qint64.
        const auto exacta = [&](qint64 valor) { return qint64((__int128(valor) * devuelto * 2 + comprado) / (__int128(comprado) * 2)); };
        // Each pair is a column of devoluciones_compra and the purchase's value for that figure.
        // Structured bindings take both out of each pair.
        for (const auto &[nombre, valor] : {std::pair{"descuento", descuento}, {"flete", flete}, {"retencion_fuente", retencion}}) {
            QCOMPARE(columna(nombre, primera), exacta(valor));
            // Every case is one where the double ratio rounds to the cent below.
            QCOMPARE(Dinero::centavos(valor).porTasa(double(devuelto) / double(comprado)).centavos(), exacta(valor) - 1);
        }
        // With no IVA, the return's total is the returned subtotal less its discount share, plus
        // its freight share, less its withholding share.
        QCOMPARE(columna("total", primera), devuelto - exacta(descuento) + exacta(flete) - exacta(retencion));
        // Sums one column of retenciones_documento for a document type and id. COALESCE gives 0
        // when the document has no rows, so the sums below still add up.
        const auto retenido = [&](const QString &tipo, qint64 idDoc, const char *c) {
            return contar(QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM retenciones_documento WHERE tipo_documento = '%2' AND id_documento = %3")
                              .arg(QLatin1String(c), tipo).arg(idDoc));
        };
        // The first return's withholding rows are negative. Its base is minus the returned
        // subtotal after its discount share.
        QCOMPARE(retenido(QStringLiteral("devolucion_compra"), primera, "valor_retenido"), -exacta(retencion));
        QCOMPARE(retenido(QStringLiteral("devolucion_compra"), primera, "base_retencion"), -(devuelto - exacta(descuento)));

        // The rest of the second good, sent as "total". Its figures must be what is left after the
        // first return's shares, not its own shares rounded again.
        const qint64 resto = devolver(b, unidadesB, QStringLiteral("total"));
        QVERIFY(resto > 0);
        for (const auto &[nombre, valor] : {std::pair{"descuento", descuento}, {"flete", flete}, {"retencion_fuente", retencion}})
            QCOMPARE(columna(nombre, primera) + columna(nombre, resto), valor);
        // The purchase's final total is exactly split between the two returns, with no cent lost
        // or gained.
        QCOMPARE(contar(QStringLiteral("SELECT total_final FROM compras WHERE id_compra = %1").arg(id)), columna("total", primera) + columna("total", resto));
        // Across the purchase and both returns, the withheld amounts and their bases each cancel
        // out to 0.
        for (const char *c : {"valor_retenido", "base_retencion"})
            QCOMPARE(retenido(QStringLiteral("compra"), id, c) + retenido(QStringLiteral("devolucion_compra"), primera, c)
                         + retenido(QStringLiteral("devolucion_compra"), resto, c),
                     0);
    }

    // A supplier's invoice number is registered once, compared without the blanks around it and
    // without regard to case (accented letters too, on both engines): the second is refused naming
    // the purchase that holds it, and writes nothing. Another supplier may use the same number, and
    // a purchase returned in full gives its number back.
    void facturaRepetida_data()
    {
        QTest::addColumn<QString>("primera");
        QTest::addColumn<QString>("segunda");
        QTest::addColumn<bool>("otroProveedor");
        QTest::addColumn<bool>("devueltaDelTodo");
        QTest::addColumn<int>("status");
        // Each row registers "primera" for proveedor_, then tries "segunda". Only the last column
        // decides whether the second is refused.
        QTest::newRow("el mismo número") << "FV-9001" << "FV-9001" << false << false << 409;
        QTest::newRow("otra caja y espacios") << "fv-9002" << "  FV-9002 " << false << false << 409;
        QTest::newRow("letras con tilde") << "FAC-ÑÁ-9003" << "fac-ñá-9003" << false << false << 409;
        // A number that only starts with the first one is a different number.
        QTest::newRow("otro número") << "FV-9004" << "FV-90040" << false << false << 201;
        QTest::newRow("otro proveedor") << "FV-9005" << "FV-9005" << true << false << 201;
        // The first purchase is fully returned before the second registration, which gives the
        // number back.
        QTest::newRow("devuelta del todo") << "FV-9006" << "fv-9006" << false << true << 201;
    }
    void facturaRepetida()
    {
        QFETCH(QString, primera);
        QFETCH(QString, segunda);
        QFETCH(bool, otroProveedor);
        QFETCH(bool, devueltaDelTodo);
        // Two units, so devolver with item(producto_, 2) below returns the whole purchase.
        const RespuestaHttp r = registrar(a_, compra(a_, proveedor_, {linea(producto_, 2, 1000)}, {{QStringLiteral("numero_factura"), primera}}));
        QCOMPARE(r.status, 201);
        const QJsonObject c = r.json.value(QStringLiteral("compra")).toObject();
        if (devueltaDelTodo)
            QCOMPARE(devolver(a_, c.value(QStringLiteral("id_compra")).toInteger(), {item(producto_, 2)}).status, 201);
        // Counted after any return, so only the second registration is measured.
        const qint64 antes = escrituras();
        // A new supplier with its own nit, for the row where the same number may be used again.
        const qint64 prov = otroProveedor ? sembrarProveedor(a_, QStringLiteral("900100299")) : proveedor_;
        const RespuestaHttp d = registrar(a_, compra(a_, prov, {linea(producto_, 2, 1000)},
                                                     {{QStringLiteral("numero_factura"), segunda}}));
        QTEST(d.status, "status");
        if (d.status == 409) {
            const QString error = d.json.value(QStringLiteral("error")).toString();
            // The refusal names the holding purchase's code, today's business date as dd/MM/yyyy,
            // and the number as it was first written.
            QVERIFY2(error.contains(c.value(QStringLiteral("codigo_comercial")).toString()), qPrintable(error));
            QVERIFY2(error.contains(srv_->hoyNegocio().toString(QStringLiteral("dd/MM/yyyy"))), qPrintable(error));
            QVERIFY2(error.contains(primera), qPrintable(error));
            QCOMPARE(escrituras(), antes);
        }
    }

    // The same registration sent again with its key (a retry after a lost answer) gets the first
    // purchase back; it is not refused as a repeated invoice, and nothing is registered twice.
    void facturaReintentada()
    {
        const QByteArray clave = claveNueva();
        const QJsonObject cuerpo = compra(a_, proveedor_, {linea(producto_, 1, 1000)}, {{QStringLiteral("numero_factura"), QStringLiteral("FV-9100")}});
        const RespuestaHttp r = registrar(a_, cuerpo, clave);
        QCOMPARE(r.status, 201);
        const qint64 antes = escrituras();
        // Same body and same key: it comes back as a 201 with the first purchase's id, and nothing
        // new is counted.
        const RespuestaHttp otra = registrar(a_, cuerpo, clave);
        QCOMPARE(otra.status, 201);
        QCOMPARE(otra.json.value(QStringLiteral("id_compra")).toInteger(), r.json.value(QStringLiteral("id_compra")).toInteger());
        QCOMPARE(escrituras(), antes);
        // A new request (another key) with that invoice is a second registration.
        QCOMPARE(registrar(a_, cuerpo).status, 409);
    }

    // Purchases stored before invoice numbers were compared get their keys at start; two old ones
    // with the same number do not stop the server (one keeps the number), and one returned in full
    // holds none. A new registration of that number is then refused naming the one that holds it.
    void facturasViejas()
    {
        QList<qint64> ids;
        // Three numbers that are distinct when registered, so all three are accepted.
        for (const QString &f : {QStringLiteral("FV-9200"), QStringLiteral("FV-9201"), QStringLiteral("FV-9202")}) {
            const RespuestaHttp r = registrar(a_, compra(a_, proveedor_, {linea(producto_, 1, 1000)}, {{QStringLiteral("numero_factura"), f}}));
            QCOMPARE(r.status, 201);
            ids.append(r.json.value(QStringLiteral("id_compra")).toInteger());
        }
        // The third is fully returned before its number is changed, so it must end up holding no
        // key.
        QCOMPARE(devolver(a_, ids.at(2), {item(producto_, 1)}).status, 201);
        BaseDatos &db = srv_->db();
        // Raw updates skip the server's check, leaving three purchases with "FV-9200" in different
        // case.
        db.ejecutar(QStringLiteral("UPDATE compras SET numero_factura = 'fv-9200' WHERE id_compra = :c"), {{":c", ids.at(1)}});
        db.ejecutar(QStringLiteral("UPDATE compras SET numero_factura = 'FV-9200' WHERE id_compra = :c"), {{":c", ids.at(2)}});
        // Clearing numero_factura_clave puts every row back in the state of a purchase stored
        // before keys existed.
        for (const qint64 id : ids)
            db.ejecutar(QStringLiteral("UPDATE compras SET numero_factura_clave = NULL WHERE id_compra = :c"), {{":c", id}});
        // The key fill-in run at start. It must finish even with the duplicate, giving the key to
        // one of the two live purchases.
        claves::completar(db);
        QStringList conClave;
        // Collects the code of every purchase that got a key. Exactly one is expected, and its
        // code must appear in the refusal below.
        for (const qint64 id : ids)
            if (!db.valor(QStringLiteral("SELECT numero_factura_clave FROM compras WHERE id_compra = :c"), {{":c", id}}).isNull())
                conClave << db.valor(QStringLiteral("SELECT codigo_comercial FROM compras WHERE id_compra = :c"), {{":c", id}}).toString();
        QCOMPARE(conClave.size(), 1);
        QVERIFY(db.valor(QStringLiteral("SELECT numero_factura_clave FROM compras WHERE id_compra = :c"), {{":c", ids.at(2)}}).isNull());
        // A mixed-case version of the shared number is refused, and the error names the one
        // purchase holding the key.
        const RespuestaHttp r = registrar(a_, compra(a_, proveedor_, {linea(producto_, 1, 1000)}, {{QStringLiteral("numero_factura"), QStringLiteral("Fv-9200")}}));
        QCOMPARE(r.status, 409);
        QVERIFY2(r.json.value(QStringLiteral("error")).toString().contains(conClave.first()), r.cuerpo.constData());
    }

    // A return's IVA is that of the lines it returns, each at its own rate: a purchase of 4 bags of
    // sand without IVA (5.000 each) and 3 of cement at 19 % (10.000 + 1.900 each), with or without
    // a discount of 5.000 (10 % of its subtotal: the IVA goes from 5.700 to 5.130). Each return
    // takes back the IVA of what it returns, shrunk by the discount like the purchase's; the
    // deductible IVA then shows what is left at 19 % of its base.
    void ivaDeDevolucion_data()
    {
        QTest::addColumn<double>("descuento");
        // Each inner pair is the sand and cement quantities of one return, made in order.
        QTest::addColumn<QList<QList<double>>>("devoluciones");   // each: sand, cement
        QTest::addColumn<QList<double>>("ivas");                  // the IVA each return took back
        QTest::addColumn<QList<double>>("totales");
        QTest::addColumn<QList<double>>("quedan");                // the 19 % row: base and IVA; empty: no row at all
        // Purchase: 4 sand at 5.000 without IVA (20.000), and 3 cement at 11.900, which is 30.000
        // of base and 5.700 of IVA. Returning all the sand leaves the cement row whole.
        QTest::newRow("arena sin IVA") << 0.0 << QList<QList<double>>{{4, 0}} << QList<double>{0} << QList<double>{20000}
                                       << QList<double>{30000, 5700};
        // Returning all the cement takes back its 5.700. The 19% row remains, with zero base and
        // zero IVA.
        QTest::newRow("cemento al 19 %") << 0.0 << QList<QList<double>>{{0, 3}} << QList<double>{5700} << QList<double>{35700}
                                         << QList<double>{0, 0};
        // 2 sand (10.000) plus 1 cement (10.000 + 1.900) is 21.900. That leaves 20.000 of base and
        // 3.800 of IVA.
        QTest::newRow("mixta") << 0.0 << QList<QList<double>>{{2, 1}} << QList<double>{1900} << QList<double>{21900}
                               << QList<double>{20000, 3800};
        // With the 10% discount, 2 sand return 10.000 − 1.000 = 9.000. The report's base is 30.000
        // less 10%, so 27.000, and its IVA is 5.130.
        QTest::newRow("arena con descuento") << 5000.0 << QList<QList<double>>{{2, 0}} << QList<double>{0} << QList<double>{9000}
                                             << QList<double>{27000, 5130};
        // Each cement unit returns 10.000 − 1.000 + 1.900 × 0,9 = 10.710. After two, 9.000 of base
        // and 1.710 of IVA are left.
        QTest::newRow("cemento en partes con descuento") << 5000.0 << QList<QList<double>>{{0, 1}, {0, 1}} << QList<double>{1710, 1710}
                                                         << QList<double>{10710, 10710} << QList<double>{9000, 1710};
        // 1 sand returns 4.500. The rest, 3 sand and 3 cement, is 45.000 − 4.500 + 5.130 = 45.630.
        // Nothing is left, so there is no 19% row at all.
        QTest::newRow("arena, luego el resto") << 5000.0 << QList<QList<double>>{{1, 0}, {3, 3}} << QList<double>{0, 5130}
                                               << QList<double>{4500, 45630} << QList<double>{};
    }
    void ivaDeDevolucion()
    {
        QFETCH(double, descuento);
        QFETCH(QList<QList<double>>, devoluciones);
        QFETCH(QList<double>, ivas);
        QFETCH(QList<double>, totales);
        QFETCH(QList<double>, quedan);
        static int casos = 0;
        // Each row registers its own business, so the IVA report counts only this row's purchase
        // and returns.
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("comprasiva%1").arg(++casos));
        QVERIFY(n.idNegocio > 0);
        const qint64 prov = sembrarProveedor(n, QStringLiteral("800200300"));
        const qint64 arena = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Arena"), 8000));
        const qint64 cemento = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Cemento"), 30000));
        // Sand goes in without IVA and with rate 0, so the only rated row in the report is the
        // cement's 19%.
        const RespuestaHttp r = registrar(n, compra(n, prov, {linea(arena, 4, 5000, false, 0), linea(cemento, 3, 11900)},
                                                    {{QStringLiteral("descuento"), descuento}}));
        QCOMPARE(r.status, 201);
        const qint64 id = r.json.value(QStringLiteral("id_compra")).toInteger();
        // Returns in order, each checked on its own IVA and total before the next.
        for (qsizetype k = 0; k < devoluciones.size(); ++k) {
            QJsonArray items;
            if (devoluciones.at(k).at(0) > 0)
                items.append(item(arena, devoluciones.at(k).at(0)));
            if (devoluciones.at(k).at(1) > 0)
                items.append(item(cemento, devoluciones.at(k).at(1)));
            const RespuestaHttp d = devolver(n, id, items);
            QVERIFY2(d.status == 201, d.cuerpo.constData());
            const QJsonObject dev = d.json.value(QStringLiteral("devolucion")).toObject();
            QCOMPARE(dev.value(QStringLiteral("iva")).toDouble(), ivas.at(k));
            QCOMPARE(dev.value(QStringLiteral("total")).toDouble(), totales.at(k));
        }
        const QList<QList<double>> filas = ivaDescontable(n);
        // An empty expectation means the report must have no rated row left at all.
        if (quedan.isEmpty()) {
            QCOMPARE(filas.size(), 0);
        } else {
            QCOMPARE(filas.size(), 1);
            QCOMPARE(filas.first(), (QList<double>{19.0, quedan.at(0), quedan.at(1)}));
        }
    }

    // Cash the supplier refunds for a purchase paid from the register enters the user's open
    // shift; without one it is refused (the user opens it, or says the refund came otherwise). Cash
    // refunded for a purchase paid otherwise stays informative, and a refund by other means never
    // touches the register.
    void reembolsoEnEfectivoALaCaja()
    {
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("comprascaja"));
        const qint64 prov = sembrarProveedor(n, QStringLiteral("800200301"));
        const qint64 prod = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Tornillo"), 500));
        // Opens this business's shift with 100.000 so that both kinds of refund can be compared
        // against the drawer.
        QVERIFY(abrirCaja(*http_, n, 100000) > 0);
        const auto comprar = [&](bool conCaja) {
            // 4 × 11.900 = 47.600 gross for each purchase. Only the one paid with the register
            // takes cash out.
            const RespuestaHttp r = registrar(n, compra(n, prov, {linea(prod, 4, 11900)}, {{QStringLiteral("pagada_con_caja"), conCaja}}));
            // QCOMPARE returns from the function it is in when it fails. Inside this lambda, which
            // returns an id, it sits in its own void lambda called on the spot.
            [&] { QCOMPARE(r.status, 201); }();
            return r.json.value(QStringLiteral("id_compra")).toInteger();
        };
        const qint64 deCaja = comprar(true);
        const qint64 deBanco = comprar(false);
        QCOMPARE(esperadoEnCaja(n), 100000.0 - 47600.0);
        // Builds the extra body key that picks how the supplier gave the money back.
        const auto efectivo = [](const QString &m) { return QJsonObject{{QStringLiteral("metodo_reembolso"), m}}; };

        // One of four units of the register-paid purchase is 11.900, and it goes back into the
        // open shift.
        RespuestaHttp d = devolver(n, deCaja, {item(prod, 1)}, efectivo(QStringLiteral("efectivo")));
        QCOMPARE(d.status, 201);
        QCOMPARE(esperadoEnCaja(n), 100000.0 - 47600.0 + 11900.0);
        QVERIFY(d.json.value(QStringLiteral("mensaje")).toString().contains(QStringLiteral("entró a tu caja")));
        const qint64 idDev = d.json.value(QStringLiteral("devolucion")).toObject().value(QStringLiteral("id_devolucion")).toInteger();
        // The movement is an entry of 1190000 cents, tied by id_referencia to the return just
        // made.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM caja_movimientos WHERE id_negocio = %1 AND tipo = 'entrada' AND monto = 1190000 "
                                       "AND id_referencia = %2").arg(n.idNegocio).arg(idDev)),
                 1);
        // A refund by another means, and a cash refund on the purchase not paid from the register,
        // both leave the expected balance where it was.
        QCOMPARE(devolver(n, deCaja, {item(prod, 1)}, efectivo(QStringLiteral("no_efectivo"))).status, 201);
        QCOMPARE(devolver(n, deBanco, {item(prod, 1)}, efectivo(QStringLiteral("efectivo"))).status, 201);
        QCOMPARE(esperadoEnCaja(n), 100000.0 - 47600.0 + 11900.0);

        // The shift closed: the cash refund is refused whole; another means still goes through.
        srv_->db().ejecutar(QStringLiteral("UPDATE caja_sesiones SET estado = 'cerrada' WHERE id_negocio = :n"), {{":n", n.idNegocio}});
        // Counted before the refused return, to prove it wrote nothing.
        const qint64 antes = contar(QStringLiteral("SELECT COUNT(*) FROM devoluciones_compra"));
        d = devolver(n, deCaja, {item(prod, 1)}, efectivo(QStringLiteral("efectivo")));
        QCOMPARE(d.status, 409);
        // The reply flags that a register is needed, beside the message telling the user to open
        // it.
        QCOMPARE(d.json.value(QStringLiteral("requiere_caja")).toBool(), true);
        QVERIFY(d.json.value(QStringLiteral("error")).toString().contains(QStringLiteral("Abre tu caja")));
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM devoluciones_compra")), antes);
        // The same return with a non-cash refund is accepted even with no open shift.
        QCOMPARE(devolver(n, deCaja, {item(prod, 1)}, efectivo(QStringLiteral("no_efectivo"))).status, 201);
    }

    // A supplier not obliged to invoice: the purchase carries the business's support document.
    void documentoSoporte()
    {
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("comprasfe"));
        // Turns on electronic invoicing for a new business, with test credentials. An empty string
        // means it worked.
        const QString fallo = activarFacturacion(*http_, n, {{QStringLiteral("fe_email"), QStringLiteral("fe@comprasfe.co")},
                                                             {QStringLiteral("fe_client_id"), QStringLiteral("cliente-compras")},
                                                             {QStringLiteral("fe_client_secret"), QStringLiteral("Secreto-Compras-91")},
                                                             {QStringLiteral("fe_password"), QStringLiteral("Clave-Compras-77")}});
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        // false marks the supplier as not obliged to invoice, which is what gives the purchase a
        // support document.
        const qint64 prov = sembrarProveedor(n, QStringLiteral("1020304050"), false);
        const qint64 prod = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Leña"), 5000));
        // A reference into the running server's configuration, so assigning to it changes how the
        // simulated issuing behaves from the next request on.
        QString &simulacion = srv_->servidor().servicios().config.feSimulacion;
        // Issuing is rejected for this registration only. The mode goes back to "normal" before
        // any check, so a failing check cannot leave later requests rejected.
        simulacion = QStringLiteral("rechazar");
        // 10 at 2.000 without IVA is 20.000. The withholding of 500 leaves 19.500 to pay.
        RespuestaHttp r = registrar(n, compra(n, prov, {linea(prod, 10, 2000, false)}, {{QStringLiteral("retencion_fuente"), 500}}));
        simulacion = QStringLiteral("normal");
        QCOMPARE(r.status, 201);
        QJsonObject c = r.json.value(QStringLiteral("compra")).toObject();
        QCOMPARE(c.value(QStringLiteral("tipo_documento_dian")).toString(), QStringLiteral("documento_soporte"));
        // A rejected issue does not stop the purchase: it is still stored, with estado_dian
        // "rechazada".
        QCOMPARE(c.value(QStringLiteral("estado_dian")).toString(), QStringLiteral("rechazada"));
        const qint64 id = c.value(QStringLiteral("id_compra")).toInteger();
        // Retries issuing the stored purchase, now under "normal" mode.
        r = http_->post(QStringLiteral("/api/compras/%1/emitir/%2").arg(n.idNegocio).arg(id), {}, n.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("ok")).toBool(), true);
        c = r.json.value(QStringLiteral("compra")).toObject();
        QCOMPARE(c.value(QStringLiteral("estado_dian")).toString(), QStringLiteral("emitida"));
        QVERIFY(!c.value(QStringLiteral("cude")).toString().isEmpty());
        // Its CUDS is taken over what was bought (20.000), not over what is paid after the
        // withholding (19.500).
        QCOMPARE(c.value(QStringLiteral("total_final")).toDouble(), 19500.0);
        // The adjacent literals join into one string, checked against the stored chain. The
        // amounts in it are 20.000,00, and the supplier's nit follows them.
        QVERIFY2(cadenaDian(QStringLiteral("compra"), id).contains(QStringLiteral("20000.00" "01" "0.00" "20000.00" "1020304050")),
                 qPrintable(cadenaDian(QStringLiteral("compra"), id)));

        // Its return carries an adjustment note.
        r = http_->post(QStringLiteral("/api/devoluciones-compra/crear"),
                        {{QStringLiteral("id_compra"), id}, {QStringLiteral("tipo"), QStringLiteral("parcial")},
                         {QStringLiteral("metodo_reembolso"), QStringLiteral("efectivo")},
                         {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("id_producto"), prod}, {QStringLiteral("cantidad"), 2}}}}},
                        n.access, claveNueva());
        QCOMPARE(r.status, 201);
        // Without a numbering range for adjustment notes the note waits with the reason; the
        // return is registered all the same.
        QJsonObject dev = r.json.value(QStringLiteral("devolucion")).toObject();
        // No adjustment-note numbering range is configured yet, so the note is left pending and
        // its message names "Nota de Ajuste".
        QJsonObject nota = dev.value(QStringLiteral("nota_ajuste_soporte")).toObject();
        QCOMPARE(nota.value(QStringLiteral("estado_dian")).toString(), QStringLiteral("pendiente"));
        QVERIFY(nota.value(QStringLiteral("dian_mensaje")).toString().contains(QStringLiteral("Nota de Ajuste")));
        const QString base = QStringLiteral("/api/facturacion-electronica/%1/").arg(n.idNegocio);
        // Reads the numbering ranges from the catalog. rangoDeTipo picks from them the one set as
        // fe_numbering_range_nas.
        const QJsonArray rangos = http_->get(base + QStringLiteral("catalogos/numbering_ranges"), n.access).json.value(QStringLiteral("items")).toArray();
        QCOMPARE(http_->put(base + QStringLiteral("config"),
                            {{QStringLiteral("fe_numbering_range_nas"), rangoDeTipo(rangos, QStringLiteral("nota_ajuste_soporte"))}}, n.access)
                     .status,
                 200);
        // Issues the pending note for the stored return, now that a range is configured.
        r = http_->post(QStringLiteral("/api/devoluciones-compra/%1/emitir-ajuste/%2").arg(n.idNegocio).arg(dev.value(QStringLiteral("id_devolucion")).toInteger()),
                        {}, n.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("ok")).toBool(), true);
        nota = r.json.value(QStringLiteral("devolucion")).toObject().value(QStringLiteral("nota_ajuste_soporte")).toObject();
        QCOMPARE(nota.value(QStringLiteral("estado_dian")).toString(), QStringLiteral("emitida"));
        QVERIFY(!nota.value(QStringLiteral("codigo_comercial")).toString().isEmpty());
        // Two of ten units: 4.000 returned, of which the note's code counts all, though 100 of
        // the withholding comes back with them.
        dev = r.json.value(QStringLiteral("devolucion")).toObject();
        // 2 of 10 units return 4.000. A 2/10 share of the 500 withholding, 100, comes back with
        // them, so the total is 3.900.
        QCOMPARE(dev.value(QStringLiteral("total")).toDouble(), 3900.0);
        const qint64 idDev = dev.value(QStringLiteral("id_devolucion")).toInteger();
        // The note's chain is built over the 4.000 returned, not over the 3.900 total.
        QVERIFY2(cadenaDian(QStringLiteral("devolucion_compra"), idDev).contains(QStringLiteral("4000.00" "01" "0.00" "4000.00" "1020304050")),
                 qPrintable(cadenaDian(QStringLiteral("devolucion_compra"), idDev)));
    }
};

// ejecutarEnCadaMotor runs PruebaCompras once per database engine, as the heading describes, with
// the program's arguments.
int main(int argc, char **argv)
{
    // The Qt application object, created before any test runs.
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaCompras>(argc, argv);
}
#include "tst_compras.moc"
