/*
 * Provides a dd/mm/aaaa date entry and the popup month calendar it opens. Typing passes through
 * MascaraFecha, which rewrites each edit with aplicarMascara. Leaving the field or pressing Return
 * runs parsear and emits changed, while a bad entry restores the text of valor_, which only
 * setValue sets. The caret button calls abrirCalendarioFlotante: it puts a CapaCalendario over the
 * window holding a surface with a MiniCalendario, and closes on an outside click, on the field
 * hiding or on a pick. MiniCalendario paints a Monday-first day grid with a sliding month change,
 * or a 12-year page, and is driven by mouse and keyboard.
 */
#include "widgets/shared/app_date_field.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QValidator>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_text_field.h"
#include "utils/reloj.h"

namespace {
// Indexed by QDate::month() - 1, so the order must stay January to December.
const QStringList kMeses = {QStringLiteral("enero"), QStringLiteral("febrero"), QStringLiteral("marzo"),
                            QStringLiteral("abril"), QStringLiteral("mayo"), QStringLiteral("junio"),
                            QStringLiteral("julio"), QStringLiteral("agosto"), QStringLiteral("septiembre"),
                            QStringLiteral("octubre"), QStringLiteral("noviembre"), QStringLiteral("diciembre")};
// Weekday initials starting on Monday, matching celdasVacias, which counts the blank cells from
// Monday.
const QStringList kDias = {QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("M"), QStringLiteral("J"),
                           QStringLiteral("V"), QStringLiteral("S"), QStringLiteral("D")};

// Builds a style-sheet color whose alpha is the integer 0–255, for the line edit's text and
// selection colors.
QString css(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Full-window layer that closes the calendar when clicked outside the panel.
class CapaCalendario : public QWidget {
public:
    // The layer is a child of the window and fills its whole rect, so every click outside the
    // panel lands here. It filters the window for resizes and the anchor for hides.
    CapaCalendario(QWidget *ventana, QWidget *ancla, std::function<void()> alCerrar) : QWidget(ventana), alCerrar_(std::move(alCerrar))
    {
        setGeometry(ventana->rect());
        ventana->installEventFilter(this);
        // The calendar goes with its field: when the field (or the dialog that holds it) is hidden
        // or destroyed, it closes.
        ancla->installEventFilter(this);
        // If the field is destroyed while the calendar is open, the layer hides and deletes
        // itself.
        connect(ancla, &QObject::destroyed, this, [this] {
            hide();
            deleteLater();
        });
    }
    // Set by abrirCalendarioFlotante after construction; while it is null, any click on the layer
    // closes.
    QWidget *panel = nullptr;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        // panel is a child of this layer, so its geometry is in the same coordinates as the click
        // position.
        if (!panel || !panel->geometry().contains(e->position().toPoint()))
            alCerrar_();
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // The window is the parent, and its resizes make the layer follow. Any other watched
        // object is the anchor, and its Hide closes the calendar only while the layer is shown.
        // Returning false lets each event continue to its target.
        if (o == parentWidget() && e->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (o != parentWidget() && e->type() == QEvent::Hide && isVisible())
            alCerrar_();
        return false;
    }

private:
    std::function<void()> alCerrar_;
};

// A validator that never rejects: it rewrites each edit through aplicarMascara and always returns
// Acceptable.
class MascaraFecha : public QValidator {
public:
    // The fallback edit starts as the line's current text with the cursor at 0.
    MascaraFecha(QLineEdit *l) : QValidator(l), anterior_{l->text(), 0} {}
    State validate(QString &input, int &pos) const override
    {
        const EdicionTexto r = AppDateField::aplicarMascara(anterior_, {input, pos});
        input = r.texto;
        pos = r.cursor;
        // Mutable because validate is const yet must keep the last result, which aplicarMascara
        // hands back when input grows past eight digits.
        anterior_ = r;
        return Acceptable;
    }

private:
    mutable EdicionTexto anterior_;
};
}

// ---------------------------------------------------------------- AppDateField

void AppDateField::setLabel(const QString &label)
{
    // etiqueta_ exists only when the constructor got a non-empty label; otherwise this does
    // nothing and label() returns an empty string.
    if (etiqueta_)
        etiqueta_->setText(label);
}

QString AppDateField::label() const { return etiqueta_ ? etiqueta_->text() : QString(); }

AppDateField::AppDateField(const QString &label, QWidget *parent) : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    if (!label.isEmpty()) {
        etiqueta_ = AppType::etiqueta(label, AppTextStyle::label, nullptr, this);
        col->addWidget(etiqueta_);
    }
    // The box forwards focus to the line edit, and this widget filters the line edit's focus
    // events to draw the box's focused state and to parse on leaving.
    caja_ = new CajaCampo(this);
    auto *fila = new QHBoxLayout(caja_);
    fila->setContentsMargins(4, 0, 4, 0);
    fila->setSpacing(0);
    auto *icono = new AppIconView(QStringLiteral("calendar-blank"), 16, &OrvaneColors::text2, caja_);
    icono->setCaja(QSize(36, 44));
    fila->addWidget(icono);
    linea_ = new QLineEdit(caja_);
    linea_->setFrame(false);
    linea_->setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
    linea_->setInputMethodHints(Qt::ImhDigitsOnly);
    linea_->setValidator(new MascaraFecha(linea_));
    caja_->setFocusProxy(linea_);
    linea_->installEventFilter(this);
    // Font, colors and placeholder color are reapplied on each theme change, and the box height is
    // too further down.
    alCambiarTema(linea_, [this] {
        const OrvaneColors &c = OrvaneColors::c();
        linea_->setFont(AppType::fuente(QStringLiteral("JetBrains Mono"), 13.5));
        linea_->setStyleSheet(QStringLiteral("background: transparent; border: none; color: %1;"
                                             " selection-background-color: %2; selection-color: %1;")
                                  .arg(css(c.text1), css(c.accentSoft)));
        QPalette p = linea_->palette();
        p.setColor(QPalette::PlaceholderText, c.text4);
        linea_->setPalette(p);
    });
    fila->addWidget(linea_, 1);
    auto *boton = OrvanePressable::botonIcono({.icono = QStringLiteral("caret-down"), .tam = 18,
                                               .color = &OrvaneColors::text2, .tinte = &OrvaneColors::text2,
                                               .radio = 6, .padding = 6, .tooltip = QStringLiteral("Abrir calendario"),
                                               .onTap = [this] { abrirCalendario(); }},
                                              caja_);
    boton->setObjectName(QStringLiteral("abrirCalendario"));
    boton->setMinimumSize(36, 36);
    fila->addWidget(boton);
    caja_->setFixedHeight(AppTheme::altoCaja());
    alCambiarTema(caja_, [this] { caja_->setFixedHeight(AppTheme::altoCaja()); });
    col->addWidget(caja_);
    // Return parses the typed text; losing focus does the same in eventFilter.
    connect(linea_, &QLineEdit::returnPressed, this, &AppDateField::parsearTexto);
}

// Zero-padded day and month, e.g. 5 March 2024 gives "05/03/2024"; an invalid date gives an empty
// string.
QString AppDateField::textoDe(const QDate &f)
{
    if (!f.isValid())
        return {};
    return QStringLiteral("%1/%2/%3").arg(f.day(), 2, 10, QLatin1Char('0')).arg(f.month(), 2, 10, QLatin1Char('0')).arg(f.year());
}

// Keeps only ASCII digits, drops typed slashes and re-inserts them before the third and fifth
// digit, then puts the cursor at the end. Example: "1503202" becomes "15/03/202" with the cursor
// at 9. A ninth digit returns the previous edit unchanged.
EdicionTexto AppDateField::aplicarMascara(const EdicionTexto &anterior, const EdicionTexto &nuevo)
{
    QString digitos;
    for (QChar ch : nuevo.texto)
        if (ch.unicode() >= '0' && ch.unicode() <= '9')
            digitos += ch;
    if (digitos.size() > 8)
        return anterior;
    QString t;
    for (int i = 0; i < digitos.size(); ++i) {
        if (i == 2 || i == 4)
            t += QLatin1Char('/');
        t += digitos.at(i);
    }
    return {t, int(t.size())};
}

// Returns vacio for blank text. It returns error when the text is not three numeric
// slash-separated parts, the year is 1900 or less, or the date is not real. Otherwise it returns
// fecha and writes the date only when fecha is non-null.
AppDateField::Lectura AppDateField::parsear(const QString &texto, QDate *fecha)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return Lectura::vacio;
    const QStringList partes = t.split(QLatin1Char('/'));
    if (partes.size() != 3)
        return Lectura::error;
    bool okD, okM, okA;
    const int d = partes[0].toInt(&okD), m = partes[1].toInt(&okM), a = partes[2].toInt(&okA);
    if (!okD || !okM || !okA || a <= 1900)
        return Lectura::error;
    // Calendar arithmetic that carries an overflowing month and day; a date that lands in another month
    // than the typed one is refused.
    const int anio = a + (m - 1 >= 0 ? (m - 1) / 12 : -((12 - m) / 12));
    const int mes = ((m - 1) % 12 + 12) % 12 + 1;
    const QDate r = QDate(anio, mes, 1).addDays(d - 1);
    if (!r.isValid() || r.month() != m)
        return Lectura::error;
    if (fecha)
        *fecha = r;
    return Lectura::fecha;
}

// Emits changed with an invalid date for empty text and with the parsed date for a valid one,
// leaving valor_ as it is. On error it puts back the text of valor_ and emits nothing.
void AppDateField::parsearTexto()
{
    QDate f;
    switch (parsear(linea_->text(), &f)) {
    case Lectura::vacio:
        emit changed(QDate());
        break;
    case Lectura::fecha:
        emit changed(f);
        break;
    case Lectura::error:
        linea_->setText(textoDe(valor_));
        break;
    }
}

void AppDateField::setValue(const QDate &fecha)
{
    // Every invalid date is normalized to a default QDate so comparisons with valor_ match.
    const QDate nuevo = fecha.isValid() ? fecha : QDate();
    // While tieneValor_ is false the text is written even if the date equals the current valor_;
    // after that, repeating the same date does nothing.
    if (nuevo == valor_ && tieneValor_)
        return;
    tieneValor_ = true;
    valor_ = nuevo;
    linea_->setText(textoDe(valor_));
}

void AppDateField::setMinDate(const QDate &f) { min_ = f; }
void AppDateField::setMaxDate(const QDate &f) { max_ = f; }
QString AppDateField::text() const { return linea_->text(); }

QDate AppDateField::minimoEfectivo() const
{
    // An unset minimum defaults to 1 January 2020.
    return min_.isValid() ? min_ : QDate(2020, 1, 1);
}

QDate AppDateField::maximoEfectivo() const
{
    // An unset maximum defaults to 31 December, ten years after the current year from
    // reloj::hoy().
    return max_.isValid() ? max_ : QDate(reloj::hoy().year() + 10, 12, 31);
}

QDate AppDateField::diaInicialCalendario() const
{
    // Starts from the current value or today, clamped into the effective limits, so the calendar
    // opens on an enabled month.
    QDate d = valor_.isValid() ? valor_ : reloj::hoy();
    if (d < minimoEfectivo())
        d = minimoEfectivo();
    else if (d > maximoEfectivo())
        d = maximoEfectivo();
    return d;
}

bool AppDateField::eventFilter(QObject *o, QEvent *e)
{
    // Only the line edit is filtered; returning false lets the focus events still reach it.
    if (o == linea_) {
        if (e->type() == QEvent::FocusIn) {
            caja_->setEnfocado(true);
        } else if (e->type() == QEvent::FocusOut) {
            caja_->setEnfocado(false);
            parsearTexto();
        }
    }
    return false;
}

void AppDateField::abrirCalendario()
{
    // Closes any calendar this field already has open before opening a new one.
    cerrarCalendario();
    const QDate dia = diaInicialCalendario();
    // The clamped day is both the month shown and the highlighted day. A pick emits changed and
    // writes the date's text into the line edit; valor_ stays for setValue to set.
    flotante_ = abrirCalendarioFlotante(caja_, dia, dia, minimoEfectivo(), maximoEfectivo(), false,
                                        [this](const QDate &d) {
                                            emit changed(d);
                                            linea_->setText(textoDe(d));
                                        });
}

void AppDateField::cerrarCalendario()
{
    flotante_.cerrar();
}

// ---------------------------------------------------------------- calendario flotante

void CalendarioFlotante::cerrar()
{
    // The focus goes back to the field before the calendar that holds it disappears (else the window
    // would hand it to the next widget in the tab chain).
    if (calendario && calendario->hasFocus() && ancla)
        ancla->setFocus(Qt::OtherFocusReason);
    // capa is set to null after deleteLater, so calling cerrar again on the same object does
    // nothing.
    if (capa) {
        capa->hide();
        capa->deleteLater();
    }
    capa = nullptr;
}

// mes picks the month shown, sel the highlighted day, minimo and maximo the enabled range, and
// enAnios opens on the year page.
CalendarioFlotante abrirCalendarioFlotante(QWidget *ancla, QDate mes, QDate sel, QDate minimo, QDate maximo, bool enAnios,
                                           std::function<void(const QDate &)> alElegir)
{
    QWidget *ventana = ancla->window();
    // The close lambda captures this shared_ptr, and the layer and both calendar signals call it,
    // so the state outlives this function. The caller receives a copy.
    auto flotante = std::make_shared<CalendarioFlotante>();
    flotante->ancla = ancla;
    const auto cerrar = [flotante] { flotante->cerrar(); };
    // The layer hangs from the anchor's top-level window rather than the field, so the field's own
    // parents do not clip the panel.
    auto *capa = new CapaCalendario(ventana, ancla, cerrar);
    flotante->capa = capa;
    auto *panel = new OrvaneSurface(OrvaneElevation::e1, 14, capa);
    panel->setPadding(QMargins(12, 12, 12, 12));
    auto *cal = new MiniCalendario(QDate(mes.year(), mes.month(), 1), sel, minimo, maximo, panel);
    flotante->calendario = cal;
    panel->contenido()->addWidget(cal);
    const QMargins m = margenSombra(OrvaneElevation::e1);
    // The calendar is 296 px wide and the surface adds 12 px padding on each side, giving 320,
    // plus the shadow margins.
    panel->setFixedWidth(320 + m.left() + m.right());
    panel->adjustSize();
    // 10 px under the box (56 px under the top of the 46 px typed box).
    QPoint pos = ancla->mapTo(ventana, QPoint(0, ancla->height() + 10)) - QPoint(m.left(), m.top());
    // Keeps the panel inside the window horizontally; qMax keeps the upper bound at 0 or more when
    // the window is narrower than the panel.
    pos.setX(qBound(0, pos.x(), qMax(0, ventana->width() - panel->width())));
    if (pos.y() + panel->height() > ventana->height()) {
        // No room below: above the field.
        pos.setY(ancla->mapTo(ventana, QPoint(0, 0)).y() - panel->height() + m.bottom() - 4);
    }
    // A final clamp keeps the panel inside the window when neither side has room.
    pos.setY(qBound(0, pos.y(), qMax(0, ventana->height() - panel->height())));
    panel->move(pos);
    capa->panel = panel;
    // The connections use cal as context, so they end with the calendar. A pick runs the callback
    // first and then closes.
    QObject::connect(cal, &MiniCalendario::diaElegido, cal, [cerrar, alElegir](const QDate &d) {
        alElegir(d);
        cerrar();
    });
    QObject::connect(cal, &MiniCalendario::cancelado, cal, cerrar);
    if (enAnios)
        cal->mostrarAnios(mes.year());
    capa->show();
    capa->raise();
    // Focus goes to the calendar so the keyboard drives it; cerrar hands it back to the anchor.
    cal->setFocus(Qt::PopupFocusReason);
    return *flotante;
}

// ---------------------------------------------------------------- MiniCalendario

namespace {
// Layout in pixels: grid width, header height and weekday row height.
constexpr qreal kAncho = 296, kCabecera = 32, kSemana = 20;
constexpr int kAniosPagina = 12, kColumnasAnio = 4;
// Cell side: 296 / 7 ≈ 42.3 px.
qreal lado() { return kAncho / 7.0; }
// Top of the day grid: header 32 + 4 + weekday row 20 + 4 = 60.
qreal topGrilla() { return kCabecera + 4 + kSemana + 4; }
// The first year of the page that holds `anio`: the decade's, one before it (1989 … 2000 for 1990).
int inicioPagina(int anio) { return anio - ((anio % 10) + 10) % 10 - 1; }
}

MiniCalendario::MiniCalendario(QDate mes, QDate seleccionado, QDate minimo, QDate maximo, QWidget *parent)
    : QWidget(parent), mes_(QDate(mes.year(), mes.month(), 1)), sel_(seleccionado), min_(minimo), max_(maximo)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Calendario"));
    // sizeHint is 296 by int(60 + 6 × 42.3) = 313. Six rows fit any month, since at most 6 blank
    // cells plus 31 days make 37 cells.
    setFixedSize(sizeHint());
    // Keyboard focus starts on the selected day when it lies in the shown month, else on the
    // month's first day.
    foco_ = sel_.isValid() && sel_.year() == mes_.year() && sel_.month() == mes_.month() ? sel_ : mes_;
    primerAnio_ = inicioPagina(mes_.year());
    anterior_ = OrvanePressable::botonIcono({.icono = QStringLiteral("caret-left"), .tam = 16, .color = &OrvaneColors::text2,
                                             .tinte = &OrvaneColors::text2, .radio = 6, .padding = 6,
                                             .tooltip = QStringLiteral("Mes anterior"), .onTap = [this] { mesAnterior(); }},
                                            this);
    siguiente_ = OrvanePressable::botonIcono({.icono = QStringLiteral("caret-right"), .tam = 16,
                                              .color = &OrvaneColors::text2, .tinte = &OrvaneColors::text2, .radio = 6,
                                              .padding = 6, .tooltip = QStringLiteral("Mes siguiente"),
                                              .onTap = [this] { mesSiguiente(); }},
                                             this);
    anterior_->setObjectName(QStringLiteral("mesAnterior"));
    siguiente_->setObjectName(QStringLiteral("mesSiguiente"));
    // The keyboard stays on the calendar itself; the buttons are for the pointer.
    anterior_->setFocusPolicy(Qt::NoFocus);
    siguiente_->setFocusPolicy(Qt::NoFocus);
    anterior_->adjustSize();
    siguiente_->adjustSize();
    // The buttons sit at the header's left and right edges, centered vertically in its 32 px.
    anterior_->move(0, int((kCabecera - anterior_->height()) / 2));
    siguiente_->move(int(kAncho - siguiente_->width()), int((kCabecera - siguiente_->height()) / 2));
}

QSize MiniCalendario::sizeHint() const
{
    return {int(kAncho), int(topGrilla() + 6 * lado())};
}

QString MiniCalendario::titulo() const
{
    // Only the year page uses titulo; pintarMes builds the title for the month it paints, so a
    // sliding month shows its own. E.g. primerAnio_ 2019 gives "2019 – 2030".
    if (modo_ == Modo::anios)
        return QStringLiteral("%1 – %2").arg(primerAnio_).arg(primerAnio_ + kAniosPagina - 1);
    return kMeses.at(mes_.month() - 1) + QLatin1Char(' ') + QString::number(mes_.year());
}

int MiniCalendario::celdasVacias(const QDate &primerDia)
{
    // Weeks start on Monday: dayOfWeek is 1 for Monday, giving 0 blanks, and 7 for Sunday, giving
    // 6.
    return primerDia.dayOfWeek() - 1;
}

bool MiniCalendario::habilitado(const QDate &dia) const
{
    // An invalid limit means no bound on that side.
    return !(min_.isValid() && dia < min_) && !(max_.isValid() && dia > max_);
}

bool MiniCalendario::anioHabilitado(int anio) const
{
    return !(min_.isValid() && anio < min_.year()) && !(max_.isValid() && anio > max_.year());
}

void MiniCalendario::mesAnterior()
{
    if (modo_ == Modo::anios) {
        // On the year page the arrows turn a whole 12-year page, with no animation.
        primerAnio_ -= kAniosPagina;
        update();
        return;
    }
    cambiarMes(-1);
}

void MiniCalendario::mesSiguiente()
{
    if (modo_ == Modo::anios) {
        primerAnio_ += kAniosPagina;
        update();
        return;
    }
    cambiarMes(1);
}

void MiniCalendario::mostrarAnios(int anio)
{
    modo_ = Modo::anios;
    primerAnio_ = inicioPagina(anio);
    // The focus keeps its month and moves to the given year, on the first of that month.
    foco_ = QDate(anio, foco_.isValid() ? foco_.month() : 1, 1);
    anterior_->setToolTip(QStringLiteral("Años anteriores"));
    siguiente_->setToolTip(QStringLiteral("Años siguientes"));
    update();
}

void MiniCalendario::elegirAnio(int anio)
{
    // Years outside the limits are ignored, so Enter or a click on them does nothing.
    if (!anioHabilitado(anio))
        return;
    modo_ = Modo::dias;
    anterior_->setToolTip(QStringLiteral("Mes anterior"));
    siguiente_->setToolTip(QStringLiteral("Mes siguiente"));
    // The same month of that year, moved inside the limits.
    QDate mes(anio, mes_.month(), 1);
    // If the whole month ends before the minimum it jumps to the minimum's month, and if it starts
    // after the maximum to the maximum's. E.g. minimum 15/03/2020, January shown, 2020 picked: 31
    // January < minimum gives March 2020.
    if (min_.isValid() && QDate(anio, mes_.month(), mes.daysInMonth()) < min_)
        mes = QDate(min_.year(), min_.month(), 1);
    if (max_.isValid() && mes > max_)
        mes = QDate(max_.year(), max_.month(), 1);
    // A null previous month and progress 1 show the new month at once, with no slide.
    mesAnterior_ = QDate();
    progreso_ = 1.0;
    mes_ = mes;
    // The focused day is clamped to the month's length, e.g. day 31 into February 2024 becomes 29.
    foco_ = QDate(mes.year(), mes.month(), qMin(foco_.isValid() ? foco_.day() : 1, mes.daysInMonth()));
    update();
}

void MiniCalendario::cambiarMes(int delta)
{
    // The old month and the direction feed the slide in paintEvent.
    mesAnterior_ = mes_;
    direccion_ = delta < 0 ? -1 : 1;
    mes_ = mes_.addMonths(delta);
    // A focus outside the new month keeps its day number, clamped, e.g. 31 January plus one month
    // gives 29 February 2024.
    if (foco_.isValid() && (foco_.year() != mes_.year() || foco_.month() != mes_.month()))
        foco_ = QDate(mes_.year(), mes_.month(), qMin(foco_.day(), mes_.daysInMonth()));
    // When AppMotion::of yields 0, the month changes at once.
    const int dur = AppMotion::of(180);
    if (dur == 0) {
        progreso_ = 1.0;
        update();
        return;
    }
    // Each animation drives progreso_ from 0 to 1, repainting at every step, and deletes itself
    // when it stops.
    auto *anim = new QVariantAnimation(this);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setDuration(dur);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        progreso_ = v.toReal();
        update();
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void MiniCalendario::moverFoco(const QDate &dia)
{
    if (!dia.isValid())
        return;
    // Months from the shown month to the target, e.g. the focus on 31 January moving to 1 February
    // gives 1.
    const int meses = (dia.year() - mes_.year()) * 12 + dia.month() - mes_.month();
    // Setting foco_ before cambiarMes means its clamping finds the focus already in the new month
    // and leaves it alone.
    foco_ = dia;
    if (meses != 0)
        cambiarMes(meses);
    foco_ = dia;
    update();
}

QRectF MiniCalendario::rectDia(const QDate &dia) const
{
    const QDate primero(dia.year(), dia.month(), 1);
    // The cell index counts the blanks first. E.g. 1 May 2024 is a Wednesday, 2 blanks, so the
    // 15th is index 16: row 2, column 2, at x ≈ 84.6 and y ≈ 60 + 84.6.
    const int idx = celdasVacias(primero) + dia.day() - 1;
    const int filaN = idx / 7, colN = idx % 7;
    return QRectF(colN * lado(), topGrilla() + filaN * lado(), lado(), lado());
}

QRectF MiniCalendario::rectAnio(int anio) const
{
    const int i = anio - primerAnio_;
    // Four columns of 74 px and rows of 52 px, with the three rows centered under the header: at
    // height 313 the grid starts at 40 + (313 − 40 − 156) / 2 = 98.5.
    const qreal w = kAncho / kColumnasAnio, h = 52;
    const qreal top = kCabecera + 8 + (height() - kCabecera - 8 - h * (kAniosPagina / kColumnasAnio)) / 2;
    return QRectF((i % kColumnasAnio) * w, top + (i / kColumnasAnio) * h, w, h);
}

QRectF MiniCalendario::rectTitulo() const
{
    // A 40 px inset on each side leaves the arrow buttons out of the clickable title.
    return QRectF(40, 2, kAncho - 80, kCabecera - 4);
}

QDate MiniCalendario::diaEn(QPointF pos) const
{
    // Scans only the shown month's days, so a point on a blank cell or outside the grid gives an
    // invalid date.
    for (int d = 1; d <= mes_.daysInMonth(); ++d) {
        const QDate dia(mes_.year(), mes_.month(), d);
        if (rectDia(dia).contains(pos))
            return dia;
    }
    return {};
}

int MiniCalendario::anioEn(QPointF pos) const
{
    for (int a = primerAnio_; a < primerAnio_ + kAniosPagina; ++a)
        if (rectAnio(a).contains(pos))
            return a;
    // 0 means no year under the point; callers test it as false.
    return 0;
}

void MiniCalendario::elegir(const QDate &dia)
{
    // Invalid or out-of-range days emit nothing.
    if (!dia.isValid() || !habilitado(dia))
        return;
    emit diaElegido(dia);
}

void MiniCalendario::mouseMoveEvent(QMouseEvent *e)
{
    const bool enTitulo = rectTitulo().contains(e->position());
    if (modo_ == Modo::anios) {
        const int a = anioEn(e->position());
        // Repaints and resets the cursor only when the hovered year or the title state changes.
        if (a != hoverAnio_ || enTitulo != hoverTitulo_) {
            hoverAnio_ = a;
            hoverTitulo_ = enTitulo;
            setCursor(a && anioHabilitado(a) ? Qt::PointingHandCursor : Qt::ArrowCursor);
            update();
        }
        return;
    }
    const QDate d = diaEn(e->position());
    if (d != hover_ || enTitulo != hoverTitulo_) {
        hover_ = d;
        hoverTitulo_ = enTitulo;
        // The pointing cursor marks enabled days and the title, which opens the year page.
        setCursor((d.isValid() && habilitado(d)) || enTitulo ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void MiniCalendario::mouseReleaseEvent(QMouseEvent *e)
{
    // Acts on release, and only for the left button.
    if (e->button() != Qt::LeftButton)
        return;
    if (modo_ == Modo::anios) {
        if (const int a = anioEn(e->position()))
            elegirAnio(a);
        return;
    }
    // In day mode a click on the title opens the year page on the shown year.
    if (rectTitulo().contains(e->position())) {
        mostrarAnios(mes_.year());
        return;
    }
    elegir(diaEn(e->position()));
}

void MiniCalendario::keyPressEvent(QKeyEvent *e)
{
    const bool anios = modo_ == Modo::anios;
    const int anioFoco = foco_.isValid() ? foco_.year() : mes_.year();
    // Moves the year-page focus to year a, keeping its month, and turns the page when a falls
    // outside it; limits are not checked here.
    const auto aAnio = [this](int a) {
        foco_ = QDate(a, foco_.isValid() ? foco_.month() : 1, 1);
        if (a < primerAnio_ || a >= primerAnio_ + kAniosPagina)
            primerAnio_ = inicioPagina(a);
        update();
    };
    // Without a focused day, movement starts from the first of the shown month.
    const QDate base = foco_.isValid() ? foco_ : mes_;
    switch (e->key()) {
    case Qt::Key_Left:
        // Day mode moves by a day or a week and year mode by a year or a row of four; PageUp and
        // PageDown move a month (a year with Shift) or a 12-year page.
        anios ? aAnio(anioFoco - 1) : moverFoco(base.addDays(-1));
        break;
    case Qt::Key_Right:
        anios ? aAnio(anioFoco + 1) : moverFoco(base.addDays(1));
        break;
    case Qt::Key_Up:
        anios ? aAnio(anioFoco - kColumnasAnio) : moverFoco(base.addDays(-7));
        break;
    case Qt::Key_Down:
        anios ? aAnio(anioFoco + kColumnasAnio) : moverFoco(base.addDays(7));
        break;
    case Qt::Key_PageUp:
        anios ? aAnio(anioFoco - kAniosPagina) : moverFoco(base.addMonths(e->modifiers() & Qt::ShiftModifier ? -12 : -1));
        break;
    case Qt::Key_PageDown:
        anios ? aAnio(anioFoco + kAniosPagina) : moverFoco(base.addMonths(e->modifiers() & Qt::ShiftModifier ? 12 : 1));
        break;
    case Qt::Key_Home:
        if (!anios)
            moverFoco(QDate(mes_.year(), mes_.month(), 1));
        break;
    case Qt::Key_End:
        if (!anios)
            moverFoco(QDate(mes_.year(), mes_.month(), mes_.daysInMonth()));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Confirms the focused year or day; disabled ones are ignored by elegirAnio and elegir.
        anios ? elegirAnio(anioFoco) : elegir(base);
        break;
    case Qt::Key_Escape:
        if (anios) {
            elegirAnio(mes_.year());  // back to the days
        } else {
            // abrirCalendarioFlotante connects cancelado to close, so Escape on the day grid
            // closes the popup.
            emit cancelado();
        }
        break;
    case Qt::Key_F4:
        // F4 opens the year page on the shown year.
        if (!anios)
            mostrarAnios(mes_.year());
        break;
    default:
        // Other keys go to QWidget without being accepted here, so they can reach the parents.
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
}

void MiniCalendario::focusInEvent(QFocusEvent *e)
{
    // Repaints so the keyboard focus ring appears or disappears.
    update();
    QWidget::focusInEvent(e);
}

void MiniCalendario::focusOutEvent(QFocusEvent *e)
{
    update();
    QWidget::focusOutEvent(e);
}

void MiniCalendario::pintarMes(QPainter &p, const QDate &mes, qreal dx)
{
    const OrvaneColors &c = OrvaneColors::c();
    p.save();
    // dx shifts the whole month for the slide; the title hover and keyboard focus marks are drawn
    // only at dx 0.
    p.translate(dx, 0);
    QFont ft = AppType::fuente(AppTextStyle::body);
    ft.setWeight(QFont::DemiBold);
    p.setFont(ft);
    p.setPen(c.text1);
    const QString t = kMeses.at(mes.month() - 1) + QLatin1Char(' ') + QString::number(mes.year());
    const QRectF rt = rectTitulo();
    if (hoverTitulo_ && dx == 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(conOpacidad(c.accent, 0.06));
        p.drawRoundedRect(rt, 6, 6);
        p.setPen(c.text1);
    }
    // The title with a small caret: a click on it opens the year page.
    const qreal anchoT = QFontMetricsF(ft).horizontalAdvance(t);
    // Centers title and caret together: a 4 px gap plus the 12 px icon make the extra 16 px.
    const qreal x0 = rt.center().x() - (anchoT + 16) / 2;
    p.drawText(QRectF(x0, 0, anchoT + 1, kCabecera), Qt::AlignVCenter | Qt::AlignLeft, t);
    pintarIcono(p, QRectF(x0 + anchoT + 4, 0, 12, kCabecera), QStringLiteral("caret-down"), EstiloIcono::bold, 11, c.text3);
    const QDate hoy = reloj::hoy();
    const bool conFoco = hasFocus();
    for (int d = 1; d <= mes.daysInMonth(); ++d) {
        const QDate dia(mes.year(), mes.month(), d);
        const QRectF celda = rectDia(dia).adjusted(2, 2, -2, -2);
        const bool dentro = habilitado(dia);
        const bool elegido = dia == sel_;
        QFont f = AppType::fuente(QStringLiteral("JetBrains Mono"), 13);
        QColor texto = dentro ? c.text1 : c.text4;
        p.setPen(Qt::NoPen);
        // A selected day gets a filled circle and white text, and skips the hover and today marks.
        if (elegido) {
            p.setBrush(c.accentStrong);
            p.drawEllipse(celda);
            texto = Qt::white;
        } else {
            if (dia == hover_ && dentro) {
                p.setBrush(conOpacidad(c.accent, 0.05));
                p.drawEllipse(celda);
            }
            // Today gets a thin ring and a bold number.
            if (dia == hoy) {
                p.setPen(QPen(c.accent, 1.2));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(celda.adjusted(0.6, 0.6, -0.6, -0.6));
                f.setWeight(QFont::Bold);
            }
        }
        if (conFoco && dia == foco_ && dx == 0) {
            // The keyboard's day: a ring outside the cell's circle.
            p.setPen(QPen(conOpacidad(c.accent, 0.55), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(celda.adjusted(-1, -1, 1, 1));
        }
        p.setFont(f);
        p.setPen(texto);
        p.drawText(celda, Qt::AlignCenter, QString::number(d));
    }
    p.restore();
}

void MiniCalendario::pintarAnios(QPainter &p)
{
    const OrvaneColors &c = OrvaneColors::c();
    QFont ft = AppType::fuente(AppTextStyle::body);
    ft.setWeight(QFont::DemiBold);
    p.setFont(ft);
    p.setPen(c.text1);
    p.drawText(QRectF(36, 0, kAncho - 72, kCabecera), Qt::AlignCenter, titulo());
    // 0 stands for no selected or focused year.
    const int anioSel = sel_.isValid() ? sel_.year() : 0;
    const int anioFoco = foco_.isValid() ? foco_.year() : 0;
    for (int a = primerAnio_; a < primerAnio_ + kAniosPagina; ++a) {
        const QRectF celda = rectAnio(a).adjusted(6, 8, -6, -8);
        const bool dentro = anioHabilitado(a);
        QColor texto = dentro ? c.text1 : c.text4;
        p.setPen(Qt::NoPen);
        if (a == anioSel) {
            p.setBrush(c.accentStrong);
            p.drawRoundedRect(celda, celda.height() / 2, celda.height() / 2);
            texto = Qt::white;
        } else if (a == hoverAnio_ && dentro) {
            p.setBrush(conOpacidad(c.accent, 0.06));
            p.drawRoundedRect(celda, celda.height() / 2, celda.height() / 2);
        }
        if (hasFocus() && a == anioFoco) {
            p.setPen(QPen(conOpacidad(c.accent, 0.55), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(celda.adjusted(-1, -1, 1, 1), celda.height() / 2 + 1, celda.height() / 2 + 1);
        }
        QFont f = AppType::fuente(QStringLiteral("JetBrains Mono"), 13.5);
        // The current year is drawn bold.
        if (a == reloj::hoy().year())
            f.setWeight(QFont::Bold);
        p.setFont(f);
        p.setPen(texto);
        p.drawText(celda, Qt::AlignCenter, QString::number(a));
    }
}

void MiniCalendario::paintEvent(QPaintEvent *)
{
    const OrvaneColors &c = OrvaneColors::c();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Clipping keeps the sliding months inside the widget.
    p.setClipRect(rect());
    if (modo_ == Modo::anios) {
        pintarAnios(p);
        return;
    }
    p.setFont(AppType::fuente(QStringLiteral("Inter"), 12));
    p.setPen(c.text4);
    // The weekday initials stay fixed; only the months slide.
    for (int i = 0; i < 7; ++i)
        p.drawText(QRectF(i * lado(), kCabecera + 4, lado(), kSemana), Qt::AlignCenter, kDias.at(i));
    // During a slide both months are drawn, cross-fading, each shifted by up to 30% of the width
    // (about 88.8 px). Moving forward, the old month leaves to the left while the new one enters
    // from the right.
    if (progreso_ < 1.0 && mesAnterior_.isValid()) {
        const qreal w = kAncho * 0.3;
        p.setOpacity(1.0 - progreso_);
        pintarMes(p, mesAnterior_, -direccion_ * w * progreso_);
        p.setOpacity(progreso_);
        pintarMes(p, mes_, direccion_ * w * (1.0 - progreso_));
        p.setOpacity(1.0);
    } else {
        pintarMes(p, mes_, 0);
    }
}
