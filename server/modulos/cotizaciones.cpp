// Quotations: price offers priced on the server exactly as a sale of the same lines would be
// (taxes, the customer's withholdings), kept with a validity date, moved through their states,
// voided, and converted into a sale by the sale registration itself (stock, register, receivable,
// electronic invoice) in the same transaction that closes the quotation. A quotation keeps the
// withholdings its customer would practise as rows of its own for its certificate; the sale it
// becomes writes its own.
#include "core/base_datos.h"
#include "core/dinero_texto.h"
#include "core/http.h"
#include "core/listas.h"
#include "core/modulos.h"
#include "core/numeracion.h"
#include "modulos/busqueda.h"
#include "modulos/certificados_retencion.h"
#include "modulos/clientes.h"
#include "modulos/cotizaciones_lineas.h"
#include "modulos/ruta_documento.h"
#include "modulos/ventas.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

namespace {
const QString kEntidad = QStringLiteral("COTIZACION");   // audit entity
const QString kIndice = QStringLiteral("cotizacion");    // word index entity and certificate kind
const QString kAnulacion = QStringLiteral("anulacion_cotizacion");   // withholdings taken back by a void
const QString kBorrador = QStringLiteral("borrador");
const QString kEnviada = QStringLiteral("enviada");
const QString kAceptada = QStringLiteral("aceptada");
const QString kRechazada = QStringLiteral("rechazada");
const QString kConvertida = QStringLiteral("convertida");
const QString kAnulada = QStringLiteral("anulada");
// Upper bound on dias_validez accepted by leerCabecera; the same bound is repeated in its error
// text through the placeholder, so the message follows any change here.
constexpr int kMaxDiasValidez = 3650;
// Maximum length of the notes text, passed to campos::textoOpcional when the header is read.
constexpr int kMaxNotas = 4000;

// Row format handed to BaseDatos::aSalida for every quotation read, naming requiere_orden as the
// column it treats specially.
const FormatoFila kFormatoCotizacion{{QStringLiteral("requiere_orden")}};
// Lines table and its key column, used together by every lineas_documento call here (leer,
// guardar, productos). A quotation's lines live only in this table.
const QString kTablaLineas = QStringLiteral("cotizacion_detalles");
const QString kColumnaLineas = QStringLiteral("id_cotizacion");

// Every query using these columns must alias cotizaciones as c and left-join ventas as v.
// codigo_venta_generada is null until the quotation is converted, and sinNulos then drops it from
// the output.
const QString kColumnas = QStringLiteral(
    "c.id_cotizacion, c.id_negocio, c.id_usuario, c.nombre_usuario, c.id_cliente, c.nombre_cliente, c.identificacion_cliente, "
    "c.numero, c.codigo_comercial, c.fecha, c.fecha_vencimiento, c.dias_validez, c.estado, c.notas, c.subtotal, c.iva, c.inc, "
    "c.concepto_retencion, c.tarifa_retencion, c.valor_retencion, c.valor_reteiva, c.valor_reteica, c.total, c.requiere_orden, "
    "c.id_venta, v.codigo_comercial AS codigo_venta_generada");

bool cerrado(const QString &estado) { return estado == kConvertida || estado == kAnulada; }

// A quotation is open while borrador or enviada; past its expiry day it shows as "vencida".
QString estadoEfectivo(const QString &estado, const QString &vence, const QDate &hoy)
{
    // The expiry is compared as ISO text: its first ten characters against today's yyyy-MM-dd. The
    // expiry day itself still counts as open, and only later days show "vencida". Accepted,
    // rejected, converted and voided quotations keep their stored state whatever the date.
    if ((estado == kBorrador || estado == kEnviada) && vence.left(10) < hoy.toString(Qt::ISODate))
        return QStringLiteral("vencida");
    return estado;
}

// Drops every null-valued key except id_cliente, notas and concepto_retencion, which stay present
// as null so a reader always finds them. erase returns the next iterator, so the loop advances
// only when nothing was erased.
void sinNulos(QJsonObject &o)
{
    for (auto it = o.begin(); it != o.end();)
        it = it.value().isNull() && it.key() != QStringLiteral("id_cliente") && it.key() != QStringLiteral("notas")
                     && it.key() != QStringLiteral("concepto_retencion")
                 ? o.erase(it)
                 : it + 1;
}

// The quotations as `Cotizacion` records with their lines, in the order of `ids`.
QJsonArray registros(BaseDatos &db, const QList<qint64> &ids, const QDate &hoy)
{
    // An empty id list returns without running a query, since an empty IN list would not be valid
    // SQL.
    if (ids.isEmpty())
        return {};
    ParametrosLista p;
    const QString lista = listas::enLista(ids, p);
    QHash<qint64, QJsonObject> porId;
    // All headers come from one IN query and are hashed by id. The loop below then emits them in
    // the order of ids, so the page order chosen by the caller survives. Ids with no row are
    // skipped.
    for (const QJsonValue &f : db.filas(QStringLiteral("SELECT %1 FROM cotizaciones c LEFT JOIN ventas v ON v.id_venta = c.id_venta "
                                                       "WHERE c.id_cotizacion IN (%2)").arg(kColumnas, lista),
                                        p)) {
        const QJsonObject o = f.toObject();
        porId.insert(o.value(QStringLiteral("id_cotizacion")).toInteger(), o);
    }
    // Lines for all requested quotations are read in one batch; a quotation without lines gets an
    // empty array from value().
    const QHash<qint64, QJsonArray> detalles = lineas_documento::leer(db, kTablaLineas, kColumnaLineas, ids);
    QJsonArray out;
    for (const qint64 id : ids) {
        if (!porId.contains(id))
            continue;
        QJsonObject o = BaseDatos::aSalida(porId.value(id), kFormatoCotizacion);
        const QString estado = o.value(QStringLiteral("estado")).toString();
        const QString vence = o.value(QStringLiteral("fecha_vencimiento")).toString();
        o.insert(QStringLiteral("estado_efectivo"), estadoEfectivo(estado, vence, hoy));
        // dias_para_vencer counts from today to the expiry day: 3 when it expires three days from
        // now, 0 today, -1 yesterday. It is omitted when the stored date does not parse.
        if (const QDate d = QDate::fromString(vence.left(10), Qt::ISODate); d.isValid())
            o.insert(QStringLiteral("dias_para_vencer"), hoy.daysTo(d));
        // With no withholding concept the rate is stored as null (see cifras). Here it becomes 0
        // before sinNulos runs, so the field survives as a number.
        if (o.value(QStringLiteral("tarifa_retencion")).isNull())
            o.insert(QStringLiteral("tarifa_retencion"), 0);
        sinNulos(o);
        o.insert(QStringLiteral("detalles"), detalles.value(id));
        out.append(o);
    }
    return out;
}

QJsonObject registro(Contexto &c, qint64 id)
{
    // Returns an empty object when the id has no row.
    const QJsonArray a = registros(c.db, {id}, c.hoy());
    return a.isEmpty() ? QJsonObject() : a.first().toObject();
}

// ---- what a request carries -------------------------------------------------------------------

struct Cabecera {
    // Zero when the request omits it, which makes the quotation expire today.
    qint64 dias = 0;
    QString vence;   // the expiry day's midnight
    QString notas;   // empty: none
};

// Reads validity days, expiry and notes. The expiry is today plus dias unless fecha_vencimiento is
// given, in which case that date wins while dias is still stored as sent. For example, dias 15
// with no date gives the day fifteen days from today at midnight.
Cabecera leerCabecera(Contexto &c, const QJsonObject &b)
{
    Cabecera h;
    h.dias = campos::enteroOpcional(b, QStringLiteral("dias_validez"), QStringLiteral("días de validez")).value_or(0);
    if (h.dias < 0 || h.dias > kMaxDiasValidez)
        err::solicitudInvalida(QStringLiteral("Los días de validez deben estar entre 0 y %1").arg(kMaxDiasValidez));
    const QString texto = campos::textoOpcional(b, QStringLiteral("fecha_vencimiento"), QStringLiteral("fecha de vencimiento"), 40).trimmed();
    QDate dia = c.hoy().addDays(h.dias);
    if (!texto.isEmpty()) {
        dia = QDate::fromString(texto.left(10), Qt::ISODate);
        // Accepts a bare date or a date followed by 'T' and anything else. Only the first ten
        // characters are parsed; the time part is discarded and not checked.
        if (!dia.isValid() || (texto.size() > 10 && texto.at(10) != QLatin1Char('T')))
            err::solicitudInvalida(QStringLiteral("La fecha de vencimiento no es válida"));
        campos::fechaEnRango(dia, QStringLiteral("fecha de vencimiento"));
    }
    // Stored as midnight of the expiry day, the same shape the listing filters compare against
    // today's ISO date.
    h.vence = dia.toString(Qt::ISODate) + QStringLiteral("T00:00:00");
    h.notas = campos::textoOpcional(b, QStringLiteral("notas"), QStringLiteral("notas"), kMaxNotas).trimmed();
    return h;
}

// The pricing of the request's lines for its customer and withholding concept (the sale's own).
ventas::Liquidacion liquidar(Contexto &c, qint64 n, QJsonObject b)
{
    // b is a copy, so dropping the tip does not touch the caller's body. Pricing then runs through
    // ventas::liquidar exactly as for a sale.
    b.remove(QStringLiteral("propina"));   // an offer carries no tip
    const QJsonValue lineas = b.value(QStringLiteral("productos"));
    // Rejected here with a quotation-specific message before the sale pricing sees the body.
    if (!lineas.isArray() || lineas.toArray().isEmpty())
        err::solicitudInvalida(QStringLiteral("Agrega al menos un producto o servicio para cotizar"));
    return ventas::liquidar(c, n, b);
}

// The withholdings of the quotation as saved now (`ahora`); a change shows on the day it is made
// and earlier days keep theirs.
void guardarRetenciones(Contexto &c, qint64 id, const ventas::Liquidacion &liq, const QString &ahora)
{
    // certificados_retencion::reemplazar takes the quotation kind, its id and the day part of
    // ahora. The lambda writes the rows through the sale's own withholding writer, tagged with the
    // quotation kind and id.
    certificados_retencion::reemplazar(c, kIndice, id, ahora.left(10), [&] { ventas::guardarRetenciones(c, liq, kIndice, id, ahora); });
}

// Called on create and on update. Search terms are the number zero-padded to six digits (12
// becomes "000012"), the customer's name and identification, and a key derived from the
// identification when there is a customer. The seller's name is also included.
void indexar(Contexto &c, qint64 n, qint64 id, qint64 numero, const ventas::Liquidacion &liq, const QString &vendedor)
{
    const QJsonObject cli = liq.cliente.value_or(QJsonObject());
    busqueda::indexar(c.db, n, kIndice, id,
                      {QStringLiteral("%1").arg(numero, 6, 10, QLatin1Char('0')), cli.value(QStringLiteral("nombre")).toString(),
                       cli.value(QStringLiteral("identificacion")).toString(),
                       liq.cliente ? clientes::claveIdentificacion(cli.value(QStringLiteral("identificacion")).toString()) : QString(),
                       vendedor});
}

// The figures of the quotation as priced, bound once for its insert and its update.
ParametrosLista cifras(const ventas::Liquidacion &liq, const Cabecera &h)
{
    // Money goes in as centavos. Customer fields bind as null when the sale pricing found no
    // customer. With no withholding concept, both concept and rate bind as null, while the
    // withholding values still bind their centavos.
    const QJsonObject cli = liq.cliente.value_or(QJsonObject());
    return {{QStringLiteral(":cli"), liq.cliente ? QVariant(cli.value(QStringLiteral("id_cliente")).toInteger()) : QVariant()},
            {QStringLiteral(":ncli"), liq.cliente ? QVariant(cli.value(QStringLiteral("nombre")).toString()) : QVariant()},
            {QStringLiteral(":icli"), liq.cliente ? QVariant(cli.value(QStringLiteral("identificacion")).toString()) : QVariant()},
            {QStringLiteral(":vence"), h.vence},
            {QStringLiteral(":dias"), h.dias},
            {QStringLiteral(":notas"), h.notas.isEmpty() ? QVariant() : QVariant(h.notas)},
            {QStringLiteral(":sub"), liq.subtotal.centavos()},
            {QStringLiteral(":iva"), liq.iva.centavos()},
            {QStringLiteral(":inc"), liq.inc.centavos()},
            {QStringLiteral(":cr"), liq.concepto.isEmpty() ? QVariant() : QVariant(liq.concepto)},
            {QStringLiteral(":tr"), liq.concepto.isEmpty() ? QVariant() : QVariant(liq.tarifaRetencion)},
            {QStringLiteral(":vr"), liq.valorRetencion.centavos()},
            {QStringLiteral(":viva"), liq.valorReteiva.centavos()},
            {QStringLiteral(":vica"), liq.valorReteica.centavos()},
            {QStringLiteral(":tot"), liq.totalFinal.centavos()},
            {QStringLiteral(":ro"), lineas_documento::requiereOrden(liq) ? 1 : 0}};
}

// Read only after a guarded update touched no row, to choose the refusal message.
QString estadoDe(Contexto &c, qint64 id)
{
    return c.db.valor(QStringLiteral("SELECT estado FROM cotizaciones WHERE id_cotizacion = :c"), {{":c", id}}).toString();
}

[[noreturn]] void refusarCerrada(const QString &estado)
{
    // Any state other than convertida gets the voided message. err::conflicto does not return,
    // which the [[noreturn]] declaration relies on.
    err::conflicto(estado == kConvertida ? QStringLiteral("Esta cotización ya se convirtió en venta: quedó de solo lectura.")
                                         : QStringLiteral("Esta cotización está anulada: quedó de solo lectura."));
}

// Moves an open quotation to `nuevo` (the row is locked by the update, so two requests never
// both find it open); refuses a closed one.
void moverAbierta(Contexto &c, qint64 id, const QString &nuevo)
{
    // The state check lives in the WHERE clause, so checking and writing are one statement. Any
    // open state may move to any target, including its own.
    const int n = c.db.ejecutar(QStringLiteral("UPDATE cotizaciones SET estado = :e, actualizado_en = :a WHERE id_cotizacion = :c "
                                               "AND estado NOT IN ('convertida', 'anulada')"),
                                {{":e", nuevo}, {":a", c.ahoraIso()}, {":c", id}})
                        .numRowsAffected();
    if (n != 1)
        refusarCerrada(estadoDe(c, id));
}

// ---- routes ------------------------------------------------------------------------------------

Respuesta registrar(Contexto &c)
{
    const qint64 n = c.negocio();
    const Llamante &yo = c.yo();
    const QJsonObject b = c.req.cuerpo();
    // The header and the pricing are validated first, so a request they refuse reaches neither the
    // numbering nor any write.
    const Cabecera h = leerCabecera(c, b);
    const ventas::Liquidacion liq = liquidar(c, n, b);
    const qint64 numero = numeracion::siguiente(c.db, n, kIndice);
    // fieldWidth is a minimum in QString::arg: number 12 gives COT-000012, and numbers wider than
    // six digits are kept whole.
    const QString codigo = QStringLiteral("COT-%1").arg(numero, 6, 10, QLatin1Char('0'));
    const QString ahora = c.ahoraIso();
    // The seller is recorded by full name, falling back to the username when that is empty. The
    // index and audit use the same value.
    const QString vendedor = yo.nombreCompleto.isEmpty() ? yo.username : yo.nombreCompleto;
    ParametrosLista p = cifras(liq, h);
    p << std::pair{QStringLiteral(":n"), QVariant(n)} << std::pair{QStringLiteral(":u"), QVariant(yo.idUsuario)}
      << std::pair{QStringLiteral(":nu"), QVariant(vendedor)} << std::pair{QStringLiteral(":num"), QVariant(numero)}
      << std::pair{QStringLiteral(":cod"), QVariant(codigo)} << std::pair{QStringLiteral(":f"), QVariant(ahora)};
    // :f fills fecha, creado_en and actualizado_en with the same instant. Every new quotation
    // starts as borrador.
    const qint64 id = c.db.insertar(QStringLiteral(
        "INSERT INTO cotizaciones (id_negocio, id_usuario, nombre_usuario, id_cliente, nombre_cliente, identificacion_cliente, numero, "
        "codigo_comercial, fecha, fecha_vencimiento, dias_validez, estado, notas, subtotal, iva, inc, concepto_retencion, tarifa_retencion, "
        "valor_retencion, valor_reteiva, valor_reteica, total, requiere_orden, creado_en, actualizado_en) VALUES (:n, :u, :nu, :cli, :ncli, "
        ":icli, :num, :cod, :f, :vence, :dias, 'borrador', :notas, :sub, :iva, :inc, :cr, :tr, :vr, :viva, :vica, :tot, :ro, :f, :f) "
        "RETURNING id_cotizacion"),
        p);
    // Lines, withholdings and index need the new id, so they follow the insert. Withholdings are
    // dated on the save day.
    lineas_documento::guardar(c, kTablaLineas, kColumnaLineas, id, liq);
    guardarRetenciones(c, id, liq, ahora);
    indexar(c, n, id, numero, liq, vendedor);
    c.auditar(QStringLiteral("CREAR"), kEntidad, id, QStringLiteral("%1 por %2").arg(codigo, textoPesos(liq.totalFinal)));
    const QJsonObject cot = registro(c, id);
    return Respuesta::creado({{QStringLiteral("success"), true},
                              {QStringLiteral("mensaje"), QStringLiteral("Cotización %1 guardada").arg(codigo)},
                              {QStringLiteral("id_cotizacion"), id},
                              {QStringLiteral("codigo_comercial"), codigo},
                              {QStringLiteral("consolidado"), liq.json()},
                              {QStringLiteral("cotizacion"), cot}});
}

Respuesta actualizar(Contexto &c)
{
    const qint64 n = c.negocio();
    const qint64 id = c.req.id(QStringLiteral("id_cotizacion"));
    const QJsonObject b = c.req.cuerpo();
    const Cabecera h = leerCabecera(c, b);
    const ventas::Liquidacion liq = liquidar(c, n, b);
    const QString ahora = c.ahoraIso();
    ParametrosLista p = cifras(liq, h);
    p << std::pair{QStringLiteral(":c"), QVariant(id)} << std::pair{QStringLiteral(":a"), QVariant(ahora)};
    // The same state guard as moverAbierta: a converted or voided quotation updates no row and is
    // refused. The edit leaves the state and the number unchanged.
    const int filas = c.db.ejecutar(QStringLiteral(
                                        "UPDATE cotizaciones SET id_cliente = :cli, nombre_cliente = :ncli, identificacion_cliente = :icli, "
                                        "fecha_vencimiento = :vence, dias_validez = :dias, notas = :notas, subtotal = :sub, iva = :iva, inc = :inc, "
                                        "concepto_retencion = :cr, tarifa_retencion = :tr, valor_retencion = :vr, valor_reteiva = :viva, "
                                        "valor_reteica = :vica, total = :tot, requiere_orden = :ro, actualizado_en = :a "
                                        "WHERE id_cotizacion = :c AND estado NOT IN ('convertida', 'anulada')"),
                                    p)
                          .numRowsAffected();
    if (filas != 1)
        refusarCerrada(estadoDe(c, id));
    // Lines and withholdings are rewritten only after the header update succeeded. The withholding
    // replacement is dated today, so earlier days keep the figures they had.
    lineas_documento::guardar(c, kTablaLineas, kColumnaLineas, id, liq);
    guardarRetenciones(c, id, liq, ahora);
    // Number, seller and code come from the stored row. The index therefore keeps the original
    // seller rather than whoever edits.
    const auto fila = c.db.fila(QStringLiteral("SELECT numero, nombre_usuario, codigo_comercial FROM cotizaciones WHERE id_cotizacion = :c"),
                                {{":c", id}});
    indexar(c, n, id, fila->value(QStringLiteral("numero")).toInteger(), liq, fila->value(QStringLiteral("nombre_usuario")).toString());
    c.auditar(QStringLiteral("EDITAR"), kEntidad, id,
              QStringLiteral("%1 por %2").arg(fila->value(QStringLiteral("codigo_comercial")).toString(), textoPesos(liq.totalFinal)));
    return Respuesta::exito(QStringLiteral("Cotización actualizada"), {{QStringLiteral("cotizacion"), registro(c, id)}});
}

Respuesta cambiarEstado(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_cotizacion"));
    // Lowercased before the check, so "Enviada" is accepted. Drafts and closed states are never
    // targets of this route.
    const QString estado = campos::texto(c.req.cuerpo(), QStringLiteral("estado"), QStringLiteral("estado"), 20).toLower();
    // Converting and voiding have their own routes; a quotation never goes back to draft.
    if (estado != kEnviada && estado != kAceptada && estado != kRechazada)
        err::solicitudInvalida(QStringLiteral("El estado debe ser enviada, aceptada o rechazada"));
    moverAbierta(c, id, estado);
    c.auditar(QStringLiteral("ESTADO"), kEntidad, id, estado);
    return Respuesta::exito(QStringLiteral("Estado actualizado"), {{QStringLiteral("cotizacion"), registro(c, id)}});
}

Respuesta anular(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_cotizacion"));
    // Moving to anulada first means a closed quotation is refused before any withholding is
    // reverted.
    moverAbierta(c, id, kAnulada);
    // Its withholdings are taken back on the day it is voided; the months they were in keep them.
    certificados_retencion::revertir(c, kIndice, id, kAnulacion, c.ahoraIso().left(10));
    c.auditar(QStringLiteral("ANULAR"), kEntidad, id);
    return Respuesta::exito(QStringLiteral("Cotización anulada"), {{QStringLiteral("cotizacion"), registro(c, id)}});
}

Respuesta detalle(Contexto &c)
{
    return Respuesta::ok(registro(c, c.req.id(QStringLiteral("id_cotizacion"))));
}

// The sale body of a stored quotation: its customer, concept and lines at the quoted prices.
QJsonObject cuerpoVenta(Contexto &c, qint64 id)
{
    // Assumes the row exists. id_cliente and concepto_retencion are copied as stored, null
    // included, so the sale prices without a customer or concept when the quotation had none.
    const auto cab = c.db.fila(QStringLiteral("SELECT id_cliente, concepto_retencion FROM cotizaciones WHERE id_cotizacion = :c"), {{":c", id}});
    return {{QStringLiteral("id_cliente"), cab->value(QStringLiteral("id_cliente"))},
            {QStringLiteral("concepto_retencion"), cab->value(QStringLiteral("concepto_retencion"))},
            {QStringLiteral("productos"), lineas_documento::productos(c.db, kTablaLineas, kColumnaLineas, id)}};
}

void exigirConvertible(Contexto &c, qint64 id)
{
    // The state alone decides: rejected and expired quotations still convert. Only convertida and
    // anulada are refused.
    const auto f = c.db.fila(QStringLiteral("SELECT c.estado, c.id_venta, v.codigo_comercial FROM cotizaciones c "
                                            "LEFT JOIN ventas v ON v.id_venta = c.id_venta WHERE c.id_cotizacion = :c"),
                             {{":c", id}});
    const QString estado = f->value(QStringLiteral("estado")).toString();
    if (estado == kConvertida) {
        const QString venta = f->value(QStringLiteral("codigo_comercial")).toString();
        // A converted quotation answers 409 and carries the generated sale's id and code, so the
        // client can open that sale.
        throw ErrorApi(409, QStringLiteral("Esta cotización ya se convirtió en la venta %1").arg(venta),
                       {{QStringLiteral("id_venta_generada"), f->value(QStringLiteral("id_venta"))},
                        {QStringLiteral("codigo_venta_generada"), venta}});
    }
    if (estado == kAnulada)
        refusarCerrada(estado);
}

Respuesta previsualizar(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_cotizacion"));
    exigirConvertible(c, id);
    // Prices the stored lines as a sale would, without writing anything, so the result matches
    // what convertir would register.
    const ventas::Liquidacion liq = ventas::liquidar(c, c.negocio(), cuerpoVenta(c, id));
    return Respuesta::ok(liq.json());
}

Respuesta convertir(Contexto &c)
{
    const qint64 n = c.negocio();
    const qint64 id = c.req.id(QStringLiteral("id_cotizacion"));
    // The quotation stays locked until the sale is in (the sale path's first step), so a second
    // conversion waits for this one and then finds it converted.
    ruta_documento::Ruta ruta(c, ventas::entidad());
    // Locks the quotation row inside the sale path before any check. The state and requiere_orden
    // reads below therefore see a row no concurrent conversion can change.
    ruta.bloquear(QStringLiteral("SELECT id_cotizacion FROM cotizaciones WHERE id_cotizacion = :c{{FOR_UPDATE}}"), {{":c", id}});
    exigirConvertible(c, id);
    // Quotations with any line needing a service order cannot become a plain sale; nothing has
    // been written when this refusal is raised.
    if (c.db.valor(QStringLiteral("SELECT requiere_orden FROM cotizaciones WHERE id_cotizacion = :c"), {{":c", id}}).toLongLong() != 0)
        err::noProcesable(QStringLiteral("Esta cotización incluye servicios que requieren orden: crea la orden de servicio con estos datos "
                                         "y factúrala desde ahí."));
    // The charge comes from the request; what is sold, to whom and at what price from the quotation.
    QJsonObject cuerpo = c.req.cuerpo();
    const QJsonObject venta = cuerpoVenta(c, id);
    // The quotation's customer, concept and products overwrite any same-named keys in the request.
    // Payment fields and any other request keys pass through to the sale.
    for (auto it = venta.begin(); it != venta.end(); ++it)
        cuerpo.insert(it.key(), it.value());
    // Removed after the merge, so a tip sent with the conversion request never reaches the sale.
    cuerpo.remove(QStringLiteral("propina"));
    QJsonObject r = ventas::registrar(c, n, cuerpo, ruta);
    // The callback receives the new sale's id and closes the quotation in the same transaction as
    // the sale. The state is written unguarded because the lock and exigirConvertible already held
    // it open.
    ruta.consumir([&](qint64 idVenta) {
        c.db.ejecutar(QStringLiteral("UPDATE cotizaciones SET estado = :e, id_venta = :v, actualizado_en = :a WHERE id_cotizacion = :c"),
                      {{":e", kConvertida}, {":v", idVenta}, {":a", c.ahoraIso()}, {":c", id}});
        c.auditar(QStringLiteral("CONVERTIR"), kEntidad, id, r.value(QStringLiteral("codigo_comercial")).toString());
    });
    r.insert(QStringLiteral("mensaje"), QStringLiteral("Cotización convertida"));
    // Read after consumir, so the returned quotation already shows convertida and the sale's code.
    r.insert(QStringLiteral("cotizacion"), registro(c, id));
    return Respuesta::creado(r);
}

// GET /api/cotizaciones/historial/<id_negocio>?page&per_page&search&sort_by&ascending&estado
Respuesta historial(Contexto &c)
{
    const qint64 n = c.negocio();
    const QDate hoy = c.hoy();
    const QString hoyTexto = hoy.toString(Qt::ISODate);
    // Page number and size come from the request; 50 and 200 are the defaults and limits handed to
    // listas::leerPagina.
    const listas::Pagina pg = listas::leerPagina(c.req, 50, 200);
    // Only these keys can reach ORDER BY, each mapped to a fixed column. codigo_comercial sorts by
    // c.id_cotizacion, not by the text code.
    static const QHash<QString, QString> ordenes = {{QStringLiteral("fecha"), QStringLiteral("c.fecha")},
                                                    {QStringLiteral("id_cotizacion"), QStringLiteral("c.id_cotizacion")},
                                                    {QStringLiteral("codigo_comercial"), QStringLiteral("c.id_cotizacion")},
                                                    {QStringLiteral("fecha_vencimiento"), QStringLiteral("c.fecha_vencimiento")},
                                                    {QStringLiteral("estado"), QStringLiteral("c.estado")},
                                                    {QStringLiteral("total"), QStringLiteral("c.total")}};
    // Defaults to fecha, descending, when the request gives no valid sort.
    const listas::Orden orden = listas::leerOrden(c.req, ordenes, QStringLiteral("fecha"), false);
    ParametrosLista p{{QStringLiteral(":n"), n}};
    QString donde = QStringLiteral("c.id_negocio = :n");
    const QString estado = c.req.q(QStringLiteral("estado")).trimmed().toLower();
    if (estado == QStringLiteral("vigentes")) {
        // Vigentes are open quotations not yet past expiry plus every accepted one, whatever its
        // date. A stored expiry of today followed by T00:00:00 sorts after today's bare ISO date,
        // so it counts as vigente, matching estadoEfectivo.
        donde += QStringLiteral(" AND ((c.estado IN ('borrador', 'enviada') AND c.fecha_vencimiento >= :hoy) OR c.estado = 'aceptada')");
        p.append({QStringLiteral(":hoy"), hoyTexto});
    } else if (estado == QStringLiteral("vencidas")) {
        // The same rule estadoEfectivo uses to show "vencida".
        donde += QStringLiteral(" AND c.estado IN ('borrador', 'enviada') AND c.fecha_vencimiento < :hoy");
        p.append({QStringLiteral(":hoy"), hoyTexto});
    } else if (!estado.isEmpty()) {
        // An unknown state is refused rather than ignored, so a mistyped filter never returns the
        // whole history.
        if (!QStringList{kBorrador, kEnviada, kAceptada, kRechazada, kConvertida, kAnulada}.contains(estado))
            err::solicitudInvalida(QStringLiteral("Estado de cotización no reconocido: %1").arg(estado));
        donde += QStringLiteral(" AND c.estado = :e");
        p.append({QStringLiteral(":e"), estado});
    }
    // A code ("COT-000012", "#12") is the number; any other text goes to the word index
    // (customer, identification, seller, the code's digits).
    donde += busqueda::condicionBusqueda(c.db, n, kIndice, c.req.q(QStringLiteral("search")).left(200), QStringLiteral("cot"),
                                         QStringLiteral("c.numero"), QStringLiteral("c.id_cotizacion"), p);
    // The count uses the same condition and parameters as the id query. The id tie-break in the
    // same direction keeps pages stable when sort values repeat.
    const qint64 total = c.db.valor(QStringLiteral("SELECT COUNT(*) FROM cotizaciones c WHERE ") + donde, p).toLongLong();
    const QList<qint64> ids = listas::idsDePagina(
        c.db, QStringLiteral("SELECT c.id_cotizacion FROM cotizaciones c WHERE %1 ORDER BY %2 %3, c.id_cotizacion %3")
                  .arg(donde, orden.sql, orden.direccion()),
        p, pg, total);
    // The cards, over the whole history: quotations of this month, the amount still on offer, and
    // converted ones out of those that left the draft.
    const QDate mes(hoy.year(), hoy.month(), 1);
    // These sums cover the business's whole history and ignore the state and search filters. The
    // amount counts open, unexpired quotations only, so accepted ones are left out even though the
    // vigentes filter lists them.
    const auto r = c.db.fila(QStringLiteral(
        "SELECT SUM(CASE WHEN fecha >= :m1 AND fecha < :m2 THEN 1 ELSE 0 END) AS del_mes, "
        "SUM(CASE WHEN estado IN ('borrador', 'enviada') AND fecha_vencimiento >= :hoy THEN total ELSE 0 END) AS monto, "
        "SUM(CASE WHEN estado = 'convertida' THEN 1 ELSE 0 END) AS convertidas, "
        "SUM(CASE WHEN estado = 'borrador' AND fecha_vencimiento >= :hoy THEN 0 ELSE 1 END) AS decididas "
        "FROM cotizaciones WHERE id_negocio = :n"),
        {{":m1", mes.toString(Qt::ISODate)}, {":m2", mes.addMonths(1).toString(Qt::ISODate)}, {":hoy", hoyTexto}, {":n", n}});
    // Reads through toVariant so a null SUM, as on a business with no quotations, becomes 0.
    const auto entero = [&](const char *k) { return r->value(QLatin1String(k)).toVariant().toLongLong(); };
    const qint64 decididas = entero("decididas");
    // A percentage with one decimal: 3 converted out of 8 decided gives round(375.0) / 10 = 37.5.
    // Decided counts every quotation except unexpired drafts, so expired drafts count against the
    // rate. With nothing decided the rate is 0.
    const double tasa = decididas > 0 ? std::round(1000.0 * double(entero("convertidas")) / double(decididas)) / 10.0 : 0.0;
    QJsonObject out = listas::pagina(QStringLiteral("items"), registros(c.db, ids, hoy), total, pg);
    out.insert(QStringLiteral("sort_by"), orden.clave);
    out.insert(QStringLiteral("ascending"), orden.ascendente);
    out.insert(QStringLiteral("resumen"), QJsonObject{{QStringLiteral("del_mes"), entero("del_mes")},
                                                      {QStringLiteral("monto_vigente"), Dinero::centavos(entero("monto")).aJson()},
                                                      {QStringLiteral("tasa_conversion"), tasa}});
    return Respuesta::ok(out);
}
}

void registrarCotizaciones(Enrutador &r)
{
    const QString historial_ = QStringLiteral("HISTORIAL_COTIZACIONES");
    const QString editor = QStringLiteral("COTIZACIONES");
    const QString ver = QStringLiteral("ver");
    // Ties the id_cotizacion path parameter to the cotizaciones table, with the message used when
    // no quotation is found.
    r.propiedad(QStringLiteral("id_cotizacion"), QStringLiteral("cotizaciones"), QStringLiteral("Cotización no encontrada"));
    r.get(QStringLiteral("/api/cotizaciones/historial/<id_negocio>"), Acceso::permiso(historial_, ver), historial);
    // The detail opens for either permission, so the history view and the editor share it.
    r.get(QStringLiteral("/api/cotizaciones/detalle/<id_cotizacion>"), Acceso::alguno({{historial_, ver}, {editor, ver}}), detalle);
    // conClave and soloUsuarios apply to creation only; edits, state moves and voids go through
    // the shared cambiar access below.
    r.post(QStringLiteral("/api/cotizaciones/registrar"), Acceso::permiso(editor, QStringLiteral("crear")), registrar)
        .conClave()
        .soloUsuarios(QStringLiteral("Solo los usuarios del negocio pueden registrar cotizaciones"));
    // The history edits, moves and voids the quotations it lists.
    const Acceso cambiar = Acceso::alguno({{editor, QStringLiteral("editar")}, {historial_, ver}});
    r.put(QStringLiteral("/api/cotizaciones/<id_cotizacion>"), cambiar, actualizar);
    r.post(QStringLiteral("/api/cotizaciones/<id_cotizacion>/estado"), cambiar, cambiarEstado);
    r.post(QStringLiteral("/api/cotizaciones/<id_cotizacion>/anular"), cambiar, anular);
    // Preview and conversion require the sales creation permission, since they price or register a
    // sale.
    r.post(QStringLiteral("/api/cotizaciones/<id_cotizacion>/previsualizar"), Acceso::permiso(QStringLiteral("VENTAS"), QStringLiteral("crear")),
           previsualizar);
    // Conversion also carries conClave and the sale route's own user restriction, the same terms a
    // direct sale registration uses.
    r.post(QStringLiteral("/api/cotizaciones/<id_cotizacion>/convertir"), Acceso::permiso(QStringLiteral("VENTAS"), QStringLiteral("crear")),
           convertir)
        .conClave()
        .soloUsuarios(ventas::sinUsuario());
}
