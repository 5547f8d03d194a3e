#pragma once
// The cash register on the server ("/api/caja/"): the user's open shift, the pending monthly
// close, the suggested opening base, opening, manual movements, closing by count, a shift's
// detail report and the monthly close with its preview. Static coroutines that never throw:
// readings give nothing on any failure, writings a ResultadoServicio.
//
//   const ResultadoServicio r = co_await CajaService::abrir(idNegocio, std::nullopt, notas, 150000.0);
//   if (r.exito()) usar(r.data().value("caja").toObject());
#include "common/dinero.h"
#include "models/reporte_data.h"
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QString>
#include <QCoroTask>

#include <optional>

struct BaseSugerida {
    double monto = 0;
    std::optional<QString> origen;   // "caja_anterior", "configuracion" or nothing
};

// The answer of the monthly-close preview.
struct PreviewCierreMensual {
    bool success = false;
    std::optional<ReporteData> reporte;
    QString message;
};

class CajaService {
public:
    // GET "/api/caja/<id_negocio>/actual": the body's `caja` when it is an object.
    static QCoro::Task<std::optional<QJsonObject>> cajaActual(qint64 idNegocio);
    // GET "/api/caja/<id_negocio>/mes-pendiente": the body's `pendiente` when it is an object.
    static QCoro::Task<std::optional<QJsonObject>> mesPendiente(qint64 idNegocio);
    // GET "/api/caja/<id_negocio>/base-sugerida": `base_sugerida` (0 when missing) and `origen`.
    static QCoro::Task<BaseSugerida> baseSugerida(qint64 idNegocio);
    // The writes take the body their builder makes and the Idempotency-Key of the dialog's
    // IntentoEscritura for that body (services/intento_escritura.h).
    //
    // {id_negocio, base_inicial, notas (when not empty), id_sede (when given)}
    static QJsonObject cuerpoApertura(qint64 idNegocio, std::optional<qint64> idSede, const QString &notas, Dinero baseInicial);
    // POST "/api/caja/abrir"; success on 201; `data` is the body.
    static QCoro::Task<ResultadoServicio> abrir(QJsonObject cuerpo, QString clave);
    // {tipo, categoria, concepto, monto}
    static QJsonObject cuerpoMovimiento(const QString &categoria, const QString &concepto, const QString &tipo, Dinero monto);
    // POST "/api/caja/<id_caja_sesion>/movimiento"; success on 201.
    static QCoro::Task<ResultadoServicio> registrarMovimiento(qint64 idCajaSesion, QJsonObject cuerpo, QString clave);
    // {saldo_contado, notas (when not empty)}
    static QJsonObject cuerpoCierre(const QString &notas, Dinero saldoContado);
    // POST "/api/caja/<id_caja_sesion>/cerrar"; success on 200.
    static QCoro::Task<ResultadoServicio> cerrar(qint64 idCajaSesion, QJsonObject cuerpo, QString clave);
    // GET "/api/caja/<id_caja_sesion>/detalle": the report on 200.
    static QCoro::Task<std::optional<ReporteData>> detalle(qint64 idCajaSesion);
    // GET "/api/caja/<id_negocio>/cierre-mensual/preview?anio=&mes=".
    static QCoro::Task<PreviewCierreMensual> previewCierreMensual(qint64 idNegocio, int anio, int mes);
    // {anio, mes, notas (when not empty)}
    static QJsonObject cuerpoCierreMensual(int anio, int mes, const QString &notas);
    // POST "/api/caja/<id_negocio>/cierre-mensual"; success on 201.
    static QCoro::Task<ResultadoServicio> cerrarMes(qint64 idNegocio, QJsonObject cuerpo, QString clave);

    // The fixed text of a failed connection or an answer that is not a JSON object.
    static QString sinConexion() { return QStringLiteral("No se pudo conectar con el servidor"); }
};
