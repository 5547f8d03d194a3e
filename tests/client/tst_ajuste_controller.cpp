// The adjustment dialog's controller without any widget, against a scripted server: its product
// search, the lines it adds, what stops a send, the lines that would go below zero, the stock of
// another branch, and the key of its sends (the same for a retry, a new one for a corrected body).
#include "apoyo_cliente.h"
#include "servidor_simulado.h"

#include "providers/ajuste_controller.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/token_service.h"
#include "utils/constantes.h"
#include "utils/reloj.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {
QJsonObject producto(qint64 id, const QString &nombre, double stock)
{
    return {{"id_producto", id}, {"nombre", nombre}, {"referencia", QStringLiteral("R-%1").arg(id)}, {"unidad_medida", "Unidad"},
            {"precio_venta", 2500}, {"costo_unitario", 2000}, {"stock_actual", stock}};
}

const QJsonObject kSedes[] = {{{"id_sede", 1}, {"nombre", "Principal"}}, {{"id_sede", 2}, {"nombre", "Norte"}}};

// A signed-in scope, a scripted server and a controller over them.
struct Banco {
    ServidorSimulado srv;
    AmbitoRaiz ambito;
    std::unique_ptr<AjusteController> c;
    std::function<RespuestaSimulada(const PeticionSimulada &)> escritura = [](const PeticionSimulada &) {
        return ServidorSimulado::json(201, R"({"message":"ok","codigo":"AJ-00001","aplicados":1})");
    };
    bool stockFalla = false;   // the branch-stock read answers 500

    explicit Banco(bool multisede = false)
    {
        constantes::fijarDireccionServidor(srv.url());
        ambito.auth().setUsuario(UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "administrador"}}));
        srv.responder([this](const PeticionSimulada &p) {
            if (p.metodo == "POST")
                return escritura(p);
            if (p.ruta.startsWith("/api/sedes/stock/4"))
                return stockFalla ? ServidorSimulado::json(500, R"({"error":"caida"})")
                                  : ServidorSimulado::json(200, R"({"stock":[{"id_producto":7,"stock_empaquetado":12}]})");
            const QJsonObject pagina{{"items", QJsonArray{producto(7, "Arroz Diana 500 g", 10), producto(8, "Azúcar 1 kg", 3)}},
                                     {"total", 2}, {"page", 1}, {"per_page", 20}, {"total_pages", 1}};
            return ServidorSimulado::json(200, QJsonDocument(pagina).toJson());
        });
        c = std::make_unique<AjusteController>(ambito, 4, multisede, true, QList<QJsonObject>{kSedes[0], kSedes[1]},
                                               multisede ? std::optional<qint64>(1) : std::nullopt);
    }
};
}

class TstAjusteController : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        prepararEntornoCliente(QStringLiteral("ajuste_controller"));
        const QString fallo = comprobarAlmacenSeguro();
        if (!fallo.isEmpty())
            QFAIL(qPrintable(QStringLiteral("secure storage unavailable: ") + fallo));
        esperar(TokenService::saveToken(QStringLiteral("token-guion")));
    }
    void init() { Espera::modoManual(true); }
    void cleanup()
    {
        Espera::vencerPendientes();
        Espera::modoManual(false);
    }

    // The search waits for its debounce, asks for active products and offers the answer; adding a
    // result makes it the first line and clears the search; the same product again is highlighted.
    void buscarYAgregar()
    {
        Banco b;
        QSignalSpy resultados(b.c.get(), &AjusteController::resultadosCambiados);
        b.c->buscar(QStringLiteral("ar"));
        b.c->buscar(QStringLiteral("arroz"));
        QCOMPARE(b.srv.peticiones().size(), 0);
        Espera::vencerPendientes();
        QTRY_COMPARE(b.c->resultados().size(), 2);
        QCOMPARE(b.srv.peticiones().size(), 1);
        QVERIFY(b.srv.peticiones().first().ruta.contains("search=arroz"));
        QVERIFY(b.srv.peticiones().first().ruta.contains("estado=ACTIVOS"));
        QCOMPARE(b.c->agregarProducto(b.c->resultados().at(1)), AjusteController::Agregado::nuevo);
        // Adding clears the search and its results.
        QVERIFY(b.c->resultados().isEmpty());
        QCOMPARE(b.c->agregarProducto(producto(7, "Arroz Diana 500 g", 10)), AjusteController::Agregado::nuevo);
        QCOMPARE(b.c->lineas.size(), 2);
        QCOMPARE(b.c->lineas.first().idProducto, 7);   // newest first
        QVERIFY(b.c->busqueda().isEmpty());
        QCOMPARE(b.c->agregarProducto(producto(8, "Azúcar 1 kg", 3)), AjusteController::Agregado::repetido);
        QCOMPARE(b.c->idResaltado, std::optional<qint64>(8));
        QCOMPARE(b.c->agregarProducto(QJsonObject{{"nombre", "Sin id"}}), AjusteController::Agregado::sinId);
        QCOMPARE(b.c->lineas.size(), 2);
    }

    // What stops a send, in order.
    void aviso_data()
    {
        QTest::addColumn<QString>("cantidad");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<bool>("multisedeSinSede");
        QTest::addColumn<QString>("aviso");   // empty: none
        QTest::newRow("no quantity") << "" << "Conteo" << false << "Agrega al menos un producto con una cantidad distinta a la actual";
        QTest::newRow("counted the stock itself") << "10" << "Conteo" << false
                                                  << "Agrega al menos un producto con una cantidad distinta a la actual";
        QTest::newRow("no reason") << "7" << "  " << false << "El motivo es obligatorio";
        QTest::newRow("no branch") << "7" << "Conteo" << true << "Selecciona la sede afectada";
        QTest::newRow("ready") << "7" << "Conteo" << false << "";
    }
    void aviso()
    {
        QFETCH(QString, cantidad);
        QFETCH(QString, motivo);
        QFETCH(bool, multisedeSinSede);
        QFETCH(QString, aviso);
        Banco b(multisedeSinSede);
        if (multisedeSinSede)
            b.c->idSede.reset();
        b.c->agregarProducto(producto(7, "Arroz Diana 500 g", 10));
        b.c->lineas.first().stockActual = 10;
        b.c->lineas.first().cantidadTexto = cantidad;
        b.c->motivo = motivo;
        QCOMPARE(b.c->aviso().value_or(QString()), aviso);
    }

    // In movement mode an exit beyond the stock is named before the send; a count never is.
    void lineasNegativas_data()
    {
        QTest::addColumn<int>("modo");   // 0: count, 1: movement
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("cantidad");
        QTest::addColumn<int>("negativas");
        QTest::newRow("exit beyond the stock") << 1 << "SALIDA" << "5" << 1;
        QTest::newRow("exit of the whole stock") << 1 << "SALIDA" << "3" << 0;
        QTest::newRow("entry") << 1 << "ENTRADA" << "50" << 0;
        QTest::newRow("count below") << 0 << "ENTRADA" << "0" << 0;
    }
    void lineasNegativas()
    {
        QFETCH(int, modo);
        QFETCH(QString, tipo);
        QFETCH(QString, cantidad);
        QFETCH(int, negativas);
        Banco b;
        b.c->cambiarModo(modo == 0 ? AjusteModo::conteo : AjusteModo::movimiento);
        b.c->agregarProducto(producto(8, "Azúcar 1 kg", 3));
        b.c->lineas.first().tipoMovimiento = tipo;
        b.c->lineas.first().cantidadTexto = cantidad;
        QCOMPARE(b.c->lineasNegativas().size(), negativas);
    }

    // A refused send and its retry carry the same key; a corrected body a new one.
    void claveDeLosEnvios()
    {
        Banco b;
        b.escritura = [](const PeticionSimulada &) { return ServidorSimulado::json(422, R"({"error":"Stock insuficiente"})"); };
        b.c->agregarProducto(producto(7, "Arroz Diana 500 g", 10));
        b.c->lineas.first().cantidadTexto = QStringLiteral("7");
        b.c->motivo = QStringLiteral("Conteo anual");
        ResultadoServicio r = esperar(b.c->aplicar());
        QVERIFY(!r.exito());
        QCOMPARE(r.texto(), QStringLiteral("Stock insuficiente"));
        esperar(b.c->aplicar());
        QCOMPARE(b.srv.claves().size(), 2);
        QCOMPARE(b.srv.claves().at(1), b.srv.claves().at(0));
        const QJsonObject enviado = QJsonDocument::fromJson(b.srv.peticiones().last().cuerpo).object();
        QCOMPARE(enviado.value("motivo").toString(), QStringLiteral("Conteo anual"));
        QCOMPARE(enviado.value("lineas").toArray().first().toObject().value("cantidad").toDouble(), 3.0);
        b.escritura = [](const PeticionSimulada &) {
            return ServidorSimulado::json(201, R"({"message":"ok","codigo":"AJ-00001","aplicados":1})");
        };
        b.c->lineas.first().cantidadTexto = QStringLiteral("8");
        r = esperar(b.c->aplicar());
        QVERIFY(r.exito());
        QVERIFY(b.srv.claves().at(2) != b.srv.claves().at(0));
        QCOMPARE(AjusteController::textoAplicado(r, 1), QStringLiteral("Ajuste AJ-00001 registrado · 1 producto"));
        // Large counts group their thousands.
        QCOMPARE(AjusteController::productos(5000), QStringLiteral("5.000 productos"));
        QCOMPARE(AjusteController::textoAplicado(ResultadoServicio(QJsonObject{{"success", true}}), 2002), QStringLiteral("2.002 ajustes aplicados"));
    }

    // Another branch: the lines take its stock (what the server says there; none is 0).
    void otraSede()
    {
        Banco b(true);
        b.c->agregarProducto(producto(7, "Arroz Diana 500 g", 10));
        b.c->agregarProducto(producto(8, "Azúcar 1 kg", 3));
        QVERIFY(!esperar(b.c->cambiarSede(1)));   // the same branch: nothing to do
        QVERIFY(esperar(b.c->cambiarSede(2)));
        QCOMPARE(b.c->linea(7)->stockActual, 12.0);
        QCOMPARE(b.c->linea(8)->stockActual, 0.0);
        QCOMPARE(b.c->nombreSede(2), QStringLiteral("Norte"));
        QVERIFY(std::any_of(b.srv.peticiones().cbegin(), b.srv.peticiones().cend(),
                            [](const PeticionSimulada &p) { return p.ruta.startsWith("/api/sedes/stock/4?id_sede=2"); }));
        QCOMPARE(b.c->cuerpo().value("id_sede").toInteger(), 2);
    }

    // A count is compared with the branch's stock only once that stock is known: a line picked
    // before its stock arrived, or whose read failed, makes no change (and stops a send with its
    // reason) until a read gives it; it never counts against 0.
    void stockSinLeer()
    {
        Banco b(true);
        const auto lecturasStock = [&] {
            int n = 0;
            for (const PeticionSimulada &p : b.srv.peticiones())
                n += p.ruta.startsWith("/api/sedes/stock/4") ? 1 : 0;
            return n;
        };
        b.c->motivo = QStringLiteral("Conteo");
        // Picked straight away: read for the line, then compared with it.
        b.c->agregarProducto(producto(7, "Arroz Diana 500 g", 10));
        QVERIFY(!b.c->linea(7)->stockConocido);
        b.c->linea(7)->cantidadTexto = QStringLiteral("12");
        QCOMPARE(b.c->lineasValidasCount(), 0);
        QTRY_VERIFY(b.c->linea(7)->stockConocido);
        QCOMPARE(b.c->linea(7)->stockActual, 12.0);
        QCOMPARE(b.c->lineasValidasCount(), 0);   // counted what there is: no change
        b.c->linea(7)->cantidadTexto = QStringLiteral("4");
        QCOMPARE(b.c->cuerpo().value("lineas").toArray().first().toObject().value("cantidad").toDouble(), 8.0);

        // The read fails: no stock, no change, and the send waits with the product's name.
        b.stockFalla = true;
        const int antes = lecturasStock();
        b.c->agregarProducto(producto(8, "Azúcar 1 kg", 3));
        QTRY_COMPARE(lecturasStock(), antes + 1);
        QTest::qWait(100);
        QVERIFY(!b.c->linea(8)->stockConocido);
        b.c->linea(8)->cantidadTexto = QStringLiteral("2");
        QCOMPARE(b.c->lineasValidasCount(), 1);
        QVERIFY(b.c->hayStockPendiente());
        QCOMPARE(b.c->aviso(), std::optional<QString>(QStringLiteral("Todavía no se conoce el stock de Azúcar 1 kg en la sede; espera un "
                                                                     "momento y vuelve a intentarlo")));
        // In movement mode nothing is compared: the line moves what is typed.
        b.c->cambiarModo(AjusteModo::movimiento);
        b.c->linea(8)->cantidadTexto = QStringLiteral("2");
        b.c->linea(7)->cantidadTexto = QStringLiteral("1");
        QCOMPARE(b.c->lineasValidasCount(), 2);
        QVERIFY(!b.c->aviso());
        b.c->cambiarModo(AjusteModo::conteo);
        b.c->linea(8)->cantidadTexto = QStringLiteral("2");
        // Read again (the send does it first): the server has none of it at this branch.
        b.stockFalla = false;
        esperar(b.c->leerStockPendiente());
        QVERIFY(b.c->linea(8)->stockConocido);
        QCOMPARE(b.c->linea(8)->stockActual, 0.0);
        QVERIFY(!b.c->hayStockPendiente());
        QVERIFY(!b.c->aviso());

        // Another branch whose read fails: the lines wait again instead of counting against 0.
        b.stockFalla = true;
        QVERIFY(esperar(b.c->cambiarSede(2)));
        QVERIFY(!b.c->linea(7)->stockConocido);
        QVERIFY(!b.c->linea(8)->stockConocido);
        b.c->linea(7)->cantidadTexto = QStringLiteral("4");
        QCOMPARE(b.c->lineasValidasCount(), 0);
        b.stockFalla = false;
        esperar(b.c->leerStockPendiente());
        QCOMPARE(b.c->linea(7)->stockActual, 12.0);
        QCOMPARE(b.c->lineasValidasCount(), 2);   // 4 of 12, and 2 of none
    }
};

QTEST_MAIN(TstAjusteController)
#include "tst_ajuste_controller.moc"
