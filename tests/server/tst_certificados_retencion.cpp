// The two withholding certificates of the reports over real HTTP, from withholdings written on
// documents the way the documents write them: a customer document's (grouped by kind, concept and
// rate, totals per kind in the order fuente, iva, ica; the business's NIT and verification digit)
// and a supplier's over a period, without the lines that cancel out there; 404 when there are
// none; another business's document and missing rights refused; and the share of a sale's
// withholdings a credit note takes back, in exact cents at any size. Runs on SQLite, and again on
// PostgreSQL when available.
#include "suite_servidor.h"
#include "ventas_prueba.h"
#include "core/base_datos.h"
#include "modulos/certificados_retencion.h"

#include <QJsonArray>
#include <QtTest>

class PruebaCertificados : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:

    void retencion(const NegocioPrueba &n, const QString &doc, qint64 id, const QString &fecha, const QString &tercero, qint64 idTercero,
                   const QString &tipo, const QString &concepto, qint64 base, qint64 milesimas, qint64 valor)
    {
        ContextoPrueba ctx(*srv_, n.idNegocio, n.idUsuario);
        certificados_retencion::registrar(*ctx, {.tipoDocumento = doc,
                                                       .idDocumento = id,
                                                       .fecha = fecha,
                                                       .tercero = tercero,
                                                       .idTercero = idTercero,
                                                       .nombreTercero = tercero == QStringLiteral("cliente") ? QStringLiteral("Ferretería La 80")
                                                                                                             : QStringLiteral("Distribuidora Andina"),
                                                       .identificacion = tercero == QStringLiteral("cliente") ? QStringLiteral("901222333")
                                                                                                              : QStringLiteral("800444555"),
                                                       .tipo = tipo,
                                                       .concepto = concepto,
                                                       .base = Dinero::centavos(base),
                                                       .tarifaMilesimas = milesimas,
                                                       .valor = Dinero::centavos(valor)});
    }
    RespuestaHttp proveedor(const NegocioPrueba &n, qint64 idProveedor, const QString &periodo, const QString &token = {})
    {
        return http_->get(QStringLiteral("/api/reportes/retenciones-practicadas/certificado?id_negocio=%1&id_proveedor=%2%3")
                              .arg(n.idNegocio).arg(idProveedor).arg(periodo),
                          token.isEmpty() ? n.access : token);
    }

private slots:
    void initTestCase()
    {
        iniciar({{QStringLiteral("cra")}, {QStringLiteral("crb")}});
        // Sale 120: ICA first, then two withholdings at source of one concept and rate, and ReteIVA.
        retencion(a_, QStringLiteral("venta"), 120, QStringLiteral("2026-02-10"), QStringLiteral("cliente"), 7, QStringLiteral("ica"), QString(),
                  100000000, 966, 966000);
        retencion(a_, QStringLiteral("venta"), 120, QStringLiteral("2026-02-10"), QStringLiteral("cliente"), 7, QStringLiteral("fuente"),
                  QStringLiteral("Compras generales"), 60000000, 2500, 1500000);
        retencion(a_, QStringLiteral("venta"), 120, QStringLiteral("2026-02-10"), QStringLiteral("cliente"), 7, QStringLiteral("iva"),
                  QStringLiteral("ReteIVA"), 19000000, 15000, 2850000);
        retencion(a_, QStringLiteral("venta"), 120, QStringLiteral("2026-02-10"), QStringLiteral("cliente"), 7, QStringLiteral("fuente"),
                  QStringLiteral("Compras generales"), 40000000, 2500, 1000000);
        // Purchases from supplier 31 in January and March; another supplier; another business.
        retencion(a_, QStringLiteral("compra"), 5, QStringLiteral("2026-01-15"), QStringLiteral("proveedor"), 31, QStringLiteral("fuente"),
                  QStringLiteral("Compras generales"), 200000000, 2500, 5000000);
        retencion(a_, QStringLiteral("documento_soporte"), 9, QStringLiteral("2026-03-02"), QStringLiteral("proveedor"), 31,
                  QStringLiteral("fuente"), QStringLiteral("Servicios generales"), 50000000, 4000, 2000000);
        retencion(a_, QStringLiteral("compra"), 6, QStringLiteral("2026-01-20"), QStringLiteral("proveedor"), 32, QStringLiteral("fuente"),
                  QStringLiteral("Compras generales"), 10000000, 2500, 250000);
        // Supplier 33: a purchase returned in full on its day, then a support document.
        retencion(a_, QStringLiteral("compra"), 7, QStringLiteral("2026-02-05"), QStringLiteral("proveedor"), 33, QStringLiteral("fuente"),
                  QStringLiteral("Compras"), 40000000, 2500, 1000000);
        retencion(a_, QStringLiteral("devolucion_compra"), 8, QStringLiteral("2026-02-05"), QStringLiteral("proveedor"), 33,
                  QStringLiteral("fuente"), QStringLiteral("Compras"), -40000000, 2500, -1000000);
        retencion(a_, QStringLiteral("documento_soporte"), 10, QStringLiteral("2026-02-20"), QStringLiteral("proveedor"), 33,
                  QStringLiteral("fuente"), QStringLiteral("Honorarios y comisiones"), 30000000, 11000, 3300000);
        retencion(b_, QStringLiteral("cotizacion"), 44, QStringLiteral("2026-01-20"), QStringLiteral("cliente"), 0, QStringLiteral("ica"),
                  QString(), 1000000, 7000, 7000);
    }

    void certificadoDeDocumento()
    {
        const RespuestaHttp r = http_->get(QStringLiteral("/api/reportes/retenciones/certificado/venta/120"), a_.access);
        QCOMPARE(r.status, 200);
        const QJsonObject c = r.json;
        QCOMPARE(c.value(QStringLiteral("codigo")).toString(), QStringLiteral("CR-VTA-120"));
        const QJsonObject ret = c.value(QStringLiteral("retenedor")).toObject();
        const QString nit = srv_->db().valor(QStringLiteral("SELECT nit FROM negocios WHERE id_negocio = %1").arg(a_.idNegocio)).toString();
        QCOMPARE(ret.value(QStringLiteral("nit")).toString() + QLatin1Char('-') + ret.value(QStringLiteral("dv")).toString(), nit);
        QCOMPARE(c.value(QStringLiteral("retenido")).toObject(),
                 (QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Ferretería La 80")}, {QStringLiteral("identificacion"), QStringLiteral("901222333")}}));
        const QJsonArray d = c.value(QStringLiteral("desglose")).toArray();
        QCOMPARE(d.size(), 3);
        QCOMPARE(d.at(0).toObject(), (QJsonObject{{QStringLiteral("tipo"), QStringLiteral("fuente")}, {QStringLiteral("concepto"), QStringLiteral("Compras generales")},
                                                  {QStringLiteral("base"), 1000000}, {QStringLiteral("tarifa_pct"), 2.5}, {QStringLiteral("valor"), 25000}}));
        QCOMPARE(d.at(1).toObject().value(QStringLiteral("tipo")).toString(), QStringLiteral("iva"));
        QCOMPARE(d.at(2).toObject().value(QStringLiteral("tarifa_pct")).toDouble(), 0.966);
        QCOMPARE(d.at(2).toObject().value(QStringLiteral("valor")).toDouble(), 9660.0);
        const QJsonObject totales = c.value(QStringLiteral("totales_por_tipo")).toObject();
        QCOMPARE(totales.keys().size(), 3);
        QCOMPARE(totales.value(QStringLiteral("fuente")).toDouble(), 25000.0);
        QCOMPARE(totales.value(QStringLiteral("iva")).toDouble(), 28500.0);
        QCOMPARE(c.value(QStringLiteral("total_retenido")).toDouble(), 63160.0);
    }

    void sinCertificado_data()
    {
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<int>("status");
        QTest::newRow("venta sin retenciones") << "/api/reportes/retenciones/certificado/venta/121" << 404;
        QTest::newRow("documento de otro negocio") << "/api/reportes/retenciones/certificado/cotizacion/44" << 404;
        QTest::newRow("una compra no es documento de cliente") << "/api/reportes/retenciones/certificado/compra/5" << 404;
        QTest::newRow("id no numérico") << "/api/reportes/retenciones/certificado/venta/abc" << 404;
    }

    void sinCertificado()
    {
        QFETCH(QString, ruta);
        QFETCH(int, status);
        QCOMPARE(http_->get(ruta, a_.access).status, status);
    }

    void certificadoDeProveedor()
    {
        RespuestaHttp r = proveedor(a_, 31, QStringLiteral("&desde=2026-01-01&hasta=2026-03-31"));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("codigo")).toString(), QStringLiteral("CRP-31-20260101-20260331"));
        QCOMPARE(r.json.value(QStringLiteral("retenido")).toObject().value(QStringLiteral("nombre")).toString(), QStringLiteral("Distribuidora Andina"));
        QCOMPARE(r.json.value(QStringLiteral("desglose")).toArray().size(), 2);
        QCOMPARE(r.json.value(QStringLiteral("total_retenido")).toDouble(), 70000.0);
        // The period bounds the rows; without one, every row of the supplier counts.
        r = proveedor(a_, 31, QStringLiteral("&desde=2026-02-01&hasta=2026-03-31"));
        QCOMPARE(r.json.value(QStringLiteral("total_retenido")).toDouble(), 20000.0);
        QCOMPARE(proveedor(a_, 31, QString()).json.value(QStringLiteral("codigo")).toString(), QStringLiteral("CRP-31"));
        QCOMPARE(proveedor(a_, 31, QStringLiteral("&desde=2026-04-01")).status, 404);
        QCOMPARE(proveedor(a_, 99, QString()).status, 404);
        QCOMPARE(proveedor(a_, 31, QStringLiteral("&desde=01/02/2026")).status, 400);
        QCOMPARE(proveedor(a_, 31, QString(), b_.access).status, 403);
    }

    // A line whose withholdings cancel out in the period is left out of the supplier's
    // certificate; with no line left there is no certificate.
    void lineasQueSeAnulan()
    {
        RespuestaHttp r = proveedor(a_, 33, QStringLiteral("&desde=2026-02-01&hasta=2026-02-28"));
        QCOMPARE(r.status, 200);
        const QJsonArray d = r.json.value(QStringLiteral("desglose")).toArray();
        QCOMPARE(d.size(), 1);
        QCOMPARE(d.first().toObject().value(QStringLiteral("concepto")).toString(), QStringLiteral("Honorarios y comisiones"));
        QCOMPARE(r.json.value(QStringLiteral("total_retenido")).toDouble(), 33000.0);
        r = proveedor(a_, 33, QStringLiteral("&desde=2026-02-01&hasta=2026-02-10"));
        QCOMPARE(r.status, 404);
        QCOMPARE(r.json.value(QStringLiteral("error")).toString(), QStringLiteral("No hay retenciones practicadas a este proveedor en el período"));
    }

    // A cashier who sees the sales history may read a sale's certificate, not a supplier's.
    void derechos()
    {
        const NegocioPrueba cajero = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("cajero_cr"), QStringLiteral("Cajero"),
                                                        {{QStringLiteral("HISTORIAL_VENTAS"), QJsonArray{QStringLiteral("ver")}}});
        QCOMPARE(http_->get(QStringLiteral("/api/reportes/retenciones/certificado/venta/120"), cajero.access).status, 200);
        QCOMPARE(proveedor(a_, 31, QString(), cajero.access).status, 403);
        const NegocioPrueba bodega = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("bodega_cr"), QStringLiteral("Bodega"),
                                                        {{QStringLiteral("INVENTARIO"), QJsonArray{QStringLiteral("ver")}}});
        QCOMPARE(http_->get(QStringLiteral("/api/reportes/retenciones/certificado/venta/120"), bodega.access).status, 403);
    }

    // A sale of two goods without IVA to a customer who withholds at source: a credit note for the
    // first takes back the share of the withholding its lines carry, value × credited ÷ sold
    // rounded half away from zero, to the cent even where that product passes 2^53 and the same
    // share through a double falls on the wrong side of the half; the note keeps back of its refund
    // exactly what its rows take back; the note for the second takes back exactly the rest.
    void parteDeNotaCreditoExacta_data()
    {
        QTest::addColumn<qint64>("primero");   // the price of each good, whole pesos
        QTest::addColumn<qint64>("segundo");
        QTest::newRow("14 millones") << qint64(7448231) << qint64(6561611);
        QTest::newRow("82 millones") << qint64(22944691) << qint64(59473773);
        QTest::newRow("1.337 millones") << qint64(894849479) << qint64(442863875);
    }
    void parteDeNotaCreditoExacta()
    {
        QFETCH(qint64, primero);
        QFETCH(qint64, segundo);
        static int casos = 0;
        ++casos;
        abrirCaja(*http_, a_);   // once per business; later it is open already
        const auto producto = [&](qint64 precio) {
            QJsonObject p = cuerpoProducto(QStringLiteral("Equipo %1").arg(precio), double(precio), {{QStringLiteral("iva_rate"), 0}});
            p.insert(QStringLiteral("stock_inicial"), 2);
            return sembrarProducto(*http_, a_, p);
        };
        const auto linea = [](qint64 id, qint64 precio) {
            QJsonObject l = lineaProducto(id, 1, double(precio));
            l.insert(QStringLiteral("iva_rate"), 0);
            return l;
        };
        const qint64 a = producto(primero), b = producto(segundo);
        const qint64 cliente = sembrarCliente(*http_, a_, QStringLiteral("90155500%1").arg(casos));
        const RespuestaHttp venta = registrarVenta(*http_, a_, cuerpoVenta(a_, {linea(a, primero), linea(b, segundo)},
                                                                           {{QStringLiteral("id_cliente"), cliente},
                                                                            {QStringLiteral("concepto_retencion"), QStringLiteral("compras_generales")},
                                                                            {QStringLiteral("metodo_pago"), QStringLiteral("Transferencia")}}));
        QCOMPARE(venta.status, 201);
        const qint64 idVenta = venta.json.value(QStringLiteral("venta")).toObject().value(QStringLiteral("id_venta")).toInteger();
        const auto nota = [&](qint64 producto, bool resto) {
            const RespuestaHttp r = http_->post(
                QStringLiteral("/api/notas-credito/crear"),
                {{"id_negocio", a_.idNegocio}, {"id_venta", idVenta}, {"tipo", resto ? "total" : "parcial"}, {"motivo_codigo", resto ? "2" : "1"},
                 {"motivo_descripcion", "Cliente devuelve"},
                 {"items", QJsonArray{QJsonObject{{"tipo_item", "producto"}, {"id_producto", producto}, {"cantidad", 1}}}}},
                a_.access, claveNueva());
            if (r.status != 201)
                qWarning() << r.cuerpo;
            return r.json.value(QStringLiteral("nota")).toObject().value(QStringLiteral("id_nota_credito")).toInteger();
        };
        const auto entero = [&](const QString &sql, qint64 id) { return srv_->db().valor(sql, {{":i", id}}).toLongLong(); };
        const auto retenido = [&](const QString &doc, qint64 id, const char *columna) {
            return entero(QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM retenciones_documento WHERE tipo_documento = '%2' AND id_documento = :i")
                              .arg(QLatin1String(columna), doc),
                          id);
        };

        const qint64 parcial = nota(a, false);
        QVERIFY(parcial > 0);
        const qint64 vendido = entero(QStringLiteral("SELECT SUM(subtotal) FROM venta_detalles WHERE id_venta = :i"), idVenta);
        const qint64 acreditado = entero(QStringLiteral("SELECT total FROM notas_credito WHERE id_nota_credito = :i"), parcial);
        QCOMPARE(vendido, (primero + segundo) * 100);
        QCOMPARE(acreditado, primero * 100);
        for (const char *columna : {"valor_retenido", "base_retencion"}) {
            const qint64 total = retenido(QStringLiteral("venta"), idVenta, columna);
            QVERIFY(total > 0);
            const auto exacta = qint64((__int128(total) * acreditado * 2 + vendido) / (__int128(vendido) * 2));
            QCOMPARE(retenido(QStringLiteral("nota_credito"), parcial, columna), -exacta);
            if (QByteArrayView(columna) == "valor_retenido")   // the case is one where the double goes wrong
                QCOMPARE(std::llround(double(total) * double(acreditado) / double(vendido)), exacta - 1);
        }

        // What the note keeps back of the refund is that same share: the money and the certificate agree.
        const auto guardado = [&](qint64 idNota) {
            return entero(QStringLiteral("SELECT retenciones FROM notas_credito WHERE id_nota_credito = :i"), idNota);
        };
        QCOMPARE(guardado(parcial), -retenido(QStringLiteral("nota_credito"), parcial, "valor_retenido"));
        QCOMPARE(entero(QStringLiteral("SELECT valor_devuelto FROM notas_credito WHERE id_nota_credito = :i"), parcial), acreditado - guardado(parcial));

        const qint64 resto = nota(b, true);
        QVERIFY(resto > 0);
        QCOMPARE(guardado(resto), -retenido(QStringLiteral("nota_credito"), resto, "valor_retenido"));
        for (const char *columna : {"valor_retenido", "base_retencion"})
            QCOMPARE(retenido(QStringLiteral("nota_credito"), parcial, columna) + retenido(QStringLiteral("nota_credito"), resto, columna),
                     -retenido(QStringLiteral("venta"), idVenta, columna));
        QCOMPARE(http_->get(QStringLiteral("/api/reportes/retenciones/certificado/venta/%1").arg(idVenta), a_.access).status, 404);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaCertificados>(argc, argv);
}

#include "tst_certificados_retencion.moc"
