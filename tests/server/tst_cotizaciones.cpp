// Quotations over real HTTP: registration priced like a sale, update, states and void, the
// effective "vencida" state with its filters and the history's figures, and the conversion into a
// sale (closed register, credit rules, requires-order services, a second conversion, replays), and
// the certificate of the withholdings the customer would practise on it. Runs on SQLite, and again
// on PostgreSQL when available.
#include "productos_prueba.h"
#include "suite_servidor.h"
#include "ventas_prueba.h"

#include <QDate>
#include <QJsonArray>
#include <QtTest>

// Slots run in declaration order against shared state, so stock, an opened register and earlier
// quotations carry over. conversion relies on no register having been opened and on the stock
// still being 100 when it runs.
class PruebaCotizaciones : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    qint64 producto_ = 0;   // $ 1.190 with IVA (base 1.000), 100 in stock
    // Service seeded with the extra true flag; servicioConOrden expects a quotation of it to come
    // back with requiere_orden and to be refused on conversion.
    qint64 servicioOrden_ = 0;
    // Default customer with identification 900300100, listed by the server as Cliente 900300100.
    qint64 cliente_ = 0;
    qint64 retenedor_ = 0;   // withholds IVA and ICA besides

    QJsonObject cuerpo(const QJsonArray &lineas, const QJsonObject &extra = {})
    {
        // Builds a quotation body for a_'s business with the given lines: no customer, no
        // withholding concept, 15 days of validity and an expiry 15 days after the business's
        // today. Keys in extra replace these defaults through insert.
        QJsonObject b{{QStringLiteral("id_negocio"), a_.idNegocio},
                      {QStringLiteral("id_cliente"), QJsonValue::Null},
                      {QStringLiteral("concepto_retencion"), QJsonValue::Null},
                      {QStringLiteral("dias_validez"), 15},
                      {QStringLiteral("fecha_vencimiento"), srv_->hoyNegocio().addDays(15).toString(Qt::ISODate) + QStringLiteral("T00:00:00.000")},
                      {QStringLiteral("notas"), QJsonValue::Null},
                      {QStringLiteral("productos"), lineas}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            b.insert(it.key(), it.value());
        return b;
    }
    // Every registration carries a fresh key; registroConSusCifras checks that a registration
    // without one is refused with 400.
    RespuestaHttp registrar(const QJsonObject &b) { return http_->post(QStringLiteral("/api/cotizaciones/registrar"), b, a_.access, claveNueva()); }
    // Quotes unidades of the product at 1.190 each, so the default 2 give a 2.380 line. The lambda
    // lets QCOMPARE record a failed registration inside a function that returns a value.
    QJsonObject nueva(const QJsonObject &extra = {}, double unidades = 2)
    {
        const RespuestaHttp r = registrar(cuerpo({lineaProducto(producto_, unidades, 1190 * unidades)}, extra));
        [&] { QCOMPARE(r.status, 201); }();
        return r.json.value(QStringLiteral("cotizacion")).toObject();
    }
    static qint64 idDe(const QJsonObject &c) { return c.value(QStringLiteral("id_cotizacion")).toInteger(); }
    RespuestaHttp estado(qint64 id, const QString &e)
    {
        return http_->post(QStringLiteral("/api/cotizaciones/%1/estado").arg(id), {{QStringLiteral("estado"), e}}, a_.access);
    }
    // cobro carries the payment terms of the sale to create. The key defaults to a fresh one, so
    // only a key passed back in replays an earlier conversion.
    RespuestaHttp convertir(qint64 id, const QJsonObject &cobro, const QByteArray &clave = claveNueva())
    {
        return http_->post(QStringLiteral("/api/cotizaciones/%1/convertir").arg(id), cobro, a_.access, clave);
    }
    // Reads the quotation as stored without checking the status; the tests use it to confirm the
    // state after a refused request.
    QJsonObject detalle(qint64 id) { return http_->get(QStringLiteral("/api/cotizaciones/detalle/%1").arg(id), a_.access).json; }
    QJsonObject historial(const QString &consulta)
    {
        // The business id goes in the path and the rest of the query is passed through as written.
        // A non-200 status is recorded as a failure, but the body is still returned.
        const RespuestaHttp r = http_->get(QStringLiteral("/api/cotizaciones/historial/%1?%2").arg(a_.idNegocio).arg(consulta), a_.access);
        [&] { QCOMPARE(r.status, 200); }();
        return r.json;
    }
    // Terms of a Contado sale in Efectivo without an electronic invoice, used for every conversion
    // except the credit attempt.
    static QJsonObject contado() { return {{QStringLiteral("tipo_venta"), QStringLiteral("Contado")}, {QStringLiteral("metodo_pago"), QStringLiteral("Efectivo")},
                                           {QStringLiteral("facturar_electronicamente"), false}}; }
    // Stock is read straight from the database, so these checks don't depend on any product
    // endpoint.
    double stock() { return srv_->db().valor(QStringLiteral("SELECT stock_actual FROM productos WHERE id_producto = :p"), {{":p", producto_}}).toDouble(); }

private slots:
    void initTestCase()
    {
        iniciar({{QStringLiteral("cotiza"), QStringLiteral("comercio_servicios")}, {QStringLiteral("cotizb")}});
        QJsonObject p = cuerpoProducto(QStringLiteral("Tornillo"), 1190);
        p.insert(QStringLiteral("stock_inicial"), 100);
        producto_ = sembrarProducto(*http_, a_, p);
        servicioOrden_ = sembrarServicio(*srv_, a_, QStringLiteral("Instalación"), 50000, true);
        cliente_ = sembrarCliente(*http_, a_, QStringLiteral("900300100"));
        // retenedor_ also withholds IVA and ICA, which adds iva and ica lines to its certificates.
        retenedor_ = sembrarCliente(*http_, a_, QStringLiteral("900300200"), {{QStringLiteral("retiene_iva"), true}, {QStringLiteral("retiene_ica"), true}});
        QVERIFY(producto_ > 0 && servicioOrden_ > 0 && cliente_ > 0 && retenedor_ > 0);
        // ICA of the business's municipality (Medellín, DANE 05001) at 9,66 per mil.
        QCOMPARE(sembrarTarifaIca(*http_, a_), 201);
    }

    // The offer is priced by the server as a sale of the same lines would be.
    void registroConSusCifras()
    {
        // A registration without a key is refused before anything is stored.
        const RespuestaHttp sinClave = postSinClave(*http_, QStringLiteral("/api/cotizaciones/registrar"),
                                                    cuerpo({lineaProducto(producto_, 1, 1190)}), a_.access);
        QCOMPARE(sinClave.status, 400);
        // 3 units at 1.190: base 3 × 1.000 = 3.000, IVA 570 and total 3.570, as checked below. The
        // notes' surrounding spaces let the check see the server trim them.
        const RespuestaHttp r = registrar(cuerpo({lineaProducto(producto_, 3, 3570)},
                                                 {{QStringLiteral("id_cliente"), cliente_}, {QStringLiteral("notas"), QStringLiteral("  Entrega en 3 días  ")}}));
        QCOMPARE(r.status, 201);
        QVERIFY(r.json.value(QStringLiteral("codigo_comercial")).toString().startsWith(QStringLiteral("COT-")));
        const QJsonObject c = r.json.value(QStringLiteral("cotizacion")).toObject();
        // The top-level id and the embedded quotation's id must agree.
        QCOMPARE(c.value(QStringLiteral("id_cotizacion")).toInteger(), r.json.value(QStringLiteral("id_cotizacion")).toInteger());
        QCOMPARE(c.value(QStringLiteral("estado")).toString(), QStringLiteral("borrador"));
        QCOMPARE(c.value(QStringLiteral("estado_efectivo")).toString(), QStringLiteral("borrador"));
        // dias_para_vencer counts the days from the business's today to the expiry, 15 here.
        QCOMPARE(c.value(QStringLiteral("dias_para_vencer")).toInteger(), 15);
        QCOMPARE(c.value(QStringLiteral("subtotal")).toDouble(), 3000.0);
        QCOMPARE(c.value(QStringLiteral("iva")).toDouble(), 570.0);
        QCOMPARE(c.value(QStringLiteral("total")).toDouble(), 3570.0);
        QCOMPARE(c.value(QStringLiteral("nombre_cliente")).toString(), QStringLiteral("Cliente 900300100"));
        QCOMPARE(c.value(QStringLiteral("notas")).toString(), QStringLiteral("Entrega en 3 días"));
        // The expiry comes back as sent, minus the milliseconds.
        QCOMPARE(c.value(QStringLiteral("fecha_vencimiento")).toString(),
                 srv_->hoyNegocio().addDays(15).toString(Qt::ISODate) + QStringLiteral("T00:00:00"));
        const QJsonArray lineas = c.value(QStringLiteral("detalles")).toArray();
        QCOMPARE(lineas.size(), 1);
        // base_gravable is the line's base without IVA, 3 × 1.000.
        QCOMPARE(lineas.at(0).toObject().value(QStringLiteral("base_gravable")).toDouble(), 3000.0);
        QCOMPARE(lineas.at(0).toObject().value(QStringLiteral("nombre")).toString(), QStringLiteral("Tornillo"));
        // A quotation touches no stock; another business cannot see it.
        QCOMPARE(stock(), 100.0);
        // b_.access gets 404 both when reading and when voiding a_'s quotation.
        QCOMPARE(http_->get(QStringLiteral("/api/cotizaciones/detalle/%1").arg(idDe(c)), b_.access).status, 404);
        QCOMPARE(http_->post(QStringLiteral("/api/cotizaciones/%1/anular").arg(idDe(c)), {}, b_.access).status, 404);
    }

    void registroRechazado_data()
    {
        QTest::addColumn<QJsonObject>("cambios");
        QTest::addColumn<int>("status");
        // Each row changes one field of a valid one-unit body. All are refused with 400 except a
        // foreign business id, which is refused with 403.
        QTest::newRow("sin líneas") << QJsonObject{{QStringLiteral("productos"), QJsonArray()}} << 400;
        QTest::newRow("días negativos") << QJsonObject{{QStringLiteral("dias_validez"), -1}} << 400;
        // An expiry that is not in ISO form is refused.
        QTest::newRow("fecha inválida") << QJsonObject{{QStringLiteral("fecha_vencimiento"), QStringLiteral("31/12/2026")}} << 400;
        QTest::newRow("concepto inexistente") << QJsonObject{{QStringLiteral("concepto_retencion"), QStringLiteral("no_existe")}} << 400;
        QTest::newRow("negocio ajeno") << QJsonObject{{QStringLiteral("id_negocio"), 999999}} << 403;
    }
    void registroRechazado()
    {
        QFETCH(QJsonObject, cambios);
        QFETCH(int, status);
        // The unfiltered count before and after shows that a refused registration stores nothing.
        const qint64 antes = contar(QStringLiteral("SELECT COUNT(*) FROM cotizaciones"));
        QCOMPARE(registrar(cuerpo({lineaProducto(producto_, 1, 1190)}, cambios)).status, status);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM cotizaciones")), antes);
    }

    void actualizacion()
    {
        const qint64 id = idDe(nueva());
        // The update replaces the lines: 1 unit plus 0.5 unit is 1.5 × 1.190 = 1.785. Validity 0
        // with a null expiry gives dias_para_vencer 0, and the quotation shows borrador rather
        // than vencida.
        const RespuestaHttp r = http_->put(QStringLiteral("/api/cotizaciones/%1").arg(id),
                                           cuerpo({lineaProducto(producto_, 1, 1190), lineaProducto(producto_, 0.5, 595)},
                                                  {{QStringLiteral("dias_validez"), 0}, {QStringLiteral("fecha_vencimiento"), QJsonValue::Null}}),
                                           a_.access);
        QCOMPARE(r.status, 200);
        QVERIFY(r.json.value(QStringLiteral("success")).toBool());
        const QJsonObject c = r.json.value(QStringLiteral("cotizacion")).toObject();
        QCOMPARE(c.value(QStringLiteral("detalles")).toArray().size(), 2);
        QCOMPARE(c.value(QStringLiteral("total")).toDouble(), 1785.0);
        QCOMPARE(c.value(QStringLiteral("dias_para_vencer")).toInteger(), 0);
        QCOMPARE(c.value(QStringLiteral("estado_efectivo")).toString(), QStringLiteral("borrador"));
        // After voiding, a new PUT is refused with 409 and the stored total stays at 1.785.
        QCOMPARE(http_->post(QStringLiteral("/api/cotizaciones/%1/anular").arg(id), {}, a_.access).status, 200);
        QCOMPARE(http_->put(QStringLiteral("/api/cotizaciones/%1").arg(id), cuerpo({lineaProducto(producto_, 1, 1190)}), a_.access).status, 409);
        QCOMPARE(detalle(id).value(QStringLiteral("total")).toDouble(), 1785.0);
    }

    // Which states a quotation may move to, from where.
    void estados_data()
    {
        QTest::addColumn<QStringList>("camino");   // states posted in order; the last one's answer is checked
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("queda");
        QTest::newRow("borrador a enviada") << QStringList{QStringLiteral("enviada")} << 200 << "enviada";
        // A rejected quotation can still be accepted; a voided one cannot move anywhere.
        QTest::newRow("rechazada a aceptada") << QStringList{QStringLiteral("rechazada"), QStringLiteral("aceptada")} << 200 << "aceptada";
        QTest::newRow("no vuelve a borrador") << QStringList{QStringLiteral("enviada"), QStringLiteral("borrador")} << 400 << "enviada";
        // Posted as a state, convertida is refused with 400; only the conversion endpoint produces
        // it.
        QTest::newRow("convertir no es un estado") << QStringList{QStringLiteral("convertida")} << 400 << "borrador";
        QTest::newRow("anulada es final") << QStringList{QStringLiteral("anular"), QStringLiteral("aceptada")} << 409 << "anulada";
    }
    void estados()
    {
        QFETCH(QStringList, camino);
        QFETCH(int, status);
        QFETCH(QString, queda);
        const qint64 id = idDe(nueva());
        RespuestaHttp r;
        for (const QString &e : camino)
            r = e == QStringLiteral("anular") ? http_->post(QStringLiteral("/api/cotizaciones/%1/anular").arg(id), {}, a_.access) : estado(id, e);
        QCOMPARE(r.status, status);
        // The returned quotation is read only on success. The stored state is checked in every
        // case, so a refusal must also leave the state unchanged.
        if (status == 200)
            QCOMPARE(r.json.value(QStringLiteral("cotizacion")).toObject().value(QStringLiteral("estado")).toString(), queda);
        QCOMPARE(detalle(id).value(QStringLiteral("estado")).toString(), queda);
    }

    // Past its day an open quotation shows as expired; the filters and the figures follow it.
    void vencidaYFiltros()
    {
        // The expiry is set to yesterday, in the same format the default body uses.
        const QString ayer = srv_->hoyNegocio().addDays(-1).toString(Qt::ISODate) + QStringLiteral("T00:00:00.000");
        const qint64 vencida = idDe(nueva({{QStringLiteral("fecha_vencimiento"), ayer}}));
        // Sending the quotation keeps its stored state enviada; only the effective state turns
        // vencida, and dias_para_vencer goes to -1.
        QCOMPARE(estado(vencida, QStringLiteral("enviada")).status, 200);
        const QJsonObject c = detalle(vencida);
        QCOMPARE(c.value(QStringLiteral("estado")).toString(), QStringLiteral("enviada"));
        QCOMPARE(c.value(QStringLiteral("estado_efectivo")).toString(), QStringLiteral("vencida"));
        QCOMPARE(c.value(QStringLiteral("dias_para_vencer")).toInteger(), -1);
        const qint64 vigente = idDe(nueva());
        const auto ids = [](const QJsonObject &pagina) {
            QList<qint64> l;
            for (const QJsonValue &v : pagina.value(QStringLiteral("items")).toArray())
                l << v.toObject().value(QStringLiteral("id_cotizacion")).toInteger();
            return l;
        };
        // The vencidas filter must include the expired quotation and leave out the one still
        // valid; vigentes must do the reverse.
        const QList<qint64> vencidas = ids(historial(QStringLiteral("page=1&per_page=50&search=&sort_by=fecha&ascending=false&estado=vencidas")));
        QVERIFY(vencidas.contains(vencida));
        QVERIFY(!vencidas.contains(vigente));
        const QList<qint64> vigentes = ids(historial(QStringLiteral("page=1&per_page=50&search=&sort_by=fecha&ascending=false&estado=vigentes")));
        QVERIFY(vigentes.contains(vigente));
        QVERIFY(!vigentes.contains(vencida));
        // An unknown estado filter is refused with 400.
        QCOMPARE(http_->get(QStringLiteral("/api/cotizaciones/historial/%1?estado=cualquiera").arg(a_.idNegocio), a_.access).status, 400);
        // The figures over the whole history, checked against the rows themselves.
        const QJsonObject todo = historial(QStringLiteral("page=1&per_page=200&search=&sort_by=fecha&ascending=false&estado="));
        double monto = 0;
        int convertidas = 0, decididas = 0;
        for (const QJsonValue &v : todo.value(QStringLiteral("items")).toArray()) {
            const QString e = v.toObject().value(QStringLiteral("estado_efectivo")).toString();
            // monto_vigente sums the totals of quotations whose effective state is borrador or
            // enviada; expired ones show vencida and are left out.
            if (e == QStringLiteral("borrador") || e == QStringLiteral("enviada"))
                monto += v.toObject().value(QStringLiteral("total")).toDouble();
            convertidas += e == QStringLiteral("convertida");
            // Every quotation out of borrador counts as decided, including the rejected, expired
            // and voided ones.
            decididas += e != QStringLiteral("borrador");
        }
        const QJsonObject resumen = todo.value(QStringLiteral("resumen")).toObject();
        // del_mes must equal the history's total; every quotation in this run was created on the
        // business's today.
        QCOMPARE(resumen.value(QStringLiteral("del_mes")).toInteger(), todo.value(QStringLiteral("total")).toInteger());
        QCOMPARE(resumen.value(QStringLiteral("monto_vigente")).toDouble(), monto);
        // The rate is a percentage with one decimal: 1 converted out of 3 decided gives round(1000
        // / 3) / 10 = 333 / 10 = 33,3, and it is 0 when none are decided.
        QCOMPARE(resumen.value(QStringLiteral("tasa_conversion")).toDouble(),
                 decididas ? std::round(1000.0 * convertidas / decididas) / 10.0 : 0.0);
    }

    void busquedaYOrden()
    {
        // A quotation of 7 units for cliente_, which each of the three searches below must find.
        const QJsonObject c = nueva({{QStringLiteral("id_cliente"), cliente_}}, 7);
        const QString codigo = c.value(QStringLiteral("codigo_comercial")).toString();
        // It is searched by its commercial code, by its number after a #, and by the customer's
        // identification. Each text is percent-encoded so that # and similar characters reach the
        // server as search text.
        for (const QString &texto : {codigo, QStringLiteral("#") + QString::number(c.value(QStringLiteral("numero")).toInteger()),
                                     QStringLiteral("900300100")}) {
            const QJsonArray items = historial(QStringLiteral("page=1&per_page=50&search=%1&sort_by=fecha&ascending=false&estado=")
                                                   .arg(QString::fromLatin1(QUrl::toPercentEncoding(texto))))
                                         .value(QStringLiteral("items")).toArray();
            QVERIFY2(!items.isEmpty(), qPrintable(texto));
            // Every hit, not only this quotation, must belong to the same customer, so none of the
            // three searches may match another customer's rows.
            for (const QJsonValue &v : items)
                QCOMPARE(v.toObject().value(QStringLiteral("nombre_cliente")).toString(), QStringLiteral("Cliente 900300100"));
        }
        const QJsonArray porTotal = historial(QStringLiteral("page=1&per_page=50&search=&sort_by=total&ascending=false&estado="))
                                        .value(QStringLiteral("items")).toArray();
        // Sorted by total in descending order, each total is no greater than the one before it.
        for (int k = 1; k < porTotal.size(); ++k)
            QVERIFY(porTotal.at(k - 1).toObject().value(QStringLiteral("total")).toDouble()
                    >= porTotal.at(k).toObject().value(QStringLiteral("total")).toDouble());
    }

    // The conversion registers the sale of the quoted lines at the quoted prices, once.
    void conversion()
    {
        // No register shift has been opened yet in this suite.
        const QJsonObject c = nueva({}, 4);
        // 4 units: 4 × 1.190 = 4.760, which both the preview and the sale must show, and the stock
        // must go from 100 to 96.
        const qint64 id = idDe(c);
        // Counting every sale beforehand lets the refusals below be checked as storing none.
        const qint64 ventas = contar(QStringLiteral("SELECT COUNT(*) FROM ventas"));
        // Without an open register nothing happens, and the quotation stays open.
        const RespuestaHttp sinCaja = convertir(id, contado());
        QCOMPARE(sinCaja.status, 409);
        QCOMPARE(sinCaja.json.value(QStringLiteral("requiere_caja")).toBool(), true);
        QCOMPARE(detalle(id).value(QStringLiteral("estado")).toString(), QStringLiteral("borrador"));
        // The final consumer gets no credit.
        QVERIFY(abrirCaja(*http_, a_, 0) > 0);
        QJsonObject credito = contado();
        credito.insert(QStringLiteral("tipo_venta"), QStringLiteral("Crédito"));
        credito.insert(QStringLiteral("dias_credito"), 30);
        // A 30-day credit on a quotation without a customer is refused, and no sale is stored.
        QCOMPARE(convertir(id, credito).status, 400);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM ventas")), ventas);
        // The preview and the sale carry the quotation's total.
        const RespuestaHttp previa = http_->post(QStringLiteral("/api/cotizaciones/%1/previsualizar").arg(id), {}, a_.access);
        QCOMPARE(previa.status, 200);
        QCOMPARE(previa.json.value(QStringLiteral("total_final")).toDouble(), 4760.0);
        // The key is kept so this exact conversion can be replayed below.
        const QByteArray clave = claveNueva();
        const RespuestaHttp r = convertir(id, contado(), clave);
        QCOMPARE(r.status, 201);
        QVERIFY(r.json.value(QStringLiteral("success")).toBool());
        const QJsonObject venta = r.json.value(QStringLiteral("venta")).toObject();
        QCOMPARE(venta.value(QStringLiteral("total")).toDouble(), 4760.0);
        // Only the conversion moves stock: 100 − 4 = 96.
        QCOMPARE(stock(), 96.0);
        const QJsonObject despues = detalle(id);
        QCOMPARE(despues.value(QStringLiteral("estado")).toString(), QStringLiteral("convertida"));
        QCOMPARE(despues.value(QStringLiteral("codigo_venta_generada")).toString(), venta.value(QStringLiteral("codigo_comercial")).toString());
        // The same request again replays the answer; another conversion names the sale.
        QCOMPARE(convertir(id, contado(), clave).json.value(QStringLiteral("id_venta")), r.json.value(QStringLiteral("id_venta")));
        // With a fresh key this is a new request; it is refused with 409, naming both the code and
        // the id of the sale already made.
        const RespuestaHttp otra = convertir(id, contado());
        QCOMPARE(otra.status, 409);
        QCOMPARE(otra.json.value(QStringLiteral("codigo_venta_generada")).toString(), venta.value(QStringLiteral("codigo_comercial")).toString());
        QCOMPARE(otra.json.value(QStringLiteral("id_venta_generada")), r.json.value(QStringLiteral("id_venta")));
        // Neither the replay nor the refused second conversion touched the stock, and only one
        // sale was added.
        QCOMPARE(stock(), 96.0);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM ventas")), ventas + 1);
        // A converted quotation is closed.
        QCOMPARE(estado(id, QStringLiteral("aceptada")).status, 409);
        QCOMPARE(http_->post(QStringLiteral("/api/cotizaciones/%1/anular").arg(id), {}, a_.access).status, 409);
    }

    // A service that goes through a service order may be quoted, never converted directly.
    void servicioConOrden()
    {
        // Quoting a service that requires an order is accepted and flagged requiere_orden;
        // converting it is refused with 422, and the quotation stays in borrador.
        const RespuestaHttp r = registrar(cuerpo({lineaServicio(servicioOrden_, 1, 50000)}));
        QCOMPARE(r.status, 201);
        const QJsonObject c = r.json.value(QStringLiteral("cotizacion")).toObject();
        QCOMPARE(c.value(QStringLiteral("requiere_orden")).toBool(), true);
        QCOMPARE(convertir(idDe(c), contado()).status, 422);
        QCOMPARE(detalle(idDe(c)).value(QStringLiteral("estado")).toString(), QStringLiteral("borrador"));
    }

    // A quotation keeps the withholdings its customer would practise, for its certificate: one line
    // per kind with the base, rate and amount it was priced with; an edit rewrites them and a void
    // takes them back. None of them is in the customers' withholdings report, which counts what is
    // invoiced. 300 screws: base $ 300.000, IVA $ 57.000.
    void certificadoDeRetencion_data()
    {
        QTest::addColumn<bool>("retenedor");
        QTest::addColumn<QString>("concepto");
        QTest::addColumn<QStringList>("tipos");   // the certificate's lines; none: 404
        // cliente_ with servicios_generales gets fuente only; retenedor_ gets fuente, iva and ica,
        // in that order; with no concept there are no lines, and the certificate answers 404.
        QTest::newRow("solo ReteFuente") << false << "servicios_generales" << QStringList{"fuente"};
        QTest::newRow("con ReteIVA y ReteICA") << true << "servicios_generales" << QStringList{"fuente", "iva", "ica"};
        QTest::newRow("sin retenciones") << false << QString() << QStringList();
    }
    void certificadoDeRetencion()
    {
        QFETCH(bool, retenedor);
        QFETCH(QString, concepto);
        QFETCH(QStringList, tipos);
        // Reads the customers' withholdings report for today, before and after each change, to
        // show that quotations never enter it.
        const auto reportado = [&] {
            const RespuestaHttp r = http_->get(QStringLiteral("/api/reportes/retenciones?id_negocio=%1&agrupar=general&desde=%2&hasta=%2")
                                                   .arg(a_.idNegocio).arg(srv_->hoyNegocio().toString(Qt::ISODate)),
                                               a_.access);
            [&] { QCOMPARE(r.status, 200); }();
            return r.json.value(QStringLiteral("filas")).toArray();
        };
        const QJsonArray antes = reportado();
        // Builds a body of unidades screws at 1.190 for the row's customer; an empty concept is
        // sent as null, since QJsonValue() is null.
        const auto pedido = [&](double unidades) {
            return cuerpo({lineaProducto(producto_, unidades, 1190 * unidades)},
                          {{QStringLiteral("id_cliente"), retenedor ? retenedor_ : cliente_},
                           {QStringLiteral("concepto_retencion"), concepto.isEmpty() ? QJsonValue() : QJsonValue(concepto)}});
        };
        const auto certificado = [&](qint64 id) {
            return http_->get(QStringLiteral("/api/reportes/retenciones/certificado/cotizacion/%1").arg(id), a_.access);
        };
        // The certificate against the withholdings the quotation was priced with, in their order.
        const auto comoCotizada = [&](qint64 id, const QJsonObject &consolidado) {
            // QCOMPARE inside this lambda returns from the lambda only, so a mismatch is recorded
            // and the test goes on. The code is CR-COT- followed by the quotation's id, and the
            // withheld party is the row's customer.
            const RespuestaHttp cert = certificado(id);
            QCOMPARE(cert.status, 200);
            QCOMPARE(cert.json.value(QStringLiteral("codigo")).toString(), QStringLiteral("CR-COT-%1").arg(id));
            QCOMPARE(cert.json.value(QStringLiteral("retenido")).toObject().value(QStringLiteral("identificacion")).toString(),
                     retenedor ? QStringLiteral("900300200") : QStringLiteral("900300100"));
            const QJsonArray desglose = cert.json.value(QStringLiteral("desglose")).toArray();
            const QJsonArray cotizadas = consolidado.value(QStringLiteral("retenciones")).toArray();
            QCOMPARE(desglose.size(), cotizadas.size());
            QStringList vistos;
            // Lines are compared position by position, so the certificate must list them in the
            // order the pricing did; its tarifa_pct must match the pricing's tarifa.
            for (qsizetype k = 0; k < desglose.size(); ++k) {
                const QJsonObject d = desglose.at(k).toObject(), e = cotizadas.at(k).toObject();
                vistos << d.value(QStringLiteral("tipo")).toString();
                QCOMPARE(d.value(QStringLiteral("tipo")), e.value(QStringLiteral("tipo")));
                QCOMPARE(d.value(QStringLiteral("base")).toDouble(), e.value(QStringLiteral("base")).toDouble());
                QCOMPARE(d.value(QStringLiteral("tarifa_pct")).toDouble(), e.value(QStringLiteral("tarifa")).toDouble());
                QCOMPARE(d.value(QStringLiteral("valor")).toDouble(), e.value(QStringLiteral("valor")).toDouble());
                QVERIFY(d.value(QStringLiteral("valor")).toDouble() > 0);
            }
            QCOMPARE(vistos, tipos);
            // The certificate's total must equal the pricing's total_retenciones.
            QCOMPARE(cert.json.value(QStringLiteral("total_retenido")).toDouble(), consolidado.value(QStringLiteral("total_retenciones")).toDouble());
        };

        // 300 screws make a withholding base of 300 × 1.000 = 300.000.
        const RespuestaHttp r = registrar(pedido(300));
        QCOMPARE(r.status, 201);
        const qint64 id = r.json.value(QStringLiteral("id_cotizacion")).toInteger();
        // Without a concept no withholding is practised, so the certificate is refused with 404
        // and its message, and the row ends here.
        if (tipos.isEmpty()) {
            const RespuestaHttp cert = certificado(id);
            QCOMPARE(cert.status, 404);
            QCOMPARE(cert.json.value(QStringLiteral("error")).toString(), QStringLiteral("Este documento no tiene retenciones practicadas"));
            return;
        }
        QCOMPARE(r.json.value(QStringLiteral("consolidado")).toObject().value(QStringLiteral("base_retencion")).toDouble(), 300000.0);
        comoCotizada(id, r.json.value(QStringLiteral("consolidado")).toObject());
        // Edited to 200 screws, the certificate follows the quotation as it stands.
        QCOMPARE(http_->put(QStringLiteral("/api/cotizaciones/%1").arg(id), pedido(200), a_.access).status, 200);
        // A sale preview of the same 200-screw body gives the pricing the edited quotation's
        // certificate must match.
        const RespuestaHttp previa = http_->post(QStringLiteral("/api/ventas/previsualizar"), pedido(200), a_.access);
        QCOMPARE(previa.status, 200);
        comoCotizada(id, previa.json);
        // Neither registering nor editing the quotation changed the report.
        QCOMPARE(reportado(), antes);
        // Voided, nothing is left to certify.
        QCOMPARE(http_->post(QStringLiteral("/api/cotizaciones/%1/anular").arg(id), {}, a_.access).status, 200);
        // Voiding takes the withholdings back, so the certificate answers 404 and the report is
        // still unchanged.
        QCOMPARE(certificado(id).status, 404);
        QCOMPARE(reportado(), antes);
    }
};

int main(int argc, char **argv)
{
    // The application object exists for the whole run, across each engine's pass over the suite.
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaCotizaciones>(argc, argv);
}

#include "tst_cotizaciones.moc"
