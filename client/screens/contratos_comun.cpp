/*
 * Turns contract and generation JSON into the badges, labels and list cells that the contract
 * screens share. Each state function maps a known lowercase server value to a capitalised label
 * and a theme colour. An unknown value is returned as it is, with the muted colour. The renewal
 * texts build the notice from a count and the first few contracts. The overdue check decides how
 * the next-generation cell looks.
 */
#include "screens/contratos_comun.h"

#include "models/lectura_json.h"
#include "theme/app_theme.h"
#include "utils/fechas.h"

#include <QHash>

namespace {
// Reads a key as text through the shared JSON reader, passing siFalta on as its fallback.
QString texto(const QJsonObject &o, const char *clave, const QString &siFalta = {})
{
    return lectura::texto(o.value(QLatin1String(clave)), siFalta);
}
}

Insignia estadoContrato(const QString &estado)
{
    const QString e = estado.isEmpty() ? QStringLiteral("borrador") : estado;
    if (e == QStringLiteral("borrador"))
        return {QStringLiteral("Borrador"), &OrvaneColors::text3};
    if (e == QStringLiteral("activo"))
        return {QStringLiteral("Activo"), &OrvaneColors::success};
    if (e == QStringLiteral("suspendido"))
        return {QStringLiteral("Suspendido"), &OrvaneColors::warning};
    if (e == QStringLiteral("terminado"))
        return {QStringLiteral("Terminado"), &OrvaneColors::text3};
    return {e, &OrvaneColors::text3};
}

Insignia estadoGeneracion(const QString &estado)
{
    // An empty generation state reads as pending, so a generation sent without a state shows the
    // warning badge.
    const QString e = estado.isEmpty() ? QStringLiteral("pendiente") : estado;
    if (e == QStringLiteral("pendiente"))
        return {QStringLiteral("Pendiente"), &OrvaneColors::warning};
    if (e == QStringLiteral("aprobada"))
        return {QStringLiteral("Aprobada"), &OrvaneColors::success};
    if (e == QStringLiteral("descartada"))
        return {QStringLiteral("Descartada"), &OrvaneColors::text3};
    return {e, &OrvaneColors::text3};
}

bool contratoEditable(const QString &estado)
{
    // Only the exact string "terminado" locks a contract; an empty or unknown state still counts
    // as editable.
    return estado != QStringLiteral("terminado");
}

QString etiquetaPeriodicidad(const QString &p)
{
    static const QHash<QString, QString> e = {{QStringLiteral("mensual"), QStringLiteral("Mensual")},
                                              {QStringLiteral("bimestral"), QStringLiteral("Bimestral")},
                                              {QStringLiteral("trimestral"), QStringLiteral("Trimestral")},
                                              {QStringLiteral("semestral"), QStringLiteral("Semestral")},
                                              {QStringLiteral("anual"), QStringLiteral("Anual")}};
    // The lookup uses the exact lowercase key, so "Mensual", an empty value or any unknown
    // periodicity falls to the dash.
    return e.value(p, QStringLiteral("-"));
}

QString textoRenovacion(int n)
{
    // Both plural marks depend only on n == 1. For example, n = 1 gives "1 contrato vence ...",
    // while n = 0 or n = 2 gives "contratos vencen".
    return QStringLiteral("%1 contrato%2 vence%3 en los próximos 30 días")
        .arg(n)
        .arg(n == 1 ? QString() : QStringLiteral("s"))
        .arg(n == 1 ? QString() : QStringLiteral("n"));
}

QString detalleRenovacion(const QList<QJsonObject> &contratos)
{
    QStringList partes;
    // At most three contracts are named, each as code · client. For example, five contracts give
    // three parts joined by the long dash, then "  y 2 más".
    for (int k = 0; k < contratos.size() && k < 3; ++k)
        partes << texto(contratos.at(k), "codigo_comercial") + QStringLiteral(" · ") + texto(contratos.at(k), "nombre_cliente");
    QString t = partes.join(QStringLiteral("  —  "));
    if (contratos.size() > 3)
        t += QStringLiteral("  y %1 más").arg(contratos.size() - 3);
    return t;
}

bool atrasoSospechoso(const QJsonObject &c, const QDateTime &ahora)
{
    // Only suspended contracts can be flagged; an active contract with a past date keeps the
    // normal cell.
    if (texto(c, "estado") != QStringLiteral("suspendido"))
        return false;
    // A missing or unreadable next-generation date gives an empty optional, so the contract is not
    // flagged.
    const std::optional<QDateTime> f = fechas::leer(c.value(QStringLiteral("proxima_generacion")));
    return f && *f < ahora;
}

AppCelda celdaProximaGeneracion(const QJsonObject &c, const QDateTime &ahora)
{
    const QString fecha = fechas::textoFecha(c.value(QStringLiteral("proxima_generacion")));
    // The normal cell uses regular weight and the secondary text colour. The overdue cell below is
    // bold, in the danger colour, and adds the warning icon and help text.
    if (!atrasoSospechoso(c, ahora))
        return AppCelda::de(fecha, 400, &OrvaneColors::text2).llamada(QStringLiteral("proxima"));
    return AppCelda::de(fecha, 600, &OrvaneColors::danger)
        .conIcono(QStringLiteral("warning"))
        .conAyuda(QStringLiteral("Próxima generación vencida: revisa si la fecha de inicio quedó mal digitada."))
        .llamada(QStringLiteral("proxima"));
}
