/*
 * Builds the kit's text inputs: a labelled field with validation and formatters (AppTextField), a
 * search bar that emits its search after a pause in typing (AppSearchBar), and a picker-style
 * search field (AppSearchField). All three draw their editor inside CajaCampo, a rounded box whose
 * outline follows the disabled, error, warning, focus and hover state. Focus reaches the box
 * through event filters on the editors, not through the editors themselves. Line edits can run a
 * chain of input formatters through a QValidator that rewrites each edit in place and reports a
 * warning once the edit has finished. Editors take their colours from the theme palette and are
 * restyled on theme change through alCambiarTema.
 */
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/pista_entera.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QPointer>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QValidator>
#include <QVBoxLayout>

#include "theme/app_theme.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_icon_view.h"

namespace {
// Runs the formatters on every change of the line edit's text; remembers the last accepted value as
// "before" for the next edit.
class ValidadorFormato : public QValidator {
public:
    // The validator is parented to the line edit, so it is destroyed with it; the line edit's text
    // and cursor at install time become the first "before" the formatters see.
    ValidadorFormato(QList<InputFormatter> f, QLineEdit *campo, std::function<void(const QString &)> avisar)
        : QValidator(campo), formateadores_(std::move(f)), avisar_(std::move(avisar)),
          anterior_{campo->text(), campo->cursorPosition()}
    {
    }
    // QLineEdit::setText runs the validator too: a text set by the program is taken as it is.
    void fijar(QLineEdit *campo, const QString &texto)
    {
        // While programa_ is set, validate() returns Acceptable untouched; afterwards anterior_
        // takes what the line edit really holds, so the next user edit is compared against the
        // program's text.
        programa_ = true;
        campo->setText(texto);
        programa_ = false;
        anterior_ = {campo->text(), campo->cursorPosition()};
    }
    // Each formatter gets the last accepted edit and the edit so far, and its result feeds the
    // next one; when several warn, the last warning wins. The result is always Acceptable: the
    // edit is never refused, only rewritten through input and pos. anterior_ is mutable because
    // validate() is const.
    State validate(QString &input, int &pos) const override
    {
        if (programa_)
            return Acceptable;
        EdicionTexto r{input, pos};
        QString aviso;
        for (const auto &f : formateadores_) {
            r = f(anterior_, r);
            if (!r.aviso.isEmpty())
                aviso = r.aviso;
        }
        input = r.texto;
        // The cursor is clamped to the final text: a formatter that returns cursor 12 for a
        // 10-character text leaves it at 10.
        pos = qBound(0, r.cursor, int(r.texto.size()));
        anterior_ = {input, pos};
        // The single shot is bound to the line edit as context object, so the warning is dropped
        // if the line edit is destroyed before it runs.
        if (!aviso.isEmpty() && avisar_) {
            // Said after the line edit has finished this edit.
            QTimer::singleShot(0, parent(), [f = avisar_, aviso] { f(aviso); });
        }
        return Acceptable;
    }

private:
    QList<InputFormatter> formateadores_;
    std::function<void(const QString &)> avisar_;
    mutable EdicionTexto anterior_;
    bool programa_ = false;
};

// Channels and alpha are all 0–255 integers, e.g. an opaque red gives "rgba(255,0,0,255)".
QString css(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Transparent, frameless editor text in the palette in effect (calling it again changes font and role).
void estilarEditor(QWidget *editor, const QFont &fuente, RolColor rolTexto = &OrvaneColors::text1)
{
    // The role is kept as its index in OrvaneColors::roles() on the widget itself, so the theme
    // callback always reads the latest role; an index outside the list falls back to text1 through
    // value()'s default.
    editor->setProperty("_rolEditor", int(OrvaneColors::roles().indexOf(rolTexto)));
    editor->setFont(fuente);
    auto aplicar = [editor] {
        const OrvaneColors &c = OrvaneColors::c();
        const QColor texto = c.*(OrvaneColors::roles().value(editor->property("_rolEditor").toInt(), &OrvaneColors::text1));
        editor->setStyleSheet(QStringLiteral("background: transparent; border: none; padding: 0; margin: 0; color: %1;"
                                             " selection-background-color: %2; selection-color: %3;")
                                  .arg(css(texto), css(c.accentSoft), css(c.text1)));
        QPalette p = editor->palette();
        p.setColor(QPalette::PlaceholderText, c.text4);
        p.setColor(QPalette::Text, texto);
        editor->setPalette(p);
    };
    // The theme hook is connected once per editor; later calls only change the stored font and
    // role and reapply, since the connected lambda reads the property each time.
    if (editor->property("_estiloConectado").toBool()) {
        aplicar();
        return;
    }
    editor->setProperty("_estiloConectado", true);
    alCambiarTema(editor, aplicar);
}
}

// An earlier ValidadorFormato is deleted first, so repeated installs do not pile up validators
// parented to the line edit; an empty list removes the validator altogether.
void instalarFormateadores(QLineEdit *campo, QList<InputFormatter> formateadores, std::function<void(const QString &)> avisar)
{
    if (auto *viejo = dynamic_cast<const ValidadorFormato *>(campo->validator()))
        delete viejo;
    if (formateadores.isEmpty()) {
        campo->setValidator(nullptr);
        return;
    }
    // The default closure may run on a later event-loop turn, so it holds the line edit through a
    // QPointer and does nothing once it is gone.
    if (!avisar) {
        // A bare line edit says it in a tooltip under itself.
        QPointer<QLineEdit> l(campo);
        avisar = [l](const QString &aviso) {
            if (l)
                QToolTip::showText(l->mapToGlobal(QPoint(0, l->height())), aviso, l);
        };
    }
    campo->setValidator(new ValidadorFormato(std::move(formateadores), campo, std::move(avisar)));
}

// ---------------------------------------------------------------- CajaCampo

CajaCampo::CajaCampo(QWidget *parent) : QWidget(parent)
{
    // Without WA_Hover the enter and leave events that drive the hover outline are not delivered.
    setAttribute(Qt::WA_Hover);
}

void CajaCampo::setError(bool error)
{
    error_ = error;
    update();
}

void CajaCampo::setAviso(bool aviso)
{
    aviso_ = aviso;
    update();
}

void CajaCampo::setEnfocado(bool enfocado)
{
    foco_ = enfocado;
    update();
}

void CajaCampo::enterEvent(QEnterEvent *)
{
    hover_ = true;
    update();
}

void CajaCampo::leaveEvent(QEvent *)
{
    hover_ = false;
    update();
}

void CajaCampo::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(e);
}

// The first match wins: disabled, then error, then warning, then focus, then hover, then plain. A
// focused field with an error draws danger at 1.5 px; unfocused, at 1 px.
QPair<QColor, qreal> CajaCampo::contorno() const
{
    const OrvaneColors &c = OrvaneColors::c();
    if (!isEnabled())
        return {c.borderSubtle, 1};
    if (error_)
        return {c.danger, foco_ ? 1.5 : 1};
    if (aviso_)
        return {c.warning, foco_ ? 1.5 : 1};
    if (foco_)
        return {c.accent, 1.5};
    if (hover_)
        return {c.borderStrong, 1};
    return {c.border, 1};
}

void CajaCampo::paintEvent(QPaintEvent *)
{
    const OrvaneColors &c = OrvaneColors::c();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 0.75, half the thickest 1.5 px outline, so the stroke stays inside the widget's
    // rect.
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? c.surface : c.surfaceAlt);
    p.drawRoundedRect(r, radio_, radio_);
    // No ring over an error, so only the danger outline shows. Its centre line sits 2.25 inside r
    // and its 3 px pen spans 0.75 to 3.75, starting exactly at the inner edge of a 1.5 px outline;
    // the radius shrinks by 2 to stay roughly concentric.
    if (foco_ && isEnabled() && !error_) {
        // Focus ring: accent at 15 %, 3 px, hugging the outline.
        p.setPen(QPen(conOpacidad(c.accent, 0.15), 3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(2.25, 2.25, -2.25, -2.25), radio_ - 2, radio_ - 2);
    }
    // The outline is drawn after the fill and the ring so it lies on top of both.
    const auto [color, grosor] = contorno();
    p.setPen(QPen(color, grosor));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, radio_, radio_);
}

// ---------------------------------------------------------------- AppTextField

AppTextField::AppTextField(const QString &label, const QString &hint, QWidget *parent) : QWidget(parent), hint_(hint)
{
    // Stacked top to bottom: label, box, error line, warning line; the label is hidden while it is
    // empty.
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    label_ = AppType::etiqueta(label, AppTextStyle::label, nullptr, this);
    label_->setVisible(!label.isEmpty());
    col->addWidget(label_);
    caja_ = new CajaCampo(this);
    filaCaja_ = new QHBoxLayout(caja_);
    filaCaja_->setSpacing(10);
    col->addWidget(caja_);
    errorLabel_ = AppType::etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::danger, this);
    errorLabel_->setObjectName(QStringLiteral("errorCampo"));
    errorLabel_->setWordWrap(true);
    errorLabel_->hide();
    col->addWidget(errorLabel_);
    avisoLabel_ = AppType::etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::warning, this);
    avisoLabel_->setObjectName(QStringLiteral("avisoCampo"));
    avisoLabel_->setWordWrap(true);
    avisoLabel_->hide();
    col->addWidget(avisoLabel_);
    avisoTimer_ = new QTimer(this);
    avisoTimer_->setSingleShot(true);
    // A warning stays for 4 seconds; mostrarAviso() restarts the timer, so a new warning gets its
    // full time.
    avisoTimer_->setInterval(4000);
    connect(avisoTimer_, &QTimer::timeout, avisoLabel_, &QLabel::hide);
    // Rerun on every theme change: the padding and the one-line minimum height come from the
    // theme. A multi-line box has no minimum, so it takes the height of its text area.
    alCambiarTema(this, [this] {
        const int pv = AppTheme::paddingVerticalCampo();
        filaCaja_->setContentsMargins(14, pv, 14, pv);
        // One-line boxes are as tall as the kit's drop-downs and date fields beside them.
        caja_->setMinimumHeight(lineas_ > 1 && !oculto_ ? 0 : AppTheme::altoCaja());
        if (sufijo_)
            sufijo_->setMaximumHeight(AppTheme::altoCaja() - 2 * pv);
    });
    // Last step, because it inserts the editor into filaCaja_ and reads hint_, lineas_ and
    // oculto_.
    construirEditor();
}

// The text is read before the old editor is deleted, so switching between line edit and text area
// keeps the content. An obscured field is always a single line edit, since the echo mode exists
// only there.
void AppTextField::construirEditor()
{
    const QString texto = text();
    delete linea_;
    delete area_;
    linea_ = nullptr;
    area_ = nullptr;
    const bool multilinea = lineas_ > 1 && !oculto_;
    QWidget *editor;
    if (multilinea) {
        area_ = new QPlainTextEdit(caja_);
        area_->setFrameShape(QFrame::NoFrame);
        area_->setPlaceholderText(hint_);
        area_->setPlainText(texto);
        area_->setTabChangesFocus(true);
        area_->document()->setDocumentMargin(0);
        // Height fits exactly lineas_ lines plus 4 px: with 20 px line spacing and 3 lines, 64 px.
        const int alto = QFontMetrics(AppType::fuente(AppTextStyle::body)).lineSpacing() * lineas_ + 4;
        area_->setFixedHeight(alto);
        // Validation reruns only while an error shows, so the error clears as the user fixes it
        // but never appears during the first typing.
        connect(area_, &QPlainTextEdit::textChanged, this, [this] {
            if (!error_.isEmpty())
                validar();
            emit changed(area_->toPlainText());
        });
        editor = area_;
    } else {
        linea_ = new QLineEdit(caja_);
        linea_->setFrame(false);
        linea_->setPlaceholderText(hint_);
        linea_->setEchoMode(oculto_ ? QLineEdit::Password : QLineEdit::Normal);
        linea_->setText(texto);
        // A new line edit needs the formatters installed again; the text area gets none.
        instalarFormateadores(linea_, formateadores_, [this](const QString &a) { mostrarAviso(a); });
        // textEdited fires only on user edits, so text set by the program does not emit changed.
        connect(linea_, &QLineEdit::textEdited, this, [this](const QString &t) {
            if (!error_.isEmpty())
                validar();
            emit changed(t);
        });
        connect(linea_, &QLineEdit::returnPressed, this, [this] { emit submitted(linea_->text()); });
        editor = linea_;
    }
    editor->setInputMethodHints(teclado_);
    editor->installEventFilter(this);
    setFocusProxy(editor);
    estilarEditor(editor, fuenteEditor_.value_or(AppType::fuente(AppTextStyle::body)), rolEditor_);
    // The editor goes after the icon and the prefix when they exist: with both, index 2; with
    // neither, 0.
    filaCaja_->insertWidget((icono_ ? 1 : 0) + (prefijo_ ? 1 : 0), editor, 1);
}

QWidget *AppTextField::editor() const
{
    // Only one of the two exists once construirEditor() has run.
    return linea_ ? static_cast<QWidget *>(linea_) : static_cast<QWidget *>(area_);
}

QString AppTextField::text() const
{
    if (linea_)
        return linea_->text();
    if (area_)
        return area_->toPlainText();
    return {};
}

// Through fijar() the formatters leave the program's text as given and the validator's "before"
// follows it.
void AppTextField::setText(const QString &texto)
{
    if (auto *v = linea_ ? dynamic_cast<const ValidadorFormato *>(linea_->validator()) : nullptr)
        const_cast<ValidadorFormato *>(v)->fijar(linea_, texto);
    else if (linea_)
        linea_->setText(texto);
    else if (area_)
        area_->setPlainText(texto);
}

void AppTextField::setLabel(const QString &label)
{
    label_->setText(label);
    label_->setVisible(!label.isEmpty());
}

QString AppTextField::label() const { return label_->text(); }

void AppTextField::setHint(const QString &hint)
{
    hint_ = hint;
    if (linea_)
        linea_->setPlaceholderText(hint);
    if (area_)
        area_->setPlaceholderText(hint);
}

// The icon is created once and put first in the row; an empty name only hides it, so it still
// counts in construirEditor()'s insert index.
void AppTextField::setIcono(const QString &icono)
{
    if (!icono_) {
        icono_ = new AppIconView(icono, 17, rolIcono_, caja_);
        filaCaja_->insertWidget(0, icono_, 0, Qt::AlignVCenter);
    }
    icono_->setIcono(icono);
    icono_->setVisible(!icono.isEmpty());
}

// Kept so an editor rebuilt later by setObscureText() or setMaxLines() gets the same font and
// role.
void AppTextField::setEstiloEditor(const QFont &fuente, RolColor rolTexto)
{
    fuenteEditor_ = fuente;
    rolEditor_ = rolTexto;
    if (QWidget *e = editor())
        estilarEditor(e, fuente, rolTexto);
}

void AppTextField::setRolIcono(RolColor rol)
{
    rolIcono_ = rol;
    if (icono_)
        icono_->setRol(rol);
}

void AppTextField::setObscureText(bool oculto)
{
    oculto_ = oculto;
    construirEditor();
}

void AppTextField::setMaxLines(int lineas)
{
    // At least one line. The minimum height is also set here, not only in the theme callback, so
    // it follows the change at once.
    lineas_ = qMax(1, lineas);
    caja_->setMinimumHeight(lineas_ > 1 && !oculto_ ? 0 : AppTheme::altoCaja());
    construirEditor();
}

void AppTextField::setKeyboardType(Qt::InputMethodHints tipo)
{
    teclado_ = tipo;
    if (QWidget *e = editor())
        e->setInputMethodHints(tipo);
}

void AppTextField::setValidator(std::function<QString(const QString &)> validador)
{
    validador_ = std::move(validador);
}

void AppTextField::setInputFormatters(QList<InputFormatter> formateadores)
{
    formateadores_ = std::move(formateadores);
    if (linea_)
        instalarFormateadores(linea_, formateadores_, [this](const QString &a) { mostrarAviso(a); });
}

// Besides the visible line, the warning is set as the editor's accessible description.
void AppTextField::mostrarAviso(const QString &aviso)
{
    avisoLabel_->setText(aviso);
    avisoLabel_->show();
    if (QWidget *e = editor())
        e->setAccessibleDescription(aviso);
    avisoTimer_->start();
}

// isVisibleTo(this) reports the warning even while the field itself is not on screen.
QString AppTextField::aviso() const
{
    return avisoLabel_->isVisibleTo(this) ? avisoLabel_->text() : QString();
}

// The field takes ownership: any previous suffix is deleted, and addWidget reparents the new one
// into the box.
void AppTextField::setSuffix(QWidget *sufijo)
{
    delete sufijo_;
    sufijo_ = sufijo;
    if (sufijo_) {
        // It fits inside the box's padding: a field with a button is as tall as the others.
        sufijo_->setMaximumHeight(AppTheme::altoCaja() - 2 * AppTheme::paddingVerticalCampo());
        filaCaja_->addWidget(sufijo_, 0, Qt::AlignVCenter);
    }
}

// The prefix is inserted just before the editor, so it follows the icon when there is one.
void AppTextField::setPrefix(QWidget *prefijo)
{
    delete prefijo_;
    prefijo_ = prefijo;
    if (prefijo_)
        filaCaja_->insertWidget(filaCaja_->indexOf(editor()), prefijo_, 0, Qt::AlignVCenter);
}

void AppTextField::setAutofocus(bool autofocus)
{
    autofocus_ = autofocus;
}

// The hidden error line keeps its height, so showing an error does not push the form down; that
// height follows the caption font on every theme change.
void AppTextField::reservarLineaError()
{
    QSizePolicy sp = errorLabel_->sizePolicy();
    sp.setRetainSizeWhenHidden(true);
    errorLabel_->setSizePolicy(sp);
    alCambiarTema(errorLabel_, [this] { errorLabel_->setMinimumHeight(QFontMetrics(AppType::fuente(AppTextStyle::caption)).height()); });
}

// Runs on the first show only; the focus request waits one event-loop turn so it lands once the
// window is shown.
void AppTextField::showEvent(QShowEvent *)
{
    if (autofocus_) {
        autofocus_ = false;
        QTimer::singleShot(0, this, [this] {
            if (QWidget *e = editor())
                e->setFocus(Qt::OtherFocusReason);
        });
    }
}

void AppTextField::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::EnabledChange) {
        // The box's focus flag is recomputed from the editor's real focus, so a disabled field
        // never keeps the focused look.
        caja_->setEnfocado(isEnabled() && editor() && editor()->hasFocus());
        caja_->update();
    }
    QWidget::changeEvent(e);
}

bool AppTextField::validar()
{
    // No validator, or an empty message, means valid; the message is also what the error line
    // shows.
    error_ = validador_ ? validador_(text()) : QString();
    errorLabel_->setText(error_);
    errorLabel_->setVisible(!error_.isEmpty());
    caja_->setError(!error_.isEmpty());
    return error_.isEmpty();
}

// validar() is called before the && so it is never short-circuited: every field, nested ones
// included (findChildren is recursive), shows its error in one pass.
bool AppTextField::validarFormulario(QWidget *raiz)
{
    bool ok = true;
    const auto campos = raiz->findChildren<AppTextField *>();
    for (AppTextField *c : campos)
        ok = c->validar() && ok;
    return ok;
}

bool AppTextField::eventFilter(QObject *o, QEvent *e)
{
    if (o == linea_ && e->type() == QEvent::KeyPress) {
        // A field that does something with Enter keeps it: the dialog around it does not also run its
        // primary action.
        const auto *k = static_cast<QKeyEvent *>(e);
        // Enter is consumed only when something listens to submitted; with input the validator
        // does not accept, nothing is emitted but the key is still swallowed.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && isSignalConnected(QMetaMethod::fromSignal(&AppTextField::submitted))) {
            if (linea_->hasAcceptableInput())
                emit submitted(linea_->text());
            return true;
        }
    }
    // Focus changes of the editor drive the box's focus look; returning false lets the editor
    // handle every event as usual.
    if (o == editor()) {
        if (e->type() == QEvent::FocusIn)
            caja_->setEnfocado(true);
        else if (e->type() == QEvent::FocusOut)
            caja_->setEnfocado(false);
    }
    return false;
}

// ---------------------------------------------------------------- AppSearchBar

AppSearchBar::AppSearchBar(const QString &hint, QWidget *parent) : QWidget(parent)
{
    fila_ = new QHBoxLayout(this);
    // Full-width bar padding; setEnLinea() drops it for a bar placed inside another row.
    fila_->setContentsMargins(28, 12, 28, 12);
    fila_->setSpacing(8);
    caja_ = new CajaCampo(this);
    auto *fc = new QHBoxLayout(caja_);
    fc->setContentsMargins(14, 10, 10, 10);
    fc->setSpacing(10);
    fc->addWidget(new AppIconView(QStringLiteral("magnifying-glass"), 18, &OrvaneColors::text3, caja_));
    linea_ = new QLineEdit(caja_);
    linea_->setFrame(false);
    linea_->setPlaceholderText(hint);
    linea_->installEventFilter(this);
    estilarEditor(linea_, AppType::fuente(AppTextStyle::body));
    new PistaEntera(linea_, AppType::fuente(AppTextStyle::body));
    fc->addWidget(linea_, 1);
    limpiar_ = OrvanePressable::botonIcono({.icono = QStringLiteral("x"), .tam = 16, .color = &OrvaneColors::text3,
                                            .tinte = &OrvaneColors::text2, .radio = 6, .padding = 2,
                                            .tooltip = QStringLiteral("Limpiar búsqueda"),
                                            .onTap = [this] { limpiar(); }},
                                           caja_);
    limpiar_->setObjectName(QStringLiteral("limpiarBusqueda"));
    // Hidden, the button keeps its room: the bar does not change height as the text comes and goes
    // (which moved, and repainted, everything under it on every keystroke).
    QSizePolicy politica = limpiar_->sizePolicy();
    politica.setRetainSizeWhenHidden(true);
    limpiar_->setSizePolicy(politica);
    limpiar_->hide();
    fc->addWidget(limpiar_);
    fila_->addWidget(caja_, 1);
    // textChanged also follows setText() and clear(), so the clear button's visibility always
    // matches the text; changed and the wait react only to user edits.
    connect(linea_, &QLineEdit::textChanged, this, [this](const QString &t) { limpiar_->setVisible(!t.isEmpty()); });
    connect(linea_, &QLineEdit::textEdited, this, &AppSearchBar::changed);
    // Each user edit restarts the wait, so busqueda fires once, 300 ms after the last keystroke;
    // text set by the program starts no search.
    espera_ = new Espera(std::chrono::milliseconds(300), this);
    connect(espera_, &Espera::vencida, this, [this] { emit busqueda(linea_->text()); });
    connect(linea_, &QLineEdit::textEdited, espera_, &Espera::reiniciar);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AppSearchBar::setEspera(std::chrono::milliseconds espera)
{
    espera_->setIntervalo(espera);
}

QString AppSearchBar::text() const { return linea_->text(); }
void AppSearchBar::setText(const QString &t) { linea_->setText(t); }
void AppSearchBar::addTrailing(QWidget *w) { fila_->addWidget(w); }

// A positive width fixes it; otherwise only the maximum is lifted.
void AppSearchBar::setAncho(int ancho)
{
    if (ancho > 0)
        setFixedWidth(ancho);
    else
        setMaximumWidth(QWIDGETSIZE_MAX);
}

// clear() fires textChanged (hiding the button) but not textEdited, so changed and busqueda are
// emitted here; cancelling the wait keeps an earlier pending search from firing after the empty
// one.
void AppSearchBar::limpiar()
{
    linea_->clear();
    espera_->cancelar();
    emit changed(QString());
    emit busqueda(QString());
}

void AppSearchBar::setEnLinea()
{
    enLinea_ = true;
    fila_->setContentsMargins(0, 0, 0, 0);
    update();
}

void AppSearchBar::paintEvent(QPaintEvent *)
{
    // Inline, the bar paints no background of its own and shows what is behind it.
    if (!enLinea_)
        QPainter(this).fillRect(rect(), OrvaneColors::c().surface);
}

bool AppSearchBar::eventFilter(QObject *o, QEvent *e)
{
    // The line edit's focus changes drive the box's focus outline; the event continues to the line
    // edit.
    if (o == linea_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut))
        caja_->setEnfocado(e->type() == QEvent::FocusIn);
    return false;
}

// ---------------------------------------------------------------- AppSearchField

namespace {
// What a search field's text (and its hint, where it fits) is drawn in.
QFont fuenteBuscador()
{
    // The body font in bold, used both for the text and by the hint helper attached in the
    // constructor.
    QFont f = AppType::fuente(AppTextStyle::body);
    f.setWeight(QFont::Bold);
    return f;
}
}

AppSearchField::AppSearchField(const QString &label, const QString &hint, const QString &icono, QWidget *parent)
    : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    // Without a label, label_ stays null; actualizar() checks for that.
    if (!label.isEmpty()) {
        label_ = AppType::etiqueta(label, AppTextStyle::label, &OrvaneColors::text2, this);
        col->addWidget(label_);
    }
    caja_ = new CajaCampo(this);
    auto *fc = new QHBoxLayout(caja_);
    fc->setContentsMargins(12, 13, 8, 13);
    fc->setSpacing(8);
    icono_ = new AppIconView(icono, 18, &OrvaneColors::text3, caja_);
    fc->addWidget(icono_);
    linea_ = new QLineEdit(caja_);
    linea_->setFrame(false);
    linea_->setPlaceholderText(hint);
    linea_->installEventFilter(this);
    fc->addWidget(linea_, 1);
    limpiar_ = OrvanePressable::botonIcono({.icono = QStringLiteral("x"), .tam = 16, .color = &OrvaneColors::text3,
                                            .tinte = &OrvaneColors::text2, .radio = 6, .padding = 2,
                                            .tooltip = QStringLiteral("Limpiar"), .onTap = [this] {
                                                if (onClear_)
                                                    onClear_();
                                            }},
                                           caja_);
    limpiar_->setObjectName(QStringLiteral("limpiar"));
    fc->addWidget(limpiar_);
    col->addWidget(caja_);
    // textChanged also follows setText(), so the clear button updates for text set by the program
    // as well.
    connect(linea_, &QLineEdit::textChanged, this, [this] { actualizar(); });
    connect(linea_, &QLineEdit::textEdited, this, &AppSearchField::changed);
    actualizar();
    new PistaEntera(linea_, fuenteBuscador());
}

QString AppSearchField::text() const { return linea_->text(); }
void AppSearchField::setText(const QString &t) { linea_->setText(t); }
void AppSearchField::setReadOnly(bool s) { linea_->setReadOnly(s); }

// A chosen value turns the label and icon to the warning colour and the text to the accent colour.
void AppSearchField::setIsSet(bool elegido)
{
    isSet_ = elegido;
    if (elegido)
        linea_->setCursorPosition(0);   // a long chosen name shows from its start, not scrolled to its end
    actualizar();
}

void AppSearchField::setOnClear(std::function<void()> f)
{
    onClear_ = std::move(f);
    actualizar();
}

bool AppSearchField::botonLimpiarVisible() const
{
    // Shown only when there is a clear handler and either a chosen value or some text.
    return onClear_ && (isSet_ || !linea_->text().isEmpty());
}

void AppSearchField::actualizar()
{
    if (label_)
        AppType::aplicar(label_, AppTextStyle::label, isSet_ ? &OrvaneColors::warning : &OrvaneColors::text2);
    icono_->setRol(isSet_ ? &OrvaneColors::warning : &OrvaneColors::text3);
    // A repeated call only stores the new role and reapplies; the theme hook was connected on the
    // first call.
    estilarEditor(linea_, fuenteBuscador(), isSet_ ? &OrvaneColors::accent : &OrvaneColors::text1);
    limpiar_->setVisible(botonLimpiarVisible());
}

bool AppSearchField::eventFilter(QObject *o, QEvent *e)
{
    if (o == linea_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut))
        caja_->setEnfocado(e->type() == QEvent::FocusIn);
    return false;
}
