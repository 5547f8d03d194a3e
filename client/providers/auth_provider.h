#pragma once
// The session record of the signed-in user and the values derived from it (super
// administrator, administrator, sections, the permission matrix, business mode, operating
// settings, greeting). The derived values are plain functions of the record, so a screen reads
// them from `ambito.auth().state()` (or through the shortcuts of AuthNotifier) and re-reads them
// on `changed`.
#include "providers/notificador.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QCoroTask>

#include <optional>

// The user record that sign-in and verification return (the server's `usuario`), or the one the
// super console builds to enter a business. The whole JSON is kept, so keys this program does
// not read pass through untouched.
struct UsuarioSesion {
    QJsonObject json;

    static UsuarioSesion fromJson(const QJsonObject &o) { return UsuarioSesion{o}; }
    QJsonObject toJson() const { return json; }

    std::optional<qint64> idUsuario() const;    // when the value is an integer
    std::optional<qint64> idNegocio() const;
    QJsonValue idSede() const { return json.value(QStringLiteral("id_sede")); }
    QString username() const;
    QString nombreCompleto() const;
    QString nombreNegocio() const;
    QString nit() const;
    QString tipoPersona() const;
    bool esSupernumerario() const;              // each flag: exactly the JSON true
    bool esImpersonado() const;
    bool debeCambiarPassword() const;
    // A copy with one key set.
    UsuarioSesion con(const QString &clave, const QJsonValue &valor) const;

    bool operator==(const UsuarioSesion &o) const { return json == o.json; }
};

// The state of authProvider: a record while signed in, nothing while signed out.
using SesionActual = std::optional<UsuarioSesion>;

// Derived values (each a function of the record only).
bool esSuper(const SesionActual &s);
QString rol(const SesionActual &s);                      // `rol` in lower case; empty when missing
bool esAdmin(const SesionActual &s);                     // `es_admin` true or rol "administrador"
bool permisosCargados(const SesionActual &s);            // the record holds a `permisos` map
QStringList permisos(const SesionActual &s);             // `permisos`.`secciones`
QMap<QString, QStringList> permisosMatrix(const SesionActual &s);
bool puedeAcceder(const SesionActual &s, const QString &seccion);
bool puede(const SesionActual &s, const QString &seccion, const QString &accion);
QJsonObject ajustesOperativos(const SesionActual &s);
QString modoNegocio(const SesionActual &s);              // one of the four codes; "comercio" otherwise
bool permiteInventarioNegativo(const SesionActual &s);
QString saludo(const SesionActual &s);

// The holder of the session record. Writers replace the record as a whole.
class AuthNotifier : public Notificador<SesionActual> {
public:
    explicit AuthNotifier(AmbitoRaiz &ambito);

    const SesionActual &usuario() const { return state(); }
    bool haySesion() const { return state().has_value(); }
    void setUsuario(const UsuarioSesion &u) { setState(u); }
    void limpiar() { setState(std::nullopt); }

    // Deletes the tokens, then sets the record to nothing. Never throws.
    QCoro::Task<void> logout();
    // Sets `debe_cambiar_password` true on a copy of the record (nothing without a record or
    // when it is already the boolean true).
    void marcarDebeCambiarPassword();
    // Sets `ajustes_operativos`.`inventario_permitir_negativo` on a copy of the record.
    void actualizarAjusteOperativo(bool permitirNegativo);

    // Shortcuts to the derived values of the held record.
    bool esSuper() const { return ::esSuper(state()); }
    bool esAdmin() const { return ::esAdmin(state()); }
    bool puedeAcceder(const QString &seccion) const { return ::puedeAcceder(state(), seccion); }
    bool puede(const QString &seccion, const QString &accion) const { return ::puede(state(), seccion, accion); }
    QString modoNegocio() const { return ::modoNegocio(state()); }
    bool permiteInventarioNegativo() const { return ::permiteInventarioNegativo(state()); }
    QString saludo() const { return ::saludo(state()); }
    std::optional<qint64> idNegocio() const { return state() ? state()->idNegocio() : std::nullopt; }
};
