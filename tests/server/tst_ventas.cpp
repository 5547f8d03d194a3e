// Selling over real HTTP: the charge preview with its withholdings, the catalogue with products
// and services, the sale registration with every rule and its reliability, the stored sale and
// the history. Runs on SQLite, and again on PostgreSQL when available.
#include "core/servicios.h"
#include "modulos/retenciones.h"
#include "facturacion_prueba.h"
#include "suite_servidor.h"
#include "ventas_prueba.h"

#include <QDate>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

// Drives every selling endpoint of a live server as the administrator of business A, with business
// B as the outsider. QtTest runs these slots in declaration order and calls initTestCase first, so
// the seeded members, the open cash register and the empty sales table seen by previsualizar all
// depend on that order.
class PruebaVentas : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // Set once by initTestCase in business A with no stock given. Rejection tests sell it freely
    // because each of them is expected to be refused before any stock is touched.
    qint64 producto_ = 0;       // $ 1.190 with IVA (base 1.000)
    // Used only as a foreign reference: a line naming it must be answered with 404 "no existe en
    // este negocio", as if it did not exist.
    qint64 productoB_ = 0;      // of business B
    // Has the same identification as A's "normal" customer, so a lookup that ignored the business
    // would find a customer instead of answering "Cliente no encontrado".
    qint64 clienteB_ = 0;       // of business B
    // Keyed by the short names that the previsualizar data rows carry as strings. It is filled
    // before any _data function runs, because initTestCase comes first.
    QHash<QString, qint64> clientes_;
    // Installed by initTestCase. Tests switch emission on by adding a business id to `activos`,
    // and queue the next answers in `proximos`. Every test that adds an id clears `activos` at its
    // end, so later sales stay internal receipts.
    EmisorGuionado *emisor_ = nullptr;
    // For example, a minimum base of 498.000 pesos gives 498 units here, because each unit of
    // `producto_` has a base of 1.000 pesos.
    qint64 umbralUnidades_ = 0; // units of `producto_` whose base is the minimum of "compras_generales"

    // Previews are sent without an idempotency key, unlike registrations. Preview calls are
    // checked never to create a sale.
    RespuestaHttp previsualizar(const QJsonObject &cuerpo) { return http_->post(QStringLiteral("/api/ventas/previsualizar"), cuerpo, a_.access); }
    // A null `cliente` means the final consumer and a null `concepto` means no source withholding.
    // The business is always A, so the "negocio ajeno" row overwrites `id_negocio` afterwards.
    QJsonObject cuerpoPreview(const QJsonValue &cliente, const QJsonValue &concepto, const QJsonArray &lineas)
    {
        return {{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("id_cliente"), cliente},
                {QStringLiteral("concepto_retencion"), concepto}, {QStringLiteral("productos"), lineas}};
    }
    // Switches the business between declarant and non-declarant. The source-withholding rate
    // depends on this: 2,5% for a declarant and 3,5% otherwise, per the data rows.
    void declarante(bool si)
    {
        // A refused config change would make the withholding rows below compare against the wrong
        // rate, so the status is checked on every call.
        QCOMPARE(http_->put(QStringLiteral("/api/negocio/%1/config").arg(a_.idNegocio), {{QStringLiteral("venta_es_declarante"), si}}, a_.access).status,
                 200);
    }
    // Every caller switches this back to false. Later tests, such as ventaAlMenudeo, expect a sale
    // beyond the stock to be refused with 409.
    void permitirNegativo(bool si)
    {
        QCOMPARE(http_->put(QStringLiteral("/api/negocio/%1/config").arg(a_.idNegocio), {{QStringLiteral("inventario_permitir_negativo"), si}},
                            a_.access).status,
                 200);
    }
    // Reads the product's total directly from the table, so it counts every branch. After a branch
    // sale it equals the sum over branches, as ventaDesdeSedeSinFila shows.
    double stockDe(qint64 producto)
    {
        return srv_->db().valor(QStringLiteral("SELECT stock_actual FROM productos WHERE id_producto = :p"), {{":p", producto}}).toDouble();
    }
    // `extra` goes to cuerpoProducto first and `stock_inicial` is added after it, so the stock
    // given here overrides any stock inside `extra`.
    qint64 productoConStock(const QString &nombre, double precio, double stock, const QJsonObject &extra = {})
    {
        QJsonObject c = cuerpoProducto(nombre, precio, extra);
        c.insert(QStringLiteral("stock_inicial"), stock);
        return sembrarProducto(*http_, a_, c);
    }
    // What a refused sale must leave untouched: every table a sale writes and the stock.
    QList<double> huella()
    {
        // Nine row counts, then the total stock, then the total pending balance. The list is
        // compared with == in order, so any new row, stock change or debt shows up as a
        // difference.
        QList<double> h;
        // The counts cover every business, not only A. They match only because no other request
        // runs between the two snapshots.
        for (const char *t : {"ventas", "venta_detalles", "venta_pagos", "caja_movimientos", "cuentas_por_cobrar", "abonos_cxc", "kardex",
                              "retenciones_documento", "series"})
            h << double(contar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))));
        // COALESCE keeps the sum at 0 instead of NULL when there are no products.
        h << srv_->db().valor(QStringLiteral("SELECT COALESCE(SUM(stock_actual), 0) FROM productos")).toDouble();
        // Customer balances are stored in cents (30.000 pesos is 3.000.000, see ventaCredito), so
        // the integer read through `contar` loses nothing.
        h << double(contar(QStringLiteral("SELECT COALESCE(SUM(saldo_pendiente), 0) FROM clientes")));
        return h;
    }
    // Returns the `caja` object of the currently open register of business `n`. Tests read
    // `saldo_esperado_actual` before and after a sale to measure what reached the drawer.
    QJsonObject cajaActual(const NegocioPrueba &n)
    {
        return http_->get(QStringLiteral("/api/caja/%1/actual").arg(n.idNegocio), n.access).json.value(QStringLiteral("caja")).toObject();
    }

private slots:
    void initTestCase()
    {
        // Registers the two businesses the suite works with. `a_` and `b_` are used right after
        // this, so they come from this call.
        iniciar({{QStringLiteral("ventasa")}, {QStringLiteral("ventasb")}});
        // The scripted emitter replaces the real electronic-invoice path for the whole suite,
        // until cleanupTestCase or conElProveedorDeFacturacion changes it.
        emisor_ = EmisorGuionado::instalar();
        // A price of 1.190 at the default 19% IVA, which the preview expects to split into a base
        // of 1.000 and IVA of 190 per unit.
        producto_ = sembrarProducto(*http_, a_, cuerpoProducto(QStringLiteral("Tornillo"), 1190));
        productoB_ = sembrarProducto(*http_, b_, cuerpoProducto(QStringLiteral("Ajeno"), 1190));
        QVERIFY(producto_ > 0 && productoB_ > 0);
        // Four customers that differ only in which withholdings they apply. Each preview row picks
        // one of them by its key.
        clientes_.insert(QStringLiteral("normal"), sembrarCliente(*http_, a_, QStringLiteral("800100100")));
        clientes_.insert(QStringLiteral("retiene_iva"), sembrarCliente(*http_, a_, QStringLiteral("800100200"), {{QStringLiteral("retiene_iva"), true}}));
        clientes_.insert(QStringLiteral("retiene_ica"), sembrarCliente(*http_, a_, QStringLiteral("800100300"), {{QStringLiteral("retiene_ica"), true}}));
        clientes_.insert(QStringLiteral("ambos"), sembrarCliente(*http_, a_, QStringLiteral("800100400"),
                                                                 {{QStringLiteral("retiene_iva"), true}, {QStringLiteral("retiene_ica"), true}}));
        // Same identification number as A's "normal" customer, but in business B.
        clienteB_ = sembrarCliente(*http_, b_, QStringLiteral("800100100"));
        QVERIFY(clienteB_ > 0);
        // ICA of the business's municipality (Medellín, DANE 05001) at 9,66 per mil, and another
        // municipality's tariff that must not apply.
        for (const auto &[municipio, tarifa] : {std::pair{5001, 9.66}, std::pair{11001, 4.14}})
            QCOMPARE(http_->post(QStringLiteral("/api/config/tarifas-ica"),
                                 {{QStringLiteral("municipality_id"), municipio}, {QStringLiteral("codigo_actividad"), QStringLiteral("4752")},
                                  {QStringLiteral("nombre_actividad"), QStringLiteral("Ferretería")}, {QStringLiteral("tarifa_por_mil"), tarifa},
                                  {QStringLiteral("id_negocio"), a_.idNegocio}},
                                 a_.access, claveNueva()).status,
                     201);
        // Every later sale by `a_` needs an open register; without one the server answers 409, as
        // sinCajaAbierta shows for another user.
        QVERIFY(abrirCaja(*http_, a_, 100000) > 0);
        // The dereference assumes the concept exists in the withholding module.
        const retenciones::Concepto compras = *retenciones::concepto(QStringLiteral("compras_generales"));
        // The minimum base is taken at the business's current date, the same date the server uses
        // when it computes the preview.
        umbralUnidades_ = retenciones::basePesos(compras, srv_->hoyNegocio()) / 1000;
    }

    // Removes the scripted emitter once all tests have finished.
    void cleanupTestCase() { emision::usar(nullptr); }

    // Withholdings of a cart of `unidades` x $ 1.190 (base 1.000, IVA 190 each) for a customer.
    void previsualizar_data()
    {
        QTest::addColumn<QString>("cliente");
        QTest::addColumn<QString>("concepto");
        // Offset from `umbralUnidades_`: -1 is one unit under the minimum base, 0 exactly at it,
        // and 1 one unit above it.
        QTest::addColumn<int>("relativoAlUmbral");
        QTest::addColumn<bool>("esDeclarante");
        // Expected per unit, in cents: withholding at source, ReteIVA, ReteICA.
        QTest::addColumn<qint64>("fuente");
        // ReteIVA, per unit in cents: 15% of the 190 pesos of IVA is 28,50 pesos, which is 2850
        // cents.
        QTest::addColumn<qint64>("reteiva");
        // ReteICA, per unit in cents: 9,66 per mil of a base of 1.000 is 9,66 pesos, which is 966
        // cents.
        QTest::addColumn<qint64>("reteica");
        // The threshold is reached and a concept is given, but without a customer nothing is
        // withheld.
        QTest::newRow("consumidor final no retiene") << QString() << "compras_generales" << 0 << false << 0LL << 0LL << 0LL;
        // With one unit too few for the minimum base, the source withholding is 0. The concept
        // still appears in the withholding rows.
        QTest::newRow("bajo la base mínima") << "normal" << "compras_generales" << -1 << false << 0LL << 0LL << 0LL;
        // 3,5% of a base of 1.000 is 35 pesos per unit, which is 3500 cents.
        QTest::newRow("en la base, no declarante 3,5%") << "normal" << "compras_generales" << 0 << false << 3500LL << 0LL << 0LL;
        // Same cart, but the business is a declarant: 2,5% of 1.000 is 25 pesos, which is 2500
        // cents.
        QTest::newRow("declarante 2,5%") << "normal" << "compras_generales" << 0 << true << 2500LL << 0LL << 0LL;
        // No concept, so no source withholding. Only the customer's ReteIVA applies.
        QTest::newRow("ReteIVA 15% del IVA") << "retiene_iva" << QString() << 0 << false << 0LL << 2850LL << 0LL;
        QTest::newRow("ReteICA 9,66 por mil") << "retiene_ica" << QString() << 0 << false << 0LL << 0LL << 966LL;
        // One unit above the threshold, so every withholding applies together: 1.190 − 35 − 28,50
        // − 9,66 leaves 1.116,84 pesos per unit.
        QTest::newRow("las tres") << "ambos" << "compras_generales" << 1 << false << 3500LL << 2850LL << 966LL;
    }
    void previsualizar()
    {
        QFETCH(QString, cliente);
        QFETCH(QString, concepto);
        QFETCH(int, relativoAlUmbral);
        QFETCH(bool, esDeclarante);
        QFETCH(qint64, fuente);
        QFETCH(qint64, reteiva);
        QFETCH(qint64, reteica);
        // The flag is reset at the next call but one, before any comparison. A failed QCOMPARE
        // returns early and would otherwise leave the business a declarant for the rows that
        // follow.
        declarante(esDeclarante);
        const qint64 unidades = umbralUnidades_ + relativoAlUmbral;
        // The line total is sent already multiplied. For 500 units, that is 595.000 pesos.
        const RespuestaHttp r = previsualizar(cuerpoPreview(cliente.isEmpty() ? QJsonValue() : QJsonValue(clientes_.value(cliente)),
                                                            concepto.isEmpty() ? QJsonValue() : QJsonValue(concepto),
                                                            {lineaProducto(producto_, double(unidades), 1190.0 * double(unidades))}));
        declarante(false);
        QCOMPARE(r.status, 200);
        const QJsonObject &o = r.json;
        // The server splits the gross price itself: 1.000 of base and 190 of IVA per unit.
        QCOMPARE(o.value(QStringLiteral("subtotal")).toDouble(), 1000.0 * double(unidades));
        QCOMPARE(o.value(QStringLiteral("iva")).toDouble(), 190.0 * double(unidades));
        // Converts cents per unit into pesos for the whole cart. For example, 3500 cents × 500
        // units = 1.750.000 cents, which is 17.500 pesos.
        const double f = double(fuente * unidades) / 100.0, i = double(reteiva * unidades) / 100.0, c = double(reteica * unidades) / 100.0;
        QCOMPARE(o.value(QStringLiteral("valor_retencion")).toDouble(), f);
        QCOMPARE(o.value(QStringLiteral("valor_reteiva")).toDouble(), i);
        QCOMPARE(o.value(QStringLiteral("valor_reteica")).toDouble(), c);
        // The charge is the gross total minus all three withholdings, so a customer who withholds
        // pays less than the catalogue price.
        QCOMPARE(o.value(QStringLiteral("total_final")).toDouble(), 1190.0 * double(unidades) - f - i - c);
        // The withholding rows name the concept; a concept under its minimum base still shows it.
        const QJsonArray rets = o.value(QStringLiteral("retenciones")).toArray();
        // Only rows with both a customer and a concept have a source row, and it comes first. That
        // includes the "bajo la base mínima" row, whose value is 0.
        if (!cliente.isEmpty() && !concepto.isEmpty()) {
            QCOMPARE(rets.first().toObject().value(QStringLiteral("tipo")).toString(), QStringLiteral("fuente"));
            QCOMPARE(rets.first().toObject().value(QStringLiteral("concepto")).toString(), concepto);
        }
        // Rates are reported as percentages, so 2,5 or 3,5 rather than 0,025 or 0,035.
        if (fuente > 0)
            QCOMPARE(o.value(QStringLiteral("tarifa_retencion")).toDouble(), esDeclarante ? 2.5 : 3.5);
        if (reteica > 0)
            QCOMPARE(o.value(QStringLiteral("tarifa_reteica")).toDouble(), 9.66);
        // Shows that a preview writes nothing. This holds only because this test runs before any
        // sale test of business A.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM ventas WHERE id_negocio = %1").arg(a_.idNegocio)), 0);
    }

    // Consumption tax and service lines: taxes from the catalogue, prices as sent.
    void previsualizarIncYServicios()
    {
        // An 8% rate with tribute 4 makes this an INC item: 10.800 splits into a base of 10.000
        // and 800 of INC.
        const qint64 plato = sembrarProducto(*http_, a_, cuerpoProducto(QStringLiteral("Bandeja paisa"), 10800,
                                                                         {{QStringLiteral("iva_rate"), 0.08}, {QStringLiteral("tribute_id"), 4}}));
        const qint64 asesoria = sembrarServicio(*srv_, a_, QStringLiteral("Asesoría técnica"), 119000);
        // Two services at 119.000 each come to 238.000, sent as the line total.
        const RespuestaHttp r = previsualizar(cuerpoPreview(QJsonValue(), QJsonValue(),
                                                            {lineaProducto(plato, 1, 10800), lineaServicio(asesoria, 2, 238000)}));
        QCOMPARE(r.status, 200);
        // 10.000 from the dish plus 200.000 from the services. The services are the only IVA
        // lines: 238.000 − 200.000 gives the 38.000 expected next.
        QCOMPARE(r.json.value(QStringLiteral("subtotal")).toDouble(), 210000.0);
        QCOMPARE(r.json.value(QStringLiteral("iva")).toDouble(), 38000.0);
        QCOMPARE(r.json.value(QStringLiteral("inc")).toDouble(), 800.0);
        // 10.800 + 238.000 = 248.800. There is no customer, so no withholding.
        QCOMPARE(r.json.value(QStringLiteral("total_final")).toDouble(), 248800.0);
        // Only the dish carries a non-IVA tax, so the first entry of `impuestos` is INC, with the
        // dish's base.
        const QJsonObject inc = r.json.value(QStringLiteral("impuestos")).toArray().first().toObject();
        QCOMPARE(inc.value(QStringLiteral("tributo")).toString(), QStringLiteral("INC"));
        QCOMPARE(inc.value(QStringLiteral("base")).toDouble(), 10000.0);
        // The response details keep the order of the lines sent: the dish at 0 and the service at
        // 1, which carries `id_servicio` instead of a product id.
        const QJsonArray det = r.json.value(QStringLiteral("detalles")).toArray();
        QCOMPARE(det.at(0).toObject().value(QStringLiteral("tributo")).toString(), QStringLiteral("INC"));
        QCOMPARE(det.at(1).toObject().value(QStringLiteral("id_servicio")).toInteger(), asesoria);
    }

    void previsualizarRechaza_data()
    {
        QTest::addColumn<QJsonObject>("cuerpo");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("mensaje");
        // Wraps a single line into a final-consumer preview, so each row tests one defect in that
        // line.
        const auto uno = [&](const QJsonObject &linea) { return cuerpoPreview(QJsonValue(), QJsonValue(), {linea}); };
        QJsonObject cero = lineaProducto(producto_, 1, 1190);
        // A quantity of zero sells nothing and is refused.
        cero.insert(QStringLiteral("cantidad"), 0);
        QJsonObject absurda = lineaProducto(producto_, 1, 1190);
        // A quantity of a trillion is refused as absurd rather than computed.
        absurda.insert(QStringLiteral("cantidad"), 1e12);
        QJsonObject negativa = lineaProducto(producto_, 1, 1190);
        negativa.insert(QStringLiteral("total_linea"), -5);
        QJsonObject decimales = lineaProducto(producto_, 1, 1190);
        // Fractions of a cent are refused: totals must have at most two decimals.
        decimales.insert(QStringLiteral("total_linea"), 1190.005);
        QTest::newRow("producto de otro negocio") << uno(lineaProducto(productoB_, 1, 1190)) << 404 << "no existe en este negocio";
        // Same 404 and message as an unknown customer, so a foreign customer id reveals nothing.
        QTest::newRow("cliente de otro negocio") << cuerpoPreview(clienteB_, QJsonValue(), {lineaProducto(producto_, 1, 1190)}) << 404
                                                 << "Cliente no encontrado";
        QTest::newRow("concepto desconocido") << cuerpoPreview(QJsonValue(), QStringLiteral("inventado"), {lineaProducto(producto_, 1, 1190)})
                                              << 400 << "concepto de retención";
        QTest::newRow("cantidad cero") << uno(cero) << 400 << "cantidad";
        QTest::newRow("cantidad absurda") << uno(absurda) << 400 << "cantidad";
        QTest::newRow("total negativo") << uno(negativa) << 400 << "negativo";
        QTest::newRow("tres decimales") << uno(decimales) << 400 << "dos decimales";
        QTest::newRow("sin líneas") << cuerpoPreview(QJsonValue(), QJsonValue(), {}) << 400 << "no tiene productos";
        // The trailing `true` asks for retail. `producto_` was seeded without `permite_menudeo`,
        // so the server answers 422.
        QTest::newRow("menudeo de un producto entero") << uno(lineaProducto(producto_, 0.5, 595, true)) << 422 << "menudeo";
        QJsonObject otroNegocio = uno(lineaProducto(producto_, 1, 1190));
        // The token still belongs to A, so naming B's business is forbidden (403) rather than not
        // found.
        otroNegocio.insert(QStringLiteral("id_negocio"), b_.idNegocio);
        QTest::newRow("negocio ajeno") << otroNegocio << 403 << "negocio";
    }
    void previsualizarRechaza()
    {
        QFETCH(QJsonObject, cuerpo);
        QFETCH(int, status);
        QFETCH(QString, mensaje);
        const RespuestaHttp r = previsualizar(cuerpo);
        QCOMPARE(r.status, status);
        // Only a case-insensitive fragment of the message is checked. The raw body is printed if
        // it is missing.
        QVERIFY2(r.json.value(QStringLiteral("mensaje")).toString().contains(mensaje, Qt::CaseInsensitive), r.cuerpo.constData());
    }

    // A product deactivated after the cashier loaded the catalogue, and a service sold only
    // through a service order, are refused with what to do.
    void previsualizarArticuloNoVendible()
    {
        const qint64 viejo = sembrarProducto(*http_, a_, cuerpoProducto(QStringLiteral("Martillo viejo"), 5000));
        // Deactivated directly in the database, bypassing the API, as if it happened after the
        // cashier loaded the catalogue.
        srv_->db().ejecutar(QStringLiteral("UPDATE productos SET activo = 0 WHERE id_producto = :p"), {{":p", viejo}});
        RespuestaHttp r = previsualizar(cuerpoPreview(QJsonValue(), QJsonValue(), {lineaProducto(viejo, 1, 5000)}));
        QCOMPARE(r.status, 422);
        // The message is checked word for word: it names the product and tells the cashier to
        // remove it from the cart.
        QCOMPARE(r.json.value(QStringLiteral("mensaje")).toString(),
                 QStringLiteral("El producto «Martillo viejo» fue desactivado y ya no se puede vender. Quítalo del carrito."));
        // With the trailing `true`, the service is one the preview refuses with the service-order
        // message checked below.
        const qint64 instalacion = sembrarServicio(*srv_, a_, QStringLiteral("Instalación"), 50000, true);
        r = previsualizar(cuerpoPreview(QJsonValue(), QJsonValue(), {lineaServicio(instalacion, 1, 50000)}));
        QCOMPARE(r.status, 422);
        QVERIFY(r.json.value(QStringLiteral("mensaje")).toString().startsWith(QStringLiteral("«Instalación» requiere una orden de servicio")));
    }

    // A cash sale with change: stock down, the cash into the seller's shift, the stored sale back.
    void ventaContadoConCambio()
    {
        const qint64 p = productoConStock(QStringLiteral("Brocha"), 11900, 10);
        // Read before the sale, so the check at the end measures only what this sale added.
        const double esperadoAntes = cajaActual(a_).value(QStringLiteral("saldo_esperado_actual")).toDouble();
        // 2 × 11.900 = 23.800. The customer hands over 30.000 and gets 6.200 back, which is 30.000
        // − 23.800.
        const RespuestaHttp r = registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaProducto(p, 2, 23800)},
                                                                       {{QStringLiteral("efectivo_recibido"), 30000}, {QStringLiteral("cambio"), 6200}}));
        QCOMPARE(r.status, 201);
        QCOMPARE(r.json.value(QStringLiteral("success")).toBool(), true);
        const qint64 id = r.json.value(QStringLiteral("id_venta")).toInteger();
        QVERIFY(id > 0);
        // `consolidado` carries the computed figures, while `venta` is the stored sale read back
        // after the write.
        QCOMPARE(r.json.value(QStringLiteral("consolidado")).toObject().value(QStringLiteral("total_final")).toDouble(), 23800.0);
        // The figures only: the lines come with the stored sale.
        QVERIFY(!r.json.value(QStringLiteral("consolidado")).toObject().contains(QStringLiteral("detalles")));
        // The consolidated figures do not repeat the top-level `success` flag.
        QVERIFY(!r.json.value(QStringLiteral("consolidado")).toObject().contains(QStringLiteral("success")));
        const QJsonObject v = r.json.value(QStringLiteral("venta")).toObject();
        QCOMPARE(v.value(QStringLiteral("detalles")).toArray().size(), 1);
        QCOMPARE(v.value(QStringLiteral("id_venta")).toInteger(), id);
        QVERIFY(v.value(QStringLiteral("codigo_comercial")).toString().startsWith(QStringLiteral("VEN-")));
        // The commercial code appears at the top level and inside the stored sale, and the two
        // must match.
        QCOMPARE(r.json.value(QStringLiteral("codigo_comercial")).toString(), v.value(QStringLiteral("codigo_comercial")).toString());
        QCOMPARE(v.value(QStringLiteral("tipo_venta")).toString(), QStringLiteral("Contado"));
        QCOMPARE(v.value(QStringLiteral("metodo_pago")).toString(), QStringLiteral("Efectivo"));
        // 23.800 at 19% splits into a base of 20.000 and 3.800 of IVA.
        QCOMPARE(v.value(QStringLiteral("subtotal")).toDouble(), 20000.0);
        QCOMPARE(v.value(QStringLiteral("iva")).toDouble(), 3800.0);
        QCOMPARE(v.value(QStringLiteral("total")).toDouble(), 23800.0);
        QCOMPARE(v.value(QStringLiteral("efectivo_recibido")).toDouble(), 30000.0);
        QCOMPARE(v.value(QStringLiteral("cambio")).toDouble(), 6200.0);
        QVERIFY(!v.value(QStringLiteral("nombre_usuario")).toString().isEmpty());
        QVERIFY(QDateTime::fromString(v.value(QStringLiteral("fecha")).toString(), Qt::ISODate).isValid());
        // A final-consumer sale without an electronic invoice carries no customer nor DIAN keys.
        for (const char *k : {"nombre_cliente", "estado_dian", "tipo_documento_dian", "cufe", "saldo_por_cobrar", "fecha_vencimiento"})
            QVERIFY2(!v.contains(QLatin1String(k)), k);
        const QJsonObject d = v.value(QStringLiteral("detalles")).toArray().first().toObject();
        QCOMPARE(d.value(QStringLiteral("id_producto")).toInteger(), p);
        QCOMPARE(d.value(QStringLiteral("tipo_item")).toString(), QStringLiteral("producto"));
        QCOMPARE(d.value(QStringLiteral("cantidad")).toDouble(), 2.0);
        // At line level, `subtotal` is the gross 23.800 as sent, while `base_gravable` holds the
        // 20.000 before tax.
        QCOMPARE(d.value(QStringLiteral("subtotal")).toDouble(), 23800.0);
        QCOMPARE(d.value(QStringLiteral("base_gravable")).toDouble(), 20000.0);
        QCOMPARE(d.value(QStringLiteral("iva_rate")).toDouble(), 0.19);
        QCOMPARE(d.value(QStringLiteral("tributo")).toString(), QStringLiteral("IVA"));
        QVERIFY(d.value(QStringLiteral("modificadores")).isArray());
        // 10 in stock − 2 sold = 8.
        QCOMPARE(stockDe(p), 8.0);
        // The drawer grows by the 23.800 sold, not by the 30.000 received: the change went back to
        // the customer.
        QCOMPARE(cajaActual(a_).value(QStringLiteral("saldo_esperado_actual")).toDouble(), esperadoAntes + 23800.0);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM caja_movimientos WHERE id_referencia = %1").arg(id)), 1);
        // `id_registro` is compared as text, hence the quotes around the id.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE entidad = 'VENTA' AND id_registro = '%1'").arg(id)), 1);
    }

    // Split payments: the cash part counts in the drawer, the others are kept for the record.
    void ventaMixta()
    {
        const qint64 p = productoConStock(QStringLiteral("Rodillo"), 50000, 5);
        const double antes = cajaActual(a_).value(QStringLiteral("saldo_esperado_actual")).toDouble();
        // 30.000 in cash plus 20.000 by card pays the 50.000 line exactly.
        const QJsonArray pagos{QJsonObject{{QStringLiteral("metodo"), QStringLiteral("Efectivo")}, {QStringLiteral("monto"), 30000}},
                               QJsonObject{{QStringLiteral("metodo"), QStringLiteral("Datáfono")}, {QStringLiteral("monto"), 20000},
                                           {QStringLiteral("referencia"), QStringLiteral("VOU-1")}}};
        const RespuestaHttp r = registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaProducto(p, 1, 50000)},
                                                                       {{QStringLiteral("metodo_pago"), QStringLiteral("Mixto")},
                                                                        {QStringLiteral("pagos"), pagos}}));
        QCOMPARE(r.status, 201);
        const QJsonObject v = r.json.value(QStringLiteral("venta")).toObject();
        QCOMPARE(v.value(QStringLiteral("metodo_pago")).toString(), QStringLiteral("Mixto"));
        const QJsonArray guardados = v.value(QStringLiteral("pagos")).toArray();
        QCOMPARE(guardados.size(), 2);
        QCOMPARE(guardados.at(1).toObject().value(QStringLiteral("metodo")).toString(), QStringLiteral("Datáfono"));
        QCOMPARE(guardados.at(1).toObject().value(QStringLiteral("referencia")).toString(), QStringLiteral("VOU-1"));
        // A payment sent without a reference is stored without the key, not with an empty string.
        QVERIFY(!guardados.at(0).toObject().contains(QStringLiteral("referencia")));
        // Only the cash part, 30.000, raises the expected drawer balance.
        QCOMPARE(cajaActual(a_).value(QStringLiteral("saldo_esperado_actual")).toDouble(), antes + 30000.0);
        const qint64 id = r.json.value(QStringLiteral("id_venta")).toInteger();
        // Each payment leaves one movement, two in all, even though only one of them counts as
        // cash.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM caja_movimientos WHERE id_referencia = %1").arg(id)), 2);
    }

    // A credit sale with an initial payment: the receivable holds the rest, the customer owes it.
    void ventaCredito()
    {
        const qint64 p = productoConStock(QStringLiteral("Pintura"), 50000, 5);
        const qint64 cli = sembrarCliente(*http_, a_, QStringLiteral("901555111"));
        const double antes = cajaActual(a_).value(QStringLiteral("saldo_esperado_actual")).toDouble();
        // 50.000 on credit with 20.000 paid up front in cash leaves 30.000 owed, due in 45 days.
        const RespuestaHttp r = registrarVenta(
            *http_, a_,
            cuerpoVenta(a_, {lineaProducto(p, 1, 50000)},
                        {{QStringLiteral("id_cliente"), cli}, {QStringLiteral("tipo_venta"), QStringLiteral("Crédito")},
                         {QStringLiteral("metodo_pago"), QStringLiteral("Crédito")}, {QStringLiteral("dias_credito"), 45},
                         {QStringLiteral("pagos"), QJsonArray{QJsonObject{{QStringLiteral("metodo"), QStringLiteral("Efectivo")},
                                                                          {QStringLiteral("monto"), 20000}}}}}));
        QCOMPARE(r.status, 201);
        const QJsonObject v = r.json.value(QStringLiteral("venta")).toObject();
        QCOMPARE(v.value(QStringLiteral("tipo_venta")).toString(), QStringLiteral("Crédito"));
        QCOMPARE(v.value(QStringLiteral("metodo_pago")).toString(), QStringLiteral("Crédito"));
        QCOMPARE(v.value(QStringLiteral("saldo_por_cobrar")).toDouble(), 30000.0);
        // The due date is the business's date plus the term, not the machine's date.
        QCOMPARE(v.value(QStringLiteral("fecha_vencimiento")).toString(), srv_->hoyNegocio().addDays(45).toString(Qt::ISODate));
        QCOMPARE(v.value(QStringLiteral("nombre_cliente")).toString(), QStringLiteral("Cliente 901555111"));
        QCOMPARE(v.value(QStringLiteral("identificacion_cliente")).toString(), QStringLiteral("901555111"));
        // Balances are kept in cents: 30.000 pesos is 3.000.000.
        QCOMPARE(contar(QStringLiteral("SELECT saldo_pendiente FROM clientes WHERE id_cliente = %1").arg(cli)), 3000000);
        // The up-front cash, 20.000, is the only part that reaches the drawer.
        QCOMPARE(cajaActual(a_).value(QStringLiteral("saldo_esperado_actual")).toDouble(), antes + 20000.0);
        // Without a term the business's default applies.
        const RespuestaHttp r2 = registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaProducto(p, 1, 50000)},
                                                                        {{QStringLiteral("id_cliente"), cli},
                                                                         {QStringLiteral("tipo_venta"), QStringLiteral("Crédito")}}));
        QCOMPARE(r2.status, 201);
        QCOMPARE(r2.json.value(QStringLiteral("venta")).toObject().value(QStringLiteral("fecha_vencimiento")).toString(),
                 srv_->hoyNegocio().addDays(30).toString(Qt::ISODate));
        // 3.000.000 + 5.000.000 cents: the second debt adds to the first.
        QCOMPARE(contar(QStringLiteral("SELECT saldo_pendiente FROM clientes WHERE id_cliente = %1").arg(cli)), 8000000);
    }

    // A seller without an open shift is told so, and nothing is written.
    void sinCajaAbierta()
    {
        // A user who may sell, but who has never opened a register.
        const NegocioPrueba cajero = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("cajero_sin_caja"), QStringLiteral("Cajero"),
                                                        {{QStringLiteral("VENTAS"), QJsonArray{QStringLiteral("ver"), QStringLiteral("crear")}}});
        const QList<double> antes = huella();
        const RespuestaHttp r = registrarVenta(*http_, cajero, cuerpoVenta(cajero, {lineaProducto(producto_, 1, 1190)}));
        QCOMPARE(r.status, 409);
        // The flag lets the caller tell this 409 from a stock conflict, which carries
        // `stock_insuficiente` instead.
        QCOMPARE(r.json.value(QStringLiteral("requiere_caja")).toBool(), true);
        QVERIFY(!r.json.value(QStringLiteral("mensaje")).toString().isEmpty());
        QCOMPARE(huella(), antes);
        // A role without the right to sell is refused outright.
        const NegocioPrueba bodega = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("bodega_ventas"), QStringLiteral("Bodega"),
                                                        {{QStringLiteral("INVENTARIO"), QJsonArray{QStringLiteral("ver")}}});
        QCOMPARE(registrarVenta(*http_, bodega, cuerpoVenta(bodega, {lineaProducto(producto_, 1, 1190)})).status, 403);
    }

    // The electronic invoice: the customer's invoicing data first, then the provider's answer on
    // the sale; a sale to the final consumer stays an internal receipt.
    void facturaElectronica()
    {
        // Turns on scripted emission for business A until the end of the test.
        emisor_->activos.insert(a_.idNegocio);
        const qint64 p = productoConStock(QStringLiteral("Lija"), 2380, 20);
        // Seeded with an empty email and address, the two fields the server then reports missing.
        const qint64 incompleto = sembrarCliente(*http_, a_, QStringLiteral("902000111"),
                                                 {{QStringLiteral("email"), QString()}, {QStringLiteral("direccion"), QString()}});
        const QList<double> antes = huella();
        RespuestaHttp r = registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaProducto(p, 1, 2380)},
                                                                 {{QStringLiteral("id_cliente"), incompleto},
                                                                  {QStringLiteral("facturar_electronicamente"), true}}));
        QCOMPARE(r.status, 422);
        QCOMPARE(r.json.value(QStringLiteral("cliente_incompleto")).toBool(), true);
        // QJsonArray equality is ordered, so the missing fields must come in this order.
        QCOMPARE(r.json.value(QStringLiteral("campos_faltantes")).toArray(),
                 (QJsonArray{QStringLiteral("email"), QStringLiteral("direccion")}));
        // A sale refused for an incomplete customer writes nothing at all.
        QCOMPARE(huella(), antes);

        const qint64 completo = sembrarCliente(*http_, a_, QStringLiteral("902000222"));
        r = registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaProducto(p, 1, 2380)},
                                                   {{QStringLiteral("id_cliente"), completo}, {QStringLiteral("facturar_electronicamente"), true}}));
        QCOMPARE(r.status, 201);
        QJsonObject v = r.json.value(QStringLiteral("venta")).toObject();
        QCOMPARE(v.value(QStringLiteral("estado_dian")).toString(), QStringLiteral("emitida"));
        QCOMPARE(v.value(QStringLiteral("tipo_documento_dian")).toString(), QStringLiteral("factura"));
        QVERIFY(v.value(QStringLiteral("numero_dian")).toString().startsWith(QStringLiteral("SETP")));
        // 96 characters is the length the scripted emitter's CUFE must have; the QR link must
        // embed it.
        QCOMPARE(v.value(QStringLiteral("cufe")).toString().size(), 96);
        QVERIFY(v.value(QStringLiteral("qr_url")).toString().contains(v.value(QStringLiteral("cufe")).toString()));
        QCOMPARE(r.json.value(QStringLiteral("facturacion_electronica")).toObject().value(QStringLiteral("estado_dian")).toString(),
                 QStringLiteral("emitida"));

        // Rejected by DIAN: the sale is registered all the same, with the reason.
        emisor_->proximos = {QStringLiteral("rechazada")};
        r = registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaProducto(p, 1, 2380)},
                                                   {{QStringLiteral("id_cliente"), completo}, {QStringLiteral("facturar_electronicamente"), true}}));
        // A rejection by DIAN does not undo the sale: it is still 201, and the state and reason
        // are stored on it.
        QCOMPARE(r.status, 201);
        v = r.json.value(QStringLiteral("venta")).toObject();
        QCOMPARE(v.value(QStringLiteral("estado_dian")).toString(), QStringLiteral("rechazada"));
        QVERIFY(v.value(QStringLiteral("dian_mensaje")).toString().contains(QStringLiteral("Rechazo")));

        // Without a customer, or without asking for it, no electronic document.
        r = registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaProducto(p, 1, 2380)}, {{QStringLiteral("facturar_electronicamente"), true}}));
        QCOMPARE(r.status, 201);
        QVERIFY(!r.json.value(QStringLiteral("venta")).toObject().contains(QStringLiteral("estado_dian")));
        // `value` on a missing key gives Undefined, for which `isNull` is false, so the response
        // must carry the key explicitly as JSON null.
        QVERIFY(r.json.value(QStringLiteral("facturacion_electronica")).isNull());

        // ReteICA travels in the invoice, as a withholding, only when the business says so; the sale
        // keeps it either way. It is never the invoice's ICA tax, and the invoice's total is the
        // sale's before withholdings.
        for (const bool transmitir : {false, true}) {
            QCOMPARE(http_->put(QStringLiteral("/api/negocio/%1/config").arg(a_.idNegocio),
                                {{QStringLiteral("reteica_transmitir_dian"), transmitir ? QStringLiteral("1") : QStringLiteral("0")}}, a_.access)
                         .status,
                     200);
            // The customer who only withholds ICA, so the invoice's withholding list is either
            // that single entry or empty.
            r = registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaProducto(p, 1, 2380)},
                                                       {{QStringLiteral("id_cliente"), clientes_.value(QStringLiteral("retiene_ica"))},
                                                        {QStringLiteral("facturar_electronicamente"), true}}));
            QCOMPARE(r.status, 201);
            const double reteica = r.json.value(QStringLiteral("venta")).toObject().value(QStringLiteral("valor_reteica")).toDouble();
            QVERIFY(reteica > 0);
            // The document the emitter received for the sale just made, read from the end of its
            // list.
            const emision::Documento &d = emisor_->emitidos.last();
            // ReteICA must never appear as the invoice's ICA tax, which stays at the default
            // Dinero.
            QCOMPARE(d.ica, Dinero());
            // The invoice total is the gross 2.380, before the customer's withholding.
            QCOMPARE(d.total, Dinero::pesos(2380));
            const QJsonArray rets = d.detalle.value(QStringLiteral("retenciones")).toArray();
            QCOMPARE(rets.size(), transmitir ? 1 : 0);
            if (transmitir) {
                QCOMPARE(rets.first().toObject().value(QStringLiteral("tipo")).toString(), QStringLiteral("ica"));
                QCOMPARE(rets.first().toObject().value(QStringLiteral("valor")).toDouble(), reteica);
            }
        }
        // Restores the default so later invoices in business A carry no ReteICA.
        QCOMPARE(http_->put(QStringLiteral("/api/negocio/%1/config").arg(a_.idNegocio), {{QStringLiteral("reteica_transmitir_dian"), QStringLiteral("0")}},
                            a_.access).status,
                 200);
        emisor_->activos.clear();
    }

    void registrarRechaza_data()
    {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("mensaje");
        // Builds a one-payment list. The values are QJsonValue so a row can send a string where a
        // number belongs.
        const auto pago = [](const QJsonValue &metodo, const QJsonValue &monto) {
            return QJsonArray{QJsonObject{{QStringLiteral("metodo"), metodo}, {QStringLiteral("monto"), monto}}};
        };
        // Cash plus transfer. The base cart of every row below is 2 × `producto_` for 2.380.
        const auto dosPagos = [](double a, double b) {
            return QJsonArray{QJsonObject{{QStringLiteral("metodo"), QStringLiteral("Efectivo")}, {QStringLiteral("monto"), a}},
                              QJsonObject{{QStringLiteral("metodo"), QStringLiteral("Transferencia")}, {QStringLiteral("monto"), b}}};
        };
        const QString credito = QStringLiteral("Crédito");
        // The full message is checked, including the method name echoed back.
        QTest::newRow("método desconocido") << QJsonObject{{QStringLiteral("pagos"), pago(QStringLiteral("Bitcoin"), 2380)}} << 400
                                            << "Forma de pago no reconocida: Bitcoin.";
        QTest::newRow("método único desconocido") << QJsonObject{{QStringLiteral("metodo_pago"), QStringLiteral("Cheque")}} << 400
                                                  << "no reconocida";
        // 1.000,005 + 1.379,995 adds up to 2.380, but each part has three decimals.
        QTest::newRow("tres decimales") << QJsonObject{{QStringLiteral("pagos"), dosPagos(1000.005, 1379.995)}} << 400 << "dos decimales";
        // −100 + 2.480 also adds up to 2.380; the negative part alone is refused.
        QTest::newRow("monto negativo") << QJsonObject{{QStringLiteral("pagos"), dosPagos(-100, 2480)}} << 400 << "negativo";
        // The amount is a string, not a number.
        QTest::newRow("monto NaN") << QJsonObject{{QStringLiteral("pagos"), pago(QStringLiteral("Efectivo"), QStringLiteral("NaN"))}} << 400
                                   << "número";
        // 1.000 + 1.000 = 2.000, short of 2.380.
        QTest::newRow("partes que no suman") << QJsonObject{{QStringLiteral("pagos"), dosPagos(1000, 1000)}} << 400 << "no suman";
        // 2.000 + 1.000 = 3.000: an overpayment is refused with the same message.
        QTest::newRow("partes que se pasan") << QJsonObject{{QStringLiteral("pagos"), dosPagos(2000, 1000)}} << 400 << "no suman";
        QTest::newRow("cliente de otro negocio") << QJsonObject{{QStringLiteral("id_cliente"), clienteB_}} << 404 << "Cliente no encontrado";
        QTest::newRow("crédito sin cliente") << QJsonObject{{QStringLiteral("tipo_venta"), credito}} << 400 << "requieren un cliente";
        // A term of zero days is refused, and so is one of 100.000 in the next row, so the term
        // has both a lower and an upper bound.
        QTest::newRow("días de crédito 0") << QJsonObject{{QStringLiteral("tipo_venta"), credito}, {QStringLiteral("id_cliente"), clientes_.value("normal")},
                                                          {QStringLiteral("dias_credito"), 0}}
                                           << 400 << "días de crédito";
        QTest::newRow("días de crédito 100000") << QJsonObject{{QStringLiteral("tipo_venta"), credito},
                                                               {QStringLiteral("id_cliente"), clientes_.value("normal")},
                                                               {QStringLiteral("dias_credito"), 100000}}
                                                << 400 << "días de crédito";
        // A credit sale whose up-front payment covers all 2.380 is refused as really a cash sale.
        QTest::newRow("crédito pagado completo") << QJsonObject{{QStringLiteral("tipo_venta"), credito},
                                                                {QStringLiteral("id_cliente"), clientes_.value("normal")},
                                                                {QStringLiteral("pagos"), pago(QStringLiteral("Efectivo"), 2380)}}
                                                 << 400 << "esta venta es de contado";
        QTest::newRow("tipo de venta desconocido") << QJsonObject{{QStringLiteral("tipo_venta"), QStringLiteral("Fiado")}} << 400 << "tipo de venta";
        // 2.000 received against 2.380 due, with a change of −380 trying to balance it.
        QTest::newRow("recibido menor que el efectivo") << QJsonObject{{QStringLiteral("efectivo_recibido"), 2000}, {QStringLiteral("cambio"), -380}}
                                                        << 400 << "cambio";
        // The same shortfall without a change field.
        QTest::newRow("recibido que no cubre") << QJsonObject{{QStringLiteral("efectivo_recibido"), 2000}} << 400 << "no cubre";
        // Replaces the cart itself, so `extra` evidently overrides the base body's keys.
        QTest::newRow("producto de otro negocio") << QJsonObject{{QStringLiteral("productos"), QJsonArray{lineaProducto(productoB_, 1, 2380)}}}
                                                  << 404 << "no existe en este negocio";
        QTest::newRow("negocio ajeno") << QJsonObject{{QStringLiteral("id_negocio"), b_.idNegocio}} << 403 << "negocio";
    }
    void registrarRechaza()
    {
        QFETCH(QJsonObject, extra);
        QFETCH(int, status);
        QFETCH(QString, mensaje);
        const QList<double> antes = huella();
        // The same base cart for every row. The `extra` object brings the defect.
        const RespuestaHttp r = registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaProducto(producto_, 2, 2380)}, extra));
        QCOMPARE(r.status, status);
        QVERIFY2(r.json.value(QStringLiteral("mensaje")).toString().contains(mensaje, Qt::CaseInsensitive), r.cuerpo.constData());
        // Every refusal, whatever its status, must leave the nine tables, the stock and the
        // balances untouched.
        QCOMPARE(huella(), antes);
    }

    // The key is required: a write that could be repeated by a retry must carry it.
    void claveObligatoria()
    {
        // Sent without the Idempotency-Key header; the 400 message names the header.
        const RespuestaHttp r = postSinClave(*http_, QStringLiteral("/api/ventas/registrar"), cuerpoVenta(a_, {lineaProducto(producto_, 1, 1190)}), a_.access);
        QCOMPARE(r.status, 400);
        QVERIFY(r.json.value(QStringLiteral("mensaje")).toString().contains(QStringLiteral("Idempotency-Key")));
    }

    // Stock that runs out on the third line refuses the whole sale: nothing of the first two
    // lines stays. With negative stock allowed the same sale goes through.
    void stockInsuficienteEnLaTerceraLinea()
    {
        const qint64 x = productoConStock(QStringLiteral("Clavo"), 100, 10);
        const qint64 y = productoConStock(QStringLiteral("Puntilla"), 100, 10);
        // Only 1 in stock, while the third line asks for 5.
        const qint64 z = productoConStock(QStringLiteral("Grapa"), 100, 1);
        const QJsonObject cuerpo = cuerpoVenta(a_, {lineaProducto(x, 2, 200), lineaProducto(y, 2, 200), lineaProducto(z, 5, 500)});
        const QList<double> antes = huella();
        const RespuestaHttp r = registrarVenta(*http_, a_, cuerpo);
        // 409 is a stock conflict, and the message names the product that ran out.
        QCOMPARE(r.status, 409);
        QVERIFY2(r.json.value(QStringLiteral("mensaje")).toString().contains(QStringLiteral("Grapa")), r.cuerpo.constData());
        QCOMPARE(huella(), antes);
        // The first two lines are not decremented either: 10 is still 10.
        QCOMPARE(stockDe(x), 10.0);
        QCOMPARE(stockDe(z), 1.0);
        // The same body is sent again once negative stock is allowed.
        permitirNegativo(true);
        QCOMPARE(registrarVenta(*http_, a_, cuerpo).status, 201);
        // Restored before the checks, so a failing comparison cannot leave negative stock enabled.
        permitirNegativo(false);
        // 1 − 5 = −4, and the first product's 10 − 2 = 8.
        QCOMPARE(stockDe(z), -4.0);
        QCOMPARE(stockDe(x), 8.0);
    }

    // What a sale costs the database does not grow with its lines: a cart of five products sends
    // as many statements as a cart of one (each the lower of two runs, its statements prepared by
    // then), and no more than a fixed handful. Each line still leaves its stock, its history entry
    // (quantity, value at the product's cost, the product's stock after it) and its line's cost.
    void sentenciasFijasPorVenta()
    {
        QList<qint64> ps;
        for (int k = 0; k < 5; ++k)
            ps << productoConStock(QStringLiteral("Lote %1").arg(k), 1190, 20, {{QStringLiteral("costo_unitario"), 400 + k}});
        qint64 idVenta = 0;
        // Registers the cart twice and keeps the smaller counter difference. Returns −1 on any
        // failed sale. `idVenta` ends on the last sale registered.
        const auto idas = [&](int lineas) {
            QJsonArray l;
            for (int k = 0; k < lineas; ++k)
                l.append(lineaProducto(ps.at(k), 2, 2380));
            qint64 menos = -1;
            for (int vez = 0; vez < 2; ++vez) {
                const qint64 antes = srv_->db().idas();
                const RespuestaHttp r = registrarVenta(*http_, a_, cuerpoVenta(a_, l));
                if (r.status != 201)
                    return qint64(-1);
                idVenta = r.json.value(QStringLiteral("id_venta")).toInteger();
                const qint64 estas = srv_->db().idas() - antes;
                // Keeping the lower of the two runs ignores one-off statements, such as a first
                // preparation.
                menos = menos < 0 ? estas : std::min(menos, estas);
            }
            return menos;
        };
        // A warm-up run. Its result is discarded, so the one-line and five-line counts compare
        // equal work.
        idas(5); // the texts of five lines prepared
        const qint64 una = idas(1);
        const qint64 cinco = idas(5);
        QVERIFY(una > 0);
        QCOMPARE(cinco, una);
        qInfo("statements of a sale: %lld", cinco);
        // On PostgreSQL BEGIN goes with the first statement, the lines with the answer's three reads
        // (one round trip), the products' lock with the exits, and the totals
        // with the history, the stored answer and the commit.
        QVERIFY2(cinco <= (srv_->db().motor() == BaseDatos::Motor::PostgreSQL ? 13 : 21), qPrintable(QString::number(cinco)));
        // 2 units per line: the first product in all six sales, the others in the four of five lines.
        QCOMPARE(stockDe(ps.at(0)), 20.0 - 2 * 6);
        for (int k = 1; k < 5; ++k)
            QCOMPARE(stockDe(ps.at(k)), 20.0 - 2 * 4);
        // Reads the history of the last sale only, which had five lines.
        const QJsonArray kardex = srv_->db().filas(QStringLiteral("SELECT id_producto, cantidad, costo, saldo FROM kardex WHERE documento = 'venta' "
                                                                  "AND id_documento = :v ORDER BY id_movimiento"),
                                                   {{":v", idVenta}});
        const QJsonArray lineas = srv_->db().filas(QStringLiteral("SELECT id_producto, costo FROM venta_detalles WHERE id_venta = :v ORDER BY posicion"),
                                                   {{":v", idVenta}});
        QCOMPARE(kardex.size(), 5);
        QCOMPARE(lineas.size(), 5);
        for (int k = 0; k < 5; ++k) {
            const QJsonObject e = kardex.at(k).toObject();
            QCOMPARE(e.value(QStringLiteral("id_producto")).toInteger(), ps.at(k));
            QCOMPARE(e.value(QStringLiteral("cantidad")).toDouble(), -2.0);
            // The cost is in cents, at the product's cost: for k = 0, 2 × 400 × 100 = 80.000
            // cents.
            QCOMPARE(e.value(QStringLiteral("costo")).toInteger(), 2 * (400 + k) * 100);
            // The last sale leaves each product's stock after it in `saldo`, which is therefore
            // the current stock.
            QCOMPARE(e.value(QStringLiteral("saldo")).toDouble(), stockDe(ps.at(k)));
            QCOMPARE(lineas.at(k).toObject().value(QStringLiteral("costo")).toInteger(), 2 * (400 + k) * 100);
        }
    }

    // Every text of a sale names its code, the one of its number, also where they were written
    // before the number was taken (the register movement, the audit entry): never a provisional
    // one. The answer, the stored sale and the history entry agree, and the code's digits find it.
    void textosConElCodigoDeLaVenta()
    {
        const qint64 p = productoConStock(QStringLiteral("Texto del código"), 1190, 5);
        const RespuestaHttp r = registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaProducto(p, 1, 1190)}));
        QCOMPARE(r.status, 201);
        const qint64 id = r.json.value(QStringLiteral("id_venta")).toInteger();
        const QString codigo = r.json.value(QStringLiteral("codigo_comercial")).toString();
        // Drops the "VEN-" prefix and keeps the digits.
        const qint64 numero = codigo.mid(4).toLongLong();
        // The code is the number padded to six digits: number 42 gives "VEN-000042".
        QVERIFY2(codigo == QStringLiteral("VEN-%1").arg(numero, 6, 10, QLatin1Char('0')) && numero > 0, qPrintable(codigo));
        const QJsonObject venta = r.json.value(QStringLiteral("venta")).toObject();
        QCOMPARE(venta.value(QStringLiteral("codigo_comercial")).toString(), codigo);
        QCOMPARE(venta.value(QStringLiteral("numero")).toInteger(), numero);
        // Reads a text column bound to this sale's id.
        const auto texto = [&](const QString &sql) { return srv_->db().valor(sql, {{":v", id}}).toString(); };
        QCOMPARE(texto(QStringLiteral("SELECT codigo_comercial FROM ventas WHERE id_venta = :v")), codigo);
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT numero FROM ventas WHERE id_venta = :v"), {{":v", id}}).toLongLong(), numero);
        // The history entry, the register movement and the audit row were written before the
        // number was taken, so they are the texts most likely to hold a provisional code.
        QCOMPARE(texto(QStringLiteral("SELECT referencia FROM kardex WHERE documento = 'venta' AND id_documento = :v")), codigo);
        QCOMPARE(texto(QStringLiteral("SELECT concepto FROM caja_movimientos WHERE id_referencia = :v AND categoria = 'venta'")),
                 QStringLiteral("Venta ") + codigo);
        // The audit id is text, so the sale id is cast to compare.
        QVERIFY(texto(QStringLiteral("SELECT detalle FROM auditoria WHERE entidad = 'VENTA' AND id_registro = CAST(:v AS TEXT)"))
                    .startsWith(codigo + QStringLiteral(" por ")));
        // Searches both the padded digits ("000042") and the plain number ("42"); each must find
        // the sale with its code.
        for (const QString &buscado : {codigo.mid(4), QString::number(numero)}) {
            const RespuestaHttp h = http_->get(QStringLiteral("/api/ventas/historial/%1?page=1&search=%2").arg(a_.idNegocio).arg(buscado), a_.access);
            QCOMPARE(h.status, 200);
            const QJsonArray items = h.json.value(QStringLiteral("items")).toArray();
            QVERIFY2(std::any_of(items.begin(), items.end(), [&](const QJsonValue &v) {
                         return v.toObject().value(QStringLiteral("id_venta")).toInteger() == id
                                && v.toObject().value(QStringLiteral("codigo_comercial")).toString() == codigo;
                     }),
                     qPrintable(buscado));
        }
    }

    // A sale from a branch where the product has never been: its row there is made by the sale
    // (below zero where the business allows it), the product's total counts every branch, and its
    // history entry the product's stock after it.
    void ventaDesdeSedeSinFila()
    {
        // Business B must allow negative stock for the branch row to start below zero.
        QCOMPARE(http_->put(QStringLiteral("/api/negocio/%1/config").arg(b_.idNegocio), {{QStringLiteral("inventario_permitir_negativo"), true}},
                            b_.access).status,
                 200);
        const RespuestaHttp s = http_->post(QStringLiteral("/api/sedes"), {{QStringLiteral("nombre"), QStringLiteral("Bodega")},
                                                                           {QStringLiteral("id_negocio"), b_.idNegocio}},
                                            b_.access, claveNueva());
        // Either status counts as created.
        QVERIFY2(s.status == 201 || s.status == 200, s.cuerpo.constData());
        qint64 bodega = s.json.value(QStringLiteral("id_sede")).toInteger();
        // Reads the id from the top level, or else from a nested `sede` object, to accept either
        // response shape.
        if (bodega <= 0)
            bodega = s.json.value(QStringLiteral("sede")).toObject().value(QStringLiteral("id_sede")).toInteger();
        QVERIFY(bodega > 0);
        QJsonObject c = cuerpoProducto(QStringLiteral("Escoba"), 1190);
        c.insert(QStringLiteral("stock_inicial"), 10);
        const qint64 p = sembrarProducto(*http_, b_, c);
        QVERIFY(p > 0);
        // The stock is seeded, but the new branch has no row for it yet.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM stock_sedes WHERE id_producto = %1 AND id_sede = %2").arg(p).arg(bodega)), 0);
        // A register opened at the new branch. The following sale's stock then moves there, as the
        // checks show.
        QCOMPARE(http_->post(QStringLiteral("/api/caja/abrir"), {{QStringLiteral("id_negocio"), b_.idNegocio}, {QStringLiteral("id_sede"), bodega}},
                             b_.access, claveNueva()).status,
                 201);
        const RespuestaHttp r = registrarVenta(*http_, b_, cuerpoVenta(b_, {lineaProducto(p, 3, 3570), lineaProducto(productoB_, 1, 1190)}));
        QCOMPARE(r.status, 201);
        // The sale creates the branch row at 0 − 3 = −3.
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT stock_empaquetado FROM stock_sedes WHERE id_producto = :p AND id_sede = :s"),
                                  {{":p", p}, {":s", bodega}}).toDouble(), -3.0);
        // The product's total counts every branch: 10 − 3 = 7.
        QCOMPARE(stockDe(p), 7.0);
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT saldo FROM kardex WHERE documento = 'venta' AND id_documento = :v AND id_producto = :p"),
                                  {{":v", r.json.value(QStringLiteral("id_venta")).toInteger()}, {":p", p}}).toDouble(), 7.0);

        // One product with its row there by now and one without: each leaves once.
        QJsonObject otro = cuerpoProducto(QStringLiteral("Trapero"), 2380);
        otro.insert(QStringLiteral("stock_inicial"), 4);
        const qint64 q = sembrarProducto(*http_, b_, otro);
        QVERIFY(q > 0);
        // `p` already has its branch row from the first sale, while `q` does not yet.
        const RespuestaHttp r2 = registrarVenta(*http_, b_, cuerpoVenta(b_, {lineaProducto(q, 2, 4760), lineaProducto(p, 1, 1190)}));
        QCOMPARE(r2.status, 201);
        const auto enBodega = [&](qint64 producto) {
            return srv_->db().valor(QStringLiteral("SELECT stock_empaquetado FROM stock_sedes WHERE id_producto = :p AND id_sede = :s"),
                                    {{":p", producto}, {":s", bodega}}).toDouble();
        };
        // −3 − 1 = −4 at the branch, and the total goes 7 − 1 = 6.
        QCOMPARE(enBodega(p), -4.0);
        // `q` starts its branch row at −2. Its total is 4 − 2 = 2.
        QCOMPARE(enBodega(q), -2.0);
        QCOMPARE(stockDe(p), 6.0);
        QCOMPARE(stockDe(q), 2.0);
        // One history entry per line, two in all: neither product is moved twice.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM kardex WHERE documento = 'venta' AND id_documento = %1")
                            .arg(r2.json.value(QStringLiteral("id_venta")).toInteger())),
                 2);
    }

    // Retail: loose fractions first, then whole packages are opened.
    void ventaAlMenudeo()
    {
        // 2 packages of 4 fractions, plus 1 loose fraction.
        QJsonObject extra{{QStringLiteral("permite_menudeo"), true}, {QStringLiteral("unidades_por_empaque"), 4},
                          {QStringLiteral("stock_menudeo_inicial"), 1}};
        const qint64 p = productoConStock(QStringLiteral("Cable por metro"), 4000, 2, extra);
        // Half a package (2 of 4 fractions) with 1 loose: one package is opened.
        RespuestaHttp r = registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaProducto(p, 0.5, 2000, true)}));
        QCOMPARE(r.status, 201);
        const auto fila = srv_->db().fila(QStringLiteral("SELECT stock_empaquetado, stock_menudeo, stock_actual FROM productos WHERE id_producto = :p"),
                                          {{":p", p}});
        QCOMPARE(fila->value(QStringLiteral("stock_empaquetado")).toDouble(), 1.0);
        QCOMPARE(fila->value(QStringLiteral("stock_menudeo")).toDouble(), 3.0);
        QCOMPARE(fila->value(QStringLiteral("stock_actual")).toDouble(), 1.75);
        QCOMPARE(r.json.value(QStringLiteral("venta")).toObject().value(QStringLiteral("detalles")).toArray().first().toObject()
                     .value(QStringLiteral("es_menudeo")).toBool(), true);
        // More than the whole stock is refused (negative stock not allowed).
        r = registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaProducto(p, 2, 8000, true)}));
        QCOMPARE(r.status, 409);
        QCOMPARE(stockDe(p), 1.75);
    }

    // Retail fractions leave whole pieces, to the nearest one, so they add up exactly: three
    // thirds of a box are one box (never 1,00001 left of 2), five sales of 0,16667 of a box of 30
    // take 25 pieces. The product's history counts in boxes, loose pieces as their share of one, so
    // its entries less its exits are the stock.
    void fraccionesExactas_data()
    {
        QTest::addColumn<int>("unidades");          // pieces to a box
        QTest::addColumn<double>("cantidad");       // of a box, as the point of sale sends it
        QTest::addColumn<int>("ventas");
        QTest::addColumn<double>("empaquetado");    // left of 2 boxes
        QTest::addColumn<double>("menudeo");        // loose pieces left
        QTest::addColumn<double>("total");
        // 0,33333 × 3 rounds to 1 piece. Three sales take one whole box: 2 → 1 box, 0 loose, total
        // 1.
        QTest::newRow("tres tercios de caja de 3") << 3 << 0.33333 << 3 << 1.0 << 0.0 << 1.0;
        // The fourth piece opens the second box: 0 boxes, 2 loose, total 2/3.
        QTest::newRow("tercios de caja de 3, cuatro ventas") << 3 << 0.33333 << 4 << 0.0 << 2.0 << 0.666667;
        // 0,16667 × 30 = 5,0001 rounds to 5 pieces. 25 pieces come from one opened box: 1 box +
        // 5/30, which is 1,166667.
        QTest::newRow("5 piezas de 30, cinco ventas") << 30 << 0.16667 << 5 << 1.0 << 5.0 << 1.166667;
        // 0,16667 × 180 = 30,0006 rounds to 30 pieces. Six sales take exactly one box.
        QTest::newRow("30 piezas de 180, seis ventas") << 180 << 0.16667 << 6 << 1.0 << 0.0 << 1.0;
        // 0,125 × 4 = 0,5 rounds up to 1 piece. Two sales leave 1 box and 2 loose, which is 1,5.
        QTest::newRow("media pieza redondea a una") << 4 << 0.125 << 2 << 1.0 << 2.0 << 1.5;
    }
    void fraccionesExactas()
    {
        QFETCH(int, unidades);
        QFETCH(double, cantidad);
        QFETCH(int, ventas);
        QFETCH(double, empaquetado);
        QFETCH(double, menudeo);
        QFETCH(double, total);
        // Keeps product names unique across rows, since every row seeds a new product.
        static int caso = 0;
        // 2 boxes and no loose pieces.
        const qint64 p = productoConStock(QStringLiteral("Caja fraccionada %1").arg(++caso), 30000, 2,
                                          {{QStringLiteral("permite_menudeo"), true}, {QStringLiteral("unidades_por_empaque"), unidades}});
        for (int i = 0; i < ventas; ++i) {
            // The line total is not checked here; only the quantity matters.
            const RespuestaHttp r = registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaProducto(p, cantidad, 1000, true)}));
            QVERIFY2(r.status == 201, r.cuerpo.constData());
        }
        // The join expects one branch row, whose loose count must equal the product's own.
        const auto fila = srv_->db().fila(QStringLiteral("SELECT p.stock_empaquetado, p.stock_menudeo, p.stock_actual, s.stock_menudeo AS sede "
                                                         "FROM productos p JOIN stock_sedes s ON s.id_producto = p.id_producto WHERE p.id_producto = :p"),
                                          {{":p", p}});
        QCOMPARE(fila->value(QStringLiteral("stock_empaquetado")).toDouble(), empaquetado);
        QCOMPARE(fila->value(QStringLiteral("stock_menudeo")).toDouble(), menudeo);
        QCOMPARE(fila->value(QStringLiteral("sede")).toDouble(), menudeo);
        QCOMPARE(fila->value(QStringLiteral("stock_actual")).toDouble(), total);
        const RespuestaHttp h = http_->get(QStringLiteral("/api/productos/historial/%1").arg(p), a_.access);
        QCOMPARE(h.status, 200);
        // Adds up entries and subtracts exits in millionths with llround, so the test's own sum
        // carries no floating drift.
        qint64 millonesimas = 0;
        const QJsonArray movimientos = QJsonDocument::fromJson(h.cuerpo).array();
        QVERIFY(!movimientos.isEmpty());
        for (const QJsonValue &v : movimientos) {
            const QJsonObject m = v.toObject();
            const qint64 q = std::llround(m.value(QStringLiteral("cantidad")).toDouble() * 1e6);
            millonesimas += m.value(QStringLiteral("es_positivo")).toBool() ? q : -q;
            // Every retail movement must record a whole number of pieces.
            if (m.value(QStringLiteral("tipo_stock")).toString() == QStringLiteral("menudeo"))
                QCOMPARE(m.value(QStringLiteral("piezas")).toDouble(), std::round(m.value(QStringLiteral("piezas")).toDouble()));
        }
        // Each movement's quantity may be rounded to six decimals, so the tolerance grows by one
        // millionth per movement.
        QVERIFY2(std::abs(double(millonesimas) / 1e6 - total) <= 0.000001 * movimientos.size(),
                 qPrintable(QString::number(double(millonesimas) / 1e6)));
    }

    // A retail quantity that rounds to no piece sells nothing: refused, with nothing written.
    void fraccionMenorQueUnaPieza()
    {
        const qint64 p = productoConStock(QStringLiteral("Cinta por metro"), 30000, 2,
                                          {{QStringLiteral("permite_menudeo"), true}, {QStringLiteral("unidades_por_empaque"), 10}});
        const QList<double> antes = huella();
        const RespuestaHttp r = registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaProducto(p, 0.04, 1200, true)}));
        // Refused as 422, like other sales with nothing to sell, and nothing is written.
        QCOMPARE(r.status, 422);
        QVERIFY2(r.json.value(QStringLiteral("mensaje")).toString().contains(QStringLiteral("menor que una fracción")), r.cuerpo.constData());
        QCOMPARE(huella(), antes);
    }

    // The same key twice, then twenty times at once over several connections: one sale, one
    // stock decrease, one cash entry, and every answer the first one.
    void mismaClaveRepetidaYEnParalelo()
    {
        const qint64 p = productoConStock(QStringLiteral("Taladro"), 150000, 50);
        const QJsonObject cuerpo = cuerpoVenta(a_, {lineaProducto(p, 1, 150000)});
        // The second call with the same key must replay the first answer exactly, without selling
        // again: 50 → 49.
        const RespuestaHttp r1 = registrarVenta(*http_, a_, cuerpo, "venta-repetida");
        const RespuestaHttp r2 = registrarVenta(*http_, a_, cuerpo, "venta-repetida");
        QCOMPARE(r1.status, 201);
        QCOMPARE(r2.status, 201);
        QCOMPARE(r2.json, r1.json);
        QCOMPARE(stockDe(p), 49.0);

        QList<PeticionParalela> lote;
        // Twenty identical requests with one new key, sent over several connections at once.
        for (int k = 0; k < 20; ++k)
            lote.append({srv_->url(), QStringLiteral("/api/ventas/registrar"), cuerpo, a_.access, "venta-paralela"});
        const QList<RespuestaHttp> rs = postEnParalelo(lote);
        qint64 id = 0;
        for (const RespuestaHttp &r : rs) {
            QCOMPARE(r.status, 201);
            const qint64 este = r.json.value(QStringLiteral("id_venta")).toInteger();
            // Every answer names the same sale.
            QVERIFY(id == 0 || este == id);
            id = este;
        }
        // Only one more unit leaves for the twenty requests: 49 → 48.
        QCOMPARE(stockDe(p), 48.0);
        // Two sales in all for this product: one per key.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM ventas v JOIN venta_detalles d ON d.id_venta = v.id_venta "
                                       "WHERE d.id_producto = %1").arg(p)), 2);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM caja_movimientos WHERE id_referencia = %1").arg(id)), 1);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM kardex WHERE id_producto = %1 AND tipo = 'VENTA'").arg(p)), 2);
    }

    // The real program dies between the effect and the answer (before its commit, and after it);
    // started again on the same database, the retry with the same key leaves exactly one sale, one
    // stock decrease and one cash entry.
    void caidaEntreEfectoYRespuesta_data()
    {
        QTest::addColumn<QString>("punto");
        QTest::newRow("antes de confirmar") << QStringLiteral("before-commit");
        QTest::newRow("despues de confirmar") << QStringLiteral("after-commit");
    }
    void caidaEntreEfectoYRespuesta()
    {
        QFETCH(QString, punto);
        const qint64 p = productoConStock(QStringLiteral("Caída ") + punto, 30000, 10);
        // The cash received is 50.000 for a 30.000 sale.
        const QJsonObject cuerpo = cuerpoVenta(a_, {lineaProducto(p, 1, 30000)}, {{QStringLiteral("efectivo_recibido"), 50000}});
        const QByteArray clave = "venta-caida-" + punto.toLatin1();
        // A scratch data directory for the child process, which shares only the database with this
        // one.
        QTemporaryDir datos;
        ServidorHijo hijo;
        // The environment variable makes the child die at the given point of the sale.
        QVERIFY2(hijo.iniciar(srv_->urlBaseDatos(), datos.path(), {QStringLiteral("ORVANE_TEST_ABORT=") + punto}), qPrintable(hijo.salida()));
        ClienteHttp http(hijo.url());
        // Status 0 means no HTTP answer arrived: the child died before it could reply.
        QCOMPARE(registrarVenta(http, a_, cuerpo, clave).status, 0);   // no answer: the process ended
        QVERIFY(hijo.esperarFin());

        // Restarted on the same database without the abort point.
        QVERIFY2(hijo.iniciar(srv_->urlBaseDatos(), datos.path()), qPrintable(hijo.salida()));
        ClienteHttp otra(hijo.url());
        const RespuestaHttp r = registrarVenta(otra, a_, cuerpo, clave);
        QCOMPARE(r.status, 201);
        // A second retry replays the stored answer rather than selling again.
        QCOMPARE(registrarVenta(otra, a_, cuerpo, clave).json, r.json);
        hijo.detener();
        const qint64 id = r.json.value(QStringLiteral("id_venta")).toInteger();
        // Exactly one detail row for this product, belonging to the sale the retry reported.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM venta_detalles WHERE id_producto = %1").arg(p)), 1);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM venta_detalles WHERE id_producto = %1 AND id_venta = %2").arg(p).arg(id)), 1);
        QCOMPARE(stockDe(p), 9.0);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM kardex WHERE id_producto = %1 AND tipo = 'VENTA'").arg(p)), 1);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM caja_movimientos WHERE id_referencia = %1 AND categoria = 'venta'").arg(id)), 1);
    }

    // Several server processes on one database sell the same last units: never more than the
    // stock, never below zero.
    void variosProcesosNoVendenElMismoStock()
    {
        const qint64 p = productoConStock(QStringLiteral("Escalera"), 200000, 6);
        QTemporaryDir datos;
        std::vector<std::unique_ptr<ServidorHijo>> procesos;
        // Three independent server processes on the same database, so only the database can
        // serialize them.
        for (int k = 0; k < 3; ++k) {
            procesos.push_back(std::make_unique<ServidorHijo>());
            QVERIFY2(procesos.back()->iniciar(srv_->urlBaseDatos(), datos.path()), qPrintable(procesos.back()->salida()));
        }
        QList<PeticionParalela> lote;
        // 24 one-unit sales for 6 units, spread round-robin over the three processes, each with
        // its own key.
        for (int k = 0; k < 24; ++k)
            lote.append({procesos[size_t(k % 3)]->url(), QStringLiteral("/api/ventas/registrar"),
                         cuerpoVenta(a_, {lineaProducto(p, 1, 200000)}), a_.access, claveNueva()});
        const QList<RespuestaHttp> rs = postEnParalelo(lote, 6);
        int vendidas = 0;
        for (const RespuestaHttp &r : rs) {
            // Any answer other than a sale or a stock refusal fails the test.
            QVERIFY2(r.status == 201 || r.status == 409, r.cuerpo.constData());
            if (r.status == 201)
                ++vendidas;
            else
                QCOMPARE(r.json.value(QStringLiteral("stock_insuficiente")).toBool(), true);
        }
        // Exactly the 6 units in stock are sold, and the stock ends at 0, not below.
        QCOMPARE(vendidas, 6);
        QCOMPARE(stockDe(p), 0.0);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM venta_detalles WHERE id_producto = %1").arg(p)), 6);
    }

    // The history: complete rows, today's figures, every sort both ways, search by code,
    // customer and seller, paging.
    void historial()
    {
        // A fresh business, so every count in this test covers only its five sales.
        NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("historialv"));
        QVERIFY(abrirCaja(*http_, n) > 0);
        QJsonObject cp = cuerpoProducto(QStringLiteral("Café"), 1000);
        cp.insert(QStringLiteral("stock_inicial"), 1000);
        const qint64 p = sembrarProducto(*http_, n, cp);
        const qint64 inc = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Almuerzo"), 10800,
                                                                      {{QStringLiteral("iva_rate"), 0.08}, {QStringLiteral("tribute_id"), 4}}));
        // Allows the dish, seeded without stock, to be sold.
        QCOMPARE(http_->put(QStringLiteral("/api/negocio/%1/config").arg(n.idNegocio), {{QStringLiteral("inventario_permitir_negativo"), true}},
                            n.access).status, 200);
        // A customer who withholds IVA, with a name that carries accents.
        const qint64 cli = sembrarCliente(*http_, n, QStringLiteral("890900800"), {{QStringLiteral("nombre"), QStringLiteral("Ferretería Núñez")},
                                                                                    {QStringLiteral("retiene_iva"), true}});
        // Five sales: totals 3000, 1000, 5000, a split one of 2000 and a dish with a modifier and INC.
        const auto vender = [&](const QJsonArray &lineas, const QJsonObject &extra = {}) {
            const RespuestaHttp r = registrarVenta(*http_, n, cuerpoVenta(n, lineas, extra));
            if (r.status != 201)
                qWarning() << r.cuerpo;
            return r.json.value(QStringLiteral("id_venta")).toInteger();
        };
        QList<qint64> ids;
        ids << vender({lineaProducto(p, 3, 3000)});
        ids << vender({lineaProducto(p, 1, 1000)}, {{QStringLiteral("metodo_pago"), QStringLiteral("Transferencia")}});
        ids << vender({lineaProducto(p, 5, 5000)}, {{QStringLiteral("id_cliente"), cli}});
        // 500 in cash plus 1.500 by card. No `metodo_pago` is sent, yet the sale is stored as
        // "Mixto".
        ids << vender({lineaProducto(p, 2, 2000)},
                      {{QStringLiteral("pagos"), QJsonArray{QJsonObject{{QStringLiteral("metodo"), QStringLiteral("Efectivo")}, {QStringLiteral("monto"), 500}},
                                                            QJsonObject{{QStringLiteral("metodo"), QStringLiteral("Datáfono")}, {QStringLiteral("monto"), 1500},
                                                                        {QStringLiteral("referencia"), QStringLiteral("A1")}}}}});
        QJsonObject plato = lineaProducto(inc, 1, 12800);
        // A modifier adds 2.000 to the 10.800 dish, sent as 12.800.
        plato.insert(QStringLiteral("modificadores"), QJsonArray{QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Extra chicharrón")},
                                                                             {QStringLiteral("delta_precio"), 2000}}});
        ids << vender({plato});
        for (const qint64 id : ids)
            QVERIFY(id > 0);

        const auto pagina = [&](const QString &query) {
            const RespuestaHttp r = http_->get(QStringLiteral("/api/ventas/historial/%1?%2").arg(n.idNegocio).arg(query), n.access);
            return r.json;
        };
        QJsonObject h = pagina(QStringLiteral("page=1&per_page=50&search=&sort_by=fecha&ascending=false"));
        // 3.000 + 1.000 + 5.000 + 2.000 + 12.800 = 23.800 gross across the five sales.
        QCOMPARE(h.value(QStringLiteral("total")).toInteger(), 5);
        QCOMPARE(h.value(QStringLiteral("total_exacto")).toBool(), true);
        QCOMPARE(h.value(QStringLiteral("total_pages")).toInteger(), 1);
        // The plain list's total is a kept count, raised by each sale in its own transaction: it
        // equals the sales of this business alone.
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT cuenta FROM resumen_ventas WHERE id_negocio = :n"), {{":n", n.idNegocio}}).toLongLong(),
                 srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM ventas WHERE id_negocio = :n"), {{":n", n.idNegocio}}).toLongLong());
        QCOMPARE(h.value(QStringLiteral("page")).toInteger(), 1);
        QCOMPARE(h.value(QStringLiteral("per_page")).toInteger(), 50);
        const QJsonObject hoy = h.value(QStringLiteral("resumen_hoy")).toObject();
        QCOMPARE(hoy.value(QStringLiteral("cantidad")).toInteger(), 5);
        const QJsonArray items = h.value(QStringLiteral("items")).toArray();
        // Newest first, so the dish comes first.
        QCOMPARE(items.first().toObject().value(QStringLiteral("id_venta")).toInteger(), ids.last());
        // What was sold today, before the customer's withholdings (the ReteIVA sale's total is less).
        double suma = 0, cobrado = 0;
        for (const QJsonValue &v : items) {
            for (const char *k : {"subtotal", "iva", "inc"})
                suma += v.toObject().value(QLatin1String(k)).toDouble();
            cobrado += v.toObject().value(QStringLiteral("total")).toDouble();
        }
        // Today's total is the gross sum of subtotal, IVA and INC, rounded to cents.
        QCOMPARE(hoy.value(QStringLiteral("total")).toDouble(), std::round(suma * 100) / 100);
        // The ReteIVA sale's `total` is net of the withholding, so the amounts collected fall
        // below the gross sum.
        QVERIFY(cobrado < suma);
        // Complete rows: the dish with its modifier and consumption tax, the split payments, the
        // customer's ReteIVA.
        const QJsonObject dish = items.at(0).toObject();
        const QJsonObject linea = dish.value(QStringLiteral("detalles")).toArray().first().toObject();
        QCOMPARE(linea.value(QStringLiteral("modificadores")).toArray().first().toObject().value(QStringLiteral("nombre")).toString(),
                 QStringLiteral("Extra chicharrón"));
        QCOMPARE(linea.value(QStringLiteral("tributo")).toString(), QStringLiteral("INC"));
        const QJsonObject otroImpuesto = dish.value(QStringLiteral("impuestos")).toArray().first().toObject();
        QCOMPARE(otroImpuesto.value(QStringLiteral("tributo")).toString(), QStringLiteral("INC"));
        // INC value plus base gives the sold price: at 8%, 12.800 splits into about 11.851,85 and
        // 948,15.
        QCOMPARE(otroImpuesto.value(QStringLiteral("valor")).toDouble() + otroImpuesto.value(QStringLiteral("base")).toDouble(), 12800.0);
        // Index 1 is the split-payment sale.
        QCOMPARE(items.at(1).toObject().value(QStringLiteral("pagos")).toArray().size(), 2);
        QCOMPARE(items.at(1).toObject().value(QStringLiteral("metodo_pago")).toString(), QStringLiteral("Mixto"));
        // Index 2 is the sale to the ReteIVA customer.
        const QJsonObject conCliente = items.at(2).toObject();
        QCOMPARE(conCliente.value(QStringLiteral("nombre_cliente")).toString(), QStringLiteral("Ferretería Núñez"));
        QVERIFY(conCliente.value(QStringLiteral("valor_reteiva")).toDouble() > 0);
        QCOMPARE(conCliente.value(QStringLiteral("retenciones")).toArray().first().toObject().value(QStringLiteral("tipo")).toString(),
                 QStringLiteral("iva"));
        // The withholding certificates read the same withholding, with its rate.
        const auto certificado = srv_->db().fila(QStringLiteral("SELECT tipo, tarifa_milesimas, valor_retenido, identificacion_tercero FROM retenciones_documento "
                                                                "WHERE tipo_documento = 'venta' AND id_documento = :v"),
                                                 {{":v", conCliente.value(QStringLiteral("id_venta")).toInteger()}});
        QVERIFY(certificado);
        // The rate is stored in thousandths of a percent: 15% is 15.000.
        QCOMPARE(certificado->value(QStringLiteral("tarifa_milesimas")).toInteger(), 15000);
        // The withheld value is stored in cents. Divided by 100, it must equal the sale's ReteIVA
        // in pesos.
        QCOMPARE(double(certificado->value(QStringLiteral("valor_retenido")).toInteger()) / 100.0, conCliente.value(QStringLiteral("valor_reteiva")).toDouble());
        QCOMPARE(certificado->value(QStringLiteral("identificacion_tercero")).toString(), QStringLiteral("890900800"));

        // Sorting: each sortable column both ways, checked against the rows.
        for (const QString &col : {QStringLiteral("fecha"), QStringLiteral("id_venta"), QStringLiteral("metodo_pago"), QStringLiteral("total")}) {
            for (const bool asc : {true, false}) {
                const QJsonArray filas = pagina(QStringLiteral("page=1&per_page=50&search=&sort_by=%1&ascending=%2")
                                                    .arg(col, asc ? QStringLiteral("true") : QStringLiteral("false")))
                                             .value(QStringLiteral("items")).toArray();
                QCOMPARE(filas.size(), 5);
                for (int k = 1; k < filas.size(); ++k) {
                    // Adjacent rows must be ordered: numerically when the value is a number,
                    // otherwise as strings.
                    const QJsonValue a = filas.at(k - 1).toObject().value(col), b = filas.at(k).toObject().value(col);
                    const bool enOrden = a.isDouble() ? (asc ? a.toDouble() <= b.toDouble() : a.toDouble() >= b.toDouble())
                                                      : (asc ? a.toString() <= b.toString() : a.toString() >= b.toString());
                    QVERIFY2(enOrden, qPrintable(col));
                }
            }
        }
        // A sort key outside the list falls back to the date, never into the SQL.
        QCOMPARE(pagina(QStringLiteral("page=1&sort_by=total;DROP%20TABLE%20ventas&ascending=false")).value(QStringLiteral("sort_by")).toString(),
                 QStringLiteral("fecha"));
        // Search by code, customer (without accents) and seller; paging.
        const QString codigo = items.at(3).toObject().value(QStringLiteral("codigo_comercial")).toString();
        QCOMPARE(pagina(QStringLiteral("page=1&search=") + codigo).value(QStringLiteral("total")).toInteger(), 1);
        // "nunez" finds "Núñez": the search ignores accents.
        QCOMPARE(pagina(QStringLiteral("page=1&search=nunez")).value(QStringLiteral("total")).toInteger(), 1);
        // Matches all five sales, so it matches the one seller who made them.
        QCOMPARE(pagina(QStringLiteral("page=1&search=ana%20gomez")).value(QStringLiteral("total")).toInteger(), 5);
        QCOMPARE(pagina(QStringLiteral("page=1&search=inexistente")).value(QStringLiteral("items")).toArray().size(), 0);
        // 5 rows at 2 per page gives 3 pages. Page 1 holds the last two sales, so page 2 starts at
        // the third one.
        const QJsonObject p2 = pagina(QStringLiteral("page=2&per_page=2&sort_by=fecha&ascending=false"));
        QCOMPARE(p2.value(QStringLiteral("total_pages")).toInteger(), 3);
        QCOMPARE(p2.value(QStringLiteral("items")).toArray().first().toObject().value(QStringLiteral("id_venta")).toInteger(), ids.at(2));
        // A sale annulled today (by its credit note) leaves today's figures.
        const RespuestaHttp anulacion = http_->post(QStringLiteral("/api/notas-credito/crear"),
                                                    {{"id_negocio", n.idNegocio}, {"id_venta", ids.first()}, {"tipo", "total"}, {"motivo_codigo", "2"},
                                                     {"items", QJsonArray{QJsonObject{{"tipo_item", "producto"}, {"id_producto", p}, {"cantidad", 3}}}}},
                                                    n.access, claveNueva());
        QCOMPARE(anulacion.status, 201);
        const QJsonObject sinAnulada = pagina(QStringLiteral("page=1")).value(QStringLiteral("resumen_hoy")).toObject();
        QCOMPARE(sinAnulada.value(QStringLiteral("cantidad")).toInteger(), 4);
        // The annulled 3.000 leave today's count and total.
        QCOMPARE(sinAnulada.value(QStringLiteral("total")).toDouble(), std::round((suma - 3000) * 100) / 100);
        // Other businesses and roles without the history: refused.
        QCOMPARE(http_->get(QStringLiteral("/api/ventas/historial/%1").arg(n.idNegocio), a_.access).status, 403);
        // This role may sell, but lacks the history permission.
        const NegocioPrueba cajero = crearUsuarioConRol(*srv_, *http_, n, QStringLiteral("cajero_hist"), QStringLiteral("Cajero"),
                                                        {{QStringLiteral("VENTAS"), QJsonArray{QStringLiteral("ver"), QStringLiteral("crear")}}});
        QCOMPARE(http_->get(QStringLiteral("/api/ventas/historial/%1").arg(n.idNegocio), cajero.access).status, 403);
    }

    // An administrator sends again a rejected invoice until DIAN accepts it; a cashier may not.
    void reintentarEmision()
    {
        emisor_->activos.insert(a_.idNegocio);
        // The sale's own emission is rejected.
        emisor_->proximos = {QStringLiteral("rechazada")};
        const qint64 p = productoConStock(QStringLiteral("Pegante"), 5950, 10);
        const qint64 cli = sembrarCliente(*http_, a_, QStringLiteral("903000333"));
        const RespuestaHttp venta = registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaProducto(p, 1, 5950)},
                                                                           {{QStringLiteral("id_cliente"), cli},
                                                                            {QStringLiteral("facturar_electronicamente"), true}}));
        QCOMPARE(venta.status, 201);
        const qint64 id = venta.json.value(QStringLiteral("id_venta")).toInteger();
        const QString ruta = QStringLiteral("/api/facturacion-electronica/%1/emitir/%2").arg(a_.idNegocio).arg(id);
        // This role can view the sales history but may not emit.
        const NegocioPrueba cajero = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("cajero_emision"), QStringLiteral("Cajero"),
                                                        {{QStringLiteral("HISTORIAL_VENTAS"), QJsonArray{QStringLiteral("ver")}}});
        QCOMPARE(http_->post(ruta, {}, cajero.access).status, 403);
        // Refused again: the attempt is kept, the answer says why.
        emisor_->proximos = {QStringLiteral("rechazada")};
        RespuestaHttp r = http_->post(ruta, {}, a_.access);
        QCOMPARE(r.status, 200);
        // A rejected retry is still a 200 answer, with `ok` false and the reason given.
        QCOMPARE(r.json.value(QStringLiteral("ok")).toBool(), false);
        QVERIFY(!r.json.value(QStringLiteral("resultado")).toObject().value(QStringLiteral("mensaje")).toString().isEmpty());
        // Nothing is queued now, so this retry is issued, as the checks show.
        r = http_->post(ruta, {}, a_.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("ok")).toBool(), true);
        QCOMPARE(r.json.value(QStringLiteral("resultado")).toObject().value(QStringLiteral("estado_dian")).toString(), QStringLiteral("emitida"));
        QCOMPARE(r.json.value(QStringLiteral("venta")).toObject().value(QStringLiteral("estado_dian")).toString(), QStringLiteral("emitida"));
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM ventas WHERE id_venta = %1 AND estado_dian = 'emitida'").arg(id)), 1);
        // An internal receipt has nothing to send; another business's sale is not found.
        const qint64 interna = registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaProducto(p, 1, 5950)})).json.value(QStringLiteral("id_venta")).toInteger();
        // A sale without an electronic document has nothing to send: 409.
        QCOMPARE(http_->post(QStringLiteral("/api/facturacion-electronica/%1/emitir/%2").arg(a_.idNegocio).arg(interna), {}, a_.access).status, 409);
        // B's token and B's id in the path, but A's sale: not found.
        QCOMPARE(http_->post(QStringLiteral("/api/facturacion-electronica/%1/emitir/%2").arg(b_.idNegocio).arg(id), {}, b_.access).status, 404);
        emisor_->activos.clear();
    }

    // The business's own provider (simulated by the server): an invoice DIAN refuses is kept with
    // its number and reason; once DIAN accepts, an administrator's retry issues it, the stored
    // sale follows, and a credit note on it is transmitted as well.
    void conElProveedorDeFacturacion()
    {
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("ventasfe"));
        // Returns an error text, which is empty on success.
        const QString fallo = activarFacturacion(*http_, n, {{QStringLiteral("fe_email"), QStringLiteral("fe@ventasfe.co")},
                                                             {QStringLiteral("fe_client_id"), QStringLiteral("cliente-ventas")},
                                                             {QStringLiteral("fe_client_secret"), QStringLiteral("Secreto-Ventas-91")},
                                                             {QStringLiteral("fe_password"), QStringLiteral("Clave-Ventas-77")}});
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        // Removes the scripted emitter so this business's own provider path is used.
        emision::usar(nullptr);
        // Its destructor reinstalls the scripted emitter into `emisor_` when the test returns,
        // including the early return of a failed check.
        struct Reinstalar {
            EmisorGuionado *&e;
            ~Reinstalar() { e = EmisorGuionado::instalar(); }
        } reinstalar{emisor_};
        // A reference into the running server's config, so assignments below change its behavior
        // directly.
        QString &simulacion = srv_->servidor().servicios().config.feSimulacion;
        QVERIFY(abrirCaja(*http_, n) > 0);
        QJsonObject cp = cuerpoProducto(QStringLiteral("Taladro percutor"), 238000);
        cp.insert(QStringLiteral("stock_inicial"), 5);
        const qint64 p = sembrarProducto(*http_, n, cp);
        const qint64 cli = sembrarCliente(*http_, n, QStringLiteral("900500600"));

        // The provider refuses this one sale. The setting goes back to "normal" before any check,
        // so a failure cannot leave it refusing.
        simulacion = QStringLiteral("rechazar");
        // 2 × 238.000 = 476.000.
        RespuestaHttp r = registrarVenta(*http_, n, cuerpoVenta(n, {lineaProducto(p, 2, 476000)},
                                                                {{QStringLiteral("id_cliente"), cli},
                                                                 {QStringLiteral("facturar_electronicamente"), true}}));
        simulacion = QStringLiteral("normal");
        QCOMPARE(r.status, 201);
        QJsonObject v = r.json.value(QStringLiteral("venta")).toObject();
        QCOMPARE(v.value(QStringLiteral("estado_dian")).toString(), QStringLiteral("rechazada"));
        QCOMPARE(v.value(QStringLiteral("tipo_documento_dian")).toString(), QStringLiteral("factura"));
        // The refused invoice keeps its number, which the retry must reuse.
        const QString numero = v.value(QStringLiteral("numero_dian")).toString();
        QVERIFY(!numero.isEmpty());
        QCOMPARE(v.value(QStringLiteral("cufe")).toString().size(), 96);
        QVERIFY(!v.value(QStringLiteral("dian_mensaje")).toString().isEmpty());

        r = http_->post(QStringLiteral("/api/facturacion-electronica/%1/emitir/%2").arg(n.idNegocio).arg(v.value(QStringLiteral("id_venta")).toInteger()),
                        {}, n.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("ok")).toBool(), true);
        v = r.json.value(QStringLiteral("venta")).toObject();
        QCOMPARE(v.value(QStringLiteral("estado_dian")).toString(), QStringLiteral("emitida"));
        // Issued under the same number the refused attempt had taken.
        QCOMPARE(v.value(QStringLiteral("numero_dian")).toString(), numero);
        QVERIFY(v.value(QStringLiteral("qr_url")).toString().contains(v.value(QStringLiteral("cufe")).toString()));
        const QJsonObject fila = http_->get(QStringLiteral("/api/ventas/historial/%1?page=1").arg(n.idNegocio), n.access)
                                     .json.value(QStringLiteral("items")).toArray().first().toObject();
        QCOMPARE(fila.value(QStringLiteral("estado_dian")).toString(), QStringLiteral("emitida"));

        // A partial credit note for 1 of the 2 units, sent through the same provider.
        r = http_->post(QStringLiteral("/api/notas-credito/crear"),
                        {{QStringLiteral("id_venta"), v.value(QStringLiteral("id_venta"))}, {QStringLiteral("tipo"), QStringLiteral("parcial")},
                         {QStringLiteral("motivo_codigo"), QStringLiteral("1")},
                         {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("tipo_item"), QStringLiteral("producto")},
                                                                         {QStringLiteral("id_producto"), p}, {QStringLiteral("cantidad"), 1}}}}},
                        n.access);
        QCOMPARE(r.status, 201);
        QCOMPARE(r.json.value(QStringLiteral("facturacion_electronica")).toObject().value(QStringLiteral("estado_dian")).toString(),
                 QStringLiteral("emitida"));
        QVERIFY(!r.json.value(QStringLiteral("nota")).toObject().value(QStringLiteral("cude")).toString().isEmpty());
    }

    // The point-of-sale catalogue carries services (first) and products keyed by kind; the
    // barcode lookup says its kind too.
    void catalogoConServicios()
    {
        NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("catalogoserv"));
        // Three services, then four products, the first of them sold at retail.
        for (int k = 1; k <= 3; ++k)
            sembrarServicio(*srv_, n, QStringLiteral("Corte de cabello %1").arg(k), 20000);
        for (int k = 1; k <= 4; ++k)
            sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Champú %1").arg(k), 15000,
                                                      {{QStringLiteral("codigo_barras"), QStringLiteral("77000%1").arg(k)},
                                                       {QStringLiteral("permite_menudeo"), k == 1}}));
        const auto pagina = [&](const QString &query) {
            return http_->get(QStringLiteral("/api/catalogo/%1?%2").arg(n.idNegocio).arg(query), n.access).json;
        };
        QJsonObject p1 = pagina(QStringLiteral("page=1&per_page=5"));
        // 7 items at 5 per page give 2 pages.
        QCOMPARE(p1.value(QStringLiteral("total")).toInteger(), 7);
        QCOMPARE(p1.value(QStringLiteral("total_pages")).toInteger(), 2);
        QJsonArray items = p1.value(QStringLiteral("items")).toArray();
        QCOMPARE(items.size(), 5);
        // Services come first, so indexes 0 to 2 are the services and the first product is at 3.
        QCOMPARE(items.at(0).toObject().value(QStringLiteral("tipo_item")).toString(), QStringLiteral("servicio"));
        QVERIFY(items.at(0).toObject().value(QStringLiteral("id_servicio")).toInteger() > 0);
        // Services carry "servicios_generales" as their default withholding concept.
        QCOMPARE(items.at(0).toObject().value(QStringLiteral("concepto_retencion_default")).toString(), QStringLiteral("servicios_generales"));
        QCOMPARE(items.at(3).toObject().value(QStringLiteral("tipo_item")).toString(), QStringLiteral("producto"));
        QCOMPARE(items.at(3).toObject().value(QStringLiteral("nombre")).toString(), QStringLiteral("Champú 1"));
        // Page 2 holds the last two products, ending with "Champú 4".
        const QJsonArray p2 = pagina(QStringLiteral("page=2&per_page=5")).value(QStringLiteral("items")).toArray();
        QCOMPARE(p2.size(), 2);
        QCOMPARE(p2.at(1).toObject().value(QStringLiteral("nombre")).toString(), QStringLiteral("Champú 4"));
        // Search finds both kinds by name; the retail-only filter and `incluir` leave services out.
        QCOMPARE(pagina(QStringLiteral("page=1&search=corte+2")).value(QStringLiteral("total")).toInteger(), 1);
        // "champu" finds all four "Champú" products, without the accent.
        QCOMPARE(pagina(QStringLiteral("page=1&search=champu")).value(QStringLiteral("total")).toInteger(), 4);
        // Only "Champú 1" allows retail.
        QCOMPARE(pagina(QStringLiteral("page=1&solo_fraccionables=true")).value(QStringLiteral("total")).toInteger(), 1);
        QCOMPARE(pagina(QStringLiteral("page=1&incluir=producto")).value(QStringLiteral("total")).toInteger(), 4);
        QCOMPARE(pagina(QStringLiteral("page=1&incluir=servicio")).value(QStringLiteral("total")).toInteger(), 3);
        // An exact barcode search also returns the matched item with its kind.
        const QJsonObject barras = pagina(QStringLiteral("page=1&search=770002")).value(QStringLiteral("coincidencia_barras")).toObject();
        QCOMPARE(barras.value(QStringLiteral("tipo_item")).toString(), QStringLiteral("producto"));
        // Without paging parameters the catalogue is a plain JSON array of all 7 items.
        const RespuestaHttp todo = http_->get(QStringLiteral("/api/catalogo/%1").arg(n.idNegocio), n.access);
        QCOMPARE(QJsonDocument::fromJson(todo.cuerpo).array().size(), 7);
        const RespuestaHttp escaneo = http_->get(QStringLiteral("/api/productos/barcode/%1?codigo=770003").arg(n.idNegocio), n.access);
        QCOMPARE(escaneo.status, 200);
        QCOMPARE(escaneo.json.value(QStringLiteral("tipo_item")).toString(), QStringLiteral("producto"));
    }
};

int main(int argc, char **argv)
{
    // QtTest's machinery needs an application object for the whole run.
    QCoreApplication app(argc, argv);
    // The value returned becomes the process exit status.
    return ejecutarEnCadaMotor<PruebaVentas>(argc, argv);
}

#include "tst_ventas.moc"
