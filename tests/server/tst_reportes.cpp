// Reports, the home panel's figures and the audit log over real HTTP: the figures of each report
// against the sales that made them, the drill-downs behind a row, the receivables cross-check,
// the panel's blocks by the caller's rights, the log's filters and paging, the refusals, and the
// purchases, payables, support documents and deductible IVA against the purchases that made them,
// the month a purchase return or a support document's annulment counts in, the withholdings
// made to suppliers, and the accounting export month by month (every document in its own month,
// a void or return reversing it in its own, every entry balanced). Runs on SQLite, and again on
// PostgreSQL when available.
#include "suite_servidor.h"
#include "ventas_prueba.h"
#include "core/servicios.h"

#include <QDate>
#include <QJsonArray>
#include <QSet>
#include <QUrl>
#include <QtTest>

class PruebaReportes : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    qint64 arroz_ = 0, panela_ = 0, asesoria_ = 0, cliente_ = 0;
    qint64 proveedor1_ = 0, proveedor2_ = 0, beneficiario_ = 0;
    // The business of the returns: one purchase on credit, returned in part, then in full.
    NegocioPrueba netas_;
    qint64 compraNeta_ = 0, cementoNeto_ = 0, arenaNeta_ = 0;
    int etapaNeta_ = 0;

    QJsonObject reporte(const QString &ruta, const NegocioPrueba &n, int esperado = 200)
    {
        const RespuestaHttp r = http_->get(ruta, n.access);
        if (r.status != esperado)
            qWarning() << ruta << r.status << r.cuerpo;
        [&] { QCOMPARE(r.status, esperado); }();
        return r.json;
    }
    QString hoy() { return srv_->hoyNegocio().toString(Qt::ISODate); }
    QString conPeriodo(const QString &ruta) { return ruta + QStringLiteral("&desde=%1&hasta=%1").arg(hoy()); }
    static QJsonObject filaDonde(const QJsonObject &doc, const QString &clave, const QJsonValue &valor)
    {
        for (const QJsonValue &f : doc.value(QStringLiteral("filas")).toArray())
            if (f.toObject().value(clave) == valor)
                return f.toObject();
        return {};
    }
    static double total(const QJsonObject &doc, const QString &clave = QStringLiteral("total"))
    {
        return doc.value(QStringLiteral("totales")).toObject().value(clave).toDouble();
    }

    static double redondo(double d) { return std::round(d * 100) / 100; }
    // The accounts' nets (debit less credit) with the ones at zero left out, to the cent.
    static QMap<QString, double> sinCeros(const QMap<QString, double> &m)
    {
        QMap<QString, double> r;
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            if (redondo(it.value()) != 0)
                r.insert(it.key(), redondo(it.value()));
        return r;
    }
    // Reads an accounting report ("libro-auxiliar" or "comprobante-diario") of a period and checks
    // that it balances: in all, by entry (the ledger's rows of one document on one day) and by day
    // (the voucher's). Its net by account; `comprobantes` gathers the documents it names.
    QMap<QString, double> netoContable(const NegocioPrueba &x, const QString &ruta, const QString &desde, const QString &hasta,
                                       QSet<QString> *comprobantes = nullptr)
    {
        const QJsonObject doc = reporte(QStringLiteral("/api/contabilidad/%1/%2?desde=%3&hasta=%4").arg(x.idNegocio).arg(ruta, desde, hasta), x);
        [&] { QCOMPARE(total(doc, QStringLiteral("debito")), total(doc, QStringLiteral("credito"))); }();
        QMap<QString, double> neto, porGrupo;
        for (const QJsonValue &v : doc.value(QStringLiteral("filas")).toArray()) {
            const QJsonObject f = v.toObject();
            const double d = f.value(QStringLiteral("debito")).toDouble() - f.value(QStringLiteral("credito")).toDouble();
            neto[f.value(QStringLiteral("cuenta")).toString()] += d;
            porGrupo[f.value(QStringLiteral("comprobante")).toString() + QLatin1Char('|') + f.value(QStringLiteral("fecha")).toString()] += d;
            if (comprobantes)
                comprobantes->insert(f.value(QStringLiteral("comprobante")).toString());
        }
        for (auto it = porGrupo.cbegin(); it != porGrupo.cend(); ++it)
            [&] { QVERIFY2(redondo(it.value()) == 0, qPrintable(it.key())); }();
        return sinCeros(neto);
    }
    // Fixes the clock on a day of 2026 at 15:00 and signs `x` in again at it.
    void alDia(NegocioPrueba &x, int mes, int dia)
    {
        srv_->servidor().servicios().reloj.fijar(QDateTime(QDate(2026, mes, dia), QTime(15, 0), Qt::UTC));
        x.access = http_->post(QStringLiteral("/auth/login"), {{"username", x.username}, {"password", x.password}})
                       .json.value(QStringLiteral("access_token")).toString();
    }
    // Closes January's register month and opens a shift in February (a shift does not outlive its
    // day, and February's waits for January's close).
    void cajaDeFebrero(const NegocioPrueba &x)
    {
        const RespuestaHttp cierre = http_->post(QStringLiteral("/api/caja/%1/cierre-mensual").arg(x.idNegocio), {{"anio", 2026}, {"mes", 1}},
                                                 x.access, claveNueva());
        [&] { QCOMPARE(cierre.status, 201); }();
        [&] { QVERIFY(abrirCaja(*http_, x) > 0); }();
    }
    // The business of the notes, on two days of March 2026. On the 10th: S1, 2 bags of rice
    // (23.800, 3.800 of it IVA) by card; S2, a consultancy (1.190.000, 190.000 of IVA) by transfer
    // to a customer who withholds at source and IVA; S3, a block of panela (5.950) in cash, voided
    // the same day. On the 11th: one bag of S1 credited (11.900) and a debit note on S1 of 5.950
    // (950 of IVA) charged outside the register.
    NegocioPrueba notas_;
    QString clienteNotas_, arrozNotas_;
    static QString diaNotas(int dia) { return QStringLiteral("2026-03-%1").arg(dia); }
    void sembrarNotas()
    {
        if (notas_.idNegocio)
            return;
        Reloj &reloj = srv_->servidor().servicios().reloj;
        reloj.fijar(QDateTime(QDate(2026, 3, 10), QTime(15, 0), Qt::UTC));
        notas_ = registrarNegocio(*http_, QStringLiteral("reportescifras"));
        QVERIFY(abrirCaja(*http_, notas_) > 0);
        QJsonObject p = cuerpoProducto(QStringLiteral("Arroz"), 11900);
        p.insert(QStringLiteral("stock_inicial"), 20);
        const qint64 arroz = sembrarProducto(*http_, notas_, p);
        arrozNotas_ = QString::number(arroz);
        p = cuerpoProducto(QStringLiteral("Panela"), 5950);
        p.insert(QStringLiteral("stock_inicial"), 20);
        const qint64 panela = sembrarProducto(*http_, notas_, p);
        const qint64 asesoria = sembrarServicio(*srv_, notas_, QStringLiteral("Asesoría"), 1190000);
        const qint64 retenedor = sembrarCliente(*http_, notas_, QStringLiteral("830111222"), {{QStringLiteral("retiene_iva"), true}});
        clienteNotas_ = QString::number(retenedor);
        const auto vender = [&](const QJsonObject &cuerpo) {
            const RespuestaHttp r = registrarVenta(*http_, notas_, cuerpo);
            [&] { QCOMPARE(r.status, 201); }();
            return r.json.value(QStringLiteral("venta")).toObject();
        };
        const QJsonObject s1 = vender(cuerpoVenta(notas_, {lineaProducto(arroz, 2, 23800)}, {{QStringLiteral("metodo_pago"), QStringLiteral("Datáfono")}}));
        const QJsonObject s2 = vender(cuerpoVenta(notas_, {lineaServicio(asesoria, 1, 1190000)},
                                                 {{QStringLiteral("id_cliente"), retenedor}, {QStringLiteral("metodo_pago"), QStringLiteral("Transferencia")},
                                                  {QStringLiteral("concepto_retencion"), QStringLiteral("compras_generales")}}));
        QVERIFY(s2.value(QStringLiteral("total")).toDouble() < 1190000);   // withheld: the customer pays less than was sold
        const QJsonObject s3 = vender(cuerpoVenta(notas_, {lineaProducto(panela, 1, 5950)}));
        const auto nota = [&](const QString &ruta, const QJsonObject &cuerpo) {
            const RespuestaHttp r = http_->post(ruta, cuerpo, notas_.access, claveNueva());
            if (r.status != 201)
                qWarning() << r.cuerpo;
            [&] { QCOMPARE(r.status, 201); }();
        };
        const auto acreditar = [&](const QJsonObject &venta, const char *tipo, qint64 producto, double cantidad) {
            nota(QStringLiteral("/api/notas-credito/crear"),
                 {{"id_negocio", notas_.idNegocio}, {"id_venta", venta.value(QStringLiteral("id_venta"))}, {"tipo", tipo}, {"motivo_codigo", "1"},
                  {"items", QJsonArray{QJsonObject{{"tipo_item", "producto"}, {"id_producto", producto}, {"cantidad", cantidad}}}}});
        };
        acreditar(s3, "total", panela, 1);
        alDia(notas_, 3, 11);
        acreditar(s1, "parcial", arroz, 1);
        nota(QStringLiteral("/api/notas-debito/crear"),
             {{"id_negocio", notas_.idNegocio}, {"id_venta", s1.value(QStringLiteral("id_venta"))}, {"motivo_codigo", "2"}, {"metodo_cobro", "no_efectivo"},
              {"items", QJsonArray{QJsonObject{{"concepto", "Envío"}, {"cantidad", 1}, {"valor_total", 5950}, {"tributo", "IVA"}, {"iva_rate", 0.19}}}}});
    }
    static QString periodoNotas(int desde, int hasta) { return QStringLiteral("&desde=%1&hasta=%2").arg(diaNotas(desde), diaNotas(hasta)); }

    static QString inicioDe(int mes) { return QStringLiteral("2026-%1-01").arg(mes, 2, 10, QLatin1Char('0')); }
    static QString finDe(int mes) { return QDate(2026, mes, 1).addMonths(1).addDays(-1).toString(Qt::ISODate); }

    // Purchases and support documents of today: two suppliers, one purchase each (one on credit,
    // part paid), two support documents of one payee (one on credit) and a third one annulled.
    void sembrarCompras()
    {
        if (proveedor1_)
            return;
        const auto proveedor = [&](const QString &nit, bool obligado) {
            const RespuestaHttp r = http_->post(QStringLiteral("/api/proveedores/"),
                                                {{"id_negocio", a_.idNegocio}, {"nit", nit}, {"nombre_empresa", QStringLiteral("Proveedor ") + nit},
                                                 {"tipo_persona", "natural"}, {"obligado_facturar", obligado},
                                                 {"departamento_empresa", "Antioquia"}, {"ciudad_empresa", "Medellín"},
                                                 {"direccion_empresa", "Carrera 43 # 10-20"}},
                                                a_.access, claveNueva());
            [&] { QCOMPARE(r.status, 201); }();
            return r.json.value(QStringLiteral("id_proveedor")).toInteger();
        };
        proveedor1_ = proveedor(QStringLiteral("900555111"), true);
        proveedor2_ = proveedor(QStringLiteral("900555222"), true);
        beneficiario_ = proveedor(QStringLiteral("71555333"), false);
        const qint64 aceite = sembrarProducto(*http_, a_, cuerpoProducto(QStringLiteral("Aceite"), 20000));
        const auto compra = [&](qint64 prov, double costo, bool iva, bool credito) {
            const RespuestaHttp r = http_->post(
                QStringLiteral("/api/compras/registro"),
                {{"id_negocio", a_.idNegocio}, {"id_proveedor", prov}, {"numero_factura", QStringLiteral("FV-%1").arg(prov)},
                 {"metodo_pago", credito ? "credito" : "contado"}, {"estado_pago", credito ? "pendiente" : "pagado"},
                 {"fecha_vencimiento", credito ? QJsonValue(srv_->hoyNegocio().addDays(10).toString(Qt::ISODate)) : QJsonValue()},
                 {"productos", QJsonArray{QJsonObject{{"id_producto", aceite}, {"cantidad", 2}, {"costo_unitario", costo},
                                                      {"aplica_iva", iva}, {"iva_rate", iva ? 0.19 : 0.0}}}}},
                a_.access, claveNueva());
            [&] { QCOMPARE(r.status, 201); }();
        };
        compra(proveedor1_, 11900, true, false);    // 20.000 + 3.800 IVA
        compra(proveedor2_, 25000, false, true);    // 50.000 on credit
        const qint64 cxp = srv_->db().valor(QStringLiteral("SELECT id_cxp FROM cuentas_por_pagar WHERE id_negocio = :n"), {{":n", a_.idNegocio}})
                               .toLongLong();
        QCOMPARE(http_->post(QStringLiteral("/api/compras/pagar"), {{"id_cxp", cxp}, {"monto", 20000}, {"metodo_pago", "Transferencia"}},
                             a_.access, claveNueva()).status, 200);
        const auto soporte = [&](const char *tipo, double valor, const char *metodo) {
            const RespuestaHttp r = http_->post(
                QStringLiteral("/api/documentos-soporte/registro"),
                {{"id_negocio", a_.idNegocio}, {"id_proveedor", beneficiario_}, {"observacion", "Gasto del mes"},
                 {"lineas", QJsonArray{QJsonObject{{"descripcion", tipo}, {"cantidad", 1}, {"valor_unitario", valor}}}},
                 {"pagar_con_caja", false}, {"metodo_pago", metodo}, {"dias_credito", 30}, {"tipo_gasto", tipo},
                 {"retencion_concepto", QJsonValue::Null}, {"proveedor_declarante", true}},
                a_.access, claveNueva());
            [&] { QCOMPARE(r.status, 201); }();
            return r.json.value(QStringLiteral("documento")).toObject().value(QStringLiteral("id_documento_soporte")).toInteger();
        };
        soporte("arriendo", 1000000, "transferencia");
        soporte("honorarios", 300000, "credito");
        const qint64 anulado = soporte("servicios", 77000, "transferencia");
        // Annulling goes through the tax authority first: the state alone is what the reports read.
        srv_->db().ejecutar(QStringLiteral("UPDATE documentos_soporte SET estado = 'anulado' WHERE id_documento_soporte = :d"), {{":d", anulado}});
    }

    // Takes the returns' business up to `etapa`: 1, one purchase on credit with a 10 % discount (10
    // bags at 11.900 with 19 % IVA and 4 of sand at 5.000 without it); 2, 5 of the bags returned;
    // 3, the rest returned.
    void avanzarNetas(int etapa)
    {
        const auto devolver = [&](const QString &tipo, const QJsonArray &items) {
            const RespuestaHttp r = http_->post(QStringLiteral("/api/devoluciones-compra/crear"),
                                                {{"id_negocio", netas_.idNegocio}, {"id_compra", compraNeta_}, {"tipo", tipo}, {"motivo_codigo", "1"},
                                                 {"reducir_inventario", false}, {"items", items}},
                                                netas_.access, claveNueva());
            [&] { QCOMPARE(r.status, 201); }();
        };
        for (; etapaNeta_ < etapa; ++etapaNeta_) {
            if (etapaNeta_ == 0) {
                netas_ = registrarNegocio(*http_, QStringLiteral("reportesnetas"));
                const RespuestaHttp prov = http_->post(QStringLiteral("/api/proveedores/"),
                                                       {{"id_negocio", netas_.idNegocio}, {"nit", "900666999"}, {"nombre_empresa", "Depósito"},
                                                        {"tipo_persona", "juridica"}, {"obligado_facturar", true}},
                                                       netas_.access, claveNueva());
                QCOMPARE(prov.status, 201);
                cementoNeto_ = sembrarProducto(*http_, netas_, cuerpoProducto(QStringLiteral("Cemento"), 30000));
                arenaNeta_ = sembrarProducto(*http_, netas_, cuerpoProducto(QStringLiteral("Arena"), 8000));
                const RespuestaHttp r = http_->post(
                    QStringLiteral("/api/compras/registro"),
                    {{"id_negocio", netas_.idNegocio}, {"id_proveedor", prov.json.value(QStringLiteral("id_proveedor")).toInteger()},
                     {"numero_factura", "FV-N"}, {"metodo_pago", "credito"}, {"estado_pago", "pendiente"}, {"descuento", 12000},
                     {"fecha_vencimiento", srv_->hoyNegocio().addDays(10).toString(Qt::ISODate)},
                     {"productos", QJsonArray{QJsonObject{{"id_producto", cementoNeto_}, {"cantidad", 10}, {"costo_unitario", 11900},
                                                          {"aplica_iva", true}, {"iva_rate", 0.19}},
                                              QJsonObject{{"id_producto", arenaNeta_}, {"cantidad", 4}, {"costo_unitario", 5000},
                                                          {"aplica_iva", false}, {"iva_rate", 0}}}}},
                    netas_.access, claveNueva());
                QCOMPARE(r.status, 201);
                compraNeta_ = r.json.value(QStringLiteral("id_compra")).toInteger();
            } else if (etapaNeta_ == 1) {
                devolver(QStringLiteral("parcial"), {QJsonObject{{"id_producto", cementoNeto_}, {"cantidad", 5}}});
            } else {
                devolver(QStringLiteral("total"), {QJsonObject{{"id_producto", cementoNeto_}, {"cantidad", 5}},
                                                   QJsonObject{{"id_producto", arenaNeta_}, {"cantidad", 4}}});
            }
        }
    }

private slots:
    void initTestCase()
    {
        iniciar({{QStringLiteral("reportesa")}, {QStringLiteral("reportesb")}});
        QCOMPARE(http_->put(QStringLiteral("/api/negocio/%1/config").arg(a_.idNegocio), {{QStringLiteral("inventario_permitir_negativo"), true}},
                            a_.access).status, 200);
        arroz_ = sembrarProducto(*http_, a_, cuerpoProducto(QStringLiteral("Arroz"), 11900));
        panela_ = sembrarProducto(*http_, a_, cuerpoProducto(QStringLiteral("Panela"), 5950));
        asesoria_ = sembrarServicio(*srv_, a_, QStringLiteral("Asesoría"), 119000);
        QVERIFY(abrirCaja(*http_, a_, 50000) > 0);
        cliente_ = sembrarCliente(*http_, a_, QStringLiteral("900123456"));
        // Three sales today: two in cash (one to the customer), one by transfer with a service.
        QCOMPARE(registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaProducto(arroz_, 2, 23800), lineaProducto(panela_, 1, 5950)})).status, 201);
        QCOMPARE(registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaProducto(arroz_, 1, 11900)}, {{QStringLiteral("id_cliente"), cliente_}})).status,
                 201);
        QCOMPARE(registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaServicio(asesoria_, 1, 119000)},
                                                        {{QStringLiteral("metodo_pago"), QStringLiteral("Transferencia")}}))
                     .status,
                 201);
    }

    // Every grouping adds up to the same month; each row keeps the key its drill-down sends.
    void ventasPorAgrupacion_data()
    {
        QTest::addColumn<QString>("agrupar");
        QTest::addColumn<int>("filas");
        QTest::addColumn<QString>("claveFila");
        QTest::newRow("por día") << "periodo" << 1 << "dia";
        QTest::newRow("por ítem") << "producto" << 3 << "tipo_item";
        QTest::newRow("por rama") << "rama" << 2 << "";
        QTest::newRow("por cliente") << "cliente" << 2 << "";
        QTest::newRow("por método") << "metodo" << 2 << "metodo";
        QTest::newRow("por vendedor") << "vendedor" << 1 << "id_usuario";
        QTest::newRow("por sede") << "sede" << 1 << "";
        QTest::newRow("general") << "general" << 3 << "codigo";
    }
    void ventasPorAgrupacion()
    {
        QFETCH(QString, agrupar);
        QFETCH(int, filas);
        QFETCH(QString, claveFila);
        const QJsonObject doc = reporte(conPeriodo(QStringLiteral("/api/reportes/ventas?id_negocio=%1&agrupar=%2").arg(a_.idNegocio).arg(agrupar)), a_);
        QCOMPARE(doc.value(QStringLiteral("titulo")).toString(), QStringLiteral("Ventas"));
        QCOMPARE(doc.value(QStringLiteral("periodo")).toObject().value(QStringLiteral("desde")).toString(), hoy());
        const QJsonArray f = doc.value(QStringLiteral("filas")).toArray();
        QCOMPARE(f.size(), filas);
        QCOMPARE(total(doc), 23800.0 + 5950 + 11900 + 119000);
        if (!claveFila.isEmpty())
            for (const QJsonValue &x : f)
                QVERIFY2(x.toObject().contains(claveFila), qPrintable(claveFila));
        for (const QJsonValue &c : doc.value(QStringLiteral("columnas")).toArray())
            QVERIFY(!c.toObject().value(QStringLiteral("clave")).toString().isEmpty());
    }

    // A row's drill-down lists exactly the sales (or lines) behind it.
    void detalleDeVentas_data()
    {
        QTest::addColumn<QString>("consulta");
        QTest::addColumn<int>("filas");
        QTest::addColumn<double>("total");
        QTest::newRow("un día") << "dia=HOY" << 3 << 160650.0;
        QTest::newRow("un método") << "metodo=Transferencia" << 1 << 119000.0;
        QTest::newRow("un producto") << "id_producto=ARROZ" << 2 << 35700.0;
        QTest::newRow("un cliente") << "id_cliente=CLIENTE" << 1 << 11900.0;
    }
    void detalleDeVentas()
    {
        QFETCH(QString, consulta);
        QFETCH(int, filas);
        QFETCH(double, total);
        consulta.replace(QStringLiteral("ARROZ"), QString::number(arroz_)).replace(QStringLiteral("CLIENTE"), QString::number(cliente_))
            .replace(QStringLiteral("HOY"), hoy());
        const QJsonObject doc = reporte(conPeriodo(QStringLiteral("/api/reportes/ventas/detalle?id_negocio=%1").arg(a_.idNegocio)) + '&' + consulta, a_);
        QCOMPARE(doc.value(QStringLiteral("filas")).toArray().size(), filas);
        QCOMPARE(PruebaReportes::total(doc), total);
        QVERIFY(!doc.value(QStringLiteral("subtitulo")).toString().isEmpty());
    }

    // The shift's cash: base plus the cash sales, the transfer outside the drawer.
    void cajaPorTurno()
    {
        const QJsonObject doc = reporte(conPeriodo(QStringLiteral("/api/reportes/caja?id_negocio=%1&id_usuario=%2").arg(a_.idNegocio).arg(a_.idUsuario)), a_);
        QCOMPARE(doc.value(QStringLiteral("filas")).toArray().size(), 1);
        const QJsonObject fila = doc.value(QStringLiteral("filas")).toArray().first().toObject();
        QVERIFY(fila.value(QStringLiteral("id_caja_sesion")).toInteger() > 0);
        QCOMPARE(fila.value(QStringLiteral("base")).toDouble(), 50000.0);
        QCOMPARE(fila.value(QStringLiteral("entradas")).toDouble(), 23800.0 + 5950 + 11900);
        QCOMPARE(fila.value(QStringLiteral("esperado")).toDouble(), 50000.0 + 23800 + 5950 + 11900);
        QVERIFY(fila.value(QStringLiteral("contado")).isNull());
        // Another cashier's shifts only: none.
        const QJsonObject otro = reporte(QStringLiteral("/api/reportes/caja?id_negocio=%1&id_usuario=999999").arg(a_.idNegocio), a_);
        QVERIFY(otro.value(QStringLiteral("filas")).toArray().isEmpty());
    }

    // Stock valued at cost, the low-stock list and the stock history with its net.
    void inventario()
    {
        const QJsonObject val = reporte(QStringLiteral("/api/reportes/inventario?id_negocio=%1&tipo=valorizacion").arg(a_.idNegocio), a_);
        QCOMPARE(val.value(QStringLiteral("filas")).toArray().size(), 2);
        const QJsonObject bajo = reporte(QStringLiteral("/api/reportes/inventario?id_negocio=%1&tipo=bajo_stock").arg(a_.idNegocio), a_);
        QCOMPARE(bajo.value(QStringLiteral("filas")).toArray().size(), 2); // sold without stock: both below zero
        const QJsonObject kardex = reporte(QStringLiteral("/api/reportes/inventario?id_negocio=%1&tipo=kardex").arg(a_.idNegocio), a_);
        QVERIFY(kardex.value(QStringLiteral("filas")).toArray().size() >= 3);
        QCOMPARE(total(kardex, QStringLiteral("salida")), 4.0);
        QCOMPARE(kardex.value(QStringLiteral("meta")).toObject().value(QStringLiteral("neto")).toDouble(),
                 total(kardex, QStringLiteral("entrada")) - 4.0);
    }

    // What customers owe: the amount, less what they paid, is what is still owed.
    void carteraCuadra()
    {
        const qint64 deudor = sembrarCliente(*http_, a_, QStringLiteral("811000222"));
        QCOMPARE(registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaProducto(arroz_, 1, 100000)},
                                                        {{QStringLiteral("id_cliente"), deudor}, {QStringLiteral("tipo_venta"), QStringLiteral("Crédito")},
                                                         {QStringLiteral("metodo_pago"), QStringLiteral("Crédito")}, {QStringLiteral("dias_credito"), 10},
                                                         {QStringLiteral("pagos"), QJsonArray{QJsonObject{{QStringLiteral("metodo"), QStringLiteral("Efectivo")},
                                                                                                           {QStringLiteral("monto"), 30000}}}}}))
                     .status,
                 201);
        const QJsonObject doc = reporte(QStringLiteral("/api/reportes/cartera?id_negocio=%1&tipo=cxc").arg(a_.idNegocio), a_);
        QCOMPARE(doc.value(QStringLiteral("filas")).toArray().size(), 1);
        QCOMPARE(total(doc, QStringLiteral("monto")), 100000.0);
        QCOMPARE(total(doc, QStringLiteral("abonado")), 30000.0);
        QCOMPARE(total(doc, QStringLiteral("saldo")), 70000.0);
        QCOMPARE(doc.value(QStringLiteral("meta")).toObject().value(QStringLiteral("diferencia")).toDouble(), 0.0);
        // The panel lists it among the receivables due and counts it as pending.
        const QJsonObject panel = reporte(QStringLiteral("/api/dashboard/%1").arg(a_.idNegocio), a_);
        QCOMPARE(panel.value(QStringLiteral("kpis")).toObject().value(QStringLiteral("cxc_pendiente")).toDouble(), 70000.0);
        const QJsonArray cxc = panel.value(QStringLiteral("cxc_proximas")).toArray();
        QCOMPARE(cxc.size(), 1);
        QCOMPARE(cxc.first().toObject().value(QStringLiteral("fecha_vencimiento")).toString(), srv_->hoyNegocio().addDays(10).toString(Qt::ISODate));
    }

    // A credit note lowers its sale's receivable without being a payment: the receivables report
    // shows what the notes took off, and what was owed less what was paid and credited is still
    // what is owed. One credit sale of 4 units at 25.000 each, in a business of its own.
    void carteraConNotas_data()
    {
        QTest::addColumn<double>("inicial");      // paid at the sale
        QTest::addColumn<double>("abono");        // an instalment before the note (0: none)
        QTest::addColumn<double>("cargo");        // a debit note left on the receivable (0: none)
        QTest::addColumn<int>("acreditadas");     // units the credit note takes back
        QTest::addColumn<QList<double>>("cifras");   // amount, paid, credited, balance
        QTest::newRow("nota sobre lo que se debe") << 30000.0 << 0.0 << 0.0 << 1 << QList<double>{100000, 30000, 25000, 45000};
        QTest::newRow("abono y luego nota") << 0.0 << 20000.0 << 0.0 << 2 << QList<double>{100000, 20000, 50000, 30000};
        QTest::newRow("cargo de nota débito y nota") << 0.0 << 0.0 << 11900.0 << 1 << QList<double>{111900, 0, 25000, 86900};
        QTest::newRow("sin notas") << 10000.0 << 5000.0 << 0.0 << 0 << QList<double>{100000, 15000, 0, 85000};
    }
    void carteraConNotas()
    {
        QFETCH(double, inicial);
        QFETCH(double, abono);
        QFETCH(double, cargo);
        QFETCH(int, acreditadas);
        QFETCH(QList<double>, cifras);
        static int negocios = 0;
        NegocioPrueba x = registrarNegocio(*http_, QStringLiteral("reportescxcnotas%1").arg(++negocios));
        QVERIFY(x.idNegocio > 0);
        QVERIFY(abrirCaja(*http_, x) > 0);
        const qint64 producto = sembrarProducto(*http_, x, cuerpoProducto(QStringLiteral("Taladro"), 25000, {{QStringLiteral("stock_inicial"), 10}}));
        const qint64 cliente = sembrarCliente(*http_, x, QStringLiteral("811%1").arg(negocios, 6, 10, QLatin1Char('0')));
        QJsonObject extra{{QStringLiteral("id_cliente"), cliente}, {QStringLiteral("tipo_venta"), QStringLiteral("Crédito")},
                          {QStringLiteral("metodo_pago"), QStringLiteral("Crédito")}, {QStringLiteral("dias_credito"), 30}};
        if (inicial > 0)
            extra.insert(QStringLiteral("pagos"), QJsonArray{QJsonObject{{"metodo", "Efectivo"}, {"monto", inicial}}});
        const RespuestaHttp venta = registrarVenta(*http_, x, cuerpoVenta(x, {lineaProducto(producto, 4, 100000)}, extra));
        QCOMPARE(venta.status, 201);
        const qint64 idVenta = venta.json.value(QStringLiteral("id_venta")).toInteger();
        const qint64 cxc = contar(QStringLiteral("SELECT id_cxc FROM cuentas_por_cobrar WHERE id_venta = %1").arg(idVenta));
        if (abono > 0)
            QCOMPARE(http_->post(QStringLiteral("/api/ventas/cobrar"), {{"id_cxc", cxc}, {"monto", abono}, {"metodo_pago", "Efectivo"}}, x.access,
                                 claveNueva()).status, 200);
        if (cargo > 0)
            QCOMPARE(http_->post(QStringLiteral("/api/notas-debito/crear"),
                                 {{"id_negocio", x.idNegocio}, {"id_venta", idVenta}, {"motivo_codigo", "2"}, {"metodo_cobro", "cxc"},
                                  {"items", QJsonArray{QJsonObject{{"concepto", "Envío"}, {"cantidad", 1}, {"valor_total", cargo}, {"iva_rate", 0.19}}}}},
                                 x.access, claveNueva()).status, 201);
        if (acreditadas > 0)
            QCOMPARE(http_->post(QStringLiteral("/api/notas-credito/crear"),
                                 {{"id_negocio", x.idNegocio}, {"id_venta", idVenta}, {"tipo", "parcial"}, {"motivo_codigo", "1"},
                                  {"items", QJsonArray{QJsonObject{{"tipo_item", "producto"}, {"id_producto", producto}, {"cantidad", acreditadas}}}}},
                                 x.access, claveNueva()).status, 201);
        const QJsonObject doc = reporte(QStringLiteral("/api/reportes/cartera?id_negocio=%1&tipo=cxc").arg(x.idNegocio), x);
        QCOMPARE(doc.value(QStringLiteral("filas")).toArray().size(), 1);
        QCOMPARE(total(doc, QStringLiteral("monto")), cifras.at(0));
        QCOMPARE(total(doc, QStringLiteral("abonado")), cifras.at(1));
        QCOMPARE(total(doc, QStringLiteral("devuelto")), cifras.at(2));
        QCOMPARE(total(doc, QStringLiteral("saldo")), cifras.at(3));
        QCOMPARE(doc.value(QStringLiteral("meta")).toObject().value(QStringLiteral("diferencia")).toDouble(), 0.0);
        const QJsonObject fila = doc.value(QStringLiteral("filas")).toArray().first().toObject();
        QCOMPARE(fila.value(QStringLiteral("devuelto")).toDouble(), cifras.at(2));
    }

    // The accounting reports post every sale and instalment twice: debits and credits match, and
    // the day's consolidation keeps the same totals.
    void contabilidadCuadra()
    {
        const QJsonObject libro = reporte(conPeriodo(QStringLiteral("/api/contabilidad/%1/libro-auxiliar?x=1").arg(a_.idNegocio)), a_);
        const double vendido = 23800.0 + 5950 + 11900 + 119000 + 100000;
        QCOMPARE(total(libro, QStringLiteral("debito")), vendido);
        QCOMPARE(total(libro, QStringLiteral("credito")), vendido);
        QVERIFY(!filaDonde(libro, QStringLiteral("cuenta"), QStringLiteral("130505")).isEmpty());   // the credit sale's receivable
        const QJsonObject diario = reporte(conPeriodo(QStringLiteral("/api/contabilidad/%1/comprobante-diario?x=1").arg(a_.idNegocio)), a_);
        QCOMPARE(total(diario, QStringLiteral("debito")), vendido);
        QCOMPARE(total(diario, QStringLiteral("credito")), vendido);
        QVERIFY(diario.value(QStringLiteral("filas")).toArray().size() < libro.value(QStringLiteral("filas")).toArray().size());
    }

    // A report asked by pages gives, page after page, the rows of the whole report in its order,
    // with the totals, subtitle and columns of the whole on every page; a page past the end has no
    // rows. Asked without a page, the document is the whole one as it always was.
    void reportePorPaginas_data()
    {
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<int>("porPagina");
        QTest::newRow("libro auxiliar") << QStringLiteral("/api/contabilidad/%1/libro-auxiliar?x=1") << 3;
        QTest::newRow("ventas, una por documento") << QStringLiteral("/api/reportes/ventas?id_negocio=%1&agrupar=general") << 2;
        QTest::newRow("detalle de un método") << QStringLiteral("/api/reportes/ventas/detalle?id_negocio=%1&metodo=Efectivo") << 1;
    }
    void reportePorPaginas()
    {
        QFETCH(QString, ruta);
        QFETCH(int, porPagina);
        const QString base = conPeriodo(ruta.arg(a_.idNegocio));
        const QJsonObject todo = reporte(base, a_);
        const QJsonArray filas = todo.value(QStringLiteral("filas")).toArray();
        QVERIFY(filas.size() > porPagina);
        QVERIFY(!todo.contains(QStringLiteral("total_pages")));
        const int paginas = int((filas.size() + porPagina - 1) / porPagina);
        QJsonArray juntas;
        for (int p = 1; p <= paginas + 1; ++p) {
            const QJsonObject pag = reporte(base + QStringLiteral("&page=%1&per_page=%2").arg(p).arg(porPagina), a_);
            QCOMPARE(pag.value(QStringLiteral("total")).toInteger(), filas.size());
            QCOMPARE(pag.value(QStringLiteral("total_pages")).toInt(), paginas);
            QCOMPARE(pag.value(QStringLiteral("page")).toInt(), p);
            QCOMPARE(pag.value(QStringLiteral("totales")), todo.value(QStringLiteral("totales")));
            QCOMPARE(pag.value(QStringLiteral("subtitulo")), todo.value(QStringLiteral("subtitulo")));
            QCOMPARE(pag.value(QStringLiteral("columnas")), todo.value(QStringLiteral("columnas")));
            const QJsonArray estas = pag.value(QStringLiteral("filas")).toArray();
            QCOMPARE(estas.size(), p <= paginas ? std::min<qsizetype>(porPagina, filas.size() - qsizetype(p - 1) * porPagina) : 0);
            for (const QJsonValue &f : estas)
                juntas.append(f);
        }
        QCOMPARE(juntas, filas);
    }

    // A libro auxiliar longer than the largest page asked without a page answers its first page
    // of that size with the page keys and the totals of the whole book; the next page holds the
    // rest, so nothing is lost and the answer stays bounded.
    void libroLargoSinPagina()
    {
        const NegocioPrueba x = registrarNegocio(*http_, QStringLiteral("librolargo"));
        QVERIFY(x.idNegocio > 0);
        const qint64 sede = srv_->db().valor(QStringLiteral("SELECT MIN(id_sede) FROM sedes WHERE id_negocio = :n"), {{":n", x.idNegocio}}).toLongLong();
        // 1,700 cash sales of one day of 119 pesos (cents stored): each one line of cash, one of income and one of tax.
        srv_->db().ejecutar(QStringLiteral(
            "INSERT INTO ventas (id_negocio, id_sede, id_usuario, nombre_usuario, numero, codigo_comercial, fecha, tipo_venta, metodo_pago, "
            "subtotal, iva, total_bruto, total, creado_en) "
            "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 1700) "
            "SELECT :n, :s, :u, 'Vendedor', i, 'VEN-' || i, '2026-01-15T10:00:00', 'Contado', 'Efectivo', 10000, 1900, 11900, 11900, "
            "'2026-01-15T10:00:00' FROM k"),
                            {{":n", x.idNegocio}, {":s", sede}, {":u", x.idUsuario}});
        const QString libro = QStringLiteral("/api/contabilidad/%1/libro-auxiliar?desde=2026-01-15&hasta=2026-01-15").arg(x.idNegocio);
        const QJsonObject primera = reporte(libro, x);
        QCOMPARE(primera.value(QStringLiteral("total")).toInteger(), 5100);
        QCOMPARE(primera.value(QStringLiteral("page")).toInt(), 1);
        QCOMPARE(primera.value(QStringLiteral("per_page")).toInt(), 5000);
        QCOMPARE(primera.value(QStringLiteral("total_pages")).toInt(), 2);
        const QJsonArray filas = primera.value(QStringLiteral("filas")).toArray();
        QCOMPARE(filas.size(), qsizetype(5000));
        QCOMPARE(primera.value(QStringLiteral("totales")).toObject().value(QStringLiteral("debito")).toDouble(), 1700 * 119.0);
        QCOMPARE(primera.value(QStringLiteral("totales")).toObject().value(QStringLiteral("credito")).toDouble(), 1700 * 119.0);
        QCOMPARE(reporte(libro + QStringLiteral("&page=1&per_page=5000"), x).value(QStringLiteral("filas")).toArray(), filas);
        const QJsonArray resto = reporte(libro + QStringLiteral("&page=2&per_page=5000"), x).value(QStringLiteral("filas")).toArray();
        QCOMPARE(resto.size(), qsizetype(100));
        // By account (cash, tax, income), every sale once in each.
        QCOMPARE(filas.first().toObject().value(QStringLiteral("cuenta")).toString(), QStringLiteral("110505"));
        QCOMPARE(filas.at(1700).toObject().value(QStringLiteral("cuenta")).toString(), QStringLiteral("2408"));
        QCOMPARE(resto.last().toObject().value(QStringLiteral("cuenta")).toString(), QStringLiteral("4135"));
    }

    // A page of the libro auxiliar is read from the days it falls on: pages that start and end
    // inside a day, cross days and cross accounts, over dates written with a "T" and with a space
    // on one day (a space sorts first), are the whole book cut, whatever the page size.
    void libroPorPaginasEntreDias_data()
    {
        QTest::addColumn<int>("porPagina");
        QTest::newRow("7") << 7;
        QTest::newRow("10") << 10;
        QTest::newRow("29") << 29;
    }
    void libroPorPaginasEntreDias()
    {
        QFETCH(int, porPagina);
        const NegocioPrueba x = registrarNegocio(*http_, QStringLiteral("libro-dias-%1").arg(porPagina));
        QVERIFY(x.idNegocio > 0);
        const qint64 sede = srv_->db().valor(QStringLiteral("SELECT MIN(id_sede) FROM sedes WHERE id_negocio = :n"), {{":n", x.idNegocio}}).toLongLong();
        // 40 sales over four days, cash, bank and credit in turn (a credit sale's receivable is an
        // account of its own), three or four lines each.
        for (int i = 0; i < 40; ++i) {
            const QString fecha = QStringLiteral("2026-03-%1%2%3:00:00")
                                      .arg(10 + i % 4)
                                      .arg(i % 5 == 0 ? QLatin1Char(' ') : QLatin1Char('T'))
                                      .arg(8 + (i * 7) % 11, 2, 10, QLatin1Char('0'));
            const char *metodo = i % 3 == 0 ? "Efectivo" : i % 3 == 1 ? "Transferencia" : "Crédito";
            srv_->db().ejecutar(QStringLiteral("INSERT INTO ventas (id_negocio, id_sede, id_usuario, nombre_usuario, numero, codigo_comercial, fecha, tipo_venta, "
                                               "metodo_pago, subtotal, iva, total_bruto, total, propina, creado_en) VALUES (:n, :s, :u, 'Vendedor', :i, :c, :f, :t, :m, "
                                               ":sub, :iva, :tot, :tot, :p, :f)"),
                                {{":n", x.idNegocio}, {":s", sede}, {":u", x.idUsuario}, {":i", i + 1}, {":c", QStringLiteral("VEN-D%1").arg(i + 1)},
                                 {":f", fecha}, {":t", i % 3 == 2 ? QStringLiteral("Crédito") : QStringLiteral("Contado")}, {":m", QString::fromUtf8(metodo)},
                                 {":sub", 10000 * (i + 1)}, {":iva", 1900 * (i + 1)}, {":tot", 11900 * (i + 1) + (i % 4 == 0 ? 500 : 0)},
                                 {":p", i % 4 == 0 ? 500 : 0}});
        }
        const QString libro = QStringLiteral("/api/contabilidad/%1/libro-auxiliar?desde=2026-03-01&hasta=2026-03-31").arg(x.idNegocio);
        const QJsonObject todo = reporte(libro, x);
        const QJsonArray filas = todo.value(QStringLiteral("filas")).toArray();
        QCOMPARE(filas.size(), qsizetype(40 * 3 + 10));
        QJsonArray juntas;
        const int paginas = int((filas.size() + porPagina - 1) / porPagina);
        for (int p = 1; p <= paginas + 1; ++p) {
            const QJsonObject pag = reporte(libro + QStringLiteral("&page=%1&per_page=%2").arg(p).arg(porPagina), x);
            QCOMPARE(pag.value(QStringLiteral("total")).toInteger(), filas.size());
            QCOMPARE(pag.value(QStringLiteral("totales")), todo.value(QStringLiteral("totales")));
            for (const QJsonValue &f : pag.value(QStringLiteral("filas")).toArray())
                juntas.append(f);
        }
        QCOMPARE(juntas, filas);
        // Within an account by date as written: the day's sales at 08:00 with a space before those with a "T".
        const auto fecha = [&](qsizetype k) { return filas.at(k).toObject().value(QStringLiteral("fecha")).toString(); };
        QCOMPARE(fecha(0), QStringLiteral("2026-03-10 08:00:00"));
        for (qsizetype k = 1; k < filas.size(); ++k)
            if (filas.at(k).toObject().value(QStringLiteral("cuenta")) == filas.at(k - 1).toObject().value(QStringLiteral("cuenta")))
                QVERIFY2(fecha(k - 1) <= fecha(k), qPrintable(QStringLiteral("fila %1").arg(k)));
    }

    // Taxes by rate: base plus tax is what was sold (the credit sale included).
    void impuestos()
    {
        const QJsonObject doc = reporte(conPeriodo(QStringLiteral("/api/reportes/impuestos?id_negocio=%1&tipo=iva").arg(a_.idNegocio)), a_);
        QVERIFY(!doc.value(QStringLiteral("filas")).toArray().isEmpty());
        QCOMPARE(total(doc, QStringLiteral("base")) + total(doc, QStringLiteral("impuesto")), 23800.0 + 5950 + 11900 + 119000 + 100000);
    }

    void panelDelMes()
    {
        const QJsonObject panel = reporte(QStringLiteral("/api/dashboard/%1").arg(a_.idNegocio), a_);
        const QJsonObject kpis = panel.value(QStringLiteral("kpis")).toObject();
        const double vendido = 23800.0 + 5950 + 11900 + 119000 + 100000;
        QCOMPARE(kpis.value(QStringLiteral("ventas_hoy")).toDouble(), vendido);
        QCOMPARE(kpis.value(QStringLiteral("ventas_mes")).toDouble(), vendido);
        QCOMPARE(kpis.value(QStringLiteral("ventas_count_mes")).toInt(), 4);
        const QJsonArray dias = panel.value(QStringLiteral("ventas_mes_dias")).toArray();
        QCOMPARE(dias.size(), srv_->hoyNegocio().daysInMonth());
        QCOMPARE(dias.at(srv_->hoyNegocio().day() - 1).toObject().value(QStringLiteral("total")).toDouble(), vendido);
        QCOMPARE(panel.value(QStringLiteral("ultimas_ventas")).toArray().size(), 4);
        const QJsonObject rama = panel.value(QStringLiteral("ingreso_por_rama")).toObject();
        QCOMPARE(rama.value(QStringLiteral("servicio")).toDouble(), 119000.0);
        QCOMPARE(rama.value(QStringLiteral("producto")).toDouble(), vendido - 119000);
        QCOMPARE(panel.value(QStringLiteral("resumen_inventario")).toObject().value(QStringLiteral("en_negativo")).toInt(), 2);
    }

    // What was sold, net of the notes on their own days, before withholdings, adds up to the same
    // in every grouping, and each row's subtotal plus taxes is its total. The 10th holds the three
    // sales (S3 and its annulment cancel out and S3 counts as no sale), the 11th the two notes.
    void ventasNetasDeNotas_data()
    {
        QTest::addColumn<QString>("agrupar");
        QTest::addColumn<QString>("periodo");
        QTest::addColumn<int>("filas");
        QTest::addColumn<QList<double>>("cifras");   // subtotal, taxes, total; sales made (-1: the grouping has no count)
        const QList<double> ambos{1015000, 192850, 1207850}, dia10{1020000, 193800, 1213800}, dia11{-5000, -950, -5950};
        struct Caso {
            const char *agrupar;
            int filas[3];   // both days, the 10th, the 11th
            bool cuenta;
        };
        // Rice (net one bag), the consultancy and the debit note's charge; the voided panela nets
        // to nothing and is not listed.
        const Caso casos[] = {{"periodo", {2, 1, 1}, true},  {"producto", {3, 2, 2}, false}, {"rama", {3, 2, 2}, false},
                              {"cliente", {2, 2, 1}, true},  {"metodo", {2, 2, 1}, true},     {"vendedor", {1, 1, 1}, true},
                              {"sede", {1, 1, 1}, true},     {"general", {6, 4, 2}, false}};
        for (const Caso &k : casos)
            for (int i = 0; i < 3; ++i) {
                QList<double> c = i == 0 ? ambos : i == 1 ? dia10 : dia11;
                c << (k.cuenta ? (i == 2 ? 0 : 2) : -1);
                QTest::addRow("%s %s", k.agrupar, i == 0 ? "10-11" : i == 1 ? "10" : "11")
                    << k.agrupar << (i == 0 ? periodoNotas(10, 11) : i == 1 ? periodoNotas(10, 10) : periodoNotas(11, 11)) << k.filas[i] << c;
            }
    }
    void ventasNetasDeNotas()
    {
        QFETCH(QString, agrupar);
        QFETCH(QString, periodo);
        QFETCH(int, filas);
        QFETCH(QList<double>, cifras);
        sembrarNotas();
        alDia(notas_, 3, 11);   // a token of the notes' day
        const QJsonObject doc = reporte(QStringLiteral("/api/reportes/ventas?id_negocio=%1&agrupar=%2").arg(notas_.idNegocio).arg(agrupar) + periodo, notas_);
        const QJsonArray f = doc.value(QStringLiteral("filas")).toArray();
        QCOMPARE(f.size(), filas);
        QCOMPARE(total(doc, QStringLiteral("subtotal")), cifras.at(0));
        QCOMPARE(total(doc, QStringLiteral("impuestos")), cifras.at(1));
        QCOMPARE(total(doc), cifras.at(2));
        if (cifras.at(3) >= 0)
            QCOMPARE(total(doc, QStringLiteral("ventas")), cifras.at(3));
        for (const QJsonValue &x : f) {
            const QJsonObject r = x.toObject();
            QCOMPARE(redondo(r.value(QStringLiteral("subtotal")).toDouble() + r.value(QStringLiteral("impuestos")).toDouble()),
                     r.value(QStringLiteral("total")).toDouble());
        }
        // The total says its base.
        bool rotulado = false;
        for (const QJsonValue &c : doc.value(QStringLiteral("columnas")).toArray())
            if (c.toObject().value(QStringLiteral("clave")).toString() == QStringLiteral("total"))
                rotulado = c.toObject().value(QStringLiteral("etiqueta")).toString().contains(QStringLiteral("antes de retenciones"));
        QVERIFY(rotulado);
    }

private:
    // A sale annulled in full after a debit note charged it is no sale, but the charge was made:
    // every grouping, the panel and the day's figures keep it. The same day: S1, a bag of rice
    // (11.900) in cash; S2, two bags (23.800) in cash, a debit note of 5.950 on it, then S2 annulled.
    NegocioPrueba cargo_;
    void sembrarAnuladaConCargo()
    {
        if (cargo_.idNegocio)
            return;
        cargo_ = registrarNegocio(*http_, QStringLiteral("reportescargo"));
        QVERIFY(abrirCaja(*http_, cargo_, 100000) > 0);
        const qint64 arroz = sembrarProducto(*http_, cargo_, cuerpoProducto(QStringLiteral("Arroz"), 11900, {{QStringLiteral("stock_inicial"), 10}}));
        QCOMPARE(registrarVenta(*http_, cargo_, cuerpoVenta(cargo_, {lineaProducto(arroz, 1, 11900)})).status, 201);
        const RespuestaHttp s2 = registrarVenta(*http_, cargo_, cuerpoVenta(cargo_, {lineaProducto(arroz, 2, 23800)}));
        QCOMPARE(s2.status, 201);
        const qint64 venta = s2.json.value(QStringLiteral("id_venta")).toInteger();
        QCOMPARE(http_->post(QStringLiteral("/api/notas-debito/crear"),
                             {{"id_negocio", cargo_.idNegocio}, {"id_venta", venta}, {"motivo_codigo", "2"}, {"metodo_cobro", "efectivo"},
                              {"items", QJsonArray{QJsonObject{{"concepto", "Envío"}, {"cantidad", 1}, {"valor_total", 5950}, {"iva_rate", 0.19}}}}},
                             cargo_.access, claveNueva()).status, 201);
        QCOMPARE(http_->post(QStringLiteral("/api/notas-credito/crear"),
                             {{"id_negocio", cargo_.idNegocio}, {"id_venta", venta}, {"tipo", "total"}, {"motivo_codigo", "2"},
                              {"items", QJsonArray{QJsonObject{{"tipo_item", "producto"}, {"id_producto", arroz}, {"cantidad", 2}}}}},
                             cargo_.access, claveNueva()).status, 201);
    }
private slots:
    void anuladaConCargo_data()
    {
        QTest::addColumn<QString>("agrupar");
        QTest::addColumn<bool>("cuenta");   // the grouping counts sales
        for (const char *g : {"periodo", "cliente", "metodo", "vendedor", "sede"})
            QTest::newRow(g) << QString::fromLatin1(g) << true;
        for (const char *g : {"producto", "rama", "general"})
            QTest::newRow(g) << QString::fromLatin1(g) << false;
    }
    void anuladaConCargo()
    {
        QFETCH(QString, agrupar);
        QFETCH(bool, cuenta);
        sembrarAnuladaConCargo();
        const QJsonObject doc = reporte(conPeriodo(QStringLiteral("/api/reportes/ventas?id_negocio=%1&agrupar=%2").arg(cargo_.idNegocio).arg(agrupar)), cargo_);
        QCOMPARE(total(doc), 11900.0 + 5950);
        QCOMPARE(total(doc, QStringLiteral("impuestos")), 1900.0 + 950);
        if (cuenta)
            QCOMPARE(total(doc, QStringLiteral("ventas")), 1.0);
        const QJsonObject panel = reporte(QStringLiteral("/api/dashboard/%1").arg(cargo_.idNegocio), cargo_);
        QCOMPARE(panel.value(QStringLiteral("kpis")).toObject().value(QStringLiteral("ventas_hoy")).toDouble(), 11900.0 + 5950);
        QCOMPARE(panel.value(QStringLiteral("kpis")).toObject().value(QStringLiteral("ventas_count_mes")).toInt(), 1);
        const QJsonObject hoy = reporte(QStringLiteral("/api/ventas/historial/%1?page=1").arg(cargo_.idNegocio), cargo_)
                                    .value(QStringLiteral("resumen_hoy")).toObject();
        QCOMPARE(hoy.value(QStringLiteral("total")).toDouble(), 11900.0 + 5950);
        QCOMPARE(hoy.value(QStringLiteral("cantidad")).toInt(), 1);
    }

private:
    // Sales taken back by credit notes on three days of March 2026. The 20th: S1, a bag of rice
    // (11.900), credited in full the same day, the day's only documents. The 21st: S2, two bags
    // (23.800); S3, a bag credited in full the same day. The 22nd: S2 credited in full.
    NegocioPrueba dias_;
    void sembrarDias()
    {
        if (dias_.idNegocio)
            return;
        srv_->servidor().servicios().reloj.fijar(QDateTime(QDate(2026, 3, 20), QTime(15, 0), Qt::UTC));
        dias_ = registrarNegocio(*http_, QStringLiteral("reportesdias"));
        const qint64 arroz = sembrarProducto(*http_, dias_, cuerpoProducto(QStringLiteral("Arroz"), 11900, {{QStringLiteral("stock_inicial"), 10}}));
        const auto vender = [&](double bolsas) {
            const RespuestaHttp r = registrarVenta(*http_, dias_, cuerpoVenta(dias_, {lineaProducto(arroz, bolsas, 11900 * bolsas)}));
            [&] { QCOMPARE(r.status, 201); }();
            return r.json.value(QStringLiteral("id_venta")).toInteger();
        };
        const auto acreditar = [&](qint64 venta, double bolsas) {
            const RespuestaHttp r = http_->post(QStringLiteral("/api/notas-credito/crear"),
                                                {{"id_negocio", dias_.idNegocio}, {"id_venta", venta}, {"tipo", "total"}, {"motivo_codigo", "2"},
                                                 {"items", QJsonArray{QJsonObject{{"tipo_item", "producto"}, {"id_producto", arroz}, {"cantidad", bolsas}}}}},
                                                dias_.access, claveNueva());
            [&] { QCOMPARE(r.status, 201); }();
        };
        QVERIFY(abrirCaja(*http_, dias_, 100000) > 0);
        acreditar(vender(1), 1);
        alDia(dias_, 3, 21);
        QVERIFY(abrirCaja(*http_, dias_, 100000) > 0);
        const qint64 s2 = vender(2);
        acreditar(vender(1), 1);
        alDia(dias_, 3, 22);
        QVERIFY(abrirCaja(*http_, dias_, 100000) > 0);
        acreditar(s2, 2);
    }
private slots:
    // By day: a day whose sales were all taken back that same day has no row; a sale taken back on
    // a later day counts on its own day and the note on its day, as no sale.
    void ventasPorDiaConAnulaciones_data()
    {
        QTest::addColumn<int>("desde");
        QTest::addColumn<int>("hasta");
        QTest::addColumn<QStringList>("filas");   // "day sales total" of each row
        QTest::newRow("los tres días") << 20 << 22 << QStringList{"2026-03-21 1 23800", "2026-03-22 0 -23800"};
        QTest::newRow("el día anulado") << 20 << 20 << QStringList{};
        QTest::newRow("el día de S2") << 21 << 21 << QStringList{"2026-03-21 1 23800"};
        QTest::newRow("el día de la nota") << 22 << 22 << QStringList{"2026-03-22 0 -23800"};
    }
    void ventasPorDiaConAnulaciones()
    {
        QFETCH(int, desde);
        QFETCH(int, hasta);
        QFETCH(QStringList, filas);
        sembrarDias();
        alDia(dias_, 3, 22);
        const QJsonObject doc = reporte(QStringLiteral("/api/reportes/ventas?id_negocio=%1&agrupar=periodo&desde=2026-03-%2&hasta=2026-03-%3")
                                            .arg(dias_.idNegocio).arg(desde).arg(hasta),
                                        dias_);
        QStringList leidas;
        for (const QJsonValue &x : doc.value(QStringLiteral("filas")).toArray()) {
            const QJsonObject f = x.toObject();
            QCOMPARE(f.value(QStringLiteral("dia")), f.value(QStringLiteral("grupo")));
            leidas << QStringLiteral("%1 %2 %3").arg(f.value(QStringLiteral("dia")).toString()).arg(f.value(QStringLiteral("ventas")).toInteger())
                          .arg(f.value(QStringLiteral("total")).toDouble());
        }
        QCOMPARE(leidas, filas);
        QCOMPARE(doc.value(QStringLiteral("totales")).toObject().isEmpty(), filas.isEmpty());
    }

    // The drill-down of a row adds up to the row: the documents of a day, of a customer, the lines
    // of an item (the sale and the note that credited part of it).
    void detalleNetoDeNotas_data()
    {
        QTest::addColumn<QString>("consulta");
        QTest::addColumn<int>("filas");
        QTest::addColumn<double>("total");
        QTest::newRow("el día de las notas") << "dia=2026-03-11" << 2 << -5950.0;
        QTest::newRow("el método de la venta con notas") << "metodo=Datáfono" << 3 << 23800.0 - 11900 + 5950;
        QTest::newRow("el cliente que retiene") << "id_cliente=CLIENTE" << 1 << 1190000.0;
        QTest::newRow("el arroz") << "id_producto=ARROZ" << 2 << 11900.0;
    }
    void detalleNetoDeNotas()
    {
        QFETCH(QString, consulta);
        QFETCH(int, filas);
        QFETCH(double, total);
        sembrarNotas();
        alDia(notas_, 3, 11);   // a token of the notes' day
        consulta.replace(QStringLiteral("CLIENTE"), clienteNotas_).replace(QStringLiteral("ARROZ"), arrozNotas_);
        const QJsonObject doc = reporte(QStringLiteral("/api/reportes/ventas/detalle?id_negocio=%1").arg(notas_.idNegocio) + periodoNotas(10, 11)
                                            + '&' + QString::fromUtf8(QUrl::toPercentEncoding(consulta, "=")), notas_);
        QCOMPARE(doc.value(QStringLiteral("filas")).toArray().size(), filas);
        QCOMPARE(PruebaReportes::total(doc), total);
    }

    // The IVA the sales generated is net of the notes, each on its own day, and equals the tax
    // the accounting export posts for the same period; the home panel and the sales history's day
    // figures are the sales report's, on the same base.
    void cifrasNetasFueraDelReporte()
    {
        sembrarNotas();
        alDia(notas_, 3, 11);   // a token of the notes' day
        for (const auto &[desde, hasta] : {std::pair{10, 11}, std::pair{10, 10}, std::pair{11, 11}}) {
            const QString periodo = periodoNotas(desde, hasta);
            const QJsonObject iva = reporte(QStringLiteral("/api/reportes/impuestos?id_negocio=%1&tipo=iva").arg(notas_.idNegocio) + periodo, notas_);
            const QJsonObject ventas = reporte(QStringLiteral("/api/reportes/ventas?id_negocio=%1&agrupar=periodo").arg(notas_.idNegocio) + periodo, notas_);
            QCOMPARE(total(iva, QStringLiteral("impuesto")), total(ventas, QStringLiteral("impuestos")));
            QCOMPARE(total(iva, QStringLiteral("base")), total(ventas, QStringLiteral("subtotal")));
            const QMap<QString, double> contable = netoContable(notas_, QStringLiteral("libro-auxiliar"), diaNotas(desde), diaNotas(hasta));
            QCOMPARE(-contable.value(QStringLiteral("2408")), total(iva, QStringLiteral("impuesto")));
            QCOMPARE(-contable.value(QStringLiteral("4135")), total(ventas, QStringLiteral("subtotal")));
        }
        // Both days: one 19 % row, the six lines of the three sales and three notes.
        const QJsonObject iva = reporte(QStringLiteral("/api/reportes/impuestos?id_negocio=%1&tipo=iva").arg(notas_.idNegocio) + periodoNotas(10, 11), notas_);
        QCOMPARE(iva.value(QStringLiteral("filas")).toArray().size(), 1);
        QCOMPARE(iva.value(QStringLiteral("filas")).toArray().first().toObject().value(QStringLiteral("lineas")).toInt(), 6);
        QCOMPARE(total(iva, QStringLiteral("impuesto")), 192850.0);

        // Today is the 11th: today the notes, the month both days.
        const QJsonObject panel = reporte(QStringLiteral("/api/dashboard/%1").arg(notas_.idNegocio), notas_);
        const QJsonObject kpis = panel.value(QStringLiteral("kpis")).toObject();
        QCOMPARE(kpis.value(QStringLiteral("ventas_hoy")).toDouble(), -5950.0);
        QCOMPARE(kpis.value(QStringLiteral("ventas_mes")).toDouble(), 1207850.0);
        QCOMPARE(kpis.value(QStringLiteral("ventas_count_mes")).toInt(), 2);
        const QJsonArray dias = panel.value(QStringLiteral("ventas_mes_dias")).toArray();
        QCOMPARE(dias.at(9).toObject().value(QStringLiteral("total")).toDouble(), 1213800.0);
        QCOMPARE(dias.at(9).toObject().value(QStringLiteral("count")).toInt(), 2);
        QCOMPARE(dias.at(10).toObject().value(QStringLiteral("count")).toInt(), 0);
        // By line of business: the rice left (the panela voided), the consultancy; the debit
        // note's charge belongs to neither.
        const QJsonObject rama = panel.value(QStringLiteral("ingreso_por_rama")).toObject();
        QCOMPARE(rama.value(QStringLiteral("producto")).toDouble(), 11900.0);
        QCOMPARE(rama.value(QStringLiteral("servicio")).toDouble(), 1190000.0);
        const QJsonObject hoy = reporte(QStringLiteral("/api/ventas/historial/%1?page=1").arg(notas_.idNegocio), notas_)
                                    .value(QStringLiteral("resumen_hoy")).toObject();
        QCOMPARE(hoy.value(QStringLiteral("total")).toDouble(), -5950.0);
        QCOMPARE(hoy.value(QStringLiteral("cantidad")).toInt(), 0);
        alDia(notas_, 3, 10);
        const QJsonObject ayer = reporte(QStringLiteral("/api/ventas/historial/%1?page=1").arg(notas_.idNegocio), notas_)
                                     .value(QStringLiteral("resumen_hoy")).toObject();
        QCOMPARE(ayer.value(QStringLiteral("total")).toDouble(), 1213800.0);
        QCOMPARE(ayer.value(QStringLiteral("cantidad")).toInt(), 2);
    }

private:
    // Several rates, products and kinds of document on two days of April 2026. The 14th: S1 by
    // card, 2 bags of rice (23.800, IVA 19 %), a litre of milk (10.500, IVA 5 %) and 3 dozen eggs
    // (15.000, no IVA); S2 in cash, a litre of milk and a meal (10.800, consumption tax 8 %); S3
    // in cash, a block of panela (5.950, IVA 19 %), credited in full the same day. The 15th: a
    // bag of rice, the milk and a dozen eggs of S1 credited, and a debit note of 5.950 on S2.
    NegocioPrueba tarifas_;
    qint64 sedeTarifas_ = 0;
    void sembrarTarifas()
    {
        if (tarifas_.idNegocio)
            return;
        srv_->servidor().servicios().reloj.fijar(QDateTime(QDate(2026, 4, 14), QTime(15, 0), Qt::UTC));
        tarifas_ = registrarNegocio(*http_, QStringLiteral("reportestarifas"));
        sedeTarifas_ = srv_->db().valor(QStringLiteral("SELECT MIN(id_sede) FROM sedes WHERE id_negocio = :n"), {{":n", tarifas_.idNegocio}}).toLongLong();
        QVERIFY(abrirCaja(*http_, tarifas_, 100000) > 0);
        const auto producto = [&](const char *nombre, double precio, double tarifa, int tributo) {
            return sembrarProducto(*http_, tarifas_, cuerpoProducto(QString::fromUtf8(nombre), precio,
                                                                    {{QStringLiteral("stock_inicial"), 20}, {QStringLiteral("iva_rate"), tarifa},
                                                                     {QStringLiteral("tribute_id"), tributo}}));
        };
        const qint64 arroz = producto("Arroz", 11900, 0.19, 1), leche = producto("Leche", 10500, 0.05, 1), huevos = producto("Huevos", 5000, 0, 1);
        const qint64 comida = producto("Comida", 10800, 0.08, 4), panela = producto("Panela", 5950, 0.19, 1);
        const auto vender = [&](const QJsonArray &lineas, const char *metodo) {
            const RespuestaHttp r = registrarVenta(*http_, tarifas_, cuerpoVenta(tarifas_, lineas, {{QStringLiteral("metodo_pago"), metodo}}));
            [&] { QCOMPARE(r.status, 201); }();
            return r.json.value(QStringLiteral("id_venta")).toInteger();
        };
        const auto nota = [&](const QString &ruta, const QJsonObject &cuerpo) {
            const RespuestaHttp r = http_->post(ruta, cuerpo, tarifas_.access, claveNueva());
            if (r.status != 201)
                qWarning() << r.cuerpo;
            [&] { QCOMPARE(r.status, 201); }();
        };
        const auto acreditar = [&](qint64 venta, const char *tipo, const QList<std::pair<qint64, double>> &items) {
            QJsonArray a;
            for (const auto &[id, cantidad] : items)
                a.append(QJsonObject{{"tipo_item", "producto"}, {"id_producto", id}, {"cantidad", cantidad}});
            nota(QStringLiteral("/api/notas-credito/crear"),
                 {{"id_negocio", tarifas_.idNegocio}, {"id_venta", venta}, {"tipo", tipo}, {"motivo_codigo", "1"}, {"items", a}});
        };
        const qint64 s1 = vender({lineaProducto(arroz, 2, 23800), lineaProducto(leche, 1, 10500), lineaProducto(huevos, 3, 15000)}, "Datáfono");
        const qint64 s2 = vender({lineaProducto(leche, 1, 10500), lineaProducto(comida, 1, 10800)}, "Efectivo");
        acreditar(vender({lineaProducto(panela, 1, 5950)}, "Efectivo"), "total", {{panela, 1}});
        alDia(tarifas_, 4, 15);
        acreditar(s1, "parcial", {{arroz, 1}, {leche, 1}, {huevos, 1}});
        nota(QStringLiteral("/api/notas-debito/crear"),
             {{"id_negocio", tarifas_.idNegocio}, {"id_venta", s2}, {"motivo_codigo", "2"}, {"metodo_cobro", "no_efectivo"},
              {"items", QJsonArray{QJsonObject{{"concepto", "Envío"}, {"cantidad", 1}, {"valor_total", 5950}, {"tributo", "IVA"}, {"iva_rate", 0.19}}}}});
    }
private slots:
    // By item, by line of business and by rate, each row net of the notes on their own days: an
    // item taken back in full is not listed, the debit note's charge is a row of its own, and a
    // rate counts every line of the sales and notes at it.
    void cifrasPorItemYTarifa_data()
    {
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<QString>("periodo");
        QTest::addColumn<QStringList>("filas");   // item or tax, rate or quantity, lines, base, tax and total of each row
        const QString item = QStringLiteral("ventas?agrupar=producto"), rama = QStringLiteral("ventas?agrupar=rama"), iva = QStringLiteral("impuestos?tipo=iva");
        QTest::newRow("ítems, los dos días") << item << "14-15"
                                             << QStringList{"Arroz 1 - 10000 1900 11900", "Comida 1 - 10000 800 10800", "Leche 1 - 10000 500 10500",
                                                            "Huevos 2 - 10000 0 10000", "Cargos de notas débito 1 - 5000 950 5950"};
        QTest::newRow("ítems de la sede, los dos días") << item + QStringLiteral("&id_sede=SEDE") << "14-15"
                                                        << QStringList{"Arroz 1 - 10000 1900 11900", "Comida 1 - 10000 800 10800", "Leche 1 - 10000 500 10500",
                                                                       "Huevos 2 - 10000 0 10000", "Cargos de notas débito 1 - 5000 950 5950"};
        QTest::newRow("ítems, el día de las ventas") << item << "14-14"
                                                     << QStringList{"Arroz 2 - 20000 3800 23800", "Leche 2 - 20000 1000 21000",
                                                                    "Huevos 3 - 15000 0 15000", "Comida 1 - 10000 800 10800"};
        QTest::newRow("ítems, el día de las notas") << item << "15-15"
                                                    << QStringList{"Cargos de notas débito 1 - 5000 950 5950", "Huevos -1 - -5000 0 -5000",
                                                                   "Leche -1 - -10000 -500 -10500", "Arroz -1 - -10000 -1900 -11900"};
        QTest::newRow("ramas, los dos días") << rama << "14-15"
                                             << QStringList{"Cargos de notas débito 1 - 5000 950 5950", "Productos 5 - 40000 3200 43200"};
        QTest::newRow("tarifas, los dos días") << iva << "14-15"
                                               << QStringList{"IVA generado 19 5 15000 2850 -", "IVA generado 5 3 10000 500 -",
                                                              "IVA generado 0 2 10000 0 -", "Impuesto al consumo 8 1 10000 800 -"};
        QTest::newRow("tarifas, el día de las ventas") << iva << "14-14"
                                                       << QStringList{"IVA generado 19 3 20000 3800 -", "IVA generado 5 2 20000 1000 -",
                                                                      "IVA generado 0 1 15000 0 -", "Impuesto al consumo 8 1 10000 800 -"};
        QTest::newRow("tarifas, el día de las notas") << iva << "15-15"
                                                      << QStringList{"IVA generado 19 2 -5000 -950 -", "IVA generado 5 1 -10000 -500 -",
                                                                     "IVA generado 0 1 -5000 0 -"};
    }
    void cifrasPorItemYTarifa()
    {
        QFETCH(QString, ruta);
        QFETCH(QString, periodo);
        QFETCH(QStringList, filas);
        sembrarTarifas();
        alDia(tarifas_, 4, 15);
        ruta.replace(QStringLiteral("SEDE"), QString::number(sedeTarifas_));
        const QJsonObject doc = reporte(QStringLiteral("/api/reportes/%1&id_negocio=%2&desde=2026-04-%3&hasta=2026-04-%4")
                                            .arg(ruta).arg(tarifas_.idNegocio).arg(periodo.section(QLatin1Char('-'), 0, 0), periodo.section(QLatin1Char('-'), 1, 1)),
                                        tarifas_);
        QStringList leidas;
        const auto texto = [](const QJsonValue &v) { return v.isUndefined() ? QStringLiteral("-") : QString::number(v.toDouble(), 'g', 12); };
        for (const QJsonValue &x : doc.value(QStringLiteral("filas")).toArray()) {
            const QJsonObject f = x.toObject();
            const bool porTarifa = f.contains(QStringLiteral("concepto"));
            leidas << QStringLiteral("%1 %2 %3 %4 %5 %6")
                          .arg(f.value(porTarifa ? QStringLiteral("concepto") : QStringLiteral("item")).toString(),
                               texto(f.value(porTarifa ? QStringLiteral("tarifa") : QStringLiteral("cantidad"))), texto(f.value(QStringLiteral("lineas"))),
                               texto(f.value(porTarifa ? QStringLiteral("base") : QStringLiteral("subtotal"))),
                               texto(f.value(porTarifa ? QStringLiteral("impuesto") : QStringLiteral("impuestos"))), texto(f.value(QStringLiteral("total"))));
        }
        QCOMPARE(leidas, filas);
    }

    // The panel counts the open service orders and those scheduled for today in the modes that
    // have them, and sends no such block in the others.
    void panelOrdenesDeServicio_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<bool>("conOrdenes");
        QTest::newRow("servicios") << "servicios" << true;
        QTest::newRow("comercio y servicios") << "comercio_servicios" << true;
        QTest::newRow("comercio") << "comercio" << false;
        QTest::newRow("restaurante") << "restaurante" << false;
    }
    void panelOrdenesDeServicio()
    {
        QFETCH(QString, modo);
        QFETCH(bool, conOrdenes);
        static int negocios = 0;
        const NegocioPrueba x = registrarNegocio(*http_, QStringLiteral("reportesos%1").arg(++negocios), modo);
        QVERIFY(x.idNegocio > 0);
        const QString hoy = srv_->hoyNegocio().toString(Qt::ISODate);
        const QString manana = srv_->hoyNegocio().addDays(1).toString(Qt::ISODate);
        const qint64 cliente = sembrarCliente(*http_, x, QStringLiteral("900444%1").arg(negocios, 3, 10, QLatin1Char('0')));
        int numero = 0;
        for (const auto &[estado, programada] : {std::pair{"programada", hoy}, std::pair{"en_proceso", manana}, std::pair{"ejecutada", QString()},
                                                 std::pair{"facturada", hoy}, std::pair{"anulada", hoy}}) {
            ++numero;
            srv_->db().ejecutar(QStringLiteral("INSERT INTO ordenes_servicio (id_negocio, numero, codigo_comercial, estado, id_usuario, id_cliente, "
                                               "nombre_cliente, fecha, fecha_programada, creado_en, actualizado_en) VALUES (:n, :num, :cod, :e, :u, :c, '', "
                                               ":f, :fp, :f2, :f3)"),
                                {{":n", x.idNegocio}, {":c", cliente}, {":num", numero}, {":cod", QStringLiteral("OS-%1").arg(numero)}, {":e", QString::fromLatin1(estado)},
                                 {":u", x.idUsuario}, {":f", hoy + QStringLiteral("T08:00:00")},
                                 {":fp", programada.isEmpty() ? QVariant() : QVariant(programada + QStringLiteral("T10:00:00"))},
                                 {":f2", hoy}, {":f3", hoy}});
        }
        const QJsonObject panel = reporte(QStringLiteral("/api/dashboard/%1").arg(x.idNegocio), x);
        QCOMPARE(panel.contains(QStringLiteral("servicios")), conOrdenes);
        if (conOrdenes) {
            const QJsonObject sv = panel.value(QStringLiteral("servicios")).toObject();
            QCOMPARE(sv.value(QStringLiteral("ordenes_abiertas")).toInt(), 3);   // before invoicing, not voided
            QCOMPARE(sv.value(QStringLiteral("agendadas_hoy")).toInt(), 2);      // today's, the voided one out
            // A user who may not see the orders gets no such block.
            const NegocioPrueba cajero = crearUsuarioConRol(*srv_, *http_, x, QStringLiteral("cajero_os%1").arg(negocios), QStringLiteral("Cajero"),
                                                            {{QStringLiteral("VENTAS"), QJsonArray{QStringLiteral("ver")}}});
            QVERIFY(!reporte(QStringLiteral("/api/dashboard/%1").arg(x.idNegocio), cajero).contains(QStringLiteral("servicios")));
        }
    }

    // A user without the sections gets the panel without their figures, and no report or log.
    void derechos()
    {
        const NegocioPrueba mesero = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("mesero_rep"), QStringLiteral("Mesero"),
                                                        {{QStringLiteral("CLIENTES"), QJsonArray{QStringLiteral("ver")}}});
        const QJsonObject panel = reporte(QStringLiteral("/api/dashboard/%1").arg(a_.idNegocio), mesero);
        QVERIFY(!panel.contains(QStringLiteral("ventas_mes_dias")));
        QVERIFY(!panel.contains(QStringLiteral("cxc_proximas")));
        QCOMPARE(panel.value(QStringLiteral("kpis")).toObject().value(QStringLiteral("ventas_mes")).toDouble(), 0.0);
        QCOMPARE(http_->get(QStringLiteral("/api/reportes/ventas?id_negocio=%1").arg(a_.idNegocio), mesero.access).status, 403);
        QCOMPARE(http_->get(QStringLiteral("/api/auditoria/%1").arg(a_.idNegocio), mesero.access).status, 403);
        // Another business's figures are not reachable.
        QCOMPARE(http_->get(QStringLiteral("/api/reportes/ventas?id_negocio=%1").arg(a_.idNegocio), b_.access).status, 403);
        QCOMPARE(http_->get(QStringLiteral("/api/dashboard/%1").arg(a_.idNegocio), b_.access).status, 403);
        QCOMPARE(http_->get(QStringLiteral("/api/auditoria/%1").arg(a_.idNegocio), b_.access).status, 403);
    }

    void consultasInvalidas_data()
    {
        QTest::addColumn<QString>("ruta");
        QTest::newRow("agrupación desconocida") << "/api/reportes/ventas?id_negocio=%1&agrupar=semana";
        QTest::newRow("fecha que no es fecha") << "/api/reportes/ventas?id_negocio=%1&desde=2025-13-01";
        QTest::newRow("período al revés") << "/api/reportes/caja?id_negocio=%1&desde=2025-02-01&hasta=2025-01-01";
        QTest::newRow("detalle sin fila") << "/api/reportes/ventas/detalle?id_negocio=%1";
        QTest::newRow("id que no es id") << "/api/reportes/ventas/detalle?id_negocio=%1&id_cliente=x";
        QTest::newRow("tipo de inventario") << "/api/reportes/inventario?id_negocio=%1&tipo=otro";
        QTest::newRow("sede ajena") << "/api/reportes/ventas?id_negocio=%1&id_sede=abc";
        QTest::newRow("agrupación de compras") << "/api/reportes/compras?id_negocio=%1&agrupar=producto";
        QTest::newRow("detalle de compras sin fila") << "/api/reportes/compras/detalle?id_negocio=%1";
        QTest::newRow("proveedor que no es id") << "/api/reportes/compras/detalle?id_negocio=%1&id_proveedor=x";
        QTest::newRow("agrupación de soportes") << "/api/reportes/documentos-soporte?id_negocio=%1&agrupar=periodo";
        QTest::newRow("tipo de cartera") << "/api/reportes/cartera?id_negocio=%1&tipo=otra";
    }
    void consultasInvalidas()
    {
        QFETCH(QString, ruta);
        const RespuestaHttp r = http_->get(ruta.arg(a_.idNegocio), a_.access);
        QCOMPARE(r.status, 400);
        QVERIFY(!mensajeDe(r).isEmpty());
    }

    // The log: newest first, by action and entity, by text, and paged fifty at a time.
    void auditoria()
    {
        const auto pagina = [&](const QString &consulta) {
            return reporte(QStringLiteral("/api/auditoria/%1?page=1&per_page=50%2").arg(a_.idNegocio).arg(consulta), a_);
        };
        const QJsonObject ventas = pagina(QStringLiteral("&accion=CREAR&entidad=VENTA"));
        QCOMPARE(ventas.value(QStringLiteral("total")).toInt(), 4);
        QCOMPARE(ventas.value(QStringLiteral("total_es_minimo")).toBool(), false);
        const QJsonArray movs = ventas.value(QStringLiteral("movimientos")).toArray();
        QCOMPARE(movs.size(), 4);
        QVERIFY(movs.first().toObject().value(QStringLiteral("fecha")).toString() >= movs.last().toObject().value(QStringLiteral("fecha")).toString());
        QVERIFY(!movs.first().toObject().value(QStringLiteral("usuario_nombre")).toString().isEmpty());
        // Text matches the user or the description; "%" is a letter like any other.
        QCOMPARE(pagina(QStringLiteral("&search=%25%25")).value(QStringLiteral("total")).toInt(), 0);
        QVERIFY(pagina(QStringLiteral("&search=") + a_.username.left(6)).value(QStringLiteral("total")).toInt() > 0);
        // A log past the count's cap gives a lower bound and still pages on.
        srv_->db().ejecutar(QStringLiteral("INSERT INTO auditoria (id_negocio, id_usuario, usuario, accion, entidad, fecha) "
                                           "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1100) "
                                           "SELECT :n, NULL, '', 'EDITAR', 'PRODUCTO', '2020-01-01T00:00:00' FROM n"),
                            {{":n", a_.idNegocio}});
        const QJsonObject mucho = pagina(QStringLiteral("&accion=EDITAR&entidad=PRODUCTO"));
        QCOMPARE(mucho.value(QStringLiteral("total_es_minimo")).toBool(), true);
        QCOMPARE(mucho.value(QStringLiteral("total")).toInt(), 1000);
        QCOMPARE(mucho.value(QStringLiteral("total_pages")).toInt(), 21);
        QVERIFY(!mucho.value(QStringLiteral("movimientos")).toArray().first().toObject().contains(QStringLiteral("descripcion")));
    }

    // Every grouping of the purchases adds up to the same figures; rows keep their drill-down key.
    void comprasPorAgrupacion_data()
    {
        QTest::addColumn<QString>("agrupar");
        QTest::addColumn<int>("filas");
        QTest::addColumn<QString>("claveFila");
        QTest::newRow("por día") << "periodo" << 1 << "dia";
        QTest::newRow("por proveedor") << "proveedor" << 2 << "id_proveedor";
        QTest::newRow("por sede") << "sede" << 1 << "id_sede";
        QTest::newRow("general") << "general" << 2 << "codigo";
    }
    void comprasPorAgrupacion()
    {
        QFETCH(QString, agrupar);
        QFETCH(int, filas);
        QFETCH(QString, claveFila);
        sembrarCompras();
        const QJsonObject doc = reporte(conPeriodo(QStringLiteral("/api/reportes/compras?id_negocio=%1&agrupar=%2").arg(a_.idNegocio).arg(agrupar)), a_);
        QCOMPARE(doc.value(QStringLiteral("titulo")).toString(), QStringLiteral("Compras"));
        const QJsonArray f = doc.value(QStringLiteral("filas")).toArray();
        QCOMPARE(f.size(), filas);
        QCOMPARE(total(doc, QStringLiteral("subtotal")), 70000.0);
        QCOMPARE(total(doc, QStringLiteral("iva")), 3800.0);
        QCOMPARE(total(doc), 73800.0);
        for (const QJsonValue &x : f)
            QVERIFY2(x.toObject().contains(claveFila), qPrintable(claveFila));
        // Another business sees none of them.
        QVERIFY(reporte(QStringLiteral("/api/reportes/compras?id_negocio=%1&agrupar=%2").arg(b_.idNegocio).arg(agrupar), b_)
                    .value(QStringLiteral("filas")).toArray().isEmpty());
    }

    // A row's drill-down lists exactly the purchases behind it.
    void detalleDeCompras_data()
    {
        QTest::addColumn<QString>("consulta");
        QTest::addColumn<int>("filas");
        QTest::addColumn<double>("total");
        QTest::newRow("un día") << "dia=HOY" << 2 << 73800.0;
        QTest::newRow("un proveedor") << "id_proveedor=P1" << 1 << 23800.0;
        QTest::newRow("otro proveedor") << "id_proveedor=P2" << 1 << 50000.0;
        QTest::newRow("un día sin compras") << "dia=2000-01-01" << 0 << 0.0;
    }
    void detalleDeCompras()
    {
        QFETCH(QString, consulta);
        QFETCH(int, filas);
        QFETCH(double, total);
        sembrarCompras();
        consulta.replace(QStringLiteral("P1"), QString::number(proveedor1_)).replace(QStringLiteral("P2"), QString::number(proveedor2_))
            .replace(QStringLiteral("HOY"), hoy());
        const QJsonObject doc = reporte(conPeriodo(QStringLiteral("/api/reportes/compras/detalle?id_negocio=%1").arg(a_.idNegocio)) + '&' + consulta, a_);
        QCOMPARE(doc.value(QStringLiteral("titulo")).toString(), QStringLiteral("Detalle de compras"));
        QCOMPARE(doc.value(QStringLiteral("filas")).toArray().size(), filas);
        QCOMPARE(PruebaReportes::total(doc), total);
    }

    // What the business owes: the credit purchase less its payment and the support document on
    // credit; the amount, less what was paid, is what is still owed. The panel shows the same.
    void cuentasPorPagar()
    {
        sembrarCompras();
        const QJsonObject doc = reporte(QStringLiteral("/api/reportes/cartera?id_negocio=%1&tipo=cxp").arg(a_.idNegocio), a_);
        QCOMPARE(doc.value(QStringLiteral("titulo")).toString(), QStringLiteral("Cuentas por pagar"));
        QCOMPARE(doc.value(QStringLiteral("filas")).toArray().size(), 2);
        QCOMPARE(total(doc, QStringLiteral("monto")), 350000.0);
        QCOMPARE(total(doc, QStringLiteral("abonado")), 20000.0);
        QCOMPARE(total(doc, QStringLiteral("saldo")), 330000.0);
        QCOMPARE(doc.value(QStringLiteral("meta")).toObject().value(QStringLiteral("diferencia")).toDouble(), 0.0);
        QCOMPARE(doc.value(QStringLiteral("filas")).toArray().first().toObject().value(QStringLiteral("proveedor")).toString(),
                 QStringLiteral("PROVEEDOR 900555222"));   // the soonest due first
        // The accounting export owes the same: the purchase's payable less its payment (2205) and
        // the support document's on credit (2335).
        const QMap<QString, double> contable = netoContable(a_, QStringLiteral("libro-auxiliar"), hoy(), hoy());
        QCOMPARE(contable.value(QStringLiteral("2205")), -30000.0);
        QCOMPARE(contable.value(QStringLiteral("2335")), -300000.0);

        const QJsonObject panel = reporte(QStringLiteral("/api/dashboard/%1").arg(a_.idNegocio), a_);
        const QJsonObject kpis = panel.value(QStringLiteral("kpis")).toObject();
        QCOMPARE(kpis.value(QStringLiteral("compras_mes")).toDouble(), 73800.0);
        QCOMPARE(kpis.value(QStringLiteral("cxp_pendiente")).toDouble(), 330000.0);
        // Both are due within thirty days, the support document on the thirtieth.
        const QJsonArray proximas = panel.value(QStringLiteral("cxp_proximas")).toArray();
        QCOMPARE(proximas.size(), 2);
        QCOMPARE(proximas.at(0).toObject().value(QStringLiteral("saldo_pendiente")).toDouble(), 30000.0);
        QCOMPARE(proximas.at(1).toObject().value(QStringLiteral("nombre_proveedor")).toString(), QStringLiteral("PROVEEDOR 71555333"));

        // Purchases alone show the month's purchases, not what is owed; reports need their own right.
        const NegocioPrueba comprador = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("comprador_rep"), QStringLiteral("Comprador"),
                                                           {{QStringLiteral("COMPRAS"), QJsonArray{QStringLiteral("ver")}}});
        const QJsonObject suyo = reporte(QStringLiteral("/api/dashboard/%1").arg(a_.idNegocio), comprador);
        QCOMPARE(suyo.value(QStringLiteral("kpis")).toObject().value(QStringLiteral("compras_mes")).toDouble(), 73800.0);
        QCOMPARE(suyo.value(QStringLiteral("kpis")).toObject().value(QStringLiteral("cxp_pendiente")).toDouble(), 0.0);
        QVERIFY(!suyo.contains(QStringLiteral("cxp_proximas")));
        for (const QString &ruta : {QStringLiteral("compras?id_negocio=%1"), QStringLiteral("cartera?id_negocio=%1&tipo=cxp"),
                                    QStringLiteral("documentos-soporte?id_negocio=%1")})
            QCOMPARE(http_->get(QStringLiteral("/api/reportes/") + ruta.arg(a_.idNegocio), comprador.access).status, 403);
    }

    // The IVA summary sets the purchases' deductible IVA against the IVA generated by the sales.
    void ivaDescontable()
    {
        sembrarCompras();
        const QJsonObject doc = reporte(conPeriodo(QStringLiteral("/api/reportes/impuestos?id_negocio=%1&tipo=iva").arg(a_.idNegocio)), a_);
        double generado = 0;
        for (const QJsonValue &f : doc.value(QStringLiteral("filas")).toArray())
            if (f.toObject().value(QStringLiteral("concepto")).toString() == QStringLiteral("IVA generado"))
                generado += f.toObject().value(QStringLiteral("impuesto")).toDouble();
        QVERIFY(generado > 0);
        const QJsonObject extra = doc.value(QStringLiteral("meta")).toObject().value(QStringLiteral("tabla_extra")).toObject();
        QCOMPARE(extra.value(QStringLiteral("titulo")).toString(), QStringLiteral("IVA descontable en compras"));
        const QJsonArray filas = extra.value(QStringLiteral("filas")).toArray();
        QCOMPARE(filas.size(), 2);   // the 19 % purchase (the untaxed one has none), then the net
        QCOMPARE(filas.at(0).toObject().value(QStringLiteral("tarifa")).toDouble(), 19.0);
        QCOMPARE(filas.at(0).toObject().value(QStringLiteral("base")).toDouble(), 20000.0);
        QCOMPARE(filas.at(0).toObject().value(QStringLiteral("impuesto")).toDouble(), 3800.0);
        QCOMPARE(filas.at(1).toObject().value(QStringLiteral("impuesto")).toDouble(), generado - 3800.0);
        // A discount lowers each rate's base and IVA as it lowered the purchase's IVA (the other
        // business, without sales: nothing generated, all of it to discount).
        const RespuestaHttp prov = http_->post(QStringLiteral("/api/proveedores/"),
                                               {{"id_negocio", b_.idNegocio}, {"nit", "900777888"}, {"nombre_empresa", "Mayorista"},
                                                {"tipo_persona", "juridica"}, {"obligado_facturar", true}},
                                               b_.access, claveNueva());
        QCOMPARE(prov.status, 201);
        const qint64 sal = sembrarProducto(*http_, b_, cuerpoProducto(QStringLiteral("Sal"), 3000));
        const auto lineaIva = [&](double costo, double tarifa) {
            return QJsonObject{{"id_producto", sal}, {"cantidad", 1}, {"costo_unitario", costo}, {"aplica_iva", true}, {"iva_rate", tarifa}};
        };
        QCOMPARE(http_->post(QStringLiteral("/api/compras/registro"),
                             {{"id_negocio", b_.idNegocio}, {"id_proveedor", prov.json.value(QStringLiteral("id_proveedor")).toInteger()},
                              {"numero_factura", "FV-D"}, {"metodo_pago", "contado"}, {"estado_pago", "pagado"}, {"descuento", 2000},
                              {"productos", QJsonArray{lineaIva(11900, 0.19), lineaIva(10500, 0.05)}}},
                             b_.access, claveNueva()).status, 201);
        const QJsonArray conDescuento = reporte(conPeriodo(QStringLiteral("/api/reportes/impuestos?id_negocio=%1&tipo=iva").arg(b_.idNegocio)), b_)
                                            .value(QStringLiteral("meta")).toObject().value(QStringLiteral("tabla_extra")).toObject()
                                            .value(QStringLiteral("filas")).toArray();
        QCOMPARE(conDescuento.size(), 3);
        const QList<QList<double>> esperado = {{19.0, 9000.0, 1710.0}, {5.0, 9000.0, 450.0}};
        for (int i = 0; i < 2; ++i) {
            const QJsonObject f = conDescuento.at(i).toObject();
            QCOMPARE(f.value(QStringLiteral("tarifa")).toDouble(), esperado[i][0]);
            QCOMPARE(f.value(QStringLiteral("base")).toDouble(), esperado[i][1]);
            QCOMPARE(f.value(QStringLiteral("impuesto")).toDouble(), esperado[i][2]);
        }
        QCOMPARE(conDescuento.at(2).toObject().value(QStringLiteral("impuesto")).toDouble(), -2160.0);
        // A period without purchases has no such table.
        const QJsonObject antes = reporte(QStringLiteral("/api/reportes/impuestos?id_negocio=%1&tipo=iva&hasta=2000-01-01").arg(a_.idNegocio), a_);
        QVERIFY(!antes.value(QStringLiteral("meta")).toObject().contains(QStringLiteral("tabla_extra")));
    }

    // A purchase counts at what is left of it after its returns, in every figure that sums
    // purchases, and the payable falls by what was returned; returned in full, it counts nowhere.
    void comprasNetas_data()
    {
        QTest::addColumn<int>("etapa");
        QTest::addColumn<double>("base");       // net before IVA, less the discount
        QTest::addColumn<double>("iva");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("devuelto");
        QTest::addColumn<double>("saldo");      // still owed on the payable
        // 108.000 + 17.100 IVA (19.000 less the discount's 10 %) = 125.100.
        QTest::newRow("sin devolver") << 1 << 108000.0 << 17100.0 << 125100.0 << 0.0 << 125100.0;
        // Half the bags: 50.000 of base less 5.000 of discount, and half the bags' IVA after the
        // discount, 8.550 (the sand carried none): 53.550 returned. What is left is at 19 %.
        QTest::newRow("devuelta en parte") << 2 << 63000.0 << 8550.0 << 71550.0 << 53550.0 << 71550.0;
        QTest::newRow("devuelta del todo") << 3 << 0.0 << 0.0 << 0.0 << 125100.0 << 0.0;
    }
    void comprasNetas()
    {
        QFETCH(int, etapa);
        QFETCH(double, base);
        QFETCH(double, iva);
        QFETCH(double, total);
        QFETCH(double, devuelto);
        QFETCH(double, saldo);
        avanzarNetas(etapa);
        const bool cuenta = total > 0;
        const QString n = QString::number(netas_.idNegocio);

        // The history's figures, and the purchase with what was returned of it.
        const QJsonObject historial = reporte(QStringLiteral("/api/compras/%1?page=1&search=").arg(n), netas_);
        const QJsonObject stats = historial.value(QStringLiteral("stats")).toObject();
        QCOMPARE(stats.value(QStringLiteral("total_compras")).toDouble(), total);
        QCOMPARE(stats.value(QStringLiteral("total_iva")).toDouble(), iva);
        QCOMPARE(stats.value(QStringLiteral("total_pendiente")).toDouble(), saldo);
        const QJsonObject compra = historial.value(QStringLiteral("items")).toArray().first().toObject();
        QCOMPARE(compra.value(QStringLiteral("total_final")).toDouble(), 125100.0);
        QCOMPARE(compra.value(QStringLiteral("total_devuelto")).toDouble(), devuelto);
        QCOMPARE(compra.value(QStringLiteral("estado_pago")).toString(), saldo > 0 ? QStringLiteral("pendiente") : QStringLiteral("pagado"));

        // The purchases report in every grouping, and the drill-down of its day.
        for (const QString &agrupar : {QStringLiteral("periodo"), QStringLiteral("proveedor"), QStringLiteral("general")}) {
            const QJsonObject doc = reporte(conPeriodo(QStringLiteral("/api/reportes/compras?id_negocio=%1&agrupar=%2").arg(n, agrupar)), netas_);
            QCOMPARE(doc.value(QStringLiteral("filas")).toArray().size(), cuenta ? 1 : 0);
            QCOMPARE(PruebaReportes::total(doc, QStringLiteral("subtotal")), base);
            QCOMPARE(PruebaReportes::total(doc, QStringLiteral("iva")), iva);
            QCOMPARE(PruebaReportes::total(doc), total);
        }
        const QJsonObject detalle = reporte(conPeriodo(QStringLiteral("/api/reportes/compras/detalle?id_negocio=%1").arg(n)) + "&dia=" + hoy(), netas_);
        QCOMPARE(PruebaReportes::total(detalle), total);
        QCOMPARE(PruebaReportes::total(detalle, QStringLiteral("devuelto")), cuenta ? devuelto : 0.0);

        // The home panel's purchases of the month and what is owed.
        const QJsonObject kpis = reporte(QStringLiteral("/api/dashboard/%1").arg(n), netas_).value(QStringLiteral("kpis")).toObject();
        QCOMPARE(kpis.value(QStringLiteral("compras_mes")).toDouble(), total);
        QCOMPARE(kpis.value(QStringLiteral("cxp_pendiente")).toDouble(), saldo);

        // The deductible IVA (no sales: the net IVA is all of it, negative); the untaxed sand has none.
        const QJsonArray ivas = reporte(conPeriodo(QStringLiteral("/api/reportes/impuestos?id_negocio=%1&tipo=iva").arg(n)), netas_)
                                    .value(QStringLiteral("meta")).toObject().value(QStringLiteral("tabla_extra")).toObject()
                                    .value(QStringLiteral("filas")).toArray();
        QCOMPARE(ivas.size(), cuenta ? 2 : 0);
        if (cuenta) {
            QCOMPARE(ivas.at(0).toObject().value(QStringLiteral("tarifa")).toDouble(), 19.0);
            QCOMPARE(ivas.at(0).toObject().value(QStringLiteral("base")).toDouble(), (base - 18000.0));   // the bags' share, the sand's 18.000 out
            QCOMPARE(ivas.at(0).toObject().value(QStringLiteral("impuesto")).toDouble(), iva);
            QCOMPARE(ivas.at(1).toObject().value(QStringLiteral("impuesto")).toDouble(), -iva);
        }

        // The accounting export of the day: the goods and the IVA of the purchase on credit less
        // its returns, against the payable.
        const QMap<QString, double> contable{{"1435", base}, {"2408", iva}, {"2205", -total}};
        for (const QString &ruta : {QStringLiteral("libro-auxiliar"), QStringLiteral("comprobante-diario")})
            QCOMPARE(netoContable(netas_, ruta, hoy(), hoy()), sinCeros(contable));

        // The payables report: what was owed less what was paid and returned is what is still owed.
        const QJsonObject cxp = reporte(QStringLiteral("/api/reportes/cartera?id_negocio=%1&tipo=cxp").arg(n), netas_);
        QCOMPARE(cxp.value(QStringLiteral("filas")).toArray().size(), saldo > 0 ? 1 : 0);
        QCOMPARE(PruebaReportes::total(cxp, QStringLiteral("saldo")), saldo);
        QCOMPARE(PruebaReportes::total(cxp, QStringLiteral("devuelto")), saldo > 0 ? devuelto : 0.0);
        QCOMPARE(cxp.value(QStringLiteral("meta")).toObject().value(QStringLiteral("diferencia")).toDouble(), 0.0);
    }

    // A return counts in the month it is made, whatever the month of its purchase: January's
    // purchase (10 bags at 11.900 with 19 % IVA and 4 of sand at 5.000 without it, 3.000 withheld:
    // 136.000) returned in part (3 bags: 30.000 of base, their 5.700 of IVA, 750 of the withholding,
    // 34.950 in all), in full, or in part and then the rest (101.050), in January or in February.
    // The purchase's own figures are its net amount whenever its returns were made.
    void devolucionEnSuMes_data()
    {
        QTest::addColumn<QList<int>>("meses");     // the month of each return
        QTest::addColumn<bool>("entera");          // the last return takes all that is left
        QTest::addColumn<QList<double>>("enero");     // deductible IVA, its base, purchases, withheld, its base
        QTest::addColumn<QList<double>>("febrero");
        QTest::addColumn<double>("ultima");        // what the last return took off
        QTest::addColumn<double>("neto");          // the purchase's net total in its history
        QTest::newRow("en parte el mismo mes") << QList<int>{1} << false << QList<double>{13300, 70000, 101050, 2250, 90000}
                                               << QList<double>{0, 0, 0, 0, 0} << 34950.0 << 101050.0;
        QTest::newRow("en parte al mes siguiente") << QList<int>{2} << false << QList<double>{19000, 100000, 136000, 3000, 120000}
                                                   << QList<double>{-5700, -30000, -34950, -750, -30000} << 34950.0 << 101050.0;
        QTest::newRow("entera al mes siguiente") << QList<int>{2} << true << QList<double>{19000, 100000, 136000, 3000, 120000}
                                                 << QList<double>{-19000, -100000, -136000, -3000, -120000} << 136000.0 << 0.0;
        QTest::newRow("entera el mismo mes") << QList<int>{1} << true << QList<double>{0, 0, 0, 0, 0} << QList<double>{0, 0, 0, 0, 0} << 136000.0
                                             << 0.0;
        QTest::newRow("en parte y el resto al mes siguiente") << QList<int>{1, 2} << true << QList<double>{13300, 70000, 101050, 2250, 90000}
                                                              << QList<double>{-13300, -70000, -101050, -2250, -90000} << 101050.0 << 0.0;
    }
    void devolucionEnSuMes()
    {
        QFETCH(QList<int>, meses);
        QFETCH(bool, entera);
        QFETCH(QList<double>, enero);
        QFETCH(QList<double>, febrero);
        QFETCH(double, ultima);
        QFETCH(double, neto);
        Reloj &reloj = srv_->servidor().servicios().reloj;
        const auto el = [&](int m, int dia) { reloj.fijar(QDateTime(QDate(2026, m, dia), QTime(15, 0), Qt::UTC)); };
        el(1, 20);
        static int negocios = 0;
        NegocioPrueba x = registrarNegocio(*http_, QStringLiteral("reportesmes%1").arg(++negocios));
        QVERIFY(x.idNegocio > 0);
        const QString n = QString::number(x.idNegocio);
        // A fresh access token at the clock.
        const auto entrar = [&] {
            x.access = http_->post(QStringLiteral("/auth/login"), {{"username", x.username}, {"password", x.password}})
                           .json.value(QStringLiteral("access_token")).toString();
        };
        const RespuestaHttp prov = http_->post(QStringLiteral("/api/proveedores/"),
                                               {{"id_negocio", x.idNegocio}, {"nit", "900777111"}, {"nombre_empresa", "Cementos"},
                                                {"tipo_persona", "juridica"}, {"obligado_facturar", true}},
                                               x.access, claveNueva());
        QCOMPARE(prov.status, 201);
        const qint64 cemento = sembrarProducto(*http_, x, cuerpoProducto(QStringLiteral("Cemento"), 30000));
        const qint64 arena = sembrarProducto(*http_, x, cuerpoProducto(QStringLiteral("Arena"), 8000));
        const RespuestaHttp compra = http_->post(
            QStringLiteral("/api/compras/registro"),
            {{"id_negocio", x.idNegocio}, {"id_proveedor", prov.json.value(QStringLiteral("id_proveedor")).toInteger()}, {"numero_factura", "FV-M"},
             {"metodo_pago", "contado"}, {"estado_pago", "pagado"}, {"retencion_fuente", 3000},
             {"productos", QJsonArray{QJsonObject{{"id_producto", cemento}, {"cantidad", 10}, {"costo_unitario", 11900}, {"aplica_iva", true},
                                                  {"iva_rate", 0.19}},
                                      QJsonObject{{"id_producto", arena}, {"cantidad", 4}, {"costo_unitario", 5000}, {"aplica_iva", false},
                                                  {"iva_rate", 0}}}}},
            x.access, claveNueva());
        QCOMPARE(compra.status, 201);

        // The month's figures as the reports and the home panel give them (the panel only for the
        // month the clock is in).
        const auto cifras = [&](int m, const QList<double> &esperado, bool panel) {
            const QString periodo = QStringLiteral("&desde=2026-%1-01&hasta=%2")
                                        .arg(m, 2, 10, QLatin1Char('0'))
                                        .arg(QDate(2026, m, 1).addMonths(1).addDays(-1).toString(Qt::ISODate));
            const QJsonArray ivas = reporte(QStringLiteral("/api/reportes/impuestos?id_negocio=%1&tipo=iva").arg(n) + periodo, x)
                                        .value(QStringLiteral("meta")).toObject().value(QStringLiteral("tabla_extra")).toObject()
                                        .value(QStringLiteral("filas")).toArray();
            const bool hayIva = esperado.at(0) != 0;
            QCOMPARE(ivas.size(), hayIva ? 2 : 0);
            if (hayIva) {
                QCOMPARE(ivas.at(0).toObject().value(QStringLiteral("tarifa")).toDouble(), 19.0);
                QCOMPARE(ivas.at(0).toObject().value(QStringLiteral("impuesto")).toDouble(), esperado.at(0));
                QCOMPARE(ivas.at(0).toObject().value(QStringLiteral("base")).toDouble(), esperado.at(1));
                QCOMPARE(ivas.at(1).toObject().value(QStringLiteral("impuesto")).toDouble(), -esperado.at(0));   // no sales: all of it, negative
            }
            const QJsonObject general = reporte(QStringLiteral("/api/reportes/compras?id_negocio=%1&agrupar=general").arg(n) + periodo, x);
            QCOMPARE(total(general), esperado.at(2));
            QCOMPARE(general.value(QStringLiteral("filas")).toArray().size(), esperado.at(2) != 0 ? 1 : 0);
            const QJsonObject porDia = reporte(QStringLiteral("/api/reportes/compras?id_negocio=%1&agrupar=periodo").arg(n) + periodo, x);
            QCOMPARE(total(porDia), esperado.at(2));
            if (panel)
                QCOMPARE(reporte(QStringLiteral("/api/dashboard/%1").arg(n), x).value(QStringLiteral("kpis")).toObject()
                             .value(QStringLiteral("compras_mes")).toDouble(), esperado.at(2));
            for (const QString &agrupar : {QStringLiteral("general"), QStringLiteral("proveedor")}) {
                const QJsonObject ret =
                    reporte(QStringLiteral("/api/reportes/retenciones-practicadas?id_negocio=%1&agrupar=%2").arg(n, agrupar) + periodo, x);
                QCOMPARE(total(ret, QStringLiteral("valor")), esperado.at(3));
                QCOMPARE(total(ret, QStringLiteral("base")), esperado.at(4));
                // A supplier whose withholdings of the month cancel out is not listed.
                if (agrupar == QStringLiteral("proveedor"))
                    QCOMPARE(ret.value(QStringLiteral("filas")).toArray().size(), esperado.at(3) != 0 ? 1 : 0);
            }
            // The accounting export: the goods (the withholding's base), the deductible IVA, the
            // withholding made and what the bank paid, each return on its own day.
            const QMap<QString, double> contable{{"1435", esperado.at(4)}, {"2408", esperado.at(0)}, {"2365", -esperado.at(3)},
                                                 {"111005", -esperado.at(2)}};
            for (const QString &ruta : {QStringLiteral("libro-auxiliar"), QStringLiteral("comprobante-diario")})
                QCOMPARE(netoContable(x, ruta, inicioDe(m), finDe(m)), sinCeros(contable));
            // The supplier's certificate of the month says the same; with nothing left withheld there is none.
            const QJsonObject certificado =
                reporte(QStringLiteral("/api/reportes/retenciones-practicadas/certificado?id_negocio=%1&id_proveedor=%2")
                                .arg(n).arg(prov.json.value(QStringLiteral("id_proveedor")).toInteger()) + periodo,
                        x, esperado.at(3) != 0 ? 200 : 404);
            if (esperado.at(3) != 0)
                QCOMPARE(certificado.value(QStringLiteral("total_retenido")).toDouble(), esperado.at(3));
        };
        // The k-th return: 3 bags, or all that is left when it is the last one of a return in full.
        const auto devolver = [&](qsizetype k) {
            const bool resto = entera && k + 1 == meses.size();
            QJsonArray items{QJsonObject{{"id_producto", cemento}, {"cantidad", resto ? 10 - 3 * k : 3}}};
            if (resto)
                items.append(QJsonObject{{"id_producto", arena}, {"cantidad", 4}});
            const RespuestaHttp r = http_->post(QStringLiteral("/api/devoluciones-compra/crear"),
                                                {{"id_negocio", x.idNegocio}, {"id_compra", compra.json.value(QStringLiteral("id_compra")).toInteger()},
                                                 {"tipo", resto ? "total" : "parcial"}, {"motivo_codigo", "1"}, {"reducir_inventario", false},
                                                 {"items", items}},
                                                x.access, claveNueva());
            QCOMPARE(r.status, 201);
        };
        // Returns on January 28 and February 3, each month's figures read at its end.
        for (int mes : {1, 2}) {
            el(mes, mes == 1 ? 28 : 3);
            entrar();
            for (qsizetype k = 0; k < meses.size(); ++k)
                if (meses.at(k) == mes)
                    devolver(k);
            cifras(mes, mes == 1 ? enero : febrero, true);
        }
        cifras(1, enero, false);   // January stays as it was declared
        // The day of the last return, in the report by day, is what it took off.
        const QString diaDevolucion = meses.last() == 1 ? QStringLiteral("2026-01-28") : QStringLiteral("2026-02-03");
        QCOMPARE(total(reporte(QStringLiteral("/api/reportes/compras/detalle?id_negocio=%1&desde=2026-01-01&hasta=2026-02-28&dia=%2").arg(n, diaDevolucion), x)),
                 -ultima);
        // One row per document among the withholdings made: the purchase, then its returns, by their codes.
        const QJsonArray retenciones =
            reporte(QStringLiteral("/api/reportes/retenciones-practicadas?id_negocio=%1&agrupar=general&desde=2026-01-01&hasta=2026-02-28").arg(n), x)
                .value(QStringLiteral("filas")).toArray();
        QCOMPARE(retenciones.size(), 1 + meses.size());
        QVERIFY(retenciones.at(0).toObject().value(QStringLiteral("documento")).toString().startsWith(QStringLiteral("COM-")));
        QVERIFY(retenciones.last().toObject().value(QStringLiteral("documento")).toString().startsWith(QStringLiteral("DVC-")));
        QCOMPARE(reporte(QStringLiteral("/api/compras/%1?page=1&search=").arg(n), x).value(QStringLiteral("stats")).toObject()
                     .value(QStringLiteral("total_compras")).toDouble(), neto);
    }

    // A support document's withholding at source is among the withholdings made to its supplier,
    // on its day, under its concept and rate (rent of 1.000.000 at 3,5 %: 35.000 withheld), and its
    // annulment takes all of it back on the day it is annulled (January 28 or February 3); a
    // supplier, or a certificate line, that nets to nothing in the month is not listed. Every row
    // names its document by code, on the customers' side too (a sale with ReteIVA, January 20).
    void retencionesDeSoporte_data()
    {
        QTest::addColumn<int>("anulado");              // the month of the annulment; 0, never
        QTest::addColumn<QList<double>>("enero");      // withheld and its base
        QTest::addColumn<QList<double>>("febrero");
        QTest::newRow("vigente") << 0 << QList<double>{35000, 1000000} << QList<double>{0, 0};
        QTest::newRow("anulado el mismo mes") << 1 << QList<double>{0, 0} << QList<double>{0, 0};
        QTest::newRow("anulado al mes siguiente") << 2 << QList<double>{35000, 1000000} << QList<double>{-35000, -1000000};
    }
    void retencionesDeSoporte()
    {
        QFETCH(int, anulado);
        QFETCH(QList<double>, enero);
        QFETCH(QList<double>, febrero);
        Reloj &reloj = srv_->servidor().servicios().reloj;
        const auto el = [&](int m, int dia) { reloj.fijar(QDateTime(QDate(2026, m, dia), QTime(15, 0), Qt::UTC)); };
        el(1, 20);
        static int negocios = 0;
        NegocioPrueba x = registrarNegocio(*http_, QStringLiteral("reportesds%1").arg(++negocios));
        QVERIFY(x.idNegocio > 0);
        const QString n = QString::number(x.idNegocio);
        EmisorGuionado *emisor = EmisorGuionado::instalar();   // the document must reach DIAN before it can be annulled
        emisor->activos.insert(x.idNegocio);
        const RespuestaHttp prov = http_->post(QStringLiteral("/api/proveedores/"),
                                               {{"id_negocio", x.idNegocio}, {"nit", "71888222"}, {"nombre_empresa", "Inmuebles Rosa Gil"},
                                                {"tipo_persona", "natural"}, {"obligado_facturar", false}, {"departamento_empresa", "Antioquia"},
                                                {"ciudad_empresa", "Medellín"}, {"direccion_empresa", "Calle 10 # 40-20"}},
                                               x.access, claveNueva());
        QCOMPARE(prov.status, 201);
        const qint64 idProveedor = prov.json.value(QStringLiteral("id_proveedor")).toInteger();
        const RespuestaHttp ds = http_->post(
            QStringLiteral("/api/documentos-soporte/registro"),
            {{"id_negocio", x.idNegocio}, {"id_proveedor", idProveedor}, {"observacion", "Arriendo de enero"},
             {"lineas", QJsonArray{QJsonObject{{"descripcion", "Arriendo local"}, {"cantidad", 1}, {"valor_unitario", 1000000}}}},
             {"pagar_con_caja", false}, {"metodo_pago", "transferencia"}, {"dias_credito", 30}, {"tipo_gasto", "arriendo"},
             {"retencion_concepto", "arrendamiento_inmuebles"}, {"proveedor_declarante", true}},
            x.access, claveNueva());
        QCOMPARE(ds.status, 201);
        const QJsonObject documento = ds.json.value(QStringLiteral("documento")).toObject();
        QCOMPARE(documento.value(QStringLiteral("retencion")).toDouble(), 35000.0);
        const QString codigo = documento.value(QStringLiteral("codigo_comercial")).toString();
        QVERIFY(codigo.startsWith(QStringLiteral("DS-")));

        // A sale to a customer who withholds IVA: 19.000 of IVA, 2.850 withheld.
        QVERIFY(abrirCaja(*http_, x) > 0);
        const qint64 cliente = sembrarCliente(*http_, x, QStringLiteral("890900811"), {{QStringLiteral("retiene_iva"), true}});
        const qint64 asesoria = sembrarServicio(*srv_, x, QStringLiteral("Asesoría contable"), 119000);
        const RespuestaHttp venta =
            registrarVenta(*http_, x, cuerpoVenta(x, {lineaServicio(asesoria, 1, 119000)}, {{QStringLiteral("id_cliente"), cliente}}));
        QCOMPARE(venta.status, 201);

        if (anulado > 0) {
            el(anulado, anulado == 1 ? 28 : 3);
            x.access = http_->post(QStringLiteral("/auth/login"), {{"username", x.username}, {"password", x.password}})
                           .json.value(QStringLiteral("access_token")).toString();
            const RespuestaHttp an = http_->post(QStringLiteral("/api/documentos-soporte/%1/anular/%2")
                                                     .arg(n).arg(documento.value(QStringLiteral("id_documento_soporte")).toInteger()),
                                                 {{"motivo", "Contrato cancelado"}}, x.access, claveNueva());
            QCOMPARE(an.status, 200);
        }
        emision::usar(nullptr);

        for (int mes : {1, 2}) {
            const QList<double> &esperado = mes == 1 ? enero : febrero;
            const QString periodo = QStringLiteral("&desde=2026-%1-01&hasta=2026-%1-%2").arg(mes, 2, 10, QLatin1Char('0')).arg(mes == 1 ? 31 : 28);
            for (const QString &agrupar : {QStringLiteral("general"), QStringLiteral("proveedor")}) {
                const QJsonObject ret =
                    reporte(QStringLiteral("/api/reportes/retenciones-practicadas?id_negocio=%1&agrupar=%2").arg(n, agrupar) + periodo, x);
                QCOMPARE(total(ret, QStringLiteral("valor")), esperado.at(0));
                QCOMPARE(total(ret, QStringLiteral("base")), esperado.at(1));
                if (agrupar == QStringLiteral("proveedor"))
                    QCOMPARE(ret.value(QStringLiteral("filas")).toArray().size(), esperado.at(0) != 0 ? 1 : 0);
            }
            const QJsonObject cert = reporte(QStringLiteral("/api/reportes/retenciones-practicadas/certificado?id_negocio=%1&id_proveedor=%2")
                                                     .arg(n).arg(idProveedor) + periodo,
                                             x, esperado.at(0) != 0 ? 200 : 404);
            if (esperado.at(0) != 0) {
                QCOMPARE(cert.value(QStringLiteral("retenido")).toObject().value(QStringLiteral("identificacion")).toString(),
                         QStringLiteral("71888222"));
                QCOMPARE(cert.value(QStringLiteral("desglose")).toArray(),
                         (QJsonArray{QJsonObject{{"tipo", "fuente"}, {"concepto", "Arrendamiento de bienes inmuebles"}, {"base", esperado.at(1)},
                                                 {"tarifa_pct", 3.5}, {"valor", esperado.at(0)}}}));
            }
        }

        // One row per document over both months, each by its code: the document and its annulment.
        QStringList nombres;
        for (const QJsonValue &f : reporte(QStringLiteral("/api/reportes/retenciones-practicadas?id_negocio=%1&agrupar=general"
                                                          "&desde=2026-01-01&hasta=2026-02-28").arg(n), x)
                                       .value(QStringLiteral("filas")).toArray())
            nombres << f.toObject().value(QStringLiteral("documento")).toString();
        const QStringList esperados = anulado > 0 ? QStringList{codigo, QStringLiteral("Anulación ") + codigo} : QStringList{codigo};
        QCOMPARE(nombres, esperados);
        const QJsonArray deClientes = reporte(QStringLiteral("/api/reportes/retenciones?id_negocio=%1&agrupar=general"
                                                             "&desde=2026-01-01&hasta=2026-02-28").arg(n), x)
                                          .value(QStringLiteral("filas")).toArray();
        QCOMPARE(deClientes.size(), 1);
        QCOMPARE(deClientes.first().toObject().value(QStringLiteral("documento")).toString(),
                 venta.json.value(QStringLiteral("codigo_comercial")).toString());
        QCOMPARE(deClientes.first().toObject().value(QStringLiteral("valor")).toDouble(), 2850.0);
    }
    // A sale of 3 computers to a customer who withholds at source and IVA (January 20): each credit
    // note takes back its share of every withholding row, negative, on its own date and under its
    // own code; the notes that credit the whole sale together bring each row to exactly zero, and
    // the sale's certificate is net of them (none when nothing is left); the accounting export
    // nets its withholdings and income the same way, month by month.
    void retencionesDeNotasCredito_data()
    {
        QTest::addColumn<QList<int>>("meses");       // the month of each note, one computer each; the last one takes what is left
        QTest::addColumn<QList<int>>("tercios");     // the thirds of the withholdings left in January, and taken back in February
        QTest::newRow("parcial el mismo mes") << QList<int>{1} << QList<int>{2, 0};
        QTest::newRow("parcial al mes siguiente") << QList<int>{2} << QList<int>{3, -1};
        QTest::newRow("dos notas que acreditan todo") << QList<int>{1, 2} << QList<int>{2, -2};
    }
    void retencionesDeNotasCredito()
    {
        QFETCH(QList<int>, meses);
        QFETCH(QList<int>, tercios);
        Reloj &reloj = srv_->servidor().servicios().reloj;
        const auto el = [&](int m, int dia) { reloj.fijar(QDateTime(QDate(2026, m, dia), QTime(15, 0), Qt::UTC)); };
        el(1, 20);
        static int negocios = 0;
        NegocioPrueba x = registrarNegocio(*http_, QStringLiteral("reportesnc%1").arg(++negocios));
        QVERIFY(x.idNegocio > 0);
        const QString n = QString::number(x.idNegocio);
        QVERIFY(abrirCaja(*http_, x) > 0);
        QJsonObject producto = cuerpoProducto(QStringLiteral("Computador"), 1190000);
        producto.insert(QStringLiteral("stock_inicial"), 10);
        const qint64 computador = sembrarProducto(*http_, x, producto);
        const qint64 cliente = sembrarCliente(*http_, x, QStringLiteral("830444555"), {{QStringLiteral("retiene_iva"), true}});
        const RespuestaHttp venta = registrarVenta(*http_, x, cuerpoVenta(x, {lineaProducto(computador, 3, 3570000)},
                                                                          {{QStringLiteral("id_cliente"), cliente},
                                                                           {QStringLiteral("concepto_retencion"), QStringLiteral("compras_generales")},
                                                                           {QStringLiteral("metodo_pago"), QStringLiteral("Transferencia")}}));
        QCOMPARE(venta.status, 201);
        const QJsonObject v = venta.json.value(QStringLiteral("venta")).toObject();
        const qint64 idVenta = v.value(QStringLiteral("id_venta")).toInteger();
        const QString periodoTodo = QStringLiteral("&desde=2026-01-01&hasta=2026-02-28");

        // What the sale withheld, by kind: a third of it is one computer.
        QHash<QString, QList<double>> retenido;   // kind -> value, base
        for (const QJsonValue &f : reporte(QStringLiteral("/api/reportes/retenciones?id_negocio=%1&agrupar=general").arg(n) + periodoTodo, x)
                                       .value(QStringLiteral("filas")).toArray())
            retenido.insert(f.toObject().value(QStringLiteral("tipo")).toString(),
                            {f.toObject().value(QStringLiteral("valor")).toDouble(), f.toObject().value(QStringLiteral("base")).toDouble()});
        QCOMPARE(retenido.size(), 2);   // at source and IVA
        double valor = 0, base = 0;
        for (const QList<double> &r : std::as_const(retenido)) {
            valor += r.at(0);
            base += r.at(1);
        }
        QCOMPARE(valor, v.value(QStringLiteral("valor_retencion")).toDouble() + v.value(QStringLiteral("valor_reteiva")).toDouble());

        QStringList codigos{v.value(QStringLiteral("codigo_comercial")).toString()};
        for (qsizetype k = 0; k < meses.size(); ++k) {
            el(meses.at(k), meses.at(k) == 1 ? 28 : 3);
            x.access = http_->post(QStringLiteral("/auth/login"), {{"username", x.username}, {"password", x.password}})
                           .json.value(QStringLiteral("access_token")).toString();
            const bool resto = k + 1 == meses.size() && meses.size() > 1;
            const RespuestaHttp nota = http_->post(
                QStringLiteral("/api/notas-credito/crear"),
                {{"id_negocio", x.idNegocio}, {"id_venta", idVenta}, {"tipo", resto ? "total" : "parcial"}, {"motivo_codigo", resto ? "2" : "1"},
                 {"motivo_descripcion", "Cliente devuelve"},
                 {"items", QJsonArray{QJsonObject{{"tipo_item", "producto"}, {"id_producto", computador}, {"cantidad", resto ? 3 - k : 1}}}}},
                x.access, claveNueva());
            if (nota.status != 201)
                qWarning() << nota.cuerpo;
            QCOMPARE(nota.status, 201);
            for (int i = 0; i < retenido.size(); ++i)
                codigos << nota.json.value(QStringLiteral("nota")).toObject().value(QStringLiteral("codigo_comercial")).toString();
        }

        const int quedan = meses.size() > 1 ? 0 : 2;   // the thirds of the sale left in the end
        for (int mes : {1, 2}) {
            const int t = tercios.at(mes - 1);
            const QString periodo = QStringLiteral("&desde=2026-%1-01&hasta=2026-%1-%2").arg(mes, 2, 10, QLatin1Char('0')).arg(mes == 1 ? 31 : 28);
            for (const QString &agrupar : {QStringLiteral("general"), QStringLiteral("tipo"), QStringLiteral("tercero")}) {
                const QJsonObject ret = reporte(QStringLiteral("/api/reportes/retenciones?id_negocio=%1&agrupar=%2").arg(n, agrupar) + periodo, x);
                QCOMPARE(total(ret, QStringLiteral("valor")), valor * t / 3);
                QCOMPARE(total(ret, QStringLiteral("base")), base * t / 3);
            }
            // The accounting export posts the sale and each note on their own dates, the sale
            // credited in full too: the withholdings' account (135515) nets to the month's
            // withholdings, its income (4135) to what the month sold less what it credited, and
            // debits match credits.
            for (const QString &ruta : {QStringLiteral("libro-auxiliar"), QStringLiteral("comprobante-diario")}) {
                const QJsonObject doc = reporte(QStringLiteral("/api/contabilidad/%1/%2?x=1").arg(n, ruta) + periodo, x);
                const auto neto = [&](const QString &cuenta) {
                    double d = 0;
                    for (const QJsonValue &f : doc.value(QStringLiteral("filas")).toArray())
                        if (f.toObject().value(QStringLiteral("cuenta")).toString() == cuenta)
                            d += f.toObject().value(QStringLiteral("debito")).toDouble() - f.toObject().value(QStringLiteral("credito")).toDouble();
                    return std::round(d * 100) / 100;
                };
                QCOMPARE(total(doc, QStringLiteral("debito")), total(doc, QStringLiteral("credito")));
                QCOMPARE(neto(QStringLiteral("135515")), valor * t / 3);
                QCOMPARE(neto(QStringLiteral("4135")), -v.value(QStringLiteral("subtotal")).toDouble() * t / 3);
            }
        }
        // Each kind nets to what is left of the sale, to the cent; a kind credited in full is not listed.
        const QJsonArray porTipo = reporte(QStringLiteral("/api/reportes/retenciones?id_negocio=%1&agrupar=tipo").arg(n) + periodoTodo, x)
                                       .value(QStringLiteral("filas")).toArray();
        QCOMPARE(porTipo.size(), quedan > 0 ? 2 : 0);
        for (const QJsonValue &f : porTipo)
            QCOMPARE(f.toObject().value(QStringLiteral("valor")).toDouble(),
                     retenido.value(f.toObject().value(QStringLiteral("grupo")).toString()).value(0) * quedan / 3);
        const QJsonObject cert = reporte(QStringLiteral("/api/reportes/retenciones/certificado/venta/%1").arg(idVenta), x, quedan > 0 ? 200 : 404);
        if (quedan > 0) {
            QCOMPARE(cert.value(QStringLiteral("total_retenido")).toDouble(), valor * quedan / 3);
            QCOMPARE(cert.value(QStringLiteral("desglose")).toArray().size(), 2);
        }
        // One row per withholding and document, the notes by their own codes.
        QStringList nombres;
        for (const QJsonValue &f : reporte(QStringLiteral("/api/reportes/retenciones?id_negocio=%1&agrupar=general").arg(n) + periodoTodo, x)
                                       .value(QStringLiteral("filas")).toArray())
            nombres << f.toObject().value(QStringLiteral("documento")).toString();
        codigos.insert(1, codigos.first());
        QCOMPARE(nombres, codigos);
    }
    // The accounting export of a business that sells in cash, by transfer and on credit, with
    // withholdings, credit notes and a debit note, month by month (January and February 2026):
    // every document stays in the month it was made. On January 20 it sells a computer (1.190.000)
    // by transfer to a customer who withholds at source and IVA (A), two on credit (B) and one in
    // cash (C). A is voided by a credit note on January 28 or February 3: it stays in January and
    // the note reverses it on its own day. C gets a debit note of 11.900 (10.000 and 1.900 of IVA)
    // charged as the row says. On February 3 one of B's computers is returned and the customer pays
    // 200.000 in cash. Each month's accounts net to its documents, every entry balances and so
    // does every day of the journal voucher.
    void contabilidadPorPeriodo_data()
    {
        QTest::addColumn<int>("mesAnulacion");   // the month A is voided
        QTest::addColumn<int>("mesNota");        // the month of the debit note
        QTest::addColumn<QString>("cobro");      // how the debit note is charged
        QTest::addColumn<QString>("cuentaNota"); // the account it debits
        QTest::newRow("anulada al mes siguiente, nota a cartera") << 2 << 1 << "cxc" << "130505";
        QTest::newRow("anulada el mismo mes, nota en efectivo") << 1 << 2 << "efectivo" << "110505";
        QTest::newRow("anulada al mes siguiente, nota por otro medio") << 2 << 2 << "no_efectivo" << "111005";
    }
    void contabilidadPorPeriodo()
    {
        QFETCH(int, mesAnulacion);
        QFETCH(int, mesNota);
        QFETCH(QString, cobro);
        QFETCH(QString, cuentaNota);
        srv_->servidor().servicios().reloj.fijar(QDateTime(QDate(2026, 1, 20), QTime(15, 0), Qt::UTC));
        static int negocios = 0;
        NegocioPrueba x = registrarNegocio(*http_, QStringLiteral("reportescontab%1").arg(++negocios));
        QVERIFY(x.idNegocio > 0);
        QVERIFY(abrirCaja(*http_, x) > 0);
        QJsonObject producto = cuerpoProducto(QStringLiteral("Computador"), 1190000);
        producto.insert(QStringLiteral("stock_inicial"), 10);
        const qint64 computador = sembrarProducto(*http_, x, producto);
        const qint64 retenedor = sembrarCliente(*http_, x, QStringLiteral("830666777"), {{QStringLiteral("retiene_iva"), true}});
        const qint64 cliente = sembrarCliente(*http_, x, QStringLiteral("900888999"));
        const auto vender = [&](double cantidad, const QJsonObject &extra) {
            const RespuestaHttp r = registrarVenta(*http_, x, cuerpoVenta(x, {lineaProducto(computador, cantidad, 1190000 * cantidad)}, extra));
            if (r.status != 201)
                qWarning() << r.cuerpo;
            [&] { QCOMPARE(r.status, 201); }();
            return r.json.value(QStringLiteral("venta")).toObject();
        };
        const QJsonObject a = vender(1, {{QStringLiteral("id_cliente"), retenedor}, {QStringLiteral("concepto_retencion"), QStringLiteral("compras_generales")},
                                         {QStringLiteral("metodo_pago"), QStringLiteral("Transferencia")}});
        const QJsonObject b = vender(2, {{QStringLiteral("id_cliente"), cliente}, {QStringLiteral("tipo_venta"), QStringLiteral("Crédito")},
                                         {QStringLiteral("metodo_pago"), QStringLiteral("Crédito")}, {QStringLiteral("dias_credito"), 30}});
        const QJsonObject cv = vender(1, {{QStringLiteral("id_cliente"), cliente}});
        const auto cifra = [](const QJsonObject &venta, const char *clave) { return venta.value(QLatin1String(clave)).toDouble(); };
        const double retenidoA = cifra(a, "valor_retencion") + cifra(a, "valor_reteiva") + cifra(a, "valor_reteica");
        QVERIFY(retenidoA > 0);
        QCOMPARE(cifra(a, "total"), cifra(a, "subtotal") + cifra(a, "iva") - retenidoA);

        // What each month's documents add to each account (debit less credit).
        QMap<QString, double> esperado[2];
        const auto anotar = [&](int mes, const QList<std::pair<QString, double>> &movimientos) {
            for (const auto &[cuenta, valor] : movimientos)
                esperado[mes - 1][cuenta] += valor;
        };
        anotar(1, {{"111005", cifra(a, "total")}, {"135515", retenidoA}, {"4135", -cifra(a, "subtotal")}, {"2408", -cifra(a, "iva")}});
        anotar(1, {{"130505", cifra(b, "total")}, {"4135", -cifra(b, "subtotal")}, {"2408", -cifra(b, "iva")}});
        anotar(1, {{"110505", cifra(cv, "total")}, {"4135", -cifra(cv, "subtotal")}, {"2408", -cifra(cv, "iva")}});
        anotar(mesNota, {{cuentaNota, 11900}, {"4135", -10000}, {"2408", -1900}});
        anotar(mesAnulacion, {{"111005", -cifra(a, "total")}, {"135515", -retenidoA}, {"4135", cifra(a, "subtotal")}, {"2408", cifra(a, "iva")}});
        anotar(2, {{"130505", -cifra(b, "total") / 2}, {"4135", cifra(b, "subtotal") / 2}, {"2408", cifra(b, "iva") / 2}});
        anotar(2, {{"110505", 200000}, {"130505", -200000}});

        const auto crear = [&](const QString &ruta, const QJsonObject &cuerpo) {
            const RespuestaHttp r = http_->post(ruta, cuerpo, x.access, claveNueva());
            if (r.status != 201 && r.status != 200)
                qWarning() << ruta << r.cuerpo;
            [&] { QVERIFY(r.status == 201 || r.status == 200); }();
        };
        const auto devolver = [&](const QJsonObject &venta, const QString &tipo, double cantidad) {
            crear(QStringLiteral("/api/notas-credito/crear"),
                  {{"id_negocio", x.idNegocio}, {"id_venta", venta.value(QStringLiteral("id_venta"))}, {"tipo", tipo},
                   {"motivo_codigo", tipo == QStringLiteral("total") ? "2" : "1"}, {"motivo_descripcion", "Cliente devuelve"},
                   {"items", QJsonArray{QJsonObject{{"tipo_item", "producto"}, {"id_producto", computador}, {"cantidad", cantidad}}}}});
        };
        for (int mes : {1, 2}) {
            alDia(x, mes, mes == 1 ? 28 : 3);
            if (mes == 2)
                cajaDeFebrero(x);
            if (mes == mesNota)
                crear(QStringLiteral("/api/notas-debito/crear"),
                      {{"id_negocio", x.idNegocio}, {"id_venta", cv.value(QStringLiteral("id_venta"))}, {"motivo_codigo", "2"},
                       {"motivo_descripcion", "Envío"}, {"metodo_cobro", cobro},
                       {"items", QJsonArray{QJsonObject{{"concepto", "Flete"}, {"cantidad", 1}, {"valor_total", 11900}, {"tributo", "IVA"},
                                                        {"iva_rate", 0.19}}}}});
            if (mes == mesAnulacion)
                devolver(a, QStringLiteral("total"), 1);
            if (mes == 2) {
                devolver(b, QStringLiteral("parcial"), 1);
                const qint64 cxc = srv_->db().valor(QStringLiteral("SELECT id_cxc FROM cuentas_por_cobrar WHERE id_venta = :v"),
                                                    {{":v", b.value(QStringLiteral("id_venta")).toInteger()}}).toLongLong();
                crear(QStringLiteral("/api/ventas/cobrar"), {{"id_cxc", cxc}, {"monto", 200000}, {"metodo_pago", "efectivo"}});
            }
        }
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT estado FROM ventas WHERE id_venta = :v"), {{":v", a.value(QStringLiteral("id_venta")).toInteger()}})
                     .toString(), QStringLiteral("anulada"));

        const QString codigoA = a.value(QStringLiteral("codigo_comercial")).toString();
        for (int mes : {1, 2}) {
            QSet<QString> comprobantes;
            QCOMPARE(netoContable(x, QStringLiteral("libro-auxiliar"), inicioDe(mes), finDe(mes), &comprobantes), sinCeros(esperado[mes - 1]));
            QCOMPARE(netoContable(x, QStringLiteral("comprobante-diario"), inicioDe(mes), finDe(mes)), sinCeros(esperado[mes - 1]));
            // The voided sale is in January whenever it was voided.
            QCOMPARE(comprobantes.contains(codigoA), mes == 1);
        }
        // Over both months the voided sale and its annulment cancel out.
        QMap<QString, double> ambos = esperado[0];
        for (auto it = esperado[1].cbegin(); it != esperado[1].cend(); ++it)
            ambos[it.key()] += it.value();
        QCOMPARE(netoContable(x, QStringLiteral("libro-auxiliar"), QStringLiteral("2026-01-01"), QStringLiteral("2026-02-28")), sinCeros(ambos));
        QCOMPARE(sinCeros(ambos).value(QStringLiteral("111005")), cobro == QStringLiteral("no_efectivo") ? 11900.0 : 0.0);
    }

    // A support document (rent of 1.000.000, 35.000 withheld, January 20) is entered on its day:
    // the expense (5120) against the withholding (2365) and the rest where it went (bank, the
    // register or the payable, 2335, paid in part on January 25). Annulled (January 28 or
    // February 3), it stays in January and a reversing entry on the day of the annulment takes it
    // back; what was paid on the payable stays paid.
    void soporteEnContabilidad_data()
    {
        QTest::addColumn<QString>("metodo");
        QTest::addColumn<bool>("conCaja");
        QTest::addColumn<QString>("cuentaPago");   // the account the 965.000 went to
        QTest::addColumn<double>("pago");          // paid on the payable on January 25
        QTest::addColumn<int>("anulado");          // the month of the annulment; 0, never
        QTest::newRow("por transferencia, vigente") << "transferencia" << false << "111005" << 0.0 << 0;
        QTest::newRow("de la caja, anulado al mes siguiente") << "efectivo" << true << "110505" << 0.0 << 2;
        QTest::newRow("a crédito con un pago, anulado al mes siguiente") << "credito" << false << "2335" << 400000.0 << 2;
        QTest::newRow("a crédito, anulado el mismo mes") << "credito" << false << "2335" << 0.0 << 1;
    }
    void soporteEnContabilidad()
    {
        QFETCH(QString, metodo);
        QFETCH(bool, conCaja);
        QFETCH(QString, cuentaPago);
        QFETCH(double, pago);
        QFETCH(int, anulado);
        srv_->servidor().servicios().reloj.fijar(QDateTime(QDate(2026, 1, 20), QTime(15, 0), Qt::UTC));
        static int negocios = 0;
        NegocioPrueba x = registrarNegocio(*http_, QStringLiteral("reportesdscont%1").arg(++negocios));
        QVERIFY(x.idNegocio > 0);
        EmisorGuionado *emisor = EmisorGuionado::instalar();   // the document must reach DIAN before it can be annulled
        emisor->activos.insert(x.idNegocio);
        QVERIFY(abrirCaja(*http_, x, 1000000) > 0);   // the drawer holds what the document takes from it
        const RespuestaHttp prov = http_->post(QStringLiteral("/api/proveedores/"),
                                               {{"id_negocio", x.idNegocio}, {"nit", "71999333"}, {"nombre_empresa", "Inmuebles Luz Mejía"},
                                                {"tipo_persona", "natural"}, {"obligado_facturar", false}, {"departamento_empresa", "Antioquia"},
                                                {"ciudad_empresa", "Medellín"}, {"direccion_empresa", "Calle 10 # 40-20"}},
                                               x.access, claveNueva());
        QCOMPARE(prov.status, 201);
        const RespuestaHttp ds = http_->post(
            QStringLiteral("/api/documentos-soporte/registro"),
            {{"id_negocio", x.idNegocio}, {"id_proveedor", prov.json.value(QStringLiteral("id_proveedor")).toInteger()},
             {"observacion", "Arriendo de enero"},
             {"lineas", QJsonArray{QJsonObject{{"descripcion", "Arriendo local"}, {"cantidad", 1}, {"valor_unitario", 1000000}}}},
             {"pagar_con_caja", conCaja}, {"metodo_pago", metodo}, {"dias_credito", 30}, {"tipo_gasto", "arriendo"},
             {"retencion_concepto", "arrendamiento_inmuebles"}, {"proveedor_declarante", true}},
            x.access, claveNueva());
        QCOMPARE(ds.status, 201);
        const QJsonObject documento = ds.json.value(QStringLiteral("documento")).toObject();
        QCOMPARE(documento.value(QStringLiteral("retencion")).toDouble(), 35000.0);
        const qint64 id = documento.value(QStringLiteral("id_documento_soporte")).toInteger();

        QMap<QString, double> esperado[2];
        esperado[0] = {{"5120", 1000000}, {"2365", -35000}, {cuentaPago, -965000}};
        if (pago > 0) {
            alDia(x, 1, 25);
            const qint64 cxp = srv_->db().valor(QStringLiteral("SELECT id_cxp FROM cuentas_por_pagar WHERE origen = 'documento_soporte' AND id_origen = :d"),
                                                {{":d", id}}).toLongLong();
            const RespuestaHttp r = http_->post(QStringLiteral("/api/compras/pagar"), {{"id_cxp", cxp}, {"monto", pago}, {"metodo_pago", "Transferencia"}},
                                                x.access, claveNueva());
            QCOMPARE(r.status, 200);
            esperado[0]["2335"] += pago;
            esperado[0]["111005"] -= pago;
        }
        if (anulado > 0) {
            alDia(x, anulado, anulado == 1 ? 28 : 3);
            if (anulado == 2)
                cajaDeFebrero(x);
            const RespuestaHttp an = http_->post(QStringLiteral("/api/documentos-soporte/%1/anular/%2").arg(x.idNegocio).arg(id),
                                                 {{"motivo", "Contrato cancelado"}}, x.access, claveNueva());
            QCOMPARE(an.status, 200);
            for (auto [cuenta, valor] : std::initializer_list<std::pair<QString, double>>{{"5120", -1000000}, {"2365", 35000}, {cuentaPago, 965000}})
                esperado[anulado - 1][cuenta] += valor;
        }
        emision::usar(nullptr);

        const QString codigo = documento.value(QStringLiteral("codigo_comercial")).toString();
        for (int mes : {1, 2}) {
            QSet<QString> comprobantes;
            QCOMPARE(netoContable(x, QStringLiteral("libro-auxiliar"), inicioDe(mes), finDe(mes), &comprobantes), sinCeros(esperado[mes - 1]));
            QCOMPARE(netoContable(x, QStringLiteral("comprobante-diario"), inicioDe(mes), finDe(mes)), sinCeros(esperado[mes - 1]));
            QCOMPARE(comprobantes.contains(codigo), mes == 1 || anulado == mes);
        }
    }

    // The journal voucher is by day and account: two concepts the business posts to one account
    // make one row of that account per day, with both amounts.
    void diarioPorCuenta()
    {
        const QString ruta = QStringLiteral("/api/contabilidad/%1/cuentas").arg(a_.idNegocio);
        const auto cuentas = [&](const QString &codigo, const QString &nombre) {
            const RespuestaHttp r = http_->put(ruta, {{"cuentas", QJsonObject{{"BANCOS", QJsonObject{{"codigo", codigo}, {"nombre", nombre}}}}}}, a_.access);
            [&] { QCOMPARE(r.status, 200); }();
        };
        const auto debitoEn = [&](const QJsonObject &doc, const QString &cuenta, int *filas = nullptr) {
            double d = 0;
            for (const QJsonValue &f : doc.value(QStringLiteral("filas")).toArray())
                if (f.toObject().value(QStringLiteral("cuenta")).toString() == cuenta) {
                    d += f.toObject().value(QStringLiteral("debito")).toDouble();
                    if (filas)
                        ++*filas;
                }
            return d;
        };
        const QJsonObject antes = reporte(conPeriodo(QStringLiteral("/api/contabilidad/%1/comprobante-diario?x=1").arg(a_.idNegocio)), a_);
        const double caja = debitoEn(antes, QStringLiteral("110505")), bancos = debitoEn(antes, QStringLiteral("111005"));
        QVERIFY(caja > 0 && bancos > 0);
        cuentas(QStringLiteral("110505"), QStringLiteral("Caja y bancos"));
        const QJsonObject despues = reporte(conPeriodo(QStringLiteral("/api/contabilidad/%1/comprobante-diario?x=1").arg(a_.idNegocio)), a_);
        cuentas(QString(), QString());
        int filas = 0;
        QCOMPARE(debitoEn(despues, QStringLiteral("110505"), &filas), caja + bancos);
        QCOMPARE(filas, 1);
        QCOMPARE(debitoEn(despues, QStringLiteral("111005")), 0.0);
        QCOMPARE(total(despues, QStringLiteral("debito")), total(antes, QStringLiteral("debito")));
    }

    // The ledger lists its entries by account code, then by date: two concepts the business posts
    // to one account make one run of that account, their entries merged by date, and a page of it
    // is the same run cut.
    void libroPorCuentaYFecha()
    {
        const QString ruta = QStringLiteral("/api/contabilidad/%1/cuentas").arg(a_.idNegocio);
        const auto bancosEn = [&](const QString &codigo, const QString &nombre) {
            const RespuestaHttp r = http_->put(ruta, {{"cuentas", QJsonObject{{"BANCOS", QJsonObject{{"codigo", codigo}, {"nombre", nombre}}}}}}, a_.access);
            [&] { QCOMPARE(r.status, 200); }();
        };
        const QString libro = conPeriodo(QStringLiteral("/api/contabilidad/%1/libro-auxiliar?x=1").arg(a_.idNegocio));
        const auto filasDe = [](const QJsonObject &doc, const QString &cuenta) {
            qsizetype n = 0;
            for (const QJsonValue &f : doc.value(QStringLiteral("filas")).toArray())
                n += f.toObject().value(QStringLiteral("cuenta")).toString() == cuenta;
            return n;
        };
        const QJsonObject antes = reporte(libro, a_);
        bancosEn(QStringLiteral("110505"), QStringLiteral("Caja y bancos"));
        const QJsonObject despues = reporte(libro, a_);
        const QJsonObject pagina = reporte(libro + QStringLiteral("&page=1&per_page=7"), a_);
        bancosEn(QString(), QString());
        QVERIFY(filasDe(antes, QStringLiteral("111005")) > 0);
        QCOMPARE(filasDe(despues, QStringLiteral("110505")), filasDe(antes, QStringLiteral("110505")) + filasDe(antes, QStringLiteral("111005")));
        QCOMPARE(filasDe(despues, QStringLiteral("111005")), qsizetype(0));
        const QJsonArray filas = despues.value(QStringLiteral("filas")).toArray();
        for (qsizetype k = 1; k < filas.size(); ++k) {
            const QJsonObject a = filas.at(k - 1).toObject(), b = filas.at(k).toObject();
            const QString ca = a.value(QStringLiteral("cuenta")).toString(), cb = b.value(QStringLiteral("cuenta")).toString();
            QVERIFY2(ca < cb || (ca == cb && a.value(QStringLiteral("fecha")).toString() <= b.value(QStringLiteral("fecha")).toString()),
                     qPrintable(QStringLiteral("fila %1").arg(k)));
        }
        QCOMPARE(pagina.value(QStringLiteral("filas")).toArray(), QJsonArray::fromVariantList(filas.toVariantList().mid(0, 7)));
        QCOMPARE(pagina.value(QStringLiteral("totales")), despues.value(QStringLiteral("totales")));
    }
    void cleanup()
    {
        emision::usar(nullptr);
        srv_->servidor().servicios().reloj.soltar();
    }

    // The schema's steps that bring the documents registered before they recorded their
    // withholdings (purchases and their returns; support documents and their annulments) write
    // the rows those documents now write themselves.
    void retencionesDeDocumentosAnteriores_data()
    {
        QTest::addColumn<QString>("migracion");
        QTest::addColumn<QString>("tipos");
        QTest::addColumn<int>("minimo");   // rows the tests before left
        // The purchases of the returns by month, each with its return.
        QTest::newRow("compras") << "1001_retenciones_compras.sql" << "'compra', 'devolucion_compra'" << 6;
        // The support documents with their withholding, two of them annulled.
        QTest::newRow("documentos soporte") << "1002_retenciones_soporte.sql" << "'documento_soporte', 'anulacion_soporte'" << 5;
        // The credit notes of sales with withholdings, by month, each taking back two rows.
        QTest::newRow("notas crédito") << "1003_retenciones_notas_credito.sql" << "'nota_credito'" << 8;
    }
    void retencionesDeDocumentosAnteriores()
    {
        QFETCH(QString, migracion);
        QFETCH(QString, tipos);
        QFETCH(int, minimo);
        const QString filas = QStringLiteral(
            "SELECT id_negocio, tipo_documento, id_documento, fecha, tercero, id_tercero, nombre_tercero, identificacion_tercero, tipo, "
            "concepto, base_retencion, tarifa_milesimas, valor_retenido FROM retenciones_documento "
            "WHERE tipo_documento IN (%1) ORDER BY tipo_documento, id_documento").arg(tipos);
        const QJsonArray registradas = srv_->db().filas(filas);
        QVERIFY(registradas.size() >= minimo);
        srv_->db().ejecutar(QStringLiteral("DELETE FROM retenciones_documento WHERE tipo_documento IN (%1)").arg(tipos));
        QFile f(QStringLiteral(":/migraciones/") + migracion);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList sentencias;
        for (const QString &linea : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (!linea.startsWith(QStringLiteral("--")))
                sentencias << linea;
        for (const QString &sql : sentencias.join(QLatin1Char('\n')).split(QStringLiteral(";\n"), Qt::SkipEmptyParts))
            if (!sql.trimmed().isEmpty())
                srv_->db().ejecutar(sql);
        QCOMPARE(srv_->db().filas(filas), registradas);
    }

    // Support documents by grouping, the annulled one left out.
    void documentosSoporte_data()
    {
        QTest::addColumn<QString>("agrupar");
        QTest::addColumn<int>("filas");
        QTest::addColumn<QString>("primerGrupo");
        QTest::newRow("general") << "general" << 2 << "";
        QTest::newRow("por proveedor") << "proveedor" << 1 << "PROVEEDOR 71555333";
        QTest::newRow("por tipo de gasto") << "tipo" << 2 << "Arriendo";
    }
    void documentosSoporte()
    {
        QFETCH(QString, agrupar);
        QFETCH(int, filas);
        QFETCH(QString, primerGrupo);
        sembrarCompras();
        const QJsonObject doc =
            reporte(conPeriodo(QStringLiteral("/api/reportes/documentos-soporte?id_negocio=%1&agrupar=%2").arg(a_.idNegocio).arg(agrupar)), a_);
        QCOMPARE(doc.value(QStringLiteral("titulo")).toString(), QStringLiteral("Documentos soporte"));
        const QJsonArray f = doc.value(QStringLiteral("filas")).toArray();
        QCOMPARE(f.size(), filas);
        QCOMPARE(total(doc), 1300000.0);
        QCOMPARE(total(doc, QStringLiteral("saldo")), 300000.0);
        if (!primerGrupo.isEmpty())
            QCOMPARE(f.first().toObject().value(QStringLiteral("grupo")).toString(), primerGrupo);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaReportes>(argc, argv);
}

#include "tst_reportes.moc"
