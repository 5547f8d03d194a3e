// The restaurant: the floor map, table accounts and orders without a table, their lines and
// rounds, the kitchen board, and the charge of an account into a sale (through the sale
// registration of modulos/ventas.h, in the same transaction). The administration of zones, tables
// and stations is in restaurante_salon.cpp.
//
// Line states: pedida -> en_preparacion (sent in a round) -> lista -> servida; any but anulada may
// be voided. Only ordered lines are edited or removed; what went to the kitchen is voided with a
// reason. Every write checks the account is still open, so a stale screen gets a clear refusal.
#include "core/base_datos.h"
#include "core/http.h"
#include "core/listas.h"
#include "core/modulos.h"
#include "modulos/restaurante.h"
#include "modulos/ruta_documento.h"
#include "modulos/servicios.h"
#include "modulos/ventas.h"
#include "modulos/referencias.h"

#include <QJsonDocument>
#include <QSet>
#include <cmath>

namespace {
// Entity name given to every c.auditar call in this file. Events on lines are recorded under it
// too, keyed by the account id, so one account's audit trail holds its lines' history.
const QString kEntidadCuenta = QStringLiteral("CUENTA_MESA");
// The only account state that accepts writes. exigirAbierta compares against it, and cuentas
// accepts it as a filter value.
const QString kAbierta = QStringLiteral("abierta");
// Cap on the items of one agregarLineas body. Each item costs a catalogue lookup and an insert, so
// a body of 201 items is refused before any item is read.
constexpr int kMaxItemsTanda = 200;

// Builds texts from UTF-8 literals. It is used for messages with accented letters, while plain
// ASCII texts use QStringLiteral.
QString s(const char *t) { return QString::fromUtf8(t); }

const QStringList &estadosLinea()
{
    // The five line states. estadoLinea checks a requested target against this list first, so a
    // misspelt state gets a 400 rather than being reported as a forbidden transition.
    static const QStringList l = {QStringLiteral("pedida"), QStringLiteral("en_preparacion"), QStringLiteral("lista"),
                                  QStringLiteral("servida"), QStringLiteral("anulada")};
    return l;
}

// The transitions a line may take (the kitchen board and the waiter's actions).
bool transicionValida(const QString &de, const QString &a)
{
    // Keys are source states. anulada has no entry, so t.value gives an empty list and nothing
    // ever leaves anulada. lista may go back to en_preparacion, which lets the kitchen reopen a
    // dish. Example: de = "servida", a = "lista" finds only {anulada}, so the result is false.
    static const QHash<QString, QStringList> t = {
        {QStringLiteral("pedida"), {QStringLiteral("en_preparacion"), QStringLiteral("anulada")}},
        {QStringLiteral("en_preparacion"), {QStringLiteral("lista"), QStringLiteral("servida"), QStringLiteral("anulada")}},
        {QStringLiteral("lista"), {QStringLiteral("servida"), QStringLiteral("en_preparacion"), QStringLiteral("anulada")}},
        {QStringLiteral("servida"), {QStringLiteral("anulada")}}};
    return t.value(de).contains(a);
}

// Stored modifier text back to an array. Empty text, invalid JSON or a JSON object all yield an
// empty array, so an unset column reads as "no modifiers".
QJsonArray jsonLista(const QString &texto)
{
    return QJsonDocument::fromJson(texto.toUtf8()).array();
}

// Compact form stored in the modificadores column. jsonLista reads it back.
QString textoJson(const QJsonArray &a)
{
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// ---- records --------------------------------------------------------------------------------------

const QString kColumnasLinea = QStringLiteral(
    "l.id_detalle_cuenta_mesa, l.id_cuenta_mesa, l.tipo_item, l.id_producto, l.id_servicio, l.nombre_item, l.cantidad, "
    "l.precio_unitario, l.estado_linea, l.numero_tanda, l.nota_libre, l.modificadores, l.id_estacion, l.enviado_cocina_en, "
    "l.motivo_anulacion");

// A stored line (raw row) as the wire wants it: money in pesos, the modifiers as a list of maps.
QJsonObject lineaJson(QJsonObject f)
{
    // Prices are stored as integer centavos and go out in pesos through Dinero. f is taken by
    // value, so the caller's row is not altered.
    f.insert(QStringLiteral("precio_unitario"), Dinero::centavos(f.value(QStringLiteral("precio_unitario")).toInteger()).aJson());
    // The column holds JSON text, which is replaced here by the parsed array of modifier objects.
    f.insert(QStringLiteral("modificadores"), jsonLista(f.value(QStringLiteral("modificadores")).toString()));
    // nombre is added as a copy of nombre_item, and nombre_item stays in the object as well.
    f.insert(QStringLiteral("nombre"), f.value(QStringLiteral("nombre_item")));
    // Only the id column of the line's own kind is kept. Any tipo_item other than "servicio" is
    // treated as a product here.
    if (f.value(QStringLiteral("tipo_item")).toString() == QStringLiteral("servicio"))
        f.remove(QStringLiteral("id_producto"));
    else
        f.remove(QStringLiteral("id_servicio"));
    return f;
}

// The modifier names of a stored line, as texts (kitchen board and rounds).
QJsonArray nombresModificadores(const QJsonValue &guardados)
{
    QJsonArray out;
    // Each stored modifier object is reduced to its "nombre". An entry without one becomes an
    // empty text rather than being skipped.
    for (const QJsonValue &m : jsonLista(guardados.toString()))
        out.append(m.toObject().value(QStringLiteral("nombre")).toString());
    return out;
}

// What a line adds to the account: quantity times unit price, rounded once.
Dinero importeLinea(const QJsonObject &crudo)
{
    // Integer centavos times a possibly fractional quantity, for example 1250 centavos at quantity
    // 3 gives 3750. totalParcial and productosDeCuenta both use this, so the running total and the
    // sale lines are computed the same way, line by line.
    return Dinero::centavos(crudo.value(QStringLiteral("precio_unitario")).toInteger()).porCantidad(crudo.value(QStringLiteral("cantidad")).toDouble());
}

// Account columns plus four subselects that give the waiter, courier, table and zone names. For an
// order without a table the table and zone subselects find no row and yield null. Every listing
// and every locked read shares this column list.
const QString kColumnasCuenta = QStringLiteral(
    "c.id_cuenta_mesa, c.id_negocio, c.id_mesa, c.tipo_pedido, c.estado, c.comensales, c.abierta_en, c.cerrada_en, "
    "c.motivo_anulacion, c.id_empleado_mesero, c.nombre_receptor, c.telefono_contacto, c.direccion_entrega, "
    "c.id_empleado_repartidor, c.cargo_envio, c.id_cuenta_destino, c.id_venta, "
    "(SELECT TRIM(e.nombres || ' ' || e.apellidos) FROM empleados e WHERE e.id_empleado = c.id_empleado_mesero) AS nombre_empleado_mesero, "
    "(SELECT TRIM(e.nombres || ' ' || e.apellidos) FROM empleados e WHERE e.id_empleado = c.id_empleado_repartidor) AS nombre_empleado_repartidor, "
    "(SELECT m.nombre FROM mesas_salon m WHERE m.id_mesa = c.id_mesa) AS nombre_mesa, "
    "(SELECT z.nombre FROM mesas_salon m JOIN zonas_salon z ON z.id_zona = m.id_zona WHERE m.id_mesa = c.id_mesa) AS nombre_zona");

// The account's running total: its lines not voided, plus the delivery charge of a delivery order.
Dinero totalParcial(BaseDatos &db, qint64 idCuenta, const QString &tipo, qint64 cargoEnvio)
{
    // Starts at zero, so an account with no live lines and no charge totals 0.
    Dinero t;
    // Each line is rounded on its own through importeLinea and then summed. The total therefore
    // equals the sum of the total_linea values the sale later receives.
    for (const QJsonValue &v : db.filas(QStringLiteral("SELECT cantidad, precio_unitario FROM cuenta_mesa_lineas "
                                                        "WHERE id_cuenta_mesa = :c AND estado_linea <> 'anulada'"),
                                        {{":c", idCuenta}}))
        t += importeLinea(v.toObject());
    // Only a domicilio adds its charge. entrega writes cargo_envio only for domicilio, and dividir
    // opens new accounts with 0.
    if (tipo == QStringLiteral("domicilio"))
        t += Dinero::centavos(cargoEnvio);
    return t;
}

// Adds the money fields and the running total to a raw account row, plus its lines when conLineas
// is set. The total costs one query per account, so listings pass false and still pay that query
// for each account they list.
QJsonObject cuentaJson(BaseDatos &db, QJsonObject f, bool conLineas)
{
    // id and the raw centavos of the charge are read before cargo_envio is overwritten with its
    // pesos form, because totalParcial needs the integer.
    const qint64 id = f.value(QStringLiteral("id_cuenta_mesa")).toInteger();
    const qint64 envio = f.value(QStringLiteral("cargo_envio")).toInteger();
    f.insert(QStringLiteral("cargo_envio"), Dinero::centavos(envio).aJson());
    f.insert(QStringLiteral("total_parcial"), totalParcial(db, id, f.value(QStringLiteral("tipo_pedido")).toString(), envio).aJson());
    // A name subselect with no match, or a name that trims to nothing, becomes an explicit null,
    // so clients test a single case.
    for (const char *k : {"nombre_empleado_mesero", "nombre_empleado_repartidor"})
        if (f.value(QLatin1String(k)).toString().isEmpty())
            f.insert(QLatin1String(k), QJsonValue::Null);
    if (conLineas) {
        QJsonArray lineas;
        // Lines come in insertion order and include voided ones, unlike the total, so a screen can
        // show what was voided.
        for (const QJsonValue &v : db.filas(QStringLiteral("SELECT %1 FROM cuenta_mesa_lineas l WHERE l.id_cuenta_mesa = :c "
                                                            "ORDER BY l.id_detalle_cuenta_mesa").arg(kColumnasLinea),
                                            {{":c", id}}))
            lineas.append(lineaJson(v.toObject()));
        f.insert(QStringLiteral("lineas"), lineas);
    }
    return f;
}

// Unlocked read, used by the read endpoints and by the re-read after a write in the same request.
std::optional<QJsonObject> leerCuenta(BaseDatos &db, qint64 id)
{
    return db.fila(QStringLiteral("SELECT %1 FROM cuentas_mesa c WHERE c.id_cuenta_mesa = :c").arg(kColumnasCuenta), {{":c", id}});
}

// The account of the path, locked for the write (PostgreSQL: one writer per account), read whole.
// Charged, the lock is the first step of its sale's path (`ruta`).
QJsonObject cuentaBloqueada(Contexto &c, qint64 id, ruta_documento::Ruta *ruta = nullptr)
{
    // The lock statement selects only the id. The full row is read afterwards by leerCuenta, so
    // the data returned is read after the lock is held.
    const QString bloqueo = QStringLiteral("SELECT id_cuenta_mesa FROM cuentas_mesa WHERE id_cuenta_mesa = :c{{FOR_UPDATE}}");
    // On the charge path the lock is registered with the sale's Ruta instead of being run here.
    if (ruta)
        ruta->bloquear(bloqueo, {{":c", id}});
    else
        c.db.valor(bloqueo, {{":c", id}});
    const auto f = leerCuenta(c.db, id);
    // From lineaAbierta, an unknown line gives id 0 and lands here as "Cuenta no encontrada".
    if (!f)
        err::noEncontrado(QStringLiteral("Cuenta no encontrada"));
    return *f;
}

// Refuses a write on an account that is no longer open, saying what became of it.
void exigirAbierta(const QJsonObject &cuenta)
{
    const QString estado = cuenta.value(QStringLiteral("estado")).toString();
    if (estado == kAbierta)
        return;
    // Chooses the reason shown for each closed state. Example: a charged account 12 gives "La
    // cuenta #12 ya se cobró: recarga la pantalla".
    const QString que = estado == QStringLiteral("cerrada") ? s("ya se cobró")
                        : estado == QStringLiteral("anulada") ? s("fue anulada")
                        : estado == QStringLiteral("unida")   ? s("se unió a otra cuenta")
                                                              : s("no está abierta");
    err::conflicto(s("La cuenta #%1 %2: recarga la pantalla").arg(cuenta.value(QStringLiteral("id_cuenta_mesa")).toInteger()).arg(que));
}

// The account of the path, locked for the write, which must still be open.
QJsonObject cuentaAbierta(Contexto &c, qint64 id, ruta_documento::Ruta *ruta = nullptr)
{
    // The lock comes before the state check. Checking first and locking after would let a
    // concurrent charge or void slip between the check and the write.
    const QJsonObject f = cuentaBloqueada(c, id, ruta);
    exigirAbierta(f);
    return f;
}

// The open account on a table, if any (the first one opened when the table was split).
std::optional<qint64> cuentaDeMesa(BaseDatos &db, qint64 idMesa)
{
    // MIN picks the oldest open account when a table holds several, which happens after dividir
    // without a destination table. The aggregate returns one row with null when there are none,
    // hence the isNull test.
    const QVariant v = db.valor(QStringLiteral("SELECT MIN(id_cuenta_mesa) FROM cuentas_mesa WHERE id_mesa = :m AND estado = 'abierta'"),
                                {{":m", idMesa}});
    return v.isNull() ? std::nullopt : std::optional<qint64>(v.toLongLong());
}

// A table of the business, active, named by a body: 404 when it is not the business's.
QJsonObject mesaDelNegocio(Contexto &c, qint64 idMesa, bool activa = true)
{
    // The table row is locked too, so two requests opening or moving onto the same table run one
    // after the other, and the second one's cuentaDeMesa sees the first one's account.
    const auto m = c.db.fila(QStringLiteral("SELECT m.id_mesa, m.id_negocio, m.nombre, m.activa, z.activa AS zona_activa "
                                            "FROM mesas_salon m JOIN zonas_salon z ON z.id_zona = m.id_zona WHERE m.id_mesa = :m{{FOR_UPDATE}}"),
                             {{":m", idMesa}});
    if (!m)
        err::noEncontrado(QStringLiteral("Mesa no encontrada"));
    // Ownership is checked before activity, so a table of another business is refused without its
    // name being shown.
    c.exigirPropio(m->value(QStringLiteral("id_negocio")).toInteger());
    // Either the table or its zone being inactive refuses the table. Passing activa = false skips
    // this check.
    if (activa && (m->value(QStringLiteral("activa")).toInteger() == 0 || m->value(QStringLiteral("zona_activa")).toInteger() == 0))
        err::noProcesable(s("La mesa «%1» está inactiva").arg(m->value(QStringLiteral("nombre")).toString()));
    return *m;
}

// An active employee of the business named by a body (waiter, courier); nothing for null.
std::optional<qint64> empleadoDelNegocio(Contexto &c, const QJsonObject &b, const QString &clave, const QString &etiqueta)
{
    // An absent or null key gives no employee, and the account column is then stored empty through
    // opcional.
    const auto id = referencias::id(b, clave, etiqueta);
    if (!id)
        return std::nullopt;
    // An unknown id is refused as not found, and an employee of another business is refused by
    // exigirPropio.
    const auto e = c.db.fila(QStringLiteral("SELECT id_negocio FROM empleados WHERE id_empleado = :e"), {{":e", *id}});
    if (!e)
        err::noEncontrado(s("El %1 no existe").arg(etiqueta));
    c.exigirPropio(e->value(QStringLiteral("id_negocio")).toInteger());
    return id;
}

// The line ids of a body (`lineas`), each a line of the account; 400 when none.
QList<qint64> lineasDeCuenta(Contexto &c, const QJsonObject &b, qint64 idCuenta)
{
    const QJsonValue v = b.value(QStringLiteral("lineas"));
    // The body must carry a non-empty array under lineas. The cap of 500 bounds both the per-id
    // queries below and the IN list built by marcas.
    if (!v.isArray() || v.toArray().isEmpty())
        err::solicitudInvalida(s("Elige al menos una línea"));
    if (v.toArray().size() > 500)
        err::solicitudInvalida(s("Demasiadas líneas en una sola operación"));
    QList<qint64> ids;
    for (const QJsonValue &x : v.toArray()) {
        // Accepts numbers or numeric strings. A string that does not parse gives 0 and is refused
        // by the next test. A fractional number such as 3.5 truncates to 3, and 3.0 != 3.5 refuses
        // it.
        const qint64 id = x.isDouble() ? qint64(x.toDouble()) : x.toString().toLongLong();
        if (id <= 0 || (x.isDouble() && double(id) != x.toDouble()))
            err::solicitudInvalida(s("Las líneas no son válidas"));
        // Duplicates are dropped so that ids.size() matches the row counts the callers compare
        // against. Example: [5, "5", 7] gives {5, 7}; keeping 5 twice would make a count of 2 rows
        // look like 3 requested.
        if (ids.contains(id))
            continue;
        // One query per id. An unknown line, or a line of another account, is refused as not found
        // before anything is written.
        const QVariant cuenta = c.db.valor(QStringLiteral("SELECT id_cuenta_mesa FROM cuenta_mesa_lineas WHERE id_detalle_cuenta_mesa = :l"),
                                           {{":l", id}});
        if (cuenta.isNull() || cuenta.toLongLong() != idCuenta)
            err::noEncontrado(s("La línea %1 no es de esta cuenta").arg(id));
        ids.append(id);
    }
    return ids;
}

// Binds an id list as an IN clause: {5, 7} gives ":l0,:l1" and appends :l0 = 5 and :l1 = 7 to p. p
// should already hold the statement's other parameters, and the callers reuse the same p for both
// their count and their update.
QString marcas(const QList<qint64> &ids, ParametrosLista &p)
{
    QStringList m;
    for (int k = 0; k < ids.size(); ++k) {
        m << QStringLiteral(":l%1").arg(k);
        p.append({m.last(), ids.at(k)});
    }
    return m.join(QLatin1Char(','));
}

// ---- a round ---------------------------------------------------------------------------------------

// Round `numero` of an account: its lines grouped by station (active stations in their order,
// then the lines without an active station), with the account's data.
std::optional<QJsonObject> tanda(BaseDatos &db, const QJsonObject &cuenta, int numero)
{
    const qint64 id = cuenta.value(QStringLiteral("id_cuenta_mesa")).toInteger();
    // The LEFT JOIN keeps only an active station of the line's own business. Lines whose station
    // is missing, inactive or foreign get null station columns, and the CASE sorts them after all
    // stations, which then follow their configured order.
    const QJsonArray filas = db.filas(QStringLiteral(
        "SELECT l.cantidad, l.nombre_item, l.nota_libre, l.modificadores, l.enviado_cocina_en, e.id_estacion, e.nombre AS nombre_estacion, "
        "e.orden FROM cuenta_mesa_lineas l LEFT JOIN estaciones_cocina e ON e.id_estacion = l.id_estacion AND e.activa = 1 "
        "AND e.id_negocio = l.id_negocio WHERE l.id_cuenta_mesa = :c AND l.numero_tanda = :t ORDER BY CASE WHEN e.id_estacion IS NULL THEN 1 ELSE 0 END, e.orden, "
        "e.id_estacion, l.id_detalle_cuenta_mesa"),
        {{":c", id}, {":t", numero}});
    // A round with no lines gives nothing, which leerTanda reports as not found. enviarCocina
    // dereferences the result directly because it has just written that round.
    if (filas.isEmpty())
        return std::nullopt;
    QJsonArray grupos;
    QJsonObject grupo;
    QJsonArray lineas;
    // Undefined never equals any row value, so the first row always opens a group, even when its
    // station is null.
    QJsonValue estacionActual = QJsonValue::Undefined;
    QString enviado;
    // Closes the current group only if it gathered lines, then clears the lines. It runs at each
    // change of station and once after the loop for the last group.
    const auto cerrar = [&] {
        if (!lineas.isEmpty()) {
            grupo.insert(QStringLiteral("lineas"), lineas);
            grupos.append(grupo);
        }
        lineas = {};
    };
    for (const QJsonValue &v : filas) {
        const QJsonObject f = v.toObject();
        const QJsonValue est = f.value(QStringLiteral("id_estacion"));
        // The sort makes each station's lines contiguous. All station-less rows share a null id
        // and so form one final group whose nombre_estacion is null.
        if (est != estacionActual) {
            cerrar();
            estacionActual = est;
            grupo = {{QStringLiteral("nombre_estacion"), f.value(QStringLiteral("nombre_estacion"))}};
        }
        // Keeps the earliest send time as ISO text. Lines sent together share one stamp, but lines
        // merged by unir or dividir may reuse a round number with other stamps, and the earliest
        // wins.
        if (enviado.isEmpty() || f.value(QStringLiteral("enviado_cocina_en")).toString() < enviado)
            enviado = f.value(QStringLiteral("enviado_cocina_en")).toString();
        lineas.append(QJsonObject{{QStringLiteral("cantidad"), f.value(QStringLiteral("cantidad"))},
                                  {QStringLiteral("nombre"), f.value(QStringLiteral("nombre_item"))},
                                  {QStringLiteral("nota_libre"), f.value(QStringLiteral("nota_libre"))},
                                  {QStringLiteral("modificadores"), nombresModificadores(f.value(QStringLiteral("modificadores")))}});
    }
    cerrar();
    const QString tipo = cuenta.value(QStringLiteral("tipo_pedido")).toString();
    QString nombreMesa = cuenta.value(QStringLiteral("nombre_mesa")).toString();
    // An order without a table is labelled by its type and account id, plus the receiver when one
    // is given. Example: a domicilio account 42 for receiver R gives "Domicilio #42 · R".
    if (tipo != QStringLiteral("mesa")) {
        const QString receptor = cuenta.value(QStringLiteral("nombre_receptor")).toString();
        nombreMesa = (tipo == QStringLiteral("domicilio") ? s("Domicilio #%1") : s("Para llevar #%1")).arg(id)
                     + (receptor.isEmpty() ? QString() : QStringLiteral(" · ") + receptor);
    }
    return QJsonObject{{QStringLiteral("numero"), numero},
                       {QStringLiteral("id_cuenta_mesa"), id},
                       {QStringLiteral("nombre_mesa"), nombreMesa},
                       {QStringLiteral("nombre_zona"), cuenta.value(QStringLiteral("nombre_zona"))},
                       {QStringLiteral("tipo_pedido"), tipo},
                       {QStringLiteral("nombre_empleado_mesero"), cuenta.value(QStringLiteral("nombre_empleado_mesero"))},
                       {QStringLiteral("comensales"), cuenta.value(QStringLiteral("comensales"))},
                       {QStringLiteral("enviado_en"), enviado},
                       {QStringLiteral("por_estacion"), grupos}};
}

// ---- reads -------------------------------------------------------------------------------------------

QJsonArray zonasConMesas(BaseDatos &db, qint64 n, bool inactivas, bool conCuentas)
{
    // Without inactivas, both inactive zones and inactive tables are filtered out.
    const QString filtroZona = inactivas ? QString() : QStringLiteral(" AND z.activa = 1");
    const QString filtroMesa = inactivas ? QString() : QStringLiteral(" AND m.activa = 1");
    const FormatoFila fz{{QStringLiteral("activa")}};
    QJsonArray zonas = db.filas(QStringLiteral("SELECT z.id_zona, z.nombre, z.orden, z.id_sede, z.activa FROM zonas_salon z "
                                               "WHERE z.id_negocio = :n%1 ORDER BY z.orden, z.id_zona").arg(filtroZona),
                                {{":n", n}}, fz);
    // Tables are grouped by zone from a single query, in id order, instead of one query per zone.
    QHash<qint64, QJsonArray> mesas;
    for (const QJsonValue &v : db.filas(QStringLiteral("SELECT m.id_mesa, m.id_zona, m.nombre, m.capacidad, m.activa FROM mesas_salon m "
                                                        "WHERE m.id_negocio = :n%1 ORDER BY m.id_mesa").arg(filtroMesa),
                                        {{":n", n}}, fz)) {
        QJsonObject m = v.toObject();
        if (conCuentas)
            m.insert(QStringLiteral("cuentas_abiertas"), QJsonArray());
        mesas[m.value(QStringLiteral("id_zona")).toInteger()].append(m);
    }
    if (conCuentas) {
        QHash<qint64, QJsonArray> abiertas;
        // Only open accounts that sit on a table. Each passes through cuentaJson for its running
        // total, and only a summary of it is kept per table.
        for (const QJsonValue &v : db.filas(QStringLiteral("SELECT %1 FROM cuentas_mesa c WHERE c.id_negocio = :n AND c.estado = 'abierta' "
                                                            "AND c.id_mesa IS NOT NULL ORDER BY c.id_cuenta_mesa").arg(kColumnasCuenta),
                                            {{":n", n}})) {
            const QJsonObject cu = cuentaJson(db, v.toObject(), false);
            abiertas[cu.value(QStringLiteral("id_mesa")).toInteger()].append(QJsonObject{
                {QStringLiteral("id_cuenta_mesa"), cu.value(QStringLiteral("id_cuenta_mesa"))},
                {QStringLiteral("abierta_en"), cu.value(QStringLiteral("abierta_en"))},
                {QStringLiteral("comensales"), cu.value(QStringLiteral("comensales"))},
                {QStringLiteral("nombre_empleado_mesero"), cu.value(QStringLiteral("nombre_empleado_mesero"))},
                {QStringLiteral("total_parcial"), cu.value(QStringLiteral("total_parcial"))}});
        }
        // The QJsonArray elements are values, so each table is copied out, given its accounts and
        // written back.
        for (auto it = mesas.begin(); it != mesas.end(); ++it)
            for (int k = 0; k < it->size(); ++k) {
                QJsonObject m = it->at(k).toObject();
                m.insert(QStringLiteral("cuentas_abiertas"), abiertas.value(m.value(QStringLiteral("id_mesa")).toInteger()));
                (*it)[k] = m;
            }
    }
    // A zone with no tables gets an empty array from QHash::value. A table whose zone was filtered
    // out is not shown anywhere.
    for (int k = 0; k < zonas.size(); ++k) {
        QJsonObject z = zonas.at(k).toObject();
        z.insert(QStringLiteral("mesas"), mesas.value(z.value(QStringLiteral("id_zona")).toInteger()));
        zonas[k] = z;
    }
    return zonas;
}

bool conInactivas(const Solicitud &r)
{
    // Only "1" or "true" exactly include inactive ones. Any other value, including "TRUE", lists
    // only active rows.
    const QString v = r.q(QStringLiteral("incluir_inactivas"));
    return v == QStringLiteral("1") || v == QStringLiteral("true");
}

Respuesta mapa(Contexto &c)
{
    // The floor map always shows only active zones and tables, each with its open accounts.
    return Respuesta::ok({{QStringLiteral("zonas"), zonasConMesas(c.db, c.negocio(), false, true)}});
}

Respuesta zonas(Contexto &c)
{
    // Same structure as the map but without accounts, and inactive rows are optional.
    return Respuesta::ok({{QStringLiteral("zonas"), zonasConMesas(c.db, c.negocio(), conInactivas(c.req), false)}});
}

Respuesta estaciones(Contexto &c)
{
    return Respuesta::ok({{QStringLiteral("estaciones"),
                           c.db.filas(QStringLiteral("SELECT id_estacion, nombre, orden, activa FROM estaciones_cocina WHERE id_negocio = :n%1 "
                                                     "ORDER BY orden, id_estacion")
                                          .arg(conInactivas(c.req) ? QString() : QStringLiteral(" AND activa = 1")),
                                      {{":n", c.negocio()}}, FormatoFila{{QStringLiteral("activa")}})}});
}

Respuesta cuentas(Contexto &c)
{
    const listas::Pagina pg = listas::leerPagina(c.req, 20, 100);
    // The filter is lower-cased and must be one of the four account states. An empty filter lists
    // every state.
    const QString estado = c.req.q(QStringLiteral("estado")).trimmed().toLower();
    ParametrosLista p{{QStringLiteral(":n"), c.negocio()}};
    QString donde = QStringLiteral("c.id_negocio = :n");
    if (!estado.isEmpty()) {
        if (!QStringList{kAbierta, QStringLiteral("cerrada"), QStringLiteral("anulada"), QStringLiteral("unida")}.contains(estado))
            err::solicitudInvalida(s("Estado de cuenta no reconocido: %1").arg(estado));
        donde += QStringLiteral(" AND c.estado = :e");
        p.append({QStringLiteral(":e"), estado});
    }
    // The count runs before :lim and :off are appended, so it uses only the filter's parameters.
    const qint64 total = c.db.valor(QStringLiteral("SELECT COUNT(*) FROM cuentas_mesa c WHERE ") + donde, p).toLongLong();
    p.append({QStringLiteral(":lim"), pg.perPage});
    p.append({QStringLiteral(":off"), pg.desplazamiento()});
    QJsonArray items;
    // Newest first, one total query per listed account.
    for (const QJsonValue &v : c.db.filas(QStringLiteral("SELECT %1 FROM cuentas_mesa c WHERE %2 ORDER BY c.id_cuenta_mesa DESC "
                                                         "LIMIT :lim OFFSET :off").arg(kColumnasCuenta, donde), p))
        items.append(cuentaJson(c.db, v.toObject(), false));
    return Respuesta::ok(listas::pagina(QStringLiteral("items"), items, total, pg));
}

Respuesta pedidos(Contexto &c)
{
    QJsonArray out;
    // Open orders without a table, oldest first, with no paging.
    for (const QJsonValue &v : c.db.filas(QStringLiteral("SELECT %1 FROM cuentas_mesa c WHERE c.id_negocio = :n AND c.estado = 'abierta' "
                                                         "AND c.tipo_pedido <> 'mesa' ORDER BY c.id_cuenta_mesa").arg(kColumnasCuenta),
                                          {{":n", c.negocio()}}))
        out.append(cuentaJson(c.db, v.toObject(), false));
    return Respuesta::ok({{QStringLiteral("pedidos"), out}});
}

// The kitchen board: every active station in its order with its pending lines (in preparation or
// ready, of open accounts), oldest first, then the lines without an active station.
Respuesta cocina(Contexto &c)
{
    const qint64 n = c.negocio();
    QJsonArray estacionesOut;
    // Maps a station id to its position in estacionesOut, so each line finds its bucket without a
    // search.
    QHash<qint64, int> indice;
    for (const QJsonValue &v : c.db.filas(QStringLiteral("SELECT id_estacion, nombre FROM estaciones_cocina WHERE id_negocio = :n "
                                                         "AND activa = 1 ORDER BY orden, id_estacion"),
                                          {{":n", n}})) {
        const QJsonObject e = v.toObject();
        indice.insert(e.value(QStringLiteral("id_estacion")).toInteger(), int(estacionesOut.size()));
        estacionesOut.append(QJsonObject{{QStringLiteral("id_estacion"), e.value(QStringLiteral("id_estacion"))},
                                         {QStringLiteral("nombre_estacion"), e.value(QStringLiteral("nombre"))},
                                         {QStringLiteral("lineas"), QJsonArray()}});
    }
    // One bucket per active station plus one extra at the end for lines without an active station.
    // Example: three stations give four buckets, and the last is index 3.
    QList<QJsonArray> lineas(estacionesOut.size() + 1);
    // Lines of open accounts in preparation or ready, and lines still in preparation on charged
    // accounts. A ready dish of a charged account leaves the board. Sorting by send time fills
    // every bucket oldest first.
    const QJsonArray filas = c.db.filas(QStringLiteral(
        "SELECT l.id_detalle_cuenta_mesa, l.id_cuenta_mesa, l.id_estacion, l.estado_linea, l.cantidad, l.nombre_item, l.modificadores, "
        "l.nota_libre, l.numero_tanda, l.enviado_cocina_en, c.tipo_pedido, c.nombre_receptor, m.nombre AS nombre_mesa, z.nombre AS nombre_zona "
        "FROM cuenta_mesa_lineas l JOIN cuentas_mesa c ON c.id_cuenta_mesa = l.id_cuenta_mesa "
        "LEFT JOIN mesas_salon m ON m.id_mesa = c.id_mesa LEFT JOIN zonas_salon z ON z.id_zona = m.id_zona "
        "WHERE l.id_negocio = :n AND ((l.estado_linea IN ('en_preparacion', 'lista') AND c.estado = 'abierta') "
        // Charged before the kitchen finished: the dish stays until the kitchen marks it ready.
        "OR (l.estado_linea = 'en_preparacion' AND c.estado = 'cerrada')) "
        "ORDER BY l.enviado_cocina_en, l.id_detalle_cuenta_mesa"),
        {{":n", n}});
    for (const QJsonValue &v : filas) {
        const QJsonObject f = v.toObject();
        const QString tipo = f.value(QStringLiteral("tipo_pedido")).toString();
        QString mesa = f.value(QStringLiteral("nombre_mesa")).toString();
        // Orders without a table are labelled by type and account id only. Unlike tanda, no
        // receiver is added.
        if (tipo != QStringLiteral("mesa"))
            mesa = (tipo == QStringLiteral("domicilio") ? s("Domicilio #%1") : s("Para llevar #%1"))
                       .arg(f.value(QStringLiteral("id_cuenta_mesa")).toInteger());
        const QJsonObject linea{{QStringLiteral("id_detalle_cuenta_mesa"), f.value(QStringLiteral("id_detalle_cuenta_mesa"))},
                                {QStringLiteral("id_cuenta_mesa"), f.value(QStringLiteral("id_cuenta_mesa"))},
                                {QStringLiteral("estado_linea"), f.value(QStringLiteral("estado_linea"))},
                                {QStringLiteral("cantidad"), f.value(QStringLiteral("cantidad"))},
                                {QStringLiteral("nombre"), f.value(QStringLiteral("nombre_item"))},
                                {QStringLiteral("modificadores"), nombresModificadores(f.value(QStringLiteral("modificadores")))},
                                {QStringLiteral("nota_libre"), f.value(QStringLiteral("nota_libre"))},
                                {QStringLiteral("numero_tanda"), f.value(QStringLiteral("numero_tanda"))},
                                {QStringLiteral("enviado_cocina_en"), f.value(QStringLiteral("enviado_cocina_en"))},
                                {QStringLiteral("nombre_mesa"), mesa},
                                {QStringLiteral("nombre_zona"), f.value(QStringLiteral("nombre_zona")).toString()}};
        const QJsonValue est = f.value(QStringLiteral("id_estacion"));
        // A null station, or one not in indice because it is inactive or foreign, goes to the last
        // bucket.
        const int k = est.isNull() ? -1 : indice.value(est.toInteger(), -1);
        lineas[k < 0 ? estacionesOut.size() : k].append(linea);
    }
    for (int k = 0; k < estacionesOut.size(); ++k) {
        QJsonObject e = estacionesOut.at(k).toObject();
        e.insert(QStringLiteral("lineas"), lineas.at(k));
        estacionesOut[k] = e;
    }
    // Active stations appear even with no lines, while the station-less group appears only when it
    // has some.
    if (!lineas.last().isEmpty())
        estacionesOut.append(QJsonObject{{QStringLiteral("id_estacion"), QJsonValue::Null},
                                         {QStringLiteral("nombre_estacion"), QJsonValue::Null},
                                         {QStringLiteral("lineas"), lineas.last()}});
    return Respuesta::ok({{QStringLiteral("estaciones"), estacionesOut}});
}

Respuesta cuenta(Contexto &c)
{
    // Unlocked read of one account with all of its lines, voided ones included.
    const auto f = leerCuenta(c.db, c.req.id(QStringLiteral("id_cuenta_mesa")));
    if (!f)
        err::noEncontrado(QStringLiteral("Cuenta no encontrada"));
    return Respuesta::ok({{QStringLiteral("cuenta"), cuentaJson(c.db, *f, true)}});
}

Respuesta leerTanda(Contexto &c)
{
    bool ok = false;
    // A non-numeric or non-positive number, an unknown account and an empty round all give the
    // same not found.
    const int numero = c.req.param(QStringLiteral("numero")).toInt(&ok);
    const auto f = leerCuenta(c.db, c.req.id(QStringLiteral("id_cuenta_mesa")));
    if (!ok || numero <= 0 || !f)
        err::noEncontrado(QStringLiteral("Tanda no encontrada"));
    const auto t = tanda(c.db, *f, numero);
    if (!t)
        err::noEncontrado(QStringLiteral("Tanda no encontrada"));
    return Respuesta::ok({{QStringLiteral("tanda"), *t}});
}

// ---- accounts ------------------------------------------------------------------------------------------

qint64 insertarCuenta(Contexto &c, qint64 n, const QVariant &idMesa, const QString &tipo, const QVariant &comensales,
                      const QVariant &mesero, const QString &receptor = {}, const QString &telefono = {}, const QString &direccion = {},
                      const QVariant &repartidor = {}, qint64 envio = 0)
{
    // New accounts always start open and are stamped with the request time. :u falls back to 0
    // when the caller has no user id. The generated id is returned.
    return c.db.insertar(QStringLiteral(
        "INSERT INTO cuentas_mesa (id_negocio, id_mesa, tipo_pedido, estado, comensales, abierta_en, id_empleado_mesero, nombre_receptor, "
        "telefono_contacto, direccion_entrega, id_empleado_repartidor, cargo_envio, id_usuario) VALUES (:n, :m, :t, 'abierta', :co, :f, "
        ":me, :r, :te, :d, :rep, :env, :u) RETURNING id_cuenta_mesa"),
        ParametrosLista{{QStringLiteral(":n"), n}, {QStringLiteral(":m"), idMesa}, {QStringLiteral(":t"), tipo},
                        {QStringLiteral(":co"), comensales}, {QStringLiteral(":f"), c.ahoraIso()}, {QStringLiteral(":me"), mesero},
                        {QStringLiteral(":r"), receptor}, {QStringLiteral(":te"), telefono}, {QStringLiteral(":d"), direccion},
                        {QStringLiteral(":rep"), repartidor}, {QStringLiteral(":env"), envio},
                        {QStringLiteral(":u"), c.yo().idUsuario > 0 ? c.yo().idUsuario : 0}});
}

QVariant opcional(const std::optional<qint64> &v)
{
    // An absent optional becomes an empty QVariant, the value this file binds where a column is
    // left without a value.
    return v ? QVariant(*v) : QVariant();
}

// Delivery data of an order without a table, from a body: receiver, phone and, for a delivery,
// address, courier and charge.
struct Entrega {
    // Receiver and phone apply to both order types without a table. The address only applies to a
    // domicilio.
    QString receptor, telefono, direccion;
    std::optional<qint64> repartidor;
    // Delivery charge in integer centavos, 0 when absent.
    qint64 envio = 0;
};

Entrega leerEntrega(Contexto &c, const QJsonObject &b, bool domicilio)
{
    Entrega e;
    e.receptor = campos::textoOpcional(b, QStringLiteral("nombre_receptor"), QStringLiteral("nombre de quien recibe"), 120).trimmed();
    e.telefono = campos::textoOpcional(b, QStringLiteral("telefono_contacto"), s("teléfono de contacto"), 40).trimmed();
    // A take-away order stops here, leaving the address empty, no courier and a charge of 0.
    if (!domicilio)
        return e;
    e.direccion = campos::textoOpcional(b, QStringLiteral("direccion_entrega"), s("dirección de entrega"), 300).trimmed();
    if (e.direccion.isEmpty())
        err::solicitudInvalida(s("La dirección de entrega es obligatoria en un domicilio"));
    e.repartidor = empleadoDelNegocio(c, b, QStringLiteral("id_empleado_repartidor"), QStringLiteral("repartidor"));
    // An absent charge counts as Dinero(), that is 0 centavos.
    e.envio = ventas::montoOpcional(b, QStringLiteral("cargo_envio"), s("cargo de envío")).value_or(Dinero()).centavos();
    return e;
}

Respuesta abrir(Contexto &c)
{
    const QJsonObject b = c.req.cuerpo();
    const qint64 n = c.negocio();
    // The type is lower-cased and defaults to mesa when absent or empty.
    QString tipo = campos::textoOpcional(b, QStringLiteral("tipo_pedido"), QStringLiteral("tipo de pedido"), 20).toLower();
    if (tipo.isEmpty())
        tipo = QStringLiteral("mesa");
    if (!QStringList{QStringLiteral("mesa"), QStringLiteral("llevar"), QStringLiteral("domicilio")}.contains(tipo))
        err::solicitudInvalida(QStringLiteral("El tipo de pedido debe ser mesa, llevar o domicilio"));
    qint64 id = 0;
    if (tipo == QStringLiteral("mesa")) {
        const qint64 idMesa = referencias::idObligatorio(b, QStringLiteral("id_mesa"), QStringLiteral("mesa"));
        const QJsonObject mesa = mesaDelNegocio(c, idMesa);
        // A table with an open account is refused with 409, and the error carries that account's
        // id.
        if (const auto abierta = cuentaDeMesa(c.db, idMesa))
            throw ErrorApi(409, s("La mesa «%1» ya tiene una cuenta abierta").arg(mesa.value(QStringLiteral("nombre")).toString()),
                           {{QStringLiteral("id_cuenta_mesa"), *abierta}});
        // Diners default to 1 and must lie between 0 and 500.
        const qint64 comensales = campos::enteroOpcional(b, QStringLiteral("comensales"), QStringLiteral("comensales")).value_or(1);
        if (comensales < 0 || comensales > 500)
            err::solicitudInvalida(QStringLiteral("Los comensales deben estar entre 0 y 500"));
        const auto mesero = empleadoDelNegocio(c, b, QStringLiteral("id_empleado_mesero"), QStringLiteral("mesero"));
        id = insertarCuenta(c, n, idMesa, tipo, comensales, opcional(mesero));
    } else {
        // Orders without a table carry no table, no diners and no waiter, only the delivery data.
        const Entrega e = leerEntrega(c, b, tipo == QStringLiteral("domicilio"));
        id = insertarCuenta(c, n, QVariant(), tipo, QVariant(), QVariant(), e.receptor, e.telefono, e.direccion, opcional(e.repartidor),
                            e.envio);
    }
    c.auditar(QStringLiteral("CREAR"), kEntidadCuenta, id, tipo);
    // The new account is re-read in full, lines included (none yet), and returned with status 201.
    return Respuesta::exito(QStringLiteral("Cuenta abierta"), {{QStringLiteral("cuenta"), cuentaJson(c.db, *leerCuenta(c.db, id), true)}}, 201);
}

// One item of a round: the catalogue entry, its price (with the chosen modifiers) and station.
struct ItemTanda {
    // Either "producto" or "servicio". It decides which catalogue table is read and which id
    // column is filled.
    QString tipo;
    qint64 id = 0;
    QString nombre;
    double cantidad = 0;
    // Unit price after the modifier delta, never below zero.
    Dinero precio;
    QString nota;
    // The chosen modifiers as returned by elegirModificadores, stored as JSON text on the line.
    QJsonArray modificadores;
    // Kitchen station of a service, left as an empty value for products.
    QVariant estacion;
};

ItemTanda leerItemTanda(Contexto &c, qint64 n, const QJsonObject &o, int pos)
{
    ItemTanda it;
    // pos is 1-based, so messages read for example "del ítem 3".
    const QString cual = s("del ítem %1").arg(pos);
    it.tipo = campos::textoOpcional(o, QStringLiteral("tipo_item"), QStringLiteral("tipo de ítem"), 20);
    if (it.tipo.isEmpty())
        it.tipo = QStringLiteral("producto");
    if (it.tipo != QStringLiteral("producto") && it.tipo != QStringLiteral("servicio"))
        err::solicitudInvalida(s("El tipo %1 debe ser producto o servicio").arg(cual));
    it.cantidad = campos::cantidad(o, QStringLiteral("cantidad"), QStringLiteral("cantidad ") + cual);
    // The negated comparison also refuses NaN, which a plain `<= 0` test would let through.
    if (!(it.cantidad > 0))
        err::solicitudInvalida(s("La cantidad %1 debe ser mayor que cero").arg(cual));
    it.nota = campos::textoOpcional(o, QStringLiteral("nota_libre"), QStringLiteral("nota ") + cual, 300).trimmed();
    const bool servicio = it.tipo == QStringLiteral("servicio");
    it.id = referencias::idObligatorio(o, servicio ? QStringLiteral("id_servicio") : QStringLiteral("id_producto"), servicio ? s("servicio") : s("producto"));
    // The product query supplies es_cargo_envio as 0, so the single availability check below
    // covers both kinds.
    const auto f = servicio ? c.db.fila(QStringLiteral("SELECT id_negocio, nombre, precio_venta, activo, es_cargo_envio FROM servicios "
                                                       "WHERE id_servicio = :i"), {{":i", it.id}})
                            : c.db.fila(QStringLiteral("SELECT id_negocio, nombre, precio_venta, activo, 0 AS es_cargo_envio FROM productos "
                                                       "WHERE id_producto = :i"), {{":i", it.id}});
    exigirDelNegocio(f, n, s("El %1 %2 no existe en este negocio").arg(servicio ? s("servicio") : s("producto"), cual));
    it.nombre = f->value(QStringLiteral("nombre")).toString();
    // Inactive entries, and the delivery-charge service that servicioEnvio creates, cannot be
    // ordered. That service only enters a sale through productosDeCuenta.
    if (f->value(QStringLiteral("activo")).toInteger() == 0 || f->value(QStringLiteral("es_cargo_envio")).toInteger() != 0)
        err::noProcesable(s("«%1» no está disponible en la carta").arg(it.nombre));
    it.precio = Dinero::centavos(f->value(QStringLiteral("precio_venta")).toInteger());
    const QJsonValue mods = o.value(QStringLiteral("modificadores"));
    QList<qint64> ids;
    // Absent or null means no modifiers. Otherwise the value must be an array of at most 50
    // positive numbers, and strings give 0 and are refused.
    if (!mods.isUndefined() && !mods.isNull()) {
        if (!mods.isArray() || mods.toArray().size() > 50)
            err::solicitudInvalida(s("Los modificadores %1 no son válidos").arg(cual));
        for (const QJsonValue &m : mods.toArray()) {
            const qint64 idm = m.isDouble() ? qint64(m.toDouble()) : 0;
            if (idm <= 0)
                err::solicitudInvalida(s("Los modificadores %1 no son válidos").arg(cual));
            ids.append(idm);
        }
    }
    // Only services carry modifiers, and a product with any modifier is refused.
    if (!ids.isEmpty() && !servicio)
        err::solicitudInvalida(s("Solo los platos de la carta llevan modificadores (%1)").arg(it.nombre));
    if (servicio) {
        const restaurante::Eleccion e = restaurante::elegirModificadores(c, it.id, ids, it.nombre);
        it.modificadores = e.modificadores;
        // The delta may be negative. Example: a price of 1000 centavos with a delta of -1500 gives
        // -500, which is then raised to 0.
        it.precio += e.delta;
        if (it.precio < Dinero())
            it.precio = Dinero();
        it.estacion = opcional(restaurante::estacionDeServicio(c.db, it.id));
    }
    return it;
}

Respuesta agregarLineas(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_cuenta_mesa"));
    // The account is locked and must be open before any item is read.
    cuentaAbierta(c, id);
    const QJsonValue items = c.req.cuerpo().value(QStringLiteral("items"));
    if (!items.isArray() || items.toArray().isEmpty())
        err::solicitudInvalida(s("La tanda no tiene ítems"));
    if (items.toArray().size() > kMaxItemsTanda)
        err::solicitudInvalida(s("Una tanda admite máximo %1 ítems").arg(kMaxItemsTanda));
    const qint64 n = c.negocio();
    int pos = 0;
    // Items are validated and inserted one by one, in body order. A line starts as pedida with no
    // round number or send time.
    for (const QJsonValue &v : items.toArray()) {
        if (!v.isObject())
            err::solicitudInvalida(s("El ítem %1 no es válido").arg(pos + 1));
        const ItemTanda it = leerItemTanda(c, n, v.toObject(), ++pos);
        c.db.ejecutar(QStringLiteral(
            "INSERT INTO cuenta_mesa_lineas (id_cuenta_mesa, id_negocio, tipo_item, id_producto, id_servicio, nombre_item, cantidad, "
            "precio_unitario, estado_linea, nota_libre, modificadores, id_estacion, creado_en) VALUES (:c, :n, :t, :p, :s, :nom, :can, "
            ":pre, 'pedida', :nota, :mods, :est, :f)"),
            ParametrosLista{{QStringLiteral(":c"), id}, {QStringLiteral(":n"), n}, {QStringLiteral(":t"), it.tipo},
                            {QStringLiteral(":p"), it.tipo == QStringLiteral("producto") ? QVariant(it.id) : QVariant()},
                            {QStringLiteral(":s"), it.tipo == QStringLiteral("servicio") ? QVariant(it.id) : QVariant()},
                            {QStringLiteral(":nom"), it.nombre}, {QStringLiteral(":can"), it.cantidad},
                            {QStringLiteral(":pre"), it.precio.centavos()}, {QStringLiteral(":nota"), it.nota},
                            {QStringLiteral(":mods"), textoJson(it.modificadores)}, {QStringLiteral(":est"), it.estacion},
                            {QStringLiteral(":f"), c.ahoraIso()}});
    }
    // pos now equals the number of items inserted.
    c.auditar(QStringLiteral("EDITAR"), kEntidadCuenta, id, s("%1 líneas agregadas").arg(pos));
    return Respuesta::exito(s("Líneas agregadas"), {{QStringLiteral("cuenta"), cuentaJson(c.db, *leerCuenta(c.db, id), true)}}, 201);
}

Respuesta enviarCocina(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_cuenta_mesa"));
    // cu is read before the update, and tanda later uses only its header fields, which this
    // request does not change.
    const QJsonObject cu = cuentaAbierta(c, id);
    const QList<qint64> ids = lineasDeCuenta(c, c.req.cuerpo(), id);
    ParametrosLista p{{QStringLiteral(":c"), id}};
    const QString en = marcas(ids, p);
    const qint64 pedidas = c.db.valor(QStringLiteral("SELECT COUNT(*) FROM cuenta_mesa_lineas WHERE id_cuenta_mesa = :c AND estado_linea = 'pedida' "
                                                     "AND id_detalle_cuenta_mesa IN (%1)").arg(en), p).toLongLong();
    // Every chosen line must still be pedida. Lines already sent or voided make the count fall
    // short, and the whole send is refused.
    if (pedidas != ids.size())
        err::conflicto(s("Alguna de las líneas ya se envió a cocina o se anuló: recarga la cuenta"));
    // The next round number counts all lines of the account, voided ones included. Rounds 1 and 2
    // give 3, and an account with none gives 1.
    const int numero = c.db.valor(QStringLiteral("SELECT COALESCE(MAX(numero_tanda), 0) + 1 FROM cuenta_mesa_lineas WHERE id_cuenta_mesa = :c"),
                                  {{":c", id}}).toInt();
    p.append({QStringLiteral(":t"), numero});
    p.append({QStringLiteral(":f"), c.ahoraIso()});
    // All lines of the round share one number and one send time, which is what groups them in
    // tanda.
    c.db.ejecutar(QStringLiteral("UPDATE cuenta_mesa_lineas SET estado_linea = 'en_preparacion', numero_tanda = :t, enviado_cocina_en = :f "
                                 "WHERE id_cuenta_mesa = :c AND id_detalle_cuenta_mesa IN (%1)").arg(en), p);
    c.auditar(QStringLiteral("EDITAR"), kEntidadCuenta, id, s("Tanda %1 a cocina (%2 líneas)").arg(numero).arg(ids.size()));
    return Respuesta::exito(QStringLiteral("Enviado a cocina"), {{QStringLiteral("tanda"), *tanda(c.db, cu, numero)}});
}

Respuesta servir(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_cuenta_mesa"));
    cuentaAbierta(c, id);
    const QList<qint64> ids = lineasDeCuenta(c, c.req.cuerpo(), id);
    ParametrosLista p{{QStringLiteral(":c"), id}};
    const QString en = marcas(ids, p);
    // A line may be served from en_preparacion or lista, so serving need not wait for the ready
    // mark. Lines still ordered, served or voided make the count fall short.
    const qint64 listas = c.db.valor(QStringLiteral("SELECT COUNT(*) FROM cuenta_mesa_lineas WHERE id_cuenta_mesa = :c AND estado_linea IN "
                                                    "('en_preparacion', 'lista') AND id_detalle_cuenta_mesa IN (%1)").arg(en), p).toLongLong();
    if (listas != ids.size())
        err::conflicto(s("Solo se sirve lo que pasó por cocina y no se ha servido ni anulado"));
    c.db.ejecutar(QStringLiteral("UPDATE cuenta_mesa_lineas SET estado_linea = 'servida' WHERE id_cuenta_mesa = :c "
                                 "AND id_detalle_cuenta_mesa IN (%1)").arg(en), p);
    c.auditar(QStringLiteral("EDITAR"), kEntidadCuenta, id, s("%1 líneas servidas").arg(ids.size()));
    return Respuesta::exito(QStringLiteral("Servido"));
}

QString motivo(const QJsonObject &b)
{
    // The reason is required, trimmed and at most 300 characters. Both account and line voids use
    // it.
    const QString m = campos::textoOpcional(b, QStringLiteral("motivo"), QStringLiteral("motivo"), 300).trimmed();
    if (m.isEmpty())
        err::solicitudInvalida(QStringLiteral("El motivo es obligatorio"));
    return m;
}

Respuesta anularCuenta(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_cuenta_mesa"));
    cuentaAbierta(c, id);
    const QString m = motivo(c.req.cuerpo());
    // Lines keep their states. Since the board only shows lines of open or charged accounts, a
    // voided account's dishes leave the kitchen board.
    c.db.ejecutar(QStringLiteral("UPDATE cuentas_mesa SET estado = 'anulada', motivo_anulacion = :m, cerrada_en = :f WHERE id_cuenta_mesa = :c"),
                  {{":m", m}, {":f", c.ahoraIso()}, {":c", id}});
    c.auditar(QStringLiteral("ANULAR"), kEntidadCuenta, id, m);
    return Respuesta::exito(QStringLiteral("Cuenta anulada"));
}

// A free, active table other than the account's own (destination of a split or a move).
void exigirMesaLibre(Contexto &c, qint64 idMesa)
{
    // mesaDelNegocio locks the table and requires it active. Any open account on it then refuses
    // the destination.
    const QJsonObject m = mesaDelNegocio(c, idMesa);
    if (cuentaDeMesa(c.db, idMesa))
        err::conflicto(s("La mesa «%1» ya tiene una cuenta abierta").arg(m.value(QStringLiteral("nombre")).toString()));
}

Respuesta dividir(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_cuenta_mesa"));
    const QJsonObject cu = cuentaAbierta(c, id);
    const QJsonObject b = c.req.cuerpo();
    const QList<qint64> ids = lineasDeCuenta(c, b, id);
    ParametrosLista p{{QStringLiteral(":c"), id}};
    const QString en = marcas(ids, p);
    // vivas counts every live line of the account, and elegidas counts the live lines among those
    // chosen.
    const qint64 vivas = c.db.valor(QStringLiteral("SELECT COUNT(*) FROM cuenta_mesa_lineas WHERE id_cuenta_mesa = :c AND estado_linea <> 'anulada'"),
                                    {{":c", id}}).toLongLong();
    const qint64 elegidas = c.db.valor(QStringLiteral("SELECT COUNT(*) FROM cuenta_mesa_lineas WHERE id_cuenta_mesa = :c AND estado_linea <> 'anulada' "
                                                      "AND id_detalle_cuenta_mesa IN (%1)").arg(en), p).toLongLong();
    // A voided line among the chosen makes elegidas fall short of ids.size().
    if (elegidas != ids.size())
        err::solicitudInvalida(s("Las líneas anuladas no se pasan a otra cuenta"));
    // At least one live line must stay behind. Example: with 4 live lines, choosing 2 splits,
    // while choosing all 4 is refused as a move.
    if (elegidas >= vivas)
        err::solicitudInvalida(s("Elige al menos una línea, y no todas: eso es mover, no dividir"));
    const QString tipo = cu.value(QStringLiteral("tipo_pedido")).toString();
    // By default the new account keeps the same table, or none for an order without a table, so a
    // table may then hold two open accounts.
    QVariant mesa = cu.value(QStringLiteral("id_mesa")).toVariant();
    if (const auto destino = referencias::id(b, QStringLiteral("id_mesa_destino"), QStringLiteral("mesa de destino"))) {
        if (tipo != QStringLiteral("mesa"))
            err::solicitudInvalida(s("Un pedido sin mesa se divide sin mesa de destino"));
        // Naming the account's own table skips the free-table check.
        if (*destino != cu.value(QStringLiteral("id_mesa")).toInteger())
            exigirMesaLibre(c, *destino);
        mesa = *destino;
    }
    // The new account copies waiter and delivery data. It starts with 0 diners for a table (an
    // empty value otherwise) and a charge of 0, so the delivery charge stays on the original
    // account.
    const qint64 nueva = insertarCuenta(c, c.negocio(), mesa, tipo, tipo == QStringLiteral("mesa") ? QVariant(0) : QVariant(),
                                        cu.value(QStringLiteral("id_empleado_mesero")).toVariant(),
                                        cu.value(QStringLiteral("nombre_receptor")).toString(),
                                        cu.value(QStringLiteral("telefono_contacto")).toString(),
                                        cu.value(QStringLiteral("direccion_entrega")).toString(),
                                        cu.value(QStringLiteral("id_empleado_repartidor")).toVariant(), 0);
    p.append({QStringLiteral(":nueva"), nueva});
    // Moved lines keep their state and round number.
    c.db.ejecutar(QStringLiteral("UPDATE cuenta_mesa_lineas SET id_cuenta_mesa = :nueva WHERE id_cuenta_mesa = :c "
                                 "AND id_detalle_cuenta_mesa IN (%1)").arg(en), p);
    c.auditar(QStringLiteral("DIVIDIR"), kEntidadCuenta, id, s("%1 líneas a la cuenta #%2").arg(ids.size()).arg(nueva));
    return Respuesta::exito(QStringLiteral("Cuenta dividida"), {{QStringLiteral("cuenta"), cuentaJson(c.db, *leerCuenta(c.db, nueva), true)}}, 201);
}

Respuesta unir(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_cuenta_mesa"));
    // The path account is the destination and is locked first.
    const QJsonObject destino = cuentaAbierta(c, id);
    const qint64 origen = referencias::idObligatorio(c.req.cuerpo(), QStringLiteral("id_cuenta_origen"), QStringLiteral("cuenta de origen"));
    if (origen == id)
        err::solicitudInvalida(s("Una cuenta no se une consigo misma"));
    // The origin's business is checked before it is locked, so an account of another business is
    // refused without being locked.
    const auto o = c.db.fila(QStringLiteral("SELECT id_negocio FROM cuentas_mesa WHERE id_cuenta_mesa = :c"), {{":c", origen}});
    if (!o)
        err::noEncontrado(QStringLiteral("Cuenta de origen no encontrada"));
    c.exigirPropio(o->value(QStringLiteral("id_negocio")).toInteger());
    const QJsonObject cuOrigen = cuentaAbierta(c, origen);
    if (cuOrigen.value(QStringLiteral("tipo_pedido")).toString() != destino.value(QStringLiteral("tipo_pedido")).toString())
        err::solicitudInvalida(s("Solo se unen cuentas del mismo tipo"));
    // Every origin line moves, voided ones included, with its state and round number.
    c.db.ejecutar(QStringLiteral("UPDATE cuenta_mesa_lineas SET id_cuenta_mesa = :d WHERE id_cuenta_mesa = :o"), {{":d", id}, {":o", origen}});
    // Diners are added, with a null on either side counted as 0. The origin's delivery charge is
    // not carried over.
    c.db.ejecutar(QStringLiteral("UPDATE cuentas_mesa SET comensales = COALESCE(comensales, 0) + :co WHERE id_cuenta_mesa = :d"),
                  {{":co", cuOrigen.value(QStringLiteral("comensales")).toInteger()}, {":d", id}});
    // The origin is closed as unida and points to its destination through id_cuenta_destino.
    c.db.ejecutar(QStringLiteral("UPDATE cuentas_mesa SET estado = 'unida', id_cuenta_destino = :d, cerrada_en = :f WHERE id_cuenta_mesa = :o"),
                  {{":d", id}, {":f", c.ahoraIso()}, {":o", origen}});
    c.auditar(QStringLiteral("UNIR"), kEntidadCuenta, id, s("Cuenta #%1 unida a esta").arg(origen));
    return Respuesta::exito(QStringLiteral("Cuentas unidas"));
}

Respuesta mover(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_cuenta_mesa"));
    const QJsonObject cu = cuentaAbierta(c, id);
    // Only a table account moves, and it must go to a different, free, active table. Its lines do
    // not change.
    if (cu.value(QStringLiteral("tipo_pedido")).toString() != QStringLiteral("mesa"))
        err::solicitudInvalida(s("Un pedido sin mesa no se mueve de mesa"));
    const qint64 destino = referencias::idObligatorio(c.req.cuerpo(), QStringLiteral("id_mesa_destino"), QStringLiteral("mesa de destino"));
    if (destino == cu.value(QStringLiteral("id_mesa")).toInteger())
        err::solicitudInvalida(s("La cuenta ya está en esa mesa"));
    exigirMesaLibre(c, destino);
    c.db.ejecutar(QStringLiteral("UPDATE cuentas_mesa SET id_mesa = :m WHERE id_cuenta_mesa = :c"), {{":m", destino}, {":c", id}});
    c.auditar(QStringLiteral("MOVER"), kEntidadCuenta, id, s("A la mesa %1").arg(destino));
    return Respuesta::exito(QStringLiteral("Cuenta movida"));
}

Respuesta entrega(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_cuenta_mesa"));
    const QJsonObject cu = cuentaAbierta(c, id);
    const QString tipo = cu.value(QStringLiteral("tipo_pedido")).toString();
    // Only an order without a table has delivery data.
    if (tipo == QStringLiteral("mesa"))
        err::solicitudInvalida(s("Una cuenta de mesa no tiene datos de entrega"));
    const bool domicilio = tipo == QStringLiteral("domicilio");
    // Every field is read again from this body. For a domicilio, an absent courier or charge is
    // stored empty or as 0, so the body must carry every field it means to keep.
    const Entrega e = leerEntrega(c, c.req.cuerpo(), domicilio);
    if (domicilio)
        c.db.ejecutar(QStringLiteral("UPDATE cuentas_mesa SET nombre_receptor = :r, telefono_contacto = :t, direccion_entrega = :d, "
                                     "id_empleado_repartidor = :rep, cargo_envio = :e WHERE id_cuenta_mesa = :c"),
                      {{":r", e.receptor}, {":t", e.telefono}, {":d", e.direccion}, {":rep", opcional(e.repartidor)}, {":e", e.envio},
                       {":c", id}});
    else
        c.db.ejecutar(QStringLiteral("UPDATE cuentas_mesa SET nombre_receptor = :r, telefono_contacto = :t WHERE id_cuenta_mesa = :c"),
                      {{":r", e.receptor}, {":t", e.telefono}, {":c", id}});
    c.auditar(QStringLiteral("EDITAR"), kEntidadCuenta, id, QStringLiteral("Datos de entrega"));
    return Respuesta::exito(QStringLiteral("Entrega actualizada"));
}

// ---- lines -------------------------------------------------------------------------------------------

// The line of the path, of an open account (locked).
// The line of the path, its account locked and still open. With `cocinaTermina`, a dish of an
// account charged while it cooked passes too: the kitchen may still mark it ready (the board keeps
// it until then); nothing else changes on a charged account.
QJsonObject lineaAbierta(Contexto &c, bool cocinaTermina = false)
{
    const qint64 idLinea = c.req.id(QStringLiteral("id_detalle_cuenta_mesa"));
    // The account id comes from the line. An unknown line gives 0, which cuentaBloqueada reports
    // as not found.
    const qint64 idCuenta = c.db.valor(QStringLiteral("SELECT id_cuenta_mesa FROM cuenta_mesa_lineas WHERE id_detalle_cuenta_mesa = :l"),
                                       {{":l", idLinea}}).toLongLong();
    const QJsonObject cuenta = cuentaBloqueada(c, idCuenta);
    // The line is read after its account is locked, so its state is current when the checks below
    // run.
    const QJsonObject linea = *c.db.fila(QStringLiteral("SELECT %1 FROM cuenta_mesa_lineas l WHERE l.id_detalle_cuenta_mesa = :l").arg(kColumnasLinea),
                                         {{":l", idLinea}});
    const bool cobradaEnCocina = cocinaTermina && cuenta.value(QStringLiteral("estado")).toString() == QStringLiteral("cerrada") &&
                                 linea.value(QStringLiteral("estado_linea")).toString() == QStringLiteral("en_preparacion");
    if (!cobradaEnCocina)
        exigirAbierta(cuenta);
    return linea;
}

Respuesta estadoLinea(Contexto &c)
{
    // The target is read first because lineaAbierta must know whether it is "lista" to let a dish
    // of a charged account be finished.
    const QString a = campos::texto(c.req.cuerpo(), QStringLiteral("estado"), QStringLiteral("estado"), 30).toLower();
    const QJsonObject l = lineaAbierta(c, a == QStringLiteral("lista"));
    // The checks run in order: an unknown state and a void without reason give 400, a first send
    // outside a round gives 400, then any move the table forbids gives 409.
    if (!estadosLinea().contains(a))
        err::solicitudInvalida(s("Estado de línea no reconocido: %1").arg(a));
    if (a == QStringLiteral("anulada"))
        err::solicitudInvalida(s("Una línea se anula con motivo"));
    const QString de = l.value(QStringLiteral("estado_linea")).toString();
    // A pedida line reaches the kitchen only through enviarCocina, which gives it a round number
    // and send time.
    if (a == QStringLiteral("en_preparacion") && de == QStringLiteral("pedida"))
        err::solicitudInvalida(s("Las líneas pedidas van a cocina con «Enviar a cocina»"));
    // Example: lista to en_preparacion passes, reopening the dish, while servida to lista is
    // refused.
    if (!transicionValida(de, a))
        err::conflicto(s("La línea está «%1» y no puede pasar a «%2»").arg(de, a));
    const qint64 id = l.value(QStringLiteral("id_detalle_cuenta_mesa")).toInteger();
    c.db.ejecutar(QStringLiteral("UPDATE cuenta_mesa_lineas SET estado_linea = :e WHERE id_detalle_cuenta_mesa = :l"), {{":e", a}, {":l", id}});
    c.auditar(QStringLiteral("EDITAR"), kEntidadCuenta, l.value(QStringLiteral("id_cuenta_mesa")).toInteger(),
              s("Línea %1: %2 → %3").arg(id).arg(de, a));
    return Respuesta::exito(QStringLiteral("Estado actualizado"));
}

Respuesta anularLinea(Contexto &c)
{
    // Any state but anulada may be voided, but only on an open account, since this call does not
    // allow the charged-account exception.
    const QJsonObject l = lineaAbierta(c);
    const QString m = motivo(c.req.cuerpo());
    if (l.value(QStringLiteral("estado_linea")).toString() == QStringLiteral("anulada"))
        err::conflicto(s("La línea ya está anulada"));
    const qint64 id = l.value(QStringLiteral("id_detalle_cuenta_mesa")).toInteger();
    // A voided line leaves the running total and the sale lines, and it leaves the kitchen board.
    c.db.ejecutar(QStringLiteral("UPDATE cuenta_mesa_lineas SET estado_linea = 'anulada', motivo_anulacion = :m WHERE id_detalle_cuenta_mesa = :l"),
                  {{":m", m}, {":l", id}});
    c.auditar(QStringLiteral("ANULAR"), kEntidadCuenta, l.value(QStringLiteral("id_cuenta_mesa")).toInteger(),
              s("Línea %1 (%2): %3").arg(id).arg(l.value(QStringLiteral("nombre_item")).toString(), m));
    return Respuesta::exito(s("Línea anulada"));
}

// Only a line still ordered (not sent to the kitchen) is edited or removed.
QJsonObject lineaEditable(Contexto &c, const QString &que)
{
    const QJsonObject l = lineaAbierta(c);
    // que fills the message, for example "no se edita" or "no se quita".
    if (l.value(QStringLiteral("estado_linea")).toString() != QStringLiteral("pedida"))
        err::conflicto(s("Esta línea ya se envió a cocina: se anula con motivo, no se %1").arg(que));
    return l;
}

Respuesta actualizarLinea(Contexto &c)
{
    const QJsonObject l = lineaEditable(c, QStringLiteral("edita"));
    const QJsonObject b = c.req.cuerpo();
    // Only the quantity and the note change. Item, price and modifiers stay as ordered.
    const double cant = campos::cantidad(b, QStringLiteral("cantidad"), QStringLiteral("cantidad"));
    if (!(cant > 0))
        err::solicitudInvalida(QStringLiteral("La cantidad debe ser mayor que cero"));
    // An absent note is stored as empty, so omitting it clears the note.
    const QString nota = campos::textoOpcional(b, QStringLiteral("nota_libre"), QStringLiteral("nota"), 300).trimmed();
    const qint64 id = l.value(QStringLiteral("id_detalle_cuenta_mesa")).toInteger();
    c.db.ejecutar(QStringLiteral("UPDATE cuenta_mesa_lineas SET cantidad = :q, nota_libre = :n WHERE id_detalle_cuenta_mesa = :l"),
                  {{":q", cant}, {":n", nota}, {":l", id}});
    c.auditar(QStringLiteral("EDITAR"), kEntidadCuenta, l.value(QStringLiteral("id_cuenta_mesa")).toInteger(), s("Línea %1").arg(id));
    return Respuesta::exito(s("Línea actualizada"));
}

Respuesta eliminarLinea(Contexto &c)
{
    const QJsonObject l = lineaEditable(c, QStringLiteral("quita"));
    const qint64 id = l.value(QStringLiteral("id_detalle_cuenta_mesa")).toInteger();
    // Removed outright rather than voided. Only unsent lines reach here, and those have no round.
    c.db.ejecutar(QStringLiteral("DELETE FROM cuenta_mesa_lineas WHERE id_detalle_cuenta_mesa = :l"), {{":l", id}});
    c.auditar(QStringLiteral("ELIMINAR"), kEntidadCuenta, l.value(QStringLiteral("id_cuenta_mesa")).toInteger(),
              s("Línea %1 (%2)").arg(id).arg(l.value(QStringLiteral("nombre_item")).toString()));
    return Respuesta::exito(s("Línea eliminada"));
}

// ---- charge -------------------------------------------------------------------------------------------

// The service that carries a delivery charge into a sale, created the first time it is needed.
qint64 servicioEnvio(Contexto &c, qint64 n)
{
    // Reuses the oldest flagged service of the business. When there is none, one is created with
    // price 0, because each sale line carries the actual charge.
    const QVariant v = c.db.valor(QStringLiteral("SELECT MIN(id_servicio) FROM servicios WHERE id_negocio = :n AND es_cargo_envio = 1"), {{":n", n}});
    if (!v.isNull())
        return v.toLongLong();
    const QString f = c.ahoraIso();
    // previsualizar reaches this too, so a preview of a delivery order can create the service.
    return c.db.insertar(QStringLiteral(
        "INSERT INTO servicios (id_negocio, codigo_comercial, nombre, nombre_orden, precio_venta, iva_rate, es_cargo_envio, activo, creado_en, "
        "actualizado_en) VALUES (:n, 'ENVIO', :nom, 'cargo de envio', 0, 0, 1, 1, :f, :f2) RETURNING id_servicio"),
        {{":n", n}, {":nom", s("Cargo de envío")}, {":f", f}, {":f2", f}});
}

// The sale lines of an account (`productos` of a sale registration): its lines not voided, each
// at its own price, and the delivery charge of a delivery order.
QJsonArray productosDeCuenta(Contexto &c, const QJsonObject &cu)
{
    QJsonArray out;
    // Live lines in order, each at its stored unit price. total_linea uses importeLinea, so the
    // sale lines add up to the account's running total.
    for (const QJsonValue &v : c.db.filas(QStringLiteral("SELECT %1 FROM cuenta_mesa_lineas l WHERE l.id_cuenta_mesa = :c AND l.estado_linea <> 'anulada' "
                                                         "ORDER BY l.id_detalle_cuenta_mesa").arg(kColumnasLinea),
                                          {{":c", cu.value(QStringLiteral("id_cuenta_mesa")).toInteger()}})) {
        const QJsonObject l = v.toObject();
        const bool servicio = l.value(QStringLiteral("tipo_item")).toString() == QStringLiteral("servicio");
        QJsonArray mods;
        // Only id_modificador, nombre and delta_precio of each stored modifier pass to the sale.
        for (const QJsonValue &m : jsonLista(l.value(QStringLiteral("modificadores")).toString()))
            mods.append(QJsonObject{{QStringLiteral("id_modificador"), m.toObject().value(QStringLiteral("id_modificador"))},
                                    {QStringLiteral("nombre"), m.toObject().value(QStringLiteral("nombre"))},
                                    {QStringLiteral("delta_precio"), m.toObject().value(QStringLiteral("delta_precio"))}});
        QJsonObject p{{QStringLiteral("tipo_item"), l.value(QStringLiteral("tipo_item"))},
                      {QStringLiteral("cantidad"), l.value(QStringLiteral("cantidad"))},
                      {QStringLiteral("precio_unitario"), Dinero::centavos(l.value(QStringLiteral("precio_unitario")).toInteger()).aJson()},
                      {QStringLiteral("total_linea"), importeLinea(l).aJson()},
                      {QStringLiteral("modificadores"), mods}};
        p.insert(servicio ? QStringLiteral("id_servicio") : QStringLiteral("id_producto"),
                 l.value(servicio ? QStringLiteral("id_servicio") : QStringLiteral("id_producto")));
        out.append(p);
    }
    const qint64 envio = cu.value(QStringLiteral("cargo_envio")).toInteger();
    // The charge becomes one extra service line of quantity 1, and only for a domicilio with a
    // charge above 0.
    if (cu.value(QStringLiteral("tipo_pedido")).toString() == QStringLiteral("domicilio") && envio > 0)
        out.append(QJsonObject{{QStringLiteral("tipo_item"), QStringLiteral("servicio")},
                               {QStringLiteral("id_servicio"), servicioEnvio(c, c.negocio())},
                               {QStringLiteral("cantidad"), 1},
                               {QStringLiteral("precio_unitario"), Dinero::centavos(envio).aJson()},
                               {QStringLiteral("total_linea"), Dinero::centavos(envio).aJson()}});
    // An account with neither live lines nor a charge cannot be charged. Example: all lines voided
    // and no delivery charge.
    if (out.isEmpty())
        err::noProcesable(s("La cuenta no tiene consumo para cobrar: anúlala si no se consumió nada"));
    return out;
}

Respuesta previsualizar(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_cuenta_mesa"));
    // Unlocked read, and the account's state is not checked before the preview is computed.
    const auto cu = leerCuenta(c.db, id);
    if (!cu)
        err::noEncontrado(QStringLiteral("Cuenta no encontrada"));
    QJsonObject b{{QStringLiteral("productos"), productosDeCuenta(c, *cu)}};
    const QJsonObject pedido = c.req.cuerpo();
    // Only the client, the tip and the withholding concept pass from the body. The products always
    // come from the account.
    for (const char *k : {"id_cliente", "propina", "concepto_retencion"})
        if (pedido.contains(QLatin1String(k)))
            b.insert(QLatin1String(k), pedido.value(QLatin1String(k)));
    return Respuesta::ok(ventas::liquidar(c, c.negocio(), b).json());
}

Respuesta cobrar(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_cuenta_mesa"));
    // The Ruta is created before anything else, so the account lock is the first step registered
    // on the sale's path.
    ruta_documento::Ruta ruta(c, ventas::entidad());
    const QJsonObject cu = cuentaAbierta(c, id, &ruta);
    // The charge data of the shared charge dialog, with the account's lines as the sale's.
    QJsonObject b = c.req.cuerpo();
    // Any productos sent in the body are replaced by the account's own lines.
    b.insert(QStringLiteral("productos"), productosDeCuenta(c, cu));
    const QJsonObject venta = ventas::registrar(c, c.negocio(), b, ruta);
    // The account is closed with the sale's id only once the Ruta hands it over, and the audit
    // records the sale's commercial code.
    ruta.consumir([&](qint64 idVenta) {
        c.db.ejecutar(QStringLiteral("UPDATE cuentas_mesa SET estado = 'cerrada', cerrada_en = :f, id_venta = :v WHERE id_cuenta_mesa = :c"),
                      {{":f", c.ahoraIso()}, {":v", idVenta}, {":c", id}});
        c.auditar(QStringLiteral("COBRAR"), kEntidadCuenta, id, venta.value(QStringLiteral("codigo_comercial")).toString());
    });
    QJsonObject out = venta;
    out.insert(QStringLiteral("mensaje"), cu.value(QStringLiteral("tipo_pedido")).toString() == QStringLiteral("mesa") ? s("Mesa cobrada") : s("Pedido cobrado"));
    // message repeats mensaje under a second key, with the same text.
    out.insert(QStringLiteral("message"), out.value(QStringLiteral("mensaje")));
    out.insert(QStringLiteral("id_cuenta_mesa"), id);
    return Respuesta::creado(out);
}
}

void registrarRestaurante(Enrutador &r)
{
    // Each path parameter is registered with its table and its not-found message. numero below is
    // registered as free and tied to no table.
    r.propiedad(QStringLiteral("id_cuenta_mesa"), QStringLiteral("cuentas_mesa"), QStringLiteral("Cuenta no encontrada"));
    r.propiedad(QStringLiteral("id_detalle_cuenta_mesa"), QStringLiteral("cuenta_mesa_lineas"), s("Línea no encontrada"));
    r.propiedad(QStringLiteral("id_zona"), QStringLiteral("zonas_salon"), QStringLiteral("Zona no encontrada"));
    r.propiedad(QStringLiteral("id_mesa"), QStringLiteral("mesas_salon"), QStringLiteral("Mesa no encontrada"));
    r.propiedad(QStringLiteral("id_estacion"), QStringLiteral("estaciones_cocina"), s("Estación no encontrada"));
    r.libre(QStringLiteral("numero"));

    const QString salon = QStringLiteral("SALON"), secCuentas = QStringLiteral("CUENTAS_MESA"), cocinaS = QStringLiteral("COCINA");
    const auto d = [](const QString &sec, const char *acc) { return Derecho{sec, QString::fromLatin1(acc)}; };
    // Reading needs "ver" on either the floor or the accounts section. Editing an account needs
    // "editar" on either one.
    const Acceso verSalon = Acceso::alguno({d(salon, "ver"), d(secCuentas, "ver")});
    const Acceso editarCuenta = Acceso::alguno({d(secCuentas, "editar"), d(salon, "editar")});

    r.get(QStringLiteral("/api/salon/<id_negocio>/mapa"), verSalon, mapa);
    r.get(QStringLiteral("/api/salon/<id_negocio>/zonas"), verSalon, zonas);
    r.get(QStringLiteral("/api/salon/<id_negocio>/estaciones"),
          Acceso::alguno({d(cocinaS, "ver"), d(salon, "ver"), d(QStringLiteral("SERVICIOS"), "ver")}), estaciones);
    r.get(QStringLiteral("/api/salon/<id_negocio>/cuentas"), verSalon, cuentas);
    r.get(QStringLiteral("/api/salon/<id_negocio>/pedidos"), verSalon, pedidos);
    // The kitchen board needs the kitchen section itself, not floor access.
    r.get(QStringLiteral("/api/salon/<id_negocio>/cocina"), Acceso::permiso(cocinaS, QStringLiteral("ver")), cocina);
    r.get(QStringLiteral("/api/salon/cuentas/<id_cuenta_mesa>"), verSalon, cuenta);
    r.get(QStringLiteral("/api/salon/cuentas/<id_cuenta_mesa>/tandas/<numero>"), verSalon, leerTanda);

    r.post(QStringLiteral("/api/salon/cuentas"),
           Acceso::alguno({d(salon, "crear"), d(salon, "editar"), d(secCuentas, "crear"), d(secCuentas, "editar")}), abrir);
    r.post(QStringLiteral("/api/salon/cuentas/<id_cuenta_mesa>/lineas"), editarCuenta, agregarLineas);
    r.post(QStringLiteral("/api/salon/cuentas/<id_cuenta_mesa>/enviar-cocina"), editarCuenta, enviarCocina);
    r.post(QStringLiteral("/api/salon/cuentas/<id_cuenta_mesa>/servir"), editarCuenta, servir);
    r.post(QStringLiteral("/api/salon/cuentas/<id_cuenta_mesa>/anular"), Acceso::permiso(secCuentas, QStringLiteral("eliminar")), anularCuenta);
    r.post(QStringLiteral("/api/salon/cuentas/<id_cuenta_mesa>/dividir"), Acceso::alguno({d(secCuentas, "crear"), d(salon, "crear")}), dividir);
    r.post(QStringLiteral("/api/salon/cuentas/<id_cuenta_mesa>/unir"), editarCuenta, unir);
    r.post(QStringLiteral("/api/salon/cuentas/<id_cuenta_mesa>/mover"), editarCuenta, mover);
    r.put(QStringLiteral("/api/salon/cuentas/<id_cuenta_mesa>/entrega"), editarCuenta, entrega);
    r.post(QStringLiteral("/api/salon/cuentas/<id_cuenta_mesa>/previsualizar"),
           Acceso::alguno({d(QStringLiteral("VENTAS"), "crear"), d(QStringLiteral("VENTAS"), "ver")}), previsualizar);
    // Charging needs the sales "crear" right and takes the extra conditions of conClave and
    // soloUsuarios.
    r.post(QStringLiteral("/api/salon/cuentas/<id_cuenta_mesa>/cobrar"), Acceso::permiso(QStringLiteral("VENTAS"), QStringLiteral("crear")), cobrar)
        .conClave()
        .soloUsuarios(ventas::sinUsuario());

    // Line states may be changed from the kitchen or from the accounts section, while voiding a
    // line needs the accounts "eliminar" right.
    r.post(QStringLiteral("/api/salon/lineas/<id_detalle_cuenta_mesa>/estado"), Acceso::alguno({d(cocinaS, "editar"), d(secCuentas, "editar")}),
           estadoLinea);
    r.post(QStringLiteral("/api/salon/lineas/<id_detalle_cuenta_mesa>/anular"), Acceso::permiso(secCuentas, QStringLiteral("eliminar")), anularLinea);
    r.put(QStringLiteral("/api/salon/lineas/<id_detalle_cuenta_mesa>"), editarCuenta, actualizarLinea);
    r.del(QStringLiteral("/api/salon/lineas/<id_detalle_cuenta_mesa>"), editarCuenta, eliminarLinea);

    // Zone, table and station administration routes are registered last, through registrarSalon.
    restaurante::registrarSalon(r);
}
