/*
 * Edits a new or existing contract: the constructor copies the contract's fields into members,
 * builds the page with a catalogue panel and a form column, and starts `cargarDatos` without
 * waiting on it. `cargarDatos` loads the catalogue, the electronic-invoicing settings and the
 * branches, switches the page stack to its form page and emits `cargado`. The contract state
 * (`estado_`) drives two locks: `cerrada()` makes everything read-only, and `soloVigencia()`
 * leaves only the end date and notes editable. Every user edit goes through `marcarSucio`, which
 * `confirmarSalir` reads before leaving; `guardar` validates, sends `cuerpo()` and closes through
 * `alCerrar_(true)`.
 */
#include "screens/contrato_form_screen.h"

#include "models/config_facturacion.h"
#include "models/item_catalogo.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/sede_provider.h"
#include "screens/contratos_comun.h"
#include "screens/cotizaciones_comun.h"
#include "screens/editor_documento.h"
#include "models/linea_documento.h"
#include "screens/panel_catalogo_documento.h"
#include "screens/ventas_screen.h"
#include "services/catalogo_service.h"
#include "services/contrato_service.h"
#include "services/facturacion_service.h"
#include "services/intento_escritura.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "utils/fechas.h"
#include "models/formas_pago.h"
#include "utils/formato_entrada.h"
#include "utils/moneda.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_caja_tono.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_date_field.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A locked drop-down shows the label of the value it holds (a disabled one would show its hint).
void mostrarValorFijo(AppDropdownField *campo)
{
    // Sets the hint to the label whose value equals the field's current value; with no match, such
    // as an unset value, the hint is left as it was.
    for (const auto &[valor, etiqueta] : campo->options())
        if (valor == campo->value())
            campo->setDisabledHint(etiqueta);
}

// A drop-down of the form with its options and value, locked (showing its value) when the contract
// may not change; a choice is shown and handed to `alElegir`.
AppDropdownField *desplegable(QWidget *padre, const QString &etiqueta, const QString &pista, const QString &nombre,
                              const QList<QPair<QVariant, QString>> &opciones, const QVariant &valor, bool bloqueado,
                              std::function<void(const QVariant &)> alElegir)
{
    // The lock is only `setEnabled(false)`; the field keeps its value, and `mostrarValorFijo`
    // makes that value readable while disabled.
    auto *d = new AppDropdownField(etiqueta, pista, padre);
    d->setObjectName(nombre);
    d->setOptions(opciones);
    d->setValue(valor);
    d->setEnabled(!bloqueado);
    mostrarValorFijo(d);
    // The field stores the chosen value itself before handing it to `alElegir`, so the shown
    // choice and the caller's member stay in step; using `d` as the context ties the connection's
    // lifetime to the field.
    QObject::connect(d, &AppDropdownField::changed, d, [d, alElegir](const QVariant &v) {
        d->setValue(v);
        alElegir(v);
    });
    return d;
}

// Turns a JSON date-time into its date, or nullopt when `fechas::leer` cannot read it; callers
// turn nullopt into an invalid QDate, which means "not set".
std::optional<QDate> fechaDe(const QJsonValue &v)
{
    const std::optional<QDateTime> f = fechas::leer(v);
    return f ? std::optional<QDate>(f->date()) : std::nullopt;
}

// The two dates side by side while each reads whole, one over the other on a narrow form.
class FilaFechas : public QWidget {
public:
    // The layout starts side by side with no margins, so the dates line up with the other form
    // fields.
    explicit FilaFechas(QWidget *parent) : QWidget(parent), caja_(new QBoxLayout(QBoxLayout::LeftToRight, this))
    {
        caja_->setContentsMargins(0, 0, 0, 0);
    }
    void poner(AppDateField *a, AppDateField *b)
    {
        campos_ = {a, b};
        caja_->addWidget(a);
        caja_->addWidget(b);
    }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        // Before `poner` there are no fields to measure, so a resize keeps the initial direction.
        if (campos_.isEmpty())
            return;
        // What a field needs: its frame, icons and margins around the box's text, and a whole date
        // with a little room to spare.
        const AppDateField *a = campos_.first();
        const QLineEdit *l = a->lineEdit();
        const QMargins m = l->textMargins();
        // The frame is the field's full width minus the line edit's text area. For example, a
        // field 200 wide with a 150-wide contents rect and text margins of 10 and 10 has a
        // 130-wide text area, so the frame is 70.
        const int marco = a->width() - (l->contentsRect().width() - m.left() - m.right());
        // Adds the width of a full dd/MM/yyyy date and 8 pixels of slack. With a 70 frame and an
        // 80-pixel date, each field needs 158.
        const int necesita = marco + l->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 8;
        // Each field would get half the row minus the spacing: a 400-wide row with spacing 12
        // gives 194 per field, enough for 158, so the fields go side by side; at 300 wide each
        // gets 144 and they stack.
        const auto direccion = (width() - caja_->spacing()) / 2 >= necesita ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // The direction is set only when it changes, so a resize does not trigger a relayout that
        // is not needed.
        if (caja_->direction() != direccion)
            caja_->setDirection(direccion);
    }

private:
    QBoxLayout *caja_;
    QList<AppDateField *> campos_;
};
}

// With no contract, the members keep their declared defaults; with one, each field is read with a
// fallback such as "borrador", "mensual" or "Contado".
ContratoFormScreen::ContratoFormScreen(AmbitoRaiz &ambito, std::optional<QJsonObject> contrato, std::function<void(bool)> alCerrar, QWidget *parent)
    : QWidget(parent), ambito_(ambito), contrato_(std::move(contrato)), alCerrar_(std::move(alCerrar))
{
    setObjectName(QStringLiteral("contratoFormScreen"));
    if (contrato_) {
        const QJsonObject &c = *contrato_;
        estado_ = lectura::texto(c.value(QStringLiteral("estado")), QStringLiteral("borrador"));
        // A client is taken only when `id_cliente` reads as an integer; otherwise `cliente_` stays
        // empty and `guardar` will ask for one.
        if (lectura::entero(c.value(QStringLiteral("id_cliente"))))
            cliente_ = QJsonObject{{QStringLiteral("id_cliente"), c.value(QStringLiteral("id_cliente"))},
                                   {QStringLiteral("nombre"), c.value(QStringLiteral("nombre_cliente"))},
                                   {QStringLiteral("identificacion"), c.value(QStringLiteral("identificacion_cliente"))}};
        sede_ = lectura::entero(c.value(QStringLiteral("id_sede")));
        periodicidad_ = lectura::texto(c.value(QStringLiteral("periodicidad")), QStringLiteral("mensual"));
        if (const std::optional<qint64> d = lectura::entero(c.value(QStringLiteral("dia_corte"))))
            dia_ = int(*d);
        inicio_ = fechaDe(c.value(QStringLiteral("fecha_inicio"))).value_or(QDate());
        fin_ = fechaDe(c.value(QStringLiteral("fecha_fin"))).value_or(QDate());
        tipo_ = lectura::texto(c.value(QStringLiteral("tipo_venta")), QStringLiteral("Contado"));
        // On credit contracts the stored payment method is not read, because `cuerpo` always sends
        // "Crédito" as the method for credit sales.
        if (tipo_ != QStringLiteral("Crédito"))
            metodo_ = lectura::texto(c.value(QStringLiteral("metodo_pago")), QStringLiteral("Efectivo"));
        facturar_ = lectura::esVerdadero(c.value(QStringLiteral("facturar_electronicamente")));
    }
    // The page callbacks may outlive the screen, so they hold a guarded pointer rather than
    // `this`.
    QPointer<ContratoFormScreen> yo(this);
    const editor_documento::Pagina pagina = editor_documento::armarPagina(
        this, contrato_ ? QStringLiteral("Editar contrato") : QStringLiteral("Nuevo contrato"),
        contrato_ ? QStringLiteral("Ajusta el cliente, la vigencia o el detalle") : QStringLiteral("Arma el contrato: cliente, periodicidad, cobro pactado y líneas"),
        [yo] { return yo->confirmarSalir(); },
        [yo] {
            if (yo)
                yo->alCerrar_(false);
        });
    pila_ = pagina.pila;
    // The form lives on page 1 of the page stack; `cargarDatos` switches to that page once loading
    // ends, whether it succeeded or not.
    QWidget *cuerpo = pila_->widget(1);
    panel_ = new PanelCatalogoDocumento(ambito_, cuerpo);
    connect(panel_, &PanelCatalogoDocumento::elegida, this, [this](const QJsonObject &e) { mostrarEditorProducto(e, std::nullopt); });
    // A scanned code arrives as a product; it is tagged as "producto", the panel search is
    // cleared, and the line editor opens to add it as a new line.
    connect(panel_, &PanelCatalogoDocumento::escaneado, this, [this](QJsonObject p) {
        p.insert(QStringLiteral("tipo_item"), QStringLiteral("producto"));
        panel_->limpiar();
        mostrarEditorProducto(p, std::nullopt);
    });
    // The catalogue panel only adds lines, so it is inactive whenever lines are locked.
    panel_->setActivo(!cerrada() && !soloVigencia());
    // The form must be built before the `pintar*` calls, because they write to the widgets it
    // creates.
    construirFormulario()->ponerJunto(pagina.fila, panel_);
    pintarCliente();
    pintarCobro();
    pintarTotales();
    cargarDatos();
}

bool ContratoFormScreen::cerrada() const
{
    // A contract is closed when `contratoEditable` rejects its state; a new form keeps the
    // member's default state.
    return !contratoEditable(estado_);
}

bool ContratoFormScreen::soloVigencia() const
{
    // Only saved contracts that are active or suspended are limited to their end date and notes; a
    // draft stays fully editable.
    return contrato_ && (estado_ == QStringLiteral("activo") || estado_ == QStringLiteral("suspendido"));
}

const QList<LineaCarrito> &ContratoFormScreen::lineas() const
{
    return modelo_->filas();
}

// Programmatic fills set `pintando_`, so loading saved lines does not count as an unsaved change.
void ContratoFormScreen::marcarSucio()
{
    if (!pintando_)
        sucio_ = true;
}

editor_documento::ColumnaDocumento *ContratoFormScreen::construirFormulario()
{
    // `bloqueado` covers both locks; the end date and the notes check only `cerrada()`, so they
    // stay editable on an active contract.
    const bool bloqueado = cerrada() || soloVigencia();
    auto *tarjeta = new editor_documento::ColumnaDocumento(QStringLiteral("CONTRATO"), this);
    tarjeta->setObjectName(QStringLiteral("formularioContrato"));
    QWidget *arriba = tarjeta->zona();
    QVBoxLayout *col = tarjeta->campos();
    // New contracts never show the read-only notice, even if their default state were locked.
    if (contrato_ && bloqueado)
        col->addWidget(editor_documento::avisoSoloLectura(
            cerrada() ? QStringLiteral("Este contrato está terminado: quedó de solo lectura.")
                      : QStringLiteral("Este contrato ya factura: solo puedes cambiar la FECHA FIN y las NOTAS. Para cambiar precios, "
                                       "líneas o periodicidad, termínalo y crea uno nuevo."),
            QStringLiteral("avisoBloqueo"), arriba));
    col->addWidget(AppType::etiqueta(QStringLiteral("CLIENTE (obligatorio)"), AppTextStyle::label, nullptr, arriba));
    zonaCliente_ = new editor_documento::ZonaCliente(ambito_, QString(), arriba);
    col->addWidget(zonaCliente_);

    modelo_ = nuevoModeloCarrito(this);
    carritoLista_ = new CarritoLista(modelo_, arriba);
    carritoLista_->setObjectName(QStringLiteral("lineasContrato"));
    carritoLista_->setAcciones(!bloqueado);
    connect(carritoLista_, &CarritoLista::editar, this, [this](int f) { mostrarEditorProducto(modelo_->fila(f).json, f); });
    connect(carritoLista_, &CarritoLista::quitar, this, [this](int f) {
        modelo_->quitar(f);
        marcarSucio();
    });
    // Any change to the lines (insert, remove, edit or reset) repaints the totals, which also
    // re-enables or disables the save button.
    for (auto senal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(modelo_, senal, this, &ContratoFormScreen::pintarTotales);
    connect(modelo_, &QAbstractItemModel::dataChanged, this, &ContratoFormScreen::pintarTotales);
    connect(modelo_, &QAbstractItemModel::modelReset, this, &ContratoFormScreen::pintarTotales);
    tarjeta->agregarLineas(carritoLista_, QStringLiteral("Agrega productos o servicios del catálogo para armar el contrato."));
    col->addWidget(lineaDivisoria(arriba));

    col->addWidget(AppType::etiqueta(QStringLiteral("PERIODICIDAD Y VIGENCIA"), AppTextStyle::label, nullptr, arriba));
    QList<QPair<QVariant, QString>> periodos;
    for (const QString &p : {QStringLiteral("mensual"), QStringLiteral("bimestral"), QStringLiteral("trimestral"), QStringLiteral("semestral"),
                             QStringLiteral("anual")})
        periodos.append({p, etiquetaPeriodicidad(p)});
    periodicidadCampo_ = desplegable(arriba, QStringLiteral("PERIODICIDAD"), QStringLiteral("Selecciona..."), QStringLiteral("periodicidad"), periodos,
                                     periodicidad_, bloqueado, [this](const QVariant &v) {
                                         periodicidad_ = v.toString();
                                         marcarSucio();
                                     });
    col->addWidget(periodicidadCampo_);
    // The cut-off day is built by hand rather than through `desplegable` because its value is
    // optional: with no `dia_`, no value is set and the hint shows.
    diaCampo_ = new AppDropdownField(QStringLiteral("DÍA DE CORTE"), QStringLiteral("Día del mes (1-31)"), arriba);
    diaCampo_->setObjectName(QStringLiteral("diaCorte"));
    QList<QPair<QVariant, QString>> dias;
    for (int d = 1; d <= 31; ++d)
        dias.append({d, QString::number(d)});
    diaCampo_->setOptions(dias);
    if (dia_)
        diaCampo_->setValue(*dia_);
    diaCampo_->setEnabled(!bloqueado);
    mostrarValorFijo(diaCampo_);
    // `setDiaCorte` stores the day, shows it and marks the form dirty.
    connect(diaCampo_, &AppDropdownField::changed, this, [this](const QVariant &v) { setDiaCorte(v.toInt()); });
    col->addWidget(diaCampo_);
    auto *fechasFila = new FilaFechas(arriba);
    inicioCampo_ = new AppDateField(QStringLiteral("FECHA DE INICIO"), fechasFila);
    inicioCampo_->setObjectName(QStringLiteral("fechaInicio"));
    inicioCampo_->setMaxDate(QDate(2100, 12, 31));
    finCampo_ = new AppDateField(QStringLiteral("FECHA FIN (opcional)"), fechasFila);
    finCampo_->setObjectName(QStringLiteral("fechaFin"));
    finCampo_->setMaxDate(QDate(2100, 12, 31));
    if (inicio_.isValid())
        inicioCampo_->setValue(inicio_);
    if (fin_.isValid())
        finCampo_->setValue(fin_);
    inicioCampo_->setEnabled(!bloqueado);
    // Unlike the start date, the end date stays open while the contract is only in `soloVigencia`.
    finCampo_->setEnabled(!cerrada());
    connect(inicioCampo_, &AppDateField::changed, this, [this](const QDate &d) { setFechaInicio(d); });
    connect(finCampo_, &AppDateField::changed, this, [this](const QDate &d) {
        // The handler checks `cerrada()` again, so a change signal from a disabled field cannot
        // alter a closed contract.
        if (cerrada())
            return;
        fin_ = d;
        marcarSucio();
    });
    fechasFila->poner(inicioCampo_, finCampo_);
    col->addWidget(fechasFila);
    col->addWidget(AppType::etiqueta(QStringLiteral("Fecha fin vacía = contrato indefinido"), AppTextStyle::caption, nullptr, arriba));
    // Its options and visibility are filled in by `cargarDatos` once the branches are known.
    sedeCampo_ = new AppDropdownField(QStringLiteral("SEDE (informativa)"), QStringLiteral("Sin sede asignada"), arriba);
    sedeCampo_->setObjectName(QStringLiteral("sede"));
    sedeCampo_->setEnabled(!bloqueado);
    connect(sedeCampo_, &AppDropdownField::changed, this, [this](const QVariant &v) {
        // An invalid variant means "no branch", which `cuerpo` sends as null.
        sede_ = v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
        sedeCampo_->setValue(v);
        marcarSucio();
    });
    col->addWidget(sedeCampo_);

    col->addWidget(AppType::etiqueta(QStringLiteral("COBRO PACTADO"), AppTextStyle::label, nullptr, arriba));
    QLabel *ayuda = AppType::etiqueta(QStringLiteral("De aquí parte cada aprobación de generación; se puede sobrescribir período a período si el cliente paga "
                                                     "distinto ese mes."),
                                      AppTextStyle::caption, nullptr, arriba);
    ayuda->setWordWrap(true);
    col->addWidget(ayuda);
    tipoCampo_ = new AppSegmented({{QStringLiteral("Contado"), QStringLiteral("Contado")}, {QStringLiteral("Crédito"), QStringLiteral("Crédito")}}, arriba);
    tipoCampo_->setObjectName(QStringLiteral("tipoVenta"));
    tipoCampo_->setSelected(tipo_);
    // The segmented control is not disabled; instead the handler ignores choices while locked, so
    // neither `tipo_` nor the dirty flag change.
    connect(tipoCampo_, &AppSegmented::changed, this, [this, bloqueado](const QVariant &v) {
        if (bloqueado)
            return;
        tipo_ = v.toString();
        marcarSucio();
        pintarCobro();
    });
    col->addWidget(tipoCampo_);
    metodoCampo_ = desplegable(arriba, QStringLiteral("MÉTODO DE PAGO"), QStringLiteral("Selecciona..."), QStringLiteral("metodoPago"),
                               {{QStringLiteral("Efectivo"), QStringLiteral("Efectivo")},
                                {QStringLiteral("Transferencia"), QStringLiteral("Transferencia")},
                                {QStringLiteral("Datáfono"), QStringLiteral("Datáfono")}},
                               metodo_, bloqueado, [this](const QVariant &v) {
                                   metodo_ = v.toString();
                                   marcarSucio();
                               });
    col->addWidget(metodoCampo_);
    diasCampo_ = new AppTextField(QStringLiteral("DÍAS DE CRÉDITO"), QStringLiteral("30"), arriba);
    diasCampo_->setObjectName(QStringLiteral("diasCredito"));
    diasCampo_->setInputFormatters({SoloDigitosFormatter{}});
    diasCampo_->setKeyboardType(Qt::ImhDigitsOnly);
    // The saved credit days are used only when stored as a number; otherwise the field starts at
    // 30.
    diasCampo_->setText(contrato_ && contrato_->value(QStringLiteral("dias_credito")).isDouble()
                            ? QString::number(contrato_->value(QStringLiteral("dias_credito")).toInt())
                            : QStringLiteral("30"));
    diasCampo_->setEnabled(!bloqueado);
    // Empty is 30 days; 0 or more than the longest term is said here (the server refuses it).
    diasCampo_->setValidator([](const QString &t) { return formas_pago::errorDiasCredito(t, false).value_or(QString()); });
    // The field is revalidated on every keystroke, so the error shows while the user types rather
    // than only on save.
    connect(diasCampo_, &AppTextField::changed, this, [this] {
        diasCampo_->validar();
        marcarSucio();
    });
    col->addWidget(diasCampo_);
    // Both the switch and its note start hidden; `cargarDatos` shows them only when the business
    // settings offer electronic invoicing.
    feCampo_ = new AppSwitch(QStringLiteral("Facturar electrónicamente"), arriba);
    feCampo_->setObjectName(QStringLiteral("facturarElectronicamente"));
    feCampo_->setValue(facturar_);
    feCampo_->setEnabled(!bloqueado);
    feCampo_->hide();
    feNota_ = AppType::etiqueta(QString(), AppTextStyle::caption, nullptr, arriba);
    feNota_->setObjectName(QStringLiteral("notaFacturacion"));
    feNota_->setWordWrap(true);
    feNota_->hide();
    // Called once now and again on every toggle, so the note always describes the current
    // `facturar_`.
    const auto pintarNotaFe = [this] {
        feNota_->setText(facturar_ ? QStringLiteral("Cada período aprobado se emitirá a la DIAN.")
                                   : QStringLiteral("Los períodos se registran sin factura electrónica."));
    };
    pintarNotaFe();
    connect(feCampo_, &AppSwitch::changed, this, [this, pintarNotaFe](bool v) {
        facturar_ = v;
        feCampo_->setValue(v);
        pintarNotaFe();
        marcarSucio();
    });
    col->addWidget(feCampo_);
    col->addWidget(feNota_);
    notas_ = new AppTextField(QStringLiteral("NOTAS"), QStringLiteral("Condiciones, acuerdos con el cliente..."), arriba);
    notas_->setObjectName(QStringLiteral("notasContrato"));
    notas_->setMaxLines(3);
    if (contrato_)
        notas_->setText(lectura::texto(contrato_->value(QStringLiteral("notas"))));
    notas_->setEnabled(!cerrada());
    connect(notas_, &AppTextField::changed, this, [this] { marcarSucio(); });
    col->addWidget(notas_);

    totales_ = new editor_documento::TotalesDocumento(QStringLiteral("Total pactado"), QStringLiteral("totalPactado"), tarjeta);
    tarjeta->agregarAlPie(totales_);
    QPointer<ContratoFormScreen> yo(this);
    // The async press handler checks the guarded pointer, so a press arriving after the screen is
    // gone does nothing.
    guardar_ = AppButton::primary(contrato_ ? QStringLiteral("Guardar cambios") : QStringLiteral("Guardar contrato"),
                                  {.icono = QStringLiteral("floppy-disk"), .onPressedAsync = [yo]() -> QCoro::Task<> {
                                       if (yo)
                                           co_await yo->guardar();
                                   }});
    guardar_->setObjectName(QStringLiteral("guardarContrato"));
    tarjeta->agregarBoton(guardar_);
    return tarjeta;
}

QCoro::Task<> ContratoFormScreen::cargarDatos()
{
    const std::optional<qint64> id = ambito_.auth().idNegocio();
    // Without a session or a business there is nothing to load: the form shows empty and `cargado`
    // is still emitted, so anyone waiting on it is released.
    if (!ambito_.auth().haySesion() || !id) {
        cargando_ = false;
        pila_->setCurrentIndex(1);
        emit cargado();
        co_return;
    }
    QPointer<ContratoFormScreen> yo(this);
    cargando_ = true;
    panel_->setCargando(true);
    // The catalogue search and the invoicing settings are requested before the first wait, so they
    // run while the branches load; the branches are loaded only if the shared state has not loaded
    // them yet.
    auto catalogo = VentasScreen::catalogoEn(ambito_).buscarYa(QString());
    auto fe = FacturacionElectronicaService::fetchConfig(*id);
    if (!ambito_.sede().state().cargado)
        co_await ambito_.sede().cargar(*id);
    // The screen may have been closed during any wait, so each resume checks `yo` before touching
    // members.
    if (!yo)
        co_return;
    co_await catalogo;
    const std::optional<QJsonObject> config = co_await fe;
    if (!yo)
        co_return;
    // Missing settings (nullopt) set `feSinConfig_`, which makes `cuerpo` send electronic
    // invoicing as true; settings that exist but do not offer it hide the switch and send false.
    yo->feSinConfig_ = !config;
    yo->feDisponible_ = config && ConfigFacturacion{*config}.ofreceFacturacion();
    yo->feCampo_->setVisible(yo->feDisponible_);
    yo->feNota_->setVisible(yo->feDisponible_);
    const SedeState &sedes = yo->ambito_.sede().state();
    QList<QPair<QVariant, QString>> opciones;
    // Only active branches are offered; a contract whose branch is no longer active keeps `sede_`
    // but finds no matching option, so the hint shows.
    for (const QJsonObject &s : sedes.activas())
        opciones.append({s.value(QStringLiteral("id_sede")).toVariant(), lectura::texto(s.value(QStringLiteral("nombre")))});
    yo->sedeCampo_->setOptions(opciones);
    if (yo->sede_)
        yo->sedeCampo_->setValue(QVariant(*yo->sede_));
    mostrarValorFijo(yo->sedeCampo_);
    // The branch field is hidden for single-branch businesses, but `sede_` is still sent.
    yo->sedeCampo_->setVisible(esMultisede(sedes));
    // Saved lines need the full catalogue: items are indexed and each stored detail is rebuilt
    // against that index before the model is filled.
    if (yo->contrato_) {
        const CatalogoCompleto todo = co_await CatalogoService::fetchCatalogo(*id);
        if (!yo)
            co_return;
        yo->indice_ = linea_documento::indexar(todo.items);
        QList<LineaCarrito> l;
        for (const QJsonValue &d : yo->contrato_->value(QStringLiteral("detalles")).toArray())
            l.append(linea_documento::desdeDetalle(d.toObject(), yo->indice_));
        // `pintando_` wraps `setFilas` so that any `marcarSucio` reached during the fill is
        // ignored.
        yo->pintando_ = true;
        yo->modelo_->setFilas(l);
        yo->pintando_ = false;
    }
    yo->cargando_ = false;
    yo->panel_->setCargando(false);
    yo->pila_->setCurrentIndex(1);
    // Totals are repainted once more after loading, which covers new contracts whose model never
    // changed.
    yo->pintarTotales();
    emit yo->cargado();
}

void ContratoFormScreen::pintarCliente()
{
    QPointer<ContratoFormScreen> yo(this);
    std::function<void()> quitar;
    // Removing the client is offered only while the contract is fully editable; otherwise an empty
    // function is passed as the remove action.
    if (!cerrada() && !soloVigencia())
        quitar = [yo] {
            if (!yo)
                return;
            // Removing resets the client and repaints the zone, so the zone returns to its picker.
            yo->cliente_.reset();
            yo->marcarSucio();
            yo->pintarCliente();
        };
    zonaCliente_->mostrar(
        cliente_,
        [yo](const QJsonObject &c) {
            if (yo)
                yo->setCliente(c);
        },
        quitar);
}

void ContratoFormScreen::setCliente(const QJsonObject &cliente)
{
    cliente_ = cliente;
    marcarSucio();
    pintarCliente();
}

void ContratoFormScreen::setDiaCorte(int dia)
{
    dia_ = dia;
    // The field is updated too, because this setter is also the path for choices made in the
    // drop-down itself.
    diaCampo_->setValue(dia);
    marcarSucio();
}

void ContratoFormScreen::setFechaInicio(const QDate &fecha)
{
    // Invalid dates are dropped, so clearing the start field keeps the last valid start date;
    // locked contracts ignore the change.
    if (cerrada() || soloVigencia() || !fecha.isValid())
        return;
    inicio_ = fecha;
    inicioCampo_->setValue(fecha);
    marcarSucio();
}

void ContratoFormScreen::pintarCobro()
{
    // Credit shows the days field and hides the payment method; cash does the opposite. The
    // selection is set again so it matches `tipo_`.
    const bool credito = tipo_ == QStringLiteral("Crédito");
    tipoCampo_->setSelected(tipo_);
    metodoCampo_->setVisible(!credito);
    diasCampo_->setVisible(credito);
}

void ContratoFormScreen::pintarTotales()
{
    const QList<LineaCarrito> &l = lineas();
    totales_->pintar(l);
    // Saving needs at least one line and an open contract; an active contract with lines can still
    // save its end date and notes.
    guardar_->setEnabled(!l.isEmpty() && !cerrada());
}

QString ContratoFormScreen::textoTotal() const
{
    return totales_->textoTotal();
}

QCoro::Task<> ContratoFormScreen::mostrarEditorProducto(QJsonObject item, std::optional<int> indice)
{
    // Lines cannot change on a locked contract, so both the catalogue and the line-edit paths stop
    // here.
    if (cerrada() || soloVigencia())
        co_return;
    QPointer<ContratoFormScreen> yo(this);
    const bool cambio = co_await editor_documento::editarLinea(
        this, ambito_, modelo_, item, indice, {.etiquetaTotal = QStringLiteral("TOTAL DEL CONTRATO"), .tituloAgregar = QStringLiteral("Agregar al contrato")});
    // The form is marked dirty only when the editor reports a change and the screen still exists
    // after the dialog.
    if (yo && cambio)
        yo->marcarSucio();
}

QJsonObject ContratoFormScreen::cuerpo() const
{
    const QString notas = notas_->text().trimmed();
    // Dates are sent as midnight local time in `yyyy-MM-dd'T'HH:mm:ss.zzz` form; an unset end date
    // is sent as null, meaning an open-ended contract.
    const QJsonValue fin = fin_.isValid() ? QJsonValue(QDateTime(fin_, QTime(0, 0)).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")))
                                          : QJsonValue(QJsonValue::Null);
    const QJsonValue textoNotas = notas.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(notas);
    // Any saved contract that is no longer a draft sends only its end date and notes, which
    // matches what the form leaves editable in that case.
    if (contrato_ && estado_ != QStringLiteral("borrador"))
        return {{QStringLiteral("fecha_fin"), fin}, {QStringLiteral("notas"), textoNotas}};
    const bool credito = tipo_ == QStringLiteral("Crédito");
    bool ok = false;
    // The credit days fall back to 30 when the text does not parse, for example when it is empty,
    // in line with the field's "empty is 30" rule.
    const int dias = diasCampo_->text().toInt(&ok);
    return {{QStringLiteral("id_negocio"), ambito_.auth().idNegocio().value_or(0)},
            {QStringLiteral("id_cliente"), cliente_ ? cliente_->value(QStringLiteral("id_cliente")) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("id_sede"), sede_ ? QJsonValue(*sede_) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("periodicidad"), periodicidad_},
            {QStringLiteral("dia_corte"), dia_ ? QJsonValue(*dia_) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("fecha_inicio"), QDateTime(inicio_, QTime(0, 0)).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))},
            {QStringLiteral("fecha_fin"), fin},
            {QStringLiteral("tipo_venta"), tipo_},
            {QStringLiteral("metodo_pago"), credito ? QStringLiteral("Crédito") : metodo_},
            {QStringLiteral("dias_credito"), credito ? QJsonValue(ok ? dias : 30) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("facturar_electronicamente"), feSinConfig_ || (feDisponible_ && facturar_)},
            {QStringLiteral("notas"), textoNotas},
            {QStringLiteral("productos"), calculo_carrito::productosParaPayload(lineas())}};
}

// Checks run in order (client, lines, start date, cut-off day) and stop at the first failure with
// a warning toast.
QCoro::Task<> ContratoFormScreen::guardar()
{
    if (!ambito_.auth().haySesion())
        co_return;
    const auto aviso = [this](const QString &t) { OrvaneToast::warning(this, t); };
    if (!cliente_) {
        aviso(QStringLiteral("Selecciona un cliente: todo contrato necesita a quién facturarle"));
        co_return;
    }
    if (lineas().isEmpty()) {
        aviso(QStringLiteral("Agrega al menos un producto o servicio al contrato"));
        co_return;
    }
    if (!inicio_.isValid()) {
        aviso(QStringLiteral("Selecciona la fecha de inicio del contrato"));
        co_return;
    }
    if (!dia_) {
        aviso(QStringLiteral("Selecciona el día de corte"));
        co_return;
    }
    // The credit days are checked only where they are sent: on new contracts and on drafts.
    if (tipo_ == QStringLiteral("Crédito") && (!contrato_ || estado_ == QStringLiteral("borrador")))
        if (const auto e = formas_pago::errorDiasCredito(diasCampo_->text(), false)) {
            aviso(*e);
            co_return;
        }
    QPointer<ContratoFormScreen> yo(this);
    const QJsonObject contrato = cuerpo();
    // An existing contract is updated by its id (0 when unreadable); a new one is registered with
    // a write-attempt key derived from the body.
    const ResultadoServicio r = contrato_ ? co_await ContratoService::actualizarContrato(
                                                lectura::entero(contrato_->value(QStringLiteral("id_contrato"))).value_or(0), contrato)
                                          : co_await ContratoService::registrarContrato(contrato, IntentoEscritura::de(this).clave(contrato));
    if (!yo)
        co_return;
    if (!r.exito()) {
        // Uses the service's message when there is one, otherwise a generic one; the form stays
        // open and dirty.
        OrvaneToast::error(yo, r.texto().isEmpty() ? QStringLiteral("No se pudo guardar el contrato") : r.texto());
        co_return;
    }
    OrvaneToast::success(yo, QStringLiteral("Contrato ") + lectura::texto(r.valor(QStringLiteral("contrato")).toObject().value(QStringLiteral("codigo_comercial")))
                                 + QStringLiteral(" guardado"));
    // Clearing the dirty flag before `alCerrar_(true)` keeps the close from asking to discard
    // changes that are already saved.
    yo->sucio_ = false;
    yo->alCerrar_(true);
}

QCoro::Task<bool> ContratoFormScreen::confirmarSalir()
{
    // A form with no edits closes at once; otherwise the user is asked whether to discard the
    // changes.
    if (!sucio_)
        co_return true;
    co_return co_await editor_documento::confirmarDescarte(this, QStringLiteral("Este contrato"));
}
