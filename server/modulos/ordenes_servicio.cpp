// Service orders ("/api/ordenes-servicio"): the paged history with its figures, one order, its
// registration and update (priced as a sale to the order's customer), the working-state steps,
// voiding, and the invoicing, which registers the sale through the selling code in the same
// transaction and marks the order invoiced.
#include "common/ordenes_servicio.h"
#include "core/base_datos.h"
#include "core/http.h"
#include "core/listas.h"
#include "core/modulos.h"
#include "core/dinero_texto.h"
#include "core/numeracion.h"
#include "modulos/busqueda.h"
#include "modulos/certificados_retencion.h"
#include "modulos/clientes.h"
#include "modulos/ruta_documento.h"
#include "modulos/ventas.h"
#include "modulos/referencias.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

namespace {
// Names the record in the audit trail for each of the five actions logged below: CREAR, EDITAR,
// CAMBIAR_ESTADO, ANULAR and FACTURAR.
const QString kEntidad = QStringLiteral("ORDEN_SERVICIO");   // audit entity
// Also keys the order numbering in registrar and is the kind under which
// ventas::guardarRetenciones stores the order's withholdings, so numbering, search and
// certificates all share this one key.
const QString kIndice = QStringLiteral("orden_servicio");    // word index entity and certificate kind
// Permission section for viewing, creating, editing, stepping and voiding; previewing and
// invoicing are checked against the VENTAS section instead.
const QString kSeccion = QStringLiteral("ORDENES_SERVICIO");
// Given to certificados_retencion::revertir by anular as the reason the withholdings are taken
// back.
const QString kAnulacion = QStringLiteral("anulacion_orden_servicio");   // withholdings taken back by a void

using namespace ordenes_servicio;

// Column list for registros; the aliases o and v must match its FROM ordenes_servicio o LEFT JOIN
// ventas v, and codigo_venta comes out NULL for an order with no sale, which sinNulos then drops.
const QString kColumnas = QStringLiteral(
    "o.id_orden, o.id_negocio, o.codigo_comercial, o.estado, o.id_cliente, o.nombre_cliente, o.identificacion_cliente, "
    "o.id_empleado_responsable, o.nombre_empleado_responsable, o.fecha, o.fecha_programada, o.fecha_inicio, o.fecha_fin, "
    "o.direccion_servicio, o.diagnostico, o.notas, o.observaciones_cierre, o.concepto_retencion, o.tarifa_retencion, o.subtotal, "
    "o.iva, o.inc, o.valor_retencion, o.valor_reteiva, o.valor_reteica, o.total, o.id_venta, v.codigo_comercial AS codigo_venta");

// Removes every key whose value is JSON null, so absent fields are missing from the object rather
// than sent as null.
void sinNulos(QJsonObject &o)
{
    // erase returns the iterator after the removed key, so the loop only steps forward itself when
    // nothing was erased; stepping after an erase would skip a key.
    for (auto it = o.begin(); it != o.end();)
        it = it.value().isNull() ? o.erase(it) : it + 1;
}

// The orders as the screens read them (lines included), in the order of `ids`.
QJsonArray registros(BaseDatos &db, const QList<qint64> &ids)
{
    // No ids means no query at all, which also keeps an empty IN () list out of the SQL.
    if (ids.isEmpty())
        return {};
    // enLista writes the ids into p and returns the list text that refers to them; both queries
    // below reuse that same text and the same p.
    ParametrosLista p;
    const QString lista = listas::enLista(ids, p);
    // The lines grouped by order id, filled before the orders so each order can take its array in
    // one lookup.
    QHash<qint64, QJsonArray> detalles;
    for (const QJsonValue &f : db.filas(QStringLiteral("SELECT id_orden, tipo_item, id_producto, id_servicio, nombre, unidad_medida, cantidad, "
                                                       "es_menudeo, precio_unitario, subtotal, iva_rate, costo_unitario FROM orden_servicio_detalles "
                                                       "WHERE id_orden IN (%1) ORDER BY id_orden, posicion").arg(lista),
                                        p, FormatoFila({QStringLiteral("es_menudeo")}))) {
        QJsonObject d = f.toObject();
        // take pulls id_orden out of the line, so it is used for grouping but not repeated inside
        // every line; because the rows come sorted by id_orden and posicion, each order's array
        // ends up in position order.
        const qint64 o = d.take(QStringLiteral("id_orden")).toInteger();
        sinNulos(d);
        detalles[o].append(d);
    }
    QHash<qint64, QJsonObject> porId;
    for (const QJsonValue &f : db.filas(QStringLiteral("SELECT %1 FROM ordenes_servicio o LEFT JOIN ventas v ON v.id_venta = o.id_venta "
                                                       "WHERE o.id_orden IN (%2)").arg(kColumnas, lista),
                                        p, FormatoFila())) {
        QJsonObject o = f.toObject();
        sinNulos(o);
        const qint64 id = o.value(QStringLiteral("id_orden")).toInteger();
        // An order with no lines gets an empty array, since value() on a missing key returns a
        // default QJsonArray.
        o.insert(QStringLiteral("detalles"), detalles.value(id));
        porId.insert(id, o);
    }
    // The IN query returns rows in no set order; enOrden lays them out again in the order of ids,
    // which is the page order chosen by the caller.
    return listas::enOrden(ids, porId);
}

// An id with no row gives an empty object rather than an error.
QJsonObject registro(BaseDatos &db, qint64 id)
{
    const QJsonArray a = registros(db, {id});
    return a.isEmpty() ? QJsonObject() : a.first().toObject();
}

// The order's state as read before a change: the guards test it, and the compare-and-set updates
// repeat estado in their WHERE so a change made in between is caught.
struct Estado {
    QString estado;
    // Stays 0 and codigoVenta empty for an order not yet invoiced, since the LEFT JOIN gives NULL
    // for both.
    qint64 idVenta = 0;
    QString codigoVenta;
};

Estado estadoDe(BaseDatos &db, qint64 id)
{
    const auto f = db.fila(QStringLiteral("SELECT o.estado, o.id_venta, v.codigo_comercial FROM ordenes_servicio o "
                                          "LEFT JOIN ventas v ON v.id_venta = o.id_venta WHERE o.id_orden = :o"),
                           {{":o", id}});
    // A missing order ends the request with not found; past this line f is known to hold a row.
    if (!f)
        err::noEncontrado(QStringLiteral("Orden no encontrada"));
    return {f->value(QStringLiteral("estado")).toString(), f->value(QStringLiteral("id_venta")).toInteger(),
            f->value(QStringLiteral("codigo_comercial")).toString()};
}

// The refusal of a second invoicing (or of voiding an invoiced order): names the sale that holds it.
[[noreturn]] void yaFacturada(const Estado &e, const QString &mensaje)
{
    // The %1 in mensaje is filled with the sale's code, or with the word "registrada" when the
    // sale has no code, and the 409 body carries the sale's id and code, each as null when
    // unknown.
    throw ErrorApi(409, mensaje.arg(e.codigoVenta.isEmpty() ? QStringLiteral("registrada") : e.codigoVenta),
                   {{QStringLiteral("id_venta_generada"), e.idVenta > 0 ? QJsonValue(e.idVenta) : QJsonValue()},
                    {QStringLiteral("codigo_venta_generada"), e.codigoVenta.isEmpty() ? QJsonValue() : QJsonValue(e.codigoVenta)}});
}

// ---- the order as a request carries it -----------------------------------------------------------

struct Cabecera {
    // Required: leerCabecera refuses the request when no customer is given.
    qint64 idCliente = 0;
    // Empty when the request names no technician; nombreEmpleado is only filled when this is set.
    std::optional<qint64> idEmpleado;
    QString nombreEmpleado;
    QVariant fechaProgramada;   // local date-time text, or NULL
    // Each holds trimmed text, or a null QVariant when the field was missing or blank, so blanks
    // are stored as NULL.
    QVariant direccion, diagnostico, notas, observaciones;
};

// Whitespace-only text counts as blank: "   " trims to empty and becomes NULL; maximo is the
// length limit handed to campos::textoOpcional.
QVariant textoONulo(const QJsonObject &b, const QString &clave, const QString &etiqueta, int maximo)
{
    const QString t = campos::textoOpcional(b, clave, etiqueta, maximo).trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// n is the business the request works in; the technician is checked against it, and the customer
// is checked later by ventas::liquidar.
Cabecera leerCabecera(Contexto &c, qint64 n, const QJsonObject &b)
{
    Cabecera h;
    const auto cliente = referencias::id(b, QStringLiteral("id_cliente"), QStringLiteral("cliente"));
    if (!cliente)
        err::solicitudInvalida(QStringLiteral("Selecciona un cliente: una orden de servicio siempre necesita a quién llamar o visitar"));
    h.idCliente = *cliente;
    h.idEmpleado = referencias::id(b, QStringLiteral("id_empleado_responsable"), QStringLiteral("técnico responsable"));
    // The technician must exist and belong to business n, and its name is copied onto the order;
    // "Ana" with empty apellidos gives "Ana " which trims to "Ana".
    if (h.idEmpleado) {
        const auto e = c.db.fila(QStringLiteral("SELECT id_negocio, nombres, apellidos FROM empleados WHERE id_empleado = :e"),
                                 {{":e", *h.idEmpleado}});
        exigirDelNegocio(e, n, QStringLiteral("Técnico no encontrado"));
        h.nombreEmpleado = (e->value(QStringLiteral("nombres")).toString() + QLatin1Char(' ') + e->value(QStringLiteral("apellidos")).toString())
                               .trimmed();
    }
    // The scheduled date is optional; blank text leaves fechaProgramada as NULL.
    const QString fecha = campos::textoOpcional(b, QStringLiteral("fecha_programada"), QStringLiteral("fecha programada"), 40).trimmed();
    if (!fecha.isEmpty()) {
        QDateTime f = QDateTime::fromString(fecha, Qt::ISODateWithMs);
        // The length test asks for at least date, hour and minutes: a date alone is 10 characters
        // and a date with only the hour is 13, and both fail even if Qt parses them; date, hour
        // and minutes make exactly 16.
        if (!f.isValid() || fecha.size() < 16)
            err::solicitudInvalida(QStringLiteral("La fecha programada debe ser una fecha y hora como 2026-03-14T14:30:00"));
        campos::fechaEnRango(f.date(), QStringLiteral("fecha programada"));
        // The business's local time as typed; a zone, when sent, is not kept.
        h.fechaProgramada = QDateTime(f.date(), QTime(f.time().hour(), f.time().minute(), f.time().second())).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    }
    h.direccion = textoONulo(b, QStringLiteral("direccion_servicio"), QStringLiteral("dirección del servicio"), 300);
    h.diagnostico = textoONulo(b, QStringLiteral("diagnostico"), QStringLiteral("diagnóstico"), 4000);
    h.notas = textoONulo(b, QStringLiteral("notas"), QStringLiteral("notas"), 4000);
    h.observaciones = textoONulo(b, QStringLiteral("observaciones_cierre"), QStringLiteral("observaciones de cierre"), 4000);
    return h;
}

// The order priced as a sale to its customer (lines checked against the catalogue, taxes,
// withholdings). Nothing is written.
ventas::Liquidacion liquidarOrden(Contexto &c, qint64 n, const Cabecera &h, const QJsonObject &b)
{
    // Checked here, before pricing, so an order with no lines gets the order's own message.
    const QJsonValue productos = b.value(QStringLiteral("productos"));
    if (!productos.isArray() || productos.toArray().isEmpty())
        err::solicitudInvalida(QStringLiteral("Agrega al menos un producto o servicio a la orden"));
    // Only customer, withholding concept and lines reach the pricing; any other field in the body
    // has no effect on the amounts.
    return ventas::liquidar(c, n,
                            {{QStringLiteral("id_cliente"), h.idCliente},
                             {QStringLiteral("concepto_retencion"), b.value(QStringLiteral("concepto_retencion"))},
                             {QStringLiteral("productos"), productos}});
}

// Writes what the order's lines, amounts, search words and withholdings are after a save.
void guardarContenido(Contexto &c, qint64 n, qint64 id, const QString &numero, const Cabecera &h, const ventas::Liquidacion &liq)
{
    // The customer as the pricing resolved it; its name and identification are copied onto the
    // order so the history shows them without a join.
    const QJsonObject &cli = *liq.cliente;
    const QString ahora = c.ahoraIso();
    // Overwrites every content column in one statement, which is also how registrar fills the row
    // it inserted with an empty customer name; amounts are stored as centavos, technician id and
    // name are both NULL when there is no technician, and concept and rate are both NULL when
    // there is no withholding concept.
    c.db.ejecutar(QStringLiteral(
        "UPDATE ordenes_servicio SET id_cliente = :cli, nombre_cliente = :ncli, identificacion_cliente = :icli, id_empleado_responsable = :emp, "
        "nombre_empleado_responsable = :nemp, fecha_programada = :fp, direccion_servicio = :dir, diagnostico = :diag, notas = :notas, "
        "observaciones_cierre = :obs, concepto_retencion = :cr, tarifa_retencion = :tr, subtotal = :sub, iva = :iva, inc = :inc, "
        "valor_retencion = :vr, valor_reteiva = :viva, valor_reteica = :vica, total = :tot, actualizado_en = :a WHERE id_orden = :o"),
        ParametrosLista{{QStringLiteral(":cli"), h.idCliente},
                        {QStringLiteral(":ncli"), cli.value(QStringLiteral("nombre")).toString()},
                        {QStringLiteral(":icli"), cli.value(QStringLiteral("identificacion")).toString()},
                        {QStringLiteral(":emp"), h.idEmpleado ? QVariant(*h.idEmpleado) : QVariant()},
                        {QStringLiteral(":nemp"), h.idEmpleado ? QVariant(h.nombreEmpleado) : QVariant()},
                        {QStringLiteral(":fp"), h.fechaProgramada}, {QStringLiteral(":dir"), h.direccion},
                        {QStringLiteral(":diag"), h.diagnostico}, {QStringLiteral(":notas"), h.notas},
                        {QStringLiteral(":obs"), h.observaciones},
                        {QStringLiteral(":cr"), liq.concepto.isEmpty() ? QVariant() : QVariant(liq.concepto)},
                        {QStringLiteral(":tr"), liq.concepto.isEmpty() ? QVariant() : QVariant(liq.tarifaRetencion)},
                        {QStringLiteral(":sub"), liq.subtotal.centavos()}, {QStringLiteral(":iva"), liq.iva.centavos()},
                        {QStringLiteral(":inc"), liq.inc.centavos()}, {QStringLiteral(":vr"), liq.valorRetencion.centavos()},
                        {QStringLiteral(":viva"), liq.valorReteiva.centavos()}, {QStringLiteral(":vica"), liq.valorReteica.centavos()},
                        {QStringLiteral(":tot"), liq.totalFinal.centavos()}, {QStringLiteral(":a"), ahora}, {QStringLiteral(":o"), id}});
    // Lines are replaced as a whole: the old ones are deleted and the priced lines written again
    // with the positions the pricing gave them.
    c.db.ejecutar(QStringLiteral("DELETE FROM orden_servicio_detalles WHERE id_orden = :o"), {{":o", id}});
    // costo_unitario is the line's cost split over its quantity, e.g. a cost of 3000 centavos over
    // 3 units stores 1000; a quantity of zero or less stores 0 and skips the split. Product and
    // service ids of zero or less are stored as NULL.
    for (const ventas::Linea &l : liq.lineas)
        c.db.ejecutar(QStringLiteral(
            "INSERT INTO orden_servicio_detalles (id_orden, posicion, tipo_item, id_producto, id_servicio, nombre, unidad_medida, cantidad, "
            "es_menudeo, precio_unitario, subtotal, iva_rate, costo_unitario) VALUES (:o, :pos, :ti, :p, :s, :nom, :um, :cant, :men, :pu, "
            ":sub, :rate, :costo)"),
            {{":o", id}, {":pos", l.posicion}, {":ti", l.tipoItem}, {":p", l.idProducto > 0 ? QVariant(l.idProducto) : QVariant()},
             {":s", l.idServicio > 0 ? QVariant(l.idServicio) : QVariant()}, {":nom", l.nombre}, {":um", l.unidadMedida},
             {":cant", l.cantidad}, {":men", l.esMenudeo ? 1 : 0}, {":pu", l.precioUnitario.centavos()}, {":sub", l.total.centavos()},
             {":rate", l.ivaRate}, {":costo", l.cantidad > 0 ? l.costo.entre(l.cantidad).centavos() : 0}});
    // An edit leaves the withholdings of earlier days (and months) as they were: a change shows on
    // the day it is made.
    certificados_retencion::reemplazar(c, kIndice, id, ahora.left(10), [&] { ventas::guardarRetenciones(c, liq, kIndice, id, ahora); });
    // The code's digits only (its prefix is shared by every order).
    busqueda::indexar(c.db, n, kIndice, id,
                      {numero, cli.value(QStringLiteral("nombre")).toString(), cli.value(QStringLiteral("identificacion")).toString(),
                       clientes::claveIdentificacion(cli.value(QStringLiteral("identificacion")).toString()), h.nombreEmpleado});
}

// ---- routes -----------------------------------------------------------------------------------------

QString fechaConsulta(const Contexto &c, const QString &clave)
{
    // Empty text means the filter was not sent; anything else must be exactly ten characters and a
    // valid ISO date, or the request is refused with the parameter named.
    const QString t = c.req.q(clave).trimmed();
    if (t.isEmpty())
        return {};
    if (t.size() != 10 || !QDate::fromString(t, Qt::ISODate).isValid())
        err::solicitudInvalida(QStringLiteral("La fecha %1 debe tener la forma AAAA-MM-DD").arg(clave));
    return t;
}

// GET /api/ordenes-servicio/historial/<id_negocio>?page&per_page&search&sort_by&ascending&estado
//     &programada_desde&programada_hasta
Respuesta historial(Contexto &c)
{
    // Orders are only read from the request's own business.
    const qint64 n = c.negocio();
    // The agenda reads a whole week in one page.
    const listas::Pagina pg = listas::leerPagina(c.req, 50, 500);
    // sort_by is looked up in this table, so only these five column texts can reach the ORDER BY;
    // "fecha" and false are what leerOrden falls back on.
    static const QHash<QString, QString> ordenes = {{QStringLiteral("fecha"), QStringLiteral("o.fecha")},
                                                    {QStringLiteral("id_orden"), QStringLiteral("o.id_orden")},
                                                    {QStringLiteral("fecha_programada"), QStringLiteral("o.fecha_programada")},
                                                    {QStringLiteral("estado"), QStringLiteral("o.estado")},
                                                    {QStringLiteral("total"), QStringLiteral("o.total")}};
    const listas::Orden orden = listas::leerOrden(c.req, ordenes, QStringLiteral("fecha"), false);
    ParametrosLista p{{QStringLiteral(":n"), n}};
    QString donde = QStringLiteral("o.id_negocio = :n");
    // Lower-cased before the esEstado check, so an upper-case state in the query matches too.
    const QString estado = c.req.q(QStringLiteral("estado")).trimmed().toLower();
    if (!estado.isEmpty()) {
        if (!esEstado(estado))
            err::solicitudInvalida(QStringLiteral("El estado «%1» no existe").arg(estado));
        donde += QStringLiteral(" AND o.estado = :e");
        p.append({QStringLiteral(":e"), estado});
    }
    // Inclusive bound: a bare date text sorts before every time of that same day in the stored
    // yyyy-MM-ddTHH:mm:ss text, so the whole first day is kept.
    if (const QString desde = fechaConsulta(c, QStringLiteral("programada_desde")); !desde.isEmpty()) {
        donde += QStringLiteral(" AND o.fecha_programada >= :pd");
        p.append({QStringLiteral(":pd"), desde});
    }
    // The bound is moved to the next day and made strict, so every time on the last day passes
    // while nothing from the following day does.
    if (const QString hasta = fechaConsulta(c, QStringLiteral("programada_hasta")); !hasta.isEmpty()) {
        donde += QStringLiteral(" AND o.fecha_programada < :ph");
        p.append({QStringLiteral(":ph"), QDate::fromString(hasta, Qt::ISODate).addDays(1).toString(Qt::ISODate)});
    }
    // An order's code ("OS-0012", "#12") is its number; any other text goes to the word index
    // (customer, identification, technician, the code's digits).
    donde += busqueda::condicionBusqueda(c.db, n, kIndice, c.req.q(QStringLiteral("search")).left(200), QStringLiteral("os"),
                                         QStringLiteral("o.numero"), QStringLiteral("o.id_orden"), p);
    // Counted with the same filters before paging, so the page figures describe all matches, not
    // just this page.
    const qint64 total = c.db.valor(QStringLiteral("SELECT COUNT(*) FROM ordenes_servicio o WHERE ") + donde, p).toLongLong();
    // id_orden breaks ties in the same direction, so orders with equal dates or totals keep a
    // fixed order from page to page.
    const QList<qint64> ids = listas::idsDePagina(
        c.db, QStringLiteral("SELECT o.id_orden FROM ordenes_servicio o WHERE %1 ORDER BY %2 %3, o.id_orden %3")
                  .arg(donde, orden.sql, orden.direccion()),
        p, pg, total);
    // The cards: this month's orders in force (on the business's calendar), the ones still to
    // execute, the executed ones waiting for their invoice, and every order of the business.
    const QDate hoy = c.hoy();
    // First day of the current month; with mes.addMonths(1) it gives the half-open range for
    // del_mes, taken on fecha, the day the order was registered.
    const QDate mes(hoy.year(), hoy.month(), 1);
    // The cards count every order of the business and ignore the list's filters; COALESCE turns
    // the NULL that SUM gives for a business with no orders into 0.
    const auto r = c.db.fila(QStringLiteral(
        "SELECT COUNT(*) AS total, "
        "COALESCE(SUM(CASE WHEN fecha >= :d AND fecha < :h AND estado <> 'anulada' THEN 1 ELSE 0 END), 0) AS del_mes, "
        "COALESCE(SUM(CASE WHEN estado IN ('borrador', 'programada', 'en_proceso') THEN 1 ELSE 0 END), 0) AS pendientes, "
        "COALESCE(SUM(CASE WHEN estado = 'ejecutada' THEN 1 ELSE 0 END), 0) AS por_facturar FROM ordenes_servicio WHERE id_negocio = :n"),
        {{":n", n}, {":d", mes.toString(Qt::ISODate)}, {":h", mes.addMonths(1).toString(Qt::ISODate)}});
    const auto cifra = [&r](const char *k) { return r->value(QLatin1String(k)).toVariant().toLongLong(); };
    // The page holds the full records of the ids, lines included, in the page order.
    QJsonObject out = listas::pagina(QStringLiteral("items"), registros(c.db, ids), total, pg);
    // The sort actually used is echoed back, which may be the default when sort_by was missing or
    // not in the table.
    out.insert(QStringLiteral("sort_by"), orden.clave);
    out.insert(QStringLiteral("ascending"), orden.ascendente);
    out.insert(QStringLiteral("resumen"), QJsonObject{{QStringLiteral("del_mes"), cifra("del_mes")},
                                                      {QStringLiteral("pendientes"), cifra("pendientes")},
                                                      {QStringLiteral("por_facturar"), cifra("por_facturar")},
                                                      {QStringLiteral("total"), cifra("total")}});
    return Respuesta::ok(out);
}

Respuesta detalle(Contexto &c)
{
    // registro gives an empty object for an id with no row.
    return Respuesta::ok(registro(c.db, c.req.id(QStringLiteral("id_orden"))));
}

Respuesta registrar(Contexto &c)
{
    const qint64 n = c.negocio();
    const QJsonObject b = c.req.cuerpo();
    // Header checks and pricing both run before the number is taken, so a refused request stops
    // before numeracion::siguiente is called.
    const Cabecera h = leerCabecera(c, n, b);
    const ventas::Liquidacion liq = liquidarOrden(c, n, h, b);
    const qint64 numero = numeracion::siguiente(c.db, n, kIndice);
    // Padded to at least four digits: number 12 gives "0012" and the code "OS-0012"; a number past
    // 9999 keeps all its digits, since the width is a minimum.
    const QString digitos = QStringLiteral("%1").arg(numero, 4, 10, QLatin1Char('0'));
    const QString codigo = QStringLiteral("OS-") + digitos;
    const QString ahora = c.ahoraIso();
    const qint64 idUsuario = c.yo().idUsuario;
    // The row starts as 'borrador' with an empty customer name that guardarContenido overwrites
    // straight away; id_usuario is NULL when the caller has no user id above zero.
    const qint64 id = c.db.insertar(QStringLiteral(
        "INSERT INTO ordenes_servicio (id_negocio, numero, codigo_comercial, estado, id_usuario, id_cliente, nombre_cliente, fecha, creado_en, "
        "actualizado_en) VALUES (:n, :num, :cod, 'borrador', :u, :cli, '', :f, :f2, :f3) RETURNING id_orden"),
        {{":n", n}, {":num", numero}, {":cod", codigo}, {":u", idUsuario > 0 ? QVariant(idUsuario) : QVariant()}, {":cli", h.idCliente},
         {":f", ahora}, {":f2", ahora}, {":f3", ahora}});
    // The padded digits, not the code, go to the word index.
    guardarContenido(c, n, id, digitos, h, liq);
    // The audit text is the code and the total written as pesos.
    c.auditar(QStringLiteral("CREAR"), kEntidad, id, QStringLiteral("%1 por %2").arg(codigo, textoPesos(liq.totalFinal)));
    return Respuesta::exito(QStringLiteral("Orden %1 registrada").arg(codigo),
                            {{QStringLiteral("id_orden"), id}, {QStringLiteral("codigo_comercial"), codigo},
                             {QStringLiteral("orden"), registro(c.db, id)}},
                            201);
}

// The edit reprices the whole order and replaces its header and lines; invoiced and voided orders
// are refused before the body is checked.
Respuesta actualizar(Contexto &c)
{
    const qint64 n = c.negocio();
    const qint64 id = c.req.id(QStringLiteral("id_orden"));
    const QJsonObject b = c.req.cuerpo();
    const Estado e = estadoDe(c.db, id);
    if (e.estado == kFacturada)
        yaFacturada(e, QStringLiteral("Esta orden ya se facturó en la venta %1: quedó de solo lectura"));
    if (e.estado == kAnulada)
        err::conflicto(QStringLiteral("Esta orden está anulada: quedó de solo lectura"));
    const Cabecera h = leerCabecera(c, n, b);
    // Pricing runs before the state-guarded update, so a refused line leaves the order untouched.
    const ventas::Liquidacion liq = liquidarOrden(c, n, h, b);
    // A concurrent invoicing or voiding that got there first wins.
    if (c.db.ejecutar(QStringLiteral("UPDATE ordenes_servicio SET actualizado_en = :a WHERE id_orden = :o AND estado = :e"),
                      {{":a", c.ahoraIso()}, {":o", id}, {":e", e.estado}})
            .numRowsAffected() != 1)
        err::conflicto(QStringLiteral("La orden cambió mientras la editabas; vuelve a abrirla"));
    // The number is read back and padded the same way registrar pads it, e.g. 12 becomes "0012",
    // so the index words stay the same after an edit.
    const QString numero = c.db.valor(QStringLiteral("SELECT numero FROM ordenes_servicio WHERE id_orden = :o"), {{":o", id}}).toString();
    guardarContenido(c, n, id, numero.rightJustified(4, QLatin1Char('0')), h, liq);
    // Read back after saving, so the response and the audit show the order as stored.
    const QJsonObject orden = registro(c.db, id);
    c.auditar(QStringLiteral("EDITAR"), kEntidad, id, orden.value(QStringLiteral("codigo_comercial")).toString());
    return Respuesta::exito(QStringLiteral("Orden actualizada"), {{QStringLiteral("orden"), orden}});
}

// POST /api/ordenes-servicio/<id_orden>/estado {estado}: one step along the working states.
Respuesta cambiarEstado(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_orden"));
    // Required, at most 40 characters, and lower-cased before the checks below.
    const QString destino = campos::texto(c.req.cuerpo(), QStringLiteral("estado"), QStringLiteral("estado"), 40).trimmed().toLower();
    // Invoicing and voiding have their own routes with their own checks, so both are refused here
    // before the order is even looked up.
    if (destino == kFacturada)
        err::noProcesable(QStringLiteral("Una orden se factura con «Facturar», no cambiando su estado"));
    if (destino == kAnulada)
        err::noProcesable(QStringLiteral("Una orden se anula con «Anular», no cambiando su estado"));
    if (!esEstado(destino))
        err::solicitudInvalida(QStringLiteral("El estado «%1» no existe").arg(destino));
    const Estado e = estadoDe(c.db, id);
    // Answers 409 with both states in the body, using their display labels in the message.
    const auto rechazar = [&](const QString &actual) {
        throw ErrorApi(409, QStringLiteral("La orden está «%1» y no puede pasar a «%2»").arg(etiquetaEstadoOrden(actual), etiquetaEstadoOrden(destino)),
                       {{QStringLiteral("estado_actual"), actual}, {QStringLiteral("estado_solicitado"), destino}});
    };
    if (!transicionValida(e.estado, destino))
        rechazar(e.estado);
    // Work starts and ends now, on the business's clock.
    const QString ahora = c.ahoraIso();
    QString extra;
    // Starting work keeps the first start time if one is set; finishing sets fecha_fin again each
    // time an order reaches ejecutada.
    if (destino == kEnProceso)
        extra = QStringLiteral(", fecha_inicio = COALESCE(fecha_inicio, :t)");
    else if (destino == kEjecutada)
        extra = QStringLiteral(", fecha_fin = :t");
    ParametrosLista p{{QStringLiteral(":d"), destino}, {QStringLiteral(":a"), ahora}, {QStringLiteral(":o"), id}, {QStringLiteral(":e"), e.estado}};
    // :t is only bound when extra refers to it.
    if (!extra.isEmpty())
        p.append({QStringLiteral(":t"), ahora});
    // Matches only while the state is still the one read; if another request changed it first, the
    // state is read again so the refusal names the current one.
    if (c.db.ejecutar(QStringLiteral("UPDATE ordenes_servicio SET estado = :d, actualizado_en = :a%1 WHERE id_orden = :o AND estado = :e").arg(extra), p)
            .numRowsAffected() != 1)
        rechazar(estadoDe(c.db, id).estado);
    c.auditar(QStringLiteral("CAMBIAR_ESTADO"), kEntidad, id, QStringLiteral("%1 → %2").arg(etiquetaEstadoOrden(e.estado), etiquetaEstadoOrden(destino)));
    return Respuesta::exito(QStringLiteral("Orden marcada como %1").arg(etiquetaEstadoOrden(destino).toLower()),
                            {{QStringLiteral("orden"), registro(c.db, id)}});
}

// Any state other than facturada or anulada can be voided; an invoiced order is undone through its
// sale instead.
Respuesta anular(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_orden"));
    const Estado e = estadoDe(c.db, id);
    if (e.estado == kFacturada)
        yaFacturada(e, QStringLiteral("Esta orden ya se facturó en la venta %1: para deshacerla, anula la venta con una nota crédito"));
    if (e.estado == kAnulada)
        err::conflicto(QStringLiteral("Esta orden ya estaba anulada"));
    const QString ahora = c.ahoraIso();
    // Same compare-and-set as the edit: the void only applies if the state has not changed since
    // it was read.
    if (c.db.ejecutar(QStringLiteral("UPDATE ordenes_servicio SET estado = 'anulada', actualizado_en = :a WHERE id_orden = :o AND estado = :e"),
                      {{":a", ahora}, {":o", id}, {":e", e.estado}})
            .numRowsAffected() != 1)
        err::conflicto(QStringLiteral("La orden cambió mientras la anulabas; vuelve a intentarlo"));
    // Its withholdings are taken back on the day it is voided; the months they were in keep them.
    certificados_retencion::revertir(c, kIndice, id, kAnulacion, ahora.left(10));
    // The withholdings are reverted after the state change, on the same day text the update used.
    c.auditar(QStringLiteral("ANULAR"), kEntidad, id);
    return Respuesta::exito(QStringLiteral("Orden anulada"), {{QStringLiteral("orden"), registro(c.db, id)}});
}

// The registration body of the order's sale: its customer, withholding concept and lines as they
// were saved.
QJsonObject cuerpoVenta(BaseDatos &db, qint64 n, qint64 id)
{
    // Builds the sale from the saved order rather than from a request: lines in position order,
    // each line's stored subtotal sent as total_linea.
    const auto o = db.fila(QStringLiteral("SELECT id_cliente, concepto_retencion FROM ordenes_servicio WHERE id_orden = :o"), {{":o", id}});
    QJsonArray productos;
    for (const QJsonValue &v : db.filas(QStringLiteral("SELECT tipo_item, id_producto, id_servicio, cantidad, es_menudeo, precio_unitario, subtotal "
                                                       "FROM orden_servicio_detalles WHERE id_orden = :o ORDER BY posicion"),
                                        {{":o", id}}, FormatoFila({QStringLiteral("es_menudeo")}))) {
        const QJsonObject d = v.toObject();
        QJsonObject l{{QStringLiteral("tipo_item"), d.value(QStringLiteral("tipo_item"))},
                      {QStringLiteral("cantidad"), d.value(QStringLiteral("cantidad"))},
                      {QStringLiteral("precio_unitario"), d.value(QStringLiteral("precio_unitario"))},
                      {QStringLiteral("total_linea"), d.value(QStringLiteral("subtotal"))},
                      {QStringLiteral("es_menudeo"), d.value(QStringLiteral("es_menudeo"))}};
        // Service lines carry id_servicio and every other line id_producto, so only one of the two
        // ids is sent per line.
        if (d.value(QStringLiteral("tipo_item")).toString() == QStringLiteral("servicio"))
            l.insert(QStringLiteral("id_servicio"), d.value(QStringLiteral("id_servicio")));
        else
            l.insert(QStringLiteral("id_producto"), d.value(QStringLiteral("id_producto")));
        productos.append(l);
    }
    return {{QStringLiteral("id_negocio"), n},
            {QStringLiteral("id_cliente"), o->value(QStringLiteral("id_cliente"))},
            {QStringLiteral("concepto_retencion"), o->value(QStringLiteral("concepto_retencion"))},
            {QStringLiteral("productos"), productos}};
}

// POST /api/ordenes-servicio/<id_orden>/previsualizar {}: the charge of the order as it stands.
Respuesta previsualizar(Contexto &c)
{
    const qint64 n = c.negocio();
    // Reprices the saved lines through ventas::liquidar and returns its json; nothing is written.
    return Respuesta::ok(ventas::liquidar(c, n, cuerpoVenta(c.db, n, c.req.id(QStringLiteral("id_orden")))).json());
}

// POST /api/ordenes-servicio/<id_orden>/facturar with the charge data (sale type, payments,
// credit days, electronic invoice): the sale of an executed order, to the order's own customer.
Respuesta facturar(Contexto &c)
{
    const qint64 n = c.negocio();
    const qint64 id = c.req.id(QStringLiteral("id_orden"));
    const QJsonObject cobro = c.req.cuerpo();
    // The order stays locked until its sale is in (the sale path's first step), so a second
    // invoicing of it waits for this one and then finds it invoiced.
    ruta_documento::Ruta ruta(c, ventas::entidad());
    // The lock comes before the state is read, so two invoicings of one order cannot both see it
    // as ejecutada.
    ruta.bloquear(QStringLiteral("SELECT id_orden FROM ordenes_servicio WHERE id_orden = :o{{FOR_UPDATE}}"), {{":o", id}});
    const Estado e = estadoDe(c.db, id);
    if (e.estado == kFacturada)
        yaFacturada(e, QStringLiteral("Esta orden ya se facturó en la venta %1"));
    // Only an executed order can be invoiced; the message names its current state.
    if (e.estado != kEjecutada)
        err::conflicto(QStringLiteral("Solo se factura una orden ejecutada; esta está «%1»").arg(etiquetaEstadoOrden(e.estado)));
    // Only the charge comes from the request: customer, concept and lines are the order's.
    QJsonObject cuerpo = cuerpoVenta(c.db, n, id);
    // Only these seven charge fields are copied from the request, and only when sent; customer,
    // concept and lines stay those of cuerpoVenta.
    for (const char *k : {"tipo_venta", "metodo_pago", "pagos", "dias_credito", "facturar_electronicamente", "efectivo_recibido", "cambio"})
        if (cobro.contains(QLatin1String(k)))
            cuerpo.insert(QLatin1String(k), cobro.value(QLatin1String(k)));
    // The sale is registered on the same ruta that holds the order's lock.
    const QJsonObject venta = ventas::registrar(c, n, cuerpo, ruta, {.desdeOrdenServicio = true});
    const qint64 idVenta = venta.value(QStringLiteral("id_venta")).toInteger();
    // The callback receives the sale id and is what marks the order facturada and links it to the
    // sale; it has no state guard in its WHERE, relying on the lock taken above.
    ruta.consumir([&](qint64 idVentaOrden) {
        c.db.ejecutar(QStringLiteral("UPDATE ordenes_servicio SET estado = 'facturada', id_venta = :v, actualizado_en = :a WHERE id_orden = :o"),
                      {{":v", idVentaOrden}, {":a", c.ahoraIso()}, {":o", id}});
    });
    // Read after the update, so it carries the facturada state and the sale's code through the
    // LEFT JOIN.
    const QJsonObject orden = registro(c.db, id);
    c.auditar(QStringLiteral("FACTURAR"), kEntidad, id,
              QStringLiteral("%1 en la venta %2").arg(orden.value(QStringLiteral("codigo_comercial")).toString(),
                                                      venta.value(QStringLiteral("codigo_comercial")).toString()));
    // The response joins the sale's parts, including the electronic invoice outcome, with the
    // updated order.
    return Respuesta::exito(QStringLiteral("Orden facturada"),
                            {{QStringLiteral("id_orden"), id},
                             {QStringLiteral("id_venta"), idVenta},
                             {QStringLiteral("venta"), venta.value(QStringLiteral("venta"))},
                             {QStringLiteral("consolidado"), venta.value(QStringLiteral("consolidado"))},
                             {QStringLiteral("facturacion_electronica"), venta.value(QStringLiteral("facturacion_electronica"))},
                             {QStringLiteral("orden"), orden}},
                            201);
}
}

void registrarOrdenesServicio(Enrutador &r)
{
    const QString ver = QStringLiteral("ver");
    // Ties the id_orden route parameter to the ordenes_servicio table with the message for an
    // order not found.
    r.propiedad(QStringLiteral("id_orden"), QStringLiteral("ordenes_servicio"), QStringLiteral("Orden no encontrada"));
    r.get(QStringLiteral("/api/ordenes-servicio/historial/<id_negocio>"), Acceso::permiso(kSeccion, ver), historial);
    r.get(QStringLiteral("/api/ordenes-servicio/detalle/<id_orden>"), Acceso::permiso(kSeccion, ver), detalle);
    // Only registration and invoicing are marked with conClave.
    r.post(QStringLiteral("/api/ordenes-servicio/registrar"), Acceso::permiso(kSeccion, QStringLiteral("crear")), registrar).conClave();
    r.put(QStringLiteral("/api/ordenes-servicio/<id_orden>"), Acceso::permiso(kSeccion, QStringLiteral("editar")), actualizar);
    r.post(QStringLiteral("/api/ordenes-servicio/<id_orden>/estado"), Acceso::permiso(kSeccion, QStringLiteral("editar")), cambiarEstado);
    // Voiding needs the eliminar permission of the section, not editar.
    r.post(QStringLiteral("/api/ordenes-servicio/<id_orden>/anular"), Acceso::permiso(kSeccion, QStringLiteral("eliminar")), anular);
    // Charging an order is selling.
    r.post(QStringLiteral("/api/ordenes-servicio/<id_orden>/previsualizar"), Acceso::permiso(QStringLiteral("VENTAS"), QStringLiteral("crear")),
           previsualizar);
    // Invoicing needs the VENTAS crear permission, like previewing, and is further limited with
    // soloUsuarios(ventas::sinUsuario()).
    r.post(QStringLiteral("/api/ordenes-servicio/<id_orden>/facturar"), Acceso::permiso(QStringLiteral("VENTAS"), QStringLiteral("crear")), facturar)
        .conClave()
        .soloUsuarios(ventas::sinUsuario());
}
