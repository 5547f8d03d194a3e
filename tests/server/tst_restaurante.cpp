// The restaurant over HTTP: floor, accounts, rounds, kitchen board, line states, account
// operations and the charge into a sale, on both engines.
#include "servicios_prueba.h"
#include "suite_servidor.h"
#include "ventas_prueba.h"

#include <QJsonArray>

namespace {
QString s(const char *t) { return QString::fromUtf8(t); }
}

// Runs the restaurant endpoints as a Qt Test suite. initTestCase fills the shared fields that
// later slots use. Qt Test runs the slots in declaration order, so the order matters:
// modificadoresYEstacion relies on the Parrilla station before salonYEstaciones deactivates it and
// turns it back on. A cash register opened by one slot is still open in the slots after it. Apart
// from that, each slot creates its own table, so the state of one test's accounts does not leak
// into another's.
class PruebaRestaurante : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // Set once in initTestCase and read-only afterwards: the default zone for new tables, the
    // Parrilla station, and the two seeded items priced at 32000 and 6500. They stay 0 if setup
    // never reaches them.
    qint64 zona_ = 0, estacionParrilla_ = 0, plato_ = 0, bebida_ = 0;
    // Counter for automatic table names. Each unnamed call to crearMesa takes the next value (1,
    // 2, 3, …), so names do not repeat within one run of the suite.
    int mesas_ = 0;

    // Creates a table with capacity 4. A zona of 0 or less falls back to zona_, and an empty name
    // becomes the next counter value. The new id is read from id_mesa in the reply.
    qint64 crearMesa(const QString &nombre = {}, qint64 zona = 0)
    {
        // Tables created here are used without further setup by every slot below that needs a free
        // table.
        const RespuestaHttp r = http_->post(QStringLiteral("/api/salon/mesas"),
                                            {{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("id_zona"), zona > 0 ? zona : zona_},
                                             {QStringLiteral("nombre"), nombre.isEmpty() ? QString::number(++mesas_) : nombre},
                                             {QStringLiteral("capacidad"), 4}},
                                            a_.access);
        // A refused creation is only logged, with its body. The missing id_mesa then reads as 0,
        // and the caller's own checks report the failure.
        if (r.status != 201)
            qWarning() << r.cuerpo;
        // toInteger on an absent key yields 0, so a failed creation returns 0 rather than
        // throwing.
        return r.json.value(QStringLiteral("id_mesa")).toInteger();
    }
    // Opens an account on a table and returns its id. The id sits inside the nested "cuenta"
    // object, not at the top level of the reply.
    qint64 abrirMesa(qint64 mesa, int comensales = 2)
    {
        const RespuestaHttp r = http_->post(QStringLiteral("/api/salon/cuentas"),
                                            {{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("id_mesa"), mesa},
                                             {QStringLiteral("comensales"), comensales}},
                                            a_.access);
        // As in crearMesa, a failure only logs. The nested lookup then yields 0, which callers
        // such as mesaDeExtremoAExtremo reject with QVERIFY(cuenta > 0).
        if (r.status != 201)
            qWarning() << r.cuerpo;
        return r.json.value(QStringLiteral("cuenta")).toObject().value(QStringLiteral("id_cuenta_mesa")).toInteger();
    }
    // Builds one line item of type servicio. nota_libre is added only when a note is given, so an
    // empty note leaves the key absent instead of sending an empty string.
    QJsonObject item(qint64 idServicio, double cantidad, const QString &nota = {})
    {
        QJsonObject o{{QStringLiteral("tipo_item"), QStringLiteral("servicio")}, {QStringLiteral("id_servicio"), idServicio},
                      {QStringLiteral("cantidad"), cantidad}};
        if (!nota.isEmpty())
            o.insert(QStringLiteral("nota_libre"), nota);
        return o;
    }
    // Posts the items as one batch to the account's lines. It returns the whole response so each
    // test can check the status it expects: 201, 404, 409 or 422.
    RespuestaHttp agregar(qint64 cuenta, const QJsonArray &items)
    {
        return http_->post(QStringLiteral("/api/salon/cuentas/%1/lineas").arg(cuenta), {{QStringLiteral("items"), items}}, a_.access);
    }
    // Reads the "cuenta" object from the account's GET. If the request fails or the key is
    // missing, the result is an empty object, and every lookup on it reads as empty or zero.
    QJsonObject leer(qint64 cuenta)
    {
        return http_->get(QStringLiteral("/api/salon/cuentas/%1").arg(cuenta), a_.access).json.value(QStringLiteral("cuenta")).toObject();
    }
    QList<qint64> idsLineas(qint64 cuenta)
    {
        QList<qint64> ids;
        // Each call goes back to the server, so the list reflects deletions and merges made since
        // the account was opened.
        for (const QJsonValue &l : leer(cuenta).value(QStringLiteral("lineas")).toArray())
            ids << l.toObject().value(QStringLiteral("id_detalle_cuenta_mesa")).toInteger();
        return ids;
    }
    // Turns a list of ids into a JSON array of numbers, the shape the send, serve and split routes
    // take under "lineas".
    static QJsonArray arreglo(const QList<qint64> &ids)
    {
        QJsonArray a;
        for (qint64 i : ids)
            a.append(i);
        return a;
    }
    // Sends the given lines to the kitchen. A successful reply carries the new round under
    // "tanda", including its number and its grouping by station.
    RespuestaHttp enviar(qint64 cuenta, const QList<qint64> &ids)
    {
        return http_->post(QStringLiteral("/api/salon/cuentas/%1/enviar-cocina").arg(cuenta), {{QStringLiteral("lineas"), arreglo(ids)}},
                           a_.access);
    }
    // The smallest charge body: a cash sale paid in cash, with no electronic invoice. Tests copy
    // it and add propina, efectivo_recibido or cambio on the copy.
    QJsonObject cobro() const
    {
        return {{QStringLiteral("tipo_venta"), QStringLiteral("Contado")}, {QStringLiteral("metodo_pago"), QStringLiteral("Efectivo")},
                {QStringLiteral("facturar_electronicamente"), false}};
    }

private slots:
    // Sets up the suite with two entries, both of kind restaurante. It then creates the zone, the
    // station and the two priced items that every later slot relies on.
    void initTestCase()
    {
        iniciar({{QStringLiteral("resta"), QStringLiteral("restaurante")}, {QStringLiteral("restb"), QStringLiteral("restaurante")}});
        RespuestaHttp r = http_->post(QStringLiteral("/api/salon/zonas"),
                                      {{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("nombre"), QStringLiteral("Terraza")},
                                       {QStringLiteral("orden"), 1}},
                                      a_.access);
        // A failed check in initTestCase makes Qt Test skip every remaining slot, because nothing
        // below can run without the zone.
        QCOMPARE(r.status, 201);
        zona_ = r.json.value(QStringLiteral("id_zona")).toInteger();
        r = http_->post(QStringLiteral("/api/salon/estaciones"),
                        {{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("nombre"), QStringLiteral("Parrilla")},
                         {QStringLiteral("orden"), 1}},
                        a_.access);
        QCOMPARE(r.status, 201);
        // This station id is used by modificadoresYEstacion to route a dish, and by
        // salonYEstaciones to deactivate and reactivate the station.
        estacionParrilla_ = r.json.value(QStringLiteral("id_estacion")).toInteger();
        // The prices 32000 and 6500 recur in every expected total below. For example, 2 × 32000 +
        // 1.5 × 6500 = 73750.
        plato_ = sembrarServicio(*srv_, a_, QStringLiteral("Bandeja paisa"), 32000);
        bebida_ = sembrarServicio(*srv_, a_, QStringLiteral("Limonada"), 6500);
    }

    // The road of one table: open, add, send, kitchen, serve, charge; the table is free again.
    void mesaDeExtremoAExtremo()
    {
        // The automatic name comes from mesas_, so this table is new and has no account.
        const qint64 mesa = crearMesa();
        const qint64 cuenta = abrirMesa(mesa, 3);
        QVERIFY(cuenta > 0);

        // A second account on the same table is refused and names the open one.
        RespuestaHttp r = http_->post(QStringLiteral("/api/salon/cuentas"),
                                      {{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("id_mesa"), mesa}}, a_.access);
        // 409 is the conflict status. Its body carries the id of the account already open, which
        // is checked on the next line.
        QCOMPARE(r.status, 409);
        QCOMPARE(r.json.value(QStringLiteral("id_cuenta_mesa")).toInteger(), cuenta);

        // Two dishes with a note and one and a half drinks. The fractional quantity 1.5 is
        // accepted and priced.
        r = agregar(cuenta, {item(plato_, 2, QStringLiteral("Sin cebolla")), item(bebida_, 1.5)});
        QCOMPARE(r.status, 201);
        QJsonObject cu = leer(cuenta);
        // 64000 + 9750 = 73750, computed by the server from the unit prices times the quantities.
        QCOMPARE(cu.value(QStringLiteral("total_parcial")).toDouble(), 2 * 32000 + 1.5 * 6500);
        const QJsonArray lineas = cu.value(QStringLiteral("lineas")).toArray();
        QCOMPARE(lineas.size(), 2);
        QCOMPARE(lineas.at(0).toObject().value(QStringLiteral("estado_linea")).toString(), QStringLiteral("pedida"));
        QCOMPARE(lineas.at(0).toObject().value(QStringLiteral("precio_unitario")).toDouble(), 32000.0);
        // numero_tanda is null while a line is only ordered. It gets a round number only when the
        // line is sent.
        QVERIFY(lineas.at(0).toObject().value(QStringLiteral("numero_tanda")).isNull());

        // The floor shows the table occupied with its covers and running total.
        r = http_->get(QStringLiteral("/api/salon/%1/mapa").arg(a_.idNegocio), a_.access);
        QCOMPARE(r.status, 200);
        // tile stays an empty object if the table is not on the map. The size check on the next
        // lines then fails instead of crashing.
        QJsonObject tile;
        for (const QJsonValue &z : r.json.value(QStringLiteral("zonas")).toArray())
            for (const QJsonValue &m : z.toObject().value(QStringLiteral("mesas")).toArray())
                if (m.toObject().value(QStringLiteral("id_mesa")).toInteger() == mesa)
                    tile = m.toObject();
        const QJsonArray abiertas = tile.value(QStringLiteral("cuentas_abiertas")).toArray();
        QCOMPARE(abiertas.size(), 1);
        QCOMPARE(abiertas.at(0).toObject().value(QStringLiteral("comensales")).toInt(), 3);
        // The map's running total equals the account's own total_parcial of 73750.
        QCOMPARE(abiertas.at(0).toObject().value(QStringLiteral("total_parcial")).toDouble(), 73750.0);

        // Only the first line goes: round 1 carries it, with its note, under "no station".
        const QList<qint64> ids = idsLineas(cuenta);
        // Only ids.at(0), the dish, is sent. The drink stays ordered for the second send.
        r = enviar(cuenta, {ids.at(0)});
        QCOMPARE(r.status, 200);
        const QJsonObject tanda = r.json.value(QStringLiteral("tanda")).toObject();
        QCOMPARE(tanda.value(QStringLiteral("numero")).toInt(), 1);
        QCOMPARE(tanda.value(QStringLiteral("comensales")).toInt(), 3);
        const QJsonArray grupos = tanda.value(QStringLiteral("por_estacion")).toArray();
        // A single group, because the one line sent belongs to a single station grouping.
        QCOMPARE(grupos.size(), 1);
        const QJsonObject lineaTanda = grupos.at(0).toObject().value(QStringLiteral("lineas")).toArray().at(0).toObject();
        QCOMPARE(lineaTanda.value(QStringLiteral("nombre")).toString(), QStringLiteral("Bandeja paisa"));
        QCOMPARE(lineaTanda.value(QStringLiteral("nota_libre")).toString(), QStringLiteral("Sin cebolla"));
        // Sending it again is refused: it is no longer ordered.
        QCOMPARE(enviar(cuenta, {ids.at(0)}).status, 409);
        // The second send is round 2; the first round can be read again.
        QCOMPARE(enviar(cuenta, {ids.at(1)}).json.value(QStringLiteral("tanda")).toObject().value(QStringLiteral("numero")).toInt(), 2);
        // Rounds stay readable by number after later sends. Round 1 still answers after round 2
        // exists.
        r = http_->get(QStringLiteral("/api/salon/cuentas/%1/tandas/1").arg(cuenta), a_.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("tanda")).toObject().value(QStringLiteral("numero")).toInt(), 1);
        // This account has rounds 1 and 2 only, so round 9 is 404.
        QCOMPARE(http_->get(QStringLiteral("/api/salon/cuentas/%1/tandas/9").arg(cuenta), a_.access).status, 404);

        // The kitchen board lists both lines, oldest first, and marks one ready.
        r = http_->get(QStringLiteral("/api/salon/%1/cocina").arg(a_.idNegocio), a_.access);
        QCOMPARE(r.status, 200);
        // The board covers the whole business and holds lines from other slots. Only lines of this
        // account are collected, across every station column.
        QJsonArray ids2;
        for (const QJsonValue &e : r.json.value(QStringLiteral("estaciones")).toArray())
            for (const QJsonValue &l : e.toObject().value(QStringLiteral("lineas")).toArray())
                if (l.toObject().value(QStringLiteral("id_cuenta_mesa")).toInteger() == cuenta)
                    ids2.append(l.toObject().value(QStringLiteral("id_detalle_cuenta_mesa")));
        // Both lines count here, because both were sent: one in round 1 and one in round 2.
        QCOMPARE(ids2.size(), 2);
        // Only the dish is marked ready. The drink is still in preparation when the serve call
        // below takes both lines.
        QCOMPARE(http_->post(QStringLiteral("/api/salon/lineas/%1/estado").arg(ids.at(0)), {{QStringLiteral("estado"), QStringLiteral("lista")}},
                             a_.access).status,
                 200);
        // Serving takes a ready line and a cooking line in one call and still answers 200.
        QCOMPARE(http_->post(QStringLiteral("/api/salon/cuentas/%1/servir").arg(cuenta), {{QStringLiteral("lineas"), arreglo(ids)}}, a_.access)
                     .status,
                 200);

        // Without an open register the charge is refused with requiere_caja, and nothing changes.
        r = http_->post(QStringLiteral("/api/salon/cuentas/%1/cobrar").arg(cuenta), cobro(), a_.access);
        // The refusal must happen before any sale is written. The next checks confirm the
        // requiere_caja flag and that the account is still abierta.
        QCOMPARE(r.status, 409);
        QCOMPARE(r.json.value(QStringLiteral("requiere_caja")), QJsonValue(true));
        QCOMPARE(leer(cuenta).value(QStringLiteral("estado")).toString(), QStringLiteral("abierta"));

        // The first slot to charge expects a positive register id here. Later slots accept >= 0 or
        // ignore the result, because the register stays open.
        QVERIFY(abrirCaja(*http_, a_) > 0);
        r = http_->post(QStringLiteral("/api/salon/cuentas/%1/cobrar").arg(cuenta), cobro(), a_.access);
        QCOMPARE(r.status, 201);
        const QJsonObject venta = r.json.value(QStringLiteral("venta")).toObject();
        QVERIFY(!venta.value(QStringLiteral("codigo_comercial")).toString().isEmpty());
        // The sale total equals the account total of 73750.
        QCOMPARE(venta.value(QStringLiteral("total")).toDouble(), 73750.0);
        cu = leer(cuenta);
        QCOMPARE(cu.value(QStringLiteral("estado")).toString(), QStringLiteral("cerrada"));
        // Closing stamps cerrada_en, and the state becomes cerrada.
        QVERIFY(!cu.value(QStringLiteral("cerrada_en")).toString().isEmpty());
        // Charged once only; the table is free for the next guests.
        QCOMPARE(http_->post(QStringLiteral("/api/salon/cuentas/%1/cobrar").arg(cuenta), cobro(), a_.access).status, 409);
        // A positive id from abrirMesa proves the closed account no longer blocks the table.
        QVERIFY(abrirMesa(mesa) > 0);
    }

    // Each row names a line state to start from, a requested state and the expected status. 200
    // means the change is allowed. 409 means the current state forbids it. 400 means the request
    // itself is wrong: pedida must go through enviar-cocina, anulada needs a reason, and devuelta
    // is not a known state.
    void transicionesDeLinea_data()
    {
        QTest::addColumn<QString>("desde");
        QTest::addColumn<QString>("hacia");
        QTest::addColumn<int>("status");
        QTest::newRow("preparación a lista") << "en_preparacion" << "lista" << 200;
        QTest::newRow("lista vuelve a preparación") << "lista" << "en_preparacion" << 200;
        QTest::newRow("servida no vuelve a cocina") << "servida" << "en_preparacion" << 409;
        QTest::newRow("pedida no salta a lista") << "pedida" << "lista" << 409;
        QTest::newRow("pedida va con enviar a cocina") << "pedida" << "en_preparacion" << 400;
        QTest::newRow("anular pide motivo") << "en_preparacion" << "anulada" << 400;
        QTest::newRow("estado inventado") << "en_preparacion" << "devuelta" << 400;
    }
    // Each row starts from a new table and a single dish line. The line is brought to the row's
    // start state with the real routes before the change under test is tried.
    void transicionesDeLinea()
    {
        QFETCH(QString, desde);
        QFETCH(QString, hacia);
        QFETCH(int, status);
        const qint64 cuenta = abrirMesa(crearMesa());
        QCOMPARE(agregar(cuenta, {item(plato_, 1)}).status, 201);
        const qint64 linea = idsLineas(cuenta).at(0);
        // Any start state other than pedida begins by sending the line, which puts it in
        // en_preparacion.
        if (desde != QStringLiteral("pedida"))
            QCOMPARE(enviar(cuenta, {linea}).status, 200);
        // The servida row serves the sent line through the account's serve route.
        if (desde == QStringLiteral("servida"))
            QCOMPARE(http_->post(QStringLiteral("/api/salon/cuentas/%1/servir").arg(cuenta), {{QStringLiteral("lineas"), arreglo({linea})}},
                                 a_.access).status,
                     200);
        // The lista row reaches its start state through the same state route that is under test.
        if (desde == QStringLiteral("lista"))
            QCOMPARE(http_->post(QStringLiteral("/api/salon/lineas/%1/estado").arg(linea), {{QStringLiteral("estado"), desde}}, a_.access).status,
                     200);
        // This is the change under test. Its reply body is printed if the status does not match.
        const RespuestaHttp r = http_->post(QStringLiteral("/api/salon/lineas/%1/estado").arg(linea), {{QStringLiteral("estado"), hacia}}, a_.access);
        QVERIFY2(r.status == status, r.cuerpo.constData());
        // A refused change must leave the line as it was. For example, servida to en_preparacion
        // returns 409, and the line still reads servida.
        const QString esperado = status == 200 ? hacia : desde;
        QCOMPARE(leer(cuenta).value(QStringLiteral("lineas")).toArray().at(0).toObject().value(QStringLiteral("estado_linea")).toString(), esperado);
    }

    // Ordered lines are edited and removed; sent ones only voided with a reason, and a voided
    // line leaves the total.
    void accionesDeLinea()
    {
        const qint64 cuenta = abrirMesa(crearMesa());
        QCOMPARE(agregar(cuenta, {item(plato_, 1), item(bebida_, 2)}).status, 201);
        const QList<qint64> ids = idsLineas(cuenta);
        // The note is sent with spaces at both ends. The check below expects the server to store
        // it trimmed, as "con hielo".
        QCOMPARE(http_->put(QStringLiteral("/api/salon/lineas/%1").arg(ids.at(1)),
                            {{QStringLiteral("cantidad"), 3}, {QStringLiteral("nota_libre"), QStringLiteral("  con hielo ")}}, a_.access).status,
                 200);
        QJsonObject l = leer(cuenta).value(QStringLiteral("lineas")).toArray().at(1).toObject();
        QCOMPARE(l.value(QStringLiteral("cantidad")).toDouble(), 3.0);
        QCOMPARE(l.value(QStringLiteral("nota_libre")).toString(), QStringLiteral("con hielo"));
        // A quantity of 0 is rejected as a bad request, and the previous quantity of 3 stays.
        QCOMPARE(http_->put(QStringLiteral("/api/salon/lineas/%1").arg(ids.at(1)), {{QStringLiteral("cantidad"), 0}}, a_.access).status, 400);

        // After this send, the dish is no longer ordered, so editing and deleting it are refused
        // below with 409.
        QCOMPARE(enviar(cuenta, {ids.at(0)}).status, 200);
        RespuestaHttp r = http_->put(QStringLiteral("/api/salon/lineas/%1").arg(ids.at(0)), {{QStringLiteral("cantidad"), 2}}, a_.access);
        QCOMPARE(r.status, 409);
        QCOMPARE(http_->del(QStringLiteral("/api/salon/lineas/%1").arg(ids.at(0)), a_.access).status, 409);
        // A reason of spaces only counts as no reason and gets 400, the same as an empty one.
        QCOMPARE(http_->post(QStringLiteral("/api/salon/lineas/%1/anular").arg(ids.at(0)), {{QStringLiteral("motivo"), QStringLiteral("   ")}},
                             a_.access).status,
                 400);
        // A non-blank reason voids the sent line.
        QCOMPARE(http_->post(QStringLiteral("/api/salon/lineas/%1/anular").arg(ids.at(0)), {{QStringLiteral("motivo"), QStringLiteral("Se cayó")}},
                             a_.access).status,
                 200);
        // The voided dish leaves the total. Only the drink remains: 3 × 6500 = 19500.
        QCOMPARE(leer(cuenta).value(QStringLiteral("total_parcial")).toDouble(), 3 * 6500.0);
        // An ordered line is deleted outright. The voided line stays listed, so one line remains.
        QCOMPARE(http_->del(QStringLiteral("/api/salon/lineas/%1").arg(ids.at(1)), a_.access).status, 200);
        QCOMPARE(leer(cuenta).value(QStringLiteral("lineas")).toArray().size(), 1);
        // An account whose lines are all voided has nothing to charge.
        QVERIFY(abrirCaja(*http_, a_) >= 0);
        r = http_->post(QStringLiteral("/api/salon/cuentas/%1/cobrar").arg(cuenta), cobro(), a_.access);
        // 422: there is nothing billable, and the account must still be abierta afterwards.
        QCOMPARE(r.status, 422);
        QCOMPARE(leer(cuenta).value(QStringLiteral("estado")).toString(), QStringLiteral("abierta"));
    }

    // Split, merge, move and void keep every line somewhere and refuse what makes no sense.
    void operacionesDeCuenta()
    {
        // mesa holds the account under test. libre starts empty and becomes the split's
        // destination.
        const qint64 mesa = crearMesa(), libre = crearMesa();
        const qint64 cuenta = abrirMesa(mesa);
        QCOMPARE(agregar(cuenta, {item(plato_, 1), item(bebida_, 1)}).status, 201);
        const QList<qint64> ids = idsLineas(cuenta);
        const QString dividir = QStringLiteral("/api/salon/cuentas/%1/dividir").arg(cuenta);
        // A split that takes every line and names no destination table is refused with 400.
        QCOMPARE(http_->post(dividir, {{QStringLiteral("lineas"), arreglo(ids)}}, a_.access).status, 400);
        // Splitting off the drink onto the empty table creates a second account there and returns
        // it.
        RespuestaHttp r = http_->post(dividir, {{QStringLiteral("lineas"), arreglo({ids.at(1)})}, {QStringLiteral("id_mesa_destino"), libre}},
                                      a_.access);
        QCOMPARE(r.status, 201);
        const qint64 nueva = r.json.value(QStringLiteral("cuenta")).toObject().value(QStringLiteral("id_cuenta_mesa")).toInteger();
        QCOMPARE(leer(nueva).value(QStringLiteral("id_mesa")).toInteger(), libre);
        // The original account keeps only the dish, 32000.
        QCOMPARE(leer(cuenta).value(QStringLiteral("total_parcial")).toDouble(), 32000.0);

        // Moving onto a table with an account is refused; onto a free one it goes.
        QCOMPARE(http_->post(QStringLiteral("/api/salon/cuentas/%1/mover").arg(cuenta), {{QStringLiteral("id_mesa_destino"), libre}}, a_.access)
                     .status,
                 409);
        // A new table with no account, so the move below has a free destination.
        const qint64 otra = crearMesa();
        QCOMPARE(http_->post(QStringLiteral("/api/salon/cuentas/%1/mover").arg(cuenta), {{QStringLiteral("id_mesa_destino"), otra}}, a_.access)
                     .status,
                 200);
        // The account now sits on the new table, and its old table is left without it.
        QCOMPARE(leer(cuenta).value(QStringLiteral("id_mesa")).toInteger(), otra);

        // Merging brings the other account's lines here and leaves it "unida".
        QCOMPARE(http_->post(QStringLiteral("/api/salon/cuentas/%1/unir").arg(cuenta), {{QStringLiteral("id_cuenta_origen"), nueva}}, a_.access)
                     .status,
                 200);
        // Both lines are together again: the dish, plus the drink brought back from the merged
        // account.
        QCOMPARE(leer(cuenta).value(QStringLiteral("lineas")).toArray().size(), 2);
        QCOMPARE(leer(nueva).value(QStringLiteral("estado")).toString(), QStringLiteral("unida"));
        // The merged account takes no more writes.
        QCOMPARE(agregar(nueva, {item(plato_, 1)}).status, 409);

        // An empty reason is rejected just as a blank one was for a line.
        QCOMPARE(http_->post(QStringLiteral("/api/salon/cuentas/%1/anular").arg(cuenta), {{QStringLiteral("motivo"), QString()}}, a_.access).status,
                 400);
        QCOMPARE(http_->post(QStringLiteral("/api/salon/cuentas/%1/anular").arg(cuenta), {{QStringLiteral("motivo"), QStringLiteral("Se fueron")}},
                             a_.access).status,
                 200);
        // The voided account keeps its reason, readable afterwards as motivo_anulacion.
        const QJsonObject anulada = leer(cuenta);
        QCOMPARE(anulada.value(QStringLiteral("estado")).toString(), QStringLiteral("anulada"));
        QCOMPARE(anulada.value(QStringLiteral("motivo_anulacion")).toString(), QStringLiteral("Se fueron"));

        // The history filters by state and pages.
        r = http_->get(QStringLiteral("/api/salon/%1/cuentas?page=1&per_page=20&estado=unida").arg(a_.idNegocio), a_.access);
        QCOMPARE(r.status, 200);
        QVERIFY(r.json.value(QStringLiteral("total")).toInteger() >= 1);
        for (const QJsonValue &v : r.json.value(QStringLiteral("items")).toArray())
            QCOMPARE(v.toObject().value(QStringLiteral("estado")).toString(), QStringLiteral("unida"));
    }

    // A delivery order: the address is required, its charge counts and goes into the sale.
    void domicilio()
    {
        // A delivery order is opened on the same route as a table account, but without id_mesa.
        const QString abrir = QStringLiteral("/api/salon/cuentas");
        QJsonObject cuerpo{{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("tipo_pedido"), QStringLiteral("domicilio")},
                           {QStringLiteral("nombre_receptor"), QStringLiteral("Ana")}, {QStringLiteral("cargo_envio"), 5000}};
        // The body has a receiver and a charge but no delivery address, so it is refused.
        QCOMPARE(http_->post(abrir, cuerpo, a_.access).status, 400);
        // With the address added, the same body is accepted.
        cuerpo.insert(QStringLiteral("direccion_entrega"), QStringLiteral("Calle 10 # 5-20"));
        RespuestaHttp r = http_->post(abrir, cuerpo, a_.access);
        QCOMPARE(r.status, 201);
        const qint64 cuenta = r.json.value(QStringLiteral("cuenta")).toObject().value(QStringLiteral("id_cuenta_mesa")).toInteger();
        QCOMPARE(agregar(cuenta, {item(plato_, 1)}).status, 201);
        // The delivery charge counts in the running total: 32000 + 5000 = 37000.
        QCOMPARE(leer(cuenta).value(QStringLiteral("total_parcial")).toDouble(), 37000.0);

        // The orders list must contain this account. The loop only ORs its match into esta, so
        // other orders in the list do not matter.
        r = http_->get(QStringLiteral("/api/salon/%1/pedidos").arg(a_.idNegocio), a_.access);
        bool esta = false;
        for (const QJsonValue &p : r.json.value(QStringLiteral("pedidos")).toArray())
            esta = esta || p.toObject().value(QStringLiteral("id_cuenta_mesa")).toInteger() == cuenta;
        QVERIFY(esta);

        // Replaces the delivery details as a whole. The phone is empty, no courier is set, and the
        // charge rises from 5000 to 7000.
        QCOMPARE(http_->put(QStringLiteral("/api/salon/cuentas/%1/entrega").arg(cuenta),
                            {{QStringLiteral("nombre_receptor"), QStringLiteral("Ana")}, {QStringLiteral("telefono_contacto"), QString()},
                             {QStringLiteral("direccion_entrega"), QStringLiteral("Calle 10 # 5-20")},
                             {QStringLiteral("id_empleado_repartidor"), QJsonValue::Null}, {QStringLiteral("cargo_envio"), 7000}},
                            a_.access).status,
                 200);
        // The preview and the sale carry the delivery charge.
        r = http_->post(QStringLiteral("/api/salon/cuentas/%1/previsualizar").arg(cuenta), {{QStringLiteral("id_cliente"), QJsonValue::Null}},
                        a_.access);
        QCOMPARE(r.status, 200);
        // The preview uses the new charge: 32000 + 7000 = 39000.
        QCOMPARE(r.json.value(QStringLiteral("total_final")).toDouble(), 39000.0);
        QVERIFY(abrirCaja(*http_, a_) >= 0);
        r = http_->post(QStringLiteral("/api/salon/cuentas/%1/cobrar").arg(cuenta), cobro(), a_.access);
        QCOMPARE(r.status, 201);
        // The sale total matches the preview's 39000.
        QCOMPARE(r.json.value(QStringLiteral("venta")).toObject().value(QStringLiteral("total")).toDouble(), 39000.0);
        // The delivery-charge entry of the catalogue is marked, so the menu can leave it out.
        r = http_->get(QStringLiteral("/api/catalogo/%1").arg(a_.idNegocio), a_.access);
        // The catalogue is read from the raw body as a top-level array rather than through r.json.
        QJsonArray catalogo = QJsonDocument::fromJson(r.cuerpo).array();
        int marcados = 0;
        for (const QJsonValue &e : catalogo)
            marcados += e.toObject().value(QStringLiteral("es_cargo_envio")).toBool() ? 1 : 0;
        // Exactly one catalogue entry carries es_cargo_envio.
        QCOMPARE(marcados, 1);
    }

    // A dish's modifiers are checked against its groups and priced in; its round goes to its station.
    void modificadoresYEstacion()
    {
        // A new dish priced 42000 is assigned to Parrilla, so its round groups under that station
        // instead of under no station.
        const qint64 plato = crearServicio(*http_, a_, cuerpoServicio(QStringLiteral("Churrasco"), 42000, {{QStringLiteral("id_estacion"), estacionParrilla_}}));
        QVERIFY(plato > 0);
        // Creates a modifier group on the dish and returns its id. maximo is a JSON value, so a
        // caller can pass null as well as a number.
        const auto grupo = [&](const QString &nombre, int minimo, const QJsonValue &maximo, bool obligatorio) {
            return http_->post(QStringLiteral("/api/servicios/%1/modificadores").arg(plato),
                               {{QStringLiteral("nombre"), nombre}, {QStringLiteral("min_selecciones"), minimo},
                                {QStringLiteral("max_selecciones"), maximo}, {QStringLiteral("obligatorio"), obligatorio}},
                               a_.access)
                .json.value(QStringLiteral("id_modificador_grupo")).toInteger();
        };
        // Adds an option to a group with a price change, and returns the option's id.
        const auto opcion = [&](qint64 g, const QString &nombre, double delta) {
            return http_->post(QStringLiteral("/api/servicios/modificadores/grupos/%1/opciones").arg(g),
                               {{QStringLiteral("nombre"), nombre}, {QStringLiteral("delta_precio"), delta}}, a_.access)
                .json.value(QStringLiteral("id_modificador")).toInteger();
        };
        // Término requires exactly one choice. Extras allows zero to two and is optional.
        const qint64 termino = grupo(s("Término"), 1, 1, true), extras = grupo(QStringLiteral("Extras"), 0, 2, false);
        const qint64 medio = opcion(termino, QStringLiteral("Medio"), 0);
        const qint64 queso = opcion(extras, QStringLiteral("Queso"), 3000), tocineta = opcion(extras, QStringLiteral("Tocineta"), 4000),
                     huevo = opcion(extras, QStringLiteral("Huevo"), 2500);
        const qint64 cuenta = abrirMesa(crearMesa());
        // Adds one unit of the dish carrying the given option ids, and returns the raw response.
        const auto conMods = [&](const QList<qint64> &ids) {
            QJsonObject o = item(plato, 1);
            o.insert(QStringLiteral("modificadores"), arreglo(ids));
            return agregar(cuenta, {o});
        };
        QCOMPARE(conMods({queso}).status, 422);                        // the doneness is required
        QCOMPARE(conMods({medio, queso, tocineta, huevo}).status, 422); // three extras, two at most
        QCOMPARE(conMods({medio, 999999}).status, 422);                 // not an option of this dish
        // One doneness and one extra satisfy both groups, so the line is created.
        QCOMPARE(conMods({medio, queso}).status, 201);
        const QJsonObject l = leer(cuenta).value(QStringLiteral("lineas")).toArray().at(0).toObject();
        // The unit price includes the options' changes: 42000 + 0 + 3000 = 45000.
        QCOMPARE(l.value(QStringLiteral("precio_unitario")).toDouble(), 45000.0);
        QCOMPARE(l.value(QStringLiteral("modificadores")).toArray().size(), 2);
        // The line lists Medio first and Queso second.
        QCOMPARE(l.value(QStringLiteral("modificadores")).toArray().at(1).toObject().value(QStringLiteral("nombre")).toString(), QStringLiteral("Queso"));

        const RespuestaHttp r = enviar(cuenta, {l.value(QStringLiteral("id_detalle_cuenta_mesa")).toInteger()});
        QCOMPARE(r.status, 200);
        // The first and only station group of this round.
        const QJsonObject g = r.json.value(QStringLiteral("tanda")).toObject().value(QStringLiteral("por_estacion")).toArray().at(0).toObject();
        QCOMPARE(g.value(QStringLiteral("nombre_estacion")).toString(), QStringLiteral("Parrilla"));
        // In the round, modifiers appear as plain names rather than as objects.
        QCOMPARE(g.value(QStringLiteral("lineas")).toArray().at(0).toObject().value(QStringLiteral("modificadores")).toArray(),
                 QJsonArray({QStringLiteral("Medio"), QStringLiteral("Queso")}));
        // On the board the line sits in the Parrilla column.
        bool enParrilla = false;
        // Parrilla is matched by name. Its column must hold exactly the one line sent above.
        for (const QJsonValue &e : http_->get(QStringLiteral("/api/salon/%1/cocina").arg(a_.idNegocio), a_.access).json.value(QStringLiteral("estaciones")).toArray())
            if (e.toObject().value(QStringLiteral("nombre_estacion")).toString() == QStringLiteral("Parrilla"))
                enParrilla = e.toObject().value(QStringLiteral("lineas")).toArray().size() == 1;
        QVERIFY(enParrilla);
    }

    // Zones and tables are deleted softly; one with an open account names it.
    void salonYEstaciones()
    {
        // The Bar zone is created without an orden field.
        RespuestaHttp r = http_->post(QStringLiteral("/api/salon/zonas"),
                                      {{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("nombre"), QStringLiteral("Bar")}}, a_.access);
        QCOMPARE(r.status, 201);
        const qint64 zonaBar = r.json.value(QStringLiteral("id_zona")).toInteger();
        const qint64 mesa = crearMesa(QStringLiteral("Barra"), zonaBar);
        const qint64 cuenta = abrirMesa(mesa);
        // A table with an open account cannot be deleted. The 409 names the account that blocks
        // it.
        r = http_->del(QStringLiteral("/api/salon/mesas/%1").arg(mesa), a_.access);
        QCOMPARE(r.status, 409);
        QCOMPARE(r.json.value(QStringLiteral("id_cuenta_mesa")).toInteger(), cuenta);
        // Deleting the zone is blocked by the same account on one of its tables.
        r = http_->del(QStringLiteral("/api/salon/zonas/%1").arg(zonaBar), a_.access);
        QCOMPARE(r.status, 409);
        QCOMPARE(r.json.value(QStringLiteral("id_cuenta_mesa")).toInteger(), cuenta);

        QCOMPARE(http_->post(QStringLiteral("/api/salon/cuentas/%1/anular").arg(cuenta), {{QStringLiteral("motivo"), QStringLiteral("Prueba")}},
                             a_.access).status,
                 200);
        // Once the account is voided, the table can be deleted.
        QCOMPARE(http_->del(QStringLiteral("/api/salon/mesas/%1").arg(mesa), a_.access).status, 200);
        // Checks whether the table appears in any zone of the zones list. inactivas adds
        // ?incluir_inactivas=1 to the request.
        const auto tieneMesa = [&](bool inactivas) {
            const RespuestaHttp z = http_->get(QStringLiteral("/api/salon/%1/zonas%2").arg(a_.idNegocio).arg(inactivas ? "?incluir_inactivas=1" : ""),
                                               a_.access);
            for (const QJsonValue &zz : z.json.value(QStringLiteral("zonas")).toArray())
                for (const QJsonValue &m : zz.toObject().value(QStringLiteral("mesas")).toArray())
                    if (m.toObject().value(QStringLiteral("id_mesa")).toInteger() == mesa)
                        return true;
            return false;
        };
        // A deleted table drops out of the default list but is still returned when inactive tables
        // are included.
        QVERIFY(!tieneMesa(false));
        QVERIFY(tieneMesa(true));
        // An inactive table takes no account.
        QCOMPARE(http_->post(QStringLiteral("/api/salon/cuentas"), {{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("id_mesa"), mesa}},
                             a_.access).status,
                 422);

        // A station taken down leaves the list and comes back with activa.
        QCOMPARE(http_->del(QStringLiteral("/api/salon/estaciones/%1").arg(estacionParrilla_), a_.access).status, 200);
        // The list is empty after the delete, because Parrilla is the only station this business
        // has.
        r = http_->get(QStringLiteral("/api/salon/%1/estaciones").arg(a_.idNegocio), a_.access);
        QCOMPARE(r.json.value(QStringLiteral("estaciones")).toArray().size(), 0);
        // Setting activa to true brings the station back with its name intact.
        QCOMPARE(http_->put(QStringLiteral("/api/salon/estaciones/%1").arg(estacionParrilla_), {{QStringLiteral("activa"), true}}, a_.access).status,
                 200);
        r = http_->get(QStringLiteral("/api/salon/%1/estaciones").arg(a_.idNegocio), a_.access);
        QCOMPARE(r.json.value(QStringLiteral("estaciones")).toArray().size(), 1);
        QCOMPARE(r.json.value(QStringLiteral("estaciones")).toArray().at(0).toObject().value(QStringLiteral("nombre")).toString(),
                 QStringLiteral("Parrilla"));
    }

    // Another business's records are not found, and roles see only their part.
    void ajenosYPermisos()
    {
        // All records here belong to the first business and are created with its own token.
        const qint64 mesa = crearMesa();
        const qint64 cuenta = abrirMesa(mesa);
        QCOMPARE(agregar(cuenta, {item(plato_, 1)}).status, 201);
        const qint64 linea = idsLineas(cuenta).at(0);
        // Reading another business's account gives 404, not 403, so the record looks absent.
        QCOMPARE(http_->get(QStringLiteral("/api/salon/cuentas/%1").arg(cuenta), b_.access).status, 404);
        // Opening an account on this table under the other business is also 404.
        QCOMPARE(http_->post(QStringLiteral("/api/salon/cuentas"), {{QStringLiteral("id_negocio"), b_.idNegocio}, {QStringLiteral("id_mesa"), mesa}},
                             b_.access).status,
                 404);
        // Deleting a line of this account with the other token is 404.
        QCOMPARE(http_->del(QStringLiteral("/api/salon/lineas/%1").arg(linea), b_.access).status, 404);
        // B's dish cannot go into A's account.
        const qint64 platoB = sembrarServicio(*srv_, b_, QStringLiteral("Ajiaco"), 20000);
        // A dish from another business cannot be added to this account, and the reply is 404.
        QCOMPARE(agregar(cuenta, {item(platoB, 1)}).status, 404);

        // A user whose role grants only COCINA, with ver and editar.
        const NegocioPrueba cocinero = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("cocinero.rest"), QStringLiteral("Cocina prueba"),
                                                          matrizPermisos({{"COCINA", {"ver", "editar"}}}));
        // The line is sent with the owner's token first, so it is on the board for the cook.
        QCOMPARE(enviar(cuenta, {linea}).status, 200);
        // The kitchen role can read the board.
        QCOMPARE(http_->get(QStringLiteral("/api/salon/%1/cocina").arg(a_.idNegocio), cocinero.access).status, 200);
        // It can also move a line's state.
        QCOMPARE(http_->post(QStringLiteral("/api/salon/lineas/%1/estado").arg(linea), {{QStringLiteral("estado"), QStringLiteral("lista")}},
                             cocinero.access).status,
                 200);
        // It cannot add lines to an account.
        QCOMPARE(http_->post(QStringLiteral("/api/salon/cuentas/%1/lineas").arg(cuenta), {{QStringLiteral("items"), QJsonArray{item(plato_, 1)}}},
                             cocinero.access).status,
                 403);
        // It cannot charge an account either. Both refusals are 403.
        QCOMPARE(http_->post(QStringLiteral("/api/salon/cuentas/%1/cobrar").arg(cuenta), cobro(), cocinero.access).status, 403);
    }

    // A charge sent again with its Idempotency-Key (the answer was lost) gets the first sale back
    // and charges nothing twice; the key with another body is refused, and a new key finds the
    // account closed.
    void cobroRepetido_data()
    {
        // Each row says whether the second charge reuses the first key and the first body. It also
        // gives the expected status and message; an empty message is not checked.
        QTest::addColumn<bool>("mismaClave");
        QTest::addColumn<bool>("mismoCuerpo");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("misma clave y cuerpo") << true << true << 201 << s("Mesa cobrada");
        QTest::newRow("misma clave, otro cuerpo") << true << false << 422 << s("La clave de idempotencia ya se usó con otra solicitud");
        QTest::newRow("otra clave") << false << true << 409 << QString();
    }
    // Every row charges once with a key and records the counts of sales and cash movements. It
    // then sends a second charge and requires both counts to stay the same.
    void cobroRepetido()
    {
        QFETCH(bool, mismaClave);
        QFETCH(bool, mismoCuerpo);
        QFETCH(int, status);
        QFETCH(QString, mensaje);
        abrirCaja(*http_, a_);   // refused when the shift is open already: either way there is one
        const qint64 cuenta = abrirMesa(crearMesa());
        QCOMPARE(agregar(cuenta, {item(plato_, 1), item(bebida_, 2)}).status, 201);
        const QString ruta = QStringLiteral("/api/salon/cuentas/%1/cobrar").arg(cuenta);
        // A fresh key for the first charge, so rows do not collide with each other.
        const QByteArray clave = claveNueva();
        RespuestaHttp r = http_->post(ruta, cobro(), a_.access, clave);
        QCOMPARE(r.status, 201);
        const qint64 venta = r.json.value(QStringLiteral("id_venta")).toInteger();
        // Counts are taken after the first charge, so they are the baseline the second request
        // must not move.
        const qint64 ventas = contar(QStringLiteral("SELECT COUNT(*) FROM ventas"));
        const qint64 movimientos = contar(QStringLiteral("SELECT COUNT(*) FROM caja_movimientos"));

        QJsonObject otro = cobro();
        // A tip changes the body while the key stays the same, which is what the 422 row
        // exercises.
        if (!mismoCuerpo)
            otro.insert(QStringLiteral("propina"), 4500);
        r = http_->post(ruta, otro, a_.access, mismaClave ? clave : claveNueva());
        QCOMPARE(r.status, status);
        if (!mensaje.isEmpty())
            QCOMPARE(mensajeDe(r), mensaje);
        if (status == 201) {
            QCOMPARE(r.json.value(QStringLiteral("id_venta")).toInteger(), venta);
            // The replay returns the same sale with the same total: 32000 + 2 × 6500 = 45000.
            QCOMPARE(r.json.value(QStringLiteral("venta")).toObject().value(QStringLiteral("total")).toDouble(), 32000.0 + 2 * 6500);
        }
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM ventas")), ventas);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM caja_movimientos")), movimientos);
        // The account still points at the first sale. contar reads the single column returned
        // here.
        QCOMPARE(contar(QStringLiteral("SELECT id_venta FROM cuentas_mesa WHERE id_cuenta_mesa = %1").arg(cuenta)), venta);
    }

    // The cash a waiter types in the charge dialog is kept with the sale, as at the point of sale:
    // the change is the server's own figure over the account's total with its tip, and cash that
    // does not cover it is refused with the account left open.
    void cobroConEfectivoRecibido_data()
    {
        // The account is one dish of 32000 plus a tip of 3000, so 35000 is due. Paying 50000
        // leaves 15000 in change. Paying exactly 35000 leaves 0. Paying 30000 falls short.
        QTest::addColumn<qint64>("recibido");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("cambio");
        QTest::newRow("con cambio") << qint64(50000) << 201 << qint64(50000 - 32000 - 3000);
        QTest::newRow("justo") << qint64(35000) << 201 << qint64(0);
        QTest::newRow("no cubre") << qint64(30000) << 400 << qint64(0);
    }
    // Each row opens a new table with one dish and charges it with a tip and the row's cash
    // received.
    void cobroConEfectivoRecibido()
    {
        QFETCH(qint64, recibido);
        QFETCH(int, status);
        QFETCH(qint64, cambio);
        abrirCaja(*http_, a_);
        const qint64 cuenta = abrirMesa(crearMesa());
        QCOMPARE(agregar(cuenta, {item(plato_, 1)}).status, 201);
        QJsonObject b = cobro();
        b.insert(QStringLiteral("propina"), 3000);
        b.insert(QStringLiteral("efectivo_recibido"), recibido);
        // A change figure is sent only when the cash covers the total. The stored change is then
        // checked against the row's expected value.
        if (recibido >= 35000)
            b.insert(QStringLiteral("cambio"), recibido - 35000);
        const RespuestaHttp r = http_->post(QStringLiteral("/api/salon/cuentas/%1/cobrar").arg(cuenta), b, a_.access);
        QCOMPARE(r.status, status);
        // The short row must be refused with the server's message, and the account must stay open.
        if (status != 201) {
            QVERIFY2(mensajeDe(r).contains(s("no cubre la parte en efectivo")), qPrintable(mensajeDe(r)));
            // Exactly one row matches, meaning the account was not closed by the refused charge.
            QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM cuentas_mesa WHERE id_cuenta_mesa = %1 AND estado = 'abierta'").arg(cuenta)), 1);
            return;
        }
        const qint64 venta = r.json.value(QStringLiteral("id_venta")).toInteger();
        // The ventas columns hold the amount times 100: 50000 received is stored as 5000000.
        QCOMPARE(contar(QStringLiteral("SELECT efectivo_recibido FROM ventas WHERE id_venta = %1").arg(venta)), recibido * 100);
        QCOMPARE(contar(QStringLiteral("SELECT cambio FROM ventas WHERE id_venta = %1").arg(venta)), cambio * 100);
    }

    // Charged before the kitchen finished: the dish cooking stays on the board until the kitchen
    // marks it ready (that step is taken on a charged account), a dish only ordered never reaches
    // the board, and nothing else changes on the charged account.
    void cobradaSigueEnCocina()
    {
        // The register may already be open. The result is ignored, since a charge only needs one
        // open register.
        abrirCaja(*http_, a_);
        const qint64 cuenta = abrirMesa(crearMesa());
        QCOMPARE(agregar(cuenta, {item(plato_, 1), item(bebida_, 1)}).status, 201);
        const QList<qint64> ids = idsLineas(cuenta);
        // Only the dish goes to the kitchen. The drink stays ordered when the account is charged.
        QCOMPARE(enviar(cuenta, {ids.at(0)}).status, 200);
        QCOMPARE(http_->post(QStringLiteral("/api/salon/cuentas/%1/cobrar").arg(cuenta), cobro(), a_.access).status, 201);
        // Collects the line ids of this account from every station column of the board.
        const auto enTablero = [&] {
            QList<qint64> r;
            for (const QJsonValue &e : http_->get(QStringLiteral("/api/salon/%1/cocina").arg(a_.idNegocio), a_.access).json.value(QStringLiteral("estaciones")).toArray())
                for (const QJsonValue &l : e.toObject().value(QStringLiteral("lineas")).toArray())
                    if (l.toObject().value(QStringLiteral("id_cuenta_mesa")).toInteger() == cuenta)
                        r.append(l.toObject().value(QStringLiteral("id_detalle_cuenta_mesa")).toInteger());
            return r;
        };
        // Only the sent dish is on the board. The drink was never sent, so it never appears.
        QCOMPARE(enTablero(), QList<qint64>{ids.at(0)});
        const QString estado = QStringLiteral("/api/salon/lineas/%1/estado");
        // The drink is still only ordered, so it cannot jump to lista.
        QCOMPARE(http_->post(estado.arg(ids.at(1)), {{QStringLiteral("estado"), QStringLiteral("lista")}}, a_.access).status, 409);
        // On a charged account, a cooking line cannot be marked served directly.
        QCOMPARE(http_->post(estado.arg(ids.at(0)), {{QStringLiteral("estado"), QStringLiteral("servida")}}, a_.access).status, 409);
        // Marking the dish ready is allowed even though the account is charged.
        QCOMPARE(http_->post(estado.arg(ids.at(0)), {{QStringLiteral("estado"), QStringLiteral("lista")}}, a_.access).status, 200);
        // A ready line leaves the board, so this account has nothing left there.
        QCOMPARE(enTablero(), QList<qint64>{});
        // On an open account a ready line can go back to preparation, as in transicionesDeLinea.
        // Here it is refused because the account is charged.
        QCOMPARE(http_->post(estado.arg(ids.at(0)), {{QStringLiteral("estado"), QStringLiteral("en_preparacion")}}, a_.access).status, 409);
    }

    // Charging a dish takes its recipe's supplies, and those of the options chosen with it, out of
    // the register's branch; a supply short refuses the charge unless the business lets stock go
    // below zero. What only costs the dish stays where it is.
    void insumosDelPlato_data()
    {
        // Each row gives the starting stock of beef, whether the business allows negative stock,
        // the expected status and the beef left afterwards. Two units of beef are needed: 10 − 2 =
        // 8. With 1, the charge is refused and stock stays at 1. With negatives allowed, 1 − 2 =
        // −1.
        QTest::addColumn<double>("carne");
        QTest::addColumn<bool>("negativos");
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("carneDespues");
        QTest::newRow("alcanza") << 10.0 << false << 201 << 8.0;
        QTest::newRow("falta, sin negativos") << 1.0 << false << 409 << 1.0;
        QTest::newRow("falta, con negativos") << 1.0 << true << 201 << -1.0;
    }
    // Each row builds its own products and dish, so one row's stock changes never affect another.
    void insumosDelPlato()
    {
        QFETCH(double, carne);
        QFETCH(bool, negativos);
        QFETCH(int, status);
        QFETCH(double, carneDespues);
        abrirCaja(*http_, a_);
        // Creates a product costing 1000 with the given starting stock.
        const auto producto = [&](const QString &nombre, double stock) {
            QJsonObject c = cuerpoProducto(nombre, 1000);
            c.insert(QStringLiteral("stock_inicial"), stock);
            return sembrarProducto(*http_, a_, c);
        };
        // Reads the stock straight from the database rather than through the API.
        const auto stockDe = [&](qint64 p) {
            return srv_->db().valor(QStringLiteral("SELECT stock_actual FROM productos WHERE id_producto = :p"), {{":p", p}}).toDouble();
        };
        // One recipe entry. descontar_al_vender decides whether a sale takes the supply out of
        // stock or only counts it toward the dish's cost.
        const auto insumo = [](qint64 p, double cantidad, bool descontar) {
            return QJsonObject{{QStringLiteral("id_producto"), p}, {QStringLiteral("cantidad"), cantidad}, {QStringLiteral("opcional"), false},
                               {QStringLiteral("descontar_al_vender"), descontar}};
        };
        // The names carry the data tag, so each row gets separate products and the error message
        // can be matched per row.
        const qint64 res = producto(QStringLiteral("Carne de res %1").arg(QTest::currentDataTag()), carne);
        const qint64 papa = producto(QStringLiteral("Papa %1").arg(QTest::currentDataTag()), 5);
        const qint64 plato = crearServicio(*http_, a_, cuerpoServicio(QStringLiteral("Hamburguesa %1").arg(QTest::currentDataTag()), 25000));
        // The recipe uses 0.5 beef, which is deducted on sale, and 0.2 potato, which is cost only
        // and never deducted.
        QCOMPARE(http_->put(QStringLiteral("/api/servicios/%1/insumos").arg(plato),
                            {{QStringLiteral("insumos"), QJsonArray{insumo(res, 0.5, true), insumo(papa, 0.2, false)}}}, a_.access).status,
                 200);
        // An optional Extras group, with max_selecciones sent as null.
        const qint64 extras = http_->post(QStringLiteral("/api/servicios/%1/modificadores").arg(plato),
                                          {{QStringLiteral("nombre"), QStringLiteral("Extras")}, {QStringLiteral("min_selecciones"), 0},
                                           {QStringLiteral("max_selecciones"), QJsonValue::Null}, {QStringLiteral("obligatorio"), false}},
                                          a_.access)
                                  .json.value(QStringLiteral("id_modificador_grupo")).toInteger();
        const qint64 doble = http_->post(QStringLiteral("/api/servicios/modificadores/grupos/%1/opciones").arg(extras),
                                         {{QStringLiteral("nombre"), QStringLiteral("Doble carne")}, {QStringLiteral("delta_precio"), 6000}}, a_.access)
                                 .json.value(QStringLiteral("id_modificador")).toInteger();
        // Choosing Doble carne adds 0.25 beef per unit on top of the dish's own 0.5.
        QCOMPARE(http_->put(QStringLiteral("/api/servicios/modificadores/opciones/%1/insumos").arg(doble),
                            {{QStringLiteral("insumos"), QJsonArray{insumo(res, 0.25, true)}}}, a_.access).status,
                 200);
        // Sets this row's negative-stock policy before charging.
        QCOMPARE(http_->put(QStringLiteral("/api/negocio/%1/config").arg(a_.idNegocio), {{QStringLiteral("inventario_permitir_negativo"), negativos}},
                            a_.access).status,
                 200);

        // Two with the option and one without: 3 × 0,5 + 2 × 0,25 of beef.
        const qint64 cuenta = abrirMesa(crearMesa());
        // Two units with the option need 2 × (0.5 + 0.25) = 1.5 beef. One plain unit needs 0.5.
        // Together that is 2.0.
        QJsonObject conDoble = item(plato, 2);
        conDoble.insert(QStringLiteral("modificadores"), QJsonArray{doble});
        QCOMPARE(agregar(cuenta, {conDoble, item(plato, 1)}).status, 201);
        // The response is kept, and the setting is restored before any check. A failing QCOMPARE
        // returns from the slot, and the restore would otherwise be skipped, leaving negatives
        // allowed for later rows and slots.
        const RespuestaHttp r = http_->post(QStringLiteral("/api/salon/cuentas/%1/cobrar").arg(cuenta), cobro(), a_.access);
        QCOMPARE(http_->put(QStringLiteral("/api/negocio/%1/config").arg(a_.idNegocio), {{QStringLiteral("inventario_permitir_negativo"), false}},
                            a_.access).status,
                 200);
        QCOMPARE(r.status, status);
        QCOMPARE(stockDe(res), carneDespues);
        // The potato entry is cost only, so its stock of 5 never moves, whether or not the charge
        // goes through.
        QCOMPARE(stockDe(papa), 5.0);
        if (status != 201) {
            // The refusal flags the shortage and names the beef, both by id and in the message
            // text.
            QCOMPARE(r.json.value(QStringLiteral("stock_insuficiente")), QJsonValue(true));
            QCOMPARE(r.json.value(QStringLiteral("id_producto")).toInteger(), res);
            QVERIFY2(mensajeDe(r).contains(QStringLiteral("«Carne de res %1» (insumo de «Hamburguesa %1»)").arg(QTest::currentDataTag())),
                     qPrintable(mensajeDe(r)));
            // A refused charge leaves the account open with its lines, so it can be charged again
            // later.
            QCOMPARE(leer(cuenta).value(QStringLiteral("estado")).toString(), QStringLiteral("abierta"));
            return;
        }
        // The beef's exits (one per line of the account) are written against the sale.
        const qint64 venta = r.json.value(QStringLiteral("id_venta")).toInteger();
        // The kardex exits for this sale add up to −2.0: −1.5 from the line with the option and
        // −0.5 from the plain line.
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT SUM(cantidad) FROM kardex WHERE id_producto = :p AND documento = 'venta' "
                                                 "AND id_documento = :v AND tipo = 'VENTA'"),
                                  {{":p", res}, {":v", venta}}).toDouble(),
                 -2.0);
        // The potato, which is not deducted, has no kardex entry for any sale.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM kardex WHERE id_producto = %1 AND documento = 'venta'").arg(papa)), 0);
    }
};

int main(int argc, char **argv)
{
    // The application object must exist before any test code uses Qt. The helper's return value
    // becomes the process exit code.
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaRestaurante>(argc, argv);
}

#include "tst_restaurante.moc"
