/*
 * Builds the purchase-registration screen and keeps it in step with a ComprasController (c_) that
 * holds the purchase state. The constructor lays out a supplier and product search console, an
 * item editor, a scrolling cart and a fixed-width charges panel. It then connects controller
 * signals to the dibujar* methods, which repaint each part from the controller. User input flows
 * back through seguir, which passes field text to controller setters unless escribiendo_ marks the
 * change as a repaint. Payment, tariff choice and saving run as coroutines over modals, and each
 * one checks a QPointer to the screen because the screen may be destroyed while they wait.
 */
#include "screens/compras_screen.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/sede_provider.h"
#include "screens/compras_buscador.h"
#include "services/producto_service.h"
#include "services/proveedor_service.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "widgets/dialogos/producto_modal.h"
#include "widgets/dialogos/proveedor_modal.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_caja_tono.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_fila_dato.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_opcion_radio.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Converts the amount to pesos and formats it as currency with decimals; every money label on this
// screen goes through it.
QString dinero(Dinero d) { return moneda::formatoMonedaDecimal(d.pesos()); }
// Reads a string field from a JSON row by a Latin-1 key, leaving the handling of a missing or
// non-string value to lectura::texto.
QString texto(const QJsonObject &o, const char *clave) { return lectura::texto(o.value(QLatin1String(clave))); }

// The margin field takes digits and a point.
EdicionTexto soloMargen(const EdicionTexto &anterior, const EdicionTexto &nuevo)
{
    // Checks the whole new text, so a single disallowed character rejects the entire edit and the
    // field keeps its previous text. Digits, '.' and '-' are accepted; for example "12.5" passes
    // and "12a" reverts.
    for (const QChar ch : nuevo.texto)
        if (!ch.isDigit() && ch != QLatin1Char('.') && ch != QLatin1Char('-'))
            return anterior;
    return nuevo;
}

// A small caption in the secondary text colour, used above the branch selector in the payment
// modal.
QLabel *leyenda(const QString &t, QWidget *padre)
{
    return AppType::etiqueta(t, AppTextStyle::label, &OrvaneColors::text2, padre);
}
}

// c_ is parented to the screen, so the controller lives exactly as long as the screen and its
// signals stop when the screen is destroyed.
ComprasScreen::ComprasScreen(AmbitoRaiz &ambito, QWidget *parent)
    : QWidget(parent), ambito_(ambito), c_(new ComprasController(ambito, this))
{
    setObjectName(QStringLiteral("comprasScreen"));

    // The header spans the page, as on every screen; the rest keeps the page's margins.
    auto *exterior = new QVBoxLayout(this);
    exterior->setContentsMargins(0, 0, 0, 0);
    exterior->setSpacing(0);
    exterior->addWidget(new AppPageHeader(QStringLiteral("Registrar compra"), QStringLiteral("Ingresa productos al inventario desde un proveedor"), this));
    // Inner column with the page margins: a row with the left stack (console, editor, cart) at
    // stretch 1 and the charges panel on the right.
    auto *col = new QVBoxLayout;
    col->setContentsMargins(24, 16, 24, 20);
    col->setSpacing(16);
    exterior->addLayout(col, 1);
    auto *fila = new QHBoxLayout;
    fila->setSpacing(16);
    auto *izquierda = new QVBoxLayout;
    izquierda->setSpacing(12);
    izquierda->addWidget(construirConsola());
    izquierda->addWidget(construirEditor());

    // The cart rows go into filasCarrito_ inside a resizable scroll area, and dibujarCarrito
    // rebuilds them on each cart change.
    auto *lista = new QScrollArea(this);
    lista->setObjectName(QStringLiteral("carritoCompra"));
    lista->setWidgetResizable(true);
    lista->setFrameShape(QFrame::NoFrame);
    auto *contenido = new QWidget(lista);
    filasCarrito_ = new QVBoxLayout(contenido);
    filasCarrito_->setContentsMargins(0, 0, 0, 0);
    filasCarrito_->setSpacing(0);
    lista->setWidget(contenido);
    auto *tarjeta = new AppCard(QMargins(8, 8, 8, 8), this);
    tarjeta->contenido()->addWidget(lista);
    // Stretch 1 lets the cart card take all the height the console and editor leave free.
    izquierda->addWidget(tarjeta, 1);
    fila->addLayout(izquierda, 1);
    fila->addWidget(construirPanel());
    col->addLayout(fila, 1);

    // A general change repaints only the supplier field and the panel; the cart and the editor
    // have their own signals, so a typed field doesn't rebuild the cart rows.
    connect(c_, &ComprasController::changed, this, [this] {
        dibujarProveedor();
        dibujarPanel();
    });
    connect(c_, &ComprasController::carritoCambiado, this, &ComprasScreen::dibujarCarrito);
    connect(c_, &ComprasController::editorCambiado, this, &ComprasScreen::dibujarEditor);
    // A product chosen for a new line leaves the product search empty.
    connect(c_, &ComprasController::edicionIniciada, this, [this] { buscaProducto_->campo()->setText(QString()); });
    // Initial paint from the controller's current state, because none of the signals above has
    // fired yet.
    dibujarProveedor();
    dibujarCarrito();
    dibujarEditor();
    dibujarPanel();
}

// ---- the search console ------------------------------------------------------------------------------------

QWidget *ComprasScreen::construirConsola()
{
    // The fixed 92px height keeps the console the same size whether or not a results panel is
    // showing.
    auto *card = new AppCard(QMargins(12, 8, 12, 8), this);
    card->setObjectName(QStringLiteral("consolaCompra"));
    card->setFixedHeight(92);
    auto *fila = new QHBoxLayout;
    card->contenido()->addLayout(fila);
    // Every callback below checks yo, because a search result or button can fire after the screen
    // is gone.
    QPointer<ComprasScreen> yo(this);

    // The supplier search asks for pages of ComprasBuscador::kPorPagina rows and only for active
    // suppliers (filter key filtroEstado); the product search below uses the service's default
    // query with the key estado.
    ConsultaLista proveedores = ProveedorService::consulta(ComprasBuscador::kPorPagina);
    proveedores.setFiltro(QStringLiteral("filtroEstado"), QStringLiteral("ACTIVOS"));
    buscaProveedor_ = new ComprasBuscador(
        ambito_,
        {.nombre = QStringLiteral("proveedor"), .etiqueta = QStringLiteral("PROVEEDOR SELECCIONADO"), .hint = QStringLiteral("Escriba NIT o Razón Social..."),
         .icono = QStringLiteral("truck"), .iconoFila = QStringLiteral("truck"), .pie = QStringLiteral("PROVEEDOR"), .fuente = &ProveedorService::listar,
         .consulta = proveedores, .titulo = [](const QJsonObject &p) { return texto(p, "nombre_empresa"); },
         .subtitulo = [](const QJsonObject &p) { return QStringLiteral("NIT: ") + texto(p, "nit"); },
         .alElegir = [yo](const QJsonObject &p) {
             if (yo)
                 yo->c_->elegirProveedor(p);
         },
         .alNuevo = [yo] {
             if (yo)
                 yo->nuevoProveedor();
         }},
        card);
    // Clearing the supplier field through its clear action removes the chosen supplier from the
    // controller; dibujarProveedor then makes the field editable again.
    buscaProveedor_->campo()->setOnClear([yo] {
        if (yo)
            yo->c_->quitarProveedor();
    });
    fila->addWidget(buscaProveedor_, 1);
    fila->addWidget(lineaDivisoria(card));

    ConsultaLista productos = ProductoService::consulta();
    productos.setFiltro(QStringLiteral("estado"), QStringLiteral("ACTIVOS"));
    buscaProducto_ = new ComprasBuscador(
        ambito_,
        {.nombre = QStringLiteral("producto"), .etiqueta = QStringLiteral("BÚSQUEDA DE PRODUCTO"), .hint = QStringLiteral("Nombre o Referencia..."),
         .icono = QStringLiteral("package"), .iconoFila = QStringLiteral("package"), .pie = QStringLiteral("PRODUCTO"), .fuente = &ProductoService::listar,
         .consulta = productos, .titulo = [](const QJsonObject &p) { return texto(p, "nombre"); },
         .subtitulo = [](const QJsonObject &p) {
             // The product subtitle shows the referencia, or the codigo_comercial when the
             // referencia is empty.
             const QString ref = texto(p, "referencia");
             return QStringLiteral("REF: ") + (ref.isEmpty() ? texto(p, "codigo_comercial") : ref);
         },
         .alElegir = [yo](const QJsonObject &p) {
             if (yo)
                 yo->c_->iniciarEdicion(p);
         },
         .alNuevo = [yo] {
             if (yo)
                 yo->nuevoProducto();
         },
         .alRecibir = [yo](const QList<QJsonObject> &filas) {
             if (yo)
                 yo->c_->cachear(filas);
         }},
        card);
    fila->addWidget(buscaProducto_, 1);
    // One results panel at a time.
    connect(buscaProveedor_, &ComprasBuscador::panelAbierto, buscaProducto_, &ComprasBuscador::cerrarPanel);
    connect(buscaProducto_, &ComprasBuscador::panelAbierto, buscaProveedor_, &ComprasBuscador::cerrarPanel);
    return card;
}

// Syncs the supplier field with the controller. A chosen supplier makes the field read-only and
// shows its name; no supplier makes it editable and empty.
void ComprasScreen::dibujarProveedor()
{
    AppSearchField *campo = buscaProveedor_->campo();
    const bool elegido = c_->proveedor().has_value();
    // Skips the repaint when the field already matches. With no supplier and an editable field it
    // returns whatever the text is, so a search the user is typing is not wiped by each changed
    // signal. With a supplier it returns only when the field is read-only and shows the same name.
    if (elegido == campo->lineEdit()->isReadOnly() && (!elegido || campo->text() == c_->nombreProveedor()))
        return;
    campo->setReadOnly(elegido);
    campo->setText(elegido ? c_->nombreProveedor() : QString());
    campo->setIsSet(elegido);
    if (elegido) {
        // A long name shows from its start, not scrolled to its end.
        campo->lineEdit()->setCursorPosition(0);
        // Choosing a supplier also closes its results list.
        buscaProveedor_->cerrarPanel();
    }
}

void ComprasScreen::mensaje(const QString &t, bool error)
{
    if (error)
        OrvaneToast::error(this, t);
    else
        OrvaneToast::success(this, t);
}

// Shows a toast for a controller read result. A failure shows the controller's load error, or a
// generic message when there is none. noEncontrado warns only when the caller gives a message. Any
// other result stays silent.
void ComprasScreen::avisarLectura(ComprasController::Lectura r, const QString &noEncontrado)
{
    if (r == ComprasController::Lectura::fallo)
        mensaje(c_->errorCarga().value_or(QStringLiteral("No se pudo leer del servidor")), true);
    else if (r == ComprasController::Lectura::noEncontrado && !noEncontrado.isEmpty())
        OrvaneToast::warning(this, noEncontrado);
}

// Opens the supplier modal with a callback. On success it announces the registration and asks the
// controller to select the new supplier by the NIT taken from the submitted body.
QCoro::Task<> ComprasScreen::nuevoProveedor()
{
    QPointer<ComprasScreen> yo(this);
    ProveedorModal::show(this, [yo](const QJsonObject &cuerpo) {
        if (!yo)
            return;
        yo->mensaje(QStringLiteral("PROVEEDOR REGISTRADO EXITOSAMENTE"), false);
        // An immediately invoked coroutine lambda takes the screen pointer and the NIT as
        // parameters, which are copied into the coroutine frame. Captures would live in the
        // temporary lambda object, which ends before the awaited read returns.
        [](QPointer<ComprasScreen> s, QString nit) -> QCoro::Task<> {
            const ComprasController::Lectura r = co_await s->c_->elegirProveedorCreado(nit);
            // The screen is checked again after the await, because the read may outlast it.
            if (s)
                s->avisarLectura(r, {});
        }(yo, cuerpo.value(QStringLiteral("nit")).toString());
    }, ambito_);
    co_return;
}

// Awaits the product modal. An empty result means the modal was dismissed without creating a
// product. After a creation the controller opens the editor on the new product, looked up by its
// name.
QCoro::Task<> ComprasScreen::nuevoProducto()
{
    QPointer<ComprasScreen> yo(this);
    const std::optional<QJsonObject> cuerpo = co_await ProductoModal::abrir(this, ambito_);
    if (!yo || !cuerpo)
        co_return;
    mensaje(QStringLiteral("PRODUCTO REGISTRADO CORRECTAMENTE"), false);
    // An empty message passes to avisarLectura, so only a read failure is reported and a not-found
    // result stays silent.
    const ComprasController::Lectura r = co_await c_->editarProductoCreado(cuerpo->value(QStringLiteral("nombre")).toString());
    if (yo)
        avisarLectura(r, {});
}

// Loads the cart line at indice into the editor through the controller, warning when that line's
// product is no longer among the active products.
QCoro::Task<> ComprasScreen::editarItemCarrito(int indice)
{
    QPointer<ComprasScreen> yo(this);
    const ComprasController::Lectura r = co_await c_->editarItemCarrito(indice);
    if (yo)
        avisarLectura(r, QStringLiteral("El producto de esta línea ya no está entre los productos activos"));
}

// ---- the item editor ----------------------------------------------------------------------------------------

QWidget *ComprasScreen::construirEditor()
{
    auto *card = new AppCard(QMargins(14, 12, 14, 12), this);
    card->setObjectName(QStringLiteral("editorCompra"));
    // editor_ is the whole card; dibujarEditor hides it when the controller has no editor state.
    editor_ = card;
    auto *cabeza = new QHBoxLayout;
    auto *textos = new QVBoxLayout;
    editorTitulo_ = AppType::etiqueta(QString(), AppTextStyle::label, &OrvaneColors::accent, card);
    editorTitulo_->setObjectName(QStringLiteral("tituloEditor"));
    editorNombre_ = AppType::etiqueta(QString(), AppTextStyle::title, nullptr, card);
    editorNombre_->setObjectName(QStringLiteral("nombreEditor"));
    textos->addWidget(editorTitulo_);
    textos->addWidget(editorNombre_);
    cabeza->addLayout(textos, 1);
    chipIva_ = AppType::etiqueta(QString(), AppTextStyle::label, &OrvaneColors::accent, card);
    chipIva_->setObjectName(QStringLiteral("chipIva"));
    cabeza->addWidget(chipIva_);
    switchIva_ = new AppSwitch(QString(), card);
    switchIva_->setObjectName(QStringLiteral("switchIva"));
    // escribiendo_ is set while dibujarEditor moves the switch, so a repaint is not sent back to
    // the controller as a user change.
    connect(switchIva_, &AppSwitch::changed, this, [this](bool v) {
        if (!escribiendo_)
            c_->setIvaEditor(v);
    });
    cabeza->addWidget(switchIva_);
    QPointer<ComprasScreen> yo(this);
    auto *cerrar = OrvanePressable::botonIcono({.icono = QStringLiteral("x"), .tooltip = QStringLiteral("Cerrar editor"), .onTap = [yo] {
                                                    if (yo)
                                                        yo->c_->cerrarEditor();
                                                }},
                                               card);
    cerrar->setObjectName(QStringLiteral("cerrarEditor"));
    cabeza->addWidget(cerrar);
    card->contenido()->addLayout(cabeza);

    auto *campos = new QHBoxLayout;
    campos->setSpacing(10);
    // Each editor field is a 115px AppTextField added to the same row, in the order cantidad,
    // costo, margen, precio.
    const auto campo = [&](const QString &nombre, const QString &etiqueta) {
        auto *f = new AppTextField(etiqueta, QString(), card);
        f->setObjectName(nombre);
        f->setFixedWidth(115);
        campos->addWidget(f);
        return f;
    };
    cantidad_ = campo(QStringLiteral("cantidad"), QStringLiteral("CANTIDAD"));
    // Quantity, cost and price use shared quantity and currency formatters; the margin uses
    // soloMargen.
    cantidad_->setInputFormatters({cantidad::CantidadInputFormatter{}});
    costo_ = campo(QStringLiteral("costoBase"), QStringLiteral("COSTO BASE"));
    costo_->setInputFormatters({moneda::MonedaDecimalInputFormatter{}});
    margen_ = campo(QStringLiteral("margen"), QStringLiteral("MARGEN %"));
    margen_->setInputFormatters({&soloMargen});
    precio_ = campo(QStringLiteral("precioVenta"), QStringLiteral("PVP FINAL"));
    precio_->setInputFormatters({moneda::MonedaDecimalInputFormatter{}});
    // Cost and price get a "$ " prefix; all four fields ask for a numeric keyboard.
    for (AppTextField *f : {costo_, precio_}) {
        auto *signo = AppType::etiqueta(QStringLiteral("$ "), AppTextStyle::body, &OrvaneColors::text2);
        f->setPrefix(signo);
        f->setKeyboardType(Qt::ImhFormattedNumbersOnly);
    }
    cantidad_->setKeyboardType(Qt::ImhFormattedNumbersOnly);
    margen_->setKeyboardType(Qt::ImhFormattedNumbersOnly);
    // What the user types goes to the editor's state, which recomputes the fields that follow it.
    seguir(cantidad_, &ComprasController::setCantidadEditor);
    seguir(costo_, &ComprasController::setCostoEditor);
    seguir(precio_, &ComprasController::setPrecioEditor);
    seguir(margen_, &ComprasController::setMargenEditor);
    // The line button calls agregarCarrito both for a new item and for one being edited;
    // dibujarEditor changes only its icon and accessible name.
    botonLinea_ = AppButton::primary(QString(), {.icono = QStringLiteral("plus"), .onPressed = [yo] {
                                                     if (yo)
                                                         yo->c_->agregarCarrito();
                                                 }});
    botonLinea_->setObjectName(QStringLiteral("botonLinea"));
    campos->addWidget(botonLinea_, 0, Qt::AlignBottom);
    campos->addStretch(1);
    card->contenido()->addLayout(campos);
    return card;
}

// Connects to textChanged rather than a user-edit signal, so any text change reaches the
// controller unless escribiendo_ is set. That flag is how escribir keeps repaints from being sent
// back.
void ComprasScreen::seguir(AppTextField *campo, void (ComprasController::*poner)(const QString &))
{
    // Any change of its text, typed or not (a field cleared by code still is what the user sees).
    connect(campo->lineEdit(), &QLineEdit::textChanged, this, [this, poner](const QString &t) {
        if (!escribiendo_)
            (c_->*poner)(t);
    });
}

// Writes text into a field as a repaint. It does nothing when the text is already equal, so the
// cursor of a field the user is typing in is not moved, and the flag stops seguir from echoing the
// change back.
void ComprasScreen::escribir(AppTextField *campo, const QString &t)
{
    if (!campo || campo->text() == t)
        return;
    escribiendo_ = true;
    campo->setText(t);
    escribiendo_ = false;
}

// Repaints the editor from the controller. A set posicion means an existing cart line is being
// edited, and its absence means a new item.
void ComprasScreen::dibujarEditor()
{
    const std::optional<ComprasController::Editor> &e = c_->editor();
    editor_->setVisible(e.has_value());
    if (!e)
        return;
    editorTitulo_->setText(e->posicion ? QStringLiteral("EDITANDO ÍTEM DEL CARRITO") : QStringLiteral("NUEVO ÍTEM"));
    editorNombre_->setText(texto(e->producto, "nombre"));
    chipIva_->setText(c_->textoChipIva());
    // The switch is moved with escribiendo_ set, for the same reason as the text fields.
    escribiendo_ = true;
    switchIva_->setValue(e->conIva);
    escribiendo_ = false;
    // The controller's values for all four fields are rewritten. After a user edits one, the
    // recomputed others (for example the price after a margin change) appear, while the edited
    // field is left alone because its text is unchanged.
    escribir(cantidad_, e->cantidad);
    escribir(costo_, e->costo);
    escribir(margen_, e->margen);
    escribir(precio_, e->precio);
    botonLinea_->setIcono(e->posicion ? QStringLiteral("check") : QStringLiteral("plus"));
    botonLinea_->setAccessibleName(e->posicion ? QStringLiteral("Actualizar ítem") : QStringLiteral("Agregar al carrito"));
}

// ---- the cart -------------------------------------------------------------------------------------------------

void ComprasScreen::dibujarCarrito()
{
    // takeAt(0) until empty removes every item, including the dividers, the stretch and the
    // empty-cart label.
    while (QLayoutItem *it = filasCarrito_->takeAt(0)) {
        if (it->widget()) {
            // Rows are hidden at once but deleted later, because this can run from inside a row's
            // own edit or delete click handler.
            it->widget()->hide();
            it->widget()->deleteLater();
        }
        delete it;
    }
    QWidget *padre = filasCarrito_->parentWidget();
    // An empty cart shows one centred label instead of rows.
    const QList<QJsonObject> &carrito = c_->carrito();
    if (carrito.isEmpty()) {
        QLabel *vacio = AppType::etiqueta(QStringLiteral("No hay productos cargados"), AppTextStyle::bodyMuted, nullptr, padre);
        vacio->setObjectName(QStringLiteral("carritoVacio"));
        vacio->setAlignment(Qt::AlignCenter);
        filasCarrito_->addWidget(vacio, 1);
        return;
    }
    QPointer<ComprasScreen> yo(this);
    // Each row's callbacks capture its index i; the indices stay current because any cart change
    // rebuilds all rows.
    for (int i = 0; i < carrito.size(); ++i) {
        const QJsonObject l = carrito.at(i);
        auto *fila = new QWidget(padre);
        fila->setObjectName(QStringLiteral("lineaCompra_%1").arg(i));
        auto *h = new QHBoxLayout(fila);
        h->setContentsMargins(8, 8, 8, 8);
        auto *textos = new QVBoxLayout;
        QLabel *nombre = AppType::etiqueta(texto(l, "nombre"), AppTextStyle::title, nullptr, fila);
        nombre->setObjectName(QStringLiteral("nombre"));
        textos->addWidget(nombre);
        // The unit cost is read from the line's costo value and labelled as including IVA; the
        // right-hand total is porCantidad applied to that cost with the line's quantity.
        const Dinero costo = calculo_compra::montoDe(l.value(QStringLiteral("costo")));
        QLabel *detalle = AppType::etiqueta(QStringLiteral("CANT: ") + cantidad::formatearCantidad(lectura::numero(l.value(QStringLiteral("cantidad"))))
                                                + QStringLiteral("  |  COSTO UN. (IVA INC): ") + dinero(costo),
                                            AppTextStyle::caption, &OrvaneColors::text2, fila);
        detalle->setObjectName(QStringLiteral("detalle"));
        textos->addWidget(detalle);
        h->addLayout(textos, 1);
        QLabel *total = AppType::etiqueta(dinero(costo.porCantidad(lectura::numero(l.value(QStringLiteral("cantidad"))))), AppTextStyle::title, nullptr, fila);
        total->setObjectName(QStringLiteral("total"));
        h->addWidget(total);
        auto *editar = OrvanePressable::botonIcono({.icono = QStringLiteral("pencil-simple"), .tooltip = QStringLiteral("Editar ítem"), .onTap = [yo, i] {
                                                        if (yo)
                                                            yo->editarItemCarrito(i);
                                                    }},
                                                   fila);
        editar->setObjectName(QStringLiteral("editar"));
        h->addWidget(editar);
        auto *borrar = OrvanePressable::botonIcono({.icono = QStringLiteral("trash"), .color = &OrvaneColors::danger, .tooltip = QStringLiteral("Eliminar ítem"),
                                                    .onTap = [yo, i] {
                                                        if (yo)
                                                            yo->c_->eliminarItemCarrito(i);
                                                    }},
                                                   fila);
        borrar->setObjectName(QStringLiteral("eliminar"));
        h->addWidget(borrar);
        filasCarrito_->addWidget(fila);
        // Dividers go only between rows, none after the last.
        if (i + 1 < carrito.size())
            filasCarrito_->addWidget(new AppDivisor(padre));
    }
    // The trailing stretch keeps the rows packed at the top of the scroll area.
    filasCarrito_->addStretch(1);
}

// ---- the charges panel ----------------------------------------------------------------------------------------

QWidget *ComprasScreen::construirPanel()
{
    auto *card = new AppCard(QMargins(16, 16, 16, 16), this);
    card->setObjectName(QStringLiteral("panelCargos"));
    // The panel's width is fixed at 380px; its upper part scrolls and the total and continue
    // button stay pinned below it.
    card->setFixedWidth(380);
    auto *scroll = new QScrollArea(card);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *arriba = new QWidget(scroll);
    auto *col = new QVBoxLayout(arriba);
    col->setContentsMargins(0, 0, 4, 0);
    col->setSpacing(10);
    col->addWidget(AppType::etiqueta(QStringLiteral("RESUMEN DE CARGOS"), AppTextStyle::sectionTitle, nullptr, arriba));
    factura_ = new AppTextField(QStringLiteral("Nro. Factura Proveedor"), QString(), arriba);
    factura_->setObjectName(QStringLiteral("numeroFactura"));
    // The supplier invoice number is capped at 60 characters by the line edit.
    factura_->lineEdit()->setMaxLength(60);
    col->addWidget(factura_);
    auto *montos = new QHBoxLayout;
    descuento_ = new AppTextField(QStringLiteral("Descuento ($)"), QString(), arriba);
    descuento_->setObjectName(QStringLiteral("descuento"));
    flete_ = new AppTextField(QStringLiteral("Flete ($)"), QString(), arriba);
    flete_->setObjectName(QStringLiteral("flete"));
    for (AppTextField *f : {descuento_, flete_}) {
        f->setInputFormatters({moneda::MonedaDecimalInputFormatter{}});
        f->setKeyboardType(Qt::ImhFormattedNumbersOnly);
        montos->addWidget(f);
    }
    col->addLayout(montos);
    // Invoice, discount and freight follow the same seguir/escribir loop as the editor fields.
    seguir(factura_, &ComprasController::setFactura);
    seguir(descuento_, &ComprasController::setDescuento);
    seguir(flete_, &ComprasController::setFlete);

    // Each summary row is a label with an empty value label whose object name is given;
    // dibujarPanel fills them in.
    const auto fila = [&](const QString &nombre, const QString &etiqueta) {
        auto *h = new QHBoxLayout;
        h->addWidget(AppType::etiqueta(etiqueta, AppTextStyle::body, &OrvaneColors::text2, arriba), 1);
        QLabel *v = AppType::etiqueta(QString(), AppTextStyle::title, nullptr, arriba);
        v->setObjectName(nombre);
        h->addWidget(v);
        col->addLayout(h);
        return v;
    };
    subtotal_ = fila(QStringLiteral("subtotalNeto"), QStringLiteral("Subtotal Neto"));
    iva_ = fila(QStringLiteral("ivaLiquidado"), QStringLiteral("IVA Liquidado"));
    descuentoFila_ = fila(QStringLiteral("descuentoFila"), QStringLiteral("Descuento"));
    fleteFila_ = fila(QStringLiteral("fleteFila"), QStringLiteral("Flete / Envío"));

    col->addWidget(new AppDivisor(arriba));
    switchRetencion_ = new AppSwitch(QStringLiteral("RETEFUENTE"), arriba);
    switchRetencion_->setObjectName(QStringLiteral("switchRetencion"));
    // The retention switch connects straight to the controller with no escribiendo_ guard;
    // dibujarPanel sets it to the controller's value on each repaint.
    connect(switchRetencion_, &AppSwitch::changed, c_, &ComprasController::setRetencion);
    col->addWidget(switchRetencion_);
    auto *ret = new QHBoxLayout;
    QPointer<ComprasScreen> yo(this);
    // The tariff chip opens the tariff picker and is enabled only while retention is on.
    chipTarifa_ = AppButton::ghost(QString(), {.onPressedAsync = [yo]() -> QCoro::Task<> {
                                                   if (yo)
                                                       co_await yo->cambiarPorcentajeRetencion();
                                               },
                                               .small = true});
    chipTarifa_->setObjectName(QStringLiteral("chipTarifa"));
    ret->addWidget(chipTarifa_);
    ret->addStretch(1);
    retencionFila_ = AppType::etiqueta(QString(), AppTextStyle::title, nullptr, arriba);
    retencionFila_->setObjectName(QStringLiteral("retencionFila"));
    ret->addWidget(retencionFila_);
    col->addLayout(ret);
    col->addStretch(1);
    scroll->setWidget(arriba);
    card->contenido()->addWidget(scroll, 1);

    card->contenido()->addWidget(new AppDivisor(card));
    auto *pie = new QHBoxLayout;
    pie->addWidget(AppType::etiqueta(QStringLiteral("TOTAL A PAGAR"), AppTextStyle::label, &OrvaneColors::text2, card), 1);
    total_ = AppType::etiqueta(QString(), AppTextStyle::kpiValue, &OrvaneColors::accent, card);
    total_->setObjectName(QStringLiteral("totalPagar"));
    pie->addWidget(total_);
    card->contenido()->addLayout(pie);
    continuar_ = AppButton::primary(QStringLiteral("Continuar al pago"), {.icono = QStringLiteral("arrow-right"), .onPressedAsync = [yo]() -> QCoro::Task<> {
                                                                            if (!yo)
                                                                                co_return;
                                                                            co_await yo->abrirModalPago();
                                                                            // The button frees itself once this returns; then it
                                                                            // follows the purchase again (empty once registered).
                                                                            if (yo)
                                                                                QTimer::singleShot(0, yo, [yo] {
                                                                                    if (yo)
                                                                                        yo->continuar_->setEnabled(yo->c_->puedeContinuar());
                                                                                });
                                                                        }});
    continuar_->setObjectName(QStringLiteral("continuarPago"));
    card->contenido()->addWidget(continuar_);
    return card;
}

// The formatted purchase total, the same figure the panel shows.
QString ComprasScreen::textoTotal() const { return dinero(c_->totales().total); }

// Repaints the panel from the controller's totals and raises actualizado after each repaint.
void ComprasScreen::dibujarPanel()
{
    escribir(factura_, c_->factura());
    escribir(descuento_, c_->descuento());
    escribir(flete_, c_->flete());
    switchRetencion_->setValue(c_->retencion());
    const calculo_compra::Totales t = c_->totales();
    subtotal_->setText(dinero(t.subtotal));
    iva_->setText(dinero(t.iva));
    // The discount is shown negated and turns the success colour only when it is above zero; at
    // zero it is muted.
    descuentoFila_->setText(dinero(-t.descuento));
    AppType::aplicar(descuentoFila_, AppTextStyle::title, t.descuento > Dinero() ? &OrvaneColors::success : &OrvaneColors::text3);
    fleteFila_->setText(dinero(t.flete));
    AppType::aplicar(fleteFila_, AppTextStyle::title, t.flete > Dinero() ? &OrvaneColors::accent : &OrvaneColors::text3);
    // The chip shows the current retention rate as a short text with a percent sign and an edit
    // mark.
    chipTarifa_->setText(QStringLiteral("Tarifa: ") + calculo_compra::textoCorto(c_->porcentajeRetencion()) + QStringLiteral("% ✎"));
    chipTarifa_->setEnabled(c_->retencion());
    retencionFila_->setText(QStringLiteral("- ") + dinero(t.retencion));
    // The retention amount always shows with a leading "- "; it turns the danger colour only while
    // retention is on.
    AppType::aplicar(retencionFila_, AppTextStyle::title, c_->retencion() ? &OrvaneColors::danger : &OrvaneColors::text3);
    total_->setText(dinero(t.total));
    // The continue button follows puedeContinuar, so it is disabled while the purchase can't go on
    // to payment.
    continuar_->setEnabled(c_->puedeContinuar());
    emit actualizado();
}

// Shows one radio option per rate from tarifasRetencion; choosing one closes the modal with that
// rate, which becomes the controller's new retention rate.
QCoro::Task<> ComprasScreen::cambiarPorcentajeRetencion()
{
    if (!c_->retencion())
        co_return;
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("tarifasRetencion"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(AppType::etiqueta(QStringLiteral("Elija la tarifa aplicable según la naturaleza de la compra:"), AppTextStyle::body, nullptr, cuerpo));
    QPointer<QWidget> pc(cuerpo);
    for (const double t : ComprasController::tarifasRetencion()) {
        // Rates are doubles, so the current one is matched within 1e-9 rather than with ==.
        const bool activa = std::abs(t - c_->porcentajeRetencion()) < 1e-9;
        auto *o = new AppOpcionRadio(QStringLiteral("Tarifa del ") + calculo_compra::textoCorto(t) + QStringLiteral("% (Compras/Servicios)"),
                                     activa ? QStringLiteral("ACTIVO") : QString(), [pc, t] {
                                         if (pc)
                                             AppModal::cerrar(pc, t);
                                     },
                                     cuerpo);
        o->setObjectName(QStringLiteral("tarifa_") + calculo_compra::textoCorto(t));
        o->setSeleccionada(activa);
        col->addWidget(o);
    }
    // Cancel closes without a value, which fails the check below and leaves the rate unchanged.
    auto *cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {.onPressed = [pc] {
                                              if (pc)
                                                  AppModal::cerrar(pc);
                                          }});
    QPointer<ComprasScreen> yo(this);
    const QVariant r = co_await AppModal::show(this, QStringLiteral("Seleccionar tarifa de retención"), cuerpo, {.actions = {cancelar}, .width = 450});
    // The rate is applied only for a valid result that converts to double.
    if (yo && r.canConvert<double>() && r.isValid())
        yo->c_->setPorcentajeRetencion(r.toDouble());
}

// ---- payment and registration ---------------------------------------------------------------------------------

QCoro::Task<> ComprasScreen::abrirModalPago()
{
    // Returns at once when the purchase can't continue; otherwise it builds the payment modal and
    // saves only on an explicit confirm.
    if (!c_->puedeContinuar())
        co_return;
    // The total is read once, so the figure in the modal is fixed at the moment it opens.
    const Dinero total = c_->totales().total;
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("modalPagoCompra"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(AppType::etiqueta(QStringLiteral("Defina el método de pago para registrar la obligación:"), AppTextStyle::body, nullptr, cuerpo));
    auto *metodos = new QHBoxLayout;
    QList<AppOpcionRadio *> opciones;
    QPointer<ComprasScreen> yo(this);
    auto *bloqueCredito = new QWidget(cuerpo);
    auto *bloqueContado = new QWidget(cuerpo);
    // Marks the radio whose object name is "metodo_" plus the controller's payment method, and
    // shows the credit block for credit or the cash block for cash. It holds opciones by pointer
    // into this coroutine's frame, which lasts while the modal is awaited.
    const auto pintar = [yo, opciones = &opciones, bloqueCredito, bloqueContado] {
        if (!yo)
            return;
        for (AppOpcionRadio *o : *opciones)
            o->setSeleccionada(o->objectName() == QStringLiteral("metodo_") + yo->c_->metodoPago());
        bloqueCredito->setVisible(yo->c_->metodoPago() == ComprasController::kCredito);
        bloqueContado->setVisible(yo->c_->metodoPago() == ComprasController::kContado);
    };
    for (const auto &[valor, etiqueta] : {std::pair{ComprasController::kContado, QStringLiteral("PAGO DE CONTADO")},
                                          std::pair{ComprasController::kCredito, QStringLiteral("COMPRA A CRÉDITO")}}) {
        // Each option stores its method in the controller and then repaints the choice; pintar is
        // held by reference to the local in this frame.
        auto *o = new AppOpcionRadio(etiqueta, QString(), [yo, v = valor, &pintar] {
            if (yo) {
                yo->c_->setMetodoPago(v);
                pintar();
            }
        }, cuerpo);
        o->setObjectName(QStringLiteral("metodo_") + valor);
        opciones.append(o);
        metodos->addWidget(o, 1);
    }
    col->addLayout(metodos);

    const SedeState &sedes = ambito_.sede().state();
    // The receiving branch picker appears only for a multi-branch setup and lists the active
    // branches.
    if (esMultisede(sedes)) {
        col->addWidget(leyenda(QStringLiteral("Sede / bodega que recibe"), cuerpo));
        auto *sede = new AppDropdownField(QString(), QStringLiteral("Selecciona..."), cuerpo);
        sede->setObjectName(QStringLiteral("sedeRecibe"));
        OpcionesDropdown ops;
        for (const QJsonObject &s : sedes.activas())
            ops.append({s.value(QStringLiteral("id_sede")).toInteger(), texto(s, "nombre")});
        sede->setOptions(ops);
        // The branch shown first is the controller's choice, then the signed-in user's branch,
        // then the first option; the controller receives a branch only through the changed signal.
        std::optional<qint64> mostrada = c_->sede();
        if (!mostrada)
            if (const std::optional<UsuarioSesion> s = ambito_.auth().state())
                mostrada = lectura::entero(s->idSede());
        if (!mostrada && !ops.isEmpty())
            mostrada = ops.first().first.toLongLong();
        if (mostrada)
            sede->setValue(*mostrada);
        connect(sede, &AppDropdownField::changed, this, [yo](const QVariant &v) {
            if (yo && v.isValid())
                yo->c_->setSede(v.toLongLong());
        });
        col->addWidget(sede);
    }

    auto *credito = new QVBoxLayout(bloqueCredito);
    credito->setContentsMargins(0, 0, 0, 0);
    auto *dias = new AppTextField(QStringLiteral("Plazo de pago (días calendario)"), QStringLiteral("Días de plazo"), bloqueCredito);
    dias->setObjectName(QStringLiteral("diasCreditoModal"));
    // The credit term takes whole numbers of at most four digits and starts from the controller's
    // current term.
    dias->setInputFormatters({cantidad::EnteroInputFormatter{.maxDigitos = 4}});
    dias->setText(c_->plazo());
    connect(dias, &AppTextField::changed, this, [yo](const QString &t) {
        if (yo)
            yo->c_->setPlazo(t);
    });
    credito->addWidget(dias);
    col->addWidget(bloqueCredito);

    auto *contado = new QVBoxLayout(bloqueContado);
    contado->setContentsMargins(0, 0, 0, 0);
    auto *caja = new AppSwitch(QStringLiteral("Pagada con efectivo de la caja"), bloqueContado);
    caja->setObjectName(QStringLiteral("pagadaConCaja"));
    caja->setValue(c_->pagadaConCaja());
    connect(caja, &AppSwitch::changed, this, [yo, caja](bool v) {
        if (yo)
            yo->c_->setPagadaConCaja(v);
        caja->setValue(v);
    });
    contado->addWidget(caja);
    contado->addWidget(AppType::etiqueta(QStringLiteral("Sale de tu caja abierta y aparece en el arqueo."), AppTextStyle::caption, &OrvaneColors::text2,
                                         bloqueContado));
    col->addWidget(bloqueContado);
    // Called once both blocks exist, so the initial method shows the right block before the modal
    // opens.
    pintar();

    col->addWidget(new AppDivisor(cuerpo));
    auto *tono = new AppCajaTono(&OrvaneColors::accent, cuerpo);
    tono->contenido()->addWidget(AppType::etiqueta(QStringLiteral("TOTAL A PAGAR"), AppTextStyle::label, &OrvaneColors::accent, tono), 1);
    QLabel *cifra = AppType::etiqueta(dinero(total), AppTextStyle::kpiValue, &OrvaneColors::accent, tono);
    cifra->setObjectName(QStringLiteral("totalModal"));
    tono->contenido()->addWidget(cifra);
    col->addWidget(tono);

    QPointer<QWidget> pc(cuerpo);
    // Cancel closes with false and confirm with true. Only a true bool result leads to a save; any
    // other way of closing does nothing.
    auto *cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {.onPressed = [pc] {
                                              if (pc)
                                                  AppModal::cerrar(pc, false);
                                          }});
    cancelar->setObjectName(QStringLiteral("cancelarPago"));
    auto *confirmar = AppButton::primary(QStringLiteral("Confirmar operación"), {.icono = QStringLiteral("check-circle"), .onPressed = [pc] {
                                             if (pc)
                                                 AppModal::cerrar(pc, true);
                                         }});
    confirmar->setObjectName(QStringLiteral("confirmarCompra"));
    const QVariant r = co_await AppModal::show(this, QStringLiteral("Finalizar proceso de compra"), cuerpo, {.actions = {cancelar, confirmar}, .width = 420});
    if (yo && r.typeId() == QMetaType::Bool && r.toBool())
        co_await yo->guardarCompra();
}

// Registers the purchase. A controller warning stops it before any server call; otherwise a
// blocking wait modal stays open until the server answers.
QCoro::Task<> ComprasScreen::guardarCompra()
{
    if (const std::optional<QString> aviso = c_->aviso()) {
        mensaje(*aviso, true);
        co_return;
    }
    QPointer<ComprasScreen> yo(this);
    auto *espera = new QWidget;
    espera->setObjectName(QStringLiteral("guardandoCompra"));
    auto *l = new QVBoxLayout(espera);
    l->setContentsMargins(0, 24, 0, 24);
    l->addWidget(new AppLoader(28), 0, Qt::AlignCenter);
    QPointer<QWidget> pe(espera);
    // The flag is shared with the close check, so the check reads the current value even though it
    // runs inside the modal. While it is true the check refuses to close, and the barrier can't
    // dismiss the modal either.
    auto enCurso = std::make_shared<bool>(true);
    QCoro::Task<QVariant> bloqueo = AppModal::show(this, QStringLiteral("Registrando compra"), espera,
                                                   {.barrierDismissible = false,
                                                    .confirmarCierre = [enCurso]() -> QCoro::Task<bool> { co_return !*enCurso; },
                                                    .width = 260});
    // A failure (the connection text with its reason, or the server's refusal) leaves the purchase
    // as it was; a success empties it.
    const ResultadoServicio r = co_await c_->registrar();
    *enCurso = false;
    // The flag is cleared first so the close check allows the close. pe is checked in case the
    // wait body has already been destroyed.
    if (pe)
        AppModal::cerrar(pe);
    // The modal is awaited to its end before any toast, so the message is not shown behind a modal
    // that is still closing.
    co_await std::move(bloqueo);
    if (!yo)
        co_return;
    // On failure the server's error text is shown, or "Error" when it is empty.
    if (!r.exito()) {
        const QString e = r.valor(QStringLiteral("error")).toString();
        mensaje(e.isEmpty() ? QStringLiteral("Error") : e, true);
        co_return;
    }
    mensaje(QStringLiteral("¡COMPRA GUARDADA EXITOSAMENTE!"), false);
    // compraRegistrada carries the code returned for the new purchase.
    emit compraRegistrada(r.valor(QStringLiteral("codigo")).toString());
}
