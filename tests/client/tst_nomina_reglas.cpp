// The payroll's rules on the client, as tables: the payslip's earnings rows (itemised hours and
// their remainder), deduction rows, file and print names, the payslip PDF (one A4 page with its
// header), one employee's entry of the liquidation request, the novelties summary and estimate,
// the contribution flags' state lines, the DIAN badges and payslip actions, and how the two DIAN
// operations read an answer.
#include "models/nomina.h"
#include "screens/nomina_liquidacion.h"
#include "screens/nomina_screen.h"
#include "services/nomina_service.h"
#include "utils/export/comprobante_nomina_pdf.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Builds one itemised hours entry: the hours in cantidad, the surcharge percentage and the amount
// in pesos.
QJsonObject item(const QString &nombre, double cantidad, double porcentaje, double valor)
{
    return {{QStringLiteral("nombre"), nombre}, {QStringLiteral("cantidad"), cantidad}, {QStringLiteral("porcentaje"), porcentaje}, {QStringLiteral("valor"), valor}};
}

// The earnings go under "devengados". detalle_horas.detalle is added only when there are items, so
// a row without items has no detail key.
QJsonObject comprobante(const QJsonObject &devengados, const QJsonArray &items = {})
{
    QJsonObject c{{QStringLiteral("devengados"), devengados}};
    if (!items.isEmpty())
        c.insert(QStringLiteral("detalle_horas"), QJsonObject{{QStringLiteral("detalle"), items}});
    return c;
}

// Each row becomes "label=pesos" with one decimal, so a whole table compares as a string list.
// QString::number writes a point, as in 49.6 → "49.6", while the labels keep the comma.
QStringList textos(const QList<ComprobanteNominaPdf::Fila> &filas)
{
    QStringList l;
    for (const auto &[etiqueta, valor] : filas)
        l << etiqueta + QLatin1Char('=') + QString::number(valor.pesos(), 'f', 1);
    return l;
}

// Builds the RespuestaApi that resultadoDian reads. The content type defaults to JSON so that only
// the HTML row needs to set it.
RespuestaApi respuesta(int status, const QByteArray &cuerpo, const QByteArray &tipo = "application/json")
{
    RespuestaApi r;
    r.status = status;
    r.cuerpo = cuerpo;
    r.contentType = tipo;
    return r;
}
}

// Most slots call static functions of the payroll model, screens and PDF directly, with no server
// or window. pdf also runs the pdftotext tool when it is found.
class TstNominaReglas : public QObject {
    Q_OBJECT

private slots:
    void filasDevengados_data()
    {
        QTest::addColumn<QJsonObject>("comprobante");
        QTest::addColumn<QStringList>("filas");
        const QJsonObject base{{QStringLiteral("salario"), 1000}, {QStringLiteral("auxilio_transporte"), 200}};
        QJsonObject conHoras = base;
        conHoras.insert(QStringLiteral("horas_extra"), 100);
        conHoras.insert(QStringLiteral("recargos"), 50);
        conHoras.insert(QStringLiteral("comisiones"), 30);
        // The items sum to 100 + 49.6 = 149.6 against horas_extra + recargos = 150. The 0.4 left
        // over produces no row. Items follow salary and transport aid and come before commissions.
        QTest::newRow("ítem con decimales, resto despreciable")
            << comprobante(conHoras, {item(QStringLiteral("Hora extra diurna"), 2.5, 25, 100), item(QStringLiteral("Recargo nocturno"), 2, 35, 49.6)})
            << QStringList{"Salario=1000.0", "Auxilio de transporte=200.0", "Hora extra diurna · 2,5 h × 25 %=100.0",
                           "Recargo nocturno · 2 h × 35 %=49.6", "Comisiones=30.0"};
        // 100 + 50 = 150 minus the 120 itemised leaves 30, which is shown as a single "Otras horas
        // extra y recargos" row.
        QTest::newRow("resto de horas sin detallar")
            << comprobante(conHoras, {item(QStringLiteral("Hora extra diurna"), 3, 25, 120)})
            << QStringList{"Salario=1000.0", "Auxilio de transporte=200.0", "Hora extra diurna · 3 h × 25 %=120.0", "Otras horas extra y recargos=30.0",
                           "Comisiones=30.0"};
        QJsonObject soloRecargos = base;
        soloRecargos.insert(QStringLiteral("horas_extra"), 0);
        soloRecargos.insert(QStringLiteral("recargos"), 30);
        // Without detail, surcharges get their own row, and horas_extra at 0 gets none.
        QTest::newRow("sin detalle: recargos, sin horas extra en 0") << comprobante(soloRecargos)
                                                                     << QStringList{"Salario=1000.0", "Auxilio de transporte=200.0", "Recargos=30.0"};
        QJsonObject otro = base;
        otro.insert(QStringLiteral("vacaciones_disfrutadas"), 400);
        otro.insert(QStringLiteral("bonificaciones"), 0);
        // A key the code does not name is listed last under its raw key. bonificaciones at 0 is
        // left out.
        QTest::newRow("concepto desconocido al final con su clave")
            << comprobante(otro) << QStringList{"Salario=1000.0", "Auxilio de transporte=200.0", "vacaciones_disfrutadas=400.0"};
        // Items are ignored when the earnings carry neither horas_extra nor recargos.
        QTest::newRow("sin horas_extra no hay ítems")
            << comprobante(base, {item(QStringLiteral("Hora extra diurna"), 1, 25, 10)}) << QStringList{"Salario=1000.0", "Auxilio de transporte=200.0"};
        QTest::newRow("vacío") << QJsonObject() << QStringList();
    }
    void filasDevengados()
    {
        QFETCH(QJsonObject, comprobante);
        QTEST(textos(ComprobanteNominaPdf::filasDevengados(comprobante)), "filas");
    }

    void deducciones()
    {
        const QJsonObject c{{QStringLiteral("deducciones"), QJsonObject{{QStringLiteral("salud"), 0}, {QStringLiteral("pension"), 40},
                                                                        {QStringLiteral("fsp"), 0}, {QStringLiteral("prestamos"), 7}}}};
        // The PDF leaves out what is 0; the screen keeps health and pension always.
        QCOMPARE(textos(ComprobanteNominaPdf::filasDeducciones(c)), (QStringList{"Pensión (4%)=40.0", "Préstamos=7.0"}));
        QStringList pantalla;
        for (const auto &[e, v] : NominaScreen::lineasDeducciones(c))
            pantalla << e + QLatin1Char('=') + QString::number(v.pesos(), 'f', 1);
        QCOMPARE(pantalla, (QStringList{"Salud (4%)=0.0", "Pensión (4%)=40.0", "Préstamos=7.0"}));
    }

    void nombres_data()
    {
        QTest::addColumn<QJsonObject>("comprobante");
        QTest::addColumn<QJsonObject>("periodo");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("trabajo");
        const QJsonObject marzo{{QStringLiteral("anio"), 2025}, {QStringLiteral("mes"), 3}};
        // The slug is lowercase, and the accented letters and the space do not survive: "José
        // Muñoz" becomes "jos_mu_oz", followed by year and month. The job name keeps the accents
        // and spells the month out.
        QTest::newRow("tildes y eñe") << QJsonObject{{QStringLiteral("empleado_nombre"), QStringLiteral("José Muñoz")}} << marzo
                                      << "comprobante_nomina_jos_mu_oz_2025_3" << "Comprobante José Muñoz - Marzo 2025";
        // Without a name, the slug falls back to id_empleado 17, while the job name leaves the
        // name blank, which gives two spaces.
        QTest::newRow("sin nombre: el id") << QJsonObject{{QStringLiteral("id_empleado"), 17}} << marzo << "comprobante_nomina_17_2025_3"
                                           << "Comprobante  - Marzo 2025";
        // Without a period, the slug ends at the name and the job name ends in blanks after the
        // dash.
        QTest::newRow("sin período") << QJsonObject{{QStringLiteral("empleado_nombre"), QStringLiteral("Ana")}} << QJsonObject()
                                     << "comprobante_nomina_ana" << "Comprobante Ana -  ";
    }
    void nombres()
    {
        QFETCH(QJsonObject, comprobante);
        QFETCH(QJsonObject, periodo);
        QTEST(ComprobanteNominaPdf::slug(comprobante, periodo), "slug");
        QTEST(ComprobanteNominaPdf::nombreTrabajo(comprobante, periodo), "trabajo");
    }

    // The PDF is one A4 page whose text carries the header, the period and the totals.
    void pdf_data()
    {
        QTest::addColumn<QJsonObject>("sesion");
        QTest::addColumn<QStringList>("esperados");
        QTest::addColumn<QStringList>("ausentes");
        // The business name is upper-cased in the header. NIT and phone get their "NIT:" and
        // "Tel:" prefixes.
        QTest::newRow("negocio completo") << QJsonObject{{QStringLiteral("nombre_negocio"), QStringLiteral("Ferretería Sol")},
                                                         {QStringLiteral("nit"), QStringLiteral("900123456")},
                                                         {QStringLiteral("direccion_negocio"), QStringLiteral("Calle 10 # 4-20")},
                                                         {QStringLiteral("telefono_negocio"), QStringLiteral("3001234567")}}
                                          << QStringList{"FERRETERÍA SOL", "NIT: 900123456", "Calle 10 # 4-20", "Tel: 3001234567"} << QStringList();
        // With an empty session, the NIT and phone lines are left out entirely, labels included.
        QTest::newRow("sin sesión") << QJsonObject() << QStringList{"ORVANE VEL"} << QStringList{"NIT:", "Tel:"};
    }
    void pdf()
    {
        QFETCH(QJsonObject, sesion);
        QFETCH(QStringList, esperados);
        QFETCH(QStringList, ausentes);
        // Earnings 1.750.905 + 249.095 equal the 2.000.000 total. Deductions 70.036,2 × 2 equal
        // 140.072,4. The net 1.859.927,6 must print rounded as "$ 1.859.928".
        QJsonObject c = comprobante({{QStringLiteral("salario"), 1750905}, {QStringLiteral("auxilio_transporte"), 249095}});
        c.insert(QStringLiteral("empleado_nombre"), QStringLiteral("Ana Prueba"));
        c.insert(QStringLiteral("deducciones"), QJsonObject{{QStringLiteral("salud"), 70036.2}, {QStringLiteral("pension"), 70036.2}});
        c.insert(QStringLiteral("total_devengado"), 2000000);
        c.insert(QStringLiteral("total_deducido"), 140072.4);
        c.insert(QStringLiteral("neto_pagar"), 1859927.6);
        c.insert(QStringLiteral("dias"), 30);
        const QJsonObject periodo{{QStringLiteral("anio"), 2026}, {QStringLiteral("mes"), 3}, {QStringLiteral("fecha_inicio"), QStringLiteral("2026-03-01")},
                                  {QStringLiteral("fecha_fin"), QStringLiteral("2026-03-31")}};
        const pdf::Documento doc = ComprobanteNominaPdf::construir(c, periodo, sesion);
        QCOMPARE(doc.paginas().size(), 1);
        // QMarginsF takes left, top, right, bottom: 36 points at the sides and 32 at top and
        // bottom.
        QCOMPARE(doc.paginas().first().formato, pdf::FormatoPagina::a4(QMarginsF(36, 32, 36, 32)));
        const QByteArray bytes = doc.pdf();
        QVERIFY(bytes.startsWith("%PDF"));
        // Kept in the test output folder for review.
        if (const QString salida = qEnvironmentVariable("ORVANE_TEST_OUTPUT"); !salida.isEmpty() && QDir().mkpath(salida)) {
            QFile copia(salida + QStringLiteral("/comprobante_nomina_%1.pdf").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
            if (copia.open(QIODevice::WriteOnly))
                copia.write(bytes);
        }
        // The skip comes after the page, format and header checks, so those still run on machines
        // without the tool.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("c.pdf")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QProcess p;
        // The "-" argument sends the extracted text to standard output, which is read once the
        // process ends within 30 seconds.
        p.start(QStringLiteral("pdftotext"), {f.fileName(), QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        const QString texto = QString::fromUtf8(p.readAllStandardOutput());
        // The row's own strings join the lines every payslip carries. A miss prints the whole
        // extracted text.
        for (const QString &e : esperados + QStringList{"COMPROBANTE DE PAGO DE NÓMINA", "Marzo 2026", "01/03/2026 - 31/03/2026", "total devengados",
                                                        "total deducciones", "NETO A PAGAR", "$ 1.859.928", "No constituye documento de nómina electrónica"})
            QVERIFY2(texto.contains(e), qPrintable(e + QStringLiteral(" missing in:\n") + texto));
        for (const QString &a : ausentes)
            QVERIFY2(!texto.contains(a), qPrintable(a));
    }

    void payload_data()
    {
        QTest::addColumn<QJsonValue>("novedades");
        QTest::addColumn<QJsonObject>("parafiscales");
        QTest::addColumn<QJsonObject>("esperado");
        const QJsonObject ceros{{QStringLiteral("comisiones"), 0}, {QStringLiteral("bonificaciones"), 0}, {QStringLiteral("otros_devengados"), 0}};
        const QJsonObject cerosDed{{QStringLiteral("prestamos"), 0}, {QStringLiteral("otras_deducciones"), 0}, {QStringLiteral("retencion_fuente"), 0}};
        const QJsonObject basico{{QStringLiteral("id_empleado"), 7}, {QStringLiteral("dias"), 30}, {QStringLiteral("devengados_extra"), ceros},
                                 {QStringLiteral("deducciones_extra"), cerosDed}};
        // With no novelties the entry has 30 days and zeroed extras, with no horas and no
        // parafiscales_extra keys.
        QTest::newRow("sin novedades") << QJsonValue() << QJsonObject() << basico;
        QJsonObject truncado = basico;
        truncado.insert(QStringLiteral("dias"), 12);
        // 12.7 days are truncated to 12, not rounded. An empty horas object is left out.
        QTest::newRow("días truncados, horas vacías fuera")
            << QJsonValue(QJsonObject{{QStringLiteral("dias"), 12.7}, {QStringLiteral("horas"), QJsonObject()}}) << QJsonObject() << truncado;
        QJsonObject conTodo = basico;
        conTodo.insert(QStringLiteral("horas"), QJsonObject{{QStringLiteral("HED"), 1.5}});
        QJsonObject com = ceros;
        com.insert(QStringLiteral("comisiones"), 150000);
        conTodo.insert(QStringLiteral("devengados_extra"), com);
        conTodo.insert(QStringLiteral("parafiscales_extra"), QJsonObject{{QStringLiteral("aporta_arl"), false}});
        // The commission lands in devengados_extra. In parafiscales_extra, aporta_arl false is
        // kept and the null aporta_caja is dropped.
        QTest::newRow("horas, comisión y un parafiscal")
            << QJsonValue(QJsonObject{{QStringLiteral("dias"), 30}, {QStringLiteral("horas"), QJsonObject{{QStringLiteral("HED"), 1.5}}},
                                      {QStringLiteral("comisiones"), 150000}})
            << QJsonObject{{QStringLiteral("aporta_arl"), false}, {QStringLiteral("aporta_caja"), QJsonValue()}} << conTodo;
    }
    void payload()
    {
        QFETCH(QJsonValue, novedades);
        QFETCH(QJsonObject, parafiscales);
        // A JSON value that is not an object means no novelties, passed as nullopt.
        const std::optional<QJsonObject> n = novedades.isObject() ? std::optional<QJsonObject>(novedades.toObject()) : std::nullopt;
        QTEST(nomina_modelo::payloadEmpleado(7, n, parafiscales), "esperado");
    }

    void resumen_data()
    {
        QTest::addColumn<QJsonValue>("novedades");
        QTest::addColumn<QString>("texto");
        // Without novelties the summary reads the default 30 days.
        QTest::newRow("ninguna") << QJsonValue() << "30 días";
        QTest::newRow("borrador con comisiones") << QJsonValue(QJsonObject{{QStringLiteral("dias"), 20}, {QStringLiteral("comisiones"), 50000}})
                                                 << "20 días · comisiones";
        // Hours add up, 1.5 + 1 = 2.5, written with a comma. Loans and withholding appear by name,
        // and bonificaciones at 0 is not mentioned.
        QTest::newRow("horas y descuentos")
            << QJsonValue(QJsonObject{{QStringLiteral("horas"), QJsonObject{{QStringLiteral("HED"), 1.5}, {QStringLiteral("RN"), 1}}},
                                      {QStringLiteral("prestamos"), 1}, {QStringLiteral("retencion_fuente"), 2}, {QStringLiteral("bonificaciones"), 0}})
            << "30 días · 2,5 h extra/recargos · préstamo · retención";
    }
    void resumen()
    {
        QFETCH(QJsonValue, novedades);
        QTEST(nomina_liquidacion::resumenNovedades(novedades.isObject() ? std::optional<QJsonObject>(novedades.toObject()) : std::nullopt), "texto");
    }

    void estimado()
    {
        const QJsonObject parametros{{QStringLiteral("horas_mes"), 220},
                                     {QStringLiteral("tipos"), QJsonArray{QJsonObject{{QStringLiteral("tipo"), QStringLiteral("HED")},
                                                                                      {QStringLiteral("porcentaje"), 25},
                                                                                      {QStringLiteral("extra"), true}},
                                                                          QJsonObject{{QStringLiteral("tipo"), QStringLiteral("RDDF")},
                                                                                      {QStringLiteral("porcentaje"), 75},
                                                                                      {QStringLiteral("extra"), false}}}}};
        // 2.200.000 over 220 monthly hours is 10.000 per hour.
        QCOMPARE(nomina_liquidacion::valorHora({{QStringLiteral("salario_base"), 2200000}}, parametros), Dinero::pesos(10000));
        // HED is extra at 25 %, so it pays 1.25 × 10.000 = 12.500. RDDF is not extra, so it pays
        // only its 75 %, 7.500. The total is 2 × 12.500 + 3 × 7.500 = 47.500.
        QCOMPARE(nomina_liquidacion::estimadoHoras(parametros, {{QStringLiteral("HED"), 2}, {QStringLiteral("RDDF"), 3}}, Dinero::pesos(2200000)),
                 Dinero::pesos(2 * 12500 + 3 * 7500));
        // An hour that is not whole cents: each type is the salary times hours × factor over the
        // month's hours, rounded once, as the liquidation stores it (1.300.000 × 1,875 / 230 and
        // 1.300.000 × 0,75 / 230 are 10.597,83 and 4.239,13).
        QJsonObject p230 = parametros;
        p230.insert(QStringLiteral("horas_mes"), 230);
        // 1.300.000 / 230 = 5.652,17 pesos, or 565217 cents.
        QCOMPARE(nomina_liquidacion::valorHora({{QStringLiteral("salario_base"), 1300000}}, p230), Dinero::centavos(565217));
        // Rounding once matters here. The rounded hour times 1.875 gives 5.652,17 × 1,875 =
        // 10.597,82, one cent below the 10.597,83 expected.
        QCOMPARE(nomina_liquidacion::estimadoHoras(p230, {{QStringLiteral("HED"), 1.5}, {QStringLiteral("RDDF"), 1}}, Dinero::pesos(1300000)),
                 Dinero::centavos(1059783 + 423913));
        // Without monthly hours the hour is worth nothing.
        QCOMPARE(nomina_liquidacion::valorHora({{QStringLiteral("salario_base"), 2200000}}, QJsonObject()), Dinero());
        QCOMPARE(nomina_liquidacion::estimadoHoras(QJsonObject(), {{QStringLiteral("HED"), 2}}, Dinero::pesos(2200000)), Dinero());
        // A missing salary and a salary of 0 both count as without salary; 1 does not.
        QVERIFY(nomina_liquidacion::sinSalario({}));
        QVERIFY(nomina_liquidacion::sinSalario({{QStringLiteral("salario_base"), 0}}));
        QVERIFY(!nomina_liquidacion::sinSalario({{QStringLiteral("salario_base"), 1}}));
    }

    void lineaParafiscal_data()
    {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QJsonValue>("periodo");
        QTest::addColumn<QJsonValue>("ficha");
        QTest::addColumn<QString>("texto");
        // The period's value wins over the employee file: true here even though the file says
        // false.
        QTest::newRow("período sí") << "aporta_arl" << QJsonValue(true) << QJsonValue(false) << "Este período: sí aplica";
        QTest::newRow("período no") << "aplica_auxilio_transporte" << QJsonValue(false) << QJsonValue() << "Este período: no aplica";
        // With neither value, transport aid reads automatic with its limit, while other keys read
        // "sí aplica".
        QTest::newRow("auxilio automático") << "aplica_auxilio_transporte" << QJsonValue() << QJsonValue() << "Ficha: automático (≤ 2 SMMLV)";
        QTest::newRow("auxilio forzado sí") << "aplica_auxilio_transporte" << QJsonValue() << QJsonValue(true) << "Ficha: forzado sí";
        QTest::newRow("auxilio forzado no") << "aplica_auxilio_transporte" << QJsonValue() << QJsonValue(false) << "Ficha: forzado no";
        QTest::newRow("ficha sin dato") << "aporta_sena" << QJsonValue() << QJsonValue() << "Ficha: sí aplica";
        QTest::newRow("ficha no") << "aporta_sena" << QJsonValue() << QJsonValue(false) << "Ficha: no aplica";
    }
    void lineaParafiscal()
    {
        QFETCH(QString, clave);
        QFETCH(QJsonValue, periodo);
        QFETCH(QJsonValue, ficha);
        QTEST(nomina_liquidacion::lineaParafiscal(clave, periodo, ficha), "texto");
    }

    void acciones_data()
    {
        QTest::addColumn<QString>("estado");
        QTest::addColumn<bool>("cerrado");
        QTest::addColumn<QString>("insignia");
        QTest::addColumn<QStringList>("extra");
        // Empty and unknown states get no badge and only the two print actions.
        QTest::newRow("sin estado") << "" << true << "" << QStringList();
        QTest::newRow("otro estado") << "desconocido" << true << "" << QStringList();
        QTest::newRow("pendiente en borrador") << "pendiente" << false << "En cola DIAN" << QStringList();
        // Retrying is offered for a pending payslip only once the period is closed. Cancelling an
        // issued one is offered either way.
        QTest::newRow("pendiente cerrado") << "pendiente" << true << "En cola DIAN" << QStringList{"Reintentar emisión"};
        QTest::newRow("rechazada cerrado") << "rechazada" << true << "Rechazada" << QStringList{"Reintentar emisión"};
        QTest::newRow("emitida en borrador") << "emitida" << false << "Emitida DIAN" << QStringList{"Anular ante la DIAN"};
        QTest::newRow("emitida cerrado") << "emitida" << true << "Emitida DIAN" << QStringList{"Anular ante la DIAN"};
        QTest::newRow("anulada") << "anulada" << true << "Anulada DIAN" << QStringList();
    }
    void acciones()
    {
        QFETCH(QString, estado);
        QFETCH(bool, cerrado);
        QFETCH(QStringList, extra);
        const std::optional<Insignia> i = NominaScreen::insigniaDian(estado);
        // A state without a badge compares as an empty string.
        QTEST(i ? i->texto : QString(), "insignia");
        QCOMPARE(NominaScreen::accionesComprobante(estado, cerrado), QStringList({QStringLiteral("Imprimir"), QStringLiteral("Exportar PDF")}) + extra);
    }

    void resumenPeriodo()
    {
        // 185992760 cents are 1.859.927,60 pesos, shown rounded as $ 1.859.928. One takes the
        // singular "empleado", and zero the plural.
        QCOMPARE(NominaScreen::resumenPeriodo(1, Dinero::centavos(185992760)), QStringLiteral("1 empleado · Neto $ 1.859.928"));
        QCOMPARE(NominaScreen::resumenPeriodo(0, Dinero()), QStringLiteral("0 empleados · Neto $ 0"));
    }

    // The DIAN operations trust the body's `ok` alone, whatever the status.
    void respuestaDian_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<QByteArray>("tipo");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("emitida") << 200 << QByteArray(R"({"ok":true,"resultado":{"mensaje":"Validado"},"comprobante":{}})") << QByteArray("application/json")
                                 << true << "Validado";
        QTest::newRow("ok sin resultado") << 200 << QByteArray(R"({"ok":true})") << QByteArray("application/json") << true << "";
        // A 200 status with ok false is a failure that carries the body's error as the message.
        QTest::newRow("200 con ok falso") << 200 << QByteArray(R"({"ok":false,"error":"Rechazado"})") << QByteArray("application/json") << false
                                          << "Rechazado";
        // A 422 with ok false and no text gives a failure with no mensaje key at all.
        QTest::newRow("rechazo sin texto") << 422 << QByteArray(R"({"ok":false})") << QByteArray("application/json") << false << "";
        // A non-JSON page and a JSON array both become a failure whose message starts with "Error
        // de conexión: ".
        QTest::newRow("página de un proxy") << 502 << QByteArray("<html>Bad gateway</html>") << QByteArray("text/html") << false << "Error de conexión: ";
        QTest::newRow("no es un objeto") << 200 << QByteArray("[1]") << QByteArray("application/json") << false << "Error de conexión: ";
    }
    void respuestaDian()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(QByteArray, tipo);
        QFETCH(QString, mensaje);
        const ResultadoServicio r = NominaService::resultadoDian(respuesta(status, cuerpo, tipo));
        QTEST(r.exito(), "ok");
        const QString texto = r.valor(QStringLiteral("mensaje")).toString();
        // An empty expected message means the key must be absent. Otherwise only the prefix is
        // checked, so detail may follow it.
        QVERIFY2(mensaje.isEmpty() ? !r.contiene(QStringLiteral("mensaje")) : texto.startsWith(mensaje), qPrintable(texto));
    }
};

// QTEST_MAIN provides the application object and runs each private slot, with its _data table
// where there is one.
QTEST_MAIN(TstNominaReglas)
#include "tst_nomina_reglas.moc"
