#include "providers/sede_provider.h"

#include "services/resultado_servicio.h"
#include "services/sede_service.h"

#include <QJsonArray>
#include <QPointer>

QList<QJsonObject> SedeState::activas() const
{
    QList<QJsonObject> out;
    for (const QJsonObject &s : sedes) {
        if (lectura::esVerdadero(s.value(QStringLiteral("activo"))))
            out.append(s);
    }
    return out;
}

std::optional<QJsonObject> SedeState::sedePorId(const QJsonValue &id) const
{
    if (id.isNull() || id.isUndefined())
        return std::nullopt;
    for (const QJsonObject &s : sedes) {
        if (s.value(QStringLiteral("id_sede")) == id)
            return s;
    }
    return std::nullopt;
}

QString SedeState::nombreSede(const QJsonValue &id) const
{
    const auto s = sedePorId(id);
    if (!s || !s->value(QStringLiteral("nombre")).isString())
        return QStringLiteral("Sede Principal");
    return s->value(QStringLiteral("nombre")).toString();
}

bool esMultisede(const SedeState &s)
{
    return s.multisede;
}

std::optional<qint64> sedeUsuario(const SesionActual &s)
{
    if (!s)
        return std::nullopt;
    const QJsonValue v = s->idSede();
    if (const auto n = lectura::entero(v))
        return n;
    if (!v.isString())
        return std::nullopt;
    bool ok = false;
    const qint64 n = v.toString().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return n;
}

bool puedeElegirSede(const SesionActual &s)
{
    if (!s)
        return false;
    if (esAdmin(s) || esSuper(s))
        return true;
    return s->esSupernumerario();
}

QCoro::Task<void> SedeNotifier::cargar(qint64 idNegocio)
{
    QPointer<SedeNotifier> yo(this);
    const std::optional<QJsonObject> r = co_await SedeService::fetchSedes(idNegocio);
    if (!r || !yo)
        co_return;
    SedeState s;
    s.sedes = lectura::objetos(r->value(QStringLiteral("sedes")).toArray());
    s.multisede = lectura::esVerdadero(r->value(QStringLiteral("multisede")));
    s.cargado = true;
    yo->setState(s);
}
