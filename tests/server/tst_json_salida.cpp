// Answers are written by core/json_salida: the same bytes as QJsonDocument::toJson(Compact) for
// every kind of value a record holds (escapes, accents, characters beyond the first plane, lone
// surrogates, integers past 2^53, fractions, nested lists), also for texts given as UTF-8.
#include "core/json_salida.h"

#include <QJsonDocument>
#include <QtTest>

class PruebaJsonSalida : public QObject {
    Q_OBJECT

private slots:
    void igualQueQt_data()
    {
        QTest::addColumn<QJsonValue>("valor");
        QTest::newRow("vacío") << QJsonValue(QJsonObject{});
        QTest::newRow("texto llano") << QJsonValue(QStringLiteral("Arroz Diana 500 g"));
        QTest::newRow("acentos y eñes") << QJsonValue(QStringLiteral("Ñame, café, pingüino — 5 %"));
        QTest::newRow("escapes") << QJsonValue(QStringLiteral("comillas \" barra \\ / tab\t fin\n\r\b\f"));
        QTest::newRow("controles") << QJsonValue(QString::fromUtf16(u"a\u0001b\u001fc\u007fd"));
        QTest::newRow("fuera del plano básico") << QJsonValue(QString::fromUtf16(u"pago \U0001F4B5 listo"));
        QTest::newRow("sustituto suelto alto") << QJsonValue(QString(QChar(0xd83d)) + QStringLiteral("x"));
        QTest::newRow("sustituto suelto al final") << QJsonValue(QStringLiteral("x") + QChar(0xd83d));
        QTest::newRow("sustituto bajo suelto") << QJsonValue(QString(QChar(0xdc00)));
        QTest::newRow("no carácter") << QJsonValue(QString(QChar(0xfffe)) + QChar(0xffff));
        QTest::newRow("enteros") << QJsonValue(QJsonArray{0, -1, qint64(9007199254740993), qint64(-9223372036854775807LL), 2147483648LL});
        QTest::newRow("fracciones") << QJsonValue(QJsonArray{0.1, 1234.5, -0.000001, 1e21, 1.5e-7, 3.0, 123456789.125, 19.99});
        // Where the plain and the exponent forms are close in length, and the extremes of a double.
        QTest::newRow("fracciones, forma más corta") << QJsonValue(QJsonArray{0.0001, 0.001, -0.00012, 123456.75, 1.25e-10, 9999999.99,
                                                                                0.30000000000000004, 5e-324, 1.7976931348623157e308,
                                                                                -2.5e-5, 1e100 + 0.5, 4.9e-7, -0.0});
        // Values of at most two decimals (pesos, rates, percentages) are written from their cents:
        // around the powers of ten where the exponent form wins, negative, and at the edge of 15 digits.
        QTest::newRow("centésimos") << QJsonValue(QJsonArray{0.01, -0.05, 0.19, 0.29, 1.15, 8.2, 12.5, 100000.0, 2500000.0, 1e7, 123000.0,
                                                             -4200000.0, 0.1, 10.0, 1234567890123.45, 9999999999999.99, 99999999999999.99,
                                                             -9999999999999.99, 1e13, 1e14, 1e15, 123.456, 0.005, 1e-2});
        QTest::newRow("no finitos") << QJsonValue(QJsonArray{std::numeric_limits<double>::infinity(), std::nan("")});
        QTest::newRow("booleanos y nulos") << QJsonValue(QJsonObject{{QStringLiteral("a"), true}, {QStringLiteral("b"), false},
                                                                      {QStringLiteral("c"), QJsonValue::Null}});
        QTest::newRow("anidado") << QJsonValue(QJsonObject{
            {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Café")}, {QStringLiteral("precio"), 18000}},
                                                 QJsonArray{}, QJsonObject{}}},
            {QStringLiteral("clave \"rara\"\n"), QJsonArray{QJsonArray{1, 2}, QStringLiteral("ü")}},
            {QStringLiteral("total"), 2}, {QStringLiteral("page"), 1}});
    }

    void igualQueQt()
    {
        QFETCH(QJsonValue, valor);
        const QJsonObject o = valor.isObject() ? valor.toObject() : QJsonObject{{QStringLiteral("v"), valor}};
        QCOMPARE(json_salida::compacto(o), QJsonDocument(o).toJson(QJsonDocument::Compact));
        const QJsonArray a = valor.isArray() ? valor.toArray() : QJsonArray{valor};
        QCOMPARE(json_salida::compacto(a), QJsonDocument(a).toJson(QJsonDocument::Compact));
    }

    void realComoQt_data()
    {
        // A number written on its own (the rows written straight from a statement) is the text of
        // QByteArray::number(d, 'g', QLocale::FloatingPointShortest): whole values past five digits
        // too, which a JSON object would hold as integers.
        QTest::addColumn<double>("d");
        for (const double d : {0.01, -0.05, 0.19, 12.5, 99.99, 100000.0, 2500000.0, 123000.0, 1e7, -4e8, 1e13 + 0.01, 9999999999999.99,
                               99999999999999.99, 1e15, 1e16, 0.1 + 0.2, 1.0 / 3, 123.456, 5e-324, 1.7976931348623157e308, 0.005})
            QTest::addRow("%.17g", d) << d;
    }

    void realComoQt()
    {
        QFETCH(double, d);
        QByteArray out;
        json_salida::real(out, d);
        QCOMPARE(out, QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
    }

    void textoDesdeUtf8_data()
    {
        // Text as SQLite keeps it: well-formed UTF-8 is written as the same text held by a QString;
        // anything else, and the two characters SQLite changes on its way to UTF-16, is refused
        // with nothing written, for the caller to read it another way.
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<bool>("valido");
        QTest::newRow("vacío") << QByteArray("") << true;
        QTest::newRow("llano") << QByteArray("Arroz Diana 500 g") << true;
        QTest::newRow("escapes y controles") << QByteArray("\" \\ / \t\n\r\b\f \x01\x1f\x7f fin") << true;
        QTest::newRow("nulo dentro") << QByteArray("a\0b", 3) << true;
        QTest::newRow("acentos, eñes, símbolos") << QString::fromUtf16(u"Ñame café — 5 € \uFFFD\uFDD0").toUtf8() << true;
        QTest::newRow("fuera del plano básico") << QString::fromUtf16(u"pago \U0001F4B5 \U0010FFFF").toUtf8() << true;
        QTest::newRow("forma larga") << QByteArray("a\xc0\xaf") << false;
        QTest::newRow("sustituto") << QByteArray("a\xed\xa0\x80" "b") << false;
        QTest::newRow("cortado") << QByteArray("\xe2\x82") << false;
        QTest::newRow("pasado U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
        QTest::newRow("continuación suelta") << QByteArray("x\x80") << false;
        QTest::newRow("byte imposible") << QByteArray("\xff") << false;
        QTest::newRow("U+FFFE") << QString::fromUtf16(u"a\uFFFE").toUtf8() << false;
        QTest::newRow("U+FFFF") << QString::fromUtf16(u"\uFFFFb").toUtf8() << false;
    }

    void textoDesdeUtf8()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(bool, valido);
        QByteArray out = "[";
        QCOMPARE(json_salida::textoUtf8(out, utf8.constData(), utf8.size()), valido);
        if (!valido) {
            QCOMPARE(out, QByteArray("["));
            return;
        }
        QByteArray esperado = "[";
        json_salida::texto(esperado, QString::fromUtf8(utf8));
        QCOMPARE(out, esperado);
        QCOMPARE(out.mid(1), QJsonDocument(QJsonArray{QString::fromUtf8(utf8)}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
    }
};

QTEST_GUILESS_MAIN(PruebaJsonSalida)
#include "tst_json_salida.moc"
