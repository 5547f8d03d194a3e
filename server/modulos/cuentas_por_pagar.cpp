// Payables: the open payables of a business, part payments on one (paid "Efectivo de la caja", they
// leave the payer's open register) and the payments already made.
#include "modulos/cuentas_por_pagar.h"
#include "core/base_datos.h"
#include "core/dinero_texto.h"
#include "core/http.h"
#include "core/modulos.h"
#include "core/servicios.h"
#include "modulos/abonos.h"
#include "modulos/caja.h"

namespace cuentas_por_pagar {

namespace {
const QString kSeccion = QStringLiteral("CUENTAS_POR_PAGAR");
const QString kEntidad = QStringLiteral("ABONO_CXP");   // audit entity
const QString kDeCaja = QStringLiteral("Efectivo de la caja");
const abonos::Cuenta kCuenta{QStringLiteral("cuentas_por_pagar"), QStringLiteral("id_cxp"), QStringLiteral("cuenta por pagar"),
                             QStringLiteral("abonos_cxp"), QStringLiteral("id_abono_cxp")};

QJsonObject cuentaPropia(Contexto &c, qint64 id)
{
    const auto f = c.db.fila(QStringLiteral("SELECT id_cxp, id_negocio, nombre_proveedor, numero_factura, saldo_pendiente, estado "
                                            "FROM cuentas_por_pagar WHERE id_cxp = :x"),
                             {{":x", id}}, FormatoFila::crudo());
    exigirDelNegocio(f, c.negocio(), QStringLiteral("Cuenta por pagar no encontrada"));
    return *f;
}

// Locks the payable until the end of the transaction, so payments at the same time (another
// server process) take their turns and each reads the balance the one before it left. A
// purchase's payable is locked after its purchase, the order a return of the purchase takes them
// in, so a payment and a return never wait on each other.
void bloquear(Contexto &c, qint64 id)
{
    const auto origen = c.db.fila(QStringLiteral("SELECT origen, id_origen FROM cuentas_por_pagar WHERE id_cxp = :x AND id_negocio = :n"),
                                  {{":x", id}, {":n", c.negocio()}}, FormatoFila::crudo());
    if (origen && origen->value(QStringLiteral("origen")).toString() == QStringLiteral("compra"))
        c.db.valor(QStringLiteral("SELECT id_compra FROM compras WHERE id_compra = :c{{FOR_UPDATE}}"),
                   {{":c", origen->value(QStringLiteral("id_origen")).toInteger()}});
    c.db.valor(QStringLiteral("SELECT id_cxp FROM cuentas_por_pagar WHERE id_cxp = :x AND id_negocio = :n{{FOR_UPDATE}}"),
               {{":x", id}, {":n", c.negocio()}});
}

// GET /api/compras/cxp/<id_negocio>: every open payable, soonest due first.
Respuesta lista(Contexto &c)
{
    return Respuesta::arreglo(abonos::abiertas(
        c,
        QStringLiteral("SELECT x.id_cxp, x.id_proveedor, x.nombre_proveedor, x.origen, x.id_origen, x.numero_factura, x.fecha, "
                       "x.fecha_vencimiento, x.monto, x.saldo_pendiente, x.estado, c.codigo_comercial AS codigo_compra "
                       "FROM cuentas_por_pagar x LEFT JOIN compras c ON x.origen = 'compra' AND c.id_compra = x.id_origen "
                       "WHERE x.id_negocio = :n AND x.estado = 'pendiente' AND x.saldo_pendiente > 0 "
                       "ORDER BY CASE WHEN x.fecha_vencimiento IS NULL THEN 1 ELSE 0 END, x.fecha_vencimiento, x.id_cxp"),
        FormatoFila(), {QStringLiteral("fecha_vencimiento"), QStringLiteral("codigo_compra"), QStringLiteral("id_proveedor")}));
}

// GET /api/compras/cxp/pagos/<id_cxp>: the payments made, oldest first.
Respuesta pagos(Contexto &c)
{
    const QJsonObject cuenta = cuentaPropia(c, c.req.id(QStringLiteral("id_cxp")));
    return Respuesta::arreglo(abonos::historial(c, kCuenta, cuenta.value(QStringLiteral("id_cxp")).toInteger()));
}

// POST /api/compras/pagar {id_cxp, monto, metodo_pago}: a part payment, at most the balance.
Respuesta pagar(Contexto &c)
{
    const Llamante &yo = c.yo();
    const abonos::Pedido pedido = abonos::leer(c.req.cuerpo(), kCuenta, campos::dinero);
    const qint64 id = pedido.id;
    const QString &metodo = pedido.metodo;
    bloquear(c, id);
    const QJsonObject cuenta = cuentaPropia(c, id);
    const Dinero pago = abonos::aplicable(pedido.monto, abonos::saldoAbierto(kCuenta, cuenta));
    // Paid with the register's cash: it leaves the payer's open shift.
    std::optional<qint64> caja;
    if (metodo == kDeCaja) {
        caja = caja::turnoAbierto(c, c.negocio(), yo.idUsuario);
        if (!caja)
            throw ErrorApi(409, QStringLiteral("Abre tu caja para pagar con su efectivo"), {{QStringLiteral("requiere_caja"), true}});
    }
    const QString ahora = c.ahoraIso();
    const QJsonObject saldo = abonos::bajarSaldo(c, kCuenta, id, pago, ahora, QStringLiteral(", origen, id_origen"));
    const qint64 nuevo = saldo.value(QStringLiteral("saldo_pendiente")).toInteger();
    const qint64 idAbono = c.db.insertar(QStringLiteral("INSERT INTO abonos_cxp (id_cxp, id_negocio, id_usuario, monto, metodo_pago, id_caja_sesion, "
                                                        "fecha) VALUES (:x, :n, :u, :m, :mp, :s, :f) RETURNING id_abono_cxp"),
                                         {{":x", id}, {":n", c.negocio()}, {":u", yo.idUsuario}, {":m", pago.centavos()}, {":mp", metodo},
                                          {":s", caja ? QVariant(*caja) : QVariant()}, {":f", ahora}});
    // A purchase paid off is paid.
    if (nuevo <= 0 && saldo.value(QStringLiteral("origen")).toString() == QStringLiteral("compra"))
        c.db.ejecutar(QStringLiteral("UPDATE compras SET estado_pago = 'pagado' WHERE id_compra = :c"),
                      {{":c", saldo.value(QStringLiteral("id_origen")).toInteger()}});
    if (caja) {
        caja::PagoEnCaja mov;
        mov.idCajaSesion = *caja;
        mov.tipo = QStringLiteral("salida");
        mov.categoria = QStringLiteral("pago_cxp");
        mov.origen = QStringLiteral("Pago a proveedor");
        mov.concepto = QStringLiteral("Pago factura %1 (%2)").arg(cuenta.value(QStringLiteral("numero_factura")).toString(),
                                                                 cuenta.value(QStringLiteral("nombre_proveedor")).toString());
        mov.montoCentavos = pago.centavos();
        mov.idReferencia = idAbono;
        mov.hastaElEfectivo = true;
        caja::registrarPago(c, mov);
    }
    c.auditar(QStringLiteral("CREAR"), kEntidad, idAbono,
              QStringLiteral("%1 a la factura %2 de %3 (%4)").arg(textoPesos(pago), cuenta.value(QStringLiteral("numero_factura")).toString(),
                                                                 cuenta.value(QStringLiteral("nombre_proveedor")).toString(), metodo));
    return Respuesta::ok(abonos::respuesta(QStringLiteral("Pago registrado con éxito"), idAbono, kCuenta, id, nuevo));
}
}

qint64 crear(Contexto &c, const Nueva &x)
{
    const QString ahora = c.ahoraIso();
    return c.db.insertar(QStringLiteral("INSERT INTO cuentas_por_pagar (id_negocio, id_proveedor, nombre_proveedor, origen, id_origen, "
                                        "numero_factura, monto, saldo_pendiente, fecha, fecha_vencimiento, estado, actualizado_en) VALUES "
                                        "(:n, :p, :np, :o, :io, :fac, :m, :s, :f, :fv, :e, :f2) RETURNING id_cxp"),
                         {{":n", c.negocio()}, {":p", x.idProveedor > 0 ? QVariant(x.idProveedor) : QVariant()}, {":np", x.nombreProveedor},
                          {":o", x.origen}, {":io", x.idOrigen}, {":fac", x.numeroFactura}, {":m", x.monto.centavos()},
                          {":s", x.monto.centavos()}, {":f", ahora},
                          {":fv", x.fechaVencimiento.isEmpty() ? QVariant() : QVariant(x.fechaVencimiento)},
                          {":e", x.monto > Dinero() ? QStringLiteral("pendiente") : QStringLiteral("pagada")}, {":f2", ahora}});
}

std::optional<Saldo> deDocumento(Contexto &c, const QString &origen, qint64 idOrigen, bool bloquear)
{
    const auto f = c.db.fila(QStringLiteral("SELECT id_cxp, saldo_pendiente FROM cuentas_por_pagar WHERE origen = :o AND id_origen = :i")
                                 + (bloquear ? QStringLiteral("{{FOR_UPDATE}}") : QString()),
                             {{":o", origen}, {":i", idOrigen}}, FormatoFila::crudo());
    if (!f)
        return std::nullopt;
    return Saldo{f->value(QStringLiteral("id_cxp")).toInteger(), Dinero::centavos(f->value(QStringLiteral("saldo_pendiente")).toInteger())};
}

Dinero descontar(Contexto &c, const QString &origen, qint64 idOrigen, Dinero monto)
{
    // The payable stays locked until the end, so a payment at the same time cannot take the
    // balance this reads below zero.
    const std::optional<Saldo> s = deDocumento(c, origen, idOrigen, true);
    if (!s || monto <= Dinero() || s->saldo <= Dinero())
        return Dinero();
    const Dinero baja = std::min(monto, s->saldo);
    c.db.ejecutar(QStringLiteral("UPDATE cuentas_por_pagar SET saldo_pendiente = saldo_pendiente - :m, "
                                 "estado = CASE WHEN saldo_pendiente - :m2 <= 0 THEN 'pagada' ELSE estado END, actualizado_en = :t "
                                 "WHERE id_cxp = :x"),
                  {{":m", baja.centavos()}, {":m2", baja.centavos()}, {":t", c.ahoraIso()}, {":x", s->idCxp}});
    // A purchase with nothing left to pay is paid, as after its last payment.
    if (baja == s->saldo && origen == QStringLiteral("compra"))
        c.db.ejecutar(QStringLiteral("UPDATE compras SET estado_pago = 'pagado' WHERE id_compra = :c"), {{":c", idOrigen}});
    return baja;
}
}

void registrarCuentasPorPagar(Enrutador &r)
{
    using namespace cuentas_por_pagar;
    r.propiedad(QStringLiteral("id_cxp"), QStringLiteral("cuentas_por_pagar"), QStringLiteral("Cuenta por pagar no encontrada"));
    r.get(QStringLiteral("/api/compras/cxp/<id_negocio>"), Acceso::permiso(kSeccion, QStringLiteral("ver")), lista);
    r.get(QStringLiteral("/api/compras/cxp/pagos/<id_cxp>"),
          Acceso::alguno({{kSeccion, QStringLiteral("ver")}, {QStringLiteral("HISTORIAL_COMPRAS"), QStringLiteral("ver")}}), pagos);
    r.post(QStringLiteral("/api/compras/pagar"), Acceso::permiso(kSeccion, QStringLiteral("crear")), pagar)
        .conClave()
        .soloUsuarios(QStringLiteral("Solo los usuarios del negocio pueden registrar pagos"));
}
