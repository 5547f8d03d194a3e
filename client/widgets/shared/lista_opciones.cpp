#include "widgets/shared/lista_opciones.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "utils/texto_busqueda.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_text_field.h"

namespace {
constexpr int kAltoFila = 40, kAltoMax = 360, kAnchoMax = 440;
constexpr int kRolElegida = Qt::UserRole + 1, kRolIndice = Qt::UserRole + 2, kRolTitulo = Qt::UserRole + 3;

// One entry: hover and current rows tinted, the field's value in bold (with a checked circle in the
// filter style), long texts cut with an ellipsis (the full text is the tooltip).
class Delegado : public QStyledItemDelegate {
public:
    Delegado(ListaOpciones::Estilo estilo, QObject *padre) : QStyledItemDelegate(padre), estilo_(estilo) {}
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &i) const override
    {
        if (i.data(kRolTitulo).toBool())
            return {120, QFontMetrics(AppType::fuente(AppTextStyle::label)).height() + (i.row() > 0 ? 22 : 14)};
        return {120, qMax(kAltoFila, QFontMetrics(AppType::fuente(AppTextStyle::body)).height() + 20)};
    }
    void paint(QPainter *p, const QStyleOptionViewItem &op, const QModelIndex &i) const override
    {
        const OrvaneColors &c = OrvaneColors::c();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (i.data(kRolTitulo).toBool()) {
            // A group heading: a line above it (but for the first), the title in the label style.
            QRectF r = QRectF(op.rect).adjusted(12, 0, -12, 0);
            if (i.row() > 0) {
                p->fillRect(QRectF(op.rect.left() + 8, op.rect.top() + 4, op.rect.width() - 16, 1), c.borderSubtle);
                r.setTop(r.top() + 8);
            }
            p->setFont(AppType::fuente(AppTextStyle::labelMuted));
            p->setPen(c.text3);
            p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, i.data(Qt::DisplayRole).toString());
            p->restore();
            return;
        }
        const QRectF r = QRectF(op.rect).adjusted(4, 1, -4, -1);
        const bool actual = op.state & QStyle::State_Selected;
        const bool hover = op.state & QStyle::State_MouseOver;
        if (actual || hover) {
            p->setPen(Qt::NoPen);
            p->setBrush(actual ? c.accentSoft : c.surfaceAlt);
            p->drawRoundedRect(r, 7, 7);
        }
        const bool elegida = i.data(kRolElegida).toBool();
        qreal x = r.left() + 12;
        if (estilo_ == ListaOpciones::Estilo::filtro) {
            pintarIcono(*p, QRectF(x, r.top(), 14, r.height()), elegida ? QStringLiteral("check-circle") : QStringLiteral("circle"),
                        elegida ? EstiloIcono::fill : EstiloIcono::regular, 14, elegida ? c.accent : c.text3);
            x += 14 + 10;
        }
        QFont f = AppType::fuente(AppTextStyle::body);
        f.setWeight(elegida ? QFont::DemiBold : QFont::Normal);
        p->setFont(f);
        p->setPen(elegida ? c.accent : c.text1);
        const QRectF rt(x, r.top(), r.right() - 12 - x, r.height());
        p->drawText(rt, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(f).elidedText(i.data(Qt::DisplayRole).toString(), Qt::ElideRight, int(rt.width())));
        p->restore();
    }

private:
    ListaOpciones::Estilo estilo_;
};
}

ListaOpciones *ListaOpciones::abrir(QWidget *ancla, QList<OpcionLista> opciones, Estilo estilo)
{
    auto *l = new ListaOpciones(ancla, std::move(opciones), estilo);
    l->colocar(ancla);
    l->show();
    if (l->filtro_)
        l->filtro_->setFocus(Qt::PopupFocusReason);
    else
        l->lista_->setFocus(Qt::PopupFocusReason);
    return l;
}

ListaOpciones::ListaOpciones(QWidget *ancla, QList<OpcionLista> opciones, Estilo estilo)
    : QWidget(ancla, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), opciones_(std::move(opciones)),
      estilo_(estilo)
{
    setObjectName(QStringLiteral("listaOpciones"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(5, 5, 5, 5);
    col->setSpacing(4);
    if (opciones_.size() > kUmbralFiltro) {
        // The filter in the kit's field box, with the magnifier of the search fields.
        auto *caja = new CajaCampo(this);
        caja->setEnfocado(true);
        auto *fila = new QHBoxLayout(caja);
        fila->setContentsMargins(12, 0, 8, 0);
        fila->setSpacing(8);
        fila->addWidget(new AppIconView(QStringLiteral("magnifying-glass"), 16, &OrvaneColors::text3, caja));
        filtro_ = new QLineEdit(caja);
        filtro_->setObjectName(QStringLiteral("filtroOpciones"));
        filtro_->setPlaceholderText(QStringLiteral("Escribe para filtrar…"));
        filtro_->setFrame(false);
        filtro_->setFont(AppType::fuente(AppTextStyle::body));
        const OrvaneColors &c = OrvaneColors::c();
        QPalette pal = filtro_->palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        pal.setColor(QPalette::Text, c.text1);
        pal.setColor(QPalette::PlaceholderText, c.text4);
        filtro_->setPalette(pal);
        filtro_->setAttribute(Qt::WA_TranslucentBackground);
        filtro_->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        filtro_->installEventFilter(this);
        connect(filtro_, &QLineEdit::textChanged, this, &ListaOpciones::filtrar);
        fila->addWidget(filtro_, 1);
        caja->setFixedHeight(40);
        col->addWidget(caja);
    }
    lista_ = new QListWidget(this);
    lista_->setObjectName(QStringLiteral("entradasOpciones"));
    lista_->setFrameShape(QFrame::NoFrame);
    lista_->setMouseTracking(true);
    lista_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lista_->setItemDelegate(new Delegado(estilo, lista_));
    lista_->setUniformItemSizes(true);
    lista_->viewport()->setAutoFillBackground(false);
    lista_->setAutoFillBackground(false);
    lista_->installEventFilter(this);
    int actual = -1, primera = -1;
    for (int i = 0; i < opciones_.size(); ++i) {
        auto *item = new QListWidgetItem(opciones_[i].texto, lista_);
        item->setData(kRolElegida, opciones_[i].elegida);
        item->setData(kRolIndice, i);
        item->setData(kRolTitulo, opciones_[i].titulo);
        if (opciones_[i].titulo)
            item->setFlags(Qt::NoItemFlags);
        else
            item->setToolTip(opciones_[i].texto);
        if (opciones_[i].elegida && actual < 0)
            actual = i;
        if (!opciones_[i].titulo && primera < 0)
            primera = i;
    }
    lista_->setCurrentRow(actual >= 0 ? actual : qMax(0, primera));
    connect(lista_, &QListWidget::itemClicked, this, [this](QListWidgetItem *) { aceptar(); });
    col->addWidget(lista_, 1);
    vacio_ = AppType::etiqueta(QStringLiteral("Sin coincidencias"), AppTextStyle::bodyMuted, &OrvaneColors::text3, this);
    vacio_->setObjectName(QStringLiteral("sinCoincidencias"));
    vacio_->setAlignment(Qt::AlignCenter);
    vacio_->setMinimumHeight(kAltoFila);
    vacio_->hide();
    col->addWidget(vacio_);
}

void ListaOpciones::colocar(QWidget *ancla)
{
    QFont f = AppType::fuente(AppTextStyle::body);
    f.setWeight(QFont::DemiBold);
    int natural = 0;
    for (const OpcionLista &o : opciones_)
        natural = qMax(natural, QFontMetrics(f).horizontalAdvance(o.texto));
    natural += 10 + 24 + (estilo_ == Estilo::filtro ? 24 : 0) + lista_->verticalScrollBar()->sizeHint().width();
    const int ancho = qBound(ancla->width(), natural, qMax(ancla->width(), kAnchoMax));
    int filas = 0;
    for (int i = 0; i < lista_->count(); ++i)
        filas += lista_->sizeHintForRow(i);
    const int extra = (filtro_ ? 40 + 4 : 0) + 10;
    const int alto = qMin(kAltoMax, filas + extra + 2);
    resize(ancho, qMax(alto, kAltoFila + extra));
    const QRect pantalla = ancla->screen() ? ancla->screen()->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
    QPoint pos = ancla->mapToGlobal(QPoint(0, ancla->height() + 4));
    if (pos.y() + height() > pantalla.bottom() && ancla->mapToGlobal(QPoint(0, 0)).y() - height() - 4 >= pantalla.top())
        pos.setY(ancla->mapToGlobal(QPoint(0, 0)).y() - height() - 4);
    pos.setX(qBound(pantalla.left(), pos.x(), qMax(pantalla.left(), pantalla.right() - width())));
    move(pos);
    if (QListWidgetItem *i = lista_->currentItem())
        lista_->scrollToItem(i, QAbstractItemView::PositionAtCenter);
}

void ListaOpciones::paintEvent(QPaintEvent *)
{
    const OrvaneColors &c = OrvaneColors::c();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(c.borderSubtle, 1));
    p.setBrush(c.surface);
    p.drawRoundedRect(r, 9, 9);
}

QStringList ListaOpciones::textosVisibles() const
{
    QStringList t;
    for (int i = 0; i < lista_->count(); ++i)
        if (!lista_->item(i)->isHidden() && !opciones_[i].titulo)
            t << lista_->item(i)->text();
    return t;
}

QString ListaOpciones::actual() const
{
    QListWidgetItem *i = lista_->currentItem();
    return i && !i->isHidden() ? i->text() : QString();
}

bool ListaOpciones::elegir(const QString &texto)
{
    for (int i = 0; i < lista_->count(); ++i) {
        QListWidgetItem *item = lista_->item(i);
        if (item->isHidden() || item->text() != texto || opciones_[i].titulo)
            continue;
        lista_->scrollToItem(item);
        const QRect r = lista_->visualItemRect(item);
        lista_->setCurrentItem(item);
        // A click as the pointer makes it.
        const QPoint centro = r.center();
        QMouseEvent press(QEvent::MouseButtonPress, centro, lista_->viewport()->mapToGlobal(centro), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, centro, lista_->viewport()->mapToGlobal(centro), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(lista_->viewport(), &press);
        QApplication::sendEvent(lista_->viewport(), &release);
        return true;
    }
    close();
    return false;
}

int ListaOpciones::BusquedaTecleada::buscar(const QList<OpcionLista> &opciones, const QString &tecla, int actual)
{
    const auto desde = [&](const QString &texto, int inicio) {
        const int n = int(opciones.size());
        for (int k = 0; k < n; ++k) {
            const int i = ((inicio + k) % n + n) % n;
            if (!opciones[i].titulo && texto_busqueda::empiezaCon(opciones[i].texto, texto))
                return i;
        }
        return -1;
    };
    const qint64 ahora = QDateTime::currentMSecsSinceEpoch();
    buscado = ahora - ultimaTecla < 1000 ? buscado + tecla : tecla;
    ultimaTecla = ahora;
    // A longer search may still be the current option; a single key moves on to the next one.
    int i = desde(buscado, buscado.size() == 1 ? actual + 1 : qMax(actual, 0));
    if (i < 0 && buscado.size() > 1) {
        buscado = tecla;
        i = desde(buscado, actual + 1);
    }
    return i;
}

void ListaOpciones::teclear(const QString &texto)
{
    if (filtro_) {
        filtro_->setFocus();
        filtro_->setText(filtro_->text() + texto);
        return;
    }
    const int i = busqueda_.buscar(opciones_, texto, lista_->currentRow());
    if (i >= 0)
        lista_->setCurrentRow(i);
}

void ListaOpciones::filtrar(const QString &texto)
{
    int primera = -1;
    for (int i = 0; i < lista_->count(); ++i) {
        const bool ve = texto.trimmed().isEmpty() ? true
                        : !opciones_[i].titulo && texto_busqueda::contiene(lista_->item(i)->text(), texto);
        lista_->item(i)->setHidden(!ve);
        if (ve && primera < 0 && !opciones_[i].titulo)
            primera = i;
    }
    vacio_->setVisible(primera < 0);
    lista_->setVisible(primera >= 0);
    if (primera >= 0 && (!lista_->currentItem() || lista_->currentItem()->isHidden()))
        lista_->setCurrentRow(primera);
}

void ListaOpciones::aceptar()
{
    QListWidgetItem *i = lista_->currentItem();
    if (!i || i->isHidden() || i->data(kRolTitulo).toBool())
        return;
    const int indice = i->data(kRolIndice).toInt();
    close();
    emit elegido(indice);
}

bool ListaOpciones::moverCon(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        QApplication::sendEvent(lista_, e);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        aceptar();
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    default:
        return false;
    }
}

bool ListaOpciones::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    auto *k = static_cast<QKeyEvent *>(e);
    if (o == filtro_)
        return moverCon(k);
    if (o == lista_) {
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Space) {
            aceptar();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        const QString t = k->text();
        if (!t.isEmpty() && t.at(0).isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            teclear(t);
            return true;
        }
    }
    return false;
}

void ListaOpciones::keyPressEvent(QKeyEvent *e)
{
    if (!moverCon(e))
        QWidget::keyPressEvent(e);
}
