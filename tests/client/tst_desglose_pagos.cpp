// The split-payment editor driven offscreen with clicks and typing: one method for the whole
// total, splitting with references, equal parts, the credit sale's initial payment, what it
// reports to its holder, and how it follows the holder's new total and sale type.
#include "apoyo_pantallas.h"

#include "widgets/shared/app_button.h"
#include "widgets/shared/app_caja_tono.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/ventas/desglose_pagos.h"
#include "widgets/shared/form_fields.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>

using namespace formas_pago;

namespace {
// Builds a shown window around one DesglosePagos editor and records every `cambiado` report with a
// spy, so each test can drive the editor with clicks and typing and then compare its most recent
// report, its rows and its summary texts. `Editor` owns the window, and the window owns the
// editor. The spy is attached straight after construction, so it also catches the report made at
// startup. Each test uses its own `Editor`, so no parts or modals carry over between tests.
Dinero pesos(double p) { return *Dinero::desdePesos(p); }

struct Editor {
    QWidget ventana;
    // Parented to `ventana`, so it is destroyed with the window and needs no delete.
    DesglosePagos *d;
    // Held by pointer because it can only be built once `d` exists, and before any frame runs so
    // the startup report is not missed.
    std::unique_ptr<QSignalSpy> spy;

    Editor(double total, bool credito)
    {
        ventana.resize(460, 760);
        auto *l = new QVBoxLayout(&ventana);
        d = new DesglosePagos(pesos(total), credito, &ventana);
        spy = std::make_unique<QSignalSpy>(d, &DesglosePagos::cambiado);
        l->addWidget(d);
        l->addStretch(1);
        // Shown so that `isVisible` checks on child widgets mean something and the first frame can
        // run.
        ventana.show();
    }
    ~Editor()
    {
        // `superior` returns the topmost modal over the window, so the loop closes stacked modals
        // one by one until none is left and none outlives the test.
        while (AppModal *m = AppModal::superior(&ventana))
            m->cerrarCon({});
    }
    // Reads the first argument of the last emission, so comparisons always check the most recent
    // report; an empty list stands for "never reported".
    QList<FormaPago> reportadas() const { return spy->isEmpty() ? QList<FormaPago>{} : spy->last().at(0).value<QList<FormaPago>>(); }
};
}

class TstDesglosePagos : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepararPantallas(); }

    void unMetodoParaTodo()
    {
        Editor e(50000, false);
        // QTRY waits until the count reaches 1, so the startup report is a single emission.
        QTRY_COMPARE(e.spy->count(), 1);   // the holder hears the initial parts after the first frame
        QCOMPARE(e.reportadas(), (QList<FormaPago>{{kEfectivo, pesos(50000), std::nullopt}}));
        QVERIFY(e.d->metodoUnico());
        // In single-method mode row 0 has no amount field, because that method always carries the
        // whole total.
        QVERIFY(!e.d->montoFila(0));
        QCOMPARE(e.d->enlaces(), (QStringList{QStringLiteral("Dividir el pago"), QStringLiteral("Partes iguales")}));
        // Changing the method keeps the amount: the report still covers the full 50000.
        QVERIFY(elegirEnMenu(e.d->metodoUnico()->abrir(), kDatafono));
        QCOMPARE(e.reportadas(), (QList<FormaPago>{{kDatafono, pesos(50000), std::nullopt}}));
        QCOMPARE(e.d->metodoUnico()->textoMostrado(), kDatafono);
        QVERIFY(!e.d->error());
        captura(&e.ventana, QStringLiteral("desglose_unico.png"));
    }

    void dividirYCorregir()
    {
        Editor e(50000, false);
        // Splitting keeps 50000 on the first row and leaves the second empty. The sum already
        // equals the total, so the label reads ready, while the warning flags the zero part.
        pulsar(e.d->enlace(QStringLiteral("Dividir el pago")));
        QCOMPARE(e.d->pagos().size(), 2);
        QCOMPARE(e.d->montoFila(0)->text(), QStringLiteral("50.000"));
        QCOMPARE(e.d->montoFila(1)->text(), QString());
        QCOMPARE(e.d->etiquetaResumen(), QStringLiteral("Listo para cobrar"));
        QCOMPARE(e.d->aviso(), QStringLiteral("Cada forma de pago debe tener un monto mayor que cero."));
        QCOMPARE(e.d->enlaces(), (QStringList{QStringLiteral("Agregar forma de pago"), QStringLiteral("Partes iguales")}));

        // 50000 + 20000 = 70000, which is 20000 over the 50000 total, so the summary shows the
        // excess in the danger colour.
        escribir(e.d->montoFila(1), QStringLiteral("20000"));
        QCOMPARE(e.d->montoFila(1)->text(), QStringLiteral("20.000"));
        QCOMPARE(e.d->etiquetaResumen(), QStringLiteral("SE PASA DEL TOTAL"));
        QCOMPARE(e.d->montoResumen(), QStringLiteral("$ 20.000"));
        QCOMPARE(e.d->resumen()->rolColor(), &OrvaneColors::danger);
        QCOMPARE(e.d->aviso(), QStringLiteral("Las formas de pago se pasan del total. El vuelto no se registra como pago."));

        // 25000 + 20000 = 45000, which leaves 5000 uncovered, so the summary turns to the warning
        // colour.
        escribir(e.d->montoFila(0), QStringLiteral("25000"));
        QCOMPARE(e.d->etiquetaResumen(), QStringLiteral("FALTA POR CUBRIR"));
        QCOMPARE(e.d->montoResumen(), QStringLiteral("$ 5.000"));
        QCOMPARE(e.d->resumen()->rolColor(), &OrvaneColors::warning);
        QCOMPARE(e.d->aviso(), QStringLiteral("Falta cubrir 5000 del total. Si el cliente queda debiendo, la venta es a crédito."));

        // 30000 + 20000 = 50000 exactly, so the warning text clears.
        escribir(e.d->montoFila(0), QStringLiteral("30000"));
        QCOMPARE(e.d->etiquetaResumen(), QStringLiteral("Listo para cobrar"));
        QCOMPARE(e.d->aviso(), QString());

        // A card row with its voucher; the report carries it.
        QVERIFY(elegirEnMenu(e.d->metodoFila(1)->abrir(), kDatafono));
        QVERIFY(e.d->referenciaFila(1));
        QVERIFY(!e.d->referenciaFila(0));
        escribir(e.d->referenciaFila(1), QStringLiteral("V-77"));
        QCOMPARE(e.reportadas(), (QList<FormaPago>{{kEfectivo, pesos(30000), std::nullopt}, {kDatafono, pesos(20000), QStringLiteral("V-77")}}));
        // With two parts in the report, the body's `metodo_pago` becomes the mixed value.
        QCOMPARE(desglose_pagos::camposPagoParaBody(e.reportadas(), false, pesos(50000)).value(QStringLiteral("metodo_pago")).toString(), kMixto);
        captura(&e.ventana, QStringLiteral("desglose_dividido.png"));

        // Removing the cash row leaves the card part covering the whole total, its voucher kept.
        pulsar(e.d->quitarBoton(0));
        // With one row left, the editor returns to single-method mode. That part takes the whole
        // 50000 and keeps its voucher.
        QCOMPARE(e.d->pagos(), (QList<FormaPago>{{kDatafono, pesos(50000), QStringLiteral("V-77")}}));
        QVERIFY(e.d->metodoUnico());
        QCOMPARE(e.reportadas(), e.d->pagos());
    }

    void cambiarAMetodoEnEfectivoQuitaLaReferencia()
    {
        Editor e(80000, false);
        pulsar(e.d->enlace(QStringLiteral("Dividir el pago")));
        QVERIFY(elegirEnMenu(e.d->metodoFila(0)->abrir(), kTransferencia));
        escribir(e.d->referenciaFila(0), QStringLiteral("TR-123"));
        // Switching to cash removes the reference field. Switching back to transfer gives an empty
        // field, so the old "TR-123" is not restored.
        QVERIFY(elegirEnMenu(e.d->metodoFila(0)->abrir(), kEfectivo));
        QVERIFY(!e.d->referenciaFila(0));
        QCOMPARE(e.d->pagos().first().referencia, std::nullopt);
        QVERIFY(elegirEnMenu(e.d->metodoFila(0)->abrir(), kTransferencia));
        QVERIFY(e.d->referenciaFila(0));
        QCOMPARE(e.d->referenciaFila(0)->text(), QString());
    }

    void partesIguales_data()
    {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QStringList>("montos");
        // 100000 / 3 gives 33333.33 for the first two parts, and the last takes the remainder,
        // 33333.34, so the parts add up to exactly 100000.
        QTest::newRow("tres") << "3" << QStringList{"33.333,33", "33.333,33", "33.333,34"};
        // One part, or an empty count, leaves the editor in single-method mode with no amount rows
        // and the single cash part unchanged.
        QTest::newRow("una") << "1" << QStringList{};
        QTest::newRow("vacío") << "" << QStringList{};
    }
    void partesIguales()
    {
        QFETCH(QString, numero);
        QFETCH(QStringList, montos);
        Editor e(100000, false);
        pulsar(e.d->enlace(QStringLiteral("Partes iguales")));
        AppModal *m = nullptr;
        QTRY_VERIFY((m = AppModal::superior(&e.ventana)));
        QCOMPARE(m->titulo(), QStringLiteral("Partes iguales"));
        auto *campo = m->findChild<AppTextField *>(QStringLiteral("numeroPartes"));
        QCOMPARE(campo->text(), QStringLiteral("2"));
        escribir(campo, numero);
        pulsar(m->findChild<AppButton *>(QStringLiteral("repartir")));
        QTRY_VERIFY(!AppModal::superior(&e.ventana));
        // The wait only applies when rows are expected; otherwise there is nothing to wait for.
        if (!montos.isEmpty())
            QTRY_COMPARE(e.d->pagos().size(), montos.size());
        QStringList textos;
        // Stops at the first index with no amount field, which is where the rows end.
        for (int i = 0; e.d->montoFila(i); ++i)
            textos << e.d->montoFila(i)->text();
        QCOMPARE(textos, montos);
        if (!montos.isEmpty()) {
            QCOMPARE(e.d->etiquetaResumen(), QStringLiteral("Listo para cobrar"));
            QCOMPARE(sumaPagos(e.reportadas()), pesos(100000));
        } else {
            QCOMPARE(e.d->pagos(), (QList<FormaPago>{{kEfectivo, pesos(100000), std::nullopt}}));
        }
    }

    void abonoInicialACredito()
    {
        Editor e(50000, true);
        QTRY_COMPARE(e.spy->count(), 1);
        // A credit sale starts with no parts, so the whole total stays owed.
        QCOMPARE(e.reportadas(), QList<FormaPago>{});
        QVERIFY(e.ventana.findChild<QLabel *>(QStringLiteral("todoCredito"))->isVisible());
        QCOMPARE(e.d->enlaces(), QStringList{QStringLiteral("Registrar abono inicial")});
        pulsar(e.d->enlace(QStringLiteral("Registrar abono inicial")));
        escribir(e.d->montoFila(0), QStringLiteral("20000"));
        // Paying 20000 of 50000 leaves 30000 on credit; on a credit sale that shortfall is
        // expected, so no warning appears.
        QCOMPARE(e.d->etiquetaResumen(), QStringLiteral("FALTA POR CUBRIR"));
        QCOMPARE(e.d->montoResumen(), QStringLiteral("$ 30.000"));
        QCOMPARE(e.d->aviso(), QString());
        captura(&e.ventana, QStringLiteral("desglose_abono.png"));
        // An initial payment equal to the total leaves nothing owed, and the warning says the sale
        // is really a cash sale.
        escribir(e.d->montoFila(0), QStringLiteral("50000"));
        QCOMPARE(e.d->etiquetaResumen(), QStringLiteral("Abono completo — no queda cuenta por cobrar"));
        QCOMPARE(e.d->aviso(), QStringLiteral("No queda saldo por deber: esta venta es de contado."));
        // Removing the only initial payment returns to an empty list, and the "all on credit"
        // label is present again.
        pulsar(e.d->quitarBoton(0));
        QCOMPARE(e.d->pagos(), QList<FormaPago>{});
        QVERIFY(e.ventana.findChild<QLabel *>(QStringLiteral("todoCredito")));
    }

    void sigueAlQueLoContiene()
    {
        Editor e(50000, false);
        QTRY_COMPARE(e.spy->count(), 1);
        // One cash part follows a new total.
        e.d->actualizar(pesos(45500), false);
        QCOMPARE(e.reportadas(), (QList<FormaPago>{{kEfectivo, pesos(45500), std::nullopt}}));
        // To credit: no parts.
        e.d->actualizar(pesos(45500), true);
        QCOMPARE(e.reportadas(), QList<FormaPago>{});
        // An initial payment kept when going back to cash, as the single method.
        pulsar(e.d->enlace(QStringLiteral("Registrar abono inicial")));
        escribir(e.d->montoFila(0), QStringLiteral("10000"));
        const int antes = e.spy->count();
        // Going back to cash with a 10000 initial payment keeps it as the single method without a
        // new report. The error shows 45500 − 10000 = 35500 still to cover.
        e.d->actualizar(pesos(45500), false);
        QCOMPARE(e.spy->count(), antes);
        QCOMPARE(e.d->pagos(), (QList<FormaPago>{{kEfectivo, pesos(10000), std::nullopt}}));
        QVERIFY(e.d->metodoUnico());
        QCOMPARE(e.d->error(), QStringLiteral("Falta cubrir 35500 del total. Si el cliente queda debiendo, la venta es a crédito."));
        // Split parts keep their amounts when the total changes; the summary follows.
        pulsar(e.d->enlace(QStringLiteral("Dividir el pago")));
        escribir(e.d->montoFila(1), QStringLiteral("35500"));
        // The split parts keep their amounts, 10000 + 35500 = 45500, against the new 50000 total,
        // which leaves 4500 to cover.
        e.d->actualizar(pesos(50000), false);
        QCOMPARE(sumaPagos(e.d->pagos()), pesos(45500));
        QCOMPARE(e.d->etiquetaResumen(), QStringLiteral("FALTA POR CUBRIR"));
        QCOMPARE(e.d->montoResumen(), QStringLiteral("$ 4.500"));
    }
};

QTEST_MAIN(TstDesglosePagos)
#include "tst_desglose_pagos.moc"
