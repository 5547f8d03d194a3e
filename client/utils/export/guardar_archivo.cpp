/*
 * Builds an exported file's name from a base and the moment of export, and turns free text into
 * bases of ASCII letters, digits and underscores. Both cleaners share one pass that collapses each
 * run of rejected characters into a single "_".
 */
#include "utils/export/guardar_archivo.h"

namespace guardar_archivo {

namespace {
bool esAsciiMinuscula(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

bool esAsciiAlfanumerico(QChar c)
{
    return esAsciiMinuscula(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Keeps each accepted character and writes one "_" per run of the others: "A--b c" with the
// alphanumeric test gives "A_b_c".
template<class Pred>
QString reemplazarRachas(const QString &texto, Pred valido)
{
    QString r;
    r.reserve(texto.size());
    bool enRacha = false;
    for (QChar c : texto) {
        if (valido(c)) {
            r.append(c);
            enRacha = false;
        } else if (!enRacha) {
            r.append(QLatin1Char('_'));
            enRacha = true;
        }
    }
    return r;
}
}

QString nombreArchivoUnico(const QString &base, const QString &extension, const QDateTime &ahora)
{
    // Converted first, so a moment given in UTC still yields local digits.
    const QDateTime local = ahora.toLocalTime();
    return base + QLatin1Char('_') + local.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_')
        + local.toString(QStringLiteral("HHmmss")) + QLatin1Char('.') + extension;
}

QString baseMinusculas(const QString &texto)
{
    QString r = reemplazarRachas(texto.toLower(), esAsciiMinuscula);
    // Runs are already collapsed, so at most one "_" sits at each end: " Hola! " becomes "_hola_"
    // and then "hola".
    if (r.startsWith(QLatin1Char('_')))
        r.remove(0, 1);
    if (r.endsWith(QLatin1Char('_')))
        r.chop(1);
    return r;
}

QString baseAlfanumerica(const QString &texto)
{
    return reemplazarRachas(texto, esAsciiAlfanumerico);
}
}
