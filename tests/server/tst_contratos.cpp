// Contracts over real HTTP: creation priced like a sale, the partial lock of a contract that
// bills, the state changes and deletion, the periods the server generates on their cut-off dates
// (also after a suspension), and a period approved into a sale once, or discarded with a reason.
// Runs on SQLite, and again on PostgreSQL when available.
#include "productos_prueba.h"
#include "suite_servidor.h"
#include "ventas_prueba.h"

#include <QDate>
#include <QJsonArray>
#include <QtTest>

class PruebaContratos : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    qint64 producto_ = 0;   // $ 1.190 with IVA, 100 in stock
    qint64 servicio_ = 0;   // $ 50.000 with IVA
    // Customer that every default contract body names, seeded in initTestCase with identification
    // 900700100.
    qint64 cliente_ = 0;

    // Builds a full contract body for a_'s business: monthly on cut-off day 1, started two months
    // back, Contado by Transferencia, with one service unit at 50.000 and two product units at
    // 2.380 in all. The server should price it at 50.000 + 2.380 = 52.380. Keys in extra replace
    // these defaults, which is how the rejection rows and the other tests change a single field.
    QJsonObject cuerpo(const QJsonObject &extra = {})
    {
        QJsonObject b{{QStringLiteral("id_negocio"), a_.idNegocio},
                      {QStringLiteral("id_cliente"), cliente_},
                      {QStringLiteral("id_sede"), QJsonValue::Null},
                      {QStringLiteral("periodicidad"), QStringLiteral("mensual")},
                      {QStringLiteral("dia_corte"), 1},
                      {QStringLiteral("fecha_inicio"), srv_->hoyNegocio().addMonths(-2).toString(Qt::ISODate) + QStringLiteral("T00:00:00.000")},
                      {QStringLiteral("fecha_fin"), QJsonValue::Null},
                      {QStringLiteral("tipo_venta"), QStringLiteral("Contado")},
                      {QStringLiteral("metodo_pago"), QStringLiteral("Transferencia")},
                      {QStringLiteral("dias_credito"), QJsonValue::Null},
                      {QStringLiteral("facturar_electronicamente"), false},
                      {QStringLiteral("notas"), QJsonValue::Null},
                      {QStringLiteral("productos"), QJsonArray{lineaServicio(servicio_, 1, 50000), lineaProducto(producto_, 2, 2380)}}};
        // QJsonObject::insert replaces an existing key, so a key in extra overrides the default
        // instead of adding a second one, and a null in extra is sent as null.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            b.insert(it.key(), it.value());
        return b;
    }
    // Every creation carries a fresh claveNueva() key; creacionYBloqueo checks that a creation
    // without one is refused.
    RespuestaHttp crear(const QJsonObject &b) { return http_->post(QStringLiteral("/api/contratos"), b, a_.access, claveNueva()); }
    QJsonObject nuevo(const QJsonObject &extra = {})
    {
        const RespuestaHttp r = crear(cuerpo(extra));
        // QCOMPARE returns from the enclosing function on failure, which only compiles in a void
        // function; the lambda called on the spot gives it one, so a failed creation is recorded
        // and nuevo still returns whatever contrato the response holds.
        [&] { QCOMPARE(r.status, 201); }();
        return r.json.value(QStringLiteral("contrato")).toObject();
    }
    // toInteger yields 0 when id_contrato is missing, so a failed creation produces id 0 rather
    // than an error here.
    static qint64 idDe(const QJsonObject &c) { return c.value(QStringLiteral("id_contrato")).toInteger(); }
    RespuestaHttp estado(qint64 id, const QString &e)
    {
        // State changes carry no request key; callers read the status and, in periodos, the
        // contrato the answer returns.
        return http_->post(QStringLiteral("/api/contratos/%1/estado").arg(id), {{QStringLiteral("estado"), e}}, a_.access);
    }
    // Asks the inbox for every period in one state across a_'s business, then keeps only those of
    // the given contract, so periods left pending by other tests don't change this contract's
    // counts. The request asks for no page.
    QJsonArray generaciones(qint64 contrato, const QString &filtro = QStringLiteral("pendiente"))
    {
        QJsonArray out;
        const RespuestaHttp r = http_->get(QStringLiteral("/api/contratos/generaciones?estado=") + filtro, a_.access);
        for (const QJsonValue &v : r.json.value(QStringLiteral("items")).toArray())
            if (v.toObject().value(QStringLiteral("id_contrato")).toInteger() == contrato)
                out.append(v);
        return out;
    }
    // The key defaults to a fresh one per call, so two plain calls are two distinct requests;
    // passing the same key twice is how aprobacionYDescarte checks that a repeat replays the first
    // answer. concepto_retencion is sent even when null.
    RespuestaHttp aprobar(qint64 g, const QJsonValue &concepto = QJsonValue::Null, const QByteArray &clave = claveNueva())
    {
        return http_->post(QStringLiteral("/api/contratos/generaciones/%1/aprobar").arg(g), {{QStringLiteral("concepto_retencion"), concepto}}, a_.access, clave);
    }

private slots:
    void initTestCase()
    {
        // Contracts, products and the customer are created under a_; requests made with b_.access
        // check that another business gets 404 and, in listaPaginada, hold contracts of their own.
        iniciar({{QStringLiteral("contra"), QStringLiteral("comercio_servicios")}, {QStringLiteral("contrb")}});
        // The product costs 1.190 with IVA and starts with 100 units, so an approved period can be
        // checked by the stock dropping by exactly the contract's 2 units.
        QJsonObject p = cuerpoProducto(QStringLiteral("Filtro de agua"), 1190);
        p.insert(QStringLiteral("stock_inicial"), 100);
        producto_ = sembrarProducto(*http_, a_, p);
        // The service is seeded through srv_, while the product and the customer go through HTTP.
        servicio_ = sembrarServicio(*srv_, a_, QStringLiteral("Mantenimiento mensual"), 50000);
        cliente_ = sembrarCliente(*http_, a_, QStringLiteral("900700100"));
        QVERIFY(producto_ > 0 && servicio_ > 0 && cliente_ > 0);
    }

    void creacionYBloqueo()
    {
        // A creation without a request key is refused with 400 before any contract exists.
        QCOMPARE(postSinClave(*http_, QStringLiteral("/api/contratos"), cuerpo(), a_.access).status, 400);
        // The notes carry spaces on both ends so the check below can see the server trim them.
        const QJsonObject c = nuevo({{QStringLiteral("notas"), QStringLiteral("  Visita el primer lunes  ")}});
        QVERIFY(c.value(QStringLiteral("codigo_comercial")).toString().startsWith(QStringLiteral("CTR-")));
        QCOMPARE(c.value(QStringLiteral("estado")).toString(), QStringLiteral("borrador"));
        // 52.380 is the service's 50.000 plus the product line's 2 × 1.190 = 2.380, totalled by
        // the server from the lines.
        QCOMPARE(c.value(QStringLiteral("total")).toDouble(), 52380.0);
        QCOMPARE(c.value(QStringLiteral("notas")).toString(), QStringLiteral("Visita el primer lunes"));
        QCOMPARE(c.value(QStringLiteral("detalles")).toArray().size(), 2);
        // A draft has no scheduled generation; periodos shows that activation is what sets one.
        QVERIFY(c.value(QStringLiteral("proxima_generacion")).isNull());
        const qint64 id = idDe(c);
        // Another business never sees it.
        QCOMPARE(http_->get(QStringLiteral("/api/contratos/%1").arg(id), b_.access).status, 404);
        // A draft changes whole; once active only the end date and notes.
        QCOMPARE(http_->put(QStringLiteral("/api/contratos/%1").arg(id), cuerpo({{QStringLiteral("periodicidad"), QStringLiteral("trimestral")}}), a_.access)
                     .json.value(QStringLiteral("contrato")).toObject().value(QStringLiteral("periodicidad")).toString(),
                 QStringLiteral("trimestral"));
        // From here the contract is active: the full-body PUT below is refused with 409, while a
        // body with only fecha_fin and notas is accepted.
        QCOMPARE(estado(id, QStringLiteral("activo")).status, 200);
        QCOMPARE(http_->put(QStringLiteral("/api/contratos/%1").arg(id), cuerpo(), a_.access).status, 409);
        // An end one year ahead falls inside a 400-day renewal window and outside a 30-day one,
        // which the two por_renovar checks below rely on.
        const QString fin = srv_->hoyNegocio().addYears(1).toString(Qt::ISODate);
        const RespuestaHttp parcial = http_->put(QStringLiteral("/api/contratos/%1").arg(id),
                                                 {{QStringLiteral("fecha_fin"), fin}, {QStringLiteral("notas"), QStringLiteral("Renovado")}}, a_.access);
        QCOMPARE(parcial.status, 200);
        QCOMPARE(parcial.json.value(QStringLiteral("contrato")).toObject().value(QStringLiteral("fecha_fin")).toString(), fin);
        // Deleting an active contract is refused with 409.
        QCOMPARE(http_->del(QStringLiteral("/api/contratos/%1").arg(id), a_.access).status, 409);
        // Renewal notice: active contracts ending within the window.
        QJsonArray renovar = http_->get(QStringLiteral("/api/contratos/por_renovar?dias=400"), a_.access).json.value(QStringLiteral("items")).toArray();
        // Only membership is checked, because the renewal list spans every active contract of a_'s
        // business.
        QVERIFY(std::any_of(renovar.begin(), renovar.end(), [id](const QJsonValue &v) { return v.toObject().value(QStringLiteral("id_contrato")).toInteger() == id; }));
        renovar = http_->get(QStringLiteral("/api/contratos/por_renovar?dias=30"), a_.access).json.value(QStringLiteral("items")).toArray();
        QVERIFY(std::none_of(renovar.begin(), renovar.end(), [id](const QJsonValue &v) { return v.toObject().value(QStringLiteral("id_contrato")).toInteger() == id; }));
    }

    void rechazos_data()
    {
        // Each row overrides one field of an otherwise valid body, and every row must be refused
        // with 400: a null customer, no lines, quincenal, cut-off day 32, an end before the start
        // two months back, and Cheque.
        QTest::addColumn<QJsonObject>("cambios");
        QTest::newRow("sin cliente") << QJsonObject{{QStringLiteral("id_cliente"), QJsonValue::Null}};
        QTest::newRow("sin líneas") << QJsonObject{{QStringLiteral("productos"), QJsonArray()}};
        QTest::newRow("periodicidad") << QJsonObject{{QStringLiteral("periodicidad"), QStringLiteral("quincenal")}};
        QTest::newRow("día de corte") << QJsonObject{{QStringLiteral("dia_corte"), 32}};
        QTest::newRow("fin antes del inicio") << QJsonObject{{QStringLiteral("fecha_fin"), QStringLiteral("2000-01-01")}};
        QTest::newRow("forma de pago") << QJsonObject{{QStringLiteral("metodo_pago"), QStringLiteral("Cheque")}};
    }
    void rechazos()
    {
        QFETCH(QJsonObject, cambios);
        // The unfiltered count before and after shows that a refused body leaves no contract
        // behind.
        const qint64 antes = contar(QStringLiteral("SELECT COUNT(*) FROM contratos"));
        QCOMPARE(crear(cuerpo(cambios)).status, 400);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM contratos")), antes);
    }

    void estados_data()
    {
        // Each row posts its states in order to a fresh draft; only the last answer's status is
        // compared, and queda is the state read back afterwards.
        QTest::addColumn<QStringList>("camino");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("queda");
        QTest::newRow("borrador no se suspende") << QStringList{"suspendido"} << 409 << "borrador";
        QTest::newRow("activo a suspendido") << QStringList{"activo", "suspendido"} << 200 << "suspendido";
        QTest::newRow("suspendido vuelve a activo") << QStringList{"activo", "suspendido", "activo"} << 200 << "activo";
        // After terminado, posting activo is refused with 409 and the contract stays terminado.
        QTest::newRow("terminado es final") << QStringList{"activo", "terminado", "activo"} << 409 << "terminado";
    }
    void estados()
    {
        QFETCH(QStringList, camino);
        QFETCH(int, status);
        QFETCH(QString, queda);
        // With the start 40 days ahead, no cut-off date has passed yet when a row activates the
        // contract.
        const qint64 id = idDe(nuevo({{QStringLiteral("fecha_inicio"), srv_->hoyNegocio().addDays(40).toString(Qt::ISODate)}}));
        RespuestaHttp r;
        for (const QString &e : camino)
            r = estado(id, e);
        QCOMPARE(r.status, status);
        QCOMPARE(http_->get(QStringLiteral("/api/contratos/%1").arg(id), a_.access).json.value(QStringLiteral("estado")).toString(), queda);
    }

    // An active contract started two months ago on cut-off day 1 has its three periods generated
    // (this month's included), once, and the next one scheduled.
    void periodos()
    {
        const QDate hoy = srv_->hoyNegocio();
        // The start is pinned to day 1, the cut-off day, two months back. For a start on the first
        // of month M, the periods begin on the first of M, M+1 and M+2, and the next generation
        // falls on the first of M+3.
        const QDate inicio(hoy.addMonths(-2).year(), hoy.addMonths(-2).month(), 1);
        const qint64 id = idDe(nuevo({{QStringLiteral("fecha_inicio"), inicio.toString(Qt::ISODate)}}));
        // No period exists before activation; activating is what generates the overdue ones.
        QVERIFY(generaciones(id).isEmpty());
        const RespuestaHttp r = estado(id, QStringLiteral("activo"));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("contrato")).toObject().value(QStringLiteral("proxima_generacion")).toString(),
                 inicio.addMonths(3).toString(Qt::ISODate));
        const QJsonArray g = generaciones(id);
        // There are three periods because the current month has already reached its day-1 cut-off.
        QCOMPARE(g.size(), 3);
        QStringList inicios;
        for (const QJsonValue &v : g) {
            inicios << v.toObject().value(QStringLiteral("periodo_inicio")).toString();
            // Each period is estimated at the contract's 52.380, the same total the creation
            // returned.
            QCOMPARE(v.toObject().value(QStringLiteral("total_estimado")).toDouble(), 52380.0);
        }
        // Sorting makes the check depend only on which periods exist, not on the order the server
        // lists them in.
        inicios.sort();
        QCOMPARE(inicios, (QStringList{inicio.toString(Qt::ISODate), inicio.addMonths(1).toString(Qt::ISODate), inicio.addMonths(2).toString(Qt::ISODate)}));
        // Reading again generates nothing more.
        QCOMPARE(generaciones(id).size(), 3);
        // The first listed period ends the day before M+3, so the inbox lists the latest period
        // first; each period runs from one cut-off to the day before the next.
        QCOMPARE(generaciones(id).first().toObject().value(QStringLiteral("periodo_fin")).toString(), inicio.addMonths(3).addDays(-1).toString(Qt::ISODate));
        // Suspended, it schedules nothing.
        QCOMPARE(estado(id, QStringLiteral("suspendido")).json.value(QStringLiteral("contrato")).toObject().value(QStringLiteral("proxima_generacion")),
                 QJsonValue(QJsonValue::Null));
    }

    // A period becomes a sale once; the next approval names that sale; a discard needs a reason.
    void aprobacionYDescarte()
    {
        const QDate hoy = srv_->hoyNegocio();
        // Started on the first of last month, the contract owes two periods at activation: last
        // month's and this month's.
        const QDate inicio(hoy.addMonths(-1).year(), hoy.addMonths(-1).month(), 1);
        const qint64 id = idDe(nuevo({{QStringLiteral("fecha_inicio"), inicio.toString(Qt::ISODate)}}));
        QCOMPARE(estado(id, QStringLiteral("activo")).status, 200);
        const QJsonArray g = generaciones(id);
        QCOMPARE(g.size(), 2);
        // g1 and g2 are taken in the server's order; the test only needs two distinct periods.
        const qint64 g1 = g.at(0).toObject().value(QStringLiteral("id_generacion")).toInteger();
        const qint64 g2 = g.at(1).toObject().value(QStringLiteral("id_generacion")).toInteger();
        // b_.access gets 404 on a_'s period even though the period exists.
        QCOMPARE(http_->post(QStringLiteral("/api/contratos/generaciones/%1/aprobar").arg(g1), {}, b_.access, claveNueva()).status, 404);
        // Without an open register the period stays pending.
        const RespuestaHttp sinCaja = aprobar(g1);
        QCOMPARE(sinCaja.status, 409);
        QCOMPARE(sinCaja.json.value(QStringLiteral("requiere_caja")).toBool(), true);
        // The refused approval left both periods pending.
        QCOMPARE(generaciones(id).size(), 2);
        // The register is opened with 0; the approval below then goes through.
        QVERIFY(abrirCaja(*http_, a_, 0) > 0);
        // The preview names a withholding concept, so its final total is only checked as not above
        // the 52.380 estimate.
        const RespuestaHttp previa = http_->post(QStringLiteral("/api/contratos/generaciones/%1/previsualizar").arg(g1),
                                                 {{QStringLiteral("concepto_retencion"), QStringLiteral("servicios_generales")}}, a_.access);
        QCOMPARE(previa.status, 200);
        QVERIFY(previa.json.value(QStringLiteral("total_final")).toDouble() <= 52380.0);
        // Stock is read from the database before approving, so the drop can be checked as exactly
        // the contract's 2 units.
        const double stock = srv_->db().valor(QStringLiteral("SELECT stock_actual FROM productos WHERE id_producto = :p"), {{":p", producto_}}).toDouble();
        const QByteArray clave = claveNueva();
        const RespuestaHttp r = aprobar(g1, QJsonValue::Null, clave);
        QCOMPARE(r.status, 201);
        const QJsonObject venta = r.json.value(QStringLiteral("venta")).toObject();
        QCOMPARE(venta.value(QStringLiteral("total")).toDouble(), 52380.0);
        QCOMPARE(venta.value(QStringLiteral("metodo_pago")).toString(), QStringLiteral("Transferencia"));
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT stock_actual FROM productos WHERE id_producto = :p"), {{":p", producto_}}).toDouble(), stock - 2);
        // Repeating the approval with the same key returns the same id_venta instead of a second
        // sale.
        QCOMPARE(aprobar(g1, QJsonValue::Null, clave).json.value(QStringLiteral("id_venta")), r.json.value(QStringLiteral("id_venta")));
        // A new key makes it a new request; the period is already approved, so the answer is 409
        // and names the code of the sale it became.
        const RespuestaHttp otra = aprobar(g1);
        QCOMPARE(otra.status, 409);
        QCOMPARE(otra.json.value(QStringLiteral("codigo_venta_generada")).toString(), venta.value(QStringLiteral("codigo_comercial")).toString());
        const QJsonArray aprobadas = generaciones(id, QStringLiteral("aprobada"));
        QCOMPARE(aprobadas.size(), 1);
        QCOMPARE(aprobadas.first().toObject().value(QStringLiteral("codigo_venta_generada")).toString(), venta.value(QStringLiteral("codigo_comercial")).toString());
        // Discard: a reason is required; then the period is closed.
        QCOMPARE(http_->post(QStringLiteral("/api/contratos/generaciones/%1/descartar").arg(g2), {{QStringLiteral("motivo"), QStringLiteral("   ")}}, a_.access)
                     .status,
                 400);
        // A reason made only of spaces was refused above; this one is stored trimmed.
        const RespuestaHttp d = http_->post(QStringLiteral("/api/contratos/generaciones/%1/descartar").arg(g2),
                                            {{QStringLiteral("motivo"), QStringLiteral(" Cortesía del mes ")}}, a_.access);
        QCOMPARE(d.status, 200);
        QCOMPARE(d.json.value(QStringLiteral("generacion")).toObject().value(QStringLiteral("motivo_descarte")).toString(), QStringLiteral("Cortesía del mes"));
        // A discarded period can no longer be approved.
        QCOMPARE(aprobar(g2).status, 409);
        // With one period approved and the other discarded, none of this contract's periods is
        // pending.
        QVERIFY(generaciones(id).isEmpty());
    }

    // The lists page on the server: a page and its size, the search (code, customer, identification,
    // any case; its wildcards read as text), and cards counted over the state asked whatever the
    // search. A request without a page still gets every row. Another business's contracts: b_.
    void listaPaginada_data()
    {
        QTest::addColumn<QString>("consulta");
        QTest::addColumn<int>("filas");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("paginas");
        QTest::addColumn<int>("tarjetaTotal");
        QTest::addColumn<int>("tarjetaActivos");
        // Columns: rows on the page, matching total, pages, card total and card active count. The
        // three contracts of b_ are seeded below, with only Paginado Dos's contract active.
        QTest::newRow("sin página: todo") << "" << 3 << 3 << 1 << 3 << 1;
        QTest::newRow("primera página de dos") << "page=1&per_page=2" << 2 << 3 << 2 << 3 << 1;
        QTest::newRow("segunda página") << "page=2&per_page=2" << 1 << 3 << 2 << 3 << 1;
        // The lower-case ctr- matches all three CTR- codes, so the search ignores case.
        QTest::newRow("busca por código en minúsculas") << "page=1&per_page=20&search=ctr-" << 3 << 3 << 1 << 3 << 1;
        QTest::newRow("busca por cliente") << "page=1&per_page=20&search=PAGINADO%20UNO" << 1 << 1 << 1 << 3 << 1;
        // 800300 starts the identifications of Paginado Uno and Dos, not Tres's 700100900.
        QTest::newRow("busca por identificación") << "page=1&per_page=20&search=800300" << 2 << 2 << 1 << 3 << 1;
        // %25 is an encoded percent sign; read as text it matches nothing, and an empty result
        // still reports one page.
        QTest::newRow("un comodín es texto") << "page=1&per_page=20&search=%25" << 0 << 0 << 1 << 3 << 1;
        // With estado=activo the cards are counted over that state only, so the card total drops
        // to 1 as well.
        QTest::newRow("por estado") << "page=1&per_page=20&estado=activo" << 1 << 1 << 1 << 1 << 1;
    }
    void listaPaginada()
    {
        QFETCH(QString, consulta);
        QFETCH(int, filas);
        QFETCH(int, total);
        QFETCH(int, paginas);
        QFETCH(int, tarjetaTotal);
        QFETCH(int, tarjetaActivos);
        // The seed runs only when b_ has no contracts yet, which in practice means the first row;
        // later rows reuse them, and the table's counts assume exactly these three.
        if (contar(QStringLiteral("SELECT COUNT(*) FROM contratos WHERE id_negocio = %1").arg(b_.idNegocio)) == 0) {
            QJsonObject p = cuerpoProducto(QStringLiteral("Visita técnica"), 10000);
            p.insert(QStringLiteral("stock_inicial"), 10);
            const qint64 producto = sembrarProducto(*http_, b_, p);
            const qint64 uno = sembrarCliente(*http_, b_, QStringLiteral("800300100"), {{QStringLiteral("nombre"), QStringLiteral("Paginado Uno")}});
            const qint64 dos = sembrarCliente(*http_, b_, QStringLiteral("800300200"), {{QStringLiteral("nombre"), QStringLiteral("Paginado Dos")}});
            const qint64 tres = sembrarCliente(*http_, b_, QStringLiteral("700100900"), {{QStringLiteral("nombre"), QStringLiteral("Paginado Tres")}});
            for (const qint64 cliente : {uno, dos, tres}) {
                const QJsonObject b{{QStringLiteral("id_cliente"), cliente},
                                    {QStringLiteral("periodicidad"), QStringLiteral("mensual")},
                                    {QStringLiteral("dia_corte"), 1},
                                    {QStringLiteral("fecha_inicio"), srv_->hoyNegocio().addMonths(2).toString(Qt::ISODate)},
                                    {QStringLiteral("tipo_venta"), QStringLiteral("Contado")},
                                    {QStringLiteral("metodo_pago"), QStringLiteral("Efectivo")},
                                    {QStringLiteral("productos"), QJsonArray{lineaProducto(producto, 1, 10000)}}};
                const RespuestaHttp r = http_->post(QStringLiteral("/api/contratos"), b, b_.access, claveNueva());
                QCOMPARE(r.status, 201);
                // Only the second customer's contract is activated, giving the activos card its 1
                // while none is suspended.
                if (cliente == dos)
                    QCOMPARE(http_->post(QStringLiteral("/api/contratos/%1/estado").arg(idDe(r.json.value(QStringLiteral("contrato")).toObject())),
                                         {{QStringLiteral("estado"), QStringLiteral("activo")}}, b_.access)
                                 .status,
                             200);
            }
        }
        const RespuestaHttp r = http_->get(QStringLiteral("/api/contratos?") + consulta, b_.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("items")).toArray().size(), filas);
        QCOMPARE(r.json.value(QStringLiteral("total")).toInteger(), total);
        QCOMPARE(r.json.value(QStringLiteral("total_pages")).toInteger(), paginas);
        const QJsonObject stats = r.json.value(QStringLiteral("stats")).toObject();
        QCOMPARE(stats.value(QStringLiteral("total")).toInteger(), tarjetaTotal);
        QCOMPARE(stats.value(QStringLiteral("activos")).toInteger(), tarjetaActivos);
        QCOMPARE(stats.value(QStringLiteral("suspendidos")).toInteger(), 0);
    }

    // The periods' inbox pages too; its cards are how many periods of the state there are and
    // their estimated total, whatever the page.
    void bandejaPaginada()
    {
        const QDate hoy = srv_->hoyNegocio();
        // A contract started on the first of two months back is activated, so at least its three
        // periods are pending; periods left pending by earlier tests count too.
        const QDate inicio(hoy.addMonths(-2).year(), hoy.addMonths(-2).month(), 1);
        QCOMPARE(estado(idDe(nuevo({{QStringLiteral("fecha_inicio"), inicio.toString(Qt::ISODate)}})), QStringLiteral("activo")).status, 200);
        const QJsonObject todo = http_->get(QStringLiteral("/api/contratos/generaciones?estado=pendiente"), a_.access).json;
        const qint64 n = todo.value(QStringLiteral("items")).toArray().size();
        QVERIFY(n >= 3);
        double suma = 0;
        // The expected card amount is the sum of total_estimado over every pending period read
        // without paging.
        for (const QJsonValue &v : todo.value(QStringLiteral("items")).toArray())
            suma += v.toObject().value(QStringLiteral("total_estimado")).toDouble();
        const RespuestaHttp r = http_->get(QStringLiteral("/api/contratos/generaciones?estado=pendiente&page=2&per_page=2"), a_.access);
        QCOMPARE(r.status, 200);
        // Page 2 of size 2 holds items 3 and 4. With n = 5 that is 2 rows and (5 + 1) / 2 = 3
        // pages; with n = 3 it is 1 row and 2 pages.
        QCOMPARE(r.json.value(QStringLiteral("items")).toArray().size(), int(std::min<qint64>(2, n - 2)));
        QCOMPARE(r.json.value(QStringLiteral("total")).toInteger(), n);
        QCOMPARE(r.json.value(QStringLiteral("total_pages")).toInteger(), (n + 1) / 2);
        // The cards count all n pending periods and their sum, not only the two rows on the page.
        QCOMPARE(r.json.value(QStringLiteral("stats")).toObject().value(QStringLiteral("cantidad")).toInteger(), n);
        QCOMPARE(r.json.value(QStringLiteral("stats")).toObject().value(QStringLiteral("total_estimado")).toDouble(), suma);
    }
};

int main(int argc, char **argv)
{
    // The application object exists for the whole run, across each engine's pass over the suite.
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaContratos>(argc, argv);
}

#include "tst_contratos.moc"
