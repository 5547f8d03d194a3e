#pragma once
// The generic report document the server builds (report endpoints, the register's shift detail
// and the monthly-close preview): title, period, columns, rows, totals and free metadata. The
// viewer and the PDF, XLSX and HTML writers read it only through the operations here, so the
// screen and the three files agree on every text.
//
//   const ReporteData r = ReporteData::fromJson(o);          // throws ErrorDecodificacionReporte
//   for (const ReporteColumna &c : r.columnas)
//       celda(ReporteData::formatear(fila.value(c.clave), c.tipo), c.esDerecha());
//
// Row keys with a meaning of their own: "destacado" and "informativo" (only a JSON true sets
// them), "detalle" (the row's detail rows) and "detalle_nota". Reserved meta keys:
// "titulo_tabla_principal", "detalle_por_fila", "tabla_extra", "saldo_esperado" (and the cash
// count figures), "neto"; reserved totals: "abonado", "monto", "saldo", "entrada", "salida".
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <stdexcept>

// A document whose parts have the wrong shape (a period that is not a map, rows that are not maps...).
class ErrorDecodificacionReporte : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ReporteColumna {
    QString clave;
    QString etiqueta;
    QString tipo = QStringLiteral("texto");    // texto | moneda | numero | porcentaje | fecha
    QString alinear = QStringLiteral("izq");   // izq | der | centro

    bool esDerecha() const { return alinear == QStringLiteral("der"); }
    bool esCentro() const { return alinear == QStringLiteral("centro"); }
    bool esTexto() const { return tipo == QStringLiteral("texto"); }

    static ReporteColumna fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
    bool operator==(const ReporteColumna &) const = default;
};

// Whether a balance matches.
enum class EstadoCuadre { pendiente, ok, error };

struct DetallePorFila {
    QString titulo;
    QList<ReporteColumna> columnas;   // never empty

    // The row's "detalle" maps (empty when absent).
    static QList<QJsonObject> filasDe(const QJsonObject &fila);
    // The row's "detalle_nota" as text; nothing when absent or empty.
    static std::optional<QString> notaDe(const QJsonObject &fila);
    static bool tiene(const QJsonObject &fila) { return !filasDe(fila).isEmpty() || notaDe(fila).has_value(); }
};

struct TablaResumen {
    QString titulo;
    QList<ReporteColumna> columnas;
    QList<QJsonObject> filas;
    std::optional<EstadoCuadre> estado;     // only the cash count
    std::optional<QString> estadoTexto;
};

struct LineaResumen {
    QString etiqueta;
    QString valor;   // already formatted
    bool destacado = false;
    bool separador = false;
};

struct SeccionResumen {
    QString titulo;
    QList<LineaResumen> lineas;
    std::optional<EstadoCuadre> estado;
    std::optional<QString> estadoTexto;
};

// The page a paged document is (the server's page keys): its number from 1, its size, and the
// rows and pages of the whole report. The totals of a paged document are those of every row.
struct PaginaReporte {
    int pagina = 1;
    int porPagina = 0;
    qint64 total = 0;
    int totalPaginas = 1;
    bool operator==(const PaginaReporte &) const = default;
};

struct ReporteData {
    QString titulo = QStringLiteral("Reporte");
    QString subtitulo;                     // empty: none
    std::optional<QString> desde;          // period, as the server wrote it
    std::optional<QString> hasta;
    QList<ReporteColumna> columnas;
    QList<QJsonObject> filas;
    QJsonObject totales;
    QJsonObject meta;
    std::optional<PaginaReporte> pagina;   // only on a paged answer

    // Whether the document is one page of several.
    bool tieneMasPaginas() const { return pagina && pagina->totalPaginas > 1; }

    // Missing parts take their defaults ("Reporte" only for an absent or null title; no rows,
    // empty maps). Throws ErrorDecodificacionReporte on a part of the wrong shape.
    static ReporteData fromJson(const QJsonObject &o);
    QJsonObject toJson() const;

    // The display text of one value for a column type: "-" for null or missing; money "$ 1.234.568";
    // numbers "1.234,5"; percentages "12,5%"; dates "dd/MM/yyyy" (unparsable text as written);
    // any other type the value's text.
    static QString formatear(const QJsonValue &valor, const QString &tipo);
    // "" when the row lacks the column's key, else formatear.
    static QString valorDetalle(const QJsonObject &fila, const ReporteColumna &columna);
    // A value's plain text ("true", "12.5", the string itself; "" for null).
    static QString textoDe(const QJsonValue &valor);
    // The value as a number: a number as is, a text in plain decimal notation parsed, else nothing.
    static std::optional<double> numeroDe(const QJsonValue &valor);

    // "Del 01/01/2025 al 31/01/2025", one date alone, or nothing.
    std::optional<QString> periodoTexto() const;
    // A copy without the columns whose key is in the set (rows, totals and meta shared).
    ReporteData sinColumnas(const QSet<QString> &claves) const;
    std::optional<QString> tituloTablaPrincipal() const;
    std::optional<DetallePorFila> detallePorFila() const;
    std::optional<TablaResumen> tablaExtra() const;
    std::optional<TablaResumen> arqueoCaja() const;
    QList<SeccionResumen> seccionesResumen() const;

    static bool esDestacada(const QJsonObject &fila) { return fila.value(QStringLiteral("destacado")) == QJsonValue(true); }
    static bool esInformativa(const QJsonObject &fila) { return fila.value(QStringLiteral("informativo")) == QJsonValue(true); }
};
