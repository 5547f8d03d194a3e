// The data-migration page and its upload. The service against a scripted server for the answers
// the real one never gives on demand (401 with refresh and resend, 413, an HTML 502, malformed
// parts); the page driven offscreen with real clicks against the real server in this process:
// texts per business mode, the report with errors, warnings and skipped rows, the import, the
// refused import, restarting, the template download, the way in from the settings and back out; an
// import whose answer is lost, pressed again (the same key and bytes, done once); pictures of each
// step for review.
#include "apoyo_perdida.h"
#include "apoyo_perdida.h"
#include "apoyo_suite.h"
#include "importacion_prueba.h"
#include "libro_prueba.h"
#include "servidor_simulado.h"

#include "providers/importacion_provider.h"
#include "providers/preferencias_provider.h"
#include "screens/configuracion_screen.h"
#include "screens/importacion_screen.h"
#include "services/importacion_service.h"
#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "utils/constantes.h"
#include "widgets/navegador.h"
#include "widgets/shared/app_card.h"
#include "core/base_datos.h"
#include "core/multipart.h"

#include <QDesktopServices>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace importacion_prueba;
using libro_prueba::libroXlsx;

// Registers std::optional<QString> as a metatype so the data-driven upload test can carry an
// expected message column; the rest drives the import page through a shared fixture. The test
// class replaces the page's file dialog with a coroutine that counts each call in dialogos_ and
// returns whatever archivo_ holds at that moment. Each test therefore arms archivo_ with elegir
// before pressing elegirArchivo, and init clears it so an unarmed press acts as a cancel. File
// URLs opened through QDesktopServices reach the Abridor instead of the desktop, which lets the
// template test count openings. Service tests may point the server address at a local
// ServidorSimulado without restoring it, because init sets it back to the real server before each
// test function.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// Takes the place of the desktop handler for file URLs; abiertas only grows, so a test reads it
// before acting and compares it afterwards.
class Abridor : public QObject {
    Q_OBJECT
public:
    int abiertas = 0;
public slots:
    // The slot's name must stay "abrir" and it must stay a slot, because initTestCase registers it
    // by that string with QDesktopServices::setUrlHandler.
    void abrir(const QUrl &) { ++abiertas; }
};

// The page in a window with a navigation stack, signed in as the business's administrator.
struct Pagina {
    // The scope the page is built on; the destructor releases it last, after every widget that was
    // built on it is gone.
    std::unique_ptr<AmbitoRaiz> ambito = std::make_unique<AmbitoRaiz>();
    std::unique_ptr<QWidget> ventana = std::make_unique<QWidget>();
    Navegador *nav = nullptr;
    // A QPointer, so it becomes null once the page is deleted; progresoYVolverALaPagina waits on
    // exactly that after popping the page.
    QPointer<ImportacionScreen> p;

    // Signs in first, then builds the window: a navigation stack holding a blank page with the
    // import page pushed over it, so popping the import page leaves the stack showing something.
    // The 1200x800 default matches the size in the picture names.
    explicit Pagina(const NegocioPrueba &n, QSize tam = {1200, 800})
    {
        iniciarSesion(*ambito, n);
        auto *l = new QVBoxLayout(ventana.get());
        l->setContentsMargins(0, 0, 0, 0);
        nav = new Navegador(ventana.get());
        l->addWidget(nav);
        nav->push(new QWidget);   // the page under it
        p = new ImportacionScreen(*ambito);
        nav->push(p);
        ventana->resize(tam);
        ventana->show();
    }
    // Destroys the window, then flushes deleteLater requests, so no widget still queued for
    // deletion outlives the scope released on the next line.
    ~Pagina()
    {
        ventana.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ambito.reset();
    }
    // Returns the marker text when no label is found, so a failing QCOMPARE shows the label was
    // absent rather than empty.
    QString textoDe(const QString &nombre) const
    {
        auto *l = visible<QLabel>(p, nombre);
        return l ? l->text() : QStringLiteral("<no está>");
    }
    AppButton *boton(const QString &nombre) const { return visible<AppButton>(p, nombre); }
    // Waits up to 20 s for the button to appear, then requires it to be enabled, so a disabled
    // button fails the test with its name instead of absorbing a click that does nothing.
    void pulsar(const QString &nombre)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(boton(nombre) != nullptr, qPrintable(nombre), 20000);
        AppButton *b = boton(nombre);
        QVERIFY2(b->isEnabled(), qPrintable(nombre));
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Looks for the widget chip_<entidad>, then for its label pill_<cual>, and parses the text; it
    // gives -1 when either is missing. For example, validarEImportar expects -1 for the warnings
    // pill of clientes when no row has warnings.
    int pastilla(const QString &entidad, const QString &cual) const
    {
        QWidget *chip = visible<QWidget>(p, QStringLiteral("chip_") + entidad);
        auto *l = chip ? chip->findChild<QLabel *>(QStringLiteral("pill_") + cual) : nullptr;
        return l ? l->text().toInt() : -1;
    }
};
}

// Gets the running server, HTTP client and helpers such as esperar, captura and toasts from
// SuitePantallas; the members below are the state shared by the hooks and the tests.
class TstImportacionScreen : public SuitePantallas {
    Q_OBJECT

    Abridor abridor_;
    // Raised before each registration, so business names run impscr1, impscr2, … and no two tests
    // in one run share a business or its rows.
    int n_ = 0;
    // The next file the page's open dialog gives (nothing: the user cancels).
    std::optional<ImportacionScreen::ArchivoElegido> archivo_;
    // Counts dialog openings; the cancel case in validarEImportar waits for it to rise, because
    // the dialog coroutine runs asynchronously after the click.
    int dialogos_ = 0;

    NegocioPrueba negocio(const QString &modo = QStringLiteral("comercio"))
    {
        // Registers a new business through the real server in the given mode; "comercio" is used
        // whenever a test passes nothing.
        return registrarNegocio(*http_, QStringLiteral("impscr%1").arg(++n_), modo);
    }
    void elegir(const QByteArray &bytes, const QString &nombre = QStringLiteral("migracion.xlsx"))
    {
        // The size comes from the bytes themselves, so the page sees a matching size;
        // importacionRechazadaYArchivosQueNoSirven sets archivo_ directly when it needs a size
        // without data.
        archivo_ = ImportacionScreen::ArchivoElegido{nombre, bytes.size(), bytes};
    }
    qint64 contar(const QString &tabla, const NegocioPrueba &n)
    {
        // The table name is pasted into the SQL, so only literal table names from the tests are
        // passed here; the business id is bound as :n.
        return srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id_negocio = :n").arg(tabla), {{":n", n.idNegocio}}).toLongLong();
    }

private slots:
    void initTestCase()
    {
        // If the suite cannot start, every test is skipped and fallo_ explains why.
        QVERIFY2(iniciar(QStringLiteral("importacion")), qPrintable(fallo_));
        // Installed once for the whole case; the lambda reads archivo_ when the dialog opens, not
        // when the hook is installed, so later elegir calls take effect.
        ImportacionScreen::dialogoArchivo() = [this](QWidget *) -> QCoro::Task<std::optional<ImportacionScreen::ArchivoElegido>> {
            ++dialogos_;
            co_return archivo_;
        };
        // From here on, opening a file URL calls abridor_.abrir instead of launching a program.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &abridor_, "abrir");
    }
    void cleanupTestCase()
    {
        // Removed before terminar and before abridor_ is destroyed, so no handler is left
        // registered on a dead object.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        terminar();
    }
    void init()
    {
        // Undoes any redirection to a simulated server made by the previous test.
        constantes::fijarDireccionServidor(srv_->url());
        // An empty optional makes the next dialog behave as if the user cancelled.
        archivo_.reset();
    }

    // ------------------------------------------------------------ the upload

    void respuestas_data()
    {
        // Each row gives the simulated answer (status, body, content type) and the expected result
        // fields of subirExcel.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<QByteArray>("tipo");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("importado");
        QTest::addColumn<std::optional<QString>>("mensaje");
        const QByteArray json = "application/json; charset=utf-8";
        // The message comes from the client for 413, whatever error text the server's JSON
        // carries.
        QTest::newRow("413 con JSON") << 413 << QByteArray(R"({"error":"Demasiado grande"})") << json << false << false
                                      << std::optional<QString>(QStringLiteral("El archivo supera el tamaño máximo permitido (10 MB)."));
        QTest::newRow("502 en HTML") << 502 << QByteArray("<html><body>Bad gateway</body></html>") << QByteArray("text/html") << false << false
                                     << std::optional<QString>(QStringLiteral("Respuesta inesperada del servidor (código 502)."));
        // A JSON array where an object is expected is treated like any unexpected answer, with the
        // status code in the text.
        QTest::newRow("lista en vez de objeto") << 200 << QByteArray("[]") << json << false << false
                                                << std::optional<QString>(QStringLiteral("Respuesta inesperada del servidor (código 200)."));
        // A 422 that carries a summary counts as ok: it is a report with errors, not a failure,
        // and nothing was imported.
        QTest::newRow("422 con resumen") << 422 << QByteArray(R"({"resumen":{"clientes":{"ok":1,"errores":2}},"errores":[]})") << json << true
                                         << false << std::optional<QString>();
        QTest::newRow("200 sin resumen") << 200 << QByteArray("{}") << json << true << false << std::optional<QString>();
        // Only a JSON boolean true counts as imported; the string "true" leaves importado false.
        QTest::newRow("importado como texto") << 200 << QByteArray(R"({"resumen":{},"importado":"true"})") << json << true << false
                                              << std::optional<QString>();
        QTest::newRow("importado sí") << 200 << QByteArray(R"({"resumen":{},"importado":true})") << json << true << true
                                      << std::optional<QString>();
        // Without a summary, the server's error text becomes the message as it is.
        QTest::newRow("422 con error y sin resumen") << 422 << QByteArray(R"({"error":"No es un libro"})") << json << false << false
                                                     << std::optional<QString>(QStringLiteral("No es un libro"));
        // A summary that is present but not a map gives the shape error, even with status 200.
        QTest::newRow("resumen que no es mapa") << 200 << QByteArray(R"({"resumen":[1,2]})") << json << false << false
                                                << std::optional<QString>(QStringLiteral("Error de conexión: la respuesta del servidor no tiene "
                                                                                         "la forma esperada"));
    }
    void respuestas()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(QByteArray, tipo);
        QFETCH(bool, ok);
        QFETCH(bool, importado);
        QFETCH(std::optional<QString>, mensaje);
        // Each data row gets its own simulated server; the answer lambda captures the fetched
        // values by reference, which is sound because sim dies at the end of the same scope.
        ServidorSimulado sim;
        constantes::fijarDireccionServidor(sim.url());
        sim.responder([&](const PeticionSimulada &) { return RespuestaSimulada{status, cuerpo, tipo}; });
        // Saves a token so the request is sent as an authenticated one.
        esperar(TokenService::saveToken(QStringLiteral("t1")));
        const ResultadoImportacion r = esperar(ImportacionService::subirExcel(7, "PK-bytes", QStringLiteral("a.xlsx"), false, {}));
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.importado, importado);
        QCOMPARE(r.message, mensaje);
    }

    void peticionDeSubida()
    {
        ServidorSimulado sim;
        constantes::fijarDireccionServidor(sim.url());
        sim.responder([](const PeticionSimulada &) { return ServidorSimulado::json(200, R"({"resumen":{}})"); });
        esperar(TokenService::saveToken(QStringLiteral("t1")));
        // The content holds a CRLF followed by "--", the way a multipart boundary line begins, so
        // the round trip shows the body is not split there.
        const QByteArray bytes("PK\x03\x04 contenido\r\n--no-es-limite", 33);
        // The first send validates (false, no key) with a filename holding double quotes; the
        // second confirms with a key.
        esperar(ImportacionService::subirExcel(7, bytes, QStringLiteral("mis \"datos\".xlsx"), false, {}));
        esperar(ImportacionService::subirExcel(7, bytes, QStringLiteral("b.xlsx"), true, QStringLiteral("fe-prueba")));
        QCOMPARE(sim.peticiones().size(), 2);
        const PeticionSimulada &v = sim.peticiones().at(0);
        QCOMPARE(v.metodo, QByteArray("POST"));
        QCOMPARE(v.ruta, QByteArray("/api/importacion/7/excel?confirmar=0"));
        QCOMPARE(v.cabecera("authorization"), QByteArray("Bearer t1"));
        // A validation send without a key carries no idempotency-key header at all.
        QVERIFY(!v.tiene("idempotency-key"));
        // Exactly one part, read back by the server's own multipart reader.
        const auto partes = multipart::leer(v.cabecera("content-type"), v.cuerpo);
        QVERIFY(partes);
        QCOMPARE(partes->size(), 1);
        QCOMPARE(partes->at(0).campo, QStringLiteral("archivo"));
        // The quotes from the chosen name do not survive into the filename the server reads back.
        QCOMPARE(partes->at(0).archivo, QStringLiteral("mis datos.xlsx"));
        QCOMPARE(partes->at(0).tipo, QByteArray("application/octet-stream"));
        QCOMPARE(partes->at(0).datos, bytes);
        const PeticionSimulada &c = sim.peticiones().at(1);
        QCOMPARE(c.ruta, QByteArray("/api/importacion/7/excel?confirmar=1"));
        QCOMPARE(c.cabecera("idempotency-key"), QByteArray("fe-prueba"));
        // Without a token there is no Authorization header.
        esperar(TokenService::deleteToken());
        esperar(ImportacionService::subirExcel(7, bytes, QStringLiteral("c.xlsx"), false, {}));
        QVERIFY(!sim.peticiones().at(2).tiene("authorization"));
    }

    // The first upload gets a 401; the service must refresh once with the stored refresh token and
    // resend, and the second send succeeds.
    void refrescoYReenvio()
    {
        ServidorSimulado sim;
        constantes::fijarDireccionServidor(sim.url());
        int subidas = 0;
        // When set, every upload answers 401, including the one after the refresh.
        bool siempre401 = false;
        // Refresh requests always succeed with the new token; any other request counts as an
        // upload.
        sim.responder([&](const PeticionSimulada &p) {
            if (p.ruta == "/auth/refresh")
                return ServidorSimulado::json(200, R"({"access_token":"nuevo","refresh_token":"r2"})");
            ++subidas;
            if (subidas == 1 || siempre401)
                return ServidorSimulado::json(401, R"({"error":"Sesión vencida"})");
            return ServidorSimulado::json(200, R"({"resumen":{"clientes":{"ok":3}},"importado":true})");
        });
        esperar(TokenService::saveToken(QStringLiteral("viejo")));
        esperar(TokenService::saveRefreshToken(QStringLiteral("r1")));
        const ResultadoImportacion r = esperar(ImportacionService::subirExcel(7, "PK", QStringLiteral("a.xlsx"), true, QStringLiteral("fe-prueba")));
        QVERIFY(r.ok && r.importado);
        QCOMPARE(r.resumen.value(QStringLiteral("clientes")).ok, 3);
        const QList<PeticionSimulada> envios = sim.de("POST", "/api/importacion/7/excel?confirmar=1");
        QCOMPARE(envios.size(), 2);
        QCOMPARE(envios.at(1).cabecera("authorization"), QByteArray("Bearer nuevo"));
        // The refused send held nothing: the resend is the same import, the same key and bytes.
        QCOMPARE(envios.at(1).cabecera("idempotency-key"), QByteArray("fe-prueba"));
        QCOMPARE(envios.at(1).cabecera("idempotency-key"), envios.at(0).cabecera("idempotency-key"));
        QCOMPARE(envios.at(1).cuerpo, envios.at(0).cuerpo);
        // One 401 leads to exactly one refresh.
        QCOMPARE(sim.contar("POST", "/auth/refresh"), 1);

        // A second 401 after the refresh is the answer: no second refresh, no third send.
        siempre401 = true;
        // The counts below are cumulative on the same server: two confirmar=0 sends and the
        // refresh count going from 1 to 2 mean this upload made one refresh and one resend, then
        // took the second 401's error text as its message.
        const ResultadoImportacion r2 = esperar(ImportacionService::subirExcel(7, "PK", QStringLiteral("a.xlsx"), false, {}));
        QVERIFY(!r2.ok);
        QCOMPARE(r2.message, std::optional<QString>(QStringLiteral("Sesión vencida")));
        QCOMPARE(sim.de("POST", "/api/importacion/7/excel?confirmar=0").size(), 2);
        QCOMPARE(sim.contar("POST", "/auth/refresh"), 2);
    }

    void sinConexion()
    {
        // Nothing answers at this address, so the upload fails before any HTTP status exists.
        constantes::fijarDireccionServidor(QStringLiteral("http://127.0.0.1:1"));
        const ResultadoImportacion r = esperar(ImportacionService::subirExcel(7, "PK", QStringLiteral("a.xlsx"), false, {}));
        QVERIFY(!r.ok);
        // Only the prefix is checked; the rest of the text comes from the network error.
        QVERIFY2(r.message && r.message->startsWith(QStringLiteral("Error de conexión: ")), qPrintable(r.message.value_or(QString())));
    }

    // ------------------------------------------------------------ texts

    void textosDelInforme()
    {
        // Each text has a singular form for 1 and a plural form for any other count.
        QCOMPARE(ImportacionScreen::textoErrores(1), QStringLiteral("1 fila con error — corrígela en el Excel y vuelve a subirlo"));
        QCOMPARE(ImportacionScreen::textoErrores(2), QStringLiteral("2 filas con error — corrígelas en el Excel y vuelve a subirlo"));
        QCOMPARE(ImportacionScreen::textoAvisos(1),
                 QStringLiteral("1 campo de contacto no cabe y se importará vacío — el resto de la fila entra normal"));
        QCOMPARE(ImportacionScreen::textoAvisos(3),
                 QStringLiteral("3 campos de contacto no caben y se importarán vacíos — el resto de la fila entra normal"));
        QCOMPARE(ImportacionScreen::textoOmitidas(1), QStringLiteral("1 fila ya existía y se omitirá (no se duplicará)."));
        QCOMPARE(ImportacionScreen::textoOmitidas(2), QStringLiteral("2 filas ya existían y se omitirán (no se duplicarán)."));
    }

    // ------------------------------------------------------------ the page

    void paginaEnModoServicios()
    {
        const NegocioPrueba n = negocio(QStringLiteral("servicios"));
        Pagina pg(n);
        // The header must exist before its labels are searched, or the loop would run on a null
        // pointer.
        QVERIFY(pg.p->findChild<AppPageHeader *>());
        bool subtitulo = false;
        // The subtitle is found among all labels of the header, since it has no object name to
        // look it up by.
        for (QLabel *l : pg.p->findChild<AppPageHeader *>()->findChildren<QLabel *>())
            subtitulo = subtitulo || l->text() == QStringLiteral("Importa Clientes desde un Excel de otro sistema");
        QVERIFY(subtitulo);
        QCOMPARE(pg.textoDe(QStringLiteral("parrafoInicio")),
                 QStringLiteral("La plantilla trae la hoja Clientes. Los registros que ya existan se omiten automáticamente: puedes "
                                "reintentar el mismo archivo sin miedo a duplicar."));
        // Per validarEImportar, migracion(a, b, c) fills a customers, b products and c suppliers,
        // so this business in services mode should report only the 2 customers.
        elegir(libroXlsx(migracion(2, 2, 0)));
        pg.pulsar(QStringLiteral("elegirArchivo"));
        QTRY_VERIFY_WITH_TIMEOUT(pg.p->paso() == ImportacionScreen::Paso::reporte, 20000);
        // In services mode the report has one chip, for clientes only.
        QCOMPARE(pg.p->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^chip_"))).size(), 1);
        QCOMPARE(pg.pastilla(QStringLiteral("clientes"), QStringLiteral("ok")), 2);
        QCOMPARE(pg.textoDe(QStringLiteral("hojasIgnoradas")),
                 QStringLiteral("Se ignoran las hojas Productos y Proveedores: no aplican a este tipo de negocio."));
        QCOMPARE(pg.boton(QStringLiteral("botonPrincipal"))->text(), QStringLiteral("Importar ahora"));
    }

    void validarEImportar()
    {
        const NegocioPrueba n = negocio();
        Pagina pg(n);
        QVERIFY(pg.textoDe(QStringLiteral("parrafoInicio"))
                    .startsWith(QStringLiteral("No es necesario llenar las 3 hojas — puedes migrar solo lo que necesites. Los registros")));
        // Cancelling the dialog changes nothing.
        pg.pulsar(QStringLiteral("elegirArchivo"));
        QTRY_VERIFY_WITH_TIMEOUT(dialogos_ > 0, 20000);
        // Compared without waiting, after dialogos_ showed the dialog had already run.
        QCOMPARE(pg.p->paso(), ImportacionScreen::Paso::inicio);

        elegir(libroXlsx(migracion(3, 4, 2)), QStringLiteral("mi_negocio.xlsx"));
        pg.pulsar(QStringLiteral("elegirArchivo"));
        QTRY_VERIFY_WITH_TIMEOUT(pg.p->paso() == ImportacionScreen::Paso::reporte, 20000);
        QCOMPARE(pg.textoDe(QStringLiteral("nombreArchivo")), QStringLiteral("mi_negocio.xlsx"));
        QCOMPARE(pg.pastilla(QStringLiteral("clientes"), QStringLiteral("ok")), 3);
        QCOMPARE(pg.pastilla(QStringLiteral("productos"), QStringLiteral("ok")), 4);
        QCOMPARE(pg.pastilla(QStringLiteral("proveedores"), QStringLiteral("ok")), 2);
        QCOMPARE(pg.pastilla(QStringLiteral("clientes"), QStringLiteral("avisos")), -1);   // only when there are some
        QVERIFY(!visible<QWidget>(pg.p, QStringLiteral("tarjetaErrores")));
        // Validation writes no rows; they appear only after the import.
        QCOMPARE(contar(QStringLiteral("clientes"), n), 0);
        captura(pg.ventana.get(), QStringLiteral("importacion_reporte_1200.png"));

        // On a report without errors the main button imports.
        pg.pulsar(QStringLiteral("botonPrincipal"));
        QTRY_VERIFY_WITH_TIMEOUT(pg.p->paso() == ImportacionScreen::Paso::resultado, 20000);
        // 3 customers, 4 products and 2 suppliers were written, matching the report's pills.
        QCOMPARE(contar(QStringLiteral("clientes"), n), 3);
        QCOMPARE(contar(QStringLiteral("productos"), n), 4);
        QCOMPARE(contar(QStringLiteral("proveedores"), n), 2);
        QCOMPARE(pg.pastilla(QStringLiteral("productos"), QStringLiteral("ok")), 4);
        captura(pg.ventana.get(), QStringLiteral("importacion_resultado_1200.png"));

        // Again with the same file plus a row whose e-mail does not fit: skipped rows and a warning.
        QList<libro_prueba::Hoja> libro = migracion(3, 4, 2);
        // Adds customer 50 with an e-mail that has no @; the report names email as that row's
        // column.
        QVariantList nuevo = filaCliente(50);
        nuevo[3] = QStringLiteral("sin-arroba");
        libro[1].filas << nuevo;
        elegir(libroXlsx(libro));
        // Going back to the start is synchronous and drops the previous validation.
        pg.pulsar(QStringLiteral("importarOtro"));
        QCOMPARE(pg.p->paso(), ImportacionScreen::Paso::inicio);
        QVERIFY(!pg.p->validacion());
        pg.pulsar(QStringLiteral("elegirArchivo"));
        QTRY_VERIFY_WITH_TIMEOUT(pg.p->paso() == ImportacionScreen::Paso::reporte, 20000);
        QCOMPARE(pg.textoDe(QStringLiteral("tarjetaAvisos_titular")), ImportacionScreen::textoAvisos(1));
        // Every row of the first import is already in the database: 3 + 4 + 2 = 9 skipped rows.
        QCOMPARE(pg.textoDe(QStringLiteral("lineaOmitidas")), ImportacionScreen::textoOmitidas(9));
        QCOMPARE(pg.pastilla(QStringLiteral("clientes"), QStringLiteral("avisos")), 1);
        auto *fila = visible<QWidget>(pg.p, QStringLiteral("filaReporte"));
        QVERIFY(fila);
        QCOMPARE(fila->findChild<QLabel *>(QStringLiteral("columnaReporte"))->text(), QStringLiteral("email"));
        captura(pg.ventana.get(), QStringLiteral("importacion_avisos_1200.png"));
    }

    // The answer of an import is lost on the way: the page stays on the report with the connection
    // error; "Importar" again sends the same bytes under the same key, and the server answers with
    // the import it did.
    void importacionConRespuestaPerdida()
    {
        const NegocioPrueba n = negocio();
        Pagina pg(n);
        elegir(libroXlsx(migracion(3, 4, 2)), QStringLiteral("perdida.xlsx"));
        pg.pulsar(QStringLiteral("elegirArchivo"));
        QTRY_VERIFY_WITH_TIMEOUT(pg.p->paso() == ImportacionScreen::Paso::reporte, 20000);
        // From here on, the answer to the import request on this business's path never reaches the
        // page; envios and mismaClave report on what was sent.
        RespuestaPerdida perdida(srv_->url(), QStringLiteral("/api/importacion/%1/excel").arg(n.idNegocio).toLatin1());
        pg.pulsar(QStringLiteral("botonPrincipal"));
        // The toasts are joined into the failure message, so a timeout shows what the page said
        // instead.
        QTRY_VERIFY2_WITH_TIMEOUT(hayErrorDeConexion(), qPrintable(toasts().join(QLatin1Char('|'))), 20000);
        // Exactly one send went out before the page gave up.
        QCOMPARE(perdida.envios(), 1);
        QCOMPARE(pg.p->paso(), ImportacionScreen::Paso::reporte);
        // The server took the import all the same (it runs as a job: it may still be at work).
        QTRY_COMPARE_WITH_TIMEOUT(contar(QStringLiteral("clientes"), n), 3, 20000);
        pg.pulsar(QStringLiteral("botonPrincipal"));
        QTRY_VERIFY_WITH_TIMEOUT(pg.p->paso() == ImportacionScreen::Paso::resultado, 20000);
        // The second press sent the same key as the lost one; detalle explains any mismatch.
        QVERIFY2(perdida.mismaClave(), qPrintable(perdida.detalle()));
        // Still 3 after the second press: the repeated send did not import the rows again.
        QCOMPARE(contar(QStringLiteral("clientes"), n), 3);
        QCOMPARE(contar(QStringLiteral("productos"), n), 4);
        QCOMPARE(pg.pastilla(QStringLiteral("productos"), QStringLiteral("ok")), 4);
    }

    void informeConErrores()
    {
        const NegocioPrueba n = negocio();
        // Built at 1920x1080 to match the picture taken below.
        Pagina pg(n, {1920, 1080});
        QList<libro_prueba::Hoja> libro = migracion(4, 3, 1);
        libro[1].filas[2][1] = QString();              // a customer without identificacion
        libro[2].filas[3][2] = 16.0;                   // a product with IVA 16
        libro[1].filas << QVariantList{QStringLiteral("Paola Quintero"), QStringLiteral("1020304050")};   // the example row
        elegir(libroXlsx(libro));
        pg.pulsar(QStringLiteral("elegirArchivo"));
        QTRY_VERIFY_WITH_TIMEOUT(pg.p->paso() == ImportacionScreen::Paso::reporte, 20000);
        // Three rows are wrong: the customer without an id, the product with IVA 16 and the
        // example row, so the title uses the plural form for 3.
        QCOMPARE(pg.textoDe(QStringLiteral("tarjetaErrores_titular")), ImportacionScreen::textoErrores(3));
        QVERIFY(!visible<QWidget>(pg.p, QStringLiteral("tarjetaAvisos")));
        QVERIFY(!visible<QLabel>(pg.p, QStringLiteral("lineaOmitidas")));
        // With errors the main button asks for a corrected file instead of importing.
        QCOMPARE(pg.boton(QStringLiteral("botonPrincipal"))->text(), QStringLiteral("Volver a subir el archivo corregido"));
        // A row without a column shows no tag; one with a column shows it.
        int conTag = 0, sinTag = 0;
        // A row counts as tagged when it has a columnaReporte label; the expected counts are 2
        // tagged and 1 untagged.
        for (QWidget *f : pg.p->findChildren<QWidget *>(QStringLiteral("filaReporte")))
            (f->findChild<QLabel *>(QStringLiteral("columnaReporte")) ? conTag : sinTag) += 1;
        QCOMPARE(conTag, 2);
        QCOMPARE(sinTag, 1);
        captura(pg.ventana.get(), QStringLiteral("importacion_errores_1920.png"));

        // The corrected file replaces the report.
        elegir(libroXlsx(migracion(4, 3, 1)));
        pg.pulsar(QStringLiteral("botonPrincipal"));
        QTRY_VERIFY_WITH_TIMEOUT(!visible<QWidget>(pg.p, QStringLiteral("tarjetaErrores")), 20000);
        QCOMPARE(pg.p->paso(), ImportacionScreen::Paso::reporte);
        QCOMPARE(pg.boton(QStringLiteral("botonPrincipal"))->text(), QStringLiteral("Importar ahora"));
        // "Elegir otro archivo" starts over.
        pg.pulsar(QStringLiteral("elegirOtroArchivo"));
        QCOMPARE(pg.p->paso(), ImportacionScreen::Paso::inicio);
        // No import ever ran in this test, so no customers exist.
        QCOMPARE(contar(QStringLiteral("clientes"), n), 0);
    }

    void importacionRechazadaYArchivosQueNoSirven()
    {
        const NegocioPrueba n = negocio();
        Pagina pg(n);
        // Larger than the server takes: not even read, not sent.
        archivo_ = ImportacionScreen::ArchivoElegido{QStringLiteral("enorme.xlsx"), 11 * 1024 * 1024, {}};
        pg.pulsar(QStringLiteral("elegirArchivo"));
        QTRY_VERIFY_WITH_TIMEOUT(hayToast(ImportacionService::kTextoTamano, OrvaneToast::Variante::error), 20000);
        QCOMPARE(pg.p->paso(), ImportacionScreen::Paso::inicio);
        // Not a workbook: the server's text.
        elegir("nombre;identificacion\nAna;1\n", QStringLiteral("clientes.csv"));
        pg.pulsar(QStringLiteral("elegirArchivo"));
        QTRY_VERIFY_WITH_TIMEOUT(toasts().value(0).startsWith(QStringLiteral("El archivo no es un libro de Excel")), 20000);
        QCOMPARE(pg.p->paso(), ImportacionScreen::Paso::inicio);

        // Validated, then refused at import time: the report stays with the server's text.
        elegir(libroXlsx(migracion(0, 2, 0)));
        pg.pulsar(QStringLiteral("elegirArchivo"));
        QTRY_VERIFY_WITH_TIMEOUT(pg.p->paso() == ImportacionScreen::Paso::reporte, 20000);
        // Deactivating the business's sites between validation and import makes the server refuse
        // the import.
        srv_->db().ejecutar(QStringLiteral("UPDATE sedes SET activo = 0 WHERE id_negocio = :n"), {{":n", n.idNegocio}});
        pg.pulsar(QStringLiteral("botonPrincipal"));
        QTRY_VERIFY_WITH_TIMEOUT(hayToast(QStringLiteral("El negocio no tiene sedes activas"), OrvaneToast::Variante::error), 20000);
        QCOMPARE(pg.p->paso(), ImportacionScreen::Paso::reporte);
        // The refusal keeps the validation and ends the upload state, so the user can press again.
        QVERIFY(pg.p->validacion());
        QVERIFY(!pg.p->subiendo());
        QCOMPARE(contar(QStringLiteral("productos"), n), 0);
    }

    // A job's progress feeds the bar; leaving the page loses nothing: the same run shows the report
    // and the import's result when the page opens again, and a new run picks up the server's last
    // import until the user dismisses it.
    void progresoYVolverALaPagina()
    {
        const NegocioPrueba n = negocio();
        Pagina pg(n);
        elegir(libroXlsx(migracion(0, 8000, 0)), QStringLiteral("grande.xlsx"));
        pg.pulsar(QStringLiteral("elegirArchivo"));
        QTRY_VERIFY_WITH_TIMEOUT(visible<QProgressBar>(pg.p, QStringLiteral("barraProgreso")), 20000);
        QVERIFY(pg.p->subiendo());
        // Waits until the bar shows progress above zero or has already gone because the job ended;
        // either one shows that progress reached the page.
        QTRY_VERIFY_WITH_TIMEOUT(!visible<QProgressBar>(pg.p, QStringLiteral("barraProgreso"))
                                     || visible<QProgressBar>(pg.p, QStringLiteral("barraProgreso"))->value() > 0,
                                 60000);
        captura(pg.ventana.get(), QStringLiteral("importacion_progreso_1200.png"));

        // Away while it validates; back, the report is there.
        pg.nav->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY_WITH_TIMEOUT(!pg.p, 20000);
        // The job's state lives in the notifier held by the scope, not in the page, so it can be
        // waited on after the page is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!pg.ambito->de<ImportacionNotifier>().state().subiendo, 120000);
        pg.p = new ImportacionScreen(*pg.ambito);
        pg.nav->push(pg.p);
        // Compared without waiting: a page built after the job finished shows the report as soon
        // as it is created.
        QCOMPARE(pg.p->paso(), ImportacionScreen::Paso::reporte);
        QCOMPARE(pg.pastilla(QStringLiteral("productos"), QStringLiteral("ok")), 8000);
        QCOMPARE(pg.textoDe(QStringLiteral("nombreArchivo")), QStringLiteral("grande.xlsx"));

        // Away while it imports; back, the result.
        pg.pulsar(QStringLiteral("botonPrincipal"));
        QTRY_VERIFY_WITH_TIMEOUT(visible<QProgressBar>(pg.p, QStringLiteral("barraProgreso")), 20000);
        QVERIFY(pg.textoDe(QStringLiteral("textoProgreso")).startsWith(QStringLiteral("Importando")));
        // Leaves the page while importing; the new page is pushed at once and may wait up to 180 s
        // for the result.
        pg.nav->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        pg.p = new ImportacionScreen(*pg.ambito);
        pg.nav->push(pg.p);
        QTRY_VERIFY_WITH_TIMEOUT(pg.p->paso() == ImportacionScreen::Paso::resultado, 180000);
        QCOMPARE(contar(QStringLiteral("productos"), n), 8000);
        QCOMPARE(pg.pastilla(QStringLiteral("productos"), QStringLiteral("ok")), 8000);

        // A new run of the program: the server's last job is the import, shown until dismissed.
        {
            // A fresh fixture with its own scope and sign-in has no local state, so the result it
            // shows came from the server's last job.
            Pagina otra(n);
            QTRY_VERIFY_WITH_TIMEOUT(otra.p->paso() == ImportacionScreen::Paso::resultado, 20000);
            QCOMPARE(otra.pastilla(QStringLiteral("productos"), QStringLiteral("ok")), 8000);
            otra.pulsar(QStringLiteral("importarOtro"));
            QCOMPARE(otra.p->paso(), ImportacionScreen::Paso::inicio);
            otra.nav->pop();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            otra.p = new ImportacionScreen(*otra.ambito);
            otra.nav->push(otra.p);
            // Waits 300 ms so a late load would have time to bring the result back; the page must
            // stay at the start after the dismissal.
            QTest::qWait(300);
            QCOMPARE(otra.p->paso(), ImportacionScreen::Paso::inicio);
        }
    }

    void descargarPlantilla()
    {
        const NegocioPrueba n = negocio(QStringLiteral("restaurante"));
        QTemporaryDir descargas;
        // The template is saved into a temporary folder through the downloads preference, which is
        // removed at the end.
        QSettings().setValue(PreferenciasNotifier::kCarpetaDescargas, descargas.path());
        Pagina pg(n);
        const int antes = abridor_.abiertas;
        pg.pulsar(QStringLiteral("descargarPlantilla"));
        QTRY_VERIFY_WITH_TIMEOUT(hayToast(QStringLiteral("Plantilla descargada."), OrvaneToast::Variante::success), 20000);
        QVERIFY(!pg.p->descargando());
        // Saving the template opens it exactly once through the file URL handler.
        QCOMPARE(abridor_.abiertas, antes + 1);
        // Exactly one file matches the template's name pattern in the folder.
        const QStringList archivos = QDir(descargas.path()).entryList({QStringLiteral("plantilla_importacion_orvane_*.xlsx")});
        QCOMPARE(archivos.size(), 1);
        QSettings().remove(PreferenciasNotifier::kCarpetaDescargas);
    }

    void desdeLaConfiguracion()
    {
        const NegocioPrueba n = negocio();
        // Builds its own window instead of Pagina, because the settings screen is at the bottom of
        // the stack here.
        AmbitoRaiz ambito;
        iniciarSesion(ambito, n);
        QWidget ventana;
        auto *l = new QVBoxLayout(&ventana);
        l->setContentsMargins(0, 0, 0, 0);
        auto *nav = new Navegador(&ventana);
        l->addWidget(nav);
        auto *cfg = new ConfiguracionScreen(ambito);
        nav->push(cfg);
        ventana.resize(1280, 800);
        ventana.show();
        // Options are looked up only after the settings screen has finished loading.
        QTRY_VERIFY_WITH_TIMEOUT(!cfg->cargando(), 20000);
        OpcionConfiguracion *o = cfg->opcion(QStringLiteral("Migración de datos"));
        QVERIFY(o);
        QVERIFY(o->habilitada());
        QCOMPARE(o->subtitulo(), QStringLiteral("Importa Clientes, Productos y Proveedores desde un Excel de otro software"));
        // Scrolls the option into view and lets the layout settle, so the click lands on the
        // option itself.
        if (auto *s = cfg->findChild<QScrollArea *>(QStringLiteral("configuracionScroll")))
            s->ensureWidgetVisible(o);
        QCoreApplication::processEvents();
        QTest::mouseClick(o, Qt::LeftButton);
        // The click must have pushed an import page onto the stack.
        auto *pagina = qobject_cast<ImportacionScreen *>(nav->actual());
        QVERIFY(pagina);
        captura(&ventana, QStringLiteral("importacion_inicio_1280.png"));
        // The page's back button pops it and returns to the settings screen.
        QTest::mouseClick(pagina->findChild<QWidget *>(QStringLiteral("volver")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(nav->actual() == cfg, 20000);
        ventana.close();
        // The window and navigator are stack objects; flushing deferred deletes before the scope
        // is destroyed keeps any queued widget from outliving it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Pictures of the report in the dark theme and with the large text scale.
    void capturasTemaYEscala()
    {
        const NegocioPrueba n = negocio();
        // Three cells get values that the server reports; the check below expects two observations
        // with a sheet and row.
        QList<libro_prueba::Hoja> libro = migracion(3, 3, 2);
        libro[1].filas[0][4] = QStringLiteral("no tengo");
        libro[2].filas[1][1] = QStringLiteral("barato");
        libro[3].filas[1][2] = QStringLiteral("cooperativa");   // "Proveedores #2": the longest sheet name
        for (const auto &[oscuro, escala, tam] : {std::tuple{true, 1.0, QSize(1200, 800)}, std::tuple{false, 1.15, QSize(1200, 800)},
                                                  std::tuple{true, 1.15, QSize(1920, 1080)}}) {
            // Each combination sets the theme and text scale before the fixture is built, so the
            // page is built with them.
            aplicarTema(*qApp, oscuro, false);
            AppTheme::fijarEscalaTexto(escala);
            Pagina pg(n, tam);
            captura(pg.ventana.get(), QStringLiteral("importacion_inicio_%1_%2_%3.png").arg(oscuro ? "oscuro" : "claro").arg(escala).arg(tam.width()));
            elegir(libroXlsx(libro));
            pg.pulsar(QStringLiteral("elegirArchivo"));
            QTRY_VERIFY_WITH_TIMEOUT(pg.p->paso() == ImportacionScreen::Paso::reporte, 20000);
            // The sheet and row of every observation show whole.
            const QList<QLabel *> donde = pg.p->findChildren<QLabel *>(QStringLiteral("dondeReporte"));
            QCOMPARE(donde.size(), 2);
            for (QLabel *l : donde)
                QVERIFY2(l->width() >= l->fontMetrics().horizontalAdvance(l->text()), qPrintable(l->text()));
            captura(pg.ventana.get(), QStringLiteral("importacion_reporte_%1_%2_%3.png").arg(oscuro ? "oscuro" : "claro").arg(escala).arg(tam.width()));
        }
        // Returns to the light theme and scale 1.0, so the settings do not carry over into the
        // tests that follow.
        aplicarTema(*qApp, false, false);
        AppTheme::fijarEscalaTexto(1.0);
    }
};

QTEST_MAIN(TstImportacionScreen)
#include "tst_importacion_screen.moc"
