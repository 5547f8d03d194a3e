// Products, catalogue, stock by branch and withholding concepts over real HTTP, on SQLite and,
// when ORVANE_TEST_PG_URL is set, on PostgreSQL too.
#include "servidor_prueba.h"
#include "productos_prueba.h"
#include "importacion_prueba.h"
#include "core/base_datos.h"
#include "core/claves.h"
#include "modulos/busqueda.h"
#include "modulos/productos.h"
#include "modulos/stock.h"
#include "core/json_salida.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>
#include <QUrlQuery>
#include <map>
#include <memory>

namespace {
// Per-engine fixture holding one running server, an HTTP client pointed at it, two registered
// businesses and a counter for unique names and keys. TstProductos keeps one per engine for the
// whole run, so products made by one test are still present in every later test on that engine.
struct Entorno {
    // http is built from srv.url(), so srv must already exist. That holds only because srv is
    // declared before http: members are initialised in declaration order, and swapping the two
    // declarations would hand the client the url of an unbuilt server.
    explicit Entorno(ServidorPrueba::Motor m) : srv(m, ServidorPrueba::configuracionPrueba()), http(srv.url()) {}
    ServidorPrueba srv;
    ClienteHttp http;
    NegocioPrueba admin;
    NegocioPrueba otro; // a second business
    // Shared by sufijo() and by the key that crear() sends, so every suffix and every request key
    // produced through one Entorno differs from all the others.
    int contador = 0;
    // Increments before formatting, so the first call gives "p1", the next "p2", and so on.
    // Callers that need only the digits, for barcodes, take mid(1) and get "1", "2".
    QString sufijo() { return QStringLiteral("p%1").arg(++contador); }
};


// Parses the body as a JSON array. An error answer that is an object, or a body that is not JSON,
// yields an empty array, so a size check on the result also catches a refused request.
QJsonArray arreglo(const RespuestaHttp &r) { return QJsonDocument::fromJson(r.cuerpo).array(); }

// Collects each item's "nombre" in response order, with an empty string where the key is missing.
// Tests compare this list with an expected one, which pins both which products came back and in
// what order.
QStringList nombres(const QJsonArray &items)
{
    QStringList l;
    for (const QJsonValue &v : items)
        l << v.toObject().value(QStringLiteral("nombre")).toString();
    return l;
}
}

// Runs every test slot once per engine row from initTestCase_data. The fixtures live in entornos_,
// keyed by the motor column value (0 for SQLite, 1 for PostgreSQL), and outlast the individual
// test functions.
class TstProductos : public QObject {
    Q_OBJECT

    std::map<int, std::unique_ptr<Entorno>> entornos_;

    // Returns the fixture for the current global row, building it on first use. init() and every
    // test go through here, so the first caller on each engine pays for the server start and the
    // two business registrations, and later callers reuse them.
    Entorno &e()
    {
        QFETCH_GLOBAL(int, motor);
        // operator[] inserts an empty unique_ptr for an engine not seen before; the null check
        // that follows is what fills it.
        auto &p = entornos_[motor];
        if (!p) {
            p = std::make_unique<Entorno>(motor == 0 ? ServidorPrueba::Motor::SQLite : ServidorPrueba::Motor::PostgreSQL);
            // When the server failed to start no business is registered. init() then fails with
            // srv.error(), and the business ids stay as NegocioPrueba starts them, so the
            // positive-id checks fail too.
            if (p->srv.iniciado()) {
                // The names carry the engine number ("prod0a", "prod1b"), so the businesses
                // registered on the two engines never share a name.
                p->admin = registrarNegocio(p->http, QStringLiteral("prod%1a").arg(motor));
                p->otro = registrarNegocio(p->http, QStringLiteral("prod%1b").arg(motor));
            }
        }
        return *p;
    }

    // A fresh business, for figures that must not see other tests' products.
    NegocioPrueba negocioNuevo(Entorno &en) { return registrarNegocio(en.http, QStringLiteral("nuevo") + en.sufijo()); }

    // Inventory listing route of one business; pagina() and the permission tests append their own
    // query string to it.
    QString base(const NegocioPrueba &n) { return QStringLiteral("/api/productos/inventario/%1").arg(n.idNegocio); }

    // Posts a product and returns its id. Each call sends a new key "k-N" from the shared counter,
    // so two calls with the same body create two products instead of replaying the first answer.
    qint64 crear(Entorno &en, const NegocioPrueba &n, const QJsonObject &cuerpo)
    {
        const RespuestaHttp r = en.http.post(QStringLiteral("/api/productos/"), cuerpo, n.access, "k-" + QByteArray::number(++en.contador));
        // On refusal it only logs; toInteger() of the missing "id_producto" then returns 0, which
        // is why every caller checks that the returned id is greater than zero.
        if (r.status != 201)
            qWarning() << "create refused" << r.status << r.cuerpo;
        return r.json.value(QStringLiteral("id_producto")).toInteger();
    }

    // query is appended exactly as given, so callers must percent-encode any search text
    // themselves.
    QJsonObject pagina(Entorno &en, const NegocioPrueba &n, const QString &query)
    {
        const RespuestaHttp r = en.http.get(base(n) + QLatin1Char('?') + query, n.access);
        // A refused page is logged and its JSON still returned; the caller's comparisons then
        // fail, with the server's message visible in the log.
        if (r.status != 200)
            qWarning() << "page refused" << r.status << r.cuerpo;
        return r.json;
    }

    // Looks a product up by code, percent-encoding the code first. The status is not checked here,
    // so a miss shows up in the caller as an id of 0.
    QJsonObject fichaPorBarras(Entorno &en, const NegocioPrueba &n, const QString &codigo)
    {
        return en.http.get(QStringLiteral("/api/productos/barcode/%1?codigo=%2").arg(n.idNegocio).arg(QString::fromLatin1(QUrl::toPercentEncoding(codigo))),
                           n.access).json;
    }

private slots:
    // Global data: every test function, and every data row of each, runs once per row added here.
    // The PostgreSQL row exists only when hayPostgres() reports a database to use.
    void initTestCase_data()
    {
        QTest::addColumn<int>("motor");
        QTest::newRow("sqlite") << 0;
        if (ServidorPrueba::hayPostgres())
            QTest::newRow("postgresql") << 1;
    }

    // Runs before each test function on each engine. A failed QVERIFY here skips that test, so a
    // server that never started shows as one failure per test, each carrying the server's error
    // text.
    void init()
    {
        Entorno &en = e();
        QVERIFY2(en.srv.iniciado(), qPrintable(en.srv.error()));
        QVERIFY(en.admin.idNegocio > 0);
        QVERIFY(en.otro.idNegocio > 0);
    }

    void crearConClaveIdempotente()
    {
        Entorno &en = e();
        // A price with a fraction of a peso, 12999.6, shows whether the value survives the round
        // trip exactly instead of being rounded to a whole peso.
        const QJsonObject cuerpo = cuerpoProducto(QStringLiteral("Queso campesino"), 12999.6,
                                            {{QStringLiteral("id_negocio"), en.admin.idNegocio},
                                             {QStringLiteral("referencia"), QStringLiteral("QC-1")}});
        // First creation under the key "clave-queso"; the two requests below reuse that key.
        const RespuestaHttp r1 = en.http.post(QStringLiteral("/api/productos/"), cuerpo, en.admin.access, "clave-queso");
        QCOMPARE(r1.status, 201);
        QVERIFY(r1.contentType.startsWith("application/json"));
        QCOMPARE(r1.json.value(QStringLiteral("mensaje")).toString(), QStringLiteral("Producto creado"));
        const qint64 id = r1.json.value(QStringLiteral("id_producto")).toInteger();
        QVERIFY(id > 0);
        const QJsonObject p = r1.json.value(QStringLiteral("producto")).toObject();
        // isDouble fails if the price comes back as a string, even one that would read as the
        // right number.
        QVERIFY(p.value(QStringLiteral("precio_venta")).isDouble());
        QCOMPARE(p.value(QStringLiteral("precio_venta")).toDouble(), 12999.6);
        // No commercial code is sent, so the server generates one, and it must start with "PRD-".
        QVERIFY(p.value(QStringLiteral("codigo_comercial")).toString().startsWith(QStringLiteral("PRD-")));
        QCOMPARE(p.value(QStringLiteral("activo")).toBool(), true);
        // isBool fails if activo comes back as 1 or as the text "true".
        QVERIFY(p.value(QStringLiteral("activo")).isBool());
        QCOMPARE(p.value(QStringLiteral("iva_rate")).toDouble(), 0.19);
        // No opening stock was sent, so the stock must start at zero.
        QCOMPARE(p.value(QStringLiteral("stock_actual")).toDouble(), 0.0);

        // The same key and body replays the answer and creates nothing more.
        const RespuestaHttp r2 = en.http.post(QStringLiteral("/api/productos/"), cuerpo, en.admin.access, "clave-queso");
        QCOMPARE(r2.status, 201);
        QCOMPARE(r2.json.value(QStringLiteral("id_producto")).toInteger(), id);
        // Counting by name is meaningful because no other test creates a product called "Queso
        // campesino" in this fixture.
        QCOMPARE(en.srv.db().valor(QStringLiteral("SELECT COUNT(*) FROM productos WHERE nombre = 'Queso campesino'")).toInt(), 1);
        // The same key with another body is refused.
        QJsonObject otro = cuerpo;
        otro.insert(QStringLiteral("nombre"), QStringLiteral("Queso doble crema"));
        // Only the name differs from the first body. Reusing the key with different content is
        // refused with 422, and nothing new is created.
        QCOMPARE(en.http.post(QStringLiteral("/api/productos/"), otro, en.admin.access, "clave-queso").status, 422);
        // One CREAR audit row for this id means neither the replay nor the refused request wrote
        // to the audit. id_registro is compared as text, so the id is bound as a string.
        QCOMPARE(en.srv.db().valor(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE entidad = 'PRODUCTO' AND accion = 'CREAR' "
                                                  "AND id_registro = :i"), {{":i", QString::number(id)}}).toInt(), 1);
    }

    // Each row carries a body, the status it must receive, and the message that both "mensaje" and
    // "error" must hold.
    void crearRechazaDatosInvalidos_data()
    {
        QTest::addColumn<QJsonObject>("cuerpo");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("mensaje");
        // A name of only spaces must count as missing, so the name is trimmed before the
        // required-field check.
        QTest::newRow("sin nombre") << cuerpoProducto(QStringLiteral("  "), 1000) << 400 << QStringLiteral("El campo nombre del producto es obligatorio");
        // Built by hand instead of with cuerpoProducto, so that precio_venta is truly absent
        // rather than zero.
        QTest::newRow("sin precio") << QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Pan")}} << 400
                                    << QStringLiteral("El campo precio de venta es obligatorio");
        QTest::newRow("precio negativo") << cuerpoProducto(QStringLiteral("Pan"), -1) << 400 << QStringLiteral("El campo precio de venta no puede ser negativo");
        // 10 % is none of the three allowed rates, so the body is refused with the message listing
        // them.
        QTest::newRow("tarifa ilegal") << cuerpoProducto(QStringLiteral("Pan"), 1000, {{QStringLiteral("iva_rate"), 0.1}}) << 400
                                       << QStringLiteral("La tarifa de IVA debe ser 0 %, 5 % o 19 %");
        QTest::newRow("tributo desconocido") << cuerpoProducto(QStringLiteral("Pan"), 1000, {{QStringLiteral("tribute_id"), 7}}) << 400
                                             << QStringLiteral("El tributo debe ser 1 (IVA) o 4 (impuesto al consumo)");
        // The extra entry carries the price as the text "mil". It must be refused as non-numeric
        // rather than read as zero.
        QTest::newRow("precio como texto raro") << cuerpoProducto(QStringLiteral("Pan"), 0, {{QStringLiteral("precio_venta"), QStringLiteral("mil")}}) << 400
                                                << QStringLiteral("El campo precio de venta debe ser un número");
    }

    // Posts to the route without its trailing slash and without a key; the row's body still has to
    // reach the field validation.
    void crearRechazaDatosInvalidos()
    {
        Entorno &en = e();
        QFETCH(QJsonObject, cuerpo);
        QFETCH(int, status);
        QFETCH(QString, mensaje);
        // Counts over the whole table, in every business, so any stray insert caused by a refused
        // body would show up.
        const qint64 antes = en.srv.db().valor(QStringLiteral("SELECT COUNT(*) FROM productos")).toLongLong();
        const RespuestaHttp r = en.http.post(QStringLiteral("/api/productos"), cuerpo, en.admin.access);
        QCOMPARE(r.status, status);
        QCOMPARE(r.json.value(QStringLiteral("mensaje")).toString(), mensaje);
        // Both keys must carry the same text for the same refusal.
        QCOMPARE(r.json.value(QStringLiteral("error")).toString(), mensaje);
        QCOMPARE(en.srv.db().valor(QStringLiteral("SELECT COUNT(*) FROM productos")).toLongLong(), antes);
    }

    // Each row edits a product stored at 12999.6, sending a price or none, and names the price
    // that must remain afterwards.
    void editarConservaPrecio_data()
    {
        QTest::addColumn<QJsonValue>("precioEnviado"); // undefined: key left out
        QTest::addColumn<double>("precioFinal");
        // Leaving the key out must keep the stored price untouched.
        QTest::newRow("sin la clave") << QJsonValue(QJsonValue::Undefined) << 12999.6;
        // 12999.6 rounded to a whole peso is 13000, so sending exactly 13000 counts as the editor
        // echoing its displayed value, and the stored 12999.6 is kept.
        QTest::newRow("redondeado como lo muestra el editor") << QJsonValue(13000.0) << 12999.6;
        QTest::newRow("cambiado de verdad") << QJsonValue(14500.0) << 14500.0;
        // 12999.55 is not a whole-peso value, so it cannot be the rounded display of 12999.6; it
        // is a real change and is stored as sent.
        QTest::newRow("otro precio con centavos") << QJsonValue(12999.55) << 12999.55;
        // 12999 is one below the rounded 13000, so it also counts as a real change and replaces
        // the stored price.
        QTest::newRow("un peso menos") << QJsonValue(12999.0) << 12999.0;
    }

    void editarConservaPrecio()
    {
        Entorno &en = e();
        QFETCH(QJsonValue, precioEnviado);
        QFETCH(double, precioFinal);
        // The name gets a new suffix on each row because the fixture's business keeps every
        // product made by earlier rows.
        const qint64 id = crear(en, en.admin, cuerpoProducto(QStringLiteral("Jamón ") + en.sufijo(), 12999.6));
        QVERIFY(id > 0);
        // The 0 price only satisfies cuerpoProducto. The key is removed next and put back only
        // when the row sends a price.
        QJsonObject cuerpo = cuerpoProducto(QStringLiteral("Jamón ahumado ") + en.sufijo(), 0,
                                      {{QStringLiteral("id_negocio"), en.admin.idNegocio}, {QStringLiteral("id_producto"), id}});
        cuerpo.remove(QStringLiteral("precio_venta"));
        if (!precioEnviado.isUndefined())
            cuerpo.insert(QStringLiteral("precio_venta"), precioEnviado);
        // The product is addressed by id in the path; the body names the same id and the business
        // as well.
        const RespuestaHttp r = en.http.put(QStringLiteral("/api/productos/%1").arg(id), cuerpo, en.admin.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("mensaje")).toString(), QStringLiteral("Producto actualizado"));
        const QJsonObject p = r.json.value(QStringLiteral("producto")).toObject();
        QCOMPARE(p.value(QStringLiteral("precio_venta")).toDouble(), precioFinal);
        // The new name came through, so the edit was applied while the price rule held.
        QVERIFY(p.value(QStringLiteral("nombre")).toString().startsWith(QStringLiteral("Jamón ahumado")));
        // Exactly what the database keeps, in cents.
        QCOMPARE(en.srv.db().valor(QStringLiteral("SELECT precio_venta FROM productos WHERE id_producto = :i"), {{":i", id}}).toLongLong(),
                 qint64(std::llround(precioFinal * 100)));
    }

    // Each row holds a search text and the names the inventory page must list, in name order, with
    // products in every state included.
    void buscar_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("esperados");
        // The unaccented "cafe" must match "Café", so accents are ignored on both the stored terms
        // and the typed words.
        QTest::newRow("sin tilde encuentra con tilde") << QStringLiteral("cafe") << QStringList{QStringLiteral("Café de Colombia")};
        QTest::newRow("mayúsculas y tilde") << QStringLiteral("AZÚCAR") << QStringList{QStringLiteral("Azúcar Manuelita")};
        // "arroz" matches the name and "500" the reference AR-500. Each typed word must match some
        // term of the product, though not necessarily in the same field.
        QTest::newRow("palabras en campos distintos") << QStringLiteral("arroz 500") << QStringList{QStringLiteral("Arroz Diana")};
        // The hyphenated reference is found typed in lower case.
        QTest::newRow("referencia con guion") << QStringLiteral("ar-500") << QStringList{QStringLiteral("Arroz Diana")};
        // Words match as prefixes of terms: "manu" finds "Manuelita".
        QTest::newRow("prefijo de palabra") << QStringLiteral("manu") << QStringList{QStringLiteral("Azúcar Manuelita")};
        // A prefix of the barcode 7702001000123 is enough to find its product.
        QTest::newRow("código de barras") << QStringLiteral("7702001") << QStringList{QStringLiteral("Aceite Girasol")};
        // "a" starts a word in three of the four names, Aceite, Arroz and Azúcar; "Café de
        // Colombia" has no word starting with a.
        QTest::newRow("dos productos") << QStringLiteral("a") << QStringList{QStringLiteral("Aceite Girasol"), QStringLiteral("Arroz Diana"),
                                                                             QStringLiteral("Azúcar Manuelita")};
        QTest::newRow("nada") << QStringLiteral("xyz") << QStringList{};
        // A text with no letters or digits yields no words, so the page is unfiltered and lists
        // all four products.
        QTest::newRow("solo signos es sin filtro") << QStringLiteral("--") << QStringList{QStringLiteral("Aceite Girasol"), QStringLiteral("Arroz Diana"),
                                                                                         QStringLiteral("Azúcar Manuelita"), QStringLiteral("Café de Colombia")};
    }

    void buscar()
    {
        Entorno &en = e();
        QFETCH(QString, texto);
        QFETCH(QStringList, esperados);
        // Static, so the four products are created once per engine and every data row reuses them.
        // A dedicated business keeps other tests' products out of the results and totals.
        static std::map<int, NegocioPrueba> negocios;
        QFETCH_GLOBAL(int, motor);
        // Keyed by engine, since each engine runs against its own server and database.
        if (!negocios.count(motor)) {
            NegocioPrueba n = registrarNegocio(en.http, QStringLiteral("busca%1").arg(motor));
            QVERIFY(crear(en, n, cuerpoProducto(QStringLiteral("Café de Colombia"), 18000)) > 0);
            QVERIFY(crear(en, n, cuerpoProducto(QStringLiteral("Arroz Diana"), 4500, {{QStringLiteral("referencia"), QStringLiteral("AR-500")}})) > 0);
            QVERIFY(crear(en, n, cuerpoProducto(QStringLiteral("Azúcar Manuelita"), 5200)) > 0);
            QVERIFY(crear(en, n, cuerpoProducto(QStringLiteral("Aceite Girasol"), 9900, {{QStringLiteral("codigo_barras"), QStringLiteral("7702001000123")}})) > 0);
            negocios[motor] = n;
        }
        const NegocioPrueba &n = negocios[motor];
        // Name order ascending, every state, and 50 per page, so all matches fit on page one.
        const QJsonObject r = pagina(en, n, QStringLiteral("page=1&per_page=50&search=%1&sort_by=nombre&ascending=true&estado=TODOS")
                                                .arg(QString::fromLatin1(QUrl::toPercentEncoding(texto))));
        QCOMPARE(nombres(r.value(QStringLiteral("items")).toArray()), esperados);
        // total counts all matches, not only the items on the page; here the two agree because
        // everything fits.
        QCOMPARE(r.value(QStringLiteral("total")).toInteger(), esperados.size());
    }

    void busquedaAmplia()
    {
        // A search matching thousands of products: its first pages walk the order's index.
        Entorno &en = e();
        // A new business, so the counts below are exactly this test's rows.
        const NegocioPrueba n = negocioNuevo(en);
        QVERIFY(n.idNegocio > 0);
        // Rows are written straight to the database, skipping the API, to produce thousands
        // quickly; their search terms are therefore written by hand as well.
        BaseDatos &db = en.srv.db();
        // One transaction around all 6300 inserts; confirmar() below commits them together.
        db.comenzar();
        // 5200 "Alfa" and, last in name order, 1100 "Zeta".
        for (int i = 0; i < 6300; ++i) {
            // Alfa numbers are zero-padded to five digits so that text order equals numeric order,
            // for instance Alfa 00003 before Alfa 00010. Zeta names are not padded and all sort
            // after Alfa.
            const QString nombre = i < 5200 ? QStringLiteral("Alfa %1").arg(i, 5, 10, QLatin1Char('0')) : QStringLiteral("Zeta %1").arg(i);
            // Prices in cents follow 100000 + (i × 7919) % 500000, spread from 100000 to 599999.
            // Every index ending in 3 is inactive, which is 520 of the 5200 Alfa rows.
            const qint64 id = db.insertar(QStringLiteral(
                "INSERT INTO productos (id_negocio, codigo_comercial, nombre, nombre_orden, precio_venta, activo, creado_en, actualizado_en) "
                "VALUES (:n, :c, :nom, LOWER(:nom), :pv, :a, '2026-01-01T00:00:00', '2026-01-01T00:00:00') RETURNING id_producto"),
                {{":n", n.idNegocio}, {":c", QStringLiteral("A-%1").arg(i)}, {":nom", nombre}, {":pv", qint64(100000 + (i * 7919) % 500000)},
                 {":a", i % 10 == 3 ? 0 : 1}});
            // Two terms per product: the first word in lower case ("alfa" or "zeta") and the
            // second word as written, the number. The search "alf" below can match only the first
            // term.
            db.ejecutar(QStringLiteral("INSERT INTO busqueda_terminos (id_negocio, entidad, termino, id_registro) VALUES "
                                       "(:n, 'producto', :t, :i), (:n, 'producto', :u, :i)"),
                        {{":n", n.idNegocio}, {":t", nombre.section(QLatin1Char(' '), 0, 0).toLower()},
                         {":u", nombre.section(QLatin1Char(' '), 1, 1)}, {":i", id}});
        }
        db.confirmar();
        // Active only: 5200 minus the 520 inactive rows (i = 3, 13, …, 5193) gives 4680. The first
        // five active names skip Alfa 00003, which is inactive.
        QJsonObject r = pagina(en, n, QStringLiteral("page=1&per_page=5&search=alf&sort_by=nombre&ascending=true&estado=ACTIVOS"));
        QCOMPARE(r.value(QStringLiteral("total")).toInteger(), 5200 - 520);
        QCOMPARE(nombres(r.value(QStringLiteral("items")).toArray()),
                 (QStringList{QStringLiteral("Alfa 00000"), QStringLiteral("Alfa 00001"), QStringLiteral("Alfa 00002"),
                              QStringLiteral("Alfa 00004"), QStringLiteral("Alfa 00005")}));
        // Every state, page 2 of size 3 covers positions 3 to 5, so Alfa 00003 is back.
        r = pagina(en, n, QStringLiteral("page=2&per_page=3&search=alf&sort_by=nombre&ascending=true&estado=TODOS"));
        QCOMPARE(r.value(QStringLiteral("total")).toInteger(), 5200);
        QCOMPARE(nombres(r.value(QStringLiteral("items")).toArray()),
                 (QStringList{QStringLiteral("Alfa 00003"), QStringLiteral("Alfa 00004"), QStringLiteral("Alfa 00005")}));
        // Descending, the first thousand names are all Zeta: the matches come from the index instead.
        r = pagina(en, n, QStringLiteral("page=1&per_page=3&search=alf&sort_by=nombre&ascending=false&estado=TODOS"));
        // The three highest Alfa numbers, in reverse order.
        QCOMPARE(nombres(r.value(QStringLiteral("items")).toArray()),
                 (QStringList{QStringLiteral("Alfa 05199"), QStringLiteral("Alfa 05198"), QStringLiteral("Alfa 05197")}));
        // Far pages read the matches from the index instead; both agree on the order.
        r = pagina(en, n, QStringLiteral("page=1733&per_page=3&search=alf&sort_by=nombre&ascending=false&estado=TODOS"));
        // Descending, position j holds Alfa 5199 − j. Page 1733 of size 3 covers positions 5196 to
        // 5198, which are Alfa 00003, 00002 and 00001.
        QCOMPARE(nombres(r.value(QStringLiteral("items")).toArray()),
                 (QStringList{QStringLiteral("Alfa 00003"), QStringLiteral("Alfa 00002"), QStringLiteral("Alfa 00001")}));
        // Price descending with one item per page: it must be the highest price among the Alfa
        // rows. The database holds cents and the API answers in pesos, hence the division by 100.
        r = pagina(en, n, QStringLiteral("page=1&per_page=1&search=alf&sort_by=precio_venta&ascending=false&estado=TODOS"));
        QCOMPARE(r.value(QStringLiteral("items")).toArray().at(0).toObject().value(QStringLiteral("precio_venta")).toDouble(),
                 en.srv.db().valor(QStringLiteral("SELECT MAX(precio_venta) FROM productos WHERE id_negocio = :n AND nombre LIKE 'Alfa%'"),
                                   {{":n", n.idNegocio}}).toDouble() / 100.0);
        // The catalogue lists only active entries, hence the same 4680. Page 2 of size 30 starts
        // at the 31st active name: the first thirty Alfa names contain three inactive ones,
        // leaving 27, then 00030 to 00032 follow, 00033 is skipped, so Alfa 00034 comes first.
        r = en.http.get(QStringLiteral("/api/catalogo/%1?page=2&per_page=30&search=alfa").arg(n.idNegocio), n.access).json;
        QCOMPARE(r.value(QStringLiteral("total")).toInteger(), 5200 - 520);
        QCOMPARE(r.value(QStringLiteral("items")).toArray().at(0).toObject().value(QStringLiteral("nombre")).toString(), QStringLiteral("Alfa 00034"));
    }

    // Each row is a search text, a state filter, a direction, a 1-based page number, a page size,
    // a choice between the catalogue route and the inventory page, and an optional change to apply
    // first.
    void busquedaComoLaReferencia_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("estado");
        QTest::addColumn<bool>("ascendente");
        QTest::addColumn<int>("numero");
        QTest::addColumn<int>("porPagina");
        QTest::addColumn<bool>("catalogo");
        // A change made to the catalogue before the search (they add up, in the order of the rows).
        QTest::addColumn<QString>("cambio");
        // The estado values as the API spells them.
        const QString todos = QStringLiteral("TODOS"), activos = QStringLiteral("ACTIVOS"), inactivos = QStringLiteral("INACTIVOS");
        // A word that starts several terms (pan, panela, panales, pancito), one term, several words
        // both common, one rare, none; accents and case; digits and leading zeros; a letter or a digit
        // that starts too many terms to list; later pages and past the last one.
        QTest::newRow("varios términos") << QStringLiteral("pan") << todos << true << 1 << 7 << false << QString();
        QTest::newRow("varios términos, activos, descendente, página 3") << QStringLiteral("pan") << activos << false << 3 << 7 << false << QString();
        QTest::newRow("varios términos, inactivos") << QStringLiteral("pan") << inactivos << true << 2 << 4 << false << QString();
        QTest::newRow("un término, página 2") << QStringLiteral("panela") << todos << true << 2 << 5 << false << QString();
        QTest::newRow("un término, descendente") << QStringLiteral("ARROZ") << activos << false << 1 << 9 << false << QString();
        QTest::newRow("tilde y mayúsculas") << QStringLiteral("AZÚ") << todos << true << 2 << 6 << false << QString();
        QTest::newRow("dos palabras comunes") << QStringLiteral("arroz dia") << todos << true << 1 << 6 << false << QString();
        QTest::newRow("dos palabras, descendente, página 2") << QStringLiteral("pan dia") << activos << false << 2 << 3 << false << QString();
        QTest::newRow("dos palabras de un término, descendente, página 2") << QStringLiteral("arroz roa") << activos << false << 2 << 3 << false << QString();
        QTest::newRow("tres palabras de un término") << QStringLiteral("arroz diana 500") << todos << true << 1 << 50 << false << QString();
        QTest::newRow("dos palabras frecuentes") << QStringLiteral("diana 500") << todos << true << 1 << 8 << false << QString();
        QTest::newRow("dos palabras frecuentes, varios términos, activos, página 3") << QStringLiteral("dia g") << activos << true << 3 << 8 << false << QString();
        QTest::newRow("dos palabras frecuentes, inactivos, descendente") << QStringLiteral("kg roa") << inactivos << false << 1 << 5 << false << QString();
        QTest::newRow("una palabra rara") << QStringLiteral("pan zenú") << todos << true << 1 << 50 << false << QString();
        QTest::newRow("tres palabras") << QStringLiteral("pan dia 500") << todos << true << 1 << 50 << false << QString();
        QTest::newRow("referencia con ceros") << QStringLiteral("00012") << todos << true << 1 << 20 << false << QString();
        QTest::newRow("sin los ceros") << QStringLiteral("12") << todos << true << 1 << 20 << false << QString();
        QTest::newRow("un dígito: demasiados términos") << QStringLiteral("1") << activos << false << 2 << 8 << false << QString();
        QTest::newRow("una letra de varios términos") << QStringLiteral("p") << todos << true << 3 << 8 << false << QString();
        QTest::newRow("demasiados términos y otra palabra") << QStringLiteral("arroz 1") << todos << true << 1 << 20 << false << QString();
        QTest::newRow("nada") << QStringLiteral("xyz") << todos << true << 1 << 7 << false << QString();
        QTest::newRow("una palabra sin nada") << QStringLiteral("arroz xyz") << todos << true << 1 << 7 << false << QString();
        QTest::newRow("después de la última página") << QStringLiteral("pan") << todos << true << 40 << 7 << false << QString();
        QTest::newRow("catálogo, varios términos") << QStringLiteral("pan") << activos << true << 2 << 7 << true << QString();
        QTest::newRow("catálogo, dos palabras") << QStringLiteral("azucar man") << activos << true << 1 << 5 << true << QString();
        // After each kind of change: a product that has two terms of one word (its terms' counts no
        // longer add up), a rename, a deactivation, stock across the low-stock line, a deletion,
        // an import.
        QTest::newRow("alta con dos términos de una palabra") << QStringLiteral("pan") << todos << true << 1 << 7 << false << QStringLiteral("alta");
        // Relies on the product added by the "alta" row just before it.
        QTest::newRow("alta, dos términos de una palabra") << QStringLiteral("panc") << todos << true << 1 << 7 << false << QString();
        QTest::newRow("alta, activos") << QStringLiteral("panc") << activos << true << 1 << 7 << false << QString();
        // Renames the first "Arroz…" product; the rows after it also see the rename.
        QTest::newRow("renombrado") << QStringLiteral("pan") << activos << false << 2 << 7 << false << QStringLiteral("renombrar");
        QTest::newRow("renombrado, el nombre de antes") << QStringLiteral("arroz") << todos << true << 1 << 9 << false << QString();
        QTest::newRow("renombrado, dos palabras frecuentes") << QStringLiteral("roa 500") << todos << true << 1 << 9 << false << QString();
        // Deactivates the first Azúcar Manuelita product, moving it from the active counts to the
        // inactive ones.
        QTest::newRow("desactivado") << QStringLiteral("azu") << inactivos << true << 1 << 9 << false << QStringLiteral("desactivar");
        QTest::newRow("desactivado, dos palabras") << QStringLiteral("azucar man") << activos << true << 1 << 5 << false << QString();
        QTest::newRow("desactivado, dos palabras frecuentes") << QStringLiteral("manuelita 500") << inactivos << true << 1 << 5 << false << QString();
        // Moves every café and panela product across the low-stock line, straight in the database.
        QTest::newRow("stock") << QStringLiteral("cafe") << activos << true << 1 << 9 << false << QStringLiteral("stock");
        QTest::newRow("stock, varios términos") << QStringLiteral("pan") << todos << true << 1 << 9 << false << QString();
        QTest::newRow("stock, dos palabras frecuentes") << QStringLiteral("diana g") << activos << true << 1 << 9 << false << QString();
        // Deletes the first Papel product and also the product added by the "alta" row, so it only
        // works after that row has run.
        QTest::newRow("eliminado") << QStringLiteral("papel") << todos << true << 1 << 9 << false << QStringLiteral("eliminar");
        QTest::newRow("eliminado, una palabra rara") << QStringLiteral("pan zenu") << todos << true << 1 << 9 << false << QString();
        QTest::newRow("eliminado, dos palabras frecuentes") << QStringLiteral("aguila 500") << todos << true << 1 << 9 << false << QString();
        // Imports a workbook through the upload endpoint; the later rows search with the imported
        // products present.
        QTest::newRow("importado") << QStringLiteral("migrado") << todos << true << 1 << 9 << false << QStringLiteral("importar");
        QTest::newRow("importado, varios términos") << QStringLiteral("pro") << activos << true << 1 << 9 << false << QString();
        QTest::newRow("importado, catálogo") << QStringLiteral("pan") << activos << true << 1 << 7 << true << QString();
        QTest::newRow("importado, dos palabras frecuentes") << QStringLiteral("diana 1") << todos << true << 1 << 7 << false << QString();
    }

    void busquedaComoLaReferencia()
    {
        // Every plan of a search gives the page, total and low-stock count of one plain query: the
        // products with a word starting with each word typed, in name order.
        Entorno &en = e();
        QFETCH(QString, texto);
        QFETCH(QString, estado);
        QFETCH(bool, ascendente);
        QFETCH(int, numero);
        QFETCH(int, porPagina);
        QFETCH(bool, catalogo);
        QFETCH(QString, cambio);
        // Static, so the 260 products are built once per engine and each row's change accumulates
        // on the same data.
        static std::map<int, NegocioPrueba> negocios;
        QFETCH_GLOBAL(int, motor);
        BaseDatos &db = en.srv.db();
        if (!negocios.count(motor)) {
            const NegocioPrueba n = negocioNuevo(en);
            QVERIFY(n.idNegocio > 0);
            const QStringList tipos = {QStringLiteral("Panela"), QStringLiteral("Pan tajado"), QStringLiteral("Pañales"), QStringLiteral("Pancito"),
                                       QStringLiteral("Arroz"), QStringLiteral("Azúcar"), QStringLiteral("Café"), QStringLiteral("Papel")};
            const QStringList marcas = {QStringLiteral("Diana"), QStringLiteral("Manuelita"), QStringLiteral("Roa"), QStringLiteral("Dia"),
                                        QStringLiteral("Águila"), QStringLiteral("Zenú")};
            const QStringList tamanos = {QStringLiteral("500 g"), QStringLiteral("1 kg"), QStringLiteral("250 g")};
            db.comenzar();
            // Product i takes kind i % 8, brand (i / 8) % 5 except i = 77, and size (i / 40) % 3.
            // For i = 77 that gives kind 5 and size 1: "Azúcar Zenú 1 kg".
            for (int i = 0; i < 260; ++i) {
                // Zenú only once; names repeat, so the id breaks ties.
                const QString marca = marcas.at(i == 77 ? 5 : (i / 8) % 5);
                // Many products share a name, so tests that order by name depend on the id as the
                // second sort key.
                const QString nombre = QStringLiteral("%1 %2 %3").arg(tipos.at(i % 8), marca, tamanos.at((i / 40) % 3));
                // Codes run C-00001 to C-00260. References are i % 30 padded to five digits, so
                // "00012" belongs to the nine products with i = 12, 42, …, 252.
                const QString codigo = QStringLiteral("C-%1").arg(i + 1, 5, 10, QLatin1Char('0'));
                const QString referencia = QStringLiteral("%1").arg(i % 30, 5, 10, QLatin1Char('0'));
                // Stock i % 11, from 0 to 10, goes into both stock columns. A product is inactive
                // when i % 7 == 3.
                const qint64 id = db.insertar(QStringLiteral(
                    "INSERT INTO productos (id_negocio, codigo_comercial, referencia, nombre, nombre_orden, precio_venta, stock_actual, "
                    "stock_empaquetado, activo, creado_en, actualizado_en) VALUES (:n, :c, :r, :nom, :o, 100000, :s, :s, :a, "
                    "'2026-01-01T00:00:00', '2026-01-01T00:00:00') RETURNING id_producto"),
                    {{":n", n.idNegocio}, {":c", codigo}, {":r", referencia}, {":nom", nombre}, {":o", busqueda::normalizar(nombre)},
                     {":s", double(i % 11)}, {":a", i % 7 == 3 ? 0 : 1}});
                // Terms are written through the same indexing call the server uses, from name,
                // reference and code, so only the later updates can make the kept figures drift.
                busqueda::indexar(db, n.idNegocio, QStringLiteral("producto"), id, {nombre, referencia, codigo});
            }
            // Stock and state that change after the words were written cross the low-stock line
            // both ways.
            db.ejecutar(QStringLiteral("UPDATE productos SET stock_actual = 40 WHERE id_negocio = :n AND stock_actual <= 2"), {{":n", n.idNegocio}});
            // Stock 10 drops to 1 and crosses into low stock.
            db.ejecutar(QStringLiteral("UPDATE productos SET stock_actual = 1 WHERE id_negocio = :n AND stock_actual = 10"), {{":n", n.idNegocio}});
            // Products whose id is a multiple of 13 switch state, active to inactive or back.
            db.ejecutar(QStringLiteral("UPDATE productos SET activo = 1 - activo WHERE id_negocio = :n AND id_producto % 13 = 0"), {{":n", n.idNegocio}});
            db.confirmar();
            negocios[motor] = n;
        }
        const NegocioPrueba &n = negocios[motor];
        // The first product (by id) whose name starts so.
        const auto primero = [&](const QString &nombre) {
            // Looks for the lowest id whose nombre_orden starts with the given text; callers write
            // it lower case and without accents, as nombre_orden must hold it for LIKE to match.
            return db.valor(QStringLiteral("SELECT MIN(id_producto) FROM productos WHERE id_negocio = :n AND nombre_orden LIKE :o"),
                            {{":n", n.idNegocio}, {":o", nombre + QLatin1Char('%')}}).toLongLong();
        };
        // The row's change is made before any check, so both the kept counts and the reference
        // query below see it.
        if (cambio == QStringLiteral("alta")) {
            // Opening stock 2 puts the new product below the low-stock line. Its name adds pan,
            // pancito, pancake and Zenú, the second product with that rare brand.
            QVERIFY(crear(en, n, cuerpoProducto(QStringLiteral("Pancito Pancake de pan Zenú"), 1200, {{QStringLiteral("stock_inicial"), 2}})) > 0);
        } else if (cambio == QStringLiteral("renombrar")) {
            // Only nombre is sent and the rest of the product stays. The first arroz product loses
            // its arroz term and gains pan, panela and roa.
            QCOMPARE(en.http.put(QStringLiteral("/api/productos/%1").arg(primero(QStringLiteral("arroz"))),
                                 {{QStringLiteral("nombre"), QStringLiteral("Pan Panela Roa")}}, n.access).status, 200);
        } else if (cambio == QStringLiteral("desactivar")) {
            // Sends only activo false, which deactivates without deleting.
            QCOMPARE(en.http.put(QStringLiteral("/api/productos/%1").arg(primero(QStringLiteral("azucar manuelita"))),
                                 {{QStringLiteral("activo"), false}}, n.access).status, 200);
        } else if (cambio == QStringLiteral("stock")) {
            // Café and panela products at or below 5 go to 30 and the rest to 3, so every one of
            // them crosses the low-stock line, written without the API; the kept figures must
            // still follow.
            db.ejecutar(QStringLiteral("UPDATE productos SET stock_actual = CASE WHEN stock_actual <= 5 THEN 30 ELSE 3 END "
                                       "WHERE id_negocio = :n AND (nombre_orden LIKE 'cafe%' OR nombre_orden LIKE 'pane%')"), {{":n", n.idNegocio}});
        } else if (cambio == QStringLiteral("eliminar")) {
            // Removes a product through the API; the kept counts and pairs must drop its terms.
            QCOMPARE(en.http.del(QStringLiteral("/api/productos/%1").arg(primero(QStringLiteral("papel"))), n.access).status, 200);
            QCOMPARE(en.http.del(QStringLiteral("/api/productos/%1").arg(primero(QStringLiteral("pancito pancake"))), n.access).status, 200);
        } else if (cambio == QStringLiteral("importar")) {
            // Uploads a workbook built by the import helpers, under the key "importar-busqueda";
            // the import must keep the counts as exact as single writes do.
            QCOMPARE(importacion_prueba::subir(en.http, n, libro_prueba::libroXlsx(importacion_prueba::migracion(0, 6, 0)), true, "importar-busqueda")
                         .status, 200);
        }
        // The words' kept counts and pairs are those of the word index's rows (compared as text: an
        // engine may give a sum as another numeric type).
        const auto filas = [&](const QString &sql) { return QJsonDocument(db.filas(sql, {{":n", n.idNegocio}})).toJson(QJsonDocument::Compact); };
        // Per term: how many term rows, how many of them active, and how many both active and
        // flagged low stock, computed from the term rows themselves.
        const QString cuentas = QStringLiteral(
            "SELECT termino, COUNT(*) AS registros, SUM(CASE WHEN activo = 1 THEN 1 ELSE 0 END) AS activos, "
            "SUM(CASE WHEN activo = 1 AND bajo_stock = 1 THEN 1 ELSE 0 END) AS bajo_stock FROM busqueda_terminos "
            "WHERE id_negocio = :n AND entidad = 'producto' GROUP BY termino ORDER BY termino");
        // The kept busqueda_cuentas figures must equal those computed from busqueda_terminos after
        // every change made so far.
        QCOMPARE(filas(QStringLiteral("SELECT termino, registros, activos, bajo_stock FROM busqueda_cuentas WHERE id_negocio = :n "
                                      "AND entidad = 'producto' ORDER BY termino")),
                 filas(cuentas));
        // busqueda_pares keeps, for each product, each pair of its terms that share a first
        // letter, the lower term first; it must equal the self-join that derives the same pairs.
        QCOMPARE(filas(QStringLiteral("SELECT id_registro, termino_a, termino_b FROM busqueda_pares WHERE id_negocio = :n "
                                      "AND entidad = 'producto' ORDER BY 1, 2, 3")),
                 filas(QStringLiteral("SELECT a.id_registro, a.termino AS termino_a, b.termino AS termino_b FROM busqueda_terminos a "
                                         "JOIN busqueda_terminos b ON b.entidad = a.entidad AND b.id_registro = a.id_registro "
                                         "AND b.termino > a.termino AND SUBSTR(b.termino, 1, 1) = SUBSTR(a.termino, 1, 1) "
                                         "WHERE a.id_negocio = :n AND a.entidad = 'producto' ORDER BY 1, 2, 3")));
        // The kept pairs of the words marked for them are those of the rows, and some are kept here.
        const QByteArray pares = filas(QStringLiteral("SELECT termino_a, termino_b, registros, activos, bajo_stock FROM busqueda_pares_cuentas "
                                                   "WHERE id_negocio = :n AND entidad = 'producto' ORDER BY 1, 2"));
        // Derived pair figures cover only pairs whose two terms are both marked con_pares in
        // busqueda_cuentas, whatever their first letters, grouped per pair with the same three
        // counts.
        QCOMPARE(pares, filas(QStringLiteral(
            "SELECT a.termino AS termino_a, b.termino AS termino_b, COUNT(*) AS registros, SUM(CASE WHEN a.activo = 1 THEN 1 ELSE 0 END) AS activos, "
            "SUM(CASE WHEN a.activo = 1 AND a.bajo_stock = 1 THEN 1 ELSE 0 END) AS bajo_stock FROM busqueda_terminos a "
            "JOIN busqueda_terminos b ON b.entidad = a.entidad AND b.id_registro = a.id_registro AND b.termino > a.termino "
            "JOIN busqueda_cuentas ca ON ca.id_negocio = a.id_negocio AND ca.entidad = a.entidad AND ca.termino = a.termino AND ca.con_pares = 1 "
            "JOIN busqueda_cuentas cb ON cb.id_negocio = a.id_negocio AND cb.entidad = a.entidad AND cb.termino = b.termino AND cb.con_pares = 1 "
            "WHERE a.id_negocio = :n AND a.entidad = 'producto' GROUP BY a.termino, b.termino ORDER BY 1, 2")));
        // Guards against both sides being empty: "diana" and "g", from the "500 g" and "250 g"
        // sizes, are frequent enough to be marked, and products carrying both must appear.
        QVERIFY(pares.contains(R"("termino_a":"diana","termino_b":"g")"));

        // The reference.
        ParametrosLista p{{QStringLiteral(":n"), n.idNegocio}};
        // The reference query applies the state filter the same way the request's estado parameter
        // asks.
        QString sql = QStringLiteral("SELECT p.id_producto, p.activo, p.stock_actual FROM productos p WHERE p.id_negocio = :n");
        if (estado != QStringLiteral("TODOS"))
            sql += estado == QStringLiteral("ACTIVOS") ? QStringLiteral(" AND p.activo = 1") : QStringLiteral(" AND p.activo = 0");
        // The typed text is split the way the server splits it; each word adds one EXISTS
        // condition.
        const QStringList palabras = busqueda::palabras(texto);
        for (int k = 0; k < palabras.size(); ++k) {
            // A term matches word k when it lies in the range from the word up to
            // limiteSuperior(word), excluded; every word must match some term of the same product.
            sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM busqueda_terminos t WHERE t.entidad = 'producto' AND t.id_registro = p.id_producto "
                                  "AND t.termino >= :d%1 AND t.termino < :h%1)").arg(k);
            p.append({QStringLiteral(":d%1").arg(k), palabras.at(k)});
            p.append({QStringLiteral(":h%1").arg(k), busqueda::limiteSuperior(palabras.at(k))});
        }
        const QString dir = ascendente ? QStringLiteral("ASC") : QStringLiteral("DESC");
        // Ties on nombre_orden are broken by id in the same direction, the ordering every search
        // plan must reproduce.
        const QJsonArray todos = db.filas(sql + QStringLiteral(" ORDER BY p.nombre_orden %1, p.id_producto %1").arg(dir), p);
        QList<qint64> esperados;
        qint64 bajos = 0;
        // With numero 3 and porPagina 7 the page holds indices 14 to 20. For a page past the end,
        // such as 40, the expected list stays empty.
        for (int i = 0; i < todos.size(); ++i) {
            const QJsonObject f = todos.at(i).toObject();
            if (i >= (numero - 1) * porPagina && i < numero * porPagina)
                esperados << f.value(QStringLiteral("id_producto")).toInteger();
            // The low-stock count covers every match, not only the page, and counts active
            // products with stock at most 5.
            bajos += f.value(QStringLiteral("activo")).toInteger() == 1 && f.value(QStringLiteral("stock_actual")).toDouble() <= 5;
        }

        const QString buscado = QString::fromLatin1(QUrl::toPercentEncoding(texto));
        // The catalogue request sends no sort or state; its rows use activos and ascending so that
        // the reference matches what the catalogue lists. incluir=producto leaves services out.
        const QJsonObject r = catalogo
            ? en.http.get(QStringLiteral("/api/catalogo/%1?incluir=producto&page=%2&per_page=%3&search=%4").arg(n.idNegocio).arg(numero).arg(porPagina).arg(buscado),
                          n.access).json
            : pagina(en, n, QStringLiteral("page=%1&per_page=%2&search=%3&sort_by=nombre&ascending=%4&estado=%5")
                                .arg(numero).arg(porPagina).arg(buscado, ascendente ? QStringLiteral("true") : QStringLiteral("false"), estado));
        QList<qint64> ids;
        for (const QJsonValue &v : r.value(QStringLiteral("items")).toArray())
            ids << v.toObject().value(QStringLiteral("id_producto")).toInteger();
        QCOMPARE(ids, esperados);
        // The total is the full match count, whichever plan the server used.
        QCOMPARE(r.value(QStringLiteral("total")).toInteger(), todos.size());
        // Every plan here must report an exact total, never an estimate.
        QCOMPARE(r.value(QStringLiteral("total_exacto")).toBool(), true);
        // Only the inventory answer carries the summary cards.
        if (!catalogo)
            QCOMPARE(r.value(QStringLiteral("resumen")).toObject().value(QStringLiteral("bajo_stock")).toInteger(), bajos);
    }

    void ordenarYPaginar()
    {
        Entorno &en = e();
        // A new business, so the five products below are the whole listing.
        const NegocioPrueba n = negocioNuevo(en);
        QVERIFY(n.idNegocio > 0);
        // Names starting with an accented letter, with Ñ and in lower case test the collation used
        // for name order.
        const QList<QPair<QString, double>> datos = {{QStringLiteral("Panela"), 3000}, {QStringLiteral("Ñame"), 2500},
                                                     {QStringLiteral("ácido cítrico"), 8000}, {QStringLiteral("Banano"), 1200},
                                                     {QStringLiteral("Leche"), 4200}};
        for (const auto &[nom, precio] : datos)
            QVERIFY(crear(en, n, cuerpoProducto(nom, precio)) > 0);
        // Ñame sorts as an N, between Leche and Panela, and "ácido" as an a, before Banano.
        QJsonObject r = pagina(en, n, QStringLiteral("page=1&per_page=50&search=&sort_by=nombre&ascending=true&estado=TODOS"));
        // Accents and case do not move a name out of its letter.
        QCOMPARE(nombres(r.value(QStringLiteral("items")).toArray()),
                 (QStringList{QStringLiteral("ácido cítrico"), QStringLiteral("Banano"), QStringLiteral("Leche"), QStringLiteral("Ñame"),
                              QStringLiteral("Panela")}));
        // Price descending: ácido cítrico at 8000 first, Banano at 1200 last.
        r = pagina(en, n, QStringLiteral("page=1&per_page=50&search=&sort_by=precio_venta&ascending=false&estado=TODOS"));
        QCOMPARE(nombres(r.value(QStringLiteral("items")).toArray()).first(), QStringLiteral("ácido cítrico"));
        QCOMPARE(nombres(r.value(QStringLiteral("items")).toArray()).last(), QStringLiteral("Banano"));
        // An unknown key sorts by name; it never reaches the SQL.
        r = pagina(en, n, QStringLiteral("page=1&per_page=50&search=&sort_by=nombre%3BDROP%20TABLE%20productos&ascending=true&estado=TODOS"));
        // The answer echoes the sort key actually used, which shows the unknown key was replaced.
        QCOMPARE(r.value(QStringLiteral("sort_by")).toString(), QStringLiteral("nombre"));
        QCOMPARE(r.value(QStringLiteral("items")).toArray().size(), 5);
        // Pages of two.
        r = pagina(en, n, QStringLiteral("page=2&per_page=2&search=&sort_by=nombre&ascending=true&estado=TODOS"));
        // Page 2 of size 2 holds the third and fourth names.
        QCOMPARE(nombres(r.value(QStringLiteral("items")).toArray()), (QStringList{QStringLiteral("Leche"), QStringLiteral("Ñame")}));
        QCOMPARE(r.value(QStringLiteral("total")).toInteger(), 5);
        // 5 products at 2 per page give 3 pages, the last holding one item.
        QCOMPARE(r.value(QStringLiteral("total_pages")).toInteger(), 3);
        QCOMPARE(r.value(QStringLiteral("page")).toInteger(), 2);
        QCOMPARE(r.value(QStringLiteral("per_page")).toInteger(), 2);
        // Page 4 is past the end: no items and the same page count, not an error status.
        r = pagina(en, n, QStringLiteral("page=4&per_page=2&search=&sort_by=nombre&ascending=true&estado=TODOS"));
        QVERIFY(r.value(QStringLiteral("items")).toArray().isEmpty());
        QCOMPARE(r.value(QStringLiteral("total_pages")).toInteger(), 3);
        // An unknown estado is refused outright rather than replaced by a default.
        QCOMPARE(en.http.get(base(n) + QStringLiteral("?estado=ALGUNOS"), n.access).status, 400);
    }

    void resumenDelInventario()
    {
        Entorno &en = e();
        const NegocioPrueba n = negocioNuevo(en);
        QVERIFY(n.idNegocio > 0);
        // Poco has stock 3 at cost 1000, below the low-stock line.
        QVERIFY(crear(en, n, cuerpoProducto(QStringLiteral("Poco"), 5000, {{QStringLiteral("stock_inicial"), 3}, {QStringLiteral("costo_unitario"), 1000}})) > 0);
        QVERIFY(crear(en, n, cuerpoProducto(QStringLiteral("Mucho"), 5000, {{QStringLiteral("stock_inicial"), 10}, {QStringLiteral("costo_unitario"), 2000.5}})) > 0);
        QVERIFY(crear(en, n, cuerpoProducto(QStringLiteral("Nada"), 5000)) > 0);
        // Retirado has an opening stock, so it has inventory movements and its delete below
        // becomes a deactivation.
        const qint64 inactivo = crear(en, n, cuerpoProducto(QStringLiteral("Retirado"), 5000, {{QStringLiteral("stock_inicial"), 2}, {QStringLiteral("costo_unitario"), 700}}));
        QCOMPARE(en.http.del(QStringLiteral("/api/productos/%1").arg(inactivo), n.access).status, 200);

        // Filtered to active products, but the inactive count below reads 1, so the cards describe
        // the whole business rather than the filtered list.
        const QJsonObject r = pagina(en, n, QStringLiteral("page=1&per_page=50&search=&sort_by=nombre&ascending=true&estado=ACTIVOS"));
        const QJsonObject s = r.value(QStringLiteral("resumen")).toObject();
        QCOMPARE(s.value(QStringLiteral("bajo_stock")).toInteger(), 2);          // Poco (3) and Nada (0)
        // Poco and Mucho have stock; Nada has 0, and Retirado is inactive.
        QCOMPARE(s.value(QStringLiteral("productos_con_stock")).toInteger(), 2);
        QCOMPARE(s.value(QStringLiteral("inversion_costo")).toDouble(), 23005.0); // 3 x 1000 + 10 x 2000,50
        QCOMPARE(s.value(QStringLiteral("inactivos")).toInteger(), 1);
        // The total follows the filter: Mucho, Nada and Poco.
        QCOMPARE(r.value(QStringLiteral("total")).toInteger(), 3);
        // Name order puts Mucho first, ahead of Nada and Poco.
        const QJsonObject mucho = r.value(QStringLiteral("items")).toArray().at(0).toObject();
        QCOMPARE(mucho.value(QStringLiteral("nombre")).toString(), QStringLiteral("Mucho"));
        // 10 units at 2000.50 each give 20005.
        QCOMPARE(mucho.value(QStringLiteral("valor_total")).toDouble(), 20005.0);
        // The opening stock also lands in the packaged stock.
        QCOMPARE(mucho.value(QStringLiteral("stock_empaquetado")).toDouble(), 10.0);
        // Margin over the price without IVA: 5000 / 1.19 = 4201.68; (4201.68 - 2000.5) / 4201.68 = 52.39 %.
        QCOMPARE(mucho.value(QStringLiteral("margen")).toDouble(), 52.39);
        // Only the deactivated product shows under the INACTIVOS filter.
        const QJsonObject inact = pagina(en, n, QStringLiteral("page=1&per_page=50&search=&sort_by=nombre&ascending=true&estado=INACTIVOS"));
        QCOMPARE(nombres(inact.value(QStringLiteral("items")).toArray()), QStringList{QStringLiteral("Retirado")});
        // A search counts the low-stock alerts among what it finds: none when it finds nothing.
        const auto alertas = [&](const QString &consulta) {
            return pagina(en, n, consulta).value(QStringLiteral("resumen")).toObject().value(QStringLiteral("bajo_stock")).toInteger();
        };
        // No product matches "martillo", so there are no alerts.
        QCOMPARE(alertas(QStringLiteral("page=1&per_page=50&search=martillo&sort_by=nombre&ascending=true&estado=TODOS")), 0);
        // Poco, stock 3, is the only match and it is low.
        QCOMPARE(alertas(QStringLiteral("page=1&per_page=50&search=poco&sort_by=nombre&ascending=true&estado=TODOS")), 1);
        // Mucho matches but holds 10, above the line.
        QCOMPARE(alertas(QStringLiteral("page=1&per_page=50&search=mucho&sort_by=nombre&ascending=true&estado=TODOS")), 0);
        // Retirado holds 2 but is inactive, and inactive products raise no alert.
        QCOMPARE(alertas(QStringLiteral("page=1&per_page=50&search=&sort_by=nombre&ascending=true&estado=INACTIVOS")), 0);
    }

    void resumenGuardadoAlDia()
    {
        // The cards' figures are kept by the writes themselves; after any mix of changes, made
        // however (here straight in the database, with stocks of six decimals and costs in cents
        // that round either way), they equal the figures computed product by product.
        Entorno &en = e();
        const NegocioPrueba n = negocioNuevo(en);
        QVERIFY(n.idNegocio > 0);
        BaseDatos &db = en.srv.db();
        // A fixed seed repeats the same sequence of changes on every run, so a mismatch can be
        // reproduced.
        QRandomGenerator rng(12);
        QList<qint64> ids;
        // From −2.000000 to 39.999999 with six decimals, multiplied by 997 one time in four for
        // large stocks, then rounded the way the stock module rounds.
        const auto aleatorioStock = [&] { return stock::redondear(double(rng.bounded(-2000000, 40000000)) / 1e6 * (rng.bounded(4) == 0 ? 997 : 1)); };
        // Costs in cents, from 0 to 249999999.
        const auto aleatorioCosto = [&] { return qint64(rng.bounded(0, 250000000)); };
        // Reads the kept cards through a page without a state filter, then recomputes every figure
        // product by product from the rows and compares them.
        const auto comparar = [&] {
            const QJsonObject s = pagina(en, n, QStringLiteral("page=1&per_page=1")).value(QStringLiteral("resumen")).toObject();
            qint64 total = 0, activos = 0, bajo = 0, bajoMenudeo = 0, conStock = 0, inversion = 0;
            const QJsonArray filas = db.filas(QStringLiteral("SELECT activo, permite_menudeo, stock_actual, costo_unitario FROM productos "
                                                             "WHERE id_negocio = :n"),
                                              {{":n", n.idNegocio}});
            for (const QJsonValue &v : filas) {
                const QJsonObject f = v.toObject();
                const bool activo = f.value(QStringLiteral("activo")).toInteger() == 1;
                const double st = f.value(QStringLiteral("stock_actual")).toDouble();
                ++total;
                activos += activo;
                // Low stock means active with stock at most 5, so zero and negative stocks count
                // too.
                bajo += activo && st <= 5;
                bajoMenudeo += activo && st <= 5 && f.value(QStringLiteral("permite_menudeo")).toInteger() == 1;
                // Only a stock strictly above zero counts as having stock.
                conStock += activo && st > 0;
                // Each active product's value comes from productos::valorDeStock in cents and is
                // summed; the card's pesos are turned back into cents by rounding before
                // comparing.
                if (activo)
                    inversion += productos::valorDeStock(st, f.value(QStringLiteral("costo_unitario")).toInteger()).centavos();
            }
            QCOMPARE(s.value(QStringLiteral("total_productos")).toInteger(), total);
            QCOMPARE(s.value(QStringLiteral("activos")).toInteger(), activos);
            QCOMPARE(s.value(QStringLiteral("bajo_stock")).toInteger(), bajo);
            QCOMPARE(s.value(QStringLiteral("productos_con_stock")).toInteger(), conStock);
            QCOMPARE(qRound64(s.value(QStringLiteral("inversion_costo")).toDouble() * 100), inversion);
            // The retail-only list's low-stock card.
            QCOMPARE(pagina(en, n, QStringLiteral("page=1&per_page=1&solo_fraccionables=1")).value(QStringLiteral("resumen")).toObject()
                         .value(QStringLiteral("bajo_stock")).toInteger(),
                     bajoMenudeo);
        };
        // 300 random steps on straight database writes, compared every hundred steps.
        for (int paso = 0; paso < 300; ++paso) {
            // With fewer than five products the step is always an insert, so every update and
            // delete picks among at least five ids, and the 0 from an empty list is never used by
            // them.
            const int que = ids.size() < 5 ? 0 : int(rng.bounded(6));
            const qint64 id = ids.isEmpty() ? 0 : ids.at(int(rng.bounded(int(ids.size()))));
            if (que == 0) {
                // All are named 'x' since names play no part here; four in five start active and
                // half allow retail.
                ids << db.insertar(QStringLiteral(
                    "INSERT INTO productos (id_negocio, codigo_comercial, nombre, nombre_orden, costo_unitario, stock_actual, activo, "
                    "permite_menudeo, creado_en, actualizado_en) VALUES (:n, :c, 'x', 'x', :cu, :s, :a, :m, '2026-01-01T00:00:00', "
                    "'2026-01-01T00:00:00') RETURNING id_producto"),
                    {{":n", n.idNegocio}, {":c", QStringLiteral("R-%1").arg(paso)}, {":cu", aleatorioCosto()}, {":s", aleatorioStock()},
                     {":a", int(rng.bounded(5) != 0)}, {":m", int(rng.bounded(2))}});
            } else if (que == 1 || que == 2) {
                // Two of the six choices update stock, so stock changes are the most frequent.
                db.ejecutar(QStringLiteral("UPDATE productos SET stock_actual = :s WHERE id_producto = :i"), {{":s", aleatorioStock()}, {":i", id}});
            } else if (que == 3) {
                db.ejecutar(QStringLiteral("UPDATE productos SET costo_unitario = :c WHERE id_producto = :i"), {{":c", aleatorioCosto()}, {":i", id}});
            } else if (que == 4) {
                // Switches the state, moving the product in or out of every active-only figure.
                db.ejecutar(QStringLiteral("UPDATE productos SET activo = 1 - activo WHERE id_producto = :i"), {{":i", id}});
            } else {
                // Deletes straight from the table, and the id leaves the list so later steps do
                // not pick it.
                db.ejecutar(QStringLiteral("DELETE FROM productos WHERE id_producto = :i"), {{":i", id}});
                ids.removeOne(id);
            }
            // Compares at steps 99, 199 and 299.
            if (paso % 100 == 99)
                comparar();
        }
        // Several changes of the same products in one transaction (as a sale that names a product
        // on two lines makes), and one undone: the figures follow what was committed.
        for (const bool confirmar : {true, false, true}) {
            // Three rounds, committed, rolled back and committed again.
            db.comenzar();
            // Twelve updates cycle over the first three ids, four writes each in one transaction.
            // Deletes only happen with five ids present, so at least four remain here.
            for (int k = 0; k < 12; ++k) {
                const qint64 id = ids.at(k % 3);
                db.ejecutar(QStringLiteral("UPDATE productos SET stock_actual = :s WHERE id_producto = :i"), {{":s", aleatorioStock()}, {":i", id}});
                // At k = 1, 5 and 9 the same row also changes cost and switches both its state and
                // its retail flag.
                if (k % 4 == 1)
                    db.ejecutar(QStringLiteral("UPDATE productos SET costo_unitario = :c, activo = 1 - activo, permite_menudeo = 1 - permite_menudeo "
                                               "WHERE id_producto = :i"),
                                {{":c", aleatorioCosto()}, {":i", id}});
            }
            // The second round is rolled back; the kept figures must return to their committed
            // values.
            if (confirmar)
                db.confirmar();
            else
                db.revertir();
            comparar();
        }
        // And through the API: a product with a fractional opening stock, edited and deleted.
        const qint64 api = crear(en, n, cuerpoProducto(QStringLiteral("Granel"), 5000, {{QStringLiteral("stock_inicial"), 2.345678},
                                                                                        {QStringLiteral("costo_unitario"), 1234.57}}));
        // Created through the API with a fractional opening stock of six decimals and a cost with
        // cents.
        QVERIFY(api > 0);
        comparar();
        // Sends only the cost; the kept investment must follow the new unit cost.
        QCOMPARE(en.http.put(QStringLiteral("/api/productos/%1").arg(api), {{QStringLiteral("costo_unitario"), 99.99}}, n.access).status, 200);
        comparar();
        // Ends with a delete through the API, after which the figures must drop the product again.
        QCOMPARE(en.http.del(QStringLiteral("/api/productos/%1").arg(api), n.access).status, 200);
        comparar();
    }

    void paginaEscritaComoLosRegistros()
    {
        // The product page writes its rows straight from the statement: the same bytes as writing
        // out the records, for every kind of value a row holds (costs left empty or set, an empty or
        // set base unit, texts needing escapes, fractions, large cents, flags either way).
        Entorno &en = e();
        const NegocioPrueba n = negocioNuevo(en);
        QVERIFY(n.idNegocio > 0);
        BaseDatos &db = en.srv.db();
        // One row's raw column values; ultimoNeto is a QVariant so that it can also be null.
        struct Fila {
            QString nombre, unidadBase;
            qint64 precio, costo;
            QVariant ultimoNeto;
            double iva, stock;
            int activo, menudeo;
        };
        // Row 1 has quotes and no last cost; row 2 a newline, a tab, non-ASCII text, a four-byte
        // character, negative stock and a 1-cent price; row 3 a very large price, a last cost of 0
        // and a tiny stock; row 4 an empty base-unit text where row 1 has a null QString.
        const QList<Fila> filas = {
            {QStringLiteral("Arroz \"Diana\" 500 g"), QString(), 350000, 280000, QVariant(), 0.19, 12.5, 1, 0},
            {QStringLiteral("Ñame — café\n\tpingüino \U0001F4B5"), QStringLiteral("Kilogramo"), 1, 0, qint64(123456), 0.0, -3.25, 0, 1},
            {QStringLiteral("Cemento gris"), QString(), 999999999999LL, 123456789LL, qint64(0), 0.05, 0.000001, 1, 1},
            {QStringLiteral("x"), QStringLiteral(""), 0, 0, QVariant(), 0.19, 0, 1, 0},
        };
        int i = 0;
        for (const Fila &f : filas) {
            const qint64 id = db.insertar(QStringLiteral(
                "INSERT INTO productos (id_negocio, codigo_comercial, nombre, nombre_orden, unidad_medida_base, precio_venta, costo_unitario, "
                "ultimo_costo_neto, iva_rate, stock_actual, activo, permite_menudeo, creado_en, actualizado_en) VALUES (:n, :c, :nom, "
                "LOWER(:nom), :umb, :pv, :cu, :ucn, :iva, :s, :a, :m, '2026-01-01T00:00:00', '2026-01-02T10:00:00') RETURNING id_producto"),
                {{":n", n.idNegocio}, {":c", QStringLiteral("E-%1").arg(++i)}, {":nom", f.nombre}, {":umb", f.unidadBase}, {":pv", f.precio},
                 {":cu", f.costo}, {":ucn", f.ultimoNeto}, {":iva", f.iva}, {":s", f.stock}, {":a", f.activo}, {":m", f.menudeo}});
            QVERIFY(id > 0);
        }
        // The same column list the module reads with, so both writers below see identical rows.
        const QString sql = QStringLiteral("SELECT %1 FROM productos p WHERE p.id_negocio = :n ORDER BY p.id_producto").arg(productos::kColumnas);
        const ParametrosLista p{{QStringLiteral(":n"), n.idNegocio}};
        // fichasJson writes the bytes directly from the statement, while fichas builds records
        // that json_salida::compacto serialises; the two must be byte for byte equal.
        QCOMPARE(productos::fichasJson(db, sql, p), json_salida::compacto(productos::fichas(db, sql, p)));
        // A statement with no rows must give exactly "[]".
        QCOMPARE(productos::fichasJson(db, sql + QStringLiteral(" LIMIT 0"), p), QByteArray("[]"));
        // And the answer as a whole, for a page and an empty search.
        for (const QString &q : {QStringLiteral("page=1&per_page=50&search=&estado=TODOS"), QStringLiteral("page=1&per_page=2&search=zzz")}) {
            // Two answers: a page with every state, and a search that finds nothing, with page
            // size 2.
            const RespuestaHttp r = en.http.get(QStringLiteral("/api/productos/inventario/%1?%2").arg(n.idNegocio).arg(q), n.access);
            QCOMPARE(r.status, 200);
            // The body must equal its own compact re-serialisation through QJsonDocument, which
            // means no spaces, keys in the order QJsonObject keeps them, and numbers written as Qt
            // writes them.
            QCOMPARE(r.cuerpo, QJsonDocument(QJsonDocument::fromJson(r.cuerpo).object()).toJson(QJsonDocument::Compact));
        }
        // Without estado the page must also show the inactive second row, since it is compared
        // with all four records.
        const QJsonArray items = pagina(en, n, QStringLiteral("page=1&per_page=50&sort_by=id_producto&ascending=true"))
                                     .value(QStringLiteral("items")).toArray();
        QCOMPARE(json_salida::compacto(items), json_salida::compacto(productos::fichas(db, sql, p)));
    }

    void desactivarConMovimientosYReactivar()
    {
        Entorno &en = e();
        // An opening stock of 24 creates an inventory movement, which blocks a real delete.
        const qint64 id = crear(en, en.admin, cuerpoProducto(QStringLiteral("Gaseosa ") + en.sufijo(), 3500, {{QStringLiteral("stock_inicial"), 24}}));
        QVERIFY(id > 0);
        RespuestaHttp r = en.http.get(QStringLiteral("/api/productos/%1/eliminable").arg(id), en.admin.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("puede_eliminar")).toBool(), false);
        // bloqueado reads false while the product is active; after the deactivation below it reads
        // true.
        QCOMPARE(r.json.value(QStringLiteral("bloqueado")).toBool(), false);
        QCOMPARE(r.json.value(QStringLiteral("motivo")).toString(), QStringLiteral("Tiene movimientos de inventario"));
        QVERIFY(r.json.value(QStringLiteral("nombre")).toString().startsWith(QStringLiteral("Gaseosa")));

        // The delete turns into a deactivation; this answer uses the key "message" where the other
        // answers use "mensaje".
        r = en.http.del(QStringLiteral("/api/productos/%1").arg(id), en.admin.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("desactivado")).toBool(), true);
        QCOMPARE(r.json.value(QStringLiteral("message")).toString(), QStringLiteral("Producto desactivado"));
        QCOMPARE(en.srv.db().valor(QStringLiteral("SELECT activo FROM productos WHERE id_producto = :i"), {{":i", id}}).toInt(), 0);
        // Its history is kept.
        QCOMPARE(arreglo(en.http.get(QStringLiteral("/api/productos/historial/%1").arg(id), en.admin.access)).size(), 1);
        // After the deactivation the product stays addressable by id, and now reports bloqueado.
        r = en.http.get(QStringLiteral("/api/productos/%1/eliminable").arg(id), en.admin.access);
        QCOMPARE(r.json.value(QStringLiteral("bloqueado")).toBool(), true);

        // Sends only activo true; the answer's message distinguishes a reactivation from an
        // ordinary edit.
        r = en.http.put(QStringLiteral("/api/productos/%1").arg(id), {{QStringLiteral("activo"), true}}, en.admin.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("mensaje")).toString(), QStringLiteral("Producto reactivado"));
        QCOMPARE(r.json.value(QStringLiteral("producto")).toObject().value(QStringLiteral("activo")).toBool(), true);
        // Price and stock are unchanged by the deactivate and reactivate round trip.
        QCOMPARE(r.json.value(QStringLiteral("producto")).toObject().value(QStringLiteral("precio_venta")).toDouble(), 3500.0);
        QCOMPARE(r.json.value(QStringLiteral("producto")).toObject().value(QStringLiteral("stock_actual")).toDouble(), 24.0);
        // Three audit rows for the product: its creation, the deactivation and the reactivation.
        QCOMPARE(en.srv.db().valor(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE entidad = 'PRODUCTO' AND id_registro = :i"),
                                   {{":i", QString::number(id)}}).toInt(), 3);
    }

    void eliminarSinMovimientos()
    {
        Entorno &en = e();
        // No opening stock, so no movements. The fixed barcode is used again below once the
        // product is gone.
        const qint64 id = crear(en, en.admin, cuerpoProducto(QStringLiteral("Producto de prueba ") + en.sufijo(), 1000,
                                                       {{QStringLiteral("codigo_barras"), QStringLiteral("999000111")}}));
        QVERIFY(id > 0);
        RespuestaHttp r = en.http.get(QStringLiteral("/api/productos/%1/eliminable").arg(id), en.admin.access);
        QCOMPARE(r.json.value(QStringLiteral("puede_eliminar")).toBool(), true);
        // motivo is null when nothing prevents the delete.
        QVERIFY(r.json.value(QStringLiteral("motivo")).isNull());
        r = en.http.del(QStringLiteral("/api/productos/%1").arg(id), en.admin.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("eliminado")).toBool(), true);
        QCOMPARE(r.json.value(QStringLiteral("message")).toString(), QStringLiteral("Producto eliminado"));
        // After a real delete the id no longer exists, so the check answers 404.
        QCOMPARE(en.http.get(QStringLiteral("/api/productos/%1/eliminable").arg(id), en.admin.access).status, 404);
        // The product's search terms are removed along with it.
        QCOMPARE(en.srv.db().valor(QStringLiteral("SELECT COUNT(*) FROM busqueda_terminos WHERE entidad = 'producto' AND id_registro = :i"),
                                   {{":i", id}}).toInt(), 0);
        // Its barcode is free again.
        QVERIFY(crear(en, en.admin, cuerpoProducto(QStringLiteral("Otro ") + en.sufijo(), 1000, {{QStringLiteral("codigo_barras"), QStringLiteral("999000111")}})) > 0);
    }

    void eliminarReferenciadoDesactiva()
    {
        // A record of another module still points at the product: the delete becomes a deactivation.
        Entorno &en = e();
        const qint64 id = crear(en, en.admin, cuerpoProducto(QStringLiteral("Referenciado ") + en.sufijo(), 1000));
        QVERIFY(id > 0);
        // A table only for this test, with a foreign key to productos. IF NOT EXISTS lets the
        // statement run again on a database that already has it.
        en.srv.db().ejecutar(QStringLiteral("CREATE TABLE IF NOT EXISTS prueba_lineas (id_linea {{PK}}, "
                                            "id_producto BIGINT NOT NULL REFERENCES productos (id_producto))"));
        // One row pointing at the product is enough to prevent its removal.
        en.srv.db().ejecutar(QStringLiteral("INSERT INTO prueba_lineas (id_producto) VALUES (:p)"), {{":p", id}});
        // The product has no inventory movements, only this reference, yet the delete still
        // becomes a deactivation.
        const RespuestaHttp r = en.http.del(QStringLiteral("/api/productos/%1").arg(id), en.admin.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("desactivado")).toBool(), true);
        QCOMPARE(en.srv.db().valor(QStringLiteral("SELECT activo FROM productos WHERE id_producto = :i"), {{":i", id}}).toInt(), 0);
        // Its search words were kept with it.
        QVERIFY(en.srv.db().valor(QStringLiteral("SELECT COUNT(*) FROM busqueda_terminos WHERE entidad = 'producto' AND id_registro = :i"),
                                  {{":i", id}}).toInt() > 0);
    }

    void duplicadosRechazados_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valorNuevo");
        QTest::addColumn<bool>("editando");
        QTest::addColumn<QString>("mensaje");
        // Messages are compared as prefixes, so each expected text stops at the opening quote
        // before the product's name.
        QTest::newRow("barras al crear") << QStringLiteral("codigo_barras") << QStringLiteral("7700000000017") << false
                                         << QStringLiteral("El código de barras 7700000000017 ya está asignado al producto \"Original");
        // Sent in lower case while "REF-DUP" is stored: references clash whatever their case, and
        // the message quotes the value as it was sent.
        QTest::newRow("referencia sin importar mayúsculas") << QStringLiteral("referencia") << QStringLiteral("ref-dup") << false
                                                            << QStringLiteral("La referencia ref-dup ya está asignada al producto \"Original");
        QTest::newRow("código al crear") << QStringLiteral("codigo_comercial") << QStringLiteral("COD-DUP") << false
                                         << QStringLiteral("El código COD-DUP ya está asignado al producto \"Original");
        QTest::newRow("barras al editar") << QStringLiteral("codigo_barras") << QStringLiteral("7700000000017") << true
                                          << QStringLiteral("El código de barras 7700000000017 ya está asignado al producto \"Original");
        QTest::newRow("referencia al editar") << QStringLiteral("referencia") << QStringLiteral("REF-DUP") << true
                                              << QStringLiteral("La referencia REF-DUP ya está asignada al producto \"Original");
    }

    void duplicadosRechazados()
    {
        Entorno &en = e();
        QFETCH(QString, campo);
        QFETCH(QString, valorNuevo);
        QFETCH(bool, editando);
        QFETCH(QString, mensaje);
        // A new business per row, so the three values used by "Original" are free again each time.
        const NegocioPrueba n = negocioNuevo(en);
        QVERIFY(crear(en, n, cuerpoProducto(QStringLiteral("Original"), 1000,
                                      {{QStringLiteral("codigo_barras"), QStringLiteral("7700000000017")},
                                       {QStringLiteral("referencia"), QStringLiteral("REF-DUP")},
                                       {QStringLiteral("codigo_comercial"), QStringLiteral("COD-DUP")}})) > 0);
        // Counted after the original exists; editing rows add a second product before the refused
        // request, hence the +1 below.
        const qint64 antes = en.srv.db().valor(QStringLiteral("SELECT COUNT(*) FROM productos WHERE id_negocio = :n"), {{":n", n.idNegocio}}).toLongLong();
        RespuestaHttp r;
        qint64 segundo = 0;
        if (editando) {
            segundo = crear(en, n, cuerpoProducto(QStringLiteral("Segundo"), 2000, {{QStringLiteral("referencia"), QStringLiteral("OTRA")}}));
            QVERIFY(segundo > 0);
            r = en.http.put(QStringLiteral("/api/productos/%1").arg(segundo),
                            cuerpoProducto(QStringLiteral("Segundo cambiado"), 2500, {{campo, valorNuevo}}), n.access);
        } else {
            // The key includes the field name, so each row's create uses a different key.
            r = en.http.post(QStringLiteral("/api/productos"), cuerpoProducto(QStringLiteral("Copia"), 1000, {{campo, valorNuevo}}), n.access, "dup-" + campo.toUtf8());
        }
        // Each kind of duplicate, on create or edit, answers 409 Conflict.
        QCOMPARE(r.status, 409);
        QVERIFY2(r.json.value(QStringLiteral("mensaje")).toString().startsWith(mensaje), qPrintable(r.json.value(QStringLiteral("mensaje")).toString()));
        // Nothing was saved.
        QCOMPARE(en.srv.db().valor(QStringLiteral("SELECT COUNT(*) FROM productos WHERE id_negocio = :n"), {{":n", n.idNegocio}}).toLongLong(),
                 antes + (editando ? 1 : 0));
        if (editando) {
            // The refused edit left the second product as it was: its old name and 2000 pesos,
            // stored as 200000 cents.
            QCOMPARE(en.srv.db().valor(QStringLiteral("SELECT nombre FROM productos WHERE id_producto = :i"), {{":i", segundo}}).toString(),
                     QStringLiteral("Segundo"));
            QCOMPARE(en.srv.db().valor(QStringLiteral("SELECT precio_venta FROM productos WHERE id_producto = :i"), {{":i", segundo}}).toLongLong(), 200000);
        }
    }

    void otroNegocio()
    {
        Entorno &en = e();
        // A product of the other business, with a barcode used again below from the admin's side.
        const qint64 ajeno = crear(en, en.otro, cuerpoProducto(QStringLiteral("Ajeno ") + en.sufijo(), 1000, {{QStringLiteral("codigo_barras"), QStringLiteral("55501")}}));
        QVERIFY(ajeno > 0);
        // Another business's product, addressed by its id: as if it did not exist.
        QCOMPARE(en.http.get(QStringLiteral("/api/productos/%1/eliminable").arg(ajeno), en.admin.access).status, 404);
        QCOMPARE(en.http.put(QStringLiteral("/api/productos/%1").arg(ajeno), {{QStringLiteral("nombre"), QStringLiteral("Mío")}}, en.admin.access).status, 404);
        QCOMPARE(en.http.del(QStringLiteral("/api/productos/%1").arg(ajeno), en.admin.access).status, 404);
        QCOMPARE(en.http.get(QStringLiteral("/api/productos/historial/%1").arg(ajeno), en.admin.access).status, 404);
        // The refused delete left the other business's product active.
        QCOMPARE(en.srv.db().valor(QStringLiteral("SELECT activo FROM productos WHERE id_producto = :i"), {{":i", ajeno}}).toInt(), 1);
        // Another business in the path: refused.
        const qint64 otro = en.otro.idNegocio;
        // Every route that names the other business's id is refused with 403, unlike the product
        // routes above, which answer 404 as though the product did not exist.
        for (const QString &ruta : {QStringLiteral("/api/productos/inventario/%1?page=1").arg(otro),
                                    QStringLiteral("/api/productos/%1").arg(otro),
                                    QStringLiteral("/api/productos/barcode/%1?codigo=55501").arg(otro),
                                    QStringLiteral("/api/catalogo/%1").arg(otro),
                                    QStringLiteral("/api/sedes/stock/%1").arg(otro)})
            QCOMPARE(en.http.get(ruta, en.admin.access).status, 403);
        // A create naming the other business in its body is refused as well.
        QCOMPARE(en.http.post(QStringLiteral("/api/productos"), cuerpoProducto(QStringLiteral("Intruso"), 1, {{QStringLiteral("id_negocio"), otro}}),
                              en.admin.access).status, 403);
        // The barcode lookup of one's own business does not see the other's product.
        QCOMPARE(en.http.get(QStringLiteral("/api/productos/barcode/%1?codigo=55501").arg(en.admin.idNegocio), en.admin.access).status, 404);
    }

    void permisos_data()
    {
        // The role matrix given to the user; the other columns are the statuses expected for
        // listing, creating, editing, deleting, barcode lookup and catalogue.
        QTest::addColumn<QJsonObject>("matriz");
        QTest::addColumn<int>("listar");
        QTest::addColumn<int>("crearProducto");
        QTest::addColumn<int>("editar");
        QTest::addColumn<int>("borrar");
        QTest::addColumn<int>("barras");
        QTest::addColumn<int>("catalogo");
        // Builds the role matrix: each module name maps to an array of the actions it grants.
        const auto m = [](std::initializer_list<std::pair<const char *, QStringList>> l) {
            QJsonObject o;
            for (const auto &[k, v] : l)
                o.insert(QLatin1String(k), QJsonArray::fromStringList(v));
            return o;
        };
        // Rights on another module grant nothing on products.
        QTest::newRow("sin derechos de productos") << m({{"CLIENTES", {"ver", "crear"}}}) << 403 << 403 << 403 << 403 << 403 << 403;
        QTest::newRow("solo ver") << m({{"PRODUCTOS", {"ver"}}}) << 200 << 403 << 403 << 403 << 200 << 200;
        QTest::newRow("ver y crear") << m({{"PRODUCTOS", {"ver", "crear"}}}) << 200 << 201 << 403 << 403 << 200 << 200;
        QTest::newRow("ver y editar") << m({{"PRODUCTOS", {"ver", "editar"}}}) << 200 << 403 << 200 << 403 << 200 << 200;
        QTest::newRow("ver y eliminar") << m({{"PRODUCTOS", {"ver", "eliminar"}}}) << 200 << 403 << 403 << 200 << 200 << 200;
        // Sales rights are enough for barcode lookup and catalogue but not for the inventory
        // listing.
        QTest::newRow("cajero: vende y escanea") << m({{"VENTAS", {"ver", "crear"}}}) << 403 << 403 << 403 << 403 << 200 << 200;
    }

    void permisos()
    {
        Entorno &en = e();
        QFETCH(QJsonObject, matriz);
        QFETCH(int, listar);
        QFETCH(int, crearProducto);
        QFETCH(int, editar);
        QFETCH(int, borrar);
        QFETCH(int, barras);
        QFETCH(int, catalogo);
        const QString sufijo = en.sufijo();
        // A new role and user per row, named from the suffix, inside the admin's business.
        const NegocioPrueba u = crearUsuarioConRol(en.srv, en.http, en.admin, QStringLiteral("rol_") + sufijo, QStringLiteral("Rol ") + sufijo, matriz);
        QVERIFY(!u.access.isEmpty());
        // The barcode is "88" followed by the suffix's digits, for instance "p12" gives "8812", so
        // it is unique per row.
        const qint64 id = crear(en, en.admin, cuerpoProducto(QStringLiteral("Permisos ") + sufijo, 1000,
                                                       {{QStringLiteral("codigo_barras"), QStringLiteral("88") + sufijo.mid(1)}}));
        QVERIFY(id > 0);
        // The user's token is used against the admin's business.
        QCOMPARE(en.http.get(base(en.admin) + QStringLiteral("?page=1"), u.access).status, listar);
        QCOMPARE(en.http.post(QStringLiteral("/api/productos"), cuerpoProducto(QStringLiteral("Nuevo ") + sufijo, 1000), u.access).status, crearProducto);
        QCOMPARE(en.http.put(QStringLiteral("/api/productos/%1").arg(id), {{QStringLiteral("nombre"), QStringLiteral("Cambiado ") + sufijo}},
                             u.access).status, editar);
        // The product has no movements, so a permitted delete really removes it.
        QCOMPARE(en.http.del(QStringLiteral("/api/productos/%1").arg(id), u.access).status, borrar);
        QCOMPARE(en.http.get(QStringLiteral("/api/productos/barcode/%1?codigo=88%2").arg(en.admin.idNegocio).arg(sufijo.mid(1)), u.access).status,
                 borrar == 200 ? 404 : barras); // once deleted there is nothing to find
        QCOMPARE(en.http.get(QStringLiteral("/api/catalogo/%1").arg(en.admin.idNegocio), u.access).status, catalogo);
        // A second create, used only to check the refusal text when the role lacks the right; when
        // creation is allowed it simply makes one more product.
        const RespuestaHttp r = en.http.post(QStringLiteral("/api/productos"), cuerpoProducto(QStringLiteral("X"), 1), u.access);
        if (r.status == 403)
            QCOMPARE(r.json.value(QStringLiteral("mensaje")).toString(), QStringLiteral("Tu rol no tiene permiso para esta acción"));
    }

    void codigoDeBarras()
    {
        Entorno &en = e();
        const QString s = en.sufijo();
        // Barcode "7701234" plus the suffix's digits and reference "GAL-" plus the suffix, both
        // unique to this run.
        const qint64 id = crear(en, en.admin, cuerpoProducto(QStringLiteral("Galletas ") + s, 2300,
                                                       {{QStringLiteral("codigo_barras"), QStringLiteral("7701234") + s.mid(1)},
                                                        {QStringLiteral("referencia"), QStringLiteral("GAL-") + s}}));
        QVERIFY(id > 0);
        QJsonObject f = fichaPorBarras(en, en.admin, QStringLiteral("7701234") + s.mid(1));
        QCOMPARE(f.value(QStringLiteral("id_producto")).toInteger(), id);
        QCOMPARE(f.value(QStringLiteral("precio_venta")).toDouble(), 2300.0);
        // The lookup answer carries the packaged stock as well.
        QVERIFY(f.contains(QStringLiteral("stock_empaquetado")));
        // The reference (any case) and the code also find it.
        QCOMPARE(fichaPorBarras(en, en.admin, QStringLiteral("gal-") + s).value(QStringLiteral("id_producto")).toInteger(), id);
        // The commercial code was generated by the server and is read back from the found record.
        const QString codigo = f.value(QStringLiteral("codigo_comercial")).toString();
        QCOMPARE(fichaPorBarras(en, en.admin, codigo).value(QStringLiteral("id_producto")).toInteger(), id);
        // "000" matches no barcode, reference or code, so the answer is 404.
        QCOMPARE(en.http.get(QStringLiteral("/api/productos/barcode/%1?codigo=000").arg(en.admin.idNegocio), en.admin.access).status, 404);
        // An empty code is a bad request, not a miss.
        QCOMPARE(en.http.get(QStringLiteral("/api/productos/barcode/%1?codigo=").arg(en.admin.idNegocio), en.admin.access).status, 400);
        // An inactive product is not sold.
        QVERIFY(crear(en, en.admin, cuerpoProducto(QStringLiteral("Vendida ") + s, 10, {{QStringLiteral("stock_inicial"), 1},
                                                                                  {QStringLiteral("codigo_barras"), QStringLiteral("66") + s.mid(1)}})) > 0);
        // The product's id is taken from a barcode lookup made while it is still active.
        const qint64 vendido = fichaPorBarras(en, en.admin, QStringLiteral("66") + s.mid(1)).value(QStringLiteral("id_producto")).toInteger();
        // It has an opening stock, so this delete deactivates it rather than removing it.
        QCOMPARE(en.http.del(QStringLiteral("/api/productos/%1").arg(vendido), en.admin.access).status, 200);
        const RespuestaHttp r = en.http.get(QStringLiteral("/api/productos/barcode/%1?codigo=66%2").arg(en.admin.idNegocio).arg(s.mid(1)), en.admin.access);
        QCOMPARE(r.status, 404);
        // The refusal says the product is inactive instead of answering as though it did not
        // exist.
        QVERIFY(r.json.value(QStringLiteral("mensaje")).toString().contains(QStringLiteral("está inactivo")));
    }

    void codigoDeBarrasEscritoComoElRegistro_data()
    {
        // Each row holds raw column values for one product inserted straight into the database.
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("unidadBase");
        QTest::addColumn<qint64>("precio");
        QTest::addColumn<qint64>("costo");
        QTest::addColumn<QVariant>("ultimoNeto");
        QTest::addColumn<double>("iva");
        QTest::addColumn<double>("stock");
        QTest::addColumn<int>("menudeo");
        QTest::newRow("escapes, fraction, no last cost") << QStringLiteral("Arroz \"Diana\" 500 g") << QString() << qint64(350000)
                                                        << qint64(280000) << QVariant() << 0.19 << 12.5 << 0;
        QTest::newRow("accents, emoji, base unit, negative stock")
            << QStringLiteral("Ñame — café\n\tpingüino \U0001F4B5") << QStringLiteral("Kilogramo") << qint64(1) << qint64(0)
            << QVariant(qint64(123456)) << 0.0 << -3.25 << 1;
        QTest::newRow("large cents, tiny stock, zero last cost") << QStringLiteral("Cemento gris") << QStringLiteral("") << 999999999999LL
                                                                 << qint64(123456789) << QVariant(qint64(0)) << 0.05 << 0.000001 << 1;
    }

    void codigoDeBarrasEscritoComoElRegistro()
    {
        // The lookup writes its answer straight from the row: the same bytes as the product's record
        // with its item kind, found by barcode, by code and by reference alike.
        QFETCH(QString, nombre);
        QFETCH(QString, unidadBase);
        QFETCH(qint64, precio);
        QFETCH(qint64, costo);
        QFETCH(QVariant, ultimoNeto);
        QFETCH(double, iva);
        QFETCH(double, stock);
        QFETCH(int, menudeo);
        Entorno &en = e();
        BaseDatos &db = en.srv.db();
        // Barcode, code and reference are made unique per row from the suffix.
        const QString s = en.sufijo(), barras = QStringLiteral("990") + s.mid(1), codigo = QStringLiteral("Reg-") + s,
                      referencia = QStringLiteral("Ref-") + s;
        // Inserted straight into the table, so codigo_clave and referencia_clave are filled with
        // claves::deTexto by hand, the same keys the lookup compares.
        const qint64 id = db.insertar(QStringLiteral(
            "INSERT INTO productos (id_negocio, codigo_comercial, codigo_clave, referencia, referencia_clave, codigo_barras, nombre, "
            "nombre_orden, unidad_medida_base, precio_venta, costo_unitario, ultimo_costo_neto, iva_rate, stock_actual, activo, "
            "permite_menudeo, creado_en, actualizado_en) VALUES (:n, :c, :ck, :r, :rk, :b, :nom, LOWER(:nom), :umb, :pv, :cu, :ucn, :iva, "
            ":s, 1, :m, '2026-01-01T00:00:00', '2026-01-02T10:00:00') RETURNING id_producto"),
            {{":n", en.admin.idNegocio}, {":c", codigo}, {":ck", claves::deTexto(codigo)}, {":r", referencia},
             {":rk", claves::deTexto(referencia)}, {":b", barras}, {":nom", nombre}, {":umb", unidadBase}, {":pv", precio}, {":cu", costo},
             {":ucn", ultimoNeto}, {":iva", iva}, {":s", stock}, {":m", menudeo}});
        QVERIFY(id > 0);
        // The expected record comes from fichas over the same columns, with tipo_item added as the
        // lookup adds it.
        const QJsonArray registros = productos::fichas(db, QStringLiteral("SELECT %1 FROM productos p WHERE p.id_producto = :p").arg(productos::kColumnas),
                                                       {{QStringLiteral(":p"), id}});
        QCOMPARE(registros.size(), 1);
        QJsonObject registro = registros.first().toObject();
        registro.insert(QStringLiteral("tipo_item"), QStringLiteral("producto"));
        const QByteArray esperado = json_salida::compacto(registro);
        // By barcode as stored, by code in upper case and by reference in lower case: all three
        // lookups must give the same bytes.
        for (const QString &buscado : {barras, codigo.toUpper(), referencia.toLower()}) {
            const RespuestaHttp r = en.http.get(QStringLiteral("/api/productos/barcode/%1?codigo=%2").arg(en.admin.idNegocio).arg(buscado),
                                                en.admin.access);
            QCOMPARE(r.status, 200);
            QCOMPARE(r.cuerpo, esperado);
        }
    }

    void catalogo()
    {
        Entorno &en = e();
        const NegocioPrueba n = negocioNuevo(en);
        QVERIFY(n.idNegocio > 0);
        // 33 articles with zero-padded numbers; with the two products below, 35 active entries in
        // all.
        for (int i = 1; i <= 33; ++i)
            QVERIFY(crear(en, n, cuerpoProducto(QStringLiteral("Artículo %1").arg(i, 2, 10, QLatin1Char('0')), 1000 + i)) > 0);
        QVERIFY(crear(en, n, cuerpoProducto(QStringLiteral("Arroz suelto"), 3000, {{QStringLiteral("referencia"), QStringLiteral("AR-500")},
                                                                            {QStringLiteral("permite_menudeo"), true},
                                                                            {QStringLiteral("unidades_por_empaque"), 25}})) > 0);
        QVERIFY(crear(en, n, cuerpoProducto(QStringLiteral("Café molido"), 12000, {{QStringLiteral("codigo_barras"), QStringLiteral("7701234567890")}})) > 0);
        const QString ruta = QStringLiteral("/api/catalogo/%1").arg(n.idNegocio);

        // Whole: a bare array of active entries.
        RespuestaHttp r = en.http.get(ruta + QStringLiteral("?incluir=producto%2Cservicio"), n.access);
        QCOMPARE(r.status, 200);
        const QJsonArray todo = arreglo(r);
        // No page parameter, so the answer is a bare array of all 35 entries rather than a page
        // object.
        QCOMPARE(todo.size(), 35);
        QCOMPARE(todo.at(0).toObject().value(QStringLiteral("tipo_item")).toString(), QStringLiteral("producto"));

        // Pages of 30.
        r = en.http.get(ruta + QStringLiteral("?incluir=producto%2Cservicio&page=2&per_page=30"), n.access);
        // 35 entries at 30 per page make 2 pages, the second holding 5.
        QCOMPARE(r.json.value(QStringLiteral("total")).toInteger(), 35);
        QCOMPARE(r.json.value(QStringLiteral("total_pages")).toInteger(), 2);
        QCOMPARE(r.json.value(QStringLiteral("items")).toArray().size(), 5);
        // With no search there is no barcode match to report.
        QVERIFY(r.json.value(QStringLiteral("coincidencia_barras")).isNull());

        // A form-encoded search: words in any field.
        r = en.http.get(ruta + QStringLiteral("?incluir=producto%2Cservicio&page=1&per_page=30&search=arroz+500"), n.access);
        // The '+' decodes to a space: "arroz" matches the name and "500" the reference AR-500.
        QCOMPARE(nombres(r.json.value(QStringLiteral("items")).toArray()), QStringList{QStringLiteral("Arroz suelto")});

        // A scanned barcode is the match even when the retail filter hides it from the page.
        r = en.http.get(ruta + QStringLiteral("?incluir=producto%2Cservicio&page=1&per_page=30&search=7701234567890&solo_fraccionables=1"), n.access);
        // Café molido does not allow retail, so the filter empties the page, yet the scanned
        // barcode is still reported as the match.
        QVERIFY(r.json.value(QStringLiteral("items")).toArray().isEmpty());
        QCOMPARE(r.json.value(QStringLiteral("coincidencia_barras")).toObject().value(QStringLiteral("nombre")).toString(), QStringLiteral("Café molido"));
        QCOMPARE(r.json.value(QStringLiteral("total_pages")).toInteger(), 1);   // one (empty) page, never 0

        // The retail filter alone leaves only the product that allows retail.
        r = en.http.get(ruta + QStringLiteral("?incluir=producto%2Cservicio&page=1&per_page=30&solo_fraccionables=1"), n.access);
        QCOMPARE(nombres(r.json.value(QStringLiteral("items")).toArray()), QStringList{QStringLiteral("Arroz suelto")});
        QCOMPARE(r.json.value(QStringLiteral("items")).toArray().at(0).toObject().value(QStringLiteral("unidades_por_empaque")).toInteger(), 25);
    }

    void historialYTraslados()
    {
        Entorno &en = e();
        const NegocioPrueba n = negocioNuevo(en);
        QVERIFY(n.idNegocio > 0);
        // A second branch for the transfers below.
        RespuestaHttp r = en.http.post(QStringLiteral("/api/sedes"), {{QStringLiteral("nombre"), QStringLiteral("Sede Norte")},
                                                                     {QStringLiteral("id_negocio"), n.idNegocio}}, n.access);
        QCOMPARE(r.status, 201);
        const qint64 norte = r.json.value(QStringLiteral("id_sede")).toInteger();
        // The business's main branch, read from the database.
        const qint64 principal = en.srv.db().valor(QStringLiteral("SELECT id_sede FROM sedes WHERE id_negocio = :n AND es_principal = 1"),
                                                   {{":n", n.idNegocio}}).toLongLong();
        // Opening stock of 10 at a unit cost of 2500.
        const qint64 id = crear(en, n, cuerpoProducto(QStringLiteral("Cuaderno"), 4000, {{QStringLiteral("stock_inicial"), 10}, {QStringLiteral("costo_unitario"), 2500}}));
        QVERIFY(id > 0);
        // Transfers Cuaderno between two branches with a reason; the reason appears in the history
        // text checked below.
        const auto traslado = [&](qint64 o, qint64 d, double q, const QString &tipo) {
            return en.http.post(QStringLiteral("/api/sedes/traslado"),
                                {{QStringLiteral("id_negocio"), n.idNegocio}, {QStringLiteral("id_producto"), id},
                                 {QStringLiteral("id_sede_origen"), o}, {QStringLiteral("id_sede_destino"), d},
                                 {QStringLiteral("cantidad"), q}, {QStringLiteral("tipo_stock"), tipo},
                                 {QStringLiteral("motivo"), QStringLiteral("Reposición")}},
                                n.access);
        };
        // 10 − 2.5 leaves 7.5 at the main branch and 2.5 at Norte.
        r = traslado(principal, norte, 2.5, QStringLiteral("empaquetado"));
        QCOMPARE(r.status, 201);
        QCOMPARE(r.json.value(QStringLiteral("message")).toString(), QStringLiteral("Traslado registrado"));
        QCOMPARE(r.json.value(QStringLiteral("stock_origen")).toObject().value(QStringLiteral("stock_empaquetado")).toDouble(), 7.5);
        QCOMPARE(r.json.value(QStringLiteral("stock_destino")).toObject().value(QStringLiteral("stock_empaquetado")).toDouble(), 2.5);

        // Norte holds 2.5, so 3 is more than it has.
        r = traslado(norte, principal, 3, QStringLiteral("empaquetado"));
        QCOMPARE(r.status, 422);
        QVERIFY(r.json.value(QStringLiteral("mensaje")).toString().startsWith(QStringLiteral("Stock insuficiente en Sede Norte")));
        QCOMPARE(traslado(norte, norte, 1, QStringLiteral("empaquetado")).json.value(QStringLiteral("mensaje")).toString(),
                 QStringLiteral("El origen y el destino deben ser sedes distintas."));
        // A zero quantity is a bad request.
        QCOMPARE(traslado(principal, norte, 0, QStringLiteral("empaquetado")).status, 400);
        QCOMPARE(traslado(principal, norte, 1, QStringLiteral("menudeo")).status, 422); // not a retail product
        // A branch of the other business counts as not found.
        QCOMPARE(traslado(principal, en.srv.db().valor(QStringLiteral("SELECT id_sede FROM sedes WHERE id_negocio = :n"),
                                                      {{":n", en.otro.idNegocio}}).toLongLong(), 1, QStringLiteral("empaquetado")).status, 404);

        // Stock by branch; the product's total does not change.
        r = en.http.get(QStringLiteral("/api/sedes/stock/%1?id_sede=%2&ids=%3").arg(n.idNegocio).arg(norte).arg(id), n.access);
        QCOMPARE(r.status, 200);
        QJsonArray filas = r.json.value(QStringLiteral("stock")).toArray();
        QCOMPARE(filas.size(), 1);
        // Norte holds the 2.5 that was moved there.
        QCOMPARE(filas.at(0).toObject().value(QStringLiteral("stock_total")).toDouble(), 2.5);
        r = en.http.get(QStringLiteral("/api/sedes/stock/%1").arg(n.idNegocio), n.access);
        // Without filters there is one row per branch for the single product.
        QCOMPARE(r.json.value(QStringLiteral("stock")).toArray().size(), 2);
        // ids must be a list of numbers; "x" makes the request invalid.
        QCOMPARE(en.http.get(QStringLiteral("/api/sedes/stock/%1?ids=1,x").arg(n.idNegocio), n.access).status, 400);
        const QJsonObject p = pagina(en, n, QStringLiteral("page=1&search=cuaderno")).value(QStringLiteral("items")).toArray().at(0).toObject();
        // Transfers move stock between branches; the product's total stays at 10.
        QCOMPARE(p.value(QStringLiteral("stock_actual")).toDouble(), 10.0);

        // History: newest first; the transfer is neutral.
        const QJsonArray h = arreglo(en.http.get(QStringLiteral("/api/productos/historial/%1").arg(id), n.access));
        // Two entries: the transfer and the opening stock, newest first.
        QCOMPARE(h.size(), 2);
        const QJsonObject t = h.at(0).toObject();
        QCOMPARE(t.value(QStringLiteral("tipo")).toString(), QStringLiteral("TRASLADO"));
        QCOMPARE(t.value(QStringLiteral("neutro")).toBool(), true);
        QCOMPARE(t.value(QStringLiteral("cantidad")).toDouble(), 2.5);
        // The reference names the origin, the destination and the reason.
        QCOMPARE(t.value(QStringLiteral("referencia")).toString(), QStringLiteral("Sede Principal → Sede Norte · Reposición"));
        const QJsonObject ini = h.at(1).toObject();
        QCOMPARE(ini.value(QStringLiteral("tipo")).toString(), QStringLiteral("INVENTARIO INICIAL"));
        QCOMPARE(ini.value(QStringLiteral("es_positivo")).toBool(), true);
        QCOMPARE(ini.value(QStringLiteral("neutro")).toBool(), false);
        // 10 units at 2500 give 25000.
        QCOMPARE(ini.value(QStringLiteral("costo")).toDouble(), 25000.0);
        // The date is written with a "T" between date and time.
        QVERIFY(ini.value(QStringLiteral("fecha")).toString().contains(QLatin1Char('T')));
        // Only the one successful transfer so far is audited; the refused ones left no audit rows.
        QCOMPARE(en.srv.db().valor(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE entidad = 'TRASLADO_SEDE' AND id_negocio = :n"),
                                   {{":n", n.idNegocio}}).toInt(), 1);

        // A product sold by fractions moves whole packages and whole loose pieces.
        const qint64 cajas = crear(en, n, cuerpoProducto(QStringLiteral("Caja de tornillos"), 30000,
                                                         {{QStringLiteral("stock_inicial"), 2}, {QStringLiteral("stock_menudeo_inicial"), 75},
                                                          {QStringLiteral("permite_menudeo"), true}, {QStringLiteral("unidades_por_empaque"), 100}}));
        // 2 packages and 75 loose pieces at 100 pieces per package, 2.75 packages in all.
        QVERIFY(cajas > 0);
        // Always moves from the main branch to Norte, with no reason given.
        const auto trasladoCajas = [&](double q, const QString &tipo) {
            return en.http.post(QStringLiteral("/api/sedes/traslado"),
                                {{QStringLiteral("id_negocio"), n.idNegocio}, {QStringLiteral("id_producto"), cajas},
                                 {QStringLiteral("id_sede_origen"), principal}, {QStringLiteral("id_sede_destino"), norte},
                                 {QStringLiteral("cantidad"), q}, {QStringLiteral("tipo_stock"), tipo}},
                                n.access);
        };
        // Loose pieces move only as whole numbers, so 2.5 pieces is refused.
        r = trasladoCajas(2.5, QStringLiteral("menudeo"));
        QCOMPARE(r.status, 400);
        QVERIFY2(r.json.value(QStringLiteral("mensaje")).toString().contains(QStringLiteral("piezas enteras")), r.cuerpo.constData());
        // Half a package is refused too: packages also move only whole.
        QCOMPARE(trasladoCajas(0.5, QStringLiteral("empaquetado")).status, 400);
        // 25 pieces are 0.25 package: the origin goes from 2.75 to 2.5 and the destination gets
        // 0.25.
        r = trasladoCajas(25, QStringLiteral("menudeo"));
        QCOMPARE(r.status, 201);
        QCOMPARE(r.json.value(QStringLiteral("stock_origen")).toObject().value(QStringLiteral("stock_total")).toDouble(), 2.5);
        QCOMPARE(r.json.value(QStringLiteral("stock_destino")).toObject().value(QStringLiteral("stock_total")).toDouble(), 0.25);

        // A transfer needs the inventory edit right.
        const NegocioPrueba lector = crearUsuarioConRol(en.srv, en.http, n, QStringLiteral("lector_") + en.sufijo(), QStringLiteral("Lector"),
                                                        {{QStringLiteral("INVENTARIO"), QJsonArray{QStringLiteral("ver")}}});
        // The body has no tipo_stock; the refusal comes from the role's rights.
        QCOMPARE(en.http.post(QStringLiteral("/api/sedes/traslado"),
                              {{QStringLiteral("id_negocio"), n.idNegocio}, {QStringLiteral("id_producto"), id},
                               {QStringLiteral("id_sede_origen"), principal}, {QStringLiteral("id_sede_destino"), norte},
                               {QStringLiteral("cantidad"), 1}}, lector.access).status, 403);
        // Viewing stock by branch needs only the ver right.
        QCOMPARE(en.http.get(QStringLiteral("/api/sedes/stock/%1").arg(n.idNegocio), lector.access).status, 200);
    }

    void retenciones()
    {
        Entorno &en = e();
        const RespuestaHttp r = en.http.get(QStringLiteral("/api/config/retenciones"), en.admin.access);
        QCOMPARE(r.status, 200);
        // The value must be a JSON number, not a string.
        QVERIFY(r.json.value(QStringLiteral("uvt")).isDouble());
        const qint64 uvt = r.json.value(QStringLiteral("uvt")).toInteger();
        QVERIFY(uvt >= 47065);
        QCOMPARE(double(uvt), r.json.value(QStringLiteral("uvt")).toDouble()); // an integer
        QCOMPARE(r.json.value(QStringLiteral("iva_rate")).toDouble(), 0.19);
        const QJsonArray conceptos = r.json.value(QStringLiteral("conceptos")).toArray();
        // At least ten withholding concepts are expected.
        QVERIFY(conceptos.size() >= 10);
        QSet<QString> codigos;
        for (const QJsonValue &v : conceptos) {
            const QJsonObject c = v.toObject();
            QVERIFY(c.value(QStringLiteral("codigo")).isString());
            QVERIFY(!c.value(QStringLiteral("codigo")).toString().isEmpty());
            QVERIFY(c.value(QStringLiteral("nombre")).isString());
            // Every numeric field of a concept must be a JSON number.
            for (const char *k : {"base_uvt", "base_pesos", "rate_declarante", "rate_no_declarante"})
                QVERIFY2(c.value(QLatin1String(k)).isDouble(), k);
            QVERIFY(c.value(QStringLiteral("rate_declarante")).toDouble() < 0.2);
            codigos.insert(c.value(QStringLiteral("codigo")).toString());
            // Bases in pesos follow the UVT, to the thousand.
            const double enPesos = c.value(QStringLiteral("base_uvt")).toDouble() * double(uvt);
            // Within 500 pesos: the base in pesos is the base in units times uvt, rounded to the
            // nearest thousand.
            QVERIFY(std::abs(c.value(QStringLiteral("base_pesos")).toDouble() - enPesos) <= 500);
        }
        // No two concepts share a code.
        QCOMPARE(codigos.size(), conceptos.size());
        QVERIFY(codigos.contains(QStringLiteral("compras_generales")));
        QVERIFY(codigos.contains(QStringLiteral("servicios_generales")));
        // Without a token the route answers 401.
        QCOMPARE(en.http.get(QStringLiteral("/api/config/retenciones")).status, 401);
    }
};

// Defines main, which runs every private slot of TstProductos. The .moc include supplies the
// meta-object code for the Q_OBJECT class declared in this .cpp, which QTest needs to find the
// slots.
QTEST_MAIN(TstProductos)
#include "tst_productos.moc"
