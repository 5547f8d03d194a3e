// The list holder against a scripted source whose answers the test releases in any order: only
// the newest load of a page or a next page is applied, the search waits for its debounce (or goes
// at once with 0), a failure keeps its text and retries the same query, filters and sorts go back
// to page 1, and a sign-out or another business puts the list back to its start.
#include "apoyo_cliente.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/lista_remota.h"
#include "utils/reloj.h"

#include <QJsonArray>
#include <QTest>

#include <coroutine>
#include <memory>

namespace {
// A request the test answers when it likes.
struct Pendiente {
    qint64 idNegocio = 0;
    ConsultaLista consulta;
    PaginaLista pagina;
    std::coroutine_handle<> espera;
    bool respondida = false;

    struct Aguardar {
        Pendiente *p;
        bool await_ready() const noexcept { return p->respondida; }
        void await_suspend(std::coroutine_handle<> h) noexcept { p->espera = h; }
        void await_resume() const noexcept {}
    };
    Aguardar operator co_await() { return {this}; }
};

class FuenteGuionada {
public:
    ListaRemotaBase::Fuente fuente()
    {
        return [this](qint64 id, ConsultaLista c) { return pedir(this, id, std::move(c)); };
    }
    int pedidas() const { return int(pendientes_.size()); }
    const ConsultaLista &consulta(int i) const { return pendientes_.at(i)->consulta; }
    qint64 negocio(int i) const { return pendientes_.at(i)->idNegocio; }
    // Releases request i with this page.
    void responder(int i, PaginaLista p)
    {
        const std::shared_ptr<Pendiente> pe = pendientes_.at(i);
        pe->pagina = std::move(p);
        pe->respondida = true;
        if (auto h = pe->espera) {
            pe->espera = {};
            h.resume();
        }
    }

private:
    static QCoro::Task<PaginaLista> pedir(FuenteGuionada *f, qint64 id, ConsultaLista c)
    {
        auto p = std::make_shared<Pendiente>();
        p->idNegocio = id;
        p->consulta = std::move(c);
        f->pendientes_.append(p);
        co_await *p;
        co_return p->pagina;
    }
    QList<std::shared_ptr<Pendiente>> pendientes_;
};

PaginaLista pagina(const QStringList &nombres, int page = 1, int totalPages = 1)
{
    PaginaLista p;
    for (const QString &n : nombres)
        p.items.append(QJsonObject{{QStringLiteral("nombre"), n}});
    p.total = nombres.size() * totalPages;
    p.page = page;
    p.totalPages = totalPages;
    return p;
}

PaginaLista fallo(const QString &texto)
{
    PaginaLista p;
    p.error = true;
    p.mensaje = texto;
    return p;
}

UsuarioSesion sesion(qint64 idNegocio)
{
    return UsuarioSesion::fromJson({{"id_usuario", 3},
                                    {"id_negocio", idNegocio},
                                    {"username", "ana"},
                                    {"nombre_completo", "Ana Ruiz"},
                                    {"permisos", QJsonObject{{"secciones", QJsonArray{"PRODUCTOS"}}, {"permisos", QJsonObject{}}}}});
}

QStringList nombres(const ListaRemota<QJsonObject> &l)
{
    QStringList n;
    for (const QJsonObject &o : l.state().filas)
        n << o.value(QStringLiteral("nombre")).toString();
    return n;
}

// A signed-in scope and a list on the scripted source.
struct Banco {
    AmbitoRaiz ambito;
    FuenteGuionada fuente;
    ListaRemota<QJsonObject> *lista = nullptr;

    explicit Banco(std::chrono::milliseconds espera = std::chrono::milliseconds(300))
    {
        ambito.auth().setUsuario(sesion(7));
        ConsultaLista inicial;
        inicial.porPagina = 20;
        inicial.ordenarPor = QStringLiteral("nombre");
        lista = &ListaRemota<QJsonObject>::de(ambito, QStringLiteral("prueba"),
                                              {.fuente = fuente.fuente(), .consulta = inicial, .espera = espera});
    }
};
}

class TstListaRemota : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepararEntornoCliente(QStringLiteral("lista_remota")); }
    void init() { Espera::modoManual(true); }
    void cleanup()
    {
        Espera::vencerPendientes();
        Espera::modoManual(false);
    }

    // Page 1 asked, then page 2: whichever answer comes first, page 2's rows are shown and the
    // other answer is dropped.
    void paginaAdelantada_data()
    {
        QTest::addColumn<bool>("viejaPrimero");
        QTest::newRow("the old answer first") << true;
        QTest::newRow("the old answer last") << false;
    }
    void paginaAdelantada()
    {
        QFETCH(bool, viejaPrimero);
        Banco b;
        b.lista->abrir();
        b.lista->irAPagina(2);
        QCOMPARE(b.fuente.pedidas(), 2);
        QCOMPARE(b.fuente.consulta(1).pagina, 2);
        const auto vieja = [&] { b.fuente.responder(0, pagina({"Arroz", "Azúcar"}, 1, 2)); };
        const auto nueva = [&] { b.fuente.responder(1, pagina({"Sal"}, 2, 2)); };
        if (viejaPrimero) {
            vieja();
            // Dropped: the list still waits for page 2.
            QVERIFY(b.lista->state().cargando);
            QVERIFY(!b.lista->state().respondida);
            nueva();
        } else {
            nueva();
            vieja();
        }
        QCOMPARE(nombres(*b.lista), QStringList{"Sal"});
        QCOMPARE(b.lista->state().pagina, 2);
        QVERIFY(!b.lista->state().cargando);
    }

    // A next page of the previous search, answered after a new search started, is never appended
    // to the new search's rows.
    void siguientePaginaDeOtraBusqueda_data()
    {
        QTest::addColumn<bool>("siguienteAntes");
        QTest::newRow("next page answered first") << true;
        QTest::newRow("next page answered last") << false;
    }
    void siguientePaginaDeOtraBusqueda()
    {
        QFETCH(bool, siguienteAntes);
        Banco b(std::chrono::milliseconds(0));
        b.lista->abrir();
        b.fuente.responder(0, pagina({"Arroz", "Azúcar"}, 1, 3));
        b.lista->siguientePagina();
        QCOMPARE(b.fuente.pedidas(), 2);
        QCOMPARE(b.fuente.consulta(1).pagina, 2);
        QVERIFY(b.lista->state().cargandoMas);
        // A second request for the next page while one is on its way is not sent.
        b.lista->siguientePagina();
        QCOMPARE(b.fuente.pedidas(), 2);
        b.lista->buscar(QStringLiteral("leche"));
        QCOMPARE(b.fuente.pedidas(), 3);
        QCOMPARE(b.fuente.consulta(2).busqueda, QStringLiteral("leche"));
        QCOMPARE(b.fuente.consulta(2).pagina, 1);
        if (siguienteAntes) {
            b.fuente.responder(1, pagina({"Café"}, 2, 3));
            QVERIFY(nombres(*b.lista).isEmpty());
            b.fuente.responder(2, pagina({"Leche entera"}, 1, 1));
        } else {
            b.fuente.responder(2, pagina({"Leche entera"}, 1, 1));
            b.fuente.responder(1, pagina({"Café"}, 2, 3));
        }
        QCOMPARE(nombres(*b.lista), QStringList{"Leche entera"});
        QVERIFY(!b.lista->state().quedanPaginas());
    }

    // A next page appends, and the last page stops asking.
    void siguientePaginaAgrega()
    {
        Banco b;
        b.lista->abrir();
        b.fuente.responder(0, pagina({"Arroz"}, 1, 2));
        b.lista->siguientePagina();
        QVERIFY(b.lista->state().cargandoMas);
        QCOMPARE(nombres(*b.lista), QStringList{"Arroz"});   // the rows stay while it loads
        b.fuente.responder(1, pagina({"Sal"}, 2, 2));
        QCOMPARE(nombres(*b.lista), (QStringList{"Arroz", "Sal"}));
        b.lista->siguientePagina();
        QCOMPARE(b.fuente.pedidas(), 2);
    }

    // Three keys within the debounce send one request with the last text; with a debounce of 0
    // every key sends its own.
    void esperaDeLaBusqueda_data()
    {
        QTest::addColumn<int>("esperaMs");
        QTest::addColumn<int>("antesDeVencer");
        QTest::addColumn<int>("despues");
        QTest::newRow("300 ms") << 300 << 1 << 2;
        QTest::newRow("every keystroke") << 0 << 4 << 4;
    }
    void esperaDeLaBusqueda()
    {
        QFETCH(int, esperaMs);
        QFETCH(int, antesDeVencer);
        QFETCH(int, despues);
        Banco b{std::chrono::milliseconds(esperaMs)};
        b.lista->abrir();
        for (const QString &t : {QStringLiteral("l"), QStringLiteral("le"), QStringLiteral("lec")})
            b.lista->buscar(t);
        QCOMPARE(b.fuente.pedidas(), antesDeVencer);
        Espera::vencerPendientes();
        QCOMPARE(b.fuente.pedidas(), despues);
        QCOMPARE(b.fuente.consulta(despues - 1).busqueda, QStringLiteral("lec"));
        QCOMPARE(b.fuente.consulta(despues - 1).pagina, 1);
    }

    // A failure carries its text, clears the rows and is never "empty"; Reintentar asks the same
    // query again.
    void falloYReintento()
    {
        Banco b;
        ConsultaLista c = b.lista->consulta();
        c.pagina = 3;
        c.busqueda = QStringLiteral("pan");
        b.lista->abrir(c);
        b.fuente.responder(0, fallo(QStringLiteral("Error de conexión: el servidor no respondió")));
        QCOMPARE(b.lista->state().error, std::optional<QString>(QStringLiteral("Error de conexión: el servidor no respondió")));
        QVERIFY(!b.lista->state().vacia());
        QVERIFY(b.lista->state().filas.isEmpty());
        b.lista->reintentar();
        QCOMPARE(b.fuente.pedidas(), 2);
        QVERIFY(b.fuente.consulta(1) == b.fuente.consulta(0));
        QVERIFY(!b.lista->state().error);
        QVERIFY(b.lista->state().cargando);
        b.fuente.responder(1, pagina({}, 3, 3));
        QVERIFY(b.lista->state().vacia());
        // A failure without a text of its own still says something.
        b.lista->reintentar();
        b.fuente.responder(2, fallo(QString()));
        QCOMPARE(b.lista->state().error, std::optional<QString>(QStringLiteral("No se pudo cargar la información")));
    }

    // Filters, sorts and searches start again at page 1; the same sort key flips the order.
    void consultaDeLaLista()
    {
        Banco b(std::chrono::milliseconds(0));
        b.lista->abrir();
        b.lista->irAPagina(4);
        b.lista->filtrar(QStringLiteral("estado"), QStringLiteral("ACTIVOS"));
        QCOMPARE(b.fuente.consulta(2).pagina, 1);
        QCOMPARE(b.fuente.consulta(2).filtro(QStringLiteral("estado")), QStringLiteral("ACTIVOS"));
        b.lista->ordenar(QStringLiteral("nombre"));
        QVERIFY(!b.fuente.consulta(3).ascendente);
        b.lista->ordenar(QStringLiteral("precio"));
        QCOMPARE(b.fuente.consulta(4).ordenarPor, QStringLiteral("precio"));
        QVERIFY(b.fuente.consulta(4).ascendente);
        b.lista->filtrar(QStringLiteral("estado"), QString());
        QCOMPARE(b.fuente.consulta(5).filtro(QStringLiteral("estado")), QString());
        QCOMPARE(b.fuente.negocio(5), 7);
        // A reload after a write keeps the rows until its answer.
        b.fuente.responder(5, pagina({"Arroz"}));
        b.lista->recargar();
        QCOMPARE(nombres(*b.lista), QStringList{"Arroz"});
        QVERIFY(!b.lista->state().cargando);
    }

    // The list belongs to the session: a sign-out or a session of another business puts it back
    // to its start, and an answer still on its way is dropped.
    void vidaDeLaSesion_data()
    {
        QTest::addColumn<bool>("otroNegocio");
        QTest::newRow("sign-out") << false;
        QTest::newRow("another business") << true;
    }
    void vidaDeLaSesion()
    {
        QFETCH(bool, otroNegocio);
        Banco b;
        const ConsultaLista inicial = b.lista->consulta();
        b.lista->abrir();
        b.fuente.responder(0, pagina({"Arroz"}, 1, 2));
        b.lista->filtrar(QStringLiteral("estado"), QStringLiteral("INACTIVOS"));
        QCOMPARE(b.fuente.pedidas(), 2);
        if (otroNegocio)
            b.ambito.auth().setUsuario(sesion(8));
        else
            b.ambito.auth().limpiar();
        QVERIFY(nombres(*b.lista).isEmpty());
        QVERIFY(!b.lista->state().respondida);
        QVERIFY(b.lista->consulta() == inicial);
        b.fuente.responder(1, pagina({"Del negocio anterior"}));
        QVERIFY(nombres(*b.lista).isEmpty());
        QVERIFY(!b.lista->state().respondida);
        if (otroNegocio) {
            b.lista->abrir();
            QCOMPARE(b.fuente.negocio(2), 8);
        } else {
            // Without a session nothing is asked.
            b.lista->abrir();
            QCOMPARE(b.fuente.pedidas(), 2);
        }
    }
};

QTEST_MAIN(TstListaRemota)
#include "tst_lista_remota.moc"
