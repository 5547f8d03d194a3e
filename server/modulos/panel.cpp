// The home panel's figures: GET "/api/dashboard/<id_negocio>". Every signed-in user has a home
// panel, so the route is open to all of them; each block is filled only for a caller who may see
// the section it comes from (sales figures need VENTAS or HISTORIAL_VENTAS, and so on), and is
// empty otherwise; the service orders' block is there only in the modes that have them. Days and
// months follow the business clock.
#include "common/ordenes_servicio.h"
#include "common/secciones.h"
#include "core/base_datos.h"
#include "core/http.h"
#include "core/modulos.h"
#include "modulos/cifras_ventas.h"
#include "modulos/compras.h"
#include "modulos/reportes.h"

namespace {
using reportes::dinero;
using reportes::pesos;

bool ve(const Contexto &c, std::initializer_list<const char *> secciones)
{
    for (const char *s : secciones)
        if (c.puede(QLatin1String(s), QStringLiteral("ver")))
            return true;
    return false;
}

QString dia(const QDate &d) { return d.toString(Qt::ISODate); }

// One side of what is owed: receivables or payables.
struct Cartera {
    const char *kpi;       // the pending total's key among the KPIs
    const char *lista;     // the key of the accounts due
    QString tabla;
    QString nombre;        // the SQL of the third party's name, with its key as alias
    QString join;          // the join that gives the name
    QString id;
};

// The pending total, and the accounts due within thirty days, the soonest first.
void pendientes(Contexto &c, QJsonObject &kpis, QJsonObject &respuesta, const Cartera &k)
{
    const qint64 n = c.negocio();
    kpis.insert(QLatin1String(k.kpi),
                pesos(c.db.valor(QStringLiteral("SELECT COALESCE(SUM(saldo_pendiente), 0) FROM %1 WHERE id_negocio = :n AND estado = 'pendiente'")
                                     .arg(k.tabla),
                                 {{":n", n}})
                          .toLongLong()));
    QJsonArray proximas;
    for (const QJsonValue &x : c.db.filas(QStringLiteral("SELECT %1, x.fecha_vencimiento, x.saldo_pendiente FROM %2 x %3 "
                                                         "WHERE x.id_negocio = :n AND x.estado = 'pendiente' AND x.saldo_pendiente > 0 "
                                                         "AND x.fecha_vencimiento IS NOT NULL AND x.fecha_vencimiento < :h "
                                                         "ORDER BY x.fecha_vencimiento, %4 LIMIT 10")
                                              .arg(k.nombre, k.tabla, k.join, k.id),
                                          // a due date may carry a time: the whole thirtieth day counts
                                          {{":n", n}, {":h", dia(c.hoy().addDays(31))}})) {
        QJsonObject o = x.toObject();
        o.insert(QStringLiteral("saldo_pendiente"), pesos(o.value(QStringLiteral("saldo_pendiente"))));
        proximas.append(o);
    }
    respuesta.insert(QLatin1String(k.lista), proximas);
}

Respuesta dashboard(Contexto &c)
{
    const qint64 n = c.negocio();
    const QDate hoy = c.hoy();
    const QDate inicioMes(hoy.year(), hoy.month(), 1);
    const QDate inicioSiguiente = inicioMes.addMonths(1);
    QJsonObject kpis{{QStringLiteral("ventas_hoy"), 0},    {QStringLiteral("ventas_mes"), 0},    {QStringLiteral("ventas_count_mes"), 0},
                     {QStringLiteral("compras_mes"), 0},   {QStringLiteral("cxp_pendiente"), 0}, {QStringLiteral("cxc_pendiente"), 0}};
    QJsonObject respuesta;

    if (ve(c, {"VENTAS", "HISTORIAL_VENTAS"})) {
        // One point per day of the month, days without sales included: what was sold net of the
        // notes, each document on its own day, before withholdings (the sales report's total).
        const std::map<QString, cifras_ventas::Dia> porDia = cifras_ventas::porDia(c.db, n, inicioMes, inicioSiguiente);
        QJsonArray serie;
        Dinero mes;
        qint64 cuenta = 0;
        for (QDate d = inicioMes; d < inicioSiguiente; d = d.addDays(1)) {
            const auto p = porDia.find(dia(d));
            const cifras_ventas::Dia x = p == porDia.end() ? cifras_ventas::Dia() : p->second;
            serie.append(QJsonObject{{QStringLiteral("fecha"), dia(d)}, {QStringLiteral("total"), x.total.aJson()}, {QStringLiteral("count"), x.ventas}});
            mes += x.total;
            cuenta += x.ventas;
            if (d == hoy)
                kpis.insert(QStringLiteral("ventas_hoy"), x.total.aJson());
        }
        kpis.insert(QStringLiteral("ventas_mes"), mes.aJson());
        kpis.insert(QStringLiteral("ventas_count_mes"), cuenta);
        respuesta.insert(QStringLiteral("ventas_mes_dias"), serie);

        QJsonArray ultimas;
        for (const QJsonValue &x : c.db.filas(QStringLiteral("SELECT codigo_comercial, nombre_cliente, fecha, total, metodo_pago FROM ventas "
                                                             "WHERE id_negocio = :n AND estado <> 'anulada' ORDER BY fecha DESC, id_venta DESC LIMIT 5"),
                                              {{":n", n}})) {
            QJsonObject v = x.toObject();
            v.insert(QStringLiteral("total"), pesos(v.value(QStringLiteral("total"))));
            ultimas.append(v);
        }
        respuesta.insert(QStringLiteral("ultimas_ventas"), ultimas);

        // The month's lines by line of business, less what credit notes took back of them (the
        // debit notes' charges belong to neither).
        QJsonObject rama{{QStringLiteral("producto"), 0}, {QStringLiteral("servicio"), 0}};
        for (const QJsonValue &x : c.db.filas(QStringLiteral("SELECT l.tipo_item, SUM(l.total) AS tot FROM %1 WHERE l.id_negocio = :n "
                                                             "AND l.fecha >= :d AND l.fecha < :h GROUP BY l.tipo_item")
                                                  .arg(cifras_ventas::lineas()),
                                              {{":n", n}, {":d", dia(inicioMes)}, {":h", dia(inicioSiguiente)}})) {
            const QString tipo = x.toObject().value(QStringLiteral("tipo_item")).toString();
            if (tipo == QStringLiteral("producto") || tipo == QStringLiteral("servicio"))
                rama.insert(tipo, pesos(x.toObject().value(QStringLiteral("tot"))));
        }
        respuesta.insert(QStringLiteral("ingreso_por_rama"), rama);
    }

    if (ve(c, {"INVENTARIO"})) {
        const auto f = c.db.fila(QStringLiteral(
            "SELECT COUNT(*) AS productos, COALESCE(SUM(CASE WHEN stock_actual > 0 THEN stock_actual ELSE 0 END), 0) AS unidades, "
            "COALESCE(SUM(CASE WHEN stock_actual > 0 THEN stock_actual * costo_unitario ELSE 0 END), 0) AS valor, "
            "COALESCE(SUM(CASE WHEN stock_actual < 0 THEN 1 ELSE 0 END), 0) AS en_negativo, "
            "COALESCE(SUM(CASE WHEN stock_actual = 0 THEN 1 ELSE 0 END), 0) AS agotados "
            "FROM productos WHERE id_negocio = :n AND activo = 1"),
            {{":n", n}});
        const QJsonObject r = f.value_or(QJsonObject());
        respuesta.insert(QStringLiteral("resumen_inventario"),
                         QJsonObject{{QStringLiteral("productos"), r.value(QStringLiteral("productos")).toVariant().toLongLong()},
                                     {QStringLiteral("unidades"), r.value(QStringLiteral("unidades")).toVariant().toDouble()},
                                     // cents times units: rounded to the cent once, for the whole stock
                                     {QStringLiteral("valor_costo"),
                                      Dinero::centavos(qRound64(r.value(QStringLiteral("valor")).toVariant().toDouble())).aJson()},
                                     {QStringLiteral("en_negativo"), r.value(QStringLiteral("en_negativo")).toVariant().toLongLong()},
                                     {QStringLiteral("agotados"), r.value(QStringLiteral("agotados")).toVariant().toLongLong()}});
    }

    // The service orders, in the modes that have them: the open ones (not yet invoiced nor
    // voided) and those scheduled for today.
    const QString modo = c.db.valor(QStringLiteral("SELECT negocio_modo FROM negocios WHERE id_negocio = :n"), {{":n", n}}).toString();
    if (secciones::delModo(modo).contains(QStringLiteral("ORDENES_SERVICIO")) && ve(c, {"ORDENES_SERVICIO"})) {
        using namespace ordenes_servicio;
        const auto o = c.db.fila(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN estado IN (:b, :p, :e, :x) THEN 1 ELSE 0 END), 0) AS abiertas, "
                                                "COALESCE(SUM(CASE WHEN estado <> :a AND fecha_programada >= :d AND fecha_programada < :h "
                                                "THEN 1 ELSE 0 END), 0) AS hoy FROM ordenes_servicio WHERE id_negocio = :n"),
                                 {{":b", kBorrador}, {":p", kProgramada}, {":e", kEnProceso}, {":x", kEjecutada}, {":a", kAnulada},
                                  {":d", dia(hoy)}, {":h", dia(hoy.addDays(1))}, {":n", n}});
        respuesta.insert(QStringLiteral("servicios"),
                         QJsonObject{{QStringLiteral("ordenes_abiertas"), o->value(QStringLiteral("abiertas")).toVariant().toLongLong()},
                                     {QStringLiteral("agendadas_hoy"), o->value(QStringLiteral("hoy")).toVariant().toLongLong()}});
    }

    // The month's purchases: those made in it at their full amount, less the returns made in it
    // (of its purchases or of earlier ones).
    if (ve(c, {"COMPRAS", "HISTORIAL_COMPRAS"}))
        kpis.insert(QStringLiteral("compras_mes"),
                    pesos(c.db.valor(QStringLiteral("SELECT COALESCE(SUM(m.total), 0) FROM %1 WHERE m.id_negocio = :n AND m.fecha >= :d AND m.fecha < :h")
                                         .arg(compras::movimientos()),
                                     {{":n", n}, {":d", dia(inicioMes)}, {":h", dia(inicioSiguiente)}})
                              .toLongLong()));

    if (ve(c, {"CUENTAS_POR_PAGAR"}))
        pendientes(c, kpis, respuesta,
                   {"cxp_pendiente", "cxp_proximas", QStringLiteral("cuentas_por_pagar"),
                    QStringLiteral("COALESCE(p.nombre_empresa, x.nombre_proveedor) AS nombre_proveedor"),
                    QStringLiteral("LEFT JOIN proveedores p ON p.id_proveedor = x.id_proveedor"), QStringLiteral("x.id_cxp")});
    if (ve(c, {"CUENTAS_POR_COBRAR"}))
        pendientes(c, kpis, respuesta,
                   {"cxc_pendiente", "cxc_proximas", QStringLiteral("cuentas_por_cobrar"), QStringLiteral("cl.nombre AS nombre_cliente"),
                    QStringLiteral("JOIN clientes cl ON cl.id_cliente = x.id_cliente"), QStringLiteral("x.id_cxc")});
    respuesta.insert(QStringLiteral("kpis"), kpis);
    return Respuesta::ok(respuesta);
}
}

void registrarPanel(Enrutador &r)
{
    r.get(QStringLiteral("/api/dashboard/<id_negocio>"), Acceso::usuario(), dashboard);
}
