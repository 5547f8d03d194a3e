// The workbook reader on its own: real workbooks, hand-made parts, hostile containers and the
// limits that keep a reading bounded; the rules that read a cell's text for the import.
#include "libro_prueba.h"
#include "modulos/importacion.h"
#include "xlsx/lector_xlsx.h"

#include <QtTest>

using namespace libro_prueba;
using xlsx::ErrorXlsx;

Q_DECLARE_METATYPE(ErrorXlsx::Tipo)
Q_DECLARE_METATYPE(xlsx::Limites)

namespace {
QByteArray hojaXml(const QByteArray &filas, const QByteArray &despues = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" + filas + "</sheetData>" + despues + "</worksheet>";
}

// The error the reading of every sheet raises, or nothing.
std::optional<ErrorXlsx::Tipo> errorAlLeer(const QByteArray &bytes, const xlsx::Limites &l = {}, qint64 *leidos = nullptr)
{
    try {
        const xlsx::Libro libro = xlsx::Libro::abrir(bytes, l);
        for (const QString &h : libro.hojas())
            libro.recorrerHoja(h, [](const xlsx::Fila &) { return true; });
        if (leidos)
            *leidos = libro.bytesLeidos();
    } catch (const ErrorXlsx &e) {
        return e.tipo();
    }
    return std::nullopt;
}

}

class TstLectorXlsx : public QObject {
    Q_OBJECT
private slots:
    void leeUnLibroDeExcel();
    void textosEnLineaIgualQueCompartidos();
    void celdasEscritasAMano();
    void rechazaLoQueNoEsUnLibro_data();
    void rechazaLoQueNoEsUnLibro();
    void limites_data();
    void limites();
    void unMillonDeFilasSeCortaPronto();
    void bombaDeCerosSeDetiene();
    void numeroEsCo_data();
    void numeroEsCo();
    void siNo_data();
    void siNo();
    void fechaDeSerie_data();
    void fechaDeSerie();
};

void TstLectorXlsx::leeUnLibroDeExcel()
{
    const QByteArray bytes = libroXlsx({{QStringLiteral("Instrucciones"), {{QStringLiteral("Título")}}},
                                   {QStringLiteral("Clientes"),
                                    {{QStringLiteral("nombre"), QStringLiteral("cupo"), QStringLiteral("activo"), QStringLiteral("doble"),
                                      QStringLiteral("fecha")},
                                     {QStringLiteral("Ana Ñáñez"), 1500000.5, true, QVariant::fromValue(Formula{QStringLiteral("=B2*2"), 3000001}),
                                      QVariant::fromValue(Fecha{45366})},
                                     {},
                                     {QVariant(), QVariant(), false}},
                                    {QStringLiteral("A5:B5")}}});
    const xlsx::Libro libro = xlsx::Libro::abrir(bytes);
    QCOMPARE(libro.hojas(), (QStringList{QStringLiteral("Instrucciones"), QStringLiteral("Clientes")}));
    QCOMPARE(libro.buscarHoja(QStringLiteral(" clientes ")), std::optional<QString>(QStringLiteral("Clientes")));
    QVERIFY(!libro.buscarHoja(QStringLiteral("Proveedores")));
    xlsx::InfoHoja info;
    const QList<xlsx::Fila> filas = libro.leerHoja(QStringLiteral("Clientes"), &info);
    QCOMPARE(filas.size(), 3);   // the empty row 3 is not delivered
    QCOMPARE(filas.at(0).celda(0).texto, QStringLiteral("nombre"));
    const xlsx::Fila &f = filas.at(1);
    QCOMPARE(f.numero, 2);
    QCOMPARE(f.celda(0).tipo, xlsx::TipoCelda::Texto);
    QCOMPARE(f.celda(0).texto, QStringLiteral("Ana Ñáñez"));
    QCOMPARE(f.celda(1).tipo, xlsx::TipoCelda::Numero);
    QCOMPARE(f.celda(1).numero, 1500000.5);
    QVERIFY(!f.celda(1).formatoFecha);
    QCOMPARE(f.celda(2).tipo, xlsx::TipoCelda::Booleano);
    QCOMPARE(f.celda(2).numero, 1.0);
    QVERIFY(f.celda(3).formula);
    QCOMPARE(f.celda(3).numero, 3000001.0);
    QVERIFY(f.celda(4).formatoFecha);
    QCOMPARE(xlsx::fechaDeSerie(f.celda(4).numero, libro.sistema1904()), QDate(2024, 3, 15));
    QCOMPARE(f.celda(9).tipo, xlsx::TipoCelda::Vacia);   // beyond the row
    QCOMPARE(filas.at(2).numero, 4);
    QCOMPARE(filas.at(2).celda(2).numero, 0.0);
    QCOMPARE(info.combinadas.size(), 1);
    QCOMPARE(info.combinadas.at(0).texto(), QStringLiteral("A5:B5"));
    QCOMPARE(info.filasConDatos, 3);
    QVERIFY(!info.limiteFilas);
    QVERIFY(libro.bytesLeidos() > 0);
}

void TstLectorXlsx::textosEnLineaIgualQueCompartidos()
{
    const QList<Hoja> hojas = {{QStringLiteral("Productos"), {{QStringLiteral("nombre"), QStringLiteral("codigo_barras")},
                                                              {QStringLiteral("Café \"Especial\" <500g> & más"), QStringLiteral("7701234567890")}}}};
    for (const bool constante : {false, true}) {
        const QByteArray bytes = libroXlsx(hojas, constante);
        const QList<xlsx::Fila> filas = xlsx::Libro::abrir(bytes).leerHoja(QStringLiteral("Productos"));
        QCOMPARE(filas.size(), 2);
        QCOMPARE(filas.at(1).celda(0).texto, QStringLiteral("Café \"Especial\" <500g> & más"));
        QCOMPARE(filas.at(1).celda(1).texto, QStringLiteral("7701234567890"));
    }
}

void TstLectorXlsx::celdasEscritasAMano()
{
    // Rich text with a phonetic run, a formula without a cached value, an error value, a formula
    // text result, cells and rows without references, a date style and a 1904 workbook.
    const QByteArray compartidas = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                   "<si><r><t>Sur</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">tidora </t></r><rPh><t>X</t></rPh></si>"
                                   "<si><t>solo</t></si></sst>";
    const QByteArray estilos = "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                               "<numFmts><numFmt numFmtId=\"164\" formatCode=\"[$-409]d\\-mmm\\-yy;@\"/>"
                               "<numFmt numFmtId=\"165\" formatCode=\"&quot;Cód &quot;0\"/></numFmts>"
                               "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
    const QByteArray hoja = hojaXml(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c><c r=\"D1\" t=\"inlineStr\"><is><r><t>en</t></r><r><t> línea</t></r></is></c></row>"
        "<row><c r=\"A2\"><f>SUM(B2:C2)</f></c><c r=\"B2\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c><c r=\"C2\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c></row>"
        "<row r=\"7\"><c r=\"A7\" s=\"1\"><v>100</v></c><c r=\"B7\" s=\"2\"><v>5</v></c><c r=\"C7\" s=\"3\"><v>0</v></c><c r=\"D7\" t=\"b\"><v>1</v></c></row>");
    QList<Parte> partes = partesLibro({{QStringLiteral("Hoja"), hoja}}, compartidas, estilos);
    partes[2].datos.replace("<sheets>", "<workbookPr date1904=\"1\"/><sheets>");
    const xlsx::Libro libro = xlsx::Libro::abrir(zip(partes));
    QVERIFY(libro.sistema1904());
    const QList<xlsx::Fila> filas = libro.leerHoja(QStringLiteral("Hoja"));
    QCOMPARE(filas.size(), 3);
    QCOMPARE(filas.at(0).celda(0).texto, QStringLiteral("Surtidora "));
    QCOMPARE(filas.at(0).celda(1).texto, QStringLiteral("solo"));
    QCOMPARE(filas.at(0).celda(3).texto, QStringLiteral("en línea"));
    QCOMPARE(filas.at(1).numero, 2);
    QVERIFY(filas.at(1).celda(0).formulaSinValor);
    QCOMPARE(filas.at(1).celda(0).tipo, xlsx::TipoCelda::Vacia);
    QCOMPARE(filas.at(1).celda(1).tipo, xlsx::TipoCelda::Error);
    QCOMPARE(filas.at(1).celda(1).texto, QStringLiteral("#DIV/0!"));
    QCOMPARE(filas.at(1).celda(2).texto, QStringLiteral("ab"));
    QCOMPARE(filas.at(2).numero, 7);
    QVERIFY(filas.at(2).celda(0).formatoFecha);    // a custom date format
    QVERIFY(!filas.at(2).celda(1).formatoFecha);   // "Cód " in quotes is not a date
    QVERIFY(filas.at(2).celda(2).formatoFecha);    // built-in 14
    QCOMPARE(xlsx::fechaDeSerie(filas.at(2).celda(0).numero, true), QDate(1904, 4, 10));
    QCOMPARE(filas.at(2).celda(3).tipo, xlsx::TipoCelda::Booleano);

    // A relationship that leaves the package names no part: that sheet reads as empty.
    QList<Parte> fuera = partesLibro({{QStringLiteral("Hoja"), hoja}}, compartidas);
    fuera[3].datos.replace("worksheets/sheet1.xml", "../../../etc/passwd");
    QVERIFY(xlsx::Libro::abrir(zip(fuera)).leerHoja(QStringLiteral("Hoja")).isEmpty());
}

void TstLectorXlsx::rechazaLoQueNoEsUnLibro_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<ErrorXlsx::Tipo>("tipo");
    const QByteArray hoja = hojaXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>x</t></is></c></row>");
    QTest::newRow("texto") << QByteArray("nombre;identificacion\nAna;1\n") << ErrorXlsx::Tipo::NoEsZip;
    QTest::newRow("vacío") << QByteArray() << ErrorXlsx::Tipo::NoEsZip;
    QTest::newRow("xls antiguo") << QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(4000, '\0') << ErrorXlsx::Tipo::NoEsZip;
    QTest::newRow("zip cortado") << xlsxDesdeXml({{QStringLiteral("Hoja"), hoja}}).left(300) << ErrorXlsx::Tipo::NoEsZip;
    QTest::newRow("zip de otra cosa") << zip({{QStringLiteral("foto.txt"), "hola"}, {QStringLiteral("doc/readme.md"), "# x"}})
                                      << ErrorXlsx::Tipo::NoEsLibro;
    QTest::newRow("documento de Word") << zip({{QStringLiteral("_rels/.rels"),
                                                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                                "<Relationship Id=\"r\" Type=\"http://x/officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
                                               {QStringLiteral("word/document.xml"), "<document/>"}})
                                       << ErrorXlsx::Tipo::NoEsLibro;
    QList<Parte> sinHoja = partesLibro({{QStringLiteral("Hoja"), hoja}});
    sinHoja.removeLast();
    QTest::newRow("hoja que falta") << zip(sinHoja) << ErrorXlsx::Tipo::NoEsLibro;
    QTest::newRow("DTD en la hoja") << xlsxDesdeXml({{QStringLiteral("Hoja"),
                                                      "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
                                                      "<worksheet><sheetData><row r=\"1\"><c t=\"inlineStr\"><is><t>&b;</t></is></c></row></sheetData></worksheet>"}})
                                    << ErrorXlsx::Tipo::XmlNoAdmitido;
    QTest::newRow("entidad externa en textos") << xlsxDesdeXml({{QStringLiteral("Hoja"), hoja}},
                                                               "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                                               "<sst><si><t>&x;</t></si></sst>")
                                               << ErrorXlsx::Tipo::XmlNoAdmitido;
    QTest::newRow("XML roto") << xlsxDesdeXml({{QStringLiteral("Hoja"), "<worksheet><sheetData><row r=\"1\"><c>"}}) << ErrorXlsx::Tipo::Danado;
    QTest::newRow("texto compartido inexistente") << xlsxDesdeXml({{QStringLiteral("Hoja"), hojaXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>")}})
                                                  << ErrorXlsx::Tipo::Danado;
    QTest::newRow("fila fuera de Excel") << xlsxDesdeXml({{QStringLiteral("Hoja"), hojaXml("<row r=\"2000000\"><c><v>1</v></c></row>")}})
                                         << ErrorXlsx::Tipo::Danado;
    QList<Parte> profundo = partesLibro({{QStringLiteral("Hoja"), QByteArray()}});
    profundo.last().generador = repetida("<worksheet><sheetData>", QByteArray(4096, ' ').replace(0, 3, "<a>"), 100000, "");
    QTest::newRow("anidamiento profundo") << zip(profundo) << ErrorXlsx::Tipo::Danado;
    QTest::newRow("número ilegible") << xlsxDesdeXml({{QStringLiteral("Hoja"), hojaXml("<row r=\"1\"><c r=\"A1\"><v>1e999</v></c></row>")}})
                                     << ErrorXlsx::Tipo::Danado;
}

void TstLectorXlsx::rechazaLoQueNoEsUnLibro()
{
    QFETCH(QByteArray, bytes);
    QFETCH(ErrorXlsx::Tipo, tipo);
    QCOMPARE(errorAlLeer(bytes), std::optional<ErrorXlsx::Tipo>(tipo));
}

void TstLectorXlsx::limites_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<xlsx::Limites>("limites");
    QTest::addColumn<bool>("rechazado");
    QByteArray filas;
    for (int i = 1; i <= 50; ++i)
        filas += "<row r=\"" + QByteArray::number(i) + "\"><c r=\"A" + QByteArray::number(i) + "\" t=\"inlineStr\"><is><t>fila "
                 + QByteArray::number(i) + "</t></is></c><c r=\"CV" + QByteArray::number(i) + "\"><v>1</v></c></row>";
    const QByteArray libro = xlsxDesdeXml({{QStringLiteral("Hoja"), hojaXml(filas)}},
                                          "<sst><si><t>uno</t></si><si><t>dos</t></si><si><t>tres</t></si></sst>");
    const xlsx::Limites normales;
    xlsx::Limites l = normales;
    QTest::newRow("sin límite alcanzado") << libro << l << false;
    l = normales;
    l.maxBytesEntrada = 2000;
    QTest::newRow("bytes de una parte") << libro << l << true;
    l = normales;
    l.maxBytesTotal = 3000;
    QTest::newRow("bytes del archivo") << libro << l << true;
    l = normales;
    l.maxCadenasCompartidas = 2;
    QTest::newRow("textos compartidos") << libro << l << true;
    l = normales;
    l.maxCaracteresCompartidos = 8;
    QTest::newRow("caracteres compartidos") << libro << l << true;
    l = normales;
    l.maxLargoCelda = 5;
    QTest::newRow("largo de una celda") << libro << l << true;
    l = normales;
    l.maxEntradas = 3;
    QTest::newRow("partes del zip") << libro << l << true;
    l = normales;
    l.umbralRazon = 100;
    l.maxRazon = 2;
    QTest::newRow("razón de compresión") << libro << l << true;
}

void TstLectorXlsx::limites()
{
    QFETCH(QByteArray, bytes);
    QFETCH(xlsx::Limites, limites);
    QFETCH(bool, rechazado);
    const auto e = errorAlLeer(bytes, limites);
    QCOMPARE(e.has_value(), rechazado);
    if (rechazado)
        QCOMPARE(*e, ErrorXlsx::Tipo::Limite);
    if (!rechazado) {
        // Cells beyond the kept columns are skipped, rows are cut at the row limit.
        xlsx::Limites l = limites;
        l.maxFilas = 20;
        l.maxColumnas = 10;
        xlsx::InfoHoja info;
        const QList<xlsx::Fila> filas = xlsx::Libro::abrir(bytes, l).leerHoja(QStringLiteral("Hoja"), &info);
        QCOMPARE(filas.size(), 20);
        QVERIFY(info.limiteFilas);
        QCOMPARE(filas.at(19).celdas.size(), 1);
    }
}

void TstLectorXlsx::unMillonDeFilasSeCortaPronto()
{
    QList<Parte> partes = partesLibro({{QStringLiteral("Productos"), QByteArray()}});
    partes.last().generador = hojaLarga("<c r=\"A1\" t=\"inlineStr\"><is><t>nombre</t></is></c>", 1000000);
    const QByteArray libro = zip(partes);
    QVERIFY(libro.size() < 10 * 1024 * 1024);
    const xlsx::Libro l = xlsx::Libro::abrir(libro);
    int vistas = 0;
    const xlsx::InfoHoja info = l.recorrerHoja(QStringLiteral("Productos"), [&](const xlsx::Fila &) {
        ++vistas;
        return true;
    });
    QVERIFY(info.limiteFilas);
    QCOMPARE(vistas, xlsx::Limites{}.maxFilas);
    // The reading stopped at the limit: a tenth of the 100 MB of the whole sheet.
    QVERIFY2(l.bytesLeidos() < 12 * 1024 * 1024, qPrintable(QString::number(l.bytesLeidos())));
}

void TstLectorXlsx::bombaDeCerosSeDetiene()
{
    // A few hundred KB that expand to 400 MB of blanks inside the sheet.
    QList<Parte> partes = partesLibro({{QStringLiteral("Clientes"), QByteArray()}});
    partes.last().generador = repetida("<worksheet><sheetData>", QByteArray(65536, ' '), 6400, "</sheetData></worksheet>");
    const QByteArray bomba = zip(partes);
    QVERIFY(bomba.size() < 2 * 1024 * 1024);
    qint64 leidos = 0;
    QCOMPARE(errorAlLeer(bomba, {}, &leidos), std::optional<ErrorXlsx::Tipo>(ErrorXlsx::Tipo::Limite));
    // Without the ratio check the byte caps still stop it.
    xlsx::Limites sinRazon;
    sinRazon.maxRazon = 1000000;
    QCOMPARE(errorAlLeer(bomba, sinRazon), std::optional<ErrorXlsx::Tipo>(ErrorXlsx::Tipo::Limite));
}

void TstLectorXlsx::numeroEsCo_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<double>("valor");
    QTest::addColumn<bool>("valido");
    QTest::newRow("entero") << QStringLiteral("3500") << 3500.0 << true;
    QTest::newRow("miles") << QStringLiteral("3.500") << 3500.0 << true;
    QTest::newRow("millones y decimales") << QStringLiteral("1.234.567,89") << 1234567.89 << true;
    QTest::newRow("signo de pesos") << QStringLiteral("$ 2.500") << 2500.0 << true;
    QTest::newRow("espacio duro") << QStringLiteral("$\u00a012.000,5") << 12000.5 << true;
    QTest::newRow("coma decimal") << QStringLiteral("3,5") << 3.5 << true;
    QTest::newRow("punto que no agrupa") << QStringLiteral("3.5") << 3.5 << true;
    QTest::newRow("fracción") << QStringLiteral("0.19") << 0.19 << true;
    QTest::newRow("cero punto quinientos") << QStringLiteral("0.500") << 0.5 << true;
    QTest::newRow("negativo") << QStringLiteral("-1.000") << -1000.0 << true;
    QTest::newRow("COP") << QStringLiteral("COP 45.000") << 45000.0 << true;
    QTest::newRow("dos comas") << QStringLiteral("1,2,3") << 0.0 << false;
    QTest::newRow("grupos rotos") << QStringLiteral("1.23.456") << 0.0 << false;
    QTest::newRow("miles con coma inglesa") << QStringLiteral("1,234.50") << 0.0 << false;
    QTest::newRow("letras") << QStringLiteral("tres mil") << 0.0 << false;
    QTest::newRow("exponente") << QStringLiteral("1e5") << 0.0 << false;
    QTest::newRow("vacío") << QStringLiteral("  ") << 0.0 << false;
    QTest::newRow("enorme") << QStringLiteral("12345678901234567890") << 0.0 << false;
}

void TstLectorXlsx::numeroEsCo()
{
    QFETCH(QString, texto);
    QFETCH(double, valor);
    QFETCH(bool, valido);
    const auto v = importacion::numeroEsCo(texto);
    QCOMPARE(v.has_value(), valido);
    if (valido)
        QCOMPARE(*v, valor);
}

void TstLectorXlsx::siNo_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("esperado");   // 1 yes, 0 no, -1 not an answer
    QTest::newRow("SI") << QStringLiteral("SI") << 1;
    QTest::newRow("Sí") << QStringLiteral(" Sí ") << 1;
    QTest::newRow("s") << QStringLiteral("s") << 1;
    QTest::newRow("VERDADERO") << QStringLiteral("VERDADERO") << 1;
    QTest::newRow("NO") << QStringLiteral("NO") << 0;
    QTest::newRow("n") << QStringLiteral("n") << 0;
    QTest::newRow("0") << QStringLiteral("0") << 0;
    QTest::newRow("tal vez") << QStringLiteral("tal vez") << -1;
    QTest::newRow("X") << QStringLiteral("X") << -1;
}

void TstLectorXlsx::siNo()
{
    QFETCH(QString, texto);
    QFETCH(int, esperado);
    const auto v = importacion::siNo(texto);
    QCOMPARE(v ? int(*v) : -1, esperado);
}

void TstLectorXlsx::fechaDeSerie_data()
{
    QTest::addColumn<double>("serie");
    QTest::addColumn<bool>("s1904");
    QTest::addColumn<QDate>("fecha");
    QTest::newRow("1 de enero de 1900") << 1.0 << false << QDate(1900, 1, 1);
    QTest::newRow("28 de febrero de 1900") << 59.0 << false << QDate(1900, 2, 28);
    QTest::newRow("1 de marzo de 1900") << 61.0 << false << QDate(1900, 3, 1);
    QTest::newRow("con hora") << 45366.75 << false << QDate(2024, 3, 15);
    QTest::newRow("sistema 1904") << 0.0 << true << QDate(1904, 1, 1);
    QTest::newRow("negativa") << -5.0 << false << QDate();
}

void TstLectorXlsx::fechaDeSerie()
{
    QFETCH(double, serie);
    QFETCH(bool, s1904);
    QFETCH(QDate, fecha);
    QCOMPARE(xlsx::fechaDeSerie(serie, s1904), fecha);
}

QTEST_GUILESS_MAIN(TstLectorXlsx)
#include "tst_lector_xlsx.moc"
