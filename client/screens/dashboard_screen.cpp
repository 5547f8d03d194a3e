/*
 * Shows a single centred greeting in bold, at twice the label's default point size. The text comes
 * from the auth provider's saludo() and is redrawn each time that provider emits changed.
 */
#include "screens/dashboard_screen.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"

#include <QLabel>
#include <QVBoxLayout>

DashboardScreen::DashboardScreen(AmbitoRaiz &ambito, QWidget *parent)
    : QWidget(parent)
    , ambito_(ambito)
{
    setObjectName(QStringLiteral("dashboardScreen"));
    auto *columna = new QVBoxLayout(this);
    saludo_ = new QLabel(this);
    saludo_->setObjectName(QStringLiteral("saludo"));
    saludo_->setAlignment(Qt::AlignCenter);
    QFont f = saludo_->font();
    f.setPointSizeF(f.pointSizeF() * 2);
    f.setBold(true);
    saludo_->setFont(f);
    columna->addWidget(saludo_);
    connect(&ambito_.auth(), &NotificadorBase::changed, this, &DashboardScreen::pintar);
    // Paints once now, because the connection only fires on later changes.
    pintar();
}

void DashboardScreen::pintar()
{
    saludo_->setText(ambito_.auth().saludo());
}
