/*
 * Builds one row of a read-only detail, a wrapping label at the left and a mouse-selectable value
 * at the right, both made with AppType::etiqueta in a style and colour picked from the options,
 * plus a one-pixel divider painted in the current theme's subtle border colour.
 */
#include "widgets/shared/app_fila_dato.h"

#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

AppFilaDato::AppFilaDato(const QString &etiqueta, const QString &valor, AppFilaDatoOpciones op, QWidget *parent) : QWidget(parent)
{
    if (!op.nombre.isEmpty())
        setObjectName(op.nombre);
    auto *l = new QHBoxLayout(this);
    // Closing-total rows get 6 px above and below instead of 3.
    l->setContentsMargins(0, op.grande ? 6 : 3, 0, op.grande ? 6 : 3);
    l->setSpacing(12);
    // A role colours both the label and the value; without one the label is muted (text2) and the
    // value plain (text1).
    etiqueta_ = AppType::etiqueta(etiqueta, op.grande ? AppTextStyle::title : AppTextStyle::body, op.rol ? op.rol : &OrvaneColors::text2, this);
    etiqueta_->setObjectName(QStringLiteral("etiqueta"));
    etiqueta_->setWordWrap(true);
    valor_ = AppType::etiqueta(valor, op.grande ? AppTextStyle::kpiValue : AppTextStyle::body, op.rol ? op.rol : &OrvaneColors::text1, this);
    valor_->setObjectName(QStringLiteral("valor"));
    valor_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Bold applies only to normal rows, since a large row's value already uses the KPI style.
    if (op.fuerte && !op.grande) {
        QFont f = valor_->font();
        f.setWeight(QFont::Bold);
        valor_->setFont(f);
    }
    // Stretch 1 lets the label take the spare width and wrap, while the value keeps its natural
    // width at the right.
    l->addWidget(etiqueta_, 1);
    l->addWidget(valor_, 0, Qt::AlignRight | Qt::AlignVCenter);
}

QString AppFilaDato::etiqueta() const { return etiqueta_->text(); }
QString AppFilaDato::valor() const { return valor_->text(); }
void AppFilaDato::setValor(const QString &valor) { valor_->setText(valor); }

AppDivisor::AppDivisor(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
    // The colour is read at paint time, so a theme change only needs a repaint.
    alCambiarTema(this, [this] { update(); });
}

void AppDivisor::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), OrvaneColors::c().borderSubtle);
}
