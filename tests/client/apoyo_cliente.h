#pragma once
// Set-up shared by the client tests: each run keeps its tokens under a keyring entry name of its
// own (runs in parallel never share entries) and its preferences in a temporary folder.
#include "services/token_service.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QCoroTask>

#include <exception>
#include <optional>
#include <utility>

inline void prepararEntornoCliente(const QString &nombre)
{
    TokenService::setNombreAlmacen(QStringLiteral("orvane-prueba-%1-%2").arg(nombre).arg(QCoreApplication::applicationPid()));
    TokenService::descartarCache();
    static QTemporaryDir carpeta;
    QCoreApplication::setOrganizationName(QStringLiteral("OrvanePruebas"));
    QCoreApplication::setApplicationName(nombre);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, carpeta.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, carpeta.path());
}

// QCoro::waitFor never returns when the awaited task throws, so the task is wrapped and its
// exception carried out of the wait and rethrown here.
template<class T>
QCoro::Task<std::pair<std::optional<T>, std::exception_ptr>> capturarExcepcion(QCoro::Task<T> t)
{
    try {
        T v = co_await std::move(t);
        co_return std::pair<std::optional<T>, std::exception_ptr>(std::move(v), nullptr);
    } catch (...) {
        co_return std::pair<std::optional<T>, std::exception_ptr>(std::nullopt, std::current_exception());
    }
}

struct ExcepcionCapturada {
    std::exception_ptr e;
};

inline QCoro::Task<ExcepcionCapturada> capturarExcepcion(QCoro::Task<void> t)
{
    try {
        co_await std::move(t);
        co_return ExcepcionCapturada{};
    } catch (...) {
        co_return ExcepcionCapturada{std::current_exception()};
    }
}

template<class T>
T esperar(QCoro::Task<T> t)
{
    auto [valor, fallo] = QCoro::waitFor(capturarExcepcion(std::move(t)));
    if (fallo)
        std::rethrow_exception(fallo);
    return std::move(*valor);
}

inline void esperar(QCoro::Task<void> t)
{
    const ExcepcionCapturada fallo = QCoro::waitFor(capturarExcepcion(std::move(t)));
    if (fallo.e)
        std::rethrow_exception(fallo.e);
}

// Checks that the system keyring answers (a D-Bus session with an unlocked keyring is needed:
// there is no plain-text fallback). Returns the failure text, or an empty text.
inline QString comprobarAlmacenSeguro()
{
    try {
        esperar(TokenService::escribirAlmacen(QStringLiteral("sonda"), QStringLiteral("ok")));
        const auto v = esperar(TokenService::leerAlmacen(QStringLiteral("sonda")));
        esperar(TokenService::borrarAlmacen(QStringLiteral("sonda")));
        if (v != QStringLiteral("ok"))
            return QStringLiteral("the keyring gave back another value");
        return {};
    } catch (const ErrorAlmacenSeguro &e) {
        return e.texto() + QStringLiteral(" (run inside dbus-run-session with an unlocked gnome-keyring)");
    }
}

