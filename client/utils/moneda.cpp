#include "utils/moneda.h"

#include <cmath>
#include <limits>

#include "utils/numero_es.h"

namespace {
using numero_es::agrupar;

std::optional<qint64> enteroDe(const QString &digitos)
{
    if (digitos.isEmpty())
        return qint64(0);
    bool ok = false;
    const qint64 v = digitos.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}
}

namespace moneda {
static QString conSimbolo(const QString &numero)
{
    if (numero.startsWith(QLatin1Char('-')))
        return QStringLiteral("-$ ") + numero.mid(1);
    return QStringLiteral("$ ") + numero;
}

// A Dinero's pesos() is the double whose shortest text is its exact amount: no cent is lost on the way.
QString formatoMoneda(Dinero valor) { return formatoMoneda(valor.pesos()); }
QString formatoMonedaDecimal(Dinero valor) { return formatoMonedaDecimal(valor.pesos()); }
QString textoCampo(Dinero valor) { return textoCampo(valor.pesos()); }
QString formatoMoneda(double valor) { return conSimbolo(formatearNumero(valor, 0, 0)); }
QString formatoMonedaDecimal(double valor) { return conSimbolo(formatearNumero(valor, 2, 2)); }
QString formatoMiles(double valor) { return formatearNumero(valor, 0, 3); }
QString formatoMilesDecimal(double valor) { return formatearNumero(valor, 2, 2); }

QString textoCampo(double valor)
{
    const QString conCentavos = formatearNumero(valor, 2, 2);
    return conCentavos.endsWith(QStringLiteral(",00")) ? conCentavos.chopped(3) : conCentavos;
}

std::optional<Dinero> parseMoneda(const QString &texto)
{
    const std::optional<QString> t = numero_es::textoDecimal(texto);
    return t ? Dinero::desdeTexto(*t) : std::nullopt;
}

double parseMonedaOCero(const QString &texto)
{
    const std::optional<Dinero> d = parseMoneda(texto);
    return d ? d->pesos() : 0.0;
}

EdicionTexto MonedaInputFormatter::operator()(const EdicionTexto &anterior, const EdicionTexto &nuevo) const
{
    // A comma is the decimal mark: dropping it would multiply the amount by a hundred. A newly typed one
    // is refused; a text that already held decimals (a stored amount with cents) keeps them exactly.
    if (nuevo.texto.count(QLatin1Char(',')) > anterior.texto.count(QLatin1Char(',')))
        return EdicionTexto{anterior.texto, anterior.cursor}.conAviso(kAvisoPesosEnteros);
    if (nuevo.texto.contains(QLatin1Char(',')))
        return MonedaDecimalInputFormatter{}(anterior, nuevo);
    QString digitos;
    for (QChar ch : nuevo.texto)
        if (ch.isDigit() && ch.unicode() < 128)
            digitos += ch;
    if (digitos.isEmpty())
        return {QString(), 0};
    const auto valor = enteroDe(digitos);
    if (!valor)
        return EdicionTexto{anterior.texto, anterior.cursor}.conAviso(kAvisoMuyGrande);
    const QString texto = agrupar(QString::number(*valor));  // same text as formatoMiles, exact for int64
    // The caret goes right after the same count of digits it had before it.
    const int hasta = qBound(0, nuevo.cursor, int(nuevo.texto.size()));
    int n = 0;
    for (int i = 0; i < hasta; ++i)
        if (nuevo.texto.at(i).isDigit())
            ++n;
    if (n == 0)
        return {texto, 0};
    int vistos = 0;
    for (int i = 0; i < texto.size(); ++i) {
        if (texto.at(i).isDigit() && ++vistos == n)
            return {texto, i + 1};
    }
    return {texto, int(texto.size())};
}

EdicionTexto MonedaDecimalInputFormatter::operator()(const EdicionTexto &anterior, const EdicionTexto &nuevo) const
{
    if (nuevo.texto.isEmpty())
        return nuevo;
    QString kept;
    for (QChar ch : nuevo.texto)
        if ((ch.isDigit() && ch.unicode() < 128) || ch == QLatin1Char(','))
            kept += ch;
    const QStringList piezas = kept.split(QLatin1Char(','));
    const QString entero = piezas.at(0).isEmpty() ? QStringLiteral("0") : piezas.at(0);
    const auto valor = enteroDe(entero);
    if (!valor)
        return EdicionTexto{anterior.texto, anterior.cursor}.conAviso(kAvisoMuyGrande);
    QString texto = agrupar(QString::number(*valor));
    if (kept.contains(QLatin1Char(',')))
        texto += QLatin1Char(',') + piezas.value(1).left(2);
    EdicionTexto r{texto, int(texto.size())};
    if (piezas.size() > 2)
        return r.conAviso(kAvisoUnaComa);
    if (piezas.value(1).size() > 2)
        return r.conAviso(QStringLiteral("Los pesos llevan máximo dos decimales"));
    return r;
}
}
