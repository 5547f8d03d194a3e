/*
 * Builds the notice as a row with a tone-coloured icon and a wrapping, selectable caption, and
 * paints the tinted rounded frame behind them; an empty text hides the whole box.
 */
#include "widgets/shared/app_aviso.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "theme/app_theme.h"
#include "widgets/shared/app_icon_view.h"

AppAviso::AppAviso(Tono tono, QWidget *parent) : AppAviso(QString(), tono, parent) {}

AppAviso::AppAviso(const QString &texto, Tono tono, QWidget *parent) : QWidget(parent), tono_(tono)
{
    setObjectName(QStringLiteral("aviso"));
    auto *fila = new QHBoxLayout(this);
    fila->setContentsMargins(12, 10, 12, 10);
    fila->setSpacing(10);
    // The warning tone uses the warning colour and the other tone uses the accent, matching the
    // frame that paintEvent draws.
    const RolColor rol = tono == Tono::advertencia ? &OrvaneColors::warning : &OrvaneColors::accent;
    fila->addWidget(new AppIconView(tono == Tono::advertencia ? QStringLiteral("warning") : QStringLiteral("info"), 16, rol, this), 0,
                    Qt::AlignTop);
    texto_ = AppType::etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::text2, this);
    texto_->setObjectName(QStringLiteral("textoAviso"));
    texto_->setWordWrap(true);
    texto_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fila->addWidget(texto_, 1);
    // The frame colour is read from the theme at paint time, so a theme change needs only a
    // repaint.
    alCambiarTema(this, [this] { update(); });
    // Called last so that an empty initial text hides the box from the start.
    setTexto(texto);
}

void AppAviso::setTexto(const QString &texto)
{
    texto_->setText(texto);
    setVisible(!texto.isEmpty());
}

QString AppAviso::texto() const
{
    return texto_->text();
}

void AppAviso::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = tono_ == Tono::advertencia ? OrvaneColors::c().warning : OrvaneColors::c().accent;
    p.setPen(QPen(conOpacidad(c, 0.3), 1));
    p.setBrush(conOpacidad(c, 0.1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}
