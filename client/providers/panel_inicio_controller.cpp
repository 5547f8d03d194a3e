/*
 * Loads the home panel's figures through cargar, which numbers each load in generacion_ and drops
 * any answer that is not from the newest one. A failure sets error_ and keeps the previous
 * figures.
 */
#include "providers/panel_inicio_controller.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/dashboard_service.h"

#include <QPointer>

PanelInicioController::PanelInicioController(AmbitoRaiz &ambito, QObject *parent) : QObject(parent), ambito_(ambito) {}

QCoro::Task<> PanelInicioController::cargar()
{
    const std::optional<qint64> id = ambito_.auth().idNegocio();
    if (!id)
        co_return;
    QPointer<PanelInicioController> yo(this);
    const int generacion = ++generacion_;
    cargando_ = true;
    error_.clear();
    emit cargandoCambiado(true);
    const ResultadoDashboard r = co_await DashboardService::fetchDashboard(*id);
    // The answer that arrives last is the one shown.
    if (!yo || generacion != yo->generacion_)
        co_return;
    yo->cargando_ = false;
    if (r.datos) {
        yo->datos_ = r.datos;
    } else {
        yo->error_ = r.error;
    }
    emit yo->cargandoCambiado(false);
    emit yo->cargado();
}

// aplicar leaves generacion_ alone, so a load already in flight still applies its answer
// afterwards.
void PanelInicioController::aplicar(const QJsonObject &datos)
{
    cargando_ = false;
    error_.clear();
    datos_ = datos;
    emit cargandoCambiado(false);
}
