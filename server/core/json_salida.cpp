#include "core/json_salida.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <charconv>
#include <cmath>
#include <cstring>

namespace json_salida {
namespace {
constexpr char kHex[] = "0123456789abcdef";

// Bytes at the end of `out`: growing the buffer in place is cheaper than QByteArray's general
// insertion, and answers are written a few bytes at a time.
inline void poner(QByteArray &out, const char *s, qsizetype n)
{
    const qsizetype antes = out.size();
    out.resize(antes + n);
    std::memcpy(out.data() + antes, s, size_t(n));
}

// The shortest digits of a finite non-zero double that read back as it, and the power of ten of
// the first one (d = 0.d1d2... * 10^(e+1)).
struct Digitos {
    bool negativo = false;
    char dig[20];
    int nd = 0;
    int e = 0;
};

// A value of at most two decimals (pesos from cents, a rate, a rounded percentage) is the double
// nearest to k/100 for a whole k. Below 10^15 the digits of k/100 are then the shortest that read
// back as it (two different decimals of 15 digits or fewer never read back as one double), so they
// come from k without the general search. False for any other value.
bool digitosCentesimales(double d, Digitos &r)
{
    const double x = d * 100.0;
    if (!(std::fabs(x) < 1e15))
        return false;
    const long long k = std::llround(x);
    if (k == 0 || double(k) / 100.0 != d)
        return false;
    r.negativo = k < 0;
    unsigned long long u = static_cast<unsigned long long>(k < 0 ? -k : k);
    char inv[20];
    int n = 0;
    while (u) {
        inv[n++] = char('0' + u % 10);
        u /= 10;
    }
    int ceros = 0;
    while (inv[ceros] == '0')
        ++ceros;
    r.nd = 0;
    for (int i = n - 1; i >= ceros; --i)
        r.dig[r.nd++] = inv[i];
    r.e = n - 1 - 2;
    return true;
}

void digitosCortos(double d, Digitos &r)
{
    if (digitosCentesimales(d, r))
        return;
    char sci[40];
    const auto hecho = std::to_chars(sci, sci + sizeof sci, d, std::chars_format::scientific);
    const char *p = sci, *const fin = hecho.ptr;
    r.negativo = *p == '-';
    if (r.negativo)
        ++p;
    r.nd = 0;
    for (; p < fin && *p != 'e'; ++p)
        if (*p != '.')
            r.dig[r.nd++] = *p;
    ++p; // 'e'
    const bool expNegativo = *p++ == '-';
    int e = 0;
    while (p < fin)
        e = e * 10 + (*p++ - '0');
    r.e = expNegativo ? -e : e;
}

// A finite non-zero double as QByteArray::number(d, 'g', QLocale::FloatingPointShortest) writes
// it, without the allocation: its shortest digits (which round-trip, as Qt's) in the shorter of
// the plain and the exponent forms (the plain one on a tie; "1e+05", "1e-04", "2500000", "0.01").
// Returns the length written to `out` (at most 32 bytes).
int realCorto(char *out, double d)
{
    Digitos r;
    digitosCortos(d, r);
    const char *const dig = r.dig;
    const int nd = r.nd, e = r.e, eAbs = e < 0 ? -e : e;
    const bool expNegativo = e < 0;
    char *o = out;
    if (r.negativo)
        *o++ = '-';
    const int punto = e + 1; // digits before the decimal point
    const int largoExp = nd + (nd > 1 ? 1 : 0) + 2 + (eAbs >= 100 ? 3 : 2);
    const int largoPlano = punto <= 0 ? 2 - punto + nd : punto >= nd ? punto : nd + 1;
    if (largoPlano <= largoExp) {
        if (punto <= 0) {
            *o++ = '0';
            *o++ = '.';
            for (int i = 0; i < -punto; ++i)
                *o++ = '0';
            for (int i = 0; i < nd; ++i)
                *o++ = dig[i];
        } else {
            for (int i = 0; i < nd; ++i) {
                if (i == punto)
                    *o++ = '.';
                *o++ = dig[i];
            }
            for (int i = nd; i < punto; ++i)
                *o++ = '0';
        }
    } else {
        *o++ = dig[0];
        if (nd > 1) {
            *o++ = '.';
            for (int i = 1; i < nd; ++i)
                *o++ = dig[i];
        }
        *o++ = 'e';
        *o++ = expNegativo ? '-' : '+';
        if (eAbs >= 100)
            *o++ = char('0' + eAbs / 100);
        *o++ = char('0' + (eAbs / 10) % 10);
        *o++ = char('0' + eAbs % 10);
    }
    return int(o - out);
}

// The escape of one ASCII character that JSON does not take as it is.
void escapeAscii(QByteArray &out, char16_t u)
{
    switch (u) {
    case u'"': poner(out, "\\\"", 2); break;
    case u'\\': poner(out, "\\\\", 2); break;
    case u'\b': poner(out, "\\b", 2); break;
    case u'\f': poner(out, "\\f", 2); break;
    case u'\n': poner(out, "\\n", 2); break;
    case u'\r': poner(out, "\\r", 2); break;
    case u'\t': poner(out, "\\t", 2); break;
    default: {
        const char e[6] = {'\\', 'u', '0', '0', kHex[u >> 4], kHex[u & 0xf]};
        poner(out, e, 6);
    }
    }
}

void escapar(QByteArray &out, QStringView s)
{
    out.append('"');
    const char16_t *p = s.utf16();
    const char16_t *const fin = p + s.size();
    while (p != fin) {
        // Runs of plain ASCII go in one piece.
        const char16_t *inicio = p;
        while (p != fin && *p >= 0x20 && *p < 0x80 && *p != u'"' && *p != u'\\')
            ++p;
        if (p != inicio) {
            const qsizetype n = p - inicio;
            const qsizetype antes = out.size();
            out.resize(antes + n);
            char *d = out.data() + antes;
            for (qsizetype i = 0; i < n; ++i)
                d[i] = char(inicio[i]);
        }
        if (p == fin)
            break;
        const char16_t u = *p++;
        if (u < 0x80) {
            escapeAscii(out, u);
        } else if (u < 0x800) {
            const char e[2] = {char(0xc0 | (u >> 6)), char(0x80 | (u & 0x3f))};
            poner(out, e, 2);
        } else if (u < 0xd800 || u > 0xdfff) {
            const char e[3] = {char(0xe0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3f)), char(0x80 | (u & 0x3f))};
            poner(out, e, 3);
        } else if (u < 0xdc00 && p != fin && *p >= 0xdc00 && *p <= 0xdfff) {
            const char32_t c = 0x10000 + ((char32_t(u) - 0xd800) << 10) + (char32_t(*p++) - 0xdc00);
            const char e[4] = {char(0xf0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3f)), char(0x80 | ((c >> 6) & 0x3f)),
                               char(0x80 | (c & 0x3f))};
            poner(out, e, 4);
        } else {
            // A lone surrogate has no UTF-8 form: its escape.
            const char e[6] = {'\\', 'u', kHex[u >> 12], kHex[(u >> 8) & 0xf], kHex[(u >> 4) & 0xf], kHex[u & 0xf]};
            poner(out, e, 6);
        }
    }
    out.append('"');
}

void valor(QByteArray &out, const QCborValue &v);

void mapa(QByteArray &out, const QCborMap &m, QStringView clave = {}, const QByteArray *crudo = nullptr)
{
    out.append('{');
    bool primero = true;
    for (auto it = m.cbegin(); it != m.cend(); ++it) {
        if (!primero)
            out.append(',');
        primero = false;
        const QString k = it.key().toString();
        escapar(out, k);
        out.append(':');
        if (crudo && k == clave)
            out.append(*crudo);
        else
            valor(out, it.value());
    }
    out.append('}');
}

void lista(QByteArray &out, const QCborArray &a)
{
    out.append('[');
    bool primero = true;
    for (const QCborValue &e : a) {
        if (!primero)
            out.append(',');
        primero = false;
        valor(out, e);
    }
    out.append(']');
}

void valor(QByteArray &out, const QCborValue &v)
{
    switch (v.type()) {
    case QCborValue::True:
        out.append("true", 4);
        break;
    case QCborValue::False:
        out.append("false", 5);
        break;
    case QCborValue::Integer:
        json_salida::entero(out, v.toInteger());
        break;
    case QCborValue::Double:
        json_salida::real(out, v.toDouble());
        break;
    case QCborValue::String:
        escapar(out, v.toString());
        break;
    case QCborValue::Array:
        lista(out, v.toArray());
        break;
    case QCborValue::Map:
        mapa(out, v.toMap());
        break;
    default:
        out.append("null", 4);
    }
}
}

QByteArray compacto(const QJsonObject &o)
{
    QByteArray out;
    out.reserve(64 + o.size() * 32);
    mapa(out, QCborMap::fromJsonObject(o));
    return out;
}

QByteArray compacto(const QJsonObject &o, QStringView clave, const QByteArray &crudo)
{
    QByteArray out;
    out.reserve(64 + o.size() * 32 + crudo.size());
    mapa(out, QCborMap::fromJsonObject(o), clave, &crudo);
    return out;
}

void texto(QByteArray &out, QStringView s)
{
    escapar(out, s);
}

bool textoUtf8(QByteArray &out, const char *s, qsizetype n)
{
    const qsizetype antes = out.size();
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    const auto *const fin = p + n;
    out.append('"');
    while (p != fin) {
        const unsigned char *inicio = p;
        while (p != fin && *p >= 0x20 && *p < 0x80 && *p != '"' && *p != '\\')
            ++p;
        if (p != inicio)
            poner(out, reinterpret_cast<const char *>(inicio), p - inicio);
        if (p == fin)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            escapeAscii(out, c);
            ++p;
            continue;
        }
        // One character of two to four bytes, well formed (no overlong forms, no surrogates,
        // nothing past U+10FFFF): written as it is, which is what escaping it as UTF-16 gives.
        // U+FFFE and U+FFFF are refused too (see the header).
        int largo = 0;
        unsigned char min = 0x80, max = 0xbf;
        if (c >= 0xc2 && c <= 0xdf) {
            largo = 2;
        } else if (c >= 0xe0 && c <= 0xef) {
            largo = 3;
            if (c == 0xe0)
                min = 0xa0;
            else if (c == 0xed)
                max = 0x9f;
            else if (c == 0xef && fin - p >= 3 && p[1] == 0xbf && p[2] >= 0xbe)
                largo = 0;
        } else if (c >= 0xf0 && c <= 0xf4) {
            largo = 4;
            if (c == 0xf0)
                min = 0x90;
            else if (c == 0xf4)
                max = 0x8f;
        }
        bool bien = largo > 0 && fin - p >= largo && p[1] >= min && p[1] <= max;
        for (int i = 2; bien && i < largo; ++i)
            bien = p[i] >= 0x80 && p[i] <= 0xbf;
        if (!bien) {
            out.truncate(antes);
            return false;
        }
        poner(out, reinterpret_cast<const char *>(p), largo);
        p += largo;
    }
    out.append('"');
    return true;
}

void bytes(QByteArray &out, QByteArrayView b)
{
    poner(out, b.data(), b.size());
}

void entero(QByteArray &out, qint64 n)
{
    char buf[24];
    char *fin = buf + sizeof buf;
    char *p = fin;
    // Written from the unsigned magnitude, so the most negative value needs no special case.
    quint64 u = n < 0 ? 0 - quint64(n) : quint64(n);
    do {
        *--p = char('0' + u % 10);
        u /= 10;
    } while (u);
    if (n < 0)
        *--p = '-';
    poner(out, p, fin - p);
}

void real(QByteArray &out, double d)
{
    if (!std::isfinite(d)) {
        out.append("null", 4);
    } else if (d == 0) {
        out.append('0'); // -0 too, as Qt writes it
    } else {
        char b[40];
        poner(out, b, realCorto(b, d));
    }
}

void valor(QByteArray &out, const QJsonValue &v)
{
    valor(out, QCborValue::fromJsonValue(v));
}

QByteArray compacto(const QJsonArray &a)
{
    QByteArray out;
    out.reserve(64 + a.size() * 256);
    lista(out, QCborArray::fromJsonArray(a));
    return out;
}
}
