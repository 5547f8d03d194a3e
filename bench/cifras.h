#pragma once
// The main figures of a benchmark in a form another program reads: besides its tables, a benchmark
// notes them as it measures and prints them at its end, one a line,
//
//   cifra<TAB>name<TAB>value
//
// (`bench_velocidad --todo` gathers them from every benchmark it runs, bench/todas_las_cifras.h).
#include <QByteArray>
#include <QList>
#include <QMap>
#include <cstdio>
#include <utility>

namespace cifras {

inline QList<std::pair<QByteArray, double>> &anotadas()
{
    static QList<std::pair<QByteArray, double>> lista;
    return lista;
}

// A name may be noted more than once (one value per run of the same figure).
inline void anotar(const QByteArray &nombre, double valor)
{
    anotadas().append({nombre, valor});
}

inline void imprimir()
{
    for (const auto &[nombre, valor] : std::as_const(anotadas()))
        std::printf("cifra\t%s\t%.6g\n", nombre.constData(), valor);
    std::fflush(stdout);
}

// The figures among the lines of a benchmark's output, each name's values in the order printed.
inline QMap<QByteArray, QList<double>> leer(const QByteArray &salida)
{
    QMap<QByteArray, QList<double>> valores;
    for (const QByteArray &linea : salida.split('\n')) {
        const QList<QByteArray> partes = linea.trimmed().split('\t');
        bool ok = false;
        const double v = partes.size() == 3 && partes.at(0) == "cifra" ? partes.at(2).toDouble(&ok) : 0;
        if (ok)
            valores[partes.at(1)].append(v);
    }
    return valores;
}

// Standard output written line by line also into a pipe, so that a program reading it (the run of
// every benchmark) passes each line on as it comes.
inline void salidaPorLineas()
{
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}
}
