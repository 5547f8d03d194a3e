#pragma once
// The branches of a business ("/api/sedes"): the list, creation and update of a branch, stock by
// branch and stock transfers. The only client of those endpoints; no operation throws.
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

// The body of a stock transfer, keys in the order the server documents them. `motivo` is left
// out when it is empty.
struct TrasladoStock {
    qint64 idNegocio = 0;
    qint64 idProducto = 0;
    qint64 idSedeOrigen = 0;
    qint64 idSedeDestino = 0;
    double cantidad = 0;
    QString tipoStock = QStringLiteral("empaquetado");   // or "menudeo"
    QString motivo;

    QJsonObject toJson() const;
};

class SedeService {
public:
    // GET "/api/sedes/<id>": the answer ({`sedes`, `multisede`}) on 200; nothing otherwise.
    static QCoro::Task<std::optional<QJsonObject>> fetchSedes(qint64 idNegocio);
    // POST "/api/sedes/" with the key of the form's IntentoEscritura: success only on 201; text
    // `message`, else `error`, else "Sede creada".
    static QCoro::Task<ResultadoServicio> crearSede(QJsonObject cuerpo, QString clave);
    // PUT "/api/sedes/<id>" with a partial body: success only on 200; default "Sede actualizada".
    static QCoro::Task<ResultadoServicio> actualizarSede(qint64 idSede, QJsonObject cuerpo);
    // GET "/api/sedes/stock/<id>[?id_sede=..&ids=..]": the answer's `stock` rows on 200; nothing
    // otherwise. An empty product list answers an empty list at once, without a request.
    static QCoro::Task<std::optional<QList<QJsonObject>>> fetchStockPorSede(
        qint64 idNegocio, std::optional<qint64> idSede, std::optional<QList<qint64>> idsProductos = std::nullopt);
    // POST "/api/sedes/traslado" with the dialog's idempotency key (a retry of the same transfer
    // is replayed, never moved twice): success only on 201; "Traslado registrado" only on success.
    static QCoro::Task<ResultadoServicio> trasladarStock(TrasladoStock traslado, QString clave);

    // The path of fetchStockPorSede: "id_sede=" then "ids=" joined by "&" after a "?", each only
    // when given.
    static QString rutaStockPorSede(qint64 idNegocio, std::optional<qint64> idSede,
                                    const std::optional<QList<qint64>> &idsProductos);
};
