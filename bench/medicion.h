#pragma once
// What the benchmarks share: timing one operation many times, and the printed row that puts a
// figure over HTTP beside the same work done directly.
#include <QElapsedTimer>
#include <QList>
#include <algorithm>
#include <cstdio>
#include <functional>

struct Cifras {
    double mediana = 0;   // milliseconds
    double p95 = 0;
};

// Runs `una` once to warm up, then `repeticiones` times (given the run's index), timing each.
inline Cifras medir(int repeticiones, const std::function<void(int)> &una)
{
    una(0);
    QList<double> ms;
    ms.reserve(repeticiones);
    for (int i = 0; i < repeticiones; ++i) {
        QElapsedTimer t;
        t.start();
        una(i);
        ms.append(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms.at(ms.size() / 2), ms.at(std::min<qsizetype>(ms.size() - 1, qsizetype(ms.size() * 0.95)))};
}

// "what   http median p95   direct median p95   ratio".
inline void fila(const char *que, const Cifras &http, const Cifras &directo)
{
    std::printf("%-44s %9.3f %9.3f   %9.3f %9.3f   %6.1fx\n", que, http.mediana, http.p95, directo.mediana, directo.p95,
                directo.mediana > 0 ? http.mediana / directo.mediana : 0.0);
}
