/*
 * Moves product stock per branch and per kind (sealed packages or loose pieces), keeps each
 * product's totals over all branches, and logs moves in the kardex. aplicar handles one movement:
 * it locks the product row, creates the branch row if needed, and adds the quantity, holding it at
 * zero or above only when the movement carries a shortage callback. It then rounds, rewrites the
 * product's totals and writes the history line. sacarPaquetes does the same for many package exits
 * of one document in a few statements, locking products in id order. partir, sacar and devolver
 * split a quantity into packages and pieces and open packages when pieces run short, and apertura
 * computes opening entries without writing.
 */
#include "modulos/stock.h"
#include "core/base_datos.h"
#include "core/http.h"
#include "core/listas.h"
#include "core/servicios.h"
#include "modulos/sesion.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QRegularExpression>
#include <cmath>
#include <stdexcept>

namespace stock {

// Rounds to six decimals, the precision quantities are kept at: 2.9999999 becomes 3, and
// -0.0000001 becomes 0 rather than -0.
double redondear(double cantidad)
{
    const double r = std::round(cantidad * 1e6) / 1e6;
    return r == 0 ? 0.0 : r; // no "-0"
}

// Throws DesbordeDinero when the amount in cents passes kMaxPesos pesos in either direction.
// apertura catches it and refuses instead of failing.
Dinero acotado(Dinero monto)
{
    if (monto.centavos() > Dinero::kMaxPesos * 100 || monto.centavos() < -Dinero::kMaxPesos * 100)
        throw DesbordeDinero();
    return monto;
}

// The value of a quantity at a unit cost in cents, with Dinero's rounding and bounded by acotado:
// for example, 1000 cents times 2.5 gives 2500.
qint64 valor(qint64 costoUnitarioCentavos, double cantidad)
{
    return acotado(Dinero::centavos(costoUnitarioCentavos).porCantidad(cantidad)).centavos();
}

// Formats a quantity the way messages show it: at most six decimals, no trailing zeros, a decimal
// comma and dots between thousands. For -1234567.5 the text goes -1234567.500000, then -1234567.5,
// then -1234567,5. Dots then go in every three digits leftward from the comma, stopping before the
// sign, giving -1.234.567,5.
QString textoCantidad(double cantidad)
{
    QString t = QString::number(cantidad, 'f', 6).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    qsizetype punto = t.indexOf(QLatin1Char('.'));
    // When there is no decimal part, the thousands are counted back from the end of the text.
    if (punto >= 0)
        t[punto] = QLatin1Char(',');
    else
        punto = t.size();
    const qsizetype inicio = t.startsWith(QLatin1Char('-')) ? 1 : 0;
    for (qsizetype i = punto - 3; i > inicio; i -= 3)
        t.insert(i, QLatin1Char('.'));
    return t;
}

namespace {
// The stock in packages: full packages plus loose pieces divided by the pieces per package. For
// example, 2 packages and 6 pieces at 12 per package give 2.5. A count of zero or less divides by
// 1.
double total(double empaquetado, double menudeo, qint64 unidades)
{
    return redondear(empaquetado + menudeo / double(unidades > 0 ? unidades : 1));
}

// A branch row just changed keeps its quantities rounded to six decimals (a sum of fractions may
// come out as 2.9999999); `empaquetado` and `menudeo` become what it holds.
void redondearFila(BaseDatos &db, qint64 idProducto, qint64 idSede, double &empaquetado, double &menudeo)
{
    const double e = redondear(empaquetado), m = redondear(menudeo);
    if (e == empaquetado && m == menudeo)
        return;
    db.ejecutar(QStringLiteral("UPDATE stock_sedes SET stock_empaquetado = :e, stock_menudeo = :m WHERE id_producto = :p AND id_sede = :s"),
                {{":e", e}, {":m", m}, {":p", idProducto}, {":s", idSede}});
    empaquetado = e;
    menudeo = m;
}
}

// Picks the active principal branch, or, if none is principal, the active branch with the lowest
// id. A business with no active branch gets an unprocessable error.
qint64 sedePrincipal(BaseDatos &db, qint64 idNegocio)
{
    const QVariant s = db.valor(QStringLiteral("SELECT id_sede FROM sedes WHERE id_negocio = :n AND activo = 1 "
                                               "ORDER BY es_principal DESC, id_sede LIMIT 1"),
                                {{":n", idNegocio}});
    if (!s.isValid())
        err::noProcesable(QStringLiteral("El negocio no tiene sedes activas"));
    return s.toLongLong();
}

// A branch of another business reads as not found, the same as one that does not exist. An
// inactive branch is refused by name. Returns the branch's name.
QString exigirSede(BaseDatos &db, qint64 idNegocio, qint64 idSede)
{
    const auto s = db.fila(QStringLiteral("SELECT nombre, activo FROM sedes WHERE id_sede = :s AND id_negocio = :n"),
                           {{":s", idSede}, {":n", idNegocio}});
    if (!s)
        err::noEncontrado(QStringLiteral("Sede no encontrada"));
    const QString nombre = s->value(QStringLiteral("nombre")).toString();
    if (s->value(QStringLiteral("activo")).toInteger() == 0)
        err::noProcesable(QStringLiteral("La sede %1 está inactiva").arg(nombre));
    return nombre;
}

bool permiteNegativo(BaseDatos &db, qint64 idNegocio)
{
    return configNegocio(db, idNegocio).value(QStringLiteral("inventario_permitir_negativo")).toBool();
}

// Reads from the product's side, so a product without a row in this branch reads 0 packages and 0
// pieces (null columns become 0). An unknown product returns a Saldo with only its branch set.
Saldo enSede(BaseDatos &db, qint64 idProducto, qint64 idSede)
{
    Saldo s;
    s.idSede = idSede;
    const auto f = db.fila(QStringLiteral(
        "SELECT s.stock_empaquetado, s.stock_menudeo, p.unidades_por_empaque, p.stock_actual FROM productos p "
        "LEFT JOIN stock_sedes s ON s.id_producto = p.id_producto AND s.id_sede = :s WHERE p.id_producto = :p"),
        {{":p", idProducto}, {":s", idSede}});
    if (!f)
        return s;
    s.empaquetado = f->value(QStringLiteral("stock_empaquetado")).toDouble();
    s.menudeo = f->value(QStringLiteral("stock_menudeo")).toDouble();
    s.total = total(s.empaquetado, s.menudeo, f->value(QStringLiteral("unidades_por_empaque")).toInteger());
    // totalProducto is the stored sum over all branches, as recalcularTotales last wrote it.
    s.totalProducto = f->value(QStringLiteral("stock_actual")).toDouble();
    return s;
}

// Rewrites the product's three stock columns as rounded sums over all its branch rows; with no
// branch rows the sums are 0. MAX only carries the single product's package size into the
// aggregate row.
void recalcularTotales(BaseDatos &db, qint64 idProducto)
{
    const auto f = db.fila(QStringLiteral(
        "SELECT COALESCE(SUM(s.stock_empaquetado), 0) AS e, COALESCE(SUM(s.stock_menudeo), 0) AS m, "
        "MAX(p.unidades_por_empaque) AS u FROM productos p LEFT JOIN stock_sedes s ON s.id_producto = p.id_producto "
        "WHERE p.id_producto = :p"),
        {{":p", idProducto}});
    if (!f)
        return;
    const double e = redondear(f->value(QStringLiteral("e")).toVariant().toDouble());
    const double m = redondear(f->value(QStringLiteral("m")).toVariant().toDouble());
    db.ejecutar(QStringLiteral("UPDATE productos SET stock_empaquetado = :e, stock_menudeo = :m, stock_actual = :t "
                               "WHERE id_producto = :p"),
                {{":e", e}, {":m", m}, {":t", total(e, m, f->value(QStringLiteral("u")).toInteger())}, {":p", idProducto}});
}

Saldo aplicar(Contexto &c, const Movimiento &m)
{
    if (m.tipoStock != kEmpaquetado && m.tipoStock != kMenudeo)
        err::solicitudInvalida(QStringLiteral("El tipo de stock debe ser empaquetado o menudeo"));
    const QString ahora = c.ahoraIso();
    // Touching the product row first makes concurrent movements of the same product (another
    // server process on PostgreSQL) wait for this transaction, so the totals below never lose one.
    const auto p = c.db.fila(QStringLiteral("UPDATE productos SET actualizado_en = :t WHERE id_producto = :p "
                                            "RETURNING id_negocio, unidades_por_empaque, costo_unitario"),
                             {{":t", ahora}, {":p", m.idProducto}});
    if (!p)
        err::noEncontrado(QStringLiteral("Producto no encontrado"));
    const qint64 negocio = p->value(QStringLiteral("id_negocio")).toInteger();
    c.exigirPropio(negocio);
    // A package size of zero or less counts as 1 for totals and values.
    const qint64 unidades = std::max<qint64>(1, p->value(QStringLiteral("unidades_por_empaque")).toInteger());
    // A movement with no branch uses the business's principal branch. Either way, the branch must
    // be active and belong to the product's business.
    const qint64 sede = m.idSede > 0 ? m.idSede : sedePrincipal(c.db, negocio);
    exigirSede(c.db, negocio, sede);

    // The branch row is created at zero on the first movement there; if it already exists, the
    // insert does nothing. Since the row now always exists, the update below misses it only when
    // its condition fails.
    c.db.ejecutar(QStringLiteral("INSERT INTO stock_sedes (id_producto, id_sede, id_negocio, stock_empaquetado, stock_menudeo, "
                                 "actualizado_en) VALUES (:p, :s, :n, 0, 0, :t) ON CONFLICT (id_producto, id_sede) DO NOTHING"),
                  {{":p", m.idProducto}, {":s", sede}, {":n", negocio}, {":t", ahora}});
    // The column name comes from the two fixed values checked above, never from the request.
    const QString col = m.tipoStock == kMenudeo ? QStringLiteral("stock_menudeo") : QStringLiteral("stock_empaquetado");
    // Only an exit that carries a shortage callback is held at zero or above. Any other movement,
    // entries included, goes through even into negative stock.
    const bool condicionado = m.cantidad < 0 && m.sinExistencias;
    ParametrosLista valores{{QStringLiteral(":d"), m.cantidad}, {QStringLiteral(":t"), ahora},
                            {QStringLiteral(":p"), m.idProducto}, {QStringLiteral(":s"), sede}};
    if (condicionado)
        valores.append({QStringLiteral(":d2"), m.cantidad});
    // The condition allows a result down to -0.000000001, so floating-point noise does not refuse
    // an exact exit such as 3 minus 3.
    const auto fila = c.db.fila(QStringLiteral("UPDATE stock_sedes SET %1 = %1 + :d, actualizado_en = :t "
                                               "WHERE id_producto = :p AND id_sede = :s%2 RETURNING stock_empaquetado, stock_menudeo")
                                    .arg(col, condicionado ? QStringLiteral(" AND %1 + :d2 >= -0.000000001").arg(col) : QString()),
                                valores);
    if (!fila) {
        const double hay = c.db.valor(QStringLiteral("SELECT %1 FROM stock_sedes WHERE id_producto = :p AND id_sede = :s").arg(col),
                                      {{":p", m.idProducto}, {":s", sede}}).toDouble();
        // The callback gets what the branch holds, rounded, and may throw its own error first.
        // Otherwise the generic error goes out with the amount formatted, e.g. hay 1.234,5
        // disponibles.
        m.sinExistencias(redondear(hay));
        err::noProcesable(QStringLiteral("Stock insuficiente: hay %1 disponibles").arg(textoCantidad(hay)));
    }
    Saldo s;
    s.idSede = sede;
    s.empaquetado = fila->value(QStringLiteral("stock_empaquetado")).toDouble();
    s.menudeo = fila->value(QStringLiteral("stock_menudeo")).toDouble();
    // Rounds the branch row before the product's totals are summed from it.
    redondearFila(c.db, m.idProducto, sede, s.empaquetado, s.menudeo);
    s.total = total(s.empaquetado, s.menudeo, unidades);
    recalcularTotales(c.db, m.idProducto);
    s.totalProducto = c.db.valor(QStringLiteral("SELECT stock_actual FROM productos WHERE id_producto = :p"),
                                 {{":p", m.idProducto}}).toDouble();
    // A movement may not take a stock past the ceiling (one that moves it back toward it may).
    const double enSedeDespues = m.tipoStock == kMenudeo ? s.menudeo : s.empaquetado;
    // The stock grows when it moves away from zero. With 5 pieces held, an exit of 3 leaves 2 and
    // does not grow it; with -5, an entry of 3 leaves -2 and also does not. An entry taking 8 to
    // 11 does.
    const bool crece = std::abs(enSedeDespues) > std::abs(enSedeDespues - m.cantidad);
    if (crece && (std::abs(enSedeDespues) > kMaxExistencias || std::abs(s.totalProducto) > kMaxExistencias))
        err::noProcesable(QStringLiteral("La existencia del producto superaría el máximo permitido"));

    if (m.registrarKardex) {
        qint64 costo = m.costoCentavos;
        // A negative cost means no value was given. The product's unit cost, which is per package,
        // is then applied to the quantity in packages: 6 pieces at 12 per package and 1000 cents
        // are worth 500 cents.
        if (costo < 0) {
            const double enUnidades = m.tipoStock == kMenudeo ? m.cantidad / double(unidades) : m.cantidad;
            costo = valor(p->value(QStringLiteral("costo_unitario")).toInteger(), std::abs(enUnidades));
        }
        // s.costo is set only when a history line is written. The line records the product's total
        // after the movement as its balance.
        s.costo = costo;
        const Llamante &yo = c.yo();
        c.db.ejecutar(QStringLiteral(
            "INSERT INTO kardex (id_negocio, id_producto, id_sede, tipo, referencia, documento, id_documento, tipo_stock, "
            "cantidad, costo, neutro, saldo, id_usuario, usuario, fecha) VALUES (:n, :p, :s, :tipo, :ref, :doc, :iddoc, :ts, "
            ":c, :costo, 0, :saldo, :u, :un, :f)"),
            {{":n", negocio}, {":p", m.idProducto}, {":s", sede}, {":tipo", m.tipo.isEmpty() ? QStringLiteral("MOVIMIENTO") : m.tipo},
             {":ref", m.referencia}, {":doc", m.documento}, {":iddoc", m.idDocumento > 0 ? QVariant(m.idDocumento) : QVariant()},
             {":ts", m.tipoStock}, {":c", redondear(m.cantidad)}, {":costo", costo}, {":saldo", s.totalProducto},
             {":u", yo.idUsuario > 0 ? QVariant(yo.idUsuario) : QVariant()}, {":un", yo.username}, {":f", ahora}});
    }
    return s;
}

// Takes package exits of several products out of one branch (the branch of the first movement) and
// answers each exit's value in input order. An empty list does nothing. The stock checks are
// aplicar's, done in batches.
QList<qint64> sacarPaquetes(Contexto &c, const QList<Movimiento> &salidas)
{
    QList<qint64> costos;
    if (salidas.isEmpty())
        return costos;
    const QString ahora = c.ahoraIso();
    const qint64 sede = salidas.first().idSede;
    QList<qint64> ids;
    for (const Movimiento &m : salidas)
        ids.append(m.idProducto);

    // The products locked in the order of their ids, whatever the order of the lines: two
    // documents that take the same products never wait for each other crosswise. The lock is the
    // one an update takes (NO KEY UPDATE on PostgreSQL): it leaves alone the key locks that other
    // documents' lines hold on the same products until they commit, or two sales that wrote their
    // lines first would each wait for the other.
    // The branch comes with them, as exigirSede reads it (of each product's business).
    struct Producto {
        // The product's business, its package size (at least 1) and its unit cost in cents. Also
        // the branch's activo and nombre as read within that business, which are null when the
        // branch is not that business's.
        qint64 negocio = 0;
        qint64 unidades = 1;
        qint64 costoUnitario = 0;
        QJsonValue sedeActiva, sedeNombre;
        bool conFila = false;   // it has its row in the branch already
    };
    QHash<qint64, Producto> productos;
    const bool pg = c.db.motor() == BaseDatos::Motor::PostgreSQL;
    // Every exit in one statement; an exit that would leave less than nothing where the business
    // forbids it changes nothing and comes back without its row. What the other branches hold
    // comes with it: their rows cannot change meanwhile, as every movement locks its product first.
    const auto salidasDe = [&](const QList<Movimiento> &estas, ParametrosLista &pSalidas) {
        // The exits' parameters are rebuilt on each call, so the same builder serves the full list
        // and, on PostgreSQL, the later subset of products with new rows.
        pSalidas = {{QStringLiteral(":t"), ahora}, {QStringLiteral(":s"), sede}};
        QStringList valores;
        for (int k = 0; k < estas.size(); ++k) {
            const Movimiento &m = estas.at(k);
            // The casts give the VALUES columns their types; the statement reads them back as
            // column1, column2 and column3.
            valores << QStringLiteral("(CAST(:p%1 AS BIGINT), CAST(:d%1 AS DOUBLE PRECISION), CAST(:c%1 AS INTEGER))").arg(k);
            pSalidas.append({QStringLiteral(":p%1").arg(k), m.idProducto});
            pSalidas.append({QStringLiteral(":d%1").arg(k), m.cantidad});
            // column3 is 1 when the exit must not go below zero, that is, when it is negative and
            // carries a shortage callback.
            pSalidas.append({QStringLiteral(":c%1").arg(k), m.cantidad < 0 && m.sinExistencias ? 1 : 0});
        }
        return QStringLiteral("UPDATE stock_sedes SET stock_empaquetado = stock_empaquetado + v.column2, actualizado_en = :t "
                              "FROM (VALUES %1) AS v WHERE stock_sedes.id_producto = v.column1 AND stock_sedes.id_sede = :s "
                              "AND (v.column3 = 0 OR stock_sedes.stock_empaquetado + v.column2 >= -0.000000001) "
                              "RETURNING stock_sedes.id_producto, stock_sedes.stock_empaquetado, stock_sedes.stock_menudeo, "
                              "(SELECT COALESCE(SUM(o.stock_empaquetado), 0) FROM stock_sedes o WHERE o.id_producto = stock_sedes.id_producto "
                              "AND o.id_sede <> stock_sedes.id_sede) AS otras_e, "
                              "(SELECT COALESCE(SUM(o.stock_menudeo), 0) FROM stock_sedes o WHERE o.id_producto = stock_sedes.id_producto "
                              "AND o.id_sede <> stock_sedes.id_sede) AS otras_m")
            .arg(valores.join(QStringLiteral(", ")));
    };
    ParametrosLista pSalidas;
    const QString sqlSalidas = salidasDe(salidas, pSalidas);
    // On SQLite an update is what takes the write lock; on PostgreSQL the lock alone is enough (the
    // product's row is written once, with its totals), so it is a locking read there. On PostgreSQL
    // the lock and the exits go in one round trip, in that order: the exits do not depend on what
    // the lock reads, and a document the checks below refuse is undone whole. A product without its
    // row in the branch (its first movement there) has no exit in it: its row is made after the
    // checks, and its exit then (no other writer makes the row while its product is locked).
    QJsonArray filasSalidas;
    {
        // The branch is bound three times, once for each subquery's own placeholder.
        ParametrosLista p{{QStringLiteral(":s"), sede}, {QStringLiteral(":s2"), sede}, {QStringLiteral(":s3"), sede}};
        // :t is used only by the SQLite form, which updates the product rows in order to lock
        // them.
        if (!pg)
            p.append({QStringLiteral(":t"), ahora});
        const QString lista = listas::enLista(ids, p);
        const QString columnas = QStringLiteral(
            "id_producto, id_negocio, unidades_por_empaque, costo_unitario, "
            "(SELECT activo FROM sedes WHERE id_sede = :s AND id_negocio = productos.id_negocio) AS sede_activa, "
            "(SELECT nombre FROM sedes WHERE id_sede = :s2 AND id_negocio = productos.id_negocio) AS sede_nombre, "
            "(SELECT COUNT(*) FROM stock_sedes WHERE id_producto = productos.id_producto AND id_sede = :s3) AS en_sede");
        QJsonArray filas;
        // Both statements go together: the first result holds the locked products, the second the
        // exits that found their branch row.
        if (pg) {
            const QList<QJsonArray> leidas = c.db.filasJuntas(
                {{QStringLiteral("SELECT %2 FROM productos WHERE id_producto IN (%1) ORDER BY id_producto FOR NO KEY UPDATE").arg(lista, columnas), p},
                 {sqlSalidas, pSalidas}});
            filas = leidas.at(0);
            filasSalidas = leidas.at(1);
        } else {
            filas = c.db.filas(QStringLiteral("UPDATE productos SET actualizado_en = :t WHERE id_producto IN (SELECT id_producto FROM productos "
                                              "WHERE id_producto IN (%1) ORDER BY id_producto) RETURNING %2")
                                   .arg(lista, columnas),
                               p);
        }
        // A product missing from the result stays out of the map and is reported as not found just
        // below.
        for (const QJsonValue &v : filas) {
            const QJsonObject f = v.toObject();
            productos.insert(f.value(QStringLiteral("id_producto")).toInteger(),
                             {f.value(QStringLiteral("id_negocio")).toInteger(),
                              std::max<qint64>(1, f.value(QStringLiteral("unidades_por_empaque")).toInteger()),
                              f.value(QStringLiteral("costo_unitario")).toInteger(), f.value(QStringLiteral("sede_activa")),
                              f.value(QStringLiteral("sede_nombre")), f.value(QStringLiteral("en_sede")).toVariant().toLongLong() > 0});
        }
    }
    for (const qint64 id : std::as_const(ids)) {
        if (!productos.contains(id))
            err::noEncontrado(QStringLiteral("Producto no encontrado"));
        c.exigirPropio(productos.value(id).negocio);
    }
    // The branch is checked once, through the first product's subqueries. A null activo means the
    // branch does not exist in that business, and that business is the one new branch rows are
    // created under.
    const Producto &primero = productos[ids.first()];
    const qint64 negocio = primero.negocio;
    if (primero.sedeActiva.isNull() || primero.sedeActiva.isUndefined())
        err::noEncontrado(QStringLiteral("Sede no encontrada"));
    if (primero.sedeActiva.toInteger() == 0)
        err::noProcesable(QStringLiteral("La sede %1 está inactiva").arg(primero.sedeNombre.toString()));

    {
        // The branch rows missing, then every exit (on PostgreSQL, the exits of those products only:
        // the others went with the lock). A row another document made while this one waited for
        // the product's lock is not in what the lock read, but its exit went already.
        QSet<qint64> movidas;
        for (const QJsonValue &v : std::as_const(filasSalidas))
            movidas.insert(v.toObject().value(QStringLiteral("id_producto")).toInteger());
        // These are the products that had no row when locked and did not come back from the exits.
        QList<qint64> sinFila;
        for (const qint64 id : std::as_const(ids))
            if (!productos.value(id).conFila && !movidas.contains(id))
                sinFila.append(id);
        if (!sinFila.isEmpty()) {
            ParametrosLista p{{QStringLiteral(":s"), sede}, {QStringLiteral(":n"), negocio}, {QStringLiteral(":t"), ahora}};
            QStringList filas;
            for (int k = 0; k < sinFila.size(); ++k) {
                filas << QStringLiteral("(:p%1, :s, :n, 0, 0, :t)").arg(k);
                p.append({QStringLiteral(":p%1").arg(k), sinFila.at(k)});
            }
            c.db.ejecutar(QStringLiteral("INSERT INTO stock_sedes (id_producto, id_sede, id_negocio, stock_empaquetado, stock_menudeo, "
                                         "actualizado_en) VALUES %1 ON CONFLICT (id_producto, id_sede) DO NOTHING").arg(filas.join(QStringLiteral(", "))),
                          p);
        }
        // On SQLite nothing has moved yet, so every exit runs now. On PostgreSQL, only the
        // products whose rows were just made run here.
        if (!pg) {
            filasSalidas = c.db.filas(sqlSalidas, pSalidas);
        } else if (!sinFila.isEmpty()) {
            QList<Movimiento> nuevas;
            for (const Movimiento &m : salidas)
                if (sinFila.contains(m.idProducto))
                    nuevas.append(m);
            ParametrosLista pNuevas;
            const QString sqlNuevas = salidasDe(nuevas, pNuevas);
            for (const QJsonValue &v : c.db.filas(sqlNuevas, pNuevas))
                filasSalidas.append(v);
        }
    }
    struct Fila {
        double empaquetado = 0, menudeo = 0, otrasEmpaquetado = 0, otrasMenudeo = 0;
    };
    QHash<qint64, Fila> cambiadas;
    for (const QJsonValue &v : std::as_const(filasSalidas)) {
        const QJsonObject f = v.toObject();
        cambiadas.insert(f.value(QStringLiteral("id_producto")).toInteger(),
                         {f.value(QStringLiteral("stock_empaquetado")).toDouble(), f.value(QStringLiteral("stock_menudeo")).toDouble(),
                          f.value(QStringLiteral("otras_e")).toVariant().toDouble(),
                          f.value(QStringLiteral("otras_m")).toVariant().toDouble()});
    }
    // An exit without a returned row is handled here. Without a callback, its update had no
    // condition and a row was ensured for it, so the case is thrown as a logic_error. With a
    // callback, it is a shortage, reported as aplicar does.
    for (const Movimiento &m : salidas) {
        if (cambiadas.contains(m.idProducto))
            continue;
        if (!m.sinExistencias)
            throw std::logic_error("stock: la fila de la sede no estaba");
        const double hay = c.db.valor(QStringLiteral("SELECT stock_empaquetado FROM stock_sedes WHERE id_producto = :p AND id_sede = :s"),
                                      {{":p", m.idProducto}, {":s", sede}}).toDouble();
        m.sinExistencias(redondear(hay));
        err::noProcesable(QStringLiteral("Stock insuficiente: hay %1 disponibles").arg(textoCantidad(hay)));
    }

    // The products' totals over every branch, as recalcularTotales leaves them, and the ceiling.
    ParametrosLista totales{{QStringLiteral(":tt"), ahora}};
    QStringList valoresTotales;
    QHash<qint64, double> saldoProducto;
    // For each exit: round the branch row, then add the other branches' sums returned with the
    // exit to get the product's totals. It also checks the ceiling as aplicar does and queues the
    // totals in one VALUES list. For example, 5 packages and 6 pieces in all at 12 per package
    // give a total of 5.5.
    for (int k = 0; k < salidas.size(); ++k) {
        const Movimiento &m = salidas.at(k);
        Fila &f = cambiadas[m.idProducto];
        redondearFila(c.db, m.idProducto, sede, f.empaquetado, f.menudeo);
        const double sumaE = redondear(f.otrasEmpaquetado + f.empaquetado);
        const double sumaM = redondear(f.otrasMenudeo + f.menudeo);
        const double t = total(sumaE, sumaM, productos.value(m.idProducto).unidades);
        saldoProducto.insert(m.idProducto, t);
        const bool crece = std::abs(f.empaquetado) > std::abs(f.empaquetado - m.cantidad);
        if (crece && (std::abs(f.empaquetado) > kMaxExistencias || std::abs(t) > kMaxExistencias))
            err::noProcesable(QStringLiteral("La existencia del producto superaría el máximo permitido"));
        valoresTotales << QStringLiteral("(CAST(:tp%1 AS BIGINT), CAST(:te%1 AS DOUBLE PRECISION), CAST(:tm%1 AS DOUBLE PRECISION), "
                                         "CAST(:ta%1 AS DOUBLE PRECISION))").arg(k);
        totales.append({QStringLiteral(":tp%1").arg(k), m.idProducto});
        totales.append({QStringLiteral(":te%1").arg(k), sumaE});
        totales.append({QStringLiteral(":tm%1").arg(k), sumaM});
        totales.append({QStringLiteral(":ta%1").arg(k), t});
    }
    const QString sqlTotales = QStringLiteral("UPDATE productos SET stock_empaquetado = v.column2, stock_menudeo = v.column3, stock_actual = v.column4, actualizado_en = :tt "
                                              "FROM (VALUES %1) AS v WHERE productos.id_producto = v.column1")
                                   .arg(valoresTotales.join(QStringLiteral(", ")));

    // The history entries, in the exits' order.
    const Llamante &yo = c.yo();
    ParametrosLista p{{QStringLiteral(":n"), negocio}, {QStringLiteral(":s"), sede}, {QStringLiteral(":ts"), kEmpaquetado},
                      {QStringLiteral(":u"), yo.idUsuario > 0 ? QVariant(yo.idUsuario) : QVariant()}, {QStringLiteral(":un"), yo.username},
                      {QStringLiteral(":f"), ahora}};
    QStringList filas;
    for (int k = 0; k < salidas.size(); ++k) {
        const Movimiento &m = salidas.at(k);
        // The value is the product's unit cost times the packages taken; a costoCentavos given in
        // the movement is not used here.
        const qint64 costo = valor(productos.value(m.idProducto).costoUnitario, std::abs(m.cantidad));
        costos.append(costo);
        filas << QStringLiteral("(:n, :p%1, :s, :tipo%1, :ref%1, :doc%1, :iddoc%1, :ts, :c%1, :costo%1, 0, :saldo%1, :u, :un, :f)").arg(k);
        // Each row's placeholders carry its index. Business, branch, kind, user and date are bound
        // once and shared by every row.
        const QString n = QString::number(k);
        p.append({QStringLiteral(":p") + n, m.idProducto});
        p.append({QStringLiteral(":tipo") + n, m.tipo.isEmpty() ? QStringLiteral("MOVIMIENTO") : m.tipo});
        p.append({QStringLiteral(":ref") + n, m.referencia});
        p.append({QStringLiteral(":doc") + n, m.documento});
        p.append({QStringLiteral(":iddoc") + n, m.idDocumento > 0 ? QVariant(m.idDocumento) : QVariant()});
        p.append({QStringLiteral(":c") + n, redondear(m.cantidad)});
        p.append({QStringLiteral(":costo") + n, costo});
        p.append({QStringLiteral(":saldo") + n, saldoProducto.value(m.idProducto)});
    }
    const QString sqlKardex = QStringLiteral("INSERT INTO kardex (id_negocio, id_producto, id_sede, tipo, referencia, documento, id_documento, "
                                             "tipo_stock, cantidad, costo, neutro, saldo, id_usuario, usuario, fecha) VALUES %1")
                                  .arg(filas.join(QStringLiteral(", ")));
    // On PostgreSQL the totals and the history are one statement, and it travels with the next one
    // (a sale's COMMIT): the products stay locked until the document commits, and every document
    // selling them waits that long.
    if (c.db.motor() == BaseDatos::Motor::PostgreSQL) {
        // PostgreSQL runs a data-modifying statement in WITH even though the INSERT never reads
        // it, so both writes happen. The two parameter lists can be joined because their names
        // differ.
        c.db.ejecutarDespues(QStringLiteral("WITH t AS (%1) %2").arg(sqlTotales, sqlKardex), totales + p);
    } else {
        c.db.ejecutar(sqlTotales, totales);
        c.db.ejecutar(sqlKardex, p);
    }
    return costos;
}

// Fractions are counted as whole pieces only when a package holds more than one piece.
bool porPiezas(bool porFracciones, qint64 unidadesPorEmpaque)
{
    return porFracciones && unidadesPorEmpaque > 1;
}

qint64 aPiezas(double paquetes, qint64 unidadesPorEmpaque)
{
    return std::llround(paquetes * double(std::max<qint64>(1, unidadesPorEmpaque)));
}

// Whole packages and the pieces left over, by integer division: 30 pieces at 12 per package are 2
// packages and 6 pieces.
Partes partirPiezas(qint64 piezas, qint64 unidadesPorEmpaque)
{
    const qint64 u = std::max<qint64>(1, unidadesPorEmpaque);
    return {double(piezas / u), double(piezas % u)};
}

// Without fractions, the quantity is all packages, rounded. With fractions but only one piece per
// package, the whole part goes to packages with a small tolerance and the rest to pieces:
// 2.9999999 gives 3 packages and no pieces, while 2.5 gives 2 packages and 0.5 pieces.
Partes partir(double cantidad, bool porFracciones, qint64 unidadesPorEmpaque)
{
    if (porPiezas(porFracciones, unidadesPorEmpaque))
        return partirPiezas(aPiezas(cantidad, unidadesPorEmpaque), unidadesPorEmpaque);
    Partes p;
    p.paquetes = porFracciones ? std::floor(cantidad + 0.000001) : redondear(cantidad);
    p.piezas = porFracciones ? redondear(std::max(0.0, redondear(cantidad - p.paquetes)) * double(std::max<qint64>(1, unidadesPorEmpaque)))
                             : 0;
    return p;
}

namespace {
// A movement split in packages and pieces: the part of its given value (when it has one) that the
// packages carry; the pieces carry the rest.
qint64 costoDePaquetes(const Movimiento &base, const Partes &p, qint64 unidades)
{
    // -1 passes on the absence of a given value, so aplicar prices the part itself. Otherwise the
    // packages get their share of the whole: 1500 cents for 1 package and 6 pieces at 12 per
    // package (1.5 packages) gives the package about 1000.
    if (base.costoCentavos < 0)
        return -1;
    const double enUnidades = p.paquetes + p.piezas / double(std::max<qint64>(1, unidades));
    return enUnidades > 0 ? Dinero::centavos(base.costoCentavos).porTasa(p.paquetes / enUnidades).centavos() : 0;
}
// The pieces get the remainder, so the two parts add up to exactly the given value: 1500 minus
// 1000 leaves 500.
qint64 costoDePiezas(const Movimiento &base, qint64 dePaquetes)
{
    return base.costoCentavos < 0 ? -1 : base.costoCentavos - (dePaquetes > 0 ? dePaquetes : 0);
}
}

// Puts back a split quantity as entries, packages first and then pieces. Entries never lack stock,
// so the shortage callback is dropped. Pieces below 0.000001 are ignored as noise.
void devolver(Contexto &c, const Movimiento &base, const Partes &partes, qint64 unidadesPorEmpaque)
{
    Movimiento m = base;
    m.sinExistencias = nullptr;
    const qint64 dePaquetes = partes.paquetes > 0 ? costoDePaquetes(base, partes, unidadesPorEmpaque) : 0;
    if (partes.paquetes > 0) {
        m.cantidad = partes.paquetes;
        m.costoCentavos = dePaquetes;
        aplicar(c, m);
    }
    if (partes.piezas > 0.000001) {
        m.tipoStock = kMenudeo;
        m.cantidad = partes.piezas;
        m.costoCentavos = costoDePiezas(base, dePaquetes);
        aplicar(c, m);
    }
}

// Takes out a split quantity and answers the sum of the values aplicar returns for the package
// exit and the piece exit; the package opening is not counted. Packages go first. Then, if loose
// pieces are short, whole packages are opened into pieces before the pieces leave. When falta is
// given, each exit gets its shortage callback from it, with a label and the amount.
qint64 sacar(Contexto &c, const Movimiento &base, const Partes &partes, qint64 unidadesPorEmpaque, const Falta &falta)
{
    const qint64 unidades = std::max<qint64>(1, unidadesPorEmpaque);
    qint64 costo = 0;
    const qint64 dePaquetes = partes.paquetes > 0 ? costoDePaquetes(base, partes, unidades) : 0;
    if (partes.paquetes > 0) {
        Movimiento m = base;
        m.cantidad = -partes.paquetes;
        m.costoCentavos = dePaquetes;
        m.sinExistencias = falta ? falta(QStringLiteral("empaquetadas"), partes.paquetes) : nullptr;
        costo += aplicar(c, m).costo;
    }
    if (!(partes.piezas > 0))
        return costo;
    const Saldo actual = enSede(c.db, base.idProducto, base.idSede);
    // This catches a shortfall larger than rounding noise. With 3 pieces held, 8 wanted and 12 per
    // package, 5 are missing and ceil(5/12) opens 1 package. Negative pieces count as none, so all
    // 8 would be missing.
    if (actual.menudeo + 0.0000005 < partes.piezas) {
        const double faltan = partes.piezas - std::max(0.0, actual.menudeo);
        const double paquetes = std::ceil(faltan / double(unidades) - 0.0000005);
        Movimiento abre = base;
        // The opening takes the packages out at their own unit cost and brings their pieces in at
        // no value, both as APERTURA. The pieces' own exit then goes as usual.
        abre.tipo = QStringLiteral("APERTURA");
        abre.cantidad = -paquetes;
        abre.costoCentavos = -1;
        abre.sinExistencias = falta ? falta(QStringLiteral("empaquetadas para abrir"), paquetes) : nullptr;
        aplicar(c, abre);
        Movimiento suelta = base;
        suelta.tipo = QStringLiteral("APERTURA");
        suelta.tipoStock = kMenudeo;
        suelta.cantidad = paquetes * double(unidades);
        suelta.costoCentavos = 0;
        suelta.sinExistencias = nullptr;
        aplicar(c, suelta);
    }
    Movimiento m = base;
    m.tipoStock = kMenudeo;
    m.cantidad = -partes.piezas;
    m.costoCentavos = costoDePiezas(base, dePaquetes);
    m.sinExistencias = falta ? falta(QStringLiteral("en fracciones"), partes.piezas) : nullptr;
    return costo + aplicar(c, m).costo;
}

// Builds the entries that would open a product's stock, packages first and then pieces, without
// writing anything. Nothing comes back when a quantity would pass the ceiling or a value would
// overflow. With 2 packages, 6 pieces, 12 per package and 1000 cents, the entries are 2 packages
// worth 2000 (total 2), then 6 pieces worth 500 (total 2.5).
std::optional<Apertura> apertura(double empaquetado, double menudeo, qint64 unidadesPorEmpaque, qint64 costoUnitario)
{
    const qint64 unidades = std::max<qint64>(1, unidadesPorEmpaque);
    Apertura a;
    // Each entry as aplicar makes it: the branch's quantity rounded, the product's total, the
    // ceiling (an entry from nothing always grows the stock) and the entry's value.
    const auto entrada = [&](const QString &tipoStock, double cantidad) {
        double &enSede = tipoStock == kMenudeo ? a.menudeo : a.empaquetado;
        enSede = redondear(enSede + cantidad);
        a.total = total(a.empaquetado, a.menudeo, unidades);
        if (std::abs(enSede) > kMaxExistencias || std::abs(a.total) > kMaxExistencias)
            return false;
        const double enUnidades = tipoStock == kMenudeo ? cantidad / double(unidades) : cantidad;
        a.entradas.append({tipoStock, redondear(cantidad), valor(costoUnitario, std::abs(enUnidades)), a.total});
        return true;
    };
    try {
        // A quantity of zero or less makes no entry.
        if (empaquetado > 0 && !entrada(kEmpaquetado, empaquetado))
            return std::nullopt;
        if (menudeo > 0 && !entrada(kMenudeo, menudeo))
            return std::nullopt;
    } catch (const DesbordeDinero &) {
        return std::nullopt;
    }
    return a;
}
}
