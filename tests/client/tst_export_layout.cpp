// The document layout: column widths, page flow with repeated table headers, the roll's page
// height, text wrapping, the document logo and the page format offered for printing.
#include "apoyo_documentos.h"

#include "utils/export/impresion.h"
#include "utils/export/logo_documento.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <qrencode.h>

using namespace pdf;

namespace {
// Measures a text's single-line width by offering 1e6 points, far more than any string here needs,
// so nothing wraps. The default Estilo is the same one filaTextos gives its cells, so expected
// column widths can be built as natural width plus padding.
double natural(const QString &t, const Estilo &e = {})
{
    return medir(texto(t, e), 1e6).width();
}

// Builds one table row of plain text cells in the order given, all sharing one style. An empty
// list gives a row with no cells.
FilaTabla filaTextos(const QStringList &textos, const Estilo &e = {})
{
    FilaTabla f;
    for (const QString &t : textos)
        f.celdas.append(texto(t, e));
    return f;
}

// Compares layout values in points with an absolute tolerance. The default 0.01 absorbs rounding,
// and callers widen it where glyph metrics add slack.
bool cerca(double a, double b, double tol = 0.01)
{
    return std::abs(a - b) <= tol;
}
}

using ListaAnchos = QList<AnchoColumna>;
// Registered so the data-driven rows can carry lists of column specs through QTest columns.
Q_DECLARE_METATYPE(ListaAnchos)
using ListaFilas = QList<QStringList>;
Q_DECLARE_METATYPE(ListaFilas)
using ListaReal = QList<double>;

class TstExportLayout : public QObject {
    Q_OBJECT

private slots:
    // Each row gives column specs, cell texts, grid line thickness, table width and the expected
    // width of each column. Expectations built from natural() plus padding depend on font metrics,
    // so they are computed rather than written as constants.
    void anchosColumnas_data()
    {
        QTest::addColumn<ListaAnchos>("columnas");
        QTest::addColumn<ListaFilas>("filas");
        QTest::addColumn<double>("lineas");
        QTest::addColumn<double>("ancho");
        QTest::addColumn<ListaReal>("esperado");
        using A = AnchoColumna;
        const double pad = 8;   // default cell padding: 4 each side
        const double nCant = natural(QStringLiteral("Cantidad")) + pad;
        const double nTotal = natural(QStringLiteral("$ 1.250.000")) + pad;

        // 500 minus the fixed 100 leaves 400, split 1:3 between the flex columns, giving 100 and
        // 300.
        QTest::newRow("fixed and flex shares") << ListaAnchos{A::fijo(100), A::flex(1), A::flex(3)}
                                               << ListaFilas{{"a", "b", "c"}} << 0.0 << 500.0 << ListaReal{100, 100, 300};
        // The intrinsic column takes its widest cell, "Cantidad", plus padding. The flex column
        // takes whatever remains of the 400.
        QTest::newRow("fixed, intrinsic and flex") << ListaAnchos{A::fijo(50), A::intrinseco(), A::flex()}
                                                   << ListaFilas{{"x", "Cantidad", "Descripción"}, {"y", "2", "Otra"}} << 0.0
                                                   << 400.0 << ListaReal{50, nCant, 400 - 50 - nCant};
        // With 1-point lines and three columns there are four vertical lines, so 4 points come off
        // the 300 before the flex column takes its share.
        QTest::newRow("grid lines take their room")
            << ListaAnchos{A::intrinseco(), A::flex(), A::intrinseco()}
            << ListaFilas{{"Cantidad", "Producto", "$ 1.250.000"}} << 1.0 << 300.0
            << ListaReal{nCant, 300 - 4 - nCant - nTotal, nTotal};
        // The weights sum to 7.4, so each unit of weight is 740 / 7.4 = 100 points.
        QTest::newRow("proportions 3.2 1 1.6 1.6") << ListaAnchos{A::flex(3.2), A::flex(1), A::flex(1.6), A::flex(1.6)}
                                                   << ListaFilas{{"a", "b", "c", "d"}} << 0.0 << 740.0
                                                   << ListaReal{320, 100, 160, 160};
        QTest::newRow("intrinsic only keeps its natural widths")
            << ListaAnchos{A::intrinseco(), A::intrinseco()} << ListaFilas{{"Cantidad", "$ 1.250.000"}} << 0.0 << 500.0
            << ListaReal{nCant, nTotal};
        const double nPalabra = natural(QStringLiteral("Electrodomésticos")) + pad;
        // Flex shares follow their weights even when the second column's 20 points are narrower
        // than its word: 220 split 10:1 gives 200 and 20.
        QTest::newRow("flex shares stay exact with a long word")
            << ListaAnchos{A::flex(10), A::flex(1)} << ListaFilas{{"a", "Electrodomésticos"}} << 0.0 << 220.0
            << ListaReal{200, 20};
        // The intrinsic column's long text would take all 220. It gives way so the flex column
        // still gets its single word whole, plus padding.
        QTest::newRow("intrinsic leaves a flex column its longest word")
            << ListaAnchos{A::intrinseco(), A::flex()}
            << ListaFilas{{"Una descripción muy larga que no cabe entera en la tabla", "Electrodomésticos"}} << 0.0 << 220.0
            << ListaReal{220 - nPalabra, nPalabra};
    }

    // Besides matching each expected width, checks that the widths plus all grid lines never
    // exceed the table width. It also checks that measuring the table yields exactly that sum.
    void anchosColumnas()
    {
        QFETCH(ListaAnchos, columnas);
        QFETCH(ListaFilas, filas);
        QFETCH(double, lineas);
        QFETCH(double, ancho);
        QFETCH(ListaReal, esperado);
        QList<FilaTabla> fs;
        for (const QStringList &f : filas)
            fs.append(filaTextos(f));
        const Nodo t = tabla(fs, {.columnas = columnas, .lineas = lineas});
        const QList<double> w = pdf::anchosColumnas(t, ancho);
        QCOMPARE(w.size(), esperado.size());
        for (int i = 0; i < w.size(); ++i)
            QVERIFY2(cerca(w[i], esperado[i]), qPrintable(QStringLiteral("column %1: %2 instead of %3").arg(i).arg(w[i]).arg(esperado[i])));
        // Grid lines run on both outer edges and between columns, so n columns have n + 1 of them.
        double total = lineas * (w.size() + 1);
        for (double x : w)
            total += x;
        QVERIFY(total <= ancho + 0.01);
        QVERIFY(cerca(medir(t, ancho).width(), total));
    }

    void anchosIntrinsecosQueNoCaben()
    {
        // Two long intrinsic columns and a flex one in a narrow table: the intrinsic ones shrink
        // between their longest word and their natural width, and everything fits.
        const QString largo1 = QStringLiteral("Servicio de mantenimiento preventivo trimestral");
        const QString largo2 = QStringLiteral("Observaciones adicionales del técnico encargado");
        const Nodo t = tabla({filaTextos({largo1, largo2, QStringLiteral("x")})},
                             {.columnas = {AnchoColumna::intrinseco(), AnchoColumna::intrinseco(), AnchoColumna::flex()}});
        const QList<double> w = pdf::anchosColumnas(t, 300);
        QCOMPARE(w.size(), 3);
        // With no grid lines the three columns fill the whole 300. The first intrinsic column ends
        // below its natural width, so it really shrank, yet each column keeps at least its longest
        // word plus the 8 points of padding.
        QVERIFY(cerca(w[0] + w[1] + w[2], 300));
        QVERIFY(w[0] < natural(largo1) + 8);
        QVERIFY(w[0] >= natural(QStringLiteral("mantenimiento")) + 8 - 0.01);
        QVERIFY(w[1] >= natural(QStringLiteral("Observaciones")) + 8 - 0.01);
        QVERIFY(w[2] >= natural(QStringLiteral("x")) + 8 - 0.01);
    }

    void filaReparteYEmpuja()
    {
        // A label and an amount pushed apart; an expanded child takes the rest.
        const Nodo a = texto(QStringLiteral("TOTAL"), {.tamano = 11, .negrita = true});
        const Nodo b = texto(QStringLiteral("$ 12.500"), {.tamano = 14, .negrita = true});
        const double wa = medir(a, 1e6).width(), wb = medir(b, 1e6).width();
        const Nodo f = fila({a, b}, {.principal = Principal::entre, .cruzado = Cruzado::fin});
        Documento doc;
        doc.agregar({200, 100, QMarginsF()}, f);
        // registrarPagina records what page 0 draws, so positions can be checked without
        // rendering. The page has zero margins, so x is measured from its left edge.
        const RegistroPagina r = registrarPagina(doc, 0);
        QCOMPARE(r.textos.size(), 2);
        QVERIFY(cerca(r.textos[0].posicion.x(), 0));
        // With Principal::entre the amount ends flush with the right edge, at 200 minus its own
        // width; the tolerance is looser for glyph metrics.
        QVERIFY(cerca(r.textos[1].posicion.x(), 200 - wb, 0.05));
        // Aligned on the bottom edge: the smaller text's baseline sits lower than its own top
        // alignment would put it.
        QVERIFY(r.textos[0].posicion.y() > medir(a, 1e6).height() * 0.9);
        // Confirms the two texts leave a gap, so the positions above show pushing apart rather
        // than two texts that merely fill the row.
        QVERIFY(wa + wb < 200);

        // The expanded child absorbs all width left after the fixed texts and the 10-point space.
        // The row therefore measures exactly the 300 offered, not its natural width.
        const Nodo g = fila({texto(QStringLiteral("2")), expandido(texto(QStringLiteral("Hamburguesa"))), espacio(10),
                             texto(QStringLiteral("$ 9"))});
        QCOMPARE(medir(g, 300).width(), 300.0);
    }

    // A negative expected count only requires the text to wrap to more than one line; the exact
    // count would depend on font metrics.
    void textoSeAjusta_data()
    {
        QTest::addColumn<QString>("contenido");
        QTest::addColumn<double>("ancho");
        QTest::addColumn<int>("lineas");
        QTest::newRow("fits on one line") << QStringLiteral("Hola") << 200.0 << 1;
        QTest::newRow("wraps at spaces") << QStringLiteral("uno dos tres cuatro cinco seis siete ocho nueve diez") << 60.0 << -1;
        QTest::newRow("a long word breaks anywhere") << QStringLiteral("Supercalifragilisticoespialidoso") << 40.0 << -1;
        QTest::newRow("new lines") << QStringLiteral("uno\ndos\ntres") << 200.0 << 3;
    }

    // Checks that the measured height is a whole number of line heights. From the drawn pieces it
    // then checks that nothing spills past the width and that no character is lost or doubled.
    void textoSeAjusta()
    {
        QFETCH(QString, contenido);
        QFETCH(double, ancho);
        QFETCH(int, lineas);
        const Estilo e{.tamano = 9};
        const double linea = medir(texto(QStringLiteral("A"), e), 1e6).height();
        // One 9-point line is expected to be 9 × (0.931 + 0.225) ≈ 10.40 points high, within 0.05.
        QVERIFY(cerca(linea, 9 * (0.931 + 0.225), 0.05));
        const QSizeF s = medir(texto(contenido, e), ancho);
        QVERIFY(s.width() <= ancho + 0.01);
        // Dividing the height by one line's height and rounding gives the line count; for example,
        // 31.2 points over 10.40 gives n = 3.
        const int n = qRound(s.height() / linea);
        QVERIFY(cerca(s.height(), n * linea, 0.05));
        if (lineas > 0)
            QCOMPARE(n, lineas);
        else
            QVERIFY2(n > 1 && natural(contenido) > ancho, qPrintable(QString::number(n)));
        // Every drawn piece stays inside the width.
        Documento doc;
        doc.agregar({ancho, 1000, QMarginsF()}, texto(contenido, e));
        const RegistroPagina r = registrarPagina(doc, 0);
        QString junto;
        for (const auto &t : r.textos) {
            QVERIFY(t.posicion.x() >= -0.01);
            // Trailing blanks are trimmed before measuring each piece, and one point of slack
            // allows for ink reaching past the advance.
            QVERIFY(t.posicion.x() + natural(t.texto.trimmed(), e) <= ancho + 1.0);
            junto += t.texto;
        }
        QString sinBlancos = contenido;
        sinBlancos.remove(QLatin1Char(' ')).remove(QLatin1Char('\n'));
        // Drawn pieces may carry blanks and line separators that differ from the source. Stripping
        // blanks on both sides leaves only the visible characters and their order to compare.
        junto.remove(QLatin1Char(' ')).remove(QChar::LineSeparator);
        QCOMPARE(junto, sinBlancos);
    }

    void textoSeParteSoloEnBlancos_data()
    {
        // The width given is the natural width of `ancho` plus a point.
        QTest::addColumn<QString>("contenido");
        QTest::addColumn<QString>("ancho");
        QTest::addColumn<QStringList>("esperadas");
        // "Transferencia ban" is wider than "Transferencia" but narrower than the whole text. The
        // line therefore ends at the blank and "bancaria" moves down unbroken.
        QTest::newRow("a word that does not fit goes whole to the next line")
            << QStringLiteral("Transferencia bancaria") << QStringLiteral("Transferencia ban")
            << QStringList{QStringLiteral("Transferencia"), QStringLiteral("bancaria")};
        // The width fits "NIT 900-12" but not "NIT 900-123". Since no break may follow the hyphen,
        // "900-123" takes a line of its own and "activo" follows.
        QTest::newRow("not after a hyphen inside a word")
            << QStringLiteral("NIT 900-123 activo") << QStringLiteral("NIT 900-12")
            << QStringList{QStringLiteral("NIT"), QStringLiteral("900-123"), QStringLiteral("activo")};
        QTest::newRow("not after a slash inside a word")
            << QStringLiteral("Pago Crédito/Débito") << QStringLiteral("Pago Crédito/Débi")
            << QStringList{QStringLiteral("Pago"), QStringLiteral("Crédito/Débito")};
        // The no-break space between "$" and the digits is not a break point, so the whole amount
        // moves down as one piece.
        QTest::newRow("a no-break space holds")
            << QStringLiteral("Total $\u00A0106.484.110") << QStringLiteral("Total $ 106.48")
            << QStringList{QStringLiteral("Total"), QStringLiteral("$\u00A0106.484.110")};
        // The three blanks make "Efectivo   en" wider than the width taken from "Efectivo en", so
        // "en" moves down. The blanks at the break do not appear in the lines, and the explicit
        // newline still puts "uno dos" on its own line.
        QTest::newRow("several blanks and explicit breaks")
            << QStringLiteral("Efectivo   en caja\nuno dos") << QStringLiteral("Efectivo en")
            << QStringList{QStringLiteral("Efectivo"), QStringLiteral("en caja"), QStringLiteral("uno dos")};
    }

    void textoSeParteSoloEnBlancos()
    {
        QFETCH(QString, contenido);
        QFETCH(QString, ancho);
        QFETCH(QStringList, esperadas);
        // One point above the natural width of the row's prefix string, so that prefix fits but
        // any wider line does not.
        const double w = natural(ancho) + 1;
        const Nodo t = texto(contenido);
        QCOMPARE(pdf::lineas(t, w), esperadas);
        // Words are never cut in these cases, so the measured width must also stay within the
        // width offered.
        QVERIFY(medir(t, w).width() <= w + 0.01);
    }

    void montoSinCorte()
    {
        // An amount keeps its one line and claims all of it as its minimum; a plain text would
        // wrap at its blank.
        const QString monto = QStringLiteral("$ 106.484.110");
        const double w = natural(monto);
        // At half its natural width textoSinCorte still returns the amount as one line. Plain
        // texto, offered 3 points too few, splits at its blank.
        QCOMPARE(pdf::lineas(textoSinCorte(monto, {}, Alineacion::derecha), w / 2), QStringList{monto});
        QCOMPARE(pdf::lineas(texto(monto), w - 3), (QStringList{QStringLiteral("$"), QStringLiteral("106.484.110")}));
        // Beside a text that must give up width, the amount's column keeps all of it.
        const Nodo t = tabla({{{texto(QStringLiteral("Transferencia bancaria entre cuentas")), textoSinCorte(monto)}}},
                             {.columnas = QList<AnchoColumna>(2, AnchoColumna::contenido()), .rellenoCelda = {}});
        // Cells have no padding here. The table gets the amount's width plus the text's longest
        // word plus one point, so the text column shrinks to its word. value(1) reads 0 if no
        // second column exists, which fails the check.
        QVERIFY(pdf::anchosColumnas(t, w + natural(QStringLiteral("Transferencia")) + 1).value(1) >= w - 0.01);
        // Unconstrained, textoSinCorte measures the same as the amount's natural width.
        QVERIFY(cerca(medir(textoSinCorte(monto), 1e6).width(), w));
    }

    // An offered width of 0 makes the test use the table's natural width, which it computes
    // because it depends on font metrics.
    void columnasPorContenido_data()
    {
        QTest::addColumn<double>("ancho");
        QTest::newRow("room to spare") << 531.0;
        QTest::newRow("just the content") << 0.0;    // the table's natural width
        QTest::newRow("narrower than the content") << 200.0;
    }

    void columnasPorContenido()
    {
        // A text column and two amounts: each column gets at least its widest word or its whole
        // amount, then its whole content when it fits, then a share of the rest by its content.
        QFETCH(double, ancho);
        const QString largo = QStringLiteral("Transferencia bancaria entre cuentas propias");
        const QString montoA = QStringLiteral("$ 106.484.110"), montoB = QStringLiteral("$ 2.500");
        const QList<FilaTabla> filas{{{texto(QStringLiteral("Forma de pago")), texto(QStringLiteral("Total")), texto(QStringLiteral("Propinas"))}},
                                     {{texto(largo), textoSinCorte(montoA), textoSinCorte(montoB)}}};
        const double pad = 8;
        const Nodo t = tabla(filas, {.columnas = QList<AnchoColumna>(3, AnchoColumna::contenido())});
        // Sums each column's widest cell plus padding: the long text, the larger amount, and the
        // "Propinas" header. The test takes that header to be wider than "$ 2.500".
        const double naturales = natural(largo) + natural(montoA) + natural(QStringLiteral("Propinas")) + 3 * pad;
        if (ancho <= 0)
            ancho = naturales;
        const QList<double> w = pdf::anchosColumnas(t, ancho);
        QCOMPARE(w.size(), 3);
        // In all three cases the columns fill the offered width, within 0.05.
        QVERIFY(cerca(w[0] + w[1] + w[2], ancho, 0.05));
        QVERIFY(w[1] >= natural(montoA) + pad - 0.01);
        QVERIFY(w[2] >= natural(QStringLiteral("Propinas")) + pad - 0.01);
        QVERIFY(w[0] >= natural(QStringLiteral("Transferencia")) + pad - 0.01);
        // Only when every cell fits whole is the text column required at full width. At 200
        // points, the minimums above are all that is checked.
        if (ancho >= naturales) {
            QVERIFY(w[0] >= natural(largo) + pad - 0.01);
            // What is left over goes by content: the long text's column gains the most.
            QVERIFY(w[0] - natural(largo) >= w[2] - natural(QStringLiteral("Propinas")) - 0.01);
        }
        // Laid out at those widths, every line of the text is whole words and the amount one line.
        for (const QString &l : pdf::lineas(texto(largo), w[0] - pad))
            for (const QString &p : l.split(QLatin1Char(' ')))
                QVERIFY2(largo.split(QLatin1Char(' ')).contains(p), qPrintable(p));
        // The amount stays on one line in its column's width minus padding. The loop before it
        // splits each wrapped line on blanks and requires every piece to be a whole word of the
        // text.
        QCOMPARE(pdf::lineas(textoSinCorte(montoA), w[1] - pad), QStringList{montoA});
    }

    // Each of the four texts is tried at 9 points plain, 14 points bold italic and 24 points
    // italic, with each row named after its text and style.
    void textoCabeEnSuPropioAncho_data()
    {
        QTest::addColumn<QString>("contenido");
        QTest::addColumn<double>("tamano");
        QTest::addColumn<bool>("negrita");
        QTest::addColumn<bool>("cursiva");
        for (const QString &t : {QStringLiteral("x15"), QStringLiteral("x17"), QStringLiteral("$ 1.234.567"), QStringLiteral("Total general")}) {
            QTest::addRow("%s, 9 pt", qPrintable(t)) << t << 9.0 << false << false;
            QTest::addRow("%s, 14 pt bold italic", qPrintable(t)) << t << 14.0 << true << true;
            QTest::addRow("%s, 24 pt italic", qPrintable(t)) << t << 24.0 << false << true;
        }
    }

    void textoCabeEnSuPropioAncho()
    {
        // A text given the width it measures stays on one line, however far its last letter's
        // ink reaches past its advance (a table column as wide as its widest cell).
        QFETCH(QString, contenido);
        QFETCH(double, tamano);
        QFETCH(bool, negrita);
        QFETCH(bool, cursiva);
        const Estilo e{.tamano = tamano, .negrita = negrita, .cursiva = cursiva};
        const QSizeF suelto = medir(texto(contenido, e), 1e6);
        // Offering exactly the natural width must give back the same size, so no wrap happened.
        // The next check pins the height to one line of that style.
        QCOMPARE(medir(texto(contenido, e), suelto.width()), suelto);
        QCOMPARE(medir(texto(QStringLiteral("x"), e), 1e6).height(), suelto.height());
    }

    void textoDeUnaLineaSeCorta()
    {
        const QString largo = QStringLiteral("PRECIO UNIT. (SIN IVA) MUY LARGO");
        // With the last argument false the text stays on one line. Offered 50 points, it reports
        // exactly 50 wide, and its height is one line at the default 9-point size.
        const QSizeF s = medir(texto(largo, {}, Alineacion::izquierda, false), 50);
        QCOMPARE(s.width(), 50.0);
        QVERIFY(cerca(s.height(), 9 * 1.156, 0.05));
    }

    void textoCentradoYDerecha()
    {
        Documento doc;
        doc.agregar({200, 100, QMarginsF()}, columna({texto(QStringLiteral("Centro"), {}, Alineacion::centro),
                                                      texto(QStringLiteral("Derecha"), {}, Alineacion::derecha)}));
        const RegistroPagina r = registrarPagina(doc, 0);
        QCOMPARE(r.textos.size(), 2);
        // Centered text starts halfway into the free room, (200 − width) / 2; right-aligned text
        // starts at 200 minus its width.
        QVERIFY(cerca(r.textos[0].posicion.x(), (200 - natural(QStringLiteral("Centro"))) / 2, 0.05));
        QVERIFY(cerca(r.textos[1].posicion.x(), 200 - natural(QStringLiteral("Derecha")), 0.05));
    }

    void tablaEnTresPaginasConEncabezado()
    {
        FilaTabla enc = filaTextos({QStringLiteral("DESCRIPCIÓN"), QStringLiteral("CANT."), QStringLiteral("VALOR")},
                                   {.tamano = 8, .negrita = true, .color = Qt::white});
        enc.fondo = Qt::black;
        QList<FilaTabla> filas{enc};
        // A hundred rows after the title must fill exactly three A4 pages, as the count below
        // requires.
        const int n = 100;
        for (int i = 1; i <= n; ++i)
            filas.append(filaTextos({QStringLiteral("Producto %1").arg(i), QString::number(i), QStringLiteral("$ %1").arg(i * 1000)}));
        // filasEncabezado marks the first row as the header. Repetition is left at its default
        // here; the second document below turns it off.
        const Nodo t = tabla(filas, {.columnas = {AnchoColumna::flex(3), AnchoColumna::intrinseco(), AnchoColumna::intrinseco()},
                                     .lineas = 0.5,
                                     .colorLineas = QColor(0xBD, 0xBD, 0xBD),
                                     .filasEncabezado = 1});
        Documento doc(QStringLiteral("Tabla"));
        doc.agregar(FormatoPagina::a4(), columna({texto(QStringLiteral("Informe de prueba"), {.tamano = 16, .negrita = true}),
                                                  espacio(14), t}));
        const auto paginas = doc.paginas();
        QCOMPARE(paginas.size(), 3);
        // The checks take mm(20) as the A4 format's top and bottom margin, so nothing may lie
        // below the page height minus that.
        const double alto = FormatoPagina::a4().alto, abajo = alto - mm(20);
        // Holds the number of the next product row expected. It carries across pages, so a row
        // skipped or repeated at a page break is caught.
        int siguiente = 1;
        for (int p = 0; p < paginas.size(); ++p) {
            QVERIFY(cerca(paginas[p].tamano.width(), mm(210)) && cerca(paginas[p].tamano.height(), mm(297)));
            const RegistroPagina r = registrarPagina(doc, p);
            // The header row comes first on every page (after the title on the first one).
            int primero = 0;
            if (p == 0) {
                QCOMPARE(r.textos.first().texto, QStringLiteral("Informe de prueba"));
                primero = 1;
            }
            QCOMPARE(r.textos.at(primero).texto, QStringLiteral("DESCRIPCIÓN"));
            QCOMPARE(r.textos.at(primero + 1).texto, QStringLiteral("CANT."));
            QCOMPARE(r.textos.at(primero + 2).texto, QStringLiteral("VALOR"));
            // The rows follow in order, each once, and nothing goes below the bottom margin.
            for (int i = primero + 3; i < r.textos.size(); i += 3) {
                // Each row records three texts, one per cell, so stepping by three lands on each
                // row's description.
                QCOMPARE(r.textos[i].texto, QStringLiteral("Producto %1").arg(siguiente));
                ++siguiente;
            }
            // Every drawn rectangle must also end above the bottom margin.
            for (const QRectF &rc : r.rectangulos)
                QVERIFY2(rc.bottom() <= abajo + 0.01, qPrintable(QString::number(rc.bottom())));
            for (const auto &tx : r.textos)
                QVERIFY(tx.posicion.y() >= mm(20) && tx.posicion.y() <= abajo);
        }
        // After the last page the counter must be one past 100, meaning each row appeared exactly
        // once and in order.
        QCOMPARE(siguiente, n + 1);

        // Without repetition the header is drawn once.
        Documento una;
        // Same rows and columns, with repetition off: there are at least two pages, and the header
        // text appears only on the first.
        una.agregar(FormatoPagina::a4(), columna({tabla(filas, {.columnas = {AnchoColumna::flex(3), AnchoColumna::intrinseco(),
                                                                            AnchoColumna::intrinseco()},
                                                               .filasEncabezado = 1,
                                                               .repetirEncabezado = false})}));
        QVERIFY(una.paginas().size() >= 2);
        QVERIFY(registrarPagina(una, 0).todo().contains(QStringLiteral("DESCRIPCIÓN")));
        QVERIFY(!registrarPagina(una, 1).todo().contains(QStringLiteral("DESCRIPCIÓN")));
    }

    void saltosYBloquesAltos()
    {
        // An explicit break, then a box taller than a page: it is cut across pages, not lost.
        Documento doc;
        // The page leaves 200 − 10 − 10 = 180 points for content. The 400-point box needs at least
        // three such pages, and with the page before the break that makes four.
        const FormatoPagina f{300, 200, QMarginsF(10, 10, 10, 10)};
        doc.agregar(f, columna({texto(QStringLiteral("Primera")), saltoPagina(), texto(QStringLiteral("Segunda")),
                                caja(Nodo(), {.fondo = Qt::gray, .altoMinimo = 400}), texto(QStringLiteral("Final"))}));
        const auto paginas = doc.paginas();
        QCOMPARE(paginas.size(), 4);
        QCOMPARE(registrarPagina(doc, 0).todo(), QStringLiteral("Primera"));
        QCOMPARE(registrarPagina(doc, 1).todo(), QStringLiteral("Segunda"));
        QVERIFY(registrarPagina(doc, 3).todo().contains(QStringLiteral("Final")));
    }

    void rolloSigueSuContenido()
    {
        // Builds a receipt: a centered title, the given number of product rows with each amount
        // pushed right, and a trailing 14-point space.
        auto recibo = [](int lineas) {
            QList<Nodo> hijos{texto(QStringLiteral("MI NEGOCIO"), {.tamano = 13, .negrita = true}, Alineacion::centro)};
            for (int i = 0; i < lineas; ++i)
                hijos.append(fila({texto(QStringLiteral("Producto %1").arg(i)), texto(QStringLiteral("$ 1.000"))},
                                  {.principal = Principal::entre}));
            hijos.append(espacio(14));
            return columna(hijos);
        };
        const FormatoPagina rollo = FormatoPagina::rollo80();
        // The roll has an open height (altoFinito is false) and a width of about 226.77 points.
        QVERIFY(cerca(rollo.ancho, 226.77) && cerca(rollo.margenes.left(), 17.01) && !rollo.altoFinito());
        double anterior = 0;
        for (int n : {0, 5, 60}) {
            Documento doc;
            doc.agregar(rollo, recibo(n));
            const auto paginas = doc.paginas();
            QCOMPARE(paginas.size(), 1);
            const double contenido = medir(recibo(n), rollo.anchoContenido()).height();
            // The page height is the content height plus mm(6) above and below, rounded up to a
            // whole point. For example, content of 100.3 plus 2 × mm(6) ≈ 34.02 gives ceil(134.32)
            // = 135.
            QVERIFY(cerca(paginas[0].tamano.height(), std::ceil(contenido + 2 * mm(6)), 0.001));
            QVERIFY(cerca(paginas[0].tamano.width(), mm(80)));
            // More rows must always give a taller page, and even 60 rows stay on a single page.
            QVERIFY(paginas[0].tamano.height() > anterior);
            QVERIFY(!paginas[0].formato.altoFinito());
            anterior = paginas[0].tamano.height();
        }
    }

    void logo_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<double>("altoMax");
        QTest::addColumn<double>("anchoMax");
        QTest::addColumn<double>("derecha");
        QTest::addColumn<double>("abajo");
        QTest::addColumn<QSizeF>("tamano");
        // The expected size follows a 4:1 aspect: the width limit 107.72 decides, so the height is
        // 107.72 / 4 = 26.93, well under 45.35.
        QTest::newRow("wide logo limited by the width") << pngLleno(400, 100) << 45.35 << 107.72 << 0.0 << 0.0 << QSizeF(107.72, 26.93);
        // At 1:4 the height limit decides: 45.35 high and 45.35 / 4 ≈ 11.34 wide.
        QTest::newRow("tall logo limited by the height") << pngLleno(100, 400) << 45.35 << 107.72 << 0.0 << 0.0 << QSizeF(11.34, 45.35);
        // A small square image is scaled up until the smaller limit, 45.35, is reached on both
        // sides.
        QTest::newRow("small logo enlarged") << pngLleno(10, 10) << 45.35 << 107.72 << 0.0 << 0.0 << QSizeF(45.35, 45.35);
        // The right and bottom margins add 12 to the width and 6 to the height of the 107.72 ×
        // 26.93 logo.
        QTest::newRow("margins add room") << pngLleno(400, 100) << 45.35 << 107.72 << 12.0 << 6.0 << QSizeF(119.72, 32.93);
        // Bytes that do not decode give a null node, which measures 0 × 0 even with margins.
        QTest::newRow("not an image") << QByteArray("esto no es una imagen") << 45.35 << 107.72 << 12.0 << 6.0 << QSizeF(0, 0);
        QTest::newRow("empty bytes") << QByteArray() << 45.35 << 107.72 << 12.0 << 6.0 << QSizeF(0, 0);
    }

    void logo()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(double, altoMax);
        QFETCH(double, anchoMax);
        QFETCH(double, derecha);
        QFETCH(double, abajo);
        QFETCH(QSizeF, tamano);
        const Nodo n = logo_documento::logoDocumento(bytes, altoMax, anchoMax, {.margenDerecho = derecha, .margenInferior = abajo});
        // Offering 1000 points leaves the size decided by the logo's own limits, not by the room.
        const QSizeF s = medir(n, 1000);
        QVERIFY2(cerca(s.width(), tamano.width()) && cerca(s.height(), tamano.height()),
                 qPrintable(QStringLiteral("%1 x %2").arg(s.width()).arg(s.height())));
        // The node is null exactly when the expected size is 0 × 0.
        QCOMPARE(n.esNulo(), tamano.isNull());
        // No bytes at all, as opposed to empty bytes, also gives a null node.
        QVERIFY(logo_documento::logoDocumento(std::nullopt, altoMax, anchoMax).esNulo());
    }

    void logoGiradoPorSuOrientacion()
    {
        // A JPEG stored 400 × 100 whose orientation turns it a quarter is drawn 100 × 400.
        QImage img(400, 100, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray jpeg;
        {
            QBuffer b(&jpeg);
            b.open(QIODevice::WriteOnly);
            img.save(&b, "JPEG");
        }
        // APP1 Exif segment with Orientation = 6 (rotate 90° clockwise), big-endian TIFF.
        const QByteArray exif = QByteArray::fromHex("FFE10022457869660000" "4D4D002A00000008" "0001" "011200030000000100060000" "00000000");
        // Inserted at offset 2, right after the JPEG start-of-image marker, so the Exif segment is
        // the first one a reader meets.
        jpeg.insert(2, exif);
        // decodificarImagen applies the orientation, which swaps width and height.
        QCOMPARE(decodificarImagen(jpeg).size(), QSize(100, 400));
        const QSizeF s = medir(logo_documento::logoDocumento(jpeg, 45.35, 107.72), 1000);
        // The image is now 1:4, so the height limit 45.35 decides and the width is 45.35 / 4 ≈
        // 11.34.
        QVERIFY(cerca(s.width(), 11.34) && cerca(s.height(), 45.35));
    }

    void formatoImprimible_data()
    {
        QTest::addColumn<int>("caso");
        QTest::addColumn<QSizeF>("tamano");
        QTest::addColumn<QMarginsF>("margenes");
        const QMarginsF dosCm(56.6929, 56.6929, 56.6929, 56.6929);
        QTest::newRow("A4 keeps its own margins") << 0 << QSizeF(595.2756, 841.8898) << QMarginsF(32, 28, 32, 28);
        // A height of −1 means the expected height is read in the test body from the laid-out roll
        // page.
        QTest::newRow("roll on a page of its own size") << 1 << QSizeF(226.7717, -1) << QMarginsF(17.0079, 17.0079, 17.0079, 17.0079);
        // Case 2 adds no page, so formatoImprimible falls back to A4 with equal margins of 56.6929
        // points.
        QTest::newRow("no pages is A4") << 2 << QSizeF(595.2756, 841.8898) << dosCm;
        QTest::newRow("other finite page") << 3 << QSizeF(300, 200) << QMarginsF(10, 10, 10, 10);
    }

    void formatoImprimible()
    {
        QFETCH(int, caso);
        QFETCH(QSizeF, tamano);
        QFETCH(QMarginsF, margenes);
        Documento doc;
        if (caso == 0)
            doc.agregar(FormatoPagina::a4(QMarginsF(32, 28, 32, 28)), texto(QStringLiteral("A4")));
        else if (caso == 1)
            doc.agregar(FormatoPagina::rollo80(), texto(QStringLiteral("Rollo")));
        else if (caso == 3)
            doc.agregar({300, 200, QMarginsF(10, 10, 10, 10)}, texto(QStringLiteral("Otra")));
        const FormatoPagina f = impresion::formatoImprimible(doc);
        // A roll's height is its content's, as laid out.
        if (tamano.height() < 0) {
            tamano.setHeight(doc.paginas().first().tamano.height());
            // For this one short text, the roll's height must be positive and below an A4 page's
            // 841.89 points.
            QVERIFY(tamano.height() > 0 && tamano.height() < 841);
        }
        // The width is compared within 0.01 and the height within 0.001, which catches any
        // rounding of the roll height.
        QVERIFY(cerca(f.ancho, tamano.width(), 0.01) && cerca(f.alto, tamano.height(), 0.001));
        QVERIFY(cerca(f.margenes.left(), margenes.left(), 0.001) && cerca(f.margenes.top(), margenes.top(), 0.001));
        QVERIFY(cerca(f.margenes.right(), margenes.right(), 0.001) && cerca(f.margenes.bottom(), margenes.bottom(), 0.001));
    }

    void codigoQrDibujaLosModulos()
    {
        // The symbol drawn is libqrencode's (level M) module by module, filling the square.
        const QString url = QStringLiteral("https://catalogo-vpfe.dian.gov.co/document/searchqr?documentkey=3f1c9a7e");
        const QByteArray datos = url.toUtf8();
        // Version 0 lets libqrencode pick the smallest version that holds the data; the resulting
        // width is the number of modules per side.
        QRcode *qr = QRcode_encodeData(int(datos.size()), reinterpret_cast<const unsigned char *>(datos.constData()), 0, QR_ECLEVEL_M);
        QVERIFY(qr);
        const int n = qr->width;
        const double lado = mm(38);
        Documento doc;
        doc.agregar({lado, lado, QMarginsF()}, codigoQr(url, lado));
        const double escala = 4;
        // Renders at four pixels per point onto a red canvas, so any module left unpainted shows
        // red and counts as a mismatch.
        QImage img(qCeil(lado * escala), qCeil(lado * escala), QImage::Format_RGB32);
        img.fill(Qt::red);
        {
            QPainter p(&img);
            p.scale(escala, escala);
            doc.pintarPagina(p, 0);
        }
        // Gives one module's size in pixels; each sample then takes a module's center, away from
        // its edges. If n were 29, a module would be about 107.72 / 29 × 4 ≈ 14.86 pixels.
        const double modulo = lado / n * escala;
        int distintos = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const QColor c = img.pixelColor(int((x + 0.5) * modulo), int((y + 0.5) * modulo));
                // In libqrencode's output, bit 0 of each byte marks a dark module.
                const bool oscuro = qr->data[y * n + x] & 1;
                if (c != (oscuro ? QColor(Qt::black) : QColor(Qt::white)))
                    ++distintos;
            }
        QRcode_free(qr);
        QCOMPARE(distintos, 0);
        // With room to spare the code occupies exactly its given side. The check after this one
        // offers only 50 points, and the code shrinks to a 50 × 50 square.
        QCOMPARE(medir(codigoQr(url, lado), 1000), QSizeF(lado, lado));
        // A square wider than the room shrinks with it.
        QCOMPARE(medir(codigoQr(url, lado), 50), QSizeF(50, 50));
    }

    void nodosNulosNoOcupanLugar()
    {
        // A null Nodo in the column adds neither height nor a 5-point gap, so both columns measure
        // the same.
        const Nodo con = columna({texto(QStringLiteral("a")), Nodo(), texto(QStringLiteral("b"))}, {.espacio = 5});
        const Nodo sin = columna({texto(QStringLiteral("a")), texto(QStringLiteral("b"))}, {.espacio = 5});
        QCOMPARE(medir(con, 100).height(), medir(sin, 100).height());
    }

    void cajaConBordeYRelleno()
    {
        const Nodo t = texto(QStringLiteral("COTIZACIÓN"), {.tamano = 13, .negrita = true});
        const QSizeF st = medir(t, 1e6);
        const Nodo c = caja(t, {.relleno = Lados::simetricos(14, 10), .margen = {0, 0, 6, 0}, .borde = Lados::todos(1)});
        const QSizeF sc = medir(c, 1000);
        // The width gains 14 points of padding on each side, one point of border on each side, and
        // the 6-point margin: 28 + 2 + 6.
        QVERIFY(cerca(sc.width(), st.width() + 28 + 2 + 6));
        // The height gains 10 points of padding above and below plus two 1-point borders; the
        // margin adds nothing vertically.
        QVERIFY(cerca(sc.height(), st.height() + 20 + 2));
        // A fixed width of 240 holds when 500 points are offered, whatever the text's own width.
        const Nodo fija = caja(t, {.ancho = 240, .alinear = Alineacion::derecha});
        QVERIFY(cerca(medir(fija, 500).width(), 240));
    }
};

// Generates a main that runs every private slot in order; the moc include below supplies the
// Q_OBJECT metadata.
QTEST_MAIN(TstExportLayout)
#include "tst_export_layout.moc"
