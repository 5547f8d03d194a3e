// Inventory adjustments over real HTTP: a document by count and by movement changes the stock of
// its branch and writes its history, a replayed key applies it once, refusals change nothing, the
// list with its figures, search and branch filter, the detail, rights and isolation between
// businesses. Runs on SQLite, and again on PostgreSQL when available.
#include "suite_servidor.h"
#include "productos_prueba.h"
#include "core/base_datos.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

// Server test suite for inventory adjustments. It inherits the running server (srv_), the HTTP
// client (http_) and the two registered businesses a_ and b_ from SuiteServidor. The private
// helpers wrap the adjustment endpoint, stock reads and database counts. The slots run in
// declaration order and share the two branch ids of business a_.
class PruebaAjustes : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // Branch ids of business a_, filled once by initTestCase. principal_ is the branch that
    // existed from sign-up; norte_ is the one the suite creates. Every later slot depends on both
    // being set.
    qint64 principal_ = 0, norte_ = 0;

    // Runs a count query straight on the server's database and binds :n to n, so the SQL must use
    // that placeholder. Used to check that replays and refusals add no rows.
    qint64 contar(const QString &sql, qint64 n) { return srv_->db().valor(sql, {{":n", n}}).toLongLong(); }

    // Builds one adjustment line. The line-level motivo is left out when empty, so the detail
    // shows no motivo for that line instead of a blank one.
    QJsonObject linea(qint64 id, const QString &tipo, double cantidad, const QString &motivo = {})
    {
        QJsonObject o{{"id_producto", id}, {"tipo_movimiento", tipo}, {"cantidad", cantidad}};
        if (!motivo.isEmpty())
            o.insert("motivo", motivo);
        return o;
    }
    // Posts an adjustment document. id_negocio comes from n only when the body lacks it, so a body
    // can carry another business on purpose (the negocio_ajeno case). clave is passed through as
    // the idempotency key.
    RespuestaHttp lote(const NegocioPrueba &n, const QJsonObject &cuerpo, const QByteArray &clave = {})
    {
        // Works on a copy, so the caller's body is left unchanged and can be sent again for the
        // replay checks.
        QJsonObject c = cuerpo;
        if (!c.contains("id_negocio"))
            c.insert("id_negocio", n.idNegocio);
        return http_->post(QStringLiteral("/api/productos/ajuste/lote"), c, n.access, clave);
    }
    // Stock of a product in a branch ("empaquetado").
    double stockEn(const NegocioPrueba &n, qint64 producto, qint64 sede)
    {
        // Asks the branch stock endpoint for one product in one branch, through the ids filter.
        const QJsonArray filas = http_->get(QStringLiteral("/api/sedes/stock/%1?id_sede=%2&ids=%3").arg(n.idNegocio).arg(sede).arg(producto),
                                            n.access).json.value("stock").toArray();
        // Only the packaged part is read; loose pieces are ignored here. An empty answer counts as
        // 0.
        return filas.isEmpty() ? 0.0 : filas.first().toObject().value("stock_empaquetado").toDouble();
    }
    // Total stock over all branches, read from the product record. The refusal checks compare
    // against this value.
    double stockTotal(const NegocioPrueba &n, qint64 producto)
    {
        return productoEnServidor(*http_, n, producto).value("stock_actual").toDouble();
    }

private slots:
    // Registers two businesses, creates the Norte branch for a_, and finds the branch that already
    // existed.
    void initTestCase()
    {
        iniciar({{QStringLiteral("ajustea")}, {QStringLiteral("ajusteb")}});
        const RespuestaHttp s = http_->post(QStringLiteral("/api/sedes"), {{"nombre", "Norte"}, {"id_negocio", a_.idNegocio}}, a_.access);
        QCOMPARE(s.status, 201);
        norte_ = s.json.value("id_sede").toInteger();
        const QJsonArray sedes = http_->get(QStringLiteral("/api/sedes/%1").arg(a_.idNegocio), a_.access).json.value("sedes").toArray();
        // Takes the first listed branch as the main one. The check below only proves it is not
        // Norte; sedePrincipalSigueActiva then confirms it is the one the server treats as main.
        principal_ = sedes.first().toObject().value("id_sede").toInteger();
        QVERIFY(principal_ > 0 && norte_ > 0 && principal_ != norte_);
    }

    // The main branch cannot be deactivated (the screen hides the switch; the server refuses it
    // too); another branch can, and comes back.
    void sedePrincipalSigueActiva()
    {
        // Sends a PUT that changes only the activo flag of a branch.
        const auto activar = [&](qint64 sede, bool activo) {
            return http_->put(QStringLiteral("/api/sedes/%1").arg(sede), {{"activo", activo}}, a_.access);
        };
        const RespuestaHttp r = activar(principal_, false);
        QCOMPARE(r.status, 422);
        QCOMPARE(r.json.value("mensaje").toString(), QStringLiteral("La sede principal no se puede desactivar"));
        // Norte is deactivated and then reactivated. The loop below needs every branch to be
        // active again, and later slots post adjustments to Norte.
        QCOMPARE(activar(norte_, false).status, 200);
        QCOMPARE(activar(norte_, true).status, 200);
        const QJsonArray sedes = http_->get(QStringLiteral("/api/sedes/%1").arg(a_.idNegocio), a_.access).json.value("sedes").toArray();
        for (const QJsonValue &v : sedes)
            QVERIFY(v.toObject().value("activo").toBool());
    }

    // One counting document with a negative line and a positive line. It checks the stock, the
    // replay under the same key, the refusal of the same key with a changed body, history, audit
    // and detail.
    void conteoYMovimientoUnaVez()
    {
        const qint64 arroz = sembrarProducto(*http_, a_, cuerpoProducto("Arroz Diana 500 g", 2500,
                                                                        {{"referencia", "AR-500"}, {"stock_inicial", 10}, {"costo_unitario", 2000}}));
        const qint64 queso = sembrarProducto(*http_, a_, cuerpoProducto("Queso campesino", 9800,
                                                                        {{"referencia", "QS-01"}, {"unidad_medida", "Kilo"}, {"stock_inicial", 3},
                                                                         {"costo_unitario", 6000}}));
        QVERIFY(arroz > 0 && queso > 0);
        // The padded document reason shows up trimmed in the detail ("Conteo anual").
        const QJsonObject cuerpo{{"id_sede", principal_}, {"motivo", " Conteo anual "}, {"modo", "conteo"},
                                 {"lineas", QJsonArray{linea(arroz, "SALIDA", 10), linea(queso, "ENTRADA", 2.5, "Llegó sin factura")}}};
        // This is the first adjustment of business a_ in the run, because the earlier slots post
        // none. That is why the code is expected to be AJ-00001.
        const RespuestaHttp r = lote(a_, cuerpo, "ajuste-uno");
        QCOMPARE(r.status, 201);
        QVERIFY(r.json.value("success").toBool());
        QCOMPARE(r.json.value("aplicados").toInt(), 2);
        const QString codigo = r.json.value("codigo").toString();
        QCOMPARE(codigo, QStringLiteral("AJ-00001"));
        QCOMPARE(r.json.value("codigos").toArray(), QJsonArray{codigo});
        QCOMPARE(r.json.value("message").toString(), QStringLiteral("Ajuste AJ-00001 registrado"));
        const qint64 id = r.json.value("id_ajuste").toInteger();
        QVERIFY(id > 0);
        // Rice: 10 in stock minus 10 out gives 0. Cheese: 3 plus 2.5 gives 5.5. The cheese total
        // equals the main-branch figure because it has stock in no other branch.
        QCOMPARE(stockEn(a_, arroz, principal_), 0.0);
        QCOMPARE(stockEn(a_, queso, principal_), 5.5);
        QCOMPARE(stockTotal(a_, queso), 5.5);

        // The same key and body: replayed, not applied again.
        const RespuestaHttp otra = lote(a_, cuerpo, "ajuste-uno");
        QCOMPARE(otra.status, 201);
        QCOMPARE(otra.json.value("codigo").toString(), codigo);
        QCOMPARE(stockEn(a_, queso, principal_), 5.5);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM ajustes_inventario WHERE id_negocio = :n"), a_.idNegocio), 1);
        // The same key with another body: refused.
        QJsonObject distinto = cuerpo;
        distinto.insert("motivo", "Otro");
        // The key is bound to the first body. A different reason under the same key gives 422.
        QCOMPARE(lote(a_, distinto, "ajuste-uno").status, 422);

        // History: one AJUSTE entry per line, the exit negative.
        const RespuestaHttp rh = http_->get(QStringLiteral("/api/productos/historial/%1").arg(arroz), a_.access);
        QCOMPARE(rh.status, 200);
        // The history answer is a top-level JSON array, so it is parsed from the raw body rather
        // than from r.json.
        const QJsonArray hist = QJsonDocument::fromJson(rh.cuerpo).array();
        QVERIFY(!hist.isEmpty());
        // The first entry is taken as the newest. Here it is the rice exit written by this
        // document.
        const QJsonObject ultimo = hist.first().toObject();
        QCOMPARE(ultimo.value("tipo").toString(), QStringLiteral("AJUSTE"));
        QVERIFY(!ultimo.value("es_positivo").toBool());
        QVERIFY(ultimo.value("referencia").toString().startsWith(codigo));
        // Audit.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE id_negocio = :n AND entidad = 'AJUSTE'"), a_.idNegocio), 1);

        // Detail: lines in order, with stock before and after and signed values.
        const RespuestaHttp d = http_->get(QStringLiteral("/api/productos/ajustes/detalle/%1").arg(id), a_.access);
        QCOMPARE(d.status, 200);
        const QJsonObject doc = d.json;
        QCOMPARE(doc.value("codigo_comercial").toString(), codigo);
        QCOMPARE(doc.value("motivo").toString(), QStringLiteral("Conteo anual"));
        QCOMPARE(doc.value("modo").toString(), QStringLiteral("conteo"));
        // MIXTO because the document has one entry and one exit. Single-direction documents give
        // ENTRADA or SALIDA.
        QCOMPARE(doc.value("tipo_resumen").toString(), QStringLiteral("MIXTO"));
        QCOMPARE(doc.value("num_lineas").toInt(), 2);
        // Signed cost: rice exit 10 × 2000 = -20000, cheese entry 2.5 × 6000 = +15000, total
        // -5000.
        QCOMPARE(doc.value("total_costo").toDouble(), -20000.0 + 15000.0);
        QCOMPARE(doc.value("entradas_por_unidad").toObject(), (QJsonObject{{"Kilo", 2.5}}));
        // Rice was created without unidad_medida and is grouped under "Unidad"; cheese goes under
        // its own "Kilo".
        QCOMPARE(doc.value("salidas_por_unidad").toObject(), (QJsonObject{{"Unidad", 10}}));
        QVERIFY(doc.value("sede").isString());
        QVERIFY(!doc.value("fecha").toString().isEmpty());
        // No observaciones were sent, so the key is left out. otraSedeSoloCambiaEsaSede shows it
        // present when sent.
        QVERIFY(!doc.contains("observaciones"));
        const QJsonArray lineas = doc.value("lineas").toArray();
        QCOMPARE(lineas.size(), 2);
        // Lines come back in the order they were posted.
        const QJsonObject l0 = lineas.at(0).toObject(), l1 = lineas.at(1).toObject();
        QVERIFY(l0.value("id_detalle_ajuste").isDouble());
        QCOMPARE(l0.value("id_producto").toInteger(), arroz);
        QCOMPARE(l0.value("producto").toString(), QStringLiteral("Arroz Diana 500 g"));
        QCOMPARE(l0.value("referencia").toString(), QStringLiteral("AR-500"));
        QCOMPARE(l0.value("tipo_movimiento").toString(), QStringLiteral("SALIDA"));
        QCOMPARE(l0.value("cantidad").toDouble(), 10.0);
        QCOMPARE(l0.value("costo_unitario").toDouble(), 2000.0);
        QCOMPARE(l0.value("costo_del_ajuste").toDouble(), -20000.0);
        QCOMPARE(l0.value("stock_anterior").toDouble(), 10.0);
        QCOMPARE(l0.value("stock_resultante").toDouble(), 0.0);
        QVERIFY(!l0.contains("motivo"));
        QCOMPARE(l1.value("motivo").toString(), QStringLiteral("Llegó sin factura"));
        QCOMPARE(l1.value("unidad").toString(), QStringLiteral("Kilo"));
        QCOMPARE(l1.value("stock_anterior").toDouble(), 3.0);
        QCOMPARE(l1.value("stock_resultante").toDouble(), 5.5);
    }

    // An entry posted to Norte must leave the main branch untouched. The main branch keeps the 6
    // given at creation, Norte gets 4, and the total becomes 6 + 4 = 10.
    void otraSedeSoloCambiaEsaSede()
    {
        const qint64 sal = sembrarProducto(*http_, a_, cuerpoProducto("Sal refinada", 1800, {{"stock_inicial", 6}, {"costo_unitario", 1000}}));
        const RespuestaHttp r = lote(a_, {{"id_sede", norte_}, {"motivo", "Surtido inicial"}, {"modo", "movimiento"},
                                          {"observaciones", "Primer envío"}, {"lineas", QJsonArray{linea(sal, "ENTRADA", 4)}}});
        QCOMPARE(r.status, 201);
        QCOMPARE(stockEn(a_, sal, norte_), 4.0);
        QCOMPARE(stockEn(a_, sal, principal_), 6.0);
        QCOMPARE(stockTotal(a_, sal), 10.0);
        // The creation answer embeds the stored document under "ajuste", with the branch name
        // resolved.
        const QJsonObject doc = r.json.value("ajuste").toObject();
        QCOMPARE(doc.value("sede").toString(), QStringLiteral("Norte"));
        QCOMPARE(doc.value("id_sede").toInteger(), norte_);
        QCOMPARE(doc.value("tipo_resumen").toString(), QStringLiteral("ENTRADA"));
        QCOMPARE(doc.value("observaciones").toString(), QStringLiteral("Primer envío"));
    }

    // Each row names one way to spoil an otherwise valid body and the status it must get: 400 for
    // bad input, 404 for another business's product or branch, 422 for stock below zero, 403 for
    // another business in the body.
    void rechazosNoCambianNada_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("estado");
        QTest::newRow("no lines") << "sin_lineas" << 400;
        QTest::newRow("lines not a list") << "lineas_texto" << 400;
        QTest::newRow("zero quantity") << "cero" << 400;
        QTest::newRow("unknown direction") << "tipo" << 400;
        QTest::newRow("product twice") << "duplicado" << 400;
        QTest::newRow("blank reason") << "sin_motivo" << 400;
        QTest::newRow("unknown mode") << "modo" << 400;
        QTest::newRow("another business's product") << "producto_ajeno" << 404;
        QTest::newRow("another business's branch") << "sede_ajena" << 404;
        QTest::newRow("stock below zero") << "negativo" << 422;
        QTest::newRow("another business in the body") << "negocio_ajeno" << 403;
    }

    void rechazosNoCambianNada()
    {
        QFETCH(QString, caso);
        QFETCH(int, estado);
        // The counter gives each data row its own product names, since the server and its products
        // persist across rows.
        static int k = 0;
        const qint64 p = sembrarProducto(*http_, a_, cuerpoProducto(QStringLiteral("Producto rechazo %1").arg(++k), 1000, {{"stock_inicial", 2}}));
        // A product of business b_, used for the producto_ajeno case.
        const qint64 ajeno = sembrarProducto(*http_, b_, cuerpoProducto(QStringLiteral("Ajeno %1").arg(k), 1000, {{"stock_inicial", 2}}));
        // Branches of business b_; the first one is used for the sede_ajena case.
        const QJsonArray sedesB = http_->get(QStringLiteral("/api/sedes/%1").arg(b_.idNegocio), b_.access).json.value("sedes").toArray();
        QJsonObject c{{"motivo", "Revisión"}, {"modo", "movimiento"},
                      {"lineas", QJsonArray{linea(p, "ENTRADA", 1)}}};
        // A good line first, so that a refusal on the second shows nothing of the first stays.
        const qint64 bueno = sembrarProducto(*http_, a_, cuerpoProducto(QStringLiteral("Producto bueno %1").arg(k), 1000, {{"stock_inicial", 2}}));
        // Where a case changes the lines, the valid line for bueno comes before the bad one.
        // Checking that bueno's stock stays at 2 shows the whole document was rolled back, not
        // just the failing line.
        if (caso == "sin_lineas")
            c.insert("lineas", QJsonArray{});
        else if (caso == "lineas_texto")
            c.insert("lineas", "x");
        else if (caso == "cero")
            c.insert("lineas", QJsonArray{linea(bueno, "ENTRADA", 1), linea(p, "ENTRADA", 0)});
        else if (caso == "tipo")
            c.insert("lineas", QJsonArray{linea(bueno, "ENTRADA", 1), linea(p, "SUBE", 1)});
        else if (caso == "duplicado")
            c.insert("lineas", QJsonArray{linea(p, "ENTRADA", 1), linea(p, "SALIDA", 1)});
        else if (caso == "sin_motivo")
            c.insert("motivo", "   ");
        else if (caso == "modo")
            c.insert("modo", "inventario");
        else if (caso == "producto_ajeno")
            c.insert("lineas", QJsonArray{linea(bueno, "ENTRADA", 1), linea(ajeno, "ENTRADA", 1)});
        else if (caso == "sede_ajena")
            c.insert("id_sede", sedesB.first().toObject().value("id_sede"));
        else if (caso == "negativo")
            c.insert("lineas", QJsonArray{linea(bueno, "ENTRADA", 1), linea(p, "SALIDA", 3)});
        else if (caso == "negocio_ajeno")
            c.insert("id_negocio", b_.idNegocio);
        // Document count before the call, compared after. No case may add a row.
        const qint64 antes = contar(QStringLiteral("SELECT COUNT(*) FROM ajustes_inventario WHERE id_negocio = :n"), a_.idNegocio);
        const RespuestaHttp r = lote(a_, c);
        QCOMPARE(r.status, estado);
        QVERIFY(!r.json.value("error").toString().isEmpty());
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM ajustes_inventario WHERE id_negocio = :n"), a_.idNegocio), antes);
        // Both products were created with 2 in stock. Every refusal must leave both at exactly 2.
        QCOMPARE(stockTotal(a_, p), 2.0);
        QCOMPARE(stockTotal(a_, bueno), 2.0);
        // negativo: 2 in stock minus 3 out would go below zero. The error text must name the
        // shortage.
        if (caso == "negativo")
            QVERIFY(r.json.value("error").toString().startsWith(QStringLiteral("Stock insuficiente")));
    }

    // Uses a fresh business so the document codes and figures start from zero. Its three documents
    // go to its main branch because no id_sede is sent.
    void listaCifrasBusquedaYSede()
    {
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("ajustec"));
        const qint64 cafe = sembrarProducto(*http_, n, cuerpoProducto("Café molido", 9000, {{"stock_inicial", 5}, {"costo_unitario", 4000}}));
        const qint64 leche = sembrarProducto(*http_, n, cuerpoProducto("Leche entera", 3000, {{"unidad_medida", "Litro"}, {"stock_inicial", 10},
                                                                                             {"costo_unitario", 2000}}));
        QCOMPARE(lote(n, {{"motivo", "Merma"}, {"lineas", QJsonArray{linea(leche, "SALIDA", 1.5)}}}).status, 201);
        QCOMPARE(lote(n, {{"motivo", "Compra sin factura"}, {"lineas", QJsonArray{linea(cafe, "ENTRADA", 3), linea(leche, "ENTRADA", 4)}}}).status, 201);
        QCOMPARE(lote(n, {{"motivo", "Vencidos"}, {"lineas", QJsonArray{linea(cafe, "SALIDA", 1)}}}).status, 201);

        const QString base = QStringLiteral("/api/productos/ajustes/%1").arg(n.idNegocio);
        // Three documents at two per page give 2 pages. Newest first puts AJ-00003 and AJ-00002 on
        // page 1.
        RespuestaHttp r = http_->get(base + QStringLiteral("?page=1&per_page=2&search=&sort_by=fecha&ascending=false"), n.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value("total").toInt(), 3);
        QCOMPARE(r.json.value("total_pages").toInt(), 2);
        QJsonArray items = r.json.value("items").toArray();
        QCOMPARE(items.size(), 2);
        // Newest first.
        QCOMPARE(items.at(0).toObject().value("codigo_comercial").toString(), QStringLiteral("AJ-00003"));
        QCOMPARE(items.at(0).toObject().value("tipo_resumen").toString(), QStringLiteral("SALIDA"));
        // List items are summaries without their lines.
        QVERIFY(!items.at(0).toObject().contains("lineas"));
        // AJ-00002 brought in 4 litres of milk and 3 units of coffee.
        QCOMPARE(items.at(1).toObject().value("entradas_por_unidad").toObject(), (QJsonObject{{"Litro", 4}, {"Unidad", 3}}));
        const QJsonObject stats = r.json.value("stats").toObject();
        QCOMPARE(stats.value("documentos").toInt(), 3);
        // Net per unit: milk -1.5 + 4 = 2.5, coffee +3 - 1 = 2, for a net of 4.5. The cost is
        // -1.5×2000 + 3×4000 + 4×2000 - 1×4000 = 13000.
        QCOMPARE(stats.value("neto_por_unidad").toObject(), (QJsonObject{{"Litro", 2.5}, {"Unidad", 2}}));
        QCOMPARE(stats.value("neto").toDouble(), 4.5);
        QCOMPARE(stats.value("total_costo").toDouble(), -3000.0 + 12000.0 + 8000.0 - 4000.0);
        // Page 2 holds the one document left over.
        r = http_->get(base + QStringLiteral("?page=2&per_page=2"), n.access);
        QCOMPARE(r.json.value("items").toArray().size(), 1);

        // Search by product, by reason, by code; a search never changes the SQL.
        r = http_->get(base + QStringLiteral("?search=cafe"), n.access);
        QCOMPARE(r.json.value("total").toInt(), 2);
        QCOMPARE(r.json.value("stats").toObject().value("documentos").toInt(), 2);
        // The reason "Merma" matches in lower case.
        r = http_->get(base + QStringLiteral("?search=merma"), n.access);
        QCOMPARE(r.json.value("total").toInt(), 1);
        // The code of the document (a product's own code may match as well).
        r = http_->get(base + QStringLiteral("?search=AJ-00002"), n.access);
        QStringList codigos;
        for (const QJsonValue &v : r.json.value("items").toArray())
            codigos << v.toObject().value("codigo_comercial").toString();
        QVERIFY2(codigos.contains(QStringLiteral("AJ-00002")), qPrintable(codigos.join(',')));
        QVERIFY(!codigos.contains(QStringLiteral("AJ-00003")));
        // A quote-and-OR text is treated as a literal search term: the answer is 200 with no
        // results.
        r = http_->get(base + QStringLiteral("?search=%27%20OR%201%3D1%20--"), n.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value("total").toInt(), 0);

        // Branch filter: the business's main branch holds all three; another business's branch is not found.
        const QJsonArray sedes = http_->get(QStringLiteral("/api/sedes/%1").arg(n.idNegocio), n.access).json.value("sedes").toArray();
        // The main branch of this business holds all three documents.
        r = http_->get(base + QStringLiteral("?id_sede=%1").arg(sedes.first().toObject().value("id_sede").toInteger()), n.access);
        QCOMPARE(r.json.value("total").toInt(), 3);
        // norte_ belongs to business a_, so for this business it is not found (404).
        QCOMPARE(http_->get(base + QStringLiteral("?id_sede=%1").arg(norte_), n.access).status, 404);

        // Isolation: another business's list and detail.
        QCOMPARE(http_->get(base, a_.access).status, 403);
        const qint64 id = items.at(0).toObject().value("id_ajuste").toInteger();
        QCOMPARE(http_->get(QStringLiteral("/api/productos/ajustes/detalle/%1").arg(id), a_.access).status, 404);
        QCOMPARE(http_->get(QStringLiteral("/api/productos/ajustes/detalle/999999"), n.access).status, 404);
    }

    // Only the right to create under AJUSTE_INVENTARIO lets a user post an adjustment. The right
    // to see is enough to read the list.
    void derechos()
    {
        const qint64 p = sembrarProducto(*http_, a_, cuerpoProducto("Producto derechos", 1000, {{"stock_inicial", 2}}));
        const NegocioPrueba lector = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("lector_ajustes"), QStringLiteral("Lector ajustes"),
                                                        {{"AJUSTE_INVENTARIO", QJsonArray{"ver"}}});
        const NegocioPrueba bodega = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("bodega_ajustes"), QStringLiteral("Bodega ajustes"),
                                                        {{"AJUSTE_INVENTARIO", QJsonArray{"ver", "crear"}}});
        const NegocioPrueba ventas = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("ventas_ajustes"), QStringLiteral("Ventas ajustes"),
                                                        {{"VENTAS", QJsonArray{"ver", "crear"}}});
        const QJsonObject c{{"id_negocio", a_.idNegocio}, {"motivo", "Revisión"}, {"lineas", QJsonArray{linea(p, "ENTRADA", 1)}}};
        // The reader and the sales user are both refused, and the check below shows stock still at
        // 2. The warehouse role then raises it to 3.
        QCOMPARE(lote(lector, c).status, 403);
        QCOMPARE(lote(ventas, c).status, 403);
        QCOMPARE(stockTotal(a_, p), 2.0);
        QCOMPARE(lote(bodega, c).status, 201);
        QCOMPARE(stockTotal(a_, p), 3.0);
        const QString lista = QStringLiteral("/api/productos/ajustes/%1").arg(a_.idNegocio);
        QCOMPARE(http_->get(lista, lector.access).status, 200);
        // A role with no AJUSTE_INVENTARIO rights cannot read the list either.
        QCOMPARE(http_->get(lista, ventas.access).status, 403);
    }

    // A product sold by fractions is adjusted in whole packages and, for the rest, whole loose
    // pieces to the nearest one (0,16667 of a box of 30 is 5 pieces, opening a box when the loose
    // ones do not reach); the line keeps what moved and the stock before and after in boxes.
    void fraccionesEnPiezas_data()
    {
        // Quantities are in boxes. empaquetado and menudeo are the main-branch stock after the
        // call, starting from 2 boxes and 0 loose pieces.
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<double>("cantidad");
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("empaquetado");   // of 2 boxes of 30, in the main branch
        QTest::addColumn<double>("menudeo");
        QTest::addColumn<double>("movido");        // the line's quantity
        QTest::addColumn<double>("resultante");
        // 0.16667 × 30 ≈ 5 pieces. With no loose pieces a box is opened: 1 box plus 25 pieces. The
        // line records 5/30 = 0.166667 moved, leaving 2 - 0.166667 = 1.833333.
        QTest::newRow("salida de 5 piezas") << "SALIDA" << 0.16667 << 201 << 1.0 << 25.0 << 0.166667 << 1.833333;
        // 1.5 boxes means 1 whole box plus 15 pieces, so 3 boxes and 15 pieces, a result of 3.5.
        QTest::newRow("entrada de caja y media") << "ENTRADA" << 1.5 << 201 << 3.0 << 15.0 << 1.5 << 3.5;
        // 0.01 × 30 = 0.3 pieces rounds to none, so the line is refused and stock stays at 2 boxes
        // and 0 pieces.
        QTest::newRow("menos de una pieza") << "SALIDA" << 0.01 << 400 << 2.0 << 0.0 << 0.0 << 0.0;
    }
    void fraccionesEnPiezas()
    {
        QFETCH(QString, tipo);
        QFETCH(double, cantidad);
        QFETCH(int, status);
        QFETCH(double, empaquetado);
        QFETCH(double, menudeo);
        QFETCH(double, movido);
        QFETCH(double, resultante);
        // Gives each row a separately named product, so the single-product detail query below
        // finds only this row's line.
        static int caso = 0;
        const qint64 p = sembrarProducto(*http_, a_, cuerpoProducto(QStringLiteral("Caja de 30 %1").arg(++caso), 30000,
                                                                    {{"stock_inicial", 2}, {"id_sede", principal_}, {"permite_menudeo", true},
                                                                     {"unidades_por_empaque", 30}, {"costo_unitario", 3000}}));
        QVERIFY(p > 0);
        const RespuestaHttp r = lote(a_, {{"id_sede", principal_}, {"motivo", "Conteo"}, {"lineas", QJsonArray{linea(p, tipo, cantidad)}}});
        // On a mismatch the raw answer body is printed.
        QVERIFY2(r.status == status, r.cuerpo.constData());
        // Stock is read straight from the branch table, so the loose pieces are visible, which
        // stockEn leaves out.
        const auto fila = srv_->db().fila(QStringLiteral("SELECT stock_empaquetado, stock_menudeo FROM stock_sedes WHERE id_producto = :p AND id_sede = :s"),
                                          {{":p", p}, {":s", principal_}});
        QCOMPARE(fila->value(QStringLiteral("stock_empaquetado")).toDouble(), empaquetado);
        QCOMPARE(fila->value(QStringLiteral("stock_menudeo")).toDouble(), menudeo);
        // A refused line has no detail row to check.
        if (status != 201)
            return;
        const auto d = srv_->db().fila(QStringLiteral("SELECT cantidad, stock_anterior, stock_resultante, costo_del_ajuste FROM ajustes_detalle "
                                                      "WHERE id_producto = :p"),
                                       {{":p", p}});
        QCOMPARE(d->value(QStringLiteral("cantidad")).toDouble(), movido);
        QCOMPARE(d->value(QStringLiteral("stock_anterior")).toDouble(), 2.0);
        QCOMPARE(d->value(QStringLiteral("stock_resultante")).toDouble(), resultante);
        // The history values what moved as the line does.
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT SUM(ABS(costo)) FROM kardex WHERE id_producto = :p AND tipo = 'AJUSTE'"), {{":p", p}})
                     .toLongLong(),
                 std::abs(d->value(QStringLiteral("costo_del_ajuste")).toInteger()));
    }
};

// Runs the whole suite once per database engine that ejecutarEnCadaMotor makes available.
int main(int argc, char **argv)
{
    // The application object must exist before any test uses the Qt event loop.
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaAjustes>(argc, argv);
}

#include "tst_ajustes.moc"
