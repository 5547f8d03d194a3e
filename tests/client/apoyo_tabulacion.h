#pragma once
// The Tab walk of a form, as a user makes it: reading order (top to bottom, left to right within a
// row) and every field, drop-down and date box on the way.
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orden_foco.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace tabulacion {
// Where the user sees a widget in its form (scroll areas at their top).
inline QRect enVentana(QWidget *w)
{
    return orden_foco::enDocumento(w);
}

inline QString nombre(QWidget *w)
{
    QString n = w->objectName();
    for (QWidget *p = w->parentWidget(); n.isEmpty() && p; p = p->parentWidget())
        n = p->objectName();
    const QRect r = enVentana(w);
    return QStringLiteral("%1 '%2' at (%3,%4) %5×%6")
        .arg(QString::fromLatin1(w->metaObject()->className()), n)
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

// b comes after a in reading order: lower on the screen, or on the same row and to the right.
inline bool despues(QWidget *a, QWidget *b)
{
    const QRect ra = enVentana(a), rb = enVentana(b);
    const int solape = qMin(ra.bottom(), rb.bottom()) - qMax(ra.top(), rb.top());
    const bool mismaFila = solape > qMin(ra.height(), rb.height()) / 2;
    if (mismaFila)
        return rb.left() >= ra.left();
    return rb.top() >= ra.top();
}

// Presses Tab from `inicio` until the focus comes back to a widget already seen (or leaves `raiz`);
// answers the widgets inside `raiz` in the order the focus reached them.
inline QList<QWidget *> recorrer(QWidget *raiz, QWidget *inicio)
{
    QList<QWidget *> vistos;
    // Keys reach the window that is active.
    raiz->window()->activateWindow();
    QApplication::setActiveWindow(raiz->window());
    (void)QTest::qWaitForWindowActive(raiz->window());
    inicio->setFocus(Qt::TabFocusReason);
    QWidget *actual = QApplication::focusWidget();
    for (int i = 0; i < 120 && actual; ++i) {
        if (vistos.contains(actual))
            break;
        if (raiz->isAncestorOf(actual) && actual != raiz)
            vistos << actual;
        QTest::keyClick(actual, Qt::Key_Tab);
        QWidget *siguiente = QApplication::focusWidget();
        if (siguiente == actual)
            break;
        actual = siguiente;
    }
    return vistos;
}

// The walk of `raiz` from `inicio`: in reading order, and through every field that takes input.
inline void comprobarOrden(QWidget *raiz, QWidget *inicio, const QString &que)
{
    // Layout requests travel up one parent per round of the event loop.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    const QList<QWidget *> orden = recorrer(raiz, inicio);
    QVERIFY2(orden.size() >= 2, qPrintable(que + QStringLiteral(": Tab reaches nothing")));
    // The walk wraps from the last control to the first: the pair across the wrap is not a step.
    for (int i = 1; i < orden.size(); ++i) {
        if (!despues(orden[i - 1], orden[i]))
            QFAIL(qPrintable(QStringLiteral("%1: Tab goes from %2 back to %3").arg(que, nombre(orden[i - 1]), nombre(orden[i]))));
    }
    for (QWidget *w : raiz->findChildren<QWidget *>()) {
        const bool campo = qobject_cast<QLineEdit *>(w) || qobject_cast<AppDropdownField *>(w)
                           || qobject_cast<form_fields::AppDateField *>(w);
        if (!campo || !w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus)
            continue;
        QWidget *destino = w->focusProxy() ? w->focusProxy() : w;
        QVERIFY2(orden.contains(destino), qPrintable(que + QStringLiteral(": Tab never reaches ") + nombre(w)));
    }
}
}
