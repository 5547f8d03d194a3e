#include "screens/super_login_screen.h"

#include "theme/app_theme.h"
#include "widgets/marca_orvane.h"
#include "widgets/navegador.h"
#include "widgets/shared/app_button.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

SuperLoginScreen::SuperLoginScreen(AmbitoRaiz &ambito, QWidget *parent) : QWidget(parent), ambito_(ambito)
{
    setObjectName(QStringLiteral("superLoginScreen"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(48, 48, 48, 48);
    col->addStretch(1);
    col->addWidget(new MarcaOrvane(48, 12, this), 0, Qt::AlignHCenter);
    col->addSpacing(18);
    auto *t = new QLabel(QStringLiteral("Superusuario"), this);
    t->setFont(AppType::fuente(AppTextStyle::pageTitle));
    QPalette p = t->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    t->setPalette(p);
    col->addWidget(t, 0, Qt::AlignHCenter);
    col->addSpacing(24);
    QPointer<SuperLoginScreen> yo(this);
    auto *volver = AppButton::secondary(QStringLiteral("Volver"), {.icono = QStringLiteral("arrow-left"), .onPressed = [yo] {
                                                                       if (!yo)
                                                                           return;
                                                                       if (Navegador *n = Navegador::de(yo))
                                                                           n->pop();
                                                                   }},
                                        this);
    volver->setObjectName(QStringLiteral("superVolver"));
    col->addWidget(volver, 0, Qt::AlignHCenter);
    col->addStretch(1);
}

void SuperLoginScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), OrvaneColors::c().sidebarBg);
}
