// The accounting accounts mapping over real HTTP: the standard accounts, a business's own
// accounts over them, blanks back to the standard, refusals that write nothing, rights,
// isolation and audit. Runs on SQLite, and again on PostgreSQL when available.
#include "suite_servidor.h"
#include "core/base_datos.h"
#include "modulos/contabilidad.h"

#include <QJsonArray>
#include <QtTest>

// Exercises the route that maps a business's accounting concepts to accounts, over HTTP and
// straight against the database through contabilidad::cuentaDe, so each test checks both the
// answer and what was stored. initTestCase starts the suite once with two businesses, and every
// test shares that server and those businesses, so what one test writes for a_ is still there in
// the tests after it. guardarYVolver puts a_ back on the standard CAJA account before it ends.
// rechazos then expects the standard IVA code, which holds only because no earlier test changes
// IVA.
class PruebaContabilidad : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // The business in the path, not the token, picks whose accounts are read, so a_'s path with
    // b_'s token checks isolation.
    QString ruta(const NegocioPrueba &n) const { return QStringLiteral("/api/contabilidad/%1/cuentas").arg(n.idNegocio); }
    // Empty strings stand for a blank field; an entry with both fields blank asks for the standard
    // account.
    static QJsonObject cuenta(const QString &codigo, const QString &nombre)
    {
        return {{QStringLiteral("codigo"), codigo}, {QStringLiteral("nombre"), nombre}};
    }

private slots:
    void initTestCase()
    {
        // Two businesses, so one can try to reach the other's accounts.
        iniciar({{QStringLiteral("conta")}, {QStringLiteral("contb")}});
    }

    void estandar()
    {
        const RespuestaHttp r = http_->get(ruta(a_), a_.access);
        QCOMPARE(r.status, 200);
        const QJsonArray conceptos = r.json.value(QStringLiteral("conceptos")).toArray();
        // The list of concepts has a fixed order: 19 entries from CAJA to CXP_GASTOS.
        QCOMPARE(conceptos.size(), 19);
        QCOMPARE(conceptos.first().toString(), QStringLiteral("CAJA"));
        QCOMPARE(conceptos.last().toString(), QStringLiteral("CXP_GASTOS"));
        const QJsonObject caja = r.json.value(QStringLiteral("cuentas")).toObject().value(QStringLiteral("CAJA")).toObject();
        QCOMPARE(caja.value(QStringLiteral("codigo")).toString(), QStringLiteral("110505"));
        QCOMPARE(caja.value(QStringLiteral("por_defecto")), QJsonValue(true));
        // With no account of its own, the business gets the standard code.
        QCOMPARE(contabilidad::cuentaDe(srv_->db(), a_.idNegocio, QStringLiteral("IVA")).codigo, QStringLiteral("2408"));
    }

    void guardarYVolver()
    {
        // The padded values come back trimmed, and BANCOS with both fields blank is accepted in
        // the same request.
        QJsonObject cuentas{{QStringLiteral("CAJA"), cuenta(QStringLiteral(" 110510 "), QStringLiteral(" Caja menor "))},
                            {QStringLiteral("BANCOS"), cuenta(QString(), QString())}};
        RespuestaHttp r = http_->put(ruta(a_), {{QStringLiteral("cuentas"), cuentas}}, a_.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("success")), QJsonValue(true));
        QJsonObject caja = r.json.value(QStringLiteral("cuentas")).toObject().value(QStringLiteral("CAJA")).toObject();
        QCOMPARE(caja.value(QStringLiteral("codigo")).toString(), QStringLiteral("110510"));
        QCOMPARE(caja.value(QStringLiteral("nombre")).toString(), QStringLiteral("Caja menor"));
        QCOMPARE(caja.value(QStringLiteral("por_defecto")), QJsonValue(false));
        QCOMPARE(contabilidad::cuentaDe(srv_->db(), a_.idNegocio, QStringLiteral("CAJA")).codigo, QStringLiteral("110510"));
        // Another business keeps the standard account and cannot read or write this one.
        QCOMPARE(contabilidad::cuentaDe(srv_->db(), b_.idNegocio, QStringLiteral("CAJA")).codigo, QStringLiteral("110505"));
        // Reading and writing another business's accounts are both refused with 403, and the
        // refused PUT leaves a_'s accounts as they were.
        QCOMPARE(http_->get(ruta(a_), b_.access).status, 403);
        QCOMPARE(http_->put(ruta(a_), {{QStringLiteral("cuentas"), cuentas}}, b_.access).status, 403);

        // Both blank: back to the standard account.
        r = http_->put(ruta(a_), {{QStringLiteral("cuentas"), QJsonObject{{QStringLiteral("CAJA"), cuenta(QString(), QString())}}}}, a_.access);
        // Blanking both fields drops the business's own account, so CAJA shows the standard code
        // and is marked as default again.
        QCOMPARE(r.status, 200);
        caja = r.json.value(QStringLiteral("cuentas")).toObject().value(QStringLiteral("CAJA")).toObject();
        QCOMPARE(caja.value(QStringLiteral("codigo")).toString(), QStringLiteral("110505"));
        QCOMPARE(caja.value(QStringLiteral("por_defecto")), QJsonValue(true));
        // Two audit rows for a_, one for each accepted PUT; the two requests refused with 403 add
        // none.
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE entidad = 'CUENTAS_CONTABLES' AND id_negocio = :n"),
                                  {{":n", a_.idNegocio}}).toLongLong(),
                 2);
    }

    void rechazos_data()
    {
        QTest::addColumn<QJsonObject>("cuerpo");
        QTest::addColumn<int>("status");
        const QJsonObject buena{{QStringLiteral("IVA"), cuenta(QStringLiteral("240801"), QStringLiteral("IVA generado"))}};
        // Each case is the valid IVA entry plus one more key, so a refused request also shows that
        // its valid entry was not saved.
        const auto con = [&buena](const QString &k, const QJsonValue &v) {
            QJsonObject o = buena;
            o.insert(k, v);
            return QJsonObject{{QStringLiteral("cuentas"), o}};
        };
        // A missing or malformed shape is refused with 400, and a well-formed entry with bad
        // content with 422.
        QTest::newRow("sin cuentas") << QJsonObject{} << 400;
        QTest::newRow("concepto desconocido") << con(QStringLiteral("OTRA"), cuenta(QStringLiteral("1"), QStringLiteral("x"))) << 422;
        QTest::newRow("codigo con letras") << con(QStringLiteral("CAJA"), cuenta(QStringLiteral("11A5"), QStringLiteral("Caja"))) << 422;
        QTest::newRow("sin nombre") << con(QStringLiteral("CAJA"), cuenta(QStringLiteral("1105"), QString())) << 422;
        QTest::newRow("sin codigo") << con(QStringLiteral("CAJA"), cuenta(QString(), QStringLiteral("Caja"))) << 422;
        QTest::newRow("no es objeto") << con(QStringLiteral("CAJA"), QStringLiteral("1105")) << 400;
    }

    void rechazos()
    {
        QFETCH(QJsonObject, cuerpo);
        QFETCH(int, status);
        const RespuestaHttp r = http_->put(ruta(a_), cuerpo, a_.access);
        QCOMPARE(r.status, status);
        // Every refusal carries a message to show the user.
        QVERIFY(!r.json.value(QStringLiteral("mensaje")).toString().isEmpty());
        // Nothing of a refused request is written, also the valid entries beside the wrong one.
        QCOMPARE(contabilidad::cuentaDe(srv_->db(), a_.idNegocio, QStringLiteral("IVA")).codigo, QStringLiteral("2408"));
    }

    void derechos()
    {
        // Rights to view reports are enough to read the mapping, but not to change it.
        const NegocioPrueba lector = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("lector_conta"), QStringLiteral("Lector"),
                                                        {{QStringLiteral("REPORTES"), QJsonArray{QStringLiteral("ver")}}});
        QCOMPARE(http_->get(ruta(a_), lector.access).status, 200);
        QCOMPARE(http_->put(ruta(a_), {{QStringLiteral("cuentas"), QJsonObject{}}}, lector.access).status, 403);
        const NegocioPrueba cajero = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("cajero_conta"), QStringLiteral("Cajero"),
                                                        {{QStringLiteral("VENTAS"), QJsonArray{QStringLiteral("ver")}}});
        // Sales rights alone do not let the user read the mapping.
        QCOMPARE(http_->get(ruta(a_), cajero.access).status, 403);
    }
};

int main(int argc, char **argv)
{
    // The application object exists before any engine's run begins, and all the runs share it.
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaContabilidad>(argc, argv);
}

#include "tst_contabilidad.moc"
