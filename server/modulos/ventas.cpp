// Sales: the preview of a charge, the registration of a sale (stock, register, receivable,
// withholdings, electronic invoice, all in the request's transaction), the stored sale as every
// answer carries it, the paged history with today's figures, and the emission retry.
#include "modulos/ventas.h"
#include "common/claves_tercero.h"
#include "common/claves_venta.h"
#include "core/base_datos.h"
#include "core/dinero_texto.h"
#include "core/http.h"
#include "core/listas.h"
#include "core/modulos.h"
#include "core/numeracion.h"
#include "core/servicios.h"
#include "modulos/busqueda.h"
#include "modulos/caja.h"
#include "modulos/certificados_retencion.h"
#include "modulos/cifras_ventas.h"
#include "modulos/clientes.h"
#include "modulos/emision.h"
#include "modulos/retenciones.h"
#include "modulos/ruta_documento.h"
#include "modulos/sesion.h"
#include "modulos/stock.h"

#include <QDate>
#include <QHash>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <cmath>

namespace ventas {

namespace {
const QString kEntidad = QStringLiteral("VENTA");   // audit entity
const QString kIndice = QStringLiteral("venta");    // word index entity
constexpr int kDiasCreditoMax = 3650;

const FormatoFila kFormatoVenta{{QStringLiteral("facturar_electronicamente")}};
const FormatoFila kFormatoDetalle{{QStringLiteral("es_menudeo")}, {QStringLiteral("modificadores")}};

const QString kColumnasVenta = QStringLiteral(
    "v.id_venta, v.id_negocio, v.id_sede, v.id_usuario, v.nombre_usuario, v.id_cliente, v.nombre_cliente, v.identificacion_cliente, "
    "v.id_caja_sesion, v.numero, v.codigo_comercial, v.fecha, v.estado, v.tipo_venta, v.metodo_pago, v.subtotal, v.iva, v.inc, "
    "v.propina, v.total_bruto, v.concepto_retencion, v.tarifa_retencion, v.base_retencion, v.valor_retencion, v.tarifa_reteiva, "
    "v.valor_reteiva, v.tarifa_reteica, v.valor_reteica, v.total, v.efectivo_recibido, v.cambio, v.dias_credito, v.fecha_vencimiento, "
    "v.facturar_electronicamente, v.estado_dian, v.tipo_documento_dian, v.numero_dian, v.cufe, v.qr_url, v.dian_mensaje, "
    "x.id_cxc, x.saldo_pendiente AS saldo_por_cobrar");

void sinNulos(QJsonObject &o)
{
    for (auto it = o.begin(); it != o.end();)
        it = it.value().isNull() ? o.erase(it) : it + 1;
}

QJsonObject retencionJson(const QString &tipo, const QString &concepto, const QString &nombre, const Dinero &base, double tarifa,
                          const Dinero &valor)
{
    return {{QStringLiteral("tipo"), tipo}, {QStringLiteral("concepto"), concepto}, {QStringLiteral("nombre"), nombre},
            {QStringLiteral("base"), base.aJson()}, {QStringLiteral("tarifa"), tarifa}, {QStringLiteral("valor"), valor.aJson()}};
}

// The data DIAN needs of the customer of an electronic invoice, as the keys the customer dialog edits.
QStringList camposFaltantes(const QJsonObject &cli)
{
    QStringList faltan;
    for (const QLatin1StringView k : {clave_cliente::kIdentificacion, clave_cliente::kNombre, clave_cliente::kEmail,
                                      clave_cliente::kDireccion, clave_cliente::kDepartamento, clave_cliente::kCiudad}) {
        const QString v = cli.value(k).toString().trimmed();
        if (v.isEmpty() || (k == clave_cliente::kEmail && !v.contains(QLatin1Char('@'))))
            faltan << k;
    }
    return faltan;
}

QString nombreCampo(const QString &k)
{
    static const QHash<QString, QString> n = {{clave_cliente::kIdentificacion, QStringLiteral("identificación")},
                                              {clave_cliente::kNombre, QStringLiteral("nombre")},
                                              {clave_cliente::kEmail, QStringLiteral("correo electrónico")},
                                              {clave_cliente::kDireccion, QStringLiteral("dirección")},
                                              {clave_cliente::kDepartamento, QStringLiteral("departamento")},
                                              {clave_cliente::kCiudad, QStringLiteral("municipio")}};
    return n.value(k, k);
}

struct Pago {
    QString metodo;
    Dinero monto;
    QString referencia;
};

QList<Pago> leerPagos(const QJsonObject &b)
{
    const QJsonValue v = b.value(clave_venta::kPagos);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray() || v.toArray().size() > 20)
        err::solicitudInvalida(QStringLiteral("Las formas de pago no son válidas"));
    QList<Pago> pagos;
    for (const QJsonValue &e : v.toArray()) {
        if (!e.isObject())
            err::solicitudInvalida(QStringLiteral("Las formas de pago no son válidas"));
        const QJsonObject o = e.toObject();
        Pago p;
        p.metodo = campos::texto(o, clave_pago::kMetodo, QStringLiteral("método de pago"), 40);
        if (!metodosPago().contains(p.metodo))
            err::solicitudInvalida(QStringLiteral("Forma de pago no reconocida: %1.").arg(p.metodo));
        p.monto = monto(o, clave_pago::kMonto, QStringLiteral("monto del pago"));
        if (p.monto <= Dinero())
            err::solicitudInvalida(QStringLiteral("Cada forma de pago debe tener un monto mayor que cero."));
        p.referencia = campos::textoOpcional(o, clave_pago::kReferencia, QStringLiteral("referencia del pago"), 100);
        pagos.append(p);
    }
    return pagos;
}

QString metodoCabecera(const QList<Pago> &pagos)
{
    if (pagos.isEmpty())
        return QStringLiteral("Efectivo");
    for (const Pago &p : pagos)
        if (p.metodo != pagos.first().metodo)
            return QStringLiteral("Mixto");
    return pagos.first().metodo;
}

// The branch a sale takes its stock from: the shift's, else the seller's, else the main one.
qint64 sedeDeVenta(Contexto &c, qint64 negocio, const caja::Turno &turno)
{
    if (turno.idSede > 0)
        return turno.idSede;
    if (c.yo().idSede > 0)
        return c.yo().idSede;
    return stock::sedePrincipal(c.db, negocio);
}

// What an exit that finds less than it needs does: it refuses the whole sale (409,
// `stock_insuficiente`), naming the product that is short and how much it needed.
std::function<void(double)> faltaStock(const QString &nombre, qint64 idProducto, const QString &unidades, double pedido)
{
    return [nombre, idProducto, unidades, pedido](double hay) {
        const QString cuanto = unidades.isEmpty() ? QString::number(hay) : QStringLiteral("%1 %2").arg(QString::number(hay), unidades);
        throw ErrorApi(409, QStringLiteral("Stock insuficiente de %1: hay %2 y se necesitan %3")
                                .arg(nombre, cuanto, QString::number(stock::redondear(pedido))),
                       {{QStringLiteral("stock_insuficiente"), true}, {QStringLiteral("id_producto"), idProducto}});
    };
}

// What a sale's exits do when the branch holds less than they need, without negative stock:
// refuse the whole sale naming the product (`nombre`); with negative stock allowed, nothing.
stock::Falta faltaDe(const QString &nombre, qint64 idProducto, bool sinNegativo)
{
    if (!sinNegativo)
        return nullptr;
    return [nombre, idProducto](const QString &que, double pedido) { return faltaStock(nombre, idProducto, que, pedido); };
}

stock::Movimiento salidaDeVenta(qint64 idProducto, qint64 sede, qint64 idVenta, const QString &referencia)
{
    stock::Movimiento m;
    m.idProducto = idProducto;
    m.idSede = sede;
    m.tipo = QStringLiteral("VENTA");
    m.referencia = referencia;
    m.documento = QStringLiteral("venta");
    m.idDocumento = idVenta;
    return m;
}

// The exit of a product line from the branch's stock: a package line from the packaged stock (the
// rest of a part package of a product sold by fractions as loose pieces), a retail line as loose
// pieces, whole ones when the package holds several.
ruta_documento::MovimientoStock salidaDeLinea(const Linea &l, qint64 sede, const QString &codigo, bool sinNegativo)
{
    ruta_documento::MovimientoStock m;
    if (l.esMenudeo)
        m.partes.piezas = stock::porPiezas(true, l.unidadesPorEmpaque) ? double(stock::aPiezas(l.cantidad, l.unidadesPorEmpaque))
                                                                       : stock::redondear(l.cantidad * double(l.unidadesPorEmpaque));
    else
        m.partes = stock::partir(l.cantidad, stock::porPiezas(l.porFracciones, l.unidadesPorEmpaque), l.unidadesPorEmpaque);
    m.base = salidaDeVenta(l.idProducto, sede, 0, codigo);
    m.unidadesPorEmpaque = l.unidadesPorEmpaque;
    m.falta = faltaDe(QStringLiteral("«%1»").arg(l.nombre), l.idProducto, sinNegativo);
    return m;
}

// The cost of a service line, as the service editor adds it up: its labour and indirect cost and
// the supplies of its recipe and of the modifier options chosen with it (options of this service
// only), each quantity times the quantity sold, in the product's units, at the product's cost at
// the moment of the sale. The supplies marked to be discounted leave the branch's stock as a
// product sold directly would leave it: whole packages from the packaged stock and, for a product
// sold by fractions, the rest as loose pieces, opening packages when they do not reach; their
// cost is what the stock history gave those exits. What is taken is kept per sale, service and
// product for the credit notes that give it back. Without negative stock a supply short in the
// branch refuses the whole sale, as a product would. Here: the cost known before the exits, and
// the exits (each adds its value to `costo` once taken).
Dinero costoServicio(Contexto &c, const Linea &l, qint64 sede, qint64 idVenta, const QString &codigo, bool sinNegativo,
                     QList<ruta_documento::MovimientoStock> &salidas, Dinero &costoSalidas)
{
    const auto s = c.db.fila(QStringLiteral("SELECT COALESCE(costo_mano_obra, 0) AS mano_obra, COALESCE(costo_indirecto, 0) AS indirecto "
                                            "FROM servicios WHERE id_servicio = :s"),
                             {{":s", l.idServicio}});
    Dinero costo = s ? (Dinero::centavos(s->value(QStringLiteral("mano_obra")).toInteger())
                        + Dinero::centavos(s->value(QStringLiteral("indirecto")).toInteger())).porCantidad(l.cantidad)
                     : Dinero();
    QList<qint64> opciones;
    for (const QJsonValue &m : l.modificadores)
        if (const qint64 id = m.toObject().value(QStringLiteral("id_modificador")).toInteger(); id > 0)
            opciones.append(id);
    ParametrosLista p{{QStringLiteral(":s"), l.idServicio}};
    const QString columnas = QStringLiteral("i.id_producto, pr.nombre, pr.permite_menudeo, pr.unidades_por_empaque, pr.costo_unitario, "
                                            "i.cantidad, i.descontar_al_vender, i.posicion");
    QString sql = QStringLiteral("SELECT %1, 0 AS de_opcion FROM servicio_insumos i JOIN productos pr ON pr.id_producto = i.id_producto "
                                 "WHERE i.id_servicio = :s").arg(columnas);
    if (!opciones.isEmpty()) {
        p.append({QStringLiteral(":s2"), l.idServicio});
        sql += QStringLiteral(" UNION ALL SELECT %1, 1 AS de_opcion FROM servicio_modificador_insumos i "
                              "JOIN productos pr ON pr.id_producto = i.id_producto "
                              "JOIN servicio_modificadores o ON o.id_modificador = i.id_modificador "
                              "JOIN servicio_modificador_grupos g ON g.id_modificador_grupo = o.id_modificador_grupo "
                              "WHERE g.id_servicio = :s2 AND i.id_modificador IN (%2)")
                   .arg(columnas, listas::enLista(opciones, p));
    }
    // Per product, in recipe order and then the options', however many lines name it: what leaves
    // the stock and what only counts for the cost.
    struct Insumo {
        QString nombre;
        bool porFracciones = false;
        qint64 unidadesPorEmpaque = 1;
        qint64 costoUnitario = 0;
        double sale = 0;
        double soloCosto = 0;
    };
    QList<qint64> orden;
    QHash<qint64, Insumo> porProducto;
    for (const QJsonValue &v : c.db.filas(sql + QStringLiteral(" ORDER BY de_opcion, posicion"), p)) {
        const QJsonObject f = v.toObject();
        const qint64 producto = f.value(QStringLiteral("id_producto")).toInteger();
        Insumo &i = porProducto[producto];
        if (!orden.contains(producto)) {
            orden.append(producto);
            i.nombre = f.value(QStringLiteral("nombre")).toString();
            i.porFracciones = f.value(QStringLiteral("permite_menudeo")).toInteger() != 0;
            i.unidadesPorEmpaque = std::max<qint64>(1, f.value(QStringLiteral("unidades_por_empaque")).toInteger());
            i.costoUnitario = f.value(QStringLiteral("costo_unitario")).toInteger();
        }
        (f.value(QStringLiteral("descontar_al_vender")).toInteger() != 0 ? i.sale : i.soloCosto)
            += f.value(QStringLiteral("cantidad")).toDouble() * l.cantidad;
    }
    const QString referencia = QStringLiteral("%1 · %2").arg(codigo, l.nombre);
    for (const qint64 producto : std::as_const(orden)) {
        const Insumo &i = porProducto.value(producto);
        if (const double soloCosto = stock::redondear(i.soloCosto); soloCosto > 0)
            costo += Dinero::centavos(stock::valor(i.costoUnitario, soloCosto));
        const double cantidad = stock::redondear(i.sale);
        if (!(cantidad > 0))
            continue;
        const QString nombre = QStringLiteral("«%1» (insumo de «%2»)").arg(i.nombre, l.nombre);
        // Whole packages leave as a package line would; the rest of a product sold by fractions
        // as a retail line would.
        ruta_documento::MovimientoStock m;
        m.base = salidaDeVenta(producto, sede, idVenta, referencia);
        m.partes = stock::partir(cantidad, i.porFracciones, i.unidadesPorEmpaque);
        m.unidadesPorEmpaque = i.unidadesPorEmpaque;
        m.falta = faltaDe(nombre, producto, sinNegativo);
        m.despues = [&c, &costoSalidas, idVenta, idServicio = l.idServicio, producto, cantidad](qint64 valor) {
            costoSalidas += Dinero::centavos(valor);
            c.db.ejecutar(QStringLiteral("INSERT INTO venta_insumos (id_venta, id_servicio, id_producto, cantidad) VALUES (:v, :s, :p, :c) "
                                         "ON CONFLICT (id_venta, id_servicio, id_producto) DO UPDATE SET cantidad = venta_insumos.cantidad + excluded.cantidad"),
                          {{":v", idVenta}, {":s", idServicio}, {":p", producto}, {":c", cantidad}});
        };
        salidas.append(std::move(m));
    }
    return costo;
}

// The invoice of a sale. Its total is what the sale is worth before the customer's withholdings,
// and a sale charges no ICA tax: the withholdings travel apart from the taxes, ReteICA only when
// the business says so (`reteica_transmitir_dian` "1"); otherwise it is computed and kept on the
// sale all the same.
emision::Documento documentoElectronico(Contexto &c, const Liquidacion &liq, const QString &codigo)
{
    const bool conIca = configNegocio(c.db, liq.idNegocio).value(QStringLiteral("reteica_transmitir_dian")).toVariant().toString()
                        == QStringLiteral("1");
    emision::Documento d;
    d.origen = QStringLiteral("venta");
    d.tipo = QStringLiteral("factura");
    d.subtotal = liq.subtotal;
    d.iva = liq.iva;
    d.inc = liq.inc;
    d.total = liq.totalBruto;
    d.identificacionTercero = liq.cliente ? liq.cliente->value(QStringLiteral("identificacion")).toString() : QString();
    QJsonArray lineas;
    for (const Linea &l : liq.lineas)
        lineas.append(QJsonObject{{QStringLiteral("nombre"), l.nombre}, {QStringLiteral("cantidad"), l.cantidad},
                                  {QStringLiteral("base"), l.base.aJson()}, {QStringLiteral("impuesto"), l.impuesto.aJson()},
                                  {QStringLiteral("tributo"), l.tributo}, {QStringLiteral("tarifa"), l.ivaRate}});
    QJsonArray retenciones;
    for (const Retencion &r : liq.retenciones())
        if (conIca || r.tipo != QStringLiteral("ica"))
            retenciones.append(retencionJson(r.tipo, r.concepto, r.nombre, r.base, r.tarifa, r.valor));
    d.detalle = {{QStringLiteral("codigo"), codigo}, {QStringLiteral("lineas"), lineas}, {QStringLiteral("retenciones"), retenciones}};
    return d;
}

// ---- routes ------------------------------------------------------------------------------------------

Respuesta previsualizar(Contexto &c)
{
    const Liquidacion liq = liquidar(c, c.negocio(), c.req.cuerpo());
    for (const Linea &l : liq.lineas)
        if (l.requiereOrden)
            err::noProcesable(QStringLiteral("«%1» requiere una orden de servicio y no se puede vender directamente. "
                                             "Crea la orden, ejecútala y factúrala desde ahí.").arg(l.nombre));
    return Respuesta::ok(liq.json());
}

Respuesta registrarRuta(Contexto &c)
{
    return Respuesta::creado(registrar(c, c.negocio(), c.req.cuerpo()));
}

// GET /api/ventas/historial/<id_negocio>?page&per_page&search&sort_by&ascending
Respuesta historial(Contexto &c)
{
    const qint64 n = c.negocio();
    const listas::Pagina pg = listas::leerPagina(c.req, 50, 200);
    // Sort keys and the column each one orders by; anything else sorts by date.
    static const QHash<QString, QString> ordenes = {{QStringLiteral("fecha"), QStringLiteral("v.fecha")},
                                                    {QStringLiteral("id_venta"), QStringLiteral("v.id_venta")},
                                                    {QStringLiteral("codigo_comercial"), QStringLiteral("v.id_venta")},
                                                    {QStringLiteral("metodo_pago"), QStringLiteral("v.metodo_pago")},
                                                    {QStringLiteral("total"), QStringLiteral("v.total")}};
    const listas::Orden orden = listas::leerOrden(c.req, ordenes, QStringLiteral("fecha"), false);
    ParametrosLista p{{QStringLiteral(":n"), n}};
    // A sale's code ("VEN-001097", "#1097") is its number; any other text goes to the word index
    // (customer, identification, seller, the code's digits).
    const QString filtro = busqueda::condicionBusqueda(c.db, n, kIndice, c.req.q(QStringLiteral("search")).left(200), QStringLiteral("ven"),
                                                       QStringLiteral("v.numero"), QStringLiteral("v.id_venta"), p);
    const bool conBusqueda = !filtro.isEmpty();
    const QString donde = QStringLiteral("v.id_negocio = :n") + filtro;
    // The total of a plain list is the kept count (954); a search counts its matches up to a cap.
    constexpr qint64 kTopeConteo = 10000;
    qint64 total = 0;
    bool totalExacto = true;
    if (!conBusqueda) {
        total = c.db.valor(QStringLiteral("SELECT cuenta FROM resumen_ventas WHERE id_negocio = :n"), p).toLongLong();
    } else {
        total = listas::contarHasta(c.db, QStringLiteral("SELECT 1 FROM ventas v WHERE ") + donde, p, kTopeConteo + 1);
        totalExacto = total <= kTopeConteo;
        total = std::min(total, kTopeConteo);
    }
    const QList<qint64> ids = listas::idsDePagina(
        c.db, QStringLiteral("SELECT v.id_venta FROM ventas v WHERE %1 ORDER BY %2 %3, v.id_venta %3").arg(donde, orden.sql, orden.direccion()),
        p, pg, total);
    // Today's figures on the business's day, as the home panel's: what was sold net of today's
    // notes, before withholdings, and the sales made (one voided today is none).
    const QString hoy = c.hoy().toString(Qt::ISODate);
    const cifras_ventas::Dia dia = cifras_ventas::porDia(c.db, n, c.hoy(), c.hoy().addDays(1))[hoy];
    QJsonObject out = listas::pagina(QStringLiteral("items"), documentos(c.db, ids), total, pg);
    out.insert(QStringLiteral("sort_by"), orden.clave);
    out.insert(QStringLiteral("ascending"), orden.ascendente);
    out.insert(QStringLiteral("total_exacto"), totalExacto);
    out.insert(QStringLiteral("resumen_hoy"),
               QJsonObject{{QStringLiteral("fecha"), hoy}, {QStringLiteral("cantidad"), dia.ventas}, {QStringLiteral("total"), dia.total.aJson()}});
    return Respuesta::ok(out);
}
}

// ---- the stored sale -----------------------------------------------------------------------------

QJsonArray documentos(BaseDatos &db, const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return {};
    ParametrosLista p;
    const QString lista = listas::enLista(ids, p);
    // The sales, their lines and their payment parts: three reads in one round trip.
    const QList<QJsonArray> leidas = db.filasJuntas(
        {{QStringLiteral("SELECT %1 FROM ventas v LEFT JOIN cuentas_por_cobrar x ON x.id_venta = v.id_venta "
                         "WHERE v.id_venta IN (%2)").arg(kColumnasVenta, lista),
          p},
         {QStringLiteral("SELECT id_venta, id_detalle, tipo_item, id_producto, id_servicio, nombre, unidad_medida, cantidad, es_menudeo, "
                         "precio_unitario, subtotal, iva_rate, tributo, base_gravable, valor_impuesto, modificadores FROM venta_detalles "
                         "WHERE id_venta IN (%1) ORDER BY id_venta, posicion").arg(lista),
          p},
         {QStringLiteral("SELECT id_venta, metodo, monto, referencia FROM venta_pagos WHERE id_venta IN (%1) "
                         "ORDER BY id_venta, posicion").arg(lista),
          p, FormatoFila()}});
    QHash<qint64, QJsonObject> porId;
    for (const QJsonValue &f : leidas.at(0)) {
        QJsonObject o = f.toObject();
        porId.insert(o.value(QStringLiteral("id_venta")).toInteger(), o);
    }
    QHash<qint64, QJsonArray> detalles, pagos;
    QHash<qint64, std::pair<Dinero, Dinero>> inc;   // base, tax of INC lines
    for (const QJsonValue &f : leidas.at(1)) {
        QJsonObject d = f.toObject();
        const qint64 v = d.take(QStringLiteral("id_venta")).toInteger();
        if (d.value(QStringLiteral("tributo")).toString() == QStringLiteral("INC")) {
            inc[v].first += Dinero::centavos(d.value(QStringLiteral("base_gravable")).toInteger());
            inc[v].second += Dinero::centavos(d.value(QStringLiteral("valor_impuesto")).toInteger());
        }
        d = BaseDatos::aSalida(d, kFormatoDetalle);
        sinNulos(d);
        detalles[v].append(d);
    }
    for (const QJsonValue &f : leidas.at(2)) {
        QJsonObject o = f.toObject();
        const qint64 v = o.take(QStringLiteral("id_venta")).toInteger();
        if (o.value(QStringLiteral("referencia")).toString().isEmpty())
            o.remove(QStringLiteral("referencia"));
        pagos[v].append(o);
    }
    QHash<qint64, QJsonObject> completos;
    for (auto it = porId.cbegin(); it != porId.cend(); ++it) {
        const qint64 id = it.key();
        const QJsonObject &crudo = it.value();
        const auto cent = [&](const char *k) { return Dinero::centavos(crudo.value(QLatin1String(k)).toInteger()); };
        QJsonObject o = BaseDatos::aSalida(crudo, kFormatoVenta);
        if (!crudo.value(QStringLiteral("saldo_por_cobrar")).isNull())
            o.insert(QStringLiteral("saldo_por_cobrar"), cent("saldo_por_cobrar").aJson());
        sinNulos(o);
        o.insert(QStringLiteral("detalles"), detalles.value(id));
        o.insert(QStringLiteral("pagos"), pagos.value(id));
        QJsonArray impuestos;
        if (inc.value(id).second > Dinero())
            impuestos.append(QJsonObject{{QStringLiteral("tributo"), QStringLiteral("INC")},
                                         {QStringLiteral("valor"), inc.value(id).second.aJson()},
                                         {QStringLiteral("base"), inc.value(id).first.aJson()}});
        o.insert(QStringLiteral("impuestos"), impuestos);
        QJsonArray rets;
        if (cent("valor_retencion") > Dinero()) {
            const QString codigo = o.value(QStringLiteral("concepto_retencion")).toString();
            const auto concepto = retenciones::concepto(codigo);
            rets.append(retencionJson(QStringLiteral("fuente"), codigo, concepto ? concepto->nombre : QString(),
                                      cent("base_retencion"), o.value(QStringLiteral("tarifa_retencion")).toDouble(), cent("valor_retencion")));
        }
        if (cent("valor_reteiva") > Dinero())
            rets.append(retencionJson(QStringLiteral("iva"), QStringLiteral("reteiva"), QStringLiteral("ReteIVA"), cent("iva"),
                                      o.value(QStringLiteral("tarifa_reteiva")).toDouble(), cent("valor_reteiva")));
        if (cent("valor_reteica") > Dinero())
            rets.append(retencionJson(QStringLiteral("ica"), QString(), QStringLiteral("ReteICA"), cent("subtotal"),
                                      std::round(o.value(QStringLiteral("tarifa_reteica")).toDouble() * 100.0) / 1000.0,
                                      cent("valor_reteica")));
        o.insert(QStringLiteral("retenciones"), rets);
        completos.insert(id, o);
    }
    return listas::enOrden(ids, completos);
}

QJsonObject documento(BaseDatos &db, qint64 idVenta)
{
    const QJsonArray a = documentos(db, {idVenta});
    return a.isEmpty() ? QJsonObject() : a.first().toObject();
}

// ---- registration -------------------------------------------------------------------------------------

const ruta_documento::Destino &destinoEmision()
{
    static const ruta_documento::Destino d{QStringLiteral("ventas"), QStringLiteral("id_venta"), QStringLiteral("cufe")};
    return d;
}

namespace {
QList<certificados_retencion::Retencion> retencionesPracticadas(const Liquidacion &liq, const QString &tipoDocumento, qint64 idDocumento,
                                                                const QString &fecha)
{
    QList<certificados_retencion::Retencion> out;
    if (!liq.cliente)
        return out;
    for (const Retencion &r : liq.retenciones()) {
        certificados_retencion::Retencion w;
        w.tipoDocumento = tipoDocumento;
        w.idDocumento = idDocumento;
        w.fecha = fecha.left(10);
        w.tercero = QStringLiteral("cliente");
        w.idTercero = liq.cliente->value(QStringLiteral("id_cliente")).toInteger();
        w.nombreTercero = liq.cliente->value(QStringLiteral("nombre")).toString();
        w.identificacion = liq.cliente->value(QStringLiteral("identificacion")).toString();
        w.tipo = r.tipo;
        w.concepto = r.tipo == QStringLiteral("fuente") ? r.nombre
                     : r.tipo == QStringLiteral("iva")  ? QStringLiteral("Impuesto sobre las ventas (IVA)")
                                                        : QStringLiteral("Industria y comercio, actividad %1").arg(r.concepto);
        w.base = r.base;
        w.tarifaMilesimas = std::llround(r.tarifa * 1000.0);
        w.valor = r.valor;
        out.append(w);
    }
    return out;
}
}

namespace {
QString codigoVenta(qint64 numero)
{
    return QStringLiteral("VEN-%1").arg(numero, 6, 10, QLatin1Char('0'));
}

// A sale's number. On PostgreSQL it is taken as late as the sale's transaction allows: the series'
// row of the business stays locked from the number to the commit, and every other sale of the
// business waits for it. Until then the sale has a provisional number (negative, never one of the
// series) and code, its own among the business's sales, and the register movements and the audit
// entry written meanwhile name that code; numerar() takes the number, gives it to the sale, puts
// the sale's code in those texts and adds the code's digits to the sale's search words, all in one
// statement. Every text written after it names the sale's code. On SQLite one writer holds the
// whole database until it commits anyway: the number is taken with the sale, and numerar() has
// nothing left to do.
class NumeroVenta {
public:
    NumeroVenta(Contexto &c, qint64 negocio) : c_(c), negocio_(negocio)
    {
        if (c.db.motor() != BaseDatos::Motor::PostgreSQL) {
            numero_ = numeracion::siguiente(c.db, negocio, QStringLiteral("venta"));
            codigo_ = codigoVenta(numero_);
            return;
        }
        const quint64 azar = QRandomGenerator::system()->generate64() >> 2;
        numero_ = -qint64(azar) - 1;
        codigo_ = QStringLiteral("VEN-?%1").arg(azar, 16, 16, QLatin1Char('0'));
    }
    qint64 numero() const { return numero_; }
    const QString &codigo() const { return codigo_; }

    // `auditada`: the moment before the sale's audit entry was written (empty: not written yet).
    void numerar(qint64 idVenta, qint64 idCaja, const QString &auditada = {})
    {
        if (numero_ > 0)
            return;
        // The code as codigoVenta() writes it, six digits at least; its search words as
        // busqueda::terminos() makes them of the digits (also without the leading zeros), each
        // once per sale. The audit entry is found by the business's date index.
        const QString auditoria = QStringLiteral("UPDATE auditoria SET detalle = replace(detalle, :prov2, (SELECT codigo FROM c)) "
                                                 "WHERE id_negocio = :n2 AND fecha >= :fa AND entidad = :e AND id_registro = :r RETURNING 1");
        ParametrosLista p{{QStringLiteral(":n"), negocio_}, {QStringLiteral(":v"), idVenta}, {QStringLiteral(":prov"), codigo_},
                          {QStringLiteral(":caja"), idCaja}, {QStringLiteral(":v2"), idVenta}, {QStringLiteral(":n3"), negocio_},
                          {QStringLiteral(":e2"), kIndice}, {QStringLiteral(":v3"), idVenta}, {QStringLiteral(":e3"), kIndice},
                          {QStringLiteral(":v4"), idVenta}};
        if (!auditada.isEmpty())
            p << std::pair{QStringLiteral(":prov2"), QVariant(codigo_)} << std::pair{QStringLiteral(":n2"), QVariant(negocio_)}
              << std::pair{QStringLiteral(":fa"), QVariant(auditada)} << std::pair{QStringLiteral(":e"), QVariant(kEntidad)}
              << std::pair{QStringLiteral(":r"), QVariant(QString::number(idVenta))};
        const auto f = c_.db.fila(
            QStringLiteral("WITH s AS (INSERT INTO series (id_negocio, serie, ultimo) VALUES (:n, 'venta', 1) ON CONFLICT (id_negocio, serie) "
                           "DO UPDATE SET ultimo = series.ultimo + 1 RETURNING ultimo), "
                           "c AS (SELECT ultimo, 'VEN-' || lpad(ultimo::text, GREATEST(6, length(ultimo::text)), '0') AS codigo FROM s), "
                           "v AS (UPDATE ventas SET numero = (SELECT ultimo FROM c), codigo_comercial = (SELECT codigo FROM c) "
                           "WHERE id_venta = :v RETURNING 1), "
                           "m AS (UPDATE caja_movimientos SET concepto = replace(concepto, :prov, (SELECT codigo FROM c)) "
                           "WHERE id_caja_sesion = :caja AND id_referencia = :v2 AND categoria = 'venta' RETURNING 1), "
                           "w AS (INSERT INTO busqueda_terminos (id_negocio, entidad, termino, id_registro) "
                           "SELECT DISTINCT CAST(:n3 AS BIGINT), :e2, x.t, CAST(:v3 AS BIGINT) FROM c CROSS JOIN LATERAL (VALUES (substr(c.codigo, 5)), (c.ultimo::text)) AS x(t) "
                           "WHERE NOT EXISTS (SELECT 1 FROM busqueda_terminos b WHERE b.entidad = :e3 AND b.id_registro = :v4 AND b.termino = x.t) "
                           "RETURNING 1), "
                           "a AS (%1) "
                           "SELECT c.ultimo, c.codigo, (SELECT COUNT(*) FROM v) AS ventas, (SELECT COUNT(*) FROM w) AS palabras, "
                           "(SELECT COUNT(*) FROM a) AS auditorias FROM c")
                .arg(auditada.isEmpty() ? QStringLiteral("SELECT 1 WHERE false") : auditoria),
            p);
        if (!f || f->value(QStringLiteral("ventas")).toInteger() != 1)
            throw std::logic_error("venta: la numeración no encontró la venta");
        if (!auditada.isEmpty() && f->value(QStringLiteral("auditorias")).toInteger() != 1) {
            // The clock went back since: the entry is looked for among all the business's.
            c_.db.ejecutar(QStringLiteral("UPDATE auditoria SET detalle = replace(detalle, :p, :c) WHERE id_negocio = :n AND entidad = :e "
                                          "AND id_registro = :r"),
                           {{":p", codigo_}, {":c", f->value(QStringLiteral("codigo")).toString()}, {":n", negocio_}, {":e", kEntidad},
                            {":r", QString::number(idVenta)}});
        }
        numero_ = f->value(QStringLiteral("ultimo")).toInteger();
        codigo_ = f->value(QStringLiteral("codigo")).toString();
        if (codigo_ != codigoVenta(numero_))
            throw std::logic_error("venta: el código de la numeración no es el de la venta");
    }

private:
    Contexto &c_;
    qint64 negocio_;
    qint64 numero_ = 0;
    QString codigo_;
};
}

void guardarRetenciones(Contexto &c, const Liquidacion &liq, const QString &tipoDocumento, qint64 idDocumento, const QString &fecha)
{
    for (const certificados_retencion::Retencion &w : retencionesPracticadas(liq, tipoDocumento, idDocumento, fecha))
        certificados_retencion::registrar(c, w);
}

QList<ruta_documento::MovimientoStock> insumosDevueltos(Contexto &c, qint64 idVenta, qint64 idServicio, double desde, double hasta,
                                                        const stock::Movimiento &base)
{
    QList<ruta_documento::MovimientoStock> out;
    const auto parte = [](double cantidad, double fraccion) { return fraccion >= 1 ? cantidad : stock::redondear(cantidad * fraccion); };
    for (const QJsonValue &v : c.db.filas(QStringLiteral("SELECT i.id_producto, i.cantidad, p.permite_menudeo, p.unidades_por_empaque "
                                                         "FROM venta_insumos i JOIN productos p ON p.id_producto = i.id_producto "
                                                         "WHERE i.id_venta = :v AND i.id_servicio = :s ORDER BY i.id_producto"),
                                          {{":v", idVenta}, {":s", idServicio}})) {
        const QJsonObject f = v.toObject();
        const double tomado = f.value(QStringLiteral("cantidad")).toDouble();
        const qint64 unidades = std::max<qint64>(1, f.value(QStringLiteral("unidades_por_empaque")).toInteger());
        const bool porFracciones = f.value(QStringLiteral("permite_menudeo")).toInteger() != 0;
        stock::Partes vuelve;
        if (stock::porPiezas(porFracciones, unidades)) {
            // In whole pieces: each note the pieces of its share, so that together the notes give
            // back exactly the pieces the sale took.
            const qint64 piezas = stock::aPiezas(tomado, unidades);
            const auto piezasHasta = [&](double fraccion) { return fraccion >= 1 ? piezas : std::llround(double(piezas) * fraccion); };
            const qint64 n = piezasHasta(hasta) - piezasHasta(desde);
            if (n <= 0)
                continue;
            vuelve = stock::partirPiezas(n, unidades);
        } else {
            const double cantidad = stock::redondear(parte(tomado, hasta) - parte(tomado, desde));
            if (!(cantidad > 0))
                continue;
            vuelve = stock::partir(cantidad, porFracciones, unidades);
        }
        // Back the way the sale took it: whole packages, and loose pieces of a product sold by fractions.
        ruta_documento::MovimientoStock m;
        m.clase = ruta_documento::MovimientoStock::Clase::Regreso;
        m.base = base;
        m.base.idProducto = f.value(QStringLiteral("id_producto")).toInteger();
        m.partes = vuelve;
        m.unidadesPorEmpaque = unidades;
        out.append(std::move(m));
    }
    return out;
}

const QString &entidad()
{
    return kEntidad;
}

QString sinUsuario()
{
    return QStringLiteral("Solo los usuarios del negocio pueden registrar ventas");
}

QJsonObject registrar(Contexto &c, qint64 n, const QJsonObject &b, const OpcionesRegistro &opciones)
{
    ruta_documento::Ruta ruta(c, kEntidad);
    return registrar(c, n, b, ruta, opciones);
}

// On routes of business users only (sinUsuario()): the sale is the seller's, in their shift.
QJsonObject registrar(Contexto &c, qint64 n, const QJsonObject &b, ruta_documento::Ruta &ruta, const OpcionesRegistro &opciones)
{
    const Llamante &yo = c.yo();
    // Every statement of a sale finds its rows by key whatever their values: each keeps its plan
    // from one sale to the next (the numbering, the stock's, the triggers that run at the commit),
    // where planning them for every sale took about as long as running them.
    c.db.planesGenericos();
    // The business's settings, read once: its clock, its stock rule, its credit term.
    const QJsonObject config = configNegocio(c.db, n);
    c.conocerZona(config.value(QStringLiteral("zona_horaria")).toString());
    const Liquidacion liq = liquidar(c, n, b);
    for (const Linea &l : liq.lineas)
        if (l.requiereOrden && !opciones.desdeOrdenServicio)
            err::noProcesable(QStringLiteral("«%1» requiere una orden de servicio y no se puede vender directamente. "
                                             "Crea la orden, ejecútala y factúrala desde ahí.").arg(l.nombre));

    // The charge: sale type, payment parts, cash received, credit term.
    const QString tipoTexto = campos::texto(b, clave_venta::kTipoVenta, QStringLiteral("tipo de venta"), 20).toLower();
    bool credito = false;
    if (tipoTexto == QStringLiteral("crédito") || tipoTexto == QStringLiteral("credito"))
        credito = true;
    else if (tipoTexto != QStringLiteral("contado"))
        err::solicitudInvalida(QStringLiteral("El tipo de venta debe ser Contado o Crédito"));
    const QString metodoPedido = campos::textoOpcional(b, clave_venta::kMetodoPago, QStringLiteral("método de pago"), 40);
    const QList<Pago> pagos = leerPagos(b);
    Dinero pagado, efectivo;
    for (const Pago &p : pagos) {
        pagado += p.monto;
        if (esEfectivo(p.metodo))
            efectivo += p.monto;
    }
    QString metodo;
    std::optional<qint64> dias;
    if (const auto d = campos::enteroOpcional(b, clave_venta::kDiasCredito, QStringLiteral("días de crédito"))) {
        if (*d < 1 || *d > kDiasCreditoMax)
            err::solicitudInvalida(QStringLiteral("Los días de crédito deben estar entre 1 y %1").arg(kDiasCreditoMax));
        dias = *d;
    }
    if (credito) {
        if (!liq.cliente)
            err::solicitudInvalida(QStringLiteral("Las ventas a crédito requieren un cliente asignado"));
        if (pagado > liq.totalFinal)
            err::solicitudInvalida(QStringLiteral("Las formas de pago se pasan del total. El vuelto no se registra como pago."));
        if (pagado == liq.totalFinal)
            err::solicitudInvalida(QStringLiteral("No queda saldo por deber: esta venta es de contado."));
        metodo = QStringLiteral("Crédito");
        if (!dias)
            dias = std::clamp<qint64>(config.value(QStringLiteral("venta_dias_credito_default")).toInteger(30), 1, kDiasCreditoMax);
    } else if (!pagos.isEmpty()) {
        if (pagado != liq.totalFinal)
            err::solicitudInvalida(QStringLiteral("Las formas de pago (%1) no suman el total de la venta (%2)")
                                       .arg(textoPesos(pagado), textoPesos(liq.totalFinal)));
        metodo = metodoCabecera(pagos);
    } else {
        metodo = metodoPedido.isEmpty() ? QStringLiteral("Efectivo") : metodoPedido;
        if (!metodosPago().contains(metodo))
            err::solicitudInvalida(QStringLiteral("Forma de pago no reconocida: %1.").arg(metodo));
        if (esEfectivo(metodo))
            efectivo = liq.totalFinal;
    }
    const auto recibido = montoOpcional(b, clave_venta::kEfectivoRecibido, QStringLiteral("efectivo recibido"));
    if (const auto cambioPedido = montoOpcional(b, clave_venta::kCambio, QStringLiteral("cambio")); cambioPedido && !recibido)
        err::solicitudInvalida(QStringLiteral("El cambio se envía junto con el efectivo recibido"));
    std::optional<Dinero> cambio;
    if (recibido) {
        if (efectivo <= Dinero())
            err::solicitudInvalida(QStringLiteral("La venta no tiene una parte en efectivo para recibir dinero"));
        if (*recibido < efectivo)
            err::solicitudInvalida(QStringLiteral("El efectivo recibido (%1) no cubre la parte en efectivo (%2)")
                                       .arg(textoPesos(*recibido), textoPesos(efectivo)));
        cambio = *recibido - efectivo;
    }
    const bool pideFactura = campos::booleano(b, clave_venta::kFacturarElectronicamente, QStringLiteral("facturar electrónicamente"))
                                 .value_or(false);

    // The seller's open shift.
    const auto turno = caja::turnoYSede(c, n, yo.idUsuario);
    if (!turno)
        throw ErrorApi(409, QStringLiteral("Debes abrir tu caja antes de registrar ventas. Ábrela para continuar."),
                       {{clave_venta::kRequiereCaja, true}});
    // An electronic invoice needs the customer's invoicing data; without a customer the sale is
    // an internal receipt.
    const bool factura = pideFactura && liq.cliente && emision::emisor().activa(c);
    if (factura) {
        const QStringList faltan = camposFaltantes(*liq.cliente);
        if (!faltan.isEmpty()) {
            QStringList nombres;
            for (const QString &k : faltan)
                nombres << nombreCampo(k);
            throw ErrorApi(422, QStringLiteral("Faltan datos del cliente para facturar electrónicamente: %1.").arg(nombres.join(QStringLiteral(", "))),
                           {{clave_venta::kClienteIncompleto, true}, {clave_venta::kCamposFaltantes, QJsonArray::fromStringList(faltan)}});
        }
    }

    const std::optional<qint64> caja = turno->id;
    const qint64 sede = sedeDeVenta(c, n, *turno);
    // What other sales wait for, the number (NumeroVenta) and the products' rows, is taken last:
    // what only this sale writes goes first.
    ruta.existenciasAlFinal();
    NumeroVenta numero(c, n);
    const QString fecha = c.ahoraIso();
    const QString vence = credito ? c.hoy().addDays(*dias).toString(Qt::ISODate) : QString();
    const auto centavos = [](const std::optional<Dinero> &d) { return d ? QVariant(d->centavos()) : QVariant(); };

    // The priced sale, with its provisional number.
    const qint64 id = ruta.precio([&] {
        return c.db.insertar(QStringLiteral(
            "INSERT INTO ventas (id_negocio, id_sede, id_usuario, nombre_usuario, id_cliente, nombre_cliente, identificacion_cliente, "
            "id_caja_sesion, numero, codigo_comercial, fecha, estado, tipo_venta, metodo_pago, subtotal, iva, inc, propina, total_bruto, "
            "concepto_retencion, tarifa_retencion, base_retencion, valor_retencion, tarifa_reteiva, valor_reteiva, tarifa_reteica, "
            "valor_reteica, total, efectivo_recibido, cambio, dias_credito, fecha_vencimiento, facturar_electronicamente, "
            "tipo_documento_dian, creado_en) "
            "VALUES (:n, :sede, :u, :nu, :cli, :ncli, :icli, :caja, :num, :cod, :f, 'registrada', :tv, :mp, :sub, :iva, :inc, :prop, :tb, "
            ":cr, :tr, :br, :vr, :tiva, :viva, :tica, :vica, :tot, :rec, :cam, :dias, :vence, :fe, :tdd, :f2) RETURNING id_venta"),
            ParametrosLista{
                {QStringLiteral(":n"), n}, {QStringLiteral(":sede"), sede}, {QStringLiteral(":u"), yo.idUsuario},
                {QStringLiteral(":nu"), yo.nombreCompleto.isEmpty() ? yo.username : yo.nombreCompleto},
                {QStringLiteral(":cli"), liq.cliente ? QVariant(liq.cliente->value(QStringLiteral("id_cliente")).toInteger()) : QVariant()},
                {QStringLiteral(":ncli"), liq.cliente ? QVariant(liq.cliente->value(QStringLiteral("nombre")).toString()) : QVariant()},
                {QStringLiteral(":icli"), liq.cliente ? QVariant(liq.cliente->value(QStringLiteral("identificacion")).toString()) : QVariant()},
                {QStringLiteral(":caja"), *caja}, {QStringLiteral(":num"), numero.numero()}, {QStringLiteral(":cod"), numero.codigo()},
                {QStringLiteral(":f"), fecha}, {QStringLiteral(":tv"), credito ? QStringLiteral("Crédito") : QStringLiteral("Contado")},
                {QStringLiteral(":mp"), metodo}, {QStringLiteral(":sub"), liq.subtotal.centavos()}, {QStringLiteral(":iva"), liq.iva.centavos()},
                {QStringLiteral(":inc"), liq.inc.centavos()}, {QStringLiteral(":prop"), liq.propina.centavos()},
                {QStringLiteral(":tb"), liq.totalBruto.centavos()},
                {QStringLiteral(":cr"), liq.concepto.isEmpty() ? QVariant() : QVariant(liq.concepto)},
                {QStringLiteral(":tr"), liq.concepto.isEmpty() ? QVariant() : QVariant(liq.tarifaRetencion)},
                {QStringLiteral(":br"), liq.baseRetencion.centavos()}, {QStringLiteral(":vr"), liq.valorRetencion.centavos()},
                {QStringLiteral(":tiva"), liq.valorReteiva > Dinero() ? QVariant(liq.tarifaReteiva) : QVariant()},
                {QStringLiteral(":viva"), liq.valorReteiva.centavos()},
                {QStringLiteral(":tica"), liq.valorReteica > Dinero() ? QVariant(liq.tarifaReteica) : QVariant()},
                {QStringLiteral(":vica"), liq.valorReteica.centavos()}, {QStringLiteral(":tot"), liq.totalFinal.centavos()},
                {QStringLiteral(":rec"), centavos(recibido)}, {QStringLiteral(":cam"), centavos(cambio)},
                {QStringLiteral(":dias"), credito ? QVariant(*dias) : QVariant()},
                {QStringLiteral(":vence"), credito ? QVariant(vence) : QVariant()}, {QStringLiteral(":fe"), pideFactura ? 1 : 0},
                {QStringLiteral(":tdd"), factura ? QVariant(QStringLiteral("factura")) : QVariant()}, {QStringLiteral(":f2"), fecha}});
    });
    // The code's digits only: its prefix is shared by every sale and would make a search word
    // that matches them all. They come with the number when it is taken later (NumeroVenta).
    QStringList palabras{liq.cliente ? liq.cliente->value(QStringLiteral("nombre")).toString() : QString(),
                         liq.cliente ? liq.cliente->value(QStringLiteral("identificacion")).toString() : QString(),
                         liq.cliente ? clientes::claveIdentificacion(liq.cliente->value(QStringLiteral("identificacion")).toString()) : QString(),
                         yo.nombreCompleto.isEmpty() ? yo.username : yo.nombreCompleto};
    if (numero.numero() > 0)
        palabras.prepend(QStringLiteral("%1").arg(numero.numero(), 6, 10, QLatin1Char('0')));
    busqueda::indexarNuevo(c.db, n, kIndice, id, palabras);

    // What will leave the stock, in cart order (it leaves after the sale's other rows, below). A
    // service line's cost is known once its supplies have left.
    const bool sinNegativo = !config.value(QStringLiteral("inventario_permitir_negativo")).toBool();
    std::vector<Dinero> costos(size_t(liq.lineas.size()));
    QList<ruta_documento::MovimientoStock> salidas;
    for (qsizetype k = 0; k < liq.lineas.size(); ++k) {
        const Linea &l = liq.lineas.at(k);
        if (l.tipoItem == QStringLiteral("producto")) {
            costos[size_t(k)] = l.costo;
            salidas.append(salidaDeLinea(l, sede, numero.codigo(), sinNegativo));
        } else {
            costos[size_t(k)] = costoServicio(c, l, sede, id, numero.codigo(), sinNegativo, salidas, costos[size_t(k)]);
        }
    }
    const std::vector<Dinero> costosSinSalidas = costos;

    // What each payment part brings to the seller's shift (only cash counts in the drawer).
    QList<Pago> alaCaja = pagos;
    if (!credito && pagos.isEmpty() && liq.totalFinal > Dinero())
        alaCaja.append({metodo, liq.totalFinal, QString()});
    QList<caja::PagoEnCaja> movimientos;
    for (const Pago &p : alaCaja) {
        caja::PagoEnCaja mov;
        mov.idCajaSesion = *caja;
        mov.concepto = credito ? QStringLiteral("Abono inicial venta %1").arg(numero.codigo()) : QStringLiteral("Venta %1").arg(numero.codigo());
        mov.metodoPago = p.metodo;
        mov.montoCentavos = p.monto.centavos();
        movimientos.append(mov);
    }
    ruta.caja(movimientos);

    // A credit sale leaves a receivable and raises the customer's balance.
    if (credito) {
        const qint64 idCliente = liq.cliente->value(QStringLiteral("id_cliente")).toInteger();
        const Dinero saldo = liq.totalFinal - pagado;
        ruta.saldo({.cuenta = [&](qint64 idVenta) {
                        const qint64 idCxc = c.db.insertar(QStringLiteral(
                            "INSERT INTO cuentas_por_cobrar (id_negocio, id_cliente, id_venta, monto, saldo_pendiente, fecha, fecha_vencimiento, "
                            "estado, actualizado_en) VALUES (:n, :c, :v, :m, :s, :f, :fv, 'pendiente', :f2) RETURNING id_cxc"),
                            {{":n", n}, {":c", idCliente}, {":v", idVenta}, {":m", liq.totalFinal.centavos()}, {":s", saldo.centavos()},
                             {":f", fecha}, {":fv", vence}, {":f2", fecha}});
                        for (const Pago &p : pagos)
                            c.db.ejecutar(QStringLiteral("INSERT INTO abonos_cxc (id_cxc, id_negocio, id_usuario, monto, metodo_pago, origen, "
                                                         "id_caja_sesion, fecha) VALUES (:x, :n, :u, :m, :mp, 'inicial', :s, :f)"),
                                          {{":x", idCxc}, {":n", n}, {":u", yo.idUsuario}, {":m", p.monto.centavos()}, {":mp", p.metodo},
                                           {":s", *caja}, {":f", fecha}});
                    },
                    .idCliente = idCliente,
                    .cambioCliente = saldo,
                    .fecha = fecha});
    }

    ruta.impuestos(retencionesPracticadas(liq, QStringLiteral("venta"), id, fecha));

    // The sale's lines and payment parts, each kind in one statement, sent with the statement that
    // follows them (nothing reads what they give back).
    ruta.asiento([&](qint64 idVenta) {
        ParametrosLista p{{QStringLiteral(":v"), idVenta}};
        QStringList filas;
        for (qsizetype k = 0; k < liq.lineas.size(); ++k) {
            const Linea &l = liq.lineas.at(k);
            const QString i = QString::number(k);
            filas << QStringLiteral("(:v, :pos%1, :ti%1, :p%1, :s%1, :nom%1, :um%1, :cant%1, :men%1, :pu%1, :sub%1, :rate%1, :trib%1, "
                                    ":base%1, :imp%1, :costo%1, :mods%1)").arg(i);
            p << std::pair{QStringLiteral(":pos") + i, QVariant(l.posicion)} << std::pair{QStringLiteral(":ti") + i, QVariant(l.tipoItem)}
              << std::pair{QStringLiteral(":p") + i, l.idProducto > 0 ? QVariant(l.idProducto) : QVariant()}
              << std::pair{QStringLiteral(":s") + i, l.idServicio > 0 ? QVariant(l.idServicio) : QVariant()}
              << std::pair{QStringLiteral(":nom") + i, QVariant(l.nombre)} << std::pair{QStringLiteral(":um") + i, QVariant(l.unidadMedida)}
              << std::pair{QStringLiteral(":cant") + i, QVariant(l.cantidad)} << std::pair{QStringLiteral(":men") + i, QVariant(l.esMenudeo ? 1 : 0)}
              << std::pair{QStringLiteral(":pu") + i, QVariant(l.precioUnitario.centavos())}
              << std::pair{QStringLiteral(":sub") + i, QVariant(l.total.centavos())} << std::pair{QStringLiteral(":rate") + i, QVariant(l.ivaRate)}
              << std::pair{QStringLiteral(":trib") + i, QVariant(l.tributo)} << std::pair{QStringLiteral(":base") + i, QVariant(l.base.centavos())}
              << std::pair{QStringLiteral(":imp") + i, QVariant(l.impuesto.centavos())}
              << std::pair{QStringLiteral(":costo") + i, QVariant(stock::acotado(costos[size_t(k)]).centavos())}
              << std::pair{QStringLiteral(":mods") + i, QVariant(QString::fromUtf8(QJsonDocument(l.modificadores).toJson(QJsonDocument::Compact)))};
        }
        c.db.ejecutarDespues(QStringLiteral("INSERT INTO venta_detalles (id_venta, posicion, tipo_item, id_producto, id_servicio, nombre, unidad_medida, "
                                     "cantidad, es_menudeo, precio_unitario, subtotal, iva_rate, tributo, base_gravable, valor_impuesto, costo, "
                                     "modificadores) VALUES ") + filas.join(QStringLiteral(", ")),
                      p);
        if (pagos.isEmpty())
            return;
        ParametrosLista pp{{QStringLiteral(":v"), idVenta}};
        QStringList partes;
        for (int k = 0; k < pagos.size(); ++k) {
            const QString i = QString::number(k);
            partes << QStringLiteral("(:v, :p%1, :m%1, :mo%1, :r%1)").arg(i);
            pp << std::pair{QStringLiteral(":p") + i, QVariant(k + 1)} << std::pair{QStringLiteral(":m") + i, QVariant(pagos.at(k).metodo)}
               << std::pair{QStringLiteral(":mo") + i, QVariant(pagos.at(k).monto.centavos())}
               << std::pair{QStringLiteral(":r") + i, QVariant(pagos.at(k).referencia)};
        }
        c.db.ejecutarDespues(QStringLiteral("INSERT INTO venta_pagos (id_venta, posicion, metodo, monto, referencia) VALUES ") + partes.join(QStringLiteral(", ")),
                      pp);
    });

    // An electronic invoice carries the sale's code: it is numbered first.
    QJsonValue fe;
    if (factura) {
        numero.numerar(id, *caja);
        fe = ruta.emitir(documentoElectronico(c, liq, numero.codigo()), destinoEmision()).json();
    }

    // The stored sale as the answer carries it, read before the rows the other sales wait for are
    // taken; the number is the only thing of it that changes after this.
    QJsonObject venta = documento(c.db, id);
    const QString provisional = numero.codigo();
    const QString antesDeAuditar = c.ahoraIso();
    ruta.auditar(QStringLiteral("CREAR"), QStringLiteral("%1 por %2 (%3)").arg(provisional, textoPesos(liq.totalFinal), metodo));
    numero.numerar(id, *caja, antesDeAuditar);
    venta.insert(QStringLiteral("numero"), numero.numero());
    venta.insert(QStringLiteral("codigo_comercial"), numero.codigo());
    const QString codigo = numero.codigo();

    // What leaves the stock: the first line short of stock refuses the whole sale. A service line
    // whose supplies left costs what they were worth besides.
    for (ruta_documento::MovimientoStock &m : salidas)
        m.base.referencia.replace(provisional, codigo);
    ruta.stock(salidas);
    for (qsizetype k = 0; k < liq.lineas.size(); ++k)
        if (costos[size_t(k)] != costosSinSalidas[size_t(k)])
            c.db.ejecutar(QStringLiteral("UPDATE venta_detalles SET costo = :c WHERE id_venta = :v AND posicion = :p"),
                          {{":c", stock::acotado(costos[size_t(k)]).centavos()}, {":v", id}, {":p", liq.lineas.at(k).posicion}});

    QJsonObject consolidado = liq.json(false);
    consolidado.remove(QStringLiteral("success"));
    if (recibido) {
        consolidado.insert(clave_venta::kEfectivoRecibido, recibido->aJson());
        consolidado.insert(clave_venta::kCambio, cambio->aJson());
    }
    return {{QStringLiteral("success"), true},
            {QStringLiteral("mensaje"), QStringLiteral("Venta registrada")},
            {clave_venta::kIdVenta, id},
            {clave_venta::kCodigoComercial, codigo},
            {clave_venta::kConsolidado, consolidado},
            {QStringLiteral("facturacion_electronica"), fe},
            {clave_venta::kVenta, venta}};
}
}

void registrarVentas(Enrutador &r)
{
    using namespace ventas;
    r.propiedad(QStringLiteral("id_venta"), QStringLiteral("ventas"), QStringLiteral("Venta no encontrada"));
    r.post(QStringLiteral("/api/ventas/previsualizar"),
           Acceso::alguno({{QStringLiteral("VENTAS"), QStringLiteral("ver")}, {QStringLiteral("VENTAS"), QStringLiteral("crear")}}), previsualizar);
    r.post(QStringLiteral("/api/ventas/registrar"), Acceso::permiso(QStringLiteral("VENTAS"), QStringLiteral("crear")), registrarRuta)
        .conClave()
        .soloUsuarios(sinUsuario());
    r.get(QStringLiteral("/api/ventas/historial/<id_negocio>"), Acceso::permiso(QStringLiteral("HISTORIAL_VENTAS"), QStringLiteral("ver")), historial);
}
