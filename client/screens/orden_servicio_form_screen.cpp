/*
 * Edits one service order, new or existing, with the catalog in one panel and the order's fields
 * and lines in the other. An OrdenServicioController owned by the screen holds the order. Widgets
 * write into it through its setters and choose methods, and its signals flow back: line signals
 * update the cart model row by row, changed repaints every field through pintar, and cargado shows
 * the form. The catalog side reads CatalogoNotifier and the search filter from the scope, pages
 * the filtered items locally and opens LineaDocumentoModal to add or edit lines. Saving ends in
 * alCerrar_ with true; leaving ends with false.
 */
#include "screens/orden_servicio_form_screen.h"

#include "models/linea_documento.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/catalogo_provider.h"
#include "providers/orden_servicio_controller.h"
#include "screens/editor_documento.h"
#include "services/producto_service.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "utils/formato_entrada.h"
#include "utils/ordenes_servicio_estados.h"
#include "widgets/dialogos/producto_modal.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_date_field.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/estado_vacio_productos.h"
#include "widgets/shared/form_fields.h"
#include "widgets/ventas/linea_documento_modal.h"
#include "widgets/shared/orvane_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The time field takes digits and ":" only, five characters at most.
EdicionTexto formatoHora(const EdicionTexto &anterior, const EdicionTexto &nuevo)
{
    // A text longer than five characters, or any character other than a digit or ":", keeps the
    // previous text. For example, "08:30" passes, while "8h30" and "08:300" are refused.
    if (nuevo.texto.size() > 5)
        return anterior;
    for (const QChar ch : nuevo.texto)
        if (!ch.isDigit() && ch != QLatin1Char(':'))
            return anterior;
    return nuevo;
}

// Muted caption used as a section heading in the order column.
QLabel *titulo(const QString &texto, QWidget *padre) { return AppType::etiqueta(texto, AppTextStyle::labelMuted, nullptr, padre); }
}

// ---------------------------------------------------------------- view

OrdenServicioFormScreen::OrdenServicioFormScreen(AmbitoRaiz &ambito, std::optional<QJsonObject> orden, std::function<void(bool)> alCerrar,
                                                 QWidget *parent)
    : QWidget(parent), ambito_(ambito), c_(new OrdenServicioController(ambito, std::move(orden), this)), alCerrar_(std::move(alCerrar))
{
    setObjectName(QStringLiteral("ordenServicioForm"));
    // The model must exist before construirOrden, which hands it to the CarritoLista.
    modelo_ = nuevoModeloCarrito(this);
    debounce_ = new QTimer(this);
    debounce_->setSingleShot(true);
    // Each keystroke restarts this 300 ms single-shot timer, and the filter is applied only when
    // it fires, so the catalog is not refiltered on every key.
    debounce_->setInterval(300);
    connect(debounce_, &QTimer::timeout, this, [this] { setBusqueda(busqueda_->text()); });

    // Callbacks handed to the page may run after the screen is gone, so they capture a QPointer.
    QPointer<OrdenServicioFormScreen> yo(this);
    const bool nueva = c_->esNueva();
    const editor_documento::Pagina pagina = editor_documento::armarPagina(
        this, nueva ? QStringLiteral("Nueva orden de servicio") : QStringLiteral("Editar orden de servicio"),
        nueva ? QStringLiteral("Arma la orden: cliente, técnico, programación y líneas") : QStringLiteral("Ajusta el cliente, la programación o el detalle"),
        [yo] { return yo->puedeSalir(); },
        [yo] {
            if (yo && yo->alCerrar_)
                yo->alCerrar_(false);
        });
    // The stack is moved to index 1 by alCargar once the order has loaded.
    pila_ = pagina.pila;
    QWidget *catalogo = construirCatalogo();
    construirOrden()->ponerJunto(pagina.fila, catalogo);

    // The controller's lines mirrored in the cart view, row by row.
    connect(c_, &OrdenServicioController::lineaInsertada, this, [this](int i) { modelo_->insertar(i, c_->orden().lineas.at(i)); });
    // Each signal carries an index already changed in the controller's list, so the row is read
    // back from orden().lineas at that index.
    connect(c_, &OrdenServicioController::lineaReemplazada, this, [this](int i) { modelo_->reemplazar(i, c_->orden().lineas.at(i)); });
    connect(c_, &OrdenServicioController::lineaQuitada, this, [this](int i) { modelo_->quitar(i); });
    // A whole-list replacement resets every row of the model at once.
    connect(c_, &OrdenServicioController::lineasReemplazadas, this, [this] { modelo_->setFilas(c_->orden().lineas); });
    connect(c_, &OrdenServicioController::changed, this, [this] { pintar(); });
    connect(c_, &OrdenServicioController::cargado, this, [this] { alCargar(); });

    // Painted once from the order as it stands before loading, so every field starts consistent
    // with the controller.
    pintarCliente();
    pintar();
    // Clearing the shared search text is deferred to the next event loop turn and skipped if the
    // screen is gone. Because it runs after the connections below, the resulting change repaints
    // the catalog.
    QTimer::singleShot(0, this, [yo] {
        if (yo)
            yo->ambito_.de<FiltroBusquedaCatalogoNotifier>().setTexto(QString());
    });
    connect(&ambito_.de<CatalogoNotifier>(), &NotificadorBase::changed, this, [this] { pintarCatalogo(); });
    connect(&ambito_.de<FiltroBusquedaCatalogoNotifier>(), &NotificadorBase::changed, this, [this] { pintarCatalogo(); });
    // Loading starts last, after every signal is connected, so the cargado and line signals reach
    // this screen.
    c_->cargar();
}

// Stops the timer so no pending search runs while the screen is being torn down.
OrdenServicioFormScreen::~OrdenServicioFormScreen() { debounce_->stop(); }

// Builds the catalog panel: the search box, a scrolled column whose rows pintarCatalogo rebuilds,
// and a paginator with a result count and page buttons.
QWidget *OrdenServicioFormScreen::construirCatalogo()
{
    auto *panel = new QWidget;
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    busqueda_ = new AppTextField(QString(), QStringLiteral("Buscar producto o servicio, o escanear código de barras..."), panel);
    busqueda_->setObjectName(QStringLiteral("buscarCatalogo"));
    busqueda_->setIcono(QStringLiteral("magnifying-glass"));
    // A change only restarts the debounce. The filter itself is applied in setBusqueda when the
    // timer fires.
    connect(busqueda_, &AppTextField::changed, this, [this] { debounce_->start(); });
    // Enter takes a separate route: the text is looked up as a barcode by enviarBusqueda.
    connect(busqueda_, &AppTextField::submitted, this, [this](const QString &t) { enviarBusqueda(t); });
    col->addWidget(busqueda_);
    auto *scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // This widget is the parent of every row and state widget that pintarCatalogo adds.
    zonaCatalogo_ = new QWidget;
    filasCatalogo_ = new QVBoxLayout(zonaCatalogo_);
    filasCatalogo_->setContentsMargins(0, 0, 0, 0);
    filasCatalogo_->setSpacing(4);
    scroll->setWidget(zonaCatalogo_);
    col->addWidget(scroll, 1);
    paginador_ = new QWidget(panel);
    auto *pg = new QHBoxLayout(paginador_);
    pg->setContentsMargins(0, 0, 0, 0);
    resultados_ = AppType::etiqueta(QString(), AppTextStyle::caption, nullptr, paginador_);
    resultados_->setObjectName(QStringLiteral("resultadosCatalogo"));
    pg->addWidget(resultados_);
    pg->addStretch(1);
    // The page buttons ask for one page below or above the current one. irAPaginaCatalogo clamps
    // the value, so pressing past either end stays on the same page.
    auto *anterior = OrvanePressable::botonIcono({.icono = QStringLiteral("caret-left"), .tooltip = QStringLiteral("Página anterior"),
                                                  .onTap = [this] { irAPaginaCatalogo(paginaCatalogo_ - 1); }},
                                                 paginador_);
    anterior->setObjectName(QStringLiteral("paginaAnterior"));
    paginaTexto_ = AppType::etiqueta(QString(), AppTextStyle::caption, nullptr, paginador_);
    paginaTexto_->setObjectName(QStringLiteral("paginaCatalogo"));
    auto *siguiente = OrvanePressable::botonIcono({.icono = QStringLiteral("caret-right"), .tooltip = QStringLiteral("Página siguiente"),
                                                   .onTap = [this] { irAPaginaCatalogo(paginaCatalogo_ + 1); }},
                                                  paginador_);
    siguiente->setObjectName(QStringLiteral("paginaSiguiente"));
    pg->addWidget(anterior);
    pg->addWidget(paginaTexto_);
    pg->addWidget(siguiente);
    col->addWidget(paginador_);
    return panel;
}

// Builds the order column. The read-only notice, client, lines, schedule, technician, free-text
// fields and retention go in the scrolled part, and totals and save go in the foot.
editor_documento::ColumnaDocumento *OrdenServicioFormScreen::construirOrden()
{
    // The fields and the lines scroll as one; the totals and the save button stay at the foot.
    auto *panel = new editor_documento::ColumnaDocumento(QStringLiteral("ORDEN DE SERVICIO"));
    panel->setObjectName(QStringLiteral("panelOrden"));
    QWidget *contenido = panel->zona();
    QVBoxLayout *c = panel->campos();
    const OrdenServicioController::Orden &o = c_->orden();
    // A closed order gets a read-only notice. Its text depends on whether the state is kFacturada;
    // any other closed state reads as annulled.
    if (c_->cerrada())
        c->addWidget(editor_documento::avisoSoloLectura(c_->estado() == ordenes_servicio::kFacturada
                                                            ? QStringLiteral("Esta orden ya se facturó: quedó de solo lectura.")
                                                            : QStringLiteral("Esta orden está anulada: quedó de solo lectura."),
                                                        QStringLiteral("avisoCerrada"), contenido));
    c->addWidget(titulo(QStringLiteral("CLIENTE (obligatorio)"), contenido));
    // The client zone starts empty, and pintarCliente fills it from the order.
    zonaCliente_ = new editor_documento::ZonaCliente(ambito_, QString(), contenido);
    c->addWidget(zonaCliente_);

    lista_ = new CarritoLista(modelo_, contenido);
    lista_->setObjectName(QStringLiteral("lineasOrden"));
    // Edit and remove actions on lines exist only while the order is open.
    lista_->setAcciones(!c_->cerrada());
    connect(lista_, &CarritoLista::editar, this, [this](int i) { editarLinea(i); });
    connect(lista_, &CarritoLista::quitar, this, [this](int i) { quitarLinea(i); });
    panel->agregarLineas(lista_, QStringLiteral("Agrega productos o servicios del catálogo para armar la orden."));

    c->addWidget(titulo(QStringLiteral("PROGRAMACIÓN"), contenido));
    auto *filaFecha = new QHBoxLayout;
    fecha_ = new AppDateField(QStringLiteral("FECHA"), contenido);
    fecha_->setObjectName(QStringLiteral("fechaProgramada"));
    // The date can be chosen up to five years ahead of today.
    fecha_->setMaxDate(QDate::currentDate().addYears(5));
    if (o.fecha)
        fecha_->setValue(*o.fecha);
    // Writes the chosen date back into the field before passing it to the controller.
    connect(fecha_, &AppDateField::changed, this, [this](const QDate &d) {
        fecha_->setValue(d);
        c_->elegirFecha(d);
    });
    hora_ = new AppTextField(QStringLiteral("HORA (24 H)"), QStringLiteral("HH:mm"), contenido);
    hora_->setObjectName(QStringLiteral("horaProgramada"));
    hora_->setIcono(QStringLiteral("clock"));
    hora_->setInputFormatters({&formatoHora});
    hora_->setText(o.hora);
    // Any change of the box's text (typed or set) is the order's time.
    connect(hora_->lineEdit(), &QLineEdit::textChanged, this, [this] {
        // pintando_ is set while pintar copies the order's time into the box, so that echo is not
        // sent back to the controller as an edit.
        if (!pintando_)
            c_->setTexto(&OrdenServicioController::Orden::hora, hora_->text());
    });
    filaFecha->addWidget(fecha_, 3);
    filaFecha->addWidget(hora_, 2);
    c->addLayout(filaFecha);
    avisoAgenda_ = AppType::etiqueta(QStringLiteral("Uno de los servicios de esta orden requiere agenda: la fecha programada es obligatoria."),
                                     AppTextStyle::caption, &OrvaneColors::warning, contenido);
    avisoAgenda_->setWordWrap(true);
    avisoAgenda_->setObjectName(QStringLiteral("avisoAgenda"));
    c->addWidget(avisoAgenda_);
    tecnico_ = new AppDropdownField(QStringLiteral("TÉCNICO RESPONSABLE"), QStringLiteral("Sin asignar"), contenido);
    tecnico_->setObjectName(QStringLiteral("tecnico"));
    // The dropdown value is read as the technician's numeric id.
    connect(tecnico_, &AppDropdownField::changed, this, [this](const QVariant &v) { c_->elegirTecnico(v.toLongLong()); });
    c->addWidget(tecnico_);
    // A failed read of the technicians is said under the field, with its retry.
    errorTecnicos_ = new QWidget(contenido);
    errorTecnicos_->setObjectName(QStringLiteral("errorTecnicos"));
    auto *he = new QHBoxLayout(errorTecnicos_);
    he->setContentsMargins(0, 0, 0, 0);
    textoErrorTecnicos_ = AppType::etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::danger, errorTecnicos_);
    textoErrorTecnicos_->setWordWrap(true);
    he->addWidget(textoErrorTecnicos_, 1);
    QPointer<OrdenServicioController> pc(c_);
    // The retry calls the controller's cargar again, through a QPointer so a press after the
    // controller is gone does nothing.
    auto *reintentar = AppButton::ghost(QStringLiteral("Reintentar"), {.onPressedAsync = [pc]() -> QCoro::Task<> {
                                            if (pc)
                                                co_await pc->cargar();
                                        }});
    reintentar->setObjectName(QStringLiteral("reintentarTecnicos"));
    he->addWidget(reintentar);
    errorTecnicos_->hide();
    c->addWidget(errorTecnicos_);
    // Builds a text field bound to one QString member of the order through a pointer to member,
    // such as &O::notas. The field starts with that member's value and writes every change back
    // through setTexto.
    const auto campo = [this, contenido, c](const QString &etiqueta, const QString &hint, int lineas, const QString &nombre, QString OrdenServicioController::Orden::*valor) {
        auto *f = new AppTextField(etiqueta, hint, contenido);
        f->setObjectName(nombre);
        f->setMaxLines(lineas);
        f->setText(c_->orden().*valor);
        connect(f, &AppTextField::changed, this, [this, f, valor] { c_->setTexto(valor, f->text()); });
        // When the field has a line edit, its textChanged writes the value too, so text set
        // programmatically also reaches the controller.
        if (f->lineEdit())
            connect(f->lineEdit(), &QLineEdit::textChanged, this, [this, f, valor] { c_->setTexto(valor, f->text()); });
        c->addWidget(f);
        return f;
    };
    using O = OrdenServicioController::Orden;
    direccion_ = campo(QStringLiteral("DIRECCIÓN DEL SERVICIO"), QStringLiteral("Dónde se ejecuta el servicio"), 1, QStringLiteral("direccion"), &O::direccion);
    diagnostico_ = campo(QStringLiteral("DIAGNÓSTICO"), QStringLiteral("Qué encontró el técnico, qué se va a hacer..."), 3, QStringLiteral("diagnostico"),
                         &O::diagnostico);
    notas_ = campo(QStringLiteral("NOTAS"), QStringLiteral("Condiciones, acuerdos con el cliente..."), 3, QStringLiteral("notas"), &O::notas);
    observaciones_ = campo(QStringLiteral("OBSERVACIONES DE CIERRE"), QStringLiteral("Qué quedó al terminar el servicio..."), 3,
                           QStringLiteral("observaciones"), &O::observaciones);
    retencion_ = new AppDropdownField(QStringLiteral("RETENCIÓN EN LA FUENTE"), QStringLiteral("Sin retención"), contenido);
    retencion_->setObjectName(QStringLiteral("retencion"));
    // The dropdown value is read as the retention concept's string.
    connect(retencion_, &AppDropdownField::changed, this, [this](const QVariant &v) { c_->elegirConcepto(v.toString()); });
    c->addWidget(retencion_);

    totales_ = new editor_documento::TotalesDocumento(QStringLiteral("Total"), QStringLiteral("totalOrden"), panel);
    panel->agregarAlPie(totales_);
    QPointer<OrdenServicioFormScreen> yo(this);
    // The label depends on whether the order is new. Whether the button is enabled is decided in
    // pintar.
    guardar_ = AppButton::primary(c_->esNueva() ? QStringLiteral("Guardar orden") : QStringLiteral("Guardar cambios"),
                                  {.icono = QStringLiteral("floppy-disk"), .onPressedAsync = [yo]() -> QCoro::Task<> {
                                       if (yo)
                                           co_await yo->guardar();
                                   }});
    guardar_->setObjectName(QStringLiteral("guardarOrden"));
    panel->agregarBoton(guardar_);
    return panel;
}

// The accessors below read straight from the controller, and lineas returns the list by value.
bool OrdenServicioFormScreen::cargando() const { return c_->cargando(); }

bool OrdenServicioFormScreen::cerrada() const { return c_->cerrada(); }

bool OrdenServicioFormScreen::hayCambios() const { return c_->hayCambios(); }

QList<LineaCarrito> OrdenServicioFormScreen::lineas() const { return c_->orden().lineas; }

std::optional<QString> OrdenServicioFormScreen::concepto() const { return c_->orden().concepto; }

QJsonObject OrdenServicioFormScreen::cuerpo() const { return c_->cuerpo(); }

// Runs when the controller reports the order loaded. It shows the form page, repaints both panels
// and then emits listo.
void OrdenServicioFormScreen::alCargar()
{
    pila_->setCurrentIndex(1);
    pintar();
    pintarCatalogo();
    emit listo();
}

// ---------------------------------------------------------------- painting

void OrdenServicioFormScreen::pintar()
{
    // Copies the controller's state into every order widget. It runs on each changed signal, so it
    // compares before resetting options or text.
    const OrdenServicioController::Orden &o = c_->orden();
    const bool agenda = c_->requiereAgenda();
    // The agenda notice shows only when agenda is required and no date is set. The label gains an
    // asterisk whenever agenda is required.
    avisoAgenda_->setVisible(agenda && !o.fecha);
    fecha_->setLabel(agenda ? QStringLiteral("FECHA *") : QStringLiteral("FECHA"));
    // Rewrites the box only when its text differs, so typing is not disturbed. pintando_ keeps the
    // rewrite from echoing back.
    if (hora_->text() != o.hora) {
        pintando_ = true;
        hora_->setText(o.hora);
        pintando_ = false;
    }
    // The address shows for on-site orders, or whenever it already holds non-blank text, so a
    // stored address is never hidden.
    direccion_->setVisible(c_->enSitio() || !o.direccion.trimmed().isEmpty());
    const bool bloqueada = c_->cerrada();
    // A closed order disables these four text fields here.
    for (AppTextField *f : {direccion_, diagnostico_, notas_, observaciones_})
        f->setEnabled(!bloqueada);

    const OpcionesDropdown tecnicos = c_->opcionesTecnicos();
    // Options are replaced only when they differ, so the dropdown is not rebuilt on every repaint.
    if (tecnico_->options() != tecnicos)
        tecnico_->setOptions(tecnicos);
    // An empty technician list disables the dropdown.
    tecnico_->setEnabled(!tecnicos.isEmpty());
    if (o.tecnico)
        tecnico_->setValue(*o.tecnico);
    // The error row under the technician field follows the controller's load error and shows its
    // text.
    errorTecnicos_->setVisible(c_->errorCarga().has_value());
    textoErrorTecnicos_->setText(c_->errorCarga().value_or(QString()));

    const OpcionesDropdown conceptos = c_->opcionesRetencion();
    if (retencion_->options() != conceptos)
        retencion_->setOptions(conceptos);
    retencion_->setValue(o.concepto.value_or(QString()));

    totales_->pintar(o.lineas);
    // Saving needs at least one line and an order that is not closed.
    guardar_->setEnabled(!o.lineas.isEmpty() && !bloqueada);
    pintarCliente();
}

// Returns early when muestra reports the zone already shows this client. Otherwise it rebuilds the
// zone. A closed order gets no remove callback, so its client cannot be removed. Both callbacks
// reach the controller through a QPointer.
void OrdenServicioFormScreen::pintarCliente()
{
    const std::optional<QJsonObject> &cliente = c_->orden().cliente;
    if (zonaCliente_->muestra(cliente))
        return;
    QPointer<OrdenServicioController> pc(c_);
    std::function<void()> quitar;
    if (!c_->cerrada())
        quitar = [pc] {
            if (pc)
                pc->quitarCliente();
        };
    zonaCliente_->mostrar(
        cliente,
        [pc](const QJsonObject &c) {
            if (pc)
                pc->elegirCliente(c);
        },
        quitar);
}

// Pages the filtered catalog locally. With 20 per page and page 3, mid(40, 20) gives the 41st to
// 60th items, or fewer at the end. The clamp keeps a page number left over from a longer list
// within range.
QList<ItemCatalogo> OrdenServicioFormScreen::paginaCatalogo() const
{
    const QList<ItemCatalogo> todos = catalogoFiltrado(ambito_);
    const int p = std::clamp(paginaCatalogo_, 1, paginas());
    return todos.mid((p - 1) * kPorPaginaCatalogo, kPorPaginaCatalogo);
}

// Ceiling division with a floor of 1. At 20 per page, 0 items give 1 page and 41 items give 3.
int OrdenServicioFormScreen::paginas() const
{
    const qsizetype n = catalogoFiltrado(ambito_).size();
    return std::max<int>(1, int((n + kPorPaginaCatalogo - 1) / kPorPaginaCatalogo));
}

QString OrdenServicioFormScreen::textoResultados() const
{
    const qsizetype n = catalogoFiltrado(ambito_).size();
    // The singular is used only for exactly one result, so 0 reads "0 resultados".
    return QString::number(n) + (n == 1 ? QStringLiteral(" resultado") : QStringLiteral(" resultados"));
}

QString OrdenServicioFormScreen::textoPagina() const
{
    // For example "2 / 3". The current page is clamped as in paginaCatalogo.
    return QStringLiteral("%1 / %2").arg(std::clamp(paginaCatalogo_, 1, paginas())).arg(paginas());
}

// Empties the rows, then shows one of four things: a loader, an error block with retry, an empty
// state offering to register a product, or one tappable row per item of the current page.
void OrdenServicioFormScreen::pintarCatalogo()
{
    // Row widgets are released with deleteLater. Each layout item is deleted, including stretches,
    // which have no widget.
    while (QLayoutItem *i = filasCatalogo_->takeAt(0)) {
        if (i->widget())
            i->widget()->deleteLater();
        delete i;
    }
    const CatalogoState &s = ambito_.de<CatalogoNotifier>().state();
    // The paginator stays hidden except on the item-list path below.
    paginador_->setVisible(false);
    if (s.cargando) {
        filasCatalogo_->addWidget(new AppLoader(24, {}, zonaCatalogo_), 0, Qt::AlignCenter);
        return;
    }
    if (s.error) {
        auto *bloque = new QWidget(zonaCatalogo_);
        bloque->setObjectName(QStringLiteral("errorCatalogo"));
        auto *v = new QVBoxLayout(bloque);
        v->addWidget(new AppIconView(QStringLiteral("warning-circle"), 32, &OrvaneColors::danger, bloque), 0, Qt::AlignHCenter);
        v->addWidget(AppType::etiqueta(QStringLiteral("No se pudo cargar el catálogo"), AppTextStyle::title, nullptr, bloque), 0, Qt::AlignHCenter);
        v->addWidget(AppType::etiqueta(QStringLiteral("Revisa tu conexión e inténtalo de nuevo."), AppTextStyle::bodyMuted, nullptr, bloque), 0,
                     Qt::AlignHCenter);
        QPointer<OrdenServicioFormScreen> yo(this);
        v->addWidget(AppButton::secondary(QStringLiteral("Reintentar"), {.onPressedAsync = [yo]() -> QCoro::Task<> {
                                              // The retry refreshes the shared catalog, and its
                                              // changed signal repaints this panel.
                                              if (yo)
                                                  co_await yo->ambito_.de<CatalogoNotifier>().refresh();
                                          }}),
                     0, Qt::AlignHCenter);
        filasCatalogo_->addWidget(bloque);
        filasCatalogo_->addStretch(1);
        return;
    }
    const QList<ItemCatalogo> pagina = paginaCatalogo();
    if (pagina.isEmpty()) {
        QPointer<OrdenServicioFormScreen> yo(this);
        // The empty state receives the current search text, and its action opens the product form.
        filasCatalogo_->addWidget(new EstadoVacioProductos(busqueda_->text(), false, [yo] {
            if (!yo)
                return;
            yo->registrarProducto();
        }, zonaCatalogo_));
        return;
    }
    for (const ItemCatalogo &e : pagina) {
        auto *fila = new OrvanePressable(zonaCatalogo_);
        fila->setObjectName(QStringLiteral("catalogo_") + e.clave());
        fila->setPadding(QMargins(10, 8, 10, 8));
        fila->setRadio(10);
        fila->contenido()->setSpacing(10);
        fila->contenido()->addWidget(new AppIconView(e.esServicio() ? QStringLiteral("wrench") : QStringLiteral("package"), 20,
                                                     &OrvaneColors::accent, fila));
        auto *v = new QVBoxLayout;
        v->setSpacing(2);
        v->addWidget(AppType::etiqueta(e.json.value(QStringLiteral("nombre")).toString(), AppTextStyle::title, nullptr, fila));
        // Services show their commercial code and products their reference. Either one shows "-"
        // when empty.
        const QString codigo = e.json.value(e.esServicio() ? QStringLiteral("codigo_comercial") : QStringLiteral("referencia")).toString();
        v->addWidget(AppType::etiqueta(e.esServicio() ? QStringLiteral("COD: ") + (codigo.isEmpty() ? QStringLiteral("-") : codigo)
                                                            + QStringLiteral("  ·  Servicio")
                                                      : QStringLiteral("REF: ") + (codigo.isEmpty() ? QStringLiteral("-") : codigo),
                                       AppTextStyle::caption, nullptr, fila));
        fila->contenido()->addLayout(v, 1);
        fila->contenido()->addWidget(new AppIconView(QStringLiteral("plus-circle"), 18, &OrvaneColors::accent, fila));
        // The row captures the item by value, so a tap adds that item.
        fila->setOnTap([this, e] { agregarEntrada(e); });
        filasCatalogo_->addWidget(fila);
    }
    filasCatalogo_->addStretch(1);
    // The page controls show only when there is more than one page.
    paginador_->setVisible(paginas() > 1);
    resultados_->setText(textoResultados());
    paginaTexto_->setText(textoPagina());
}

// ---------------------------------------------------------------- what the controls do

void OrdenServicioFormScreen::elegirCliente(const QJsonObject &c)
{
    c_->elegirCliente(c);
}

void OrdenServicioFormScreen::setBusqueda(const QString &texto)
{
    // A new search always returns to page 1. The text is trimmed before it is stored in the shared
    // filter.
    paginaCatalogo_ = 1;
    ambito_.de<FiltroBusquedaCatalogoNotifier>().setTexto(texto.trimmed());
    pintarCatalogo();
}

void OrdenServicioFormScreen::irAPaginaCatalogo(int pagina)
{
    // Clamps to the valid range, then repaints.
    paginaCatalogo_ = std::clamp(pagina, 1, paginas());
    pintarCatalogo();
}

QCoro::Task<> OrdenServicioFormScreen::enviarBusqueda(QString texto)
{
    const QString codigo = texto.trimmed();
    const std::optional<qint64> negocio = ambito_.auth().idNegocio();
    // An empty code or no business id does nothing. A code with no matching product leaves the
    // typed search as it is.
    if (codigo.isEmpty() || !negocio)
        co_return;
    QPointer<OrdenServicioFormScreen> yo(this);
    const std::optional<FichaProducto> producto = co_await ProductoService::buscarPorCodigoBarras(*negocio, codigo);
    if (!yo || !producto)
        co_return;
    // Clearing the box emits changed, which restarts the debounce. Stopping the timer around
    // setText keeps it from firing later, and setBusqueda clears the filter at once.
    yo->debounce_->stop();
    yo->busqueda_->setText(QString());
    yo->debounce_->stop();
    yo->setBusqueda(QString());
    QJsonObject entrada = producto->json;
    // Tags the entry with tipo_item "producto" before building the ItemCatalogo from it.
    entrada.insert(QStringLiteral("tipo_item"), QStringLiteral("producto"));
    co_await yo->agregarEntrada(ItemCatalogo::fromJson(entrada));
}

QCoro::Task<> OrdenServicioFormScreen::abrirEditorLinea(QJsonObject item, std::optional<int> indice)
{
    // Used for both adding and editing: an index means the line at that index is edited. A closed
    // order opens no editor.
    if (c_->cerrada())
        co_return;
    QPointer<OrdenServicioFormScreen> yo(this);
    AmbitoRaiz *ambito = &ambito_;
    // The inventory rule is passed as a function that reads auth through a raw pointer to the
    // scope, not through this.
    const std::optional<LineaCarrito> l = co_await LineaDocumentoModal::show(
        this, indice.has_value(), item, ambito_.de<CatalogoNotifier>().state().items, [ambito] { return ambito->auth().permiteInventarioNegativo(); },
        {.etiquetaTotal = QStringLiteral("TOTAL DE LA ORDEN"), .tituloAgregar = QStringLiteral("Agregar a la orden")});
    // A cancelled dialog returns no line, and a destroyed screen drops the result.
    if (!yo || !l)
        co_return;
    if (indice)
        yo->c_->reemplazarLinea(*indice, *l);
    else
        yo->c_->agregarLinea(*l);
}

QCoro::Task<> OrdenServicioFormScreen::agregarEntrada(ItemCatalogo entrada)
{
    co_await abrirEditorLinea(entrada.json, std::nullopt);
}

QCoro::Task<> OrdenServicioFormScreen::editarLinea(int indice)
{
    // Indices outside the current list are ignored.
    if (indice < 0 || indice >= c_->orden().lineas.size())
        co_return;
    co_await abrirEditorLinea(c_->orden().lineas.at(indice).json, indice);
}

void OrdenServicioFormScreen::quitarLinea(int indice)
{
    c_->quitarLinea(indice);
}

QCoro::Task<> OrdenServicioFormScreen::guardar()
{
    QPointer<OrdenServicioFormScreen> yo(this);
    // The screen may be gone once the controller answers, so it is checked before any toast.
    const OrdenServicioController::Guardado g = co_await c_->guardar();
    if (!yo)
        co_return;
    using Tipo = OrdenServicioController::Guardado::Tipo;
    // A warning shows its text only when non-empty and keeps the form open. An error also keeps it
    // open. Any other result counts as saved and closes with true.
    if (g.tipo == Tipo::aviso) {
        if (!g.texto.isEmpty())
            OrvaneToast::warning(yo, g.texto);
        co_return;
    }
    if (g.tipo == Tipo::error) {
        OrvaneToast::error(yo, g.texto);
        co_return;
    }
    OrvaneToast::success(yo, g.texto);
    if (yo->alCerrar_)
        yo->alCerrar_(true);
}

QCoro::Task<bool> OrdenServicioFormScreen::puedeSalir()
{
    // With no changes, leaving is allowed at once. Otherwise the user must confirm discarding.
    if (!c_->hayCambios())
        co_return true;
    co_return co_await editor_documento::confirmarDescarte(this, QStringLiteral("Esta orden"), QStringLiteral("descartarCambios"));
}

QCoro::Task<> OrdenServicioFormScreen::confirmarSalir()
{
    QPointer<OrdenServicioFormScreen> yo(this);
    // Closes with false only when leaving is confirmed and the screen still exists.
    const bool salir = co_await puedeSalir();
    if (yo && salir && yo->alCerrar_)
        yo->alCerrar_(false);
}

QCoro::Task<> OrdenServicioFormScreen::registrarProducto()
{
    QPointer<OrdenServicioFormScreen> yo(this);
    // Nothing happens unless the product form returns a saved product.
    const std::optional<QJsonObject> guardado = co_await ProductoModal::abrir(this, ambito_);
    if (!yo || !guardado)
        co_return;
    // The catalog is refreshed before the toast. The screen is checked again because the refresh
    // suspends.
    co_await yo->ambito_.de<CatalogoNotifier>().refresh();
    if (yo)
        OrvaneToast::success(yo, QStringLiteral("Producto registrado"));
}
