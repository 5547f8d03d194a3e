/*
 * Builds and runs the modal that adds or edits one line of a sale document. It shows the stock
 * availability, a choice between whole units and retail fractions, the quantity in the chosen
 * form, and the line total with its margin. Every value lives in the EditorLinea e_. Each field's
 * change writes its text into e_ and calls pintar(), which redraws the marks, the row visibility,
 * the rewritten texts and the confirm button's state from e_. show() creates the body and its
 * Cancel and confirm buttons, paints once, and resolves to a LineaCarrito only when
 * confirmarSiSePuede closes the modal with the editor's JSON.
 */
#include "widgets/ventas/linea_documento_modal.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "utils/formato_entrada.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_opcion.h"
#include "widgets/shared/app_text_field.h"

namespace {
// One half of the mode selector: a title and a price under it; accent while selected.
class MitadModo : public AppOpcion {
public:
    // The title label is kept in titulo_ so a selection change can recolour it; the price label is
    // never restyled after construction.
    MitadModo(const QString &titulo, const QString &precio, std::function<void()> alElegir, QWidget *parent = nullptr)
        : AppOpcion(std::move(alElegir), parent)
    {
        setAccessibleName(titulo);
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(14, 10, 14, 10);
        col->setSpacing(2);
        titulo_ = AppType::etiqueta(titulo, AppTextStyle::title, nullptr, this);
        col->addWidget(titulo_);
        col->addWidget(AppType::etiqueta(precio, AppTextStyle::caption, nullptr, this));
    }

protected:
    void alCambiarSeleccion() override
    {
        // The title is accent while seleccionada() holds and text1 otherwise; the price keeps its
        // caption colour.
        AppType::aplicar(titulo_, AppTextStyle::title, seleccionada() ? &OrvaneColors::accent : &OrvaneColors::text1);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        pintarCaja(p, 10, 1.5);
    }

private:
    QLabel *titulo_;
};

QHBoxLayout *fila(QWidget *w, int espacio = 8)
{
    // Horizontal layout installed directly on w with no margins, used by every row in this file.
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(espacio);
    return h;
}

// A view beside a field, centred on the field's box (not on the box and its error text).
QWidget *alLadoDe(AppTextField *campo, QWidget *vista)
{
    // The wrapper's height is pinned to the field box's size hint and recomputed on each theme
    // change. AlignVCenter therefore centres the view against the box even when error text below
    // the box makes the field taller.
    auto *w = new QWidget(campo->parentWidget());
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(vista, 0, Qt::AlignVCenter);
    alCambiarTema(w, [w, campo] { w->setFixedHeight(campo->caja()->sizeHint().height()); });
    return w;
}

QString colorCss(const QColor &c)
{
    // #RRGGBB without alpha, for style sheets and rich-text spans.
    return c.name(QColor::HexRgb);
}
}

QString LineaDocumentoModal::tituloPara(bool esEdicion, const QJsonObject &item, const TextosLineaDocumento &textos)
{
    if (!esEdicion)
        return textos.tituloAgregar;
    // Adding always uses the caller's title. Editing picks its wording from tipo_item, and any
    // value other than "servicio" counts as a product.
    return item.value(QStringLiteral("tipo_item")).toString() == QLatin1String("servicio") ? QStringLiteral("Editar servicio")
                                                                                          : QStringLiteral("Editar producto");
}

QCoro::Task<std::optional<LineaCarrito>> LineaDocumentoModal::show(QWidget *contexto, bool esEdicion, QJsonObject item,
                                                                   QList<ItemCatalogo> catalogo, PermiteNegativo permiteNegativo,
                                                                   TextosLineaDocumento textos)
{
    // pc lets the button lambdas and the deferred focus check that the body still exists before
    // touching it.
    auto *cuerpo = new LineaDocumentoModal(EditorLinea(esEdicion, item, catalogo), std::move(permiteNegativo), textos);
    QPointer<LineaDocumentoModal> pc(cuerpo);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pc] {
                                          if (pc)
                                              AppModal::cerrar(pc);
                                      }});
    cancelar->setObjectName(QStringLiteral("cancelarLinea"));
    // confirmar_ is assigned only here, after the constructor has run, so the constructor's theme
    // callback skips painting until this button exists.
    cuerpo->confirmar_ = AppButton::primary(esEdicion ? QStringLiteral("Actualizar") : QStringLiteral("Agregar"),
                                            {.icono = esEdicion ? QStringLiteral("check") : QStringLiteral("plus"),
                                             .onPressed = [pc] {
                                                 if (pc)
                                                     pc->confirmarSiSePuede();
                                             }});
    cuerpo->confirmar_->setObjectName(QStringLiteral("confirmarLinea"));
    // First paint, now that confirmar_ exists, so the button's enabled state already reflects the
    // initial editor.
    cuerpo->pintar();
    // The quantity is what a cashier changes first.
    QTimer::singleShot(0, cuerpo, [pc] {
        if (!pc)
            return;
        // Deferred to the event loop so it runs after the modal has taken the body. It focuses the
        // field pintar shows: entera_ by unit, or decimal_ or denominador_ in retail depending on
        // the form. The text is selected so that typing replaces it.
        AppTextField *f = pc->e_.modoMenudeo() ? (pc->e_.formaDecimal() ? pc->decimal_ : pc->denominador_) : pc->entera_;
        f->lineEdit()->setFocus();
        f->lineEdit()->selectAll();
    });
    const QVariant r = co_await AppModal::show(contexto, tituloPara(esEdicion, item, textos), cuerpo,
                                               {.actions = {cancelar, cuerpo->confirmar_},
                                                .barrierDismissible = false,
                                                .subtitle = item.value(QStringLiteral("nombre")).toString(),
                                                .width = 440});
    // Cancel closes the modal without a value, so any result that is not a JSON object means the
    // line was abandoned.
    if (r.typeId() != QMetaType::QJsonObject)
        co_return std::nullopt;
    co_return LineaCarrito::fromJson(r.toJsonObject());
}

LineaDocumentoModal::LineaDocumentoModal(EditorLinea editor, PermiteNegativo permiteNegativo, const TextosLineaDocumento &textos,
                                         QWidget *parent)
    : QWidget(parent), e_(std::move(editor)), permiteNegativo_(std::move(permiteNegativo))
{
    // Builds the availability row, the optional selector, the quantity, a divider and the totals,
    // in that order; each field takes its initial text from e_.
    setObjectName(QStringLiteral("lineaDocumento"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);

    // Availability.
    auto *dispo = new QWidget(this);
    auto *h = fila(dispo, 8);
    punto_ = new QLabel(QStringLiteral("●"), dispo);
    punto_->setObjectName(QStringLiteral("puntoStock"));
    disponibilidad_ = AppType::etiqueta(QString(), AppTextStyle::body, nullptr, dispo);
    disponibilidad_->setObjectName(QStringLiteral("disponibilidad"));
    disponibilidad_->setTextFormat(Qt::RichText);
    disponibilidad_->setWordWrap(true);
    h->addWidget(punto_, 0, Qt::AlignTop);
    h->addWidget(disponibilidad_, 1);
    // Services carry no stock dot; only the availability text is shown for them.
    punto_->setVisible(!e_.esServicio());
    col->addWidget(dispo);

    // The unit/retail selector exists only for goods that allow retail. Without it mitades_ stays
    // empty and pintar skips the selection step.
    if (e_.permiteMenudeo() && !e_.esServicio())
        col->addWidget(construirSelector());
    col->addWidget(construirCantidad());

    auto *divisor = new QWidget(this);
    divisor->setFixedHeight(1);
    divisor->setObjectName(QStringLiteral("divisor"));
    col->addWidget(divisor);
    alCambiarTema(divisor, [divisor] {
        divisor->setStyleSheet(QStringLiteral("background: %1;").arg(colorCss(OrvaneColors::c().borderSubtle)));
    });
    col->addWidget(construirTotales(textos.etiquetaTotal));

    // Repaints on theme change, but only once show() has set confirmar_, because pintar updates
    // that button.
    alCambiarTema(this, [this] {
        if (confirmar_)
            pintar();
    });
}

QWidget *LineaDocumentoModal::construirSelector()
{
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("selectorModo"));
    auto *h = fila(w, 10);
    // Choosing a half switches the editor's mode and repaints so the matching quantity row becomes
    // visible. It then focuses that row's field.
    auto *porUnidad = new MitadModo(QStringLiteral("Por ") + e_.unidad(), moneda::formatoMoneda(e_.precioCatalogo()),
                                    [this] {
                                        e_.setModoMenudeo(false);
                                        pintar();
                                        entera_->lineEdit()->setFocus();
                                    },
                                    w);
    porUnidad->setObjectName(QStringLiteral("modoEmpaque"));
    auto *menudeo = new MitadModo(QStringLiteral("Al menudeo"), moneda::formatoMoneda(e_.precioPorFraccion()) + QStringLiteral(" / fracc."),
                                  [this] {
                                      e_.setModoMenudeo(true);
                                      pintar();
                                      (e_.formaDecimal() ? decimal_ : denominador_)->lineEdit()->setFocus();
                                  },
                                  w);
    menudeo->setObjectName(QStringLiteral("modoMenudeo"));
    h->addWidget(porUnidad, 1);
    h->addWidget(menudeo, 1);
    mitades_ = {porUnidad, menudeo};
    return w;
}

QWidget *LineaDocumentoModal::construirCantidad()
{
    auto *w = new QWidget(this);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    etiquetaCantidad_ = AppType::etiqueta(QString(), AppTextStyle::label, nullptr, w);
    col->addWidget(etiquetaCantidad_);

    // Packaged: − [n] +
    filaEntera_ = new QWidget(w);
    auto *h = fila(filaEntera_, 8);
    entera_ = new AppTextField(QString(), QString(), filaEntera_);
    entera_->setObjectName(QStringLiteral("cantidad"));
    entera_->setInputFormatters({cantidad::EnteroInputFormatter{13}});
    entera_->setKeyboardType(Qt::ImhDigitsOnly);
    entera_->lineEdit()->setAlignment(Qt::AlignCenter);
    entera_->lineEdit()->setFont(AppType::fuente(QStringLiteral("Inter"), 20, 700));
    entera_->setText(e_.cantidadTexto());
    // Each edit goes into the editor first; pintar then re-derives the total, the margin and the
    // marks from it.
    connect(entera_, &AppTextField::changed, this, [this](const QString &t) {
        e_.setCantidad(t);
        pintar();
    });
    // A − or + icon button, wrapped by alLadoDe so it lines up with entera_'s box rather than the
    // whole field.
    const auto boton = [this](const QString &icono, const QString &nombre, const QString &id, std::function<void()> f) {
        auto *b = OrvanePressable::botonIcono({.icono = icono, .estilo = EstiloIcono::bold, .tam = 18, .color = &OrvaneColors::text1,
                                               .radio = 10, .padding = 12, .tooltip = nombre, .tamMinimo = true, .onTap = std::move(f)});
        b->setObjectName(id);
        return alLadoDe(entera_, b);
    };
    h->addWidget(boton(QStringLiteral("minus"), QStringLiteral("Menos"), QStringLiteral("menos"), [this] {
                     // The editor steps the quantity, and pintar writes the new text back into
                     // entera_ through escribir.
                     e_.menos();
                     pintar();
                 }),
                 0, Qt::AlignTop);
    h->addWidget(entera_, 1, Qt::AlignTop);
    h->addWidget(boton(QStringLiteral("plus"), QStringLiteral("Más"), QStringLiteral("mas"), [this] {
                     e_.mas();
                     pintar();
                 }),
                 0, Qt::AlignTop);
    col->addWidget(filaEntera_);

    const auto deUnidad = [this](QWidget *padre) {
        return AppType::etiqueta(QStringLiteral("de ") + e_.unidad(), AppTextStyle::bodyMuted, nullptr, padre);
    };

    // The two retail forms: 1 / [X] de <unidad> (Decimal) and [0,5] de <unidad> (Fracción). Each row
    // is its field, the unit and the chip that switches to the other form.
    const auto filaMenudeo = [this, w, col, &deUnidad](AppTextField *&campo, const QString &nombre, const QString &hint,
                                                  InputFormatter formato, Qt::InputMethodHints teclado, int ancho,
                                                  const QString &texto, void (EditorLinea::*escribir)(const QString &),
                                                  const QString &otraForma, const QString &nombreChip, bool esDecimal) {
        // campo is a reference to the member pointer, so the caller's denominador_ or decimal_ is
        // set here. escribir is the EditorLinea setter that receives the field's text.
        auto *f = new QWidget(w);
        auto *h = fila(f, 10);
        campo = new AppTextField(QString(), hint, f);
        campo->setObjectName(nombre);
        campo->setInputFormatters({std::move(formato)});
        campo->setKeyboardType(teclado);
        campo->setText(texto);
        campo->setFixedWidth(ancho);
        connect(campo, &AppTextField::changed, this, [this, escribir](const QString &t) {
            (e_.*escribir)(t);
            pintar();
        });
        // Only the fraction form reads as "1 / [X]"; the decimal form starts directly with its
        // field.
        if (!esDecimal)
            h->addWidget(alLadoDe(campo, AppType::etiqueta(QStringLiteral("1 /"), AppTextStyle::title)), 0, Qt::AlignTop);
        h->addWidget(campo, 0, Qt::AlignTop);
        h->addWidget(alLadoDe(campo, deUnidad(nullptr)), 0, Qt::AlignTop);
        h->addStretch(1);
        // The chip flips to the other form and focuses that form's field. From the fraction row it
        // focuses decimal_, and from the decimal row it focuses denominador_.
        auto *chip = AppButton::secondary(otraForma, {.onPressed = [this, esDecimal] {
                                              e_.setFormaDecimal(!esDecimal);
                                              pintar();
                                              (esDecimal ? denominador_ : decimal_)->lineEdit()->setFocus();
                                          },
                                          .small = true});
        chip->setObjectName(nombreChip);
        h->addWidget(alLadoDe(campo, chip), 0, Qt::AlignTop);
        col->addWidget(f);
        return f;
    };
    // Both retail rows are always built, even when the selector is absent; pintar shows at most
    // one of them.
    filaFraccion_ = filaMenudeo(denominador_, QStringLiteral("denominador"), QString(), SoloDigitosFormatter{6}, Qt::ImhDigitsOnly, 120,
                                e_.denominadorTexto(), &EditorLinea::setDenominador, QStringLiteral("Decimal"),
                                QStringLiteral("formaDecimal"), false);
    filaDecimal_ = filaMenudeo(decimal_, QStringLiteral("decimal"), QStringLiteral("0,5"), cantidad::CantidadInputFormatter{},
                               Qt::ImhFormattedNumbersOnly, 160, e_.decimalTexto(), &EditorLinea::setDecimal, QStringLiteral("Fracción"),
                               QStringLiteral("formaFraccion"), true);

    // All three quantity fields show the editor's quantity error as their validator text. On
    // submit they call confirmarSiSePuede, which does nothing while the line cannot be confirmed.
    for (AppTextField *f : {entera_, denominador_, decimal_}) {
        f->setValidator([this](const QString &) { return e_.errorCantidad().value_or(QString()); });
        connect(f, &AppTextField::submitted, this, &LineaDocumentoModal::confirmarSiSePuede);
    }
    return w;
}

QWidget *LineaDocumentoModal::construirTotales(const QString &etiquetaTotal)
{
    auto *w = new QWidget(this);
    auto *h = fila(w, 12);

    total_ = new AppTextField(etiquetaTotal, QString(), w);
    total_->setObjectName(QStringLiteral("total"));
    total_->setPrefix(AppType::etiqueta(QStringLiteral("$"), AppTextStyle::title, &OrvaneColors::text3));
    total_->setInputFormatters({moneda::MonedaInputFormatter{}});
    total_->setKeyboardType(Qt::ImhDigitsOnly);
    total_->lineEdit()->setFont(AppType::fuente(QStringLiteral("Inter"), 16, 700));
    total_->setText(e_.totalTexto());
    // The validator returns an empty string when the editor reports no total error.
    total_->setValidator([this](const QString &) { return e_.errorTotal().value_or(QString()); });
    connect(total_, &AppTextField::changed, this, [this](const QString &t) {
        e_.setTotal(t);
        pintar();
    });
    connect(total_, &AppTextField::submitted, this, &LineaDocumentoModal::confirmarSiSePuede);
    h->addWidget(total_, 3, Qt::AlignTop);

    margen_ = new AppTextField(QStringLiteral("MARGEN"), QString(), w);
    margen_->setObjectName(QStringLiteral("margen"));
    margen_->setKeyboardType(Qt::ImhFormattedNumbersOnly);
    margen_->setText(e_.margenTexto());
    // When the editor reports no margin, the field is disabled and shows the hint instead of the %
    // suffix.
    if (e_.margenHabilitado())
        margen_->setSuffix(AppType::etiqueta(QStringLiteral("%"), AppTextStyle::bodyMuted));
    else
        margen_->setHint(QStringLiteral("Sin costo registrado"));
    margen_->setEnabled(e_.margenHabilitado());
    connect(margen_, &AppTextField::changed, this, [this](const QString &t) {
        e_.setMargen(t);
        pintar();
    });
    connect(margen_, &AppTextField::submitted, this, &LineaDocumentoModal::confirmarSiSePuede);
    h->addWidget(margen_, 2, Qt::AlignTop);
    return w;
}

bool LineaDocumentoModal::negativoPermitido() const
{
    // With no callback, negatives are never allowed. The callback is asked on every call, so its
    // answer can change between paints.
    return permiteNegativo_ && permiteNegativo_();
}

QString LineaDocumentoModal::textoDisponibilidad() const
{
    return e_.textoDisponibilidad(negativoPermitido());
}

void LineaDocumentoModal::escribir(AppTextField *campo, const QString &texto)
{
    // Writes only when the text differs. A field the user is typing in already matches the editor,
    // so it is not rewritten and keeps its caret.
    if (campo->text() != texto)
        campo->setText(texto);
}

void LineaDocumentoModal::pintar()
{
    const OrvaneColors &c = OrvaneColors::c();
    const bool negativo = negativoPermitido();
    // Maps the editor's marks to theme colours; ninguna falls back to text2.
    const auto colorDe = [&c](EditorLinea::Marca m) {
        switch (m) {
        case EditorLinea::Marca::ok: return c.success;
        case EditorLinea::Marca::aviso: return c.warning;
        case EditorLinea::Marca::error: return c.danger;
        case EditorLinea::Marca::ninguna: break;
        }
        return c.text2;
    };

    // Availability: the stock, then the mark of a quantity beyond it.
    const EditorLinea::Marca marca = e_.marcaDisponibilidad(negativo);
    // The dot uses success while the stock is above zero and danger at zero or below.
    punto_->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(e_.stockDisponible() > 0 ? c.success : c.danger)));
    const QString texto = e_.textoDisponibilidad(negativo);
    // The text after " · " is the mark. For example, "A · B" gives "A" in text2 followed by a bold
    // "· B" in the mark's colour, because mid(corte + 1) keeps the middle dot. Both parts are
    // escaped since the label renders rich text.
    const int corte = texto.indexOf(QStringLiteral(" · "));
    QString html = (corte < 0 ? texto : texto.left(corte)).toHtmlEscaped();
    if (corte >= 0)
        html += QStringLiteral(" <span style=\"color:%1; font-weight:600;\">%2</span>").arg(colorCss(colorDe(marca)), texto.mid(corte + 1).toHtmlEscaped());
    disponibilidad_->setText(QStringLiteral("<span style=\"color:%1;\">%2</span>").arg(colorCss(c.text2), html));

    // mitades_ holds the two halves only when construirSelector ran.
    if (mitades_.size() == 2) {
        static_cast<MitadModo *>(mitades_[0])->setSeleccionada(!e_.modoMenudeo());
        static_cast<MitadModo *>(mitades_[1])->setSeleccionada(e_.modoMenudeo());
    }
    etiquetaCantidad_->setText(e_.modoMenudeo() ? QStringLiteral("CANTIDAD A VENDER") : QStringLiteral("CANTIDAD"));
    // Exactly one quantity row is visible: the whole-unit row outside retail, and the fraction or
    // decimal row in retail depending on formaDecimal().
    filaEntera_->setVisible(!e_.modoMenudeo());
    filaFraccion_->setVisible(e_.modoMenudeo() && !e_.formaDecimal());
    filaDecimal_->setVisible(e_.modoMenudeo() && e_.formaDecimal());

    // The texts the editor rewrote (a mode switch, a margin, the minus and plus buttons).
    escribir(entera_, e_.cantidadTexto());
    escribir(total_, e_.totalTexto());
    escribir(margen_, e_.margenTexto());

    // Only the visible quantity field is validated and marked; the hidden ones keep whatever marks
    // they had.
    const EditorLinea::Marca mc = e_.marcaCantidad(negativo);
    AppTextField *cantidad = e_.modoMenudeo() ? (e_.formaDecimal() ? decimal_ : denominador_) : entera_;
    for (AppTextField *f : {entera_, denominador_, decimal_}) {
        if (f != cantidad)
            continue;
        f->validar();
        f->caja()->setError(mc == EditorLinea::Marca::error);
        f->caja()->setAviso(mc == EditorLinea::Marca::aviso);
    }
    total_->validar();
    // The editor decides under the current negative-stock policy, and the same check guards
    // confirmarSiSePuede.
    if (confirmar_)
        confirmar_->setEnabled(e_.puedeConfirmar(negativo));
}

void LineaDocumentoModal::confirmarSiSePuede()
{
    // Checked again because a field's submit reaches here regardless of the button's enabled
    // state.
    if (!e_.puedeConfirmar(negativoPermitido()))
        return;
    // The editor's confirmed JSON becomes the modal's result, which show() turns into a
    // LineaCarrito.
    AppModal::cerrar(this, QVariant::fromValue(e_.confirmar().json));
}
