/*
 * Holds the contracts screen's data and actions without drawing anything. The constructor takes
 * the contracts list and the billing-periods list from the root scope under two fixed keys. The
 * read methods turn those lists' state into cards, empty titles and per-row actions, and the
 * writes go through ContratoService. Each write awaits the service and turns a refusal into an
 * Aviso, using the server's text or a fallback. On success it reloads only the list it touched,
 * but only if a QPointer shows the controller still exists after the await. The renewal notice
 * uses a turn counter so that only the latest read is stored.
 */
#include "providers/contratos_controller.h"

#include "models/lectura_json.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/contrato_service.h"
#include "utils/moneda.h"

#include <QPointer>

#include <algorithm>

// The key under which ListaRemota::de finds or keeps the contracts list in the root scope.
const QString ContratosController::kListaContratos = QStringLiteral("contratos");
// The key for the billing-periods list, kept apart from the contracts list.
const QString ContratosController::kListaGeneraciones = QStringLiteral("contratos_generaciones");

namespace {
// Shown on a card instead of a number when the read behind that card failed.
const QString kGuion = QStringLiteral("—");

// A missing or non-integer id gives 0, and that 0 is still sent to the service.
qint64 idDe(const QJsonObject &o, const char *clave)
{
    return lectura::entero(o.value(QLatin1String(clave))).value_or(0);
}

// The server's refusal text when it has one, otherwise the caller's fallback sentence.
QString textoO(const ResultadoServicio &r, const QString &porDefecto)
{
    return r.texto().isEmpty() ? porDefecto : r.texto();
}
}

// The two members are references to lists owned by the scope, so the lists outlive this controller
// and keep their rows between visits.
ContratosController::ContratosController(AmbitoRaiz &ambito, QObject *parent)
    : QObject(parent), ambito_(ambito), contratos_(ListaRemota<QJsonObject>::de(ambito, kListaContratos, configContratos())),
      generaciones_(ListaRemota<QJsonObject>::de(ambito, kListaGeneraciones, configGeneraciones()))
{
}

ListaRemota<QJsonObject>::Config ContratosController::configContratos()
{
    return {.fuente = &ContratoService::listar, .consulta = ContratoService::consulta(), .espera = std::chrono::milliseconds(0)};
}

ListaRemota<QJsonObject>::Config ContratosController::configGeneraciones()
{
    return {.fuente = &ContratoService::listarGeneraciones, .consulta = ContratoService::consultaGeneraciones(),
            .espera = std::chrono::milliseconds(0)};
}

bool ContratosController::puede(const QString &seccion, const QString &accion) const
{
    return ambito_.auth().puede(seccion, accion);
}

QCoro::Task<> ContratosController::cargarRenovacion()
{
    QPointer<ContratosController> yo(this);
    // Each call takes a new turn, so a read still waiting from an earlier call sees a different
    // turn and drops its answer.
    const int turno = ++turnoRenovacion_;
    renovacion_.cargando = true;
    emit renovacionCambiada();
    const ListaContratos l = co_await ContratoService::fetchPorRenovar();
    // A later read (the list answered again meanwhile) owns the notice.
    if (!yo || turno != yo->turnoRenovacion_)
        co_return;
    // The whole notice is replaced at once: the items and error come from this answer and the
    // loading flag ends.
    yo->renovacion_ = {.items = l.items, .cargando = false, .error = l.error};
    emit yo->renovacionCambiada();
}

ContratosController::TarjetasContratos ContratosController::tarjetasContratos() const
{
    const EstadoLista<QJsonObject> &s = contratos_.state();
    // If the list read failed, every count card shows the dash; if the read worked but a stat is
    // missing, the card shows 0.
    const auto cifra = [&s](const char *clave) {
        return s.error ? kGuion : QString::number(lectura::entero(s.stats.value(QLatin1String(clave))).value_or(0));
    };
    return {.total = cifra("total"),
            .activos = cifra("activos"),
            .suspendidos = cifra("suspendidos"),
            .renovar = renovacion_.error ? kGuion : QString::number(renovacion_.items.size())};
}

ContratosController::TarjetasGeneraciones ContratosController::tarjetasGeneraciones() const
{
    const EstadoLista<QJsonObject> &s = generaciones_.state();
    if (s.error)
        return {kGuion, kGuion};
    const Dinero total = lectura::dinero(s.stats.value(QStringLiteral("total_estimado")));
    // The count falls back to the list's own total when the stats lack "cantidad"; the estimated
    // total is shown as money in pesos.
    return {QString::number(lectura::entero(s.stats.value(QStringLiteral("cantidad"))).value_or(s.total)), moneda::formatoMoneda(total.pesos())};
}

QString ContratosController::vacioGeneraciones() const
{
    // No state filter counts as the pending inbox, so both empty and "pendiente" get the pending
    // title.
    const QString estado = generaciones_.consulta().filtro(QStringLiteral("estado"));
    return estado.isEmpty() || estado == QStringLiteral("pendiente") ? QStringLiteral("No hay generaciones pendientes de aprobar")
                                                                     : QStringLiteral("No se encontraron generaciones");
}

QList<QPair<QString, QString>> ContratosController::accionesContrato(const QJsonObject &c) const
{
    // A contract with no state is treated as a draft.
    const QString estado = lectura::texto(c.value(QStringLiteral("estado")), QStringLiteral("borrador"));
    const bool editar = puede(QStringLiteral("CONTRATOS"), QStringLiteral("editar"));
    const bool eliminarP = puede(QStringLiteral("CONTRATOS"), QStringLiteral("eliminar"));
    QList<QPair<QString, QString>> a;
    // The state-change keys are target states that go to cambiarEstado as they are. Example: an
    // active contract with edit rights offers Editar, Suspender and Terminar; a draft with both
    // rights offers Editar, Eliminar and Activar; a finished one offers nothing.
    if (editar && estado != QStringLiteral("terminado"))
        a.append({QStringLiteral("editar"), QStringLiteral("Editar")});
    if (eliminarP && estado == QStringLiteral("borrador"))
        a.append({QStringLiteral("eliminar"), QStringLiteral("Eliminar")});
    if (editar && (estado == QStringLiteral("borrador") || estado == QStringLiteral("suspendido")))
        a.append({QStringLiteral("activo"), QStringLiteral("Activar")});
    if (editar && estado == QStringLiteral("activo"))
        a.append({QStringLiteral("suspendido"), QStringLiteral("Suspender")});
    if (editar && (estado == QStringLiteral("activo") || estado == QStringLiteral("suspendido")))
        a.append({QStringLiteral("terminado"), QStringLiteral("Terminar")});
    return a;
}

QList<QPair<QString, QString>> ContratosController::accionesGeneracion(const QJsonObject &g) const
{
    QList<QPair<QString, QString>> a;
    // Only pending periods offer actions, and a period without a state counts as pending.
    if (lectura::texto(g.value(QStringLiteral("estado")), QStringLiteral("pendiente")) != QStringLiteral("pendiente"))
        return a;
    if (puede(QStringLiteral("CONTRATOS"), QStringLiteral("editar")))
        a.append({QStringLiteral("descartar"), QStringLiteral("Descartar")});
    // Approving creates a sale, so it needs the sales create right rather than a contracts right.
    if (puede(QStringLiteral("VENTAS"), QStringLiteral("crear")))
        a.append({QStringLiteral("aprobar"), QStringLiteral("Aprobar y facturar")});
    return a;
}

QCoro::Task<ContratosController::Aviso> ContratosController::cambiarEstado(QJsonObject c, QString estado)
{
    QPointer<ContratosController> yo(this);
    // The toast text is built from the state as passed, lowercased; for example "activo" gives
    // "Contrato marcado como activo".
    const ResultadoServicio r = co_await ContratoService::cambiarEstado(idDe(c, "id_contrato"), estado);
    if (!r.exito())
        co_return Aviso{false, textoO(r, QStringLiteral("No se pudo actualizar el estado"))};
    // The task can outlive the screen, so the reload happens only while the controller exists; the
    // Aviso is returned either way.
    if (yo)
        yo->contratos_.recargar();
    co_return Aviso{true, QStringLiteral("Contrato marcado como ") + estado.toLower()};
}

QCoro::Task<ContratosController::Aviso> ContratosController::eliminar(QJsonObject c)
{
    QPointer<ContratosController> yo(this);
    const ResultadoServicio r = co_await ContratoService::eliminarContrato(idDe(c, "id_contrato"));
    if (!r.exito())
        co_return Aviso{false, textoO(r, QStringLiteral("No se pudo eliminar"))};
    if (yo)
        yo->contratos_.recargar();
    co_return Aviso{true, QStringLiteral("Contrato eliminado")};
}

QCoro::Task<std::optional<QJsonObject>> ContratosController::detalle(QJsonObject c)
{
    co_return co_await ContratoService::fetchDetalle(idDe(c, "id_contrato"));
}

QCoro::Task<ContratosController::Aviso> ContratosController::descartar(QJsonObject g, QString motivo)
{
    QPointer<ContratosController> yo(this);
    // The reason is trimmed before it is sent.
    const ResultadoServicio r = co_await ContratoService::descartarGeneracion(idDe(g, "id_generacion"), motivo.trimmed());
    if (!r.exito())
        co_return Aviso{false, textoO(r, QStringLiteral("No se pudo descartar la generación"))};
    if (yo)
        yo->generaciones_.recargar();
    co_return Aviso{true, QStringLiteral("Generación descartada")};
}

ContratosController::Aprobacion ContratosController::opcionesAprobacion(const std::optional<ConfigTributaria> &config,
                                                                        const std::optional<VistaPreviaCobro> &previa)
{
    Aprobacion a;
    a.previa = previa;
    QString nombreConcepto;
    // Uses the first source ("fuente") withholding in the preview that has a text concept. Its
    // label is "nombre", else "descripcion", else the code itself.
    if (previa)
        for (const QJsonObject &r : previa->retenciones())
            if (r.value(QStringLiteral("tipo")).toString() == QStringLiteral("fuente") && r.value(QStringLiteral("concepto")).isString()) {
                a.concepto = r.value(QStringLiteral("concepto")).toString();
                nombreConcepto = lectura::primerTexto(r, {QStringLiteral("nombre"), QStringLiteral("descripcion")}).value_or(*a.concepto);
                break;
            }
    // The empty key comes first and means no withholding.
    a.opciones.append({QString(), QStringLiteral("Sin retención")});
    if (config)
        for (const ConceptoRetencion &c : config->conceptos)
            a.opciones.append({c.codigo, c.nombre});
    // The drop-down shows what is sent: a concept the server chose that the configured list lacks
    // (or that list could not be read) is offered as it came.
    if (a.concepto && std::none_of(a.opciones.cbegin(), a.opciones.cend(), [&](const auto &o) { return o.first.toString() == *a.concepto; }))
        a.opciones.append({*a.concepto, nombreConcepto});
    return a;
}

QCoro::Task<ContratosController::Aprobacion> ContratosController::prepararAprobacion(QJsonObject g)
{
    // The two reads run one after the other, and either may come back empty. With no
    // configuration, only the no-withholding option and the server's concept are offered.
    const std::optional<ConfigTributaria> config = co_await ConfigService::fetchRetenciones();
    const std::optional<VistaPreviaCobro> previa = co_await VentaService::previsualizarRuta(ContratoService::rutaPrevisualizar(idDe(g, "id_generacion")), {});
    co_return opcionesAprobacion(config, previa);
}

QCoro::Task<std::optional<VistaPreviaCobro>> ContratosController::previsualizar(QJsonObject g, std::optional<QString> concepto)
{
    // The preview uses the same body that aprobar would send for that concept.
    co_return co_await VentaService::previsualizarRuta(ContratoService::rutaPrevisualizar(idDe(g, "id_generacion")), cuerpoAprobacion(concepto));
}

QJsonObject ContratosController::cuerpoAprobacion(const std::optional<QString> &concepto)
{
    // No concept is sent as an explicit JSON null rather than left out of the body.
    return {{QStringLiteral("concepto_retencion"), concepto ? QJsonValue(*concepto) : QJsonValue(QJsonValue::Null)}};
}

QCoro::Task<ResultadoCobro> ContratosController::aprobar(QJsonObject g, QJsonObject cuerpo, QString clave)
{
    QPointer<ContratosController> yo(this);
    const ResultadoCobro r = co_await ContratoService::aprobarGeneracion(idDe(g, "id_generacion"), cuerpo, clave);
    // Approved, or approved before: the period leaves the inbox either way.
    if (yo && (r.success || !(r.idVentaGenerada.isUndefined() || r.idVentaGenerada.isNull())))
        yo->generaciones_.recargar();
    co_return r;
}
