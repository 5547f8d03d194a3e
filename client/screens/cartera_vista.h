#pragma once
// What the receivables and the payables screens show alike: a list the server sends whole (one
// page), the three cards of the portfolio by due date, and the due-date and state cells of a row.
//
//   .lista = {.fuente = [](qint64 n, ConsultaLista) { return cartera_vista::paginaUnica(VentaService::fetchCuentasPorCobrar(n)); }}
//   tarjetas_ = cartera_vista::Tarjetas(pagina_->cabecera(), "Cartera total");
//   alCambiar([this](const EstadoLista<QJsonObject> &s) { resumen_ = tarjetas_.pintar(s); });
#include "providers/lista_remota.h"
#include "models/cartera.h"
#include "widgets/shared/app_table_model.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QCoroTask>

#include <optional>

class AppKpiCard;
class AppPageHeader;

namespace cartera_vista {
// The whole list as the holder's one page; a failed page without it.
QCoro::Task<PaginaLista> paginaUnica(QCoro::Task<std::optional<QJsonArray>> lectura);

// "Cartera total" / "Deuda total", "Vencido / hoy" and "Próximos 7 días" in the page's header.
struct Tarjetas {
    Tarjetas() = default;
    Tarjetas(AppPageHeader *cabecera, const QString &etiquetaTotal);
    // Paints the sums of the rows now ("—" while the list has failed or has not answered); the summary.
    cartera::Resumen pintar(const EstadoLista<QJsonObject> &s) const;
    AppKpiCard *total = nullptr, *vencido = nullptr, *proximos = nullptr;
};

// The due date ("dd/MM/yyyy", in the danger colour when overdue; "Sin vencimiento" without one).
AppCelda vencimiento(const QJsonObject &fila, const QDateTime &ahora);
// "Vencida", "Vence hoy" or nothing.
AppCelda estado(const QJsonObject &fila, const QDateTime &ahora);
}
