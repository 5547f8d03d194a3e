#pragma once
// The views around a paged table.
//
// AppPaginator: range text and page buttons under the table. It never changes its own page:
//   auto *pag = new AppPaginator;  pag->setPerPage(20);
//   connect(pag, &AppPaginator::pageChanged, this, &Pantalla::cargarPagina);
//   pag->setDatos(pagina, totalPaginas, totalRegistros);     // after each load; hidden with 1 page
//
// AppTableCell::numeric("$ 12.500", &OrvaneColors::success, true): right-aligned figure that shrinks to fit.
// AppRowActionButton("pencil-simple", &OrvaneColors::accent, "Editar", onPressed): icon button of a row.
// TableSkeleton({10, 20, 20, 14, 16}): the pulsing placeholder shown while the first page loads.
#include <QWidget>
#include <functional>

#include "theme/orvane_colors.h"

class QHBoxLayout;
class QLabel;
class QVariantAnimation;
class OrvanePressable;

class AppPaginator : public QWidget {
    Q_OBJECT
public:
    explicit AppPaginator(QWidget *parent = nullptr);
    void setDatos(int currentPage, int totalPages, int totalItems);
    void setPerPage(int perPage);
    void setTotalIsLowerBound(bool cotaInferior);
    int currentPage() const { return p_; }
    int totalPages() const { return P_; }

    // "Mostrando 51–100 de 137 registros", "Página 2 de 3 · 0 registros".
    static QString textoRango(int currentPage, int totalPages, int totalItems, int perPage, bool totalIsLowerBound);
    // The page buttons in order; -1 is an ellipsis.
    static QList<int> paginas(int currentPage, int totalPages);
    QString textoActual() const;
    QSize sizeHint() const override;

signals:
    void pageChanged(int pagina);

private:
    void reconstruir();
    QLabel *rango_;
    QHBoxLayout *botones_;
    int p_ = 1, P_ = 1, N_ = 0, s_ = 50;
    bool cota_ = false;
};

namespace AppTableCell {
// A right-aligned one-line figure in the monospaced font; it shrinks (never wraps) when too long.
QWidget *numeric(const QString &texto, RolColor color = &OrvaneColors::text1, bool strong = false,
                 QWidget *parent = nullptr);
}

class AppRowActionButton : public QWidget {
    Q_OBJECT
public:
    // Without a callback it is muted and ignores taps.
    AppRowActionButton(const QString &icono, RolColor color, const QString &tooltip, std::function<void()> onPressed,
                       QWidget *parent = nullptr);
    OrvanePressable *pressable() const { return p_; }

private:
    OrvanePressable *p_;
};

// A rounded bar that pulses between 35 % and 75 % of the border colour (1200 ms each way).
class SkeletonBox : public QWidget {
    Q_OBJECT
public:
    SkeletonBox(int ancho, int alto, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

class TableSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit TableSkeleton(QList<int> columnFlexes, int rows = 8, int rowHeight = 48, QWidget *parent = nullptr);
    // Width of the bar of row r, column i with flex f: f × 6 × (0.55, 0.75 or 0.9 by (13r + 7i) mod 3).
    static qreal anchoBarra(int fila, int columna, int flex);
    // Width of the header bar of a column: min(5.5 f, 4 f + 10).
    static qreal anchoCabecera(int flex);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QList<int> flexes_;
    int filas_, alto_;
};

// The shared pulse (0.35 .. 0.75) of every skeleton on screen.
qreal opacidadPulsoEsqueleto();
