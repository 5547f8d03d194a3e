/*
 * Reads an employee record's name, active flag and access flag with their defaults, and sends both
 * creates and updates through the same POST. An update is a create whose body carries
 * `id_empleado`.
 */
#include "services/empleado_service.h"

QString ficha_empleado::nombre(const QJsonObject &e)
{
    const QString n = lectura::texto(e.value(QStringLiteral("nombre_completo")));
    if (!n.isEmpty())
        return n;
    // For example, a record with no `nombre_completo`, `nombres` "Ana" and `apellidos` "Ruiz"
    // gives "Ana Ruiz".
    return lectura::texto(e.value(QStringLiteral("nombres"))) + QLatin1Char(' ') + lectura::texto(e.value(QStringLiteral("apellidos")));
}

bool ficha_empleado::activo(const QJsonObject &e)
{
    const QJsonValue v = e.value(QStringLiteral("activo"));
    // Only a real boolean false makes an employee inactive. A missing value, or a value of any
    // other type, counts as active.
    return !v.isBool() || v.toBool();
}

bool ficha_empleado::tieneAcceso(const QJsonObject &e)
{
    return lectura::esVerdadero(e.value(QStringLiteral("tiene_acceso")));
}

QCoro::Task<ResultadoServicio> EmpleadoService::crear(QJsonObject cuerpo, QString clave)
{
    co_return co_await recurso_api::enviar(QLatin1String(kRuta), cuerpo, clave,
                                           {.estadosExito = {200, 201},
                                            .clavesTexto = {QStringLiteral("message"), QStringLiteral("error")},
                                            .porDefectoSoloEnExito = true});
}

QCoro::Task<ResultadoServicio> EmpleadoService::actualizar(qint64 idEmpleado, QJsonObject cuerpo, QString clave)
{
    // insert replaces any `id_empleado` already in the body, so the argument always wins.
    cuerpo.insert(QStringLiteral("id_empleado"), idEmpleado);
    co_return co_await crear(cuerpo, clave);
}
