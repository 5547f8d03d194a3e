#include "services/importacion_service.h"

#include "services/token_service.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

QByteArray ImportacionService::cuerpoMultipart(const QByteArray &bytes, const QString &nombre, QByteArray *contentType, const QString &semilla)
{
    const QByteArray limite = "orvane-"
                              + (semilla.isEmpty() ? QByteArray::number(QRandomGenerator::global()->generate64(), 16)
                                                   : QCryptographicHash::hash(semilla.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
    *contentType = "multipart/form-data; boundary=" + limite;
    // The name travels inside a quoted header value: no line breaks, quotes or backslashes.
    QByteArray nombreSeguro;
    for (const char c : nombre.toUtf8())
        if (c != '"' && c != '\\' && c != '\r' && c != '\n')
            nombreSeguro.append(c);
    return "--" + limite + "\r\nContent-Disposition: form-data; name=\"archivo\"; filename=\"" + nombreSeguro
           + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--" + limite + "--\r\n";
}

QCoro::Task<RespuestaApi> ImportacionService::_enviar(qint64 idNegocio, QByteArray bytes, QString nombre, bool confirmar, QString clave,
                                                      std::optional<QString> token)
{
    QByteArray tipo;
    const QByteArray cuerpo = cuerpoMultipart(bytes, nombre, &tipo, confirmar ? clave : QString());
    QList<QPair<QByteArray, QByteArray>> cabeceras{{"Content-Type", tipo}};
    if (token)
        cabeceras.append({"Authorization", "Bearer " + token->toUtf8()});
    if (confirmar && !clave.isEmpty())
        cabeceras.append({"Idempotency-Key", clave.toUtf8()});
    const QString ruta = QStringLiteral("/api/importacion/%1/excel?confirmar=%2").arg(idNegocio).arg(confirmar ? 1 : 0);
    co_return co_await ApiClient::enviarDirecto(QByteArrayLiteral("POST"), ruta, cuerpo, cabeceras, kEspera);
}

QCoro::Task<ResultadoImportacion> ImportacionService::subirExcel(qint64 idNegocio, QByteArray bytes, QString nombre, bool confirmar, QString clave)
{
    const auto conexion = [](const QString &descripcion) {
        return ResultadoImportacion::fallo(QStringLiteral("Error de conexión: ") + descripcion);
    };
    try {
        RespuestaApi r = co_await _enviar(idNegocio, bytes, nombre, confirmar, clave, co_await TokenService::getToken());
        // One refresh, shared with every other waiting request; one resend at most.
        if (r.status == 401 && co_await ApiClient::tryRefresh())
            r = co_await _enviar(idNegocio, bytes, nombre, confirmar, clave, co_await TokenService::getToken());
        if (!r.conectada())
            co_return conexion(r.error);
        if (r.status == 413)
            co_return ResultadoImportacion::fallo(kTextoTamano);
        const std::optional<QJsonObject> cuerpo = r.objeto();
        if (!cuerpo)
            co_return ResultadoImportacion::fallo(QStringLiteral("Respuesta inesperada del servidor (código %1).").arg(r.status));
        const std::optional<ResultadoImportacion> resultado = ResultadoImportacion::fromJson(*cuerpo, r.status);
        if (!resultado)
            co_return conexion(QStringLiteral("la respuesta del servidor no tiene la forma esperada"));
        co_return *resultado;
    } catch (const ErrorAlmacenSeguro &e) {
        co_return conexion(e.texto());
    } catch (const std::exception &e) {
        co_return conexion(QString::fromUtf8(e.what()));
    }
}
