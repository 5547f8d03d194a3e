/*
 * Sends the requests for services, their categories, recipes and modifiers, and turns each answer
 * into a list, an object or a ResultadoServicio. The paginated catalogue starts from the defaults
 * in consulta(), lets fetchCatalogoPaginado override them, and builds its path with
 * recurso_api::rutaLista. The service, category and recipe writes read their answers with
 * reglaGuardado. The modifier writes all go through escribirModificador, which also accepts 200 or
 * 201 and also reads `message`. deleteServicio then corrects the generic delete result with the
 * answer's own `success` field.
 */
#include "services/servicio_service.h"

#include "services/api_client.h"
#include "services/recurso_api.h"

namespace {
const QString kBase = QStringLiteral("/api/servicios/");

QString rutaServicio(qint64 id) { return kBase + QString::number(id); }
// Group and option paths repeat the "/api/servicios/" prefix in full instead of building on kBase.
QString rutaGrupo(qint64 id) { return QStringLiteral("/api/servicios/modificadores/grupos/") + QString::number(id); }
QString rutaOpcion(qint64 id) { return QStringLiteral("/api/servicios/modificadores/opciones/") + QString::number(id); }

// Writes of the service, its category and its recipe. A refusal without a text of its own carries
// none, so the caller says what failed (never "Operación finalizada" for a failure).
ReglaResultado reglaGuardado(QList<int> estados)
{
    return {.estadosExito = std::move(estados),
            .clavesTexto = {QStringLiteral("mensaje"), QStringLiteral("error")},
            .porDefecto = QStringLiteral("Operación finalizada"),
            .porDefectoSoloEnExito = true};
}

// Every modifier write reads its answer the same way.
QCoro::Task<ResultadoServicio> escribirModificador(QByteArray metodo, QString ruta, QJsonObject cuerpo, QString clave = {})
{
    RespuestaApi r;
    // Any method other than "POST" or "PUT" falls through to DELETE. The key is sent only with
    // POST.
    if (metodo == "POST")
        r = co_await ApiClient::post(ruta, cuerpo, std::nullopt, clave);
    else if (metodo == "PUT")
        r = co_await ApiClient::put(ruta, cuerpo);
    else
        r = co_await ApiClient::del(ruta);
    co_return ResultadoServicio::desde(r, {.estadosExito = {200, 201},
                                           .clavesTexto = {QStringLiteral("mensaje"), QStringLiteral("message"), QStringLiteral("error")},
                                           .porDefecto = QStringLiteral("Operación finalizada"),
                                           .porDefectoSoloEnExito = true});
}

// Wraps recipe lines as {"insumos": [...]}. Both saveInsumos and saveInsumosOpcion use it.
QJsonObject conInsumos(const QJsonArray &lineas) { return {{QStringLiteral("insumos"), lineas}}; }
}

// ---------------------------------------------------------------- catalogue

ConsultaLista ServicioService::consulta()
{
    ConsultaLista c;
    c.porPagina = kPorPagina;
    c.ordenarPor = QStringLiteral("nombre");
    c.filtros = {{QStringLiteral("estado"), QStringLiteral("TODOS")}};
    return c;
}

QString ServicioService::rutaCatalogo(qint64 idNegocio, const ConsultaLista &consulta)
{
    return recurso_api::rutaLista(QStringLiteral("/api/servicios/catalogo/") + QString::number(idNegocio), consulta);
}

QCoro::Task<PaginaLista> ServicioService::listar(qint64 idNegocio, ConsultaLista consulta)
{
    const RespuestaApi r = co_await ApiClient::get(rutaCatalogo(idNegocio, consulta));
    co_return PaginaLista::desde(r, {.porPagina = kPorPagina});
}

QCoro::Task<PaginaLista> ServicioService::fetchCatalogoPaginado(qint64 idNegocio, int pagina, QString busqueda, QString ordenarPor, bool ascendente,
                                                                QString estado, std::optional<qint64> idCategoria)
{
    // Starting from consulta() keeps kPorPagina and the default filter. The estado filter is then
    // set from the argument, and id_categoria is added as text only when given.
    ConsultaLista c = consulta();
    c.pagina = pagina;
    c.busqueda = busqueda;
    c.ordenarPor = ordenarPor;
    c.ascendente = ascendente;
    c.setFiltro(QStringLiteral("estado"), estado);
    if (idCategoria)
        c.setFiltro(QStringLiteral("id_categoria"), QString::number(*idCategoria));
    co_return co_await listar(idNegocio, c);
}

QCoro::Task<QList<QJsonObject>> ServicioService::fetchServicios(qint64 idNegocio)
{
    // A failed read gives an empty list, not nothing.
    co_return lectura::objetos(lectura::lista(co_await ApiClient::get(rutaServicio(idNegocio))).value_or(QJsonArray{}));
}

// ---------------------------------------------------------------- categories

QCoro::Task<QList<QJsonObject>> ServicioService::fetchCategorias(qint64 idNegocio)
{
    co_return lectura::objetos(
        lectura::lista(co_await ApiClient::get(QStringLiteral("/api/servicios/categorias/") + QString::number(idNegocio))).value_or(QJsonArray{}));
}

QCoro::Task<ResultadoServicio> ServicioService::saveCategoria(QJsonObject cuerpo, QString clave)
{
    const RespuestaApi r = co_await ApiClient::post(QStringLiteral("/api/servicios/categorias"), cuerpo, std::nullopt, clave);
    co_return ResultadoServicio::desde(r, reglaGuardado({200, 201}));
}

// Looks first at the nested object, as in {"categoria": {"id_categoria": 9}}, which gives 9. Only
// when that has no integer does it try a top-level {"id_categoria": 9}.
std::optional<qint64> ServicioService::idCategoriaCreada(const ResultadoServicio &r)
{
    const QJsonObject data = r.data();
    if (const auto id = lectura::entero(data.value(QStringLiteral("categoria")).toObject().value(QStringLiteral("id_categoria"))))
        return id;
    return lectura::entero(data.value(QStringLiteral("id_categoria")));
}

// ---------------------------------------------------------------- services

QCoro::Task<ResultadoServicio> ServicioService::saveServicio(QJsonObject cuerpo, std::optional<qint64> idServicio, QString clave)
{
    // Without an id, it creates through recurso_api::enviar with the key. With an id, it sends a
    // PUT and the key is not used.
    if (!idServicio) {
        co_return co_await recurso_api::enviar(kBase, cuerpo, clave, reglaGuardado({200, 201}));
    }
    const RespuestaApi r = co_await ApiClient::put(rutaServicio(*idServicio), cuerpo);
    co_return ResultadoServicio::desde(r, reglaGuardado({200, 201}));
}

QCoro::Task<ResultadoServicio> ServicioService::checkEliminable(qint64 idServicio)
{
    co_return co_await recurso_api::eliminable(rutaServicio(idServicio));
}

QCoro::Task<ResultadoServicio> ServicioService::deleteServicio(qint64 idServicio)
{
    // Example: if the status counts as success but the body says success false, the result becomes
    // a failure with "Error al eliminar" unless a message is already present. If the body says
    // true against a failing status, the result becomes a success, and any message is dropped when
    // the body has no text under message, mensaje or error.
    ResultadoServicio r = co_await recurso_api::eliminar(rutaServicio(idServicio));
    // The answer's own success decides when it has one; its status goes along.
    const QJsonObject cuerpo = r.data();
    const QJsonValue exito = cuerpo.value(QStringLiteral("success"));
    if (exito.isBool() && exito.toBool() != r.exito()) {
        r.insertar(QStringLiteral("success"), exito.toBool());
        if (!exito.toBool() && !r.contiene(QStringLiteral("message")))
            r.insertar(QStringLiteral("message"), QStringLiteral("Error al eliminar"));
        if (exito.toBool() && !lectura::primerTexto(cuerpo, {QStringLiteral("message"), QStringLiteral("mensaje"), QStringLiteral("error")}))
            r.mapa().remove(QStringLiteral("message"));
    }
    // The body's `status` is copied only when the result holds `data`.
    if (r.contiene(QStringLiteral("data")))
        r.insertar(QStringLiteral("status"), cuerpo.value(QStringLiteral("status")));
    co_return r;
}

// ---------------------------------------------------------------- recipe

QCoro::Task<std::optional<QJsonObject>> ServicioService::fetchInsumos(qint64 idServicio)
{
    co_return lectura::objeto(co_await ApiClient::get(rutaServicio(idServicio) + QStringLiteral("/insumos")));
}

QCoro::Task<ResultadoServicio> ServicioService::saveInsumos(qint64 idServicio, QJsonArray lineas)
{
    const RespuestaApi r = co_await ApiClient::put(rutaServicio(idServicio) + QStringLiteral("/insumos"), conInsumos(lineas));
    // Unlike the other saves in this class, the service recipe accepts only 200.
    co_return ResultadoServicio::desde(r, reglaGuardado({200}));
}

// ---------------------------------------------------------------- modifiers

QCoro::Task<std::optional<QJsonObject>> ServicioService::fetchModificadores(qint64 idServicio, bool incluirInactivos)
{
    // The query key here is incluir_inactivos, spelled with -os, unlike the salon reads.
    co_return lectura::objeto(co_await ApiClient::get(rutaServicio(idServicio) + QStringLiteral("/modificadores")
                                                       + (incluirInactivos ? QStringLiteral("?incluir_inactivos=1") : QString())));
}

QCoro::Task<ResultadoServicio> ServicioService::crearGrupoModificador(qint64 idServicio, QJsonObject cuerpo, QString clave)
{
    co_return co_await escribirModificador("POST", rutaServicio(idServicio) + QStringLiteral("/modificadores"), cuerpo, clave);
}

QCoro::Task<ResultadoServicio> ServicioService::actualizarGrupoModificador(qint64 idGrupo, QJsonObject cuerpo)
{
    co_return co_await escribirModificador("PUT", rutaGrupo(idGrupo), cuerpo);
}

QCoro::Task<ResultadoServicio> ServicioService::eliminarGrupoModificador(qint64 idGrupo)
{
    // The empty body is passed only to fill the parameter, since the DELETE branch never sends it.
    co_return co_await escribirModificador("DELETE", rutaGrupo(idGrupo), {});
}

QCoro::Task<ResultadoServicio> ServicioService::crearOpcionModificador(qint64 idGrupo, QJsonObject cuerpo, QString clave)
{
    co_return co_await escribirModificador("POST", rutaGrupo(idGrupo) + QStringLiteral("/opciones"), cuerpo, clave);
}

QCoro::Task<ResultadoServicio> ServicioService::actualizarOpcionModificador(qint64 idOpcion, QJsonObject cuerpo)
{
    co_return co_await escribirModificador("PUT", rutaOpcion(idOpcion), cuerpo);
}

QCoro::Task<ResultadoServicio> ServicioService::eliminarOpcionModificador(qint64 idOpcion)
{
    co_return co_await escribirModificador("DELETE", rutaOpcion(idOpcion), {});
}

QCoro::Task<ResultadoServicio> ServicioService::saveInsumosOpcion(qint64 idOpcion, QJsonArray lineas)
{
    // The option's recipe goes through the modifier rule, so 201 counts as success here, unlike
    // saveInsumos.
    co_return co_await escribirModificador("PUT", rutaOpcion(idOpcion) + QStringLiteral("/insumos"), conInsumos(lineas));
}
