/*
 * Holds one table account and the round being built for it, without drawing anything. cargar reads
 * the account by id and, while no table names are known yet, the zone map used to name tables. The
 * draft round holds lines plus dishes still waiting for their modifier options, and the send rules
 * are enforced over both. Writes go through hacer or enviarTanda, which reload the account after a
 * success. After each await, a QPointer check lets a task whose controller is gone stop without
 * touching it. The static modifier helpers work on the option groups the server returns, so a
 * dialog can check required groups and price a choice. Separate signals redraw the account, the
 * round, the round total and the free tables.
 */
#include "models/lectura_json.h"
#include "providers/cuenta_mesa_controller.h"

#include "models/cocina_estados.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/facturacion_service.h"
#include "services/intento_escritura.h"
#include "services/salon_service.h"
#include "services/servicio_service.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"

#include <QPointer>

#include <algorithm>

namespace ce = cocina_estados;

namespace {
// Accepts a value sent either as a number or as numeric text.
double numero(const QJsonValue &v) { return lectura::numeroOTexto(v); }
}

CuentaMesaController::CuentaMesaController(AmbitoRaiz &ambito, qint64 idCuenta, QObject *parent)
    : QObject(parent), idCuenta(idCuenta), ambito_(ambito)
{
}

// ---- the account -------------------------------------------------------------------------------

bool CuentaMesaController::abierta() const
{
    // True only once an account is loaded and its state is exactly "abierta".
    return cuenta_ && cuenta_->value(QStringLiteral("estado")).toString() == QStringLiteral("abierta");
}

QString CuentaMesaController::tipoPedido() const
{
    const QString t = cuenta_ ? cuenta_->value(QStringLiteral("tipo_pedido")).toString() : QString();
    // An unloaded account or an empty "tipo_pedido" counts as a table order.
    return t.isEmpty() ? QStringLiteral("mesa") : t;
}

QCoro::Task<> CuentaMesaController::cargar()
{
    QPointer<CuentaMesaController> yo(this);
    // The flag is raised and signalled before the await, so the screen shows loading.
    cargando_ = true;
    emit changed();
    const std::optional<QJsonObject> c = co_await SalonService::fetchCuenta(idCuenta);
    if (!yo)
        co_return;
    // On a failed read the account already shown stays in place; only the failure flag changes.
    if (!c) {
        fallo_ = true;
        cargando_ = false;
        emit changed();
        co_return;
    }
    // The zone map is read only while no table is known. A failed or empty map yields no names and
    // is tried again on the next load.
    if (mesas_.isEmpty()) {
        const std::optional<QJsonArray> zonas = co_await SalonService::fetchZonas(ambito_.auth().idNegocio().value_or(0), true);
        if (!yo)
            co_return;
        for (const QJsonValue &z : zonas.value_or(QJsonArray()))
            for (const QJsonValue &m : z.toObject().value(QStringLiteral("mesas")).toArray())
                mesas_.insert(m.toObject().value(QStringLiteral("id_mesa")).toInteger(),
                              {m.toObject().value(QStringLiteral("nombre")).toVariant().toString(), z.toObject().value(QStringLiteral("nombre")).toString()});
    }
    // The account is stored only after the names are ready, so the first draw can already name its
    // table.
    cuenta_ = *c;
    fallo_ = false;
    cargando_ = false;
    emit changed();
    // cargada fires only for a successful load, unlike changed.
    emit cargada();
}

QCoro::Task<ResultadoServicio> CuentaMesaController::hacer(QCoro::Task<ResultadoServicio> escritura)
{
    QPointer<CuentaMesaController> yo(this);
    // The given write is awaited first. On success the account is reloaded before returning, so
    // the caller sees the new state; the result is returned either way.
    const ResultadoServicio r = co_await std::move(escritura);
    if (yo && r.exito())
        co_await yo->cargar();
    co_return r;
}

// ---- names -------------------------------------------------------------------------------------

QString CuentaMesaController::nombreMesaDe(const QJsonValue &idMesa) const
{
    // An id that is not a number, such as null for an order with no table, gives no name.
    if (!idMesa.isDouble())
        return {};
    const qint64 id = idMesa.toInteger();
    // A table that is not in the map shows by its id, for example 7 gives "#7".
    if (!mesas_.contains(id))
        return QStringLiteral("#") + QString::number(id);
    const auto &[mesa, zona] = mesas_.value(id);
    QString t = etiqueta_mesa::etiquetaMesa(mesa);
    if (!zona.isEmpty())
        t += QStringLiteral(" (") + zona + QLatin1Char(')');
    return t;
}

QString CuentaMesaController::nombreMesa() const
{
    return cuenta_ ? nombreMesaDe(cuenta_->value(QStringLiteral("id_mesa"))) : QString();
}

QString CuentaMesaController::etiquetaCuentaCorta(const QJsonObject &c) const
{
    const QString tipo = c.value(QStringLiteral("tipo_pedido")).toString();
    // Example: account 12 of type "mesa" gives "Cuenta #12 · " followed by the table's name.
    // Delivery and takeaway add the receiver's name in parentheses when there is one.
    const QString base = QStringLiteral("Cuenta #%1 · ").arg(c.value(QStringLiteral("id_cuenta_mesa")).toInteger());
    if (tipo.isEmpty() || tipo == QStringLiteral("mesa"))
        return base + nombreMesaDe(c.value(QStringLiteral("id_mesa")));
    const QString receptor = c.value(QStringLiteral("nombre_receptor")).toString();
    return base + (tipo == QStringLiteral("domicilio") ? QStringLiteral("Domicilio") : QStringLiteral("Para llevar")) +
           (receptor.isEmpty() ? QString() : QStringLiteral(" (") + receptor + QLatin1Char(')'));
}

// ---- the charge --------------------------------------------------------------------------------

QCoro::Task<> CuentaMesaController::cargarDisponibilidadFe()
{
    QPointer<CuentaMesaController> yo(this);
    const std::optional<QJsonObject> config = co_await FacturacionElectronicaService::fetchConfig(ambito_.auth().idNegocio().value_or(0));
    if (!yo)
        co_return;
    // If the configuration could not be read, it is marked unread and electronic invoicing counts
    // as unavailable. Otherwise it is available only when both flags are exactly true.
    feSinLeer_ = !config;
    feDisponible_ = config && config->value(QStringLiteral("fe_activa")) == QJsonValue(true) &&
                    config->value(QStringLiteral("fe_credenciales_completas")) == QJsonValue(true);
}

// ---- free tables -------------------------------------------------------------------------------

QCoro::Task<> CuentaMesaController::cargarMesasLibres()
{
    QPointer<CuentaMesaController> yo(this);
    // A new turn and a fresh loading state, so an older read that answers late is dropped.
    const int turno = ++turnoMesas_;
    mesasLibres_ = EstadoLista<MesaLibre>{.cargando = true};
    emit mesasLibresCambiadas();
    const std::optional<QJsonArray> zonas = co_await SalonService::fetchMapa(ambito_.auth().idNegocio().value_or(0));
    if (!yo || turno != yo->turnoMesas_)
        co_return;
    EstadoLista<MesaLibre> s{.respondida = true};
    if (!zonas) {
        s.error = QStringLiteral("No se pudieron leer las mesas libres");
    } else {
        // The account's own table is left out of the list; with no account loaded, the id compared
        // against is 0.
        const qint64 propia = cuenta_ ? cuenta_->value(QStringLiteral("id_mesa")).toInteger(0) : 0;
        for (const QJsonValue &zv : *zonas) {
            const QJsonObject z = zv.toObject();
            for (const QJsonValue &mv : z.value(QStringLiteral("mesas")).toArray()) {
                const QJsonObject m = mv.toObject();
                const qint64 id = m.value(QStringLiteral("id_mesa")).toInteger();
                // A table with any open account is not free.
                if (id == propia || !m.value(QStringLiteral("cuentas_abiertas")).toArray().isEmpty())
                    continue;
                // Each row is labelled "zone · table".
                s.filas.append({id, z.value(QStringLiteral("nombre")).toString() + QStringLiteral(" · ") + m.value(QStringLiteral("nombre")).toVariant().toString()});
            }
        }
        // The total is set only when the map was read.
        s.total = s.filas.size();
    }
    mesasLibres_ = std::move(s);
    emit mesasLibresCambiadas();
}

// ---- the round ---------------------------------------------------------------------------------

QCoro::Task<std::optional<QJsonArray>> CuentaMesaController::leerOpciones(ItemCatalogo item)
{
    // Items that are not services have no options. They get an empty array, which means nothing to
    // choose, unlike nullopt, which means no options.
    if (!item.esServicio())
        co_return QJsonArray();
    QPointer<CuentaMesaController> yo(this);
    // The dish is registered under its own key so the round shows it waiting and avisoTanda blocks
    // sending until it is resolved.
    const int clave = ++clavePendiente_;
    pendientes_.append({.clave = clave, .item = item});
    emit borradorCambiado();
    const std::optional<QJsonObject> r = co_await ServicioService::fetchModificadores(item.idServicio().value_or(0));
    if (!yo)
        co_return std::nullopt;
    // The entry is found by key, not by position, because others may have been removed during the
    // await.
    const auto it = std::find_if(yo->pendientes_.begin(), yo->pendientes_.end(), [clave](const OpcionesPendientes &p) { return p.clave == clave; });
    // Taken out of the round while its options were on their way.
    if (it == yo->pendientes_.end())
        co_return std::nullopt;
    // Without its options the dish cannot be ordered as the kitchen must make it: it waits, said.
    if (!r) {
        // The dish stays in the waiting list with its error and the caller gets nothing;
        // quitarPendiente is how it leaves.
        it->cargando = false;
        it->error = QStringLiteral("No se pudieron cargar las opciones de ") + item.nombre();
        emit yo->borradorCambiado();
        co_return std::nullopt;
    }
    // Once its options arrive, the dish stops waiting, and the caller gets the groups (an empty
    // array if there are none).
    yo->pendientes_.erase(it);
    emit yo->borradorCambiado();
    co_return r->value(QStringLiteral("grupos")).toArray();
}

void CuentaMesaController::quitarPendiente(int clave)
{
    // An unknown key removes nothing but still signals.
    pendientes_.removeIf([clave](const OpcionesPendientes &p) { return p.clave == clave; });
    emit borradorCambiado();
}

void CuentaMesaController::agregarAlBorrador(LineaBorrador b)
{
    for (LineaBorrador &o : borrador_) {
        // Merges only into a line with the same type, id and modifiers and no note. Example: an
        // existing "2" becomes "3".
        if (o.tipo != b.tipo || o.id != b.id || o.mods != b.mods || !o.nota.trimmed().isEmpty())
            continue;
        const std::optional<double> n = cantidad::parseCantidad(o.cantidad);
        // If the matching line's quantity is unreadable or not positive, the new line is appended
        // instead and later lines are not checked.
        if (!n || !(*n > 0))
            break;
        o.cantidad = cantidad::formatearCantidad(*n + 1);
        emit borradorCambiado();
        return;
    }
    borrador_.append(std::move(b));
    emit borradorCambiado();
}

void CuentaMesaController::quitarDelBorrador(int indice)
{
    if (indice < 0 || indice >= borrador_.size())
        return;
    borrador_.removeAt(indice);
    emit borradorCambiado();
}

void CuentaMesaController::setCantidad(int indice, const QString &texto)
{
    // Typing does not redraw the round (the field being typed in would be replaced).
    if (indice < 0 || indice >= borrador_.size())
        return;
    // The text is kept as typed and is parsed only for the total and the send.
    borrador_[indice].cantidad = texto;
    emit totalTandaCambiado();
}

void CuentaMesaController::setNota(int indice, const QString &texto)
{
    // No signal: the note is read only when the round is sent.
    if (indice >= 0 && indice < borrador_.size())
        borrador_[indice].nota = texto;
}

void CuentaMesaController::descartarBorrador()
{
    borrador_.clear();
    // Waiting dishes go too, so an options read that answers later finds no key and returns
    // nothing.
    pendientes_.clear();
    emit borradorCambiado();
}

QJsonArray CuentaMesaController::itemsTanda() const
{
    QJsonArray items;
    for (const LineaBorrador &b : borrador_) {
        // Lines whose quantity is unreadable or not positive, such as "0" or "abc", are left out
        // of the request.
        const double cant = cantidad::parseCantidad(b.cantidad).value_or(0);
        if (!(cant > 0))
            continue;
        const bool servicio = b.tipo == QStringLiteral("servicio");
        // Which id key is sent depends on the line's type: "id_servicio" for services,
        // "id_producto" otherwise.
        QJsonObject it{{QStringLiteral("tipo_item"), b.tipo}, {servicio ? QStringLiteral("id_servicio") : QStringLiteral("id_producto"), b.id},
                       {QStringLiteral("cantidad"), cant}};
        // The note is sent trimmed, and only if it is not empty.
        if (const QString nota = b.nota.trimmed(); !nota.isEmpty())
            it.insert(QStringLiteral("nota_libre"), nota);
        if (!b.mods.isEmpty()) {
            QJsonArray m;
            for (qint64 id : b.mods)
                m.append(id);
            it.insert(QStringLiteral("modificadores"), m);
        }
        items.append(it);
    }
    return items;
}

Dinero CuentaMesaController::importe(const LineaBorrador &b)
{
    const double cant = cantidad::parseCantidad(b.cantidad).value_or(0);
    // A line with an unreadable or non-positive quantity adds nothing to the total.
    return cant > 0 ? b.precio.porCantidad(cant) : Dinero();
}

Dinero CuentaMesaController::totalTanda() const
{
    Dinero t;
    for (const LineaBorrador &b : borrador_)
        t += importe(b);
    return t;
}

std::optional<QString> CuentaMesaController::avisoTanda() const
{
    QStringList esperan;
    for (const OpcionesPendientes &p : pendientes_)
        esperan << p.item.nombre();
    // Dishes waiting for options are reported before quantity problems.
    if (!esperan.isEmpty())
        return QStringLiteral("Faltan las opciones de ") + esperan.join(QStringLiteral(", ")) + QStringLiteral(": reintenta o quítalo de la tanda");
    // This warns only when every line is invalid. If some lines are valid, the invalid ones are
    // left out without a warning.
    if (!borrador_.isEmpty() && itemsTanda().isEmpty())
        return QStringLiteral("La cantidad debe ser mayor que cero");
    return std::nullopt;
}

QCoro::Task<ResultadoServicio> CuentaMesaController::enviarTanda()
{
    // A warning refuses with its text. An empty round, or a send already under way, refuses with
    // no text.
    if (const std::optional<QString> aviso = avisoTanda())
        co_return ResultadoServicio::fallo(*aviso);
    const QJsonArray items = itemsTanda();
    if (items.isEmpty() || enviando_)
        co_return ResultadoServicio::fallo({});
    QPointer<CuentaMesaController> yo(this);
    // Raised before the await so that a second call during the send is refused.
    enviando_ = true;
    // The same lines for the same account again (a retry after a lost answer) carry the same key.
    const QJsonObject envio{{QStringLiteral("id_cuenta"), idCuenta}, {QStringLiteral("items"), items}};
    const ResultadoServicio r = co_await SalonService::agregarLineas(idCuenta, items, IntentoEscritura::de(this).clave(envio));
    // If the controller is gone, the result is returned without touching its state.
    if (!yo)
        co_return r;
    yo->enviando_ = false;
    // After a refusal the round stays and concluir is not called, so resending the same lines
    // carries the same key.
    if (!r.exito())
        co_return r;
    IntentoEscritura::de(yo).concluir();
    // Taken: the round is the account's now. Lines typed meanwhile in the still open dialog go too.
    yo->borrador_.clear();
    emit yo->borradorCambiado();
    // The account is reloaded so the sent lines appear on it.
    co_await yo->cargar();
    co_return r;
}

// ---- modifier rules ----------------------------------------------------------------------------

bool CuentaMesaController::grupoRequerido(const QJsonObject &g)
{
    // A group is required if it is marked mandatory or asks for at least one choice.
    return g.value(QStringLiteral("obligatorio")) == QJsonValue(true) || qint64(numero(g.value(QStringLiteral("min_selecciones")))) >= 1;
}

QStringList CuentaMesaController::gruposFaltantes(const QJsonArray &grupos, const QMap<qint64, QList<qint64>> &eleccion)
{
    QStringList faltan;
    for (const QJsonValue &gv : grupos) {
        const QJsonObject g = gv.toObject();
        if (!grupoRequerido(g))
            continue;
        // The minimum is at least 1. Example: a group with a minimum of 2 and one choice is
        // listed; a mandatory group with a minimum of 0 needs one choice.
        const qint64 minimo = std::max<qint64>(1, qint64(numero(g.value(QStringLiteral("min_selecciones")))));
        // The choices are keyed by group id; a group that is absent counts as nothing chosen.
        if (eleccion.value(g.value(QStringLiteral("id_modificador_grupo")).toInteger()).size() < minimo)
            faltan << g.value(QStringLiteral("nombre")).toString();
    }
    return faltan;
}

Dinero CuentaMesaController::precioConOpciones(Dinero base, const QJsonArray &grupos, const QList<qint64> &ids)
{
    Dinero p = base;
    for (const QJsonValue &g : grupos)
        for (const QJsonValue &o : g.toObject().value(QStringLiteral("opciones")).toArray())
            if (ids.contains(o.toObject().value(QStringLiteral("id_modificador")).toInteger()))
                p += lectura::dinero(o.toObject().value(QStringLiteral("delta_precio")));
    // The deltas of the chosen options in every group are added to the base, and the result never
    // goes below zero. Example: a base of 10000 with a delta of -15000 gives 0.
    return std::max(p, Dinero());
}

QString CuentaMesaController::etiquetaOpcion(const QJsonObject &o)
{
    const Dinero delta = lectura::dinero(o.value(QStringLiteral("delta_precio")));
    QString t = o.value(QStringLiteral("nombre")).toString();
    // A zero delta adds nothing to the label. Otherwise the sign comes first and then the absolute
    // value formatted as money, in parentheses.
    if (!delta.esCero())
        t += QStringLiteral("  (") + (delta.esNegativo() ? QStringLiteral("-") : QStringLiteral("+"))
             + moneda::formatoMoneda((delta.esNegativo() ? -delta : delta).pesos()) + QLatin1Char(')');
    return t;
}

QString CuentaMesaController::resumenModificadores(const QJsonArray &grupos, const QList<qint64> &ids)
{
    QStringList nombres;
    for (const QJsonValue &g : grupos)
        for (const QJsonValue &o : g.toObject().value(QStringLiteral("opciones")).toArray())
            if (ids.contains(o.toObject().value(QStringLiteral("id_modificador")).toInteger()))
                nombres << o.toObject().value(QStringLiteral("nombre")).toString();
    // The chosen options are listed in the order of their groups and options, separated by commas.
    return nombres.join(QStringLiteral(", "));
}
