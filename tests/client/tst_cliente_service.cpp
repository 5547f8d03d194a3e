// The customer service against a scripted server: what each answer becomes (statuses, texts,
// bodies that are not objects), the idempotency key of every save, and the list query as sent.
#include "apoyo_pantallas.h"
#include "apoyo_servicios.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "screens/clientes_screen.h"
#include "services/cliente_service.h"
#include "services/intento_escritura.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/dialogos/cliente_modal.h"
#include "utils/constantes.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

// init opens a fresh scripted server and cleanup closes it around every test row, so each row's
// request list starts empty.
class TstClienteService : public SuiteServicio {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A failed start reports the text held in fallo_. prepararPantallas readies the widget
        // tests that come later in this suite.
        QVERIFY2(iniciar(QStringLiteral("servicio_clientes")), qPrintable(fallo_));
        prepararPantallas();
    }
    void cleanupTestCase() { terminar(); }
    void init() { abrirServidor(); }
    void cleanup() { cerrarServidor(); }

    void guardar_data()
    {
        // Supplies the "status" and "cuerpo" columns that guardar fetches; each row then adds the
        // expected outcome and message.
        columnasRespuesta();
        QTest::addColumn<bool>("exito");
        QTest::addColumn<QString>("mensaje");   // "<none>": no message key
        QTest::newRow("201") << 201 << QByteArray("{\"message\": \"Cliente creado\", \"id_cliente\": 4}") << true << "Cliente creado";
        // A success without text gets the default "Operación exitosa", while the 409 row below,
        // which fails, has no message key at all.
        QTest::newRow("200 sin texto") << 200 << QByteArray("{}") << true << "Operación exitosa";
        QTest::newRow("400 con error") << 400 << QByteArray("{\"error\": \"Falta el nombre\"}") << false << "Falta el nombre";
        QTest::newRow("409 sin texto") << 409 << QByteArray("{\"otro\": 1}") << false << "<none>";
        // A body that parses but is an array is treated like one that is not JSON: a connection
        // error naming the HTTP status.
        QTest::newRow("cuerpo lista") << 200 << QByteArray("[1, 2]") << false << "Error de conexión: la respuesta del servidor no es válida (HTTP 200)";
        QTest::newRow("no JSON") << 502 << QByteArray("<html>") << false << "Error de conexión: la respuesta del servidor no es válida (HTTP 502)";
    }
    void guardar()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(bool, exito);
        QFETCH(QString, mensaje);
        // Sets the answer the scripted server gives to the next request.
        respuesta_ = con(status, cuerpo);
        const QJsonObject body{{"id_negocio", 3}, {"nombre", "ANA"}};
        // The key comes from the attempt together with the body. The calls below show that the
        // same body gives the same key and a changed body gives a new one.
        IntentoEscritura intento;
        const ResultadoServicio r = esperar(ClienteService::crear(body, intento.clave(body)));
        QCOMPARE(r.exito(), exito);
        if (mensaje == QStringLiteral("<none>"))
            QVERIFY(!r.contiene(QStringLiteral("message")));
        else
            QCOMPARE(r.valor(QStringLiteral("message")).toString(), mensaje);
        // One POST with the body and the dialog's key of the program's format: the same body again
        // (a retry) carries the same key, a changed body a new one.
        QCOMPARE(srv_->peticiones().size(), 1);
        const PeticionSimulada p = srv_->peticiones().first();
        QCOMPARE(p.metodo, QByteArray("POST"));
        QCOMPARE(p.ruta, QByteArray("/api/clientes/"));
        QCOMPARE(QJsonDocument::fromJson(p.cuerpo).object(), body);
        // The key must use the program's "fe-" prefix.
        QVERIFY(p.cabecera("Idempotency-Key").startsWith("fe-"));
        esperar(ClienteService::crear(body, intento.clave(body)));
        QCOMPARE(srv_->peticiones().at(1).cabecera("Idempotency-Key"), p.cabecera("Idempotency-Key"));
        QJsonObject otro = body;
        otro.insert(QStringLiteral("nombre"), QStringLiteral("ANA MARÍA"));
        esperar(ClienteService::crear(otro, intento.clave(otro)));
        QVERIFY(srv_->peticiones().at(2).cabecera("Idempotency-Key") != p.cabecera("Idempotency-Key"));
    }

    void eliminar_data()
    {
        columnasRespuesta();
        QTest::addColumn<bool>("exito");
        QTest::addColumn<QString>("mensaje");
        // A 200 with an empty object succeeds with no message, whereas a 404 with an empty object
        // gets "Error al eliminar". The default text is only added on failure.
        QTest::newRow("200 sin texto") << 200 << QByteArray("{}") << true << "<none>";
        QTest::newRow("200 con texto") << 200 << QByteArray("{\"message\": \"Cliente desactivado\"}") << true << "Cliente desactivado";
        QTest::newRow("409 con error") << 409 << QByteArray("{\"error\": \"Tiene saldo\"}") << false << "Tiene saldo";
        QTest::newRow("404 sin texto") << 404 << QByteArray("{}") << false << "Error al eliminar";
        QTest::newRow("cuerpo lista") << 200 << QByteArray("[]") << false << "Error de conexión: la respuesta del servidor no es válida (HTTP 200)";
    }
    void eliminar()
    {
        QFETCH(bool, exito);
        QFETCH(QString, mensaje);
        responderFila();
        // mapa() gives the result as one object, with "success" and any message.
        const QJsonObject r = esperar(ClienteService::eliminar(12)).mapa();
        QCOMPARE(r.value("success").toBool(), exito);
        if (mensaje == QStringLiteral("<none>"))
            QVERIFY(!r.contains(QStringLiteral("message")));
        else
            QCOMPARE(r.value("message").toString(), mensaje);
        QCOMPARE(srv_->peticiones().first().metodo, QByteArray("DELETE"));
        QCOMPARE(srv_->peticiones().first().ruta, QByteArray("/api/clientes/12"));
    }

    void verificar()
    {
        // 404 with an object: success false plus the object's keys.
        respuesta_ = con(404, "{\"mensaje\": \"Cliente no encontrado\", \"bloqueado\": false}");
        QJsonObject r = esperar(ClienteService::eliminable(5)).mapa();
        QCOMPARE(r.value("success"), QJsonValue(false));
        QCOMPARE(r.value("mensaje").toString(), QStringLiteral("Cliente no encontrado"));
        QCOMPARE(r.value("bloqueado"), QJsonValue(false));
        QCOMPARE(srv_->peticiones().first().ruta, QByteArray("/api/clientes/5/eliminable"));
        // A body `success` wins.
        respuesta_ = con(200, "{\"success\": false, \"puede_eliminar\": true}");
        r = esperar(ClienteService::eliminable(5)).mapa();
        QCOMPARE(r.value("success"), QJsonValue(false));
        QCOMPARE(r.value("puede_eliminar"), QJsonValue(true));
        // A list: the connection failure.
        respuesta_ = con(200, "[]");
        r = esperar(ClienteService::eliminable(5)).mapa();
        QCOMPARE(r.value("success"), QJsonValue(false));
        QVERIFY(r.value("message").toString().startsWith(QStringLiteral("Error de conexión: ")));
    }

    void listar()
    {
        // Checks the exact query of a list request. consulta(5) gives limit=5, and 9 is the
        // business id in the path. The leading space of the search is kept and encoded, " ana
        // maría" becoming "%20ana%20mar%C3%ADa". The default sort NOMBRE asc comes before the
        // filters, which appear in the order they were set.
        respuesta_ = con(200, "{\"clientes\": [], \"total\": 0}");
        ConsultaLista c = ClienteService::consulta(5);
        c.busqueda = QStringLiteral(" ana maría");
        c.setFiltro(QStringLiteral("estado"), QStringLiteral("ACTIVOS"));
        c.setFiltro(QStringLiteral("saldo"), QStringLiteral("CON SALDO"));
        const PaginaLista p = esperar(ClienteService::listar(9, c));
        QVERIFY(!p.error);
        QCOMPARE(srv_->peticiones().first().ruta,
                 QByteArray("/api/clientes/9?page=1&limit=5&search=%20ana%20mar%C3%ADa&sort_by=NOMBRE&order=asc&estado=ACTIVOS&saldo=CON%20SALDO"));
        // On a 500 the list reports an error and takes its message from the body's "error" text.
        respuesta_ = con(500, "{\"error\": \"x\"}");
        QVERIFY(esperar(ClienteService::listar(9, ClienteService::consulta())).error);
        QCOMPARE(esperar(ClienteService::listar(9, ClienteService::consulta())).mensaje, QStringLiteral("x"));
        // A body that is not JSON also marks the page as an error.
        respuesta_ = con(200, "no es json");
        QVERIFY(esperar(ClienteService::listar(9, ClienteService::consulta())).error);
    }

    void respuestaAdelantadaSeDescarta()
    {
        // "ab" answers after "abc": the list keeps the rows of "abc", the last search started.
        ServidorSimulado::Contestar primera;
        // Holds back only the "ab" search. The trailing "&" keeps "search=abc&" from matching, so
        // the later search is answered at once.
        srv_->manejar([&](const PeticionSimulada &p, ServidorSimulado::Contestar c) {
            if (p.ruta.contains("search=ab&"))
                primera = c;
            else
                c(con(200, "{\"clientes\": [{\"id_cliente\": 2, \"nombre\": \"ABC\"}], \"total\": 1}"));
        });
        AmbitoRaiz ambito;
        ambito.auth().setUsuario(UsuarioSesion::fromJson({{"id_negocio", 9}, {"id_usuario", 1}}));
        auto &lista = ClientesScreen::listaEn(ambito);
        // The first search's task is kept so that it can be awaited after its late answer.
        auto t1 = lista.buscarYa(QStringLiteral("ab"));
        QTRY_VERIFY(primera);
        esperar(lista.buscarYa(QStringLiteral("abc")));
        QCOMPARE(lista.state().filas.size(), 1);
        // The late answer holds two rows. After it arrives, the list must keep the one row of
        // "abc" and must not show itself as still loading.
        primera(con(200, "{\"clientes\": [{\"id_cliente\": 1}, {\"id_cliente\": 3}], \"total\": 2}"));
        esperar(std::move(t1));
        QCOMPARE(lista.state().filas.size(), 1);
        QCOMPARE(lista.state().filas.first().value("nombre").toString(), QStringLiteral("ABC"));
        QVERIFY(!lista.state().cargando);
    }

    // The dialog closed with "Cancelar" while its save was on its way: a save that then succeeds
    // still hands the body over; when the opener has gone away, nothing is called.
    void guardadoTrasCancelar_data()
    {
        QTest::addColumn<bool>("cerrarLaVista");
        QTest::newRow("vista presente") << false;
        QTest::newRow("vista cerrada") << true;
    }
    void guardadoTrasCancelar()
    {
        QFETCH(bool, cerrarLaVista);
        ServidorSimulado::Contestar pendiente;
        // The handler never answers by itself, so the save stays in flight until `pendiente` is
        // called.
        srv_->manejar([&](const PeticionSimulada &, ServidorSimulado::Contestar c) { pendiente = c; });
        AmbitoRaiz ambito;
        ambito.auth().setUsuario(UsuarioSesion::fromJson({{"id_negocio", 9}, {"id_usuario", 1}}));
        QWidget ventana;
        // The window is sized and shown so that the modal opens over it and its buttons can be
        // clicked.
        ventana.resize(1000, 800);
        auto *vista = new QWidget(&ventana);
        ventana.show();
        int llamadas = 0;
        QJsonObject recibido;
        ClienteModal::show(vista, [&](const QJsonObject &c) { ++llamadas; recibido = c; }, ambito);
        QTRY_VERIFY(AppModal::superior(&ventana));
        AppModal *m = AppModal::superior(&ventana);
        for (const auto &[campo, texto] : QList<QPair<QString, QString>>{{"identificacion", "123"}, {"nombre", "ana"},
                                                                         {"telefono", "300"}, {"email", "A@B.CO"}})
            teclear(m->findChild<AppTextField *>(campo)->lineEdit(), texto);
        QTest::mouseClick(m->findChild<AppButton *>(QStringLiteral("guardarCliente")), Qt::LeftButton);
        QTRY_VERIFY(pendiente);
        QTest::mouseClick(m->findChild<AppButton *>(QStringLiteral("cancelarCliente")), Qt::LeftButton);
        // Cancelling must close the dialog even while the request is pending, and must not call
        // the callback yet.
        QTRY_VERIFY(!AppModal::superior(&ventana));
        QCOMPARE(llamadas, 0);
        // Deleting the view stands for the opener having gone away before the answer arrives.
        if (cerrarLaVista)
            delete vista;
        // Waits for the network reply to finish, then processes the queued events so that the
        // dialog's handler has run before the count is checked.
        QSignalSpy respuesta(&ApiClient::red(), &QNetworkAccessManager::finished);
        pendiente(con(201, "{\"message\": \"Cliente creado\", \"id_cliente\": 5}"));
        QVERIFY(respuesta.wait(10000));
        QCoreApplication::processEvents();
        QCOMPARE(llamadas, cerrarLaVista ? 0 : 1);
        if (!cerrarLaVista) {
            QCOMPARE(recibido.value("nombre").toString(), QStringLiteral("ANA"));
            QCOMPARE(recibido.value("email").toString(), QStringLiteral("a@b.co"));
            // The body handed over is the one typed in, without the id that the server's answer
            // carried.
            QVERIFY(!recibido.contains(QStringLiteral("id_cliente")));
        }
    }

    void sinServidor()
    {
        // The scripted server is dropped and the address points at port 1 on the loopback.
        // Creating, deleting and listing must each end in the "Error de conexión: " text.
        srv_.reset();
        constantes::fijarDireccionServidor(QStringLiteral("http://127.0.0.1:1"));
        const ResultadoServicio g = esperar(ClienteService::crear({}, QString()));
        QVERIFY(!g.exito());
        QVERIFY(g.texto().startsWith(QStringLiteral("Error de conexión: ")));
        QVERIFY(esperar(ClienteService::eliminar(1)).texto().startsWith(QStringLiteral("Error de conexión: ")));
        const PaginaLista p = esperar(ClienteService::listar(1, ClienteService::consulta()));
        QVERIFY(p.error);
        QVERIFY(p.mensaje.startsWith(QStringLiteral("Error de conexión: ")));
    }
};

// QTEST_MAIN supplies main and the application object for the suite.
QTEST_MAIN(TstClienteService)
#include "tst_cliente_service.moc"
