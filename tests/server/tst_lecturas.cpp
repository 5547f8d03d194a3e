// Reads that arrive together run on the server's reading threads (core/lectores.h), each with a
// read-only connection of its own, and answer byte for byte what the same reads answer one at a
// time; a write between them is seen by the very next read. Light reads (a route that lately took
// less than `lecturaLigeraUs`) stay on the server's thread even when they come together. On
// SQLite, and on PostgreSQL when one is available.
#include "suite_servidor.h"
#include "core/lectores.h"
#include "ventas_prueba.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <memory>
#include <vector>

class PruebaLecturas : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    QStringList rutas_;

    // Every route at once, `veces` times over, on several connections; the bodies by route.
    QHash<QString, QList<QByteArray>> juntas(int veces) { return juntas(*srv_, a_.access, rutas_, veces); }
    static QHash<QString, QList<QByteArray>> juntas(ServidorPrueba &srv, const QString &token, const QStringList &rutas, int veces)
    {
        std::vector<std::unique_ptr<QNetworkAccessManager>> redes;
        for (int i = 0; i < 4; ++i)
            redes.push_back(std::make_unique<QNetworkAccessManager>());
        QHash<QString, QList<QByteArray>> cuerpos;
        int pendientes = 0, k = 0;
        for (int v = 0; v < veces; ++v) {
            for (const QString &ruta : rutas) {
                QNetworkRequest req(QUrl(srv.url() + ruta));
                req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
                QNetworkReply *r = redes.at(size_t(k++ % 4))->get(req);
                ++pendientes;
                QObject::connect(r, &QNetworkReply::finished, r, [&, r, ruta] {
                    cuerpos[ruta] << (r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 ? r->readAll() : QByteArray());
                    --pendientes;
                    r->deleteLater();
                });
            }
        }
        if (!QTest::qWaitFor([&] { return pendientes == 0; }, 60000))
            qWarning() << pendientes << "reads unanswered";
        return cuerpos;
    }

private slots:
    void initTestCase()
    {
        // Every read that comes with others goes to the reading threads, however light.
        Configuracion c = ServidorPrueba::configuracionPrueba();
        c.lecturaLigeraUs = 0;
        iniciar({{QStringLiteral("lect")}}, c);
        for (int i = 0; i < 12; ++i)
            QCOMPARE(http_->post(QStringLiteral("/api/productos/"),
                                 {{QStringLiteral("nombre"), QStringLiteral("Producto %1").arg(i)}, {QStringLiteral("precio_venta"), 1000 + i},
                                  {QStringLiteral("stock_inicial"), i}, {QStringLiteral("costo_unitario"), 500.5}},
                                 a_.access).status, 201);
        // A cash sale and a credit one (its receivable), for the sales reads.
        const qint64 cliente = sembrarCliente(*http_, a_, QStringLiteral("900555111"));
        QVERIFY(abrirCaja(*http_, a_, 1000) > 0);
        const qint64 producto = contar(QStringLiteral("SELECT MAX(id_producto) FROM productos")); // 11 in stock
        QCOMPARE(registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaProducto(producto, 1, 1000)})).status, 201);
        QCOMPARE(registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaProducto(producto, 1, 1000)},
                                                         {{QStringLiteral("id_cliente"), cliente}, {QStringLiteral("tipo_venta"), QStringLiteral("Crédito")},
                                                          {QStringLiteral("metodo_pago"), QStringLiteral("Crédito")}})).status,
                 201);
        const QString n = QString::number(a_.idNegocio);
        rutas_ = {QStringLiteral("/api/ventas/historial/%1?page=1&per_page=10").arg(n), QStringLiteral("/api/ventas/cxc/") + n,
                  QStringLiteral("/api/notas-credito/%1?page=1").arg(n), QStringLiteral("/api/clientes/%1?page=1").arg(n),
                  QStringLiteral("/auth/verify"), QStringLiteral("/api/sedes/") + n,
                  QStringLiteral("/api/productos/inventario/%1?page=1&per_page=5&search=produ&sort_by=nombre&ascending=true").arg(n),
                  QStringLiteral("/api/productos/inventario/%1?page=2&per_page=5&sort_by=precio_venta&ascending=false").arg(n),
                  QStringLiteral("/api/catalogo/%1?page=1&per_page=30&search=producto").arg(n), QStringLiteral("/api/productos/") + n};
    }

    void juntasComoUnaAUna()
    {
        QHash<QString, QByteArray> sola;
        for (const QString &ruta : std::as_const(rutas_)) {
            const RespuestaHttp r = http_->get(ruta, a_.access);
            QCOMPARE(r.status, 200);
            sola.insert(ruta, r.cuerpo);
        }
        Lectores *lectores = srv_->servidor().lectores();
        QVERIFY(lectores);
        // Reads that come together go to the reading threads (a few bursts make sure they overlap).
        for (int ronda = 0; ronda < 10 && lectores->hilosIniciados() == 0; ++ronda) {
            const QHash<QString, QList<QByteArray>> juntas = this->juntas(4);
            for (const QString &ruta : std::as_const(rutas_)) {
                QCOMPARE(juntas.value(ruta).size(), 4);
                for (const QByteArray &c : juntas.value(ruta))
                    QCOMPARE(c, sola.value(ruta));
            }
        }
        QVERIFY(lectores->hilosIniciados() > 0);
        QVERIFY(lectores->hilosIniciados() <= lectores->maxHilos());

        // A write, then reads together: every one of them sees it.
        QCOMPARE(http_->post(QStringLiteral("/api/productos/"), {{QStringLiteral("nombre"), QStringLiteral("Producto nuevo")},
                                                                 {QStringLiteral("precio_venta"), 2500}},
                             a_.access).status, 201);
        const QString catalogo = rutas_.at(8);
        for (const QByteArray &c : juntas(3).value(catalogo)) {
            QVERIFY(c.contains("Producto nuevo"));
            QVERIFY(c.contains("\"total\":13"));
        }
    }

    // Whether reads that come together go to the reading threads follows what their routes took
    // when they last ran: within the light-read time (a second here) they run on the server's
    // thread and no reading thread starts; above it (a microsecond: any read, once measured) they
    // go to the threads. Either way every answer is the one a read alone gets.
    void ligerasEnElHiloDelServidor_data()
    {
        QTest::addColumn<int>("ligeraUs");
        QTest::addColumn<bool>("conHilos");
        QTest::newRow("ligeras") << 1'000'000 << false;
        QTest::newRow("medidas costosas") << 1 << true;
    }
    void ligerasEnElHiloDelServidor()
    {
        QFETCH(int, ligeraUs);
        QFETCH(bool, conHilos);
        Configuracion c = ServidorPrueba::configuracionPrueba();
        c.lecturaLigeraUs = ligeraUs;
        ServidorPrueba srv(motor_, c);
        QVERIFY2(srv.iniciado(), qPrintable(srv.error()));
        ClienteHttp http(srv.url());
        const NegocioPrueba n = registrarNegocio(http, QStringLiteral("ligeras%1").arg(ligeraUs));
        QVERIFY(n.idNegocio > 0);
        const QStringList rutas = {QStringLiteral("/auth/verify"), QStringLiteral("/api/sedes/%1").arg(n.idNegocio),
                                   QStringLiteral("/api/productos/inventario/%1?page=1&per_page=5").arg(n.idNegocio)};
        QHash<QString, QByteArray> sola;
        for (const QString &ruta : rutas) {
            const RespuestaHttp r = http.get(ruta, n.access);
            QCOMPARE(r.status, 200);
            sola.insert(ruta, r.cuerpo);
        }
        Lectores *lectores = srv.servidor().lectores();
        QVERIFY(lectores);
        for (int ronda = 0; ronda < (conHilos ? 10 : 3) && lectores->hilosIniciados() == 0; ++ronda) {
            const QHash<QString, QList<QByteArray>> juntas = this->juntas(srv, n.access, rutas, 6);
            for (const QString &ruta : rutas) {
                QCOMPARE(juntas.value(ruta).size(), 6);
                for (const QByteArray &cuerpo : juntas.value(ruta))
                    QCOMPARE(cuerpo, sola.value(ruta));
            }
        }
        QCOMPARE(lectores->hilosIniciados() > 0, conHilos);
    }

    // The branch list is written straight as text (and kept as such): exactly what Qt's own writer
    // gives for the same object (keys in order, the same escapes and numbers), whatever its texts
    // hold, and its figures follow the branches it lists.
    void sedesComoSuObjeto()
    {
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("lect-sedes"));
        QVERIFY(n.idNegocio > 0);
        const QString lista = QStringLiteral("/api/sedes/%1").arg(n.idNegocio);
        const auto comprobar = [&](int total, bool multisede) {
            const RespuestaHttp r = http_->get(lista, n.access);
            QCOMPARE(r.status, 200);
            QCOMPARE(r.cuerpo, QJsonDocument(r.json).toJson(QJsonDocument::Compact));
            QCOMPARE(r.json.value(QStringLiteral("total")).toInteger(), total);
            QCOMPARE(r.json.value(QStringLiteral("sedes")).toArray().size(), total);
            QCOMPARE(r.json.value(QStringLiteral("multisede")), QJsonValue(multisede));
        };
        comprobar(1, false);
        const QStringList nombres = {QStringLiteral("Norte \"comillas\" \\ barra /"), QStringLiteral("Sur ñandú 😀 \u2028 línea"),
                                     QStringLiteral("Tab\tcontrol\x01\x1f\x7f"), QStringLiteral("Оптика 中文 </script>")};
        QList<qint64> ids;
        for (const QString &nombre : nombres) {
            const RespuestaHttp r = http_->post(QStringLiteral("/api/sedes"), {{QStringLiteral("nombre"), nombre},
                                                                              {QStringLiteral("direccion"), nombre + QStringLiteral(" é")}},
                                                n.access);
            QCOMPARE(r.status, 201);
            ids << r.json.value(QStringLiteral("id_sede")).toInteger();
            comprobar(int(ids.size()) + 1, true);
        }
        const RespuestaHttp r = http_->get(lista, n.access);
        for (const QString &nombre : nombres)
            QVERIFY2(r.cuerpo.contains(QJsonDocument(QJsonObject{{QStringLiteral("nombre"), nombre}}).toJson(QJsonDocument::Compact).mid(1).chopped(1)),
                     qPrintable(nombre));
        // Every branch but the main one deactivated: one active branch left.
        for (const qint64 id : std::as_const(ids))
            QCOMPARE(http_->put(QStringLiteral("/api/sedes/%1").arg(id), {{QStringLiteral("activo"), false}}, n.access).status, 200);
        comprobar(int(ids.size()) + 1, false);
        QCOMPARE(http_->put(QStringLiteral("/api/sedes/%1").arg(ids.last()), {{QStringLiteral("activo"), true}}, n.access).status, 200);
        comprobar(int(ids.size()) + 1, true);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaLecturas>(argc, argv);
}

#include "tst_lecturas.moc"
