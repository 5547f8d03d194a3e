/*
 * Lays out a run of text with clickable links that wraps like a paragraph. FlujoLayout places
 * items left to right, starts a new line when the next item does not fit, aligns each line and
 * centres items vertically within it; colocar both measures and places. TextoConEnlaces turns
 * plain text into one QLabel per word and adds EnlaceTexto labels for links, all in one
 * FlujoLayout, so lines break between words and links.
 */
#include "widgets/texto_enlaces.h"

#include "theme/app_theme.h"

#include <QMouseEvent>

// ---------------------------------------------------------------- FlujoLayout

FlujoLayout::FlujoLayout(QWidget *padre, Qt::Alignment alineacion, int espacioH, int espacioV)
    : QLayout(padre), alineacion_(alineacion), espacioH_(espacioH), espacioV_(espacioV)
{
    setContentsMargins(0, 0, 0, 0);
}

FlujoLayout::~FlujoLayout()
{
    // The layout owns its items and deletes them.
    while (QLayoutItem *i = takeAt(0))
        delete i;
}

void FlujoLayout::addItem(QLayoutItem *item) { items_.append(item); }
int FlujoLayout::count() const { return int(items_.size()); }
QLayoutItem *FlujoLayout::itemAt(int i) const { return items_.value(i); }
// Out-of-range indexes give nullptr.
QLayoutItem *FlujoLayout::takeAt(int i) { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }

int FlujoLayout::heightForWidth(int ancho) const
{
    return colocar(QRect(0, 0, ancho, 0), false);
}

QSize FlujoLayout::sizeHint() const
{
    // The preferred size puts every item on one row; the width counts a gap after each item.
    int ancho = 0;
    int alto = 0;
    for (QLayoutItem *i : items_) {
        ancho += i->sizeHint().width() + espacioH_;
        alto = qMax(alto, i->sizeHint().height());
    }
    return {ancho, alto};
}

QSize FlujoLayout::minimumSize() const
{
    // The minimum is the largest item's minimum, enough for one item per line.
    QSize s;
    for (QLayoutItem *i : items_)
        s = s.expandedTo(i->minimumSize());
    return s;
}

void FlujoLayout::setGeometry(const QRect &r)
{
    QLayout::setGeometry(r);
    colocar(r, true);
}

int FlujoLayout::colocar(const QRect &r, bool aplicar) const
{
    QList<QList<QLayoutItem *>> lineas(1);
    int ancho = 0;
    for (QLayoutItem *i : items_) {
        const int w = i->sizeHint().width();
        // A new line starts only when the current one already has an item, so an item wider than
        // the whole width still gets a line of its own. With width 100, gap 4 and items 60 and 50:
        // 60 + 4 + 50 = 114 > 100, so the 50 wraps.
        if (!lineas.last().isEmpty() && ancho + espacioH_ + w > r.width()) {
            lineas.append(QList<QLayoutItem *>());
            ancho = 0;
        }
        ancho += (lineas.last().isEmpty() ? 0 : espacioH_) + w;
        lineas.last().append(i);
    }
    int y = r.y();
    for (const auto &linea : lineas) {
        int alto = 0, total = 0;
        for (QLayoutItem *i : linea) {
            alto = qMax(alto, i->sizeHint().height());
            total += i->sizeHint().width();
        }
        // Gaps lie only between items.
        total += qMax(0, int(linea.size()) - 1) * espacioH_;
        int x = r.x();
        // Each line is aligned on its own; a line wider than the rectangle starts at its left
        // edge.
        if (alineacion_ & Qt::AlignHCenter)
            x += qMax(0, (r.width() - total) / 2);
        else if (alineacion_ & Qt::AlignRight)
            x += qMax(0, r.width() - total);
        for (QLayoutItem *i : linea) {
            const QSize s = i->sizeHint();
            if (aplicar)
                i->setGeometry(QRect(QPoint(x, y + (alto - s.height()) / 2), s));
            x += s.width() + espacioH_;
        }
        y += alto + espacioV_;
    }
    // Drops the gap after the last line: two lines of 20 px with a 4 px gap give 44.
    return qMax(0, y - r.y() - espacioV_);
}

// ---------------------------------------------------------------- EnlaceTexto

EnlaceTexto::EnlaceTexto(const QString &texto, std::function<void()> alPulsar, qreal tamPx, QWidget *parent)
    : QLabel(texto, parent), alPulsar_(std::move(alPulsar))
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(texto);
    QFont f = AppType::fuente(QStringLiteral("Inter"), tamPx, 600);
    setFont(f);
    // The accent colour is reapplied through alCambiarTema; hovering only toggles the underline.
    alCambiarTema(this, [this] { estilo(false); });
}

void EnlaceTexto::estilo(bool subrayado)
{
    QFont f = font();
    f.setUnderline(subrayado);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, OrvaneColors::c().accent);
    setPalette(p);
}

void EnlaceTexto::enterEvent(QEnterEvent *)
{
    estilo(true);
}

void EnlaceTexto::leaveEvent(QEvent *)
{
    estilo(false);
}

void EnlaceTexto::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()))
        return;
    // The callback is copied before emitting, so a slot that deletes the link does not leave the
    // call on a freed member.
    auto f = alPulsar_;
    emit pulsado();
    if (f)
        f();
}

// ---------------------------------------------------------------- TextoConEnlaces

TextoConEnlaces::TextoConEnlaces(Qt::Alignment alineacion, qreal tamPx, QWidget *parent)
    : QWidget(parent), flujo_(new FlujoLayout(this, alineacion)), tam_(tamPx)
{
}

void TextoConEnlaces::agregarTexto(const QString &texto)
{
    // Each word keeps the blank after it, so the words sit at their natural distance.
    QStringList trozos;
    QString actual;
    for (const QChar ch : texto) {
        actual += ch;
        // Example: "see  the" becomes "see ", " ", "the"; each piece becomes its own label so the
        // flow can break between words.
        if (ch == QLatin1Char(' ')) {
            trozos << actual;
            actual.clear();
        }
    }
    if (!actual.isEmpty())
        trozos << actual;
    for (const QString &t : std::as_const(trozos)) {
        auto *l = new QLabel(t, this);
        l->setFont(AppType::fuente(QStringLiteral("Inter"), tam_, 400));
        // Plain words take the text3 colour, reapplied through alCambiarTema.
        alCambiarTema(l, [l] {
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, OrvaneColors::c().text3);
            l->setPalette(p);
        });
        flujo_->addWidget(l);
    }
}

EnlaceTexto *TextoConEnlaces::agregarEnlace(const QString &texto, std::function<void()> alPulsar)
{
    auto *e = new EnlaceTexto(texto, std::move(alPulsar), tam_, this);
    flujo_->addWidget(e);
    return e;
}
