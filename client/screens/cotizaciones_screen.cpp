/*
 * Edits one quotation, new or existing: the catalogue panel feeds lines into a cart model, and the
 * offer column holds customer, validity, notes, withholding concept and totals. The constructor
 * builds the page, preloads an existing record's header, then starts cargarDatos, which fetches
 * catalogue, tax settings and business defaults and, when editing, rebuilds the cart from the
 * record's details. Code writes into widgets with pintando_ set, so change handlers neither react
 * nor mark the quotation dirty. Saving runs a confirmation dialog, then register or update, an
 * optional switch to "enviada", print and PDF, and ends by clearing for a new quotation or closing
 * the page.
 */
#include "screens/cotizaciones_screen.h"

#include "models/item_catalogo.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "screens/cotizaciones_comun.h"
#include "screens/editor_documento.h"
#include "models/linea_documento.h"
#include "screens/panel_catalogo_documento.h"
#include "screens/ventas_screen.h"
#include "services/catalogo_service.h"
#include "services/cotizacion_service.h"
#include "services/negocio_service.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/formato_entrada.h"
#include "models/linea_escaneada.h"
#include "utils/moneda.h"
#include "utils/reloj.h"
#include "utils/retencion_sugerida.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_caja_tono.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_date_field.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/ventas/linea_documento_modal.h"
#include "widgets/shared/orvane_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Text of the empty-value option in the withholding dropdown and its hint; an empty value there
// stands for no concept (concepto_ is nullopt).
const QString kSinRetencion = QStringLiteral("Sin retención");

// Expiry dates are kept at 00:00 of their day, so counting days from today gives whole numbers:
// today plus 15 gives midnight 15 days ahead, whatever time it is now.
QDateTime medianoche(const QDate &d)
{
    return QDateTime(d, QTime(0, 0));
}

}

// ---------------------------------------------------------------- construction

CotizacionesScreen::CotizacionesScreen(AmbitoRaiz &ambito, std::optional<QJsonObject> cotizacion, std::function<void(bool)> alCerrar,
                                       QWidget *parent)
    : QWidget(parent), ambito_(ambito), cotizacion_(std::move(cotizacion)), alCerrar_(std::move(alCerrar))
{
    setObjectName(QStringLiteral("cotizacionesScreen"));
    // A plain QWidget subclass does not paint a stylesheet background without WA_StyledBackground,
    // so the themed colour below would not show.
    setAttribute(Qt::WA_StyledBackground, true);
    alCambiarTema(this, [this] { setStyleSheet(QStringLiteral("#cotizacionesScreen { background: %1; }").arg(OrvaneColors::c().bg.name())); });
    // Provisional expiry, matching the initial "15" in the days field; precargarCabecera or
    // cargarDatos replaces it with a midnight-based value.
    vence_ = reloj::ahora().addDays(15);

    // The page callbacks can fire after the screen is gone, so they reach it through this guarded
    // pointer instead of capturing this.
    QPointer<CotizacionesScreen> yo(this);
    std::function<QCoro::Task<bool>()> salir;
    // The leave guard is installed only when editing a record with a close callback; a new
    // quotation gets an empty function here.
    if (cotizacion_ && alCerrar_)
        salir = [yo] { return yo->confirmarSalir(); };
    const editor_documento::Pagina pagina = editor_documento::armarPagina(
        this, cotizacion_ ? QStringLiteral("Editar cotización") : QStringLiteral("Nueva cotización"),
        cotizacion_ ? QStringLiteral("Ajusta la oferta y su vigencia") : QStringLiteral("Arma una oferta de precio con vigencia — sin caja ni descuento de stock"),
        salir,
        [yo] {
            // Going back without saving reports false, so the caller knows nothing was stored.
            if (yo && yo->alCerrar_)
                yo->alCerrar_(false);
        },
        32);
    // Page 0 of the stack shows while loading and page 1 is the body; cargarDatos switches between
    // them.
    pila_ = pagina.pila;
    QWidget *cuerpo = pila_->widget(1);
    panel_ = new PanelCatalogoDocumento(ambito_, cuerpo);
    // A picked catalogue item opens the line editor with no index, which means a new line rather
    // than a replacement.
    connect(panel_, &PanelCatalogoDocumento::elegida, this, [this](const QJsonObject &e) { mostrarEditorProducto(e, std::nullopt); });
    connect(panel_, &PanelCatalogoDocumento::escaneado, this, &CotizacionesScreen::agregarPorLector);
    // The catalogue takes the room; the offer sits beside it as the other editors' columns do.
    construirOferta()->ponerJunto(pagina.fila, panel_);

    // Must run after construirOferta, because precargarCabecera writes into the notes and days
    // fields built there; the paints that follow read the state it sets.
    if (cotizacion_)
        precargarCabecera(*cotizacion_);
    pintarCliente();
    pintarVigencia();
    pintarTotales();
    cargarDatos();
}

// Builds the right-hand column: the top zone scrolls with customer, lines, validity, notes and
// withholding, while totals and the two save buttons go to the footer. It also wires the cart
// model so any change repaints totals and button state.
editor_documento::ColumnaDocumento *CotizacionesScreen::construirOferta()
{
    // The fields and the lines scroll as one; the totals and the buttons stay at the bottom.
    auto *tarjeta = new editor_documento::ColumnaDocumento(QStringLiteral("COTIZACIÓN"), this);
    tarjeta->setObjectName(QStringLiteral("tarjetaOferta"));
    QWidget *arriba = tarjeta->zona();
    QVBoxLayout *col = tarjeta->campos();

    // Read straight from the record because estado_ is only set later by precargarCabecera; a new
    // quotation gets an empty state and no read-only notice.
    const QString estado = cotizacion_ ? lectura::texto(cotizacion_->value(QStringLiteral("estado")), QStringLiteral("borrador")) : QString();
    if (estado == QStringLiteral("convertida") || estado == QStringLiteral("anulada"))
        col->addWidget(editor_documento::avisoSoloLectura(estado == QStringLiteral("convertida")
                                                              ? QStringLiteral("Esta cotización ya se convirtió en venta: quedó de solo lectura.")
                                                              : QStringLiteral("Esta cotización está anulada: quedó de solo lectura."),
                                                          QStringLiteral("avisoSoloLectura"), arriba));

    col->addWidget(AppType::etiqueta(QStringLiteral("CLIENTE"), AppTextStyle::label, nullptr, arriba));
    zonaCliente_ = new editor_documento::ZonaCliente(ambito_, QStringLiteral("Sin cliente: se cotizará a CONSUMIDOR FINAL"), arriba);
    col->addWidget(zonaCliente_);

    carritoModelo_ = nuevoModeloCarrito(this);
    carritoLista_ = new CarritoLista(carritoModelo_, arriba);
    carritoLista_->setObjectName(QStringLiteral("carritoCotizacion"));
    // Editing a row passes its index, so the editor replaces that row instead of appending a new
    // one.
    connect(carritoLista_, &CarritoLista::editar, this, [this](int f) { mostrarEditorProducto(carritoModelo_->fila(f).json, f); });
    // Removing a line may change the suggested withholding concept, so the suggestion is
    // recomputed before marking the quotation dirty.
    connect(carritoLista_, &CarritoLista::quitar, this, [this](int f) {
        carritoModelo_->quitar(f);
        sugerirRetencion();
        marcarSucio();
    });
    // Inserted, removed, changed or reset rows all repaint totals, which also refreshes the save
    // buttons and the withholding options.
    for (auto senal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(carritoModelo_, senal, this, &CotizacionesScreen::pintarTotales);
    connect(carritoModelo_, &QAbstractItemModel::dataChanged, this, &CotizacionesScreen::pintarTotales);
    connect(carritoModelo_, &QAbstractItemModel::modelReset, this, &CotizacionesScreen::pintarTotales);
    tarjeta->agregarLineas(carritoLista_, QStringLiteral("Agrega productos del catálogo para armar la oferta."), QStringLiteral("carritoVacio"));
    col->addWidget(lineaDivisoria(arriba));

    // Validity: days and date in step.
    auto *vig = new QWidget(arriba);
    auto *hv = new QHBoxLayout(vig);
    hv->setContentsMargins(0, 0, 0, 0);
    hv->setSpacing(10);
    // Digits only, so toInt on this text yields a non-negative count, or 0 when it is empty.
    dias_ = new AppTextField(QStringLiteral("DÍAS"), QStringLiteral("15"), vig);
    dias_->setObjectName(QStringLiteral("diasValidez"));
    dias_->setInputFormatters({SoloDigitosFormatter{}});
    dias_->setKeyboardType(Qt::ImhDigitsOnly);
    dias_->setFixedWidth(110);
    dias_->setText(QStringLiteral("15"));
    // Days and date are two views of vence_: a new day count moves the date, and a picked date
    // rewrites the day count.
    connect(dias_, &AppTextField::changed, this, &CotizacionesScreen::alCambiarDias);
    fecha_ = new AppDateField(QStringLiteral("VENCE EL"), vig);
    fecha_->setObjectName(QStringLiteral("fechaVence"));
    // The date picker stops at today, so a picked date never gives a negative count through
    // alCambiarFecha.
    fecha_->setMinDate(reloj::hoy());
    connect(fecha_, &AppDateField::changed, this, &CotizacionesScreen::alCambiarFecha);
    hv->addWidget(dias_);
    hv->addWidget(fecha_, 1);
    col->addWidget(vig);
    vigencia_ = AppType::etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::text3, arriba);
    vigencia_->setObjectName(QStringLiteral("textoVigencia"));
    col->addWidget(vigencia_);

    notas_ = new AppTextField(QStringLiteral("NOTAS / CONDICIONES COMERCIALES"),
                              QStringLiteral("Precios válidos por el tiempo indicado, forma de pago, tiempos de entrega..."), arriba);
    notas_->setObjectName(QStringLiteral("notasCotizacion"));
    notas_->setMaxLines(4);
    connect(notas_, &AppTextField::changed, this, [this] { marcarSucio(); });
    col->addWidget(notas_);

    retencion_ = new AppDropdownField(QStringLiteral("RETENCIÓN EN LA FUENTE"), kSinRetencion, arriba);
    retencion_->setObjectName(QStringLiteral("retencion"));
    // Changes made while code repaints the dropdown are ignored; a user pick stores the concept
    // (empty means none) and sets conceptoElegido_, which stops sugerirRetencion from overriding
    // it later.
    connect(retencion_, &AppDropdownField::changed, this, [this](const QVariant &v) {
        if (pintando_)
            return;
        const QString c = v.toString();
        concepto_ = c.isEmpty() ? std::nullopt : std::optional<QString>(c);
        conceptoElegido_ = true;
        marcarSucio();
        pintarRetencion();
    });
    col->addWidget(retencion_);

    totales_ = new editor_documento::TotalesDocumento(QStringLiteral("Total ofertado"), QStringLiteral("totalOfertado"), tarjeta);
    totales_->setObjectName(QStringLiteral("totalesOferta"));
    tarjeta->agregarAlPie(totales_);
    QPointer<CotizacionesScreen> yo(this);
    // Both buttons open the same confirmation; true marks the quotation as sent after saving,
    // false leaves it as a draft.
    enviada_ = AppButton::primary(QStringLiteral("Guardar como enviada"), {.icono = QStringLiteral("paper-plane-tilt"), .onPressedAsync = [yo]() -> QCoro::Task<> {
                                                                              if (yo)
                                                                                  co_await yo->mostrarConfirmarGuardado(true);
                                                                          }});
    enviada_->setObjectName(QStringLiteral("guardarEnviada"));
    borrador_ = AppButton::secondary(QStringLiteral("Guardar borrador"), {.icono = QStringLiteral("floppy-disk"), .onPressedAsync = [yo]() -> QCoro::Task<> {
                                                                            if (yo)
                                                                                co_await yo->mostrarConfirmarGuardado(false);
                                                                        }});
    borrador_->setObjectName(QStringLiteral("guardarBorrador"));
    tarjeta->agregarBoton(enviada_);
    tarjeta->agregarBoton(borrador_);
    return tarjeta;
}

// ---------------------------------------------------------------- loading

void CotizacionesScreen::precargarCabecera(const QJsonObject &c)
{
    // Copies the stored record's id, state, customer, concept, notes and validity into the
    // screen's state before the cart is loaded.
    idCotizacion_ = lectura::entero(c.value(QStringLiteral("id_cotizacion")));
    estado_ = lectura::texto(c.value(QStringLiteral("estado")), QStringLiteral("borrador"));
    // The customer is rebuilt from the record's flat fields, only when it carries an id_cliente;
    // otherwise cliente_ stays empty and the offer goes to the final consumer.
    if (const std::optional<qint64> id = lectura::entero(c.value(QStringLiteral("id_cliente"))))
        cliente_ = QJsonObject{{QStringLiteral("id_cliente"), *id},
                               {QStringLiteral("nombre"), c.value(QStringLiteral("nombre_cliente"))},
                               {QStringLiteral("identificacion"), c.value(QStringLiteral("identificacion_cliente"))}};
    const QJsonValue concepto = c.value(QStringLiteral("concepto_retencion"));
    // A non-string or empty concept means no withholding.
    concepto_ = concepto.isString() && !concepto.toString().isEmpty() ? std::optional<QString>(concepto.toString()) : std::nullopt;
    // An edited quotation keeps its stored concept, so cart changes never replace it with a
    // suggestion.
    conceptoElegido_ = true;
    pintando_ = true;
    notas_->setText(lectura::texto(c.value(QStringLiteral("notas"))));
    const QJsonValue dias = c.value(QStringLiteral("dias_para_vencer"));
    // Runs from the constructor, before cargarDatos reads the business defaults, so a record
    // without dias_para_vencer falls back to the initial 15.
    const int n = dias.isDouble() ? int(dias.toDouble()) : validezDefecto_;
    vence_ = medianoche(reloj::hoy()).addDays(n);
    // The field never shows a negative count: with n = -3 the expiry lands three days ago while
    // the field reads 0.
    dias_->setText(QString::number(std::max(0, n)));
    pintando_ = false;
    // The preload writes count as the starting point, not as user edits.
    sucio_ = false;
}

// Loads what the screen needs from the server: the catalogue search, the withholding concepts and
// the business settings; when editing it also loads the full catalogue to rebuild the cart. Emits
// cargado when done, also on the no-session path.
QCoro::Task<> CotizacionesScreen::cargarDatos()
{
    const std::optional<qint64> idNegocio = ambito_.auth().idNegocio();
    // Without a session or a business there is nothing to fetch; the body shows at once with no
    // tax settings and the default validity.
    if (!ambito_.auth().haySesion() || !idNegocio) {
        cargando_ = false;
        panel_->setCargando(false);
        pila_->setCurrentIndex(1);
        emit cargado();
        co_return;
    }
    QPointer<CotizacionesScreen> yo(this);
    cargando_ = true;
    panel_->setCargando(true);
    pila_->setCurrentIndex(0);
    // The three loads run together; each applies what it brings while the screen is there.
    auto catalogo = VentasScreen::catalogoEn(ambito_).buscarYa(QString());
    auto retenciones = ConfigService::fetchRetenciones();
    auto ajustes = NegocioService::fetchConfig(*idNegocio);
    co_await catalogo;
    std::optional<ConfigTributaria> config = co_await retenciones;
    const std::optional<QJsonObject> negocio = co_await ajustes;
    // The screen may have closed during the awaits; from here on every access goes through yo.
    if (!yo)
        co_return;
    yo->config_ = std::move(config);
    if (negocio) {
        const QJsonValue dias = negocio->value(QStringLiteral("cotizacion_validez_dias"));
        // A number is taken as is, a non-empty string is parsed and anything else gives 15: 30
        // gives 30, "45" gives 45, a missing value gives 15.
        yo->validezDefecto_ = dias.isDouble() ? int(dias.toDouble()) : (dias.isString() && !dias.toString().isEmpty() ? dias.toString().toInt() : 15);
        yo->notasDefecto_ = lectura::texto(negocio->value(QStringLiteral("cotizacion_notas_default")));
        // Only a new quotation takes the business defaults; an edited one keeps the values
        // preloaded from its record.
        if (!yo->cotizacion_) {
            yo->pintando_ = true;
            yo->dias_->setText(QString::number(yo->validezDefecto_));
            yo->notas_->setText(yo->notasDefecto_);
            yo->vence_ = medianoche(reloj::hoy()).addDays(yo->validezDefecto_);
            yo->pintando_ = false;
        }
    }
    // An edited quotation's details are matched against the whole catalogue, so lines can be
    // rebuilt with their catalogue data.
    if (yo->cotizacion_) {
        const CatalogoCompleto todo = co_await CatalogoService::fetchCatalogo(*idNegocio);
        if (!yo)
            co_return;
        yo->indiceCatalogo_ = linea_documento::indexar(todo.items);
        yo->precargarCarrito();
    }
    // pintarVigencia and pintarTotales run again because the defaults, and pintarRetencion's
    // options from config_, may have arrived.
    yo->cargando_ = false;
    yo->pila_->setCurrentIndex(1);
    yo->pintarVigencia();
    yo->pintarTotales();
    yo->panel_->setCargando(false);
    emit yo->cargado();
}

// Turns each stored detail into a cart line, looked up in indiceCatalogo_, then replaces all rows
// at once; it needs cargarDatos to have filled that index first.
void CotizacionesScreen::precargarCarrito()
{
    QList<LineaCarrito> lineas;
    for (const QJsonValue &d : cotizacion_->value(QStringLiteral("detalles")).toArray())
        lineas.append(linea_documento::desdeDetalle(d.toObject(), indiceCatalogo_));
    carritoModelo_->setFilas(lineas);
}

// ---------------------------------------------------------------- validity and concept

void CotizacionesScreen::alCambiarDias(const QString &texto)
{
    // Ignored while code writes the field, so pintarVigencia's and alCambiarFecha's own writes do
    // not loop back here.
    if (pintando_)
        return;
    // An empty field counts as 0 days: the offer expires today at midnight and shows as expired.
    vence_ = medianoche(reloj::hoy()).addDays(texto.toInt());
    marcarSucio();
    pintarVigencia();
}

void CotizacionesScreen::alCambiarFecha(const QDate &fecha)
{
    // An invalid date, such as a cleared picker, leaves vence_ as it was.
    if (pintando_ || !fecha.isValid())
        return;
    vence_ = medianoche(fecha);
    // Counted from today: picking a date 10 days ahead writes "10" in the days field; a past date
    // would be clamped to 0.
    const qint64 dias = reloj::hoy().daysTo(fecha);
    // The days field is written with pintando_ set so alCambiarDias does not recompute vence_ from
    // the rounded count.
    pintando_ = true;
    dias_->setText(QString::number(std::max<qint64>(0, dias)));
    pintando_ = false;
    marcarSucio();
    pintarVigencia();
}

void CotizacionesScreen::pintarVigencia()
{
    // The date picker follows vence_; the guard keeps that write from reaching alCambiarFecha.
    pintando_ = true;
    fecha_->setValue(vence_.date());
    pintando_ = false;
    vigencia_->setText(textoVigencia());
    // A count of 0 or less colours the caption in the danger tone, matching the expired text of
    // textoVigencia.
    const int n = dias_->text().toInt();
    vigencia_->setStyleSheet(QStringLiteral("color: %1;").arg((n > 0 ? OrvaneColors::c().text3 : OrvaneColors::c().danger).name()));
}

// Builds the validity caption from the days field: 1 gives "Vigente por 1 día", 7 gives "Vigente
// por 7 días", and 0 or an empty field gives the expired text.
QString CotizacionesScreen::textoVigencia() const
{
    const int n = dias_->text().toInt();
    if (n > 0)
        return QStringLiteral("Vigente por %1 día%2").arg(n).arg(n == 1 ? QString() : QStringLiteral("s"));
    return QStringLiteral("La oferta queda vencida hoy mismo");
}

void CotizacionesScreen::sugerirRetencion()
{
    // Once the user, or an edited record, has fixed a concept, cart changes no longer replace it.
    if (conceptoElegido_)
        return;
    // linea_documento::conceptoSugerido picks the concept from the current cart lines.
    concepto_ = linea_documento::conceptoSugerido(carrito());
    pintarRetencion();
}

void CotizacionesScreen::marcarSucio()
{
    // Writes made by code (under pintando_) never make the quotation dirty, so the leave guard
    // only asks after real edits.
    if (!pintando_)
        sucio_ = true;
}

void CotizacionesScreen::pintarRetencion()
{
    // The options are rebuilt each time so they appear once config_ is loaded; without tax
    // settings only the no-withholding option exists.
    QList<QPair<QVariant, QString>> items{{QString(), kSinRetencion}};
    if (config_)
        for (const ConceptoRetencion &c : config_->conceptos)
            items.append({c.codigo, c.nombre});
    pintando_ = true;
    retencion_->setOptions(items);
    // A missing concept selects the empty value, which is the no-withholding option.
    retencion_->setValue(concepto_.value_or(QString()));
    pintando_ = false;
}

// ---------------------------------------------------------------- customer and totals

void CotizacionesScreen::pintarCliente()
{
    // Shows the customer zone with callbacks for choosing and clearing a customer; both store the
    // result, mark the quotation dirty and call this method again to redraw the zone.
    QPointer<CotizacionesScreen> yo(this);
    const auto poner = [yo](std::optional<QJsonObject> c) {
        if (!yo)
            return;
        yo->cliente_ = std::move(c);
        yo->marcarSucio();
        yo->pintarCliente();
    };
    zonaCliente_->mostrar(
        cliente_, [poner](const QJsonObject &c) { poner(c); }, [poner] { poner(std::nullopt); });
}

// Repaints the totals from the cart, enables saving only when there is at least one line and the
// quotation is not closed, and refreshes the withholding dropdown.
void CotizacionesScreen::pintarTotales()
{
    const QList<LineaCarrito> &l = carrito();
    totales_->pintar(l);
    const bool puede = !l.isEmpty() && !cerrada();
    enviada_->setEnabled(puede);
    borrador_->setEnabled(puede);
    pintarRetencion();
}

QString CotizacionesScreen::textoTotal() const
{
    return totales_->textoTotal();
}

const QList<LineaCarrito> &CotizacionesScreen::carrito() const
{
    return carritoModelo_->filas();
}

bool CotizacionesScreen::cerrada() const
{
    // A converted or annulled quotation is read-only: the save buttons stay disabled whatever the
    // cart holds.
    return estado_ == QStringLiteral("convertida") || estado_ == QStringLiteral("anulada");
}

// ---------------------------------------------------------------- catalogue

void CotizacionesScreen::agregarPorLector(QJsonObject producto)
{
    // Scanned items are always products; the tipo_item field is set before the line is added.
    producto.insert(QStringLiteral("tipo_item"), QStringLiteral("producto"));
    QList<LineaCarrito> lineas = carrito();
    // Works on a copy of the lines: sumarUnidadEscaneada adds one unit to the matching line, or a
    // new line, and returns the resulting quantity, which the toast reports, e.g. "Café · 3 en la
    // cotización".
    const double cantidad = linea_escaneada::sumarUnidadEscaneada(lineas, producto);
    carritoModelo_->setFilas(lineas);
    marcarSucio();
    // The panel is cleared after each scan, so the next code is read on its own.
    panel_->limpiar();
    OrvaneToast::success(this, producto.value(QStringLiteral("nombre")).toString() + QStringLiteral(" · ") + cantidad::formatearCantidad(cantidad)
                                   + QStringLiteral(" en la cotización"));
}

QCoro::Task<> CotizacionesScreen::mostrarEditorProducto(QJsonObject item, std::optional<int> indice)
{
    // Only when adding a new line: a service that needs a service order gets a hint to create the
    // order and invoice it once the customer accepts.
    if (!indice && ItemCatalogo::fromJson(item).esServicio() && ItemCatalogo::fromJson(item).requiereOrden())
        OrvaneToast::info(this, QStringLiteral("«") + item.value(QStringLiteral("nombre")).toString()
                                    + QStringLiteral("» requiere orden de servicio: cuando el cliente acepte, crea la orden y factúrala desde ahí."));
    QPointer<CotizacionesScreen> yo(this);
    // editarLinea writes into the cart model itself and returns whether anything changed; a
    // cancelled editor leaves the concept and the dirty flag untouched.
    const bool cambio = co_await editor_documento::editarLinea(
        this, ambito_, carritoModelo_, item, indice,
        {.etiquetaTotal = QStringLiteral("TOTAL OFERTADO"), .tituloAgregar = QStringLiteral("Agregar a la cotización")});
    if (!yo || !cambio)
        co_return;
    yo->sugerirRetencion();
    yo->marcarSucio();
}

// ---------------------------------------------------------------- save

QJsonObject CotizacionesScreen::solicitud() const
{
    // Builds the save request from the screen's current state: business, optional customer id,
    // concept, days, expiry, notes and cart lines.
    SolicitudCotizacion s;
    // Without a business in the session the request carries 0.
    s.idNegocio = ambito_.auth().idNegocio().value_or(0);
    if (cliente_)
        s.idCliente = lectura::entero(cliente_->value(QStringLiteral("id_cliente")));
    s.conceptoRetencion = concepto_;
    // The day count is read from the field text, so an empty field sends 0.
    s.diasValidez = dias_->text().toInt();
    s.fechaVencimiento = vence_;
    s.notas = notas_->text();
    s.lineas = carrito();
    return s.toJson();
}

QCoro::Task<> CotizacionesScreen::mostrarConfirmarGuardado(bool enviada)
{
    // Asks for the PDF format and whether to print and keep a copy, then calls guardar with those
    // choices. The modal's closing value is a map only when confirmed, so Cancel does nothing.
    const QString titulo = enviada ? QStringLiteral("Guardar como enviada") : QStringLiteral("Guardar borrador");
    const qsizetype n = carrito().size();
    // The subtitle gives the line count and the gross total, e.g. 3 lines give "3 productos · "
    // followed by the formatted total; a single line drops the "s".
    const QString subtitulo = QStringLiteral("%1 producto%2 · %3")
                                  .arg(n)
                                  .arg(n == 1 ? QString() : QStringLiteral("s"))
                                  .arg(moneda::formatoMoneda(calculo_carrito::totalBrutoCarrito(carrito()).pesos()));
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("confirmarGuardado"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    if (enviada) {
        QLabel *nota = AppType::etiqueta(QStringLiteral("Orvane VEL no envía correos: la cotización queda marcada como enviada y tú se la haces llegar al "
                                                        "cliente con el PDF (impreso, por WhatsApp o por correo)."),
                                         AppTextStyle::caption, &OrvaneColors::text3, cuerpo);
        nota->setWordWrap(true);
        col->addWidget(nota);
    }
    col->addWidget(AppType::etiqueta(QStringLiteral("FORMATO DEL PDF"), AppTextStyle::label, nullptr, cuerpo));
    auto *formato = new AppSegmented({{QStringLiteral("a4"), QStringLiteral("Hoja A4")}, {QStringLiteral("rollo"), QStringLiteral("Rollo 80mm")}}, cuerpo);
    formato->setObjectName(QStringLiteral("formatoPdf"));
    formato->setSelected(QStringLiteral("a4"));
    // The handler writes the picked value back as the selection, so selected() read at
    // confirmation gives the last choice.
    connect(formato, &AppSegmented::changed, formato, [formato](const QVariant &v) { formato->setSelected(v); });
    col->addWidget(formato);
    // A check card: the switch with its title, and the hint under it.
    const auto casilla = [&](const QString &tituloCasilla, const QString &nombre, bool valor, std::function<QString(bool)> pista) {
        auto *caja = new AppCajaTono(&OrvaneColors::text3, cuerpo, AppCajaTono::Direccion::columna);
        auto *s = new AppSwitch(tituloCasilla, caja);
        s->setObjectName(nombre);
        s->setValue(valor);
        QLabel *p = AppType::etiqueta(pista(valor), AppTextStyle::caption, &OrvaneColors::text3, caja);
        p->setWordWrap(true);
        connect(s, &AppSwitch::changed, s, [s, p, pista](bool v) {
            s->setValue(v);
            p->setText(pista(v));
        });
        caja->contenido()->addWidget(s);
        caja->contenido()->addWidget(p);
        col->addWidget(caja);
        return s;
    };
    AppSwitch *imprimirla = casilla(QStringLiteral("Imprimir cotización"), QStringLiteral("imprimirCotizacion"), true, [](bool v) {
        return v ? QStringLiteral("Se abrirá el diálogo de impresión al guardar.") : QStringLiteral("No se abrirá el diálogo de impresión.");
    });
    AppSwitch *copia = casilla(QStringLiteral("Guardar copia en PDF"), QStringLiteral("copiaPdf"), false,
                               [](bool) { return QStringLiteral("Para adjuntarla luego a un correo o mensaje."); });
    // The buttons outlive nothing but the dialog; these guarded pointers keep the confirm handler
    // from reading widgets that are already gone.
    QPointer<QWidget> pc(cuerpo);
    QPointer<AppSegmented> f(formato);
    QPointer<AppSwitch> im(imprimirla), cp(copia);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pc] {
                                          if (pc)
                                              AppModal::cerrar(pc);
                                      }});
    // The choices travel with the closing value, read before the dialog's views go.
    auto *confirmar = AppButton::primary(titulo, {.onPressed = [pc, f, im, cp] {
                                             if (pc)
                                                 AppModal::cerrar(pc, QVariantMap{{QStringLiteral("rollo"), f && f->selected().toString() == QStringLiteral("rollo")},
                                                                                  {QStringLiteral("imprimir"), im && im->value()},
                                                                                  {QStringLiteral("copia"), cp && cp->value()}});
                                         }});
    confirmar->setObjectName(QStringLiteral("confirmarGuardar"));
    QPointer<CotizacionesScreen> yo(this);
    const QVariant r = co_await AppModal::show(this, titulo, cuerpo,
                                               {.actions = {cancelar, confirmar}, .barrierDismissible = false, .subtitle = subtitulo, .width = 420});
    // Cancel closes with no value, so anything but a map means the save was not confirmed.
    if (!yo || r.typeId() != QMetaType::QVariantMap)
        co_return;
    const QVariantMap m = r.toMap();
    co_await yo->guardar(m.value(QStringLiteral("rollo")).toBool(), m.value(QStringLiteral("copia")).toBool(),
                         m.value(QStringLiteral("imprimir")).toBool(), enviada);
}

// Saves the quotation, then carries out the dialog's choices. Only a failed save aborts; a failed
// switch to "enviada" is reported but the rest continues.
QCoro::Task<> CotizacionesScreen::guardar(bool rollo, bool copiaPdf, bool imprimirla, bool enviada)
{
    if (!ambito_.auth().haySesion())
        co_return;
    // Saving an empty cart is refused here as well, though the buttons are disabled in that case.
    if (carrito().isEmpty()) {
        OrvaneToast::warning(this, QStringLiteral("Agrega al menos un producto o servicio para cotizar"));
        co_return;
    }
    QPointer<CotizacionesScreen> yo(this);
    // A quotation counts as new until it has an id; idCotizacion_ comes only from a loaded record.
    const bool nueva = !idCotizacion_.has_value();
    const QJsonObject cuerpo = solicitud();
    // A new quotation is registered with the key intento_ gives for this request body; an existing
    // one is updated by id.
    const ResultadoServicio r = nueva ? co_await CotizacionService::registrarCotizacion(cuerpo, intento_.clave(cuerpo))
                                      : co_await CotizacionService::actualizarCotizacion(*idCotizacion_, cuerpo);
    if (!yo)
        co_return;
    // The registration key is closed only after a successful save, so a failed attempt keeps it
    // for the next try.
    if (r.exito())
        yo->intento_.concluir();
    if (!r.exito()) {
        OrvaneToast::error(yo, r.texto().isEmpty() ? QStringLiteral("No se pudo guardar la cotización") : r.texto());
        co_return;
    }
    // A new quotation takes its id from the response; an edited one already has it.
    const std::optional<qint64> id = nueva ? lectura::entero(r.valor(QStringLiteral("id_cotizacion"))) : yo->idCotizacion_;
    std::optional<QJsonObject> guardada;
    if (r.valor(QStringLiteral("cotizacion")).isObject())
        guardada = r.valor(QStringLiteral("cotizacion")).toObject();
    // The commercial code comes from the response's top level for a new quotation and from the
    // returned quotation object for an edited one; it may be empty.
    QString codigo = nueva ? lectura::texto(r.valor(QStringLiteral("codigo_comercial")))
                           : lectura::texto(guardada.value_or(QJsonObject()).value(QStringLiteral("codigo_comercial")));
    bool marcada = false;
    // Marking as sent needs an id; the saved quotation returned by that call replaces the one from
    // the save, and its code is preferred when present.
    if (enviada && id) {
        const ResultadoServicio e = co_await CotizacionService::cambiarEstado(*id, QStringLiteral("enviada"));
        if (!yo)
            co_return;
        if (e.exito()) {
            marcada = true;
            if (e.valor(QStringLiteral("cotizacion")).isObject()) {
                guardada = e.valor(QStringLiteral("cotizacion")).toObject();
                codigo = lectura::texto(guardada->value(QStringLiteral("codigo_comercial")), codigo);
            }
        } else {
            // The quotation is already stored, so this is a warning, not an error.
            OrvaneToast::warning(yo, QStringLiteral("Se guardó, pero no se pudo marcar como enviada: ") + e.texto());
        }
    }
    // E.g. "Cotización " plus the code plus " guardada y enviada" when the state change worked, or
    // only " guardada" otherwise.
    OrvaneToast::success(yo, QStringLiteral("Cotización ") + codigo + QStringLiteral(" guardada") + (marcada ? QStringLiteral(" y enviada") : QString()));
    // The saved state is now the clean state, so leaving no longer asks.
    yo->sucio_ = false;
    emit yo->guardado();
    // Printing and the PDF copy need the saved quotation object; when the server returned none,
    // both are skipped.
    if (guardada && imprimirla) {
        co_await cotizaciones::imprimir(yo, yo->ambito_, *guardada, rollo);
        if (!yo)
            co_return;
    }
    if (guardada && copiaPdf) {
        co_await cotizaciones::guardarPdf(yo, yo->ambito_, *guardada, rollo);
        if (!yo)
            co_return;
    }
    // A new quotation clears the screen for the next one; an edited one closes its page, reporting
    // that it was saved.
    if (nueva)
        yo->limpiarParaNueva();
    else if (yo->alCerrar_)
        yo->alCerrar_(true);
}

// Resets cart, customer, concept, notes and validity to the business defaults, with pintando_ set
// so none of it marks the screen dirty, then repaints and reloads the data.
void CotizacionesScreen::limpiarParaNueva()
{
    pintando_ = true;
    carritoModelo_->setFilas({});
    cliente_.reset();
    concepto_.reset();
    // A fresh quotation gets concept suggestions from its cart again.
    conceptoElegido_ = false;
    notas_->setText(notasDefecto_);
    dias_->setText(QString::number(validezDefecto_));
    vence_ = medianoche(reloj::hoy()).addDays(validezDefecto_);
    pintando_ = false;
    sucio_ = false;
    pintarCliente();
    pintarVigencia();
    pintarTotales();
    // Reloading runs the same path as start-up, so cargado is emitted again once it finishes.
    cargarDatos();
}

// Leaves at once when nothing changed; otherwise returns the user's answer to the discard prompt.
QCoro::Task<bool> CotizacionesScreen::confirmarSalir()
{
    if (!sucio_)
        co_return true;
    co_return co_await editor_documento::confirmarDescarte(this, QStringLiteral("Esta cotización"));
}
