// Cash register over real HTTP: one open shift per user, movements, close by count, replays
// of the idempotency key, isolation between users and businesses, shifts forgotten on an
// earlier day, the monthly close, the shift's detail with its cash count, and the register in
// the accounting books. Runs on SQLite, and again on PostgreSQL when available.
#include "suite_servidor.h"
#include "ventas_prueba.h"
#include "core/base_datos.h"
#include "modulos/caja.h"
#include "core/http.h"
#include "core/servicios.h"

#include <QDate>
#include <QJsonArray>
#include <QtTest>

// The slots below use the businesses a_ and b_, the HTTP client http_ and the server srv_
// inherited from SuiteServidor. QtTest runs the private slots in declaration order, so
// turnoCompleto sees a_ with no earlier shift. The later slots register fresh businesses wherever
// they need a clean register.
class PruebaCaja : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // Opens a shift for the caller of n with the given base in pesos. Callers that do not test
    // replays leave the idempotency key empty.
    RespuestaHttp abrir(const NegocioPrueba &n, double base, const QByteArray &clave = {})
    {
        return http_->post(QStringLiteral("/api/caja/abrir"),
                           {{QStringLiteral("id_negocio"), n.idNegocio}, {QStringLiteral("base_inicial"), base}}, n.access, clave);
    }
    // The category follows the type: "entrada" gets "otro_ingreso" and every other type, including
    // invalid ones, gets "gasto". A refusal of a bad type therefore comes from the type field
    // alone.
    RespuestaHttp mover(const NegocioPrueba &n, qint64 sesion, const QString &tipo, double monto, const QByteArray &clave = {})
    {
        return http_->post(QStringLiteral("/api/caja/%1/movimiento").arg(sesion),
                           {{QStringLiteral("tipo"), tipo},
                            {QStringLiteral("categoria"), tipo == QStringLiteral("entrada") ? QStringLiteral("otro_ingreso") : QStringLiteral("gasto")},
                            {QStringLiteral("concepto"), QStringLiteral("Movimiento de prueba")},
                            {QStringLiteral("monto"), monto}},
                           n.access, clave);
    }
    // Sends only the counted cash. The expected balance and the difference come back from the
    // server.
    RespuestaHttp cerrar(const NegocioPrueba &n, qint64 sesion, double contado, const QByteArray &clave = {})
    {
        return http_->post(QStringLiteral("/api/caja/%1/cerrar").arg(sesion), {{QStringLiteral("saldo_contado"), contado}}, n.access, clave);
    }

private slots:
    // Registers two businesses. The first serves as a_, holding the shifts under test, and the
    // second as b_, the outsider used for isolation checks.
    void initTestCase()
    {
        iniciar({{QStringLiteral("cajaa")}, {QStringLiteral("cajab")}});
    }

    // Expects a_ to have no session rows yet: the numbering check below wants 1 and the row count
    // wants exactly one shift.
    void turnoCompleto()
    {
        const QString base = QStringLiteral("/api/caja/%1").arg(a_.idNegocio);
        RespuestaHttp r = http_->get(base + QStringLiteral("/actual"), a_.access);
        QCOMPARE(r.status, 200);
        // With no open shift, "caja" is null rather than absent or an error.
        QVERIFY(r.json.value(QStringLiteral("caja")).isNull());
        // No suggestion until the setting holds one.
        r = http_->get(base + QStringLiteral("/base-sugerida"), a_.access);
        QCOMPARE(r.json.value(QStringLiteral("base_sugerida")).toDouble(), 0.0);
        QVERIFY(r.json.value(QStringLiteral("origen")).isNull());
        // Once the business setting holds a value, the suggestion reports it with origin
        // "configuracion".
        QCOMPARE(http_->put(QStringLiteral("/api/negocio/%1/config").arg(a_.idNegocio), {{QStringLiteral("caja_base_sugerida"), 150000}}, a_.access).status, 200);
        r = http_->get(base + QStringLiteral("/base-sugerida"), a_.access);
        QCOMPARE(r.json.value(QStringLiteral("base_sugerida")).toDouble(), 150000.0);
        QCOMPARE(r.json.value(QStringLiteral("origen")).toString(), QStringLiteral("configuracion"));

        // Opening, replayed by its key: one shift.
        const RespuestaHttp a1 = abrir(a_, 100000.0, "caja-abrir-1");
        // Opening answers 201 and returns the created shift under "caja".
        QCOMPARE(a1.status, 201);
        const QJsonObject caja = a1.json.value(QStringLiteral("caja")).toObject();
        const qint64 id = caja.value(QStringLiteral("id_caja_sesion")).toInteger();
        QVERIFY(id > 0);
        QCOMPARE(caja.value(QStringLiteral("base_inicial")).toDouble(), 100000.0);
        // With no movements yet, the expected balance equals the base.
        QCOMPARE(caja.value(QStringLiteral("saldo_esperado_actual")).toDouble(), 100000.0);
        QVERIFY(!caja.value(QStringLiteral("fecha_apertura")).toString().isEmpty());
        QCOMPARE(caja.value(QStringLiteral("numero")).toInteger(), 1);
        // Replaying the same key and body gives back the stored answer, status and JSON alike. The
        // row count that follows proves no second shift was created.
        const RespuestaHttp a2 = abrir(a_, 100000.0, "caja-abrir-1");
        QCOMPARE(a2.status, 201);
        QCOMPARE(a2.json, a1.json);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM caja_sesiones WHERE id_negocio = %1").arg(a_.idNegocio)), 1);
        // A second opening of the same user is refused.
        const RespuestaHttp a3 = abrir(a_, 5000.0, "caja-abrir-2");
        // A fresh key does not get past the one-open-shift-per-user rule: the conflict is 409.
        QCOMPARE(a3.status, 409);
        QCOMPARE(a3.json.value(QStringLiteral("error")).toString(), QStringLiteral("Ya tienes una caja abierta"));
        // The same key with another body.
        QCOMPARE(abrir(a_, 1.0, "caja-abrir-1").status, 422);

        // Movements: an entry (replayed once), an exit, and refusals.
        const RespuestaHttp m1 = mover(a_, id, QStringLiteral("entrada"), 50000.0, "mov-1");
        // The first use of key "mov-1" creates the entry.
        QCOMPARE(m1.status, 201);
        // The replay returns the same JSON. The count of two movements further down shows the
        // replay added no row.
        QCOMPARE(mover(a_, id, QStringLiteral("entrada"), 50000.0, "mov-1").json, m1.json);
        QCOMPARE(mover(a_, id, QStringLiteral("salida"), 20000.5).status, 201);
        // At this point the drawer holds 100,000 + 50,000 − 20,000.5 = 129,999.5, so an exit of
        // 10,000,000 is refused with 422.
        QCOMPARE(mover(a_, id, QStringLiteral("salida"), 10000000.0).status, 422);   // more than the drawer holds
        // An unknown type gives 400, and so does a zero amount on the next line; neither is
        // stored.
        QCOMPARE(mover(a_, id, QStringLiteral("retiro"), 10.0).status, 400);
        QCOMPARE(mover(a_, id, QStringLiteral("entrada"), 0.0).status, 400);
        r = http_->get(base + QStringLiteral("/actual"), a_.access);
        const QJsonObject abierta = r.json.value(QStringLiteral("caja")).toObject();
        QCOMPARE(abierta.value(QStringLiteral("total_entradas")).toDouble(), 50000.0);
        QCOMPARE(abierta.value(QStringLiteral("total_salidas")).toDouble(), 20000.5);
        // 100,000 + 50,000 − 20,000.5 = 129,999.5.
        QCOMPARE(abierta.value(QStringLiteral("saldo_esperado_actual")).toDouble(), 129999.5);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM caja_movimientos WHERE id_caja_sesion = %1").arg(id)), 2);
        // Amounts are stored as integer cents: 5,000,000 + 2,000,050 = 7,000,050. The refused
        // movements left nothing behind.
        QCOMPARE(contar(QStringLiteral("SELECT SUM(monto) FROM caja_movimientos WHERE id_caja_sesion = %1").arg(id)), 7000050);

        // The detail lists the base and each movement with the balance after it.
        r = http_->get(QStringLiteral("/api/caja/%1/detalle").arg(id), a_.access);
        QCOMPARE(r.status, 200);
        const QJsonArray filas = r.json.value(QStringLiteral("filas")).toArray();
        // Three rows: the opening base first, then the two movements in order.
        QCOMPARE(filas.size(), 3);
        QCOMPARE(filas.at(1).toObject().value(QStringLiteral("entrada")).toDouble(), 50000.0);
        // The running balance after the entry is 100,000 + 50,000.
        QCOMPARE(filas.at(1).toObject().value(QStringLiteral("saldo")).toDouble(), 150000.0);
        QCOMPARE(filas.at(2).toObject().value(QStringLiteral("salida")).toDouble(), 20000.5);
        QCOMPARE(filas.at(2).toObject().value(QStringLiteral("saldo")).toDouble(), 129999.5);
        QVERIFY(r.json.contains(QStringLiteral("titulo")) && r.json.contains(QStringLiteral("columnas")) && r.json.contains(QStringLiteral("totales")));

        // Close with a shortage; replayed by its key; a second close is refused.
        const RespuestaHttp c1 = cerrar(a_, id, 125000.0, "cerrar-1");
        QCOMPARE(c1.status, 200);
        // The expected balance at close matches the running balance of the open shift.
        QCOMPARE(c1.json.value(QStringLiteral("saldo_esperado")).toDouble(), 129999.5);
        // The difference is counted minus expected: 125,000 − 129,999.5 = −4,999.5, a shortage.
        QCOMPARE(c1.json.value(QStringLiteral("diferencia")).toDouble(), -4999.5);
        QCOMPARE(cerrar(a_, id, 125000.0, "cerrar-1").json, c1.json);
        // Without the key, a second close of the same shift is a 409 conflict. With the key
        // (previous line) it is a replay.
        QCOMPARE(cerrar(a_, id, 125000.0).status, 409);
        // A closed shift takes no more movements.
        QCOMPARE(mover(a_, id, QStringLiteral("entrada"), 10.0).status, 409);
        QVERIFY(http_->get(base + QStringLiteral("/actual"), a_.access).json.value(QStringLiteral("caja")).isNull());
        // The stored difference is in cents: −4,999.5 × 100 = −499,950.
        QCOMPARE(contar(QStringLiteral("SELECT diferencia FROM caja_sesiones WHERE id_caja_sesion = %1").arg(id)), -499950);

        // Audit trail.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE entidad = 'CAJA' AND accion = 'ABRIR' AND id_negocio = %1").arg(a_.idNegocio)), 1);
        // Exactly one close is audited even though the close was sent three times.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE entidad = 'CAJA' AND accion = 'CERRAR' AND id_negocio = %1").arg(a_.idNegocio)), 1);
        // Two movement audits: the replay and the refused attempts added none.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE entidad = 'MOVIMIENTO_CAJA' AND accion = 'CREAR' AND id_negocio = %1").arg(a_.idNegocio)), 2);

        // The next shift takes the next number.
        const RespuestaHttp otra = abrir(a_, 0.0);
        // A new shift of a_ after the close takes the next number.
        QCOMPARE(otra.status, 201);
        QCOMPARE(otra.json.value(QStringLiteral("caja")).toObject().value(QStringLiteral("numero")).toInteger(), 2);
        // Closing this shift leaves the a_ admin free to open again in the next slot; an open
        // shift would make that opening a 409.
        QVERIFY(cerrar(a_, otra.json.value(QStringLiteral("caja")).toObject().value(QStringLiteral("id_caja_sesion")).toInteger(), 0.0).status == 200);
    }

    // Three extra users of a_ with different rights. The cashier has only manual cash movements,
    // the seller only sales, and the warehouse role only inventory viewing.
    void aislamientoYDerechos()
    {
        const NegocioPrueba cajero = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("cajero_caja"), QStringLiteral("Cajero"),
                                                        {{QStringLiteral("MOVIMIENTOS_CAJA"), QJsonArray{QStringLiteral("ver"), QStringLiteral("crear")}}});
        const NegocioPrueba vendedor = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("vendedor_caja"), QStringLiteral("Vendedor"),
                                                          {{QStringLiteral("VENTAS"), QJsonArray{QStringLiteral("ver"), QStringLiteral("crear")}}});
        const NegocioPrueba bodega = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("bodega_caja"), QStringLiteral("Bodega"),
                                                        {{QStringLiteral("INVENTARIO"), QJsonArray{QStringLiteral("ver")}}});
        const RespuestaHttp ra = abrir(a_, 1000.0);
        // The admin opens first so the cashier's actions can be aimed at a shift owned by someone
        // else in the same business.
        QCOMPARE(ra.status, 201);
        const qint64 deAdmin = ra.json.value(QStringLiteral("caja")).toObject().value(QStringLiteral("id_caja_sesion")).toInteger();
        // Each user has a shift of his own.
        const RespuestaHttp rc = abrir(cajero, 2000.0);
        // A second user of the same business opens alongside the admin; the one-shift rule is per
        // user.
        QCOMPARE(rc.status, 201);
        const qint64 deCajero = rc.json.value(QStringLiteral("caja")).toObject().value(QStringLiteral("id_caja_sesion")).toInteger();
        // The current-shift query answers with the caller's own shift, not the admin's.
        QCOMPARE(http_->get(QStringLiteral("/api/caja/%1/actual").arg(a_.idNegocio), cajero.access)
                     .json.value(QStringLiteral("caja")).toObject().value(QStringLiteral("id_caja_sesion")).toInteger(), deCajero);
        // Another user's shift of the same business: refused.
        QCOMPARE(mover(cajero, deAdmin, QStringLiteral("entrada"), 10.0).status, 403);
        // Closing someone else's shift in the same business is forbidden (403), not hidden.
        QCOMPARE(cerrar(cajero, deAdmin, 10.0).status, 403);
        // Another business's shift: not found; another business in the path: forbidden.
        QCOMPARE(mover(b_, deAdmin, QStringLiteral("entrada"), 10.0).status, 404);
        // Seen from b_, a shift id of a_ does not exist (404), for closing and for the detail
        // alike.
        QCOMPARE(cerrar(b_, deAdmin, 10.0).status, 404);
        QCOMPARE(http_->get(QStringLiteral("/api/caja/%1/detalle").arg(deAdmin), b_.access).status, 404);
        // When a_ is named in the path, b_'s token is forbidden (403) instead.
        QCOMPARE(http_->get(QStringLiteral("/api/caja/%1/actual").arg(a_.idNegocio), b_.access).status, 403);
        // Opening with b_'s token is refused even though the business is given in the body.
        QCOMPARE(http_->post(QStringLiteral("/api/caja/abrir"), {{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("base_inicial"), 1}}, b_.access).status, 403);
        // Rights: a seller opens and closes from the point of sale but records no manual movement;
        // a role without either right does neither.
        const RespuestaHttp rv = abrir(vendedor, 0.0);
        // The sales right alone is enough to open a shift.
        QCOMPARE(rv.status, 201);
        // Recording a manual movement needs a right the seller lacks.
        QCOMPARE(mover(vendedor, rv.json.value(QStringLiteral("caja")).toObject().value(QStringLiteral("id_caja_sesion")).toInteger(),
                       QStringLiteral("entrada"), 10.0).status, 403);
        // With neither right, opening is refused.
        QCOMPARE(abrir(bodega, 0.0).status, 403);
        // The monthly preview needs more than the cashier's movement rights.
        QCOMPARE(http_->get(QStringLiteral("/api/caja/%1/cierre-mensual/preview?anio=2025&mes=1").arg(a_.idNegocio), cajero.access).status, 403);
        // The question sales ask.
        ContextoPrueba ctx(*srv_, a_.idNegocio, a_.idUsuario);
        // turnoAbierto gives an optional shift id. value_or(0) turns "none" into 0, which never
        // equals a real id.
        QCOMPARE(caja::turnoAbierto(*ctx, a_.idNegocio, cajero.idUsuario).value_or(0), deCajero);
        // The warehouse user never opened, so there is no shift.
        QVERIFY(!caja::turnoAbierto(*ctx, a_.idNegocio, bodega.idUsuario));
        // The cashier's open shift of a_ is not found when asked under b_.
        QVERIFY(!caja::turnoAbierto(*ctx, b_.idNegocio, cajero.idUsuario));
        QCOMPARE(cerrar(a_, deAdmin, 1000.0).status, 200);
        // Counting exactly the 2,000 base leaves a zero difference.
        QCOMPARE(cerrar(cajero, deCajero, 2000.0).json.value(QStringLiteral("diferencia")).toDouble(), 0.0);
    }

    // Uses a fresh business c so its only session is the backdated one written below.
    void olvidadaYCierreMensual()
    {
        // A shift of last month left open, with a cash entry: the fixture writes it directly.
        const NegocioPrueba c = registrarNegocio(*http_, QStringLiteral("cajac"));
        // Day 10 exists in every month, so the date built from last month is always valid.
        const QDate mesPasado = srv_->hoyNegocio().addMonths(-1);
        const QString fecha = QDate(mesPasado.year(), mesPasado.month(), 10).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T09:00:00");
        // The row is written straight to the table to create a shift opened last month, bypassing
        // the opening rules. Numero 900 and a base of 5,000,000 cents (50,000) are set by hand,
        // and RETURNING gives back its id.
        const qint64 vieja = srv_->db().insertar(QStringLiteral(
            "INSERT INTO caja_sesiones (id_negocio, id_usuario, numero, estado, base_inicial, fecha_apertura) "
            "VALUES (:n, :u, 900, 'abierta', 5000000, :f) RETURNING id_caja_sesion"),
            {{":n", c.idNegocio}, {":u", c.idUsuario}, {":f", fecha}});
        // An entry of 2,500,000 cents (25,000) on the same date, so the drawer should hold 75,000.
        srv_->db().ejecutar(QStringLiteral("INSERT INTO caja_movimientos (id_caja_sesion, id_negocio, id_usuario, tipo, categoria, concepto, monto, fecha) "
                                           "VALUES (:s, :n, :u, 'entrada', 'otro_ingreso', 'Venta vieja', 2500000, :f)"),
                            {{":s", vieja}, {":n", c.idNegocio}, {":u", c.idUsuario}, {":f", fecha}});
        const QString base = QStringLiteral("/api/caja/%1").arg(c.idNegocio);

        // The month is pending; the forgotten shift was closed without a count.
        RespuestaHttp r = http_->get(base + QStringLiteral("/mes-pendiente"), c.access);
        // After this request the backdated shift is already marked cerrada with cierre_automatico
        // 1, as the checks right after show.
        QCOMPARE(r.status, 200);
        const QJsonObject p = r.json.value(QStringLiteral("pendiente")).toObject();
        QCOMPARE(p.value(QStringLiteral("anio")).toInteger(), mesPasado.year());
        QCOMPARE(p.value(QStringLiteral("mes")).toInteger(), mesPasado.month());
        QVERIFY(!p.value(QStringLiteral("nombre_mes")).toString().isEmpty());
        // Reads the state straight from the table, independent of the API.
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT estado FROM caja_sesiones WHERE id_caja_sesion = :s"), {{":s", vieja}}).toString(), QStringLiteral("cerrada"));
        QCOMPARE(contar(QStringLiteral("SELECT cierre_automatico FROM caja_sesiones WHERE id_caja_sesion = %1").arg(vieja)), 1);
        // The cash left in that drawer is the suggested base.
        r = http_->get(base + QStringLiteral("/base-sugerida"), c.access);
        // The cash left in the forgotten drawer, 50,000 + 25,000 = 75,000, becomes the suggestion.
        QCOMPARE(r.json.value(QStringLiteral("base_sugerida")).toDouble(), 75000.0);
        QCOMPARE(r.json.value(QStringLiteral("origen")).toString(), QStringLiteral("caja_anterior"));

        // Openings are refused while the month is pending, naming it.
        r = abrir(c, 75000.0);
        // The refusal names the pending month in "mes_pendiente" so the client can point to it.
        QCOMPARE(r.status, 409);
        QCOMPARE(r.json.value(QStringLiteral("mes_pendiente")).toObject().value(QStringLiteral("mes")).toInteger(), mesPasado.month());

        // The preview.
        const QString preview = base + QStringLiteral("/cierre-mensual/preview?anio=%1&mes=%2").arg(mesPasado.year()).arg(mesPasado.month());
        r = http_->get(preview, c.access);
        QCOMPARE(r.status, 200);
        const QJsonObject meta = r.json.value(QStringLiteral("meta")).toObject();
        // One session in the month, counted as not cash-counted because it was closed
        // automatically. None is left open, so the month may be closed.
        QCOMPARE(meta.value(QStringLiteral("cantidad_sesiones")).toInteger(), 1);
        QCOMPARE(meta.value(QStringLiteral("sesiones_sin_arquear")).toInteger(), 1);
        QCOMPARE(meta.value(QStringLiteral("cajas_sin_cerrar")).toInteger(), 0);
        QCOMPARE(meta.value(QStringLiteral("puede_cerrar")), QJsonValue(true));
        const QJsonObject t = r.json.value(QStringLiteral("totales")).toObject();
        // Totals come back in pesos: the 5,000,000 and 2,500,000 cents of the fixture are 50,000
        // and 25,000.
        QCOMPARE(t.value(QStringLiteral("base")).toDouble(), 50000.0);
        QCOMPARE(t.value(QStringLiteral("entradas")).toDouble(), 25000.0);
        QCOMPARE(t.value(QStringLiteral("esperado")).toDouble(), 75000.0);
        // With no count taken, "contado" is null rather than zero.
        QVERIFY(t.value(QStringLiteral("contado")).isNull());
        QCOMPARE(r.json.value(QStringLiteral("filas")).toArray().size(), 1);
        // Month 13 is rejected as a bad request.
        QCOMPARE(http_->get(base + QStringLiteral("/cierre-mensual/preview?anio=2025&mes=13"), c.access).status, 400);
        // A user of another business cannot see c's preview.
        QCOMPARE(http_->get(preview, a_.access).status, 403);

        // The current month cannot be closed; the pending one can, once (replayed by its key).
        const QDate hoy = srv_->hoyNegocio();
        // The month still running cannot be closed (422).
        QCOMPARE(http_->post(base + QStringLiteral("/cierre-mensual"), {{QStringLiteral("anio"), hoy.year()}, {QStringLiteral("mes"), hoy.month()}}, c.access).status, 422);
        const QJsonObject cuerpo{{QStringLiteral("anio"), mesPasado.year()}, {QStringLiteral("mes"), mesPasado.month()}, {QStringLiteral("notas"), QStringLiteral("Revisado")}};
        // The first close of the pending month creates it (201).
        const RespuestaHttp m1 = http_->post(base + QStringLiteral("/cierre-mensual"), cuerpo, c.access, "mes-1");
        QCOMPARE(m1.status, 201);
        // The same key replays the stored answer.
        QCOMPARE(http_->post(base + QStringLiteral("/cierre-mensual"), cuerpo, c.access, "mes-1").json, m1.json);
        // A new key for an already closed month is a 409 conflict, and the table keeps a single
        // row.
        QCOMPARE(http_->post(base + QStringLiteral("/cierre-mensual"), cuerpo, c.access, "mes-2").status, 409);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM caja_cierres_mensuales WHERE id_negocio = %1").arg(c.idNegocio)), 1);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE entidad = 'CIERRE_MENSUAL' AND accion = 'CREAR' AND id_negocio = %1").arg(c.idNegocio)), 1);
        // Once closed, nothing is pending any more.
        QVERIFY(http_->get(base + QStringLiteral("/mes-pendiente"), c.access).json.value(QStringLiteral("pendiente")).isNull());
        // The preview of that month now reports it can no longer be closed.
        QCOMPARE(http_->get(preview, c.access).json.value(QStringLiteral("meta")).toObject().value(QStringLiteral("puede_cerrar")), QJsonValue(false));
        // Openings go through again.
        QCOMPARE(abrir(c, 75000.0).status, 201);
    }
    // A sale's payments recorded into the seller's shift: only cash moves the drawer.
    void pagosDeVenta()
    {
        // A fresh business d, whose admin opens a shift with a base of 10,000.
        const NegocioPrueba d = registrarNegocio(*http_, QStringLiteral("cajad"));
        const RespuestaHttp ra = abrir(d, 10000.0);
        QCOMPARE(ra.status, 201);
        const qint64 id = ra.json.value(QStringLiteral("caja")).toObject().value(QStringLiteral("id_caja_sesion")).toInteger();
        ContextoPrueba ctx(*srv_, d.idNegocio, d.idUsuario);
        Contexto &c = *ctx;
        // The sale side finds the shift through turnoAbierto, as a sale would.
        QCOMPARE(caja::turnoAbierto(c, d.idNegocio, d.idUsuario).value_or(0), id);
        // metodoPago is left unset here, and the drawer still takes the amount as cash
        // (total_entradas 25,000 below).
        caja::PagoEnCaja efectivo;
        efectivo.idCajaSesion = id;
        efectivo.concepto = QStringLiteral("Venta #1");
        // 2,500,000 cents is 25,000.
        efectivo.montoCentavos = 2500000;
        efectivo.idReferencia = 1;
        // registrarPago returns a positive id for the recorded row.
        QVERIFY(caja::registrarPago(c, efectivo) > 0);
        // A copy of the cash payment with a card method and 900,000 cents (9,000).
        caja::PagoEnCaja tarjeta = efectivo;
        tarjeta.metodoPago = QStringLiteral("Datáfono");
        tarjeta.montoCentavos = 900000;
        QVERIFY(caja::registrarPago(c, tarjeta) > 0);
        const QJsonObject actual = http_->get(QStringLiteral("/api/caja/%1/actual").arg(d.idNegocio), d.access).json.value(QStringLiteral("caja")).toObject();
        // Only the cash payment counts: 10,000 + 25,000 = 35,000. The 9,000 card payment is left
        // out.
        QCOMPARE(actual.value(QStringLiteral("total_entradas")).toDouble(), 25000.0);
        QCOMPARE(actual.value(QStringLiteral("saldo_esperado_actual")).toDouble(), 35000.0);
        const QJsonArray filas = http_->get(QStringLiteral("/api/caja/%1/detalle").arg(id), d.access).json.value(QStringLiteral("filas")).toArray();
        // Base row, cash payment, card payment.
        QCOMPARE(filas.size(), 3);
        // The card row leaves the running balance at 35,000.
        QCOMPARE(filas.at(2).toObject().value(QStringLiteral("saldo")).toDouble(), 35000.0);
        // The card payment is listed for the record: no cash entry, its method and amount in the concept.
        const QJsonObject conTarjeta = filas.at(2).toObject();
        QCOMPARE(conTarjeta.value(QStringLiteral("entrada")).toDouble(), 0.0);
        QCOMPARE(conTarjeta.value(QStringLiteral("informativo")), QJsonValue(true));
        // The concept shows the method and the card amount in pesos with a dot as thousands
        // separator: 900,000 cents becomes "$ 9.000".
        QCOMPARE(conTarjeta.value(QStringLiteral("concepto")).toString(), QStringLiteral("Venta #1 · Datáfono $ 9.000, no entra a la caja"));
        // Another business's caller cannot write into it; a closed shift takes nothing.
        ContextoPrueba ajeno(*srv_, a_.idNegocio, a_.idUsuario);
        // The flag stays false if no exception is thrown or the status differs, so QVERIFY fails
        // in both cases.
        bool negado = false;
        try {
            // The context belongs to a_, so d's shift is not found from it (404).
            caja::registrarPago(*ajeno, efectivo);
        } catch (const ErrorApi &e) {
            negado = e.status() == 404;
        }
        QVERIFY(negado);
        // Counting the 35,000 exactly leaves no difference.
        QCOMPARE(cerrar(d, id, 35000.0).json.value(QStringLiteral("diferencia")).toDouble(), 0.0);
        bool cerrada = false;
        try {
            // The same payment into the now closed shift is a 409 conflict.
            caja::registrarPago(c, efectivo);
        } catch (const ErrorApi &e) {
            cerrada = e.status() == 409;
        }
        QVERIFY(cerrada);
    }

    // A day of sales (one split with a card), a manual entry and exit, a support document paid
    // from the drawer, and a close that counts short, over or exact.
    void diaEnLosLibros_data()
    {
        // The difference the close will count against the expected balance: a shortage, an overage
        // and an exact count.
        QTest::addColumn<double>("diferencia");
        QTest::newRow("faltante") << -5000.0;
        QTest::newRow("sobrante") << 3000.0;
        QTest::newRow("cuadra") << 0.0;
    }
    // Runs once per data row, each time in a new business.
    void diaEnLosLibros()
    {
        QFETCH(double, diferencia);
        // The counter lives across the three rows, so the businesses get distinct names:
        // cajalibros1, cajalibros2 and cajalibros3.
        static int dia = 0;
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("cajalibros%1").arg(++dia));
        // Sets inventario_permitir_negativo before the rice product is sold.
        QCOMPARE(http_->put(QStringLiteral("/api/negocio/%1/config").arg(n.idNegocio), {{QStringLiteral("inventario_permitir_negativo"), true}},
                            n.access).status, 200);
        // The product's price is 11,900.
        const qint64 arroz = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Arroz"), 11900));
        // Opens with a base of 100,000, the starting point of the expected balance and of the cash
        // account's movement.
        const qint64 id = abrir(n, 100000.0).json.value(QStringLiteral("caja")).toObject().value(QStringLiteral("id_caja_sesion")).toInteger();
        QVERIFY(id > 0);
        // Two units of rice for 23,800, which becomes the first cash entry.
        QCOMPARE(registrarVenta(*http_, n, cuerpoVenta(n, {lineaProducto(arroz, 2, 23800)})).status, 201);
        // A mixed sale of 11,900: 5,000 in cash enters the drawer, while 6,900 on card appears
        // later only in account 111005.
        QCOMPARE(registrarVentaMixta(*http_, n, arroz, 5000, 6900).status, 201);
        QCOMPARE(mover(n, id, QStringLiteral("entrada"), 50000.0).status, 201);
        QCOMPARE(mover(n, id, QStringLiteral("salida"), 20000.0).status, 201);
        // A supplier for the support document, created under a fresh idempotency key.
        const RespuestaHttp prov = http_->post(QStringLiteral("/api/proveedores/"),
                                               {{"id_negocio", n.idNegocio}, {"nit", "71000999"}, {"nombre_empresa", "Aseo Pérez"},
                                                {"tipo_persona", "natural"}, {"obligado_facturar", false}, {"departamento_empresa", "Antioquia"},
                                                {"ciudad_empresa", "Medellín"}, {"direccion_empresa", "Calle 10 # 5-20"}},
                                               n.access, claveNueva());
        QCOMPARE(prov.status, 201);
        // A 30,000 support document paid from the drawer (pagar_con_caja). It becomes the third
        // cash outflow next to the 20,000 manual exit.
        const RespuestaHttp soporte = http_->post(
            QStringLiteral("/api/documentos-soporte/registro"),
            {{"id_negocio", n.idNegocio}, {"id_proveedor", prov.json.value(QStringLiteral("id_proveedor")).toInteger()},
             {"lineas", QJsonArray{QJsonObject{{"descripcion", "Aseo del local"}, {"cantidad", 1}, {"valor_unitario", 30000}}}},
             {"pagar_con_caja", true}, {"tipo_gasto", "servicios"}, {"retencion_concepto", QJsonValue::Null}},
            n.access, claveNueva());
        // The document must be accepted; otherwise the expected balance below would not hold.
        QCOMPARE(soporte.status, 201);
        // 100.000 + 23.800 + 5.000 + 50.000 − 20.000 − 30.000
        const double esperado = 128800.0;
        // Counted = expected + difference. For the shortage row that is 123,800, and the server
        // answers −5,000.
        QCOMPARE(cerrar(n, id, esperado + diferencia).json.value(QStringLiteral("diferencia")).toDouble(), diferencia);

        // The detail: the entry and exit columns add up to the totals and carry only cash; the
        // count is in `meta` for the client's "Arqueo de caja".
        const QJsonObject d = http_->get(QStringLiteral("/api/caja/%1/detalle").arg(id), n.access).json;
        // The totals must agree with the rows, and the count of the close is reported under
        // "meta".
        const QJsonObject totales = d.value(QStringLiteral("totales")).toObject(), meta = d.value(QStringLiteral("meta")).toObject();
        double entradas = 0, salidas = 0;
        for (const QJsonValue &f : d.value(QStringLiteral("filas")).toArray()) {
            entradas += f.toObject().value(QStringLiteral("entrada")).toDouble();
            salidas += f.toObject().value(QStringLiteral("salida")).toDouble();
        }
        // 23,800 + 5,000 + 50,000 = 78,800. The 6,900 card part adds nothing to the entry column.
        QCOMPARE(entradas, 78800.0);
        // 20,000 manual exit + 30,000 support document = 50,000.
        QCOMPARE(salidas, 50000.0);
        QCOMPARE(totales.value(QStringLiteral("entrada")).toDouble(), entradas);
        QCOMPARE(totales.value(QStringLiteral("salida")).toDouble(), salidas);
        // The last running balance is 100,000 + 78,800 − 50,000 = 128,800.
        QCOMPARE(d.value(QStringLiteral("filas")).toArray().last().toObject().value(QStringLiteral("saldo")).toDouble(), esperado);
        QCOMPARE(meta.value(QStringLiteral("base_inicial")).toDouble(), 100000.0);
        QCOMPARE(meta.value(QStringLiteral("total_entradas")).toDouble(), entradas);
        QCOMPARE(meta.value(QStringLiteral("total_salidas")).toDouble(), salidas);
        QCOMPARE(meta.value(QStringLiteral("saldo_esperado")).toDouble(), esperado);
        // The counted amount sent at close is reported back as given.
        QCOMPARE(meta.value(QStringLiteral("saldo_contado")).toDouble(), esperado + diferencia);
        QCOMPARE(meta.value(QStringLiteral("diferencia")).toDouble(), diferencia);

        // The books: every voucher balances, and the cash account moves as the drawer did, from
        // the base to what was counted.
        const QString hoy = srv_->hoyNegocio().toString(Qt::ISODate);
        // Both books are checked with the same assertions.
        for (const QString &ruta : {QStringLiteral("libro-auxiliar"), QStringLiteral("comprobante-diario")}) {
            // The date range is a single day: both bounds take the same %3, today in the business
            // calendar.
            const RespuestaHttp r = http_->get(QStringLiteral("/api/contabilidad/%1/%2?desde=%3&hasta=%3").arg(n.idNegocio).arg(ruta, hoy), n.access);
            QCOMPARE(r.status, 200);
            QMap<QString, qint64> neto, porComprobante;
            for (const QJsonValue &v : r.json.value(QStringLiteral("filas")).toArray()) {
                const QJsonObject f = v.toObject();
                // Debit minus credit in whole cents. llround keeps values such as 23,800.0 × 100
                // from carrying floating-point residue into the sums.
                const qint64 cts = std::llround(f.value(QStringLiteral("debito")).toDouble() * 100) - std::llround(f.value(QStringLiteral("credito")).toDouble() * 100);
                neto[f.value(QStringLiteral("cuenta")).toString()] += cts;
                // Rows are grouped by voucher and date. Every group must net to zero, meaning each
                // voucher balances.
                porComprobante[f.value(QStringLiteral("comprobante")).toString() + QLatin1Char('|') + f.value(QStringLiteral("fecha")).toString()] += cts;
            }
            for (auto it = porComprobante.cbegin(); it != porComprobante.cend(); ++it)
                QVERIFY2(it.value() == 0, qPrintable(ruta + QLatin1Char(' ') + it.key()));
            // The cash account moves from the base to the count. For the shortage row, 123,800 −
            // 100,000 = 23,800, which is 2,380,000 cents of net debit.
            QCOMPARE(neto.value(QStringLiteral("110505")), std::llround((esperado + diferencia - 100000.0) * 100));
            // The 50,000 manual entry is a net credit of 5,000,000 cents.
            QCOMPARE(neto.value(QStringLiteral("4295")), -5000000);   // the manual entry, "Otros ingresos de caja"
            QCOMPARE(neto.value(QStringLiteral("5195")), 2000000);    // the manual exit, "Gastos pagados desde caja"
            QCOMPARE(neto.value(QStringLiteral("5135")), 3000000);    // the support document, booked once
            // The difference is booked on the opposite side. A shortage of −5,000 gives a net
            // debit of 500,000 cents; an overage of 3,000 gives a net credit of 300,000.
            QCOMPARE(neto.value(QStringLiteral("5315")), std::llround(-diferencia * 100));   // "Ajustes de caja"
            // The 6,900 card part of the mixed sale, 690,000 cents, goes to this account and not
            // to the drawer.
            QCOMPARE(neto.value(QStringLiteral("111005")), 690000);   // the card part
        }
    }
};

int main(int argc, char **argv)
{
    // The application object is created before the runner starts; argc and argv are forwarded to
    // it.
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaCaja>(argc, argv);
}

#include "tst_caja.moc"
