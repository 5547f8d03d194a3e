#pragma once
// The audit log: GET "/api/auditoria/<id_negocio>" with `page`, `per_page` 50 and, when set,
// `accion`, `entidad` and `search` (sent exactly as typed). Never throws: a failed load is a
// failed page, never an empty log.
//
//   const PaginaLista l = co_await AuditoriaService::listar(idNegocio, consulta);   // filters "accion", "entidad"
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QString>
#include <QCoroTask>

class AuditoriaService {
public:
    // The page of the query's number, search and filters "accion" and "entidad", rows under
    // `movimientos`; a failed load is a failure (connection or server), never an empty page.
    static QCoro::Task<PaginaLista> listar(qint64 idNegocio, ConsultaLista consulta);
    static QString ruta(qint64 idNegocio, const QString &accion, const QString &entidad, int page, const QString &search);
};
