// Service orders over real HTTP: registration priced on the server, the working-state steps, the
// history with its figures and filters, voiding, and the invoicing into a sale (register shift,
// stock, a second invoicing, concurrent invoicing). Runs on SQLite, and again on PostgreSQL when
// available.
#include "suite_servidor.h"
#include "ventas_prueba.h"
#include "core/base_datos.h"
#include "core/servicios.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

// Test suite that drives the service-order endpoints over HTTP, acting as business a_ with b_ as
// the foreign business. The fields are seeded once in initTestCase and shared by every test. State
// therefore builds up across tests (orders, sales, an open register), which is why several
// assertions compare deltas or direct SQL counts rather than absolute figures.
class PruebaOrdenesServicio : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // Seeded with identification 900123456. cuerpoOrden uses it as the default customer, and
    // cicloCompleto expects the sale to go to this customer even when the charge names another.
    qint64 cliente_ = 0;        // with complete invoicing data
    // Sent as a foreign customer: registroRechazado expects 404 for it, and cicloCompleto passes
    // it in the charge to show that the order's own customer is invoiced instead.
    qint64 clienteB_ = 0;       // of business B
    // Lines built with lineaServicio price it at quantity × 238000 gross; two units give 476000,
    // three give 714000.
    qint64 servicio_ = 0;       // $ 238.000 with IVA, only sold through an order
    // stock() reads this product's stock_actual, and cicloCompleto expects invoicing to take
    // exactly the two units of the default line.
    qint64 producto_ = 0;       // $ 1.190 with IVA, 50 in stock
    // Employee of business a_ and the default responsible technician. Its full name "Ana Ríos"
    // appears in the order and is searched for in the history.
    qint64 tecnico_ = 0;
    // Employee of business b_, sent by registroRechazado to check that a technician from another
    // business is not found.
    qint64 tecnicoB_ = 0;

    // Inserts the employee straight into the database rather than through the API, with a fixed
    // creation date, and returns the new id_empleado.
    qint64 empleado(const NegocioPrueba &n, const QString &nombres, const QString &apellidos)
    {
        // The RETURNING clause gives back the new id from the insert itself, so no second query is
        // needed.
        return srv_->db().insertar(QStringLiteral("INSERT INTO empleados (id_negocio, nombres, apellidos, creado_en) VALUES (:n, :a, :b, '2026-01-01') "
                                                  "RETURNING id_empleado"),
                                   {{":n", n.idNegocio}, {":a", nombres}, {":b", apellidos}});
    }
    // Baseline valid order body for business a_, with extra's keys laid over it. The padded
    // address and whitespace-only notes let cicloCompleto check that the server trims text and
    // drops blank text.
    QJsonObject cuerpoOrden(const QJsonObject &extra = {})
    {
        QJsonObject b{{QStringLiteral("id_negocio"), a_.idNegocio},
                      {QStringLiteral("id_cliente"), cliente_},
                      {QStringLiteral("id_empleado_responsable"), tecnico_},
                      {QStringLiteral("fecha_programada"), QStringLiteral("2026-03-14T14:30:00.000")},
                      {QStringLiteral("direccion_servicio"), QStringLiteral("  Calle 10 # 5-20  ")},
                      {QStringLiteral("diagnostico"), QStringLiteral("No enciende")},
                      {QStringLiteral("notas"), QStringLiteral("   ")},
                      {QStringLiteral("observaciones_cierre"), QJsonValue::Null},
                      {QStringLiteral("concepto_retencion"), QJsonValue::Null},
                      {QStringLiteral("productos"), QJsonArray{lineaServicio(servicio_, 1, 238000), lineaProducto(producto_, 2, 2380)}}};
        // QJsonObject::insert replaces an existing key, and a Null value stays in the body as an
        // explicit null. This is how tests clear the technician or the scheduled date.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            b.insert(it.key(), it.value());
        return b;
    }
    // Posts as a_ unless another caller is given; a null pointer means a_.
    RespuestaHttp registrar(const QJsonObject &cuerpo, const NegocioPrueba *quien = nullptr)
    {
        return http_->post(QStringLiteral("/api/ordenes-servicio/registrar"), cuerpo, (quien ? *quien : a_).access);
    }
    // Registers a baseline order, optionally changed by extra, and returns its id. A failed
    // registration yields 0, because a missing id_orden converts to 0, and callers then fail on
    // that id.
    qint64 nuevaOrden(const QJsonObject &extra = {})
    {
        const RespuestaHttp r = registrar(cuerpoOrden(extra));
        // A QCOMPARE cannot sit in a function that returns a value, because it expands to a bare
        // return. A failure is therefore only logged with its status and body.
        if (r.status != 201)
            qWarning() << r.status << r.cuerpo;
        return r.json.value(QStringLiteral("id_orden")).toInteger();
    }
    // On success the body carries the updated orden. On a refused step, pasosDeEstado reads
    // estado_actual and estado_solicitado from it.
    RespuestaHttp estado(qint64 id, const QString &destino, const NegocioPrueba *quien = nullptr)
    {
        return http_->post(QStringLiteral("/api/ordenes-servicio/%1/estado").arg(id), {{QStringLiteral("estado"), destino}},
                           (quien ? *quien : a_).access);
    }
    // Walks an order from borrador to ejecutada, the only state that may be invoiced.
    void ejecutar(qint64 id)
    {
        // The steps must be in this order: the server refuses a skipped step with 409, as
        // pasosDeEstado checks.
        for (const char *e : {"programada", "en_proceso", "ejecutada"})
            QCOMPARE(estado(id, QLatin1String(e)).status, 200);
    }
    // Default charge: cash, not invoiced electronically. It is static because a non-static member
    // could not be called in facturar's default argument.
    static QJsonObject cobro(const QJsonObject &extra = {})
    {
        QJsonObject b{{QStringLiteral("tipo_venta"), QStringLiteral("Contado")},
                      {QStringLiteral("metodo_pago"), QStringLiteral("Efectivo")},
                      {QStringLiteral("facturar_electronicamente"), false}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            b.insert(it.key(), it.value());
        return b;
    }
    // Each call gets a fresh key by default, so two plain calls are separate attempts. Passing the
    // same key twice makes the second a replay, as facturacionRepetidaYSimultanea checks.
    RespuestaHttp facturar(qint64 id, const QJsonObject &cuerpo = cobro(), const QByteArray &clave = claveNueva())
    {
        return http_->post(QStringLiteral("/api/ordenes-servicio/%1/facturar").arg(id), cuerpo, a_.access, clave);
    }
    // Returns only the JSON body; the status is not checked here.
    QJsonObject detalle(qint64 id)
    {
        return http_->get(QStringLiteral("/api/ordenes-servicio/detalle/%1").arg(id), a_.access).json;
    }
    // consulta is appended after '?' as given, so callers must percent-encode it themselves, as in
    // search=%23 or Ana%20R.
    RespuestaHttp historial(const QString &consulta)
    {
        // consulta is substituted last, so percent escapes inside it such as %23 are not treated
        // as argument markers.
        return http_->get(QStringLiteral("/api/ordenes-servicio/historial/%1?%2").arg(a_.idNegocio).arg(consulta), a_.access);
    }
    // Keeps the page order of the items, so a comparison checks both which orders came back and
    // their sequence.
    static QStringList codigos(const RespuestaHttp &r)
    {
        QStringList c;
        for (const QJsonValue &v : r.json.value(QStringLiteral("items")).toArray())
            c << v.toObject().value(QStringLiteral("codigo_comercial")).toString();
        return c;
    }
    // Reads the stock straight from the table, not through the API, so the check does not depend
    // on how the product endpoints report it.
    double stock() { return srv_->db().valor(QStringLiteral("SELECT stock_actual FROM productos WHERE id_producto = :p"), {{":p", producto_}}).toDouble(); }

private slots:
    // Runs once before every test; the fields it fills are shared by all of them.
    void initTestCase()
    {
        // Creates businesses a_ and b_, each with "servicios" as its second setting.
        iniciar({{QStringLiteral("osa"), QStringLiteral("servicios")}, {QStringLiteral("osb"), QStringLiteral("servicios")}});
        cliente_ = sembrarCliente(*http_, a_, QStringLiteral("900123456"));
        clienteB_ = sembrarCliente(*http_, b_, QStringLiteral("800111222"));
        servicio_ = sembrarServicio(*srv_, a_, QStringLiteral("Mantenimiento de aire"), 238000, true);
        // The product body gets stock_inicial 50 before it is seeded, so invoicing has units to
        // take.
        QJsonObject p = cuerpoProducto(QStringLiteral("Filtro"), 1190);
        p.insert(QStringLiteral("stock_inicial"), 50);
        producto_ = sembrarProducto(*http_, a_, p);
        tecnico_ = empleado(a_, QStringLiteral("Ana"), QStringLiteral("Ríos"));
        tecnicoB_ = empleado(b_, QStringLiteral("Luis"), QStringLiteral("Mora"));
        // Stops the suite early if any seeding returned no id. The technicians are not checked
        // here; a bad technician id shows up as a failed registration instead.
        QVERIFY(cliente_ > 0 && clienteB_ > 0 && servicio_ > 0 && producto_ > 0);
    }

    // From registration to the sale: the server prices the order, the states advance one step at a
    // time stamping start and end, the invoicing waits for the register, then sells to the order's
    // customer, takes the stock and leaves the order invoiced for good.
    void cicloCompleto()
    {
        // Registers the baseline order: one service at 238000 and two units of the product at
        // 1190.
        const RespuestaHttp r = registrar(cuerpoOrden());
        QCOMPARE(r.status, 201);
        const qint64 id = r.json.value(QStringLiteral("id_orden")).toInteger();
        const QString codigo = r.json.value(QStringLiteral("codigo_comercial")).toString();
        // The code is "OS-" followed by exactly four digits.
        QVERIFY(QRegularExpression(QStringLiteral("^OS-\\d{4}$")).match(codigo).hasMatch());
        QJsonObject o = r.json.value(QStringLiteral("orden")).toObject();
        QCOMPARE(o.value(QStringLiteral("estado")).toString(), QStringLiteral("borrador"));
        QCOMPARE(o.value(QStringLiteral("nombre_cliente")).toString(), QStringLiteral("Cliente 900123456"));
        QCOMPARE(o.value(QStringLiteral("identificacion_cliente")).toString(), QStringLiteral("900123456"));
        QCOMPARE(o.value(QStringLiteral("nombre_empleado_responsable")).toString(), QStringLiteral("Ana Ríos"));
        // The request sent milliseconds (".000"); the server returns the time without them.
        QCOMPARE(o.value(QStringLiteral("fecha_programada")).toString(), QStringLiteral("2026-03-14T14:30:00"));
        QCOMPARE(o.value(QStringLiteral("direccion_servicio")).toString(), QStringLiteral("Calle 10 # 5-20"));
        QVERIFY(!o.contains(QStringLiteral("notas")));   // blank text is no text
        // The asserted figures match 238000 = 200000 + 38000 for the service and 2 × 1190 = 2000 +
        // 380 for the product. That gives a subtotal of 202000, IVA of 38000 + 380 = 38380, and a
        // total of 240380.
        QCOMPARE(o.value(QStringLiteral("subtotal")).toDouble(), 202000.0);
        QCOMPARE(o.value(QStringLiteral("iva")).toDouble(), 38380.0);
        QCOMPARE(o.value(QStringLiteral("total")).toDouble(), 240380.0);
        const QJsonArray lineas = o.value(QStringLiteral("detalles")).toArray();
        QCOMPARE(lineas.size(), 2);
        QCOMPARE(lineas.at(0).toObject().value(QStringLiteral("tipo_item")).toString(), QStringLiteral("servicio"));
        QCOMPARE(lineas.at(0).toObject().value(QStringLiteral("id_servicio")).toInteger(), servicio_);
        QCOMPARE(lineas.at(1).toObject().value(QStringLiteral("cantidad")).toDouble(), 2.0);
        QCOMPARE(lineas.at(1).toObject().value(QStringLiteral("precio_unitario")).toDouble(), 1190.0);
        // The detail endpoint must return exactly the object that registration returned, field for
        // field.
        QCOMPARE(detalle(id), o);

        // Not yet executed: no invoice.
        QCOMPARE(facturar(id).status, 409);
        // Each step with the timestamp it must stamp. An empty key for programada means no
        // timestamp is checked, and *clave tests for that empty C string.
        for (const auto &[destino, clave] : {std::pair{"programada", ""}, {"en_proceso", "fecha_inicio"}, {"ejecutada", "fecha_fin"}}) {
            const RespuestaHttp e = estado(id, QLatin1String(destino));
            QCOMPARE(e.status, 200);
            o = e.json.value(QStringLiteral("orden")).toObject();
            QCOMPARE(o.value(QStringLiteral("estado")).toString(), QLatin1String(destino));
            // fecha_inicio is stamped on en_proceso and fecha_fin on ejecutada; each must parse as
            // an ISO date-time.
            if (*clave)
                QVERIFY(QDateTime::fromString(o.value(QLatin1String(clave)).toString(), Qt::ISODate).isValid());
        }

        // The preview is the sale's: the order's customer and lines.
        const RespuestaHttp v = http_->post(QStringLiteral("/api/ordenes-servicio/%1/previsualizar").arg(id), {}, a_.access);
        // The preview writes nothing; its total_final must equal the order's total of 240380.
        QCOMPARE(v.status, 200);
        QCOMPARE(v.json.value(QStringLiteral("total_final")).toDouble(), 240380.0);

        // Without an open register nothing is sold and the order stays executed.
        const qint64 ventasAntes = contar(QStringLiteral("SELECT COUNT(*) FROM ventas"));
        // No register is open for a_ yet, so invoicing is refused with the requiere_caja flag set.
        const RespuestaHttp sinCaja = facturar(id);
        QCOMPARE(sinCaja.status, 409);
        QCOMPARE(sinCaja.json.value(QStringLiteral("requiere_caja")), QJsonValue(true));
        QCOMPARE(detalle(id).value(QStringLiteral("estado")).toString(), QStringLiteral("ejecutada"));
        // The sale count is unchanged, so the refusal left no partial sale behind.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM ventas")), ventasAntes);

        // Opens a_'s register. Later tests may find it still open, which is why they ignore
        // abrirCaja's result.
        QVERIFY(abrirCaja(*http_, a_) > 0);
        // Taken after the preview and the refused attempt, so the comparison below counts only the
        // successful invoicing.
        const double stockAntes = stock();
        // The charge cannot pick another customer nor a tip: the order's customer is invoiced.
        const RespuestaHttp f = facturar(id, cobro({{QStringLiteral("id_cliente"), clienteB_}, {QStringLiteral("propina"), 5000}}));
        // The charge's id_cliente and propina are ignored; the sale still succeeds with status
        // 201.
        QCOMPARE(f.status, 201);
        QCOMPARE(f.json.value(QStringLiteral("success")), QJsonValue(true));
        const QJsonObject venta = f.json.value(QStringLiteral("venta")).toObject();
        QVERIFY(venta.value(QStringLiteral("codigo_comercial")).toString().startsWith(QStringLiteral("VEN-")));
        QCOMPARE(venta.value(QStringLiteral("id_cliente")).toInteger(), cliente_);
        QCOMPARE(venta.value(QStringLiteral("total")).toDouble(), 240380.0);
        // Exactly the two units of the product line leave stock; the service line takes none.
        QCOMPARE(stock(), stockAntes - 2);
        o = detalle(id);
        QCOMPARE(o.value(QStringLiteral("estado")).toString(), QStringLiteral("facturada"));
        // The order now points at the sale it produced.
        QCOMPARE(o.value(QStringLiteral("id_venta")).toInteger(), venta.value(QStringLiteral("id_venta")).toInteger());

        // Invoiced for good: a second invoicing, an edit or a void name the sale.
        const RespuestaHttp otra = facturar(id);
        QCOMPARE(otra.status, 409);
        // The refusal names the sale already generated by both id and code.
        QCOMPARE(otra.json.value(QStringLiteral("id_venta_generada")).toInteger(), venta.value(QStringLiteral("id_venta")).toInteger());
        QCOMPARE(otra.json.value(QStringLiteral("codigo_venta_generada")).toString(), venta.value(QStringLiteral("codigo_comercial")).toString());
        // Editing an invoiced order is refused with 409 as well.
        QCOMPARE(http_->put(QStringLiteral("/api/ordenes-servicio/%1").arg(id), cuerpoOrden(), a_.access).status, 409);
        const RespuestaHttp anulada = http_->post(QStringLiteral("/api/ordenes-servicio/%1/anular").arg(id), {}, a_.access);
        QCOMPARE(anulada.status, 409);
        QCOMPARE(anulada.json.value(QStringLiteral("id_venta_generada")).toInteger(), venta.value(QStringLiteral("id_venta")).toInteger());
        // Exactly one sale was added since ventasAntes, despite the second invoicing, the edit and
        // the void attempt.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM ventas")), ventasAntes + 1);
        // A service that only an order may sell is still refused at the point of sale.
        QCOMPARE(registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaServicio(servicio_, 1, 238000)})).status, 422);
    }

    // Only one step along the working states; invoicing and voiding have their own doors.
    void pasosDeEstado_data()
    {
        // Steps to take first: state names for the estado endpoint, or "anular" for the void
        // endpoint.
        QTest::addColumn<QStringList>("antes");
        // The state then requested.
        QTest::addColumn<QString>("destino");
        // Expected HTTP status.
        QTest::addColumn<int>("status");
        // Expected estado_actual in a refusal. Empty means the refusal body is not checked.
        QTest::addColumn<QString>("actual");
        // A fresh order starts in borrador, so programada is the one allowed next step.
        QTest::newRow("borrador a programada") << QStringList() << "programada" << 200 << "";
        // Skipping from borrador to en_proceso is refused with 409, and the order stays in
        // borrador.
        QTest::newRow("saltar un paso") << QStringList() << "en_proceso" << 409 << "borrador";
        QTest::newRow("volver atrás") << QStringList{"programada", "en_proceso"} << "programada" << 409 << "en_proceso";
        QTest::newRow("el mismo estado") << QStringList{"programada"} << "programada" << 409 << "programada";
        // A voided order is final: no working step leaves anulada.
        QTest::newRow("anulada es final") << QStringList{"anular"} << "programada" << 409 << "anulada";
        // Final states through this endpoint get 422 rather than 409, even from ejecutada, because
        // they have their own endpoints.
        QTest::newRow("facturar por aquí") << QStringList{"programada", "en_proceso", "ejecutada"} << "facturada" << 422 << "";
        QTest::newRow("anular por aquí") << QStringList() << "anulada" << 422 << "";
        // A name that is no state at all is refused with 400.
        QTest::newRow("estado desconocido") << QStringList() << "terminada" << 400 << "";
    }
    // Each row works on a new order, so the rows do not affect one another.
    void pasosDeEstado()
    {
        QFETCH(QStringList, antes);
        QFETCH(QString, destino);
        QFETCH(int, status);
        QFETCH(QString, actual);
        // A new order on every row, in borrador.
        const qint64 id = nuevaOrden();
        for (const QString &paso : antes) {
            if (paso == QStringLiteral("anular"))
                QCOMPARE(http_->post(QStringLiteral("/api/ordenes-servicio/%1/anular").arg(id), {}, a_.access).status, 200);
            else
                QCOMPARE(estado(id, paso).status, 200);
        }
        // The state is read before the request, so a refused request can be shown to leave it
        // untouched.
        const QString previo = detalle(id).value(QStringLiteral("estado")).toString();
        const RespuestaHttp r = estado(id, destino);
        QCOMPARE(r.status, status);
        // Only rows with an expected actual state check the refusal body.
        if (!actual.isEmpty()) {
            QCOMPARE(r.json.value(QStringLiteral("estado_actual")).toString(), actual);
            QCOMPARE(r.json.value(QStringLiteral("estado_solicitado")).toString(), destino);
        }
        // Any non-200 answer must leave the order's state as it was.
        if (status != 200)
            QCOMPARE(detalle(id).value(QStringLiteral("estado")).toString(), previo);
    }

    // Refused orders write nothing, and another business's records are not found.
    void registroRechazado_data()
    {
        // Keys laid over the baseline body by cuerpoOrden.
        QTest::addColumn<QJsonObject>("cambio");
        QTest::addColumn<int>("status");
        // An explicit null customer is refused as bad input (400).
        QTest::newRow("sin cliente") << QJsonObject{{"id_cliente", QJsonValue::Null}} << 400;
        QTest::newRow("sin líneas") << QJsonObject{{"productos", QJsonArray()}} << 400;
        // registroRechazado replaces a zero id_cliente with clienteB_, so this row sends business
        // b_'s customer and expects 404.
        QTest::newRow("cliente de otro negocio") << QJsonObject{{"id_cliente", 0}} << 404;
        // The zero is likewise replaced with tecnicoB_, b_'s employee.
        QTest::newRow("técnico de otro negocio") << QJsonObject{{"id_empleado_responsable", 0}} << 404;
        // fecha_programada needs a time as well as a date.
        QTest::newRow("fecha sin hora") << QJsonObject{{"fecha_programada", "2026-03-14"}} << 400;
        QTest::newRow("fecha que no es fecha") << QJsonObject{{"fecha_programada", "mañana"}} << 400;
        // An unknown withholding concept is refused with 400.
        QTest::newRow("concepto que no existe") << QJsonObject{{"concepto_retencion", "inventado"}} << 400;
    }
    // Each refused registration must carry a message and leave the row count of ordenes_servicio
    // unchanged.
    void registroRechazado()
    {
        QFETCH(QJsonObject, cambio);
        QFETCH(int, status);
        // QFETCH gives a local copy, so the swap does not touch the stored row data.
        if (cambio.value(QStringLiteral("id_cliente")) == QJsonValue(0))
            cambio.insert(QStringLiteral("id_cliente"), clienteB_);
        if (cambio.value(QStringLiteral("id_empleado_responsable")) == QJsonValue(0))
            cambio.insert(QStringLiteral("id_empleado_responsable"), tecnicoB_);
        // The count is taken just before the request, so orders left by earlier tests do not
        // matter.
        const qint64 antes = contar(QStringLiteral("SELECT COUNT(*) FROM ordenes_servicio"));
        const RespuestaHttp r = registrar(cuerpoOrden(cambio));
        QCOMPARE(r.status, status);
        // Every refusal, whether 400 or 404, carries a non-empty message.
        QVERIFY(!mensajeDe(r).isEmpty());
        // Same count as before: the refused request wrote nothing.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM ordenes_servicio")), antes);
    }

    // An update replaces header and lines and prices again; the technician may be left out, and a
    // withholding concept lowers the total and leaves the order's certificate.
    void actualizacionYRetencion()
    {
        // Starts from the baseline order, which has a technician, a date and two lines.
        const qint64 id = nuevaOrden();
        // Nulls clear the technician and the date; the lines become only two units of the service
        // at 476000 gross.
        const RespuestaHttp r = http_->put(QStringLiteral("/api/ordenes-servicio/%1").arg(id),
                                           cuerpoOrden({{QStringLiteral("id_empleado_responsable"), QJsonValue::Null},
                                                        {QStringLiteral("fecha_programada"), QJsonValue::Null},
                                                        {QStringLiteral("concepto_retencion"), QStringLiteral("servicios_generales")},
                                                        {QStringLiteral("productos"), QJsonArray{lineaServicio(servicio_, 2, 476000)}}}),
                                           a_.access);
        QCOMPARE(r.status, 200);
        const QJsonObject o = r.json.value(QStringLiteral("orden")).toObject();
        // A cleared field is left out of the answer rather than sent as null.
        QVERIFY(!o.contains(QStringLiteral("id_empleado_responsable")));
        QVERIFY(!o.contains(QStringLiteral("fecha_programada")));
        QCOMPARE(o.value(QStringLiteral("detalles")).toArray().size(), 1);
        // 476000 gross gives a subtotal of 400000, the same split as 238000 = 200000 + 38000 per
        // unit.
        QCOMPARE(o.value(QStringLiteral("subtotal")).toDouble(), 400000.0);
        const double retencion = o.value(QStringLiteral("valor_retencion")).toDouble();
        QVERIFY(retencion > 0);
        // The total is the gross 476000 minus the withholding.
        QCOMPARE(o.value(QStringLiteral("total")).toDouble(), 476000.0 - retencion);
        QCOMPARE(o.value(QStringLiteral("concepto_retencion")).toString(), QStringLiteral("servicios_generales"));
        // The certificate is looked up by document type and order id.
        const RespuestaHttp cert = http_->get(QStringLiteral("/api/reportes/retenciones/certificado/orden_servicio/%1").arg(id), a_.access);
        QCOMPARE(cert.status, 200);
        // The certificate's total equals the order's withholding value.
        QCOMPARE(cert.json.value(QStringLiteral("total_retenido")).toDouble(), retencion);
        // Voided: no certificate any more, and no more edits.
        QCOMPARE(http_->post(QStringLiteral("/api/ordenes-servicio/%1/anular").arg(id), {}, a_.access).status, 200);
        // A voided order has no certificate (404).
        QCOMPARE(http_->get(QStringLiteral("/api/reportes/retenciones/certificado/orden_servicio/%1").arg(id), a_.access).status, 404);
        // Both a later edit and a second void of a voided order are refused with 409.
        QCOMPARE(http_->put(QStringLiteral("/api/ordenes-servicio/%1").arg(id), cuerpoOrden(), a_.access).status, 409);
        QCOMPARE(http_->post(QStringLiteral("/api/ordenes-servicio/%1/anular").arg(id), {}, a_.access).status, 409);
    }

    // The history: figures, state filter, code and word search, the agenda's date window, sorting,
    // and only the caller's business.
    void historialFiltrosYCifras()
    {
        // Scheduled at 09:00 on Monday 2026-05-04, inside the week window used below.
        const qint64 uno = nuevaOrden({{QStringLiteral("fecha_programada"), QStringLiteral("2026-05-04T09:00:00")}});
        // Scheduled at 23:59 on Sunday 2026-05-10, the last minute of that window.
        const qint64 dos = nuevaOrden({{QStringLiteral("fecha_programada"), QStringLiteral("2026-05-10T23:59:00")}});
        // Scheduled at 00:00 the following Monday, the first instant outside the window.
        const qint64 tres = nuevaOrden({{QStringLiteral("fecha_programada"), QStringLiteral("2026-05-11T00:00:00")}});
        // Only dos is executed, so it alone of these three counts as por_facturar and matches
        // estado=ejecutada.
        ejecutar(dos);
        const QString codigoDos = detalle(dos).value(QStringLiteral("codigo_comercial")).toString();

        // Empty search and estado values mean no filter.
        const RespuestaHttp todo = historial(QStringLiteral("page=1&per_page=50&search=&sort_by=fecha&ascending=false&estado="));
        QCOMPARE(todo.status, 200);
        const QJsonObject resumen = todo.json.value(QStringLiteral("resumen")).toObject();
        // Figures are checked against direct counts, since earlier tests leave their own orders in
        // business a_.
        QCOMPARE(resumen.value(QStringLiteral("total")).toInteger(), contar(QStringLiteral("SELECT COUNT(*) FROM ordenes_servicio WHERE id_negocio = %1").arg(a_.idNegocio)));
        // por_facturar counts ejecutada orders.
        QCOMPARE(resumen.value(QStringLiteral("por_facturar")).toInteger(),
                 contar(QStringLiteral("SELECT COUNT(*) FROM ordenes_servicio WHERE id_negocio = %1 AND estado = 'ejecutada'").arg(a_.idNegocio)));
        // pendientes counts borrador, programada and en_proceso orders.
        QCOMPARE(resumen.value(QStringLiteral("pendientes")).toInteger(),
                 contar(QStringLiteral("SELECT COUNT(*) FROM ordenes_servicio WHERE id_negocio = %1 AND estado IN ('borrador','programada','en_proceso')")
                            .arg(a_.idNegocio)));
        // Newest first; every item carries its lines.
        const QJsonArray items = todo.json.value(QStringLiteral("items")).toArray();
        // tres was registered last, so it comes first when sorted by fecha descending.
        QCOMPARE(items.first().toObject().value(QStringLiteral("id_orden")).toInteger(), tres);
        // Each item carries its lines: the two lines of the baseline body.
        QCOMPARE(items.first().toObject().value(QStringLiteral("detalles")).toArray().size(), 2);

        // State filter and code search combined leave only dos.
        QCOMPARE(codigos(historial(QStringLiteral("estado=ejecutada&search=") + codigoDos)), QStringList{codigoDos});
        // "#" (%23) plus the code's number without leading zeros also finds it. For example,
        // mid(3) drops "OS-" and toInt turns "0042" into 42, giving search "#42".
        QCOMPARE(codigos(historial(QStringLiteral("search=%23") + QString::number(codigoDos.mid(3).toInt()))), QStringList{codigoDos});
        // Searching a fragment of the technician's name ("Ana R", space sent as %20) finds the
        // order among possibly others.
        QVERIFY(codigos(historial(QStringLiteral("search=Ana%20R"))).contains(codigoDos));
        QVERIFY(codigos(historial(QStringLiteral("search=zzzz"))).isEmpty());
        // An unknown state filter is refused with 400.
        QCOMPARE(historial(QStringLiteral("estado=perdida")).status, 400);

        // The agenda's week: from the Monday to the Sunday, both days whole, earliest first.
        const RespuestaHttp semana = historial(QStringLiteral("per_page=500&sort_by=fecha_programada&ascending=true"
                                                              "&programada_desde=2026-05-04&programada_hasta=2026-05-10"));
        // Earlier orders are scheduled in March or have no date, so only uno and dos fall in this
        // May window.
        QCOMPARE(semana.status, 200);
        QStringList esperados{detalle(uno).value(QStringLiteral("codigo_comercial")).toString(), codigoDos};
        // uno before dos: ascending by scheduled date. tres, at 00:00 on the 11th, is excluded.
        QCOMPARE(codigos(semana), esperados);
        // Dates must be ISO; a day/month/year date is refused with 400.
        QCOMPARE(historial(QStringLiteral("programada_desde=04/05/2026")).status, 400);

        // Sorted by total, both ways (ties by id).
        const QStringList asc = codigos(historial(QStringLiteral("sort_by=total&ascending=true&per_page=500")));
        const QStringList desc = codigos(historial(QStringLiteral("sort_by=total&ascending=false&per_page=500")));
        QCOMPARE(asc.size(), desc.size());

        // Another business's history and orders are not the caller's.
        QCOMPARE(http_->get(QStringLiteral("/api/ordenes-servicio/historial/%1").arg(b_.idNegocio), a_.access).status, 403);
        QCOMPARE(http_->get(QStringLiteral("/api/ordenes-servicio/detalle/%1").arg(uno), b_.access).status, 404);
        QCOMPARE(estado(uno, QStringLiteral("programada"), &b_).status, 404);
        // Business b_ has registered no orders, so its history total is zero.
        const RespuestaHttp deB = http_->get(QStringLiteral("/api/ordenes-servicio/historial/%1").arg(b_.idNegocio), b_.access);
        QCOMPARE(deB.json.value(QStringLiteral("total")).toInteger(), 0);
    }

    // Rights: a technician moves orders but neither voids, invoices nor creates them.
    void derechosDelTecnico()
    {
        // A role with only ver and editar on ORDENES_SERVICIO.
        const NegocioPrueba tecnico = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("tecnico_os"), QStringLiteral("Técnico OS"),
                                                         matrizPermisos({{"ORDENES_SERVICIO", {"ver", "editar"}}}));
        QVERIFY(tecnico.idUsuario > 0);
        const qint64 id = nuevaOrden();
        // Creating an order is refused to this role.
        QCOMPARE(registrar(cuerpoOrden(), &tecnico).status, 403);
        // Moving a state is allowed.
        QCOMPARE(estado(id, QStringLiteral("programada"), &tecnico).status, 200);
        // Voiding and invoicing are refused with 403.
        QCOMPARE(http_->post(QStringLiteral("/api/ordenes-servicio/%1/anular").arg(id), {}, tecnico.access).status, 403);
        QCOMPARE(http_->post(QStringLiteral("/api/ordenes-servicio/%1/facturar").arg(id), cobro(), tecnico.access).status, 403);
        // Reading the history is allowed.
        QCOMPARE(http_->get(QStringLiteral("/api/ordenes-servicio/historial/%1?page=1").arg(a_.idNegocio), tecnico.access).status, 200);
    }

    // The same invoicing sent again with its key is replayed; two at once sell once.
    void facturacionRepetidaYSimultanea()
    {
        // The result is ignored: if the register was already open, the call's outcome does not
        // matter here.
        abrirCaja(*http_, a_);   // or still open from an earlier test
        const qint64 id = nuevaOrden();
        ejecutar(id);
        const QByteArray clave = claveNueva();
        // The first invoicing with this key creates the sale.
        const RespuestaHttp primera = facturar(id, cobro(), clave);
        QCOMPARE(primera.status, 201);
        // The same key again answers 201 with the same id_venta, so no second sale is made.
        const RespuestaHttp repetida = facturar(id, cobro(), clave);
        QCOMPARE(repetida.status, 201);
        QCOMPARE(repetida.json.value(QStringLiteral("id_venta")), primera.json.value(QStringLiteral("id_venta")));
        // Exactly one order points at that sale.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM ordenes_servicio WHERE id_venta = %1").arg(primera.json.value(QStringLiteral("id_venta")).toInteger())), 1);

        const qint64 otra = nuevaOrden();
        ejecutar(otra);
        const qint64 ventasAntes = contar(QStringLiteral("SELECT COUNT(*) FROM ventas"));
        // Both requests are sent before either is awaited, so the server handles them at the same
        // time.
        QNetworkAccessManager red;
        const QString url = srv_->url() + QStringLiteral("/api/ordenes-servicio/%1/facturar").arg(otra);
        // Both requests use fresh keys from postSinEsperar's defaults, so neither can be a replay
        // of the other.
        QList<QNetworkReply *> respuestas{postSinEsperar(red, url, cobro(), a_.access), postSinEsperar(red, url, cobro(), a_.access)};
        QList<int> estados;
        for (QNetworkReply *r : respuestas) {
            // Each reply is awaited in turn, up to 30 seconds each.
            QTRY_VERIFY_WITH_TIMEOUT(r->isFinished(), 30000);
            estados << r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            r->deleteLater();
        }
        // Sorted because which request wins depends on timing.
        std::sort(estados.begin(), estados.end());
        // One request sells and the other is refused with 409.
        QCOMPARE(estados, (QList<int>{201, 409}));
        // Only one sale was added, whichever request won.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM ventas")), ventasAntes + 1);
    }

    // The customers' withholdings report counts what customers withheld on what they were
    // invoiced: an invoiced order once, by its sale's rows, and an order never invoiced not at all,
    // by every grouping; the order's certificate keeps its withholdings either way.
    void retencionesEnElReporte_data()
    {
        // Whether the order is executed and invoiced before the report is read.
        QTest::addColumn<bool>("facturada");
        QTest::newRow("facturada: la venta, una vez") << true;
        QTest::newRow("sin facturar: nada") << false;
    }
    void retencionesEnElReporte()
    {
        QFETCH(bool, facturada);
        abrirCaja(*http_, a_);   // or still open from an earlier test
        // Reads the report for the business's current day in the given grouping. The inner lambda
        // holds the QCOMPARE because QCOMPARE returns from its enclosing function, and this outer
        // lambda must return the body.
        const auto reporte = [&](const QString &agrupar) {
            // The two-argument arg fills %2 with the grouping and every %3 with today's date, so
            // desde and hasta are the same day.
            const RespuestaHttp r = http_->get(QStringLiteral("/api/reportes/retenciones?id_negocio=%1&agrupar=%2&desde=%3&hasta=%3")
                                                   .arg(a_.idNegocio).arg(agrupar, srv_->hoyNegocio().toString(Qt::ISODate)),
                                               a_.access);
            [&] { QCOMPARE(r.status, 200); }();
            return r.json;
        };
        // Totals are taken per grouping before the order, since earlier tests may have added
        // withholdings to today's report.
        const QStringList agrupaciones{QStringLiteral("general"), QStringLiteral("tipo"), QStringLiteral("tercero")};
        QList<double> antes;
        for (const QString &agrupar : agrupaciones)
            antes << reporte(agrupar).value(QStringLiteral("totales")).toObject().value(QStringLiteral("valor")).toDouble();

        // Two services with the servicios_generales concept give the order a withholding w.
        const RespuestaHttp r = registrar(cuerpoOrden({{QStringLiteral("concepto_retencion"), QStringLiteral("servicios_generales")},
                                                      {QStringLiteral("productos"), QJsonArray{lineaServicio(servicio_, 2, 476000)}}}));
        QCOMPARE(r.status, 201);
        const qint64 id = r.json.value(QStringLiteral("id_orden")).toInteger();
        const QString codigo = r.json.value(QStringLiteral("codigo_comercial")).toString();
        const double w = r.json.value(QStringLiteral("orden")).toObject().value(QStringLiteral("valor_retencion")).toDouble();
        QVERIFY(w > 0);
        QString venta;
        // Only the invoiced row executes the order and sells it, so a sale exists to carry the
        // withholding.
        if (facturada) {
            ejecutar(id);
            const RespuestaHttp f = facturar(id);
            QCOMPARE(f.status, 201);
            venta = f.json.value(QStringLiteral("venta")).toObject().value(QStringLiteral("codigo_comercial")).toString();
            QVERIFY(!venta.isEmpty());
        }

        // For each grouping, the change in the total must be w when the order was invoiced and 0
        // when it was not.
        for (qsizetype k = 0; k < agrupaciones.size(); ++k)
            QCOMPARE(reporte(agrupaciones.at(k)).value(QStringLiteral("totales")).toObject().value(QStringLiteral("valor")).toDouble() - antes.at(k),
                     facturada ? w : 0.0);
        QStringList documentos;
        // Collects rows tied to this order: the sale's code, the order's code, or a document
        // ending in "orden_servicio #" plus the id.
        for (const QJsonValue &f : reporte(QStringLiteral("general")).value(QStringLiteral("filas")).toArray()) {
            const QString documento = f.toObject().value(QStringLiteral("documento")).toString();
            if (documento == venta || documento.contains(codigo) || documento.endsWith(QStringLiteral("orden_servicio #%1").arg(id)))
                documentos << documento;
        }
        // Only the sale appears; a row for the order itself would mean the withholding was counted
        // twice or without a sale.
        QCOMPARE(documentos, facturada ? QStringList{venta} : QStringList());
        const RespuestaHttp cert = http_->get(QStringLiteral("/api/reportes/retenciones/certificado/orden_servicio/%1").arg(id), a_.access);
        QCOMPARE(cert.status, 200);
        // The certificate shows w whether or not the order was invoiced.
        QCOMPARE(cert.json.value(QStringLiteral("total_retenido")).toDouble(), w);
    }

    // The withholdings of an order stay in the month they were registered in: a void takes them
    // back on its own day (rows "anulacion_orden_servicio"), and an edit on a later day takes back
    // what the earlier days hold and writes the order's new ones beside them (nothing when they did
    // not change), so a month keeps its rows. The order's certificate is net of all of them; the
    // customers' withholdings report lists none of them in any month, since a customer withholds
    // on the sale an order is invoiced in. Registered on March 10 with two services (W1); "otra"
    // edits to three (W2), "igual" back to two; each step on a day of March (3) or April (4). The
    // figures the order's rows hold in each month are multiples of W1 and W2.
    void retencionesDeMesesCerrados_data()
    {
        // Actions in order, as "action:month", each taken on the next day from the 11th on.
        QTest::addColumn<QStringList>("pasos");
        // Multipliers of W1 and W2 expected for the order's rows in March.
        QTest::addColumn<QList<int>>("marzo");
        // Multipliers of W1 and W2 expected for the order's rows in April.
        QTest::addColumn<QList<int>>("abril");
        QTest::addColumn<QList<int>>("certificado");   // {0, 0}: none
        // Voided in April: March keeps +W1 and April holds the void's −W1. The certificate nets to
        // zero, so none is issued.
        QTest::newRow("anulada al mes siguiente") << QStringList{"anular:4"} << QList<int>{1, 0} << QList<int>{-1, 0} << QList<int>{0, 0};
        // Voided in March: the registration and the void cancel within March.
        QTest::newRow("anulada el mismo mes") << QStringList{"anular:3"} << QList<int>{0, 0} << QList<int>{0, 0} << QList<int>{0, 0};
        // An April edit with the same two services writes nothing, so April holds nothing and the
        // certificate stays W1.
        QTest::newRow("editada igual al mes siguiente") << QStringList{"igual:4"} << QList<int>{1, 0} << QList<int>{0, 0} << QList<int>{1, 0};
        // An April edit to three services: April takes back W1 and writes W2, so the certificate
        // is W2.
        QTest::newRow("editada con otra retención al mes siguiente")
            << QStringList{"otra:4"} << QList<int>{1, 0} << QList<int>{-1, 1} << QList<int>{0, 1};
        // Two April edits on consecutive days, W1 to W2 and back: −W1 + W2 − W2 + W1 leaves April
        // at zero.
        QTest::newRow("cambiada y devuelta el mismo día") << QStringList{"otra:4", "igual:4"} << QList<int>{1, 0} << QList<int>{0, 0}
                                                          << QList<int>{1, 0};
        // Edited in March: March holds W1 − W1 + W2 = W2, and the April void takes back W2.
        QTest::newRow("editada en marzo, anulada en abril")
            << QStringList{"otra:3", "anular:4"} << QList<int>{0, 1} << QList<int>{0, -1} << QList<int>{0, 0};
    }
    // Pins the server clock for each step, then checks per-month sums of the order's withholding
    // rows, the months of its voids, the empty customer report and the certificate.
    void retencionesDeMesesCerrados()
    {
        QFETCH(QStringList, pasos);
        QFETCH(QList<int>, marzo);
        QFETCH(QList<int>, abril);
        QFETCH(QList<int>, certificado);
        // Pinning this clock moves the server's notion of now. fijar pins it and soltar releases
        // it.
        Reloj &reloj = srv_->servidor().servicios().reloj;
        // Logs a_ in again and overwrites a_.access, which every helper sends. It runs after each
        // clock change.
        const auto entrar = [&] {
            a_.access = http_->post(QStringLiteral("/auth/login"), {{"username", a_.username}, {"password", a_.password}})
                            .json.value(QStringLiteral("access_token")).toString();
        };
        // The clock and a token at it, back to now whatever happens below.
        const auto el = [&](int mes, int dia) {
            // 15:00 UTC on the chosen day of 2026.
            reloj.fijar(QDateTime(QDate(2026, mes, dia), QTime(15, 0), Qt::UTC));
            entrar();
        };
        // The guard also runs when a QCOMPARE returns early, so later tests always get the real
        // clock and a fresh token.
        const auto alFinal = qScopeGuard([&] {
            reloj.soltar();
            entrar();
        });
        // Builds a body with n services at 238000 × n gross and the servicios_generales concept.
        const auto cuerpo = [&](int servicios) {
            return cuerpoOrden({{QStringLiteral("concepto_retencion"), QStringLiteral("servicios_generales")},
                                {QStringLiteral("productos"), QJsonArray{lineaServicio(servicio_, servicios, 238000.0 * servicios)}}});
        };
        // Registration happens on March 10, so every step below falls on a later day.
        el(3, 10);
        const RespuestaHttp r = registrar(cuerpo(2));
        QCOMPARE(r.status, 201);
        const qint64 id = r.json.value(QStringLiteral("id_orden")).toInteger();
        const double w1 = r.json.value(QStringLiteral("orden")).toObject().value(QStringLiteral("valor_retencion")).toDouble();
        double w2 = 0;
        QVERIFY(w1 > 0);
        // The day increments on every step whatever the month. For example, {"otra:3", "anular:4"}
        // runs on March 11 and then April 12.
        int dia = 11;
        for (const QString &paso : std::as_const(pasos)) {
            // The month comes from the text after ':'.
            el(paso.section(QLatin1Char(':'), 1).toInt(), dia++);
            const QString accion = paso.section(QLatin1Char(':'), 0, 0);
            if (accion == QStringLiteral("anular")) {
                QCOMPARE(http_->post(QStringLiteral("/api/ordenes-servicio/%1/anular").arg(id), {}, a_.access).status, 200);
                continue;
            }
            // "otra" sends three services; "igual" sends two, the same as at registration.
            const RespuestaHttp e = http_->put(QStringLiteral("/api/ordenes-servicio/%1").arg(id), cuerpo(accion == QStringLiteral("otra") ? 3 : 2), a_.access);
            QCOMPARE(e.status, 200);
            if (accion == QStringLiteral("otra"))
                w2 = e.json.value(QStringLiteral("orden")).toObject().value(QStringLiteral("valor_retencion")).toDouble();
        }
        // Three services must withhold more than two, so W2 is distinct from W1 in the sums.
        if (pasos.join(QLatin1Char(',')).contains(QStringLiteral("otra")))
            QVERIFY(w2 > w1);

        // What the order's rows hold in each month, and the months its voids are in. The report of
        // each month lists none of them: those months hold no sale of the business.
        const QString filasOrden = QStringLiteral("FROM retenciones_documento WHERE id_documento = :i AND tipo_documento IN "
                                                  "('orden_servicio', 'anulacion_orden_servicio') AND fecha >= :d AND fecha <= :h");
        // Months, as text, that hold a void row for this order.
        QStringList anulaciones;
        for (int mes : {3, 4}) {
            const QList<int> &k = mes == 3 ? marzo : abril;
            // Month bounds as ISO dates; for example, 2026-03-01 to 2026-03-31 for March and
            // 2026-04-01 to 2026-04-30 for April.
            const QString desde = QStringLiteral("2026-%1-01").arg(mes, 2, 10, QLatin1Char('0'));
            const QString hasta = QStringLiteral("2026-%1-%2").arg(mes, 2, 10, QLatin1Char('0')).arg(mes == 3 ? 31 : 30);
            const ParametrosLista p{{QStringLiteral(":i"), id}, {QStringLiteral(":d"), desde}, {QStringLiteral(":h"), hasta}};
            // The summed column is read as an integer and divided by 100, so it holds hundredths
            // of the amounts in w1 and w2. For example, April {-1, 1} expects W2 − W1.
            QCOMPARE(double(srv_->db().valor(QStringLiteral("SELECT COALESCE(SUM(valor_retenido), 0) ") + filasOrden, p).toLongLong()) / 100.0,
                     k.at(0) * w1 + k.at(1) * w2);
            // Records the month if any of its rows for this order comes from a void.
            if (srv_->db().valor(QStringLiteral("SELECT COUNT(*) ") + filasOrden + QStringLiteral(" AND tipo_documento = 'anulacion_orden_servicio'"), p)
                    .toLongLong()
                > 0)
                anulaciones << QString::number(mes);
            // The report for the same month window must be empty in every grouping.
            for (const QString &agrupar : {QStringLiteral("general"), QStringLiteral("tipo"), QStringLiteral("tercero")}) {
                const RespuestaHttp rep = http_->get(QStringLiteral("/api/reportes/retenciones?id_negocio=%1&agrupar=%2&desde=%3&hasta=%4")
                                                         .arg(a_.idNegocio).arg(agrupar, desde, hasta),
                                                     a_.access);
                QCOMPARE(rep.status, 200);
                QCOMPARE(rep.json.value(QStringLiteral("filas")).toArray(), QJsonArray());
            }
        }
        // A void is recorded in the month it was made.
        QStringList anuladas;
        // Expected void months, in step order; each row voids at most once.
        for (const QString &paso : std::as_const(pasos))
            if (paso.startsWith(QStringLiteral("anular")))
                anuladas << paso.section(QLatin1Char(':'), 1);
        // Void rows exist exactly in the months of the anular steps.
        QCOMPARE(anulaciones, anuladas);
        const RespuestaHttp cert = http_->get(QStringLiteral("/api/reportes/retenciones/certificado/orden_servicio/%1").arg(id), a_.access);
        // Expected net on the certificate; for example, {0, 1} gives W2, and {0, 0} gives zero.
        const double certificada = certificado.at(0) * w1 + certificado.at(1) * w2;
        // A net of zero means no certificate (404).
        QCOMPARE(cert.status, certificada > 0 ? 200 : 404);
        if (certificada > 0) {
            QCOMPARE(cert.json.value(QStringLiteral("total_retenido")).toDouble(), certificada);
            // The net is broken down as a single entry.
            QCOMPARE(cert.json.value(QStringLiteral("desglose")).toArray().size(), 1);
        }
    }
};

// Runs the whole suite through ejecutarEnCadaMotor and returns its result as the exit code.
int main(int argc, char **argv)
{
    // The application object is created first, because the tests wait on network replies through
    // Qt's event loop.
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaOrdenesServicio>(argc, argv);
}

#include "tst_ordenes_servicio.moc"
