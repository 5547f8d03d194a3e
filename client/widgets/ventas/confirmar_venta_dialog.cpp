/*
 * Shows the sale confirmation modal and returns what the cashier confirmed. `show` builds the
 * dialog and keeps a shared pointer to its result slot. It runs the modal and returns that slot,
 * which `confirmar` fills only when `bloqueo()` reports nothing and, if products lack stock, the
 * cashier accepts the negative-inventory prompt. Every change flows into `actualizar()`: sale type
 * via `setTipo`, payments via `alCambiarPagos`, received cash via `recalcularCambio`, and the term
 * and toggles. `actualizar()` repaints the tabs, shows or hides the cash and credit blocks, writes
 * the notes and enables "Confirmar venta" from `bloqueo()`. The `confirmar_venta` helpers build
 * the withholding rows, list products sold beyond their stock and show a generic yes/no question.
 */
#include "widgets/ventas/confirmar_venta_dialog.h"

#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "utils/montos_sin_corte.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_caja_tono.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/ventas/desglose_pagos.h"
#include "widgets/ventas/modal_cobro.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMap>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace formas_pago;

namespace {
QString dinero(Dinero d) { return moneda::formatoMoneda(d); }

// The number of a record, as a JSON number or its text; 0 otherwise.
double numeroDe(const QJsonValue &v)
{
    // Amounts may arrive as JSON numbers or as text. Text is trimmed before parsing, so "  2.5 "
    // reads 2.5, while a missing value or unparseable text reads 0.
    if (v.isDouble())
        return v.toDouble();
    bool ok = false;
    const double n = v.toString().trimmed().toDouble(&ok);
    return ok ? n : 0;
}

// One of the two sale-type tabs: filled in the accent colour when selected, dimmed when it is
// not available (a tap then only runs the refusal).
class PestanaTipo : public QWidget {
public:
    PestanaTipo(const QString &texto, std::function<void()> alTocar, QWidget *padre)
        : QWidget(padre), texto_(texto), alTocar_(std::move(alTocar))
    {
        // The object name is the tab's label, which is how `pestana()` finds a tab by sale type.
        setObjectName(texto);
        setAccessibleName(texto);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(38);
        setFocusPolicy(Qt::StrongFocus);
        // Repaints on theme changes because every colour is read at paint time.
        alCambiarTema(this, [this] { update(); });
    }
    void fijar(bool seleccionada, bool disponible)
    {
        seleccionada_ = seleccionada;
        disponible_ = disponible;
        update();
    }
    bool seleccionada() const { return seleccionada_; }
    bool disponible() const { return disponible_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const OrvaneColors &c = OrvaneColors::c();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!disponible_)
            p.setOpacity(0.45);
        QPainterPath path;
        // The half-pixel inset keeps the 1 px border inside the widget instead of clipping half of
        // it.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
        p.fillPath(path, seleccionada_ ? c.accent : c.surfaceAlt);
        p.setPen(QPen(seleccionada_ ? c.accent : c.border, 1));
        p.drawPath(path);
        QFont f = AppType::fuente(AppTextStyle::title);
        f.setWeight(seleccionada_ ? QFont::Bold : QFont::DemiBold);
        p.setFont(f);
        p.setPen(seleccionada_ ? QColor(Qt::white) : c.text2);
        p.drawText(rect(), Qt::AlignCenter, texto_);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Only a left release inside the tab counts; dragging out before releasing cancels the
        // tap.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && alTocar_)
            alTocar_();
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        // Space or Return runs the same action as a click when the tab has focus; other keys go to
        // the base class.
        if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return) && alTocar_)
            alTocar_();
        else
            QWidget::keyPressEvent(e);
    }

private:
    QString texto_;
    std::function<void()> alTocar_;
    bool seleccionada_ = false;
    bool disponible_ = true;
};

// A tick box drawn in the kit's colours.
class Casilla : public QWidget {
public:
    explicit Casilla(QWidget *padre) : QWidget(padre)
    {
        setFixedSize(20, 20);
        alCambiarTema(this, [this] { update(); });
    }
    void fijar(bool marcada)
    {
        marcada_ = marcada;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const OrvaneColors &c = OrvaneColors::c();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
        p.fillPath(path, marcada_ ? c.accent : c.surface);
        p.setPen(QPen(marcada_ ? c.accent : c.borderStrong, 1.5));
        p.drawPath(path);
        if (marcada_) {
            p.setFont(fuenteIcono(EstiloIcono::bold, 13));
            p.setPen(Qt::white);
            // The tick glyph is drawn in white only when marked, over the accent fill.
            p.drawText(rect(), Qt::AlignCenter, glifo(QStringLiteral("check")));
        }
    }

private:
    bool marcada_ = false;
};
}

// A pressable row with a tick box, a title and a note under it; a tap anywhere toggles it.
class ConfirmarVentaDialog::FilaCasilla : public OrvanePressable {
public:
    FilaCasilla(const QString &titulo, std::function<void()> alTocar, QWidget *padre) : OrvanePressable(padre)
    {
        setObjectName(titulo);
        setEtiquetaAccesible(titulo);
        setRadio(10);
        setPadding(QMargins(10, 8, 10, 8));
        casilla_ = new Casilla(this);
        contenido()->setSpacing(12);
        contenido()->addWidget(casilla_, 0, Qt::AlignTop);
        auto *textos = new QVBoxLayout;
        textos->setSpacing(2);
        textos->addWidget(AppType::etiqueta(titulo, AppTextStyle::title, nullptr, this));
        nota_ = AppType::etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::text3, this);
        nota_->setWordWrap(true);
        textos->addWidget(nota_);
        contenido()->addLayout(textos, 1);
        // The tap only calls the dialog's callback; the box and note change when the dialog calls
        // `fijar` back from `actualizar`.
        setOnTap(std::move(alTocar));
    }
    void fijar(bool marcada, const QString &nota)
    {
        casilla_->fijar(marcada);
        nota_->setText(nota);
    }
    QString nota() const { return nota_->text(); }

private:
    Casilla *casilla_;
    QLabel *nota_;
};

// ---- inputs -------------------------------------------------------------------------------------

void EntradaCobro::conVistaPrevia(const std::optional<VistaPreviaCobro> &vista, Dinero totalBruto)
{
    // Without a preview, or when the preview has no final total, the gross total is used and there
    // are no withholding rows.
    total = vista ? vista->totalFinal().value_or(totalBruto) : totalBruto;
    retenciones = vista ? confirmar_venta::filasDeRetencion(*vista) : QList<FilaRetencion>{};
}

namespace confirmar_venta {
QList<FilaRetencion> filasDeRetencion(const VistaPreviaCobro &vista)
{
    QList<FilaRetencion> filas;
    // Rows keep this fixed order, and only positive amounts are kept. For example, with only
    // ReteIVA above zero, the result is a single ReteIVA row.
    for (const FilaRetencion &f : {FilaRetencion{QStringLiteral("Retención en la fuente"), vista.valorRetencion()},
                                   FilaRetencion{QStringLiteral("ReteIVA"), vista.valorReteiva()},
                                   FilaRetencion{QStringLiteral("ReteICA"), vista.valorReteica()}})
        if (f.monto > Dinero())
            filas.append(f);
    return filas;
}

QStringList lineasSinExistencia(const QList<QJsonObject> &lineas, bool permiteNegativo)
{
    // Only lists products when negative stock is allowed; otherwise the result is always empty.
    if (!permiteNegativo)
        return {};
    struct Producto {
        double vendido = 0;
        QString nombre;
        double existencia = 0;
    };
    // `orden` keeps products in first-appearance order, since the `QMap` would iterate by id.
    QList<qint64> orden;
    QMap<qint64, Producto> productos;
    for (const QJsonObject &l : lineas) {
        const QJsonValue id = l.value(QStringLiteral("id_producto"));
        // Lines without a numeric `id_producto` are skipped.
        if (!id.isDouble())
            continue;   // a service line
        const qint64 clave = id.toInteger();
        if (!productos.contains(clave))
            orden.append(clave);
        Producto &p = productos[clave];
        // Quantities add up across lines of the same product; name and stock are taken from the
        // last such line.
        p.vendido += numeroDe(l.value(QStringLiteral("cantidad")));
        p.nombre = l.value(QStringLiteral("nombre")).isString() ? l.value(QStringLiteral("nombre")).toString() : QStringLiteral("-");
        p.existencia = cantidad::stockEnUnidades(numeroDe(l.value(QStringLiteral("stock_empaquetado"))),
                                                 numeroDe(l.value(QStringLiteral("stock_menudeo"))),
                                                 numeroDe(l.value(QStringLiteral("unidades_por_empaque"))));
    }
    QStringList out;
    for (const qint64 id : orden) {
        const Producto &p = productos[id];
        // The 1e-6 tolerance keeps rounding in fractional quantities from flagging equal amounts.
        // For example, lines of 2 and 1.5 against a stock of 3 sell 3.5, so the product is listed.
        if (p.vendido > p.existencia + 0.000001)
            out << p.nombre + QStringLiteral("  ·  se venden ") + cantidad::formatearCantidad(p.vendido) + QStringLiteral(" y hay ") +
                       cantidad::formatearCantidad(p.existencia);
    }
    return out;
}

QCoro::Task<bool> preguntar(QWidget *contexto, Pregunta p)
{
    // The body has no parent here; `AppModal::show` takes it over.
    auto *cuerpo = new QWidget;
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto *aviso = new AppCajaTono(&OrvaneColors::warning, cuerpo);
    aviso->contenido()->addWidget(new AppIconView(QStringLiteral("warning"), 18, &OrvaneColors::warning, aviso), 0, Qt::AlignTop);
    auto *texto = AppType::etiqueta(p.aviso, AppTextStyle::body, nullptr, aviso);
    texto->setWordWrap(true);
    aviso->contenido()->addWidget(texto, 1);
    col->addWidget(aviso);
    // The optional `detalle` callback adds its own widgets under the warning box.
    if (p.detalle)
        p.detalle(cuerpo, col);
    // The `QPointer` makes each button do nothing once the body has been deleted.
    QPointer<QWidget> pc(cuerpo);
    auto *no = AppButton::ghost(p.no.texto, {.onPressed = [pc] {
                                    if (pc)
                                        AppModal::cerrar(pc, false);
                                }});
    no->setObjectName(p.no.nombre);
    auto *si = AppButton::primary(p.si.texto, {.icono = p.si.icono, .onPressed = [pc] {
                                      if (pc)
                                          AppModal::cerrar(pc, true);
                                  }});
    si->setObjectName(p.si.nombre);
    // Tapping outside cannot dismiss the modal. The answer is yes only if it was closed with
    // `true`; any other close, including an empty result, counts as no.
    const QVariant r = co_await AppModal::show(contexto, p.titulo, cuerpo,
                                               {.actions = {no, si}, .barrierDismissible = false, .subtitle = p.subtitulo, .width = p.ancho});
    co_return r.isValid() && r.toBool();
}

QCoro::Task<bool> confirmarVentaEnNegativo(QWidget *contexto, QStringList productos)
{
    // Asks the generic question with each product line from `lineasSinExistencia` shown as a
    // bullet under the warning.
    return preguntar(
        contexto,
        {.titulo = QStringLiteral("El inventario quedará en negativo"),
         .subtitulo = QStringLiteral("Puedes continuar, pero queda un faltante por regularizar"),
         .aviso = QStringLiteral("Estos productos se van a vender sin existencias en el sistema. La venta se registra igual; "
                                 "corrige el inventario con un ajuste cuando llegue la mercancía."),
         .detalle = [productos](QWidget *cuerpo, QVBoxLayout *col) {
             for (const QString &p : productos) {
                 auto *fila = new QHBoxLayout;
                 fila->setSpacing(8);
                 fila->addWidget(AppType::etiqueta(QStringLiteral("•"), AppTextStyle::body, &OrvaneColors::warning, cuerpo), 0, Qt::AlignTop);
                 auto *l = AppType::etiqueta(p, AppTextStyle::body, nullptr, cuerpo);
                 l->setObjectName(QStringLiteral("productoSinExistencia"));
                 l->setWordWrap(true);
                 fila->addWidget(l, 1);
                 col->addLayout(fila);
             }
         },
         .no = {QStringLiteral("Revisar carrito"), QStringLiteral("revisarCarrito")},
         .si = {QStringLiteral("Continuar y cobrar"), QStringLiteral("continuarCobro"), QStringLiteral("check")},
         .ancho = 520});
}
}

// ---- the dialog ---------------------------------------------------------------------------------

QCoro::Task<std::optional<CobroConfirmado>> ConfirmarVentaDialog::show(QWidget *contexto, EntradaCobro entrada)
{
    // The client is copied out before `entrada` is moved into the dialog.
    const std::optional<QJsonObject> cliente = entrada.cliente;
    QString subtitulo = cliente ? cliente->value(QStringLiteral("nombre")).toString() : QString();
    // A missing or empty client name shows "CONSUMIDOR FINAL" as the subtitle.
    if (subtitulo.isEmpty())
        subtitulo = QStringLiteral("CONSUMIDOR FINAL");
    auto *d = new ConfirmarVentaDialog(std::move(entrada));
    // Keeps its own share of the result slot, so the answer outlives the dialog once the modal
    // closes; `co_return` reads it after the await.
    const auto resultado = d->resultado_;
    QPointer<ConfirmarVentaDialog> pd(d);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pd] {
                                          if (pd)
                                              AppModal::cerrar(pd, false);
                                      }});
    cancelar->setObjectName(QStringLiteral("cancelarCobro"));
    // The async confirm action gets a `QPointer`, so it stops if the dialog is gone.
    d->confirmar_ = AppButton::primary(QStringLiteral("Confirmar venta"), {.icono = QStringLiteral("check-circle"), .onPressedAsync = [pd] {
                                           return ConfirmarVentaDialog::confirmar(pd);
                                       }});
    d->confirmar_->setObjectName(QStringLiteral("confirmarVenta"));
    // Runs again now that `confirmar_` exists, so the button starts enabled or disabled according
    // to `bloqueo()`.
    d->actualizar();
    // The cashier types the cash received first; without a cash part, the first payment field.
    QWidget *foco = d->recibido_->isVisibleTo(d) ? d->recibido_->editor() : nullptr;
    co_await AppModal::show(contexto, QStringLiteral("Confirmar venta"), d,
                            {.actions = {cancelar, d->confirmar_}, .barrierDismissible = false, .focoInicial = foco, .subtitle = subtitulo,
                             .width = kAncho});
    // Stays `nullopt` when the cashier cancels or the confirmation is refused.
    co_return *resultado;
}

ConfirmarVentaDialog::ConfirmarVentaDialog(EntradaCobro entrada, QWidget *parent)
    : QWidget(parent), entrada_(std::move(entrada)), resultado_(std::make_shared<std::optional<CobroConfirmado>>())
{
    setObjectName(QStringLiteral("confirmarVentaDialog"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    col->addWidget(construirResumen());
    col->addWidget(construirTipo());
    // The breakdown starts for the full total in cash mode; `pagos_` is seeded from it before any
    // change signal.
    desglose_ = new DesglosePagos(entrada_.total, false, this);
    pagos_ = desglose_->pagos();
    connect(desglose_, &DesglosePagos::cambiado, this, &ConfirmarVentaDialog::alCambiarPagos);
    col->addWidget(desglose_);
    // The cash received and the credit term share one zone as tall as the taller of them (with the
    // shortfall warning showing): typing, or switching the sale type, never moves the buttons.
    auto *zona = new QWidget(this);
    zona->setObjectName(QStringLiteral("zonaPago"));
    auto *cz = new QVBoxLayout(zona);
    cz->setContentsMargins(0, 0, 0, 0);
    cz->setSpacing(16);
    cz->addWidget(construirRecibido());
    cz->addWidget(construirCredito());
    cz->addStretch(1);
    col->addWidget(zona);
    // The invoice row exists only when electronic invoicing is available. Otherwise
    // `filaFacturar_` stays null, which later code checks.
    if (entrada_.feDisponible) {
        filaFacturar_ = new FilaCasilla(QStringLiteral("Facturar electrónicamente"), [this] { setFacturar(!facturar_); }, this);
        col->addWidget(filaFacturar_);
    }
    filaImprimir_ = new FilaCasilla(QStringLiteral("Imprimir recibo"), [this] { setImprimir(!imprimir_); }, this);
    col->addWidget(filaImprimir_);
    const auto alto = [](QWidget *w) {
        // Height measured at `kAncho - 48`, using height-for-width when the layout wraps text.
        const int ancho = kAncho - 48;
        return w->layout()->hasHeightForWidth() ? w->layout()->totalHeightForWidth(ancho) : w->layout()->totalSizeHint().height();
    };
    // Both blocks and the warning are shown with a widest-case message so the zone's minimum
    // height covers the taller state; `actualizar()` then hides whatever does not apply.
    bloqueRecibido_->setVisible(true);
    avisoRecibido_->setVisible(true);
    avisoRecibidoTexto_->setText(moneda::montosSinCorte(QStringLiteral("El dinero recibido no alcanza: faltan $ 999.999.999 para cubrir el pago en efectivo de "
                                                                       "$ 999.999.999.")));
    bloqueCredito_->setVisible(true);
    zona->setMinimumHeight(qMax(alto(bloqueRecibido_), alto(bloqueCredito_)));
    actualizar();
}

QWidget *ConfirmarVentaDialog::construirResumen()
{
    // `filasResumen_` is the plain-text copy that `resumen()` returns. Each withholding is shown
    // as a subtraction.
    filasResumen_ = {{QStringLiteral("Subtotal (sin IVA)"), dinero(entrada_.subtotal)}, {QStringLiteral("IVA"), dinero(entrada_.iva)}};
    for (const FilaRetencion &r : entrada_.retenciones)
        filasResumen_.append({QStringLiteral("− ") + r.etiqueta, QStringLiteral("− ") + dinero(r.monto)});
    QList<FilaResumenCobro> filas;
    for (const auto &[etiqueta, valor] : filasResumen_)
        filas.append({etiqueta, valor});
    // The total goes to `cajaResumen` separately from the other rows, but is appended last to
    // `filasResumen_`, so `resumen()` includes it.
    const FilaResumenCobro total{QStringLiteral("TOTAL"), dinero(entrada_.total)};
    filasResumen_.append({total.etiqueta, total.valor});
    return modal_cobro::cajaResumen(filas, total, this);
}

QWidget *ConfirmarVentaDialog::construirTipo()
{
    auto *w = new QWidget(this);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(AppType::etiqueta(QStringLiteral("TIPO DE VENTA"), AppTextStyle::label, &OrvaneColors::text2, w));
    auto *fila = new QHBoxLayout;
    fila->setSpacing(8);
    auto *contado = new PestanaTipo(kContado, [this] { setTipo(kContado); }, w);
    // Without a client, tapping "credit" only shows a warning toast and the sale type stays the
    // same.
    auto *credito = new PestanaTipo(kCredito, [this] {
        if (entrada_.cliente)
            setTipo(kCredito);
        else
            OrvaneToast::warning(this, QStringLiteral("Las ventas a crédito requieren un cliente asignado"));
    }, w);
    fila->addWidget(contado, 1);
    fila->addWidget(credito, 1);
    col->addLayout(fila);
    // `actualizar()` reads this list by position: index 0 is cash, index 1 is credit.
    pestanas_ = {contado, credito};
    return w;
}

QWidget *ConfirmarVentaDialog::construirRecibido()
{
    bloqueRecibido_ = new QWidget(this);
    auto *col = new QVBoxLayout(bloqueRecibido_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto *fila = new QHBoxLayout;
    fila->setSpacing(12);
    recibido_ = modal_cobro::campoRecibido(bloqueRecibido_);
    // Each keystroke in the received field recomputes the change.
    connect(recibido_, &AppTextField::changed, this, &ConfirmarVentaDialog::recalcularCambio);
    fila->addWidget(recibido_, 3);
    auto *cambio = new QWidget(bloqueRecibido_);
    auto *cc = new QVBoxLayout(cambio);
    cc->setContentsMargins(0, 0, 0, 0);
    cc->setSpacing(6);
    cc->addWidget(AppType::etiqueta(QStringLiteral("CAMBIO"), AppTextStyle::label, &OrvaneColors::text2, cambio));
    cambioValor_ = AppType::etiqueta(dinero(Dinero()), AppTextStyle::headline, &OrvaneColors::success, cambio);
    cambioValor_->setObjectName(QStringLiteral("cambio"));
    cc->addWidget(cambioValor_);
    cc->addStretch(1);
    fila->addWidget(cambio, 2);
    col->addLayout(fila);
    avisoRecibido_ = new AppCajaTono(&OrvaneColors::danger, bloqueRecibido_);
    avisoRecibido_->setObjectName(QStringLiteral("avisoRecibido"));
    avisoRecibido_->contenido()->addWidget(new AppIconView(QStringLiteral("warning"), 16, &OrvaneColors::danger, avisoRecibido_), 0,
                                           Qt::AlignTop);
    avisoRecibidoTexto_ = AppType::etiqueta(QString(), AppTextStyle::body, &OrvaneColors::danger, avisoRecibido_);
    avisoRecibidoTexto_->setWordWrap(true);
    avisoRecibido_->contenido()->addWidget(avisoRecibidoTexto_, 1);
    col->addWidget(avisoRecibido_);
    return bloqueRecibido_;
}

QWidget *ConfirmarVentaDialog::construirCredito()
{
    bloqueCredito_ = new QWidget(this);
    auto *col = new QVBoxLayout(bloqueCredito_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto *aviso = new AppCajaTono(&OrvaneColors::info, bloqueCredito_, AppCajaTono::Direccion::columna);
    aviso->setObjectName(QStringLiteral("avisoCredito"));
    aviso->contenido()->setSpacing(2);
    aviso->contenido()->addWidget(AppType::etiqueta(QStringLiteral("Se generará una cuenta por cobrar."), AppTextStyle::title, nullptr, aviso));
    auto *cupo = AppType::etiqueta(moneda::montosSinCorte(textoCupoCredito(entrada_.cliente, qOverload<Dinero>(moneda::formatoMoneda))),
                                AppTextStyle::caption, &OrvaneColors::text2, aviso);
    cupo->setObjectName(QStringLiteral("cupoCredito"));
    cupo->setWordWrap(true);
    aviso->contenido()->addWidget(cupo);
    col->addWidget(aviso);
    plazo_ = new AppTextField(QStringLiteral("PLAZO (DÍAS)"), QStringLiteral("El de Configuración"), bloqueCredito_);
    plazo_->setObjectName(QStringLiteral("plazoDias"));
    // At most 4 digits. The validator shows the message from `errorDiasCredito`, and an empty
    // field shows none.
    plazo_->setInputFormatters({cantidad::EnteroInputFormatter{4}});
    plazo_->setKeyboardType(Qt::ImhDigitsOnly);
    // Empty or 0 is the term of the settings; more than the longest term is said here.
    plazo_->setValidator([](const QString &t) { return errorDiasCredito(t, true).value_or(QString()); });
    // Editing the term reruns `actualizar()`, so the confirm button follows the term's validity.
    connect(plazo_, &AppTextField::changed, this, [this] { actualizar(); });
    col->addWidget(plazo_);
    return bloqueCredito_;
}

// ---- state --------------------------------------------------------------------------------------

void ConfirmarVentaDialog::setTipo(const QString &tipo)
{
    // Credit is refused without a client, and choosing the current type again does nothing.
    if (tipo == kCredito && !entrada_.cliente)
        return;
    if (tipo_ == tipo)
        return;
    tipo_ = tipo;
    // The breakdown is rebuilt for the new mode; payments and change are refreshed from it.
    desglose_->actualizar(entrada_.total, esCredito());
    pagos_ = desglose_->pagos();
    recalcularCambio(recibido_->text());
}

void ConfirmarVentaDialog::alCambiarPagos(const QList<FormaPago> &pagos)
{
    pagos_ = pagos;
    recalcularCambio(recibido_->text());
}

void ConfirmarVentaDialog::recalcularCambio(const QString &texto)
{
    // Change is the received amount minus the cash part, with unparseable text reading 0. For
    // example, 50.000 received against 42.300 in cash gives 7.700; a negative result is shown as
    // 0.
    cambio_ = moneda::parseMoneda(texto).value_or(Dinero()) - efectivoDe(pagos_);
    actualizar();
}

void ConfirmarVentaDialog::setFacturar(bool valor)
{
    facturar_ = valor;
    actualizar();
}

void ConfirmarVentaDialog::setImprimir(bool valor)
{
    imprimir_ = valor;
    actualizar();
}

std::optional<QString> ConfirmarVentaDialog::bloqueo() const
{
    // Returns the first problem in this order: payments, then the credit term, then a cash
    // shortfall. `nullopt` means the sale can be confirmed.
    if (const auto e = validarPagos(pagos_, esCredito(), entrada_.total))
        return e;
    if (esCredito())
        if (const auto e = errorDiasCredito(plazo_->text(), true))
            return e;
    const Dinero efectivo = efectivoDe(pagos_);
    if (efectivo > Dinero()) {
        // An empty or unparseable received amount does not block; only a parsed amount below the
        // cash part does.
        const auto recibido = moneda::parseMoneda(recibido_->text());
        // A total after withholdings may carry cents while the received amount is whole pesos: the
        // cents are shown then, or typing the rounded total would read "faltan $ 0".
        const auto monto = [conCentavos = efectivo.centavos() % 100 != 0](Dinero d) {
            return conCentavos ? moneda::formatoMonedaDecimal(d) : dinero(d);
        };
        if (recibido && *recibido < efectivo)
            return QStringLiteral("El dinero recibido no alcanza: faltan %1 para cubrir el pago en efectivo de %2.")
                .arg(monto(efectivo - *recibido), monto(efectivo));
    }
    return std::nullopt;
}

void ConfirmarVentaDialog::actualizar()
{
    // The `static_cast` depends on `construirTipo` storing exactly two `PestanaTipo` widgets.
    auto *contado = static_cast<PestanaTipo *>(pestanas_.value(0));
    auto *credito = static_cast<PestanaTipo *>(pestanas_.value(1));
    contado->fijar(!esCredito(), true);
    credito->fijar(esCredito(), entrada_.cliente.has_value());

    const Dinero efectivo = efectivoDe(pagos_);
    bloqueRecibido_->setVisible(efectivo > Dinero());
    cambioValor_->setText(dinero(cambio_.esNegativo() ? Dinero() : cambio_));
    const auto recibido = moneda::parseMoneda(recibido_->text());
    // When short, `bloqueo()` always returns a message (this shortfall or an earlier error), so
    // dereferencing it is valid.
    const bool corto = efectivo > Dinero() && recibido && *recibido < efectivo;
    avisoRecibidoTexto_->setText(corto ? moneda::montosSinCorte(*bloqueo()) : QString());
    avisoRecibido_->setVisible(corto);
    bloqueCredito_->setVisible(esCredito());
    // Revalidates the term so its error shows or clears with the current text.
    plazo_->validar();

    // The note explains the outcome: no client means no invoice; otherwise it follows the toggle.
    if (filaFacturar_) {
        QString nota;
        if (!entrada_.cliente)
            nota = QStringLiteral("Sin cliente identificado la venta no va a la DIAN. Elige un cliente para facturar.");
        else if (facturar_)
            nota = QStringLiteral("Se emitirá factura electrónica ante la DIAN.");
        else
            nota = QStringLiteral("La venta se registra sin factura electrónica.");
        filaFacturar_->fijar(facturar_, nota);
    }
    filaImprimir_->fijar(imprimir_, imprimir_ ? QStringLiteral("Se abrirá el diálogo de impresión al confirmar.")
                                              : QStringLiteral("La venta queda guardada; puedes reimprimirla luego desde el historial."));
    // `confirmar_` is still null during the constructor's calls.
    if (confirmar_)
        confirmar_->setEnabled(!bloqueo());
    emit actualizado();
}

CobroConfirmado ConfirmarVentaDialog::cobro() const
{
    CobroConfirmado c;
    c.tipoVenta = tipo_;
    // The payment method comes from the same builder that produces the request fields, so both
    // agree.
    const QJsonObject campos = desglose_pagos::camposPagoParaBody(pagos_, esCredito(), entrada_.total);
    c.metodoPago = campos.value(QStringLiteral("metodo_pago")).toString();
    // The received amount is reported only for non-credit sales with a positive cash part, and the
    // change only when it is.
    if (!esCredito() && efectivoDe(pagos_) > Dinero())
        c.efectivoRecibido = moneda::parseMoneda(recibido_->text());
    if (esCredito()) {
        bool ok = false;
        const int dias = plazo_->text().trimmed().toInt(&ok);
        if (ok)
            c.diasCredito = dias;
    }
    if (c.efectivoRecibido)
        c.cambio = cambio_;
    // Invoicing is requested whenever availability is unknown, or when it is available and ticked.
    c.facturarElectronicamente = entrada_.feDesconocida || (entrada_.feDisponible && facturar_);
    c.imprimir = imprimir_;
    // Individual payments are attached only when the request fields include `"pagos"`.
    if (campos.contains(QStringLiteral("pagos")))
        c.pagos = pagos_;
    return c;
}

QCoro::Task<> ConfirmarVentaDialog::confirmar(QPointer<ConfirmarVentaDialog> d)
{
    // The block is rechecked here because the action can run after the state changed.
    if (!d || d->bloqueo())
        co_return;
    const CobroConfirmado cobro = d->cobro();
    // The list is copied before the await, since the dialog may be deleted while the prompt is
    // open.
    const QStringList sinExistencia = d->entrada_.sinExistencia;
    if (!sinExistencia.isEmpty()) {
        const bool seguir = co_await confirmar_venta::confirmarVentaEnNegativo(d, sinExistencia);
        // `d` is rechecked after the await because the dialog may have closed meanwhile.
        if (!seguir || !d)
            co_return;
    }
    if (!d)
        co_return;
    *d->resultado_ = cobro;
    AppModal::cerrar(d, true);
}

// ---- for tests ----------------------------------------------------------------------------------

QWidget *ConfirmarVentaDialog::pestana(const QString &tipo) const
{
    // Tabs are matched by object name, which equals their label.
    for (QWidget *p : pestanas_)
        if (p->objectName() == tipo)
            return p;
    return nullptr;
}

QWidget *ConfirmarVentaDialog::filaFacturar() const { return filaFacturar_; }
QWidget *ConfirmarVentaDialog::filaImprimir() const { return filaImprimir_; }
QString ConfirmarVentaDialog::textoCambio() const { return cambioValor_->text(); }
QString ConfirmarVentaDialog::notaFacturar() const { return filaFacturar_ ? filaFacturar_->nota() : QString(); }
QString ConfirmarVentaDialog::notaImprimir() const { return filaImprimir_->nota(); }
// Returns empty while the warning is hidden; otherwise it returns the warning text passed through
// `montosConEspacio`.
QString ConfirmarVentaDialog::avisoRecibido() const { return avisoRecibido_->isHidden() ? QString() : moneda::montosConEspacio(avisoRecibidoTexto_->text()); }
QList<QPair<QString, QString>> ConfirmarVentaDialog::resumen() const { return filasResumen_; }
