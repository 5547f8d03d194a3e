/*
 * Holds the fixed table of the four tax-rate keys and maps keys, catalogue items and stored sales
 * onto it. Lookups by key scan the table and fall back to 0.19, tribute 1 or the key itself.
 * Reading an item or sale first normalises its JSON fields (number or decimal text, truncated
 * tribute id, `detalles` objects) and then picks the nearest IVA key or INC.
 */
#include "utils/tarifa_impuesto.h"

#include <QJsonArray>

#include <cmath>

namespace tarifa_impuesto {
namespace {
struct Tarifa {
    QString clave;
    double tasa;
    int tributo;
    QString etiqueta;
};

const QList<Tarifa> &tabla()
{
    // The order of these rows is the order of the options offered, which is why inc_8, the only
    // INC row, comes last.
    static const QList<Tarifa> t = {
        {kIva19, 0.19, kTributoIva, QStringLiteral("19% — General")},
        {kIva5, 0.05, kTributoIva, QStringLiteral("5% — Diferencial")},
        {kIva0, 0.0, kTributoIva, QStringLiteral("0% — Exento / Excluido")},
        {kInc8, 0.08, kTributoInc, QStringLiteral("8% — Impuesto al consumo (INC)")},
    };
    return t;
}

// The pointer points into the function-local static table, so it stays valid for the rest of the
// run; nullptr for an unknown key.
const Tarifa *buscar(const QString &clave)
{
    for (const Tarifa &t : tabla())
        if (t.clave == clave)
            return &t;
    return nullptr;
}

constexpr double kTasaPorDefecto = 0.19;

// The first IVA key whose rate is strictly within 0.001 of `tasa`; "iva_19" when none is.
QString claveIvaDeTasa(double tasa)
{
    // The three rates are at least 0.05 apart, so at most one key can match; 0.05 gives "iva_5",
    // while 0.12 matches none and falls back to "iva_19".
    for (const QString &k : {kIva19, kIva5, kIva0})
        if (std::fabs(tasaDeTarifa(k) - tasa) < 0.001)
            return k;
    return kIva19;
}
}

double tasaDeTarifa(const QString &clave)
{
    const Tarifa *t = buscar(clave);
    return t ? t->tasa : kTasaPorDefecto;
}

int tributeIdDeTarifa(const QString &clave)
{
    // Decided by the key alone, without the table: every key other than "inc_8", known or not, is
    // IVA.
    return clave == kInc8 ? kTributoInc : kTributoIva;
}

QString etiquetaTarifa(const QString &clave)
{
    const Tarifa *t = buscar(clave);
    return t ? t->etiqueta : clave;
}

OpcionesTarifa opcionesTarifa(bool conInc)
{
    OpcionesTarifa out;
    for (const Tarifa &t : tabla())
        if (t.tributo == kTributoIva || conInc)
            out.append({t.clave, t.etiqueta});
    return out;
}

OpcionesTarifa opcionesTarifaCompra()
{
    return opcionesTarifa(false);
}

std::optional<double> leerTasa(const QJsonValue &valor)
{
    if (valor.isDouble())
        return std::isfinite(valor.toDouble()) ? std::optional<double>(valor.toDouble()) : std::nullopt;
    if (valor.isString()) {
        bool ok = false;
        const double d = valor.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

QString tarifaDe(const std::optional<QJsonObject> &item)
{
    if (!item)
        return kIva19;
    const QJsonValue tributo = item->value(QStringLiteral("tribute_id"));
    // The id is truncated before the comparison, so 4.0 and 4.9 both read as INC here.
    if (tributo.isDouble() && std::trunc(tributo.toDouble()) == kTributoInc)
        return kInc8;
    const QJsonValue tasa = item->value(QStringLiteral("iva_rate"));
    // Only a numeric `iva_rate` is read here; a text rate such as "0.05" is treated as missing and
    // gives "iva_19".
    return claveIvaDeTasa(tasa.isDouble() ? tasa.toDouble() : kTasaPorDefecto);
}

QString tarifaCompraDe(const std::optional<QJsonObject> &item)
{
    const std::optional<double> tasa = item ? leerTasa(item->value(QStringLiteral("iva_compra_rate"))) : std::nullopt;
    return claveIvaDeTasa(tasa.value_or(kTasaPorDefecto));
}

bool vendeConInc(const QJsonObject &item)
{
    const QJsonValue tributo = item.value(QStringLiteral("tribute_id"));
    return tributo.isDouble() && tributo.toDouble() == kTributoInc;
}

double tasaVentaDe(const QJsonObject &item)
{
    return leerTasa(item.value(QStringLiteral("iva_rate"))).value_or(kTasaPorDefecto);
}

double tasaCompraDe(const QJsonObject &item)
{
    // An item sold with INC has no IVA rate on its sale side, so its purchase rate comes from
    // `iva_compra_rate` alone.
    if (vendeConInc(item))
        return leerTasa(item.value(QStringLiteral("iva_compra_rate"))).value_or(kTasaPorDefecto);
    return tasaVentaDe(item);
}

QList<QJsonObject> lineasDe(const QJsonObject &venta)
{
    QList<QJsonObject> out;
    // A missing or non-array `detalles` gives an empty array; entries that are not objects are
    // dropped.
    for (const QJsonValue &v : venta.value(QStringLiteral("detalles")).toArray())
        if (v.isObject())
            out.append(v.toObject());
    return out;
}

namespace {
bool esLineaInc(const QJsonObject &linea)
{
    const QJsonValue t = linea.value(QStringLiteral("tributo"));
    // Only the exact uppercase text counts; "inc", or a non-text value, is not INC.
    return t.isString() && t.toString() == QLatin1String("INC");
}
}

QString tarifaSugeridaParaCargo(const QJsonObject &venta)
{
    const QList<QJsonObject> lineas = lineasDe(venta);
    // Without this guard, std::all_of over no lines would be true and an empty sale would get
    // "inc_8".
    if (lineas.isEmpty())
        return kIva19;
    return std::all_of(lineas.begin(), lineas.end(), esLineaInc) ? kInc8 : kIva19;
}

bool ventaConInc(const QJsonObject &venta)
{
    const QList<QJsonObject> lineas = lineasDe(venta);
    return std::any_of(lineas.begin(), lineas.end(), esLineaInc);
}
}
