// The migration template: the Spanish enumeration, the instruction lines per business mode, and
// the workbook itself for each mode, read back twice: by the server's own workbook reader (sheets,
// headers, example cells and their types) and by `unzip` with a look at the XML (fills, fonts,
// column widths, cell types) as Excel would read them. Saving goes to the download folder under a
// unique name and opens the file.
#include "apoyo_cliente.h"

#include "screens/importacion_screen.h"
#include "utils/export/plantilla_importacion.h"
#include "providers/preferencias_provider.h"
#include "xlsx/lector_xlsx.h"

#include <QDesktopServices>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {
// Records each URL it is handed instead of opening it; it is installed as the handler for file
// URLs in initTestCase, so generarGuardaYAbre can check which file was opened without launching
// any program.
class Abridor : public QObject {
    Q_OBJECT
public:
    // URLs in the order they arrived; generarGuardaYAbre clears it before generating so only its
    // own open is counted.
    QList<QUrl> abiertas;
public slots:
    // Looked up by the name "abrir" passed as a string to setUrlHandler, so it must stay a slot
    // taking a QUrl; renaming it silently stops the handler from receiving anything.
    void abrir(const QUrl &u) { abiertas << u; }
};

// One part of the zip, as `unzip -p` prints it.
QByteArray parte(const QString &archivo, const QString &ruta)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archivo, ruta});
    // On a timeout after 20 s or a nonzero exit the result is empty, so a missing part parses to
    // empty lists and the comparisons further down fail instead of this call.
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// What the styles say of one cell style (an index of cellXfs).
struct Estilo {
    // Set from the presence of the font's b and i child elements.
    bool negrita = false, cursiva = false;
    // The font's sz val; 0 when the font has no sz.
    double tam = 0;
    QString colorFuente;   // ARGB, "" when none
    QString relleno;       // the fill's ARGB, "" when none
};

// Builds one Estilo per xf inside cellXfs, in document order, so an entry's index equals a cell's
// s attribute. Fonts and fills are collected on the way and looked up by id when each xf is met,
// so they must come before cellXfs in the XML.
QList<Estilo> estilos(const QByteArray &xml)
{
    // Intermediate record for one font element, resolved into Estilo when an xf refers to it.
    struct Fuente {
        bool b = false, i = false;
        double sz = 0;
        QString color;
    };
    QList<Fuente> fuentes;
    QList<QString> rellenos;
    QList<Estilo> out;
    QXmlStreamReader x(xml);
    // Which of fonts, fills or cellXfs is open; empty anywhere else, so xf entries in other
    // sections such as cellStyleXfs are not counted.
    QString seccion;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement()) {
            // Only the end of these three containers resets the section; other end elements are
            // ignored.
            if (x.isEndElement() && (x.name() == QLatin1String("fonts") || x.name() == QLatin1String("fills")
                                     || x.name() == QLatin1String("cellXfs")))
                seccion.clear();
            continue;
        }
        const QString n = x.name().toString();
        if (n == QLatin1String("fonts") || n == QLatin1String("fills") || n == QLatin1String("cellXfs")) {
            seccion = n;
        } else if (seccion == QLatin1String("fonts") && n == QLatin1String("font")) {
            // Every font element starts a new entry, so the list index matches fontId.
            fuentes.append(Fuente{});
        } else if (seccion == QLatin1String("fonts") && !fuentes.isEmpty()) {
            if (n == QLatin1String("b"))
                fuentes.last().b = true;
            else if (n == QLatin1String("i"))
                fuentes.last().i = true;
            else if (n == QLatin1String("sz"))
                fuentes.last().sz = x.attributes().value(QLatin1String("val")).toDouble();
            else if (n == QLatin1String("color"))
                fuentes.last().color = x.attributes().value(QLatin1String("rgb")).toString();
        } else if (seccion == QLatin1String("fills") && n == QLatin1String("fill")) {
            // Each fill gets an entry even without a color, so a fill with no fgColor reads as no
            // fill and later indices still line up with fillId.
            rellenos.append(QString());
        } else if (seccion == QLatin1String("fills") && n == QLatin1String("fgColor") && !rellenos.isEmpty()) {
            // Only fgColor's rgb is kept; bgColor is ignored.
            rellenos.last() = x.attributes().value(QLatin1String("rgb")).toString();
        } else if (seccion == QLatin1String("cellXfs") && n == QLatin1String("xf")) {
            // A missing fontId converts to 0 and so names the first font; an id past the end
            // yields a default Fuente from value().
            const Fuente f = fuentes.value(x.attributes().value(QLatin1String("fontId")).toInt());
            // The fillId is resolved the same way: missing means fill 0, and out of range gives an
            // empty string.
            out.append({f.b, f.i, f.sz, f.color, rellenos.value(x.attributes().value(QLatin1String("fillId")).toInt())});
        }
    }
    return out;
}

struct CeldaXml {
    QString tipo;   // the t attribute ("" for a number)
    // The s attribute; 0 when absent, which is the first cellXfs entry.
    int estilo = 0;
};

// Cells of a sheet's XML by reference ("A1"), and the column widths (<col>).
QHash<QString, CeldaXml> celdas(const QByteArray &xml, QList<std::tuple<int, int, double>> *columnas)
{
    // Only attributes are read, never the cell's value child. A repeated reference would overwrite
    // the earlier cell. Widths are appended to *columnas without clearing it, so the pointer must
    // be non-null and the caller clears it between sheets.
    QHash<QString, CeldaXml> out;
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        const auto a = x.attributes();
        if (x.name() == QLatin1String("c"))
            out.insert(a.value(QLatin1String("r")).toString(), {a.value(QLatin1String("t")).toString(), a.value(QLatin1String("s")).toInt()});
        else if (x.name() == QLatin1String("col"))
            columnas->append({a.value(QLatin1String("min")).toInt(), a.value(QLatin1String("max")).toInt(),
                              a.value(QLatin1String("width")).toDouble()});
    }
    return out;
}

// Sheet names in the order workbook.xml lists them, which is the tab order.
QStringList nombresDeHojas(const QByteArray &workbookXml)
{
    QStringList l;
    QXmlStreamReader x(workbookXml);
    while (!x.atEnd())
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("sheet"))
            l << x.attributes().value(QLatin1String("name")).toString();
    return l;
}
}

class TstPlantillaImportacion : public QObject {
    Q_OBJECT
    Abridor abridor_;

private slots:
    void initTestCase()
    {
        prepararEntornoCliente(QStringLiteral("plantilla"));
        // QDesktopServices::openUrl on any file URL now calls abridor_.abrir instead of the
        // desktop's default application.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &abridor_, "abrir");
    }
    // Removes the handler so nothing is routed to abridor_ once the test object is gone.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    void enumerar_data()
    {
        QTest::addColumn<QStringList>("nombres");
        QTest::addColumn<QString>("texto");
        // Empty input gives an empty string, two names are joined with " y ", and three or more
        // use commas with " y " before the last.
        QTest::newRow("ninguno") << QStringList{} << QString();
        QTest::newRow("uno") << QStringList{"Clientes"} << QStringLiteral("Clientes");
        QTest::newRow("dos") << QStringList{"Clientes", "Productos"} << QStringLiteral("Clientes y Productos");
        QTest::newRow("tres") << QStringList{"Clientes", "Productos", "Proveedores"} << QStringLiteral("Clientes, Productos y Proveedores");
    }
    void enumerar()
    {
        QFETCH(QStringList, nombres);
        QFETCH(QString, texto);
        QCOMPARE(PlantillaImportacion::enumerar(nombres), texto);
    }

    // Only "servicios" narrows the list, to Clientes alone; an unrecognised mode gets all three,
    // the same as comercio.
    void entidadesPorModo_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QStringList>("labels");
        const QStringList todas{"Clientes", "Productos", "Proveedores"};
        QTest::newRow("comercio") << "comercio" << todas;
        QTest::newRow("comercio_servicios") << "comercio_servicios" << todas;
        QTest::newRow("restaurante") << "restaurante" << todas;
        QTest::newRow("servicios") << "servicios" << QStringList{"Clientes"};
        QTest::newRow("modo desconocido") << "otro" << todas;
    }
    void entidadesPorModo()
    {
        QFETCH(QString, modo);
        QFETCH(QStringList, labels);
        QCOMPARE(importacion_screen::etiquetasDelModo(modo), labels);
        // Whatever the mode, the first entity's key is "clientes".
        QCOMPARE(importacion_screen::entidadesDelModo(modo).value(0).first, QStringLiteral("clientes"));
    }

    // Lines are checked by fixed index, so inserting a line shifts every later index and the sizes
    // 20 and 27.
    void lineasInstrucciones()
    {
        const QStringList servicios = PlantillaImportacion::lineasInstrucciones({QStringLiteral("Clientes")});
        QCOMPARE(servicios.size(), 20);
        QCOMPARE(servicios.at(0), QStringLiteral("PLANTILLA DE MIGRACIÓN — ORVANE VEL"));
        QCOMPARE(servicios.at(3), QStringLiteral("1. Llena la hoja Clientes con tus datos."));
        QCOMPARE(servicios.at(4), QStringLiteral("2. No cambies ni borres los nombres de las columnas (fila 1)."));
        QVERIFY(servicios.contains(QStringLiteral("4. No inventes códigos comerciales (CLT-): el sistema los genera solo.")));
        QVERIFY(servicios.contains(QStringLiteral("- Clientes: \"identificacion\" es obligatoria y debe ser única (cédula/NIT).")));
        // With Clientes alone no Productos guidance appears anywhere.
        QVERIFY(!servicios.join(QLatin1Char('\n')).contains(QStringLiteral("- Productos")));
        // The three closing lines use the single-entity wording; with all three entities they
        // become cobrar/pagar and "ventas o compras" at indices 24 and 26.
        QCOMPARE(servicios.mid(servicios.size() - 3),
                 (QStringList{QStringLiteral("- Saldos de cartera (cuentas por cobrar)."),
                              QStringLiteral("- Datos fiscales de facturación electrónica (DIAN)."), QStringLiteral("- Historial de ventas.")}));

        const QStringList comercio =
            PlantillaImportacion::lineasInstrucciones({QStringLiteral("Clientes"), QStringLiteral("Productos"), QStringLiteral("Proveedores")});
        QCOMPARE(comercio.size(), 27);
        QCOMPARE(comercio.at(3), QStringLiteral("1. Llena las hojas Clientes, Productos y Proveedores con tus datos."));
        // With several sheets an extra line follows step 1, which is why step 4 sits at index 8
        // here.
        QCOMPARE(comercio.at(4), QStringLiteral("   Puedes dejar vacía o borrar la hoja que no necesites migrar."));
        QCOMPARE(comercio.at(8), QStringLiteral("4. No inventes códigos comerciales (CLT-, PR-, PROV-): el sistema los genera solo."));
        QCOMPARE(comercio.at(12), QStringLiteral("   — puedes volver a subir el mismo archivo sin miedo a duplicar."));
        QCOMPARE(comercio.at(17), QStringLiteral("  \"ultimo_costo\" es el costo de compra SIN IVA (el neto de la factura"));
        QCOMPARE(comercio.at(20), QStringLiteral("  \"permite_menudeo\" y \"obligado_facturar\" aceptan SI/NO."));
        QCOMPARE(comercio.at(21), QStringLiteral("- Proveedores: \"nit\" es la clave para no duplicar el mismo proveedor."));
        QCOMPARE(comercio.at(24), QStringLiteral("- Saldos de cartera (cuentas por cobrar/pagar)."));
        QCOMPARE(comercio.at(26), QStringLiteral("- Historial de ventas o compras."));
    }

    // The four known modes only; xmlDeLaPlantilla_data reuses these rows.
    void libroPorModo_data()
    {
        QTest::addColumn<QString>("modo");
        for (const char *m : {"comercio", "servicios", "comercio_servicios", "restaurante"})
            QTest::newRow(m) << QString::fromLatin1(m);
    }

    // The server's reader finds what the import expects: the sheets by name, the headers of
    // row 1 and the example row with numbers as numbers.
    void libroPorModo()
    {
        QFETCH(QString, modo);
        const QStringList labels = importacion_screen::etiquetasDelModo(modo);
        // The workbook bytes are read back in memory; no file is written.
        const QByteArray bytes = PlantillaImportacion::construir(labels);
        const xlsx::Libro libro = xlsx::Libro::abrir(bytes);
        // Instrucciones comes first, then one sheet per label in label order.
        QCOMPARE(libro.hojas(), QStringList{QStringLiteral("Instrucciones")} + labels);

        const QList<xlsx::Fila> instrucciones = libro.leerHoja(QStringLiteral("Instrucciones"));
        const QStringList lineas = PlantillaImportacion::lineasInstrucciones(labels);
        // Rows are placed by their 1-based numero rather than appended, so a line the reader does
        // not return leaves an empty string at its position, compared against the expected line
        // there.
        QStringList leidas(lineas.size());
        for (const xlsx::Fila &f : instrucciones)
            leidas[f.numero - 1] = f.celda(0).texto;
        QCOMPARE(leidas, lineas);

        for (const QString &label : labels) {
            const QList<PlantillaImportacion::Columna> &cols = PlantillaImportacion::columnas(label);
            const QList<xlsx::Fila> filas = libro.leerHoja(label);
            // Exactly the header row and one example row.
            QCOMPARE(filas.size(), 2);
            QCOMPARE(filas.at(0).celdas.size(), cols.size());
            for (int c = 0; c < cols.size(); ++c) {
                const xlsx::Celda &cab = filas.at(0).celda(c);
                QCOMPARE(cab.tipo, xlsx::TipoCelda::Texto);
                QCOMPARE(cab.texto, cols.at(c).encabezado);
                const xlsx::Celda &ej = filas.at(1).celda(c);
                // The example's QVariant type decides the check: a Double must come back as a
                // numeric cell with the same value, anything else as text equal to toString().
                if (cols.at(c).ejemplo.typeId() == QMetaType::Double) {
                    QCOMPARE(ej.tipo, xlsx::TipoCelda::Numero);
                    QCOMPARE(ej.numero, cols.at(c).ejemplo.toDouble());
                } else {
                    QCOMPARE(ej.tipo, xlsx::TipoCelda::Texto);
                    QCOMPARE(ej.texto, cols.at(c).ejemplo.toString());
                }
            }
        }
    }

    // The same workbook as any spreadsheet program reads it: the zip's parts and their XML.
    void xmlDeLaPlantilla_data() { libroPorModo_data(); }
    void xmlDeLaPlantilla()
    {
        QFETCH(QString, modo);
        const QStringList labels = importacion_screen::etiquetasDelModo(modo);
        // unzip needs a path on disk; the temporary directory and the file go away when dir leaves
        // scope.
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("plantilla.xlsx"));
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(PlantillaImportacion::construir(labels));
        f.close();

        QProcess lista;
        // With -Z1, unzip prints only entry names, one per line; the checks below search the raw
        // output.
        lista.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), ruta});
        QVERIFY(lista.waitForFinished(20000));
        QCOMPARE(lista.exitCode(), 0);
        const QByteArray entradas = lista.readAllStandardOutput();
        QVERIFY(entradas.contains("xl/workbook.xml"));
        QVERIFY(entradas.contains("xl/styles.xml"));
        QCOMPARE(nombresDeHojas(parte(ruta, QStringLiteral("xl/workbook.xml"))), QStringList{QStringLiteral("Instrucciones")} + labels);

        const QList<Estilo> st = estilos(parte(ruta, QStringLiteral("xl/styles.xml")));
        // Style lookups below use value(), so an out-of-range index gives a default Estilo and
        // fails the bold checks instead of crashing.
        QVERIFY(!st.isEmpty());

        // Instructions: column A 90 wide, the title bold at 14, other lines plain.
        QList<std::tuple<int, int, double>> anchos;
        // sheet1.xml is taken to be Instrucciones because the sheet parts follow workbook order.
        QHash<QString, CeldaXml> c = celdas(parte(ruta, QStringLiteral("xl/worksheets/sheet1.xml")), &anchos);
        // A single col element covers column 1 alone.
        QCOMPARE(anchos.size(), 1);
        QCOMPARE(std::get<0>(anchos.at(0)), 1);
        QCOMPARE(std::get<1>(anchos.at(0)), 1);
        QCOMPARE(qRound(std::get<2>(anchos.at(0))), 91);   // 90 characters plus the writer's padding
        // t="s" marks a shared-string cell.
        QCOMPARE(c.value(QStringLiteral("A1")).tipo, QStringLiteral("s"));
        const Estilo titulo = st.value(c.value(QStringLiteral("A1")).estilo);
        QVERIFY(titulo.negrita);
        QCOMPARE(titulo.tam, 14.0);
        QVERIFY(!st.value(c.value(QStringLiteral("A3")).estilo).negrita);
        QVERIFY(st.value(c.value(QStringLiteral("A3")).estilo).relleno.isEmpty());

        for (int h = 0; h < labels.size(); ++h) {
            const QList<PlantillaImportacion::Columna> &cols = PlantillaImportacion::columnas(labels.at(h));
            anchos.clear();
            // Label h lives in sheet h+2 because sheet1 holds the instructions.
            c = celdas(parte(ruta, QStringLiteral("xl/worksheets/sheet%1.xml").arg(h + 2)), &anchos);
            QCOMPARE(anchos.size(), 1);
            QCOMPARE(std::get<0>(anchos.at(0)), 1);
            // One col element spans column 1 through the last column, all at the same width.
            QCOMPARE(std::get<1>(anchos.at(0)), int(cols.size()));
            QCOMPARE(qRound(std::get<2>(anchos.at(0))), 21);   // 20 plus the padding
            // Only header and example cells exist: with 5 columns the sheet has exactly 10 cells.
            QCOMPARE(c.size(), 2 * cols.size());
            for (int k = 0; k < cols.size(); ++k) {
                // Turns the zero-based index into the column letters used in cell references.
                const QString columna = xlsx::nombreColumna(k);
                const CeldaXml cab = c.value(columna + QLatin1Char('1'));
                QCOMPARE(cab.tipo, QStringLiteral("s"));
                const Estilo e = st.value(cab.estilo);
                QVERIFY(e.negrita);
                // Required columns get the orange header fill FFFFE0B2, the rest FFE8EAF6.
                QCOMPARE(e.relleno, cols.at(k).obligatoria ? QStringLiteral("FFFFE0B2") : QStringLiteral("FFE8EAF6"));
                const CeldaXml ej = c.value(columna + QLatin1Char('2'));
                // A numeric example has no t attribute, giving an empty string; a text example is
                // a shared string.
                QCOMPARE(ej.tipo, cols.at(k).ejemplo.typeId() == QMetaType::Double ? QString() : QStringLiteral("s"));
                const Estilo ee = st.value(ej.estilo);
                // Example cells are italic, not bold, grey and unfilled, for every column.
                QVERIFY(ee.cursiva);
                QVERIFY(!ee.negrita);
                QCOMPARE(ee.colorFuente, QStringLiteral("FF9E9E9E"));
                QVERIFY(ee.relleno.isEmpty());
            }
        }
        // Checks the column definitions themselves, so the orange fill asserted above lands
        // exactly on the first two Productos columns.
        if (labels.contains(QStringLiteral("Productos"))) {
            // Orange only on nombre and precio_venta.
            const QList<PlantillaImportacion::Columna> &p = PlantillaImportacion::columnas(QStringLiteral("Productos"));
            QVERIFY(p.at(0).obligatoria && p.at(1).obligatoria);
            for (int k = 2; k < p.size(); ++k)
                QVERIFY(!p.at(k).obligatoria);
        }
    }

    void generarGuardaYAbre()
    {
        QTemporaryDir descargas;
        // Points the download-folder preference at a temporary directory so the generated file
        // lands somewhere this test owns.
        QSettings().setValue(PreferenciasNotifier::kCarpetaDescargas, descargas.path());
        abridor_.abiertas.clear();
        const QString ruta = esperar(PlantillaImportacion::generar({QStringLiteral("Clientes")}));
        // Saved directly in the configured folder, not in a subfolder.
        QCOMPARE(QFileInfo(ruta).absolutePath(), QFileInfo(descargas.path()).absoluteFilePath());
        // The name is the fixed prefix, then 8 digits, an underscore and 6 digits; the full path
        // is printed if it fails.
        QVERIFY2(QRegularExpression(QStringLiteral("^plantilla_importacion_orvane_\\d{8}_\\d{6}\\.xlsx$"))
                     .match(QFileInfo(ruta).fileName()).hasMatch(),
                 qPrintable(ruta));
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(xlsx::Libro::abrir(f.readAll()).hojas(), (QStringList{QStringLiteral("Instrucciones"), QStringLiteral("Clientes")}));
        // Exactly one open, of the saved file's local URL, caught by abridor_.
        QCOMPARE(abridor_.abiertas, QList<QUrl>{QUrl::fromLocalFile(ruta)});
        // Drops the preference so the temporary folder, gone after this test, is not left stored.
        QSettings().remove(PreferenciasNotifier::kCarpetaDescargas);
    }
};

QTEST_MAIN(TstPlantillaImportacion)
#include "tst_plantilla_importacion.moc"
