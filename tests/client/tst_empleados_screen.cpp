// The employees screen and the employee form, driven offscreen with real clicks and typing
// against the stand-in server running in this process; the list state and the query as tables.
#include "apoyo_suite.h"

#include "providers/sede_provider.h"
#include "screens/empleados_screen.h"
#include "services/empleado_service.h"
#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "utils/constantes.h"
#include "widgets/dialogos/empleado_modal.h"
#include "widgets/dialogos/usuario_modal.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/ubicacion_fields.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

namespace {
// Drives the employees list and the employee form against the in-process server, with the list's
// reading rules, the query path and the date formats as tables or direct checks. Each screen case
// registers a new business through sufijo, makes employees through the API with crear, opens
// EmpleadosScreen through Pantalla, acts through real clicks and typing, and then checks both the
// row and the stored record read back with enServidor. Pantalla adds lookups by employee id on top
// of the screen harness, and permisos builds the rights for a role with fewer rights.
struct Pantalla : PantallaPrueba<EmpleadosScreen> {
    using PantallaPrueba::PantallaPrueba;

    // Null until the open dialog holds an EmpleadoModal, so the cases use it as the wait for the
    // form.
    EmpleadoModal *form() const { return dialogo<EmpleadoModal>(); }
    // Rows are named empleado_<id>, so the employee with id 12 is found as empleado_12.
    FilaTabla fila(qint64 id) const { return PantallaPrueba::fila(QStringLiteral("empleado_%1").arg(id)); }
    AccionTabla accion(qint64 id, const QString &nombre) const { return fila(id).accion(nombre); }
    // The screen's list state, with total, page, page count, rows, query and loading flag, for the
    // assertions.
    const EstadoLista<QJsonObject> &estado() const { return p->estadoLista(); }
};

// A static counter gives emp1, emp2 and so on, so business and user names never repeat within one
// run.
QString sufijo()
{
    static int n = 0;
    return QStringLiteral("emp%1").arg(++n);
}

// Maps each module name to an array of its actions, e.g. EMPLEADOS to [ver].
QJsonObject permisos(std::initializer_list<std::pair<const char *, QStringList>> l)
{
    QJsonObject o;
    for (const auto &[k, v] : l)
        o.insert(QLatin1String(k), QJsonArray::fromStringList(v));
    return o;
}

// The smallest body the cases send: business, names, Prueba as surname, document, Auxiliar as job
// and a salary of 1300000 unless given.
QJsonObject cuerpoMinimo(qint64 idNegocio, const QString &nombres, const QString &documento, double salario = 1300000)
{
    return {{"id_negocio", idNegocio}, {"nombres", nombres}, {"apellidos", QStringLiteral("Prueba")},
            {"numero_documento", documento}, {"cargo", QStringLiteral("Auxiliar")}, {"salario_base", salario}};
}
}

// crear and enServidor go straight to the API, so setting up and checking records never depend on
// the screen under test.
class TstEmpleadosScreen : public SuitePantallas {
    Q_OBJECT

    qint64 crear(const NegocioPrueba &n, const QJsonObject &b)
    {
        const RespuestaHttp r = http_->post(QStringLiteral("/api/empleados/"), b, n.access);
        // A refused creation logs its status and body and returns 0, since the answer then has no
        // id_empleado; callers check the id.
        if (r.status != 201)
            qWarning() << "employee refused" << r.status << r.cuerpo;
        return r.json.value(QStringLiteral("id_empleado")).toInteger();
    }

    QJsonObject enServidor(const NegocioPrueba &n, const QString &documento)
    {
        // Searches by document on page 1 of 20 and returns the first match or an empty object; the
        // cases use documents of their own business so the first match is the one meant.
        const RespuestaHttp r = http_->get(QStringLiteral("/api/empleados/%1?page=1&limit=20&search=%2").arg(n.idNegocio).arg(documento), n.access);
        const QJsonArray a = r.json.value(QStringLiteral("empleados")).toArray();
        return a.isEmpty() ? QJsonObject() : a.first().toObject();
    }

private slots:
    // Starts the server for the empleados suite; on failure fallo_ holds the reason and QtTest
    // runs none of the cases.
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("empleados")), qPrintable(fallo_)); }

    // Before every case the client is pointed at the in-process server.
    void init() { constantes::fijarDireccionServidor(srv_->url()); }

    // ------------------------------------------------------------ rules

    // How the employees' list reads an answer: pages from the server, else from the total by 20
    // (at most 9999); the figures of the answer; parts of the wrong kind make a failed load.
    void lecturaDeLaLista_data()
    {
        // Columns: the pages read, the rows read, the activos figure from stats and whether the
        // load is a failure.
        QTest::addColumn<QJsonObject>("respuesta");
        QTest::addColumn<int>("paginas");
        QTest::addColumn<int>("filas");
        QTest::addColumn<int>("activos");
        QTest::addColumn<bool>("falla");
        const QJsonArray dos = {QJsonObject{{"id_empleado", 1}}, QJsonObject{{"id_empleado", 2}}};
        // Without total_pages the count is the total divided by 20 rounded up, at least 1: 0 gives
        // 1, 20 gives 1, 21 gives 2, 45 gives 3, and 200000 stops at 9999.
        QTest::newRow("0 sin total_pages") << QJsonObject{{"empleados", QJsonArray()}, {"total", 0}} << 1 << 0 << 0 << false;
        QTest::newRow("20") << QJsonObject{{"empleados", dos}, {"total", 20}} << 1 << 2 << 0 << false;
        QTest::newRow("21") << QJsonObject{{"empleados", dos}, {"total", 21}} << 2 << 2 << 0 << false;
        QTest::newRow("45") << QJsonObject{{"empleados", dos}, {"total", 45}} << 3 << 2 << 0 << false;
        QTest::newRow("enorme") << QJsonObject{{"empleados", dos}, {"total", 200000}} << 9999 << 2 << 0 << false;
        // A total_pages in the answer is taken as given, even 0.
        QTest::newRow("total_pages 0 se respeta") << QJsonObject{{"empleados", dos}, {"total", 2}, {"total_pages", 0}} << 0 << 2 << 0 << false;
        QTest::newRow("stats nuevas") << QJsonObject{{"empleados", dos}, {"total", 2}, {"stats", QJsonObject{{"activos", 3}}}} << 1 << 2 << 3 << false;
        // An object where the empleados array should be makes the page an error with no rows and 0
        // pages.
        QTest::newRow("tipos malos") << QJsonObject{{"empleados", QJsonObject()}, {"total", 2}} << 0 << 0 << 0 << true;
    }
    void lecturaDeLaLista()
    {
        QFETCH(QJsonObject, respuesta);
        QFETCH(int, paginas);
        QFETCH(int, filas);
        QFETCH(int, activos);
        QFETCH(bool, falla);
        // The answer is built by hand as a 200 JSON reply, so the reading rule runs without a
        // request.
        RespuestaApi r;
        r.status = 200;
        r.contentType = "application/json";
        r.cuerpo = QJsonDocument(respuesta).toJson();
        const PaginaLista p = PaginaLista::desde(r, EmpleadoService::reglaLista());
        QCOMPARE(p.error, falla);
        QCOMPARE(p.totalPages, paginas);
        QCOMPARE(int(p.items.size()), filas);
        QCOMPARE(p.stats.value("activos").toInt(), activos);
    }

    void consulta()
    {
        ConsultaLista c = EmpleadoService::consulta();
        QCOMPARE(EmpleadoService::rutaLista(4, c), QStringLiteral("/api/empleados/4?page=1&limit=20&search=&sort_by=NOMBRE&order=asc&estado=TODOS"));
        c = EmpleadoService::consulta(200);
        c.pagina = 2;
        c.busqueda = QStringLiteral("ana maría");
        // Setting the estado filter to an empty string drops the parameter from the path, and the
        // search is percent-encoded as UTF-8, í becoming %C3%AD.
        c.setFiltro(QStringLiteral("estado"), QString());
        QCOMPARE(EmpleadoService::rutaLista(4, c), QStringLiteral("/api/empleados/4?page=2&limit=200&search=ana%20mar%C3%ADa&sort_by=NOMBRE&order=asc"));
        c = EmpleadoService::consulta(1000);
        // A search of blanks is kept and encoded, not trimmed; ascendente false gives order=desc.
        c.busqueda = QStringLiteral("  ");
        c.ascendente = false;
        c.setFiltro(QStringLiteral("estado"), QStringLiteral("ACTIVOS"));
        QCOMPARE(EmpleadoService::rutaLista(4, c),
                 QStringLiteral("/api/empleados/4?page=1&limit=1000&search=%20%20&sort_by=NOMBRE&order=desc&estado=ACTIVOS"));
    }

    void formatos()
    {
        // Dates go out as local midnight with milliseconds and no zone; a bare date or that full
        // text reads back, while other text or a null value gives an invalid date.
        QCOMPARE(EmpleadoModal::textoFecha(QDate(1990, 5, 4)), QStringLiteral("1990-05-04T00:00:00.000"));
        QCOMPARE(EmpleadoModal::leerFecha(QStringLiteral("1990-05-04")), QDate(1990, 5, 4));
        QCOMPARE(EmpleadoModal::leerFecha(QStringLiteral("1990-05-04T00:00:00.000")), QDate(1990, 5, 4));
        QVERIFY(!EmpleadoModal::leerFecha(QStringLiteral("ayer")).isValid());
        QVERIFY(!EmpleadoModal::leerFecha(QJsonValue()).isValid());
    }

    // ------------------------------------------------------------ screens

    // "Nuevo empleado": the defaults, the warning for missing names, the typed salary, the
    // department clearing the municipality, the transport allowance's three states; then the row.
    void registrarEmpleado()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        Pantalla s(n);
        QVERIFY(s.cargada());
        QTRY_COMPARE(s.kpi(QStringLiteral("kpiTotalEmpleados")), QStringLiteral("1"));   // the administrator's own record
        QCOMPARE(s.kpi(QStringLiteral("kpiNuevosMes")), QStringLiteral("+1"));
        captura(&*s.ventana, QStringLiteral("empleados_lista_inicial.png"));

        pulsar(s.p->findChild<AppButton *>(QStringLiteral("nuevoEmpleado")));
        QTRY_VERIFY(s.form());
        EmpleadoModal *f = s.form();
        QCOMPARE(s.modal()->titulo(), QStringLiteral("Nuevo empleado"));
        // The new form's defaults: salary 0 and the first choice in each dropdown below, with the
        // document field editable.
        QCOMPARE(f->findChild<AppTextField *>(QStringLiteral("salario_base"))->text(), QStringLiteral("0"));
        QCOMPARE(f->findChild<AppDropdownField *>(QStringLiteral("tipo_documento"))->textoMostrado(), QStringLiteral("C.C."));
        QCOMPARE(f->findChild<AppDropdownField *>(QStringLiteral("genero"))->textoMostrado(), QStringLiteral("Otro"));
        QCOMPARE(f->findChild<AppDropdownField *>(QStringLiteral("tipo_contrato"))->textoMostrado(), QStringLiteral("Indefinido"));
        QCOMPARE(f->findChild<AppDropdownField *>(QStringLiteral("estado_laboral"))->textoMostrado(), QStringLiteral("Activo"));
        QCOMPARE(f->findChild<AppDropdownField *>(QStringLiteral("tipo_cuenta"))->textoMostrado(), QStringLiteral("Ahorros"));
        QVERIFY(f->findChild<AppTextField *>(QStringLiteral("numero_documento"))->isEnabled());
        QVERIFY(!f->findChild<AppDropdownField *>(QStringLiteral("id_sede")));   // one branch
        // A new record's body has no id, and with one branch neither the branch nor the
        // supernumerary flag is sent.
        QVERIFY(!f->cuerpo().contains(QStringLiteral("id_empleado")));
        QVERIFY(!f->cuerpo().contains(QStringLiteral("id_sede")));
        QVERIFY(!f->cuerpo().contains(QStringLiteral("es_supernumerario")));
        // All six employer contribution flags start true.
        for (const char *k : {"aporta_salud_empleador", "aporta_pension_empleador", "aporta_arl", "aporta_caja", "aporta_sena", "aporta_icbf"})
            QCOMPARE(f->cuerpo().value(QLatin1String(k)), QJsonValue(true));

        // Names made only of blanks: the warning, nothing sent.
        escribir(f, QStringLiteral("nombres"), QStringLiteral("   "));
        escribir(f, QStringLiteral("apellidos"), QStringLiteral("Rincón"));
        escribir(f, QStringLiteral("numero_documento"), QStringLiteral("80123456"));
        pulsar(botonTexto(s.modal(), QStringLiteral("Registrar")));
        // Names made of blanks count as missing; the warning leaves the dialog open with nothing
        // sent.
        QTRY_VERIFY(hayToast(QStringLiteral("Nombres, apellidos y documento son obligatorios"), OrvaneToast::Variante::warning));
        QVERIFY(s.form());

        escribir(f, QStringLiteral("nombres"), QStringLiteral("Julián Andrés"));
        escribir(f, QStringLiteral("cargo"), QStringLiteral("Bodeguero"));
        escribir(f, QStringLiteral("salario_base"), QStringLiteral("2600000"));
        // The salary box formats as it is typed, dots for thousands, while the body holds the
        // number 2600000.
        QCOMPARE(f->findChild<AppTextField *>(QStringLiteral("salario_base"))->text(), QStringLiteral("2.600.000"));
        // Department, municipality, then another department clears the municipality.
        QVERIFY(elegirEnMenu(f->findChild<DepartamentoDropdown *>()->abrir(), QStringLiteral("Bogotá D.C.")));
        QVERIFY(elegirEnMenu(f->findChild<MunicipioDropdown *>()->abrir(), QStringLiteral("Bogotá D.C.")));
        QCOMPARE(f->cuerpo().value("ciudad").toString(), QStringLiteral("Bogotá D.C."));
        // Choosing another department sets ciudad to null, so the municipality must be chosen
        // again from the new list.
        QVERIFY(elegirEnMenu(f->findChild<DepartamentoDropdown *>()->abrir(), QStringLiteral("Atlántico")));
        QCOMPARE(f->cuerpo().value("departamento").toString(), QStringLiteral("Atlántico"));
        QCOMPARE(f->cuerpo().value("ciudad"), QJsonValue(QJsonValue::Null));
        ListaOpciones *municipios = f->findChild<MunicipioDropdown *>()->abrir();
        QVERIFY(municipios && !municipios->textosVisibles().isEmpty());
        // Whichever municipality comes first is taken; the server check only asks that ciudad is
        // not empty.
        const QString municipio = municipios->textosVisibles().first();
        QVERIFY(elegirEnMenu(municipios, municipio));
        QVERIFY(elegirEnMenu(f->findChild<AppDropdownField *>(QStringLiteral("tipo_contrato"))->abrir(), QStringLiteral("Término fijo")));
        // Transport allowance: automatic -> never -> always.
        auto *aux = f->findChild<QCheckBox *>(QStringLiteral("aplica_auxilio_transporte"));
        // The allowance checkbox goes through three states: null when not set, then false, then
        // true.
        QCOMPARE(f->cuerpo().value("aplica_auxilio_transporte"), QJsonValue(QJsonValue::Null));
        pulsar(aux);
        QCOMPARE(f->cuerpo().value("aplica_auxilio_transporte"), QJsonValue(false));
        pulsar(aux);
        QCOMPARE(f->cuerpo().value("aplica_auxilio_transporte"), QJsonValue(true));
        pulsar(f->findChild<AppSwitch *>(QStringLiteral("aporta_sena")));
        QCOMPARE(f->cuerpo().value("aporta_sena"), QJsonValue(false));
        // The birth date through the picker.
        auto *nac = f->findChild<form_fields::AppDateField *>(QStringLiteral("fecha_nacimiento"));
        QVERIFY(nac->abrir());
        // Opening the picker shows it works; its popup is closed and the date is set by emitting
        // changed, without clicking the calendar.
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        emit nac->changed(QDate(1991, 7, 20));
        QCOMPARE(f->cuerpo().value("fecha_nacimiento").toString(), QStringLiteral("1991-07-20T00:00:00.000"));
        const QJsonObject body = f->cuerpo();
        QCOMPARE(body.value("salario_base").toDouble(), 2600000.0);
        // The full new-employee body has exactly 31 keys, so adding or removing a field changes
        // this count.
        QCOMPARE(body.keys().size(), 31);
        captura(&*s.ventana, QStringLiteral("empleados_formulario_nuevo.png"));
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();

        pulsar(botonTexto(s.modal(), QStringLiteral("Registrar")));
        // Registering closes the dialog and reloads the list, now 2 with the administrator.
        QTRY_VERIFY(!s.modal());
        QVERIFY(hayToast(QStringLiteral("Empleado registrado"), OrvaneToast::Variante::success));
        QTRY_COMPARE(s.estado().total, 2);
        QTRY_COMPARE(s.kpi(QStringLiteral("kpiTotalEmpleados")), QStringLiteral("2"));
        const QJsonObject guardado = enServidor(n, QStringLiteral("80123456"));
        // The server joins names and surnames into nombre_completo, stores Término fijo as fijo
        // and returns the birth date as a bare date.
        QCOMPARE(guardado.value("nombre_completo").toString(), QStringLiteral("Julián Andrés Rincón"));
        QCOMPARE(guardado.value("departamento").toString(), QStringLiteral("Atlántico"));
        QVERIFY(!guardado.value("ciudad").toString().isEmpty());
        QCOMPARE(guardado.value("tipo_contrato").toString(), QStringLiteral("fijo"));
        QCOMPARE(guardado.value("salario_base").toDouble(), 2600000.0);
        QCOMPARE(guardado.value("aplica_auxilio_transporte"), QJsonValue(true));
        QCOMPARE(guardado.value("aporta_sena"), QJsonValue(false));
        QCOMPARE(guardado.value("fecha_nacimiento").toString(), QStringLiteral("1991-07-20"));
        const qint64 id = guardado.value("id_empleado").toInteger();
        QTRY_VERIFY(s.fila(id));
        // The row shows the name upper-cased and the salary as $ with dots for thousands.
        QVERIFY(s.fila(id).textos().contains(QStringLiteral("JULIÁN ANDRÉS RINCÓN")));
        QVERIFY(s.fila(id).textos().contains(QStringLiteral("$ 2.600.000")));
        captura(&*s.ventana, QStringLiteral("empleados_lista_con_nuevo.png"));

        // A second one with the same document: the server's text, the dialog keeps the values.
        pulsar(s.p->findChild<AppButton *>(QStringLiteral("nuevoEmpleado")));
        QTRY_VERIFY(s.form());
        escribir(s.form(), QStringLiteral("nombres"), QStringLiteral("Otra"));
        escribir(s.form(), QStringLiteral("apellidos"), QStringLiteral("Persona"));
        escribir(s.form(), QStringLiteral("numero_documento"), QStringLiteral("80123456"));
        pulsar(botonTexto(s.modal(), QStringLiteral("Registrar")));
        // The server's text is shown in the error toast and the typed values stay, so the document
        // can be changed and sent again.
        QTRY_VERIFY(hayToast(QStringLiteral("Ya existe un empleado con el documento 80123456"), OrvaneToast::Variante::error));
        QVERIFY(s.form());
        QCOMPARE(s.form()->findChild<AppTextField *>(QStringLiteral("nombres"))->text(), QStringLiteral("Otra"));
    }

    // Editing: the document is fixed and the body ends with the record's id.
    void editarEmpleado()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        // A salary with cents, 1300000.75, shows whether editing rounds or drops them.
        const qint64 id = crear(n, cuerpoMinimo(n.idNegocio, QStringLiteral("Marta"), QStringLiteral("555001"), 1300000.75));
        Pantalla s(n);
        QVERIFY(s.cargada());
        QTRY_VERIFY(s.fila(id));
        QCOMPARE(s.accion(id, QStringLiteral("editar")).toolTip(), QStringLiteral("Editar"));
        s.accion(id, QStringLiteral("editar")).pulsar();
        QTRY_VERIFY(s.form());
        EmpleadoModal *f = s.form();
        QCOMPARE(s.modal()->titulo(), QStringLiteral("Editar empleado"));
        QVERIFY(!f->findChild<AppTextField *>(QStringLiteral("numero_documento"))->isEnabled());
        // The stored salary exactly, cents included: the box sends what it shows.
        QCOMPARE(f->findChild<AppTextField *>(QStringLiteral("salario_base"))->text(), QStringLiteral("1.300.000,75"));
        // The edit body holds the edited record's id_empleado.
        QCOMPARE(f->cuerpo().value("id_empleado").toInteger(), id);
        escribir(f, QStringLiteral("cargo"), QStringLiteral("Supervisora"));
        pulsar(botonTexto(s.modal(), QStringLiteral("Guardar")));
        QTRY_VERIFY(!s.modal());
        QVERIFY(hayToast(QStringLiteral("Empleado actualizado"), OrvaneToast::Variante::success));
        QTRY_COMPARE(enServidor(n, QStringLiteral("555001")).value("cargo").toString(), QStringLiteral("Supervisora"));
        // The salary, not touched in the dialog, is saved back with its cents.
        QCOMPARE(enServidor(n, QStringLiteral("555001")).value("salario_base").toDouble(), 1300000.75);
    }

    // Search (debounced), the status filter, sorting and paging.
    void buscarFiltrarOrdenarPaginar()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        // 22 employees plus the administrator make 23, two pages of 20; number 3 is retired and
        // the only Mensajero, so the search and the filter each find one. Zero-padded names sort
        // Persona00 first, and salaries rise by 1000 with the index.
        for (int i = 0; i < 22; ++i) {
            QJsonObject b = cuerpoMinimo(n.idNegocio, QStringLiteral("Persona%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("D%1").arg(i),
                                         1000000 + i * 1000);
            if (i == 3) {
                b.insert("estado_laboral", QStringLiteral("retirado"));
                b.insert("cargo", QStringLiteral("Mensajero"));
            }
            QVERIFY(crear(n, b) > 0);
        }
        Pantalla s(n);
        QVERIFY(s.cargada());
        QTRY_COMPARE(s.estado().total, 23);
        QCOMPARE(s.estado().filas.size(), 20);
        QCOMPARE(s.estado().totalPaginas, 2);
        // 22 active: the retired employee is left out and the administrator counts.
        QCOMPARE(s.kpi(QStringLiteral("kpiActivos")), QStringLiteral("22"));

        auto *pag = s.p->findChild<AppPaginator *>(QStringLiteral("paginadorEmpleados"));
        QVERIFY(pag && pag->isVisible());
        // The page change is emitted on the paginator; page 2 holds the last 3.
        emit pag->pageChanged(2);
        QTRY_COMPARE(s.estado().pagina, 2);
        QTRY_COMPARE(s.estado().filas.size(), 3);

        // Sorting returns to page 1: NOMBRE flips, SALARIO ascending.
        QVERIFY(s.cabecera(QStringLiteral("NOMBRE")));
        // NOMBRE is already the sort, so pressing it flips to descending; a new column such as
        // SALARIO starts ascending.
        s.cabecera(QStringLiteral("NOMBRE")).pulsar();
        QVERIFY(!s.estado().consulta.ascendente);
        QTRY_COMPARE(s.estado().pagina, 1);
        s.cabecera(QStringLiteral("SALARIO")).pulsar();
        QCOMPARE(s.estado().consulta.ordenarPor, QStringLiteral("SALARIO"));
        QVERIFY(s.estado().consulta.ascendente);
        // Lowest salary first puts Persona00, at 1000000, on top; only nine characters are
        // compared since the full name adds the surname.
        QTRY_VERIFY(!s.estado().cargando && !s.estado().filas.isEmpty()
                    && lectura::texto(s.estado().filas.first().value("nombre_completo")).left(9) == QStringLiteral("Persona00"));

        auto *buscar = s.p->findChild<AppSearchBar *>(QStringLiteral("buscarEmpleados"));
        // The search fires after a pause, so the count is polled until loading ends.
        teclear(buscar->lineEdit(), QStringLiteral("mensa"));
        QVERIFY(s.cargada());
        QTRY_VERIFY(!s.estado().cargando && s.estado().total == 1);
        QCOMPARE(lectura::texto(s.estado().filas.first().value("cargo")), QStringLiteral("Mensajero"));
        // Clearing the search reloads all 23.
        buscar->limpiar();
        QVERIFY(s.cargada());
        QTRY_COMPARE(s.estado().total, 23);

        // The Inactivos choice becomes the INACTIVOS filter; the one retired employee is found and
        // shows as a dimmed row.
        QVERIFY(elegirEnMenu(s.p->findChild<AppFilterDropdown *>(QStringLiteral("filtroEstado"))->abrir(), QStringLiteral("Inactivos")));
        QCOMPARE(s.estado().consulta.filtro(QStringLiteral("estado")), QStringLiteral("INACTIVOS"));
        QTRY_VERIFY(!s.estado().cargando && s.estado().total == 1);
        const qint64 id = lectura::entero(s.estado().filas.first().value("id_empleado")).value_or(0);
        QTRY_VERIFY(s.fila(id));
        QVERIFY(s.fila(id).atenuada());
        captura(&*s.ventana, QStringLiteral("empleados_filtro_inactivos.png"));

        // Nothing found: the empty state.
        teclear(buscar->lineEdit(), QStringLiteral("zzzz"));
        QVERIFY(s.cargada());
        QTRY_VERIFY(visible<AppEmptyState>(s.p));
    }

    // Deactivating an employee that has an account, then reactivating it through the form.
    void desactivarYReactivar()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        const qint64 libre = crear(n, cuerpoMinimo(n.idNegocio, QStringLiteral("Libre"), QStringLiteral("900001")));
        Pantalla s(n);
        QVERIFY(s.cargada());
        QTRY_VERIFY(s.fila(libre));
        // "Crear acceso" opens the account dialog linked to the employee.
        QCOMPARE(s.accion(libre, QStringLiteral("crearAcceso")).toolTip(), QStringLiteral("Crear acceso"));
        s.accion(libre, QStringLiteral("crearAcceso")).pulsar();
        QTRY_VERIFY(s.modal() && qobject_cast<UsuarioModal *>(s.modal()->cuerpo()));
        auto *um = qobject_cast<UsuarioModal *>(s.modal()->cuerpo());
        QCOMPARE(um->empleadoVinculado().value_or(0), libre);
        escribir(um, QStringLiteral("username"), QStringLiteral("libre.") + sufijo());
        escribir(um, QStringLiteral("password"), QStringLiteral("Clave-libre-91"));
        pulsar(botonTexto(s.modal(), QStringLiteral("Crear cuenta")));
        QTRY_VERIFY(!s.modal());
        // Waits until both the row's acceso text and the server's tiene_acceso report the new
        // account.
        QTRY_VERIFY(s.fila(libre) && s.fila(libre).texto(QStringLiteral("acceso")) == QStringLiteral("Con acceso")
                    && lectura::esVerdadero(enServidor(n, QStringLiteral("900001")).value("tiene_acceso")));
        // With the account made, the action stays in the row but disabled, and its tooltip says
        // the account exists.
        QTRY_COMPARE(s.accion(libre, QStringLiteral("crearAcceso")).toolTip(), QStringLiteral("Ya tiene cuenta"));
        QVERIFY(!s.accion(libre, QStringLiteral("crearAcceso")).habilitada());

        // With an account it is deactivated.
        QCOMPARE(s.accion(libre, QStringLiteral("eliminarOReactivar")).toolTip(), QStringLiteral("Eliminar"));
        // For an employee with an account the delete action deactivates: the dialog is titled
        // Desactivar empleado.
        s.accion(libre, QStringLiteral("eliminarOReactivar")).pulsar();
        QTRY_VERIFY(s.modal());
        QCOMPARE(s.modal()->titulo(), QStringLiteral("Desactivar empleado"));
        captura(&*s.ventana, QStringLiteral("empleados_desactivar.png"));
        pulsar(botonTexto(s.modal(), QStringLiteral("Desactivar")));
        QTRY_VERIFY(!s.modal());
        QTRY_COMPARE(enServidor(n, QStringLiteral("900001")).value("activo"), QJsonValue(false));
        // Deactivated, the row is dimmed, the action becomes Reactivar and account creation stays
        // disabled.
        QTRY_VERIFY(s.fila(libre) && s.fila(libre).atenuada());
        QCOMPARE(s.accion(libre, QStringLiteral("eliminarOReactivar")).toolTip(), QStringLiteral("Reactivar"));
        QVERIFY(!s.accion(libre, QStringLiteral("crearAcceso")).habilitada());

        // Someone else changes the inactive employee after the row was painted.
        QJsonObject cambio = enServidor(n, QStringLiteral("900001"));
        cambio.insert("cargo", QStringLiteral("Bodeguero"));
        const RespuestaHttp rc = http_->post(QStringLiteral("/api/empleados/"), cambio, n.access);
        QVERIFY2(rc.status == 200 || rc.status == 201, rc.cuerpo.constData());

        // "Reactivar" reloads the list once and opens the form with the employee as it is now;
        // "Cancelar" in the form: still inactive.
        RegistroPeticiones registro;
        const QString listar = QStringLiteral("GET /api/empleados/%1").arg(n.idNegocio);
        s.accion(libre, QStringLiteral("eliminarOReactivar")).pulsar();
        QTRY_VERIFY(s.modal());
        QCOMPARE(s.modal()->titulo(), QStringLiteral("Reactivar empleado"));
        pulsar(botonTexto(s.modal(), QStringLiteral("Reactivar")));
        QTRY_VERIFY(s.form());
        // The manager reports a finished request after its reader has it: wait for the record.
        QTRY_COMPARE(registro.contar(listar), 1);
        // The form holds estado_laboral activo and the cargo changed on the server, so it shows
        // the record as it is now, not the row as painted.
        QCOMPARE(s.form()->cuerpo().value("estado_laboral").toString(), QStringLiteral("activo"));
        QCOMPARE(s.form()->cuerpo().value("cargo").toString(), QStringLiteral("Bodeguero"));
        pulsar(botonTexto(s.modal(), QStringLiteral("Cancelar")));
        QTRY_VERIFY(!s.modal());
        // Cancel sends nothing: the employee is still inactive and there was no second list read.
        QCOMPARE(enServidor(n, QStringLiteral("900001")).value("activo"), QJsonValue(false));
        QCOMPARE(registro.contar(listar), 1);

        // "Reactivar" and "Guardar": active again.
        QTRY_VERIFY(s.accion(libre, QStringLiteral("eliminarOReactivar")));
        s.accion(libre, QStringLiteral("eliminarOReactivar")).pulsar();
        QTRY_VERIFY(s.modal());
        pulsar(botonTexto(s.modal(), QStringLiteral("Reactivar")));
        QTRY_VERIFY(s.form());
        pulsar(botonTexto(s.modal(), QStringLiteral("Guardar")));
        QTRY_VERIFY(!s.modal());
        QTRY_COMPARE(enServidor(n, QStringLiteral("900001")).value("activo"), QJsonValue(true));
        QTRY_VERIFY(s.fila(libre) && !s.fila(libre).atenuada());

        // Without an account: deleted.
        const qint64 otro = crear(n, cuerpoMinimo(n.idNegocio, QStringLiteral("Borrable"), QStringLiteral("900002")));
        // The list is reloaded by hand because the record was made through the API, out of the
        // screen's sight.
        EmpleadosScreen::listaEn(*s.ambito).recargar();
        QTRY_VERIFY(s.fila(otro));
        s.accion(otro, QStringLiteral("eliminarOReactivar")).pulsar();
        QTRY_VERIFY(s.modal());
        QCOMPARE(s.modal()->titulo(), QStringLiteral("Eliminar empleado"));
        pulsar(botonTexto(s.modal(), QStringLiteral("Eliminar")));
        QTRY_VERIFY(!s.modal());
        QTRY_VERIFY(!s.fila(otro));
        QVERIFY(enServidor(n, QStringLiteral("900002")).isEmpty());
    }

    // A business with several branches: the branch fields, `id_sede` null when none is chosen,
    // a stored branch outside the active ones sent back unchanged; a date that came with a zone
    // goes back as the same instant in UTC.
    void variasSedes()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        // A second branch makes the business multi-branch, which adds the branch field and the
        // supernumerary switch to the form.
        const RespuestaHttp sede = http_->post(QStringLiteral("/api/sedes/"), {{"id_negocio", n.idNegocio}, {"nombre", QStringLiteral("Sede Norte")}},
                                               n.access);
        QVERIFY2(sede.status == 201, sede.cuerpo.constData());
        const qint64 idNorte = sede.json.value("id_sede").toInteger();
        Pantalla s(n);
        QVERIFY(s.cargada());
        // The branch provider is loaded so the form opened next sees both branches.
        esperar(s.ambito->de<SedeNotifier>().cargar(n.idNegocio));
        QVERIFY(esMultisede(s.ambito->de<SedeNotifier>().state()));

        pulsar(s.p->findChild<AppButton *>(QStringLiteral("nuevoEmpleado")));
        QTRY_VERIFY(s.form());
        EmpleadoModal *f = s.form();
        auto *campoSede = f->findChild<AppDropdownField *>(QStringLiteral("id_sede"));
        QVERIFY(campoSede);
        QCOMPARE(campoSede->textoMostrado(), QStringLiteral("Sin asignar (sede principal)"));
        // With no branch chosen id_sede goes out null, shown as the main branch.
        QCOMPARE(f->cuerpo().value("id_sede"), QJsonValue(QJsonValue::Null));
        QCOMPARE(f->cuerpo().value("es_supernumerario"), QJsonValue(false));
        QVERIFY(elegirEnMenu(campoSede->abrir(), QStringLiteral("Sede Norte")));
        QCOMPARE(f->cuerpo().value("id_sede").toInteger(), idNorte);
        pulsar(f->findChild<AppSwitch *>(QStringLiteral("es_supernumerario")));
        QCOMPARE(f->cuerpo().value("es_supernumerario"), QJsonValue(true));
        escribir(f, QStringLiteral("nombres"), QStringLiteral("Sara"));
        escribir(f, QStringLiteral("apellidos"), QStringLiteral("Norte"));
        escribir(f, QStringLiteral("numero_documento"), QStringLiteral("880001"));
        pulsar(botonTexto(s.modal(), QStringLiteral("Registrar")));
        QTRY_VERIFY(!s.modal());
        QTRY_COMPARE(enServidor(n, QStringLiteral("880001")).value("id_sede").toInteger(), idNorte);
        QCOMPARE(enServidor(n, QStringLiteral("880001")).value("es_supernumerario"), QJsonValue(true));
        // Lets pending events run before the next form is opened directly.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();

        // A record with branch 999, not among the active ones, a birth date with a zone and a
        // salary with cents.
        const QJsonObject ajeno{{"id_empleado", 77}, {"nombres", "X"}, {"apellidos", "Y"}, {"numero_documento", "1"}, {"id_sede", 999},
                                {"fecha_nacimiento", QStringLiteral("1990-05-04T05:00:00.000Z")}, {"salario_base", 1500000.9}};
        // The form is opened directly with that record, not through the list.
        EmpleadoModal::show(s.p, ajeno, {}, *s.ambito);
        QTRY_VERIFY(s.form());
        f = s.form();
        // An unknown branch shows the placeholder, yet the body sends 999 back unchanged.
        QVERIFY(f->findChild<AppDropdownField *>(QStringLiteral("id_sede"))->muestraPlaceholder());
        QCOMPARE(f->findChild<AppDropdownField *>(QStringLiteral("id_sede"))->textoMostrado(), QStringLiteral("Selecciona..."));
        QCOMPARE(f->cuerpo().value("id_sede").toInteger(), 999);
        // The date already ends in Z, so the same instant in UTC is the same text.
        QCOMPARE(f->cuerpo().value("fecha_nacimiento").toString(), QStringLiteral("1990-05-04T05:00:00.000Z"));
        QCOMPARE(f->cuerpo().value("salario_base").toDouble(), 1500000.9);
        QCOMPARE(f->cuerpo().value("id_empleado").toInteger(), 77);
        captura(&*s.ventana, QStringLiteral("empleados_formulario_sedes.png"));
        // Every scroll area is moved to its end for a second shot of the lower part of the form.
        for (QScrollArea *a : s.modal()->findChildren<QScrollArea *>())
            a->verticalScrollBar()->setValue(a->verticalScrollBar()->maximum());
        captura(&*s.ventana, QStringLiteral("empleados_formulario_parafiscales.png"));
    }

    // Rights the role lacks hide or disable the actions.
    void derechos()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        const qint64 id = crear(n, cuerpoMinimo(n.idNegocio, QStringLiteral("Visto"), QStringLiteral("700001")));
        // A second user whose role grants only ver on EMPLEADOS, signed in with its own token.
        const NegocioPrueba lector = crearUsuarioConRol(*srv_, *http_, n, QStringLiteral("lector") + sufijo(), QStringLiteral("Lector"),
                                                        permisos({{"EMPLEADOS", {"ver"}}}));
        QVERIFY(!lector.access.isEmpty());
        Pantalla s(lector);
        QVERIFY(s.cargada());
        QTRY_VERIFY(s.fila(id));
        // Without the create right the new button is hidden; each row action stays but is disabled
        // with Sin permiso as tooltip.
        QVERIFY(!s.p->findChild<AppButton *>(QStringLiteral("nuevoEmpleado"))->isVisible());
        for (const QString &b : {QStringLiteral("editar"), QStringLiteral("crearAcceso"), QStringLiteral("eliminarOReactivar")}) {
            QVERIFY2(!s.accion(id, b).habilitada(), qPrintable(b));
            QCOMPARE(s.accion(id, b).toolTip(), QStringLiteral("Sin permiso"));
        }
        // Pressing a disabled action opens no dialog.
        s.accion(id, QStringLiteral("editar")).pulsar();
        QVERIFY(!s.modal());
        captura(&*s.ventana, QStringLiteral("empleados_sin_permisos.png"));
    }
};

// QTEST_MAIN gives the main that runs each private slot in order; the moc include is needed for
// the Q_OBJECT class in this .cpp.
QTEST_MAIN(TstEmpleadosScreen)
#include "tst_empleados_screen.moc"
