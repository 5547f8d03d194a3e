/*
 * Rewrites an OpenType or TrueType font file in memory so a copy of a family can be registered
 * under a family name of its own, with a character map that is one direct array, and chooses the
 * family drawn as Helvetica. fuenteParaDocumentos reads the table directory, turns the preferred
 * Unicode cmap subtable into a format 10 table, renames the family in the name table and
 * reassembles the file with fresh checksums. cargarCopiaDocumentos registers the converted styles
 * with QFontDatabase and keeps them only when Qt resolves the new family. familiaHelvetica
 * computes its answer once and falls back to the original files, then to substitution.
 */
#include "pdf/motor_pdf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QtEndian>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

namespace pdf {


namespace {

quint16 leer16(const QByteArray &b, qsizetype en)
{
    // Reads big-endian with no bounds check; every caller checks the offset against the size
    // first.
    return qFromBigEndian<quint16>(b.constData() + en);
}

quint32 leer32(const QByteArray &b, qsizetype en)
{
    return qFromBigEndian<quint32>(b.constData() + en);
}

void poner16(QByteArray &b, quint16 v)
{
    char c[2];
    qToBigEndian(v, c);
    b.append(c, 2);
}

void poner32(QByteArray &b, quint32 v)
{
    char c[4];
    qToBigEndian(v, c);
    b.append(c, 4);
}

constexpr quint32 etiqueta(const char (&t)[5])
{
    // Packs a four-character tag the way tags sit in the file, so etiqueta("head") equals the tag
    // field read with leer32.
    return quint32(uchar(t[0])) << 24 | quint32(uchar(t[1])) << 16 | quint32(uchar(t[2])) << 8 | quint32(uchar(t[3]));
}

struct Tabla {
    quint32 etiqueta;
    QByteArray datos;
};

// The tables of an OpenType or TrueType file, in the order of its directory.
std::optional<std::vector<Tabla>> leerTablas(const QByteArray &f)
{
    // The header is 12 bytes, with the table count at 4. Each 16-byte directory record holds the
    // tag, checksum, offset and length. Checksums are not verified; an offset or length past the
    // file rejects the whole file.
    if (f.size() < 12)
        return std::nullopt;
    const quint32 version = leer32(f, 0);
    // The accepted versions are TrueType outlines (0x00010000 or "true") and CFF ("OTTO").
    // fuenteParaDocumentos copies the version unchanged.
    if (version != 0x00010000 && version != etiqueta("OTTO") && version != etiqueta("true"))
        return std::nullopt;
    const int n = leer16(f, 4);
    if (12 + 16 * qsizetype(n) > f.size())
        return std::nullopt;
    std::vector<Tabla> tablas;
    for (int i = 0; i < n; ++i) {
        const qsizetype r = 12 + 16 * qsizetype(i);
        const quint32 desde = leer32(f, r + 8), largo = leer32(f, r + 12);
        if (qsizetype(desde) + qsizetype(largo) > f.size())
            return std::nullopt;
        tablas.push_back({leer32(f, r), f.mid(desde, largo)});
    }
    return tablas;
}

// Code point → glyph of the font's Unicode map (format 4 or 12); empty when it has none.
std::map<char32_t, quint16> mapaUnicode(const QByteArray &cmap)
{
    std::map<char32_t, quint16> m;
    if (cmap.size() < 4)
        return m;
    // After the version come this count and the 8-byte encoding records: platform, encoding and
    // subtable offset.
    const int n = leer16(cmap, 2);
    // The full-repertoire map (3,10) is preferred to the BMP one (3,1), then Unicode platform maps.
    qsizetype elegida = -1;
    int rango = -1;
    for (int i = 0; i < n && 4 + 8 * qsizetype(i) + 8 <= cmap.size(); ++i) {
        const qsizetype r = 4 + 8 * qsizetype(i);
        const quint16 plataforma = leer16(cmap, r), codificacion = leer16(cmap, r + 2);
        const quint32 desde = leer32(cmap, r + 4);
        if (qsizetype(desde) + 2 > cmap.size())
            continue;
        const quint16 formato = leer16(cmap, desde);
        if (formato != 4 && formato != 12)
            continue;
        // Ranks: 3 for (3,10), 2 for (3,1), 1 for any platform 0 record, -1 otherwise. Only a
        // strictly higher rank replaces the choice, so among equal ranks the first listed wins,
        // and a -1 record is never chosen.
        const int orden = plataforma == 3 && codificacion == 10 ? 3 : plataforma == 3 && codificacion == 1 ? 2 : plataforma == 0 ? 1 : -1;
        if (orden > rango) {
            rango = orden;
            elegida = desde;
        }
    }
    if (elegida < 0)
        return m;
    const qsizetype t = elegida;
    if (leer16(cmap, t) == 4) {
        if (t + 14 > cmap.size())
            return m;
        // In format 4 the length is at +2, segCountX2 at +6 and the endCode array at +14; then a
        // 2-byte pad and the startCode, idDelta and idRangeOffset arrays. largo is capped at the
        // bytes present, so every read stays inside the table.
        const qsizetype largo = std::min<qsizetype>(leer16(cmap, t + 2), cmap.size() - t);
        const int segmentos = leer16(cmap, t + 6) / 2;
        const qsizetype finales = t + 14, iniciales = finales + 2 * segmentos + 2, deltas = iniciales + 2 * segmentos,
                        rangos = deltas + 2 * segmentos;
        if (rangos + 2 * segmentos > t + largo)
            return {};
        for (int s = 0; s < segmentos; ++s) {
            const quint32 fin = leer16(cmap, finales + 2 * s), inicio = leer16(cmap, iniciales + 2 * s);
            const quint16 delta = leer16(cmap, deltas + 2 * s), desplazamiento = leer16(cmap, rangos + 2 * s);
            // c < 0xFFFF leaves out the code 0xFFFF that ends a format 4 table's last segment.
            for (quint32 c = inicio; c <= fin && c < 0xFFFF; ++c) {
                quint16 g = 0;
                if (desplazamiento == 0) {
                    // The delta wraps modulo 65536: code 0x41 with idDelta 0xFFE3 gives 65 + 65507
                    // − 65536 = 36.
                    g = quint16(c + delta);
                } else {
                    // idRangeOffset counts bytes from its own slot, so the glyph sits that many
                    // bytes past the slot, plus two bytes per code after the segment's start.
                    const qsizetype en = rangos + 2 * s + desplazamiento + 2 * qsizetype(c - inicio);
                    if (en + 2 > t + largo)
                        return {};
                    g = leer16(cmap, en);
                    if (g != 0)
                        g = quint16(g + delta);
                }
                // Glyph 0 is the missing glyph, so it is not stored and that code point stays
                // unmapped.
                if (g != 0)
                    m[c] = g;
            }
        }
    } else {
        // Format 12 has the group count at +12, then 12-byte groups of first code, last code and
        // first glyph; each code maps to the first glyph plus its distance from the first code.
        if (t + 16 > cmap.size())
            return m;
        const quint32 grupos = leer32(cmap, t + 12);
        if (t + 16 + 12 * qsizetype(grupos) > cmap.size())
            return {};
        for (quint32 i = 0; i < grupos; ++i) {
            const qsizetype r = t + 16 + 12 * qsizetype(i);
            const quint32 inicio = leer32(cmap, r), fin = leer32(cmap, r + 4), glifo = leer32(cmap, r + 8);
            // A reversed or overlong group empties the whole map, as every read error after a
            // subtable is chosen does.
            if (fin < inicio || fin - inicio > 0x10FFFF)
                return {};
            for (quint32 c = inicio; c <= fin; ++c)
                if (glifo + (c - inicio) != 0 && glifo + (c - inicio) <= 0xFFFF)
                    m[c] = quint16(glifo + (c - inicio));
        }
    }
    return m;
}

// The same map as one direct table from the first to the last code point (format 10), so finding
// a character's glyph is one read whatever the code point.
QByteArray mapaDirecto(const std::map<char32_t, quint16> &m)
{
    // The map must not be empty (fuenteParaDocumentos checks this). The array spans every code
    // point from the first to the last: 0x20..0x7E gives 95 entries.
    const char32_t primero = m.begin()->first, ultimo = m.rbegin()->first;
    const quint32 cuantos = ultimo - primero + 1;
    // Listed as the Windows BMP map (3,1) and the full-repertoire one (3,10), both this table:
    // without a (3,1) map FreeType adds a map of its own built from the glyph names, slower than
    // the one it replaces, and Qt takes the last Unicode map listed.
    QByteArray t;
    poner16(t, 0);    // version
    poner16(t, 2);    // two records
    for (const quint16 codificacion : {1, 10}) {
        poner16(t, 3);   // Windows platform
        poner16(t, codificacion);
        // Offset 20 is the 4-byte header plus the two 8-byte records, so both records name the
        // same subtable.
        poner32(t, 20);   // the table follows the header
    }
    poner16(t, 10);   // format 10: a trimmed array
    poner16(t, 0);
    // The format 10 header is 20 bytes (format, reserved, length, language, first code, count), so
    // 95 entries give a length of 210.
    poner32(t, 20 + 2 * cuantos);
    poner32(t, 0);    // no language
    poner32(t, primero);
    poner32(t, cuantos);
    // Code points between the first and last that the font does not map keep 0, the missing glyph.
    QByteArray glifos(qsizetype(cuantos) * 2, '\0');
    for (const auto &[c, g] : m)
        qToBigEndian(g, glifos.data() + 2 * (c - primero));
    t += glifos;
    return t;
}

// The name table with the family (ids 1 and 16) and the full name (id 4) changed to `familia`;
// the PostScript name (id 6), which documents name the font by, stays. Empty when not understood.
QByteArray nombresConFamilia(const QByteArray &nombres, const QString &familia)
{
    // Only format 0 name tables are read. The header holds the format, the record count and the
    // string storage offset; each 12-byte record holds platform, encoding, language, name id,
    // length and storage offset.
    if (nombres.size() < 6 || leer16(nombres, 0) != 0)
        return {};
    const int n = leer16(nombres, 2);
    const qsizetype textos = leer16(nombres, 4);
    if (6 + 12 * qsizetype(n) > nombres.size())
        return {};
    struct Registro {
        quint16 plataforma, codificacion, idioma, id;
        QByteArray texto;
    };
    std::vector<Registro> rs;
    // Platform 1 strings are written one byte per character (Latin-1 here). Platforms 0 and 3 use
    // big-endian UTF-16, one 16-bit unit per QChar.
    auto codificar = [](quint16 plataforma, const QString &s) {
        if (plataforma == 1)
            return s.toLatin1();
        QByteArray b;
        for (QChar c : s)
            poner16(b, c.unicode());
        return b;
    };
    auto decodificar = [](quint16 plataforma, const QByteArray &b) {
        if (plataforma == 1)
            return QString::fromLatin1(b);
        QString s;
        for (qsizetype i = 0; i + 1 < b.size(); i += 2)
            s.append(QChar(leer16(b, i)));
        return s;
    };
    for (int i = 0; i < n; ++i) {
        const qsizetype r = 6 + 12 * qsizetype(i);
        const qsizetype largo = leer16(nombres, r + 8), desde = textos + leer16(nombres, r + 10);
        if (desde + largo > nombres.size())
            return {};
        rs.push_back({leer16(nombres, r), leer16(nombres, r + 2), leer16(nombres, r + 4), leer16(nombres, r + 6), nombres.mid(desde, largo)});
    }
    for (Registro &r : rs) {
        // Records of any other platform keep the bytes they were read with.
        if (r.plataforma != 0 && r.plataforma != 1 && r.plataforma != 3)
            continue;
        if (r.id == 1 || r.id == 16) {
            r.texto = codificar(r.plataforma, familia);
        } else if (r.id == 4) {
            QString estilo;
            // The full name is the family plus the subfamily (id 2) of the record with the same
            // platform, encoding and language: a subfamily "Bold" gives the family followed by "
            // Bold". With no such record it is the family alone. Only id 2 is read here and that
            // id is never rewritten, so the order of records does not matter.
            for (const Registro &o : rs)
                if (o.plataforma == r.plataforma && o.codificacion == r.codificacion && o.idioma == r.idioma && o.id == 2)
                    estilo = decodificar(o.plataforma, o.texto);
            r.texto = codificar(r.plataforma, estilo.isEmpty() ? familia : familia + QLatin1Char(' ') + estilo);
        }
    }
    // The table is rebuilt: the storage starts after the 6 + 12·n header bytes, with the strings
    // laid end to end in record order.
    QByteArray t, cadenas;
    poner16(t, 0);
    poner16(t, quint16(rs.size()));
    poner16(t, quint16(6 + 12 * rs.size()));
    for (const Registro &r : rs) {
        poner16(t, r.plataforma);
        poner16(t, r.codificacion);
        poner16(t, r.idioma);
        poner16(t, r.id);
        poner16(t, quint16(r.texto.size()));
        poner16(t, quint16(cadenas.size()));
        cadenas += r.texto;
    }
    // String lengths and offsets are 16-bit, so storage larger than 0xFFFF bytes is refused.
    if (cadenas.size() > 0xFFFF)
        return {};
    return t + cadenas;
}

quint32 sumaControl(const QByteArray &b)
{
    // Sums the data as big-endian 32-bit words, modulo 2^32. A tail of 1 to 3 bytes counts as a
    // word padded with zeros: AA BB CC adds 0xAABBCC00.
    quint32 s = 0;
    qsizetype i = 0;
    for (; i + 4 <= b.size(); i += 4)
        s += leer32(b, i);
    quint32 resto = 0;
    for (int k = 0; i < b.size(); ++i, ++k)
        resto |= quint32(uchar(b.at(i))) << (24 - 8 * k);
    return s + resto;
}

QByteArray escribirFuente(quint32 version, std::vector<Tabla> tablas)
{
    // Directory records must be in ascending tag order, since readers binary-search them with the
    // fields below.
    std::sort(tablas.begin(), tablas.end(), [](const Tabla &a, const Tabla &b) { return a.etiqueta < b.etiqueta; });
    const int n = int(tablas.size());
    // For n = 10 this gives potencia 8 and exponente 3, so searchRange is 128, entrySelector 3 and
    // rangeShift 32.
    int potencia = 1, exponente = 0;
    while (potencia * 2 <= n) {
        potencia *= 2;
        ++exponente;
    }
    QByteArray f;
    poner32(f, version);
    poner16(f, quint16(n));
    poner16(f, quint16(16 * potencia));
    poner16(f, quint16(exponente));
    poner16(f, quint16(16 * (n - potencia)));
    // Table data starts after the 12-byte header and the 16-byte records. Each table starts on a
    // 4-byte boundary, so a 13-byte table advances the offset by 16.
    qsizetype desde = 12 + 16 * qsizetype(n), cabeza = -1;
    for (Tabla &t : tablas) {
        if (t.etiqueta == etiqueta("head")) {
            if (t.datos.size() < 12)
                return {};
            // head's checksum and the file sum are taken with this field zero; it is filled in
            // last.
            std::fill_n(t.datos.data() + 8, 4, '\0');   // the whole file's checksum goes here
            cabeza = desde;
        }
        poner32(f, t.etiqueta);
        poner32(f, sumaControl(t.datos));
        poner32(f, quint32(desde));
        poner32(f, quint32(t.datos.size()));
        desde += (t.datos.size() + 3) & ~qsizetype(3);
    }
    for (const Tabla &t : tablas) {
        f += t.datos;
        // Pads each table to 4 bytes so the data lines up with the offsets written above.
        f.append((4 - t.datos.size() % 4) % 4, '\0');
    }
    if (cabeza < 0)
        return {};
    // head's checkSumAdjustment is 0xB1B0AFBA minus the sum of the whole file, taken while that
    // field was still zero.
    qToBigEndian(quint32(0xB1B0AFBA - sumaControl(f)), f.data() + cabeza + 8);
    return f;
}
}

QByteArray motor::fuenteParaDocumentos(const QByteArray &archivo, const QString &familia)
{
    auto tablas = leerTablas(archivo);
    if (!tablas)
        return {};
    auto buscar = [&](quint32 e) {
        return std::find_if(tablas->begin(), tablas->end(), [e](const Tabla &t) { return t.etiqueta == e; });
    };
    const auto cmap = buscar(etiqueta("cmap")), nombres = buscar(etiqueta("name"));
    // cmap, name and head are required; every other table is carried over unchanged.
    if (cmap == tablas->end() || nombres == tablas->end() || buscar(etiqueta("head")) == tablas->end())
        return {};
    const std::map<char32_t, quint16> m = mapaUnicode(cmap->datos);
    // A map spread over far more code points than a text font covers would make the table huge.
    if (m.empty() || m.rbegin()->first - m.begin()->first >= 0x20000)
        return {};
    QByteArray nuevosNombres = nombresConFamilia(nombres->datos, familia);
    if (nuevosNombres.isEmpty())
        return {};
    cmap->datos = mapaDirecto(m);
    nombres->datos = std::move(nuevosNombres);
    // The input's version is kept, so the kind of outlines is declared as before.
    return escribirFuente(leer32(archivo, 0), std::move(*tablas));
}

namespace {
// The documents' own copy of the family: the same fonts under a name of their own, with the
// character map rewritten (fuenteParaDocumentos). Empty, with nothing left registered, when a
// style cannot be converted or the copy does not answer for its family.
QString cargarCopiaDocumentos(const QStringList &rutas)
{
    const QString familia = QStringLiteral("Nimbus Sans Documentos");
    if (rutas.isEmpty())
        return {};
    QList<int> ids;
    // Removes every style registered so far and gives the empty name, so a partial copy never
    // stays registered.
    auto deshacer = [&ids] {
        for (int id : ids)
            QFontDatabase::removeApplicationFont(id);
        return QString();
    };
    for (const QString &ruta : rutas) {
        QFile f(ruta);
        if (!f.open(QIODevice::ReadOnly))
            return deshacer();
        const QByteArray fuente = motor::fuenteParaDocumentos(f.readAll(), familia);
        // An id below 0 covers both a file that could not be converted and one Qt refused.
        const int id = fuente.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(fuente);
        if (id < 0)
            return deshacer();
        ids << id;
    }
    // Qt names a family registered by more than one vendor with the vendor after it ("… [URW ]").
    for (const bool negrita : {false, true}) {
        QFont f(familia);
        f.setBold(negrita);
        const QFontMetricsF m(f);
        // Checked for regular and bold: the family Qt resolves, with the vendor suffix cut off,
        // must be the new name, and the font must contain both characters tested. Otherwise
        // everything is removed.
        if (QFontInfo(f).family().section(QStringLiteral(" ["), 0, 0) != familia || !m.inFont(QLatin1Char('A')) ||
            !m.inFont(QChar(0x00F1)))
            return deshacer();
    }
    return familia;
}
}

QString familiaHelvetica()
{
    // The lambda runs only on the first call, so the copy is made and registered once per process.
    static const QString familia = [] {
        const QString nombre = QStringLiteral("Nimbus Sans");
        const QStringList carpetas = {QStringLiteral("/usr/share/fonts/opentype/urw-base35"),
                                      QCoreApplication::applicationDirPath() + QStringLiteral("/fonts")};
        const char *archivos[] = {"NimbusSans-Regular.otf", "NimbusSans-Bold.otf", "NimbusSans-Italic.otf",
                                  "NimbusSans-BoldItalic.otf"};
        // Each style from the first folder that has it, as the documents' own copy.
        QStringList rutas;
        for (const char *a : archivos) {
            // For each style, the system folder is tried first, then the fonts folder next to the
            // executable.
            for (const QString &c : carpetas) {
                const QString ruta = QDir(c).filePath(QLatin1String(a));
                if (QFile::exists(ruta)) {
                    rutas << ruta;
                    break;
                }
            }
        }
        // The copy is tried only when all four styles were found.
        if (rutas.size() == int(std::size(archivos)))
            if (const QString copia = cargarCopiaDocumentos(rutas); !copia.isEmpty())
                return copia;
        // Fallback: every style file found in either folder is registered under its own family,
        // and that family is used when the database knows it.
        for (const QString &c : carpetas) {
            for (const char *a : archivos) {
                const QString ruta = QDir(c).filePath(QLatin1String(a));
                if (QFile::exists(ruta))
                    QFontDatabase::addApplicationFont(ruta);
            }
        }
        if (QFontDatabase::hasFamily(nombre))
            return nombre;
        qWarning("Nimbus Sans no está instalada: los documentos usan la Helvetica del sistema");
        // When no font by this name is installed, Qt draws it with a substitute family.
        return QStringLiteral("Helvetica");
    }();
    return familia;
}

}
