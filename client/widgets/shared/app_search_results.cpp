/*
 * Builds the drop-down of search results on an elevated surface. The panel shows rows through a
 * scroll area or, with no items, an empty message. Rows come from a caller factory by index and
 * are rebuilt on every setter. Tiles are the clickable rows, and atenderTecla moves a highlight
 * among the visible tiles under a widget. The footer button draws itself to match the panel's
 * rounded bottom through a property that setFooter sets.
 */
#include "widgets/shared/app_search_results.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "theme/app_fonts.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_button.h"


namespace {
class SeparadorIndentado : public QWidget {
public:
    explicit SeparadorIndentado(QWidget *p) : QWidget(p) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The first 60 px are left empty, so the line starts indented from the left edge.
        QPainter(this).fillRect(QRect(60, 0, width() - 60, 1), OrvaneColors::c().borderSubtle);
    }
};
}

AppSearchResultsPanel::AppSearchResultsPanel(QWidget *parent) : QWidget(parent)
{
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    superficie_ = new OrvaneSurface(OrvaneElevation::e2, 20, this);
    raiz->addWidget(superficie_);
    scroll_ = new QScrollArea(superficie_);
    // The scroll area never takes the keyboard focus.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista_ = new QWidget;
    filas_ = new QVBoxLayout(lista_);
    filas_->setContentsMargins(0, 10, 0, 10);
    filas_->setSpacing(0);
    scroll_->setWidget(lista_);
    superficie_->contenido()->addWidget(scroll_);
    vacioCaja_ = new QWidget(superficie_);
    auto *cv = new QVBoxLayout(vacioCaja_);
    cv->setContentsMargins(20, 20, 20, 20);
    vacio_ = AppType::etiqueta(QString(), AppTextStyle::bodyMuted, nullptr, vacioCaja_);
    vacio_->setWordWrap(true);
    cv->addWidget(vacio_);
    superficie_->contenido()->addWidget(vacioCaja_);
    // Fires on every scroll step within 48 px of the bottom, not once, so the receiver may get
    // several signals in a row.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (v >= scroll_->verticalScrollBar()->maximum() - 48)
            emit cercaDelFinal();
    });
    reconstruir();
}

void AppSearchResultsPanel::setItems(int count, std::function<QWidget *(int)> crear)
{
    // A negative count is treated as zero, which shows the empty message.
    count_ = qMax(0, count);
    crear_ = std::move(crear);
    reconstruir();
}

void AppSearchResultsPanel::setEmptyText(const QString &t) { vacio_->setText(t); }
QString AppSearchResultsPanel::emptyText() const { return vacio_->text(); }
bool AppSearchResultsPanel::muestraVacio() const { return count_ == 0; }

void AppSearchResultsPanel::setFooter(QWidget *pie)
{
    // The previous footer is deleted before the new one is stored. A null pointer just removes it.
    delete pie_;
    pie_ = pie;
    if (pie) {
        // The footer reads this 19 px radius in its paintEvent to round its bottom corners.
        pie->setProperty("_radioInferior", 19.0);
        superficie_->contenido()->addWidget(pie);
    }
}

void AppSearchResultsPanel::setMaxHeight(int alto)
{
    maxAlto_ = alto;
    reconstruir();
}

void AppSearchResultsPanel::setLoadingMore(bool cargando)
{
    cargandoMas_ = cargando;
    reconstruir();
}

void AppSearchResultsPanel::setAncho(int ancho)
{
    // Adds the e2 shadow margins on both sides, so the visible surface is `ancho` wide. Zero or
    // negative values are ignored.
    if (ancho > 0)
        setFixedWidth(ancho + margenSombra(OrvaneElevation::e2).left() + margenSombra(OrvaneElevation::e2).right());
}

void AppSearchResultsPanel::reconstruir()
{
    // Rows are destroyed on each rebuild, so the factory must return new widgets every time.
    while (QLayoutItem *i = filas_->takeAt(0)) {
        delete i->widget();
        delete i;
    }
    const bool hay = count_ > 0;
    scroll_->setVisible(hay);
    vacioCaja_->setVisible(!hay);
    if (!hay)
        return;
    for (int i = 0; i < count_; ++i) {
        // Separators go only between rows. A null result from the factory still leaves its
        // separator.
        if (i > 0)
            filas_->addWidget(new SeparadorIndentado(lista_));
        if (crear_)
            if (QWidget *w = crear_(i))
                filas_->addWidget(w);
    }
    // The loader row follows the items when more are loading, with a separator above it.
    if (cargandoMas_) {
        filas_->addWidget(new SeparadorIndentado(lista_));
        auto *fila = new QWidget(lista_);
        auto *h = new QHBoxLayout(fila);
        h->setContentsMargins(0, 14, 0, 14);
        auto *l = new AppLoader(18, {}, fila);
        l->setStroke(2);
        l->setInmediato(true);
        h->addWidget(l, 0, Qt::AlignCenter);
        filas_->addWidget(fila);
    }
    lista_->adjustSize();
    // The scroll area is as tall as the list up to maxAlto_. A 250 px list with a 400 px limit
    // gets 250 px; a longer one scrolls.
    scroll_->setFixedHeight(qMin(maxAlto_, lista_->sizeHint().height()));
}

// ---------------------------------------------------------------- tiles and footer

namespace {
class CajaIconoSuave : public QWidget {
public:
    CajaIconoSuave(const QString &icono, QWidget *p) : QWidget(p), icono_(icono) { setFixedSize(36, 36); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(OrvaneColors::c().accentSoft);
        p.drawRoundedRect(QRectF(rect()), 9, 9);
        pintarIcono(p, rect(), icono_, EstiloIcono::regular, 20, OrvaneColors::c().accent);
    }

private:
    QString icono_;
};
}

AppSearchResultTile::AppSearchResultTile(const QString &icono, const QString &titulo, const QString &subtitulo,
                                         std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
{
    auto *raiz = new QHBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    auto *p = new OrvanePressable(this);
    p->setRadio(0);
    p->setTinte(&OrvaneColors::accent);
    p->setPadding(QMargins(16, 10, 16, 10));
    p->setEtiquetaAccesible(titulo + QStringLiteral(", ") + subtitulo);
    p->contenido()->setSpacing(12);
    p->contenido()->addWidget(new CajaIconoSuave(icono, p));
    auto *col = new QVBoxLayout;
    col->setSpacing(1);
    auto *t = AppType::etiqueta(titulo, AppTextStyle::body, nullptr, p);
    QFont ft = t->font();
    ft.setWeight(QFont::Bold);
    t->setFont(ft);
    auto *s = AppType::etiqueta(subtitulo, AppTextStyle::caption, &OrvaneColors::text3, p);
    QFont fs = s->font();
    fs.setWeight(QFont::DemiBold);
    s->setFont(fs);
    col->addWidget(t);
    col->addWidget(s);
    p->contenido()->addLayout(col, 1);
    onTap_ = std::move(onTap);
    // The tap goes through a guarded pointer, so a tap after this tile is destroyed does nothing.
    QPointer<AppSearchResultTile> yo(this);
    p->setOnTap([yo] {
        if (yo)
            yo->activar();
    });
    raiz->addWidget(p);
}

void AppSearchResultTile::setResaltada(bool valor)
{
    if (resaltada_ == valor)
        return;
    resaltada_ = valor;
    update();
}

void AppSearchResultTile::activar()
{
    // The tap may close the list and delete this row: it runs from a copy.
    if (auto f = onTap_)
        f();
}

void AppSearchResultTile::paintEvent(QPaintEvent *)
{
    // The highlight only fills the background. Hover and press feedback come from the pressable.
    if (resaltada_)
        QPainter(this).fillRect(rect(), OrvaneColors::c().accentSoft);
}

bool AppSearchResultTile::atenderTecla(QWidget *lista, const QKeyEvent *e)
{
    const int k = e->key();
    // Only Up, Down, Return and Enter are handled. Other keys, or a null list, return false so the
    // caller can process them.
    if (!lista || !(k == Qt::Key_Down || k == Qt::Key_Up || k == Qt::Key_Return || k == Qt::Key_Enter))
        return false;
    QList<AppSearchResultTile *> filas;
    // Tiles are taken in findChildren order, and ones hidden relative to the list are skipped.
    for (AppSearchResultTile *t : lista->findChildren<AppSearchResultTile *>())
        if (t->isVisibleTo(lista))
            filas.append(t);
    if (filas.isEmpty())
        return false;
    int actual = -1;
    // If several tiles are highlighted, the last one counts as current.
    for (int i = 0; i < filas.size(); ++i)
        if (filas.at(i)->resaltada())
            actual = i;
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        // Enter with nothing highlighted activates the only tile when there is exactly one.
        if (actual < 0 && filas.size() == 1)
            actual = 0;
        if (actual >= 0) {
            filas.at(actual)->activar();
            return true;
        }
    }
    // With nothing highlighted, Up, Down and an unhandled Enter all land on the first tile. Moving
    // past either end stays on it.
    const int destino = k == Qt::Key_Up ? qMax(0, actual - 1) : qMin(int(filas.size()) - 1, actual + 1);
    for (int i = 0; i < filas.size(); ++i)
        filas.at(i)->setResaltada(i == destino);
    // The highlighted row in sight inside its scroll area.
    for (QWidget *w = filas.at(destino)->parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            // Scrolls the nearest enclosing scroll area with no extra margin, so the highlighted
            // tile is in view.
            area->ensureWidgetVisible(filas.at(destino), 0, 0);
            break;
        }
    return true;
}

AppSearchFooterButton::AppSearchFooterButton(const QString &label, std::function<void()> onPressed, QWidget *parent)
    : QWidget(parent)
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 7, 0, 6);
    l->addWidget(AppButton::ghost(label, {.icono = QStringLiteral("plus"), .onPressed = std::move(onPressed)}, this));
}

void AppSearchFooterButton::paintEvent(QPaintEvent *)
{
    // Inside a results panel the footer follows the panel's rounded bottom corners.
    const qreal r = property("_radioInferior").toReal();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath forma;
    const QRectF b = rect();
    forma.moveTo(b.topLeft());
    forma.lineTo(b.topRight());
    forma.lineTo(b.right(), b.bottom() - r);
    // The bottom corners are quadratic curves through the rectangle's corner points, so they round
    // off by r.
    forma.quadTo(b.bottomRight(), QPointF(b.right() - r, b.bottom()));
    forma.lineTo(b.left() + r, b.bottom());
    forma.quadTo(b.bottomLeft(), QPointF(b.left(), b.bottom() - r));
    forma.closeSubpath();
    p.fillPath(forma, OrvaneColors::c().surfaceAlt);
    // A 1 px line along the top separates the footer from the rows above.
    p.fillRect(QRect(0, 0, width(), 1), OrvaneColors::c().borderSubtle);
}

