#pragma once
// The super administrator's requests: the sign-in (a direct request, outside the session
// machinery) and the "/api/superadmin" family through ApiClient. No operation throws: reads give
// the decoded value or an empty one, writes give a ResultadoServicio.
#include "services/resultado_servicio.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QCoroTask>

#include <optional>

class SuperAdminService {
public:
    // {success true, data: the `usuario` record} after storing the super tokens in memory, or
    // {success false, mensaje}: the server's text ("Credenciales inválidas" without one) for a
    // refusal, "No se pudo conectar con el servidor" when no usable answer arrived.
    static QCoro::Task<ResultadoServicio> superLogin(QString username, QString password);

    static QCoro::Task<std::optional<QJsonObject>> fetchMetricas();
    static QCoro::Task<std::optional<QJsonArray>> fetchNegocios();
    static QCoro::Task<std::optional<QJsonObject>> fetchNegocio(qint64 idNegocio);
    static QCoro::Task<std::optional<QJsonArray>> fetchSuperusuarios();
    static QCoro::Task<bool> claveAccesoSuperConfigurada();

    // POST "/api/superadmin/superusuarios" with the dialog's idempotency key.
    static QCoro::Task<ResultadoServicio> crearSuperusuario(QString username, QString password, QString nombreCompleto, QString clave);
    // Each of the three texts goes only when it is not empty.
    static QCoro::Task<ResultadoServicio> actualizarSuperusuario(qint64 idUsuario, QString username, QString password,
                                                                 QString nombreCompleto);
    static QCoro::Task<ResultadoServicio> actualizarClaveAccesoSuper(QString clave);
    // {success, password_temporal, message}
    static QCoro::Task<ResultadoServicio> resetearPasswordUsuario(qint64 idNegocio, qint64 idUsuario,
                                                                  QString passwordActual);
    static QCoro::Task<ResultadoServicio> cambiarModoNegocio(qint64 idNegocio, QString modo);

    static inline const QString kSinConexion = QStringLiteral("No se pudo conectar con el servidor");
};
