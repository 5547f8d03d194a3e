/*
 * Splits a multipart/form-data body into parts taken from the body itself. The boundary comes from
 * the Content-Type. Each part starts after a delimiter line, its headers run to the first blank
 * line, and its data runs to the next CRLF plus delimiter. parametro reads one parameter of a
 * header value, honouring quotes and backslash escapes. Any structural defect fails the whole body
 * instead of returning the parts read so far.
 */
#include "core/multipart.h"

#include <QByteArrayMatcher>

namespace multipart {
namespace {
constexpr int kMaxCabeceras = 8 * 1024;

// The value of `clave` among the ";"-separated parameters of a header value (quotes removed).
QByteArray parametro(const QByteArray &valor, const QByteArray &clave)
{
    int i = 0;
    while (i < valor.size()) {
        int fin = i;
        bool comillas = false;
        // A ';' inside quotes does not end the parameter, and a backslash inside quotes skips the
        // next byte, so filename="a;b" stays one parameter.
        while (fin < valor.size() && (comillas || valor.at(fin) != ';')) {
            if (valor.at(fin) == '"')
                comillas = !comillas;
            else if (comillas && valor.at(fin) == '\\')
                ++fin;
            ++fin;
        }
        const QByteArray trozo = valor.mid(i, fin - i).trimmed();
        const int igual = trozo.indexOf('=');
        // Names are compared in lower case, so `clave` must be given in lower case.
        if (igual > 0 && trozo.left(igual).trimmed().toLower() == clave) {
            QByteArray v = trozo.mid(igual + 1).trimmed();
            if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) {
                v = v.mid(1, v.size() - 2);
                QByteArray sin;
                for (int k = 0; k < v.size(); ++k) {
                    if (v.at(k) == '\\' && k + 1 < v.size())
                        ++k;
                    sin.append(v.at(k));
                }
                v = sin;
            }
            return v;
        }
        i = fin + 1;
    }
    return {};
}
}

std::optional<QList<Parte>> leer(const QByteArray &contentType, const QByteArray &cuerpo, int maxPartes)
{
    if (!contentType.split(';').value(0).trimmed().toLower().startsWith("multipart/form-data"))
        return std::nullopt;
    const QByteArray limite = parametro(contentType.mid(contentType.indexOf(';') + 1), "boundary");
    if (limite.isEmpty() || limite.size() > 200)
        return std::nullopt;
    const QByteArray delimitador = "--" + limite;
    const QByteArrayMatcher separador("\r\n" + delimitador);

    // The first delimiter may open the body or follow a preamble; in the second case it is found
    // with its leading CRLF, which is then skipped so pos lands on the dashes.
    int pos = cuerpo.startsWith(delimitador) ? 0 : separador.indexIn(cuerpo);
    if (pos < 0)
        return std::nullopt;
    if (pos > 0)
        pos += 2;   // the CRLF before the first delimiter
    QList<Parte> partes;
    for (;;) {
        pos += delimitador.size();
        // After a delimiter, "--" ends the body and returns what was read, and anything but CRLF
        // is malformed; bytes after the closing delimiter are ignored.
        if (cuerpo.mid(pos, 2) == "--")
            return partes;
        if (cuerpo.mid(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;
        const int finCabeceras = cuerpo.indexOf("\r\n\r\n", pos);
        if (finCabeceras < 0 || finCabeceras - pos > kMaxCabeceras)
            return std::nullopt;
        Parte p;
        // Lines are split on LF and the trailing CR is removed by trimmed; lines without a name
        // before a colon are skipped.
        for (const QByteArray &linea : cuerpo.mid(pos, finCabeceras - pos).split('\n')) {
            const int dos = linea.indexOf(':');
            if (dos <= 0)
                continue;
            const QByteArray nombre = linea.left(dos).trimmed().toLower();
            const QByteArray valor = linea.mid(dos + 1).trimmed();
            if (nombre == "content-disposition") {
                p.campo = QString::fromUtf8(parametro(valor, "name"));
                p.archivo = QString::fromUtf8(parametro(valor, "filename"));
            } else if (nombre == "content-type") {
                p.tipo = valor;
            }
        }
        const int inicioDatos = finCabeceras + 4;
        // The CRLF before the next delimiter belongs to the delimiter, not to the data; a part
        // with no following delimiter fails the body.
        const int finDatos = separador.indexIn(cuerpo, inicioDatos);
        if (finDatos < 0)
            return std::nullopt;
        p.datos = cuerpo.mid(inicioDatos, finDatos - inicioDatos);
        // Checked before appending, so maxPartes + 1 parts fail the body rather than being cut
        // off.
        if (partes.size() >= maxPartes)
            return std::nullopt;
        partes.append(std::move(p));
        // Steps past that CRLF so pos is on the delimiter again, as the loop start expects.
        pos = finDatos + 2;
    }
}
}
