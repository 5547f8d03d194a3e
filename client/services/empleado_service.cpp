#include "services/empleado_service.h"

#include "services/api_client.h"

#include <QUrl>

namespace {
QString ruta(qint64 id)
{
    return QStringLiteral("/api/empleados/") + QString::number(id);
}

// Web-form encoding: UTF-8, reserved characters percent-encoded, a space as "+".
QString cod(const QString &v)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(v)).replace(QStringLiteral("%20"), QStringLiteral("+"));
}

ResultadoServicio falloDeConexion(const RespuestaApi &r)
{
    const QString motivo = r.conectada() ? QStringLiteral("la respuesta del servidor no es válida (HTTP %1)").arg(r.status) : r.error;
    return ResultadoServicio::fallo(ResultadoServicio::textoConexion(TextoConexion::ErrorDeConexion, motivo));
}
}

QString ficha_empleado::nombre(const QJsonObject &e)
{
    const QString n = lectura::texto(e.value(QStringLiteral("nombre_completo")));
    if (!n.isEmpty())
        return n;
    return lectura::texto(e.value(QStringLiteral("nombres"))) + QLatin1Char(' ') + lectura::texto(e.value(QStringLiteral("apellidos")));
}

bool ficha_empleado::activo(const QJsonObject &e)
{
    const QJsonValue v = e.value(QStringLiteral("activo"));
    return !v.isBool() || v.toBool();
}

bool ficha_empleado::tieneAcceso(const QJsonObject &e)
{
    return lectura::esVerdadero(e.value(QStringLiteral("tiene_acceso")));
}

QString EmpleadoService::rutaLista(qint64 idNegocio, const std::optional<QString> &estado, int limit, const ConsultaEmpleados &c)
{
    QStringList q;
    q << QStringLiteral("page=") + QString::number(c.page) << QStringLiteral("limit=") + QString::number(limit);
    if (c.search && !c.search->isEmpty())
        q << QStringLiteral("search=") + cod(*c.search);
    if (c.sortBy)
        q << QStringLiteral("sort_by=") + cod(*c.sortBy);
    if (c.ascending)
        q << QStringLiteral("order=") + (*c.ascending ? QStringLiteral("asc") : QStringLiteral("desc"));
    if (estado)
        q << QStringLiteral("estado=") + cod(*estado);
    return ruta(idNegocio) + QLatin1Char('?') + q.join(QLatin1Char('&'));
}

QCoro::Task<std::optional<QJsonObject>> EmpleadoService::fetchEmpleados(qint64 idNegocio, std::optional<QString> estado, int limit,
                                                                        ConsultaEmpleados consulta)
{
    try {
        const RespuestaApi r = co_await ApiClient::get(rutaLista(idNegocio, estado, limit, consulta));
        co_return lectura::objeto(r);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<ResultadoServicio> EmpleadoService::saveEmpleado(QJsonObject body)
{
    try {
        const RespuestaApi r = co_await ApiClient::post(QStringLiteral("/api/empleados/"), body);
        ReglaResultado g;
        g.estadosExito = {200, 201};
        g.clavesTexto = {QStringLiteral("message"), QStringLiteral("error")};
        g.porDefectoSoloEnExito = true;
        co_return ResultadoServicio::desde(r, g);
    } catch (...) {
        co_return ResultadoServicio::fallo(ResultadoServicio::textoConexion(TextoConexion::ErrorDeConexion, QStringLiteral("error inesperado")));
    }
}

QCoro::Task<ResultadoServicio> EmpleadoService::deleteEmpleado(qint64 idEmpleado)
{
    try {
        const RespuestaApi r = co_await ApiClient::del(ruta(idEmpleado));
        const std::optional<QJsonObject> cuerpo = r.objeto();
        if (!r.conectada() || !cuerpo)
            co_return falloDeConexion(r);
        const bool exito = r.status == 200;
        QJsonObject mapa{{QStringLiteral("success"), exito}, {QStringLiteral("data"), *cuerpo}};
        if (const auto t = lectura::primerTexto(*cuerpo, {QStringLiteral("message"), QStringLiteral("error")}))
            mapa.insert(QStringLiteral("message"), *t);
        else if (!exito)
            mapa.insert(QStringLiteral("message"), QStringLiteral("Error al eliminar"));
        co_return ResultadoServicio(mapa);
    } catch (...) {
        co_return ResultadoServicio::fallo(ResultadoServicio::textoConexion(TextoConexion::ErrorDeConexion, QStringLiteral("error inesperado")));
    }
}

QCoro::Task<QJsonObject> EmpleadoService::checkEliminable(qint64 idEmpleado)
{
    try {
        const RespuestaApi r = co_await ApiClient::get(ruta(idEmpleado) + QStringLiteral("/eliminable"));
        const std::optional<QJsonObject> cuerpo = r.objeto();
        if (!r.conectada() || !cuerpo)
            co_return QJsonObject(falloDeConexion(r).mapa());
        QJsonObject mapa{{QStringLiteral("success"), r.status == 200}};
        for (auto it = cuerpo->begin(); it != cuerpo->end(); ++it)
            mapa.insert(it.key(), it.value());
        co_return mapa;
    } catch (...) {
        co_return QJsonObject(ResultadoServicio::fallo(ResultadoServicio::textoConexion(TextoConexion::ErrorDeConexion,
                                                                                         QStringLiteral("error inesperado"))).mapa());
    }
}
