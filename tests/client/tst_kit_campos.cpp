// Input views: typed and picker date fields, segmented control, drop-downs, search pieces, text field.
#include <QtTest>

#include <QCalendarWidget>
#include <QMenu>
#include <QPlainTextEdit>

#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_date_field.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "theme/app_loader.h"
#include "utils/moneda.h"

class TstKitCampos : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        aplicarTema(*qApp, false, false);
        AppMotion::fijarReduccion(true);
    }

    // ---- typed date field

    void mascara_data()
    {
        QTest::addColumn<QString>("antes");
        QTest::addColumn<QString>("nuevo");
        QTest::addColumn<QString>("queda");
        QTest::newRow("ocho digitos") << "" << "01022024" << "01/02/2024";
        QTest::newRow("barras escritas no cuentan") << "" << "1/2/2024" << "12/20/24";
        QTest::newRow("noveno digito") << "01/02/2024" << "01/02/20245" << "01/02/2024";
        QTest::newRow("letras fuera") << "" << "0a1b" << "01";
        QTest::newRow("siete digitos") << "" << "0101202" << "01/01/202";
    }
    void mascara()
    {
        QFETCH(QString, antes);
        QFETCH(QString, nuevo);
        QFETCH(QString, queda);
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
        QTest::newRow("vacio") << "  " << vacio << QDate();
        QTest::newRow("normal") << "05/03/2024" << fecha << QDate(2024, 3, 5);
        QTest::newRow("bisiesto") << "29/02/2024" << fecha << QDate(2024, 2, 29);
        QTest::newRow("31 de febrero") << "31/02/2024" << error << QDate();
        QTest::newRow("29 de febrero no bisiesto") << "29/02/2023" << error << QDate();
        QTest::newRow("31 de abril") << "31/04/2024" << error << QDate();
        QTest::newRow("dia cero") << "00/03/2024" << error << QDate();
        QTest::newRow("mes cero") << "01/00/2024" << error << QDate();
        QTest::newRow("mes 13") << "01/13/2024" << error << QDate();
        QTest::newRow("1900") << "01/01/1900" << error << QDate();
        QTest::newRow("1901") << "01/01/1901" << fecha << QDate(1901, 1, 1);
        QTest::newRow("año de tres cifras") << "01/01/202" << error << QDate();
        QTest::newRow("fuera del calendario") << "15/06/2019" << fecha << QDate(2019, 6, 15);
        QTest::newRow("dos partes") << "01/2024" << error << QDate();
    }
    void lectura()
    {
        QFETCH(QString, texto);
        QFETCH(int, lectura);
        QFETCH(QDate, fecha);
        QDate f;
        QCOMPARE(int(AppDateField::parsear(texto, &f)), lectura);
        if (lectura == int(AppDateField::Lectura::fecha))
            QCOMPARE(f, fecha);
    }

    void campoTecleado()
    {
        QWidget w;
        auto *campo = new AppDateField(QStringLiteral("FECHA"), &w);
        auto *otro = new QLineEdit(&w);
        otro->move(0, 200);
        campo->setValue(QDate(2024, 3, 5));
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(campo->text(), QStringLiteral("05/03/2024"));
        QSignalSpy cambio(campo, &AppDateField::changed);
        // An invalid date puts back the current value's text and reports nothing.
        campo->lineEdit()->setFocus();
        campo->lineEdit()->selectAll();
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
        QCOMPARE(cambio.at(0).at(0).toDate(), QDate(2024, 2, 29));
        // Emptying the box and leaving it reports nothing chosen.
        campo->lineEdit()->clear();
        otro->setFocus();
        QTRY_COMPARE(cambio.count(), 2);
        QVERIFY(!cambio.at(1).at(0).toDate().isValid());
        // The same value passed again leaves the text alone; a new one rewrites it.
        campo->lineEdit()->setText(QStringLiteral("01/01"));
        campo->setValue(QDate(2024, 3, 5));
        QCOMPARE(campo->text(), QStringLiteral("01/01"));
        campo->setValue(QDate(2025, 12, 1));
        QCOMPARE(campo->text(), QStringLiteral("01/12/2025"));
    }

    void calendario()
    {
        QCOMPARE(MiniCalendario::celdasVacias(QDate(2024, 4, 1)), 0);  // a Monday
        QCOMPARE(MiniCalendario::celdasVacias(QDate(2024, 9, 1)), 6);  // a Sunday
        QWidget w;
        w.resize(800, 700);
        auto *campo = new AppDateField(QStringLiteral("FECHA"), &w);
        w.show();
        QCOMPARE(campo->minimoEfectivo(), QDate(2020, 1, 1));
        QVERIFY(campo->maximoEfectivo() > QDate::currentDate().addYears(5));  // future days stay offered
        QCOMPARE(campo->diaInicialCalendario(), QDate::currentDate());
        campo->setMaxDate(QDate(2023, 6, 30));
        QCOMPARE(campo->diaInicialCalendario(), QDate(2023, 6, 30));
        campo->setValue(QDate(2023, 12, 10));
        campo->setMaxDate(QDate());
        QSignalSpy cambio(campo, &AppDateField::changed);
        QTest::mouseClick(campo->findChild<OrvanePressable *>(QStringLiteral("abrirCalendario")), Qt::LeftButton);
        MiniCalendario *cal = campo->calendario();
        QVERIFY(cal);
        QCOMPARE(cal->titulo(), QStringLiteral("diciembre 2023"));
        QTest::mouseClick(cal->findChild<OrvanePressable *>(QStringLiteral("mesSiguiente")), Qt::LeftButton);
        QCOMPARE(cal->titulo(), QStringLiteral("enero 2024"));
        QTest::mouseClick(cal->findChild<OrvanePressable *>(QStringLiteral("mesAnterior")), Qt::LeftButton);
        QTest::mouseClick(cal->findChild<OrvanePressable *>(QStringLiteral("mesAnterior")), Qt::LeftButton);
        QCOMPARE(cal->titulo(), QStringLiteral("noviembre 2023"));
        QVERIFY(!cal->habilitado(QDate(2019, 12, 31)));
        QTest::mouseClick(cal, Qt::LeftButton, {}, cal->rectDia(QDate(2023, 11, 20)).center().toPoint());
        QCOMPARE(cambio.count(), 1);
        QCOMPARE(cambio.at(0).at(0).toDate(), QDate(2023, 11, 20));
        QCOMPARE(campo->text(), QStringLiteral("20/11/2023"));
        QTRY_VERIFY(!campo->calendario());
    }

    void selectorDeFecha()
    {
        form_fields::AppDateField campo(QStringLiteral("FECHA NACIMIENTO"));
        QCOMPARE(campo.texto(), QStringLiteral("dd/mm/aaaa"));
        QCOMPARE(campo.fechaInicialPicker(), QDate(QDate::currentDate().year() - 25, 1, 1));
        campo.setValue(QDate(1990, 7, 14));
        QCOMPARE(campo.texto(), QStringLiteral("14/07/1990"));
        QCOMPARE(campo.fechaInicialPicker(), QDate(1990, 7, 14));
        campo.show();
        QCalendarWidget *cal = campo.abrir();
        QCOMPARE(cal->minimumDate(), QDate(1950, 1, 1));
        QCOMPARE(cal->maximumDate(), QDate(QDate::currentDate().year() + 1, 1, 1));
        QCOMPARE(cal->selectedDate(), QDate(1990, 7, 14));
        QSignalSpy cambio(&campo, &form_fields::AppDateField::changed);
        emit cal->clicked(QDate(1991, 1, 2));
        QCOMPARE(cambio.count(), 1);
        // An old date outside the picker's range opens without failing.
        campo.setValue(QDate(1930, 5, 5));
        QCalendarWidget *viejo = campo.abrir();
        QCOMPARE(viejo->selectedDate(), QDate(1950, 1, 1));
    }

    // ---- choices

    void segmentado()
    {
        AppSegmented s({{QStringLiteral("light"), QStringLiteral("Claro")}, {QStringLiteral("dark"), QStringLiteral("Oscuro")},
                        {QStringLiteral("system"), QStringLiteral("Sistema")}});
        s.resize(330, 38);
        s.show();
        QSignalSpy cambio(&s, &AppSegmented::changed);
        s.setSelected(QStringLiteral("otro"));
        QCOMPARE(s.selectedIndex(), -1);
        QTest::mouseClick(&s, Qt::LeftButton, {}, s.rectSegmento(0).center().toPoint());
        QCOMPARE(cambio.count(), 1);
        QCOMPARE(cambio.at(0).at(0).toString(), QStringLiteral("light"));
        QCOMPARE(s.selectedIndex(), -1);  // the caller sets the selection
        s.setSelected(QStringLiteral("dark"));
        QCOMPARE(s.selectedIndex(), 1);
        QTest::mouseClick(&s, Qt::LeftButton, {}, s.rectSegmento(1).center().toPoint());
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
        QCOMPARE(f.toolTip(), QStringLiteral("Filtrar por estado"));
        QCOMPARE(f.textoBoton(), QStringLiteral("Estado"));
        f.setValue(QStringLiteral("aprobada"));
        QCOMPARE(f.textoBoton(), QStringLiteral("Aprobada"));
        f.setValue(QStringLiteral("ya-no-existe"));
        QCOMPARE(f.textoBoton(), QStringLiteral("Estado"));
        QSignalSpy cambio(&f, &AppFilterDropdown::changed);
        QMenu *menu = f.abrir();
        const auto acciones = menu->actions();
        QCOMPARE(acciones.size(), 4);  // header, "Todas", two options
        QCOMPARE(acciones[0]->text(), QStringLiteral("ESTADO"));
        QVERIFY(!acciones[0]->isEnabled());
        QCOMPARE(acciones[1]->text(), QStringLiteral("Todas"));
        acciones[1]->trigger();
        QCOMPARE(cambio.count(), 1);
        QVERIFY(!cambio.at(0).at(0).isValid());  // "Todas" is no filter, never its text
        menu->close();
        menu = f.abrir();
        menu->actions()[2]->trigger();
        QCOMPARE(cambio.at(1).at(0).toString(), QStringLiteral("pendiente"));
        menu->close();
    }

    void desplegable()
    {
        AppDropdownField d(QStringLiteral("MUNICIPIO"), QStringLiteral("Selecciona..."));
        d.setDisabledHint(QStringLiteral("Primero elige un departamento"));
        d.show();
        QVERIFY(!d.activo());  // no options
        QCOMPARE(d.textoMostrado(), QStringLiteral("Primero elige un departamento"));
        QVERIFY(!d.abrir());
        d.setOptions({{5001, QStringLiteral("Medellín")}, {5088, QStringLiteral("Bello")}});
        QVERIFY(d.activo());
        QCOMPARE(d.textoMostrado(), QStringLiteral("Selecciona..."));
        d.setValue(9999);
        QVERIFY(d.muestraPlaceholder());
        d.setValue(5088);
        QCOMPARE(d.textoMostrado(), QStringLiteral("Bello"));
        d.setEnabled(false);
        QCOMPARE(d.textoMostrado(), QStringLiteral("Primero elige un departamento"));
        d.setEnabled(true);
        QSignalSpy cambio(&d, &AppDropdownField::changed);
        QMenu *menu = d.abrir();
        menu->actions()[0]->trigger();
        QCOMPARE(cambio.count(), 1);
        QCOMPARE(cambio.at(0).at(0).toInt(), 5001);
        menu->close();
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
        QCOMPARE(cambio.count(), 3);
        QCOMPARE(cambio.last().at(0).toString(), QStringLiteral("ana"));
        QVERIFY(limpiar->isVisible());
        QTest::mouseClick(limpiar, Qt::LeftButton);
        QCOMPARE(b.text(), QString());
        QCOMPARE(cambio.count(), 4);
        QCOMPARE(cambio.last().at(0).toString(), QString());
    }

    void campoDeBusqueda()
    {
        AppSearchField f(QStringLiteral("CLIENTE"), QStringLiteral("Buscar cliente"), QStringLiteral("user"));
        f.show();
        f.setIsSet(true);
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
        QVERIFY(qobject_cast<QPlainTextEdit *>(f.editor()));
        f.setObscureText(true);  // obscured forces one line
        QVERIFY(f.lineEdit());
        QCOMPARE(f.lineEdit()->echoMode(), QLineEdit::Password);
        f.setValidator([](const QString &t) { return t.size() < 4 ? QStringLiteral("Mínimo 4 caracteres") : QString(); });
        f.show();
        QSignalSpy enviado(&f, &AppTextField::submitted);
        QTest::keyClicks(f.lineEdit(), QStringLiteral("abc"));
        QVERIFY(!f.validar());
        QCOMPARE(f.error(), QStringLiteral("Mínimo 4 caracteres"));
        QCOMPARE(f.caja()->contorno().first, OrvaneColors::c().danger);
        QTest::keyClicks(f.lineEdit(), QStringLiteral("d"));  // revalidates while an error is shown
        QCOMPARE(f.error(), QString());
        QTest::keyClick(f.lineEdit(), Qt::Key_Return);
        QCOMPARE(enviado.count(), 1);
        QCOMPARE(enviado.at(0).at(0).toString(), QStringLiteral("abcd"));
        f.setEnabled(false);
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
        QVERIFY(!AppTextField::validarFormulario(&form));
        QCOMPARE(b->error(), QStringLiteral("Campo obligatorio"));  // every field shows its message
        b->setText(QStringLiteral("y"));
        QVERIFY(AppTextField::validarFormulario(&form));
    }

    // An amount a form sends: the stored value with its cents while its box still reads what it
    // opened with (the box shows it rounded), else what was typed.
    void montoAEnviar_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("inicial");
        QTest::addColumn<QJsonValue>("guardado");
        QTest::addColumn<QJsonValue>("enviado");
        QTest::newRow("untouched, cents kept") << "1.250.000" << "1.250.000" << QJsonValue(1249999.5) << QJsonValue(1249999.5);
        QTest::newRow("untouched, whole") << "800.000" << "800.000" << QJsonValue(800000) << QJsonValue(800000);
        QTest::newRow("typed") << "1.300.000" << "1.250.000" << QJsonValue(1249999.5) << QJsonValue(1300000);
        QTest::newRow("cleared") << "" << "1.250.000" << QJsonValue(1249999.5) << QJsonValue(0);
        QTest::newRow("nothing stored") << "50.000" << "50.000" << QJsonValue() << QJsonValue(50000);
        QTest::newRow("stored as text") << "50.000" << "50.000" << QJsonValue("49999.9") << QJsonValue(50000);
    }
    void montoAEnviar()
    {
        QFETCH(QString, texto);
        QFETCH(QString, inicial);
        QFETCH(QJsonValue, guardado);
        QFETCH(QJsonValue, enviado);
        QCOMPARE(form_fields::montoAEnviar(texto, inicial, guardado), enviado);
    }

    void formateadorEnCampo()
    {
        AppTextField f(QStringLiteral("VALOR"));
        f.setInputFormatters({moneda::MonedaInputFormatter{}});
        f.show();
        QTest::keyClicks(f.lineEdit(), QStringLiteral("1250000"));
        QCOMPARE(f.text(), QStringLiteral("1.250.000"));
    }
};

QTEST_MAIN(TstKitCampos)
#include "tst_kit_campos.moc"
