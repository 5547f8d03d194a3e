// Receivables: the open receivables of a business, instalments on one (cash ones enter the
// seller's open shift) and the instalments already paid.
#include "core/base_datos.h"
#include "core/dinero_texto.h"
#include "core/http.h"
#include "core/modulos.h"
#include "core/servicios.h"
#include "modulos/abonos.h"
#include "modulos/caja.h"
#include "modulos/clientes.h"
#include "modulos/ventas.h"

namespace {
// Serves the receivables of a business: the list of open ones, the instalments already taken on
// one, and a new instalment. Taking an instalment locks the receivable, reads it back scoped to
// the business, bounds the amount by the open balance, and lowers that balance. It then stores the
// instalment, lowers the customer's running balance, records the payment into the seller's open
// shift when there is one, and audits. The abonos helpers do the shared ledger work and take the
// table and column names from kCuenta.
const QString kSeccion = QStringLiteral("CUENTAS_POR_COBRAR");
const QString kEntidad = QStringLiteral("ABONO_CXC");   // audit entity
// The names the abonos helpers build their queries from: the receivables table and its key, the
// label used in messages, and the instalments table and its key.
const abonos::Cuenta kCuenta{QStringLiteral("cuentas_por_cobrar"), QStringLiteral("id_cxc"), QStringLiteral("cuenta por cobrar"),
                             QStringLiteral("abonos_cxc"), QStringLiteral("id_abono")};

// A receivable of the business in scope; 404 otherwise.
QJsonObject cuentaPropia(Contexto &c, qint64 id)
{
    // The query does not filter by business; the check below does. Because of the inner joins, a
    // receivable whose sale or customer row is missing reads as not found too.
    const auto f = c.db.fila(QStringLiteral("SELECT x.id_cxc, x.id_negocio, x.id_cliente, x.id_venta, x.saldo_pendiente, x.estado, "
                                            "v.codigo_comercial, c.nombre AS nombre_cliente FROM cuentas_por_cobrar x "
                                            "JOIN ventas v ON v.id_venta = x.id_venta JOIN clientes c ON c.id_cliente = x.id_cliente "
                                            "WHERE x.id_cxc = :x"),
                             {{":x", id}});
    exigirDelNegocio(f, c.negocio(), QStringLiteral("Cuenta por cobrar no encontrada"));
    return *f;
}

// GET /api/ventas/cxc/<id_negocio>: every open receivable, soonest due first.
Respuesta lista(Contexto &c)
{
    // Only pending receivables with a positive balance are listed. The CASE puts those with no due
    // date after every dated one, and the id breaks ties so the order is fixed.
    return Respuesta::arreglo(abonos::abiertas(
        c,
        QStringLiteral("SELECT x.id_cxc, x.id_venta, x.id_cliente, c.nombre AS nombre_cliente, c.identificacion AS identificacion_cliente, "
                       "v.codigo_comercial AS codigo_venta, v.numero_dian AS numero_factura, x.fecha, x.fecha_vencimiento, x.monto, "
                       "x.saldo_pendiente, x.estado FROM cuentas_por_cobrar x "
                       "JOIN ventas v ON v.id_venta = x.id_venta JOIN clientes c ON c.id_cliente = x.id_cliente "
                       "WHERE x.id_negocio = :n AND x.estado = 'pendiente' AND x.saldo_pendiente > 0 "
                       "ORDER BY CASE WHEN x.fecha_vencimiento IS NULL THEN 1 ELSE 0 END, x.fecha_vencimiento, x.id_cxc"),
        FormatoFila::crudo(), {QStringLiteral("numero_factura"), QStringLiteral("fecha_vencimiento")}, [](QJsonObject &o) {
            // The raw row holds centavos as integers; they become money JSON here, and the amount
            // paid is derived: a receivable of 100000 centavos with 35000 left shows 65000 paid.
            const Dinero monto = Dinero::centavos(o.value(QStringLiteral("monto")).toInteger());
            const Dinero saldo = Dinero::centavos(o.value(QStringLiteral("saldo_pendiente")).toInteger());
            o.insert(QStringLiteral("monto"), monto.aJson());
            o.insert(QStringLiteral("saldo_pendiente"), saldo.aJson());
            o.insert(QStringLiteral("total_abonado"), (monto - saldo).aJson());
        }));
}

// GET /api/ventas/cxc/abonos/<id_cxc>: the payments received, oldest first.
Respuesta abonosDeCuenta(Contexto &c)
{
    // Ownership is checked before the history is read, so a receivable of another business answers
    // 404.
    const QJsonObject cuenta = cuentaPropia(c, c.req.id(QStringLiteral("id_cxc")));
    return Respuesta::arreglo(abonos::historial(c, kCuenta, cuenta.value(QStringLiteral("id_cxc")).toInteger(), QStringLiteral(", a.origen")));
}

// POST /api/ventas/cobrar {id_cxc, monto, metodo_pago}: an instalment, at most the balance.
Respuesta cobrar(Contexto &c)
{
    const Llamante &yo = c.yo();
    const abonos::Pedido pedido = abonos::leer(c.req.cuerpo(), kCuenta, ventas::monto);
    const qint64 id = pedido.id;
    const QString &metodo = pedido.metodo;
    // The receivable stays locked until the end: instalments at the same time (another server
    // process) take their turns, and each reads the balance the one before it left.
    c.db.valor(QStringLiteral("SELECT id_cxc FROM cuentas_por_cobrar WHERE id_cxc = :x AND id_negocio = :n{{FOR_UPDATE}}"),
               {{":x", id}, {":n", c.negocio()}});
    const QJsonObject cuenta = cuentaPropia(c, id);
    // The business comes from the stored row, not from the request.
    const qint64 n = cuenta.value(QStringLiteral("id_negocio")).toInteger();
    const Dinero abono = abonos::aplicable(pedido.monto, abonos::saldoAbierto(kCuenta, cuenta));
    const bool efectivo = ventas::esEfectivo(metodo);
    // Looked up for every method: a cash instalment needs the shift, while other methods are tied
    // to it only when one happens to be open.
    const auto caja = caja::turnoAbierto(c, n, yo.idUsuario);
    if (efectivo && !caja)
        throw ErrorApi(409, QStringLiteral("Abre tu caja para recibir abonos en efectivo"), {{QStringLiteral("requiere_caja"), true}});

    // One timestamp serves the balance, the instalment row and the customer's balance, so all
    // three carry the same moment.
    const QString ahora = c.ahoraIso();
    const qint64 nuevo = abonos::bajarSaldo(c, kCuenta, id, abono, ahora).value(QStringLiteral("saldo_pendiente")).toInteger();
    // With no open shift, which is possible only for methods other than cash, id_caja_sesion is
    // stored as null.
    const qint64 idAbono = c.db.insertar(QStringLiteral("INSERT INTO abonos_cxc (id_cxc, id_negocio, id_usuario, monto, metodo_pago, origen, "
                                                        "id_caja_sesion, fecha) VALUES (:x, :n, :u, :m, :mp, 'abono', :s, :f) RETURNING id_abono"),
                                         {{":x", id}, {":n", n}, {":u", yo.idUsuario}, {":m", abono.centavos()}, {":mp", metodo},
                                          {":s", caja ? QVariant(*caja) : QVariant()}, {":f", ahora}});
    // The customer's running balance drops by the same centavos the receivable did.
    clientes::ajustarSaldo(c.db, cuenta.value(QStringLiteral("id_cliente")).toInteger(), -abono.centavos(), ahora);
    // Cash enters the drawer; other means are kept in the shift for the record when one is open.
    if (caja) {
        caja::PagoEnCaja mov;
        mov.idCajaSesion = *caja;
        mov.categoria = QStringLiteral("abono_cxc");
        mov.origen = QStringLiteral("Abono CxC");
        mov.concepto = QStringLiteral("Abono a %1 (%2)").arg(cuenta.value(QStringLiteral("codigo_comercial")).toString(),
                                                             cuenta.value(QStringLiteral("nombre_cliente")).toString());
        // Any method esEfectivo accepts is written as "Efectivo", the exact label the register
        // counts toward the drawer.
        mov.metodoPago = efectivo ? QStringLiteral("Efectivo") : metodo;
        mov.montoCentavos = abono.centavos();
        mov.idReferencia = idAbono;
        caja::registrarPago(c, mov);
    }
    c.auditar(QStringLiteral("CREAR"), kEntidad, idAbono,
              QStringLiteral("%1 a %2 (%3)").arg(textoPesos(abono), cuenta.value(QStringLiteral("codigo_comercial")).toString(), metodo));
    QJsonObject respuesta = abonos::respuesta(QStringLiteral("Abono registrado con éxito"), idAbono, kCuenta, id, nuevo);
    // The same text is sent under both "mensaje" and "message".
    respuesta.insert(QStringLiteral("message"), respuesta.value(QStringLiteral("mensaje")));
    return Respuesta::ok(respuesta);
}
}

void registrarCartera(Enrutador &r)
{
    r.propiedad(QStringLiteral("id_cxc"), QStringLiteral("cuentas_por_cobrar"), QStringLiteral("Cuenta por cobrar no encontrada"));
    r.get(QStringLiteral("/api/ventas/cxc/<id_negocio>"), Acceso::permiso(kSeccion, QStringLiteral("ver")), lista);
    r.get(QStringLiteral("/api/ventas/cxc/abonos/<id_cxc>"), Acceso::permiso(kSeccion, QStringLiteral("ver")), abonosDeCuenta);
    // Reading needs the section's ver right; taking an instalment needs crear.
    r.post(QStringLiteral("/api/ventas/cobrar"), Acceso::permiso(kSeccion, QStringLiteral("crear")), cobrar)
        .conClave()
        .soloUsuarios(QStringLiteral("Solo los usuarios del negocio pueden registrar abonos"));
}
