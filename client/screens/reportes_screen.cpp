#include "screens/reportes_screen.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/caja_provider.h"
#include "theme/app_theme.h"
#include "widgets/caja/caja_panel.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/lienzo_desplazable.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

ReportesScreen::ReportesScreen(AmbitoRaiz &ambito, QWidget *parent) : QWidget(parent), ambito_(ambito)
{
    setObjectName(QStringLiteral("reportesScreen"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *cabecera = new AppPageHeader(QStringLiteral("Reportes"), QStringLiteral("Caja del turno y cierre mensual"), this);
    col->addWidget(cabecera);
    auto [scroll, lienzo, colLienzo] = lienzoDesplazable(this, {28, 20, 28, 28});
    auto *panel = new CajaPanel(ambito_, lienzo);
    panel->setMaximumWidth(720);
    colLienzo->addWidget(panel);
    colLienzo->addStretch(1);
    col->addWidget(scroll, 1);
    alCambiarTema(this, [this] { update(); });
    QTimer::singleShot(0, this, [this] { cargar(); });
}

void ReportesScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), OrvaneColors::c().bg);
}

QCoro::Task<> ReportesScreen::cargar()
{
    QPointer<ReportesScreen> yo(this);
    const std::optional<qint64> id = ambito_.auth().idNegocio();
    if (id)
        co_await ambito_.caja().cargar(*id);
    if (yo)
        emit yo->cargado();
}
