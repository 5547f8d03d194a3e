/*
 * Builds the shared list-table widgets on one column layout. filaDeColumnas gives the header and
 * every row the same padded horizontal layout of one slot per column, stretched by flex, so header
 * cells and the cells under them line up whatever their content. AppTableHeader fills each slot
 * with an AppSortHeaderCell and forwards the sortable cells' presses as sortRequested; the screen
 * answers with setSort, which repaints icons and colours. AppTableRow puts one view per slot
 * through setCell, and AppCellLabel is the elided text cell that takes a whole slot. The
 * failed-load and empty-list panels share one centred column layout and one wrapping rule for
 * their lines.
 */
#include "widgets/shared/app_table.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_icon_view.h"

namespace {
constexpr int kPadding = 20;       // at each side of the row
constexpr int kHueco = 12;         // room kept at the right of every column but the last
constexpr int kAltoCabecera = 44;
constexpr int kAltoFila = 48;
constexpr qreal kIcono = 13;
constexpr int kSeparacionIcono = 4;

// The row's layout: columns share the width by flex, whatever their content asks.
QHBoxLayout *filaDeColumnas(QWidget *w, const QList<AppTableColumn> &cols, QList<QWidget *> *huecos)
{
    auto *fila = new QHBoxLayout(w);
    fila->setContentsMargins(kPadding, 0, kPadding, 0);
    fila->setSpacing(0);
    for (int i = 0; i < cols.size(); ++i) {
        auto *hueco = new QWidget(w);
        // An Ignored horizontal policy makes a slot's width come only from its stretch factor, not
        // from its content's size hint. This lets the header and the rows split the same width
        // identically.
        hueco->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *l = new QHBoxLayout(hueco);
        // The 12 px gap goes inside every slot but the last, so the last column ends flush with
        // the padding.
        l->setContentsMargins(0, 0, i + 1 < cols.size() ? kHueco : 0, 0);
        l->setSpacing(0);
        // A flex of 0 or less counts as 1, so no column collapses. For example, flexes 8, 22, 12
        // and 10 split the width into 52 shares.
        fila->addWidget(hueco, qMax(1, cols[i].flex));
        huecos->append(hueco);
    }
    return fila;
}

QFont fuenteCabecera()
{
    return AppType::fuente(AppTextStyle::label);
}
}

// ---------------------------------------------------------------- AppSortHeaderCell

AppSortHeaderCell::AppSortHeaderCell(const AppTableColumn &columna, QWidget *parent) : QWidget(parent), columna_(columna)
{
    // The name is built from the sort key (for example cabecera_nombre) so the cell can be found
    // by name. A column that does not sort gets no name.
    setObjectName(columna.sortKey.isEmpty() ? QString() : QStringLiteral("cabecera_") + columna.sortKey);
    setAccessibleName(columna.label);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(kAltoCabecera);
    if (ordenable()) {
        setCursor(Qt::PointingHandCursor);
        // Only sortable cells take Tab focus, show the hand cursor and get a tooltip.
        setFocusPolicy(Qt::TabFocus);
        setToolTip(QStringLiteral("Ordenar por ") + columna.label.toLower());
    }
}

void AppSortHeaderCell::setEstado(bool esOrden, bool ascendente)
{
    esOrden_ = esOrden;
    asc_ = ascendente;
    update();
}

QString AppSortHeaderCell::nombreIcono() const
{
    if (!ordenable())
        return {};
    // The icon is ascending only on the sort column in ascending order. Every other sortable
    // column shows the descending icon, even when it is not the sort column.
    return esOrden_ && asc_ ? QStringLiteral("sort-ascending") : QStringLiteral("sort-descending");
}

QSize AppSortHeaderCell::sizeHint() const
{
    const QFontMetrics fm(fuenteCabecera());
    const int icono = ordenable() ? int(kIcono) + kSeparacionIcono : 0;
    // The preferred width is the upper-case label plus 17 px for icon and gap in a sortable
    // column. minimumSizeHint lets the cell shrink to 16 px, and paintEvent then elides the label.
    return {fm.horizontalAdvance(columna_.label.toUpper()) + icono, kAltoCabecera};
}

QSize AppSortHeaderCell::minimumSizeHint() const
{
    return {16, kAltoCabecera};
}

void AppSortHeaderCell::paintEvent(QPaintEvent *)
{
    const OrvaneColors &c = OrvaneColors::c();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = esOrden_ ? c.accent : c.text3;
    const QFont f = fuenteCabecera();
    const QFontMetrics fm(f);
    const int icono = ordenable() ? int(kIcono) + kSeparacionIcono : 0;
    // The label is elided to the width left after the icon. qMax keeps that width from going
    // negative in a very narrow cell.
    const QString texto = fm.elidedText(columna_.label.toUpper(), Qt::ElideRight, qMax(0, width() - icono));
    const int anchoTexto = fm.horizontalAdvance(texto);
    const int total = anchoTexto + icono;
    // Label and icon move as one block of width total, placed by the column's alignment. In a
    // right column of width 100 with a 50 px text, total is 67 and x is 33: the icon is drawn at
    // 33 and the text at 50.
    int x = 0;
    if (columna_.align & Qt::AlignRight)
        x = width() - total;
    else if (columna_.align & Qt::AlignHCenter)
        x = (width() - total) / 2;
    // In a right-aligned column the icon goes before the text, so the label's end meets the
    // column's right edge.
    const bool iconoAntes = (columna_.align & Qt::AlignRight) && ordenable();
    int xTexto = iconoAntes ? x + icono : x;
    if (ordenable()) {
        const qreal xIcono = iconoAntes ? x : x + anchoTexto + kSeparacionIcono;
        pintarIcono(p, QRectF(xIcono, 0, kIcono, height()), nombreIcono(), EstiloIcono::bold, kIcono, color);
    }
    if (hasFocus()) {
        p.setPen(QPen(conOpacidad(c.accent, 0.5), 1));
        // The focus ring wraps the label-and-icon block with 4 px on each side, 22 px high and
        // centred vertically.
        p.drawRoundedRect(QRectF(x - 4, height() / 2.0 - 11, total + 8, 22), 5, 5);
    }
    p.setFont(f);
    p.setPen(color);
    p.drawText(QRect(xTexto, 0, anchoTexto + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, texto);
}

void AppSortHeaderCell::mouseReleaseEvent(QMouseEvent *e)
{
    // The release must land inside the cell, so a press dragged off it requests nothing.
    if (ordenable() && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit pressed(columna_.sortKey);
}

void AppSortHeaderCell::keyPressEvent(QKeyEvent *e)
{
    // Space, Return and Enter press a sortable cell as a click does. Other keys, and any key on a
    // non-sortable cell, go on to QWidget.
    if (ordenable() && (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        emit pressed(columna_.sortKey);
        return;
    }
    QWidget::keyPressEvent(e);
}

// ---------------------------------------------------------------- AppTableHeader

AppTableHeader::AppTableHeader(QList<AppTableColumn> columnas, QWidget *parent) : QWidget(parent)
{
    // One pixel under the 44 px band holds the divider drawn in paintEvent.
    setFixedHeight(kAltoCabecera + 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QList<QWidget *> huecos;
    filaDeColumnas(this, columnas, &huecos);
    for (int i = 0; i < columnas.size(); ++i) {
        auto *celda = new AppSortHeaderCell(columnas[i], huecos[i]);
        huecos[i]->layout()->addWidget(celda);
        // Only sortable cells are kept in celdas_. As a result, setSort and celda never see the
        // others, and celda returns nullptr for a key that no sorting column has.
        if (celda->ordenable()) {
            celdas_.append(celda);
            connect(celda, &AppSortHeaderCell::pressed, this, &AppTableHeader::sortRequested);
        }
    }
    // This overrides filaDeColumnas's margins with a 1 px bottom margin, so the cells stay off the
    // divider line.
    layout()->setContentsMargins(kPadding, 0, kPadding, 1);
}

void AppTableHeader::setSort(const QString &sortKey, bool ascendente)
{
    // Every sortable cell gets the same direction, but only the one whose key matches becomes the
    // sort column. An unknown key therefore clears the highlight from all of them.
    for (AppSortHeaderCell *c : std::as_const(celdas_))
        c->setEstado(c->sortKey() == sortKey, ascendente);
}

AppSortHeaderCell *AppTableHeader::celda(const QString &sortKey) const
{
    for (AppSortHeaderCell *c : celdas_)
        if (c->sortKey() == sortKey)
            return c;
    return nullptr;
}

void AppTableHeader::paintEvent(QPaintEvent *)
{
    const OrvaneColors &c = OrvaneColors::c();
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), kAltoCabecera), c.surfaceAlt);
    p.fillRect(QRect(0, kAltoCabecera, width(), 1), c.borderSubtle);
}

// ---------------------------------------------------------------- AppTableRow

AppTableRow::AppTableRow(QList<AppTableColumn> columnas, QWidget *parent) : QWidget(parent), columnas_(std::move(columnas))
{
    // The minimum height is 48 px of content plus the 1 px divider. The 4 px top and 5 px bottom
    // margins keep the cells off the divider.
    setMinimumHeight(kAltoFila + 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *fila = filaDeColumnas(this, columnas_, &huecos_);
    fila->setContentsMargins(kPadding, 4, kPadding, 5);
}

void AppTableRow::setCell(int i, QWidget *celda)
{
    // An out-of-range index or a null view is ignored, and the old cell stays in place.
    if (i < 0 || i >= huecos_.size() || !celda)
        return;
    auto *l = static_cast<QHBoxLayout *>(huecos_[i]->layout());
    // Everything in the slot is removed first: the previous cell widget is deleted along with the
    // stretches around it. A second setCell on the same column therefore replaces the cell instead
    // of stacking a new one.
    while (QLayoutItem *it = l->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    celda->setParent(huecos_[i]);
    // A cell that lays out its own text (AppCellLabel) takes the whole column.
    if (celda->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) {
        l->addWidget(celda, 1, Qt::AlignVCenter);
        return;
    }
    const Qt::Alignment a = columnas_[i].align;
    // Stretches place the cell. Right alignment gets one stretch before it; left alignment, or no
    // horizontal flag, gets one after it; centred gets one on each side.
    if (a & (Qt::AlignRight | Qt::AlignHCenter))
        l->addStretch(1);
    l->addWidget(celda, 0, Qt::AlignVCenter);
    if (a & (Qt::AlignLeft | Qt::AlignHCenter) || !(a & Qt::AlignRight))
        l->addStretch(1);
}

QWidget *AppTableRow::cell(int i) const
{
    if (i < 0 || i >= huecos_.size())
        return nullptr;
    auto *l = huecos_[i]->layout();
    // Returns the first widget in the slot, skipping the stretches that setCell adds around it.
    // Before any setCell the result is nullptr.
    for (int k = 0; k < l->count(); ++k)
        if (QWidget *w = l->itemAt(k)->widget())
            return w;
    return nullptr;
}

void AppTableRow::setDimmed(bool atenuada)
{
    atenuada_ = atenuada;
    if (atenuada) {
        // A new effect is made on each call. setGraphicsEffect deletes the effect it replaces, and
        // passing nullptr removes it.
        auto *e = new QGraphicsOpacityEffect(this);
        e->setOpacity(0.55);
        setGraphicsEffect(e);
    } else {
        setGraphicsEffect(nullptr);
    }
}

void AppTableRow::setDivider(bool divisor)
{
    divisor_ = divisor;
    update();
}

void AppTableRow::paintEvent(QPaintEvent *)
{
    // With the divider off nothing is painted, because the row has no background of its own.
    if (!divisor_)
        return;
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), OrvaneColors::c().borderSubtle);
}

// ---------------------------------------------------------------- AppCellLabel

AppCellLabel::AppCellLabel(const QString &texto, const QFont &fuente, RolColor rol, Qt::Alignment align, QWidget *parent)
    : QWidget(parent), texto_(texto), fuente_(fuente), rol_(rol), align_(align)
{
    // The Ignored width makes setCell give this label the whole column, and the text is elided to
    // whatever width it gets.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAccessibleName(texto);
}

QSize AppCellLabel::sizeHint() const
{
    const QFontMetrics fm(fuente_);
    return {fm.horizontalAdvance(texto_) + 2, fm.height() + 2};
}

QSize AppCellLabel::minimumSizeHint() const
{
    return {8, QFontMetrics(fuente_).height() + 2};
}

void AppCellLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(fuente_);
    // With no colour role the text falls back to text1.
    p.setPen(rol_ ? OrvaneColors::c().*rol_ : OrvaneColors::c().text1);
    const QFontMetrics fm(fuente_);
    // The caller's horizontal alignment is kept, and vertical centring is always added.
    p.drawText(rect(), int(align_ | Qt::AlignVCenter), fm.elidedText(texto_, Qt::ElideRight, width()));
}

void AppCellLabel::resizeEvent(QResizeEvent *)
{
    // The full text as tooltip when it does not fit.
    setToolTip(QFontMetrics(fuente_).horizontalAdvance(texto_) > width() ? texto_ : QString());
}

// ---------------------------------------------------------------- panels

namespace {
// A centred line that wraps only beyond 440 px (a wrapping label would otherwise pick a narrow width).
void anchoDeLinea(QLabel *l)
{
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    // The minimum width is the text's width plus 4 px, capped at 440. A short line stays on one
    // line and a long one wraps at 440 px. A 300 px text gives 304; a 900 px text gives 440.
    l->setMinimumWidth(qMin(440, QFontMetrics(l->font()).horizontalAdvance(l->text()) + 4));
}

QVBoxLayout *panelCentrado(QWidget *w)
{
    auto *col = new QVBoxLayout(w);
    // The margins are 24 px at the sides and 56 px above and below. Content is pinned to the top
    // and centred across.
    col->setContentsMargins(24, 56, 24, 56);
    col->setSpacing(0);
    col->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return col;
}
}

AppLoadErrorPanel::AppLoadErrorPanel(std::function<void()> onRetry, const QString &titulo, const QString &detalle, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("panelError"));
    auto *col = panelCentrado(this);
    auto *icono = new AppIconView(QStringLiteral("warning-circle"), 44, &OrvaneColors::danger, this);
    col->addWidget(icono, 0, Qt::AlignHCenter);
    col->addSpacing(14);
    // Both labels are kept as members so setTitulo and setDetalle can change them later.
    titulo_ = AppType::etiqueta(titulo, AppTextStyle::sectionTitle, nullptr, this);
    titulo_->setObjectName(QStringLiteral("tituloError"));
    anchoDeLinea(titulo_);
    col->addWidget(titulo_, 0, Qt::AlignHCenter);
    col->addSpacing(4);
    detalle_ = AppType::etiqueta(detalle, AppTextStyle::bodyMuted, nullptr, this);
    detalle_->setObjectName(QStringLiteral("detalleError"));
    anchoDeLinea(detalle_);
    col->addWidget(detalle_, 0, Qt::AlignHCenter);
    col->addSpacing(18);
    auto *b = AppButton::secondary(QStringLiteral("Reintentar"),
                                   {.icono = QStringLiteral("arrow-clockwise"), .onPressed = std::move(onRetry)}, this);
    b->setObjectName(QStringLiteral("reintentar"));
    col->addWidget(b, 0, Qt::AlignHCenter);
}

void AppLoadErrorPanel::setDetalle(const QString &detalle)
{
    detalle_->setText(detalle);
    // The minimum width is recomputed for the new text. Otherwise the width taken from the old
    // text would stay.
    anchoDeLinea(detalle_);
}

QString AppLoadErrorPanel::detalle() const
{
    return detalle_->text();
}

void AppLoadErrorPanel::setTitulo(const QString &titulo)
{
    titulo_->setText(titulo);
    anchoDeLinea(titulo_);
}

QString AppLoadErrorPanel::titulo() const
{
    return titulo_->text();
}

void AppEmptyState::setTitulo(const QString &titulo)
{
    titulo_ = titulo;
    // AppEmptyState keeps no label pointers: its labels are found by the object names set in the
    // constructor. titulo_ is updated even when no label is found.
    if (auto *t = findChild<QLabel *>(QStringLiteral("tituloVacio")))
        t->setText(titulo);
}

void AppEmptyState::setDetalle(const QString &detalle)
{
    detalle_ = detalle;
    if (auto *d = findChild<QLabel *>(QStringLiteral("detalleVacio"))) {
        d->setText(detalle);
        anchoDeLinea(d);
        // An empty detail hides the line, as the constructor does, so no blank row stays under the
        // title.
        d->setVisible(!detalle.isEmpty());
    }
}

AppEmptyState::AppEmptyState(const QString &icono, const QString &titulo, const QString &detalle, QWidget *accion, QWidget *parent)
    : QWidget(parent), titulo_(titulo), detalle_(detalle)
{
    setObjectName(QStringLiteral("estadoVacio"));
    auto *col = panelCentrado(this);
    col->addWidget(new AppIconView(icono, 44, &OrvaneColors::text4, this), 0, Qt::AlignHCenter);
    col->addSpacing(14);
    auto *t = AppType::etiqueta(titulo, AppTextStyle::sectionTitle, &OrvaneColors::text2, this);
    t->setObjectName(QStringLiteral("tituloVacio"));
    anchoDeLinea(t);
    col->addWidget(t, 0, Qt::AlignHCenter);
    col->addSpacing(4);
    auto *d = AppType::etiqueta(detalle, AppTextStyle::bodyMuted, nullptr, this);
    d->setObjectName(QStringLiteral("detalleVacio"));
    anchoDeLinea(d);
    d->setVisible(!detalle.isEmpty());
    col->addWidget(d, 0, Qt::AlignHCenter);
    if (accion) {
        col->addSpacing(18);
        // The action is reparented to the panel, which then owns it.
        accion->setParent(this);
        col->addWidget(accion, 0, Qt::AlignHCenter);
    }
}
