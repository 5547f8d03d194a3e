#pragma once
// The business's service catalogue on the server ("/api/servicios"; in restaurant mode the menu):
// the paged catalogue, the whole list, categories, create and update, delete-or-deactivate and its
// check, the supply recipe, and the modifier groups and options of a dish with the options' own
// supplies. Stateless static coroutines that never throw: failures come back as values. Results of
// writes carry their text under `message` and the decoded answer under `data`.
//
//   const QList<QJsonObject> s = co_await ServicioService::fetchServicios(idNegocio);   // id_servicio, nombre, ...
//   const auto m = co_await ServicioService::fetchModificadores(idServicio);            // active only
//   if (m) for (const GrupoModificador &g : GrupoModificador::lista(*m)) ...
//   const ResultadoServicio r = co_await ServicioService::saveServicio(cuerpo, std::nullopt, intento_.clave(cuerpo));
#include "models/ficha_servicio.h"
#include "services/resultado_servicio.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

class ServicioService {
public:
    static constexpr int kPorPagina = 50;

    // The catalogue screen's query: page 1 of 50, empty search, sorted by `nombre` ascending,
    // state "TODOS" ("estado"); "id_categoria" is added as a filter only when a category is chosen.
    // Sort keys: `codigo_comercial`, `nombre`, `precio_venta`, `activo`.
    static ConsultaLista consulta();
    // GET "/api/servicios/catalogo/<id>?page=..&per_page=50&search=..&sort_by=..&ascending=..&estado=..[&id_categoria=..]".
    // The page (`items`, `total`, `page`, `per_page`, `total_pages`); on any failure the empty page
    // with `error` true, page 1, 50 a page and no pages.
    static QCoro::Task<PaginaLista> listar(qint64 idNegocio, ConsultaLista consulta);
    static QString rutaCatalogo(qint64 idNegocio, const ConsultaLista &consulta);
    static QCoro::Task<PaginaLista> fetchCatalogoPaginado(qint64 idNegocio, int pagina, QString busqueda, QString ordenarPor, bool ascendente,
                                                          QString estado, std::optional<qint64> idCategoria);

    // GET "/api/servicios/<id>": every service of the business (active and inactive, by name) on
    // 200 when the answer is a list; empty otherwise.
    static QCoro::Task<QList<QJsonObject>> fetchServicios(qint64 idNegocio);
    // GET "/api/servicios/categorias/<id>": the categories by name on 200 with a list; else empty.
    static QCoro::Task<QList<QJsonObject>> fetchCategorias(qint64 idNegocio);
    // POST "/api/servicios/categorias" with {id_negocio, nombre} and the dialog's idempotency key (a
    // name that exists answers that category). Success on 200 or 201; the new id at data.categoria.id_categoria.
    static QCoro::Task<ResultadoServicio> saveCategoria(QJsonObject cuerpo, QString clave);
    // The id of a category from saveCategoria's result: data.categoria.id_categoria, else
    // data.id_categoria; nothing when neither is an integer.
    static std::optional<qint64> idCategoriaCreada(const ResultadoServicio &r);

    // Without an id: POST "/api/servicios/" with `clave` as idempotency key (the dialog's,
    // from the body); with an id (`clave` unused): PUT "/api/servicios/<id>" (a partial body is enough; {activo: true}
    // reactivates). Success on 200 or 201; the text is the body's `mensaje`, else `error`, else
    // "Operación finalizada"; a created service's id at data.servicio.id_servicio.
    static QCoro::Task<ResultadoServicio> saveServicio(QJsonObject cuerpo, std::optional<qint64> idServicio, QString clave);
    // GET "/api/servicios/<id>/eliminable": {success: status is 200, ...every key of the answer}.
    static QCoro::Task<ResultadoServicio> checkEliminable(qint64 idServicio);
    // DELETE "/api/servicios/<id>": success is the body's `success` when it has one, else status
    // 200; `status` is the body's; the text is `message`, else `mensaje`, else `error`, else
    // "Error al eliminar" on a failure (none on a success).
    static QCoro::Task<ResultadoServicio> deleteServicio(qint64 idServicio);

    // GET "/api/servicios/<id>/insumos": the answer {insumos: [...]} on 200; nothing otherwise.
    static QCoro::Task<std::optional<QJsonObject>> fetchInsumos(qint64 idServicio);
    // PUT "/api/servicios/<id>/insumos" with {insumos: lines} (LineaInsumo::payload maps). Success
    // only on 200.
    static QCoro::Task<ResultadoServicio> saveInsumos(qint64 idServicio, QJsonArray lineas);

    // GET "/api/servicios/<id>/modificadores" (with "?incluir_inactivos=1" when asked): the answer
    // {grupos: [...]} on 200; nothing otherwise. Without the flag only active groups and options.
    static QCoro::Task<std::optional<QJsonObject>> fetchModificadores(qint64 idServicio, bool incluirInactivos = false);
    // The modifier writes: success on 200 or 201; the text is `mensaje`, else `message`, else
    // `error`, else "Operación finalizada"; `data` is the answer. The two deletes deactivate; the two
    // creations carry the dialog's idempotency key.
    static QCoro::Task<ResultadoServicio> crearGrupoModificador(qint64 idServicio, QJsonObject cuerpo, QString clave);
    static QCoro::Task<ResultadoServicio> actualizarGrupoModificador(qint64 idGrupo, QJsonObject cuerpo);
    static QCoro::Task<ResultadoServicio> eliminarGrupoModificador(qint64 idGrupo);
    static QCoro::Task<ResultadoServicio> crearOpcionModificador(qint64 idGrupo, QJsonObject cuerpo, QString clave);
    static QCoro::Task<ResultadoServicio> actualizarOpcionModificador(qint64 idOpcion, QJsonObject cuerpo);
    static QCoro::Task<ResultadoServicio> eliminarOpcionModificador(qint64 idOpcion);
    static QCoro::Task<ResultadoServicio> saveInsumosOpcion(qint64 idOpcion, QJsonArray lineas);
};
