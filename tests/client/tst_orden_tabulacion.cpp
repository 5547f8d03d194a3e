// Tab walks every form and dialog in reading order (top to bottom, left to right within a row), and every
// field, drop-down and date box is on the way. Each dialog is opened for real against a scripted server;
// the walk presses Tab as a user does and notes where the focus lands.
#include "apoyo_guion.h"
#include "apoyo_tabulacion.h"
#include "widgets/caja/caja_acciones.h"
#include "widgets/login_form.h"
#include "widgets/registro_form.h"
#include "widgets/dialogos/ajuste_inventario_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/dialogos/cliente_modal.h"
#include "widgets/dialogos/config_negocio_modal.h"
#include "widgets/dialogos/empleado_modal.h"
#include "widgets/dialogos/facturacion_config_modal.h"
#include "widgets/shared/form_fields.h"
#include "widgets/ventas/linea_documento_modal.h"
#include "widgets/shared/orden_foco.h"
#include "widgets/dialogos/negocio_modal.h"
#include "widgets/dialogos/producto_modal.h"
#include "widgets/dialogos/resolucion_dian_modal.h"
#include "widgets/dialogos/rol_modal.h"
#include "widgets/dialogos/tarifas_ica_modal.h"
#include "widgets/dialogos/usuario_modal.h"

#include <QAbstractButton>
#include <QVBoxLayout>

// Every dialog row is opened through abrir() and its tab order walked. tabNoSaleDelDialogo reuses
// the same rows to check that focus stays inside the open dialog.
class TstOrdenTabulacion : public QObject {
    Q_OBJECT

    EscenarioGuion e_;

    // This returns the dialog currently open in the scenario. It is tested as a pointer, and
    // abrir() waits for it to become non-null.
    AppModal *modal() const { return e_.modal(); }

private slots:
    void initTestCase()
    {
        // One handler serves every dialog. Requests whose path contains "base-sugerida" get a zero
        // suggested base; every other request gets an empty item list and an empty accounts
        // object, enough for the dialogs that load data as they open.
        e_.iniciar(QStringLiteral("tst_orden_tabulacion"), [](const PeticionSimulada &p) {
            if (p.ruta.contains("base-sugerida"))
                return ServidorSimulado::json(200, "{\"base_sugerida\":0}");
            return ServidorSimulado::json(200, "{\"items\":[],\"cuentas\":{}}");
        });
    }
    void init() { e_.abrirVentana(); }
    void cleanup() { e_.cerrar(); }

    void dialogos_data()
    {
        QTest::addColumn<QString>("dialogo");
        // The row names double as the keys compared in abrir(). A new row needs a matching branch
        // there, or nothing opens and the wait in abrir() fails.
        for (const char *d : {"producto", "cliente", "empleado", "usuario", "rol", "negocio", "caja abrir", "caja base",
                              "config retenciones", "config ventas", "config impresion", "tarifa ica", "caja movimiento",
                              "ajuste", "facturacion electronica", "resolucion dian", "linea de venta"})
            QTest::newRow(d) << QString::fromLatin1(d);
    }
    void dialogos()
    {
        QFETCH(QString, dialogo);
        abrir(dialogo);
        // The open dialog is passed as both of the first two arguments, and the row's name goes
        // with it.
        tabulacion::comprobarOrden(modal(), modal(), dialogo);
    }

    // Tab and Shift+Tab go round each dialog: the focus never reaches the page behind it.
    void tabNoSaleDelDialogo_data() { dialogos_data(); }
    // Each row opens its dialog and then presses Tab and Backtab repeatedly. Before every press,
    // the widget holding focus must be the dialog or inside it.
    void tabNoSaleDelDialogo()
    {
        QFETCH(QString, dialogo);
        abrir(dialogo);
        // The main window is activated and waited on so the key clicks are delivered; without an
        // active window focusWidget() can be null and the checks below would fail at once.
        e_.ventana->activateWindow();
        QApplication::setActiveWindow(e_.ventana.get());
        QVERIFY(QTest::qWaitForWindowActive(e_.ventana.get()));
        AppModal *m = modal();
        // The key presses start only once the focus has settled on the dialog or one of its
        // descendants.
        QTRY_VERIFY(QApplication::focusWidget() && (QApplication::focusWidget() == m || m->isAncestorOf(QApplication::focusWidget())));
        // The dialog's descendant widgets bound how many presses are made in each direction. The
        // bound is capped at 60, so a dialog with 25 descendants gets 25 Tabs then 25 Backtabs,
        // and one with 90 gets 60 of each.
        const int controles = int(m->findChildren<QWidget *>().size());
        for (const Qt::Key tecla : {Qt::Key_Tab, Qt::Key_Backtab}) {
            for (int i = 0; i < qMin(controles, 60); ++i) {
                // Each press goes to whichever widget holds focus at that moment, after it has
                // been checked.
                QWidget *f = QApplication::focusWidget();
                QVERIFY2(f && (f == m || m->isAncestorOf(f)),
                         qPrintable(dialogo + QStringLiteral(": the focus left the dialog for ") + (f ? tabulacion::nombre(f) : QStringLiteral("nothing"))));
                QTest::keyClick(f, tecla);
            }
        }
    }

private:
    // Opens the dialog a row names, parented to the main window and given no-op callbacks. Several
    // branches need the scenario's ambito; the others take fixed JSON or ids.
    void abrir(const QString &dialogo)
    {
        // Shared by the four ConfigNegocioModal branches: a zero suggested base and a withholding
        // rate of "15".
        const QJsonObject config{{"caja_base_sugerida", 0}, {"reteiva_tarifa", "15"}};
        // A callback that ignores the saved object, for the dialogs that report one.
        const auto nada = [](const QJsonObject &) {};
        if (dialogo == QLatin1String("producto"))
            ProductoModal::show(e_.ventana.get(), nada, *e_.ambito);
        else if (dialogo == QLatin1String("cliente"))
            ClienteModal::show(e_.ventana.get(), nada, *e_.ambito);
        else if (dialogo == QLatin1String("empleado"))
            EmpleadoModal::show(e_.ventana.get(), std::nullopt, nada, *e_.ambito);
        else if (dialogo == QLatin1String("usuario"))
            UsuarioModal::show(e_.ventana.get(), [] {}, *e_.ambito, {QJsonObject{{"id_rol", 2}, {"nombre", "Cajero"}}});
        else if (dialogo == QLatin1String("rol"))
            RolModal::show(e_.ventana.get(), {QJsonObject{{"codigo", "VENTAS"}, {"nombre", "Ventas"}}}, [] {}, *e_.ambito);
        else if (dialogo == QLatin1String("negocio"))
            NegocioModal::show(e_.ventana.get(), QJsonObject{{"nombre", "Tienda"}}, nada);
        else if (dialogo == QLatin1String("caja abrir"))
            caja_acciones::abrirCajaModal(e_.ventana.get(), *e_.ambito);
        else if (dialogo == QLatin1String("caja base"))
            ConfigNegocioModal::caja(config, e_.ventana.get(), 4, nada);
        else if (dialogo == QLatin1String("config retenciones"))
            ConfigNegocioModal::retenciones(config, e_.ventana.get(), 4, nada);
        else if (dialogo == QLatin1String("config ventas"))
            ConfigNegocioModal::ventas(config, e_.ventana.get(), 4, nada);
        else if (dialogo == QLatin1String("config impresion"))
            ConfigNegocioModal::impresion(config, e_.ventana.get(), 4, nada);
        else if (dialogo == QLatin1String("caja movimiento"))
            caja_acciones::movimientoModal(e_.ventana.get(), *e_.ambito, 7);
        else if (dialogo == QLatin1String("ajuste"))
            AjusteInventarioModal::show(e_.ventana.get(), *e_.ambito);
        else if (dialogo == QLatin1String("facturacion electronica"))
            FacturacionConfigModal::show(e_.ventana.get(), 4, QStringLiteral("comercio"));
        else if (dialogo == QLatin1String("linea de venta"))
            LineaDocumentoModal::show(e_.ventana.get(), false,
                                      {{"id_producto", 9}, {"nombre", "Queso campesino"}, {"precio_venta", 18000}, {"stock_actual", 10},
                                       {"permite_menudeo", true}, {"unidad_medida", "Kilo"}},
                                      {}, [] { return true; });
        else if (dialogo == QLatin1String("resolucion dian"))
            ResolucionDianModal::show(e_.ventana.get(), 4);
        else if (dialogo == QLatin1String("tarifa ica"))
            AppModal::show(e_.ventana.get(), QStringLiteral("Nueva tarifa de ICA"), new TarifaIcaEditor(4, std::nullopt));
        // The dialog may only appear after the event loop has run, so this retries until a modal
        // exists.
        QTRY_VERIFY(modal());
        // This dialog builds its fields after reading its settings from the server. Waiting for at
        // least four line edits keeps the walk from seeing a half-built form.
        if (dialogo == QLatin1String("facturacion electronica"))   // its settings are read first
            QTRY_VERIFY(modal()->findChildren<QLineEdit *>().size() >= 4);
        // Ten event-loop passes let layouts and initial focus settle before the tab walk starts.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

private slots:

    // The sign-in and the three steps of the sign-up, outside any dialog.
    void formulariosDeEntrada()
    {
        // The entry forms are laid out in the main window itself, not in a dialog.
        auto *col = new QVBoxLayout(e_.ventana.get());
        auto *login = new LoginForm(*e_.ambito, [] {}, [] {}, e_.ventana.get());
        col->addWidget(login);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        tabulacion::comprobarOrden(login, login, QStringLiteral("ingreso"));
        // The sign-in form is deleted before the sign-up form is added, so the second walk only
        // meets the sign-up form's widgets.
        delete login;
        auto *registro = new RegistroForm({[] {}, [] {}, [](int) {}}, e_.ventana.get());
        col->addWidget(registro);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        // The sign-up form is walked as it first shows, under the label of its first step.
        tabulacion::comprobarOrden(registro, registro, QStringLiteral("registro paso 1"));
    }
};

// The test's application object is created here and the slots run in declaration order.
QTEST_MAIN(TstOrdenTabulacion)
#include "tst_orden_tabulacion.moc"
