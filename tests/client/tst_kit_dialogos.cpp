// The modal dialog and the delete-or-deactivate flow, driven offscreen with clicks.
#include <QtTest>

#include <QJsonObject>
#include <QPointer>
#include <QSet>

#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/eliminar_dialog.h"
#include "widgets/shared/orvane_toast.h"

namespace {
// Starts a coroutine that awaits the task and stores its value in destino; the returned task is
// dropped, so the tests see completion only by polling the optional. The optional must outlive the
// awaited task. The tests call AppModal::superior right after this returns, so they expect show to
// have opened the dialog by then.
QCoro::Task<> guardar(QCoro::Task<QVariant> t, std::optional<QVariant> *destino)
{
    *destino = co_await std::move(t);
}

// Same as guardar, but for the boolean result of the delete-or-deactivate flow; std::nullopt means
// the flow has not finished yet.
QCoro::Task<> guardarBool(QCoro::Task<bool> t, std::optional<bool> *destino)
{
    *destino = co_await std::move(t);
}

// Finishes without suspending and hands back the given object. llamadas may be null; the verifiers
// pass null because only the action's calls are counted.
QCoro::Task<QJsonObject> responder(QJsonObject o, int *llamadas)
{
    if (llamadas)
        ++*llamadas;
    co_return o;
}

// Unlike responder, this dereferences llamadas without a check, so every caller must pass a
// counter. It is used as the close guard, and the count shows how many times the dialog asked.
QCoro::Task<bool> responderBool(bool b, int *llamadas)
{
    ++*llamadas;
    co_return b;
}

// Searches every descendant of raiz, not only direct children, and returns the first button whose
// text matches exactly. Returns nullptr when there is no match.
AppButton *boton(QWidget *raiz, const QString &texto)
{
    for (auto *b : raiz->findChildren<AppButton *>())
        if (b->text() == texto)
            return b;
    return nullptr;
}

// Looks up the dialog's message label by object name. Without it the result is an empty QString,
// so a missing label fails the comparison instead of crashing.
QString textoAviso(AppModal *m)
{
    auto *l = m->findChild<QLabel *>(QStringLiteral("textoAviso"));
    return l ? l->text() : QString();
}

// Both the text and the variant must match, so a success toast carrying the expected text does not
// pass a check for an error toast.
bool hayToast(const QString &mensaje, OrvaneToast::Variante v)
{
    for (const auto &t : OrvaneToast::visibles())
        if (t.mensaje == mensaje && t.variante == v)
            return true;
    return false;
}
}

// Each test runs on its own freshly shown window, created in init and deleted in cleanup. Every
// dialog is opened on that window and found again through AppModal::superior(ventana).
class TstKitDialogos : public QObject {
    Q_OBJECT
    QWidget *ventana = nullptr;

private slots:
    void initTestCase()
    {
        aplicarTema(*qApp, false, false);
        AppMotion::fijarReduccion(true);  // dialogs open and close at once
    }
    void init()
    {
        // A top-level window large enough that a dialog's card fits inside it with room around it,
        // which leaves the corner point (5, 5) on the barrier.
        ventana = new QWidget;
        ventana->resize(1000, 700);
        ventana->show();
    }
    void cleanup()
    {
        // Deleting the window also deletes any dialog still open on it. The event pass lets the
        // pending events of those widgets run before the next test starts.
        delete ventana;
        QCoreApplication::processEvents();
    }

    void modalDevuelveElValor()
    {
        auto *cuerpo = new QLabel(QStringLiteral("¿Seguro?"));
        // AppModal::cerrar is given a widget inside the dialog, the body here, and closes the
        // dialog that holds it with 42 as the result.
        auto *ok = AppButton::primary(QStringLiteral("Aceptar"), {.onPressed = [cuerpo] { AppModal::cerrar(cuerpo, 42); }});
        std::optional<QVariant> r;
        guardar(AppModal::show(ventana, QStringLiteral("Confirmar"), cuerpo, {.actions = {ok}}), &r);
        AppModal *m = AppModal::superior(ventana);
        QVERIFY(m);
        QCOMPARE(m->titulo(), QStringLiteral("Confirmar"));
        // Opening the dialog does not finish the awaited task; only closing it does.
        QVERIFY(!r);
        QTest::mouseClick(ok, Qt::LeftButton);
        // QTRY because the value reaches the coroutine through the event loop, not during the
        // click.
        QTRY_VERIFY(r.has_value());
        QCOMPARE(r->toInt(), 42);
        QTRY_VERIFY(!AppModal::superior(ventana));
    }

    void barreraCierraSinValor_data()
    {
        QTest::addColumn<bool>("descartable");
        QTest::newRow("descartable") << true;
        QTest::newRow("no descartable") << false;
    }
    void barreraCierraSinValor()
    {
        QFETCH(bool, descartable);
        std::optional<QVariant> r;
        guardar(AppModal::show(ventana, QStringLiteral("T"), new QLabel(QStringLiteral("x")),
                               {.barrierDismissible = descartable, .width = 400}),
                &r);
        AppModal *m = AppModal::superior(ventana);
        QVERIFY(m);
        // The dialog covers the whole window, so a point in its top-left corner falls on the
        // barrier and not on the centred card.
        QTest::mouseClick(m, Qt::LeftButton, {}, QPoint(5, 5));  // outside the card
        if (descartable) {
            QTRY_VERIFY(r.has_value());
            // Dismissing through the barrier yields an invalid QVariant, which tells it apart from
            // a button that closes with a value.
            QVERIFY(!r->isValid());
        } else {
            QCoreApplication::processEvents();
            QVERIFY(!r.has_value());
            // A non-dismissible dialog is closed by hand here so that its coroutine finishes
            // before cleanup deletes the window.
            m->cerrarCon(QVariant());
            QTRY_VERIFY(r.has_value());
        }
    }

    void confirmarCierre_data()
    {
        QTest::addColumn<bool>("respuesta");
        QTest::newRow("no cierra") << false;
        QTest::newRow("cierra") << true;
    }
    void confirmarCierre()
    {
        QFETCH(bool, respuesta);
        int preguntas = 0;
        std::optional<QVariant> r;
        guardar(AppModal::show(ventana, QStringLiteral("Editor"), new QLabel(QStringLiteral("x")),
                               {.confirmarCierre = [&] { return responderBool(respuesta, &preguntas); }}),
                &r);
        AppModal *m = AppModal::superior(ventana);
        auto *x = m->findChild<OrvanePressable *>(QStringLiteral("cerrarModal"));
        QVERIFY(x);
        QCOMPARE(x->toolTip(), QStringLiteral("Cerrar"));
        QTest::mouseClick(x, Qt::LeftButton);
        QCOMPARE(preguntas, 1);
        QCoreApplication::processEvents();
        // A guard that answers yes closes the dialog within one event pass. A guard that answers
        // no leaves the result unset.
        QCOMPARE(r.has_value(), respuesta);
        if (!respuesta) {
            // After a no, the same dialog is still the top one; no new dialog replaced it.
            QVERIFY(AppModal::superior(ventana) == m);
            // The barrier still closes without asking.
            QTest::mouseClick(m, Qt::LeftButton, {}, QPoint(5, 5));
            QTRY_VERIFY(r.has_value());
            // Still 1: closing through the barrier skips the guard.
            QCOMPARE(preguntas, 1);
        }
    }

    // Escape is the close button: from a field inside the dialog it asks the close guard, and a guard
    // that answers no keeps the dialog open.
    void escapeCierraPorElGuardia_data()
    {
        QTest::addColumn<bool>("respuesta");
        QTest::newRow("no cierra") << false;
        QTest::newRow("cierra") << true;
    }
    void escapeCierraPorElGuardia()
    {
        QFETCH(bool, respuesta);
        int preguntas = 0;
        std::optional<QVariant> r;
        auto *campo = new AppTextField(QStringLiteral("NOMBRE"));
        guardar(AppModal::show(ventana, QStringLiteral("Editor"), campo,
                               {.barrierDismissible = false, .confirmarCierre = [&] { return responderBool(respuesta, &preguntas); }}),
                &r);
        AppModal *m = AppModal::superior(ventana);
        campo->lineEdit()->setFocus();
        // The key goes to the field's line edit, not to the dialog, so the dialog has to pick up
        // an Escape that the field does not use.
        QTest::keyClick(campo->lineEdit(), Qt::Key_Escape);
        QCOMPARE(preguntas, 1);
        QCoreApplication::processEvents();
        QCOMPARE(r.has_value(), respuesta);
        // The dialog is gone exactly when the guard said yes.
        QCOMPARE(AppModal::superior(ventana) == m, !respuesta);
        // Without a guard it closes at once.
        if (!respuesta)
            m->cerrarCon({});
        std::optional<QVariant> r2;
        // No options are given, so this dialog has no close guard.
        guardar(AppModal::show(ventana, QStringLiteral("Aviso"), new QLabel(QStringLiteral("x"))), &r2);
        // Here Escape goes straight to the dialog widget.
        QTest::keyClick(AppModal::superior(ventana), Qt::Key_Escape);
        QTRY_VERIFY(r2.has_value());
    }

    // When a dialog closes the focus goes back to where it was, or nowhere: never to the next control
    // of the page, which would light up a focus ring nobody asked for.
    void focoVuelveAlCerrar()
    {
        auto *col = new QVBoxLayout(ventana);
        auto *busqueda = new QLineEdit(ventana);
        // A focusable control placed after the search field, so that a wrong focus restore would
        // land on it.
        auto *accion = OrvanePressable::botonIcono({.icono = QStringLiteral("pencil-simple"), .tooltip = QStringLiteral("Editar"),
                                                    .onTap = [] {}},
                                                   ventana);
        col->addWidget(busqueda);
        col->addWidget(accion);
        // Focus can only be set reliably once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(ventana));
        busqueda->setFocus();
        QTRY_VERIFY(busqueda->hasFocus());
        std::optional<QVariant> r;
        guardar(AppModal::show(ventana, QStringLiteral("Editar"), new AppTextField(QStringLiteral("NOMBRE"))), &r);
        AppModal::superior(ventana)->cerrarCon({});
        QTRY_VERIFY(r.has_value());
        // The dialog's field held the focus while it was open, and closing gives it back to the
        // search field.
        QVERIFY(busqueda->hasFocus());
        // Nothing had the focus: nothing gets it.
        busqueda->clearFocus();
        std::optional<QVariant> r2;
        guardar(AppModal::show(ventana, QStringLiteral("Editar"), new AppTextField(QStringLiteral("NOMBRE"))), &r2);
        auto *m = AppModal::superior(ventana);
        // The focus is moved into the dialog so that closing has something to hand back. Before
        // opening, nothing outside the dialog held the focus.
        m->findChild<AppTextField *>()->lineEdit()->setFocus();
        m->cerrarCon({});
        QTRY_VERIFY(r2.has_value());
        QVERIFY(!accion->hasFocus());
        QVERIFY(!busqueda->hasFocus());
    }

    // ---- keyboard

    // The dialog opens with the focus where the user types first: the field it names, else the first
    // field in reading order (not a button above it); with no field, on the dialog itself.
    void abreEnElPrimerCampo_data()
    {
        QTest::addColumn<int>("caso");
        QTest::newRow("first field") << 0;
        QTest::newRow("field named by the caller") << 1;
        QTest::newRow("no field") << 2;
    }
    void abreEnElPrimerCampo()
    {
        QFETCH(int, caso);
        // Without an active window, QApplication::focusWidget stays null and no case could pass.
        QApplication::setActiveWindow(ventana);
        QVERIFY(QTest::qWaitForWindowActive(ventana));
        auto *cuerpo = new QWidget;
        auto *col = new QVBoxLayout(cuerpo);
        // A focusable button placed above the fields, so that plain focus-chain order would pick
        // it before the first field.
        col->addWidget(AppButton::secondary(QStringLiteral("Opción"), {.onPressed = [] {}}));
        auto *primero = new AppTextField(QStringLiteral("NOMBRE"));
        auto *segundo = new AppTextField(QStringLiteral("VALOR"));
        if (caso < 2) {
            col->addWidget(primero);
            col->addWidget(segundo);
        } else {
            // The unused fields never got a parent, so they are deleted here. segundo is only
            // dereferenced when caso is 1, so it is never touched after this delete.
            delete primero;
            delete segundo;
            col->addWidget(new QLabel(QStringLiteral("¿Seguro?")));
        }
        std::optional<QVariant> r;
        // focoInicial is set only in case 1; null lets the dialog choose the focus by itself.
        guardar(AppModal::show(ventana, QStringLiteral("Editar"), cuerpo, {.focoInicial = caso == 1 ? segundo->lineEdit() : nullptr}), &r);
        AppModal *m = AppModal::superior(ventana);
        // With no field in the body, the dialog itself is expected to hold the focus.
        QWidget *esperado = caso == 0 ? primero->lineEdit() : caso == 1 ? segundo->lineEdit() : static_cast<QWidget *>(m);
        QTRY_COMPARE(QApplication::focusWidget(), esperado);
        m->cerrarCon({});
        QTRY_VERIFY(r.has_value());
    }

    // Enter that no control takes runs the primary action; a disabled one is not run, and a field
    // that does something with Enter keeps it (the dialog does not also close).
    void enterEjecutaLaAccionPrincipal_data()
    {
        QTest::addColumn<int>("caso");
        QTest::addColumn<bool>("cierra");
        QTest::newRow("enabled primary") << 0 << true;
        QTest::newRow("disabled primary") << 1 << false;
        QTest::newRow("field with its own Enter") << 2 << false;
    }
    void enterEjecutaLaAccionPrincipal()
    {
        QFETCH(int, caso);
        QFETCH(bool, cierra);
        QApplication::setActiveWindow(ventana);
        QVERIFY(QTest::qWaitForWindowActive(ventana));
        auto *campo = new AppTextField(QStringLiteral("CANTIDAD"));
        int enviados = 0;
        if (caso == 2)
            connect(campo, &AppTextField::submitted, campo, [&enviados] { ++enviados; });
        int pulsados = 0;
        // The button lambdas hold a QPointer to the field and not a raw pointer; AppModal::cerrar
        // finds the dialog through it.
        QPointer<QWidget> c(campo);
        auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [c] { AppModal::cerrar(c, QStringLiteral("cancelar")); }});
        auto *guardarB = AppButton::primary(QStringLiteral("Guardar"), {.onPressed = [c, &pulsados] {
                                                ++pulsados;
                                                AppModal::cerrar(c, QStringLiteral("guardar"));
                                            }});
        // Case 1 disables the primary action, so Enter must not run it.
        guardarB->setEnabled(caso != 1);
        std::optional<QVariant> r;
        guardar(AppModal::show(ventana, QStringLiteral("Editar"), campo, {.actions = {cancelar, guardarB}}), &r);
        QTRY_COMPARE(QApplication::focusWidget(), campo->lineEdit());
        QTest::keyClicks(campo->lineEdit(), QStringLiteral("12"));
        QTest::keyClick(campo->lineEdit(), Qt::Key_Return);
        QCoreApplication::processEvents();
        // Enter runs the primary action only in the case where the dialog is expected to close.
        QCOMPARE(pulsados, cierra ? 1 : 0);
        // Only case 2 connects submitted, so only there does the field report that it used Enter.
        QCOMPARE(enviados, caso == 2 ? 1 : 0);
        if (cierra) {
            QTRY_VERIFY(r.has_value());
            QCOMPARE(r->toString(), QStringLiteral("guardar"));
        } else {
            QVERIFY(!r.has_value());
            // The dialogs that stay open are closed by hand so that their coroutines finish before
            // cleanup.
            AppModal::superior(ventana)->cerrarCon({});
            QTRY_VERIFY(r.has_value());
        }
    }

    // Tab and Shift+Tab go round the dialog's own controls, whatever the page behind holds; a Space
    // typed in the dialog never presses the page's controls (a sidebar entry among them).
    void tabNoSaleDelDialogo()
    {
        auto *col = new QVBoxLayout(ventana);
        auto *busqueda = new QLineEdit(ventana);
        int pulsacionesPagina = 0;
        // Stands in the page like a sidebar entry; the counter shows whether a key pressed it
        // while the dialog was open.
        auto *entradaMenu = AppButton::ghost(QStringLiteral("Inventario"), {.onPressed = [&] { ++pulsacionesPagina; }}, ventana);
        col->addWidget(entradaMenu);
        col->addWidget(busqueda);
        QApplication::setActiveWindow(ventana);
        QVERIFY(QTest::qWaitForWindowActive(ventana));
        // The focus sits on the page before the dialog opens, so the last check can see that it
        // comes back here.
        busqueda->setFocus();
        auto *cuerpo = new QWidget;
        auto *cc = new QVBoxLayout(cuerpo);
        auto *nombre = new AppTextField(QStringLiteral("NOMBRE"));
        auto *valor = new AppTextField(QStringLiteral("VALOR"));
        cc->addWidget(nombre);
        cc->addWidget(valor);
        QPointer<QWidget> c(cuerpo);
        std::optional<QVariant> r;
        guardar(AppModal::show(ventana, QStringLiteral("Editar"), cuerpo,
                               {.actions = {AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [c] { AppModal::cerrar(c); }}),
                                            AppButton::primary(QStringLiteral("Guardar"), {.onPressed = [c] { AppModal::cerrar(c, 1); }})}}),
                &r);
        AppModal *m = AppModal::superior(ventana);
        QTRY_COMPARE(QApplication::focusWidget(), nombre->lineEdit());
        QSet<QWidget *> vistos;
        for (const Qt::Key tecla : {Qt::Key_Tab, Qt::Key_Backtab}) {
            // Twelve presses in each direction, so the focus has to wrap around the dialog's few
            // controls. Every step checks that the focus is still inside the dialog.
            for (int i = 0; i < 12; ++i) {
                QWidget *f = QApplication::focusWidget();
                QVERIFY2(f && m->isAncestorOf(f), qPrintable(QStringLiteral("the focus left the dialog for %1")
                                                                 .arg(f ? QString::fromLatin1(f->metaObject()->className()) : QStringLiteral("nothing"))));
                vistos.insert(f);
                // Space is typed only into line edits, so it can never press one of the dialog's
                // own buttons and close it during the loop.
                if (qobject_cast<QLineEdit *>(f))
                    QTest::keyClick(f, Qt::Key_Space);
                QTest::keyClick(f, tecla);
            }
        }
        // Both fields must be reached, so tabbing cannot stall on a single control.
        QVERIFY(vistos.contains(nombre->lineEdit()) && vistos.contains(valor->lineEdit()));
        QCOMPARE(pulsacionesPagina, 0);
        // Neither page control got the focus at any point of the loop.
        QVERIFY(!entradaMenu->hasFocus() && !busqueda->hasFocus());
        m->cerrarCon({});
        QTRY_VERIFY(r.has_value());
        // Closed, the focus is back where it was.
        QVERIFY(busqueda->hasFocus());
    }

    void cuerpoLargoNoSuperaLaVentana()
    {
        auto *cuerpo = new QWidget;
        // Much taller than the 700-pixel window, so the card has to be capped instead of growing
        // with its body.
        cuerpo->setMinimumHeight(3000);
        std::optional<QVariant> r;
        guardar(AppModal::show(ventana, QStringLiteral("Largo"), cuerpo,
                               {.actions = {AppButton::ghost(QStringLiteral("Cerrar"), {.onPressed = [] {}})}}),
                &r);
        AppModal *m = AppModal::superior(ventana);
        // The card's geometry includes the margin kept for its e2 shadow. Taking that margin off
        // leaves the visible card.
        const QRect caja = m->tarjeta()->geometry().marginsRemoved(margenSombra(OrvaneElevation::e2));
        // With the 700-pixel window, the visible card may be at most 630 pixels tall.
        QVERIFY(caja.height() <= int(ventana->height() * 0.9));
        QVERIFY(caja.width() <= 520);
        m->cerrarCon(QVariant());
        QTRY_VERIFY(r.has_value());
    }

    // ---- delete-or-deactivate

    void bloqueado_data()
    {
        QTest::addColumn<QJsonValue>("motivo");
        QTest::addColumn<QString>("texto");
        QTest::newRow("con motivo") << QJsonValue(QStringLiteral("Es el usuario principal")) << "Es el usuario principal";
        // With no reason given, the dialog shows this generic text.
        QTest::newRow("sin motivo") << QJsonValue() << "Este registro no se puede eliminar ni desactivar.";
    }
    void bloqueado()
    {
        QFETCH(QJsonValue, motivo);
        QFETCH(QString, texto);
        int acciones = 0;
        // bloqueado is set together with puede_eliminar true, so the block has to win over the
        // permission to delete.
        QJsonObject estado{{"nombre", "Ana"}, {"bloqueado", true}, {"puede_eliminar", true}};
        // A null QJsonValue means the motivo key is left out entirely; it is not stored as null.
        if (!motivo.isNull())
            estado.insert("motivo", motivo);
        std::optional<bool> r;
        // The arguments are the verifier, the parent widget, the action, and the noun used in
        // titles such as "Eliminar cliente".
        guardarBool(eliminar_dialog::confirmarEliminacion([estado] { return responder(estado, nullptr); }, ventana,
                                                          [&] { return responder({{"success", true}}, &acciones); },
                                                          QStringLiteral("cliente")),
                    &r);
        AppModal *m = nullptr;
        // The verifier is awaited before the dialog appears, so the lookup is retried until it
        // finds it, and it assigns m on success.
        QTRY_VERIFY((m = AppModal::superior(ventana)));
        QCOMPARE(m->titulo(), QStringLiteral("Acción no disponible"));
        QCOMPARE(textoAviso(m), texto);
        QTest::mouseClick(boton(m, QStringLiteral("Entendido")), Qt::LeftButton);
        QTRY_VERIFY(r.has_value());
        QCOMPARE(*r, false);
        // The blocked dialog only offers acknowledgement, so the action is never run and the flow
        // returns false.
        QCOMPARE(acciones, 0);
    }

    void flujo_data()
    {
        QTest::addColumn<QJsonObject>("estado");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("aviso");
        QTest::addColumn<QString>("confirmar");
        QTest::addColumn<QJsonObject>("resultado");
        QTest::addColumn<bool>("esperado");
        QTest::addColumn<QString>("toast");
        // puede_eliminar true leads to the permanent-delete wording, and the action's message
        // becomes the success toast.
        QTest::newRow("eliminar")
            << QJsonObject{{"nombre", "Ana"}, {"puede_eliminar", true}} << "Eliminar cliente"
            << "Vas a eliminar permanentemente a \"Ana\". Esta acción no se puede deshacer." << "Eliminar"
            << QJsonObject{{"success", true}, {"message", "Cliente eliminado"}} << true << "Cliente eliminado";
        // puede_eliminar false switches to deactivation, and the reason shows lower-cased in the
        // text. The action gives no message, so the toast falls back to the default success text.
        QTest::newRow("desactivar con motivo")
            << QJsonObject{{"success", true}, {"nombre", "Ana"}, {"puede_eliminar", false}, {"motivo", "Tiene Ventas"}}
            << "Desactivar cliente"
            << "\"Ana\" tiene ventas, por lo que no se puede eliminar. Se desactivará para conservar el historial y "
               "podrás reactivarlo más adelante."
            << "Desactivar" << QJsonObject{{"success", true}} << true << "Operación realizada";
        // With puede_eliminar missing, the flow deactivates and uses the text without a reason.
        // The failure message from the action becomes an error toast, and the flow returns false.
        QTest::newRow("desactivar sin motivo")
            << QJsonObject{{"nombre", "Ana"}} << "Desactivar cliente"
            << "\"Ana\" no se puede eliminar. Se desactivará para conservar el historial y podrás reactivarlo más adelante."
            << "Desactivar" << QJsonObject{{"success", false}, {"message", "Sin permiso"}} << false << "Sin permiso";
        // An empty result counts as failure, and with no message the fallback error text is shown.
        QTest::newRow("accion falla sin mensaje")
            << QJsonObject{{"nombre", "Ana"}, {"puede_eliminar", true}} << "Eliminar cliente"
            << "Vas a eliminar permanentemente a \"Ana\". Esta acción no se puede deshacer." << "Eliminar"
            << QJsonObject{} << false << "No se pudo completar";
    }
    void flujo()
    {
        QFETCH(QJsonObject, estado);
        QFETCH(QString, titulo);
        QFETCH(QString, aviso);
        QFETCH(QString, confirmar);
        QFETCH(QJsonObject, resultado);
        QFETCH(bool, esperado);
        QFETCH(QString, toast);
        int acciones = 0;
        std::optional<bool> r;
        guardarBool(eliminar_dialog::confirmarEliminacion([estado] { return responder(estado, nullptr); }, ventana,
                                                          [&, resultado] { return responder(resultado, &acciones); },
                                                          QStringLiteral("cliente")),
                    &r);
        AppModal *m = nullptr;
        QTRY_VERIFY((m = AppModal::superior(ventana)));
        QCOMPARE(m->titulo(), titulo);
        QCOMPARE(textoAviso(m), aviso);
        QVERIFY(boton(m, QStringLiteral("Cancelar")));
        QTest::mouseClick(boton(m, confirmar), Qt::LeftButton);
        QTRY_VERIFY(r.has_value());
        QCOMPARE(acciones, 1);
        QCOMPARE(*r, esperado);
        // The toast variant follows the outcome: success when the flow returns true, error
        // otherwise.
        QVERIFY(hayToast(toast, esperado ? OrvaneToast::Variante::success : OrvaneToast::Variante::error));
    }

    void cancelarNoEjecuta()
    {
        int acciones = 0;
        std::optional<bool> r;
        guardarBool(eliminar_dialog::confirmarEliminacion(
                        [] { return responder({{"nombre", "Ana"}, {"puede_eliminar", true}}, nullptr); }, ventana,
                        [&] { return responder({{"success", true}}, &acciones); }, QStringLiteral("cliente")),
                    &r);
        AppModal *m = nullptr;
        QTRY_VERIFY((m = AppModal::superior(ventana)));
        QTest::mouseClick(boton(m, QStringLiteral("Cancelar")), Qt::LeftButton);
        QTRY_VERIFY(r.has_value());
        QCOMPARE(*r, false);
        // Cancelling returns false without running the action.
        QCOMPARE(acciones, 0);
    }

    void verificacionFallida()
    {
        int acciones = 0;
        std::optional<bool> r;
        // A verifier reporting success false ends the flow before any dialog opens.
        guardarBool(eliminar_dialog::confirmarEliminacion([] { return responder({{"success", false}}, nullptr); }, ventana,
                                                          [&] { return responder({{"success", true}}, &acciones); },
                                                          QStringLiteral("cliente")),
                    &r);
        QTRY_VERIFY(r.has_value());
        QCOMPARE(*r, false);
        QVERIFY(!AppModal::superior(ventana));
        // The failure is reported only through this error toast.
        QVERIFY(hayToast(QStringLiteral("No se pudo verificar el registro"), OrvaneToast::Variante::error));
    }

    void vistaCerradaDuranteLaVerificacion()
    {
        auto *pantalla = new QWidget(ventana);
        pantalla->show();
        std::optional<bool> r;
        const int antes = int(OrvaneToast::visibles().size());
        guardarBool(eliminar_dialog::confirmarEliminacion(
                        [pantalla]() -> QCoro::Task<QJsonObject> {
                            // The verifier deletes the widget that was passed as the dialog's
                            // parent before it returns, as if the screen closed while the check
                            // was running.
                            delete pantalla;
                            co_return QJsonObject{{"nombre", "Ana"}, {"puede_eliminar", true}};
                        },
                        pantalla, [] { return responder({{"success", true}}, nullptr); }, QStringLiteral("cliente")),
                    &r);
        QTRY_VERIFY(r.has_value());
        QCOMPARE(*r, false);
        QVERIFY(!AppModal::superior(ventana));
        // When the parent is gone, the flow ends quietly: no dialog, no toast, and the result is
        // false.
        QCOMPARE(int(OrvaneToast::visibles().size()), antes);
    }

    void rutaDeVerificacion()
    {
        QString pedida;
        // Records the path it was asked for and answers with an empty object.
        auto get = [&pedida](const QString &ruta) -> QCoro::Task<QJsonObject> {
            pedida = ruta;
            return responder({}, nullptr);
        };
        // verificarEnRuta only builds the verifier; get is not called until the verifier runs.
        auto verificar = eliminar_dialog::verificarEnRuta(get, QStringLiteral("/api/clientes/"), QStringLiteral("17"));
        // The returned task is dropped; the test only checks the path passed to get.
        verificar();
        // The path is the base, then the id, then "/eliminable", with no slash added between base
        // and id.
        QCOMPARE(pedida, QStringLiteral("/api/clientes/17/eliminable"));
    }
};

// QTEST_MAIN creates the application object that runs the slots above, so the widget tests have
// their QApplication.
QTEST_MAIN(TstKitDialogos)
#include "tst_kit_dialogos.moc"
