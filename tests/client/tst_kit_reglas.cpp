// Rules of the kit that can fail: toast limit and durations, busy buttons (also with a failing action),
// reduced motion, palette mapping and theme density.
#include <QtTest>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <QElapsedTimer>
#include <QGraphicsEffect>
#include <QPainter>
#include <stdexcept>

#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "theme/orvane_colors.h"
#include "widgets/shared/anchos_columnas.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/orvane_toast.h"

namespace {
// A door an asynchronous action waits at until the test opens it.
struct Compuerta {
    // Handle of the single coroutine suspended at the gate; a second co_await while closed would
    // overwrite it.
    std::coroutine_handle<> espera;
    // Once set, later co_awaits pass straight through without suspending.
    bool abierta = false;
    struct Espera {
        Compuerta *c;
        // Returning true skips suspension, which lets an already open gate run a coroutine to its
        // end inside the call that started it.
        bool await_ready() const noexcept { return c->abierta; }
        void await_suspend(std::coroutine_handle<> h) noexcept { c->espera = h; }
        void await_resume() const noexcept {}
    };
    Espera operator co_await() { return {this}; }
    // Resumes the waiting coroutine inline, within this call, so its continuation and whatever
    // follows the task's end have run when abrir returns. The handle is cleared before resuming so
    // a second abrir cannot resume it again.
    void abrir()
    {
        abierta = true;
        if (auto h = espera) {
            espera = {};
            h.resume();
        }
    }
};

// The count rises before the first suspension, so it records each start at the moment of the
// click, even if the gate never opens.
QCoro::Task<> esperarYContar(Compuerta *c, int *veces)
{
    ++*veces;
    co_await *c;
}

// Throws only after the gate opens, so the exception surfaces during abrir rather than at the
// click.
QCoro::Task<> esperarYFallar(Compuerta *c)
{
    co_await *c;
    throw std::runtime_error("fallo de la acción");
}
}

class TstKitReglas : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        aplicarTema(*qApp, false, false);
    }
    // Drops the motion override after every test, so later tests, including the
    // environment-variable one, see the default behaviour again.
    void cleanup()
    {
        AppMotion::fijarReduccion(std::nullopt);
    }

    // Loading must register the bundled families. Icon names map to code points, an unknown name
    // maps to 0, and the icon font must contain the glyph for a mapped point.
    void fuentesEIconos()
    {
        QVERIFY(cargarFuentes());
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Inter")));
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Lexend")));
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("JetBrains Mono")));
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Phosphor-Fill")));
        QCOMPARE(codigoIcono(QStringLiteral("x")), char32_t(0xE4F6));
        QCOMPARE(codigoIcono(QStringLiteral("check-circle")), char32_t(0xE184));
        QCOMPARE(codigoIcono(QStringLiteral("no-existe")), char32_t(0));
        QVERIFY(QFontMetrics(fuenteIcono(EstiloIcono::fill, 16)).inFontUcs4(0xE184));
    }

    // ---- toasts

    void toastsComoMaximoTres()
    {
        QWidget ventana;
        ventana.resize(900, 600);
        ventana.show();
        OrvaneToast::success(&ventana, QStringLiteral("uno"));
        OrvaneToast::info(&ventana, QStringLiteral("dos"));
        OrvaneToast::warning(&ventana, QStringLiteral("tres"));
        OrvaneToast::error(&ventana, QStringLiteral("cuatro"), QStringLiteral("detalle"));
        // Four toasts on one window with a limit of three: the list read back holds only three,
        // newest first, with the error's detail kept.
        const auto v = OrvaneToast::visibles();
        QCOMPARE(v.size(), 3);
        QCOMPARE(v[0].mensaje, QStringLiteral("cuatro"));  // newest on top
        QCOMPARE(v[0].detalle, QStringLiteral("detalle"));
        QCOMPARE(v[1].mensaje, QStringLiteral("tres"));
        QCOMPARE(v[2].mensaje, QStringLiteral("dos"));
        // The first card vanished at once, without its exit.
        QTRY_COMPARE(ventana.findChildren<OrvaneToastCard *>().size(), 3);
        for (auto *t : ventana.findChildren<OrvaneToastCard *>())
            QVERIFY(t->mensaje() != QStringLiteral("uno"));
    }

    void toastDuraciones()
    {
        // Error toasts stay on screen longer than the other three variants.
        QCOMPARE(OrvaneToast::duracionMs(OrvaneToast::Variante::success), 2200);
        QCOMPARE(OrvaneToast::duracionMs(OrvaneToast::Variante::warning), 2200);
        QCOMPARE(OrvaneToast::duracionMs(OrvaneToast::Variante::info), 2200);
        QCOMPARE(OrvaneToast::duracionMs(OrvaneToast::Variante::error), 4000);
        QWidget ventana;
        ventana.resize(900, 600);
        ventana.show();
        OrvaneToast::error(&ventana, QStringLiteral("falló"));
        OrvaneToastCard *t = nullptr;
        // The card is picked by its message rather than by its position in findChildren.
        for (auto *c : ventana.findChildren<OrvaneToastCard *>())
            if (c->mensaje() == QStringLiteral("falló"))
                t = c;
        QVERIFY(t);
        QVERIFY(t->temporizadorActivo());
        QCOMPARE(t->intervaloMs(), 4000);
        // Hover holds it; leaving schedules the full time again.
        QEnterEvent entrar(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(t, &entrar);
        QVERIFY(!t->temporizadorActivo());
        QEvent salir(QEvent::Leave);
        QApplication::sendEvent(t, &salir);
        QVERIFY(t->temporizadorActivo());
        QCOMPARE(t->intervaloMs(), 4000);
    }

    void toastSeVaAlTocarlo()
    {
        QWidget ventana;
        ventana.resize(900, 600);
        ventana.show();
        OrvaneToast::info(&ventana, QStringLiteral("tócame"));
        OrvaneToastCard *t = nullptr;
        for (auto *c : ventana.findChildren<OrvaneToastCard *>())
            if (c->mensaje() == QStringLiteral("tócame"))
                t = c;
        QVERIFY(t);
        // The guarded pointer goes null once the card is destroyed, which may happen after its
        // exit, hence the QTRY wait below.
        QPointer<OrvaneToastCard> pt(t);
        const QPoint centro = t->rect().center();
        QTest::mouseClick(t, Qt::LeftButton, {}, centro);
        QTRY_VERIFY(!pt);
        // Besides the widget going away, the toast must also drop out of the visible list.
        bool sigue = false;
        for (const auto &v : OrvaneToast::visibles())
            sigue = sigue || v.mensaje == QStringLiteral("tócame");
        QVERIFY(!sigue);
    }

    // Toasts leave the page header's buttons and the control just pressed in view, and a click on a toast
    // reaches the control under it.
    void toastNoTapaLosControles()
    {
        QWidget ventana;
        ventana.resize(1200, 800);
        auto *col = new QVBoxLayout(&ventana);
        auto *cabecera = new AppPageHeader(QStringLiteral("Productos"), QStringLiteral("Catálogo"));
        int nuevos = 0;
        auto *nuevo = AppButton::primary(QStringLiteral("Nuevo producto"), {.onPressed = [&nuevos] { ++nuevos; }});
        cabecera->addAction(nuevo);
        col->addWidget(cabecera);
        int guardados = 0;
        auto *fila = new QHBoxLayout;
        fila->addStretch(1);
        auto *guardar = AppButton::primary(QStringLiteral("Guardar"), {.onPressed = [&guardados] { ++guardados; }});
        fila->addWidget(guardar);
        col->addLayout(fila);
        col->addStretch(1);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        // caja gives a widget's rectangle in window coordinates, so toasts and buttons with
        // different parents can be compared directly.
        const auto caja = [&ventana](QWidget *w) { return QRect(w->mapTo(&ventana, QPoint(0, 0)), w->size()); };
        const auto tarjetas = [&ventana, &caja] {
            QList<QRect> r;
            for (OrvaneToastCard *t : ventana.findChildren<OrvaneToastCard *>())
                r << caja(t).marginsRemoved(OrvaneToastCard::margenes());
            return r;
        };
        // Below the title row of the page header, at the right.
        OrvaneToast::success(&ventana, QStringLiteral("Producto registrado"));
        QTRY_COMPARE(tarjetas().size(), 1);
        QVERIFY(!tarjetas().first().intersects(caja(nuevo)));
        QVERIFY(tarjetas().first().top() > caja(cabecera->filaTitulo()).bottom());
        // A right edge past half the window width places the card on the right side.
        QVERIFY(tarjetas().first().right() > ventana.width() / 2);
        // A control that was just pressed where the toast would go stays in view.
        QTest::mouseClick(guardar, Qt::LeftButton);
        QCOMPARE(guardados, 1);
        OrvaneToast::error(&ventana, QStringLiteral("No se pudo guardar"), QStringLiteral("Error de conexión"));
        // Both toasts are now shown, and neither may overlap the Guardar button that was just
        // clicked.
        QTRY_COMPARE(tarjetas().size(), 2);
        for (const QRect &t : tarjetas())
            QVERIFY2(!t.intersects(caja(guardar)), "a toast covers the button just pressed");
        // A click on a toast over a control dismisses the toast and presses the control.
        auto *debajo = AppButton::secondary(QStringLiteral("Exportar"), {.onPressed = [&nuevos] { nuevos += 10; }}, &ventana);
        OrvaneToastCard *t = ventana.findChildren<OrvaneToastCard *>().first();
        const QRect rt = caja(t).marginsRemoved(OrvaneToastCard::margenes());
        debajo->setGeometry(QRect(rt.center() - QPoint(40, 16), QSize(80, 32)));
        debajo->show();
        // Raising the card and its parent puts the toast above the new button, so the click below
        // lands on the toast first.
        t->raise();
        t->parentWidget()->raise();
        QPointer<OrvaneToastCard> pt(t);
        QTest::mouseClick(t, Qt::LeftButton, {}, t->mapFrom(&ventana, rt.center()));
        // nuevos reaches 10 only through the Exportar callback; the header's button is never
        // clicked in this test.
        QCOMPARE(nuevos, 10);
        QTRY_VERIFY(!pt);
    }

    // ---- table widths

    // Columns never go under their minimum; names share the rest; when the minimums do not fit, the
    // total grows past the room (the table scrolls sideways) instead of cutting a column.
    void anchosDeColumnas_data()
    {
        QTest::addColumn<QList<int>>("minimos");
        QTest::addColumn<QList<int>>("deseados");
        QTest::addColumn<QList<int>>("flex");
        QTest::addColumn<QList<int>>("fijos");
        QTest::addColumn<int>("disponible");
        QTest::addColumn<QList<int>>("anchos");
        // Only column 1 flexes, so it takes 800 − 90 − 110 = 600, while the other columns stay at
        // their minimum.
        QTest::newRow("cabe") << QList<int>{90, 120, 110} << QList<int>{0, 0, 0} << QList<int>{0, 3, 0} << QList<int>{0, 0, 0} << 800 << QList<int>{90, 600, 110};
        // 680 − 80 = 600 is split 1:2 between the two flexible columns, giving 200 and 400.
        QTest::newRow("dos nombres") << QList<int>{100, 100, 80} << QList<int>{0, 0, 0} << QList<int>{1, 2, 0} << QList<int>{0, 0, 0} << 680
                                     << QList<int>{200, 400, 80};
        // 780 − 80 = 700 split 1:3 would give 175 and 525. 175 is under 300, so column 0 keeps 300
        // and column 1 takes the remaining 400.
        QTest::newRow("un nombre en su minimo") << QList<int>{300, 100, 80} << QList<int>{0, 0, 0} << QList<int>{1, 3, 0} << QList<int>{0, 0, 0} << 780
                                                << QList<int>{300, 400, 80};
        // The minimums total 596, more than 400, so every column stays at its minimum and the
        // total exceeds the room.
        QTest::newRow("no cabe") << QList<int>{140, 200, 160, 96} << QList<int>{0, 0, 0, 0} << QList<int>{0, 2, 0, 0} << QList<int>{0, 0, 0, 0} << 400
                                 << QList<int>{140, 200, 160, 96};
        // 280 split three ways is about 93 each. Columns 0 and 1 are pinned at 100, and column 2
        // gets the 80 left.
        QTest::newRow("dos en su minimo a la vez") << QList<int>{100, 100, 30} << QList<int>{0, 0, 0} << QList<int>{1, 1, 1} << QList<int>{0, 0, 0} << 280
                                                   << QList<int>{100, 100, 80};
        // 800 split 1:3:1 gives 160, 480 and 160, and 480 already covers column 1's desired 380.
        QTest::newRow("nombres enteros si caben") << QList<int>{90, 150, 80} << QList<int>{0, 380, 0} << QList<int>{1, 3, 1} << QList<int>{0, 0, 0}
                                                  << 800 << QList<int>{160, 480, 160};
        // At 500 the desired width is served first: the other columns stay at their minimums, and
        // column 1 gets 500 − 170 = 330, short of its 380.
        QTest::newRow("el nombre primero") << QList<int>{90, 150, 80} << QList<int>{0, 380, 0} << QList<int>{1, 3, 1} << QList<int>{0, 0, 0} << 500
                                           << QList<int>{90, 330, 80};
        // At 600, column 1 reaches its desired 200 and column 2 stays at its minimum 80. Column 0
        // takes the 320 left, which is under its desired 400.
        QTest::newRow("dos nombres, uno entero") << QList<int>{150, 150, 80} << QList<int>{400, 200, 0} << QList<int>{1, 1, 1} << QList<int>{0, 0, 0}
                                                 << 600 << QList<int>{320, 200, 80};
        // A fixed width above the minimum is used as given (96), leaving 404 for the flexible
        // column.
        QTest::newRow("fijo mayor que su minimo") << QList<int>{40, 100} << QList<int>{0, 0} << QList<int>{0, 1} << QList<int>{96, 0} << 500
                                                  << QList<int>{96, 404};
        // When the minimum is larger than the fixed width, the minimum wins (130), leaving 370.
        QTest::newRow("fijo menor que su minimo") << QList<int>{130, 100} << QList<int>{0, 0} << QList<int>{0, 1} << QList<int>{96, 0} << 500
                                                  << QList<int>{130, 370};
    }
    void anchosDeColumnas()
    {
        QFETCH(QList<int>, minimos);
        QFETCH(QList<int>, deseados);
        QFETCH(QList<int>, flex);
        QFETCH(QList<int>, fijos);
        QFETCH(int, disponible);
        QFETCH(QList<int>, anchos);
        QList<anchos_columnas::Columna> cols;
        for (int i = 0; i < minimos.size(); ++i)
            cols.append({.minimo = minimos[i], .deseado = deseados[i], .flex = flex[i], .fijo = fijos[i]});
        QCOMPARE(anchos_columnas::repartir(cols, disponible), anchos);
    }

    // ---- buttons

    void botonSinAccionDeshabilitado()
    {
        // A button with no action starts disabled with the arrow cursor; giving it an action
        // enables it and switches to the pointing hand.
        auto *b = AppButton::primary(QStringLiteral("Guardar"));
        QVERIFY(!b->isEnabled());
        QCOMPARE(b->cursor().shape(), Qt::ArrowCursor);
        b->setOnPressed([] {});
        QVERIFY(b->isEnabled());
        QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
        // Loading disables the button only while it lasts, then restores the previous enabled
        // state.
        b->setLoading(true);
        QVERIFY(!b->isEnabled());
        b->setLoading(false);
        QVERIFY(b->isEnabled());
        // Disabled from outside (e.g. no permission): stays so across its own state changes.
        b->setEnabled(false);
        b->setLoading(true);
        b->setLoading(false);
        QVERIFY(!b->isEnabled());
        delete b;
    }

    void botonOcupadoIgnoraPulsaciones()
    {
        // The first click starts the task, which suspends at the closed gate. While busy, the
        // button is disabled, so the second click and the space key start nothing and veces stays
        // 1.
        Compuerta c;
        int veces = 0;
        auto *b = AppButton::primary(QStringLiteral("Guardar"), {.onPressedAsync = [&] { return esperarYContar(&c, &veces); }});
        b->show();
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(b->ocupado());
        QVERIFY(!b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
        QTest::keyClick(b, Qt::Key_Space);
        QCOMPARE(veces, 1);
        // The checks right after abrir run with no event-loop wait, so the task's end must be
        // handled during the resume inside abrir.
        c.abrir();
        QVERIFY(!b->ocupado());
        QVERIFY(b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(veces, 2);
        delete b;
    }

    void botonAccionQueFalla()
    {
        Compuerta c;
        auto *b = AppButton::primary(QStringLiteral("Guardar"), {.onPressedAsync = [&] { return esperarYFallar(&c); }});
        b->show();
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(b->ocupado());
        // The expected warning must be registered before abrir, because it is logged while abrir
        // resumes the throwing task. QtTest fails the test if it never appears.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("fallo de la acción")));
        c.abrir();  // throws inside the action: the program goes on and the button is usable again
        QVERIFY(!b->ocupado());
        QVERIFY(b->isEnabled());
        // A callable that throws before it even returns its task.
        b->setOnPressedAsync([]() -> QCoro::Task<> { throw std::runtime_error("sin tarea"); });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("sin tarea")));
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(!b->ocupado());
        QVERIFY(b->isEnabled());
        delete b;
    }

    void botonBorradoMientrasTrabaja()
    {
        Compuerta c;
        int veces = 0;
        auto *b = AppButton::primary(QStringLiteral("Guardar"), {.onPressedAsync = [&] { return esperarYContar(&c, &veces); }});
        b->show();
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(b->ocupado());
        delete b;  // the screen closed meanwhile
        c.abrir(); // the action ends later: nothing touches the deleted button
        // veces is 1 because the count rose before the suspension, not when the task resumed.
        QCOMPARE(veces, 1);
    }

    void botonAsincronoTienePrioridad()
    {
        Compuerta c;
        // An open gate makes await_ready true, so the async task runs to its end inside the click.
        c.abierta = true;
        int sincronas = 0, asincronas = 0;
        auto *b = AppButton::secondary(QStringLiteral("X"), {.onPressed = [&] { ++sincronas; },
                                                             .onPressedAsync = [&] { return esperarYContar(&c, &asincronas); }});
        b->show();
        QTest::mouseClick(b, Qt::LeftButton);
        // With both callbacks set, only the async one runs.
        QCOMPARE(sincronas, 0);
        QCOMPARE(asincronas, 1);
        delete b;
    }

    void pressableSinAccion()
    {
        // Without a tap callback the pressable reports itself not enabled and keeps the arrow
        // cursor.
        auto *p = new OrvanePressable;
        p->resize(40, 40);
        p->show();
        QVERIFY(!p->habilitado());
        QCOMPARE(p->cursor().shape(), Qt::ArrowCursor);
        int toques = 0;
        p->setOnTap([&] { ++toques; });
        QTest::mouseClick(p, Qt::LeftButton);
        QCOMPARE(toques, 1);
        // Dragging off before release cancels the tap.
        QTest::mousePress(p, Qt::LeftButton, {}, QPoint(5, 5));
        // The move goes to (100, 100), outside the 40×40 widget, with the left button still held.
        QMouseEvent mover(QEvent::MouseMove, QPointF(100, 100), p->mapToGlobal(QPointF(100, 100)), Qt::NoButton,
                          Qt::LeftButton, {});
        QApplication::sendEvent(p, &mover);
        QVERIFY(!p->presionado());
        QTest::mouseRelease(p, Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(toques, 1);
        delete p;
    }

    // ---- motion

    void movimientoReducido_data()
    {
        QTest::addColumn<bool>("reducido");
        QTest::addColumn<int>("duracion");
        QTest::addColumn<int>("esperado");
        // Reduction turns any duration into 0; without it, durations pass through unchanged.
        QTest::newRow("normal") << false << 240 << 240;
        QTest::newRow("reducido") << true << 240 << 0;
        QTest::newRow("reducido 120") << true << 120 << 0;
    }
    void movimientoReducido()
    {
        QFETCH(bool, reducido);
        QFETCH(int, duracion);
        QFETCH(int, esperado);
        // The override is set per row, and cleanup clears it afterwards.
        AppMotion::fijarReduccion(reducido);
        QCOMPARE(AppMotion::reduce(), reducido);
        QCOMPARE(AppMotion::of(duracion), esperado);
    }

    void movimientoDelEntorno()
    {
        // With no override set, reduce() reads the environment variable on each call: "1" turns
        // reduction on and "0" turns it off. The variable is unset at the end so later tests are
        // not affected.
        qputenv("ORVANE_REDUCED_MOTION", "1");
        QVERIFY(AppMotion::reduce());
        qputenv("ORVANE_REDUCED_MOTION", "0");
        QVERIFY(!AppMotion::reduce());
        qunsetenv("ORVANE_REDUCED_MOTION");
    }

    void escalonado()
    {
        // Index 0 waits nothing and index 3 waits 180 ms, while 25 stops at 600.
        QCOMPARE(AppMotion::stagger(0), 0);
        QCOMPARE(AppMotion::stagger(3), 180);
        QCOMPARE(AppMotion::stagger(25), 600);
        // A staggered item at index 10 waits 250 ms and one at index 11 waits none. KPI delays
        // stop growing at 600, so indices 10 and 11 match.
        QCOMPARE(AppStaggeredItem::retardo(10), 250);
        QCOMPARE(AppStaggeredItem::retardo(11), 0);
        QCOMPARE(AppPageHeader::retardoKpi(10), AppPageHeader::retardoKpi(11));
        QCOMPARE(AppPageHeader::retardoKpi(11), 600);
    }

    void entradaConMovimientoReducido()
    {
        // With reduction on, entrances attach no graphics effect, so nothing starts hidden; this
        // includes the header's title row and its KPI cards.
        AppMotion::fijarReduccion(true);
        QWidget w;
        auto *panel = new QWidget(&w);
        AppFadeSlide::animar(panel, 500);
        w.show();
        QVERIFY(!panel->graphicsEffect());  // shown in place at the first frame
        AppPageHeader h(QStringLiteral("Clientes"));
        h.addKpi(new AppKpiCard(QStringLiteral("Total"), QStringLiteral("3"), QStringLiteral("users")));
        h.show();
        QVERIFY(!h.filaTitulo()->graphicsEffect());
        QVERIFY(!h.kpis().first()->graphicsEffect());
    }

    void entradaSinReducirEmpiezaOculta()
    {
        AppMotion::fijarReduccion(false);
        QWidget w;
        auto *panel = new QWidget(&w);
        // Without reduction, an opacity effect at 0 is attached before showing, so the panel
        // starts invisible. The effect is removed when the animation ends, which QTRY polls for.
        AppFadeSlide::animar(panel, 0);
        auto *efecto = qobject_cast<QGraphicsOpacityEffect *>(panel->graphicsEffect());
        QVERIFY(efecto);
        QCOMPARE(efecto->opacity(), 0.0);
        w.show();
        QTRY_VERIFY(!panel->graphicsEffect());  // finished: in place and fully shown
    }

    // ---- palette and theme

    void paleta_data()
    {
        // In the dark palette, ts maps light-palette colours to their dark counterparts, and a
        // colour that is no light-palette value comes back unchanged. The light palette maps
        // colours to themselves, and an invalid colour stays invalid.
        QTest::addColumn<bool>("oscuro");
        QTest::addColumn<QString>("claro");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("oscuro text3") << true << "#6b655b" << "#918b81";
        QTest::newRow("oscuro danger") << true << "#c62b2b" << "#f0716e";
        QTest::newRow("oscuro text1") << true << "#14120f" << "#f5f3f0";
        QTest::newRow("claro igual") << false << "#0f6fa8" << "#0f6fa8";
        QTest::newRow("blanco sin cambio") << true << "#ffffff" << "#ffffff";
        QTest::newRow("otro sin cambio") << true << "#123456" << "#123456";
    }
    void paleta()
    {
        QFETCH(bool, oscuro);
        QFETCH(QString, claro);
        QFETCH(QString, esperado);
        const OrvaneColors &c = oscuro ? OrvaneColors::dark() : OrvaneColors::light();
        QCOMPARE(c.ts(QColor(claro)).name(), esperado);
        QVERIFY(!c.ts(QColor()).isValid());
    }

    void paletaInterpolada()
    {
        // Interpolating from light to dark at t = 1 reproduces the dark background, while 0.5
        // gives one different from both ends.
        const OrvaneColors medio = OrvaneColors::light().lerp(OrvaneColors::dark(), 0.5);
        QCOMPARE(OrvaneColors::roles().size(), 27);
        QCOMPARE(OrvaneColors::light().lerp(OrvaneColors::dark(), 1.0).bg.name(), OrvaneColors::dark().bg.name());
        QVERIFY(medio.bg != OrvaneColors::light().bg && medio.bg != OrvaneColors::dark().bg);
        QCOMPARE(OrvaneColors::light().sidebarActiveBg.alpha(), 0x29);
    }

    // A tall card's shadow is its corners and stretched edges: the top and bottom of a card
    // 20,000 px high are painted as those of the shortest card that still has its whole corners
    // (radius + twice the blur), its sides do not change along the edge, and it costs no image of
    // the card's size.
    void sombraDeTarjetaAlta()
    {
        const QList<Sombra> sombras{Sombra{QColor(0, 0, 0, 60), QPointF(0, 2), 8, 0}};
        // With radius 14 and blur 8 this comes to 65 px.
        const int corta = 2 * (14 + 2 * 8 + 2) + 1;   // 2 · (radius + 2 · blur + 2) + 1
        const auto pintar = [&](int alto) {
            // The image leaves 30 px around the card on top and bottom, room for the 2 px offset
            // and 8 px blur.
            QImage img(200, alto + 60, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::white);
            QPainter p(&img);
            pintarSombras(p, QRectF(30, 30, 140, alto), 14, sombras);
            return img;
        };
        QElapsedTimer t;
        t.start();
        const QImage alta = pintar(20000);
        // The elapsed milliseconds go into the failure message.
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
        const QImage baja = pintar(corta);
        // The top 60 rows cover the margin and the first 30 rows of the card, where both paintings
        // must match pixel for pixel; the loop below does the same from the bottom.
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x)
                QCOMPARE(alta.pixel(x, y), baja.pixel(x, y));
        for (int y = 0; y < 56; ++y)
            for (int x = 0; x < 200; ++x)
                QCOMPARE(alta.pixel(x, alta.height() - 1 - y), baja.pixel(x, baja.height() - 1 - y));
        // Rows 5000 and 15000 both lie on the stretched sides, so every column must match.
        for (int x = 0; x < 200; ++x)
            QCOMPARE(alta.pixel(x, 5000), alta.pixel(x, 15000));
        // x = 28 is 2 px left of the card's left edge at 30.
        QVERIFY(alta.pixel(28, 5000) != qRgb(255, 255, 255));   // the side does have a shadow
    }

    // A widget away from its window's corner paints its whole shadow, on screen and when grabbed: the
    // part of the stretched edges it skips is worked out in its own coordinates, not the window's.
    void sombraDeWidgetDesplazado()
    {
        class ConSombra : public QWidget {
        public:
            using QWidget::QWidget;

        protected:
            void paintEvent(QPaintEvent *) override
            {
                QPainter p(this);
                pintarSombras(p, QRectF(rect()).adjusted(40, 40, -40, -40), 14, {Sombra{QColor(0, 0, 0, 90), QPointF(0, 0), 16, 0}});
            }
        };
        QWidget ventana;
        ventana.setAutoFillBackground(true);
        QPalette pal = ventana.palette();
        pal.setColor(QPalette::Window, Qt::white);
        ventana.setPalette(pal);
        ventana.resize(900, 700);
        auto *w = new ConSombra(&ventana);
        w->setGeometry(230, 170, 440, 400);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        const QImage img = ventana.grab().toImage();
        // Left and right, top and bottom of the box, 12 px out: the same shade.
        const QPoint centro = w->geometry().center();
        // In window coordinates the box spans x 270 to 630 and y 210 to 530 (right and bottom
        // exclusive). 258 is 12 px left of 270 and 641 is 12 px right of the last column 629, and
        // likewise 198 and 541. With offset 0, those shades must match.
        const int izquierda = 230 + 40 - 12, derecha = 230 + 440 - 40 + 11, arriba = 170 + 40 - 12, abajo = 170 + 400 - 40 + 11;
        QVERIFY(img.pixel(izquierda, centro.y()) != qRgb(255, 255, 255));
        QCOMPARE(img.pixel(derecha, centro.y()), img.pixel(izquierda, centro.y()));
        QCOMPARE(img.pixel(centro.x(), abajo), img.pixel(centro.x(), arriba));
        // Points 60 px in from opposite sides, on the bottom and top edges, mirror each other
        // through the box's centre.
        QCOMPARE(img.pixel(derecha - 60, abajo), img.pixel(izquierda + 60, arriba));
    }

    void temaYDensidad()
    {
        // Both flags set give the dark palette and a vertical field padding of 7. Both cleared
        // restore the light palette with 11 and the application font family. The test ends in
        // light so later tests start from it.
        aplicarTema(*qApp, true, true);
        QVERIFY(OrvaneColors::c().oscuro);
        QCOMPARE(AppTheme::paddingVerticalCampo(), 7);
        aplicarTema(*qApp, false, false);
        QVERIFY(!OrvaneColors::c().oscuro);
        QCOMPARE(AppTheme::paddingVerticalCampo(), 11);
        QCOMPARE(qApp->font().family(), QStringLiteral("Inter"));
    }

    void etiquetasSiguenElTema()
    {
        // The label's colour follows a theme change without being rebuilt, and the theme is put
        // back to light before the test ends.
        QLabel *l = AppType::etiqueta(QStringLiteral("x"), AppTextStyle::caption);
        QCOMPARE(l->palette().color(QPalette::WindowText), OrvaneColors::light().text3);
        aplicarTema(*qApp, true, false);
        QCOMPARE(l->palette().color(QPalette::WindowText), OrvaneColors::dark().text3);
        aplicarTema(*qApp, false, false);
        delete l;
    }

    // ---- cards

    void kpiYSparkline()
    {
        // Change texts use one decimal and a decimal comma and drop the sign, so −0.04 rounds to
        // 0,0%.
        QCOMPARE(AppKpiCard::textoCambio(12.34), QStringLiteral("12,3%"));
        QCOMPARE(AppKpiCard::textoCambio(-4), QStringLiteral("4,0%"));
        QCOMPARE(AppKpiCard::textoCambio(-0.04), QStringLiteral("0,0%"));
        // Zero change picks the success role, while a negative change or none picks accent. The
        // result is a pointer to a palette member.
        QCOMPARE(AppKpiCard::rolSparkline(0.0), &OrvaneColors::success);
        QCOMPARE(AppKpiCard::rolSparkline(-3.0), &OrvaneColors::accent);
        QCOMPARE(AppKpiCard::rolSparkline(std::nullopt), &OrvaneColors::accent);
        // y grows downward, so the lowest value maps to the rect's bottom (22) and the highest to
        // its top (0), as the rising pair shows; x spreads across the 48 px width.
        SparklinePainter plano{{5, 5, 5}, Qt::blue};
        for (const QPointF &p : plano.puntos(QRectF(0, 0, 48, 22)))
            QCOMPARE(p.y(), 22.0);  // a flat series lies on the bottom edge
        SparklinePainter uno{{5}, Qt::blue};
        // A single value gives no points to draw.
        QVERIFY(uno.puntos(QRectF(0, 0, 48, 22)).isEmpty());
        SparklinePainter sube{{1, 3}, Qt::blue};
        const auto pts = sube.puntos(QRectF(0, 0, 48, 22));
        QCOMPARE(pts[0], QPointF(0, 22));
        QCOMPARE(pts[1], QPointF(48, 0));
        // The same list data is not repainted; a new list is.
        SparklinePainter copia = sube;
        QVERIFY(!copia.shouldRepaint(sube));
        SparklinePainter nueva{{1, 3}, Qt::blue};
        QVERIFY(nueva.shouldRepaint(sube));
        copia.color = Qt::red;
        QVERIFY(copia.shouldRepaint(sube));
        // A label shortened by the card's width reads whole in the tooltip; one that fits has none.
        AppKpiCard larga(QStringLiteral("Inversión al costo (sin IVA) de todas las sedes"), QStringLiteral("$ 1"), QStringLiteral("coins"));
        AppKpiCard corta(QStringLiteral("Activos"), QStringLiteral("1"), QStringLiteral("user-check"));
        for (AppKpiCard *k : {&larga, &corta}) {
            // Sizing to the hint and grabbing lays out and paints each card, which is when the
            // label is shortened and the tooltip set.
            k->resize(k->sizeHint());
            k->grab();
        }
        QCOMPARE(larga.toolTip(), QStringLiteral("Inversión al costo (sin IVA) de todas las sedes"));
        QCOMPARE(corta.toolTip(), QString());
    }

    // A chosen value too long for its field (a supplier's name) shows from its start, not its
    // end; a search hint longer than its field is drawn smaller until it fits whole, and typed
    // text keeps the body's size, the field its height.
    void textosDeCamposEnteros()
    {
        AppSearchField f(QStringLiteral("PROVEEDOR SELECCIONADO"), QStringLiteral("Escriba NIT o Razón Social..."), QStringLiteral("truck"));
        f.resize(220, f.sizeHint().height());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.setReadOnly(true);
        f.setText(QStringLiteral("DISTRIBUIDORA DE MATERIALES Y FERRETERÍA DEL VALLE DE ABURRÁ S.A.S."));
        f.grab();   // painted once with the caret where setText left it
        f.setIsSet(true);
        f.grab();
        // The cursor must be back at 0 after setIsSet, and a caret less than 8 px from the left
        // shows the text scrolled to its start.
        QCOMPARE(f.lineEdit()->cursorPosition(), 0);
        const int caret = f.lineEdit()->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
        QVERIFY2(caret < 8, qPrintable(QString::number(caret)));

        // A search field's hint too (the customer search of the charge dialogs at the largest text).
        {
            const QString hint = QStringLiteral("Buscar por nombre o identificación...");
            AppSearchField c(QStringLiteral("CLIENTE"), hint, QStringLiteral("user"));
            c.resize(200, c.sizeHint().height());
            c.show();
            QVERIFY(QTest::qWaitForWindowExposed(&c));
            const QMargins mc = c.lineEdit()->textMargins();
            // QTRY is used because the shrink may follow the resize later. The hint must fit the
            // line edit's width minus its text margins and 4 px more.
            QTRY_VERIFY(QFontMetricsF(c.lineEdit()->font()).horizontalAdvance(hint) <= c.lineEdit()->width() - mc.left() - mc.right() - 4);
            const qreal reducida = c.lineEdit()->font().pointSizeF();
            QTest::keyClicks(c.lineEdit(), QStringLiteral("ana"));
            QVERIFY(c.lineEdit()->font().pointSizeF() > reducida);   // typed text at the field's own size
        }

        const QString pista = QStringLiteral("Buscar producto o servicio, o escanear código de barras...");
        AppSearchBar b(pista);
        b.setEnLinea();
        b.resize(900, b.sizeHint().height());
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        const QFont cuerpo = AppType::fuente(AppTextStyle::body);
        // At 900 px the hint fits at the body size, so no shrink happens.
        QCOMPARE(b.lineEdit()->font(), cuerpo);   // room enough: the body's size
        const int alto = b.lineEdit()->height();
        b.resize(300, b.height());
        QTRY_VERIFY(b.lineEdit()->font().pointSizeF() < cuerpo.pointSizeF());
        const QMargins m = b.lineEdit()->textMargins();
        QVERIFY(QFontMetricsF(b.lineEdit()->font()).horizontalAdvance(pista) <= b.lineEdit()->width() - m.left() - m.right() - 4);
        // The line edit keeps its height while the font shrinks and grows.
        QCOMPARE(b.lineEdit()->height(), alto);
        QTest::keyClicks(b.lineEdit(), QStringLiteral("arroz"));
        QCOMPARE(b.lineEdit()->font(), cuerpo);
        QCOMPARE(b.lineEdit()->height(), alto);
        // limpiar empties the text, so the hint shows again at its reduced size.
        b.limpiar();
        QVERIFY(b.lineEdit()->font().pointSizeF() < cuerpo.pointSizeF());
    }

    void insignia()
    {
        // An explicit colour gives a background with the same RGB at alpha 20. The kinds map to
        // the current palette's success and danger roles.
        AppStatusBadge explicita(QStringLiteral("Ocupada"), QColor(QStringLiteral("#7C3AED")));
        QCOMPARE(explicita.fondoEfectivo().alpha(), 20);
        QCOMPARE(explicita.fondoEfectivo().rgb(), QColor(QStringLiteral("#7C3AED")).rgb());
        AppStatusBadge activo(QStringLiteral("Activo"), AppStatusBadge::Kind::success);
        QCOMPARE(activo.colorEfectivo(), OrvaneColors::c().success);
        AppStatusBadge error(QStringLiteral("Inactivo"), AppStatusBadge::Kind::error);
        QCOMPARE(error.colorEfectivo(), OrvaneColors::c().danger);
    }
};

QTEST_MAIN(TstKitReglas)
#include "tst_kit_reglas.moc"
