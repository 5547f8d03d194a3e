#pragma once
#include <QJsonObject>
#include <QString>
#include <stdexcept>

// A refusal that a handler raises: the router answers it as JSON with this status.
// The text goes under `mensaje`, `message` and `error` alike; `extra` adds keys
// (for example `requiere_caja` or `debe_cambiar_password`).
class ErrorApi : public std::runtime_error {
public:
    ErrorApi(int status, QString mensaje, QJsonObject extra = {})
        : std::runtime_error(mensaje.toStdString()), status_(status),
          mensaje_(std::move(mensaje)), extra_(std::move(extra)) {}
    int status() const { return status_; }
    const QString &mensaje() const { return mensaje_; }
    const QJsonObject &extra() const { return extra_; }

private:
    int status_;
    QString mensaje_;
    QJsonObject extra_;
};

namespace err {
[[noreturn]] inline void solicitudInvalida(const QString &m) { throw ErrorApi(400, m); }
[[noreturn]] inline void noAutenticado(const QString &m = QStringLiteral("Sesión no válida o vencida")) { throw ErrorApi(401, m); }
[[noreturn]] inline void prohibido(const QString &m = QStringLiteral("No tienes permiso para esta acción")) { throw ErrorApi(403, m); }
[[noreturn]] inline void noEncontrado(const QString &m = QStringLiteral("Registro no encontrado")) { throw ErrorApi(404, m); }
[[noreturn]] inline void conflicto(const QString &m) { throw ErrorApi(409, m); }
[[noreturn]] inline void noProcesable(const QString &m) { throw ErrorApi(422, m); }
}
