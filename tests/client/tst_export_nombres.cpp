// Exported file names and saving: the moment in the name, the safe bases of reports, payslips
// and quotations, the folder chosen, replacing, opening, and failures reported.
#include "apoyo_cliente.h"

#include "providers/preferencias_provider.h"
#include "utils/export/error_exportacion.h"
#include "utils/export/guardar_archivo.h"
#include "utils/export/guardar_archivo_io.h"

#include <QDesktopServices>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Receives the opening requests instead of the desktop.
class Abridor : public QObject {
    Q_OBJECT
public:
    // Every URL handed to the file handler, in call order; init empties it, so each test counts
    // only its own openings.
    QList<QUrl> abiertos;
public slots:
    // This slot is registered in initTestCase as the handler for file URLs, so an opening request
    // lands here instead of starting an application. Its name is passed as a string there, so a
    // rename must change both places.
    void abrir(const QUrl &url) { abiertos.append(url); }
};

// The tests run against a throwaway home: initTestCase points the documents folder into inicio_,
// and init clears the settings and the recorded openings, so a chosen folder or an opening count
// never carries over between tests.
class TstExportNombres : public QObject {
    Q_OBJECT

    QTemporaryDir inicio_;
    Abridor abridor_;

    // This is the path that the XDG file written in initTestCase names as documents; nothing here
    // creates the folder.
    QString documentos() const { return inicio_.filePath(QStringLiteral("Documentos")); }

    // Returns an empty array when the file cannot be opened, so a missing file never equals any
    // expected non-empty content.
    QByteArray leer(const QString &ruta)
    {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        prepararEntornoCliente(QStringLiteral("export-nombres"));
        // The platform's documents folder comes from the XDG user folders of a throwaway home.
        const QString config = inicio_.filePath(QStringLiteral("config"));
        QDir().mkpath(config);
        QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write(QStringLiteral("XDG_DOCUMENTS_DIR=\"%1\"\n").arg(documentos()).toUtf8());
        dirs.close();
        // XDG_CONFIG_HOME must be set before the documents location is looked up; the next check
        // confirms that Qt read the throwaway file and not the real user's folders.
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        // A failure here skips every test, so the fallback tests can never write into a real
        // documents folder.
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), documentos());
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &abridor_, "abrir");
    }

    // Removes the handler so it no longer points at abridor_ once the test object goes away.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    void init()
    {
        // Clearing wipes kCarpetaDescargas, so each test starts with no chosen folder unless it
        // sets one.
        QSettings().clear();
        abridor_.abiertos.clear();
    }

    void nombreArchivoUnico_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QDateTime>("momento");
        QTest::addColumn<QString>("nombre");
        // The name is the base, an underscore, yyyyMMdd, an underscore, the 24-hour HHmmss, then a
        // dot and the extension. For example, 14:05:09 on 3 March 2025 gives
        // informe_20250303_140509.pdf.
        QTest::newRow("afternoon") << "informe" << "pdf" << QDateTime(QDate(2025, 3, 3), QTime(14, 5, 9)) << "informe_20250303_140509.pdf";
        QTest::newRow("midnight is 00") << "ventas" << "xlsx" << QDateTime(QDate(2025, 12, 31), QTime(0, 0, 0))
                                        << "ventas_20251231_000000.xlsx";
        QTest::newRow("last second of the day") << "r" << "html" << QDateTime(QDate(2024, 1, 9), QTime(23, 59, 59))
                                                << "r_20240109_235959.html";
        // Accents, spaces and case pass through unchanged here; cleaning the base is the job of
        // the functions tested in bases.
        QTest::newRow("base used unchanged") << "Cotización Ñ" << "pdf" << QDateTime(QDate(2025, 3, 3), QTime(8, 1, 2))
                                             << "Cotización Ñ_20250303_080102.pdf";
        // An empty base still gets its separator, so the name starts with an underscore.
        QTest::newRow("empty base") << "" << "pdf" << QDateTime(QDate(2025, 3, 3), QTime(8, 1, 2)) << "_20250303_080102.pdf";
    }

    void nombreArchivoUnico()
    {
        QFETCH(QString, base);
        QFETCH(QString, extension);
        QFETCH(QDateTime, momento);
        QFETCH(QString, nombre);
        QCOMPARE(guardar_archivo::nombreArchivoUnico(base, extension, momento), nombre);
    }

    void mismoSegundoMismoNombre()
    {
        // 100 ms plus 800 ms stays inside second 09, so both calls give the same name.
        // Milliseconds are dropped, which is why saving must handle names that are already taken.
        const QDateTime t(QDate(2025, 3, 3), QTime(14, 5, 9, 100));
        QCOMPARE(guardar_archivo::nombreArchivoUnico(QStringLiteral("a"), QStringLiteral("pdf"), t),
                 guardar_archivo::nombreArchivoUnico(QStringLiteral("a"), QStringLiteral("pdf"), t.addMSecs(800)));
        // The current time by default.
        const QString ahora = guardar_archivo::nombreArchivoUnico(QStringLiteral("a"), QStringLiteral("pdf"));
        // Without a moment the current time is used, so only the shape of the name is checked.
        QVERIFY(QRegularExpression(QStringLiteral("^a_\\d{8}_\\d{6}\\.pdf$")).match(ahora).hasMatch());
    }

    void bases_data()
    {
        QTest::addColumn<int>("regla");   // 0: lower-case base, 1: letters and digits
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("base");
        // Rule 0 lower-cases the text and turns each run of characters other than ASCII letters
        // and digits into one underscore, dropping any run at either end. Here "ó" becomes "_",
        // and each single space becomes "_".
        QTest::newRow("report with accent") << 0 << "Valorización de inventario" << "valorizaci_n_de_inventario";
        QTest::newRow("report plain") << 0 << "Cuentas por cobrar" << "cuentas_por_cobrar";
        QTest::newRow("report only symbols") << 0 << "¿¡ — !?" << "";
        // The leading "  (" is trimmed, ") " collapses to one underscore, and the trailing spaces
        // vanish.
        QTest::newRow("report ends trimmed once") << 0 << "  (Ventas) del día  " << "ventas_del_d_a";
        QTest::newRow("report digits kept") << 0 << "Top 10 productos 2025" << "top_10_productos_2025";
        QTest::newRow("payslip") << 0 << "comprobante_nomina_María Peña_2025_3" << "comprobante_nomina_mar_a_pe_a_2025_3";
        // The double underscore left by the empty name collapses into one.
        QTest::newRow("payslip without name") << 0 << "comprobante_nomina__2025_12" << "comprobante_nomina_2025_12";
        // Rule 1 keeps the case and also collapses runs into one underscore, but keeps a run at
        // either end, as the next rows show.
        QTest::newRow("quotation code") << 1 << "COT-0001/B" << "COT_0001_B";
        QTest::newRow("quotation id") << 1 << "57" << "57";
        QTest::newRow("quotation ends kept") << 1 << "#COT 12#" << "_COT_12_";
        // Traced: "ñ" becomes "_", "o" is kept, and the run "-ñ" becomes one "_", giving A_o_.
        QTest::newRow("quotation accented letters") << 1 << "Año-ñ" << "A_o_";
    }

    void bases()
    {
        QFETCH(int, regla);
        QFETCH(QString, texto);
        QFETCH(QString, base);
        QCOMPARE(regla == 0 ? guardar_archivo::baseMinusculas(texto) : guardar_archivo::baseAlfanumerica(texto), base);
    }

    void guardaEnLaCarpetaElegida()
    {
        QTemporaryDir elegida;
        QSettings().setValue(PreferenciasNotifier::kCarpetaDescargas, elegida.path());
        // esperar waits for the save and yields the full path that was written.
        const QString ruta = esperar(guardar_archivo_io::guardarYAbrir(QStringLiteral("informe_20250303_140509.pdf"), "%PDF-1.4 uno"));
        QCOMPARE(ruta, elegida.path() + QStringLiteral("/informe_20250303_140509.pdf"));
        QCOMPARE(leer(ruta), QByteArray("%PDF-1.4 uno"));
        // Exactly one opening, for the saved file, reaches Abridor through the file handler.
        QCOMPARE(abridor_.abiertos, QList<QUrl>{QUrl::fromLocalFile(ruta)});
        // The same name again (two exports within one second) gets a suffix; nothing is replaced.
        const QString segunda = esperar(guardar_archivo_io::guardarYAbrir(QStringLiteral("informe_20250303_140509.pdf"), "dos"));
        QCOMPARE(segunda, elegida.path() + QStringLiteral("/informe_20250303_140509_2.pdf"));
        QCOMPARE(leer(ruta), QByteArray("%PDF-1.4 uno"));
        QCOMPARE(leer(segunda), QByteArray("dos"));
        // Two files prove the second save did not overwrite the first.
        QCOMPARE(QDir(elegida.path()).entryList(QDir::Files).size(), 2);
        QCOMPARE(abridor_.abiertos.size(), 2);
    }

    // The first free name: the name itself, then "_2", "_3"... before the extension.
    void nombreLibre_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QStringList>("existentes");
        QTest::addColumn<QString>("elegido");
        QTest::newRow("free") << "a.pdf" << QStringList{} << "a.pdf";
        QTest::newRow("taken once") << "a.pdf" << QStringList{"a.pdf"} << "a_2.pdf";
        QTest::newRow("taken twice") << "a.pdf" << QStringList{"a.pdf", "a_2.pdf"} << "a_3.pdf";
        // The search counts up from _2 and takes the first number not on disk, so an existing a_3
        // does not push the choice past a_2.
        QTest::newRow("a gap is used") << "a.pdf" << QStringList{"a.pdf", "a_3.pdf"} << "a_2.pdf";
        QTest::newRow("no extension") << "nota" << QStringList{"nota"} << "nota_2";
        // Only the last dot starts the extension, so the suffix goes between 2025 and .xlsx.
        QTest::newRow("two dots") << "ventas.2025.xlsx" << QStringList{"ventas.2025.xlsx"} << "ventas.2025_2.xlsx";
    }
    void nombreLibre()
    {
        QFETCH(QString, nombre);
        QFETCH(QStringList, existentes);
        QFETCH(QString, elegido);
        QTemporaryDir d;
        for (const QString &e : existentes) {
            QFile f(d.path() + QLatin1Char('/') + e);
            // Opening for writing creates an empty file, which is enough to make the name taken.
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QString ruta = guardar_archivo_io::reservarNombre(d.path(), nombre);
        QCOMPARE(ruta, d.path() + QLatin1Char('/') + elegido);
        QVERIFY(QFileInfo::exists(ruta));   // reserved: the next export cannot take it
        // /proc refuses new files, so the reservation yields an empty string instead of a path.
        QCOMPARE(guardar_archivo_io::reservarNombre(QStringLiteral("/proc"), nombre), QString());
    }

    void sinPreferenciaOCarpetaBorradaVaADocumentos_data()
    {
        QTest::addColumn<bool>("conPreferencia");
        QTest::newRow("nothing set") << false;
        QTest::newRow("folder deleted after it was chosen") << true;
    }

    void sinPreferenciaOCarpetaBorradaVaADocumentos()
    {
        QFETCH(bool, conPreferencia);
        if (conPreferencia) {
            QString borrada;
            {
                QTemporaryDir t;
                // The QTemporaryDir removes its folder when the inner scope ends, leaving a path
                // that existed but no longer does.
                borrada = t.path();
            }
            QVERIFY(!QFileInfo::exists(borrada));
            QSettings().setValue(PreferenciasNotifier::kCarpetaDescargas, borrada);
        }
        // The documents folder persists across rows, so an a.xlsx left by the previous row would
        // push this save to a_2.xlsx.
        QFile::remove(documentos() + QStringLiteral("/a.xlsx"));
        const QString ruta = esperar(guardar_archivo_io::guardarYAbrir(QStringLiteral("a.xlsx"), "xlsx"));
        QCOMPARE(ruta, documentos() + QStringLiteral("/a.xlsx"));
        QCOMPARE(leer(ruta), QByteArray("xlsx"));
        QCOMPARE(abridor_.abiertos.size(), 1);
    }

    void laPreferenciaSeLeeEnCadaLlamada()
    {
        QTemporaryDir a, b;
        QSettings().setValue(PreferenciasNotifier::kCarpetaDescargas, a.path());
        // The saved file follows the folder set just before each call, so the preference is not
        // cached after first use.
        QCOMPARE(QFileInfo(esperar(guardar_archivo_io::guardarYAbrir(QStringLiteral("x.pdf"), "1"))).path(), a.path());
        QSettings().setValue(PreferenciasNotifier::kCarpetaDescargas, b.path());
        QCOMPARE(QFileInfo(esperar(guardar_archivo_io::guardarYAbrir(QStringLiteral("x.pdf"), "2"))).path(), b.path());
    }

    void fallaAlEscribirLlegaAlLlamador()
    {
        // A name that cannot be created (its folder does not exist): the failure reaches the
        // caller with a text, and nothing is opened.
        QTemporaryDir elegida;
        QSettings().setValue(PreferenciasNotifier::kCarpetaDescargas, elegida.path());
        QString texto;
        try {
            // The failure arrives as an ErrorExportacion thrown out of esperar. If nothing is
            // thrown, texto stays empty and the next check fails.
            esperar(guardar_archivo_io::guardarYAbrir(QStringLiteral("no/existe/a.pdf"), "x"));
        } catch (const ErrorExportacion &e) {
            texto = e.texto();
        }
        QVERIFY(!texto.isEmpty());
        QVERIFY(abridor_.abiertos.isEmpty());
        // A folder that refuses new files: the same, and no file is left behind.
        QSettings().setValue(PreferenciasNotifier::kCarpetaDescargas, QStringLiteral("/proc"));
        texto.clear();
        try {
            esperar(guardar_archivo_io::guardarYAbrir(QStringLiteral("b.pdf"), "x"));
        } catch (const ErrorExportacion &e) {
            texto = e.texto();
        }
        // The message names the folder that refused the file.
        QCOMPARE(texto, QStringLiteral("no se pudo crear el archivo en /proc"));
        QVERIFY(abridor_.abiertos.isEmpty());
    }
};

// QTEST_MAIN builds the application object that QSettings and QDesktopServices need, then runs the
// private slots in declaration order.
QTEST_MAIN(TstExportNombres)
#include "tst_export_nombres.moc"
