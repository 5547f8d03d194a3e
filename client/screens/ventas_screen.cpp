/*
 * Runs the point-of-sale screen. On the left is a catalogue pane with a search box, a retail-only
 * filter chip and a paginated list; the list sits in a stack with loading, error and empty pages.
 * On the right is the cart card, which holds the customer, the lines, the withholding dropdown,
 * the totals, the server's preview and "Procesar venta". VentaController owns the sale: its line
 * signals mirror into the cart model, and its changed signal repaints the totals and the preview.
 * Codes sent with Enter queue up and are looked up one at a time. The charge path runs from
 * procesarVenta through the register check, the preview, the confirmation dialog and
 * RegistroVenta, then reiniciarVenta, which reloads through cargarDatos.
 */
#include "screens/ventas_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <QVBoxLayout>
#include <QCoroSignal>

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/caja_provider.h"
#include "providers/lista_remota.h"
#include "services/catalogo_service.h"
#include "services/producto_service.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "models/linea_escaneada.h"
#include "utils/modo_negocio.h"
#include "utils/moneda.h"
#include "utils/reloj.h"
#include "utils/retencion_sugerida.h"
#include "widgets/caja/caja_acciones.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_opcion.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/ventas/carrito_lista.h"
#include "widgets/dialogos/cliente_search_field.h"
#include "widgets/shared/estado_vacio_productos.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/lienzo_desplazable.h"
#include "widgets/ventas/linea_documento_modal.h"
#include "widgets/shared/orvane_toast.h"
#include "widgets/dialogos/producto_modal.h"
#include "widgets/ventas/catalogo_pos_vista.h"
#include "widgets/ventas/confirmar_venta_dialog.h"
#include "widgets/ventas/registro_venta.h"

namespace {
const QString kSinRetencion = QStringLiteral("Sin retención");

// What a scanner sends: one word with digits in it ("7701234000011", "AR-500"); "arroz" is a name.
bool pareceCodigo(const QString &texto)
{
    // A code needs at least one digit and no whitespace; the empty string has no digit and so
    // gives false. "AR-500" is a code, while "arroz 500" is not.
    return std::any_of(texto.begin(), texto.end(), [](QChar c) { return c.isDigit(); })
           && std::none_of(texto.begin(), texto.end(), [](QChar c) { return c.isSpace(); });
}

// The retail-only filter beside the search box: a pill that looks selected while the filter is on.
class ChipFiltro : public AppOpcion {
public:
    // The chip paints its own text, so the text is also set as the accessible name.
    ChipFiltro(const QString &texto, std::function<void()> alPulsar, QWidget *parent = nullptr)
        : AppOpcion(std::move(alPulsar), parent), texto_(texto)
    {
        setAccessibleName(texto);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(fuente());
        // The text is drawn inside 30 px on the left (icon) and 12 px on the right, so +44 leaves
        // 2 px to spare. The height is at least 36. For example, text 120 px wide gives a chip 164
        // px wide.
        return {fm.horizontalAdvance(texto_) + 44, std::max(36, fm.height() + 16)};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const OrvaneColors &c = OrvaneColors::c();
        const bool sel = seleccionada();
        QPainter p(this);
        // A radius of half the height makes the box a pill.
        pintarCaja(p, height() / 2.0);
        const QRectF r(rect());
        const QRectF icono(r.left() + 10, r.center().y() - 8, 16, 16);
        // When selected, the chip shows a check in the accent colour; otherwise it shows scissors
        // in a muted tone.
        pintarIcono(p, icono, sel ? QStringLiteral("check") : QStringLiteral("scissors"), EstiloIcono::bold, 13, sel ? c.accent : c.text3);
        p.setFont(fuente());
        p.setPen(sel ? c.accent : c.text2);
        p.drawText(r.adjusted(30, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, texto_);
    }

private:
    // The same font serves sizeHint and paintEvent, so the measured width matches the drawn text.
    static QFont fuente() { return AppType::fuente(QStringLiteral("Inter"), 11.5, 700, 0.3); }
    QString texto_;
};

QWidget *filaTotal(const QString &etiqueta, QLabel **valor, const QString &nombre, bool grande, QWidget *padre)
{
    // Returns a row with the label on the left and the value on the right. The value label is
    // handed back through valor so the caller can set its text later; grande picks the larger
    // styles used for the total.
    auto *w = new QWidget(padre);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    auto *e = AppType::etiqueta(etiqueta, grande ? AppTextStyle::title : AppTextStyle::bodyMuted, nullptr, w);
    *valor = grande ? AppType::etiqueta(QString(), AppTextStyle::kpiValue, &OrvaneColors::text1, w)
                    : AppType::etiqueta(QString(), AppTextStyle::body, &OrvaneColors::text1, w);
    if (!grande) {
        // The figures keep their monospaced font when a change of theme restyles the labels.
        QLabel *v = *valor;
        alCambiarTema(v, [v] { v->setFont(AppType::fuente(QStringLiteral("JetBrains Mono"), 13.5, 600)); });
    }
    (*valor)->setObjectName(nombre);
    h->addWidget(e);
    h->addStretch(1);
    h->addWidget(*valor);
    return w;
}

QWidget *divisor(QWidget *padre)
{
    auto *d = new QWidget(padre);
    d->setFixedHeight(1);
    // The 1 px line takes its colour from the palette again on every theme change.
    alCambiarTema(d, [d] { d->setStyleSheet(QStringLiteral("background: %1;").arg(OrvaneColors::c().borderSubtle.name())); });
    return d;
}
}

// ---------------------------------------------------------------- construction

VentasScreen::VentasScreen(AmbitoRaiz &ambito, QWidget *parent) : QWidget(parent), ambito_(ambito), venta_(new VentaController(ambito, this))
{
    setObjectName(QStringLiteral("ventasScreen"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new AppPageHeader(QStringLiteral("Nueva venta"), QStringLiteral("Selecciona productos y servicios, y procesa el cobro"), this));

    auto *cuerpo = new QWidget(this);
    auto *fila = new QHBoxLayout(cuerpo);
    fila->setContentsMargins(28, 12, 28, 24);
    fila->setSpacing(20);
    // The catalogue takes all the spare width (stretch 1), and the cart keeps the fixed width
    // kAnchoCarrito.
    fila->addWidget(construirCatalogo(), 1);
    QWidget *carrito = construirCarrito();
    carrito->setFixedWidth(kAnchoCarrito);
    fila->addWidget(carrito);
    col->addWidget(cuerpo, 1);

    // The catalogue list comes from the scope. changed repaints the pane, and respondida looks at
    // each answer for a barcode match.
    ListaCatalogo &lista = catalogo();
    connect(&lista, &NotificadorBase::changed, this, &VentasScreen::pintarCatalogo);
    connect(&lista, &ListaRemotaBase::respondida, this, &VentasScreen::alResponderCatalogo);
    // The negative-stock setting and the business mode come with the session record.
    connect(&ambito_.auth(), &NotificadorBase::changed, this, [this] {
        chipFraccionables_->setVisible(visiblePorModoNegocio(QStringLiteral("PRODUCTOS"), ambito_.auth().modoNegocio()));
        pintarCatalogo();
    });
    // paintEvent fills with the palette's background, so a theme change only needs a repaint.
    alCambiarTema(this, [this] { update(); });
    // Sets the first visibility here, because the connection above only reacts to later changes of
    // the session.
    chipFraccionables_->setVisible(visiblePorModoNegocio(QStringLiteral("PRODUCTOS"), ambito_.auth().modoNegocio()));
    // The callbacks read the cart, customer and concept when RegistroVenta calls them, not now. A
    // missing concept is sent as JSON null.
    registro_ = new RegistroVenta(ambito_, this,
                                  {.productos = [this] { return calculo_carrito::productosParaPayload(this->carrito()); },
                                   .cliente = [this] { return cliente() ? std::optional<QJsonObject>(cliente()->json) : std::nullopt; },
                                   .concepto = [this] { return conceptoRetencion() ? QJsonValue(*conceptoRetencion()) : QJsonValue(QJsonValue::Null); },
                                   .elegirCliente = [this](const QJsonObject &c) { elegirCliente(c); },
                                   .ventaRegistrada = [this] { reiniciarVenta(); },
                                   .exigeCajaAbierta = [this] { return exigeCajaAbierta(); }},
                                  {});
    // A registration sent again after the customer was completed keeps the button busy too.
    connect(registro_, &RegistroVenta::ocupadoCambiado, this, [this](bool ocupado) { procesar_->setLoading(ocupado); });
    // The cart view mirrors the sale's lines; each change repaints its own row.
    connect(venta_, &VentaController::lineaInsertada, this, [this](int i) { carritoModelo_->insertar(i, venta_->carrito().at(i)); });
    connect(venta_, &VentaController::lineaReemplazada, this, [this](int i) { carritoModelo_->reemplazar(i, venta_->carrito().at(i)); });
    connect(venta_, &VentaController::lineaQuitada, this, [this](int i) { carritoModelo_->quitar(i); });
    connect(venta_, &VentaController::carritoReemplazado, this, [this] { carritoModelo_->setFilas(venta_->carrito()); });
    // Any change of the sale repaints the totals and the server preview block.
    connect(venta_, &VentaController::changed, this, [this] {
        pintarTotales();
        pintarVistaPrevia();
    });
    // The first paint shows the loader or the list, the customer search field and the empty cart
    // before cargarDatos starts loading; that task is started but not awaited here.
    pintarCatalogo();
    pintarCliente();
    alCambiarCarrito();
    cargarDatos();
}

QWidget *VentasScreen::construirCatalogo()
{
    auto *w = new QWidget(this);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    buscador_ = new AppSearchBar(QStringLiteral("Buscar producto o servicio, o escanear código de barras..."), w);
    buscador_->setObjectName(QStringLiteral("buscarCatalogo"));
    // Scanner input arrives as keystrokes, so predictive text is turned off.
    buscador_->lineEdit()->setInputMethodHints(Qt::ImhNoPredictiveText);
    auto *chip = new ChipFiltro(QStringLiteral("SOLO FRACCIONABLES"), [this] {
        // Toggles the filter: if it is on it is cleared, otherwise it is set to "1", the value
        // soloFraccionables looks for.
        catalogo().filtrar(CatalogoService::kFiltroFraccionables, soloFraccionables() ? QString() : QStringLiteral("1"));
    });
    chip->setObjectName(QStringLiteral("soloFraccionables"));
    chipFraccionables_ = chip;
    // The field takes the column's whole width, so that its hint reads whole; the filter goes
    // under it, at the catalogue's top.
    buscador_->setEnLinea();
    col->addWidget(buscador_);
    col->addWidget(chip, 0, Qt::AlignLeft);
    // Typing restarts this wait (alCambiarBusqueda); when it runs out, the trimmed box text is
    // searched.
    espera_ = new Espera(std::chrono::milliseconds(kEsperaBusquedaMs), this);
    connect(buscador_, &AppSearchBar::changed, this, &VentasScreen::alCambiarBusqueda);
    // Enter does not search; it queues the text as a scan.
    connect(buscador_->lineEdit(), &QLineEdit::returnPressed, this, &VentasScreen::alEnviarBusqueda);
    // Both the box and the list pass their key presses through eventFilter for arrow-key
    // navigation between them.
    buscador_->lineEdit()->installEventFilter(this);
    connect(espera_, &Espera::vencida, this, [this] { catalogo().buscarYa(buscador_->text().trimmed()); });

    auto *tarjeta = new AppCard(QMargins(0, 6, 0, 6), w);
    tarjeta->setObjectName(QStringLiteral("tarjetaCatalogo"));
    // The stack holds the loading, error and list pages; the empty page is created and added by
    // pintarCatalogo when it is needed.
    pilaCatalogo_ = new QStackedWidget(tarjeta);
    cargandoCatalogo_ = new QWidget(pilaCatalogo_);
    auto *cl = new QVBoxLayout(cargandoCatalogo_);
    cl->addStretch(1);
    cl->addWidget(new AppLoader(28, {}, cargandoCatalogo_), 0, Qt::AlignHCenter);
    cl->addStretch(1);
    errorCatalogo_ = new AppLoadErrorPanel([this] { catalogo().reintentar(); },
                                           QStringLiteral("No se pudo cargar el catálogo"), QStringLiteral("Revisa tu conexión e inténtalo de nuevo."),
                                           pilaCatalogo_);
    errorCatalogo_->setObjectName(QStringLiteral("errorCatalogo"));
    paginaLista_ = new QWidget(pilaCatalogo_);
    auto *pl = new QVBoxLayout(paginaLista_);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(0);
    catalogoModelo_ = new ModeloCatalogoPos(this);
    lista_ = new ListaCatalogoPos(catalogoModelo_, paginaLista_);
    // Picking a catalogue item opens the line editor for a new line (no cart index).
    connect(lista_, &ListaCatalogoPos::elegida, this, [this](const ItemCatalogo &e) { mostrarEditorProducto(e.json, std::nullopt); });
    lista_->installEventFilter(this);
    pl->addWidget(lista_, 1);
    paginador_ = new PaginadorCompacto(paginaLista_);
    // The page asked for is clamped between 1 and the page count, with an upper bound of at least
    // 1. So p = 0 gives 1, and a list reporting 0 pages still asks for page 1.
    connect(paginador_, &PaginadorCompacto::paginaPedida, this,
            [this](int p) { catalogo().irAPagina(std::clamp(p, 1, std::max(1, catalogo().state().totalPaginas))); });
    pl->addWidget(paginador_);
    pilaCatalogo_->addWidget(cargandoCatalogo_);
    pilaCatalogo_->addWidget(errorCatalogo_);
    pilaCatalogo_->addWidget(paginaLista_);
    tarjeta->contenido()->addWidget(pilaCatalogo_);
    col->addWidget(tarjeta, 1);
    return w;
}

QWidget *VentasScreen::construirCarrito()
{
    // The last 12 px of the card's right padding belong to its pieces, so that the scroll bar of
    // the pane (below) can take them without narrowing what it scrolls.
    constexpr int kBandaBarra = 12;
    // The right padding is 20 - 12 = 8 px; the title, the scroll pane and the footer each add the
    // 12 px band back on their right.
    auto *tarjeta = new AppCard(QMargins(20, 18, 20 - kBandaBarra, 18), this);
    tarjeta->setObjectName(QStringLiteral("tarjetaCarrito"));
    QVBoxLayout *col = tarjeta->contenido();
    col->setSpacing(10);

    auto *titulo = new QWidget(tarjeta);
    auto *ht = new QHBoxLayout(titulo);
    ht->setContentsMargins(0, 0, kBandaBarra, 0);
    ht->setSpacing(8);
    ht->addWidget(new AppIconView(QStringLiteral("shopping-cart"), 18, &OrvaneColors::accent, titulo));
    ht->addWidget(AppType::etiqueta(QStringLiteral("CARRITO DE VENTA"), AppTextStyle::sectionTitle, nullptr, titulo));
    ht->addStretch(1);
    col->addWidget(titulo);

    // Between the heading and "Procesar venta" the pane scrolls when it does not fit (a short
    // window with large text, a customer, a withholding concept and the preview's rows): the cart
    // keeps its rows in sight instead of being squeezed to one. When everything fits nothing
    // scrolls and the cart takes the room that is left, as before.
    const LienzoDesplazable panel = lienzoDesplazable(tarjeta, {0, 0, kBandaBarra, 0}, col->spacing());
    panel.scroll->setObjectName(QStringLiteral("panelCarrito"));
    panelCarrito_ = panel.scroll;
    col->addWidget(panel.scroll, 1);
    col = panel.columna;
    QScrollBar *barra = panel.scroll->verticalScrollBar();
    connect(barra, &QScrollBar::rangeChanged, panel.lienzo, [columna = panel.columna, barra](int minimo, int maximo) {
        // When there is something to scroll, the right margin becomes 12 px minus the bar's width,
        // with 0 as the floor; otherwise it stays at 12. For example, an 8 px bar gives a 4 px
        // margin. The margin is set only when it differs, so an unchanged value does not trigger
        // another layout pass.
        const int derecha = maximo > minimo ? std::max(0, kBandaBarra - barra->sizeHint().width()) : kBandaBarra;
        if (columna->contentsMargins().right() != derecha)
            columna->setContentsMargins(0, 0, derecha, 0);
    });

    col->addWidget(AppType::etiqueta(QStringLiteral("CLIENTE"), AppTextStyle::label, nullptr, tarjeta));
    // zonaCliente_ holds only the current customer view, which pintarCliente replaces on each
    // change.
    zonaCliente_ = new QVBoxLayout;
    zonaCliente_->setContentsMargins(0, 0, 0, 0);
    col->addLayout(zonaCliente_);

    carritoModelo_ = nuevoModeloCarrito(this);
    // Every change of the lines moves the totals, the suggested concept and the button.
    connect(carritoModelo_, &QAbstractItemModel::rowsInserted, this, &VentasScreen::alCambiarCarrito);
    connect(carritoModelo_, &QAbstractItemModel::rowsRemoved, this, &VentasScreen::alCambiarCarrito);
    connect(carritoModelo_, &QAbstractItemModel::dataChanged, this, &VentasScreen::alCambiarCarrito);
    connect(carritoModelo_, &QAbstractItemModel::modelReset, this, &VentasScreen::alCambiarCarrito);
    carritoLista_ = new CarritoLista(carritoModelo_, tarjeta);
    // Editing a cart row passes its index, so the editor's result replaces that line instead of
    // adding a new one.
    connect(carritoLista_, &CarritoLista::editar, this,
            [this](int fila) { mostrarEditorProducto(carritoModelo_->fila(fila).json, fila); });
    connect(carritoLista_, &CarritoLista::quitar, this, &VentasScreen::quitarLinea);
    carritoVacio_ = new QWidget(tarjeta);
    auto *cv = new QVBoxLayout(carritoVacio_);
    cv->addStretch(1);
    cv->addWidget(new AppIconView(QStringLiteral("barcode"), 34, &OrvaneColors::text4, carritoVacio_), 0, Qt::AlignHCenter);
    auto *tv = AppType::etiqueta(QStringLiteral("Agrega productos desde el catálogo o escanea un código de barras"), AppTextStyle::bodyMuted,
                                 nullptr, carritoVacio_);
    tv->setWordWrap(true);
    tv->setAlignment(Qt::AlignCenter);
    cv->addWidget(tv);
    cv->addStretch(1);
    // The list and the empty placeholder share the same place with the same stretch;
    // alCambiarCarrito shows exactly one of them.
    col->addWidget(carritoLista_, 1);
    col->addWidget(carritoVacio_, 1);

    // Totals.
    retencion_ = new AppDropdownField(QStringLiteral("RETENCIÓN EN LA FUENTE"), kSinRetencion, tarjeta);
    retencion_->setObjectName(QStringLiteral("retencion"));
    connect(retencion_, &AppDropdownField::changed, this, &VentasScreen::elegirConcepto);
    col->addWidget(retencion_);
    col->addWidget(filaTotal(QStringLiteral("SUBTOTAL (sin IVA)"), &subtotal_, QStringLiteral("subtotal"), false, tarjeta));
    col->addWidget(filaTotal(QStringLiteral("IVA"), &iva_, QStringLiteral("iva"), false, tarjeta));
    col->addWidget(divisor(tarjeta));
    col->addWidget(filaTotal(QStringLiteral("Total a pagar"), &total_, QStringLiteral("totalPagar"), true, tarjeta));
    notaRetenciones_ = AppType::etiqueta(QStringLiteral("Las retenciones de este cliente se descuentan al cobrar."), AppTextStyle::caption,
                                         &OrvaneColors::warning, tarjeta);
    notaRetenciones_->setObjectName(QStringLiteral("notaRetenciones"));
    notaRetenciones_->setWordWrap(true);
    col->addWidget(notaRetenciones_);

    // The server's figures of the last "Procesar venta".
    bloquePrevia_ = new QWidget(tarjeta);
    bloquePrevia_->setObjectName(QStringLiteral("vistaPrevia"));
    filasPrevia_ = new QVBoxLayout(bloquePrevia_);
    filasPrevia_->setContentsMargins(0, 0, 0, 0);
    filasPrevia_->setSpacing(4);
    bloquePrevia_->hide();
    col->addWidget(bloquePrevia_);

    procesar_ = AppButton::primary(QStringLiteral("Procesar venta"),
                                   {.icono = QStringLiteral("cash-register"), .onPressedAsync = [this]() { return procesarVenta(); }});
    procesar_->setObjectName(QStringLiteral("procesarVenta"));
    // F2 charges from anywhere on the screen (the search box keeps Enter for scans).
    procesar_->setToolTip(QStringLiteral("Procesar venta (F2)"));
    auto *cobrar = new QShortcut(QKeySequence(Qt::Key_F2), this);
    // The shortcut works only while the focus is on this screen or its children.
    cobrar->setContext(Qt::WidgetWithChildrenShortcut);
    connect(cobrar, &QShortcut::activated, this, [this] {
        // Goes through the button, so an empty cart (button disabled) or a charge already running
        // is not started again by F2.
        if (procesar_->isEnabled())
            procesar_->click();
    });
    auto *pie = new QHBoxLayout;
    pie->setContentsMargins(0, 0, kBandaBarra, 0);
    pie->addWidget(procesar_);
    // The footer goes into the card's own column, outside the scroll pane, so the button stays in
    // view when the pane scrolls.
    tarjeta->contenido()->addLayout(pie);
    return tarjeta;
}

bool VentasScreen::eventFilter(QObject *o, QEvent *e)
{
    // Only key presses are handled; every other event goes to the base class.
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(o, e);
    const int tecla = static_cast<QKeyEvent *>(e)->key();
    // Down in the search box moves the focus to the first catalogue row, but only when the list
    // page is shown and has rows; true consumes the key.
    if (o == buscador_->lineEdit() && tecla == Qt::Key_Down && pilaCatalogo_->currentWidget() == paginaLista_
        && catalogoModelo_->rowCount() > 0) {
        lista_->setFocus();
        lista_->setCurrentIndex(catalogoModelo_->index(0));
        return true;
    }
    // In the list, Escape goes back to the box, and so does Up on the first row or with no current
    // row (row -1).
    if (o == lista_ && (tecla == Qt::Key_Escape || (tecla == Qt::Key_Up && lista_->currentIndex().row() <= 0))) {
        buscador_->lineEdit()->setFocus();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void VentasScreen::paintEvent(QPaintEvent *)
{
    // Fills with the palette's background on every paint.
    QPainter(this).fillRect(rect(), OrvaneColors::c().bg);
}

void VentasScreen::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Runs only on the first show; later shows keep the focus and data as they are.
    if (!primerCuadro_)
        return;
    primerCuadro_ = false;
    // After the first frame: the register state and whether electronic invoicing is available.
    QPointer<VentasScreen> yo(this);
    // The zero-delay timer runs after the first frame. With no session or no business id, the
    // focus is still set but nothing is loaded.
    QTimer::singleShot(0, this, [yo] {
        if (!yo)
            return;
        yo->buscador_->lineEdit()->setFocus();
        const std::optional<qint64> id = yo->ambito_.auth().idNegocio();
        if (!yo->ambito_.auth().haySesion() || !id)
            return;
        yo->ambito_.caja().cargar(*id);
        yo->venta_->cargarDisponibilidadFe(*id);
    });
}

// ---------------------------------------------------------------- loading

QCoro::Task<> VentasScreen::cargarDatos()
{
    // Without a session nothing is loaded, but cargado is still emitted so waiters are not left
    // hanging.
    if (!ambito_.auth().haySesion()) {
        emit cargado();
        co_return;
    }
    QPointer<VentasScreen> yo(this);
    // While cargando_ is true, pintarCatalogo keeps the loader up even if rows arrive, through
    // both awaits below.
    cargando_ = true;
    pintarCatalogo();
    co_await catalogo().buscarYa(QString());
    // The screen can be destroyed during each await, so it is checked through yo before anything
    // else is touched.
    if (!yo)
        co_return;
    co_await yo->venta_->cargarConfig();
    if (!yo)
        co_return;
    yo->cargando_ = false;
    yo->pintarCatalogo();
    yo->pintarTotales();
    emit yo->cargado();
}

// ---------------------------------------------------------------- search and scans

void VentasScreen::alCambiarBusqueda(const QString &)
{
    // Each keystroke restarts the wait, so only a pause in typing triggers a search.
    espera_->reiniciar();
}

void VentasScreen::alEnviarBusqueda()
{
    const QString codigo = buscador_->text().trimmed();
    // An empty or blank Enter does nothing.
    if (codigo.isEmpty())
        return;
    // The box is free for the next code at once: a scanner may send it before this one is found.
    espera_->cancelar();
    buscador_->setText(QString());
    colaEscaneos_.append(codigo);
    // If a loop is already running it will pick up the code just appended; only one loop works at
    // a time.
    if (!escaneando_)
        atenderEscaneos();
}

QCoro::Task<> VentasScreen::atenderEscaneos()
{
    QPointer<VentasScreen> yo(this);
    escaneando_ = true;
    // Codes are looked up one at a time, in the order they arrived.
    while (yo && !yo->colaEscaneos_.isEmpty()) {
        const QString codigo = yo->colaEscaneos_.takeFirst();
        const std::optional<qint64> id = yo->ambito_.auth().idNegocio();
        // If the session or business is lost, the loop stops, and the codes still queued are
        // dropped when the loop ends.
        if (!yo->ambito_.auth().haySesion() || !id)
            break;
        const std::optional<FichaProducto> p = co_await ProductoService::buscarPorCodigoBarras(*id, codigo);
        if (!yo)
            co_return;
        if (p) {
            yo->agregarPorLector(p->json, true);
        } else {
            // A name typed and sent with Enter is a search, not an unknown code: no warning for it.
            if (pareceCodigo(codigo))
                OrvaneToast::warning(yo, QStringLiteral("No hay ningún producto con el código «%1»").arg(codigo));
            // When nothing else waits, the unmatched text goes back into the box and is searched,
            // so a name sent with Enter becomes a search.
            if (yo->buscador_->text().trimmed().isEmpty() && yo->colaEscaneos_.isEmpty())
                yo->devolverAlBuscador(codigo);
        }
        // The catalogue goes back to the empty search once the box is empty and no scan waits.
        if (yo->buscador_->text().trimmed().isEmpty() && yo->colaEscaneos_.isEmpty())
            yo->volverAlCatalogoCompleto();
        // Emitted once for each code handled, whether it was found or not.
        emit yo->escaneoAtendido(codigo);
    }
    if (yo) {
        yo->escaneando_ = false;
        // Clears whatever a break left behind, so the next Enter starts a new loop on an empty
        // queue.
        yo->colaEscaneos_.clear();
    }
}

void VentasScreen::alResponderCatalogo()
{
    const ListaCatalogo::Estado &s = catalogo().state();
    // A scanner without Enter: the answer recognised its text as a barcode, and that text is still
    // the one in the box. Each answer is looked at once.
    const QJsonValue hit = s.cuerpo.value(QStringLiteral("coincidencia_barras"));
    // A match counts only if the answer was for a non-empty search equal to the current trimmed
    // box text. An answer for older text, or for an empty box, adds nothing.
    if (hit.isObject() && !s.consulta.busqueda.isEmpty() && s.consulta.busqueda == buscador_->text().trimmed())
        agregarPorLector(hit.toObject(), false);
}

void VentasScreen::agregarPorLector(QJsonObject producto, bool porEnter)
{
    // The controller decides whether the product was added and writes the message. A product that
    // was added but leaves stock negative is shown as a warning, like a product that was refused.
    const VentaController::Escaneo e = venta_->agregarPorLector(std::move(producto));
    // An Enter took the code out of the box already; what the box holds now is the next code.
    if (!porEnter)
        limpiarBuscador();
    if (!e.agregado)
        OrvaneToast::warning(this, e.texto);
    else if (e.enNegativo)
        OrvaneToast::warning(this, e.texto);
    else
        OrvaneToast::success(this, e.texto);
}

void VentasScreen::limpiarBuscador()
{
    // The pending wait is cancelled first, so a search for the old text cannot fire after the box
    // is cleared.
    espera_->cancelar();
    buscador_->setText(QString());
    volverAlCatalogoCompleto();
}

void VentasScreen::devolverAlBuscador(const QString &texto)
{
    buscador_->setText(texto);
    // The text is selected so that the next scan or keystroke replaces it.
    buscador_->lineEdit()->selectAll();
    espera_->cancelar();
    // Searches at once instead of waiting for a pause in typing.
    catalogo().buscarYa(texto);
}

void VentasScreen::volverAlCatalogoCompleto()
{
    const ListaCatalogo::Estado &s = catalogo().state();
    // The page of the empty search is on screen (or on its way) already: nothing to ask.
    if (!(s.consulta.busqueda.isEmpty() && s.consulta.pagina == 1 && !s.error))
        catalogo().buscarYa(QString());
}

// ---------------------------------------------------------------- catalogue pane

VentasScreen::ListaCatalogo &VentasScreen::catalogoEn(AmbitoRaiz &ambito)
{
    // The catalogue is kept in the scope under the name "catalogo_pos", with conservarFilas set.
    // pintarCatalogo shows the loader only while the list is loading with no rows.
    return ListaCatalogo::de(ambito, QStringLiteral("catalogo_pos"),
                             {.fuente = &CatalogoService::listar, .lector = &ItemCatalogo::leer, .consulta = CatalogoService::consulta(),
                              .conservarFilas = true});
}

VentasScreen::ListaCatalogo &VentasScreen::catalogo() const
{
    return catalogoEn(ambito_);
}

bool VentasScreen::soloFraccionables() const
{
    // The filter is on only when its value is exactly "1", the value the chip sets.
    return catalogo().state().consulta.filtro(CatalogoService::kFiltroFraccionables) == QLatin1String("1");
}

QString VentasScreen::estadoCatalogo() const
{
    QWidget *actual = pilaCatalogo_->currentWidget();
    if (actual == cargandoCatalogo_)
        return QStringLiteral("cargando");
    if (actual == errorCatalogo_)
        return QStringLiteral("error");
    if (actual == paginaLista_)
        return QStringLiteral("lista");
    // Any other page is the empty page that pintarCatalogo creates.
    return QStringLiteral("vacio");
}

void VentasScreen::pintarCatalogo()
{
    const ListaCatalogo::Estado &s = catalogo().state();
    // Only what changed is touched: a scan must not repaint the catalogue.
    chipFraccionables_->setSeleccionada(soloFraccionables());
    QWidget *mostrar = nullptr;
    // The loader shows during cargarDatos, or while loading with no rows to show. An error comes
    // next, then the empty page, and otherwise the list.
    if (cargando_ || (s.cargando && s.filas.isEmpty())) {
        mostrar = cargandoCatalogo_;
    } else if (s.error) {
        mostrar = errorCatalogo_;
    } else if (s.filas.isEmpty()) {
        // The empty page carries the box text and the filter state, so it is rebuilt on each empty
        // paint; the old one is taken out of the stack and deleted later.
        if (vacioCatalogo_) {
            pilaCatalogo_->removeWidget(vacioCatalogo_);
            vacioCatalogo_->deleteLater();
        }
        vacioCatalogo_ = new EstadoVacioProductos(buscador_->text(), soloFraccionables(), [this] { abrirModalNuevoProducto(); }, pilaCatalogo_);
        pilaCatalogo_->addWidget(vacioCatalogo_);
        mostrar = vacioCatalogo_;
    } else {
        // The model is reset only when the rows or the negative-stock setting differ; otherwise
        // the list keeps its selection and scroll position.
        if (catalogoModelo_->items() != s.filas || catalogoModelo_->negativoPermitido() != ambito_.auth().permiteInventarioNegativo())
            catalogoModelo_->setPagina(s.filas, ambito_.auth().permiteInventarioNegativo());
        paginador_->setDatos(s.pagina, s.totalPaginas, s.total);
        // The paginator is shown only when there is more than one page, and its visibility is
        // touched only when that differs.
        if (paginador_->isVisibleTo(paginaLista_) != (s.totalPaginas > 1))
            paginador_->setVisible(s.totalPaginas > 1);
        mostrar = paginaLista_;
    }
    if (pilaCatalogo_->currentWidget() != mostrar)
        pilaCatalogo_->setCurrentWidget(mostrar);
    // Emitted after every paint, whichever page is shown.
    emit catalogoPintado();
}

// ---------------------------------------------------------------- lines

QCoro::Task<> VentasScreen::mostrarEditorProducto(QJsonObject item, std::optional<int> indiceEnCarrito)
{
    // Only a new line for a service that needs a service order is refused; a line already in the
    // cart can still be edited.
    if (!indiceEnCarrito && ItemCatalogo::fromJson(item).esServicio() && ItemCatalogo::fromJson(item).requiereOrden()) {
        OrvaneToast::warning(this, QStringLiteral("«") + item.value(QStringLiteral("nombre")).toString()
                                       + QStringLiteral("» requiere una orden de servicio y no se puede vender directamente. Crea la orden, "
                                                        "ejecútala y factúrala desde ahí."));
        co_return;
    }
    QPointer<VentasScreen> yo(this);
    const std::optional<LineaCarrito> linea =
        co_await LineaDocumentoModal::show(this, indiceEnCarrito.has_value(), item, catalogo().state().filas,
                                           [&a = ambito_] { return a.auth().permiteInventarioNegativo(); });
    if (!yo)
        co_return;
    if (linea) {
        // The cart may have shrunk while the modal was open. An index that is now out of range
        // changes nothing, and the edit is not added as a new line.
        if (indiceEnCarrito && *indiceEnCarrito < yo->carrito().size())
            yo->venta_->reemplazarLinea(*indiceEnCarrito, *linea);
        else if (!indiceEnCarrito)
            yo->venta_->agregarLinea(*linea);
    }
    // Whether the modal was saved or cancelled, the focus goes back to the search box.
    yo->enfocarBuscador();
}

void VentasScreen::enfocarBuscador()
{
    // Whatever the box holds is selected: the next scan or search replaces it.
    buscador_->lineEdit()->setFocus(Qt::OtherFocusReason);
    buscador_->lineEdit()->selectAll();
}

QCoro::Task<> VentasScreen::abrirModalNuevoProducto()
{
    QPointer<VentasScreen> yo(this);
    const std::optional<QJsonObject> guardado = co_await ProductoModal::abrir(this, ambito_);
    if (!yo || !guardado)
        co_return;
    const QString nombre = guardado->value(QStringLiteral("nombre")).toString();
    yo->espera_->cancelar();
    yo->buscador_->setText(nombre);
    // The catalogue is searched for the saved name, and the list is checked once that search has
    // run.
    co_await yo->catalogo().buscarYa(nombre);
    if (!yo)
        co_return;
    for (const ItemCatalogo &e : yo->catalogo().state().filas) {
        // Opens the editor for the first row that is a producto with the same name, ignoring case.
        // If no row matches, nothing more happens.
        if (e.tipoItem() == QLatin1String("producto") && e.nombre().toLower() == nombre.toLower()) {
            co_await yo->mostrarEditorProducto(e.json, std::nullopt);
            co_return;
        }
    }
}

void VentasScreen::quitarLinea(int fila)
{
    venta_->quitarLinea(fila);
}

void VentasScreen::alCambiarCarrito()
{
    const bool vacio = carrito().isEmpty();
    carritoLista_->setVisible(!vacio);
    carritoVacio_->setVisible(vacio);
    // About four rows stay in sight however little room the pane has (it scrolls instead); the last
    // may show three quarters, so a pane that fits the cards but for their last gaps does not scroll.
    const int filas = std::min<int>(int(carrito().size()), kFilasCarritoVisibles);
    const int fila = carritoLista_->sizeHintForRow(0);
    carritoLista_->setMinimumHeight(filas > 0 ? filas * fila - fila / 4 : 0);
    // Refreshes the totals together with the visibility change.
    pintarTotales();
}

// ---------------------------------------------------------------- customer and withholding

void VentasScreen::elegirCliente(const QJsonObject &cliente)
{
    venta_->elegirCliente(cliente);
    pintarCliente();
}

void VentasScreen::quitarCliente()
{
    venta_->quitarCliente();
    pintarCliente();
}

void VentasScreen::elegirConcepto(const QVariant &codigo)
{
    venta_->elegirConcepto(codigo.toString());
}

void VentasScreen::pintarCliente()
{
    // The old view is hidden at once and deleted later, because it may be inside one of its own
    // handlers, such as the change-customer button.
    if (vistaCliente_) {
        vistaCliente_->hide();
        vistaCliente_->deleteLater();
    }
    // Reset here and set again only when the search field is built.
    campoCliente_ = nullptr;
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    const std::optional<FichaCliente> &cliente = venta_->cliente();
    if (!cliente) {
        QPointer<VentasScreen> yo(this);
        campoCliente_ = new ClienteSearchField(
            ambito_, [yo](const QJsonObject &c) {
                // The field is replaced by the customer's card: leave its own handler first.
                QTimer::singleShot(0, yo, [yo, c] {
                    if (!yo)
                        return;
                    yo->elegirCliente(c);
                    // The customer chosen, the cashier goes on scanning.
                    if (!AppModal::superior(yo))
                        yo->enfocarBuscador();
                });
            },
            QStringLiteral("Buscar por nombre o identificación..."), w);
        campoCliente_->setObjectName(QStringLiteral("campoCliente"));
        col->addWidget(campoCliente_);
        auto *nota = AppType::etiqueta(QStringLiteral("Sin cliente: se facturará a CONSUMIDOR FINAL"), AppTextStyle::caption, nullptr, w);
        nota->setObjectName(QStringLiteral("notaConsumidorFinal"));
        col->addWidget(nota);
    } else {
        auto *card = new AppCard(QMargins(14, 10, 8, 10), w);
        card->setObjectName(QStringLiteral("clienteElegido"));
        auto *h = new QHBoxLayout;
        h->setSpacing(10);
        h->addWidget(new AppIconView(QStringLiteral("user-circle"), 26, &OrvaneColors::accent, card));
        auto *textos = new QVBoxLayout;
        textos->setSpacing(0);
        auto *nombre = AppType::etiqueta(cliente->nombre(), AppTextStyle::title, nullptr, card);
        nombre->setObjectName(QStringLiteral("nombreCliente"));
        textos->addWidget(nombre);
        textos->addWidget(AppType::etiqueta(QStringLiteral("ID: ") + cliente->identificacion().value_or(QStringLiteral("-")),
                                            AppTextStyle::caption, nullptr, card));
        h->addLayout(textos, 1);
        auto *cambiar = OrvanePressable::botonIcono({.icono = QStringLiteral("x-circle"), .tam = 18, .color = &OrvaneColors::text3,
                                                     .tooltip = QStringLiteral("Cambiar cliente"), .tamMinimo = true,
                                                     .onTap = [this] { QTimer::singleShot(0, this, &VentasScreen::quitarCliente); }},
                                                    card);
        cambiar->setObjectName(QStringLiteral("cambiarCliente"));
        h->addWidget(cambiar);
        card->contenido()->addLayout(h);
        col->addWidget(card);
    }
    vistaCliente_ = w;
    zonaCliente_->addWidget(w);
}

void VentasScreen::pintarTotales()
{
    subtotal_->setText(moneda::formatoMoneda(venta_->subtotal().pesos()));
    iva_->setText(moneda::formatoMoneda(venta_->iva().pesos()));
    total_->setText(moneda::formatoMoneda(venta_->total().pesos()));
    const bool conRetencion = venta_->muestraRetencion();
    // The dropdown is shown only when the controller says so; its options and value are refreshed
    // each time it is shown.
    retencion_->setVisible(conRetencion);
    if (conRetencion) {
        retencion_->setOptions(venta_->itemsRetencion());
        retencion_->setValue(venta_->conceptoRetencion().value_or(QString()));
    }
    notaRetenciones_->setVisible(venta_->clienteRetiene());
    // The button is enabled only while the cart has lines; F2 goes through this same state.
    procesar_->setEnabled(!carrito().isEmpty());
}

// ---------------------------------------------------------------- "Procesar venta"

bool VentasScreen::exigeCajaAbierta()
{
    // An open register lets the sale go on (true). Otherwise this shows the "Caja cerrada" modal
    // and returns false, and the caller stops.
    if (ambito_.caja().state().caja)
        return true;
    auto *cuerpo = new QWidget;
    auto *h = new QHBoxLayout(cuerpo);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(14);
    h->addWidget(new AppIconView(QStringLiteral("cash-register"), 30, &OrvaneColors::warning, cuerpo), 0, Qt::AlignTop);
    auto *texto = AppType::etiqueta(QStringLiteral("Debes abrir tu caja antes de registrar ventas. Ábrela para continuar."), AppTextStyle::body,
                                    nullptr, cuerpo);
    texto->setWordWrap(true);
    h->addWidget(texto, 1);
    QPointer<QWidget> pc(cuerpo);
    QPointer<VentasScreen> yo(this);
    auto *ahoraNo = AppButton::ghost(QStringLiteral("Ahora no"), {.onPressed = [pc] {
                                         // The modal body may already be destroyed, so pc is
                                         // checked before the modal is closed.
                                         if (pc)
                                             AppModal::cerrar(pc);
                                     }});
    // "Abrir caja" closes this modal before opening the register modal, so the two are not
    // stacked.
    auto *abrir = AppButton::primary(QStringLiteral("Abrir caja"), {.icono = QStringLiteral("lock-open"), .onPressed = [pc, yo] {
                                         if (pc)
                                             AppModal::cerrar(pc);
                                         if (yo)
                                             caja_acciones::abrirCajaModal(yo, yo->ambito_);
                                     }});
    abrir->setObjectName(QStringLiteral("abrirCaja"));
    AppModal::show(this, QStringLiteral("Caja cerrada"), cuerpo, {.actions = {ahoraNo, abrir}, .width = 440});
    return false;
}

QCoro::Task<> VentasScreen::procesarVenta()
{
    QPointer<VentasScreen> yo(this);
    // The register state is read at start-up: a press before it arrives waits for it.
    const bool abierta = co_await venta_->cajaAbierta();
    // The charge stops if the screen is gone, if the cart was emptied while waiting, or if the
    // register is closed (exigeCajaAbierta then shows its modal).
    if (!yo || carrito().isEmpty() || (!abierta && !exigeCajaAbierta()))
        co_return;
    // A change of the cart, the customer or the concept while the preview travels makes its answer stale.
    const VentaController::Previa p = co_await venta_->previsualizar();
    // A preview whose answer no longer matches the sale is dropped without a message.
    if (!yo || !p.vigente)
        co_return;
    if (!p.rechazo.isEmpty()) {
        // Nothing to charge until the cart is corrected.
        OrvaneToast::error(yo, p.rechazo);
        // vistaPreviaLista is emitted whether the preview was refused or accepted.
        emit yo->vistaPreviaLista();
        co_return;
    }
    emit yo->vistaPreviaLista();

    // "Confirmar venta" with the client's subtotal and IVA, the preview's withholdings and total
    // (the cart's own total when the preview failed).
    const QList<LineaCarrito> lineas = yo->carrito();
    EntradaCobro entrada;
    entrada.subtotal = calculo_carrito::subtotalCarrito(lineas);
    entrada.iva = calculo_carrito::ivaCarrito(lineas);
    // The gross cart total is what conVistaPrevia is given for the case where the preview has no
    // figures.
    entrada.conVistaPrevia(yo->vistaPrevia(), calculo_carrito::totalBrutoCarrito(lineas));
    entrada.cliente = yo->cliente() ? std::optional<QJsonObject>(yo->cliente()->json) : std::nullopt;
    entrada.feDisponible = yo->facturacionDisponible();
    entrada.feDesconocida = yo->facturacionSinLeer();
    QList<QJsonObject> json;
    for (const LineaCarrito &l : lineas)
        json << l.json;
    // Lines whose stock will not cover the sale are listed for the dialog, taking the
    // negative-stock setting into account.
    entrada.sinExistencia = confirmar_venta::lineasSinExistencia(json, yo->ambito_.auth().permiteInventarioNegativo());
    const std::optional<CobroConfirmado> cobro = co_await ConfirmarVentaDialog::show(yo, std::move(entrada));
    if (!cobro || !yo)
        co_return;
    // Only a confirmed charge reaches RegistroVenta; closing the dialog leaves the cart as it is.
    co_await yo->registro_->finalizar(*cobro);
}

void VentasScreen::pintarVistaPrevia()
{
    // The old rows go at once: none of them is handling an event, and a stale figure must not stay
    // on screen (nor be found) until the event loop comes round.
    while (QLayoutItem *i = filasPrevia_->takeAt(0)) {
        delete i->widget();
        delete i;
    }
    // With no preview the block stays hidden and empty.
    if (!vistaPrevia()) {
        bloquePrevia_->hide();
        return;
    }
    const auto fila = [this](const QString &etiqueta, const QString &valor, const QString &nombre, bool fuerte) {
        auto *w = new QWidget(bloquePrevia_);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(AppType::etiqueta(etiqueta, fuerte ? AppTextStyle::title : AppTextStyle::bodyMuted, nullptr, w));
        h->addStretch(1);
        auto *v = AppType::etiqueta(valor, fuerte ? AppTextStyle::title : AppTextStyle::body, fuerte ? &OrvaneColors::accent : nullptr, w);
        v->setObjectName(nombre);
        h->addWidget(v);
        filasPrevia_->addWidget(w);
    };
    filasPrevia_->addWidget(divisor(bloquePrevia_));
    const VistaPreviaCobro &v = *vistaPrevia();
    // Known withholding labels get stable object names; any other label gets an empty name, from
    // QMap::value's default.
    const QMap<QString, QString> nombres{{QStringLiteral("Retención en la fuente"), QStringLiteral("previaRetencion")},
                                         {QStringLiteral("ReteIVA"), QStringLiteral("previaReteiva")},
                                         {QStringLiteral("ReteICA"), QStringLiteral("previaReteica")}};
    for (const FilaRetencion &r : confirmar_venta::filasDeRetencion(v))
        fila(QStringLiteral("− ") + r.etiqueta, QStringLiteral("− ") + moneda::formatoMoneda(r.monto.pesos()), nombres.value(r.etiqueta), false);
    // The cart's gross total stands in when the preview has no final total.
    const Dinero total = v.totalFinal().value_or(calculo_carrito::totalBrutoCarrito(carrito()));
    fila(QStringLiteral("Total a cobrar"), moneda::formatoMoneda(total.pesos()), QStringLiteral("previaTotal"), true);
    bloquePrevia_->show();
}

void VentasScreen::reiniciarVenta()
{
    // The controller clears the sale first, so the customer and the totals below are painted from
    // the empty sale.
    venta_->reiniciar();
    pintarCliente();
    pintarTotales();
    // The catalogue comes back from the empty search: the box says so too.
    buscador_->setText(QString());
    espera_->cancelar();
    // The next customer starts in the product search, also after the charge dialog gave the focus back.
    enfocarBuscador();
    QPointer<VentasScreen> yo(this);
    // The focus is set again after the event loop turns, because a closing dialog can take it
    // back; this is skipped while the screen is hidden or a modal is on top.
    QTimer::singleShot(0, this, [yo] {
        if (yo && yo->isVisible() && !AppModal::superior(yo))
            yo->enfocarBuscador();
    });
    // Reloads the catalogue from the empty search and the controller's configuration for the next
    // sale.
    cargarDatos();
}

// The three text getters return what the total labels show right now, in currency format.
QString VentasScreen::textoSubtotal() const { return subtotal_->text(); }
QString VentasScreen::textoIva() const { return iva_->text(); }
QString VentasScreen::textoTotal() const { return total_->text(); }
