// Products: the inventory page with its summary, the bare list, barcode lookup, stock history,
// create, update (also reactivation), delete-or-deactivate and the deletable check.
#include "modulos/productos.h"
#include "modulos/productos_altas.h"
#include "modulos/productos_interno.h"
#include "core/base_datos.h"
#include "core/claves.h"
#include "core/http.h"
#include "core/json_salida.h"
#include "core/listas.h"
#include "core/numeracion.h"
#include "core/modulos.h"
#include "core/servicios.h"
#include "modulos/busqueda.h"
#include "modulos/maestros.h"
#include "modulos/stock.h"
#include "modulos/referencias.h"

#include "common/claves_producto.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QHash>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace productos {

// Serves a business's product routes: the paged inventory page with its summary cards, the plain
// list, lookup by barcode, code or reference, a product's stock history, creation, update (which
// also reactivates), delete-or-deactivate and the deletable check. Product rows become JSON
// records through PlanFicha, which is built once per column order and either fills a QJsonObject
// or writes JSON bytes straight into a buffer. fichas, fichasJson, ficha, aFicha and
// productoDeVenta all go through it, and kColumnas fixes the column order the cached plans expect.
// Writes read the body with leer or revisar and pass the tax fields through validarImpuestos. They
// refuse taken barcodes, references and codes with exigirUnicos before anything is stored, then
// update the word index and the audit log. Altas holds many new products until its limit and
// inserts them with a few multi-row statements, or hands each body to crear when enLote finds a
// clash.
const QString kColumnas = QStringLiteral(
    "p.id_producto, p.id_negocio, p.codigo_comercial, p.referencia, p.codigo_barras, p.nombre, p.unidad_medida, "
    "p.unidad_medida_base, p.precio_venta, p.permite_menudeo, p.unidades_por_empaque, p.iva_rate, p.tribute_id, "
    "p.iva_compra_rate, p.activo, p.stock_actual, p.stock_empaquetado, p.stock_menudeo, p.costo_unitario, "
    "p.ultimo_costo_neto, p.ultimo_costo_iva, p.costo_neto_base, p.creado_en, p.actualizado_en");

// The two columns named here are the ones stored as 0/1 integers (actualizar writes them that
// way); BaseDatos::salidaDe gets this format to choose how each column goes out. productoDeVenta
// reads `activo` with Salida::booleano, the form the record uses.
const FormatoFila kFormato{{QStringLiteral("activo"), QStringLiteral("permite_menudeo")}};
// Sorting by name uses the nombre_orden column, which crear and actualizar fill with
// busqueda::normalizar of the name, rather than the raw name.
const QString kOrdenNombre = QStringLiteral("p.nombre_orden");
// Name of the word index that products are registered under; crear, indexar and kTipo all use it,
// so a product's words are looked up under this one name.
const QString kIndice = QStringLiteral("producto");

// Reads an optional money field and returns it in cents, or nullopt when the body leaves it out. A
// negative amount, or one above campos::kMaxMontoUnitario pesos (compared in cents as that number
// times 100), ends the request with a message naming the field. The limit is printed with
// Colombian Spanish digit grouping.
std::optional<qint64> montoUnitario(const QJsonObject &b, const QString &clave, const QString &etiqueta)
{
    const auto v = campos::dineroOpcional(b, clave, etiqueta);
    if (!v)
        return std::nullopt;
    if (v->esNegativo())
        err::solicitudInvalida(QStringLiteral("El campo %1 no puede ser negativo").arg(etiqueta));
    // Unit amounts are bounded so that any stock of a product times them fits (see stock::kMaxExistencias).
    if (v->centavos() > qint64(campos::kMaxMontoUnitario) * 100)
        err::solicitudInvalida(QStringLiteral("El campo %1 admite máximo %2")
                                   .arg(etiqueta, QLocale(QLocale::Spanish, QLocale::Colombia).toString(qint64(campos::kMaxMontoUnitario))));
    return v->centavos();
}

namespace {
// Permission section that actualizar checks by hand and that the routes at the end of the file use
// for viewing, creating, editing and deleting.
const QString kSeccion = QStringLiteral("PRODUCTOS");
// Entity name written in every audit row of a product, both by crear through c.auditar and by
// Altas::escribir directly.
const QString kEntidad = QStringLiteral("PRODUCTO");     // audit entity
// Descriptor handed to maestros::auditarCambio and maestros::eliminarODesactivar: the table, its
// key column, a label, the audit entity and the index name. The last two fields are left empty.
const maestros::Tipo kTipo{QStringLiteral("productos"), QStringLiteral("id_producto"), QStringLiteral("producto"), kEntidad, kIndice,
                           QString(), QString()};

// Margin in percent over the price without its tax, as SQL (sort key) and as C++ (the figure sent).
const QString kMargenSql = QStringLiteral(
    "(CASE WHEN p.precio_venta > 0 AND p.costo_unitario > 0 THEN "
    "(p.precio_venta / (1.0 + p.iva_rate) - p.costo_unitario) * 100.0 / (p.precio_venta / (1.0 + p.iva_rate)) ELSE 0 END)");

// Rounds to two decimals by scaling to hundredths: 28.5714 becomes 2857.14, rounds to 2857 and
// comes back as 28.57.
double redondear2(double v) { return std::round(v * 100.0) / 100.0; }

// Works out the margin in C++ the way kMargenSql does in SQL, so the figure shown and the sort
// order agree. Price and cost are both in cents, so the units cancel. Example: price 11900, rate
// 0.19, cost 7000 gives a net of 10000 and (10000 - 7000) * 100 / 10000 = 30.
double margen(double precio, double ivaRate, double costo)
{
    // A product with no price or no cost shows a margin of 0, as the SQL CASE does, which also
    // keeps the division below away from a zero net.
    if (precio <= 0 || costo <= 0)
        return 0;
    const double neto = precio / (1.0 + ivaRate);
    return redondear2((neto - costo) * 100.0 / neto);
}

// Tax rates a product may carry: IVA (tribute 1) and the consumption tax INC (tribute 4).
const QList<double> kTarifasIva = {0.19, 0.05, 0.0};
const QList<double> kTarifasInc = {0.08, 0.04, 0.16};

// Snaps a rate sent by the client to the exact listed rate within 0.0005 of it, so stored rates
// compare equal later. For example 0.1899 becomes 0.19, while 0.185 matches no rate and gives
// nullopt; the callers turn that into a refusal.
std::optional<double> tarifaCanonica(double v, const QList<double> &validas)
{
    for (double t : validas)
        if (std::abs(v - t) < 0.0005)
            return t;
    return std::nullopt;
}

// The fields a body carries, each checked on its own; absent keys stay empty.
struct Datos {
    // Each optional is empty when its key is missing from the body, which actualizar reads as
    // "keep the stored value". `codigo` is set only when the sent code is not blank.
    std::optional<QString> nombre, referencia, codigoBarras, unidad, unidadBase, codigo;
    std::optional<qint64> precio;              // cents
    std::optional<bool> menudeo, activo;
    // Units per package, from 1 to 100000 once leer has clamped and checked it.
    std::optional<qint64> unidades;
    std::optional<double> ivaRate;
    std::optional<qint64> tribute;
    // Tells a missing key apart from a key sent as null: true with an empty ivaCompra means the
    // client asks to clear the purchase IVA, false means keep what is stored.
    bool traeIvaCompra = false;
    std::optional<double> ivaCompra;           // null allowed
    std::optional<qint64> costoUnitario, ultimoNeto, ultimoIva, costoBase;
};


// Reads every product field the body carries, each with its own label and length limit for the
// error message. Text fields are read only when their key is present, so an absent key and an
// empty text stay different. Every failed check ends the request through err::solicitudInvalida.
Datos leer(const QJsonObject &b)
{
    Datos d;
    if (b.contains(clave_producto::kNombre))
        d.nombre = campos::texto(b, clave_producto::kNombre, QStringLiteral("nombre del producto"), 200);
    if (b.contains(clave_producto::kReferencia))
        d.referencia = campos::textoOpcional(b, clave_producto::kReferencia, QStringLiteral("referencia"), 60);
    if (b.contains(clave_producto::kCodigoBarras))
        d.codigoBarras = campos::textoOpcional(b, clave_producto::kCodigoBarras, QStringLiteral("código de barras"), 64);
    // A code sent blank is treated as no code at all, so crear allocates one and actualizar keeps
    // the current one.
    if (b.contains(clave_producto::kCodigoComercial)) {
        const QString cod = campos::textoOpcional(b, clave_producto::kCodigoComercial, QStringLiteral("código"), 30);
        if (!cod.isEmpty())
            d.codigo = cod;
    }
    // A unit sent blank is stored as "Unidad" rather than left empty.
    if (b.contains(clave_producto::kUnidadMedida)) {
        const QString u = campos::textoOpcional(b, clave_producto::kUnidadMedida, QStringLiteral("unidad de medida"), 40);
        d.unidad = u.isEmpty() ? QStringLiteral("Unidad") : u;
    }
    if (b.contains(clave_producto::kUnidadMedidaBase))
        d.unidadBase = campos::textoOpcional(b, clave_producto::kUnidadMedidaBase, QStringLiteral("unidad base"), 40);
    d.precio = montoUnitario(b, clave_producto::kPrecioVenta, QStringLiteral("precio de venta"));
    d.menudeo = campos::booleano(b, clave_producto::kPermiteMenudeo, QStringLiteral("venta por menudeo"));
    d.activo = campos::booleano(b, clave_producto::kActivo, QStringLiteral("activo"));
    // Example: 12 stays 12, while 0 or -5 become 1; 100001 is refused before any clamping.
    if (const auto u = campos::enteroOpcional(b, clave_producto::kUnidadesPorEmpaque, QStringLiteral("divisiones por unidad"))) {
        if (*u > 100000)
            err::solicitudInvalida(QStringLiteral("El campo divisiones por unidad admite máximo 100000"));
        d.unidades = std::max<qint64>(1, *u); // 0 or less means one piece
    }
    // Tax values are only read here; validarImpuestos checks them together with the tribute.
    d.ivaRate = campos::numeroOpcional(b, clave_producto::kIvaRate, QStringLiteral("tarifa de IVA"));
    d.tribute = campos::enteroOpcional(b, clave_producto::kTributeId, QStringLiteral("tributo"));
    // Presence of the key is recorded before its value is read, since a JSON null yields an empty
    // optional that means "clear".
    if (b.contains(clave_producto::kIvaCompraRate)) {
        d.traeIvaCompra = true;
        d.ivaCompra = campos::numeroOpcional(b, clave_producto::kIvaCompraRate, QStringLiteral("IVA de compra"));
    }
    // All four cost fields go through montoUnitario, so they share the same non-negative bound as
    // the price.
    d.costoUnitario = montoUnitario(b, clave_producto::kCostoUnitario, QStringLiteral("costo unitario"));
    d.ultimoNeto = montoUnitario(b, clave_producto::kUltimoCostoNeto, QStringLiteral("último costo neto"));
    d.ultimoIva = montoUnitario(b, clave_producto::kUltimoCostoIva, QStringLiteral("último costo con IVA"));
    d.costoBase = montoUnitario(b, clave_producto::kCostoNetoBase, QStringLiteral("costo neto base"));
    return d;
}

// Tax settings after validarImpuestos: the rate snapped to a legal value, the tribute, and a
// purchase IVA present only for tribute 4.
struct Impuestos {
    double ivaRate;
    qint64 tribute;
    std::optional<double> ivaCompra;
};

// The tax fields as a whole: the rate must be one of its tax's legal rates; the purchase IVA is
// kept only for products sold with INC.
Impuestos validarImpuestos(double ivaRate, qint64 tribute, std::optional<double> ivaCompra)
{
    // ivaCompra starts empty and is filled only on the INC path. A product under tribute 1
    // therefore never keeps a purchase IVA, even when the body sends one; actualizar then stores
    // NULL for it.
    Impuestos t{ivaRate, tribute, std::nullopt};
    // Only tribute 1 (IVA) and 4 (INC) are accepted; any other number ends the request before the
    // rate is looked at.
    if (tribute != 1 && tribute != 4)
        err::solicitudInvalida(QStringLiteral("El tributo debe ser 1 (IVA) o 4 (impuesto al consumo)"));
    if (tribute == 1) {
        const auto r = tarifaCanonica(ivaRate, kTarifasIva);
        if (!r)
            err::solicitudInvalida(QStringLiteral("La tarifa de IVA debe ser 0 %, 5 % o 19 %"));
        t.ivaRate = *r;
        return t;
    }
    // Under INC, the rate must be 4, 8 or 16 %, and a given purchase IVA must itself be an IVA
    // rate. Example: tribute 4, rate 0.08, purchase 0.19 gives {0.08, 4, 0.19}; a purchase of 0.08
    // is refused.
    const auto r = tarifaCanonica(ivaRate, kTarifasInc);
    if (!r)
        err::solicitudInvalida(QStringLiteral("La tarifa del impuesto al consumo debe ser 4 %, 8 % o 16 %"));
    t.ivaRate = *r;
    if (ivaCompra) {
        const auto c = tarifaCanonica(*ivaCompra, kTarifasIva);
        if (!c)
            err::solicitudInvalida(QStringLiteral("El IVA de compra debe ser 0 %, 5 % o 19 %"));
        t.ivaCompra = *c;
    }
    return t;
}

// A barcode, reference or code already held by another product of the business is refused, with
// the product that holds it, before anything is written.
void exigirUnicos(BaseDatos &db, qint64 negocio, qint64 excluir, const std::optional<QString> &referencia,
                  const std::optional<QString> &barras, const std::optional<QString> &codigo)
{
    // The barcode is compared as stored text, while reference and code are compared through
    // claves::deTexto keys. `excluir` leaves the product being edited out of the search; crear
    // passes 0. A clash throws a 409 whose `campo` names the field, so the client can mark it.
    if (barras && !barras->isEmpty()) {
        const auto o = db.fila(QStringLiteral("SELECT nombre FROM productos WHERE id_negocio = :n AND codigo_barras = :b "
                                              "AND codigo_barras <> '' AND id_producto <> :x"),
                               {{":n", negocio}, {":b", *barras}, {":x", excluir}});
        if (o)
            throw ErrorApi(409, QStringLiteral("El código de barras %1 ya está asignado al producto \"%2\"")
                                    .arg(*barras, o->value(QStringLiteral("nombre")).toString()),
                           {{QStringLiteral("campo"), QStringLiteral("codigo_barras")}});
    }
    if (referencia && !referencia->isEmpty()) {
        // "referencia_clave <> ''" lets the partial unique index answer (else every product is read).
        const auto o = db.fila(QStringLiteral("SELECT nombre FROM productos WHERE id_negocio = :n AND referencia_clave = :r "
                                              "AND referencia_clave <> '' AND id_producto <> :x"),
                               {{":n", negocio}, {":r", claves::deTexto(*referencia)}, {":x", excluir}});
        if (o)
            throw ErrorApi(409, QStringLiteral("La referencia %1 ya está asignada al producto \"%2\"")
                                    .arg(*referencia, o->value(QStringLiteral("nombre")).toString()),
                           {{QStringLiteral("campo"), QStringLiteral("referencia")}});
    }
    // The code is looked up by its key like the reference. Callers only get here with a non-blank
    // code, since the empty and blank cases are filtered out above.
    if (codigo && !codigo->isEmpty()) {
        const auto o = db.fila(QStringLiteral("SELECT nombre FROM productos WHERE id_negocio = :n "
                                              "AND codigo_clave = :c AND id_producto <> :x"),
                               {{":n", negocio}, {":c", claves::deTexto(*codigo)}, {":x", excluir}});
        if (o)
            throw ErrorApi(409, QStringLiteral("El código %1 ya está asignado al producto \"%2\"")
                                    .arg(*codigo, o->value(QStringLiteral("nombre")).toString()),
                           {{QStringLiteral("campo"), QStringLiteral("codigo_comercial")}});
    }
}

// Next free code of the business, allocated inside the writing transaction.
QString siguienteCodigo(BaseDatos &db, qint64 negocio)
{
    // Draws numbers from the business's "producto" sequence until the formatted code is free.
    // Example: 42 gives "PRD-00042", and 123456 gives "PRD-123456" because 5 is only the minimum
    // width. After 1000 taken codes in a row the request fails with a 500.
    for (int intento = 0; intento < 1000; ++intento) {
        const qint64 n = numeracion::siguiente(db, negocio, QStringLiteral("producto"));
        const QString codigo = QStringLiteral("PRD-%1").arg(n, 5, 10, QLatin1Char('0'));
        // An imported product may already carry it.
        if (!db.valor(QStringLiteral("SELECT 1 FROM productos WHERE id_negocio = :n AND codigo_clave = :c"),
                      {{":n", negocio}, {":c", claves::deTexto(codigo)}}).isValid())
            return codigo;
    }
    throw ErrorApi(500, QStringLiteral("No se pudo asignar un código al producto"));
}

// Re-registers the product's words from its four texts, in the same order textosIndice gives them
// to crear and Altas.
void indexar(BaseDatos &db, qint64 negocio, qint64 id, const QString &nombre, const QString &referencia,
             const QString &codigo, const QString &barras)
{
    busqueda::indexar(db, negocio, kIndice, id, {nombre, referencia, codigo, barras});
}

// Sort keys the lists accept, each mapped to its SQL expression; anything else sorts by name.
const QHash<QString, QString> &ordenes()
{
    // Built once on first use. "margen" and "margen_real" sort by the same expression. Last net
    // cost falls back to the unit cost when it is NULL, and total value counts only positive
    // stock.
    static const QHash<QString, QString> o = {
        {QStringLiteral("nombre"), kOrdenNombre},
        {QStringLiteral("codigo_comercial"), QStringLiteral("p.codigo_comercial")},
        {QStringLiteral("referencia"), QStringLiteral("LOWER(p.referencia)")},
        {QStringLiteral("codigo_barras"), QStringLiteral("p.codigo_barras")},
        {QStringLiteral("precio_venta"), QStringLiteral("p.precio_venta")},
        {QStringLiteral("margen_real"), kMargenSql},
        {QStringLiteral("margen"), kMargenSql},
        {QStringLiteral("activo"), QStringLiteral("p.activo")},
        {QStringLiteral("ultimo_costo_neto"), QStringLiteral("COALESCE(p.ultimo_costo_neto, p.costo_unitario)")},
        {QStringLiteral("costo_unitario"), QStringLiteral("p.costo_unitario")},
        {QStringLiteral("stock_empaquetado"), QStringLiteral("p.stock_empaquetado")},
        {QStringLiteral("stock_menudeo"), QStringLiteral("p.stock_menudeo")},
        {QStringLiteral("stock_actual"), QStringLiteral("p.stock_actual")},
        {QStringLiteral("valor_total"), QStringLiteral("(CASE WHEN p.stock_actual > 0 THEN p.stock_actual * p.costo_unitario ELSE 0 END)")},
        {QStringLiteral("unidad_medida"), QStringLiteral("p.unidad_medida")},
        {QStringLiteral("id_producto"), QStringLiteral("p.id_producto")},
        {QStringLiteral("creado_en"), QStringLiteral("p.creado_en")},
    };
    return o;
}

// Orders an index of productos serves (id_negocio, column, id_producto).
const QSet<QString> kOrdenesIndexados = {QStringLiteral("nombre"), QStringLiteral("codigo_comercial"), QStringLiteral("precio_venta")};

// The raw row (cents, 0/1) of the product addressed by the path (the route checked that it is
// of the business in scope).
QJsonObject filaDeRuta(Contexto &c)
{
    // Reads every column of the product (SELECT *) as raw stored values: cents, 0/1 flags and
    // NULLs. An id with no row answers not found.
    const auto f = c.db.fila(QStringLiteral("SELECT * FROM productos WHERE id_producto = :p"), {{":p", c.req.id(QStringLiteral("id_producto"))}});
    if (!f)
        err::noEncontrado(QStringLiteral("Producto no encontrado"));
    return *f;
}

// True as soon as one stock history row exists; LIMIT 1 stops the scan at the first one. It
// decides whether eliminar deletes or deactivates, and what estadoEliminable reports.
bool tieneMovimientos(BaseDatos &db, qint64 id)
{
    return db.valor(QStringLiteral("SELECT 1 FROM kardex WHERE id_producto = :p LIMIT 1"), {{":p", id}}).isValid();
}

// ---------------------------------------------------------------------------------------------
// Handlers

const QStringList kSeccionesListado = {QStringLiteral("PRODUCTOS"), QStringLiteral("INVENTARIO"), QStringLiteral("AJUSTE_INVENTARIO"),
                                       QStringLiteral("COMPRAS"), QStringLiteral("DEVOLUCIONES_COMPRA")};
// Sections whose "ver" right opens the plain list; the other lists here do the same for the
// inventory page, the barcode lookup and the history. registrarProductos binds them to their
// routes.
const QStringList kSeccionesLista = {QStringLiteral("PRODUCTOS"), QStringLiteral("INVENTARIO"), QStringLiteral("SERVICIOS")};
const QStringList kSeccionesBarras = {QStringLiteral("PRODUCTOS"), QStringLiteral("INVENTARIO"), QStringLiteral("AJUSTE_INVENTARIO"),
                                      QStringLiteral("COMPRAS"), QStringLiteral("VENTAS"), QStringLiteral("COTIZACIONES"),
                                      QStringLiteral("ORDENES_SERVICIO"), QStringLiteral("CONTRATOS"),
                                      QStringLiteral("CUENTAS_MESA"), QStringLiteral("SALON")};
const QStringList kSeccionesHistorial = {QStringLiteral("PRODUCTOS"), QStringLiteral("INVENTARIO")};

// Reads the page, the state filter, the "only fractionable" flag (on only for "1" or "true"), the
// sort key and the search text. It then gets one page of products from consultarPagina. The rows
// come back as ready JSON bytes, and the total may be exact or not (`total_exacto`).
Respuesta inventario(Contexto &c)
{
    const qint64 n = c.negocio();
    const listas::Pagina pg = listas::leerPagina(c.req, 50, 200);
    FiltroProductos filtro;
    filtro.activo = listas::leerEstado(c.req);
    const QString fr = c.req.q(QStringLiteral("solo_fraccionables"));
    filtro.soloMenudeo = fr == QStringLiteral("1") || fr == QStringLiteral("true");
    const listas::Orden o = listas::leerOrden(c.req, ordenes(), QStringLiteral("nombre"));
    const QString texto = c.req.q(QStringLiteral("search"));
    // The page's rows go out as written from the statement (the largest answer of the program).
    // The cards come from the figures the page read for its total, when it read them.
    QJsonObject figuras;
    // The flag tells consultarPagina whether the chosen order is one of the indexed orders.
    // `figuras` is passed so the summary can come from the same read as the total.
    const PaginaProductos r = consultarPagina(c.db, n, texto, filtro, o.sql, kOrdenesIndexados.contains(o.clave), o.ascendente, pg.perPage,
                                              pg.desplazamiento(), true, &figuras);
    QJsonObject out = listas::pagina(QStringLiteral("items"), {}, r.total, pg);
    out.insert(QStringLiteral("total_exacto"), r.totalExacto);
    out.insert(QStringLiteral("sort_by"), o.clave);
    out.insert(QStringLiteral("ascending"), o.ascendente);
    // When the page read did not produce the figures, resumen computes them for the whole
    // business.
    if (figuras.isEmpty())
        figuras = resumen(c.db, n);
    // A search or a filter narrows the list: the low-stock card counts what the list shows (the kept
    // figure already counts the active products, so "active only" alone needs no count).
    if (!busqueda::palabras(texto).isEmpty() || filtro.soloMenudeo || filtro.activo == false)
        figuras.insert(QStringLiteral("bajo_stock"), contarBajoStock(c.db, n, texto, filtro, r.busqueda ? &*r.busqueda : nullptr));
    out.insert(QStringLiteral("resumen"), figuras);
    Respuesta res;
    // The item rows are spliced into the JSON text as bytes under "items"; an empty result is
    // written as [] so the field is always an array.
    res.json = json_salida::compacto(out, u"items", r.fichasJson.isEmpty() ? QByteArrayLiteral("[]") : r.fichasJson);
    return res;
}

// Returns every product of the business as full records in one array, with no paging.
Respuesta lista(Contexto &c)
{
    const qint64 n = c.negocio();
    // Active products unless the state filter says otherwise.
    const QString estado = listas::condicionEstado(c.req, QStringLiteral("p.activo"), QStringLiteral("ACTIVOS"));
    const QString filtro = estado.isEmpty() ? QString() : QStringLiteral(" AND ") + estado;
    // Ordering by nombre_orden and then id gives products with the same name a stable order
    // between calls.
    return Respuesta::arreglo(fichas(
        c.db, QStringLiteral("SELECT %1 FROM productos p WHERE p.id_negocio = :n%2 ORDER BY p.nombre_orden, p.id_producto").arg(kColumnas, filtro),
        {{QStringLiteral(":n"), n}}));
}

// The product of the first row a SELECT of kColumnas gives, as the barcode lookup answers it:
// its record with `tipo_item` written straight from the row (only its name when it is inactive).
struct ProductoLeido {
    // Read from the row as the record writes it. Only when it is true is `json` filled; otherwise
    // only `nombre` is.
    bool activo = false;
    QString nombre;
    // The record as finished JSON bytes, including the fixed `tipo_item` key, ready to be the
    // response body.
    QByteArray json;
};
// Declared here for porCodigoBarras and defined after PlanFicha, whose cached plan it uses.
std::optional<ProductoLeido> productoDeVenta(BaseDatos &db, const QString &select, const ParametrosLista &p);

// Looks a typed or scanned code up in three steps: the exact barcode, then the code's key, then
// the reference's key. The first hit wins. A miss, or a product found but inactive, answers not
// found; the inactive case names the product.
Respuesta porCodigoBarras(Contexto &c)
{
    const qint64 n = c.negocio();
    const QString codigo = c.req.q(QStringLiteral("codigo")).trimmed();
    if (codigo.isEmpty())
        err::solicitudInvalida(QStringLiteral("Escribe o escanea un código"));
    // Text longer than any barcode leer stores (64) cannot match, so it is answered as not found
    // without a query.
    if (codigo.size() > 64)
        err::noEncontrado(QStringLiteral("No hay ningún producto con ese código"));
    // The barcode first; a scanner or a cashier may also type the product's code or reference.
    // The statements' texts are put together once (a scanner sends one lookup after another).
    static const QStringList consultas = [] {
        QStringList l;
        for (const char *cond : {"p.codigo_barras = :c AND p.codigo_barras <> ''", "p.codigo_clave = :k",
                                 "p.referencia_clave = :k AND p.referencia_clave <> ''"})
            l << QStringLiteral("SELECT %1 FROM productos p WHERE p.id_negocio = :n AND %2").arg(kColumnas, QLatin1String(cond));
        return l;
    }();
    std::optional<ProductoLeido> producto =
        productoDeVenta(c.db, consultas.at(0), {{QStringLiteral(":n"), n}, {QStringLiteral(":c"), codigo}});
    // The key is computed once and shared by the code and reference statements. The reference
    // statement also excludes empty keys, as exigirUnicos does.
    if (!producto) {
        // The code's key only when the barcode found nothing.
        const ParametrosLista porClave{{QStringLiteral(":n"), n}, {QStringLiteral(":k"), claves::deTexto(codigo)}};
        producto = productoDeVenta(c.db, consultas.at(1), porClave);
        if (!producto)
            producto = productoDeVenta(c.db, consultas.at(2), porClave);
    }
    if (!producto)
        err::noEncontrado(QStringLiteral("No hay ningún producto con ese código"));
    if (!producto->activo)
        err::noEncontrado(QStringLiteral("El producto \"%1\" está inactivo").arg(producto->nombre));
    Respuesta r;
    r.json = std::move(producto->json);
    return r;
}

// Returns at most `limit` history rows of the product, newest first, joined to the names of the
// origin and destination branches.
Respuesta historial(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_producto"));
    // A missing, non-numeric, zero or negative limit becomes 200, and anything above 1000 is cut
    // to 1000. For example limit=5000 gives 1000.
    qint64 limite = c.req.q(QStringLiteral("limit")).toLongLong();
    if (limite <= 0)
        limite = 200;
    limite = std::min<qint64>(limite, 1000);
    const QJsonArray filas = c.db.filas(QStringLiteral(
        "SELECT k.id_movimiento, k.tipo, k.referencia, k.fecha, k.cantidad, k.costo, k.neutro, k.tipo_stock, k.documento, "
        "k.id_documento, k.id_sede, s.nombre AS sede, k.id_sede_destino, d.nombre AS sede_destino, k.saldo, k.usuario, "
        "p.unidades_por_empaque FROM kardex k JOIN productos p ON p.id_producto = k.id_producto "
        "LEFT JOIN sedes s ON s.id_sede = k.id_sede LEFT JOIN sedes d ON d.id_sede = k.id_sede_destino "
        "WHERE k.id_producto = :p ORDER BY k.id_movimiento DESC LIMIT :l"),
        {{":p", id}, {":l", limite}}, {{QStringLiteral("neutro")}});
    // Newest first; the quantity travels without its sign, which `es_positivo` gives, in the
    // product's unit as the balance is: loose pieces as their share of a package, and the pieces
    // themselves under `piezas`.
    QJsonArray out;
    for (const QJsonValue &v : filas) {
        QJsonObject m = v.toObject();
        const double cantidad = m.value(clave_movimiento::kCantidad).toDouble();
        // Units per package are removed from the row before it goes out and are at least 1, so the
        // division below never divides by zero.
        const qint64 unidades = std::max<qint64>(1, m.take(QStringLiteral("unidades_por_empaque")).toInteger());
        m.insert(clave_movimiento::kEsPositivo, cantidad >= 0);
        // Example: a loose-piece movement of -6 with 12 per package goes out with es_positivo
        // false, piezas 6 and cantidad 0.5 (after stock::redondear). A packaged movement of -3
        // goes out as cantidad 3.
        if (m.value(QStringLiteral("tipo_stock")).toString() == stock::kMenudeo) {
            m.insert(QStringLiteral("piezas"), std::abs(cantidad));
            m.insert(clave_movimiento::kCantidad, stock::redondear(std::abs(cantidad) / double(unidades)));
        } else {
            m.insert(clave_movimiento::kCantidad, std::abs(cantidad));
        }
        out.append(m);
    }
    return Respuesta::arreglo(out);
}

// Creates the product from the body and answers 201 with its id and its record, read back from the
// database.
Respuesta crearRuta(Contexto &c)
{
    const qint64 id = crear(c, c.negocio(), c.req.cuerpo());
    return Respuesta::exito(QStringLiteral("Producto creado"), {{clave_producto::kIdProducto, id},
                                                                {clave_producto::kRegistro, ficha(c.db, id)}}, 201);
}

// Merges the body into the stored row: every field the body leaves out keeps its current value.
// The merged values are checked for uniqueness and taxes, written in one UPDATE, and then stock
// totals, word index and audit are brought up to date as needed.
Respuesta actualizar(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_producto"));
    const QJsonObject actual = filaDeRuta(c);
    const qint64 negocio = actual.value(QStringLiteral("id_negocio")).toInteger();
    const QJsonObject b = c.req.cuerpo();
    Datos d = leer(b);
    const bool estabaActivo = actual.value(QStringLiteral("activo")).toInteger() != 0;
    // True when the body carries only `activo`, that is a pure activate or deactivate request.
    const bool soloEstado = d.activo && !d.nombre && !d.referencia && !d.codigoBarras && !d.unidad && !d.unidadBase && !d.codigo
                            && !d.precio && !d.menudeo && !d.unidades && !d.ivaRate && !d.tribute && !d.traeIvaCompra
                            && !d.costoUnitario && !d.ultimoNeto && !d.ultimoIva && !d.costoBase;
    // Deactivating is the delete right's business; every other change needs the edit right.
    if (d.activo && !*d.activo && estabaActivo)
        c.exigirPermiso(kSeccion, QStringLiteral("eliminar"));
    if (!soloEstado || (d.activo && *d.activo))
        c.exigirPermiso(kSeccion, QStringLiteral("editar"));

    // The editor shows the price rounded to whole pesos and sends that figure back when it is not
    // touched: the rounded figure of a price with cents keeps the stored price.
    if (d.precio) {
        // Example: stored 12345 cents rounds to 12300. A body sending 12300 keeps 12345, while a
        // body sending 12400 replaces it. A stored 12300 has no cents, so the sent figure is
        // always taken.
        const qint64 previo = actual.value(QStringLiteral("precio_venta")).toInteger();
        const qint64 enPesos = (previo + 50) / 100 * 100; // prices are never negative
        if (previo % 100 != 0 && *d.precio == enPesos)
            d.precio = previo;
    }
    const QString refActual = actual.value(QStringLiteral("referencia")).toString();
    const QString barrasActual = actual.value(QStringLiteral("codigo_barras")).toString();
    const QString codigoActual = actual.value(QStringLiteral("codigo_comercial")).toString();
    // Only values that actually change are checked: reference and code by key, barcode by exact
    // text. An unchanged value is never re-checked, so saving without touching it cannot fail on
    // it.
    exigirUnicos(c.db, negocio, id,
                 d.referencia && claves::deTexto(*d.referencia) != claves::deTexto(refActual) ? d.referencia : std::nullopt,
                 d.codigoBarras && *d.codigoBarras != barrasActual ? d.codigoBarras : std::nullopt,
                 d.codigo && claves::deTexto(*d.codigo) != claves::deTexto(codigoActual) ? d.codigo : std::nullopt);

    const qint64 tributeActual = actual.value(QStringLiteral("tribute_id")).toInteger();
    // Taxes are validated on the merged values. The purchase IVA comes from the body when its key
    // was sent (null clears it), else from the stored column. Moving a product to tribute 1
    // therefore drops its purchase IVA.
    const qint64 tribute = d.tribute.value_or(tributeActual);
    std::optional<double> ivaCompraActual;
    if (!actual.value(QStringLiteral("iva_compra_rate")).isNull())
        ivaCompraActual = actual.value(QStringLiteral("iva_compra_rate")).toDouble();
    const Impuestos imp = validarImpuestos(d.ivaRate.value_or(actual.value(QStringLiteral("iva_rate")).toDouble()), tribute,
                                           d.traeIvaCompra ? d.ivaCompra : ivaCompraActual);

    const QString nombre = d.nombre.value_or(actual.value(QStringLiteral("nombre")).toString());
    const QString referencia = d.referencia.value_or(refActual);
    const QString barras = d.codigoBarras.value_or(barrasActual);
    const QString codigo = d.codigo.value_or(codigoActual);
    const qint64 unidadesActual = actual.value(QStringLiteral("unidades_por_empaque")).toInteger();
    const qint64 unidades = d.unidades.value_or(unidadesActual);
    // For the nullable cost columns: the body's value if it gave one, otherwise the stored value,
    // with a stored NULL kept as NULL instead of becoming 0.
    const auto dineroNulo = [&](const std::optional<qint64> &nuevo, const QString &col) -> QVariant {
        if (nuevo)
            return *nuevo;
        const QJsonValue v = actual.value(col);
        return v.isNull() ? QVariant() : QVariant(v.toInteger());
    };
    const bool activo = d.activo.value_or(estabaActivo);
    // Every column is rewritten. nombre_orden, referencia_clave and codigo_clave are recomputed
    // from the final texts, so sort and lookup keys always match what is stored.
    c.db.ejecutar(QStringLiteral(
        "UPDATE productos SET nombre = :nom, nombre_orden = :orden, referencia = :ref, referencia_clave = :refc, codigo_barras = :bar, "
        "codigo_comercial = :cod, codigo_clave = :codc, unidad_medida = :um, unidad_medida_base = :umb, precio_venta = :pv, permite_menudeo = :men, "
        "unidades_por_empaque = :upe, iva_rate = :iva, tribute_id = :tri, iva_compra_rate = :ivc, costo_unitario = :cu, "
        "ultimo_costo_neto = :ucn, ultimo_costo_iva = :uci, costo_neto_base = :cnb, activo = :act, actualizado_en = :t "
        "WHERE id_producto = :p"),
        {{":nom", nombre}, {":orden", busqueda::normalizar(nombre)}, {":ref", referencia}, {":refc", claves::deTexto(referencia)},
         {":bar", barras}, {":cod", codigo}, {":codc", claves::deTexto(codigo)},
         {":um", d.unidad.value_or(actual.value(QStringLiteral("unidad_medida")).toString())},
         {":umb", d.unidadBase.value_or(actual.value(QStringLiteral("unidad_medida_base")).toString())},
         {":pv", d.precio.value_or(actual.value(QStringLiteral("precio_venta")).toInteger())},
         {":men", d.menudeo ? (*d.menudeo ? 1 : 0) : actual.value(QStringLiteral("permite_menudeo")).toInteger()},
         {":upe", unidades}, {":iva", imp.ivaRate}, {":tri", imp.tribute},
         {":ivc", imp.ivaCompra ? QVariant(*imp.ivaCompra) : QVariant()},
         {":cu", d.costoUnitario.value_or(actual.value(QStringLiteral("costo_unitario")).toInteger())},
         {":ucn", dineroNulo(d.ultimoNeto, QStringLiteral("ultimo_costo_neto"))},
         {":uci", dineroNulo(d.ultimoIva, QStringLiteral("ultimo_costo_iva"))},
         {":cnb", dineroNulo(d.costoBase, QStringLiteral("costo_neto_base"))},
         {":act", activo ? 1 : 0}, {":t", c.ahoraIso()}, {":p", id}});
    // Stock totals depend on units per package, so they are recomputed only when that number
    // changed.
    if (unidades != unidadesActual)
        stock::recalcularTotales(c.db, id);
    // The word index is rewritten only when one of the four indexed texts changed.
    if (nombre != actual.value(QStringLiteral("nombre")).toString() || referencia != refActual || barras != barrasActual
        || codigo != codigoActual)
        indexar(c.db, negocio, id, nombre, referencia, codigo, barras);

    // auditarCambio receives the state before and after, and its returned message is what the
    // client sees.
    const QString mensaje = maestros::auditarCambio(c, kTipo, id, nombre, estabaActivo, activo);
    return Respuesta::exito(mensaje, {{clave_producto::kRegistro, ficha(c.db, id)}});
}

// Builds the answer of the deletable check from the raw row. A product with no history can be
// deleted (motivo null). An active product with history would be deactivated instead. An inactive
// product with history is blocked, since there is nothing left to do.
QJsonObject estadoEliminable(BaseDatos &db, const QJsonObject &fila)
{
    const qint64 id = fila.value(QStringLiteral("id_producto")).toInteger();
    const bool activo = fila.value(QStringLiteral("activo")).toInteger() != 0;
    const bool movimientos = tieneMovimientos(db, id);
    QJsonValue motivo = QJsonValue::Null;
    bool bloqueado = false;
    if (movimientos && !activo) {
        bloqueado = true;
        motivo = QStringLiteral("El producto ya está inactivo");
    } else if (movimientos) {
        motivo = QStringLiteral("Tiene movimientos de inventario");
    }
    return {{QStringLiteral("success"), true},
            {QStringLiteral("id_producto"), id},
            {QStringLiteral("nombre"), fila.value(QStringLiteral("nombre")).toString()},
            {QStringLiteral("activo"), activo},
            {QStringLiteral("tiene_movimientos"), movimientos},
            {QStringLiteral("bloqueado"), bloqueado},
            {QStringLiteral("puede_eliminar"), !movimientos},
            {QStringLiteral("motivo"), motivo}};
}

// Answers the deletable check for the product on the path, without changing anything.
Respuesta eliminable(Contexto &c)
{
    const QJsonObject fila = filaDeRuta(c);
    return Respuesta::ok(estadoEliminable(c.db, fila));
}

Respuesta eliminar(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_producto"));
    const QJsonObject fila = filaDeRuta(c);
    const QString nombre = fila.value(QStringLiteral("nombre")).toString();
    // A product with stock history keeps it: it is deactivated, never deleted. Records of other
    // modules may still point at it: then the delete fails and it is deactivated.
    const maestros::Eliminacion hecho = maestros::eliminarODesactivar(c, kTipo, fila, nombre, tieneMovimientos(c.db, id), [&] {
        c.db.ejecutar(QStringLiteral("DELETE FROM stock_sedes WHERE id_producto = :p"), {{":p", id}});
    });
    return Respuesta::eliminacion(hecho.eliminado, hecho.mensaje);
}
} // namespace

namespace {
// How a product row becomes its record, worked out once per order of columns: which key of the
// record comes from which column and how it goes out, and the computed ones. Each record starts as
// a copy of an object with all its keys, and only values are set.
class PlanFicha {
public:
    // `fijas`: keys of the record with the same value in every row (none but the columns' and the
    // computed ones unless given).
    explicit PlanFicha(const QStringList &columnas, const QJsonObject &fijas = {}) : columnas_(columnas)
    {
        // QMap keeps its keys sorted, and so does QJsonObject. The template and claves_ therefore
        // list the keys in the same order, which lets ficha walk both in step.
        QMap<QString, Clave> claves; // in order, as the record's keys
        // Fixed keys go in first, so a column or computed key of the same name replaces them.
        for (auto it = fijas.constBegin(); it != fijas.constEnd(); ++it)
            claves.insert(it.key(), {De::fija, -1, BaseDatos::Salida::igual, {}, false, it.value()});
        for (int i = 0; i < columnas.size(); ++i) {
            const QString &c = columnas.at(i);
            // The sort key never appears in a record.
            if (c == QStringLiteral("nombre_orden"))
                continue;
            // The base unit column is marked to fall back to the unit when it is empty.
            claves.insert(c, {c == QStringLiteral("unidad_medida_base") ? De::unidadBase : De::columna, i, BaseDatos::salidaDe(c, kFormato)});
            // The three cost columns that may be NULL are remembered with their row position so
            // they can be left out of the record.
            if (c == QStringLiteral("ultimo_costo_neto") || c == QStringLiteral("ultimo_costo_iva") || c == QStringLiteral("costo_neto_base"))
                opcionales_.append({i, c});
        }
        // Computed keys: both margin names carry the same figure, and the base unit key is added
        // even when no such column is read. It then shows the unit, since its position stays -1.
        claves.insert(clave_producto::kMargen, {De::margen});
        claves.insert(QStringLiteral("margen_real"), {De::margen});
        claves.insert(clave_producto::kValorTotal, {De::valorTotal});
        if (!claves.contains(QStringLiteral("unidad_medida_base")))
            claves.insert(QStringLiteral("unidad_medida_base"), {De::unidadBase});
        // For each key, the template gets a null value and the key's bytes are written once as
        // `,"key":`. The bytes are reused for every row.
        for (auto it = claves.cbegin(); it != claves.cend(); ++it) {
            plantilla_.insert(it.key(), QJsonValue::Null);
            Clave k = it.value();
            k.llave.append(',');
            json_salida::texto(k.llave, it.key());
            k.llave.append(':');
            // A fixed key goes out whole as written here: its value after its name.
            if (k.de == De::fija)
                json_salida::valor(k.llave, k.fija);
            k.opcional = std::any_of(opcionales_.cbegin(), opcionales_.cend(), [&](const auto &o) { return o.second == it.key(); });
            claves_.append(k);
        }
        // Positions of the columns the computed figures need, -1 when the column list lacks them.
        precio_ = int(columnas.indexOf(QStringLiteral("precio_venta")));
        costo_ = int(columnas.indexOf(QStringLiteral("costo_unitario")));
        iva_ = int(columnas.indexOf(QStringLiteral("iva_rate")));
        stock_ = int(columnas.indexOf(QStringLiteral("stock_actual")));
        unidad_ = int(columnas.indexOf(QStringLiteral("unidad_medida")));
    }

    const QStringList &columnas() const { return columnas_; }

    // The record of the row whose column i holds valor(i).
    template <typename Valor>
    QJsonObject ficha(const Valor &valor) const
    {
        // Reads column i, or gives null for a missing column (-1), so a partial row still yields a
        // record.
        const auto en = [&](int i) { return i >= 0 ? valor(i) : QJsonValue(); };
        // Figures from the stored cents; then the record as the wire wants it.
        const qint64 costo = en(costo_).toInteger();
        const double m = margen(double(en(precio_).toInteger()), en(iva_).toDouble(), double(costo));
        const Dinero total = valorDeStock(en(stock_).toDouble(), costo);
        QJsonObject f = plantilla_;
        // The copied template's iterator moves in step with claves_, since both hold the same keys
        // in the same sorted order.
        auto it = f.begin();
        for (const Clave &k : claves_) {
            switch (k.de) {
            case De::columna:
                it.value() = BaseDatos::aSalida(valor(k.columna), k.salida);
                break;
            case De::margen:
                it.value() = m;
                break;
            case De::valorTotal:
                it.value() = total.aJson();
                break;
            case De::fija:
                it.value() = k.fija;
                break;
            case De::unidadBase: {
                const QJsonValue base = en(k.columna);
                // Example: base unit "" with unit "Caja" gives "Caja"; base unit "Unidad" stays
                // "Unidad".
                it.value() = base.toString().isEmpty() ? en(unidad_) : base;
                break;
            }
            }
            ++it;
        }
        // Cost columns that are NULL in this row are dropped from the record rather than sent as
        // null.
        for (const auto &[i, nombre] : opcionales_)
            if (valor(i).isNull())
                f.remove(nombre);
        return f;
    }

    // The same record written straight as JSON text, byte for byte what writing ficha() gives.
    void escribir(QByteArray &out, const FilaSql &fila) const
    {
        // Same figures as ficha. A missing column counts as 0, as en() yields null that reads as 0
        // there.
        const qint64 costo = costo_ >= 0 ? fila.entero(costo_) : 0;
        const double m = margen(double(precio_ >= 0 ? fila.entero(precio_) : 0), iva_ >= 0 ? fila.real(iva_) : 0, double(costo));
        const Dinero total = valorDeStock(stock_ >= 0 ? fila.real(stock_) : 0, costo);
        out.append('{');
        bool primera = true;
        for (const Clave &k : claves_) {
            // An optional cost column that is NULL is skipped with its key, as ficha removes it.
            if (k.de == De::columna && k.opcional && fila.nulo(k.columna))
                continue;
            // The key with the comma before it, but for the first one.
            json_salida::bytes(out, QByteArrayView(k.llave).sliced(primera ? 1 : 0));
            primera = false;
            switch (k.de) {
            case De::columna:
                fila.escribir(out, k.columna, k.salida);
                break;
            case De::margen:
                json_salida::real(out, m);
                break;
            case De::valorTotal:
                json_salida::real(out, total.pesos());
                break;
            case De::fija:
                break; // written with its name
            case De::unidadBase: {
                // The base unit, or the unit when it has none (a value that is not a text counts as none).
                const int de = k.columna >= 0 && fila.hayTexto(k.columna) ? k.columna : unidad_;
                if (de >= 0)
                    fila.escribir(out, de, BaseDatos::Salida::igual);
                else
                    out.append("null", 4);
                break;
            }
            }
        }
        out.append('}');
    }

private:
    // Where a key's value comes from: a row column, the margin, the stock value, the base unit
    // with its fallback, or a fixed value.
    enum class De { columna, margen, valorTotal, unidadBase, fija };
    struct Clave {
        De de = De::columna;
        int columna = -1;   // position in the row
        BaseDatos::Salida salida = BaseDatos::Salida::igual;
        // Written once by the constructor, so writing a row only copies bytes for each key.
        QByteArray llave;      // ,"key": as written (for a fixed key, its value too)
        bool opcional = false; // left out when the column holds nothing
        QJsonValue fija;       // the value of a fixed key
    };
    QStringList columnas_;
    QJsonObject plantilla_;
    // In the same sorted order as the keys of plantilla_, which ficha relies on.
    QList<Clave> claves_;   // one per key of plantilla_
    QList<std::pair<int, QString>> opcionales_; // cost columns left out of the record when empty
    // Column positions used by the computed figures, -1 when absent.
    int precio_ = -1, costo_ = -1, iva_ = -1, stock_ = -1, unidad_ = -1;
};

// The names of kColumnas, in its order.
QStringList columnasDe(const QString &columnas)
{
    QStringList c;
    for (const QString &parte : columnas.split(QLatin1Char(',')))
        c << parte.trimmed().section(QLatin1Char('.'), -1);
    return c;
}

// Rows of kColumnas as a statement gives them, and as a JSON object holds them (keys in order).
const PlanFicha &planDeConsulta()
{
    // Plan for rows in the statement's own column order, built on first use and shared by every
    // list.
    static const PlanFicha p(columnasDe(kColumnas));
    return p;
}
const PlanFicha &planDeObjeto()
{
    // A QJsonObject keeps its keys sorted, so a row read as an object lists kColumnas's names in
    // sorted order; this plan expects that order.
    static const PlanFicha p = [] {
        QStringList c = columnasDe(kColumnas);
        c.sort();
        return PlanFicha(c);
    }();
    return p;
}
}

// Builds one record object per row of a statement that selects kColumnas in its order.
QJsonArray fichas(BaseDatos &db, const QString &sql, const ParametrosLista &p)
{
    const PlanFicha &plan = planDeConsulta();
    return db.filas(sql, p, [&](const QSqlQuery &q) { return plan.ficha([&](int i) { return BaseDatos::valorJson(q.value(i)); }); });
}

// Same rows as fichas, but written straight as a JSON array in bytes, with no objects in between.
QByteArray fichasJson(BaseDatos &db, const QString &sql, const ParametrosLista &p)
{
    const PlanFicha &plan = planDeConsulta();
    return db.filasJson(sql, p, [&](QByteArray &out, const FilaSql &fila) { plan.escribir(out, fila); });
}

namespace {
// Reads the first row of the statement. For an active product it writes the full record, with
// `tipo_item` "producto", straight into bytes; for an inactive one it keeps only the name. No row
// gives nullopt.
std::optional<ProductoLeido> productoDeVenta(BaseDatos &db, const QString &select, const ParametrosLista &p)
{
    // Kept apart from the shared plan because of the fixed `tipo_item` key. Positions of the flag
    // and the name are looked up once.
    static const PlanFicha plan(columnasDe(kColumnas), {{QStringLiteral("tipo_item"), QStringLiteral("producto")}});
    static const int activo = int(plan.columnas().indexOf(QStringLiteral("activo")));
    static const int nombre = int(plan.columnas().indexOf(QStringLiteral("nombre")));
    ProductoLeido r;
    // Room for a typical record up front; a larger one still grows the buffer.
    r.json.reserve(1024); // a record, written without growing its buffer on the way
    if (!db.leerFila(select, p, [&](const FilaSql &f) {
            // The flag read as the record writes it.
            r.activo = BaseDatos::aSalida(f.json(activo), BaseDatos::Salida::booleano).toBool();
            if (r.activo)
                plan.escribir(r.json, f);
            else
                r.nombre = f.valor(nombre).toString();
        }))
        return std::nullopt;
    return r;
}
}

// Turns a row read as an object into a record. When its keys are exactly kColumnas's names in
// sorted order, the cached plan is used. Any other row, for instance one with more columns, gets a
// plan built from its own keys. Those keys come in the same sorted order as the values, so
// positions still match.
QJsonObject aFicha(QJsonObject fila)
{
    QList<QJsonValue> valores;
    valores.reserve(fila.size());
    const PlanFicha &comun = planDeObjeto();
    bool esComun = fila.size() == comun.columnas().size();
    int i = 0;
    for (auto it = fila.constBegin(); it != fila.constEnd(); ++it, ++i) {
        esComun = esComun && it.key() == comun.columnas().at(i);
        valores.append(it.value());
    }
    const auto valor = [&](int k) { return valores.at(k); };
    return esComun ? comun.ficha(valor) : PlanFicha(fila.keys()).ficha(valor);
}

// Reads one product with kColumnas and gives its record; an unknown id answers not found.
QJsonObject ficha(BaseDatos &db, qint64 idProducto)
{
    const auto f = db.fila(QStringLiteral("SELECT %1 FROM productos p WHERE p.id_producto = :p").arg(kColumnas),
                           {{":p", idProducto}});
    if (!f)
        err::noEncontrado(QStringLiteral("Producto no encontrado"));
    return aFicha(*f);
}

namespace {
// A new product's body checked as crear checks it before it reads the database.
struct Alta {
    // The body as leer read it; revisar also requires its name and price.
    Datos d;
    Impuestos imp;
    // Opening stock, packaged and in loose pieces, each checked not negative.
    std::optional<double> stockInicial, menudeoInicial;
    // Branch that receives the opening stock, empty when the body names none.
    std::optional<qint64> sede;
    // Cost used for the new row: the unit cost, else the last net cost, else 0.
    qint64 costoUnitario = 0;
};

// Checks a new product's body without touching the database, so Altas::agregar can run it on each
// body before deciding how to write it.
Alta revisar(const QJsonObject &b)
{
    Alta a;
    a.d = leer(b);
    const Datos &d = a.d;
    if (!d.nombre)
        err::solicitudInvalida(QStringLiteral("El campo nombre del producto es obligatorio"));
    if (!d.precio)
        err::solicitudInvalida(QStringLiteral("El campo precio de venta es obligatorio"));
    // A new product with no tax fields is sold under IVA (tribute 1) at 19 %.
    a.imp = validarImpuestos(d.ivaRate.value_or(0.19), d.tribute.value_or(1), d.ivaCompra);
    a.stockInicial = campos::cantidadOpcional(b, QStringLiteral("stock_inicial"), QStringLiteral("stock inicial"));
    a.menudeoInicial = campos::cantidadOpcional(b, QStringLiteral("stock_menudeo_inicial"), QStringLiteral("stock inicial de menudeo"));
    if ((a.stockInicial && *a.stockInicial < 0) || (a.menudeoInicial && *a.menudeoInicial < 0))
        err::solicitudInvalida(QStringLiteral("El stock inicial no puede ser negativo"));
    // Loose-piece stock above zero needs loose-piece selling turned on.
    if (a.menudeoInicial && *a.menudeoInicial > 0 && !d.menudeo.value_or(false))
        err::solicitudInvalida(QStringLiteral("Solo un producto con venta por menudeo tiene stock de menudeo"));
    // When stock::porPiezas says loose stock is counted in pieces, the opening amount must be
    // whole: 3 passes, 2.5 is refused.
    if (a.menudeoInicial && stock::porPiezas(d.menudeo.value_or(false), d.unidades.value_or(1))
        && *a.menudeoInicial != std::round(*a.menudeoInicial))
        err::solicitudInvalida(QStringLiteral("El stock inicial de menudeo se cuenta en piezas enteras"));
    a.sede = referencias::id(b, QStringLiteral("id_sede"), QStringLiteral("sede"));
    a.costoUnitario = d.costoUnitario.value_or(d.ultimoNeto.value_or(0));
    return a;
}

// The columns of a new product's row, with their PostgreSQL types, and their values.
const QList<std::pair<QString, QString>> kColumnasAlta = {
    {QStringLiteral("id_negocio"), QStringLiteral("bigint")}, {QStringLiteral("codigo_comercial"), QStringLiteral("text")},
    {QStringLiteral("codigo_clave"), QStringLiteral("text")}, {QStringLiteral("referencia"), QStringLiteral("text")},
    {QStringLiteral("referencia_clave"), QStringLiteral("text")}, {QStringLiteral("codigo_barras"), QStringLiteral("text")},
    {QStringLiteral("nombre"), QStringLiteral("text")}, {QStringLiteral("nombre_orden"), QStringLiteral("text")},
    {QStringLiteral("unidad_medida"), QStringLiteral("text")}, {QStringLiteral("unidad_medida_base"), QStringLiteral("text")},
    {QStringLiteral("precio_venta"), QStringLiteral("bigint")}, {QStringLiteral("permite_menudeo"), QStringLiteral("integer")},
    {QStringLiteral("unidades_por_empaque"), QStringLiteral("integer")}, {QStringLiteral("iva_rate"), QStringLiteral("double precision")},
    {QStringLiteral("tribute_id"), QStringLiteral("integer")}, {QStringLiteral("iva_compra_rate"), QStringLiteral("double precision")},
    {QStringLiteral("costo_unitario"), QStringLiteral("bigint")}, {QStringLiteral("ultimo_costo_neto"), QStringLiteral("bigint")},
    {QStringLiteral("ultimo_costo_iva"), QStringLiteral("bigint")}, {QStringLiteral("costo_neto_base"), QStringLiteral("bigint")},
    {QStringLiteral("activo"), QStringLiteral("integer")}, {QStringLiteral("creado_en"), QStringLiteral("text")},
    {QStringLiteral("actualizado_en"), QStringLiteral("text")}};

// Values of a new row, one for each entry of kColumnasAlta and in that order; crear's :vN marks
// and Altas::escribir's keys both depend on it. Defaults: unit "Unidad", no base unit, no loose
// selling, 1 per package, active, and the same time for created and updated.
QVariantList valoresAlta(qint64 n, const Alta &a, const QString &codigo, const QString &ahora)
{
    const Datos &d = a.d;
    const auto nulo = [](const std::optional<qint64> &v) { return v ? QVariant(*v) : QVariant(); };
    const QString referencia = d.referencia.value_or(QString());
    return {n, codigo, claves::deTexto(codigo), referencia, claves::deTexto(referencia), d.codigoBarras.value_or(QString()), *d.nombre,
            busqueda::normalizar(*d.nombre), d.unidad.value_or(QStringLiteral("Unidad")), d.unidadBase.value_or(QString()), *d.precio,
            d.menudeo.value_or(false) ? 1 : 0, d.unidades.value_or(1), a.imp.ivaRate, a.imp.tribute,
            a.imp.ivaCompra ? QVariant(*a.imp.ivaCompra) : QVariant(), a.costoUnitario, nulo(d.ultimoNeto), nulo(d.ultimoIva),
            nulo(d.costoBase), d.activo.value_or(true) ? 1 : 0, ahora, ahora};
}

// The texts of a product the word index keeps, its audit entry's text and its opening stock's
// history entry.
QStringList textosIndice(const Alta &a, const QString &codigo)
{
    // In the order indexar uses: name, reference, code, barcode.
    return {*a.d.nombre, a.d.referencia.value_or(QString()), codigo, a.d.codigoBarras.value_or(QString())};
}
// Example: name "Arroz" with code PRD-00042 gives "Arroz (PRD-00042)".
QString detalleAlta(const Alta &a, const QString &codigo) { return QStringLiteral("%1 (%2)").arg(*a.d.nombre, codigo); }
// Shared by crear and Altas::escribir, so opening stock looks the same in the history whichever
// path wrote it.
const QString kTipoInicial = QStringLiteral("INVENTARIO INICIAL");
const QString kDocumentoInicial = QStringLiteral("producto");
QString referenciaInicial(const QString &codigo) { return QStringLiteral("Stock inicial del producto %1").arg(codigo); }
}

// Creates one product. It checks the body, the branch and the unique keys, takes the given code or
// allocates the next free one, and inserts the row. Then it indexes the words, writes the audit
// entry and books any opening stock. Returns the new id.
qint64 crear(Contexto &c, qint64 n, const QJsonObject &b)
{
    const Alta a = revisar(b);
    // The branch is checked only when the body names one.
    if (a.sede)
        stock::exigirSede(c.db, n, *a.sede);

    exigirUnicos(c.db, n, 0, a.d.referencia, a.d.codigoBarras, a.d.codigo);
    const QString codigo = a.d.codigo ? *a.d.codigo : siguienteCodigo(c.db, n);
    // The INSERT text with one :vN mark per column is built once and reused.
    static const QString insercion = [] {
        QStringList columnas, marcas;
        for (int i = 0; i < kColumnasAlta.size(); ++i) {
            columnas << kColumnasAlta.at(i).first;
            marcas << QStringLiteral(":v%1").arg(i);
        }
        return QStringLiteral("INSERT INTO productos (%1) VALUES (%2) RETURNING id_producto")
            .arg(columnas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")));
    }();
    const QVariantList valores = valoresAlta(n, a, codigo, c.ahoraIso());
    ParametrosLista p;
    for (int i = 0; i < valores.size(); ++i)
        p.append({QStringLiteral(":v%1").arg(i), valores.at(i)});
    const qint64 id = c.db.insertar(insercion, p);
    busqueda::indexar(c.db, n, kIndice, id, textosIndice(a, codigo));
    c.auditar(QStringLiteral("CREAR"), kEntidad, id, detalleAlta(a, codigo));

    // An opening stock is the product's first history entry.
    const auto inicial = [&](double cantidad, const QString &tipoStock) {
        stock::Movimiento m;
        m.idProducto = id;
        m.idSede = a.sede.value_or(0);
        m.tipoStock = tipoStock;
        m.cantidad = cantidad;
        m.tipo = kTipoInicial;
        m.referencia = referenciaInicial(codigo);
        m.documento = kDocumentoInicial;
        m.idDocumento = id;
        stock::aplicar(c, m);
    };
    // Packaged stock is booked before loose pieces, each only when above zero.
    if (a.stockInicial && *a.stockInicial > 0)
        inicial(*a.stockInicial, stock::kEmpaquetado);
    if (a.menudeoInicial && *a.menudeoInicial > 0)
        inicial(*a.menudeoInicial, stock::kMenudeo);
    return id;
}

// ---------------------------------------------------------------------------------------------
// Many new products at once

struct Altas::Pendiente {
    // Caller's label for the body; fallida_ takes it before the body is written.
    int etiqueta = 0;
    QJsonObject cuerpo;
    Alta alta;
    // Opening stock as stock::apertura worked it out: totals and the history entries to insert.
    stock::Apertura apertura;
};

namespace {
// Rows of `tabla` written by one statement (PostgreSQL): each object of `filas` holds its values by
// column name, and `k` its place; they go in in that order. The table and columns are this file's
// constants.
QSqlQuery insertarFilas(BaseDatos &db, const QString &tabla, const QList<std::pair<QString, QString>> &columnas, const QJsonArray &filas,
                        const QString &retorno = {})
{
    QStringList nombres, tipos;
    for (const auto &[nombre, tipo] : columnas) {
        nombres << nombre;
        tipos << nombre + QLatin1Char(' ') + tipo;
    }
    // Example: columns (a bigint, b text) give INSERT INTO t (a, b) SELECT a, b FROM
    // json_to_recordset(CAST(:j AS json)) AS x(a bigint, b text, k bigint) ORDER BY k. The
    // position key k is read but not inserted, and a key an object lacks comes out NULL.
    return db.ejecutar(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM json_to_recordset(CAST(:j AS json)) AS x(%3, k bigint) ORDER BY k%4")
                           .arg(tabla, nombres.join(QStringLiteral(", ")), tipos.join(QStringLiteral(", ")),
                                retorno.isEmpty() ? QString() : QStringLiteral(" RETURNING ") + retorno),
                       {{":j", QString::fromUtf8(QJsonDocument(filas).toJson(QJsonDocument::Compact))}});
}
}

// A limit of 0 or less is raised to 1.
Altas::Altas(Contexto &c, qint64 idNegocio, int tope) : c_(c), n_(idNegocio), tope_(std::max(1, tope)) {}
Altas::~Altas() = default;

// Queues a body for the batch when revisar accepts it and it gives both a code and a branch. The
// batch is written once it reaches the limit. Any other body first flushes the queue, then goes
// straight through crear, so bodies are written in the order they arrive.
void Altas::agregar(int etiqueta, const QJsonObject &datos)
{
    Pendiente p{etiqueta, datos, {}, {}};
    std::optional<stock::Apertura> apertura;
    // A refusal here is not raised: crear runs revisar again on the same body and fails there with
    // its own error.
    try {
        p.alta = revisar(datos);
        apertura = stock::apertura(p.alta.stockInicial.value_or(0), p.alta.menudeoInicial.value_or(0), p.alta.d.unidades.value_or(1),
                                   p.alta.costoUnitario);
    } catch (const ErrorApi &) {
        apertura.reset();
    }
    // A body refused, or one this path does not write (no code or branch given), goes through crear
    // after the ones before it.
    if (!apertura || !p.alta.d.codigo || !p.alta.sede) {
        escribir();
        fallida_ = etiqueta;
        crear(c_, n_, datos);
        return;
    }
    p.apertura = *apertura;
    pendientes_.push_back(std::move(p));
    // The queue never holds more than the limit.
    if (int(pendientes_.size()) >= tope_)
        escribir();
}

// True only when the queued bodies can go in together. No barcode, reference key or code key may
// repeat among them or already belong to a product of the business, and every branch must be the
// business's and active (activo 1). One statement checks all three key sets at once.
bool Altas::enLote() const
{
    // Keys repeated among the waiting bodies, or already held by a product of the business, and a
    // branch that is not the business's or is inactive: crear refuses those, one by one.
    QSet<QString> barras, referencias, codigos;
    QSet<qint64> sedes;
    for (const Pendiente &p : pendientes_) {
        const QString b = p.alta.d.codigoBarras.value_or(QString());
        const QString r = claves::deTexto(p.alta.d.referencia.value_or(QString()));
        const QString k = claves::deTexto(*p.alta.d.codigo);
        if ((!b.isEmpty() && barras.contains(b)) || (!r.isEmpty() && referencias.contains(r)) || codigos.contains(k))
            return false;
        if (!b.isEmpty())
            barras.insert(b);
        if (!r.isEmpty())
            referencias.insert(r);
        codigos.insert(k);
        sedes.insert(*p.alta.sede);
    }
    for (const qint64 s : std::as_const(sedes))
        if (c_.db.valor(QStringLiteral("SELECT activo FROM sedes WHERE id_sede = :s AND id_negocio = :n"), {{":s", s}, {":n", n_}}).toInt() != 1)
            return false;
    // Turns a set into JSON array text for json_array_elements_text.
    const auto lista = [](const QSet<QString> &s) { return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(s.values())).toJson(QJsonDocument::Compact)); };
    return !c_.db.valor(QStringLiteral(
        "SELECT EXISTS (SELECT 1 FROM json_array_elements_text(CAST(:b AS json)) x JOIN productos p ON p.id_negocio = :n "
        "AND p.codigo_barras = x.value AND p.codigo_barras <> '') "
        "OR EXISTS (SELECT 1 FROM json_array_elements_text(CAST(:r AS json)) x JOIN productos p ON p.id_negocio = :n "
        "AND p.referencia_clave = x.value AND p.referencia_clave <> '') "
        "OR EXISTS (SELECT 1 FROM json_array_elements_text(CAST(:c AS json)) x JOIN productos p ON p.id_negocio = :n "
        "AND p.codigo_clave = x.value)"),
        {{":b", lista(barras)}, {":r", lista(referencias)}, {":c", lista(codigos)}, {":n", n_}}).toBool();
}

// Writes the queue. When enLote refuses, each body goes through crear in turn, with fallida_
// following along. Otherwise the products, word index, branch stock, history and audit rows each
// go in through one statement per table.
void Altas::escribir()
{
    if (pendientes_.empty())
        return;
    std::vector<Pendiente> lote;
    if (!enLote()) {
        lote.swap(pendientes_);
        for (const Pendiente &p : lote) {
            fallida_ = p.etiqueta;
            crear(c_, n_, p.cuerpo);
        }
        return;
    }
    lote.swap(pendientes_);
    // A failure of the combined statements is charged to the batch's first body.
    fallida_ = lote.front().etiqueta;
    const QString ahora = c_.ahoraIso();

    // The products, with their opening stock's totals in their row (crear writes them after).
    QJsonArray filas;
    // Each row also carries its opening totals, which crear would set through stock::aplicar
    // instead.
    for (qsizetype k = 0; k < qsizetype(lote.size()); ++k) {
        const Pendiente &p = lote.at(k);
        const QVariantList v = valoresAlta(n_, p.alta, *p.alta.d.codigo, ahora);
        QJsonObject f{{QStringLiteral("k"), k},
                      {QStringLiteral("stock_empaquetado"), p.apertura.empaquetado},
                      {QStringLiteral("stock_menudeo"), p.apertura.menudeo},
                      {QStringLiteral("stock_actual"), p.apertura.total}};
        for (int i = 0; i < v.size(); ++i)
            f.insert(kColumnasAlta.at(i).first, QJsonValue::fromVariant(v.at(i)));
        filas.append(f);
    }
    // The new-product columns plus the three stock totals, built once.
    static const QList<std::pair<QString, QString>> columnas = kColumnasAlta + QList<std::pair<QString, QString>>{
        {QStringLiteral("stock_empaquetado"), QStringLiteral("double precision")},
        {QStringLiteral("stock_menudeo"), QStringLiteral("double precision")},
        {QStringLiteral("stock_actual"), QStringLiteral("double precision")}};
    QList<qint64> ids;
    QSqlQuery q = insertarFilas(c_.db, QStringLiteral("productos"), columnas, filas, QStringLiteral("id_producto"));
    while (q.next())
        ids.append(q.value(0).toLongLong());
    // Ids are drawn in the order the rows go in.
    std::sort(ids.begin(), ids.end());
    // Fewer ids than rows fails the request with a 500 before any dependent row refers to them.
    if (ids.size() != qsizetype(lote.size()))
        throw ErrorApi(500, QStringLiteral("No se pudieron guardar los productos"));

    // Their words, branch rows, history and audit entries, each table in the products' order.
    const bool autenticado = c_.autenticado();
    // User id is NULL when nobody is signed in or the id is not positive; the name is then empty.
    const QVariant idUsuario = autenticado && c_.yo().idUsuario > 0 ? QVariant(c_.yo().idUsuario) : QVariant();
    const QString usuario = autenticado ? c_.yo().username : QString();
    QJsonArray palabras, sedes, kardex, auditoria;
    for (qsizetype k = 0; k < qsizetype(lote.size()); ++k) {
        const Pendiente &p = lote.at(k);
        const qint64 id = ids.at(k);
        const QString &codigo = *p.alta.d.codigo;
        // The word rows' k counts across the whole batch, so the word rows keep the products'
        // order.
        for (const QString &t : busqueda::terminosDeRegistro(textosIndice(p.alta, codigo)))
            palabras.append(QJsonObject{{QStringLiteral("k"), palabras.size()}, {QStringLiteral("termino"), t}, {QStringLiteral("id_registro"), id}});
        auditoria.append(QJsonObject{{QStringLiteral("k"), k},
                                     {QStringLiteral("id_registro"), QString::number(id)},
                                     {QStringLiteral("detalle"), detalleAlta(p.alta, codigo)}});
        // Products without opening entries get their words and audit row but no branch or history
        // rows.
        if (p.apertura.entradas.isEmpty())
            continue;
        sedes.append(QJsonObject{{QStringLiteral("k"), k}, {QStringLiteral("id_producto"), id}, {QStringLiteral("id_sede"), *p.alta.sede},
                                 {QStringLiteral("stock_empaquetado"), p.apertura.empaquetado},
                                 {QStringLiteral("stock_menudeo"), p.apertura.menudeo}});
        for (const stock::Apertura::Entrada &e : p.apertura.entradas)
            kardex.append(QJsonObject{{QStringLiteral("k"), kardex.size()}, {QStringLiteral("id_producto"), id},
                                      {QStringLiteral("id_sede"), *p.alta.sede}, {QStringLiteral("referencia"), referenciaInicial(codigo)},
                                      {QStringLiteral("id_documento"), id}, {QStringLiteral("tipo_stock"), e.tipoStock},
                                      {QStringLiteral("cantidad"), e.cantidad}, {QStringLiteral("costo"), e.costo},
                                      {QStringLiteral("saldo"), e.saldo}});
    }
    // Shorthands for a column with its PostgreSQL type.
    const auto tx = [](const char *c) { return std::pair<QString, QString>{QLatin1String(c), QStringLiteral("text")}; };
    const auto bi = [](const char *c) { return std::pair<QString, QString>{QLatin1String(c), QStringLiteral("bigint")}; };
    const auto db = [](const char *c) { return std::pair<QString, QString>{QLatin1String(c), QStringLiteral("double precision")}; };
    // What every row of a table shares goes in as values of the statement's own.
    const auto comunes = [](QJsonArray &filas, const QJsonObject &valores) {
        for (auto it = filas.begin(); it != filas.end(); ++it) {
            QJsonObject f = it->toObject();
            for (auto v = valores.constBegin(); v != valores.constEnd(); ++v)
                f.insert(v.key(), v.value());
            *it = f;
        }
    };
    // The words with their products' sort key and marks, and their pairs, in two statements.
    comunes(palabras, {{QStringLiteral("id_negocio"), n_}});
    c_.db.ejecutar(QStringLiteral("SELECT busqueda_productos_en_lote(CAST(:j AS json))"),
                   {{":j", QString::fromUtf8(QJsonDocument(palabras).toJson(QJsonDocument::Compact))}});
    // Branch and history rows exist only when some product had opening stock, so both statements
    // are skipped otherwise.
    if (!sedes.isEmpty()) {
        comunes(sedes, {{QStringLiteral("id_negocio"), n_}, {QStringLiteral("actualizado_en"), ahora}});
        insertarFilas(c_.db, QStringLiteral("stock_sedes"),
                      {bi("id_producto"), bi("id_sede"), bi("id_negocio"), db("stock_empaquetado"), db("stock_menudeo"), tx("actualizado_en")}, sedes);
        comunes(kardex, {{QStringLiteral("id_negocio"), n_}, {QStringLiteral("tipo"), kTipoInicial}, {QStringLiteral("documento"), kDocumentoInicial},
                         {QStringLiteral("neutro"), 0}, {QStringLiteral("id_usuario"), QJsonValue::fromVariant(idUsuario)},
                         {QStringLiteral("usuario"), usuario}, {QStringLiteral("fecha"), ahora}});
        insertarFilas(c_.db, QStringLiteral("kardex"),
                      {bi("id_negocio"), bi("id_producto"), bi("id_sede"), tx("tipo"), tx("referencia"), tx("documento"), bi("id_documento"),
                       tx("tipo_stock"), db("cantidad"), bi("costo"), {QStringLiteral("neutro"), QStringLiteral("integer")}, db("saldo"),
                       bi("id_usuario"), tx("usuario"), tx("fecha")},
                      kardex);
    }
    // The audit rows take the business of the request context (NULL when not positive), not the
    // business the batch was opened for.
    const qint64 negocio = c_.negocio();
    comunes(auditoria, {{QStringLiteral("id_negocio"), negocio > 0 ? QJsonValue(negocio) : QJsonValue()},
                        {QStringLiteral("id_usuario"), QJsonValue::fromVariant(idUsuario)}, {QStringLiteral("usuario"), usuario},
                        {QStringLiteral("accion"), QStringLiteral("CREAR")}, {QStringLiteral("entidad"), kEntidad},
                        {QStringLiteral("fecha"), ahora}});
    insertarFilas(c_.db, QStringLiteral("auditoria"),
                  {bi("id_negocio"), bi("id_usuario"), tx("usuario"), tx("accion"), tx("entidad"), tx("id_registro"), tx("detalle"), tx("fecha")},
                  auditoria);
}
} // namespace productos

// Binds the product routes with their access rules.
void registrarProductos(Enrutador &r)
{
    using namespace productos;
    const QString ver = QStringLiteral("ver");
    // Declares how an id_producto in a path is checked against the productos table and which
    // not-found message it gives.
    r.propiedad(QStringLiteral("id_producto"), QStringLiteral("productos"), QStringLiteral("Producto no encontrado"));
    r.get(QStringLiteral("/api/productos/inventario/<id_negocio>"), Acceso::alguno(kSeccionesListado, ver), inventario);
    r.get(QStringLiteral("/api/productos/barcode/<id_negocio>"), Acceso::alguno(kSeccionesBarras, ver), porCodigoBarras);
    r.get(QStringLiteral("/api/productos/historial/<id_producto>"), Acceso::alguno(kSeccionesHistorial, ver), historial);
    // The deletable check needs the view right of the products section itself, not of any other
    // section.
    r.get(QStringLiteral("/api/productos/<id_producto>/eliminable"), Acceso::permiso(kSeccion, ver), eliminable);
    r.get(QStringLiteral("/api/productos/<id_negocio>"), Acceso::alguno(kSeccionesLista, ver), lista);
    r.post(QStringLiteral("/api/productos"), Acceso::permiso(kSeccion, QStringLiteral("crear")), crearRuta);
    // Deactivating is the delete right's business, every other change the edit right's: the
    // handler tells them apart by the body.
    r.put(QStringLiteral("/api/productos/<id_producto>"),
          Acceso::alguno({{kSeccion, QStringLiteral("editar")}, {kSeccion, QStringLiteral("eliminar")}}), actualizar);
    // Deleting needs the delete right, whether the product ends up deleted or only deactivated.
    r.del(QStringLiteral("/api/productos/<id_producto>"), Acceso::permiso(kSeccion, QStringLiteral("eliminar")), eliminar);
}
