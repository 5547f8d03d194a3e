/*
 * Uploads a spreadsheet to the import endpoint as a multipart body built by hand, sent through
 * ApiClient::enviarDirecto with its own headers, and then follows the import job. subirExcel sends
 * through _enviar, refreshes the token at most once on a 401, and maps the answer to a finished
 * result, the id of a running job on 202, or a failure. estado and ultimo read a job's state
 * afterwards. Each public call returns exceptions as failure values.
 */
#include "services/importacion_service.h"

#include "models/lectura_json.h"
#include "services/token_service.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrl>

QByteArray ImportacionService::cuerpoMultipart(const QByteArray &bytes, const QString &nombre, QByteArray *contentType, const QString &semilla)
{
    // With a seed, the boundary is the first 32 hex digits of the seed's SHA-256, so resending the
    // same confirmation produces byte-identical bodies. Without a seed, the boundary is a random
    // 64-bit number in hex.
    const QByteArray limite = "orvane-"
                              + (semilla.isEmpty() ? QByteArray::number(QRandomGenerator::global()->generate64(), 16)
                                                   : QCryptographicHash::hash(semilla.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
    *contentType = "multipart/form-data; boundary=" + limite;
    // The name travels inside a quoted header value: no line breaks, quotes or backslashes.
    QByteArray nombreSeguro;
    // The filter works byte by byte on UTF-8. Multi-byte sequences never contain these ASCII
    // bytes, so accented names pass through intact.
    for (const char c : nombre.toUtf8())
        if (c != '"' && c != '\\' && c != '\r' && c != '\n')
            nombreSeguro.append(c);
    // A single part named "archivo", closed by the boundary followed by "--".
    return "--" + limite + "\r\nContent-Disposition: form-data; name=\"archivo\"; filename=\"" + nombreSeguro
           + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--" + limite + "--\r\n";
}

QCoro::Task<RespuestaApi> ImportacionService::_enviar(qint64 idNegocio, QByteArray bytes, QString nombre, bool confirmar, QString clave,
                                                      std::optional<QString> token)
{
    QByteArray tipo;
    // Only a confirming upload is seeded with the key; a preview upload gets a random boundary.
    const QByteArray cuerpo = cuerpoMultipart(bytes, nombre, &tipo, confirmar ? clave : QString());
    QList<QPair<QByteArray, QByteArray>> cabeceras{{"Content-Type", tipo}};
    // Without a token, the request goes out with no Authorization header.
    if (token)
        cabeceras.append({"Authorization", "Bearer " + token->toUtf8()});
    // The Idempotency-Key header is sent only when confirming with a key that is not empty.
    if (confirmar && !clave.isEmpty())
        cabeceras.append({"Idempotency-Key", clave.toUtf8()});
    // `confirmar` is sent as 1 or 0.
    const QString ruta = QStringLiteral("/api/importacion/%1/excel?confirmar=%2").arg(idNegocio).arg(confirmar ? 1 : 0);
    co_return co_await ApiClient::enviarDirecto(QByteArrayLiteral("POST"), ruta, cuerpo, cabeceras, kEspera);
}

QCoro::Task<ResultadoImportacion> ImportacionService::subirExcel(qint64 idNegocio, QByteArray bytes, QString nombre, bool confirmar, QString clave)
{
    const auto conexion = [](const QString &descripcion) {
        return ResultadoImportacion::fallo(QStringLiteral("Error de conexión: ") + descripcion);
    };
    try {
        // The token is read again for each send, so the resend after a refresh carries the new
        // token.
        RespuestaApi r = co_await _enviar(idNegocio, bytes, nombre, confirmar, clave, co_await TokenService::getToken());
        // One refresh, shared with every other waiting request; one resend at most.
        if (r.status == 401 && co_await ApiClient::tryRefresh())
            r = co_await _enviar(idNegocio, bytes, nombre, confirmar, clave, co_await TokenService::getToken());
        // The transport's error text goes after the fixed prefix.
        if (!r.conectada())
            co_return conexion(r.error);
        // A 413 gets the fixed size text, whatever its body contains.
        if (r.status == 413)
            co_return ResultadoImportacion::fallo(kTextoTamano);
        const std::optional<QJsonObject> cuerpo = r.objeto();
        if (!cuerpo)
            co_return ResultadoImportacion::fallo(QStringLiteral("Respuesta inesperada del servidor (código %1).").arg(r.status));
        // On 202 the import is still running: only the job id is set, and the rest of the result
        // keeps its defaults.
        if (r.status == 202) {
            const std::optional<EstadoImportacion> e = EstadoImportacion::fromJson(*cuerpo);
            if (!e)
                co_return conexion(QStringLiteral("la respuesta del servidor no tiene la forma esperada"));
            ResultadoImportacion enCurso;
            enCurso.idTrabajo = e->idTrabajo;
            co_return enCurso;
        }
        // fromJson receives the status, so it decides what the status means for the result.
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

QCoro::Task<EstadoImportacion> ImportacionService::estado(qint64 idNegocio, QString idTrabajo)
{
    try {
        const RespuestaApi r = co_await ApiClient::get(QStringLiteral("/api/importacion/%1/trabajos/%2")
                                                           .arg(idNegocio)
                                                           .arg(QString::fromLatin1(QUrl::toPercentEncoding(idTrabajo))));
        if (!r.conectada())
            co_return EstadoImportacion::fallo(QStringLiteral("Error de conexión: ") + r.error);
        const std::optional<QJsonObject> cuerpo = r.objeto();
        // A 200 whose body fromJson rejects falls through to the failure below.
        if (r.status == 200 && cuerpo)
            if (const std::optional<EstadoImportacion> e = EstadoImportacion::fromJson(*cuerpo))
                co_return *e;
        // The text is the body's `error`, `mensaje` or `message`, in that order. If none is a
        // text, or there is no object body, it is the unexpected-answer text with the status.
        EstadoImportacion e = EstadoImportacion::fallo(
            cuerpo ? lectura::primerTexto(*cuerpo, {QStringLiteral("error"), QStringLiteral("mensaje"), QStringLiteral("message")})
                         .value_or(QStringLiteral("Respuesta inesperada del servidor (código %1).").arg(r.status))
                   : QStringLiteral("Respuesta inesperada del servidor (código %1).").arg(r.status));
        // noEncontrado marks a 404, so the caller can tell a job that no longer exists from other
        // failures.
        e.noEncontrado = r.status == 404;
        co_return e;
    } catch (const std::exception &e) {
        co_return EstadoImportacion::fallo(QStringLiteral("Error de conexión: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<std::optional<EstadoImportacion>> ImportacionService::ultimo(qint64 idNegocio)
{
    try {
        const RespuestaApi r = co_await ApiClient::get(QStringLiteral("/api/importacion/%1/trabajos/ultimo").arg(idNegocio));
        const std::optional<QJsonObject> cuerpo = r.objeto();
        // A status other than 200, a body that is not an object, or a `trabajo` that is missing or
        // not an object all give nothing.
        if (r.status != 200 || !cuerpo)
            co_return std::nullopt;
        const QJsonValue t = cuerpo->value(QStringLiteral("trabajo"));
        co_return t.isObject() ? EstadoImportacion::fromJson(t.toObject()) : std::nullopt;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}
