#pragma once
// The navigation stack of the root window: pages stacked one over the other, the top one shown.
// A page is any QWidget; the stack owns it and deletes it when it leaves the stack.
#include <QPointer>
#include <QStackedWidget>

class Navegador : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navegador(QWidget *parent = nullptr);

    // Opens a page over the current one.
    void push(QWidget *pagina);
    // Closes the top page, uncovering the one below (the last page is never closed).
    void pop();
    // Replaces the top page with a new one.
    void reemplazar(QWidget *pagina);
    // Removes every page and shows this one alone; the dialogs open in the window close with
    // no value, as when dismissed.
    void reemplazarTodo(QWidget *pagina);
    // The page on top, or nothing.
    QWidget *actual() const;
    int profundidad() const { return count(); }

    // The application's navigator (the global navigator key): the one of the root view.
    static Navegador *global();
    static void setGlobal(Navegador *n);
    // The navigator that holds a widget (walking up its parents); the global one otherwise.
    static Navegador *de(QWidget *w);

signals:
    void paginaCambiada(QWidget *pagina);

private:
    void quitar(QWidget *pagina);
};
