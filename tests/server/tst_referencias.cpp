// Every id a write's body names (a branch, a customer, a supplier, a line's product, an employee, a
// role, a table...): 0 and -1 answer 422 naming the field, another business's record is refused
// (404, as for a path id), none of them answers 500 and none writes anything. Each body is then
// sent as it was, to show that the refusal came from that field alone.
// Runs on SQLite, and again on PostgreSQL when available.
#include "suite_servidor.h"

#include <QJsonArray>
#include <QtTest>

// Seeds the same set of records in two businesses, then sends each write body with one referenced
// id replaced by 0, by -1 and by the other business's id, and finally once as it was.
class PruebaReferencias : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // The records of each kind: [0] of a_, [1] of b_.
    QHash<QString, std::array<qint64, 2>> ids_;
    // Feeds `doc` in the data function, so document numbers, usernames and invoice numbers differ
    // between rows and between runs of the same row.
    int documento_ = 0;

    // QHash::value gives a zero-filled array for a kind that was never seeded, so an unknown kind
    // yields 0. `cual` must be 0 or 1, since `at` checks its bounds.
    qint64 id(const QString &tipo, int cual = 0) const { return ids_.value(tipo).at(cual); }

    // Accepts either 200 or 201. It looks for `clave` at the top level first, then in any nested
    // object, and returns 0 when neither holds a number; `poner` then fails on that 0.
    qint64 crear(const NegocioPrueba &n, const QString &ruta, const QJsonObject &cuerpo, const QString &clave)
    {
        const RespuestaHttp r = http_->post(ruta, cuerpo, n.access);
        if (r.status != 201 && r.status != 200)
            qWarning() << "seed refused" << ruta << r.status << r.cuerpo;
        const QJsonValue v = r.json.value(clave);
        // JSON numbers arrive as doubles, so `isDouble` is the test for "the id is present".
        if (v.isDouble())
            return v.toInteger();
        // Documents answer their record under its own key.
        for (auto it = r.json.begin(); it != r.json.end(); ++it)
            if (it.value().isObject() && it.value().toObject().value(clave).isDouble())
                return it.value().toObject().value(clave).toInteger();
        return 0;
    }

    // One product line priced at 25000 a unit, the seeded product's `precio_venta`. For example,
    // cantidad 5 gives total_linea 125000.
    static QJsonArray linea(qint64 producto, int cantidad = 1)
    {
        return {QJsonObject{{QStringLiteral("tipo_item"), QStringLiteral("producto")}, {QStringLiteral("id_producto"), producto},
                            {QStringLiteral("cantidad"), cantidad}, {QStringLiteral("total_linea"), 25000 * cantidad}}};
    }

    // The records every body names, in both businesses.
    void sembrar(const NegocioPrueba &n, int cual)
    {
        // QVERIFY2 inside the lambda returns only from the lambda, so a failed seed is recorded
        // while `sembrar` keeps going.
        const auto poner = [&](const QString &tipo, qint64 v) {
            QVERIFY2(v > 0, qPrintable(tipo));
            ids_[tipo][cual] = v;
        };
        // The business's existing branch is read straight from the database, taking the lowest id.
        poner(QStringLiteral("sede"), srv_->db().valor(QStringLiteral("SELECT MIN(id_sede) FROM sedes WHERE id_negocio = :n"),
                                                       {{":n", n.idNegocio}}).toLongLong());
        poner(QStringLiteral("sede2"), crear(n, QStringLiteral("/api/sedes"), {{QStringLiteral("nombre"), QStringLiteral("Bodega norte")}},
                                             QStringLiteral("id_sede")));
        const qint64 producto = crear(n, QStringLiteral("/api/productos"),
                                      {{QStringLiteral("nombre"), QStringLiteral("Martillo")}, {QStringLiteral("precio_venta"), 25000}},
                                      QStringLiteral("id_producto"));
        poner(QStringLiteral("producto"), producto);
        // A 50-unit entry gives stock to the sales, orders, notes and returns that follow.
        QCOMPARE(http_->post(QStringLiteral("/api/productos/ajuste/lote"),
                             {{QStringLiteral("motivo"), QStringLiteral("Conteo")},
                              {QStringLiteral("lineas"), QJsonArray{QJsonObject{{QStringLiteral("id_producto"), producto},
                                                                                {QStringLiteral("tipo_movimiento"), QStringLiteral("ENTRADA")},
                                                                                {QStringLiteral("cantidad"), 50}}}}},
                             n.access).status, 201);
        const qint64 cliente = crear(n, QStringLiteral("/api/clientes"),
                                     {{QStringLiteral("identificacion"), QStringLiteral("800100200")}, {QStringLiteral("nombre"), QStringLiteral("Ferretería Sur")}},
                                     QStringLiteral("id_cliente"));
        poner(QStringLiteral("cliente"), cliente);
        // This body sets department and city together, so the supplier passes the municipality
        // rule.
        poner(QStringLiteral("proveedor"),
              crear(n, QStringLiteral("/api/proveedores"),
                    {{QStringLiteral("nit"), QStringLiteral("71000999")}, {QStringLiteral("nombre_empresa"), QStringLiteral("Distribuidora")},
                     {QStringLiteral("obligado_facturar"), false}, {QStringLiteral("departamento_empresa"), QStringLiteral("Antioquia")},
                     {QStringLiteral("ciudad_empresa"), QStringLiteral("Medellín")}, {QStringLiteral("direccion_empresa"), QStringLiteral("Calle 1")}},
                    QStringLiteral("id_proveedor")));
        poner(QStringLiteral("empleado"), crear(n, QStringLiteral("/api/empleados"),
                                                {{QStringLiteral("nombres"), QStringLiteral("Lina")}, {QStringLiteral("apellidos"), QStringLiteral("Ruiz")},
                                                 {QStringLiteral("numero_documento"), QStringLiteral("43000111")},
                                                 {QStringLiteral("salario_base"), 1750905}},
                                                QStringLiteral("id_empleado")));
        // A second employee, so separate rows can link different employees.
        poner(QStringLiteral("empleado2"), crear(n, QStringLiteral("/api/empleados"),
                                                 {{QStringLiteral("nombres"), QStringLiteral("Luis")}, {QStringLiteral("apellidos"), QStringLiteral("Mora")},
                                                  {QStringLiteral("numero_documento"), QStringLiteral("43000112")}},
                                                 QStringLiteral("id_empleado")));
        poner(QStringLiteral("rol"), crear(n, QStringLiteral("/api/roles"),
                                           {{QStringLiteral("nombre"), QStringLiteral("Bodega de pruebas")},
                                            {QStringLiteral("permisos"), QJsonObject{{QStringLiteral("INVENTARIO"), QJsonArray{QStringLiteral("ver")}}}}},
                                           QStringLiteral("id_rol")));
        poner(QStringLiteral("zona"), crear(n, QStringLiteral("/api/salon/zonas"), {{QStringLiteral("nombre"), QStringLiteral("Terraza")}},
                                            QStringLiteral("id_zona")));
        poner(QStringLiteral("mesa"), crear(n, QStringLiteral("/api/salon/mesas"),
                                            {{QStringLiteral("id_zona"), id(QStringLiteral("zona"), cual)}, {QStringLiteral("nombre"), QStringLiteral("1")}},
                                            QStringLiteral("id_mesa")));
        // A second table, so the two salon-account rows open accounts on different tables.
        poner(QStringLiteral("mesa2"), crear(n, QStringLiteral("/api/salon/mesas"),
                                             {{QStringLiteral("id_zona"), id(QStringLiteral("zona"), cual)}, {QStringLiteral("nombre"), QStringLiteral("2")}},
                                             QStringLiteral("id_mesa")));
        poner(QStringLiteral("servicio"), crear(n, QStringLiteral("/api/servicios"),
                                                {{QStringLiteral("nombre"), QStringLiteral("Instalación")}, {QStringLiteral("precio_venta"), 42000}},
                                                QStringLiteral("id_servicio")));
        // A credit purchase left pending: 10 × 10000 creates a payable of 100000, which the query
        // below picks up.
        poner(QStringLiteral("compra"),
              crear(n, QStringLiteral("/api/compras/registro"),
                    {{QStringLiteral("id_proveedor"), id(QStringLiteral("proveedor"), cual)}, {QStringLiteral("numero_factura"), QStringLiteral("FV-1")},
                     {QStringLiteral("metodo_pago"), QStringLiteral("credito")}, {QStringLiteral("estado_pago"), QStringLiteral("pendiente")},
                     {QStringLiteral("productos"), QJsonArray{QJsonObject{{QStringLiteral("id_producto"), producto}, {QStringLiteral("cantidad"), 10},
                                                                         {QStringLiteral("costo_unitario"), 10000}, {QStringLiteral("aplica_iva"), false},
                                                                         {QStringLiteral("iva_rate"), 0}}}}},
                    QStringLiteral("id_compra")));
        // The lowest pending payable of the business, which is the one this purchase just created.
        poner(QStringLiteral("cxp"), srv_->db().valor(QStringLiteral("SELECT MIN(id_cxp) FROM cuentas_por_pagar WHERE id_negocio = :n AND estado = 'pendiente'"),
                                                      {{":n", n.idNegocio}}).toLongLong());
        // The register open for the sales, notes and orders.
        QCOMPARE(http_->post(QStringLiteral("/api/caja/abrir"), {{QStringLiteral("base_inicial"), 0}}, n.access).status, 201);
        // Two credit sales: one for the credit notes, the other's receivable for the payments.
        const auto venta = [&] {
            return crear(n, QStringLiteral("/api/ventas/registrar"),
                         {{QStringLiteral("id_cliente"), cliente}, {QStringLiteral("tipo_venta"), QStringLiteral("Crédito")},
                          {QStringLiteral("metodo_pago"), QStringLiteral("Crédito")}, {QStringLiteral("productos"), linea(producto, 5)}},
                         QStringLiteral("id_venta"));
        };
        // The first sale is the one the credit notes point at.
        poner(QStringLiteral("venta"), venta());
        // `venta()` runs inside the parameters, so this is a second sale, and its receivable is
        // what the payment row uses.
        poner(QStringLiteral("cxc"), srv_->db().valor(QStringLiteral("SELECT id_cxc FROM cuentas_por_cobrar WHERE id_venta = :v"),
                                                      {{":v", venta()}}).toLongLong());
    }

    // The body with `valor` at `camino` ("productos.0.id_producto").
    static QJsonObject con(QJsonObject cuerpo, const QStringList &camino, const QJsonValue &valor)
    {
        // A one-segment path is a top-level field, and setting it ends the recursion.
        if (camino.size() == 1) {
            cuerpo.insert(camino.first(), valor);
            return cuerpo;
        }
        QJsonArray a = cuerpo.value(camino.at(0)).toArray();
        // The middle segment is an array index. For ["productos","0","id_producto"], element 0 is
        // replaced by a copy with `id_producto` set; the index must already exist.
        a[camino.at(1).toInt()] = con(a.at(camino.at(1).toInt()).toObject(), camino.mid(2), valor);
        cuerpo.insert(camino.at(0), a);
        return cuerpo;
    }

    // Counts audit rows for a_'s business; an unchanged count is taken as "nothing was written".
    qint64 escrituras() { return contar(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE id_negocio = %1").arg(a_.idNegocio)); }

private slots:
    void initTestCase()
    {
        // The businesses must exist before `sembrar` runs for each of them.
        iniciar({{QStringLiteral("refa")}, {QStringLiteral("refb")}});
        sembrar(a_, 0);
        sembrar(b_, 1);
    }

    void idDeOtroNegocioOInvalido_data()
    {
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<QJsonObject>("cuerpo");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("put");

        const QString sede = QStringLiteral("sede"), producto = QStringLiteral("producto"), cliente = QStringLiteral("cliente");
        // Yields "90" plus a counter, for example 901 and then 902, so each row's valid send uses
        // a new document number, username or invoice.
        const auto doc = [this] { return QStringLiteral("90%1").arg(++documento_); };
        // Index 0, so every body starts out naming a_'s own records.
        const qint64 p = id(producto), cl = id(cliente);
        const QJsonArray lineas = linea(p);
        const auto fila = [](const char *nombre, const QString &ruta, const QJsonObject &cuerpo, const QString &campo, const QString &tipo,
                             bool put = false) { QTest::newRow(nombre) << ruta << cuerpo << campo << tipo << put; };

        fila("empleado: sede", QStringLiteral("/api/empleados"),
             {{QStringLiteral("nombres"), QStringLiteral("Ana")}, {QStringLiteral("apellidos"), QStringLiteral("Gil")},
              {QStringLiteral("numero_documento"), doc()}, {QStringLiteral("id_sede"), id(sede)}},
             QStringLiteral("id_sede"), sede);
        // Two rows from one body shape. The id_rol row links `empleado`, the id_empleado row links
        // `empleado2`, so their valid sends name different employees. `mid(3)` turns "id_rol" into
        // "rol" and "id_empleado" into "empleado", the kind used for the other business's record.
        for (const char *c : {"id_rol", "id_empleado"})
            fila(qPrintable(QStringLiteral("usuario: ") + QLatin1String(c)), QStringLiteral("/api/usuarios"),
                 {{QStringLiteral("username"), QStringLiteral("cuenta") + doc()}, {QStringLiteral("password"), QStringLiteral("clave-cuenta-1")},
                  {QStringLiteral("nombre_completo"), QStringLiteral("Cuenta")}, {QStringLiteral("id_rol"), id(QStringLiteral("rol"))},
                  {QStringLiteral("id_empleado"), id(QLatin1String(c) == QLatin1String("id_rol") ? QStringLiteral("empleado") : QStringLiteral("empleado2"))}},
                 QLatin1String(c), QLatin1String(c).mid(3));
        fila("producto: sede del stock inicial", QStringLiteral("/api/productos"),
             {{QStringLiteral("nombre"), QStringLiteral("Pala ") + doc()}, {QStringLiteral("precio_venta"), 1000},
              {QStringLiteral("stock_inicial"), 2}, {QStringLiteral("id_sede"), id(sede)}},
             QStringLiteral("id_sede"), sede);
        // One body serves two rows; each row replaces a different path in it.
        const QJsonObject ajuste{{QStringLiteral("motivo"), QStringLiteral("Conteo")}, {QStringLiteral("id_sede"), id(sede)},
                                 {QStringLiteral("lineas"), QJsonArray{QJsonObject{{QStringLiteral("id_producto"), p},
                                                                                   {QStringLiteral("tipo_movimiento"), QStringLiteral("ENTRADA")},
                                                                                   {QStringLiteral("cantidad"), 1}}}}};
        fila("ajuste: sede", QStringLiteral("/api/productos/ajuste/lote"), ajuste, QStringLiteral("id_sede"), sede);
        fila("ajuste: producto", QStringLiteral("/api/productos/ajuste/lote"), ajuste, QStringLiteral("lineas.0.id_producto"), producto);
        // Moves one unit from the first branch to the second. The destination row swaps in b_'s
        // `sede2`.
        const QJsonObject traslado{{QStringLiteral("id_producto"), p}, {QStringLiteral("id_sede_origen"), id(sede)},
                                   {QStringLiteral("id_sede_destino"), id(QStringLiteral("sede2"))}, {QStringLiteral("cantidad"), 1}};
        fila("traslado: producto", QStringLiteral("/api/sedes/traslado"), traslado, QStringLiteral("id_producto"), producto);
        fila("traslado: origen", QStringLiteral("/api/sedes/traslado"), traslado, QStringLiteral("id_sede_origen"), sede);
        fila("traslado: destino", QStringLiteral("/api/sedes/traslado"), traslado, QStringLiteral("id_sede_destino"), QStringLiteral("sede2"));
        // A lambda rather than one object, so each call draws a new invoice number through `doc`
        // and the three valid sends register three distinct invoices.
        const auto compra = [&] {
            return QJsonObject{{QStringLiteral("id_proveedor"), id(QStringLiteral("proveedor"))}, {QStringLiteral("numero_factura"), QStringLiteral("FV-") + doc()},
                               {QStringLiteral("metodo_pago"), QStringLiteral("contado")}, {QStringLiteral("estado_pago"), QStringLiteral("pagado")},
                               {QStringLiteral("id_sede"), id(sede)},
                               {QStringLiteral("productos"), QJsonArray{QJsonObject{{QStringLiteral("id_producto"), p}, {QStringLiteral("cantidad"), 1},
                                                                                   {QStringLiteral("costo_unitario"), 10000}, {QStringLiteral("aplica_iva"), false},
                                                                                   {QStringLiteral("iva_rate"), 0}}}}};
        };
        fila("compra: proveedor", QStringLiteral("/api/compras/registro"), compra(), QStringLiteral("id_proveedor"), QStringLiteral("proveedor"));
        fila("compra: sede", QStringLiteral("/api/compras/registro"), compra(), QStringLiteral("id_sede"), sede);
        fila("compra: producto", QStringLiteral("/api/compras/registro"), compra(), QStringLiteral("productos.0.id_producto"), producto);
        // A partial return of 1 unit from the seeded purchase of 10.
        const QJsonObject devolucion{{QStringLiteral("id_compra"), id(QStringLiteral("compra"))}, {QStringLiteral("tipo"), QStringLiteral("parcial")},
                                     {QStringLiteral("motivo_codigo"), QStringLiteral("1")}, {QStringLiteral("reducir_inventario"), true},
                                     {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("id_producto"), p}, {QStringLiteral("cantidad"), 1}}}}};
        fila("devolución de compra: compra", QStringLiteral("/api/devoluciones-compra/crear"), devolucion, QStringLiteral("id_compra"),
             QStringLiteral("compra"));
        fila("devolución de compra: producto", QStringLiteral("/api/devoluciones-compra/crear"), devolucion, QStringLiteral("items.0.id_producto"),
             producto);
        // Pays 1000 of the 100000 payable, so the valid send leaves it still pending.
        fila("pago a proveedor: cuenta", QStringLiteral("/api/compras/pagar"),
             {{QStringLiteral("id_cxp"), id(QStringLiteral("cxp"))}, {QStringLiteral("monto"), 1000}, {QStringLiteral("metodo_pago"), QStringLiteral("Transferencia")}},
             QStringLiteral("id_cxp"), QStringLiteral("cxp"));
        fila("soporte: proveedor", QStringLiteral("/api/documentos-soporte/registro"),
             {{QStringLiteral("id_proveedor"), id(QStringLiteral("proveedor"))}, {QStringLiteral("metodo_pago"), QStringLiteral("credito")},
              {QStringLiteral("tipo_gasto"), QStringLiteral("arriendo")},
              {QStringLiteral("lineas"), QJsonArray{QJsonObject{{QStringLiteral("descripcion"), QStringLiteral("Arriendo")}, {QStringLiteral("cantidad"), 1},
                                                               {QStringLiteral("valor_unitario"), 900000}}}}},
             QStringLiteral("id_proveedor"), QStringLiteral("proveedor"));
        const QJsonObject venta{{QStringLiteral("id_cliente"), cl}, {QStringLiteral("tipo_venta"), QStringLiteral("Crédito")},
                                {QStringLiteral("metodo_pago"), QStringLiteral("Crédito")}, {QStringLiteral("productos"), lineas}};
        fila("venta: cliente", QStringLiteral("/api/ventas/registrar"), venta, QStringLiteral("id_cliente"), cliente);
        fila("venta: producto", QStringLiteral("/api/ventas/registrar"), venta, QStringLiteral("productos.0.id_producto"), producto);
        // A partial note of 1 unit on the first seeded sale of 5.
        const QJsonObject nota{{QStringLiteral("id_venta"), id(QStringLiteral("venta"))}, {QStringLiteral("tipo"), QStringLiteral("parcial")},
                               {QStringLiteral("motivo_codigo"), QStringLiteral("1")},
                               {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("tipo_item"), QStringLiteral("producto")},
                                                                               {QStringLiteral("id_producto"), p}, {QStringLiteral("cantidad"), 1}}}}};
        fila("nota crédito: venta", QStringLiteral("/api/notas-credito/crear"), nota, QStringLiteral("id_venta"), QStringLiteral("venta"));
        fila("nota crédito: producto", QStringLiteral("/api/notas-credito/crear"), nota, QStringLiteral("items.0.id_producto"), producto);
        // Collects 1000 on the second sale's 125000 receivable.
        fila("abono: cuenta por cobrar", QStringLiteral("/api/ventas/cobrar"),
             {{QStringLiteral("id_cxc"), id(QStringLiteral("cxc"))}, {QStringLiteral("monto"), 1000}, {QStringLiteral("metodo_pago"), QStringLiteral("Transferencia")}},
             QStringLiteral("id_cxc"), QStringLiteral("cxc"));
        const QJsonObject orden{{QStringLiteral("id_cliente"), cl}, {QStringLiteral("id_empleado_responsable"), id(QStringLiteral("empleado"))},
                                {QStringLiteral("productos"), lineas}};
        fila("orden de servicio: cliente", QStringLiteral("/api/ordenes-servicio/registrar"), orden, QStringLiteral("id_cliente"), cliente);
        fila("orden de servicio: técnico", QStringLiteral("/api/ordenes-servicio/registrar"), orden, QStringLiteral("id_empleado_responsable"),
             QStringLiteral("empleado"));
        fila("orden de servicio: producto", QStringLiteral("/api/ordenes-servicio/registrar"), orden, QStringLiteral("productos.0.id_producto"), producto);
        const QJsonObject cotizacion{{QStringLiteral("id_cliente"), cl}, {QStringLiteral("productos"), lineas}};
        fila("cotización: cliente", QStringLiteral("/api/cotizaciones/registrar"), cotizacion, QStringLiteral("id_cliente"), cliente);
        fila("cotización: producto", QStringLiteral("/api/cotizaciones/registrar"), cotizacion, QStringLiteral("productos.0.id_producto"), producto);
        const QJsonObject contrato{{QStringLiteral("id_cliente"), cl}, {QStringLiteral("id_sede"), id(sede)},
                                   {QStringLiteral("periodicidad"), QStringLiteral("mensual")}, {QStringLiteral("dia_corte"), 1},
                                   {QStringLiteral("fecha_inicio"), QStringLiteral("2026-01-01")}, {QStringLiteral("tipo_venta"), QStringLiteral("Contado")},
                                   {QStringLiteral("metodo_pago"), QStringLiteral("Efectivo")}, {QStringLiteral("productos"), lineas}};
        fila("contrato: cliente", QStringLiteral("/api/contratos"), contrato, QStringLiteral("id_cliente"), cliente);
        fila("contrato: sede", QStringLiteral("/api/contratos"), contrato, QStringLiteral("id_sede"), sede);
        fila("contrato: producto", QStringLiteral("/api/contratos"), contrato, QStringLiteral("productos.0.id_producto"), producto);
        // The business id is in the path, so only the employee in the body varies.
        fila("nómina: empleado", QStringLiteral("/api/nomina/%1/liquidar").arg(a_.idNegocio),
             {{QStringLiteral("anio"), 2026}, {QStringLiteral("mes"), 1},
              {QStringLiteral("empleados"), QJsonArray{QJsonObject{{QStringLiteral("id_empleado"), id(QStringLiteral("empleado"))}}}}},
             QStringLiteral("empleados.0.id_empleado"), QStringLiteral("empleado"));
        fila("zona: sede", QStringLiteral("/api/salon/zonas"), {{QStringLiteral("nombre"), QStringLiteral("Patio")}, {QStringLiteral("id_sede"), id(sede)}},
             QStringLiteral("id_sede"), sede);
        fila("mesa: zona", QStringLiteral("/api/salon/mesas"), {{QStringLiteral("nombre"), QStringLiteral("9")}, {QStringLiteral("id_zona"), id(QStringLiteral("zona"))}},
             QStringLiteral("id_zona"), QStringLiteral("zona"));
        // Opens an account on the first table; the waiter row below uses `mesa2`.
        const QJsonObject cuenta{{QStringLiteral("id_mesa"), id(QStringLiteral("mesa"))}, {QStringLiteral("id_empleado_mesero"), id(QStringLiteral("empleado"))}};
        fila("cuenta de mesa: mesa", QStringLiteral("/api/salon/cuentas"), cuenta, QStringLiteral("id_mesa"), QStringLiteral("mesa"));
        fila("cuenta de mesa: mesero", QStringLiteral("/api/salon/cuentas"),
             {{QStringLiteral("id_mesa"), id(QStringLiteral("mesa2"))}, {QStringLiteral("id_empleado_mesero"), id(QStringLiteral("empleado"))}},
             QStringLiteral("id_empleado_mesero"), QStringLiteral("empleado"));
        // The last argument sends this row with PUT to the service's recipe path instead of POST.
        fila("receta: insumo", QStringLiteral("/api/servicios/%1/insumos").arg(id(QStringLiteral("servicio"))),
             {{QStringLiteral("insumos"), QJsonArray{QJsonObject{{QStringLiteral("id_producto"), p}, {QStringLiteral("cantidad"), 1}}}}},
             QStringLiteral("insumos.0.id_producto"), producto, true);
    }

    void idDeOtroNegocioOInvalido()
    {
        QFETCH(QString, ruta);
        QFETCH(QJsonObject, cuerpo);
        QFETCH(QString, campo);
        QFETCH(QString, tipo);
        QFETCH(bool, put);
        // Every send uses a_'s token, so each id taken from b_ belongs to another business as far
        // as the caller is concerned.
        const auto enviar = [&](const QJsonObject &b) { return put ? http_->put(ruta, b, a_.access) : http_->post(ruta, b, a_.access); };
        // "productos.0.id_producto" becomes ["productos","0","id_producto"] for `con`.
        const QStringList camino = campo.split(QLatin1Char('.'));
        // Taken before the refused sends; it is compared after all three refusals, but before the
        // valid send.
        const qint64 antes = escrituras();
        // 0 and -1 must each give 422, with `campo` naming only the last path segment. For
        // example, "id_producto", not "productos.0.id_producto".
        for (const qint64 malo : {qint64(0), qint64(-1)}) {
            const RespuestaHttp r = enviar(con(cuerpo, camino, malo));
            QVERIFY2(r.status == 422, qPrintable(QStringLiteral("%1 = %2: %3 %4").arg(campo).arg(malo).arg(r.status).arg(QString::fromUtf8(r.cuerpo))));
            QCOMPARE(r.json.value(QStringLiteral("campo")).toString(), camino.last());
        }
        // b_'s record of the same kind. 403, 404 and 422 all count as a refusal, but a 500 or a
        // success fails the row.
        const RespuestaHttp ajeno = enviar(con(cuerpo, camino, id(tipo, 1)));
        QVERIFY2(ajeno.status == 403 || ajeno.status == 404 || ajeno.status == 422,
                 qPrintable(QStringLiteral("%1 de otro negocio: %2 %3").arg(campo).arg(ajeno.status).arg(QString::fromUtf8(ajeno.cuerpo))));
        // No audit rows from any of the three refusals, so none of them wrote anything.
        QCOMPARE(escrituras(), antes);
        // The same body with its own record goes through.
        const RespuestaHttp bien = enviar(cuerpo);
        QVERIFY2(bien.status == 200 || bien.status == 201, qPrintable(QStringLiteral("%1 %2").arg(bien.status).arg(QString::fromUtf8(bien.cuerpo))));
    }
};

// The QCoreApplication exists before the suite runs. argc and argv are passed on unchanged.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaReferencias>(argc, argv);
}

#include "tst_referencias.moc"
