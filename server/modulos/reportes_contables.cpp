// The accounting reports: the libro auxiliar and the comprobante de diario
// ("/api/contabilidad/<id_negocio>/...").
#include "modulos/reportes.h"

#include "core/base_datos.h"
#include "core/http.h"
#include "core/json_salida.h"
#include "modulos/asientos_caja.h"
#include "modulos/contabilidad.h"
#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>

namespace reportes {
namespace {
// ---------------------------------------------------------------------------------------------
// Accounting: the period's sales, credit and debit notes, instalments, support documents,
// purchases with their returns, payments to suppliers and the register's own movements as double
// entries on the business's accounts, every line a row of one SQL statement (see
// asientos_caja.h), so the reports sort, page and sum them in the database.

// The accounting concept of a payment by `metodo` (SQL): cash, receivables on credit, else the bank.
QString pagoSql(const QString &metodo)
{
    return QStringLiteral("CASE WHEN LOWER(TRIM(COALESCE(%1, ''))) IN ('efectivo', 'contado', 'cash') THEN 'CAJA' "
                          "WHEN %1 = 'Crédito' THEN 'CXC_CLIENTES' ELSE 'BANCOS' END")
        .arg(metodo);
}

// The conditions of the rows of the business (`alias`.id_negocio) whose `fecha` is in the period;
// the period's values are bound once, by movimientos.
QString enPeriodo(const Periodo &per, const QString &alias, const QString &fecha, QStringList cond = {})
{
    ParametrosLista sinUso;
    cond.prepend(alias + QStringLiteral(".id_negocio = :n"));
    per.condiciones(fecha, cond, sinUso);
    return cond.join(QStringLiteral(" AND "));
}

// Support documents: each debits its expense and credits the withholding made to the supplier and
// the rest where it went (the register's cash, the bank, or the supplier's payable when bought on
// credit), on its date, annulled or not; an annulled one is reversed (debits and credits swapped)
// on the day of its annulment.
void asientosDeSoporte(const Periodo &per, QList<AsientosSql> &brazos)
{
    const QString gasto = QStringLiteral("CASE d.tipo_gasto WHEN 'arriendo' THEN 'GASTO_ARRIENDO' WHEN 'honorarios' THEN 'GASTO_HONORARIOS' "
                                         "WHEN 'servicios' THEN 'GASTO_SERVICIOS' WHEN 'transporte' THEN 'GASTO_TRANSPORTE' ELSE 'GASTO_OTROS' END");
    const QString pago = QStringLiteral("CASE WHEN d.metodo_pago = 'credito' THEN 'CXP_GASTOS' ELSE %1 END").arg(pagoSql(QStringLiteral("d.metodo_pago")));
    for (const bool anulacion : {false, true}) {
        const QString fecha = anulacion ? QStringLiteral("d.anulado_en") : QStringLiteral("d.fecha");
        const QString nota = anulacion ? QStringLiteral("'Anulación del documento soporte'") : QStringLiteral("'Documento soporte'");
        const QStringList cond = anulacion ? QStringList{QStringLiteral("d.estado = 'anulado'"), QStringLiteral("d.anulado_en IS NOT NULL")} : QStringList{};
        QList<LineaSql> l{{gasto, nota, QStringLiteral("d.total")},
                          {QStringLiteral("'RETENCION_CXP'"), nota, QStringLiteral("0"), QStringLiteral("d.retencion")},
                          {pago, nota, QStringLiteral("0"), QStringLiteral("d.total - d.retencion")}};
        if (anulacion)
            for (LineaSql &x : l)
                std::swap(x.debito, x.credito);
        brazos << AsientosSql{anulacion ? 6 : 5, fecha, QStringLiteral("d.codigo_comercial"), QStringLiteral("d.nombre_proveedor"),
                              QStringLiteral("d.id_documento_soporte"), l,
                              QStringLiteral("FROM documentos_soporte d WHERE %1").arg(enPeriodo(per, QStringLiteral("d"), fecha, cond))};
    }
}

// Purchases: each debits the goods (its net amount and freight) and the deductible IVA and credits
// the withholding made to the supplier and the rest where it went (the supplier's payable when
// bought on credit, the register's cash, otherwise the bank), on its date. A purchase is returned
// or voided only by returns, each the reversing entry of what it returns on its own date: it
// credits the goods and the IVA and debits the withholding and the rest (off the payable on
// credit; back in cash or otherwise as the return says).
void asientosDeCompras(const Periodo &per, QList<AsientosSql> &brazos)
{
    const QString compra = QStringLiteral("'Compra'");
    brazos << AsientosSql{
        7, QStringLiteral("c.fecha"), QStringLiteral("c.codigo_comercial"), QStringLiteral("c.nombre_proveedor"), QStringLiteral("c.id_compra"),
        {{QStringLiteral("'INVENTARIO'"), compra,
          QStringLiteral("CASE WHEN c.total_compra - c.descuento > 0 THEN c.total_compra - c.descuento ELSE 0 END + c.flete")},
         {QStringLiteral("'IVA'"), compra, QStringLiteral("c.impuesto_iva")},
         {QStringLiteral("'RETENCION_CXP'"), compra, QStringLiteral("0"), QStringLiteral("c.retencion_fuente")},
         {QStringLiteral("CASE WHEN c.metodo_pago = 'credito' THEN 'CXP_PROVEEDORES' WHEN COALESCE(c.pagada_con_caja, 0) <> 0 THEN 'CAJA' "
                         "ELSE 'BANCOS' END"),
          compra, QStringLiteral("0"), QStringLiteral("c.total_final")}},
        QStringLiteral("FROM compras c WHERE %1").arg(enPeriodo(per, QStringLiteral("c"), QStringLiteral("c.fecha")))};
    const QString devolucion = QStringLiteral("'Devolución de la compra'");
    brazos << AsientosSql{
        8, QStringLiteral("d.fecha"), QStringLiteral("d.codigo_comercial"), QStringLiteral("c.nombre_proveedor"), QStringLiteral("d.id_devolucion"),
        {{QStringLiteral("'INVENTARIO'"), devolucion, QStringLiteral("0"), QStringLiteral("d.subtotal - d.descuento + d.flete")},
         {QStringLiteral("'IVA'"), devolucion, QStringLiteral("0"), QStringLiteral("d.iva")},
         {QStringLiteral("'RETENCION_CXP'"), devolucion, QStringLiteral("d.retencion_fuente")},
         {QStringLiteral("CASE WHEN c.metodo_pago = 'credito' THEN 'CXP_PROVEEDORES' WHEN d.metodo_reembolso = 'efectivo' THEN 'CAJA' "
                         "ELSE 'BANCOS' END"),
          devolucion, QStringLiteral("d.total")}},
        QStringLiteral("FROM devoluciones_compra d JOIN compras c ON c.id_compra = d.id_compra WHERE %1")
            .arg(enPeriodo(per, QStringLiteral("d"), QStringLiteral("d.fecha")))};
}

// Payments to suppliers on the payables of purchases and support documents: each debits the
// payable and credits the register's cash ("Efectivo de la caja") or the bank; a support
// document's payable is named by the document's code, a purchase's by the purchase's.
void asientosDePagosAProveedores(const Periodo &per, QList<AsientosSql> &brazos)
{
    const QString soporte = QStringLiteral("x.origen = 'documento_soporte'");
    const QString detalle = QStringLiteral("CASE WHEN %1 THEN 'Pago del documento soporte' ELSE 'Pago de la compra' END").arg(soporte);
    brazos << AsientosSql{
        9, QStringLiteral("a.fecha"), QStringLiteral("CASE WHEN %1 THEN x.numero_factura ELSE co.codigo_comercial END").arg(soporte),
        QStringLiteral("x.nombre_proveedor"), QStringLiteral("a.id_abono_cxp"),
        {{QStringLiteral("CASE WHEN %1 THEN 'CXP_GASTOS' ELSE 'CXP_PROVEEDORES' END").arg(soporte), detalle, QStringLiteral("a.monto")},
         {QStringLiteral("CASE WHEN LOWER(SUBSTR(COALESCE(a.metodo_pago, ''), 1, 8)) = 'efectivo' THEN 'CAJA' ELSE %1 END")
              .arg(pagoSql(QStringLiteral("a.metodo_pago"))),
          detalle, QStringLiteral("0"), QStringLiteral("a.monto")}},
        QStringLiteral("FROM abonos_cxp a JOIN cuentas_por_pagar x ON x.id_cxp = a.id_cxp "
                       "LEFT JOIN compras co ON x.origen = 'compra' AND co.id_compra = x.id_origen WHERE %1")
            .arg(enPeriodo(per, QStringLiteral("a"), QStringLiteral("a.fecha"), {QStringLiteral("x.origen IN ('compra', 'documento_soporte')")})),
        false};
}

// The entries of the period as one statement (the columns of asientosSql) with its values.
//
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
struct Movimientos {
    QList<AsientosSql> brazos;   // every kind of document
    ParametrosLista p;

    // Every line of the kinds of documents that may be of `conceptos` (every kind when empty), of
    // the documents that meet `condicion` (AsientosSql::filasDe), joined; empty when none may be.
    QString filas(const QStringList &conceptos = {}, const QString &condicion = {}) const
    {
        QStringList l;
        for (const AsientosSql &a : brazos)
            if (const QString f = conceptos.isEmpty() ? a.filas() : a.filasDe(conceptos, condicion); !f.isEmpty())
                l << f;
        return l.join(QStringLiteral(" UNION ALL "));
    }
    // The lines summed by concept (and day), every kind joined (AsientosSql::porConcepto).
    QString porConcepto(bool porDia, bool primeras, const QString &colacion) const
    {
        QStringList l;
        for (const AsientosSql &a : brazos)
            l << a.porConcepto(porDia, primeras, colacion);
        return l.join(QStringLiteral(" UNION ALL "));
    }
};

Movimientos movimientos(const Contexto &c, const Periodo &per)
{
    Movimientos m{{}, {{QStringLiteral(":n"), c.negocio()}}};
    {
        QStringList sinUso;
        per.condiciones(QStringLiteral("fecha"), sinUso, m.p);
    }
    QList<AsientosSql> &brazos = m.brazos;
    const QString cliente = QStringLiteral("COALESCE(v.nombre_cliente, 'Consumidor Final')");
    // The payment parts of each sale first, in their order, then the sale's own lines.
    AsientosSql partes{1, QStringLiteral("v.fecha"), QStringLiteral("v.codigo_comercial"), cliente, QStringLiteral("v.id_venta"),
                       {{pagoSql(QStringLiteral("pv.metodo")), QStringLiteral("'Pago de la venta'"), QStringLiteral("pv.monto")}},
                       QStringLiteral("FROM ventas v JOIN venta_pagos pv ON pv.id_venta = v.id_venta WHERE %1")
                           .arg(enPeriodo(per, QStringLiteral("v"), QStringLiteral("v.fecha")))};
    partes.pos = QStringLiteral("pv.posicion");
    brazos << partes;
    const QString credito = QStringLiteral("v.tipo_venta = 'Crédito'");
    // What the payment parts of the period's sales add up to, summed once per sale (few sales
    // have parts) instead of asked sale by sale.
    const QString pagado = QStringLiteral("LEFT JOIN (SELECT pv.id_venta, SUM(pv.monto) AS monto FROM venta_pagos pv JOIN ventas w ON w.id_venta = pv.id_venta "
                                          "WHERE %1 GROUP BY pv.id_venta) pp ON pp.id_venta = v.id_venta")
                               .arg(enPeriodo(per, QStringLiteral("w"), QStringLiteral("w.fecha")));
    AsientosSql propias{
        1, QStringLiteral("v.fecha"), QStringLiteral("v.codigo_comercial"), cliente, QStringLiteral("v.id_venta"),
        {{QStringLiteral("CASE WHEN %1 THEN 'CXC_CLIENTES' ELSE %2 END").arg(credito, pagoSql(QStringLiteral("v.metodo_pago"))),
          QStringLiteral("CASE WHEN %1 THEN 'Saldo a crédito' ELSE 'Pago de la venta' END").arg(credito),
          QStringLiteral("v.total - COALESCE(pp.monto, 0)")},
         {QStringLiteral("'RETENCION_CXC'"), QStringLiteral("'Retenciones que nos practicaron'"),
          QStringLiteral("v.valor_retencion + v.valor_reteiva + v.valor_reteica")},
         {QStringLiteral("'INGRESO_VENTA'"), QStringLiteral("'Ingreso de la venta'"), QStringLiteral("0"), QStringLiteral("v.subtotal")},
         {QStringLiteral("'IVA'"), QStringLiteral("'Impuesto de la venta'"), QStringLiteral("0"), QStringLiteral("v.iva + v.inc")},
         {QStringLiteral("'OTRO_INGRESO'"), QStringLiteral("'Propina'"), QStringLiteral("0"), QStringLiteral("v.propina")}},
        QStringLiteral("FROM ventas v %1 WHERE %2").arg(pagado, enPeriodo(per, QStringLiteral("v"), QStringLiteral("v.fecha"))), true, 2};
    // Their concepts follow from the kind of sale and its method: summed by day, kind and method, on
    // SQLite in the order of its index of the sales' days (ventas_dia), found by the period's days.
    propias.agruparPor = QStringList{QStringLiteral("v.tipo_venta"), QStringLiteral("v.metodo_pago")};
    QStringList dias;
    per.condicionesDelDia(c.db, QStringLiteral("v.fecha"), dias);
    propias.condicionesGrupo = dias.join(QStringLiteral(" AND "));
    brazos << propias;
    brazos << AsientosSql{
        2, QStringLiteral("nc.fecha"), QStringLiteral("nc.codigo_comercial"), cliente, QStringLiteral("nc.id_nota_credito"),
        {{QStringLiteral("'INGRESO_VENTA'"), QStringLiteral("'Devolución en nota crédito'"), QStringLiteral("nc.subtotal")},
         {QStringLiteral("'IVA'"), QStringLiteral("'Impuesto de la nota crédito'"), QStringLiteral("nc.iva + nc.inc")},
         {QStringLiteral("'CXC_CLIENTES'"), QStringLiteral("'Nota crédito abonada a la cartera'"), QStringLiteral("0"), QStringLiteral("nc.abono_cxc")},
         {QStringLiteral("'CAJA'"), QStringLiteral("'Reembolso de la nota crédito'"), QStringLiteral("0"), QStringLiteral("nc.reembolso_efectivo")},
         {QStringLiteral("'BANCOS'"), QStringLiteral("'Reembolso de la nota crédito'"), QStringLiteral("0"), QStringLiteral("nc.reembolso_otro")},
         {QStringLiteral("'RETENCION_CXC'"), QStringLiteral("'Retenciones que la nota crédito revierte'"), QStringLiteral("0"),
          QStringLiteral("nc.retenciones")}},
        QStringLiteral("FROM notas_credito nc JOIN ventas v ON v.id_venta = nc.id_venta WHERE %1")
            .arg(enPeriodo(per, QStringLiteral("nc"), QStringLiteral("nc.fecha")))};
    const QString aCartera = QStringLiteral("nd.metodo_cobro = 'cxc'");
    brazos << AsientosSql{
        3, QStringLiteral("nd.fecha"), QStringLiteral("nd.codigo_comercial"), cliente, QStringLiteral("nd.id_nota_debito"),
        {{QStringLiteral("CASE WHEN %1 THEN 'CXC_CLIENTES' WHEN nd.metodo_cobro = 'efectivo' THEN 'CAJA' ELSE 'BANCOS' END").arg(aCartera),
          QStringLiteral("CASE WHEN %1 THEN 'Nota débito cargada a la cartera' ELSE 'Cobro de la nota débito' END").arg(aCartera),
          QStringLiteral("nd.total")},
         {QStringLiteral("'INGRESO_VENTA'"), QStringLiteral("'Ingreso de la nota débito'"), QStringLiteral("0"), QStringLiteral("nd.subtotal")},
         {QStringLiteral("'IVA'"), QStringLiteral("'Impuesto de la nota débito'"), QStringLiteral("0"), QStringLiteral("nd.iva + nd.inc")}},
        QStringLiteral("FROM notas_debito nd JOIN ventas v ON v.id_venta = nd.id_venta WHERE %1")
            .arg(enPeriodo(per, QStringLiteral("nd"), QStringLiteral("nd.fecha")))};
    const QString abono = QStringLiteral("'Abono a cartera'");
    brazos << AsientosSql{
        4, QStringLiteral("a.fecha"), QStringLiteral("v.codigo_comercial"), QStringLiteral("cl.nombre"), QStringLiteral("a.id_abono"),
        {{pagoSql(QStringLiteral("a.metodo_pago")), abono, QStringLiteral("a.monto")},
         {QStringLiteral("'CXC_CLIENTES'"), abono, QStringLiteral("0"), QStringLiteral("a.monto")}},
        QStringLiteral("FROM abonos_cxc a JOIN cuentas_por_cobrar x ON x.id_cxc = a.id_cxc JOIN ventas v ON v.id_venta = x.id_venta "
                       "JOIN clientes cl ON cl.id_cliente = x.id_cliente WHERE %1")
            .arg(enPeriodo(per, QStringLiteral("a"), QStringLiteral("a.fecha"), {QStringLiteral("a.origen = 'abono'")})),
        false};
    asientosDeSoporte(per, brazos);
    asientosDeCompras(per, brazos);
    asientosDePagosAProveedores(per, brazos);
    reportes::asientosDeCaja(per, brazos, m.p);
    return m;
}

// The accounts of the concepts as the business posts them, each concept's account read once, with
// the place of each account's code among the codes (two concepts posted to one account share it):
// the ledger sorts by it.
struct Plan {
    QHash<QString, contabilidad::Cuenta> cuentas;
    QHash<QString, qsizetype> lugar;
    // Whether two concepts posted to one account name it differently (then the name of a day's
    // row depends on which entry came first).
    bool nombresDistintos() const
    {
        QHash<QString, QString> nombre;
        for (const contabilidad::Cuenta &c : cuentas) {
            if (c.nombre.isEmpty())
                continue;
            const auto it = nombre.constFind(c.codigo);
            if (it != nombre.constEnd() && *it != c.nombre)
                return true;
            nombre.insert(c.codigo, c.nombre);
        }
        return false;
    }
    // The place of the concept of row `m` (SQL).
    QString lugarSql() const
    {
        QString s = QStringLiteral("CASE m.concepto");
        for (auto it = lugar.cbegin(); it != lugar.cend(); ++it)
            s += QStringLiteral(" WHEN '%1' THEN %2").arg(it.key()).arg(it.value());
        return s + QStringLiteral(" ELSE -1 END");
    }
};

Plan planDe(Contexto &c)
{
    Plan plan;
    QStringList codigos;
    for (const contabilidad::Cuenta &e : contabilidad::cuentasEstandar()) {
        const contabilidad::Cuenta cta = contabilidad::cuentaDe(c.db, c.negocio(), e.concepto);
        plan.cuentas.insert(e.concepto, cta);
        codigos << cta.codigo;
    }
    codigos.sort();
    for (auto it = plan.cuentas.cbegin(); it != plan.cuentas.cend(); ++it)
        plan.lugar.insert(it.key(), std::lower_bound(codigos.cbegin(), codigos.cend(), it.value().codigo) - codigos.cbegin());
    return plan;
}

// Dates compared as text code by code, as they are written (ISO), whatever the database's collation.
QString colacionFechas(const BaseDatos &db)
{
    return db.motor() == BaseDatos::Motor::PostgreSQL ? QStringLiteral(" COLLATE \"C\"") : QString();
}

QString porFecha(const BaseDatos &db, const QString &columna)
{
    return columna + colacionFechas(db);
}

// The most lines of the libro auxiliar asked without a page: the largest page.
constexpr int kLineasSinPagina = 5000;

QJsonObject totalesDebitoCredito(Dinero debito, Dinero credito)
{
    return {{QStringLiteral("debito"), debito.aJson()}, {QStringLiteral("credito"), credito.aJson()}};
}

}

Respuesta libroAuxiliar(Contexto &c)
{
    const Periodo per = Periodo::leer(c);
    std::optional<listas::Pagina> pagina = paginaDe(c);
    const Plan plan = planDe(c);
    Movimientos m = movimientos(c, per);
    // The lines of every concept counted and summed by day first, without making a row of each
    // line: the count and totals of the book, and where each account's lines of each day fall in
    // it (the book sorts by the account, then the date, and a day's dates sort together).
    const QString colacion = colacionFechas(c.db);
    QSqlQuery suma = c.db.ejecutar(QStringLiteral("SELECT m.clave, m.concepto, SUM(m.n), SUM(m.debito), SUM(m.credito) FROM (%1) m "
                                                  "GROUP BY m.clave, m.concepto")
                                       .arg(m.porConcepto(true, false, colacion)),
                                   m.p);
    const FilaSql totales(suma);
    qint64 total = 0;
    Dinero debito, credito;
    struct Cuenta {
        qint64 lineas = 0;
        QStringList conceptos;
        std::map<QByteArray, qint64> porDia;   // the day's key as the database compares it, byte by byte
    };
    std::map<qsizetype, Cuenta> porLugar;   // by the account's place
    while (suma.next()) {
        const qint64 n = totales.nulo(2) ? 0 : totales.json(2).toVariant().toLongLong();
        debito += dinero(totales.json(3));
        credito += dinero(totales.json(4));
        if (n <= 0)
            continue;
        const QString concepto = totales.json(1).toString();
        Cuenta &cuenta = porLugar[plan.lugar.value(concepto, -1)];
        cuenta.lineas += n;
        if (!cuenta.conceptos.contains(concepto))
            cuenta.conceptos << concepto;
        cuenta.porDia[totales.json(0).toString().toUtf8()] += n;
        total += n;
    }
    // Asked without a page, a book longer than the largest page answers its first page of that
    // size with the page keys, so the answer (and the server's memory) stays bounded whatever the
    // period; the client reads the rest page by page.
    if (!pagina && total > kLineasSinPagina)
        pagina = listas::Pagina{1, kLineasSinPagina};
    // Then the entries of the page sorted by the database: by their account's place, then their
    // date; entries alike stay in the order they were made (the kind of document, the document,
    // its line). Only the accounts and the days the page falls on are read, from the first line
    // of the first: a page in the middle of the book costs what the first does.
    QStringList conceptos, ventanas, celdas;
    qint64 antes = 0;
    if (pagina) {
        const qint64 desde = pagina->desplazamiento(), hasta = desde + pagina->perPage;
        qint64 acumulado = 0;
        std::optional<std::pair<qsizetype, QByteArray>> primera, ultima;
        bool soloFechas = true;   // whether every day of the page is a date (then only its documents are read)
        ParametrosLista valoresVentanas;
        for (const auto &[lugar, cuenta] : porLugar) {
            if (acumulado >= hasta)
                break;
            if (acumulado + cuenta.lineas <= desde) {
                acumulado += cuenta.lineas;
                continue;
            }
            std::optional<QDate> primerDia, ultimoDia;
            for (const auto &[dia, lineas] : cuenta.porDia) {
                if (acumulado >= hasta)
                    break;
                if (acumulado + lineas > desde) {
                    if (!primera) {
                        primera = {lugar, dia};
                        antes = acumulado;
                    }
                    ultima = {lugar, dia};
                    const QDate fecha = QDate::fromString(QString::fromUtf8(dia), Qt::ISODate);
                    soloFechas = soloFechas && dia.size() == 10 && fecha.isValid();
                    if (!primerDia)
                        primerDia = fecha;
                    ultimoDia = fecha;
                }
                acumulado += lineas;
            }
            conceptos << cuenta.conceptos;
            if (soloFechas) {
                // The account's days of the page as a period, bounded as the report's own.
                const QString k = QString::number(ventanas.size());
                ventanas << QStringLiteral("(%1 >= :dia_desde_K AND %1 < :dia_hasta_K)").replace(QLatin1Char('K'), k);
                valoresVentanas.append({QStringLiteral(":dia_desde_") + k, primerDia->toString(Qt::ISODate)});
                valoresVentanas.append({QStringLiteral(":dia_hasta_") + k, ultimoDia->addDays(1).toString(Qt::ISODate)});
            }
        }
        if (soloFechas)
            m.p.append(valoresVentanas);
        else
            ventanas.clear();
        if (primera) {
            // Exactly the lines from the first day of the page's first account to the last day
            // of its last one.
            const QString dia = QStringLiteral("substr(m.fecha, 1, 10)%1").arg(colacion);
            celdas << QStringLiteral("(%1 > %2 OR %3 >= :celda_desde)").arg(plan.lugarSql()).arg(primera->first).arg(dia)
                   << QStringLiteral("(%1 < %2 OR %3 <= :celda_hasta)").arg(plan.lugarSql()).arg(ultima->first).arg(dia);
            m.p.append({QStringLiteral(":celda_desde"), QString::fromUtf8(primera->second)});
            m.p.append({QStringLiteral(":celda_hasta"), QString::fromUtf8(ultima->second)});
        }
    }
    const QString union_ = pagina ? (conceptos.isEmpty() ? QString() : m.filas(conceptos, ventanas.join(QStringLiteral(" OR ")))) : m.filas();
    QString sql = QStringLiteral("SELECT m.fecha, m.comprobante, m.tercero, m.concepto, m.detalle, m.debito, m.credito FROM (%1) m%2 "
                                 "ORDER BY %3, %4, m.bloque, m.id, m.linea, m.pos")
                      .arg(union_, celdas.isEmpty() ? QString() : QStringLiteral(" WHERE ") + celdas.join(QStringLiteral(" AND ")), plan.lugarSql(),
                           porFecha(c.db, QStringLiteral("m.fecha")));
    if (pagina) {
        sql += QStringLiteral(" LIMIT :limite OFFSET :desplazamiento");
        m.p.append({QStringLiteral(":limite"), pagina->perPage});
        m.p.append({QStringLiteral(":desplazamiento"), pagina->desplazamiento() - antes});
    }
    // The rows as they go on the wire (none on a page past the last line).
    QSqlQuery q = union_.isEmpty() ? QSqlQuery() : c.db.ejecutar(sql, m.p);
    const FilaSql fila(q);
    QByteArray filas;
    filas.reserve((pagina ? pagina->perPage : 1024) * 200 + 2);
    filas.append('[');
    for (bool primera = true; !union_.isEmpty() && q.next(); primera = false) {
        const contabilidad::Cuenta &cta = plan.cuentas[fila.json(3).toString()];
        if (!primera)
            filas.append(',');
        json_salida::bytes(filas, "{\"comprobante\":");
        json_salida::texto(filas, fila.json(1).toString());
        json_salida::bytes(filas, ",\"credito\":");
        json_salida::valor(filas, dinero(fila.json(6)).aJson());
        json_salida::bytes(filas, ",\"cuenta\":");
        json_salida::texto(filas, cta.codigo);
        json_salida::bytes(filas, ",\"debito\":");
        json_salida::valor(filas, dinero(fila.json(5)).aJson());
        json_salida::bytes(filas, ",\"detalle\":");
        json_salida::texto(filas, fila.json(4).toString());
        json_salida::bytes(filas, ",\"fecha\":");
        json_salida::texto(filas, fila.json(0).toString());
        json_salida::bytes(filas, ",\"nombre_cuenta\":");
        json_salida::texto(filas, cta.nombre);
        json_salida::bytes(filas, ",\"tercero\":");
        json_salida::texto(filas, fila.json(2).toString());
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
    const Plan plan = planDe(c);
    const Movimientos m = movimientos(c, per);
    // By day and account: two concepts the business posts to one account add up in one row, named
    // as the account of the first entry of the day that has a name (in the order the entries were
    // made: the kind of document, its date, the document, its line).
    struct Suma {
        QString nombre;
        std::tuple<qint64, QString, qint64, qint64> primera{std::numeric_limits<qint64>::max(), QString(), 0, 0};
        Dinero debito, credito;
    };
    std::map<std::pair<QString, qsizetype>, Suma> porDiaYCuenta;   // (day, the account's place)
    QHash<qsizetype, QString> codigoDe;
    QSqlQuery q = c.db.ejecutar(QStringLiteral("SELECT m.clave, %1, m.concepto, m.bloque, MIN(%2), MIN(m.id), MIN(m.linea), "
                                               "SUM(m.debito), SUM(m.credito) FROM (%3) m WHERE m.n > 0 GROUP BY 1, 2, 3, 4")
                                    .arg(plan.lugarSql(), porFecha(c.db, QStringLiteral("m.fecha")), m.porConcepto(true, plan.nombresDistintos(), colacionFechas(c.db))),
                                m.p);
    const FilaSql fila(q);
    while (q.next()) {
        const qsizetype lugar = fila.entero(1);
        const contabilidad::Cuenta &cta = plan.cuentas[fila.json(2).toString()];
        codigoDe.insert(lugar, cta.codigo);
        Suma &s = porDiaYCuenta[{fila.json(0).toString(), lugar}];
        const auto primera = std::make_tuple(fila.entero(3), fila.json(4).toString(), fila.entero(5), fila.entero(6));
        if (!cta.nombre.isEmpty() && primera < s.primera) {
            s.primera = primera;
            s.nombre = cta.nombre;
        }
        s.debito += dinero(fila.json(7));
        s.credito += dinero(fila.json(8));
    }
    QJsonArray filas;
    Dinero debito, credito;
    for (const auto &[clave, suma] : porDiaYCuenta) {
        filas.append(QJsonObject{{QStringLiteral("fecha"), clave.first},   {QStringLiteral("cuenta"), codigoDe.value(clave.second)},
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
