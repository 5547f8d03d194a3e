// Every registered route, walked over real HTTP: each one declares who may call it and a rule for
// every path id; without a token it answers 401; another business's administrator addressing a
// business's records is refused and changes nothing; a user of the business whose role holds no
// right is refused every route that asks for one. New routes are walked without touching this
// file; a new path id only needs a row in the fixture (see `sembrar`).
// Runs on SQLite, and again on PostgreSQL when available.
#include "suite_servidor.h"
#include "core/base_datos.h"
#include "core/http.h"
#include "core/seguridad.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

class PruebaRutas : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    NegocioPrueba sinDerechos_;

    const Enrutador &rutas() { return srv_->servidor().enrutador(); }

    // Records of every kind in b_, so each path id names a real row of it.
    void sembrar()
    {
        const QString t = b_.access;
        RespuestaHttp r = http_->post(QStringLiteral("/api/productos"),
                                      {{QStringLiteral("nombre"), QStringLiteral("Martillo")}, {QStringLiteral("precio_venta"), 25000}}, t);
        QCOMPARE(r.status, 201);
        const qint64 producto = r.json.value(QStringLiteral("id_producto")).toInteger();
        r = http_->post(QStringLiteral("/api/clientes"), {{QStringLiteral("identificacion"), QStringLiteral("800100200")},
                                                          {QStringLiteral("nombre"), QStringLiteral("Ferretería Sur")}}, t);
        QCOMPARE(r.status, 201);
        const qint64 cliente = r.json.value(QStringLiteral("id_cliente")).toInteger();
        QCOMPARE(http_->post(QStringLiteral("/api/caja/abrir"), {{QStringLiteral("base_inicial"), 1000}}, t).status, 201);
        QCOMPARE(http_->post(QStringLiteral("/api/productos/ajuste/lote"),
                             {{QStringLiteral("motivo"), QStringLiteral("Conteo")},
                              {QStringLiteral("lineas"), QJsonArray{QJsonObject{{QStringLiteral("id_producto"), producto},
                                                                                {QStringLiteral("tipo_movimiento"), QStringLiteral("ENTRADA")},
                                                                                {QStringLiteral("cantidad"), 3}}}}},
                             t).status, 201);
        // A credit sale (with its receivable), a debit note on it, then a credit note.
        r = http_->post(QStringLiteral("/api/ventas/registrar"),
                        {{QStringLiteral("id_cliente"), cliente}, {QStringLiteral("tipo_venta"), QStringLiteral("Crédito")},
                         {QStringLiteral("metodo_pago"), QStringLiteral("Crédito")},
                         {QStringLiteral("productos"), QJsonArray{QJsonObject{{QStringLiteral("tipo_item"), QStringLiteral("producto")},
                                                                             {QStringLiteral("id_producto"), producto}, {QStringLiteral("cantidad"), 1},
                                                                             {QStringLiteral("total_linea"), 25000}}}}},
                        t);
        QCOMPARE(r.status, 201);
        const qint64 venta = r.json.value(QStringLiteral("id_venta")).toInteger();
        QCOMPARE(http_->post(QStringLiteral("/api/notas-debito/crear"),
                             {{QStringLiteral("id_venta"), venta}, {QStringLiteral("motivo_codigo"), QStringLiteral("4")},
                              {QStringLiteral("metodo_cobro"), QStringLiteral("cxc")},
                              {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("concepto"), QStringLiteral("Flete")},
                                                                              {QStringLiteral("cantidad"), 1}, {QStringLiteral("valor_total"), 5000},
                                                                              {QStringLiteral("tributo"), QStringLiteral("IVA")},
                                                                              {QStringLiteral("iva_rate"), 0.19}}}}},
                             t).status, 201);
        QCOMPARE(http_->post(QStringLiteral("/api/notas-credito/crear"),
                             {{QStringLiteral("id_venta"), venta}, {QStringLiteral("tipo"), QStringLiteral("parcial")},
                              {QStringLiteral("motivo_codigo"), QStringLiteral("1")},
                              {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("tipo_item"), QStringLiteral("producto")},
                                                                              {QStringLiteral("id_producto"), producto}, {QStringLiteral("cantidad"), 1}}}}},
                             t).status, 201);
        // A service order of the customer.
        QCOMPARE(http_->post(QStringLiteral("/api/ordenes-servicio/registrar"),
                             {{QStringLiteral("id_cliente"), cliente},
                              {QStringLiteral("productos"), QJsonArray{QJsonObject{{QStringLiteral("tipo_item"), QStringLiteral("producto")},
                                                                                  {QStringLiteral("id_producto"), producto}, {QStringLiteral("cantidad"), 1},
                                                                                  {QStringLiteral("total_linea"), 25000}}}}},
                             t).status, 201);
        QCOMPARE(http_->post(QStringLiteral("/api/config/tarifas-ica"),
                             {{QStringLiteral("municipality_id"), 5001}, {QStringLiteral("codigo_actividad"), QStringLiteral("4752")},
                              {QStringLiteral("nombre_actividad"), QStringLiteral("Ferretería")}, {QStringLiteral("tarifa_por_mil"), 7}}, t).status, 201);
        // A payroll draft with one payslip.
        r = http_->post(QStringLiteral("/api/empleados"), {{QStringLiteral("nombres"), QStringLiteral("Lina")}, {QStringLiteral("apellidos"), QStringLiteral("Ruiz")},
                                                           {QStringLiteral("numero_documento"), QStringLiteral("43000111")},
                                                           {QStringLiteral("salario_base"), 1750905}},
                        t);
        QCOMPARE(r.status, 201);
        QCOMPARE(http_->post(QStringLiteral("/api/nomina/%1/liquidar").arg(b_.idNegocio),
                             {{QStringLiteral("anio"), 2026}, {QStringLiteral("mes"), 1},
                              {QStringLiteral("empleados"), QJsonArray{QJsonObject{{QStringLiteral("id_empleado"), r.json.value(QStringLiteral("id_empleado"))}}}}},
                             t).status, 200);
        QCOMPARE(http_->post(QStringLiteral("/api/roles"), {{QStringLiteral("nombre"), QStringLiteral("Bodega de pruebas")},
                                                            {QStringLiteral("permisos"), QJsonObject{{QStringLiteral("INVENTARIO"), QJsonArray{QStringLiteral("ver")}}}}},
                             t).status, 201);
        // A dish with a modifier group and an option.
        r = http_->post(QStringLiteral("/api/servicios"), {{QStringLiteral("nombre"), QStringLiteral("Churrasco")}, {QStringLiteral("precio_venta"), 42000}}, t);
        QCOMPARE(r.status, 201);
        r = http_->post(QStringLiteral("/api/servicios/%1/modificadores").arg(r.json.value(QStringLiteral("id_servicio")).toInteger()),
                        {{QStringLiteral("nombre"), QStringLiteral("Término")}}, t);
        QCOMPARE(r.status, 201);
        QCOMPARE(http_->post(QStringLiteral("/api/servicios/modificadores/grupos/%1/opciones").arg(r.json.value(QStringLiteral("id_modificador_grupo")).toInteger()),
                             {{QStringLiteral("nombre"), QStringLiteral("Medio")}}, t).status, 201);
        // A quotation, and an active contract whose first billing period is already generated.
        const QJsonArray lineas{QJsonObject{{QStringLiteral("tipo_item"), QStringLiteral("producto")}, {QStringLiteral("id_producto"), producto},
                                            {QStringLiteral("cantidad"), 1}, {QStringLiteral("total_linea"), 25000}}};
        QCOMPARE(http_->post(QStringLiteral("/api/cotizaciones/registrar"), {{QStringLiteral("id_cliente"), cliente}, {QStringLiteral("productos"), lineas}}, t)
                     .status,
                 201);
        r = http_->post(QStringLiteral("/api/contratos"),
                        {{QStringLiteral("id_cliente"), cliente}, {QStringLiteral("periodicidad"), QStringLiteral("mensual")}, {QStringLiteral("dia_corte"), 1},
                         {QStringLiteral("fecha_inicio"), srv_->hoyNegocio().addDays(-40).toString(Qt::ISODate)},
                         {QStringLiteral("tipo_venta"), QStringLiteral("Contado")}, {QStringLiteral("metodo_pago"), QStringLiteral("Efectivo")},
                         {QStringLiteral("productos"), lineas}},
                        t);
        QCOMPARE(r.status, 201);
        QCOMPARE(http_->post(QStringLiteral("/api/contratos/%1/estado").arg(r.json.value(QStringLiteral("contrato")).toObject().value(QStringLiteral("id_contrato")).toInteger()),
                             {{QStringLiteral("estado"), QStringLiteral("activo")}}, t)
                     .status,
                 200);
        // A supplier paid with a support document, and an adjustment note of that document.
        r = http_->post(QStringLiteral("/api/proveedores"),
                        {{QStringLiteral("nit"), QStringLiteral("71000999")}, {QStringLiteral("nombre_empresa"), QStringLiteral("Arrendador")},
                         {QStringLiteral("obligado_facturar"), false}, {QStringLiteral("departamento_empresa"), QStringLiteral("Antioquia")},
                         {QStringLiteral("ciudad_empresa"), QStringLiteral("Medellín")}, {QStringLiteral("direccion_empresa"), QStringLiteral("Calle 1")}},
                        t, "rutas-proveedor");
        QCOMPARE(r.status, 201);
        r = http_->post(QStringLiteral("/api/documentos-soporte/registro"),
                        {{QStringLiteral("id_proveedor"), r.json.value(QStringLiteral("id_proveedor"))}, {QStringLiteral("metodo_pago"), QStringLiteral("credito")},
                         {QStringLiteral("tipo_gasto"), QStringLiteral("arriendo")},
                         {QStringLiteral("lineas"), QJsonArray{QJsonObject{{QStringLiteral("descripcion"), QStringLiteral("Arriendo")},
                                                                          {QStringLiteral("cantidad"), 1}, {QStringLiteral("valor_unitario"), 900000}}}}},
                        t, "rutas-soporte");
        QCOMPARE(r.status, 201);
        // A purchase from that supplier, and a return of part of it.
        const qint64 proveedor = srv_->db().valor(QStringLiteral("SELECT MIN(id_proveedor) FROM proveedores WHERE id_negocio = :n"),
                                                  {{":n", b_.idNegocio}}).toLongLong();
        RespuestaHttp c = http_->post(QStringLiteral("/api/compras/registro"),
                                      {{QStringLiteral("id_proveedor"), proveedor}, {QStringLiteral("numero_factura"), QStringLiteral("FV-1")},
                                       {QStringLiteral("metodo_pago"), QStringLiteral("contado")}, {QStringLiteral("estado_pago"), QStringLiteral("pagado")},
                                       {QStringLiteral("fecha_vencimiento"), QJsonValue::Null},
                                       {QStringLiteral("productos"), QJsonArray{QJsonObject{{QStringLiteral("id_producto"), producto},
                                                                                           {QStringLiteral("cantidad"), 2},
                                                                                           {QStringLiteral("costo_unitario"), 10000},
                                                                                           {QStringLiteral("aplica_iva"), false},
                                                                                           {QStringLiteral("iva_rate"), 0}}}}},
                                      t, "rutas-compra");
        QCOMPARE(c.status, 201);
        c = http_->post(QStringLiteral("/api/devoluciones-compra/crear"),
                        {{QStringLiteral("id_compra"), c.json.value(QStringLiteral("compra")).toObject().value(QStringLiteral("id_compra"))},
                         {QStringLiteral("tipo"), QStringLiteral("parcial")}, {QStringLiteral("motivo_codigo"), QStringLiteral("1")},
                         {QStringLiteral("reducir_inventario"), true},
                         {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("id_producto"), producto}, {QStringLiteral("cantidad"), 1}}}}},
                        t, "rutas-devolucion");
        QCOMPARE(c.status, 201);
        srv_->db().ejecutar(QStringLiteral("INSERT INTO notas_ajuste_soporte (id_negocio, id_documento_soporte, motivo, creado_en) "
                                           "VALUES (:n, :d, 'Prueba', '2026-01-01T00:00:00')"),
                            {{":n", b_.idNegocio},
                             {":d", r.json.value(QStringLiteral("documento")).toObject().value(QStringLiteral("id_documento_soporte")).toInteger()}});
        // The floor, a kitchen station and an open table account with a line.
        r = http_->post(QStringLiteral("/api/salon/zonas"), {{QStringLiteral("id_negocio"), b_.idNegocio}, {QStringLiteral("nombre"), QStringLiteral("Terraza")}}, t);
        QCOMPARE(r.status, 201);
        r = http_->post(QStringLiteral("/api/salon/mesas"), {{QStringLiteral("id_negocio"), b_.idNegocio}, {QStringLiteral("id_zona"), r.json.value(QStringLiteral("id_zona"))},
                                                            {QStringLiteral("nombre"), QStringLiteral("1")}}, t);
        QCOMPARE(r.status, 201);
        const qint64 mesa = r.json.value(QStringLiteral("id_mesa")).toInteger();
        QCOMPARE(http_->post(QStringLiteral("/api/salon/estaciones"), {{QStringLiteral("id_negocio"), b_.idNegocio}, {QStringLiteral("nombre"), QStringLiteral("Parrilla")}}, t)
                     .status, 201);
        r = http_->post(QStringLiteral("/api/salon/cuentas"), {{QStringLiteral("id_negocio"), b_.idNegocio}, {QStringLiteral("id_mesa"), mesa}}, t);
        QCOMPARE(r.status, 201);
        const qint64 plato = srv_->db().valor(QStringLiteral("SELECT MIN(id_servicio) FROM servicios WHERE id_negocio = %1").arg(b_.idNegocio)).toLongLong();
        QCOMPARE(http_->post(QStringLiteral("/api/salon/cuentas/%1/lineas").arg(r.json.value(QStringLiteral("cuenta")).toObject().value(QStringLiteral("id_cuenta_mesa")).toInteger()),
                             {{QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("tipo_item"), QStringLiteral("servicio")},
                                                                               {QStringLiteral("id_servicio"), plato}, {QStringLiteral("cantidad"), 1}}}}},
                             t).status, 201);
    }

    // A concrete path of b_ for a route: its business, a record of b_ for every id, a slug. With
    // `inexistentes`, every record id names no row at all.
    QString camino(const Ruta &ruta, bool inexistentes = false)
    {
        QStringList partes;
        for (const QString &p : ruta.partes) {
            if (!p.startsWith(QLatin1Char('<'))) {
                partes << p;
                continue;
            }
            const QString nombre = p.mid(1, p.size() - 2);
            if (nombre == QStringLiteral("id_negocio")) {
                partes << QString::number(b_.idNegocio);
            } else if (const ReglaPropiedad *r = rutas().regla(nombre)) {
                const QString donde = r->columnaNegocio.isEmpty() ? QString()
                                                                  : QStringLiteral(" WHERE %1 = %2").arg(r->columnaNegocio).arg(b_.idNegocio);
                const qint64 id = srv_->db().valor(QStringLiteral("SELECT MIN(%1) FROM %2%3").arg(r->param, r->tabla, donde)).toLongLong();
                if (id <= 0)
                    return {};
                partes << QString::number(inexistentes ? id + 900000000 : id);
            } else {
                partes << QStringLiteral("terminos");
            }
        }
        return QLatin1Char('/') + partes.join(QLatin1Char('/'));
    }

    RespuestaHttp llamar(const Ruta &ruta, const QString &camino, const QString &token, const QJsonObject &cuerpo)
    {
        QList<QPair<QByteArray, QByteArray>> h{{"Content-Type", "application/json"}, {"Idempotency-Key", QUuid::createUuid().toByteArray()}};
        if (!token.isEmpty())
            h.append({"Authorization", "Bearer " + token.toUtf8()});
        const QByteArray body = ruta.metodo == QStringLiteral("GET") ? QByteArray() : QJsonDocument(cuerpo).toJson(QJsonDocument::Compact);
        return http_->crudo(ruta.metodo.toLatin1(), camino, body, h);
    }

    // The super administrator's access token (empty when the sign-in fails).
    QString tokenSuper()
    {
        const RespuestaHttp s = http_->post(QStringLiteral("/auth/superlogin"), {{QStringLiteral("username"), QStringLiteral("root")},
                                                                                {QStringLiteral("password"), QStringLiteral("raiz-segura-1")}});
        return s.status == 200 ? s.json.value(QStringLiteral("access_token")).toString() : QString();
    }

    // Every row of b_ in every table that has a business column: what no refused call may change.
    QByteArray huellaDe(qint64 negocio)
    {
        const QString sql = srv_->db().motor() == BaseDatos::Motor::SQLite
                                ? QStringLiteral("SELECT m.name AS tabla FROM sqlite_master m, pragma_table_info(m.name) c "
                                                 "WHERE m.type = 'table' AND c.name = 'id_negocio' ORDER BY m.name")
                                : QStringLiteral("SELECT table_name AS tabla FROM information_schema.columns WHERE column_name = 'id_negocio' "
                                                 "AND table_schema = current_schema() ORDER BY table_name");
        QCryptographicHash h(QCryptographicHash::Sha256);
        for (const QJsonValue &v : srv_->db().filas(sql)) {
            const QString tabla = v.toObject().value(QStringLiteral("tabla")).toString();
            const QJsonArray filas = srv_->db().filas(QStringLiteral("SELECT * FROM %1 WHERE id_negocio = :n").arg(tabla), {{":n", negocio}});
            QStringList lineas;
            for (const QJsonValue &f : filas)
                lineas << QString::fromUtf8(QJsonDocument(f.toObject()).toJson(QJsonDocument::Compact));
            lineas.sort();
            h.addData(tabla.toUtf8());
            h.addData(lineas.join(QLatin1Char('\n')).toUtf8());
        }
        return h.result();
    }

private slots:
    // a_ is the intruder, b_ the business whose records are addressed.
    void initTestCase()
    {
        iniciar({{QStringLiteral("rutasa")}, {QStringLiteral("rutasb"), QStringLiteral("comercio_servicios")}});
        sinDerechos_ = crearUsuarioConRol(*srv_, *http_, b_, QStringLiteral("rutas_nadie"), QStringLiteral("Sin derechos"), {});
        QVERIFY(!sinDerechos_.access.isEmpty());
        sembrar();
    }

    // No route without a rule for its path ids, and every path id names a row of the fixture.
    void todasDeclaradas()
    {
        QCOMPARE(rutas().sinRegla(), QStringList());
        QStringList sinFila;
        for (const Ruta &r : rutas().rutas()) {
            qInfo().noquote() << r.metodo.leftJustified(6) << r.patron.leftJustified(70) << r.acceso.describir()
                              << (r.exigeClave ? "clave" : "");
            if (camino(r).isEmpty())
                sinFila << r.metodo + QLatin1Char(' ') + r.patron;
        }
        QVERIFY2(sinFila.isEmpty(), qPrintable(QStringLiteral("add a record of these ids to the fixture: ") + sinFila.join(QStringLiteral(", "))));
    }

    // One page answer for every list (total_pages is 1 for an empty list) and one success shape
    // for writes, with the text under both message keys.
    void listasYRespuestas_data()
    {
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<QString>("filas");
        QTest::newRow("inventario") << "/api/productos/inventario/%1?page=1&per_page=10" << "items";
        QTest::newRow("catálogo") << "/api/catalogo/%1?page=1&limit=10" << "items";
        QTest::newRow("ajustes") << "/api/productos/ajustes/%1?page=1" << "items";
        QTest::newRow("clientes") << "/api/clientes/%1?page=1&estado=ACTIVOS" << "clientes";
        QTest::newRow("empleados") << "/api/empleados/%1?page=1&estado=INACTIVOS" << "empleados";
        QTest::newRow("usuarios") << "/api/usuarios/%1?page=1&estado=inactivos" << "usuarios";
    }
    void listasYRespuestas()
    {
        QFETCH(QString, ruta);
        QFETCH(QString, filas);
        const RespuestaHttp r = http_->get(ruta.arg(a_.idNegocio), a_.access);
        QCOMPARE(r.status, 200);
        QVERIFY(r.json.value(filas).isArray());
        QCOMPARE(r.json.value(QStringLiteral("page")).toInt(), 1);
        QVERIFY(r.json.value(QStringLiteral("per_page")).toInt() > 0);
        QVERIFY(r.json.contains(QStringLiteral("total")));
        QVERIFY(r.json.value(QStringLiteral("total_pages")).toInt() >= 1);
        if (ruta.contains(QStringLiteral("estado=")))
            QCOMPARE(http_->get(ruta.arg(a_.idNegocio).section(QStringLiteral("estado="), 0, 0) + QStringLiteral("estado=ALGUNOS"), a_.access).status,
                     400);

        const RespuestaHttp w = http_->post(QStringLiteral("/api/sedes"), {{QStringLiteral("nombre"), QStringLiteral("Sede ") + QString::fromLatin1(QTest::currentDataTag())}},
                                            a_.access);
        QCOMPARE(w.status, 201);
        QCOMPARE(w.json.value(QStringLiteral("success")), QJsonValue(true));
        QVERIFY(!w.json.value(QStringLiteral("mensaje")).toString().isEmpty());
        QCOMPARE(w.json.value(QStringLiteral("message")), w.json.value(QStringLiteral("mensaje")));
    }

    void sinToken()
    {
        for (const Ruta &r : rutas().rutas()) {
            if (!r.acceso.necesitaToken())
                continue;
            const RespuestaHttp res = llamar(r, camino(r), {}, {});
            QVERIFY2(res.status == 401, qPrintable(QStringLiteral("%1 %2 -> %3").arg(r.metodo, r.patron).arg(res.status)));
        }
    }

    // Another business's administrator names b_ in the path, the query or the body: refused, and
    // b_'s records are untouched.
    void otroNegocio()
    {
        const QByteArray antes = huellaDe(b_.idNegocio);
        for (const Ruta &r : rutas().rutas()) {
            if (!r.acceso.necesitaToken() || r.acceso.tipo() == Acceso::Tipo::Super)
                continue;
            QString c = camino(r);
            // Routes without ids of their own name the business in the query (reads) or body.
            if (r.parametros().isEmpty() && r.metodo == QStringLiteral("GET"))
                c += QStringLiteral("?id_negocio=%1").arg(b_.idNegocio);
            const RespuestaHttp res = llamar(r, c, a_.access, {{QStringLiteral("id_negocio"), b_.idNegocio}});
            QVERIFY2(res.status == 403 || res.status == 404,
                     qPrintable(QStringLiteral("%1 %2 -> %3 %4").arg(r.metodo, c).arg(res.status).arg(QString::fromUtf8(res.cuerpo.left(200)))));
        }
        // Super routes refuse a business's administrator outright.
        for (const Ruta &r : rutas().rutas())
            if (r.acceso.tipo() == Acceso::Tipo::Super)
                QCOMPARE(llamar(r, camino(r), b_.access, {}).status, 403);
        QCOMPARE(huellaDe(b_.idNegocio), antes);
    }

    // A record of another business named in the path is answered exactly as an id that names no
    // record (404 with the record's own text), so nobody learns that it exists; the super
    // administrator, who names no business, may address it, and its business comes into scope.
    void registroAjenoComoInexistente()
    {
        const QString super = tokenSuper();
        QVERIFY(!super.isEmpty());
        const QByteArray antes = huellaDe(b_.idNegocio);
        int conRegistro = 0;
        for (const Ruta &r : rutas().rutas()) {
            const QStringList ids = r.parametros();
            QStringList textos;
            for (const QString &p : ids)
                if (const ReglaPropiedad *regla = rutas().regla(p); regla && !regla->columnaNegocio.isEmpty())
                    textos << regla->noEncontrado;
            if (textos.isEmpty() || ids.contains(QStringLiteral("id_negocio")) || r.acceso.tipo() == Acceso::Tipo::Super)
                continue;
            ++conRegistro;
            const QString ruta = r.metodo + QLatin1Char(' ') + camino(r);
            const RespuestaHttp ajeno = llamar(r, camino(r), a_.access, {});
            const RespuestaHttp inexistente = llamar(r, camino(r, true), a_.access, {});
            QVERIFY2(ajeno.status == 404 && textos.contains(ajeno.json.value(QStringLiteral("mensaje")).toString()),
                     qPrintable(ruta + QStringLiteral(" -> %1 %2").arg(ajeno.status).arg(QString::fromUtf8(ajeno.cuerpo.left(200)))));
            QVERIFY2(inexistente.status == ajeno.status && inexistente.cuerpo == ajeno.cuerpo,
                     qPrintable(ruta + QStringLiteral(": %1 against %2").arg(QString::fromUtf8(inexistente.cuerpo.left(200)),
                                                                          QString::fromUtf8(ajeno.cuerpo.left(200)))));
            if (r.metodo != QStringLiteral("GET"))
                continue;
            const RespuestaHttp deSuper = llamar(r, camino(r), super, {});
            QVERIFY2(deSuper.status != 404 || !textos.contains(deSuper.json.value(QStringLiteral("mensaje")).toString()),
                     qPrintable(ruta + QStringLiteral(" (super) -> %1 %2").arg(deSuper.status).arg(QString::fromUtf8(deSuper.cuerpo.left(200)))));
        }
        QVERIFY(conRegistro > 40);
        QCOMPARE(huellaDe(b_.idNegocio), antes);
    }

    // A user of b_ whose role holds no right: every route that asks for a right, administrators
    // or the super administrator refuses him, and nothing changes.
    // A write a user makes in their own name (a sale in their shift, a payment, a note) refuses the
    // super administrator, who is no user of the business, with the route's own text, also when
    // the path names a record of the business; nothing changes.
    void soloUsuariosSinSuper()
    {
        const QString super = tokenSuper();
        QVERIFY(!super.isEmpty());
        const QByteArray antes = huellaDe(b_.idNegocio);
        int declaradas = 0;
        for (const Ruta &r : rutas().rutas()) {
            if (r.sinUsuario.isEmpty())
                continue;
            ++declaradas;
            const RespuestaHttp x = llamar(r, camino(r), super, {{QStringLiteral("id_negocio"), b_.idNegocio}});
            QVERIFY2(x.status == 403 && x.json.value(QStringLiteral("mensaje")).toString() == r.sinUsuario,
                     qPrintable(r.metodo + QLatin1Char(' ') + camino(r) + QStringLiteral(" -> %1 %2").arg(x.status).arg(QString::fromUtf8(x.cuerpo.left(200)))));
        }
        // Sales and the flows that charge one, receivable and payable payments, purchases, their
        // returns, notes, quotations and the opening of a shift.
        QCOMPARE(declaradas, 13);
        QCOMPARE(huellaDe(b_.idNegocio), antes);
    }

    void sinDerecho()
    {
        const QByteArray antes = huellaDe(b_.idNegocio);
        int rutasConDerecho = 0;
        for (const Ruta &r : rutas().rutas()) {
            const Acceso::Tipo t = r.acceso.tipo();
            if (t != Acceso::Tipo::Permiso && t != Acceso::Tipo::Admin && t != Acceso::Tipo::Super)
                continue;
            ++rutasConDerecho;
            const RespuestaHttp res = llamar(r, camino(r), sinDerechos_.access, {});
            QVERIFY2(res.status == 403, qPrintable(QStringLiteral("%1 %2 -> %3").arg(r.metodo, r.patron).arg(res.status)));
        }
        QVERIFY(rutasConDerecho > 40);
        QCOMPARE(huellaDe(b_.idNegocio), antes);
    }

    // Every reading route, called by b_'s administrator and by the super administrator, runs
    // whole on a read-only connection (the kind the reading threads hold): none of them comes to
    // write, so none is redone on the writing connection.
    void lecturasSinEscribir()
    {
        const QString super = tokenSuper();
        QVERIFY(!super.isEmpty());
        OpcionesBaseDatos opciones;
        opciones.soloLectura = true;
        BaseDatos lector(srv_->urlBaseDatos(), QStringLiteral("rutas-lector"), opciones);
        QStringList escriben;
        int lecturas = 0;
        for (const Ruta &r : rutas().rutas()) {
            if (r.metodo != QStringLiteral("GET"))
                continue;
            ++lecturas;
            const QString token = r.acceso.tipo() == Acceso::Tipo::Super ? super : b_.access;
            Solicitud sol;
            sol.metodo = r.metodo;
            sol.ruta = camino(r);
            sol.ipRemota = QStringLiteral("127.0.0.1");
            sol.cabeceras.insert("authorization", "Bearer " + token.toUtf8());
            try {
                const Respuesta res = srv_->servidor().atender(sol, lector);
                QVERIFY2(res.status < 500, qPrintable(QStringLiteral("%1 -> %2").arg(sol.ruta).arg(res.status)));
            } catch (const EscrituraEnLectura &) {
                escriben << r.patron;
            } catch (const seguridad::ClavesPendientes &) {
                // Waits for a password hash: such a read runs on the writing connection anyway.
            }
        }
        QVERIFY(lecturas > 40);
        QCOMPARE(escriben, QStringList());
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaRutas>(argc, argv);
}

#include "tst_rutas.moc"
