// The cash register: shifts per user, cash movements, the close by count and the monthly close.
#include "modulos/caja.h"
#include "common/meses.h"
#include "core/base_datos.h"
#include "core/dinero_texto.h"
#include "core/http.h"
#include "core/numeracion.h"
#include "core/modulos.h"
#include "core/servicios.h"
#include "modulos/sesion.h"
#include "modulos/referencias.h"

#include <QDate>
#include <QDateTime>

namespace caja {
namespace {
// Permission section for cash movements: creating a manual movement needs its "crear" right, and
// opening or closing a shift accepts it as one of two alternatives (see registrarCaja).
const QString kSeccion = QStringLiteral("MOVIMIENTOS_CAJA");
// Row format that sesionJson passes to BaseDatos::aSalida when turning a stored caja_sesiones row
// into client output; cierre_automatico is the only column it names.
const FormatoFila kFormatoSesion{{QStringLiteral("cierre_automatico")}, {}};

// Month name for titles and for the pending-month payload; month numbers reach it already checked
// to be 1 to 12.
QString nombreMes(int mes) { return meses::nombre(mes); }

// Inclusive lower bound of a month as "yyyy-MM-dd". fecha_apertura is compared to it as text,
// which works because the ISO form sorts the same way as the dates it holds.
QString inicioMes(int anio, int mes) { return QDate(anio, mes, 1).toString(QStringLiteral("yyyy-MM-dd")); }
// Exclusive upper bound of the month. addMonths rolls month 12 into month 1 of the next year, so
// [inicioMes, inicioMesSiguiente) covers every opening timestamp of the month, whatever its time
// part.
QString inicioMesSiguiente(int anio, int mes) { return QDate(anio, mes, 1).addMonths(1).toString(QStringLiteral("yyyy-MM-dd")); }

// Cash-only sums of one shift's movements. Payments by other methods are left out because they
// never reach the drawer.
struct Totales {
    Dinero entradas;
    Dinero salidas;
};

// Cash in and out of a shift (other payment methods do not touch the drawer).
Totales totalesDe(BaseDatos &db, qint64 idSesion)
{
    // Both sums come from one pass over the shift's movements. COALESCE turns the NULL of a shift
    // with no cash movements into 0, so such a shift reads as zero in and zero out.
    const auto f = db.fila(QStringLiteral(
        "SELECT COALESCE(SUM(CASE WHEN tipo = 'entrada' THEN monto ELSE 0 END), 0) AS e, "
        "COALESCE(SUM(CASE WHEN tipo = 'salida' THEN monto ELSE 0 END), 0) AS s "
        "FROM caja_movimientos WHERE id_caja_sesion = :s AND metodo_pago = 'Efectivo'"),
        {{":s", idSesion}});
    // Starts at zero, so a missing row also yields zero totals.
    Totales t;
    if (f) {
        // The sums are stored in cents, so they go straight into Dinero::centavos.
        t.entradas = Dinero::centavos(f->value(QStringLiteral("e")).toVariant().toLongLong());
        t.salidas = Dinero::centavos(f->value(QStringLiteral("s")).toVariant().toLongLong());
    }
    return t;
}

// What the drawer of a shift should hold now: its base plus cash in, minus cash out.
Dinero esperadoDe(BaseDatos &db, qint64 idSesion, Dinero base)
{
    // Expected drawer = base + cash in − cash out. Example: base 10000 cents, entradas 5000 and
    // salidas 2000 give 13000 cents.
    const Totales t = totalesDe(db, idSesion);
    return base + t.entradas - t.salidas;
}

// The shift as stored (cents), or nothing.
std::optional<QJsonObject> filaSesion(BaseDatos &db, qint64 idSesion)
{
    // Joins usuarios for the owner's display name and exposes notas_apertura as "notas". Returns
    // nothing for an unknown id.
    return db.fila(QStringLiteral(
        "SELECT s.id_caja_sesion, s.numero, s.id_negocio, s.id_sede, s.id_usuario, u.nombre_completo AS usuario, s.estado, "
        "s.base_inicial, s.saldo_esperado, s.saldo_contado, s.diferencia, s.cierre_automatico, s.notas_apertura AS notas, "
        "s.notas_cierre, s.fecha_apertura, s.fecha_cierre "
        "FROM caja_sesiones s JOIN usuarios u ON u.id_usuario = s.id_usuario WHERE s.id_caja_sesion = :s"),
        {{":s", idSesion}});
}

// The shift as the client reads it, with its live figures.
QJsonObject sesionJson(BaseDatos &db, qint64 idSesion)
{
    // An unknown shift yields an empty object rather than an error; callers that need one check
    // first.
    const auto s = filaSesion(db, idSesion);
    if (!s)
        return {};
    // The live totals are recomputed from the movements on every call and are not read from stored
    // columns.
    const Totales t = totalesDe(db, idSesion);
    const Dinero base = Dinero::centavos(s->value(QStringLiteral("base_inicial")).toInteger());
    // The stored row goes through kFormatoSesion first; the live figures are added on top, so
    // stored saldo_esperado (set only at close) and saldo_esperado_actual can both appear.
    QJsonObject o = BaseDatos::aSalida(*s, kFormatoSesion);
    o.insert(QStringLiteral("total_entradas"), t.entradas.aJson());
    o.insert(QStringLiteral("total_salidas"), t.salidas.aJson());
    // Same formula as esperadoDe, reusing the totals already read instead of querying them a
    // second time.
    o.insert(QStringLiteral("saldo_esperado_actual"), (base + t.entradas - t.salidas).aJson());
    return o;
}

// Shifts left open on an earlier day are closed at that day's midnight, without a count: the
// expected cash is kept, the counted cash and the difference stay pending.
QString inicioDeHoy(Contexto &c) { return c.hoy().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00"); }

// Closes the shifts of `viejas` (rows of caja_sesiones opened before today) as of their day's end.
void cerrarViejas(Contexto &c, qint64 idNegocio, const QJsonArray &viejas)
{
    // Each shift is handled on its own: its expected cash is computed from its movements, then it
    // is closed at the end of its opening day.
    BaseDatos &db = c.db;
    for (const QJsonValue &v : viejas) {
        const QJsonObject o = v.toObject();
        const qint64 id = o.value(QStringLiteral("id_caja_sesion")).toInteger();
        // The expected cash is frozen here because the automatic close never counts the drawer.
        // saldo_contado and diferencia stay NULL, and the monthly report later lists such a shift
        // as "Cerrada sin arqueo".
        const Dinero esperado = esperadoDe(db, id, Dinero::centavos(o.value(QStringLiteral("base_inicial")).toInteger()));
        // The first 10 characters of fecha_apertura are its yyyy-MM-dd date, so a shift opened at
        // any hour of a day closes at 23:59:59 of that same day.
        const QString fin = o.value(QStringLiteral("fecha_apertura")).toString().left(10) + QStringLiteral("T23:59:59");
        // The `estado = 'abierta'` guard leaves alone a shift that got closed between the read and
        // this update. cierre_automatico = 1 is what baseSugerida later looks for.
        db.ejecutar(QStringLiteral("UPDATE caja_sesiones SET estado = 'cerrada', cierre_automatico = 1, saldo_esperado = :e, "
                                   "fecha_cierre = :f WHERE id_caja_sesion = :s AND estado = 'abierta'"),
                    {{":e", esperado.centavos()}, {":f", fin}, {":s", id}});
        // Audited with user id 0 and the actor "sistema", because no request user performed this
        // close.
        registrarAuditoria(db, idNegocio, 0, QStringLiteral("sistema"), QStringLiteral("CERRAR"), QStringLiteral("CAJA"), id,
                           c.ahoraIso(), QStringLiteral("Cierre automático a medianoche"));
    }
}

// Finds the business's open shifts whose opening is earlier than today's midnight (text comparison
// against "yyyy-MM-ddT00:00:00") and closes them. Handlers call it before any check or report that
// depends on which shifts are open.
void cerrarOlvidadas(Contexto &c, qint64 idNegocio)
{
    cerrarViejas(c, idNegocio, c.db.filas(QStringLiteral("SELECT id_caja_sesion, base_inicial, fecha_apertura FROM caja_sesiones "
                                                         "WHERE id_negocio = :n AND estado = 'abierta' AND fecha_apertura < :h"),
                                          {{":n", idNegocio}, {":h", inicioDeHoy(c)}}));
}

// The earliest finished month with shifts and without its monthly close, or nothing.
std::optional<QJsonObject> mesPendienteDe(BaseDatos &db, qint64 idNegocio, QDate hoy)
{
    // Lists the distinct "yyyy-MM" prefixes of shifts opened before the current month began, in
    // ascending order. The current month is excluded because it has not finished.
    const QJsonArray meses = db.filas(QStringLiteral("SELECT DISTINCT SUBSTR(fecha_apertura, 1, 7) AS m FROM caja_sesiones "
                                                     "WHERE id_negocio = :n AND fecha_apertura < :i ORDER BY m"),
                                      {{":n", idNegocio}, {":i", inicioMes(hoy.year(), hoy.month())}});
    // Walks the months from the earliest one and returns the first that has no row in
    // caja_cierres_mensuales. A later unclosed month therefore waits until every earlier month is
    // closed.
    for (const QJsonValue &v : meses) {
        const QString m = v.toObject().value(QStringLiteral("m")).toString();
        // The prefix is "yyyy-MM": left(4) is the year and mid(5, 2) is the two-digit month, which
        // toInt reads as 1 to 12.
        const int anio = m.left(4).toInt();
        const int mes = m.mid(5, 2).toInt();
        if (!db.valor(QStringLiteral("SELECT 1 FROM caja_cierres_mensuales WHERE id_negocio = :n AND anio = :a AND mes = :m"),
                      {{":n", idNegocio}, {":a", anio}, {":m", mes}}).isValid())
            return QJsonObject{{QStringLiteral("anio"), anio}, {QStringLiteral("mes"), mes}, {QStringLiteral("nombre_mes"), nombreMes(mes)}};
    }
    // Nothing is pending when every finished month with shifts has its close, or when there are no
    // such months.
    return std::nullopt;
}

// The shift's row, locked until the transaction ends (PostgreSQL; SQLite's writers already hold
// the whole database), or nothing.
std::optional<QJsonObject> bloquearTurno(BaseDatos &db, qint64 idSesion)
{
    // The lock of an update: the movements and the close of one shift take turns, and the documents
    // that refer to the shift (their key lock) wait for none of them.
    return db.fila(QStringLiteral("SELECT id_negocio, estado, base_inicial FROM caja_sesiones WHERE id_caja_sesion = :s{{FOR_NO_KEY_UPDATE}}"),
                   {{":s", idSesion}});
}

// The shift addressed by the path (the route checked its business): the caller's own unless
// `deOtros` allows reading another user's.
QJsonObject sesionDeRuta(Contexto &c, bool deOtros)
{
    // The shift id comes from the path. Its business was already checked by the route through the
    // property registered in registrarCaja.
    const qint64 id = c.req.id(QStringLiteral("id_caja_sesion"));
    // Only the ownership and state columns are read; handlers load the full row later if they need
    // it.
    const auto s = c.db.fila(QStringLiteral("SELECT id_caja_sesion, id_negocio, id_usuario, estado FROM caja_sesiones WHERE id_caja_sesion = :s"),
                             {{":s", id}});
    if (!s)
        err::noEncontrado(QStringLiteral("Caja no encontrada"));
    // Without `deOtros`, only the shift's own user gets through, even inside the same business.
    if (!deOtros && s->value(QStringLiteral("id_usuario")).toInteger() != c.yo().idUsuario)
        err::prohibido(QStringLiteral("Esta caja pertenece a otro usuario"));
    return *s;
}

// ---- readings -------------------------------------------------------------------------------

Respuesta actual(Contexto &c)
{
    // The user id is only looked up when it is positive; otherwise the answer is a null caja.
    // turnoAbierto also closes the business's forgotten shifts as it reads.
    const qint64 n = c.negocio();
    const auto id = c.yo().idUsuario > 0 ? turnoAbierto(c, n, c.yo().idUsuario) : std::nullopt;
    return Respuesta::ok({{QStringLiteral("caja"), id ? QJsonValue(sesionJson(c.db, *id)) : QJsonValue()}});
}

Respuesta pendiente(Contexto &c)
{
    const qint64 n = c.negocio();
    // Closing forgotten shifts first keeps the business's state consistent before the pending
    // month is reported; mesPendienteDe itself looks only at opening dates and closes.
    cerrarOlvidadas(c, n);
    const auto m = mesPendienteDe(c.db, n, c.hoy());
    // "pendiente" is null when no month is waiting for its close.
    return Respuesta::ok({{QStringLiteral("pendiente"), m ? QJsonValue(*m) : QJsonValue()}});
}

Respuesta baseSugerida(Contexto &c)
{
    const qint64 n = c.negocio();
    // Runs first so that yesterday's forgotten shift of this user is already closed automatically
    // and can be the one suggested below.
    cerrarOlvidadas(c, n);
    // Cash left in the drawer by a shift that the server closed at midnight comes first.
    const auto ultima = c.db.fila(QStringLiteral("SELECT cierre_automatico, saldo_esperado FROM caja_sesiones "
                                                 "WHERE id_negocio = :n AND id_usuario = :u AND estado = 'cerrada' "
                                                 "ORDER BY fecha_cierre DESC, id_caja_sesion DESC LIMIT 1"),
                                  {{":n", n}, {":u", c.yo().idUsuario}});
    // Only a shift closed automatically with positive expected cash counts: its cash was never
    // counted out, so it is assumed to still be in the drawer. A counted close or an empty drawer
    // falls through to the configured base.
    if (ultima && ultima->value(QStringLiteral("cierre_automatico")).toInteger() == 1
        && ultima->value(QStringLiteral("saldo_esperado")).toInteger() > 0)
        return Respuesta::ok({{QStringLiteral("base_sugerida"), Dinero::centavos(ultima->value(QStringLiteral("saldo_esperado")).toInteger()).aJson()},
                              {QStringLiteral("origen"), QStringLiteral("caja_anterior")}});
    // The configured suggestion is read as a double and returned as it stands. A missing or
    // non-positive setting leads to a suggestion of 0 with a null origin.
    const double configurada = configNegocio(c.db, n).value(QStringLiteral("caja_base_sugerida")).toDouble();
    if (configurada > 0)
        return Respuesta::ok({{QStringLiteral("base_sugerida"), configurada}, {QStringLiteral("origen"), QStringLiteral("configuracion")}});
    return Respuesta::ok({{QStringLiteral("base_sugerida"), 0}, {QStringLiteral("origen"), QJsonValue()}});
}

// The shift's detail as a report document: the opening, then every movement with the drawer's
// balance after it. Only cash fills the entry and exit columns (they add up to the shift's
// totals); a payment by other means is listed for the record with its method and amount in the
// concept and leaves the balance as it was. `meta` carries the cash count the client shows.
Respuesta detalle(Contexto &c)
{
    // Users with the REPORTES "ver" right may read any shift of the business; everyone else only
    // their own.
    const bool deOtros = c.puede(QStringLiteral("REPORTES"), QStringLiteral("ver"));
    const QJsonObject ref = sesionDeRuta(c, deOtros);
    const qint64 id = ref.value(QStringLiteral("id_caja_sesion")).toInteger();
    const QJsonObject s = sesionJson(c.db, id);
    // The running balance starts at the stored base, in cents, and is advanced only by cash rows
    // below.
    const Dinero base = Dinero::centavos(filaSesion(c.db, id)->value(QStringLiteral("base_inicial")).toInteger());
    Dinero saldo = base;
    QJsonArray filas;
    // The opening row is informational: zero in and out, with the balance equal to the base.
    filas.append(QJsonObject{{QStringLiteral("fecha"), s.value(QStringLiteral("fecha_apertura"))},
                             {QStringLiteral("origen"), QStringLiteral("Apertura")},
                             {QStringLiteral("concepto"), QStringLiteral("Base inicial")},
                             {QStringLiteral("entrada"), 0},
                             {QStringLiteral("salida"), 0},
                             {QStringLiteral("saldo"), saldo.aJson()},
                             {QStringLiteral("informativo"), true}});
    // Sorted by timestamp, then by id, so movements with the same timestamp keep their insertion
    // order and the running balance comes out the same on every read.
    const QJsonArray movs = c.db.filas(QStringLiteral("SELECT fecha, tipo, origen, concepto, monto, metodo_pago FROM caja_movimientos "
                                                      "WHERE id_caja_sesion = :s ORDER BY fecha, id_movimiento"),
                                       {{":s", id}});
    for (const QJsonValue &v : movs) {
        const QJsonObject m = v.toObject();
        const Dinero monto = Dinero::centavos(m.value(QStringLiteral("monto")).toInteger());
        const QString metodo = m.value(QStringLiteral("metodo_pago")).toString();
        const bool efectivo = metodo == QStringLiteral("Efectivo");
        const bool entrada = m.value(QStringLiteral("tipo")).toString() == QStringLiteral("entrada");
        // Only cash moves the balance. Example: base 10000; a cash entrada of 3000 gives 13000; a
        // card entrada of 5000 leaves 13000 and is noted in the concept only.
        if (efectivo)
            saldo += entrada ? monto : -monto;
        QString concepto = m.value(QStringLiteral("concepto")).toString();
        // For a non-cash row the method, the amount in words and whether it would enter or leave
        // are appended to the concept, because its money columns show zero.
        if (!efectivo)
            concepto += QStringLiteral(" · %1 %2, no %3 la caja")
                            .arg(metodo, textoPesos(monto), entrada ? QStringLiteral("entra a") : QStringLiteral("sale de"));
        // Non-cash rows put zero in both money columns, so the Entrada and Salida columns add up
        // to total_entradas and total_salidas.
        const Dinero enCaja = efectivo ? monto : Dinero();
        filas.append(QJsonObject{{QStringLiteral("fecha"), m.value(QStringLiteral("fecha"))},
                                 {QStringLiteral("origen"), m.value(QStringLiteral("origen"))},
                                 {QStringLiteral("concepto"), concepto},
                                 {QStringLiteral("entrada"), (entrada ? enCaja : Dinero()).aJson()},
                                 {QStringLiteral("salida"), (entrada ? Dinero() : enCaja).aJson()},
                                 {QStringLiteral("saldo"), saldo.aJson()},
                                 {QStringLiteral("metodo_pago"), metodo},
                                 {QStringLiteral("informativo"), !efectivo}});
    }
    // Builds one column descriptor of the report document: key, label, value type and alignment.
    const auto col = [](const char *clave, const char *etiqueta, const char *tipo, const char *alinear) {
        return QJsonObject{{QStringLiteral("clave"), QString::fromUtf8(clave)}, {QStringLiteral("etiqueta"), QString::fromUtf8(etiqueta)},
                           {QStringLiteral("tipo"), QString::fromUtf8(tipo)}, {QStringLiteral("alinear"), QString::fromUtf8(alinear)}};
    };
    // An open shift expects what its drawer holds now; a closed one what it held at the close.
    const bool abierta = s.value(QStringLiteral("estado")).toString() == QStringLiteral("abierta");
    // An open shift has no stored saldo_esperado yet, so it uses the live figure; a closed one
    // shows what was fixed at its close.
    const QJsonValue esperado = abierta ? s.value(QStringLiteral("saldo_esperado_actual")) : s.value(QStringLiteral("saldo_esperado"));
    const QJsonObject totales{{QStringLiteral("entrada"), s.value(QStringLiteral("total_entradas"))},
                              {QStringLiteral("salida"), s.value(QStringLiteral("total_salidas"))},
                              {QStringLiteral("saldo"), esperado}};
    // The cash count: counted cash and difference stay null until someone counts the drawer.
    const QJsonObject meta{{QStringLiteral("caja"), s},
                           {QStringLiteral("base_inicial"), s.value(QStringLiteral("base_inicial"))},
                           {QStringLiteral("total_entradas"), s.value(QStringLiteral("total_entradas"))},
                           {QStringLiteral("total_salidas"), s.value(QStringLiteral("total_salidas"))},
                           {QStringLiteral("saldo_esperado"), esperado},
                           {QStringLiteral("saldo_contado"), s.value(QStringLiteral("saldo_contado"))},
                           {QStringLiteral("diferencia"), s.value(QStringLiteral("diferencia"))}};
    // While the shift is open fecha_cierre is empty, and the period runs until today.
    const QString fin = s.value(QStringLiteral("fecha_cierre")).toString();
    // The title uses the shift's per-business number, not its database id.
    return Respuesta::ok({{QStringLiteral("titulo"), QStringLiteral("Caja #%1").arg(s.value(QStringLiteral("numero")).toInteger())},
                          {QStringLiteral("subtitulo"), s.value(QStringLiteral("usuario")).toString()},
                          {QStringLiteral("periodo"), QJsonObject{{QStringLiteral("desde"), s.value(QStringLiteral("fecha_apertura")).toString().left(10)},
                                                                  {QStringLiteral("hasta"), fin.isEmpty() ? c.hoy().toString(Qt::ISODate) : fin.left(10)}}},
                          {QStringLiteral("columnas"), QJsonArray{col("fecha", "Fecha", "fecha", "izq"), col("origen", "Origen", "texto", "izq"),
                                                                 col("concepto", "Concepto", "texto", "izq"),
                                                                 col("entrada", "Entrada", "moneda", "der"), col("salida", "Salida", "moneda", "der"),
                                                                 col("saldo", "Saldo", "moneda", "der")}},
                          {QStringLiteral("filas"), filas},
                          {QStringLiteral("totales"), totales},
                          {QStringLiteral("meta"), meta}});
}

// The month's report (one row per shift, totals and whether it may be closed) and its totals in
// cents, which the close stores.
struct Mes {
    // Report document returned to previewMes and not used by cerrarMes, which needs only the
    // totals.
    QJsonObject reporte;
    // Month-wide sums in Dinero: expected values are recomputed from movements, while contado and
    // diferencia add up only shifts that were counted.
    Dinero base, entradas, salidas, esperado, contado, diferencia;
    bool completo = false;    // every shift closed and counted
    // Number of shifts opened in the month, stored as cantidad_sesiones by the close.
    qint64 sesiones = 0;
    // Shifts still open; any value above zero blocks the monthly close.
    int abiertas = 0;
    // True only when the month began before the current month.
    bool terminado = false;
    // True when caja_cierres_mensuales already has a row for this business, year and month.
    bool yaCerrado = false;
};

// Builds the monthly report and its totals together, so the preview and the close work from the
// same figures.
Mes reporteMes(BaseDatos &db, qint64 n, int anio, int mes, QDate hoy)
{
    // Shifts whose opening falls within [first of month, first of next month), in opening order
    // with id as the tiebreak, joined to their user's name.
    const QJsonArray sesiones = db.filas(QStringLiteral(
        "SELECT s.id_caja_sesion, s.numero, u.nombre_completo AS usuario, s.estado, s.base_inicial, s.saldo_esperado, s.saldo_contado, "
        "s.diferencia, s.cierre_automatico, s.fecha_apertura, s.fecha_cierre FROM caja_sesiones s "
        "JOIN usuarios u ON u.id_usuario = s.id_usuario "
        "WHERE s.id_negocio = :n AND s.fecha_apertura >= :d AND s.fecha_apertura < :h ORDER BY s.fecha_apertura, s.id_caja_sesion"),
        {{":n", n}, {":d", inicioMes(anio, mes)}, {":h", inicioMesSiguiente(anio, mes)}});
    Mes r;
    int sinArqueo = 0;
    QJsonArray filas;
    for (const QJsonValue &v : sesiones) {
        const QJsonObject s = v.toObject();
        const qint64 id = s.value(QStringLiteral("id_caja_sesion")).toInteger();
        // Each shift's cash totals come from its movements again, so the report does not depend on
        // saldo_esperado having been stored.
        const Totales t = totalesDe(db, id);
        const Dinero b = Dinero::centavos(s.value(QStringLiteral("base_inicial")).toInteger());
        const Dinero e = b + t.entradas - t.salidas;
        // NULL counted cash and differences read as zero here; the sinContar flag below keeps them
        // out of the sums.
        const Dinero contado = Dinero::centavos(s.value(QStringLiteral("saldo_contado")).toInteger());
        const Dinero diferencia = Dinero::centavos(s.value(QStringLiteral("diferencia")).toInteger());
        const bool abierta = s.value(QStringLiteral("estado")).toString() == QStringLiteral("abierta");
        // A closed shift without saldo_contado is one closed automatically and never counted. An
        // open shift is never counted as uncounted.
        const bool sinContar = !abierta && s.value(QStringLiteral("saldo_contado")).isNull();
        r.abiertas += abierta ? 1 : 0;
        sinArqueo += sinContar ? 1 : 0;
        r.base += b;
        r.entradas += t.entradas;
        r.salidas += t.salidas;
        r.esperado += e;
        // Open and uncounted shifts add to the expected total but not to the counted total or the
        // difference, so those two sums cover counted shifts only.
        if (!abierta && !sinContar) {
            r.contado += contado;
            r.diferencia += diferencia;
        }
        // Labels: "Abierta", "Cerrada sin arqueo" for an automatic close, otherwise "Cerrada".
        // Both of the first two are highlighted.
        const QString estado = abierta ? QStringLiteral("Abierta") : sinContar ? QStringLiteral("Cerrada sin arqueo") : QStringLiteral("Cerrada");
        filas.append(QJsonObject{{QStringLiteral("caja"), QStringLiteral("#%1").arg(s.value(QStringLiteral("numero")).toInteger())},
                                 {QStringLiteral("usuario"), s.value(QStringLiteral("usuario"))},
                                 {QStringLiteral("apertura"), s.value(QStringLiteral("fecha_apertura"))},
                                 {QStringLiteral("cierre"), s.value(QStringLiteral("fecha_cierre"))},
                                 {QStringLiteral("base"), b.aJson()},
                                 {QStringLiteral("entradas"), t.entradas.aJson()},
                                 {QStringLiteral("salidas"), t.salidas.aJson()},
                                 {QStringLiteral("esperado"), e.aJson()},
                                 {QStringLiteral("contado"), abierta || sinContar ? QJsonValue() : contado.aJson()},
                                 {QStringLiteral("diferencia"), abierta || sinContar ? QJsonValue() : diferencia.aJson()},
                                 {QStringLiteral("estado"), estado},
                                 {QStringLiteral("destacado"), abierta || sinContar}});
    }
    r.sesiones = sesiones.size();
    // Compares first-of-month dates, so any day of the current month gives false and every earlier
    // month gives true.
    r.terminado = QDate(anio, mes, 1) < QDate(hoy.year(), hoy.month(), 1);
    r.yaCerrado = db.valor(QStringLiteral("SELECT 1 FROM caja_cierres_mensuales WHERE id_negocio = :n AND anio = :a AND mes = :m"),
                           {{":n", n}, {":a", anio}, {":m", mes}}).isValid();
    // Complete means no open shift and no uncounted shift; only then are the month's counted cash
    // and difference meaningful.
    r.completo = r.abiertas == 0 && sinArqueo == 0;
    const auto col = [](const char *clave, const char *etiqueta, const char *tipo, const char *alinear) {
        return QJsonObject{{QStringLiteral("clave"), QString::fromUtf8(clave)}, {QStringLiteral("etiqueta"), QString::fromUtf8(etiqueta)},
                           {QStringLiteral("tipo"), QString::fromUtf8(tipo)}, {QStringLiteral("alinear"), QString::fromUtf8(alinear)}};
    };
    // "hasta" is the last day of the month: the first of the next month minus one day, for example
    // the 29th for February of a leap year.
    r.reporte = {{QStringLiteral("titulo"), QStringLiteral("Cierre mensual de caja — %1 %2").arg(nombreMes(mes)).arg(anio)},
            {QStringLiteral("periodo"), QJsonObject{{QStringLiteral("desde"), inicioMes(anio, mes)},
                                                    {QStringLiteral("hasta"), QDate(anio, mes, 1).addMonths(1).addDays(-1).toString(QStringLiteral("yyyy-MM-dd"))}}},
            {QStringLiteral("columnas"), QJsonArray{col("caja", "Caja", "texto", "izq"), col("usuario", "Usuario", "texto", "izq"),
                                                   col("apertura", "Apertura", "fecha", "izq"), col("cierre", "Cierre", "fecha", "izq"),
                                                   col("base", "Base", "moneda", "der"), col("entradas", "Entradas", "moneda", "der"),
                                                   col("salidas", "Salidas", "moneda", "der"), col("esperado", "Esperado", "moneda", "der"),
                                                   col("contado", "Contado", "moneda", "der"), col("diferencia", "Diferencia", "moneda", "der"),
                                                   col("estado", "Estado", "texto", "izq")}},
            {QStringLiteral("filas"), filas},
            {QStringLiteral("totales"), QJsonObject{{QStringLiteral("base"), r.base.aJson()}, {QStringLiteral("entradas"), r.entradas.aJson()},
                                                    {QStringLiteral("salidas"), r.salidas.aJson()}, {QStringLiteral("esperado"), r.esperado.aJson()},
                                                    {QStringLiteral("contado"), r.completo ? r.contado.aJson() : QJsonValue()},
                                                    {QStringLiteral("diferencia"), r.completo ? r.diferencia.aJson() : QJsonValue()}}},
            {QStringLiteral("meta"), QJsonObject{{QStringLiteral("anio"), anio}, {QStringLiteral("mes"), mes},
                                                 {QStringLiteral("nombre_mes"), nombreMes(mes)},
                                                 {QStringLiteral("cantidad_sesiones"), sesiones.size()},
                                                 {QStringLiteral("cajas_sin_cerrar"), r.abiertas},
                                                 {QStringLiteral("sesiones_sin_arquear"), sinArqueo},
                                                 {QStringLiteral("ya_cerrado"), r.yaCerrado},
                                                 {QStringLiteral("mes_terminado"), r.terminado},
                                                 {QStringLiteral("puede_cerrar"), r.terminado && !r.yaCerrado && r.abiertas == 0}}}};
    return r;
}

// Rejects years outside 2000–2100 and months outside 1–12 before they reach QDate or the queries;
// the checked values are then narrowed to int.
std::pair<int, int> mesValido(qint64 anio, qint64 mes)
{
    if (anio < 2000 || anio > 2100 || mes < 1 || mes > 12)
        err::solicitudInvalida(QStringLiteral("El mes no es válido"));
    return {int(anio), int(mes)};
}

Respuesta previewMes(Contexto &c)
{
    const qint64 n = c.negocio();
    bool okA = false, okM = false;
    // Year and month come from the query string; the ok flags make a missing or non-numeric value
    // fail with a message of its own before the range check.
    const qint64 anio = c.req.q(QStringLiteral("anio")).toLongLong(&okA);
    const qint64 mes = c.req.q(QStringLiteral("mes")).toLongLong(&okM);
    if (!okA || !okM)
        err::solicitudInvalida(QStringLiteral("Indica el año y el mes"));
    const auto [a, m] = mesValido(anio, mes);
    // Forgotten shifts are closed first, so the preview shows them as closed and uncounted rather
    // than open, the same way the close will.
    cerrarOlvidadas(c, n);
    return Respuesta::ok(reporteMes(c.db, n, a, m, c.hoy()).reporte);
}

// ---- writes ---------------------------------------------------------------------------------

Respuesta abrir(Contexto &c)
{
    const QJsonObject b = c.req.cuerpo();
    const qint64 n = c.negocio();
    const qint64 u = c.yo().idUsuario;
    // The base is optional and defaults to zero; zero is accepted, negatives are rejected just
    // below.
    const Dinero base = campos::dineroOpcional(b, QStringLiteral("base_inicial"), QStringLiteral("base inicial")).value_or(Dinero());
    if (base.esNegativo())
        err::solicitudInvalida(QStringLiteral("La base inicial no puede ser negativa"));
    const QString notas = campos::textoOpcional(b, QStringLiteral("notas"), QStringLiteral("notas"), 500);
    // An explicit branch is checked twice: the user must be allowed to work in it, and it must be
    // an active branch of this business.
    auto sede = referencias::id(b, QStringLiteral("id_sede"), QStringLiteral("sede"));
    // The shift's branch is where its sales take their stock from: a user bound to a branch
    // opens shifts in that branch only.
    if (sede)
        c.exigirSedePropia(*sede);
    if (sede && !c.db.valor(QStringLiteral("SELECT 1 FROM sedes WHERE id_sede = :s AND id_negocio = :n AND activo = 1"),
                            {{":s", *sede}, {":n", n}}).isValid())
        err::noEncontrado(QStringLiteral("Sede no encontrada"));
    // Without a branch in the body, a user bound to a branch opens in that branch; otherwise the
    // shift is stored with a NULL sede.
    if (!sede && c.yo().idSede > 0)
        sede = c.yo().idSede;

    // Closing forgotten shifts first means that yesterday's open shift of this same user no longer
    // blocks the "already open" check below.
    cerrarOlvidadas(c, n);
    // Any finished month without its close blocks opening. The 409 carries the pending month so
    // the client can offer the close.
    if (const auto m = mesPendienteDe(c.db, n, c.hoy()))
        throw ErrorApi(409,
                       QStringLiteral("Cierre mensual pendiente: %1 de %2. Un administrador debe cerrar ese mes antes de abrir caja.")
                           .arg(m->value(QStringLiteral("nombre_mes")).toString())
                           .arg(m->value(QStringLiteral("anio")).toInteger()),
                       {{QStringLiteral("mes_pendiente"), *m}});
    // One open shift per user and business; turnoAbierto only finds shifts opened today, since
    // older ones were just closed.
    if (turnoAbierto(c, n, u))
        err::conflicto(QStringLiteral("Ya tienes una caja abierta"));

    // The visible number comes from the business's "caja" sequence, separate from id_caja_sesion.
    const qint64 numero = numeracion::siguiente(c.db, n, QStringLiteral("caja"));
    const qint64 id = c.db.insertar(QStringLiteral(
        "INSERT INTO caja_sesiones (id_negocio, id_sede, id_usuario, numero, estado, base_inicial, notas_apertura, fecha_apertura) "
        "VALUES (:n, :sede, :u, :num, 'abierta', :b, :notas, :f) RETURNING id_caja_sesion"),
        {{":n", n}, {":sede", sede ? QVariant(*sede) : QVariant()}, {":u", u}, {":num", numero}, {":b", base.centavos()},
         {":notas", notas}, {":f", c.ahoraIso()}});
    // The audit text shows the base in whole pesos, with no decimals.
    c.auditar(QStringLiteral("ABRIR"), QStringLiteral("CAJA"), id, QStringLiteral("Caja #%1, base %2").arg(numero).arg(base.pesos(), 0, 'f', 0));
    return Respuesta::exito(QStringLiteral("Caja abierta"), {{QStringLiteral("caja"), sesionJson(c.db, id)}}, 201);
}

Respuesta movimiento(Contexto &c)
{
    // Movements are allowed only on the caller's own shift, regardless of any reports right.
    const QJsonObject s = sesionDeRuta(c, false);
    const QJsonObject b = c.req.cuerpo();
    const QString tipo = campos::texto(b, QStringLiteral("tipo"), QStringLiteral("tipo"), 20);
    if (tipo != QStringLiteral("entrada") && tipo != QStringLiteral("salida"))
        err::solicitudInvalida(QStringLiteral("El tipo debe ser entrada o salida"));
    // Without a category, an entrada defaults to "otro_ingreso" and a salida to "gasto". Only
    // those two values are accepted, but either type may carry either one.
    QString categoria = campos::textoOpcional(b, QStringLiteral("categoria"), QStringLiteral("categoría"), 40);
    if (categoria.isEmpty())
        categoria = tipo == QStringLiteral("entrada") ? QStringLiteral("otro_ingreso") : QStringLiteral("gasto");
    if (categoria != QStringLiteral("otro_ingreso") && categoria != QStringLiteral("gasto"))
        err::solicitudInvalida(QStringLiteral("La categoría no es válida"));
    const QString concepto = campos::texto(b, QStringLiteral("concepto"), QStringLiteral("concepto"), 300);
    // The amount must be strictly positive; the direction is given by tipo and never by the sign.
    const Dinero monto = campos::dinero(b, QStringLiteral("monto"), QStringLiteral("monto"));
    if (monto <= Dinero())
        err::solicitudInvalida(QStringLiteral("El monto debe ser mayor que cero"));
    const qint64 id = s.value(QStringLiteral("id_caja_sesion")).toInteger();
    PagoEnCaja p;
    p.idCajaSesion = id;
    p.tipo = tipo;
    p.categoria = categoria;
    // The origin shown in the detail report is fixed by the type: "Ingreso manual" or "Gasto".
    p.origen = tipo == QStringLiteral("entrada") ? QStringLiteral("Ingreso manual") : QStringLiteral("Gasto");
    p.concepto = concepto;
    p.montoCentavos = monto.centavos();
    // Asks registrarPago to refuse a salida larger than the cash the drawer should hold.
    p.hastaElEfectivo = true;
    // registrarPago locks the shift, checks that it is still open and inserts the row, so a
    // movement cannot land on a shift that is being closed.
    const qint64 idMov = registrarPago(c, p);
    c.auditar(QStringLiteral("CREAR"), QStringLiteral("MOVIMIENTO_CAJA"), idMov,
              QStringLiteral("%1 de %2: %3").arg(tipo).arg(monto.pesos(), 0, 'f', 0).arg(concepto));
    // The answer includes the shift with its updated live figures.
    return Respuesta::exito(QStringLiteral("Movimiento registrado"), {{QStringLiteral("id_movimiento"), idMov},
                                                                      {QStringLiteral("caja"), sesionJson(c.db, id)}}, 201);
}

Respuesta cerrar(Contexto &c)
{
    const QJsonObject s = sesionDeRuta(c, false);
    const QJsonObject b = c.req.cuerpo();
    // The counted cash is required and may be zero, but not negative.
    const Dinero contado = campos::dinero(b, QStringLiteral("saldo_contado"), QStringLiteral("efectivo contado"));
    if (contado.esNegativo())
        err::solicitudInvalida(QStringLiteral("El efectivo contado no puede ser negativo"));
    const QString notas = campos::textoOpcional(b, QStringLiteral("notas"), QStringLiteral("notas"), 500);
    const qint64 id = s.value(QStringLiteral("id_caja_sesion")).toInteger();
    // If this shift was opened on an earlier day, this call closes it automatically first, and the
    // state check below then reports it as already closed.
    cerrarOlvidadas(c, s.value(QStringLiteral("id_negocio")).toInteger());
    // Locked like a movement: none slips in between the figures and the close.
    if (bloquearTurno(c.db, id)->value(QStringLiteral("estado")).toString() != QStringLiteral("abierta"))
        err::conflicto(QStringLiteral("La caja ya está cerrada"));
    // The expected cash is computed after the lock, so no movement can change it between this
    // figure and the update.
    const Dinero esperado = esperadoDe(c.db, id, Dinero::centavos(filaSesion(c.db, id)->value(QStringLiteral("base_inicial")).toInteger()));
    // diferencia = contado − esperado: counting 12500 against an expected 13000 stores −500 (cash
    // short); a positive value means surplus.
    c.db.ejecutar(QStringLiteral("UPDATE caja_sesiones SET estado = 'cerrada', saldo_esperado = :e, saldo_contado = :c, diferencia = :d, "
                                 "notas_cierre = :notas, fecha_cierre = :f WHERE id_caja_sesion = :s"),
                  {{":e", esperado.centavos()}, {":c", contado.centavos()}, {":d", (contado - esperado).centavos()}, {":notas", notas},
                   {":f", c.ahoraIso()}, {":s", id}});
    c.auditar(QStringLiteral("CERRAR"), QStringLiteral("CAJA"), id,
              QStringLiteral("Esperado %1, contado %2").arg(esperado.pesos(), 0, 'f', 0).arg(contado.pesos(), 0, 'f', 0));
    // Re-read after the update, so the answer carries the stored close figures.
    const QJsonObject cerrada = sesionJson(c.db, id);
    return Respuesta::exito(QStringLiteral("Caja cerrada"), {{QStringLiteral("caja"), cerrada},
                                                             {QStringLiteral("saldo_esperado"), cerrada.value(QStringLiteral("saldo_esperado"))},
                                                             {QStringLiteral("saldo_contado"), cerrada.value(QStringLiteral("saldo_contado"))},
                                                             {QStringLiteral("diferencia"), cerrada.value(QStringLiteral("diferencia"))}});
}

Respuesta cerrarMes(Contexto &c)
{
    const qint64 n = c.negocio();
    const QJsonObject b = c.req.cuerpo();
    // Year and month come from the body as integers and must pass the same range check as the
    // preview.
    const auto [anio, mes] = mesValido(campos::entero(b, QStringLiteral("anio"), QStringLiteral("año")),
                                       campos::entero(b, QStringLiteral("mes"), QStringLiteral("mes")));
    const QString notas = campos::textoOpcional(b, QStringLiteral("notas"), QStringLiteral("notas"), 500);
    cerrarOlvidadas(c, n);
    // The report is rebuilt inside the same request after forgotten shifts are closed, so the
    // stored totals match what a preview would show now.
    const Mes r = reporteMes(c.db, n, anio, mes, c.hoy());
    // Checks run in order: already closed (conflict), month not finished (unprocessable), open
    // shifts (conflict, with their count).
    if (r.yaCerrado)
        err::conflicto(QStringLiteral("Ese mes ya fue cerrado"));
    if (!r.terminado)
        err::noProcesable(QStringLiteral("Solo se puede cerrar un mes que ya terminó"));
    if (r.abiertas > 0)
        err::conflicto(QStringLiteral("Hay %1 caja(s) diaria(s) todavía abierta(s) en ese mes").arg(r.abiertas));
    // Counted cash and differences only when every shift was counted.
    const auto siCompleto = [&](Dinero d) { return r.completo ? QVariant(d.centavos()) : QVariant(); };
    // The closing user is NULL when the request has no positive user id. The totals are stored in
    // cents.
    const qint64 id = c.db.insertar(QStringLiteral(
        "INSERT INTO caja_cierres_mensuales (id_negocio, anio, mes, id_usuario, cantidad_sesiones, base, entradas, salidas, esperado, "
        "contado, diferencia, notas, fecha) VALUES (:n, :a, :m, :u, :cs, :b, :e, :s, :es, :c, :d, :notas, :f) RETURNING id_cierre_mensual"),
        {{":n", n}, {":a", anio}, {":m", mes}, {":u", c.yo().idUsuario > 0 ? QVariant(c.yo().idUsuario) : QVariant()},
         {":cs", r.sesiones}, {":b", r.base.centavos()}, {":e", r.entradas.centavos()}, {":s", r.salidas.centavos()},
         {":es", r.esperado.centavos()}, {":c", siCompleto(r.contado)}, {":d", siCompleto(r.diferencia)}, {":notas", notas},
         {":f", c.ahoraIso()}});
    c.auditar(QStringLiteral("CREAR"), QStringLiteral("CIERRE_MENSUAL"), id, QStringLiteral("%1 %2").arg(nombreMes(mes)).arg(anio));
    // Returns the next month still waiting for its close, if any, so the client can go on closing
    // months in order.
    const auto siguiente = mesPendienteDe(c.db, n, c.hoy());
    return Respuesta::exito(QStringLiteral("Mes cerrado"), {{QStringLiteral("id_cierre_mensual"), id}, {QStringLiteral("anio"), anio},
                                                            {QStringLiteral("mes"), mes},
                                                            {QStringLiteral("mes_pendiente"), siguiente ? QJsonValue(*siguiente) : QJsonValue()}}, 201);
}
}

// Same lookup as turnoYSede, returning only the shift id; it also closes the business's forgotten
// shifts as a side effect.
std::optional<qint64> turnoAbierto(Contexto &c, qint64 idNegocio, qint64 idUsuario)
{
    const auto t = turnoYSede(c, idNegocio, idUsuario);
    return t ? std::optional<qint64>(t->id) : std::nullopt;
}

std::optional<Turno> turnoYSede(Contexto &c, qint64 idNegocio, qint64 idUsuario)
{
    // The business's shifts forgotten open since an earlier day and the user's open one, in one
    // read: the forgotten ones are closed first (the user's among them, if it is one).
    const QString hoy = inicioDeHoy(c);
    // Rows opened before today go to `viejas` whatever their user; from the rest, only an open
    // shift of this user from today is kept.
    QJsonArray viejas;
    std::optional<Turno> abierto;
    for (const QJsonValue &v : c.db.filas(QStringLiteral("SELECT id_caja_sesion, id_usuario, id_sede, base_inicial, fecha_apertura "
                                                         "FROM caja_sesiones WHERE id_negocio = :n AND estado = 'abierta' "
                                                         "AND (fecha_apertura < :h OR id_usuario = :u) ORDER BY id_caja_sesion"),
                                          {{":n", idNegocio}, {":h", hoy}, {":u", idUsuario}})) {
        const QJsonObject f = v.toObject();
        // Text comparison against "yyyy-MM-ddT00:00:00" of today. The user's own shift from an
        // earlier day lands here too, so it is closed and not returned.
        if (f.value(QStringLiteral("fecha_apertura")).toString() < hoy)
            viejas.append(f);
        else if (f.value(QStringLiteral("id_usuario")).toInteger() == idUsuario && !abierto)
            abierto = Turno{f.value(QStringLiteral("id_caja_sesion")).toInteger(), f.value(QStringLiteral("id_sede")).toInteger()};
    }
    // Closing happens after the loop, once every row has been sorted into forgotten or current.
    cerrarViejas(c, idNegocio, viejas);
    // Empty when the user has no shift open today. With several, the one with the lowest id is
    // returned because of the ORDER BY.
    return abierto;
}

qint64 registrarPago(Contexto &c, const PagoEnCaja &p)
{
    // The shift's row is locked before any check, so the state check, the cash limit and the
    // insert all see a shift that cannot be closed or moved under them.
    const auto s = bloquearTurno(c.db, p.idCajaSesion);
    if (!s)
        err::noEncontrado(QStringLiteral("Caja no encontrada"));
    // The shift must belong to a business the caller may act for, since callers pass only an id.
    c.exigirPropio(s->value(QStringLiteral("id_negocio")).toInteger());
    if (s->value(QStringLiteral("estado")).toString() != QStringLiteral("abierta"))
        err::conflicto(QStringLiteral("La caja ya está cerrada"));
    // This check is repeated here because callers other than movimiento fill PagoEnCaja
    // themselves.
    if (p.montoCentavos <= 0)
        err::solicitudInvalida(QStringLiteral("El monto debe ser mayor que cero"));
    // Example: base 10000, cash in 3000 and cash out 0 give an expected 13000, so a salida of
    // 15000 is refused. Only cash counts toward this limit, and the check applies only when
    // hastaElEfectivo is set.
    if (p.hastaElEfectivo && p.tipo == QStringLiteral("salida")
        && Dinero::centavos(p.montoCentavos)
               > esperadoDe(c.db, p.idCajaSesion, Dinero::centavos(s->value(QStringLiteral("base_inicial")).toInteger())))
        err::noProcesable(QStringLiteral("La salida supera el efectivo esperado en caja"));
    // The business id is taken from the locked shift row. A missing reference is stored as NULL.
    return c.db.insertar(QStringLiteral(
        "INSERT INTO caja_movimientos (id_caja_sesion, id_negocio, id_usuario, tipo, categoria, origen, concepto, monto, metodo_pago, "
        "id_referencia, fecha) VALUES (:s, :n, :u, :t, :cat, :o, :c, :m, :mp, :r, :f) RETURNING id_movimiento"),
        {{":s", p.idCajaSesion}, {":n", s->value(QStringLiteral("id_negocio")).toInteger()}, {":u", c.yo().idUsuario},
         {":t", p.tipo}, {":cat", p.categoria}, {":o", p.origen}, {":c", p.concepto}, {":m", p.montoCentavos},
         {":mp", p.metodoPago}, {":r", p.idReferencia ? QVariant(*p.idReferencia) : QVariant()}, {":f", c.ahoraIso()}});
}
}

void registrarCaja(Enrutador &r)
{
    using namespace caja;
    // Registers id_caja_sesion as a path property bound to caja_sesiones with its not-found
    // message; the handlers rely on that for the business check.
    r.propiedad(QStringLiteral("id_caja_sesion"), QStringLiteral("caja_sesiones"), QStringLiteral("Caja no encontrada"));
    // Cashiers open and close their own shift from the point of sale as well.
    const Acceso turno = Acceso::alguno({{kSeccion, QStringLiteral("crear")}, {QStringLiteral("VENTAS"), QStringLiteral("crear")}});
    // Every user asks for their own shift (the point of sale, the shell's register state).
    r.get(QStringLiteral("/api/caja/<id_negocio>/actual"), Acceso::usuario(), actual);
    // Any user may ask whether a month is pending and what base to suggest; both also close
    // forgotten shifts.
    r.get(QStringLiteral("/api/caja/<id_negocio>/mes-pendiente"), Acceso::usuario(), pendiente);
    r.get(QStringLiteral("/api/caja/<id_negocio>/base-sugerida"), Acceso::usuario(), baseSugerida);
    // Previewing and closing a month are admin-only.
    r.get(QStringLiteral("/api/caja/<id_negocio>/cierre-mensual/preview"), Acceso::admin(), previewMes);
    r.post(QStringLiteral("/api/caja/<id_negocio>/cierre-mensual"), Acceso::admin(), cerrarMes).conClave();
    // Opening is further restricted to the business's own users through soloUsuarios.
    r.post(QStringLiteral("/api/caja/abrir"), turno, abrir)
        .conClave()
        .soloUsuarios(QStringLiteral("Solo los usuarios del negocio pueden trabajar con la caja"));
    // Manual movements need the cash movements "crear" right; the sales right alone does not allow
    // them.
    r.post(QStringLiteral("/api/caja/<id_caja_sesion>/movimiento"), Acceso::permiso(kSeccion, QStringLiteral("crear")), movimiento).conClave();
    r.post(QStringLiteral("/api/caja/<id_caja_sesion>/cerrar"), turno, cerrar).conClave();
    // One's own shift; another user's with the reports right (checked by the handler).
    r.get(QStringLiteral("/api/caja/<id_caja_sesion>/detalle"), Acceso::usuario(), detalle);
}
