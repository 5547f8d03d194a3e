// Money and quantity formats: display, parsing and the input formatters.
#include <QtTest>

#include <QLineEdit>
#include <QTextLayout>

#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "utils/montos_sin_corte.h"
#include "widgets/shared/app_text_field.h"

using Vista = std::function<QString(double)>;
// Registered so a std::function can be a QTest data column.
Q_DECLARE_METATYPE(Vista)

class TstMoneda : public QObject {
    Q_OBJECT
private slots:
    void mostrar_data()
    {
        QTest::addColumn<Vista>("formato");
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("texto");
        // qOverload picks the double overloads, since formatoMoneda and formatoMonedaDecimal also
        // take Dinero (see mostrarDinero).
        const Vista m = qOverload<double>(moneda::formatoMoneda), md = qOverload<double>(moneda::formatoMonedaDecimal), mi = moneda::formatoMiles,
                    mid = moneda::formatoMilesDecimal;
        const Vista q = [](double v) { return cantidad::formatearCantidad(v); };
        QTest::newRow("moneda grande") << m << 1234567.0 << "$ 1.234.567";
        QTest::newRow("moneda cero") << m << 0.0 << "$ 0";
        QTest::newRow("moneda negativa") << m << -2500.0 << "-$ 2.500";
        // 1500.6 rounds to 1501; only whole pesos are shown.
        QTest::newRow("moneda redondea") << m << 1500.6 << "$ 1.501";
        QTest::newRow("moneda redondea mitad") << m << 2.5 << "$ 3";
        // Halves round away from zero: −1234567.5 gives −1.234.568.
        QTest::newRow("moneda negativa redondea") << m << -1234567.5 << "-$ 1.234.568";
        // −0.2 rounds to zero and is shown with no minus sign.
        QTest::newRow("moneda casi cero negativa") << m << -0.2 << "$ 0";
        QTest::newRow("moneda decimal") << md << 1234.5 << "$ 1.234,50";
        QTest::newRow("moneda decimal negativa") << md << -0.5 << "-$ 0,50";
        // 1.005 has no exact binary value yet still shows 1,01.
        QTest::newRow("moneda decimal binaria") << md << 1.005 << "$ 1,01";
        // Rounding can carry into a new thousands group: 999999.5 gives 1.000.000.
        QTest::newRow("moneda acarreo") << m << 999999.5 << "$ 1.000.000";
        QTest::newRow("miles acarreo decimal") << mi << 0.9995 << "1";
        QTest::newRow("miles decimal") << mid << 1234.5 << "1.234,50";
        // formatoMiles drops trailing zeros (1234.5 gives "1.234,5") and keeps at most three
        // decimals (0.12345 gives "0,123").
        QTest::newRow("miles") << mi << 1234.5 << "1.234,5";
        QTest::newRow("miles tres decimales") << mi << 0.12345 << "0,123";
        QTest::newRow("miles millones") << mi << 1000000.0 << "1.000.000";
        QTest::newRow("cantidad") << q << 2.5 << "2,5";
        // Quantities keep up to five decimals, rounded: 1234.123456 gives 1.234,12346.
        QTest::newRow("cantidad cinco decimales") << q << 1234.123456 << "1.234,12346";
        QTest::newRow("cantidad negativa") << q << -0.75 << "-0,75";
        QTest::newRow("cantidad entera") << q << 3.0 << "3";
    }
    void mostrar()
    {
        QFETCH(Vista, formato);
        QFETCH(double, valor);
        QFETCH(QString, texto);
        QCOMPARE(formato(valor), texto);
    }

    void cantidadNada()
    {
        // No quantity reads "0".
        QCOMPARE(cantidad::formatearCantidad(std::nullopt), QStringLiteral("0"));
        // The unit is trimmed, and a blank unit leaves the number alone.
        QCOMPARE(cantidad::formatearCantidadConUnidad(2.5, QStringLiteral("  kg ")), QStringLiteral("2,5 kg"));
        QCOMPARE(cantidad::formatearCantidadConUnidad(2.5, QStringLiteral("   ")), QStringLiteral("2,5"));
    }

    void leer_data()
    {
        QTest::addColumn<QString>("escrito");
        QTest::addColumn<bool>("hayValor");
        QTest::addColumn<double>("valor");
        QTest::newRow("miles y decimales") << "1.234,56" << true << 1234.56;
        // The symbol and spaces are skipped; dots group thousands and the comma marks decimals.
        QTest::newRow("con simbolo") << "$ 12.500" << true << 12500.0;
        QTest::newRow("coma decimal") << "2,5" << true << 2.5;
        // A dot is always grouping, so "2.5" reads 25, not 2.5.
        QTest::newRow("punto agrupa") << "2.5" << true << 25.0;
        QTest::newRow("negativo con coma") << "-3," << true << -3.0;
        QTest::newRow("negativo con espacio") << "- 3" << true << -3.0;
        // A trailing minus is ignored: "3-" reads 3.
        QTest::newRow("menos al final") << "3-" << true << 3.0;
        QTest::newRow("negativo moneda") << "-$ 2.500" << true << -2500.0;
        // Letters are skipped, so "1e5" keeps the digits 1 and 5 and reads 15.
        QTest::newRow("exponente ignorado") << "1e5" << true << 15.0;
        QTest::newRow("decimal sin entero") << ",5" << true << 0.5;
        // A second comma makes the text unreadable; so does text with no digits.
        QTest::newRow("dos comas") << "1,2,3" << false << 0.0;
        QTest::newRow("vacio") << "" << false << 0.0;
        QTest::newRow("letras") << "abc" << false << 0.0;
        QTest::newRow("solo coma") << "," << false << 0.0;
        QTest::newRow("solo menos") << "-" << false << 0.0;
    }
    void leer()
    {
        QFETCH(QString, escrito);
        QFETCH(bool, hayValor);
        QFETCH(double, valor);
        const auto v = cantidad::parseCantidad(escrito);
        QCOMPARE(v.has_value(), hayValor);
        if (hayValor)
            QCOMPARE(*v, valor);
        // Both OCero variants give 0 wherever the plain parse gives nothing.
        QCOMPARE(cantidad::parseCantidadOCero(escrito), hayValor ? valor : 0.0);
        QCOMPARE(moneda::parseMonedaOCero(escrito), hayValor ? valor : 0.0);
    }

    // Typed amounts become cents with the server's rounding (half away from zero on the decimals).
    void leerMoneda_data()
    {
        QTest::addColumn<QString>("escrito");
        QTest::addColumn<qint64>("centavos");
        // Half a cent rounds away from zero: 1,005 is 101 cents and −0,005 is −1.
        QTest::newRow("1,005") << "1,005" << qint64(101);
        QTest::newRow("0,285") << "0,285" << qint64(29);
        QTest::newRow("-0,005") << "-0,005" << qint64(-1);
        // "$ 1.234,565" is 123456.5 cents, which rounds to 123457.
        QTest::newRow("miles") << "$ 1.234,565" << qint64(123457);
        QTest::newRow("entero") << "12.500" << qint64(1250000);
    }
    void leerMoneda()
    {
        QFETCH(QString, escrito);
        QFETCH(qint64, centavos);
        const std::optional<Dinero> d = moneda::parseMoneda(escrito);
        QVERIFY(d.has_value());
        QCOMPARE(d->centavos(), centavos);
        // The double read equals the pesos of the same cents.
        QCOMPARE(moneda::parseMonedaOCero(escrito), Dinero::centavos(centavos).pesos());
        QVERIFY(!moneda::parseMoneda(QStringLiteral("1,2,3")));
    }

    // Each formatter after one edit: the text it keeps, its caret, and whether it says that something typed
    // was not taken (nothing that changes the value disappears silently).
    void formateadores_data()
    {
        QTest::addColumn<QString>("cual");
        QTest::addColumn<QString>("antes");
        QTest::addColumn<QString>("nuevo");
        QTest::addColumn<int>("cursorNuevo");
        QTest::addColumn<QString>("queda");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<bool>("avisa");
        // Typing the fourth digit adds a dot, which moves the caret from 4 to 5.
        QTest::newRow("moneda 1234") << "moneda" << "123" << "1234" << 4 << "1.234" << 5 << false;
        QTest::newRow("moneda insertar 9") << "moneda" << "1.234" << "19.234" << 2 << "19.234" << 2 << false;
        // Leading zeros are dropped: "0012" keeps "12" with the caret at its end.
        QTest::newRow("moneda ceros") << "moneda" << "" << "0012" << 4 << "12" << 2 << false;
        QTest::newRow("moneda vacia") << "moneda" << "1" << "" << 0 << "" << 0 << false;
        // Letters alone leave an empty field and no warning.
        QTest::newRow("moneda letras") << "moneda" << "5" << "abc" << 3 << "" << 0 << false;
        QTest::newRow("moneda punto de miles") << "moneda" << "12" << "12.999" << 6 << "12.999" << 6 << false;
        // Too many digits keep the previous text and caret, with a warning.
        QTest::newRow("moneda desborda") << "moneda" << "1.234" << "99999999999999999999" << 20 << "1.234" << 5 << true;
        // A typed comma is refused with a warning rather than silently dropped.
        QTest::newRow("moneda coma tecleada") << "moneda" << "12.999" << "12.999," << 7 << "12.999" << 6 << true;
        // A pasted amount with cents is refused whole.
        QTest::newRow("moneda coma pegada") << "moneda" << "" << "12.999,60" << 9 << "" << 0 << true;
        // Cents already in the field survive an edit elsewhere.
        QTest::newRow("moneda con centavos guardados") << "moneda" << "12.999,60" << "12.999,6" << 8 << "12.999,6" << 8 << false;
        QTest::newRow("moneda centavos borrados") << "moneda" << "12.999," << "12.999" << 6 << "12.999" << 6 << false;
        QTest::newRow("decimal 1234,5") << "decimal" << "" << "1234,5" << 6 << "1.234,5" << 7 << false;
        // A third decimal is cut to two, with a warning.
        QTest::newRow("decimal tres decimales") << "decimal" << "" << "1234,567" << 8 << "1.234,56" << 8 << true;
        // A leading comma gets a 0 in front: ",5" becomes "0,5".
        QTest::newRow("decimal sin entero") << "decimal" << "" << ",5" << 2 << "0,5" << 3 << false;
        QTest::newRow("decimal dos comas") << "decimal" << "" << "1,2,3" << 5 << "1,2" << 3 << true;
        QTest::newRow("decimal coma final") << "decimal" << "1.234" << "1.234," << 6 << "1.234," << 6 << false;
        QTest::newRow("decimal letra") << "decimal" << "" << "a" << 1 << "0" << 1 << false;
        QTest::newRow("decimal vacia") << "decimal" << "1" << "" << 0 << "" << 0 << false;
        QTest::newRow("cantidad punto") << "cantidad" << "" << "2.5" << 3 << "2,5" << 3 << false;
        // Quantities allow five decimals; the sixth is cut with a warning.
        QTest::newRow("cantidad seis decimales") << "cantidad" << "" << "1,123456" << 8 << "1,12345" << 7 << true;
        QTest::newRow("cantidad dos comas") << "cantidad" << "" << "1,2,3" << 5 << "1,2" << 3 << true;
        // Quantities cannot be negative; the minus is removed with a warning.
        QTest::newRow("cantidad sin menos") << "cantidad" << "" << "-3" << 2 << "3" << 1 << true;
        // Unlike money, quantities keep leading zeros.
        QTest::newRow("cantidad ceros") << "cantidad" << "" << "007" << 3 << "007" << 3 << false;
        QTest::newRow("tasa coma") << "tasa" << "" << "11,04" << 5 << "11,04" << 5 << false;
        // A rate takes the dot as its decimal comma.
        QTest::newRow("tasa punto") << "tasa" << "" << "11.04" << 5 << "11,04" << 5 << false;
        // The 3 passed to TasaInputFormatter allows three decimals; the fourth is cut with a
        // warning.
        QTest::newRow("tasa cuarto decimal") << "tasa" << "" << "11,0455" << 7 << "11,045" << 6 << true;
    }
    void formateadores()
    {
        QFETCH(QString, cual);
        QFETCH(QString, antes);
        QFETCH(QString, nuevo);
        QFETCH(int, cursorNuevo);
        QFETCH(QString, queda);
        QFETCH(int, cursor);
        QFETCH(bool, avisa);
        // The previous state has the caret at its end, as after normal typing.
        const EdicionTexto a{antes, int(antes.size())}, n{nuevo, cursorNuevo};
        EdicionTexto r;
        if (cual == QLatin1String("moneda"))
            r = moneda::MonedaInputFormatter{}(a, n);
        else if (cual == QLatin1String("decimal"))
            r = moneda::MonedaDecimalInputFormatter{}(a, n);
        else if (cual == QLatin1String("tasa"))
            r = cantidad::TasaInputFormatter{3}(a, n);
        else
            r = cantidad::CantidadInputFormatter{}(a, n);
        QCOMPARE(r.texto, queda);
        QCOMPARE(r.cursor, cursor);
        // Any non-empty aviso counts as a warning.
        QCOMPARE(!r.aviso.isEmpty(), avisa);
    }

    void textoCampo()
    {
        // Whole amounts show no decimals; any cents show two.
        QCOMPARE(moneda::textoCampo(35000), QStringLiteral("35.000"));
        QCOMPARE(moneda::textoCampo(12999.6), QStringLiteral("12.999,60"));
        QCOMPARE(moneda::textoCampo(0), QStringLiteral("0"));
        // 1234.004 rounds to whole pesos, so no decimals are shown.
        QCOMPARE(moneda::textoCampo(1234.004), QStringLiteral("1.234"));
        QCOMPARE(moneda::textoCampo(Dinero::centavos(1299960)), QStringLiteral("12.999,60"));
        QCOMPARE(moneda::textoCampo(Dinero::centavos(-3500000)), QStringLiteral("-35.000"));
    }

    // An amount in the money type is shown to the cent, however large.
    void mostrarDinero_data()
    {
        QTest::addColumn<qint64>("centavos");
        QTest::addColumn<QString>("enteros");
        QTest::addColumn<QString>("decimal");
        QTest::newRow("cero") << qint64(0) << "$ 0" << "$ 0,00";
        // 250 cents is 2.50: rounds to $ 3 whole, shows $ 2,50 in decimal.
        QTest::newRow("medio peso sube") << qint64(250) << "$ 3" << "$ 2,50";
        QTest::newRow("negativo") << qint64(-123456789) << "-$ 1.234.568" << "-$ 1.234.567,89";
        // 999999999999999 cents rounds up to 10 trillion pesos in the whole-peso format, with no
        // precision lost.
        QTest::newRow("billones con centavos") << qint64(999999999999999) << "$ 10.000.000.000.000" << "$ 9.999.999.999.999,99";
    }
    void mostrarDinero()
    {
        QFETCH(qint64, centavos);
        QFETCH(QString, enteros);
        QFETCH(QString, decimal);
        QCOMPARE(moneda::formatoMoneda(Dinero::centavos(centavos)), enteros);
        QCOMPARE(moneda::formatoMonedaDecimal(Dinero::centavos(centavos)), decimal);
    }

    // The formatter on a real line edit, typed key by key.
    void monedaEnCampo()
    {
        QLineEdit campo;
        // Installed on a plain QLineEdit, so keys go through the formatter as they would in a
        // field.
        instalarFormateadores(&campo, {moneda::MonedaInputFormatter{}});
        const QStringList esperados = {"1", "12", "123", "1.234"};
        for (int i = 0; i < 4; ++i) {
            // Types '1' through '4' in turn.
            QTest::keyClick(&campo, char('1' + i));
            QCOMPARE(campo.text(), esperados[i]);
            QCOMPARE(campo.cursorPosition(), int(campo.text().size()));
        }
        // Caret after the first digit, so '9' goes in ahead of the 2.
        campo.setCursorPosition(1);
        QTest::keyClick(&campo, '9');
        QCOMPARE(campo.text(), QStringLiteral("19.234"));
        // After regrouping, the caret stays right after the inserted 9.
        QCOMPARE(campo.cursorPosition(), 2);
        // A decimal comma is refused, not dropped: the amount stays 19.234, not 1.923.4xx.
        campo.end(false);
        QTest::keyClick(&campo, ',');
        QCOMPARE(campo.text(), QStringLiteral("19.234"));
        campo.selectAll();
        QTest::keyClick(&campo, Qt::Key_Backspace);
        QCOMPARE(campo.text(), QString());
    }

    // A label that wraps never leaves a "$" at a line's end with its amount on the next line: at
    // every width the amounts read whole, and the text reads back as the formats write it.
    void montosSinCorte()
    {
        const QString texto = QStringLiteral("El dinero recibido no alcanza: faltan $ 5.500 para cubrir el pago en efectivo de $ 45.500.");
        const QString fijo = moneda::montosSinCorte(texto);
        // Two amounts in the text, so exactly two non-breaking spaces.
        QCOMPARE(fijo.count(QChar(0x00A0)), 2);
        QCOMPARE(moneda::montosConEspacio(fijo), texto);
        // A "$" with no amount after it keeps its plain space.
        QCOMPARE(moneda::montosSinCorte(QStringLiteral("-$ 2.500 y $ abc")), QStringLiteral("-$\u00A02.500 y $ abc"));
        // Counts, over widths 60 to 600 px in 3 px steps, the wrapped lines whose trimmed text
        // ends in "$".
        const auto lineasQueTerminanEnPeso = [](const QString &t) {
            int partidas = 0;
            // A fixed font and pixel size so the widths mean the same on every run.
            QFont f(QStringLiteral("Sans"));
            f.setPixelSize(14);
            for (int ancho = 60; ancho <= 600; ancho += 3) {
                QTextLayout tl(t, f);
                QTextOption op;
                op.setWrapMode(QTextOption::WordWrap);
                tl.setTextOption(op);
                tl.beginLayout();
                for (QTextLine l = tl.createLine(); l.isValid(); l = tl.createLine()) {
                    l.setLineWidth(ancho);
                    if (t.mid(l.textStart(), l.textLength()).trimmed().endsWith(QLatin1Char('$')))
                        ++partidas;
                }
                tl.endLayout();
            }
            return partidas;
        };
        QVERIFY(lineasQueTerminanEnPeso(texto) > 0);   // the plain text does break there at some width
        QCOMPARE(lineasQueTerminanEnPeso(fijo), 0);
    }

    void porUnidad()
    {
        // Boxes come first, then units, each pluralised as needed.
        QCOMPARE(cantidad::cantidadesPorUnidad({{"unidad", 3}, {"caja", 1}}), QStringLiteral("1 caja · 3 unidades"));
        // With the second argument set, each amount carries its sign.
        QCOMPARE(cantidad::cantidadesPorUnidad({{"unidad", 2}, {"caja", -1}}, true), QStringLiteral("-1 caja · +2 unidades"));
        QCOMPARE(cantidad::cantidadesPorUnidad({}), QStringLiteral("-"));
        // Zero and 1e−10 both count as nothing, and nothing reads "-".
        QCOMPARE(cantidad::cantidadesPorUnidad({{"unidad", 0}, {"caja", 1e-10}}), QStringLiteral("-"));
        QCOMPARE(cantidad::cantidadesPorUnidad({{"b", 1}, {"B", 2}}), QStringLiteral("2 Bes · 1 b"));
        // A null amount reads as 0, and a non-object value gives an empty map.
        const QJsonObject o{{"kg", 2.5}, {"caja", QJsonValue()}};
        const auto m = cantidad::mapaPorUnidad(o);
        QCOMPARE(m.value("kg"), 2.5);
        QCOMPARE(m.value("caja"), 0.0);
        QVERIFY(cantidad::mapaPorUnidad(QJsonValue()).isEmpty());
    }

    void plural_data()
    {
        QTest::addColumn<QString>("unidad");
        QTest::addColumn<QString>("plural");
        // An unaccented final vowel takes "s"; a consonant takes "es".
        QTest::newRow("unidad") << "unidad" << "unidades";
        QTest::newRow("caja") << "caja" << "cajas";
        QTest::newRow("café") << "café" << "cafés";
        // "ón" loses its accent before "es"; a final "í" takes "es".
        QTest::newRow("botón") << "botón" << "botones";
        QTest::newRow("rubí") << "rubí" << "rubíes";
        // Words ending in s or x stay the same.
        QTest::newRow("mes") << "mes" << "mes";
        QTest::newRow("tórax") << "tórax" << "tórax";
        // The ending is lowercase even on an uppercase word.
        QTest::newRow("mayúsculas") << "UNIDAD" << "UNIDADes";
        QTest::newRow("mayúsculas vocal") << "CAJA" << "CAJAs";
        // Blanks are trimmed first; blank input gives an empty string.
        QTest::newRow("blancos") << "  kg " << "kges";
        QTest::newRow("vacía") << "  " << "";
    }
    void plural()
    {
        QFETCH(QString, unidad);
        QFETCH(QString, plural);
        QCOMPARE(cantidad::pluralUnidad(unidad), plural);
    }

    void conteo()
    {
        // Singular only for 1; 0 takes the plural.
        QCOMPARE(cantidad::conteo(1, "producto"), QStringLiteral("1 producto"));
        QCOMPARE(cantidad::conteo(0, "producto"), QStringLiteral("0 productos"));
        // An explicit plural replaces the built one.
        QCOMPARE(cantidad::conteo(2, "unidad", "unidades"), QStringLiteral("2 unidades"));
        QCOMPARE(cantidad::conteo(5000, "producto"), QStringLiteral("5.000 productos"));
        // entero groups thousands with dots and keeps the sign.
        for (const auto &[n, t] : {std::pair<qint64, const char *>{0, "0"}, {999, "999"}, {1000, "1.000"}, {2002, "2.002"},
                                   {1234567, "1.234.567"}, {-1250, "-1.250"}})
            QCOMPARE(cantidad::entero(n), QString::fromLatin1(t));
        QCOMPARE(cantidad::conteo(1500, "venta"), QStringLiteral("1.500 ventas"));
    }
};

QTEST_MAIN(TstMoneda)
#include "tst_moneda.moc"
