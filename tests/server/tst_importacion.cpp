// The spreadsheet import over real HTTP: validation that stores nothing, confirmation that imports
// everything or nothing, skipped rows, the report of wrong rows and of contact fields that do not
// fit, every hostile file (too big, not a zip, not a workbook, a bomb, entity declarations, a
// million rows, formulas, merged cells, dates, numbers written as text), rights and modes, and the
// round trip of a whole business. Runs on SQLite, and again on PostgreSQL when one is available.
#include "importacion_prueba.h"
#include "libro_prueba.h"
#include "suite_servidor.h"
#include "common/dinero.h"
#include "core/base_datos.h"
#include "modulos/importacion.h"
#include "modulos/proveedores.h"

#include <QDir>
#include <QJsonArray>
#include <QSqlRecord>
#include <QtTest>

using namespace libro_prueba;
using namespace importacion_prueba;

namespace {
// Builds a worksheet part by hand: `filas` goes inside sheetData and `despues` goes after
// sheetData, still inside worksheet. This lets a test write cells that the workbook builder would
// not produce, such as a formula with no cached value or an error cell.
QByteArray hojaXml(const QByteArray &filas, const QByteArray &despues = {})
{
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + filas + "</sheetData>" + despues
           + "</worksheet>";
}

// Makes one inline-string cell at reference `ref`. The text `t` goes into the XML unescaped, so a
// caller must pass text that is already valid element content.
QByteArray celdaTexto(const char *ref, const QByteArray &t)
{
    return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
}

// Row 1 of a hand-written Clientes sheet.
QByteArray cabeceraClientesXml()
{
    // Only columns A and B are present, so a sheet built from this header has no optional customer
    // columns at all.
    return "<row r=\"1\">" + celdaTexto("A1", "nombre") + celdaTexto("B1", "identificacion") + "</row>";
}

// Takes the string under `clave` from each element of the array, in array order. A missing key
// gives an empty string, so the list is as long as the array. Tests compare that list either whole
// (its order matters) or by membership.
QList<QString> textosDe(const QJsonArray &a, const char *clave)
{
    QList<QString> l;
    for (const QJsonValue &v : a)
        l << v.toObject().value(QLatin1String(clave)).toString();
    return l;
}

// Reads resumen.<entidad>.<clave> from an import answer. It falls back to -1 when any level is
// missing, so an absent counter can never pass a comparison with 0 or with a real count.
int contador(const QJsonObject &respuesta, const char *entidad, const char *clave)
{
    return respuesta.value(QStringLiteral("resumen")).toObject().value(QLatin1String(entidad)).toObject().value(QLatin1String(clave)).toInt(-1);
}
}

// Each test registers its own business, so a row count filtered by id_negocio starts at zero. That
// keeps counts from leaking between tests, and between the engine runs started by main.
class PruebaImportacion : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // Incremented on every registration, so two businesses of one run never share a name.
    int contador_ = 0;

    // Names the business "imp<engine>n<counter>". For example, the third business of engine 1 is
    // "imp1n3". The mode defaults to "comercio"; the mode test passes "servicios" to see which
    // sheets a business takes.
    NegocioPrueba negocioNuevo(const QString &modo = QStringLiteral("comercio"))
    {
        // The pre-increment makes the first business of a run number 1.
        return registrarNegocio(*http_, QStringLiteral("imp%1n%2").arg(int(motor_)).arg(++contador_), modo);
    }

    // `tabla` is formatted into the SQL text, while the business id is bound as :n. Every table
    // passed to it has an id_negocio column.
    qint64 filasDe(const QString &tabla, const NegocioPrueba &n)
    {
        // The table name comes from the test's own literals.
        return srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id_negocio = :n").arg(tabla), {{":n", n.idNegocio}}).toLongLong();
    }

    // Nothing of the business was written: no customers, products, suppliers, stock or history.
    void sinNadaEscrito(const NegocioPrueba &n)
    {
        // These are the five tables an import writes to. qPrintable(t) names the table that was
        // not empty when the check fails.
        for (const QString &t : {QStringLiteral("clientes"), QStringLiteral("productos"), QStringLiteral("proveedores"),
                                 QStringLiteral("stock_sedes"), QStringLiteral("kardex")})
            QVERIFY2(filasDe(t, n) == 0, qPrintable(t));
    }

    // A workbook of one Clientes sheet: the header and the rows given.
    static QByteArray clientes(const QList<QVariantList> &filas, const QList<QString> &combinadas = {})
    {
        // Prepends the customer header to the given rows. The optional ranges, written like
        // "C3:C4", become merged cells of that sheet, so data row k sits on sheet row k + 1.
        return libroXlsx({{QStringLiteral("Clientes"), QList<QVariantList>{cabeceraClientes()} + filas, combinadas}});
    }
    static QByteArray productos(const QList<QVariantList> &filas)
    {
        // Same as clientes, for one Productos sheet with no merged cells.
        return libroXlsx({{QStringLiteral("Productos"), QList<QVariantList>{cabeceraProductos()} + filas}});
    }

private slots:
    void initTestCase()
    {
        // The engine number goes into the shared business's name, next to the per-test names built
        // by negocioNuevo.
        iniciar({{QStringLiteral("imp%1a").arg(int(motor_))}});
        // A whole business is imported in one request.
        http_->setPlazoMs(600000);
    }

    // Validation (confirmar false) must report the counts of a whole migration and write nothing.
    // The confirmed import must then store every record with normalised values. A replayed key
    // must give the same answer, and a new key on the same file must skip every row.
    void validaSinGuardarEImportaTodo()
    {
        const NegocioPrueba n = negocioNuevo();
        // libro[1] is the sheet counted as customers: its 3 generated rows plus the row appended
        // below make the 4 checked in the summary.
        QList<Hoja> libro = migracion(3, 3, 2);
        // This row is written the way people type: mixed-case email, department and city in lower
        // case without accents, and credit as "1.500.000" with dot thousands. The checks after the
        // import expect the canonical forms of each.
        libro[1].filas << QVariantList{QStringLiteral("Ana Ñáñez"), 52123456.0, QStringLiteral("Natural"), QStringLiteral("ANA@Example.com"),
                                       QStringLiteral("(604) 444 5566"), QStringLiteral("antioquia"), QStringLiteral("medellin"),
                                       QStringLiteral("Cll 1"), QStringLiteral("1.500.000")};
        const QByteArray archivo = libroXlsx(libro);

        // A validation upload sends no idempotency key, yet it gives the full summary.
        const RespuestaHttp v = subir(*http_, n, archivo, false);
        QCOMPARE(v.status, 200);
        QCOMPARE(v.json.value(QStringLiteral("importado")), QJsonValue(false));
        QCOMPARE(contador(v.json, "clientes", "ok"), 4);
        QCOMPARE(contador(v.json, "productos", "ok"), 3);
        QCOMPARE(contador(v.json, "proveedores", "ok"), 2);
        QCOMPARE(v.json.value(QStringLiteral("errores")).toArray().size(), 0);
        QCOMPARE(v.json.value(QStringLiteral("hojas_ignoradas")).toArray().size(), 0);
        // Validation ran every row check but stored nothing in any of the five tables.
        sinNadaEscrito(n);

        // Confirmation carries a key, and the replay further down reuses that same key.
        const RespuestaHttp c = subir(*http_, n, archivo, true, "importar-1");
        QCOMPARE(c.status, 200);
        QCOMPARE(c.json.value(QStringLiteral("importado")), QJsonValue(true));
        QCOMPARE(contador(c.json, "clientes", "ok"), 4);
        QCOMPARE(filasDe(QStringLiteral("clientes"), n), 4);
        QCOMPARE(filasDe(QStringLiteral("productos"), n), 3);
        QCOMPARE(filasDe(QStringLiteral("proveedores"), n), 2);

        // Records as if typed: codes of the import series, canonical places, the list finds them.
        const QJsonObject ana = http_->get(QStringLiteral("/api/clientes/%1?search=nanez").arg(n.idNegocio), n.access)
                                    .json.value(QStringLiteral("clientes")).toArray().at(0).toObject();
        // The identification was a numeric cell (52123456.0) and comes back as text without a
        // decimal part.
        QCOMPARE(ana.value(QStringLiteral("identificacion")).toString(), QStringLiteral("52123456"));
        QCOMPARE(ana.value(QStringLiteral("tipo_persona")).toString(), QStringLiteral("natural"));
        QCOMPARE(ana.value(QStringLiteral("email")).toString(), QStringLiteral("ana@example.com"));
        QCOMPARE(ana.value(QStringLiteral("departamento")).toString(), QStringLiteral("Antioquia"));
        QCOMPARE(ana.value(QStringLiteral("ciudad")).toString(), QStringLiteral("Medellín"));
        QCOMPARE(ana.value(QStringLiteral("cupo_credito")).toDouble(), 1500000.0);
        // The new customer received the next code of the customer series: three generated
        // customers came before it, so it is CLT-00004.
        QCOMPARE(ana.value(QStringLiteral("codigo_comercial")).toString(), QStringLiteral("CLT-00004"));

        // Sorting by commercial code makes items.at(0) the first imported product, PR-00001.
        const QJsonObject inv = http_->get(QStringLiteral("/api/productos/inventario/%1?sort_by=codigo_comercial").arg(n.idNegocio), n.access).json;
        const QJsonArray items = inv.value(QStringLiteral("items")).toArray();
        QCOMPARE(items.size(), 3);
        const QJsonObject p0 = items.at(0).toObject();
        QCOMPARE(p0.value(QStringLiteral("codigo_comercial")).toString(), QStringLiteral("PR-00001"));
        QCOMPARE(p0.value(QStringLiteral("precio_venta")).toDouble(), 1000.0);
        QCOMPARE(p0.value(QStringLiteral("iva_rate")).toDouble(), 0.19);
        QCOMPARE(p0.value(QStringLiteral("ultimo_costo_neto")).toDouble(), 600.0);
        QCOMPARE(p0.value(QStringLiteral("stock_actual")).toDouble(), 1.0);
        QCOMPARE(p0.value(QStringLiteral("unidades_por_empaque")).toInt(), 12);
        QCOMPARE(p0.value(QStringLiteral("permite_menudeo")), QJsonValue(true));
        QCOMPARE(items.at(1).toObject().value(QStringLiteral("iva_rate")).toDouble(), 0.05);
        // Opening stock on the main branch with its history entry.
        const qint64 principal = srv_->db().valor(QStringLiteral("SELECT id_sede FROM sedes WHERE id_negocio = :n AND es_principal = 1"),
                                                  {{":n", n.idNegocio}}).toLongLong();
        // Opening stock must leave exactly one history entry per product, on the main branch. The
        // entry's cost is an integer one hundred times the API figure: 600.0 becomes 60000.
        const auto k = srv_->db().fila(QStringLiteral("SELECT tipo, cantidad, id_sede, costo FROM kardex WHERE id_producto = :p"),
                                       {{":p", p0.value(QStringLiteral("id_producto")).toInteger()}});
        QVERIFY(k);
        QCOMPARE(k->value(QStringLiteral("tipo")).toString(), QStringLiteral("INVENTARIO INICIAL"));
        QCOMPARE(k->value(QStringLiteral("cantidad")).toDouble(), 1.0);
        QCOMPARE(k->value(QStringLiteral("id_sede")).toInteger(), principal);
        QCOMPARE(k->value(QStringLiteral("costo")).toInteger(), 60000);
        // Three products give three history entries; the supplier rows add none.
        QCOMPARE(filasDe(QStringLiteral("kardex"), n), 3);

        const qint64 idProv = srv_->db().valor(QStringLiteral("SELECT id_proveedor FROM proveedores WHERE id_negocio = :n ORDER BY id_proveedor"),
                                               {{":n", n.idNegocio}}).toLongLong();
        // value_or gives an empty object when the supplier is not found, so the comparisons below
        // fail instead of the test dereferencing nothing.
        const QJsonObject prov = proveedores::ficha(srv_->db(), idProv).value_or(QJsonObject{});
        QCOMPARE(prov.value(QStringLiteral("codigo_comercial")).toString(), QStringLiteral("PROV-00001"));
        QCOMPARE(prov.value(QStringLiteral("nombre_empresa")).toString(), QStringLiteral("PROVEEDOR MIGRADO 0 S.A.S."));
        QCOMPARE(prov.value(QStringLiteral("nit")).toString(), QStringLiteral("800000000-0"));
        QCOMPARE(prov.value(QStringLiteral("obligado_facturar")), QJsonValue(false));
        QCOMPARE(prov.value(QStringLiteral("vendedor_email")).toString(), QStringLiteral("ventas0@example.com"));
        QCOMPARE(prov.value(QStringLiteral("ciudad_empresa")).toString(), QStringLiteral("Medellín"));

        // The same key replays the answer; the same file again skips every row.
        const RespuestaHttp replay = subir(*http_, n, archivo, true, "importar-1");
        QCOMPARE(replay.status, 200);
        // The replay under "importar-1" returns the stored answer unchanged and writes nothing;
        // the customer count stays 4.
        QCOMPARE(replay.json, c.json);
        QCOMPARE(filasDe(QStringLiteral("clientes"), n), 4);
        // A fresh key runs the import again. Every row now matches an existing record, so it is
        // skipped rather than refused, and importado is still true.
        const RespuestaHttp otra = subir(*http_, n, archivo, true, "importar-2");
        QCOMPARE(otra.status, 200);
        QCOMPARE(otra.json.value(QStringLiteral("importado")), QJsonValue(true));
        QCOMPARE(contador(otra.json, "clientes", "ok"), 0);
        QCOMPARE(contador(otra.json, "clientes", "omitidas"), 4);
        QCOMPARE(contador(otra.json, "productos", "omitidas"), 3);
        QCOMPARE(contador(otra.json, "proveedores", "omitidas"), 2);
        // A skipped row is reported with a message that names the record it matched.
        QVERIFY(textosDe(otra.json.value(QStringLiteral("omitidas")).toArray(), "mensaje")
                    .contains(QStringLiteral("Ya existe el cliente Ana Ñáñez con la identificación 52123456")));
        QCOMPARE(filasDe(QStringLiteral("productos"), n), 3);
        QCOMPARE(filasDe(QStringLiteral("kardex"), n), 3);
        // Two confirmed runs wrote one IMPORTAR audit entry each. The replay and the validation
        // uploads added none.
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE id_negocio = :n AND accion = 'IMPORTAR'"),
                                  {{":n", n.idNegocio}}).toLongLong(), 2);
    }

    // Each row gives a workbook that must yield one specific error: the sheet, the sheet row (the
    // header is row 1), the column, and the exact message. An empty column means the error belongs
    // to the whole row.
    void filasConError_data()
    {
        QTest::addColumn<QByteArray>("archivo");
        QTest::addColumn<QString>("hoja");
        QTest::addColumn<int>("fila");
        QTest::addColumn<QString>("columna");
        QTest::addColumn<QString>("mensaje");
        // Customer 900 is the good row that the cli lambda damages in one column.
        const QVariantList ok = filaCliente(900);
        // Puts good customer 901 first and the damaged copy second, so the damaged row is always
        // sheet row 3. The good row also shows that one error refuses the whole file.
        const auto cli = [&](int col, const QVariant &v) {
            QVariantList f = ok;
            f[col] = v;
            return clientes({filaCliente(901), f});
        };
        // Same shape for products. Column 0 is nombre, 1 precio_venta, 2 iva, 6
        // unidades_por_empaque, 7 permite_menudeo, 8 stock_inicial.
        const auto pro = [&](int col, const QVariant &v) {
            QVariantList f = filaProducto(900);
            f[col] = v;
            return productos({filaProducto(901), f});
        };
        // An empty cell counts as a missing required value.
        QTest::newRow("sin nombre") << cli(0, QVariant()) << "Clientes" << 3 << "nombre" << "Falta el dato obligatorio \"nombre\"";
        // A cell holding only blanks also counts as missing.
        QTest::newRow("sin identificación") << cli(1, QStringLiteral("  ")) << "Clientes" << 3 << "identificacion"
                                            << "Falta el dato obligatorio \"identificacion\"";
        QTest::newRow("tipo de persona") << cli(2, QStringLiteral("mixta")) << "Clientes" << 3 << "tipo_persona" << "Escribe natural o juridica";
        // A cell stored as a date in the identification column is refused, and the message shows
        // the date so the user can find the cell. With no good row before it, the error is on row
        // 2.
        QTest::newRow("identificación con fecha") << libroXlsx({{QStringLiteral("Clientes"), {cabeceraClientes(),
                                                                  {QStringLiteral("Ana"), QVariant::fromValue(Fecha{45366})}}}})
                                                  << "Clientes" << 2 << "identificacion"
                                                  << "El valor tiene formato de fecha (15/03/2024): cambia el formato de la celda a texto o "
                                                     "número y escribe el valor de nuevo";
        // Text that does not parse as a number is quoted back in the message.
        QTest::newRow("cupo de texto") << cli(8, QStringLiteral("mucho")) << "Clientes" << 3 << "cupo_credito"
                                       << "El valor \"mucho\" no es un número";
        // The third row repeats identification 5. It is reported on sheet row 4 against its first
        // appearance on row 2.
        QTest::newRow("identificación repetida") << clientes({filaCliente(5), filaCliente(6), filaCliente(5)}) << "Clientes" << 4
                                                 << "identificacion" << "La identificación 1000000005 ya está en la fila 2 de esta hoja";
        // The template's own example row is refused as a whole row, so its error has an empty
        // column.
        QTest::newRow("fila de ejemplo") << clientes({{QStringLiteral("Paola Quintero"), QStringLiteral("1020304050"), QStringLiteral("natural")}})
                                         << "Clientes" << 2 << "" << "Es la fila de ejemplo de la plantilla: bórrala antes de subir el archivo";
        // Only 19, 5 and 0 are accepted as VAT percentages.
        QTest::newRow("iva de 16") << pro(2, 16.0) << "Productos" << 3 << "iva" << "El valor debe ser 19, 5 o 0";
        QTest::newRow("precio negativo") << pro(1, -5.0) << "Productos" << 3 << "precio_venta" << "El valor no puede ser negativo";
        // 2e9 passes the sign check but exceeds the price ceiling of one thousand million.
        QTest::newRow("precio fuera de rango") << pro(1, 2e9) << "Productos" << 3 << "precio_venta"
                                               << "El valor es demasiado grande (máximo 1.000.000.000)";
        // The text "20.000.000" is first read as twenty million with dot thousands, and only then
        // fails the stock ceiling.
        QTest::newRow("stock fuera de rango") << pro(8, QStringLiteral("20.000.000")) << "Productos" << 3 << "stock_inicial"
                                              << "El valor es demasiado grande (máximo 10.000.000)";
        // A boolean cell in a numeric column gets its own message rather than the generic
        // not-a-number one.
        QTest::newRow("precio VERDADERO") << pro(1, true) << "Productos" << 3 << "precio_venta"
                                          << "El valor tiene VERDADERO o FALSO en lugar de un número";
        // 2.5 is a number, but units per package must be a whole number in range.
        QTest::newRow("empaque decimal") << pro(6, 2.5) << "Productos" << 3 << "unidades_por_empaque"
                                         << "El valor debe ser un número entero entre 1 y 100.000";
        QTest::newRow("menudeo dudoso") << pro(7, QStringLiteral("tal vez")) << "Productos" << 3 << "permite_menudeo"
                                        << "El valor \"tal vez\" no es SI ni NO";
        // 201 characters is one over the name limit of 200.
        QTest::newRow("nombre larguísimo") << pro(0, QString(201, QLatin1Char('x'))) << "Productos" << 3 << "nombre"
                                           << "El valor admite máximo 200 caracteres";
        // Two identical product rows share a barcode. The second, on row 3, is reported against
        // row 2.
        QTest::newRow("código de barras repetido") << productos({filaProducto(1), filaProducto(1)}) << "Productos" << 3 << "codigo_barras"
                                                   << "El código de barras 7700000000001 ya está en la fila 2 de esta hoja";
        // B2 holds a formula with no cached <v> value, so there is nothing to import from it.
        QTest::newRow("fórmula sin valor") << xlsxDesdeXml({{QStringLiteral("Clientes"),
                                                             hojaXml(cabeceraClientesXml() + "<row r=\"2\">" + celdaTexto("A2", "Ana")
                                                                     + "<c r=\"B2\"><f>C2*2</f></c></row>")}})
                                           << "Clientes" << 2 << "identificacion"
                                           << "El valor tiene una fórmula sin valor calculado: copia la columna y pégala como valores";
        // A cell of type "e" carries the spreadsheet error value, which is quoted in the message.
        QTest::newRow("error de Excel") << xlsxDesdeXml({{QStringLiteral("Clientes"),
                                                          hojaXml(cabeceraClientesXml() + "<row r=\"2\">" + celdaTexto("A2", "Ana")
                                                                  + "<c r=\"B2\" t=\"e\"><f>VLOOKUP(1,Z:Z,2)</f><v>#N/A</v></c></row>")}})
                                        << "Clientes" << 2 << "identificacion" << "El valor tiene un error de Excel (#N/A)";
        // The header says "cedula" instead of "identificacion", so the missing required column is
        // reported on the header row.
        QTest::newRow("columna obligatoria renombrada") << libroXlsx({{QStringLiteral("Clientes"),
                                                                       {{QStringLiteral("nombre"), QStringLiteral("cedula")},
                                                                        {QStringLiteral("Ana"), QStringLiteral("1")}}}})
                                                        << "Clientes" << 1 << "identificacion"
                                                        << "Falta la columna obligatoria \"identificacion\" en la fila 1: no cambies los nombres "
                                                           "de las columnas de la plantilla";
        // The merge covers C3 and C4 in the tipo_persona column. It is reported once, on its first
        // row, with its range.
        QTest::newRow("celdas combinadas") << clientes({filaCliente(1), filaCliente(2), filaCliente(3)}, {QStringLiteral("C3:C4")})
                                           << "Clientes" << 3 << "tipo_persona"
                                           << "Celdas combinadas (C3:C4): sepáralas y escribe el valor en cada fila";
        // A merge that runs from row 2 to the last row a sheet can have is reported with its
        // range, like a small one.
        QTest::newRow("columna entera combinada") << clientes({filaCliente(1), filaCliente(2)}, {QStringLiteral("B2:B1048576")})
                                                  << "Clientes" << 2 << "identificacion"
                                                  << "Celdas combinadas (B2:B1048576): sepáralas y escribe el valor en cada fila";
    }

    // The expected error is searched for among all errors, so other errors from the same row do
    // not make the test fail. Then the same file is confirmed, which must be refused as a whole.
    void filasConError()
    {
        QFETCH(QByteArray, archivo);
        QFETCH(QString, hoja);
        QFETCH(int, fila);
        QFETCH(QString, columna);
        QFETCH(QString, mensaje);
        const NegocioPrueba n = negocioNuevo();
        const RespuestaHttp v = subir(*http_, n, archivo, false);
        QCOMPARE(v.status, 200);
        // The loop does not stop at the match, so the column-key check below runs on every error
        // reported.
        bool hallado = false;
        for (const QJsonValue &e : v.json.value(QStringLiteral("errores")).toArray()) {
            const QJsonObject o = e.toObject();
            if (o.value(QStringLiteral("hoja")).toString() == hoja && o.value(QStringLiteral("fila")).toInt() == fila
                && o.value(QStringLiteral("columna")).toString() == columna && o.value(QStringLiteral("mensaje")).toString() == mensaje)
                hallado = true;
            // A row without a column carries no column key at all.
            QVERIFY(!o.contains(QStringLiteral("columna")) || !o.value(QStringLiteral("columna")).toString().isEmpty());
        }
        QVERIFY2(hallado, v.cuerpo.constData());
        // Only Clientes and Productos rows appear in the data, so any other sheet name maps to the
        // product counter.
        QVERIFY(contador(v.json, hoja == QStringLiteral("Clientes") ? "clientes" : "productos", "errores") >= 1);
        // Confirming a file with any wrong row imports nothing, not even its good rows.
        const RespuestaHttp c = subir(*http_, n, archivo, true, "con-errores");
        // Any wrong row turns confirmation into 422 with the summary attached and no rows written.
        QCOMPARE(c.status, 422);
        QCOMPARE(c.json.value(QStringLiteral("importado")), QJsonValue(false));
        QVERIFY(c.json.value(QStringLiteral("error")).toString().startsWith(QStringLiteral("No se importó nada")));
        QVERIFY(c.json.contains(QStringLiteral("resumen")));
        sinNadaEscrito(n);
    }

    // Numbers typed as text are parsed: "$ 3.500" becomes 3500, "5%" becomes 0.05, "1.000" becomes
    // 1000, and "2.500,50" (dot thousands, comma decimals) becomes 2500.5. Empty optional cells
    // take defaults.
    void numerosEscritosComoTexto()
    {
        const NegocioPrueba n = negocioNuevo();
        // Columns follow the product template order: nombre, precio, iva, barras, referencia,
        // unidad, unidades, menudeo, stock, costo. The Panela row stops after iva, so its other
        // cells are absent.
        const QByteArray archivo = productos({{QStringLiteral("Arroz Diana 500 g"), QStringLiteral("$ 3.500"), QStringLiteral("5%"), QString(),
                                               QString(), QString(), QString(), QStringLiteral("no"), QStringLiteral("1.000"),
                                               QStringLiteral("2.500,50")},
                                              {QStringLiteral("Panela"), QVariant::fromValue(Formula{QStringLiteral("=1000*2"), 2000}), 0.19}});
        // The file is confirmed without a validation upload first; confirmation runs the checks
        // itself.
        const RespuestaHttp c = subir(*http_, n, archivo, true, "numeros");
        QCOMPARE(c.status, 200);
        // Sorting by name puts Arroz at index 0 and Panela at 1.
        const QJsonArray items = http_->get(QStringLiteral("/api/productos/inventario/%1?sort_by=nombre").arg(n.idNegocio), n.access)
                                     .json.value(QStringLiteral("items")).toArray();
        QCOMPARE(items.size(), 2);
        const QJsonObject arroz = items.at(0).toObject();
        QCOMPARE(arroz.value(QStringLiteral("precio_venta")).toDouble(), 3500.0);
        QCOMPARE(arroz.value(QStringLiteral("iva_rate")).toDouble(), 0.05);
        QCOMPARE(arroz.value(QStringLiteral("stock_actual")).toDouble(), 1000.0);
        QCOMPARE(arroz.value(QStringLiteral("ultimo_costo_neto")).toDouble(), 2500.5);
        QCOMPARE(arroz.value(QStringLiteral("unidad_medida")).toString(), QStringLiteral("Unidad"));
        // A formula gives its cached value; a cell formatted as a percentage holds the fraction.
        const QJsonObject panela = items.at(1).toObject();
        QCOMPARE(panela.value(QStringLiteral("precio_venta")).toDouble(), 2000.0);
        QCOMPARE(panela.value(QStringLiteral("iva_rate")).toDouble(), 0.19);
        // Panela has no stock cell, so its stock is 0.
        QCOMPARE(panela.value(QStringLiteral("stock_actual")).toDouble(), 0.0);
        // A product without barcode or reference is known by its name when the file comes again.
        const RespuestaHttp otra = subir(*http_, n, archivo, false);
        QCOMPARE(contador(otra.json, "productos", "omitidas"), 2);
    }

    // Contact fields that cannot be used produce warnings, not errors: the rows still import, and
    // those fields are stored empty or null. The identification text is stored as written.
    void camposDeContactoQueNoCaben()
    {
        const NegocioPrueba n = negocioNuevo();
        // Luis has a malformed email, a phone cell holding words, and an unknown department with a
        // city. Eva has a city outside her department and a 601-character address.
        const QByteArray archivo = clientes({{QStringLiteral("Luis"), QStringLiteral("71.234.567"), QString(), QStringLiteral("luis@"),
                                              QStringLiteral("llamar en la tarde"), QStringLiteral("Narnia"), QStringLiteral("Cali")},
                                             {QStringLiteral("Eva"), QStringLiteral("43111222"), QString(), QString(), QString(),
                                              QStringLiteral("Antioquia"), QStringLiteral("Cali"), QString(601, QLatin1Char('d'))}});
        const RespuestaHttp v = subir(*http_, n, archivo, false);
        QCOMPARE(v.status, 200);
        QCOMPARE(contador(v.json, "clientes", "ok"), 2);
        QCOMPARE(contador(v.json, "clientes", "errores"), 0);
        // Luis gives four warnings and Eva two, six in all, while both rows still count as ok.
        QCOMPARE(contador(v.json, "clientes", "avisos"), 6);
        const QList<QString> columnas = textosDe(v.json.value(QStringLiteral("avisos")).toArray(), "columna");
        // The expected order puts Eva's address warning before her city warning.
        QCOMPARE(columnas, (QList<QString>{QStringLiteral("email"), QStringLiteral("telefono"), QStringLiteral("departamento"),
                                           QStringLiteral("ciudad"), QStringLiteral("direccion"), QStringLiteral("ciudad")}));
        QVERIFY(textosDe(v.json.value(QStringLiteral("avisos")).toArray(), "mensaje")
                    .contains(QStringLiteral("El municipio \"Cali\" no es de Antioquia: se importará vacío")));
        QCOMPARE(subir(*http_, n, archivo, true, "contactos").status, 200);
        const QJsonObject luis = http_->get(QStringLiteral("/api/clientes/%1?search=luis").arg(n.idNegocio), n.access)
                                     .json.value(QStringLiteral("clientes")).toArray().at(0).toObject();
        QCOMPARE(luis.value(QStringLiteral("email")).toString(), QString());
        QCOMPARE(luis.value(QStringLiteral("telefono")).toString(), QString());
        // The unplaceable department and city are stored as null, while the bad email and phone
        // come back as empty strings.
        QCOMPARE(luis.value(QStringLiteral("departamento")), QJsonValue());
        QCOMPARE(luis.value(QStringLiteral("ciudad")), QJsonValue());
        // Unlike the numeric cell in the first test, a text identification keeps its dots.
        QCOMPARE(luis.value(QStringLiteral("identificacion")).toString(), QStringLiteral("71.234.567"));
    }

    // Each file must be refused whole with 422 before any row is read. `inicio` is the prefix of
    // the expected error text.
    void archivosQueNoSeProcesan_data()
    {
        QTest::addColumn<QByteArray>("archivo");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("inicio");
        const QString noEs = QStringLiteral("El archivo no es un libro de Excel (.xlsx)");
        QTest::newRow("CSV") << QByteArray("nombre;identificacion\nAna;1\n") << 422 << noEs;
        // Eight header bytes of the older format named by the row, followed by 5000 filler bytes.
        QTest::newRow("xls antiguo") << QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(5000, '\1') << 422 << noEs;
        // A valid zip with no workbook parts inside gets a message different from the non-zip
        // files.
        QTest::newRow("zip de fotos") << zip({{QStringLiteral("foto1.jpg"), QByteArray(3000, 'x')}}) << 422
                                      << QStringLiteral("El archivo comprimido no es un libro de Excel");
        // The last part of this workbook is produced by a generator: 8000 copies of 65,536 blanks,
        // which come to 524,288,000 bytes of sheet inside a small file.
        QList<Parte> bomba = partesLibro({{QStringLiteral("Clientes"), QByteArray()}});
        bomba.last().generador = repetida("<worksheet><sheetData>", QByteArray(65536, ' '), 8000, "</sheetData></worksheet>");
        QTest::newRow("bomba de ceros") << zip(bomba) << 422 << QStringLiteral("El archivo se expande de forma anómala");
        // The sheet declares nested entities in a DOCTYPE. The file is refused for holding
        // declarations, whatever they would expand to.
        QTest::newRow("entidades XML") << xlsxDesdeXml({{QStringLiteral("Clientes"),
                                                         "<?xml version=\"1.0\"?><!DOCTYPE lol [<!ENTITY lol \"lol\"><!ENTITY lol2 "
                                                         "\"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]><worksheet><sheetData>"
                                                         "<row r=\"1\"><c t=\"inlineStr\"><is><t>&lol2;</t></is></c></row></sheetData></worksheet>"}})
                                       << 422 << QStringLiteral("El archivo contiene declaraciones XML");
        // A Productos sheet with a header and 1,000,000 rows, ten times the per-sheet limit the
        // message names.
        QList<Parte> millon = partesLibro({{QStringLiteral("Productos"), QByteArray()}});
        millon.last().generador = hojaLarga("<c r=\"A1\" t=\"inlineStr\"><is><t>nombre</t></is></c>"
                                            "<c r=\"B1\" t=\"inlineStr\"><is><t>precio_venta</t></is></c>", 1000000);
        QTest::newRow("un millón de filas") << zip(millon) << 422 << QStringLiteral("La hoja Productos tiene más de 100.000 filas con datos");
        // A workbook whose only sheet is not one of the template's sheets.
        QTest::newRow("sin hojas de la plantilla") << libroXlsx({{QStringLiteral("Hoja1"), {{QStringLiteral("a")}}}}) << 422
                                                   << QStringLiteral("El archivo no tiene ninguna hoja de la plantilla (Clientes, Productos, Proveedores)");
        // Keeping the first 2000 bytes of a real workbook gives a truncated zip, which is refused
        // like a file that is not a workbook.
        QTest::newRow("zip cortado") << clientes({filaCliente(1)}).left(2000) << 422 << noEs;
    }

    // Each file is sent as a validation and as a confirmation, and both must give the same refusal
    // with no summary. Then the server must still answer ordinary requests.
    void archivosQueNoSeProcesan()
    {
        QFETCH(QByteArray, archivo);
        QFETCH(int, status);
        QFETCH(QString, inicio);
        // Every file is under the size cap, so its refusal comes from its content and not its
        // size.
        QVERIFY(archivo.size() < importacion::kMaxArchivo);
        const NegocioPrueba n = negocioNuevo();
        for (const bool confirmar : {false, true}) {
            // Only the confirmation sends a key; the validation passes an empty one.
            const RespuestaHttp r = subir(*http_, n, archivo, confirmar, confirmar ? "malo" : QByteArray());
            QCOMPARE(r.status, status);
            QVERIFY2(r.json.value(QStringLiteral("error")).toString().startsWith(inicio), r.cuerpo.constData());
            QVERIFY(!r.json.contains(QStringLiteral("resumen")));
        }
        sinNadaEscrito(n);
        // The server goes on answering.
        QCOMPARE(http_->get(QStringLiteral("/api/clientes/%1").arg(n.idNegocio), n.access).status, 200);
    }

    void archivoDemasiadoGrande()
    {
        const NegocioPrueba n = negocioNuevo();
        // Just over 10 MB of file: refused with the figure the program shows.
        QByteArray grande = clientes({filaCliente(1)});
        // Pads a real workbook with zero bytes to exactly kMaxArchivo + 1, one byte over the cap.
        grande.append(QByteArray(importacion::kMaxArchivo + 1 - grande.size(), '\0'));
        const RespuestaHttp r = subir(*http_, n, grande, true, "grande");
        QCOMPARE(r.status, 413);
        QCOMPARE(r.json.value(QStringLiteral("error")).toString(), QStringLiteral("El archivo supera el tamaño máximo permitido (10 MB)."));
        // A body far over the route's limit is refused on its declared length.
        QByteArray enorme(12 * 1024 * 1024, 'x');
        QByteArray tipo;
        // tipo receives the multipart content type with its boundary, which the raw request below
        // must send.
        const QByteArray cuerpo = cuerpoMultipart(enorme, QStringLiteral("x.xlsx"), &tipo);
        const RespuestaHttp r2 = http_->crudo("POST", QStringLiteral("/api/importacion/%1/excel?confirmar=0").arg(n.idNegocio), cuerpo,
                                              {{"Content-Type", tipo}, {"Authorization", "Bearer " + n.access.toUtf8()}});
        QCOMPARE(r2.status, 413);
        sinNadaEscrito(n);
        // Exactly 10 MB is taken (and refused for what it is, not for its size).
        QByteArray justo(importacion::kMaxArchivo, 'y');
        // A file of exactly the cap passes the size check and is then refused as not a workbook.
        QCOMPARE(subir(*http_, n, justo, false).status, 422);
    }

    // Requests that never reach the workbook: wrong content type, wrong form field, a confirmar
    // value other than the accepted ones, no confirmar at all, and a truncated form. Each is 400.
    void solicitudesMalFormadas()
    {
        const QString ruta = QStringLiteral("/api/importacion/%1/excel?confirmar=0").arg(a_.idNegocio);
        const QByteArray token = "Bearer " + a_.access.toUtf8();
        // The workbook is sent as raw bytes, not as a multipart form.
        QCOMPARE(http_->crudo("POST", ruta, clientes({}), {{"Content-Type", "application/octet-stream"}, {"Authorization", token}}).status, 400);
        QByteArray tipo;
        QByteArray otroCampo = cuerpoMultipart(clientes({}), QStringLiteral("a.xlsx"), &tipo);
        // Same form, but the file is in a field named "file" instead of "archivo".
        otroCampo.replace("name=\"archivo\"", "name=\"file\"");
        const RespuestaHttp sin = http_->crudo("POST", ruta, otroCampo, {{"Content-Type", tipo}, {"Authorization", token}});
        QCOMPARE(sin.status, 400);
        QCOMPARE(sin.json.value(QStringLiteral("error")).toString(), QStringLiteral("Falta el archivo de Excel (campo archivo)"));
        const QByteArray archivo = cuerpoMultipart(clientes({}), QStringLiteral("a.xlsx"), &tipo);
        QCOMPARE(http_->crudo("POST", QStringLiteral("/api/importacion/%1/excel?confirmar=si").arg(a_.idNegocio), archivo,
                              {{"Content-Type", tipo}, {"Authorization", token}}).status, 400);
        QCOMPARE(http_->crudo("POST", QStringLiteral("/api/importacion/%1/excel").arg(a_.idNegocio), archivo,
                              {{"Content-Type", tipo}, {"Authorization", token}}).status, 400);
        // Cutting the last 30 bytes removes the end of the multipart form.
        QByteArray cortado = archivo.left(archivo.size() - 30);
        QCOMPARE(http_->crudo("POST", ruta, cortado, {{"Content-Type", tipo}, {"Authorization", token}}).status, 400);
    }

    // The uploaded file name tries to climb out of the data folder and carries a newline and a
    // control character. The import succeeds, and no file is created from that name.
    void nombreDelArchivoNoEsUnaRuta()
    {
        const NegocioPrueba n = negocioNuevo();
        // The folder that holds the database file; on SQLite it is the server's data directory.
        const QDir datos(QFileInfo(srv_->db().conexion().databaseName()).absolutePath());
        const QStringList antes = datos.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const QString nombre = QStringLiteral("../../../../tmp/orvane-importacion-%1\n\x01.xlsx").arg(int(motor_));
        const RespuestaHttp r = subir(*http_, n, clientes({filaCliente(1)}), true, "nombre-raro", nombre);
        QCOMPARE(r.status, 200);
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/orvane-importacion-%1\n\x01.xlsx").arg(int(motor_))));
        // Only on SQLite does databaseName name a file, so only there is its folder listed before
        // and after the upload.
        if (motor_ == ServidorPrueba::Motor::SQLite) {
            QStringList despues = datos.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
            // SQLite's -wal and -shm files can come and go between listings, so they are left out
            // of both lists.
            despues.removeIf([](const QString &f) { return f.endsWith(QStringLiteral("-wal")) || f.endsWith(QStringLiteral("-shm")); });
            QStringList antesSin = antes;
            antesSin.removeIf([](const QString &f) { return f.endsWith(QStringLiteral("-wal")) || f.endsWith(QStringLiteral("-shm")); });
            QCOMPARE(despues, antesSin);
        }
        // The audit trail shows it cleaned.
        const QString detalle = srv_->db().valor(QStringLiteral("SELECT detalle FROM auditoria WHERE id_negocio = :n AND accion = 'IMPORTAR'"),
                                                 {{":n", n.idNegocio}}).toString();
        QVERIFY(detalle.contains(QStringLiteral("orvane-importacion")));
        // The name is kept in the audit detail, but without the newline or the control character.
        QVERIFY(!detalle.contains(QLatin1Char('\n')) && !detalle.contains(QChar(1)));
    }

    // The upload needs the path's business to be the caller's own, an administrator role, and a
    // token. Each case is refused with its own status.
    void derechosYNegocio()
    {
        const QByteArray archivo = clientes({filaCliente(77)});
        const NegocioPrueba otro = negocioNuevo();
        // Another business's id in the path.
        NegocioPrueba ajeno = a_;
        ajeno.idNegocio = otro.idNegocio;
        QCOMPARE(subir(*http_, ajeno, archivo, false).status, 403);
        // A role with every right over customers but no administrator.
        const NegocioPrueba u = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("imp_clientes%1").arg(int(motor_)), QStringLiteral("Ventas"),
                                                   {{QStringLiteral("CLIENTES"), QJsonArray{"ver", "crear", "editar", "eliminar"}},
                                                    {QStringLiteral("CONFIGURACION"), QJsonArray{"ver", "editar"}}});
        // This user may do everything with customers and may edit configuration, yet is still
        // refused because the role is not an administrator.
        const RespuestaHttp r = subir(*http_, u, archivo, true, "sin-derecho");
        QCOMPARE(r.status, 403);
        QCOMPARE(r.json.value(QStringLiteral("error")).toString(), QStringLiteral("Solo un administrador puede hacer esto"));
        NegocioPrueba sinToken = a_;
        sinToken.access.clear();
        // With no token the request is refused as unauthenticated.
        QCOMPARE(subir(*http_, sinToken, archivo, false).status, 401);
        // Covers both refused uploads that targeted the other business.
        sinNadaEscrito(otro);
    }

    // A "servicios" business imports only customers. The product, supplier and unknown sheets are
    // listed as ignored in workbook order, and the summary holds only the customers key.
    void hojasQueNoAplicanAlModo()
    {
        const NegocioPrueba n = negocioNuevo(QStringLiteral("servicios"));
        QList<Hoja> libro = migracion(2, 2, 2);
        libro << Hoja{QStringLiteral("Notas"), {{QStringLiteral("x")}}};
        const RespuestaHttp v = subir(*http_, n, libroXlsx(libro), true, "servicios");
        QCOMPARE(v.status, 200);
        QCOMPARE(v.json.value(QStringLiteral("hojas_ignoradas")).toArray(),
                 QJsonArray({QStringLiteral("Productos"), QStringLiteral("Proveedores"), QStringLiteral("Notas")}));
        QCOMPARE(v.json.value(QStringLiteral("resumen")).toObject().keys(), QStringList{QStringLiteral("clientes")});
        QCOMPARE(filasDe(QStringLiteral("clientes"), n), 2);
        QCOMPARE(filasDe(QStringLiteral("productos"), n), 0);
        QCOMPARE(filasDe(QStringLiteral("proveedores"), n), 0);
    }

    // What a business holds of its products, its ids and times left out: records, words, pairs and
    // kept counts, figures, branch rows, history and audit entries, in their order.
    QStringList productosGuardados(const NegocioPrueba &n)
    {
        // Every query has an ORDER BY or returns one row, so the same stored state gives the same
        // lines.
        const QStringList consultas = {
            QStringLiteral("SELECT codigo_comercial, codigo_clave, referencia, referencia_clave, codigo_barras, nombre, nombre_orden, "
                           "unidad_medida, unidad_medida_base, precio_venta, permite_menudeo, unidades_por_empaque, iva_rate, tribute_id, "
                           "iva_compra_rate, costo_unitario, ultimo_costo_neto, ultimo_costo_iva, costo_neto_base, stock_empaquetado, "
                           "stock_menudeo, stock_actual, activo FROM productos WHERE id_negocio = :n "
                           "ORDER BY id_producto"),
            QStringLiteral("SELECT p.codigo_comercial, t.termino, t.orden, t.activo, t.bajo_stock FROM busqueda_terminos t "
                           "JOIN productos p ON p.id_producto = t.id_registro WHERE t.id_negocio = :n AND t.entidad = 'producto' ORDER BY 1, 2"),
            QStringLiteral("SELECT p.codigo_comercial, x.termino_a, x.termino_b FROM busqueda_pares x JOIN productos p "
                           "ON p.id_producto = x.id_registro WHERE x.id_negocio = :n AND x.entidad = 'producto' ORDER BY 1, 2, 3"),
            QStringLiteral("SELECT termino, registros, activos, bajo_stock, con_pares FROM busqueda_cuentas WHERE id_negocio = :n "
                           "AND entidad = 'producto' ORDER BY termino"),
            QStringLiteral("SELECT termino_a, termino_b, registros, activos, bajo_stock FROM busqueda_pares_cuentas WHERE id_negocio = :n "
                           "ORDER BY 1, 2"),
            QStringLiteral("SELECT cuenta_total, cuenta_activos, cuenta_menudeo, cuenta_menudeo_activos, cuenta_bajo_stock, "
                           "cuenta_menudeo_bajo_stock, cuenta_con_stock, valor_inventario FROM resumen_productos WHERE id_negocio = :n"),
            QStringLiteral("SELECT p.codigo_comercial, s.stock_empaquetado, s.stock_menudeo, e.es_principal FROM stock_sedes s JOIN productos p ON p.id_producto = s.id_producto "
                           "JOIN sedes e ON e.id_sede = s.id_sede WHERE s.id_negocio = :n ORDER BY 1"),
            QStringLiteral("SELECT p.codigo_comercial, k.tipo, k.referencia, k.documento, k.id_documento = k.id_producto, k.tipo_stock, "
                           "k.cantidad, k.costo, k.neutro, k.saldo, k.id_sede_destino IS NULL, k.id_usuario = :u, k.usuario = :un "
                           "FROM kardex k JOIN productos p ON p.id_producto = k.id_producto WHERE k.id_negocio = :n "
                           "ORDER BY k.id_movimiento"),
            QStringLiteral("SELECT a.accion, p.codigo_comercial, a.detalle, a.id_usuario = :u, a.usuario = :un "
                           "FROM auditoria a JOIN productos p ON CAST(p.id_producto AS TEXT) = a.id_registro "
                           "WHERE a.id_negocio = :n AND a.entidad = 'PRODUCTO' ORDER BY a.id_auditoria"),
        };
        QStringList lineas;
        for (const QString &sql : consultas) {
            // All three parameters are bound to every query; the queries without :u or :un leave
            // them unused.
            QSqlQuery q = srv_->db().ejecutar(sql, {{":n", n.idNegocio}, {":u", n.idUsuario}, {":un", n.username}});
            while (q.next()) {
                QStringList valores;
                for (int i = 0; i < q.record().count(); ++i)
                    valores << (q.isNull(i) ? QStringLiteral("null") : q.value(i).toString());
                lineas << valores.join(QLatin1Char('|'));
            }
            lineas << QStringLiteral("--");
        }
        return lineas;
    }

    // An imported product is the product the editor creates from the same values, in the same
    // order: the same record, words and kept counts, branch row, history and audit entries. Forty
    // of them share words, past the mark from which their pairs are counted.
    void productoImportadoComoElCreado()
    {
        const NegocioPrueba importado = negocioNuevo(), creado = negocioNuevo();
        // One product as both paths take it. costo below zero means no cost: the import cell is
        // left empty and the editor body omits both cost fields.
        struct P {
            QString nombre;
            double precio, iva;
            QString barras, referencia, unidad;
            int unidades;
            bool menudeo;
            double stock, costo;   // costo < 0: none
        };
        // Accented names, fractional price and stock, absent optional fields, and a stock of
        // 9999999.5, just under the ten-million ceiling.
        QList<P> lista = {
            {QStringLiteral("Café Molido Águila 500g"), 12500.5, 19, QStringLiteral("7701234000011"), QStringLiteral("Ref-Café"),
             QStringLiteral("Libra"), 1, false, 3, 8000.25},
            {QStringLiteral("Aceite de oliva 1L"), 45900, 5, {}, QStringLiteral("AC-01"), {}, 1, false, 0, -1},
            {QStringLiteral("Tornillo 3/8 x 100"), 250, 0, QStringLiteral("7709990000001"), {}, QStringLiteral("Caja"), 12, true, 2.333333, 150.5},
            {QStringLiteral("Cemento gris 50 kg"), 32000, 19, {}, {}, {}, 1, false, 9999999.5, 27000},
        };
        // For i from 0 to 39: price 3000 + i, barcode "77055500" plus i padded to five digits (i =
        // 7 gives 7705550000007), and stock i % 9. Cost is 1000 except when i % 3 is 0, so 14 of
        // them have no cost.
        for (int i = 0; i < 40; ++i)
            lista.append({QStringLiteral("Gaseosa Cola sabor %1 botella").arg(i), 3000.0 + i, 19, QStringLiteral("77055500%1").arg(i, 5, 10, QLatin1Char('0')),
                          {}, {}, 1, false, double(i % 9), i % 3 ? 1000.0 : -1});
        QList<QVariantList> filas;
        // The editor needs a branch for opening stock, so it is given the main branch of the
        // editor-side business.
        const qint64 sede = srv_->db().valor(QStringLiteral("SELECT id_sede FROM sedes WHERE id_negocio = :n AND es_principal = 1"),
                                             {{":n", creado.idNegocio}}).toLongLong();
        for (int i = 0; i < lista.size(); ++i) {
            const P &p = lista.at(i);
            // Row layout of the product template. VAT goes as a percentage (19), and units per
            // package as a double, as a spreadsheet stores numbers.
            filas.append({p.nombre, p.precio, p.iva, p.barras, p.referencia, p.unidad, double(p.unidades),
                          p.menudeo ? QStringLiteral("SI") : QStringLiteral("NO"), p.stock, p.costo < 0 ? QVariant(QString()) : QVariant(p.costo)});
            // The editor takes VAT as a fraction, p.iva / 100: 19 becomes 0.19.
            QJsonObject cuerpo{{QStringLiteral("nombre"), p.nombre}, {QStringLiteral("precio_venta"), p.precio},
                               {QStringLiteral("iva_rate"), p.iva / 100}, {QStringLiteral("codigo_barras"), p.barras},
                               {QStringLiteral("referencia"), p.referencia}, {QStringLiteral("unidad_medida"), p.unidad},
                               {QStringLiteral("unidades_por_empaque"), p.unidades}, {QStringLiteral("permite_menudeo"), p.menudeo},
                               {QStringLiteral("stock_inicial"), p.stock}, {QStringLiteral("id_sede"), sede},
                               {QStringLiteral("codigo_comercial"), QStringLiteral("PR-%1").arg(i + 1, 5, 10, QLatin1Char('0'))}};
            // With a known cost, the editor gets it as both last net cost and unit cost.
            if (p.costo >= 0) {
                cuerpo.insert(QStringLiteral("ultimo_costo_neto"), p.costo);
                cuerpo.insert(QStringLiteral("costo_unitario"), p.costo);
            }
            const RespuestaHttp r = http_->post(QStringLiteral("/api/productos"), cuerpo, creado.access);
            QVERIFY2(r.status == 201, qPrintable(r.cuerpo.constData()));
        }
        // Both businesses go through the same list in the same order, so their codes and history
        // entries line up.
        const RespuestaHttp r = subir(*http_, importado, productos(filas), true, "como-creado");
        QCOMPARE(r.status, 200);
        QCOMPARE(contador(r.json, "productos", "ok"), int(lista.size()));
        const QStringList esperado = productosGuardados(creado);
        // More than 300 lines ensures the comparison covers the search terms and pair tables, not
        // just a few records.
        QVERIFY(esperado.size() > 300);
        QCOMPARE(productosGuardados(importado), esperado);
    }

    // A whole business goes through validation, confirmation and a second import: 5000 customers,
    // 20,000 products and 1000 suppliers in one request, under the long timeout set in
    // initTestCase.
    void idaYVueltaDeUnNegocioEntero()
    {
        const NegocioPrueba n = negocioNuevo();
        const QByteArray archivo = libroXlsx(migracion(5000, 20000, 1000));
        // The generated file must still fit under the upload cap.
        QVERIFY(archivo.size() < importacion::kMaxArchivo);

        const RespuestaHttp v = subir(*http_, n, archivo, false);
        QCOMPARE(v.status, 200);
        QCOMPARE(contador(v.json, "clientes", "ok"), 5000);
        QCOMPARE(contador(v.json, "productos", "ok"), 20000);
        QCOMPARE(contador(v.json, "proveedores", "ok"), 1000);
        sinNadaEscrito(n);

        const RespuestaHttp c = subir(*http_, n, archivo, true, "todo");
        QCOMPARE(c.status, 200);
        QCOMPARE(c.json.value(QStringLiteral("importado")), QJsonValue(true));

        // The lists and the inventory find them all.
        const QJsonObject lista = http_->get(QStringLiteral("/api/clientes/%1?per_page=100&page=50").arg(n.idNegocio), n.access).json;
        QCOMPARE(lista.value(QStringLiteral("total")).toInteger(), 5000);
        QCOMPARE(lista.value(QStringLiteral("clientes")).toArray().size(), 100);
        // Customer ids follow the 1000000000 + i pattern, so 1000004999 is the last customer.
        QCOMPARE(http_->get(QStringLiteral("/api/clientes/%1?search=1000004999").arg(n.idNegocio), n.access)
                     .json.value(QStringLiteral("total")).toInteger(), 1);
        const QJsonObject inv = http_->get(QStringLiteral("/api/productos/inventario/%1?per_page=200").arg(n.idNegocio), n.access).json;
        QCOMPARE(inv.value(QStringLiteral("total")).toInteger(), 20000);
        const QJsonObject res = inv.value(QStringLiteral("resumen")).toObject();
        QCOMPARE(res.value(QStringLiteral("total_productos")).toInteger(), 20000);
        QCOMPARE(res.value(QStringLiteral("productos_con_stock")).toInteger(), 20000);
        // The cards' figures, rebuilt once at the end of the import, are those of the products themselves.
        const qint64 valor = srv_->db().valor(QStringLiteral("SELECT SUM(costo_unitario * CAST(stock_actual AS BIGINT)) FROM productos "
                                                             "WHERE id_negocio = :n"),
                                              {{":n", n.idNegocio}}).toLongLong();
        QCOMPARE(res.value(QStringLiteral("inversion_costo")), Dinero::centavos(valor).aJson());
        // Low stock means stock at or below 5, counted straight from the products table.
        QCOMPARE(res.value(QStringLiteral("bajo_stock")).toInteger(),
                 srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM productos WHERE id_negocio = :n AND stock_actual <= 5"),
                                  {{":n", n.idNegocio}}).toLongLong());
        const QJsonObject una = http_->get(QStringLiteral("/api/productos/barcode/%1?codigo=7700000019999").arg(n.idNegocio), n.access).json;
        QCOMPARE(una.value(QStringLiteral("nombre")).toString(), QStringLiteral("Producto Migrado 19999"));
        // Product i has stock i % 40 + 1. For i = 19999: 19999 / 40 is 499, 40 × 499 is 19960, and
        // 19999 − 19960 + 1 = 40.
        QCOMPARE(una.value(QStringLiteral("stock_actual")).toDouble(), 19999.0 - 40 * (19999 / 40) + 1);
        // Opening stock: sum of i % 40 + 1 over 20,000 products, each with one history entry.
        double esperado = 0;
        for (int i = 0; i < 20000; ++i)
            esperado += i % 40 + 1;
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT SUM(stock_actual) FROM productos WHERE id_negocio = :n"), {{":n", n.idNegocio}}).toDouble(),
                 esperado);
        QCOMPARE(filasDe(QStringLiteral("kardex"), n), 20000);
        QCOMPARE(filasDe(QStringLiteral("proveedores"), n), 1000);
        // Each series keeps the last code the import gave, so the next record made by hand follows it.
        for (const auto &[serie, ultimo] : {std::pair{"cliente", 5000}, std::pair{"producto", 20000}})
            QCOMPARE(srv_->db().valor(QStringLiteral("SELECT ultimo FROM series WHERE id_negocio = :n AND serie = :s"),
                                      {{":n", n.idNegocio}, {":s", QString::fromLatin1(serie)}}).toInt(), ultimo);
        // Supplier codes are checked as 1000 distinct PROV- codes.
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT COUNT(DISTINCT codigo_comercial) FROM proveedores WHERE id_negocio = :n "
                                                 "AND codigo_comercial LIKE 'PROV-%'"),
                                  {{":n", n.idNegocio}}).toLongLong(), 1000);

        // The same file again: every row skipped, nothing new.
        const RespuestaHttp otra = subir(*http_, n, archivo, false);
        QCOMPARE(otra.status, 200);
        QCOMPARE(contador(otra.json, "clientes", "omitidas"), 5000);
        QCOMPARE(contador(otra.json, "productos", "omitidas"), 20000);
        QCOMPARE(contador(otra.json, "proveedores", "omitidas"), 1000);
        QCOMPARE(contador(otra.json, "clientes", "ok") + contador(otra.json, "productos", "ok") + contador(otra.json, "proveedores", "ok"), 0);
        // The list of skipped rows is capped; the counters count them all.
        QCOMPARE(otra.json.value(QStringLiteral("omitidas")).toArray().size(), 1000);
        // Confirming the same file under a new key adds no customers, products or history entries.
        const RespuestaHttp otraVez = subir(*http_, n, archivo, true, "todo-otra-vez");
        QCOMPARE(otraVez.status, 200);
        QCOMPARE(filasDe(QStringLiteral("clientes"), n), 5000);
        QCOMPARE(filasDe(QStringLiteral("productos"), n), 20000);
        QCOMPARE(filasDe(QStringLiteral("kardex"), n), 20000);
    }
};

// Builds the application object, then runs the whole suite once per database engine.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The suite's tests use the per-engine value of motor_ in names and checks.
    return ejecutarEnCadaMotor<PruebaImportacion>(argc, argv);
}

#include "tst_importacion.moc"
