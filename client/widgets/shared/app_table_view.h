#pragma once
// AppTableView: the kit's table over an AppTableModel (see app_table_model.h). A QTableView with
// the kit's header (sortable columns show their sort icon; a click asks the screen to sort), rows
// painted by the kit's delegate (text, figures, badges, action buttons, dimmed rows, dividers),
// columns that share the width by their flex, and its own scrolling: only the visible rows are
// ever painted.
//
//   auto *vista = new AppTableView;
//   vista->setModel(modelo);
//   vista->setSort(consulta.ordenarPor, consulta.ascendente);
//   connect(vista, &AppTableView::ordenPedido, ...);   // the sort key of the column clicked
//   connect(vista, &AppTableView::filaPulsada, ...);   // a click on a row the model calls pulsable
//
// A small table inside a scrolling page takes its whole height with setAjustarAlContenido(true);
// the totals row stays under the rows with setPie().
//
// Column widths come from their content: every column is at least as wide as its header and as the
// cells that must never be cut (figures, badges, codes, dates: AppCelda::protegida); the columns of
// names share the rest and elide, with the whole text as a tooltip. When that does not fit, the table
// scrolls sideways instead of cutting.
#include "widgets/shared/app_table_model.h"

#include <QHeaderView>
#include <QPainterPath>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

class AppTableView;

class AppTableHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit AppTableHeaderView(AppTableView *vista);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *p, const QRect &rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent *e) override;

private:
    AppTableView *vista_;
};

class AppTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit AppTableDelegate(AppTableView *vista);
    void paint(QPainter *p, const QStyleOptionViewItem &opcion, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &opcion, const QModelIndex &index) const override;
    // The content box of a cell (the cell without the row's side padding).
    static QRect contenido(const QRect &celda, int columna, int columnas);

private:
    AppTableView *vista_;
};

class AppTableView : public QTableView {
    Q_OBJECT
public:
    enum class Cabecera { normal, acento };
    static constexpr int kPaddingFila = 20;
    static constexpr int kHueco = 12;
    static constexpr int kLadoAccion = 28;
    static constexpr int kSeparacionAcciones = 4;

    explicit AppTableView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *modelo) override;
    AppTableModel *modelo() const { return modelo_; }
    void setCabecera(Cabecera c);
    Cabecera cabecera() const { return cabecera_; }

    // The sort the header shows (the screen's, as the server applied it).
    void setSort(const QString &clave, bool ascendente);
    QString sortKey() const { return sortKey_; }
    bool ascendente() const { return ascendente_; }
    // The icon of a column's header: "sort-ascending" only on the sort column in ascending order,
    // "sort-descending" on every other sortable column; empty when it does not sort.
    QString nombreIconoOrden(int columna) const;
    // Asks the sort of the column whose key is `clave` (as a click on its header does).
    void pedirOrden(const QString &clave);

    // The table is as high as its rows (no scrolling of its own), for tables inside a page.
    void setAjustarAlContenido(bool ajustar);
    // The totals row under the rows (empty: none); its cells share the columns' widths.
    void setPie(QList<AppCelda> pie);
    const QList<AppCelda> &pie() const { return pie_; }
    // Draws the rows the model gives a special height (a report's detail blocks) over the whole row.
    using PintorEspecial = std::function<void(QPainter &p, const QRect &caja, int fila)>;
    void setPintorEspecial(PintorEspecial pintor) { pintor_ = std::move(pintor); }
    const PintorEspecial &pintorEspecial() const { return pintor_; }

    // Rounded outer corners (the table drawn as a card of radius `radio`); 0: square.
    void setRadio(int radio);
    int radio() const { return radio_; }
    // A box with its top and/or bottom corners rounded by the table's radius.
    QPainterPath caminoRedondeado(const QRectF &caja, bool arriba, bool abajo) const;
    // The painting area of the rows (rounded at the bottom when the table has no totals row).
    QPainterPath caminoFilas() const;
    // The box (viewport coordinates) reaches a rounded corner of the rows.
    bool enEsquina(const QRect &caja) const;

    // The action buttons of a row, in viewport coordinates.
    QList<QRect> rectsAcciones(int fila) const;
    // The box of the named action of a row (an empty rect when the row has none of that name).
    QRect rectAccion(int fila, const QString &nombre) const;
    int filaBajoCursor() const { return filaHover_; }
    int accionBajoCursor() const { return accionHover_; }
    // Height of a normal row for the current text scale and density (or the one set).
    int altoFila() const;
    // A fixed height for every row (rows with a second line); 0: the kit's.
    void setAltoFilas(int alto);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The cell (or the header) shows less than its content: a text elided, a figure shrunk, a badge
    // clipped. Tests walk every column with it.
    bool recortada(int fila, int columna) const;
    bool cabeceraRecortada(int columna) const;
    // The width the content of a cell (or of a column's header) needs, its padding included.
    int anchoNecesario(int fila, int columna) const;
    int anchoCabecera(int columna) const;

signals:
    void ordenPedido(const QString &sortKey);
    void filaPulsada(int fila);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool viewportEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void updateGeometries() override;

private:
    void repartirAnchos();
    void medirColumnas();
    void alReiniciarModelo();
    void ubicarPie();
    int accionEn(int fila, const QPoint &p) const;

    QPointer<AppTableModel> modelo_;
    AppTableHeaderView *cabeceraVista_;
    AppTableDelegate *delegado_;
    QWidget *pieVista_;
    Cabecera cabecera_ = Cabecera::normal;
    QString sortKey_;
    bool ascendente_ = true;
    bool ajustar_ = false;
    bool enGeometria_ = false;
    int radio_ = 0;
    int altoFijo_ = 0;
    QList<AppCelda> pie_;
    // Per column, from medirColumnas(): the narrowest it may be, and the width its names need whole.
    QList<int> minimos_, deseados_;
    bool desborda_ = false;   // the columns pass the viewport: the table scrolls sideways
    PintorEspecial pintor_;
    int filaHover_ = -1, accionHover_ = -1;
    int filaPresionada_ = -1, accionPresionada_ = -1;
};
