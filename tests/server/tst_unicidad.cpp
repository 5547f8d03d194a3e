// Case-insensitive uniqueness that both engines agree on: product codes and references, user
// names and customer identifications compare with their accents and upper-case letters the same
// on SQLite and PostgreSQL, and two server processes asked at the same time for "Ana" and "ana"
// create one account. Runs on SQLite, and again on PostgreSQL when available.
#include "suite_servidor.h"
#include "core/base_datos.h"
#include "core/claves.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QtTest>

class PruebaUnicidad : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    qint64 idRol_ = 0;

    RespuestaHttp producto(const QString &clave, const QString &valor)
    {
        return http_->post(QStringLiteral("/api/productos"),
                           {{QStringLiteral("nombre"), QStringLiteral("Producto ") + valor}, {QStringLiteral("precio_venta"), 1000}, {clave, valor}},
                           a_.access);
    }
    QJsonObject cuenta(const QString &username) const
    {
        return {{QStringLiteral("username"), username}, {QStringLiteral("password"), QStringLiteral("clave-segura-9")},
                {QStringLiteral("nombre_completo"), QStringLiteral("Cuenta ") + username}, {QStringLiteral("id_rol"), idRol_}};
    }

private slots:
    void initTestCase()
    {
        iniciar({{QStringLiteral("unica")}});
        idRol_ = http_->post(QStringLiteral("/api/roles"), {{QStringLiteral("nombre"), QStringLiteral("Caja")}}, a_.access)
                     .json.value(QStringLiteral("id_rol")).toInteger();
        QVERIFY(idRol_ > 0);
    }

    // The first text is taken; the second is the same one for uniqueness (or not, with its status).
    void textos_data()
    {
        QTest::addColumn<QString>("que");
        QTest::addColumn<QString>("primero");
        QTest::addColumn<QString>("segundo");
        QTest::addColumn<int>("status");
        QTest::newRow("código con tilde") << "codigo_comercial" << "ÁRBOL-1" << "árbol-1" << 409;
        QTest::newRow("código ascii") << "codigo_comercial" << "CAJA-9" << "caja-9" << 409;
        QTest::newRow("referencia eñe") << "referencia" << "ÑANDÚ-7" << "ñandú-7" << 409;
        QTest::newRow("la tilde cuenta") << "referencia" << "PEÑA-1" << "PENA-1" << 201;
        QTest::newRow("usuario con tilde") << "username" << "ÉRIKA" << "érika" << 409;
        QTest::newRow("usuario ascii") << "username" << "Ana" << "aNA" << 409;
        QTest::newRow("usuario distinto") << "username" << "Mónica" << "Monica" << 201;
        QTest::newRow("identificación") << "identificacion" << "AB-12É" << "ab12é" << 409;
    }
    void textos()
    {
        QFETCH(QString, que);
        QFETCH(QString, primero);
        QFETCH(QString, segundo);
        QFETCH(int, status);
        const auto crear = [&](const QString &valor) {
            if (que == QStringLiteral("username"))
                return http_->post(QStringLiteral("/api/usuarios"), cuenta(valor), a_.access);
            if (que == QStringLiteral("identificacion"))
                return http_->post(QStringLiteral("/api/clientes"), {{QStringLiteral("identificacion"), valor}, {QStringLiteral("nombre"), valor}},
                                   a_.access);
            return producto(que, valor);
        };
        QCOMPARE(crear(primero).status, 201);
        const RespuestaHttp r = crear(segundo);
        QCOMPARE(r.status, status);
        if (status == 409)
            QVERIFY(!r.json.value(QStringLiteral("mensaje")).toString().isEmpty());
    }

    // A scanner or a cashier may type the code in any case: the product is found.
    void busquedaPorCodigo()
    {
        const RespuestaHttp r = http_->get(QStringLiteral("/api/productos/barcode/%1?codigo=%2").arg(a_.idNegocio)
                                               .arg(QString::fromUtf8(QUrl::toPercentEncoding(QStringLiteral("árbol-1")))),
                                           a_.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("codigo_comercial")).toString(), QStringLiteral("ÁRBOL-1"));
        // Signing up with a taken user name in other letters is refused too.
        QJsonObject registro = cuerpoRegistro(QStringLiteral("unicb"));
        registro.insert(QStringLiteral("username"), QStringLiteral("érika"));
        QCOMPARE(http_->post(QStringLiteral("/auth/register"), registro).status, 409);
    }

    // Rows written before the key columns existed get their keys at start.
    void clavesDeFilasViejas()
    {
        const qint64 id = producto(QStringLiteral("codigo_comercial"), QStringLiteral("VIEJO-1")).json.value(QStringLiteral("id_producto")).toInteger();
        srv_->db().ejecutar(QStringLiteral("UPDATE productos SET codigo_clave = NULL, referencia_clave = NULL WHERE id_producto = :p"), {{":p", id}});
        claves::completar(srv_->db());
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT codigo_clave FROM productos WHERE id_producto = :p"), {{":p", id}}).toString(),
                 QStringLiteral("viejo-1"));
    }

    // Two server processes on one database asked at the same time: one account.
    void simultaneos()
    {
        DosProcesos p;
        const QString error = p.iniciar(motor_, QStringLiteral("simul"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const NegocioPrueba &n = p.negocio;
        ClienteHttp http(p.uno.url());
        const qint64 rol = http.post(QStringLiteral("/api/roles"), {{QStringLiteral("nombre"), QStringLiteral("Caja")}}, n.access)
                               .json.value(QStringLiteral("id_rol")).toInteger();
        for (int ronda = 0; ronda < 5; ++ronda) {
            QNetworkAccessManager red;
            QList<QNetworkReply *> respuestas;
            const QStringList nombres = {QStringLiteral("Ana%1").arg(ronda), QStringLiteral("ana%1").arg(ronda)};
            for (int i = 0; i < 2; ++i) {
                QJsonObject c = cuenta(nombres.at(i));
                c.insert(QStringLiteral("id_rol"), rol);
                respuestas << postSinEsperar(red, (i == 0 ? p.uno.url() : p.dos.url()) + QStringLiteral("/api/usuarios"), c, n.access);
            }
            QTRY_VERIFY_WITH_TIMEOUT(respuestas.at(0)->isFinished() && respuestas.at(1)->isFinished(), 30000);
            QList<int> estados;
            for (QNetworkReply *r : std::as_const(respuestas)) {
                estados << r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                r->deleteLater();
            }
            std::sort(estados.begin(), estados.end());
            QCOMPARE(estados, (QList<int>{201, 409}));
        }
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaUnicidad>(argc, argv);
}

#include "tst_unicidad.moc"
