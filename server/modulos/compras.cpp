// Purchases: the registration of a purchase into inventory (stock in by branch, the products' costs
// and sale prices, kardex, payment from the buyer's open register or a payable on credit, the
// support document of a supplier not obliged to invoice, all in the request's transaction), the
// stored purchase as every answer carries it, the paged history with its figures, and the retry
// of a support document.
#include "modulos/compras.h"
#include "core/claves.h"
#include "core/dinero_texto.h"
#include "core/http.h"
#include "core/listas.h"
#include "core/modulos.h"
#include "core/numeracion.h"
#include "core/servicios.h"
#include "modulos/busqueda.h"
#include "modulos/caja.h"
#include "modulos/certificados_retencion.h"
#include "modulos/cuentas_por_pagar.h"
#include "modulos/emision.h"
#include "modulos/proveedores.h"
#include "modulos/ruta_documento.h"
#include "modulos/stock.h"
#include "modulos/referencias.h"

#include <QDateTime>
#include <QHash>
#include <cmath>

namespace compras {

namespace {
// Entity name under which the registration route and the support-document retry both record their
// audit entries.
const QString kEntidad = QStringLiteral("COMPRA");   // audit entity
// Entity under which registration indexes each purchase's words. The history's search looks them
// up under the same entity.
const QString kIndice = QStringLiteral("compra");    // word index entity
// Stored in tipo_documento_dian when a purchase gets a support document, and used as the emitted
// document's type. The retry compares against it to decide whether a purchase has a support
// document at all.
const QString kSoporte = QStringLiteral("documento_soporte");
// Checked against the size of the products array before any line is read, so an oversized request
// is refused before any product lookup.
constexpr int kMaxLineas = 500;
// A product whose tribute_id equals this value takes its cost with IVA into inventory instead of
// the cost without IVA.
constexpr int kTributoInc = 4;

const FormatoFila kFormatoCompra{{QStringLiteral("pagada_con_caja")}};
const FormatoFila kFormatoDetalle{{QStringLiteral("aplica_iva")}};

// The purchase columns under alias c, plus the payable's id and balance under alias x. Only
// documentos uses this list, and it joins cuentas_por_pagar as x.
const QString kColumnas = QStringLiteral(
    "c.id_compra, c.id_negocio, c.id_sede, c.id_proveedor, c.nombre_proveedor, c.nit_proveedor, c.id_usuario, c.nombre_usuario, "
    "c.codigo_comercial, c.numero_factura, c.fecha, c.total_compra, c.descuento, c.flete, c.impuesto_iva, c.retencion_fuente, "
    "c.total_final, c.metodo_pago, c.estado_pago, c.estado, c.pagada_con_caja, c.fecha_vencimiento, c.tipo_documento_dian, "
    "c.estado_dian, c.numero_dian, c.cude, c.dian_mensaje, x.id_cxp, x.saldo_pendiente");

// An amount of the body in pesos, rounded to cents; 0 when missing; never negative.
Dinero montoNoNegativo(const QJsonObject &b, const QString &clave, const QString &etiqueta)
{
    // A missing field becomes a zero amount, so descuento, flete and retencion_fuente are all
    // optional in the body.
    const Dinero d = campos::dineroOpcional(b, clave, etiqueta).value_or(Dinero());
    if (d.esNegativo())
        err::solicitudInvalida(QStringLiteral("El campo %1 no puede ser negativo").arg(etiqueta));
    return d;
}

// One validated line of the purchase, with its amounts derived once in leerLinea. registrar sums
// base and iva into the purchase figures. costoInventario feeds the product's average cost and the
// stock's value. The rest is written to compra_detalles.
struct Linea {
    qint64 idProducto = 0;
    QString nombre;
    // Rounded by stock::redondear and required to be above zero by leerLinea.
    double cantidad = 0;
    Dinero costoConIva;          // unit cost as entered
    Dinero costoNeto;            // unit cost before deductible IVA
    Dinero costoInventario;      // what one unit adds to the stock's value
    Dinero base, iva;            // the line before IVA, and its IVA
    // When false, or when the rate is zero, the line carries no IVA and its net cost equals the
    // entered cost.
    bool aplicaIva = true;
    // Defaults to 0.19 when the request omits it. leerLinea accepts only finite rates from 0 up
    // to, but not including, 1.
    double ivaRate = 0.19;
    // When present and above zero, this replaces the product's sale price. Zero leaves the price
    // untouched.
    std::optional<Dinero> precioVenta;
    // Stored with the line only; no figure is derived from it.
    std::optional<double> margen;
};

// Reads and checks one request line. posicion is 1-based and only appears in error messages. The
// product must belong to the business and be active. The quantity, cost, sale price and rate are
// then validated before the amounts are derived.
Linea leerLinea(Contexto &c, qint64 n, const QJsonObject &o, int posicion)
{
    Linea l;
    const QString donde = QStringLiteral(" (línea %1)").arg(posicion);
    l.idProducto = referencias::idObligatorio(o, QStringLiteral("id_producto"), QStringLiteral("producto") + donde);
    // tribute_id is read here so the inventory cost can be chosen at the end without a second
    // query.
    const auto p = c.db.fila(QStringLiteral("SELECT id_negocio, nombre, activo, tribute_id FROM productos WHERE id_producto = :p"),
                             {{":p", l.idProducto}});
    exigirDelNegocio(p, n, QStringLiteral("Producto no encontrado") + donde);
    l.nombre = p->value(QStringLiteral("nombre")).toString();
    if (p->value(QStringLiteral("activo")).toInteger() == 0)
        err::noProcesable(QStringLiteral("«%1» está inactivo: actívalo antes de comprarlo").arg(l.nombre));
    // Rounding comes before the check, so a quantity that rounds to zero is refused like zero
    // itself.
    l.cantidad = stock::redondear(campos::cantidad(o, QStringLiteral("cantidad"), QStringLiteral("cantidad") + donde));
    if (l.cantidad <= 0)
        err::solicitudInvalida(QStringLiteral("La cantidad de «%1» debe ser mayor que cero").arg(l.nombre));
    l.costoConIva = campos::dinero(o, QStringLiteral("costo_unitario"), QStringLiteral("costo unitario") + donde);
    // The cost must lie between zero and kMaxMontoUnitario pesos, inclusive.
    if (l.costoConIva.esNegativo() || l.costoConIva > Dinero::pesos(qint64(campos::kMaxMontoUnitario)))
        err::solicitudInvalida(QStringLiteral("El costo de «%1» no es válido").arg(l.nombre));
    l.precioVenta = campos::dineroOpcional(o, QStringLiteral("precio_venta_sugerido"), QStringLiteral("precio de venta") + donde);
    if (l.precioVenta && (l.precioVenta->esNegativo() || *l.precioVenta > Dinero::pesos(qint64(campos::kMaxMontoUnitario))))
        err::solicitudInvalida(QStringLiteral("El precio de venta de «%1» no es válido").arg(l.nombre));
    l.margen = campos::numeroOpcional(o, QStringLiteral("margen_real"), QStringLiteral("margen") + donde);
    l.aplicaIva = campos::booleano(o, QStringLiteral("aplica_iva"), QStringLiteral("aplica IVA") + donde).value_or(true);
    l.ivaRate = campos::numeroOpcional(o, QStringLiteral("iva_rate"), QStringLiteral("tarifa de IVA") + donde).value_or(0.19);
    if (!std::isfinite(l.ivaRate) || l.ivaRate < 0 || l.ivaRate >= 1)
        err::solicitudInvalida(QStringLiteral("La tarifa de IVA de «%1» no es válida").arg(l.nombre));

    // The line total is the quantity times the unit cost with IVA. Example: 2 units at 11900 pesos
    // give 23800 pesos, bounded by stock::acotado.
    const Dinero total = stock::acotado(l.costoConIva.porCantidad(l.cantidad));
    const bool conIva = l.aplicaIva && l.ivaRate > 0;
    l.costoNeto = conIva ? l.costoConIva.entre(1 + l.ivaRate) : l.costoConIva;
    // The base is taken from the line total rather than from costoNeto times the quantity, so
    // rounding happens once per line. Example: 23800 / 1.19 gives 20000 and an IVA of 3800.
    // Because the IVA is the difference, base plus IVA always equals the line total.
    l.base = conIva ? total.entre(1 + l.ivaRate) : total;
    l.iva = total - l.base;
    // A product sold with the consumption tax cannot discount the purchase IVA: it is part of its cost.
    l.costoInventario = p->value(QStringLiteral("tribute_id")).toInteger() == kTributoInc ? l.costoConIva : l.costoNeto;
    return l;
}

// The product's cost after the entry: the average of what it held and what comes in, weighted by
// quantity (the new cost alone when it held nothing); its last costs and, when given, its new price.
void actualizarProducto(Contexto &c, const Linea &l, const QString &ahora)
{
    // Read before the entry's stock is added, because registrar runs this as the stock move's
    // antes step. existencias is therefore the stock held before the purchase.
    const auto p = c.db.fila(QStringLiteral("SELECT stock_actual, costo_unitario FROM productos WHERE id_producto = :p"), {{":p", l.idProducto}});
    const double existencias = p->value(QStringLiteral("stock_actual")).toDouble();
    const qint64 anterior = p->value(QStringLiteral("costo_unitario")).toInteger();
    qint64 costo = l.costoInventario.centavos();
    // With zero or negative stock the new cost replaces the old one outright. Example of the
    // average: 10 units at 1000 cents plus 5 at 1600 cents gives (10000 + 8000) / 15 = 1200 cents.
    if (existencias > 0)
        costo = std::llround((existencias * double(anterior) + l.cantidad * double(l.costoInventario.centavos())) / (existencias + l.cantidad));
    // Only a positive suggested price overwrites precio_venta. The CASE keeps the current price
    // otherwise, and :pv is then a dummy 0.
    const bool conPrecio = l.precioVenta && *l.precioVenta > Dinero();
    c.db.ejecutar(QStringLiteral("UPDATE productos SET costo_unitario = :c, ultimo_costo_neto = :neto, ultimo_costo_iva = :iva, "
                                 "precio_venta = CASE WHEN :cp = 1 THEN :pv ELSE precio_venta END, actualizado_en = :t WHERE id_producto = :p"),
                  {{":c", costo}, {":neto", l.costoNeto.centavos()}, {":iva", l.costoConIva.centavos()}, {":cp", conPrecio ? 1 : 0},
                   {":pv", conPrecio ? l.precioVenta->centavos() : qint64(0)}, {":t", ahora}, {":p", l.idProducto}});
}

// The support document of a stored purchase, as the provider receives it.
emision::Documento documentoSoporte(BaseDatos &db, qint64 idCompra)
{
    // Built from the purchase as documento reads it back from the database. The amounts sent are
    // therefore the stored ones, including the details in their saved order.
    const QJsonObject compra = documento(db, idCompra);
    const auto cent = [&](const char *k) { return *Dinero::desdeJson(compra.value(QLatin1String(k))); };
    emision::Documento d;
    d.origen = QStringLiteral("compra");
    d.idOrigen = idCompra;
    d.tipo = kSoporte;
    // Amount before IVA less the discount. Example: a total_compra of 20000 and a descuento of
    // 2000 give a subtotal of 18000.
    d.subtotal = cent("total_compra") - cent("descuento");
    d.iva = cent("impuesto_iva");
    // What the purchase is worth, before the withholding practised on the seller.
    d.total = cent("total_final") + cent("retencion_fuente");
    d.identificacionTercero = compra.value(QStringLiteral("nit_proveedor")).toString();
    QJsonArray lineas;
    // Each stored detail becomes one line of the document. Its package quantity, base, IVA and
    // rate are sent, always under the IVA tribute.
    for (const QJsonValue &v : compra.value(QStringLiteral("detalles")).toArray()) {
        const QJsonObject o = v.toObject();
        lineas.append(QJsonObject{{QStringLiteral("nombre"), o.value(QStringLiteral("nombre_producto"))},
                                  {QStringLiteral("cantidad"), o.value(QStringLiteral("cantidad_paquetes"))},
                                  {QStringLiteral("base"), o.value(QStringLiteral("subtotal"))},
                                  {QStringLiteral("impuesto"), o.value(QStringLiteral("iva"))},
                                  {QStringLiteral("tributo"), QStringLiteral("IVA")},
                                  {QStringLiteral("tarifa"), o.value(QStringLiteral("iva_rate"))}});
    }
    d.detalle = {{QStringLiteral("codigo"), compra.value(QStringLiteral("codigo_comercial"))},
                 {QStringLiteral("proveedor"), compra.value(QStringLiteral("nombre_proveedor"))},
                 {QStringLiteral("lineas"), lineas}};
    return d;
}

// Where a purchase keeps its support document's state.
const ruta_documento::Destino kDestinoSoporte{QStringLiteral("compras"), QStringLiteral("id_compra"), QStringLiteral("cude"), QString(), true};

// The single place where an emission result is written onto the purchase. Both the first emission
// and the retry go through it.
void aplicarEmision(BaseDatos &db, qint64 idCompra, const emision::Resultado &r)
{
    ruta_documento::guardarEmision(db, kDestinoSoporte, idCompra, r);
}

// Emits the support document; a provider that cannot number it leaves it queued with its reason,
// so the goods already received are never refused for it.
emision::Resultado emitirSoporte(Contexto &c, qint64 idCompra)
{
    // Starts empty; it is filled either by the emitter or, on failure, by the catch below.
    emision::Resultado r;
    try {
        r = emision::emisor().emitir(c, documentoSoporte(c.db, idCompra));
    } catch (const ErrorApi &e) {
        r.estado = QStringLiteral("pendiente");
        r.mensaje = e.mensaje();
    }
    aplicarEmision(c.db, idCompra, r);
    return r;
}

// One invoice of a supplier is registered once: its number compared by its key (case folded, the
// blanks around it already gone), among the purchases of the supplier not returned in full (a full
// return frees the number). The supplier's row stays locked until the transaction ends, so of two
// requests with the same number the second sees the first; the unique key stops any other writer.
// The lock is the purchase path's first step. Answers the key to store.
QString exigirFacturaNueva(Contexto &c, ruta_documento::Ruta &ruta, qint64 idProveedor, const QString &factura, const QString &nombreProveedor)
{
    // The key is computed once and used both for the lookup here and for the numero_factura_clave
    // column at insert.
    const QString clave = claves::deTexto(factura);
    // {{FOR_UPDATE}} is a placeholder in the query handed to ruta.bloquear, which locks the
    // supplier row.
    ruta.bloquear(QStringLiteral("SELECT id_proveedor FROM proveedores WHERE id_proveedor = :p{{FOR_UPDATE}}"), {{":p", idProveedor}});
    const auto previa = c.db.fila(QStringLiteral("SELECT id_compra, codigo_comercial, numero_factura, fecha FROM compras "
                                                 "WHERE id_proveedor = :p AND numero_factura_clave = :f"),
                                  {{":p", idProveedor}, {":f", clave}});
    if (previa) {
        // The earlier purchase's date is shown as dd/MM/yyyy, taken from the first ten characters
        // of its stored timestamp.
        const QString fecha = QDate::fromString(previa->value(QStringLiteral("fecha")).toString().left(10), Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy"));
        // A 409 carries the earlier purchase's id and code, so the caller can point to the
        // registration that already holds this invoice.
        throw ErrorApi(409,
                       QStringLiteral("La factura %1 de %2 ya está registrada en la compra %3 del %4")
                           .arg(previa->value(QStringLiteral("numero_factura")).toString(), nombreProveedor,
                                previa->value(QStringLiteral("codigo_comercial")).toString(), fecha),
                       {{QStringLiteral("id_compra"), previa->value(QStringLiteral("id_compra"))},
                        {QStringLiteral("codigo_compra"), previa->value(QStringLiteral("codigo_comercial"))}});
    }
    return clave;
}

// ---- routes ------------------------------------------------------------------------------------------

// POST /api/compras/registro
Respuesta registrar(Contexto &c)
{
    // Validates everything from the body first: supplier, payment, branch, due date, lines and
    // figures. Only then does it lock, number and insert. After the insert it hands the stock,
    // cash, payable, withholding, detail and support-document steps to the route.
    const Llamante &yo = c.yo();
    const qint64 n = c.negocio();
    const QJsonObject b = c.req.cuerpo();

    const qint64 idProveedor = referencias::idObligatorio(b, QStringLiteral("id_proveedor"), QStringLiteral("proveedor"));
    // The supplier must exist, belong to the caller's business and be active before anything else
    // is read.
    const auto prov = proveedores::ficha(c.db, idProveedor);
    exigirDelNegocio(prov, n, QStringLiteral("Proveedor no encontrado"));
    if (!prov->value(QStringLiteral("activo")).toBool())
        err::noProcesable(QStringLiteral("El proveedor está inactivo: actívalo antes de comprarle"));
    const QString factura = campos::texto(b, QStringLiteral("numero_factura"), QStringLiteral("número de factura"), 60);
    // Lowercased, so any letter case of contado or credito is accepted and the lowercase form is
    // what is stored.
    const QString metodo = campos::texto(b, QStringLiteral("metodo_pago"), QStringLiteral("método de pago"), 20).toLower();
    if (metodo != QStringLiteral("contado") && metodo != QStringLiteral("credito"))
        err::solicitudInvalida(QStringLiteral("El método de pago debe ser contado o credito"));
    const bool credito = metodo == QStringLiteral("credito");
    // The cash-register flag is ignored on credit purchases, so a credit purchase never moves
    // cash.
    const bool conCaja = !credito && campos::booleano(b, QStringLiteral("pagada_con_caja"), QStringLiteral("pagada con caja")).value_or(false);

    // Branch order: the body's branch if positive, else the caller's branch, else the business's
    // main branch. Whichever is chosen must pass exigirSede.
    qint64 sede = referencias::id(b, QStringLiteral("id_sede"), QStringLiteral("sede")).value_or(0);
    if (sede <= 0)
        sede = yo.idSede > 0 ? yo.idSede : stock::sedePrincipal(c.db, n);
    stock::exigirSede(c.db, n, sede);

    QString vence;
    if (credito) {
        const QString texto = campos::textoOpcional(b, QStringLiteral("fecha_vencimiento"), QStringLiteral("fecha de vencimiento"), 40);
        if (texto.isEmpty()) {
            // With no due date given, a credit purchase falls due 30 days after c.hoy().
            vence = c.hoy().addDays(30).toString(Qt::ISODate);
        } else {
            const QDateTime dt = QDateTime::fromString(texto.left(19), Qt::ISODate);
            const QDate d = QDate::fromString(texto.left(10), Qt::ISODate);
            // A text longer than ten characters must also parse as a date-time in its first 19
            // characters. It is then stored as a date-time; a plain date is stored as a date.
            if (!d.isValid() || (texto.size() > 10 && !dt.isValid()))
                err::solicitudInvalida(QStringLiteral("La fecha de vencimiento no es válida"));
            campos::fechaEnRango(d, QStringLiteral("fecha de vencimiento"));
            vence = texto.size() > 10 ? dt.toString(Qt::ISODate) : d.toString(Qt::ISODate);
        }
    }

    const QJsonValue lineasJson = b.value(QStringLiteral("productos"));
    // A missing, non-array or empty products field is refused before the size limit is checked.
    if (!lineasJson.isArray() || lineasJson.toArray().isEmpty())
        err::solicitudInvalida(QStringLiteral("La compra no tiene productos"));
    if (lineasJson.toArray().size() > kMaxLineas)
        err::solicitudInvalida(QStringLiteral("Una compra admite máximo %1 líneas").arg(kMaxLineas));
    QList<Linea> lineas;
    for (const QJsonValue &v : lineasJson.toArray()) {
        if (!v.isObject())
            err::solicitudInvalida(QStringLiteral("Las líneas de la compra no son válidas"));
        // The position passed is the number of lines already read plus one, matching the line's
        // place in the request.
        lineas.append(leerLinea(c, n, v.toObject(), int(lineas.size()) + 1));
    }

    // The figures are the server's own, from the lines: the discount comes off the amount before
    // IVA and lowers the IVA by the same share (exact cents, rounded once); the withholding is on
    // the discounted base.
    const Dinero descuento = montoNoNegativo(b, QStringLiteral("descuento"), QStringLiteral("descuento"));
    const Dinero flete = montoNoNegativo(b, QStringLiteral("flete"), QStringLiteral("flete"));
    const Dinero retencion = montoNoNegativo(b, QStringLiteral("retencion_fuente"), QStringLiteral("retención en la fuente"));
    Dinero subtotal, ivaBruto;
    for (const Linea &l : lineas) {
        subtotal += l.base;
        ivaBruto += l.iva;
    }
    // A discount larger than the subtotal brings the net to zero instead of being refused.
    const Dinero neto = descuento > subtotal ? Dinero() : subtotal - descuento;
    // The IVA is scaled by net over subtotal. Example: a subtotal of 20000, IVA of 3800 and
    // discount of 2000 give 3800 × 18000 / 20000 = 3420. A zero subtotal gives zero IVA and avoids
    // dividing by zero.
    const Dinero iva = subtotal > Dinero() ? ivaBruto.fraccion(neto.centavos(), subtotal.centavos()) : Dinero();
    // The withholding may equal the net base but never exceed it.
    if (retencion > neto)
        err::solicitudInvalida(QStringLiteral("La retención (%1) supera la base de la compra (%2)").arg(textoPesos(retencion), textoPesos(neto)));
    // Example: 18000 net + 3420 IVA + 500 freight − 1000 withholding = 20920. This total is what
    // the cash pays, what the payable owes, and what total_final stores.
    const Dinero total = neto + iva + flete - retencion;

    // The route is created only after all body validation. Its lock in exigirFacturaNueva is the
    // first step taken on it.
    ruta_documento::Ruta ruta(c, kEntidad);
    const QString claveFactura = exigirFacturaNueva(c, ruta, idProveedor, factura, prov->value(QStringLiteral("nombre_empresa")).toString());

    // The open register is looked up after the invoice check. A cash purchase without an open
    // register fails with 409 and requiere_caja, so the client can prompt the user to open it.
    const auto caja = conCaja ? caja::turnoAbierto(c, n, yo.idUsuario) : std::nullopt;
    if (conCaja && !caja)
        throw ErrorApi(409, QStringLiteral("Abre tu caja para pagar la compra con su efectivo"), {{QStringLiteral("requiere_caja"), true}});

    // The number is drawn only once validation and the duplicate check have passed. Example:
    // number 42 becomes code COM-000042.
    const qint64 numero = numeracion::siguiente(c.db, n, QStringLiteral("compra"));
    const QString codigo = QStringLiteral("COM-%1").arg(numero, 6, 10, QLatin1Char('0'));
    const QString ahora = c.ahoraIso();
    const QString nombreProv = prov->value(QStringLiteral("nombre_empresa")).toString();
    const QString nit = prov->value(QStringLiteral("nit")).toString();
    // A supplier not obliged to invoice gets the business's support document before DIAN.
    const bool soporte = !prov->value(QStringLiteral("obligado_facturar")).toBool() && emision::emisor().activa(c);
    // The insert goes through ruta.precio and siDuplicado. A duplicate-key failure on the invoice
    // is then reported with the readable message instead of a raw database error.
    const qint64 id = ruta.precio([&] {
        return siDuplicado(QStringLiteral("La factura %1 de %2 ya está registrada").arg(factura, nombreProv), [&] {
            // Payment state is pendiente on credit and pagado otherwise, and the purchase starts
            // activa. The register session, due date and document type are null unless they apply.
            // fecha and creado_en both take the same instant.
            return c.db.insertar(QStringLiteral(
                "INSERT INTO compras (id_negocio, id_sede, id_proveedor, nombre_proveedor, nit_proveedor, id_usuario, nombre_usuario, numero, "
                "codigo_comercial, numero_factura, numero_factura_clave, fecha, total_compra, descuento, flete, impuesto_iva, retencion_fuente, "
                "total_final, metodo_pago, estado_pago, estado, pagada_con_caja, id_caja_sesion, fecha_vencimiento, tipo_documento_dian, "
                "creado_en) VALUES (:n, :s, :p, :np, :nit, :u, :nu, :num, :cod, :fac, :facc, :f, :sub, :desc, :flete, :iva, :ret, :tot, :mp, "
                ":ep, 'activa', :cc, :caja, :vence, :tdd, :f2) RETURNING id_compra"),
                {{":n", n}, {":s", sede}, {":p", idProveedor}, {":np", nombreProv}, {":nit", nit}, {":u", yo.idUsuario},
                 {":nu", yo.nombreCompleto.isEmpty() ? yo.username : yo.nombreCompleto}, {":num", numero}, {":cod", codigo}, {":fac", factura},
                 {":facc", claveFactura}, {":f", ahora}, {":sub", subtotal.centavos()}, {":desc", descuento.centavos()},
                 {":flete", flete.centavos()}, {":iva", iva.centavos()}, {":ret", retencion.centavos()}, {":tot", total.centavos()},
                 {":mp", metodo}, {":ep", credito ? QStringLiteral("pendiente") : QStringLiteral("pagado")}, {":cc", conCaja ? 1 : 0},
                 {":caja", caja ? QVariant(*caja) : QVariant()}, {":vence", credito ? QVariant(vence) : QVariant()},
                 {":tdd", soporte ? QVariant(kSoporte) : QVariant()}, {":f2", ahora}});
        });
    });
    // Indexes the zero-padded number without its prefix, together with supplier name, NIT and
    // invoice number, so any of them finds the purchase.
    busqueda::indexar(c.db, n, kIndice, id, {QStringLiteral("%1").arg(numero, 6, 10, QLatin1Char('0')), nombreProv, nit, factura});

    // The stock that comes in (in cart order), each line after its product's cost and price.
    QList<ruta_documento::MovimientoStock> entradas;
    // One direct stock-in move per line, all in the purchase's branch. Each move is valued at
    // costoInventario times the quantity through stock::valor.
    for (const Linea &l : lineas) {
        ruta_documento::MovimientoStock e;
        e.clase = ruta_documento::MovimientoStock::Clase::Directo;
        e.base.idProducto = l.idProducto;
        e.base.idSede = sede;
        e.base.cantidad = l.cantidad;
        e.base.tipo = QStringLiteral("COMPRA");
        e.base.referencia = QStringLiteral("%1 · Fac. %2").arg(codigo, factura);
        e.base.documento = QStringLiteral("compra");
        e.base.costoCentavos = stock::valor(l.costoInventario.centavos(), l.cantidad);
        // The step captures registrar's own locals by reference: the line in lineas and ahora. It
        // updates the product's cost and price before that line's stock is added.
        e.antes = [&c, &l, &ahora] { actualizarProducto(c, l, ahora); };
        entradas.append(std::move(e));
    }
    ruta.stock(entradas);

    // A zero total records no cash movement. The outflow's amount is the final total, after
    // withholding.
    if (caja && total > Dinero()) {
        caja::PagoEnCaja mov;
        mov.idCajaSesion = *caja;
        mov.tipo = QStringLiteral("salida");
        mov.categoria = QStringLiteral("compra");
        mov.origen = QStringLiteral("Compra");
        mov.concepto = QStringLiteral("Compra %1 · Fac. %2 (%3)").arg(codigo, factura, nombreProv);
        mov.montoCentavos = total.centavos();
        mov.hastaElEfectivo = true;
        ruta.caja({mov});
    }
    if (credito)
        ruta.saldo({.cuenta = [&](qint64 idCompra) {
            cuentas_por_pagar::crear(c, {.idProveedor = idProveedor, .nombreProveedor = nombreProv, .origen = QStringLiteral("compra"),
                                         .idOrigen = idCompra, .numeroFactura = factura, .monto = total, .fechaVencimiento = vence});
        }});
    // retencionDe answers an empty list when nothing was withheld, so purchases without
    // withholding register no certificate entry.
    ruta.impuestos(retencionDe(c, id));

    // Details are stored with positions 1 to n in request order. documentos reads them back
    // ordered by that position.
    ruta.asiento([&](qint64 idCompra) {
        int posicion = 0;
        for (const Linea &l : lineas)
            c.db.ejecutar(QStringLiteral(
                "INSERT INTO compra_detalles (id_compra, posicion, id_producto, nombre_producto, cantidad_paquetes, costo_unitario_paquete, "
                "costo_con_iva, subtotal, iva, aplica_iva, iva_rate, precio_venta_sugerido, margen_real) VALUES (:c, :pos, :p, :nom, :cant, "
                ":cu, :cci, :sub, :iva, :ai, :rate, :pv, :mg)"),
                {{":c", idCompra}, {":pos", ++posicion}, {":p", l.idProducto}, {":nom", l.nombre}, {":cant", l.cantidad},
                 {":cu", l.costoNeto.centavos()}, {":cci", l.costoConIva.centavos()}, {":sub", l.base.centavos()}, {":iva", l.iva.centavos()},
                 {":ai", l.aplicaIva ? 1 : 0}, {":rate", l.ivaRate}, {":pv", l.precioVenta ? QVariant(l.precioVenta->centavos()) : QVariant()},
                 {":mg", l.margen ? QVariant(*l.margen) : QVariant()}});
    });

    // Encola makes a rejected or unnumbered support document stay queued instead of failing the
    // whole registration.
    if (soporte)
        ruta.emitir(documentoSoporte(c.db, id), kDestinoSoporte, ruta_documento::Ruta::Rechazo::Encola);
    ruta.auditar(QStringLiteral("CREAR"), QStringLiteral("%1 a %2, factura %3, por %4 (%5)").arg(codigo, nombreProv, factura, textoPesos(total), metodo));
    // Answers 201 with the purchase read back from the database, so the client sees the same shape
    // as the history.
    return Respuesta::creado({{QStringLiteral("success"), true},
                              {QStringLiteral("mensaje"), QStringLiteral("Compra registrada con éxito")},
                              {QStringLiteral("codigo"), codigo},
                              {QStringLiteral("id_compra"), id},
                              {QStringLiteral("compra"), documento(c.db, id)}});
}

// GET /api/compras/<id_negocio>?page&per_page&search&sort_by&ascending
Respuesta historial(Contexto &c)
{
    // Lists the business's purchases one page at a time, with business-wide figures beside the
    // page.
    const qint64 n = c.negocio();
    // The page size comes from the request, with 50 and 200 passed to listas::leerPagina as its
    // bounds.
    const listas::Pagina pg = listas::leerPagina(c.req, 50, 200);
    // Only these keys can be sorted on. Each maps to a column of alias d, the alias paginaIds
    // gives the table. The default is fecha, descending.
    static const QHash<QString, QString> ordenes = {{QStringLiteral("fecha"), QStringLiteral("d.fecha")},
                                                    {QStringLiteral("numero_factura"), QStringLiteral("d.numero_factura")},
                                                    {QStringLiteral("total"), QStringLiteral("d.total_final")},
                                                    {QStringLiteral("estado"), QStringLiteral("d.estado_pago")}};
    const listas::Orden orden = listas::leerOrden(c.req, ordenes, QStringLiteral("fecha"), false);
    // The purchase table, its id column, the search prefix com and the word index together
    // describe where paginaIds searches.
    const PaginaIds pagina = paginaIds(c, {QStringLiteral("compras"), QStringLiteral("id_compra"), QStringLiteral("com"), kIndice}, pg, orden.sql,
                                       orden.ascendente);
    // The business's figures: purchases not returned in full at their net amount, their net IVA,
    // and what is still owed on them.
    const auto cifras = c.db.fila(QStringLiteral("SELECT COALESCE(SUM(%1), 0) AS t, COALESCE(SUM(%2), 0) AS i FROM compras c %3 "
                                                 "WHERE c.id_negocio = :n AND c.estado <> 'anulada'")
                                      .arg(netoTotal(), netoIva(), unirDevuelto()),
                                  {{":n", n}, {":ndev", n}});
    // The balance still owed counts only pending payables that originate in purchases.
    const qint64 pendiente = c.db.valor(QStringLiteral("SELECT COALESCE(SUM(saldo_pendiente), 0) FROM cuentas_por_pagar WHERE id_negocio = :n "
                                                       "AND origen = 'compra' AND estado = 'pendiente'"),
                                        {{":n", n}})
                                 .toLongLong();
    QJsonObject out = listas::pagina(QStringLiteral("items"), documentos(c.db, pagina.ids), pagina.total, pg);
    out.insert(QStringLiteral("sort_by"), orden.clave);
    out.insert(QStringLiteral("ascending"), orden.ascendente);
    out.insert(QStringLiteral("stats"),
               QJsonObject{{QStringLiteral("total_compras"), Dinero::centavos(cifras->value(QStringLiteral("t")).toVariant().toLongLong()).aJson()},
                           {QStringLiteral("total_iva"), Dinero::centavos(cifras->value(QStringLiteral("i")).toVariant().toLongLong()).aJson()},
                           {QStringLiteral("total_pendiente"), Dinero::centavos(pendiente).aJson()}});
    return Respuesta::ok(out);
}

// POST /api/compras/<id_negocio>/emitir/<id_compra>: the support document of a purchase, again.
Respuesta reintentarSoporte(Contexto &c)
{
    // Handles three cases. An already emitted document is reported again without contacting the
    // emitter. A document never recorded in fe_documentos gets its first emission. Otherwise the
    // emitter retries it and the result is stored.
    const qint64 id = c.req.id(QStringLiteral("id_compra"));
    const auto f = c.db.fila(QStringLiteral("SELECT tipo_documento_dian, estado_dian FROM compras WHERE id_compra = :c"), {{":c", id}});
    if (f->value(QStringLiteral("tipo_documento_dian")).toString() != kSoporte)
        err::conflicto(QStringLiteral("Esta compra no tiene documento soporte"));
    emision::Resultado r;
    if (f->value(QStringLiteral("estado_dian")).toString() == QStringLiteral("emitida")) {
        r.estado = QStringLiteral("emitida");
        r.mensaje = QStringLiteral("El documento soporte ya fue emitido ante la DIAN");
    } else if (!c.db.valor(QStringLiteral("SELECT 1 FROM fe_documentos WHERE origen = 'compra' AND id_origen = :c"), {{":c", id}}).isValid()) {
        // It could not be numbered when the purchase was registered: this is its first emission.
        r = emitirSoporte(c, id);
    } else {
        r = emision::emisor().reintentar(c, QStringLiteral("compra"), id);
        aplicarEmision(c.db, id, r);
    }
    // Audited in all three cases, recording the state reached.
    c.auditar(QStringLiteral("EMITIR"), kEntidad, id, QStringLiteral("Documento soporte: %1").arg(r.estado));
    return Respuesta::ok(r.respuestaReintento(QStringLiteral("compra"), documento(c.db, id)));
}
}

// ---- the stored purchase ---------------------------------------------------------------------------------

PaginaIds paginaIds(Contexto &c, const Documentos &d, const listas::Pagina &pg, const QString &orden, bool ascendente)
{
    // Every query is limited to the caller's business. The search text is cut to 200 characters
    // before condicionBusqueda adds its condition and parameters to p.
    const qint64 n = c.negocio();
    ParametrosLista p{{QStringLiteral(":n"), n}};
    QString donde = QStringLiteral("d.id_negocio = :n");
    donde += busqueda::condicionBusqueda(c.db, n, d.indice, c.req.q(QStringLiteral("search")).left(200), d.prefijo,
                                         QStringLiteral("d.numero"), QStringLiteral("d.%1").arg(d.id), p);
    PaginaIds out;
    // The total is counted with the same condition as the page, so paging agrees with the count.
    out.total = c.db.valor(QStringLiteral("SELECT COUNT(*) FROM %1 d WHERE %2").arg(d.tabla, donde), p).toLongLong();
    const QString dir = ascendente ? QStringLiteral("ASC") : QStringLiteral("DESC");
    // The id is a second sort key in the same direction. Rows with equal sort values therefore
    // keep a fixed order across pages.
    out.ids = listas::idsDePagina(c.db, QStringLiteral("SELECT d.%1 FROM %2 d WHERE %3 ORDER BY %4 %5, d.%1 %5").arg(d.id, d.tabla, donde, orden, dir),
                                  p, pg, out.total);
    return out;
}

// Per-purchase sums of its returns: base after discount, IVA and total. It joins on alias c, and
// the caller must bind :ndev to the business.
QString unirDevuelto()
{
    return QStringLiteral("LEFT JOIN (SELECT id_compra, SUM(subtotal - descuento) AS base, SUM(iva) AS iva, SUM(total) AS total "
                          "FROM devoluciones_compra WHERE id_negocio = :ndev GROUP BY id_compra) r ON r.id_compra = c.id_compra");
}
// Purchase IVA less the IVA of its returns. COALESCE makes a purchase without returns keep its
// full IVA.
QString netoIva() { return QStringLiteral("(c.impuesto_iva - COALESCE(r.iva, 0))"); }
QString netoTotal() { return QStringLiteral("(c.total_final - COALESCE(r.total, 0))"); }

// Builds a derived table m with one positive row per purchase and one row per return. Return rows
// carry negated base, IVA and total, and put the returned total in devuelto. devolucion is 0 for
// purchases and 1 for returns, so summing a group nets each purchase against its returns.
QString movimientos()
{
    // A return's business is its purchase's; it is read from the return's own row so that a
    // condition on the business and the date narrows both sides by their (id_negocio, fecha) index.
    return QStringLiteral("(SELECT c.id_negocio, c.id_compra, c.id_sede, c.id_proveedor, c.fecha, 0 AS devolucion, "
                          "c.total_compra - c.descuento AS base, c.impuesto_iva AS iva, c.total_final AS total, 0 AS devuelto FROM compras c "
                          "UNION ALL SELECT d.id_negocio, c.id_compra, c.id_sede, c.id_proveedor, d.fecha, 1, d.descuento - d.subtotal, -d.iva, "
                          "-d.total, d.total FROM devoluciones_compra d JOIN compras c ON c.id_compra = d.id_compra) m");
}

// For a group of rows from movimientos, this is false only when the group has its purchase row, at
// least one return, and base, IVA and total all summing to zero. Example: a purchase of 20920
// returned in full nets to zero and is left out.
QString noDevueltaEnElGrupo()
{
    return QStringLiteral("NOT (MIN(m.devolucion) = 0 AND MAX(m.devolucion) = 1 AND SUM(m.base) = 0 AND SUM(m.iva) = 0 AND SUM(m.total) = 0)");
}

// Answers an empty list when the purchase is missing or withheld nothing. Otherwise it answers a
// single entry for the purchase, or for the given return when idDevolucion is positive.
QList<certificados_retencion::Retencion> retencionDe(Contexto &c, qint64 idCompra, qint64 idDevolucion)
{
    const auto compra = c.db.fila(QStringLiteral("SELECT fecha, id_proveedor, nombre_proveedor, nit_proveedor, total_compra - descuento AS base, "
                                                 "retencion_fuente FROM compras WHERE id_compra = :c"),
                                  {{":c", idCompra}});
    const qint64 retenido = compra ? compra->value(QStringLiteral("retencion_fuente")).toInteger() : 0;
    if (retenido <= 0)
        return {};
    // The rate in thousandths of a percent, rounded half up in whole numbers.
    const qint64 base = compra->value(QStringLiteral("base")).toInteger();
    // Example: withholding 2.5% of the base gives a rate of 2500 thousandths of a percent.
    // (retenido × 100000 + base / 2) / base does the rounding in integers, and a zero base gives a
    // rate of zero.
    certificados_retencion::Retencion r{.tipoDocumento = QStringLiteral("compra"),
                                        .idDocumento = idCompra,
                                        .fecha = compra->value(QStringLiteral("fecha")).toString().left(10),
                                        .tercero = QStringLiteral("proveedor"),
                                        .idTercero = compra->value(QStringLiteral("id_proveedor")).toInteger(),
                                        .nombreTercero = compra->value(QStringLiteral("nombre_proveedor")).toString(),
                                        .identificacion = compra->value(QStringLiteral("nit_proveedor")).toString(),
                                        .tipo = QStringLiteral("fuente"),
                                        .concepto = QStringLiteral("Compras"),
                                        .base = Dinero::centavos(base),
                                        .tarifaMilesimas = base > 0 ? (retenido * 100000 + base / 2) / base : 0,
                                        .valor = Dinero::centavos(retenido)};
    // A return keeps the purchase's supplier and rate but takes its own date, id, base and
    // withholding. The amounts are negated so the entry offsets the purchase. A missing return
    // answers an empty list.
    if (idDevolucion > 0) {
        const auto d = c.db.fila(QStringLiteral("SELECT fecha, subtotal - descuento AS base, retencion_fuente FROM devoluciones_compra "
                                                "WHERE id_devolucion = :d"),
                                 {{":d", idDevolucion}});
        if (!d)
            return {};
        r.tipoDocumento = QStringLiteral("devolucion_compra");
        r.idDocumento = idDevolucion;
        r.fecha = d->value(QStringLiteral("fecha")).toString().left(10);
        r.base = -Dinero::centavos(d->value(QStringLiteral("base")).toInteger());
        r.valor = -Dinero::centavos(d->value(QStringLiteral("retencion_fuente")).toInteger());
    }
    return {r};
}

// Registers each entry retencionDe answers: none or one.
void registrarRetencion(Contexto &c, qint64 idCompra, qint64 idDevolucion)
{
    for (const certificados_retencion::Retencion &r : retencionDe(c, idCompra, idDevolucion))
        certificados_retencion::registrar(c, r);
}

// Answers the purchases in the order of ids, skipping ids not found. An empty list answers an
// empty array without querying.
QJsonArray documentos(BaseDatos &db, const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return {};
    ParametrosLista p;
    // The id list's placeholders are put into p once and reused by all three queries below.
    const QString lista = listas::enLista(ids, p);
    QHash<qint64, QJsonObject> porId;
    for (const QJsonValue &f : db.filas(QStringLiteral("SELECT %1 FROM compras c LEFT JOIN cuentas_por_pagar x ON x.origen = 'compra' "
                                                       "AND x.id_origen = c.id_compra WHERE c.id_compra IN (%2)").arg(kColumnas, lista),
                                        p, kFormatoCompra)) {
        QJsonObject o = f.toObject();
        // Null fields are dropped, except id_cxp and tipo_documento_dian, which stay present as
        // null when empty.
        for (auto it = o.begin(); it != o.end();)
            it = it.value().isNull() && it.key() != QStringLiteral("id_cxp") && it.key() != QStringLiteral("tipo_documento_dian")
                     ? o.erase(it)
                     : it + 1;
        porId.insert(o.value(QStringLiteral("id_compra")).toInteger(), o);
    }
    QHash<qint64, QJsonArray> detalles;
    for (const QJsonValue &f : db.filas(QStringLiteral("SELECT id_compra, id_producto, nombre_producto, cantidad_paquetes, costo_unitario_paquete, "
                                                       "costo_con_iva, subtotal, iva, aplica_iva, iva_rate, precio_venta_sugerido, margen_real "
                                                       "FROM compra_detalles WHERE id_compra IN (%1) ORDER BY id_compra, posicion").arg(lista),
                                        p, kFormatoDetalle)) {
        QJsonObject d = f.toObject();
        // The purchase id is taken out of each detail because it only serves to group the details.
        const qint64 c = d.take(QStringLiteral("id_compra")).toInteger();
        // The optional sale price and margin are omitted when null, matching how registrar stores
        // them only when given.
        for (const char *k : {"precio_venta_sugerido", "margen_real"})
            if (d.value(QLatin1String(k)).isNull())
                d.remove(QLatin1String(k));
        detalles[c].append(d);
    }
    // What its returns took off each purchase (the balance of a credit purchase is lowered by it).
    QHash<qint64, qint64> devuelto;
    for (const QJsonValue &f : db.filas(QStringLiteral("SELECT id_compra, SUM(total) AS total FROM devoluciones_compra WHERE id_compra IN (%1) "
                                                       "GROUP BY id_compra").arg(lista),
                                        p))
        devuelto.insert(f.toObject().value(QStringLiteral("id_compra")).toInteger(),
                        f.toObject().value(QStringLiteral("total")).toVariant().toLongLong());
    QJsonArray out;
    for (const qint64 id : ids) {
        if (!porId.contains(id))
            continue;
        QJsonObject o = porId.value(id);
        o.insert(QStringLiteral("total_devuelto"), Dinero::centavos(devuelto.value(id)).aJson());
        o.insert(QStringLiteral("detalles"), detalles.value(id));
        out.append(o);
    }
    return out;
}

// Answers an empty object when the purchase does not exist.
QJsonObject documento(BaseDatos &db, qint64 idCompra)
{
    const QJsonArray a = documentos(db, {idCompra});
    return a.isEmpty() ? QJsonObject() : a.first().toObject();
}
}

// Maps each route to its permission. Registration needs COMPRAS crear, goes through conClave and
// is limited to the business's users. The history needs HISTORIAL_COMPRAS ver. Retrying the
// support document accepts either HISTORIAL_COMPRAS editar or COMPRAS crear.
void registrarCompras(Enrutador &r)
{
    using namespace compras;
    // Registers id_compra against the compras table with its not-found message.
    r.propiedad(QStringLiteral("id_compra"), QStringLiteral("compras"), QStringLiteral("Compra no encontrada"));
    r.post(QStringLiteral("/api/compras/registro"), Acceso::permiso(QStringLiteral("COMPRAS"), QStringLiteral("crear")), registrar)
        .conClave()
        .soloUsuarios(QStringLiteral("Solo los usuarios del negocio pueden registrar compras"));
    r.get(QStringLiteral("/api/compras/<id_negocio>"), Acceso::permiso(QStringLiteral("HISTORIAL_COMPRAS"), QStringLiteral("ver")), historial);
    r.post(QStringLiteral("/api/compras/<id_negocio>/emitir/<id_compra>"),
           Acceso::alguno({{QStringLiteral("HISTORIAL_COMPRAS"), QStringLiteral("editar")}, {QStringLiteral("COMPRAS"), QStringLiteral("crear")}}),
           reintentarSoporte);
}
