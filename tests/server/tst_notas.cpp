// Credit and debit notes over real HTTP: annulments and partial returns within what earlier notes
// left (lines of one product merged), their effects on stock, register, receivable and customer,
// the withholdings not refunded, charges collected three ways, DIAN states and retries, lists
// and refusals that write nothing. Runs on SQLite, and again on PostgreSQL when available.
#include "suite_servidor.h"
#include "ventas_prueba.h"

#include <QJsonArray>
#include <QtTest>

// Test suite for credit and debit notes, driven through the HTTP helpers of SuiteServidor. Each
// test seeds its own products, and customers where needed, and sells them, so tests don't share
// stock. They do share one register, the receivables and the note tables. That is why register
// checks compare against a reading taken just before the note. It is also why listas comes last:
// QtTest runs private slots in declaration order, and listas counts the notes the earlier tests
// created.
class PruebaNotas : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // Set once in initTestCase from EmisorGuionado::instalar(); emisionDeNotas works with its
    // activos, proximos and emitidos members.
    EmisorGuionado *emisor_ = nullptr;

    // Reads stock_actual straight from the database rather than through the API, so checks see the
    // stored value; an unknown id reads as 0.
    double stockDe(qint64 p) { return srv_->db().valor(QStringLiteral("SELECT stock_actual FROM productos WHERE id_producto = :p"), {{":p", p}}).toDouble(); }
    // The register's saldo_esperado_actual as the API reports it for the business, with a missing
    // field reading as 0. Earlier sales and notes keep moving it, so tests take a reading right
    // before a note and check only the difference.
    double enCaja()
    {
        return http_->get(QStringLiteral("/api/caja/%1/actual").arg(a_.idNegocio), a_.access)
            .json.value(QStringLiteral("caja")).toObject().value(QStringLiteral("saldo_esperado_actual")).toDouble();
    }
    // Creates a product through the API from cuerpoProducto plus extra, sets stock_inicial (100 by
    // default) and returns the new id. extra carries keys such as permite_menudeo,
    // unidades_por_empaque or costo_unitario.
    qint64 producto(const QString &nombre, double precio, double stock = 100, const QJsonObject &extra = {})
    {
        QJsonObject c = cuerpoProducto(nombre, precio, extra);
        c.insert(QStringLiteral("stock_inicial"), stock);
        return sembrarProducto(*http_, a_, c);
    }
    // Registers a sale and returns its "venta" object. A refused sale only logs a warning and
    // yields an empty object, so tests that need the sale to exist check !venta.isEmpty().
    QJsonObject vender(const QJsonArray &lineas, const QJsonObject &extra = {})
    {
        const RespuestaHttp r = registrarVenta(*http_, a_, cuerpoVenta(a_, lineas, extra));
        if (r.status != 201)
            qWarning() << "sale refused" << r.cuerpo;
        return r.json.value(QStringLiteral("venta")).toObject();
    }
    // One return line for a credit note, holding just a product and a quantity; the note's value
    // comes from the server, not from this line.
    static QJsonObject item(qint64 idProducto, double cantidad)
    {
        return {{QStringLiteral("tipo_item"), QStringLiteral("producto")}, {QStringLiteral("id_producto"), idProducto},
                {QStringLiteral("cantidad"), cantidad}};
    }
    // Posts a credit note for the sale, with motivo_codigo "2" for a total annulment and "1"
    // otherwise. extra is copied over the body afterwards, so its keys replace the defaults;
    // rechazos uses this to swap items or motivo_codigo. quien chooses whose business id and token
    // are sent, a_ when null. The default clave is evaluated on each call, so only callers that
    // pass the same key explicitly repeat an Idempotency-Key.
    RespuestaHttp notaCredito(const QJsonObject &venta, const QString &tipo, const QJsonArray &items, const QJsonObject &extra = {},
                              const NegocioPrueba *quien = nullptr, const QByteArray &clave = claveNueva())
    {
        const NegocioPrueba &n = quien ? *quien : a_;
        QJsonObject b{{QStringLiteral("id_negocio"), n.idNegocio}, {QStringLiteral("id_venta"), venta.value(QStringLiteral("id_venta"))},
                      {QStringLiteral("tipo"), tipo}, {QStringLiteral("motivo_codigo"), tipo == QStringLiteral("total") ? "2" : "1"},
                      {QStringLiteral("motivo_descripcion"), QStringLiteral("Cliente devuelve")}, {QStringLiteral("items"), items}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            b.insert(it.key(), it.value());
        return http_->post(QStringLiteral("/api/notas-credito/crear"), b, n.access, clave);
    }
    // Posts a debit note with motivo "4", an empty description and a single "Flete" charge of
    // valor, tax included, at 19 % IVA. Keys in extra replace the defaults, so an items array in
    // extra replaces the Flete line entirely.
    RespuestaHttp notaDebito(const QJsonObject &venta, const QString &metodo, double valor, const QJsonObject &extra = {},
                             const QByteArray &clave = claveNueva())
    {
        QJsonObject b{{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("id_venta"), venta.value(QStringLiteral("id_venta"))},
                      {QStringLiteral("motivo_codigo"), QStringLiteral("4")}, {QStringLiteral("motivo_descripcion"), QString()},
                      {QStringLiteral("metodo_cobro"), metodo},
                      {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("concepto"), QStringLiteral("Flete")},
                                                                       {QStringLiteral("cantidad"), 1}, {QStringLiteral("valor_total"), valor},
                                                                       {QStringLiteral("tributo"), QStringLiteral("IVA")},
                                                                       {QStringLiteral("iva_rate"), 0.19}}}}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            b.insert(it.key(), it.value());
        return http_->post(QStringLiteral("/api/notas-debito/crear"), b, a_.access, clave);
    }
    // Looks for the sale in the first history page of 200 items. A sale outside that page yields
    // an empty object, whose estado reads as an empty string, so the comparison fails instead of
    // crashing.
    QJsonObject ventaGuardada(qint64 id)
    {
        const RespuestaHttp r = http_->get(QStringLiteral("/api/ventas/historial/%1?page=1&per_page=200").arg(a_.idNegocio), a_.access);
        for (const QJsonValue &v : r.json.value(QStringLiteral("items")).toArray())
            if (v.toObject().value(QStringLiteral("id_venta")).toInteger() == id)
                return v.toObject();
        return {};
    }

private slots:
    // Seeds two businesses and installs the emitter. It then opens a shift with 500000 in cash
    // using a_'s token; cash refunds of later tests come out of that shift and cash charges go
    // into it.
    void initTestCase()
    {
        iniciar({{QStringLiteral("notasa")}, {QStringLiteral("notasb")}});
        emisor_ = EmisorGuionado::instalar();
        QVERIFY(abrirCaja(*http_, a_, 500000) > 0);
    }
    void cleanupTestCase() { emision::usar(nullptr); }

    // Total annulment of a cash sale: stock back, a cash exit from the shift, the sale "anulada".
    void anulacionTotalEnEfectivo()
    {
        // Prices include tax: 59500 is 50000 plus 19 % IVA.
        const qint64 p = producto(QStringLiteral("Silla"), 59500, 10);
        // 119000 is 100000 plus 19000 of IVA.
        const qint64 q = producto(QStringLiteral("Mesa"), 119000, 10);
        // Two chairs for 119000 and one table for 119000 make 238000, which the total note must
        // give back in full.
        const QJsonObject venta = vender({lineaProducto(p, 2, 119000), lineaProducto(q, 1, 119000)});
        QCOMPARE(stockDe(p), 8.0);
        // Read just before the note, because the note takes its whole total out of the register.
        const double caja = enCaja();
        const RespuestaHttp r = notaCredito(venta, QStringLiteral("total"), {item(p, 2), item(q, 1)});
        QCOMPARE(r.status, 201);
        QCOMPARE(r.json.value(QStringLiteral("success")).toBool(), true);
        const QJsonObject nota = r.json.value(QStringLiteral("nota")).toObject();
        QVERIFY(nota.value(QStringLiteral("codigo_comercial")).toString().startsWith(QStringLiteral("NC-")));
        QCOMPARE(nota.value(QStringLiteral("codigo_venta")).toString(), venta.value(QStringLiteral("codigo_comercial")).toString());
        // The 238000 total splits as 200000 base plus 38000 IVA, which is 19 % of 200000.
        QCOMPARE(nota.value(QStringLiteral("total")).toDouble(), 238000.0);
        QCOMPARE(nota.value(QStringLiteral("subtotal")).toDouble(), 200000.0);
        QCOMPARE(nota.value(QStringLiteral("iva")).toDouble(), 38000.0);
        QCOMPARE(nota.value(QStringLiteral("motivo_nombre")).toString(), QStringLiteral("Anulación de factura electrónica"));
        QCOMPARE(nota.value(QStringLiteral("detalles")).toArray().size(), 2);
        // The first detail is the chair, the product sold on the first line.
        QCOMPARE(nota.value(QStringLiteral("detalles")).toArray().first().toObject().value(QStringLiteral("nombre")).toString(), QStringLiteral("Silla"));
        QVERIFY(!nota.contains(QStringLiteral("estado_dian")));   // an internal document
        // A sale without electronic invoicing answers with a null facturacion_electronica.
        QVERIFY(r.json.value(QStringLiteral("facturacion_electronica")).isNull());
        QCOMPARE(stockDe(p), 10.0);
        QCOMPARE(stockDe(q), 10.0);
        // All 238000 leaves the register, since a sale paid in cash is refunded in cash.
        QCOMPARE(enCaja(), caja - 238000.0);
        QCOMPARE(ventaGuardada(venta.value(QStringLiteral("id_venta")).toInteger()).value(QStringLiteral("estado")).toString(), QStringLiteral("anulada"));
        // The response already carries the sale's new state, so no second request is needed to see
        // it.
        QCOMPARE(r.json.value(QStringLiteral("venta")).toObject().value(QStringLiteral("estado")).toString(), QStringLiteral("anulada"));
        // An annulled sale takes no more notes.
        QCOMPARE(notaCredito(venta, QStringLiteral("parcial"), {item(p, 1)}).status, 422);
        // A debit note on the annulled sale gets the same 422.
        QCOMPARE(notaDebito(venta, QStringLiteral("efectivo"), 1000).status, 422);
    }

    // Two partial notes, then a third beyond what is left is refused; the sale reports what was
    // credited per product; a packaged and a retail line of one product are one item. Together the
    // notes take back the sale's cost to the cent.
    void parcialesDentroDeLoQueQueda()
    {
        // A box of 4 with retail sales allowed, at a cost of 3333.33 per unit, so the total cost
        // of 3.25 units is 10833.3225 and does not land on a cent.
        const qint64 p = producto(QStringLiteral("Tubo PVC"), 10000, 20,
                                  {{QStringLiteral("permite_menudeo"), true}, {QStringLiteral("unidades_por_empaque"), 4},
                                   {QStringLiteral("costo_unitario"), 3333.33}});
        // 3 packages and a quarter of one: 3.25 of the product, worth 32.500.
        const QJsonObject venta = vender({lineaProducto(p, 3, 30000), lineaProducto(p, 0.25, 2500, true)});
        // The final check adds the 3.25 units returned to this reading.
        const double stockTrasVenta = stockDe(p);
        // One unit of the merged 3.25 is worth 10000, since the packaged line sold 3 for 30000.
        RespuestaHttp r = notaCredito(venta, QStringLiteral("parcial"), {item(p, 1)});
        QCOMPARE(r.status, 201);
        QCOMPARE(r.json.value(QStringLiteral("nota")).toObject().value(QStringLiteral("total")).toDouble(), 10000.0);
        // After a first partial note the sale reads devuelta_parcial.
        QCOMPARE(r.json.value(QStringLiteral("venta")).toObject().value(QStringLiteral("estado")).toString(), QStringLiteral("devuelta_parcial"));
        r = notaCredito(venta, QStringLiteral("parcial"), {item(p, 2)});
        QCOMPARE(r.status, 201);
        // The per-sale query reports every note and the quantities credited per product and per
        // service.
        const RespuestaHttp credito = http_->get(QStringLiteral("/api/notas-credito/venta/%1").arg(venta.value(QStringLiteral("id_venta")).toInteger()),
                                                 a_.access);
        QCOMPARE(credito.status, 200);
        // The two notes credited 1 + 2 = 3 units, keyed by the product id written as a string.
        QCOMPARE(credito.json.value(QStringLiteral("acreditado_por_producto")).toObject().value(QString::number(p)).toDouble(), 3.0);
        QCOMPARE(credito.json.value(QStringLiteral("notas")).toArray().size(), 2);
        QVERIFY(credito.json.value(QStringLiteral("acreditado_por_servicio")).isObject());
        // 0.25 left: 0.5 is refused, and so is a total annulment that leaves some out.
        r = notaCredito(venta, QStringLiteral("parcial"), {item(p, 0.5)});
        QCOMPARE(r.status, 422);
        // Quantities read the Colombian way: "0.5" would read as five.
        QCOMPARE(r.json.value(QStringLiteral("mensaje")).toString(), QStringLiteral("La cantidad a devolver de «Tubo PVC» (0,5) supera la disponible (0,25)"));
        // The rest closes the sale; its value is what the lines were worth, to the peso.
        r = notaCredito(venta, QStringLiteral("total"), {item(p, 0.25)});
        QCOMPARE(r.status, 201);
        // What the lines had left: 32500 − 10000 − 20000 = 2500.
        QCOMPARE(r.json.value(QStringLiteral("nota")).toObject().value(QStringLiteral("total")).toDouble(), 2500.0);
        QCOMPARE(r.json.value(QStringLiteral("venta")).toObject().value(QStringLiteral("estado")).toString(), QStringLiteral("anulada"));
        // All 3.25 units are back in stock: 1 + 2 + 0.25.
        QCOMPARE(stockDe(p), stockTrasVenta + 3.25);
        // contar reads amounts in cents, so the notes' 32500 pesos read as 3250000.
        QCOMPARE(contar(QStringLiteral("SELECT SUM(total) FROM notas_credito WHERE id_venta = %1").arg(venta.value(QStringLiteral("id_venta")).toInteger())),
                 3250000);
        const qint64 id = venta.value(QStringLiteral("id_venta")).toInteger();
        // The cost is 3.25 × 3333.33 = 10833.3225 pesos, read as 1083332 cents; the three notes'
        // detail costs must add to exactly the same figure.
        QCOMPARE(contar(QStringLiteral("SELECT SUM(costo) FROM venta_detalles WHERE id_venta = %1").arg(id)), 1083332);
        QCOMPARE(contar(QStringLiteral("SELECT SUM(d.costo) FROM nota_credito_detalles d JOIN notas_credito n ON n.id_nota_credito = d.id_nota_credito "
                                       "WHERE n.id_venta = %1").arg(id)),
                 1083332);
    }

    // A credit sale partly paid, then annulled: the debt is cancelled and what was paid beyond it
    // goes back in cash from the register; without saying how, the note is refused.
    void creditoAbonadoYAnulado()
    {
        const qint64 p = producto(QStringLiteral("Televisor"), 100000, 5);
        const qint64 cli = sembrarCliente(*http_, a_, QStringLiteral("830111222"));
        const QJsonObject venta = vender({lineaProducto(p, 1, 100000)}, {{QStringLiteral("id_cliente"), cli},
                                                                          {QStringLiteral("tipo_venta"), QStringLiteral("Crédito")}});
        // The credit sale opened one receivable; its id is needed to pay against it.
        const qint64 cxc = contar(QStringLiteral("SELECT id_cxc FROM cuentas_por_cobrar WHERE id_venta = %1").arg(venta.value(QStringLiteral("id_venta")).toInteger()));
        // Pays 40000 in cash against the 100000 debt.
        QCOMPARE(http_->post(QStringLiteral("/api/ventas/cobrar"), {{QStringLiteral("id_cxc"), cxc}, {QStringLiteral("monto"), 40000},
                                                                   {QStringLiteral("metodo_pago"), QStringLiteral("Efectivo")}},
                             a_.access, claveNueva()).status, 200);
        // 100000 − 40000 = 60000 still owed.
        QCOMPARE(ventaGuardada(venta.value(QStringLiteral("id_venta")).toInteger()).value(QStringLiteral("saldo_por_cobrar")).toDouble(), 60000.0);
        // Without reembolso_abonos the 40000 already paid has no way back, so the note is refused
        // with 400 and a message that names the refund.
        RespuestaHttp r = notaCredito(venta, QStringLiteral("total"), {item(p, 1)});
        QCOMPARE(r.status, 400);
        QVERIFY(r.json.value(QStringLiteral("mensaje")).toString().contains(QStringLiteral("reembolso")));
        const double caja = enCaja();
        // efectivo: the part already paid goes back in cash from the register.
        r = notaCredito(venta, QStringLiteral("total"), {item(p, 1)}, {{QStringLiteral("reembolso_abonos"), QStringLiteral("efectivo")}});
        QCOMPARE(r.status, 201);
        const QJsonObject nota = r.json.value(QStringLiteral("nota")).toObject();
        // The 100000 note first cancels the 60000 still owed.
        QCOMPARE(nota.value(QStringLiteral("abono_cxc")).toDouble(), 60000.0);
        // The remaining 40000, what the customer had paid, is refunded in cash.
        QCOMPARE(nota.value(QStringLiteral("reembolso_efectivo")).toDouble(), 40000.0);
        QCOMPARE(enCaja(), caja - 40000.0);
        // The receivable is left at zero and marked anulada (next line), and the customer's
        // balance is zero too.
        QCOMPARE(contar(QStringLiteral("SELECT saldo_pendiente FROM cuentas_por_cobrar WHERE id_cxc = %1").arg(cxc)), 0);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM cuentas_por_cobrar WHERE id_cxc = %1 AND estado = 'anulada'").arg(cxc)), 1);
        QCOMPARE(contar(QStringLiteral("SELECT saldo_pendiente FROM clientes WHERE id_cliente = %1").arg(cli)), 0);
    }

    // The customer's withholdings are not refunded: a note carries their share.
    void retencionesNoSeDevuelven()
    {
        const qint64 p = producto(QStringLiteral("Computador"), 1190000, 5);
        // A customer with retiene_iva, sold under a retention concept, so the sale carries
        // withholdings.
        const qint64 cli = sembrarCliente(*http_, a_, QStringLiteral("830333444"), {{QStringLiteral("retiene_iva"), true}});
        // Four computers at 1190000 each.
        const QJsonObject venta = vender({lineaProducto(p, 4, 4760000)}, {{QStringLiteral("id_cliente"), cli},
                                                                          {QStringLiteral("concepto_retencion"), QStringLiteral("compras_generales")}});
        // w is everything the customer withheld on the sale, both kinds together.
        const double w = venta.value(QStringLiteral("valor_retencion")).toDouble() + venta.value(QStringLiteral("valor_reteiva")).toDouble();
        QVERIFY(w > 0);
        const double caja = enCaja();
        const RespuestaHttp r = notaCredito(venta, QStringLiteral("parcial"), {item(p, 1)});
        QCOMPARE(r.status, 201);
        const QJsonObject nota = r.json.value(QStringLiteral("nota")).toObject();
        QCOMPARE(nota.value(QStringLiteral("total")).toDouble(), 1190000.0);
        // One unit of four: the note keeps a quarter of w, rounded to the cent through w × 25,
        // rounded, then divided by 100.
        QCOMPARE(nota.value(QStringLiteral("retenciones")).toDouble(), std::round(w * 25.0) / 100.0);
        // The customer gets back the note's value less that share, because the withheld part was
        // never paid.
        QCOMPARE(nota.value(QStringLiteral("valor_devuelto")).toDouble(), 1190000.0 - nota.value(QStringLiteral("retenciones")).toDouble());
        // The whole refund comes out in cash, since this is a cash sale.
        QCOMPARE(enCaja(), caja - nota.value(QStringLiteral("valor_devuelto")).toDouble());
    }

    // Three notes of a third each on an unpaid credit sale: the last one carries what rounding
    // left of the withholdings, so the notes cancel the receivable to the cent and never refund
    // what the customer did not pay.
    void retencionesRepartidasEntreNotas()
    {
        // A price of 1001 makes three units 3003, so a third of the withholding falls between
        // cents.
        const qint64 p = producto(QStringLiteral("Taladro inalámbrico"), 1001, 5);
        const qint64 cli = sembrarCliente(*http_, a_, QStringLiteral("830999111"), {{QStringLiteral("retiene_iva"), true}});
        const QJsonObject venta = vender({lineaProducto(p, 3, 3003)}, {{QStringLiteral("id_cliente"), cli},
                                                                         {QStringLiteral("tipo_venta"), QStringLiteral("Crédito")}});
        const double w = venta.value(QStringLiteral("valor_reteiva")).toDouble();
        QCOMPARE(w, 71.92);   // a third of it does not fall on a cent
        // The sum of the retenciones the three notes carry. 71.92 / 3 = 23.9733…, so three notes
        // rounded alike would add up to only 71.91.
        double retenido = 0;
        for (int k = 1; k <= 3; ++k) {
            const RespuestaHttp r = notaCredito(venta, QStringLiteral("parcial"), {item(p, 1)});
            QVERIFY2(r.status == 201, r.cuerpo.constData());
            retenido += r.json.value(QStringLiteral("nota")).toObject().value(QStringLiteral("retenciones")).toDouble();
        }
        // The comparison is exact: the three cent amounts must add up to the very figure the sale
        // holds.
        QCOMPARE(retenido, w);
        const qint64 idVenta = venta.value(QStringLiteral("id_venta")).toInteger();
        // A credit sale that was never paid refunds nothing, neither in cash nor by other means.
        QCOMPARE(contar(QStringLiteral("SELECT SUM(reembolso_efectivo + reembolso_otro) FROM notas_credito WHERE id_venta = %1").arg(idVenta)), 0);
        // The three notes cancel the receivable and the customer's balance to zero, and crediting
        // every unit annuls the sale.
        QCOMPARE(contar(QStringLiteral("SELECT saldo_pendiente FROM cuentas_por_cobrar WHERE id_venta = %1").arg(idVenta)), 0);
        QCOMPARE(contar(QStringLiteral("SELECT saldo_pendiente FROM clientes WHERE id_cliente = %1").arg(cli)), 0);
        QCOMPARE(ventaGuardada(idVenta).value(QStringLiteral("estado")).toString(), QStringLiteral("anulada"));
    }

    // A debit note collected in cash enters the shift; on a credit sale it is added to the
    // receivable; left pending on a cash sale it opens one; without a customer it cannot.
    void notasDebito()
    {
        const qint64 p = producto(QStringLiteral("Lámpara"), 50000, 10);
        const QJsonObject contado = vender({lineaProducto(p, 1, 50000)});
        double caja = enCaja();
        // 11900 including 19 % IVA is 10000 base plus 1900 tax.
        RespuestaHttp r = notaDebito(contado, QStringLiteral("efectivo"), 11900);
        QCOMPARE(r.status, 201);
        QJsonObject nota = r.json.value(QStringLiteral("nota")).toObject();
        QVERIFY(nota.value(QStringLiteral("codigo_comercial")).toString().startsWith(QStringLiteral("ND-")));
        QCOMPARE(nota.value(QStringLiteral("metodo_cobro")).toString(), QStringLiteral("efectivo"));
        QCOMPARE(nota.value(QStringLiteral("subtotal")).toDouble(), 10000.0);
        QCOMPARE(nota.value(QStringLiteral("iva")).toDouble(), 1900.0);
        QCOMPARE(nota.value(QStringLiteral("detalles")).toArray().first().toObject().value(QStringLiteral("concepto")).toString(), QStringLiteral("Flete"));
        // A charge collected in cash enters the shift.
        QCOMPARE(enCaja(), caja + 11900.0);
        caja = enCaja();
        // A charge collected by other means leaves the register unchanged.
        QCOMPARE(notaDebito(contado, QStringLiteral("no_efectivo"), 5000).status, 201);
        QCOMPARE(enCaja(), caja);
        // "cxc" needs a customer who can owe the charge; a sale without one has nobody to owe it,
        // hence 422.
        QCOMPARE(notaDebito(contado, QStringLiteral("cxc"), 5000).status, 422);   // final consumer: nobody to owe it

        const qint64 cli = sembrarCliente(*http_, a_, QStringLiteral("830555666"));
        const QJsonObject credito = vender({lineaProducto(p, 1, 50000)}, {{QStringLiteral("id_cliente"), cli},
                                                                           {QStringLiteral("tipo_venta"), QStringLiteral("Crédito")}});
        r = notaDebito(credito, QStringLiteral("efectivo"), 8000);   // a credit sale's charge goes to its receivable
        QCOMPARE(r.status, 201);
        // The request asked for efectivo, but a credit sale's charge is always recorded as cxc.
        QCOMPARE(r.json.value(QStringLiteral("nota")).toObject().value(QStringLiteral("metodo_cobro")).toString(), QStringLiteral("cxc"));
        // The 50000 sale plus the 8000 charge left owing.
        QCOMPARE(r.json.value(QStringLiteral("venta")).toObject().value(QStringLiteral("saldo_por_cobrar")).toDouble(), 58000.0);
        // The customer owes 58000 pesos, read as cents.
        QCOMPARE(contar(QStringLiteral("SELECT saldo_pendiente FROM clientes WHERE id_cliente = %1").arg(cli)), 5800000);

        // The same customer, but a cash sale: it has no receivable until the debit note below
        // opens one.
        const QJsonObject deContado = vender({lineaProducto(p, 1, 50000)}, {{QStringLiteral("id_cliente"), cli}});
        // A 2000 charge under INC at 8 %, left owing.
        r = notaDebito(deContado, QStringLiteral("cxc"), 2000,
                       {{QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("concepto"), QStringLiteral("Servicio a la mesa")},
                                                                        {QStringLiteral("cantidad"), 1}, {QStringLiteral("valor_total"), 2000},
                                                                        {QStringLiteral("tributo"), QStringLiteral("INC")},
                                                                        {QStringLiteral("iva_rate"), 0.08}}}}});
        QCOMPARE(r.status, 201);
        // The INC inside 2000 at 8 % is 2000 − 2000 / 1.08 = 148.148…, rounded to 148.15.
        QCOMPARE(r.json.value(QStringLiteral("nota")).toObject().value(QStringLiteral("inc")).toDouble(), 148.15);
        QCOMPARE(r.json.value(QStringLiteral("venta")).toObject().value(QStringLiteral("saldo_por_cobrar")).toDouble(), 2000.0);
        // 58000 + 2000 now owed.
        QCOMPARE(contar(QStringLiteral("SELECT saldo_pendiente FROM clientes WHERE id_cliente = %1").arg(cli)), 6000000);

        // That cash sale annulled: the charge still owed is cancelled first and the rest goes back
        // in cash, the way the sale was paid (nothing to ask: it is no credit sale).
        caja = enCaja();
        r = notaCredito(deContado, QStringLiteral("total"), {item(p, 1)});
        QCOMPARE(r.status, 201);
        nota = r.json.value(QStringLiteral("nota")).toObject();
        // Of the 50000 note, 2000 cancels the charge still owed and the remaining 48000 goes back
        // in cash.
        QCOMPARE(nota.value(QStringLiteral("abono_cxc")).toDouble(), 2000.0);
        QCOMPARE(nota.value(QStringLiteral("reembolso_efectivo")).toDouble(), 48000.0);
        QCOMPARE(enCaja(), caja - 48000.0);
        QCOMPARE(r.json.value(QStringLiteral("venta")).toObject().value(QStringLiteral("saldo_por_cobrar")).toDouble(), 0.0);
        // The balance falls back to the 58000 of the credit sale.
        QCOMPARE(contar(QStringLiteral("SELECT saldo_pendiente FROM clientes WHERE id_cliente = %1").arg(cli)), 5800000);

        // The credit sale annulled: its debt goes, the charge of its debit note is still owed and
        // stays open to be collected.
        r = notaCredito(credito, QStringLiteral("total"), {item(p, 1)});
        QCOMPARE(r.status, 201);
        const qint64 cxcCredito = contar(QStringLiteral("SELECT id_cxc FROM cuentas_por_cobrar WHERE id_venta = %1")
                                             .arg(credito.value(QStringLiteral("id_venta")).toInteger()));
        // 58000 − 50000 leaves the 8000 charge on the same receivable, read as 800000 cents.
        QCOMPARE(contar(QStringLiteral("SELECT saldo_pendiente FROM cuentas_por_cobrar WHERE id_cxc = %1").arg(cxcCredito)), 800000);
        QCOMPARE(contar(QStringLiteral("SELECT saldo_pendiente FROM clientes WHERE id_cliente = %1").arg(cli)), 800000);
        bool listada = false;
        // The receivables list comes back as a JSON array, so it is parsed from the raw body.
        for (const QJsonValue &v : QJsonDocument::fromJson(http_->get(QStringLiteral("/api/ventas/cxc/%1").arg(a_.idNegocio), a_.access).cuerpo).array())
            listada = listada || v.toObject().value(QStringLiteral("id_cxc")).toInteger() == cxcCredito;
        QVERIFY(listada);
        // Paying the 8000 by transfer clears the customer's whole balance.
        QCOMPARE(http_->post(QStringLiteral("/api/ventas/cobrar"), {{QStringLiteral("id_cxc"), cxcCredito}, {QStringLiteral("monto"), 8000},
                                                                   {QStringLiteral("metodo_pago"), QStringLiteral("Transferencia")}},
                             a_.access, claveNueva()).status,
                 200);
        QCOMPARE(contar(QStringLiteral("SELECT saldo_pendiente FROM clientes WHERE id_cliente = %1").arg(cli)), 0);
    }

    // Each row names the kind of request, the keys that override its body, the expected status and
    // a fragment the message must contain, compared ignoring case. clase picks the branch in
    // rechazos: credito, credito_ajena, credito_sin_clave, or anything else for a debit note.
    void rechazos_data()
    {
        QTest::addColumn<QString>("clase");
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("mensaje");
        // Builds an items override holding a single product line with the given quantity and
        // id_producto 0; rechazos puts the row's product in place of the 0.
        const auto items = [](const QJsonValue &cantidad) {
            return QJsonObject{{QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("tipo_item"), QStringLiteral("producto")},
                                                                               {QStringLiteral("id_producto"), 0}, {QStringLiteral("cantidad"), cantidad}}}}};
        };
        // Builds a single Flete charge at 19 % unless another rate is given, used for the value,
        // quantity and rate refusals.
        const auto cargo = [](const QJsonValue &cantidad, const QJsonValue &valor, double rate = 0.19) {
            return QJsonObject{{QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("concepto"), QStringLiteral("Flete")},
                                                                               {QStringLiteral("cantidad"), cantidad}, {QStringLiteral("valor_total"), valor},
                                                                               {QStringLiteral("tributo"), QStringLiteral("IVA")},
                                                                               {QStringLiteral("iva_rate"), rate}}}}};
        };
        QTest::newRow("crédito: cantidad cero") << "credito" << items(0) << 400 << "mayor que cero";
        QTest::newRow("crédito: cantidad negativa") << "credito" << items(-1) << 400 << "mayor que cero";
        QTest::newRow("crédito: concepto desconocido") << "credito" << QJsonObject{{QStringLiteral("motivo_codigo"), QStringLiteral("99")}} << 400
                                                     << "concepto de corrección";
        QTest::newRow("crédito: sin líneas") << "credito" << QJsonObject{{QStringLiteral("items"), QJsonArray()}} << 400 << "al menos una línea";
        // 999999 is not the product the sale holds, so the note is refused with 422.
        QTest::newRow("crédito: producto ajeno a la venta") << "credito" << QJsonObject{{QStringLiteral("items"), QJsonArray{item(999999, 1)}}}
                                                          << 422 << "no tiene ese producto";
        // Sent with b_'s business id and token; that business cannot see this sale, so the answer
        // is 404.
        QTest::newRow("crédito: venta de otro negocio") << "credito_ajena" << QJsonObject() << 404 << "Venta no encontrada";
        // Posted without an Idempotency-Key header.
        QTest::newRow("crédito: sin clave") << "credito_sin_clave" << QJsonObject() << 400 << "Idempotency-Key";
        QTest::newRow("débito: valor cero") << "debito" << cargo(1, 0) << 400 << "mayor que cero";
        QTest::newRow("débito: valor negativo") << "debito" << cargo(1, -500) << 400 << "negativo";
        QTest::newRow("débito: cantidad cero") << "debito" << cargo(0, 1000) << 400 << "mayor que cero";
        // 0.12 is a rate the server rejects for an IVA charge.
        QTest::newRow("débito: tarifa inventada") << "debito" << cargo(1, 1000, 0.12) << 400 << "tarifa";
        QTest::newRow("débito: concepto desconocido") << "debito" << QJsonObject{{QStringLiteral("motivo_codigo"), QStringLiteral("7")}} << 400
                                                    << "concepto de corrección";
        QTest::newRow("débito: forma de cobro desconocida") << "debito" << QJsonObject{{QStringLiteral("metodo_cobro"), QStringLiteral("fiado")}}
                                                          << 400 << "forma de cobro";
    }
    // For each row, seeds a fresh product and a cash sale of 2 units, sends one note that must be
    // refused, and proves by row counts that nothing was written.
    void rechazos()
    {
        QFETCH(QString, clase);
        QFETCH(QJsonObject, extra);
        QFETCH(int, status);
        QFETCH(QString, mensaje);
        const qint64 p = producto(QStringLiteral("Cuaderno"), 5000, 10);
        const QJsonObject venta = vender({lineaProducto(p, 2, 10000)});
        // Only credit rows that bring their own items need the seeded product's id.
        if (extra.contains(QStringLiteral("items")) && clase == QStringLiteral("credito")) {
            QJsonArray its = extra.value(QStringLiteral("items")).toArray();
            QJsonObject primero = its.first().toObject();
            // A line with id_producto 0 gets this row's product; an explicit id such as 999999 is
            // kept.
            if (primero.value(QStringLiteral("id_producto")).toInteger() == 0)
                primero.insert(QStringLiteral("id_producto"), p);
            if (!its.isEmpty())
                its[0] = primero;
            extra.insert(QStringLiteral("items"), its);
        }
        // Counts the rows of every table a note writes to, plus the sales no longer in
        // 'registrada'. A refusal must leave every count as it was, so a half-written note or a
        // state change shows up as a difference.
        const auto huella = [&] {
            QList<qint64> h;
            for (const char *t : {"notas_credito", "notas_debito", "nota_credito_detalles", "caja_movimientos", "kardex", "cuentas_por_cobrar"})
                h << contar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t)));
            h << contar(QStringLiteral("SELECT COUNT(*) FROM ventas WHERE estado <> 'registrada'"));
            return h;
        };
        const QList<qint64> antes = huella();
        RespuestaHttp r;
        // Only the credito rows pass extra; credito_ajena sends as b_ without overrides.
        if (clase == QStringLiteral("credito"))
            r = notaCredito(venta, QStringLiteral("parcial"), {item(p, 1)}, extra);
        else if (clase == QStringLiteral("credito_ajena"))
            r = notaCredito(venta, QStringLiteral("parcial"), {item(p, 1)}, {}, &b_);
        else if (clase == QStringLiteral("credito_sin_clave"))
            r = postSinClave(*http_, QStringLiteral("/api/notas-credito/crear"),
                            {{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("id_venta"), venta.value(QStringLiteral("id_venta"))},
                             {QStringLiteral("tipo"), QStringLiteral("parcial")}, {QStringLiteral("motivo_codigo"), QStringLiteral("1")},
                             {QStringLiteral("items"), QJsonArray{item(p, 1)}}},
                            a_.access);
        else
            r = notaDebito(venta, QStringLiteral("efectivo"), 1000, extra);
        QCOMPARE(r.status, status);
        QVERIFY2(r.json.value(QStringLiteral("mensaje")).toString().contains(mensaje, Qt::CaseInsensitive), r.cuerpo.constData());
        QCOMPARE(huella(), antes);
    }

    // A cash refund needs the refunding user's open shift, and cash in it to cover the refund.
    void reembolsoSinEfectivo()
    {
        const qint64 p = producto(QStringLiteral("Bicicleta"), 800000, 3);
        const QJsonObject venta = vender({lineaProducto(p, 1, 800000)});
        // A new user with note and sale permissions but no shift of its own.
        const NegocioPrueba supervisor = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("supervisor_notas"), QStringLiteral("Supervisor"),
                                                            {{QStringLiteral("NOTAS_CREDITO"), QJsonArray{QStringLiteral("ver"), QStringLiteral("crear")}},
                                                             {QStringLiteral("VENTAS"), QJsonArray{QStringLiteral("ver"), QStringLiteral("crear")}}});
        // With no open shift for this user the note is refused with 409, and requiere_caja tells
        // the client to open one.
        RespuestaHttp r = notaCredito(venta, QStringLiteral("total"), {item(p, 1)}, {}, &supervisor);
        QCOMPARE(r.status, 409);
        QCOMPARE(r.json.value(QStringLiteral("requiere_caja")).toBool(), true);
        // The supervisor's shift opens with only 10000 in cash.
        QVERIFY(abrirCaja(*http_, supervisor, 10000) > 0);
        r = notaCredito(venta, QStringLiteral("total"), {item(p, 1)}, {}, &supervisor);
        // An 800000 cash refund exceeds the 10000 expected in that shift, so the note is refused
        // with 422, even though a_'s shift holds more.
        QCOMPARE(r.status, 422);
        QVERIFY2(r.json.value(QStringLiteral("mensaje")).toString().contains(QStringLiteral("efectivo esperado en caja")), r.cuerpo.constData());
        // 3 seeded, 1 sold: still 2, because the refused note returned nothing to stock.
        QCOMPARE(stockDe(p), 2.0);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM notas_credito WHERE id_venta = %1").arg(venta.value(QStringLiteral("id_venta")).toInteger())), 0);
    }

    // A sale paid part in cash and part by transfer is refunded the same way: the cash part is the
    // refund × cash paid ÷ paid, rounded once half away from zero, and the transfer part the rest,
    // so the two add up to the refund. Exact where the cash share is a sixth or a fourteenth and
    // the refund falls on the half, where a double ratio lands a cent off; ordinary figures keep
    // theirs.
    void reembolsoMixtoExacto_data()
    {
        QTest::addColumn<qint64>("devuelto");           // cents: the product the note credits
        QTest::addColumn<qint64>("resto");              // cents: the other product of the sale
        QTest::addColumn<qint64>("pagadoEnEfectivo");   // cents; the rest of the sale by transfer
        QTest::addColumn<qint64>("efectivo");           // cents refunded in cash
        QTest::addColumn<qint64>("efectivoPorDouble");  // what a double ratio gives
        // 50000 returned out of 100000 paid, with 30000 of it in cash: 50000 × 0.3 = 15000 in cash
        // by either method.
        QTest::newRow("ordinaria") << qint64(5000000) << qint64(5000000) << qint64(3000000) << qint64(1500000) << qint64(1500000);
        // 600000.00 paid, a sixth of it in cash. The cash part is 100000.05 / 6 = 16666.675 pesos,
        // exactly half a cent. Rounding half away from zero gives 1666668 cents; the double ratio
        // gives 1666667.
        QTest::newRow("un sexto en la mitad del centavo") << qint64(10000005) << qint64(49999995) << qint64(10000000) << qint64(1666668)
                                                          << qint64(1666667);
        // 1400000000.00 paid, a fourteenth in cash: 99999999911 / 14 = 7142857136.5 cents, which
        // rounds to …137 while the double gives …136.
        QTest::newRow("un catorceavo, mil millones") << qint64(99999999911) << qint64(40000000089) << qint64(10000000000)
                                                     << qint64(7142857137) << qint64(7142857136);
    }
    void reembolsoMixtoExacto()
    {
        QFETCH(qint64, devuelto);
        QFETCH(qint64, resto);
        QFETCH(qint64, pagadoEnEfectivo);
        QFETCH(qint64, efectivo);
        QFETCH(qint64, efectivoPorDouble);
        // Counts the rows so each one gets products with names of its own.
        static int casos = 0;
        ++casos;
        const auto pesos = [](qint64 centavos) { return double(centavos) / 100; };
        const qint64 p = producto(QStringLiteral("Escultura %1").arg(casos), pesos(devuelto), 5);
        const qint64 q = producto(QStringLiteral("Pedestal %1").arg(casos), pesos(resto), 5);
        const qint64 pagado = devuelto + resto;
        const QJsonArray pagos{QJsonObject{{QStringLiteral("metodo"), QStringLiteral("Efectivo")}, {QStringLiteral("monto"), pesos(pagadoEnEfectivo)}},
                               QJsonObject{{QStringLiteral("metodo"), QStringLiteral("Transferencia")},
                                           {QStringLiteral("monto"), pesos(pagado - pagadoEnEfectivo)}}};
        const QJsonObject venta = vender({lineaProducto(p, 1, pesos(devuelto)), lineaProducto(q, 1, pesos(resto))},
                                         {{QStringLiteral("metodo_pago"), QStringLiteral("Mixto")}, {QStringLiteral("pagos"), pagos}});
        QVERIFY(!venta.isEmpty());
        const double caja = enCaja();
        const RespuestaHttp r = notaCredito(venta, QStringLiteral("parcial"), {item(p, 1)});
        QVERIFY2(r.status == 201, r.cuerpo.constData());
        const qint64 idVenta = venta.value(QStringLiteral("id_venta")).toInteger();
        const auto columna = [&](const char *c) {
            return contar(QStringLiteral("SELECT %1 FROM notas_credito WHERE id_venta = %2").arg(QLatin1String(c)).arg(idVenta));
        };
        QCOMPARE(columna("total"), devuelto);
        // The same rule in integers: (a·b·2 + c) / (2c) is a·b / c rounded half up for positive
        // values. It uses __int128 because 99999999911 × 10000000000 × 2 ≈ 2 × 10^21 overflows 64
        // bits.
        QCOMPARE(qint64((__int128(devuelto) * pagadoEnEfectivo * 2 + pagado) / (__int128(pagado) * 2)), efectivo);
        // What multiplying by the double ratio yields, to show that the rows really do differ from
        // it.
        QCOMPARE(Dinero::centavos(devuelto).porTasa(double(pagadoEnEfectivo) / double(pagado)).centavos(), efectivoPorDouble);
        QCOMPARE(columna("reembolso_efectivo"), efectivo);
        // The transfer part takes the rest, so the two parts add up to the note's total.
        QCOMPARE(columna("reembolso_otro"), devuelto - efectivo);
        // Only the cash part leaves the register.
        QCOMPARE(enCaja(), caja - pesos(efectivo));
    }

    // Credit notes give back a product sold by fractions in whole pieces: each note the pieces of
    // the share credited up to it less those of earlier notes, so together they give back exactly
    // what the sale took and the stock returns to what it was (never 0,99999 of a piece).
    void fraccionesDevueltasEnPiezas_data()
    {
        QTest::addColumn<int>("unidades");                 // pieces to a box
        QTest::addColumn<double>("paquetes");              // sold as a package line (0: none)
        QTest::addColumn<double>("fraccion");              // sold as a retail line
        QTest::addColumn<QList<double>>("cantidades");     // one note each
        QTest::addColumn<QList<double>>("menudeo");        // loose pieces after each note
        QTest::addColumn<QList<double>>("empaquetado");    // packages after each note
        // 2 boxes in stock; selling a third of a box of 3 opens one: 1 box and 2 pieces.
        QTest::newRow("un tercio, una nota") << 3 << 0.0 << 0.33333 << QList<double>{0.33333} << QList<double>{3} << QList<double>{1};
        // 0.2 of 3 pieces is 0.6, which is one piece. Up to 0.33333 it is 0.99999, still one
        // piece, so the second note returns none.
        QTest::newRow("un tercio, dos notas") << 3 << 0.0 << 0.33333 << QList<double>{0.2, 0.13333} << QList<double>{3, 3}
                                              << QList<double>{1, 1};
        // 1 box and 5 pieces of 30 sold from 2 boxes: 0 boxes and 25 pieces left.
        QTest::newRow("caja y 5 piezas de 30") << 30 << 1.0 << 0.16667 << QList<double>{1, 0.16667} << QList<double>{25, 30}
                                               << QList<double>{1, 1};
    }
    // Sells an optional package line and a retail line of one product, then credits it note by
    // note, checking loose and packaged stock after each note.
    void fraccionesDevueltasEnPiezas()
    {
        QFETCH(int, unidades);
        QFETCH(double, paquetes);
        QFETCH(double, fraccion);
        QFETCH(QList<double>, cantidades);
        QFETCH(QList<double>, menudeo);
        QFETCH(QList<double>, empaquetado);
        static int caso = 0;
        // Two boxes in stock at 9000 a box; the static caso keeps product names unique across
        // rows.
        const qint64 p = producto(QStringLiteral("Caja por piezas %1").arg(++caso), 9000, 2,
                                  {{QStringLiteral("permite_menudeo"), true}, {QStringLiteral("unidades_por_empaque"), unidades}});
        QJsonArray lineas;
        if (paquetes > 0)
            lineas.append(lineaProducto(p, paquetes, 9000 * paquetes));
        // The retail line is priced at 3000 whatever the fraction.
        lineas.append(lineaProducto(p, fraccion, 3000, true));
        const QJsonObject venta = vender(lineas);
        QVERIFY(!venta.isEmpty());
        for (int i = 0; i < cantidades.size(); ++i) {
            const RespuestaHttp r = notaCredito(venta, QStringLiteral("parcial"), {item(p, cantidades.at(i))});
            QVERIFY2(r.status == 201, r.cuerpo.constData());
            const auto fila = srv_->db().fila(QStringLiteral("SELECT stock_empaquetado, stock_menudeo FROM productos WHERE id_producto = :p"),
                                              {{":p", p}});
            QCOMPARE(fila->value(QStringLiteral("stock_menudeo")).toDouble(), menudeo.at(i));
            QCOMPARE(fila->value(QStringLiteral("stock_empaquetado")).toDouble(), empaquetado.at(i));
        }
        // Once the fraction and any box are returned, stock_actual is back to the 2 seeded.
        QCOMPARE(stockDe(p), 2.0);
    }

    // Notes that credit an item bit by bit: each takes the item's share credited up to it (exact,
    // in millionths of the quantity, rounded once) less what earlier notes took, and the one that
    // completes the item the rest, for its value, tax and cost alike; together they credit the sale
    // to the cent. Where the share falls on half a cent a double ratio lands a cent off (1,6 credited
    // 0,7 + 0,1 computes 0,8 ÷ 1,6 as a hair under a half).
    void cuotasExactas_data()
    {
        QTest::addColumn<double>("vendido");
        QTest::addColumn<qint64>("valor");              // cents, with tax
        QTest::addColumn<double>("costoUnitario");      // pesos
        QTest::addColumn<QList<double>>("cantidades");  // one note each
        QTest::addColumn<QList<qint64>>("valores");     // cents each note credits
        QTest::addColumn<QList<qint64>>("porDouble");   // what a double ratio gives
        // 1001 cents over 3 units: a third is 333.67, which rounds to 334. Two thirds is 667.33,
        // which rounds to 667, so the second note gets 333. The last note gets the rest, 334, and
        // the double agrees.
        QTest::newRow("tres de a uno") << 3.0 << qint64(1001) << 2.17 << QList<double>{1, 1, 1} << QList<qint64>{334, 333, 334}
                                       << QList<qint64>{334, 333, 334};
        // 0.333 of 1001 is 333.33, which rounds to 333. Up to 0.667 it is 667.67, which rounds to
        // 668, so the second note gets 335. The last gets 1001 − 668 = 333.
        QTest::newRow("fracciones de una unidad") << 1.0 << qint64(1001) << 3.33 << QList<double>{0.333, 0.334, 0.333}
                                                  << QList<qint64>{333, 335, 333} << QList<qint64>{333, 335, 333};
        // Up to 0.7: 1001 × 0.7 / 1.6 = 437.9375, rounded to 438. Up to 0.8 it is exactly 500.5,
        // rounded to 501, so the second note gets 63. In doubles 0.7 + 0.1 lands under 0.8, the
        // product rounds to 500, and the second note gets 62.
        QTest::newRow("0,7 + 0,1 + 0,8 de 1,6") << 1.6 << qint64(1001) << 6.27 << QList<double>{0.7, 0.1, 0.8} << QList<qint64>{438, 63, 500}
                                                << QList<qint64>{438, 62, 501};
        // 54413599350 × 0.35 / 3 = 6348253257.5 cents, which rounds to …258; the double gives
        // …257.
        QTest::newRow("0,35 de 3, quinientos millones") << 3.0 << qint64(54413599350) << 1000.0 << QList<double>{0.35, 2.65}
                                                        << QList<qint64>{6348253258, 48065346092} << QList<qint64>{6348253257, 48065346093};
        // 98990785500 × 4.005 / 5 = 79291619185.5 cents, which rounds to …186; the double gives
        // …185.
        QTest::newRow("4,005 de 5, casi mil millones") << 5.0 << qint64(98990785500) << 1000.0 << QList<double>{4.005, 0.995}
                                                       << QList<qint64>{79291619186, 19699166314} << QList<qint64>{79291619185, 19699166315};
    }
    // Sells vendido units for valor cents and credits them over several notes. Every note's value,
    // tax and cost is checked against the exact cumulative share, and the notes must add up to the
    // sale.
    void cuotasExactas()
    {
        QFETCH(double, vendido);
        QFETCH(qint64, valor);
        QFETCH(double, costoUnitario);
        QFETCH(QList<double>, cantidades);
        QFETCH(QList<qint64>, valores);
        QFETCH(QList<qint64>, porDouble);
        static int casos = 0;
        ++casos;
        // The unit price makes vendido units worth valor, e.g. 1001 cents over 3 is 3.3366… pesos
        // each; the sale line states the exact total.
        const qint64 p = producto(QStringLiteral("Cable por metro %1").arg(casos), double(valor) / 100 / vendido, 10,
                                  {{QStringLiteral("costo_unitario"), costoUnitario}});
        const QJsonObject venta = vender({lineaProducto(p, vendido, double(valor) / 100)});
        QVERIFY(!venta.isEmpty());
        const qint64 idVenta = venta.value(QStringLiteral("id_venta")).toInteger();
        const auto deLaVenta = [&](const char *columna) {
            return contar(QStringLiteral("SELECT SUM(%1) FROM venta_detalles WHERE id_venta = %2").arg(QLatin1String(columna)).arg(idVenta));
        };
        // Here venta_detalles.subtotal includes tax: it equals the value sold.
        QCOMPARE(deLaVenta("subtotal"), valor);
        const qint64 impuesto = deLaVenta("valor_impuesto"), costo = deLaVenta("costo");
        QVERIFY(impuesto > 0 && costo > 0);
        // The exact share of an amount once `hasta` millionths of the item are credited.
        const qint64 todo = std::llround(vendido * 1e6);
        const auto parte = [&](qint64 monto, qint64 hasta) {
            return hasta >= todo ? monto : qint64((__int128(monto) * hasta * 2 + todo) / (__int128(todo) * 2));
        };
        qint64 hasta = 0, valorTomado = 0, impuestoTomado = 0, costoTomado = 0, valorPorDouble = 0;
        double hastaDouble = 0;
        for (int i = 0; i < cantidades.size(); ++i) {
            const RespuestaHttp r = notaCredito(venta, QStringLiteral("parcial"), {item(p, cantidades.at(i))});
            QVERIFY2(r.status == 201, r.cuerpo.constData());
            // Each note credits a single line, the first detail.
            const QJsonObject linea = r.json.value(QStringLiteral("nota")).toObject().value(QStringLiteral("detalles")).toArray().first().toObject();
            // Converts a detail amount to cents with llround, so double noise in the JSON doesn't
            // shift a cent.
            const auto cent = [&](const char *k) { return std::llround(linea.value(QLatin1String(k)).toDouble() * 100); };
            // Cumulative credited quantity in millionths; 0.7 becomes 700000.
            hasta += std::llround(cantidades.at(i) * 1e6);
            QCOMPARE(cent("subtotal"), valores.at(i));
            // Tax and cost follow the same cumulative rule as the value.
            QCOMPARE(cent("impuesto"), parte(impuesto, hasta) - impuestoTomado);
            QCOMPARE(cent("costo"), parte(costo, hasta) - costoTomado);
            // base is the value without its tax.
            QCOMPARE(cent("base"), cent("subtotal") - cent("impuesto"));
            valorTomado += cent("subtotal");
            impuestoTomado += cent("impuesto");
            costoTomado += cent("costo");
            // What the double ratio (cumulative quantity ÷ sold) credited instead.
            hastaDouble += cantidades.at(i);
            // On the double path the last note takes whatever is left; the others take valor ×
            // cumulative quantity ÷ vendido through Dinero::porTasa.
            const qint64 d = i + 1 == cantidades.size() ? valor : Dinero::centavos(valor).porTasa(hastaDouble / vendido).centavos();
            // Compares the per-note difference, not the cumulative figure.
            QCOMPARE(d - valorPorDouble, porDouble.at(i));
            valorPorDouble = d;
        }
        QCOMPARE(valorTomado, valor);
        QCOMPARE(impuestoTomado, impuesto);
        QCOMPARE(costoTomado, costo);
        QCOMPARE(contar(QStringLiteral("SELECT SUM(total) FROM notas_credito WHERE id_venta = %1").arg(idVenta)), valor);
        // The notes' subtotal, iva and inc columns add up to their total, hence to the value sold.
        QCOMPARE(contar(QStringLiteral("SELECT SUM(subtotal + iva + inc) FROM notas_credito WHERE id_venta = %1").arg(idVenta)), valor);
        // Crediting every unit annuls the sale.
        QCOMPARE(ventaGuardada(idVenta).value(QStringLiteral("estado")).toString(), QStringLiteral("anulada"));
    }

    // A sale paid part in cash and part by transfer, returned in several notes: each refunds in cash
    // the cash share of what the notes refunded up to it less what earlier notes refunded in cash,
    // so across the notes the cash refunded is the cash paid and the transfer the rest, to the cent.
    // Per-note rounding left a cent under the cash paid (it went back by transfer). One note for
    // the whole sale refunds as before.
    void reembolsoMixtoEntreNotas_data()
    {
        QTest::addColumn<qint64>("valor");             // cents: the sale, 3 units of one product
        QTest::addColumn<qint64>("pagadoEnEfectivo");  // cents; the rest by transfer
        QTest::addColumn<QList<double>>("cantidades"); // one note each
        QTest::addColumn<QList<qint64>>("efectivo");   // cents each note refunds in cash
        // 1001 per note. The cash share up to each note is 500.33 → 500, then 1000.67 → 1001 (so
        // 501), then 1501 (so 500). Rounding each note on its own would give 500 three times, 1500
        // in all.
        QTest::newRow("de a uno, centavos impares") << qint64(3003) << qint64(1501) << QList<double>{1, 1, 1} << QList<qint64>{500, 501, 500};
        // A single note refunds exactly the cash paid.
        QTest::newRow("una sola nota") << qint64(3003) << qint64(1501) << QList<double>{3} << QList<qint64>{1501};
        // The same pattern in the billions: 33333333334 in cash splits as …111, …112, …111.
        QTest::newRow("de a uno, mil millones") << qint64(100000000001) << qint64(33333333334) << QList<double>{1, 1, 1}
                                                << QList<qint64>{11111111111, 11111111112, 11111111111};
        // Up to the first unit the cash share is 11111111111.33, rounded to 11111111111; the
        // second note takes the rest of the cash, 22222222223.
        QTest::newRow("uno y dos") << qint64(100000000001) << qint64(33333333334) << QList<double>{1, 2}
                                   << QList<qint64>{11111111111, 22222222223};
    }
    // Sells 3 units paid partly in cash, credits them over several notes, and checks each note's
    // cash part and that all the cash paid comes back in cash.
    void reembolsoMixtoEntreNotas()
    {
        QFETCH(qint64, valor);
        QFETCH(qint64, pagadoEnEfectivo);
        QFETCH(QList<double>, cantidades);
        QFETCH(QList<qint64>, efectivo);
        static int casos = 0;
        ++casos;
        const auto pesos = [](qint64 centavos) { return double(centavos) / 100; };
        // The unit price is a third of valor; the sale line states the exact total.
        const qint64 p = producto(QStringLiteral("Jarrón %1").arg(casos), pesos(valor) / 3, 5);
        const QJsonArray pagos{QJsonObject{{QStringLiteral("metodo"), QStringLiteral("Efectivo")}, {QStringLiteral("monto"), pesos(pagadoEnEfectivo)}},
                               QJsonObject{{QStringLiteral("metodo"), QStringLiteral("Transferencia")},
                                           {QStringLiteral("monto"), pesos(valor - pagadoEnEfectivo)}}};
        const QJsonObject venta = vender({lineaProducto(p, 3, pesos(valor))},
                                         {{QStringLiteral("metodo_pago"), QStringLiteral("Mixto")}, {QStringLiteral("pagos"), pagos}});
        QVERIFY(!venta.isEmpty());
        const double caja = enCaja();
        qint64 enEfectivo = 0, porOtro = 0;
        for (int i = 0; i < cantidades.size(); ++i) {
            const RespuestaHttp r = notaCredito(venta, QStringLiteral("parcial"), {item(p, cantidades.at(i))});
            QVERIFY2(r.status == 201, r.cuerpo.constData());
            const QJsonObject nota = r.json.value(QStringLiteral("nota")).toObject();
            const qint64 ef = std::llround(nota.value(QStringLiteral("reembolso_efectivo")).toDouble() * 100);
            const qint64 otro = std::llround(nota.value(QStringLiteral("reembolso_otro")).toDouble() * 100);
            QCOMPARE(ef, efectivo.at(i));
            // Each note's cash and other refunds add up to its total.
            QCOMPARE(ef + otro, std::llround(nota.value(QStringLiteral("total")).toDouble() * 100));
            enEfectivo += ef;
            porOtro += otro;
        }
        // Across all notes the cash refunded is the cash paid and the transfer refunded is the
        // rest, to the cent.
        QCOMPARE(enEfectivo, pagadoEnEfectivo);
        QCOMPARE(porOtro, valor - pagadoEnEfectivo);
        // The register falls by exactly the cash paid.
        QCOMPARE(enCaja(), caja - pesos(pagadoEnEfectivo));
    }

    // A debit note's rate a hair off a valid one is that rate: the base of a large charge is
    // figured on 19 %, not on what the client's double carried.
    void tarifaDeCargoNormalizada()
    {
        const qint64 p = producto(QStringLiteral("Grúa"), 50000, 5);
        const QJsonObject venta = vender({lineaProducto(p, 1, 50000)});
        // 1190000000 at a rate 0.0000004 above 19 %. On the raw rate the base would be 1190000000
        // / 1.1900004 ≈ 999999663.87, some 336 pesos off the 1000000000 expected.
        const RespuestaHttp r = notaDebito(venta, QStringLiteral("no_efectivo"), 1190000000,
                                           {{QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("concepto"), QStringLiteral("Izaje")},
                                                                                            {QStringLiteral("cantidad"), 1},
                                                                                            {QStringLiteral("valor_total"), 1190000000},
                                                                                            {QStringLiteral("tributo"), QStringLiteral("IVA")},
                                                                                            {QStringLiteral("iva_rate"), 0.1900004}}}}});
        QVERIFY2(r.status == 201, r.cuerpo.constData());
        const QJsonObject nota = r.json.value(QStringLiteral("nota")).toObject();
        QCOMPARE(nota.value(QStringLiteral("subtotal")).toDouble(), 1000000000.0);
        QCOMPARE(nota.value(QStringLiteral("iva")).toDouble(), 190000000.0);
        // The detail stores the rate as 0.19, not as sent.
        QCOMPARE(nota.value(QStringLiteral("detalles")).toArray().first().toObject().value(QStringLiteral("iva_rate")).toDouble(), 0.19);
    }

    // A time-out and a second press send the same key: one note.
    void mismaClaveUnaNota()
    {
        const qint64 p = producto(QStringLiteral("Regla"), 2000, 10);
        const QJsonObject venta = vender({lineaProducto(p, 3, 6000)});
        // Both calls send this explicit key.
        const RespuestaHttp r1 = notaCredito(venta, QStringLiteral("parcial"), {item(p, 1)}, {}, nullptr, "nota-repetida");
        const RespuestaHttp r2 = notaCredito(venta, QStringLiteral("parcial"), {item(p, 1)}, {}, nullptr, "nota-repetida");
        QCOMPARE(r1.status, 201);
        // The repeated call gets the same JSON as the first, and only one row exists.
        QCOMPARE(r2.json, r1.json);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM notas_credito WHERE id_venta = %1").arg(venta.value(QStringLiteral("id_venta")).toInteger())), 1);
        // Debit notes are checked the same way under a key of their own.
        const RespuestaHttp d1 = notaDebito(venta, QStringLiteral("efectivo"), 1000, {}, "debito-repetido");
        QCOMPARE(notaDebito(venta, QStringLiteral("efectivo"), 1000, {}, "debito-repetido").json, d1.json);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM notas_debito WHERE id_venta = %1").arg(venta.value(QStringLiteral("id_venta")).toInteger())), 1);
    }

    // Notes follow their sale to DIAN: transmitted with an issued invoice, waiting with a queued
    // one until it is issued, retried by administrators only.
    void emisionDeNotas()
    {
        // Adds the business to emisor_->activos; the sale below, asked for
        // facturar_electronicamente, then comes back emitida.
        emisor_->activos.insert(a_.idNegocio);
        const qint64 p = producto(QStringLiteral("Impresora"), 595000, 10);
        const qint64 cli = sembrarCliente(*http_, a_, QStringLiteral("860777888"), {{QStringLiteral("retiene_iva"), true}});
        const QJsonObject emitida = vender({lineaProducto(p, 2, 1190000)}, {{QStringLiteral("id_cliente"), cli},
                                                                              {QStringLiteral("concepto_retencion"), QStringLiteral("compras_generales")},
                                                                              {QStringLiteral("facturar_electronicamente"), true}});
        QCOMPARE(emitida.value(QStringLiteral("estado_dian")).toString(), QStringLiteral("emitida"));
        // A rejected note, retried by an administrator until accepted; a cashier may not.
        emisor_->proximos = {QStringLiteral("rechazada")};
        RespuestaHttp r = notaCredito(emitida, QStringLiteral("parcial"), {item(p, 1)});
        // A rejected transmission doesn't refuse the note: it is still created, with 201.
        QCOMPARE(r.status, 201);
        // The customer's withholdings stay out of the note's CUDE: it is taken over what the note
        // credits, taxes included.
        QVERIFY(r.json.value(QStringLiteral("nota")).toObject().value(QStringLiteral("retenciones")).toDouble() > 0);
        QCOMPARE(emisor_->emitidos.last().origen, QStringLiteral("nota_credito"));
        // One of two units: 500000 base plus 95000 IVA makes 595000, with the withholdings not
        // subtracted.
        QCOMPARE(emisor_->emitidos.last().subtotal, Dinero::pesos(500000));
        QCOMPARE(emisor_->emitidos.last().iva, Dinero::pesos(95000));
        QCOMPARE(emisor_->emitidos.last().total, Dinero::pesos(595000));
        QCOMPARE(r.json.value(QStringLiteral("facturacion_electronica")).toObject().value(QStringLiteral("estado_dian")).toString(),
                 QStringLiteral("rechazada"));
        const qint64 nc = r.json.value(QStringLiteral("nota")).toObject().value(QStringLiteral("id_nota_credito")).toInteger();
        // Retry route for this one note.
        const QString ruta = QStringLiteral("/api/notas-credito/%1/emitir/%2").arg(a_.idNegocio).arg(nc);
        // A cashier holding note permissions but not the administrator role.
        const NegocioPrueba cajero = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("cajero_notas"), QStringLiteral("Cajero"),
                                                        {{QStringLiteral("NOTAS_CREDITO"), QJsonArray{QStringLiteral("ver"), QStringLiteral("crear")}}});
        // The cashier gets 403 on the retry.
        QCOMPARE(http_->post(ruta, {}, cajero.access).status, 403);
        r = http_->post(ruta, {}, a_.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("ok")).toBool(), true);
        QCOMPARE(r.json.value(QStringLiteral("nota")).toObject().value(QStringLiteral("estado_dian")).toString(), QStringLiteral("emitida"));
        // A note accepted on retry carries a non-empty CUDE.
        QVERIFY(!r.json.value(QStringLiteral("nota")).toObject().value(QStringLiteral("cude")).toString().isEmpty());

        // A queued invoice: its notes wait, and go out when the invoice is issued.
        emisor_->proximos = {QStringLiteral("pendiente")};
        const QJsonObject enCola = vender({lineaProducto(p, 2, 1190000)}, {{QStringLiteral("id_cliente"), cli},
                                                                             {QStringLiteral("facturar_electronicamente"), true}});
        QCOMPARE(enCola.value(QStringLiteral("estado_dian")).toString(), QStringLiteral("pendiente"));
        r = notaCredito(enCola, QStringLiteral("parcial"), {item(p, 1)});
        QCOMPARE(r.status, 201);
        QCOMPARE(r.json.value(QStringLiteral("facturacion_electronica")).toObject().value(QStringLiteral("estado_dian")).toString(),
                 QStringLiteral("pendiente"));
        const qint64 enEspera = r.json.value(QStringLiteral("nota")).toObject().value(QStringLiteral("id_nota_credito")).toInteger();
        r = notaDebito(enCola, QStringLiteral("no_efectivo"), 10000);
        QCOMPARE(r.status, 201);
        const qint64 nd = r.json.value(QStringLiteral("nota")).toObject().value(QStringLiteral("id_nota_debito")).toInteger();
        // The note can't be sent on its own while its invoice waits, so the answer is 409.
        QCOMPARE(http_->post(QStringLiteral("/api/notas-credito/%1/emitir/%2").arg(a_.idNegocio).arg(enEspera), {}, a_.access).status, 409);
        // Issuing the invoice also sends its waiting notes, the debit note included.
        r = http_->post(QStringLiteral("/api/facturacion-electronica/%1/emitir/%2").arg(a_.idNegocio).arg(enCola.value(QStringLiteral("id_venta")).toInteger()),
                        {}, a_.access);
        QCOMPARE(r.json.value(QStringLiteral("ok")).toBool(), true);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM notas_credito WHERE id_nota_credito = %1 AND estado_dian = 'emitida'").arg(enEspera)), 1);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM notas_debito WHERE id_nota_debito = %1 AND estado_dian = 'emitida'").arg(nd)), 1);

        // A note on an internal receipt is an internal document: nothing to send.
        const QJsonObject interna = vender({lineaProducto(p, 1, 595000)});
        r = notaCredito(interna, QStringLiteral("parcial"), {item(p, 1)});
        const qint64 ni = r.json.value(QStringLiteral("nota")).toObject().value(QStringLiteral("id_nota_credito")).toInteger();
        // With nothing to send, the retry answers 409.
        QCOMPARE(http_->post(QStringLiteral("/api/notas-credito/%1/emitir/%2").arg(a_.idNegocio).arg(ni), {}, a_.access).status, 409);
        // Cleared so that later tests sell without electronic invoicing.
        emisor_->activos.clear();
    }

    // The lists: every note, searched by code and customer, with their figures; the concepts.
    void listas()
    {
        // Counts include every note the earlier tests created for this business.
        const RespuestaHttp todas = http_->get(QStringLiteral("/api/notas-credito/%1?page=1&per_page=50&search=").arg(a_.idNegocio), a_.access);
        QCOMPARE(todas.status, 200);
        const qint64 total = todas.json.value(QStringLiteral("total")).toInteger();
        QCOMPARE(total, contar(QStringLiteral("SELECT COUNT(*) FROM notas_credito WHERE id_negocio = %1").arg(a_.idNegocio)));
        // Pages of 50, rounded up: 51 notes make 2 pages.
        QCOMPARE(todas.json.value(QStringLiteral("total_pages")).toInteger(), (total + 49) / 50);
        QCOMPARE(todas.json.value(QStringLiteral("resumen")).toObject().value(QStringLiteral("cantidad")).toInteger(), total);
        const QJsonArray items = todas.json.value(QStringLiteral("items")).toArray();
        // The first page holds every note, or 50 if there are more.
        QCOMPARE(items.size(), int(std::min<qint64>(total, 50)));
        const QString codigo = items.first().toObject().value(QStringLiteral("codigo_comercial")).toString();
        // Searching by a note's code finds exactly that note.
        QCOMPARE(http_->get(QStringLiteral("/api/notas-credito/%1?page=1&search=%2").arg(a_.idNegocio).arg(codigo), a_.access)
                     .json.value(QStringLiteral("total")).toInteger(), 1);
        // The customer of emisionDeNotas has two credit notes, one on the issued invoice and one
        // on the queued one.
        QVERIFY(http_->get(QStringLiteral("/api/notas-credito/%1?page=1&search=cliente%20860777888").arg(a_.idNegocio), a_.access)
                    .json.value(QStringLiteral("total")).toInteger() == 2);
        const RespuestaHttp debitos = http_->get(QStringLiteral("/api/notas-debito/%1?page=1&per_page=2&search=").arg(a_.idNegocio), a_.access);
        QCOMPARE(debitos.status, 200);
        // per_page=2 caps the page at 2 items, and earlier tests left more debit notes than that.
        QCOMPARE(debitos.json.value(QStringLiteral("items")).toArray().size(), 2);
        QVERIFY(debitos.json.value(QStringLiteral("items")).toArray().first().toObject().contains(QStringLiteral("metodo_cobro")));
        // Six credit-note concepts and four debit-note concepts.
        QCOMPARE(http_->get(QStringLiteral("/api/notas-credito/motivos"), a_.access).json.value(QStringLiteral("motivos")).toArray().size(), 6);
        QCOMPARE(http_->get(QStringLiteral("/api/notas-debito/motivos"), a_.access).json.value(QStringLiteral("motivos")).toArray().size(), 4);
        // Another business's token gets 403 on this business's list.
        QCOMPARE(http_->get(QStringLiteral("/api/notas-credito/%1").arg(a_.idNegocio), b_.access).status, 403);
        // A cashier with only VENTAS permissions gets no access to debit notes.
        const NegocioPrueba cajero = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("cajero_listas"), QStringLiteral("Cajero"),
                                                        {{QStringLiteral("VENTAS"), QJsonArray{QStringLiteral("ver"), QStringLiteral("crear")}}});
        QCOMPARE(http_->get(QStringLiteral("/api/notas-debito/%1").arg(a_.idNegocio), cajero.access).status, 403);
    }
};

int main(int argc, char **argv)
{
    // A QCoreApplication must exist before the Qt network and event-loop objects that the suite's
    // HTTP client and server rely on.
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaNotas>(argc, argv);
}

#include "tst_notas.moc"
