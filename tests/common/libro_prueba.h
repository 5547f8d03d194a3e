#pragma once
// Workbooks for tests and benchmarks: real ones written by libxlsxwriter, and zips made part by
// part for the inputs Excel never writes (entity declarations, lying parts, bombs).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace libro_prueba {

// A cell value: QString -> text, a number -> numeric cell, bool -> boolean, an invalid QVariant
// -> nothing. A Formula is a formula with its cached number; a Fecha a number shown as a date.
struct Formula {
    QString formula;
    double valor = 0;
};
struct Fecha {
    double serie = 0;
};
struct Hoja {
    QString nombre;
    QList<QVariantList> filas;                     // from row 1
    QList<QString> combinadas = {};                // "A3:A5"
};
// constantMemory: libxlsxwriter's streaming mode, which writes inline strings instead of shared ones.
QByteArray libroXlsx(const QList<Hoja> &hojas, bool constantMemory = false);

struct Parte {
    QString ruta;
    QByteArray datos;
    // When set, called until it gives an empty block: the part's content a block at a time.
    std::function<QByteArray()> generador = {};
    bool comprimir = true;
};
QByteArray zip(const QList<Parte> &partes);

// A sheet as Excel writes a long one, a block at a time: `cabecera` (the cells of row 1, already
// XML), then `filas` rows from row 2, each the same product name (inline text) and price, as a
// column filled down gives.
std::function<QByteArray()> hojaLarga(const QByteArray &cabecera, int filas);
// `inicio`, then `bloque` `veces` times, then `fin`: a part that expands far beyond its size.
std::function<QByteArray()> repetida(const QByteArray &inicio, const QByteArray &bloque, int veces, const QByteArray &fin);

// The minimal package of a workbook around hand-written sheets ("sheetN.xml" in order).
QByteArray xlsxDesdeXml(const QList<std::pair<QString, QByteArray>> &hojas, const QByteArray &compartidas = {},
                        const QByteArray &estilos = {});
// The same parts, for tests that change one of them.
QList<Parte> partesLibro(const QList<std::pair<QString, QByteArray>> &hojas, const QByteArray &compartidas = {},
                         const QByteArray &estilos = {});
}

Q_DECLARE_METATYPE(libro_prueba::Formula)
Q_DECLARE_METATYPE(libro_prueba::Fecha)
