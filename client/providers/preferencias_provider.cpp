/*
 * Holds the user's display preferences for the whole run and mirrors them in QSettings. The
 * constructor reads the stored values once through cargar. Each setter first replaces the state,
 * which emits changed, then writes the key it touches and syncs.
 */
#include "providers/preferencias_provider.h"

#include <QSettings>

namespace {
// Values read from an INI-style store come back as text: accept the typed value or its text.
std::optional<double> leerReal(const QVariant &v)
{
    // Integer kinds are accepted too and widened to double, so a stored 1 reads as 1.0; text such
    // as "1.25" is parsed.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float || v.typeId() == QMetaType::Int
        || v.typeId() == QMetaType::LongLong)
        return v.toDouble();
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

std::optional<bool> leerBooleano(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        // Only the exact texts "true" and "false" count; "1" or "True" is treated as the wrong
        // kind.
        if (v.toString() == QLatin1String("true"))
            return true;
        if (v.toString() == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

void escribir(const QString &clave, const QVariant &valor)
{
    QSettings s;
    s.setValue(clave, valor);
    // sync writes the value at once instead of waiting for QSettings to flush on its own.
    s.sync();
}
}

PreferenciasState PreferenciasState::copyWith(std::optional<double> escala, std::optional<bool> compactas,
                                              std::optional<TemaModo> tema) const
{
    PreferenciasState c = *this;
    if (escala)
        c.escalaFuente = *escala;
    if (compactas)
        c.tablasCompactas = *compactas;
    if (tema)
        c.temaModo = *tema;
    return c;
}

PreferenciasNotifier::PreferenciasNotifier(AmbitoRaiz &ambito)
    : Notificador(ambito, Vida::Ejecucion)
{
    cargar();
}

void PreferenciasNotifier::cargar()
{
    QSettings s;
    // The values are gathered in p and published by a single setState at the end. A rejected value
    // therefore leaves every field at its default, including the ones already read.
    PreferenciasState p;
    if (s.contains(kEscalaFuente)) {
        const auto v = leerReal(s.value(kEscalaFuente));
        if (!v)
            return;   // a value of the wrong kind: the defaults stay for the run
        p.escalaFuente = *v;
    }
    if (s.contains(kTablasCompactas)) {
        const auto v = leerBooleano(s.value(kTablasCompactas));
        if (!v)
            return;
        p.tablasCompactas = *v;
    }
    if (s.contains(kCarpetaDescargas)) {
        const QVariant v = s.value(kCarpetaDescargas);
        if (v.typeId() != QMetaType::QString)
            return;
        p.carpetaDescargas = v.toString();
    }
    // An absent or unknown theme text falls back to Sistema; this is the only key read without a
    // kind check.
    const QString tema = s.value(kTemaModo).toString();
    p.temaModo = tema == QLatin1String("light") ? TemaModo::Claro
        : tema == QLatin1String("dark")         ? TemaModo::Oscuro
                                                : TemaModo::Sistema;
    setState(p);
}

QString PreferenciasNotifier::textoTema(TemaModo m)
{
    switch (m) {
    case TemaModo::Claro:
        return QStringLiteral("light");
    case TemaModo::Oscuro:
        return QStringLiteral("dark");
    case TemaModo::Sistema:
        break;
    }
    // Sistema breaks out so that every mode ends in a return; textoTema(Sistema) writes "system",
    // which cargar reads back as Sistema.
    return QStringLiteral("system");
}

void PreferenciasNotifier::setEscalaFuente(double escala)
{
    setState(state().copyWith(escala));
    escribir(kEscalaFuente, escala);
}

void PreferenciasNotifier::setTablasCompactas(bool compactas)
{
    setState(state().copyWith(std::nullopt, compactas));
    escribir(kTablasCompactas, compactas);
}

void PreferenciasNotifier::setTemaModo(TemaModo modo)
{
    setState(state().copyWith(std::nullopt, std::nullopt, modo));
    escribir(kTemaModo, textoTema(modo));
}

void PreferenciasNotifier::setCarpetaDescargas(std::optional<QString> carpeta)
{
    PreferenciasState p = state();
    p.carpetaDescargas = carpeta;
    setState(p);
    QSettings s;
    if (carpeta)
        s.setValue(kCarpetaDescargas, *carpeta);
    else
        s.remove(kCarpetaDescargas);
    // Any change of folder, including clearing it, also removes the stored bookmark key.
    s.remove(kCarpetaDescargasBookmark);
    s.sync();
}
