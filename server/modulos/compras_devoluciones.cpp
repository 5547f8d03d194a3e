// Purchase returns: goods of a registered purchase sent back to its supplier (all that is left, or
// chosen quantities), with their share of the purchase's discount, freight and withholding and the
// IVA their own lines carried; the stock they take out of the purchase's branch, the payable they
// lower, the cash refund of a purchase paid from the register back into the user's open shift, the
// adjustment note of the purchase's support document; the paged list and the note's retry.
#include "core/dinero_texto.h"
#include "core/http.h"
#include "core/listas.h"
#include "core/modulos.h"
#include "core/numeracion.h"
#include "core/servicios.h"
#include "modulos/busqueda.h"
#include "modulos/caja.h"
#include "modulos/compras.h"
#include "modulos/cuentas_por_pagar.h"
#include "modulos/emision.h"
#include "modulos/ruta_documento.h"
#include "modulos/stock.h"
#include "modulos/referencias.h"

#include <QHash>

namespace {
// The permission section that every route registered at the end checks: "ver" to read, "crear" to
// register a return, "crear" or "editar" to retry its note.
const QString kSeccion = QStringLiteral("DEVOLUCIONES_COMPRA");
const QString kEntidad = QStringLiteral("DEVOLUCION_COMPRA");   // audit entity
const QString kIndice = QStringLiteral("devolucion_compra");    // word index entity
const QString kOrigen = QStringLiteral("devolucion_compra");    // electronic document origin
// Quantities are doubles, so comparisons allow this slack. With 1.0 left to return, a request of
// 1.0000005 is accepted and counts as the last units, because it is within 0.000001 of what is
// left.
constexpr double kResto = 0.000001;                              // a quantity left below this is nothing

// The reasons of an adjustment note of a support document, as DIAN codes them.
const QList<std::pair<QString, QString>> &motivos()
{
    // Built once and shared. `crear` looks a code up here to store its name with the return, and
    // `listaMotivos` lists the reasons in this order.
    static const QList<std::pair<QString, QString>> m = {
        {QStringLiteral("1"), QStringLiteral("Devolución parcial de los bienes y/o no aceptación parcial del servicio")},
        {QStringLiteral("2"), QStringLiteral("Anulación del documento soporte")},
        {QStringLiteral("3"), QStringLiteral("Rebaja o descuento parcial o total")},
        {QStringLiteral("4"), QStringLiteral("Ajuste de precio")},
        {QStringLiteral("5"), QStringLiteral("Otros")}};
    return m;
}

// The return's columns joined to its purchase under "c", so that each listed return also shows the
// purchase's code, supplier and invoice number. The three note columns are regrouped by
// `devoluciones` before the row is sent.
const QString kColumnas = QStringLiteral(
    "d.id_devolucion, d.id_compra, d.codigo_comercial, d.fecha, d.tipo, d.motivo_codigo, d.motivo_nombre, d.motivo_descripcion, "
    "d.reducir_inventario, d.metodo_reembolso, d.subtotal, d.descuento, d.flete, d.iva, d.retencion_fuente, d.total, d.nota_codigo, "
    "d.nota_estado_dian, d.nota_dian_mensaje, c.codigo_comercial AS codigo_compra, c.nombre_proveedor, c.numero_factura");

// The returns as the list shows them, in the order of `ids`.
QJsonArray devoluciones(BaseDatos &db, const QList<qint64> &ids)
{
    // With no ids there is nothing to look up, and an empty IN list would not be valid SQL.
    if (ids.isEmpty())
        return {};
    // The same bound list and parameters serve both queries below.
    ParametrosLista p;
    const QString lista = listas::enLista(ids, p);
    // Lines are grouped by return id in their stored `posicion` order. The id is taken out of each
    // line, since the line is nested under its return.
    QHash<qint64, QJsonArray> detalles;
    for (const QJsonValue &f : db.filas(QStringLiteral("SELECT id_devolucion, id_producto, nombre, cantidad, subtotal FROM devolucion_compra_detalles "
                                                       "WHERE id_devolucion IN (%1) ORDER BY id_devolucion, posicion").arg(lista),
                                        p, FormatoFila())) {
        QJsonObject o = f.toObject();
        detalles[o.take(QStringLiteral("id_devolucion")).toInteger()].append(o);
    }
    QHash<qint64, QJsonObject> porId;
    for (const QJsonValue &f : db.filas(QStringLiteral("SELECT %1 FROM devoluciones_compra d JOIN compras c ON c.id_compra = d.id_compra "
                                                       "WHERE d.id_devolucion IN (%2)").arg(kColumnas, lista),
                                        p, FormatoFila({QStringLiteral("reducir_inventario")}))) {
        QJsonObject o = f.toObject();
        // The note's state, number and message are pulled out of the row and folded into one
        // nested `nota_ajuste_soporte` object. A null state means the return has no electronic
        // note, and the field is then null.
        const QJsonValue estado = o.take(QStringLiteral("nota_estado_dian"));
        const QJsonValue codigo = o.take(QStringLiteral("nota_codigo"));
        const QJsonValue mensaje = o.take(QStringLiteral("nota_dian_mensaje"));
        if (!estado.isNull()) {
            QJsonObject nota{{QStringLiteral("estado_dian"), estado}};
            // The number and the message are added only when set, e.g. a note still pending may
            // have neither.
            if (!codigo.isNull())
                nota.insert(QStringLiteral("codigo_comercial"), codigo);
            if (!mensaje.isNull())
                nota.insert(QStringLiteral("dian_mensaje"), mensaje);
            o.insert(QStringLiteral("nota_ajuste_soporte"), nota);
        } else {
            o.insert(QStringLiteral("nota_ajuste_soporte"), QJsonValue::Null);
        }
        // These two optional fields are dropped rather than sent as null when the return has none.
        for (const char *k : {"motivo_descripcion", "metodo_reembolso"})
            if (o.value(QLatin1String(k)).isNull())
                o.remove(QLatin1String(k));
        const qint64 id = o.value(QStringLiteral("id_devolucion")).toInteger();
        // A return with no stored lines gets an empty `detalles` array.
        o.insert(QStringLiteral("detalles"), detalles.value(id));
        porId.insert(id, o);
    }
    return listas::enOrden(ids, porId);
}

QJsonObject devolucion(BaseDatos &db, qint64 id)
{
    // An unknown id yields an empty object, not an error.
    const QJsonArray a = devoluciones(db, {id});
    return a.isEmpty() ? QJsonObject() : a.first().toObject();
}

// What each product of a purchase was bought and has been returned: quantities, amounts before
// IVA and the IVA its lines carried (cents, before the purchase's discount), and names, by product id.
struct Producto {
    // `comprado` and `devuelto` are in packages, summed over every line of the product. `subtotal`
    // and `iva` are the product's lines in cents; `subtotalDevuelto` is what its earlier returns
    // took of `subtotal`.
    QString nombre;
    double comprado = 0, devuelto = 0;
    qint64 subtotal = 0, subtotalDevuelto = 0, iva = 0;

    // The IVA of the product's lines that its returns take back once they have returned
    // `subtotalHasta` of its amount: the same share of it, in exact cents.
    qint64 ivaHasta(qint64 subtotalHasta) const
    {
        // Capped at the product's subtotal, and 0 for a product with no subtotal. For example,
        // subtotal 10000, IVA 1900 and 5000 returned so far give 1900·5000/10000 = 950 cents.
        return subtotal > 0 ? Dinero::centavos(iva).fraccion(std::min(subtotalHasta, subtotal), subtotal).centavos() : 0;
    }
};
// Several lines of one product are summed into one entry. When `orden` is given, it receives each
// product id once, in the order of its first line, which is the order `crear` walks and stores the
// returned lines.
QHash<qint64, Producto> productosDeCompra(BaseDatos &db, qint64 idCompra, QList<qint64> *orden = nullptr)
{
    QHash<qint64, Producto> m;
    for (const QJsonValue &v : db.filas(QStringLiteral("SELECT id_producto, nombre_producto, cantidad_paquetes, subtotal, iva FROM compra_detalles "
                                                       "WHERE id_compra = :c ORDER BY posicion"),
                                        {{":c", idCompra}})) {
        const QJsonObject o = v.toObject();
        const qint64 id = o.value(QStringLiteral("id_producto")).toInteger();
        if (orden && !m.contains(id))
            orden->append(id);
        Producto &p = m[id];
        p.nombre = o.value(QStringLiteral("nombre_producto")).toString();
        p.comprado += o.value(QStringLiteral("cantidad_paquetes")).toDouble();
        p.subtotal += o.value(QStringLiteral("subtotal")).toInteger();
        p.iva += o.value(QStringLiteral("iva")).toInteger();
    }
    // Everything the purchase's earlier returns took, summed per product over all of them.
    for (const QJsonValue &v : db.filas(QStringLiteral("SELECT x.id_producto, SUM(x.cantidad) AS cantidad, SUM(x.subtotal) AS subtotal "
                                                       "FROM devolucion_compra_detalles x JOIN devoluciones_compra d ON d.id_devolucion = x.id_devolucion "
                                                       "WHERE d.id_compra = :c GROUP BY x.id_producto"),
                                        {{":c", idCompra}})) {
        const QJsonObject o = v.toObject();
        const qint64 id = o.value(QStringLiteral("id_producto")).toInteger();
        // Returned amounts of a product that is not among the purchase's lines are ignored.
        if (m.contains(id)) {
            m[id].devuelto += o.value(QStringLiteral("cantidad")).toDouble();
            m[id].subtotalDevuelto += o.value(QStringLiteral("subtotal")).toVariant().toLongLong();
        }
    }
    return m;
}

// The adjustment note of a return's support document, as the provider receives it.
emision::Documento notaAjuste(Contexto &c, qint64 idDevolucion)
{
    // Built from the return and its purchase as stored when called, so `lineas` carries whatever
    // rows `devolucion_compra_detalles` holds for the return at that moment.
    const QJsonObject d = devolucion(c.db, idDevolucion);
    const QJsonObject compra = compras::documento(c.db, d.value(QStringLiteral("id_compra")).toInteger());
    // A missing or unreadable amount counts as zero.
    const auto cent = [&](const char *k) { return Dinero::desdeJson(d.value(QLatin1String(k))).value_or(Dinero()); };
    emision::Documento doc;
    doc.origen = kOrigen;
    doc.idOrigen = idDevolucion;
    doc.tipo = QStringLiteral("nota_ajuste_soporte");
    // The note's subtotal is net of the return's share of the discount: 100000 returned with a
    // 5000 discount gives 95000.
    doc.subtotal = cent("subtotal") - cent("descuento");
    doc.iva = cent("iva");
    // What the return is worth, before the share of the withholding it takes back.
    doc.total = cent("total") + cent("retencion_fuente");
    doc.identificacionTercero = compra.value(QStringLiteral("nit_proveedor")).toString();
    doc.detalle = {{QStringLiteral("codigo"), d.value(QStringLiteral("codigo_comercial"))},
                   {QStringLiteral("documento_referencia"), compra.value(QStringLiteral("numero_dian"))},
                   {QStringLiteral("motivo"), d.value(QStringLiteral("motivo_codigo"))},
                   {QStringLiteral("lineas"), d.value(QStringLiteral("detalles"))}};
    return doc;
}

// An API error from the emitter does not fail the request. It becomes a "pendiente" result
// carrying the error's message, which the caller stores so the note can be retried later.
emision::Resultado emitirNota(Contexto &c, qint64 idDevolucion)
{
    emision::Resultado r;
    try {
        r = emision::emisor().emitir(c, notaAjuste(c, idDevolucion));
    } catch (const ErrorApi &e) {
        r.estado = QStringLiteral("pendiente");
        r.mensaje = e.mensaje();
    }
    return r;
}

void aplicarNota(BaseDatos &db, qint64 id, const emision::Resultado &r)
{
    // The state is always overwritten. COALESCE keeps an earlier note number when this result has
    // none, and an empty message is stored as NULL.
    db.ejecutar(QStringLiteral("UPDATE devoluciones_compra SET nota_estado_dian = :e, nota_codigo = COALESCE(:c, nota_codigo), "
                               "nota_dian_mensaje = :m WHERE id_devolucion = :d"),
                {{":e", r.estado}, {":c", r.numero.isEmpty() ? QVariant() : QVariant(r.numero)},
                 {":m", r.mensaje.isEmpty() ? QVariant() : QVariant(r.mensaje)}, {":d", id}});
}

// ---- routes ------------------------------------------------------------------------------------------

// GET /api/devoluciones-compra/motivos
Respuesta listaMotivos(Contexto &)
{
    QJsonArray l;
    for (const auto &[codigo, nombre] : motivos())
        l.append(QJsonObject{{QStringLiteral("codigo"), codigo}, {QStringLiteral("nombre"), nombre}});
    return Respuesta::ok({{QStringLiteral("motivos"), l}});
}

// GET /api/devoluciones-compra/compra/<id_compra>: what the purchase has returned so far.
Respuesta deCompra(Contexto &c)
{
    // Every return of the purchase so far, oldest first by id.
    const qint64 id = c.req.id(QStringLiteral("id_compra"));
    QList<qint64> ids;
    for (const QJsonValue &v : c.db.filas(QStringLiteral("SELECT id_devolucion FROM devoluciones_compra WHERE id_compra = :c ORDER BY id_devolucion"),
                                          {{":c", id}}))
        ids.append(v.toObject().value(QStringLiteral("id_devolucion")).toInteger());
    QJsonObject devuelto;
    // `devuelto_por_producto` maps each product id, as text, to its returned quantity, rounded.
    // Products with nothing returned are left out, so the client takes what is left from the
    // purchase's own quantities.
    const QHash<qint64, Producto> productos = productosDeCompra(c.db, id);
    for (auto it = productos.begin(); it != productos.end(); ++it)
        if (it->devuelto > 0)
            devuelto.insert(QString::number(it.key()), stock::redondear(it->devuelto));
    return Respuesta::ok({{QStringLiteral("devoluciones"), devoluciones(c.db, ids)}, {QStringLiteral("devuelto_por_producto"), devuelto}});
}

// POST /api/devoluciones-compra/crear
Respuesta crear(Contexto &c)
{
    const Llamante &yo = c.yo();
    const qint64 n = c.negocio();
    const QJsonObject b = c.req.cuerpo();
    const qint64 idCompra = referencias::idObligatorio(b, QStringLiteral("id_compra"), QStringLiteral("compra"));
    // The purchase's row stays locked until the end (the return path's first step), so two returns
    // of it never pass the same available quantities.
    ruta_documento::Ruta ruta(c, kEntidad);
    // Reads every figure that the shares below need (discount, freight, IVA, withholding, totals),
    // together with how the purchase was paid and its DIAN document type.
    const auto compra = ruta.bloquear(QStringLiteral("SELECT id_negocio, id_sede, codigo_comercial, metodo_pago, pagada_con_caja, estado, "
                                                     "tipo_documento_dian, total_compra, descuento, flete, impuesto_iva, retencion_fuente, total_final, "
                                                     "nombre_proveedor, numero_factura FROM compras WHERE id_compra = :c{{FOR_UPDATE}}"),
                                      {{":c", idCompra}});
    exigirDelNegocio(compra, n, QStringLiteral("Compra no encontrada"));
    // State "anulada" is what a return of everything left sets below, so there is nothing more to
    // send back.
    if (compra->value(QStringLiteral("estado")).toString() == QStringLiteral("anulada"))
        err::conflicto(QStringLiteral("Esta compra ya fue devuelta por completo"));
    // Lowercased, so "Total" is accepted. The type is only stored: whether the return empties the
    // purchase is decided by the quantities below, not by this field.
    const QString tipo = campos::textoOpcional(b, QStringLiteral("tipo"), QStringLiteral("tipo"), 20).toLower();
    if (tipo != QStringLiteral("total") && tipo != QStringLiteral("parcial"))
        err::solicitudInvalida(QStringLiteral("El tipo de devolución debe ser total o parcial"));
    // Without a code, the return is a partial return of goods (reason "1"). An unknown code is
    // refused, and the matched name is stored with the return.
    QString motivo = campos::textoOpcional(b, QStringLiteral("motivo_codigo"), QStringLiteral("motivo"), 10);
    if (motivo.isEmpty())
        motivo = QStringLiteral("1");
    QString motivoNombre;
    for (const auto &[codigo, nombre] : motivos())
        if (codigo == motivo)
            motivoNombre = nombre;
    if (motivoNombre.isEmpty())
        err::solicitudInvalida(QStringLiteral("Motivo de devolución no reconocido"));
    const QString descripcion = campos::textoOpcional(b, QStringLiteral("motivo_descripcion"), QStringLiteral("observación"), 500).trimmed();
    // Unless told otherwise, returned goods leave the stock.
    const bool reducir = campos::booleano(b, QStringLiteral("reducir_inventario"), QStringLiteral("descontar del inventario")).value_or(true);
    // A credit purchase takes no refund method (stored as NULL): what it returns lowers the
    // payable instead. A paid purchase defaults to a refund by other means than cash.
    const bool credito = compra->value(QStringLiteral("metodo_pago")).toString().toLower() == QStringLiteral("credito");
    QString reembolso;
    if (!credito) {
        reembolso = campos::textoOpcional(b, QStringLiteral("metodo_reembolso"), QStringLiteral("reembolso"), 20);
        if (reembolso.isEmpty())
            reembolso = QStringLiteral("no_efectivo");
        if (reembolso != QStringLiteral("efectivo") && reembolso != QStringLiteral("no_efectivo"))
            err::solicitudInvalida(QStringLiteral("El reembolso debe ser efectivo o no_efectivo"));
    }

    QList<qint64> orden;
    QHash<qint64, Producto> productos = productosDeCompra(c.db, idCompra, &orden);
    const QJsonValue itemsJson = b.value(QStringLiteral("items"));
    if (!itemsJson.isArray() || itemsJson.toArray().isEmpty())
        err::solicitudInvalida(QStringLiteral("Selecciona al menos una línea a devolver"));
    // Items are merged per product, so items of 2 and 3 units of one product ask for 5. A quantity
    // that rounds to zero or below is refused, and so is a product that the purchase did not buy.
    QHash<qint64, double> pedido;
    for (const QJsonValue &v : itemsJson.toArray()) {
        const QJsonObject o = v.toObject();
        const qint64 p = referencias::idObligatorio(o, QStringLiteral("id_producto"), QStringLiteral("producto"));
        const double cant = stock::redondear(campos::cantidad(o, QStringLiteral("cantidad"), QStringLiteral("cantidad")));
        if (!productos.contains(p))
            err::noProcesable(QStringLiteral("El producto %1 no está en esta compra").arg(p));
        if (cant <= 0)
            err::solicitudInvalida(QStringLiteral("La cantidad a devolver de «%1» debe ser mayor que cero").arg(productos[p].nombre));
        pedido[p] += cant;
    }

    // Each line's amount before IVA: its share of what the product cost; the last units take what is left.
    struct Devuelta {
        qint64 idProducto;
        QString nombre;
        double cantidad;
        qint64 subtotal;
    };
    // The IVA follows the lines returned, each product at its own rate: what its lines carried, in
    // the share of its amount returned so far (this return included); the purchase's IVA, after its
    // discount, goes back in the share that this is of what all its lines carried. Goods without
    // IVA take none back.
    QList<Devuelta> lineas;
    // `base` sums the lines' amounts. `ivaLineas` is the IVA of every product's lines.
    // `ivaLineasHasta` is the IVA that all returns, this one included, have taken back.
    qint64 base = 0, ivaLineas = 0, ivaLineasHasta = 0;
    // Stays true only if, after this return, nothing is left of any product. A product that was
    // not requested has a quantity of 0 and keeps the return partial while any of it remains.
    bool completa = true;
    for (const qint64 p : orden) {
        Producto &pr = productos[p];
        const double disponible = pr.comprado - pr.devuelto;
        const double cant = pedido.value(p);
        // The error shows what is left, never less than zero.
        if (cant > disponible + kResto)
            err::noProcesable(QStringLiteral("Solo quedan %1 de «%2» por devolver").arg(stock::textoCantidad(std::max(0.0, disponible)), pr.nombre));
        const bool ultima = cant >= disponible - kResto;
        if (!ultima)
            completa = false;
        qint64 sub = 0;
        if (cant > 0) {
            // A partial quantity takes its share of the product's whole subtotal: 30000 for 3
            // units, returning 1, gives 10000. The last units take the remainder, e.g. 30000 −
            // 20000, so rounding never leaves cents behind.
            sub = ultima ? pr.subtotal - pr.subtotalDevuelto : Dinero::centavos(pr.subtotal).porTasa(cant / pr.comprado).centavos();
            lineas.append({p, pr.nombre, cant, sub});
            base += sub;
        }
        // Every product counts towards the whole IVA of the lines, and its returned share counts
        // as well, whether or not it is part of this return.
        ivaLineas += pr.iva;
        ivaLineasHasta += pr.ivaHasta(pr.subtotalDevuelto + sub);
    }

    // The purchase's discount, freight and withholding follow the returned share of its net
    // subtotal, and its IVA the returned share of its lines' IVA: each return takes the exact share
    // (integers, rounded once half away from zero) of what the returns have returned up to it, less
    // what the earlier ones took, so together they never drift from it; the return that empties the
    // purchase takes exactly what is left of each.
    const auto cent = [&](const char *k) { return compra->value(QLatin1String(k)).toInteger(); };
    const auto yaDevuelto = c.db.fila(QStringLiteral("SELECT COALESCE(SUM(subtotal), 0) AS subtotal, COALESCE(SUM(descuento), 0) AS descuento, "
                                                     "COALESCE(SUM(flete), 0) AS flete, COALESCE(SUM(iva), 0) AS iva, "
                                                     "COALESCE(SUM(retencion_fuente), 0) AS ret, COALESCE(SUM(total), 0) AS total "
                                                     "FROM devoluciones_compra WHERE id_compra = :c"),
                                      {{":c", idCompra}});
    // The sums of the purchase's earlier returns, all zero for its first return.
    const auto previo = [&](const char *k) { return yaDevuelto->value(QLatin1String(k)).toVariant().toLongLong(); };
    const qint64 totalCompra = cent("total_compra");
    // Cumulative returned subtotal, capped at the purchase's subtotal. With a total of 100000,
    // 40000 returned before and 30000 now, this gives 70000.
    const qint64 hasta = std::min(previo("subtotal") + base, totalCompra);
    // When the return empties the purchase, it takes the purchase's figure less what earlier
    // returns took. A zero whole gives nothing. Otherwise it takes the cumulative share less
    // earlier takings, never below zero. For a 5000 discount at 70000/100000 that is 3500; if
    // earlier returns took 2000, this return takes 1500.
    const auto proporcion = [&](const char *columna, const char *devuelto, qint64 parte, qint64 todo) -> qint64 {
        if (completa)
            return cent(columna) - previo(devuelto);
        if (todo <= 0)
            return 0;
        return std::max<qint64>(0, Dinero::centavos(cent(columna)).fraccion(parte, todo).centavos() - previo(devuelto));
    };
    const qint64 descuento = proporcion("descuento", "descuento", hasta, totalCompra);
    const qint64 flete = proporcion("flete", "flete", hasta, totalCompra);
    // IVA uses the lines' IVA as its measure. With a purchase IVA of 17100 after discount, lines
    // carrying 19000, and 9500 of that returned through this return, the share is 8550, less what
    // earlier returns took.
    const qint64 iva = proporcion("impuesto_iva", "iva", ivaLineasHasta, ivaLineas);
    const qint64 ret = proporcion("retencion_fuente", "ret", hasta, totalCompra);
    // The return that empties the purchase takes exactly what is left of its final total, so all
    // returns together add up to it.
    const qint64 total = completa ? cent("total_final") - previo("total") : base - descuento + flete + iva - ret;

    // Cash the supplier hands back for a purchase paid from the register goes back into a
    // register: the user's open shift, as a cash entry.
    std::optional<qint64> turno;
    // A cash refund needs a shift only when the purchase was paid from the register and something
    // is actually refunded. The 409 error carries `requiere_caja` so the client can offer to open
    // one.
    if (reembolso == QStringLiteral("efectivo") && cent("pagada_con_caja") != 0 && total > 0) {
        turno = caja::turnoAbierto(c, n, yo.idUsuario);
        if (!turno)
            throw ErrorApi(409, QStringLiteral("Abre tu caja: esta compra se pagó con su efectivo y el reembolso en efectivo vuelve a ella. "
                                               "Si el proveedor reembolsa por otro medio, elige «Otro medio»."),
                           {{QStringLiteral("requiere_caja"), true}});
    }

    // The next number of the business's return sequence, shown as a code, e.g. 42 becomes
    // DVC-000042.
    const qint64 numero = numeracion::siguiente(c.db, n, QStringLiteral("devolucion_compra"));
    const QString codigo = QStringLiteral("DVC-%1").arg(numero, 6, 10, QLatin1Char('0'));
    const QString ahora = c.ahoraIso();
    const qint64 id = ruta.precio([&] {
        // The new row's id comes from RETURNING. The index, the withholding and the note below are
        // keyed by it.
        return c.db.insertar(QStringLiteral(
            "INSERT INTO devoluciones_compra (id_negocio, id_compra, numero, codigo_comercial, fecha, tipo, motivo_codigo, motivo_nombre, "
            "motivo_descripcion, reducir_inventario, metodo_reembolso, subtotal, descuento, flete, iva, retencion_fuente, total, id_usuario) "
            "VALUES (:n, :c, :num, :cod, :f, :t, :mc, :mn, :md, :ri, :mr, :sub, :desc, :flete, :iva, :ret, :tot, :u) RETURNING id_devolucion"),
            {{":n", n}, {":c", idCompra}, {":num", numero}, {":cod", codigo}, {":f", ahora}, {":t", tipo}, {":mc", motivo}, {":mn", motivoNombre},
             {":md", descripcion.isEmpty() ? QVariant() : QVariant(descripcion)}, {":ri", reducir ? 1 : 0},
             {":mr", reembolso.isEmpty() ? QVariant() : QVariant(reembolso)}, {":sub", base}, {":desc", descuento}, {":flete", flete},
             {":iva", iva}, {":ret", ret}, {":tot", total}, {":u", yo.idUsuario}});
    });
    // The words a search of the list can match: the padded number, the purchase's code, the
    // supplier and the invoice number.
    busqueda::indexar(c.db, n, kIndice, id,
                      {QStringLiteral("%1").arg(numero, 6, 10, QLatin1Char('0')), compra->value(QStringLiteral("codigo_comercial")).toString(),
                       compra->value(QStringLiteral("nombre_proveedor")).toString(), compra->value(QStringLiteral("numero_factura")).toString()});

    // The goods leave the purchase's branch (each product once). Goods already sold cannot leave
    // again: without negative stock, what the branch holds goes.
    QStringList advertencias;
    QList<ruta_documento::MovimientoStock> salidas;
    if (reducir) {
        // When stock may not go negative, a line leaves only what the branch holds. If the branch
        // held 2 and 5 were returned, 2 leave and a warning says so. A negative holding counts as
        // none.
        const bool sinNegativo = !stock::permiteNegativo(c.db, n);
        const qint64 sede = compra->value(QStringLiteral("id_sede")).toInteger();
        for (const Devuelta &l : lineas) {
            double sale = l.cantidad;
            if (sinNegativo) {
                const double hay = std::max(0.0, stock::enSede(c.db, l.idProducto, sede).empaquetado);
                if (hay + kResto < sale) {
                    advertencias << QStringLiteral("«%1»: la sede tenía %2 y se devolvieron %3; se descontaron %2.")
                                        .arg(l.nombre, stock::textoCantidad(hay), stock::textoCantidad(l.cantidad));
                    sale = hay;
                }
            }
            // A line with nothing left to take out moves no stock at all.
            if (sale <= kResto)
                continue;
            ruta_documento::MovimientoStock m;
            m.clase = ruta_documento::MovimientoStock::Clase::Directo;
            m.base.idProducto = l.idProducto;
            m.base.idSede = sede;
            m.base.cantidad = -sale;
            m.base.tipo = QStringLiteral("DEVOLUCION_COMPRA");
            m.base.referencia = QStringLiteral("%1 de %2").arg(codigo, compra->value(QStringLiteral("codigo_comercial")).toString());
            m.base.documento = kOrigen;
            // The cost leaving is the line's amount in the share of it that leaves: a subtotal of
            // 50000 for 5 units, with 2 leaving, gives 20000.
            m.base.costoCentavos = Dinero::centavos(l.subtotal).porTasa(sale / l.cantidad).centavos();
            salidas.append(std::move(m));
        }
    }
    // Handed to the path even when empty, e.g. when `reducir` is false.
    ruta.stock(salidas);

    if (turno) {
        caja::PagoEnCaja mov;
        mov.idCajaSesion = *turno;
        mov.categoria = QStringLiteral("devolucion_compra");
        mov.origen = QStringLiteral("Devolución de compra");
        mov.concepto = QStringLiteral("Reembolso %1 de la compra %2").arg(codigo, compra->value(QStringLiteral("codigo_comercial")).toString());
        // The cash entry is the return's whole total, the same amount the response message
        // reports.
        mov.montoCentavos = total;
        ruta.caja({mov});
    }

    // What is left of the purchase and of what the business owes on it. Returned in full, the
    // purchase gives its supplier's invoice number back: it may be registered again.
    ruta.saldo({.cuenta = [&](qint64) {
        if (credito && total > 0) {
            // `descontar` gives back how much it actually lowered. Any shortfall between that and
            // the total is reported as owed by the supplier.
            const Dinero baja = cuentas_por_pagar::descontar(c, QStringLiteral("compra"), idCompra, Dinero::centavos(total));
            if (baja < Dinero::centavos(total))
                advertencias << QStringLiteral("La cuenta por pagar solo tenía %1 de saldo: el proveedor debe reembolsar %2.")
                                    .arg(textoPesos(baja), textoPesos(Dinero::centavos(total) - baja));
        }
        // Returned in full, the purchase is "anulada" and its invoice key is cleared; otherwise it
        // is marked partly returned.
        if (completa)
            c.db.ejecutar(QStringLiteral("UPDATE compras SET estado = 'anulada', numero_factura_clave = NULL WHERE id_compra = :c"), {{":c", idCompra}});
        else
            c.db.ejecutar(QStringLiteral("UPDATE compras SET estado = 'devuelta_parcial' WHERE id_compra = :c"), {{":c", idCompra}});
    }});
    // This return's share of the purchase's withholding, recorded with negative base and amount;
    // nothing when the purchase withheld nothing.
    ruta.impuestos(compras::retencionDe(c, idCompra, id));

    // Lines are stored in the purchase's product order, with positions starting at 1.
    ruta.asiento([&](qint64 idDevolucion) {
        int posicion = 0;
        for (const Devuelta &l : lineas)
            c.db.ejecutar(QStringLiteral("INSERT INTO devolucion_compra_detalles (id_devolucion, posicion, id_producto, nombre, cantidad, subtotal) "
                                         "VALUES (:d, :p, :pr, :nom, :cant, :sub)"),
                          {{":d", idDevolucion}, {":p", ++posicion}, {":pr", l.idProducto}, {":nom", l.nombre}, {":cant", l.cantidad},
                           {":sub", l.subtotal}});
    });

    // The support document of the purchase is adjusted before DIAN.
    if (compra->value(QStringLiteral("tipo_documento_dian")).toString() == QStringLiteral("documento_soporte") && emision::emisor().activa(c))
        ruta.emitir(notaAjuste(c, id), [&c](qint64 idDevolucion, const emision::Resultado &r) { aplicarNota(c.db, idDevolucion, r); },
                    ruta_documento::Ruta::Rechazo::Encola);
    // The audit text names the return, its purchase and its total in pesos.
    ruta.auditar(QStringLiteral("CREAR"), QStringLiteral("%1 de %2 por %3").arg(codigo, compra->value(QStringLiteral("codigo_comercial")).toString(),
                                                                             textoPesos(Dinero::centavos(total))));
    // The response carries the stored return and the purchase re-read after the change, with the
    // stock and payable warnings gathered above.
    return Respuesta::creado({{QStringLiteral("success"), true},
                              {QStringLiteral("mensaje"), turno ? QStringLiteral("Devolución %1 registrada: el reembolso de %2 entró a tu caja")
                                                                          .arg(codigo, textoPesos(Dinero::centavos(total)))
                                                                    : QStringLiteral("Devolución %1 registrada").arg(codigo)},
                              {QStringLiteral("devolucion"), devolucion(c.db, id)},
                              {QStringLiteral("compra"), compras::documento(c.db, idCompra)},
                              {QStringLiteral("advertencias"), QJsonArray::fromStringList(advertencias)}});
}

// GET /api/devoluciones-compra/<id_negocio>?page&per_page&search
Respuesta lista(Contexto &c)
{
    const listas::Pagina pg = listas::leerPagina(c.req, 50, 200);
    // Newest first by date. A search made of "dvc" and digits, or "#" and digits, finds that
    // number; any other text goes to the word index filled at creation.
    const compras::PaginaIds pagina = compras::paginaIds(
        c, {QStringLiteral("devoluciones_compra"), QStringLiteral("id_devolucion"), QStringLiteral("dvc"), kIndice}, pg, QStringLiteral("d.fecha"), false);
    return Respuesta::ok(listas::pagina(QStringLiteral("items"), devoluciones(c.db, pagina.ids), pagina.total, pg));
}

// POST /api/devoluciones-compra/<id_negocio>/emitir-ajuste/<id_devolucion>
Respuesta reintentarAjuste(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_devolucion"));
    const QString estado = c.db.valor(QStringLiteral("SELECT nota_estado_dian FROM devoluciones_compra WHERE id_devolucion = :d"), {{":d", id}})
                               .toString();
    // A return with no recorded note state never had an electronic note, so there is nothing to
    // retry.
    if (estado.isEmpty())
        err::conflicto(QStringLiteral("Esta devolución no tiene nota de ajuste electrónica"));
    emision::Resultado r;
    // A note that has already been issued is not sent again; the reply only reports its state.
    if (estado == QStringLiteral("emitida")) {
        r.estado = estado;
        r.mensaje = QStringLiteral("La nota de ajuste ya fue emitida ante la DIAN");
    } else if (!c.db.valor(QStringLiteral("SELECT 1 FROM fe_documentos WHERE origen = :o AND id_origen = :d"), {{":o", kOrigen}, {":d", id}}).isValid()) {
        r = emitirNota(c, id);
        aplicarNota(c.db, id, r);
    } else {
        r = emision::emisor().reintentar(c, kOrigen, id);
        aplicarNota(c.db, id, r);
    }
    // Every retry is audited with the state it ended in.
    c.auditar(QStringLiteral("EMITIR"), kEntidad, id, QStringLiteral("Nota de ajuste: %1").arg(r.estado));
    return Respuesta::ok(r.respuestaReintento(QStringLiteral("devolucion"), devolucion(c.db, id)));
}
}

void registrarDevolucionesCompra(Enrutador &r)
{
    r.propiedad(QStringLiteral("id_devolucion"), QStringLiteral("devoluciones_compra"), QStringLiteral("Devolución no encontrada"));
    // Reading the reasons or a purchase's returns needs either to see or to create returns.
    const Acceso verOCrear = Acceso::alguno({{kSeccion, QStringLiteral("ver")}, {kSeccion, QStringLiteral("crear")}});
    r.get(QStringLiteral("/api/devoluciones-compra/motivos"), verOCrear, listaMotivos);
    r.get(QStringLiteral("/api/devoluciones-compra/compra/<id_compra>"), verOCrear, deCompra);
    r.post(QStringLiteral("/api/devoluciones-compra/crear"), Acceso::permiso(kSeccion, QStringLiteral("crear")), crear)
        .conClave()
        .soloUsuarios(QStringLiteral("Solo los usuarios del negocio pueden registrar devoluciones"));
    r.get(QStringLiteral("/api/devoluciones-compra/<id_negocio>"), Acceso::permiso(kSeccion, QStringLiteral("ver")), lista);
    r.post(QStringLiteral("/api/devoluciones-compra/<id_negocio>/emitir-ajuste/<id_devolucion>"),
           Acceso::alguno({{kSeccion, QStringLiteral("crear")}, {kSeccion, QStringLiteral("editar")}}), reintentarAjuste);
}
