// Reads that arrive together run on the server's reading threads (core/lectores.h), each with a
// read-only connection of its own, and answer byte for byte what the same reads answer one at a
// time; a write between them is seen by the very next read. On SQLite, and on PostgreSQL when one
// is available.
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
    QHash<QString, QList<QByteArray>> juntas(int veces)
    {
        std::vector<std::unique_ptr<QNetworkAccessManager>> redes;
        for (int i = 0; i < 4; ++i)
            redes.push_back(std::make_unique<QNetworkAccessManager>());
        QHash<QString, QList<QByteArray>> cuerpos;
        int pendientes = 0, k = 0;
        for (int v = 0; v < veces; ++v) {
            for (const QString &ruta : std::as_const(rutas_)) {
                QNetworkRequest req(QUrl(srv_->url() + ruta));
                req.setRawHeader("Authorization", "Bearer " + a_.access.toUtf8());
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
        iniciar({{QStringLiteral("lect")}});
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
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaLecturas>(argc, argv);
}

#include "tst_lecturas.moc"
