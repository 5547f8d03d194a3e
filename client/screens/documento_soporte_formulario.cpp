/*
 * Builds the form for generating a support document and keeps it in step with a
 * DocumentoSoporteController, which holds every value, derives the totals and withholding,
 * validates and sends. The widget is a stack of three pages: a spinner (index 0), the load-error
 * panel (index 1) and the form itself (index 2, added by construir). Each control writes its value
 * into the controller, then redraws what depends on it through pintarPago and pintarResumen. The
 * first load is queued from the constructor, and every load ends in pintarCarga, which fills the
 * concept and payee dropdowns or shows the failure. Line rows live in lineas_, matched by index to
 * the controller's lines.
 */
#include "screens/documento_soporte_formulario.h"

#include "screens/restaurante_comun.h"

#include "models/ficha_proveedor.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/caja_provider.h"
#include "services/compra_service.h"
#include "services/documento_soporte_service.h"
#include "services/proveedor_service.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "utils/fechas.h"
#include "utils/formato_entrada.h"
#include "utils/moneda.h"
#include "widgets/dialogos/panel_resaltable.h"
#include "widgets/dialogos/proveedor_modal.h"
#include "widgets/navegador.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_table_view.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {
// An already finished task, handed back by the async button callbacks when the form no longer
// exists, since they must still return a task.
QCoro::Task<> nada()
{
    co_return;
}

// A section heading. The 6 px top margin separates it from the block above it.
QLabel *titulo(const QString &t, QWidget *p)
{
    auto *l = AppType::etiqueta(t, AppTextStyle::label, &OrvaneColors::text2, p);
    l->setContentsMargins(0, 6, 0, 0);
    return l;
}

// Small word-wrapped explanatory text, in text3 unless a colour is given.
QLabel *nota(const QString &t, QWidget *p, RolColor color = &OrvaneColors::text3)
{
    auto *l = AppType::etiqueta(t, AppTextStyle::caption, color, p);
    l->setWordWrap(true);
    return l;
}
}

// ---------------------------------------------------------------------------------------------
// The form

FormularioDocumentoSoporte::FormularioDocumentoSoporte(AmbitoRaiz &ambito, QWidget *parent)
    : QWidget(parent), ambito_(ambito), c_(new DocumentoSoporteController(ambito, this))
{
    setObjectName(QStringLiteral("formularioDocumentoSoporte"));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    paginas_ = new QStackedWidget(this);
    raiz->addWidget(paginas_);
    // Page 0: the spinner shown while a load is running.
    auto *espera = new QWidget;
    auto *el = new QVBoxLayout(espera);
    el->setContentsMargins(40, 40, 40, 40);
    el->addWidget(new AppLoader(28, {}, espera), 0, Qt::AlignCenter);
    paginas_->addWidget(espera);
    // The retry callback and the queued first load may run after the form is gone, so each checks
    // this guard first.
    QPointer<FormularioDocumentoSoporte> yo(this);
    // Page 1: shown when a first load fails. Its retry runs cargarDatos again, which switches back
    // to the spinner.
    errorCarga_ = new AppLoadErrorPanel([yo] {
        if (yo)
            yo->cargarDatos();
    }, QStringLiteral("No se pudieron cargar los proveedores"));
    errorCarga_->setObjectName(QStringLiteral("errorCarga"));
    paginas_->addWidget(errorCarga_);
    // Adds page 2, the form, so the page indices used by pintarCarga hold only after this call.
    construir();
    // Any change in the register's state, such as opening or closing it, re-runs pintarPago, which
    // may turn off paying from the register.
    connect(&ambito_.caja(), &NotificadorBase::changed, this, [this] { pintarPago(); });
    // Queued, so the load starts once control returns to the event loop rather than inside the
    // constructor.
    QMetaObject::invokeMethod(this, [yo] {
        if (yo)
            yo->cargarDatos();
    }, Qt::QueuedConnection);
}

// Rows are found by their widget at the moment of each event rather than by a captured index,
// because removing a line shifts the index of every later one. Returns -1 when the row is no
// longer listed.
int FormularioDocumentoSoporte::indiceDe(const QWidget *fila) const
{
    for (int i = 0; i < lineas_.size(); ++i)
        if (lineas_.at(i).fila == fila)
            return i;
    return -1;
}

// The form is built top to bottom. The summary container is created before the closing calls to
// agregarLinea, elegirConcepto and pintarPago, because each of them redraws the summary.
void FormularioDocumentoSoporte::construir()
{
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    // Who is paid.
    col->addWidget(titulo(QStringLiteral("A QUIÉN LE PAGAS"), w));
    auto *filaProveedor = new QHBoxLayout;
    filaProveedor->setSpacing(8);
    proveedorCampo_ = new AppDropdownField(QStringLiteral("PROVEEDOR O ARRENDADOR"), QStringLiteral("Selecciona..."), w);
    proveedorCampo_->setObjectName(QStringLiteral("proveedor"));
    proveedorCampo_->setDisabledHint(QStringLiteral("Crea primero a quién le pagas"));
    // The option values are payee ids (see pintarProveedores), so the value converts straight to
    // the id.
    connect(proveedorCampo_, &AppDropdownField::changed, this, [this](const QVariant &v) { elegirProveedor(v.toLongLong()); });
    filaProveedor->addWidget(proveedorCampo_, 1, Qt::AlignBottom);
    QPointer<FormularioDocumentoSoporte> yo(this);
    // The async buttons capture a QPointer, so a press that lands after the form is deleted does
    // nothing.
    editar_ = AppButton::ghost(QStringLiteral("Editar"), {.icono = QStringLiteral("pencil-simple"),
                                                          .onPressedAsync = [yo] { return yo ? yo->editarProveedor() : nada(); }}, w);
    editar_->setObjectName(QStringLiteral("editarProveedor"));
    filaProveedor->addWidget(editar_, 0, Qt::AlignBottom);
    auto *nuevo = AppButton::secondary(QStringLiteral("Nuevo"), {.icono = QStringLiteral("plus"),
                                                                 .onPressedAsync = [yo] { return yo ? yo->nuevoProveedor() : nada(); }}, w);
    nuevo->setObjectName(QStringLiteral("nuevoProveedor"));
    filaProveedor->addWidget(nuevo, 0, Qt::AlignBottom);
    col->addLayout(filaProveedor);
    col->addWidget(nota(QStringLiteral("Solo aparecen los que tienen apagado «Obligado a facturar electrónicamente». Su ficha necesita NIT, "
                                       "municipio y dirección."), w));

    // What was paid.
    col->addWidget(titulo(QStringLiteral("QUÉ PAGASTE"), w));
    filasLineas_ = new QVBoxLayout;
    filasLineas_->setSpacing(8);
    col->addLayout(filasLineas_);
    auto *agregar = AppButton::ghost(QStringLiteral("Agregar línea"), {.icono = QStringLiteral("plus"), .onPressed = [this] { agregarLinea(); }}, w);
    agregar->setObjectName(QStringLiteral("agregarLinea"));
    col->addWidget(agregar, 0, Qt::AlignLeft);
    observacion_ = new AppTextField(QStringLiteral("OBSERVACIÓN (opcional)"), QStringLiteral("Ej.: Arriendo del local, diciembre 2026"), w);
    observacion_->setObjectName(QStringLiteral("observacion"));
    // The note only goes into the controller. The summary does not show it, so nothing is redrawn.
    connect(observacion_, &AppTextField::changed, this, [this](const QString &t) { c_->observacion = t; });
    col->addWidget(observacion_);

    // Withholding at source.
    col->addWidget(titulo(QStringLiteral("RETENCIÓN EN LA FUENTE"), w));
    auto *filaConcepto = new QHBoxLayout;
    filaConcepto->setSpacing(12);
    conceptoCampo_ = new AppDropdownField(QStringLiteral("CONCEPTO"), QStringLiteral("Selecciona..."), w);
    conceptoCampo_->setObjectName(QStringLiteral("concepto"));
    connect(conceptoCampo_, &AppDropdownField::changed, this, [this](const QVariant &v) { elegirConcepto(v.toString()); });
    filaConcepto->addWidget(conceptoCampo_, 1, Qt::AlignBottom);
    declaranteFila_ = new QWidget(w);
    auto *dl = new QHBoxLayout(declaranteFila_);
    dl->setContentsMargins(0, 0, 0, 8);
    declaranteSwitch_ = new AppSwitch(QStringLiteral("Declara renta"), declaranteFila_);
    declaranteSwitch_->setObjectName(QStringLiteral("declarante"));
    // Writes the switch into the controller, echoes it back onto the switch, and redraws the
    // summary so the withholding shown is the controller's value after the change.
    connect(declaranteSwitch_, &AppSwitch::changed, this, [this](bool v) {
        c_->declarante = v;
        declaranteSwitch_->setValue(v);
        pintarResumen();
    });
    dl->addWidget(declaranteSwitch_);
    filaConcepto->addWidget(declaranteFila_, 0, Qt::AlignBottom);
    col->addLayout(filaConcepto);
    col->addWidget(nota(QStringLiteral("Solo retiene un agente de retención. Si tu negocio no lo es, deja «Sin retención»."), w));
    tipoGastoCampo_ = new AppDropdownField(QStringLiteral("TIPO DE GASTO (cuenta contable)"), QStringLiteral("Selecciona..."), w);
    tipoGastoCampo_->setObjectName(QStringLiteral("tipoGasto"));
    // A fixed list of expense types. The keys are the values kept in the controller.
    tipoGastoCampo_->setOptions({{QStringLiteral("arriendo"), QStringLiteral("Arriendo")},
                                 {QStringLiteral("honorarios"), QStringLiteral("Honorarios")},
                                 {QStringLiteral("servicios"), QStringLiteral("Servicios")},
                                 {QStringLiteral("transporte"), QStringLiteral("Transporte y fletes")},
                                 {QStringLiteral("otro"), QStringLiteral("Otros gastos")}});
    connect(tipoGastoCampo_, &AppDropdownField::changed, this, [this](const QVariant &v) { elegirTipoGasto(v.toString()); });
    col->addWidget(tipoGastoCampo_);

    // How it was paid.
    col->addWidget(titulo(QStringLiteral("CÓMO LO PAGASTE"), w));
    // The payment panel, highlighted while the payment comes from the register.
    auto *recuadro = new PanelResaltable(w);
    cajaCaja_ = recuadro;
    cajaCaja_->setObjectName(QStringLiteral("recuadroCaja"));
    auto *rl = new QHBoxLayout(recuadro);
    rl->setContentsMargins(16, 12, 16, 12);
    rl->setSpacing(12);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    textos->addWidget(AppType::etiqueta(QStringLiteral("PAGAR CON EFECTIVO DE LA CAJA"), AppTextStyle::label, nullptr, recuadro));
    cajaTexto_ = nota(QString(), recuadro, &OrvaneColors::text2);
    cajaTexto_->setObjectName(QStringLiteral("textoCaja"));
    textos->addWidget(cajaTexto_);
    rl->addLayout(textos, 1);
    cajaSwitch_ = new AppSwitch(QString(), recuadro);
    cajaSwitch_->setObjectName(QStringLiteral("pagarConCaja"));
    // The switch only records the wish. pintarPago then asks the controller to follow the
    // register, which may switch it back off when no register is open.
    connect(cajaSwitch_, &AppSwitch::changed, this, [this](bool v) {
        c_->conCaja = v;
        pintarPago();
    });
    rl->addWidget(cajaSwitch_, 0, Qt::AlignVCenter);
    col->addWidget(recuadro);
    metodoBloque_ = new QWidget(w);
    auto *ml = new QVBoxLayout(metodoBloque_);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->setSpacing(8);
    // These values ("transferencia", "efectivo", "credito") are the strings that pintarPago and
    // pintarResumen compare against.
    metodoCampo_ = new AppSegmented({{QStringLiteral("transferencia"), QStringLiteral("Transferencia"), {}},
                                     {QStringLiteral("efectivo"), QStringLiteral("Efectivo aparte"), {}},
                                     {QStringLiteral("credito"), QStringLiteral("A crédito"), {}}},
                                    metodoBloque_);
    metodoCampo_->setObjectName(QStringLiteral("metodoPago"));
    connect(metodoCampo_, &AppSegmented::changed, this, [this](const QVariant &v) {
        c_->metodo = v.toString();
        pintarPago();
    });
    ml->addWidget(metodoCampo_);
    // The credit term, shown only while the method is "credito".
    plazoBloque_ = new QWidget(metodoBloque_);
    auto *pl = new QVBoxLayout(plazoBloque_);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(4);
    plazo_ = new AppTextField(QStringLiteral("PLAZO (días)"), QStringLiteral("30"), plazoBloque_);
    plazo_->setObjectName(QStringLiteral("plazo"));
    plazo_->setText(QStringLiteral("30"));
    plazo_->setKeyboardType(Qt::ImhDigitsOnly);
    // The term accepts digits only.
    plazo_->setInputFormatters({SoloDigitosFormatter{}});
    connect(plazo_, &AppTextField::changed, this, [this](const QString &t) { c_->plazo = t; });
    pl->addWidget(plazo_);
    pl->addWidget(nota(QStringLiteral("Queda como cuenta por pagar. Los pagos se registran desde esta lista."), plazoBloque_));
    ml->addWidget(plazoBloque_);
    col->addWidget(metodoBloque_);

    // An empty container that pintarResumen empties and refills on every redraw.
    resumen_ = new QWidget(w);
    resumen_->setObjectName(QStringLiteral("resumen"));
    new QVBoxLayout(resumen_);
    resumen_->layout()->setContentsMargins(0, 8, 0, 0);
    resumen_->layout()->setSpacing(6);
    col->addWidget(resumen_);

    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    // Closing with false makes the page that opened the dialog skip its reload.
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [yo] {
                                          if (yo)
                                              AppModal::cerrar(yo, false);
                                      }}, w);
    cancelar->setObjectName(QStringLiteral("cancelarDocumento"));
    botones->addWidget(cancelar);
    generarBoton_ = AppButton::primary(QStringLiteral("Generar documento soporte"),
                                       {.icono = QStringLiteral("file-text"), .onPressedAsync = [yo] { return yo ? yo->generar() : nada(); }}, w);
    generarBoton_->setObjectName(QStringLiteral("confirmarGenerar"));
    botones->addWidget(generarBoton_);
    col->addLayout(botones);

    // Page 2 of the stack: the form.
    paginas_->addWidget(w);
    // The controller starts with one blank line: its fields.
    agregarLinea();
    // Starts with "Sin retención" (empty code), which also hides the declarant switch.
    elegirConcepto({});
    // Makes the switch and the segmented control show the controller's starting values.
    declaranteSwitch_->setValue(c_->declarante);
    metodoCampo_->setSelected(c_->metodo);
    // Before any load the controller's payee list may be empty, so the dropdown starts with no
    // options.
    pintarProveedores();
    pintarPago();
}

// A retry from the error page goes back to the spinner. A reload while the form is shown, such as
// after creating a payee, keeps the form visible. The NIT passes through to the controller's load.
QCoro::Task<> FormularioDocumentoSoporte::cargarDatos(QString seleccionarNit)
{
    QPointer<FormularioDocumentoSoporte> yo(this);
    if (paginas_->currentWidget() == errorCarga_)
        paginas_->setCurrentIndex(0);
    co_await c_->cargarDatos(std::move(seleccionarNit));
    // The form may have been destroyed while the load was awaited.
    if (!yo)
        co_return;
    pintarCarga();
    // Emitted after a failed load as well as after a successful one.
    emit cargado();
}

void FormularioDocumentoSoporte::pintarCarga()
{
    if (c_->errorCarga()) {
        // The form already drawn stays with what it had; a first read that failed shows the failure.
        if (paginas_->currentIndex() == 2)
            OrvaneToast::error(this, *c_->errorCarga());
        else {
            errorCarga_->setDetalle(*c_->errorCarga());
            paginas_->setCurrentWidget(errorCarga_);
        }
        return;
    }
    // The empty code first, labelled "Sin retención". elegirConcepto treats an empty code as no
    // withholding.
    OpcionesDropdown conceptos{{QString(), QStringLiteral("Sin retención")}};
    for (const QJsonObject &c : c_->conceptos())
        conceptos.append({lectura::texto(c.value(QStringLiteral("codigo"))), lectura::texto(c.value(QStringLiteral("nombre")))});
    conceptoCampo_->setOptions(conceptos);
    // Replacing the options would drop the selection, so the controller's concept is set again.
    conceptoCampo_->setValue(c_->concepto);
    pintarProveedores();
    pintarResumen();
    // Shows the form. A later failed reload will find it at index 2 and only show a toast.
    paginas_->setCurrentIndex(2);
}

void FormularioDocumentoSoporte::pintarProveedores()
{
    // Payees without an id are skipped. The label is "name · NIT", with an empty NIT when there is
    // none.
    OpcionesDropdown opciones;
    for (const QJsonObject &o : c_->proveedores()) {
        const FichaProveedor f = FichaProveedor::fromJson(o);
        if (const auto id = f.idProveedor())
            opciones.append({*id, f.nombreEmpresa() + QStringLiteral(" · ") + f.nit().value_or(QString())});
    }
    proveedorCampo_->setOptions(opciones);
    // An empty QVariant clears the selection when no payee is chosen.
    proveedorCampo_->setValue(c_->proveedor ? QVariant(*c_->proveedor) : QVariant());
    // "Editar" needs a chosen payee to open.
    editar_->setVisible(c_->proveedor.has_value());
}

void FormularioDocumentoSoporte::elegirProveedor(qint64 id)
{
    c_->proveedor = id;
    // Also reflects the choice in the field when the method is called directly rather than from
    // the dropdown.
    proveedorCampo_->setValue(id);
    editar_->setVisible(true);
}

void FormularioDocumentoSoporte::elegirConcepto(const QString &codigo)
{
    c_->elegirConcepto(codigo);
    conceptoCampo_->setValue(codigo);
    // The controller may change the expense type together with the concept, so that field is
    // refreshed from it.
    tipoGastoCampo_->setValue(c_->tipoGasto);
    // The declarant switch only matters when something is withheld, so it is hidden for "Sin
    // retención".
    declaranteFila_->setVisible(!codigo.isEmpty());
    pintarResumen();
}

void FormularioDocumentoSoporte::elegirTipoGasto(const QString &tipo)
{
    c_->elegirTipoGasto(tipo);
    tipoGastoCampo_->setValue(tipo);
}

void FormularioDocumentoSoporte::agregarLinea()
{
    // The controller's lines beyond the fields drawn get theirs (the first is there from the start).
    if (c_->lineas.size() <= lineas_.size())
        c_->agregarLinea();
    // The new row's index equals the current number of rows, so the row takes the controller's
    // line at that index and is prefilled from it.
    const DocumentoSoporteController::Linea &datos = c_->lineas.at(lineas_.size());
    Linea l;
    l.fila = new QWidget;
    auto *h = new QHBoxLayout(l.fila);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    l.descripcion = new AppTextField(QStringLiteral("DESCRIPCIÓN"), QStringLiteral("Arriendo del local, honorarios…"), l.fila);
    l.descripcion->setObjectName(QStringLiteral("descripcion"));
    l.cantidad = new AppTextField(QStringLiteral("CANT."), QString(), l.fila);
    l.cantidad->setObjectName(QStringLiteral("cantidad"));
    l.descripcion->setText(datos.descripcion);
    l.cantidad->setText(datos.cantidad);
    l.cantidad->setKeyboardType(Qt::ImhFormattedNumbersOnly);
    // Rejects the whole edit if any character is not a digit, '.' or ','. Example: typing "a"
    // after "2" keeps "2". An empty text is accepted.
    l.cantidad->setInputFormatters({[](const EdicionTexto &anterior, const EdicionTexto &nuevo) {
        for (const QChar ch : nuevo.texto)
            if (!ch.isDigit() && ch != QLatin1Char('.') && ch != QLatin1Char(','))
                return anterior;
        return nuevo;
    }});
    l.valor = new AppTextField(QStringLiteral("VALOR"), QStringLiteral("0"), l.fila);
    l.valor->setObjectName(QStringLiteral("valor"));
    l.valor->setKeyboardType(Qt::ImhDigitsOnly);
    l.valor->setInputFormatters({moneda::MonedaInputFormatter{}});
    l.valor->setText(datos.valor);
    // The row widget is captured instead of an index, and indiceDe finds the current index when
    // each event arrives.
    QWidget *fila = l.fila;
    // The description does not change any amount, so the summary is not redrawn.
    connect(l.descripcion, &AppTextField::changed, this, [this, fila](const QString &t) {
        if (const int i = indiceDe(fila); i >= 0)
            c_->lineas[i].descripcion = t;
    });
    // Quantity and value feed the total and the withholding, so each change redraws the summary.
    connect(l.cantidad, &AppTextField::changed, this, [this, fila](const QString &t) {
        if (const int i = indiceDe(fila); i >= 0)
            c_->lineas[i].cantidad = t;
        pintarResumen();
    });
    connect(l.valor, &AppTextField::changed, this, [this, fila](const QString &t) {
        if (const int i = indiceDe(fila); i >= 0)
            c_->lineas[i].valor = t;
        pintarResumen();
    });
    h->addWidget(l.descripcion, 6, Qt::AlignBottom);
    h->addWidget(l.cantidad, 2, Qt::AlignBottom);
    h->addWidget(l.valor, 3, Qt::AlignBottom);
    // A row whose index is no longer found passes -1, which quitarLinea ignores.
    l.quitar = AppButton::ghost(QString(), {.icono = QStringLiteral("trash"), .onPressed = [this, fila] { quitarLinea(indiceDe(fila)); }}, l.fila);
    l.quitar->setObjectName(QStringLiteral("quitarLinea"));
    l.quitar->setToolTip(QStringLiteral("Quitar línea"));
    l.quitar->setAccessibleName(QStringLiteral("Quitar línea"));
    h->addWidget(l.quitar, 0, Qt::AlignBottom);
    filasLineas_->addWidget(l.fila);
    lineas_.append(l);
    // Shows the trash buttons again once a second line exists.
    pintarLineas();
}

void FormularioDocumentoSoporte::quitarLinea(int i)
{
    // At least one line always stays, and an unknown index (-1 from indiceDe) is ignored.
    if (lineas_.size() <= 1 || i < 0 || i >= lineas_.size())
        return;
    // The controller's line and the row are removed at the same index, so the two lists stay
    // aligned.
    c_->quitarLinea(i);
    Linea l = lineas_.takeAt(i);
    // The press comes from the row's own trash button, a child of the row, so the row is deleted
    // later rather than during its own signal. Hiding it takes it off screen at once.
    l.fila->hide();
    l.fila->deleteLater();
    pintarLineas();
}

void FormularioDocumentoSoporte::pintarLineas()
{
    for (const Linea &l : std::as_const(lineas_))
        l.quitar->setVisible(lineas_.size() > 1);
    pintarResumen();
}

void FormularioDocumentoSoporte::pintarPago()
{
    const std::optional<SesionCaja> caja = ambito_.caja().state().caja;
    c_->seguirCaja(caja.has_value());   // nothing is paid from a register that is not open
    cajaTexto_->setText(caja ? QStringLiteral("El pago queda como salida de tu caja. Hay ") + moneda::formatoMoneda(CajaNotifier::saldoEsperado(*caja))
                                   + QStringLiteral(" en efectivo.")
                             : QStringLiteral("No tienes una caja abierta. Ábrela en Movimientos de Caja si el pago sale de ahí."));
    // Shows the controller's value, which seguirCaja may have just turned off.
    cajaSwitch_->setValue(c_->conCaja);
    cajaSwitch_->setEnabled(caja.has_value());
    cajaCaja_->setResaltado(c_->conCaja);
    // Paying from the register replaces the choice of method, so the method block is hidden.
    metodoBloque_->setVisible(!c_->conCaja);
    metodoCampo_->setSelected(c_->metodo);
    plazoBloque_->setVisible(c_->metodo == QStringLiteral("credito"));
    pintarResumen();
}

void FormularioDocumentoSoporte::pintarResumen()
{
    // Guard for a redraw requested before construir has created the summary.
    if (!resumen_)
        return;
    auto *l = static_cast<QVBoxLayout *>(resumen_->layout());
    // Every summary widget is rebuilt on each call. Hiding first removes the old rows from view
    // before deleteLater runs.
    while (QLayoutItem *it = l->takeAt(0)) {
        if (QWidget *w = it->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete it;
    }
    const auto fila = [&](const QString &nombre, const QString &etiqueta, Dinero monto, RolColor color, bool fuerte) {
        auto *f = new QWidget(resumen_);
        f->setObjectName(nombre);
        auto *h = new QHBoxLayout(f);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(AppType::etiqueta(etiqueta, fuerte ? AppTextStyle::title : AppTextStyle::body, color, f), 1);
        auto *valor = AppType::etiqueta(moneda::formatoMoneda(monto), fuerte ? AppTextStyle::title : AppTextStyle::body, color, f);
        valor->setObjectName(QStringLiteral("monto"));
        h->addWidget(valor);
        l->addWidget(f);
    };
    const auto aviso = [&](const QString &nombre, const QString &texto, RolColor color) {
        auto *a = nota(texto, resumen_, color);
        a->setObjectName(nombre);
        l->addWidget(a);
    };
    const Dinero t = c_->total();
    const Dinero r = c_->retencion();
    fila(QStringLiteral("filaTotal"), QStringLiteral("Total del documento"), t, &OrvaneColors::text1, false);
    // The withholding row appears only when something is withheld, shown as a negative amount.
    if (r > Dinero())
        fila(QStringLiteral("filaRetencion"), QStringLiteral("Retención en la fuente"), -r, &OrvaneColors::danger, false);
    const QString etiqueta = c_->conCaja ? QStringLiteral("Sale de la caja")
                             : c_->metodo == QStringLiteral("credito") ? QStringLiteral("Queda por pagar")
                                                                     : QStringLiteral("Total a pagar");
    // The net amount. Example: a total of 1,000,000 with 35,000 withheld shows 965,000 under the
    // label chosen above.
    fila(QStringLiteral("filaAPagar"), etiqueta, t - r, &OrvaneColors::accent, true);
    const std::optional<SesionCaja> caja = ambito_.caja().state().caja;
    // With no open register the available cash counts as zero, so any positive amount to pay from
    // the register shows the warning.
    if (c_->conCaja && t - r > (caja ? CajaNotifier::saldoEsperado(*caja) : Dinero()))
        aviso(QStringLiteral("avisoCaja"), QStringLiteral("La caja no tiene suficiente efectivo para este pago."), &OrvaneColors::danger);
    // 100 UVT through the controller. A zero result (UVT value not known) turns the warning off.
    const Dinero tope = c_->uvt().porCantidad(100);
    if (c_->enEfectivo() && tope > Dinero() && c_->aPagar() > tope)
        aviso(QStringLiteral("avisoUvt"),
              QStringLiteral("Un pago en efectivo de más de 100 UVT (") + moneda::formatoMoneda(tope)
                  + QStringLiteral(") no es deducible de la renta (E.T. art. 771-5). Mejor págalo por transferencia."),
              &OrvaneColors::warning);
}

QCoro::Task<> FormularioDocumentoSoporte::generar()
{
    QPointer<FormularioDocumentoSoporte> yo(this);
    // The controller's validation message, if any, is shown and nothing is sent.
    if (const std::optional<QString> aviso = c_->aviso()) {
        OrvaneToast::warning(this, *aviso);
        co_return;
    }
    // The form may be destroyed while the request is in flight.
    const ResultadoServicio r = co_await c_->generar();
    if (!yo)
        co_return;
    if (!r.exito()) {
        // The server's error text, or a generic one when it is empty.
        const QString texto = lectura::texto(r.valor(QStringLiteral("error")));
        OrvaneToast::error(this, texto.isEmpty() ? QStringLiteral("No se pudo generar") : texto);
        co_return;
    }
    const QString texto = lectura::texto(r.valor(QStringLiteral("mensaje")));
    // The toast on the page under the dialog, which outlives it.
    OrvaneToast::success(window(), texto.isEmpty() ? QStringLiteral("Documento soporte generado") : texto);
    // Closing with true makes the list page reload.
    AppModal::cerrar(this, true);
}

QCoro::Task<> FormularioDocumentoSoporte::nuevoProveedor()
{
    QPointer<FormularioDocumentoSoporte> yo(this);
    // The new payee starts as a natural person not obliged to invoice, the kind this list offers.
    // After saving, the reload selects it by the NIT the dialog returns.
    ProveedorModal::show(this, [yo](const QJsonObject &cuerpo) {
        if (yo)
            yo->cargarDatos(lectura::texto(cuerpo.value(QStringLiteral("nit"))));
    }, ambito_, {.tipoPersonaInicial = QStringLiteral("natural"), .obligadoFacturarInicial = false});
    // The dialog is shown without waiting, so the task ends at once. The reload runs from the
    // dialog's callback.
    co_return;
}

QCoro::Task<> FormularioDocumentoSoporte::editarProveedor()
{
    QPointer<FormularioDocumentoSoporte> yo(this);
    // Looks up the chosen payee's record to prefill the dialog. With no payee chosen, or none
    // matching, nothing opens.
    for (const QJsonObject &o : c_->proveedores())
        if (c_->proveedor && FichaProveedor::fromJson(o).idProveedor() == c_->proveedor) {
            ProveedorModal::show(this, [yo](const QJsonObject &) {
                if (yo)
                    yo->cargarDatos();
            }, ambito_, {.proveedor = o});
            break;
        }
    co_return;
}
