/*
 * Helpers for the payroll screens. A period counts as settled only when its estado text is exactly
 * "liquidada". Three fixed key lists name the parafiscal flags, the extra earnings and the extra
 * deductions. payloadEmpleado walks those lists to build one employee's request from their
 * novelties and parafiscal choices.
 */
#include "models/nomina.h"

#include "common/meses.h"
#include "models/lectura_json.h"

#include <QHash>

#include <cmath>

namespace nomina_modelo {

QString nombreMes(int mes)
{
    return meses::nombre(mes);
}

bool liquidada(const QJsonObject &periodo)
{
    // Any other or missing estado, including a different letter case, is not settled.
    return periodo.value(QStringLiteral("estado")).toString() == QStringLiteral("liquidada");
}

const QStringList &clavesParafiscales()
{
    // A function-local static, built on the first call and returned by reference. Its order is the
    // order payloadEmpleado checks the flags in.
    static const QStringList l = {QStringLiteral("aplica_auxilio_transporte"), QStringLiteral("aporta_salud_empleador"),
                                  QStringLiteral("aporta_pension_empleador"),  QStringLiteral("aporta_arl"),
                                  QStringLiteral("aporta_caja"),               QStringLiteral("aporta_sena"),
                                  QStringLiteral("aporta_icbf")};
    return l;
}

QString etiquetaParafiscal(const QString &clave)
{
    static const QHash<QString, QString> e = {{QStringLiteral("aplica_auxilio_transporte"), QStringLiteral("Auxilio de transporte")},
                                              {QStringLiteral("aporta_salud_empleador"), QStringLiteral("Aporta a salud (empleador)")},
                                              {QStringLiteral("aporta_pension_empleador"), QStringLiteral("Aporta a pensión (empleador)")},
                                              {QStringLiteral("aporta_arl"), QStringLiteral("Aporta ARL")},
                                              {QStringLiteral("aporta_caja"), QStringLiteral("Aporta caja de compensación")},
                                              {QStringLiteral("aporta_sena"), QStringLiteral("Aporta SENA")},
                                              {QStringLiteral("aporta_icbf"), QStringLiteral("Aporta ICBF")}};
    // An unknown key is returned as its own label.
    return e.value(clave, clave);
}

const QStringList &clavesDevengadosExtra()
{
    static const QStringList l = {QStringLiteral("comisiones"), QStringLiteral("bonificaciones"), QStringLiteral("otros_devengados")};
    return l;
}

const QStringList &clavesDeduccionesExtra()
{
    static const QStringList l = {QStringLiteral("prestamos"), QStringLiteral("otras_deducciones"), QStringLiteral("retencion_fuente")};
    return l;
}

QJsonObject payloadEmpleado(qint64 idEmpleado, const std::optional<QJsonObject> &novedades, const QJsonObject &parafiscales)
{
    // No novelties reads like an empty object: 30 days, no hours, and every extra at 0.
    const QJsonObject nov = novedades.value_or(QJsonObject());
    const QJsonValue dias = nov.value(QStringLiteral("dias"));
    QJsonObject o{{QStringLiteral("id_empleado"), idEmpleado},
                  {QStringLiteral("dias"), dias.isDouble() ? qint64(std::trunc(dias.toDouble())) : qint64(30)}};
    const QJsonObject horas = nov.value(QStringLiteral("horas")).toObject();
    // Hours are sent only when the novelties hold a non-empty object under horas.
    if (!horas.isEmpty())
        o.insert(QStringLiteral("horas"), horas);
    const auto extras = [&](const QStringList &claves) {
        QJsonObject e;
        for (const QString &k : claves)
            e.insert(k, lectura::numero(nov.value(k)));
        return e;
    };
    o.insert(QStringLiteral("devengados_extra"), extras(clavesDevengadosExtra()));
    o.insert(QStringLiteral("deducciones_extra"), extras(clavesDeduccionesExtra()));
    QJsonObject para;
    for (const QString &k : clavesParafiscales())
        if (parafiscales.value(k).isBool())
            para.insert(k, parafiscales.value(k));
    if (!para.isEmpty())
        o.insert(QStringLiteral("parafiscales_extra"), para);
    return o;
}
}
