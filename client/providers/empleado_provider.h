#pragma once
// The employees list of the staff screen: the rows of the current page, the KPI figures of the
// last answer that carried them, the page figures and the loading flag. Kept for the whole run;
// a screen's first, non-silent load clears the rows before it asks.
//
//   EmpleadoNotifier &e = ambito.de<EmpleadoNotifier>();
//   e.cargarEmpleados(idNegocio, false, {.filtroEstado = "TODOS", .sortBy = "NOMBRE", .ascending = true});
#include "providers/notificador.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

struct EmpleadoState {
    static constexpr int kPorPagina = 20;

    QList<QJsonObject> empleados;   // FichaEmpleado rows of the page
    QJsonObject stats{{QStringLiteral("total_registros"), 0}, {QStringLiteral("activos"), 0}, {QStringLiteral("nuevos_mes"), 0}};
    bool isLoading = false;
    int currentPage = 1;
    int totalPages = 1;
    qint64 totalItems = 0;
};

// Filters of a load; each one is sent only when given.
struct FiltrosEmpleados {
    std::optional<QString> search;
    std::optional<QString> filtroEstado;   // "TODOS", "ACTIVOS", "INACTIVOS"
    std::optional<QString> sortBy;
    std::optional<bool> ascending;
};

class EmpleadoNotifier : public Notificador<EmpleadoState> {
public:
    explicit EmpleadoNotifier(AmbitoRaiz &ambito) : Notificador(ambito, Vida::Ejecucion) {}

    // Page 1 with the filters. Not silent: the rows are cleared and the loading flag set first.
    QCoro::Task<> cargarEmpleados(qint64 idNegocio, bool silent, FiltrosEmpleados filtros = {});
    // Another page: the loading flag is set, the rows stay until the answer.
    QCoro::Task<> irAPagina(qint64 idNegocio, int page, FiltrosEmpleados filtros = {});
    // Deletes or deactivates the employee; on success reloads page 1 silently without filters
    // before it returns. The service's map.
    QCoro::Task<QJsonObject> eliminarEmpleado(qint64 idEmpleado, qint64 idNegocio);

    // The state after an answer for `page` (nothing, or parts of the wrong type: only the
    // loading flag drops).
    static EmpleadoState conRespuesta(const EmpleadoState &previo, const std::optional<QJsonObject> &respuesta, int page);

private:
    QCoro::Task<> fetch(qint64 idNegocio, int page, FiltrosEmpleados filtros);
    // Each load is numbered: the answer of a load that another one overtook is dropped.
    quint64 ultimaCarga_ = 0;
};
