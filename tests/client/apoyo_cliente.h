#pragma once
// Set-up shared by the client tests: each run keeps its tokens under a keyring entry name of its
// own (runs in parallel never share entries) and its preferences in a temporary folder.
#include "services/token_service.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QCoroTask>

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

// Checks that the system keyring answers (a D-Bus session with an unlocked keyring is needed:
// there is no plain-text fallback). Returns the failure text, or an empty text.
inline QString comprobarAlmacenSeguro()
{
    try {
        QCoro::waitFor(TokenService::escribirAlmacen(QStringLiteral("sonda"), QStringLiteral("ok")));
        const auto v = QCoro::waitFor(TokenService::leerAlmacen(QStringLiteral("sonda")));
        QCoro::waitFor(TokenService::borrarAlmacen(QStringLiteral("sonda")));
        if (v != QStringLiteral("ok"))
            return QStringLiteral("the keyring gave back another value");
        return {};
    } catch (const ErrorAlmacenSeguro &e) {
        return e.texto() + QStringLiteral(" (run inside dbus-run-session with an unlocked gnome-keyring)");
    }
}

template<class T>
T esperar(QCoro::Task<T> t)
{
    return QCoro::waitFor(std::move(t));
}

inline void esperar(QCoro::Task<void> t)
{
    QCoro::waitFor(std::move(t));
}
