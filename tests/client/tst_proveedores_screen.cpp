// The suppliers directory and the supplier dialog, driven offscreen with real clicks and typing
// against the stand-in server running in this process: rows, cards, sorting, the state filter,
// the row actions by state, and what the dialog sends (normalised texts, the locked NIT, the
// municipality that follows its department, the required fields).
#include "apoyo_suite.h"

#include "modulos/proveedores.h"
#include "screens/proveedores_screen.h"
#include "utils/constantes.h"
#include "widgets/dialogos/proveedor_modal.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/ubicacion_fields.h"

#include <QLabel>
#include <QSignalSpy>

namespace {
// Wraps the generic screen harness for the suppliers directory; building it fails the test if the
// screen did not finish loading.
struct Pantalla : PantallaPrueba<ProveedoresScreen> {
    explicit Pantalla(const NegocioPrueba &n) : PantallaPrueba(n) { QVERIFY(cargada()); }
    // Reads the list state straight from the holder in the screen's scope, so checks see what was
    // loaded, not what is painted.
    const EstadoLista<QJsonObject> &estado() const { return ProveedoresScreen::listaEn(*ambito).state(); }
    // Table rows are looked up by the name proveedor_<id>.
    FilaTabla fila(qint64 id) const { return PantallaPrueba::fila(QStringLiteral("proveedor_%1").arg(id)); }
    ProveedorModal *dialogo() const { return PantallaPrueba::dialogo<ProveedorModal>(); }
    // Names in the current row order, which is how the sorting checks read the effect of a header
    // click.
    QStringList nombres() const
    {
        QStringList l;
        for (const QJsonObject &o : estado().filas)
            l << o.value(QStringLiteral("nombre_empresa")).toString();
        return l;
    }
};
}

class TstProveedoresScreen : public SuitePantallas {
    Q_OBJECT
    int clave_ = 0;

    // Every test registers a fresh business, so suppliers seeded by one test never show up in
    // another.
    NegocioPrueba negocio() { return registrarNegocio(*http_, QStringLiteral("provscr%1").arg(++clave_)); }

    // Seeds a supplier straight through HTTP, bypassing the screen. Keys in extra are merged into
    // the body and replace base keys of the same name. The id comes from the answer, and is 0 if
    // the answer carries none.
    qint64 sembrar(const NegocioPrueba &n, const QString &nit, const QString &nombre, const QJsonObject &extra = {})
    {
        QJsonObject b{{"id_negocio", n.idNegocio}, {"nit", nit}, {"nombre_empresa", nombre}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            b.insert(it.key(), it.value());
        // Each seed gets its own "sem-" key, so two seeds with equal bodies are not merged as one
        // repeated request.
        const RespuestaHttp r = http_->post(QStringLiteral("/api/proveedores/"), b, n.access, "sem-" + QByteArray::number(++clave_));
        return r.json.value(QStringLiteral("id_proveedor")).toInteger();
    }

    // Reads the stored record from the server's database; a missing record gives an empty object,
    // so later value checks fail instead of crashing.
    QJsonObject enServidor(qint64 id) { return proveedores::ficha(srv_->db(), id).value_or(QJsonObject{}); }

private slots:
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("proveedores_screen")), qPrintable(fallo_)); }
    // Points the client at this run's server before each test.
    void init() { constantes::fijarDireccionServidor(srv_->url()); }
    void cleanupTestCase() { terminar(); }

    // Cards, badges and the actions each state offers; the header sorts and the filter reloads.
    void directorio()
    {
        const NegocioPrueba n = negocio();
        const qint64 activo = sembrar(n, QStringLiteral("800111"), QStringLiteral("Bodega Central"), {{"vendedor_nombre", "Ana"}});
        const qint64 inactivo = sembrar(n, QStringLiteral("800222"), QStringLiteral("Aceites Zona"), {{"activo", false}});
        Pantalla s(n);
        // Both seeded suppliers count as new this month, so the card shows "+ 2".
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), QStringLiteral("2"));
        QCOMPARE(s.kpi(QStringLiteral("kpiNuevos")), QStringLiteral("+ 2"));
        // Names are stored in capitals and listed by name ascending by default.
        QCOMPARE(s.nombres(), (QStringList{"ACEITES ZONA", "BODEGA CENTRAL"}));
        captura(s.ventana.get(), QStringLiteral("proveedores_claro.png"));

        FilaTabla a = s.fila(activo);
        QVERIFY(!a.atenuada());
        QCOMPARE(a.texto(QStringLiteral("estado")), QStringLiteral("Activo"));
        // Column 3 holds the seller's name; the inactive supplier, seeded without one, shows "Sin
        // asesor".
        QCOMPARE(a.texto(3), QStringLiteral("Ana"));
        QVERIFY(a.accion(QStringLiteral("editar")).habilitada());
        QCOMPARE(a.accion(QStringLiteral("eliminar")).toolTip(), QStringLiteral("Eliminar / Inhabilitar"));
        QVERIFY(!a.accion(QStringLiteral("reactivar")));
        FilaTabla i = s.fila(inactivo);
        // An inactive row is dimmed, keeps an Editar button that is disabled, offers reactivation
        // and has no delete action.
        QVERIFY(i.atenuada());
        QCOMPARE(i.texto(QStringLiteral("estado")), QStringLiteral("Inactivo"));
        QCOMPARE(i.texto(3), QStringLiteral("Sin asesor"));
        QVERIFY(!i.accion(QStringLiteral("editar")).habilitada());
        QVERIFY(i.accion(QStringLiteral("reactivar")));
        QVERIFY(!i.accion(QStringLiteral("eliminar")));

        // The current key flips; another starts ascending.
        QVERIFY(s.tras([&] { s.cabecera(QStringLiteral("NOMBRE")).pulsar(); }));
        QCOMPARE(s.estado().consulta.ordenarPor, QStringLiteral("NOMBRE"));
        QVERIFY(!s.estado().consulta.ascendente);
        QCOMPARE(s.nombres(), (QStringList{"BODEGA CENTRAL", "ACEITES ZONA"}));
        // Clicking a different column switches to it and restarts ascending.
        QVERIFY(s.tras([&] { s.cabecera(QStringLiteral("NIT")).pulsar(); }));
        QCOMPARE(s.estado().consulta.ordenarPor, QStringLiteral("NIT"));
        QVERIFY(s.estado().consulta.ascendente);

        auto *filtro = s.p->findChild<AppFilterDropdown *>(QStringLiteral("filtroEstado"));
        // Changing the state filter reloads from page 1 with only the inactive supplier.
        QVERIFY(s.tras([&] { QVERIFY(elegirEnMenu(filtro->abrir(), QStringLiteral("Inactivos"))); }));
        QCOMPARE(s.nombres(), QStringList{"ACEITES ZONA"});
        QCOMPARE(s.estado().pagina, 1);

        // Reactivation, asked first.
        QVERIFY(s.tras([&] {
            s.fila(inactivo).accion(QStringLiteral("reactivar")).pulsar();
            QTRY_VERIFY(s.modal());
            QCOMPARE(s.modal()->titulo(), QStringLiteral("Reactivar proveedor"));
            QCOMPARE(hijo<AppButton>(s.modal(), QStringLiteral("confirmarReactivar"))->text(), QStringLiteral("Activar ahora"));
            pulsar(hijo<AppButton>(s.modal(), QStringLiteral("confirmarReactivar")));
        }));
        // Checked in the database, not in the table, to prove the request reached the server.
        QCOMPARE(enServidor(inactivo).value(QStringLiteral("activo")), QJsonValue(true));
    }

    // What the dialog sends for a new supplier: every text trimmed, the name in capitals, the
    // e-mail in lower case; without NIT or name nothing is sent.
    void nuevoProveedor_data()
    {
        QTest::addColumn<QString>("nit");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("enviado");
        // Padded NIT and name must arrive trimmed, and the name in capitals.
        QTest::newRow("completo") << QStringLiteral(" 900555001-3 ") << QStringLiteral("  distribuidora el sol ") << true;
        // A NIT of blanks is empty after trimming and blocks the save just like a missing name.
        QTest::newRow("NIT en blanco") << QStringLiteral("   ") << QStringLiteral("Otro") << false;
        QTest::newRow("sin nombre") << QStringLiteral("900555002") << QString() << false;
    }
    void nuevoProveedor()
    {
        QFETCH(QString, nit);
        QFETCH(QString, nombre);
        QFETCH(bool, enviado);
        const NegocioPrueba n = negocio();
        Pantalla s(n);
        pulsar(hijo<AppButton>(s.p, QStringLiteral("nuevoProveedor")));
        QTRY_VERIFY(s.dialogo());
        ProveedorModal *m = s.dialogo();
        // A new supplier starts as a legal person who must issue invoices.
        QCOMPARE(m->tipoPersona(), QStringLiteral("juridica"));
        QVERIFY(m->obligadoFacturar());
        escribir(m, QStringLiteral("nit"), nit);
        escribir(m, QStringLiteral("nombreEmpresa"), nombre);
        // Mixed case and padding here must be stored as a lower-case, trimmed e-mail.
        escribir(m, QStringLiteral("vendedorEmail"), QStringLiteral("  Pedidos@Sol.CO "));
        escribir(m, QStringLiteral("vendedorNombre"), QStringLiteral(" Luis "));
        if (enviado)
            captura(s.ventana.get(), QStringLiteral("proveedor_nuevo.png"));
        // Records every request made from here on, so the test can tell whether the dialog posted.
        RegistroPeticiones red;
        pulsar(s.modal()->findChild<AppButton *>(QStringLiteral("guardarProveedor")));
        // On failed validation a warning toast appears, the dialog stays open and no POST is made.
        if (!enviado) {
            QTRY_VERIFY(hayToast(QStringLiteral("NIT y razón social son obligatorios"), OrvaneToast::Variante::warning));
            QVERIFY(s.dialogo());
            QCOMPARE(red.contar(QStringLiteral("POST /api/proveedores/")), 0);
            return;
        }
        QTRY_VERIFY(!s.dialogo());
        // After saving, the dialog closes and the list reloads with the new supplier; QTRY waits
        // for both steps.
        QTRY_COMPARE(s.nombres(), QStringList{"DISTRIBUIDORA EL SOL"});
        const qint64 id = s.estado().filas.first().value(QStringLiteral("id_proveedor")).toInteger();
        const QJsonObject f = enServidor(id);
        QCOMPARE(f.value(QStringLiteral("nit")).toString(), QStringLiteral("900555001-3"));
        QCOMPARE(f.value(QStringLiteral("vendedor_email")).toString(), QStringLiteral("pedidos@sol.co"));
        QCOMPARE(f.value(QStringLiteral("vendedor_nombre")).toString(), QStringLiteral("Luis"));
        // Exactly one POST, with an "fe-" key, so one click never creates the supplier twice.
        QCOMPARE(red.claves(QStringLiteral("POST /api/proveedores/")).size(), 1);
        QVERIFY(red.claves(QStringLiteral("POST /api/proveedores/")).first().startsWith(QStringLiteral("fe-")));
    }

    // Editing: the NIT is locked and sent unchanged with the id; another department drops the
    // municipality; the switch of electronic invoicing explains itself.
    void editar()
    {
        const NegocioPrueba n = negocio();
        const qint64 id = sembrar(n, QStringLiteral("811000"), QStringLiteral("Ferretería"),
                                  {{"departamento_empresa", "Antioquia"}, {"ciudad_empresa", "Envigado"}});
        Pantalla s(n);
        s.fila(id).accion(QStringLiteral("editar")).pulsar();
        QTRY_VERIFY(s.dialogo());
        ProveedorModal *m = s.dialogo();
        // When editing, the NIT field is disabled and its value is still sent unchanged.
        QVERIFY(!hijo<AppTextField>(m, QStringLiteral("nit"))->isEnabled());
        QCOMPARE(m->cuerpo().value(QStringLiteral("ciudad_empresa")).toString(), QStringLiteral("Envigado"));
        // A natural person's supplier has a document number and a full name, not a NIT and a business name.
        QCOMPARE(hijo<AppTextField>(m, QStringLiteral("nit"))->label(), QStringLiteral("NIT"));
        auto *tipo = hijo<AppSegmented>(m, QStringLiteral("tipoPersona"));
        // Clicks the centre of the second segment, which switches the dialog to natural person and
        // relabels the two fields.
        QTest::mouseClick(tipo, Qt::LeftButton, {}, tipo->rectSegmento(1).center().toPoint());
        QCOMPARE(m->tipoPersona(), QStringLiteral("natural"));
        QCOMPARE(hijo<AppTextField>(m, QStringLiteral("nit"))->label(), QString::fromUtf8("NÚMERO DE DOCUMENTO (CC / CE / NIT)"));
        QCOMPARE(hijo<AppTextField>(m, QStringLiteral("nombreEmpresa"))->label(), QStringLiteral("NOMBRE COMPLETO"));
        auto *dep = m->findChild<DepartamentoDropdown *>();
        QVERIFY(dep);
        // Choosing another department clears the city, sent as JSON null rather than the old
        // Envigado.
        QVERIFY(elegirEnMenu(dep->abrir(), QStringLiteral("Caldas")));
        QCOMPARE(m->cuerpo().value(QStringLiteral("ciudad_empresa")), QJsonValue(QJsonValue::Null));
        auto *sw = hijo<AppSwitch>(m, QStringLiteral("obligadoFacturar"));
        // Turning the switch off shows the explanation that starts with "Persona natural".
        pulsar(sw);
        QVERIFY(!m->obligadoFacturar());
        QVERIFY(hijo<QLabel>(m, QStringLiteral("explicacionObligado"))->text().startsWith(QStringLiteral("Persona natural")));
        const QJsonObject cuerpo = m->cuerpo();
        // The edit body carries the original NIT and the supplier id, and leaves out activo and
        // codigo_comercial.
        QCOMPARE(cuerpo.value(QStringLiteral("nit")).toString(), QStringLiteral("811000"));
        QCOMPARE(cuerpo.value(QStringLiteral("id_proveedor")).toInteger(), id);
        QVERIFY(!cuerpo.contains(QStringLiteral("activo")) && !cuerpo.contains(QStringLiteral("codigo_comercial")));
        QCOMPARE(hijo<AppButton>(s.modal(), QStringLiteral("guardarProveedor"))->text(), QStringLiteral("Guardar cambios"));
        pulsar(hijo<AppButton>(s.modal(), QStringLiteral("guardarProveedor")));
        QTRY_VERIFY(!s.dialogo());
        // The save is asynchronous, so the first database read waits until the new department is
        // stored.
        QTRY_COMPARE(enServidor(id).value(QStringLiteral("departamento_empresa")).toString(), QStringLiteral("Caldas"));
        QCOMPARE(enServidor(id).value(QStringLiteral("ciudad_empresa")), QJsonValue(QJsonValue::Null));
        QCOMPARE(enServidor(id).value(QStringLiteral("obligado_facturar")), QJsonValue(false));
    }
};

QTEST_MAIN(TstProveedoresScreen)
#include "tst_proveedores_screen.moc"
