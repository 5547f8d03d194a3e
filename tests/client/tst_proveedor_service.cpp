// The supplier service against a scripted server: the directory's query as sent, what each list
// answer becomes, the texts of creation, update and deletion for every kind of answer, the
// deletable check, and the directory's holder after a failed page.
#include "apoyo_pantallas.h"
#include "apoyo_servicios.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "screens/proveedores_screen.h"
#include "services/intento_escritura.h"
#include "services/proveedor_service.h"
#include "utils/constantes.h"

#include <QJsonDocument>
#include <QTest>

// Each test function talks to a server scripted through respuesta_ or the row's columns, then
// reads back what the client sent from srv_->peticiones().
class TstProveedorService : public SuiteServicio {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A failed start stops the whole suite, and the reason collected in fallo_ is shown as the
        // failure message.
        QVERIFY2(iniciar(QStringLiteral("servicio_proveedores")), qPrintable(fallo_));
        prepararPantallas();
    }
    void cleanupTestCase() { terminar(); }
    // Qt runs init and cleanup around every data row, so each row opens its own server and
    // peticiones().first() is that row's request.
    void init() { abrirServidor(); }
    void cleanup() { cerrarServidor(); }

    void consulta_data()
    {
        QTest::addColumn<QString>("busqueda");
        QTest::addColumn<QString>("orden");
        QTest::addColumn<bool>("ascendente");
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QByteArray>("ruta");
        QTest::newRow("primera carga") << QString() << QString() << true << QString()
                                       << QByteArray("/api/proveedores/7?page=1&limit=20&search&sortBy=NOMBRE&ascending=true&filtroEstado=TODOS");
        // A blank is encoded as '+' and a literal '+' as %2B, so "la esquina+1" becomes
        // la+esquina%2B1 and the server can tell the two apart.
        QTest::newRow("blanco como +") << QStringLiteral("la esquina+1") << QStringLiteral("NIT") << false << QStringLiteral("INACTIVOS")
                                       << QByteArray("/api/proveedores/7?page=1&limit=20&search=la+esquina%2B1&sortBy=NIT&ascending=false&filtroEstado=INACTIVOS");
    }
    void consulta()
    {
        QFETCH(QString, busqueda);
        QFETCH(QString, orden);
        QFETCH(bool, ascendente);
        QFETCH(QString, filtro);
        QFETCH(QByteArray, ruta);
        // The query starts from the service's own defaults, and only non-empty row values replace
        // the sort key and the state filter, so the first row checks the defaults untouched.
        ConsultaLista c = ProveedorService::consulta();
        c.busqueda = busqueda;
        if (!orden.isEmpty())
            c.ordenarPor = orden;
        c.ascendente = ascendente;
        if (!filtro.isEmpty())
            c.setFiltro(QStringLiteral("filtroEstado"), filtro);
        esperar(ProveedorService::listar(7, c));
        QCOMPARE(srv_->peticiones().first().ruta, ruta);
    }

    void paginas_data()
    {
        // Adds the status and cuerpo columns that every row fills first; the columns added next
        // follow them.
        columnasRespuesta();
        QTest::addColumn<int>("filas");
        QTest::addColumn<int>("totalPaginas");
        QTest::addColumn<QJsonObject>("stats");
        // A failed page is a failure (the list shows it with "Reintentar"), never an empty directory.
        QTest::newRow("500: página fallida") << 500 << QByteArray("{\"error\": \"x\"}") << 0 << 1 << QJsonObject{};
        // A body without total_pages still counts as one page, and missing stats come back as
        // zeroed totals rather than an empty object.
        QTest::newRow("sin stats ni páginas") << 200 << QByteArray("{\"proveedores\": [{\"id_proveedor\": 1}], \"total\": 1}") << 1 << 1
                                              << QJsonObject{{"total_registros", 0}, {"nuevos_mes", 0}};
        QTest::newRow("completa") << 200
                                  << QByteArray("{\"proveedores\": [{\"id_proveedor\": 1}], \"total\": 41, \"total_pages\": 3, "
                                                "\"stats\": {\"total_registros\": 41, \"nuevos_mes\": 2}}")
                                  << 1 << 3 << QJsonObject{{"total_registros", 41}, {"nuevos_mes", 2}};
        // A body that is not JSON is treated like the 500 row: a failed page, not an empty one.
        QTest::newRow("no JSON") << 200 << QByteArray("<html>") << 0 << 1 << QJsonObject{};
    }
    void paginas()
    {
        QFETCH(int, filas);
        QFETCH(int, totalPaginas);
        QFETCH(QJsonObject, stats);
        // Serves the row's status and body as the answer to the next request.
        responderFila();
        const PaginaLista p = esperar(ProveedorService::fetchProveedores(7, QStringLiteral("ACTIVOS"), 20, {}));
        QCOMPARE(p.items.size(), filas);
        // In these rows zero rows happen only on failure, so the error flag must be set exactly
        // when no rows came back.
        QCOMPARE(p.error, filas == 0);
        QCOMPARE(p.totalPages, totalPaginas);
        QCOMPARE(p.stats, stats);
        // The state passed to fetchProveedores travels as the last query parameter.
        QVERIFY(srv_->peticiones().first().ruta.endsWith("filtroEstado=ACTIVOS"));
    }

    void guardar_data()
    {
        QTest::addColumn<bool>("crear");
        columnasRespuesta();
        QTest::addColumn<bool>("exito");
        QTest::addColumn<QString>("mensaje");
        // A successful creation shows the fixed text "Guardado", not the server's own mensaje.
        QTest::newRow("crear 201") << true << 201 << QByteArray("{\"mensaje\": \"Proveedor registrado\"}") << true << "Guardado";
        // An error field makes the answer a failure even with status 200, and its text is what is
        // shown.
        QTest::newRow("crear 200 con error") << true << 200 << QByteArray("{\"error\": \"Raro\"}") << false << "Raro";
        // A failing status without an error field falls back to the generic "Error"; mensaje is
        // not used.
        QTest::newRow("crear 409 sin error") << true << 409 << QByteArray("{\"mensaje\": \"x\"}") << false << "Error";
        // A 201 whose body is not JSON is reported as a connection error, not as a save.
        QTest::newRow("crear 201 no JSON") << true << 201 << QByteArray("ok") << false << "Error de conexión";
        // An update answered 200 with an empty object still succeeds, with the text "Actualizado".
        QTest::newRow("actualizar 200") << false << 200 << QByteArray("{}") << true << "Actualizado";
        QTest::newRow("actualizar 400") << false << 400 << QByteArray("{\"error\": \"El NIT no se puede cambiar\"}") << false
                                        << "El NIT no se puede cambiar";
    }
    void guardar()
    {
        QFETCH(bool, crear);
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(bool, exito);
        QFETCH(QString, mensaje);
        respuesta_ = con(status, cuerpo);
        const QJsonObject body{{"id_negocio", 3}, {"nit", "900"}, {"nombre_empresa", "LUCERO"}};
        // Only creation takes an idempotency key, derived from the body by IntentoEscritura;
        // updates go by id in the path.
        IntentoEscritura intento;
        const ResultadoServicio r = esperar(crear ? ProveedorService::crear(body, intento.clave(body))
                                                  : ProveedorService::actualizar(15, body));
        QCOMPARE(r.exito(), exito);
        QCOMPARE(r.texto(), mensaje);
        const PeticionSimulada p = srv_->peticiones().first();
        QCOMPARE(p.metodo, crear ? QByteArray("POST") : QByteArray("PUT"));
        QCOMPARE(p.ruta, crear ? QByteArray("/api/proveedores/") : QByteArray("/api/proveedores/15"));
        // The body reaches the server exactly as given, for both POST and PUT.
        QCOMPARE(QJsonDocument::fromJson(p.cuerpo).object(), body);
        // The creation's key is sent in the Idempotency-Key header with the "fe-" prefix, and the
        // update must carry no such key.
        QCOMPARE(p.cabecera("Idempotency-Key").startsWith("fe-"), crear);
    }

    void eliminar_data()
    {
        columnasRespuesta();
        QTest::addColumn<bool>("exito");
        QTest::addColumn<QString>("mensaje");
        // A 200 without mensaje, message or error is a success with the text "Procesado".
        QTest::newRow("200 sin texto") << 200 << QByteArray("{\"action\": \"eliminado\"}") << true << "Procesado";
        // When both message and error are present, message is the one shown.
        QTest::newRow("409 con message") << 409 << QByteArray("{\"message\": \"Tiene compras\", \"error\": \"x\"}") << false << "Tiene compras";
        QTest::newRow("404 con error") << 404 << QByteArray("{\"error\": \"Proveedor no encontrado\"}") << false << "Proveedor no encontrado";
        // A JSON array, even with status 200, is not an answer object and is reported as a
        // connection error.
        QTest::newRow("lista") << 200 << QByteArray("[]") << false << "Error de conexión";
    }
    void eliminar()
    {
        QFETCH(bool, exito);
        QFETCH(QString, mensaje);
        responderFila();
        // The supplier id goes in the path and the business id as the id_negocio query parameter.
        const ResultadoServicio r = esperar(ProveedorService::eliminar(12, 4));
        QCOMPARE(r.exito(), exito);
        QCOMPARE(r.texto(), mensaje);
        QCOMPARE(srv_->peticiones().first().metodo, QByteArray("DELETE"));
        QCOMPARE(srv_->peticiones().first().ruta, QByteArray("/api/proveedores/12?id_negocio=4"));
        // On success the body's other fields stay readable through valor.
        if (exito)
            QCOMPARE(r.valor(QStringLiteral("action")).toString(), QStringLiteral("eliminado"));
    }

    void verificar()
    {
        // The body says success false, yet the check's map must keep the fields exactly as they
        // came.
        respuesta_ = con(200, "{\"success\": false, \"puede_eliminar\": true, \"nombre\": \"LUCERO\"}");
        const QJsonObject r = esperar(ProveedorService::eliminable(5)).mapa();
        QCOMPARE(r.value("success"), QJsonValue(false));
        QCOMPARE(r.value("nombre").toString(), QStringLiteral("LUCERO"));
        QCOMPARE(srv_->peticiones().first().ruta, QByteArray("/api/proveedores/5/eliminable"));
    }

    // The directory's holder: a page that fails is a failure (its rows go), never an empty page.
    void paginaFallidaEsUnFallo()
    {
        // The holder is built inside a root scope whose session belongs to business 9.
        AmbitoRaiz ambito;
        ambito.auth().setUsuario(UsuarioSesion::fromJson({{"id_negocio", 9}, {"id_usuario", 1}}));
        auto &lista = ProveedoresScreen::listaEn(ambito);
        // The first page holds 2 of 50 suppliers across 3 pages.
        respuesta_ = con(200, "{\"proveedores\": [{\"id_proveedor\": 1}, {\"id_proveedor\": 2}], \"total\": 50, \"total_pages\": 3, "
                              "\"stats\": {\"total_registros\": 50, \"nuevos_mes\": 1}}");
        esperar(lista.abrir());
        QCOMPARE(lista.state().filas.size(), 2);
        respuesta_ = con(500, "{}");
        // Page 3 then fails: the old rows are dropped, the requested page is still remembered,
        // error is set, and vacia() stays false so the list offers a retry instead of the empty
        // state.
        esperar(lista.irAPagina(3));
        QCOMPARE(lista.state().filas.size(), 0);
        QCOMPARE(lista.state().consulta.pagina, 3);
        QVERIFY(lista.state().error);
        QVERIFY(!lista.state().vacia());
    }
};

QTEST_MAIN(TstProveedorService)
#include "tst_proveedor_service.moc"
