/*
 * Shared building blocks for the document editors: a page skeleton with a back header and a
 * loading/body stack, a card column whose fields scroll while its footer stays fixed, a totals
 * panel, a customer picker or card, a line-editing coroutine, a read-only notice and a discard
 * confirmation. armarPagina gives the row in which ColumnaDocumento::ponerJunto places the column
 * beside a catalogue. agregarLineas ties the column to a cart list, whose model signals then
 * resize the list and scroll a newly inserted row into view. Customer callbacks are deferred with
 * zero-delay timers, so the widget that fired them can be replaced safely.
 */
#include "screens/editor_documento.h"

#include "providers/ambito_raiz.h"
#include "screens/cotizaciones_comun.h"
#include "screens/ventas_screen.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "utils/moneda.h"
#include "widgets/dialogos/cliente_search_field.h"
#include "widgets/shared/app_caja_tono.h"
#include "widgets/shared/app_icon_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace editor_documento {

namespace {
// The row's figure; its label in `rotulo` when asked.
QLabel *filaTotal(QVBoxLayout *col, const QString &etiqueta, const QString &nombre, bool grande, QWidget *padre, QLabel **rotulo = nullptr)
{
    // Label on the left, value on the right, pushed apart by a stretch; `grande` switches both to
    // the larger styles, and the value's object name is `nombre`, so it can be found by name.
    auto *w = new QWidget(padre);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    QLabel *l = AppType::etiqueta(etiqueta, grande ? AppTextStyle::title : AppTextStyle::bodyMuted, nullptr, w);
    if (rotulo)
        *rotulo = l;
    h->addWidget(l);
    h->addStretch(1);
    QLabel *valor = AppType::etiqueta(QString(), grande ? AppTextStyle::kpiValue : AppTextStyle::body, &OrvaneColors::text1, w);
    valor->setObjectName(nombre);
    h->addWidget(valor);
    col->addWidget(w);
    return valor;
}
}

TotalesDocumento::TotalesDocumento(const QString &etiquetaTotal, const QString &nombreTotal, QWidget *parent) : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    subtotal_ = filaTotal(col, QStringLiteral("SUBTOTAL (sin IVA)"), QStringLiteral("subtotal"), false, this);
    iva_ = filaTotal(col, QStringLiteral("IVA"), QStringLiteral("iva"), false, this);
    col->addWidget(lineaDivisoria(this));
    // The total's label is kept because ajustarTotal subtracts its width from the space the figure
    // may use.
    total_ = filaTotal(col, etiquetaTotal, nombreTotal, true, this, &etiquetaTotal_);
    // The row sets the figure's width; ajustarTotal makes the figure fit it.
    total_->setMinimumWidth(1);
    // A theme change can change the fonts' sizes, so the figure is fitted again.
    alCambiarTema(this, [this] { ajustarTotal(); });
}

void TotalesDocumento::pintar(const QList<LineaCarrito> &lineas)
{
    // IVA is derived as the gross total minus the subtotal, so the three figures always add up;
    // e.g. gross 119000 and subtotal 100000 show an IVA of 19000.
    const Dinero bruto = calculo_carrito::totalBrutoCarrito(lineas);
    const Dinero sinIva = calculo_carrito::subtotalCarrito(lineas);
    subtotal_->setText(moneda::formatoMoneda(sinIva.pesos()));
    iva_->setText(moneda::formatoMoneda((bruto - sinIva).pesos()));
    total_->setText(moneda::formatoMoneda(bruto.pesos()));
    ajustarTotal();
}

void TotalesDocumento::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A new width changes the space left for the total, so it is fitted again.
    ajustarTotal();
}

void TotalesDocumento::ajustarTotal()
{
    // Each pass starts again from the full kpiValue size, so repeated resizes don't shrink the
    // figure step by step.
    QFont f = AppType::fuente(AppTextStyle::kpiValue);
    // Free width is the row's width minus the label and the layout's gap between them.
    const int libre = width() - etiquetaTotal_->sizeHint().width() - total_->parentWidget()->layout()->spacing();
    const int necesita = QFontMetrics(f).horizontalAdvance(total_->text());
    // The size scales by free/needed, rounded down to a quarter point and never below the title
    // size; e.g. 28pt, 200 free, 280 needed gives 20pt, or 22pt if the title is 22. With no free
    // width yet (before layout), the full size stays.
    if (necesita > libre && libre > 0)
        f.setPointSizeF(std::max(AppType::fuente(AppTextStyle::title).pointSizeF(), std::floor(f.pointSizeF() * libre / necesita * 4) / 4));
    // The font is only set when it differs, so an unchanged fit doesn't restyle the label.
    if (f != total_->font())
        total_->setFont(f);
}

QString TotalesDocumento::textoTotal() const
{
    return total_->text();
}

ColumnaDocumento::ColumnaDocumento(const QString &titulo, QWidget *parent) : AppCard(QMargins(20, 18, 20, 18), parent)
{
    // The scroll area holds the title and fields; widgets later added with agregarAlPie go to the
    // card outside it, so they stay visible however long the fields get.
    QVBoxLayout *exterior = contenido();
    exterior->setSpacing(10);
    desplazable_ = new QScrollArea(this);
    desplazable_->setWidgetResizable(true);
    desplazable_->setFrameShape(QFrame::NoFrame);
    desplazable_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    desplazable_->viewport()->setAutoFillBackground(false);
    zona_ = new QWidget;
    zona_->setAttribute(Qt::WA_TranslucentBackground);
    auto *col = new QVBoxLayout(zona_);
    // The right margin leaves room beside the vertical scroll bar.
    col->setContentsMargins(0, 0, 6, 0);
    col->setSpacing(10);
    auto *cabeza = new QWidget(zona_);
    auto *ht = new QHBoxLayout(cabeza);
    ht->setContentsMargins(0, 0, 0, 0);
    ht->setSpacing(8);
    ht->addWidget(new AppIconView(QStringLiteral("file-text"), 18, &OrvaneColors::accent, cabeza));
    ht->addWidget(AppType::etiqueta(titulo, AppTextStyle::sectionTitle, nullptr, cabeza));
    ht->addStretch(1);
    col->addWidget(cabeza);
    campos_ = new QVBoxLayout;
    campos_->setSpacing(10);
    col->addLayout(campos_);
    // The final stretch keeps the fields at the top when they are shorter than the view.
    col->addStretch(1);
    desplazable_->setWidget(zona_);
    exterior->addWidget(desplazable_, 1);
    // When the scroll range grows after layout, the pending row gets another chance to be scrolled
    // into view.
    connect(desplazable_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { mostrarFilaPendiente(); });
}

void ColumnaDocumento::ponerJunto(QBoxLayout *fila, QWidget *catalogo, int minimo, int maximo)
{
    // The catalogue takes three parts of the row's spare width and this column two, within the
    // column's bounds.
    setMinimumWidth(minimo);
    setMaximumWidth(maximo);
    fila->addWidget(catalogo, 3);
    fila->addWidget(this, 2);
}

void ColumnaDocumento::agregarLineas(CarritoLista *lista, const QString &textoVacio, const QString &nombreVacio)
{
    lista_ = lista;
    vacio_ = AppType::etiqueta(textoVacio, AppTextStyle::bodyMuted, nullptr, zona_);
    vacio_->setObjectName(nombreVacio);
    vacio_->setWordWrap(true);
    // The list never scrolls itself: it gets a fixed height for all its rows, and the column's
    // scroll area scrolls instead.
    lista->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lista->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    campos_->addWidget(lista);
    campos_->addWidget(vacio_);
    QAbstractItemModel *m = lista->model();
    for (auto senal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m, senal, this, [this] { ajustarLineas(); });
    connect(m, &QAbstractItemModel::modelReset, this, [this] { ajustarLineas(); });
    // The last inserted row becomes pending, and scrolling to it waits for the event loop, when
    // the new height has been laid out.
    connect(m, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int, int ultima) {
        filaPendiente_ = ultima;
        QTimer::singleShot(0, this, [this] { mostrarFilaPendiente(); });
    });
    // The rows' height follows the text scale.
    alCambiarTema(lista, [this] { ajustarLineas(); });
    ajustarLineas();
}

void ColumnaDocumento::ajustarLineas()
{
    const int n = lista_->model()->rowCount();
    // Every row is taken to be as tall as row 0; e.g. 3 rows of 40 with a 1-pixel frame give 122.
    // With no rows the list is hidden and the empty text shows in its place.
    lista_->setFixedHeight(n > 0 ? n * lista_->sizeHintForRow(0) + 2 * lista_->frameWidth() : 0);
    lista_->setVisible(n > 0);
    vacio_->setVisible(n == 0);
}

void ColumnaDocumento::mostrarFilaPendiente()
{
    // Nothing is pending (-1), or the row is gone since it was recorded.
    if (filaPendiente_ < 0 || filaPendiente_ >= lista_->model()->rowCount())
        return;
    const int alto = lista_->sizeHintForRow(0);
    const QPoint arriba = lista_->mapTo(zona_, QPoint(0, lista_->frameWidth() + filaPendiente_ * alto));
    // The request centres on the row's middle with a margin of half a row plus 4, so the whole row
    // and a little space come into view.
    desplazable_->ensureVisible(arriba.x(), arriba.y() + alto / 2, 0, alto / 2 + 4);
    const int desde = desplazable_->verticalScrollBar()->value();
    // The row stays pending until it lies fully inside the viewport; otherwise the next
    // rangeChanged tries again.
    if (arriba.y() >= desde && arriba.y() + alto <= desde + desplazable_->viewport()->height())
        filaPendiente_ = -1;
}

void ColumnaDocumento::agregarAlPie(QWidget *w)
{
    contenido()->addWidget(w);
}

void ColumnaDocumento::agregarBoton(QWidget *boton)
{
    // Buttons in the footer share a fixed height of 46.
    boton->setFixedHeight(46);
    agregarAlPie(boton);
}

QCoro::Task<bool> editarLinea(QWidget *contexto, AmbitoRaiz &ambito, ModeloCarrito *modelo, QJsonObject item, std::optional<int> indice,
                              TextosLineaDocumento textos)
{
    // The dialog is awaited; these guards detect a screen or model destroyed meanwhile, in which
    // case nothing is written.
    QPointer<QWidget> yo(contexto);
    QPointer<ModeloCarrito> m(modelo);
    const std::optional<LineaCarrito> linea = co_await LineaDocumentoModal::show(contexto, indice.has_value(), item,
                                                                                 VentasScreen::catalogoEn(ambito).state().filas, [] { return true; }, textos);
    if (!yo || !m || !linea)
        co_return false;
    // With an index the line replaces that row, unless the row no longer exists (false); without
    // one it is appended at the end. Cancelling the dialog also returns false.
    if (indice && *indice < m->rowCount())
        m->reemplazar(*indice, *linea);
    else if (!indice)
        m->insertar(m->rowCount(), *linea);
    else
        co_return false;
    co_return true;
}

QWidget *bloqueCliente(AmbitoRaiz &ambito, const std::optional<QJsonObject> &cliente, const QString &nota,
                       std::function<void(const QJsonObject &)> alElegir, std::function<void()> alQuitar)
{
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    // No customer yet: a search field, plus the note below it when the note is not empty.
    if (!cliente) {
        QPointer<QWidget> pw(w);
        auto *campo = new ClienteSearchField(
            ambito,
            [pw, alElegir](const QJsonObject &c) {
                // The field is replaced by the customer's card: leave its own handler first.
                QTimer::singleShot(0, pw, [alElegir, c] {
                    // Only the id, name and identification of the chosen customer are passed on;
                    // the timer is bound to `pw`, so the call is dropped if the block is gone by
                    // then.
                    alElegir(QJsonObject{{QStringLiteral("id_cliente"), c.value(QStringLiteral("id_cliente"))},
                                         {QStringLiteral("nombre"), c.value(QStringLiteral("nombre"))},
                                         {QStringLiteral("identificacion"), c.value(QStringLiteral("identificacion"))}});
                });
            },
            QStringLiteral("Buscar por nombre o identificación..."), w);
        campo->setObjectName(QStringLiteral("campoCliente"));
        col->addWidget(campo);
        if (!nota.isEmpty()) {
            QLabel *n = AppType::etiqueta(nota, AppTextStyle::caption, nullptr, w);
            n->setObjectName(QStringLiteral("notaCliente"));
            n->setWordWrap(true);
            col->addWidget(n);
        }
        return w;
    }
    auto *card = new AppCajaTono(&OrvaneColors::accent, w);
    card->setObjectName(QStringLiteral("clienteElegido"));
    card->contenido()->addWidget(new AppIconView(QStringLiteral("user-circle"), 26, &OrvaneColors::accent, card));
    auto *textos = new QVBoxLayout;
    textos->setSpacing(0);
    QLabel *nombre = AppType::etiqueta(lectura::texto(cliente->value(QStringLiteral("nombre"))), AppTextStyle::title, &OrvaneColors::accent, card);
    nombre->setObjectName(QStringLiteral("nombreCliente"));
    textos->addWidget(nombre);
    // A missing identification shows as "-".
    textos->addWidget(AppType::etiqueta(QStringLiteral("ID: ") + lectura::texto(cliente->value(QStringLiteral("identificacion")), QStringLiteral("-")),
                                        AppTextStyle::caption, nullptr, card));
    card->contenido()->addLayout(textos, 1);
    // The change button only exists when there is a handler to remove the customer; that call is
    // deferred the same way as the choice.
    if (alQuitar) {
        QPointer<QWidget> pw(w);
        auto *cambiar = OrvanePressable::botonIcono({.icono = QStringLiteral("x-circle"), .tam = 18, .color = &OrvaneColors::text3,
                                                     .tooltip = QStringLiteral("Cambiar cliente"), .tamMinimo = true,
                                                     .onTap = [pw, alQuitar] { QTimer::singleShot(0, pw, alQuitar); }},
                                                    card);
        cambiar->setObjectName(QStringLiteral("cambiarCliente"));
        card->contenido()->addWidget(cambiar);
    }
    col->addWidget(card);
    return w;
}

ZonaCliente::ZonaCliente(AmbitoRaiz &ambito, const QString &nota, QWidget *parent)
    : QWidget(parent), ambito_(ambito), nota_(nota), col_(new QVBoxLayout(this))
{
    col_->setContentsMargins(0, 0, 0, 0);
}

void ZonaCliente::mostrar(const std::optional<QJsonObject> &cliente, std::function<void(const QJsonObject &)> alElegir, std::function<void()> alQuitar)
{
    // The old view is hidden at once but deleted later, since the handler that led here may belong
    // to it.
    if (vista_) {
        vista_->hide();
        vista_->deleteLater();
    }
    mostrado_ = cliente;
    vista_ = bloqueCliente(ambito_, cliente, nota_, std::move(alElegir), std::move(alQuitar));
    col_->addWidget(vista_);
}

Pagina armarPagina(QWidget *pantalla, const QString &titulo, const QString &subtitulo, std::function<QCoro::Task<bool>()> confirmarSalir,
                   std::function<void()> cerrar, int tamCargando)
{
    auto *col = new QVBoxLayout(pantalla);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *cabecera = new AppPageHeader(titulo, subtitulo, pantalla);
    if (confirmarSalir)
        cabecera->setOnBack([yo = QPointer<QWidget>(pantalla), confirmarSalir, cerrar] {
            [](QPointer<QWidget> yo, std::function<QCoro::Task<bool>()> confirmar, std::function<void()> cerrar) -> QCoro::Task<> {
                if (yo && co_await confirmar() && yo && cerrar)
                    cerrar();
            }(yo, confirmarSalir, cerrar);
        });
    col->addWidget(cabecera);
    Pagina p;
    // Index 0 of the stack is the loading spinner and index 1 the body; which one shows is left to
    // the caller.
    p.pila = new QStackedWidget(pantalla);
    auto *cargando = new QWidget(p.pila);
    auto *cl = new QVBoxLayout(cargando);
    cl->addStretch(1);
    cl->addWidget(new AppLoader(tamCargando, {}, cargando), 0, Qt::AlignHCenter);
    cl->addStretch(1);
    auto *cuerpo = new QWidget(p.pila);
    p.fila = new QHBoxLayout(cuerpo);
    p.fila->setContentsMargins(28, 12, 28, 24);
    p.fila->setSpacing(20);
    p.pila->addWidget(cargando);
    p.pila->addWidget(cuerpo);
    col->addWidget(p.pila, 1);
    return p;
}

QWidget *avisoSoloLectura(const QString &texto, const QString &nombre, QWidget *padre)
{
    // A warning-toned box with a lock icon; its text is demibold, wraps, and is named `nombre`.
    auto *aviso = new AppCajaTono(&OrvaneColors::warning, padre);
    aviso->contenido()->addWidget(new AppIconView(QStringLiteral("lock"), 16, &OrvaneColors::warning, aviso));
    QLabel *t = AppType::etiqueta(texto, AppTextStyle::body, &OrvaneColors::warning, aviso);
    t->setObjectName(nombre);
    QFont f = t->font();
    f.setWeight(QFont::DemiBold);
    t->setFont(f);
    t->setWordWrap(true);
    aviso->contenido()->addWidget(t, 1);
    return aviso;
}

QCoro::Task<bool> confirmarDescarte(QWidget *contexto, const QString &documento, const QString &nombreAceptar)
{
    // Only the first letter is lowered, so the document's name fits mid-sentence; e.g. "La
    // cotización" becomes "la cotización".
    const QString enFrase = documento.left(1).toLower() + documento.mid(1);
    // The answer of the danger-styled, 400-wide question is returned as is.
    co_return co_await cotizaciones::preguntar(contexto, {.titulo = QStringLiteral("¿Descartar cambios?"),
                                                          .subtitulo = documento + QStringLiteral(" tiene cambios sin guardar"),
                                                          .icono = QStringLiteral("warning"),
                                                          .texto = QStringLiteral("Si sales ahora, se pierde lo que modificaste desde que abriste ")
                                                                   + enFrase + QLatin1Char('.'),
                                                          .cancelar = QStringLiteral("Seguir editando"),
                                                          .aceptar = QStringLiteral("Descartar cambios"),
                                                          .nombreAceptar = nombreAceptar,
                                                          .peligro = true,
                                                          .ancho = 400});
}
}
