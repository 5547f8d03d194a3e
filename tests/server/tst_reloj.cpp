// The business clock on a host in UTC: with the server's clock set to 2026-01-01 04:59 UTC a
// Colombian business is still on 2025-12-31 (record times, the year of the tax tables, the
// month a register close belongs to); two minutes later its day turns, the shift forgotten
// open closes at that midnight and December's close is due. A business in another zone turns
// its day at its own midnight. Runs on SQLite, and again on PostgreSQL when available.
#include "suite_servidor.h"
#include "core/base_datos.h"
#include "core/servicios.h"

#include <QJsonArray>
#include <QtTest>
#include <ctime>

class PruebaReloj : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    Reloj &reloj() { return srv_->servidor().servicios().reloj; }
    // A fresh access token at the server's clock.
    QString entrar(const NegocioPrueba &n)
    {
        return http_->post(QStringLiteral("/auth/login"), {{QStringLiteral("username"), n.username}, {QStringLiteral("password"), n.password}})
            .json.value(QStringLiteral("access_token")).toString();
    }
    QJsonObject abrirCaja(const QString &token)
    {
        const RespuestaHttp r = http_->post(QStringLiteral("/api/caja/abrir"), {{QStringLiteral("base_inicial"), 50000}}, token);
        return r.status == 201 ? r.json.value(QStringLiteral("caja")).toObject() : QJsonObject{{QStringLiteral("status"), r.status}};
    }

private slots:
    void initTestCase()
    {
        iniciar();
        reloj().fijar(QDateTime(QDate(2025, 12, 20), QTime(15, 0), Qt::UTC));
        a_ = registrarNegocio(*http_, QStringLiteral("reloja"));
        QVERIFY(a_.idNegocio > 0);
    }
    void cleanupTestCase() { reloj().soltar(); }

    void diaDelNegocio()
    {
        reloj().fijar(QDateTime(QDate(2026, 1, 1), QTime(4, 59), Qt::UTC));
        const QString t = entrar(a_);
        const QJsonObject caja = abrirCaja(t);
        QCOMPARE(caja.value(QStringLiteral("fecha_apertura")).toString(), QStringLiteral("2025-12-31T23:59:00"));
        // The tax tables of the business's year.
        const QJsonObject ret = http_->get(QStringLiteral("/api/config/retenciones"), t).json;
        QCOMPARE(ret.value(QStringLiteral("anio")).toInt(), 2025);
        QCOMPARE(ret.value(QStringLiteral("uvt")).toInteger(), 49799);
        // December is still the business's current month: no close is due, none may be made.
        const QString base = QStringLiteral("/api/caja/%1").arg(a_.idNegocio);
        QVERIFY(http_->get(base + QStringLiteral("/mes-pendiente"), t).json.value(QStringLiteral("pendiente")).isNull());
        QCOMPARE(http_->get(base + QStringLiteral("/cierre-mensual/preview?anio=2025&mes=12"), t)
                     .json.value(QStringLiteral("meta")).toObject().value(QStringLiteral("mes_terminado")).toBool(), false);

        // 00:01 in Bogotá: the forgotten shift closes at the midnight that passed, December is due.
        reloj().avanzar(120);
        const QString t2 = entrar(a_);
        QVERIFY(http_->get(base + QStringLiteral("/actual"), t2).json.value(QStringLiteral("caja")).isNull());
        const auto cerrada = srv_->db().fila(QStringLiteral("SELECT estado, cierre_automatico, fecha_cierre FROM caja_sesiones WHERE id_caja_sesion = :s"),
                                             {{":s", caja.value(QStringLiteral("id_caja_sesion")).toInteger()}});
        QCOMPARE(cerrada->value(QStringLiteral("estado")).toString(), QStringLiteral("cerrada"));
        QCOMPARE(cerrada->value(QStringLiteral("fecha_cierre")).toString(), QStringLiteral("2025-12-31T23:59:59"));
        const QJsonObject pendiente = http_->get(base + QStringLiteral("/mes-pendiente"), t2).json.value(QStringLiteral("pendiente")).toObject();
        QCOMPARE(pendiente.value(QStringLiteral("anio")).toInt(), 2025);
        QCOMPARE(pendiente.value(QStringLiteral("mes")).toInt(), 12);
        QCOMPARE(abrirCaja(t2).value(QStringLiteral("status")).toInt(), 409);
        QCOMPARE(http_->get(QStringLiteral("/api/config/retenciones"), t2).json.value(QStringLiteral("anio")).toInt(), 2026);
    }

    // The zone is a setting of each business; an unknown zone is refused.
    void zonaDeOtroNegocio()
    {
        reloj().fijar(QDateTime(QDate(2026, 1, 1), QTime(4, 59), Qt::UTC));
        const NegocioPrueba b = registrarNegocio(*http_, QStringLiteral("relojb"));
        const QString t = entrar(b);
        const QString config = QStringLiteral("/api/negocio/%1/config").arg(b.idNegocio);
        QCOMPARE(http_->get(config, t).json.value(QStringLiteral("zona_horaria")).toString(), QStringLiteral("America/Bogota"));
        QCOMPARE(http_->put(config, {{QStringLiteral("zona_horaria"), QStringLiteral("Marte/Olimpo")}}, t).status, 400);
        QCOMPARE(http_->put(config, {{QStringLiteral("zona_horaria"), QStringLiteral("Europe/Madrid")}}, t).status, 200);
        QCOMPARE(abrirCaja(t).value(QStringLiteral("fecha_apertura")).toString(), QStringLiteral("2026-01-01T05:59:00"));
    }
};

int main(int argc, char **argv)
{
    // A host whose own clock runs in UTC: nothing may follow it.
    qputenv("TZ", "UTC");
    tzset();
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaReloj>(argc, argv);
}

#include "tst_reloj.moc"
