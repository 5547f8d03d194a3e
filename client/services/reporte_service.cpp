#include "services/reporte_service.h"

#include "services/api_client.h"
#include "services/resultado_servicio.h"

QCoro::Task<std::optional<QJsonObject>> ReporteService::certificadoRetencion(QString tipo, qint64 id)
{
    co_return lectura::objeto(co_await ApiClient::get(QStringLiteral("/api/reportes/retenciones/certificado/") + tipo + QLatin1Char('/')
                                                      + QString::number(id)));
}

QString ReporteService::rutaCertificadoProveedor(qint64 idNegocio, qint64 idProveedor, const std::optional<QDate> &desde,
                                                 const std::optional<QDate> &hasta)
{
    QString r = QStringLiteral("/api/reportes/retenciones-practicadas/certificado?id_negocio=%1&id_proveedor=%2").arg(idNegocio).arg(idProveedor);
    if (desde)
        r += QStringLiteral("&desde=") + desde->toString(Qt::ISODate).left(10);
    if (hasta)
        r += QStringLiteral("&hasta=") + hasta->toString(Qt::ISODate).left(10);
    return r;
}

QCoro::Task<std::optional<QJsonObject>> ReporteService::certificadoProveedor(qint64 idNegocio, qint64 idProveedor,
                                                                            std::optional<QDate> desde, std::optional<QDate> hasta)
{
    co_return lectura::objeto(co_await ApiClient::get(rutaCertificadoProveedor(idNegocio, idProveedor, desde, hasta)));
}
