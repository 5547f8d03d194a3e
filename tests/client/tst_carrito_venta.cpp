// The cart of a sale without a screen: the totals and the request line as tables of cases, the
// scanned-line rules, and the line editor's state (packaged and retail quantities, price by hand
// or by margin, stock marks, refused input, editing a line that is already in the cart).
#include "models/editor_linea.h"
#include "models/linea_carrito.h"
#include "models/linea_escaneada.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {
// Turns each element of the array into a cart line through LineaCarrito::fromJson, keeping their
// order; an element that is not an object becomes an empty object first, since
// QJsonValue::toObject gives an empty object then.
QList<LineaCarrito> lineasDe(const QJsonArray &a)
{
    QList<LineaCarrito> l;
    for (const QJsonValue &v : a)
        l.append(LineaCarrito::fromJson(v.toObject()));
    return l;
}

// Builds a catalogue product with defaults: price as given, unit "Unidad", 10 packaged and 0
// retail in stock, IVA 0.19. The keys in extra are applied last, so a case can override any
// default, for example setting stock to 0 or null.
QJsonObject producto(qint64 id, double precio, const QJsonObject &extra = {})
{
    QJsonObject o{{"tipo_item", "producto"}, {"id_producto", id},     {"nombre", QStringLiteral("Producto %1").arg(id)},
                  {"precio_venta", precio},  {"unidad_medida", "Unidad"}, {"stock_empaquetado", 10.0},
                  {"stock_menudeo", 0.0},    {"iva_rate", 0.19}};
    // QJsonObject::insert replaces an existing key, so each extra key overrides the default of the
    // same name instead of adding a second one.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Runs the steps of a case on the editor: "menudeo", "empaque", "decimal", "fraccion", "menos",
// "mas", "cant:5", "den:3", "dec:0,25", "total:15.000", "margen:30".
void aplicar(EditorLinea &e, const QStringList &pasos)
{
    for (const QString &p : pasos) {
        // Everything after the first colon, or an empty string when there is no colon. "den:"
        // therefore passes an empty divisor, which is how the empty-input cases are driven.
        const QString v = p.section(QLatin1Char(':'), 1);
        // Mode switches and buttons are matched by their whole name; typed values are matched by
        // prefix. Steps run in list order, so "cant:2" before "menudeo" differs from the reverse
        // order.
        if (p == "menudeo")
            e.setModoMenudeo(true);
        else if (p == "empaque")
            e.setModoMenudeo(false);
        else if (p == "decimal")
            e.setFormaDecimal(true);
        else if (p == "fraccion")
            e.setFormaDecimal(false);
        else if (p == "menos")
            e.menos();
        else if (p == "mas")
            e.mas();
        else if (p.startsWith("cant:"))
            e.setCantidad(v);
        else if (p.startsWith("den:"))
            e.setDenominador(v);
        else if (p.startsWith("dec:"))
            e.setDecimal(v);
        else if (p.startsWith("total:"))
            e.setTotal(v);
        else if (p.startsWith("margen:"))
            e.setMargen(v);
        else
            QFAIL(qPrintable("unknown step " + p));
    }
}
}

// Data-driven tests: QTest runs each function once per row added by the *_data function of the
// same name, and QFETCH/QTEST read that row's columns by name.
class TstCarritoVenta : public QObject {
    Q_OBJECT

private slots:
    // ------------------------------------------------------------------ totals

    void totales_data()
    {
        // Raw line objects; each one goes through LineaCarrito::fromJson, so the cases also test
        // how missing or text fields are read.
        QTest::addColumn<QJsonArray>("lineas");
        QTest::addColumn<qint64>("bruto");      // cents
        QTest::addColumn<qint64>("subtotal");
        QTest::addColumn<qint64>("iva");
        // An empty cart gives zero for all three sums.
        QTest::newRow("vacío") << QJsonArray() << 0LL << 0LL << 0LL;
        // 11900 at 19 % splits as 10000 base and 1900 IVA; 5000 at 0 % stays whole. Bruto 16900,
        // subtotal 15000 and IVA 1900 pesos are 1690000, 1500000 and 190000 cents.
        QTest::newRow("19 % y exento") << QJsonArray{QJsonObject{{"total_linea", 11900}, {"iva_rate", 0.19}},
                                                    QJsonObject{{"total_linea", 5000}, {"iva_rate", 0}}}
                                       << 1690000LL << 1500000LL << 190000LL;
        // A line without iva_rate is taken at 19 %: 11900 becomes 10000 plus 1900.
        QTest::newRow("sin tasa cuenta 19 %") << QJsonArray{QJsonObject{{"total_linea", 11900}}} << 1190000LL << 1000000LL << 190000LL;
        // With total_linea present, price × quantity (333.33 × 3 = 999.99) is ignored and 1000 is
        // counted.
        QTest::newRow("el total manda sobre precio × cantidad")
            << QJsonArray{QJsonObject{{"total_linea", 1000}, {"precio_unitario", 333.33}, {"cantidad", 3}, {"iva_rate", 0}}}
            << 100000LL << 100000LL << 0LL;
        // Without total_linea the gross is 2500 × 3 = 7500 pesos; 7500 / 1.19 = 6302.52 gives
        // 630252 cents of base, and the IVA is the rest, 750000 − 630252 = 119748.
        QTest::newRow("sin total: precio × cantidad")
            << QJsonArray{QJsonObject{{"precio_unitario", 2500}, {"cantidad", 3}, {"iva_rate", 0.19}}} << 750000LL << 630252LL << 119748LL;
        // 10500 at 5 % is 10000 + 500 and 10800 at 8 % is 10000 + 800. Both rates go into the same
        // tax sum, 1300 pesos.
        QTest::newRow("5 % y consumo 8 %") << QJsonArray{QJsonObject{{"total_linea", 10500}, {"iva_rate", 0.05}},
                                                        QJsonObject{{"total_linea", 10800}, {"iva_rate", 0.08}}}
                                           << 2130000LL << 2000000LL << 130000LL;
        // A negative rate removes nothing: the whole 5000 is subtotal and the tax is 0.
        QTest::newRow("tasa negativa no se descuenta") << QJsonArray{QJsonObject{{"total_linea", 5000}, {"iva_rate", -0.19}}}
                                                       << 500000LL << 500000LL << 0LL;
        // Each line loses its tax once, to the cent: ten lines of one peso are 8.40, not 8.403...
        QJsonArray diez;
        for (int i = 0; i < 10; ++i)
            diez.append(QJsonObject{{"total_linea", 1}, {"iva_rate", 0.19}});
        // Each line's 100 cents splits as 84 of base and 16 of tax before summing, giving 840 and
        // 160.
        QTest::newRow("diez líneas de un peso") << diez << 1000LL << 840LL << 160LL;
        // The total 3000 decides, not the price and the five-decimal quantity. 3000 / 1.19 =
        // 2521.008 gives 252101 cents of base and 47899 of tax.
        QTest::newRow("fracción al menudeo")
            << QJsonArray{QJsonObject{{"total_linea", 3000}, {"precio_unitario", 3000 / 0.33333}, {"cantidad", 0.33333}, {"iva_rate", 0.19}}}
            << 300000LL << 252101LL << 47899LL;
        // Numbers sent as text are still read as numbers and give the same sums as the 11900-at-19
        // % row.
        QTest::newRow("total en texto") << QJsonArray{QJsonObject{{"total_linea", "11900"}, {"iva_rate", "0.19"}}} << 1190000LL << 1000000LL
                                        << 190000LL;
    }
    void totales()
    {
        QFETCH(QJsonArray, lineas);
        QFETCH(qint64, bruto);
        QFETCH(qint64, subtotal);
        QFETCH(qint64, iva);
        const QList<LineaCarrito> l = lineasDe(lineas);
        // The three sums are compared as integer cents, so the checks are exact and free of
        // floating-point tolerance.
        QCOMPARE(calculo_carrito::totalBrutoCarrito(l).centavos(), bruto);
        QCOMPARE(calculo_carrito::subtotalCarrito(l).centavos(), subtotal);
        QCOMPARE(calculo_carrito::ivaCarrito(l).centavos(), iva);
    }

    // The object sent in the sale request for each cart line, checked as serialized text so that
    // any extra or missing key makes the check fail.
    void payload_data()
    {
        QTest::addColumn<QJsonObject>("linea");
        QTest::addColumn<QJsonObject>("esperado");
        // A full line built the same way a scan builds one, so it carries all the editor keys that
        // the request must leave out.
        const QJsonObject completa = linea_escaneada::lineaDeUnaUnidad(producto(7, 5000)).json;
        QJsonObject dos = completa;
        dos["cantidad"] = 2.0;
        dos["total_linea"] = 10000.0;
        // A product line keeps only its type, quantity, amounts, rate, product id and the retail
        // flag; name, unit and stock are dropped.
        QTest::newRow("producto: nada más que lo que se cobra")
            << dos
            << QJsonObject{{"tipo_item", "producto"}, {"cantidad", 2}, {"total_linea", 10000}, {"precio_unitario", 5000},
                           {"iva_rate", 0.19}, {"id_producto", 7}, {"es_menudeo", false}};
        // A service sends id_servicio and neither id_producto (even as null) nor es_menudeo; its
        // name and withholding concept are dropped too.
        QTest::newRow("servicio: id_servicio y nada de producto")
            << QJsonObject{{"tipo_item", "servicio"}, {"id_servicio", 3}, {"id_producto", QJsonValue::Null}, {"cantidad", 1},
                           {"precio_unitario", 50000}, {"total_linea", 50000}, {"iva_rate", 0.19}, {"es_menudeo", false},
                           {"nombre", "Instalación"}, {"concepto_retencion_default", "servicios"}}
            << QJsonObject{{"tipo_item", "servicio"}, {"cantidad", 1}, {"total_linea", 50000}, {"precio_unitario", 50000},
                           {"iva_rate", 0.19}, {"id_servicio", 3}};
        // Missing fields get their defaults in the request: type "producto", es_menudeo false and
        // rate 0.19.
        QTest::newRow("sin tipo ni menudeo ni tasa")
            << QJsonObject{{"id_producto", 9}, {"cantidad", 1}, {"precio_unitario", 1200}, {"total_linea", 1200}}
            << QJsonObject{{"tipo_item", "producto"}, {"cantidad", 1}, {"total_linea", 1200}, {"precio_unitario", 1200},
                           {"iva_rate", 0.19}, {"id_producto", 9}, {"es_menudeo", false}};
        // Without total_linea the request carries price × quantity, 3 × 333.33 = 999.99.
        QTest::newRow("sin total: el producto de precio y cantidad")
            << QJsonObject{{"tipo_item", "producto"}, {"id_producto", 4}, {"cantidad", 3}, {"precio_unitario", 333.33}, {"iva_rate", 0}}
            << QJsonObject{{"tipo_item", "producto"}, {"cantidad", 3}, {"total_linea", 999.99}, {"precio_unitario", 333.33},
                           {"iva_rate", 0}, {"id_producto", 4}, {"es_menudeo", false}};
        // A retail line keeps es_menudeo true and its 0.25 quantity, but not the "1/4 Kilogramo"
        // unit text.
        QTest::newRow("menudeo") << QJsonObject{{"tipo_item", "producto"}, {"id_producto", 5}, {"cantidad", 0.25}, {"precio_unitario", 8000},
                                                {"total_linea", 2000}, {"iva_rate", 0.05}, {"es_menudeo", true},
                                                {"unidad_medida", "1/4 Kilogramo"}}
                                 << QJsonObject{{"tipo_item", "producto"}, {"cantidad", 0.25}, {"total_linea", 2000}, {"precio_unitario", 8000},
                                                {"iva_rate", 0.05}, {"id_producto", 5}, {"es_menudeo", true}};
    }
    void payload()
    {
        QFETCH(QJsonObject, linea);
        QFETCH(QJsonObject, esperado);
        // Goes through the whole path: the raw object into a cart line, the line reduced to the
        // request, and back to JSON.
        const QJsonObject p = calculo_carrito::lineaParaPayload(LineaCarrito::fromJson(linea)).toJson();
        // QJsonObject keeps its keys sorted, so the key order of the literal does not affect the
        // compact text.
        QCOMPARE(QJsonDocument(p).toJson(QJsonDocument::Compact), QJsonDocument(esperado).toJson(QJsonDocument::Compact));
    }

    // ------------------------------------------------------------------ scans

    void escaneos()
    {
        // Scans in sequence on one cart; each call adds a unit and returns the line's new
        // quantity.
        QList<LineaCarrito> carrito;
        // The net cost is 0 and the cost with IVA is 11900, so the line has to fall back to the
        // cost with tax.
        const QJsonObject p = producto(7, 5000, {{"ultimo_costo_neto", 0}, {"ultimo_costo_iva", 11900}});
        // The first scan appends a line of one unit, and the second raises that same line to 2
        // instead of appending another.
        QCOMPARE(linea_escaneada::sumarUnidadEscaneada(carrito, p), 1.0);
        QCOMPARE(linea_escaneada::sumarUnidadEscaneada(carrito, p), 2.0);
        QCOMPARE(carrito.size(), 1);
        QCOMPARE(carrito[0].cantidad(), 2.0);
        // 2 units × 5000 = 10000 pesos, or 1000000 cents.
        QCOMPARE(carrito[0].total().centavos(), 1000000);
        // A net cost of 0 falls back to the cost with IVA without its tax.
        QCOMPARE(carrito[0].json["costo_base"].toDouble(), 10000.0);
        // Pins the exact key set of a scanned line; the editor test below expects 22 keys when the
        // withholding concept is counted.
        QCOMPARE(carrito[0].json.size(), 21);

        // A price set by hand prices the scanned unit too.
        carrito[0].json["precio_unitario"] = 4500.0;
        // The third scan prices the new unit at the hand-set 4500: 3 × 4500 = 13500 pesos.
        QCOMPARE(linea_escaneada::sumarUnidadEscaneada(carrito, p), 3.0);
        QCOMPARE(carrito[0].total().centavos(), 1350000);

        // Beside a retail line of the same product a scan starts a packaged line; other products
        // and services never receive the unit.
        QList<LineaCarrito> otro = {LineaCarrito::fromJson({{"tipo_item", "producto"}, {"id_producto", 8}, {"es_menudeo", true}, {"cantidad", 0.5}}),
                                    LineaCarrito::fromJson({{"tipo_item", "servicio"}, {"id_servicio", 8}, {"cantidad", 1}}),
                                    LineaCarrito::fromJson({{"tipo_item", "producto"}, {"id_producto", 9}, {"cantidad", 1}})};
        // Price 0, zero units per package and null stock, so the appended line has to normalise
        // all three.
        const QJsonObject p8 = producto(8, 0, {{"unidades_por_empaque", 0}, {"stock_empaquetado", QJsonValue::Null}});
        // No line qualifies: product 8 is only on a retail line, the service shares the id 8 but
        // is a service, and product 9 is a different product.
        QCOMPARE(linea_escaneada::indiceLineaEscaneable(otro, p8), -1);
        // With no qualifying line, the scan appends a new packaged line of one unit at the end.
        QCOMPARE(linea_escaneada::sumarUnidadEscaneada(otro, p8), 1.0);
        QCOMPARE(otro.size(), 4);
        QCOMPARE(otro[3].total().centavos(), 0);
        // Zero units per package is stored as 1, and a null stock below is stored as 0.
        QCOMPARE(otro[3].json["unidades_por_empaque"].toDouble(), 1.0);
        QCOMPARE(otro[3].json["stock_empaquetado"].toDouble(), 0.0);
        // Only packaged units are counted: the 0.5 retail line of product 8 is left out.
        QCOMPARE(linea_escaneada::unidadesEmpaquetadasEnCarrito(otro, 8), 1.0);
        // The second scan finds the line appended at index 3 and raises it to 2, so the cart stays
        // at four lines.
        QCOMPARE(linea_escaneada::sumarUnidadEscaneada(otro, p8), 2.0);
        QCOMPARE(otro.size(), 4);
    }

    // ------------------------------------------------------------------ the line editor

    void editor_data()
    {
        // A catalogue item, or a cart line when edicion is true.
        QTest::addColumn<QJsonObject>("item");
        // True opens the editor on an existing cart line instead of a new item.
        QTest::addColumn<bool>("edicion");
        // Steps run by aplicar, in order.
        QTest::addColumn<QStringList>("pasos");
        QTest::addColumn<bool>("negativo");        // negative stock allowed
        QTest::addColumn<QString>("total");         // the total field's text
        QTest::addColumn<QString>("margen");        // the margin field's text
        QTest::addColumn<bool>("confirmable");
        QTest::addColumn<QString>("disponible");    // the availability line ("" = not checked)
        QTest::addColumn<QString>("error");         // the text under the quantity or the total
        QTest::addColumn<QJsonObject>("linea");     // keys of the line returned ({} = not checked)

        // Priced 12000 with 3 in stock; it has no cost, so the margin shows "—".
        const QJsonObject doceMil = producto(1, 12000, {{"stock_empaquetado", 3.0}});
        // A new line starts at quantity 1; the total text uses dots for thousands.
        QTest::newRow("nueva línea sin costo") << doceMil << false << QStringList{} << false << "12.000" << "—" << true
                                               << "3 Unidades disponibles" << ""
                                               << QJsonObject{{"cantidad", 1}, {"total_linea", 12000}, {"precio_unitario", 12000},
                                                              {"unidad_medida", "Unidad"}, {"es_menudeo", false}};
        // Retail is allowed; 2 packaged plus 0.5 retail in stock.
        const QJsonObject nueveMil = producto(2, 9000, {{"permite_menudeo", true}, {"stock_empaquetado", 2.0}, {"stock_menudeo", 0.5}});
        // A third of 9000 is 3000. The quantity is stored with five decimals, 0.33333, and the
        // unit price as 3000 / 0.33333 so that price × quantity gives back the total. Availability
        // shows 2 + 0.5 with a decimal comma.
        QTest::newRow("un tercio") << nueveMil << false << QStringList{"menudeo", "den:3"} << false << "3.000" << "—" << true
                                   << "2,5 Unidades disponibles" << ""
                                   << QJsonObject{{"cantidad", 0.33333}, {"total_linea", 3000}, {"precio_unitario", 3000 / 0.33333},
                                                  {"unidad_medida", "1/3 Unidad"}, {"es_menudeo", true}};
        // Loose pieces count as their share of a box: 9 boxes and 75 pieces of 100 are 9,75 boxes.
        const QJsonObject cajas = producto(3, 9000, {{"permite_menudeo", true}, {"unidades_por_empaque", 100}, {"unidad_medida", "Caja"},
                                                     {"stock_empaquetado", 9.0}, {"stock_menudeo", 75.0}});
        // A quarter box of 9000 costs 2250; stock is 9 + 75 / 100 = 9,75 boxes.
        QTest::newRow("piezas sueltas de una caja") << cajas << false << QStringList{"menudeo", "den:4"} << false << "2.250" << "—" << true
                                                    << "9,75 Cajas disponibles" << ""
                                                    << QJsonObject{{"cantidad", 0.25}, {"unidad_medida", "1/4 Caja"}, {"es_menudeo", true}};
        // The comma is read as the decimal mark: 0,25 × 9000 = 2250, and the unit text keeps the
        // decimal form.
        QTest::newRow("decimal 0,25") << nueveMil << false << QStringList{"menudeo", "decimal", "dec:0,25"} << false << "2.250" << "—"
                                      << true << "" << ""
                                      << QJsonObject{{"cantidad", 0.25}, {"total_linea", 2250}, {"unidad_medida", "0,25 Unidad"}};
        // An empty divisor shows a total of 0, blocks confirming and puts its message under the
        // quantity.
        QTest::newRow("divisor vacío") << nueveMil << false << QStringList{"menudeo", "den:"} << false << "0" << "—" << false << ""
                                       << "Escribe un divisor mayor que cero" << QJsonObject{};
        QTest::newRow("divisor cero") << nueveMil << false << QStringList{"menudeo", "den:0"} << false << "0" << "—" << false << ""
                                      << "Escribe un divisor mayor que cero" << QJsonObject{};
        // A zero decimal gets the quantity message, not the divisor one.
        QTest::newRow("decimal cero") << nueveMil << false << QStringList{"menudeo", "decimal", "dec:0"} << false << "0" << "—" << false
                                      << "" << "Escribe una cantidad mayor que cero" << QJsonObject{};
        // Leaving retail sets the quantity back to 1 (9.000), so the earlier 2 is lost.
        QTest::newRow("de vuelta al paquete: cantidad 1") << nueveMil << false << QStringList{"cant:2", "menudeo", "empaque"} << false
                                                          << "9.000" << "—" << true << "2 Unidades disponibles" << ""
                                                          << QJsonObject{{"cantidad", 1}, {"es_menudeo", false}};
        // mas brings the quantity to 2; the three menos steps go to 1 and then stay there.
        QTest::newRow("menos nunca baja de 1") << doceMil << false << QStringList{"mas", "menos", "menos", "menos"} << false << "12.000"
                                               << "—" << true << "" << "" << QJsonObject{{"cantidad", 1}};
        QTest::newRow("cantidad cero") << doceMil << false << QStringList{"cant:0"} << false << "0" << "—" << false << ""
                                       << "Escribe una cantidad mayor que cero" << QJsonObject{};
        QTest::newRow("cantidad vacía") << doceMil << false << QStringList{"cant:"} << false << "0" << "—" << false << ""
                                        << "Escribe una cantidad mayor que cero" << QJsonObject{};
        // Stock of 1e13, so stock never limits the cases that use it.
        const QJsonObject sinLimite = producto(1, 12000, {{"stock_empaquetado", 1e13}});
        // The total text still shows 1e12 × 12000, but the quantity cap of 1.000.000 blocks
        // confirming; negativo is true so that stock is not the reason.
        QTest::newRow("cantidad absurda") << sinLimite << false << QStringList{"cant:1000000000000"} << true << "12.000.000.000.000.000"
                                          << "—" << false << "" << "La cantidad no puede pasar de 1.000.000" << QJsonObject{};
        // A quantity too long to read gives a total of 0 and the same cap message.
        QTest::newRow("cantidad que no cabe") << sinLimite << false << QStringList{"cant:99999999999999999999999"} << true << "0" << "—"
                                              << false << "" << "La cantidad no puede pasar de 1.000.000" << QJsonObject{};
        QTest::newRow("total absurdo: el precio no cambia")
            << doceMil << false << QStringList{"total:1.000.000.000.000"} << false << "1.000.000.000.000" << "—" << false << ""
            << "El total no puede pasar de $ 100.000.000.000" << QJsonObject{};
        QTest::newRow("total más allá de todo monto") << doceMil << false << QStringList{"total:100.000.000.000.000"} << false
                                                      << "100.000.000.000.000" << "—" << false << ""
                                                      << "El total no puede pasar de $ 100.000.000.000" << QJsonObject{};
        // A total of 0 blocks confirming with its own message.
        QTest::newRow("total cero no cambia nada") << doceMil << false << QStringList{"total:0"} << false << "0" << "—" << false << ""
                                                   << "Escribe un total mayor que cero" << QJsonObject{};
        // Clearing the total leaves its text empty, and the line falls back to 2 × 12000 = 24000.
        QTest::newRow("total vacío: precio × cantidad") << doceMil << false << QStringList{"cant:2", "total:"} << false << "" << "—"
                                                        << true << "" << ""
                                                        << QJsonObject{{"cantidad", 2}, {"total_linea", 24000}, {"precio_unitario", 12000}};
        // A total typed for 2 units sets the unit price: 15000 / 2 = 7500.
        QTest::newRow("total a mano") << doceMil << false << QStringList{"cant:2", "total:15.000"} << false << "15.000" << "—" << true << ""
                                      << "" << QJsonObject{{"cantidad", 2}, {"total_linea", 15000}, {"precio_unitario", 7500}};

        // Price 15000 and net cost 10000, so the margin field is live.
        const QJsonObject conCosto = producto(3, 15000, {{"ultimo_costo_neto", 10000}, {"stock_empaquetado", 5.0}});
        // Net price 15000 / 1.19 = 12605.04; (12605.04 − 10000) / 12605.04 = 20.67 %, shown with
        // one decimal and a comma. The cost goes into the line as both cost keys.
        QTest::newRow("margen de un precio, con coma decimal") << conCosto << false << QStringList{} << false << "15.000" << "20,7" << true << "" << ""
                                             << QJsonObject{{"costo_base", 10000}, {"costo_neto_base", 10000}};
        // The numbers fit cost / (1 − margin) before adding 19 %: 10000 / 0.70 = 14285.71, and ×
        // 1.19 = 17000; two units make 34000.
        QTest::newRow("margen 30") << conCosto << false << QStringList{"cant:2", "margen:30"} << false << "34.000" << "30" << true << ""
                                   << "" << QJsonObject{{"cantidad", 2}, {"total_linea", 34000}, {"precio_unitario", 17000}};
        // The comma form is accepted, and the margin text stays as typed.
        QTest::newRow("margen con coma") << conCosto << false << QStringList{"margen:30,0"} << false << "17.000" << "30,0" << true << ""
                                         << "" << QJsonObject{};
        // A margin of 150 prices at twice the cost plus tax: 10000 × 2 × 1.19 = 23800.
        QTest::newRow("margen 100 o más: el doble del costo") << conCosto << false << QStringList{"margen:150"} << false << "23.800"
                                                              << "150" << true << "" << "" << QJsonObject{{"precio_unitario", 23800}};
        // An unreadable margin keeps the price at 15000 and leaves the text as typed.
        QTest::newRow("margen ilegible no cambia nada") << conCosto << false << QStringList{"margen:abc"} << false << "15.000" << "abc"
                                                        << true << "" << "" << QJsonObject{{"precio_unitario", 15000}};

        const QJsonObject agotado = producto(4, 5000, {{"stock_empaquetado", 0.0}});
        // With no stock and negative stock refused, confirming is blocked and the availability
        // line says so.
        QTest::newRow("sin stock, negativo no permitido")
            << agotado << false << QStringList{} << false << "5.000" << "—" << false << "0 Unidades disponibles · Stock insuficiente" << ""
            << QJsonObject{};
        // When negative stock is allowed, the same line can be confirmed and the warning changes.
        QTest::newRow("sin stock, negativo permitido")
            << agotado << false << QStringList{} << true << "5.000" << "—" << true << "0 Unidades disponibles · Quedará en negativo" << ""
            << QJsonObject{{"cantidad", 1}};
        // Exactly one unit uses the singular form.
        QTest::newRow("una unidad disponible") << producto(5, 5000, {{"stock_empaquetado", 1.0}, {"unidad_medida", "Caja"}}) << false
                                               << QStringList{} << false << "5.000" << "—" << true << "1 Caja disponible" << ""
                                               << QJsonObject{};

        // A service object without any stock keys.
        const QJsonObject servicio{{"tipo_item", "servicio"}, {"id_servicio", 6}, {"nombre", "Instalación"}, {"precio_venta", 80000},
                                   {"requiere_agenda", true}, {"ejecutable_en_sitio", true}, {"concepto_retencion_default", "servicios"}};
        // 3 × 80000 = 240000. The line carries a null product id and null stock, requiere_orden as
        // false, and the service flags copied from the item.
        QTest::newRow("servicio") << servicio << false << QStringList{"cant:3"} << false << "240.000" << "—" << true
                                  << "Servicio — sin control de existencias" << ""
                                  << QJsonObject{{"tipo_item", "servicio"}, {"id_servicio", 6}, {"id_producto", QJsonValue::Null},
                                                 {"es_menudeo", false}, {"permite_menudeo", false},
                                                 {"stock_empaquetado", QJsonValue::Null}, {"stock_menudeo", QJsonValue::Null},
                                                 {"requiere_orden", false}, {"requiere_agenda", true}, {"ejecutable_en_sitio", true},
                                                 {"concepto_retencion_default", "servicios"}};

        // Editing a line already in the cart.
        QJsonObject cuarto = linea_escaneada::lineaDeUnaUnidad(producto(2, 9000, {{"permite_menudeo", true}})).json;
        cuarto["es_menudeo"] = true;
        cuarto["cantidad"] = 0.25;
        cuarto["total_linea"] = 2250.0;
        cuarto["precio_unitario"] = 9000.0;
        cuarto["unidad_medida"] = "1/4 Unidad";
        // Editing keeps the line's 0.25 and its "1/4" text instead of starting at 1 as a new line
        // does.
        QTest::newRow("editar 1/4: la cantidad se queda") << cuarto << true << QStringList{} << false << "2.250" << "—" << true << ""
                                                          << ""
                                                          << QJsonObject{{"cantidad", 0.25}, {"total_linea", 2250},
                                                                         {"unidad_medida", "1/4 Unidad"}, {"es_menudeo", true}};
        // A new total of 2500 for 0.25 gives a unit price of 2500 / 0.25 = 10000.
        QTest::newRow("editar 1/4 y cambiar el total") << cuarto << true << QStringList{"total:2.500"} << false << "2.500" << "—" << true
                                                       << "" << ""
                                                       << QJsonObject{{"cantidad", 0.25}, {"total_linea", 2500}, {"precio_unitario", 10000}};
        QJsonObject decimal = cuarto;
        decimal["unidad_medida"] = "0,25 Unidad";
        // A decimal unit text is kept as it is when editing.
        QTest::newRow("editar 0,25") << decimal << true << QStringList{} << false << "2.250" << "—" << true << "" << ""
                                     << QJsonObject{{"cantidad", 0.25}, {"unidad_medida", "0,25 Unidad"}};
        QJsonObject octavo = cuarto;
        octavo["cantidad"] = 0.125;
        octavo["total_linea"] = 1125.0;
        octavo["unidad_medida"] = "Unidad";
        // When the text names no fraction, it is rebuilt from the quantity: 0.125 becomes "1/8
        // Unidad".
        QTest::newRow("editar sin texto de fracción: de la cantidad") << octavo << true << QStringList{} << false << "1.125" << "—" << true
                                                                      << "" << "" << QJsonObject{{"cantidad", 0.125}, {"unidad_medida", "1/8 Unidad"}};
        QJsonObject tresDecimas = cuarto;
        tresDecimas["cantidad"] = 0.3;
        tresDecimas["total_linea"] = 2700.0;
        tresDecimas["unidad_medida"] = "1/4 Unidad";   // says a quarter, holds 0.3: the quantity wins
        // The mismatched "1/4" text is replaced by the decimal form of the held quantity, 0.3.
        QTest::newRow("editar con texto que no cuadra") << tresDecimas << true << QStringList{} << false << "2.700" << "—" << true << ""
                                                        << "" << QJsonObject{{"cantidad", 0.3}, {"unidad_medida", "0,3 Unidad"}};
        // A line priced by hand below its net cost of 10000.
        QJsonObject aMano = linea_escaneada::lineaDeUnaUnidad(producto(3, 15000, {{"ultimo_costo_neto", 10000}})).json;
        aMano["cantidad"] = 3.0;
        aMano["precio_unitario"] = 4500.0;
        aMano["total_linea"] = 13500.0;
        // Net price 4500 / 1.19 = 3781.51; (3781.51 − 10000) / 3781.51 = −164,4 %.
        QTest::newRow("editar un precio a mano: bajo el costo") << aMano << true << QStringList{} << false << "13.500" << "-164,4" << true << "" << ""
                                                 << QJsonObject{{"cantidad", 3}, {"precio_unitario", 4500}, {"total_linea", 13500}};
        // Margin 30 gives 17000 per unit, as for a new line; × 3 = 51000.
        QTest::newRow("editar por margen") << aMano << true << QStringList{"margen:30"} << true << "51.000" << "30" << true << "" << ""
                                           << QJsonObject{{"cantidad", 3}, {"precio_unitario", 17000}, {"total_linea", 51000}};
    }
    void editor()
    {
        QFETCH(QJsonObject, item);
        QFETCH(bool, edicion);
        QFETCH(QStringList, pasos);
        QFETCH(bool, negativo);
        QFETCH(QString, total);
        QFETCH(QString, margen);
        QFETCH(bool, confirmable);
        QFETCH(QString, disponible);
        QFETCH(QString, error);
        QFETCH(QJsonObject, linea);

        // An empty catalogue list, so the item or the line itself is the only source of price,
        // cost and stock.
        EditorLinea e(edicion, item, {});
        aplicar(e, pasos);
        QCOMPARE(e.totalTexto(), total);
        QCOMPARE(e.margenTexto(), margen);
        // The same negativo flag decides both confirming and the availability text below.
        QCOMPARE(e.puedeConfirmar(negativo), confirmable);
        if (!disponible.isEmpty())
            QCOMPARE(e.textoDisponibilidad(negativo), disponible);
        // A quantity error takes precedence over a total error; with neither, the expected text is
        // empty.
        QCOMPARE(e.errorCantidad().value_or(e.errorTotal().value_or(QString())), error);
        if (!linea.isEmpty()) {
            const QJsonObject l = e.confirmar().json;
            // A confirmed line has 22 keys counting concepto_retencion_default, which only some
            // items carry.
            QCOMPARE(l.size() + (l.contains("concepto_retencion_default") ? 0 : 1), 22);
            // Only the keys listed in the row are checked. Numbers get a 1e-6 tolerance, since
            // values such as 3000 / 0.33333 are not exact; other values must match exactly, and
            // the failure message shows what the line held.
            for (auto it = linea.begin(); it != linea.end(); ++it) {
                if (it.value().isDouble())
                    QVERIFY2(qAbs(l.value(it.key()).toDouble() - it.value().toDouble()) < 1e-6, qPrintable(it.key()));
                else
                    QVERIFY2(l.value(it.key()) == it.value(), qPrintable(it.key() + " = " + l.value(it.key()).toVariant().toString()));
            }
        }
    }

    // An edited line is read from the catalogue when its entry is there (a new price, new stock),
    // from the line itself when the entry left the catalogue.
    void editorFuente()
    {
        // The line was made when the product cost 15000 and had 4 in stock.
        QJsonObject l = linea_escaneada::lineaDeUnaUnidad(producto(3, 15000, {{"stock_empaquetado", 4.0}})).json;
        // The catalogue now has the same product id at a new price, stock and cost.
        const ItemCatalogo ahora = ItemCatalogo::fromJson(producto(3, 16000, {{"stock_empaquetado", 9.0}, {"ultimo_costo_neto", 8000}}));
        // The entry is found by product id among unrelated entries; product 4 is ignored.
        EditorLinea conEntrada(true, l, {ItemCatalogo::fromJson(producto(4, 1)), ahora});
        QCOMPARE(conEntrada.stockEmpaquetado(), 9.0);
        QCOMPARE(conEntrada.precioCatalogo(), Dinero::pesos(16000));
        QCOMPARE(conEntrada.costoNeto(), 8000.0);
        // Stock, catalogue price and cost come from the entry, but the unit price stays the one
        // the line was sold at.
        QCOMPARE(conEntrada.precioPorUnidad(), 15000.0);   // the line's own price stays
        // Without a matching entry, every value is read from the line.
        EditorLinea sinEntrada(true, l, {ItemCatalogo::fromJson(producto(4, 1))});
        QCOMPARE(sinEntrada.stockEmpaquetado(), 4.0);
        QCOMPARE(sinEntrada.precioCatalogo(), Dinero::pesos(15000));
        // The line has no cost, so the margin cannot be used.
        QVERIFY(!sinEntrada.margenHabilitado());
    }
};

// Runs the tests with a non-GUI application object, since no screen is needed.
QTEST_GUILESS_MAIN(TstCarritoVenta)
#include "tst_carrito_venta.moc"
