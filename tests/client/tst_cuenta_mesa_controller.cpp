// The table account's controller without any widget, against a scripted server: the round the
// waiter puts together (one more of the same dish, what goes out, a refusal that keeps it), the
// options of a dish (a failed read waits in the round, said, and can be tried again), and the free
// tables of a move (a failed read is a failure with "Reintentar", never "no free table").
#include "apoyo_cliente.h"
#include "servidor_simulado.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/cuenta_mesa_controller.h"
#include "services/token_service.h"
#include "utils/constantes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {
using Linea = CuentaMesaController::LineaBorrador;

QByteArray json(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

const QJsonObject kCuenta{{"id_cuenta_mesa", 7}, {"id_mesa", 1}, {"estado", "abierta"}, {"tipo_pedido", "mesa"}, {"lineas", QJsonArray()}};

// Zone "Salón": table 1 is the account's own, 2 has an open account, 3 and 4 are free.
const QJsonObject kMapa{{"zonas", QJsonArray{QJsonObject{{"nombre", "Salón"},
                                                         {"mesas", QJsonArray{QJsonObject{{"id_mesa", 1}, {"nombre", "1"}, {"cuentas_abiertas", QJsonArray{7}}},
                                                                              QJsonObject{{"id_mesa", 2}, {"nombre", "2"}, {"cuentas_abiertas", QJsonArray{9}}},
                                                                              QJsonObject{{"id_mesa", 3}, {"nombre", "3"}, {"cuentas_abiertas", QJsonArray()}},
                                                                              QJsonObject{{"id_mesa", 4}, {"nombre", "VIP"}}}}}}}};

ItemCatalogo plato(qint64 id, const QString &nombre)
{
    return ItemCatalogo::fromJson({{"tipo_item", "servicio"}, {"id_servicio", id}, {"nombre", nombre}, {"precio_venta", 12000}});
}

// A signed-in scope, a scripted server and a controller of account 7 over them. Each read can be
// made to fail; the round's send answers `envio`.
struct Banco {
    ServidorSimulado srv;
    AmbitoRaiz ambito;
    std::unique_ptr<CuentaMesaController> c;
    bool mapaFalla = false;
    bool opcionesFallan = false;
    RespuestaSimulada envio = ServidorSimulado::json(201, R"({"success":true,"message":"Tanda agregada"})");

    Banco()
    {
        constantes::fijarDireccionServidor(srv.url());
        ambito.auth().setUsuario(UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "administrador"}}));
        srv.responder([this](const PeticionSimulada &p) {
            if (p.metodo == "POST" && p.ruta == "/api/salon/cuentas/7/lineas")
                return envio;
            if (p.ruta == "/api/salon/cuentas/7")
                return ServidorSimulado::json(200, json({{"cuenta", kCuenta}}));
            if (p.ruta.startsWith("/api/salon/4/zonas"))
                return ServidorSimulado::json(200, json(kMapa));
            if (p.ruta == "/api/salon/4/mapa")
                return mapaFalla ? ServidorSimulado::json(500, R"({"error":"caida"})") : ServidorSimulado::json(200, json(kMapa));
            if (p.ruta.endsWith("/modificadores")) {
                if (opcionesFallan)
                    return ServidorSimulado::json(503, R"({"error":"caida"})");
                return ServidorSimulado::json(200, R"({"grupos":[{"id_modificador_grupo":5,"nombre":"Término","obligatorio":true}]})");
            }
            return ServidorSimulado::json(404, R"({"error":"no"})");
        });
        c = std::make_unique<CuentaMesaController>(ambito, 7);
        esperar(c->cargar());
    }
    int envios() const { return srv.contar("POST", "/api/salon/cuentas/7/lineas"); }
};
}

class TstCuentaMesaController : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        prepararEntornoCliente(QStringLiteral("cuenta_mesa_controller"));
        const QString fallo = comprobarAlmacenSeguro();
        if (!fallo.isEmpty())
            QFAIL(qPrintable(QStringLiteral("secure storage unavailable: ") + fallo));
        esperar(TokenService::saveToken(QStringLiteral("token-guion")));
    }

    // The same dish again, with the same options and no note, is one more of that line; a note, other
    // options or another kind make a line of their own. What goes out leaves the lines at zero out.
    void armarTanda()
    {
        Banco b;
        b.c->agregarAlBorrador({.tipo = "servicio", .id = 9, .nombre = "Bandeja"});
        b.c->agregarAlBorrador({.tipo = "servicio", .id = 9, .nombre = "Bandeja"});
        QCOMPARE(b.c->borrador().size(), 1);
        QCOMPARE(b.c->borrador().at(0).cantidad, QStringLiteral("2"));
        b.c->setNota(0, QStringLiteral("sin cebolla"));
        b.c->agregarAlBorrador({.tipo = "servicio", .id = 9, .nombre = "Bandeja"});
        b.c->agregarAlBorrador({.tipo = "servicio", .id = 9, .nombre = "Bandeja", .mods = {3}});
        b.c->agregarAlBorrador({.tipo = "producto", .id = 9, .nombre = "Gaseosa"});
        QCOMPARE(b.c->borrador().size(), 4);
        b.c->setCantidad(1, QStringLiteral("0"));
        const QJsonArray items = b.c->itemsTanda();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0).toObject(), (QJsonObject{{"tipo_item", "servicio"}, {"id_servicio", 9}, {"cantidad", 2}, {"nota_libre", "sin cebolla"}}));
        QCOMPARE(items.at(1).toObject().value("modificadores").toArray(), QJsonArray{3});
        QCOMPARE(items.at(2).toObject().value("id_producto").toInteger(), 9);
        QVERIFY(!b.c->avisoTanda());
        b.c->quitarDelBorrador(0);
        b.c->quitarDelBorrador(1);
        b.c->quitarDelBorrador(1);
        QCOMPARE(b.c->avisoTanda().value_or(QString()), QStringLiteral("La cantidad debe ser mayor que cero"));
    }

    // What a pick adds is its unit price times its quantity rounded once to the cent, as the server
    // stores it; a quantity not above zero (or not a number) adds nothing.
    void importeDeUnaLinea_data()
    {
        QTest::addColumn<qint64>("centavos");
        QTest::addColumn<QString>("cantidad");
        QTest::addColumn<qint64>("esperado");
        QTest::newRow("entera") << qint64(3200000) << "2" << qint64(6400000);
        QTest::newRow("fraccion") << qint64(1234500) << "1,5" << qint64(1851750);
        QTest::newRow("redondeada una vez") << qint64(99) << "1,333" << qint64(132);
        QTest::newRow("cero") << qint64(1000) << "0" << qint64(0);
        QTest::newRow("vacia") << qint64(1000) << "" << qint64(0);
    }
    void importeDeUnaLinea()
    {
        QFETCH(qint64, centavos);
        QFETCH(QString, cantidad);
        QFETCH(qint64, esperado);
        const Linea l{.tipo = "producto", .id = 2, .nombre = "Gaseosa", .precio = Dinero::centavos(centavos), .cantidad = cantidad};
        QCOMPARE(CuentaMesaController::importe(l).centavos(), esperado);
    }

    // A dish's unit price takes its chosen options' price changes (never below zero); the round's
    // total is its picks' amounts and follows a typed quantity without redrawing the round.
    void totalDeLaTanda()
    {
        Banco b;
        const QJsonArray grupos{QJsonObject{{"id_modificador_grupo", 5},
                                            {"opciones", QJsonArray{QJsonObject{{"id_modificador", 1}, {"nombre", "Papas"}, {"delta_precio", 2000}},
                                                                    QJsonObject{{"id_modificador", 2}, {"nombre", "Sin arroz"}, {"delta_precio", -500}},
                                                                    QJsonObject{{"id_modificador", 3}, {"nombre", "Cortesía"}, {"delta_precio", -50000}}}}}};
        const Dinero base = Dinero::pesos(12000);
        QCOMPARE(CuentaMesaController::precioConOpciones(base, grupos, {}), base);
        QCOMPARE(CuentaMesaController::precioConOpciones(base, grupos, {1, 2}), Dinero::pesos(13500));
        QCOMPARE(CuentaMesaController::precioConOpciones(base, grupos, {3}), Dinero());
        const Dinero conPapas = CuentaMesaController::precioConOpciones(base, grupos, {1});
        b.c->agregarAlBorrador({.tipo = "servicio", .id = 9, .nombre = "Bandeja", .precio = conPapas, .mods = {1}});
        b.c->agregarAlBorrador({.tipo = "servicio", .id = 9, .nombre = "Bandeja", .precio = conPapas, .mods = {1}});
        b.c->agregarAlBorrador({.tipo = "producto", .id = 2, .nombre = "Gaseosa", .precio = Dinero::centavos(350050)});
        QCOMPARE(b.c->totalTanda(), Dinero::pesos(31500) + Dinero::centavos(50));
        QSignalSpy total(b.c.get(), &CuentaMesaController::totalTandaCambiado);
        QSignalSpy redibujos(b.c.get(), &CuentaMesaController::borradorCambiado);
        b.c->setCantidad(1, QStringLiteral("3"));
        QCOMPARE(total.size(), 1);
        QCOMPARE(redibujos.size(), 0);
        QCOMPARE(b.c->totalTanda(), Dinero::pesos(38501) + Dinero::centavos(50));
        b.c->setCantidad(0, QStringLiteral("0"));
        QCOMPARE(b.c->totalTanda(), Dinero::pesos(10501) + Dinero::centavos(50));
    }

    // A round the server refuses stays as the waiter left it (and can be sent again); once taken it
    // is emptied and the account is read again.
    void tandaRechazadaSeConserva()
    {
        Banco b;
        b.envio = ServidorSimulado::json(409, R"({"success":false,"message":"La cuenta ya no está abierta"})");
        b.c->agregarAlBorrador({.tipo = "servicio", .id = 9, .nombre = "Bandeja", .mods = {3}, .resumen = "Medio"});
        b.c->agregarAlBorrador({.tipo = "producto", .id = 2, .nombre = "Gaseosa"});
        b.c->setCantidad(1, QStringLiteral("3"));
        b.c->setNota(0, QStringLiteral("para el niño"));
        const QJsonArray antes = b.c->itemsTanda();
        const ResultadoServicio r = esperar(b.c->enviarTanda());
        QVERIFY(!r.exito());
        QCOMPARE(r.texto(), QString::fromUtf8("La cuenta ya no está abierta"));
        QCOMPARE(b.c->borrador().size(), 2);
        QCOMPARE(b.c->itemsTanda(), antes);
        QCOMPARE(b.c->borrador().at(0).resumen, QStringLiteral("Medio"));

        b.envio = ServidorSimulado::json(201, R"({"success":true})");
        const int lecturas = b.srv.contar("GET", "/api/salon/cuentas/7");
        QVERIFY(esperar(b.c->enviarTanda()).exito());
        QCOMPARE(b.envios(), 2);
        QVERIFY(b.c->borrador().isEmpty());
        QCOMPARE(b.srv.contar("GET", "/api/salon/cuentas/7"), lecturas + 1);
    }

    // A dish's options that cannot be read keep it out of the round, waiting with the failure said;
    // the round is not sent while it waits. Read again they come, and the dish leaves the wait.
    // A product has no options to read.
    void opcionesDeUnPlato()
    {
        Banco b;
        b.opcionesFallan = true;
        b.c->agregarAlBorrador({.tipo = "producto", .id = 2, .nombre = "Gaseosa"});
        QVERIFY(!esperar(b.c->leerOpciones(plato(9, "Churrasco"))));
        QCOMPARE(b.c->pendientes().size(), 1);
        QVERIFY(!b.c->pendientes().at(0).cargando);
        QCOMPARE(b.c->pendientes().at(0).error, QStringLiteral("No se pudieron cargar las opciones de Churrasco"));
        QVERIFY(b.c->avisoTanda().value_or(QString()).contains(QStringLiteral("Churrasco")));
        QVERIFY(!esperar(b.c->enviarTanda()).exito());
        QCOMPARE(b.envios(), 0);

        b.opcionesFallan = false;
        b.c->quitarPendiente(b.c->pendientes().at(0).clave);
        const std::optional<QJsonArray> grupos = esperar(b.c->leerOpciones(plato(9, "Churrasco")));
        QVERIFY(grupos);
        QCOMPARE(grupos->size(), 1);
        QVERIFY(b.c->pendientes().isEmpty());
        QVERIFY(!b.c->avisoTanda());

        const int pedidas = int(b.srv.peticiones().size());
        const std::optional<QJsonArray> producto =
            esperar(b.c->leerOpciones(ItemCatalogo::fromJson({{"tipo_item", "producto"}, {"id_producto", 2}, {"nombre", "Gaseosa"}})));
        QVERIFY(producto && producto->isEmpty());
        QCOMPARE(int(b.srv.peticiones().size()), pedidas);
    }

    // Giving the round up forgets the dishes waiting for their options too: an answer that comes
    // afterwards adds nothing.
    void descartarTanda()
    {
        Banco b;
        b.c->agregarAlBorrador({.tipo = "producto", .id = 2, .nombre = "Gaseosa"});
        auto lectura = b.c->leerOpciones(plato(9, "Churrasco"));
        QCOMPARE(b.c->pendientes().size(), 1);
        QVERIFY(b.c->pendientes().at(0).cargando);
        b.c->descartarBorrador();
        QVERIFY(!esperar(std::move(lectura)));
        QVERIFY(b.c->borrador().isEmpty());
        QVERIFY(b.c->pendientes().isEmpty());
    }

    // The free tables: loading, then the floor's free ones without the account's own; a failed read
    // is a failure with its text and no table, never an empty floor; trying again brings them.
    void mesasLibres()
    {
        Banco b;
        b.mapaFalla = true;
        QSignalSpy cambios(b.c.get(), &CuentaMesaController::mesasLibresCambiadas);
        auto carga = b.c->cargarMesasLibres();
        QVERIFY(b.c->mesasLibres().cargando);
        esperar(std::move(carga));
        QCOMPARE(cambios.size(), 2);
        QVERIFY(b.c->mesasLibres().error);
        QVERIFY(b.c->mesasLibres().respondida);
        QVERIFY(!b.c->mesasLibres().vacia());

        b.mapaFalla = false;
        esperar(b.c->cargarMesasLibres());
        QVERIFY(!b.c->mesasLibres().error);
        const QList<CuentaMesaController::MesaLibre> esperadas{{3, QString::fromUtf8("Salón · 3")}, {4, QString::fromUtf8("Salón · VIP")}};
        QCOMPARE(b.c->mesasLibres().filas, esperadas);
    }
};

QTEST_MAIN(TstCuentaMesaController)
#include "tst_cuenta_mesa_controller.moc"
