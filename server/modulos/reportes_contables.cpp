// The accounting reports: the libro auxiliar and the comprobante de diario
// ("/api/contabilidad/<id_negocio>/...").
#include "modulos/reportes.h"

#include "core/base_datos.h"
#include "core/http.h"
#include "core/json_salida.h"
#include "modulos/asientos_caja.h"
#include "modulos/contabilidad.h"
#include "modulos/ventas.h"
#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <map>
#include <numeric>
#include <vector>

namespace reportes {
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
    // The sales with their payment parts in one read, one row per part (a sale without parts comes
    // once, its part null), in the order of the sales: each sale's entries are written when its
    // last row has been read, and no row is held.
    const Filtro f = filtroDocumentos(c, per, QStringLiteral("v"), false);
    QSqlQuery q = c.db.ejecutar(
        QStringLiteral("SELECT v.id_venta, v.fecha, v.codigo_comercial, COALESCE(v.nombre_cliente, 'Consumidor Final') AS cliente, v.tipo_venta, "
                       "v.metodo_pago, v.subtotal, v.iva, v.inc, v.propina, v.total, "
                       "v.valor_retencion + v.valor_reteiva + v.valor_reteica AS retenido, pv.metodo, pv.monto "
                       "FROM ventas v LEFT JOIN venta_pagos pv ON pv.id_venta = v.id_venta WHERE %1 ORDER BY v.fecha, v.id_venta, pv.posicion")
            .arg(f.where()),
        f.p);
    const FilaSql fila(q);
    const auto dineroDe = [&fila](int k) { return dinero(fila.json(k)); };
    bool hay = q.next();
    while (hay) {
        const qint64 id = fila.entero(0);
        // Every entry of the sale shares its date, code and customer texts.
        const QString fecha = fila.json(1).toString(), codigo = fila.json(2).toString(), cliente = fila.json(3).toString();
        const auto deLaVenta = [&](const QString &concepto, Dinero debito, Dinero credito, const QString &detalle) {
            if (debito != Dinero() || credito != Dinero())
                r << Asiento{fecha, codigo, cliente, concepto, detalle, debito, credito};
        };
        const bool credito = fila.json(4).toString() == QStringLiteral("Crédito");
        const QString metodo = fila.json(5).toString();
        const Dinero subtotal = dineroDe(6), impuesto = dineroDe(7) + dineroDe(8), propina = dineroDe(9), total = dineroDe(10);
        const Dinero retenido = dineroDe(11);
        Dinero pagado;
        do {
            if (!fila.nulo(12)) {
                const Dinero m = dineroDe(13);
                pagado += m;
                deLaVenta(conceptoDePago(fila.json(12).toString()), m, {}, QStringLiteral("Pago de la venta"));
            }
            hay = q.next();
        } while (hay && fila.entero(0) == id);
        deLaVenta(credito ? QStringLiteral("CXC_CLIENTES") : conceptoDePago(metodo), total - pagado, {},
                  credito ? QStringLiteral("Saldo a crédito") : QStringLiteral("Pago de la venta"));
        deLaVenta(QStringLiteral("RETENCION_CXC"), retenido, {}, QStringLiteral("Retenciones que nos practicaron"));
        deLaVenta(QStringLiteral("INGRESO_VENTA"), {}, subtotal, QStringLiteral("Ingreso de la venta"));
        deLaVenta(QStringLiteral("IVA"), {}, impuesto, QStringLiteral("Impuesto de la venta"));
        deLaVenta(QStringLiteral("OTRO_INGRESO"), {}, propina, QStringLiteral("Propina"));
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

}

Respuesta libroAuxiliar(Contexto &c)
{
    const Periodo per = Periodo::leer(c);
    const std::optional<listas::Pagina> pagina = paginaDe(c);
    const QList<Asiento> lista = asientos(c, per);
    // Each concept's account read once, and each entry's sort key computed once: the place of its
    // account's code among the codes (two concepts posted to one account share it), then its date;
    // entries alike stay in the order they were made.
    QHash<QString, qsizetype> porConcepto;
    QList<contabilidad::Cuenta> cuentas;
    std::vector<qsizetype> cuentaDe(size_t(lista.size()));
    for (qsizetype k = 0; k < lista.size(); ++k) {
        auto it = porConcepto.constFind(lista.at(k).concepto);
        if (it == porConcepto.cend()) {
            cuentas.append(contabilidad::cuentaDe(c.db, c.negocio(), lista.at(k).concepto));
            it = porConcepto.insert(lista.at(k).concepto, cuentas.size() - 1);
        }
        cuentaDe[size_t(k)] = *it;
    }
    QStringList codigos;
    for (const contabilidad::Cuenta &cta : std::as_const(cuentas))
        codigos << cta.codigo;
    codigos.sort();
    std::vector<qsizetype> lugar(size_t(cuentas.size()));
    for (qsizetype k = 0; k < cuentas.size(); ++k)
        lugar[size_t(k)] = std::lower_bound(codigos.cbegin(), codigos.cend(), cuentas.at(k).codigo) - codigos.cbegin();
    std::vector<qsizetype> orden(size_t(lista.size()));
    std::iota(orden.begin(), orden.end(), 0);
    std::stable_sort(orden.begin(), orden.end(), [&](qsizetype x, qsizetype y) {
        const qsizetype lx = lugar[size_t(cuentaDe[size_t(x)])], ly = lugar[size_t(cuentaDe[size_t(y)])];
        return lx != ly ? lx < ly : lista.at(x).fecha < lista.at(y).fecha;
    });
    Dinero debito, credito;
    for (const Asiento &a : lista) {
        debito += a.debito;
        credito += a.credito;
    }
    // The rows of the page (every row without one), written as they go on the wire.
    const qsizetype total = lista.size();
    const qsizetype desde = pagina ? std::min<qsizetype>(total, pagina->desplazamiento()) : 0;
    const qsizetype hasta = pagina ? std::min<qsizetype>(total, desde + pagina->perPage) : total;
    QByteArray filas;
    filas.reserve((hasta - desde) * 200 + 2);
    filas.append('[');
    for (qsizetype k = desde; k < hasta; ++k) {
        const Asiento &a = lista.at(orden[size_t(k)]);
        const contabilidad::Cuenta &cta = cuentas.at(cuentaDe[size_t(orden[size_t(k)])]);
        if (k > desde)
            filas.append(',');
        json_salida::bytes(filas, "{\"comprobante\":");
        json_salida::texto(filas, a.comprobante);
        json_salida::bytes(filas, ",\"credito\":");
        json_salida::valor(filas, a.credito.aJson());
        json_salida::bytes(filas, ",\"cuenta\":");
        json_salida::texto(filas, cta.codigo);
        json_salida::bytes(filas, ",\"debito\":");
        json_salida::valor(filas, a.debito.aJson());
        json_salida::bytes(filas, ",\"detalle\":");
        json_salida::texto(filas, a.detalle);
        json_salida::bytes(filas, ",\"fecha\":");
        json_salida::texto(filas, a.fecha);
        json_salida::bytes(filas, ",\"nombre_cuenta\":");
        json_salida::texto(filas, cta.nombre);
        json_salida::bytes(filas, ",\"tercero\":");
        json_salida::texto(filas, a.tercero);
        filas.append('}');
    }
    filas.append(']');
    const QJsonArray cols{columna(QStringLiteral("fecha"), QStringLiteral("Fecha"), QStringLiteral("fecha")),
                          columna(QStringLiteral("comprobante"), QStringLiteral("Comprobante")),
                          columna(QStringLiteral("cuenta"), QStringLiteral("Cuenta")),
                          columna(QStringLiteral("nombre_cuenta"), QStringLiteral("Nombre de la cuenta")),
                          columna(QStringLiteral("tercero"), QStringLiteral("Tercero")),
                          columna(QStringLiteral("detalle"), QStringLiteral("Detalle")),
                          columna(QStringLiteral("debito"), QStringLiteral("Débito"), QStringLiteral("moneda"), QStringLiteral("der")),
                          columna(QStringLiteral("credito"), QStringLiteral("Crédito"), QStringLiteral("moneda"), QStringLiteral("der"))};
    return documentoEscrito(documento(QStringLiteral("Libro auxiliar"), per, cols, {}, total == 0 ? QJsonObject() : totalesDebitoCredito(debito, credito)),
                            filas, total, pagina);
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
