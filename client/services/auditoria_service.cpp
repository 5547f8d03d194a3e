#include "services/auditoria_service.h"

#include "services/api_client.h"
#include "services/resultado_servicio.h"

#include <QJsonArray>
#include <QUrl>

QString AuditoriaService::ruta(qint64 idNegocio, const QString &accion, const QString &entidad, int page, const QString &search)
{
    const auto componente = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    QString r = QStringLiteral("/api/auditoria/%1?page=%2&per_page=50").arg(idNegocio).arg(page);
    if (!accion.isEmpty())
        r += QStringLiteral("&accion=") + componente(accion);
    if (!entidad.isEmpty())
        r += QStringLiteral("&entidad=") + componente(entidad);
    if (!search.isEmpty())
        r += QStringLiteral("&search=") + componente(search);
    return r;
}

QJsonObject AuditoriaService::_vacio()
{
    return {{QStringLiteral("movimientos"), QJsonArray()}, {QStringLiteral("total"), 0},     {QStringLiteral("total_es_minimo"), false},
            {QStringLiteral("page"), 1},                   {QStringLiteral("per_page"), 50}, {QStringLiteral("total_pages"), 0}};
}

QCoro::Task<QJsonObject> AuditoriaService::fetchMovimientos(qint64 idNegocio, QString accion, QString entidad, int page, QString search)
{
    try {
        co_return lectura::objeto(co_await ApiClient::get(ruta(idNegocio, accion, entidad, page, search))).value_or(_vacio());
    } catch (...) {
        co_return _vacio();
    }
}
