// The accounts and roles screens, the account dialog, the password reset and the role editor,
// driven offscreen with real clicks and typing against the stand-in server running in this
// process; the rules behind them (permission chips, badges, dates, list state) as tables.
#include "apoyo_suite.h"

#include "providers/rol_provider.h"
#include "providers/sede_provider.h"
#include "screens/roles_screen.h"
#include "screens/usuarios_screen.h"
#include "services/api_client.h"
#include "services/auth_service.h"
#include "services/usuario_service.h"
#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "utils/constantes.h"
#include "widgets/dialogos/rol_modal.h"
#include "widgets/dialogos/sedes_modal.h"
#include "widgets/dialogos/usuario_modal.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/lista_opciones.h"
#include "widgets/shared/resetear_password_dialog.h"

#include <QClipboard>
#include <QJsonArray>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollArea>
#include <QSignalSpy>

namespace {
// A run of one screen: a fresh scope signed in with `sesion` and the screen in a window.
template<class S>
struct Pantalla : PantallaPrueba<S> {
    using PantallaPrueba<S>::PantallaPrueba;
    // The body of the dialog currently open on the screen, cast to T, taken from the base's
    // `dialogo<T>()`. `this->template` is required because the base depends on S. The tests poll
    // it with QTRY until it is non-null, so it is falsy while no such dialog is showing.
    template<class T>
    T *cuerpo() const { return this->template dialogo<T>(); }
    // The screen's list state. The tests read its rows, `total`, `cargando` and `consulta` to
    // follow loads, filters and deletions.
    const EstadoLista<QJsonObject> &estado() const { return this->p->estadoLista(); }
};

// Presses a chip of the editor's matrix after scrolling it into view, as a user would.
void pulsarChip(RolModal *m, const QString &nombre)
{
    // Inside this void helper, a failed check records the failure and returns from the helper
    // only. The calling test carries on to its own next check.
    QVERIFY(m);
    // Chips are found by object name in the form "chip_<SECCION>_<accion>", as in
    // "chip_PRODUCTOS_editar".
    auto *chip = m->findChild<AccionChip *>(nombre);
    QVERIFY2(chip, qPrintable(nombre));
    // The chip matrix sits in the scroll area named "matrizPermisos". A user can only click what
    // its viewport shows, so the chip is scrolled into view first.
    auto *scroll = m->findChild<QScrollArea *>(QStringLiteral("matrizPermisos"));
    QVERIFY(scroll);
    scroll->ensureWidgetVisible(chip);
    // Lets the scroll take effect before the click is sent to the chip's position.
    QCoreApplication::processEvents();
    QTest::mouseClick(chip, Qt::LeftButton);
}

// Each call gives the next suffix: "adm1", "adm2", and so on. Every test can then register its own
// business and usernames on the one shared server without clashing. Two calls in one test give two
// different suffixes.
QString sufijo()
{
    // Function-local static: the counter lives for the whole suite run and never resets between
    // tests.
    static int n = 0;
    return QStringLiteral("adm%1").arg(++n);
}

// The role of the business with that name, as the server lists it.
QJsonObject rolEnServidor(ClienteHttp &http, const NegocioPrueba &n, const QString &nombre)
{
    // Lists every role of the business with its administrator's token.
    const RespuestaHttp r = http.get(QStringLiteral("/api/roles/%1").arg(n.idNegocio), n.access);
    // Linear scan; the first role whose name matches exactly is returned.
    for (const QJsonValue &v : r.json.value(QStringLiteral("roles")).toArray())
        if (v.toObject().value(QStringLiteral("nombre")).toString() == nombre)
            return v.toObject();
    // Empty object when no role has that name. The tests use `isEmpty()` on it to check that a
    // role was deleted.
    return {};
}

// Creates a role through the API with an empty description and the given `{SECCION: [acciones]}`
// object.
qint64 crearRol(ClienteHttp &http, const NegocioPrueba &n, const QString &nombre, const QJsonObject &permisos)
{
    const RespuestaHttp r = http.post(QStringLiteral("/api/roles/"),
                                      {{QStringLiteral("id_negocio"), n.idNegocio}, {QStringLiteral("nombre"), nombre},
                                       {QStringLiteral("descripcion"), QString()}, {QStringLiteral("permisos"), permisos}},
                                      n.access);
    // A refusal only logs a warning. The missing "id_rol" then reads as 0, which callers can test
    // with `> 0`.
    if (r.status != 201)
        qWarning() << "role refused" << r.status << r.cuerpo;
    return r.json.value(QStringLiteral("id_rol")).toInteger();
}

// Creates an account on role `idRol`. Every account gets the password "Clave-segura-91", which
// `resetearPassword` later checks no longer works.
qint64 crearCuenta(ClienteHttp &http, const NegocioPrueba &n, const QString &username, qint64 idRol)
{
    const RespuestaHttp r = http.post(QStringLiteral("/api/usuarios/"),
                                      {{QStringLiteral("id_negocio"), n.idNegocio}, {QStringLiteral("username"), username},
                                       {QStringLiteral("password"), QStringLiteral("Clave-segura-91")},
                                       {QStringLiteral("nombre_completo"), QStringLiteral("Ana Gómez")}, {QStringLiteral("id_rol"), idRol}},
                                      n.access);
    // As with roles, a refusal is only logged, and the missing "id_usuario" reads as 0.
    if (r.status != 201)
        qWarning() << "account refused" << r.status << r.cuerpo;
    return r.json.value(QStringLiteral("id_usuario")).toInteger();
}

// Builds a permissions object: each section name maps to an array of its actions, in the order
// given. The order matters because JSON arrays compare element by element, so {"editar","ver"} is
// not equal to {"ver","editar"}.
QJsonObject permisos(std::initializer_list<std::pair<const char *, QStringList>> l)
{
    QJsonObject o;
    // If a section is repeated, `insert` replaces it, so the last entry wins.
    for (const auto &[k, v] : l)
        o.insert(QLatin1String(k), QJsonArray::fromStringList(v));
    return o;
}
}

class TstAdministracionScreens : public SuitePantallas {
    Q_OBJECT

    template<class S>
    bool cargada(Pantalla<S> &p)
    {
        // Forwards to the screen run's own `cargada()`; the tests call it right after building a
        // screen, before reading its state.
        return p.cargada();
    }

private slots:
    // The suite's client environment is prepared under the name "administracion". If storage or
    // the server is not ready, `fallo_` carries the reason into the failure message.
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("administracion")), qPrintable(fallo_)); }

    // Runs before every test function.
    void init()
    {
        // Points the program's requests back at the suite's server before each test, in case an
        // earlier test pointed them elsewhere.
        constantes::fijarDireccionServidor(srv_->url());
    }

    // ------------------------------------------------------------ rules

    void chips_data()
    {
        // Each row holds the permissions the editor loads, the chip presses as "SECCION:accion",
        // and the permissions it must then give back.
        QTest::addColumn<QJsonObject>("inicial");
        QTest::addColumn<QStringList>("pulsos");   // "SECCION:accion"
        QTest::addColumn<QJsonObject>("esperado");
        // Pressing "editar" on an empty section also lights "ver". The expected array has "editar"
        // first and "ver" appended after it.
        QTest::newRow("editar enciende ver") << QJsonObject{} << QStringList{"PRODUCTOS:editar"}
                                             << permisos({{"PRODUCTOS", {"editar", "ver"}}});
        // Switching "ver" off clears every action of the section, and the empty section is dropped
        // from the result entirely.
        QTest::newRow("ver apagado vacía la sección")
            << permisos({{"PRODUCTOS", {"ver", "crear", "editar"}}}) << QStringList{"PRODUCTOS:ver"} << QJsonObject{};
        QTest::newRow("crear apagado deja el resto")
            << permisos({{"PRODUCTOS", {"ver", "crear", "editar"}}}) << QStringList{"PRODUCTOS:crear"}
            << permisos({{"PRODUCTOS", {"ver", "editar"}}});
        // With no presses, a loaded section that lacks "ver" comes back unchanged; loading alone
        // adds nothing.
        QTest::newRow("crear sin ver se devuelve igual")
            << permisos({{"VENTAS", {"crear"}}}) << QStringList{} << permisos({{"VENTAS", {"crear"}}});
        // "ver" pressed twice: on and then off, ending with no sections at all.
        QTest::newRow("ver solo y luego apagado") << QJsonObject{} << QStringList{"CLIENTES:ver", "CLIENTES:ver"} << QJsonObject{};
        // "MESAS_X" is not a section the matrix shows, and it survives untouched. Pressing
        // "eliminar" in CLIENTES adds "ver" after it.
        QTest::newRow("otra sección intacta")
            << permisos({{"MESAS_X", {"ver"}}}) << QStringList{"CLIENTES:eliminar"}
            << permisos({{"MESAS_X", {"ver"}}, {"CLIENTES", {"eliminar", "ver"}}});
    }
    // Runs the editor's rules without any widgets: `matrizDe` reads the initial object, `alternar`
    // applies each press, and `permisosDe` writes the result.
    void chips()
    {
        QFETCH(QJsonObject, inicial);
        QFETCH(QStringList, pulsos);
        QFETCH(QJsonObject, esperado);
        MatrizPermisos m = RolModal::matrizDe(inicial);
        // The text before ':' is the section and the text after it is the action. With
        // "PRODUCTOS:editar" that gives section "PRODUCTOS" and action "editar".
        for (const QString &p : pulsos)
            RolModal::alternar(m, p.section(QLatin1Char(':'), 0, 0), p.section(QLatin1Char(':'), 1, 1));
        QCOMPARE(RolModal::permisosDe(m), esperado);
    }

    // Catalogue entries with the same "grupo" are gathered even when not adjacent: A and C land
    // together with B between them. An entry without "grupo" goes to "OTROS", which comes second
    // here.
    void grupos()
    {
        const QList<QJsonObject> cat = {{{"codigo", "A"}, {"grupo", "VENTAS"}}, {{"codigo", "B"}}, {{"codigo", "C"}, {"grupo", "VENTAS"}}};
        const auto g = RolModal::grupos(cat);
        QCOMPARE(g.size(), 2);
        QCOMPARE(g[0].first, QStringLiteral("VENTAS"));
        QCOMPARE(g[0].second.size(), 2);
        QCOMPARE(g[1].first, QStringLiteral("OTROS"));
    }

    // A null or missing last-access value reads "Nunca", and text that is not a date reads "-".
    void fechaAcceso_data()
    {
        QTest::addColumn<QJsonValue>("valor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QStringLiteral("Nunca");
        QTest::newRow("falta") << QJsonValue(QJsonValue::Undefined) << QStringLiteral("Nunca");
        QTest::newRow("ilegible") << QJsonValue(QStringLiteral("ayer")) << QStringLiteral("-");
        // A date without a time zone is shown as day/month/year and hour:minute, with no shift:
        // "2024-03-05T14:07:00" becomes "05/03/2024 14:07".
        QTest::newRow("local") << QJsonValue(QStringLiteral("2024-03-05T14:07:00")) << QStringLiteral("05/03/2024 14:07");
    }
    void fechaAcceso()
    {
        QFETCH(QJsonValue, valor);
        QFETCH(QString, texto);
        QCOMPARE(UsuariosScreen::fechaAcceso(valor), texto);
    }

    // The role colour index depends on letter case: "Cajero" gives 1, "cajero" gives 3, and an
    // empty name gives 0. "SuperUsuario" has its own fixed colour and "administrador" the theme
    // accent. Any other "rol" falls back to the colour picked from "rol_nombre".
    void colorRol()
    {
        QCOMPARE(UsuariosScreen::indiceColorRol(QStringLiteral("Cajero")), 1);
        QCOMPARE(UsuariosScreen::indiceColorRol(QStringLiteral("cajero")), 3);
        QCOMPARE(UsuariosScreen::indiceColorRol(QString()), 0);
        QCOMPARE(UsuariosScreen::colorRol({{"rol", "SuperUsuario"}}), QColor(0x45, 0x27, 0xA0));
        QCOMPARE(UsuariosScreen::colorRol({{"rol", "administrador"}}), OrvaneColors::c().accent);
        QCOMPARE(UsuariosScreen::colorRol({{"rol", "x"}, {"rol_nombre", "Cajero"}}), OrvaneColors::c().warning);
        QCOMPARE(UsuariosScreen::colorRol({{"rol", "x"}, {"rol_nombre", "cajero"}}), QColor(0x7E, 0x57, 0xC2));
    }

    // How the accounts' list reads an answer: pages from the server, else from the total by 20;
    // the roles the caller may give stay in the answer; parts of the wrong kind fail the load.
    void lecturaDeLaLista_data()
    {
        // Each row holds a raw list answer and what the accounts list must read from it: page
        // count, assignable roles kept in the body, rows, and whether the load fails.
        QTest::addColumn<QJsonObject>("respuesta");
        QTest::addColumn<int>("paginas");
        QTest::addColumn<int>("roles");
        QTest::addColumn<int>("filas");
        QTest::addColumn<bool>("falla");
        const QJsonArray dos = {QJsonObject{{"id_usuario", 1}}, QJsonObject{{"id_usuario", 2}}};
        // A total of 0 with no "total_pages" still gives one page.
        QTest::newRow("sin total_pages, total 0") << QJsonObject{{"usuarios", QJsonArray()}, {"total", 0}} << 1 << 0 << 0 << false;
        // Pages come from the total in steps of 20 rounded up: 41 / 20 gives 3.
        QTest::newRow("total 41") << QJsonObject{{"usuarios", dos}, {"total", 41}} << 3 << 0 << 2 << false;
        // Computed from the total, 200001 would give 10001 pages; the reading caps it at 9999.
        QTest::newRow("total enorme") << QJsonObject{{"usuarios", dos}, {"total", 200001}} << 9999 << 0 << 2 << false;
        // A "total_pages" sent by the server is taken as it is, even above the 9999 cap applied to
        // computed counts.
        QTest::newRow("total_pages del servidor") << QJsonObject{{"usuarios", dos}, {"total", 2}, {"total_pages", 12000}} << 12000 << 0 << 2 << false;
        QTest::newRow("roles nuevos")
            << QJsonObject{{"usuarios", dos}, {"total", 2}, {"roles_asignables", QJsonArray{QJsonObject{{"id_rol", 5}}, QJsonObject{{"id_rol", 6}}}}}
            << 1 << 2 << 2 << false;
        // "usuarios" arriving as an object instead of an array marks the load as failed, with 0
        // pages and no rows.
        QTest::newRow("tipos malos") << QJsonObject{{"usuarios", QJsonObject()}, {"total", 2}} << 0 << 0 << 0 << true;
    }
    // Wraps the row's JSON in a 200 answer with a JSON content type and reads it through the
    // accounts service's list rule, as a real load would.
    void lecturaDeLaLista()
    {
        QFETCH(QJsonObject, respuesta);
        QFETCH(int, paginas);
        QFETCH(int, roles);
        QFETCH(int, filas);
        QFETCH(bool, falla);
        RespuestaApi r;
        r.status = 200;
        r.contentType = "application/json";
        r.cuerpo = QJsonDocument(respuesta).toJson();
        const PaginaLista p = PaginaLista::desde(r, UsuarioService::reglaLista());
        QCOMPARE(p.error, falla);
        QCOMPARE(p.totalPages, paginas);
        QCOMPARE(p.cuerpo.value("roles_asignables").toArray().size(), roles);
        QCOMPARE(int(p.items.size()), filas);
    }

    void consulta()
    {
        ConsultaLista c = UsuarioService::consulta();
        c.pagina = 2;
        QCOMPARE(UsuarioService::rutaLista(4, c), QStringLiteral("/api/usuarios/4?page=2&limit=20&search=&sort_by=NOMBRE&order=asc&estado=TODOS"));
        c = UsuarioService::consulta();
        // The search is percent-encoded as UTF-8: the space becomes %20 and "í" becomes %C3%AD.
        c.busqueda = QStringLiteral("ana maría");
        c.ascendente = false;
        // An empty status filter drops the "estado" parameter entirely instead of sending it
        // empty. Descending order turns "order" into "desc".
        c.setFiltro(QStringLiteral("estado"), QString());
        QCOMPARE(UsuarioService::rutaLista(4, c), QStringLiteral("/api/usuarios/4?page=1&limit=20&search=ana%20mar%C3%ADa&sort_by=NOMBRE&order=desc"));
    }

    // The delete text for a role in use counts its accounts ("1 usuario asignado" against "3
    // usuarios asignados") and does not name the role. With 0 accounts, the text names the role in
    // quotes instead.
    void textoEliminar()
    {
        QCOMPARE(RolesScreen::textoEliminar(QStringLiteral("Caja"), 1),
                 QStringLiteral("Este rol tiene 1 usuario asignado. Reasígnalos antes de eliminarlo."));
        QCOMPARE(RolesScreen::textoEliminar(QStringLiteral("Caja"), 3),
                 QStringLiteral("Este rol tiene 3 usuarios asignados. Reasígnalos antes de eliminarlo."));
        QCOMPARE(RolesScreen::textoEliminar(QStringLiteral("Caja"), 0), QStringLiteral("El rol \"Caja\" se eliminará permanentemente."));
    }

    // ------------------------------------------------------------ screens

    // A role made with the editor, an account made with the dialog holding it, and that
    // account's session following the role.
    void rolYCuentaNuevos()
    {
        // Two `sufijo()` calls give two different suffixes, so the cashier's username does not
        // repeat the business's suffix.
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        const QString usuario = QStringLiteral("caja") + sufijo();
        {
            // Each screen lives in its own block, so its window and scope are gone before the
            // server is checked and the next screen opens.
            Pantalla<RolesScreen> r(n);
            QVERIFY(cargada(r));
            // Waits until the scope's roles catalogue has loaded before the editor is opened.
            QTRY_VERIFY(!r.ambito->de<CatalogoRolesNotifier>().state().isEmpty());
            // The system roles (the administrator and the staff roles of the mode): shown, counted, never
            // editable here.
            QCOMPARE(r.p->findChild<AppKpiCard *>(QStringLiteral("kpiRoles"))->value(), QStringLiteral("4"));
            // A new business holds only the four system roles, so the first row is one of them.
            const qint64 idSistema = r.estado().filas.first().value("id_rol").toInteger();
            // Row actions are addressed by row key ("rol_<id>") and action name.
            const AccionTabla ed = r.accion(QStringLiteral("rol_%1").arg(idSistema), QStringLiteral("editar"));
            QVERIFY(ed && !ed.habilitada());
            QCOMPARE(ed.toolTip(), QStringLiteral("Rol del sistema (no editable)"));
            QCOMPARE(r.accion(QStringLiteral("rol_%1").arg(idSistema), QStringLiteral("eliminar")).toolTip(), QStringLiteral("No eliminable"));

            pulsar(r.p->findChild<AppButton *>(QStringLiteral("nuevoRol")));
            QTRY_VERIFY(r.cuerpo<RolModal>());
            RolModal *m = r.cuerpo<RolModal>();
            QCOMPARE(r.modal()->titulo(), QStringLiteral("Nuevo rol"));
            // A comercio business lists no restaurant sections.
            QVERIFY(!m->findChild<QWidget *>(QStringLiteral("seccion_SALON")));
            QVERIFY(m->findChild<QWidget *>(QStringLiteral("seccion_PRODUCTOS")));
            // The empty name is refused before anything is sent.
            pulsar(botonTexto(r.modal(), QStringLiteral("Crear rol")));
            QTRY_VERIFY(hayToast(QStringLiteral("El nombre del rol es obligatorio"), OrvaneToast::Variante::warning));
            escribir(m, QStringLiteral("nombreRol"), QStringLiteral("Cajero Norte"));
            escribir(m, QStringLiteral("descripcionRol"), QStringLiteral("Caja de la sede norte"));
            // Pressing "editar" lights "ver" as well, as the "editar enciende ver" rule row shows.
            pulsarChip(m, QStringLiteral("chip_PRODUCTOS_editar"));
            QVERIFY(m->findChild<AccionChip *>(QStringLiteral("chip_PRODUCTOS_ver"))->activo());
            pulsarChip(m, QStringLiteral("chip_VENTAS_crear"));
            pulsarChip(m, QStringLiteral("chip_CLIENTES_crear"));
            // Switching CLIENTES "ver" off clears the "crear" pressed just before it, so CLIENTES
            // drops out of the result.
            pulsarChip(m, QStringLiteral("chip_CLIENTES_ver"));   // clears CLIENTES
            QVERIFY(!m->findChild<AccionChip *>(QStringLiteral("chip_CLIENTES_crear"))->activo());
            // The dialog's body holds the actions in the order they were lit: "editar" before its
            // automatic "ver", and "crear" before "ver".
            QCOMPARE(m->cuerpo().value("permisos").toObject(),
                     permisos({{"PRODUCTOS", {"editar", "ver"}}, {"VENTAS", {"crear", "ver"}}}));
            pulsar(botonTexto(r.modal(), QStringLiteral("Crear rol")));
            QTRY_VERIFY(!r.modal());
            // Four system roles plus the new one give 5 rows, and the count card follows the list.
            QTRY_COMPARE(r.estado().filas.size(), 5);
            QTRY_COMPARE(r.p->findChild<AppKpiCard *>(QStringLiteral("kpiRoles"))->value(), QStringLiteral("5"));
        }
        // The saved role is read back from the server, independently of the screen.
        const QJsonObject rol = rolEnServidor(*http_, n, QStringLiteral("Cajero Norte"));
        QCOMPARE(rol.value("descripcion").toString(), QStringLiteral("Caja de la sede norte"));
        QCOMPARE(rol.value("permisos").toObject(), permisos({{"PRODUCTOS", {"editar", "ver"}}, {"VENTAS", {"crear", "ver"}}}));

        {
            Pantalla<UsuariosScreen> u(n);
            QVERIFY(cargada(u));
            // At first the business has only its administrator's account.
            QCOMPARE(u.p->findChild<AppKpiCard *>(QStringLiteral("kpiTotalCuentas"))->value(), QStringLiteral("1"));
            pulsar(u.p->findChild<AppButton *>(QStringLiteral("nuevaCuenta")));
            QTRY_VERIFY(u.cuerpo<UsuarioModal>());
            UsuarioModal *m = u.cuerpo<UsuarioModal>();
            QCOMPARE(u.modal()->titulo(), QStringLiteral("Nueva cuenta de acceso"));
            escribir(m, QStringLiteral("nombreCompleto"), QStringLiteral("Luisa Fernanda Ríos"));
            escribir(m, QStringLiteral("username"), usuario);
            // Name and username are typed but the password is not, so the dialog refuses with a
            // warning and stays open.
            pulsar(botonTexto(u.modal(), QStringLiteral("Crear cuenta")));
            QTRY_VERIFY(hayToast(QStringLiteral("Usuario y contraseña son obligatorios"), OrvaneToast::Variante::warning));
            escribir(m, QStringLiteral("password"), QStringLiteral("Clave-de-caja-77"));
            // The role is picked through its drop-down as a user would. `rolSeleccionado()` then
            // holds that role's server id.
            QVERIFY(elegirEnMenu(m->findChild<AppDropdownField *>(QStringLiteral("rol"))->abrir(), QStringLiteral("Cajero Norte")));
            QCOMPARE(*m->rolSeleccionado(), rol.value("id_rol").toInteger());
            pulsar(botonTexto(u.modal(), QStringLiteral("Crear cuenta")));
            QTRY_VERIFY(!u.modal());
            // The administrator plus the new account give a total of 2.
            QTRY_COMPARE(u.estado().total, 2);
            QTRY_COMPARE(u.p->findChild<AppKpiCard *>(QStringLiteral("kpiTotalCuentas"))->value(), QStringLiteral("2"));
            // The new account shows up as a row carrying "@" followed by its username, whatever
            // its position in the list.
            bool vista = false;
            for (const QJsonObject &c : u.estado().filas)
                vista = vista || u.fila(QStringLiteral("cuenta_%1").arg(c.value("id_usuario").toInteger())).textos().contains(QLatin1Char('@') + usuario);
            QVERIFY(vista);
        }

        // A new account links an employee without one: "VINCULAR EMPLEADO (opcional)" lists them, choosing one
        // fills an empty name and sends its id; the role offered first is never the administrator's.
        {
            // An employee without an account is created through the API to be offered for linking.
            const RespuestaHttp e = http_->post(QStringLiteral("/api/empleados/"),
                                                {{"id_negocio", n.idNegocio}, {"nombres", "Marta"}, {"apellidos", "Gil"},
                                                 {"numero_documento", QStringLiteral("777") + sufijo()}, {"cargo", "Cajera"}},
                                                n.access);
            // Either 200 or 201 counts as created.
            QVERIFY2(e.status == 200 || e.status == 201, e.cuerpo.constData());
            Pantalla<UsuariosScreen> u(n);
            QVERIFY(cargada(u));
            pulsar(u.p->findChild<AppButton *>(QStringLiteral("nuevaCuenta")));
            QTRY_VERIFY(u.cuerpo<UsuarioModal>());
            UsuarioModal *m = u.cuerpo<UsuarioModal>();
            // The role preselected in a new account's drop-down is never "Administrador".
            QVERIFY(m->findChild<AppDropdownField *>(QStringLiteral("rol"))->textoMostrado() != QStringLiteral("Administrador"));
            auto *vincular = m->findChild<AppDropdownField *>(QStringLiteral("vincularEmpleado"));
            QVERIFY(vincular);
            ListaOpciones *lista = nullptr;
            // Polls until the employees have loaded: "Sin vincular" plus one entry in the form
            // "nombres apellidos · cargo".
            QTRY_VERIFY((lista = vincular->abrir()) && lista->textosVisibles().size() == 2);
            QCOMPARE(lista->textosVisibles(), (QStringList{QStringLiteral("Sin vincular"), QStringLiteral("Marta Gil · Cajera")}));
            // Choosing the employee fills the still-empty name with "Marta Gil" and sends that
            // employee's id as "id_empleado".
            QVERIFY(lista->elegir(QStringLiteral("Marta Gil · Cajera")));
            QCOMPARE(m->findChild<AppTextField *>(QStringLiteral("nombreCompleto"))->text(), QStringLiteral("Marta Gil"));
            QVERIFY(m->empleadoVinculado());
            QCOMPARE(m->cuerpo().value("id_empleado").toInteger(), *m->empleadoVinculado());
            // Going back to "Sin vincular" removes "id_empleado" from the body but keeps the name
            // already filled in.
            QVERIFY(elegirEnMenu(vincular->abrir(), QStringLiteral("Sin vincular")));
            QVERIFY(!m->cuerpo().contains(QStringLiteral("id_empleado")));
            QCOMPARE(m->findChild<AppTextField *>(QStringLiteral("nombreCompleto"))->text(), QStringLiteral("Marta Gil"));
        }

        // The new account signs in with the program's own service and gets the role's rights.
        const ResultadoServicio login = esperar(AuthService::login(usuario, QStringLiteral("Clave-de-caja-77")));
        // On a failed sign-in, the service's text becomes the failure message.
        QVERIFY2(login.exito(), qPrintable(login.texto()));
        // The session is built from the sign-in answer the same way the program builds it.
        const SesionActual s = UsuarioSesion::fromJson(login.data());
        QVERIFY(!esAdmin(s));
        QVERIFY(puede(s, QStringLiteral("PRODUCTOS"), QStringLiteral("editar")));
        QVERIFY(puede(s, QStringLiteral("PRODUCTOS"), QStringLiteral("ver")));
        // Only the actions lit in the editor are granted: PRODUCTOS gets "editar" and "ver" but
        // not "eliminar".
        QVERIFY(!puede(s, QStringLiteral("PRODUCTOS"), QStringLiteral("eliminar")));
        QVERIFY(puede(s, QStringLiteral("VENTAS"), QStringLiteral("crear")));
        // CLIENTES was cleared in the editor, and ROLES was never lit, so neither section can be
        // reached.
        QVERIFY(!puedeAcceder(s, QStringLiteral("CLIENTES")));
        QVERIFY(!puedeAcceder(s, QStringLiteral("ROLES")));
    }

    // Editing a role keeps the loaded actions first; a role in use is refused with the
    // server's message; an unused one goes.
    void editarYEliminarRol()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        const qint64 enUso = crearRol(*http_, n, QStringLiteral("Bodega central"), permisos({{"PRODUCTOS", {"ver", "crear", "editar"}}}));
        const qint64 libre = crearRol(*http_, n, QStringLiteral("Temporal"), permisos({{"CLIENTES", {"ver"}}}));
        // An account on "Bodega central" makes that role in use, so deleting it must be refused.
        QVERIFY(crearCuenta(*http_, n, QStringLiteral("bod") + sufijo(), enUso) > 0);

        Pantalla<RolesScreen> r(n);
        QVERIFY(cargada(r));
        // Four system roles plus the two created give 6 rows.
        QTRY_COMPARE(r.estado().filas.size(), 6);

        pulsar(r.accion(QStringLiteral("rol_%1").arg(enUso), QStringLiteral("editar")));
        QTRY_VERIFY(r.cuerpo<RolModal>());
        QCOMPARE(r.modal()->titulo(), QStringLiteral("Editar rol"));
        RolModal *m = r.cuerpo<RolModal>();
        // The editor opens with the role's saved actions already lit.
        QVERIFY(m->findChild<AccionChip *>(QStringLiteral("chip_PRODUCTOS_crear"))->activo());
        // "crear" goes off and "eliminar" comes on. The saved result keeps the loaded "ver" and
        // "editar" first and appends "eliminar".
        pulsarChip(m, QStringLiteral("chip_PRODUCTOS_crear"));
        pulsarChip(m, QStringLiteral("chip_PRODUCTOS_eliminar"));
        pulsar(botonTexto(r.modal(), QStringLiteral("Guardar")));
        QTRY_VERIFY(!r.modal());
        QTRY_VERIFY(hayToast(QStringLiteral("Rol actualizado"), OrvaneToast::Variante::success));
        // Polls the server until the saved permissions match.
        QTRY_COMPARE(rolEnServidor(*http_, n, QStringLiteral("Bodega central")).value("permisos").toObject(),
                     permisos({{"PRODUCTOS", {"ver", "editar", "eliminar"}}}));

        // In use: the dialog says so, the server refuses, the row stays.
        QTRY_VERIFY(r.accion(QStringLiteral("rol_%1").arg(enUso), QStringLiteral("eliminar")));
        pulsar(r.accion(QStringLiteral("rol_%1").arg(enUso), QStringLiteral("eliminar")));
        QTRY_VERIFY(r.modal());
        QCOMPARE(r.modal()->titulo(), QStringLiteral("Eliminar rol"));
        // The dialog counts the role's single account before anything is sent.
        QCOMPARE(r.modal()->findChild<QLabel *>(QStringLiteral("textoEliminarRol"))->text(),
                 QStringLiteral("Este rol tiene 1 usuario asignado. Reasígnalos antes de eliminarlo."));
        // Confirming still sends the delete. The server refuses it, the error toast shows the
        // server's message, and the role remains on the server.
        pulsar(r.modal()->findChild<AppButton *>(QStringLiteral("confirmarEliminarRol")));
        QTRY_VERIFY(hayToast(QStringLiteral("No se puede eliminar el rol: tiene 1 usuario asignado. Reasígnalo antes de eliminarlo."),
                             OrvaneToast::Variante::error));
        QVERIFY(!rolEnServidor(*http_, n, QStringLiteral("Bodega central")).isEmpty());

        // Unused: deleted, and the list follows.
        pulsar(r.accion(QStringLiteral("rol_%1").arg(libre), QStringLiteral("eliminar")));
        // For an unused role, the dialog instead names the role and warns that deletion is
        // permanent.
        QTRY_VERIFY(r.modal());
        QCOMPARE(r.modal()->findChild<QLabel *>(QStringLiteral("textoEliminarRol"))->text(),
                 QStringLiteral("El rol \"Temporal\" se eliminará permanentemente."));
        pulsar(r.modal()->findChild<AppButton *>(QStringLiteral("confirmarEliminarRol")));
        QTRY_VERIFY(hayToast(QStringLiteral("Rol eliminado"), OrvaneToast::Variante::success));
        // Six rows drop to 5, the row for the deleted role disappears, and the server no longer
        // lists it.
        QTRY_COMPARE(r.estado().filas.size(), 5);
        QTRY_VERIFY(!r.fila(QStringLiteral("rol_%1").arg(libre)));
        QVERIFY(rolEnServidor(*http_, n, QStringLiteral("Temporal")).isEmpty());
    }

    // The reset shows the temporary password once; it signs in and must be changed.
    void resetearPassword()
    {
        // A fresh business with one extra account whose password is reset.
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        const qint64 rol = crearRol(*http_, n, QStringLiteral("Caja principal"), permisos({{"VENTAS", {"ver", "crear"}}}));
        const QString username = QStringLiteral("res") + sufijo();
        const qint64 id = crearCuenta(*http_, n, username, rol);
        QVERIFY(id > 0);
        // Records the requests sent from here on, counted by "METHOD path".
        RegistroPeticiones peticiones;

        Pantalla<UsuariosScreen> u(n);
        QVERIFY(cargada(u));
        QTRY_VERIFY(u.fila(QStringLiteral("cuenta_%1").arg(id)));
        // The user's own row: editable, neither reset nor deactivated.
        const QString propia = QStringLiteral("cuenta_%1").arg(n.idUsuario);
        // The signed-in user's own row can be edited, but the reset and deactivate actions are
        // switched off with their own tooltips.
        QVERIFY(u.accion(propia, QStringLiteral("editar")).habilitada());
        QVERIFY(!u.accion(propia, QStringLiteral("resetear")).habilitada());
        QCOMPARE(u.accion(propia, QStringLiteral("resetear")).toolTip(), QStringLiteral("Usa \"Cambiar contraseña\""));
        QCOMPARE(u.accion(propia, QStringLiteral("desactivar")).toolTip(), QStringLiteral("Es tu cuenta"));

        const QString fila = QStringLiteral("cuenta_%1").arg(id);
        // For another account, the reset action is offered.
        QCOMPARE(u.accion(fila, QStringLiteral("resetear")).toolTip(), QStringLiteral("Restablecer contraseña"));
        // Cancelling sends nothing.
        pulsar(u.accion(fila, QStringLiteral("resetear")));
        QTRY_VERIFY(u.modal());
        QCOMPARE(u.modal()->titulo(), QStringLiteral("Restablecer contraseña"));
        // The confirmation names the account as "@" followed by its username and warns that the
        // current password stops working at once.
        QCOMPARE(u.modal()->findChild<QLabel *>(QStringLiteral("textoReseteo"))->text(),
                 QStringLiteral("Se generará una contraseña temporal para \"@") + username
                     + QStringLiteral("\". La contraseña actual dejará de funcionar de inmediato y deberá cambiarla al iniciar sesión."));
        // Cancelling closes the dialog and sends no reset request.
        pulsar(botonTexto(u.modal(), QStringLiteral("Cancelar")));
        QTRY_VERIFY(!u.modal());
        QCOMPARE(peticiones.contar(QStringLiteral("POST /api/usuarios/%1/resetear-password").arg(id)), 0);

        pulsar(u.accion(fila, QStringLiteral("resetear")));
        QTRY_VERIFY(u.modal());
        // Confirming replaces the dialog's body with the temporary-password body and changes the
        // dialog's title.
        pulsar(u.modal()->findChild<AppButton *>(QStringLiteral("confirmarRestablecer")));
        QTRY_VERIFY(u.cuerpo<CuerpoPasswordTemporal>());
        QCOMPARE(u.modal()->titulo(), QStringLiteral("Contraseña temporal generada"));
        CuerpoPasswordTemporal *t = u.cuerpo<CuerpoPasswordTemporal>();
        // The label shows exactly the password the body holds.
        const QString temporal = t->findChild<QLabel *>(QStringLiteral("passwordTemporal"))->text();
        QVERIFY(!temporal.isEmpty());
        QCOMPARE(temporal, t->password());
        // The copy button puts that same text on the system clipboard and confirms it with a
        // toast.
        pulsar(t->findChild<OrvanePressable *>(QStringLiteral("copiarPassword")));
        QCOMPARE(QGuiApplication::clipboard()->text(), temporal);
        // Saves a picture of the window showing the temporary password, in the light theme.
        captura(&*u.ventana, QStringLiteral("password_temporal_claro.png"));
        QTRY_VERIFY(hayToast(QStringLiteral("Copiada al portapapeles"), OrvaneToast::Variante::success));
        // The dialog does not close on an outside click; "Listo" closes it.
        QTest::mouseClick(u.modal(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(u.cuerpo<CuerpoPasswordTemporal>());
        pulsar(botonTexto(u.modal(), QStringLiteral("Listo")));
        QTRY_VERIFY(!u.modal());
        // The password is not kept in the list state.
        for (const QJsonObject &c : u.estado().filas)
            QVERIFY(!QJsonDocument(c).toJson().contains(temporal.toUtf8()));

        // The old password stops working; the temporary one signs in and must be changed.
        const RespuestaHttp viejo = http_->post(QStringLiteral("/auth/login"), {{"username", username}, {"password", "Clave-segura-91"}});
        // The account's creation password no longer signs in; any status other than 200 counts.
        QVERIFY(viejo.status != 200);
        // The temporary password signs in and the answer flags that it must be changed.
        const RespuestaHttp nuevo = http_->post(QStringLiteral("/auth/login"), {{"username", username}, {"password", temporal}});
        QCOMPARE(nuevo.status, 200);
        QCOMPARE(nuevo.json.value("usuario").toObject().value("debe_cambiar_password"), QJsonValue(true));
    }

    // Typing quickly sends one search, 300 ms after the last key; the status filter reloads
    // at once.
    void busquedaYFiltro()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        const qint64 rol = crearRol(*http_, n, QStringLiteral("Caja principal"), permisos({{"VENTAS", {"ver"}}}));
        const qint64 zeta = crearCuenta(*http_, n, QStringLiteral("zeta") + sufijo(), rol);
        http_->put(QStringLiteral("/api/usuarios/%1").arg(zeta), {{"activo", false}}, n.access);
        Pantalla<UsuariosScreen> u(n);
        QVERIFY(cargada(u));
        QTRY_COMPARE(u.estado().filas.size(), 2);
        // Recording starts after the first load, so only the search and filter requests are
        // counted.
        RegistroPeticiones peticiones;
        const QString ruta = QStringLiteral("GET /api/usuarios/%1").arg(n.idNegocio);
        auto *buscar = u.p->findChild<AppSearchBar *>(QStringLiteral("buscarCuentas"));
        // The keys go before the pause ends: one search, with the whole text.
        Espera::modoManual(true);
        QTest::keyClicks(buscar->lineEdit(), QStringLiteral("zetaa"));
        QCOMPARE(Espera::vencerPendientes(), 1);
        Espera::modoManual(false);
        // "zetaa" matches the deactivated account, whose username is "zeta" followed by a suffix
        // starting with "adm".
        QTRY_VERIFY(!u.estado().cargando && u.estado().filas.size() == 1);
        // One request for five keys: the search is sent once, with the whole text.
        QCOMPARE(peticiones.contar(ruta), 1);
        // Clearing the search reloads the two accounts.
        buscar->limpiar();
        QVERIFY(cargada(u));
        QTRY_COMPARE(u.estado().filas.size(), 2);

        // Choosing "Inactivas" sets the "estado" filter to INACTIVOS and reloads without the
        // search's pause.
        QVERIFY(elegirEnMenu(u.p->findChild<AppFilterDropdown *>(QStringLiteral("filtroEstado"))->abrir(), QStringLiteral("Inactivas")));
        QCOMPARE(u.estado().consulta.filtro(QStringLiteral("estado")), QStringLiteral("INACTIVOS"));
        QTRY_COMPARE(u.estado().filas.size(), 1);
        const QString fila = QStringLiteral("cuenta_%1").arg(zeta);
        QTRY_VERIFY(u.fila(fila));
        // The inactive row is shown dimmed. Its reset action says the account is off, and its
        // deactivate action offers "Reactivar".
        QVERIFY(u.fila(fila).atenuada());
        QCOMPARE(u.accion(fila, QStringLiteral("resetear")).toolTip(), QStringLiteral("Cuenta desactivada"));
        QCOMPARE(u.accion(fila, QStringLiteral("desactivar")).toolTip(), QStringLiteral("Reactivar"));
        // Reactivating is an edit: the dialog's switch and "Guardar".
        pulsar(u.accion(fila, QStringLiteral("desactivar")));
        QTRY_VERIFY(u.cuerpo<UsuarioModal>());
        pulsar(u.cuerpo<UsuarioModal>()->findChild<AppSwitch *>(QStringLiteral("cuentaActiva")));
        QVERIFY(u.cuerpo<UsuarioModal>()->activo());
        pulsar(botonTexto(u.modal(), QStringLiteral("Guardar")));
        QTRY_VERIFY(!u.modal());
        // Once reactivated, the account no longer matches INACTIVOS. The list empties and the
        // empty-state widget appears.
        QTRY_COMPARE(u.estado().filas.size(), 0);
        QVERIFY(u.p->findChild<AppEmptyState *>());
    }

    // The third row button runs the shared delete-or-deactivate flow: an account without
    // activity is deleted, and the list and its card follow.
    void eliminarCuenta()
    {
        // An account with no activity, which the shared flow deletes rather than deactivates.
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        const qint64 rol = crearRol(*http_, n, QStringLiteral("Caja principal"), permisos({{"VENTAS", {"ver"}}}));
        const qint64 id = crearCuenta(*http_, n, QStringLiteral("baja") + sufijo(), rol);
        Pantalla<UsuariosScreen> u(n);
        QVERIFY(cargada(u));
        const QString fila = QStringLiteral("cuenta_%1").arg(id);
        QTRY_VERIFY(u.fila(fila));
        QCOMPARE(u.accion(fila, QStringLiteral("desactivar")).toolTip(), QStringLiteral("Desactivar"));
        pulsar(u.accion(fila, QStringLiteral("desactivar")));
        QTRY_VERIFY(u.modal());
        // The flow titles its dialog "Eliminar cuenta" for an account that can be deleted
        // outright.
        QCOMPARE(u.modal()->titulo(), QStringLiteral("Eliminar cuenta"));
        pulsar(botonTexto(u.modal(), QStringLiteral("Eliminar")));
        QTRY_VERIFY(!u.modal());
        // The total and the count card return to the administrator's single account.
        QTRY_COMPARE(u.estado().total, 1);
        QTRY_VERIFY(!u.fila(fila));
        QCOMPARE(u.p->findChild<AppKpiCard *>(QStringLiteral("kpiTotalCuentas"))->value(), QStringLiteral("1"));
    }

    // Rights the role lacks disable or hide the actions on both screens.
    void derechos()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        // The account the reader looks at belongs to a role that only sees VENTAS.
        const qint64 otro = crearCuenta(*http_, n, QStringLiteral("otro") + sufijo(),
                                        crearRol(*http_, n, QStringLiteral("Mesero terraza"), permisos({{"VENTAS", {"ver"}}})));
        // A second user signed in on a role that may only see USUARIOS and ROLES; an empty token
        // means it could not sign in.
        const NegocioPrueba lector = crearUsuarioConRol(*srv_, *http_, n, QStringLiteral("lector") + sufijo(), QStringLiteral("Lector"),
                                                        permisos({{"USUARIOS", {"ver"}}, {"ROLES", {"ver"}}}));
        QVERIFY(!lector.access.isEmpty());
        {
            Pantalla<UsuariosScreen> u(lector);
            QVERIFY(cargada(u));
            QTRY_VERIFY(u.fila(QStringLiteral("cuenta_%1").arg(otro)));
            // Without create rights, the "new account" button is hidden rather than disabled.
            QVERIFY(!u.p->findChild<AppButton *>(QStringLiteral("nuevaCuenta"))->isVisible());
            const QString fila = QStringLiteral("cuenta_%1").arg(otro);
            // Every row action is disabled with the tooltip "Sin permiso".
            for (const QString &b : {QStringLiteral("editar"), QStringLiteral("resetear"), QStringLiteral("desactivar")}) {
                QVERIFY2(!u.accion(fila, b).habilitada(), qPrintable(b));
                QCOMPARE(u.accion(fila, b).toolTip(), QStringLiteral("Sin permiso"));
            }
        }
        {
            Pantalla<RolesScreen> r(lector);
            QVERIFY(cargada(r));
            QTRY_VERIFY(!r.estado().filas.isEmpty());
            QVERIFY(!r.p->findChild<AppButton *>(QStringLiteral("nuevoRol"))->isVisible());
            // Its id is read back from the server because `crearRol`'s result was passed straight
            // into `crearCuenta`.
            const qint64 mesero = rolEnServidor(*http_, n, QStringLiteral("Mesero terraza")).value("id_rol").toInteger();
            QTRY_VERIFY(r.fila(QStringLiteral("rol_%1").arg(mesero)));
            for (const QString &b : {QStringLiteral("editar"), QStringLiteral("eliminar")}) {
                QVERIFY(!r.accion(QStringLiteral("rol_%1").arg(mesero), b).habilitada());
                QCOMPARE(r.accion(QStringLiteral("rol_%1").arg(mesero), b).toolTip(), QStringLiteral("Sin permiso"));
            }
            // The button that does nothing sends nothing.
            pulsar(r.accion(QStringLiteral("rol_%1").arg(mesero), QStringLiteral("eliminar")));
            QVERIFY(!r.modal());
        }
    }

    // The branches dialog: the principal is never switched off, a new branch is created,
    // switched off and back on, and the shared branch state follows every change.
    void sedes()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        Pantalla<UsuariosScreen> u(n);
        QVERIFY(cargada(u));
        // Loads the branches into the scope's shared branch state; a new business has only its
        // principal.
        esperar(u.ambito->sede().cargar(n.idNegocio));
        QCOMPARE(u.ambito->sede().state().sedes.size(), 1);
        // The branches dialog works on the same scope, so its changes show up in
        // `u.ambito->sede()`.
        SedesModal::show(u.ventana.get(), *u.ambito, n.idNegocio);
        QTRY_VERIFY(u.cuerpo<SedesBody>());
        SedesBody *b = u.cuerpo<SedesBody>();
        QCOMPARE(u.modal()->titulo(), QStringLiteral("Sedes y sucursales"));
        const qint64 principal = u.ambito->sede().state().sedes.first().value("id_sede").toInteger();
        // The principal's row carries the "principal" label and has no switch-off button.
        QWidget *filaP = visible<QWidget>(b, QStringLiteral("sede_%1").arg(principal));
        QVERIFY(filaP);
        QVERIFY(filaP->findChild<QLabel *>(QStringLiteral("etiquetaPrincipal")));
        QVERIFY(!filaP->findChild<AppRowActionButton *>(QStringLiteral("activarSede")));
        // With one active branch, the dialog describes the classic single-branch mode.
        QCOMPARE(b->findChild<QLabel *>(QStringLiteral("modoSedes"))->text(), QStringLiteral("Modo clásico: una sola sede activa."));

        // A blank name sends nothing and keeps the form open.
        RegistroPeticiones peticiones;
        pulsar(b->findChild<AppButton *>(QStringLiteral("nuevaSede")));
        QTRY_VERIFY(u.cuerpo<SedeForm>());
        QCOMPARE(u.modal()->titulo(), QStringLiteral("Nueva sede"));
        SedeForm *f = u.cuerpo<SedeForm>();
        // A name made only of spaces is treated as blank.
        escribir(f, QStringLiteral("nombreSede"), QStringLiteral("   "));
        pulsar(f->findChild<AppButton *>(QStringLiteral("guardarSede")));
        // A short wait gives any request time to go out before the count is taken, since polling
        // cannot prove that nothing was sent.
        QTest::qWait(50);
        QVERIFY(u.cuerpo<SedeForm>());
        QCOMPARE(peticiones.contar(QStringLiteral("POST /api/sedes/")), 0);
        escribir(f, QStringLiteral("nombreSede"), QStringLiteral("Sede Norte"));
        escribir(f, QStringLiteral("direccionSede"), QStringLiteral("Calle 80 # 20-15"));
        // An untouched phone field goes out as an empty string, not as null or a missing key.
        QCOMPARE(f->cuerpo().value("telefono"), QJsonValue(QString()));
        pulsar(f->findChild<AppButton *>(QStringLiteral("guardarSede")));
        QTRY_VERIFY(hayToast(QStringLiteral("Sede creada"), OrvaneToast::Variante::success));
        QTRY_VERIFY(u.cuerpo<SedesBody>());
        // After saving, the form returns to the branch list and the shared state holds 2 branches.
        QTRY_COMPARE(u.ambito->sede().state().sedes.size(), 2);
        qint64 norte = 0;
        for (const QJsonObject &s : u.ambito->sede().state().sedes)
            if (s.value("nombre").toString() == QStringLiteral("Sede Norte"))
                norte = s.value("id_sede").toInteger();
        QVERIFY(norte > 0);
        captura(&*u.ventana, QStringLiteral("sedes_claro.png"));

        // Each call finds the new branch's row and button again. It returns null while either is
        // not visible, which the polling checks below wait on.
        const auto boton = [&](const QString &nombre) -> OrvanePressable * {
            QWidget *fila = visible<QWidget>(u.cuerpo<SedesBody>(), QStringLiteral("sede_%1").arg(norte));
            auto *a = fila ? fila->findChild<AppRowActionButton *>(nombre) : nullptr;
            return a ? a->pressable() : nullptr;
        };
        QTRY_VERIFY(boton(QStringLiteral("activarSede")));
        // The same button switches the branch off and on: its tooltip reads "Desactivar" while
        // active and "Reactivar" while inactive, and an inactive row shows its own label.
        QCOMPARE(boton(QStringLiteral("activarSede"))->toolTip(), QStringLiteral("Desactivar"));
        pulsar(boton(QStringLiteral("activarSede")));
        QTRY_VERIFY(hayToast(QStringLiteral("Sede desactivada"), OrvaneToast::Variante::success));
        QTRY_VERIFY(boton(QStringLiteral("activarSede")) && boton(QStringLiteral("activarSede"))->toolTip() == QStringLiteral("Reactivar"));
        QVERIFY(visible<QLabel>(u.cuerpo<SedesBody>(), QStringLiteral("etiquetaInactiva")));
        pulsar(boton(QStringLiteral("activarSede")));
        QTRY_VERIFY(hayToast(QStringLiteral("Sede reactivada"), OrvaneToast::Variante::success));
        QTRY_VERIFY(boton(QStringLiteral("activarSede")) && boton(QStringLiteral("activarSede"))->toolTip() == QStringLiteral("Desactivar"));

        // Editing the principal says so; editing another branch has no subtitle.
        QWidget *fp = visible<QWidget>(u.cuerpo<SedesBody>(), QStringLiteral("sede_%1").arg(principal));
        // Editing the principal: the form shows the subtitle "Sede principal del negocio".
        pulsar(fp->findChild<AppRowActionButton *>(QStringLiteral("editarSede"))->pressable());
        QTRY_VERIFY(u.cuerpo<SedeForm>());
        QCOMPARE(u.modal()->titulo(), QStringLiteral("Editar sede"));
        QVERIFY(u.modal()->findChild<QLabel *>() != nullptr);
        bool subtitulo = false;
        for (QLabel *l : u.modal()->findChildren<QLabel *>())
            subtitulo = subtitulo || l->text() == QStringLiteral("Sede principal del negocio");
        QVERIFY(subtitulo);
        // A phone saved on the principal reaches the first branch of the shared state.
        escribir(u.cuerpo<SedeForm>(), QStringLiteral("telefonoSede"), QStringLiteral("6015551234"));
        pulsar(u.cuerpo<SedeForm>()->findChild<AppButton *>(QStringLiteral("guardarSede")));
        QTRY_VERIFY(hayToast(QStringLiteral("Sede actualizada"), OrvaneToast::Variante::success));
        QTRY_COMPARE(u.ambito->sede().state().sedes.first().value("telefono").toString(), QStringLiteral("6015551234"));
    }

    // Pictures of both screens and of the role editor, light and dark.
    void capturas_data()
    {
        // Each screenshot test runs once in the light theme and once in the dark one.
        QTest::addColumn<bool>("oscuro");
        QTest::newRow("claro") << false;
        QTest::newRow("oscuro") << true;
    }
    void capturas()
    {
        QFETCH(bool, oscuro);
        // Switches the application theme before any window is built, so every picture uses it.
        aplicarTema(*qApp, oscuro, false);
        const QString tema = oscuro ? QStringLiteral("oscuro") : QStringLiteral("claro");
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        const qint64 rol = crearRol(*http_, n, QStringLiteral("Caja principal"),
                                    permisos({{"VENTAS", {"ver", "crear"}}, {"CLIENTES", {"ver", "crear", "editar"}}}));
        // A second role fills the table: four system roles plus two give the 6 rows awaited below.
        crearRol(*http_, n, QStringLiteral("Bodeguero"), permisos({{"INVENTARIO", {"ver", "editar"}}}));
        crearCuenta(*http_, n, QStringLiteral("luisa") + sufijo(), rol);
        // One account is switched off, so the pictures include an inactive row. With the
        // administrator this gives 3 accounts.
        const qint64 inactiva = crearCuenta(*http_, n, QStringLiteral("pedro") + sufijo(), rol);
        http_->put(QStringLiteral("/api/usuarios/%1").arg(inactiva), {{"activo", false}}, n.access);
        {
            Pantalla<UsuariosScreen> u(n);
            QVERIFY(cargada(u));
            QTRY_COMPARE(u.estado().filas.size(), 3);
            captura(&*u.ventana, QStringLiteral("usuarios_%1.png").arg(tema));
            pulsar(u.accion(QStringLiteral("cuenta_%1").arg(inactiva), QStringLiteral("editar")));
            QTRY_VERIFY(u.cuerpo<UsuarioModal>());
            captura(&*u.ventana, QStringLiteral("usuario_modal_%1.png").arg(tema));
        }
        {
            Pantalla<RolesScreen> r(n);
            QVERIFY(cargada(r));
            QTRY_COMPARE(r.estado().filas.size(), 6);
            captura(&*r.ventana, QStringLiteral("roles_%1.png").arg(tema));
            // The editor is opened on "Caja principal" to picture its chip matrix with lit
            // actions.
            pulsar(r.accion(QStringLiteral("rol_%1").arg(rol), QStringLiteral("editar")));
            QTRY_VERIFY(r.cuerpo<RolModal>());
            captura(&*r.ventana, QStringLiteral("rol_modal_%1.png").arg(tema));
        }
        // Restores the light theme so later tests do not run in dark.
        aplicarTema(*qApp, false, false);
    }

    // After the last test, removes the stored token, then stops the HTTP client and then the
    // server, matching the frame's `terminar()`.
    void cleanupTestCase()
    {
        esperar(TokenService::deleteToken());
        http_.reset();
        srv_.reset();
    }
};

// Creates the application and runs every private slot in order, each `_data` table before its
// test. The `.moc` include is needed because a Q_OBJECT class is declared in this `.cpp` file.
QTEST_MAIN(TstAdministracionScreens)
#include "tst_administracion_screens.moc"
