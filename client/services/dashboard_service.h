#pragma once
// The home panel's figures: GET "/api/dashboard/<id_negocio>" (`DatosDashboard`: kpis, the month's
// day series, latest sales, inventory summary, receivables and payables due, income by line of
// business). Never throws: the record on 200, else the text the panel shows for the failure.
//
//   const ResultadoDashboard r = co_await DashboardService::fetchDashboard(idNegocio);
//   if (r.datos) ... else mostrarError(r.error);
#include "services/api_client.h"

#include <QJsonObject>
#include <QString>
#include <QCoroTask>

#include <optional>

struct ResultadoDashboard {
    std::optional<QJsonObject> datos;
    QString error;   // set when there is no record
};

class DashboardService {
public:
    static QCoro::Task<ResultadoDashboard> fetchDashboard(qint64 idNegocio);
    // The failure's text: an answer other than 200 (or a body that is no JSON object) reads
    // "Exception: Error <status>: <detail>", the detail being the body's `error`, else its
    // `message`, else the raw body; a transport failure or a time-out its own description.
    static QString textoFallo(const RespuestaApi &r);
};
