#pragma once
// Products on the server ("/api/productos"): the paged inventory list, the bare list, the barcode
// lookup, a product's stock history, create, update and reactivate, delete-or-deactivate and its
// check, and the inventory adjustments. Stateless static coroutines in the vocabulary of
// services/recurso_api.h; none throws: failures come back as values.
//
//   ConsultaLista c = ProductoService::consulta();   c.busqueda = "arroz";
//   const PaginaLista p = co_await ProductoService::listar(idNegocio, c);
//   if (p.error) mostrarError(p.mensaje); else pintar(p.items, p.stats /* resumen */);
//
//   const ResultadoServicio r = co_await ProductoService::crear(cuerpo, intento_.clave(cuerpo));
#include "models/ajuste.h"
#include "models/ficha_producto.h"
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

class ProductoService {
public:
    // The inventory list's query: 50 a page ("per_page"), sorted by `nombre` ascending
    // ("ascending"), every state ("estado" TODOS, ACTIVOS or INACTIVOS). Sort keys: `codigo_comercial`,
    // `referencia`, `nombre`, `precio_venta`, `margen_real`, `activo`, `ultimo_costo_neto`,
    // `stock_empaquetado`.
    static ConsultaLista consulta();
    // GET "/api/productos/inventario/<id>?<consulta>". The page (`cuerpo` holds the whole answer,
    // `stats` its `resumen`); otherwise the failed page (`error` true, page 1, no pages, its text).
    static QCoro::Task<PaginaLista> listar(qint64 idNegocio, ConsultaLista consulta);
    static QString rutaLista(qint64 idNegocio, const ConsultaLista &consulta);
    // GET "/api/productos/<id>": the list on 200 with an array; an empty list otherwise.
    static QCoro::Task<QList<FichaProducto>> fetchProductos(qint64 idNegocio);
    // GET "/api/productos/barcode/<id>?codigo=": the product on 200; nothing otherwise.
    static QCoro::Task<std::optional<FichaProducto>> buscarPorCodigoBarras(qint64 idNegocio, QString codigo);
    // GET "/api/productos/historial/<idProducto>": the entries on 200 with an array; else nothing.
    static QCoro::Task<std::optional<QList<MovimientoKardex>>> fetchHistorialProducto(qint64 idProducto);
    // POST "/api/productos/" with the dialog's idempotency key. Success on 200 or 201; the text is
    // the body's `mensaje`, else `error`, else "Operación finalizada" on success and no text on a
    // refusal; `data` holds the decoded body.
    static QCoro::Task<ResultadoServicio> crear(QJsonObject cuerpo, QString clave);
    // PUT "/api/productos/<id>" (a partial body is enough), read as crear.
    static QCoro::Task<ResultadoServicio> actualizar(qint64 idProducto, QJsonObject cuerpo);
    // actualizar with {activo: true}.
    static QCoro::Task<ResultadoServicio> reactivar(qint64 idProducto);
    // DELETE "/api/productos/<id>" (the server deletes, or deactivates a product with history).
    static QCoro::Task<ResultadoServicio> eliminar(qint64 idProducto);
    // GET "/api/productos/<id>/eliminable".
    static QCoro::Task<ResultadoServicio> eliminable(qint64 idProducto);

    // The adjustments list's query: 50 a page, newest first (`fecha` descending), an optional
    // "id_sede" filter.
    static ConsultaLista consultaAjustes();
    // GET "/api/productos/ajustes/<id>?<consulta>" (the search percent-encoded and untrimmed).
    static QCoro::Task<PaginaLista> listarAjustes(qint64 idNegocio, ConsultaLista consulta);
    static QString rutaAjustes(qint64 idNegocio, const ConsultaLista &consulta);
    // GET "/api/productos/ajustes/detalle/<id>": the document on 200 when it reads; else nothing.
    static QCoro::Task<std::optional<AjusteDocumento>> fetchAjusteDetalle(qint64 idAjuste);
    // POST "/api/productos/ajuste/lote" with the dialog's idempotency key (IntentoEscritura: the
    // same key while the body is unchanged, a new one for a corrected body). Success on 200 or
    // 201; `message` from the body's `message`, else `error`, else "Error al registrar el ajuste";
    // `aplicados`, `codigos`, `codigo` and `id_ajuste` copied (null when missing).
    static QCoro::Task<ResultadoServicio> registrarAjusteLote(QJsonObject body, QString claveIdempotencia);
};
