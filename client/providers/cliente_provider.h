#pragma once
// The customer list state (clienteProvider): the rows of the page shown, the two card figures
// and the paging, replaced whole on every change. The list screen drives it and passes its
// settings (business, filters, search, sort) on every call; the holder keeps none of its own.
//
//   ClienteNotifier &c = ambito.de<ClienteNotifier>();
//   connect(&c, &NotificadorBase::changed, this, [this, &c] { pintar(c.state()); });
//   c.cargarClientes(idNegocio, true, "TODOS", "TODOS", texto, false, "NOMBRE");
//
// When list requests overlap, only the answer of the last one started is applied (a slow answer
// for "ab" never replaces the rows of "abc").
// It belongs to the signed-in user's data: a sign-out puts it back to the initial state, so the
// next user never sees the previous business's customers.
#include "providers/notificador.h"
#include "utils/peticion_vigente.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QCoroTask>

#include <optional>

struct ClienteState {
    static constexpr int kPorPagina = 20;

    QList<QJsonObject> clientes;
    QJsonObject stats{{QStringLiteral("total_registros"), 0}, {QStringLiteral("nuevos_mes"), 0}};
    bool isLoading = false;
    int currentPage = 1;
    int totalPages = 1;
    qint64 totalItems = 0;
    int pageSize = kPorPagina;

    // A new state: the loading flag from its argument, each other value replaced when given.
    ClienteState copyWith(bool isLoading, std::optional<QList<QJsonObject>> clientes = std::nullopt,
                          std::optional<QJsonObject> stats = std::nullopt, std::optional<int> currentPage = std::nullopt,
                          std::optional<int> totalPages = std::nullopt, std::optional<qint64> totalItems = std::nullopt) const;

    // The state after a list answer for `pagina` (nothing: the request failed): rows, total
    // (`total`, else `stats`.`total_registros`, else 0), pages (`total_pages`, else
    // ceil(total / 20) within [1, 9999]) and stats (else the ones held). A value of the wrong
    // kind counts as a failure, which only clears the loading flag.
    ClienteState trasRespuesta(const std::optional<QJsonValue> &respuesta, int pagina) const;
};

class ClienteNotifier : public Notificador<ClienteState> {
    Q_OBJECT
public:
    explicit ClienteNotifier(AmbitoRaiz &ambito);

    // Reloads from page 1. Not silent: first publishes the loading flag with no rows (cards and
    // paging kept). Silent: the state stays as it is until the answer.
    QCoro::Task<void> cargarClientes(qint64 idNegocio, bool ascending, QString estado, QString saldo, QString search,
                                     bool silent, QString sortBy);
    // Loads one page: publishes the loading flag with the rows kept, then the answer.
    QCoro::Task<void> irAPagina(qint64 idNegocio, int page, bool ascending, QString estado, QString saldo, QString search,
                                QString sortBy);

signals:
    // A list request finished and its state was published (tests and screens that wait).
    void respondido();

private:
    QCoro::Task<void> fetchData(qint64 idNegocio, int page, bool ascending, QString estado, QString saldo, QString search,
                                QString sortBy);
    PeticionVigente peticiones_;
};
