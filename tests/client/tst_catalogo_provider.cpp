// The catalogue holders against a scripted server that can hold answers back: the whole catalogue
// with its filtered list, and the point of sale's paged list with its filter and barcode hit.
#include "apoyo_cliente.h"
#include "servidor_simulado.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "screens/ventas_screen.h"
#include "services/catalogo_service.h"
#include "providers/catalogo_provider.h"
#include "services/token_service.h"
#include "utils/constantes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>

namespace {
UsuarioSesion sesion(qint64 negocio = 4)
{
    return UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", negocio}, {"rol", "administrador"}});
}

QByteArray pagina(const QStringList &nombres, int total, int paginas, const QJsonValue &coincidencia = QJsonValue::Null)
{
    QJsonArray items;
    for (int i = 0; i < nombres.size(); ++i)
        items.append(QJsonObject{{"tipo_item", "producto"}, {"id_producto", i + 1}, {"nombre", nombres[i]}});
    QJsonObject o{{"items", items}, {"total", total}, {"page", 1}, {"per_page", 30}, {"coincidencia_barras", coincidencia}};
    if (paginas >= 0)
        o.insert(QStringLiteral("total_pages"), paginas);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A request held back by the scripted server, answered when the test says so.
struct Retenida {
    QByteArray ruta;
    ServidorSimulado::Contestar contestar;
    void responder(const QByteArray &cuerpo, int status = 200) { contestar({status, cuerpo, "application/json; charset=utf-8"}); }
};

QString busquedaDe(const QByteArray &ruta)
{
    const QUrlQuery q(QUrl(QString::fromLatin1(ruta)).query());
    return q.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded).replace(QLatin1Char('+'), QLatin1Char(' '));
}

QStringList nombres(const QList<ItemCatalogo> &items)
{
    QStringList l;
    for (const ItemCatalogo &i : items)
        l << i.nombre();
    return l;
}
}

class TstCatalogoProvider : public QObject {
    Q_OBJECT
    std::unique_ptr<ServidorSimulado> srv_;
    QList<Retenida> retenidas_;
    std::unique_ptr<AmbitoRaiz> ambito_;

    CatalogoNotifier &cat() { return ambito_->de<CatalogoNotifier>(); }

private slots:
    void initTestCase()
    {
        prepararEntornoCliente(QStringLiteral("catalogo"));
        const QString fallo = comprobarAlmacenSeguro();
        if (!fallo.isEmpty())
            QFAIL(qPrintable(QStringLiteral("secure storage unavailable: ") + fallo));
        esperar(TokenService::saveToken(QStringLiteral("token-guion")));
    }
    void cleanupTestCase() { esperar(TokenService::deleteToken()); }

    void init()
    {
        srv_ = std::make_unique<ServidorSimulado>();
        constantes::fijarDireccionServidor(srv_->url());
        retenidas_.clear();
        srv_->manejar([this](const PeticionSimulada &p, ServidorSimulado::Contestar c) { retenidas_.append({p.ruta, c}); });
        ambito_ = std::make_unique<AmbitoRaiz>();
        ambito_->auth().setUsuario(sesion());
    }
    void cleanup()
    {
        ambito_.reset();
        srv_.reset();
    }

    // ------------------------------------------------------------------ point-of-sale page

    // The point of sale's list over CatalogoService::listar: the query as sent, the rows kept while
    // a new search runs, the barcode hit left in the answer, the retail filter, a failed page and
    // its retry.
    void listaDelPuntoDeVenta()
    {
        VentasScreen::ListaCatalogo &l = VentasScreen::catalogoEn(*ambito_);
        auto t = l.buscarYa(QStringLiteral("café molido"));
        QTRY_COMPARE(retenidas_.size(), 1);
        QCOMPARE(retenidas_.first().ruta, QByteArray("/api/catalogo/4?incluir=producto%2Cservicio&page=1&per_page=30&search=caf%C3%A9+molido"));
        retenidas_.takeFirst().responder(pagina({"Café molido"}, 1, 1));
        esperar(std::move(t));
        QCOMPARE(nombres(l.state().filas), QStringList{"Café molido"});
        QVERIFY(l.state().cuerpo.value("coincidencia_barras").isNull());

        // A scanned code: the page and its hit; the rows on screen stay while it runs.
        const QJsonObject leche{{"tipo_item", "producto"}, {"id_producto", 9}, {"nombre", "Leche"}, {"codigo_barras", "7701234567890"}};
        auto b = l.buscarYa(QStringLiteral("7701234567890"));
        QVERIFY(l.state().cargando);
        QCOMPARE(nombres(l.state().filas), QStringList{"Café molido"});
        QTRY_COMPARE(retenidas_.size(), 1);
        retenidas_.takeFirst().responder(pagina({"Leche"}, 1, 1, leche));
        esperar(std::move(b));
        QCOMPARE(l.state().cuerpo.value("coincidencia_barras").toObject().value("id_producto"), QJsonValue(9));

        // The retail filter goes back to page 1 and keeps the text.
        auto f = l.filtrar(CatalogoService::kFiltroFraccionables, QStringLiteral("1"));
        QTRY_COMPARE(retenidas_.size(), 1);
        QVERIFY2(retenidas_.first().ruta.endsWith("page=1&per_page=30&search=7701234567890&solo_fraccionables=1"), retenidas_.first().ruta);
        retenidas_.takeFirst().responder(pagina({"Queso"}, 40, 2));
        esperar(std::move(f));

        // A failed page: the error and no rows; "Reintentar" asks the same page again.
        auto p = l.irAPagina(2);
        QTRY_COMPARE(retenidas_.size(), 1);
        retenidas_.takeFirst().responder("{}", 500);
        esperar(std::move(p));
        QVERIFY(l.state().error);
        QVERIFY(l.state().filas.isEmpty());
        auto r = l.reintentar();
        QTRY_COMPARE(retenidas_.size(), 1);
        QVERIFY(retenidas_.first().ruta.contains("page=2&"));
        QVERIFY(retenidas_.first().ruta.endsWith("&solo_fraccionables=1"));
        retenidas_.takeFirst().responder(pagina({"Queso 31"}, 40, 2));
        esperar(std::move(r));
        QVERIFY(!l.state().error);
        QCOMPARE(l.state().pagina, 2);
        QCOMPARE(l.state().totalPaginas, 2);
    }

    // A cashier who types on while a search travels: the older answer, arriving last, is dropped,
    // and its barcode hit with it (a scan must never add what an overtaken search found).
    void busquedaAdelantadaSeDescarta()
    {
        VentasScreen::ListaCatalogo &l = VentasScreen::catalogoEn(*ambito_);
        auto vieja = l.buscarYa(QStringLiteral("7701"));
        auto nueva = l.buscarYa(QStringLiteral("7701234567890"));
        QTRY_COMPARE(retenidas_.size(), 2);
        QCOMPARE(busquedaDe(retenidas_.at(0).ruta), QStringLiteral("7701"));
        const QJsonObject leche{{"tipo_item", "producto"}, {"id_producto", 9}, {"nombre", "Leche"}, {"codigo_barras", "7701234567890"}};
        retenidas_[1].responder(pagina({"Leche"}, 1, 1, leche));
        esperar(std::move(nueva));
        const QJsonObject arroz{{"tipo_item", "producto"}, {"id_producto", 3}, {"nombre", "Arroz"}, {"codigo_barras", "7701"}};
        retenidas_[0].responder(pagina({"Arroz", "Leche"}, 2, 1, arroz));
        esperar(std::move(vieja));
        QCOMPARE(l.state().consulta.busqueda, QStringLiteral("7701234567890"));
        QCOMPARE(nombres(l.state().filas), QStringList{"Leche"});
        QCOMPARE(l.state().cuerpo.value("coincidencia_barras").toObject().value("id_producto"), QJsonValue(9));
        QVERIFY(!l.state().cargando);
    }

    // A server that answers the whole catalogue as a list: paged here, with the barcode hit.
    void listaEnteraPaginadaAqui()
    {
        auto t = VentasScreen::catalogoEn(*ambito_).buscarYa(QStringLiteral("770"));
        QTRY_COMPARE(retenidas_.size(), 1);
        retenidas_.takeFirst().responder(R"([{"nombre": "Leche", "codigo_barras": "770"}, {"nombre": "Pan"}])");
        esperar(std::move(t));
        const auto &s = VentasScreen::catalogoEn(*ambito_).state();
        QCOMPARE(nombres(s.filas), QStringList{"Leche"});
        QCOMPARE(s.cuerpo.value("coincidencia_barras").toObject().value("nombre"), QJsonValue("Leche"));
    }

    // ------------------------------------------------------------------ whole catalogue

    void catalogoCompletoYFiltro()
    {
        QTRY_COMPARE(retenidas_.size(), 0);
        CatalogoNotifier &c = cat();   // built signed in: loads at once
        QVERIFY(c.state().cargando);
        QTRY_COMPARE(retenidas_.size(), 1);
        QCOMPARE(retenidas_.first().ruta, QByteArray("/api/catalogo/4?incluir=producto%2Cservicio"));
        QVERIFY(catalogoFiltrado(*ambito_).isEmpty());
        const QByteArray lista = "[{\"nombre\": \"Café molido\", \"codigo_comercial\": \"PRD-1\"},"
                                 " {\"nombre\": \"Azúcar\", \"codigo_comercial\": \"CAF-2\"},"
                                 " {\"nombre\": \"Sal\", \"codigo_comercial\": \"PRD-3\", \"referencia\": \"caf\"},"
                                 " {\"tipo_item\": \"servicio\", \"nombre\": \"Instalación\"}]";
        retenidas_.takeFirst().responder(lista);
        QTRY_VERIFY(!c.state().cargando);
        QCOMPARE(c.state().items.size(), 4);
        FiltroBusquedaCatalogoNotifier &f = ambito_->de<FiltroBusquedaCatalogoNotifier>();
        QCOMPARE(catalogoFiltrado(*ambito_).size(), 4);
        f.setTexto(QStringLiteral(" CAF"));
        QCOMPARE(nombres(catalogoFiltrado(*ambito_)), (QStringList{"Café molido", "Azúcar"}));   // name or code, not reference
        f.setTexto(QStringLiteral("   "));
        QCOMPARE(catalogoFiltrado(*ambito_).size(), 4);
        f.setTexto(QStringLiteral("molido cafe"));   // not split into words
        QVERIFY(catalogoFiltrado(*ambito_).isEmpty());
        f.setTexto(QString());

        // A refresh keeps the entries but the filtered list is empty while it runs.
        auto r = c.refresh();
        QVERIFY(c.state().cargando);
        QCOMPARE(c.state().items.size(), 4);
        QVERIFY(catalogoFiltrado(*ambito_).isEmpty());
        QTRY_COMPARE(retenidas_.size(), 1);
        retenidas_.takeFirst().responder("{}", 500);
        esperar(std::move(r));
        QVERIFY(c.state().error);
        QVERIFY(!c.state().cargando);
        QVERIFY(c.state().items.isEmpty());
        QVERIFY(catalogoFiltrado(*ambito_).isEmpty());

        // The search text outlives the session.
        f.setTexto(QStringLiteral("sal"));
        ambito_->auth().limpiar();
        QCOMPARE(f.state(), QStringLiteral("sal"));
        QVERIFY(!c.state().cargando);
        QVERIFY(c.state().items.isEmpty());
        QVERIFY(!c.state().error);
    }

    void cargaDeOtraSesionSeDescarta()
    {
        CatalogoNotifier &c = cat();
        QTRY_COMPARE(retenidas_.size(), 1);
        ambito_->auth().setUsuario(sesion(5));   // a new load for business 5
        QTRY_COMPARE(retenidas_.size(), 2);
        QCOMPARE(retenidas_.at(1).ruta, QByteArray("/api/catalogo/5?incluir=producto%2Cservicio"));
        retenidas_[1].responder("[{\"nombre\": \"Del negocio 5\"}]");
        QTRY_VERIFY(!c.state().cargando);
        retenidas_[0].responder("[{\"nombre\": \"Del negocio 4\"}]");
        QTest::qWait(100);
        QCOMPARE(nombres(c.state().items), QStringList{"Del negocio 5"});
        // Signed out while a load runs: its answer is dropped.
        auto r = c.refresh();
        QTRY_COMPARE(retenidas_.size(), 3);
        ambito_->auth().limpiar();
        retenidas_[2].responder("[{\"nombre\": \"Tarde\"}]");
        esperar(std::move(r));
        QVERIFY(c.state().items.isEmpty());
    }
};

QTEST_MAIN(TstCatalogoProvider)
#include "tst_catalogo_provider.moc"
