// The report document: decoding and its defaults, value formatting per column type, the period
// text, the derived cash count, summaries, extra table and per-row detail, and copies without columns.
#include "models/reporte_data.h"

#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

namespace {
QJsonObject json(const char *texto) { return QJsonDocument::fromJson(QByteArray(texto)).object(); }
QString s(const char *t) { return QString::fromUtf8(t); }
}

class TstReporteData : public QObject {
    Q_OBJECT
private slots:
    // A document holding only a title decodes with empty columns, rows, totals and meta. Every
    // derived part then comes back absent: period, summaries, extra table, cash count, per-row
    // detail and main table title. Each of them is built from data that is not there.
    void soloTitulo()
    {
        const ReporteData r = ReporteData::fromJson(json("{\"titulo\": \"Ventas\"}"));
        QCOMPARE(r.titulo, s("Ventas"));
        QVERIFY(r.columnas.isEmpty());
        QVERIFY(r.filas.isEmpty());
        QVERIFY(r.totales.isEmpty());
        QVERIFY(r.meta.isEmpty());
        QVERIFY(!r.periodoTexto());
        QVERIFY(r.seccionesResumen().isEmpty());
        QVERIFY(!r.tablaExtra());
        QVERIFY(!r.arqueoCaja());
        QVERIFY(!r.detallePorFila());
        QVERIFY(!r.tituloTablaPrincipal());
    }

    // The "Reporte" default applies only when the title is missing or null. An empty title is kept
    // empty, and a JSON number is turned into its text, so 2025 becomes "2025".
    void titulo_data()
    {
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("ausente") << "{}" << "Reporte";
        QTest::newRow("nulo") << "{\"titulo\": null}" << "Reporte";
        QTest::newRow("vacío se queda vacío") << "{\"titulo\": \"\"}" << "";
        QTest::newRow("número como texto") << "{\"titulo\": 2025}" << "2025";
    }
    void titulo()
    {
        QFETCH(QString, documento);
        QFETCH(QString, titulo);
        QCOMPARE(ReporteData::fromJson(QJsonDocument::fromJson(documento.toUtf8()).object()).titulo, titulo);
    }

    // When absent or null, tipo defaults to "texto" and alinear to "izq", and a null clave gives
    // an empty key. esDerecha and esCentro match only the exact lowercase "der" and "centro". So
    // "DER" is kept as written but counts as neither right nor centre.
    void columnas_data()
    {
        QTest::addColumn<QString>("columna");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("alinear");
        QTest::addColumn<bool>("derecha");
        QTest::addColumn<bool>("centro");
        QTest::newRow("sin tipo ni alinear") << "{\"clave\": \"a\"}" << "a" << "texto" << "izq" << false << false;
        QTest::newRow("moneda a la derecha") << "{\"clave\": \"m\", \"tipo\": \"moneda\", \"alinear\": \"der\"}" << "m" << "moneda" << "der" << true << false;
        QTest::newRow("centro") << "{\"clave\": \"c\", \"alinear\": \"centro\"}" << "c" << "texto" << "centro" << false << true;
        QTest::newRow("mayúsculas no cuentan") << "{\"clave\": \"x\", \"alinear\": \"DER\"}" << "x" << "texto" << "DER" << false << false;
        QTest::newRow("nulos toman su defecto") << "{\"clave\": null, \"tipo\": null, \"alinear\": null}" << "" << "texto" << "izq" << false << false;
    }
    void columnas()
    {
        QFETCH(QString, columna);
        QFETCH(QString, clave);
        QFETCH(QString, tipo);
        QFETCH(QString, alinear);
        QFETCH(bool, derecha);
        QFETCH(bool, centro);
        const ReporteColumna c = ReporteColumna::fromJson(QJsonDocument::fromJson(columna.toUtf8()).object());
        QCOMPARE(c.clave, clave);
        // No row gives an etiqueta, so the label always comes back empty.
        QCOMPARE(c.etiqueta, QString());
        QCOMPARE(c.tipo, tipo);
        QCOMPARE(c.alinear, alinear);
        QCOMPARE(c.esDerecha(), derecha);
        QCOMPARE(c.esCentro(), centro);
    }

    // Each row puts a value of the wrong JSON kind under a known key. Examples are a list for
    // periodo, a map for columnas, a text as a column, a number as a row, a list for totales and a
    // text for meta. Decoding must throw rather than drop or default it.
    void formaErronea_data()
    {
        QTest::addColumn<QString>("documento");
        QTest::newRow("periodo lista") << "{\"periodo\": []}";
        QTest::newRow("columnas mapa") << "{\"columnas\": {}}";
        QTest::newRow("columna texto") << "{\"columnas\": [\"a\"]}";
        QTest::newRow("fila número") << "{\"filas\": [1]}";
        QTest::newRow("totales lista") << "{\"totales\": []}";
        QTest::newRow("meta texto") << "{\"meta\": \"x\"}";
    }
    void formaErronea()
    {
        QFETCH(QString, documento);
        QVERIFY_THROWS_EXCEPTION(ErrorDecodificacionReporte, ReporteData::fromJson(QJsonDocument::fromJson(documento.toUtf8()).object()));
    }

    // Every type turns a null or absent value into "-". moneda rounds to whole units, puts dots
    // between thousands and puts a sign before the "$". So 1234567.6 gives "$ 1.234.568" and -2500
    // gives "-$ 2.500". A numeric text is parsed first (1500.5 gives "$ 1.501"), while other text
    // or a boolean counts as 0 and gives "$ 0".
    void formatear_data()
    {
        QTest::addColumn<QJsonValue>("valor");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("texto");
        for (const char *tipo : {"texto", "moneda", "numero", "porcentaje", "fecha"}) {
            QTest::addRow("nulo %s", tipo) << QJsonValue(QJsonValue::Null) << s(tipo) << "-";
            QTest::addRow("ausente %s", tipo) << QJsonValue(QJsonValue::Undefined) << s(tipo) << "-";
        }
        QTest::newRow("moneda redondea") << QJsonValue(1234567.6) << "moneda" << "$ 1.234.568";
        QTest::newRow("moneda negativa") << QJsonValue(-2500) << "moneda" << "-$ 2.500";
        QTest::newRow("moneda texto numérico") << QJsonValue(s("1500.5")) << "moneda" << "$ 1.501";
        QTest::newRow("moneda texto abc") << QJsonValue(s("abc")) << "moneda" << "$ 0";
        QTest::newRow("moneda booleano") << QJsonValue(true) << "moneda" << "$ 0";
        // numero uses a comma for decimals and dots for thousands, and writes no trailing zeros,
        // so 1234.5 gives "1.234,5" and 3 gives "3".
        QTest::newRow("numero decimal") << QJsonValue(1234.5) << "numero" << "1.234,5";
        QTest::newRow("numero texto") << QJsonValue(s("2500.5")) << "numero" << "2.500,5";
        QTest::newRow("numero entero") << QJsonValue(3) << "numero" << "3";
        // porcentaje is not multiplied by 100: 0.125 stays "0,125%". It keeps at most three
        // decimals, so 1234.56789 rounds to "1.234,568%".
        QTest::newRow("porcentaje 12.5") << QJsonValue(12.5) << "porcentaje" << "12,5%";
        QTest::newRow("porcentaje 19") << QJsonValue(19) << "porcentaje" << "19%";
        QTest::newRow("porcentaje 0.125") << QJsonValue(0.125) << "porcentaje" << "0,125%";
        QTest::newRow("porcentaje tres decimales") << QJsonValue(1234.56789) << "porcentaje" << "1.234,568%";
        // fecha shows an ISO day, or a local date-time without a zone, as dd/MM/yyyy and drops the
        // time. Text it cannot read, like an already formatted day, is shown unchanged, and an
        // empty text gives "-".
        QTest::newRow("fecha iso") << QJsonValue(s("2025-03-07")) << "fecha" << "07/03/2025";
        QTest::newRow("fecha y hora local") << QJsonValue(s("2025-03-07T23:30:00")) << "fecha" << "07/03/2025";
        // An instant with a zone falls on the day it is here, never on UTC's.
        QTest::newRow("fecha con zona: el día local") << QJsonValue(s("2025-03-07T22:30:00-05:00")) << "fecha"
                                                      << QDateTime(QDate(2025, 3, 8), QTime(3, 30), QTimeZone::utc()).toLocalTime().toString(s("dd/MM/yyyy"));
        QTest::newRow("fecha ya formateada") << QJsonValue(s("07/03/2025")) << "fecha" << "07/03/2025";
        QTest::newRow("fecha vacía") << QJsonValue(s("")) << "fecha" << "-";
        // texto and unknown types write the raw JSON value: a boolean as "true", a number with a
        // dot ("12.5", not "12,5"). The type name is case-sensitive, so "MONEDA" is plain text and
        // 1500 stays "1500".
        QTest::newRow("texto booleano") << QJsonValue(true) << "texto" << "true";
        QTest::newRow("texto número") << QJsonValue(12.5) << "texto" << "12.5";
        QTest::newRow("MONEDA en mayúsculas es texto") << QJsonValue(1500) << "MONEDA" << "1500";
        QTest::newRow("tipo desconocido") << QJsonValue(s("x")) << "otro" << "x";
    }
    void formatear()
    {
        QFETCH(QJsonValue, valor);
        QFETCH(QString, tipo);
        QFETCH(QString, texto);
        QCOMPARE(ReporteData::formatear(valor, tipo), texto);
    }

    // valorDetalle tells a missing key from a null. A key absent from the row gives an empty
    // string, while formatear gives "-" for that same absent value. A present null gives "-", and
    // a number follows the column's type, so 2.5 under numero gives "2,5".
    void valorDetalle()
    {
        const ReporteColumna c{s("cant"), s("Cantidad"), s("numero"), s("der")};
        QCOMPARE(ReporteData::valorDetalle(QJsonObject{}, c), QString());
        QCOMPARE(ReporteData::formatear(QJsonObject{}.value(s("cant")), c.tipo), s("-"));
        QCOMPARE(ReporteData::valorDetalle(QJsonObject{{s("cant"), QJsonValue::Null}}, c), s("-"));
        QCOMPARE(ReporteData::valorDetalle(QJsonObject{{s("cant"), 2.5}}, c), s("2,5"));
    }

    // Both ends give "Del X al Y", and one end alone gives just that date. A null end counts as
    // absent, but an empty string counts as present and is formatted as "-". An unreadable end is
    // shown as written. An empty periodo object and a missing one both give no period text.
    void periodo_data()
    {
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("texto");   // "<nada>": no period
        QTest::newRow("ambos") << "{\"periodo\": {\"desde\": \"2025-01-01\", \"hasta\": \"2025-01-31\"}}" << "Del 01/01/2025 al 31/01/2025";
        QTest::newRow("solo hasta") << "{\"periodo\": {\"hasta\": \"2025-01-31\"}}" << "31/01/2025";
        QTest::newRow("solo desde") << "{\"periodo\": {\"desde\": \"2025-01-01\", \"hasta\": null}}" << "01/01/2025";
        QTest::newRow("ilegible tal cual") << "{\"periodo\": {\"desde\": \"ayer\", \"hasta\": \"\"}}" << "Del ayer al -";
        QTest::newRow("periodo vacío") << "{\"periodo\": {}}" << "<nada>";
        QTest::newRow("sin periodo") << "{}" << "<nada>";
    }
    void periodo()
    {
        QFETCH(QString, documento);
        QFETCH(QString, texto);
        const auto p = ReporteData::fromJson(QJsonDocument::fromJson(documento.toUtf8()).object()).periodoTexto();
        // value_or maps "no period" onto the placeholder from the column comment, so absence can
        // sit in a string column.
        QCOMPARE(p.value_or(s("<nada>")), texto);
    }

    // Both row marks are on only for the JSON boolean true. The text "true", the number 1 and a
    // missing key all leave them off.
    void marcasDeFila_data()
    {
        QTest::addColumn<QJsonValue>("valor");
        QTest::addColumn<bool>("activa");
        QTest::newRow("true") << QJsonValue(true) << true;
        QTest::newRow("false") << QJsonValue(false) << false;
        QTest::newRow("texto true") << QJsonValue(s("true")) << false;
        QTest::newRow("uno") << QJsonValue(1) << false;
        QTest::newRow("ausente") << QJsonValue(QJsonValue::Undefined) << false;
    }
    void marcasDeFila()
    {
        QFETCH(QJsonValue, valor);
        QFETCH(bool, activa);
        QJsonObject f;
        // The absent case builds a row with neither key at all, instead of inserting an undefined
        // value.
        if (!valor.isUndefined()) {
            f.insert(s("destacado"), valor);
            f.insert(s("informativo"), valor);
        }
        QCOMPARE(ReporteData::esDestacada(f), activa);
        QCOMPARE(ReporteData::esInformativa(f), activa);
    }

    // The cash count reads meta. Without saldo_contado it is pendiente, "Aun sin arquear", and the
    // counted and difference rows show "-". A diferencia of 0 is ok ("Cuadra"). Positive and
    // negative differences are errors worded "Sobrante" and "Faltante". The text carries the
    // magnitude (-15000 reads "$ 15.000"), while the value row keeps the sign ("-$ 15.000").
    void arqueo_data()
    {
        QTest::addColumn<QString>("meta");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("estadoTexto");
        QTest::addColumn<QString>("contado");
        QTest::addColumn<QString>("diferencia");
        QTest::newRow("pendiente") << "{\"saldo_esperado\": 100000}" << int(EstadoCuadre::pendiente) << "Aun sin arquear" << "-" << "-";
        QTest::newRow("cuadra") << "{\"saldo_esperado\": 100000, \"saldo_contado\": 100000, \"diferencia\": 0}" << int(EstadoCuadre::ok) << "Cuadra"
                                << "$ 100.000" << "$ 0";
        QTest::newRow("sobrante") << "{\"saldo_esperado\": 100000, \"saldo_contado\": 102000, \"diferencia\": 2000}" << int(EstadoCuadre::error)
                                  << "Sobrante de $ 2.000" << "$ 102.000" << "$ 2.000";
        QTest::newRow("faltante") << "{\"saldo_esperado\": 100000, \"saldo_contado\": 85000, \"diferencia\": -15000}" << int(EstadoCuadre::error)
                                  << "Faltante de $ 15.000" << "$ 85.000" << "-$ 15.000";
    }
    void arqueo()
    {
        QFETCH(QString, meta);
        QFETCH(int, estado);
        QFETCH(QString, estadoTexto);
        QFETCH(QString, contado);
        QFETCH(QString, diferencia);
        // arqueoCaja is derived from meta alone, so a default report with only meta set is enough
        // to build it.
        ReporteData r;
        r.meta = QJsonDocument::fromJson(meta.toUtf8()).object();
        const auto a = r.arqueoCaja();
        QVERIFY(a);
        QCOMPARE(a->titulo, s("Arqueo de caja"));
        QCOMPARE(a->columnas.size(), 2);
        // The amount column is typed moneda but aligned left ("izq"), not right.
        QCOMPARE(a->columnas.at(1).tipo, s("moneda"));
        QCOMPARE(a->columnas.at(1).alinear, s("izq"));
        QStringList conceptos, valores;
        QList<bool> destacadas;
        for (const QJsonObject &f : a->filas) {
            conceptos << f.value(s("concepto")).toString();
            valores << ReporteData::formatear(f.value(s("valor")), s("moneda"));
            destacadas << ReporteData::esDestacada(f);
        }
        // The six concepts always come in this order. Base, entradas and salidas are not in any of
        // these meta objects, yet they read "$ 0" rather than "-". The counted and difference rows
        // read "-" while pending. Only the expected balance and the difference are emphasised.
        QCOMPARE(conceptos, (QStringList{s("Base inicial"), s("(+) Entradas"), s("(-) Salidas"), s("Saldo esperado"), s("Saldo contado (cajero)"),
                                         s("Diferencia")}));
        QCOMPARE(valores, (QStringList{s("$ 0"), s("$ 0"), s("$ 0"), s("$ 100.000"), contado, diferencia}));
        QCOMPARE(destacadas, (QList<bool>{false, false, false, true, false, true}));
        QCOMPARE(int(*a->estado), estado);
        QCOMPARE(*a->estadoTexto, estadoTexto);
    }

    // Each case gives at most one section. With a total under abonado it is "Cruce de cartera":
    // monto and saldo missing from totales show "-", no meta diferencia means ok ("Cuadra"), and
    // -1500 means error "Descuadre de $ 1.500". The cartera section wins over neto when both
    // apply. Totals entrada and salida with meta neto give "Neto del periodo", formatted as
    // numero, with no state. A lone monto total gives nothing.
    void secciones_data()
    {
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("titulo");   // "" = none
        QTest::addColumn<QStringList>("valores");
        QTest::addColumn<int>("estado");      // -1 = none
        QTest::addColumn<QString>("estadoTexto");
        QTest::newRow("cartera sin diferencia")
            << "{\"totales\": {\"monto\": 500000, \"abonado\": 200000, \"saldo\": 300000}}" << "Cruce de cartera"
            << QStringList{s("$ 500.000"), s("$ 200.000"), s("$ 300.000")} << int(EstadoCuadre::ok) << "Cuadra";
        QTest::newRow("cartera con diferencia y neto")
            << "{\"totales\": {\"abonado\": 1}, \"meta\": {\"diferencia\": -1500, \"neto\": 3}}" << "Cruce de cartera"
            << QStringList{s("-"), s("$ 1"), s("-")} << int(EstadoCuadre::error) << "Descuadre de $ 1.500";
        QTest::newRow("neto del periodo") << "{\"totales\": {\"entrada\": 12.5, \"salida\": 2}, \"meta\": {\"neto\": 10.5}}" << "Neto del periodo"
                                          << QStringList{s("12,5"), s("2"), s("10,5")} << -1 << "";
        QTest::newRow("ninguna") << "{\"totales\": {\"monto\": 1}}" << "" << QStringList{} << -1 << "";
    }
    void secciones()
    {
        QFETCH(QString, documento);
        QFETCH(QString, titulo);
        QFETCH(QStringList, valores);
        QFETCH(int, estado);
        QFETCH(QString, estadoTexto);
        const QList<SeccionResumen> secs = ReporteData::fromJson(QJsonDocument::fromJson(documento.toUtf8()).object()).seccionesResumen();
        // An empty expected title means the case expects no section, so only the emptiness check
        // applies.
        if (titulo.isEmpty()) {
            QVERIFY(secs.isEmpty());
            return;
        }
        QCOMPARE(secs.size(), 1);
        QCOMPARE(secs.first().titulo, titulo);
        QStringList v;
        for (const LineaResumen &l : secs.first().lineas)
            v << l.valor;
        QCOMPARE(v, valores);
        const LineaResumen &ultima = secs.first().lineas.last();
        // The closing line of a section is both emphasised and set off by a separator, while the
        // first line is neither.
        QVERIFY(ultima.destacado && ultima.separador);
        QVERIFY(!secs.first().lineas.first().destacado && !secs.first().lineas.first().separador);
        QCOMPARE(secs.first().estado ? int(*secs.first().estado) : -1, estado);
        QCOMPARE(secs.first().estadoTexto.value_or(QString()), estadoTexto);
    }

    // All three parts come from meta keys: titulo_tabla_principal, detalle_por_fila and
    // tabla_extra. A detail definition without a title gets an empty one.
    void detalleYExtra()
    {
        ReporteData r = ReporteData::fromJson(json(
            "{\"meta\": {\"titulo_tabla_principal\": \"Por producto\","
            " \"detalle_por_fila\": {\"columnas\": [{\"clave\": \"p\", \"etiqueta\": \"Producto\"}]},"
            " \"tabla_extra\": {\"titulo\": \"Medios\", \"filas\": [{\"a\": 1}, 3]}}}"));
        QCOMPARE(*r.tituloTablaPrincipal(), s("Por producto"));
        QVERIFY(r.detallePorFila());
        QCOMPARE(r.detallePorFila()->titulo, QString());
        QCOMPARE(r.detallePorFila()->columnas.first().etiqueta, s("Producto"));
        const auto extra = r.tablaExtra();
        QVERIFY(extra);
        QCOMPARE(extra->titulo, s("Medios"));
        QVERIFY(extra->columnas.isEmpty());   // still returned
        // Of the two extra-table rows, the bare number 3 is not an object and is dropped, leaving
        // one row.
        QCOMPARE(extra->filas.size(), 1);
        QVERIFY(!extra->estado && !extra->estadoTexto);

        // A detail definition whose column list is empty counts as no detail, even with a title.
        r.meta = json("{\"detalle_por_fila\": {\"titulo\": \"x\", \"columnas\": []}}");
        QVERIFY(!r.detallePorFila());
    }

    // A row has detail when its detalle list is non-empty or its detalle_nota is non-empty. An
    // empty list and an empty note are the same as having neither.
    void filaDetalle_data()
    {
        QTest::addColumn<QString>("fila");
        QTest::addColumn<int>("filas");
        QTest::addColumn<QString>("nota");   // "<nada>": none
        QTest::addColumn<bool>("tiene");
        QTest::newRow("nada") << "{}" << 0 << "<nada>" << false;
        QTest::newRow("lista vacía y nota vacía") << "{\"detalle\": [], \"detalle_nota\": \"\"}" << 0 << "<nada>" << false;
        QTest::newRow("solo nota") << "{\"detalle_nota\": \"Anulada\"}" << 0 << "Anulada" << true;
        QTest::newRow("filas") << "{\"detalle\": [{\"p\": \"A\"}, {\"p\": \"B\"}]}" << 2 << "<nada>" << true;
    }
    void filaDetalle()
    {
        QFETCH(QString, fila);
        QFETCH(int, filas);
        QFETCH(QString, nota);
        QFETCH(bool, tiene);
        const QJsonObject f = QJsonDocument::fromJson(fila.toUtf8()).object();
        QCOMPARE(DetallePorFila::filasDe(f).size(), filas);
        QCOMPARE(DetallePorFila::notaDe(f).value_or(s("<nada>")), nota);
        QCOMPARE(DetallePorFila::tiene(f), tiene);
    }

    // sinColumnas drops the columns whose key is in the set and keeps the rest in their order.
    // Rows, totals, meta, title and period are copied as they are, and the source report is left
    // unchanged. Hiding the same keys again changes nothing, down to the JSON.
    void sinColumnas()
    {
        const ReporteData r = ReporteData::fromJson(json(
            "{\"titulo\": \"Caja\", \"periodo\": {\"desde\": \"2025-01-01\"}, \"columnas\": [{\"clave\": \"concepto\"}, {\"clave\": \"contado\"},"
            " {\"clave\": \"monto\"}, {\"clave\": \"diferencia\"}], \"filas\": [{\"concepto\": \"a\", \"contado\": 5}], \"totales\": {\"monto\": 1},"
            " \"meta\": {\"x\": 1}}"));
        const QSet<QString> ocultas{s("contado"), s("diferencia")};
        const ReporteData sin = r.sinColumnas(ocultas);
        QCOMPARE(sin.columnas.size(), 2);
        QCOMPARE(sin.columnas.at(0).clave, s("concepto"));
        QCOMPARE(sin.columnas.at(1).clave, s("monto"));
        QCOMPARE(sin.filas, r.filas);   // rows keep the hidden values
        QCOMPARE(sin.totales, r.totales);
        QCOMPARE(sin.meta, r.meta);
        QCOMPARE(sin.titulo, r.titulo);
        QCOMPARE(sin.desde, r.desde);
        QCOMPARE(r.columnas.size(), 4);   // the original is untouched

        const ReporteData igual = sin.sinColumnas(ocultas);
        QCOMPARE(igual.columnas, sin.columnas);
        QCOMPARE(igual.toJson(), sin.toJson());
    }

    // A full document comes back exactly. toJson writes the period as a nested object and adds no
    // defaults or page keys the input lacked.
    void idaYVuelta()
    {
        const QJsonObject o = json("{\"titulo\": \"T\", \"subtitulo\": \"S\", \"periodo\": {\"desde\": \"2025-01-01\", \"hasta\": \"2025-01-31\"},"
                                   " \"columnas\": [{\"clave\": \"a\", \"etiqueta\": \"A\", \"tipo\": \"moneda\", \"alinear\": \"der\"}],"
                                   " \"filas\": [{\"a\": 1}], \"totales\": {\"a\": 1}, \"meta\": {\"neto\": 2}}");
        QCOMPARE(ReporteData::fromJson(o).toJson(), o);
    }

    // The page keys of a paged answer: the page, its size and the rows and pages of the whole
    // report; a document without them is whole, and one page of one is no more pages.
    void pagina_data()
    {
        QTest::addColumn<QString>("documento");
        QTest::addColumn<bool>("paginado");
        QTest::addColumn<int>("pagina");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("masPaginas");
        // With no page keys the report is whole: no page data and no further pages. Page 2 of 7
        // has more pages, while page 1 of 1 has none.
        QTest::newRow("entero") << "{\"titulo\": \"T\"}" << false << 0 << qint64(0) << false;
        QTest::newRow("página 2 de 7") << "{\"page\": 2, \"per_page\": 500, \"total\": 3100, \"total_pages\": 7}" << true << 2 << qint64(3100) << true;
        QTest::newRow("una sola página") << "{\"page\": 1, \"per_page\": 500, \"total\": 3, \"total_pages\": 1}" << true << 1 << qint64(3) << false;
    }
    void pagina()
    {
        QFETCH(QString, documento);
        QFETCH(bool, paginado);
        QFETCH(int, pagina);
        QFETCH(qint64, total);
        QFETCH(bool, masPaginas);
        const QJsonObject o = QJsonDocument::fromJson(documento.toUtf8()).object();
        const ReporteData r = ReporteData::fromJson(o);
        QCOMPARE(r.pagina.has_value(), paginado);
        QCOMPARE(r.tieneMasPaginas(), masPaginas);
        if (!paginado)
            return;
        QCOMPARE(r.pagina->pagina, pagina);
        QCOMPARE(r.pagina->total, total);
        // The page data survives a trip through toJson and back.
        QCOMPARE(ReporteData::fromJson(r.toJson()).pagina, r.pagina);
    }
};

// Runs on a core application with no GUI, since nothing here draws.
QTEST_GUILESS_MAIN(TstReporteData)
#include "tst_reporte_data.moc"
