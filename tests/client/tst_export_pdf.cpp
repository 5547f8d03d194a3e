// PDF bytes and printing: the bytes are a valid PDF with the right pages; printing paints the
// same pages onto the printer; the print dialog can be cancelled. Also writes two sample
// documents (an A4 table report over several pages and an 80 mm receipt with logo and QR) to the
// test output folder, with PNG previews when pdftoppm is present.
#include "apoyo_cliente.h"
#include "apoyo_documentos.h"

#include "utils/export/error_exportacion.h"
#include "utils/export/impresion.h"
#include "utils/export/logo_documento.h"

#include "pdf/motor_pdf.h"

#include <QApplication>
#include <QBuffer>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QRawFont>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

// Q_INIT_RESOURCE cannot be used inside a namespace, so the resource registration lives in this
// free function and the anonymous-namespace helpers below call it.
static void iniciarRecursos()
{
    Q_INIT_RESOURCE(recursos);
}

using namespace pdf;

namespace {
// Grey for secondary text on the receipt (labels, the dashed dividers, the extra-item line).
const QColor kGris(58, 58, 58);
// Light grey for the report's table lines, the summary box border and the footer rule.
const QColor kGrisClaro(0xBD, 0xBD, 0xBD);
// Pale band colour, used for even and highlighted table rows and for the summary box background.
const QColor kBanda(0xF3, 0xF4, 0xF6);

// Gives the logo as PNG bytes: the SVG from the resources is rendered onto a transparent 240x240
// image, or a filled blue circle is drawn if the resource cannot be loaded, so both samples always
// get some image to place.
QByteArray logoMarca()
{
    // The resource must be registered before the ":/" path below can resolve.
    iniciarRecursos();
    QSvgRenderer svg(QStringLiteral(":/assets/branding/orvane_icon.svg"));
    QImage img(240, 240, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    if (svg.isValid()) {
        QPainter p(&img);
        svg.render(&p);
    } else {
        QPainter p(&img);
        p.setBrush(QColor(20, 90, 160));
        p.drawEllipse(img.rect());
    }
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

// A totals line: grey label on the left and right-aligned value, pushed to opposite edges by
// Principal::entre.
Nodo lineaTotal(const QString &etiqueta, const QString &valor)
{
    return fila({texto(etiqueta, {.tamano = 7.5, .color = kGris}), texto(valor, {.tamano = 7.5}, Alineacion::derecha)},
                {.principal = Principal::entre});
}

// A receipt-like roll: centred header with logo, framed label, item lines, totals, payment box,
// DIAN block with QR and a footer.
Documento reciboMuestra(int lineas)
{
    // Item block: a bold grey header row over a rule, then one group per line.
    QList<Nodo> items;
    items << fila({texto(QStringLiteral("DESCRIPCIÓN"), {.tamano = 6.5, .negrita = true, .color = kGris}),
                   texto(QStringLiteral("VALOR SIN IVA"), {.tamano = 6.5, .negrita = true, .color = kGris}, Alineacion::derecha)},
                  {.principal = Principal::entre})
          << regla(0.8);
    // Four names, cycled with i % 4; the first is long enough to need wrapping on an 80 mm roll.
    const QStringList nombres{QStringLiteral("Café americano grande con leche deslactosada y canela"),
                              QStringLiteral("Croissant de almendras"), QStringLiteral("Jugo natural de mandarina"),
                              QStringLiteral("Sándwich de pollo")};
    // Each line gets a small gap, the product name, an extra-option line for the first item only,
    // and a row "quantity x unit price" against the line value. For i = 2: "3  x  $ 5000" on the
    // left and "$ 15000" on the right, from (2+1)*(2+3)*1000.
    for (int i = 0; i < lineas; ++i) {
        items << espacio(3) << texto(nombres[i % nombres.size()], {.tamano = 8, .negrita = true});
        if (i == 0)
            items << texto(QStringLiteral("+ Extra shot  +$ 1.500"), {.tamano = 7, .color = kGris});
        items << fila({texto(QStringLiteral("%1  x  $ %2").arg(i + 1).arg((i + 3) * 1000), {.tamano = 7, .color = kGris}),
                       texto(QStringLiteral("$ %1").arg((i + 1) * (i + 3) * 1000), {.tamano = 7.5, .negrita = true},
                             Alineacion::derecha)},
                      {.principal = Principal::entre});
    }
    // The whole receipt is a single column, top to bottom; the figures in it are fixed text and
    // are not computed from the item lines.
    const Nodo contenido = columna({
        columna({logo_documento::logoDocumento(logoMarca(), mm(20), mm(45), {.margenInferior = 6}),
                 texto(QStringLiteral("PANADERÍA LA ESPIGA DORADA"), {.tamano = 13, .negrita = true}, Alineacion::centro),
                 texto(QStringLiteral("NIT 900.123.456-7"), {.tamano = 7.5, .negrita = true, .color = kGris}, Alineacion::centro),
                 texto(QStringLiteral("Calle 10 # 43-12, Medellín"), {.tamano = 7, .color = kGris}, Alineacion::centro),
                 texto(QStringLiteral("Tel. 604 444 5566"), {.tamano = 7, .color = kGris}, Alineacion::centro)},
                {.cruzado = Cruzado::centro}),
        espacio(6),
        caja(texto(QStringLiteral("FACTURA ELECTRÓNICA DE VENTA"), {.tamano = 8, .negrita = true, .espaciado = 0.6},
                   Alineacion::centro),
             {.relleno = Lados::simetricos(0, 3), .borde = Lados::todos(0.8)}),
        espacio(6),
        fila({texto(QStringLiteral("RECIBO"), {.tamano = 7, .color = kGris}),
              texto(QStringLiteral("POS-000123"), {.tamano = 11, .negrita = true})},
             {.principal = Principal::entre, .cruzado = Cruzado::fin}),
        fila({texto(QStringLiteral("Fecha"), {.tamano = 7, .color = kGris}),
              texto(QStringLiteral("03/03/2025 14:05"), {.tamano = 7, .negrita = true}, Alineacion::derecha)},
             {.principal = Principal::entre}),
        fila({texto(QStringLiteral("Cliente"), {.tamano = 7, .color = kGris}), espacio(6),
              expandido(texto(QStringLiteral("Consumidor Final con un nombre bastante largo S.A.S."), {.tamano = 7, .negrita = true},
                              Alineacion::derecha))}),
        espacio(4),
        divisorPunteado(kGris),
        espacio(4),
        columna(items),
        regla(0.8, Qt::black, 8),
        lineaTotal(QStringLiteral("Subtotal"), QStringLiteral("$ 42.017")),
        lineaTotal(QStringLiteral("IVA (19%)"), QStringLiteral("$ 7.983")),
        regla(1.2),
        fila({texto(QStringLiteral("TOTAL"), {.tamano = 11, .negrita = true}),
              texto(QStringLiteral("$ 50.000"), {.tamano = 14, .negrita = true})},
             {.principal = Principal::entre, .cruzado = Cruzado::centro}),
        regla(1.2),
        espacio(6),
        caja(columna({fila({texto(QStringLiteral("FORMA DE PAGO"), {.tamano = 6.5, .color = kGris}),
                            texto(QStringLiteral("EFECTIVO"), {.tamano = 8, .negrita = true})},
                           {.principal = Principal::entre, .cruzado = Cruzado::centro}),
                      lineaTotal(QStringLiteral("Recibido"), QStringLiteral("$ 100.000")),
                      lineaTotal(QStringLiteral("Cambio"), QStringLiteral("$ 50.000"))}),
             {.relleno = Lados::todos(5), .borde = Lados::todos(0.8)}),
        espacio(8),
        columna({texto(QStringLiteral("VALIDACIÓN DIAN"), {.tamano = 6.5, .color = kGris}, Alineacion::centro),
                 texto(QStringLiteral("N° SETP990000123"), {.tamano = 6.5}, Alineacion::centro), espacio(4),
                 codigoQr(QStringLiteral("https://catalogo-vpfe.dian.gov.co/document/searchqr?documentkey=3f1c9a7e"), mm(38)),
                 espacio(4), texto(QStringLiteral("CUFE"), {.tamano = 6, .color = kGris}, Alineacion::centro),
                 texto(QStringLiteral("3f1c9a7e5b2d4c6e8a0b1d3f5e7c9a1b3d5f7e9c1a3b5d7f9e1c3a5b7d9f1e3c5a7b9d1f3e5c7a9b1d3f5e7c9a"),
                       {.tamano = 5.5}, Alineacion::centro)},
                {.cruzado = Cruzado::centro}),
        espacio(6),
        divisorPunteado(kGris),
        espacio(6),
        texto(QStringLiteral("¡GRACIAS POR SU COMPRA!"), {.tamano = 9, .negrita = true}, Alineacion::centro),
        texto(QStringLiteral("Generado con Orvane VEL v1.2.6"), {.tamano = 6, .color = kGris}, Alineacion::centro),
        espacio(14),
    });
    // One section on the 80 mm roll format; its page height follows the content, which the
    // printing tests read back from paginas().
    Documento doc(QStringLiteral("Recibo POS-000123"));
    doc.agregar(FormatoPagina::rollo80(), contenido);
    return doc;
}

// An A4 report: header with logo, a flat table over several pages with its header repeated,
// a highlighted row, a totals row and a summary box.
Documento reporteMuestra(int filas)
{
    // Header cells: bold white text, drawn on the black background set for the header row.
    const Estilo encabezado{.tamano = 8, .negrita = true, .color = Qt::white};
    // Rows in order: one header row, `filas` data rows, then the totals row.
    QList<FilaTabla> fs;
    FilaTabla enc{.celdas = {texto(QStringLiteral("Código"), encabezado, Alineacion::izquierda, false),
                   texto(QStringLiteral("Producto"), encabezado, Alineacion::izquierda, false),
                   texto(QStringLiteral("Categoría"), encabezado, Alineacion::izquierda, false),
                   texto(QStringLiteral("Existencias"), encabezado, Alineacion::derecha, false),
                   texto(QStringLiteral("Costo unitario promedio ponderado"), encabezado, Alineacion::derecha, false),
                   texto(QStringLiteral("Valor"), encabezado, Alineacion::derecha, false)},
                  .fondo = Qt::black};
    fs.append(enc);
    // Rows are numbered from 1 so the modulo rules below are easy to trace.
    for (int i = 1; i <= filas; ++i) {
        // Every 17th row is bold with a band and a top line, and every 23rd is italic grey. i = 34
        // is highlighted, i = 46 is informative and also banded because it is even; at i = 391
        // both flags would hold.
        const bool destacada = i % 17 == 0;
        const bool informativa = i % 23 == 0;
        const Estilo e{.tamano = 9, .negrita = destacada, .cursiva = informativa,
                       .color = informativa ? QColor(0x6B, 0x72, 0x80) : QColor(Qt::black)};
        // Fixed-width codes such as "P-0007". Every 5th row has a long product name that wraps in
        // its flex column. For i = 5 the cells read "P-0005", 35, "$ 6.185" (5%90+1 and 5*37%1000)
        // and "$ 75.455" (5*13%900+10 and 5*91%1000).
        FilaTabla f{.celdas = {texto(QStringLiteral("P-%1").arg(i, 4, 10, QLatin1Char('0')), e),
                     texto(i % 5 == 0 ? QStringLiteral("Aceite de oliva extra virgen botella de vidrio 500 ml importado")
                                      : QStringLiteral("Producto de prueba %1").arg(i),
                           e),
                     texto(i % 3 == 0 ? QStringLiteral("Abarrotes") : QStringLiteral("Lácteos"), e),
                     texto(QString::number(i * 7 % 130), e, Alineacion::derecha),
                     texto(QStringLiteral("$ %1.%2").arg(i % 90 + 1).arg(i * 37 % 1000, 3, 10, QLatin1Char('0')), e,
                           Alineacion::derecha),
                     texto(QStringLiteral("$ %1.%2").arg(i * 13 % 900 + 10).arg(i * 91 % 1000, 3, 10, QLatin1Char('0')), e,
                           Alineacion::derecha)}};
        // A highlighted row takes the band and a 0.5 top line; otherwise only even rows are
        // banded, which gives the alternating stripes.
        if (destacada) {
            f.fondo = kBanda;
            f.lineaSuperior = 0.5;
        } else if (i % 2 == 0) {
            f.fondo = kBanda;
        }
        fs.append(f);
    }
    // Empty Nodo() cells keep the six-column layout aligned, leaving blank the columns that have
    // no total.
    FilaTabla total{.celdas = {texto(QStringLiteral("TOTAL"), {.tamano = 9, .negrita = true}), Nodo(), Nodo(),
                     texto(QStringLiteral("8.123"), {.tamano = 9, .negrita = true}, Alineacion::derecha), Nodo(),
                     texto(QStringLiteral("$ 123.456.789"), {.tamano = 9, .negrita = true}, Alineacion::derecha)}};
    // A heavier top line than the highlighted rows, separating the totals from the data.
    total.lineaSuperior = 1;
    fs.append(total);

    // Logo at the left with a right margin; the title column is expandido so it takes the
    // remaining width of the row.
    const Nodo cabecera = fila({logo_documento::logoDocumento(logoMarca(), mm(18), mm(30), {.margenDerecho = 12}),
                                expandido(columna({texto(QStringLiteral("PANADERÍA LA ESPIGA DORADA · NIT 900.123.456-7"),
                                                         {.tamano = 13, .negrita = true}),
                                                   espacio(2),
                                                   texto(QStringLiteral("Valorización de inventario"), {.tamano = 16, .negrita = true}),
                                                   espacio(2),
                                                   texto(QStringLiteral("Existencias y costo por producto"),
                                                         {.tamano = 9, .color = QColor(0x6B, 0x72, 0x80)}),
                                                   espacio(2),
                                                   texto(QStringLiteral("Del 01/03/2025 al 31/03/2025"),
                                                         {.tamano = 9, .color = QColor(0x6B, 0x72, 0x80)})}))});
    // Rounded, light-bordered summary box on the band colour; it follows the table, so it lands on
    // the last page.
    const Nodo resumen = caja(columna({texto(QStringLiteral("Resumen"), {.tamano = 10, .negrita = true}), espacio(4),
                                       fila({texto(QStringLiteral("Productos con existencias")), texto(QStringLiteral("117"))},
                                            {.principal = Principal::entre}),
                                       fila({texto(QStringLiteral("Valor total"), {.negrita = true}),
                                             texto(QStringLiteral("$ 123.456.789"), {.negrita = true})},
                                            {.principal = Principal::entre})}),
                              {.relleno = Lados::todos(10), .borde = Lados::todos(0.5), .colorBorde = kGrisClaro, .fondo = kBanda,
                               .radio = 4});
    Documento doc(QStringLiteral("Valorización de inventario"));
    // A4 with 32 pt side and 28 pt top/bottom margins. Code, stock and value columns take their
    // intrinsic width, and the other three share what is left in the ratio 3 : 1.3 : 1.2.
    // filasEncabezado = 1 repeats the first row on each page, which bytesSonUnPdf checks page by
    // page.
    doc.agregar(FormatoPagina::a4(QMarginsF(32, 28, 32, 28)),
                columna({cabecera, espacio(14),
                         tabla(fs, {.columnas = {AnchoColumna::intrinseco(), AnchoColumna::flex(3), AnchoColumna::flex(1.3),
                                                 AnchoColumna::intrinseco(), AnchoColumna::flex(1.2), AnchoColumna::intrinseco()},
                                    .rellenoCelda = Lados::simetricos(6, 4),
                                    .lineas = 0.5,
                                    .colorLineas = kGrisClaro,
                                    .filasEncabezado = 1}),
                         espacio(16), resumen, espacio(16), regla(0.5, kGrisClaro, 16),
                         texto(QStringLiteral("Generado: 03/03/2025 14:05"), {.tamano = 8, .color = QColor(0x6B, 0x72, 0x80)}),
                         espacio(2),
                         texto(QStringLiteral("Generado con Orvane VEL v1.2.6"), {.tamano = 6, .color = QColor(0x6B, 0x72, 0x80)})}));
    return doc;
}

// Writes the bytes and, with pdftoppm, PNG previews at 60 dpi next to them.
QString guardarMuestra(const QString &nombre, const QByteArray &bytes)
{
    // Previews from an earlier run are removed first, so a run that yields fewer pages leaves no
    // stale PNGs behind.
    const QString carpeta = carpetaSalidaDocumentos();
    for (const QString &viejo : QDir(carpeta).entryList({nombre + QStringLiteral("-*.png")}, QDir::Files))
        QFile::remove(QDir(carpeta).filePath(viejo));
    const QString ruta = QDir(carpeta).filePath(nombre + QStringLiteral(".pdf"));
    QFile f(ruta);
    // A failed open is not reported here; the caller notices through the file size check in
    // muestras.
    if (f.open(QIODevice::WriteOnly)) {
        f.write(bytes);
        f.close();
    }
    // pdftoppm writes one "<nombre>-N.png" per page, which is the pattern cleared above; if the
    // tool is absent the previews are simply not made.
    ejecutarPoppler(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), ruta,
                                                 QDir(carpeta).filePath(nombre)});
    return ruta;
}

// Finds the visible print dialog among the top-level widgets, or nullptr; the dialog tests use it
// from a timer because the dialog is opened by the code under test.
QPrintDialog *dialogoAbierto()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QPrintDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}
}

class TstExportPdf : public QObject {
    Q_OBJECT

private slots:
    // caso picks the document, paginas is the expected page count, and tamano is the start of
    // pdfinfo's "Page size:" value (empty skips the check). The roll gives only its width because
    // its height depends on the content.
    void bytesSonUnPdf_data()
    {
        QTest::addColumn<int>("caso");
        QTest::addColumn<int>("paginas");
        QTest::addColumn<QString>("tamano");
        QTest::newRow("A4 report over three pages") << 0 << 3 << QStringLiteral("595 x 842");
        QTest::newRow("roll receipt on one page") << 1 << 1 << QStringLiteral("227 x");
        QTest::newRow("two sections") << 2 << 2 << QString();
        QTest::newRow("no sections: one blank A4") << 3 << 1 << QStringLiteral("595 x 842");
    }

    // Checks the bytes themselves, the page count, the page size when pdfinfo is present, and then
    // case-specific text and font checks through the other poppler tools.
    void bytesSonUnPdf()
    {
        QFETCH(int, caso);
        QFETCH(int, paginas);
        QFETCH(QString, tamano);
        Documento doc;
        if (caso == 0)
            doc = reporteMuestra(90);
        else if (caso == 1)
            doc = reciboMuestra(4);
        else if (caso == 2) {
            doc.agregar(FormatoPagina::a4(), texto(QStringLiteral("Primera sección")));
            doc.agregar(FormatoPagina::rollo80(), texto(QStringLiteral("Segunda sección")));
        }
        // Case 3 adds no sections, so only the written bytes are checked, where one blank A4 page
        // is expected.
        if (caso != 3)
            QCOMPARE(doc.paginas().size(), paginas);
        const QByteArray bytes = doc.pdf();
        QVERIFY(bytes.startsWith("%PDF-"));
        // trimmed() allows for a line break after the end marker.
        QVERIFY(bytes.trimmed().endsWith("%%EOF"));
        // The bytes go to a temporary file because the poppler tools read a path; the directory is
        // removed when the test ends.
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("doc.pdf"));
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QCOMPARE(contarPaginas(ruta, bytes), paginas);
        // The size is checked only when pdfinfo ran and a size is expected; the pattern is escaped
        // and anchored at a line start, so "595 x 842" must follow "Page size:" directly.
        if (const auto info = ejecutarPoppler(QStringLiteral("pdfinfo"), {ruta}); info && !tamano.isEmpty()) {
            const QRegularExpression linea(QStringLiteral("^Page size:\\s+") + QRegularExpression::escape(tamano),
                                           QRegularExpression::MultilineOption);
            QVERIFY2(linea.match(*info).hasMatch(), qPrintable(*info));
        }
        if (caso == 0) {
            // Every page of the report carries the table header; the text is real text.
            for (int p = 1; p <= paginas; ++p) {
                // Extracts page p alone (-f and -l both p) to standard output.
                const auto t = ejecutarPoppler(QStringLiteral("pdftotext"),
                                               {QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"), QString::number(p),
                                                ruta, QStringLiteral("-")});
                // No pdftotext: the remaining pages are not checked either.
                if (!t)
                    break;
                // Finding the header words on every page shows both that the header row repeats
                // and that the glyphs carry extractable text.
                QVERIFY2(t->contains(QStringLiteral("Código")) && t->contains(QStringLiteral("Existencias")), qPrintable(*t));
            }
        }
        if (caso == 1) {
            // The receipt must embed the font family named here; skipped if pdffonts is absent.
            if (const auto fuentes = ejecutarPoppler(QStringLiteral("pdffonts"), {ruta}))
                QVERIFY2(fuentes->contains(QStringLiteral("NimbusSans")), qPrintable(*fuentes));
        }
    }

    // The documents' copy of a font (its character map rewritten, its family renamed) draws every
    // character with the glyph and advance the installed file gives it; what is not a whole font
    // gives nothing, and the documents then use the installed family.
    void fuenteParaDocumentos_data()
    {
        QTest::addColumn<QString>("archivo");
        // 100 bytes ends inside the font's table directory and 40000 inside its tables; both must
        // be refused.
        QTest::addColumn<int>("corte");   // bytes kept of the file; -1: all of it
        QTest::newRow("regular") << QStringLiteral("NimbusSans-Regular.otf") << -1;
        QTest::newRow("bold italic") << QStringLiteral("NimbusSans-BoldItalic.otf") << -1;
        QTest::newRow("cut inside the table directory") << QStringLiteral("NimbusSans-Regular.otf") << 100;
        QTest::newRow("cut inside the tables") << QStringLiteral("NimbusSans-Regular.otf") << 40000;
        QTest::newRow("not a font") << QString() << -1;
    }

    void fuenteParaDocumentos()
    {
        QFETCH(QString, archivo);
        QFETCH(int, corte);
        const QString familia = QStringLiteral("Familia De Prueba");
        // 5000 'x' bytes stand for input that is not a font; a real file replaces them when a name
        // is given.
        QByteArray original = QByteArray(5000, 'x');
        if (!archivo.isEmpty()) {
            // Read from the fixed system font folder; the row is skipped where the font is not
            // installed.
            QFile f(QStringLiteral("/usr/share/fonts/opentype/urw-base35/") + archivo);
            if (!f.open(QIODevice::ReadOnly))
                QSKIP("Nimbus Sans no está instalada");
            original = f.readAll();
        }
        if (corte >= 0)
            original.truncate(corte);
        const QByteArray copia = motor::fuenteParaDocumentos(original, familia);
        // Both a non-font and any cut file must give empty bytes, which the documents take as the
        // signal to fall back on the installed family.
        if (archivo.isEmpty() || corte >= 0) {
            QVERIFY(copia.isEmpty());
            return;
        }
        // Both loaded at pixel size 100 so advances are comparable one to one.
        const QRawFont antes(original, 100), despues(copia, 100);
        QVERIFY(antes.isValid() && despues.isValid());
        QCOMPARE(despues.familyName(), familia);
        QCOMPARE(despues.styleName(), antes.styleName());
        QString todos;
        // Every code point from 1 up to 0x1FFFF except surrogates, which cannot stand alone as a
        // character.
        for (char32_t c = 1; c < 0x20000; ++c)
            if (!QChar::isSurrogate(c))
                todos += QString::fromUcs4(&c, 1);
        const QList<quint32> glifos = antes.glyphIndexesForString(todos);
        // More than 700 mapped characters keeps the comparison meaningful; a map where nearly
        // everything goes to glyph 0 would match trivially.
        QVERIFY(std::count_if(glifos.begin(), glifos.end(), [](quint32 g) { return g != 0; }) > 700);
        // Same glyph index for every character means the rewritten character map sends each one to
        // the original glyph.
        QCOMPARE(despues.glyphIndexesForString(todos), glifos);
        QCOMPARE(despues.advancesForGlyphIndexes(glifos), antes.advancesForGlyphIndexes(glifos));
    }

    // Writes the two samples for inspection; more than 1000 bytes only shows something substantial
    // was written.
    void muestras()
    {
        const QString a4 = guardarMuestra(QStringLiteral("muestra_reporte_a4"), reporteMuestra(90).pdf());
        const QString rollo = guardarMuestra(QStringLiteral("muestra_recibo_80mm"), reciboMuestra(4).pdf());
        QVERIFY(QFileInfo(a4).size() > 1000);
        QVERIFY(QFileInfo(rollo).size() > 1000);
    }

    // caso 0 is the A4 report, 1 a 4-line roll, 2 a 60-line roll; enA4 forces plain A4 sheets with
    // no margins instead of the document's own layout.
    void imprimirEnUnaImpresora_data()
    {
        QTest::addColumn<int>("caso");
        QTest::addColumn<bool>("enA4");
        QTest::newRow("A4 document on A4 sheets") << 0 << false;
        QTest::newRow("short roll on a page of its own size") << 1 << false;
        QTest::newRow("long roll on one page of its own size") << 2 << false;
        QTest::newRow("long roll on A4 continues on more sheets") << 2 << true;
    }

    void imprimirEnUnaImpresora()
    {
        QFETCH(int, caso);
        QFETCH(bool, enA4);
        // reciboMuestra(60) is long enough for the roll to need more than one A4 sheet.
        const Documento doc = caso == 0 ? reporteMuestra(90) : reciboMuestra(caso == 1 ? 4 : 60);
        // The A4 pages one to one; a roll on its own page as one sheet of its size, on A4 as many
        // sheets as its height takes.
        const double altoRollo = doc.paginas().first().tamano.height();
        // 841.8898 pt is the A4 height. The report prints three sheets, as in bytesSonUnPdf; a
        // roll on A4 takes ceil(height / A4 height) sheets, so a 2000 pt roll needs ceil(2.38) =
        // 3; a roll on its own page is one sheet.
        const int hojas = caso == 0 ? 3 : enA4 ? int(std::ceil(altoRollo / 841.8898)) : 1;
        // Guards that the A4 case does exercise continuation onto further sheets.
        QVERIFY(!enA4 || hojas >= 2);
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("impreso.pdf"));
        // The printer writes a PDF file, so the printed sheets can be counted and measured with
        // the same tools.
        QPrinter impresora(QPrinter::HighResolution);
        impresora.setOutputFormat(QPrinter::PdfFormat);
        impresora.setOutputFileName(ruta);
        // Without enA4 the layout comes from disposicionImprimible, which for a roll is expected
        // to be a page of the roll's own size.
        impresora.setPageLayout(enA4 ? QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF())
                                     : impresion::disposicionImprimible(doc));
        impresion::imprimirEn(impresora, doc);
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("%PDF-"));
        QCOMPARE(contarPaginas(ruta, bytes), hojas);
        // The roll's sheet is the ticket: 80 mm wide and as tall as its content, not an A4 sheet.
        if (caso != 0 && !enA4)
            if (const auto info = ejecutarPoppler(QStringLiteral("pdfinfo"), {ruta})) {
                const QRegularExpressionMatch m =
                    QRegularExpression(QStringLiteral("^Page size:\\s+([0-9.]+) x ([0-9.]+)"), QRegularExpression::MultilineOption).match(*info);
                QVERIFY2(m.hasMatch(), qPrintable(*info));
                // 226.77 pt is 80 mm; 1.5 pt of tolerance covers rounding in pdfinfo's output and
                // in the layout.
                QVERIFY2(std::abs(m.captured(1).toDouble() - 226.77) < 1.5, qPrintable(*info));
                QVERIFY2(std::abs(m.captured(2).toDouble() - altoRollo) < 1.5, qPrintable(*info));
            }
    }

    void dialogoDeImpresion()
    {
        // The dialog opens without blocking, with the job name and the ticket's own page for a
        // roll (80 mm by the height of its content); cancelling completes without a failure, and
        // printing can be asked for again.
        const Documento doc = reciboMuestra(2);
        // Running twice checks that a cancelled dialog leaves nothing behind that would block a
        // second request.
        for (int vez = 0; vez < 2; ++vez) {
            QString nombre;
            QPageLayout disposicion;
            // With 0 ms the callback runs once the event loop turns inside esperar, while the
            // dialog from imprimirDocumento is open; it copies the name and layout by reference
            // and then cancels.
            QTimer::singleShot(0, [&] {
                QPrintDialog *d = dialogoAbierto();
                QVERIFY(d);
                nombre = d->printer()->docName();
                disposicion = d->printer()->pageLayout();
                d->reject();
            });
            esperar(impresion::imprimirDocumento(doc, QStringLiteral("Recibo POS-000123")));
            QCOMPARE(nombre, QStringLiteral("Recibo POS-000123"));
            // 227 pt is the 80 mm width rounded; the height must match the first page of the
            // document.
            QVERIFY(std::abs(disposicion.fullRectPoints().width() - 227) <= 1);
            QVERIFY(std::abs(disposicion.fullRectPoints().height() - doc.paginas().first().tamano.height()) <= 1);
            // After cancelling, no print dialog may remain visible.
            QVERIFY(!dialogoAbierto());
        }
    }

    void dialogoAceptadoImprime()
    {
        const Documento doc = reporteMuestra(90);
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("dialogo.pdf"));
        // The same timer technique, but the dialog is accepted and its printer is redirected to a
        // PDF in the temporary folder within the same callback.
        QTimer::singleShot(0, [&] {
            QPrintDialog *d = dialogoAbierto();
            QVERIFY(d);
            d->accept();
            // What the dialog chose is replaced by a file, so the test never reaches a real printer.
            d->printer()->setOutputFormat(QPrinter::PdfFormat);
            d->printer()->setOutputFileName(ruta);
        });
        esperar(impresion::imprimirDocumento(doc, QStringLiteral("Valorización de inventario")));
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Three pages, the same count as the report gives as bytes.
        QCOMPARE(contarPaginas(ruta, bytes), 3);
    }

    void impresoraQueFallaSeInforma()
    {
        QPrinter impresora(QPrinter::HighResolution);
        impresora.setOutputFormat(QPrinter::PdfFormat);
        // A folder that does not exist, so the printer cannot open its output file.
        impresora.setOutputFileName(QStringLiteral("/nonexistent-folder/x/impreso.pdf"));
        bool fallo = false;
        try {
            impresion::imprimirEn(impresora, reciboMuestra(1));
        } catch (const ErrorExportacion &e) {
            // The failure counts only as an ErrorExportacion with non-empty text; no exception, or
            // an empty text, leaves fallo false.
            fallo = !e.texto().isEmpty();
        }
        QVERIFY(fallo);
    }
};

// QTEST_MAIN builds a QApplication here, which the widgets and print dialogs need.
QTEST_MAIN(TstExportPdf)
#include "tst_export_pdf.moc"
