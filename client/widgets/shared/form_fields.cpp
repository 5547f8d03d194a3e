/*
 * Implements two form fields that draw their own box: AppDropdownField and
 * form_fields::AppDateField. Each outer widget lays out an optional label over an inner Caja. The
 * Caja paints the box, follows hover and focus, and opens a floating list or calendar on a click
 * or an opening key. Neither field stores a picked value itself: both emit changed, and they show
 * the new value only after the caller passes it to setValue.
 */
#include "widgets/shared/form_fields.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_date_field.h"
#include "utils/reloj.h"

// ---------------------------------------------------------------- AppDropdownField

class AppDropdownField::Caja : public QWidget {
public:
    // Hover is enabled so underMouse() stays current for the border colour; the height follows the
    // theme's box height.
    explicit Caja(AppDropdownField *campo) : QWidget(campo), campo_(campo)
    {
        setAttribute(Qt::WA_Hover);
        alCambiarTema(this, [this] { setFixedHeight(AppTheme::altoCaja()); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const OrvaneColors &c = OrvaneColors::c();
        const bool activo = campo_->activo();
        const bool foco = campo_->hasFocus() && activo;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so the rounded shapes and the 1.5 px focus border stay inside the
        // widget.
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        p.setPen(Qt::NoPen);
        p.setBrush(activo ? c.surface : c.surfaceAlt);
        p.drawRoundedRect(r, 9, 9);
        if (foco) {
            // The focus ring of the kit's fields.
            p.setPen(QPen(conOpacidad(c.accent, 0.15), 3));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(2.25, 2.25, -2.25, -2.25), 7, 7);
        }
        // The border is accent when the field is focused and active, the strong border when it is
        // active and hovered, and the plain border otherwise.
        p.setPen(foco ? QPen(c.accent, 1.5) : QPen(activo && underMouse() ? c.borderStrong : c.border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, 9, 9);
        // The caret sits 12 px from the right edge and turns the border colour when the field is
        // inactive.
        pintarIcono(p, QRectF(width() - 12 - 18, 0, 18, height()), QStringLiteral("caret-down"), EstiloIcono::regular,
                    18, activo ? c.text3 : c.border);
        p.setFont(AppType::fuente(AppTextStyle::body));
        // The hint texts are drawn in the faintest text colour whenever no option is selected.
        p.setPen(campo_->muestraPlaceholder() ? c.text4 : c.text1);
        p.drawText(rectTexto(), Qt::AlignVCenter | Qt::AlignLeft, textoVisible());
    }
    // A shortened choice shows whole in a tooltip.
    bool event(QEvent *e) override
    {
        // Answers every tooltip event itself: the whole text shows only when the drawn text was
        // elided, and any open tooltip is hidden otherwise.
        if (e->type() != QEvent::ToolTip)
            return QWidget::event(e);
        const QString entero = campo_->textoMostrado();
        if (textoVisible() != entero)
            QToolTip::showText(static_cast<QHelpEvent *>(e)->globalPos(), entero, this);
        else
            QToolTip::hideText();
        return true;
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    // Opens only on a left-button release still inside the box, so a press dragged off it does
    // nothing.
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            campo_->abrir();
    }

private:
    // Starts text 14 px from the left and takes 52 px off the width for the margins, caret and
    // gap: a 300 px box gives text 248 px wide.
    QRectF rectTexto() const { return QRectF(14, 0, width() - 26 - 18 - 8, height()); }
    QString textoVisible() const
    {
        return QFontMetrics(AppType::fuente(AppTextStyle::body)).elidedText(campo_->textoMostrado(), Qt::ElideRight, int(rectTexto().width()));
    }

    AppDropdownField *campo_;
};

// The label is optional; without one etiqueta_ stays null and setLabel does nothing.
AppDropdownField::AppDropdownField(const QString &label, const QString &hint, QWidget *parent)
    : QWidget(parent), hint_(hint)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    if (!label.isEmpty()) {
        etiqueta_ = AppType::etiqueta(label, AppTextStyle::label, nullptr, this);
        col->addWidget(etiqueta_);
    }
    caja_ = new Caja(this);
    col->addWidget(caja_);
    caja_->setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label);
}

void AppDropdownField::setLabel(const QString &label)
{
    if (!etiqueta_)
        return;
    etiqueta_->setText(label);
    setAccessibleName(label);
}

QString AppDropdownField::label() const { return etiqueta_ ? etiqueta_->text() : QString(); }

// Cursor and focus policy follow whether the field has options, so an empty list makes it
// unclickable and skipped by Tab.
void AppDropdownField::setOptions(OpcionesDropdown opciones)
{
    opciones_ = std::move(opciones);
    caja_->setCursor(activo() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(activo() ? Qt::StrongFocus : Qt::NoFocus);
    caja_->update();
}

// The displayed text becomes the accessible description, so assistive tools read the current
// choice.
void AppDropdownField::setValue(const QVariant &valor)
{
    valor_ = valor;
    setAccessibleDescription(textoMostrado());
    caja_->update();
}

void AppDropdownField::setHint(const QString &h)
{
    hint_ = h;
    caja_->update();
}

void AppDropdownField::setDisabledHint(const QString &h)
{
    hintInactivo_ = h;
    caja_->update();
}

// A field is active only when it is enabled and holds at least one option.
bool AppDropdownField::activo() const
{
    return isEnabled() && !opciones_.isEmpty();
}

bool AppDropdownField::muestraPlaceholder() const
{
    return indiceValor() < 0;
}

// Returns the first option whose key equals the value, or -1 when the field is inactive, the value
// is invalid or it matches no option; such a value shows the hint.
int AppDropdownField::indiceValor() const
{
    if (!activo() || !valor_.isValid())
        return -1;
    for (int i = 0; i < opciones_.size(); ++i)
        if (opciones_[i].first == valor_)
            return i;
    return -1;
}

// Order: the chosen option's text, then the inactive hint when the field is inactive and that hint
// is set, then the normal hint.
QString AppDropdownField::textoMostrado() const
{
    if (const int i = indiceValor(); i >= 0)
        return opciones_[i].second;
    if (!activo() && !hintInactivo_.isEmpty())
        return hintInactivo_;
    return hint_;
}

// Enabling or disabling changes activo(), so cursor and focus policy are recomputed as in
// setOptions.
void AppDropdownField::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::EnabledChange) {
        caja_->setCursor(activo() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setFocusPolicy(activo() ? Qt::StrongFocus : Qt::NoFocus);
        caja_->update();
    }
    QWidget::changeEvent(e);
}

void AppDropdownField::focusInEvent(QFocusEvent *e)
{
    caja_->update();
    QWidget::focusInEvent(e);
}

void AppDropdownField::focusOutEvent(QFocusEvent *e)
{
    caja_->update();
    QWidget::focusOutEvent(e);
}

void AppDropdownField::keyPressEvent(QKeyEvent *e)
{
    if (!activo()) {
        QWidget::keyPressEvent(e);
        return;
    }
    const int k = e->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space || k == Qt::Key_F4
        || (k == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))) {
        abrir();
        return;
    }
    // Arrows step the choice without opening the list. Down from no choice (-1) picks option 0,
    // and Down on the last option stays put, so nothing is emitted; Up from -1 gives qMax(0, -2) =
    // 0, the first option.
    if (k == Qt::Key_Up || k == Qt::Key_Down) {
        const int i = indiceValor();
        const int j = k == Qt::Key_Down ? (i < 0 ? 0 : qMin(i + 1, int(opciones_.size()) - 1)) : qMax(0, i - 1);
        if (j != i)
            emit changed(opciones_[j].first);
        return;
    }
    const QString t = e->text();
    // A printable, non-space character without Ctrl or Alt: long lists open and pass it to the
    // list's filter, while short ones jump straight to a matching option through busqueda_,
    // searching from the current index.
    if (!t.isEmpty() && t.at(0).isPrint() && !t.at(0).isSpace() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (opciones_.size() > ListaOpciones::kUmbralFiltro) {
            if (ListaOpciones *l = abrir())
                l->teclear(t);
            return;
        }
        const int actual = indiceValor();
        const int j = busqueda_.buscar(listaOpciones(), t, actual);
        if (j >= 0 && j != actual)
            emit changed(opciones_[j].first);
        return;
    }
    QWidget::keyPressEvent(e);
}

// Option texts in order, with the current one marked, for the popup and the type-ahead search.
QList<OpcionLista> AppDropdownField::listaOpciones() const
{
    QList<OpcionLista> l;
    const int actual = indiceValor();
    for (int i = 0; i < opciones_.size(); ++i)
        l.append({opciones_[i].second, i == actual});
    return l;
}

// Returns null when inactive. The chosen index is checked against the options again because they
// can change while the list is open.
ListaOpciones *AppDropdownField::abrir()
{
    if (!activo())
        return nullptr;
    setFocus(Qt::PopupFocusReason);
    auto *lista = ListaOpciones::abrir(caja_, listaOpciones());
    connect(lista, &ListaOpciones::elegido, this, [this](int i) {
        if (activo() && i >= 0 && i < opciones_.size())
            emit changed(opciones_[i].first);
    });
    return lista;
}

// ---------------------------------------------------------------- form_fields::AppDateField

namespace form_fields {
// The date box takes keyboard focus itself, and the outer field forwards its focus to it through
// setFocusProxy.
class AppDateField::Caja : public QWidget {
public:
    explicit Caja(AppDateField *campo) : QWidget(campo), campo_(campo)
    {
        setFixedHeight(AppTheme::altoCaja());
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        alCambiarTema(this, [this] { setFixedHeight(AppTheme::altoCaja()); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const OrvaneColors &c = OrvaneColors::c();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        p.setPen(Qt::NoPen);
        p.setBrush(c.surface);
        p.drawRoundedRect(r, 9, 9);
        if (underMouse()) {
            // A 5 % accent wash marks hover, drawn under the focus ring and the border.
            p.setBrush(conOpacidad(c.accent, 0.05));
            p.drawRoundedRect(r, 9, 9);
        }
        if (hasFocus()) {
            p.setPen(QPen(conOpacidad(c.accent, 0.15), 3));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(2.25, 2.25, -2.25, -2.25), 7, 7);
        }
        p.setPen(hasFocus() ? QPen(c.accent, 1.5) : QPen(c.border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, 9, 9);
        pintarIcono(p, QRectF(12, 0, 16, height()), QStringLiteral("calendar-blank"), EstiloIcono::regular, 16, c.text2);
        p.setFont(AppType::fuente(QStringLiteral("JetBrains Mono"), 13.5));
        // An empty date shows the placeholder dd/mm/aaaa in the faintest text colour.
        p.setPen(campo_->value().isValid() ? c.text1 : c.text4);
        p.drawText(QRectF(12 + 16 + 10, 0, width() - 50, height()), Qt::AlignVCenter | Qt::AlignLeft, campo_->texto());
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void focusInEvent(QFocusEvent *) override { update(); }
    void focusOutEvent(QFocusEvent *) override { update(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            campo_->abrir();
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        const bool abre = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space
            || e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier));
        if (abre) {
            campo_->abrir();
            return;
        }
        QWidget::keyPressEvent(e);
    }

private:
    AppDateField *campo_;
};

AppDateField::AppDateField(const QString &label, QWidget *parent) : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    if (!label.isEmpty())
        col->addWidget(AppType::etiqueta(label, AppTextStyle::label, nullptr, this));
    caja_ = new Caja(this);
    caja_->setAccessibleName(QStringLiteral("Fecha: ") + texto());
    col->addWidget(caja_);
    setFocusProxy(caja_);
}

void AppDateField::setValue(const QDate &fecha)
{
    valor_ = fecha;
    caja_->setAccessibleName(QStringLiteral("Fecha: ") + texto());
    caja_->update();
}

// ::AppDateField names the global date-field class, whose textoDe formats the date; this class
// lives in namespace form_fields.
QString AppDateField::texto() const
{
    return valor_.isValid() ? ::AppDateField::textoDe(valor_) : QStringLiteral("dd/mm/aaaa");
}

// The allowed range runs from 1 January 1950 to 1 January of next year, counted from reloj::hoy().
QDate AppDateField::primeraFecha() { return QDate(1950, 1, 1); }
QDate AppDateField::ultimaFecha() { return QDate(reloj::hoy().year() + 1, 1, 1); }

// Opens on the value if there is one, else on the first of the current month in the suggested
// year, else on today: with anioSugerido_ 1990 in March this gives 1 March 1990.
QDate AppDateField::fechaInicialPicker() const
{
    if (valor_.isValid())
        return valor_;
    const QDate hoy = reloj::hoy();
    return anioSugerido_ > 0 ? QDate(anioSugerido_, hoy.month(), 1) : hoy;
}

MiniCalendario *AppDateField::abrir()
{
    // Any calendar this field already has open is closed first, so only one is open at a time.
    flotante_.cerrar();
    // A value outside the range (an old record) opens on the nearest limit instead of failing.
    const QDate inicial = qBound(primeraFecha(), fechaInicialPicker(), ultimaFecha());
    // enAnios is set only when there is no value but a suggested year exists; only a real value is
    // passed as the selected date.
    const bool enAnios = !valor_.isValid() && anioSugerido_ > 0;
    // The QPointer guards the callback, which can run after the field was destroyed.
    QPointer<AppDateField> yo(this);
    flotante_ = abrirCalendarioFlotante(caja_, inicial, valor_.isValid() ? inicial : QDate(), primeraFecha(), ultimaFecha(),
                                        enAnios, [yo](const QDate &d) {
                                            if (yo)
                                                emit yo->changed(d);
                                        });
    return flotante_.calendario;
}
}
