#pragma once
// Products of a business: the record as the API sends it and the operations other modules reuse
// (the spreadsheet import creates products through productos::crear, for example).
#include "core/base_datos.h"
#include "common/dinero.h"
#include "modulos/busqueda.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

class Contexto;

namespace productos {
// Columns of a product row as selected for `ficha` (alias p).
extern const QString kColumnas;

// A row selected without a format (kColumnas, cents) turned into the product record: money in
// pesos, flags as booleans, and the derived figures `margen`, `margen_real`, `valor_total`
// (computed on cents); cost keys that hold nothing are left out.
QJsonObject aFicha(QJsonObject fila);
// The value of a stock at a unit cost, rounded once (the card's `valor_total`).
Dinero valorDeStock(double stock, qint64 costoUnitario);
// The record of one product; 404 when it does not exist.
QJsonObject ficha(BaseDatos &db, qint64 idProducto);
// The records of the products a SELECT of kColumnas gives, built straight from its rows.
QJsonArray fichas(BaseDatos &db, const QString &select, const ParametrosLista &p);
// The same records written straight as the text of a JSON array, byte for byte what writing
// fichas() out gives, without building them.
QByteArray fichasJson(BaseDatos &db, const QString &select, const ParametrosLista &p);

// A unit amount of a body (a price, a cost) in cents: not negative and at most
// campos::kMaxMontoUnitario pesos, so any stock times it fits; nothing when absent or null.
std::optional<qint64> montoUnitario(const QJsonObject &b, const QString &clave, const QString &etiqueta);

// Creates a product of the business from a body of the product editor's shape (plus the optional
// `codigo_comercial`, `costo_unitario`, `ultimo_costo_neto`, `ultimo_costo_iva`, `stock_inicial`,
// `stock_menudeo_inicial` and `id_sede`), with its audit entry and, for an opening stock, its
// history entry. Refuses with Spanish messages (400 data, 409 duplicated code or barcode).
// Returns the new id.
qint64 crear(Contexto &c, qint64 idNegocio, const QJsonObject &datos);

// Which products a list shows, besides the search.
struct FiltroProductos {
    std::optional<bool> activo;   // nothing: active and inactive ones
    bool soloMenudeo = false;     // only products sold in loose fractions
};

// One page of the business's products with a search. Its cost does not grow with the catalogue:
// without a search the total comes from the kept figures (resumen_productos) and an order an index
// serves stops after the page; a search counts its matches up to kTopeConteo (then `totalExacto`
// is false and `total` is that cap). In name order a search whose words each start few terms reads
// each term's rows of the word index in name order and stops after the page (see busqueda::resolver);
// any other search sorts only the matches' ids and sort keys before it reads the rows of the page. `orden` is a whitelisted expression on p; `ordenIndexado` when an index
// serves it (id_negocio, column, id_producto), which lets a search that matches many products walk
// the index and stop after the page. The page's products come as records (see aFicha).
// `resumenLeido`, when given, receives the inventory cards (see resumen) if the page read the kept
// figures for its total (a page without a search), and is left alone otherwise.
struct PaginaProductos {
    qint64 total = 0;
    bool totalExacto = true;
    QJsonArray fichas;
    QByteArray fichasJson; // instead of `fichas` when asked as text: the JSON array's text (empty for no rows)
    std::optional<busqueda::Resuelta> busqueda; // the search as resolved for the page, when it was (for contarBajoStock)
};
constexpr qint64 kTopeConteo = 10000;
// The name order of lists (lower-case, accent-free name).
extern const QString kOrdenNombre;
PaginaProductos consultarPagina(BaseDatos &db, qint64 idNegocio, const QString &texto, const FiltroProductos &filtro,
                                const QString &orden, bool ordenIndexado, bool ascendente, int limite, qint64 desplazamiento,
                                bool comoTexto = false, QJsonObject *resumenLeido = nullptr);
// The flags of a product row (money goes out by its column type).
extern const FormatoFila kFormato;
// Active products at or under the low-stock line among those a search and a filter select;
// `resuelta`, when given, is the search as the page resolved it (see PaginaProductos).
qint64 contarBajoStock(BaseDatos &db, qint64 idNegocio, const QString &texto, const FiltroProductos &filtro,
                       const busqueda::Resuelta *resuelta = nullptr);

// The figures of the inventory cards (`resumen`): read from resumen_productos, which triggers on
// productos keep up to date in the transaction of every change, however it is made.
QJsonObject resumen(BaseDatos &db, qint64 idNegocio);

// A write of thousands of products in one transaction (the whole-business import): on PostgreSQL
// the kept figures are left alone for the rest of the transaction and rebuilt once by
// rehacerResumen, which the write calls before it commits (a rollback undoes both). The business's
// row of figures stays locked meanwhile, so a product written at the same time through another
// server process adds its change after the rebuild instead of being lost in it. SQLite updates
// the figures in place, cheaply, so there both do nothing.
void diferirResumen(BaseDatos &db, qint64 idNegocio);
void rehacerResumen(BaseDatos &db, qint64 idNegocio);
}
