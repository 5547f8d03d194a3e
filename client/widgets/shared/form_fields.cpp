#include "widgets/shared/form_fields.h"

#include "utils/moneda.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_date_field.h"
#include "utils/reloj.h"

namespace {
QString css(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}
}

// ---------------------------------------------------------------- AppDropdownField

class AppDropdownField::Caja : public QWidget {
public:
    explicit Caja(AppDropdownField *campo) : QWidget(campo), campo_(campo)
    {
        setFixedHeight(48);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const OrvaneColors &c = OrvaneColors::c();
        const bool activo = campo_->activo();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(c.border, 1));
        p.setBrush(activo ? c.surface : c.surfaceAlt);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
        pintarIcono(p, QRectF(width() - 12 - 18, 0, 18, height()), QStringLiteral("caret-down"), EstiloIcono::regular,
                    18, activo ? c.text3 : c.border);
        const QFont f = AppType::fuente(AppTextStyle::body);
        p.setFont(f);
        p.setPen(campo_->muestraPlaceholder() ? c.text4 : c.text1);
        const QRectF rt(12, 0, width() - 24 - 18 - 8, height());
        p.drawText(rt, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(campo_->textoMostrado(), Qt::ElideRight, int(rt.width())));
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            campo_->abrir();
    }

private:
    AppDropdownField *campo_;
};

AppDropdownField::AppDropdownField(const QString &label, const QString &hint, QWidget *parent)
    : QWidget(parent), hint_(hint)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    if (!label.isEmpty())
        col->addWidget(AppType::etiqueta(label, AppTextStyle::label, nullptr, this));
    caja_ = new Caja(this);
    col->addWidget(caja_);
    caja_->setCursor(Qt::ArrowCursor);
}

void AppDropdownField::setOptions(OpcionesDropdown opciones)
{
    opciones_ = std::move(opciones);
    caja_->setCursor(activo() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    caja_->update();
}

void AppDropdownField::setValue(const QVariant &valor)
{
    valor_ = valor;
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

bool AppDropdownField::activo() const
{
    return isEnabled() && !opciones_.isEmpty();
}

bool AppDropdownField::muestraPlaceholder() const
{
    if (!activo() || !valor_.isValid())
        return true;
    return std::none_of(opciones_.begin(), opciones_.end(), [this](const auto &o) { return o.first == valor_; });
}

QString AppDropdownField::textoMostrado() const
{
    if (!muestraPlaceholder()) {
        for (const auto &o : opciones_)
            if (o.first == valor_)
                return o.second;
    }
    if (!activo() && !hintInactivo_.isEmpty())
        return hintInactivo_;
    return hint_;
}

void AppDropdownField::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::EnabledChange) {
        caja_->setCursor(activo() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        caja_->update();
    }
    QWidget::changeEvent(e);
}

QMenu *AppDropdownField::abrir()
{
    if (!activo())
        return nullptr;
    const OrvaneColors &c = OrvaneColors::c();
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu { menu-scrollable: 1; background: %1; border: 1px solid %2; border-radius: 9px; }"
                                       "QMenu::item { padding: 10px 14px; }")
                            .arg(css(c.surface), css(c.borderSubtle)));
    menu->setMaximumHeight(360);
    menu->setMinimumWidth(caja_->width());
    const QFontMetrics fm(AppType::fuente(AppTextStyle::body));
    for (int i = 0; i < opciones_.size(); ++i) {
        auto *a = menu->addAction(fm.elidedText(opciones_[i].second, Qt::ElideRight, qMax(120, caja_->width() - 40)));
        a->setData(i);
    }
    connect(menu, &QMenu::triggered, this, [this](QAction *a) {
        const int i = a->data().toInt();
        if (activo() && i >= 0 && i < opciones_.size())
            emit changed(opciones_[i].first);
    });
    menu->popup(caja_->mapToGlobal(QPoint(0, caja_->height() + 4)));
    return menu;
}

// ---------------------------------------------------------------- form_fields::AppDateField

namespace form_fields {
QJsonValue montoAEnviar(const QString &texto, const QString &textoInicial, const QJsonValue &guardado)
{
    if (texto == textoInicial && guardado.isDouble())
        return guardado;
    return moneda::parseMonedaOCero(texto);
}

class AppDateField::Caja : public QWidget {
public:
    explicit Caja(AppDateField *campo) : QWidget(campo), campo_(campo)
    {
        setFixedHeight(48);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const OrvaneColors &c = OrvaneColors::c();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(c.border, 1));
        p.setBrush(c.surface);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(r, 9, 9);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(conOpacidad(c.accent, 0.05));
            p.drawRoundedRect(r, 9, 9);
        }
        pintarIcono(p, QRectF(12, 0, 16, height()), QStringLiteral("calendar-blank"), EstiloIcono::regular, 16, c.text2);
        p.setFont(AppType::fuente(QStringLiteral("JetBrains Mono"), 13.5));
        p.setPen(campo_->value().isValid() ? c.text1 : c.text4);
        p.drawText(QRectF(12 + 16 + 10, 0, width() - 50, height()), Qt::AlignVCenter | Qt::AlignLeft, campo_->texto());
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            campo_->abrir();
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
}

void AppDateField::setValue(const QDate &fecha)
{
    valor_ = fecha;
    caja_->setAccessibleName(QStringLiteral("Fecha: ") + texto());
    caja_->update();
}

QString AppDateField::texto() const
{
    return valor_.isValid() ? ::AppDateField::textoDe(valor_) : QStringLiteral("dd/mm/aaaa");
}

QDate AppDateField::primeraFecha() { return QDate(1950, 1, 1); }
QDate AppDateField::ultimaFecha() { return QDate(reloj::hoy().year() + 1, 1, 1); }

QDate AppDateField::fechaInicialPicker() const
{
    return valor_.isValid() ? valor_ : QDate(reloj::hoy().year() - 25, 1, 1);
}

QCalendarWidget *AppDateField::abrir()
{
    if (popup_)
        popup_->close();
    auto *popup = new QWidget(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup_ = popup;
    auto *l = new QVBoxLayout(popup);
    l->setContentsMargins(4, 4, 4, 4);
    auto *cal = new QCalendarWidget(popup);
    cal->setLocale(QLocale(QLocale::Spanish, QLocale::Colombia));
    cal->setFirstDayOfWeek(Qt::Monday);
    cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    cal->setDateRange(primeraFecha(), ultimaFecha());
    // A value outside the range (an old record) opens on the nearest limit instead of failing.
    const QDate inicial = qBound(primeraFecha(), fechaInicialPicker(), ultimaFecha());
    cal->setSelectedDate(inicial);
    cal->setCurrentPage(inicial.year(), inicial.month());
    l->addWidget(cal);
    connect(cal, &QCalendarWidget::activated, this, [this, popup](const QDate &d) {
        emit changed(d);
        popup->close();
    });
    connect(cal, &QCalendarWidget::clicked, this, [this, popup](const QDate &d) {
        emit changed(d);
        popup->close();
    });
    popup->adjustSize();
    popup->move(caja_->mapToGlobal(QPoint(0, caja_->height() + 4)));
    popup->show();
    return cal;
}
}
