#pragma once
// Products on the server ("/api/productos"): the paged inventory list, the bare list, the barcode
// lookup, a product's stock history, create and update, delete-or-deactivate and its check.
// Stateless static coroutines; none throws: failures come back as values (the failed page, an
// empty list, nothing, or a ResultadoServicio with success false).
//
//   const PaginaLista p = co_await ProductoService::fetchInventarioPaginado(idNegocio, pagina, busqueda,
//                                                                           {.sortBy = "precio_venta", .ascending = false});
//   if (p.error) mostrarError(); else pintar(p.items, p.stats /* resumen */);
//
//   const ResultadoServicio r = co_await ProductoService::saveProducto(cuerpo, idProducto /* nothing: new */);
//   if (!r.exito()) OrvaneToast::error(this, r.texto().isEmpty() ? "No se pudo guardar el producto" : r.texto());
#include "models/ajuste.h"
#include "models/ficha_producto.h"
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

// Options of one inventory page. Sort keys the screens send: `codigo_comercial`, `referencia`,
// `nombre`, `precio_venta`, `margen_real`, `activo`, `ultimo_costo_neto`, `stock_empaquetado`.
struct OpcionesInventario {
    int perPage = 50;
    QString sortBy = QStringLiteral("nombre");
    bool ascending = true;
    QString filtroEstado = QStringLiteral("TODOS");   // "TODOS", "ACTIVOS" or "INACTIVOS"
};

// One page of applied inventory adjustments.
struct PaginaAjustes {
    QList<AjusteDocumento> items;
    qint64 total = 0;
    int page = 1;
    int perPage = 50;
    int totalPages = 1;
    QJsonObject stats;   // documentos, neto_por_unidad, neto, total_costo
};

class ProductoService {
public:
    // GET "/api/productos/inventario/<id>?page=&per_page=&search=&sort_by=&ascending=&estado=" (the
    // search percent-encoded, sent even when empty). On 200 with an object: the page (`cuerpo`
    // holds the whole answer, `stats` its `resumen`); otherwise the failed page (`error` true,
    // page 1, no pages).
    static QCoro::Task<PaginaLista> fetchInventarioPaginado(qint64 idNegocio, int page, QString search,
                                                            OpcionesInventario opciones = {});
    // The same query as a path (the request above sends exactly this).
    static QString rutaInventario(qint64 idNegocio, int page, const QString &search, const OpcionesInventario &opciones);
    // GET "/api/productos/<id>": the list on 200 with an array; an empty list otherwise.
    static QCoro::Task<QList<FichaProducto>> fetchProductos(qint64 idNegocio);
    // GET "/api/productos/barcode/<id>?codigo=": the product on 200; nothing otherwise.
    static QCoro::Task<std::optional<FichaProducto>> buscarPorCodigoBarras(qint64 idNegocio, QString codigo);
    // GET "/api/productos/historial/<idProducto>": the entries on 200 with an array; else empty.
    static QCoro::Task<QList<MovimientoKardex>> fetchHistorialProducto(qint64 idProducto);
    // POST "/api/productos/" with a fresh idempotency key (new product) or PUT
    // "/api/productos/<id>" (update). Success on 200 or 201; the text is the body's `mensaje`,
    // else `error`, else "Operación finalizada" on success and no text on a refusal;
    // `data` holds the decoded body.
    static QCoro::Task<ResultadoServicio> saveProducto(QJsonObject body, std::optional<qint64> idProducto);
    // DELETE "/api/productos/<id>" (the server deletes, or deactivates a product with history).
    // Success on 200; the text is the body's `message`, else `mensaje`, else `error`; without
    // one, "Error al eliminar" on failure and no text on success.
    static QCoro::Task<ResultadoServicio> deleteProducto(qint64 idProducto);
    // GET "/api/productos/<id>/eliminable": {success: status is 200, ...every key of the body}
    // (a body `success` wins); read by eliminar_dialog as its check.
    static QCoro::Task<QJsonObject> checkEliminable(qint64 idProducto);

    // GET "/api/productos/ajustes/<id>?page=&per_page=50&search=&sort_by=fecha&ascending=false[&id_sede=]"
    // (the search percent-encoded and untrimmed). On 200 the page (missing keys: total 0, the page
    // asked, 50, 1 page, no figures); otherwise, or when a document does not read, an empty page
    // with 0 pages and no figures.
    static QCoro::Task<PaginaAjustes> fetchAjustes(qint64 idNegocio, std::optional<qint64> idSede, int page, QString search);
    static QString rutaAjustes(qint64 idNegocio, std::optional<qint64> idSede, int page, const QString &search);
    // GET "/api/productos/ajustes/detalle/<id>": the document on 200 when it reads; else nothing.
    static QCoro::Task<std::optional<AjusteDocumento>> fetchAjusteDetalle(qint64 idAjuste);
    // POST "/api/productos/ajuste/lote" with the caller's idempotency key (one per editor dialog,
    // repeated on every attempt). Success on 200 or 201; `message` from the body's `message`, else
    // `error`, else "Error al registrar el ajuste"; `aplicados`, `codigos`, `codigo` and
    // `id_ajuste` copied (null when missing).
    static QCoro::Task<ResultadoServicio> registrarAjusteLote(QJsonObject body, QString claveIdempotencia);
};
