/*
 * Draws kit tables on top of QTableView: a header that paints the sort labels, a delegate that
 * paints each cell from the model's AppCelda, the view itself, and a totals row (PieTabla) that
 * sits below the viewport. setModel connects the model's reset, insert and remove signals to
 * alReiniciarModelo. That sets row heights and spans for special rows, then medirColumnas finds
 * each column's minimum and desired width and repartirAnchos turns them into section sizes through
 * anchos_columnas::repartir. The header, delegate and footer read the model and the view's state
 * (cabecera, sortKey, hover) back through the view, and all share the same padding box (contenido)
 * and cached text layout. Mouse, key and tooltip handlers use rectsAcciones for button geometry,
 * the same geometry the delegate paints, so hit testing matches what is drawn.
 */
#include "widgets/shared/app_table_view.h"

#include <QCache>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>
#include <QToolTip>

#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "widgets/shared/anchos_columnas.h"

namespace {
// The sort icon's side and its gap to the label; anchoCabecera adds both, so a column measured
// from its header has room for what paintSection draws.
constexpr qreal kIconoOrden = 13;
constexpr int kSeparacionIcono = 4;
// Opacity of the content of atenuada rows; only the content is dimmed, because it is set after the
// row background is filled.
constexpr qreal kAtenuada = 0.55;

// One header font for measuring (sizeHint, anchoCabecera) and for painting, so the measured widths
// and the drawn labels agree.
QFont fuenteCabecera()
{
    return AppType::fuente(AppTextStyle::label);
}

// Figures use the monospaced family and every other type uses the sans family; size, weight and
// italics come from the cell itself.
QFont fuenteCelda(const AppCelda &c)
{
    QFont f = AppType::fuente(c.tipo == AppCelda::Tipo::cifra ? QStringLiteral("JetBrains Mono") : QStringLiteral("Inter"), c.tam, c.peso);
    f.setItalic(c.cursiva);
    return f;
}

// Keeps only the horizontal part of an alignment, with right winning over centre and anything else
// becoming left; for example, AlignRight | AlignHCenter | AlignVCenter gives AlignRight.
Qt::Alignment horizontal(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return Qt::AlignRight;
    if (a & Qt::AlignHCenter)
        return Qt::AlignHCenter;
    return Qt::AlignLeft;
}

// Where a box of `ancho` goes inside `caja` for an alignment.
int xAlineado(const QRect &caja, int ancho, Qt::Alignment a)
{
    // QRect::right() is inclusive, hence the +1: in a box at left 10 and 100 wide, right() is 109,
    // so a 30 px item starts at 80 and ends exactly at 109.
    if (a & Qt::AlignRight)
        return caja.right() + 1 - ancho;
    // Centre uses integer division: left 10, width 100 and ancho 31 give 10 + 34 = 44.
    if (a & Qt::AlignHCenter)
        return caja.left() + (caja.width() - ancho) / 2;
    return caja.left();
}

// A text laid out once for a font: scrolling a long table shapes each text the first time it
// shows, and a repaint (hover, scroll back) shapes nothing.
QStaticText textoPreparado(const QString &texto, const QFont &f)
{
    // A single cache serves every table in the process, capped at 6000 entries of cost 1; once
    // full, QCache evicts the least recently used texts.
    static QCache<QString, QStaticText> cache(6000);
    // The font key and the text are joined by a separator character, so the same string in two
    // fonts (a bold name and a caption) gets two entries.
    const QString clave = f.key() + QChar(0x1f) + texto;
    // The hit is returned by value, because a later insert may evict and delete the cached object.
    if (const QStaticText *t = cache.object(clave))
        return *t;
    auto *t = new QStaticText(texto);
    t->setTextFormat(Qt::PlainText);
    t->setPerformanceHint(QStaticText::AggressiveCaching);
    t->prepare(QTransform(), f);
    // The copy is taken before insert, because from then on the cache owns t and may delete it.
    const QStaticText copia = *t;
    cache.insert(clave, t);
    return copia;
}

qreal anchoTexto(const QString &texto, const QFont &f)
{
    // Measuring goes through the same cache, so the widths taken by medirColumnas also prepare the
    // texts that painting draws later.
    return textoPreparado(texto, f).size().width();
}

// One line in `caja`, elided at the right when it does not fit, centred vertically.
void dibujarLinea(QPainter &p, const QRect &caja, const QString &texto, const QFont &f, Qt::Alignment al)
{
    QStaticText t = textoPreparado(texto, f);
    // Only a text too wide for the box is elided; the shortened string is prepared and cached as
    // its own entry.
    if (t.size().width() > caja.width())
        t = textoPreparado(QFontMetrics(f).elidedText(texto, Qt::ElideRight, caja.width()), f);
    const QSizeF s = t.size();
    p.setFont(f);
    // The width is rounded up before aligning: a 40.3 px text is placed as a 41 px box, so a
    // right-aligned text never overhangs the box edge.
    p.drawStaticText(QPointF(xAlineado(caja, int(std::ceil(s.width())), al), caja.top() + (caja.height() - s.height()) / 2.0), t);
}

// A text cell: an optional icon, then the text elided at the right, and its second line.
void pintarTexto(QPainter &p, QRect caja, const AppCelda &c, Qt::Alignment al)
{
    if (!c.icono.isEmpty()) {
        // The icon takes 16 px plus an 8 px gap. The same 24 px is added by anchoContenido and
        // taken off by textoCortado, so measuring, painting and tooltips agree.
        pintarIcono(p, QRectF(caja.left(), caja.top(), 16, caja.height()), c.icono, EstiloIcono::regular, 16, c.colorEfectivo());
        caja.setLeft(caja.left() + 16 + 8);
    }
    const QFont f = fuenteCelda(c);
    al = horizontal(al);
    // With a detail line, both lines are centred as one block. For example, with line heights 18
    // and 15 and a centre y of 24, the block is 35 high, the first line runs 7–24 and the caption
    // starts at 27, leaving a 2 px gap.
    if (!c.detalle.isEmpty()) {
        const QFont fd = AppType::fuente(AppTextStyle::caption);
        const int alto = QFontMetrics(f).height() + 2 + QFontMetrics(fd).height();
        QRect linea(caja.left(), caja.center().y() - alto / 2, caja.width(), QFontMetrics(f).height());
        p.setPen(c.colorEfectivo());
        dibujarLinea(p, linea, c.texto, f, al);
        linea = QRect(caja.left(), linea.bottom() + 3, caja.width(), QFontMetrics(fd).height());
        // The detail line is always drawn in text3, whatever the cell's own colour.
        p.setPen(OrvaneColors::c().text3);
        dibujarLinea(p, linea, c.detalle, fd, al);
        return;
    }
    p.setPen(c.colorEfectivo());
    dibujarLinea(p, caja, c.texto, f, al);
}

// A figure: one line, shrunk to fit, never cut.
void pintarCifra(QPainter &p, const QRect &caja, const AppCelda &c, Qt::Alignment al)
{
    // A figure too wide for its box is shrunk by box / text × 0.98, in pixels or points depending
    // on how the font was set, with a floor of 6 px or 5 pt. For example, a 100 px text in a 90 px
    // box scales by 0.882, so 13.5 pt becomes about 11.9 pt. The ancho > 0 test keeps a zero width
    // from being divided by when the box is negative.
    QFont f = fuenteCelda(c);
    const qreal ancho = anchoTexto(c.texto, f);
    if (ancho > caja.width() && ancho > 0) {
        const qreal escala = caja.width() / ancho * 0.98;
        if (f.pixelSize() > 0)
            f.setPixelSize(std::max(6, int(f.pixelSize() * escala)));
        else
            f.setPointSizeF(std::max<qreal>(5, f.pointSizeF() * escala));
    }
    p.setPen(c.colorEfectivo());
    // Any left bit keeps the figure left-aligned; otherwise the alignment is reduced to right or
    // centre.
    dibujarLinea(p, caja, c.texto, f, al & Qt::AlignLeft ? Qt::AlignLeft : horizontal(al));
}

// Used only for tooltips. It is true for a plain text cell whose full first line is wider than the
// box left after the icon's 24 px; the detail line is not checked.
bool textoCortado(const AppCelda &c, const QRect &caja)
{
    if (c.tipo != AppCelda::Tipo::texto)
        return false;
    const int disponible = caja.width() - (c.icono.isEmpty() ? 0 : 24);
    return anchoTexto(c.texto, fuenteCelda(c)) > disponible;
}

// What a cell's content needs across, without the column's padding.
int anchoContenido(const AppCelda &c, int acciones)
{
    // Measures the same pieces the painters draw, so a column given this width plus relleno shows
    // its widest cell uncut.
    switch (c.tipo) {
    case AppCelda::Tipo::texto: {
        qreal w = anchoTexto(c.texto, fuenteCelda(c));
        if (!c.detalle.isEmpty())
            w = std::max(w, anchoTexto(c.detalle, AppType::fuente(AppTextStyle::caption)));
        return int(std::ceil(w)) + (c.icono.isEmpty() ? 0 : 24);
    }
    case AppCelda::Tipo::cifra:
        return int(std::ceil(anchoTexto(c.texto, fuenteCelda(c))));
    case AppCelda::Tipo::insignia:
        // Badges are measured with AppStatusBadge::medida, the same size the delegate uses to
        // place them.
        return AppStatusBadge::medida(c.texto).width();
    case AppCelda::Tipo::icono:
        return 18;
    case AppCelda::Tipo::acciones:
        // n buttons plus n − 1 gaps: for 3 actions this is 3 × kLadoAccion + 2 ×
        // kSeparacionAcciones, and for 0 actions it is 0.
        return acciones * AppTableView::kLadoAccion + std::max(0, acciones - 1) * AppTableView::kSeparacionAcciones;
    }
    return 0;
}

// The padding the kit leaves in a column (the row's sides, the gap to the next column).
int relleno(int columna, int columnas)
{
    // Mirrors AppTableDelegate::contenido. The first column adds the left row padding, the last
    // column adds the right row padding, and any other column adds the gap to its neighbour. A
    // one-column table therefore adds kPaddingFila twice.
    return (columna == 0 ? AppTableView::kPaddingFila : 0) + (columna == columnas - 1 ? AppTableView::kPaddingFila : AppTableView::kHueco);
}

// A column of names is never narrower than this (its names elide); less when they are all shorter.
constexpr int kMinNombre = 150;
// The rows compared to find each column's widest content, and the first rows measured whole.
constexpr int kMuestra = 2000;
// Rows below this index are measured only when their text is at least as long as the longest one
// seen so far in that column.
constexpr int kMedidaCompleta = 200;
}

// ---------------------------------------------------------------- header

AppTableHeaderView::AppTableHeaderView(AppTableView *vista) : QHeaderView(Qt::Horizontal, vista), vista_(vista)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    // Fixed sections: widths are set only by repartirAnchos, never by dragging or by the style.
    setSectionResizeMode(QHeaderView::Fixed);
    // The widths come from AppTableView (a narrow icon column too): the style's minimum would
    // make the sections longer than the widths given, and the table scroll for nothing.
    setMinimumSectionSize(0);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setMouseTracking(true);
    // A click only emits ordenPedido with the column's sort key, and columns without a key ignore
    // clicks. The arrow in the header changes only through setSort.
    connect(this, &QHeaderView::sectionClicked, this, [this](int columna) {
        if (!vista_->modelo() || columna < 0 || columna >= vista_->modelo()->columnas().size())
            return;
        const QString clave = vista_->modelo()->columnas().at(columna).sortKey;
        if (!clave.isEmpty())
            emit vista_->ordenPedido(clave);
    });
}

QSize AppTableHeaderView::sizeHint() const
{
    // At least 44 px, or the font height + 28 if that is taller, plus 1 px for the bottom border
    // painted in paintEvent. For example, a 14 px label font gives max(44, 42) + 1 = 45.
    const int alto = std::max(44, QFontMetrics(fuenteCabecera()).height() + 28);
    return {QHeaderView::sizeHint().width(), alto + 1};
}

void AppTableHeaderView::paintEvent(QPaintEvent *e)
{
    {
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        const OrvaneColors &c = OrvaneColors::c();
        const bool acento = vista_->cabecera() == AppTableView::Cabecera::acento;
        p.fillPath(vista_->caminoRedondeado(viewport()->rect(), true, false), acento ? c.accent : c.surfaceAlt);
        if (!acento)
            p.fillRect(QRect(0, viewport()->height() - 1, viewport()->width(), 1), c.borderSubtle);
    }
    QHeaderView::paintEvent(e);
}

void AppTableHeaderView::paintSection(QPainter *p, const QRect &rect, int columna) const
{
    const AppTableModel *m = vista_->modelo();
    if (!m || columna < 0 || columna >= m->columnas().size())
        return;
    const OrvaneColors &c = OrvaneColors::c();
    const AppTableColumn &col = m->columnas().at(columna);
    const bool acento = vista_->cabecera() == AppTableView::Cabecera::acento;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The bottom border pixel is taken off, then the cells' own padding is applied, so each label
    // starts where the column's content starts.
    const QRect caja = AppTableDelegate::contenido(rect.adjusted(0, 0, 0, -1), columna, int(m->columnas().size()));
    const bool ordenable = !col.sortKey.isEmpty();
    const bool esOrden = ordenable && col.sortKey == vista_->sortKey();
    const QColor color = acento ? QColor(Qt::white) : esOrden ? c.accent : c.text3;
    const QFont f = fuenteCabecera();
    const QFontMetrics fm(f);
    // The label is elided only when the column is narrower than its header needs, after reserving
    // the icon's room.
    const int icono = ordenable ? int(kIconoOrden) + kSeparacionIcono : 0;
    // Columns are as wide as their headers (AppTableView::anchoCabecera); the ellipsis is a last resort.
    const QString texto = fm.elidedText(col.label.toUpper(), Qt::ElideRight, std::max(0, caja.width() - icono));
    const int anchoTexto = fm.horizontalAdvance(texto);
    const int x = xAlineado(caja, anchoTexto + icono, col.align);
    // In right-aligned sortable columns the icon goes before the label, so the label's end lines
    // up with the right-aligned figures below it.
    const bool iconoAntes = (col.align & Qt::AlignRight) && ordenable;
    if (ordenable) {
        const qreal xIcono = iconoAntes ? x : x + anchoTexto + kSeparacionIcono;
        pintarIcono(*p, QRectF(xIcono, caja.top(), kIconoOrden, caja.height()), vista_->nombreIconoOrden(columna), EstiloIcono::bold,
                    kIconoOrden, color);
    }
    p->setFont(f);
    p->setPen(color);
    // The label's rect gets the same extra 2 px that anchoCabecera counts.
    p->drawText(QRect(iconoAntes ? x + icono : x, caja.top(), anchoTexto + 2, caja.height()), Qt::AlignVCenter | Qt::AlignLeft, texto);
    p->restore();
}

// ---------------------------------------------------------------- delegate

AppTableDelegate::AppTableDelegate(AppTableView *vista) : QStyledItemDelegate(vista), vista_(vista) {}

// Shared by the header, the delegate, the footer, the action rects and the tooltip test, so every
// part places content inside the same padded box.
QRect AppTableDelegate::contenido(const QRect &celda, int columna, int columnas)
{
    const int izquierda = columna == 0 ? AppTableView::kPaddingFila : 0;
    const int derecha = columna == columnas - 1 ? AppTableView::kPaddingFila : AppTableView::kHueco;
    return celda.adjusted(izquierda, 0, -derecha, 0);
}

QSize AppTableDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // Rows use the height altoEspecial reports, or altoFila otherwise. The width is not used for
    // columns, because the header's sections are Fixed.
    const int especial = index.data(AppTableModel::RolAltoFila).toInt();
    return {80, especial > 0 ? especial : vista_->altoFila()};
}

void AppTableDelegate::paint(QPainter *p, const QStyleOptionViewItem &opcion, const QModelIndex &index) const
{
    const AppTableModel *m = vista_->modelo();
    if (!m)
        return;
    const OrvaneColors &c = OrvaneColors::c();
    const int f = index.row();
    const int columnas = m->columnCount();
    const QRect r = opcion.rect;
    p->save();
    // Only a cell by a rounded corner is clipped (a clip path per cell costs more than the cell).
    if (vista_->enEsquina(r))
        p->setClipPath(vista_->caminoFilas(), Qt::IntersectClip);
    const bool destacada = m->destacada(f);
    const bool pulsable = m->pulsable(f);
    // Background priority: hover on a pulsable row first, then the current row while the view has
    // focus, then the accent tint of a destacada row, then plain surface.
    QColor fondo = destacada ? c.accentSoft : c.surface;
    if (pulsable && vista_->filaBajoCursor() == f)
        fondo = conOpacidad(c.accent, 0.05);
    else if (vista_->hasFocus() && vista_->currentIndex().row() == f)
        fondo = conOpacidad(c.accent, 0.04);
    p->fillRect(r, fondo);
    // The card's border closes the last row.
    if (f + 1 < m->rowCount() || !vista_->pie().isEmpty())
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c.borderSubtle);
    if (destacada)
        p->fillRect(QRect(r.left(), r.top(), r.width(), 1), c.border);
    // A special row spans every column (setSpan in alReiniciarModelo), so this single index paints
    // the whole row through pintorEspecial and the cell painters are skipped.
    if (m->altoEspecial(f) > 0) {
        if (vista_->pintorEspecial())
            vista_->pintorEspecial()(*p, r.adjusted(0, 0, 0, -1), f);
        p->restore();
        return;
    }
    // Set after the background and separators, so only the content of an atenuada row is dimmed.
    if (m->atenuada(f))
        p->setOpacity(kAtenuada);
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);
    // The row reader runs again on every repaint of a visible cell, so its cost is paid per paint
    // and not per model reset.
    const AppCelda celda = m->celda(f, index.column());
    const Qt::Alignment al = m->columnas().at(index.column()).align;
    const QRect caja = contenido(r.adjusted(0, 0, 0, -1), index.column(), columnas);
    switch (celda.tipo) {
    case AppCelda::Tipo::texto:
        pintarTexto(*p, caja, celda, al);
        break;
    case AppCelda::Tipo::cifra:
        pintarCifra(*p, caja, celda, al);
        break;
    case AppCelda::Tipo::insignia: {
        const QSize s = AppStatusBadge::medida(celda.texto);
        // A badge wider than the box is squeezed to the box width; it is centred vertically with a
        // half-pixel offset.
        const int ancho = std::min(s.width(), caja.width());
        const QRectF b(xAlineado(caja, ancho, al), caja.center().y() - s.height() / 2.0 + 0.5, ancho, s.height());
        AppStatusBadge::pintar(*p, b, celda.texto, celda.colorEfectivo(), celda.fondoEfectivo());
        break;
    }
    case AppCelda::Tipo::icono:
        pintarIcono(*p, QRectF(caja), celda.icono, EstiloIcono::regular, 18, celda.colorEfectivo());
        break;
    case AppCelda::Tipo::acciones: {
        const QList<AccionFila> acciones = m->acciones(f);
        const QList<QRect> rects = vista_->rectsAcciones(f);
        // Buttons and their rects are paired by index, and any surplus in either list is ignored.
        // The hover chip is shown only on an enabled button under the cursor. Muted buttons are
        // drawn in the border colour, and a null colour role falls back to text2.
        for (int i = 0; i < acciones.size() && i < rects.size(); ++i) {
            const AccionFila &a = acciones[i];
            const QColor tinta = a.color ? c.*a.color : c.text2;
            if (a.habilitada() && vista_->filaBajoCursor() == f && vista_->accionBajoCursor() == i) {
                p->setPen(Qt::NoPen);
                p->setBrush(conOpacidad(tinta, 0.12));
                p->drawRoundedRect(QRectF(rects[i]), 6, 6);
            }
            pintarIcono(*p, QRectF(rects[i]), a.icono, EstiloIcono::regular, 16, a.habilitada() ? tinta : c.border);
        }
        break;
    }
    }
    p->restore();
}

// ---------------------------------------------------------------- view

namespace {
// The totals row under the rows: the cells of setPie() in the columns' boxes.
class PieTabla : public QWidget {
public:
    explicit PieTabla(AppTableView *vista) : QWidget(vista), vista_(vista) { setObjectName(QStringLiteral("totales")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const OrvaneColors &c = OrvaneColors::c();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Rounded only at the bottom, because the footer takes the card's lower corners from the
        // rows. A 2 px accent line on top is why the cells start at y = 2.
        p.fillPath(vista_->caminoRedondeado(rect(), false, true), c.surface);
        p.fillRect(QRect(0, 0, width(), 2), c.accent);
        p.setRenderHint(QPainter::TextAntialiasing);
        const AppTableModel *m = vista_->modelo();
        if (!m)
            return;
        const int n = int(m->columnas().size());
        for (int i = 0; i < n && i < vista_->pie().size(); ++i) {
            // Columns are placed with the view's own positions, which follow horizontal scrolling;
            // the constructor repaints the footer on every scroll for that reason.
            const QRect celda(vista_->columnViewportPosition(i), 2, vista_->columnWidth(i), height() - 2);
            const QRect caja = AppTableDelegate::contenido(celda, i, n);
            const AppCelda &a = vista_->pie().at(i);
            // Only cifra cells use the figure painter; badges, icons and actions given to setPie
            // are painted as text.
            if (a.tipo == AppCelda::Tipo::cifra)
                pintarCifra(p, caja, a, m->columnas().at(i).align);
            else
                pintarTexto(p, caja, a, m->columnas().at(i).align);
        }
    }

private:
    AppTableView *vista_;
};
}

AppTableView::AppTableView(QWidget *parent) : QTableView(parent)
{
    cabeceraVista_ = new AppTableHeaderView(this);
    setHorizontalHeader(cabeceraVista_);
    delegado_ = new AppTableDelegate(this);
    setItemDelegate(delegado_);
    pieVista_ = new PieTabla(this);
    pieVista_->hide();
    // The footer does not scroll with the viewport, so it is repainted whenever the horizontal
    // position changes.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, pieVista_, qOverload<>(&QWidget::update));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Allows rows as short as 8 px, for special rows with a small altoEspecial.
    verticalHeader()->setMinimumSectionSize(8);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    // Nothing can be selected, but currentIndex still moves, and the delegate uses it for the
    // keyboard highlight.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sideways only when the columns' minimums do not fit: before a code or an amount is cut.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The viewport is not auto-filled, because paintEvent paints the surface itself, rounded where
    // needed.
    viewport()->setAutoFillBackground(false);
    // A theme change can change fonts and compactness, so row heights and column widths are
    // computed again through alReiniciarModelo before repainting.
    alCambiarTema(this, [this] {
        verticalHeader()->setDefaultSectionSize(altoFila());
        QPalette pal = palette();
        pal.setColor(QPalette::Base, OrvaneColors::c().surface);
        setPalette(pal);
        alReiniciarModelo();
        viewport()->update();
        horizontalHeader()->viewport()->update();
        pieVista_->update();
    });
}

void AppTableView::setAltoFilas(int alto)
{
    altoFijo_ = alto;
    alReiniciarModelo();
}

int AppTableView::altoFila() const
{
    // A height set with setAltoFilas wins. Otherwise, for a 17 px text line, compact tables get
    // max(41, 35) = 41 and normal ones get max(49, 45) = 49.
    if (altoFijo_ > 0)
        return altoFijo_;
    const int texto = QFontMetrics(AppType::fuente(QStringLiteral("Inter"), 13.5)).height();
    return std::max(AppTheme::tablasCompactas() ? 41 : 49, texto + (AppTheme::tablasCompactas() ? 18 : 28));
}

void AppTableView::setModel(QAbstractItemModel *modelo)
{
    // Drops the previous model's connections to this view, so its signals no longer trigger
    // measuring.
    if (modelo_)
        disconnect(modelo_, nullptr, this, nullptr);
    // A model that is not an AppTableModel leaves modelo_ null. The delegate, header sections and
    // footer then paint nothing, and clicks reach only the base class.
    modelo_ = qobject_cast<AppTableModel *>(modelo);
    QTableView::setModel(modelo);
    if (modelo_) {
        connect(modelo_, &QAbstractItemModel::modelReset, this, &AppTableView::alReiniciarModelo);
        connect(modelo_, &QAbstractItemModel::rowsInserted, this, &AppTableView::alReiniciarModelo);
        connect(modelo_, &QAbstractItemModel::rowsRemoved, this, &AppTableView::alReiniciarModelo);
        // A data change keeps the row count, so only the widths are computed again; spans and row
        // heights are left as they are.
        connect(modelo_, &QAbstractItemModel::dataChanged, this, [this] {
            medirColumnas();
            repartirAnchos();
            updateGeometry();
        });
    }
    alReiniciarModelo();
}

void AppTableView::alReiniciarModelo()
{
    // Any model change can move rows under the stored indices, so hover and press state is dropped
    // before anything is measured.
    filaHover_ = accionHover_ = filaPresionada_ = accionPresionada_ = -1;
    clearSpans();
    if (!modelo_)
        return;
    verticalHeader()->setDefaultSectionSize(altoFila());
    const int columnas = modelo_->columnCount();
    // Walks every row rather than a sample, re-spanning and resizing each special row after
    // clearSpans.
    for (int f = 0; f < modelo_->rowCount(); ++f) {
        const int alto = modelo_->altoEspecial(f);
        if (alto <= 0)
            continue;
        if (columnas > 1)
            setSpan(f, 0, 1, columnas);
        setRowHeight(f, alto);
    }
    medirColumnas();
    repartirAnchos();
    updateGeometry();
}

void AppTableView::setCabecera(Cabecera c)
{
    cabecera_ = c;
    horizontalHeader()->viewport()->update();
}

void AppTableView::setSort(const QString &clave, bool ascendente)
{
    // Only records and repaints the header arrows; it emits nothing, so it is the way back after a
    // screen has sorted.
    sortKey_ = clave;
    ascendente_ = ascendente;
    horizontalHeader()->viewport()->update();
}

QString AppTableView::nombreIconoOrden(int columna) const
{
    if (!modelo_ || columna < 0 || columna >= modelo_->columnas().size() || modelo_->columnas().at(columna).sortKey.isEmpty())
        return {};
    // Only the active column shows the ascending icon when ascending; every other sortable column
    // shows the descending one, and a column without a key gets no icon.
    return modelo_->columnas().at(columna).sortKey == sortKey_ && ascendente_ ? QStringLiteral("sort-ascending")
                                                                               : QStringLiteral("sort-descending");
}

void AppTableView::pedirOrden(const QString &clave)
{
    // Emits only for a key that belongs to one of the columns.
    if (modelo_ && modelo_->columnaDeOrden(clave) >= 0)
        emit ordenPedido(clave);
}

void AppTableView::setAjustarAlContenido(bool ajustar)
{
    // In this mode the table asks for its full height with a fixed vertical policy and no vertical
    // scroll bar, and minimumSizeHint asks for the same height.
    ajustar_ = ajustar;
    setVerticalScrollBarPolicy(ajustar ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, ajustar ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    updateGeometry();
}

void AppTableView::setPie(QList<AppCelda> pie)
{
    pie_ = std::move(pie);
    pieVista_->setVisible(!pie_.isEmpty());
    updateGeometries();
    updateGeometry();
    pieVista_->update();
}

QSize AppTableView::sizeHint() const
{
    // As high as the rows: a layout gives less when there is less room, and the table scrolls.
    int alto = horizontalHeader()->sizeHint().height() + verticalHeader()->length();
    if (!pie_.isEmpty())
        alto += altoFila() + 2;
    if (desborda_)
        alto += horizontalScrollBar()->sizeHint().height();
    return {600, std::min(alto + 2 * frameWidth(), QWIDGETSIZE_MAX / 2)};
}

QSize AppTableView::minimumSizeHint() const
{
    if (ajustar_)
        return {120, sizeHint().height()};
    // Otherwise the table can shrink to its header plus two rows and scroll the rest.
    return {120, horizontalHeader()->sizeHint().height() + 2 * altoFila()};
}

int AppTableView::anchoCabecera(int columna) const
{
    if (!modelo_ || columna < 0 || columna >= modelo_->columnas().size())
        return 0;
    const AppTableColumn &col = modelo_->columnas().at(columna);
    const int icono = col.sortKey.isEmpty() ? 0 : int(kIconoOrden) + kSeparacionIcono;
    // Label width + 2 + sort icon + column padding. It is the floor of every column's minimum, so
    // headers rarely elide.
    return QFontMetrics(fuenteCabecera()).horizontalAdvance(col.label.toUpper()) + 2 + icono
           + relleno(columna, int(modelo_->columnas().size()));
}

int AppTableView::anchoNecesario(int fila, int columna) const
{
    // Out-of-range cells measure 0. For an actions cell, the row's button count sets the width.
    if (!modelo_ || fila < 0 || fila >= modelo_->rowCount() || columna < 0 || columna >= modelo_->columnCount())
        return 0;
    const AppCelda c = modelo_->celda(fila, columna);
    const int acciones = c.tipo == AppCelda::Tipo::acciones ? int(modelo_->acciones(fila).size()) : 0;
    return anchoContenido(c, acciones) + relleno(columna, modelo_->columnCount());
}

bool AppTableView::recortada(int fila, int columna) const
{
    // Special rows are never reported as cut, because they span all columns.
    if (!modelo_ || columna < 0 || columna >= modelo_->columnCount() || modelo_->altoEspecial(fila) > 0)
        return false;
    return anchoNecesario(fila, columna) > columnWidth(columna);
}

bool AppTableView::cabeceraRecortada(int columna) const
{
    return anchoCabecera(columna) > columnWidth(columna);
}

void AppTableView::medirColumnas()
{
    // Rebuilt from scratch, so the lists always have one entry per column; repartirAnchos compares
    // their size to the column count.
    minimos_.clear();
    deseados_.clear();
    if (!modelo_)
        return;
    const int columnas = int(modelo_->columnas().size());
    // At most kMuestra rows are looked at, so later rows never widen a column.
    const int filas = std::min(modelo_->rowCount(), kMuestra);
    for (int c = 0; c < columnas; ++c) {
        // Every cell of the first rows is measured; further down, only the texts at least as long
        // as the longest measured so far (a wider one is found without measuring thousands).
        int minimo = anchoCabecera(c), deseado = 0;
        // The longest lengths seen so far are counted in characters, kept apart for protected
        // cells and free text; masAcciones holds the largest button count met so far.
        int largoProtegida = -1, largoNombre = -1, masAcciones = -1;
        for (int f = 0; f < filas; ++f) {
            if (modelo_->altoEspecial(f) > 0)
                continue;
            const AppCelda celda = modelo_->celda(f, c);
            if (celda.tipo == AppCelda::Tipo::acciones) {
                // Actions are measured only in the first kMedidaCompleta rows, and only when a row
                // has more buttons than any earlier row.
                if (f < kMedidaCompleta) {
                    const int n = int(modelo_->acciones(f).size());
                    if (n > masAcciones) {
                        masAcciones = n;
                        minimo = std::max(minimo, anchoNecesario(f, c));
                    }
                }
                continue;
            }
            const int largo = int(std::max(celda.texto.size(), celda.detalle.size()));
            int &masLargo = celda.protegida() ? largoProtegida : largoNombre;
            // Past the first rows, a cell shorter than the longest of its kind is skipped. For
            // example, with 12 characters as the longest so far, a 10-character cell at row 500 is
            // not measured, and a 14-character one is measured and becomes the new longest.
            if (f >= kMedidaCompleta && largo < masLargo)
                continue;
            masLargo = std::max(masLargo, largo);
            const int ancho = anchoNecesario(f, c);
            // A protected cell forces its full width into the minimum. Free text adds at most
            // kMinNombre to the minimum and its full width to the desired width. For example, a
            // name needing 230 px gives minimum 150 and desired 230, while one needing 90 gives
            // minimum 90.
            minimo = std::max(minimo, celda.protegida() ? ancho : std::min(ancho, kMinNombre));
            if (!celda.protegida())
                deseado = std::max(deseado, ancho);
        }
        minimos_.append(minimo);
        deseados_.append(deseado);
    }
}

void AppTableView::repartirAnchos()
{
    // Skipped before the viewport has a width; resizeEvent runs it again once it has one.
    if (!modelo_ || viewport()->width() <= 0)
        return;
    const QList<AppTableColumn> &cols = modelo_->columnas();
    // Columns changed since the last measuring (setColumnas), so they are measured again before
    // sharing.
    if (minimos_.size() != cols.size())
        medirColumnas();
    // Fixed columns keep their width (at least their minimum); the others share the rest by flex,
    // none under its minimum, the names first when room is short (anchos_columnas); when the
    // minimums do not fit, the total passes the viewport and the table scrolls sideways.
    QList<anchos_columnas::Columna> reparto;
    // A column with a fixed width gets flex 0; any other gets its flex, with 0 or less counted as
    // 1.
    for (int i = 0; i < cols.size(); ++i)
        reparto.append({.minimo = minimos_.value(i), .deseado = deseados_.value(i), .flex = cols[i].ancho > 0 ? 0 : std::max(1, cols[i].flex),
                        .fijo = cols[i].ancho});
    const QList<int> anchos = anchos_columnas::repartir(reparto, viewport()->width());
    int total = 0;
    for (int i = 0; i < anchos.size(); ++i) {
        // Only sections whose width changed are resized, so unchanged columns trigger no header
        // signals.
        if (horizontalHeader()->sectionSize(i) != anchos[i])
            horizontalHeader()->resizeSection(i, anchos[i]);
        // Hidden columns do not count towards the overflow check.
        total += isColumnHidden(i) ? 0 : anchos[i];
    }
    // The sideways scroll bar takes height: the layout is told when it comes or goes.
    if (const bool desborda = total > viewport()->width(); desborda != desborda_) {
        desborda_ = desborda;
        updateGeometry();
    }
}

void AppTableView::updateGeometries()
{
    // The base sets the viewport's margins for the header (bottom 0); the totals row takes the
    // bottom again. The resizes this causes come back here and are left to this call.
    if (enGeometria_)
        return;
    // The guard stops resizeSection and setViewportMargins from starting another pass while this
    // one is still running.
    enGeometria_ = true;
    QTableView::updateGeometries();
    // The footer is one row tall plus its 2 px accent line, and it is reserved as the viewport's
    // bottom margin.
    const int pie = pie_.isEmpty() ? 0 : altoFila() + 2;
    const QMargins m = viewportMargins();
    if (m.bottom() != pie)
        setViewportMargins(m.left(), m.top(), m.right(), pie);
    ubicarPie();
    repartirAnchos();
    enGeometria_ = false;
}

void AppTableView::ubicarPie()
{
    if (pie_.isEmpty())
        return;
    const QRect v = viewport()->geometry();
    // Placed in that margin, just under the viewport, and raised so the scroll area's other
    // children do not cover it.
    pieVista_->setGeometry(v.left(), v.bottom() + 1, v.width(), altoFila() + 2);
    pieVista_->raise();
}

void AppTableView::resizeEvent(QResizeEvent *e)
{
    QTableView::resizeEvent(e);
    // Widths are shared again for the new viewport width, and the footer follows the viewport's
    // new geometry.
    repartirAnchos();
    ubicarPie();
}

void AppTableView::setRadio(int radio)
{
    radio_ = std::max(0, radio);
    // With radius 0 the widgets fill their own backgrounds, except the viewport, which paintEvent
    // fills. With a radius nothing fills itself, so the parent shows outside the rounded corners.
    for (QWidget *w : std::initializer_list<QWidget *>{this, viewport(), horizontalHeader(), horizontalHeader()->viewport(), pieVista_})
        w->setAutoFillBackground(radio_ == 0 && w != viewport());
    update();
}

QPainterPath AppTableView::caminoRedondeado(const QRectF &caja, bool arriba, bool abajo) const
{
    QPainterPath camino;
    // The radius is clamped to half the shorter side: a 100 × 30 box with radio 20 uses 15.
    const qreal r = std::min<qreal>(radio_, std::min(caja.width(), caja.height()) / 2);
    const qreal rt = arriba ? std::max<qreal>(0, r) : 0, rb = abajo ? std::max<qreal>(0, r) : 0;
    // Drawn corner by corner (clockwise from the top left), square where no radius is asked.
    camino.moveTo(caja.left() + rt, caja.top());
    camino.lineTo(caja.right() - rt, caja.top());
    if (rt > 0)
        camino.arcTo(QRectF(caja.right() - 2 * rt, caja.top(), 2 * rt, 2 * rt), 90, -90);
    camino.lineTo(caja.right(), caja.bottom() - rb);
    if (rb > 0)
        camino.arcTo(QRectF(caja.right() - 2 * rb, caja.bottom() - 2 * rb, 2 * rb, 2 * rb), 0, -90);
    camino.lineTo(caja.left() + rb, caja.bottom());
    if (rb > 0)
        camino.arcTo(QRectF(caja.left(), caja.bottom() - 2 * rb, 2 * rb, 2 * rb), 270, -90);
    camino.lineTo(caja.left(), caja.top() + rt);
    if (rt > 0)
        camino.arcTo(QRectF(caja.left(), caja.top(), 2 * rt, 2 * rt), 180, -90);
    camino.closeSubpath();
    return camino;
}

QPainterPath AppTableView::caminoFilas() const
{
    // The rows' bottom corners are rounded only when no footer takes them.
    return caminoRedondeado(viewport()->rect(), false, pie_.isEmpty());
}

bool AppTableView::enEsquina(const QRect &caja) const
{
    // Always false with a footer or without a radius. Otherwise it is true for boxes that reach
    // the bottom band: in a 400 px viewport with radius 12, a cell whose bottom is at 388 or
    // lower.
    if (radio_ <= 0 || !pie_.isEmpty())
        return false;
    return caja.bottom() >= viewport()->height() - radio_;
}

void AppTableView::paintEvent(QPaintEvent *e)
{
    {
        QPainter p(viewport());
        // Near the bottom corners the surface is filled through the rounded path, clipped to the
        // damaged rect; elsewhere a plain fill is enough.
        if (enEsquina(e->rect())) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setClipRect(e->rect());
            p.fillPath(caminoFilas(), OrvaneColors::c().surface);
        } else {
            p.fillRect(e->rect(), OrvaneColors::c().surface);
        }
    }
    QTableView::paintEvent(e);
}

// Button geometry for the first actions column only (the loop breaks there): n squares aligned
// like the column, centred in the row without its bottom pixel. Painting, hover, clicks, tooltips
// and rectAccion all use it.
QList<QRect> AppTableView::rectsAcciones(int fila) const
{
    QList<QRect> out;
    if (!modelo_ || fila < 0 || fila >= modelo_->rowCount())
        return out;
    const int columnas = modelo_->columnCount();
    for (int c = 0; c < columnas; ++c) {
        if (modelo_->celda(fila, c).tipo != AppCelda::Tipo::acciones)
            continue;
        const int n = int(modelo_->acciones(fila).size());
        const QRect celda(columnViewportPosition(c), rowViewportPosition(fila), columnWidth(c), rowHeight(fila) - 1);
        const QRect caja = AppTableDelegate::contenido(celda, c, columnas);
        const int ancho = n * kLadoAccion + std::max(0, n - 1) * kSeparacionAcciones;
        int x = xAlineado(caja, ancho, modelo_->columnas().at(c).align);
        const int y = caja.center().y() - kLadoAccion / 2 + 1;
        for (int i = 0; i < n; ++i) {
            out.append(QRect(x, y, kLadoAccion, kLadoAccion));
            x += kLadoAccion + kSeparacionAcciones;
        }
        break;
    }
    return out;
}

QRect AppTableView::rectAccion(int fila, const QString &nombre) const
{
    if (!modelo_ || fila < 0)
        return {};
    // Finds a button's rect by its action name, or returns an empty rect when no action of that
    // row has the name.
    const QList<AccionFila> acciones = modelo_->acciones(fila);
    const QList<QRect> rects = rectsAcciones(fila);
    for (int i = 0; i < acciones.size() && i < rects.size(); ++i)
        if (acciones[i].nombre == nombre)
            return rects[i];
    return {};
}

int AppTableView::accionEn(int fila, const QPoint &p) const
{
    // Returns the index of the button under p, or -1 between buttons and outside the actions
    // column.
    const QList<QRect> rects = rectsAcciones(fila);
    for (int i = 0; i < rects.size(); ++i)
        if (rects[i].contains(p))
            return i;
    return -1;
}

void AppTableView::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    const int fila = rowAt(pos.y());
    const int accion = fila >= 0 ? accionEn(fila, pos) : -1;
    // On a change, only the old and new rows' strips are repainted, not the whole viewport.
    if (fila != filaHover_ || accion != accionHover_) {
        const int antes = filaHover_;
        filaHover_ = fila;
        accionHover_ = accion;
        for (int f : {antes, fila})
            if (f >= 0)
                viewport()->update(QRect(0, rowViewportPosition(f), viewport()->width(), rowHeight(f)));
    }
    bool mano = false;
    // The hand cursor shows over an enabled button or a pulsable row. A muted button inside a
    // pulsable row shows the arrow.
    if (modelo_ && fila >= 0) {
        if (accion >= 0)
            mano = modelo_->acciones(fila).value(accion).habilitada();
        else
            mano = modelo_->pulsable(fila);
    }
    viewport()->setCursor(mano ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QTableView::mouseMoveEvent(e);
}

void AppTableView::leaveEvent(QEvent *e)
{
    // Clears hover when the pointer leaves, so no row stays tinted.
    if (filaHover_ >= 0) {
        filaHover_ = accionHover_ = -1;
        viewport()->update();
    }
    QTableView::leaveEvent(e);
}

void AppTableView::mousePressEvent(QMouseEvent *e)
{
    // Focus is taken first, so Return and Space work right after a click.
    setFocus(Qt::MouseFocusReason);
    if (e->button() != Qt::LeftButton) {
        QTableView::mousePressEvent(e);
        return;
    }
    const QPoint pos = e->position().toPoint();
    filaPresionada_ = rowAt(pos.y());
    // Only left presses are recorded; the base press handling is not called, so it neither selects
    // nor starts a drag.
    accionPresionada_ = filaPresionada_ >= 0 ? accionEn(filaPresionada_, pos) : -1;
    // The cell pressed becomes current (column 0 would scroll a wide table back to its start).
    if (filaPresionada_ >= 0)
        setCurrentIndex(model()->index(filaPresionada_, std::max(0, columnAt(pos.x()))));
    e->accept();
}

void AppTableView::mouseReleaseEvent(QMouseEvent *e)
{
    // Other buttons, or a view with no kit model, go to the base class.
    if (e->button() != Qt::LeftButton || !modelo_) {
        QTableView::mouseReleaseEvent(e);
        return;
    }
    const QPoint pos = e->position().toPoint();
    const int fila = rowAt(pos.y());
    const int accion = fila >= 0 ? accionEn(fila, pos) : -1;
    // A click counts only when release lands on the same row and the same button, or the same
    // non-button area, as the press; dragging off cancels it.
    const bool mismo = fila >= 0 && fila == filaPresionada_ && accion == accionPresionada_;
    filaPresionada_ = accionPresionada_ = -1;
    e->accept();
    if (!mismo)
        return;
    if (accion >= 0) {
        // A copy: the action may reload the list, and the model with it.
        const std::function<void()> f = modelo_->acciones(fila).value(accion).alPulsar;
        if (f)
            f();
        return;
    }
    // Outside the buttons, a click on a pulsable row emits filaPulsada; on any other row it does
    // nothing.
    if (modelo_->pulsable(fila))
        emit filaPulsada(fila);
}

void AppTableView::keyPressEvent(QKeyEvent *e)
{
    // Return, Enter and Space act like a click on the current row when it is pulsable. Other keys
    // move the current index through the base class.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && modelo_ && currentIndex().isValid()) {
        const int fila = currentIndex().row();
        if (modelo_->pulsable(fila)) {
            emit filaPulsada(fila);
            return;
        }
    }
    QTableView::keyPressEvent(e);
    // The whole viewport is repainted, because the focus tint follows currentIndex.
    viewport()->update();
}

bool AppTableView::viewportEvent(QEvent *e)
{
    // Tooltip precedence: an action's tooltip, then the cell's ayuda, then the full text of a cut
    // cell. Special rows get none. With no text the tooltip is hidden, and the event is consumed
    // either way.
    if (e->type() == QEvent::ToolTip && modelo_) {
        auto *h = static_cast<QHelpEvent *>(e);
        const int fila = rowAt(h->pos().y());
        const int columna = columnAt(h->pos().x());
        QString texto;
        if (fila >= 0) {
            const int accion = accionEn(fila, h->pos());
            if (accion >= 0) {
                texto = modelo_->acciones(fila).value(accion).tooltip;
            } else if (columna >= 0 && modelo_->altoEspecial(fila) <= 0) {
                const AppCelda c = modelo_->celda(fila, columna);
                const QRect celda(columnViewportPosition(columna), rowViewportPosition(fila), columnWidth(columna), rowHeight(fila));
                if (!c.ayuda.isEmpty())
                    texto = c.ayuda;
                else if (textoCortado(c, AppTableDelegate::contenido(celda, columna, modelo_->columnCount())))
                    texto = c.texto;
            }
        }
        if (texto.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(h->globalPos(), texto, viewport());
        return true;
    }
    return QTableView::viewportEvent(e);
}
