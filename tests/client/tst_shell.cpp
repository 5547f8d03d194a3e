// The dashboard host and the navigation shell: the menu for each business mode and for roles
// with a few sections, switching sections, the minimum width, the super-user band, the user
// footer, the branch load after the first frame, the forced password change taking over and
// giving back the shell, and re-verification on resume.
#include "apoyo_pantallas.h"
#include "servidor_simulado.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/seccion_provider.h"
#include "providers/sede_provider.h"
#include "screens/cambiar_password_obligatorio_screen.h"
#include "screens/espacio_trabajo.h"
#include "screens/panel_inicio.h"
#include "screens/pagina_bienvenida.h"
#include "widgets/shared/app_text_field.h"
#include "services/token_service.h"
#include "utils/constantes.h"
#include "utils/modo_negocio.h"
#include "widgets/app_shell.h"
#include "widgets/conmutador_animado.h"
#include "widgets/seccion_host.h"
#include "widgets/shell/menu_lateral.h"
#include "widgets/caja/caja_panel.h"
#include "screens/areas.h"
#include "screens/reportes_screen.h"
#include "screens/caja_movimientos_screen.h"
#include "screens/clientes_screen.h"
#include "screens/cocina_screen.h"
#include "screens/historial_cuentas_mesa_screen.h"
#include "screens/salon_screen.h"
#include "screens/cuentas_por_cobrar_screen.h"
#include "screens/configuracion_screen.h"
#include "screens/empleados_screen.h"
#include "screens/historial_ventas_screen.h"
#include "screens/nomina_screen.h"
#include "screens/notas_screen.h"
#include "screens/inventario_screen.h"
#include "screens/ajuste_inventario_screen.h"
#include "screens/productos_screen.h"
#include "screens/roles_screen.h"
#include "screens/servicios_screen.h"
#include "screens/usuarios_screen.h"
#include "screens/ventas_screen.h"
#include "widgets/shared/app_button.h"

#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

namespace {
// Wraps a list of section codes as a JSON array, the shape the session record's "secciones" field
// and the "secciones" data column take.
QJsonArray codigos(const QStringList &l)
{
    return QJsonArray::fromStringList(l);
}

// Returns every section code of the program except one; removeAll drops every copy of it, and an
// absent code leaves the full list.
QStringList todasMenos(const QString &fuera)
{
    QStringList l = modo_negocio::todasLasSecciones();
    l.removeAll(fuera);
    return l;
}

// Builds a session record for user "ana" in business 3 and branch 1. `admin` sets both the role
// text and es_admin, `impersonado` sets es_impersonado, and es_superusuario is always false. The
// record is read back through UsuarioSesion::fromJson, so the tests see it the way the client
// parses a server answer.
UsuarioSesion registro(const QString &modo, const QJsonValue &secciones, bool admin = false, bool impersonado = false)
{
    QJsonObject r{{"id_usuario", 7},
                  {"id_negocio", 3},
                  {"id_sede", 1},
                  {"username", "ana"},
                  {"nombre_completo", "Ana María Gómez Ruiz"},
                  {"genero", "femenino"},
                  {"rol", admin ? "Administrador" : "Cajero"},
                  {"nombre_negocio", "Ferretería El Tornillo Feliz de Antioquia"},
                  {"nit", "900123456-7"},
                  {"es_impersonado", impersonado},
                  {"ajustes_operativos", QJsonObject{{"negocio_modo", modo}}}};
    // An undefined `secciones` leaves out the whole "permisos" object rather than an empty list;
    // the "no permissions map" row relies on this to expect an empty menu.
    if (!secciones.isUndefined())
        r.insert("permisos", QJsonObject{{"es_admin", admin}, {"es_superusuario", false}, {"secciones", secciones},
                                         {"permisos", QJsonObject{}}});
    return UsuarioSesion::fromJson(r);
}

// The menu as the sidebar shows it: "Dashboard | VENTAS[Clientes, ...] | Reportes, ...".
QString menuMostrado(AppShell *shell)
{
    QStringList partes;
    QStringList sueltas;
    // Walks the direct children of "listaMenu" in creation order. Loose "nav_" entries collect in
    // `sueltas` until a "grupo_" widget arrives, then they are flushed as one comma-joined part.
    // So Dashboard, grupo_VENTAS, nav_REPORTES, nav_AUDITORIA gives "Dashboard | VENTAS[...] |
    // Reportes, Auditoría".
    QWidget *lista = shell->findChild<QWidget *>(QStringLiteral("listaMenu"));
    for (QObject *o : lista->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w)
            continue;
        if (w->objectName().startsWith(QLatin1String("grupo_"))) {
            if (!sueltas.isEmpty())
                partes << sueltas.join(QStringLiteral(", "));
            sueltas.clear();
            QStringList items;
            // findChildren searches at any depth and does not check visibility, so a closed group
            // still lists all its entries.
            for (QWidget *t : w->findChildren<QWidget *>())
                if (t->objectName().startsWith(QLatin1String("nav_")))
                    items << t->accessibleName();
            // mid(6) strips the six characters of "grupo_", leaving the group title used as the
            // tag before the brackets.
            partes << w->objectName().mid(6) + QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
        } else if (w->objectName().startsWith(QLatin1String("nav_"))) {
            sueltas << w->accessibleName();
        }
    }
    // Flushes the loose entries that come after the last group, such as the bottom block of
    // Reportes, Auditoría and Configuración.
    if (!sueltas.isEmpty())
        partes << sueltas.join(QStringLiteral(", "));
    return partes.join(QStringLiteral(" | "));
}

// Renders the navigation model in the same format as menuMostrado: top entries, then one bracketed
// part per group, then bottom entries. Empty blocks are skipped, so a menu with nothing in it
// gives "". The two strings match only if the sidebar draws the blocks in this order.
QString menuDe(const MenuNavegacion &m)
{
    QStringList partes;
    QStringList sup;
    for (const NavItem &e : m.superiores)
        sup << e.label;
    if (!sup.isEmpty())
        partes << sup.join(QStringLiteral(", "));
    for (const NavGroup &g : m.grupos) {
        QStringList items;
        for (const NavItem &e : g.items)
            items << e.label;
        partes << g.titulo + QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    QStringList inf;
    for (const NavItem &e : m.inferiores)
        inf << e.label;
    if (!inf.isEmpty())
        partes << inf.join(QStringLiteral(", "));
    return partes.join(QStringLiteral(" | "));
}

// Group strings shared by several rows of menu_data. Each row joins its own list of parts with " |
// ".
const QString kVentas = QStringLiteral("VENTAS[Clientes, Cotizaciones, Ventas (POS), Cuentas por Cobrar, Historial de Ventas, "
                                       "Historial de Cotizaciones, Notas Crédito, Notas Débito, Movimientos de Caja]");
const QString kCompras = QStringLiteral("COMPRAS[Proveedores, Compras, Cuentas por Pagar, Historial de Compras, "
                                        "Devoluciones de Compra]");
const QString kInventario = QStringLiteral("INVENTARIO[Inventario, Ajuste de Inventario]");
const QString kPersonal = QStringLiteral("PERSONAL / RRHH[Empleados, Usuarios y Accesos, Roles y Permisos, Nómina]");
const QString kAbajo = QStringLiteral("Reportes, Auditoría, Configuración");

}

// Runs the shell tests against one simulated server, srv_, kept for the whole run. Only
// cambioTerminaSinSesionEnLaBienvenida points the client at a server of its own, and it points the
// client back to srv_ before it ends.
class TstShell : public QObject {
    Q_OBJECT

    ServidorSimulado srv_;

private slots:
    // Any path under /api/sedes/ gets two active branches with multisede set. /auth/verify returns
    // an admin record named "Ana Verificada" with only INICIO and CLIENTES. Every other path gets
    // 404 with an empty body.
    void initTestCase()
    {
        prepararEntornoCliente(QStringLiteral("shell"));
        prepararPantallas();
        srv_.responder([](const PeticionSimulada &p) {
            if (p.ruta.startsWith("/api/sedes/"))
                return ServidorSimulado::json(200, "{\"sedes\":[{\"id_sede\":1,\"nombre\":\"Principal\",\"activo\":true},"
                                                   "{\"id_sede\":2,\"nombre\":\"Norte\",\"activo\":true}],\"multisede\":true}");
            if (p.ruta == "/auth/verify")
                return ServidorSimulado::json(200, "{\"usuario\":{\"id_usuario\":7,\"id_negocio\":3,\"username\":\"ana\","
                                                   "\"nombre_completo\":\"Ana Verificada\",\"ajustes_operativos\":{\"negocio_modo\":\"comercio\"},"
                                                   "\"permisos\":{\"es_admin\":true,\"secciones\":[\"INICIO\",\"CLIENTES\"],\"permisos\":{}}}}");
            return ServidorSimulado::json(404, "{}");
        });
        // Points the client's server address at the simulated server, so every request the shell
        // makes lands in the handler above.
        constantes::fijarDireccionServidor(srv_.url());
    }

    // Clears what the server has recorded before each test, so the request counts checked with
    // contar start from that test.
    void init() { srv_.olvidar(); }

    // Each row gives a business mode, the allowed section codes, the admin and impersonation
    // flags, and the expected menu string.
    void menu_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QJsonValue>("secciones");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("impersonado");
        QTest::addColumn<QString>("esperado");
        const QJsonValue todas = codigos(modo_negocio::todasLasSecciones());
        const QString inicio = QStringLiteral("Dashboard");
        QTest::newRow("administrator, comercio")
            << "comercio" << todas << true << false
            << QStringList{inicio, kVentas, kCompras, QStringLiteral("CATÁLOGO[Productos]"), kInventario, kPersonal, kAbajo}
                   .join(QStringLiteral(" | "));
        QTest::newRow("administrator, servicios")
            << "servicios" << todas << true << false
            << QStringList{inicio, kVentas, QStringLiteral("OPERACIONES[Órdenes de Servicio, Contratos, Agenda]"),
                           QStringLiteral("CATÁLOGO[Servicios]"), kPersonal, kAbajo}
                   .join(QStringLiteral(" | "));
        QTest::newRow("administrator, comercio_servicios")
            << "comercio_servicios" << todas << true << false
            << QStringList{inicio, kVentas, kCompras, QStringLiteral("OPERACIONES[Órdenes de Servicio, Contratos, Agenda]"),
                           QStringLiteral("CATÁLOGO[Productos, Servicios]"), kInventario, kPersonal, kAbajo}
                   .join(QStringLiteral(" | "));
        QTest::newRow("administrator, restaurante")
            << "restaurante" << todas << true << false
            << QStringList{inicio, QStringLiteral("RESTAURANTE[Salón, Cuentas de Mesa, Cocina]"), kVentas, kCompras,
                           QStringLiteral("CATÁLOGO[Productos, Carta]"), kInventario, kPersonal, kAbajo}
                   .join(QStringLiteral(" | "));
        // Mode matching is exact: "RESTAURANTE" in upper case is not "restaurante", so the
        // expected menu is the comercio one.
        QTest::newRow("unknown mode counts as comercio")
            << "RESTAURANTE" << todas << true << false
            << QStringList{inicio, kVentas, kCompras, QStringLiteral("CATÁLOGO[Productos]"), kInventario, kPersonal, kAbajo}
                   .join(QStringLiteral(" | "));
        // SALON and ORDENES_SERVICIO are allowed but dropped because comercio mode has no group
        // for them, and with no INICIO there is no Dashboard entry.
        QTest::newRow("cashier with a few sections, no INICIO")
            << "comercio"
            << QJsonValue(codigos({"VENTAS", "CLIENTES", "HISTORIAL_VENTAS", "REPORTES", "SALON", "ORDENES_SERVICIO"}))
            << false << false << "VENTAS[Clientes, Ventas (POS), Historial de Ventas] | Reportes";
        // Agenda is shown because ORDENES_SERVICIO is allowed. The next row shows that
        // AGENDA_SERVICIOS alone yields nothing, since its permission is ORDENES_SERVICIO (checked
        // in cartaTomaElIconoDelRestaurante).
        QTest::newRow("service orders bring the agenda")
            << "servicios" << QJsonValue(codigos({"INICIO", "ORDENES_SERVICIO"})) << false << false
            << "Dashboard | OPERACIONES[Órdenes de Servicio, Agenda]";
        QTest::newRow("the agenda alone does not")
            << "comercio_servicios" << QJsonValue(codigos({"INICIO", "AGENDA_SERVICIOS"})) << false << false << "Dashboard";
        // The code list lacks AGENDA_SERVICIOS, yet Agenda appears through ORDENES_SERVICIO. The
        // result equals the full servicios menu of the administrator row.
        QTest::newRow("super console's visit, servicios")
            << "servicios" << QJsonValue(codigos(todasMenos(QStringLiteral("AGENDA_SERVICIOS")))) << true << true
            << QStringList{inicio, kVentas, QStringLiteral("OPERACIONES[Órdenes de Servicio, Contratos, Agenda]"),
                           QStringLiteral("CATÁLOGO[Servicios]"), kPersonal, kAbajo}
                   .join(QStringLiteral(" | "));
        QTest::newRow("no permissions map") << "comercio" << QJsonValue(QJsonValue::Undefined) << true << false << "";
    }

    // Checks the menu twice, once from the model and once from the widgets the sidebar built,
    // against the same expected string, then checks the section the host opens on.
    void menu()
    {
        QFETCH(QString, modo);
        QFETCH(QJsonValue, secciones);
        QFETCH(bool, admin);
        QFETCH(bool, impersonado);
        QFETCH(QString, esperado);
        // The same record feeds both the model check and the host, so any difference between the
        // two comes from the sidebar itself.
        const UsuarioSesion u = registro(modo, secciones, admin, impersonado);
        QCOMPARE(menuDe(menu_navegacion::paraSesion(u)), esperado);
        // What the sidebar draws is the same menu.
        AmbitoRaiz ambito;
        ambito.auth().setUsuario(u);
        VentanaPrueba v;
        auto *d = new EspacioTrabajo(ambito);
        v.navegador->push(d);
        QVERIFY(d->shell());
        QCOMPARE(menuMostrado(d->shell()), esperado);
        // The host starts on the home panel even without a "Dashboard" entry.
        QCOMPARE(d->seccionActual(), QStringLiteral("INICIO"));
        QVERIFY(qobject_cast<PanelInicio *>(d->pantallaActual()));
    }

    // In restaurante mode the SERVICIOS code is labelled "Carta", sits inside a group, and takes
    // the icon of the first group of the complete menu. If no SERVICIOS entry is found, the loop
    // checks nothing.
    void cartaTomaElIconoDelRestaurante()
    {
        const MenuNavegacion m = menu_navegacion::paraSesion(registro("restaurante", codigos(modo_negocio::todasLasSecciones()), true));
        for (const NavGroup &g : m.grupos)
            for (const NavItem &e : g.items)
                if (e.codigo == QLatin1String("SERVICIOS")) {
                    QCOMPARE(e.label, QStringLiteral("Carta"));
                    QCOMPARE(e.icono, menu_navegacion::completo().grupos.first().icono);
                    QVERIFY(e.enGrupo);
                }
        // AGENDA_SERVICIOS is governed by the ORDENES_SERVICIO permission, while a plain code such
        // as VENTAS maps to itself.
        QCOMPARE(permisoDeSeccion(QStringLiteral("AGENDA_SERVICIOS")), QStringLiteral("ORDENES_SERVICIO"));
        QCOMPARE(permisoDeSeccion(QStringLiteral("VENTAS")), QStringLiteral("VENTAS"));
    }

    // A code with no screen of its own, whether known (TARIFAS_ICA) or unknown (NO_EXISTE), falls
    // back to the home panel instead of returning null.
    void seccionSinPantallaMuestraElPanel()
    {
        AmbitoRaiz ambito;
        ambito.auth().setUsuario(registro("comercio", codigos(modo_negocio::todasLasSecciones()), true));
        for (const QString &c : {QStringLiteral("TARIFAS_ICA"), QStringLiteral("NO_EXISTE")}) {
            // The widget is built without a parent, so the unique_ptr deletes it at the end of
            // each pass.
            std::unique_ptr<QWidget> w(construirSeccion(c, ambito, [](const QString &) {}));
            QVERIFY2(qobject_cast<PanelInicio *>(w.get()), qPrintable(c));
        }
    }

    void seccionesConPantallaPropia()
    {
        AmbitoRaiz ambito;
        ambito.auth().setUsuario(registro("comercio", codigos(modo_negocio::todasLasSecciones()), true));
        // Each call returns a fresh unique_ptr, so every screen is destroyed at the end of its own
        // check statement and none outlives it.
        const auto abrir = [&](const char *codigo) {
            return std::unique_ptr<QWidget>(construirSeccion(QString::fromLatin1(codigo), ambito, [](const QString &) {}));
        };
        QVERIFY(qobject_cast<ProductosContent *>(abrir("PRODUCTOS").get()));
        QVERIFY(qobject_cast<UsuariosScreen *>(abrir("USUARIOS").get()));
        QVERIFY(qobject_cast<RolesScreen *>(abrir("ROLES").get()));
        QVERIFY(qobject_cast<CajaMovimientosScreen *>(abrir("MOVIMIENTOS_CAJA").get()));
        QVERIFY(qobject_cast<ClientesScreen *>(abrir("CLIENTES").get()));
        QVERIFY(qobject_cast<VentasScreen *>(abrir("VENTAS").get()));
        QVERIFY(qobject_cast<HistorialVentasScreen *>(abrir("HISTORIAL_VENTAS").get()));
        QVERIFY(qobject_cast<NotasCreditoScreen *>(abrir("NOTAS_CREDITO").get()));
        QVERIFY(qobject_cast<NotasDebitoScreen *>(abrir("NOTAS_DEBITO").get()));
        QVERIFY(qobject_cast<EmpleadosScreen *>(abrir("EMPLEADOS").get()));
        QVERIFY(qobject_cast<NominaScreen *>(abrir("NOMINA").get()));
        QVERIFY(qobject_cast<ConfiguracionScreen *>(abrir("CONFIGURACION").get()));
        QVERIFY(qobject_cast<InventarioScreen *>(abrir("INVENTARIO").get()));
        QVERIFY(qobject_cast<AjusteInventarioScreen *>(abrir("AJUSTE_INVENTARIO").get()));
        QVERIFY(qobject_cast<ReportesScreen *>(abrir("REPORTES").get()));
        QVERIFY(qobject_cast<SalonScreen *>(abrir("SALON").get()));
        QVERIFY(qobject_cast<CocinaScreen *>(abrir("COCINA").get()));
        QVERIFY(qobject_cast<HistorialCuentasMesaScreen *>(abrir("CUENTAS_MESA").get()));
        QVERIFY(qobject_cast<CuentasPorCobrarScreen *>(abrir("CUENTAS_POR_COBRAR").get()));
        QVERIFY(qobject_cast<ServiciosContent *>(abrir("SERVICIOS").get()));
        // The reports screen contains a cash panel among its descendants; findChild searches at
        // any depth.
        QVERIFY(qobject_cast<CajaPanel *>(abrir("REPORTES")->findChild<CajaPanel *>()));
    }

    // The section table is a registry each area fills: every area adds its own codes, all of
    // them codes of the program's section table.
    void registroDeSecciones_data()
    {
        QTest::addColumn<int>("area");
        QTest::addColumn<QStringList>("codigos");
        QTest::newRow("catálogo") << 0 << QStringList{"PRODUCTOS", "SERVICIOS"};
        QTest::newRow("ventas") << 1 << QStringList{"CLIENTES", "CONTRATOS", "COTIZACIONES", "CUENTAS_POR_COBRAR", "HISTORIAL_COTIZACIONES", "HISTORIAL_VENTAS",
                                                                "MOVIMIENTOS_CAJA", "NOTAS_CREDITO", "NOTAS_DEBITO", "VENTAS"};
        QTest::newRow("inventario") << 2 << QStringList{"AJUSTE_INVENTARIO", "INVENTARIO"};
        QTest::newRow("personal") << 3 << QStringList{"EMPLEADOS", "NOMINA", "ROLES", "USUARIOS"};
        QTest::newRow("reportes") << 4 << QStringList{"AUDITORIA", "REPORTES"};
        QTest::newRow("configuración") << 5 << QStringList{"CONFIGURACION"};
        QTest::newRow("órdenes") << 6 << QStringList{"AGENDA_SERVICIOS", "ORDENES_SERVICIO"};
        QTest::newRow("compras") << 7 << QStringList{"COMPRAS", "CUENTAS_POR_PAGAR", "DEVOLUCIONES_COMPRA", "HISTORIAL_COMPRAS"};
        QTest::newRow("proveedores") << 8 << QStringList{"PROVEEDORES"};
        QTest::newRow("restaurante") << 9 << QStringList{"COCINA", "CUENTAS_MESA", "SALON"};
    }
    // Registers one area into an empty registry and compares its codes, sorted, with the row's
    // list, so the order of registration does not matter.
    void registroDeSecciones()
    {
        QFETCH(int, area);
        QFETCH(QStringList, codigos);
        // The array order must match the "area" numbers in the data rows: 0 is catalogo and 9 is
        // restaurante.
        const std::array<void (*)(RegistroSecciones &), 10> areas{&areas::catalogo, &areas::ventas,   &areas::inventario, &areas::personal,
                                                                  &areas::reportes, &areas::configuracion, &areas::ordenes,
                                                                  &areas::compras,  &areas::proveedores, &areas::restaurante};
        RegistroSecciones r;
        areas[area](r);
        QStringList dados = r.codigos();
        dados.sort();
        QCOMPARE(dados, codigos);
        const QStringList todas = modo_negocio::todasLasSecciones();
        for (const QString &c : dados) {
            QVERIFY2(todas.contains(c), qPrintable(c));
            // Every code an area adds must also be in the program's registry and in the full
            // section list of modo_negocio.
            QVERIFY(RegistroSecciones::programa().tiene(c));
        }
        // 31 is the sum of the ten rows: 2+10+2+4+2+1+2+4+1+3. So the program registry holds
        // exactly the areas' codes, with no overlap and nothing else; INICIO is in no area.
        QCOMPARE(RegistroSecciones::programa().codigos().size(), 31);
    }

    // Switches sections by clicking, checks that clicking the current section again rebuilds
    // nothing, and checks that a home-panel shortcut goes through the host.
    void cambiarDeSeccion()
    {
        AmbitoRaiz ambito;
        ambito.auth().setUsuario(registro("restaurante", codigos(modo_negocio::todasLasSecciones()), true));
        VentanaPrueba v;
        auto *d = new EspacioTrabajo(ambito);
        v.navegador->push(d);
        QWidget *antes = d->pantallaActual();
        // The CATÁLOGO group is opened by its header first, because its entries are hidden while
        // the group is closed and none of them is current.
        pulsar(hijo<QWidget>(d, QStringLiteral("grupo_CATÁLOGO"))->findChild<QWidget *>(QStringLiteral("cabeceraGrupo")));
        pulsar(hijo<QWidget>(d, QStringLiteral("nav_SERVICIOS")));
        QCOMPARE(d->seccionActual(), QStringLiteral("SERVICIOS"));
        QWidget *carta = d->pantallaActual();
        QVERIFY(carta != antes);
        // The current section again: nothing happens.
        pulsar(hijo<QWidget>(d, QStringLiteral("nav_SERVICIOS")));
        QCOMPARE(d->pantallaActual(), carta);
        QCOMPARE(d->shell()->seccionActual(), QStringLiteral("SERVICIOS"));
        captura(&v.ventana, QStringLiteral("shell_restaurante_carta.png"));
        // A shortcut of the home panel selects through the host.
        pulsar(hijo<QWidget>(d, QStringLiteral("nav_INICIO")));
        QCOMPARE(d->seccionActual(), QStringLiteral("INICIO"));
        auto *panel = qobject_cast<PanelInicio *>(d->pantallaActual());
        QVERIFY(panel);
        // The panel is given an empty data object before the shortcut "atajo_VENTAS" is looked up
        // and clicked.
        panel->mostrarDatos({});
        pulsar(hijo<QWidget>(panel, QStringLiteral("atajo_VENTAS")));
        QCOMPARE(d->seccionActual(), QStringLiteral("VENTAS"));
    }

    void gruposAbrenYCierran()
    {
        AmbitoRaiz ambito;
        ambito.auth().setUsuario(registro("comercio", codigos(modo_negocio::todasLasSecciones()), true));
        VentanaPrueba v;
        auto *d = new EspacioTrabajo(ambito);
        v.navegador->push(d);
        // Groups open and close independently of selection, except that selecting one of a group's
        // entries opens it.
        QWidget *compras = hijo<QWidget>(d, QStringLiteral("grupo_COMPRAS"));
        // Closed while none of its entries is current.
        QVERIFY(!hijo<QWidget>(d, QStringLiteral("nav_COMPRAS"))->isVisible());
        pulsar(compras->findChild<QWidget *>(QStringLiteral("cabeceraGrupo")));
        QVERIFY(hijo<QWidget>(d, QStringLiteral("nav_COMPRAS"))->isVisible());
        pulsar(hijo<QWidget>(d, QStringLiteral("nav_COMPRAS")));
        // It never closes by itself; the header still toggles it.
        pulsar(hijo<QWidget>(d, QStringLiteral("nav_INICIO")));
        QVERIFY(hijo<QWidget>(d, QStringLiteral("nav_COMPRAS"))->isVisible());
        pulsar(compras->findChild<QWidget *>(QStringLiteral("cabeceraGrupo")));
        QVERIFY(!hijo<QWidget>(d, QStringLiteral("nav_COMPRAS"))->isVisible());
        // Choosing one of its entries from elsewhere opens it again.
        d->seleccionar(QStringLiteral("DEVOLUCIONES_COMPRA"));
        QVERIFY(hijo<QWidget>(d, QStringLiteral("nav_DEVOLUCIONES_COMPRA"))->isVisible());
    }

    // The shell keeps a content column at least 1140 wide. A 1000-wide window gets a 1140 column
    // and a horizontal scroll bar, 1140 fits exactly with no bar, and 1400 stretches the column to
    // the window.
    void anchoMinimo_data()
    {
        QTest::addColumn<int>("ancho");
        QTest::addColumn<int>("anchoColumna");
        QTest::addColumn<bool>("barra");
        QTest::newRow("1000: scrolls") << 1000 << 1140 << true;
        QTest::newRow("1140: fits") << 1140 << 1140 << false;
        QTest::newRow("1400: fills") << 1400 << 1400 << false;
    }

    void anchoMinimo()
    {
        QFETCH(int, ancho);
        QFETCH(int, anchoColumna);
        QFETCH(bool, barra);
        AmbitoRaiz ambito;
        ambito.auth().setUsuario(registro("comercio", codigos(modo_negocio::todasLasSecciones()), true));
        VentanaPrueba v({ancho, 760});
        auto *d = new EspacioTrabajo(ambito);
        v.navegador->push(d);
        // Waits, because the shell reaches the window width only after layout has run.
        QTRY_COMPARE(d->shell()->width(), ancho);
        QCOMPARE(d->shell()->columna()->width(), anchoColumna);
        QScrollBar *sb = d->shell()->desplazamiento()->horizontalScrollBar();
        QCOMPARE(sb->isVisible(), barra);
        // A visible horizontal bar takes its height away from the column, so the column fills the
        // shell height minus the bar.
        QCOMPARE(d->shell()->columna()->height(), d->shell()->height() - (barra ? sb->height() : 0));
        // The sidebar keeps its fixed width at every window size; only the column grows or
        // scrolls.
        QCOMPARE(d->shell()->findChild<QWidget *>(QStringLiteral("barraLateral"))->width(), AppShell::kAnchoBarra);
        if (barra) {
            // The scroll range is what the column overflows the viewport by: for example, a 1140
            // column in a viewport 800 wide gives a maximum of 340.
            QCOMPARE(sb->maximum(), 1140 - d->shell()->desplazamiento()->viewport()->width());
            captura(&v.ventana, QStringLiteral("shell_angosto.png"));
        }
    }

    // Each row gives the full name (or none), the avatar initial and the name line's tooltip. Four
    // lower-case words give "A" and the first two words, two blanks give "O" and a single blank,
    // and a missing name gives "U" and "Usuario".
    void pieDeUsuario_data()
    {
        QTest::addColumn<QJsonValue>("nombre");
        QTest::addColumn<QString>("inicial");
        QTest::addColumn<QString>("linea");
        QTest::newRow("four words") << QJsonValue("ana maría gómez ruiz") << "A" << "ana maría";
        QTest::newRow("two blanks") << QJsonValue("  ") << "O" << " ";
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "U" << "Usuario";
    }

    void pieDeUsuario()
    {
        QFETCH(QJsonValue, nombre);
        QFETCH(QString, inicial);
        QFETCH(QString, linea);
        UsuarioSesion u = registro("comercio", codigos({"INICIO"}));
        // The name from registro is removed first, so the "missing" row really has no key and the
        // other rows replace it.
        u.json.remove(QStringLiteral("nombre_completo"));
        if (!nombre.isUndefined())
            u.json.insert(QStringLiteral("nombre_completo"), nombre);
        AmbitoRaiz ambito;
        ambito.auth().setUsuario(u);
        VentanaPrueba v;
        auto *d = new EspacioTrabajo(ambito);
        v.navegador->push(d);
        QWidget *pie = d->findChild<QWidget *>(QStringLiteral("pieUsuario"));
        QCOMPARE(pie->findChild<QLabel *>(QStringLiteral("nombreUsuario"))->toolTip(), linea);
        // The username line is "@" followed by the record's username, "ana" from registro.
        QCOMPARE(pie->findChild<QLabel *>(QStringLiteral("username"))->text(), QStringLiteral("@ana"));
        QCOMPARE(static_cast<QWidget *>(pie->findChild<QWidget *>(QStringLiteral("cerrarSesion")))->toolTip(),
                 QStringLiteral("Cerrar sesión"));
        QCOMPARE(pie->findChild<QWidget *>(QStringLiteral("avatar"))->accessibleName(), inicial);
    }

    // The impersonated record shows the super-user band. "volverAConsola" pops back to whatever
    // screen was under the shell, here a blank widget standing for the console.
    void bandaDeSuperusuario()
    {
        AmbitoRaiz ambito;
        ambito.auth().setUsuario(registro("servicios", codigos(todasMenos(QStringLiteral("AGENDA_SERVICIOS"))), true, true));
        VentanaPrueba v;
        auto *consola = new QWidget;
        v.navegador->push(consola);
        auto *d = new EspacioTrabajo(ambito);
        v.navegador->push(d);
        QWidget *banda = d->findChild<QWidget *>(QStringLiteral("bandaSuperusuario"));
        QVERIFY(banda->isVisible());
        // The band's full text is read from the "textoCompleto" property rather than the label
        // text, and it names the business from the record.
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("textoBanda"))->property("textoCompleto").toString(),
                 QStringLiteral("Modo superusuario · Operando en Ferretería El Tornillo Feliz de Antioquia"));
        captura(&v.ventana, QStringLiteral("shell_superusuario.png"));
        pulsar(d->findChild<QWidget *>(QStringLiteral("volverAConsola")));
        QCOMPARE(v.tope(), consola);
        // The record stays as the console built it.
        QVERIFY(ambito.auth().usuario()->esImpersonado());
    }

    // The branch load starts only once the shell is shown, runs once, and is not repeated by a
    // later shell when the branches are already loaded.
    void sedesTrasElPrimerCuadro()
    {
        AmbitoRaiz ambito;
        // A business of its own, so that loads of earlier shells still on their way do not count.
        ambito.auth().setUsuario(registro("comercio", codigos(modo_negocio::todasLasSecciones()), true).con(QStringLiteral("id_negocio"), 31));
        // The host exists but is not pushed, so it has not been painted; 20 ms later no request
        // for business 31 has been made.
        auto *d = new EspacioTrabajo(ambito);
        // Not before the first frame.
        QTest::qWait(20);
        QCOMPARE(srv_.contar("GET", "/api/sedes/31"), 0);
        VentanaPrueba v;
        v.navegador->push(d);
        QTRY_VERIFY(ambito.sede().state().cargado);
        QCOMPARE(srv_.contar("GET", "/api/sedes/31"), 1);
        // Both branches from the simulated answer are active, and the answer's multisede flag
        // makes the state multi-branch.
        QCOMPARE(ambito.sede().state().activas().size(), 2);
        QVERIFY(esMultisede(ambito.sede().state()));
        // A new shell with the branches loaded does not ask again.
        auto *otro = new EspacioTrabajo(ambito);
        v.navegador->push(otro);
        QTest::qWait(20);
        QCOMPARE(srv_.contar("GET", "/api/sedes/31"), 1);
    }

    // A pending forced password change replaces the shell with the change screen. Clearing the
    // flag brings the shell back on the section that was current before.
    void passwordPendienteTomaElLugarDelShell()
    {
        AmbitoRaiz ambito;
        ambito.auth().setUsuario(registro("comercio", codigos(modo_negocio::todasLasSecciones()), true));
        VentanaPrueba v;
        auto *d = new EspacioTrabajo(ambito);
        v.navegador->push(d);
        d->seleccionar(QStringLiteral("CLIENTES"));
        // What the server client does on a 403 with `debe_cambiar_password`.
        ambito.auth().marcarDebeCambiarPassword();
        // Waits, because the swap of shell and change screen happens after the auth change is
        // signalled.
        QTRY_VERIFY(d->cambioPassword());
        QTRY_VERIFY(!d->shell());
        QVERIFY(d->cambioPassword()->isVisible());
        // The change succeeds: the shell comes back on the section that was current.
        ambito.auth().setUsuario(ambito.auth().usuario()->con(QStringLiteral("debe_cambiar_password"), false));
        QTRY_VERIFY(d->shell());
        QCOMPARE(d->seccionActual(), QStringLiteral("CLIENTES"));
        QCOMPARE(d->shell()->seccionActual(), QStringLiteral("CLIENTES"));
        QTRY_VERIFY(!d->cambioPassword());
    }

    // Uses a server of its own that holds the password-change request open, ends the session while
    // it waits, and then answers with success. The shell must end on the welcome page with nothing
    // under it.
    void cambioTerminaSinSesionEnLaBienvenida()
    {
        // The change answers late; meanwhile the session ends.
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        std::optional<ServidorSimulado::Contestar> pendiente;
        // The change request's reply callback is kept in `pendiente` for later; every other
        // request is answered at once with an empty branch list.
        srv.manejar([&](const PeticionSimulada &p, ServidorSimulado::Contestar c) {
            if (p.ruta == "/auth/cambiar-password")
                pendiente = c;
            else
                c(ServidorSimulado::json(200, "{\"sedes\":[]}"));
        });
        // A stored token "a" is set before the host is built; it is deleted and the address is
        // pointed back at srv_ at the end of the test.
        esperar(TokenService::saveToken(QStringLiteral("a")));
        AmbitoRaiz ambito;
        // The record starts with the flag set, so the host opens straight on the change screen.
        ambito.auth().setUsuario(registro("comercio", codigos({"INICIO"})).con(QStringLiteral("debe_cambiar_password"), true));
        VentanaPrueba v;
        auto *d = new EspacioTrabajo(ambito);
        v.navegador->push(d);
        CambiarPasswordObligatorioScreen *c = d->cambioPassword();
        QVERIFY(c);
        // Passwords go exactly as typed: blanks kept, no length rule here.
        teclear(c->campoTemporal()->lineEdit(), QStringLiteral(" temp1 "));
        teclear(c->campoNueva()->lineEdit(), QStringLiteral("abc"));
        teclear(c->campoConfirmacion()->lineEdit(), QStringLiteral("abc"));
        QTest::mouseClick(c->botonGuardar(), Qt::LeftButton);
        QTRY_VERIFY(pendiente.has_value());
        // While the reply is pending the screen reports itself busy and the save button shows its
        // loading state.
        QVERIFY(c->ocupado());
        QVERIFY(c->botonGuardar()->isLoading());
        const QJsonObject cuerpo = QJsonDocument::fromJson(srv.de("POST", "/auth/cambiar-password").first().cuerpo).object();
        QCOMPARE(cuerpo.value(QStringLiteral("password_actual")).toString(), QStringLiteral(" temp1 "));
        QCOMPARE(cuerpo.value(QStringLiteral("password_nueva")).toString(), QStringLiteral("abc"));
        // The session is cleared before the reply arrives, so the success lands with no user
        // signed in.
        ambito.auth().limpiar();
        (*pendiente)(ServidorSimulado::json(200, "{\"success\":true}"));
        QTRY_VERIFY(v.tope<PaginaBienvenida>());
        QCOMPARE(int(v.tope<PaginaBienvenida>()->modo()), int(ModoBienvenida::Welcome));
        // A depth of 1 means the welcome page replaced the whole stack rather than being pushed on
        // top of the host.
        QCOMPARE(v.navegador->profundidad(), 1);
        QVERIFY(!ambito.auth().haySesion());
        esperar(TokenService::deleteToken());
        constantes::fijarDireccionServidor(srv_.url());
    }

    // Signing out during an impersonated visit goes to the login page, not back to the console,
    // and removes the super token as well as the session.
    void salirDeUnaVisitaDeSuperusuario()
    {
        // A super token "s" is saved first, so hasSuperToken turning false shows that sign-out
        // removed it.
        TokenService::saveSuperToken(QStringLiteral("s"));
        AmbitoRaiz ambito;
        ambito.auth().setUsuario(registro("comercio", codigos(todasMenos(QStringLiteral("AGENDA_SERVICIOS"))), true, true));
        VentanaPrueba v;
        v.navegador->push(new QWidget);
        auto *d = new EspacioTrabajo(ambito);
        v.navegador->push(d);
        pulsar(d->findChild<QWidget *>(QStringLiteral("cerrarSesion")));
        // The sign-in screen, not the console; the super tokens are gone too.
        QTRY_VERIFY(v.tope<PaginaBienvenida>());
        QCOMPARE(int(v.tope<PaginaBienvenida>()->modo()), int(ModoBienvenida::Login));
        // The blank widget pushed under the host was removed too, leaving only the login page.
        QCOMPARE(v.navegador->profundidad(), 1);
        QVERIFY(!TokenService::hasSuperToken());
        QVERIFY(!ambito.auth().haySesion());
    }

    // Two revalidations in a row make a single /auth/verify request, and the verified record
    // replaces the one the test set.
    void revalidacionAlVolver()
    {
        esperar(TokenService::saveToken(QStringLiteral("a")));
        AmbitoRaiz ambito;
        ambito.auth().setUsuario(registro("comercio", codigos(modo_negocio::todasLasSecciones()), true));
        VentanaPrueba v;
        auto *d = new EspacioTrabajo(ambito);
        v.navegador->push(d);
        esperar(d->shell()->revalidarSesion());
        esperar(d->shell()->revalidarSesion());
        QCOMPARE(srv_.contar("GET", "/auth/verify"), 1);
        QCOMPARE(ambito.auth().usuario()->nombreCompleto(), QStringLiteral("Ana Verificada"));
        // The menu follows the new record.
        QCOMPARE(menuMostrado(d->shell()), QStringLiteral("Dashboard | VENTAS[Clientes]"));
        esperar(TokenService::deleteToken());
    }

    // Switches sections three times in quick succession with motion on, then checks that the
    // switcher settles on the last key with no animation left over.
    void cambiosConAnimacion()
    {
        // With motion on, quick changes overtake the running transition and end on the last one.
        AppMotion::fijarReduccion(false);
        AmbitoRaiz ambito;
        ambito.auth().setUsuario(registro("comercio", codigos(modo_negocio::todasLasSecciones()), true));
        VentanaPrueba v;
        auto *d = new EspacioTrabajo(ambito);
        v.navegador->push(d);
        auto *conmutador = d->findChild<ConmutadorAnimado *>(QStringLiteral("contenidoSeccion"));
        QVERIFY(conmutador);
        d->seleccionar(QStringLiteral("CLIENTES"));
        // With motion on, the first switch starts an animation, so the next two arrive while it is
        // still running.
        QVERIFY(conmutador->animando());
        d->seleccionar(QStringLiteral("VENTAS"));
        d->seleccionar(QStringLiteral("REPORTES"));
        QTRY_VERIFY(!conmutador->animando());
        QCOMPARE(conmutador->clave(), QStringLiteral("REPORTES"));
        // After settling, the screen fills the switcher and has no leftover graphics effect from
        // the transition.
        QCOMPARE(d->pantallaActual()->geometry(), conmutador->rect());
        QVERIFY(!d->pantallaActual()->graphicsEffect());
        // The start page's panes, the same way.
        auto *h = new PaginaBienvenida(ambito, ModoBienvenida::Welcome);
        v.navegador->push(h);
        h->irA(ModoBienvenida::Login);
        h->irA(ModoBienvenida::Registro);
        QTRY_VERIFY(h->registroForm());
        // The right pane of the welcome page takes the registration width for Registro and goes
        // back to the normal width for Welcome.
        QTRY_COMPARE(h->panelDerecho()->width(), PaginaBienvenida::kAnchoPanelRegistro);
        h->irA(ModoBienvenida::Welcome);
        QTRY_COMPARE(h->panelDerecho()->width(), PaginaBienvenida::kAnchoPanel);
        QTRY_VERIFY(h->brandingPanel());
        // Turns reduced motion back on, since this test switched it off at the start.
        AppMotion::fijarReduccion(true);
    }

    // The shell in both themes and at the largest text: the current section marked alone in the
    // open group, the sidebar in its own dark colours and nothing in it cut, the content in the
    // theme's background (the pictures show it).
    void capturasDelShell_data()
    {
        // Two themes at normal scale and the light theme at scale 1.3, the largest text.
        QTest::addColumn<bool>("oscuro");
        QTest::addColumn<qreal>("escala");
        QTest::newRow("light") << false << 1.0;
        QTest::newRow("dark") << true << 1.0;
        QTest::newRow("light, largest text") << false << 1.3;
    }
    void capturasDelShell()
    {
        QFETCH(bool, oscuro);
        QFETCH(qreal, escala);
        // Sets a 1280×800 window size, the row's text scale and the row's theme for the rest of
        // the test.
        EnVariante en({QSize(1280, 800), escala, oscuro});
        AmbitoRaiz ambito;
        ambito.auth().setUsuario(registro("comercio", codigos(modo_negocio::todasLasSecciones()), true));
        VentanaPrueba v;
        auto *d = new EspacioTrabajo(ambito);
        v.navegador->push(d);
        d->seleccionar(QStringLiteral("HISTORIAL_VENTAS"));
        QStringList activos;
        for (shell::TileNav *t : d->findChildren<shell::TileNav *>())
            if (t->activo())
                activos << t->objectName();
        // Exactly one tile is active after selecting HISTORIAL_VENTAS, and its group is open.
        QCOMPARE(activos, QStringList{QStringLiteral("nav_HISTORIAL_VENTAS")});
        auto *ventas = d->findChild<shell::GrupoNav *>(QStringLiteral("grupo_VENTAS"));
        QVERIFY(ventas && ventas->abierto());
        QTRY_VERIFY(qobject_cast<HistorialVentasScreen *>(d->pantallaActual()));
        QCoreApplication::processEvents();
        const QImage foto = v.ventana.grab().toImage();
        auto *barra = d->findChild<QWidget *>(QStringLiteral("barraLateral"));
        // The pixel is sampled 4 px from the sidebar's left edge and 120 px above its bottom. It
        // must show the sidebar background, which is the same colour in both themes.
        const QPoint enBarra = barra->mapTo(&v.ventana, QPoint(4, barra->height() - 120));
        QCOMPARE(foto.pixelColor(enBarra), OrvaneColors::c().sidebarBg);
        QCOMPARE(OrvaneColors::c().sidebarBg, OrvaneColors::light().sidebarBg);   // dark in both themes
        QWidget *contenido = d->pantallaActual();
        // A point 8 px inside the content's bottom-right corner must show the theme's page
        // background.
        const QPoint enContenido = contenido->mapTo(&v.ventana, QPoint(contenido->width() - 8, contenido->height() - 8));
        QCOMPARE(foto.pixelColor(enContenido), OrvaneColors::c().bg);
        captura(&v.ventana, QStringLiteral("shell_%1%2.png").arg(oscuro ? QStringLiteral("oscuro") : QStringLiteral("claro"),
                                                                 escala > 1 ? QStringLiteral("_grande") : QString()));
        // An empty string from primerRecorte means no text in the sidebar is cut.
        QCOMPARE(primerRecorte(barra), QString());
        // Every entry reads whole, on two lines when one is not enough ("Historial de
        // Cotizaciones" at the largest text); the current one as tall as when it was not.
        for (shell::GrupoNav *g : d->findChildren<shell::GrupoNav *>())
            g->setAbierto(true, false);
        QCoreApplication::processEvents();
        for (shell::TileNav *t : d->findChildren<shell::TileNav *>()) {
            // Joining a tile's lines with a space must give its label back, so wrapping breaks
            // only at spaces and never drops text.
            QCOMPARE(t->lineas().join(QLatin1Char(' ')), t->label());
            // A tile must be at least as tall as its line count times the line spacing of Inter 13
            // at weight 600.
            QVERIFY2(t->height() >= t->lineas().size() * QFontMetrics(AppType::fuente(QStringLiteral("Inter"), 13, 600)).lineSpacing(),
                     qPrintable(t->label()));
        }
        auto *cotizaciones = d->findChild<shell::TileNav *>(QStringLiteral("nav_HISTORIAL_COTIZACIONES"));
        QVERIFY(cotizaciones);
        // "Historial de Cotizaciones" wraps to two lines only in the 1.3 row, where the scale is
        // above 1.2; at 1.0 it fits on one line.
        QCOMPARE(cotizaciones->lineas().size(), escala > 1.2 ? 2 : 1);
        const int alto = cotizaciones->height();
        d->seleccionar(QStringLiteral("HISTORIAL_COTIZACIONES"));
        QVERIFY(cotizaciones->activo());
        QCoreApplication::processEvents();
        // Making the tile current must not change its height, and the sidebar must still have no
        // cut text.
        QCOMPARE(cotizaciones->height(), alto);
        QCOMPARE(primerRecorte(barra), QString());
    }
};

// Creates the application object and runs every private slot of TstShell as a test.
QTEST_MAIN(TstShell)
#include "tst_shell.moc"
