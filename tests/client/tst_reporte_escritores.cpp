// The three report writers: PDF (A4 flowing pages and the 80 mm roll; sample pages rendered to PNG
// for review), XLSX (cells, types and styles read back from the workbook's XML) and HTML (escaping,
// classes, logo), plus the shared file-name base and the PDF column weights.
#include "apoyo_cliente.h"
#include "apoyo_documentos.h"
#include "apoyo_reportes.h"
#include "utils/export/impresion.h"
#include "utils/export/reporte_excel.h"
#include "utils/export/reporte_html.h"
#include "utils/export/reporte_pdf.h"
#include "utils/reloj.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

using namespace muestras;

// Registers ReporteData as a metatype so it can be a QTest data column in the paged-export and
// printing cases.
Q_DECLARE_METATYPE(ReporteData)

namespace {
struct CeldaXlsx {
    QString tipo;    // "s" shared text, "n" number, "str"/"inlineStr" text
    QString valor;   // the text, or the number as written
    bool negrita = false;
    bool cursiva = false;
    QString alinear; // "", "left", "center", "right"
};

// Runs "unzip -p", which writes the named archive member to stdout, and waits up to 30 seconds.
// The result is whatever it printed, so an absent member or a failed start yields empty bytes.
QByteArray parteZip(const QString &archivo, const QString &parte)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archivo, parte});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

// "unzip -Z1" lists member names one per line. SkipEmptyParts drops the empty piece after the
// final newline.
QStringList nombresZip(const QString &archivo)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archivo});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Every cell of the only sheet, by reference ("A1"), with its resolved value and style.
struct LibroLeido {
    // Keyed by cell reference. QMap sorts the keys as strings, so "A10" comes before "A2".
    QMap<QString, CeldaXlsx> celdas;
    QStringList hojas;
    // The raw sheet and styles XML are kept too, for plain text searches and for exact byte
    // comparison.
    QString xmlHoja;
    QString estilos;
};

// Each call writes to the same file inside one temporary directory that lives for the whole run,
// so it overwrites the previous workbook. The shared strings are read first, then styles, so that
// cells can resolve both their text and their font.
LibroLeido leerLibro(const QByteArray &bytes)
{
    static QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("libro.xlsx"));
    QFile f(ruta);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    LibroLeido r;

    // One entry per <si>, in order. IncludeChildElements joins rich-text runs into one text. A
    // cell of type "s" stores its index into this list.
    QStringList compartidos;
    QXmlStreamReader ss(parteZip(ruta, QStringLiteral("xl/sharedStrings.xml")));
    while (!ss.atEnd())
        if (ss.readNext() == QXmlStreamReader::StartElement && ss.name() == QLatin1String("si"))
            compartidos << ss.readElementText(QXmlStreamReader::IncludeChildElements);

    // fonts (bold/italic) and cellXfs (font, alignment)
    QList<std::pair<bool, bool>> fuentes;
    // One entry per cellXfs <xf>: its fontId and horizontal alignment, with an empty alignment
    // when none is given. The index matches a cell's s attribute.
    QList<std::tuple<int, QString>> xfs;
    r.estilos = QString::fromUtf8(parteZip(ruta, QStringLiteral("xl/styles.xml")));
    QXmlStreamReader st(r.estilos);
    bool enFuentes = false, enXfs = false;
    while (!st.atEnd()) {
        const auto t = st.readNext();
        // The enFuentes and enXfs flags are set on entering and cleared on leaving their sections.
        // They keep <xf> under cellStyleXfs, and any stray b or i, from shifting the indices. A
        // <b> or <i> marks the most recently opened font.
        if (t == QXmlStreamReader::StartElement) {
            if (st.name() == QLatin1String("fonts"))
                enFuentes = true;
            else if (st.name() == QLatin1String("cellXfs"))
                enXfs = true;
            else if (enFuentes && st.name() == QLatin1String("font"))
                fuentes.append({false, false});
            else if (enFuentes && st.name() == QLatin1String("b"))
                fuentes.last().first = true;
            else if (enFuentes && st.name() == QLatin1String("i"))
                fuentes.last().second = true;
            else if (enXfs && st.name() == QLatin1String("xf"))
                xfs.append({st.attributes().value(QLatin1String("fontId")).toInt(), QString()});
            else if (enXfs && st.name() == QLatin1String("alignment"))
                std::get<1>(xfs.last()) = st.attributes().value(QLatin1String("horizontal")).toString();
        } else if (t == QXmlStreamReader::EndElement) {
            if (st.name() == QLatin1String("fonts"))
                enFuentes = false;
            else if (st.name() == QLatin1String("cellXfs"))
                enXfs = false;
        }
    }

    // Sheet names in workbook order.
    QXmlStreamReader wb(parteZip(ruta, QStringLiteral("xl/workbook.xml")));
    while (!wb.atEnd())
        if (wb.readNext() == QXmlStreamReader::StartElement && wb.name() == QLatin1String("sheet"))
            r.hojas << wb.attributes().value(QLatin1String("name")).toString();

    // Only the first sheet is read.
    r.xmlHoja = QString::fromUtf8(parteZip(ruta, QStringLiteral("xl/worksheets/sheet1.xml")));
    QXmlStreamReader sh(r.xmlHoja);
    QString ref;
    while (!sh.atEnd()) {
        const auto t = sh.readNext();
        if (t != QXmlStreamReader::StartElement)
            continue;
        // A cell without a t attribute is a number, following the spreadsheet format's default. A
        // missing s attribute reads as 0, the default style.
        if (sh.name() == QLatin1String("c")) {
            ref = sh.attributes().value(QLatin1String("r")).toString();
            CeldaXlsx c;
            c.tipo = sh.attributes().hasAttribute(QLatin1String("t")) ? sh.attributes().value(QLatin1String("t")).toString() : QStringLiteral("n");
            const int estilo = sh.attributes().value(QLatin1String("s")).toInt();
            // A style or font index past the parsed lists leaves the cell plain and unaligned.
            if (estilo < xfs.size()) {
                const int fuente = std::get<0>(xfs.at(estilo));
                if (fuente < fuentes.size()) {
                    c.negrita = fuentes.at(fuente).first;
                    c.cursiva = fuentes.at(fuente).second;
                }
                c.alinear = std::get<1>(xfs.at(estilo));
            }
            c.tipo = c.tipo == QLatin1String("n") ? c.tipo : c.tipo;
            r.celdas.insert(ref, c);
        } else if (sh.name() == QLatin1String("v")) {
            const QString v = sh.readElementText();
            CeldaXlsx &c = r.celdas[ref];
            c.valor = c.tipo == QLatin1String("s") ? compartidos.value(v.toInt()) : v;
        } else if (sh.name() == QLatin1String("t")) {
            r.celdas[ref].valor = sh.readElementText();   // an inline text (<is><t>)
        }
    }
    return r;
}

// All the text drawn on page i, as gathered by registrarPagina.
QString textoPagina(const pdf::Documento &doc, int i) { return registrarPagina(doc, i).todo(); }

// A cell as a reader sees it: its value, whether it is a number, and its style (a text is the
// same text whether shared or stored in its cell).
QString vistaCelda(const CeldaXlsx &c)
{
    // Shared, "str" and "inlineStr" cells all collapse to "texto", while "n" stays a number. The
    // value, bold, italic and alignment are joined with '|' into one comparable string.
    return QStringList{c.tipo == QLatin1String("n") ? QStringLiteral("n") : QStringLiteral("texto"), c.valor, c.negrita ? QStringLiteral("b") : QString(),
                       c.cursiva ? QStringLiteral("i") : QString(), c.alinear}
        .join(QLatin1Char('|'));
}

// Maps each reference to that view, so two workbooks compare by what a reader sees rather than by
// their XML.
QMap<QString, QString> vistaLibro(const LibroLeido &l)
{
    QMap<QString, QString> r;
    for (auto it = l.celdas.cbegin(); it != l.celdas.cend(); ++it)
        r.insert(it.key(), vistaCelda(it.value()));
    return r;
}

// PDF bytes without the moment they were written.
QByteArray sinFechaPdf(QByteArray pdf)
{
    // Removes the whole "/CreationDate (D:...)" entry. The Latin-1 round trip maps each byte to
    // one character and back, so binary streams pass through unchanged.
    static const QRegularExpression fecha(QStringLiteral("/CreationDate \\(D:[^)]*\\)"));
    return QString::fromLatin1(pdf).remove(fecha).toLatin1();
}

QByteArray leerArchivo(const QString &ruta)
{
    QFile f(ruta);
    // A file that cannot be opened gives empty bytes, which then fails the comparisons that use
    // it.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Renders a document to PNG pages under the review folder; returns the first page's path.
QString renderizar(const QByteArray &pdf, const QString &nombre)
{
    const QString carpeta = carpetaSalidaDocumentos();
    const QString ruta = carpeta + QLatin1Char('/') + nombre + QStringLiteral(".pdf");
    QFile f(ruta);
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    f.close();
    // pdftoppm renders every page at 80 dpi to PNGs named from the given prefix, next to the PDF
    // it also keeps.
    ejecutarPoppler(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-png"), ruta, carpeta + QLatin1Char('/') + nombre});
    // The path returned is the written PDF's, which pdfA4VariasPaginas hands to contarPaginas.
    return ruta;
}

// A 120×40 solid-colour PNG built in memory, used as the logo.
QByteArray pngLogo()
{
    QImage img(120, 40, QImage::Format_RGB32);
    img.fill(QColor(0x1E, 0x3A, 0x8A));
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

// A small JPEG, so the HTML writer's JPEG data URI can be checked.
QByteArray jpegLogo()
{
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG");
    return b;
}
}

// Installed as the handler for file URLs, so opening an exported file records its URL here instead
// of launching a viewer.
class Abridor : public QObject {
    Q_OBJECT
public slots:
    void abrir(const QUrl &url) { abiertos << url; }

public:
    QList<QUrl> abiertos;
};

class TstReporteEscritores : public QObject {
    Q_OBJECT
    Abridor abridor_;
    // A private downloads folder for exports. Cases list and compare its contents.
    QTemporaryDir descargas_;

private slots:
    // setUrlHandler takes the slot by name, so "abrir" must match the slot above. The downloads
    // preference sends every export into descargas_.
    void initTestCase()
    {
        prepararEntornoCliente(QStringLiteral("reporte_escritores"));
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &abridor_, "abrir");
        QSettings().setValue(QStringLiteral("pref_carpeta_descargas"), descargas_.path());
    }
    // Removes the handler before abridor_ is destroyed with the test object.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // Lowercase; spaces and non-ASCII letters become '_' (ó gives "valorizaci_n"); leading and
    // trailing symbols and spaces go ("  (Ventas) " gives "ventas"). A title of symbols alone
    // gives an empty base.
    void slug_data()
    {
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("base");
        QTest::newRow("acento") << s("Valorización de inventario") << s("valorizaci_n_de_inventario");
        QTest::newRow("espacios") << s("Cuentas por cobrar") << s("cuentas_por_cobrar");
        QTest::newRow("extremos") << s("  (Ventas) ") << s("ventas");
        QTest::newRow("solo símbolos") << s("ñ¿?") << s("");
    }
    void slug()
    {
        QFETCH(QString, titulo);
        QFETCH(QString, base);
        QCOMPARE(ReportePdf::_slug(titulo), base);
    }

    // The expected weights sit 2.6 above the wider of label and formatted value. Twenty characters
    // give 22.6, a 13-character label gives 15.6 when it beats "$ 5", and "19%" gives 6.6. Fifty
    // characters give only 36.6, so long text is held back.
    void pesoColumna_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<QJsonValue>("valor");
        QTest::addColumn<double>("peso");
        QTest::newRow("texto de 20") << "texto" << "Cliente" << QJsonValue(QString(20, QLatin1Char('x'))) << 22.6;
        QTest::newRow("porcentaje corto") << "porcentaje" << "%" << QJsonValue(19) << 6.6;
        QTest::newRow("texto de 50") << "texto" << "Cliente" << QJsonValue(QString(50, QLatin1Char('x'))) << 36.6;
        QTest::newRow("etiqueta manda") << "moneda" << "Total general" << QJsonValue(5) << 15.6;
        QTest::newRow("moneda × 1.1") << "moneda" << "T" << QJsonValue(1234567) << 14.7;   // "$ 1.234.567": 11 × 1.1 = 12.1
    }
    void pesoColumna()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, etiqueta);
        QFETCH(QJsonValue, valor);
        QFETCH(double, peso);
        const ReporteColumna c{s("c"), etiqueta, tipo, s("izq")};
        // The second row is empty, so a row lacking the key adds nothing to the weight.
        QCOMPARE(ReportePdf::_pesoColumna(c, {QJsonObject{{s("c"), valor}}, QJsonObject{}}), peso);
    }

    // Ninety rows flow over at least three A4 pages. The business label is uppercased in the
    // header, and only the first page carries the logo image. The fixed time feeds the "Generado"
    // footer, which is on the last page, to the minute. Rendering to PNG must give as many pages
    // as the document reports.
    void pdfA4VariasPaginas()
    {
        const ReporteData r = ventas(90);
        const QDateTime ahora(QDate(2025, 3, 5), QTime(14, 7, 9));
        const pdf::Documento doc = ReportePdf::documento(r, pngLogo(), s("Tienda Ñandú · NIT 900123456"), false, ahora);
        const auto paginas = doc.paginas();
        QVERIFY2(paginas.size() >= 3, qPrintable(QString::number(paginas.size())));
        QCOMPARE(paginas.first().formato, ReportePdf::paginaA4());
        const QString p1 = textoPagina(doc, 0);
        QVERIFY(p1.contains(s("TIENDA ÑANDÚ · NIT 900123456")));
        QVERIFY(p1.contains(s("Ventas por producto")));
        QVERIFY(p1.contains(s("Incluye solo ventas pagadas")));
        QVERIFY(p1.contains(s("Del 01/01/2025 al 31/01/2025")));
        QVERIFY(p1.contains(s("$ 12.500")));
        QVERIFY(p1.contains(s("12,5%")));
        QVERIFY(p1.contains(s("1,5")));
        QVERIFY(p1.contains(s("01/01/2025")));
        QCOMPARE(registrarPagina(doc, 0).imagenes.size(), 1);
        // The header row is drawn once: not on the second page.
        QVERIFY(!textoPagina(doc, 1).contains(s("Cantidad")));
        // The totals row and the footer land on the last page.
        const QString ultima = textoPagina(doc, int(paginas.size()) - 1);
        QVERIFY(ultima.contains(s("TOTAL")));
        QVERIFY(ultima.contains(s("$ 975.000")));
        QVERIFY(ultima.contains(s("Generado: 05/03/2025 14:07")));
        QVERIFY(ultima.contains(s("Generado con Orvane VEL v1.2.6")));
        const QByteArray bytes = doc.pdf();
        QVERIFY(bytes.startsWith("%PDF"));
        const QString ruta = renderizar(bytes, s("reporte_a4_ventas"));
        QCOMPARE(contarPaginas(ruta, bytes), int(paginas.size()));
    }

    // Three or five wide amount columns, with and without a per-row detail, vary how much width
    // the text column is left.
    void pdfA4SinPartirPalabrasNiMontos_data()
    {
        QTest::addColumn<int>("montos");
        QTest::addColumn<bool>("conDetalle");
        QTest::newRow("three amounts") << 3 << false;
        QTest::newRow("five amounts") << 5 << false;
        QTest::newRow("five amounts with a detail per row") << 5 << true;
    }

    void pdfA4SinPartirPalabrasNiMontos()
    {
        // Payment methods with large amounts in many columns: the amounts keep their one line and
        // the methods wrap only between words, whatever the columns must give up.
        QFETCH(int, montos);
        QFETCH(bool, conDetalle);
        ReporteData r;
        r.titulo = s("Ventas por forma de pago");
        r.columnas = {col("forma", "Forma de pago")};
        // Each amount column gets a long label, typed moneda and aligned right.
        for (int i = 0; i < montos; ++i)
            r.columnas << col(qPrintable(s("m%1").arg(i)), qPrintable(s("Total del periodo %1").arg(i)), "moneda", "der");
        const QStringList formas{s("Transferencia bancaria"), s("Efectivo"), s("Tarjeta de crédito"), s("Nequi / Daviplata")};
        for (int f = 0; f < formas.size(); ++f) {
            QJsonObject fila{{s("forma"), formas.at(f)}};
            for (int i = 0; i < montos; ++i)
                fila.insert(s("m%1").arg(i), 106484110.0 + f * 1000 + i);
            if (conDetalle)
                fila.insert(s("detalle"), QJsonArray{QJsonObject{{s("forma"), s("Transferencia interbancaria")}, {s("m0"), 106484110.0}}});
            r.filas << fila;
        }
        if (conDetalle)
            r.meta = {{s("detalle_por_fila"),
                       QJsonObject{{s("titulo"), s("Movimientos")},
                                   {s("columnas"), QJsonArray{col("forma", "Movimiento").toJson(), col("m0", "Valor", "moneda", "der").toJson()}}}}};
        const pdf::Documento doc = ReportePdf::documento(r, std::nullopt, s("Orvane VEL"), false);
        const RegistroPagina p = registrarPagina(doc, 0);
        QStringList dibujados;
        // Only the first page is examined, trimmed, text by text.
        for (const auto &t : p.textos)
            dibujados << t.texto.trimmed();
        for (int f = 0; f < formas.size(); ++f)
            for (int i = 0; i < montos; ++i) {
                // An amount must be drawn as one whole text, so a split amount fails here.
                const QString monto = ReporteData::formatear(106484110.0 + f * 1000 + i, s("moneda"));
                QVERIFY2(dibujados.contains(monto), qPrintable(monto + s(" | ") + dibujados.join(s(" | "))));
            }
        // Every word of a method is drawn whole (a line holds one or more whole words).
        for (const QString &forma : formas)
            for (const QString &palabra : forma.split(QLatin1Char(' ')))
                QVERIFY2(std::any_of(dibujados.cbegin(), dibujados.cend(),
                                     [&](const QString &d) { return d.split(QLatin1Char(' ')).contains(palabra); }),
                         qPrintable(palabra + s(" | ") + dibujados.join(s(" | "))));
        renderizar(doc.pdf(), s("reporte_a4_formas_pago_%1%2").arg(montos).arg(conDetalle ? s("_detalle") : QString()));
    }

    // Without a logo no image is drawn. Text is collected across all pages because the table,
    // detail, extra table and summary can spill over. The summary heading is uppercased and joined
    // to its state with " - ".
    void pdfA4ConDetalle()
    {
        const ReporteData r = cartera();
        const pdf::Documento doc = ReportePdf::documento(r, std::nullopt, s("Orvane VEL"), false);
        QCOMPARE(registrarPagina(doc, 0).imagenes.size(), 0);
        QString todo;
        for (int i = 0; i < doc.paginas().size(); ++i)
            todo += textoPagina(doc, i) + QLatin1Char(' ');
        for (const char *t : {"Saldos por cliente", "Cliente con acuerdo de pago", "FV-1", "Documento", "CRUCE DE CARTERA - Descuadre de $ 2.500",
                              "Antigüedad", "0-30 días", "$ 1.260.000", "TOTAL"})
            QVERIFY2(todo.contains(s(t)), t);
        renderizar(doc.pdf(), s("reporte_a4_cartera"));
    }

    // The caja sample on the 80 mm roll is one page. The cash-count state shows uppercased in
    // parentheses. The cartera sample on the roll uses the "Monto" label and an uppercased
    // "DOCUMENTOS" detail heading.
    void pdfRollo()
    {
        const ReporteData r = caja();
        const pdf::Documento doc = ReportePdf::documento(r, pngLogo(), s("Orvane VEL"), true);
        QCOMPARE(doc.paginas().size(), 1);
        QCOMPARE(doc.paginas().first().formato, pdf::FormatoPagina::rollo80());
        const QString t = textoPagina(doc, 0);
        for (const char *x : {"Venta V-0001", "$ 45.000", "-$ 12.000", "TOTALES", "Arqueo de caja", "(AUN SIN ARQUEAR)", "Saldo esperado", "$ 133.000"})
            QVERIFY2(t.contains(s(x)), x);
        renderizar(doc.pdf(), s("reporte_rollo_caja"));

        const pdf::Documento det = ReportePdf::documento(cartera(), std::nullopt, s("Orvane VEL"), true);
        const QString td = textoPagina(det, 0);
        QVERIFY(td.contains(s("Monto")));
        QVERIFY(td.contains(s("DOCUMENTOS")));
        renderizar(det.pdf(), s("reporte_rollo_cartera"));

        // The roll grows with the content: 200 rows are still one page.
        const pdf::Documento largo = ReportePdf::documento(ventas(200), std::nullopt, s("Orvane VEL"), true);
        QCOMPARE(largo.paginas().size(), 1);
        // The page height grows with the content, so 200 rows give a page far taller than the roll
        // width.
        QVERIFY(largo.paginas().first().tamano.height() > 5000);
    }

    // Each roll row is a block with a title. The first non-empty text value is used ("Arroz").
    // Without one a number is shown with its label ("Cantidad: 3"). When the date column comes
    // first, the formatted date is shown without a label.
    void pdfRolloBloques_data()
    {
        QTest::addColumn<QJsonObject>("fila");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("texto primero") << QJsonObject{{s("nombre"), s("Arroz")}, {s("cant"), 3}, {s("total"), 4500}} << s("Arroz");
        QTest::newRow("sin texto: número con etiqueta") << QJsonObject{{s("nombre"), s("")}, {s("cant"), 3}, {s("total"), 4500}} << s("Cantidad: 3");
        QTest::newRow("sin texto: fecha sin etiqueta") << QJsonObject{{s("dia"), s("2025-01-02")}, {s("cant"), 3}, {s("total"), 4500}} << s("02/01/2025");
    }
    void pdfRolloBloques()
    {
        QFETCH(QJsonObject, fila);
        QFETCH(QString, titulo);
        ReporteData r;
        r.titulo = s("Bloques");
        r.columnas = {col("dia", "Día", "fecha"), col("nombre", "Nombre"), col("cant", "Cantidad", "numero"), col("total", "Total", "moneda")};
        // The date column is kept only when the row has a dia key, so the other cases start at
        // nombre.
        if (!fila.contains(s("dia")))
            r.columnas.removeFirst();
        r.filas = {fila};
        const RegistroPagina p = registrarPagina(ReportePdf::documento(r, std::nullopt, s("X"), true), 0);
        QStringList textos;
        for (const auto &t : p.textos)
            textos << t.texto;
        QVERIFY2(textos.join(QLatin1Char('|')).contains(titulo), qPrintable(textos.join(QLatin1Char('|'))));
    }

    // With no rows the roll prints a "no data" message instead of a table, while A4 still draws
    // the header row and the TOTAL row.
    void pdfSinFilas()
    {
        ReporteData r = ventas(0);
        QVERIFY(textoPagina(ReportePdf::documento(r, std::nullopt, s("X"), true), 0).contains(s("Sin datos para el período seleccionado")));
        const QString a4 = textoPagina(ReportePdf::documento(r, std::nullopt, s("X"), false), 0);
        QVERIFY(a4.contains(s("Cantidad")));   // header row
        QVERIFY(a4.contains(s("TOTAL")));
    }

    // exportar resolves to the written path. The file sits in the downloads folder, is named from
    // the title slug plus "_", and is opened exactly once through the URL handler.
    void pdfExportarNombre()
    {
        abridor_.abiertos.clear();
        const QString ruta = esperar(ReportePdf::exportar(ventas(3), std::nullopt, s("Orvane VEL")));
        QVERIFY(QFileInfo(ruta).fileName().startsWith(s("ventas_por_producto_")));
        QVERIFY(ruta.endsWith(s(".pdf")));
        QCOMPARE(QFileInfo(ruta).path(), descargas_.path());
        QCOMPARE(abridor_.abiertos.size(), 1);
    }

    // The title goes in A1, not bold, then the subtitle, the period, and an empty row 4. The bold
    // header is in row 5, aligned per column. Figures are stored as raw numbers (1.5, 12500, 12.5)
    // and dates as formatted shared text. The third data row (row 8) is italic and the fifth (row
    // 10) bold. The totals row follows straight after the data.
    void xlsxDisposicion()
    {
        const LibroLeido l = leerLibro(ReporteExcel::construir(ventas(5)));
        QCOMPARE(l.hojas, QStringList{s("Reporte")});
        QCOMPARE(l.celdas.value(s("A1")).valor, s("Ventas por producto"));
        QVERIFY(!l.celdas.value(s("A1")).negrita);
        QCOMPARE(l.celdas.value(s("A2")).valor, s("Incluye solo ventas pagadas"));
        QCOMPARE(l.celdas.value(s("A3")).valor, s("Del 01/01/2025 al 31/01/2025"));
        QVERIFY(!l.celdas.contains(s("A4")));
        // header in row 5, bold, aligned by column
        QCOMPARE(l.celdas.value(s("A5")).valor, s("Producto"));
        QVERIFY(l.celdas.value(s("A5")).negrita);
        QCOMPARE(l.celdas.value(s("B5")).alinear, s("right"));
        QCOMPARE(l.celdas.value(s("D5")).alinear, s("center"));
        // values: numbers for figures, texts for dates
        QCOMPARE(l.celdas.value(s("B6")).tipo, s("n"));
        QCOMPARE(l.celdas.value(s("B6")).valor, s("1.5"));
        QCOMPARE(l.celdas.value(s("C6")).valor, s("12500"));
        QCOMPARE(l.celdas.value(s("D6")).valor, s("12.5"));
        QCOMPARE(l.celdas.value(s("E6")).tipo, s("s"));
        QCOMPARE(l.celdas.value(s("E6")).valor, s("01/01/2025"));
        QVERIFY(!l.celdas.value(s("C6")).negrita);
        // the third row is informative (italic), the fifth emphasised (bold)
        QVERIFY(l.celdas.value(s("A8")).cursiva);
        QVERIFY(l.celdas.value(s("C10")).negrita);
        // totals: "TOTAL" in A when the first column has none, bold figures
        QCOMPARE(l.celdas.value(s("A11")).valor, s("TOTAL"));
        QVERIFY(l.celdas.value(s("A11")).negrita);
        QCOMPARE(l.celdas.value(s("C11")).valor, s("975000"));
        QCOMPARE(l.celdas.value(s("C11")).tipo, s("n"));
        QVERIFY(l.celdas.value(s("D11")).negrita);   // styled, no value
        // A total column with no value still gets a bold cell, written with style and no content.
        QCOMPARE(l.celdas.value(s("D11")).valor, QString());
        // no fills, widths or merges
        QVERIFY(!l.estilos.contains(s("patternType=\"solid\"")));
        QVERIFY(!l.xmlHoja.contains(s("<cols>")));
        QVERIFY(!l.xmlHoja.contains(s("mergeCell")));
    }

    // _valor keeps figures numeric: "1500.5" under moneda becomes the double 1500.5, and 19 under
    // porcentaje stays 19.0, not 0.19. Non-numeric text is kept ("N/A", where formatear would give
    // "$ 0"). A readable date becomes dd/MM/yyyy text. A null becomes an empty string.
    void xlsxValor_data()
    {
        QTest::addColumn<QJsonValue>("valor");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QVariant>("celda");
        QTest::newRow("nulo") << QJsonValue(QJsonValue::Null) << "moneda" << QVariant(QString());
        QTest::newRow("moneda texto numérico") << QJsonValue(s("1500.5")) << "moneda" << QVariant(1500.5);
        QTest::newRow("porcentaje 19") << QJsonValue(19) << "porcentaje" << QVariant(19.0);
        QTest::newRow("moneda N/A") << QJsonValue(s("N/A")) << "moneda" << QVariant(s("N/A"));
        QTest::newRow("fecha") << QJsonValue(s("2025-03-05")) << "fecha" << QVariant(s("05/03/2025"));
        QTest::newRow("fecha ilegible") << QJsonValue(s("mañana")) << "fecha" << QVariant(s("mañana"));
        QTest::newRow("texto número") << QJsonValue(7) << "texto" << QVariant(s("7"));
    }
    void xlsxValor()
    {
        QFETCH(QJsonValue, valor);
        QFETCH(QString, tipo);
        QFETCH(QVariant, celda);
        const QVariant v = ReporteExcel::_valor(valor, tipo);
        // The types are compared first, so an int where a double is expected fails even when the
        // values are equal.
        QCOMPARE(v.typeId(), celda.typeId());
        QCOMPARE(v, celda);
    }

    // With no subtitle and no period those rows are not written. The header moves up to row 3
    // after the title and one empty row, and the single data row is followed by the totals in row
    // 5.
    void xlsxSinSubtituloYTotalVacio()
    {
        ReporteData r = ventas(1);
        r.subtitulo.clear();
        r.desde.reset();
        r.hasta.reset();
        r.totales.insert(s("producto"), s(""));
        const LibroLeido l = leerLibro(ReporteExcel::construir(r));
        QCOMPARE(l.celdas.value(s("A3")).valor, s("Producto"));
        // an empty first-column total leaves A empty (no "TOTAL")
        QCOMPARE(l.celdas.value(s("A5")).valor, QString());
        QVERIFY(l.celdas.value(s("A5")).negrita);
    }

    // cartera has no subtitle or period: the title, an empty row 2, the table heading in bold on
    // row 3 and the header on row 4. Each main row's breakdown is shifted one column right: an
    // italic, non-bold header, its rows, then a bold total. Cell text keeps "&" and "<" as
    // written.
    void xlsxDetalleYSecciones()
    {
        const LibroLeido l = leerLibro(ReporteExcel::construir(cartera()));
        // title, empty row 2, heading in row 3 (bold), header row 4
        QCOMPARE(l.celdas.value(s("A3")).valor, s("Saldos por cliente"));
        QVERIFY(l.celdas.value(s("A3")).negrita);
        QCOMPARE(l.celdas.value(s("A4")).valor, s("Cliente"));
        QCOMPARE(l.celdas.value(s("A5")).valor, s("Cliente 1 & <Hijos>"));
        // the first row's breakdown: italic header one column to the right, then its rows
        QVERIFY(!l.celdas.contains(s("A6")));
        QCOMPARE(l.celdas.value(s("B6")).valor, s("Documento"));
        QVERIFY(l.celdas.value(s("B6")).cursiva);
        QVERIFY(!l.celdas.value(s("B6")).negrita);
        QCOMPARE(l.celdas.value(s("B7")).valor, s("FV-1"));
        QCOMPARE(l.celdas.value(s("C7")).valor, s("03/02/2025"));
        QCOMPARE(l.celdas.value(s("D7")).valor, s("60000"));
        QCOMPARE(l.celdas.value(s("D8")).valor, s("60000"));
        QVERIFY(l.celdas.value(s("D8")).negrita);
        // the second row and its note (italic, column B)
        QCOMPARE(l.celdas.value(s("A9")).valor, s("Cliente 2 & <Hijos>"));
        QCOMPARE(l.celdas.value(s("B10")).valor, s("Cliente con acuerdo de pago"));
        QVERIFY(l.celdas.value(s("B10")).cursiva);
        // extra table and summary after an empty row each
        QStringList colA;
        for (auto it = l.celdas.cbegin(); it != l.celdas.cend(); ++it)
            if (it.key().startsWith(QLatin1Char('A')))
                colA << it.value().valor;
        QVERIFY(colA.contains(s("Antigüedad")));
        QVERIFY(colA.contains(s("Cruce de cartera (Descuadre de $ 2.500)")));
        int filaSaldo = 0;
        for (auto it = l.celdas.cbegin(); it != l.celdas.cend(); ++it)
            if (it.value().valor == s("Saldo pendiente"))
                filaSaldo = it.key().mid(1).toInt();
        QVERIFY(filaSaldo > 0);
        QVERIFY(l.celdas.value(s("A%1").arg(filaSaldo)).negrita);
        // Summary values are stored as formatted text, not numbers, and the closing line has a
        // bold label. The separator leaves an empty row before it.
        QCOMPARE(l.celdas.value(s("B%1").arg(filaSaldo)).valor, s("$ 1.260.000"));
        QCOMPARE(l.celdas.value(s("B%1").arg(filaSaldo)).tipo, s("s"));
        QVERIFY(!l.celdas.contains(s("A%1").arg(filaSaldo - 1)));   // the separator's empty row
        QCOMPARE(l.celdas.value(s("A%1").arg(filaSaldo - 2)).valor, s("(-) Abonado / pagado"));
    }

    // The cash-count heading carries its state in parentheses and is bold.
    void xlsxArqueo()
    {
        const LibroLeido l = leerLibro(ReporteExcel::construir(caja()));
        bool hallado = false;
        for (const CeldaXlsx &c : l.celdas)
            hallado |= c.valor == s("Arqueo de caja (Aun sin arquear)") && c.negrita;
        QVERIFY(hallado);
    }

    // The exported file is a real archive that contains the first worksheet.
    void xlsxExportar()
    {
        const QString ruta = esperar(ReporteExcel::exportar(ventas(2)));
        QVERIFY(QFileInfo(ruta).fileName().startsWith(s("ventas_por_producto_")));
        QVERIFY(ruta.endsWith(s(".xlsx")));
        QVERIFY(nombresZip(ruta).contains(s("xl/worksheets/sheet1.xml")));
    }

    // A report read page by page is written as the same report given whole: the same HTML, the
    // same cells, the same PDF pages; a report of one page gives the very bytes it always gave
    // (the PDF but for its creation time, the workbook's sheet and styles).
    void porPaginasComoEntero_data()
    {
        QTest::addColumn<QString>("formato");
        QTest::addColumn<ReporteData>("todo");
        QTest::addColumn<int>("porPagina");   // 0: not paged
        for (const char *f : {"pdf", "xlsx", "html"}) {
            // Page sizes of 20, 400, 2 and 1 cut plain rows, details and the cash count at
            // different points. A size of 0 wraps the whole report as a single source.
            QTest::addRow("%s, 90 rows in pages of 20", f) << s(f) << ventas(90) << 20;
            QTest::addRow("%s, 1,100 rows in pages of 400", f) << s(f) << ventas(1100) << 400;
            QTest::addRow("%s, detail per row in pages of 2", f) << s(f) << cartera() << 2;
            QTest::addRow("%s, cash count in pages of 1", f) << s(f) << caja() << 1;
            QTest::addRow("%s, one page", f) << s(f) << ventas(12) << 0;
            QTest::addRow("%s, no rows", f) << s(f) << ventas(0) << 0;
        }
    }
    void porPaginasComoEntero()
    {
        QFETCH(QString, formato);
        QFETCH(ReporteData, todo);
        QFETCH(int, porPagina);
        // porPaginas splits the report into a paged source, which must say it is paged exactly
        // when a page size was given.
        const FuenteReporte fuente = porPagina > 0 ? porPaginas(todo, porPagina) : FuenteReporte(todo);
        QCOMPARE(fuente.paginada(), porPagina > 0);
        const QByteArray logo = pngLogo();
        const QString etiqueta = s("Tienda Ñandú");
        if (formato == s("pdf")) {
            const QDateTime ahora(QDate(2025, 3, 5), QTime(14, 7, 9));
            QBuffer escrito;
            escrito.open(QIODevice::WriteOnly);
            // The streamed PDF, written with the same fixed time, must match the whole-report
            // document apart from its creation date.
            esperar(ReportePdf::escribir(fuente, logo, etiqueta, escrito, ahora));
            const pdf::Documento doc = ReportePdf::documento(todo, logo, etiqueta, false, ahora);
            QVERIFY(escrito.data().startsWith("%PDF"));
            QCOMPARE(sinFechaPdf(escrito.data()), sinFechaPdf(doc.pdf()));
            return;
        }
        // The XLSX and HTML exporters both resolve to a path whose extension is the format name.
        const QString ruta = formato == s("xlsx") ? esperar(ReporteExcel::exportar(fuente)) : esperar(ReporteHtml::exportar(fuente, logo, etiqueta));
        QVERIFY(ruta.endsWith(s(".") + formato));
        const QByteArray bytes = leerArchivo(ruta);
        if (formato == s("html")) {
            QCOMPARE(QString::fromUtf8(bytes), ReporteHtml::construir(todo, logo, etiqueta));
            return;
        }
        const LibroLeido escrito = leerLibro(bytes);
        const LibroLeido entero = leerLibro(ReporteExcel::construir(todo));
        // A paged workbook is held to the same cells as a reader sees them. Exact XML equality is
        // checked only for the unpaged source.
        QCOMPARE(vistaLibro(escrito), vistaLibro(entero));
        // Keeps two empty views from passing as equal, as they would if the archive could not be
        // read.
        QVERIFY(!escrito.celdas.isEmpty());
        if (porPagina == 0) {
            QCOMPARE(escrito.xmlHoja, entero.xmlHoja);
            QCOMPARE(escrito.estilos, entero.estilos);
        }
    }

    // A page that cannot be read stops the export with the page it missed, and leaves nothing in
    // the folder: neither the name nor a half-written file.
    void falloEnUnaPaginaNoDejaArchivo_data()
    {
        QTest::addColumn<QString>("formato");
        QTest::addColumn<int>("falla");
        for (const char *f : {"pdf", "xlsx", "html"}) {
            QTest::addRow("%s, page 3 of 5", f) << s(f) << 3;
            QTest::addRow("%s, last page", f) << s(f) << 5;
        }
    }
    void falloEnUnaPaginaNoDejaArchivo()
    {
        QFETCH(QString, formato);
        QFETCH(int, falla);
        // Hidden files are listed too, so a leftover temporary or partial file changes the
        // listing.
        const QStringList antes = QDir(descargas_.path()).entryList(QDir::Files | QDir::Hidden);
        abridor_.abiertos.clear();
        // The third argument names the page numbers whose reading fails.
        const FuenteReporte fuente = porPaginas(ventas(90), 20, {falla});
        QString error;
        try {
            if (formato == s("pdf"))
                esperar(ReportePdf::exportar(fuente, std::nullopt, s("X")));
            else if (formato == s("xlsx"))
                esperar(ReporteExcel::exportar(fuente));
            else
                esperar(ReporteHtml::exportar(fuente, std::nullopt, s("X")));
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        // The export fails with an exception whose text names the missed page.
        QCOMPARE(error, s("No se pudo leer la página %1 del reporte").arg(falla));
        QCOMPARE(QDir(descargas_.path()).entryList(QDir::Files | QDir::Hidden), antes);
        // A failed export opens nothing.
        QVERIFY(abridor_.abiertos.isEmpty());
    }

    // Printing a report read page by page prints the pages of the report given whole, on the A4
    // sheet and on the roll (a page as tall as all its content, measured before the dialog opens).
    void imprimirPorPaginas_data()
    {
        QTest::addColumn<bool>("rollo");
        QTest::addColumn<ReporteData>("todo");
        QTest::addColumn<int>("porPagina");
        QTest::newRow("A4, 90 rows in pages of 20") << false << ventas(90) << 20;
        QTest::newRow("A4, detail per row in pages of 2") << false << cartera() << 2;
        QTest::newRow("roll, 30 rows in pages of 7") << true << ventas(30) << 7;
        QTest::newRow("roll, detail per row in pages of 4") << true << cartera() << 4;
    }
    void imprimirPorPaginas()
    {
        QFETCH(bool, rollo);
        QFETCH(ReporteData, todo);
        QFETCH(int, porPagina);
        // Fixing the clock gives the printed pages and the reference document the same "Generado"
        // time. It is released only after the reference is built.
        reloj::fijar(QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9)));
        QTemporaryDir dir;
        const QString impreso = dir.filePath(s("impreso.pdf"));
        QPageLayout disposicion, elegida;
        QTimer vigia;
        // Polls every 20 ms for the print dialog that imprimir opens. It takes the layout proposed
        // before accepting, and the layout the dialog settled on after. Then it sends the output
        // to a PDF file.
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (QPrintDialog *d = dialogoImpresionAbierto()) {
                disposicion = d->printer()->pageLayout();
                d->accept();
                elegida = d->printer()->pageLayout();   // the paper the dialog settled on
                d->printer()->setOutputFormat(QPrinter::PdfFormat);
                d->printer()->setOutputFileName(impreso);
            }
        });
        vigia.start(20);
        // esperar blocks until the print job built from the paged source ends.
        esperar(ReportePdf::imprimir(porPaginas(todo, porPagina), std::nullopt, s("Orvane VEL"), rollo));
        vigia.stop();

        const pdf::Documento doc = ReportePdf::documento(todo, std::nullopt, s("Orvane VEL"), rollo);
        reloj::fijar(std::nullopt);
        // The dialog must open with the printable layout of the whole document.
        QCOMPARE(disposicion, impresion::disposicionImprimible(doc));
        const QString entero = dir.filePath(s("entero.pdf"));
        // The whole report is printed with the same layout, name and creator, so the two PDFs
        // differ at most in creation date.
        QPrinter impresora(QPrinter::HighResolution);
        impresora.setOutputFormat(QPrinter::PdfFormat);
        impresora.setOutputFileName(entero);
        impresora.setDocName(todo.titulo);
        impresora.setCreator(s("Orvane VEL"));
        impresora.setPageLayout(elegida);
        impresion::imprimirEn(impresora, doc);
        QCOMPARE(sinFechaPdf(leerArchivo(impreso)), sinFechaPdf(leerArchivo(entero)));
    }

    // _esc escapes &, <, > and the double quote, and leaves the apostrophe. The business label is
    // uppercased in the header and kept as written in the footer. Without a logo there is no img.
    // Already-escaped text is escaped again: "&lt;" becomes "&amp;lt;".
    void htmlEscapado()
    {
        ReporteData r = cartera();
        r.titulo = s("Cartera \"A\" & <B> d'Orvane");
        const QString h = ReporteHtml::construir(r, std::nullopt, s("Café & <Pan> \"SAS\""));
        QVERIFY(h.startsWith(s("<!DOCTYPE html>")));
        QVERIFY(h.contains(s("<meta charset=\"utf-8\">")));
        QVERIFY(h.contains(s("<title>Cartera &quot;A&quot; &amp; &lt;B&gt; d'Orvane</title>")));
        QVERIFY(h.contains(s("<div class=\"negocio\">CAFÉ &amp; &lt;PAN&gt; &quot;SAS&quot;</div>")));
        QVERIFY(h.contains(s("<div class=\"pie\">Generado por Café &amp; &lt;Pan&gt; &quot;SAS&quot;</div>")));
        QVERIFY(h.contains(s("<td class=\"izq\">Cliente 1 &amp; &lt;Hijos&gt;</td>")));
        QVERIFY(!h.contains(s("<Hijos>")));
        QVERIFY(!h.contains(s("<img")));
        QCOMPARE(ReporteHtml::_esc(s("&lt;")), s("&amp;lt;"));
    }

    // A row with both marks gets both classes, in the order "destacado informativo". The detail
    // row spans the four cartera columns. The last check holds the even-row striping rule before
    // the emphasised-row rule in the style sheet.
    void htmlEstructura()
    {
        ReporteData r = cartera();
        r.filas[0].insert(s("destacado"), true);
        r.filas[0].insert(s("informativo"), true);
        r.filas[3].insert(s("informativo"), true);
        const QString h = ReporteHtml::construir(r, jpegLogo(), s("Orvane VEL"));
        QVERIFY(h.contains(s("<img class=\"logo\" src=\"data:image/jpeg;base64,")));
        QVERIFY(h.contains(s("alt=\"Orvane VEL\">")));
        QVERIFY(h.contains(s("<tr class=\"destacado informativo\">")));
        QVERIFY(h.contains(s("<tr class=\"informativo\">")));
        QVERIFY(h.contains(s("<h2 class=\"titulo-tabla\">Saldos por cliente</h2>")));
        QVERIFY(h.contains(s("<th class=\"der\">Monto</th>")));
        QVERIFY(h.contains(s("<tr class=\"fila-detalle\"><td colspan=\"4\">")));
        QVERIFY(h.contains(s("<div class=\"nota-detalle\">Cliente con acuerdo de pago</div>")));
        QVERIFY(h.contains(s("<table class=\"detalle\">")));
        QVERIFY(h.contains(s("<td class=\"izq\">03/02/2025</td>")));
        QVERIFY(h.contains(s("<tfoot><tr><td class=\"izq\">TOTAL</td><td class=\"der\">$ 2.100.000</td>")));
        QVERIFY(h.contains(s("<h2 class=\"titulo-tabla\">Antigüedad</h2>")));
        QVERIFY(h.contains(s("<div class=\"resumen error\">")));
        QVERIFY(h.contains(s("<div class=\"resumen-titulo\">Cruce de cartera (Descuadre de $ 2.500)</div>")));
        QVERIFY(h.contains(s("<div class=\"linea-resumen fuerte separador\"><span>Saldo pendiente</span><strong>$ 1.260.000</strong></div>")));
        QVERIFY(h.contains(s("<div class=\"linea-resumen\"><span>Monto total facturado</span>")));
        // No "sub" block is written, as cartera has neither subtitle nor period.
        QVERIFY(h.contains(s("<div class=\"sub\">")) == false);   // no subtitle, no period
        QVERIFY(h.indexOf(s("tbody tr:nth-child(even)")) < h.indexOf(s("tbody tr.destacado td")));
    }

    // Bytes that are not an image give no img. A diferencia of 0 makes the cash count "Cuadra",
    // with its amounts aligned left. A report with only meta neto gets a summary with no state
    // class. With no rows it keeps an empty body and no foot.
    void htmlArqueoYSinEstado()
    {
        ReporteData r = caja();
        r.meta.insert(s("diferencia"), 0);
        QString h = ReporteHtml::construir(r, QByteArray("no es imagen"), s("X"));
        QVERIFY(!h.contains(s("<img")));
        QVERIFY(h.contains(s("<h2 class=\"titulo-tabla\">Arqueo de caja (Cuadra)</h2>")));
        QVERIFY(h.contains(s("<tr class=\"destacado\"><td class=\"izq\">Saldo esperado</td><td class=\"izq\">$ 133.000</td></tr>")));
        ReporteData n;
        n.meta = {{s("neto"), 3}};
        h = ReporteHtml::construir(n, std::nullopt, s("X"));
        QVERIFY(h.contains(s("<div class=\"resumen\">")));
        QVERIFY(h.contains(s("<div class=\"resumen-titulo\">Neto del periodo</div>")));
        // no rows: head, empty body, no foot
        QVERIFY(h.contains(s("<tbody>\n</tbody>")));
        QVERIFY(!h.contains(s("<tfoot>")));
    }

    // Accented letters become '_' in the file name. The file holds the title as UTF-8 bytes and
    // embeds the PNG logo as a data URI.
    void htmlExportarUtf8()
    {
        ReporteData r = ventas(1);
        r.titulo = s("Período único");
        const QString ruta = esperar(ReporteHtml::exportar(r, pngLogo(), s("Orvane VEL")));
        QVERIFY(QFileInfo(ruta).fileName().startsWith(s("per_odo_nico_")));
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        QVERIFY(b.contains("Per\xC3\xADodo \xC3\xBAnico"));
        QVERIFY(b.contains("data:image/png;base64,"));
    }
};

// A full application object, unlike the GUI-less data test, gives images, fonts and the print
// dialog an application to run in.
QTEST_MAIN(TstReporteEscritores)
#include "tst_reporte_escritores.moc"
