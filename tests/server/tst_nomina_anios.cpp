// The payroll figures of a year given by the server's settings (--nomina-anio,
// ORVANE_NOMINA_ANIOS, the settings file's [nomina] section): a server started with them on a
// database in use writes new years and corrects unused ones, keeps a year whose periods were
// closed, and refuses to start with a malformed value; the parameters endpoint answers what was
// kept. Runs on SQLite, and on PostgreSQL when available.
#include "core/configuracion.h"
#include "modulos/registro.h"
#include "suite_servidor.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A year's figures as the parameters endpoint should give them; no minimum wage: the year cannot
// be liquidated.
struct Cifras {
    int anio = 0;
    QString smmlv;
    QString auxilio;
};
using ListaCifras = QList<Cifras>;

// The sign-up's seeded figures of the years the fixture uses.
const Cifras k2024{2024, QStringLiteral("1300000"), QStringLiteral("162000")};
const Cifras k2025{2025, QStringLiteral("1423500"), QStringLiteral("200000")};
const Cifras k2026{2026, QStringLiteral("1750905"), QStringLiteral("249095")};
Cifras sinCifras(int anio) { return {anio, {}, {}}; }

// Cents of an amount: a JSON number in pesos or a text; -1 when it is not one.
qint64 centavos(const QJsonValue &v)
{
    return Dinero::desdeJson(v).value_or(Dinero::centavos(-1)).centavos();
}

QString textoCifras(const QList<CifrasNominaAnio> &l)
{
    QStringList r;
    for (const CifrasNominaAnio &c : l)
        r.append(c.texto());
    return r.join(QLatin1Char(';'));
}
}
Q_DECLARE_METATYPE(ListaCifras)

class PruebaNominaAnios : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    RespuestaHttp parametros(int anio)
    {
        return http_->get(QStringLiteral("/api/nomina/%1/parametros?anio=%2&mes=1").arg(a_.idNegocio).arg(anio), a_.access);
    }
    // Liquidates one month for the fixture's employee; `cerrar` closes it too.
    void liquidarMes(int anio, int mes, bool cerrar)
    {
        const QJsonObject empleado{{QStringLiteral("id_empleado"), empleado_}, {QStringLiteral("dias"), 30}};
        const RespuestaHttp r = http_->post(QStringLiteral("/api/nomina/%1/liquidar").arg(a_.idNegocio),
                                            {{QStringLiteral("anio"), anio}, {QStringLiteral("mes"), mes},
                                             {QStringLiteral("dias_default"), 30}, {QStringLiteral("empleados"), QJsonArray{empleado}}},
                                            a_.access);
        QVERIFY2(r.status == 200, r.cuerpo.constData());
        if (!cerrar)
            return;
        const qint64 id = r.json.value(QStringLiteral("periodo")).toObject().value(QStringLiteral("id_periodo")).toInteger();
        QCOMPARE(http_->put(QStringLiteral("/api/nomina/periodo/%1/cerrar").arg(id), {}, a_.access).status, 200);
    }

    qint64 empleado_ = 0;
    QTemporaryDir carpeta_;

private slots:
    // One business whose January 2026 is closed and whose June 2025 is a draft; 2024 has no
    // periods.
    void initTestCase()
    {
        iniciar({{QStringLiteral("nomanios")}});
        const RespuestaHttp r = http_->post(QStringLiteral("/api/empleados"),
                                            {{QStringLiteral("nombres"), QStringLiteral("Ana")},
                                             {QStringLiteral("apellidos"), QStringLiteral("Prueba")},
                                             {QStringLiteral("tipo_documento"), QStringLiteral("CC")},
                                             {QStringLiteral("numero_documento"), QStringLiteral("53001")},
                                             {QStringLiteral("cargo"), QStringLiteral("Vendedora")},
                                             {QStringLiteral("salario_base"), 1750905},
                                             {QStringLiteral("estado_laboral"), QStringLiteral("activo")}},
                                            a_.access);
        QCOMPARE(r.status, 201);
        empleado_ = r.json.value(QStringLiteral("id_empleado")).toInteger();
        liquidarMes(2026, 1, true);
        liquidarMes(2025, 6, false);
    }

    void alIniciar_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("error");          // what the refusal to start says; empty: it starts
        QTest::addColumn<QString>("aviso");          // a warning the start logs; empty: none
        QTest::addColumn<ListaCifras>("esperadas");
        const auto anio = [](const QString &v) { return QStringList{QStringLiteral("--nomina-anio"), v}; };

        QTest::newRow("año nuevo") << anio("2027:1750905:249095") << "" << ""
                                   << ListaCifras{{2027, "1750905", "249095"}, sinCifras(2028)};
        QTest::newRow("varios años, con centavos") << (anio("2028:1800000.5:260000.25") << "--nomina-anio=2029:1900000.00:270000")
                                                   << "" << "" << ListaCifras{{2028, "1800000.50", "260000.25"}, {2029, "1900000", "270000"}};
        QTest::newRow("corrige un año sin períodos") << anio("2024:1310000:165000") << "" << "" << ListaCifras{{2024, "1310000", "165000"}};
        QTest::newRow("corrige un año con un borrador") << anio("2025:1450000:205000") << ""
                                                        << "cifras de 2025 corregidas de 2025:1423500:200000 a 2025:1450000:205000; 1 borrador"
                                                        << ListaCifras{{2025, "1450000", "205000"}};
        QTest::newRow("año con un período cerrado: se conserva")
            << anio("2026:1800000:250000") << "" << "las cifras de 2026 no se cambian a 2026:1800000:250000: 1 período"
            << ListaCifras{k2026};
        QTest::newRow("año con un período cerrado, mismas cifras") << anio("2026:1750905.00:249095") << "" << "" << ListaCifras{k2026};
        QTest::newRow("año cerrado junto a uno nuevo") << (anio("2026:1:0.5") << anio("2030:2000000:280000")) << ""
                                                       << "las cifras de 2026 no se cambian" << ListaCifras{k2026, {2030, "2000000", "280000"}};

        // Refusals: nothing is written, not even the sound years beside the malformed one.
        const ListaCifras nada{sinCifras(2031), sinCifras(2032), k2024};
        QTest::newRow("puntos de miles") << anio("2031:1.750.905:249095") << "el salario mínimo «1.750.905» no es un monto en pesos" << "" << nada;
        QTest::newRow("coma decimal") << anio("2031:1750905,50:249095") << "«1750905,50» no es un monto en pesos" << "" << nada;
        QTest::newRow("negativo") << anio("2031:1750905:-249095") << "el auxilio de transporte «-249095» no es un monto en pesos" << "" << nada;
        QTest::newRow("fracción de centavo") << anio("2031:1750905.505:249095") << "«1750905.505» tiene fracciones de centavo" << "" << nada;
        QTest::newRow("cero") << anio("2031:1750905:0.00") << "el auxilio de transporte debe ser mayor que cero" << "" << nada;
        QTest::newRow("demasiado grande") << anio("2031:99999999999999999:249095") << "es demasiado grande" << "" << nada;
        QTest::newRow("falta el auxilio") << anio("2031:1750905") << "lleva tres partes" << "" << nada;
        QTest::newRow("año fuera de rango") << anio("1999:1750905:249095") << "el año «1999» no es un año entre 2000 y 2100" << "" << nada;
        QTest::newRow("auxilio igual al mínimo") << anio("2031:1750905:1750905")
                                                 << "el auxilio de transporte (1750905) debe ser menor que el salario mínimo (1750905)" << "" << nada;
        QTest::newRow("auxilio mayor que el mínimo") << anio("2031:249095:1750905.5")
                                                     << "el auxilio de transporte (1750905.50) debe ser menor que el salario mínimo (249095)" << ""
                                                     << nada;
        QTest::newRow("año repetido") << (anio("2031:1750905:249095") << anio("2031:1750905:249096")) << "el año 2031 viene más de una vez" << ""
                                      << nada;
        QTest::newRow("uno sano y uno malo") << (anio("2032:2000000:300000") << anio("2024:1310000:x")) << "«x» no es un monto en pesos" << ""
                                             << nada;
        QTest::newRow("sin valor") << QStringList{QStringLiteral("--nomina-anio")} << "--nomina-anio no trae valor" << "" << nada;
    }
    // A second server started on the same database with the setting, as an operator would; the
    // first one's endpoint answers afterwards.
    void alIniciar()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, error);
        QFETCH(QString, aviso);
        QFETCH(ListaCifras, esperadas);
        // The corrected years go back to their seeded figures, so every row starts from the same table.
        for (const Cifras &c : {k2024, k2025})
            srv_->db().ejecutar(QStringLiteral("UPDATE nomina_parametros SET valor_smmlv = :s, valor_auxilio_transporte = :t WHERE anio = :a"),
                                {{":s", centavos(c.smmlv)}, {":t", centavos(c.auxilio)}, {":a", c.anio}});

        QString motivo;
        const Configuracion config = Configuracion::desdeEntorno(
            QStringList{QStringLiteral("orvane-server"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--database"),
                        srv_->urlBaseDatos(), QStringLiteral("--data-dir"), carpeta_.path()}
                + argumentos,
            &motivo);
        if (!error.isEmpty()) {
            QVERIFY2(motivo.startsWith(QStringLiteral("--nomina-anio")), qPrintable(motivo));
            QVERIFY2(motivo.contains(error), qPrintable(motivo));
            QVERIFY2(motivo.contains(QStringLiteral("por ejemplo 2027:1750905:249095")), qPrintable(motivo));
        } else {
            QVERIFY2(motivo.isEmpty(), qPrintable(motivo));
            if (!aviso.isEmpty())
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(aviso)));
            else
                QTest::failOnWarning(QRegularExpression(QStringLiteral("^Nómina")));
            ServidorOrvane otro(config, modulosDelServidor());
            QString fallo;
            QVERIFY2(otro.iniciar(&fallo) != 0, qPrintable(fallo));
        }

        for (const Cifras &c : esperadas) {
            const RespuestaHttp r = parametros(c.anio);
            QCOMPARE(r.status, 200);
            QCOMPARE(r.json.value(QStringLiteral("disponible")), QJsonValue(!c.smmlv.isEmpty()));
            if (c.smmlv.isEmpty()) {
                // The payroll screen shows this text as it comes.
                QCOMPARE(r.json.value(QStringLiteral("mensaje")).toString(),
                         QStringLiteral("Aún no están el salario mínimo y el auxilio de transporte de %1: ese año no se puede liquidar todavía.").arg(c.anio));
                continue;
            }
            QCOMPARE(centavos(r.json.value(QStringLiteral("smmlv"))), centavos(c.smmlv));
            QCOMPARE(centavos(r.json.value(QStringLiteral("auxilio_transporte"))), centavos(c.auxilio));
        }
    }

    // Where the setting is read: the command line before the environment, the environment
    // before the settings file.
    void fuentes_data()
    {
        QTest::addColumn<QString>("linea");      // the value of --nomina-anio, or none
        QTest::addColumn<QString>("entorno");    // ORVANE_NOMINA_ANIOS, or unset
        QTest::addColumn<QString>("archivo");    // lines of the settings file's [nomina] section
        QTest::addColumn<QString>("leido");      // the years read, as the settings write them, or the refusal's start
        QTest::newRow("línea de órdenes primero") << "2027:1750905:249095" << "2027:2:1" << "2027 = 3:1" << "2027:1750905:249095";
        QTest::newRow("entorno antes que el archivo") << "" << " 2027:1800000:250000 ; 2028:1900000.5:260000;" << "2027 = 3:1"
                                                      << "2027:1800000:250000;2028:1900000.50:260000";
        QTest::newRow("archivo") << "" << "" << "2027 = 1750905:249095\n2028 = 1800000.10:250000" << "2027:1750905:249095;2028:1800000.10:250000";
        QTest::newRow("entorno mal escrito") << "" << "2027:1750905" << "2027 = 1750905:249095" << "ORVANE_NOMINA_ANIOS «2027:1750905»: lleva tres partes";
        QTest::newRow("coma decimal en el archivo") << "" << "" << "2027 = 1750905,50:249095"
                                                    << "orvane-server.ini [nomina] «2027:1750905,50:249095»: el salario mínimo «1750905,50»";
        QTest::newRow("sin ajuste") << "" << "" << "" << "";
    }
    void fuentes()
    {
        QFETCH(QString, linea);
        QFETCH(QString, entorno);
        QFETCH(QString, archivo);
        QFETCH(QString, leido);
        QTemporaryDir carpeta;
        QFile ini(carpeta.filePath(QStringLiteral("orvane-server.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[nomina]\n" + archivo.toUtf8() + "\n");
        ini.close();
        QStringList args{QStringLiteral("orvane-server"), QStringLiteral("--data-dir"), carpeta.path()};
        if (!linea.isEmpty())
            args << QStringLiteral("--nomina-anio") << linea;
        if (entorno.isEmpty())
            qunsetenv("ORVANE_NOMINA_ANIOS");
        else
            qputenv("ORVANE_NOMINA_ANIOS", entorno.toUtf8());
        QString error;
        const Configuracion c = Configuracion::desdeEntorno(args, &error);
        qunsetenv("ORVANE_NOMINA_ANIOS");
        QCOMPARE(error.isEmpty() ? textoCifras(c.nominaAnios) : error.left(leido.size()), leido);
    }

    // The program itself: a malformed value in the environment keeps it from starting, with the
    // reason; a sound one is written before it listens.
    void programa()
    {
        QTemporaryDir carpeta;
        ServidorHijo hijo;
        QVERIFY(!hijo.iniciar(srv_->urlBaseDatos(), carpeta.path(), {QStringLiteral("ORVANE_NOMINA_ANIOS=2033:1750905:1750905")}));
        QVERIFY2(hijo.salida().contains(QStringLiteral("ORVANE_NOMINA_ANIOS «2033:1750905:1750905»: el auxilio de transporte")),
                 qPrintable(hijo.salida()));
        QCOMPARE(parametros(2033).json.value(QStringLiteral("disponible")), QJsonValue(false));

        QVERIFY2(hijo.iniciar(srv_->urlBaseDatos(), carpeta.path(), {QStringLiteral("ORVANE_NOMINA_ANIOS=2033:1850000:260000.50")}),
                 qPrintable(hijo.salida()));
        ClienteHttp otro(hijo.url());
        const RespuestaHttp r = otro.get(QStringLiteral("/api/nomina/%1/parametros?anio=2033&mes=1").arg(a_.idNegocio), a_.access);
        QCOMPARE(r.json.value(QStringLiteral("disponible")), QJsonValue(true));
        QCOMPARE(centavos(r.json.value(QStringLiteral("auxilio_transporte"))), 26000050LL);
        // The payroll can be liquidated for that year now.
        liquidarMes(2033, 1, false);
    }

    // A draft liquidated before its year's figures were corrected keeps its amounts and is not
    // closed with them: closing refuses, naming both figures, until the month is liquidated again;
    // then it closes with the figures in force. The same figures written again change nothing.
    void cierreTrasCorregirCifras_data()
    {
        QTest::addColumn<int>("anio");
        QTest::addColumn<QString>("liquidada");   // the year's figures when the draft is liquidated
        QTest::addColumn<QString>("corregida");   // and when it is closed
        QTest::addColumn<QString>("rechazo");     // what the refusal says; empty: it closes at once
        QTest::newRow("salario mínimo corregido") << 2034 << "1750905:249095" << "1800000:249095"
                                                  << "se liquidó con un salario mínimo de $ 1.750.905 y un auxilio de transporte de $ 249.095, "
                                                     "pero las cifras de 2034 ahora son $ 1.800.000 y $ 249.095";
        QTest::newRow("auxilio corregido") << 2035 << "1750905:249095" << "1750905:262000.50" << "ahora son $ 1.750.905 y $ 262.000,50";
        QTest::newRow("las mismas cifras") << 2036 << "1750905:249095" << "1750905.00:249095" << "";
    }
    void cierreTrasCorregirCifras()
    {
        QFETCH(int, anio);
        QFETCH(QString, liquidada);
        QFETCH(QString, corregida);
        QFETCH(QString, rechazo);
        // A server started on the same database with the year's figures, as an operator would.
        const auto arrancar = [&](const QString &cifras) {
            QString motivo;
            const Configuracion config = Configuracion::desdeEntorno(
                {QStringLiteral("orvane-server"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--database"),
                 srv_->urlBaseDatos(), QStringLiteral("--data-dir"), carpeta_.path(), QStringLiteral("--nomina-anio"),
                 QStringLiteral("%1:%2").arg(anio).arg(cifras)},
                &motivo);
            QVERIFY2(motivo.isEmpty(), qPrintable(motivo));
            ServidorOrvane otro(config, modulosDelServidor());
            QString fallo;
            QVERIFY2(otro.iniciar(&fallo) != 0, qPrintable(fallo));
        };
        const auto liquidar = [&] {
            const RespuestaHttp r = http_->post(QStringLiteral("/api/nomina/%1/liquidar").arg(a_.idNegocio),
                                                {{QStringLiteral("anio"), anio}, {QStringLiteral("mes"), 3}, {QStringLiteral("dias_default"), 30},
                                                 {QStringLiteral("empleados"), QJsonArray{QJsonObject{{QStringLiteral("id_empleado"), empleado_}}}}},
                                                a_.access);
            return r.status == 200 ? r.json.value(QStringLiteral("periodo")).toObject().value(QStringLiteral("id_periodo")).toInteger() : 0;
        };
        const auto cerrar = [&](qint64 id) { return http_->put(QStringLiteral("/api/nomina/periodo/%1/cerrar").arg(id), {}, a_.access); };

        arrancar(liquidada);
        const qint64 id = liquidar();
        QVERIFY(id > 0);
        if (!rechazo.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cifras de %1 corregidas .*1 borrador").arg(anio)));
        arrancar(corregida);
        if (!rechazo.isEmpty()) {
            const RespuestaHttp r = cerrar(id);
            QCOMPARE(r.status, 409);
            QVERIFY2(mensajeDe(r).contains(rechazo), qPrintable(mensajeDe(r)));
            QVERIFY2(mensajeDe(r).endsWith(QStringLiteral(". Vuelve a liquidarla con «Liquidar nómina» para cerrarla.")),
                     qPrintable(mensajeDe(r)));
            QCOMPARE(http_->get(QStringLiteral("/api/nomina/periodo/%1").arg(id), a_.access).json.value(QStringLiteral("estado")).toString(),
                     QStringLiteral("borrador"));
            QCOMPARE(liquidar(), id);
        }
        QCOMPARE(cerrar(id).status, 200);
        // The payslip pays the allowance in force.
        const QJsonObject periodo = http_->get(QStringLiteral("/api/nomina/periodo/%1").arg(id), a_.access).json;
        QCOMPARE(periodo.value(QStringLiteral("estado")).toString(), QStringLiteral("liquidada"));
        const QJsonObject devengados =
            periodo.value(QStringLiteral("comprobantes")).toArray().first().toObject().value(QStringLiteral("devengados")).toObject();
        QCOMPARE(centavos(devengados.value(QStringLiteral("auxilio_transporte"))), centavos(corregida.section(QLatin1Char(':'), 1)));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaNominaAnios>(argc, argv);
}

#include "tst_nomina_anios.moc"
