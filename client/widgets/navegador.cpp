/*
 * Keeps a stack of pages in a QStackedWidget, with the last widget added taken as the top page.
 * Every way a page leaves the stack goes through quitar, which removes, hides and schedules the
 * page for deletion. A process-wide pointer set by setGlobal answers de() when no ancestor of the
 * widget is a Navegador.
 */
#include "widgets/navegador.h"

#include "widgets/shared/app_modal.h"

namespace {
QPointer<Navegador> &navegadorGlobal()
{
    static QPointer<Navegador> n;
    return n;
}
}

Navegador::Navegador(QWidget *parent)
    : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("navegador"));
}

void Navegador::push(QWidget *pagina)
{
    addWidget(pagina);
    setCurrentWidget(pagina);
    pagina->setFocus();
    emit paginaCambiada(pagina);
}

void Navegador::quitar(QWidget *pagina)
{
    removeWidget(pagina);
    pagina->hide();
    // deleteLater defers destruction to the event loop, so a page that triggers its own removal
    // from one of its handlers is not destroyed while that handler runs.
    pagina->deleteLater();
}

void Navegador::pop()
{
    if (count() <= 1)
        return;
    quitar(widget(count() - 1));
    // After the removal the count has already dropped, so count() - 1 is the page just uncovered.
    setCurrentIndex(count() - 1);
    emit paginaCambiada(actual());
}

void Navegador::reemplazar(QWidget *pagina)
{
    QWidget *anterior = actual();
    // The new page is pushed before the old one is removed, so the stack is never empty in
    // between.
    push(pagina);
    if (anterior)
        quitar(anterior);
}

void Navegador::reemplazarTodo(QWidget *pagina)
{
    // The dialogs float over the window, not inside a page: they belong to what is being left
    // (an editor still open when the session ends), so each closes as if dismissed.
    if (QWidget *ventana = window()) {
        const QList<AppModal *> abiertos = ventana->findChildren<AppModal *>(Qt::FindDirectChildrenOnly);
        // Each dialog is held by QPointer, so one already destroyed when its turn comes is
        // skipped.
        for (const QPointer<AppModal> m : abiertos) {
            if (m)
                m->cerrarCon({});
        }
    }
    while (count() > 0)
        quitar(widget(count() - 1));
    push(pagina);
}

QWidget *Navegador::actual() const
{
    return count() > 0 ? widget(count() - 1) : nullptr;
}

Navegador *Navegador::global()
{
    return navegadorGlobal().data();
}

void Navegador::setGlobal(Navegador *n)
{
    navegadorGlobal() = n;
}

Navegador *Navegador::de(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget()) {
        if (auto *n = qobject_cast<Navegador *>(p))
            return n;
    }
    return global();
}
