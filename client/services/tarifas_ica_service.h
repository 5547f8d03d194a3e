#pragma once
// ICA (industria y comercio) tariffs of a business and the municipality search that sets their
// municipality. Stateless static coroutines; none throws.
//
//   const QList<QJsonObject> m = co_await TarifasIcaService::fetchMunicipios("mede");   // MunicipioDane
//   const auto t = co_await TarifasIcaService::fetchTarifas(idNegocio);   // nothing on failure
//   const ResultadoServicio r = co_await TarifasIcaService::crear(cuerpo, intento.clave(cuerpo));
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

// One municipality of the DANE list as the search answers it: `codigo`, `municipio`, `departamento`.
using MunicipioDane = QJsonObject;
// One tariff: `id_tarifa_ica`, `id_negocio`, `municipality_id`, `codigo_actividad`,
// `nombre_actividad`, `tarifa_por_mil`, `activa`.
using TarifaIca = QJsonObject;

class TarifasIcaService {
public:
    // GET "/api/config/municipios?limite=30&q=<trimmed text>" (q left out when the text is blank).
    // On 200 the answer's `items` (empty when missing); an empty list otherwise.
    static QCoro::Task<QList<MunicipioDane>> fetchMunicipios(QString texto);
    static QString rutaMunicipios(const QString &texto);
    // GET "/api/config/tarifas-ica/<id>": the `items` on 200; nothing otherwise.
    static QCoro::Task<std::optional<QList<TarifaIca>>> fetchTarifas(qint64 idNegocio);
    // POST "/api/config/tarifas-ica" with the key of the editor's IntentoEscritura. Success on 201;
    // `data` is the answer's `tarifa_ica`; text `mensaje`, else `error`, else "No se pudo crear la tarifa".
    static QCoro::Task<ResultadoServicio> crear(QJsonObject cuerpo, QString clave);
    // PUT "/api/config/tarifas-ica/<id>". Success on 200; as above, default "No se pudo actualizar la tarifa".
    static QCoro::Task<ResultadoServicio> actualizar(qint64 idTarifa, QJsonObject cuerpo);
    // DELETE "/api/config/tarifas-ica/<id>". Success on 200; default "No se pudo eliminar la tarifa".
    static QCoro::Task<ResultadoServicio> eliminar(qint64 idTarifa);
};
