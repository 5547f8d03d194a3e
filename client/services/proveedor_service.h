#pragma once
// Suppliers on the server ("/api/proveedores/"): the paged directory, creation, update (also
// reactivation), delete-or-deactivate and its check. Stateless static coroutines; none throws:
// failures come back as values.
//
//   // The purchase entry's supplier search: active suppliers, 20 a page.
//   const PaginaLista p = co_await ProveedorService::fetchProveedores(idNegocio, "ACTIVOS", 20, {.search = texto});
//   for (const QJsonObject &o : lectura::objetos(p.items)) ... FichaProveedor::fromJson(o) ...
//
//   const ResultadoServicio g = co_await ProveedorService::crear(cuerpo, intento_.clave(cuerpo));
//   if (!g.exito()) OrvaneToast::error(this, g.texto());
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QString>
#include <QCoroTask>

class ProveedorService {
public:
    // The directory's query: page 1, `limit` rows, sorted by NOMBRE ascending, every state (the
    // filter `filtroEstado`: TODOS, ACTIVOS, INACTIVOS). Sort keys: CODIGO, NOMBRE, NIT, ESTADO.
    static ConsultaLista consulta(int porPagina = 20);
    // "/api/proveedores/<id>?page=&limit=&search&sortBy=&ascending=&filtroEstado=": the keys in this
    // order, form-encoded (a blank is "+"), a key with an empty value sent bare ("search").
    static QString rutaLista(qint64 idNegocio, const ConsultaLista &consulta);
    // GET of that address: the page, rows under `proveedores`, `stats` {total_registros,
    // nuevos_mes} (both 0 when the answer lacks them). Any failure gives the failed page (no rows,
    // one page, empty stats, `error` set), shown as the failure with "Reintentar".
    static QCoro::Task<PaginaLista> listar(qint64 idNegocio, ConsultaLista consulta);

    // The same with the query spelled out, for the screens that search suppliers (the purchase
    // entry, the support-document form).
    struct Opciones {
        int page = 1;
        QString search;
        QString sortBy = QStringLiteral("NOMBRE");
        bool ascending = true;
    };
    static QCoro::Task<PaginaLista> fetchProveedores(qint64 idNegocio, QString filtroEstado, int porPagina, Opciones opciones);

    // POST "/api/proveedores/" with the dialog's idempotency key: {success: status 201, message:
    // "Guardado"}; a refusal: the answer's `error`, else "Error"; no answer or a body that is not
    // JSON: "Error de conexión". `data` holds the answer (`proveedor`, the stored record).
    static QCoro::Task<ResultadoServicio> crear(QJsonObject cuerpo, QString clave);
    // PUT "/api/proveedores/<id>" with the whole supplier, or {activo: true} for a reactivation:
    // {success: status 200, message: "Actualizado"}, else as crear.
    static QCoro::Task<ResultadoServicio> actualizar(qint64 idProveedor, QJsonObject cuerpo);
    static QCoro::Task<ResultadoServicio> reactivar(qint64 idProveedor);
    // DELETE "/api/proveedores/<id>?id_negocio=<n>": the server deletes, or deactivates a supplier
    // with documents, and says which in `action`. {success: status 200, action, message: the
    // answer's `message`, else `error`, else "Procesado"}; no answer: "Error de conexión".
    static QCoro::Task<ResultadoServicio> eliminar(qint64 idProveedor, qint64 idNegocio);
    // GET "/api/proveedores/<id>/eliminable": {success: status is 200, ...every key of the answer}.
    static QCoro::Task<ResultadoServicio> eliminable(qint64 idProveedor);
};
