// Credit notes (a sale returned or annulled, wholly or by lines) and debit notes (extra charges on
// a sale): DIAN correction concepts, the quantities already credited on a sale, creation with
// numbering and every effect in one transaction (sale state, stock, receivable, customer's
// balance, register), emission through the provider, the paged lists and the emission retry.
#include "modulos/notas.h"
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
#include "modulos/clientes.h"
#include "modulos/emision.h"
#include "modulos/ruta_documento.h"
#include "modulos/sesion.h"
#include "modulos/stock.h"
#include "modulos/ventas.h"
#include "modulos/referencias.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <cmath>

namespace notas {

namespace {
// Slack for comparing quantities held as doubles once `stock::redondear` has taken them to six
// decimals. It is used where a requested quantity is checked against what is still available, and
// where a service's credited share is judged complete.
constexpr double kTolerancia = 0.000001;

// Quantities are kept to six decimals (stock::redondear): counted in millionths they are whole
// numbers, and a line's share of what was sold is an exact fraction of them. One millionth is the
// slack a quantity may be off by.
qint64 millonesimas(double cantidad) { return std::llround(cantidad * 1e6); }
// Completion test in millionths. Example: 3 units sold is 3,000,000; earlier notes 1,000,000 plus
// this note 1,999,999 gives 2,999,999, which reaches 3,000,000 − 1, so the item counts as fully
// credited.
constexpr qint64 kToleranciaMillonesimas = 1;

// The two kinds of note share their reading and emission; these hold what differs.
struct Clase {
    QString tabla;          // notas_credito
    QString tablaDetalle;   // nota_credito_detalles
    QString columnaId;      // id_nota_credito
    QString seccion;        // NOTAS_CREDITO
    QString origen;         // "nota_credito": origin of the electronic document and numbering series
    QString prefijo;        // "NC"
    QString entidad;        // audit entity
    QString nombre;         // "Nota crédito"

    // The row a note's emission writes to: its table, its id column and the `cude` column.
    // `ruta.esperar`, `ruta.emitir` and `guardarEmision` all receive it.
    ruta_documento::Destino destino() const { return {tabla, columnaId, QStringLiteral("cude")}; }
};
// Values follow `Clase`'s field order. `notasJson` tells a credit note by comparing `tabla` with
// this instance's.
const Clase kCredito{QStringLiteral("notas_credito"), QStringLiteral("nota_credito_detalles"), QStringLiteral("id_nota_credito"),
                     QStringLiteral("NOTAS_CREDITO"), QStringLiteral("nota_credito"), QStringLiteral("NC"),
                     QStringLiteral("NOTA_CREDITO"), QStringLiteral("Nota crédito")};
// Same layout for debit notes. Their details have no item type, so `notasJson` leaves their id
// columns alone.
const Clase kDebito{QStringLiteral("notas_debito"), QStringLiteral("nota_debito_detalles"), QStringLiteral("id_nota_debito"),
                    QStringLiteral("NOTAS_DEBITO"), QStringLiteral("nota_debito"), QStringLiteral("ND"),
                    QStringLiteral("NOTA_DEBITO"), QStringLiteral("Nota débito")};

// `codigo` is what the request sends as `motivo_codigo`. `nombre` is stored on the note as
// `motivo_nombre`.
struct Motivo {
    QString codigo;
    QString nombre;
};
// DIAN's correction concepts of each kind of note.
const QList<Motivo> &motivosCredito()
{
    // Function-local static, built once on first call. The codes are plain strings compared
    // exactly by `motivoExigido`.
    static const QList<Motivo> m = {
        {QStringLiteral("1"), QStringLiteral("Devolución parcial de los bienes y/o no aceptación parcial del servicio")},
        {QStringLiteral("2"), QStringLiteral("Anulación de factura electrónica")},
        {QStringLiteral("3"), QStringLiteral("Rebaja o descuento parcial o total")},
        {QStringLiteral("4"), QStringLiteral("Ajuste de precio")},
        {QStringLiteral("5"), QStringLiteral("Descuento comercial por pronto pago")},
        {QStringLiteral("6"), QStringLiteral("Descuento comercial por volumen de ventas")},
    };
    return m;
}
// Debit concepts. The codes repeat the credit ones ("1" to "4") but are looked up only in this
// list.
const QList<Motivo> &motivosDebito()
{
    static const QList<Motivo> m = {{QStringLiteral("1"), QStringLiteral("Intereses")},
                                    {QStringLiteral("2"), QStringLiteral("Gastos por cobrar")},
                                    {QStringLiteral("3"), QStringLiteral("Cambio del valor")},
                                    {QStringLiteral("4"), QStringLiteral("Otros")}};
    return m;
}

// Keeps the list's order, so clients show the concepts as declared here.
QJsonArray motivosJson(const QList<Motivo> &l)
{
    QJsonArray a;
    for (const Motivo &m : l)
        a.append(QJsonObject{{QStringLiteral("codigo"), m.codigo}, {QStringLiteral("nombre"), m.nombre}});
    return a;
}

// Reads `motivo_codigo` (at most 10 characters) and returns the matching concept's name. An
// unknown code, including one of the other kind of note, ends in the invalid-request error.
QString motivoExigido(const QJsonObject &b, const QList<Motivo> &lista)
{
    const QString codigo = campos::texto(b, QStringLiteral("motivo_codigo"), QStringLiteral("concepto de corrección"), 10);
    for (const Motivo &m : lista)
        if (m.codigo == codigo)
            return m.nombre;
    err::solicitudInvalida(QStringLiteral("El concepto de corrección «%1» no existe").arg(codigo));
}

// The sale a note corrects: of the business (404) and in force (422). Its row stays locked until
// the note's transaction ends (the path's first step), so notes of one sale written at the same
// time (another server process) take their turns, and each sees what the ones before it credited.
QJsonObject ventaCorregible(ruta_documento::Ruta &ruta, qint64 n, qint64 idVenta)
{
    // The `{{FOR_UPDATE}}` marker is filled in by the lock helper. The filter on `id_negocio`
    // makes a sale of another business read as not found, not as forbidden.
    const auto v = ruta.bloquear(QStringLiteral("SELECT id_venta, id_negocio, id_sede, id_cliente, nombre_cliente, identificacion_cliente, "
                                            "codigo_comercial, estado, tipo_venta, metodo_pago, total, valor_retencion, valor_reteiva, "
                                            "valor_reteica, estado_dian, cufe FROM ventas WHERE id_venta = :v AND id_negocio = :n{{FOR_UPDATE}}"),
                             {{":v", idVenta}, {":n", n}});
    exigirDelNegocio(v, n, QStringLiteral("Venta no encontrada"));
    // Only `anulada` is refused. A sale already `devuelta_parcial` can take more notes, credit or
    // debit.
    if (v->value(QStringLiteral("estado")).toString() == QStringLiteral("anulada"))
        err::noProcesable(QStringLiteral("La venta %1 ya está anulada").arg(v->value(QStringLiteral("codigo_comercial")).toString()));
    return *v;
}

// Case-insensitive prefix test on `tipo_venta`: "Credito" and "CRÉDITO" both count, "contado" does
// not.
bool esCredito(const QJsonObject &venta)
{
    return venta.value(QStringLiteral("tipo_venta")).toString().toLower().startsWith(QStringLiteral("cr"));
}

// What every new note takes: the next number of its series and its code, the business's time,
// the words its list search matches and who registers it.
struct Cabecera {
    qint64 numero = 0;
    QString codigo;
    QString fecha;
    QString busqueda;
    QString usuario;
};
// Draws the next number of the kind's series and builds the fields every insert needs. It is
// called only after all of the request's checks have passed.
Cabecera cabecera(Contexto &c, const Clase &k, const QJsonObject &venta)
{
    Cabecera h;
    h.numero = numeracion::siguiente(c.db, c.negocio(), k.origen);
    // Zero-padded to six digits: number 42 gives "NC-000042". A number of seven digits or more is
    // printed whole.
    h.codigo = QStringLiteral("%1-%2").arg(k.prefijo).arg(h.numero, 6, 10, QLatin1Char('0'));
    h.fecha = c.ahoraIso();
    // The note's code, the sale's code, the customer's name and the customer's id, normalized into
    // the text that list searches match with LIKE.
    h.busqueda = busqueda::normalizar(QStringList{h.codigo, venta.value(QStringLiteral("codigo_comercial")).toString(),
                                                  venta.value(QStringLiteral("nombre_cliente")).toString(),
                                                  venta.value(QStringLiteral("identificacion_cliente")).toString()}
                                          .join(QLatin1Char(' ')));
    // The full name when the user has one, else the username. It is stored as `nombre_usuario`.
    h.usuario = c.yo().nombreCompleto.isEmpty() ? c.yo().username : c.yo().nombreCompleto;
    return h;
}

// What every note's request names first: a user of the business registers it, on a sale of the
// business that is in force.
struct Pedido {
    QJsonObject cuerpo;
    qint64 negocio = 0;
    qint64 idUsuario = 0;
    QJsonObject venta;
    qint64 idVenta = 0;
};
// The body is read first, then the sale is locked through `ruta`. Every later read of the sale's
// notes therefore happens under that lock.
Pedido pedido(Contexto &c, ruta_documento::Ruta &ruta)
{
    Pedido p{.cuerpo = c.req.cuerpo(), .negocio = c.negocio(), .idUsuario = c.yo().idUsuario};
    // A missing or non-positive `id_venta` fails here, before any row is touched.
    p.venta = ventaCorregible(ruta, p.negocio, referencias::idObligatorio(p.cuerpo, QStringLiteral("id_venta"), QStringLiteral("venta")));
    p.idVenta = p.venta.value(QStringLiteral("id_venta")).toInteger();
    return p;
}

// The note's DIAN correction concept, one of `motivos`, and its observation.
struct Concepto {
    QString codigo, nombre, descripcion;
};
// The name is validated first. The stored code is the body's value trimmed, and the observation is
// optional, up to 500 characters.
Concepto concepto(const QJsonObject &b, const QList<Motivo> &motivos)
{
    Concepto k;
    k.nombre = motivoExigido(b, motivos);
    k.codigo = b.value(QStringLiteral("motivo_codigo")).toString().trimmed();
    k.descripcion = campos::textoOpcional(b, QStringLiteral("motivo_descripcion"), QStringLiteral("observación"), 500);
    return k;
}

// The columns every note row has, by their names in the INSERT: business, sale, user, number,
// code, date, concept, observation, register shift, search words and creation time.
ParametrosLista columnasComunes(const Pedido &p, const Cabecera &h, const Concepto &k, std::optional<qint64> caja)
{
    // `:caja` is SQL NULL when the user has no open shift. `:f` and `:f2` both carry the note's
    // time, as `fecha` and `creado_en`.
    return {{QStringLiteral(":n"), p.negocio},      {QStringLiteral(":v"), p.idVenta},     {QStringLiteral(":u"), p.idUsuario},
            {QStringLiteral(":nu"), h.usuario},     {QStringLiteral(":num"), h.numero},    {QStringLiteral(":cod"), h.codigo},
            {QStringLiteral(":f"), h.fecha},        {QStringLiteral(":mc"), k.codigo},     {QStringLiteral(":mn"), k.nombre},
            {QStringLiteral(":md"), k.descripcion}, {QStringLiteral(":caja"), caja ? QVariant(*caja) : QVariant()},
            {QStringLiteral(":bq"), h.busqueda},    {QStringLiteral(":f2"), h.fecha}};
}

// The electronic document of a note of `venta`.
emision::Documento documentoNota(const Clase &k, const QJsonObject &venta, const QString &codigo, const Dinero &subtotal, const Dinero &iva,
                                 const Dinero &inc, const Dinero &total, const QJsonArray &lineas)
{
    // `origen` and `tipo` both take the kind's origin. `detalle` carries the corrected invoice's
    // code and `cufe`, plus the lines as built by the caller.
    emision::Documento d;
    d.origen = k.origen;
    d.tipo = k.origen;
    d.subtotal = subtotal;
    d.iva = iva;
    d.inc = inc;
    d.total = total;
    d.identificacionTercero = venta.value(QStringLiteral("identificacion_cliente")).toString();
    d.detalle = {{QStringLiteral("codigo"), codigo},
                 {QStringLiteral("factura"), venta.value(QStringLiteral("codigo_comercial"))},
                 {QStringLiteral("cufe_factura"), venta.value(QStringLiteral("cufe"))},
                 {QStringLiteral("lineas"), lineas}};
    return d;
}

// A note follows its sale to DIAN: transmitted with an issued invoice, waiting with a queued one,
// internal otherwise (no emission step). The answer's `facturacion_electronica`.
QJsonValue emitirNota(ruta_documento::Ruta &ruta, const Clase &k, const QJsonObject &venta, const QString &codigo, const Dinero &subtotal,
                      const Dinero &iva, const Dinero &inc, const Dinero &total, const QJsonArray &lineas)
{
    // Only `pendiente` and `emitida` lead to an emission step. For any other state, empty
    // included, the function returns a null value and records nothing.
    const QString estadoVenta = venta.value(QStringLiteral("estado_dian")).toString();
    if (estadoVenta == QStringLiteral("pendiente")) {
        const QString m = QStringLiteral("Esperando la emisión de la factura %1").arg(venta.value(QStringLiteral("codigo_comercial")).toString());
        // Marks the note as waiting on its invoice. `emitirPendientesDeVenta` picks up notes left
        // `pendiente` with no `numero_dian`.
        ruta.esperar(k.destino(), m);
        return QJsonObject{{QStringLiteral("estado_dian"), QStringLiteral("pendiente")}, {QStringLiteral("mensaje"), m}};
    }
    if (estadoVenta != QStringLiteral("emitida"))
        return QJsonValue();
    // The provider's result is turned into the answer's JSON through `json()`.
    return ruta.emitir(documentoNota(k, venta, codigo, subtotal, iva, inc, total, lineas), k.destino()).json();
}

// ---- reading ---------------------------------------------------------------------------------------


// The notes as the lists and the dialogs read them (`NotaCredito`, `NotaDebito`), in the order of `ids`.
QJsonArray notasJson(BaseDatos &db, const Clase &k, const QList<qint64> &ids)
{
    // An empty list returns at once, which also keeps an empty `IN ()` out of the SQL.
    if (ids.isEmpty())
        return {};
    // `enLista` adds one placeholder per id to `p` and returns their list. The same `p` serves
    // both queries below.
    ParametrosLista p;
    const QString lista = listas::enLista(ids, p);
    QHash<qint64, QJsonObject> porId;
    // Notes are joined to their sale, so each row also carries `codigo_venta` and the customer's
    // name and id.
    for (const QJsonValue &f : db.filas(QStringLiteral("SELECT n.*, v.codigo_comercial AS codigo_venta, v.nombre_cliente, v.identificacion_cliente "
                                                       "FROM %1 n JOIN ventas v ON v.id_venta = n.id_venta WHERE n.%2 IN (%3)")
                                            .arg(k.tabla, k.columnaId, lista),
                                        p, FormatoFila())) {
        QJsonObject o = f.toObject();
        // `busqueda` and `numero` are internal and never reach clients; `codigo_comercial` already
        // carries the number.
        o.remove(QStringLiteral("busqueda"));
        o.remove(QStringLiteral("numero"));
        // `erase` returns the next iterator, so the loop advances only when it keeps a key. Nulls
        // are dropped, and so is an empty observation. A field such as `estado_dian` that is NULL
        // is therefore absent from the JSON.
        for (auto it = o.begin(); it != o.end();)
            it = it.value().isNull() || (it.key() == QStringLiteral("motivo_descripcion") && it.value().toString().isEmpty()) ? o.erase(it)
                                                                                                                              : it + 1;
        porId.insert(o.value(k.columnaId).toInteger(), o);
    }
    const bool credito = k.tabla == kCredito.tabla;
    QHash<qint64, QJsonArray> detalles;
    // Ordered by note and then position, so each note's detail array comes out in the order it was
    // written.
    for (const QJsonValue &f : db.filas(QStringLiteral("SELECT * FROM %1 WHERE %2 IN (%3) ORDER BY %2, posicion").arg(k.tablaDetalle, k.columnaId, lista),
                                        p, FormatoFila())) {
        QJsonObject d = f.toObject();
        // `take` removes the note id from the detail while reading it for grouping.
        const qint64 id = d.take(k.columnaId).toInteger();
        d.remove(QStringLiteral("id_detalle"));
        d.remove(QStringLiteral("posicion"));
        // A credit detail keeps only the id column of its own type: a service line loses
        // `id_producto`, a product line loses `id_servicio`.
        if (credito)
            d.remove(d.value(QStringLiteral("tipo_item")).toString() == QStringLiteral("servicio") ? QStringLiteral("id_producto")
                                                                                                   : QStringLiteral("id_servicio"));
        detalles[id].append(d);
    }
    QJsonArray out;
    // Output follows `ids`, which holds the page's sort order; ids with no row are skipped. A note
    // with no details gets an empty `detalles` array, the default of `value`.
    for (const qint64 id : ids) {
        if (!porId.contains(id))
            continue;
        QJsonObject o = porId.value(id);
        o.insert(QStringLiteral("detalles"), detalles.value(id));
        out.append(o);
    }
    return out;
}

QJsonObject notaJson(BaseDatos &db, const Clase &k, qint64 id)
{
    const QJsonArray a = notasJson(db, k, {id});
    // An empty object when no note has that id.
    return a.isEmpty() ? QJsonObject() : a.first().toObject();
}

// GET /api/notas-credito/<id_negocio> and /api/notas-debito/<id_negocio>: newest first, searched by
// the note's code, the sale's code and the customer; the figures of all that match.
Respuesta lista(Contexto &c, const Clase &k)
{
    // Lists one kind of note for the business in the path, newest first, a page at a time, with
    // the count and sum of every match.
    const qint64 n = c.negocio();
    const listas::Pagina pg = listas::leerPagina(c.req, 50, 200);
    ParametrosLista p{{QStringLiteral(":n"), n}};
    QString donde = QStringLiteral("n.id_negocio = :n");
    // The search is cut to 200 characters and split into words. Every word must appear: "ana 001"
    // adds `LIKE :w0` with "%ana%" and `LIKE :w1` with "%001%". Only placeholder names enter the
    // SQL text.
    const QStringList palabras = busqueda::palabras(c.req.q(QStringLiteral("search")).left(200));
    for (int i = 0; i < palabras.size(); ++i) {
        donde += QStringLiteral(" AND n.busqueda LIKE :w%1").arg(i);
        p.append({QStringLiteral(":w%1").arg(i), QLatin1Char('%') + palabras.at(i) + QLatin1Char('%')});
    }
    // The count and sum cover every matching note, not just the page. The sum is in cents.
    const auto cifras = c.db.fila(QStringLiteral("SELECT COUNT(*) AS cantidad, COALESCE(SUM(n.total), 0) AS total FROM %1 n WHERE %2").arg(k.tabla, donde), p);
    const qint64 total = cifras->value(QStringLiteral("cantidad")).toVariant().toLongLong();
    // The id breaks ties between notes of the same time, so the paging order is stable.
    const QList<qint64> ids = listas::idsDePagina(
        c.db, QStringLiteral("SELECT n.%1 AS id FROM %2 n WHERE %3 ORDER BY n.fecha DESC, n.%1 DESC").arg(k.columnaId, k.tabla, donde), p, pg,
        total);
    QJsonObject out = listas::pagina(QStringLiteral("items"), notasJson(c.db, k, ids), total, pg);
    out.insert(QStringLiteral("resumen"),
               QJsonObject{{QStringLiteral("cantidad"), total},
                           {QStringLiteral("total"), Dinero::centavos(cifras->value(QStringLiteral("total")).toVariant().toLongLong()).aJson()}});
    return Respuesta::ok(out);
}

// What earlier credit notes of a sale credited, per item: quantity, value, tax and cost.
struct Acreditado {
    double cantidad = 0;
    qint64 millonesimas = 0;   // the quantity, exact
    Dinero valor;
    Dinero impuesto;
    Dinero costo;
};
// Sums, per sale item, every earlier credit note's lines. The key is "p" or "s" plus the id, the
// same form `claveItem` builds.
QHash<QString, Acreditado> acreditadoDe(BaseDatos &db, qint64 idVenta)
{
    QHash<QString, Acreditado> a;
    for (const QJsonValue &v : db.filas(QStringLiteral(
             "SELECT d.tipo_item, d.id_producto, d.id_servicio, d.cantidad, d.subtotal, d.impuesto, d.costo FROM nota_credito_detalles d "
             "JOIN notas_credito n ON n.id_nota_credito = d.id_nota_credito WHERE n.id_venta = :v"),
                                        {{":v", idVenta}})) {
        const QJsonObject o = v.toObject();
        const bool servicio = o.value(QStringLiteral("tipo_item")).toString() == QStringLiteral("servicio");
        Acreditado &x = a[(servicio ? QStringLiteral("s") : QStringLiteral("p"))
                          + QString::number(o.value(servicio ? QStringLiteral("id_servicio") : QStringLiteral("id_producto")).toInteger())];
        // The double sum feeds displays and the availability check. The millionths sum, with each
        // row rounded on its own, feeds the exact prorating.
        x.cantidad += o.value(QStringLiteral("cantidad")).toDouble();
        x.millonesimas += millonesimas(o.value(QStringLiteral("cantidad")).toDouble());
        // Cents are added per line, so `valor`, `impuesto` and `costo` are exactly what earlier
        // notes took.
        x.valor += Dinero::centavos(o.value(QStringLiteral("subtotal")).toInteger());
        x.impuesto += Dinero::centavos(o.value(QStringLiteral("impuesto")).toInteger());
        x.costo += Dinero::centavos(o.value(QStringLiteral("costo")).toInteger());
    }
    return a;
}

// GET /api/notas-credito/venta/<id_venta>: the sale's credit notes and what they credited per item.
Respuesta notasDeVenta(Contexto &c)
{
    // The credited quantities go out keyed by the bare id: "p17" becomes product "17" and "s4"
    // becomes service "4".
    const qint64 id = c.req.id(QStringLiteral("id_venta"));
    QJsonObject productos, servicios;
    const QHash<QString, Acreditado> a = acreditadoDe(c.db, id);
    for (auto it = a.begin(); it != a.end(); ++it)
        (it.key().startsWith(QLatin1Char('s')) ? servicios : productos).insert(it.key().mid(1), stock::redondear(it.value().cantidad));
    QList<qint64> ids;
    // Creation order. `notasJson` keeps it.
    for (const QJsonValue &f : c.db.filas(QStringLiteral("SELECT id_nota_credito FROM notas_credito WHERE id_venta = :v ORDER BY id_nota_credito"),
                                          {{":v", id}}))
        ids.append(f.toObject().value(QStringLiteral("id_nota_credito")).toInteger());
    return Respuesta::ok({{QStringLiteral("notas"), notasJson(c.db, kCredito, ids)},
                          {QStringLiteral("acreditado_por_producto"), productos},
                          {QStringLiteral("acreditado_por_servicio"), servicios}});
}

// ---- credit notes ------------------------------------------------------------------------------------

// One item of the sale (its lines of one product or service merged, packaged and retail alike).
struct Item {
    // "producto" or "servicio", as in `venta_detalles.tipo_item`.
    QString tipo;
    qint64 id = 0;
    QString nombre;
    // Sum of the quantities of every sale line of the item.
    double vendido = 0;
    Dinero valor;           // with tax
    Dinero impuesto;
    Dinero costo;           // what it cost the business (a service's supplies included)
    // `ivaRate` and `tributo` come from the item's first line. Later lines of the same item only
    // add quantities and amounts.
    double ivaRate = 0;
    QString tributo;
    // At least 1, even when the product has none or a zero.
    qint64 unidadesPorEmpaque = 1;
    bool porFracciones = false;   // a product sold by fractions
    qint64 piezas = 0;            // of such a product with several pieces a package: the whole pieces the sale took
};

// Any type other than "servicio" counts as a product. Both the sale's lines and the request use
// this key.
QString claveItem(const QString &tipo, qint64 id) { return (tipo == QStringLiteral("servicio") ? QStringLiteral("s") : QStringLiteral("p")) + QString::number(id); }

// Credit note: checks the request, merges the sale's lines into items, reads what earlier notes
// credited, prorates this note's lines, and splits the money between withholdings, receivable and
// refund. It then inserts the note and queues on `ruta` the stock returns, register movements,
// sale state and balance, certificate rows, detail rows and emission.
Respuesta crearCredito(Contexto &c)
{
    // The route is built before the sale is locked, so that lock and every step queued below
    // belong to the one route.
    ruta_documento::Ruta ruta(c, kCredito.entidad);
    const Pedido p = pedido(c, ruta);
    const QJsonObject &b = p.cuerpo;
    const qint64 n = p.negocio;
    const Llamante &yo = c.yo();
    const QJsonObject &venta = p.venta;
    const qint64 idVenta = p.idVenta;
    // "total" must leave nothing of the sale. "parcial" may still take the rest, and the sale then
    // ends `anulada`.
    const QString tipo = campos::texto(b, QStringLiteral("tipo"), QStringLiteral("tipo de nota"), 10);
    if (tipo != QStringLiteral("total") && tipo != QStringLiteral("parcial"))
        err::solicitudInvalida(QStringLiteral("El tipo de nota debe ser total o parcial"));
    const Concepto motivo = concepto(b, motivosCredito());
    // Optional here. It is required only later, when a credit sale has money to give back beyond
    // its pending balance.
    const QString reembolso = campos::textoOpcional(b, QStringLiteral("reembolso_abonos"), QStringLiteral("reembolso de abonos"), 20);
    if (!reembolso.isEmpty() && reembolso != QStringLiteral("efectivo") && reembolso != QStringLiteral("otro"))
        err::solicitudInvalida(QStringLiteral("El reembolso de abonos debe ser efectivo u otro"));

    // The sale's items, lines of one product or service merged.
    QMap<QString, Item> items;   // ordered by key; `orden` keeps the sale's order
    QStringList orden;
    // LEFT JOIN so service lines still come through. COALESCE then gives them one unit per package
    // and no fractions.
    for (const QJsonValue &v : c.db.filas(QStringLiteral(
             "SELECT d.tipo_item, d.id_producto, d.id_servicio, d.nombre, d.cantidad, d.subtotal, d.valor_impuesto, d.costo, d.iva_rate, d.tributo, "
             "COALESCE(p.unidades_por_empaque, 1) AS upe, COALESCE(p.permite_menudeo, 0) AS men FROM venta_detalles d LEFT JOIN productos p ON p.id_producto = d.id_producto "
             "WHERE d.id_venta = :v ORDER BY d.posicion"),
                                          {{":v", idVenta}})) {
        const QJsonObject o = v.toObject();
        const QString t = o.value(QStringLiteral("tipo_item")).toString();
        const qint64 id = o.value(t == QStringLiteral("servicio") ? QStringLiteral("id_servicio") : QStringLiteral("id_producto")).toInteger();
        // Lines with no item id cannot be credited and are left out.
        if (id <= 0)
            continue;
        const QString clave = claveItem(t, id);
        Item &it = items[clave];
        // The first line of an item fixes its name, rate, tax and packaging.
        if (!orden.contains(clave)) {
            orden << clave;
            it.tipo = t;
            it.id = id;
            it.nombre = o.value(QStringLiteral("nombre")).toString();
            it.ivaRate = o.value(QStringLiteral("iva_rate")).toDouble();
            it.tributo = o.value(QStringLiteral("tributo")).toString();
            // Guards the divisions by package size in the stock helpers.
            it.unidadesPorEmpaque = std::max<qint64>(1, o.value(QStringLiteral("upe")).toInteger());
            it.porFracciones = o.value(QStringLiteral("men")).toInteger() != 0;
        }
        it.vendido += o.value(QStringLiteral("cantidad")).toDouble();
        // Each line took whole pieces (a retail line to the nearest one, a package line its whole
        // packages and the rest): the same as the sale's exits.
        it.piezas += stock::aPiezas(o.value(QStringLiteral("cantidad")).toDouble(), it.unidadesPorEmpaque);
        // Amounts are whole cents from the sale's lines; `valor` includes tax.
        it.valor += Dinero::centavos(o.value(QStringLiteral("subtotal")).toInteger());
        it.impuesto += Dinero::centavos(o.value(QStringLiteral("valor_impuesto")).toInteger());
        it.costo += Dinero::centavos(o.value(QStringLiteral("costo")).toInteger());
    }
    // Read after the lock, so notes committed before this one are counted.
    const QHash<QString, Acreditado> antes = acreditadoDe(c.db, idVenta);

    // What this note credits, per item (the same item sent twice counts once, summed).
    const QJsonValue pedidos = b.value(QStringLiteral("items"));
    // Both an absent `items` and an empty array are rejected. Over 500 entries are too.
    if (!pedidos.isArray() || pedidos.toArray().isEmpty())
        err::solicitudInvalida(QStringLiteral("Selecciona al menos una línea a devolver"));
    if (pedidos.toArray().size() > 500)
        err::solicitudInvalida(QStringLiteral("Demasiadas líneas en la nota"));
    QHash<QString, double> cantidades;
    QStringList ordenNota;
    for (const QJsonValue &v : pedidos.toArray()) {
        if (!v.isObject())
            err::solicitudInvalida(QStringLiteral("Las líneas de la nota no son válidas"));
        const QJsonObject o = v.toObject();
        // With no `tipo_item`, an entry that has `id_producto` is a product; otherwise it is a
        // service.
        QString t = campos::textoOpcional(o, QStringLiteral("tipo_item"), QStringLiteral("tipo de ítem"), 20);
        if (t.isEmpty())
            t = o.contains(QStringLiteral("id_producto")) ? QStringLiteral("producto") : QStringLiteral("servicio");
        if (t != QStringLiteral("producto") && t != QStringLiteral("servicio"))
            err::solicitudInvalida(QStringLiteral("El tipo de ítem debe ser producto o servicio"));
        const qint64 id = referencias::idObligatorio(o, t == QStringLiteral("servicio") ? QStringLiteral("id_servicio") : QStringLiteral("id_producto"),
                                         t == QStringLiteral("servicio") ? QStringLiteral("servicio") : QStringLiteral("producto"));
        // `!(q > 0)` also rejects NaN. The upper bound 1e6 keeps quantities in range for the
        // millionths arithmetic.
        const double q = campos::numero(o, QStringLiteral("cantidad"), QStringLiteral("cantidad a devolver"));
        if (!(q > 0) || q > 1e6)
            err::solicitudInvalida(QStringLiteral("La cantidad a devolver debe ser mayor que cero"));
        const QString clave = claveItem(t, id);
        // An item the sale never had fails with 422 before any amount is computed.
        if (!items.contains(clave))
            err::noProcesable(QStringLiteral("La venta no tiene ese %1").arg(t));
        if (!ordenNota.contains(clave))
            ordenNota << clave;
        // Duplicates add up: entries of p17 with 1 and 2 credit 3 of it, in the position of the
        // first one.
        cantidades[clave] += q;
    }

    struct Linea {
        Item item;
        double cantidad = 0;
        Dinero valor, impuesto, costo;
        stock::Partes vuelve;   // what comes back to the stock (products)
    };
    QList<Linea> lineas;
    Dinero subtotal, iva, inc, total;
    // Lines follow the order items first appear in the request.
    for (const QString &clave : std::as_const(ordenNota)) {
        const Item &it = items.value(clave);
        const Acreditado previo = antes.value(clave);
        // For example, 5 sold with 2 credited before leaves 3.
        const double disponible = stock::redondear(it.vendido - previo.cantidad);
        const double q = stock::redondear(cantidades.value(clave));
        // Example: with 3 left, asking 3.0000005 passes because it is within the tolerance; asking
        // 3.01 fails.
        if (q > disponible + kTolerancia)
            err::noProcesable(QStringLiteral("La cantidad a devolver de «%1» (%2) supera la disponible (%3)")
                                  .arg(it.nombre, stock::textoCantidad(q), stock::textoCantidad(std::max(0.0, disponible))));
        // Values prorated on the cumulative quantity: the item's share credited up to this note
        // (exact, in millionths, rounded once) less what earlier notes took, so the notes of a sale
        // never credit more than it was worth, and the one that completes the item takes the rest:
        // together they credit the sale to the cent.
        const qint64 vendido = millonesimas(it.vendido);
        // The cumulative quantity credited once this note is included, in millionths.
        const qint64 hasta = previo.millonesimas + millonesimas(q);
        const bool completa = hasta >= vendido - kToleranciaMillonesimas;
        // Example: an item worth 100.00 sold as 3, credited one unit per note. The first two notes
        // take their share of 100.00. The third completes the item and takes 100.00 minus what
        // they took, whatever their rounding.
        const auto parte = [&](Dinero monto) { return completa ? monto : monto.fraccion(hasta, vendido); };
        const Dinero valorHasta = parte(it.valor);
        const Dinero impuestoHasta = parte(it.impuesto);
        const Dinero costoHasta = parte(it.costo);
        // Clamped at zero, so a line never credits a negative value, tax or cost.
        Linea l{it, q, std::max(Dinero(), valorHasta - previo.valor), std::max(Dinero(), impuestoHasta - previo.impuesto),
                std::max(Dinero(), costoHasta - previo.costo), {}};
        // The goods come back as the sale took them: whole packages, and the fraction of a product
        // sold by fractions as loose pieces. In whole pieces when its package holds several: the
        // pieces of the share credited up to this note less those of earlier notes, so the notes
        // give back exactly the pieces the sale took (a third of a box of 3 is one piece).
        if (stock::porPiezas(it.porFracciones, it.unidadesPorEmpaque)) {
            // Rounds pieces × h ÷ sold to the nearest whole piece, in 128-bit arithmetic so the
            // product cannot overflow. Example: piezas 3, sold 1,000,000, h 333,333 gives
            // (1,999,998 + 1,000,000) ÷ 2,000,000 = 1 piece. Once h reaches the whole, it returns
            // every piece.
            const auto piezasHasta = [&](qint64 h) {
                return h >= vendido - kToleranciaMillonesimas ? it.piezas
                                                              : qint64((__int128(it.piezas) * h * 2 + vendido) / (__int128(vendido) * 2));
            };
            // The pieces for this note are split back into whole packages and loose pieces by
            // `partirPiezas`.
            l.vuelve = stock::partirPiezas(piezasHasta(hasta) - piezasHasta(previo.millonesimas), it.unidadesPorEmpaque);
        } else {
            // Other products go back by quantity alone, split by `partir`.
            l.vuelve = stock::partir(q, it.porFracciones, it.unidadesPorEmpaque);
        }
        // Tax is capped at the line's value, so the base (value − tax) is never negative.
        l.impuesto = std::min(l.impuesto, l.valor);
        subtotal += l.valor - l.impuesto;
        (it.tributo == QStringLiteral("INC") ? inc : iva) += l.impuesto;
        total += l.valor;
        lineas.append(l);
    }
    // After this note: is anything of the sale left?
    bool quedaAlgo = false;
    for (const QString &clave : std::as_const(orden))
        if (millonesimas(items.value(clave).vendido) - antes.value(clave).millonesimas - millonesimas(stock::redondear(cantidades.value(clave)))
            > kToleranciaMillonesimas)
            quedaAlgo = true;
    if (tipo == QStringLiteral("total") && quedaAlgo)
        err::noProcesable(QStringLiteral("Una anulación total debe devolver todo lo que queda de la venta"));

    // The withholdings the customer practised are not refunded: the note carries its share of each
    // (the share its certificate rows take back, in exact cents), and the note that credits the
    // last of the sale carries what the earlier ones left, so together they carry the withholdings
    // to the cent.
    const auto cent = [&](const char *k) { return Dinero::centavos(venta.value(QLatin1String(k)).toInteger()); };
    QList<certificados_retencion::Retencion> partesRetenidas;
    Dinero retenido;
    // A note of zero value carries no withholdings and asks for no certificate shares.
    if (total > Dinero()) {
        // What earlier notes of the sale totalled, in cents. This note is not inserted yet, so the
        // range given next runs from that sum to that sum plus this note's total.
        const qint64 acreditado = c.db.valor(QStringLiteral("SELECT COALESCE(SUM(total), 0) FROM notas_credito WHERE id_venta = :v"), {{":v", idVenta}})
                                      .toLongLong();
        partesRetenidas = certificados_retencion::parteDeNotaCredito(c, idVenta, acreditado, acreditado + total.centavos(), !quedaAlgo);
        for (const certificados_retencion::Retencion &r : std::as_const(partesRetenidas))
            retenido += r.valor;
        // Capped at the note's total, so `devuelto` never goes negative.
        retenido = std::min(retenido, total);
    }
    const Dinero devuelto = total - retenido;

    // Where the money goes: first what the customer still owes on the sale (a credit sale's
    // balance, or debit charges left pending on a cash sale), then back to the customer.
    const auto cxc = c.db.fila(QStringLiteral("SELECT id_cxc, saldo_pendiente FROM cuentas_por_cobrar WHERE id_venta = :v"), {{":v", idVenta}});
    Dinero abonoCxc, reembolsoEfectivo, reembolsoOtro;
    QString metodoOtro;
    if (cxc)
        abonoCxc = std::min(devuelto, Dinero::centavos(cxc->value(QStringLiteral("saldo_pendiente")).toInteger()));
    const Dinero excedente = devuelto - abonoCxc;
    if (excedente > Dinero() && esCredito(venta)) {
        // A credit sale's payments came in over time: the user says how they go back.
        if (reembolso.isEmpty())
            err::solicitudInvalida(QStringLiteral("El cliente ya había abonado a esta venta: indica cómo se le devuelve (reembolso_abonos)"));
        (reembolso == QStringLiteral("efectivo") ? reembolsoEfectivo : reembolsoOtro) = excedente;
        // The label for a refund that is not in cash.
        metodoOtro = QStringLiteral("Otro");
    } else if (excedente > Dinero()) {
        // A sale paid on the spot is refunded the way it was paid: the cash share from the
        // register, the rest the other way. The share is cumulative like the lines': what all the
        // notes of the sale refunded up to this one × cash paid ÷ paid (exact cents, rounded once),
        // less the cash earlier notes refunded, so across several notes the cash refunded adds up
        // to the cash share of what they refunded and never passes the cash paid.
        Dinero pagado, enEfectivo;
        // Payment rows in order. The first non-cash method names the "other" refund.
        for (const QJsonValue &v : c.db.filas(QStringLiteral("SELECT metodo, monto FROM venta_pagos WHERE id_venta = :v ORDER BY posicion"),
                                              {{":v", idVenta}})) {
            const QJsonObject o = v.toObject();
            pagado += Dinero::centavos(o.value(QStringLiteral("monto")).toInteger());
            if (ventas::esEfectivo(o.value(QStringLiteral("metodo")).toString()))
                enEfectivo += Dinero::centavos(o.value(QStringLiteral("monto")).toInteger());
            else if (metodoOtro.isEmpty())
                metodoOtro = o.value(QStringLiteral("metodo")).toString();
        }
        // A sale with no payment rows counts as paid in full by its single `metodo_pago`.
        if (pagado.esCero()) {
            pagado = cent("total");
            const QString metodo = venta.value(QStringLiteral("metodo_pago")).toString();
            if (ventas::esEfectivo(metodo))
                enEfectivo = pagado;
            else
                metodoOtro = metodo;
        }
        // What earlier notes of the sale refunded in cash and in other ways.
        const auto previas = c.db.fila(QStringLiteral("SELECT COALESCE(SUM(reembolso_efectivo), 0) AS efectivo, COALESCE(SUM(reembolso_otro), 0) AS otro "
                                                      "FROM notas_credito WHERE id_venta = :v"),
                                       {{":v", idVenta}});
        const Dinero yaEnEfectivo = Dinero::centavos(previas->value(QStringLiteral("efectivo")).toVariant().toLongLong());
        const Dinero yaDevuelto = yaEnEfectivo + Dinero::centavos(previas->value(QStringLiteral("otro")).toVariant().toLongLong());
        if (pagado > Dinero()) {
            // Example: 100,000 paid, 60,000 of it cash. A first surplus of 50,000 refunds 30,000
            // in cash. A second of 50,000 gives (50,000 + 50,000) × 60,000 ÷ 100,000 = 60,000,
            // less the 30,000 already refunded, so 30,000 in cash.
            const Dinero efectivoHasta = std::min(enEfectivo, (yaDevuelto + excedente).fraccion(enEfectivo.centavos(), pagado.centavos()));
            // Kept between zero and this note's surplus.
            reembolsoEfectivo = std::clamp(efectivoHasta - yaEnEfectivo, Dinero(), excedente);
        }
        // Whatever is not cash goes out the other way. When nothing was paid, all of it does.
        reembolsoOtro = excedente - reembolsoEfectivo;
    }
    std::optional<qint64> caja = caja::turnoAbierto(c, n, yo.idUsuario);
    // Only a cash refund needs an open shift. The 409 answer carries `requiere_caja` so the client
    // can offer to open one.
    if (reembolsoEfectivo > Dinero() && !caja)
        throw ErrorApi(409, QStringLiteral("Abre tu caja para devolver el dinero en efectivo"), {{QStringLiteral("requiere_caja"), true}});

    // The note.
    const Cabecera cab = cabecera(c, kCredito, venta);
    const QString &codigo = cab.codigo;
    const QString &fecha = cab.fecha;
    // The note row is inserted with every amount computed above. RETURNING gives its new id.
    const qint64 id = ruta.precio([&] {
        return c.db.insertar(QStringLiteral(
            "INSERT INTO notas_credito (id_negocio, id_venta, id_usuario, nombre_usuario, numero, codigo_comercial, fecha, tipo, motivo_codigo, "
            "motivo_nombre, motivo_descripcion, subtotal, iva, inc, total, retenciones, valor_devuelto, abono_cxc, reembolso_abonos, "
            "reembolso_efectivo, reembolso_otro, id_caja_sesion, busqueda, creado_en) VALUES (:n, :v, :u, :nu, :num, :cod, :f, :tipo, :mc, :mn, "
            ":md, :sub, :iva, :inc, :tot, :ret, :dev, :acxc, :rab, :ref, :rot, :caja, :bq, :f2) RETURNING id_nota_credito"),
            columnasComunes(p, cab, motivo, caja)
                + ParametrosLista{{QStringLiteral(":tipo"), tipo},
                                  {QStringLiteral(":sub"), subtotal.centavos()},
                                  {QStringLiteral(":iva"), iva.centavos()}, {QStringLiteral(":inc"), inc.centavos()},
                                  {QStringLiteral(":tot"), total.centavos()}, {QStringLiteral(":ret"), retenido.centavos()},
                                  {QStringLiteral(":dev"), devuelto.centavos()}, {QStringLiteral(":acxc"), abonoCxc.centavos()},
                                  {QStringLiteral(":rab"), reembolso.isEmpty() ? QVariant() : QVariant(reembolso)},
                                  {QStringLiteral(":ref"), reembolsoEfectivo.centavos()}, {QStringLiteral(":rot"), reembolsoOtro.centavos()}});
    });

    // The goods come back to the sale's branch; a service gives back the share of the supplies it
    // took that this note credits.
    QList<ruta_documento::MovimientoStock> regresos;
    // Goods return to the branch that made the sale, whoever registers the note.
    const qint64 sede = venta.value(QStringLiteral("id_sede")).toInteger();
    for (const Linea &l : std::as_const(lineas)) {
        stock::Movimiento m;
        m.idSede = sede;
        m.tipo = QStringLiteral("DEVOLUCION");
        m.referencia = codigo;
        m.documento = kCredito.origen;
        // A service gives back its supplies between the fraction credited before and after this
        // note. Example: 2 sold, 0.5 credited before, 1 now: from 0.25 to 0.75. The note that
        // completes the service uses exactly 1.0.
        if (l.item.tipo == QStringLiteral("servicio")) {
            const double antesServicio = antes.value(claveItem(l.item.tipo, l.item.id)).cantidad;
            m.referencia = QStringLiteral("%1 · %2").arg(codigo, l.item.nombre);
            regresos += ventas::insumosDevueltos(c, idVenta, l.item.id, antesServicio / l.item.vendido,
                                                 antesServicio + l.cantidad >= l.item.vendido - kTolerancia ? 1.0
                                                                                                           : (antesServicio + l.cantidad) / l.item.vendido,
                                                 m);
            // Services go only through their supplies; no product movement is added for them.
            continue;
        }
        m.idProducto = l.item.id;
        // Products come back as the packages and loose pieces worked out per line.
        regresos.append({.clase = ruta_documento::MovimientoStock::Clase::Regreso, .base = m, .partes = l.vuelve,
                         .unidadesPorEmpaque = l.item.unidadesPorEmpaque});
    }
    ruta.stock(regresos);

    // The refund from the register.
    QList<caja::PagoEnCaja> movimientos;
    // The check before the insert guarantees an open shift whenever this runs.
    if (reembolsoEfectivo > Dinero()) {
        caja::PagoEnCaja mov;
        mov.idCajaSesion = *caja;
        mov.categoria = QStringLiteral("devolucion");
        mov.origen = QStringLiteral("Nota crédito");
        mov.concepto = QStringLiteral("Devolución %1 de la venta %2").arg(codigo, venta.value(QStringLiteral("codigo_comercial")).toString());
        mov.tipo = QStringLiteral("salida");
        mov.montoCentavos = reembolsoEfectivo.centavos();
        mov.hastaElEfectivo = true;   // the drawer must hold the refund
        movimientos.append(mov);
    }
    // A non-cash refund is logged on the register only when a shift is open. Without one, the note
    // alone records it.
    if (reembolsoOtro > Dinero() && caja) {
        caja::PagoEnCaja mov;
        mov.idCajaSesion = *caja;
        mov.tipo = QStringLiteral("salida");
        mov.categoria = QStringLiteral("devolucion");
        mov.origen = QStringLiteral("Nota crédito");
        mov.concepto = QStringLiteral("Devolución %1 de la venta %2").arg(codigo, venta.value(QStringLiteral("codigo_comercial")).toString());
        // Falls back to "Otro" when no payment method was found.
        mov.metodoPago = metodoOtro.isEmpty() ? QStringLiteral("Otro") : metodoOtro;
        mov.montoCentavos = reembolsoOtro.centavos();
        movimientos.append(mov);
    }
    ruta.caja(movimientos);

    // What is left of the sale, its receivable and the customer's balance.
    ruta_documento::Saldo saldo;
    // The sale ends `anulada` when nothing of it is left, `devuelta_parcial` otherwise.
    saldo.cuenta = [&](qint64) {
        c.db.ejecutar(QStringLiteral("UPDATE ventas SET estado = :e WHERE id_venta = :v"),
                      {{":e", quedaAlgo ? QStringLiteral("devuelta_parcial") : QStringLiteral("anulada")}, {":v", idVenta}});
        // A sale with no receivable changes only its state.
        if (!cxc)
            return;
        // The pending balance drops by exactly what the note applied to it.
        if (abonoCxc > Dinero())
            c.db.ejecutar(QStringLiteral("UPDATE cuentas_por_cobrar SET saldo_pendiente = saldo_pendiente - :m, actualizado_en = :t "
                                         "WHERE id_cxc = :x"),
                          {{":m", abonoCxc.centavos()}, {":t", fecha}, {":x", cxc->value(QStringLiteral("id_cxc")).toInteger()}});
        // Settled, the receivable closes (annulled with its sale); what is still owed on it (debit
        // charges) stays open to be collected.
        c.db.ejecutar(QStringLiteral("UPDATE cuentas_por_cobrar SET estado = CASE WHEN saldo_pendiente > 0 THEN estado "
                                     "WHEN :anulada = 1 THEN 'anulada' ELSE 'pagada' END WHERE id_cxc = :x"),
                      {{":anulada", quedaAlgo ? 0 : 1}, {":x", cxc->value(QStringLiteral("id_cxc")).toInteger()}});
    };
    // The customer's balance moves only when a receivable took part, by minus what the note
    // applied to it.
    if (cxc) {
        saldo.idCliente = venta.value(QStringLiteral("id_cliente")).toInteger();
        saldo.cambioCliente = -abonoCxc;
        saldo.fecha = fecha;
    }
    ruta.saldo(saldo);

    // The note takes back its share of the sale's withholdings.
    ruta.impuestos({}, [&](qint64 idNota) { certificados_retencion::acreditar(c, idNota, partesRetenidas); });

    QJsonArray lineasDoc;
    // Detail rows are numbered from 1 in the note's line order. Each sets only the id column of
    // its type. The same lines also feed the electronic document.
    ruta.asiento([&](qint64 idNota) {
        for (int i = 0; i < lineas.size(); ++i) {
            const Linea &l = lineas.at(i);
            const bool servicio = l.item.tipo == QStringLiteral("servicio");
            c.db.ejecutar(QStringLiteral("INSERT INTO nota_credito_detalles (id_nota_credito, posicion, tipo_item, id_producto, id_servicio, nombre, "
                                         "cantidad, subtotal, base, impuesto, costo, iva_rate, tributo) VALUES (:nc, :pos, :t, :p, :s, :nom, :q, :sub, "
                                         ":b, :imp, :costo, :r, :trib)"),
                          {{":nc", idNota}, {":pos", i + 1}, {":t", l.item.tipo}, {":p", servicio ? QVariant() : QVariant(l.item.id)},
                           {":s", servicio ? QVariant(l.item.id) : QVariant()}, {":nom", l.item.nombre}, {":q", l.cantidad},
                           {":sub", l.valor.centavos()}, {":b", (l.valor - l.impuesto).centavos()}, {":imp", l.impuesto.centavos()},
                           {":costo", l.costo.centavos()}, {":r", l.item.ivaRate}, {":trib", l.item.tributo}});
            lineasDoc.append(QJsonObject{{QStringLiteral("nombre"), l.item.nombre}, {QStringLiteral("cantidad"), l.cantidad},
                                         {QStringLiteral("base"), (l.valor - l.impuesto).aJson()}, {QStringLiteral("impuesto"), l.impuesto.aJson()},
                                         {QStringLiteral("tributo"), l.item.tributo}, {QStringLiteral("tarifa"), l.item.ivaRate}});
        }
    });

    // The note follows its sale's DIAN state. An internal note gets a null here.
    const QJsonValue fe = emitirNota(ruta, kCredito, venta, codigo, subtotal, iva, inc, total, lineasDoc);
    ruta.auditar(QStringLiteral("CREAR"),
                 QStringLiteral("%1 sobre %2 por %3").arg(codigo, venta.value(QStringLiteral("codigo_comercial")).toString(), textoPesos(total)));
    // The answer carries the note as lists read it and the sale as it stands after the note.
    return Respuesta::creado({{QStringLiteral("success"), true},
                              {QStringLiteral("mensaje"), QStringLiteral("Nota crédito %1 registrada").arg(codigo)},
                              {QStringLiteral("nota"), notaJson(c.db, kCredito, id)},
                              {QStringLiteral("facturacion_electronica"), fe},
                              {QStringLiteral("venta"), ventas::documento(c.db, idVenta)}});
}

// ---- debit notes -------------------------------------------------------------------------------------

Respuesta crearDebito(Contexto &c)
{
    // Debit note: extra charges on a sale, collected in cash on the register, recorded as paid
    // another way, or left on the sale's receivable.
    ruta_documento::Ruta ruta(c, kDebito.entidad);
    const Pedido p = pedido(c, ruta);
    const QJsonObject &b = p.cuerpo;
    const qint64 n = p.negocio;
    const Llamante &yo = c.yo();
    const QJsonObject &venta = p.venta;
    const qint64 idVenta = p.idVenta;
    const Concepto motivo = concepto(b, motivosDebito());
    // "efectivo" goes to the register, "cxc" to the receivable, and "no_efectivo" is recorded on
    // the note only.
    QString metodo = campos::texto(b, QStringLiteral("metodo_cobro"), QStringLiteral("forma de cobro"), 20);
    if (metodo != QStringLiteral("efectivo") && metodo != QStringLiteral("no_efectivo") && metodo != QStringLiteral("cxc"))
        err::solicitudInvalida(QStringLiteral("La forma de cobro debe ser efectivo, no_efectivo o cxc"));
    // A credit sale's charges always go to its receivable.
    if (esCredito(venta))
        metodo = QStringLiteral("cxc");

    // One charge. `valor` is the line's total with tax, and `cantidad` does not multiply it.
    struct Cargo {
        QString concepto;
        double cantidad = 0;
        Dinero valor, base, impuesto;
        double rate = 0;
        QString tributo;
    };
    const QJsonValue pedidos = b.value(QStringLiteral("items"));
    // Empty or missing `items`, or more than 200 charges, are rejected.
    if (!pedidos.isArray() || pedidos.toArray().isEmpty())
        err::solicitudInvalida(QStringLiteral("Completa al menos un concepto con cantidad y valor"));
    if (pedidos.toArray().size() > 200)
        err::solicitudInvalida(QStringLiteral("Demasiados conceptos en la nota"));
    QList<Cargo> cargos;
    Dinero subtotal, iva, inc, total;
    for (const QJsonValue &v : pedidos.toArray()) {
        if (!v.isObject())
            err::solicitudInvalida(QStringLiteral("Los conceptos de la nota no son válidos"));
        const QJsonObject o = v.toObject();
        Cargo k;
        k.concepto = campos::texto(o, QStringLiteral("concepto"), QStringLiteral("concepto del cargo"), 200);
        k.cantidad = campos::numero(o, QStringLiteral("cantidad"), QStringLiteral("cantidad"));
        // `!(k.cantidad > 0)` also rejects NaN.
        if (!(k.cantidad > 0) || k.cantidad > 1e6)
            err::solicitudInvalida(QStringLiteral("La cantidad de «%1» debe ser mayor que cero").arg(k.concepto));
        k.valor = ventas::monto(o, QStringLiteral("valor_total"), QStringLiteral("valor de «%1»").arg(k.concepto));
        if (k.valor <= Dinero())
            err::solicitudInvalida(QStringLiteral("El valor de «%1» debe ser mayor que cero").arg(k.concepto));
        // Upper-cased, so "inc" reads as INC. An empty tribute means IVA.
        k.tributo = campos::textoOpcional(o, QStringLiteral("tributo"), QStringLiteral("impuesto"), 10).toUpper();
        if (k.tributo.isEmpty())
            k.tributo = QStringLiteral("IVA");
        // With no rate given, INC defaults to 0.08 and anything else to 0.19.
        k.rate = campos::numeroOpcional(o, QStringLiteral("iva_rate"), QStringLiteral("tarifa")).value_or(k.tributo == QStringLiteral("INC") ? 0.08 : 0.19);
        const QList<double> validas = k.tributo == QStringLiteral("INC") ? QList<double>{0.08} : QList<double>{0.19, 0.05, 0.0};
        // Only IVA and INC are accepted, each with its own set of rates.
        bool valida = k.tributo == QStringLiteral("IVA") || k.tributo == QStringLiteral("INC");
        // A rate a hair off a valid one is that rate: the base and the tax are figured on it.
        bool enLista = false;
        // A rate within a millionth of a valid one snaps to it: 0.1900000001 becomes 0.19.
        for (const double r : validas)
            if (std::abs(r - k.rate) < 0.000001) {
                k.rate = r;
                enLista = true;
            }
        if (!valida || !enLista)
            err::solicitudInvalida(QStringLiteral("La tarifa de impuesto de «%1» no es válida").arg(k.concepto));
        // The base is the value divided by one plus the rate: 11,900 at 19% gives 10,000 base and
        // 1,900 tax. A zero rate makes the whole value base.
        k.base = k.rate > 0 ? k.valor.entre(1.0 + k.rate) : k.valor;
        // Tax is the difference, so base plus tax is the value to the cent.
        k.impuesto = k.valor - k.base;
        subtotal += k.base;
        (k.tributo == QStringLiteral("INC") ? inc : iva) += k.impuesto;
        total += k.valor;
        cargos.append(k);
    }
    const qint64 idCliente = venta.value(QStringLiteral("id_cliente")).toInteger();
    // A receivable needs a customer, and a credit sale always goes this way.
    if (metodo == QStringLiteral("cxc") && idCliente <= 0)
        err::noProcesable(QStringLiteral("Para dejar el cargo pendiente la venta debe tener un cliente"));
    const auto caja = caja::turnoAbierto(c, n, yo.idUsuario);
    // Only a cash charge needs an open shift; the 409 carries `requiere_caja`.
    if (metodo == QStringLiteral("efectivo") && !caja)
        throw ErrorApi(409, QStringLiteral("Abre tu caja para cobrar el cargo en efectivo"), {{QStringLiteral("requiere_caja"), true}});

    const Cabecera cab = cabecera(c, kDebito, venta);
    const QString &codigo = cab.codigo;
    const QString &fecha = cab.fecha;
    // The note row is inserted with the collection method and totals. RETURNING gives its id.
    const qint64 id = ruta.precio([&] {
        return c.db.insertar(QStringLiteral(
            "INSERT INTO notas_debito (id_negocio, id_venta, id_usuario, nombre_usuario, numero, codigo_comercial, fecha, motivo_codigo, "
            "motivo_nombre, motivo_descripcion, metodo_cobro, subtotal, iva, inc, total, id_caja_sesion, busqueda, creado_en) VALUES (:n, :v, :u, "
            ":nu, :num, :cod, :f, :mc, :mn, :md, :mp, :sub, :iva, :inc, :tot, :caja, :bq, :f2) RETURNING id_nota_debito"),
            columnasComunes(p, cab, motivo, caja)
                + ParametrosLista{{QStringLiteral(":mp"), metodo},
                                  {QStringLiteral(":sub"), subtotal.centavos()}, {QStringLiteral(":iva"), iva.centavos()},
                                  {QStringLiteral(":inc"), inc.centavos()}, {QStringLiteral(":tot"), total.centavos()}});
    });

    // The whole total enters the user's open shift. The check above guarantees one exists.
    if (metodo == QStringLiteral("efectivo")) {
        caja::PagoEnCaja mov;
        mov.idCajaSesion = *caja;
        mov.categoria = QStringLiteral("nota_debito");
        mov.origen = QStringLiteral("Nota débito");
        mov.concepto = QStringLiteral("Cargo %1 de la venta %2").arg(codigo, venta.value(QStringLiteral("codigo_comercial")).toString());
        mov.montoCentavos = total.centavos();
        ruta.caja({mov});
    } else if (metodo == QStringLiteral("cxc")) {
        // Onto the sale's receivable (reopened when it was paid), or a new one for a sale paid on the spot.
        ruta.saldo({.cuenta = [&](qint64) {
                        // Looked up inside the step, under the route's transaction.
                        const auto cxc = c.db.fila(QStringLiteral("SELECT id_cxc FROM cuentas_por_cobrar WHERE id_venta = :v"), {{":v", idVenta}});
                        if (cxc) {
                            // Both the amount and the pending balance grow by the total, and the
                            // receivable is set back to pending.
                            c.db.ejecutar(QStringLiteral("UPDATE cuentas_por_cobrar SET monto = monto + :m, saldo_pendiente = saldo_pendiente + :m2, "
                                                         "estado = 'pendiente', actualizado_en = :t WHERE id_cxc = :x"),
                                          {{":m", total.centavos()}, {":m2", total.centavos()}, {":t", fecha},
                                           {":x", cxc->value(QStringLiteral("id_cxc")).toInteger()}});
                            return;
                        }
                        // Due in the business's default credit days: 30 when unset, kept between 1
                        // and 3650, so a configured 0 gives 1 day.
                        const qint64 dias = std::clamp<qint64>(configNegocio(c.db, n).value(QStringLiteral("venta_dias_credito_default")).toInteger(30), 1, 3650);
                        c.db.ejecutar(QStringLiteral("INSERT INTO cuentas_por_cobrar (id_negocio, id_cliente, id_venta, monto, saldo_pendiente, fecha, "
                                                     "fecha_vencimiento, estado, actualizado_en) VALUES (:n, :c, :v, :m, :s, :f, :fv, 'pendiente', :f2)"),
                                      {{":n", n}, {":c", idCliente}, {":v", idVenta}, {":m", total.centavos()}, {":s", total.centavos()}, {":f", fecha},
                                       {":fv", c.hoy().addDays(dias).toString(Qt::ISODate)}, {":f2", fecha}});
                    },
                    .idCliente = idCliente,
                    .cambioCliente = total,
                    .fecha = fecha});
    }

    QJsonArray lineasDoc;
    // One detail row per charge, numbered from 1, with the amounts and rate fixed above.
    ruta.asiento([&](qint64 idNota) {
        for (int i = 0; i < cargos.size(); ++i) {
            const Cargo &k = cargos.at(i);
            c.db.ejecutar(QStringLiteral("INSERT INTO nota_debito_detalles (id_nota_debito, posicion, concepto, cantidad, subtotal, base, impuesto, "
                                         "iva_rate, tributo) VALUES (:nd, :pos, :c, :q, :sub, :b, :imp, :r, :t)"),
                          {{":nd", idNota}, {":pos", i + 1}, {":c", k.concepto}, {":q", k.cantidad}, {":sub", k.valor.centavos()},
                           {":b", k.base.centavos()}, {":imp", k.impuesto.centavos()}, {":r", k.rate}, {":t", k.tributo}});
            lineasDoc.append(QJsonObject{{QStringLiteral("nombre"), k.concepto}, {QStringLiteral("cantidad"), k.cantidad},
                                         {QStringLiteral("base"), k.base.aJson()}, {QStringLiteral("impuesto"), k.impuesto.aJson()},
                                         {QStringLiteral("tributo"), k.tributo}, {QStringLiteral("tarifa"), k.rate}});
        }
    });

    // Same emission rule as credit notes: sent, waiting or internal according to the sale's DIAN
    // state.
    const QJsonValue fe = emitirNota(ruta, kDebito, venta, codigo, subtotal, iva, inc, total, lineasDoc);
    // The audit text ends with the collection method, after any credit-sale override.
    ruta.auditar(QStringLiteral("CREAR"), QStringLiteral("%1 sobre %2 por %3 (%4)").arg(codigo, venta.value(QStringLiteral("codigo_comercial")).toString(),
                                                                                        textoPesos(total), metodo));
    return Respuesta::creado({{QStringLiteral("success"), true},
                              {QStringLiteral("mensaje"), QStringLiteral("Nota débito %1 registrada").arg(codigo)},
                              {QStringLiteral("nota"), notaJson(c.db, kDebito, id)},
                              {QStringLiteral("facturacion_electronica"), fe},
                              {QStringLiteral("venta"), ventas::documento(c.db, idVenta)}});
}

// ---- emission ------------------------------------------------------------------------------------------

// Sends a note to DIAN: a first time when it waited for its sale's invoice, again after a
// rejection or no answer.
emision::Resultado enviar(Contexto &c, const Clase &k, const QJsonObject &nota, const QJsonObject &venta)
{
    // A note that already has `numero_dian` is retried by the emitter under that origin and id
    // instead of building a new document.
    const qint64 id = nota.value(k.columnaId).toInteger();
    if (!nota.value(QStringLiteral("numero_dian")).toString().isEmpty())
        return emision::emisor().reintentar(c, k.origen, id);
    QJsonArray lineas;
    // The document's lines are rebuilt from the stored details: debit details name a `concepto`,
    // credit details a `nombre`.
    for (const QJsonValue &v : nota.value(QStringLiteral("detalles")).toArray()) {
        const QJsonObject d = v.toObject();
        lineas.append(QJsonObject{{QStringLiteral("nombre"), d.contains(QStringLiteral("concepto")) ? d.value(QStringLiteral("concepto")) : d.value(QStringLiteral("nombre"))},
                                  {QStringLiteral("cantidad"), d.value(QStringLiteral("cantidad"))},
                                  {QStringLiteral("base"), d.value(QStringLiteral("base"))},
                                  {QStringLiteral("impuesto"), d.value(QStringLiteral("impuesto"))},
                                  {QStringLiteral("tributo"), d.value(QStringLiteral("tributo"))},
                                  {QStringLiteral("tarifa"), d.value(QStringLiteral("iva_rate"))}});
    }
    // Amounts read back from the note's JSON. A value that does not parse counts as zero.
    const auto cent = [&](const char *clave) { return Dinero::desdeJson(nota.value(QLatin1String(clave))).value_or(Dinero()); };
    emision::Documento d = documentoNota(k, venta, nota.value(QStringLiteral("codigo_comercial")).toString(), cent("subtotal"), cent("iva"),
                                         cent("inc"), cent("total"), lineas);
    // Links the emission to the note's row.
    d.idOrigen = id;
    return emision::emisor().emitir(c, d);
}

// POST /api/notas-credito/<id_negocio>/emitir/<id_nota> (and debit): administrators only.
Respuesta reintentar(Contexto &c, const Clase &k)
{
    // Reads the note as lists do. A missing `estado_dian` reads as empty, since nulls are dropped.
    const qint64 id = c.req.id(k.columnaId);
    const QJsonObject nota = notaJson(c.db, k, id);
    const QString estado = nota.value(QStringLiteral("estado_dian")).toString();
    // An empty state means the note was never meant for DIAN.
    if (estado.isEmpty())
        err::conflicto(QStringLiteral("Esta nota es un documento interno: no se transmite a la DIAN"));
    emision::Resultado r;
    // An emitted note is not sent again; the answer just reports it.
    if (estado == QStringLiteral("emitida")) {
        r.estado = estado;
        r.mensaje = QStringLiteral("La nota ya fue emitida ante la DIAN");
    } else {
        const auto venta = c.db.fila(QStringLiteral("SELECT id_negocio, codigo_comercial, identificacion_cliente, estado_dian, cufe FROM ventas "
                                                    "WHERE id_venta = :v"),
                                     {{":v", nota.value(QStringLiteral("id_venta")).toInteger()}});
        // The invoice must be emitted first; until it is, the note cannot be sent.
        if (venta->value(QStringLiteral("estado_dian")).toString() != QStringLiteral("emitida"))
            err::conflicto(QStringLiteral("La factura %1 todavía no ha sido emitida: la nota se transmite cuando lo sea")
                               .arg(venta->value(QStringLiteral("codigo_comercial")).toString()));
        r = enviar(c, k, nota, *venta);
        // The result is stored on the note's row, then the retry is audited with its resulting
        // state.
        ruta_documento::guardarEmision(c.db, k.destino(), id, r);
        c.auditar(QStringLiteral("EMITIR"), k.entidad, id, QStringLiteral("Reintento de emisión: %1").arg(r.estado));
    }
    // The answer carries the result and the note as re-read after saving.
    return Respuesta::ok(r.respuestaReintento(QStringLiteral("nota"), notaJson(c.db, k, id)));
}

Respuesta motivos(Contexto &c, const QList<Motivo> &l)
{
    // Called only for its effect; the result is not used.
    c.yo();
    return Respuesta::ok({{QStringLiteral("motivos"), motivosJson(l)}});
}
}

// Sends every note of the sale left waiting (`pendiente`, no `numero_dian`), credit notes before
// debit notes, each kind in creation order. It does nothing when the sale does not exist. Each
// result is saved on its note.
void emitirPendientesDeVenta(Contexto &c, qint64 idVenta)
{
    const auto venta = c.db.fila(QStringLiteral("SELECT id_negocio, codigo_comercial, identificacion_cliente, estado_dian, cufe FROM ventas "
                                                "WHERE id_venta = :v"),
                                 {{":v", idVenta}});
    if (!venta)
        return;
    for (const Clase *k : {&kCredito, &kDebito}) {
        QList<qint64> ids;
        // All ids are gathered before any is sent, so the sends do not run while this query is
        // being read.
        for (const QJsonValue &v : c.db.filas(QStringLiteral("SELECT %1 AS id FROM %2 WHERE id_venta = :v AND estado_dian = 'pendiente' "
                                                             "AND numero_dian IS NULL ORDER BY %1").arg(k->columnaId, k->tabla),
                                              {{":v", idVenta}}))
            ids.append(v.toObject().value(QStringLiteral("id")).toInteger());
        for (const qint64 id : ids)
            ruta_documento::guardarEmision(c.db, k->destino(), id, enviar(c, *k, notaJson(c.db, *k, id), *venta));
    }
}
}

// Registers the routes of both kinds. `propiedad` ties each note id in a path to its table, with
// its not-found message.
void registrarNotas(Enrutador &r)
{
    using namespace notas;
    r.propiedad(kCredito.columnaId, kCredito.tabla, QStringLiteral("Nota crédito no encontrada"));
    r.propiedad(kDebito.columnaId, kDebito.tabla, QStringLiteral("Nota débito no encontrada"));
    r.get(QStringLiteral("/api/notas-credito/motivos"), Acceso::usuario(), [](Contexto &c) { return motivos(c, motivosCredito()); });
    r.get(QStringLiteral("/api/notas-debito/motivos"), Acceso::usuario(), [](Contexto &c) { return motivos(c, motivosDebito()); });
    // The credit-note dialog opens from the sales history.
    r.get(QStringLiteral("/api/notas-credito/venta/<id_venta>"),
          Acceso::alguno({{kCredito.seccion, QStringLiteral("crear")}, {kCredito.seccion, QStringLiteral("ver")},
                          {QStringLiteral("HISTORIAL_VENTAS"), QStringLiteral("ver")}}),
          notasDeVenta);
    // The same four routes for each kind: list, create, and emission retry, under the kind's
    // section permissions.
    for (const Clase *k : {&kCredito, &kDebito}) {
        const QString base = QStringLiteral("/api/") + (k == &kCredito ? QStringLiteral("notas-credito") : QStringLiteral("notas-debito"));
        r.get(base + QStringLiteral("/<id_negocio>"), Acceso::permiso(k->seccion, QStringLiteral("ver")), [k](Contexto &c) { return lista(c, *k); });
        // Creating takes the kind's own handler. `conClave` and `soloUsuarios` apply to creation
        // only.
        r.post(base + QStringLiteral("/crear"), Acceso::permiso(k->seccion, QStringLiteral("crear")), k == &kCredito ? crearCredito : crearDebito)
            .conClave()
            .soloUsuarios(QStringLiteral("Solo los usuarios del negocio pueden registrar notas"));
        // Sending a note to DIAN again is for administrators.
        r.post(base + QStringLiteral("/<id_negocio>/emitir/<%1>").arg(k->columnaId), Acceso::admin(),
               [k](Contexto &c) { return reintentar(c, *k); });
    }
}
