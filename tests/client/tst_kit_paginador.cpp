// The paginator's texts and page buttons, and the table placeholders.
#include <QtTest>

#include "theme/app_theme.h"
#include "widgets/shared/app_paginator.h"

class TstKitPaginador : public QObject {
    Q_OBJECT
private slots:
    // Applies the light theme once, before any test builds a widget, so every paginator below is
    // built with the same palette and fonts.
    void initTestCase() { aplicarTema(*qApp, false, false); }

    // Each row gives page p, page count P, record total N, page size s, and whether N is only a
    // lower bound. The range runs from (p−1)·s+1 to min(p·s, N). So page 2 of 137 at 50 per page
    // reads 51–100, and page 3 stops at 137 instead of 150.
    void rango_data()
    {
        QTest::addColumn<int>("p");
        QTest::addColumn<int>("P");
        QTest::addColumn<int>("N");
        QTest::addColumn<int>("s");
        QTest::addColumn<bool>("cota");
        QTest::addColumn<QString>("texto");
        QTest::newRow("segunda") << 2 << 3 << 137 << 50 << false << "Mostrando 51–100 de 137 registros";
        QTest::newRow("ultima incompleta") << 3 << 3 << 137 << 50 << false << "Mostrando 101–137 de 137 registros";
        // With the bound flag set, the total is worded as "more than" N, while the range still
        // follows p and s.
        QTest::newRow("cota inferior") << 1 << 20 << 1000 << 50 << true << "Mostrando 1–50 de más de 1000 registros";
        // With no records the text switches from a range to the page-of-pages form.
        QTest::newRow("sin registros") << 2 << 3 << 0 << 50 << false << "Página 2 de 3 · 0 registros";
        QTest::newRow("sin separador de miles") << 1 << 60 << 1234 << 20 << false << "Mostrando 1–20 de 1234 registros";
        QTest::newRow("pagina fuera de rango") << 5 << 3 << 137 << 50 << false << "Mostrando 201–137 de 137 registros";
    }
    void rango()
    {
        QFETCH(int, p);
        QFETCH(int, P);
        QFETCH(int, N);
        QFETCH(int, s);
        QFETCH(bool, cota);
        QFETCH(QString, texto);
        QCOMPARE(AppPaginator::textoRango(p, P, N, s, cota), texto);
    }

    // e (−1) marks an ellipsis button. Up to seven pages, all are listed. Beyond that, the list
    // keeps page 1, page P and the current page with its two neighbours, and an ellipsis replaces
    // any gap, even a single page. For 4 of 10 the window 3–5 leaves page 2 out, giving 1, e, 3.
    // For 3 of 10 the window 2–4 touches page 1, so no ellipsis appears.
    void paginas_data()
    {
        QTest::addColumn<int>("p");
        QTest::addColumn<int>("P");
        QTest::addColumn<QList<int>>("botones");
        const int e = -1;
        QTest::newRow("1 de 1") << 1 << 1 << QList<int>{1};
        QTest::newRow("4 de 7") << 4 << 7 << QList<int>{1, 2, 3, 4, 5, 6, 7};
        // At page 1 there is no page 0, so the window is just 1–2, then the gap and the last page.
        QTest::newRow("1 de 8") << 1 << 8 << QList<int>{1, 2, e, 8};
        QTest::newRow("5 de 8") << 5 << 8 << QList<int>{1, e, 4, 5, 6, e, 8};
        QTest::newRow("6 de 8") << 6 << 8 << QList<int>{1, e, 5, 6, 7, 8};
        QTest::newRow("8 de 8") << 8 << 8 << QList<int>{1, e, 7, 8};
        QTest::newRow("1 de 10") << 1 << 10 << QList<int>{1, 2, e, 10};
        QTest::newRow("2 de 10") << 2 << 10 << QList<int>{1, 2, 3, e, 10};
        QTest::newRow("3 de 10") << 3 << 10 << QList<int>{1, 2, 3, 4, e, 10};
        QTest::newRow("4 de 10") << 4 << 10 << QList<int>{1, e, 3, 4, 5, e, 10};
        QTest::newRow("5 de 10") << 5 << 10 << QList<int>{1, e, 4, 5, 6, e, 10};
        QTest::newRow("8 de 10") << 8 << 10 << QList<int>{1, e, 7, 8, 9, 10};
        QTest::newRow("9 de 10") << 9 << 10 << QList<int>{1, e, 8, 9, 10};
        QTest::newRow("10 de 10") << 10 << 10 << QList<int>{1, e, 9, 10};
        QTest::newRow("500 de 9999") << 500 << 9999 << QList<int>{1, e, 499, 500, 501, e, 9999};
    }
    void paginas()
    {
        QFETCH(int, p);
        QFETCH(int, P);
        QFETCH(QList<int>, botones);
        QCOMPARE(AppPaginator::paginas(p, P), botones);
    }

    // With zero or one page the paginator stays hidden and asks for no room, even after its parent
    // is shown.
    void ocultoConUnaPagina_data()
    {
        QTest::addColumn<int>("P");
        QTest::newRow("una") << 1;
        QTest::newRow("cero") << 0;
    }
    void ocultoConUnaPagina()
    {
        QFETCH(int, P);
        QWidget w;
        auto *pag = new AppPaginator(&w);
        pag->setDatos(1, P, 5000);
        w.show();
        QVERIFY(!pag->isVisible());
        QCOMPARE(pag->sizeHint(), QSize(0, 0));
    }

    // Buttons are looked up by object name: primera, anterior, siguiente, ultima and page_N. With
    // ten pages, first and previous ask nothing on page 1, next and last ask nothing on page 10,
    // and the current page's button never asks.
    void botonesPiden_data()
    {
        QTest::addColumn<int>("p");
        QTest::addColumn<QString>("boton");
        QTest::addColumn<int>("pedida");  // -1: nothing asked
        QTest::newRow("primera en 1") << 1 << "primera" << -1;
        QTest::newRow("anterior en 1") << 1 << "anterior" << -1;
        QTest::newRow("siguiente en 1") << 1 << "siguiente" << 2;
        QTest::newRow("ultima en 1") << 1 << "ultima" << 10;
        QTest::newRow("primera en 5") << 5 << "primera" << 1;
        QTest::newRow("anterior en 5") << 5 << "anterior" << 4;
        QTest::newRow("pagina 6 en 5") << 5 << "page_6" << 6;
        QTest::newRow("actual no pide") << 5 << "page_5" << -1;
        QTest::newRow("siguiente en 10") << 10 << "siguiente" << -1;
        QTest::newRow("ultima en 10") << 10 << "ultima" << -1;
    }
    void botonesPiden()
    {
        QFETCH(int, p);
        QFETCH(QString, boton);
        QFETCH(int, pedida);
        QWidget w;
        auto *pag = new AppPaginator(&w);
        pag->setDatos(p, 10, 487);
        w.resize(1000, 80);
        w.show();
        // The spy is attached after setDatos and show, so only the click's own emission is
        // counted.
        QSignalSpy pedido(pag, &AppPaginator::pageChanged);
        auto *b = pag->findChild<QWidget *>(boton);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
        if (pedida < 0) {
            QCOMPARE(pedido.count(), 0);
        } else {
            QCOMPARE(pedido.count(), 1);
            QCOMPARE(pedido.at(0).at(0).toInt(), pedida);
        }
        // The paginator never moves by itself.
        QCOMPARE(pag->currentPage(), p);
    }

    // Page 4 of 10 yields 1, e, 3, 4, 5, e, 10: two ellipsis children and no page_2. With 20 per
    // page the range is (4−1)·20+1 = 61 through 80 of 195.
    void muestraLosBotonesDeLaLista()
    {
        QWidget w;
        auto *pag = new AppPaginator(&w);
        pag->setPerPage(20);
        pag->setDatos(4, 10, 195);
        w.show();
        for (int n : {1, 3, 4, 5, 10})
            QVERIFY2(pag->findChild<QWidget *>(QStringLiteral("page_%1").arg(n)), qPrintable(QString::number(n)));
        QVERIFY(!pag->findChild<QWidget *>(QStringLiteral("page_2")));
        QCOMPARE(pag->findChildren<QWidget *>(QStringLiteral("elipsis")).size(), 2);
        QCOMPARE(pag->textoActual(), QStringLiteral("Mostrando 61–80 de 195 registros"));
    }

    void esqueletoEstable()
    {
        // Bar widths must depend only on row, column and unit, so repeated paints draw the same
        // skeleton. They must also lie between 0.55 and 0.9 of six units; the 1e-9 margins absorb
        // floating-point rounding.
        for (int r = 0; r < 8; ++r)
            for (int i = 0; i < 5; ++i) {
                const qreal w = TableSkeleton::anchoBarra(r, i, 10);
                QCOMPARE(w, TableSkeleton::anchoBarra(r, i, 10));
                QVERIFY(w <= 0.9 * 6 * 10 + 1e-9);
                QVERIFY(w >= 0.55 * 6 * 10 - 1e-9);
            }
        // With unit 10 a bar is a fraction of 60. The indices in the trailing comments match 13·r
        // + 7·i, whose value mod 3 picks 0.55, 0.75 or 0.9, giving 33, 45 or 54.
        QCOMPARE(TableSkeleton::anchoBarra(0, 0, 10), 33.0);   // (0) mod 3 = 0 -> 0.55
        QCOMPARE(TableSkeleton::anchoBarra(0, 1, 10), 45.0);   // 7 mod 3 = 1 -> 0.75
        QCOMPARE(TableSkeleton::anchoBarra(1, 0, 10), 45.0);   // 13 mod 3 = 1 -> 0.75
        QCOMPARE(TableSkeleton::anchoBarra(1, 1, 10), 54.0);   // 20 mod 3 = 2 -> 0.9
        QCOMPARE(TableSkeleton::anchoCabecera(20), 90.0);      // min(110, 90)
        QCOMPARE(TableSkeleton::anchoCabecera(4), 22.0);       // min(22, 26)
    }
};

// QTEST_MAIN creates the application object the widget tests need, then runs each private slot
// with every data row.
QTEST_MAIN(TstKitPaginador)
#include "tst_kit_paginador.moc"
