// The business sign-up: the NIT formatter, the department and municipality pair, and the wizard
// driven with clicks and typing up to a sign-up that the real server accepts.
#include "apoyo_suite.h"
#include "apoyo_tabulacion.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "screens/pagina_bienvenida.h"
#include "utils/colombia_geo.h"
#include "widgets/registro_form.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/dialogos/documento_legal_modal.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/ubicacion_fields.h"
#include "utils/constantes.h"

#include <QJsonDocument>
#include <QLabel>
#include "widgets/shared/lista_opciones.h"

namespace {
// The drop-down's box, clicked as a user does; the open list.
ListaOpciones *abrirMenu(AppDropdownField *d)
{
    // The drop-down's box is taken to be its first direct child that is not a QLabel. The caption
    // label is skipped.
    QWidget *caja = nullptr;
    for (QWidget *w : d->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QLabel *>(w) && !caja)
            caja = w;
    if (!caja)
        return nullptr;
    // Clicks the centre of the box, as a user would, instead of calling abrir.
    QTest::mouseClick(caja, Qt::LeftButton, {}, caja->rect().center());
    // The open list is a top-level window. It is matched by being visible and by having its parent
    // widget inside d, so a list opened by another drop-down is not taken.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *l = qobject_cast<ListaOpciones *>(w); l && l->isVisible() && d->isAncestorOf(l->parentWidget()))
            return l;
    return nullptr;
}

QStringList opciones(AppDropdownField *d)
{
    QStringList out;
    // This uses abrir rather than a click, reads the visible texts and closes the list again. If
    // abrir gives no list, as with a disabled municipality, the result is empty.
    if (ListaOpciones *l = d->abrir()) {
        out = l->textosVisibles();
        l->close();
    }
    return out;
}

void elegir(AppDropdownField *d, const QString &texto)
{
    // A failed QVERIFY here returns only from this helper. The failure is still recorded for the
    // calling test.
    QVERIFY(d);
    ListaOpciones *l = abrirMenu(d);
    QVERIFY2(l, qPrintable(d->objectName()));
    // The option must exist in the list by its exact text. The shown text is then compared, to
    // prove that the choice was taken.
    QVERIFY2(l->elegir(texto), qPrintable(QStringLiteral("no option ") + texto));
    QCOMPARE(d->textoMostrado(), texto);
}

QString etiquetaDe(QWidget *raiz, const QString &campo)
{
    // A field's label is its first direct QLabel child. This is how the label change made by
    // tipoPersona is checked.
    return hijo<AppTextField>(raiz, campo)->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly)->text();
}

void elegirSegmento(AppSegmented *s, int i)
{
    // Clicks the centre of segment i, using the rectangle that rectSegmento gives.
    QTest::mouseClick(s, Qt::LeftButton, {}, s->rectSegmento(i).center().toPoint());
}
}

class TstRegistro : public SuitePantallas {
    Q_OBJECT

    // Fills the first two steps with valid values and leaves the form on the third.
    void llenarHastaAcceso(RegistroForm *f, const QString &nit)
    {
        escribir(f, QStringLiteral("nombreNegocio"), QStringLiteral("Restaurante La Esquina"));
        escribir(f, QStringLiteral("nit"), nit);
        elegir(hijo<AppDropdownField>(f, QStringLiteral("tipoNegocio")), QStringLiteral("Restaurante"));
        escribir(f, QStringLiteral("emailNegocio"), QStringLiteral("facturas@esquina.co"));
        // The department is chosen before the municipality, because the municipality's options
        // depend on it.
        elegir(hijo<AppDropdownField>(f, QStringLiteral("departamento")), QStringLiteral("Antioquia"));
        elegir(hijo<AppDropdownField>(f, QStringLiteral("municipio")), QStringLiteral("Medellín"));
        escribir(f, QStringLiteral("direccion"), QStringLiteral("Carrera 70 # 44-10"));
        elegir(hijo<AppDropdownField>(f, QStringLiteral("numSedes")), QStringLiteral("2 sedes"));
        // The right-hand button moves to the next step only if the step's check passes, so the
        // step number after it proves that the values were valid.
        pulsar(f->botonDerecho());
        QCOMPARE(f->paso(), 1);
        escribir(f, QStringLiteral("nombres"), QStringLiteral("Lucía"));
        escribir(f, QStringLiteral("apellidos"), QStringLiteral("Restrepo"));
        escribir(f, QStringLiteral("numeroDocumento"), QStringLiteral("43111222"));
        elegir(hijo<AppDropdownField>(f, QStringLiteral("genero")), QStringLiteral("Femenino"));
        escribir(f, QStringLiteral("email"), QStringLiteral("lucia@esquina.co"));
        escribir(f, QStringLiteral("celular"), QStringLiteral("3105556677"));
        pulsar(f->botonDerecho());
        QCOMPARE(f->paso(), 2);
    }

private slots:
    // Starts the suite with ServidorPrueba::configuracionPrueba().
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("registro"), ServidorPrueba::configuracionPrueba()), qPrintable(fallo_)); }
    void cleanupTestCase() { terminar(); }

    void nit_data()
    {
        QTest::addColumn<QString>("escrito");
        QTest::addColumn<QString>("queda");
        // Dots are dropped and the dash before the check digit is kept: "900.123.456-7" becomes
        // "900123456-7".
        QTest::newRow("dotted, with check digit") << "900.123.456-7" << "900123456-7";
        // With ten digits, a dash is placed before the tenth: "9001234567" becomes "900123456-7".
        QTest::newRow("ten digits") << "9001234567" << "900123456-7";
        QTest::newRow("nine digits: no dash") << "900123456" << "900123456";
        // Only ten digits are kept: "90012345678" loses its final 8 and becomes "900123456-7".
        QTest::newRow("an eleventh digit is dropped") << "90012345678" << "900123456-7";
        QTest::newRow("letters only") << "abc" << "";
        // Only digits remain: " 8 0-0 " becomes "800", with no dash because fewer than ten digits
        // are present.
        QTest::newRow("spaces and dashes") << " 8 0-0 " << "800";
        QTest::newRow("empty") << "" << "";
    }

    void nit()
    {
        QFETCH(QString, escrito);
        QFETCH(QString, queda);
        // The formatter is given an empty old edit and the whole new text, with the cursor at its
        // end. The cursor must end up at the end of the result.
        const EdicionTexto r = NitFormatter::formatEditUpdate({}, {escrito, int(escrito.size())});
        QCOMPARE(r.texto, queda);
        QCOMPARE(r.cursor, int(queda.size()));
        // The same, typed key by key into the field.
        RegistroForm f({});
        f.resize(520, 900);
        f.show();
        escribir(&f, QStringLiteral("nit"), escrito);
        QCOMPARE(textoDe(&f, QStringLiteral("nit")), queda);
    }

    void departamentoYMunicipio()
    {
        // The two drop-downs are not linked here. The test sets the department on the municipality
        // by hand with setDepartamento.
        DepartamentoDropdown dep;
        MunicipioDropdown mun;
        dep.show();
        mun.show();
        // With no department, the municipality is disabled, shows its prompt, and abrir gives no
        // list.
        QVERIFY(!mun.isEnabled());
        QCOMPARE(mun.textoMostrado(), QStringLiteral("Primero elige un departamento"));
        QVERIFY(!mun.abrir());
        const QStringList deps = opciones(&dep);
        // There are 33 departments. The order checks show that accented letters do not sort as
        // plain letters: a locale-aware sort would put Córdoba before Cundinamarca, and Támesis
        // before Turbo.
        QCOMPARE(deps.size(), 33);
        QVERIFY(deps.indexOf(QStringLiteral("Cundinamarca")) < deps.indexOf(QStringLiteral("Córdoba")));
        QCOMPARE(dep.textoMostrado(), QStringLiteral("Selecciona..."));
        mun.setDepartamento(QStringLiteral("Bogotá D.C."));
        QVERIFY(mun.isEnabled());
        QCOMPARE(mun.textoMostrado(), QStringLiteral("Selecciona..."));
        // Bogotá D.C. offers exactly one municipality, with the same name.
        QCOMPARE(opciones(&mun), QStringList{QStringLiteral("Bogotá D.C.")});
        mun.setDepartamento(QStringLiteral("Antioquia"));
        const QStringList antioquia = opciones(&mun);
        QCOMPARE(antioquia.size(), 125);
        QVERIFY(antioquia.indexOf(QStringLiteral("Turbo")) < antioquia.indexOf(QStringLiteral("Támesis")));
        // A stored name spelled otherwise shows the hint.
        mun.setValue(QStringLiteral("Medellin"));
        QVERIFY(mun.muestraPlaceholder());
        mun.setValue(QStringLiteral("Medellín"));
        QCOMPARE(mun.textoMostrado(), QStringLiteral("Medellín"));
        // The pair itself never clears a value: the form does.
        mun.setDepartamento(QStringLiteral("Bogotá D.C."));
        QCOMPARE(mun.value().toString(), QStringLiteral("Medellín"));
        QVERIFY(mun.muestraPlaceholder());
    }

    void pasosYComprobaciones()
    {
        VentanaPrueba v({1280, 900});
        AmbitoRaiz ambito;
        // The welcome page starts in sign-up mode and is pushed onto the test window's navigator.
        auto *h = new PaginaBienvenida(ambito, ModoBienvenida::Registro);
        v.navegador->push(h);
        RegistroForm *f = h->registroForm();
        QVERIFY(f);
        QTRY_COMPARE(h->pasoRegistro(), 0);
        QCOMPARE(f->botonIzquierdo()->text(), QStringLiteral("Cancelar"));
        QCOMPARE(f->botonDerecho()->text(), QStringLiteral("Siguiente"));

        // Nothing filled: the first step stays.
        pulsar(f->botonDerecho());
        QVERIFY(hayToast(QStringLiteral("Por favor completa todos los datos del negocio"), OrvaneToast::Variante::warning));
        QCOMPARE(f->paso(), 0);

        // A natural person: other labels, digits only and no dash, and the NIT starts over.
        escribir(f, QStringLiteral("nit"), QStringLiteral("900.123.456-7"));
        QCOMPARE(etiquetaDe(f, QStringLiteral("nit")), QStringLiteral("NIT *"));
        QCOMPARE(etiquetaDe(f, QStringLiteral("nombreNegocio")), QStringLiteral("RAZÓN SOCIAL *"));
        // Segment 1 is the natural person. Switching to it clears the NIT and changes both labels.
        elegirSegmento(hijo<AppSegmented>(f, QStringLiteral("tipoPersona")), 1);
        QCOMPARE(textoDe(f, QStringLiteral("nit")), QString());
        QCOMPARE(etiquetaDe(f, QStringLiteral("nit")), QStringLiteral("CÉDULA TRIBUTARIA *"));
        QCOMPARE(etiquetaDe(f, QStringLiteral("nombreNegocio")), QStringLiteral("NOMBRE DEL ESTABLECIMIENTO *"));
        // In this mode only digits are kept and no dash is added: "10.203.040-501" has eleven
        // digits, so the last one is dropped, leaving "1020304050".
        escribir(f, QStringLiteral("nit"), QStringLiteral("10.203.040-501"));
        QCOMPARE(textoDe(f, QStringLiteral("nit")), QStringLiteral("1020304050"));
        QCOMPARE(f->solicitud().tipoPersona, std::optional<QString>(QStringLiteral("natural")));
        // Switching back to segment 0 clears the NIT again.
        elegirSegmento(hijo<AppSegmented>(f, QStringLiteral("tipoPersona")), 0);
        QCOMPARE(textoDe(f, QStringLiteral("nit")), QString());

        // The business type shows its description.
        elegir(hijo<AppDropdownField>(f, QStringLiteral("tipoNegocio")), QStringLiteral("Servicios"));
        QCOMPARE(hijo<QLabel>(f, QStringLiteral("descripcionTipo"))->text(),
                 QStringLiteral("Vende trabajo: se agenda, se ejecuta y se factura. Talleres, salones de belleza, consultorios, "
                                "mantenimiento técnico."));
        // A new department empties the municipality.
        elegir(hijo<AppDropdownField>(f, QStringLiteral("departamento")), QStringLiteral("Antioquia"));
        elegir(hijo<AppDropdownField>(f, QStringLiteral("municipio")), QStringLiteral("Medellín"));
        // Choosing another department clears the municipality in the request too: ciudad becomes
        // an empty optional, not just a hidden text.
        elegir(hijo<AppDropdownField>(f, QStringLiteral("departamento")), QStringLiteral("Caldas"));
        QVERIFY(hijo<AppDropdownField>(f, QStringLiteral("municipio"))->muestraPlaceholder());
        QCOMPARE(f->solicitud().ciudad, std::optional<QString>());
        // Everything but the municipality: the step still stays.
        escribir(f, QStringLiteral("nombreNegocio"), QStringLiteral("Taller El Piñón"));
        escribir(f, QStringLiteral("nit"), QStringLiteral("800111222-3"));
        escribir(f, QStringLiteral("emailNegocio"), QStringLiteral("taller@pinon.co"));
        escribir(f, QStringLiteral("direccion"), QStringLiteral("Calle 1"));
        pulsar(f->botonDerecho());
        QCOMPARE(f->paso(), 0);
        elegir(hijo<AppDropdownField>(f, QStringLiteral("municipio")), QStringLiteral("Manizales"));
        pulsar(f->botonDerecho());
        QCOMPARE(f->paso(), 1);
        // The page and the branding panel follow the form's step.
        QCOMPARE(h->pasoRegistro(), 1);
        QCOMPARE(h->registroBranding()->paso(), 1);
        QCOMPARE(f->botonIzquierdo()->text(), QStringLiteral("Anterior"));

        // An empty owner step shows its own warning toast and stays on step 1.
        pulsar(f->botonDerecho());
        QVERIFY(hayToast(QStringLiteral("Por favor completa los datos del propietario"), OrvaneToast::Variante::warning));
        QCOMPARE(f->paso(), 1);
        // The owner's department empties its municipality too.
        elegir(hijo<AppDropdownField>(f, QStringLiteral("departamentoEmpleado")), QStringLiteral("Bogotá D.C."));
        elegir(hijo<AppDropdownField>(f, QStringLiteral("municipioEmpleado")), QStringLiteral("Bogotá D.C."));
        // The owner's pair behaves like the business pair: a new department empties the owner's
        // municipality.
        elegir(hijo<AppDropdownField>(f, QStringLiteral("departamentoEmpleado")), QStringLiteral("Vichada"));
        QVERIFY(hijo<AppDropdownField>(f, QStringLiteral("municipioEmpleado"))->muestraPlaceholder());
        captura(&v.ventana, QStringLiteral("registro_paso2.png"));

        // Back and forth keeps every value; the first check runs again.
        pulsar(f->botonIzquierdo());
        QCOMPARE(f->paso(), 0);
        QCOMPARE(h->registroBranding()->paso(), 0);
        QCOMPARE(textoDe(f, QStringLiteral("nombreNegocio")), QStringLiteral("Taller El Piñón"));
        QCOMPARE(hijo<AppDropdownField>(f, QStringLiteral("municipio"))->textoMostrado(), QStringLiteral("Manizales"));
        // An address of only spaces fails the first step's check, so blank text counts as missing.
        escribir(f, QStringLiteral("direccion"), QStringLiteral("  "));
        pulsar(f->botonDerecho());
        QCOMPARE(f->paso(), 0);
        escribir(f, QStringLiteral("direccion"), QStringLiteral("Calle 1"));
        pulsar(f->botonDerecho());
        QCOMPARE(f->paso(), 1);
        QCOMPARE(hijo<AppDropdownField>(f, QStringLiteral("departamentoEmpleado"))->textoMostrado(), QStringLiteral("Vichada"));

        // "Cancelar" on the first step goes back to the welcome pane.
        pulsar(f->botonIzquierdo());
        pulsar(f->botonIzquierdo());
        QTRY_COMPARE(int(h->modo()), int(ModoBienvenida::Welcome));
    }

    void registroQueElServidorAcepta()
    {
        VentanaPrueba v({1280, 900});
        AmbitoRaiz ambito;
        auto *h = new PaginaBienvenida(ambito, ModoBienvenida::Registro);
        v.navegador->push(h);
        RegistroForm *f = h->registroForm();
        llenarHastaAcceso(f, QStringLiteral("901.555.444-1"));
        QCOMPARE(h->registroBranding()->paso(), 2);
        // tabulacion::comprobarOrden checks the Tab order of the third step and, after going back,
        // of the second.
        tabulacion::comprobarOrden(f, f, QStringLiteral("registro paso 3"));
        pulsar(f->botonIzquierdo());
        tabulacion::comprobarOrden(f, f, QStringLiteral("registro paso 2"));
        pulsar(f->botonDerecho());
        // Optional values of the second step.
        pulsar(f->botonIzquierdo());
        // An empty position is sent as the default "Administrador", as the body check below shows.
        escribir(f, QStringLiteral("cargo"), QString());
        escribir(f, QStringLiteral("salarioBase"), QStringLiteral("1300000"));
        // The salary is shown with dots as thousands separators, but is sent as the number
        // 1300000.
        QCOMPARE(textoDe(f, QStringLiteral("salarioBase")), QStringLiteral("1.300.000"));
        escribir(f, QStringLiteral("numeroDocumento"), QStringLiteral("43a11b222"));
        // Letters are dropped from the document number as it is typed: "43a11b222" becomes
        // "4311222".
        QCOMPARE(textoDe(f, QStringLiteral("numeroDocumento")), QStringLiteral("4311222"));
        pulsar(f->botonDerecho());
        QCOMPARE(f->paso(), 2);

        escribir(f, QStringLiteral("username"), QStringLiteral("lucia_esquina"));
        // The surrounding spaces are trimmed from the password in the body: "clave-segura-9" is
        // what gets sent.
        escribir(f, QStringLiteral("password"), QStringLiteral("  clave-segura-9  "));
        // The button waits for the legal box; the links open the documents and leave the box alone.
        QVERIFY(!f->botonDerecho()->isEnabled());
        pulsar(hijo<QWidget>(f, QStringLiteral("enlaceTerminos")));
        QTRY_VERIFY(AppModal::superior(f));
        QCOMPARE(AppModal::superior(f)->titulo(), QStringLiteral("Términos y Condiciones"));
        AppModal::superior(f)->cerrarCon({});
        QTRY_VERIFY(!AppModal::superior(f));
        // Opening and closing the terms leaves the box unticked.
        QVERIFY(!hijo<QAbstractButton>(f, QStringLiteral("aceptaLegal"))->isChecked());
        pulsar(hijo<QWidget>(f, QStringLiteral("aceptaLegal")));
        QVERIFY(f->botonDerecho()->isEnabled());
        QCOMPARE(f->botonDerecho()->text(), QStringLiteral("Registrar empresa"));
        captura(&v.ventana, QStringLiteral("registro_paso3.png"));

        // The body: 36 keys in order, the type twice, the defaults.
        const QByteArray json = f->solicitud().toJson();
        // QJsonObject does not keep key order, so the order is checked on the raw bytes while the
        // values are read from the parsed object.
        const QJsonObject cuerpo = QJsonDocument::fromJson(json).object();
        QCOMPARE(cuerpo.size(), 36);
        QVERIFY(json.startsWith("{\"tipo_persona\":\"juridica\",\"nombre_negocio\":"));
        QVERIFY(json.endsWith("\"acepta_legal\":true}"));
        QCOMPARE(cuerpo.value("nit").toString(), QStringLiteral("901555444-1"));
        // The business type appears twice in the body, as both sector and negocio_modo.
        QCOMPARE(cuerpo.value("sector").toString(), QStringLiteral("restaurante"));
        QCOMPARE(cuerpo.value("negocio_modo").toString(), QStringLiteral("restaurante"));
        QCOMPARE(cuerpo.value("num_sedes").toInt(), 2);
        QCOMPARE(cuerpo.value("telefono_negocio").toString(), QString());
        // An empty phone number is sent as an empty string, not as null.
        QVERIFY(cuerpo.value("telefono_negocio").isString());
        QCOMPARE(cuerpo.value("cargo").toString(), QStringLiteral("Administrador"));
        QCOMPARE(cuerpo.value("salario_base").toDouble(), 1300000.0);
        // Optional owner values left empty are sent as JSON null.
        QVERIFY(cuerpo.value("fecha_nacimiento").isNull());
        QVERIFY(cuerpo.value("departamento_empleado").isNull());
        QVERIFY(cuerpo.value("ciudad_empleado").isNull());
        QCOMPARE(cuerpo.value("tipo_documento").toString(), QStringLiteral("CC"));
        QCOMPARE(cuerpo.value("tipo_contrato").toString(), QStringLiteral("indefinido"));
        QCOMPARE(cuerpo.value("tipo_cuenta").toString(), QStringLiteral("ahorros"));
        QCOMPARE(cuerpo.value("password").toString(), QStringLiteral("clave-segura-9"));

        pulsar(f->botonDerecho());
        QTRY_VERIFY_WITH_TIMEOUT(hayToast(QStringLiteral("¡Registro exitoso! Ya puedes iniciar sesión"), OrvaneToast::Variante::success),
                                 10000);
        // The sign-in pane, not signed in.
        QTRY_COMPARE(int(h->modo()), int(ModoBienvenida::Login));
        QVERIFY(!ambito.auth().haySesion());

        // The server holds the business as it was entered.
        const RespuestaHttp l = http_->post(QStringLiteral("/auth/login"), {{QStringLiteral("username"), QStringLiteral("lucia_esquina")},
                                                                            {QStringLiteral("password"), QStringLiteral("clave-segura-9")}});
        QCOMPARE(l.status, 200);
        const QJsonObject u = l.json.value(QStringLiteral("usuario")).toObject();
        QCOMPARE(u.value(QStringLiteral("nombre_negocio")).toString(), QStringLiteral("Restaurante La Esquina"));
        QCOMPARE(u.value(QStringLiteral("ajustes_operativos")).toObject().value(QStringLiteral("negocio_modo")).toString(),
                 QStringLiteral("restaurante"));
        const RespuestaHttp sedes = http_->get(QStringLiteral("/api/sedes/%1").arg(u.value(QStringLiteral("id_negocio")).toInteger()),
                                               l.json.value(QStringLiteral("access_token")).toString());
        QCOMPARE(sedes.json.value(QStringLiteral("sedes")).toArray().size(), 2);
    }

    // The wizard from the keyboard alone: each step opens with the focus in its first field, Tab
    // walks the fields (text typed, drop-downs chosen by typing and Enter, the legal box by Space),
    // Enter on the right-hand button goes to the next step, and the last one signs up.
    void registroSoloConTeclado()
    {
        VentanaPrueba v({1280, 900});
        AmbitoRaiz ambito;
        auto *h = new PaginaBienvenida(ambito, ModoBienvenida::Registro);
        v.navegador->push(h);
        RegistroForm *f = h->registroForm();
        // Keys need an active window. Without one, nothing would hold the focus.
        QApplication::setActiveWindow(&v.ventana);
        QVERIFY(QTest::qWaitForWindowActive(&v.ventana));
        // Values are keyed by each field's object name. Fields that are not listed are passed over
        // with Tab.
        const QMap<QString, QString> valores{
            {"nombreNegocio", "Panaderia El Trigal"}, {"nit", "901777888-2"}, {"tipoNegocio", "Restaurante"},
            {"emailNegocio", "caja@trigal.co"}, {"departamento", "Antioquia"}, {"municipio", "Envigado"},
            {"direccion", "Calle 38 Sur # 40-12"}, {"nombres", "Tomas"}, {"apellidos", "Arango"},
            {"numeroDocumento", "71222333"}, {"genero", "Masculino"}, {"email", "tomas@trigal.co"},
            {"celular", "3001112233"}, {"username", "tomas_trigal"}, {"password", "clave-trigal-7"}};
        // The name of the field that holds `w` (its own, or the field around its editor).
        const auto campoDe = [f](QWidget *w) -> QString {
            // Walks up from the focused widget, stopping at the form, to the first ancestor that
            // is a named text field, a drop-down or the legal box.
            for (; w && w != f; w = w->parentWidget())
                if (!w->objectName().isEmpty() && (qobject_cast<AppTextField *>(w) || qobject_cast<AppDropdownField *>(w)
                                                   || w->objectName() == QLatin1String("aceptaLegal")))
                    return w->objectName();
            return {};
        };
        // Where the keys go: the focused control of the active window (a drop-down's list while it is
        // open), else the form window's own (offscreen, a closed list leaves no window active).
        const auto foco = [&v] { return QApplication::focusWidget() ? QApplication::focusWidget() : v.ventana.focusWidget(); };
        for (int paso = 0; paso < 3; ++paso) {
            QTRY_COMPARE(f->paso(), paso);
            // The step starts in its first field.
            QTRY_VERIFY2(foco() && f->isAncestorOf(foco()) && qobject_cast<QLineEdit *>(foco()),
                         qPrintable(QStringLiteral("step %1: the focus is on %2").arg(paso).arg(foco() ? tabulacion::nombre(foco()) : QStringLiteral("nothing"))));
            QSet<QString> llenos;
            // Tab is pressed at most 80 times per step, so a broken Tab chain ends the loop
            // instead of spinning. The comparison after the loop then reports it.
            for (int i = 0; i < 80 && foco() != f->botonDerecho(); ++i) {
                const QString nombre = campoDe(foco());
                // llenos stops a field from being filled twice if Tab comes back to it.
                if (valores.contains(nombre) && !llenos.contains(nombre)) {
                    llenos.insert(nombre);
                    // Key by key to whatever has the focus: a long drop-down opens its filter on the first.
                    for (const QChar ch : valores.value(nombre))
                        QTest::keyClick(foco(), ch.toLatin1());
                    // A long list filters as typed: Enter takes the match.
                    for (QWidget *w : QApplication::topLevelWidgets())
                        if (qobject_cast<ListaOpciones *>(w) && w->isVisible())
                            QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Return);
                } else if (nombre == QLatin1String("aceptaLegal") && !llenos.contains(nombre)) {
                    llenos.insert(nombre);
                    // Space ticks the legal box. This unlocks the submit button on the last step.
                    QTest::keyClick(foco(), Qt::Key_Space);
                }
                // Tab is pressed after every widget, including those that are not in valores,
                // until the right-hand button has the focus.
                QTest::keyClick(foco(), Qt::Key_Tab);
            }
            QCOMPARE(foco(), f->botonDerecho());
            // Enter on the right-hand button moves on to the next step. On the third step it
            // submits the sign-up.
            QTest::keyClick(foco(), Qt::Key_Return);
        }
        QTRY_VERIFY_WITH_TIMEOUT(hayToast(QStringLiteral("¡Registro exitoso! Ya puedes iniciar sesión"), OrvaneToast::Variante::success), 10000);
        const RespuestaHttp l = http_->post(QStringLiteral("/auth/login"), {{QStringLiteral("username"), QStringLiteral("tomas_trigal")},
                                                                            {QStringLiteral("password"), QStringLiteral("clave-trigal-7")}});
        QCOMPARE(l.status, 200);
        QCOMPARE(l.json.value(QStringLiteral("usuario")).toObject().value(QStringLiteral("nombre_negocio")).toString(),
                 QStringLiteral("Panaderia El Trigal"));
    }

    void registroRechazadoConservaLosDatos()
    {
        VentanaPrueba v({1280, 900});
        AmbitoRaiz ambito;
        auto *h = new PaginaBienvenida(ambito, ModoBienvenida::Registro);
        v.navegador->push(h);
        RegistroForm *f = h->registroForm();
        llenarHastaAcceso(f, QStringLiteral("901.777.888-2"));
        // Blank credentials.
        pulsar(hijo<QWidget>(f, QStringLiteral("aceptaLegal")));
        // A user name of only spaces counts as blank and gives a warning instead of a request.
        escribir(f, QStringLiteral("username"), QStringLiteral("   "));
        escribir(f, QStringLiteral("password"), QStringLiteral("clave-segura-9"));
        pulsar(f->botonDerecho());
        QVERIFY(hayToast(QStringLiteral("Usuario y contraseña son obligatorios"), OrvaneToast::Variante::warning));
        // A name the server already has.
        QVERIFY(registrarNegocio(*http_, QStringLiteral("ocupado")).idNegocio > 0);
        escribir(f, QStringLiteral("username"), QStringLiteral("admin_ocupado"));
        pulsar(f->botonDerecho());
        QTRY_VERIFY_WITH_TIMEOUT(hayToast(QStringLiteral("El nombre de usuario ya está en uso"), OrvaneToast::Variante::error), 10000);
        // After the rejection the form is no longer busy. It stays on step 2, in sign-up mode,
        // keeps the typed user name and can be submitted again.
        QTRY_VERIFY(!f->ocupado());
        QCOMPARE(f->paso(), 2);
        QCOMPARE(int(h->modo()), int(ModoBienvenida::Registro));
        QCOMPARE(textoDe(f, QStringLiteral("username")), QStringLiteral("admin_ocupado"));
        QVERIFY(f->botonDerecho()->isEnabled());
    }
};

QTEST_MAIN(TstRegistro)
#include "tst_registro.moc"
