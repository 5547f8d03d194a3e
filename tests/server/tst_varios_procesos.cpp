// Several orvane-server processes on one PostgreSQL database (the way a business outgrows one
// machine), hit at once with requests that race: transfers of the last units of a product, cash
// exits from one drawer, and names that must stay unique. Stock and cash never go below what
// the rules allow and each name is stored once. PostgreSQL only (skipped without one).
#include "servidor_prueba.h"
#include "productos_prueba.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

namespace {
constexpr int kProcesos = 4;

struct Envio {
    QString url;
    QByteArray cuerpo;
};
}

class PruebaVariosProcesos : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::vector<std::unique_ptr<ServidorHijo>> procesos_;
    QStringList urls_;
    NegocioPrueba n_;
    qint64 principal_ = 0;
    qint64 norte_ = 0;
    int claves_ = 0;

    // Sends every request at once, spread over the processes; the statuses, in order.
    QList<int> enParalelo(const QList<Envio> &envios)
    {
        std::vector<std::unique_ptr<QNetworkAccessManager>> redes;
        for (int i = 0; i < kProcesos; ++i)
            redes.push_back(std::make_unique<QNetworkAccessManager>());
        QList<int> estados(envios.size(), 0);
        int listas = 0;
        for (qsizetype i = 0; i < envios.size(); ++i) {
            QNetworkRequest req(QUrl(envios.at(i).url));
            req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            req.setRawHeader("Authorization", "Bearer " + n_.access.toUtf8());
            req.setRawHeader("Idempotency-Key", "carrera-" + QByteArray::number(++claves_));
            req.setTransferTimeout(60000);
            QNetworkReply *r = redes.at(i % kProcesos)->post(req, envios.at(i).cuerpo);
            QObject::connect(r, &QNetworkReply::finished, r, [&, r, i] {
                estados[i] = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                ++listas;
                r->deleteLater();
            });
        }
        if (!QTest::qWaitFor([&] { return listas == envios.size(); }, 120000))
            qWarning() << "requests still unanswered:" << envios.size() - listas;
        return estados;
    }

    QString url(int i, const QString &ruta) const { return urls_.at(i % kProcesos) + ruta; }
    static QByteArray json(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

    double stockEn(qint64 producto, qint64 sede)
    {
        ClienteHttp h(urls_.at(1));
        const QJsonArray filas = h.get(QStringLiteral("/api/sedes/stock/%1?id_sede=%2&ids=%3").arg(n_.idNegocio).arg(sede).arg(producto),
                                       n_.access).json.value(QStringLiteral("stock")).toArray();
        return filas.isEmpty() ? 0.0 : filas.first().toObject().value(QStringLiteral("stock_empaquetado")).toDouble();
    }

private slots:
    void initTestCase()
    {
        if (!ServidorPrueba::hayPostgres())
            QSKIP("PostgreSQL not available (ORVANE_TEST_PG_URL unset)");
        const QString base = ServidorPrueba::nuevaBasePostgres();
        QVERIFY2(!base.isEmpty(), "no PostgreSQL database could be created");
        // The first one migrates the database; the others start on it afterwards.
        for (int i = 0; i < kProcesos; ++i) {
            auto p = std::make_unique<ServidorHijo>();
            QVERIFY2(p->iniciar(base, dir_.filePath(QStringLiteral("proceso%1").arg(i))), qPrintable(p->salida()));
            urls_.append(p->url());
            procesos_.push_back(std::move(p));
        }

        ClienteHttp h(urls_.at(0));
        n_ = registrarNegocio(h, QStringLiteral("procesos"));
        QVERIFY(n_.idNegocio > 0);
        principal_ = h.get(QStringLiteral("/api/sedes/%1").arg(n_.idNegocio), n_.access)
                         .json.value(QStringLiteral("sedes")).toArray().first().toObject().value(QStringLiteral("id_sede")).toInteger();
        const RespuestaHttp s = h.post(QStringLiteral("/api/sedes"), {{QStringLiteral("nombre"), QStringLiteral("Norte")}}, n_.access);
        QCOMPARE(s.status, 201);
        norte_ = s.json.value(QStringLiteral("id_sede")).toInteger();
        QVERIFY(principal_ > 0 && norte_ > 0);
    }

    void cleanupTestCase()
    {
        for (auto &p : procesos_)
            p->detener();
    }

    void trasladosDeLasUltimasUnidades()
    {
        // 40 transfers of one unit from a stock of 10: exactly 10 pass.
        ClienteHttp h(urls_.at(0));
        const qint64 producto = sembrarProducto(h, n_, cuerpoProducto(QStringLiteral("Escaso"), 5000, {{QStringLiteral("stock_inicial"), 10}}));
        QVERIFY(producto > 0);
        QList<Envio> envios;
        for (int i = 0; i < 40; ++i)
            envios.append({url(i, QStringLiteral("/api/sedes/traslado")),
                           json({{QStringLiteral("id_producto"), producto}, {QStringLiteral("id_sede_origen"), principal_},
                                 {QStringLiteral("id_sede_destino"), norte_}, {QStringLiteral("cantidad"), 1}})});
        const QList<int> estados = enParalelo(envios);
        QCOMPARE(estados.count(201), 10);
        QCOMPARE(estados.count(422), 30);
        QCOMPARE(stockEn(producto, principal_), 0.0);
        QCOMPARE(stockEn(producto, norte_), 10.0);
    }

    void salidasDeUnaCaja()
    {
        // 20 exits of 100 from a drawer of 1,000: exactly 10 pass and the drawer ends at 0.
        ClienteHttp h(urls_.at(0));
        const RespuestaHttp a = h.post(QStringLiteral("/api/caja/abrir"), {{QStringLiteral("base_inicial"), 1000}}, n_.access, "abrir-caja");
        QCOMPARE(a.status, 201);
        const qint64 caja = a.json.value(QStringLiteral("caja")).toObject().value(QStringLiteral("id_caja_sesion")).toInteger();
        QList<Envio> envios;
        for (int i = 0; i < 20; ++i)
            envios.append({url(i, QStringLiteral("/api/caja/%1/movimiento").arg(caja)),
                           json({{QStringLiteral("tipo"), QStringLiteral("salida")}, {QStringLiteral("categoria"), QStringLiteral("gasto")},
                                 {QStringLiteral("concepto"), QStringLiteral("Gasto %1").arg(i)}, {QStringLiteral("monto"), 100}})});
        const QList<int> estados = enParalelo(envios);
        QCOMPARE(estados.count(201), 10);
        QCOMPARE(estados.count(422), 10);
        const RespuestaHttp actual = h.get(QStringLiteral("/api/caja/%1/actual").arg(n_.idNegocio), n_.access);
        QCOMPARE(actual.json.value(QStringLiteral("caja")).toObject().value(QStringLiteral("saldo_esperado_actual")).toDouble(), 0.0);
    }

    void nombresUnicos_data()
    {
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<QString>("nombre");
        QTest::newRow("roles") << QStringLiteral("/api/roles") << QStringLiteral("Cajero nocturno");
        QTest::newRow("branches") << QStringLiteral("/api/sedes") << QStringLiteral("Sur");
    }

    void nombresUnicos()
    {
        // The same name (in any case) created 16 times at once: stored once, the rest 409.
        QFETCH(QString, ruta);
        QFETCH(QString, nombre);
        QList<Envio> envios;
        for (int i = 0; i < 16; ++i)
            envios.append({url(i, ruta), json({{QStringLiteral("nombre"), i % 2 ? nombre.toUpper() : nombre}})});
        const QList<int> estados = enParalelo(envios);
        QCOMPARE(estados.count(201), 1);
        QCOMPARE(estados.count(409), 15);
    }

    // One supplier invoice registered 12 times at once (in any case, with blanks around it):
    // stored once, the rest refused (409), and the stock comes in once.
    void facturaDeProveedorUnaVez()
    {
        ClienteHttp h(urls_.at(0));
        const RespuestaHttp prov = h.post(QStringLiteral("/api/proveedores/"),
                                          {{QStringLiteral("nit"), QStringLiteral("900111222")}, {QStringLiteral("nombre_empresa"), QStringLiteral("Ferretería")},
                                           {QStringLiteral("tipo_persona"), QStringLiteral("juridica")}, {QStringLiteral("obligado_facturar"), true}},
                                          n_.access, "proveedor-carrera");
        QCOMPARE(prov.status, 201);
        const qint64 producto = sembrarProducto(h, n_, cuerpoProducto(QStringLiteral("Clavos"), 300));
        QVERIFY(producto > 0);
        QList<Envio> envios;
        for (int i = 0; i < 12; ++i)
            envios.append({url(i, QStringLiteral("/api/compras/registro")),
                           json({{QStringLiteral("id_proveedor"), prov.json.value(QStringLiteral("id_proveedor")).toInteger()},
                                 {QStringLiteral("numero_factura"), i % 2 ? QStringLiteral(" fe-77 ") : QStringLiteral("FE-77")},
                                 {QStringLiteral("metodo_pago"), QStringLiteral("contado")}, {QStringLiteral("id_sede"), principal_},
                                 {QStringLiteral("productos"), QJsonArray{QJsonObject{{QStringLiteral("id_producto"), producto},
                                                                                      {QStringLiteral("cantidad"), 5},
                                                                                      {QStringLiteral("costo_unitario"), 200},
                                                                                      {QStringLiteral("aplica_iva"), false}}}}})});
        const QList<int> estados = enParalelo(envios);
        QCOMPARE(estados.count(201), 1);
        QCOMPARE(estados.count(409), 11);
        QCOMPARE(stockEn(producto, principal_), 5.0);
    }
};

QTEST_GUILESS_MAIN(PruebaVariosProcesos)
#include "tst_varios_procesos.moc"
