/*
 * Collects how a sale is paid and completes with the chosen DatosCobro, or with nothing on
 * "Cancelar". ModalCobro::show builds the dialog, adds the two buttons and waits on AppModal,
 * reading the answer from a shared result the confirm button fills. Every input (tip, customer,
 * sale type, payment parts, cash received, credit days, e-invoice switch) updates the dialog's
 * state and then calls actualizar, which repaints the texts and enables confirmation only while
 * valido() holds. A change to the amount charged goes through alCambiarTotalCobrado, which
 * rebuilds the summary and replaces the payment breakdown when the amount moved. Choosing a
 * customer starts an asynchronous preview whose answer may replace the total and add retention
 * rows; answers to an earlier choice are dropped.
 */
#include "widgets/ventas/modal_cobro.h"

#include "models/lectura_json.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_caja_tono.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_opcion.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/ventas/desglose_pagos.h"
#include "widgets/shared/orvane_toast.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using namespace formas_pago;

namespace {
// Every amount in the dialog is shown through this, so the summary, the change and the retention
// rows share one format.
QString dinero(Dinero d) { return moneda::formatoMoneda(d.pesos()); }

QLabel *titulo(const QString &texto, QWidget *padre)
{
    return AppType::etiqueta(texto, AppTextStyle::label, &OrvaneColors::text2, padre);
}

// Notes wrap, so long explanations grow downwards instead of widening the dialog.
QLabel *nota(const QString &texto, QWidget *padre)
{
    auto *l = AppType::etiqueta(texto, AppTextStyle::caption, &OrvaneColors::text3, padre);
    l->setWordWrap(true);
    return l;
}

// A zero-margin widget whose layout is a QVBoxLayout; colDe relies on that.
QWidget *columna(QWidget *padre, int espacio = 8)
{
    auto *w = new QWidget(padre);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(espacio);
    return w;
}

// Only valid for widgets whose layout is a QVBoxLayout, such as those made by columna: the cast is
// not checked.
QVBoxLayout *colDe(QWidget *w) { return static_cast<QVBoxLayout *>(w->layout()); }

// A tip percentage: outlined, filled in the accent colour with white bold text while selected.
class ChipPorcentaje : public AppOpcion {
public:
    // The chip paints its own text, so the text is also set as the accessible name; the fixed
    // height of 34 matches sizeHint.
    ChipPorcentaje(const QString &texto, std::function<void()> alElegir, QWidget *padre) : AppOpcion(std::move(alElegir), padre), texto_(texto)
    {
        setAccessibleName(texto);
        setFixedHeight(34);
    }
    // Measured in bold, the weight of the selected state, plus 24 px of padding, so selecting a
    // chip never changes its width.
    QSize sizeHint() const override
    {
        QFont f = AppType::fuente(AppTextStyle::body);
        f.setBold(true);
        return {QFontMetrics(f).horizontalAdvance(texto_) + 24, 34};
    }
    // Chips may shrink to 40 px; paintEvent elides the text to fit.
    QSize minimumSizeHint() const override { return {40, 34}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const OrvaneColors &c = OrvaneColors::c();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by 0.75 px so the 1.2 px pen is drawn fully inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        const bool sel = seleccionada();
        p.setBrush(sel ? c.accent : c.surface);
        p.setPen(QPen(sel ? c.accent : (hasFocus() ? c.borderStrong : c.border), 1.2));
        // A radius of half the height turns the rectangle into a pill.
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        QFont f = AppType::fuente(AppTextStyle::body);
        f.setWeight(sel ? QFont::Bold : QFont::Medium);
        p.setFont(f);
        p.setPen(sel ? QColor(Qt::white) : c.text2);
        // The 8 px leave room at both ends before the text is elided.
        p.drawText(rect(), Qt::AlignCenter, QFontMetrics(f).elidedText(texto_, Qt::ElideRight, width() - 8));
    }

private:
    QString texto_;
};
}

// ---- data -----------------------------------------------------------------------------------------

QJsonObject DatosCobro::toJson() const
{
    // These three keys are always written; every other key only when its value is set.
    QJsonObject o{{QStringLiteral("tipo_venta"), tipoVenta},
                  {QStringLiteral("metodo_pago"), metodoPago},
                  {QStringLiteral("facturar_electronicamente"), facturarElectronicamente}};
    // With no list of parts, the body carries metodo_pago alone.
    if (pagos) {
        QJsonArray lista;
        for (const FormaPago &p : *pagos)
            lista.append(p.toJson());
        o.insert(QStringLiteral("pagos"), lista);
    }
    if (idCliente)
        o.insert(QStringLiteral("id_cliente"), *idCliente);
    if (diasCredito)
        o.insert(QStringLiteral("dias_credito"), *diasCredito);
    if (propina)
        o.insert(QStringLiteral("propina"), propina->aJson());
    if (efectivoRecibido) {
        o.insert(QStringLiteral("efectivo_recibido"), efectivoRecibido->aJson());
        // The change is only written next to the cash received, never on its own.
        if (cambio)
            o.insert(QStringLiteral("cambio"), cambio->aJson());
    }
    return o;
}

namespace modal_cobro {
Dinero totalPrevisto(const std::optional<VistaPreviaCobro> &vista, Dinero respaldo)
{
    // With no preview, or a preview without a final total, the caller's total stands.
    return vista ? vista->totalFinal().value_or(respaldo) : respaldo;
}

QList<FilaResumenCobro> filasDeRetencion(const std::optional<VistaPreviaCobro> &vista)
{
    // No preview means no retention rows.
    if (!vista)
        return {};
    QList<FilaResumenCobro> filas;
    const QList<QPair<QString, Dinero>> valores{{QStringLiteral("Retención en la fuente"), vista->valorRetencion()},
                                                {QStringLiteral("ReteIVA"), vista->valorReteiva()},
                                                {QStringLiteral("ReteICA"), vista->valorReteica()}};
    // Only retentions above zero become rows, in the fixed order of the list, each shown as a
    // deduction.
    for (const auto &[etiqueta, valor] : valores)
        if (valor > Dinero())
            filas.append({QStringLiteral("− ") + etiqueta, QStringLiteral("- ") + dinero(valor)});
    return filas;
}

AppTextField *campoRecibido(QWidget *padre)
{
    // Money formatter and digit keyboard: the text is read back with moneda::parseMoneda.
    auto *f = new AppTextField(QStringLiteral("DINERO RECIBIDO"), QStringLiteral("0"), padre);
    f->setObjectName(QStringLiteral("dineroRecibido"));
    f->setIcono(QStringLiteral("currency-dollar-simple"));
    f->setInputFormatters({moneda::MonedaInputFormatter{}});
    f->setKeyboardType(Qt::ImhDigitsOnly);
    return f;
}

AppCajaTono *cajaResumen(const QList<FilaResumenCobro> &filas, const FilaResumenCobro &total, QWidget *padre)
{
    // The summary box: the detail rows, a divider only when there are rows, then the total in
    // larger type.
    auto *caja = new AppCajaTono(&OrvaneColors::text3, padre, AppCajaTono::Direccion::columna);
    caja->setObjectName(QStringLiteral("resumenCobro"));
    caja->contenido()->setContentsMargins(14, 12, 14, 12);
    caja->contenido()->setSpacing(6);
    // Each row gives the stretch to its wrapping label and keeps the value right-aligned at its
    // natural width.
    const auto fila = [caja](const FilaResumenCobro &f, AppTextStyle estiloEtiqueta, AppTextStyle estiloValor) {
        auto *h = new QHBoxLayout;
        h->setSpacing(12);
        auto *e = AppType::etiqueta(f.etiqueta, estiloEtiqueta, nullptr, caja);
        e->setWordWrap(true);
        h->addWidget(e, 1);
        auto *v = AppType::etiqueta(f.valor, estiloValor, nullptr, caja);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(v);
        caja->contenido()->addLayout(h);
    };
    for (const FilaResumenCobro &f : filas)
        fila(f, AppTextStyle::bodyMuted, AppTextStyle::title);
    if (!filas.isEmpty()) {
        caja->contenido()->addSpacing(2);
        caja->contenido()->addWidget(lineaDivisoria(caja));
        caja->contenido()->addSpacing(2);
    }
    fila(total, AppTextStyle::sectionTitle, AppTextStyle::headline);
    return caja;
}

Dinero propinaPorcentaje(Dinero base, int porcentaje)
{
    // base (cents) × p / 100 is the tip in cents; / 100 more gives pesos, rounded half away from zero.
    const qint64 centesimos = base.centavos() * porcentaje;
    // Example: a base of 45.678 pesos is 4.567.800 cents; at 10 % that is 45.678.000, plus 5000 is
    // 45.683.000, divided by 10000 gives 4568 pesos. The tip is always whole pesos.
    const qint64 pesos = (centesimos >= 0 ? centesimos + 5000 : centesimos - 5000) / 10000;
    return Dinero::pesos(pesos);
}
}

// ---- the dialog -----------------------------------------------------------------------------------

QCoro::Task<std::optional<DatosCobro>> ModalCobro::show(QWidget *contexto, ParametrosCobro parametros)
{
    // Copied before parametros is moved into the dialog.
    const QString titulo = parametros.titulo;
    const QString subtitulo = parametros.subtitulo;
    auto *d = new ModalCobro(std::move(parametros));
    // The result lives in a shared pointer of its own, so co_return can read it after the dialog
    // has been closed.
    const auto resultado = d->resultado_;
    // Both button callbacks go through this guard and do nothing once the dialog has been deleted.
    QPointer<ModalCobro> pd(d);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pd] {
                                          if (pd)
                                              AppModal::cerrar(pd, false);
                                      }});
    cancelar->setObjectName(QStringLiteral("cancelarCobro"));
    d->confirmar_ = AppButton::primary(d->p_.textoConfirmar, {.icono = QStringLiteral("check-circle"), .onPressed = [pd] {
                                           // Confirmation is checked again here, then the data is
                                           // stored before the dialog is closed with true.
                                           if (!pd || !pd->valido())
                                               return;
                                           *pd->resultado_ = pd->datos();
                                           AppModal::cerrar(pd, true);
                                       }});
    d->confirmar_->setObjectName(QStringLiteral("confirmarCobro"));
    // The constructor's actualizar ran before confirmar_ existed; this one sets the button's
    // enabled state.
    d->actualizar();
    // The cashier types the cash received first (the tip and the customer are a Shift+Tab away).
    QWidget *foco = d->recibido_->isVisibleTo(d) ? d->recibido_->editor() : nullptr;
    // Clicking outside does not close the dialog; only the two buttons or the modal's own close
    // end it.
    co_await AppModal::show(contexto, titulo, d,
                            {.actions = {cancelar, d->confirmar_}, .barrierDismissible = false, .focoInicial = foco, .subtitle = subtitulo,
                             .width = kAncho});
    // Empty unless the confirm button wrote a result.
    co_return *resultado;
}

ModalCobro::ModalCobro(ParametrosCobro parametros, QWidget *parent)
    : QWidget(parent), p_(std::move(parametros)), total_(p_.total), resultado_(std::make_shared<std::optional<DatosCobro>>())
{
    setObjectName(QStringLiteral("modalCobro"));
    col_ = new QVBoxLayout(this);
    col_->setContentsMargins(0, 0, 0, 0);
    col_->setSpacing(16);
    // The summary has its own column so construirResumen can empty and refill it in place.
    resumen_ = columna(this, 0);
    col_->addWidget(resumen_);
    construirResumen();
    if (p_.permitirCliente)
        col_->addWidget(construirCliente());
    if (p_.mostrarPropina)
        col_->addWidget(construirPropina());
    col_->addWidget(construirTipo());
    auto *zona = new QWidget(this);
    zonaDesglose_ = new QVBoxLayout(zona);
    zonaDesglose_->setContentsMargins(0, 0, 0, 0);
    col_->addWidget(zona);
    // The breakdown needs zonaDesglose_ and the sale type, and must exist before actualizar reads
    // pagos_.
    renovarDesglose();
    col_->addWidget(construirRecibido());
    col_->addWidget(construirCredito());
    if (p_.feDisponible)
        col_->addWidget(construirFacturar());
    // actualizar uses the cash, type and credit widgets without null checks, so it may only run
    // once all of them are built.
    actualizar();
}

Dinero ModalCobro::totalCobrado() const
{
    // Example: a total of 50.000 with a tip of 5.000 charges 55.000; without the tip block the tip
    // never counts.
    return p_.mostrarPropina ? total_ + propina_ : total_;
}

// ---- building ---------------------------------------------------------------------------------------

void ModalCobro::construirResumen()
{
    // The old box is deleted at once, before the new one is added.
    qDeleteAll(resumen_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    // One total: what the payment parts cover, the tip included.
    const FilaResumenCobro total{QStringLiteral("TOTAL A COBRAR"), dinero(totalCobrado())};
    // Rows in order: the caller's, the retentions, the tip when above zero; the total is appended
    // after the box is built, so resumen() lists it last while the box draws it apart.
    filasMostradas_ = p_.filas + retenciones_;
    if (p_.mostrarPropina && propina_ > Dinero())
        filasMostradas_.append({QStringLiteral("Propina"), dinero(propina_)});
    colDe(resumen_)->addWidget(modal_cobro::cajaResumen(filasMostradas_, total, resumen_));
    filasMostradas_.append(total);
}

QWidget *ModalCobro::construirCliente()
{
    bloqueCliente_ = columna(this);
    bloqueCliente_->setObjectName(QStringLiteral("bloqueCliente"));
    pintarCliente();
    return bloqueCliente_;
}

void ModalCobro::pintarCliente()
{
    // The search field may be the one that just chose: it goes once its own call has returned.
    for (QWidget *w : bloqueCliente_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Hidden now so the old content disappears at once; deletion waits for the event loop.
        w->hide();
        w->deleteLater();
    }
    QVBoxLayout *col = colDe(bloqueCliente_);
    col->addWidget(titulo(QStringLiteral("CLIENTE"), bloqueCliente_));
    // No customer: a search field from the caller's factory, if one was given, whose choice comes
    // back through elegirCliente while the dialog exists.
    if (!cliente_) {
        QPointer<ModalCobro> yo(this);
        buscador_ = p_.buscadorCliente ? p_.buscadorCliente(QStringLiteral("Buscar por nombre o identificación..."),
                                                            [yo](const QJsonObject &c) {
                                                                if (yo)
                                                                    yo->elegirCliente(c);
                                                            })
                                       : nullptr;
        if (buscador_) {
            buscador_->setParent(bloqueCliente_);
            col->addWidget(buscador_);
        }
        col->addWidget(nota(QStringLiteral("Sin cliente se cobra a CONSUMIDOR FINAL (sin factura electrónica ni crédito)."), bloqueCliente_));
        // There is no remove button while no customer is chosen.
        quitar_ = nullptr;
        return;
    }
    // The previous search field is pending deletion, so the pointer is dropped.
    buscador_ = nullptr;
    auto *caja = new AppCajaTono(&OrvaneColors::accent, bloqueCliente_);
    caja->setObjectName(QStringLiteral("clienteElegido"));
    caja->contenido()->setSpacing(10);
    caja->contenido()->addWidget(new AppIconView(QStringLiteral("user-circle"), 20, &OrvaneColors::accent, caja), 0, Qt::AlignVCenter);
    auto *nombre = AppType::etiqueta(lectura::texto(cliente_->value(QStringLiteral("nombre"))), AppTextStyle::title, nullptr, caja);
    nombre->setObjectName(QStringLiteral("nombreCliente"));
    nombre->setWordWrap(true);
    caja->contenido()->addWidget(nombre, 1);
    QPointer<ModalCobro> yo(this);
    // Removing the customer goes through elegirCliente, which repaints the search and starts a new
    // preview.
    quitar_ = OrvanePressable::botonIcono({.icono = QStringLiteral("x"), .estilo = EstiloIcono::bold, .tam = 14,
                                           .tooltip = QStringLiteral("Quitar cliente"), .onTap = [yo] {
                                               if (yo)
                                                   yo->elegirCliente(std::nullopt);
                                           }},
                                          caja);
    quitar_->setObjectName(QStringLiteral("quitarCliente"));
    caja->contenido()->addWidget(quitar_, 0, Qt::AlignVCenter);
    col->addWidget(caja);
}

QWidget *ModalCobro::construirPropina()
{
    QWidget *w = columna(this);
    w->setObjectName(QStringLiteral("bloquePropina"));
    QVBoxLayout *col = colDe(w);
    col->addWidget(titulo(QStringLiteral("PROPINA (VOLUNTARIA)"), w));
    col->addWidget(nota(QStringLiteral("Es voluntaria y va aparte del consumo. Puedes dejarla en cero."), w));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    // One chip for each percentage; 0 reads "Sin propina" and gets a wider stretch (3 against 2).
    for (const int pct : kPorcentajesPropina) {
        const QString texto = pct == 0 ? QStringLiteral("Sin propina") : QString::number(pct) + QLatin1Char('%');
        // The chip is a child of the dialog's block, so the captured this outlives it.
        auto *chip = new ChipPorcentaje(texto, [this, pct] { fijarPropinaPorcentaje(pct); }, w);
        chip->setObjectName(QStringLiteral("propina%1").arg(pct));
        chips->addWidget(chip, pct == 0 ? 3 : 2);
        chips_.append(chip);
    }
    col->addLayout(chips);
    propinaCampo_ = new AppTextField(QStringLiteral("OTRO VALOR"), QStringLiteral("0"), w);
    propinaCampo_->setObjectName(QStringLiteral("propinaOtroValor"));
    // The tip starts at zero, matching propina_.
    propinaCampo_->setText(QStringLiteral("0"));
    propinaCampo_->setIcono(QStringLiteral("currency-dollar-simple"));
    // Digits only, grouped as typed (the formatter drops anything else).
    propinaCampo_->setInputFormatters({moneda::MonedaInputFormatter{}});
    propinaCampo_->setKeyboardType(Qt::ImhDigitsOnly);
    // Each edit parses the text and recomputes the amount charged.
    connect(propinaCampo_, &AppTextField::changed, this, &ModalCobro::setPropinaTexto);
    col->addWidget(propinaCampo_);
    return w;
}

QWidget *ModalCobro::construirRecibido()
{
    bloqueRecibido_ = new QWidget(this);
    bloqueRecibido_->setObjectName(QStringLiteral("bloqueRecibido"));
    auto *fila = new QHBoxLayout(bloqueRecibido_);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(12);
    recibido_ = modal_cobro::campoRecibido(bloqueRecibido_);
    // The change or the shortfall is recomputed on every keystroke.
    connect(recibido_, &AppTextField::changed, this, [this] { actualizar(); });
    fila->addWidget(recibido_, 3);
    // The change, or what is missing, in one place: a short amount does not move the buttons.
    auto *cambio = columna(bloqueRecibido_, 6);
    etiquetaCambio_ = titulo(QStringLiteral("CAMBIO"), cambio);
    colDe(cambio)->addWidget(etiquetaCambio_);
    // Starts at zero in the success colour; actualizar switches text and colour.
    cambioValor_ = AppType::etiqueta(dinero(Dinero()), AppTextStyle::headline, &OrvaneColors::success, cambio);
    cambioValor_->setObjectName(QStringLiteral("cambio"));
    colDe(cambio)->addWidget(cambioValor_);
    colDe(cambio)->addStretch(1);
    fila->addWidget(cambio, 2);
    return bloqueRecibido_;
}

std::optional<Dinero> ModalCobro::recibido() const
{
    // Nothing is read when there is no cash part or the field does not exist; otherwise the parsed
    // amount.
    if (!recibido_ || efectivoDe(pagos_) <= Dinero())
        return std::nullopt;
    return moneda::parseMoneda(recibido_->text());
}

Dinero ModalCobro::cambio() const
{
    // Negative when the cash received is short. Example: 60.000 received against 55.000 of cash
    // gives 5.000.
    return recibido().value_or(Dinero()) - efectivoDe(pagos_);
}

QString ModalCobro::textoCambio() const
{
    // The shown label followed by the shown value, or empty before the block is built.
    return cambioValor_ ? etiquetaCambio_->text() + QLatin1Char(' ') + cambioValor_->text() : QString();
}

QWidget *ModalCobro::construirTipo()
{
    QWidget *w = columna(this);
    colDe(w)->addWidget(titulo(QStringLiteral("TIPO DE VENTA"), w));
    // The credit option is given whether a sinCredito message is set; setTipo also refuses credit
    // with that message.
    selectorTipo_ = new AppSegmented({{kContado, kContado, {}}, {kCredito, kCredito, {}, !p_.sinCredito.isEmpty()}}, w);
    selectorTipo_->setObjectName(QStringLiteral("tipoVenta"));
    selectorTipo_->setSelected(tipo_);
    connect(selectorTipo_, &AppSegmented::changed, this, [this](const QVariant &v) { setTipo(v.toString()); });
    colDe(w)->addWidget(selectorTipo_);
    return w;
}

QWidget *ModalCobro::construirCredito()
{
    bloqueCredito_ = columna(this);
    bloqueCredito_->setObjectName(QStringLiteral("bloqueCredito"));
    // Text and placeholder both 30, the same default datos() uses when the field cannot be read.
    dias_ = new AppTextField(QStringLiteral("DÍAS DE CRÉDITO"), QStringLiteral("30"), bloqueCredito_);
    dias_->setObjectName(QStringLiteral("diasCredito"));
    dias_->setText(QStringLiteral("30"));
    // At most four digits.
    dias_->setInputFormatters({cantidad::EnteroInputFormatter{4}});
    dias_->setKeyboardType(Qt::ImhDigitsOnly);
    // Empty is 30 days; a 0 or more than the longest term is said here, not refused by the server.
    dias_->setValidator([](const QString &t) { return errorDiasCredito(t, false).value_or(QString()); });
    connect(dias_, &AppTextField::changed, this, [this] { actualizar(); });
    colDe(bloqueCredito_)->addWidget(dias_);
    notaCredito_ = nota(QString(), bloqueCredito_);
    notaCredito_->setObjectName(QStringLiteral("notaCredito"));
    colDe(bloqueCredito_)->addWidget(notaCredito_);
    return bloqueCredito_;
}

QWidget *ModalCobro::construirFacturar()
{
    filaFacturar_ = new OrvanePressable(this);
    filaFacturar_->setObjectName(QStringLiteral("facturarElectronicamente"));
    filaFacturar_->setEtiquetaAccesible(QStringLiteral("Facturar electrónicamente"));
    filaFacturar_->setRadio(10);
    filaFacturar_->setPadding(QMargins(10, 8, 10, 8));
    filaFacturar_->contenido()->setSpacing(12);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    textos->addWidget(AppType::etiqueta(QStringLiteral("Facturar electrónicamente"), AppTextStyle::title, nullptr, filaFacturar_));
    notaFacturar_ = nota(QString(), filaFacturar_);
    textos->addWidget(notaFacturar_);
    filaFacturar_->contenido()->addLayout(textos, 1);
    interruptorFacturar_ = new AppSwitch(QString(), filaFacturar_);
    interruptorFacturar_->setObjectName(QStringLiteral("interruptorFacturar"));
    connect(interruptorFacturar_, &AppSwitch::changed, this, &ModalCobro::setFacturar);
    filaFacturar_->contenido()->addWidget(interruptorFacturar_, 0, Qt::AlignVCenter);
    // Tapping anywhere on the row toggles the switch through setFacturar.
    filaFacturar_->setOnTap([this] { setFacturar(!facturar_); });
    return filaFacturar_;
}

void ModalCobro::renovarDesglose()
{
    // The old breakdown is hidden now and deleted later.
    if (desglose_) {
        desglose_->hide();
        desglose_->deleteLater();
    }
    // Built from the current amount charged and sale type; its initial parts are taken at once.
    auto *nuevo = new DesglosePagos(totalCobrado(), esCredito(), zonaDesglose_->parentWidget());
    desglose_ = nuevo;
    pagos_ = nuevo->pagos();
    connect(nuevo, &DesglosePagos::cambiado, this, [this, nuevo](const QList<FormaPago> &p) {
        // A replaced breakdown may still emit before it is deleted; only the current one updates
        // pagos_.
        if (nuevo != desglose_)
            return;
        pagos_ = p;
        actualizar();
    });
    zonaDesglose_->addWidget(desglose_);
}

// ---- state ------------------------------------------------------------------------------------------

void ModalCobro::alCambiarTotalCobrado(Dinero anterior)
{
    // The summary is always rebuilt, since retention rows can change at an equal total; the
    // breakdown is replaced only when the amount changed, so parts already typed survive
    // otherwise.
    construirResumen();
    if (totalCobrado() != anterior)
        renovarDesglose();
    actualizar();
}

void ModalCobro::setTipo(const QString &tipo)
{
    // Choosing the current type or an unknown value does nothing.
    if (tipo_ == tipo || (tipo != kContado && tipo != kCredito))
        return;
    // Credit refused: a toast shows the caller's reason and tipo_ stays as it was.
    if (tipo == kCredito && !p_.sinCredito.isEmpty()) {
        OrvaneToast::warning(this, p_.sinCredito);
        return;
    }
    tipo_ = tipo;
    // A type change updates the existing breakdown instead of replacing it.
    desglose_->actualizar(totalCobrado(), esCredito());
    pagos_ = desglose_->pagos();
    actualizar();
}

void ModalCobro::setFacturar(bool valor)
{
    facturar_ = valor;
    actualizar();
}

void ModalCobro::fijarPropinaPorcentaje(int porcentaje)
{
    const Dinero anterior = totalCobrado();
    // The percentage applies to the suggestion base when given, else to the caller's total, never
    // to a previewed total or to the tip itself.
    propina_ = modal_cobro::propinaPorcentaje(p_.baseSugerenciaPropina.value_or(p_.total), porcentaje);
    if (propinaCampo_)
        propinaCampo_->setText(moneda::formatoMiles(propina_.pesos()));
    alCambiarTotalCobrado(anterior);
}

void ModalCobro::setPropinaTexto(const QString &texto)
{
    const Dinero anterior = totalCobrado();
    // Text that does not parse counts as no tip.
    propina_ = moneda::parseMoneda(texto).value_or(Dinero());
    alCambiarTotalCobrado(anterior);
}

void ModalCobro::elegirCliente(std::optional<QJsonObject> cliente)
{
    cliente_ = std::move(cliente);
    if (bloqueCliente_)
        pintarCliente();
    if (p_.previsualizar) {
        // Confirmation stays disabled until the answer for this choice arrives.
        previsualizando_ = true;
        // Each choice takes a new turn; the coroutine is not awaited here.
        previsualizarPara(QPointer<ModalCobro>(this), previews_.iniciar(), cliente_, p_.previsualizar);
    }
    actualizar();
}

QCoro::Task<> ModalCobro::previsualizarPara(QPointer<ModalCobro> d, int turno, std::optional<QJsonObject> cliente,
                                             PrevisualizarCobro previsualizar)
{
    std::optional<VistaPreviaCobro> vista;
    try {
        // A failed preview leaves vista empty: the caller's total is restored and retention rows
        // are cleared.
        vista = co_await previsualizar(std::move(cliente));
    } catch (...) {
        qWarning("cobro: la vista previa falló");
    }
    // A later choice of customer overtook this answer: its own preview will set the figures.
    if (!d || !d->previews_.vigente(turno))
        co_return;
    // The previous amount lets alCambiarTotalCobrado decide whether the breakdown must be rebuilt.
    const Dinero anterior = d->totalCobrado();
    d->total_ = modal_cobro::totalPrevisto(vista, d->p_.total);
    d->retenciones_ = modal_cobro::filasDeRetencion(vista);
    d->previsualizando_ = false;
    d->alCambiarTotalCobrado(anterior);
}

bool ModalCobro::valido() const
{
    // Checks in order: preview pending, credit without a required customer, bad credit days, cash
    // short, then the payment parts themselves.
    if (previsualizando_)
        return false;
    if (p_.permitirCliente && !cliente_ && esCredito())
        return false;
    if (esCredito() && errorDiasCredito(dias_->text(), false))
        return false;
    // Cash received that does not cover the cash part is never confirmed.
    if (const std::optional<Dinero> r = recibido(); r && *r < efectivoDe(pagos_))
        return false;
    // validarPagos returns an error when the parts do not fit the type and the amount charged.
    return !validarPagos(pagos_, esCredito(), totalCobrado());
}

DatosCobro ModalCobro::datos() const
{
    DatosCobro d;
    d.tipoVenta = tipo_;
    // The payment method, and whether the list of parts is sent, follow camposPagoParaBody.
    const QJsonObject campos = desglose_pagos::camposPagoParaBody(pagos_, esCredito(), totalCobrado());
    d.metodoPago = campos.value(QStringLiteral("metodo_pago")).toString();
    if (campos.contains(QStringLiteral("pagos")))
        d.pagos = pagos_;
    if (cliente_)
        d.idCliente = lectura::entero(cliente_->value(QStringLiteral("id_cliente")));
    // An unknown e-invoicing state always asks to invoice; otherwise only when available and
    // switched on.
    d.facturarElectronicamente = p_.feDesconocida || (p_.feDisponible && facturar_);
    if (esCredito()) {
        bool ok = false;
        // Empty or non-numeric days become 30.
        const int dias = dias_->text().trimmed().toInt(&ok);
        d.diasCredito = ok ? dias : 30;
    }
    if (p_.mostrarPropina && propina_ > Dinero())
        d.propina = propina_;
    // Cash received is recorded only for cash sales, and the change only when cash received was
    // read.
    if (!esCredito())
        d.efectivoRecibido = recibido();
    if (d.efectivoRecibido)
        d.cambio = cambio();
    return d;
}

void ModalCobro::actualizar()
{
    // A chip is selected when the tip equals that percentage's amount, so a typed value equal to
    // it lights the chip too. Example: base 40.000, typing 4.000 lights 10 %.
    if (p_.mostrarPropina) {
        const Dinero base = p_.baseSugerenciaPropina.value_or(p_.total);
        for (int i = 0; i < chips_.size(); ++i)
            chips_[i]->setSeleccionada(propina_ == modal_cobro::propinaPorcentaje(base, kPorcentajesPropina.at(i)));
    }
    const Dinero efectivo = efectivoDe(pagos_);
    // The cash block is shown only when some payment part is cash.
    bloqueRecibido_->setVisible(efectivo > Dinero());
    const std::optional<Dinero> r = recibido();
    // Example: 55.000 of cash and 50.000 received shows FALTAN 5.000 in the danger colour; 60.000
    // received shows CAMBIO 5.000.
    const bool falta = r && *r < efectivo;
    etiquetaCambio_->setText(falta ? QStringLiteral("FALTAN") : QStringLiteral("CAMBIO"));
    cambioValor_->setText(dinero(falta ? efectivo - *r : (r ? *r - efectivo : Dinero())));
    AppType::aplicar(cambioValor_, AppTextStyle::headline, falta ? &OrvaneColors::danger : &OrvaneColors::success);
    // The selector is brought back to tipo_, which a refused choice left unchanged.
    selectorTipo_->setSelected(tipo_);
    bloqueCredito_->setVisible(esCredito());
    // Shows or clears the credit days error under the field.
    dias_->validar();
    if (!p_.permitirCliente)
        notaCredito_->setText(QStringLiteral("Se generará una cuenta por cobrar."));
    else if (!cliente_)
        notaCredito_->setText(QStringLiteral("El crédito requiere un cliente identificado: elígelo arriba."));
    else
        notaCredito_->setText(QStringLiteral("Se generará una cuenta por cobrar a nombre de ") +
                              lectura::texto(cliente_->value(QStringLiteral("nombre"))) + QLatin1Char('.'));
    if (filaFacturar_) {
        interruptorFacturar_->setValue(facturar_);
        if (p_.permitirCliente && !cliente_)
            notaFacturar_->setText(QStringLiteral("Sin cliente identificado la venta no va a la DIAN. Elige un cliente para facturar."));
        else
            notaFacturar_->setText(facturar_ ? QStringLiteral("Se emitirá factura electrónica ante la DIAN.")
                                             : QStringLiteral("La venta se registra sin factura electrónica."));
    }
    // Null while the constructor runs.
    if (confirmar_)
        confirmar_->setEnabled(valido());
    // Emitted after every repaint.
    emit actualizado();
}

// ---- for tests --------------------------------------------------------------------------------------

AppOpcion *ModalCobro::chip(int porcentaje) const
{
    // Null for a percentage that has no chip, or when the tip block was not built.
    const int i = int(kPorcentajesPropina.indexOf(porcentaje));
    return i >= 0 && i < chips_.size() ? chips_.at(i) : nullptr;
}

QList<FilaResumenCobro> ModalCobro::resumen() const { return filasMostradas_; }
// Empty while the credit block is hidden.
QString ModalCobro::notaCredito() const { return bloqueCredito_->isHidden() ? QString() : notaCredito_->text(); }
QString ModalCobro::notaFacturar() const { return notaFacturar_ ? notaFacturar_->text() : QString(); }

