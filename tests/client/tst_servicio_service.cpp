// The service catalogue's service against a scripted server: the paths and queries it sends, how
// each write reads its answer, and the reads that give nothing on a wrong answer.
#include "apoyo_servicios.h"

#include "models/ficha_servicio.h"
#include "services/servicio_service.h"
#include "services/token_service.h"
#include "utils/constantes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <functional>

namespace {
using Operacion = std::function<QCoro::Task<ResultadoServicio>()>;

// The writes by name, each with what it sends.
Operacion operacion(const QString &nombre)
{
    // Every operation shares one body and one recipe line. For the recipe writes, escrituras reads
    // this line back out of the request and expects cantidad 1.5 and descontar_al_vender true.
    const QJsonObject cuerpo{{"nombre", "X"}};
    const QJsonArray lineas{LineaInsumo::payload(4, 1.5, false, true)};
    // Only this operation passes an idempotency key. escrituras checks that the header is sent on
    // this request alone and carries exactly this value.
    if (nombre == "crear")
        return [=] { return ServicioService::saveServicio(cuerpo, std::nullopt, QStringLiteral("fe-3-1a")); };
    // Passing id 9 instead of std::nullopt turns the save into an update, so the expected request
    // becomes PUT /api/servicios/9 rather than POST /api/servicios/.
    if (nombre == "actualizar")
        return [=] { return ServicioService::saveServicio(cuerpo, 9, {}); };
    if (nombre == "categoria")
        return [=] { return ServicioService::saveCategoria(cuerpo, QString()); };
    // Recipe of service 9. The table expects PUT /api/servicios/9/insumos with the shared line
    // under "insumos".
    if (nombre == "receta")
        return [=] { return ServicioService::saveInsumos(9, lineas); };
    if (nombre == "eliminable")
        return [] { return ServicioService::checkEliminable(9); };
    if (nombre == "eliminar")
        return [] { return ServicioService::deleteServicio(9); };
    if (nombre == "grupo")
        return [=] { return ServicioService::crearGrupoModificador(9, cuerpo, QString()); };
    if (nombre == "editar grupo")
        return [=] { return ServicioService::actualizarGrupoModificador(5, cuerpo); };
    if (nombre == "baja grupo")
        return [] { return ServicioService::eliminarGrupoModificador(5); };
    if (nombre == "opcion")
        return [=] { return ServicioService::crearOpcionModificador(5, cuerpo, QString()); };
    if (nombre == "editar opcion")
        return [=] { return ServicioService::actualizarOpcionModificador(6, cuerpo); };
    if (nombre == "baja opcion")
        return [] { return ServicioService::eliminarOpcionModificador(6); };
    // Any name not matched above lands here, on the option's recipe. The table reaches it with
    // "insumos opcion".
    return [=] { return ServicioService::saveInsumosOpcion(6, lineas); };
}
}

// init and cleanup bracket every test function and every data row with abrirServidor and
// cerrarServidor. The tests then expect exactly one recorded request per call.
class TstServicioService : public SuiteServicio {
    Q_OBJECT
private slots:
    // If setup fails, QVERIFY2 reports the text that iniciar left in fallo_.
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("servicio_servicios")), qPrintable(fallo_)); }
    void cleanupTestCase() { terminar(); }
    void init() { abrirServidor(); }
    void cleanup() { cerrarServidor(); }

    // Each row gives the arguments of the paginated catalogue read and the exact path with query
    // it must send. A category of 0 becomes std::nullopt in the call, and that row's query has no
    // id_categoria.
    void catalogo_data()
    {
        QTest::addColumn<QString>("busqueda");
        QTest::addColumn<QString>("orden");
        QTest::addColumn<bool>("ascendente");
        QTest::addColumn<QString>("estado");
        QTest::addColumn<qint64>("categoria");   // 0: none
        QTest::addColumn<QByteArray>("ruta");
        QTest::newRow("búsqueda vacía, sin categoría")
            << "" << "nombre" << true << "TODOS" << qint64(0)
            << QByteArray("/api/servicios/catalogo/3?page=2&per_page=50&search=&sort_by=nombre&ascending=true&estado=TODOS");
        // The search text is percent-encoded: the space becomes %20 and the ampersand %26, so it
        // cannot split the query. id_categoria=12 is appended last, only because a category is
        // given.
        QTest::newRow("texto y categoría") << "corte & tinte" << "precio_venta" << false << "INACTIVOS" << qint64(12)
                                          << QByteArray("/api/servicios/catalogo/3?page=2&per_page=50&search=corte%20%26%20tinte"
                                                        "&sort_by=precio_venta&ascending=false&estado=INACTIVOS&id_categoria=12");
    }
    void catalogo()
    {
        QFETCH(QString, busqueda);
        QFETCH(QString, orden);
        QFETCH(bool, ascendente);
        QFETCH(QString, estado);
        QFETCH(qint64, categoria);
        QFETCH(QByteArray, ruta);
        // The answer claims 51 items on 2 pages of 50 while holding one item. The checks below
        // show that the totals are read from the body, not counted from items.
        respuesta_ = con(200, R"({"items": [{"id_servicio": 1, "nombre": "Corte"}], "total": 51, "page": 2, "per_page": 50, "total_pages": 2})");
        // Business 3 and page 2 appear in the expected path as /catalogo/3 and page=2. per_page is
        // 50 in both rows without being passed.
        const PaginaLista p = esperar(ServicioService::fetchCatalogoPaginado(3, 2, busqueda, orden, ascendente, estado,
                                                                             categoria ? std::optional<qint64>(categoria) : std::nullopt));
        QCOMPARE(srv_->peticiones().size(), 1);
        QCOMPARE(srv_->peticiones().first().ruta, ruta);
        QVERIFY(!p.error);
        QCOMPARE(p.total, 51);
        QCOMPARE(p.totalPages, 2);
        // The items stay JSON values that FichaServicio::fromJson can decode; the first one is the
        // service named Corte.
        QCOMPARE(FichaServicio::fromJson(p.items.at(0).toObject()).nombre(), QStringLiteral("Corte"));
    }

    // Three ways a catalogue answer can fail: an error status, a 200 whose top level is a list
    // instead of an object, and a body that is not JSON at all.
    void catalogoFallido_data()
    {
        columnasRespuesta();
        QTest::newRow("error") << 500 << QByteArray(R"({"error": "x"})");
        QTest::newRow("lista") << 200 << QByteArray("[]");
        QTest::newRow("no es JSON") << 200 << QByteArray("hola");
    }
    void catalogoFallido()
    {
        responderFila();
        // Page 4 is asked for, yet the failed result reports page 1, per_page 50 and zero totals.
        // A failed read resets to these values instead of echoing the request.
        const PaginaLista p = esperar(ServicioService::fetchCatalogoPaginado(3, 4, {}, "nombre", true, "TODOS", std::nullopt));
        QVERIFY(p.error);
        QVERIFY(p.items.isEmpty());
        QCOMPARE(p.total, 0);
        QCOMPARE(p.page, 1);
        QCOMPARE(p.perPage, 50);
        QCOMPARE(p.totalPages, 0);
    }

    // Each write: its request, and how its answer becomes success and text.
    void escrituras_data()
    {
        // Apart from the op name and the scripted status and body, each row fixes the method with
        // path sent, the exito flag and the text expected under "message".
        QTest::addColumn<QString>("op");
        columnasRespuesta();
        QTest::addColumn<QByteArray>("peticion");
        QTest::addColumn<bool>("exito");
        QTest::addColumn<QString>("texto");   // "-": no text at all
        // A 201 carrying "mensaje" succeeds, and its text must reappear under "message";
        // escrituras checks that no result keeps a "mensaje" key.
        QTest::newRow("crear 201") << "crear" << 201 << QByteArray(R"({"mensaje": "Servicio creado", "servicio": {"id_servicio": 4}})")
                                   << QByteArray("POST /api/servicios/") << true << "Servicio creado";
        // A 200 with an empty object still succeeds and gets the generic text "Operación
        // finalizada".
        QTest::newRow("actualizar sin texto") << "actualizar" << 200 << QByteArray("{}") << QByteArray("PUT /api/servicios/9") << true
                                              << "Operación finalizada";
        // On a 400 the server's "error" string becomes the message and exito is false.
        QTest::newRow("actualizar rechazado") << "actualizar" << 400 << QByteArray(R"({"error": "El precio"})") << QByteArray("PUT /api/servicios/9")
                                              << false << "El precio";
        // Saving a category that already exists answers 200 with only the category. That counts as
        // success with the generic text.
        QTest::newRow("categoría existente 200") << "categoria" << 200 << QByteArray(R"({"categoria": {"id_categoria": 3}})")
                                                 << QByteArray("POST /api/servicios/categorias") << true << "Operación finalizada";
        QTest::newRow("receta 200") << "receta" << 200 << QByteArray(R"({"mensaje": "Receta guardada"})")
                                    << QByteArray("PUT /api/servicios/9/insumos") << true << "Receta guardada";
        // The recipe write counts only 200 as success. A 201 fails, though its "mensaje" text is
        // still passed on.
        QTest::newRow("receta 201 no cuenta") << "receta" << 201 << QByteArray(R"({"mensaje": "Creado"})")
                                              << QByteArray("PUT /api/servicios/9/insumos") << false << "Creado";
        // checkEliminable keeps the body's own success false and adds no message at all.
        QTest::newRow("eliminable con su propio success") << "eliminable" << 200 << QByteArray(R"({"success": false, "nombre": "X"})")
                                                          << QByteArray("GET /api/servicios/9/eliminable") << false << "-";
        // For a delete, the body's success false overrides the 200 status, and the missing text
        // falls back to "Error al eliminar".
        QTest::newRow("eliminar: el cuerpo dice que no") << "eliminar" << 200 << QByteArray(R"({"success": false})")
                                                         << QByteArray("DELETE /api/servicios/9") << false << "Error al eliminar";
        // A successful delete with an empty body gets no message. Other successful writes get
        // "Operación finalizada" instead.
        QTest::newRow("eliminar sin texto") << "eliminar" << 200 << QByteArray("{}") << QByteArray("DELETE /api/servicios/9") << true << "-";
        // A failed delete with no text uses the same fallback as a body that says no.
        QTest::newRow("eliminar rechazado sin texto") << "eliminar" << 500 << QByteArray("{}") << QByteArray("DELETE /api/servicios/9") << false
                                                      << "Error al eliminar";
        // Group creation reads an English "message" key as well, and 201 counts as success here.
        QTest::newRow("grupo 201 con message") << "grupo" << 201 << QByteArray(R"({"message": "Grupo creado"})")
                                               << QByteArray("POST /api/servicios/9/modificadores") << true << "Grupo creado";
        QTest::newRow("editar grupo") << "editar grupo" << 200 << QByteArray("{}") << QByteArray("PUT /api/servicios/modificadores/grupos/5") << true
                                      << "Operación finalizada";
        QTest::newRow("baja grupo") << "baja grupo" << 200 << QByteArray("{}") << QByteArray("DELETE /api/servicios/modificadores/grupos/5")
                                    << true << "Operación finalizada";
        QTest::newRow("opción rechazada") << "opcion" << 404 << QByteArray(R"({"error": "Grupo no encontrado"})")
                                          << QByteArray("POST /api/servicios/modificadores/grupos/5/opciones") << false << "Grupo no encontrado";
        QTest::newRow("editar opción") << "editar opcion" << 200 << QByteArray("{}") << QByteArray("PUT /api/servicios/modificadores/opciones/6")
                                       << true << "Operación finalizada";
        QTest::newRow("baja opción") << "baja opcion" << 200 << QByteArray("{}") << QByteArray("DELETE /api/servicios/modificadores/opciones/6")
                                     << true << "Operación finalizada";
        // A body that is not JSON on a 502 gives the connection-error text, which names the HTTP
        // status.
        QTest::newRow("insumos de la opción") << "insumos opcion" << 502 << QByteArray("Bad gateway")
                                              << QByteArray("PUT /api/servicios/modificadores/opciones/6/insumos") << false
                                              << "Error de conexión: la respuesta del servidor no es válida (HTTP 502)";
    }
    void escrituras()
    {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(QByteArray, peticion);
        QFETCH(bool, exito);
        QFETCH(QString, texto);
        respuesta_ = con(status, cuerpo);
        // op picks the call from operacion. It is built, called once and awaited, so exactly one
        // request reaches the server.
        const ResultadoServicio r = esperar(operacion(op)());
        QCOMPARE(srv_->peticiones().size(), 1);
        const PeticionSimulada &p = srv_->peticiones().first();
        // Method and path are joined with one space to match the peticion column. For example,
        // "PUT" + ' ' + "/api/servicios/9" gives "PUT /api/servicios/9".
        QCOMPARE(p.metodo + ' ' + p.ruta, peticion);
        QCOMPARE(r.exito(), exito);
        // A dash means the result must have no "message" key at all, which is a different state
        // from an empty text.
        if (texto == QStringLiteral("-"))
            QVERIFY(!r.contiene(QStringLiteral("message")));
        else
            QCOMPARE(r.valor(QStringLiteral("message")).toString(), texto);
        QVERIFY(!r.contiene(QStringLiteral("mensaje")));
        // Only the creation of a service carries an idempotency key.
        QCOMPARE(p.tiene("idempotency-key"), op == QStringLiteral("crear"));
        if (op == QStringLiteral("crear"))
            QCOMPARE(p.cabecera("idempotency-key"), QByteArray("fe-3-1a"));
        // Both recipe writes, "receta" and "insumos opcion", send the shared line inside an object
        // under "insumos". Its quantity and flag must arrive unchanged.
        if (op.contains(QStringLiteral("receta")) || op.contains(QStringLiteral("insumos"))) {
            const QJsonArray l = QJsonDocument::fromJson(p.cuerpo).object().value("insumos").toArray();
            QCOMPARE(l.size(), 1);
            QCOMPARE(l.at(0).toObject().value("cantidad").toDouble(), 1.5);
            QCOMPARE(l.at(0).toObject().value("descontar_al_vender"), QJsonValue(true));
        }
    }

    void sinConexion()
    {
        srv_.reset();   // nothing listens any more
        // With nothing listening, the write fails with a message that starts "Error de conexión:
        // ". The read of services then gives an empty list instead of an error value.
        const ResultadoServicio r = esperar(ServicioService::crearGrupoModificador(9, {}, QString()));
        QVERIFY(!r.exito());
        QVERIFY(r.valor(QStringLiteral("message")).toString().startsWith(QStringLiteral("Error de conexión: ")));
        QVERIFY(esperar(ServicioService::fetchServicios(3)).isEmpty());
    }

    // Reads: the decoded value on 200 with the right shape, nothing (or empty) otherwise.
    void lecturas()
    {
        // One handler answers every read by exact path, query string included. Anything unmatched,
        // such as service 10's modifiers, gets a 500 with an empty object.
        srv_->responder([](const PeticionSimulada &p) {
            if (p.ruta == "/api/servicios/3")
                return con(200, R"([{"id_servicio": 1, "nombre": "Corte"}, 7])");
            if (p.ruta == "/api/servicios/4")
                return con(200, R"({"items": []})");
            if (p.ruta == "/api/servicios/categorias/3")
                return con(200, R"([{"id_categoria": 2, "nombre": "Spa"}])");
            if (p.ruta == "/api/servicios/9/modificadores")
                return con(200, R"({"grupos": [{"id_modificador_grupo": 5, "nombre": "Extras", "min_selecciones": 0, "max_selecciones": null,
                                   "opciones": [{"id_modificador": 6, "nombre": "Queso", "delta_precio": -2000}]}]})");
            // Asking with inactives adds incluir_inactivos=1 to the query. An empty "grupos" list
            // is still a good answer, so the optional is set.
            if (p.ruta == "/api/servicios/9/modificadores?incluir_inactivos=1")
                return con(200, R"({"grupos": []})");
            if (p.ruta == "/api/servicios/9/insumos")
                return con(200, R"({"insumos": [{"id_producto": 4, "cantidad": 2}]})");
            if (p.ruta == "/api/servicios/8/insumos")
                return con(200, R"([])");
            return con(500, "{}");
        });
        QCOMPARE(esperar(ServicioService::fetchServicios(3)).size(), 1);
        QVERIFY(esperar(ServicioService::fetchServicios(4)).isEmpty());
        QCOMPARE(CategoriaServicio::fromJson(esperar(ServicioService::fetchCategorias(3)).at(0)).idCategoria(), 2);

        const auto activos = esperar(ServicioService::fetchModificadores(9));
        QVERIFY(activos);
        const QList<GrupoModificador> g = GrupoModificador::lista(*activos);
        QCOMPARE(g.size(), 1);
        QVERIFY(!g.at(0).obligatorio());
        QVERIFY(!g.at(0).unaSola());
        QCOMPARE(g.at(0).opciones().at(0).deltaPrecio(), Dinero::pesos(-2000));
        QVERIFY(g.at(0).opciones().at(0).activo());
        QVERIFY(esperar(ServicioService::fetchModificadores(9, true)));
        QVERIFY(!esperar(ServicioService::fetchModificadores(10)));

        const auto receta = esperar(ServicioService::fetchInsumos(9));
        QVERIFY(receta);
        const LineaInsumo l = LineaInsumo::fromJson(receta->value("insumos").toArray().at(0).toObject());
        QCOMPARE(l.nombreProducto(), QStringLiteral("Producto #4"));
        QVERIFY(l.descontarAlVender());
        QVERIFY(!esperar(ServicioService::fetchInsumos(8)));   // a list, not a map
    }

    // idCategoriaCreada looks first in the nested "categoria" object, then at the root, and takes
    // only a JSON number. An id sent as the text "8" gives nothing.
    void idCategoria_data()
    {
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<qint64>("id");   // 0: none
        // Both places carry an id; the nested 7 wins over the root's 8.
        QTest::newRow("en categoria") << QByteArray(R"({"categoria": {"id_categoria": 7}, "id_categoria": 8})") << qint64(7);
        QTest::newRow("en la raíz") << QByteArray(R"({"id_categoria": 8})") << qint64(8);
        QTest::newRow("texto") << QByteArray(R"({"id_categoria": "8"})") << qint64(0);
    }
    void idCategoria()
    {
        QFETCH(QByteArray, cuerpo);
        QFETCH(qint64, id);
        respuesta_ = con(201, cuerpo);
        const ResultadoServicio r = esperar(ServicioService::saveCategoria({{"id_negocio", 3}, {"nombre", "Spa"}}, QString()));
        // value_or(0) turns an empty result into 0 so it can be compared with the id column.
        QCOMPARE(ServicioService::idCategoriaCreada(r).value_or(0), id);
    }
};

QTEST_MAIN(TstServicioService)
#include "tst_servicio_service.moc"
