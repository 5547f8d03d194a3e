// The list screens when the server fails them, against a scripted server: a failed load shows the
// failure's text with "Reintentar" (never "No se encontraron ..."), and the retry brings the rows;
// a refused reactivation shows the server's message and leaves the row as it was.
#include "apoyo_pantallas.h"
#include "servidor_simulado.h"

#include "screens/auditoria_screen.h"
#include "screens/caja_movimientos_screen.h"
#include "screens/clientes_screen.h"
#include "screens/empleados_screen.h"
#include "screens/productos_screen.h"
#include "screens/usuarios_screen.h"
#include "utils/constantes.h"
#include "widgets/shared/app_list_page.h"
#include "widgets/shared/app_table.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
// Session of an administrator of business 4; every scripted list path below ends in /4 so it
// matches this session's business.
UsuarioSesion administrador()
{
    return UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "administrador"}, {"username", "admin"}});
}

// What a screen's list answers with one row, and the id of that row on screen.
struct Lista {
    // Matched exactly or with a '?' query after it, so a path like /api/clientes/40 never matches.
    QByteArray ruta;        // the list's path, without its query
    QByteArray cuerpo;      // an answer with one row
    // Empty for the audit log and the register, whose tests never look rows up by id; otherwise
    // the screen's prefix plus the row's id, such as cliente_31 for id_cliente 31.
    QString idFila;
};

// Each screen reads a differently shaped answer, so each body uses that screen's own keys and
// totals; any name not listed, such as "usuarios", gets the users list.
Lista listaDe(const QString &pantalla)
{
    // The client and product rows are inactive ("activo":false) because the reactivation tests act
    // on exactly these two screens.
    if (pantalla == QStringLiteral("clientes"))
        return {"/api/clientes/4",
                R"({"clientes":[{"id_cliente":31,"nombre":"ANA RUIZ","activo":false,"numero_documento":"52000111"}],
                   "total_registros":1,"stats":{"total_registros":1}})",
                QStringLiteral("cliente_31")};
    if (pantalla == QStringLiteral("productos"))
        return {"/api/productos/inventario/4",
                R"({"items":[{"id_producto":12,"nombre":"Sal refinada","precio_venta":1800,"activo":false}],
                   "total":1,"page":1,"per_page":50,"total_pages":1})",
                QStringLiteral("producto_12")};
    if (pantalla == QStringLiteral("auditoria"))
        return {"/api/auditoria/4",
                R"({"movimientos":[{"fecha":"2026-03-03T14:05:09","usuario_nombre":"Ana","accion":"CREAR","entidad":"VENTA","descripcion":"Venta VEN-1"}],
                   "total":1,"page":1,"per_page":50,"total_pages":1})",
                QString()};
    // Session 77 here must match the id_caja_sesion returned for /api/caja/4/actual in
    // movimientosDeCajaFallidos, or the screen would never ask for this path.
    if (pantalla == QStringLiteral("caja"))
        return {"/api/caja/77/detalle",
                R"({"titulo":"Detalle de caja","filas":[{"fecha":"2026-03-03T14:05:09","origen":"Venta","concepto":"VEN-1","entrada":5000,"salida":0,"saldo":55000}]})",
                QString()};
    if (pantalla == QStringLiteral("empleados"))
        return {"/api/empleados/4", R"({"empleados":[{"id_empleado":5,"nombre_completo":"Luis Peña","activo":true}],"total":1})",
                QStringLiteral("empleado_5")};
    return {"/api/usuarios/4", R"({"usuarios":[{"id_usuario":8,"username":"caja2","nombre_completo":"Rosa Díaz","activo":true}],"total":1})",
            QStringLiteral("cuenta_8")};
}

// A scripted server: the list fails while `falla`, then answers its one row; any other request
// (roles, branches, permissions) gets an empty answer.
struct Guion {
    ServidorSimulado srv;
    Lista lista;
    // Read on each request, so a test flips it to false just before pressing "Reintentar" and the
    // next list GET succeeds.
    bool falla = true;
    // 503 with an empty body unless the test sets its own status and body.
    int estadoFallo = 503;
    QByteArray cuerpoFallo;
    // Answers anything that is not a GET of the list, such as the writes in reactivacionRechazada.
    std::function<RespuestaSimulada(const PeticionSimulada &)> otra;

    explicit Guion(const QString &pantalla) : lista(listaDe(pantalla))
    {
        // Points the client at this server; each test builds the Guion before opening its screen
        // so the first load already reaches it.
        constantes::fijarDireccionServidor(srv.url());
        // The handler captures this, so a Guion stays where it was built and is never copied.
        srv.responder([this](const PeticionSimulada &p) {
            // Only GETs count as list reads; a write to the same path goes on to otra.
            if (p.metodo == "GET" && (p.ruta == lista.ruta || p.ruta.startsWith(lista.ruta + '?')))
                return falla ? RespuestaSimulada{estadoFallo, cuerpoFallo, "application/json"} : ServidorSimulado::json(200, lista.cuerpo);
            if (otra)
                return otra(p);
            // A path containing "roles" gets an empty array; anything else gets an empty object.
            return ServidorSimulado::json(200, p.ruta.contains("roles") ? "[]" : "{}");
        });
    }
};

// The screen `pantalla` opened in a window; true when its first answer came.
template<class S>
struct Abierta : PantallaPrueba<S> {
    Abierta() : PantallaPrueba<S>(std::nullopt, administrador()) {}
};

template<class S>
void cargaFallida(Guion &g, const QString &texto)
{
    Abierta<S> s;
    QVERIFY(s.cargada());
    // The failure and its text, with a way to try again; never the empty list's message.
    auto *error = visible<AppLoadErrorPanel>(s.p);
    QVERIFY(error);
    // Either the server's "error" text or, for a non-JSON body, the generic text with its HTTP
    // code.
    QCOMPARE(error->detalle(), texto);
    QVERIFY(!visible<AppEmptyState>(s.p));
    // No table while the load has failed.
    QVERIFY(!s.tabla());
    QVERIFY(s.p->estadoLista().error.has_value());
    AppButton *reintentar = visible<AppButton>(s.p, QStringLiteral("reintentar"));
    QVERIFY(reintentar);
    QCOMPARE(reintentar->text(), QStringLiteral("Reintentar"));
    // Set before the click so the retried GET receives the one row.
    g.falla = false;
    QVERIFY(s.tras([&] { pulsar(reintentar); }));
    QVERIFY(!visible<AppLoadErrorPanel>(s.p));
    // The retry replaces the failure panel with the scripted row.
    QVERIFY(s.fila(g.lista.idFila));
}

template<class S>
void reactivacionRechazada(Guion &g)
{
    Abierta<S> s;
    QVERIFY(s.cargada());
    // Dimmed because the scripted row is inactive.
    QVERIFY(s.fila(g.lista.idFila).atenuada());
    // Requests made before the reactivation are skipped when writes are counted below.
    const int antes = int(g.srv.peticiones().size());
    pulsar(s.accion(g.lista.idFila, QStringLiteral("reactivar")));
    QTRY_VERIFY(s.modal() && s.modal()->titulo().startsWith(QStringLiteral("Reactivar")));
    pulsar(visible<AppButton>(s.modal(), QStringLiteral("confirmarReactivar")));
    // Both the "error" and the "mensaje" bodies carry the same text; on failure the toasts shown
    // are joined into the message.
    QTRY_VERIFY2(hayToast(QStringLiteral("No se puede reactivar: el plan no admite más registros activos"), OrvaneToast::Variante::error),
                 qPrintable(toasts().join(QStringLiteral(" | "))));
    QTRY_VERIFY(!s.modal());
    // One write was sent, and the row is still the inactive one.
    int escrituras = 0;
    // Exactly one non-GET after the click: the confirmation sent a single write and nothing
    // retried it.
    for (qsizetype i = antes; i < g.srv.peticiones().size(); ++i)
        escrituras += g.srv.peticiones().at(i).metodo != "GET" ? 1 : 0;
    QCOMPARE(escrituras, 1);
    QVERIFY(s.fila(g.lista.idFila).atenuada());
}
}

class TstListasFallos : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        prepararEntornoCliente(QStringLiteral("listas_fallos"));
        // The token is saved to secure storage below, so the run fails at once when that storage
        // cannot be used.
        const QString fallo = comprobarAlmacenSeguro();
        if (!fallo.isEmpty())
            QFAIL(qPrintable(QStringLiteral("secure storage unavailable: ") + fallo));
        prepararPantallas();
        // Stored before any screen opens and removed in cleanupTestCase.
        esperar(TokenService::saveToken(QStringLiteral("token-guion")));
    }
    void cleanupTestCase() { esperar(TokenService::deleteToken()); }

    void cargaFallida_data()
    {
        QTest::addColumn<QString>("pantalla");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<QString>("texto");
        // Four screens, two rows each, eight cases: a 503 whose JSON carries its text, and a 502
        // with an HTML body that falls back to the generic text.
        for (const QString &p : {QStringLiteral("clientes"), QStringLiteral("empleados"), QStringLiteral("usuarios"), QStringLiteral("productos")}) {
            QTest::addRow("%s, the server's text", qPrintable(p))
                << p << 503 << QByteArray(R"({"error":"Base de datos en mantenimiento"})") << QStringLiteral("Base de datos en mantenimiento");
            QTest::addRow("%s, not JSON", qPrintable(p))
                << p << 502 << QByteArray("<html>Bad gateway</html>")
                << QStringLiteral("El servidor respondió con un error (HTTP 502)");
        }
    }
    void cargaFallida()
    {
        QFETCH(QString, pantalla);
        QFETCH(int, estado);
        QFETCH(QByteArray, cuerpo);
        QFETCH(QString, texto);
        Guion g(pantalla);
        g.estadoFallo = estado;
        g.cuerpoFallo = cuerpo;
        // Chooses the screen type by name; "productos" takes the last branch.
        if (pantalla == QStringLiteral("clientes"))
            cargaFallida<ClientesScreen>(g, texto);
        else if (pantalla == QStringLiteral("empleados"))
            cargaFallida<EmpleadosScreen>(g, texto);
        else if (pantalla == QStringLiteral("usuarios"))
            cargaFallida<UsuariosScreen>(g, texto);
        else
            cargaFallida<ProductosContent>(g, texto);
    }

    void reactivacionRechazada_data()
    {
        QTest::addColumn<QString>("pantalla");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QByteArray>("cuerpo");
        // Includes its JSON quotes so it can be spliced in as a string value, giving for example
        // {"error":"No se puede reactivar: ..."}.
        const QByteArray texto = R"("No se puede reactivar: el plan no admite más registros activos")";
        for (const QString &p : {QStringLiteral("clientes"), QStringLiteral("productos")}) {
            // 409 with the text under "error", 422 with it under "mensaje".
            QTest::addRow("%s, error", qPrintable(p)) << p << 409 << (QByteArray(R"({"error":)") + texto + "}");
            QTest::addRow("%s, mensaje", qPrintable(p)) << p << 422 << (QByteArray(R"({"mensaje":)") + texto + "}");
        }
    }
    void reactivacionRechazada()
    {
        QFETCH(QString, pantalla);
        QFETCH(int, estado);
        QFETCH(QByteArray, cuerpo);
        Guion g(pantalla);
        // The list loads normally here; only the write fails.
        g.falla = false;
        // Refuses every write with the row's status and body; any other GET gets an empty object.
        g.otra = [estado, cuerpo](const PeticionSimulada &p) {
            if (p.metodo != "GET")
                return RespuestaSimulada{estado, cuerpo, "application/json"};
            return ServidorSimulado::json(200, "{}");
        };
        if (pantalla == QStringLiteral("clientes"))
            reactivacionRechazada<ClientesScreen>(g);
        else
            reactivacionRechazada<ProductosContent>(g);
    }

    // The audit log: a failed load is the failure with "Reintentar" and no total, never an empty
    // log; the retry brings the movements.
    void auditoriaFallida()
    {
        Guion g(QStringLiteral("auditoria"));
        Abierta<AuditoriaScreen> s;
        QVERIFY(s.cargada());
        QVERIFY(visible<AppLoadErrorPanel>(s.p));
        QVERIFY(!visible<AppEmptyState>(s.p));
        // While failed, the movements total shows a dash instead of 0, so it never reads as an
        // empty log.
        QCOMPARE(s.kpi(QStringLiteral("kpiMovimientos")), QString::fromUtf8("—"));
        g.falla = false;
        QVERIFY(s.tras([&] { pulsar(visible<AppButton>(s.p, QStringLiteral("reintentar"))); }));
        QVERIFY(!visible<AppLoadErrorPanel>(s.p));
        QCOMPARE(s.p->filas().size(), 1);
        // After the retry the total counts the one scripted movement.
        QCOMPARE(s.kpi(QStringLiteral("kpiMovimientos")), QStringLiteral("1"));
    }

    // The register's movements: a failed read of the shift's detail is its failure with
    // "Reintentar", never "no movements yet"; the retry brings them.
    void movimientosDeCajaFallidos()
    {
        Guion g(QStringLiteral("caja"));
        // Reports an open shift 77, which leads the screen to read /api/caja/77/detalle, the path
        // that fails first.
        g.otra = [](const PeticionSimulada &p) {
            if (p.ruta == "/api/caja/4/actual")
                return ServidorSimulado::json(200, R"({"caja":{"id_caja_sesion":77,"base_inicial":50000,"estado":"abierta"}})");
            return ServidorSimulado::json(200, "{}");
        };
        Abierta<CajaMovimientosScreen> s;
        QVERIFY(s.cargada());
        QVERIFY(s.p->falloDetalle());
        QVERIFY(visible<AppLoadErrorPanel>(s.p));
        // The "no movements" label stays hidden while the detail has failed.
        QVERIFY(!visible<QLabel>(s.p, QStringLiteral("sinMovimientos")));
        g.falla = false;
        QVERIFY(s.tras([&] { pulsar(visible<AppButton>(s.p, QStringLiteral("reintentar"))); }));
        QVERIFY(!s.p->falloDetalle());
        QVERIFY(!visible<AppLoadErrorPanel>(s.p));
        QCOMPARE(s.p->filas().size(), 1);
    }
};

QTEST_MAIN(TstListasFallos)
#include "tst_listas_fallos.moc"
