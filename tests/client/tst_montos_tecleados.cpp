// What the user types into a money, rate or quantity field, what the field then shows, whether it says
// that something typed was not taken, and the value that goes to the server. Each row opens the real
// dialog against a scripted server, types key by key, saves, and reads the body that was sent.
#include "apoyo_guion.h"
#include "widgets/caja/caja_acciones.h"
#include "widgets/dialogos/ajuste_inventario_modal.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/ventas/linea_documento_modal.h"
#include "widgets/dialogos/cliente_modal.h"
#include "widgets/dialogos/config_negocio_modal.h"
#include "widgets/dialogos/empleado_modal.h"
#include "widgets/dialogos/producto_modal.h"
#include "widgets/dialogos/tarifas_ica_modal.h"

#include <QJsonArray>
#include <QVBoxLayout>

namespace {
// Empties the box and types `texto` key by key, as a user does.
void teclearEn(AppTextField *f, const QString &texto)
{
    // Focus comes first so the key clicks reach this line edit. selectAll and one Backspace then
    // clear whatever the dialog or an earlier fill left, so each row starts from an empty box.
    f->lineEdit()->setFocus();
    f->lineEdit()->selectAll();
    QTest::keyClick(f->lineEdit(), Qt::Key_Backspace);
    teclear(f->lineEdit(), texto);
}

}

// Every row uses the one EscenarioGuion in e_. init opens a fresh window before each row and
// cleanup closes it after, so a dialog left open by one row does not reach the next.
class TstMontosTecleados : public QObject {
    Q_OBJECT

    EscenarioGuion e_;

    // This is null while no dialog is open. abrir waits for it to become non-null, and
    // guardarYLeer waits for it to return to null after saving.
    AppModal *modal() const { return e_.modal(); }
    // Finds the field by objectName anywhere under the open dialog. It answers null when no dialog
    // is open or no child has that name, so callers must check.
    AppTextField *campo(const QString &nombre) const
    {
        AppModal *m = modal();
        return m ? m->findChild<AppTextField *>(nombre) : nullptr;
    }
    void escribir(const QString &nombre, const QString &texto)
    {
        AppTextField *f = campo(nombre);
        // A failed QVERIFY2 in a helper records the failure and leaves only this helper. The
        // calling test keeps running and fails later at its own checks.
        QVERIFY2(f, qPrintable(nombre));
        teclearEn(f, texto);
    }

    // Opens the dialog of `dialogo` with every other required field filled; answers its field's name.
    QString abrir(const QString &dialogo)
    {
        // The two ConfigNegocioModal branches share this object. Its caja_base_sugerida and
        // reteiva_tarifa are the starting values that the typed text replaces.
        const QJsonObject config{{"caja_base_sugerida", 0}, {"reteiva_tarifa", "15"}};
        // Both keys open the product dialog. For divisiones, a price is also typed and the widget
        // named menudeo is clicked before the row types into the answered field.
        if (dialogo == QLatin1String("precio") || dialogo == QLatin1String("divisiones")) {
            ProductoModal::show(e_.ventana.get(), [](const QJsonObject &) {}, *e_.ambito);
            // qWaitFor gives up after its default five seconds. The empty answer then fails
            // QVERIFY(!nombre.isEmpty()) in montos.
            if (!QTest::qWaitFor([this] { return modal() != nullptr; }))
                return {};
            escribir(QStringLiteral("nombre"), QStringLiteral("Aceite de girasol"));
            if (dialogo == QLatin1String("precio"))
                return QStringLiteral("precio");
            escribir(QStringLiteral("precio"), QStringLiteral("9500"));
            QTest::mouseClick(modal()->findChild<QWidget *>(QStringLiteral("menudeo")), Qt::LeftButton);
            return QStringLiteral("divisiones");
        }
        // The client dialog gets an identification, name, phone and email before the cupo field is
        // typed.
        if (dialogo == QLatin1String("cupo")) {
            ClienteModal::show(e_.ventana.get(), [](const QJsonObject &) {}, *e_.ambito);
            if (!QTest::qWaitFor([this] { return modal() != nullptr; }))
                return {};
            escribir(QStringLiteral("identificacion"), QStringLiteral("1023456789"));
            escribir(QStringLiteral("nombre"), QStringLiteral("Tienda La Esquina"));
            escribir(QStringLiteral("telefono"), QStringLiteral("3001234567"));
            escribir(QStringLiteral("email"), QStringLiteral("esquina@example.com"));
            return QStringLiteral("cupo");
        }
        // The row key "salario" answers the field "salario_base". The row key and the field name
        // need not match.
        if (dialogo == QLatin1String("salario")) {
            EmpleadoModal::show(e_.ventana.get(), std::nullopt, [](const QJsonObject &) {}, *e_.ambito);
            if (!QTest::qWaitFor([this] { return modal() != nullptr; }))
                return {};
            escribir(QStringLiteral("nombres"), QStringLiteral("Ana María"));
            escribir(QStringLiteral("apellidos"), QStringLiteral("Restrepo"));
            escribir(QStringLiteral("numero_documento"), QStringLiteral("43123456"));
            return QStringLiteral("salario_base");
        }
        // Only the base field is typed here. Since "base caja" has no entry in botones,
        // guardarYLeer saves through the button whose text is "Abrir".
        if (dialogo == QLatin1String("base caja")) {
            caja_acciones::abrirCajaModal(e_.ventana.get(), *e_.ambito);
            if (!QTest::qWaitFor([this] { return modal() != nullptr; }))
                return {};
            return QStringLiteral("base_inicial");
        }
        if (dialogo == QLatin1String("base sugerida")) {
            ConfigNegocioModal::caja(config, e_.ventana.get(), 4, [](const QJsonObject &) {});
            if (!QTest::qWaitFor([this] { return modal() != nullptr; }))
                return {};
            return QStringLiteral("baseSugerida");
        }
        if (dialogo == QLatin1String("reteiva")) {
            ConfigNegocioModal::retenciones(config, e_.ventana.get(), 4, [](const QJsonObject &) {});
            if (!QTest::qWaitFor([this] { return modal() != nullptr; }))
                return {};
            return QStringLiteral("tarifaReteiva");
        }
        if (dialogo == QLatin1String("ica")) {
            // The editor starts from an existing rate with tarifa_por_mil 7. The row's typed text
            // replaces that value before saving.
            auto *editor = new TarifaIcaEditor(4, QJsonObject{{"id_tarifa_ica", 3}, {"municipality_id", 5001},
                                                              {"codigo_actividad", "4321"}, {"nombre_actividad", "Obras"},
                                                              {"tarifa_por_mil", 7}});
            AppModal::show(e_.ventana.get(), QStringLiteral("Editar tarifa de ICA"), editor);
            if (!QTest::qWaitFor([this] { return modal() != nullptr; }))
                return {};
            return QStringLiteral("tarifaPorMil");
        }
        // An unknown key answers an empty name, which montos rejects.
        return {};
    }

    // Presses the dialog's save button and answers the body of the request it sent.
    QJsonObject guardarYLeer(const QString &dialogo)
    {
        // olvidar runs before the click. The loop below then takes the first POST or PUT in
        // peticiones() as the save request and ignores any GET the dialog made.
        e_.guion->olvidar();
        // Maps each row key to the objectName of its save button. Keys not listed fall back to the
        // button found by its text.
        static const QHash<QString, QString> botones = {
            {"precio", "guardarProducto"}, {"divisiones", "guardarProducto"}, {"cupo", "guardarCliente"},
            {"salario", "guardarEmpleado"}, {"base sugerida", "guardarConfig"}, {"reteiva", "guardarConfig"},
            {"ica", "guardarTarifa"}};
        AppButton *b = botones.contains(dialogo) ? modal()->findChild<AppButton *>(botones.value(dialogo))
                                                 : botonTexto(modal(), QStringLiteral("Abrir"));
        if (!b)
            return {};
        QTest::mouseClick(b, Qt::LeftButton);
        // Polls 200 times at 10 ms, about two seconds. If no POST or PUT appears, the empty object
        // makes the contains check in montos fail and print the body.
        for (int i = 0; i < 200; ++i) {
            for (const PeticionSimulada &p : e_.guion->peticiones()) {
                if (p.metodo == "POST" || p.metodo == "PUT") {
                    // The dialog takes the answer and closes before the next row.
                    (void)QTest::qWaitFor([this] { return modal() == nullptr; }, 2000);
                    return QJsonDocument::fromJson(p.cuerpo).object();
                }
            }
            QTest::qWait(10);
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        // Writes answer as the endpoints do when they accept; the suggested base is none.
        e_.iniciar(QStringLiteral("tst_montos_tecleados"), [](const PeticionSimulada &p) {
            // A GET whose path contains "base" gets {"monto":0}; every other GET gets an empty
            // items list. A POST answers 201, and a PUT or any other method answers 200.
            if (p.metodo == "GET")
                return ServidorSimulado::json(200, p.ruta.contains("base") ? "{\"monto\":0}" : "{\"items\":[]}");
            return ServidorSimulado::json(p.metodo == "POST" ? 201 : 200, "{\"success\":true}");
        });
    }
    void init() { e_.abrirVentana(); }
    void cleanup() { e_.cerrar(); }

    // The table: dialog, keys typed, text shown, whether a reason is shown, key sent and value sent.
    void montos_data()
    {
        QTest::addColumn<QString>("dialogo");
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("muestra");
        QTest::addColumn<bool>("avisa");
        QTest::addColumn<QString>("clave");
        // enviado is a QJsonValue so that a row can expect either a number or a string.
        QTest::addColumn<QJsonValue>("enviado");
        const auto fila = [](const char *nombre, const char *dialogo, const QString &tecleado, const QString &muestra, bool avisa,
                             const char *clave, QJsonValue enviado) {
            // The lambda turns the row's C strings into QString through fromUtf8. Numeric literals
            // become QJsonValue numbers through its constructor.
            QTest::newRow(nombre) << QString::fromUtf8(dialogo) << tecleado << muestra << avisa << QString::fromUtf8(clave) << enviado;
        };
        // Whole pesos: the point groups thousands; a decimal comma is refused and said, never dropped.
        fila("precio 9500", "precio", "9500", "9.500", false, "precio_venta", 9500);
        fila("precio con puntos", "precio", "1.500.000", "1.500.000", false, "precio_venta", 1500000);
        // The currency sign and the space are not kept and raise no warning. Only the digits and
        // the grouping point remain.
        fila("precio con signo", "precio", "$ 12.999", "12.999", false, "precio_venta", 12999);
        // The trailing comma is refused with a warning. The field keeps "12.999", and 12999 is
        // still sent.
        fila("precio coma refusada", "precio", "12.999,", "12.999", true, "precio_venta", 12999);
        fila("cupo", "cupo", "2000000", "2.000.000", false, "cupo_credito", 2000000);
        fila("cupo coma refusada", "cupo", "350.000,", "350.000", true, "cupo_credito", 350000);
        fila("salario", "salario", "1423500", "1.423.500", false, "salario_base", 1423500);
        fila("salario coma refusada", "salario", "1.423.500,", "1.423.500", true, "salario_base", 1423500);
        fila("base de caja", "base caja", "150000", "150.000", false, "base_inicial", 150000);
        fila("base de caja coma refusada", "base caja", "150.000,", "150.000", true, "base_inicial", 150000);
        fila("base sugerida", "base sugerida", "200.000", "200.000", false, "caja_base_sugerida", 200000);
        // Rates: the es-CO decimal comma (a typed point reads as the comma); what shows is what goes.
        fila("ica con coma", "ica", "11,04", "11,04", false, "tarifa_por_mil", 11.04);
        fila("ica con punto", "ica", "11.04", "11,04", false, "tarifa_por_mil", 11.04);
        fila("ica entera", "ica", "7", "7", false, "tarifa_por_mil", 7);
        // A fourth decimal is refused, so the ICA rate holds at most three: "9,6655" stops at
        // "9,665".
        fila("ica cuarto decimal", "ica", "9,6655", "9,665", true, "tarifa_por_mil", 9.665);
        // The second comma is refused, and the digits after it still enter: "13,,8" becomes
        // "13,8".
        fila("ica dos comas", "ica", "13,,8", "13,8", true, "tarifa_por_mil", 13.8);
        // The withholding rate goes out as a string with a point decimal, while the field shows a
        // comma. A third decimal is refused: "2,505" shows "2,50" and sends "2.5".
        fila("reteiva con coma", "reteiva", "15,5", "15,5", false, "reteiva_tarifa", QStringLiteral("15.5"));
        fila("reteiva entera", "reteiva", "19", "19", false, "reteiva_tarifa", QStringLiteral("19"));
        fila("reteiva tercer decimal", "reteiva", "2,505", "2,50", true, "reteiva_tarifa", QStringLiteral("2.5"));
        // Whole counts: no decimals, said when a comma or a point is typed.
        fila("divisiones", "divisiones", "12", "12", false, "unidades_por_empaque", 12);
        // The comma is refused with a warning. The count stays 2.
        fila("divisiones con coma", "divisiones", "2,", "2", true, "unidades_por_empaque", 2);
    }
    void montos()
    {
        QFETCH(QString, dialogo);
        QFETCH(QString, tecleado);
        QFETCH(QString, muestra);
        QFETCH(bool, avisa);
        QFETCH(QString, clave);
        QFETCH(QJsonValue, enviado);
        const QString nombre = abrir(dialogo);
        QVERIFY(!nombre.isEmpty());
        escribir(nombre, tecleado);
        AppTextField *f = campo(nombre);
        // The shown text is checked right after typing. The warning is checked with QTRY, which
        // retries until it matches or times out.
        QCOMPARE(f->text(), muestra);
        QTRY_COMPARE(!f->aviso().isEmpty(), avisa);
        const QJsonObject cuerpo = guardarYLeer(dialogo);
        QVERIFY2(cuerpo.contains(clave), QJsonDocument(cuerpo).toJson().constData());
        // Strings must match exactly. Numbers are compared as doubles, so an int 9500 equals
        // 9500.0, and QCOMPARE on doubles compares fuzzily, which covers 11.04.
        if (enviado.isString())
            QCOMPARE(cuerpo.value(clave), enviado);
        else
            QCOMPARE(cuerpo.value(clave).toDouble(), enviado.toDouble());
    }

    // Quantities of an inventory adjustment: up to five decimals, a point is the decimal comma, no sign.
    void cantidades_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("muestra");
        QTest::addColumn<bool>("avisa");
        QTest::addColumn<double>("enviado");
        QTest::newRow("entera") << "12" << "12" << false << 12.0;
        QTest::newRow("coma") << "2,5" << "2,5" << false << 2.5;
        QTest::newRow("punto") << "2.5" << "2,5" << false << 2.5;
        QTest::newRow("cinco decimales") << "0,12345" << "0,12345" << false << 0.12345;
        // A sixth decimal is refused: "1,123456" keeps five decimals, "1,12345", and the line
        // carries 1.12345.
        QTest::newRow("sexto decimal") << "1,123456" << "1,12345" << true << 1.12345;
        // The minus sign is refused with a warning. The field shows "3", and 3 is sent.
        QTest::newRow("signo") << "-3" << "3" << true << 3.0;
    }
    void cantidades()
    {
        QFETCH(QString, tecleado);
        QFETCH(QString, muestra);
        QFETCH(bool, avisa);
        QFETCH(double, enviado);
        AjusteController c(*e_.ambito, 4, false, true, {}, std::nullopt);
        // The mode is set before the body is built, so the body is made for a movement.
        c.modo = AjusteModo::movimiento;
        auto *cuerpo = new AjusteModalBody(c, e_.ventana.get());
        cuerpo->resize(900, 600);
        cuerpo->show();
        // Adding the product creates the quantity field asynchronously, so QTRY_VERIFY waits for a
        // child named "cantidad" before typing.
        c.agregarProducto({{"id_producto", 9}, {"nombre", "Arroz Diana 500 g"}, {"precio_venta", 2500}, {"stock_actual", 10}});
        QTRY_VERIFY(cuerpo->findChild<AppTextField *>(QStringLiteral("cantidad")));
        AppTextField *f = cuerpo->findChild<AppTextField *>(QStringLiteral("cantidad"));
        teclearEn(f, tecleado);
        QCOMPARE(f->text(), muestra);
        QTRY_COMPARE(!f->aviso().isEmpty(), avisa);
        // The request body is read straight from the controller; no server is involved. The single
        // product added gives exactly one line.
        const QJsonArray lineas = c.cuerpo().value(QStringLiteral("lineas")).toArray();
        QCOMPARE(lineas.size(), 1);
        QCOMPARE(lineas.first().toObject().value(QStringLiteral("cantidad")).toDouble(), enviado);
        // cuerpo is deleted here, before the function returns, while c still exists.
        delete cuerpo;
    }

    // The point of sale's packaged quantity counts whole units: a decimal mark is refused and the
    // field says why (dropped in silence, "1,5" would read 15 units).
    void unidadesEnteras_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("muestra");
        QTest::addColumn<bool>("avisa");
        QTest::newRow("entera") << "12" << "12" << false;
        QTest::newRow("coma") << "1,5" << "15" << true;
        QTest::newRow("punto") << "2.5" << "25" << true;
        // A letter is dropped without a warning. Only decimal marks produce a reason.
        QTest::newRow("letra") << "3x" << "3" << false;
    }
    void unidadesEnteras()
    {
        QFETCH(QString, tecleado);
        QFETCH(QString, muestra);
        QFETCH(bool, avisa);
        LineaDocumentoModal::show(e_.ventana.get(), false,
                                  {{"id_producto", 9}, {"nombre", "Arroz Diana 500 g"}, {"precio_venta", 2500}, {"stock_actual", 100},
                                   {"unidad_medida", "Unidad"}},
                                  {}, [] { return true; });
        QTRY_VERIFY(modal());
        auto *editor = qobject_cast<LineaDocumentoModal *>(modal()->cuerpo());
        QVERIFY(editor);
        AppTextField *f = editor->campoCantidad();
        teclearEn(f, tecleado);
        QCOMPARE(f->text(), muestra);
        QTRY_COMPARE(!f->aviso().isEmpty(), avisa);
        // The model's whole quantity must equal what the field shows. For example, "1,5" shows
        // "15", and cantidadEntera is 15.
        QCOMPARE(editor->editor().cantidadEntera(), muestra.toLongLong());
    }
};

// QTEST_MAIN provides the application object that the dialogs need and runs every private slot as
// a test.
QTEST_MAIN(TstMontosTecleados)
#include "tst_montos_tecleados.moc"
