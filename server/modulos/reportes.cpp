// The reports of "/api/reportes": each answer is one report document (modulos/reportes.h) that the
// client shows, prints and exports as it comes. Every figure is summed here in cents.
#include "modulos/reportes.h"

#include "core/base_datos.h"
#include "core/http.h"
#include "core/listas.h"
#include "core/modulos.h"
#include "modulos/asientos_caja.h"
#include "modulos/compras.h"
#include "modulos/contabilidad.h"
#include "modulos/productos.h"
#include "modulos/ventas.h"

#include <QHash>
#include <QSet>

#include <map>

namespace reportes {
QJsonObject columna(const QString &clave, const QString &etiqueta, const QString &tipo, const QString &alinear)
{
    return {{QStringLiteral("clave"), clave}, {QStringLiteral("etiqueta"), etiqueta}, {QStringLiteral("tipo"), tipo},
            {QStringLiteral("alinear"), alinear}};
}

Dinero dinero(const QJsonValue &centavos)
{
    return Dinero::centavos(centavos.toVariant().toLongLong());
}

QJsonValue pesos(const QJsonValue &centavos)
{
    return centavos.isNull() || centavos.isUndefined() ? QJsonValue() : dinero(centavos).aJson();
}

std::optional<QDate> fechaDe(const Contexto &c, const QString &clave)
{
    const QString t = c.req.q(clave).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid() || t.size() != 10)
        err::solicitudInvalida(QStringLiteral("La fecha no es válida: %1").arg(t));
    return d;
}

Periodo Periodo::leer(const Contexto &c)
{
    Periodo p{fechaDe(c, QStringLiteral("desde")), fechaDe(c, QStringLiteral("hasta"))};
    if (p.desde && p.hasta && *p.desde > *p.hasta)
        err::solicitudInvalida(QStringLiteral("La fecha de inicio no puede ser posterior a la de fin"));
    return p;
}

void Periodo::condiciones(const QString &columna, QStringList &cond, ParametrosLista &p) const
{
    // Date-times are local ISO text: the day's start and the next day's start bound it.
    if (desde) {
        cond << QStringLiteral("%1 >= :desde").arg(columna);
        p.append({QStringLiteral(":desde"), desde->toString(Qt::ISODate)});
    }
    if (hasta) {
        cond << QStringLiteral("%1 < :hasta").arg(columna);
        p.append({QStringLiteral(":hasta"), hasta->addDays(1).toString(Qt::ISODate)});
    }
}

QJsonObject Periodo::json() const
{
    if (!desde && !hasta)
        return {};
    return {{QStringLiteral("desde"), desde ? QJsonValue(desde->toString(Qt::ISODate)) : QJsonValue()},
            {QStringLiteral("hasta"), hasta ? QJsonValue(hasta->toString(Qt::ISODate)) : QJsonValue()}};
}

QJsonObject documento(const QString &titulo, const Periodo &per, const QJsonArray &columnas, const QJsonArray &filas,
                      const QJsonObject &totales, const QJsonObject &meta, const QString &subtitulo)
{
    QJsonObject d{{QStringLiteral("titulo"), titulo}, {QStringLiteral("columnas"), columnas}, {QStringLiteral("filas"), filas},
                  {QStringLiteral("totales"), totales}, {QStringLiteral("meta"), meta}};
    if (const QJsonObject p = per.json(); !p.isEmpty())
        d.insert(QStringLiteral("periodo"), p);
    if (!subtitulo.isEmpty())
        d.insert(QStringLiteral("subtitulo"), subtitulo);
    return d;
}

QString v(const QJsonObject &f, const char *clave) { return f.value(QLatin1String(clave)).toString(); }
QJsonValue j(const QJsonObject &f, const char *clave) { return f.value(QLatin1String(clave)); }

std::optional<qint64> idDe(const Contexto &c, const QString &clave)
{
    const QString t = c.req.q(clave).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 id = t.toLongLong(&ok);
    if (!ok || id <= 0)
        err::solicitudInvalida(QStringLiteral("El valor de %1 no es válido").arg(clave));
    return id;
}

Filtro filtroDocumentos(const Contexto &c, const Periodo &per, const QString &alias, bool porSede)
{
    Filtro f{{alias + QStringLiteral(".id_negocio = :n")}, {{QStringLiteral(":n"), c.negocio()}}};
    per.condiciones(alias + QStringLiteral(".fecha"), f.cond, f.p);
    if (const std::optional<qint64> sede = porSede ? listas::leerSede(c) : std::nullopt) {
        f.cond << alias + QStringLiteral(".id_sede = :sede");
        f.p.append({QStringLiteral(":sede"), *sede});
    }
    return f;
}

QString agrupacion(const Contexto &c, const QStringList &permitidas)
{
    const QString a = c.req.q(QStringLiteral("agrupar")).trimmed();
    if (a.isEmpty())
        return permitidas.first();
    if (!permitidas.contains(a))
        err::solicitudInvalida(QStringLiteral("Agrupación no válida: %1").arg(a));
    return a;
}

const Grupo &grupoPorDia()
{
    static const Grupo g{QStringLiteral("substr(p.fecha, 1, 10) AS k, substr(p.fecha, 1, 10) AS etiqueta"), QStringLiteral("substr(p.fecha, 1, 10)"),
                         QStringLiteral("dia"), QStringLiteral("Día"), QStringLiteral("fecha")};
    return g;
}

Respuesta reportePorGrupo(Contexto &c, const Periodo &per, const Filtro &f, const Agregado &a, const Grupo &g, bool porPeriodo)
{
    const QString orden = porPeriodo ? QStringLiteral("k") : QStringLiteral("tot DESC, etiqueta");
    const QJsonArray datos = c.db.filas(QStringLiteral("SELECT %1, %2 AS n, SUM(%3) AS sub, SUM(%4) AS imp, SUM(%5) AS tot "
                                                       "%6 WHERE %7 GROUP BY %8 ORDER BY %9")
                                            .arg(g.select, a.conteo, a.subtotal, a.impuesto, a.total, a.desde, f.where(), g.groupBy, orden),
                                        f.p);
    QJsonArray filas;
    qint64 n = 0;
    Dinero sub, imp, tot;
    for (const QJsonValue &x : datos) {
        const QJsonObject d = x.toObject();
        QJsonObject fila{{QStringLiteral("grupo"), j(d, "etiqueta")},   {a.claveConteo, j(d, "n")},
                         {QStringLiteral("subtotal"), pesos(j(d, "sub"))}, {a.claveImpuesto, pesos(j(d, "imp"))},
                         {QStringLiteral("total"), pesos(j(d, "tot"))}};
        if (!j(d, "k").isNull())
            fila.insert(g.claveFila, j(d, "k"));
        filas.append(fila);
        n += j(d, "n").toVariant().toLongLong();
        sub += dinero(j(d, "sub"));
        imp += dinero(j(d, "imp"));
        tot += dinero(j(d, "tot"));
    }
    const QJsonArray cols{columna(QStringLiteral("grupo"), g.etiqueta, g.tipo),
                          columna(a.claveConteo, a.etiquetaConteo, QStringLiteral("numero"), QStringLiteral("der")),
                          columna(QStringLiteral("subtotal"), QStringLiteral("Subtotal"), QStringLiteral("moneda"), QStringLiteral("der")),
                          columna(a.claveImpuesto, a.etiquetaImpuesto, QStringLiteral("moneda"), QStringLiteral("der")),
                          columna(QStringLiteral("total"), a.etiquetaTotal, QStringLiteral("moneda"), QStringLiteral("der"))};
    const QJsonObject totales{{a.claveConteo, n}, {QStringLiteral("subtotal"), sub.aJson()},
                              {a.claveImpuesto, imp.aJson()}, {QStringLiteral("total"), tot.aJson()}};
    return Respuesta::ok(documento(a.titulo, per, cols, filas, filas.isEmpty() ? QJsonObject() : totales));
}
}

namespace {
using namespace reportes;

const QString kSeccion = QStringLiteral("REPORTES");

// ---------------------------------------------------------------------------------------------
// Cash register: one row per shift.

Respuesta caja(Contexto &c)
{
    const Periodo per = Periodo::leer(c);
    QStringList cond{QStringLiteral("s.id_negocio = :n")};
    ParametrosLista p{{QStringLiteral(":n"), c.negocio()}};
    per.condiciones(QStringLiteral("s.fecha_apertura"), cond, p);
    if (const std::optional<qint64> u = idDe(c, QStringLiteral("id_usuario"))) {
        cond << QStringLiteral("s.id_usuario = :u");
        p.append({QStringLiteral(":u"), *u});
    }
    if (const std::optional<qint64> sede = listas::leerSede(c)) {
        cond << QStringLiteral("s.id_sede = :sede");
        p.append({QStringLiteral(":sede"), *sede});
    }
    const QJsonArray sesiones = c.db.filas(
        QStringLiteral("SELECT s.id_caja_sesion, s.numero, s.fecha_apertura, s.estado, u.nombre_completo AS cajero, s.base_inicial, "
                       "s.saldo_esperado, s.saldo_contado, s.diferencia, "
                       "COALESCE((SELECT SUM(m.monto) FROM caja_movimientos m WHERE m.id_caja_sesion = s.id_caja_sesion "
                       "AND m.metodo_pago = 'Efectivo' AND m.tipo = 'entrada'), 0) AS entradas, "
                       "COALESCE((SELECT SUM(m.monto) FROM caja_movimientos m WHERE m.id_caja_sesion = s.id_caja_sesion "
                       "AND m.metodo_pago = 'Efectivo' AND m.tipo = 'salida'), 0) AS salidas "
                       "FROM caja_sesiones s JOIN usuarios u ON u.id_usuario = s.id_usuario WHERE %1 "
                       "ORDER BY s.fecha_apertura, s.id_caja_sesion")
            .arg(cond.join(QStringLiteral(" AND "))),
        p);
    QJsonArray filas;
    Dinero base, entradas, salidas, esperado, contado, diferencia;
    for (const QJsonValue &x : sesiones) {
        const QJsonObject s = x.toObject();
        const Dinero b = dinero(j(s, "base_inicial")), e = dinero(j(s, "entradas")), sa = dinero(j(s, "salidas"));
        const bool abierta = v(s, "estado") == QStringLiteral("abierta");
        // An open shift expects what its drawer should hold now.
        const Dinero esp = abierta || j(s, "saldo_esperado").isNull() ? b + e - sa : dinero(j(s, "saldo_esperado"));
        base += b;
        entradas += e;
        salidas += sa;
        esperado += esp;
        if (!j(s, "saldo_contado").isNull())
            contado += dinero(j(s, "saldo_contado"));
        if (!j(s, "diferencia").isNull())
            diferencia += dinero(j(s, "diferencia"));
        filas.append(QJsonObject{{QStringLiteral("id_caja_sesion"), j(s, "id_caja_sesion")},
                                 {QStringLiteral("fecha"), j(s, "fecha_apertura")},
                                 {QStringLiteral("caja"), QStringLiteral("#%1").arg(j(s, "numero").toInteger())},
                                 {QStringLiteral("cajero"), j(s, "cajero")},
                                 {QStringLiteral("estado"), abierta ? QStringLiteral("Abierta") : QStringLiteral("Cerrada")},
                                 {QStringLiteral("base"), b.aJson()},
                                 {QStringLiteral("entradas"), e.aJson()},
                                 {QStringLiteral("salidas"), sa.aJson()},
                                 {QStringLiteral("esperado"), esp.aJson()},
                                 {QStringLiteral("contado"), pesos(j(s, "saldo_contado"))},
                                 {QStringLiteral("diferencia"), pesos(j(s, "diferencia"))}});
    }
    const QJsonArray cols{columna(QStringLiteral("fecha"), QStringLiteral("Fecha"), QStringLiteral("fecha")),
                          columna(QStringLiteral("caja"), QStringLiteral("Caja")),
                          columna(QStringLiteral("cajero"), QStringLiteral("Cajero")),
                          columna(QStringLiteral("estado"), QStringLiteral("Estado")),
                          columna(QStringLiteral("base"), QStringLiteral("Base"), QStringLiteral("moneda"), QStringLiteral("der")),
                          columna(QStringLiteral("entradas"), QStringLiteral("Entradas"), QStringLiteral("moneda"), QStringLiteral("der")),
                          columna(QStringLiteral("salidas"), QStringLiteral("Salidas"), QStringLiteral("moneda"), QStringLiteral("der")),
                          columna(QStringLiteral("esperado"), QStringLiteral("Esperado"), QStringLiteral("moneda"), QStringLiteral("der")),
                          columna(QStringLiteral("contado"), QStringLiteral("Contado"), QStringLiteral("moneda"), QStringLiteral("der")),
                          columna(QStringLiteral("diferencia"), QStringLiteral("Diferencia"), QStringLiteral("moneda"), QStringLiteral("der"))};
    const QJsonObject totales{{QStringLiteral("base"), base.aJson()},         {QStringLiteral("entradas"), entradas.aJson()},
                              {QStringLiteral("salidas"), salidas.aJson()},   {QStringLiteral("esperado"), esperado.aJson()},
                              {QStringLiteral("contado"), contado.aJson()},   {QStringLiteral("diferencia"), diferencia.aJson()}};
    return Respuesta::ok(documento(QStringLiteral("Movimientos de caja"), per, cols, filas, sesiones.isEmpty() ? QJsonObject() : totales));
}


// ---------------------------------------------------------------------------------------------
// Purchases: each counts in full on its own date and each return takes its amounts off on the
// return's date (compras::movimientos), so a return lowers the period it happens in. A purchase
// returned in full within the rows it counts in does not count there.

// The business's purchase movements (alias "m") in the period and branch of the query.
Filtro filtroCompras(const Contexto &c, const Periodo &per, bool porSede = true)
{
    return filtroDocumentos(c, per, QStringLiteral("m"), porSede);
}

// What the movements in `f` add up to, one row per purchase (per purchase and day when
// `porDia`) as the derived table "p": id_compra, fecha (its first movement), base, iva, total and
// devuelto; then the purchase "c" and its branch "s" joined to it.
QString comprasDelFiltro(const Filtro &f, bool porDia)
{
    return QStringLiteral("FROM (SELECT m.id_compra, MIN(m.fecha) AS fecha, SUM(m.base) AS base, SUM(m.iva) AS iva, SUM(m.total) AS total, "
                          "SUM(m.devuelto) AS devuelto FROM %1 WHERE %2 GROUP BY m.id_compra%3 HAVING %4) p "
                          "JOIN compras c ON c.id_compra = p.id_compra LEFT JOIN sedes s ON s.id_sede = c.id_sede")
        .arg(compras::movimientos(), f.where(), porDia ? QStringLiteral(", substr(m.fecha, 1, 10)") : QString(),
             compras::noDevueltaEnElGrupo());
}

const QStringList kAgruparCompras = {QStringLiteral("periodo"), QStringLiteral("proveedor"), QStringLiteral("sede"), QStringLiteral("general")};

Respuesta comprasPorGrupo(Contexto &c, const Periodo &per, const Filtro &f, const QString &agrupar)
{
    static const QHash<QString, Grupo> grupos = {
        {QStringLiteral("periodo"), grupoPorDia()},
        {QStringLiteral("proveedor"), {QStringLiteral("c.id_proveedor AS k, MAX(c.nombre_proveedor) AS etiqueta"),
                                       QStringLiteral("c.id_proveedor"), QStringLiteral("id_proveedor"), QStringLiteral("Proveedor")}},
        {QStringLiteral("sede"), {QStringLiteral("c.id_sede AS k, COALESCE(MAX(s.nombre), 'Sin sede') AS etiqueta"), QStringLiteral("c.id_sede"),
                                  QStringLiteral("id_sede"), QStringLiteral("Sede")}},
    };
    const bool porDia = agrupar == QStringLiteral("periodo");
    const Agregado compras{QStringLiteral("Compras"), comprasDelFiltro(f, porDia), QStringLiteral("p.base"), QStringLiteral("p.iva"),
                           QStringLiteral("p.total"), QStringLiteral("compras"), QStringLiteral("Compras"), QStringLiteral("iva"),
                           QStringLiteral("IVA")};
    return reportePorGrupo(c, per, Filtro{{QStringLiteral("1 = 1")}, f.p}, compras, grupos[agrupar], porDia);
}

// One row per purchase (the general listing and every drill-down): what its movements in `f`
// add up to, dated by the first of them, with what its returns among them took off; `subtitulo`
// names a key of the first row to use as the subtitle.
QJsonObject comprasUnaPorFila(Contexto &c, const QString &titulo, const Periodo &per, const Filtro &f, const QString &subtitulo = {})
{
    const QJsonArray datos = c.db.filas(
        QStringLiteral("SELECT p.fecha, c.codigo_comercial, c.numero_factura, c.nombre_proveedor, c.metodo_pago, c.estado_pago, "
                       "p.base AS sub, p.iva, p.total AS tot, p.devuelto AS dev, COALESCE(s.nombre, '') AS sede %1 ORDER BY p.fecha, c.id_compra")
            .arg(comprasDelFiltro(f, false)),
        f.p);
    QJsonArray filas;
    Dinero sub, iva, tot, dev;
    for (const QJsonValue &x : datos) {
        const QJsonObject d = x.toObject();
        filas.append(QJsonObject{
            {QStringLiteral("fecha"), j(d, "fecha")},
            {QStringLiteral("codigo"), j(d, "codigo_comercial")},
            {QStringLiteral("factura"), j(d, "numero_factura")},
            {QStringLiteral("proveedor"), j(d, "nombre_proveedor")},
            {QStringLiteral("metodo"), v(d, "metodo_pago") == QStringLiteral("credito") ? QStringLiteral("Crédito") : QStringLiteral("Contado")},
            {QStringLiteral("estado"), v(d, "estado_pago") == QStringLiteral("pagado") ? QStringLiteral("Pagada") : QStringLiteral("Pendiente")},
            {QStringLiteral("subtotal"), pesos(j(d, "sub"))},
            {QStringLiteral("iva"), pesos(j(d, "iva"))},
            {QStringLiteral("devuelto"), pesos(j(d, "dev"))},
            {QStringLiteral("total"), pesos(j(d, "tot"))},
            {QStringLiteral("sede"), j(d, "sede")}});
        sub += dinero(j(d, "sub"));
        iva += dinero(j(d, "iva"));
        dev += dinero(j(d, "dev"));
        tot += dinero(j(d, "tot"));
    }
    const QJsonArray cols{columna(QStringLiteral("fecha"), QStringLiteral("Fecha"), QStringLiteral("fecha")),
                          columna(QStringLiteral("codigo"), QStringLiteral("Compra")),
                          columna(QStringLiteral("factura"), QStringLiteral("Factura")),
                          columna(QStringLiteral("proveedor"), QStringLiteral("Proveedor")),
                          columna(QStringLiteral("metodo"), QStringLiteral("Pago")),
                          columna(QStringLiteral("estado"), QStringLiteral("Estado")),
                          columna(QStringLiteral("subtotal"), QStringLiteral("Subtotal"), QStringLiteral("moneda"), QStringLiteral("der")),
                          columna(QStringLiteral("iva"), QStringLiteral("IVA"), QStringLiteral("moneda"), QStringLiteral("der")),
                          columna(QStringLiteral("devuelto"), QStringLiteral("Devuelto"), QStringLiteral("moneda"), QStringLiteral("der")),
                          columna(QStringLiteral("total"), QStringLiteral("Total"), QStringLiteral("moneda"), QStringLiteral("der"))};
    const QJsonObject totales{{QStringLiteral("codigo"), QStringLiteral("%1 compras").arg(filas.size())},
                              {QStringLiteral("subtotal"), sub.aJson()},
                              {QStringLiteral("iva"), iva.aJson()},
                              {QStringLiteral("devuelto"), dev.aJson()},
                              {QStringLiteral("total"), tot.aJson()}};
    return documento(titulo, per, cols, filas, filas.isEmpty() ? QJsonObject() : totales, {},
                     subtitulo.isEmpty() || filas.isEmpty() ? QString() : filas.first().toObject().value(subtitulo).toString());
}

Respuesta reporteCompras(Contexto &c)
{
    const Periodo per = Periodo::leer(c);
    const QString agrupar = agrupacion(c, kAgruparCompras);
    const Filtro f = filtroCompras(c, per);
    if (agrupar == QStringLiteral("general"))
        return Respuesta::ok(comprasUnaPorFila(c, QStringLiteral("Compras"), per, f));
    return comprasPorGrupo(c, per, f, agrupar);
}

// The purchases behind one row of the purchases report.
Respuesta comprasDetalle(Contexto &c)
{
    const Periodo per = Periodo::leer(c);
    Filtro f = filtroCompras(c, per);
    const QString titulo = QStringLiteral("Detalle de compras");
    for (const auto &[clave, subtitulo] : {std::pair{QStringLiteral("id_proveedor"), QStringLiteral("proveedor")},
                                           std::pair{QStringLiteral("id_sede"), QStringLiteral("sede")}}) {
        const std::optional<qint64> id = idDe(c, clave);
        if (!id)
            continue;
        f.cond << QStringLiteral("m.%1 = :k").arg(clave);
        f.p.append({QStringLiteral(":k"), *id});
        return Respuesta::ok(comprasUnaPorFila(c, titulo, per, f, subtitulo));
    }
    if (const std::optional<QDate> dia = fechaDe(c, QStringLiteral("dia"))) {
        f.cond << QStringLiteral("m.fecha >= :dia") << QStringLiteral("m.fecha < :diasig");
        f.p.append({QStringLiteral(":dia"), dia->toString(Qt::ISODate)});
        f.p.append({QStringLiteral(":diasig"), dia->addDays(1).toString(Qt::ISODate)});
        QJsonObject d = comprasUnaPorFila(c, titulo, per, f);
        d.insert(QStringLiteral("subtitulo"), dia->toString(QStringLiteral("dd/MM/yyyy")));
        return Respuesta::ok(d);
    }
    err::solicitudInvalida(QStringLiteral("Indica qué fila del reporte quieres ver"));
}

// ---------------------------------------------------------------------------------------------
// Inventory

// Active products with their stock in the branch of the query (every branch when none).
QJsonArray existencias(Contexto &c, const QString &condicionExtra, const QString &orden)
{
    ParametrosLista p{{QStringLiteral(":n"), c.negocio()}};
    QString stock = QStringLiteral("p.stock_actual");
    QString join;
    if (const std::optional<qint64> sede = listas::leerSede(c)) {
        stock = QStringLiteral("COALESCE(ss.stock_empaquetado + ss.stock_menudeo / p.unidades_por_empaque, 0)");
        join = QStringLiteral("LEFT JOIN stock_sedes ss ON ss.id_producto = p.id_producto AND ss.id_sede = :sede ");
        p.append({QStringLiteral(":sede"), *sede});
    }
    return c.db.filas(QStringLiteral("SELECT * FROM (SELECT p.codigo_comercial, p.nombre, p.nombre_orden, p.unidad_medida, "
                                     "p.costo_unitario, %1 AS stock FROM productos p %2WHERE p.id_negocio = :n AND p.activo = 1) x "
                                     "WHERE 1 = 1 %3 ORDER BY %4")
                          .arg(stock, join, condicionExtra, orden),
                      p);
}

// Products at or below this stock are offered for restocking (as in the products list).
constexpr int kUmbralBajoStock = 5;

Respuesta inventario(Contexto &c)
{
    const QString tipo = c.req.q(QStringLiteral("tipo")).trimmed();
    const Periodo sinPeriodo;
    if (tipo == QStringLiteral("valorizacion") || tipo.isEmpty()) {
        QJsonArray filas;
        double unidades = 0;
        Dinero valor;
        for (const QJsonValue &x : existencias(c, {}, QStringLiteral("nombre_orden, codigo_comercial"))) {
            const QJsonObject d = x.toObject();
            const double stock = j(d, "stock").toDouble();
            const Dinero v = productos::valorDeStock(stock, j(d, "costo_unitario").toVariant().toLongLong());
            filas.append(QJsonObject{{QStringLiteral("codigo"), j(d, "codigo_comercial")}, {QStringLiteral("producto"), j(d, "nombre")},
                                     {QStringLiteral("stock"), stock},                     {QStringLiteral("costo"), pesos(j(d, "costo_unitario"))},
                                     {QStringLiteral("valor"), v.aJson()}});
            unidades += stock > 0 ? stock : 0;
            valor += v;
        }
        const QJsonArray cols{columna(QStringLiteral("codigo"), QStringLiteral("Código")),
                              columna(QStringLiteral("producto"), QStringLiteral("Producto")),
                              columna(QStringLiteral("stock"), QStringLiteral("Stock"), QStringLiteral("numero"), QStringLiteral("der")),
                              columna(QStringLiteral("costo"), QStringLiteral("Costo unitario"), QStringLiteral("moneda"), QStringLiteral("der")),
                              columna(QStringLiteral("valor"), QStringLiteral("Valor"), QStringLiteral("moneda"), QStringLiteral("der"))};
        return Respuesta::ok(documento(QStringLiteral("Valorización de inventario"), sinPeriodo, cols, filas,
                                       filas.isEmpty() ? QJsonObject()
                                                       : QJsonObject{{QStringLiteral("stock"), unidades}, {QStringLiteral("valor"), valor.aJson()}},
                                       {}, QStringLiteral("Solo cuenta el stock positivo")));
    }
    if (tipo == QStringLiteral("bajo_stock")) {
        QJsonArray filas;
        for (const QJsonValue &x : existencias(c, QStringLiteral("AND stock <= %1").arg(kUmbralBajoStock),
                                               QStringLiteral("stock, nombre_orden"))) {
            const QJsonObject d = x.toObject();
            filas.append(QJsonObject{{QStringLiteral("codigo"), j(d, "codigo_comercial")}, {QStringLiteral("producto"), j(d, "nombre")},
                                     {QStringLiteral("unidad"), j(d, "unidad_medida")},    {QStringLiteral("stock"), j(d, "stock")}});
        }
        const QJsonArray cols{columna(QStringLiteral("codigo"), QStringLiteral("Código")),
                              columna(QStringLiteral("producto"), QStringLiteral("Producto")),
                              columna(QStringLiteral("unidad"), QStringLiteral("Unidad")),
                              columna(QStringLiteral("stock"), QStringLiteral("Stock"), QStringLiteral("numero"), QStringLiteral("der"))};
        return Respuesta::ok(documento(QStringLiteral("Productos con bajo stock"), sinPeriodo, cols, filas, {}, {},
                                       QStringLiteral("Productos activos con %1 unidades o menos").arg(kUmbralBajoStock)));
    }
    if (tipo == QStringLiteral("kardex")) {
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
        QHash<qint64, double> piezasEntrada, piezasSalida;
        for (const QJsonValue &x : c.db.filas(QStringLiteral("SELECT k.fecha, p.nombre, k.tipo, k.referencia, k.cantidad, k.saldo, k.tipo_stock, "
                                                             "p.unidades_por_empaque FROM kardex k JOIN productos p ON p.id_producto = k.id_producto "
                                                             "WHERE %1 ORDER BY k.fecha, k.id_movimiento")
                                                  .arg(cond.join(QStringLiteral(" AND "))),
                                              p)) {
            const QJsonObject d = x.toObject();
            const double cantidad = j(d, "cantidad").toDouble();
            const qint64 unidades = std::max<qint64>(1, j(d, "unidades_por_empaque").toInteger());
            const bool piezas = j(d, "tipo_stock").toString() == stock::kMenudeo;
            const double q = piezas ? stock::redondear(cantidad / double(unidades)) : cantidad;
            if (piezas)
                (cantidad >= 0 ? piezasEntrada : piezasSalida)[unidades] += std::abs(cantidad);
            else
                (cantidad >= 0 ? entradas : salidas) += std::abs(cantidad);
            filas.append(QJsonObject{{QStringLiteral("fecha"), j(d, "fecha")},
                                     {QStringLiteral("producto"), j(d, "nombre")},
                                     {QStringLiteral("tipo"), j(d, "tipo")},
                                     {QStringLiteral("referencia"), j(d, "referencia")},
                                     {QStringLiteral("entrada"), q > 0 ? q : 0.0},
                                     {QStringLiteral("salida"), q < 0 ? -q : 0.0},
                                     {QStringLiteral("saldo"), j(d, "saldo")}});
        }
        for (auto it = piezasEntrada.cbegin(); it != piezasEntrada.cend(); ++it)
            entradas += it.value() / double(it.key());
        for (auto it = piezasSalida.cbegin(); it != piezasSalida.cend(); ++it)
            salidas += it.value() / double(it.key());
        entradas = stock::redondear(entradas);
        salidas = stock::redondear(salidas);
        const QJsonArray cols{columna(QStringLiteral("fecha"), QStringLiteral("Fecha"), QStringLiteral("fecha")),
                              columna(QStringLiteral("producto"), QStringLiteral("Producto")),
                              columna(QStringLiteral("tipo"), QStringLiteral("Movimiento")),
                              columna(QStringLiteral("referencia"), QStringLiteral("Referencia")),
                              columna(QStringLiteral("entrada"), QStringLiteral("Entrada"), QStringLiteral("numero"), QStringLiteral("der")),
                              columna(QStringLiteral("salida"), QStringLiteral("Salida"), QStringLiteral("numero"), QStringLiteral("der")),
                              columna(QStringLiteral("saldo"), QStringLiteral("Saldo"), QStringLiteral("numero"), QStringLiteral("der"))};
        return Respuesta::ok(documento(QStringLiteral("Kardex de inventario"), sinPeriodo, cols, filas,
                                       {{QStringLiteral("entrada"), entradas}, {QStringLiteral("salida"), salidas}},
                                       {{QStringLiteral("neto"), stock::redondear(entradas - salidas)}}));
    }
    err::solicitudInvalida(QStringLiteral("Tipo de reporte de inventario no válido: %1").arg(tipo));
}

// ---------------------------------------------------------------------------------------------
// Receivables, taxes and withholdings

// What customers owe the business ("cxc") or what it owes its suppliers ("cxp"): one row per
// open account, the soonest due first. A purchase return lowers its payable: what it took off
// shows as returned (an open payable got all of each return, since one that took less settled it);
// a credit note lowers its sale's receivable by what it credited to it, shown as "Notas crédito".
Respuesta cartera(Contexto &c)
{
    const QString tipo = c.req.q(QStringLiteral("tipo")).trimmed();
    if (tipo != QStringLiteral("cxc") && tipo != QStringLiteral("cxp"))
        err::solicitudInvalida(QStringLiteral("Tipo de cartera no válido: %1").arg(tipo));
    const bool porPagar = tipo == QStringLiteral("cxp");
    const QString sql = porPagar
        ? QStringLiteral("SELECT COALESCE(p.nombre_empresa, x.nombre_proveedor) AS tercero, x.numero_factura AS documento, x.fecha, "
                         "x.fecha_vencimiento, x.monto, x.saldo_pendiente, "
                         "COALESCE((SELECT SUM(a.monto) FROM abonos_cxp a WHERE a.id_cxp = x.id_cxp), 0) AS abonado, "
                         "COALESCE((SELECT SUM(d.total) FROM devoluciones_compra d WHERE x.origen = 'compra' AND d.id_compra = x.id_origen), 0) "
                         "AS devuelto FROM cuentas_por_pagar x LEFT JOIN proveedores p ON p.id_proveedor = x.id_proveedor "
                         "WHERE x.id_negocio = :n AND x.estado = 'pendiente' AND x.saldo_pendiente > 0 "
                         "ORDER BY CASE WHEN x.fecha_vencimiento IS NULL THEN 1 ELSE 0 END, x.fecha_vencimiento, x.id_cxp")
        : QStringLiteral("SELECT cl.nombre AS tercero, v.codigo_comercial AS documento, x.fecha, x.fecha_vencimiento, x.monto, "
                         "x.saldo_pendiente, COALESCE((SELECT SUM(a.monto) FROM abonos_cxc a WHERE a.id_cxc = x.id_cxc), 0) AS abonado, "
                         "COALESCE((SELECT SUM(nc.abono_cxc) FROM notas_credito nc WHERE nc.id_venta = x.id_venta), 0) AS devuelto "
                         "FROM cuentas_por_cobrar x JOIN clientes cl ON cl.id_cliente = x.id_cliente JOIN ventas v ON v.id_venta = x.id_venta "
                         "WHERE x.id_negocio = :n AND x.estado = 'pendiente' AND x.saldo_pendiente > 0 "
                         "ORDER BY x.fecha_vencimiento, x.id_cxc");
    const QString claveTercero = porPagar ? QStringLiteral("proveedor") : QStringLiteral("cliente");
    const QString claveDocumento = porPagar ? QStringLiteral("factura") : QStringLiteral("venta");
    QJsonArray filas;
    Dinero monto, abonado, devuelto, saldo;
    for (const QJsonValue &x : c.db.filas(sql, {{QStringLiteral(":n"), c.negocio()}})) {
        const QJsonObject d = x.toObject();
        QJsonObject fila{{claveTercero, j(d, "tercero")},
                         {claveDocumento, j(d, "documento")},
                         {QStringLiteral("fecha"), j(d, "fecha")},
                         {QStringLiteral("vencimiento"), j(d, "fecha_vencimiento")},
                         {QStringLiteral("monto"), pesos(j(d, "monto"))},
                         {QStringLiteral("abonado"), pesos(j(d, "abonado"))},
                         {QStringLiteral("saldo"), pesos(j(d, "saldo_pendiente"))}};
        fila.insert(QStringLiteral("devuelto"), pesos(j(d, "devuelto")));
        filas.append(fila);
        monto += dinero(j(d, "monto"));
        abonado += dinero(j(d, "abonado"));
        devuelto += dinero(j(d, "devuelto"));
        saldo += dinero(j(d, "saldo_pendiente"));
    }
    QJsonArray cols{columna(claveTercero, porPagar ? QStringLiteral("Proveedor") : QStringLiteral("Cliente")),
                    columna(claveDocumento, porPagar ? QStringLiteral("Factura") : QStringLiteral("Venta")),
                    columna(QStringLiteral("fecha"), QStringLiteral("Fecha"), QStringLiteral("fecha")),
                    columna(QStringLiteral("vencimiento"), QStringLiteral("Vence"), QStringLiteral("fecha")),
                    columna(QStringLiteral("monto"), QStringLiteral("Monto"), QStringLiteral("moneda"), QStringLiteral("der")),
                    columna(QStringLiteral("abonado"), QStringLiteral("Abonado"), QStringLiteral("moneda"), QStringLiteral("der")),
                    columna(QStringLiteral("saldo"), QStringLiteral("Saldo"), QStringLiteral("moneda"), QStringLiteral("der"))};
    const QJsonObject totales{{QStringLiteral("monto"), monto.aJson()}, {QStringLiteral("abonado"), abonado.aJson()},
                              {QStringLiteral("devuelto"), devuelto.aJson()}, {QStringLiteral("saldo"), saldo.aJson()}};
    cols.insert(cols.size() - 1, columna(QStringLiteral("devuelto"), porPagar ? QStringLiteral("Devuelto") : QStringLiteral("Notas crédito"),
                                         QStringLiteral("moneda"), QStringLiteral("der")));
    // What was owed, less what was paid and returned (or credited), must be what is still owed.
    return Respuesta::ok(documento(porPagar ? QStringLiteral("Cuentas por pagar") : QStringLiteral("Cuentas por cobrar"), Periodo(), cols, filas,
                                   totales, {{QStringLiteral("diferencia"), (monto - abonado - devuelto - saldo).aJson()}}));
}


QString nombreTipoRetencion(const QString &tipo)
{
    if (tipo == QStringLiteral("iva"))
        return QStringLiteral("ReteIVA");
    if (tipo == QStringLiteral("ica"))
        return QStringLiteral("ReteICA");
    return QStringLiteral("Retención en la fuente");
}

// SQL over "r", a row of retenciones_documento the reports list: the code its document goes by
// (VEN-…, a credit note's own code, COM-…, DVC-…, DS-…, "Anulación DS-…" for a support document's
// annulment); null when the document is gone.
QString codigoDocumentoRetencion()
{
    const auto de = [](const char *tabla, const char *id) {
        return QStringLiteral("(SELECT codigo_comercial FROM %1 WHERE %2 = r.id_documento)").arg(QLatin1String(tabla), QLatin1String(id));
    };
    return QStringLiteral("CASE r.tipo_documento WHEN 'venta' THEN %1 WHEN 'nota_credito' THEN %2 "
                          "WHEN 'compra' THEN %3 WHEN 'devolucion_compra' THEN %4 WHEN 'documento_soporte' THEN %5 "
                          "WHEN 'anulacion_soporte' THEN 'Anulación ' || %5 END")
        .arg(de("ventas", "id_venta"), de("notas_credito", "id_nota_credito"), de("compras", "id_compra"),
             de("devoluciones_compra", "id_devolucion"), de("documentos_soporte", "id_documento_soporte"));
}

// Withholdings of the period: those customers made to the business ("cliente") or those the
// business made to its suppliers ("proveedor"); one per row, by kind or by third party.
// A customer withholds on what it is invoiced: its sales, less what their credit notes take back.
// A quotation's or a service order's rows are what it would withhold, for the document's own
// certificate; an order once invoiced withholds through its sale.
Respuesta retencionesDe(Contexto &c, const QString &tercero)
{
    const bool aProveedores = tercero == QStringLiteral("proveedor");
    const Periodo per = Periodo::leer(c);
    const QString porTercero = aProveedores ? QStringLiteral("proveedor") : QStringLiteral("tercero");
    const QString agrupar = agrupacion(c, aProveedores ? QStringList{QStringLiteral("general"), porTercero}
                                                       : QStringList{QStringLiteral("general"), QStringLiteral("tipo"), porTercero});
    QStringList cond{QStringLiteral("r.id_negocio = :n"), QStringLiteral("r.tercero = :t")};
    if (!aProveedores)
        cond << QStringLiteral("r.tipo_documento IN ('venta', 'nota_credito')");
    ParametrosLista p{{QStringLiteral(":n"), c.negocio()}, {QStringLiteral(":t"), tercero}};
    per.condiciones(QStringLiteral("r.fecha"), cond, p);
    const QString where = cond.join(QStringLiteral(" AND "));
    const QString titulo = aProveedores ? QStringLiteral("Retenciones practicadas") : QStringLiteral("Retenciones");
    const QString etiquetaTercero = aProveedores ? QStringLiteral("Proveedor") : QStringLiteral("Tercero");
    QJsonArray filas;
    Dinero base, valor;
    if (agrupar == QStringLiteral("general")) {
        for (const QJsonValue &x : c.db.filas(QStringLiteral("SELECT r.fecha, r.tipo_documento, r.id_documento, r.nombre_tercero, "
                                                             "r.identificacion_tercero, r.tipo, r.concepto, r.base_retencion, "
                                                             "r.tarifa_milesimas, r.valor_retenido, %1 AS codigo FROM retenciones_documento r "
                                                             "WHERE %2 ORDER BY r.fecha, r.id_retencion")
                                                  .arg(codigoDocumentoRetencion(), where),
                                              p)) {
            const QJsonObject d = x.toObject();
            const QString codigo = v(d, "codigo");
            filas.append(QJsonObject{{QStringLiteral("fecha"), j(d, "fecha")},
                                     {QStringLiteral("documento"), !codigo.isEmpty() ? codigo
                                                                                     : QStringLiteral("%1 #%2").arg(v(d, "tipo_documento")).arg(j(d, "id_documento").toInteger())},
                                     {QStringLiteral("tercero"), j(d, "nombre_tercero")},
                                     {QStringLiteral("identificacion"), j(d, "identificacion_tercero")},
                                     {QStringLiteral("tipo"), nombreTipoRetencion(v(d, "tipo"))},
                                     {QStringLiteral("concepto"), j(d, "concepto")},
                                     {QStringLiteral("base"), pesos(j(d, "base_retencion"))},
                                     {QStringLiteral("tarifa"), j(d, "tarifa_milesimas").toDouble() / 1000.0},
                                     {QStringLiteral("valor"), pesos(j(d, "valor_retenido"))}});
            base += dinero(j(d, "base_retencion"));
            valor += dinero(j(d, "valor_retenido"));
        }
        const QJsonArray cols{columna(QStringLiteral("fecha"), QStringLiteral("Fecha"), QStringLiteral("fecha")),
                              columna(QStringLiteral("documento"), QStringLiteral("Documento")),
                              columna(QStringLiteral("tercero"), etiquetaTercero),
                              columna(QStringLiteral("identificacion"), QStringLiteral("Identificación")),
                              columna(QStringLiteral("tipo"), QStringLiteral("Tipo")),
                              columna(QStringLiteral("concepto"), QStringLiteral("Concepto")),
                              columna(QStringLiteral("base"), QStringLiteral("Base"), QStringLiteral("moneda"), QStringLiteral("der")),
                              columna(QStringLiteral("tarifa"), QStringLiteral("Tarifa"), QStringLiteral("porcentaje"), QStringLiteral("der")),
                              columna(QStringLiteral("valor"), QStringLiteral("Retenido"), QStringLiteral("moneda"), QStringLiteral("der"))};
        return Respuesta::ok(documento(titulo, per, cols, filas,
                                       filas.isEmpty() ? QJsonObject()
                                                       : QJsonObject{{QStringLiteral("base"), base.aJson()}, {QStringLiteral("valor"), valor.aJson()}}));
    }
    const bool porTipo = agrupar == QStringLiteral("tipo");
    const QString select = porTipo ? QStringLiteral("r.tipo AS k, r.tipo AS etiqueta, '' AS identificacion")
                                   : QStringLiteral("r.id_tercero AS k, MAX(r.nombre_tercero) AS etiqueta, MAX(r.identificacion_tercero) AS identificacion");
    const QString grupo = porTipo ? QStringLiteral("r.tipo") : QStringLiteral("r.id_tercero, r.nombre_tercero");
    // A group whose rows cancel out (a purchase returned in full within the period, a support
    // document annulled in it) withheld nothing there and is left out.
    for (const QJsonValue &x : c.db.filas(QStringLiteral("SELECT %1, COUNT(*) AS n, SUM(r.base_retencion) AS base, SUM(r.valor_retenido) AS valor "
                                                         "FROM retenciones_documento r WHERE %2 GROUP BY %3 "
                                                         "HAVING SUM(r.base_retencion) <> 0 OR SUM(r.valor_retenido) <> 0 ORDER BY etiqueta")
                                              .arg(select, where, grupo),
                                          p)) {
        const QJsonObject d = x.toObject();
        QJsonObject fila{{QStringLiteral("grupo"), porTipo ? nombreTipoRetencion(v(d, "k")) : v(d, "etiqueta")},
                         {QStringLiteral("retenciones"), j(d, "n")},
                         {QStringLiteral("base"), pesos(j(d, "base"))},
                         {QStringLiteral("valor"), pesos(j(d, "valor"))}};
        if (!porTipo) {
            fila.insert(QStringLiteral("identificacion"), j(d, "identificacion"));
            if (aProveedores && !j(d, "k").isNull())
                fila.insert(QStringLiteral("id_proveedor"), j(d, "k"));
        }
        filas.append(fila);
        base += dinero(j(d, "base"));
        valor += dinero(j(d, "valor"));
    }
    QJsonArray cols{columna(QStringLiteral("grupo"), porTipo ? QStringLiteral("Tipo") : etiquetaTercero)};
    if (!porTipo)
        cols.append(columna(QStringLiteral("identificacion"), QStringLiteral("Identificación")));
    cols.append(columna(QStringLiteral("retenciones"), QStringLiteral("Retenciones"), QStringLiteral("numero"), QStringLiteral("der")));
    cols.append(columna(QStringLiteral("base"), QStringLiteral("Base"), QStringLiteral("moneda"), QStringLiteral("der")));
    cols.append(columna(QStringLiteral("valor"), QStringLiteral("Retenido"), QStringLiteral("moneda"), QStringLiteral("der")));
    return Respuesta::ok(documento(titulo, per, cols, filas,
                                   filas.isEmpty() ? QJsonObject()
                                                   : QJsonObject{{QStringLiteral("base"), base.aJson()}, {QStringLiteral("valor"), valor.aJson()}}));
}

// Support documents of the period, not annulled: one per row, or by supplier or kind of expense.
Respuesta documentosSoporte(Contexto &c)
{
    const Periodo per = Periodo::leer(c);
    const QString agrupar = agrupacion(c, {QStringLiteral("general"), QStringLiteral("proveedor"), QStringLiteral("tipo")});
    Filtro f{{QStringLiteral("d.id_negocio = :n"), QStringLiteral("d.estado <> 'anulado'")}, {{QStringLiteral(":n"), c.negocio()}}};
    per.condiciones(QStringLiteral("d.fecha"), f.cond, f.p);
    const auto tipoGasto = [](const QString &t) { return t.isEmpty() ? t : t.left(1).toUpper() + t.mid(1); };
    QJsonArray filas;
    Dinero total, retencion, saldo;
    QJsonArray cols;
    if (agrupar == QStringLiteral("general")) {
        for (const QJsonValue &x : c.db.filas(QStringLiteral("SELECT d.fecha, d.codigo_comercial, d.nombre_proveedor, d.nit_proveedor, d.tipo_gasto, "
                                                             "d.total, d.retencion, d.saldo_pendiente FROM documentos_soporte d "
                                                             "WHERE %1 ORDER BY d.fecha, d.id_documento_soporte")
                                                  .arg(f.where()),
                                              f.p)) {
            const QJsonObject d = x.toObject();
            filas.append(QJsonObject{{QStringLiteral("fecha"), j(d, "fecha")},
                                     {QStringLiteral("documento"), j(d, "codigo_comercial")},
                                     {QStringLiteral("proveedor"), j(d, "nombre_proveedor")},
                                     {QStringLiteral("identificacion"), j(d, "nit_proveedor")},
                                     {QStringLiteral("tipo"), tipoGasto(v(d, "tipo_gasto"))},
                                     {QStringLiteral("total"), pesos(j(d, "total"))},
                                     {QStringLiteral("retencion"), pesos(j(d, "retencion"))},
                                     {QStringLiteral("saldo"), pesos(j(d, "saldo_pendiente"))}});
            total += dinero(j(d, "total"));
            retencion += dinero(j(d, "retencion"));
            saldo += dinero(j(d, "saldo_pendiente"));
        }
        cols = {columna(QStringLiteral("fecha"), QStringLiteral("Fecha"), QStringLiteral("fecha")),
                columna(QStringLiteral("documento"), QStringLiteral("Documento")),
                columna(QStringLiteral("proveedor"), QStringLiteral("Proveedor")),
                columna(QStringLiteral("identificacion"), QStringLiteral("Identificación")),
                columna(QStringLiteral("tipo"), QStringLiteral("Tipo de gasto"))};
    } else {
        const bool porTipo = agrupar == QStringLiteral("tipo");
        const QString select = porTipo ? QStringLiteral("d.tipo_gasto AS etiqueta, '' AS identificacion")
                                       : QStringLiteral("MAX(d.nombre_proveedor) AS etiqueta, MAX(d.nit_proveedor) AS identificacion");
        for (const QJsonValue &x : c.db.filas(QStringLiteral("SELECT %1, COUNT(*) AS n, SUM(d.total) AS total, SUM(d.retencion) AS ret, "
                                                             "SUM(d.saldo_pendiente) AS saldo FROM documentos_soporte d WHERE %2 "
                                                             "GROUP BY %3 ORDER BY total DESC, etiqueta")
                                                  .arg(select, f.where(), porTipo ? QStringLiteral("d.tipo_gasto") : QStringLiteral("d.id_proveedor")),
                                              f.p)) {
            const QJsonObject d = x.toObject();
            QJsonObject fila{{QStringLiteral("grupo"), porTipo ? tipoGasto(v(d, "etiqueta")) : v(d, "etiqueta")},
                             {QStringLiteral("documentos"), j(d, "n")},
                             {QStringLiteral("total"), pesos(j(d, "total"))},
                             {QStringLiteral("retencion"), pesos(j(d, "ret"))},
                             {QStringLiteral("saldo"), pesos(j(d, "saldo"))}};
            if (!porTipo)
                fila.insert(QStringLiteral("identificacion"), j(d, "identificacion"));
            filas.append(fila);
            total += dinero(j(d, "total"));
            retencion += dinero(j(d, "ret"));
            saldo += dinero(j(d, "saldo"));
        }
        cols = {columna(QStringLiteral("grupo"), porTipo ? QStringLiteral("Tipo de gasto") : QStringLiteral("Proveedor"))};
        if (!porTipo)
            cols.append(columna(QStringLiteral("identificacion"), QStringLiteral("Identificación")));
        cols.append(columna(QStringLiteral("documentos"), QStringLiteral("Documentos"), QStringLiteral("numero"), QStringLiteral("der")));
    }
    cols.append(columna(QStringLiteral("total"), QStringLiteral("Total"), QStringLiteral("moneda"), QStringLiteral("der")));
    cols.append(columna(QStringLiteral("retencion"), QStringLiteral("Retención"), QStringLiteral("moneda"), QStringLiteral("der")));
    cols.append(columna(QStringLiteral("saldo"), QStringLiteral("Por pagar"), QStringLiteral("moneda"), QStringLiteral("der")));
    return Respuesta::ok(documento(QStringLiteral("Documentos soporte"), per, cols, filas,
                                   filas.isEmpty() ? QJsonObject()
                                                   : QJsonObject{{QStringLiteral("total"), total.aJson()},
                                                                 {QStringLiteral("retencion"), retencion.aJson()},
                                                                 {QStringLiteral("saldo"), saldo.aJson()}}));
}
}

namespace {
// ---------------------------------------------------------------------------------------------
// Accounting: the period's sales, credit and debit notes, instalments, support documents,
// purchases with their returns, payments to suppliers and the register's own movements as double
// entries on the business's accounts.

using reportes::Asiento;

// An entry of document `d` (its date, its code and the third party under `tercero`); none when it
// moves nothing. `reverso`: the entry that undoes it (debits and credits swapped).
void anotarAsiento(QList<Asiento> &r, const QJsonObject &d, const char *tercero, const QString &concepto, Dinero debito, Dinero credito,
                   const QString &detalle, bool reverso = false)
{
    if (reverso)
        std::swap(debito, credito);
    if (debito != Dinero() || credito != Dinero())
        r << Asiento{v(d, "fecha"), v(d, "codigo_comercial"), v(d, tercero), concepto, detalle, debito, credito};
}

QString conceptoDePago(const QString &metodo)
{
    if (::ventas::esEfectivo(metodo))
        return QStringLiteral("CAJA");
    if (metodo == QStringLiteral("Crédito"))
        return QStringLiteral("CXC_CLIENTES");
    return QStringLiteral("BANCOS");
}

// The expense account of a support document's kind of expense.
QString conceptoDeGasto(const QString &tipo)
{
    if (tipo == QStringLiteral("arriendo"))
        return QStringLiteral("GASTO_ARRIENDO");
    if (tipo == QStringLiteral("honorarios"))
        return QStringLiteral("GASTO_HONORARIOS");
    if (tipo == QStringLiteral("servicios"))
        return QStringLiteral("GASTO_SERVICIOS");
    if (tipo == QStringLiteral("transporte"))
        return QStringLiteral("GASTO_TRANSPORTE");
    return QStringLiteral("GASTO_OTROS");
}

// Support documents: each debits its expense and credits the withholding made to the supplier and
// the rest where it went (the register's cash, the bank, or the supplier's payable when bought on
// credit), on its date, annulled or not; an annulled one is reversed (debits and credits swapped)
// on the day of its annulment.
void asientosDeSoporte(Contexto &c, const Periodo &per, QList<Asiento> &r)
{
    for (const bool anulacion : {false, true}) {
        Filtro f{{QStringLiteral("d.id_negocio = :n")}, {{QStringLiteral(":n"), c.negocio()}}};
        if (anulacion)
            f.cond << QStringLiteral("d.estado = 'anulado'") << QStringLiteral("d.anulado_en IS NOT NULL");
        const QString fecha = anulacion ? QStringLiteral("d.anulado_en") : QStringLiteral("d.fecha");
        per.condiciones(fecha, f.cond, f.p);
        for (const QJsonValue &x : c.db.filas(QStringLiteral("SELECT %1 AS fecha, d.codigo_comercial, d.nombre_proveedor, d.tipo_gasto, d.metodo_pago, "
                                                             "d.total, d.retencion FROM documentos_soporte d WHERE %2 "
                                                             "ORDER BY %1, d.id_documento_soporte")
                                                  .arg(fecha, f.where()),
                                              f.p)) {
            const QJsonObject d = x.toObject();
            const Dinero total = dinero(j(d, "total")), retencion = dinero(j(d, "retencion"));
            const QString metodo = v(d, "metodo_pago");
            const QString pago = metodo == QStringLiteral("credito") ? QStringLiteral("CXP_GASTOS") : conceptoDePago(metodo);
            const QString nota = anulacion ? QStringLiteral("Anulación del documento soporte") : QStringLiteral("Documento soporte");
            const auto asiento = [&](const QString &concepto, Dinero debito, Dinero credito) {
                anotarAsiento(r, d, "nombre_proveedor", concepto, debito, credito, nota, anulacion);
            };
            asiento(conceptoDeGasto(v(d, "tipo_gasto")), total, {});
            asiento(QStringLiteral("RETENCION_CXP"), {}, retencion);
            asiento(pago, {}, total - retencion);
        }
    }
}

// The entry of purchase document `d`: its goods and deductible IVA against the withholding made to
// the supplier and the rest (`total`) where the money went (`pago`); a return (`reverso`) is the
// same entry with debits and credits swapped.
void asientoDeCompra(QList<Asiento> &r, const QJsonObject &d, const QString &detalle, bool reverso, Dinero bienes, Dinero iva, Dinero retencion,
                     Dinero total, const QString &pago)
{
    const auto asiento = [&](const QString &concepto, Dinero debito, Dinero credito) {
        anotarAsiento(r, d, "nombre_proveedor", concepto, debito, credito, detalle, reverso);
    };
    asiento(QStringLiteral("INVENTARIO"), bienes, {});
    asiento(QStringLiteral("IVA"), iva, {});
    asiento(QStringLiteral("RETENCION_CXP"), {}, retencion);
    asiento(pago, {}, total);
}

// Purchases: each debits the goods (its net amount and freight) and the deductible IVA and credits
// the withholding made to the supplier and the rest where it went (the supplier's payable when
// bought on credit, the register's cash, otherwise the bank), on its date. A purchase is returned
// or voided only by returns, each the reversing entry of what it returns on its own date: it
// credits the goods and the IVA and debits the withholding and the rest (off the payable on
// credit; back in cash or otherwise as the return says).
void asientosDeCompras(Contexto &c, const Periodo &per, QList<Asiento> &r)
{
    Filtro f{{QStringLiteral("c.id_negocio = :n")}, {{QStringLiteral(":n"), c.negocio()}}};
    per.condiciones(QStringLiteral("c.fecha"), f.cond, f.p);
    for (const QJsonValue &x : c.db.filas(QStringLiteral("SELECT c.fecha, c.codigo_comercial, c.nombre_proveedor, c.total_compra, c.descuento, c.flete, "
                                                         "c.impuesto_iva, c.retencion_fuente, c.total_final, c.metodo_pago, c.pagada_con_caja "
                                                         "FROM compras c WHERE %1 ORDER BY c.fecha, c.id_compra")
                                              .arg(f.where()),
                                          f.p)) {
        const QJsonObject d = x.toObject();
        const QString pago = v(d, "metodo_pago") == QStringLiteral("credito") ? QStringLiteral("CXP_PROVEEDORES")
                             : j(d, "pagada_con_caja").toVariant().toInt() != 0 ? QStringLiteral("CAJA")
                                                                                 : QStringLiteral("BANCOS");
        const Dinero neto = std::max(Dinero(), dinero(j(d, "total_compra")) - dinero(j(d, "descuento")));
        asientoDeCompra(r, d, QStringLiteral("Compra"), false, neto + dinero(j(d, "flete")), dinero(j(d, "impuesto_iva")),
                        dinero(j(d, "retencion_fuente")), dinero(j(d, "total_final")), pago);
    }
    Filtro dv{{QStringLiteral("d.id_negocio = :n")}, {{QStringLiteral(":n"), c.negocio()}}};
    per.condiciones(QStringLiteral("d.fecha"), dv.cond, dv.p);
    for (const QJsonValue &x : c.db.filas(QStringLiteral("SELECT d.fecha, d.codigo_comercial, c.nombre_proveedor, d.subtotal, d.descuento, d.flete, d.iva, "
                                                         "d.retencion_fuente, d.total, d.metodo_reembolso, c.metodo_pago FROM devoluciones_compra d "
                                                         "JOIN compras c ON c.id_compra = d.id_compra WHERE %1 ORDER BY d.fecha, d.id_devolucion")
                                              .arg(dv.where()),
                                          dv.p)) {
        const QJsonObject d = x.toObject();
        const QString vuelve = v(d, "metodo_pago") == QStringLiteral("credito")       ? QStringLiteral("CXP_PROVEEDORES")
                               : v(d, "metodo_reembolso") == QStringLiteral("efectivo") ? QStringLiteral("CAJA")
                                                                                        : QStringLiteral("BANCOS");
        asientoDeCompra(r, d, QStringLiteral("Devolución de la compra"), true,
                        dinero(j(d, "subtotal")) - dinero(j(d, "descuento")) + dinero(j(d, "flete")), dinero(j(d, "iva")),
                        dinero(j(d, "retencion_fuente")), dinero(j(d, "total")), vuelve);
    }
}

// Payments to suppliers on the payables of purchases and support documents: each debits the
// payable and credits the register's cash or the bank.
void asientosDePagosAProveedores(Contexto &c, const Periodo &per, QList<Asiento> &r)
{
    QStringList cond{QStringLiteral("a.id_negocio = :n"), QStringLiteral("x.origen IN ('compra', 'documento_soporte')")};
    ParametrosLista p{{QStringLiteral(":n"), c.negocio()}};
    per.condiciones(QStringLiteral("a.fecha"), cond, p);
    for (const QJsonValue &x : c.db.filas(QStringLiteral("SELECT a.fecha, a.monto, a.metodo_pago, x.origen, x.numero_factura, x.nombre_proveedor, "
                                                         "co.codigo_comercial AS compra FROM abonos_cxp a JOIN cuentas_por_pagar x ON x.id_cxp = a.id_cxp "
                                                         "LEFT JOIN compras co ON x.origen = 'compra' AND co.id_compra = x.id_origen "
                                                         "WHERE %1 ORDER BY a.fecha, a.id_abono_cxp")
                                              .arg(cond.join(QStringLiteral(" AND "))),
                                          p)) {
        const QJsonObject a = x.toObject();
        const Dinero m = dinero(j(a, "monto"));
        const QString metodo = v(a, "metodo_pago");
        const bool soporte = v(a, "origen") == QStringLiteral("documento_soporte");
        // "Efectivo de la caja": paid with the register's cash.
        const QString salida = metodo.startsWith(QStringLiteral("Efectivo"), Qt::CaseInsensitive) ? QStringLiteral("CAJA") : conceptoDePago(metodo);
        // A support document's payable is named by the document's code, a purchase's by the purchase's.
        const QString fecha = v(a, "fecha"), comp = soporte ? v(a, "numero_factura") : v(a, "compra"), tercero = v(a, "nombre_proveedor");
        const QString detalle = soporte ? QStringLiteral("Pago del documento soporte") : QStringLiteral("Pago de la compra");
        r << Asiento{fecha, comp, tercero, soporte ? QStringLiteral("CXP_GASTOS") : QStringLiteral("CXP_PROVEEDORES"), detalle, m, {}};
        r << Asiento{fecha, comp, tercero, salida, detalle, {}, m};
    }
}

// Every document is entered on its own date and stays in its own period whatever became of it
// later: a sale debits what came in (by payment part; the unpaid rest of a credit sale to
// receivables) and the withholdings made to it, and credits the income, the taxes and the tip. A
// sale is returned or voided only by credit notes, and each note is the reversing entry, on the
// note's own date: it debits the income and the taxes it credits and credits what went back to the
// customer (off the receivable, in cash, otherwise) and its share of the sale's withholdings. So a
// sale voided in a later period keeps its entry in the period it was made and the void shows in
// the period of the note. A debit note debits what the customer owes for it (receivables, cash or
// the other means, as it was charged) and credits its income and tax; an instalment debits cash or
// bank and credits receivables. Every entry's debits match its credits.
QList<Asiento> asientos(Contexto &c, const Periodo &per)
{
    QList<Asiento> r;
    // An entry of sale document `d` (its customer the third party).
    const auto asiento = [&r](const QJsonObject &d, const QString &concepto, Dinero debito, Dinero credito, const QString &detalle) {
        anotarAsiento(r, d, "cliente", concepto, debito, credito, detalle);
    };
    const Filtro f = filtroDocumentos(c, per, QStringLiteral("v"), false);
    const QJsonArray ventas = c.db.filas(
        QStringLiteral("SELECT v.id_venta, v.fecha, v.codigo_comercial, COALESCE(v.nombre_cliente, 'Consumidor Final') AS cliente, v.tipo_venta, "
                       "v.metodo_pago, v.subtotal, v.iva, v.inc, v.propina, v.total, "
                       "v.valor_retencion + v.valor_reteiva + v.valor_reteica AS retenido FROM ventas v WHERE %1 ORDER BY v.fecha, v.id_venta")
            .arg(f.where()),
        f.p);
    for (const QJsonValue &x : ventas) {
        const QJsonObject v = x.toObject();
        const Dinero total = dinero(j(v, "total"));
        Dinero pagado;
        for (const QJsonValue &pv : c.db.filas(QStringLiteral("SELECT metodo, monto FROM venta_pagos WHERE id_venta = :v ORDER BY posicion"),
                                               {{":v", j(v, "id_venta").toVariant()}})) {
            const Dinero m = dinero(pv.toObject().value(QStringLiteral("monto")));
            pagado += m;
            asiento(v, conceptoDePago(pv.toObject().value(QStringLiteral("metodo")).toString()), m, {}, QStringLiteral("Pago de la venta"));
        }
        const bool credito = v.value(QStringLiteral("tipo_venta")).toString() == QStringLiteral("Crédito");
        asiento(v, credito ? QStringLiteral("CXC_CLIENTES") : conceptoDePago(v.value(QStringLiteral("metodo_pago")).toString()), total - pagado, {},
                credito ? QStringLiteral("Saldo a crédito") : QStringLiteral("Pago de la venta"));
        asiento(v, QStringLiteral("RETENCION_CXC"), dinero(j(v, "retenido")), {}, QStringLiteral("Retenciones que nos practicaron"));
        asiento(v, QStringLiteral("INGRESO_VENTA"), {}, dinero(j(v, "subtotal")), QStringLiteral("Ingreso de la venta"));
        asiento(v, QStringLiteral("IVA"), {}, dinero(j(v, "iva")) + dinero(j(v, "inc")), QStringLiteral("Impuesto de la venta"));
        asiento(v, QStringLiteral("OTRO_INGRESO"), {}, dinero(j(v, "propina")), QStringLiteral("Propina"));
    }
    Filtro notas{{QStringLiteral("nc.id_negocio = :n")}, {{QStringLiteral(":n"), c.negocio()}}};
    per.condiciones(QStringLiteral("nc.fecha"), notas.cond, notas.p);
    for (const QJsonValue &x : c.db.filas(QStringLiteral("SELECT nc.fecha, nc.codigo_comercial, COALESCE(v.nombre_cliente, 'Consumidor Final') AS cliente, "
                                                         "nc.subtotal, nc.iva, nc.inc, nc.retenciones, nc.abono_cxc, nc.reembolso_efectivo, "
                                                         "nc.reembolso_otro FROM notas_credito nc JOIN ventas v ON v.id_venta = nc.id_venta "
                                                         "WHERE %1 ORDER BY nc.fecha, nc.id_nota_credito")
                                              .arg(notas.where()),
                                          notas.p)) {
        const QJsonObject n = x.toObject();
        asiento(n, QStringLiteral("INGRESO_VENTA"), dinero(j(n, "subtotal")), {}, QStringLiteral("Devolución en nota crédito"));
        asiento(n, QStringLiteral("IVA"), dinero(j(n, "iva")) + dinero(j(n, "inc")), {}, QStringLiteral("Impuesto de la nota crédito"));
        asiento(n, QStringLiteral("CXC_CLIENTES"), {}, dinero(j(n, "abono_cxc")), QStringLiteral("Nota crédito abonada a la cartera"));
        asiento(n, QStringLiteral("CAJA"), {}, dinero(j(n, "reembolso_efectivo")), QStringLiteral("Reembolso de la nota crédito"));
        asiento(n, QStringLiteral("BANCOS"), {}, dinero(j(n, "reembolso_otro")), QStringLiteral("Reembolso de la nota crédito"));
        asiento(n, QStringLiteral("RETENCION_CXC"), {}, dinero(j(n, "retenciones")), QStringLiteral("Retenciones que la nota crédito revierte"));
    }
    Filtro notasDebito{{QStringLiteral("nd.id_negocio = :n")}, {{QStringLiteral(":n"), c.negocio()}}};
    per.condiciones(QStringLiteral("nd.fecha"), notasDebito.cond, notasDebito.p);
    for (const QJsonValue &x : c.db.filas(QStringLiteral("SELECT nd.fecha, nd.codigo_comercial, COALESCE(v.nombre_cliente, 'Consumidor Final') AS cliente, "
                                                         "nd.metodo_cobro, nd.subtotal, nd.iva, nd.inc, nd.total FROM notas_debito nd "
                                                         "JOIN ventas v ON v.id_venta = nd.id_venta WHERE %1 ORDER BY nd.fecha, nd.id_nota_debito")
                                              .arg(notasDebito.where()),
                                          notasDebito.p)) {
        const QJsonObject n = x.toObject();
        const QString cobro = v(n, "metodo_cobro");
        const QString cuenta = cobro == QStringLiteral("cxc")        ? QStringLiteral("CXC_CLIENTES")
                               : cobro == QStringLiteral("efectivo") ? QStringLiteral("CAJA")
                                                                     : QStringLiteral("BANCOS");
        asiento(n, cuenta, dinero(j(n, "total")), {},
                cobro == QStringLiteral("cxc") ? QStringLiteral("Nota débito cargada a la cartera") : QStringLiteral("Cobro de la nota débito"));
        asiento(n, QStringLiteral("INGRESO_VENTA"), {}, dinero(j(n, "subtotal")), QStringLiteral("Ingreso de la nota débito"));
        asiento(n, QStringLiteral("IVA"), {}, dinero(j(n, "iva")) + dinero(j(n, "inc")), QStringLiteral("Impuesto de la nota débito"));
    }
    QStringList cond{QStringLiteral("a.id_negocio = :n"), QStringLiteral("a.origen = 'abono'")};
    ParametrosLista p{{QStringLiteral(":n"), c.negocio()}};
    per.condiciones(QStringLiteral("a.fecha"), cond, p);
    for (const QJsonValue &x : c.db.filas(QStringLiteral("SELECT a.fecha, a.monto, a.metodo_pago, v.codigo_comercial, cl.nombre AS cliente FROM abonos_cxc a "
                                                         "JOIN cuentas_por_cobrar x ON x.id_cxc = a.id_cxc JOIN ventas v ON v.id_venta = x.id_venta "
                                                         "JOIN clientes cl ON cl.id_cliente = x.id_cliente WHERE %1 ORDER BY a.fecha, a.id_abono")
                                              .arg(cond.join(QStringLiteral(" AND "))),
                                          p)) {
        const QJsonObject a = x.toObject();
        const Dinero m = dinero(j(a, "monto"));
        const QString fecha = v(a, "fecha"), comp = v(a, "codigo_comercial"), tercero = v(a, "cliente");
        r << Asiento{fecha, comp, tercero, conceptoDePago(v(a, "metodo_pago")), QStringLiteral("Abono a cartera"), m, {}};
        r << Asiento{fecha, comp, tercero, QStringLiteral("CXC_CLIENTES"), QStringLiteral("Abono a cartera"), {}, m};
    }
    asientosDeSoporte(c, per, r);
    asientosDeCompras(c, per, r);
    asientosDePagosAProveedores(c, per, r);
    reportes::asientosDeCaja(c, per, r);
    return r;
}

QJsonObject totalesDebitoCredito(Dinero debito, Dinero credito)
{
    return {{QStringLiteral("debito"), debito.aJson()}, {QStringLiteral("credito"), credito.aJson()}};
}

Respuesta libroAuxiliar(Contexto &c)
{
    const Periodo per = Periodo::leer(c);
    QList<Asiento> lista = asientos(c, per);
    QHash<QString, contabilidad::Cuenta> cuentas;
    for (const Asiento &a : lista)
        if (!cuentas.contains(a.concepto))
            cuentas.insert(a.concepto, contabilidad::cuentaDe(c.db, c.negocio(), a.concepto));
    std::stable_sort(lista.begin(), lista.end(), [&](const Asiento &x, const Asiento &y) {
        return std::tie(cuentas[x.concepto].codigo, x.fecha) < std::tie(cuentas[y.concepto].codigo, y.fecha);
    });
    QJsonArray filas;
    Dinero debito, credito;
    for (const Asiento &a : lista) {
        const contabilidad::Cuenta &cta = cuentas[a.concepto];
        filas.append(QJsonObject{{QStringLiteral("fecha"), a.fecha},       {QStringLiteral("comprobante"), a.comprobante},
                                 {QStringLiteral("cuenta"), cta.codigo},   {QStringLiteral("nombre_cuenta"), cta.nombre},
                                 {QStringLiteral("tercero"), a.tercero},   {QStringLiteral("detalle"), a.detalle},
                                 {QStringLiteral("debito"), a.debito.aJson()}, {QStringLiteral("credito"), a.credito.aJson()}});
        debito += a.debito;
        credito += a.credito;
    }
    const QJsonArray cols{columna(QStringLiteral("fecha"), QStringLiteral("Fecha"), QStringLiteral("fecha")),
                          columna(QStringLiteral("comprobante"), QStringLiteral("Comprobante")),
                          columna(QStringLiteral("cuenta"), QStringLiteral("Cuenta")),
                          columna(QStringLiteral("nombre_cuenta"), QStringLiteral("Nombre de la cuenta")),
                          columna(QStringLiteral("tercero"), QStringLiteral("Tercero")),
                          columna(QStringLiteral("detalle"), QStringLiteral("Detalle")),
                          columna(QStringLiteral("debito"), QStringLiteral("Débito"), QStringLiteral("moneda"), QStringLiteral("der")),
                          columna(QStringLiteral("credito"), QStringLiteral("Crédito"), QStringLiteral("moneda"), QStringLiteral("der"))};
    return Respuesta::ok(documento(QStringLiteral("Libro auxiliar"), per, cols, filas, filas.isEmpty() ? QJsonObject() : totalesDebitoCredito(debito, credito)));
}

Respuesta comprobanteDiario(Contexto &c)
{
    const Periodo per = Periodo::leer(c);
    struct Suma {
        QString nombre;
        Dinero debito, credito;
    };
    // By day and account: two concepts the business posts to one account add up in one row.
    std::map<std::pair<QString, QString>, Suma> porDiaYCuenta;   // (day, account code)
    QHash<QString, contabilidad::Cuenta> cuentas;
    for (const Asiento &a : asientos(c, per)) {
        if (!cuentas.contains(a.concepto))
            cuentas.insert(a.concepto, contabilidad::cuentaDe(c.db, c.negocio(), a.concepto));
        const contabilidad::Cuenta &cta = cuentas[a.concepto];
        Suma &s = porDiaYCuenta[{a.fecha.left(10), cta.codigo}];
        if (s.nombre.isEmpty())
            s.nombre = cta.nombre;
        s.debito += a.debito;
        s.credito += a.credito;
    }
    QJsonArray filas;
    Dinero debito, credito;
    for (const auto &[clave, suma] : porDiaYCuenta) {
        filas.append(QJsonObject{{QStringLiteral("fecha"), clave.first},   {QStringLiteral("cuenta"), clave.second},
                                 {QStringLiteral("nombre_cuenta"), suma.nombre}, {QStringLiteral("debito"), suma.debito.aJson()},
                                 {QStringLiteral("credito"), suma.credito.aJson()}});
        debito += suma.debito;
        credito += suma.credito;
    }
    const QJsonArray cols{columna(QStringLiteral("fecha"), QStringLiteral("Fecha"), QStringLiteral("fecha")),
                          columna(QStringLiteral("cuenta"), QStringLiteral("Cuenta")),
                          columna(QStringLiteral("nombre_cuenta"), QStringLiteral("Nombre de la cuenta")),
                          columna(QStringLiteral("debito"), QStringLiteral("Débito"), QStringLiteral("moneda"), QStringLiteral("der")),
                          columna(QStringLiteral("credito"), QStringLiteral("Crédito"), QStringLiteral("moneda"), QStringLiteral("der"))};
    return Respuesta::ok(documento(QStringLiteral("Comprobante de diario"), per, cols, filas,
                                  filas.isEmpty() ? QJsonObject() : totalesDebitoCredito(debito, credito)));
}
}

void registrarReportes(Enrutador &r)
{
    const Acceso ver = Acceso::permiso(kSeccion, QStringLiteral("ver"));
    r.get(QStringLiteral("/api/reportes/caja"), ver, caja);
    r.get(QStringLiteral("/api/reportes/ventas"), ver, reportes::reporteVentas);
    r.get(QStringLiteral("/api/reportes/ventas/detalle"), ver, reportes::reporteVentasDetalle);
    r.get(QStringLiteral("/api/reportes/compras"), ver, reporteCompras);
    r.get(QStringLiteral("/api/reportes/compras/detalle"), ver, comprasDetalle);
    r.get(QStringLiteral("/api/reportes/inventario"), ver, inventario);
    r.get(QStringLiteral("/api/reportes/cartera"), ver, cartera);
    r.get(QStringLiteral("/api/reportes/impuestos"), ver, reportes::reporteImpuestos);
    r.get(QStringLiteral("/api/reportes/retenciones"), ver, [](Contexto &c) { return retencionesDe(c, QStringLiteral("cliente")); });
    r.get(QStringLiteral("/api/reportes/retenciones-practicadas"), ver,
          [](Contexto &c) { return retencionesDe(c, QStringLiteral("proveedor")); });
    r.get(QStringLiteral("/api/reportes/documentos-soporte"), ver, documentosSoporte);
    r.get(QStringLiteral("/api/contabilidad/<id_negocio>/libro-auxiliar"), ver, libroAuxiliar);
    r.get(QStringLiteral("/api/contabilidad/<id_negocio>/comprobante-diario"), ver, comprobanteDiario);
}
