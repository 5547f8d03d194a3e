/*
 * Formats and reads es-CO quantities and counts, and filters text typed into numeric fields. The
 * formatting functions build on numero_es::formatearNumero and on entero, and the reading
 * functions on numero_es::textoDecimal. Each of the three input formatters maps a proposed edit to
 * the edit to apply. It either takes the edit, trims it or keeps the previous text, and it adds a
 * warning when something was refused.
 */
#include "utils/cantidad.h"

#include <QJsonObject>
#include <cmath>

#include "utils/numero_es.h"

namespace cantidad {
QString formatearCantidad(std::optional<double> valor)
{
    return numero_es::formatearNumero(valor.value_or(0.0), 0, 5);
}

QString formatearCantidadConUnidad(std::optional<double> valor, const QString &unidad)
{
    const QString u = unidad.trimmed();
    const QString q = formatearCantidad(valor);
    return u.isEmpty() ? q : q + QLatin1Char(' ') + u;
}

double stockEnUnidades(double empaquetado, double menudeo, double unidadesPorEmpaque)
{
    const double total = empaquetado + menudeo / (unidadesPorEmpaque > 0 ? unidadesPorEmpaque : 1.0);
    // Rounding to six decimals drops float noise from the division: 0 boxes and 1 loose piece of a
    // box of 3 give 0.333333.
    return std::round(total * 1e6) / 1e6;
}

std::optional<double> parseCantidad(const QString &texto)
{
    const std::optional<QString> t = textoDecimal(texto);
    if (!t)
        return std::nullopt;
    bool ok = false;
    const double v = t->toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

double parseCantidadOCero(const QString &texto)
{
    return parseCantidad(texto).value_or(0.0);
}

QMap<QString, double> mapaPorUnidad(const QJsonValue &mapa)
{
    QMap<QString, double> r;
    if (!mapa.isObject())
        return r;
    const QJsonObject o = mapa.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
        r.insert(it.key(), it.value().isDouble() ? it.value().toDouble() : 0.0);
    return r;
}

QString pluralUnidad(const QString &unidad)
{
    QString u = unidad.trimmed();
    if (u.isEmpty())
        return u;
    const QChar ultima = u.back().toLower();
    // Endings a, e, i, o, u and á, é, ó take "s" (caja -> cajas); í and ú fall through, so rubí ->
    // rubíes.
    if (QStringLiteral("aeiouáéó").contains(ultima))
        return u + QLatin1Char('s');
    if (ultima == QLatin1Char('s') || ultima == QLatin1Char('x'))
        return u;
    // An accent on the second-to-last letter is removed before "es": botón -> boton -> botones;
    // unidad has no accent there and becomes unidades.
    if (u.size() >= 2) {
        static const QString acentuadas = QStringLiteral("áéíóú"), llanas = QStringLiteral("aeiou");
        const int i = int(acentuadas.indexOf(u.at(u.size() - 2)));
        if (i >= 0)
            u[u.size() - 2] = llanas.at(i);
    }
    return u + QStringLiteral("es");
}

QString cantidadesPorUnidad(const QMap<QString, double> &porUnidad, bool conSigno)
{
    QStringList piezas;
    // QMap keeps its keys in ascending code-unit order.
    for (auto it = porUnidad.begin(); it != porUnidad.end(); ++it) {
        const double q = it.value();
        // Values within 1e-9 of zero count as zero, so leftovers of float arithmetic are not
        // listed; only exactly 1 or -1 keeps the singular.
        if (std::fabs(q) < 1e-9)
            continue;
        QString p;
        if (conSigno && q > 0)
            p += QLatin1Char('+');
        p += formatearCantidad(q) + QLatin1Char(' ') + (std::fabs(q) == 1.0 ? it.key() : pluralUnidad(it.key()));
        piezas << p;
    }
    return piezas.isEmpty() ? QStringLiteral("-") : piezas.join(QStringLiteral(" · "));
}

QString conteo(qint64 n, const QString &palabra, const QString &plural)
{
    QString w = palabra;
    // Any count other than 1, zero and negatives included, takes the plural: 0 -> "0 productos".
    if (n != 1)
        w = plural.isEmpty() ? palabra + QLatin1Char('s') : plural;
    return entero(n) + QLatin1Char(' ') + w;
}

QString entero(qint64 n)
{
    const QString digitos = QString::number(n < 0 ? -n : n);
    QString t;
    t.reserve(digitos.size() + digitos.size() / 3 + 1);
    for (qsizetype i = 0; i < digitos.size(); ++i) {
        // A dot goes before each digit that starts a group of three counted from the right: for
        // "5000", i = 1 leaves 3 digits, giving "5.000".
        if (i > 0 && (digitos.size() - i) % 3 == 0)
            t += QLatin1Char('.');
        t += digitos.at(i);
    }
    return n < 0 ? QLatin1Char('-') + t : t;
}

namespace {
// Digits and one decimal comma (a typed point becomes a comma), at most `maxDecimales` decimals, no
// sign, no grouping; the caret keeps its distance from the end. What is not taken is said.
EdicionTexto decimalSinSigno(const EdicionTexto &nuevo, int maxDecimales)
{
    // An empty text passes untouched, so a field can be cleared without a warning.
    if (nuevo.texto.isEmpty())
        return nuevo;
    QString kept;
    bool signo = false;
    for (QChar ch : nuevo.texto) {
        if (ch == QLatin1Char('.'))
            ch = QLatin1Char(',');
        // A minus is noted and dropped; any other character that is neither a digit nor a comma is
        // dropped without a warning.
        signo = signo || ch == QLatin1Char('-');
        if ((ch.unicode() >= '0' && ch.unicode() <= '9') || ch == QLatin1Char(','))
            kept += ch;
    }
    // Split on the comma, the first piece is the whole part and the second the decimals, cut to
    // maxDecimales; a third or later piece is lost.
    const QStringList piezas = kept.split(QLatin1Char(','));
    QString texto = piezas.at(0);
    if (piezas.size() > 1)
        texto += QLatin1Char(',') + piezas.at(1).left(maxDecimales);
    // The caret moves by the change in length, so it keeps its distance from the end: typing "a"
    // at the end of "12" removes one character and the caret goes back from 3 to 2.
    const int cursor = qBound(0, nuevo.cursor + int(texto.size() - nuevo.texto.size()), int(texto.size()));
    const EdicionTexto r{texto, cursor};
    // Only one warning is given, chosen in this order: second comma, then too many decimals, then
    // a sign; e.g. "1,234567" with 5 becomes "1,23456" with "Máximo 5 decimales".
    if (piezas.size() > 2)
        return r.conAviso(numero_es::kAvisoUnaComa);
    if (piezas.value(1).size() > maxDecimales)
        return r.conAviso(maxDecimales == 1 ? QStringLiteral("Máximo un decimal")
                                            : QStringLiteral("Máximo %1 decimales").arg(maxDecimales));
    if (signo)
        return r.conAviso(QStringLiteral("Escribe el valor sin signo"));
    return r;
}
}

EdicionTexto CantidadInputFormatter::operator()(const EdicionTexto &, const EdicionTexto &nuevo) const
{
    return decimalSinSigno(nuevo, 5);
}

EdicionTexto EnteroInputFormatter::operator()(const EdicionTexto &anterior, const EdicionTexto &nuevo) const
{
    const EdicionTexto igual{anterior.texto, anterior.cursor};
    // The first offending character decides: a decimal mark keeps the old text with a warning, and
    // any other non-digit keeps it silently.
    for (const QChar ch : nuevo.texto) {
        if (ch == QLatin1Char(',') || ch == QLatin1Char('.'))
            return igual.conAviso(QStringLiteral("Este valor va sin decimales"));
        if (ch.unicode() < '0' || ch.unicode() > '9')
            return igual;
    }
    // The digit limit is checked only after all characters pass, so a long text containing a
    // letter is refused without the length warning.
    if (maxDigitos > 0 && nuevo.texto.size() > maxDigitos)
        return igual.conAviso(QStringLiteral("Máximo %1 dígitos").arg(maxDigitos));
    return nuevo;
}

EdicionTexto TasaInputFormatter::operator()(const EdicionTexto &, const EdicionTexto &nuevo) const
{
    // The same filter as for quantities, but with the caller's decimal limit; the previous text is
    // not used.
    return decimalSinSigno(nuevo, maxDecimales);
}
}
