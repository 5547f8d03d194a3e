// The numbering service: a number is taken inside the caller's transaction (a rolled-back request
// gives it back, so series have no gaps), series are per business and per name, and two server
// processes sharing one database, serving requests at the same time, hand out consecutive numbers
// with no repeats. Runs on SQLite, and again on PostgreSQL when available.
#include "suite_servidor.h"
#include "core/base_datos.h"
#include "core/errores.h"
#include "core/numeracion.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

class PruebaNumeracion : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    qint64 tomar(qint64 negocio, const QString &serie, bool confirmar = true)
    {
        BaseDatos &db = srv_->db();
        db.comenzar();
        const qint64 n = numeracion::siguiente(db, negocio, serie);
        if (confirmar)
            db.confirmar();
        else
            db.revertir();
        return n;
    }

private slots:
    void initTestCase()
    {
        iniciar({{QStringLiteral("numa")}, {QStringLiteral("numb")}});
    }

    void sinHuecosNiMezclas()
    {
        QCOMPARE(tomar(a_.idNegocio, QStringLiteral("prueba")), 1);
        QCOMPARE(tomar(a_.idNegocio, QStringLiteral("prueba")), 2);
        // A refused request gives its number back.
        QCOMPARE(tomar(a_.idNegocio, QStringLiteral("prueba"), false), 3);
        QCOMPARE(tomar(a_.idNegocio, QStringLiteral("prueba")), 3);
        // Each business and each series counts on its own.
        QCOMPARE(tomar(b_.idNegocio, QStringLiteral("prueba")), 1);
        QCOMPARE(tomar(a_.idNegocio, QStringLiteral("otra")), 1);
        // Outside a transaction there is no number: it could never be given back.
        QVERIFY_THROWS_EXCEPTION(ErrorApi, numeracion::siguiente(srv_->db(), a_.idNegocio, QStringLiteral("prueba")));
    }

    // Products, customers, adjustments and the register draw from the same service.
    void modulosEnSusSeries()
    {
        const RespuestaHttp p = http_->post(QStringLiteral("/api/productos"), {{QStringLiteral("nombre"), QStringLiteral("Lápiz")},
                                                                               {QStringLiteral("precio_venta"), 900}}, b_.access);
        QCOMPARE(p.json.value(QStringLiteral("producto")).toObject().value(QStringLiteral("codigo_comercial")).toString(), QStringLiteral("PRD-00001"));
        const RespuestaHttp cl = http_->post(QStringLiteral("/api/clientes"), {{QStringLiteral("identificacion"), QStringLiteral("71000111")},
                                                                               {QStringLiteral("nombre"), QStringLiteral("Rosa")}}, b_.access);
        QCOMPARE(cl.json.value(QStringLiteral("cliente")).toObject().value(QStringLiteral("codigo_comercial")).toString(), QStringLiteral("CLI-00001"));
        const RespuestaHttp caja = http_->post(QStringLiteral("/api/caja/abrir"), {{QStringLiteral("base_inicial"), 0}}, b_.access);
        QCOMPARE(caja.json.value(QStringLiteral("caja")).toObject().value(QStringLiteral("numero")).toInteger(), 1);
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM series WHERE id_negocio = :n"), {{":n", b_.idNegocio}}).toLongLong(), 4);
    }

    // Two server processes on one database, requests at the same time: consecutive adjustment
    // numbers, none repeated (the number's unique index would refuse a repeat).
    void dosProcesosEnParalelo()
    {
        DosProcesos p;
        const QString error = p.iniciar(motor_, QStringLiteral("paralelo"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const NegocioPrueba &n = p.negocio;
        ClienteHttp http(p.uno.url());
        const qint64 producto = http.post(QStringLiteral("/api/productos"), {{QStringLiteral("nombre"), QStringLiteral("Clavo")},
                                                                            {QStringLiteral("precio_venta"), 100}}, n.access)
                                    .json.value(QStringLiteral("id_producto")).toInteger();
        QVERIFY(producto > 0);

        constexpr int kPorProceso = 12;
        QNetworkAccessManager red;
        QList<QNetworkReply *> respuestas;
        for (int i = 0; i < kPorProceso; ++i) {
            for (const QString &url : {p.uno.url(), p.dos.url()}) {
                const QJsonObject cuerpo{{QStringLiteral("motivo"), QStringLiteral("Llegada %1").arg(respuestas.size())},
                                         {QStringLiteral("lineas"), QJsonArray{QJsonObject{{QStringLiteral("id_producto"), producto},
                                                                                           {QStringLiteral("tipo_movimiento"), QStringLiteral("ENTRADA")},
                                                                                           {QStringLiteral("cantidad"), 1}}}}};
                respuestas << postSinEsperar(red, url + QStringLiteral("/api/productos/ajuste/lote"), cuerpo, n.access);
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(respuestas.cbegin(), respuestas.cend(), [](QNetworkReply *r) { return r->isFinished(); }),
                                 60000);
        QSet<QString> codigos;
        for (QNetworkReply *r : std::as_const(respuestas)) {
            QCOMPARE(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
            codigos << QJsonDocument::fromJson(r->readAll()).object().value(QStringLiteral("codigo")).toString();
            r->deleteLater();
        }
        QSet<QString> esperados;
        for (int i = 1; i <= 2 * kPorProceso; ++i)
            esperados << QStringLiteral("AJ-%1").arg(i, 5, 10, QLatin1Char('0'));
        QCOMPARE(codigos, esperados);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaNumeracion>(argc, argv);
}

#include "tst_numeracion.moc"
