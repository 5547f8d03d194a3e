// The inventory reports ("/api/reportes/inventario"): valuation, low stock and the kardex.
#include "modulos/reportes.h"

#include "core/base_datos.h"
#include "core/http.h"
#include "core/listas.h"
#include "modulos/productos.h"
#include "modulos/stock.h"
#include <QHash>

namespace reportes {
namespace {
// Inventory

// Active products with their stock in the branch of the query (every branch when none).
QJsonArray existencias(Contexto &c, const QString &condicionExtra, const QString &orden)
{
    ParametrosLista p{{QStringLiteral(":n"), c.negocio()}};
    QString stock = QStringLiteral("p.stock_actual");
    QString join;
    if (const std::optional<qint64> sede = listas::leerSede(c)) {
        stock = QStringLiteral("COALESCE(ss.stock_empaquetado + ss.stock_menudeo / p.unidades_por_empaque, 0)");
        // With a branch, the stock is that branch's packages plus its loose pieces divided by the
        // package size. COALESCE gives 0 to a product with no stock_sedes row for the branch,
        // which the LEFT JOIN would otherwise leave null. The join text ends in a space because it
        // is spliced directly before WHERE.
        join = QStringLiteral("LEFT JOIN stock_sedes ss ON ss.id_producto = p.id_producto AND ss.id_sede = :sede ");
        p.append({QStringLiteral(":sede"), *sede});
    }
    // The outer SELECT over x lets the extra condition and the order use the computed alias
    // "stock" and bare column names. condicionExtra must begin with AND, because it follows "WHERE
    // 1 = 1". Both strings go into the SQL as text, not as bound parameters.
    return c.db.filas(QStringLiteral("SELECT * FROM (SELECT p.codigo_comercial, p.nombre, p.nombre_orden, p.unidad_medida, "
                                     "p.costo_unitario, %1 AS stock FROM productos p %2WHERE p.id_negocio = :n AND p.activo = 1) x "
                                     "WHERE 1 = 1 %3 ORDER BY %4")
                          .arg(stock, join, condicionExtra, orden),
                      p);
}

// Products at or below this stock are offered for restocking (as in the products list).
constexpr int kUmbralBajoStock = 5;

}

// Picks the report from the "tipo" query value: "valorizacion" (also used when the value is
// empty), "bajo_stock" or "kardex". Any other value goes to err::solicitudInvalida.
Respuesta inventario(Contexto &c)
{
    // Trimming makes " kardex " match as well.
    const QString tipo = c.req.q(QStringLiteral("tipo")).trimmed();
    // Every document gets a default-built Periodo, and none of the three queries below filters by
    // date.
    const Periodo sinPeriodo;
    if (tipo == QStringLiteral("valorizacion") || tipo.isEmpty()) {
        QJsonArray filas;
        double unidades = 0;
        Dinero valor;
        // No extra condition; rows are ordered by the sort name, then by code.
        for (const QJsonValue &x : existencias(c, {}, QStringLiteral("nombre_orden, codigo_comercial"))) {
            const QJsonObject d = x.toObject();
            const double stock = j(d, "stock").toDouble();
            // The unit cost is read as an integer through toVariant().toLongLong() before
            // productos::valorDeStock combines it with the stock.
            const Dinero v = productos::valorDeStock(stock, j(d, "costo_unitario").toVariant().toLongLong());
            filas.append(QJsonObject{{QStringLiteral("codigo"), j(d, "codigo_comercial")}, {QStringLiteral("producto"), j(d, "nombre")},
                                     {QStringLiteral("stock"), stock},                     {QStringLiteral("costo"), pesos(j(d, "costo_unitario"))},
                                     {QStringLiteral("valor"), v.aJson()}});
            // Only positive stock adds to the units total. For example, stocks of 4, -2 and 1.5
            // give 5.5. Every row is still listed and its value is still added to valor.
            unidades += stock > 0 ? stock : 0;
            valor += v;
        }
        const QJsonArray cols{columna(QStringLiteral("codigo"), QStringLiteral("Código")),
                              columna(QStringLiteral("producto"), QStringLiteral("Producto")),
                              columna(QStringLiteral("stock"), QStringLiteral("Stock"), QStringLiteral("numero"), QStringLiteral("der")),
                              columna(QStringLiteral("costo"), QStringLiteral("Costo unitario"), QStringLiteral("moneda"), QStringLiteral("der")),
                              columna(QStringLiteral("valor"), QStringLiteral("Valor"), QStringLiteral("moneda"), QStringLiteral("der"))};
        // An empty report gets an empty totals object, so it shows no totals line. The last
        // argument is the note about positive stock.
        return Respuesta::ok(documento(QStringLiteral("Valorización de inventario"), sinPeriodo, cols, filas,
                                       filas.isEmpty() ? QJsonObject()
                                                       : QJsonObject{{QStringLiteral("stock"), unidades}, {QStringLiteral("valor"), valor.aJson()}},
                                       {}, QStringLiteral("Solo cuenta el stock positivo")));
    }
    if (tipo == QStringLiteral("bajo_stock")) {
        QJsonArray filas;
        // The threshold is compared with the computed stock, so a branch is judged on its own
        // stock. Zero and negative stock are included; 5 is listed and 5.5 is not. The lowest
        // stock comes first.
        for (const QJsonValue &x : existencias(c, QStringLiteral("AND stock <= %1").arg(kUmbralBajoStock),
                                               QStringLiteral("stock, nombre_orden"))) {
            const QJsonObject d = x.toObject();
            // Stock is passed on as the query returned it, unlike the valuation, which reads it as
            // a double.
            filas.append(QJsonObject{{QStringLiteral("codigo"), j(d, "codigo_comercial")}, {QStringLiteral("producto"), j(d, "nombre")},
                                     {QStringLiteral("unidad"), j(d, "unidad_medida")},    {QStringLiteral("stock"), j(d, "stock")}});
        }
        const QJsonArray cols{columna(QStringLiteral("codigo"), QStringLiteral("Código")),
                              columna(QStringLiteral("producto"), QStringLiteral("Producto")),
                              columna(QStringLiteral("unidad"), QStringLiteral("Unidad")),
                              columna(QStringLiteral("stock"), QStringLiteral("Stock"), QStringLiteral("numero"), QStringLiteral("der"))};
        // This report has no totals. The note is built from kUmbralBajoStock, so it follows any
        // change to the threshold.
        return Respuesta::ok(documento(QStringLiteral("Productos con bajo stock"), sinPeriodo, cols, filas, {}, {},
                                       QStringLiteral("Productos activos con %1 unidades o menos").arg(kUmbralBajoStock)));
    }
    if (tipo == QStringLiteral("kardex")) {
        // The conditions always include the business, plus the branch when one is read, joined
        // with AND.
        QStringList cond{QStringLiteral("k.id_negocio = :n")};
        ParametrosLista p{{QStringLiteral(":n"), c.negocio()}};
        if (const std::optional<qint64> sede = listas::leerSede(c)) {
            cond << QStringLiteral("k.id_sede = :sede");
            p.append({QStringLiteral(":sede"), *sede});
        }
        // Every figure in the product's unit: loose pieces count as their share of a package. The
        // totals add whole packages and, per package size, whole pieces, so pieces that make up
        // packages add up to them exactly.
        QJsonArray filas;
        double entradas = 0, salidas = 0;
        // Pieces are summed per package size, keyed by unidades_por_empaque, and turned into
        // packages only after the loop.
        QHash<qint64, double> piezasEntrada, piezasSalida;
        // Movements come oldest first; id_movimiento keeps same-date movements in the order they
        // were recorded.
        for (const QJsonValue &x : c.db.filas(QStringLiteral("SELECT k.fecha, p.nombre, k.tipo, k.referencia, k.cantidad, k.saldo, k.tipo_stock, "
                                                             "p.unidades_por_empaque FROM kardex k JOIN productos p ON p.id_producto = k.id_producto "
                                                             "WHERE %1 ORDER BY k.fecha, k.id_movimiento")
                                                  .arg(cond.join(QStringLiteral(" AND "))),
                                              p)) {
            const QJsonObject d = x.toObject();
            const double cantidad = j(d, "cantidad").toDouble();
            // The package size is at least 1, so a zero or missing value never divides.
            const qint64 unidades = std::max<qint64>(1, j(d, "unidades_por_empaque").toInteger());
            // A row counts as pieces only when its tipo_stock equals stock::kMenudeo; every other
            // row counts as whole packages.
            const bool piezas = j(d, "tipo_stock").toString() == stock::kMenudeo;
            // The shown quantity of a pieces row is in packages, rounded by stock::redondear: 6
            // pieces with 12 per package show 0.5.
            const double q = piezas ? stock::redondear(cantidad / double(unidades)) : cantidad;
            // The sign picks entry or exit, and the absolute amount is added. A zero quantity
            // counts as an entry that adds nothing.
            if (piezas)
                (cantidad >= 0 ? piezasEntrada : piezasSalida)[unidades] += std::abs(cantidad);
            else
                (cantidad >= 0 ? entradas : salidas) += std::abs(cantidad);
            // Entry and exit both come from q's sign, so each row fills exactly one of them and
            // the other is 0. The balance is passed on as stored.
            filas.append(QJsonObject{{QStringLiteral("fecha"), j(d, "fecha")},
                                     {QStringLiteral("producto"), j(d, "nombre")},
                                     {QStringLiteral("tipo"), j(d, "tipo")},
                                     {QStringLiteral("referencia"), j(d, "referencia")},
                                     {QStringLiteral("entrada"), q > 0 ? q : 0.0},
                                     {QStringLiteral("salida"), q < 0 ? -q : 0.0},
                                     {QStringLiteral("saldo"), j(d, "saldo")}});
        }
        // Each size's pieces are divided once. Three rows of 4 pieces at 12 per package add to 12
        // pieces, exactly 1 package, where adding three rounded thirds could fall short of 1.
        for (auto it = piezasEntrada.cbegin(); it != piezasEntrada.cend(); ++it)
            entradas += it.value() / double(it.key());
        for (auto it = piezasSalida.cbegin(); it != piezasSalida.cend(); ++it)
            salidas += it.value() / double(it.key());
        // The summed totals are rounded only after the piece sums are folded in.
        entradas = stock::redondear(entradas);
        salidas = stock::redondear(salidas);
        const QJsonArray cols{columna(QStringLiteral("fecha"), QStringLiteral("Fecha"), QStringLiteral("fecha")),
                              columna(QStringLiteral("producto"), QStringLiteral("Producto")),
                              columna(QStringLiteral("tipo"), QStringLiteral("Movimiento")),
                              columna(QStringLiteral("referencia"), QStringLiteral("Referencia")),
                              columna(QStringLiteral("entrada"), QStringLiteral("Entrada"), QStringLiteral("numero"), QStringLiteral("der")),
                              columna(QStringLiteral("salida"), QStringLiteral("Salida"), QStringLiteral("numero"), QStringLiteral("der")),
                              columna(QStringLiteral("saldo"), QStringLiteral("Saldo"), QStringLiteral("numero"), QStringLiteral("der"))};
        // The rounded totals go in the totals line, and the net (entries minus exits, rounded
        // again) goes in the next argument.
        return Respuesta::ok(documento(QStringLiteral("Kardex de inventario"), sinPeriodo, cols, filas,
                                       {{QStringLiteral("entrada"), entradas}, {QStringLiteral("salida"), salidas}},
                                       {{QStringLiteral("neto"), stock::redondear(entradas - salidas)}}));
    }
    // This is reached for any tipo other than the three handled above.
    err::solicitudInvalida(QStringLiteral("Tipo de reporte de inventario no válido: %1").arg(tipo));
}
}
