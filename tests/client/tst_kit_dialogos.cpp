// The modal dialog and the delete-or-deactivate flow, driven offscreen with clicks.
#include <QtTest>

#include <QJsonObject>

#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/eliminar_dialog.h"
#include "widgets/shared/orvane_toast.h"

namespace {
QCoro::Task<> guardar(QCoro::Task<QVariant> t, std::optional<QVariant> *destino)
{
    *destino = co_await std::move(t);
}

QCoro::Task<> guardarBool(QCoro::Task<bool> t, std::optional<bool> *destino)
{
    *destino = co_await std::move(t);
}

QCoro::Task<QJsonObject> responder(QJsonObject o, int *llamadas)
{
    if (llamadas)
        ++*llamadas;
    co_return o;
}

QCoro::Task<bool> responderBool(bool b, int *llamadas)
{
    ++*llamadas;
    co_return b;
}

AppButton *boton(QWidget *raiz, const QString &texto)
{
    for (auto *b : raiz->findChildren<AppButton *>())
        if (b->text() == texto)
            return b;
    return nullptr;
}

QString textoAviso(AppModal *m)
{
    auto *l = m->findChild<QLabel *>(QStringLiteral("textoAviso"));
    return l ? l->text() : QString();
}

bool hayToast(const QString &mensaje, OrvaneToast::Variante v)
{
    for (const auto &t : OrvaneToast::visibles())
        if (t.mensaje == mensaje && t.variante == v)
            return true;
    return false;
}
}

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
        ventana = new QWidget;
        ventana->resize(1000, 700);
        ventana->show();
    }
    void cleanup()
    {
        delete ventana;
        QCoreApplication::processEvents();
    }

    void modalDevuelveElValor()
    {
        auto *cuerpo = new QLabel(QStringLiteral("¿Seguro?"));
        auto *ok = AppButton::primary(QStringLiteral("Aceptar"), {.onPressed = [cuerpo] { AppModal::cerrar(cuerpo, 42); }});
        std::optional<QVariant> r;
        guardar(AppModal::show(ventana, QStringLiteral("Confirmar"), cuerpo, {.actions = {ok}}), &r);
        AppModal *m = AppModal::superior(ventana);
        QVERIFY(m);
        QCOMPARE(m->titulo(), QStringLiteral("Confirmar"));
        QVERIFY(!r);
        QTest::mouseClick(ok, Qt::LeftButton);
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
        QTest::mouseClick(m, Qt::LeftButton, {}, QPoint(5, 5));  // outside the card
        if (descartable) {
            QTRY_VERIFY(r.has_value());
            QVERIFY(!r->isValid());
        } else {
            QCoreApplication::processEvents();
            QVERIFY(!r.has_value());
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
        QCOMPARE(r.has_value(), respuesta);
        if (!respuesta) {
            QVERIFY(AppModal::superior(ventana) == m);
            // The barrier still closes without asking.
            QTest::mouseClick(m, Qt::LeftButton, {}, QPoint(5, 5));
            QTRY_VERIFY(r.has_value());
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
        QTest::keyClick(campo->lineEdit(), Qt::Key_Escape);
        QCOMPARE(preguntas, 1);
        QCoreApplication::processEvents();
        QCOMPARE(r.has_value(), respuesta);
        QCOMPARE(AppModal::superior(ventana) == m, !respuesta);
        // Without a guard it closes at once.
        if (!respuesta)
            m->cerrarCon({});
        std::optional<QVariant> r2;
        guardar(AppModal::show(ventana, QStringLiteral("Aviso"), new QLabel(QStringLiteral("x"))), &r2);
        QTest::keyClick(AppModal::superior(ventana), Qt::Key_Escape);
        QTRY_VERIFY(r2.has_value());
    }

    // When a dialog closes the focus goes back to where it was, or nowhere: never to the next control
    // of the page, which would light up a focus ring nobody asked for.
    void focoVuelveAlCerrar()
    {
        auto *col = new QVBoxLayout(ventana);
        auto *busqueda = new QLineEdit(ventana);
        auto *accion = OrvanePressable::botonIcono({.icono = QStringLiteral("pencil-simple"), .tooltip = QStringLiteral("Editar"),
                                                    .onTap = [] {}},
                                                   ventana);
        col->addWidget(busqueda);
        col->addWidget(accion);
        QVERIFY(QTest::qWaitForWindowExposed(ventana));
        busqueda->setFocus();
        QTRY_VERIFY(busqueda->hasFocus());
        std::optional<QVariant> r;
        guardar(AppModal::show(ventana, QStringLiteral("Editar"), new AppTextField(QStringLiteral("NOMBRE"))), &r);
        AppModal::superior(ventana)->cerrarCon({});
        QTRY_VERIFY(r.has_value());
        QVERIFY(busqueda->hasFocus());
        // Nothing had the focus: nothing gets it.
        busqueda->clearFocus();
        std::optional<QVariant> r2;
        guardar(AppModal::show(ventana, QStringLiteral("Editar"), new AppTextField(QStringLiteral("NOMBRE"))), &r2);
        auto *m = AppModal::superior(ventana);
        m->findChild<AppTextField *>()->lineEdit()->setFocus();
        m->cerrarCon({});
        QTRY_VERIFY(r2.has_value());
        QVERIFY(!accion->hasFocus());
        QVERIFY(!busqueda->hasFocus());
    }

    void cuerpoLargoNoSuperaLaVentana()
    {
        auto *cuerpo = new QWidget;
        cuerpo->setMinimumHeight(3000);
        std::optional<QVariant> r;
        guardar(AppModal::show(ventana, QStringLiteral("Largo"), cuerpo,
                               {.actions = {AppButton::ghost(QStringLiteral("Cerrar"), {.onPressed = [] {}})}}),
                &r);
        AppModal *m = AppModal::superior(ventana);
        const QRect caja = m->tarjeta()->geometry().marginsRemoved(margenSombra(OrvaneElevation::e2));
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
        QTest::newRow("sin motivo") << QJsonValue() << "Este registro no se puede eliminar ni desactivar.";
    }
    void bloqueado()
    {
        QFETCH(QJsonValue, motivo);
        QFETCH(QString, texto);
        int acciones = 0;
        QJsonObject estado{{"nombre", "Ana"}, {"bloqueado", true}, {"puede_eliminar", true}};
        if (!motivo.isNull())
            estado.insert("motivo", motivo);
        std::optional<bool> r;
        guardarBool(eliminar_dialog::confirmarEliminacion([estado] { return responder(estado, nullptr); }, ventana,
                                                          [&] { return responder({{"success", true}}, &acciones); },
                                                          QStringLiteral("cliente")),
                    &r);
        AppModal *m = nullptr;
        QTRY_VERIFY((m = AppModal::superior(ventana)));
        QCOMPARE(m->titulo(), QStringLiteral("Acción no disponible"));
        QCOMPARE(textoAviso(m), texto);
        QTest::mouseClick(boton(m, QStringLiteral("Entendido")), Qt::LeftButton);
        QTRY_VERIFY(r.has_value());
        QCOMPARE(*r, false);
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
        QTest::newRow("eliminar")
            << QJsonObject{{"nombre", "Ana"}, {"puede_eliminar", true}} << "Eliminar cliente"
            << "Vas a eliminar permanentemente a \"Ana\". Esta acción no se puede deshacer." << "Eliminar"
            << QJsonObject{{"success", true}, {"message", "Cliente eliminado"}} << true << "Cliente eliminado";
        QTest::newRow("desactivar con motivo")
            << QJsonObject{{"success", true}, {"nombre", "Ana"}, {"puede_eliminar", false}, {"motivo", "Tiene Ventas"}}
            << "Desactivar cliente"
            << "\"Ana\" tiene ventas, por lo que no se puede eliminar. Se desactivará para conservar el historial y "
               "podrás reactivarlo más adelante."
            << "Desactivar" << QJsonObject{{"success", true}} << true << "Operación realizada";
        QTest::newRow("desactivar sin motivo")
            << QJsonObject{{"nombre", "Ana"}} << "Desactivar cliente"
            << "\"Ana\" no se puede eliminar. Se desactivará para conservar el historial y podrás reactivarlo más adelante."
            << "Desactivar" << QJsonObject{{"success", false}, {"message", "Sin permiso"}} << false << "Sin permiso";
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
        QCOMPARE(acciones, 0);
    }

    void verificacionFallida()
    {
        int acciones = 0;
        std::optional<bool> r;
        guardarBool(eliminar_dialog::confirmarEliminacion([] { return responder({{"success", false}}, nullptr); }, ventana,
                                                          [&] { return responder({{"success", true}}, &acciones); },
                                                          QStringLiteral("cliente")),
                    &r);
        QTRY_VERIFY(r.has_value());
        QCOMPARE(*r, false);
        QVERIFY(!AppModal::superior(ventana));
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
                            delete pantalla;
                            co_return QJsonObject{{"nombre", "Ana"}, {"puede_eliminar", true}};
                        },
                        pantalla, [] { return responder({{"success", true}}, nullptr); }, QStringLiteral("cliente")),
                    &r);
        QTRY_VERIFY(r.has_value());
        QCOMPARE(*r, false);
        QVERIFY(!AppModal::superior(ventana));
        QCOMPARE(int(OrvaneToast::visibles().size()), antes);
    }

    void rutaDeVerificacion()
    {
        QString pedida;
        auto get = [&pedida](const QString &ruta) -> QCoro::Task<QJsonObject> {
            pedida = ruta;
            return responder({}, nullptr);
        };
        auto verificar = eliminar_dialog::verificarEnRuta(get, QStringLiteral("/api/clientes/"), QStringLiteral("17"));
        verificar();
        QCOMPARE(pedida, QStringLiteral("/api/clientes/17/eliminable"));
    }
};

QTEST_MAIN(TstKitDialogos)
#include "tst_kit_dialogos.moc"
