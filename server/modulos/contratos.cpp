// Contracts: recurring billing of agreed lines to one customer. While a contract is active the
// server generates one billing period after another on its cut-off dates (when a list is read or
// the contract is activated); a user approves a period, which the sale registration turns into a
// sale in the same transaction, or discards it with a reason. Borrador contracts change freely;
// active and suspended ones only their end date and notes; terminated ones are final.
#include "core/base_datos.h"
#include "core/dinero_texto.h"
#include "core/http.h"
#include "core/listas.h"
#include "core/modulos.h"
#include "core/numeracion.h"
#include "modulos/cotizaciones_lineas.h"
#include "modulos/ruta_documento.h"
#include "modulos/ventas.h"
#include "modulos/referencias.h"

#include <QDate>
#include <QHash>

namespace {
const QString kEntidad = QStringLiteral("CONTRATO");
const QString kEntidadGeneracion = QStringLiteral("GENERACION_CONTRATO");
const QString kTablaLineas = QStringLiteral("contrato_detalles");
const QString kColumnaLineas = QStringLiteral("id_contrato");
const QString kBorrador = QStringLiteral("borrador");
const QString kActivo = QStringLiteral("activo");
const QString kSuspendido = QStringLiteral("suspendido");
const QString kTerminado = QStringLiteral("terminado");
constexpr int kMaxPeriodosPorLectura = 60;   // a contract far behind catches up over several reads
constexpr int kMaxDiasCredito = 3650;

const FormatoFila kFormatoContrato{{QStringLiteral("facturar_electronicamente")}};

const QString kColumnas = QStringLiteral(
    "id_contrato, id_negocio, numero, codigo_comercial, estado, id_cliente, nombre_cliente, identificacion_cliente, id_sede, periodicidad, "
    "dia_corte, fecha_inicio, fecha_fin, proxima_generacion, tipo_venta, metodo_pago, dias_credito, facturar_electronicamente, notas, "
    "subtotal, iva, total, nombre_usuario, creado_en");

int meses(const QString &periodicidad)
{
    static const QHash<QString, int> m = {{QStringLiteral("mensual"), 1},    {QStringLiteral("bimestral"), 2},
                                          {QStringLiteral("trimestral"), 3}, {QStringLiteral("semestral"), 6},
                                          {QStringLiteral("anual"), 12}};
    return m.value(periodicidad, 0);
}

QDate diaDelMes(int anio, int mes, int dia)
{
    return QDate(anio, mes, std::min(dia, QDate(anio, mes, 1).daysInMonth()));
}

// The cut-off date of a period starting on `inicio`: day `dia` of its month, or of the next month
// when that day falls before the start (a short month takes its last day).
QDate corteDe(const QDate &inicio, int dia)
{
    QDate d = diaDelMes(inicio.year(), inicio.month(), dia);
    if (d < inicio) {
        const QDate m = inicio.addMonths(1);
        d = diaDelMes(m.year(), m.month(), dia);
    }
    return d;
}

QString fecha(const QDate &d) { return d.toString(Qt::ISODate); }

std::optional<QDate> leerFecha(const QJsonObject &o, const QString &clave, const QString &etiqueta, bool requerida)
{
    const QString t = campos::textoOpcional(o, clave, etiqueta, 40).trimmed();
    if (t.isEmpty()) {
        if (requerida)
            err::solicitudInvalida(QStringLiteral("La %1 es obligatoria").arg(etiqueta));
        return std::nullopt;
    }
    const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    if (!d.isValid() || (t.size() > 10 && t.at(10) != QLatin1Char('T')))
        err::solicitudInvalida(QStringLiteral("La %1 no es válida").arg(etiqueta));
    return campos::fechaEnRango(d, etiqueta);
}

// ---- the generation of periods --------------------------------------------------------------

struct Plan {
    QDate inicio;
    int meses = 0;
    int dia = 1;
    std::optional<QDate> fin;
    QDate periodo(int k) const { return inicio.addMonths(k * meses); }
    bool dentro(int k) const { return !fin || periodo(k) <= *fin; }
};

Plan planDe(const QJsonObject &f)
{
    Plan p;
    p.inicio = QDate::fromString(f.value(QStringLiteral("fecha_inicio")).toString(), Qt::ISODate);
    p.meses = meses(f.value(QStringLiteral("periodicidad")).toString());
    p.dia = int(f.value(QStringLiteral("dia_corte")).toInteger());
    const QString fin = f.value(QStringLiteral("fecha_fin")).toString();
    if (!fin.isEmpty())
        p.fin = QDate::fromString(fin, Qt::ISODate);
    return p;
}

// Generates the periods of an active contract whose cut-off date has come and sets the next one.
// Writes nothing when nothing is due and the next date is already right.
void generar(Contexto &c, qint64 id)
{
    const auto f = c.db.fila(QStringLiteral("SELECT id_negocio, estado, periodicidad, dia_corte, fecha_inicio, fecha_fin, proxima_generacion, "
                                            "periodos_generados, total FROM contratos WHERE id_contrato = :c"),
                             {{":c", id}});
    if (!f)
        return;
    const Plan plan = planDe(*f);
    const bool activo = f->value(QStringLiteral("estado")).toString() == kActivo;
    int k = int(f->value(QStringLiteral("periodos_generados")).toInteger());
    const int antes = k;
    const QDate hoy = c.hoy();
    if (activo && plan.meses > 0) {
        for (int n = 0; n < kMaxPeriodosPorLectura && plan.dentro(k) && corteDe(plan.periodo(k), plan.dia) <= hoy; ++n, ++k) {
            QDate fin = plan.periodo(k + 1).addDays(-1);
            if (plan.fin && fin > *plan.fin)
                fin = *plan.fin;
            c.db.ejecutar(QStringLiteral("INSERT INTO contrato_generaciones (id_negocio, id_contrato, periodo_inicio, periodo_fin, fecha_generada, "
                                         "estado, total_estimado) VALUES (:n, :c, :i, :f, :g, 'pendiente', :t)"),
                          {{":n", f->value(QStringLiteral("id_negocio")).toInteger()}, {":c", id}, {":i", fecha(plan.periodo(k))}, {":f", fecha(fin)},
                           {":g", c.ahoraIso()}, {":t", f->value(QStringLiteral("total")).toInteger()}});
        }
    }
    const QVariant proxima = activo && plan.meses > 0 && plan.dentro(k) ? QVariant(fecha(corteDe(plan.periodo(k), plan.dia))) : QVariant();
    const QVariant actual = f->value(QStringLiteral("proxima_generacion")).toVariant();
    if (k != antes || proxima.toString() != actual.toString() || proxima.isNull() != actual.isNull())
        c.db.ejecutar(QStringLiteral("UPDATE contratos SET periodos_generados = :k, proxima_generacion = :p WHERE id_contrato = :c"),
                      {{":k", k}, {":p", proxima}, {":c", id}});
}

// The periods that came due in the business's active contracts.
void generarVencidas(Contexto &c, qint64 n)
{
    for (const QJsonValue &v : c.db.filas(QStringLiteral("SELECT id_contrato FROM contratos WHERE id_negocio = :n AND estado = 'activo' "
                                                         "AND proxima_generacion IS NOT NULL AND proxima_generacion <= :h ORDER BY id_contrato"),
                                          {{":n", n}, {":h", fecha(c.hoy())}}))
        generar(c, v.toObject().value(QStringLiteral("id_contrato")).toInteger());
}

// ---- records ---------------------------------------------------------------------------------

// `limite`: what follows the ORDER BY (a page's LIMIT and OFFSET), nothing for every row.
QJsonArray contratos(BaseDatos &db, const QString &donde, const ParametrosLista &p, const QString &limite = {})
{
    QList<qint64> ids;
    QList<QJsonObject> filas;
    for (const QJsonValue &v : db.filas(QStringLiteral("SELECT %1 FROM contratos WHERE %2 ORDER BY id_contrato DESC %3").arg(kColumnas, donde, limite), p)) {
        filas << BaseDatos::aSalida(v.toObject(), kFormatoContrato);
        ids << filas.last().value(QStringLiteral("id_contrato")).toInteger();
    }
    const QHash<qint64, QJsonArray> detalles = lineas_documento::leer(db, kTablaLineas, kColumnaLineas, ids);
    QJsonArray out;
    for (QJsonObject o : filas) {
        o.insert(QStringLiteral("detalles"), detalles.value(o.value(QStringLiteral("id_contrato")).toInteger()));
        out.append(o);
    }
    return out;
}

QJsonObject contrato(Contexto &c, qint64 id)
{
    const QJsonArray a = contratos(c.db, QStringLiteral("id_contrato = :c"), {{QStringLiteral(":c"), id}});
    return a.isEmpty() ? QJsonObject() : a.first().toObject();
}

QJsonArray generaciones(BaseDatos &db, const QString &donde, const ParametrosLista &p, const QString &limite = {})
{
    return db.filas(QStringLiteral("SELECT g.id_generacion, g.id_contrato, k.codigo_comercial AS codigo_contrato, k.nombre_cliente, g.periodo_inicio, "
                                   "g.periodo_fin, g.fecha_generada, g.estado, g.total_estimado, v.codigo_comercial AS codigo_venta_generada, "
                                   "g.id_venta, g.nombre_usuario_resolvio, g.motivo_descarte FROM contrato_generaciones g "
                                   "JOIN contratos k ON k.id_contrato = g.id_contrato LEFT JOIN ventas v ON v.id_venta = g.id_venta "
                                   "WHERE %1 ORDER BY g.fecha_generada DESC, g.id_generacion DESC %2").arg(donde, limite),
                    p, FormatoFila());
}

QJsonObject generacion(Contexto &c, qint64 id)
{
    const QJsonArray a = generaciones(c.db, QStringLiteral("g.id_generacion = :g"), {{QStringLiteral(":g"), id}});
    return a.isEmpty() ? QJsonObject() : a.first().toObject();
}

// ---- what a request carries -------------------------------------------------------------------

struct Datos {
    std::optional<qint64> sede;
    QString periodicidad;
    qint64 dia = 1;
    QDate inicio;
    std::optional<QDate> fin;
    QString tipo;
    QString metodo;
    std::optional<qint64> dias;
    bool fe = false;
    QString notas;
};

Datos leerDatos(Contexto &c, qint64 n, const QJsonObject &b)
{
    Datos d;
    d.sede = referencias::propia(c, b, QStringLiteral("id_sede"), QStringLiteral("sede"));
    d.periodicidad = campos::texto(b, QStringLiteral("periodicidad"), QStringLiteral("periodicidad"), 20).toLower();
    if (meses(d.periodicidad) == 0)
        err::solicitudInvalida(QStringLiteral("La periodicidad debe ser mensual, bimestral, trimestral, semestral o anual"));
    d.dia = campos::entero(b, QStringLiteral("dia_corte"), QStringLiteral("día de corte"));
    if (d.dia < 1 || d.dia > 31)
        err::solicitudInvalida(QStringLiteral("El día de corte debe estar entre 1 y 31"));
    d.inicio = *leerFecha(b, QStringLiteral("fecha_inicio"), QStringLiteral("fecha de inicio"), true);
    d.fin = leerFecha(b, QStringLiteral("fecha_fin"), QStringLiteral("fecha de fin"), false);
    if (d.fin && *d.fin < d.inicio)
        err::solicitudInvalida(QStringLiteral("La fecha de fin no puede ser anterior a la de inicio"));
    const QString tipo = campos::texto(b, QStringLiteral("tipo_venta"), QStringLiteral("tipo de venta"), 20).toLower();
    if (tipo == QStringLiteral("contado")) {
        d.tipo = QStringLiteral("Contado");
        d.metodo = campos::texto(b, QStringLiteral("metodo_pago"), QStringLiteral("método de pago"), 40);
        if (!ventas::metodosPago().contains(d.metodo))
            err::solicitudInvalida(QStringLiteral("Forma de pago no reconocida: %1.").arg(d.metodo));
    } else if (tipo == QStringLiteral("crédito") || tipo == QStringLiteral("credito")) {
        d.tipo = QStringLiteral("Crédito");
        d.metodo = QStringLiteral("Crédito");
        d.dias = campos::enteroOpcional(b, QStringLiteral("dias_credito"), QStringLiteral("días de crédito")).value_or(30);
        if (*d.dias < 1 || *d.dias > kMaxDiasCredito)
            err::solicitudInvalida(QStringLiteral("Los días de crédito deben estar entre 1 y %1").arg(kMaxDiasCredito));
    } else {
        err::solicitudInvalida(QStringLiteral("El tipo de venta debe ser Contado o Crédito"));
    }
    d.fe = campos::booleano(b, QStringLiteral("facturar_electronicamente"), QStringLiteral("facturar electrónicamente")).value_or(false);
    d.notas = campos::textoOpcional(b, QStringLiteral("notas"), QStringLiteral("notas"), 4000).trimmed();
    return d;
}

// The agreed lines priced for the customer, without withholdings (those are chosen per period).
ventas::Liquidacion liquidar(Contexto &c, qint64 n, const QJsonObject &b)
{
    if (!b.value(QStringLiteral("id_cliente")).isDouble() && !b.value(QStringLiteral("id_cliente")).isString())
        err::solicitudInvalida(QStringLiteral("Elige el cliente del contrato"));
    const QJsonValue lineas = b.value(QStringLiteral("productos"));
    if (!lineas.isArray() || lineas.toArray().isEmpty())
        err::solicitudInvalida(QStringLiteral("Agrega al menos un producto o servicio al contrato"));
    return ventas::liquidar(c, n, {{QStringLiteral("id_cliente"), b.value(QStringLiteral("id_cliente"))}, {QStringLiteral("productos"), lineas}});
}

ParametrosLista parametros(const Datos &d, const ventas::Liquidacion &liq)
{
    const QJsonObject cli = *liq.cliente;
    return {{QStringLiteral(":cli"), cli.value(QStringLiteral("id_cliente")).toInteger()},
            {QStringLiteral(":ncli"), cli.value(QStringLiteral("nombre")).toString()},
            {QStringLiteral(":icli"), cli.value(QStringLiteral("identificacion")).toString()},
            {QStringLiteral(":sede"), d.sede ? QVariant(*d.sede) : QVariant()},
            {QStringLiteral(":per"), d.periodicidad},
            {QStringLiteral(":dia"), d.dia},
            {QStringLiteral(":ini"), fecha(d.inicio)},
            {QStringLiteral(":fin"), d.fin ? QVariant(fecha(*d.fin)) : QVariant()},
            {QStringLiteral(":tv"), d.tipo},
            {QStringLiteral(":mp"), d.metodo},
            {QStringLiteral(":dias"), d.dias ? QVariant(*d.dias) : QVariant()},
            {QStringLiteral(":fe"), d.fe ? 1 : 0},
            {QStringLiteral(":notas"), d.notas.isEmpty() ? QVariant() : QVariant(d.notas)},
            {QStringLiteral(":sub"), liq.subtotal.centavos()},
            {QStringLiteral(":iva"), (liq.iva + liq.inc).centavos()},
            {QStringLiteral(":tot"), liq.totalBruto.centavos()}};
}

QString estadoDe(Contexto &c, qint64 id)
{
    return c.db.valor(QStringLiteral("SELECT estado FROM contratos WHERE id_contrato = :c"), {{":c", id}}).toString();
}

// ---- routes ------------------------------------------------------------------------------------

// The page a list request asks for. A request that names no page (nor its size) gets every row on
// one page, as the lists answered before they were paged.
struct PaginaPedida {
    listas::Pagina pg;
    bool todo = false;
    // LIMIT and OFFSET of the page (bound into `p`), nothing for every row.
    QString limite(ParametrosLista &p) const
    {
        if (todo)
            return {};
        p.append({QStringLiteral(":lim"), pg.perPage});
        p.append({QStringLiteral(":off"), pg.desplazamiento()});
        return QStringLiteral("LIMIT :lim OFFSET :off");
    }
    // The page answer; every row is one page of them all.
    QJsonObject respuesta(const QJsonArray &items, qint64 total) const
    {
        return listas::pagina(QStringLiteral("items"), items, total, todo ? listas::Pagina{1, int(std::max<qint64>(1, total))} : pg);
    }
};

PaginaPedida leerPaginaPedida(const Solicitud &s)
{
    return {listas::leerPagina(s, 20, 100),
            !s.tieneQ(QStringLiteral("page")) && !s.tieneQ(QStringLiteral("per_page")) && !s.tieneQ(QStringLiteral("limit"))};
}

// The list: a state (every state when absent), a text found in the code, the customer's name or
// identification (any case), newest first, paged. `stats` counts the contracts of the state asked
// (the search does not narrow them): total, activos and suspendidos.
Respuesta lista(Contexto &c)
{
    const qint64 n = c.negocio();
    generarVencidas(c, n);
    const QString estado = c.req.q(QStringLiteral("estado")).trimmed().toLower();
    ParametrosLista p{{QStringLiteral(":n"), n}};
    QString donde = QStringLiteral("id_negocio = :n");
    if (!estado.isEmpty()) {
        if (!QStringList{kBorrador, kActivo, kSuspendido, kTerminado}.contains(estado))
            err::solicitudInvalida(QStringLiteral("Estado de contrato no reconocido: %1").arg(estado));
        donde += QStringLiteral(" AND estado = :e");
        p.append({QStringLiteral(":e"), estado});
    }
    const auto contar = [&](const QString &condicion) {
        return c.db.valor(QStringLiteral("SELECT COUNT(*) FROM contratos WHERE %1%2").arg(donde, condicion), p).toLongLong();
    };
    const QJsonObject stats{{QStringLiteral("total"), contar({})},
                            {QStringLiteral("activos"), contar(QStringLiteral(" AND estado = 'activo'"))},
                            {QStringLiteral("suspendidos"), contar(QStringLiteral(" AND estado = 'suspendido'"))}};
    if (const QString texto = c.req.q(QStringLiteral("search")).trimmed().left(100); !texto.isEmpty()) {
        QString patron = texto;
        patron.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('%'), QStringLiteral("\\%")).replace(QLatin1Char('_'), QStringLiteral("\\_"));
        donde += QStringLiteral(" AND (codigo_comercial {{ILIKE}} :b1 ESCAPE '\\' OR nombre_cliente {{ILIKE}} :b2 ESCAPE '\\' "
                                "OR COALESCE(identificacion_cliente, '') {{ILIKE}} :b3 ESCAPE '\\')");
        for (const char *b : {":b1", ":b2", ":b3"})
            p.append({QLatin1String(b), QLatin1Char('%') + patron + QLatin1Char('%')});
    }
    const PaginaPedida pedida = leerPaginaPedida(c.req);
    const qint64 total = c.db.valor(QStringLiteral("SELECT COUNT(*) FROM contratos WHERE %1").arg(donde), p).toLongLong();
    ParametrosLista pp = p;
    const QString limite = pedida.limite(pp);
    QJsonObject r = pedida.respuesta(contratos(c.db, donde, pp, limite), total);
    r.insert(QStringLiteral("stats"), stats);
    return Respuesta::ok(r);
}

// Active contracts whose end date falls within the next `dias` days (30 by default).
Respuesta porRenovar(Contexto &c)
{
    bool ok = false;
    qint64 dias = c.req.q(QStringLiteral("dias")).toLongLong(&ok);
    if (!ok || dias < 0 || dias > 3650)
        dias = 30;
    const QDate hoy = c.hoy();
    return Respuesta::ok({{QStringLiteral("items"), contratos(c.db,
                                                             QStringLiteral("id_negocio = :n AND estado = 'activo' AND fecha_fin IS NOT NULL "
                                                                            "AND fecha_fin >= :h AND fecha_fin <= :l"),
                                                             {{QStringLiteral(":n"), c.negocio()}, {QStringLiteral(":h"), fecha(hoy)},
                                                              {QStringLiteral(":l"), fecha(hoy.addDays(dias))}})}});
}

Respuesta detalle(Contexto &c)
{
    return Respuesta::ok(contrato(c, c.req.id(QStringLiteral("id_contrato"))));
}

Respuesta crear(Contexto &c)
{
    const qint64 n = c.negocio();
    const Llamante &yo = c.yo();
    const QJsonObject b = c.req.cuerpo();
    const Datos d = leerDatos(c, n, b);
    const ventas::Liquidacion liq = liquidar(c, n, b);
    const qint64 numero = numeracion::siguiente(c.db, n, QStringLiteral("contrato"));
    const QString codigo = QStringLiteral("CTR-%1").arg(numero, 6, 10, QLatin1Char('0'));
    ParametrosLista p = parametros(d, liq);
    p << std::pair{QStringLiteral(":n"), QVariant(n)} << std::pair{QStringLiteral(":u"), yo.idUsuario > 0 ? QVariant(yo.idUsuario) : QVariant()}
      << std::pair{QStringLiteral(":nu"), QVariant(yo.nombreCompleto.isEmpty() ? yo.username : yo.nombreCompleto)}
      << std::pair{QStringLiteral(":num"), QVariant(numero)} << std::pair{QStringLiteral(":cod"), QVariant(codigo)}
      << std::pair{QStringLiteral(":a"), QVariant(c.ahoraIso())};
    const qint64 id = c.db.insertar(QStringLiteral(
        "INSERT INTO contratos (id_negocio, id_usuario, nombre_usuario, numero, codigo_comercial, estado, id_cliente, nombre_cliente, "
        "identificacion_cliente, id_sede, periodicidad, dia_corte, fecha_inicio, fecha_fin, tipo_venta, metodo_pago, dias_credito, "
        "facturar_electronicamente, notas, subtotal, iva, total, creado_en, actualizado_en) VALUES (:n, :u, :nu, :num, :cod, 'borrador', :cli, "
        ":ncli, :icli, :sede, :per, :dia, :ini, :fin, :tv, :mp, :dias, :fe, :notas, :sub, :iva, :tot, :a, :a) RETURNING id_contrato"),
        p);
    lineas_documento::guardar(c, kTablaLineas, kColumnaLineas, id, liq);
    c.auditar(QStringLiteral("CREAR"), kEntidad, id, QStringLiteral("%1 por %2").arg(codigo, textoPesos(liq.totalBruto)));
    return Respuesta::exito(QStringLiteral("Contrato %1 creado").arg(codigo), {{QStringLiteral("contrato"), contrato(c, id)}}, 201);
}

Respuesta actualizar(Contexto &c)
{
    const qint64 n = c.negocio();
    const qint64 id = c.req.id(QStringLiteral("id_contrato"));
    const QJsonObject b = c.req.cuerpo();
    const QString estado = estadoDe(c, id);
    if (estado == kTerminado)
        err::conflicto(QStringLiteral("Este contrato está terminado: no se puede cambiar."));
    if (estado == kBorrador) {
        const Datos d = leerDatos(c, n, b);
        const ventas::Liquidacion liq = liquidar(c, n, b);
        ParametrosLista p = parametros(d, liq);
        p << std::pair{QStringLiteral(":c"), QVariant(id)} << std::pair{QStringLiteral(":a"), QVariant(c.ahoraIso())};
        c.db.ejecutar(QStringLiteral("UPDATE contratos SET id_cliente = :cli, nombre_cliente = :ncli, identificacion_cliente = :icli, id_sede = :sede, "
                                     "periodicidad = :per, dia_corte = :dia, fecha_inicio = :ini, fecha_fin = :fin, tipo_venta = :tv, metodo_pago = :mp, "
                                     "dias_credito = :dias, facturar_electronicamente = :fe, notas = :notas, subtotal = :sub, iva = :iva, total = :tot, "
                                     "actualizado_en = :a WHERE id_contrato = :c"),
                      p);
        lineas_documento::guardar(c, kTablaLineas, kColumnaLineas, id, liq);
    } else {
        // A contract that bills already changes only its end date and notes.
        for (auto it = b.begin(); it != b.end(); ++it)
            if (it.key() != QStringLiteral("fecha_fin") && it.key() != QStringLiteral("notas") && it.key() != QStringLiteral("id_negocio"))
                err::conflicto(QStringLiteral("Este contrato ya factura: solo puedes cambiar la FECHA FIN y las NOTAS."));
        const std::optional<QDate> fin = leerFecha(b, QStringLiteral("fecha_fin"), QStringLiteral("fecha de fin"), false);
        const QDate inicio = QDate::fromString(c.db.valor(QStringLiteral("SELECT fecha_inicio FROM contratos WHERE id_contrato = :c"), {{":c", id}}).toString(),
                                               Qt::ISODate);
        if (fin && *fin < inicio)
            err::solicitudInvalida(QStringLiteral("La fecha de fin no puede ser anterior a la de inicio"));
        const QString notas = campos::textoOpcional(b, QStringLiteral("notas"), QStringLiteral("notas"), 4000).trimmed();
        c.db.ejecutar(QStringLiteral("UPDATE contratos SET fecha_fin = :fin, notas = :notas, actualizado_en = :a WHERE id_contrato = :c"),
                      {{":fin", fin ? QVariant(fecha(*fin)) : QVariant()}, {":notas", notas.isEmpty() ? QVariant() : QVariant(notas)},
                       {":a", c.ahoraIso()}, {":c", id}});
        generar(c, id);
    }
    c.auditar(QStringLiteral("EDITAR"), kEntidad, id);
    return Respuesta::exito(QStringLiteral("Contrato actualizado"), {{QStringLiteral("contrato"), contrato(c, id)}});
}

Respuesta eliminar(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_contrato"));
    if (estadoDe(c, id) != kBorrador)
        err::conflicto(QStringLiteral("Solo se elimina un contrato en borrador; termínalo en su lugar."));
    c.db.ejecutar(QStringLiteral("DELETE FROM contrato_detalles WHERE id_contrato = :c"), {{":c", id}});
    c.db.ejecutar(QStringLiteral("DELETE FROM contratos WHERE id_contrato = :c"), {{":c", id}});
    c.auditar(QStringLiteral("ELIMINAR"), kEntidad, id);
    return Respuesta::exito(QStringLiteral("Contrato eliminado"));
}

Respuesta cambiarEstado(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_contrato"));
    const QString nuevo = campos::texto(c.req.cuerpo(), QStringLiteral("estado"), QStringLiteral("estado"), 20).toLower();
    static const QHash<QString, QStringList> permitidos = {{kBorrador, {kActivo}}, {kActivo, {kSuspendido, kTerminado}},
                                                           {kSuspendido, {kActivo, kTerminado}}};
    const QString actual = estadoDe(c, id);
    if (!permitidos.value(actual).contains(nuevo))
        err::conflicto(QStringLiteral("Un contrato %1 no puede pasar a %2").arg(actual, nuevo));
    // The row is locked by the update: two changes at once never both start from `actual`.
    if (c.db.ejecutar(QStringLiteral("UPDATE contratos SET estado = :e, actualizado_en = :a WHERE id_contrato = :c AND estado = :antes"),
                      {{":e", nuevo}, {":a", c.ahoraIso()}, {":c", id}, {":antes", actual}})
            .numRowsAffected()
        != 1)
        err::conflicto(QStringLiteral("El contrato cambió mientras tanto; vuelve a abrirlo"));
    // Back from a suspension, the periods whose cut-off passed meanwhile are not billed.
    if (actual == kSuspendido && nuevo == kActivo) {
        const auto f = c.db.fila(QStringLiteral("SELECT periodicidad, dia_corte, fecha_inicio, fecha_fin, periodos_generados FROM contratos "
                                                "WHERE id_contrato = :c"),
                                 {{":c", id}});
        const Plan plan = planDe(*f);
        int k = int(f->value(QStringLiteral("periodos_generados")).toInteger());
        while (plan.dentro(k) && corteDe(plan.periodo(k), plan.dia) < c.hoy())
            ++k;
        c.db.ejecutar(QStringLiteral("UPDATE contratos SET periodos_generados = :k WHERE id_contrato = :c"), {{":k", k}, {":c", id}});
    }
    generar(c, id);
    c.auditar(QStringLiteral("ESTADO"), kEntidad, id, nuevo);
    return Respuesta::exito(QStringLiteral("Contrato %1").arg(nuevo), {{QStringLiteral("contrato"), contrato(c, id)}});
}

// The periods of a state (every state when absent), newest first, paged; `stats` holds how many
// there are and their estimated total.
Respuesta listaGeneraciones(Contexto &c)
{
    const qint64 n = c.negocio();
    generarVencidas(c, n);
    const QString estado = c.req.q(QStringLiteral("estado")).trimmed().toLower();
    ParametrosLista p{{QStringLiteral(":n"), n}};
    QString donde = QStringLiteral("g.id_negocio = :n");
    if (!estado.isEmpty()) {
        if (!QStringList{QStringLiteral("pendiente"), QStringLiteral("aprobada"), QStringLiteral("descartada")}.contains(estado))
            err::solicitudInvalida(QStringLiteral("Estado de generación no reconocido: %1").arg(estado));
        donde += QStringLiteral(" AND g.estado = :e");
        p.append({QStringLiteral(":e"), estado});
    }
    const qint64 total = c.db.valor(QStringLiteral("SELECT COUNT(*) FROM contrato_generaciones g WHERE %1").arg(donde), p).toLongLong();
    const qint64 centavos =
        c.db.valor(QStringLiteral("SELECT COALESCE(SUM(g.total_estimado), 0) FROM contrato_generaciones g WHERE %1").arg(donde), p).toLongLong();
    const PaginaPedida pedida = leerPaginaPedida(c.req);
    ParametrosLista pp = p;
    const QString limite = pedida.limite(pp);
    QJsonObject r = pedida.respuesta(generaciones(c.db, donde, pp, limite), total);
    r.insert(QStringLiteral("stats"), QJsonObject{{QStringLiteral("cantidad"), total},
                                                  {QStringLiteral("total_estimado"),
                                                   Dinero::centavos(centavos).aJson()}});
    return Respuesta::ok(r);
}

// The sale body of a period: the contract's customer, lines, sale type, payment and invoicing.
QJsonObject cuerpoVenta(Contexto &c, qint64 idGeneracion, const QJsonObject &pedido)
{
    const auto k = c.db.fila(QStringLiteral("SELECT k.id_contrato, k.id_cliente, k.tipo_venta, k.metodo_pago, k.dias_credito, k.facturar_electronicamente "
                                            "FROM contrato_generaciones g JOIN contratos k ON k.id_contrato = g.id_contrato WHERE g.id_generacion = :g"),
                             {{":g", idGeneracion}});
    const qint64 idContrato = k->value(QStringLiteral("id_contrato")).toInteger();
    const bool credito = k->value(QStringLiteral("tipo_venta")).toString() == QStringLiteral("Crédito");
    QJsonObject b{{QStringLiteral("id_cliente"), k->value(QStringLiteral("id_cliente"))},
                  {QStringLiteral("concepto_retencion"), pedido.value(QStringLiteral("concepto_retencion"))},
                  {QStringLiteral("productos"), lineas_documento::productos(c.db, kTablaLineas, kColumnaLineas, idContrato)},
                  {QStringLiteral("tipo_venta"), k->value(QStringLiteral("tipo_venta"))},
                  {QStringLiteral("facturar_electronicamente"), k->value(QStringLiteral("facturar_electronicamente")).toInteger() != 0}};
    if (credito)
        b.insert(QStringLiteral("dias_credito"), k->value(QStringLiteral("dias_credito")));
    else
        b.insert(QStringLiteral("metodo_pago"), k->value(QStringLiteral("metodo_pago")));
    return b;
}

void exigirPendiente(Contexto &c, qint64 id)
{
    const QJsonObject g = generacion(c, id);
    const QString estado = g.value(QStringLiteral("estado")).toString();
    if (estado == QStringLiteral("aprobada"))
        throw ErrorApi(409, QStringLiteral("Este período ya se facturó en la venta %1").arg(g.value(QStringLiteral("codigo_venta_generada")).toString()),
                       {{QStringLiteral("id_venta_generada"), g.value(QStringLiteral("id_venta"))},
                        {QStringLiteral("codigo_venta_generada"), g.value(QStringLiteral("codigo_venta_generada"))}});
    if (estado != QStringLiteral("pendiente"))
        err::conflicto(QStringLiteral("Este período fue descartado"));
}

Respuesta previsualizar(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_generacion"));
    exigirPendiente(c, id);
    return Respuesta::ok(ventas::liquidar(c, c.negocio(), cuerpoVenta(c, id, c.req.cuerpo())).json());
}

// The user and moment that resolve a period, and the state it leaves (only a pending one moves).
void resolver(Contexto &c, qint64 id, const QString &estado, const QVariant &venta, const QVariant &motivo)
{
    const Llamante &yo = c.yo();
    const int n = c.db.ejecutar(QStringLiteral("UPDATE contrato_generaciones SET estado = :e, id_venta = :v, motivo_descarte = :m, "
                                               "id_usuario_resolvio = :u, nombre_usuario_resolvio = :nu, resuelta_en = :a "
                                               "WHERE id_generacion = :g AND estado = 'pendiente'"),
                                {{":e", estado}, {":v", venta}, {":m", motivo}, {":u", yo.idUsuario > 0 ? QVariant(yo.idUsuario) : QVariant()},
                                 {":nu", yo.nombreCompleto.isEmpty() ? yo.username : yo.nombreCompleto}, {":a", c.ahoraIso()}, {":g", id}})
                        .numRowsAffected();
    if (n != 1)
        exigirPendiente(c, id);
}

Respuesta aprobar(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_generacion"));
    // The period stays locked until its sale is in (the sale path's first step), so a second
    // approval waits for this one and then finds it invoiced.
    ruta_documento::Ruta ruta(c, ventas::entidad());
    ruta.bloquear(QStringLiteral("SELECT id_generacion FROM contrato_generaciones WHERE id_generacion = :g{{FOR_UPDATE}}"), {{":g", id}});
    exigirPendiente(c, id);
    QJsonObject r = ventas::registrar(c, c.negocio(), cuerpoVenta(c, id, c.req.cuerpo()), ruta);
    ruta.consumir([&](qint64 idVenta) {
        resolver(c, id, QStringLiteral("aprobada"), idVenta, QVariant());
        c.auditar(QStringLiteral("APROBAR"), kEntidadGeneracion, id, r.value(QStringLiteral("codigo_comercial")).toString());
    });
    r.insert(QStringLiteral("mensaje"), QStringLiteral("Generación aprobada"));
    r.insert(QStringLiteral("generacion"), generacion(c, id));
    return Respuesta::creado(r);
}

Respuesta descartar(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_generacion"));
    const QString motivo = campos::texto(c.req.cuerpo(), QStringLiteral("motivo"), QStringLiteral("motivo"), 500).trimmed();
    exigirPendiente(c, id);
    resolver(c, id, QStringLiteral("descartada"), QVariant(), motivo);
    c.auditar(QStringLiteral("DESCARTAR"), kEntidadGeneracion, id, motivo);
    return Respuesta::exito(QStringLiteral("Generación descartada"), {{QStringLiteral("generacion"), generacion(c, id)}});
}
}

void registrarContratos(Enrutador &r)
{
    const QString seccion = QStringLiteral("CONTRATOS");
    r.propiedad(QStringLiteral("id_contrato"), QStringLiteral("contratos"), QStringLiteral("Contrato no encontrado"));
    r.propiedad(QStringLiteral("id_generacion"), QStringLiteral("contrato_generaciones"), QStringLiteral("Generación no encontrada"));
    r.get(QStringLiteral("/api/contratos"), Acceso::permiso(seccion, QStringLiteral("ver")), lista);
    r.get(QStringLiteral("/api/contratos/por_renovar"), Acceso::permiso(seccion, QStringLiteral("ver")), porRenovar);
    r.get(QStringLiteral("/api/contratos/generaciones"), Acceso::permiso(seccion, QStringLiteral("ver")), listaGeneraciones);
    r.get(QStringLiteral("/api/contratos/<id_contrato>"), Acceso::permiso(seccion, QStringLiteral("ver")), detalle);
    r.post(QStringLiteral("/api/contratos"), Acceso::permiso(seccion, QStringLiteral("crear")), crear).conClave();
    r.put(QStringLiteral("/api/contratos/<id_contrato>"), Acceso::permiso(seccion, QStringLiteral("editar")), actualizar);
    r.del(QStringLiteral("/api/contratos/<id_contrato>"), Acceso::permiso(seccion, QStringLiteral("eliminar")), eliminar);
    r.post(QStringLiteral("/api/contratos/<id_contrato>/estado"), Acceso::permiso(seccion, QStringLiteral("editar")), cambiarEstado);
    r.post(QStringLiteral("/api/contratos/generaciones/<id_generacion>/previsualizar"),
           Acceso::alguno({{seccion, QStringLiteral("ver")}, {QStringLiteral("VENTAS"), QStringLiteral("crear")}}), previsualizar);
    r.post(QStringLiteral("/api/contratos/generaciones/<id_generacion>/aprobar"), Acceso::permiso(QStringLiteral("VENTAS"), QStringLiteral("crear")),
           aprobar)
        .conClave()
        .soloUsuarios(ventas::sinUsuario());
    r.post(QStringLiteral("/api/contratos/generaciones/<id_generacion>/descartar"), Acceso::permiso(seccion, QStringLiteral("editar")), descartar);
}
