#pragma once
// The audit log: GET "/api/auditoria/<id_negocio>" with `page`, `per_page` 50 and, when set,
// `accion`, `entidad` and `search` (sent exactly as typed). Never throws: the answer object on 200,
// else the empty page.
//
//   const QJsonObject p = co_await AuditoriaService::fetchMovimientos(idNegocio, "CREAR", {}, 1, texto);
#include <QJsonObject>
#include <QString>
#include <QCoroTask>

class AuditoriaService {
public:
    static QCoro::Task<QJsonObject> fetchMovimientos(qint64 idNegocio, QString accion, QString entidad, int page, QString search);
    static QString ruta(qint64 idNegocio, const QString &accion, const QString &entidad, int page, const QString &search);
    // {movimientos [], total 0, total_es_minimo false, page 1, per_page 50, total_pages 0}
    static QJsonObject _vacio();
};
