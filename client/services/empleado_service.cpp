#include "services/empleado_service.h"

#include "services/recurso_api.h"

namespace {
QString ruta(qint64 id)
{
    return QStringLiteral("/api/empleados/") + QString::number(id);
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

ConsultaLista EmpleadoService::consulta(int porPagina)
{
    return recurso_api::consultaPorNombre(porPagina);
}

QString EmpleadoService::rutaLista(qint64 idNegocio, const ConsultaLista &consulta)
{
    return recurso_api::rutaLista(ruta(idNegocio), consulta);
}

ReglaPagina EmpleadoService::reglaLista(int porPagina)
{
    return {.porPagina = porPagina, .clavesItems = {QStringLiteral("empleados")}, .calcularPaginasCon = porPagina};
}

QCoro::Task<PaginaLista> EmpleadoService::listar(qint64 idNegocio, ConsultaLista consulta)
{
    co_return co_await recurso_api::listar(ruta(idNegocio), consulta, reglaLista(consulta.porPagina));
}

QCoro::Task<ResultadoServicio> EmpleadoService::crear(QJsonObject cuerpo, QString clave)
{
    co_return co_await recurso_api::enviar(QStringLiteral("/api/empleados/"), cuerpo, clave,
                                           {.estadosExito = {200, 201},
                                            .clavesTexto = {QStringLiteral("message"), QStringLiteral("error")},
                                            .porDefectoSoloEnExito = true});
}

QCoro::Task<ResultadoServicio> EmpleadoService::actualizar(qint64 idEmpleado, QJsonObject cuerpo, QString clave)
{
    cuerpo.insert(QStringLiteral("id_empleado"), idEmpleado);
    co_return co_await crear(cuerpo, clave);
}

QCoro::Task<ResultadoServicio> EmpleadoService::eliminar(qint64 idEmpleado)
{
    co_return co_await recurso_api::eliminar(ruta(idEmpleado));
}

QCoro::Task<ResultadoServicio> EmpleadoService::eliminable(qint64 idEmpleado)
{
    co_return co_await recurso_api::eliminable(ruta(idEmpleado));
}
