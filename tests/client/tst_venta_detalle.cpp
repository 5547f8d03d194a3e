// The sale detail as it reads a stored sale: other taxes and the IVA row, the withholding labels,
// the rows the view shows (badges, customer, lines, payments, tip), and today's figures of the
// sales history when the server sends none.
#include "apoyo_pantallas.h"

#include "screens/historial_ventas_screen.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_fila_dato.h"
#include "widgets/ventas/venta_detalle_view.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>

namespace {
// Invalid JSON gives an empty object, so the record is then built from no fields at all.
DocumentoVenta venta(const char *json)
{
    return DocumentoVenta::fromJson(QJsonDocument::fromJson(QByteArray(json)).object());
}

// "etiqueta = valor" of every AppFilaDato named `nombre`, in order.
QStringList filas(QWidget *w, const QString &nombre)
{
    QStringList t;
    for (AppFilaDato *f : w->findChildren<AppFilaDato *>(nombre))
        t << f->etiqueta() + QStringLiteral(" = ") + f->valor();
    return t;
}

// Same as filas, but returns the plain text of each QLabel with that object name.
QStringList textos(QWidget *w, const QString &nombre)
{
    QStringList t;
    for (QLabel *l : w->findChildren<QLabel *>(nombre))
        t << l->text();
    return t;
}
}

// Each case builds a DocumentoVenta from literal JSON. It then either inspects a VentaDetalleView
// by the object names of its child widgets or calls the free helpers mostrarFilaIva,
// tituloVentaDetalle and subtituloVentaDetalle directly.
class TstVentaDetalle : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before any case constructs a widget.
    void initTestCase() { prepararPantallas(); }

    // Taxes other than IVA, and when the IVA row gives way to them.
    void otrosTributos_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("otros");
        QTest::addColumn<bool>("filaIva");
        // 8000 over a base of 100000 gives the "(8%)" label. With iva 0 and another tax present,
        // the IVA row is hidden.
        QTest::newRow("INC instead of IVA") << QByteArray(R"({"iva": 0, "impuestos": [{"tributo": "INC", "valor": 8000, "base": 100000}]})")
                                            << QStringList{"Impuesto al consumo (8%) = $ 8.000"} << false;
        // With no other tax, the IVA row stays even though iva is 0.
        QTest::newRow("no IVA and nothing else") << QByteArray(R"({"iva": 0})") << QStringList{} << true;
        // 800 / 10000 = 8%. A nonzero iva keeps its row beside the INC row.
        QTest::newRow("IVA and INC") << QByteArray(R"({"iva": 1900, "impuestos": [{"tributo": "INC", "valor": 800, "base": 10000}]})")
                                     << QStringList{"Impuesto al consumo (8%) = $ 800"} << true;
        // A base of 0 gives no percentage, since the rate would need a division by it. The INC
        // with value 0 gets no row. With no iva key but another tax present, no IVA row is shown.
        QTest::newRow("no base: no percentage; zero: not shown")
            << QByteArray(R"({"impuestos": [{"tributo": "ICUI", "valor": 1500, "base": 0}, {"tributo": "INC", "valor": 0, "base": 5000}]})")
            << QStringList{"ICUI = $ 1.500"} << false;
        // The value arrives as the string "125" and is still read. 125 / 1000 = 12.5%, which shows
        // as 13%.
        QTest::newRow("half a percent rounds away from zero")
            << QByteArray(R"({"iva": 0, "impuestos": [{"tributo": "INC", "valor": "125", "base": 1000}]})")
            << QStringList{"Impuesto al consumo (13%) = $ 125"} << false;
    }
    void otrosTributos()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, otros);
        QFETCH(bool, filaIva);
        const DocumentoVenta v = venta(json.constData());
        // mostrarFilaIva is checked on its own and against the view's "iva" row count, so the
        // helper and the view must agree.
        QCOMPARE(mostrarFilaIva(v), filaIva);
        VentaDetalleView vista(v);
        QCOMPARE(filas(&vista, QStringLiteral("otroTributo")), otros);
        QCOMPARE(filas(&vista, QStringLiteral("iva")).size(), filaIva ? 1 : 0);
    }

    // The withholding at source is "Retención" alone and "Retención en la fuente" beside ReteIVA
    // or ReteICA, with its rate when the sale names its concept.
    void retenciones_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("filas");
        // A withholding alone is labelled just "Retención".
        QTest::newRow("at source only") << QByteArray(R"({"valor_retencion": 25000})") << QStringList{"Retención = - $ 25.000"};
        // The rate 2.5 appears as "2,5" with the es-CO decimal comma, and only because the concept
        // is named.
        QTest::newRow("with its concept, the rate in es-CO") << QByteArray(R"({"valor_retencion": 25000, "concepto_retencion": "compras_generales", "tarifa_retencion": 2.5})")
                                          << QStringList{"Retención (2,5%) = - $ 25.000"};
        // Without concepto_retencion the rate is not shown.
        QTest::newRow("a rate without its concept") << QByteArray(R"({"valor_retencion": 25000, "tarifa_retencion": 2.5})")
                                                    << QStringList{"Retención = - $ 25.000"};
        // Next to ReteICA, the same withholding takes the longer label.
        QTest::newRow("with ReteICA") << QByteArray(R"({"valor_retencion": 25000, "valor_reteica": 9660})")
                                      << QStringList{"Retención en la fuente = - $ 25.000", "ReteICA = - $ 9.660"};
        QTest::newRow("all three") << QByteArray(R"({"valor_retencion": 25000, "valor_reteiva": 2850, "valor_reteica": 9660})")
                                   << QStringList{"Retención en la fuente = - $ 25.000", "ReteIVA = - $ 2.850", "ReteICA = - $ 9.660"};
        // A withholding of 0 yields no row.
        QTest::newRow("none") << QByteArray(R"({"valor_retencion": 0})") << QStringList{};
    }
    void retenciones()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, filas);
        VentaDetalleView vista(venta(json.constData()));
        QStringList dadas;
        // Rows are collected in the fixed order retencion, reteiva, reteica. `::filas` reaches the
        // helper, which the fetched QStringList `filas` hides.
        for (const char *n : {"retencion", "reteiva", "reteica"})
            dadas << ::filas(&vista, QString::fromLatin1(n));
        QCOMPARE(dadas, filas);
    }

    // What the view lays out from the record: badges only with a state or a document kind, the
    // customer when there is one, each line with its modifiers and quantity, payments with their
    // reference, the tip and the invoiced total.
    void vista()
    {
        {
            // The block scope destroys this first view before the second one is built. A state
            // from estado_dian alone gives no badges container, and a record without a customer or
            // payments gives no such widgets.
            VentaDetalleView v(venta(R"({"estado_dian": "emitida", "total": 1000})"));
            QVERIFY(!v.findChild<QWidget *>(QStringLiteral("insignias")));
            QVERIFY(!v.findChild<QLabel *>(QStringLiteral("clienteVenta")));
            QCOMPARE(filas(&v, QStringLiteral("pago")), QStringList());
        }
        VentaDetalleView v(venta(R"({
            "estado": "devuelta_parcial", "tipo_documento_dian": "equivalente", "estado_dian": "pendiente",
            "nombre_cliente": "Restaurante La Ceiba", "subtotal": 40000, "iva": 3500, "propina": 4000, "total": 52000,
            "detalles": [
                {"tipo_item": "producto", "nombre": "Queso campesino", "cantidad": 0.25, "precio_unitario": 18000, "subtotal": 4500},
                {"tipo_item": "servicio", "nombre": "Hamburguesa", "cantidad": 3, "precio_unitario": 15000,
                 "modificadores": [{"nombre": "Sin cebolla"}, {"nombre": "Doble queso", "delta_precio": 3000}]},
                {"cantidad": 1}
            ],
            "pagos": [{"metodo": "Efectivo", "monto": 20000, "referencia": ""}, {"metodo": "Datáfono", "monto": 32000, "referencia": "AUT-5521"}]
        })"));
        QStringList insignias;
        // Each badge's accessibleName is compared, in the order findChildren returns them.
        for (AppStatusBadge *b : v.findChild<QWidget *>(QStringLiteral("insignias"))->findChildren<AppStatusBadge *>())
            insignias << b->accessibleName();
        // One badge each from estado, tipo_documento_dian and estado_dian.
        QCOMPARE(insignias, (QStringList{"Devuelta parcial", "Doc. equivalente POS", "En cola DIAN"}));
        QCOMPARE(textos(&v, QStringLiteral("clienteVenta")), QStringList{"Cliente: Restaurante La Ceiba"});
        // The last line has neither nombre nor tipo_item and is shown as "Producto".
        QCOMPARE(textos(&v, QStringLiteral("nombreLinea")), (QStringList{"Queso campesino", "Hamburguesa", "Producto"}));
        // Only the Hamburguesa has modifiers, so one label joins their names with ", ". The 3000
        // delta_precio does not appear in the text.
        QCOMPARE(textos(&v, QStringLiteral("modificadores")), QStringList{"Sin cebolla, Doble queso"});
        // 0.25 shows as "x0,25" with the decimal comma; the whole 3 shows as "x3".
        QCOMPARE(textos(&v, QStringLiteral("cantidad")), (QStringList{"x0,25", "x3", "x1"}));
        QCOMPARE(textos(&v, QStringLiteral("unitario")), (QStringList{"Unitario: $ 18.000", "Unitario: $ 15.000", "Unitario: $ 0"}));
        // The cheese line uses its subtotal, 4500. The burger has no subtotal and shows 3 × 15000
        // = 45000, not 54000 with the 3000 modifier added. The empty line shows 0.
        QCOMPARE(textos(&v, QStringLiteral("montoLinea")), (QStringList{"$ 4.500", "$ 45.000", "$ 0"}));
        // An empty reference drops the " · " part; "AUT-5521" is appended after the method.
        QCOMPARE(filas(&v, QStringLiteral("pago")), (QStringList{"Efectivo = $ 20.000", "Datáfono · AUT-5521 = $ 32.000"}));
        QCOMPARE(filas(&v, QStringLiteral("propina")), QStringList{"Propina (voluntaria) = $ 4.000"});
        // The record's "total" is shown as is, not rebuilt from 40000 + 3500 + 4000 = 47500.
        QCOMPARE(filas(&v, QStringLiteral("totalFacturado")), QStringList{"TOTAL FACTURADO = $ 52.000"});
        QCOMPARE(tituloVentaDetalle(venta(R"({"id_venta": 41})")), QStringLiteral("Venta #41"));
        // The ISO date becomes dd/MM/yyyy HH:mm with the seconds dropped, and "MIXTO" reads
        // "Mixto".
        QCOMPARE(subtituloVentaDetalle(venta(R"({"fecha": "2026-03-03T14:05:09", "metodo_pago": "MIXTO"})")),
                 QStringLiteral("Fecha: 03/03/2026 14:05 · Mixto"));
    }

    // Today's cards: the server's figures when it sends them; otherwise the page's rows dated
    // today (a total sent as text counts, a date that does not read is left out).
    void cifrasHoy_data()
    {
        QTest::addColumn<QByteArray>("respuesta");
        QTest::addColumn<qint64>("ventas");
        QTest::addColumn<QString>("vendido");
        // resumen_hoy wins: 12 sales, even though the page holds only one row dated today.
        QTest::newRow("the server's") << QByteArray(R"({"resumen_hoy": {"cantidad": 12, "total": 845000.5}, "items": [
                                              {"fecha": "2026-03-03T10:00:00", "total": 1000}]})")
                                      << qint64(12) << "845000.50";
        // Today's rows are those at 10:00, 23:59 and 11:00, so the count is 3. Their sum is 1000 +
        // 1500.50 = 2500.50, because "abc" adds nothing. The row from the 2nd and the date "ayer"
        // are left out.
        QTest::newRow("from the page") << QByteArray(R"({"items": [
                                               {"fecha": "2026-03-03T10:00:00", "total": 1000},
                                               {"fecha": "2026-03-03T23:59:00", "total": "1500.50"},
                                               {"fecha": "2026-03-02T23:59:00", "total": 9000},
                                               {"fecha": "ayer", "total": 7000},
                                               {"fecha": "2026-03-03T11:00:00", "total": "abc"}]})")
                                       << qint64(3) << "2500.50";
        // No row for today gives a count of 0 and "0.00".
        QTest::newRow("nothing today") << QByteArray(R"({"items": [{"fecha": "2026-03-01T10:00:00", "total": 1000}]})") << qint64(0) << "0.00";
    }
    void cifrasHoy()
    {
        QFETCH(QByteArray, respuesta);
        QFETCH(qint64, ventas);
        QFETCH(QString, vendido);
        const QJsonObject r = QJsonDocument::fromJson(respuesta).object();
        QList<DocumentoVenta> filas;
        for (const QJsonValue &v : r.value("items").toArray())
            filas << DocumentoVenta::fromJson(v.toObject());
        // "Today" is passed as 2026-03-03, so the result does not depend on the machine's clock.
        const HistorialVentasScreen::CifrasHoy c = HistorialVentasScreen::cifrasHoy(r, filas, QDate(2026, 3, 3));
        QCOMPARE(c.ventas, ventas);
        // The expected amount is parsed with Dinero::desdeTexto from dot-decimal text such as
        // "2500.50".
        QCOMPARE(c.vendido, *Dinero::desdeTexto(vendido));
    }
};

QTEST_MAIN(TstVentaDetalle)
#include "tst_venta_detalle.moc"
