/*
 * Provides the super administrator's violet, a themed label factory and the error line. etiqueta
 * registers a callback that sets the label's Inter font and its colour from the role in the
 * current colour table. ErrorLinea pairs an alert icon with such a label, and its text alone
 * decides whether the line is shown.
 */
#include "screens/super_piezas.h"

#include "theme/app_theme.h"
#include "widgets/shared/app_icon_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace super {
QColor violeta()
{
    return QColor(0x6D, 0x28, 0xD9);
}

QLabel *etiqueta(const QString &texto, qreal tamPx, int peso, RolColor rol, QWidget *padre, qreal espaciado)
{
    auto *l = new QLabel(texto, padre);
    QLabel *p = l;
    alCambiarTema(l, [p, tamPx, peso, rol, espaciado] {
        p->setFont(AppType::fuente(QStringLiteral("Inter"), tamPx, peso, espaciado));
        QPalette pal = p->palette();
        // rol is a member pointer into the current colour table. Both text roles get that colour,
        // so it holds whichever one the label paints with.
        pal.setColor(QPalette::WindowText, OrvaneColors::c().*rol);
        pal.setColor(QPalette::Text, OrvaneColors::c().*rol);
        p->setPalette(pal);
    });
    return l;
}
}

ErrorLinea::ErrorLinea(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("errorLinea"));
    auto *fila = new QHBoxLayout(this);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(6);
    fila->addWidget(new AppIconView(QStringLiteral("warning-circle"), 14, &OrvaneColors::danger, this), 0, Qt::AlignTop);
    texto_ = super::etiqueta(QString(), 12.5, 600, &OrvaneColors::danger, this);
    texto_->setObjectName(QStringLiteral("textoError"));
    texto_->setWordWrap(true);
    fila->addWidget(texto_, 1);
    // Starts hidden; setMensaje shows it only while its text is not empty.
    hide();
}

void ErrorLinea::setMensaje(const QString &mensaje)
{
    texto_->setText(mensaje);
    setVisible(!mensaje.isEmpty());
}

QString ErrorLinea::mensaje() const
{
    return texto_->text();
}
