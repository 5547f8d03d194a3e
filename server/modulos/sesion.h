#pragma once
#include <QJsonObject>
#include <QString>

class BaseDatos;
class Contexto;
class Servicios;

// The session record (`usuario`) of a business account, as sign-in and verification send it.
QJsonObject sesionDeUsuario(BaseDatos &db, qint64 idUsuario);
// The operating settings of a business with every default applied.
QJsonObject configNegocio(BaseDatos &db, qint64 idNegocio);
// The tokens of a business account (idUsuario) or a super account (idSuper) inside one session
// (a sign-in and the refreshes that follow it share the session id).
struct TokensSesion {
    qint64 idUsuario = 0;
    qint64 idSuper = 0;
    QString sesion;
    QString acceso;
    QString refresco; // empty: only an access token is issued
};
// A new session: fresh random tokens.
TokensSesion nuevaSesion(qint64 idUsuario, qint64 idSuper);
// Stores the tokens (hashed) and answers them as sign-in and refresh send them.
QJsonObject emitirTokens(BaseDatos &db, const Servicios &srv, const TokensSesion &t);
// Ends the open sessions of an account (its access and refresh tokens), all of them or all but
// `salvo` (the session making the change).
void cerrarSesiones(BaseDatos &db, qint64 idUsuario, qint64 idSuper, const QString &salvo = QString());
// Whether `texto` is the super-administrator access keyword, at the sign-in door: a mismatch
// counts in the keyword's per-address limit (a failed guess); once the address is over it, 429.
// False, without counting, when no keyword is configured or the text cannot be one.
bool coincideConClaveAcceso(Contexto &c, const QString &texto, const QJsonObject &extraSiBloqueado = {});
// The same comparison (constant time, against the stored hash) without the limit: a new account's
// user name, which must never be the keyword, spends none of the door's attempts.
bool esClaveAcceso(Contexto &c, const QString &texto);
// Password rules when a password is set (sign-up, change, reset): 400 with the reason.
void validarPasswordNueva(const QString &password);
