#pragma once
// The products screen (section PRODUCTOS): the product master list of the business, 50 rows a
// page from the paged inventory endpoint, with two KPI cards from the answer's `resumen`, a
// state filter, a search box (300 ms after the last keystroke, back to page 1), columns that
// sort on a header click, the paginator and, per row, edit, delete-or-deactivate and reactivate.
//
// It is the pattern of the list screens: the screen keeps a small state (ProductosState), every
// change (search, filter, sort, page) sets it and runs `cargar`, and `cargar` takes a request
// number so that only the answer of the last load started is painted. Actions the user's role
// lacks are shown disabled (PRODUCTOS: crear, editar, eliminar).
#include "models/ficha_producto.h"
#include "utils/peticion_vigente.h"
#include "widgets/shared/app_table.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;
class AppButton;
class AppFilterDropdown;
class AppKpiCard;
class AppPaginator;
class AppSearchBar;
class QTimer;
class QVBoxLayout;
struct PaginaLista;

struct ProductosState {
    bool loading = true;
    bool error = false;                                   // the last load failed
    QList<FichaProducto> rows;                            // the current page
    int page = 1;
    int totalPages = 1;
    qint64 total = 0;                                     // products matching
    qint64 lowStock = 0;                                  // the low-stock card
    QString sortKey = QStringLiteral("nombre");
    bool ascending = true;
    QString filtroEstado = QStringLiteral("TODOS");       // "TODOS", "ACTIVOS", "INACTIVOS"
};

class ProductosContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPorPagina = 50;
    static constexpr int kEsperaBusquedaMs = 300;

    explicit ProductosContent(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    const ProductosState &estado() const { return estado_; }
    QString busqueda() const;
    // The table's columns: header, sort key, share of the row, alignment.
    static const QList<AppTableColumn> &columnas();
    // The low-stock figure of an answer: `resumen`.`bajo_stock` when present, else the rows of the
    // page whose `stock_actual` (missing as 0) is at most 5.
    static qint64 bajoStockDe(const PaginaLista &pagina);
    // "23.456%": the margin as the server sends it.
    static QString textoMargen(const QJsonValue &margen);

signals:
    // An answer has been painted (or a load found no session).
    void cargado();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QCoro::Task<> cargar();
    void aplicar(const PaginaLista &pagina);
    void alCambiarBusqueda();
    void setFiltroEstado(const QVariant &valor);
    void alternarOrden(const QString &clave);
    void irAPagina(int pagina);
    void abrirFormulario(std::optional<QJsonObject> producto);
    QCoro::Task<> confirmarEliminacion(FichaProducto producto);
    QCoro::Task<> confirmarReactivar(FichaProducto producto);
    void pintar();
    QWidget *construirCuerpo();
    QWidget *construirTabla();
    QWidget *construirFila(const FichaProducto &p);
    bool puede(const QString &accion) const;

    AmbitoRaiz &ambito_;
    ProductosState estado_;
    PeticionVigente peticiones_;
    bool respondido_ = false;
    AppButton *nuevo_;
    AppKpiCard *kpiTotal_, *kpiBajoStock_;
    AppSearchBar *buscador_;
    AppFilterDropdown *filtro_;
    QTimer *espera_;
    QVBoxLayout *contenedor_;
    QPointer<QWidget> cuerpo_;
    AppPaginator *paginador_;
};
