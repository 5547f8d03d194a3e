// The customers screen, the customer dialog and the customer search field, driven offscreen with
// real clicks and typing against the stand-in server running in this process; the list state's
// reading of answers and the list query as tables of cases. A new customer whose answer is lost is
// registered once when "Registrar" is pressed again.
#include "apoyo_perdida.h"
#include "apoyo_suite.h"
#include "servidor_simulado.h"

#include "modulos/clientes.h"
#include "screens/clientes_screen.h"
#include "services/cliente_service.h"
#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "utils/constantes.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/dialogos/cliente_modal.h"
#include "widgets/dialogos/cliente_search_field.h"
#include "widgets/shared/form_fields.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/token_service.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_paginator.h"

#include <QApplication>
#include <QJsonArray>
#include <QMenu>
#include "widgets/shared/lista_opciones.h"
#include <QScreen>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {
// Builds the body of a natural person with fixed defaults. Each key in `extra` replaces the
// default of the same name through insert, so a caller can blank the email or change the person
// type and limit. The default phone 3001234567 is what the role test later expects to find
// unchanged on the server.
QJsonObject cliente(const QString &identificacion, const QString &nombre, const QJsonObject &extra = {})
{
    QJsonObject o{{"identificacion", identificacion}, {"nombre", nombre}, {"tipo_persona", "natural"},
                  {"email", "cliente@correo.co"}, {"telefono", "3001234567"}, {"direccion", ""},
                  {"cupo_credito", 0}, {"retiene_iva", false}, {"retiene_ica", false}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// A run of the screen: a fresh scope signed in as `n` and the screen in a 1280 × 860 window,
// after its first answer.
struct Pantalla : PantallaPrueba<ClientesScreen> {
    // Unless told otherwise, waits for the screen's first list answer, so each test starts from
    // rows already loaded.
    explicit Pantalla(const NegocioPrueba &n, bool esperarPrimeraCarga = true) : PantallaPrueba(n)
    {
        if (esperarPrimeraCarga)
            QVERIFY(cargada());
    }

    // Reaches the list that the screen keeps in the scope, so its state can be read without going
    // through the widgets.
    ListaRemota<QJsonObject> &lista() const { return ClientesScreen::listaEn(*ambito); }
    const EstadoLista<QJsonObject> &estado() const { return lista().state(); }
    // Rows are found by the name "cliente_" plus the customer id, so the id from sembrar is enough
    // to find a customer's row.
    FilaTabla fila(qint64 id) const { return PantallaPrueba::fila(QStringLiteral("cliente_%1").arg(id)); }
    AccionTabla accion(qint64 id, const QString &nombre) const { return fila(id).accion(nombre); }
    // Collects the names in the list state's current order, so checks on search and sort compare
    // whole ordered lists.
    QStringList nombres() const
    {
        QStringList l;
        for (const QJsonObject &o : estado().filas)
            l << o.value(QStringLiteral("nombre")).toString();
        return l;
    }
    ClienteModal *dialogo() const { return PantallaPrueba::dialogo<ClienteModal>(); }
};

// Checks the action is enabled before clicking it, so a disabled action fails the test instead of
// a click that does nothing.
void pulsarAccion(const AccionTabla &a)
{
    QVERIFY(a.habilitada());
    a.pulsar();
}

// A counter held across the whole run, so each call gives a suffix never used before and each
// registered business is distinct.
QString sufijo()
{
    static int n = 0;
    return QStringLiteral("cs%1").arg(++n);
}
}

// Tests the customers screen through SuitePantallas. The field clave_ counts upward, so every seed
// and every deactivation sends a request key that no earlier request in the run has used.
class TstClientesScreen : public SuitePantallas {
    Q_OBJECT

    int clave_ = 0;

    // Registers a new business with a unique suffix, so tests never see each other's customers.
    NegocioPrueba negocio() { return registrarNegocio(*http_, sufijo()); }

    // Creates a customer for business `n` through the API. A status other than 201 only logs a
    // warning, and then the missing `id_cliente` reads as 0 through toInteger.
    qint64 sembrar(const NegocioPrueba &n, QJsonObject cuerpo)
    {
        cuerpo.insert(QStringLiteral("id_negocio"), n.idNegocio);
        // The key "semilla-" plus the next counter value is new on every call, so two identical
        // seeds still create two customers.
        const RespuestaHttp r = http_->post(QStringLiteral("/api/clientes/"), cuerpo, n.access, "semilla-" + QByteArray::number(++clave_));
        if (r.status != 201)
            qWarning() << "seed refused" << r.status << r.cuerpo;
        return r.json.value(QStringLiteral("id_cliente")).toInteger();
    }

    // Deactivation goes through the same endpoint as creation. The body carries the id and
    // `activo` false, and the test requires 200, not the 201 that a create gets.
    void desactivar(const NegocioPrueba &n, qint64 id)
    {
        const RespuestaHttp r = http_->post(QStringLiteral("/api/clientes/"), {{"id_negocio", n.idNegocio}, {"id_cliente", id}, {"activo", false}},
                                            n.access, "des-" + QByteArray::number(++clave_));
        QCOMPARE(r.status, 200);
    }

    // Reads the stored record straight from the database. A missing customer gives an empty
    // object, which is what the delete check compares against.
    QJsonObject enServidor(qint64 id) { return clientes::ficha(srv_->db(), id).value_or(QJsonObject{}); }

    // Counts every row of the business in the database, active or not, so the tests can prove that
    // a refused save or delete left nothing behind.
    qint64 contar(const NegocioPrueba &n)
    {
        return srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM clientes WHERE id_negocio = :n"), {{":n", n.idNegocio}}).toLongLong();
    }

private slots:
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("clientes")), qPrintable(fallo_)); }

    // Runs before every test. It points the client back at the suite's server and the light theme,
    // because one test switches to a server of its own and another switches themes, and a failure
    // there could stop them before they restore either.
    void init()
    {
        constantes::fijarDireccionServidor(srv_->url());
        aplicarTema(*qApp, false, false);
    }

    void cleanupTestCase() { terminar(); }

    // ------------------------------------------------------------------ list state and query

    // How the customers' list reads an answer: rows under `clientes`, the total (else the
    // figure `total_registros`), pages from the server or from the total by 20; an answer whose
    // parts have the wrong kind is a failed load, never an empty list.
    void lecturaDeLaLista_data()
    {
        // Each row feeds a built answer to the list rule and states the rows, total, pages and
        // failure expected from it.
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("respuesta");
        QTest::addColumn<int>("filas");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("paginas");
        QTest::addColumn<bool>("falla");
        const QJsonObject stats{{"total_registros", 7}, {"nuevos_mes", 1}};
        const QJsonArray dos{QJsonObject{{"id_cliente", 1}}, QJsonObject{{"id_cliente", 2}}};
        // No `total_pages` is given, so the pages come from the total: 45 / 20 rounds up to 3.
        QTest::newRow("45 sin páginas: 3") << 200 << QJsonValue(QJsonObject{{"clientes", dos}, {"total", 45}}) << 2 << qint64(45) << 3 << false;
        // No total and no stats give a total of 0, yet still one page, never zero.
        QTest::newRow("sin total ni stats: 0 y 1 página") << 200 << QJsonValue(QJsonObject{{"clientes", QJsonArray{}}}) << 0 << qint64(0) << 1 << false;
        // With no `total`, the figure `total_registros` inside `stats` (7) is used, and 7 rows fit
        // in one page.
        QTest::newRow("total de stats") << 200 << QJsonValue(QJsonObject{{"clientes", dos}, {"stats", stats}}) << 2 << qint64(7) << 1 << false;
        // 200001 / 20 would round up to 10001 pages, but 9999 is expected, so the count derived
        // from the total is capped there.
        QTest::newRow("200001: 9999 páginas") << 200 << QJsonValue(QJsonObject{{"clientes", dos}, {"total", 200001}}) << 2 << qint64(200001) << 9999
                                             << false;
        // The server's own page count (7) is kept even though 45 by 20 would give 3.
        QTest::newRow("páginas del servidor tal cual") << 200 << QJsonValue(QJsonObject{{"clientes", dos}, {"total", 45}, {"total_pages", 7}}) << 2
                                                      << qint64(45) << 7 << false;
        // Status 0 with an empty body stands for no answer at all. Like the rows after it, it must
        // fail and leave zero rows, total and pages.
        QTest::newRow("sin respuesta") << 0 << QJsonValue() << 0 << qint64(0) << 0 << true;
        QTest::newRow("un error") << 500 << QJsonValue(QJsonObject{{"error", "x"}}) << 0 << qint64(0) << 0 << true;
        QTest::newRow("una lista") << 200 << QJsonValue(QJsonArray{}) << 0 << qint64(0) << 0 << true;
        QTest::newRow("clientes no es lista") << 200 << QJsonValue(QJsonObject{{"clientes", "x"}, {"total", 3}}) << 0 << qint64(0) << 0 << true;
        QTest::newRow("total no entero") << 200 << QJsonValue(QJsonObject{{"clientes", dos}, {"total", 2.5}}) << 0 << qint64(0) << 0 << true;
        QTest::newRow("stats no es objeto") << 200 << QJsonValue(QJsonObject{{"clientes", dos}, {"stats", 3}}) << 0 << qint64(0) << 0 << true;
    }
    void lecturaDeLaLista()
    {
        QFETCH(int, status);
        QFETCH(QJsonValue, respuesta);
        QFETCH(int, filas);
        QFETCH(qint64, total);
        QFETCH(int, paginas);
        QFETCH(bool, falla);
        RespuestaApi r;
        r.status = status;
        r.contentType = "application/json";
        // The body is the JSON of the object or array, or empty when the case has neither.
        r.cuerpo = respuesta.isObject() ? QJsonDocument(respuesta.toObject()).toJson()
                   : respuesta.isArray() ? QJsonDocument(respuesta.toArray()).toJson() : QByteArray();
        const PaginaLista p = PaginaLista::desde(r, ClienteService::reglaLista());
        QCOMPARE(p.error, falla);
        // A failure always carries a message, and a success never does.
        QCOMPARE(p.error, !p.mensaje.isEmpty());
        QCOMPARE(int(p.items.size()), filas);
        QCOMPARE(p.total, total);
        QCOMPARE(p.totalPages, paginas);
    }

    void rutaDeLaLista_data()
    {
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("sortBy");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QString>("saldo");
        QTest::addColumn<QString>("ruta");
        // The empty `saldo` filter is left out of the route, while the empty search still appears
        // as `search=`.
        QTest::newRow("mínima") << "ACTIVOS" << "" << "NOMBRE" << true << ""
                                << "/api/clientes/7?page=2&limit=20&search=&sort_by=NOMBRE&order=asc&estado=ACTIVOS";
        // The search is not trimmed: two spaces travel as `%20%20`.
        QTest::newRow("espacios sin recortar") << "ACTIVOS" << "  " << "NOMBRE" << true << ""
                                               << "/api/clientes/7?page=2&limit=20&search=%20%20&sort_by=NOMBRE&order=asc&estado=ACTIVOS";
        // Accented letters are sent as UTF-8 percent escapes, the descending flag becomes
        // `order=desc`, and the space inside `CON SALDO` becomes `%20`.
        QTest::newRow("todo") << "TODOS" << "maría josé" << "NOMBRE" << false << "CON SALDO"
                              << "/api/clientes/7?page=2&limit=20&search=mar%C3%ADa%20jos%C3%A9&sort_by=NOMBRE&order=desc&estado=TODOS&saldo=CON%20SALDO";
        // The plus sign is escaped as `%2B`, so the server cannot read it as a space.
        QTest::newRow("un más en la búsqueda") << "INACTIVOS" << "a+b" << "SALDO" << true << "TODOS"
                                               << "/api/clientes/7?page=2&limit=20&search=a%2Bb&sort_by=SALDO&order=asc&estado=INACTIVOS&saldo=TODOS";
    }
    void rutaDeLaLista()
    {
        QFETCH(QString, estado);
        QFETCH(QString, search);
        QFETCH(QString, sortBy);
        QFETCH(bool, ascending);
        QFETCH(QString, saldo);
        QFETCH(QString, ruta);
        // The rule's default query, changed to page 2 and the row's values. Business id 7 goes
        // into the path.
        ConsultaLista c = ClienteService::consulta();
        c.pagina = 2;
        c.busqueda = search;
        c.ordenarPor = sortBy;
        c.ascendente = ascending;
        c.setFiltro(QStringLiteral("estado"), estado);
        c.setFiltro(QStringLiteral("saldo"), saldo);
        QCOMPARE(ClienteService::rutaLista(7, c), ruta);
    }

    void textosDelDialogo()
    {
        // The missing fields are joined with commas in the order given, and the fixed closing
        // sentence follows.
        QCOMPARE(ClienteModal::textoFaltantes({QStringLiteral("nombre o razón social"), QStringLiteral("teléfono")}),
                 QStringLiteral("Faltan datos obligatorios: nombre o razón social, teléfono. La facturación electrónica los exige."));
        // The three cases fit a panel width of the available width less 24, capped at 420 and
        // never below 0: 300 gives 276, and 10 gives 0.
        QCOMPARE(ClienteSearchField::anchoPanel(1280), 420);
        QCOMPARE(ClienteSearchField::anchoPanel(300), 276);
        QCOMPARE(ClienteSearchField::anchoPanel(10), 0);
    }

    // ------------------------------------------------------------------ list, cards, pictures

    void listaTarjetasYCapturas()
    {
        // Six customers cover the cases the screen tells apart: plain, juridical with a limit,
        // without email, inactive, inactive with a balance, and a balance of 1.
        const NegocioPrueba n = negocio();
        const qint64 maria = sembrar(n, cliente("1020304050", "MARÍA PÉREZ", {{"email", "maria@correo.co"}}));
        const qint64 ferreteria = sembrar(n, cliente("900123456-7", "FERRETERÍA EL TORNILLO SAS", {{"tipo_persona", "juridica"},
                                                                                                   {"cupo_credito", 5000000}}));
        const qint64 juan = sembrar(n, cliente("71555666", "JUAN GÓMEZ", {{"email", ""}}));
        const qint64 inactivo = sembrar(n, cliente("43111222", "LUCÍA RESTREPO"));
        const qint64 inactivoDeudor = sembrar(n, cliente("52000111", "CAMILA ÁLVAREZ"));
        const qint64 centavo = sembrar(n, cliente("80000001", "DEBE UN CENTAVO"));
        // Balances are set straight in the database, not through the API.
        clientes::ajustarSaldo(srv_->db(), ferreteria, 125000000, QStringLiteral("2026-01-15T10:00:00"));
        clientes::ajustarSaldo(srv_->db(), centavo, 1, QStringLiteral("2026-01-15T10:00:00"));
        desactivar(n, inactivo);
        // This customer gets its balance first and is then made inactive by a direct database
        // update, not through desactivar.
        clientes::ajustarSaldo(srv_->db(), inactivoDeudor, 50000, QStringLiteral("2026-01-15T10:00:00"));
        srv_->db().ejecutar(QStringLiteral("UPDATE clientes SET activo = 0 WHERE id_cliente = :c"), {{":c", inactivoDeudor}});

        Pantalla s(n);
        // All six rows are listed, the inactive ones included. By name the first is CAMILA
        // ÁLVAREZ.
        QCOMPARE(s.estado().filas.size(), 6);
        QCOMPARE(s.nombres().first(), QStringLiteral("CAMILA ÁLVAREZ"));
        // The total counts all six. "+6" counts them as new, since every one was created during
        // this test.
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), QStringLiteral("6"));
        QCOMPARE(s.kpi(QStringLiteral("kpiNuevos")), QStringLiteral("+6"));
        // Cells: the code the server gave.
        QCOMPARE(s.fila(maria).texto(0), enServidor(maria).value("codigo_comercial").toString());
        // Actions by state and balance.
        QVERIFY(s.accion(maria, QStringLiteral("eliminar")).habilitada());
        QVERIFY(s.accion(maria, QStringLiteral("editar")).habilitada());
        // Any positive balance, down to a balance of 1 for `centavo`, shows the debt mark (present
        // but disabled) and removes the delete action.
        QVERIFY(!s.accion(ferreteria, QStringLiteral("tieneDeuda")).habilitada());
        QVERIFY(!s.accion(ferreteria, QStringLiteral("eliminar")));
        QVERIFY(!s.accion(centavo, QStringLiteral("tieneDeuda")).habilitada());
        // Inactive rows are dimmed and offer reactivation instead of editing. With a balance,
        // reactivation is disabled as well.
        QVERIFY(s.fila(inactivo).atenuada());
        QVERIFY(!s.fila(juan).atenuada());
        QVERIFY(s.accion(inactivo, QStringLiteral("reactivar")).habilitada());
        QVERIFY(!s.accion(inactivo, QStringLiteral("editar")).habilitada());
        QVERIFY(!s.accion(inactivoDeudor, QStringLiteral("reactivar")).habilitada());
        QVERIFY(!s.accion(inactivoDeudor, QStringLiteral("editar")).habilitada());
        // Six rows fit in one page of 20, so no paginator is shown.
        QVERIFY(!visible<AppPaginator>(s.p));   // one page: no paginator
        // The inactive row has a state cell.
        QVERIFY(s.fila(inactivo).celda(QStringLiteral("estado")));

        // The same window is captured in the light theme and then in the dark one. processEvents
        // lets the widgets repaint with the new theme before the second capture.
        captura(&*s.ventana, QStringLiteral("clientes_claro.png"));
        aplicarTema(*qApp, true, false);
        QCoreApplication::processEvents();
        captura(&*s.ventana, QStringLiteral("clientes_oscuro.png"));

        // The dialog of a customer with a location, in both themes.
        pulsarAccion(s.accion(ferreteria, QStringLiteral("editar")));
        // The dialog opens asynchronously, so the test waits for it.
        QTRY_VERIFY(s.dialogo());
        QVERIFY(elegir(s.dialogo(), QStringLiteral("departamento"), QStringLiteral("Antioquia")));
        QVERIFY(elegir(s.dialogo(), QStringLiteral("municipio"), QStringLiteral("Medellín")));
        // Choosing a town fills the dialog's city.
        QCOMPARE(s.dialogo()->ciudad(), QStringLiteral("Medellín"));
        captura(&*s.ventana, QStringLiteral("cliente_dialogo_oscuro.png"));
        aplicarTema(*qApp, false, false);
        QCoreApplication::processEvents();
        captura(&*s.ventana, QStringLiteral("cliente_dialogo_claro.png"));
        // The tax data at the foot of the dialog.
        for (QScrollArea *a : s.modal()->findChildren<QScrollArea *>())
            a->verticalScrollBar()->setValue(a->verticalScrollBar()->maximum());
        // The dialog's scroll areas were first scrolled to the bottom so the switch at its foot is
        // on screen for the click and the capture.
        QTest::mouseClick(s.dialogo()->findChild<AppSwitch *>(QStringLiteral("retieneIva")), Qt::LeftButton);
        QVERIFY(s.dialogo()->retieneIva());
        captura(&*s.ventana, QStringLiteral("cliente_dialogo_fiscal_claro.png"));
        // Cancelling sends nothing: the department chosen above never reaches the server, which
        // still has none.
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Cancelar")), Qt::LeftButton);
        QTRY_VERIFY(!s.modal());
        QVERIFY(enServidor(ferreteria).value("departamento").isNull());
    }

    // ------------------------------------------------------------------ create and edit

    void crearCliente()
    {
        const NegocioPrueba n = negocio();
        Pantalla s(n);
        // A business with no customers shows the empty state with its title.
        QVERIFY(visible<AppEmptyState>(s.p));
        QCOMPARE(visible<AppEmptyState>(s.p)->titulo(), QStringLiteral("No se encontraron clientes"));
        QTest::mouseClick(s.p->findChild<AppButton *>(QStringLiteral("nuevoCliente")), Qt::LeftButton);
        QTRY_VERIFY(s.dialogo());
        ClienteModal *d = s.dialogo();
        QCOMPARE(s.modal()->titulo(), QStringLiteral("Nuevo cliente"));
        // A new customer starts as a juridical person, and the town dropdown stays inactive until
        // a department is chosen.
        QCOMPARE(d->tipoPersona(), QStringLiteral("juridica"));
        QVERIFY(botonTexto(s.modal(), QStringLiteral("Registrar")));
        QVERIFY(!d->findChild<AppDropdownField *>(QStringLiteral("municipio"))->activo());
        auto *tipo = d->findChild<AppSegmented *>(QStringLiteral("tipoPersona"));
        // The identity fields are named for the person type.
        QCOMPARE(d->findChild<AppTextField *>(QStringLiteral("identificacion"))->label(), QStringLiteral("NIT *"));
        QCOMPARE(d->findChild<AppTextField *>(QStringLiteral("nombre"))->label(), QString::fromUtf8("RAZÓN SOCIAL / NOMBRE COMERCIAL *"));
        // A plain click would land at the widget's centre, so the click is aimed at the centre of
        // segment 1, the natural person option.
        QTest::mouseClick(tipo, Qt::LeftButton, {}, tipo->rectSegmento(1).center().toPoint());
        QCOMPARE(d->tipoPersona(), QStringLiteral("natural"));
        QCOMPARE(d->findChild<AppTextField *>(QStringLiteral("identificacion"))->label(), QString::fromUtf8("NÚMERO DE DOCUMENTO (CC / CE / NIT) *"));
        QCOMPARE(d->findChild<AppTextField *>(QStringLiteral("nombre"))->label(), QStringLiteral("NOMBRE COMPLETO *"));
        escribir(d, QStringLiteral("identificacion"), QStringLiteral(" 1.017.222.333 "));
        escribir(d, QStringLiteral("nombre"), QStringLiteral("  josé pérez  "));
        QVERIFY(elegir(d, QStringLiteral("departamento"), QStringLiteral("Valle del Cauca")));
        QVERIFY(elegir(d, QStringLiteral("municipio"), QStringLiteral("Cali")));
        escribir(d, QStringLiteral("direccion"), QStringLiteral("Cra 5 # 10-20"));
        escribir(d, QStringLiteral("cupo"), QStringLiteral("2500000"));
        // Typing 2500000 in the limit box shows it with dots between thousands.
        QCOMPARE(textoDe(d, QStringLiteral("cupo")), QStringLiteral("2.500.000"));
        escribir(d, QStringLiteral("telefono"), QStringLiteral("3157778899"));
        escribir(d, QStringLiteral("email"), QStringLiteral(" Jose.Perez@Correo.CO "));
        QTest::mouseClick(d->findChild<AppSwitch *>(QStringLiteral("retieneIca")), Qt::LeftButton);
        // The body the dialog would send. It has exactly 12 keys and no `id_cliente` while the
        // customer is new.
        const QJsonObject c = d->cuerpo();
        QCOMPARE(c.keys().size(), 12);
        QVERIFY(!c.contains(QStringLiteral("id_cliente")));
        // Identification is trimmed but keeps its dots. Name is trimmed and uppercased. Email is
        // trimmed and lowercased.
        QCOMPARE(c.value("identificacion").toString(), QStringLiteral("1.017.222.333"));
        QCOMPARE(c.value("nombre").toString(), QStringLiteral("JOSÉ PÉREZ"));
        QCOMPARE(c.value("email").toString(), QStringLiteral("jose.perez@correo.co"));
        QCOMPARE(c.value("cupo_credito").toDouble(), 2500000.0);
        QCOMPARE(c.value("id_negocio").toInteger(), n.idNegocio);

        // The click happens inside `tras`, which must succeed before the reloaded list is checked.
        QVERIFY(s.tras([&] { QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Registrar")), Qt::LeftButton); }));
        QTRY_VERIFY(!s.modal());
        QCOMPARE(s.nombres(), QStringList{QStringLiteral("JOSÉ PÉREZ")});
        // The new row's id is read from the list state, and the stored record is then compared
        // field by field.
        const QJsonObject g = enServidor(*lectura::entero(s.estado().filas.first().value("id_cliente")));
        QCOMPARE(g.value("tipo_persona").toString(), QStringLiteral("natural"));
        QCOMPARE(g.value("departamento").toString(), QStringLiteral("Valle del Cauca"));
        QCOMPARE(g.value("ciudad").toString(), QStringLiteral("Cali"));
        QCOMPARE(g.value("cupo_credito").toDouble(), 2500000.0);
        QCOMPARE(g.value("retiene_ica"), QJsonValue(true));
        QCOMPARE(g.value("retiene_iva"), QJsonValue(false));
        QCOMPARE(g.value("email").toString(), QStringLiteral("jose.perez@correo.co"));
        // After the save, the cards count the new customer in the total and among the new ones.
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), QStringLiteral("1"));
        QCOMPARE(s.kpi(QStringLiteral("kpiNuevos")), QStringLiteral("+1"));
    }

    // The answer of a new customer is lost on the way: the dialog stays with the connection error,
    // and "Registrar" again carries the same key, so the server answers with the customer it made.
    void nuevoConRespuestaPerdida()
    {
        const NegocioPrueba n = negocio();
        // From here on, answers to posts on /api/clientes/ are intercepted, which the checks below
        // read as the first answer never reaching the client.
        RespuestaPerdida perdida(srv_->url(), "/api/clientes/");
        Pantalla s(n);
        QTest::mouseClick(s.p->findChild<AppButton *>(QStringLiteral("nuevoCliente")), Qt::LeftButton);
        QTRY_VERIFY(s.dialogo());
        ClienteModal *d = s.dialogo();
        auto *tipo = d->findChild<AppSegmented *>(QStringLiteral("tipoPersona"));
        QTest::mouseClick(tipo, Qt::LeftButton, {}, tipo->rectSegmento(1).center().toPoint());
        escribir(d, QStringLiteral("identificacion"), QStringLiteral("1017444555"));
        escribir(d, QStringLiteral("nombre"), QStringLiteral("Marta Gómez"));
        QVERIFY(elegir(d, QStringLiteral("departamento"), QStringLiteral("Valle del Cauca")));
        QVERIFY(elegir(d, QStringLiteral("municipio"), QStringLiteral("Cali")));
        escribir(d, QStringLiteral("direccion"), QStringLiteral("Cra 5 # 10-20"));
        escribir(d, QStringLiteral("telefono"), QStringLiteral("3157778899"));
        escribir(d, QStringLiteral("email"), QStringLiteral("marta@correo.co"));
        // Counts customers of this business with this exact identification, to prove the second
        // press does not add a second one.
        const auto clientes = [&] {
            return srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM clientes WHERE id_negocio = %1 AND identificacion = '1017444555'").arg(n.idNegocio)).toInt();
        };
        // The result of `tras` is left unchecked here. The expected outcome is the connection
        // error checked next.
        s.tras([&] { QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Registrar")), Qt::LeftButton); });
        QTRY_VERIFY2(hayErrorDeConexion(), qPrintable(toasts().join(QLatin1Char('|')) + perdida.detalle()));
        // One send, the same dialog still open, and the customer already saved on the server.
        QCOMPARE(perdida.envios(), 1);
        QCOMPARE(s.dialogo(), d);
        QCOMPARE(clientes(), 1);
        // The second press must now close the dialog and reload the list.
        QVERIFY(s.tras([&] { QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Registrar")), Qt::LeftButton); }));
        QTRY_VERIFY(!s.modal());
        // Both sends carried the same key, so the server answers with the customer it already made
        // and the count stays 1.
        QVERIFY2(perdida.mismaClave(), qPrintable(perdida.detalle()));
        QCOMPARE(clientes(), 1);
        QCOMPARE(s.nombres(), QStringList{QStringLiteral("MARTA GÓMEZ")});
    }

    void faltanDatos_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("identificacion");
        QTest::addColumn<QString>("telefono");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("aviso");
        // Blank spaces count as missing. Here the name ("  ") and the empty phone are named, while
        // the others are filled.
        QTest::newRow("nombre y teléfono") << "  " << "123" << "" << "a@b.co"
                                           << "Faltan datos obligatorios: nombre o razón social, teléfono. La facturación electrónica los exige.";
        // With everything empty, the four fields are named in this fixed order.
        QTest::newRow("todo") << "" << "" << "" << ""
                              << "Faltan datos obligatorios: nombre o razón social, número de documento, teléfono, correo electrónico. "
                                 "La facturación electrónica los exige.";
        // A name, document and phone of just "Ana", "123" and "300" pass this check; only the
        // blank email is named.
        QTest::newRow("solo el correo") << "Ana" << "123" << "300" << "   "
                                        << "Faltan datos obligatorios: correo electrónico. La facturación electrónica los exige.";
    }
    void faltanDatos()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, identificacion);
        QFETCH(QString, telefono);
        QFETCH(QString, email);
        QFETCH(QString, aviso);
        const NegocioPrueba n = negocio();
        Pantalla s(n);
        QTest::mouseClick(s.p->findChild<AppButton *>(QStringLiteral("nuevoCliente")), Qt::LeftButton);
        QTRY_VERIFY(s.dialogo());
        escribir(s.dialogo(), QStringLiteral("nombre"), nombre);
        escribir(s.dialogo(), QStringLiteral("identificacion"), identificacion);
        escribir(s.dialogo(), QStringLiteral("telefono"), telefono);
        escribir(s.dialogo(), QStringLiteral("email"), email);
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Registrar")), Qt::LeftButton);
        // Missing data gives a warning toast, not an error.
        QTRY_VERIFY(hayToast(aviso, OrvaneToast::Variante::warning));
        QVERIFY(s.dialogo());   // still open, with what was typed
        // The field keeps exactly what was typed, spaces included, since the dialog stays open for
        // correction.
        QCOMPARE(textoDe(s.dialogo(), QStringLiteral("nombre")), nombre);
        // Nothing reached the server.
        QCOMPARE(contar(n), 0);
    }

    void editarCliente()
    {
        const NegocioPrueba n = negocio();
        // This customer has a limit with cents, a department, a town and IVA retention, which the
        // dialog must show back.
        const qint64 id = sembrar(n, cliente("71555666", "JUAN GÓMEZ", {{"departamento", "Antioquia"}, {"ciudad", "Envigado"},
                                                                        {"cupo_credito", 1500000.75}, {"retiene_iva", true}}));
        // 45 more customers, "ZULEMA 00" to "ZULEMA 44", with identifications 5000 to 5044.
        // Together with JUAN they make 46 rows, so pages of 20, 20 and 6.
        for (int i = 0; i < 45; ++i)
            sembrar(n, cliente(QStringLiteral("5%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("ZULEMA %1").arg(i, 2, 10, QLatin1Char('0'))));
        Pantalla s(n);
        // Page 3, then edit a customer there: the list reloads from page 1.
        auto *pag = visible<AppPaginator>(s.p);
        QVERIFY(pag);
        // Clicking the page_3 button loads the last page, which holds the 6 remaining rows.
        QVERIFY(s.tras([&] { QTest::mouseClick(pag->findChild<QWidget *>(QStringLiteral("page_3")), Qt::LeftButton); }));
        QCOMPARE(s.estado().pagina, 3);
        QCOMPARE(s.estado().filas.size(), 6);
        // The first row of page 3 is edited.
        const qint64 zulema = *lectura::entero(s.estado().filas.first().value("id_cliente"));
        pulsarAccion(s.accion(zulema, QStringLiteral("editar")));
        QTRY_VERIFY(s.dialogo());
        escribir(s.dialogo(), QStringLiteral("telefono"), QStringLiteral("3000000001"));
        QVERIFY(s.tras([&] { QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Guardar")), Qt::LeftButton); }));
        // After saving, the list has gone back to page 1, even though the edit was made on page 3.
        QCOMPARE(s.estado().pagina, 1);
        QCOMPARE(enServidor(zulema).value("telefono").toString(), QStringLiteral("3000000001"));

        // The customer's values, the locked identification, a department change clearing the town.
        pulsarAccion(s.accion(id, QStringLiteral("editar")));
        QTRY_VERIFY(s.dialogo());
        ClienteModal *d = s.dialogo();
        QCOMPARE(s.modal()->titulo(), QStringLiteral("Editar cliente"));
        // The box shows the stored limit exactly, cents included, and sends what it shows.
        QCOMPARE(textoDe(d, QStringLiteral("cupo")), QStringLiteral("1.500.000,75"));
        QCOMPARE(textoDe(d, QStringLiteral("identificacion")), QStringLiteral("71555666"));
        // When editing, the identification is shown but disabled.
        QVERIFY(!d->findChild<AppTextField *>(QStringLiteral("identificacion"))->isEnabled());
        QCOMPARE(d->tipoPersona(), QStringLiteral("natural"));
        QCOMPARE(d->ciudad(), QStringLiteral("Envigado"));
        QVERIFY(d->retieneIva());
        // Changing the department clears the chosen town, so the body sends `ciudad` as null
        // rather than a town of another department.
        QVERIFY(elegir(d, QStringLiteral("departamento"), QStringLiteral("Cundinamarca")));
        QCOMPARE(d->ciudad(), QString());
        escribir(d, QStringLiteral("nombre"), QStringLiteral("juan carlos gómez"));
        const QJsonObject c = d->cuerpo();
        // An edit carries the customer's id, so the same endpoint updates instead of creating.
        QCOMPARE(c.value("id_cliente").toInteger(), id);
        QVERIFY(c.value("ciudad").isNull());
        QCOMPARE(c.value("cupo_credito").toDouble(), 1500000.75);
        QVERIFY(s.tras([&] { QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Guardar")), Qt::LeftButton); }));
        QTRY_VERIFY(!s.modal());
        const QJsonObject g = enServidor(id);
        QCOMPARE(g.value("nombre").toString(), QStringLiteral("JUAN CARLOS GÓMEZ"));
        QCOMPARE(g.value("departamento").toString(), QStringLiteral("Cundinamarca"));
        QVERIFY(g.value("ciudad").isNull());
        QCOMPARE(g.value("cupo_credito").toDouble(), 1500000.75);
    }

    void rechazoDelServidor()
    {
        const NegocioPrueba n = negocio();
        // The stored identification has no dots. Typing 900.123.456 is still refused as the same
        // one.
        sembrar(n, cliente("900123456", "DISTRIBUIDORA NORTE SAS"));
        Pantalla s(n);
        QTest::mouseClick(s.p->findChild<AppButton *>(QStringLiteral("nuevoCliente")), Qt::LeftButton);
        QTRY_VERIFY(s.dialogo());
        escribir(s.dialogo(), QStringLiteral("identificacion"), QStringLiteral("900.123.456"));
        escribir(s.dialogo(), QStringLiteral("nombre"), QStringLiteral("Otra empresa"));
        escribir(s.dialogo(), QStringLiteral("telefono"), QStringLiteral("6041234567"));
        escribir(s.dialogo(), QStringLiteral("email"), QStringLiteral("otra@empresa.co"));
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Registrar")), Qt::LeftButton);
        // The refusal names the identification as typed and the existing customer's name.
        QTRY_VERIFY(hayToast(QStringLiteral("Ya existe un cliente con la identificación 900.123.456: DISTRIBUIDORA NORTE SAS"),
                             OrvaneToast::Variante::error));
        QVERIFY(s.dialogo());
        QCOMPARE(textoDe(s.dialogo(), QStringLiteral("nombre")), QStringLiteral("Otra empresa"));
        // The dialog keeps what was typed, and the server still has only the seeded customer.
        QCOMPARE(contar(n), 1);
    }

    void derechosDelRolLosDecideElServidor()
    {
        // The screen offers its actions to whoever opens the section; the server refuses what the
        // role lacks and the dialog shows that refusal.
        const NegocioPrueba n = negocio();
        const qint64 id = sembrar(n, cliente("123456", "CLIENTE FIJO"));
        // A role whose only permission on CLIENTES is "ver".
        QJsonObject soloVer{{"CLIENTES", QJsonArray{"ver"}}};
        const NegocioPrueba u = crearUsuarioConRol(*srv_, *http_, n, QStringLiteral("vercli_") + sufijo(), QStringLiteral("Consulta"), soloVer);
        QVERIFY(!u.access.isEmpty());
        Pantalla s(u);
        QCOMPARE(s.nombres(), QStringList{QStringLiteral("CLIENTE FIJO")});
        // The new-customer button stays enabled for this role.
        QVERIFY(s.p->findChild<AppButton *>(QStringLiteral("nuevoCliente"))->isEnabled());
        pulsarAccion(s.accion(id, QStringLiteral("editar")));
        QTRY_VERIFY(s.dialogo());
        escribir(s.dialogo(), QStringLiteral("telefono"), QStringLiteral("3110000000"));
        // The save is refused with the role message, the dialog stays open, and the stored phone
        // keeps the seeded default.
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Guardar")), Qt::LeftButton);
        QTRY_VERIFY(hayToast(QStringLiteral("Tu rol no tiene permiso para esta acción"), OrvaneToast::Variante::error));
        QVERIFY(s.dialogo());
        QCOMPARE(enServidor(id).value("telefono").toString(), QStringLiteral("3001234567"));
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Cancelar")), Qt::LeftButton);
        QTRY_VERIFY(!s.modal());
        // Delete: the check passes (it only reads), the action is refused.
        pulsarAccion(s.accion(id, QStringLiteral("eliminar")));
        // The delete dialog opens, so the check for documents before deleting went through for
        // this role.
        QTRY_VERIFY(s.modal() && s.modal()->titulo() == QStringLiteral("Eliminar cliente"));
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Eliminar")), Qt::LeftButton);
        QTRY_VERIFY(hayToast(QStringLiteral("Tu rol no tiene permiso para esta acción"), OrvaneToast::Variante::error));
        // The confirmed delete is refused, and the customer is still there.
        QCOMPARE(contar(n), 1);
    }

    // ------------------------------------------------------------------ search, sort, filters, pages

    void buscarOrdenarYFiltrar()
    {
        const NegocioPrueba n = negocio();
        const qint64 andres = sembrar(n, cliente("1037600100", "ANDRÉS RESTREPO"));
        const qint64 camila = sembrar(n, cliente("52000111", "CAMILA RESTREPO ÁLVAREZ"));
        const qint64 norte = sembrar(n, cliente("800555444", "DISTRIBUIDORA NORTE SAS"));
        clientes::ajustarSaldo(srv_->db(), norte, 30000000, QStringLiteral("2026-01-15T10:00:00"));
        clientes::ajustarSaldo(srv_->db(), andres, 500000, QStringLiteral("2026-01-15T10:00:00"));
        desactivar(n, camila);
        Pantalla s(n);
        // Name order, with the inactive CAMILA listed too.
        QCOMPARE(s.nombres(), (QStringList{"ANDRÉS RESTREPO", "CAMILA RESTREPO ÁLVAREZ", "DISTRIBUIDORA NORTE SAS"}));

        // Typing three keys quickly sends one request, with the whole text.
        RegistroPeticiones red;
        // Requests are recorded from the creation of `red` on, so only what the typing sends is
        // counted.
        auto *barra = s.p->findChild<AppSearchBar *>(QStringLiteral("buscarClientes"));
        // The three keys arrive together and produce one GET carrying the whole text "res".
        QVERIFY(s.tras([&] { teclear(barra->lineEdit(), QStringLiteral("res")); }));
        QCOMPARE(red.contar(QStringLiteral("GET /api/clientes/%1").arg(n.idNegocio)), 1);
        QCOMPARE(s.nombres(), (QStringList{"ANDRÉS RESTREPO", "CAMILA RESTREPO ÁLVAREZ"}));
        // The text grows to "res alv". It still matches CAMILA RESTREPO ÁLVAREZ, so accent and
        // case do not stop the match.
        QVERIFY(s.tras([&] { teclear(barra->lineEdit(), QStringLiteral(" alv")); }));
        QCOMPARE(s.nombres(), QStringList{"CAMILA RESTREPO ÁLVAREZ"});
        // The identification finds too; the kit's clear button brings everyone back.
        QVERIFY(s.tras([&] { barra->lineEdit()->selectAll(); teclear(barra->lineEdit(), QStringLiteral("800555")); }));
        QCOMPARE(s.nombres(), QStringList{"DISTRIBUIDORA NORTE SAS"});
        QVERIFY(s.tras([&] { barra->limpiar(); }));
        QCOMPARE(s.estado().filas.size(), 3);

        // Sorting: "NOMBRE" at start flips to descending; "SALDO" then starts ascending.
        QVERIFY(s.tras([&] { s.cabecera(QStringLiteral("NOMBRE")).pulsar(); }));
        QVERIFY(!s.estado().consulta.ascendente);
        QCOMPARE(s.nombres().first(), QStringLiteral("DISTRIBUIDORA NORTE SAS"));
        // A different header starts ascending. By balance that gives CAMILA (none), ANDRÉS, then
        // NORTE with the largest balance.
        QVERIFY(s.tras([&] { s.cabecera(QStringLiteral("SALDO")).pulsar(); }));
        QCOMPARE(s.estado().consulta.ordenarPor, QStringLiteral("SALDO"));
        QVERIFY(s.estado().consulta.ascendente);
        QCOMPARE(s.nombres(), (QStringList{"CAMILA RESTREPO ÁLVAREZ", "ANDRÉS RESTREPO", "DISTRIBUIDORA NORTE SAS"}));
        QVERIFY(s.cabecera(QStringLiteral("SALDO")).esOrden());

        // Filters: the menu marks the current choice; the button is highlighted while one is set.
        auto *filtro = s.p->findChild<AppFilterDropdown *>(QStringLiteral("filtroClientes"));
        QVERIFY(!filtro->destacado());
        QVERIFY(s.tras([&] { QVERIFY(elegirEnMenu(filtro->abrir(), QStringLiteral("Inactivos"))); }));
        QVERIFY(filtro->destacado());
        QCOMPARE(s.nombres(), QStringList{"CAMILA RESTREPO ÁLVAREZ"});
        // Choosing it again reloads from page 1 all the same.
        RegistroPeticiones otra;
        // Choosing the option already set still sends one new GET from page 1.
        QVERIFY(s.tras([&] { QVERIFY(elegirEnMenu(filtro->abrir(), QStringLiteral("Inactivos"))); }));
        QCOMPARE(otra.contar(QStringLiteral("GET /api/clientes/%1").arg(n.idNegocio)), 1);
        QVERIFY(s.tras([&] { QVERIFY(elegirEnMenu(filtro->abrir(), QStringLiteral("Todos"))); }));
        QVERIFY(!filtro->destacado());
        // "Con deuda" is sent as the saldo filter "CON SALDO" and keeps the two customers with a
        // balance.
        QVERIFY(s.tras([&] { QVERIFY(elegirEnMenu(filtro->abrir(), QStringLiteral("Con deuda"))); }));
        QVERIFY(filtro->destacado());
        QCOMPARE(s.nombres(), (QStringList{"ANDRÉS RESTREPO", "DISTRIBUIDORA NORTE SAS"}));
        QCOMPARE(s.estado().consulta.filtro(QStringLiteral("saldo")), QStringLiteral("CON SALDO"));
        // Nothing found: the empty state.
        QVERIFY(s.tras([&] { teclear(barra->lineEdit(), QStringLiteral("zzz")); }));
        QVERIFY(visible<AppEmptyState>(s.p));
    }

    // ------------------------------------------------------------------ delete, deactivate, reactivate

    void eliminarDesactivarYReactivar()
    {
        const NegocioPrueba n = negocio();
        const qint64 libre = sembrar(n, cliente("111", "SIN DOCUMENTOS"));
        const qint64 conDoc = sembrar(n, cliente("222", "CON DOCUMENTOS"));
        // A table that references the customer, with one row for `conDoc`. With it, that customer
        // is offered deactivation instead of deletion. IF NOT EXISTS lets a rerun succeed if an
        // earlier run stopped before the table was dropped.
        srv_->db().ejecutar(QStringLiteral("CREATE TABLE IF NOT EXISTS documentos_prueba (id_documento BIGINT PRIMARY KEY, "
                                           "id_cliente BIGINT REFERENCES clientes (id_cliente))"));
        srv_->db().ejecutar(QStringLiteral("INSERT INTO documentos_prueba (id_documento, id_cliente) VALUES (:d, :c)"),
                            {{":d", conDoc}, {":c", conDoc}});
        Pantalla s(n);

        // No documents: deleted.
        pulsarAccion(s.accion(libre, QStringLiteral("eliminar")));
        // A customer with no referencing row gets the delete dialog. After confirming, its record
        // is gone from the database.
        QTRY_VERIFY(s.modal() && s.modal()->titulo() == QStringLiteral("Eliminar cliente"));
        QVERIFY(s.tras([&] { QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Eliminar")), Qt::LeftButton); }));
        QVERIFY(hayToast(QStringLiteral("Cliente eliminado"), OrvaneToast::Variante::success));
        QCOMPARE(s.nombres(), QStringList{"CON DOCUMENTOS"});
        QCOMPARE(enServidor(libre), QJsonObject{});

        // With documents: deactivated.
        pulsarAccion(s.accion(conDoc, QStringLiteral("eliminar")));
        // The customer with a referencing row gets the deactivation dialog instead, and its row
        // stays listed but dimmed.
        QTRY_VERIFY(s.modal() && s.modal()->titulo() == QStringLiteral("Desactivar cliente"));
        QVERIFY(s.tras([&] { QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Desactivar")), Qt::LeftButton); }));
        QVERIFY(hayToast(QStringLiteral("Cliente desactivado"), OrvaneToast::Variante::success));
        QTRY_VERIFY(s.fila(conDoc) && s.fila(conDoc).atenuada());

        // Reactivation: asked, then the row comes back active.
        pulsarAccion(s.accion(conDoc, QStringLiteral("reactivar")));
        QTRY_VERIFY(s.modal() && s.modal()->titulo() == QStringLiteral("Reactivar cliente"));
        // Reactivation asks first, naming the customer.
        QCOMPARE(s.modal()->findChild<QLabel *>(QStringLiteral("textoReactivar"))->text(), QStringLiteral("¿Deseas reactivar a CON DOCUMENTOS?"));
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Cancelar")), Qt::LeftButton);
        QTRY_VERIFY(!s.modal());
        // Cancelling leaves the customer inactive on the server.
        QCOMPARE(enServidor(conDoc).value("activo"), QJsonValue(false));
        pulsarAccion(s.accion(conDoc, QStringLiteral("reactivar")));
        QTRY_VERIFY(s.modal());
        QVERIFY(s.tras([&] { QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Reactivar")), Qt::LeftButton); }));
        // After confirming, the row is no longer dimmed and the server has it active.
        QTRY_VERIFY(s.fila(conDoc) && !s.fila(conDoc).atenuada());
        QCOMPARE(enServidor(conDoc).value("activo"), QJsonValue(true));
        // The table is dropped so later tests do not see it.
        srv_->db().ejecutar(QStringLiteral("DROP TABLE documentos_prueba"));
    }

    void estadoSeReiniciaAlCerrarSesion()
    {
        const NegocioPrueba n = negocio();
        sembrar(n, cliente("333", "DE OTRO USUARIO"));
        // A scope of its own with no screen. The list is opened directly and waited on.
        AmbitoRaiz ambito;
        iniciarSesion(ambito, n);
        auto &lista = ClientesScreen::listaEn(ambito);
        esperar(lista.abrir());
        QCOMPARE(lista.state().filas.size(), 1);
        // Resetting the session data empties the rows and sets the total back to 0.
        ambito.reiniciarDatosDeSesion();
        QVERIFY(lista.state().filas.isEmpty());
        QCOMPARE(lista.state().total, 0);
    }

    // ------------------------------------------------------------------ search field

    void campoDeBusqueda()
    {
        const NegocioPrueba n = negocio();
        // 45 active customers, "PEDRO 01" to "PEDRO 45", with identifications 70001 to 70045 (for
        // example, i = 1 gives "70001"). One inactive customer also matches "PEDRO".
        for (int i = 1; i <= 45; ++i)
            sembrar(n, cliente(QStringLiteral("70%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("PEDRO %1").arg(i, 2, 10, QLatin1Char('0'))));
        const qint64 inactivo = sembrar(n, cliente("99887766", "PEDRO INACTIVO"));
        desactivar(n, inactivo);
        AmbitoRaiz ambito;
        iniciarSesion(ambito, n);
        QWidget ventana;
        ventana.resize(900, 700);
        auto *l = new QVBoxLayout(&ventana);
        std::optional<QJsonObject> elegido;
        // The callback keeps the customer chosen in the field, so the checks can read what the
        // caller receives.
        auto *campo = new ClienteSearchField(ambito, [&](const QJsonObject &c) { elegido = c; },
                                             QStringLiteral("Buscar por nombre o identificación..."));
        l->addWidget(campo);
        l->addStretch(1);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));

        // Blanks: nothing is asked and no panel opens (no search even waits).
        RegistroPeticiones red;
        // In manual mode, waiting timers fire only when their pending waits are run. Running them
        // and getting 0 proves the blanks scheduled no search at all.
        Espera::modoManual(true);
        teclear(campo->campo()->lineEdit(), QStringLiteral("   "));
        QCOMPARE(Espera::vencerPendientes(), 0);
        Espera::modoManual(false);
        QVERIFY(!campo->panel());
        QCOMPARE(red.peticiones().size(), 0);

        QSignalSpy spy(campo, &ClienteSearchField::resultadosCambiados);
        // The field still holds the spaces, so it is cleared before typing.
        campo->campo()->lineEdit()->clear();
        teclear(campo->campo()->lineEdit(), QStringLiteral("pedro"));
        // One GET for "pedro" fills the panel with the first 20 results and reports more pages.
        QVERIFY(spy.wait(10000));
        QCOMPARE(red.contar(QStringLiteral("GET /api/clientes/%1").arg(n.idNegocio)), 1);
        QVERIFY(campo->panel() && campo->panel()->isVisible());
        QCOMPARE(campo->resultados().size(), 20);
        QVERIFY(campo->quedanPaginas());
        captura(&ventana, QStringLiteral("cliente_busqueda.png"));
        // The panel: at most 420 wide, right-aligned with the field, 8 below it.
        const QRect geo = campo->panel()->geometry();
        const QPoint abajoDerecha = campo->mapTo(&ventana, QPoint(campo->width(), campo->height()));
        const QMargins sombra = margenSombra(OrvaneElevation::e2);
        // The panel's geometry includes the shadow margin of elevation e2. right() + 1 is the
        // exclusive right edge, so with the margin removed the card's right edge meets the field's
        // right edge and its top sits 8 below the field.
        QCOMPARE(geo.right() + 1 - sombra.right(), abajoDerecha.x());
        QCOMPARE(geo.top() + sombra.top(), abajoDerecha.y() + 8);
        QCOMPARE(geo.width() - sombra.left() - sombra.right(), 420);

        // Scrolling to the end loads page 2, then page 3, then nothing more.
        for (int pagina = 2; pagina <= 3; ++pagina) {
            QScrollBar *barra = campo->panel()->scrollArea()->verticalScrollBar();
            // The scroll bar needs a range before it can move. Setting it to its maximum then
            // reaches the end, which asks for the next page.
            QTRY_VERIFY(barra->maximum() > 0);
            barra->setValue(barra->maximum());
            QVERIFY(spy.wait(10000));
            QCOMPARE(campo->paginaActual(), pagina);
        }
        // 20 + 20 + 5 = 45, and the inactive customer is not among them.
        QCOMPARE(campo->resultados().size(), 45);
        QVERIFY(!campo->quedanPaginas());
        // At the end there is nothing more to ask.
        QScrollBar *barra = campo->panel()->scrollArea()->verticalScrollBar();
        barra->setValue(barra->maximum());
        // Scrolling to the end again starts no load, in the field or in its list.
        QVERIFY(!campo->cargandoMas());
        QVERIFY(!campo->lista().state().cargandoMas);

        // Choosing a result: the row goes to the caller, the field empties, the panel closes.
        auto *tile = campo->panel()->findChild<AppSearchResultTile *>(QStringLiteral("resultado_1"));
        QVERIFY(tile);
        QTest::mouseClick(tile->findChild<OrvanePressable *>(), Qt::LeftButton);
        QTRY_VERIFY(elegido.has_value());
        QCOMPARE(elegido->value("nombre").toString(), QStringLiteral("PEDRO 02"));
        // Choosing passes the row to the caller, empties the field and closes the panel.
        QCOMPARE(campo->campo()->text(), QString());
        QTRY_VERIFY(!campo->panel());

        // Inactive customers are not offered.
        teclear(campo->campo()->lineEdit(), QStringLiteral("99887766"));
        QVERIFY(spy.wait(10000));
        QVERIFY(campo->resultados().isEmpty());
        QVERIFY(campo->panel()->muestraVacio());
        QCOMPARE(campo->panel()->emptyText(), QStringLiteral("No se encontraron resultados"));
        // One customer by its identification: exactly that one (trimmed), or none.
        QVERIFY(!esperar(ClienteSearchField::buscarClienteUnico(&ambito, QStringLiteral("99887766"))).has_value());
        QCOMPARE(esperar(ClienteSearchField::buscarClienteUnico(&ambito, QStringLiteral(" 70001 "))).value().value("nombre").toString(),
                 QStringLiteral("PEDRO 01"));
        QVERIFY(!esperar(ClienteSearchField::buscarClienteUnico(&ambito, QStringLiteral("pedro"))).has_value());
        QVERIFY(!esperar(ClienteSearchField::buscarClienteUnico(&ambito, QStringLiteral("7000"))).has_value());

        // "REGISTRAR NUEVO CLIENTE": the dialog, then the created customer is chosen; the text stays.
        elegido.reset();
        // The register footer belongs to the panel still open with the empty result.
        auto *pie = campo->panel()->findChild<QWidget *>(QStringLiteral("registrarNuevoCliente"));
        QVERIFY(pie);
        QTest::mouseClick(pie->findChild<AppButton *>(), Qt::LeftButton);
        QTRY_VERIFY(AppModal::superior(&ventana));
        auto *d = qobject_cast<ClienteModal *>(AppModal::superior(&ventana)->cuerpo());
        QVERIFY(d);
        // Opening the dialog closes the panel.
        QVERIFY(!campo->panel());
        escribir(d, QStringLiteral("identificacion"), QStringLiteral("1144555666"));
        escribir(d, QStringLiteral("nombre"), QStringLiteral("Nuevo desde la venta"));
        escribir(d, QStringLiteral("telefono"), QStringLiteral("3201112233"));
        escribir(d, QStringLiteral("email"), QStringLiteral("nuevo@correo.co"));
        QTest::mouseClick(botonTexto(AppModal::superior(&ventana), QStringLiteral("Registrar")), Qt::LeftButton);
        // After registering, the created customer is passed to the caller with its new id, and the
        // field keeps "99887766".
        QTRY_VERIFY(elegido.has_value());
        QCOMPARE(elegido->value("nombre").toString(), QStringLiteral("NUEVO DESDE LA VENTA"));
        QVERIFY(elegido->value("id_cliente").toInteger() > 0);
        QCOMPARE(campo->campo()->text(), QStringLiteral("99887766"));
        QTRY_VERIFY(!AppModal::superior(&ventana));
    }

    // After a customer is completed, the lookup takes the row whose identification equals the
    // saved one (trimmed), else none: never the first row of a broader match.
    void coincidenciaExacta_data()
    {
        QTest::addColumn<QString>("identificacion");
        QTest::addColumn<QString>("nombre");   // empty: none
        QTest::newRow("exact, listed second") << "7000" << "ZOE";
        QTest::newRow("trimmed") << "  7000 " << "ZOE";
        QTest::newRow("stored with spaces") << "800" << "CON ESPACIOS";
        QTest::newRow("only a prefix") << "70" << "";
        QTest::newRow("blank") << "   " << "";
        QTest::newRow("not there") << "123" << "";
    }
    void coincidenciaExacta()
    {
        QFETCH(QString, identificacion);
        QFETCH(QString, nombre);
        // ALBERTO's "70001" comes first and starts with "7000", yet only ZOE's exact "7000" may
        // match. " 800 " is stored with spaces. The last row has no identification at all.
        const QList<QJsonObject> filas{{{"nombre", "ALBERTO"}, {"identificacion", "70001"}},
                                       {{"nombre", "ZOE"}, {"identificacion", "7000"}},
                                       {{"nombre", "CON ESPACIOS"}, {"identificacion", " 800 "}},
                                       {{"nombre", "SIN IDENTIFICACION"}}};
        // The typed text and the stored value are both compared trimmed. A prefix or a blank text
        // gives no row.
        const std::optional<QJsonObject> r = ClienteSearchField::coincidenciaExacta(filas, identificacion);
        QCOMPARE(r ? r->value("nombre").toString() : QString(), nombre);
    }

    // The search field never shows an answer to an earlier text, nor appends a next page of it
    // to a newer search, whichever arrives first.
    void campoDeBusquedaDescartaRespuestasViejas_data()
    {
        QTest::addColumn<bool>("viejaPrimero");
        QTest::newRow("the old next page first") << true;
        QTest::newRow("the old next page last") << false;
    }
    void campoDeBusquedaDescartaRespuestasViejas()
    {
        QFETCH(bool, viejaPrimero);
        // A local server that answers nothing on its own. Each request's path and reply function
        // are kept in `retenidas`, so the test decides when each answer arrives and in which
        // order.
        ServidorSimulado guion;
        constantes::fijarDireccionServidor(guion.url());
        QList<QPair<QByteArray, ServidorSimulado::Contestar>> retenidas;
        guion.manejar([&](const PeticionSimulada &p, ServidorSimulado::Contestar c) { retenidas.append({p.ruta, c}); });
        // Builds one page: `cuantos` rows with ids from `desde`, names such as "PEDRO 21", and a
        // total of 45 with 20 per page.
        const auto pagina = [](const QString &nombre, int page, int desde, int cuantos) {
            QJsonArray filas;
            for (int i = 0; i < cuantos; ++i)
                filas.append(QJsonObject{{"id_cliente", desde + i}, {"nombre", QStringLiteral("%1 %2").arg(nombre).arg(desde + i)},
                                         {"identificacion", QString::number(9000 + desde + i)}, {"activo", true}});
            const QJsonObject o{{"clientes", filas}, {"total", 45}, {"page", page}, {"per_page", 20}};
            return ServidorSimulado::json(200, QJsonDocument(o).toJson());
        };
        // A saved token and a user set by hand stand in for signing in, so requests go out without
        // a login against this server.
        esperar(TokenService::saveToken(QStringLiteral("token-guion")));
        AmbitoRaiz ambito;
        ambito.auth().setUsuario(UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "administrador"}}));
        QWidget ventana;
        ventana.resize(900, 700);
        auto *l = new QVBoxLayout(&ventana);
        auto *campo = new ClienteSearchField(ambito, [](const QJsonObject &) {}, QStringLiteral("Buscar..."));
        l->addWidget(campo);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        // Manual mode holds the search timer. Running the pending waits sends the "pedro" search
        // at a chosen moment.
        Espera::modoManual(true);
        teclear(campo->campo()->lineEdit(), QStringLiteral("pedro"));
        Espera::vencerPendientes();
        QTRY_COMPARE(retenidas.size(), 1);
        QSignalSpy spy(campo, &ClienteSearchField::resultadosCambiados);
        // Answers "pedro" with its first 20 rows out of 45.
        retenidas.takeFirst().second(pagina(QStringLiteral("PEDRO"), 1, 1, 20));
        QVERIFY(spy.wait(10000));
        QCOMPARE(campo->resultados().size(), 20);
        // The next page of "pedro" is asked; before it comes the user types another text.
        campo->lista().siguientePagina();
        QTRY_COMPARE(retenidas.size(), 1);
        QVERIFY(retenidas.first().first.contains("page=2"));
        // With page 2 still unanswered, the text changes to "ana" and its search is sent, so two
        // requests wait at once.
        campo->campo()->lineEdit()->clear();
        teclear(campo->campo()->lineEdit(), QStringLiteral("ana"));
        Espera::vencerPendientes();
        Espera::modoManual(false);
        QTRY_COMPARE(retenidas.size(), 2);
        QVERIFY(retenidas.last().first.contains("search=ana"));
        auto vieja = retenidas.takeFirst().second;
        auto nueva = retenidas.takeFirst().second;
        // In one order the stale page answers before the new search. In the other, the new search
        // is answered and shown first, and the stale page arrives after it.
        if (viejaPrimero) {
            vieja(pagina(QStringLiteral("PEDRO"), 2, 21, 20));
            nueva(pagina(QStringLiteral("ANA"), 1, 100, 1));
        } else {
            nueva(pagina(QStringLiteral("ANA"), 1, 100, 1));
            QVERIFY(spy.wait(10000));
            vieja(pagina(QStringLiteral("PEDRO"), 2, 21, 20));
        }
        // Either way only ANA 100 is shown. The 20 PEDRO rows of page 2 are not appended.
        QTRY_COMPARE(campo->resultados().size(), 1);
        QCOMPARE(campo->resultados().first().value("nombre").toString(), QStringLiteral("ANA 100"));
        // The old page's answer, once delivered, changes nothing.
        QTRY_VERIFY(guion.peticiones().size() >= 3);
        QCoreApplication::processEvents();
        QCOMPARE(campo->resultados().size(), 1);
        // Points the client back at the suite's server for the tests that follow.
        constantes::fijarDireccionServidor(srv_->url());
    }
};

QTEST_MAIN(TstClientesScreen)
#include "tst_clientes_screen.moc"
