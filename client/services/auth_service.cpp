/*
 * Authentication calls for login, registration, password change and the super access key, sent
 * through ApiClient::enviarDirecto with their own JSON headers, so none of them gets a token
 * refresh, a resend or 403 inspection. verifyToken alone goes through ApiClient::get and ends the
 * session itself on 401, 403, 404 or 422. Login stores the access token before the refresh token.
 * The registration body is written by hand so its fields keep their listed order, with each absent
 * optional sent as null.
 */
#include "services/auth_service.h"

#include "services/api_client.h"
#include "services/token_service.h"

#include <QJsonDocument>

namespace {
using Cabeceras = QList<QPair<QByteArray, QByteArray>>;

const Cabeceras &cabecerasJson()
{
    // Built once and shared; a caller that needs more headers copies it first, as cambiarPassword
    // does.
    static const Cabeceras c{{"Content-Type", "application/json"}};
    return c;
}

QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray valorJson(const QJsonValue &v)
{
    // A one-element array gives the value's own JSON text.
    const QByteArray t = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    // The compact text has no spaces, so dropping the first and last bytes strips the brackets:
    // for the string nit the array text is ["nit"], 7 bytes, and mid(1, 5) leaves "nit" with its
    // quotes.
    return t.mid(1, t.size() - 2);
}

template<class T>
QJsonValue opcional(const std::optional<T> &v)
{
    // An absent value becomes JSON null, so its key is still sent.
    if (!v)
        return QJsonValue(QJsonValue::Null);
    // Dates go out as ISO 8601 text; any other T must convert to QJsonValue directly.
    if constexpr (std::is_same_v<T, QDateTime>)
        return v->toString(Qt::ISODate);
    else
        return QJsonValue(*v);
}
}

QByteArray SolicitudRegistro::toJson() const
{
    // QJsonObject would write its keys in sorted order, so the pairs are kept in a list and
    // written in this order; aceptaLegal is always sent as a plain value, never null.
    const QList<QPair<const char *, QJsonValue>> campos{
        {"tipo_persona", opcional(tipoPersona)},
        {"nombre_negocio", opcional(nombreNegocio)},
        {"nit", opcional(nit)},
        {"email_negocio", opcional(emailNegocio)},
        {"telefono_negocio", opcional(telefonoNegocio)},
        {"direccion", opcional(direccion)},
        {"ciudad", opcional(ciudad)},
        {"departamento", opcional(departamento)},
        {"sector", opcional(sector)},
        {"negocio_modo", opcional(negocioModo)},
        {"num_sedes", opcional(numSedes)},
        {"nombres", opcional(nombres)},
        {"apellidos", opcional(apellidos)},
        {"tipo_documento", opcional(tipoDocumento)},
        {"numero_documento", opcional(numeroDocumento)},
        {"genero", opcional(genero)},
        {"fecha_nacimiento", opcional(fechaNacimiento)},
        {"email", opcional(email)},
        {"celular", opcional(celular)},
        {"direccion_empleado", opcional(direccionEmpleado)},
        {"ciudad_empleado", opcional(ciudadEmpleado)},
        {"departamento_empleado", opcional(departamentoEmpleado)},
        {"cargo", opcional(cargo)},
        {"tipo_contrato", opcional(tipoContrato)},
        {"salario_base", opcional(salarioBase)},
        {"fecha_ingreso", opcional(fechaIngreso)},
        {"eps", opcional(eps)},
        {"afp_pension", opcional(afpPension)},
        {"arl", opcional(arl)},
        {"caja_compensacion", opcional(cajaCompensacion)},
        {"banco", opcional(banco)},
        {"tipo_cuenta", opcional(tipoCuenta)},
        {"numero_cuenta", opcional(numeroCuenta)},
        {"username", opcional(username)},
        {"password", opcional(password)},
        {"acepta_legal", aceptaLegal},
    };
    QByteArray out("{");
    for (qsizetype i = 0; i < campos.size(); ++i) {
        if (i)
            out += ',';
        // The key goes through valorJson too, so it is quoted and escaped exactly like a value.
        out += valorJson(QString::fromLatin1(campos[i].first)) + ':' + valorJson(campos[i].second);
    }
    out += '}';
    return out;
}

QCoro::Task<ResultadoServicio> AuthService::login(QString username, QString password)
{
    // The key under which every failure text of login is stored.
    const QString clave = QStringLiteral("mensaje");
    const RespuestaApi r = co_await ApiClient::enviarDirecto(
        QByteArrayLiteral("POST"), QStringLiteral("/auth/login"),
        json({{QStringLiteral("username"), username}, {QStringLiteral("password"), password}}), cabecerasJson());
    // With no answer at all, the message is fixed and the transport error text is not shown.
    if (!r.conectada())
        co_return ResultadoServicio::fallo(QStringLiteral("Error de conexión: no se pudo contactar el servidor"), clave);
    // The throws below and any std::exception from the token store become one "Error al procesar
    // la respuesta" failure; a non-JSON body fails here even when the status is not 200.
    try {
        const std::optional<QJsonValue> cuerpo = r.json();
        if (!cuerpo)
            throw std::runtime_error("la respuesta del servidor no es JSON válido");
        const QJsonObject o = cuerpo->toObject();
        if (r.status != 200) {
            co_return ResultadoServicio::fallo(
                lectura::primerTexto(o, {QStringLiteral("mensaje")}).value_or(QStringLiteral("Credenciales inválidas")), clave);
        }
        const QJsonValue acceso = o.value(QStringLiteral("access_token"));
        if (!acceso.isString())
            throw std::runtime_error("la respuesta no trae el token de acceso");
        // A missing access token throws before anything is stored; a missing refresh token is not
        // an error.
        co_await TokenService::saveToken(acceso.toString());
        const QJsonValue refresco = o.value(QStringLiteral("refresh_token"));
        if (refresco.isString())
            co_await TokenService::saveRefreshToken(refresco.toString());
        co_return ResultadoServicio(QJsonObject{{QStringLiteral("success"), true},
                                                {QStringLiteral("data"), o.value(QStringLiteral("usuario"))}});
    } catch (const std::exception &e) {
        co_return ResultadoServicio::fallo(
            QStringLiteral("Error al procesar la respuesta: ") + QString::fromUtf8(e.what()), clave);
    }
}

QCoro::Task<std::optional<QJsonObject>> AuthService::verifyToken()
{
    try {
        const std::optional<QString> token = co_await TokenService::getToken();
        // No stored token: nothing is sent.
        if (!token)
            co_return std::nullopt;
        const RespuestaApi r = co_await ApiClient::get(QStringLiteral("/auth/verify"));
        if (r.status == 200) {
            const auto o = r.objeto();
            // A 200 without a "usuario" object yields nothing but leaves the session alone.
            if (!o || !o->value(QStringLiteral("usuario")).isObject())
                co_return std::nullopt;
            co_return o->value(QStringLiteral("usuario")).toObject();
        }
        // Only these statuses clear the token and run the session-expired callback; no connection,
        // a 500 or any other status returns nothing and keeps the session.
        if (r.status == 401 || r.status == 403 || r.status == 404 || r.status == 422) {
            try {
                co_await TokenService::deleteToken();
            } catch (...) {
                // The session still ends below.
            }
            ApiClient::notificarSesionExpirada();
        }
        co_return std::nullopt;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> AuthService::verificarClaveAccesoSuper(QString clave)
{
    const RespuestaApi r = co_await ApiClient::enviarDirecto(QByteArrayLiteral("POST"), QStringLiteral("/auth/clave-acceso-super"),
                                                             json({{QStringLiteral("clave"), clave}}), cabecerasJson());
    // Any other status, including no connection (0), means the key was not accepted.
    if (r.status != 200)
        co_return false;
    const auto o = r.objeto();
    // Needs both a JSON object and an "acceso" that esVerdadero accepts.
    co_return o && lectura::esVerdadero(o->value(QStringLiteral("acceso")));
}

QCoro::Task<ResultadoServicio> AuthService::cambiarPassword(QString actual, QString nueva)
{
    std::optional<QString> token;
    try {
        token = co_await TokenService::getToken();
    } catch (const ErrorAlmacenSeguro &e) {
        // A token-store failure is reported as a connection error with the store's own text.
        co_return ResultadoServicio::fallo(QStringLiteral("Error de conexión: ") + e.texto());
    }
    if (!token)
        co_return ResultadoServicio::fallo(QStringLiteral("Sesión no válida"));
    Cabeceras cabeceras = cabecerasJson();
    // The bearer token is added by hand because enviarDirecto sends only the given headers; a 401
    // here is therefore returned as is, with no refresh.
    cabeceras.append({"Authorization", QByteArrayLiteral("Bearer ") + token->toUtf8()});
    const RespuestaApi r = co_await ApiClient::enviarDirecto(
        QByteArrayLiteral("POST"), QStringLiteral("/auth/cambiar-password"),
        json({{QStringLiteral("password_actual"), actual}, {QStringLiteral("password_nueva"), nueva}}), cabeceras);
    // Only status 200 counts as success; the options name the body keys read for the message and
    // the fallback text.
    co_return ResultadoServicio::desde(r, {.estadosExito = {200},
                                           .clavesTexto = {QStringLiteral("mensaje"), QStringLiteral("error")},
                                           .porDefecto = QStringLiteral("No se pudo cambiar la contraseña"),
                                           .claveTexto = QStringLiteral("message"),
                                           .conData = false});
}

QCoro::Task<ResultadoServicio> AuthService::registrar(SolicitudRegistro solicitud)
{
    const RespuestaApi r = co_await ApiClient::enviarDirecto(QByteArrayLiteral("POST"), QStringLiteral("/auth/register"),
                                                             solicitud.toJson(), cabecerasJson());
    const auto cuerpo = r.json();
    // A connected answer whose body is not JSON is reported the same as no connection.
    if (!r.conectada() || !cuerpo)
        co_return ResultadoServicio::fallo(QStringLiteral("No se pudo conectar con el servidor"), QStringLiteral("error"));
    // Only 201 counts as success, and the whole body becomes the data.
    if (r.status == 201)
        co_return ResultadoServicio(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("data"), *cuerpo}});
    // The server's "error" text when present, else "Error al registrar".
    co_return ResultadoServicio::fallo(
        lectura::primerTexto(cuerpo->toObject(), {QStringLiteral("error")}).value_or(QStringLiteral("Error al registrar")),
        QStringLiteral("error"));
}
