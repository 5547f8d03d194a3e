// The shared money type: decimal rounding half away from zero (1.005 -> 1.01 although its double
// is 1.00499...), rates and percentages rounded once, exact sums, overflow refused; then the same
// table through the server, stored as cents and read back, and the money columns known by their
// declared type. Runs on SQLite, and again on PostgreSQL when available.
#include "suite_servidor.h"
#include "common/decimal.h"
#include "common/dinero.h"
#include "core/base_datos.h"

#include <QJsonArray>
#include <QtTest>
#include <limits>

// Checks Dinero and the decimal helpers through Qt Test's data-driven slots: each *_data slot
// fills a table, and QTest runs the matching slot once per row, reading the row with QFETCH.
// tablaRedondeo feeds two tests: the direct parse with Dinero::desdeJson, and a POST of the same
// value as a product's price, with kRechazado marking the rows that must be refused. initTestCase
// runs before the other slots and prepares the business whose token (a_.access) and HTTP client
// the server test uses. The rest work on Dinero values alone or, in columnasPorTipo, query the
// database through srv_->db().
class PruebaDinero : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // Sentinel for "must be refused". It is the lowest qint64, so no real cents value in the
    // tables can collide with it, and it is never above the unit-price cap checked in
    // redondeoEnElServidor.
    static constexpr qint64 kRechazado = std::numeric_limits<qint64>::min();

    // The rounding table: a JSON value (number or text) and its cents, or kRechazado.
    static void tablaRedondeo()
    {
        // The input is a QJsonValue, not a double, so the same table can hold numbers, strings and
        // a boolean.
        QTest::addColumn<QJsonValue>("entrada");
        QTest::addColumn<qint64>("centavos");
        QTest::newRow("1.005") << QJsonValue(1.005) << qint64(101);
        // 0.285 is stored as a double just under it, yet 29 is expected: the value is rounded by
        // its shortest decimal reading, not by its binary one.
        QTest::newRow("0.285") << QJsonValue(0.285) << qint64(29);
        QTest::newRow("-0.005") << QJsonValue(-0.005) << qint64(-1);
        QTest::newRow("2.675") << QJsonValue(2.675) << qint64(268);
        QTest::newRow("1.115") << QJsonValue(1.115) << qint64(112);
        QTest::newRow("0.004") << QJsonValue(0.004) << qint64(0);
        // Rounds to zero cents, and zero carries no minus sign.
        QTest::newRow("-0.004 sin signo") << QJsonValue(-0.004) << qint64(0);
        QTest::newRow("9.995") << QJsonValue(9.995) << qint64(1000);
        QTest::newRow("entero") << QJsonValue(25000) << qint64(2500000);
        QTest::newRow("0.1 + 0.2") << QJsonValue(0.1 + 0.2) << qint64(30);
        // 1e13 pesos is 1e15 cents, the largest amount accepted; the next row, a hair above it,
        // must be refused.
        QTest::newRow("tope") << QJsonValue(1e13) << qint64(1000000000000000);
        QTest::newRow("sobre el tope") << QJsonValue(1.00000000000001e13) << kRechazado;
        // Text is accepted with surrounding spaces and rounded half away from zero: 1234.565
        // becomes 123457 cents.
        QTest::newRow("texto") << QJsonValue(QStringLiteral(" 1234.565 ")) << qint64(123457);
        QTest::newRow("texto exponente") << QJsonValue(QStringLiteral("1.2345e2")) << qint64(12345);
        QTest::newRow("texto negativo") << QJsonValue(QStringLiteral("-0.285")) << qint64(-29);
        QTest::newRow("texto sin entero") << QJsonValue(QStringLiteral(".5")) << qint64(50);
        // Expects 28, not the 29 that 0.285 gives, so text is rounded from its digits as written,
        // not after turning into a double.
        QTest::newRow("texto largo") << QJsonValue(QStringLiteral("0.28499999999999999999")) << qint64(28);
        QTest::newRow("letras") << QJsonValue(QStringLiteral("12a")) << kRechazado;
        QTest::newRow("dos puntos") << QJsonValue(QStringLiteral("1.2.3")) << kRechazado;
        QTest::newRow("vacio") << QJsonValue(QString()) << kRechazado;
        // A JSON boolean is refused instead of being read as 1 or 0.
        QTest::newRow("booleano") << QJsonValue(true) << kRechazado;
    }

private slots:
    void initTestCase()
    {
        iniciar({{QStringLiteral("dinero")}});
    }

    void redondeo_data() { tablaRedondeo(); }
    void redondeo()
    {
        QFETCH(QJsonValue, entrada);
        QFETCH(qint64, centavos);
        const std::optional<Dinero> d = Dinero::desdeJson(entrada);
        // The parse must succeed exactly when the row expects cents; cents are compared only then,
        // because a refused parse has nothing to compare.
        QCOMPARE(d.has_value(), centavos != kRechazado);
        if (d)
            QCOMPARE(d->centavos(), centavos);
    }

    // The same values as a product's price: stored in cents, read back in pesos, or refused with 400
    // (as is an amount past what a unit price may be).
    void redondeoEnElServidor_data() { tablaRedondeo(); }
    void redondeoEnElServidor()
    {
        QFETCH(QJsonValue, entrada);
        QFETCH(qint64, centavos);
        // Negative rows are skipped because a price can't be negative; the sentinel is also
        // negative, so it is excluded here to keep the refused rows running.
        if (centavos < 0 && centavos != kRechazado)
            QSKIP("a price is never negative");
        // A value Dinero accepts can still be too high for a unit price. The cap is in pesos and
        // is multiplied by 100 to compare it with the row's cents, turning such rows into expected
        // 400s.
        if (centavos > qint64(campos::kMaxMontoUnitario) * 100)
            centavos = kRechazado;
        // The data tag goes into the name, so each row creates its own product.
        const RespuestaHttp r = http_->post(QStringLiteral("/api/productos"),
                                            {{QStringLiteral("nombre"), QStringLiteral("Precio ") + QString::fromLatin1(QTest::currentDataTag())},
                                             {QStringLiteral("precio_venta"), entrada}},
                                            a_.access);
        if (centavos == kRechazado) {
            QCOMPARE(r.status, 400);
            return;
        }
        QCOMPARE(r.status, 201);
        const qint64 id = r.json.value(QStringLiteral("id_producto")).toInteger();
        // The column holds integer cents, so it is compared with the row exactly.
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT precio_venta FROM productos WHERE id_producto = :p"), {{":p", id}}).toLongLong(),
                 centavos);
        // The response gives the price in pesos as a JSON number; it must match the pesos of the
        // expected cents, e.g. 101 cents gives 1.01.
        QCOMPARE(r.json.value(QStringLiteral("producto")).toObject().value(QStringLiteral("precio_venta")).toDouble(),
                 Dinero::centavos(centavos).pesos());
    }

    void tasas_data()
    {
        QTest::addColumn<qint64>("base");
        QTest::addColumn<QString>("operacion");
        QTest::addColumn<double>("factor");
        QTest::addColumn<qint64>("esperado");
        // 1,000,000 cents at 0.19 is exactly 190,000, so nothing is rounded.
        QTest::newRow("IVA 19 %") << qint64(1000000) << "tasa" << 0.19 << qint64(190000);
        QTest::newRow("IVA de media") << qint64(1050) << "tasa" << 0.19 << qint64(200);           // 199.5
        // -1050 × 0.19 = -199.5, which rounds away from zero to -200, the mirror of the row above.
        QTest::newRow("negativo se aleja de cero") << qint64(-1050) << "tasa" << 0.19 << qint64(-200);
        QTest::newRow("retención 2.5 %") << qint64(333) << "tasa" << 0.025 << qint64(8);          // 8.325
        QTest::newRow("3.5 % grande") << qint64(123456789) << "tasa" << 0.035 << qint64(4320988); // 4320987.615
        QTest::newRow("tasa binaria") << qint64(100) << "tasa" << 0.285 << qint64(29);            // 28.5, not 28.499
        QTest::newRow("porcentaje") << qint64(1050) << "porcentaje" << 19.0 << qint64(200);
        QTest::newRow("porcentaje decimal") << qint64(20000) << "porcentaje" << 2.5 << qint64(500);
        // Quantities may be fractional: 250,000 × 2.75 = 687,500 cents, exact.
        QTest::newRow("cantidad fraccionada") << qint64(250000) << "cantidad" << 2.75 << qint64(687500);
        QTest::newRow("cantidad pequeña") << qint64(1999) << "cantidad" << 0.333333 << qint64(666);   // 666.332...
        // Division takes the tax back out: 11,900 / 1.19 = 10,000.
        QTest::newRow("sin IVA") << qint64(11900) << "entre" << 1.19 << qint64(10000);
        QTest::newRow("tercio") << qint64(100) << "entre" << 3.0 << qint64(33);
        // 200 / 3 = 66.67, which rounds to 67, while 100 / 3 = 33.33 rounds to 33 in the row
        // above.
        QTest::newRow("dos tercios") << qint64(200) << "entre" << 3.0 << qint64(67);
    }
    void tasas()
    {
        QFETCH(qint64, base);
        QFETCH(QString, operacion);
        QFETCH(double, factor);
        QFETCH(qint64, esperado);
        const Dinero d = Dinero::centavos(base);
        // Any operation name other than the first three falls through to entre, so a misspelled
        // name divides.
        const Dinero r = operacion == QStringLiteral("tasa")         ? d.porTasa(factor)
                         : operacion == QStringLiteral("porcentaje") ? d.porPorcentaje(factor)
                         : operacion == QStringLiteral("cantidad")   ? d.porCantidad(factor)
                                                                      : d.entre(factor);
        QCOMPARE(r.centavos(), esperado);
    }

    // A share of an amount (what part of a whole carries) in exact integers: half away from zero,
    // and right where the same share through a double is a cent off.
    void fracciones_data()
    {
        QTest::addColumn<qint64>("monto");
        QTest::addColumn<qint64>("parte");
        QTest::addColumn<qint64>("todo");
        QTest::addColumn<qint64>("esperado");
        // 3 × 1 / 2 = 1.5, which rounds away from zero to 2; the next two rows show that a
        // negative amount or a negative share gives -2.
        QTest::newRow("mitad") << qint64(3) << qint64(1) << qint64(2) << qint64(2);
        QTest::newRow("mitad negativa") << qint64(-3) << qint64(1) << qint64(2) << qint64(-2);
        QTest::newRow("parte negativa") << qint64(3) << qint64(-1) << qint64(2) << qint64(-2);
        QTest::newRow("un tercio") << qint64(100) << qint64(1) << qint64(3) << qint64(33);
        QTest::newRow("dos tercios") << qint64(100) << qint64(2) << qint64(3) << qint64(67);
        // When the share equals the whole, the amount must come back unchanged, although 40481435
        // × 1619257400 (about 6.6e16) is past 2^53.
        QTest::newRow("el todo") << qint64(40481435) << qint64(1619257400) << qint64(1619257400) << qint64(40481435);
        // 40481435 × 987014300 passes 2^53: as doubles the half (24675357.5) comes out just under it.
        QTest::newRow("mitad grande") << qint64(40481435) << qint64(987014300) << qint64(1619257400) << qint64(24675358);
        // 1e15 × 999999999999999 is about 1e30, far past 2^63, so the exact share needs an
        // intermediate wider than 64 bits.
        QTest::newRow("producto de más de 64 bits") << qint64(1000000000000000) << qint64(999999999999999) << qint64(1000000000000000)
                                                    << qint64(999999999999999);
    }
    void fracciones()
    {
        QFETCH(qint64, monto);
        QFETCH(qint64, parte);
        QFETCH(qint64, todo);
        QFETCH(qint64, esperado);
        QCOMPARE(Dinero::centavos(monto).fraccion(parte, todo).centavos(), esperado);
    }

    // A thousand lines of $0.10 are $100 exactly; as doubles they are not.
    void sumaSinDeriva()
    {
        QList<Dinero> lineas;
        double enPesos = 0;
        for (int i = 0; i < 1000; ++i) {
            // desdePesos returns an optional; 0.1 is always representable, so it is dereferenced
            // without a check.
            lineas << *Dinero::desdePesos(0.1);
            enPesos += 0.1;
        }
        QCOMPARE(Dinero::suma(lineas).centavos(), qint64(10000));
        // Guards the premise: the double sum has drifted off 100.0, and that drift is what the
        // integer sum must avoid.
        QVERIFY(enPesos != 100.0);
        // Converting back to JSON gives exactly 100 pesos.
        QCOMPARE(Dinero::suma(lineas).aJson(), QJsonValue(100));
    }

    void desborde()
    {
        // The highest representable amount, 2^63 - 1 cents.
        const Dinero tope = Dinero::centavos(std::numeric_limits<qint64>::max());
        QVERIFY_THROWS_EXCEPTION(DesbordeDinero, tope + Dinero::centavos(1));
        // -tope - 1 is exactly the lowest qint64 and fits, so subtracting 2 is needed to pass the
        // bottom.
        QVERIFY_THROWS_EXCEPTION(DesbordeDinero, -tope - Dinero::centavos(2));
        QVERIFY_THROWS_EXCEPTION(DesbordeDinero, tope.porTasa(1.5));
        // Dividing by zero raises the same DesbordeDinero exception as an overflow, as does a
        // fraction with a whole of zero on the next line.
        QVERIFY_THROWS_EXCEPTION(DesbordeDinero, Dinero::centavos(1).entre(0));
        QVERIFY_THROWS_EXCEPTION(DesbordeDinero, Dinero::centavos(1).fraccion(1, 0));
        QVERIFY_THROWS_EXCEPTION(DesbordeDinero, tope.fraccion(3, 2));
        // max × max overflows any 64-bit product, but the share max/max must still return the
        // amount exactly.
        QCOMPARE(tope.fraccion(std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()).centavos(), tope.centavos());
        // max / 10 pesos is about 9.2e17; times 100 that is about 9.2e19 cents, past the 9.2e18
        // limit.
        QVERIFY_THROWS_EXCEPTION(DesbordeDinero, Dinero::pesos(std::numeric_limits<qint64>::max() / 10));
        // Going down and back up to the limit reaches it exactly without throwing.
        QCOMPARE((tope - Dinero::centavos(5) + Dinero::centavos(5)).centavos(), tope.centavos());
    }

    // Money columns are known by their declared type, so a new one cannot go out in cents.
    void columnasPorTipo()
    {
        // An empty list means no column name is declared as money in one place and as something
        // else in another.
        QCOMPARE(BaseDatos::columnasDineroEnConflicto(), QStringList());
        const QSet<QString> &dinero = BaseDatos::columnasDinero();
        for (const char *c : {"precio_venta", "costo_unitario", "saldo_pendiente", "cupo_credito", "base_inicial", "monto", "salario_base",
                              "total_costo", "costo"})
            QVERIFY2(dinero.contains(QLatin1String(c)), c);
        for (const char *c : {"id_producto", "stock_actual", "numero", "tarifa_milesimas", "creado_en"})
            QVERIFY2(!dinero.contains(QLatin1String(c)), c);
        // Any query's column or alias of that name goes out in pesos; a read without a format keeps cents.
        const auto conFormato = srv_->db().fila(QStringLiteral("SELECT 12345 AS monto, 12345 AS otra"), {}, FormatoFila{});
        QCOMPARE(conFormato->value(QStringLiteral("monto")), QJsonValue(123.45));
        QCOMPARE(conFormato->value(QStringLiteral("otra")).toInteger(), qint64(12345));
        // Without the format argument the same column comes back as raw cents.
        QCOMPARE(srv_->db().fila(QStringLiteral("SELECT 12345 AS monto"))->value(QStringLiteral("monto")).toInteger(), qint64(12345));
    }

    // The decimal reading both programs format and parse through.
    void decimalTexto_data()
    {
        QTest::addColumn<double>("valor");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<QString>("texto");
        QTest::newRow("1.005 a 2") << 1.005 << 2 << "1.01";
        // Rounding 0.9995 to three places carries into the integer part and keeps the trailing
        // zeros, giving "1.000".
        QTest::newRow("0.9995 a 3") << 0.9995 << 3 << "1.000";
        // -0.2 rounds to zero, and the text has no minus sign.
        QTest::newRow("-0.2 a 0") << -0.2 << 0 << "0";
        QTest::newRow("999999.5 a 0") << 999999.5 << 0 << "1000000";
        // Large values are written out in full digits, with no exponent.
        QTest::newRow("1e20 a 0") << 1e20 << 0 << "100000000000000000000";
        // 0.000012345 to six places is 0.000012, since the seventh digit is 3.
        QTest::newRow("1.2345e-5 a 6") << 1.2345e-5 << 6 << "0.000012";
    }
    void decimalTexto()
    {
        QFETCH(double, valor);
        QFETCH(int, decimales);
        QFETCH(QString, texto);
        // deDouble returns an optional; every row here is a finite double, so it is dereferenced
        // directly.
        const decimal::Fijo f = decimal::redondear(*decimal::deDouble(valor), decimales);
        // Rebuilds the text from the parts of Fijo: the sign only when negative, and the point
        // only when there is a fraction, so a zero-place result like "1000000" has none.
        QCOMPARE((f.negativo ? QStringLiteral("-") : QString()) + f.entero + (f.fraccion.isEmpty() ? QString() : QLatin1Char('.') + f.fraccion),
                 texto);
    }
};

int main(int argc, char **argv)
{
    // The application object has to exist before the suite, and the server it starts, run on Qt's
    // event machinery.
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaDinero>(argc, argv);
}

#include "tst_dinero.moc"
