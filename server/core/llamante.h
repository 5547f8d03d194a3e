#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// Who is asking, resolved from the bearer token.
struct Llamante {
    qint64 idUsuario = 0;      // business user (0 for a super administrator)
    qint64 idSuper = 0;        // super-administrator account (0 for a business user)
    qint64 idNegocio = 0;      // the token's business (0 for a super administrator)
    qint64 idSede = 0;
    QString username;
    QString nombreCompleto;
    QString rol;
    bool esAdmin = false;
    bool esSuper = false;
    bool esSupernumerario = false;
    bool debeCambiarPassword = false;
    QString sesion;            // the session of the access token in use
    QHash<QString, QStringList> permisos; // section -> actions
    QString hashToken;         // the access token in use as stored (core/llamantes.h keeps callers by it)
    qint64 versionAccesos = 0; // the access version it was resolved under (core/llamantes.h)
    qint64 versionSedes = 0;   // the branches' version read with this request (core/llamantes.h)
    bool autenticado() const { return idUsuario > 0 || idSuper > 0; }
    // The (section, action) right of the caller's role; administrators and the super administrator pass.
    bool puede(const QString &seccion, const QString &accion) const;
    // The branch the caller is bound to: a business user who is neither an administrator (by the
    // flag or the role "administrador") nor a supernumerary works only in their own branch, the
    // account's `id_sede`, as the session record gives it. Nothing for a caller who may work in
    // any branch or whose account has no branch. Read from the resolved caller, so a change of the
    // account's branch or flag counts from the next request (core/llamantes.h).
    std::optional<qint64> sedeAtada() const;
};
