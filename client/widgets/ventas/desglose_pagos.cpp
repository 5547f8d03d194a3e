/*
 * Edits how a sale's total is split across payment methods. DesglosePagos keeps the parts in
 * `pagos_`, measured against `total_` and `esCredito_`. Each change from the user or from
 * actualizar updates `pagos_` first. When the row count or the mode changes, reconstruir rebuilds
 * the whole body; otherwise refrescar only updates the reference fields, the summary and the
 * warning. informar then emits `cambiado`, except where the comments below say otherwise. The body
 * has three modes: credit with no parts, a single method drop-down, or the split list with a
 * summary of what is missing or over. camposPagoParaBody turns the parts into the request's
 * `metodo_pago` field, plus `pagos` when the payment is split.
 */
#include "widgets/ventas/desglose_pagos.h"

#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "utils/montos_sin_corte.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_caja_tono.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

using namespace formas_pago;

namespace desglose_pagos {
QJsonObject camposPagoParaBody(const QList<FormaPago> &pagos, bool esCredito, Dinero total)
{
    // No parts, or a single part that leaves nothing missing against the total, send only
    // `metodo_pago`: the credit constant on credit, else efectivo when empty, else that part's
    // method. For example, one part of 50.000 against a total of 50.000 sends just its method; the
    // same part against 80.000 also sends the `pagos` list.
    const bool unaQueCubre = pagos.size() == 1 && faltantePara(pagos, total).esCero();
    if (pagos.isEmpty() || unaQueCubre)
        return {{QStringLiteral("metodo_pago"), esCredito ? kCredito : pagos.isEmpty() ? kEfectivo : pagos.first().metodo}};
    QJsonArray lista;
    for (const FormaPago &p : pagos)
        lista.append(p.toJson());
    // Split payments carry every part's JSON in order; the header method comes from metodoCabecera
    // unless the sale is on credit.
    return {{QStringLiteral("metodo_pago"), esCredito ? kCredito : metodoCabecera(pagos)}, {QStringLiteral("pagos"), lista}};
}
}

namespace {
// Used as the minimum height of the amount field's box.
constexpr int kAltoCaja = 48;   // the drop-downs' box: the amount beside it lines up with it

// A one-line label cut with an ellipsis when it does not fit.
class EtiquetaRecortada : public QLabel {
public:
    using QLabel::QLabel;
    // A minimum width of 0 lets the layout shrink the label below its text; paintEvent then cuts
    // the text to fit.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        p.setFont(font());
        // Draws the text itself, elided at the current width on a single line, instead of QLabel's
        // own painting.
        p.drawText(rect(), int(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

OpcionesDropdown opcionesMetodo()
{
    OpcionesDropdown o;
    // Each accepted method becomes an option whose value and label are the same string.
    for (const QString &m : metodosAceptados())
        o.append({m, m});
    return o;
}

// The text of an amount field for a part: grouped, with its cents after "," when it has them;
// empty for 0.
QString textoMonto(Dinero monto)
{
    // A zero amount yields empty text, so the field shows its "0" placeholder instead.
    return monto.esCero() ? QString() : moneda::formatoMiles(monto.pesos());
}

}

// The first `cambiado` is not sent from here but after the first show (showEvent), once the holder
// can react to it.
DesglosePagos::DesglosePagos(Dinero total, bool esCredito, QWidget *parent) : QWidget(parent), total_(total), esCredito_(esCredito)
{
    setObjectName(QStringLiteral("desglosePagos"));
    raiz_ = new QVBoxLayout(this);
    raiz_->setContentsMargins(0, 0, 0, 0);
    raiz_->setSpacing(0);
    pagos_ = inicial();
    reconstruir();
}

QList<FormaPago> DesglosePagos::inicial() const
{
    // A credit sale starts with no parts, so the whole sale is owed; a cash sale starts with one
    // efectivo part covering the whole total.
    if (esCredito_)
        return {};
    return {FormaPago{kEfectivo, total_, std::nullopt}};
}

bool DesglosePagos::estaDividido() const
{
    // On credit, any part counts as split (an initial payment); on cash, at least two parts are
    // needed. One credit part gives true, one cash part gives false.
    return pagos_.size() > (esCredito_ ? 0 : 1);
}

std::optional<QString> DesglosePagos::error() const
{
    return validarPagos(pagos_, esCredito_, total_);
}

void DesglosePagos::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Only the first show reports; later hides and shows emit nothing.
    if (informado_)
        return;
    informado_ = true;
    // After the first frame, so a holder that is still building itself hears it as a change.
    QTimer::singleShot(0, this, [this] {
        // Skipped if the widget was hidden again before the zero-delay timer fired.
        if (isVisible())
            informar();
    });
}

void DesglosePagos::informar()
{
    emit cambiado(pagos_);
}

void DesglosePagos::actualizar(Dinero total, bool esCredito)
{
    const bool estabaDividido = estaDividido();
    const bool cambiaTipo = esCredito != esCredito_;
    const bool cambiaTotal = total != total_;
    total_ = total;
    esCredito_ = esCredito;
    // A type change on an unsplit breakdown discards the parts for the new type's initial ones,
    // e.g. cash to credit leaves no parts.
    if (cambiaTipo && !estabaDividido) {
        pagos_ = inicial();
    } else if (cambiaTotal && pagos_.size() == 1 && !esCredito_) {
        pagos_[0] = pagos_[0].copyWith(std::nullopt, total_);
    } else {
        // The same parts: the mode follows the sale type, the summary the new total.
        if (cambiaTipo)
            reconstruir();
        else if (cambiaTotal)
            refrescar();
        return;
    }
    reconstruir();
    informar();
}

// ---- the user's changes -------------------------------------------------------------------------

void DesglosePagos::agregarFila()
{
    // Always rebuilds, since a row is added; in single mode this is what "Dividir el pago" does,
    // switching to the split list.
    pagos_.append(filaNueva());
    reconstruir();
    informar();
}

void DesglosePagos::quitarFila(int i)
{
    // Out-of-range indexes are ignored here and in the other per-row editors.
    if (i < 0 || i >= pagos_.size())
        return;
    pagos_.removeAt(i);
    // Back to one part on a cash sale, that part takes the whole total, because single mode has no
    // amount field. For example, 60 + 40 of 100 with the second removed leaves one part of 100. On
    // credit the remaining part keeps its amount.
    if (pagos_.size() == 1 && !esCredito_)
        pagos_[0] = pagos_[0].copyWith(std::nullopt, total_);
    reconstruir();
    informar();
}

void DesglosePagos::cambiarMonto(int i, const QString &texto)
{
    if (i < 0 || i >= pagos_.size())
        return;
    // Empty or unreadable text counts as zero. Only refrescar runs, not a rebuild, so the field
    // being typed in keeps its focus and its text.
    pagos_[i] = pagos_[i].copyWith(std::nullopt, moneda::parseMoneda(texto).value_or(Dinero()));
    refrescar();
    informar();
}

void DesglosePagos::cambiarMetodo(int i, const QString &metodo)
{
    if (i < 0 || i >= pagos_.size())
        return;
    // Switching to cash drops the reference and clears its field; any other method keeps the
    // reference through copyWith.
    if (esEfectivo(metodo)) {
        pagos_[i] = FormaPago{metodo, pagos_[i].monto, std::nullopt};
        if (i < filas_.size() && filas_[i].referenciaCampo)
            filas_[i].referenciaCampo->setText(QString());
    } else {
        pagos_[i] = pagos_[i].copyWith(metodo);
    }
    // Sets the row's drop-down too, so a direct call shows the new method.
    if (i < filas_.size() && filas_[i].metodo)
        filas_[i].metodo->setValue(metodo);
    refrescar();
    informar();
}

void DesglosePagos::cambiarMetodoUnico(const QString &metodo)
{
    // Single mode changes only the first part's method; the amounts and the summary stay as they
    // are, so no refresh is needed.
    if (pagos_.isEmpty())
        return;
    pagos_[0] = pagos_[0].copyWith(metodo);
    if (metodoUnico_)
        metodoUnico_->setValue(metodo);
    informar();
}

void DesglosePagos::cambiarReferencia(int i, const QString &texto)
{
    if (i < 0 || i >= pagos_.size())
        return;
    // A reference changes no amount and no visibility, so only the new parts are reported.
    pagos_[i] = pagos_[i].copyWith(std::nullopt, std::nullopt, texto);
    informar();
}

void DesglosePagos::repartir(int n)
{
    // Fewer than two parts is ignored, which includes the 0 that non-numeric input yields.
    if (n <= 1)
        return;
    pagos_.clear();
    // Every previous part is replaced by `n` efectivo parts from dividirEnPartesIguales; earlier
    // methods and references are lost.
    for (const Dinero &parte : dividirEnPartesIguales(n, total_))
        pagos_.append(FormaPago{kEfectivo, parte, std::nullopt});
    reconstruir();
    informar();
}

QCoro::Task<> DesglosePagos::partesIguales()
{
    // The widget may be destroyed while the modal is awaited; `yo` guards the call after it.
    QPointer<DesglosePagos> yo(this);
    auto *cuerpo = new QWidget;
    auto *l = new QVBoxLayout(cuerpo);
    l->setContentsMargins(0, 0, 0, 0);
    auto *campo = new AppTextField(QStringLiteral("NÚMERO DE PARTES"), QStringLiteral("2"), cuerpo);
    campo->setObjectName(QStringLiteral("numeroPartes"));
    campo->setText(QStringLiteral("2"));
    campo->setInputFormatters({cantidad::EnteroInputFormatter{4}});
    campo->setKeyboardType(Qt::ImhDigitsOnly);
    campo->setAutofocus(true);
    l->addWidget(campo);
    QPointer<AppTextField> pc(campo);
    const auto repartirCon = [pc] {
        if (pc)
            AppModal::cerrar(pc, pc->text().trimmed().toInt());   // 0 when it is not a number
    };
    connect(campo, &AppTextField::submitted, campo, repartirCon);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pc] {
                                          if (pc)
                                              AppModal::cerrar(pc);
                                      }});
    cancelar->setObjectName(QStringLiteral("cancelarPartes"));
    auto *aceptar = AppButton::primary(QStringLiteral("Repartir"), {.onPressed = repartirCon});
    aceptar->setObjectName(QStringLiteral("repartir"));
    const QVariant n = co_await AppModal::show(this, QStringLiteral("Partes iguales"), cuerpo,
                                               {.actions = {cancelar, aceptar},
                                                .subtitle = QStringLiteral("En cuántas partes se reparte ") + moneda::formatoMoneda(total_.pesos()),
                                                .width = 360});
    if (yo && n.isValid())
        yo->repartir(n.toInt());
}

// ---- the view -----------------------------------------------------------------------------------

void DesglosePagos::agregarEnlace(QLayout *fila, const QString &icono, const QString &etiqueta, std::function<void()> accion)
{
    auto *p = new OrvanePressable(cuerpo_);
    // The link's object name is its label; enlace() and enlaces() look links up by it.
    p->setObjectName(etiqueta);
    p->setRadio(6);
    p->setPadding(QMargins(6, 4, 8, 4));
    p->setEtiquetaAccesible(etiqueta);
    p->contenido()->setSpacing(6);
    p->contenido()->addWidget(new AppIconView(icono, 14, &OrvaneColors::accent, p));
    auto *t = AppType::etiqueta(etiqueta, AppTextStyle::label, &OrvaneColors::accent, p);
    p->contenido()->addWidget(t);
    p->setOnTap(std::move(accion));
    fila->addWidget(p);
    enlaces_.append(p);
}

// Each lambda captures the row index `i`. They stay correct only because any add or remove goes
// through reconstruir, which rebuilds every row with fresh indexes.
QWidget *DesglosePagos::construirFila(int i)
{
    const FormaPago &parte = pagos_.at(i);
    auto *caja = new AppCard(QMargins(12, 10, 8, 12), cuerpo_);
    caja->setObjectName(QStringLiteral("filaPago%1").arg(i + 1));
    auto *arriba = new QHBoxLayout;
    arriba->setSpacing(10);
    auto *metodo = new AppDropdownField(QStringLiteral("PAGO %1").arg(i + 1), QStringLiteral("Selecciona..."), caja);
    metodo->setOptions(opcionesMetodo());
    metodo->setValue(parte.metodo);
    connect(metodo, &AppDropdownField::changed, this, [this, i](const QVariant &v) { cambiarMetodo(i, v.toString()); });
    auto *monto = new AppTextField(QStringLiteral("MONTO"), QStringLiteral("0"), caja);
    monto->setInputFormatters({moneda::MonedaDecimalInputFormatter{}});
    monto->setKeyboardType(Qt::ImhDigitsOnly);
    monto->caja()->setMinimumHeight(kAltoCaja);
    // The amount is formatted only when the row is built; typing goes to cambiarMonto, which does
    // not rewrite the text.
    monto->setText(textoMonto(parte.monto));
    connect(monto, &AppTextField::changed, this, [this, i](const QString &t) { cambiarMonto(i, t); });
    auto *quitar = OrvanePressable::botonIcono({.icono = QStringLiteral("x"), .tam = 16, .color = &OrvaneColors::text3,
                                                .tinte = &OrvaneColors::danger,
                                                .tooltip = QStringLiteral("Quitar pago %1").arg(i + 1),
                                                .tamMinimo = true,
                                                .onTap = [this, i] { quitarFila(i); }},
                                               caja);
    arriba->setAlignment(Qt::AlignTop);
    arriba->addWidget(metodo, 5);
    arriba->addWidget(monto, 4);
    arriba->addWidget(quitar, 0, Qt::AlignBottom);
    caja->contenido()->addLayout(arriba);

    auto *referencia = new AppTextField(QStringLiteral("REFERENCIA (OPCIONAL)"), QStringLiteral("Voucher o número de transferencia"), caja);
    referencia->setText(parte.referencia.value_or(QString()));
    connect(referencia, &AppTextField::changed, this, [this, i](const QString &t) { cambiarReferencia(i, t); });
    caja->contenido()->addSpacing(8);
    caja->contenido()->addWidget(referencia);
    // Cash parts hide the reference; refrescar keeps that in step after method changes.
    referencia->setVisible(!esEfectivo(parte.metodo));

    // The same reference field fills both the slot whose visibility is toggled and the slot read
    // as a text field.
    filas_.append({caja, metodo, monto, referencia, referencia, quitar});
    return caja;
}

void DesglosePagos::reconstruir()
{
    // This can run from a handler of one of the old body's own widgets (the remove button, a
    // link), so the body is detached and hidden now and deleted later.
    if (cuerpo_) {
        raiz_->removeWidget(cuerpo_);
        cuerpo_->hide();
        cuerpo_->deleteLater();
    }
    // Cleared so refrescar and the getters never reach widgets of the old body.
    filas_.clear();
    enlaces_.clear();
    metodoUnico_ = nullptr;
    resumen_ = nullptr;
    aviso_ = nullptr;

    cuerpo_ = new QWidget(this);
    auto *col = new QVBoxLayout(cuerpo_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto *enlaces = new QHBoxLayout;
    enlaces->setSpacing(4);

    // Credit with no parts offers only "Registrar abono inicial"; the split list shows a card per
    // part with a summary and a warning box; the fallback is the single method drop-down.
    if (esCredito_ && pagos_.isEmpty()) {
        col->addWidget(AppType::etiqueta(QStringLiteral("FORMA DE PAGO"), AppTextStyle::label, &OrvaneColors::text2, cuerpo_));
        auto *t = AppType::etiqueta(QStringLiteral("Toda la venta queda como cuenta por cobrar."), AppTextStyle::bodyMuted, nullptr, cuerpo_);
        t->setObjectName(QStringLiteral("todoCredito"));
        t->setWordWrap(true);
        col->addWidget(t);
        agregarEnlace(enlaces, QStringLiteral("plus-circle"), QStringLiteral("Registrar abono inicial"), [this] { agregarFila(); });
    } else if (estaDividido()) {
        col->addWidget(AppType::etiqueta(QStringLiteral("FORMAS DE PAGO"), AppTextStyle::label, &OrvaneColors::text2, cuerpo_));
        for (int i = 0; i < pagos_.size(); ++i)
            col->addWidget(construirFila(i));
        resumen_ = new AppCajaTono(&OrvaneColors::success, cuerpo_);
        resumen_->setObjectName(QStringLiteral("resumenFalta"));
        resumenEtiqueta_ = new EtiquetaRecortada(resumen_);
        AppType::aplicar(resumenEtiqueta_, AppTextStyle::label);
        resumenMonto_ = new QLabel(resumen_);
        AppType::aplicar(resumenMonto_, AppTextStyle::title);
        resumen_->contenido()->addWidget(resumenEtiqueta_, 1);
        resumen_->contenido()->addWidget(resumenMonto_);
        col->addWidget(resumen_);
        aviso_ = new AppCajaTono(&OrvaneColors::danger, cuerpo_);
        aviso_->setObjectName(QStringLiteral("avisoPagos"));
        aviso_->contenido()->addWidget(new AppIconView(QStringLiteral("warning"), 16, &OrvaneColors::danger, aviso_), 0, Qt::AlignTop);
        avisoTexto_ = AppType::etiqueta(QString(), AppTextStyle::body, &OrvaneColors::danger, aviso_);
        avisoTexto_->setWordWrap(true);
        aviso_->contenido()->addWidget(avisoTexto_, 1);
        col->addWidget(aviso_);
        agregarEnlace(enlaces, QStringLiteral("plus-circle"), QStringLiteral("Agregar forma de pago"), [this] { agregarFila(); });
    } else {
        metodoUnico_ = new AppDropdownField(QStringLiteral("MÉTODO DE PAGO"), QStringLiteral("Selecciona..."), cuerpo_);
        metodoUnico_->setObjectName(QStringLiteral("metodoUnico"));
        metodoUnico_->setOptions(opcionesMetodo());
        metodoUnico_->setValue(pagos_.isEmpty() ? kEfectivo : pagos_.first().metodo);
        connect(metodoUnico_, &AppDropdownField::changed, this, [this](const QVariant &v) { cambiarMetodoUnico(v.toString()); });
        col->addWidget(metodoUnico_);
        agregarEnlace(enlaces, QStringLiteral("arrows-split"), QStringLiteral("Dividir el pago"), [this] { agregarFila(); });
    }
    // "Partes iguales" is offered in single and split mode, but not while the whole credit sale is
    // owed.
    if (!(esCredito_ && pagos_.isEmpty()))
        agregarEnlace(enlaces, QStringLiteral("equals"), QStringLiteral("Partes iguales"), [this] { partesIguales(); });
    enlaces->addStretch(1);
    col->addLayout(enlaces);
    raiz_->addWidget(cuerpo_);
    cuerpo_->show();   // at once, not on the next turn of the event loop: the old view is gone already
    // Fills the new summary and warning, which start empty.
    refrescar();
}

void DesglosePagos::refrescar()
{
    // Walks only the indexes present in both lists.
    for (int i = 0; i < filas_.size() && i < pagos_.size(); ++i)
        if (filas_[i].referencia)
            filas_[i].referencia->setVisible(!esEfectivo(pagos_[i].metodo));
    if (resumen_) {
        // Total 100 with parts 60 + 30 leaves 10: "FALTA POR CUBRIR" 10 in warning. With 60 + 50
        // it is -10: "SE PASA DEL TOTAL" 10 in danger. With exactly 100 it shows the success label
        // and an amount of 0.
        const Dinero falta = faltantePara(pagos_, total_);
        QString etiqueta;
        Dinero monto;
        RolColor tono = &OrvaneColors::success;
        if (falta.esCero()) {
            etiqueta = esCredito_ ? QStringLiteral("Abono completo — no queda cuenta por cobrar") : QStringLiteral("Listo para cobrar");
        } else if (!falta.esNegativo()) {
            etiqueta = QStringLiteral("FALTA POR CUBRIR");
            monto = falta;
            tono = &OrvaneColors::warning;
        } else {
            etiqueta = QStringLiteral("SE PASA DEL TOTAL");
            monto = -falta;
            tono = &OrvaneColors::danger;
        }
        resumen_->setRol(tono);
        resumenEtiqueta_->setText(etiqueta);
        AppType::aplicar(resumenEtiqueta_, AppTextStyle::label, tono);
        resumenMonto_->setText(moneda::formatoMoneda(monto.pesos()));
        AppType::aplicar(resumenMonto_, AppTextStyle::title, tono);
    }
    if (aviso_) {
        // The warning shows validarPagos' message and is hidden when that returns nothing.
        const std::optional<QString> e = error();
        avisoTexto_->setText(moneda::montosSinCorte(e.value_or(QString())));
        aviso_->setVisible(e.has_value());
    }
}

// ---- for tests ----------------------------------------------------------------------------------

AppDropdownField *DesglosePagos::metodoUnico() const { return metodoUnico_; }
AppCajaTono *DesglosePagos::resumen() const { return resumen_; }

AppDropdownField *DesglosePagos::metodoFila(int i) const
{
    return i >= 0 && i < filas_.size() ? filas_[i].metodo.data() : nullptr;
}

AppTextField *DesglosePagos::montoFila(int i) const
{
    return i >= 0 && i < filas_.size() ? filas_[i].monto.data() : nullptr;
}

AppTextField *DesglosePagos::referenciaFila(int i) const
{
    // Also nullptr while the reference is hidden, as it is for cash parts.
    if (i < 0 || i >= filas_.size() || !filas_[i].referencia || filas_[i].referencia->isHidden())
        return nullptr;
    return filas_[i].referenciaCampo.data();
}

OrvanePressable *DesglosePagos::quitarBoton(int i) const
{
    return i >= 0 && i < filas_.size() ? filas_[i].quitar.data() : nullptr;
}

QString DesglosePagos::etiquetaResumen() const
{
    // Empty outside split mode, where no summary exists.
    return resumenEtiqueta_ && resumen_ ? resumenEtiqueta_->text() : QString();
}

QString DesglosePagos::montoResumen() const
{
    return resumenMonto_ && resumen_ ? resumenMonto_->text() : QString();
}

QString DesglosePagos::aviso() const
{
    // Empty while the warning is hidden or absent.
    return aviso_ && !aviso_->isHidden() ? moneda::montosConEspacio(avisoTexto_->text()) : QString();
}

QStringList DesglosePagos::enlaces() const
{
    QStringList t;
    // Lists the labels of the current body's links, skipping any already destroyed.
    for (const auto &e : enlaces_)
        if (e)
            t << e->objectName();
    return t;
}

OrvanePressable *DesglosePagos::enlace(const QString &etiqueta) const
{
    for (const auto &e : enlaces_)
        if (e && e->objectName() == etiqueta)
            return e;
    return nullptr;
}
