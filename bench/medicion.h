#pragma once
// What the benchmarks share: timing one operation many times, the printed row that puts a
// figure over HTTP beside the same work done directly, and a process's memory.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <functional>

// The value after `nombre` among a benchmark's arguments, or `porDefecto`.
inline QString opcion(const QStringList &args, const QString &nombre, const QString &porDefecto)
{
    const int i = int(args.indexOf(nombre));
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : porDefecto;
}

// The machine's load average over 1, 5 and 15 minutes, as the kernel tells it.
inline QString promedioDeCarga()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QStringLiteral("?");
}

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

// A line of /proc/<pid>/status, in MB.
inline qint64 campoEstado(qint64 pid, const QByteArray &nombre)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith(nombre))
            return l.mid(nombre.size()).trimmed().split(' ').value(0).toLongLong() / 1024;
    return 0;
}

// Starts the peak (VmHWM) of the process again from its present size.
inline void reiniciarPico(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The whole number after `nombre` among the arguments; `porDefecto` without it.
inline int argumento(const QStringList &a, const QString &nombre, int porDefecto)
{
    const qsizetype i = a.indexOf(nombre);
    return i >= 0 && i + 1 < a.size() ? a.at(i + 1).toInt() : porDefecto;
}
