#pragma once
// Secrets kept in the database (the electronic-invoicing provider's credentials) are stored
// encrypted with XChaCha20-Poly1305 under a key that never enters the database: the `fe_clave`
// setting, or else a random key kept in a file of the data folder (created on first start,
// readable by the owner only). Each value is bound to where it belongs (`contexto`, for example
// "fe:12:fe_password"), so a cipher text copied to another business or field does not open.
//
//   const QString guardado = srv.secretos.cifrar(password, "fe:12:fe_password");
//   const std::optional<QString> claro = srv.secretos.descifrar(guardado, "fe:12:fe_password");
#include <QByteArray>
#include <QString>

#include <optional>

struct Configuracion;

class CifradoSecretos {
public:
    // 32 key bytes; anything else throws std::runtime_error.
    explicit CifradoSecretos(QByteArray clave);

    // "v1:" + Base64(nonce ‖ cipher text). An empty text stays empty.
    QString cifrar(const QString &claro, const QByteArray &contexto) const;
    // The plain text; nothing when the value was not made with this key and context.
    std::optional<QString> descifrar(const QString &guardado, const QByteArray &contexto) const;

    // The key the settings name: `fe_clave` as 64 hexadecimal digits (the key itself) or any
    // other text (hashed into a key); without it, the key file "fe_clave.key" of the data
    // folder, created with a random key when missing. Throws std::runtime_error when the file
    // cannot be read or written.
    static QByteArray claveDeAjustes(const Configuracion &c);

private:
    QByteArray clave_;
};
