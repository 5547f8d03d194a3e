#include "xlsx/lector_xlsx.h"

#include <QDir>
#include <QXmlStreamReader>

#include <cmath>
#include <cstring>

#include <unzip.h>

namespace xlsx {

namespace {
constexpr int kBloque = 64 * 1024;
constexpr int kMaxFilaExcel = 1048576;
constexpr int kMaxColumnaExcel = 16384;
constexpr int kMaxCombinadas = 100000;

[[noreturn]] void fallar(ErrorXlsx::Tipo t, const QString &m) { throw ErrorXlsx(t, m); }

[[noreturn]] void danado(const QString &detalle)
{
    fallar(ErrorXlsx::Tipo::Danado, QStringLiteral("El archivo de Excel está dañado o incompleto (%1). Ábrelo en Excel y "
                                                   "guárdalo de nuevo como .xlsx")
                                        .arg(detalle));
}

QString miles(qint64 n)
{
    QString d = QString::number(n);
    for (int i = d.size() - 3; i > 0; i -= 3)
        d.insert(i, QLatin1Char('.'));
    return d;
}

// ------------------------------------------------------------------ the zip in memory

// minizip reads through these callbacks: the "file" is the uploaded bytes, never a path.
struct FlujoMemoria {
    const QByteArray *datos;
    qint64 pos = 0;
};

voidpf ZCALLBACK abrirMemoria(voidpf opaco, const void *, int modo)
{
    if ((modo & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    return new FlujoMemoria{static_cast<const QByteArray *>(opaco)};
}

uLong ZCALLBACK leerMemoria(voidpf, voidpf flujo, void *destino, uLong tam)
{
    auto *f = static_cast<FlujoMemoria *>(flujo);
    const qint64 quedan = std::max<qint64>(0, f->datos->size() - f->pos);
    const qint64 n = std::min<qint64>(qint64(tam), quedan);
    if (n > 0)
        std::memcpy(destino, f->datos->constData() + f->pos, size_t(n));
    f->pos += n;
    return uLong(n);
}

uLong ZCALLBACK escribirMemoria(voidpf, voidpf, const void *, uLong) { return 0; }

ZPOS64_T ZCALLBACK posicionMemoria(voidpf, voidpf flujo) { return ZPOS64_T(static_cast<FlujoMemoria *>(flujo)->pos); }

long ZCALLBACK moverMemoria(voidpf, voidpf flujo, ZPOS64_T desplazamiento, int origen)
{
    auto *f = static_cast<FlujoMemoria *>(flujo);
    qint64 base = 0;
    if (origen == ZLIB_FILEFUNC_SEEK_CUR)
        base = f->pos;
    else if (origen == ZLIB_FILEFUNC_SEEK_END)
        base = f->datos->size();
    const qint64 nueva = base + qint64(desplazamiento);
    if (nueva < 0 || nueva > f->datos->size())
        return -1;
    f->pos = nueva;
    return 0;
}

int ZCALLBACK cerrarMemoria(voidpf, voidpf flujo)
{
    delete static_cast<FlujoMemoria *>(flujo);
    return 0;
}

int ZCALLBACK errorMemoria(voidpf, voidpf) { return 0; }

struct Zip {
    unzFile uf = nullptr;
    explicit Zip(const QByteArray &bytes)
    {
        zlib_filefunc64_def f{};
        f.zopen64_file = abrirMemoria;
        f.zread_file = leerMemoria;
        f.zwrite_file = escribirMemoria;
        f.ztell64_file = posicionMemoria;
        f.zseek64_file = moverMemoria;
        f.zclose_file = cerrarMemoria;
        f.zerror_file = errorMemoria;
        f.opaque = const_cast<QByteArray *>(&bytes);
        uf = unzOpen2_64("", &f);
    }
    ~Zip()
    {
        if (uf)
            unzClose(uf);
    }
    Zip(const Zip &) = delete;
    Zip &operator=(const Zip &) = delete;
};

// Counters shared by every entry read from one workbook.
struct Contador {
    Limites limites;
    qint64 total = 0;
};

// One entry of the zip, inflated a block at a time with every limit checked as bytes come out.
class Entrada {
public:
    Entrada(unzFile uf, const QString &ruta, Contador &contador) : uf_(uf), ruta_(ruta), contador_(contador)
    {
        if (unzLocateFile(uf_, ruta.toUtf8().constData(), 2) != UNZ_OK)
            fallar(ErrorXlsx::Tipo::NoEsLibro, QStringLiteral("El archivo no es un libro de Excel (.xlsx): le falta la parte %1").arg(ruta));
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(uf_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            danado(ruta);
        if (info.flag & 1)
            fallar(ErrorXlsx::Tipo::Protegido, QStringLiteral("El archivo está protegido con contraseña: quítale la contraseña en Excel "
                                                              "y vuelve a subirlo"));
        if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
            danado(QStringLiteral("compresión no admitida en %1").arg(ruta));
        if (unzOpenCurrentFile(uf_) != UNZ_OK)
            danado(ruta);
        abierta_ = true;
        inicioComprimido_ = qint64(unzGetCurrentFileZStreamPos64(uf_));
    }
    ~Entrada()
    {
        if (abierta_)
            unzCloseCurrentFile(uf_);
    }
    Entrada(const Entrada &) = delete;
    Entrada &operator=(const Entrada &) = delete;

    // The next block; empty at the end of the entry.
    QByteArray leer()
    {
        if (!abierta_)
            return {};
        QByteArray b(kBloque, Qt::Uninitialized);
        const int n = unzReadCurrentFile(uf_, b.data(), unsigned(b.size()));
        if (n < 0)
            danado(ruta_);
        if (n == 0) {
            abierta_ = false;
            if (unzCloseCurrentFile(uf_) != UNZ_OK)
                danado(QStringLiteral("la suma de control de %1 no coincide").arg(ruta_));
            return {};
        }
        leidos_ += n;
        contador_.total += n;
        const Limites &l = contador_.limites;
        if (leidos_ > l.maxBytesEntrada || contador_.total > l.maxBytesTotal)
            fallar(ErrorXlsx::Tipo::Limite, QStringLiteral("El archivo descomprimido es demasiado grande (más de %1 MB). Divide los datos "
                                                           "en varios archivos")
                                                .arg(miles((leidos_ > l.maxBytesEntrada ? l.maxBytesEntrada : l.maxBytesTotal) / (1024 * 1024))));
        // The ratio of what came out to the compressed bytes taken in so far (the sizes the zip
        // declares are not trusted).
        const qint64 comprimido = qint64(unzGetCurrentFileZStreamPos64(uf_)) - inicioComprimido_;
        if (leidos_ > l.umbralRazon && leidos_ > std::max<qint64>(1, comprimido) * l.maxRazon)
            fallar(ErrorXlsx::Tipo::Limite, QStringLiteral("El archivo se expande de forma anómala al descomprimirlo y no se procesa"));
        b.truncate(n);
        return b;
    }

    const QString &ruta() const { return ruta_; }

private:
    unzFile uf_;
    QString ruta_;
    Contador &contador_;
    qint64 inicioComprimido_ = 0;
    qint64 leidos_ = 0;
    bool abierta_ = false;
};

// ------------------------------------------------------------------ XML of one entry

class Xml {
public:
    Xml(Entrada &e) : e_(e) {}

    QXmlStreamReader::TokenType siguiente()
    {
        for (;;) {
            const QXmlStreamReader::TokenType t = x_.readNext();
            if (t == QXmlStreamReader::Invalid && x_.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                const QByteArray b = e_.leer();
                if (!b.isEmpty()) {
                    x_.addData(b);
                    continue;
                }
            }
            if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference)
                fallar(ErrorXlsx::Tipo::XmlNoAdmitido,
                       QStringLiteral("El archivo contiene declaraciones XML (DTD o entidades) que no se admiten por seguridad. "
                                      "Guárdalo de nuevo desde Excel como .xlsx"));
            if (t == QXmlStreamReader::Invalid)
                danado(QStringLiteral("%1, línea %2").arg(e_.ruta()).arg(x_.lineNumber()));
            // The parts of a workbook nest a few levels; a deep nest only costs memory.
            if (t == QXmlStreamReader::StartElement && ++nivel_ > kMaxNivel)
                danado(QStringLiteral("%1 anida demasiados elementos").arg(e_.ruta()));
            if (t == QXmlStreamReader::EndElement)
                --nivel_;
            return t;
        }
    }

    bool inicio(const char *nombre) const { return x_.isStartElement() && x_.name() == QLatin1String(nombre); }
    bool fin(const char *nombre) const { return x_.isEndElement() && x_.name() == QLatin1String(nombre); }
    QStringView atributo(const char *nombre) const { return x_.attributes().value(QLatin1String(nombre)); }
    // The value of the attribute of that local name in any namespace ("r:id").
    QString atributoLocal(const char *nombre) const
    {
        for (const QXmlStreamAttribute &a : x_.attributes())
            if (a.name() == QLatin1String(nombre) && !a.namespaceUri().isEmpty())
                return a.value().toString();
        return {};
    }

    // The text up to the end of the current element, at most `max` characters (more: the file
    // is refused, as Excel never writes it).
    QString texto(int max)
    {
        QString t;
        int nivel = 1;
        while (nivel > 0) {
            switch (siguiente()) {
            case QXmlStreamReader::StartElement: ++nivel; break;
            case QXmlStreamReader::EndElement: --nivel; break;
            case QXmlStreamReader::Characters:
                t += x_.text();
                if (t.size() > max)
                    fallar(ErrorXlsx::Tipo::Limite, QStringLiteral("Una celda supera los %1 caracteres que admite Excel").arg(miles(max)));
                break;
            case QXmlStreamReader::EndDocument: danado(e_.ruta());
            default: break;
            }
        }
        return t;
    }

    // Skips to the end of the current element.
    void saltar()
    {
        int nivel = 1;
        while (nivel > 0) {
            const auto t = siguiente();
            if (t == QXmlStreamReader::StartElement)
                ++nivel;
            else if (t == QXmlStreamReader::EndElement)
                --nivel;
            else if (t == QXmlStreamReader::EndDocument)
                danado(e_.ruta());
        }
    }

    // The text of a string item (<si> or <is>): its <t> runs, without phonetic runs (<rPh>).
    QString textoRico(const char *cierre, int max)
    {
        QString t;
        for (;;) {
            const auto tok = siguiente();
            if (tok == QXmlStreamReader::EndDocument)
                danado(e_.ruta());
            if (fin(cierre))
                return t;
            if (inicio("rPh")) {
                saltar();
            } else if (inicio("t")) {
                t += texto(max);
                if (t.size() > max)
                    fallar(ErrorXlsx::Tipo::Limite, QStringLiteral("Una celda supera los %1 caracteres que admite Excel").arg(miles(max)));
            }
        }
    }

    QXmlStreamReader &x() { return x_; }

private:
    static constexpr int kMaxNivel = 64;
    Entrada &e_;
    QXmlStreamReader x_;
    int nivel_ = 0;
};

// ------------------------------------------------------------------ parts

struct Relacion {
    QString tipo;     // the last segment of the Type URI ("worksheet", "sharedStrings", ...)
    QString destino;  // the part's path in the zip
};

// "xl/" + "worksheets/sheet1.xml"; "/xl/x.xml" is absolute. Nothing outside the zip's root.
QString resolver(const QString &carpeta, const QString &destino)
{
    QString r = destino.startsWith(QLatin1Char('/')) ? destino.mid(1) : carpeta + destino;
    r = QDir::cleanPath(r);
    if (r.startsWith(QStringLiteral("../")) || r == QStringLiteral("..") || r.startsWith(QLatin1Char('/')) || r.isEmpty())
        return {};
    return r;
}

QString carpetaDe(const QString &parte)
{
    const int i = parte.lastIndexOf(QLatin1Char('/'));
    return i < 0 ? QString() : parte.left(i + 1);
}

QString relsDe(const QString &parte)
{
    return carpetaDe(parte) + QStringLiteral("_rels/") + parte.mid(parte.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral(".rels");
}

bool existe(unzFile uf, const QString &ruta)
{
    return unzLocateFile(uf, ruta.toUtf8().constData(), 2) == UNZ_OK;
}

QHash<QString, Relacion> leerRelaciones(unzFile uf, const QString &ruta, const QString &carpetaFuente, Contador &c)
{
    QHash<QString, Relacion> out;
    if (!existe(uf, ruta))
        return out;
    Entrada e(uf, ruta, c);
    Xml x(e);
    while (x.siguiente() != QXmlStreamReader::EndDocument) {
        if (!x.inicio("Relationship"))
            continue;
        if (x.atributo("TargetMode").compare(QLatin1String("External"), Qt::CaseInsensitive) == 0)
            continue;
        const QString tipo = x.atributo("Type").toString();
        const QString destino = resolver(carpetaFuente, x.atributo("Target").toString());
        if (!destino.isEmpty() && out.size() < 10000)
            out.insert(x.atributo("Id").toString(), {tipo.mid(tipo.lastIndexOf(QLatin1Char('/')) + 1), destino});
    }
    return out;
}

bool esFormatoFecha(int id, const QString &codigo)
{
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58))
        return true;
    if (id < 164 || codigo.isEmpty())
        return false;
    // Quoted texts, escaped characters and bracketed parts ([Red], [$-409]) say nothing.
    bool comillas = false;
    for (int i = 0; i < codigo.size(); ++i) {
        const QChar ch = codigo.at(i);
        if (ch == QLatin1Char('"')) {
            comillas = !comillas;
        } else if (comillas) {
            continue;
        } else if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) {
            ++i;
        } else if (ch == QLatin1Char('[')) {
            const int fin = codigo.indexOf(QLatin1Char(']'), i);
            const QString dentro = codigo.mid(i + 1, fin < 0 ? -1 : fin - i - 1).toLower();
            if (dentro == QStringLiteral("h") || dentro == QStringLiteral("hh") || dentro == QStringLiteral("m")
                || dentro == QStringLiteral("mm") || dentro == QStringLiteral("s") || dentro == QStringLiteral("ss"))
                return true;
            if (fin < 0)
                return false;
            i = fin;
        } else {
            const QChar l = ch.toLower();
            if (l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y') || l == QLatin1Char('h')
                || l == QLatin1Char('s'))
                return true;
        }
    }
    return false;
}

struct Hoja {
    QString nombre;
    QString ruta;      // empty: not a worksheet (a chart sheet, say)
};
}

// ------------------------------------------------------------------ public helpers

const Celda &Fila::celda(int columna) const
{
    static const Celda vacia;
    return columna >= 0 && columna < celdas.size() ? celdas.at(columna) : vacia;
}

QString nombreColumna(int columna)
{
    QString s;
    int n = columna + 1;
    while (n > 0) {
        const int r = (n - 1) % 26;
        s.prepend(QChar(u'A' + r));
        n = (n - 1) / 26;
    }
    return s;
}

bool leerReferencia(QStringView ref, int *columna, int *fila)
{
    int i = 0;
    qint64 col = 0;
    while (i < ref.size() && ref.at(i).isLetter() && ref.at(i).unicode() < 128) {
        col = col * 26 + (ref.at(i).toUpper().unicode() - u'A' + 1);
        if (col > kMaxColumnaExcel)
            return false;
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int f = ref.mid(i).toInt(&ok);
    if (!ok || f < 1 || f > kMaxFilaExcel)
        return false;
    *columna = int(col - 1);
    *fila = f;
    return true;
}

QString Rango::texto() const
{
    const QString a = nombreColumna(columna1) + QString::number(fila1);
    if (fila1 == fila2 && columna1 == columna2)
        return a;
    return a + QLatin1Char(':') + nombreColumna(columna2) + QString::number(fila2);
}

QDate fechaDeSerie(double serie, bool sistema1904)
{
    if (!std::isfinite(serie) || serie < 0 || serie > 2958465)
        return {};
    const qint64 dias = qint64(std::floor(serie));
    if (sistema1904)
        return QDate(1904, 1, 1).addDays(dias);
    // Day 60 is 29 Feb 1900, which never was; days after it count one too many.
    if (dias == 0)
        return {};
    if (dias < 60)
        return QDate(1899, 12, 31).addDays(dias);
    if (dias == 60)
        return QDate(1900, 2, 28);
    return QDate(1899, 12, 30).addDays(dias);
}

// ------------------------------------------------------------------ the workbook

struct Libro::Datos {
    QByteArray bytes;
    mutable Contador contador;
    QList<Hoja> hojas;
    QStringList compartidas;
    QList<bool> estilosFecha;   // by cellXfs index
    bool sistema1904 = false;
};

Libro::Libro(std::unique_ptr<Datos> d) : d_(std::move(d)) {}
Libro::Libro(Libro &&) noexcept = default;
Libro &Libro::operator=(Libro &&) noexcept = default;
Libro::~Libro() = default;

Libro Libro::abrir(const QByteArray &bytes, const Limites &limites)
{
    const QString noEsXlsx = QStringLiteral("El archivo no es un libro de Excel (.xlsx). Si es un .xls, un .csv o está protegido con "
                                            "contraseña, ábrelo en Excel y guárdalo como \"Libro de Excel (.xlsx)\"");
    if (!bytes.startsWith("PK\x03\x04"))
        fallar(ErrorXlsx::Tipo::NoEsZip, noEsXlsx);
    auto d = std::make_unique<Datos>();
    d->bytes = bytes;
    d->contador.limites = limites;
    Zip zip(d->bytes);
    if (!zip.uf)
        fallar(ErrorXlsx::Tipo::NoEsZip, noEsXlsx);
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip.uf, &global) != UNZ_OK)
        fallar(ErrorXlsx::Tipo::NoEsZip, noEsXlsx);
    if (global.number_entry > ZPOS64_T(limites.maxEntradas))
        fallar(ErrorXlsx::Tipo::Limite, QStringLiteral("El archivo tiene demasiadas partes internas (%1) para ser un libro de Excel")
                                            .arg(miles(qint64(global.number_entry))));

    // The workbook part: named by the package's relationships, else where Excel puts it.
    QString libro;
    for (const Relacion &r : leerRelaciones(zip.uf, QStringLiteral("_rels/.rels"), QString(), d->contador))
        if (r.tipo == QStringLiteral("officeDocument"))
            libro = r.destino;
    if (libro.isEmpty() && existe(zip.uf, QStringLiteral("xl/workbook.xml")))
        libro = QStringLiteral("xl/workbook.xml");
    if (libro.isEmpty() || !existe(zip.uf, libro))
        fallar(ErrorXlsx::Tipo::NoEsLibro, QStringLiteral("El archivo comprimido no es un libro de Excel (.xlsx)"));

    const QHash<QString, Relacion> rels = leerRelaciones(zip.uf, relsDe(libro), carpetaDe(libro), d->contador);
    {
        Entrada e(zip.uf, libro, d->contador);
        Xml x(e);
        bool vioLibro = false;
        while (x.siguiente() != QXmlStreamReader::EndDocument) {
            if (x.inicio("workbook")) {
                vioLibro = true;
            } else if (x.inicio("workbookPr")) {
                const QStringView v = x.atributo("date1904");
                d->sistema1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (x.inicio("sheet")) {
                if (d->hojas.size() >= 1000)
                    fallar(ErrorXlsx::Tipo::Limite, QStringLiteral("El libro tiene demasiadas hojas"));
                const Relacion r = rels.value(x.atributoLocal("id"));
                d->hojas.append({x.atributo("name").toString(), r.tipo == QStringLiteral("worksheet") ? r.destino : QString()});
            }
        }
        if (!vioLibro)
            fallar(ErrorXlsx::Tipo::NoEsLibro, QStringLiteral("El archivo comprimido no es un libro de Excel (.xlsx)"));
    }

    for (const Relacion &r : rels) {
        if (r.tipo == QStringLiteral("sharedStrings") && existe(zip.uf, r.destino)) {
            Entrada e(zip.uf, r.destino, d->contador);
            Xml x(e);
            qint64 caracteres = 0;
            while (x.siguiente() != QXmlStreamReader::EndDocument) {
                if (!x.inicio("si"))
                    continue;
                if (d->compartidas.size() >= limites.maxCadenasCompartidas)
                    fallar(ErrorXlsx::Tipo::Limite, QStringLiteral("El archivo tiene más de %1 textos distintos").arg(miles(limites.maxCadenasCompartidas)));
                const QString t = x.textoRico("si", limites.maxLargoCelda);
                caracteres += t.size();
                if (caracteres > limites.maxCaracteresCompartidos)
                    fallar(ErrorXlsx::Tipo::Limite, QStringLiteral("El archivo tiene demasiado texto para procesarlo de una vez. Divide los "
                                                                   "datos en varios archivos"));
                d->compartidas.append(t);
            }
        } else if (r.tipo == QStringLiteral("styles") && existe(zip.uf, r.destino)) {
            Entrada e(zip.uf, r.destino, d->contador);
            Xml x(e);
            QHash<int, QString> formatos;
            bool enXfs = false;
            while (x.siguiente() != QXmlStreamReader::EndDocument) {
                if (x.inicio("numFmt")) {
                    if (formatos.size() < 10000)
                        formatos.insert(x.atributo("numFmtId").toInt(), x.atributo("formatCode").toString());
                } else if (x.inicio("cellXfs")) {
                    enXfs = true;
                } else if (x.fin("cellXfs")) {
                    enXfs = false;
                } else if (enXfs && x.inicio("xf")) {
                    if (d->estilosFecha.size() >= 100000)
                        fallar(ErrorXlsx::Tipo::Limite, QStringLiteral("El libro tiene demasiados estilos de celda"));
                    const int id = x.atributo("numFmtId").toInt();
                    d->estilosFecha.append(esFormatoFecha(id, formatos.value(id)));
                }
            }
        }
    }
    return Libro(std::move(d));
}

QStringList Libro::hojas() const
{
    QStringList l;
    for (const Hoja &h : d_->hojas)
        l << h.nombre;
    return l;
}

std::optional<QString> Libro::buscarHoja(const QString &nombre) const
{
    for (const Hoja &h : d_->hojas)
        if (h.nombre == nombre)
            return h.nombre;
    for (const Hoja &h : d_->hojas)
        if (h.nombre.trimmed().compare(nombre.trimmed(), Qt::CaseInsensitive) == 0)
            return h.nombre;
    return std::nullopt;
}

bool Libro::sistema1904() const { return d_->sistema1904; }

qint64 Libro::bytesLeidos() const { return d_->contador.total; }

InfoHoja Libro::recorrerHoja(const QString &nombre, const std::function<bool(const Fila &)> &alFila) const
{
    InfoHoja info;
    QString ruta;
    bool hallada = false;
    for (const Hoja &h : d_->hojas)
        if (h.nombre == nombre) {
            ruta = h.ruta;
            hallada = true;
            break;
        }
    if (!hallada)
        fallar(ErrorXlsx::Tipo::HojaNoExiste, QStringLiteral("El libro no tiene la hoja %1").arg(nombre));
    if (ruta.isEmpty())
        return info;
    const Limites &l = d_->contador.limites;
    Zip zip(d_->bytes);
    if (!zip.uf)
        danado(ruta);
    Entrada e(zip.uf, ruta, d_->contador);
    Xml x(e);

    Fila fila;
    int ultimaFila = 0;
    bool enFila = false;
    int ultimaColumna = -1;
    while (x.siguiente() != QXmlStreamReader::EndDocument) {
        if (x.inicio("row")) {
            const QStringView r = x.atributo("r");
            int n = ultimaFila + 1;
            if (!r.isEmpty()) {
                bool ok = false;
                n = r.toInt(&ok);
                if (!ok)
                    n = 0;
            }
            if (n < 1 || n > kMaxFilaExcel)
                danado(QStringLiteral("número de fila no válido en la hoja %1").arg(nombre));
            fila = Fila{n, {}};
            ultimaFila = n;
            ultimaColumna = -1;
            enFila = true;
        } else if (x.fin("row") && enFila) {
            enFila = false;
            while (!fila.celdas.isEmpty() && fila.celdas.constLast().vacia() && !fila.celdas.constLast().formulaSinValor)
                fila.celdas.removeLast();
            if (fila.celdas.isEmpty())
                continue;
            if (++info.filasConDatos > l.maxFilas) {
                info.filasConDatos = l.maxFilas;
                info.limiteFilas = true;
                return info;
            }
            if (!alFila(fila))
                return info;
        } else if (x.inicio("c") && enFila) {
            int col = ultimaColumna + 1;
            const QStringView ref = x.atributo("r");
            if (!ref.isEmpty()) {
                int f = 0;
                if (!leerReferencia(ref, &col, &f))
                    danado(QStringLiteral("referencia de celda no válida en la hoja %1").arg(nombre));
            }
            if (col >= kMaxColumnaExcel)
                danado(QStringLiteral("referencia de celda no válida en la hoja %1").arg(nombre));
            ultimaColumna = col;
            const QString tipo = x.atributo("t").toString();
            const int estilo = x.atributo("s").isEmpty() ? 0 : x.atributo("s").toInt();
            QString valor;
            QString enLinea;
            bool hayValor = false, hayEnLinea = false, formula = false;
            for (;;) {
                const auto t = x.siguiente();
                if (t == QXmlStreamReader::EndDocument)
                    danado(ruta);
                if (x.fin("c"))
                    break;
                if (x.inicio("v")) {
                    valor = x.texto(l.maxLargoCelda);
                    hayValor = true;
                } else if (x.inicio("f")) {
                    formula = true;
                    x.texto(l.maxLargoCelda);
                } else if (x.inicio("is")) {
                    enLinea = x.textoRico("is", l.maxLargoCelda);
                    hayEnLinea = true;
                } else if (t == QXmlStreamReader::StartElement) {
                    x.saltar();
                }
            }
            if (col >= l.maxColumnas)
                continue;
            Celda c;
            c.formula = formula;
            if (tipo == QStringLiteral("inlineStr")) {
                if (hayEnLinea) {
                    c.tipo = TipoCelda::Texto;
                    c.texto = enLinea;
                }
            } else if (!hayValor) {
                c.formulaSinValor = formula;
            } else if (tipo == QStringLiteral("s")) {
                bool ok = false;
                const int i = valor.trimmed().toInt(&ok);
                if (!ok || i < 0 || i >= d_->compartidas.size())
                    danado(QStringLiteral("texto compartido inexistente en la hoja %1").arg(nombre));
                c.tipo = TipoCelda::Texto;
                c.texto = d_->compartidas.at(i);
            } else if (tipo == QStringLiteral("str")) {
                c.tipo = TipoCelda::Texto;
                c.texto = valor;
            } else if (tipo == QStringLiteral("b")) {
                c.tipo = TipoCelda::Booleano;
                c.numero = valor.trimmed() == QStringLiteral("1") ? 1 : 0;
            } else if (tipo == QStringLiteral("e")) {
                c.tipo = TipoCelda::Error;
                c.texto = valor.trimmed();
            } else if (tipo == QStringLiteral("d")) {
                c.tipo = TipoCelda::Texto;
                c.texto = valor.trimmed();
                c.formatoFecha = true;
            } else {
                bool ok = false;
                const double v = valor.trimmed().toDouble(&ok);
                if (!ok || !std::isfinite(v))
                    danado(QStringLiteral("número no válido en la hoja %1").arg(nombre));
                c.tipo = TipoCelda::Numero;
                c.numero = v;
                c.formatoFecha = estilo >= 0 && estilo < d_->estilosFecha.size() && d_->estilosFecha.at(estilo);
            }
            if (fila.celdas.size() <= col)
                fila.celdas.resize(col + 1);
            fila.celdas[col] = c;
        } else if (x.inicio("mergeCell")) {
            if (info.combinadas.size() >= kMaxCombinadas)
                continue;
            const QString ref = x.atributo("ref").toString();
            const int dos = ref.indexOf(QLatin1Char(':'));
            Rango r;
            if (dos < 0) {
                if (!leerReferencia(ref, &r.columna1, &r.fila1))
                    continue;
                r.columna2 = r.columna1;
                r.fila2 = r.fila1;
            } else if (!leerReferencia(QStringView(ref).left(dos), &r.columna1, &r.fila1)
                       || !leerReferencia(QStringView(ref).mid(dos + 1), &r.columna2, &r.fila2)) {
                continue;
            }
            if (r.fila2 < r.fila1)
                std::swap(r.fila1, r.fila2);
            if (r.columna2 < r.columna1)
                std::swap(r.columna1, r.columna2);
            info.combinadas.append(r);
        }
    }
    return info;
}

QList<Fila> Libro::leerHoja(const QString &nombre, InfoHoja *info) const
{
    QList<Fila> filas;
    const InfoHoja i = recorrerHoja(nombre, [&](const Fila &f) {
        filas.append(f);
        return true;
    });
    if (info)
        *info = i;
    return filas;
}
}
