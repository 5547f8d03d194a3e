// Inventory adjustments on the client: the editable line's change, values and request line in both
// modes; the reading of applied documents and their failures; and the three service operations
// against the stand-in server running in this process (one key applies a document once).
#include "apoyo_cliente.h"
#include "apoyo_suite.h"

#include "models/ajuste.h"
#include "services/api_client.h"
#include "services/producto_service.h"
#include "utils/constantes.h"

#include <QJsonArray>
#include <QTest>

// Two kinds of checks share one suite: most slots test AjusteLinea, AjusteDocumento and
// ProductoService path building directly, with no network. Only contraElServidor talks to the
// server that initTestCase starts through iniciar.
class TstAjusteModelo : public SuitePantallas {
    Q_OBJECT

private slots:
    // Every later slot that posts or lists needs the server started here. On failure, the text
    // left in fallo_ becomes the reason the whole run stops.
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("ajustes")), qPrintable(fallo_)); }

    void cleanupTestCase() { terminar(); }

    // Each row fixes the mode, the stock on hand, the direction chosen and the typed text. It then
    // gives the expected change, validity, the direction actually sent, the stock afterwards and
    // whether it goes below zero.
    void lineaDeAjuste_data()
    {
        QTest::addColumn<bool>("conteo");
        QTest::addColumn<double>("stock");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("delta");
        QTest::addColumn<bool>("valida");
        QTest::addColumn<QString>("enviado");     // tipo_movimiento sent
        QTest::addColumn<double>("resultante");
        QTest::addColumn<bool>("negativo");
        // In count mode the typed text is the counted stock, and the chosen direction is
        // overridden by the sign of count minus stock. For example, "12,5" over a stock of 10
        // gives +2.5 and sends ENTRADA even though SALIDA was chosen. A zero change is invalid and
        // is sent as SALIDA.
        QTest::newRow("count equal to stock") << true << 10.0 << "ENTRADA" << "10" << 0.0 << false << "SALIDA" << 10.0 << false;
        QTest::newRow("count of zero") << true << 10.0 << "ENTRADA" << "0" << -10.0 << true << "SALIDA" << 0.0 << false;
        QTest::newRow("count with decimals") << true << 10.0 << "SALIDA" << "12,5" << 2.5 << true << "ENTRADA" << 12.5 << false;
        QTest::newRow("count over negative stock") << true << -2.0 << "ENTRADA" << "0" << 2.0 << true << "ENTRADA" << 0.0 << false;
        // In movement mode the text is the quantity moved. An exit of 5 from 3 leaves -2 and is
        // flagged negative. The row "entry" shows "1.500" read as 1500: the dot groups thousands
        // and the comma marks decimals.
        QTest::newRow("exit below zero") << false << 3.0 << "SALIDA" << "5" << -5.0 << true << "SALIDA" << -2.0 << true;
        QTest::newRow("empty quantity") << false << 3.0 << "SALIDA" << "" << 0.0 << false << "SALIDA" << 3.0 << false;
        QTest::newRow("entry of zero") << false << 3.0 << "ENTRADA" << "0" << 0.0 << false << "SALIDA" << 3.0 << false;
        QTest::newRow("entry") << false << 3.0 << "ENTRADA" << "1.500" << 1500.0 << true << "ENTRADA" << 1503.0 << false;
    }

    void lineaDeAjuste()
    {
        QFETCH(bool, conteo);
        QFETCH(double, stock);
        QFETCH(QString, tipo);
        QFETCH(QString, texto);
        QFETCH(double, delta);
        QFETCH(bool, valida);
        QFETCH(QString, enviado);
        QFETCH(double, resultante);
        QFETCH(bool, negativo);
        const AjusteModo modo = conteo ? AjusteModo::conteo : AjusteModo::movimiento;
        // The fifth argument is the sale price and the sixth the cost; valoresYMotivo shows this
        // through its figures. The last argument is the stock on hand.
        AjusteLinea l(7, QStringLiteral("Arroz"), QStringLiteral("AR-500"), QStringLiteral("und"), Dinero::pesos(1500), Dinero::pesos(1000), stock);
        // A fresh line starts as an entry, so each row's direction is an explicit override.
        QCOMPARE(l.tipoMovimiento, QStringLiteral("ENTRADA"));
        l.tipoMovimiento = tipo;
        l.cantidadTexto = texto;
        QCOMPARE(l.delta(modo), delta);
        QCOMPARE(l.esValida(modo), valida);
        QCOMPARE(l.stockResultante(modo), resultante);
        QCOMPARE(l.quedaNegativo(modo), negativo);
        const QJsonObject j = l.aJson(modo);
        QCOMPARE(j.value("tipo_movimiento").toString(), enviado);
        // The amount sent is always the absolute change; the sign travels only in tipo_movimiento.
        QCOMPARE(j.value("cantidad").toDouble(), std::abs(delta));
        // QJsonObject::keys returns its keys sorted. With no reason typed, exactly these three
        // keys go out.
        QCOMPARE(j.keys(), (QStringList{"cantidad", "id_producto", "tipo_movimiento"}));
    }

    void valoresYMotivo()
    {
        AjusteLinea l(7, QStringLiteral("Arroz"), QStringLiteral("AR-500"), QStringLiteral("und"), Dinero::pesos(1500), Dinero::pesos(1000), 10);
        l.tipoMovimiento = QStringLiteral("SALIDA");
        l.cantidadTexto = QStringLiteral("3");
        // Three units out at a cost of 1000 and a price of 1500 give -3000 and -4500. The
        // direction sets the sign of both values.
        QCOMPARE(l.valorCosto(AjusteModo::movimiento), Dinero::pesos(-3000));
        QCOMPARE(l.valorVenta(AjusteModo::movimiento), Dinero::pesos(-4500));
        // Half a unit of $ 10,01 is $ 5,01 (rounded once, half away from zero), on both sides.
        l.costoUnitario = Dinero::centavos(1001);
        l.cantidadTexto = QStringLiteral("0,5");
        // Half of 1001 centavos is 500.5. The exit gives -501, not -500, and the entry +501, so
        // the two directions mirror each other exactly.
        QCOMPARE(l.valorCosto(AjusteModo::movimiento), Dinero::centavos(-501));
        l.tipoMovimiento = QStringLiteral("ENTRADA");
        QCOMPARE(l.valorCosto(AjusteModo::movimiento), Dinero::centavos(501));
        l.cantidadTexto = QStringLiteral("3");
        // A reason made only of spaces is trimmed to nothing, and the key is then left out of the
        // request line.
        l.motivoTexto = QStringLiteral("   ");
        QVERIFY(!l.aJson(AjusteModo::movimiento).contains("motivo"));
        l.motivoTexto = QStringLiteral(" Roto ");
        // The reason is sent trimmed of surrounding spaces.
        QCOMPARE(l.aJson(AjusteModo::movimiento).value("motivo").toString(), QStringLiteral("Roto"));
        // The label shown to the user and the word sent to the server are separate strings for the
        // same mode.
        QCOMPARE(ajuste_modo::etiqueta(AjusteModo::conteo), QStringLiteral("Conteo físico"));
        QCOMPARE(ajuste_modo::wire(AjusteModo::movimiento), QStringLiteral("movimiento"));
    }

    void lecturaDeDocumentos_data()
    {
        // Only id_ajuste is required. Any other key that is present with the wrong JSON type
        // rejects the whole document, including one bad line inside "lineas". A key holding null
        // is treated as if it were missing.
        QTest::addColumn<QJsonObject>("doc");
        QTest::addColumn<bool>("lee");
        const QJsonObject linea{{"id_detalle_ajuste", 1}, {"id_producto", 2}, {"producto", "Sal"}, {"cantidad", 3}};
        QTest::newRow("minimal") << QJsonObject{{"id_ajuste", 4}} << true;
        QTest::newRow("without id") << QJsonObject{{"codigo_comercial", "AJ-1"}} << false;
        QTest::newRow("total as text") << QJsonObject{{"id_ajuste", 4}, {"total_costo", "100"}} << false;
        QTest::newRow("lines not a list") << QJsonObject{{"id_ajuste", 4}, {"lineas", "x"}} << false;
        QTest::newRow("line not an object") << QJsonObject{{"id_ajuste", 4}, {"lineas", QJsonArray{1}}} << false;
        QTest::newRow("line without its id") << QJsonObject{{"id_ajuste", 4}, {"lineas", QJsonArray{QJsonObject{{"id_producto", 2}}}}} << false;
        QTest::newRow("good line") << QJsonObject{{"id_ajuste", 4}, {"lineas", QJsonArray{linea}}} << true;
        QTest::newRow("branch id as text") << QJsonObject{{"id_ajuste", 4}, {"id_sede", "1"}} << false;
        QTest::newRow("unit map not an object") << QJsonObject{{"id_ajuste", 4}, {"entradas_por_unidad", 3}} << false;
        QTest::newRow("unit quantity as text") << QJsonObject{{"id_ajuste", 4}, {"salidas_por_unidad", QJsonObject{{"und", "3"}}}} << false;
        QTest::newRow("null keys are absent") << QJsonObject{{"id_ajuste", 4}, {"total_costo", QJsonValue::Null}, {"lineas", QJsonValue::Null}} << true;
    }

    void lecturaDeDocumentos()
    {
        QFETCH(QJsonObject, doc);
        QFETCH(bool, lee);
        QCOMPARE(AjusteDocumento::fromJson(doc).has_value(), lee);
    }

    void valoresPorDefecto()
    {
        // A fractional id is read as 4. An unreadable date leaves fecha empty instead of rejecting
        // the document, and missing text fields fall back to "MIXTO" or "-".
        const AjusteDocumento d = *AjusteDocumento::fromJson({{"id_ajuste", 4.7}, {"fecha", "no es fecha"}});
        QCOMPARE(d.idAjuste, 4);
        QCOMPARE(d.tipoResumen, QStringLiteral("MIXTO"));
        QCOMPARE(d.codigoComercial, QStringLiteral("-"));
        QCOMPARE(d.usuario, QStringLiteral("-"));
        QVERIFY(!d.fecha);
        QVERIFY(d.lineas.isEmpty());
        // An ISO date and time with no zone suffix is accepted.
        QVERIFY(AjusteDocumento::parseFecha(QJsonValue("2026-03-03T14:05:09")).has_value());
        // A line needs only its two ids. The unit defaults to "und", the reference to "-", and the
        // optional stocks and reason stay empty.
        const AjusteDetalleLinea l = *AjusteDetalleLinea::fromJson({{"id_detalle_ajuste", 1}, {"id_producto", 2}});
        QCOMPARE(l.unidad, QStringLiteral("und"));
        QCOMPARE(l.referencia, QStringLiteral("-"));
        QVERIFY(!l.stockAnterior);
        QVERIFY(!l.motivo);
    }

    void rutaDeLaLista()
    {
        // The default query asks for 50 per page, sorted by date from newest. The search text is
        // percent-encoded as typed: "é" becomes %C3%A9 and the trailing space stays as %20.
        ConsultaLista c = ProductoService::consultaAjustes();
        c.pagina = 2;
        c.busqueda = QStringLiteral("café ");
        QCOMPARE(ProductoService::rutaAjustes(5, c),
                 QStringLiteral("/api/productos/ajustes/5?page=2&per_page=50&search=caf%C3%A9%20&sort_by=fecha&ascending=false"));
        // Filters go after the fixed parameters, so a branch filter ends the query.
        c.setFiltro(QStringLiteral("id_sede"), QStringLiteral("3"));
        QVERIFY(ProductoService::rutaAjustes(5, c).endsWith(QStringLiteral("&id_sede=3")));
    }

    void contraElServidor()
    {
        // Each test registers its own business, so document codes start again at AJ-00001.
        // guardarSesion stores that business's session before the ProductoService calls, which
        // take no token.
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("ajcli1"));
        QVERIFY(n.idNegocio > 0);
        guardarSesion(n);
        const qint64 sal = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Sal refinada"), 1800, {{"stock_inicial", 6}, {"costo_unitario", 1000}}));
        // Local stock is 6 and the count is 4, so the line sends SALIDA with a quantity of 2.
        AjusteLinea l(sal, QStringLiteral("Sal refinada"), QStringLiteral("-"), QStringLiteral("Unidad"), Dinero::pesos(1800), Dinero::pesos(1000), 6);
        l.cantidadTexto = QStringLiteral("4");
        const QJsonObject cuerpo{{"id_negocio", n.idNegocio}, {"motivo", "Conteo anual"}, {"modo", "conteo"},
                                 {"lineas", QJsonArray{l.aJson(AjusteModo::conteo)}}};
        // One key is made and reused for the repeat post below.
        const QString clave = ApiClient::nuevaClaveIdempotencia();
        const ResultadoServicio r = esperar(ProductoService::registrarAjusteLote(cuerpo, clave));
        QVERIFY2(r.exito(), qPrintable(r.texto()));
        QCOMPARE(r.valor("aplicados").toInt(), 1);
        QCOMPARE(r.valor("codigo").toString(), QStringLiteral("AJ-00001"));
        // The same key again: the same document, applied once.
        const ResultadoServicio otra = esperar(ProductoService::registrarAjusteLote(cuerpo, clave));
        QCOMPARE(otra.valor("id_ajuste"), r.valor("id_ajuste"));
        // The stock reads 4 and not 2, which shows the second post did not subtract again.
        QCOMPARE(productoEnServidor(*http_, n, sal).value("stock_actual").toDouble(), 4.0);

        // The listing returns the single document with a total and stats. Its summary type is
        // SALIDA because its only line is an exit, and the exit of 2 is grouped under the
        // product's unit "Unidad".
        const PaginaLista p = esperar(ProductoService::listarAjustes(n.idNegocio, ProductoService::consultaAjustes()));
        QVERIFY(!p.error);
        QCOMPARE(p.items.size(), 1);
        QCOMPARE(p.total, 1);
        const std::optional<AjusteDocumento> leido = AjusteDocumento::fromJson(p.items.first().toObject());
        QVERIFY(leido);
        const AjusteDocumento primero = *leido;
        QCOMPARE(primero.tipoResumen, QStringLiteral("SALIDA"));
        QCOMPARE(primero.salidasPorUnidad.value(QStringLiteral("Unidad")), 2.0);
        QVERIFY(primero.fecha.has_value());
        QCOMPARE(p.stats.value("documentos").toInt(), 1);
        const std::optional<AjusteDocumento> d = esperar(ProductoService::fetchAjusteDetalle(primero.idAjuste));
        QVERIFY(d);
        QCOMPARE(d->lineas.size(), 1);
        // The detail keeps the stock before and after each line, 6 → 4, and the mode the document
        // was posted with.
        QCOMPARE(d->lineas.first().stockAnterior, std::optional<double>(6));
        QCOMPARE(d->lineas.first().stockResultante, std::optional<double>(4));
        QCOMPARE(d->modo, std::optional<QString>(QStringLiteral("conteo")));
        // An id that does not exist yields an empty optional rather than a document.
        QVERIFY(!esperar(ProductoService::fetchAjusteDetalle(999999)));

        // A refusal carries the server's text.
        QJsonObject malo = cuerpo;
        // The reason is only a space, which the server refuses. A new key is used so the answer is
        // not the stored result of the first key. The failure brings the server's message and no
        // code.
        malo.insert("motivo", " ");
        const ResultadoServicio f = esperar(ProductoService::registrarAjusteLote(malo, ApiClient::nuevaClaveIdempotencia()));
        QVERIFY(!f.exito());
        QVERIFY(!f.valor("message").toString().isEmpty());
        QVERIFY(f.valor("codigo").isNull());
    }
};

QTEST_MAIN(TstAjusteModelo)
#include "tst_ajuste_modelo.moc"
