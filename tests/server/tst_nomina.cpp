// Payroll over real HTTP and its figures: a month's parameters, the liquidation of one employee
// (salary, transport allowance, overtime and surcharges, the contribution base and its
// deductions, employer contributions), liquidating a draft again, closing and deleting, the
// refusals, and the electronic payroll of a closed month through the simulated provider:
// emission, rejection and retry, annulment. Runs on SQLite, and on PostgreSQL when available.
#include "facturacion_prueba.h"
#include "core/servicios.h"
#include "modulos/nomina_calculo.h"
#include "suite_servidor.h"

#include <QJsonArray>
#include <QtTest>

namespace {
// Builds the body for POST /api/empleados. Only the names, document number and base salary vary;
// the surname is always "Prueba", so "Carla" later reads back as "Carla Prueba".
QJsonObject empleado(const QString &nombres, const QString &documento, double salario)
{
    return {{QStringLiteral("nombres"), nombres},
            {QStringLiteral("apellidos"), QStringLiteral("Prueba")},
            {QStringLiteral("tipo_documento"), QStringLiteral("CC")},
            {QStringLiteral("numero_documento"), documento},
            {QStringLiteral("cargo"), QStringLiteral("Vendedor")},
            {QStringLiteral("salario_base"), salario},
            {QStringLiteral("estado_laboral"), QStringLiteral("activo")}};
}

// Builds one employee's entry for a liquidation body. Days default to 30. "horas" and
// "parafiscales_extra" are added only when non-empty, while both extra objects are always sent,
// even empty. In rechazos the id is a marker (-1, 0 or -2) that is swapped for a real id before
// posting.
QJsonObject entrada(qint64 id, int dias = 30, const QJsonObject &horas = {}, const QJsonObject &devengados = {},
                    const QJsonObject &deducciones = {}, const QJsonObject &parafiscales = {})
{
    QJsonObject o{{QStringLiteral("id_empleado"), id}, {QStringLiteral("dias"), dias}};
    if (!horas.isEmpty())
        o.insert(QStringLiteral("horas"), horas);
    o.insert(QStringLiteral("devengados_extra"), devengados);
    o.insert(QStringLiteral("deducciones_extra"), deducciones);
    if (!parafiscales.isEmpty())
        o.insert(QStringLiteral("parafiscales_extra"), parafiscales);
    return o;
}

// Wraps entries into a full liquidation request for one year and month. "dias_default" is always
// 30.
QJsonObject liquidacion(int anio, int mes, const QJsonArray &empleados)
{
    return {{QStringLiteral("anio"), anio}, {QStringLiteral("mes"), mes}, {QStringLiteral("dias_default"), 30}, {QStringLiteral("empleados"), empleados}};
}

double num(const QJsonObject &o, const char *clave)
{
    return o.value(QLatin1String(clave)).toDouble();
}
}

// QtTest runs the private slots in declaration order, and they share state. initTestCase creates
// the employees. liquidarBorrador expects exactly one period for a_, which holds because
// parametros, calculo and rechazos create none. empleadoConNomina deactivates ana_ and reactivates
// her, so any slot liquidating her must come before it or after the reactivation.
class PruebaNomina : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // Logs the refusal rather than failing here. The returned id is 0 when the response lacks
    // "id_empleado", which the check in initTestCase then catches.
    qint64 crearEmpleado(const NegocioPrueba &n, const QJsonObject &cuerpo)
    {
        const RespuestaHttp r = http_->post(QStringLiteral("/api/empleados"), cuerpo, n.access);
        if (r.status != 201)
            qWarning() << "employee refused" << r.status << r.cuerpo;
        return r.json.value(QStringLiteral("id_empleado")).toInteger();
    }
    // The business id in the path and the token come from the same NegocioPrueba, so
    // cross-business cases are built with explicit URLs instead.
    RespuestaHttp liquidar(const NegocioPrueba &n, const QJsonObject &cuerpo)
    {
        return http_->post(QStringLiteral("/api/nomina/%1/liquidar").arg(n.idNegocio), cuerpo, n.access);
    }
    // Returns an empty array when the response has no "periodos", for example on an error status.
    QJsonArray periodos(const NegocioPrueba &n)
    {
        return http_->get(QStringLiteral("/api/nomina/%1/periodos").arg(n.idNegocio), n.access).json.value(QStringLiteral("periodos")).toArray();
    }
    // Returns the body without checking the status; callers compare fields directly.
    QJsonObject detalle(const NegocioPrueba &n, qint64 idPeriodo)
    {
        return http_->get(QStringLiteral("/api/nomina/periodo/%1").arg(idPeriodo), n.access).json;
    }

    // Ana earns exactly the March 2026 minimum, so her entry gets the allowance automatically.
    qint64 ana_ = 0;
    // Salary 0 is accepted on creation; it is refused only when liquidated.
    qint64 sinSalario_ = 0;
    // Created under b_ and used as marker -2, so a_'s liquidation must fail with 404.
    qint64 ajeno_ = 0;

private slots:
    void initTestCase()
    {
        // Initializes with two names; later code uses a_ and b_ with their own tokens.
        iniciar({{QStringLiteral("nomina")}, {QStringLiteral("otranom")}});
        // 1.750.905 is the March 2026 minimum, so the expected net in liquidarBorrador comes out
        // as salary plus allowance minus two 4 % deductions.
        ana_ = crearEmpleado(a_, empleado(QStringLiteral("Ana"), QStringLiteral("52001"), 1750905));
        sinSalario_ = crearEmpleado(a_, empleado(QStringLiteral("Beto"), QStringLiteral("52002"), 0));
        ajeno_ = crearEmpleado(b_, empleado(QStringLiteral("Ajeno"), QStringLiteral("77001"), 2000000));
        // A failure in initTestCase aborts the whole suite, so later slots never run with id 0.
        QVERIFY(ana_ > 0 && sinSalario_ > 0 && ajeno_ > 0);
    }

    void parametros_data()
    {
        QTest::addColumn<QString>("consulta");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("disponible");
        QTest::addColumn<int>("horasMes");
        QTest::addColumn<double>("dominical");
        // The monthly hours are the weekly hours times five: 44 × 5 = 220 here, and 42 × 5 = 210
        // in August.
        QTest::newRow("marzo 2026: 44 h semanales") << "anio=2026&mes=3" << 200 << true << 220 << 80.0;
        QTest::newRow("agosto 2026: 42 h semanales") << "anio=2026&mes=8" << 200 << true << 210 << 90.0;
        QTest::newRow("enero 2024") << "anio=2024&mes=1" << 200 << true << 235 << 75.0;
        // A year without figures still answers 200, with disponible false, a message, and default
        // hours and percentages.
        QTest::newRow("año sin cifras") << "anio=2031&mes=1" << 200 << false << 210 << 100.0;
        // An invalid month or a missing year is a 400; the remaining columns are not read for
        // these rows.
        QTest::newRow("mes 13") << "anio=2026&mes=13" << 400 << false << 0 << 0.0;
        QTest::newRow("sin año") << "mes=3" << 400 << false << 0 << 0.0;
    }
    void parametros()
    {
        QFETCH(QString, consulta);
        QFETCH(int, status);
        // The query string is appended after the literal "?".
        const RespuestaHttp r = http_->get(QStringLiteral("/api/nomina/%1/parametros?").arg(a_.idNegocio) + consulta, a_.access);
        QCOMPARE(r.status, status);
        // Refused rows end here, before the columns that describe a 200 answer are fetched.
        if (status != 200)
            return;
        QFETCH(bool, disponible);
        QFETCH(int, horasMes);
        QFETCH(double, dominical);
        QCOMPARE(r.json.value(QStringLiteral("disponible")).toBool(), disponible);
        QCOMPARE(r.json.value(QStringLiteral("horas_mes")).toInt(), horasMes);
        QCOMPARE(r.json.value(QStringLiteral("jornada_semanal")).toInt() * 5, horasMes);
        // The message is empty exactly when the year is available.
        QCOMPARE(r.json.value(QStringLiteral("mensaje")).toString().isEmpty(), disponible);
        const QJsonArray tipos = r.json.value(QStringLiteral("tipos")).toArray();
        // Every answer lists seven hour types.
        QCOMPARE(tipos.size(), 7);
        // Only RDDF is inspected. Its percentage must match the row (80 in March, 90 in August),
        // and it must be a surcharge, not overtime.
        for (const QJsonValue &t : tipos)
            if (t.toObject().value(QStringLiteral("tipo")).toString() == QStringLiteral("RDDF")) {
                QCOMPARE(num(t.toObject(), "porcentaje"), dominical);
                QCOMPARE(t.toObject().value(QStringLiteral("extra")), QJsonValue(false));
            }
    }

    // The figures of one month, on March 2026 (minimum wage 1.750.905, allowance 249.095, 220 h).
    void calculo_data()
    {
        QTest::addColumn<qint64>("salario");          // pesos
        QTest::addColumn<int>("dias");
        QTest::addColumn<QString>("tipo");            // hours of one type, or none
        QTest::addColumn<double>("horas");
        QTest::addColumn<qint64>("bonificacion");     // pesos
        QTest::addColumn<int>("auxilio");             // -1 automatic, 0 no, 1 yes
        QTest::addColumn<double>("salarioMes");       // expected, pesos
        QTest::addColumn<double>("auxilioMes");
        QTest::addColumn<double>("horasExtra");
        QTest::addColumn<double>("recargos");
        QTest::addColumn<double>("ibc");
        QTest::addColumn<double>("fsp");
        // Full month at the minimum: the allowance is automatic, the IBC equals the salary (the
        // allowance is left out), and there is no solidarity fund.
        QTest::newRow("mínimo, mes completo") << 1750905LL << 30 << "" << 0.0 << 0LL << -1 << 1750905.0 << 249095.0 << 0.0 << 0.0 << 1750905.0 << 0.0;
        // Both salary and allowance are prorated: 1.750.905 × 15 / 30 = 875.452,5 and 249.095 / 2
        // = 124.547,5.
        QTest::newRow("mínimo, 15 días") << 1750905LL << 15 << "" << 0.0 << 0LL << -1 << 875452.5 << 124547.5 << 0.0 << 0.0 << 875452.5 << 0.0;
        // 3.501.810 is exactly two minimums and still receives the allowance; three minimums in
        // the next row does not.
        QTest::newRow("dos mínimos aún con auxilio") << 3501810LL << 30 << "" << 0.0 << 0LL << -1 << 3501810.0 << 249095.0 << 0.0 << 0.0 << 3501810.0 << 0.0;
        QTest::newRow("tres mínimos sin auxilio") << 5252715LL << 30 << "" << 0.0 << 0LL << -1 << 5252715.0 << 0.0 << 0.0 << 0.0 << 5252715.0 << 0.0;
        // Forcing the allowance off removes it even at the minimum, and the next row forces it on
        // at three minimums; -1 leaves the choice to the calculation.
        QTest::newRow("auxilio forzado no") << 1750905LL << 30 << "" << 0.0 << 0LL << 0 << 1750905.0 << 0.0 << 0.0 << 0.0 << 1750905.0 << 0.0;
        QTest::newRow("auxilio forzado sí") << 5252715LL << 30 << "" << 0.0 << 0LL << 1 << 5252715.0 << 249095.0 << 0.0 << 0.0 << 5252715.0 << 0.0;
        // 2,5 h of the ordinary hour (1.750.905 / 220) for two overtime hours at 25 %.
        QTest::newRow("dos horas extra diurnas") << 1750905LL << 30 << "HED" << 2.0 << 0LL << -1 << 1750905.0 << 249095.0 << 19896.65 << 0.0
                                                  << 1770801.65 << 0.0;
        // A surcharge pays only its percentage: 10 h × 35 % of the hour of 2.200.000 / 220 = 10.000.
        QTest::newRow("recargo nocturno") << 2200000LL << 30 << "RN" << 10.0 << 0LL << -1 << 2200000.0 << 249095.0 << 0.0 << 35000.0 << 2235000.0
                                          << 0.0;
        // Non-salary pay over 40 % of the whole pay: 2.000.000 of 4.000.000 exceeds by 400.000.
        QTest::newRow("bonificación sobre el 40 %") << 2000000LL << 30 << "" << 0.0 << 2000000LL << -1 << 2000000.0 << 249095.0 << 0.0 << 0.0
                                                    << 2400000.0 << 0.0;
        // 7.003.620 = 4 × 1.750.905, and the solidarity fund takes 1 % of the IBC: 70.036,2.
        QTest::newRow("cuatro mínimos: fondo de solidaridad") << 7003620LL << 30 << "" << 0.0 << 0LL << -1 << 7003620.0 << 0.0 << 0.0 << 0.0
                                                              << 7003620.0 << 70036.2;
        // The IBC is capped at 25 × 1.750.905 = 43.772.625, and the fund takes 2 % of that cap:
        // 875.452,5.
        QTest::newRow("tope de 25 mínimos") << 50000000LL << 30 << "" << 0.0 << 0LL << -1 << 50000000.0 << 0.0 << 0.0 << 0.0 << 43772625.0
                                            << 875452.5;
        // Zero days yields zero in every figure, including the allowance and the IBC.
        QTest::newRow("cero días") << 1750905LL << 0 << "" << 0.0 << 0LL << -1 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    }
    // Calls the calculation library directly, with no HTTP, using the March 2026 figures stored in
    // the server's database, so it creates no period.
    void calculo()
    {
        QFETCH(qint64, salario);
        QFETCH(int, dias);
        QFETCH(QString, tipo);
        QFETCH(double, horas);
        QFETCH(qint64, bonificacion);
        QFETCH(int, auxilio);
        const nomina::Parametros p = nomina::parametros(srv_->db(), 2026, 3);
        QVERIFY(p.disponible);
        nomina::Aportes a;
        // For -1 the Aportes default is left untouched, so the automatic allowance rule applies.
        if (auxilio >= 0)
            a.auxilioTransporte = auxilio == 1;
        nomina::Entrada e;
        e.dias = dias;
        if (!tipo.isEmpty())
            e.horas = {{tipo, horas}};
        // Most rows pass 0, which leaves the 40 % non-salary rule out of play.
        e.bonificaciones = Dinero::pesos(bonificacion);
        const nomina::Liquidacion l = nomina::liquidar(p, Dinero::pesos(salario), a, e);

        QTEST(num(l.devengados, "salario"), "salarioMes");
        QTEST(num(l.devengados, "auxilio_transporte"), "auxilioMes");
        QTEST(num(l.devengados, "horas_extra"), "horasExtra");
        QTEST(num(l.devengados, "recargos"), "recargos");
        QTEST(l.ibc.pesos(), "ibc");
        QTEST(num(l.deducciones, "fsp"), "fsp");
        // Health and pension are each 4 % of the IBC, and employer pension is 12 %. At the minimum
        // each 4 % is 70.036,2. They are compared as JSON, so the rounding of porPorcentaje must
        // match the stored deduction exactly.
        QCOMPARE(l.deducciones.value(QStringLiteral("salud")), l.ibc.porPorcentaje(4).aJson());
        QCOMPARE(l.deducciones.value(QStringLiteral("pension")), l.ibc.porPorcentaje(4).aJson());
        QCOMPARE(l.aportesEmpleador.value(QStringLiteral("pension")), l.ibc.porPorcentaje(12).aJson());
        QCOMPARE(l.neto, l.totalDevengado - l.totalDeducido);
        // A detail line exists only when an hour type was given.
        QCOMPARE(l.detalleHoras.size(), tipo.isEmpty() ? 0 : 1);
    }

    // One draft month: liquidated, corrected with other novelties and overrides, listed; the
    // refusals leave it as it was.
    void liquidarBorrador()
    {
        // First liquidation of March 2026, for Ana alone with default entries.
        RespuestaHttp r = liquidar(a_, liquidacion(2026, 3, {entrada(ana_)}));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("success")), QJsonValue(true));
        QJsonObject per = r.json.value(QStringLiteral("periodo")).toObject();
        const qint64 id = per.value(QStringLiteral("id_periodo")).toInteger();
        QCOMPARE(per.value(QStringLiteral("estado")).toString(), QStringLiteral("borrador"));
        QCOMPARE(per.value(QStringLiteral("fecha_fin")).toString(), QStringLiteral("2026-03-31"));
        // The expected net is (1.750.905 + 249.095) − 2 × 70.036,2 = 1.859.927,6: health and
        // pension at 4 % each, with no solidarity fund at the minimum.
        QCOMPARE(num(per, "total_neto"), 1750905 + 249095 - 2 * 70036.2);

        // Liquidated again with novelties: the same period, the payslip replaced.
        r = liquidar(a_, liquidacion(2026, 3,
                                     {entrada(ana_, 20, {{QStringLiteral("HED"), 1.5}}, {{QStringLiteral("comisiones"), 50000}},
                                              {{QStringLiteral("prestamos"), 100000}}, {{QStringLiteral("aporta_arl"), false}})}));
        // The id from the first call is reused for detalle, which proves the second liquidation
        // updated the same period.
        QCOMPARE(r.status, 200);
        per = detalle(a_, id);
        const QJsonArray comps = per.value(QStringLiteral("comprobantes")).toArray();
        // Still one payslip: the second liquidation replaced Ana's instead of adding another.
        QCOMPARE(comps.size(), 1);
        const QJsonObject c = comps.first().toObject();
        QCOMPARE(c.value(QStringLiteral("dias")).toInt(), 20);
        QCOMPARE(c.value(QStringLiteral("empleado_documento")).toString(), QStringLiteral("52001"));
        QCOMPARE(num(c.value(QStringLiteral("devengados")).toObject(), "comisiones"), 50000.0);
        QCOMPARE(num(c.value(QStringLiteral("deducciones")).toObject(), "prestamos"), 100000.0);
        // "aporta_arl" false brings the employer's ARL contribution to zero.
        QCOMPARE(num(c.value(QStringLiteral("aportes_empleador")).toObject(), "arl"), 0.0);
        // The novedades echo the input exactly: 20 days and 1,5 HED hours.
        const QJsonObject nov = c.value(QStringLiteral("novedades")).toObject();
        QCOMPARE(nov.value(QStringLiteral("dias")).toInt(), 20);
        QCOMPARE(num(nov.value(QStringLiteral("horas")).toObject(), "HED"), 1.5);
        const QJsonArray items = c.value(QStringLiteral("detalle_horas")).toObject().value(QStringLiteral("detalle")).toArray();
        QCOMPARE(items.size(), 1);
        QCOMPARE(num(items.first().toObject(), "cantidad"), 1.5);
        QCOMPARE(num(c, "neto_pagar"), num(c, "total_devengado") - num(c, "total_deducido"));
        // The draft carries no electronic-payroll state.
        QVERIFY(!c.contains(QStringLiteral("estado_dian")));

        const QJsonArray lista = periodos(a_);
        // Exactly one period, because no earlier slot liquidated through HTTP for a_.
        QCOMPARE(lista.size(), 1);
        QCOMPARE(lista.first().toObject().value(QStringLiteral("cantidad_empleados")).toInt(), 1);
        QCOMPARE(num(lista.first().toObject(), "total_neto"), num(c, "neto_pagar"));
        // Periods are listed per business; b_ sees none.
        QCOMPARE(periodos(b_).size(), 0);
    }

    void rechazos_data()
    {
        QTest::addColumn<QJsonObject>("cuerpo");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("mensaje");
        // Every single-employee row targets April 2026, a month with figures and no existing
        // period.
        const auto unEmpleado = [](const QJsonObject &e) { return liquidacion(2026, 4, {e}); };
        // Marker 0 becomes sinSalario_; this is a 422 rather than a 400 because the body itself is
        // well formed.
        QTest::newRow("sin salario") << unEmpleado(entrada(0)) << 422 << "no tiene salario";
        // Days must lie between 0 and 30, so 31 is refused.
        QTest::newRow("31 días") << unEmpleado(entrada(-1, 31)) << 400 << "de 0 a 30";
        QTest::newRow("tipo de hora desconocido") << unEmpleado(entrada(-1, 30, {{QStringLiteral("XYZ"), 2}})) << 400 << "desconocido";
        QTest::newRow("horas negativas") << unEmpleado(entrada(-1, 30, {{QStringLiteral("HED"), -2}})) << 400 << "no son válidas";
        QTest::newRow("comisión negativa") << unEmpleado(entrada(-1, 30, {}, {{QStringLiteral("comisiones"), -5}})) << 400 << "negativo";
        // 9.000.000 in deductions is more than Ana's pay at the minimum, so the payslip would go
        // negative.
        QTest::newRow("descuentos mayores que lo devengado")
            << unEmpleado(entrada(-1, 30, {}, {}, {{QStringLiteral("otras_deducciones"), 9000000}})) << 422 << "superan";
        QTest::newRow("parafiscal desconocido") << unEmpleado(entrada(-1, 30, {}, {}, {}, {{QStringLiteral("aporta_x"), true}})) << 400
                                                << "desconocido";
        // 2031 has no figures stored, so this is refused even though the body is valid.
        QTest::newRow("año sin cifras") << liquidacion(2031, 1, {entrada(-1)}) << 422 << "todavía";
        QTest::newRow("nadie") << liquidacion(2026, 4, {}) << 400 << "al menos un empleado";
        // Ana listed twice is refused before anything is calculated.
        QTest::newRow("empleado repetido") << liquidacion(2026, 4, {entrada(-1), entrada(-1)}) << 400 << "dos veces";
        // Marker -2 becomes ajeno_, which a_ cannot see, so it answers 404 as if the employee did
        // not exist.
        QTest::newRow("empleado de otro negocio") << unEmpleado(entrada(-2)) << 404 << "no encontrado";
    }
    void rechazos()
    {
        QFETCH(QJsonObject, cuerpo);
        // -1 is Ana, 0 the employee without salary, -2 an employee of the other business.
        QJsonArray lista = cuerpo.value(QStringLiteral("empleados")).toArray();
        // QJsonValueRef writes the swapped object back into lista; a plain copy would leave the
        // markers in place.
        for (QJsonValueRef v : lista) {
            QJsonObject e = v.toObject();
            const qint64 marca = e.value(QStringLiteral("id_empleado")).toInteger();
            // Any marker other than -1 or 0 maps to ajeno_.
            e.insert(QStringLiteral("id_empleado"), marca == -1 ? ana_ : marca == 0 ? sinSalario_ : ajeno_);
            v = e;
        }
        // cuerpo holds its own copy of the array, so the edited list must be inserted back.
        cuerpo.insert(QStringLiteral("empleados"), lista);
        // Counting periods before and after proves a refusal leaves no draft behind.
        const qint64 antes = contar(QStringLiteral("SELECT COUNT(*) FROM nomina_periodos"));
        const RespuestaHttp r = liquidar(a_, cuerpo);
        QTEST(r.status, "status");
        QFETCH(QString, mensaje);
        // On failure the raw body is printed, to show which message came back.
        QVERIFY2(r.json.value(QStringLiteral("mensaje")).toString().contains(mensaje), r.cuerpo.constData());
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM nomina_periodos")), antes);
    }

    // Closing fixes the month; a draft can be deleted, a closed month cannot; another business
    // reaches neither.
    void cerrarYEliminar()
    {
        // January is closed below, and February stays a draft to be deleted.
        RespuestaHttp r = liquidar(a_, liquidacion(2026, 1, {entrada(ana_)}));
        QCOMPARE(r.status, 200);
        const qint64 enero = r.json.value(QStringLiteral("periodo")).toObject().value(QStringLiteral("id_periodo")).toInteger();
        r = liquidar(a_, liquidacion(2026, 2, {entrada(ana_)}));
        const qint64 febrero = r.json.value(QStringLiteral("periodo")).toObject().value(QStringLiteral("id_periodo")).toInteger();

        // With b_'s token, closing, deleting and reading another business's periods all answer
        // 404, the same as a missing id.
        QCOMPARE(http_->put(QStringLiteral("/api/nomina/periodo/%1/cerrar").arg(enero), {}, b_.access).status, 404);
        QCOMPARE(http_->del(QStringLiteral("/api/nomina/periodo/%1").arg(febrero), b_.access).status, 404);
        QCOMPARE(http_->get(QStringLiteral("/api/nomina/periodo/%1").arg(enero), b_.access).status, 404);

        r = http_->put(QStringLiteral("/api/nomina/periodo/%1/cerrar").arg(enero), {}, a_.access);
        QCOMPARE(r.status, 200);
        // The answer names the month in words, here "Enero 2026".
        QVERIFY(r.json.value(QStringLiteral("mensaje")).toString().contains(QStringLiteral("Enero 2026")));
        const QJsonObject cerrado = detalle(a_, enero);
        // A closed period reads "liquidada".
        QCOMPARE(cerrado.value(QStringLiteral("estado")).toString(), QStringLiteral("liquidada"));
        // Without electronic invoicing nothing is queued for DIAN.
        QVERIFY(!cerrado.value(QStringLiteral("comprobantes")).toArray().first().toObject().contains(QStringLiteral("estado_dian")));
        // A second close of the same month is a conflict.
        QCOMPARE(http_->put(QStringLiteral("/api/nomina/periodo/%1/cerrar").arg(enero), {}, a_.access).status, 409);
        // The close reads "Cerró" in the audit log.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE entidad = 'NOMINA' AND accion = 'CERRAR' AND id_registro = '%1'")
                            .arg(enero)),
                 1);
        // A closed month cannot be liquidated again, unlike the draft in liquidarBorrador.
        QCOMPARE(liquidar(a_, liquidacion(2026, 1, {entrada(ana_)})).status, 409);
        // A closed month cannot be deleted either.
        QCOMPARE(http_->del(QStringLiteral("/api/nomina/periodo/%1").arg(enero), a_.access).status, 409);
        // A retry on a payslip of a closed month without electronic invoicing is refused.
        const qint64 comp = cerrado.value(QStringLiteral("comprobantes")).toArray().first().toObject().value(QStringLiteral("id_comprobante")).toInteger();
        // Without electronic invoicing, emitting a closed payslip is refused with ok false.
        r = http_->post(QStringLiteral("/api/nomina/%1/emitir/%2").arg(a_.idNegocio).arg(comp), {}, a_.access);
        QCOMPARE(r.status, 422);
        QCOMPARE(r.json.value(QStringLiteral("ok")).toBool(), false);

        // Deleting the draft also removes its payslips, and it then reads as not found.
        r = http_->del(QStringLiteral("/api/nomina/periodo/%1").arg(febrero), a_.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM nomina_comprobantes WHERE id_periodo = %1").arg(febrero)), 0);
        QCOMPARE(http_->get(QStringLiteral("/api/nomina/periodo/%1").arg(febrero), a_.access).status, 404);
        // Counts over the whole table, so it relies on no earlier slot having deleted a period.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE entidad = 'NOMINA' AND accion = 'ELIMINAR'")), 1);
    }

    // An employee with payslips is kept: deleting it deactivates it.
    void empleadoConNomina()
    {
        // Ana has payslips, so deletion answers 200 but reports "eliminado" false: she is
        // deactivated, not removed.
        const RespuestaHttp r = http_->del(QStringLiteral("/api/empleados/%1").arg(ana_), a_.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("eliminado")), QJsonValue(false));
        // Inactive employees are not liquidated.
        QCOMPARE(liquidar(a_, liquidacion(2026, 5, {entrada(ana_)})).status, 422);
        // Posting with an existing id updates her (200, not 201) and sets her back to "activo",
        // undoing the deactivation.
        QCOMPARE(http_->post(QStringLiteral("/api/empleados"),
                             QJsonObject{{QStringLiteral("id_empleado"), ana_}, {QStringLiteral("nombres"), QStringLiteral("Ana")},
                                         {QStringLiteral("apellidos"), QStringLiteral("Prueba")}, {QStringLiteral("numero_documento"), QStringLiteral("52001")},
                                         {QStringLiteral("salario_base"), 1750905}, {QStringLiteral("estado_laboral"), QStringLiteral("activo")}},
                             a_.access).status,
                 200);
    }

    // With electronic invoicing on, closing emits each payslip; a rejected one keeps its number
    // and is sent again; an emitted one is annulled with a deletion note.
    void nominaElectronica()
    {
        // A separate business, so activating electronic invoicing does not change a_'s closes.
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("nominafe"));
        // Returns an error text, which is empty when activation succeeded.
        const QString fallo = activarFacturacion(*http_, n, {{QStringLiteral("fe_email"), QStringLiteral("fe@nominafe.co")},
                                                             {QStringLiteral("fe_client_id"), QStringLiteral("cliente-nomina")},
                                                             {QStringLiteral("fe_client_secret"), QStringLiteral("Secreto-Nomina-91")},
                                                             {QStringLiteral("fe_password"), QStringLiteral("Clave-Nomina-77")}});
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        // Creation order matters: Carla's payslip is read at index 0 and Dario's at index 1.
        const qint64 e1 = crearEmpleado(n, empleado(QStringLiteral("Carla"), QStringLiteral("61001"), 2500000));
        const qint64 e2 = crearEmpleado(n, empleado(QStringLiteral("Dario"), QStringLiteral("61002"), 1750905));
        RespuestaHttp r = liquidar(n, liquidacion(2026, 6, {entrada(e1), entrada(e2)}));
        QCOMPARE(r.status, 200);
        const qint64 id = r.json.value(QStringLiteral("periodo")).toObject().value(QStringLiteral("id_periodo")).toInteger();
        const QJsonObject borrador = detalle(n, id);
        // c1 is Carla's payslip, used for the retry and the annulment.
        const qint64 c1 = borrador.value(QStringLiteral("comprobantes")).toArray().at(0).toObject().value(QStringLiteral("id_comprobante")).toInteger();
        // A draft's payslips are not transmitted.
        QCOMPARE(http_->post(QStringLiteral("/api/nomina/%1/emitir/%2").arg(n.idNegocio).arg(c1), {}, n.access).status, 422);

        // A reference into the running server's settings. The simulation is set to reject only for
        // this close and restored before any check, so an early QCOMPARE return cannot leave it
        // rejecting.
        QString &simulacion = srv_->servidor().servicios().config.feSimulacion;
        simulacion = QStringLiteral("rechazar");
        r = http_->put(QStringLiteral("/api/nomina/periodo/%1/cerrar").arg(id), {}, n.access);
        simulacion = QStringLiteral("normal");
        QCOMPARE(r.status, 200);
        // Both payslips were sent on close: "2 de 2".
        QVERIFY(r.json.value(QStringLiteral("mensaje")).toString().contains(QStringLiteral("2 de 2")));
        QJsonObject c = detalle(n, id).value(QStringLiteral("comprobantes")).toArray().at(0).toObject();
        QCOMPARE(c.value(QStringLiteral("empleado_nombre")).toString(), QStringLiteral("Carla Prueba"));
        // A rejected payslip still has a number starting with "NE", a 96-character CUNE and a
        // rejection message.
        QCOMPARE(c.value(QStringLiteral("estado_dian")).toString(), QStringLiteral("rechazada"));
        const QString numero = c.value(QStringLiteral("numero_dian")).toString();
        QVERIFY(numero.startsWith(QStringLiteral("NE")));
        QCOMPARE(c.value(QStringLiteral("cune")).toString().size(), 96);
        QVERIFY(!c.value(QStringLiteral("dian_mensaje")).toString().isEmpty());

        // The retry sends the same document again.
        r = http_->post(QStringLiteral("/api/nomina/%1/emitir/%2").arg(n.idNegocio).arg(c1), {}, n.access);
        // The retry runs under the normal simulation and succeeds.
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("ok")), QJsonValue(true));
        c = r.json.value(QStringLiteral("comprobante")).toObject();
        QCOMPARE(c.value(QStringLiteral("estado_dian")).toString(), QStringLiteral("emitida"));
        // The retry keeps the number assigned at close.
        QCOMPARE(c.value(QStringLiteral("numero_dian")).toString(), numero);
        QVERIFY(!c.contains(QStringLiteral("dian_mensaje")));
        // The PDF link embeds the payslip's CUNE.
        QVERIFY(c.value(QStringLiteral("pdf_url")).toString().contains(c.value(QStringLiteral("cune")).toString()));

        // Annulment: a deletion note of its own numbering, after which the payslip reads "anulada".
        r = http_->post(QStringLiteral("/api/nomina/%1/anular/%2").arg(n.idNegocio).arg(c1), {{QStringLiteral("motivo"), QStringLiteral("  Horas mal  ")}},
                        n.access);
        // The reason is sent with surrounding spaces and is stored trimmed, as "Horas mal".
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("ok")), QJsonValue(true));
        QCOMPARE(r.json.value(QStringLiteral("comprobante")).toObject().value(QStringLiteral("estado_dian")).toString(), QStringLiteral("anulada"));
        // The note is found by its origin and the payslip id in fe_documentos.
        const auto nota = srv_->db().fila(QStringLiteral("SELECT tipo, numero, detalle FROM fe_documentos WHERE origen = 'nomina_eliminacion' AND id_origen = :c"),
                                          {{":c", c1}});
        QVERIFY(nota);
        QCOMPARE(nota->value(QStringLiteral("tipo")).toString(), QStringLiteral("nota_ajuste_nomina"));
        // The deletion note numbers start with "NAE", apart from the payslips' "NE" numbers.
        QVERIFY(nota->value(QStringLiteral("numero")).toString().startsWith(QStringLiteral("NAE")));
        const QJsonObject det = QJsonDocument::fromJson(nota->value(QStringLiteral("detalle")).toString().toUtf8()).object();
        QCOMPARE(det.value(QStringLiteral("motivo")).toString(), QStringLiteral("Horas mal"));
        // The note's reference carries the annulled payslip's number.
        QCOMPARE(det.value(QStringLiteral("referencia")).toObject().value(QStringLiteral("numero")).toString(), numero);
        // Annulling again returns the stored note; a payslip DIAN has not validated is not annulled.
        QCOMPARE(http_->post(QStringLiteral("/api/nomina/%1/anular/%2").arg(n.idNegocio).arg(c1), {}, n.access).json.value(QStringLiteral("ok")),
                 QJsonValue(true));
        // Annulling twice stored a single note.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM fe_documentos WHERE origen = 'nomina_eliminacion'")), 1);
        // Dario's payslip was rejected at close and never retried, so it is not validated.
        const qint64 c2 = detalle(n, id).value(QStringLiteral("comprobantes")).toArray().at(1).toObject().value(QStringLiteral("id_comprobante")).toInteger();
        r = http_->post(QStringLiteral("/api/nomina/%1/anular/%2").arg(n.idNegocio).arg(c2), {}, n.access);
        // A payslip that was never validated cannot be annulled: 422 with ok false.
        QCOMPARE(r.status, 422);
        QCOMPARE(r.json.value(QStringLiteral("ok")).toBool(), false);
        // Another business cannot reach the payslip.
        QCOMPARE(http_->post(QStringLiteral("/api/nomina/%1/emitir/%2").arg(a_.idNegocio).arg(c2), {}, a_.access).status, 404);
    }
};

int main(int argc, char **argv)
{
    // The QCoreApplication is created before the suite runs, and the suite receives the program's
    // own arguments.
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaNomina>(argc, argv);
}

#include "tst_nomina.moc"
