// The product and catalogue services against a scripted server: the paths and queries they
// send, how they read every kind of answer, and the catalogue page cut in the client.
#include "apoyo_servicios.h"

#include "models/ficha_producto.h"
#include "models/item_catalogo.h"
#include "services/catalogo_service.h"
#include "services/producto_service.h"
#include "services/token_service.h"
#include "utils/constantes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {
// Parses the bytes and returns the top-level object; invalid JSON or a top-level array gives an
// empty object, so the expected maps below must be written as JSON objects.
QJsonObject objeto(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// A bare catalogue of `n` products named "Arroz <i>" (the reference of the 3rd is AR-500) and one
// service that shares the test barcode.
QJsonArray catalogo(int n)
{
    QJsonArray a;
    // Ids and name numbers run from 1 to n, so "Arroz 1" has id 1 and code PRD-1; n = 0 gives an
    // empty array.
    for (int i = 1; i <= n; ++i) {
        QJsonObject o{{"tipo_item", "producto"}, {"id_producto", i}, {"nombre", QStringLiteral("Arroz %1").arg(i)},
                      {"codigo_comercial", QStringLiteral("PRD-%1").arg(i)}};
        // Only the third item has a reference, so a search that needs both "arroz" and "ar-500"
        // can match that one row and no other.
        if (i == 3)
            o.insert(QStringLiteral("referencia"), QStringLiteral("AR-500"));
        a.append(o);
    }
    return a;
}
}

// Qt Test runs initTestCase once, then init, the test slot and cleanup around every test slot and
// every data row, so each row talks to a server opened just for it.
class TstProductoService : public SuiteServicio {
    Q_OBJECT
private slots:
    // iniciar returns false on failure and leaves the reason in fallo_, which QVERIFY2 prints.
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("servicio_productos")), qPrintable(fallo_)); }
    void cleanupTestCase() { terminar(); }
    // Each test starts with a freshly opened server, which is why the checks below can read
    // peticiones().first() and expect a count of 1.
    void init() { abrirServidor(); }
    void cleanup() { cerrarServidor(); }

    // ------------------------------------------------------------------ inventory page

    void paginaDeInventario_data()
    {
        QTest::addColumn<int>("pagina");
        QTest::addColumn<QString>("busqueda");
        QTest::addColumn<QString>("orden");
        QTest::addColumn<bool>("ascendente");
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QByteArray>("ruta");
        // The business id 3 goes in the path, and per_page=50 comes from the default query because
        // the row never sets porPagina. An empty search is still sent as "search=".
        QTest::newRow("por defecto") << 2 << "" << "nombre" << true << "TODOS"
                                     << QByteArray("/api/productos/inventario/3?page=2&per_page=50&search=&sort_by=nombre&ascending=true&estado=TODOS");
        // Search text is percent-encoded as UTF-8, so é becomes %C3%A9, and each space becomes %20
        // rather than "+".
        QTest::newRow("texto con tilde y espacios") << 1 << "café con leche" << "precio_venta" << false << "INACTIVOS"
                                                    << QByteArray("/api/productos/inventario/3?page=1&per_page=50&search=caf%C3%A9%20con%20leche"
                                                                  "&sort_by=precio_venta&ascending=false&estado=INACTIVOS");
        // '%' and '&' must become %25 and %26; a raw '&' would split the search into a second
        // query parameter.
        QTest::newRow("símbolos") << 1 << "50% & más" << "margen_real" << true << "ACTIVOS"
                                  << QByteArray("/api/productos/inventario/3?page=1&per_page=50&search=50%25%20%26%20m%C3%A1s"
                                                "&sort_by=margen_real&ascending=true&estado=ACTIVOS");
    }
    void paginaDeInventario()
    {
        QFETCH(int, pagina);
        QFETCH(QString, busqueda);
        QFETCH(QString, orden);
        QFETCH(bool, ascendente);
        QFETCH(QString, estado);
        QFETCH(QByteArray, ruta);
        // One canned page of 61 products with a summary block; every row gets the same answer,
        // because only the request path differs between rows.
        respuesta_ = con(200, "{\"items\": [{\"id_producto\": 1, \"nombre\": \"Sal\"}], \"total\": 61, \"page\": 2, \"per_page\": 50,"
                              " \"total_pages\": 2, \"resumen\": {\"bajo_stock\": 4, \"productos_con_stock\": 9, \"inversion_costo\": 125000.5}}");
        ConsultaLista c = ProductoService::consulta();
        c.pagina = pagina;
        c.busqueda = busqueda;
        c.ordenarPor = orden;
        c.ascendente = ascendente;
        // The state filter is added last, after the sort fields, as the expected paths show.
        c.setFiltro(QStringLiteral("estado"), estado);
        // rutaLista builds the path without any network call; the next checks prove that listar
        // sends exactly that string.
        QCOMPARE(ProductoService::rutaLista(3, c).toUtf8(), ruta);
        const PaginaLista p = esperar(ProductoService::listar(3, c));
        QCOMPARE(srv_->peticiones().size(), 1);
        QCOMPARE(srv_->peticiones().first().ruta, ruta);
        QVERIFY(!p.error);
        QCOMPARE(p.items.size(), 1);
        QCOMPARE(p.total, 61);
        QCOMPARE(p.totalPages, 2);
        // stats holds the contents of "resumen", and cuerpo keeps the whole body, so callers can
        // still read summary fields the page does not copy out.
        QCOMPARE(p.stats.value("bajo_stock").toInt(), 4);
        QCOMPARE(p.cuerpo.value("resumen").toObject().value("inversion_costo").toDouble(), 125000.5);
    }

    void paginaFallida_data()
    {
        // columnasRespuesta adds the status and body columns that responderFila then serves as the
        // answer for the row.
        columnasRespuesta();
        // A server error, a JSON array and text that is not JSON must all give the same empty,
        // failed page.
        QTest::newRow("error") << 500 << QByteArray("{\"error\": \"x\"}");
        QTest::newRow("lista en vez de objeto") << 200 << QByteArray("[]");
        QTest::newRow("no es JSON") << 200 << QByteArray("hola");
    }
    void paginaFallida()
    {
        responderFila();
        ConsultaLista c = ProductoService::consulta();
        c.pagina = 4;
        c.porPagina = 20;
        const PaginaLista p = esperar(ProductoService::listar(3, c));
        QVERIFY(p.error);
        QVERIFY(p.items.isEmpty());
        QCOMPARE(p.total, 0);
        // On failure the page number falls back to 1 instead of the requested 4, while perPage
        // keeps the requested 20.
        QCOMPARE(p.page, 1);
        QCOMPARE(p.perPage, 20);
        QCOMPARE(p.totalPages, 0);
    }

    // ------------------------------------------------------------------ reads

    void lecturas()
    {
        // One handler answers every read; the path decides the reply, and any unknown path gets a
        // 500.
        srv_->responder([](const PeticionSimulada &p) {
            // The list mixes objects with the number 5; the expected count of 2 shows that entries
            // that are not objects are skipped.
            if (p.ruta == "/api/productos/7")
                return con(200, "[{\"id_producto\": 1, \"nombre\": \"Sal\"}, 5, {\"id_producto\": 2}]");
            // The barcode is encoded in the query: its space becomes %20 and its slash %2F, so
            // only "770 123/4" reaches the 200 answer.
            if (p.ruta.startsWith("/api/productos/barcode/7?codigo="))
                return p.ruta.endsWith("=770%20123%2F4") ? con(200, "{\"id_producto\": 9, \"nombre\": \"Leche\"}")
                                                         : con(404, "{\"error\": \"No hay ningún producto con ese código\"}");
            if (p.ruta == "/api/productos/historial/9")
                return con(200, "[{\"tipo\": \"VENTA\", \"cantidad\": 2, \"es_positivo\": false}, {\"neutro\": true}]");
            if (p.ruta == "/api/productos/historial/10")
                return con(200, "{\"items\": []}");
            return con(500, "{}");
        });
        const QList<FichaProducto> lista = esperar(ProductoService::fetchProductos(7));
        QCOMPARE(lista.size(), 2);
        QCOMPARE(lista.at(0).nombre(), QStringLiteral("Sal"));
        // Business 8 gets the 500 fallback, and a failed list read returns an empty list, the same
        // as a business with no products.
        QVERIFY(esperar(ProductoService::fetchProductos(8)).isEmpty());

        const auto leche = esperar(ProductoService::buscarPorCodigoBarras(7, QStringLiteral("770 123/4")));
        QVERIFY(leche);
        QCOMPARE(leche->idProducto(), 9);
        // A 404 gives an empty optional, not an error value.
        QVERIFY(!esperar(ProductoService::buscarPorCodigoBarras(7, QStringLiteral("000"))));

        // The history comes back as an optional; value_or replaces a failed read with an empty
        // list only for these checks.
        const QList<MovimientoKardex> k = esperar(ProductoService::fetchHistorialProducto(9)).value_or(QList<MovimientoKardex>());
        QCOMPARE(k.size(), 2);
        QCOMPARE(k.at(0).tipo(), QStringLiteral("VENTA"));
        QVERIFY(!k.at(0).esPositivo());
        QVERIFY(!k.at(0).neutro());
        // The second entry has no "tipo", so it reads as "MOVIMIENTO", positive, and neutral from
        // its own flag.
        QCOMPARE(k.at(1).tipo(), QStringLiteral("MOVIMIENTO"));
        QVERIFY(k.at(1).esPositivo());
        QVERIFY(k.at(1).neutro());
        // An object, not a list: a failed read, never an empty history.
        QVERIFY(!esperar(ProductoService::fetchHistorialProducto(10)).has_value());
    }

    // ------------------------------------------------------------------ writes

    void guardar_data()
    {
        QTest::addColumn<bool>("nuevo");
        columnasRespuesta();
        QTest::addColumn<bool>("exito");
        QTest::addColumn<QString>("texto");
        QTest::newRow("creado 201 con mensaje") << true << 201 << QByteArray("{\"mensaje\": \"Producto creado\"}") << true << "Producto creado";
        // Creation accepts 200 as well as 201; a success with no message falls back to "Operación
        // finalizada".
        QTest::newRow("creado 200 también vale") << true << 200 << QByteArray("{}") << true << "Operación finalizada";
        QTest::newRow("editado sin texto") << false << 200 << QByteArray("{}") << true << "Operación finalizada";
        QTest::newRow("rechazo con error") << false << 409 << QByteArray("{\"error\": \"Duplicado\"}") << false << "Duplicado";
        // A failure with no message gives empty text here, unlike eliminar, which falls back to
        // its own text.
        QTest::newRow("rechazo sin texto") << false << 500 << QByteArray("{}") << false << "";
        // The HTTP status decides success; "success": true in a 400 body does not turn the result
        // into a success.
        QTest::newRow("éxito en el cuerpo no basta") << false << 400 << QByteArray("{\"success\": true}") << false << "";
        // A body that is not JSON becomes a connection error that quotes the HTTP status.
        QTest::newRow("no es JSON") << true << 502 << QByteArray("Bad gateway") << false
                                    << "Error de conexión: la respuesta del servidor no es válida (HTTP 502)";
    }
    void guardar()
    {
        QFETCH(bool, nuevo);
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(bool, exito);
        QFETCH(QString, texto);
        respuesta_ = con(status, cuerpo);
        const QJsonObject body{{"nombre", "Sal"}, {"precio_venta", 1800.0}};
        // Only crear takes an idempotency key; actualizar sends PUT to the product's own path
        // without one.
        const ResultadoServicio r = esperar(nuevo ? ProductoService::crear(body, QStringLiteral("clave-1"))
                                                  : ProductoService::actualizar(12, body));
        QCOMPARE(r.exito(), exito);
        QCOMPARE(r.texto(), texto);
        const PeticionSimulada p = srv_->peticiones().first();
        QCOMPARE(p.metodo, nuevo ? QByteArray("POST") : QByteArray("PUT"));
        // The create path ends with a slash, and the update path ends with the id.
        QCOMPARE(p.ruta, nuevo ? QByteArray("/api/productos/") : QByteArray("/api/productos/12"));
        // The idempotency-key header must be present on the POST and absent on the PUT.
        QCOMPARE(p.tiene("idempotency-key"), nuevo);
        if (nuevo)
            QCOMPARE(p.cabecera("idempotency-key"), QByteArray("clave-1"));
        // The body reaches the server as the same JSON object that was passed in.
        QCOMPARE(QJsonDocument::fromJson(p.cuerpo).object(), body);
    }

    void eliminar_data()
    {
        columnasRespuesta();
        QTest::addColumn<bool>("exito");
        QTest::addColumn<QString>("texto");
        QTest::newRow("409 con error") << 409 << QByteArray("{\"error\": \"Tiene ventas\"}") << false << "Tiene ventas";
        // A 200 with no message succeeds with empty text.
        QTest::newRow("200 vacío") << 200 << QByteArray("{}") << true << "";
        // A failed delete with no message falls back to "Error al eliminar".
        QTest::newRow("500 vacío") << 500 << QByteArray("{}") << false << "Error al eliminar";
        // When both keys are present, "message" is read before "mensaje", so the text is "A".
        QTest::newRow("message antes que mensaje") << 200 << QByteArray("{\"message\": \"A\", \"mensaje\": \"B\"}") << true << "A";
        QTest::newRow("no es JSON") << 200 << QByteArray("ok") << false
                                    << "Error de conexión: la respuesta del servidor no es válida (HTTP 200)";
    }
    void eliminar()
    {
        QFETCH(bool, exito);
        QFETCH(QString, texto);
        responderFila();
        const ResultadoServicio r = esperar(ProductoService::eliminar(5));
        QCOMPARE(srv_->peticiones().first().metodo, QByteArray("DELETE"));
        QCOMPARE(srv_->peticiones().first().ruta, QByteArray("/api/productos/5"));
        QCOMPARE(r.exito(), exito);
        QCOMPARE(r.texto(), texto);
        // The result map carries a "message" key only when there is text to show, so the empty
        // success row has none.
        QCOMPARE(r.contiene(QStringLiteral("message")), !texto.isEmpty());
    }

    void eliminable_data()
    {
        columnasRespuesta();
        QTest::addColumn<QByteArray>("esperado");
        // The result is the body with "success" added from the HTTP status; the whole map is
        // compared, so no other key may appear.
        QTest::newRow("200") << 200 << QByteArray("{\"nombre\": \"Sal\", \"puede_eliminar\": true}")
                             << QByteArray("{\"success\": true, \"nombre\": \"Sal\", \"puede_eliminar\": true}");
        QTest::newRow("404") << 404 << QByteArray("{\"error\": \"Producto no encontrado\"}")
                             << QByteArray("{\"success\": false, \"error\": \"Producto no encontrado\"}");
        // A "success" already in the body is kept even when the status is 200.
        QTest::newRow("el success del cuerpo gana") << 200 << QByteArray("{\"success\": false, \"message\": \"No\"}")
                                                    << QByteArray("{\"success\": false, \"message\": \"No\"}");
        // A body that is not an object becomes a failure whose message is the connection-error
        // text.
        QTest::newRow("una lista") << 200 << QByteArray("[]")
                                   << QByteArray("{\"success\": false, \"message\": \"Error de conexión: la respuesta del servidor no es "
                                                 "válida (HTTP 200)\"}");
    }
    void eliminable()
    {
        QFETCH(QByteArray, esperado);
        responderFila();
        QCOMPARE(esperar(ProductoService::eliminable(5)).mapa(), objeto(esperado));
        QCOMPARE(srv_->peticiones().first().ruta, QByteArray("/api/productos/5/eliminable"));
    }

    // ------------------------------------------------------------------ catalogue

    void catalogoCompleto()
    {
        // The whole catalogue arrives as a bare JSON array.
        respuesta_ = con(200, QJsonDocument(catalogo(3)).toJson());
        const CatalogoCompleto c = esperar(CatalogoService::fetchCatalogo(4));
        // The catalogue always asks for products and services, with the comma encoded as %2C.
        QCOMPARE(srv_->peticiones().first().ruta, QByteArray("/api/catalogo/4?incluir=producto%2Cservicio"));
        QVERIFY(!c.error);
        QCOMPARE(c.items.size(), 3);
        // An object instead of a list is not an error here and yields no items, while the history
        // read above treats the same shape as a failure.
        respuesta_ = con(200, "{}");
        const CatalogoCompleto objetoEnVezDeLista = esperar(CatalogoService::fetchCatalogo(4));
        QVERIFY(!objetoEnVezDeLista.error);
        QVERIFY(objetoEnVezDeLista.items.isEmpty());
        respuesta_ = con(403, "{}");
        QVERIFY(esperar(CatalogoService::fetchCatalogo(4)).error);
    }

    void consultaDelCatalogo_data()
    {
        QTest::addColumn<QString>("busqueda");
        QTest::addColumn<bool>("fraccionables");
        QTest::addColumn<QString>("consulta");
        // An empty search leaves out the search parameter entirely, unlike the inventory path,
        // which always sends "search=". Catalogue pages hold 30 rows.
        QTest::newRow("vacía") << "" << false << "incluir=producto%2Cservicio&page=2&per_page=30";
        // In this query a space is encoded as "+", not %20 as in the inventory path.
        QTest::newRow("texto") << "café con leche" << false << "incluir=producto%2Cservicio&page=2&per_page=30&search=caf%C3%A9+con+leche";
        // A literal "+" becomes %2B so the server cannot read it as a space;
        // "solo_fraccionables=1" appears only when the flag is set.
        QTest::newRow("fraccionables") << "a+b" << true
                                       << "incluir=producto%2Cservicio&page=2&per_page=30&search=a%2Bb&solo_fraccionables=1";
    }
    void consultaDelCatalogo()
    {
        QFETCH(QString, busqueda);
        QFETCH(bool, fraccionables);
        QFETCH(QString, consulta);
        QCOMPARE(CatalogoService::consultaPagina(2, busqueda, fraccionables), consulta);
        // A total sent as 61.0 reads as 61; a missing total_pages stays 0, and a null barcode
        // match gives an empty optional.
        respuesta_ = con(200, "{\"items\": [{\"nombre\": \"Sal\"}], \"total\": 61.0, \"page\": 2, \"coincidencia_barras\": null}");
        const PaginaCatalogo p = esperar(CatalogoService::fetchPagina(4, 2, busqueda, fraccionables));
        // fromLatin1 is enough because the path is pure ASCII once it is percent-encoded.
        QCOMPARE(QString::fromLatin1(srv_->peticiones().first().ruta), QStringLiteral("/api/catalogo/4?") + consulta);
        QVERIFY(!p.error);
        QCOMPARE(p.total, 61);
        QCOMPARE(p.totalPages, 0);   // missing: 0
        QVERIFY(!p.coincidenciaBarras);
    }

    void paginaDelCatalogoFallida_data()
    {
        columnasRespuesta();
        QTest::newRow("error") << 500 << QByteArray("{}");
        QTest::newRow("texto") << 200 << QByteArray("\"hola\"");
        QTest::newRow("no es JSON") << 200 << QByteArray("<html>");
    }
    void paginaDelCatalogoFallida()
    {
        responderFila();
        const PaginaCatalogo p = esperar(CatalogoService::fetchPagina(4, 3, QStringLiteral("x"), false));
        QVERIFY(p.error);
        // A failed catalogue page keeps the requested page 3, unlike the failed inventory page,
        // which falls back to 1.
        QCOMPARE(p.page, 3);
        QCOMPARE(p.total, 0);
        QCOMPARE(p.totalPages, 0);
        QVERIFY(p.items.isEmpty());
        QVERIFY(!p.coincidenciaBarras);
    }

    void listaCompletaSePaginaAqui()
    {
        // The server answers the whole list: the page is cut here, with the barcode match.
        QJsonArray todo = catalogo(40);
        // The extra product shares no word with "arroz" but carries the barcode that the second
        // fetch searches for.
        todo.append(QJsonObject{{"tipo_item", "producto"}, {"id_producto", 99}, {"nombre", "Leche"}, {"codigo_barras", "7701234567890"}});
        respuesta_ = con(200, QJsonDocument(todo).toJson());
        // The 40 "Arroz" rows match "arroz" without regard to case and "Leche" does not, so there
        // are 40 matches over ceil(40 / 30) = 2 pages. Page 2 holds rows 31 to 40.
        const PaginaCatalogo p = esperar(CatalogoService::fetchPagina(4, 2, QStringLiteral("arroz"), false));
        QCOMPARE(p.total, 40);
        QCOMPARE(p.totalPages, 2);
        QCOMPARE(p.items.size(), 10);
        QCOMPARE(p.items.first().nombre(), QStringLiteral("Arroz 31"));
        // Searching for the exact barcode fills coincidenciaBarras with that product.
        const PaginaCatalogo b = esperar(CatalogoService::fetchPagina(4, 1, QStringLiteral("7701234567890"), false));
        QVERIFY(b.coincidenciaBarras);
        QCOMPARE(b.coincidenciaBarras->idProducto(), 99);
    }

    void paginarEnCliente_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("pagina");
        QTest::addColumn<QString>("busqueda");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("paginas");
        QTest::addColumn<int>("filas");
        QTest::addColumn<QString>("primera");
        // 61 rows at 30 per page need 3 pages, and page 3 holds only row 61.
        QTest::newRow("61 en la página 3") << 61 << 3 << "" << qint64(61) << 3 << 1 << "Arroz 61";
        // A page past the end is empty but still reports the full total and page count.
        QTest::newRow("página 4 vacía") << 61 << 4 << "" << qint64(61) << 3 << 0 << "";
        // Page 0 is cut as the first page, yet p.page echoes the 0 that was asked for, as the
        // check on p.page shows.
        QTest::newRow("página 0 es la primera") << 61 << 0 << "" << qint64(61) << 3 << 30 << "Arroz 1";
        QTest::newRow("sin coincidencias") << 61 << 1 << "trigo" << qint64(0) << 0 << 0 << "";
        // The words are matched separately and without regard to case, and the double space adds
        // no empty word: "ARROZ" hits the name and "ar-500" the reference, and only row 3 has
        // both.
        QTest::newRow("palabras en campos distintos") << 61 << 1 << "ARROZ  ar-500" << qint64(1) << 1 << 1 << "Arroz 3";
        // The match is by substring, so "prd-1" hits PRD-1, PRD-10, PRD-11 and PRD-12 out of 12,
        // which makes 4.
        QTest::newRow("por código") << 12 << 1 << "prd-1" << qint64(4) << 1 << 4 << "Arroz 1";
    }
    void paginarEnCliente()
    {
        QFETCH(int, n);
        QFETCH(int, pagina);
        QFETCH(QString, busqueda);
        QFETCH(qint64, total);
        QFETCH(int, paginas);
        QFETCH(int, filas);
        QFETCH(QString, primera);
        const PaginaCatalogo p = CatalogoService::paginarEnCliente(catalogo(n), pagina, busqueda, false);
        QCOMPARE(p.total, total);
        QCOMPARE(p.totalPages, paginas);
        QCOMPARE(p.items.size(), filas);
        QCOMPARE(p.page, pagina);
        // The client-side cut always uses 30 rows per page.
        QCOMPARE(p.perPage, 30);
        QVERIFY(!p.error);
        if (filas > 0)
            QCOMPARE(p.items.first().nombre(), primera);
    }

    void coincidenciaDeBarras()
    {
        QJsonArray l;
        // A service with the same barcode is listed first to show that services are skipped when
        // looking for a match.
        l.append(QJsonObject{{"tipo_item", "servicio"}, {"id_servicio", 1}, {"nombre", "Instalación"}, {"codigo_barras", "7701234567890"}});
        // This product has no tipo_item and does not allow retail, yet it is still the match and
        // reads as a "producto".
        l.append(QJsonObject{{"id_producto", 2}, {"nombre", "Leche entera"}, {"codigo_barras", "7701234567890"}, {"permite_menudeo", false}});
        l.append(QJsonObject{{"id_producto", 3}, {"nombre", "Queso"}, {"codigo_barras", "123"}, {"permite_menudeo", true}});
        // The retail filter hides the product from the page, not from the match; a service never matches.
        const PaginaCatalogo p = CatalogoService::paginarEnCliente(l, 1, QStringLiteral("7701234567890"), true);
        // With the retail filter on, the service and product 2 drop out, and Queso does not
        // contain the search text, so the page is empty.
        QVERIFY(p.items.isEmpty());
        QVERIFY(p.coincidenciaBarras);
        QCOMPARE(p.coincidenciaBarras->idProducto(), 2);
        QCOMPARE(p.coincidenciaBarras->tipoItem(), QStringLiteral("producto"));
        // Exact text only; no match without a search.
        QVERIFY(!CatalogoService::paginarEnCliente(l, 1, QStringLiteral(" 7701234567890"), false).coincidenciaBarras);
        QVERIFY(!CatalogoService::paginarEnCliente(l, 1, QString(), false).coincidenciaBarras);
        // With no search and the retail filter on, only Queso, which allows retail, remains.
        const PaginaCatalogo fr = CatalogoService::paginarEnCliente(l, 1, QString(), true);
        QCOMPARE(fr.items.size(), 1);
        QCOMPARE(fr.items.first().nombre(), QStringLiteral("Queso"));
    }

    void registros()
    {
        // The record falls back to defaults for values that are zero, empty or missing: 0 units
        // per pack becomes 1, an empty unit becomes "Unidad", a missing iva_rate becomes 0.19 with
        // tribute 1, and a null purchase rate gives an empty optional.
        const FichaProducto f = FichaProducto::fromJson(objeto("{\"id_producto\": 4, \"unidades_por_empaque\": 0, \"unidad_medida\": \"\","
                                                               " \"iva_compra_rate\": null}"));
        QCOMPARE(f.unidadesPorEmpaque(), 1);
        QCOMPARE(f.unidadMedida(), QStringLiteral("Unidad"));
        QCOMPARE(f.unidadMedidaBase(), QStringLiteral("Unidad"));
        QVERIFY(f.activo());
        QCOMPARE(f.ivaRate(), 0.19);
        QCOMPARE(f.tributeId(), 1);
        QVERIFY(!f.ivaCompraRate());
        QVERIFY(!f.codigoComercial());
        // Net unit cost: the first present cost when above 0, else the cost with IVA without it.
        QCOMPARE(costoNetoUnitarioDe(objeto("{\"ultimo_costo_neto\": 800, \"costo_unitario\": 700}")), 800.0);
        // With no ultimo_costo_neto, costo_unitario (700) is the first present cost, and
        // costo_neto_base is never read.
        QCOMPARE(costoNetoUnitarioDe(objeto("{\"costo_unitario\": 700, \"costo_neto_base\": 650}")), 700.0);
        // 1190 / (1 + 0.19) = 1000.
        QCOMPARE(costoNetoUnitarioDe(objeto("{\"ultimo_costo_iva\": 1190, \"iva_rate\": 0.19}")), 1000.0);
        // ultimo_costo_neto is present but 0, so costo_unitario is not tried and the IVA cost is
        // used: 1050 / 1.05 = 1000.
        QCOMPARE(costoNetoUnitarioDe(objeto("{\"ultimo_costo_neto\": 0, \"costo_unitario\": 700, \"ultimo_costo_iva\": 1050,"
                                            " \"iva_rate\": 0.05}")), 1000.0);
        // With a rate of 0 the IVA cost passes through unchanged: 900 / 1 = 900.
        QCOMPARE(costoNetoUnitarioDe(objeto("{\"ultimo_costo_iva\": 900, \"iva_rate\": 0}")), 900.0);
        const ItemCatalogo s = ItemCatalogo::fromJson(objeto("{\"tipo_item\": \"servicio\", \"id_servicio\": 8, \"id_producto\": 3,"
                                                             " \"requiere_orden\": 1, \"requiere_agenda\": true}"));
        // A service key uses id_servicio even when an id_producto is also present.
        QCOMPARE(s.clave(), QStringLiteral("servicio:8"));
        // requiere_orden is the number 1, not a boolean, and it reads as false.
        QVERIFY(!s.requiereOrden());
        QVERIFY(s.requiereAgenda());
        // With no tipo_item, the item keys as a product.
        QCOMPARE(ItemCatalogo::fromJson(objeto("{\"id_producto\": 3}")).clave(), QStringLiteral("producto:3"));
    }
};

// Builds the test application and runs every private slot of the suite in order.
QTEST_MAIN(TstProductoService)
#include "tst_producto_service.moc"
