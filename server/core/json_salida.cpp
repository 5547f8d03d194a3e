#include "core/json_salida.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QLocale>
#include <cmath>

namespace json_salida {
namespace {
constexpr char kHex[] = "0123456789abcdef";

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
            switch (u) {
            case u'"': out.append("\\\"", 2); break;
            case u'\\': out.append("\\\\", 2); break;
            case u'\b': out.append("\\b", 2); break;
            case u'\f': out.append("\\f", 2); break;
            case u'\n': out.append("\\n", 2); break;
            case u'\r': out.append("\\r", 2); break;
            case u'\t': out.append("\\t", 2); break;
            default: {
                const char e[6] = {'\\', 'u', '0', '0', kHex[u >> 4], kHex[u & 0xf]};
                out.append(e, 6);
            }
            }
        } else if (u < 0x800) {
            const char e[2] = {char(0xc0 | (u >> 6)), char(0x80 | (u & 0x3f))};
            out.append(e, 2);
        } else if (u < 0xd800 || u > 0xdfff) {
            const char e[3] = {char(0xe0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3f)), char(0x80 | (u & 0x3f))};
            out.append(e, 3);
        } else if (u < 0xdc00 && p != fin && *p >= 0xdc00 && *p <= 0xdfff) {
            const char32_t c = 0x10000 + ((char32_t(u) - 0xd800) << 10) + (char32_t(*p++) - 0xdc00);
            const char e[4] = {char(0xf0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3f)), char(0x80 | ((c >> 6) & 0x3f)),
                               char(0x80 | (c & 0x3f))};
            out.append(e, 4);
        } else {
            // A lone surrogate has no UTF-8 form: its escape.
            const char e[6] = {'\\', 'u', kHex[u >> 12], kHex[(u >> 8) & 0xf], kHex[(u >> 4) & 0xf], kHex[u & 0xf]};
            out.append(e, 6);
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
    out.append(p, fin - p);
}

void real(QByteArray &out, double d)
{
    if (std::isfinite(d))
        out.append(QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
    else
        out.append("null", 4);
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
