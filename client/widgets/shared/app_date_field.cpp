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
const QStringList kMeses = {QStringLiteral("enero"), QStringLiteral("febrero"), QStringLiteral("marzo"),
                            QStringLiteral("abril"), QStringLiteral("mayo"), QStringLiteral("junio"),
                            QStringLiteral("julio"), QStringLiteral("agosto"), QStringLiteral("septiembre"),
                            QStringLiteral("octubre"), QStringLiteral("noviembre"), QStringLiteral("diciembre")};
const QStringList kDias = {QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("M"), QStringLiteral("J"),
                           QStringLiteral("V"), QStringLiteral("S"), QStringLiteral("D")};

QString css(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Full-window layer that closes the calendar when clicked outside the panel.
class CapaCalendario : public QWidget {
public:
    CapaCalendario(QWidget *ventana, std::function<void()> alCerrar) : QWidget(ventana), alCerrar_(std::move(alCerrar))
    {
        setGeometry(ventana->rect());
        ventana->installEventFilter(this);
    }
    QWidget *panel = nullptr;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        if (!panel || !panel->geometry().contains(e->position().toPoint()))
            alCerrar_();
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == parentWidget() && e->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }

private:
    std::function<void()> alCerrar_;
};

class MascaraFecha : public QValidator {
public:
    MascaraFecha(QLineEdit *l) : QValidator(l), anterior_{l->text(), 0} {}
    State validate(QString &input, int &pos) const override
    {
        const EdicionTexto r = AppDateField::aplicarMascara(anterior_, {input, pos});
        input = r.texto;
        pos = r.cursor;
        anterior_ = r;
        return Acceptable;
    }

private:
    mutable EdicionTexto anterior_;
};
}

// ---------------------------------------------------------------- AppDateField

AppDateField::AppDateField(const QString &label, QWidget *parent) : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    if (!label.isEmpty())
        col->addWidget(AppType::etiqueta(label, AppTextStyle::label, nullptr, this));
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
    linea_->installEventFilter(this);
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
    caja_->setFixedHeight(46);
    col->addWidget(caja_);
    connect(linea_, &QLineEdit::returnPressed, this, &AppDateField::parsearTexto);
}

QString AppDateField::textoDe(const QDate &f)
{
    if (!f.isValid())
        return {};
    return QStringLiteral("%1/%2/%3").arg(f.day(), 2, 10, QLatin1Char('0')).arg(f.month(), 2, 10, QLatin1Char('0')).arg(f.year());
}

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
    const QDate nuevo = fecha.isValid() ? fecha : QDate();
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
    return min_.isValid() ? min_ : QDate(2020, 1, 1);
}

QDate AppDateField::maximoEfectivo() const
{
    return max_.isValid() ? max_ : QDate(reloj::hoy().year() + 10, 12, 31);
}

QDate AppDateField::diaInicialCalendario() const
{
    QDate d = valor_.isValid() ? valor_ : reloj::hoy();
    if (d < minimoEfectivo())
        d = minimoEfectivo();
    else if (d > maximoEfectivo())
        d = maximoEfectivo();
    return d;
}

bool AppDateField::eventFilter(QObject *o, QEvent *e)
{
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
    cerrarCalendario();
    QWidget *ventana = window();
    auto *capa = new CapaCalendario(ventana, [this] { cerrarCalendario(); });
    capa_ = capa;
    const QDate sel = diaInicialCalendario();
    auto *panel = new OrvaneSurface(OrvaneElevation::e1, 14, capa);
    panel->setPadding(QMargins(12, 12, 12, 12));
    auto *cal = new MiniCalendario(QDate(sel.year(), sel.month(), 1), sel, minimoEfectivo(), maximoEfectivo(), panel);
    calendario_ = cal;
    panel->contenido()->addWidget(cal);
    const QMargins m = margenSombra(OrvaneElevation::e1);
    panel->setFixedWidth(320 + m.left() + m.right());
    panel->adjustSize();
    const QPoint origen = caja_->mapTo(ventana, QPoint(0, 56)) - QPoint(m.left(), m.top());
    QPoint pos = origen;
    pos.setX(qBound(0, pos.x(), qMax(0, ventana->width() - panel->width())));
    pos.setY(qBound(0, pos.y(), qMax(0, ventana->height() - panel->height())));
    panel->move(pos);
    capa->panel = panel;
    connect(cal, &MiniCalendario::diaElegido, this, [this](const QDate &d) {
        emit changed(d);
        linea_->setText(textoDe(d));
        cerrarCalendario();
    });
    capa->show();
    capa->raise();
}

void AppDateField::cerrarCalendario()
{
    if (capa_) {
        capa_->hide();
        capa_->deleteLater();
    }
    capa_ = nullptr;
}

// ---------------------------------------------------------------- MiniCalendario

namespace {
constexpr qreal kAncho = 296, kCabecera = 32, kSemana = 20;
qreal lado() { return kAncho / 7.0; }
qreal topGrilla() { return kCabecera + 4 + kSemana + 4; }
}

MiniCalendario::MiniCalendario(QDate mes, QDate seleccionado, QDate minimo, QDate maximo, QWidget *parent)
    : QWidget(parent), mes_(QDate(mes.year(), mes.month(), 1)), sel_(seleccionado), min_(minimo), max_(maximo)
{
    setMouseTracking(true);
    setFixedSize(sizeHint());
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
    anterior_->adjustSize();
    siguiente_->adjustSize();
    anterior_->move(0, int((kCabecera - anterior_->height()) / 2));
    siguiente_->move(int(kAncho - siguiente_->width()), int((kCabecera - siguiente_->height()) / 2));
}

QSize MiniCalendario::sizeHint() const
{
    return {int(kAncho), int(topGrilla() + 6 * lado())};
}

QString MiniCalendario::titulo() const
{
    return kMeses.at(mes_.month() - 1) + QLatin1Char(' ') + QString::number(mes_.year());
}

int MiniCalendario::celdasVacias(const QDate &primerDia)
{
    return primerDia.dayOfWeek() - 1;
}

bool MiniCalendario::habilitado(const QDate &dia) const
{
    return !(min_.isValid() && dia < min_) && !(max_.isValid() && dia > max_);
}

void MiniCalendario::mesAnterior() { cambiarMes(-1); }
void MiniCalendario::mesSiguiente() { cambiarMes(1); }

void MiniCalendario::cambiarMes(int delta)
{
    mesAnterior_ = mes_;
    direccion_ = delta < 0 ? -1 : 1;
    mes_ = mes_.addMonths(delta);
    const int dur = AppMotion::of(180);
    if (dur == 0) {
        progreso_ = 1.0;
        update();
        return;
    }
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

QRectF MiniCalendario::rectDia(const QDate &dia) const
{
    const QDate primero(dia.year(), dia.month(), 1);
    const int idx = celdasVacias(primero) + dia.day() - 1;
    const int filaN = idx / 7, colN = idx % 7;
    return QRectF(colN * lado(), topGrilla() + filaN * lado(), lado(), lado());
}

QDate MiniCalendario::diaEn(QPointF pos) const
{
    for (int d = 1; d <= mes_.daysInMonth(); ++d) {
        const QDate dia(mes_.year(), mes_.month(), d);
        if (rectDia(dia).contains(pos))
            return dia;
    }
    return {};
}

void MiniCalendario::elegir(const QDate &dia)
{
    if (!dia.isValid() || !habilitado(dia))
        return;
    emit diaElegido(dia);
}

void MiniCalendario::mouseMoveEvent(QMouseEvent *e)
{
    const QDate d = diaEn(e->position());
    if (d != hover_) {
        hover_ = d;
        setCursor(d.isValid() && habilitado(d) ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void MiniCalendario::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        elegir(diaEn(e->position()));
}

void MiniCalendario::pintarMes(QPainter &p, const QDate &mes, qreal dx)
{
    const OrvaneColors &c = OrvaneColors::c();
    p.save();
    p.translate(dx, 0);
    QFont ft = AppType::fuente(AppTextStyle::body);
    ft.setWeight(QFont::DemiBold);
    p.setFont(ft);
    p.setPen(c.text1);
    p.drawText(QRectF(36, 0, kAncho - 72, kCabecera), Qt::AlignCenter,
               kMeses.at(mes.month() - 1) + QLatin1Char(' ') + QString::number(mes.year()));
    const QDate hoy = reloj::hoy();
    for (int d = 1; d <= mes.daysInMonth(); ++d) {
        const QDate dia(mes.year(), mes.month(), d);
        const QRectF celda = rectDia(dia).adjusted(2, 2, -2, -2);
        const bool dentro = habilitado(dia);
        const bool elegido = dia == sel_;
        QFont f = AppType::fuente(QStringLiteral("JetBrains Mono"), 13);
        QColor texto = dentro ? c.text1 : c.text4;
        p.setPen(Qt::NoPen);
        if (elegido) {
            p.setBrush(c.accentStrong);
            p.drawEllipse(celda);
            texto = Qt::white;
        } else {
            if (dia == hover_ && dentro) {
                p.setBrush(conOpacidad(c.accent, 0.05));
                p.drawEllipse(celda);
            }
            if (dia == hoy) {
                p.setPen(QPen(c.accent, 1.2));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(celda.adjusted(0.6, 0.6, -0.6, -0.6));
                f.setWeight(QFont::Bold);
            }
        }
        p.setFont(f);
        p.setPen(texto);
        p.drawText(celda, Qt::AlignCenter, QString::number(d));
    }
    p.restore();
}

void MiniCalendario::paintEvent(QPaintEvent *)
{
    const OrvaneColors &c = OrvaneColors::c();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(rect());
    p.setFont(AppType::fuente(QStringLiteral("Inter"), 12));
    p.setPen(c.text4);
    for (int i = 0; i < 7; ++i)
        p.drawText(QRectF(i * lado(), kCabecera + 4, lado(), kSemana), Qt::AlignCenter, kDias.at(i));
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
