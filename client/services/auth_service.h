#pragma once
// The "/auth" endpoints: sign-in, verification of the held session, the access-keyword door to
// the super sign-in, password change and business sign-up. Every operation answers a value and
// never throws.
#include "services/resultado_servicio.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QCoroTask>

#include <optional>

// The body of a business sign-up: 36 keys, sent in this order. An absent value goes as null.
struct SolicitudRegistro {
    std::optional<QString> tipoPersona, nombreNegocio, nit, emailNegocio, telefonoNegocio, direccion, ciudad,
        departamento, sector, negocioModo;
    std::optional<qint64> numSedes;
    std::optional<QString> nombres, apellidos, tipoDocumento, numeroDocumento, genero;
    std::optional<QDateTime> fechaNacimiento;
    std::optional<QString> email, celular, direccionEmpleado, ciudadEmpleado, departamentoEmpleado, cargo,
        tipoContrato;
    std::optional<double> salarioBase;
    std::optional<QDateTime> fechaIngreso;
    std::optional<QString> eps, afpPension, arl, cajaCompensacion, banco, tipoCuenta, numeroCuenta, username,
        password;
    bool aceptaLegal = false;

    // The JSON text with the keys in their order.
    QByteArray toJson() const;
};

class AuthService {
public:
    // POST "/auth/login". {success: true, data: usuario} after storing the tokens, or
    // {success: false, mensaje}.
    static QCoro::Task<ResultadoServicio> login(QString username, QString password);
    // GET "/auth/verify" through ApiClient when a token is held: the user record, or nothing.
    // On 401, 403, 404 or 422 it deletes every token and runs the session-expired callback.
    static QCoro::Task<std::optional<QJsonObject>> verifyToken();
    // POST "/auth/clave-acceso-super": true only for 200 with `acceso` exactly true.
    static QCoro::Task<bool> verificarClaveAccesoSuper(QString clave);
    // POST "/auth/cambiar-password" with the access token: {success, message}.
    static QCoro::Task<ResultadoServicio> cambiarPassword(QString actual, QString nueva);
    // POST "/auth/register": {success: true, data} on 201, or {success: false, error}.
    static QCoro::Task<ResultadoServicio> registrar(SolicitudRegistro solicitud);
};
