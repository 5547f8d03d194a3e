#pragma once
#include <QJsonObject>

class BaseDatos;
class Servicios;

// The session record (`usuario`) of a business account, as sign-in and verification send it.
QJsonObject sesionDeUsuario(BaseDatos &db, qint64 idUsuario);
// The operating settings of a business with every default applied.
QJsonObject configNegocio(BaseDatos &db, qint64 idNegocio);
// Issues an access/refresh pair for a business account (idUsuario) or a super account (idSuper).
// Without `conRefresco` only a new access token is issued.
QJsonObject emitirTokens(BaseDatos &db, const Servicios &srv, qint64 idUsuario, qint64 idSuper, bool conRefresco = true);
// Password rules when a password is set (sign-up, change, reset): 400 with the reason.
void validarPasswordNueva(const QString &password);
