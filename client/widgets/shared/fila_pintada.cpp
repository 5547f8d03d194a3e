/*
 * Supplies the painting helpers for delegate-drawn list rows. Fonts are held in one static cache
 * that is rebuilt only when the text scale changes, and icons in a static pixmap cache.
 * pintarTextos paints the two text lines and tells a Delegado whether it shortened them; the
 * Delegado reads this back later to decide the row's tooltip.
 */
#include "widgets/shared/fila_pintada.h"

#include <QHelpEvent>
#include <QListView>
#include <QToolTip>
#include <QPainter>
#include <QPixmap>

#include "theme/app_theme.h"
#include "theme/orvane_colors.h"

namespace fila_pintada {
namespace {
// escala starts at 0, so the first call builds the fonts; after that they are rebuilt only when
// AppTheme::escalaTexto() returns a different value.
struct Fuentes {
    qreal escala = 0;
    QFont nombre, detalle, cifra, insignia;
};

const Fuentes &fuentes()
{
    static Fuentes f;
    if (f.escala != AppTheme::escalaTexto()) {
        f.escala = AppTheme::escalaTexto();
        f.nombre = AppType::fuente(QStringLiteral("Inter"), 13.5, 600);
        f.detalle = AppType::fuente(AppTextStyle::caption);
        f.cifra = AppType::fuente(QStringLiteral("JetBrains Mono"), 13, 700);
        f.insignia = AppType::fuente(QStringLiteral("Inter"), 10.5, 700, 0.4);
    }
    return f;
}
}

const QFont &fuenteNombre() { return fuentes().nombre; }
const QFont &fuenteDetalle() { return fuentes().detalle; }
const QFont &fuenteCifra() { return fuentes().cifra; }
const QFont &fuenteInsignia() { return fuentes().insignia; }

int altoFila(int minimo, int margen)
{
    // For example, a 17 px name line, a 15 px detail line and the 2 px gap make 34; with margen 8
    // that is 50, and minimo 44 leaves 50.
    const int texto = QFontMetrics(fuenteNombre()).height() + QFontMetrics(fuenteDetalle()).height() + 2;
    return std::max(minimo, texto + 2 * margen);
}

void prepararLista(QListView *lista)
{
    lista->setFrameShape(QFrame::NoFrame);
    lista->setSelectionMode(QAbstractItemView::NoSelection);
    lista->setMouseTracking(true);
    lista->setUniformItemSizes(true);
    lista->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The stylesheet is set from the theme callback so the surface colour follows a theme change,
    // and the viewport is repainted to match.
    alCambiarTema(lista, [lista] {
        lista->setStyleSheet(QStringLiteral("QListView { background: %1; border: none; }").arg(OrvaneColors::c().surface.name()));
        lista->viewport()->update();
    });
}

void pintarIcono(QPainter &p, const QRectF &caja, const QString &nombre, qreal tam, const QColor &color, EstiloIcono estilo)
{
    static QHash<QString, QPixmap> guardados;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The key includes the device pixel ratio, so each screen density gets its own pixmap.
    const QString clave = QStringLiteral("%1/%2/%3/%4/%5").arg(nombre).arg(int(estilo)).arg(tam).arg(color.rgba(), 0, 16).arg(dpr);
    auto it = guardados.constFind(clave);
    if (it == guardados.constEnd())
        it = guardados.insert(clave, pixmapIcono(nombre, estilo, tam, color));
    // The pixmap's logical size is its pixel size divided by its pixel ratio, and that size is
    // centred on caja.
    const QSizeF lado = QSizeF(it->size()) / it->devicePixelRatio();
    p.drawPixmap(QRectF(caja.center() - QPointF(lado.width() / 2, lado.height() / 2), lado), *it, QRectF(it->rect()));
}

void pintarMarca(QPainter &p, const QRectF &caja, const QString &icono, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(conOpacidad(color, 0.12));
    p.drawRoundedRect(caja, 9, 9);
    pintarIcono(p, caja, icono, 17, color);
}

qreal altoNombre()
{
    return QFontMetricsF(fuenteNombre()).height();
}

qreal arribaNombre(const QRectF &fila)
{
    // Centres the block of name, 2 px gap and detail vertically on the row and returns the block's
    // top.
    return fila.center().y() - (altoNombre() + 2 + QFontMetricsF(fuenteDetalle()).height()) / 2;
}

qreal pintarTextos(QPainter &p, const QRectF &fila, qreal x, qreal ancho, const QString &nombre, const QString &detalle, qreal reserva,
                   const Delegado *delegado, int indice)
{
    const OrvaneColors &c = OrvaneColors::c();
    const QFontMetrics fmN(fuenteNombre()), fmD(fuenteDetalle());
    const qreal y = arribaNombre(fila);
    // The name gives up reserva for a mark drawn after it; the detail may use the whole width.
    const QString cortado = fmN.elidedText(nombre, Qt::ElideRight, int(ancho - reserva));
    const QString detalleCortado = fmD.elidedText(detalle, Qt::ElideRight, int(ancho));
    p.setFont(fuenteNombre());
    p.setPen(c.text1);
    p.drawText(QRectF(x, y, ancho, fmN.height()), Qt::AlignLeft | Qt::AlignVCenter, cortado);
    p.setFont(fuenteDetalle());
    p.setPen(c.text3);
    p.drawText(QRectF(x, y + fmN.height() + 2, ancho, fmD.height()), Qt::AlignLeft | Qt::AlignVCenter, detalleCortado);
    // The row is noted as empty when neither text was cut; otherwise it is noted with the whole
    // name, followed by the detail on a new line when there is one.
    if (delegado)
        delegado->anotar(indice, cortado == nombre && detalleCortado == detalle
                                     ? QString()
                                     : (detalle.isEmpty() ? nombre : nombre + QLatin1Char('\n') + detalle));
    return x + fmN.horizontalAdvance(cortado);
}

// Const so that paint code, which holds a const delegate, can still note rows; the hash is mutable
// for that reason.
void Delegado::anotar(int fila, const QString &entero) const
{
    if (entero.isEmpty())
        recortadas_.remove(fila);
    else
        recortadas_.insert(fila, entero);
}

// Handles only tooltip events on valid rows. It returns true even when hiding, so the base
// delegate never shows a tooltip of its own for those rows.
bool Delegado::helpEvent(QHelpEvent *e, QAbstractItemView *vista, const QStyleOptionViewItem &opcion, const QModelIndex &index)
{
    if (e->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(e, vista, opcion, index);
    const QString entero = recortada(index.row());
    if (entero.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(e->globalPos(), entero, vista->viewport(), opcion.rect);
    return true;
}
}
