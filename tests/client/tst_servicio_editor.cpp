// The service editor's rules without widgets: durations, supply lines and their cost, the quantity
// check, and how a modifier group or option is read and written back.
#include "models/servicio_editor.h"

#include <QJsonArray>
#include <QTest>

// Only pure editor functions are exercised here, so a plain QObject is enough and no server is
// used.
class TstServicioEditor : public QObject {
    Q_OBJECT

private slots:
    void duracion_data()
    {
        QTest::addColumn<QJsonValue>("minutos");
        QTest::addColumn<QString>("texto");
        QTest::newRow("45") << QJsonValue(45) << "45 min";
        // Whole hours drop the minutes: 60 gives "1 h" and 135 gives "2 h 15 min".
        QTest::newRow("60") << QJsonValue(60) << "1 h";
        QTest::newRow("120") << QJsonValue(120) << "2 h";
        QTest::newRow("135") << QJsonValue(135) << "2 h 15 min";
        // Zero, negative, null and numeric-text durations all show "-".
        QTest::newRow("cero") << QJsonValue(0) << "-";
        QTest::newRow("negativa") << QJsonValue(-5) << "-";
        QTest::newRow("nula") << QJsonValue(QJsonValue::Null) << "-";
        QTest::newRow("texto") << QJsonValue(QStringLiteral("90")) << "-";
    }
    void duracion()
    {
        QFETCH(QJsonValue, minutos);
        QFETCH(QString, texto);
        QCOMPARE(servicio_editor::textoDuracion(minutos), texto);
    }

    // A line read from the server keeps its flags; missing keys take the defaults.
    void lineasDelServidor()
    {
        // The bare integer 7 is not an object and is dropped, which leaves two lines.
        const QList<InsumoBorrador> l = InsumoBorrador::deLineas(QJsonArray{
            QJsonObject{{"id_producto", 3}, {"nombre_producto", "Guantes"}, {"cantidad", 1.5}, {"opcional", true},
                        {"descontar_al_vender", false}, {"costo_neto_vigente", 200}},
            QJsonObject{{"id_producto", 4}},
            7});
        QCOMPARE(l.size(), 2);
        // The quantity is shown with a decimal comma, so 1.5 becomes "1,5".
        QCOMPARE(l.at(0).cantidadTexto, QStringLiteral("1,5"));
        QVERIFY(l.at(0).opcional);
        QVERIFY(!l.at(0).descontarAlVender);
        // The line cost is quantity times net cost: 1.5 × 200 = $ 300.
        QCOMPARE(l.at(0).costoLinea(), Dinero::pesos(300));
        // A missing name becomes "Producto #" plus the id, a missing quantity "0", and
        // descontar_al_vender defaults to true.
        QCOMPARE(l.at(1).nombre, QStringLiteral("Producto #4"));
        QCOMPARE(l.at(1).cantidadTexto, QStringLiteral("0"));
        QVERIFY(l.at(1).descontarAlVender);
        // The warning names the first line whose quantity is not above zero.
        QCOMPARE(servicio_editor::avisoCantidades(l), std::optional<QString>(QStringLiteral("La cantidad de \"Producto #4\" debe ser mayor que cero")));
        const QJsonObject payload = l.at(0).payload();
        // The payload keeps only the product id, the numeric quantity and both flags; name and
        // cost stay out.
        QCOMPARE(payload, (QJsonObject{{"id_producto", 3}, {"cantidad", 1.5}, {"opcional", true}, {"descontar_al_vender", false}}));
    }

    // Labour 20000 + indirect 5000 + 2 × 1500: the line, the supplies and the total.
    void costos()
    {
        // A product line takes its cost from ultimo_costo_neto and starts at quantity 1, deducted
        // on sale and not optional.
        InsumoBorrador l = InsumoBorrador::deProducto({{"id_producto", 3}, {"nombre", "Shampoo"}, {"ultimo_costo_neto", 1500}});
        QCOMPARE(l.cantidadTexto, QStringLiteral("1"));
        QVERIFY(l.descontarAlVender && !l.opcional);
        l.cantidadTexto = QStringLiteral("2");
        // Amounts use dot thousands: 2 × $ 1.500 = $ 3.000.
        QCOMPARE(l.textoCosto(), QStringLiteral("2 × $ 1.500 = $ 3.000"));
        QCOMPARE(servicio_editor::costoInsumos({l}), Dinero::pesos(3000));
        // Labour and indirect costs are parsed from text: 20.000 + 5.000 + 3.000 supplies =
        // 28.000, and empty texts count as zero.
        QCOMPARE(servicio_editor::costoTotal(QStringLiteral("20.000"), QStringLiteral("5.000"), {l}), Dinero::pesos(28000));
        QCOMPARE(servicio_editor::costoTotal(QString(), QString(), {l}), Dinero::pesos(3000));
        // Each line is its rounded cost, and the supplies are the sum of what the lines show:
        // 0,5 × $ 10,01 is $ 5,01 on each line, $ 10,02 for both (not 10,01 of an unrounded sum).
        InsumoBorrador medio = InsumoBorrador::deProducto({{"id_producto", 6}, {"ultimo_costo_neto", 10.01}});
        medio.cantidadTexto = QStringLiteral("0,5");
        QCOMPARE(medio.costoLinea(), Dinero::centavos(501));
        QCOMPARE(servicio_editor::costoInsumos({medio, medio}), Dinero::centavos(1002));
        // "1.234,56" is 123456 centavos, plus the two 501-centavo lines (1002), giving 124458.
        QCOMPARE(servicio_editor::costoTotal(QStringLiteral("1.234,56"), QString(), {medio, medio}), Dinero::centavos(124458));
        l.cantidadTexto.clear();
        // A cleared quantity costs nothing, yet it still raises the quantity warning.
        QCOMPARE(servicio_editor::costoInsumos({l}), Dinero());
        QVERIFY(servicio_editor::avisoCantidades({l}));
        // A product in a line is not offered again.
        const QList<QJsonObject> productos{{{"id_producto", 3}}, {{"id_producto", 5}}, {{"nombre", "sin id"}}};
        // Only product 5 is offered: 3 is already in a line and the entry without id_producto is
        // never offered.
        QCOMPARE(servicio_editor::productosDisponibles(productos, {l}).size(), 1);
        // With no lines both products that have an id are offered, and the one without an id is
        // still left out.
        QCOMPARE(servicio_editor::productosDisponibles(productos, {}).size(), 2);
    }

    // A group as stored opens the dialog with these values, and saving them sends this body.
    void grupos_data()
    {
        QTest::addColumn<QJsonObject>("grupo");
        QTest::addColumn<bool>("obligatorio");
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<QJsonObject>("cuerpo");
        // A cap of 3 counts as a free multiple choice, so the body sends max_selecciones as null.
        QTest::newRow("tope de 3 es libre") << QJsonObject{{"nombre", "Salsas"}, {"min_selecciones", 0}, {"max_selecciones", 3}} << false << true
                                            << QJsonObject{{"nombre", "Salsas"}, {"min_selecciones", 0}, {"max_selecciones", QJsonValue::Null},
                                                           {"obligatorio", false}, {"activo", true}};
        // A minimum of 2 makes the group required; with a single choice, the body writes both min
        // and max as 1 and keeps activo false.
        QTest::newRow("mínimo 2 es obligatorio") << QJsonObject{{"nombre", "Término"}, {"obligatorio", false}, {"min_selecciones", 2},
                                                                {"max_selecciones", 1}, {"activo", false}}
                                                 << true << false
                                                 << QJsonObject{{"nombre", "Término"}, {"min_selecciones", 1}, {"max_selecciones", 1},
                                                                {"obligatorio", true}, {"activo", false}};
        // The name is trimmed, and absent keys give an optional, multiple-choice, active group.
        QTest::newRow("sin tope") << QJsonObject{{"nombre", " Extras "}} << false << true
                                  << QJsonObject{{"nombre", "Extras"}, {"min_selecciones", 0}, {"max_selecciones", QJsonValue::Null},
                                                 {"obligatorio", false}, {"activo", true}};
    }
    void grupos()
    {
        QFETCH(QJsonObject, grupo);
        QFETCH(bool, obligatorio);
        QFETCH(bool, multiple);
        QFETCH(QJsonObject, cuerpo);
        const GrupoModificador g = GrupoModificador::fromJson(grupo);
        QCOMPARE(g.obligatorio(), obligatorio);
        QCOMPARE(!g.unaSola(), multiple);
        // The body is rebuilt from the values read back from g, so this checks the round trip from
        // stored group to saved body.
        QCOMPARE(servicio_editor::cuerpoGrupo(g.nombre(), g.obligatorio(), !g.unaSola(), g.activo()), cuerpo);
    }

    void nuevoGrupo()
    {
        // With activo not given the key is left out, and an optional single choice gets min 0 and
        // max 1.
        QCOMPARE(servicio_editor::cuerpoGrupo(QStringLiteral("Término"), false, false, std::nullopt),
                 (QJsonObject{{"nombre", "Término"}, {"min_selecciones", 0}, {"max_selecciones", 1}, {"obligatorio", false}}));
    }

    void opciones_data()
    {
        QTest::addColumn<QJsonObject>("opcion");
        QTest::addColumn<QString>("fila");
        QTest::addColumn<QString>("deltaTexto");   // what the dialog shows
        QTest::addColumn<bool>("restar");
        QTest::addColumn<double>("delta");         // what saving it unchanged sends
        // A negative delta is shown unsigned as "2.000" with restar set, and saving it as shown
        // sends -2000.
        QTest::newRow("descuento") << QJsonObject{{"nombre", "Sin proteína"}, {"delta_precio", -2000}} << "Sin proteína  (-$ 2.000)" << "2.000"
                                   << true << -2000.0;
        QTest::newRow("recargo inactivo") << QJsonObject{{"nombre", "Queso"}, {"delta_precio", 3500}, {"activo", false}}
                                          << "Queso  (+$ 3.500) · inactiva" << "3.500" << false << 3500.0;
        // With no delta the field is empty and saving sends 0.
        QTest::newRow("sin costo") << QJsonObject{{"nombre", "Sin cebolla"}} << "Sin cebolla" << "" << false << 0.0;
    }
    void opciones()
    {
        QFETCH(QJsonObject, opcion);
        QFETCH(QString, fila);
        QFETCH(QString, deltaTexto);
        QFETCH(bool, restar);
        QFETCH(double, delta);
        const OpcionModificador o = OpcionModificador::fromJson(opcion);
        QCOMPARE(servicio_editor::textoOpcion(o), fila);
        QCOMPARE(o.deltaPrecio().esNegativo(), restar);
        // Passing no activo leaves the key out of the body, as the next check confirms.
        const QJsonObject cuerpo = servicio_editor::cuerpoOpcion(o.nombre(), deltaTexto, restar, std::nullopt);
        QCOMPARE(cuerpo.value(QStringLiteral("delta_precio")).toDouble(), delta);
        QVERIFY(!cuerpo.contains(QStringLiteral("activo")));
    }
};

QTEST_MAIN(TstServicioEditor)
#include "tst_servicio_editor.moc"
