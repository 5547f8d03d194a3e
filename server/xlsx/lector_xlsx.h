#pragma once
// A reader of Excel workbooks (.xlsx) received from outside: the zip container through minizip
// over the bytes in memory (nothing touches the file system), the parts through
// QXmlStreamReader, fed from the zip entry a block at a time.
//
// Every input is hostile until read: the uncompressed bytes read per entry and in total are
// counted as they come out of the inflater (a zip's declared sizes are not trusted), the ratio of
// uncompressed to compressed bytes is capped, DTDs are refused (no entity can expand), and the
// number of rows, columns, shared strings and characters kept is capped. Any breach ends the
// reading with an ErrorXlsx carrying a Spanish text for the user.
//
//   xlsx::Libro libro = xlsx::Libro::abrir(bytes);          // throws xlsx::ErrorXlsx
//   for (const QString &h : libro.hojas()) ...
//   libro.recorrerHoja("Clientes", [&](const xlsx::Fila &f) { ...; return true; });
#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace xlsx {

struct Limites {
    int maxEntradas = 2000;                        // entries in the zip
    qint64 maxBytesEntrada = 64ll * 1024 * 1024;   // uncompressed bytes read from one entry
    qint64 maxBytesTotal = 128ll * 1024 * 1024;    // uncompressed bytes read from the whole file
    qint64 umbralRazon = 1024 * 1024;              // the ratio applies once an entry gives this much
    int maxRazon = 200;                            // uncompressed / compressed bytes of an entry
    int maxFilas = 100000;                         // rows with a value, per sheet
    int maxColumnas = 64;                          // cells kept per row (A .. BL); further ones are skipped
    int maxCadenasCompartidas = 1000000;
    qint64 maxCaracteresCompartidos = 32ll * 1024 * 1024;
    int maxLargoCelda = 32767;                     // Excel's own limit for a cell's text
};

// What stopped the reading; the text is for the user.
class ErrorXlsx : public std::runtime_error {
public:
    enum class Tipo { NoEsZip, NoEsLibro, Protegido, Danado, Limite, XmlNoAdmitido, HojaNoExiste };
    ErrorXlsx(Tipo tipo, const QString &mensaje) : std::runtime_error(mensaje.toStdString()), tipo_(tipo), mensaje_(mensaje) {}
    Tipo tipo() const { return tipo_; }
    const QString &mensaje() const { return mensaje_; }

private:
    Tipo tipo_;
    QString mensaje_;
};

enum class TipoCelda { Vacia, Texto, Numero, Booleano, Error };

struct Celda {
    TipoCelda tipo = TipoCelda::Vacia;
    QString texto;                // Texto; the error code ("#DIV/0!") of an Error
    double numero = 0;            // Numero; 1 or 0 for a Booleano
    bool formula = false;         // a formula: the value above is its cached result
    bool formulaSinValor = false; // a formula without a cached result (nothing to read)
    bool formatoFecha = false;    // a number shown as a date or time by its style
    bool vacia() const { return tipo == TipoCelda::Vacia; }
};

struct Fila {
    int numero = 0;               // 1-based, as Excel shows it
    QList<Celda> celdas;          // by column (0 = A); trailing empty cells are not kept
    const Celda &celda(int columna) const;
};

struct Rango {
    int fila1 = 0, columna1 = 0, fila2 = 0, columna2 = 0;   // 1-based rows, 0-based columns
    QString texto() const;                                 // "A3:B4"
};

struct InfoHoja {
    QList<Rango> combinadas;      // merged ranges
    int filasConDatos = 0;
    bool limiteFilas = false;     // reading stopped at Limites::maxFilas (more rows follow)
};

// "A" for 0, "Z" for 25, "AA" for 26.
QString nombreColumna(int columna);
// "B12" -> column 1, row 12; false when it is not a cell reference.
bool leerReferencia(QStringView ref, int *columna, int *fila);
// The day of an Excel serial number (the 1900 system counts the nonexistent 29 Feb 1900).
QDate fechaDeSerie(double serie, bool sistema1904);

class Libro {
public:
    // Reads the container, the workbook, its shared strings and its styles. Throws ErrorXlsx.
    static Libro abrir(const QByteArray &bytes, const Limites &limites = {});
    Libro(Libro &&) noexcept;
    Libro &operator=(Libro &&) noexcept;
    ~Libro();

    // Sheet names in workbook order.
    QStringList hojas() const;
    // The sheet of that exact name, else the first whose trimmed name matches ignoring case.
    std::optional<QString> buscarHoja(const QString &nombre) const;
    bool sistema1904() const;

    // Walks the rows that hold a value, in file order; `alFila` returns false to stop. Merged
    // ranges are known once the walk ends (they follow the rows in the file). Throws ErrorXlsx.
    InfoHoja recorrerHoja(const QString &nombre, const std::function<bool(const Fila &)> &alFila) const;
    // The whole sheet at once (for small sheets and tests).
    QList<Fila> leerHoja(const QString &nombre, InfoHoja *info = nullptr) const;

    // Uncompressed bytes read so far (every part, every sheet).
    qint64 bytesLeidos() const;

private:
    struct Datos;
    explicit Libro(std::unique_ptr<Datos> d);
    std::unique_ptr<Datos> d_;
};
}
