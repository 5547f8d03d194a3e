// Receivables over real HTTP: the open list, instalments until the receivable is paid (cash ones
// into the shift), the instalment history, refusals that write nothing, and one balance however
// often an instalment is sent. Runs on SQLite, and again on PostgreSQL when available.
#include "suite_servidor.h"
#include "ventas_prueba.h"

#include <QDate>
#include <QJsonArray>
#include <QtTest>

// Tests the receivables endpoints of one business, a_, over HTTP. b_ plays the other business, and
// its calls must be refused. Each test first makes a credit sale through ventaACredito. It then
// posts instalments through cobrar and checks them three ways: the HTTP reply, the open list, and
// database reads through contar. Database amounts are whole cents, so saldo divides by 100 and
// direct queries compare against numbers such as 6000000 for 60,000 pesos. initTestCase must run
// first, because it seeds the product and opens the cash shift that cash instalments pay into.
class PruebaCartera : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // The one product every credit sale sells, seeded in initTestCase.
    qint64 producto_ = 0;
    // Receivable shared by every row of rechaza. It is created on the first row, and each row must
    // leave it exactly as it found it.
    qint64 cxcRechazos_ = 0;

    // A credit sale of `total` to a new customer, with an optional initial cash payment; its
    // receivable's id.
    qint64 ventaACredito(const QString &identificacion, double total, double inicial = 0, qint64 *cliente = nullptr)
    {
        // Every call makes a new customer, so each receivable starts from its own zero customer
        // balance.
        const qint64 cli = sembrarCliente(*http_, a_, identificacion);
        if (cliente)
            *cliente = cli;
        // dias_credito 15 is why abonosHastaPagar expects the due date to be the business's today
        // plus 15 days.
        QJsonObject extra{{QStringLiteral("id_cliente"), cli}, {QStringLiteral("tipo_venta"), QStringLiteral("Crédito")},
                          {QStringLiteral("metodo_pago"), QStringLiteral("Crédito")}, {QStringLiteral("dias_credito"), 15}};
        // The initial payment goes in as a cash payment on the sale itself.
        // abonoInicialEnElHistorial expects it as the first history entry, with origen "inicial".
        if (inicial > 0)
            extra.insert(QStringLiteral("pagos"), QJsonArray{QJsonObject{{QStringLiteral("metodo"), QStringLiteral("Efectivo")},
                                                                         {QStringLiteral("monto"), inicial}}});
        const RespuestaHttp r = registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaProducto(producto_, 1, total)}, extra));
        // Only logs the body; the caller's QVERIFY(cxc > 0) or balance checks are what fail.
        if (r.status != 201)
            qWarning() << r.cuerpo;
        // Finds the receivable through the sale id in the reply, rather than trusting a field of
        // the response.
        return contar(QStringLiteral("SELECT id_cxc FROM cuentas_por_cobrar WHERE id_venta = %1").arg(r.json.value(QStringLiteral("id_venta")).toInteger()));
    }
    // clave defaults to a fresh key on each call, so two calls count as two separate instalments
    // unless the same key is passed explicitly.
    RespuestaHttp cobrar(const NegocioPrueba &n, qint64 cxc, const QJsonValue &monto, const QString &metodo = QStringLiteral("Efectivo"),
                         const QByteArray &clave = claveNueva())
    {
        return http_->post(QStringLiteral("/api/ventas/cobrar"),
                           {{QStringLiteral("id_cxc"), cxc}, {QStringLiteral("monto"), monto}, {QStringLiteral("metodo_pago"), metodo}},
                           n.access, clave);
    }
    QJsonArray abiertas(const NegocioPrueba &n)
    {
        // Only the body is parsed as an array; the status is not checked here.
        return QJsonDocument::fromJson(http_->get(QStringLiteral("/api/ventas/cxc/%1").arg(n.idNegocio), n.access).cuerpo).array();
    }
    // Cents to pesos, e.g. 6000000 becomes 60000.0.
    double saldo(qint64 cxc) { return double(contar(QStringLiteral("SELECT saldo_pendiente FROM cuentas_por_cobrar WHERE id_cxc = %1").arg(cxc))) / 100.0; }
    double esperadoEnCaja()
    {
        // Expected cash of the current shift. Tests read it before and after an instalment to see
        // whether it reached the drawer.
        return http_->get(QStringLiteral("/api/caja/%1/actual").arg(a_.idNegocio), a_.access)
            .json.value(QStringLiteral("caja")).toObject().value(QStringLiteral("saldo_esperado_actual")).toDouble();
    }

private slots:
    void initTestCase()
    {
        // Creates the two businesses that become a_ and b_.
        iniciar({{QStringLiteral("carteraa")}, {QStringLiteral("carterab")}});
        // Allowing negative stock keeps the credit sales of the one product from being refused for
        // lack of stock.
        QCOMPARE(http_->put(QStringLiteral("/api/negocio/%1/config").arg(a_.idNegocio), {{QStringLiteral("inventario_permitir_negativo"), true}},
                            a_.access).status, 200);
        // Without an open shift, cash instalments are refused with 409, as the sincaja row of
        // rechaza shows.
        producto_ = sembrarProducto(*http_, a_, cuerpoProducto(QStringLiteral("Nevera"), 100000));
        QVERIFY(abrirCaja(*http_, a_, 50000) > 0);
    }

    // Two instalments, one in cash into the shift, until the receivable leaves the list.
    void abonosHastaPagar()
    {
        qint64 cliente = 0;
        // The customer id is captured here so its own running balance can be checked alongside the
        // receivable's.
        const qint64 cxc = ventaACredito(QStringLiteral("811000111"), 100000, 0, &cliente);
        QVERIFY(cxc > 0);
        QJsonObject fila;
        for (const QJsonValue &v : abiertas(a_))
            if (v.toObject().value(QStringLiteral("id_cxc")).toInteger() == cxc)
                fila = v.toObject();
        // The list row joins in the customer's name and the sale's code, and does not include a
        // numero_factura field.
        QCOMPARE(fila.value(QStringLiteral("nombre_cliente")).toString(), QStringLiteral("Cliente 811000111"));
        QVERIFY(fila.value(QStringLiteral("codigo_venta")).toString().startsWith(QStringLiteral("VEN-")));
        QCOMPARE(fila.value(QStringLiteral("saldo_pendiente")).toDouble(), 100000.0);
        QCOMPARE(fila.value(QStringLiteral("fecha_vencimiento")).toString(), srv_->hoyNegocio().addDays(15).toString(Qt::ISODate));
        QVERIFY(!fila.contains(QStringLiteral("numero_factura")));

        const double caja = esperadoEnCaja();
        RespuestaHttp r = cobrar(a_, cxc, 40000);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("success")).toBool(), true);
        QCOMPARE(r.json.value(QStringLiteral("nuevo_saldo")).toDouble(), 60000.0);
        QVERIFY(!r.json.value(QStringLiteral("mensaje")).toString().isEmpty());
        // 40000 in cash raises the shift's expected cash by exactly 40000.
        QCOMPARE(esperadoEnCaja(), caja + 40000.0);
        // The customer's balance follows the receivable: 100000 − 40000 = 60000 pesos, stored as
        // 6000000 cents.
        QCOMPARE(contar(QStringLiteral("SELECT saldo_pendiente FROM clientes WHERE id_cliente = %1").arg(cliente)), 6000000);

        r = cobrar(a_, cxc, 60000, QStringLiteral("Transferencia"));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("nuevo_saldo")).toDouble(), 0.0);
        // A transfer settles the debt but leaves the drawer at the earlier caja + 40000.
        QCOMPARE(esperadoEnCaja(), caja + 40000.0);
        QCOMPARE(contar(QStringLiteral("SELECT saldo_pendiente FROM clientes WHERE id_cliente = %1").arg(cliente)), 0);
        for (const QJsonValue &v : abiertas(a_))
            QVERIFY(v.toObject().value(QStringLiteral("id_cxc")).toInteger() != cxc);
        QCOMPARE(r.json.value(QStringLiteral("id_cxc")).toInteger(), cxc);
        QCOMPARE(r.json.value(QStringLiteral("pagada")).toBool(), true);
        QVERIFY(r.json.value(QStringLiteral("id_abono")).toInteger() > 0);
        // The reply carries the same text under both message and mensaje.
        QCOMPARE(r.json.value(QStringLiteral("message")).toString(), r.json.value(QStringLiteral("mensaje")).toString());
        // Paid: another instalment is refused, saying so.
        r = cobrar(a_, cxc, 1);
        QCOMPARE(r.status, 409);
        QCOMPARE(r.json.value(QStringLiteral("error")).toString(), QStringLiteral("Esta cuenta por cobrar ya está pagada"));

        const QJsonArray historial = QJsonDocument::fromJson(http_->get(QStringLiteral("/api/ventas/cxc/abonos/%1").arg(cxc), a_.access).cuerpo).array();
        // Entries come oldest first: the 40000 cash instalment, then the 60000 transfer.
        QCOMPARE(historial.size(), 2);
        QCOMPARE(historial.at(0).toObject().value(QStringLiteral("monto")).toDouble(), 40000.0);
        QCOMPARE(historial.at(1).toObject().value(QStringLiteral("metodo_pago")).toString(), QStringLiteral("Transferencia"));
        QVERIFY(QDateTime::fromString(historial.at(0).toObject().value(QStringLiteral("fecha_pago")).toString(), Qt::ISODate).isValid());
        // The sale shows what is left to collect.
        const qint64 venta = contar(QStringLiteral("SELECT id_venta FROM cuentas_por_cobrar WHERE id_cxc = %1").arg(cxc));
        // A fully paid receivable is left with saldo_pendiente 0 and estado 'pagada'.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM ventas v JOIN cuentas_por_cobrar x ON x.id_venta = v.id_venta "
                                       "WHERE v.id_venta = %1 AND x.saldo_pendiente = 0 AND x.estado = 'pagada'").arg(venta)), 1);
    }

    // The initial payment of the sale is the first entry of the history.
    void abonoInicialEnElHistorial()
    {
        const qint64 cxc = ventaACredito(QStringLiteral("811000222"), 90000, 30000);
        // 90000 sold minus 30000 paid up front leaves 60000 owed.
        QCOMPARE(saldo(cxc), 60000.0);
        const QJsonArray historial = QJsonDocument::fromJson(http_->get(QStringLiteral("/api/ventas/cxc/abonos/%1").arg(cxc), a_.access).cuerpo).array();
        QCOMPARE(historial.size(), 1);
        QCOMPARE(historial.first().toObject().value(QStringLiteral("monto")).toDouble(), 30000.0);
        QCOMPARE(historial.first().toObject().value(QStringLiteral("origen")).toString(), QStringLiteral("inicial"));
    }

    // The screen charges whole pesos: "Cobrar todo" on a balance with cents (a withholding's
    // share) settles it, taking the balance itself; a whole peso more is still refused.
    void cobrarTodoConCentavos()
    {
        // Cents that come from the price, e.g. 100000.6 pesos stored as 10000060 cents.
        const qint64 cxc = ventaACredito(QStringLiteral("811000555"), 100000.6);
        QCOMPARE(saldo(cxc), 100000.6);
        // 100002 is more than a whole peso above 100000.6, so it is refused as exceeding the
        // balance.
        QCOMPARE(cobrar(a_, cxc, 100002).status, 422);
        const double caja = esperadoEnCaja();
        // 100001 is the balance rounded up to a whole peso. It is accepted, but only the real
        // 100000.6 is taken, as the drawer and the stored 10000060 cents show.
        const RespuestaHttp r = cobrar(a_, cxc, 100001);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("nuevo_saldo")).toDouble(), 0.0);
        QCOMPARE(r.json.value(QStringLiteral("pagada")).toBool(), true);
        QCOMPARE(esperadoEnCaja(), caja + 100000.6);
        QCOMPARE(contar(QStringLiteral("SELECT monto FROM abonos_cxc WHERE id_cxc = %1").arg(cxc)), 10000060);
    }

    void rechaza_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("mensaje");
        // The expected text includes the balance in pesos with dot thousands separators, 50000
        // shown as "$ 50.000".
        QTest::newRow("sobre el saldo") << "sobre" << 422 << "supera el saldo pendiente ($ 50.000)";
        QTest::newRow("cero") << "cero" << 400 << "mayor que cero";
        QTest::newRow("negativo") << "negativo" << 400 << "negativo";
        // 10.005 has three decimals; amounts may carry at most two.
        QTest::newRow("tres decimales") << "decimales" << 400 << "dos decimales";
        QTest::newRow("de otro negocio") << "ajena" << 404 << "no encontrada";
        QTest::newRow("sin método") << "sinmetodo" << 400 << "método de pago";
        QTest::newRow("sin clave") << "sinclave" << 400 << "Idempotency-Key";
        QTest::newRow("efectivo sin caja abierta") << "sincaja" << 409 << "caja";
    }
    void rechaza()
    {
        QFETCH(QString, caso);
        QFETCH(int, status);
        QFETCH(QString, mensaje);
        // Lazily created on the first row, then reused by the rows that follow.
        if (!cxcRechazos_)
            cxcRechazos_ = ventaACredito(QStringLiteral("811000333"), 50000);
        const qint64 cxc = cxcRechazos_;
        // Snapshot of instalment rows, cash movements, and both balance totals. Equal snapshots
        // before and after a call prove the refusal wrote nothing.
        const auto huella = [&] {
            return QList<qint64>{contar(QStringLiteral("SELECT COUNT(*) FROM abonos_cxc")), contar(QStringLiteral("SELECT COUNT(*) FROM caja_movimientos")),
                                 contar(QStringLiteral("SELECT SUM(saldo_pendiente) FROM cuentas_por_cobrar")),
                                 contar(QStringLiteral("SELECT SUM(saldo_pendiente) FROM clientes"))};
        };
        const QList<qint64> antes = huella();
        RespuestaHttp r;
        if (caso == QStringLiteral("sobre"))
            r = cobrar(a_, cxc, 50001);
        else if (caso == QStringLiteral("cero"))
            r = cobrar(a_, cxc, 0);
        else if (caso == QStringLiteral("negativo"))
            r = cobrar(a_, cxc, -10);
        else if (caso == QStringLiteral("decimales"))
            r = cobrar(a_, cxc, 10.005);
        else if (caso == QStringLiteral("ajena"))
            r = cobrar(b_, cxc, 10);
        else if (caso == QStringLiteral("sinmetodo"))
            r = cobrar(a_, cxc, 10, QString());
        else if (caso == QStringLiteral("sinclave"))
            r = postSinClave(*http_, QStringLiteral("/api/ventas/cobrar"), {{QStringLiteral("id_cxc"), cxc}, {QStringLiteral("monto"), 10},
                                                                          {QStringLiteral("metodo_pago"), QStringLiteral("Efectivo")}}, a_.access);
        else if (caso == QStringLiteral("sincaja")) {
            // A new user who may view and create receivables but has opened no shift of its own.
            // That is enough to hit the "no shift" refusal even though a_'s user has one open.
            const NegocioPrueba cobrador = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("cobrador"), QStringLiteral("Cobrador"),
                                                              {{QStringLiteral("CUENTAS_POR_COBRAR"), QJsonArray{QStringLiteral("ver"), QStringLiteral("crear")}}});
            r = cobrar(cobrador, cxc, 10);
            QCOMPARE(r.json.value(QStringLiteral("requiere_caja")).toBool(), true);
        }
        QCOMPARE(r.status, status);
        QVERIFY2(r.json.value(QStringLiteral("error")).toString().contains(mensaje, Qt::CaseInsensitive), r.cuerpo.constData());
        // The 400, 404, 409 and 422 refusals must all leave instalments, the cash drawer and
        // balances untouched.
        QCOMPARE(huella(), antes);
    }

    // The same instalment key twice and twenty times at once lowers the balance once; twenty
    // instalments of the whole balance with different keys over three server processes: one.
    void unSoloAbono()
    {
        const qint64 cxc = ventaACredito(QStringLiteral("811000444"), 80000);
        // Same explicit key twice: the second reply repeats the first reply byte for byte, and the
        // balance drops once, 80000 to 70000.
        const RespuestaHttp r1 = cobrar(a_, cxc, 10000, QStringLiteral("Efectivo"), "abono-repetido");
        const RespuestaHttp r2 = cobrar(a_, cxc, 10000, QStringLiteral("Efectivo"), "abono-repetido");
        QCOMPARE(r1.status, 200);
        QCOMPARE(r2.json, r1.json);
        QCOMPARE(saldo(cxc), 70000.0);
        QList<PeticionParalela> lote;
        const QJsonObject cuerpo{{QStringLiteral("id_cxc"), cxc}, {QStringLiteral("monto"), 10000}, {QStringLiteral("metodo_pago"), QStringLiteral("Efectivo")}};
        for (int k = 0; k < 20; ++k)
            lote.append({srv_->url(), QStringLiteral("/api/ventas/cobrar"), cuerpo, a_.access, "abono-paralelo"});
        for (const RespuestaHttp &r : postEnParalelo(lote))
            QCOMPARE(r.json.value(QStringLiteral("nuevo_saldo")).toDouble(), 60000.0);
        QCOMPARE(saldo(cxc), 60000.0);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM abonos_cxc WHERE id_cxc = %1").arg(cxc)), 2);

        // Three extra server processes on the same database and data directory, so the race is
        // between processes, not just between threads.
        QTemporaryDir datos;
        std::vector<std::unique_ptr<ServidorHijo>> procesos;
        for (int k = 0; k < 3; ++k) {
            procesos.push_back(std::make_unique<ServidorHijo>());
            QVERIFY2(procesos.back()->iniciar(srv_->urlBaseDatos(), datos.path()), qPrintable(procesos.back()->salida()));
        }
        lote.clear();
        QJsonObject todo = cuerpo;
        todo.insert(QStringLiteral("monto"), 60000);
        for (int k = 0; k < 20; ++k)
            lote.append({procesos[size_t(k % 3)]->url(), QStringLiteral("/api/ventas/cobrar"), todo, a_.access, claveNueva()});
        int aceptados = 0;
        for (const RespuestaHttp &r : postEnParalelo(lote, 6)) {
            // The losers see the receivable already paid (409) or the amount over what remains
            // (422). Exactly one request may be accepted.
            QVERIFY2(r.status == 200 || r.status == 409 || r.status == 422, r.cuerpo.constData());
            aceptados += r.status == 200 ? 1 : 0;
        }
        QCOMPARE(aceptados, 1);
        QCOMPARE(saldo(cxc), 0.0);
    }

    void derechos()
    {
        const NegocioPrueba cajero = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("cajero_cartera"), QStringLiteral("Cajero"),
                                                        {{QStringLiteral("VENTAS"), QJsonArray{QStringLiteral("ver"), QStringLiteral("crear")}}});
        // Sales rights alone do not grant access to receivables.
        QCOMPARE(http_->get(QStringLiteral("/api/ventas/cxc/%1").arg(a_.idNegocio), cajero.access).status, 403);
        // Another business asking for a_'s list gets 403, while asking for one of a_'s receivables
        // by id gets 404.
        QCOMPARE(http_->get(QStringLiteral("/api/ventas/cxc/%1").arg(a_.idNegocio), b_.access).status, 403);
        // Only a_ has made sales, so the lowest receivable id belongs to a_.
        const qint64 cxc = contar(QStringLiteral("SELECT MIN(id_cxc) FROM cuentas_por_cobrar"));
        QCOMPARE(http_->get(QStringLiteral("/api/ventas/cxc/abonos/%1").arg(cxc), b_.access).status, 404);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Runs the whole suite once per available database engine, sharing this one application
    // object.
    return ejecutarEnCadaMotor<PruebaCartera>(argc, argv);
}

#include "tst_cartera.moc"
