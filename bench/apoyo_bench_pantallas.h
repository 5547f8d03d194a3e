#pragma once
// Shared by the screen benchmarks: an offscreen application with the program's fonts and theme,
// the resident memory of the process, medians, and one scroll step of the view that scrolls most.
#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace bench_pantallas {
// Offscreen unless the caller chose a platform; fonts, light theme, no animations.
inline void prepararPlataforma()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline void prepararTema(QApplication &app)
{
    cargarFuentes();
    aplicarTema(app, false, false);
    AppMotion::fijarReduccion(true);
}

// Resident memory of this process in MiB (VmRSS).
inline double memoriaResidenteMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmRSS:"))
            return l.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Lets pending layouts, polishes and paints run, then paints the window once more synchronously.
inline void asentar(QWidget *w)
{
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
    w->repaint();
}

struct Cifras {
    double mediana = 0;
    double p95 = 0;
};

inline Cifras resumir(QList<double> ms)
{
    if (ms.isEmpty())
        return {};
    std::sort(ms.begin(), ms.end());
    return {ms.at(ms.size() / 2), ms.at(std::min<qsizetype>(ms.size() - 1, qsizetype(ms.size() * 0.95)))};
}

// The scroll area under `raiz` with the longest vertical range.
inline QAbstractScrollArea *desplazable(QWidget *raiz)
{
    QAbstractScrollArea *mejor = nullptr;
    for (QAbstractScrollArea *a : raiz->findChildren<QAbstractScrollArea *>())
        if (a->isVisible() && (!mejor || a->verticalScrollBar()->maximum() > mejor->verticalScrollBar()->maximum()))
            mejor = a;
    return mejor;
}

// `pasos` page-down steps over the longest scroll area, each repainted at once; the milliseconds of each.
inline QList<double> desplazar(QWidget *raiz, int pasos)
{
    QList<double> ms;
    QAbstractScrollArea *a = desplazable(raiz);
    if (!a)
        return ms;
    QScrollBar *b = a->verticalScrollBar();
    for (int i = 0; i < pasos; ++i) {
        QElapsedTimer t;
        t.start();
        b->setValue(b->value() + b->pageStep() >= b->maximum() ? 0 : b->value() + b->pageStep());
        QCoreApplication::processEvents();
        a->viewport()->repaint();
        ms.append(double(t.nsecsElapsed()) / 1e6);
    }
    return ms;
}
}
