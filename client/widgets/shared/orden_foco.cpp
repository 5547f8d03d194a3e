#include "widgets/shared/orden_foco.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

namespace orden_foco {
QRect enDocumento(const QWidget *w)
{
    QPoint p;
    const QWidget *x = w;
    while (x && !x->isWindow()) {
        const QWidget *padre = x->parentWidget();
        // The content of a scroll area moves with the scroll: its own offset is left out.
        const auto *area = padre ? qobject_cast<const QScrollArea *>(padre->parentWidget()) : nullptr;
        if (!(area && area->widget() == x))
            p += x->pos();
        x = padre;
    }
    return QRect(p, w->size());
}

void ordenarPorLectura(QWidget *raiz)
{
    struct Entrada {
        QWidget *w;
        QRect r;
    };
    QList<Entrada> todas;
    for (QWidget *w : raiz->findChildren<QWidget *>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || !w->isVisibleTo(raiz) || w->isWindow())
            continue;
        todas.append({w, enDocumento(w)});
    }
    if (todas.size() < 2)
        return;
    std::stable_sort(todas.begin(), todas.end(), [](const Entrada &a, const Entrada &b) { return a.r.center().y() < b.r.center().y(); });
    // Rows: a widget whose middle falls within the band of the row being built joins it.
    QList<QList<Entrada>> filas;
    int arriba = 0, abajo = -1;
    for (const Entrada &e : std::as_const(todas)) {
        const int y = e.r.center().y();
        if (filas.isEmpty() || y > abajo || y < arriba) {
            filas.append({e});
            arriba = e.r.top();
            abajo = e.r.bottom();
        } else {
            filas.last().append(e);
            abajo = qMax(abajo, e.r.bottom());
        }
    }
    QWidget *anterior = nullptr;
    for (QList<Entrada> &fila : filas) {
        std::stable_sort(fila.begin(), fila.end(), [](const Entrada &a, const Entrada &b) { return a.r.left() < b.r.left(); });
        for (const Entrada &e : std::as_const(fila)) {
            if (anterior)
                QWidget::setTabOrder(anterior, e.w);
            anterior = e.w;
        }
    }
}

namespace {
bool tomaTexto(const QWidget *w)
{
    if (const auto *l = qobject_cast<const QLineEdit *>(w))
        return !l->isReadOnly();
    if (const auto *t = qobject_cast<const QPlainTextEdit *>(w))
        return !t->isReadOnly();
    if (const auto *t = qobject_cast<const QTextEdit *>(w))
        return !t->isReadOnly();
    return qobject_cast<const QAbstractSpinBox *>(w) != nullptr;
}
}

QWidget *primerCampo(QWidget *raiz)
{
    QWidget *mejor = nullptr;
    QRect rMejor;
    for (QWidget *w : raiz->findChildren<QWidget *>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || !w->isVisibleTo(raiz) || !w->isEnabled() || !tomaTexto(w))
            continue;
        const QRect r = enDocumento(w);
        // Higher first; on the same row, further left.
        const bool mismaFila = mejor && r.center().y() >= rMejor.top() && r.center().y() <= rMejor.bottom();
        if (!mejor || (mismaFila ? r.left() < rMejor.left() : r.top() < rMejor.top())) {
            mejor = w;
            rMejor = r;
        }
    }
    return mejor;
}
}
