// The arithmetic of a purchase being entered: its totals (IVA taken out of the cost, the discount
// before IVA lowering the IVA in proportion, the withholding on the discounted base), the item
// editor's margin and sale price both ways (also for a product sold with the consumption tax), the
// line it makes, and the return dialog's rules (what is left to return, the estimate of what a
// return gives back, the stepper).
#include "utils/calculo_compra.h"
#include "providers/devolucion_compra_controller.h"

#include <QJsonArray>
#include <QTest>

using namespace calculo_compra;

namespace {
QJsonObject linea(QJsonValue costo, double cantidad, double tasa, QJsonValue aplicaIva)
{
    return {{QStringLiteral("costo"), costo}, {QStringLiteral("cantidad"), cantidad}, {QStringLiteral("iva_rate"), tasa},
            {QStringLiteral("aplica_iva"), aplicaIva}};
}
Dinero pesos(double p) { return *Dinero::desdePesos(p); }
}

class TstCalculoCompra : public QObject {
    Q_OBJECT
private slots:
    void totales_data()
    {
        QTest::addColumn<QList<QJsonObject>>("lineas");
        QTest::addColumn<double>("descuento");
        QTest::addColumn<double>("flete");
        QTest::addColumn<bool>("conRetencion");
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("iva");
        QTest::addColumn<double>("retencion");
        QTest::addColumn<double>("total");
        QTest::newRow("descuento, flete y retención") << QList{linea(119, 2, 0.19, true)} << 20.0 << 10.0 << true << 200.0 << 34.2 << 4.5 << 219.7;
        QTest::newRow("sin IVA: el costo entero") << QList{linea(119, 2, 0.19, false)} << 0.0 << 0.0 << false << 238.0 << 0.0 << 0.0 << 238.0;
        QTest::newRow("IVA en cero") << QList{linea(500, 1, 0, true)} << 0.0 << 0.0 << false << 500.0 << 0.0 << 0.0 << 500.0;
        QTest::newRow("IVA como texto no cuenta") << QList{linea(119, 1, 0.19, QStringLiteral("true"))} << 0.0 << 0.0 << false << 119.0 << 0.0 << 0.0 << 119.0;
        QTest::newRow("carrito vacío") << QList<QJsonObject>{} << 0.0 << 25.0 << true << 0.0 << 0.0 << 0.0 << 25.0;
        QTest::newRow("descuento mayor que el subtotal") << QList{linea(119, 1, 0.19, true)} << 500.0 << 30.0 << true << 100.0 << 0.0 << 0.0 << 30.0;
        // The discount's share of the IVA in exact cents, as the server stores it (a double ratio
        // gives 26,61).
        QTest::newRow("descuento: un sexto del IVA en la mitad del centavo") << QList{linea(1000.15, 1, 0.19, true), linea(2, 1, 0.19, false)}
                                                                             << 702.05 << 0.0 << false << 842.46 << 26.62 << 0.0 << 167.03;
        QTest::newRow("retención apagada") << QList{linea(1000, 1, 0, true)} << 0.0 << 0.0 << false << 1000.0 << 0.0 << 0.0 << 1000.0;
        QTest::newRow("costo escrito 1.234,5") << QList{linea(QStringLiteral("1.234,5"), 1, 0, false)} << 0.0 << 0.0 << false << 1234.5 << 0.0 << 0.0
                                               << 1234.5;
    }
    void totales()
    {
        QFETCH(QList<QJsonObject>, lineas);
        QFETCH(double, descuento);
        QFETCH(double, flete);
        QFETCH(bool, conRetencion);
        const Totales t = calculo_compra::totales(conRetencion, lineas, pesos(descuento), pesos(flete), 2.5);
        QTEST(t.subtotal.pesos(), "subtotal");
        QTEST(t.iva.pesos(), "iva");
        QTEST(t.retencion.pesos(), "retencion");
        QTEST(t.total.pesos(), "total");
        QCOMPARE(t.descuento, pesos(descuento));
    }

    // The margin on the price without its tax, and the price in whole pesos for a margin.
    void margenYPrecio_data()
    {
        QTest::addColumn<double>("costoBase");
        QTest::addColumn<bool>("conInc");
        QTest::addColumn<bool>("conIva");
        QTest::addColumn<double>("tasaCompra");
        QTest::addColumn<double>("tasaVenta");
        QTest::addColumn<double>("precio");
        QTest::addColumn<QString>("margen");
        QTest::addColumn<double>("margenPedido");
        QTest::addColumn<qint64>("precioCalculado");
        QTest::newRow("IVA 19 %") << 10000.0 << false << true << 0.19 << 0.19 << 15000.0 << QStringLiteral("20.67") << 30.0 << qint64(17000);
        QTest::newRow("INC: el IVA al costo") << 10000.0 << true << true << 0.19 << 0.08 << 15000.0 << QStringLiteral("14.32") << 30.0 << qint64(18360);
        QTest::newRow("INC sin IVA") << 10000.0 << true << false << 0.19 << 0.08 << 15000.0 << QStringLiteral("28.00") << 0.0 << qint64(10800);
        QTest::newRow("precio bajo el costo") << 10000.0 << false << true << 0.19 << 0.0 << 8888.0 << QStringLiteral("-12.51") << -10.0 << qint64(9091);
    }
    void margenYPrecio()
    {
        QFETCH(double, costoBase);
        QFETCH(bool, conInc);
        QFETCH(bool, conIva);
        QFETCH(double, tasaCompra);
        QFETCH(double, tasaVenta);
        QFETCH(double, precio);
        QFETCH(double, margenPedido);
        const double costo = costoParaMargen(costoBase, conInc, conIva, tasaCompra);
        QTEST(textoMargen(*margenDesdePrecio(costo, precio, tasaVenta)), "margen");
        QTEST(*precioDesdeMargen(costo, margenPedido, tasaVenta), "precioCalculado");
    }

    void sinCalculo()
    {
        QVERIFY(!margenDesdePrecio(0, 15000, 0.19));
        QVERIFY(!margenDesdePrecio(10000, 0, 0.19));
        QVERIFY(!precioDesdeMargen(10000, 100, 0.19));
        QVERIFY(!precioDesdeMargen(0, 30, 0.19));
        QCOMPARE(leerMonto(QStringLiteral("10.000,50")), 10000.5);
        QCOMPARE(leerMonto(QStringLiteral("abc")), 0.0);
        QCOMPARE(textoCorto(2.5), QStringLiteral("2.5"));
        QCOMPARE(textoCorto(4), QStringLiteral("4.0"));
        QCOMPARE(textoCorto(20.67), QStringLiteral("20.67"));
    }

    // The line: the unit cost with the purchase IVA while the switch is on; the rate kept when off.
    void lineaDelEditor()
    {
        const QJsonObject producto{{QStringLiteral("id_producto"), 7}, {QStringLiteral("nombre"), QStringLiteral("Cemento")}};
        QJsonObject l = calculo_compra::linea(producto, 3, 10000, true, 0.19, 20.5, 17000);
        QCOMPARE(l.value(QStringLiteral("costo")).toDouble(), 11900.0);
        QCOMPARE(l.value(QStringLiteral("total")).toDouble(), 35700.0);
        QCOMPARE(l.value(QStringLiteral("aplica_iva")).toBool(), true);
        QCOMPARE(l.value(QStringLiteral("pvp_nuevo")).toDouble(), 17000.0);
        l = calculo_compra::linea(producto, 3, 10000, false, 0.19, 0, 0);
        QCOMPARE(l.value(QStringLiteral("costo")).toDouble(), 10000.0);
        QCOMPARE(l.value(QStringLiteral("iva_rate")).toDouble(), 0.19);
        QCOMPARE(l.value(QStringLiteral("aplica_iva")).toBool(), false);
    }

    // What is left to return of each line, and the share of the invoice it is worth.
    void devolucion()
    {
        const QJsonObject compra{
            {QStringLiteral("total_compra"), 100}, {QStringLiteral("total_final"), 114},
            {QStringLiteral("detalles"),
             QJsonArray{QJsonObject{{QStringLiteral("id_producto"), 1}, {QStringLiteral("cantidad_paquetes"), 3}},
                        QJsonObject{{QStringLiteral("id_producto"), 2}, {QStringLiteral("cantidad_paquetes"), 5}},
                        QJsonObject{{QStringLiteral("id_producto"), 3}, {QStringLiteral("cantidad_paquetes"), 1.0000005}}}}};
        const auto d = DevolucionCompraController::disponibles(compra, {{QStringLiteral("1"), 3}, {QStringLiteral("2"), 2}, {QStringLiteral("3"), 1}});
        QCOMPARE(d.size(), 1);
        QCOMPARE(d.first().idProducto, qint64(2));
        QCOMPARE(d.first().disponible, 3.0);
        QCOMPARE(DevolucionCompraController::totalADevolver(compra, 50).pesos(), 57.0);
        QCOMPARE(DevolucionCompraController::totalADevolver({{QStringLiteral("total_compra"), 0}, {QStringLiteral("total_final"), 114}}, 50).pesos(), 0.0);
        QCOMPARE(DevolucionCompraController::textoCantidad(2.5), QStringLiteral("2.50"));
        QCOMPARE(DevolucionCompraController::textoCantidad(3), QStringLiteral("3"));
        // The stepper with 2.5 available: 0, 1, 2, 2.5 up; 2.5, 1.5, 0.5, 0 down.
        QList<double> arriba{0}, abajo{2.5};
        for (int i = 0; i < 3; ++i) {
            arriba << DevolucionCompraController::mas(arriba.last(), 2.5);
            abajo << DevolucionCompraController::menos(abajo.last(), 2.5);
        }
        QCOMPARE(arriba, (QList<double>{0, 1, 2, 2.5}));
        QCOMPARE(abajo, (QList<double>{2.5, 1.5, 0.5, 0}));
        QVERIFY(DevolucionCompraController::esCredito({{QStringLiteral("metodo_pago"), QStringLiteral("Credito")}}));
        QVERIFY(!DevolucionCompraController::esCredito({{QStringLiteral("metodo_pago"), QStringLiteral("contado")}}));
    }

    // The dialog's estimate follows the server's rule: 4 bags of sand without IVA (20.000) and 3 of
    // cement at 19 % (30.000 + 5.700), with or without a discount of 5.000 (the IVA then 5.130) and a
    // freight of 1.000. Each return carries the IVA of what it returns, never the sand's share of
    // the cement's IVA; all of it is the invoice total.
    void estimadoDevolucion_data()
    {
        QTest::addColumn<double>("descuento");
        QTest::addColumn<double>("flete");
        QTest::addColumn<double>("arena");
        QTest::addColumn<double>("cemento");
        QTest::addColumn<double>("total");
        QTest::newRow("arena sin IVA") << 0.0 << 0.0 << 4.0 << 0.0 << 20000.0;
        QTest::newRow("cemento al 19 %") << 0.0 << 0.0 << 0.0 << 3.0 << 35700.0;
        QTest::newRow("mixta") << 0.0 << 0.0 << 2.0 << 1.0 << 21900.0;
        QTest::newRow("arena con descuento y flete") << 5000.0 << 1000.0 << 2.0 << 0.0 << 9200.0;
        QTest::newRow("un cemento con descuento") << 5000.0 << 0.0 << 0.0 << 1.0 << 10710.0;
        QTest::newRow("todo, con descuento y flete") << 5000.0 << 1000.0 << 4.0 << 3.0 << 51130.0;
        QTest::newRow("nada") << 5000.0 << 0.0 << 0.0 << 0.0 << 0.0;
    }
    void estimadoDevolucion()
    {
        QFETCH(double, descuento);
        QFETCH(double, flete);
        QFETCH(double, arena);
        QFETCH(double, cemento);
        const auto lineaCompra = [](int id, double cantidad, double costo, double subtotal, double iva) {
            return QJsonObject{{QStringLiteral("id_producto"), id}, {QStringLiteral("cantidad_paquetes"), cantidad},
                               {QStringLiteral("costo_unitario_paquete"), costo}, {QStringLiteral("subtotal"), subtotal},
                               {QStringLiteral("iva"), iva}};
        };
        const double iva = descuento > 0 ? 5130 : 5700;
        const QJsonObject compra{{QStringLiteral("total_compra"), 50000}, {QStringLiteral("descuento"), descuento},
                                 {QStringLiteral("flete"), flete}, {QStringLiteral("impuesto_iva"), iva},
                                 {QStringLiteral("retencion_fuente"), 0}, {QStringLiteral("total_final"), 50000 - descuento + flete + iva},
                                 {QStringLiteral("detalles"), QJsonArray{lineaCompra(1, 4, 5000, 20000, 0), lineaCompra(2, 3, 10000, 30000, 5700)}}};
        QTEST(DevolucionCompraController::estimado(compra, {{1, arena}, {2, cemento}}).pesos(), "total");
    }

    // Lines without their amounts (an older answer) fall back to the share of the invoice total;
    // the cash refund's note says whether the cash goes back into the register.
    void estimadoSinMontosYNotaDeEfectivo()
    {
        const QJsonObject compra{{QStringLiteral("total_compra"), 100}, {QStringLiteral("total_final"), 114},
                                 {QStringLiteral("detalles"),
                                  QJsonArray{QJsonObject{{QStringLiteral("id_producto"), 1}, {QStringLiteral("cantidad_paquetes"), 4},
                                                         {QStringLiteral("costo_unitario_paquete"), 25}}}}};
        QCOMPARE(DevolucionCompraController::estimado(compra, {{1, 2}}).pesos(), 57.0);
        QCOMPARE(DevolucionCompraController::notaEfectivo({{QStringLiteral("pagada_con_caja"), true}}),
                 QStringLiteral("Entra a tu caja abierta: la compra se pagó con su efectivo"));
        QCOMPARE(DevolucionCompraController::notaEfectivo({{QStringLiteral("pagada_con_caja"), false}}),
                 QStringLiteral("Registro informativo; no genera movimiento de caja"));
    }

    // A product bought on two lines of one purchase (the editor adds a second line when it is chosen
    // again) is returned as one: all of it can go back, at the mean cost of its lines.
    void devolucionProductoEnVariasLineas()
    {
        const auto linea = [](int id, double cantidad, double costo) {
            return QJsonObject{{QStringLiteral("id_producto"), id}, {QStringLiteral("nombre_producto"), QStringLiteral("P%1").arg(id)},
                               {QStringLiteral("cantidad_paquetes"), cantidad}, {QStringLiteral("costo_unitario_paquete"), costo}};
        };
        const QJsonObject compra{{QStringLiteral("detalles"), QJsonArray{linea(4, 3, 100), linea(9, 1, 50), linea(4, 2, 150)}}};
        auto d = DevolucionCompraController::disponibles(compra, {});
        QCOMPARE(d.size(), 2);
        QCOMPARE(d.at(0).idProducto, qint64(4));
        QCOMPARE(d.at(0).disponible, 5.0);
        QCOMPARE(d.at(0).linea.value(QStringLiteral("costo_unitario_paquete")).toDouble(), 120.0);
        QCOMPARE(d.at(0).linea.value(QStringLiteral("nombre_producto")).toString(), QStringLiteral("P4"));
        QCOMPARE(d.at(1).idProducto, qint64(9));
        QCOMPARE(d.at(1).linea.value(QStringLiteral("costo_unitario_paquete")).toDouble(), 50.0);
        // What was returned before counts against the product's whole quantity.
        d = DevolucionCompraController::disponibles(compra, {{QStringLiteral("4"), 4}, {QStringLiteral("9"), 1}});
        QCOMPARE(d.size(), 1);
        QCOMPARE(d.first().idProducto, qint64(4));
        QCOMPARE(d.first().disponible, 1.0);
    }
};

QTEST_MAIN(TstCalculoCompra)
#include "tst_calculo_compra.moc"
