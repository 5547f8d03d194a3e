#pragma once
// The pieces of a list screen's table, shared by every paged list:
//
//   const QList<AppTableColumn> cols = {{"CÓDIGO", "codigo_comercial", 8}, {"NOMBRE", "nombre", 22},
//                                       {"PRECIO", "precio_venta", 12, Qt::AlignRight}, {"ACCIONES", {}, 10}};
//   auto *cab = new AppTableHeader(cols);
//   cab->setSort(ordenarPor, ascendente);
//   connect(cab, &AppTableHeader::sortRequested, this, &Pantalla::alternarOrden);
//   auto *fila = new AppTableRow(cols);  fila->setCell(0, etiqueta);  ...  fila->setDimmed(!activo);
//
//   new AppLoadErrorPanel([this] { cargar(); });                     // failed load, with "Reintentar"
//   new AppEmptyState("package", "No se encontraron productos");     // no rows
//
// Columns share the row's width by their flex (the same shares as TableSkeleton), inside 20 px
// of padding at each side; the header is 44 px high, rows at least 48 px with a 1 px divider.
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

#include "theme/orvane_colors.h"

class QHBoxLayout;

struct AppTableColumn {
    QString label;                          // shown in upper case
    QString sortKey;                        // empty: the column does not sort
    int flex = 1;
    Qt::Alignment align = Qt::AlignLeft;    // AlignLeft, AlignHCenter or AlignRight
    int ancho = 0;                          // a fixed width in pixels (AppTableView); 0: a share by flex
};

// A header cell: its label and, when the column sorts, a sort icon (after the label; before it
// in a right-aligned column) in accent on the sort column and text3 elsewhere; a click asks
// for that column.
class AppSortHeaderCell : public QWidget {
    Q_OBJECT
public:
    AppSortHeaderCell(const AppTableColumn &columna, QWidget *parent = nullptr);
    void setEstado(bool esOrden, bool ascendente);
    bool ordenable() const { return !columna_.sortKey.isEmpty(); }
    bool esOrden() const { return esOrden_; }
    bool ascendente() const { return asc_; }
    QString sortKey() const { return columna_.sortKey; }
    // The icon shown: the ascending one only on the sort column in ascending order.
    QString nombreIcono() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void pressed(const QString &sortKey);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    AppTableColumn columna_;
    bool esOrden_ = false, asc_ = true;
};

class AppTableHeader : public QWidget {
    Q_OBJECT
public:
    explicit AppTableHeader(QList<AppTableColumn> columnas, QWidget *parent = nullptr);
    void setSort(const QString &sortKey, bool ascendente);
    // The cell of a sortable column (nullptr when none has that key).
    AppSortHeaderCell *celda(const QString &sortKey) const;
    QList<AppSortHeaderCell *> celdas() const { return celdas_; }

signals:
    void sortRequested(const QString &sortKey);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QList<AppSortHeaderCell *> celdas_;
};

class AppTableRow : public QWidget {
    Q_OBJECT
public:
    explicit AppTableRow(QList<AppTableColumn> columnas, QWidget *parent = nullptr);
    // Places the view of column i with the column's alignment (the row owns it).
    void setCell(int i, QWidget *celda);
    QWidget *cell(int i) const;
    // Drawn at 55 % opacity (inactive records).
    void setDimmed(bool atenuada);
    bool dimmed() const { return atenuada_; }
    // A 1 px divider under the row (default on).
    void setDivider(bool divisor);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QList<AppTableColumn> columnas_;
    QList<QWidget *> huecos_;
    bool atenuada_ = false, divisor_ = true;
};

// A label for a table cell: one line, elided at the right when too long (full text as tooltip).
class AppCellLabel : public QWidget {
    Q_OBJECT
public:
    AppCellLabel(const QString &texto, const QFont &fuente, RolColor rol, Qt::Alignment align = Qt::AlignLeft,
                 QWidget *parent = nullptr);
    QString text() const { return texto_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QString texto_;
    QFont fuente_;
    RolColor rol_;
    Qt::Alignment align_;
};

// The centred panel of a failed load: a warning icon, a title, a line and the secondary button
// "Reintentar".
class AppLoadErrorPanel : public QWidget {
    Q_OBJECT
public:
    explicit AppLoadErrorPanel(std::function<void()> onRetry,
                               const QString &titulo = QStringLiteral("No se pudo cargar la información"),
                               const QString &detalle = QStringLiteral("Verifica tu conexión e inténtalo de nuevo"),
                               QWidget *parent = nullptr);
    // The line under the title (the failure's text).
    void setDetalle(const QString &detalle);
    QString detalle() const;
    void setTitulo(const QString &titulo);
    QString titulo() const;

private:
    class QLabel *titulo_;
    class QLabel *detalle_;
};

// The centred placeholder of an empty list: an icon, a title, an optional line and an optional
// action under them.
class AppEmptyState : public QWidget {
    Q_OBJECT
public:
    AppEmptyState(const QString &icono, const QString &titulo, const QString &detalle = {}, QWidget *accion = nullptr,
                  QWidget *parent = nullptr);
    QString titulo() const { return titulo_; }
    QString detalle() const { return detalle_; }
    // A list whose empty text follows its filter.
    void setTitulo(const QString &titulo);
    // The line under the title (an empty text hides it).
    void setDetalle(const QString &detalle);

private:
    QString titulo_, detalle_;
};
