// Input views: typed and picker date fields, segmented control, drop-downs, search pieces, text field.
#include <QtTest>

#include "widgets/shared/lista_opciones.h"
#include "widgets/shared/ubicacion_fields.h"
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolTip>

#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_date_field.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "theme/app_loader.h"
#include "utils/moneda.h"

// The drop-down list open under `campo` now (closed ones wait for deletion).
ListaOpciones *listaAbierta(QWidget *campo)
{
    for (ListaOpciones *l : campo->findChildren<ListaOpciones *>())
        if (l->isVisible())
            return l;
    // Returns nullptr while no list is showing, so callers poll it with QTRY until one opens.
    return nullptr;
}

class TstKitCampos : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A fixed theme, with motion reduction on, so colour and timing checks do not depend on
        // the machine's settings.
        aplicarTema(*qApp, false, false);
        AppMotion::fijarReduccion(true);
    }

    // ---- typed date field

    void mascara_data()
    {
        QTest::addColumn<QString>("antes");
        QTest::addColumn<QString>("nuevo");
        QTest::addColumn<QString>("queda");
        // Only digits are kept, at most eight. A slash goes after the second and fourth digit.
        QTest::newRow("ocho digitos") << "" << "01022024" << "01/02/2024";
        // Typed slashes are dropped: the digits 1,2,2,0,2,4 regroup as "12/20/24".
        QTest::newRow("barras escritas no cuentan") << "" << "1/2/2024" << "12/20/24";
        // A ninth digit is refused and the previous text stays as it was.
        QTest::newRow("noveno digito") << "01/02/2024" << "01/02/20245" << "01/02/2024";
        // Letters are dropped. With only two digits no slash is added yet.
        QTest::newRow("letras fuera") << "" << "0a1b" << "01";
        QTest::newRow("siete digitos") << "" << "0101202" << "01/01/202";
    }
    void mascara()
    {
        QFETCH(QString, antes);
        QFETCH(QString, nuevo);
        QFETCH(QString, queda);
        // Each state passes its text with the cursor at its end. The result's cursor must also sit
        // at the end of the masked text.
        const EdicionTexto r = AppDateField::aplicarMascara({antes, int(antes.size())}, {nuevo, int(nuevo.size())});
        QCOMPARE(r.texto, queda);
        QCOMPARE(r.cursor, int(queda.size()));
    }

    void lectura_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("lectura");
        QTest::addColumn<QDate>("fecha");
        const int vacio = int(AppDateField::Lectura::vacio), fecha = int(AppDateField::Lectura::fecha),
                  error = int(AppDateField::Lectura::error);
        // Text that is only spaces reads as empty, not as an error.
        QTest::newRow("vacio") << "  " << vacio << QDate();
        QTest::newRow("normal") << "05/03/2024" << fecha << QDate(2024, 3, 5);
        QTest::newRow("bisiesto") << "29/02/2024" << fecha << QDate(2024, 2, 29);
        QTest::newRow("31 de febrero") << "31/02/2024" << error << QDate();
        QTest::newRow("29 de febrero no bisiesto") << "29/02/2023" << error << QDate();
        QTest::newRow("31 de abril") << "31/04/2024" << error << QDate();
        QTest::newRow("dia cero") << "00/03/2024" << error << QDate();
        QTest::newRow("mes cero") << "01/00/2024" << error << QDate();
        QTest::newRow("mes 13") << "01/13/2024" << error << QDate();
        // Years must be after 1900: 1900 is refused and 1901 accepted.
        QTest::newRow("1900") << "01/01/1900" << error << QDate();
        QTest::newRow("1901") << "01/01/1901" << fecha << QDate(1901, 1, 1);
        QTest::newRow("año de tres cifras") << "01/01/202" << error << QDate();
        // Parsing does not apply the field's 2020 minimum. A 2019 date still reads as a date.
        QTest::newRow("fuera del calendario") << "15/06/2019" << fecha << QDate(2019, 6, 15);
        QTest::newRow("dos partes") << "01/2024" << error << QDate();
    }
    void lectura()
    {
        QFETCH(QString, texto);
        QFETCH(int, lectura);
        QFETCH(QDate, fecha);
        QDate f;
        // The date pointer is compared only when the reading is fecha; for other readings its
        // value is not checked.
        QCOMPARE(int(AppDateField::parsear(texto, &f)), lectura);
        if (lectura == int(AppDateField::Lectura::fecha))
            QCOMPARE(f, fecha);
    }

    void campoTecleado()
    {
        QWidget w;
        auto *campo = new AppDateField(QStringLiteral("FECHA"), &w);
        // A second box to move focus to, so the field sees a focus-out when it is emptied.
        auto *otro = new QLineEdit(&w);
        otro->move(0, 200);
        campo->setValue(QDate(2024, 3, 5));
        w.show();
        w.activateWindow();
        // Key events need an active window, so the test waits for it before typing.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(campo->text(), QStringLiteral("05/03/2024"));
        QSignalSpy cambio(campo, &AppDateField::changed);
        // An invalid date puts back the current value's text and reports nothing.
        campo->lineEdit()->setFocus();
        campo->lineEdit()->selectAll();
        // With all text selected, typing replaces it. The mask shows "31/02/2024" even though the
        // date does not exist; only Return rejects it.
        QTest::keyClicks(campo->lineEdit(), QStringLiteral("31022024"));
        QCOMPARE(campo->text(), QStringLiteral("31/02/2024"));
        QTest::keyClick(campo->lineEdit(), Qt::Key_Return);
        QCOMPARE(cambio.count(), 0);
        QCOMPARE(campo->text(), QStringLiteral("05/03/2024"));
        // A valid one is reported; the text stays as typed.
        campo->lineEdit()->selectAll();
        QTest::keyClicks(campo->lineEdit(), QStringLiteral("290220241"));  // the ninth digit is ignored
        QCOMPARE(campo->text(), QStringLiteral("29/02/2024"));
        QTest::keyClick(campo->lineEdit(), Qt::Key_Return);
        QCOMPARE(cambio.count(), 1);
        // The signal carries the parsed date, 29 February 2024, a leap day.
        QCOMPARE(cambio.at(0).at(0).toDate(), QDate(2024, 2, 29));
        // Emptying the box and leaving it reports nothing chosen.
        campo->lineEdit()->clear();
        otro->setFocus();
        QTRY_COMPARE(cambio.count(), 2);
        QVERIFY(!cambio.at(1).at(0).toDate().isValid());
        // The same value passed again leaves the text alone; a new one rewrites it.
        campo->lineEdit()->setText(QStringLiteral("01/01"));
        // Emitting changed does not store the value; only setValue does. So the stored value is
        // still 5 March 2024, and passing it again leaves the typed "01/01" in place.
        campo->setValue(QDate(2024, 3, 5));
        QCOMPARE(campo->text(), QStringLiteral("01/01"));
        campo->setValue(QDate(2025, 12, 1));
        QCOMPARE(campo->text(), QStringLiteral("01/12/2025"));
    }

    void calendario()
    {
        // Weeks start on Monday: 1 April 2024 needs no blank cells, while 1 September 2024, a
        // Sunday, needs six.
        QCOMPARE(MiniCalendario::celdasVacias(QDate(2024, 4, 1)), 0);  // a Monday
        QCOMPARE(MiniCalendario::celdasVacias(QDate(2024, 9, 1)), 6);  // a Sunday
        QWidget w;
        w.resize(800, 700);
        auto *campo = new AppDateField(QStringLiteral("FECHA"), &w);
        w.show();
        // Without limits the calendar starts at 1 January 2020 and reaches more than five years
        // ahead.
        QCOMPARE(campo->minimoEfectivo(), QDate(2020, 1, 1));
        QVERIFY(campo->maximoEfectivo() > QDate::currentDate().addYears(5));  // future days stay offered
        QCOMPARE(campo->diaInicialCalendario(), QDate::currentDate());
        campo->setMaxDate(QDate(2023, 6, 30));
        // With a maximum in the past and no value, the calendar opens on the maximum instead of
        // today.
        QCOMPARE(campo->diaInicialCalendario(), QDate(2023, 6, 30));
        campo->setValue(QDate(2023, 12, 10));
        // Clearing the maximum leaves the value, so the calendar opens on December 2023.
        campo->setMaxDate(QDate());
        QSignalSpy cambio(campo, &AppDateField::changed);
        QTest::mouseClick(campo->findChild<OrvanePressable *>(QStringLiteral("abrirCalendario")), Qt::LeftButton);
        MiniCalendario *cal = campo->calendario();
        QVERIFY(cal);
        QCOMPARE(cal->titulo(), QStringLiteral("diciembre 2023"));
        QTest::mouseClick(cal->findChild<OrvanePressable *>(QStringLiteral("mesSiguiente")), Qt::LeftButton);
        // Moving past December crosses into January of the next year.
        QCOMPARE(cal->titulo(), QStringLiteral("enero 2024"));
        QTest::mouseClick(cal->findChild<OrvanePressable *>(QStringLiteral("mesAnterior")), Qt::LeftButton);
        QTest::mouseClick(cal->findChild<OrvanePressable *>(QStringLiteral("mesAnterior")), Qt::LeftButton);
        QCOMPARE(cal->titulo(), QStringLiteral("noviembre 2023"));
        // Days before the minimum are disabled.
        QVERIFY(!cal->habilitado(QDate(2019, 12, 31)));
        // Clicking a day cell reports the date, writes it in the box, and then closes the
        // calendar.
        QTest::mouseClick(cal, Qt::LeftButton, {}, cal->rectDia(QDate(2023, 11, 20)).center().toPoint());
        QCOMPARE(cambio.count(), 1);
        QCOMPARE(cambio.at(0).at(0).toDate(), QDate(2023, 11, 20));
        QCOMPARE(campo->text(), QStringLiteral("20/11/2023"));
        QTRY_VERIFY(!campo->calendario());
    }

    // The personal-date field uses the kit's calendar: it opens on its value or today, never on a fixed
    // January; a birth date opens on a page of years; everything works from the keyboard.
    void selectorDeFecha()
    {
        QWidget w;
        w.resize(900, 760);
        auto *col = new QVBoxLayout(&w);
        auto *antes = new QLineEdit(&w);
        auto *campo = new form_fields::AppDateField(QStringLiteral("FECHA INGRESO"), &w);
        col->addWidget(antes);
        col->addWidget(campo);
        col->addStretch(1);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // An empty personal-date field shows the dd/mm/aaaa hint as its text.
        QCOMPARE(campo->texto(), QStringLiteral("dd/mm/aaaa"));
        QCOMPARE(campo->fechaInicialPicker(), QDate::currentDate());
        QSignalSpy cambio(campo, &form_fields::AppDateField::changed);

        // Tab reaches the box; Enter opens the calendar on today's month with the keyboard on today.
        antes->setFocus();
        QTest::keyClick(antes, Qt::Key_Tab);
        // Focus may land on the field or on its focus proxy, so either is accepted.
        QVERIFY(campo->hasFocus() || campo->focusProxy()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        MiniCalendario *cal = campo->calendario();
        QVERIFY(cal);
        QTRY_VERIFY(cal->hasFocus());
        const QDate hoy = QDate::currentDate();
        QCOMPARE(cal->mes(), QDate(hoy.year(), hoy.month(), 1));
        // The calendar's minimum size equals its size hint, so a layout cannot shrink it.
        QCOMPARE(cal->minimumSize(), cal->sizeHint());
        // Arrows and Page Up move the day; Enter chooses it and closes, focus back on the box.
        QTest::keyClick(cal, Qt::Key_Home);
        QTest::keyClick(cal, Qt::Key_Right);
        QTest::keyClick(cal, Qt::Key_Down);
        QTest::keyClick(cal, Qt::Key_PageUp);
        // Home goes to day 1, Right to day 2, Down to day 9, and Page Up to day 9 of the previous
        // month; the shown month follows.
        const QDate elegido = QDate(hoy.year(), hoy.month(), 9).addMonths(-1);
        QCOMPARE(cal->diaEnFoco(), elegido);
        QCOMPARE(cal->mes(), QDate(elegido.year(), elegido.month(), 1));
        QTest::keyClick(cal, Qt::Key_Return);
        QCOMPARE(cambio.count(), 1);
        QCOMPARE(cambio.at(0).at(0).toDate(), elegido);
        QTRY_VERIFY(!campo->calendario());
        QTRY_VERIFY(campo->focusProxy()->hasFocus());

        // Escape closes without choosing.
        campo->setValue(QDate(1990, 7, 14));
        QCOMPARE(campo->texto(), QStringLiteral("14/07/1990"));
        // abrir opens on the value's month, July 1990.
        cal = campo->abrir();
        QCOMPARE(cal->titulo(), QStringLiteral("julio 1990"));
        QTRY_VERIFY(cal->hasFocus());
        QTest::keyClick(cal, Qt::Key_Escape);
        QTRY_VERIFY(!campo->calendario());
        // Escape closed the calendar without a second changed signal.
        QCOMPARE(cambio.count(), 1);

        // The quick year choice: a click on the title shows twelve years; a year goes back to its month.
        cal = campo->abrir();
        QTest::mouseClick(cal, Qt::LeftButton, {}, cal->rectTitulo().center().toPoint());
        QCOMPARE(cal->modo(), MiniCalendario::Modo::anios);
        // Twelve years per page: the page for 1990 runs from 1989 to 2000, and the previous page
        // from 1977 to 1988.
        QCOMPARE(cal->titulo(), QStringLiteral("1989 – 2000"));
        QTest::mouseClick(cal->findChild<OrvanePressable *>(QStringLiteral("mesAnterior")), Qt::LeftButton);
        QCOMPARE(cal->titulo(), QStringLiteral("1977 – 1988"));
        QTest::mouseClick(cal, Qt::LeftButton, {}, cal->rectAnio(1985).center().toPoint());
        QCOMPARE(cal->modo(), MiniCalendario::Modo::dias);
        // Picking a year returns to days and keeps the month that was showing, July.
        QCOMPARE(cal->titulo(), QStringLiteral("julio 1985"));
        QTest::mouseClick(cal, Qt::LeftButton, {}, cal->rectDia(QDate(1985, 7, 3)).center().toPoint());
        QCOMPARE(cambio.last().at(0).toDate(), QDate(1985, 7, 3));

        // A birth date without a value opens on the page of years around the suggested one.
        auto *nacimiento = new form_fields::AppDateField(QStringLiteral("FECHA NACIMIENTO"), &w);
        col->addWidget(nacimiento);
        nacimiento->setAnioSugerido(1996);
        cal = nacimiento->abrir();
        QCOMPARE(cal->modo(), MiniCalendario::Modo::anios);
        QCOMPARE(cal->titulo(), QStringLiteral("1989 – 2000"));
        // Years before 1950 are disabled; 1950 is also where a too-old value opens.
        QVERIFY(!cal->anioHabilitado(1949));
        // Without a value, choosing a year opens that year at the current month.
        nacimiento->calendario()->elegirAnio(1996);
        QCOMPARE(cal->titulo(), QStringLiteral("%1 1996").arg(QStringList{"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio",
                                                                            "agosto", "septiembre", "octubre", "noviembre",
                                                                            "diciembre"}.at(hoy.month() - 1)));
        // An old date outside the range opens on the first month offered, without failing.
        campo->setValue(QDate(1930, 5, 5));
        // 1930 is below the first year offered, so the calendar opens on the first month it allows
        // instead of failing.
        QCOMPARE(campo->abrir()->titulo(), QStringLiteral("enero 1950"));
    }

    // An open calendar goes with its field: hidden with it (a dialog closing), gone when it is destroyed.
    void calendarioSeVaConSuCampo()
    {
        QWidget w;
        w.resize(800, 700);
        auto *caja = new QWidget(&w);
        auto *col = new QVBoxLayout(caja);
        auto *campo = new form_fields::AppDateField(QStringLiteral("FECHA NACIMIENTO"), caja);
        col->addWidget(campo);
        caja->resize(400, 120);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A QPointer goes null when the calendar is deleted, which the checks below rely on.
        QPointer<MiniCalendario> cal = campo->abrir();
        QVERIFY(cal && cal->isVisible());
        // Hiding the field's parent hides the open calendar too. QTRY allows it either to hide or
        // to be deleted.
        caja->hide();
        QTRY_VERIFY(!cal || !cal->isVisible());
        caja->show();
        cal = campo->abrir();
        QVERIFY(cal && cal->isVisible());
        // Deleting the parent deletes the field, and the calendar goes with it.
        delete caja;
        QTRY_VERIFY(!cal);
        // The same rule holds for the other date field, opened through abrirCalendario.
        auto *otro = new AppDateField(QStringLiteral("FECHA"), &w);
        otro->show();
        otro->abrirCalendario();
        cal = otro->calendario();
        QVERIFY(cal && cal->isVisible());
        delete otro;
        QTRY_VERIFY(!cal);
    }

    // ---- choices

    void segmentado()
    {
        AppSegmented s({{QStringLiteral("light"), QStringLiteral("Claro")}, {QStringLiteral("dark"), QStringLiteral("Oscuro")},
                        {QStringLiteral("system"), QStringLiteral("Sistema")}});
        s.resize(330, 38);
        s.show();
        QSignalSpy cambio(&s, &AppSegmented::changed);
        // An unknown key selects nothing, so the index is -1.
        s.setSelected(QStringLiteral("otro"));
        QCOMPARE(s.selectedIndex(), -1);
        // Clicks land at the centre of each segment's rectangle, so the test does not depend on
        // segment widths.
        QTest::mouseClick(&s, Qt::LeftButton, {}, s.rectSegmento(0).center().toPoint());
        QCOMPARE(cambio.count(), 1);
        QCOMPARE(cambio.at(0).at(0).toString(), QStringLiteral("light"));
        QCOMPARE(s.selectedIndex(), -1);  // the caller sets the selection
        s.setSelected(QStringLiteral("dark"));
        QCOMPARE(s.selectedIndex(), 1);
        QTest::mouseClick(&s, Qt::LeftButton, {}, s.rectSegmento(1).center().toPoint());
        // Clicking the segment that is already selected emits nothing.
        QCOMPARE(cambio.count(), 1);  // the selected segment has no tap
        QTest::mouseClick(&s, Qt::LeftButton, {}, s.rectSegmento(2).center().toPoint());
        QCOMPARE(cambio.count(), 2);
        QCOMPARE(cambio.at(1).at(0).toString(), QStringLiteral("system"));
    }

    void filtro()
    {
        AppFilterDropdown f(QStringLiteral("Estado"), {{QStringLiteral("pendiente"), QStringLiteral("Pendiente")},
                                                       {QStringLiteral("aprobada"), QStringLiteral("Aprobada")}});
        f.show();
        // With no value the tooltip and button text come from the field's label.
        QCOMPARE(f.toolTip(), QStringLiteral("Filtrar por estado"));
        QCOMPARE(f.textoBoton(), QStringLiteral("Estado"));
        f.setValue(QStringLiteral("aprobada"));
        QCOMPARE(f.textoBoton(), QStringLiteral("Aprobada"));
        f.setValue(QStringLiteral("ya-no-existe"));
        // A value not among the options falls back to the label.
        QCOMPARE(f.textoBoton(), QStringLiteral("Estado"));
        QSignalSpy cambio(&f, &AppFilterDropdown::changed);
        ListaOpciones *menu = f.abrir();
        // "Todas" is added first; the options follow in the order given.
        QCOMPARE(menu->textosVisibles(), (QStringList{QStringLiteral("Todas"), QStringLiteral("Pendiente"), QStringLiteral("Aprobada")}));
        QCOMPARE(menu->findChild<QListWidget *>()->item(0)->text(), QStringLiteral("ESTADO"));   // the group heading
        QVERIFY(menu->elegir(QStringLiteral("Todas")));
        QCOMPARE(cambio.count(), 1);
        QVERIFY(!cambio.at(0).at(0).isValid());  // "Todas" is no filter, never its text
        QTRY_VERIFY(!menu->isVisible());
        menu = f.abrir();
        QVERIFY(menu->elegir(QStringLiteral("Pendiente")));
        QCOMPARE(cambio.at(1).at(0).toString(), QStringLiteral("pendiente"));
        // From the keyboard: a letter opens the list on the first entry that starts with it; Enter chooses.
        f.setFocus();
        // A typed letter opens the list on the first entry starting with it, here Aprobada. Enter
        // in the list then chooses it.
        QTest::keyClick(&f, 'a');
        ListaOpciones *abierta = nullptr;
        QTRY_VERIFY((abierta = listaAbierta(&f)));
        QCOMPARE(abierta->actual(), QStringLiteral("Aprobada"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(cambio.at(2).at(0).toString(), QStringLiteral("aprobada"));
    }

    void desplegable()
    {
        AppDropdownField d(QStringLiteral("MUNICIPIO"), QStringLiteral("Selecciona..."));
        d.setDisabledHint(QStringLiteral("Primero elige un departamento"));
        d.show();
        // With no options the field is inactive, shows the disabled hint, and abrir returns
        // nothing.
        QVERIFY(!d.activo());  // no options
        QCOMPARE(d.textoMostrado(), QStringLiteral("Primero elige un departamento"));
        QVERIFY(!d.abrir());
        d.setOptions({{5001, QStringLiteral("Medellín")}, {5088, QStringLiteral("Bello")}});
        QVERIFY(d.activo());
        QCOMPARE(d.textoMostrado(), QStringLiteral("Selecciona..."));
        d.setValue(9999);
        // A value not among the options leaves the placeholder showing.
        QVERIFY(d.muestraPlaceholder());
        d.setValue(5088);
        QCOMPARE(d.textoMostrado(), QStringLiteral("Bello"));
        d.setEnabled(false);
        // A disabled field shows the disabled hint even with a value chosen.
        QCOMPARE(d.textoMostrado(), QStringLiteral("Primero elige un departamento"));
        d.setEnabled(true);
        QSignalSpy cambio(&d, &AppDropdownField::changed);
        ListaOpciones *menu = d.abrir();
        // The list opens with the current value as its current entry.
        QCOMPARE(menu->actual(), QStringLiteral("Bello"));  // opens on the value
        QVERIFY(menu->elegir(QStringLiteral("Medellín")));
        QCOMPARE(cambio.count(), 1);
        QCOMPARE(cambio.at(0).at(0).toInt(), 5001);
    }

    // A choice too long for the box is shortened there and shows whole in its tooltip; one that fits has none.
    void desplegableAcortado()
    {
        const QString largo = QStringLiteral("SETP · Res. 18760000001 · 990000000-995000000 · vence 14/12/2036");
        AppDropdownField d(QStringLiteral("FACTURA ELECTRÓNICA DE VENTA"), QStringLiteral("Elige la resolución"));
        d.setOptions({{1, largo}, {2, QStringLiteral("NC · 1-500")}});
        d.setValue(1);
        d.resize(300, d.sizeHint().height());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // The box lies under the label, so the child at the bottom centre is the box that gets the
        // tooltip.
        QWidget *caja = d.childAt(d.width() / 2, d.height() - 10);
        QVERIFY(caja);
        const auto pedirTooltip = [caja] {
            const QPoint p = caja->rect().center();
            // A ToolTip event is sent directly so the test does not depend on mouse hover timing.
            QHelpEvent e(QEvent::ToolTip, p, caja->mapToGlobal(p));
            QCoreApplication::sendEvent(caja, &e);
        };
        pedirTooltip();
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), largo);
        d.setValue(2);
        pedirTooltip();
        // With a value short enough to fit, no tooltip is shown; QTRY waits for the previous one
        // to hide.
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // Every drop-down from the keyboard: Tab reaches it, arrows and typed letters choose, Enter opens;
    // a long list filters as one types (accents aside) and Enter takes the first match.
    void desplegableConTeclado()
    {
        QWidget w;
        auto *col = new QVBoxLayout(&w);
        auto *antes = new QLineEdit(&w);
        auto *d = new AppDropdownField(QStringLiteral("TIPO"), QStringLiteral("Selecciona..."), &w);
        d->setOptions({{1, QStringLiteral("Cédula")}, {2, QStringLiteral("NIT")}, {3, QStringLiteral("Pasaporte")},
                       {4, QStringLiteral("Cédula de extranjería")}});
        // Choosing only emits changed, so each drop-down here stores its own choice through
        // setValue.
        connect(d, &AppDropdownField::changed, d, [d](const QVariant &v) { d->setValue(v); });
        auto *dep = new DepartamentoDropdown(QStringLiteral("DEPARTAMENTO"), &w);
        auto *mun = new MunicipioDropdown(QStringLiteral("MUNICIPIO"), &w);
        // Choosing a department also gives the municipality drop-down its department, which makes
        // it reachable.
        connect(dep, &AppDropdownField::changed, dep, [dep, mun](const QVariant &v) {
            dep->setValue(v);
            mun->setDepartamento(v.toString());
        });
        connect(mun, &AppDropdownField::changed, mun, [mun](const QVariant &v) { mun->setValue(v); });
        for (QWidget *x : {static_cast<QWidget *>(antes), static_cast<QWidget *>(d), static_cast<QWidget *>(dep),
                           static_cast<QWidget *>(mun)})
            col->addWidget(x);
        w.resize(500, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        antes->setFocus();
        QTest::keyClick(antes, Qt::Key_Tab);
        QVERIFY(d->hasFocus());
        // Down with no value moves to the first option.
        QTest::keyClick(d, Qt::Key_Down);
        QCOMPARE(d->textoMostrado(), QStringLiteral("Cédula"));
        QTest::keyClick(d, 'p');
        QCOMPARE(d->textoMostrado(), QStringLiteral("Pasaporte"));
        // From Pasaporte, the next option starting with "c" is "Cédula de extranjería". The accent
        // in "Cé" does not stop the match.
        QTest::keyClick(d, 'c');   // the next option with the letter, accents aside
        QCOMPARE(d->textoMostrado(), QStringLiteral("Cédula de extranjería"));
        QTest::keyClick(d, 'c');   // again: on to the next one, wrapping
        QCOMPARE(d->textoMostrado(), QStringLiteral("Cédula"));
        QTest::keyClick(d, Qt::Key_Down);
        QCOMPARE(d->textoMostrado(), QStringLiteral("NIT"));

        // A municipality drop-down is not reachable until a department is chosen.
        QTest::keyClick(d, Qt::Key_Tab);
        QVERIFY(dep->hasFocus());
        // Tab from the type field goes to the department, and the municipality field accepts no
        // focus until a department is set.
        QVERIFY(mun->focusPolicy() == Qt::NoFocus);
        // Over a hundred municipalities: typing opens the list filtered by the typed text.
        dep->setValue(QStringLiteral("Antioquia"));
        mun->setDepartamento(QStringLiteral("Antioquia"));
        QVERIFY(mun->focusPolicy() != Qt::NoFocus);
        QTest::keyClick(dep, Qt::Key_Tab);
        QVERIFY(mun->hasFocus());
        // The typed "m" opens the list with a filter box. The letters typed next are added to it,
        // so the filter reads "medellin" and matches "Medellín" without the accent.
        QTest::keyClick(mun, 'm');
        ListaOpciones *lista = nullptr;
        QTRY_VERIFY((lista = listaAbierta(mun)));
        QVERIFY(lista->filtro());
        QTest::keyClicks(lista->filtro(), QStringLiteral("edellin"));
        QCOMPARE(lista->textosVisibles(), QStringList{QStringLiteral("Medellín")});
        QTest::keyClick(lista->filtro(), Qt::Key_Return);
        QCOMPARE(mun->textoMostrado(), QStringLiteral("Medellín"));
        // Nothing matches: no entry, a notice, Enter changes nothing; Escape closes.
        lista = mun->abrir();
        QTest::keyClicks(lista->filtro(), QStringLiteral("zzz"));
        QVERIFY(lista->textosVisibles().isEmpty());
        QVERIFY(lista->findChild<QLabel *>(QStringLiteral("sinCoincidencias"))->isVisible());
        QTest::keyClick(lista->filtro(), Qt::Key_Return);
        QCOMPARE(mun->textoMostrado(), QStringLiteral("Medellín"));
        QTest::keyClick(lista->filtro(), Qt::Key_Escape);
        QTRY_VERIFY(!lista->isVisible());
    }

    // ---- search and text

    void barraDeBusqueda()
    {
        AppSearchBar b(QStringLiteral("Buscar"));
        b.show();
        QSignalSpy cambio(&b, &AppSearchBar::changed);
        auto *limpiar = b.findChild<OrvanePressable *>(QStringLiteral("limpiarBusqueda"));
        QVERIFY(!limpiar->isVisible());
        QTest::keyClicks(b.lineEdit(), QStringLiteral("ana"));
        // changed is emitted once for each key, so "ana" gives three signals.
        QCOMPARE(cambio.count(), 3);
        QCOMPARE(cambio.last().at(0).toString(), QStringLiteral("ana"));
        QVERIFY(limpiar->isVisible());
        QTest::mouseClick(limpiar, Qt::LeftButton);
        QCOMPARE(b.text(), QString());
        // The clear button empties the box and emits one more changed, with empty text.
        QCOMPARE(cambio.count(), 4);
        QCOMPARE(cambio.last().at(0).toString(), QString());
    }

    void campoDeBusqueda()
    {
        AppSearchField f(QStringLiteral("CLIENTE"), QStringLiteral("Buscar cliente"), QStringLiteral("user"));
        f.show();
        f.setIsSet(true);
        // The clear button needs an onClear handler. With one, it shows when the field is set or
        // has text.
        QVERIFY(!f.botonLimpiarVisible());  // without onClear never
        int limpiezas = 0;
        f.setOnClear([&] { ++limpiezas; });
        QVERIFY(f.botonLimpiarVisible());    // set and empty text still shows it
        f.setIsSet(false);
        QVERIFY(!f.botonLimpiarVisible());
        f.setText(QStringLiteral("x"));
        QVERIFY(f.botonLimpiarVisible());
        QTest::mouseClick(f.findChild<OrvanePressable *>(QStringLiteral("limpiar")), Qt::LeftButton);
        QCOMPARE(limpiezas, 1);
        QCOMPARE(f.text(), QStringLiteral("x"));  // the field clears nothing itself
    }

    void panelDeResultados()
    {
        AppSearchResultsPanel p;
        p.setEmptyText(QStringLiteral("No se encontraron resultados"));
        p.setLoadingMore(true);
        // Zero items with a null builder shows the empty text. The loader row appears only once
        // there is an item.
        p.setItems(0, nullptr);
        p.show();
        QVERIFY(p.muestraVacio());
        QVERIFY(!p.findChild<AppLoader *>());  // the spinner row only after at least one item
        int tocado = -1;
        p.setItems(2, [&](int i) {
            return new AppSearchResultTile(QStringLiteral("user"), QStringLiteral("C%1").arg(i), QStringLiteral("s"),
                                           [&tocado, i] { tocado = i; });
        });
        QVERIFY(!p.muestraVacio());
        QVERIFY(p.findChild<AppLoader *>());
        auto tiles = p.findChildren<AppSearchResultTile *>();
        QCOMPARE(tiles.size(), 2);
        QTest::mouseClick(tiles[1]->findChild<OrvanePressable *>(), Qt::LeftButton);
        QCOMPARE(tocado, 1);
    }

    void campoDeTexto()
    {
        AppTextField f(QStringLiteral("CONTRASEÑA"), QStringLiteral("****"));
        f.setMaxLines(3);
        // More than one line makes the editor a QPlainTextEdit.
        QVERIFY(qobject_cast<QPlainTextEdit *>(f.editor()));
        f.setObscureText(true);  // obscured forces one line
        QVERIFY(f.lineEdit());
        QCOMPARE(f.lineEdit()->echoMode(), QLineEdit::Password);
        f.setValidator([](const QString &t) { return t.size() < 4 ? QStringLiteral("Mínimo 4 caracteres") : QString(); });
        f.show();
        QSignalSpy enviado(&f, &AppTextField::submitted);
        QTest::keyClicks(f.lineEdit(), QStringLiteral("abc"));
        // Three characters fail the four-character rule. The error shows, and the box outline
        // turns to the danger colour.
        QVERIFY(!f.validar());
        QCOMPARE(f.error(), QStringLiteral("Mínimo 4 caracteres"));
        QCOMPARE(f.caja()->contorno().first, OrvaneColors::c().danger);
        QTest::keyClicks(f.lineEdit(), QStringLiteral("d"));  // revalidates while an error is shown
        QCOMPARE(f.error(), QString());
        // Return sends submitted with the full text, now "abcd".
        QTest::keyClick(f.lineEdit(), Qt::Key_Return);
        QCOMPARE(enviado.count(), 1);
        QCOMPARE(enviado.at(0).at(0).toString(), QStringLiteral("abcd"));
        f.setEnabled(false);
        // A disabled field draws its outline in borderSubtle.
        QCOMPARE(f.caja()->contorno().first, OrvaneColors::c().borderSubtle);
    }

    void validarFormulario()
    {
        QWidget form;
        auto *a = new AppTextField(QStringLiteral("A"), {}, &form);
        auto *b = new AppTextField(QStringLiteral("B"), {}, &form);
        const auto obligatorio = [](const QString &t) { return t.isEmpty() ? QStringLiteral("Campo obligatorio") : QString(); };
        a->setValidator(obligatorio);
        b->setValidator(obligatorio);
        a->setText(QStringLiteral("x"));
        // A is valid and B is empty, so the form fails, and B's message is set even though A was
        // checked first.
        QVERIFY(!AppTextField::validarFormulario(&form));
        QCOMPARE(b->error(), QStringLiteral("Campo obligatorio"));  // every field shows its message
        b->setText(QStringLiteral("y"));
        QVERIFY(AppTextField::validarFormulario(&form));
    }

    // A stored amount opens in its box exactly (cents included), and the box sends what it shows:
    // opening and saving a record never changes an amount the user did not touch.
    void montoIdaYVuelta_data()
    {
        QTest::addColumn<double>("guardado");
        QTest::addColumn<QString>("caja");
        // A point groups thousands and a comma marks cents. Cents appear only when the amount is
        // not whole.
        QTest::newRow("con centavos") << 1249999.5 << "1.249.999,50";
        QTest::newRow("entero") << 800000.0 << "800.000";
        QTest::newRow("un centavo") << 0.01 << "0,01";
        QTest::newRow("cero") << 0.0 << "0";
    }
    void montoIdaYVuelta()
    {
        QFETCH(double, guardado);
        QFETCH(QString, caja);
        QCOMPARE(moneda::textoCampo(guardado), caja);
        // Reading the box text back must give the stored amount exactly; the comparison is exact.
        QCOMPARE(moneda::parseMonedaOCero(caja), guardado);
    }

    void formateadorEnCampo()
    {
        AppTextField f(QStringLiteral("VALOR"));
        f.setInputFormatters({moneda::MonedaInputFormatter{}});
        f.show();
        QTest::keyClicks(f.lineEdit(), QStringLiteral("1250000"));
        // The formatter groups digits as they are typed: "1250000" becomes "1.250.000".
        QCOMPARE(f.text(), QStringLiteral("1.250.000"));
    }
};

QTEST_MAIN(TstKitCampos)
#include "tst_kit_campos.moc"
