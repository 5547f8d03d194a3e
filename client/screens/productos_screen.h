#pragma once
// The products screen (section PRODUCTOS): the product master list of the business, 50 rows a
// page from the paged inventory endpoint, with two KPI cards from the answer's `resumen`, a state
// filter, a search box (300 ms after the last keystroke, back to page 1), columns that sort on a
// header click, the paginator and, per row, edit, delete-or-deactivate and reactivate.
//
// A list screen on the shared pattern (screens/pantalla_lista.h). Actions the user's role lacks
// are shown disabled (PRODUCTOS: crear, editar, eliminar).
#include "models/ficha_producto.h"
#include "screens/pantalla_lista.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class AmbitoRaiz;
class AppButton;
class AppKpiCard;

class ProductosContent : public PantallaLista<FichaProducto> {
    Q_OBJECT
public:
    explicit ProductosContent(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    // The products list of the scope (the screen's holder).
    static ListaRemota<FichaProducto> &listaEn(AmbitoRaiz &ambito);
    // The table's columns: header, sort key, share of the row, alignment.
    static const QList<AppTableColumn> &columnas();
    // The low-stock figure: `bajo_stock` of the answer's figures when present, else the rows of
    // the page whose `stock_actual` (missing as 0) is at most 5.
    static qint64 bajoStockDe(const QJsonObject &stats, const QList<FichaProducto> &filas);
    // "23.456%": the margin as the server sends it.
    static QString textoMargen(const QJsonValue &margen);

private:
    AppCelda celda(const FichaProducto &p, int columna) const;
    AccionesFila acciones(const FichaProducto &p);
    void abrirFormulario(std::optional<QJsonObject> producto);
    void pintarCabecera(const EstadoLista<FichaProducto> &s);

    AppButton *nuevo_;
    AppKpiCard *kpiTotal_, *kpiBajoStock_;
};
