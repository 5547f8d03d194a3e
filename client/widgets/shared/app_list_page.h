#pragma once
// AppListPage: the page of every list screen, built from the kit. From top to bottom: the header
// (title, subtitle, main buttons, KPI cards), the search bar with its debounce built in and the
// filter drop-down at its end, the body (the skeleton while a page loads, the error with its text
// and "Reintentar", the empty state, or the table) and the paginator. It shows what it is told and
// reports what the user asks; it holds no rows and calls no service.
//
// A list screen does not use it alone: screens/pantalla_lista.h binds it to a ListaRemota (the
// list holder) and to the screen's columns, row reader and row actions:
//
//   auto *pagina = new AppListPage({.titulo = "Productos", .subtitulo = "Catálogo de productos y precios",
//                                   .busqueda = "Buscar por nombre o referencia...",
//                                   .iconoVacio = "package", .textoVacio = "No se encontraron productos",
//                                   .porPagina = 50});
//   pagina->cabecera()->addAction(AppButton::primary("Nuevo producto", {...}));
//   pagina->cabecera()->addKpi(kpiTotal);
//   pagina->agregarFiltro(new AppFilterDropdown("Estado", {...}));
//   pagina->setCuerpo(AppListPage::Cuerpo::tabla);   pagina->setPaginacion(2, 3, 137);
//   connect(pagina, &AppListPage::busqueda, ...);   // after the pause, or at once for the clear button
//   connect(pagina, &AppListPage::paginaPedida, ...);  connect(pagina, &AppListPage::reintentar, ...);
#include "widgets/shared/app_paginator.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_table_view.h"

#include <QPointer>
#include <QWidget>

#include <chrono>

class AppFilterDropdown;
class AppPageHeader;
class AppPaginator;
class AppSearchBar;
class QStackedLayout;
class QHBoxLayout;
class QVBoxLayout;

class AppListPage : public QWidget {
    Q_OBJECT
public:
    struct Opciones {
        QString titulo;
        QString subtitulo;
        QString busqueda;                                    // the search bar's hint; empty: no search bar
        QString iconoVacio = QStringLiteral("magnifying-glass");
        QString textoVacio = QStringLiteral("No se encontraron registros");
        QString detalleVacio;                                // a line under the empty state's title
        QList<int> anchosEsqueleto;                          // the skeleton's column shares
        int porPagina = 20;
        std::chrono::milliseconds espera{300};              // the search bar's debounce; 0: every keystroke
        QWidget *accionVacio = nullptr;                      // a button under the empty state (the page owns it)
    };
    enum class Cuerpo { cargando, error, vacio, tabla };

    explicit AppListPage(Opciones opciones, QWidget *parent = nullptr);

    AppPageHeader *cabecera() const { return cabecera_; }
    AppSearchBar *buscador() const { return buscador_; }
    AppTableView *tabla() const { return tabla_; }
    AppPaginator *paginador() const { return paginador_; }
    AppLoadErrorPanel *panelError() const { return error_; }
    AppEmptyState *vacio() const { return vacio_; }
    // A filter drop-down (or any view) at the end of the search bar; without one, in a row of filters.
    void agregarFiltro(QWidget *filtro);
    // A view between the search bar and the body (a row of branch chips, a notice).
    void agregarSobreCuerpo(QWidget *vista);

    // Which body shows; the error's text goes under the error's title (the title itself is
    // "No se pudo cargar la información" unless `tituloError` says otherwise).
    void setCuerpo(Cuerpo cuerpo, const QString &error = {}, const QString &tituloError = {});
    Cuerpo cuerpo() const { return cuerpo_; }
    // The paginator shows with the table when there is more than one page.
    void setPaginacion(int pagina, int totalPaginas, qint64 total);

signals:
    // The search text, once the typing has paused (at once for the clear button).
    void busqueda(const QString &texto);
    void paginaPedida(int pagina);
    void reintentar();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    AppPageHeader *cabecera_;
    AppSearchBar *buscador_ = nullptr;
    QHBoxLayout *filaFiltros_ = nullptr;   // the filters of a page without a search bar
    QVBoxLayout *sobreCuerpo_;
    QStackedLayout *pila_;
    TableSkeleton *esqueleto_;
    AppLoadErrorPanel *error_;
    AppEmptyState *vacio_;
    QWidget *tarjeta_;
    AppTableView *tabla_;
    AppPaginator *paginador_;
    Cuerpo cuerpo_ = Cuerpo::cargando;
    int totalPaginas_ = 1;
};
