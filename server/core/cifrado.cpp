#include "core/cifrado.h"
#include "core/privado.h"

#include "core/configuracion.h"
#include "core/seguridad.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <sodium.h>
#include <stdexcept>

namespace {
using seguridad::iniciarSodium;

const QByteArray kVersion = QByteArrayLiteral("v1:");
}

CifradoSecretos::CifradoSecretos(QByteArray clave) : clave_(std::move(clave))
{
    iniciarSodium();
    if (clave_.size() != crypto_aead_xchacha20poly1305_ietf_KEYBYTES)
        throw std::runtime_error("the secrets key must be 32 bytes");
}

QString CifradoSecretos::cifrar(const QString &claro, const QByteArray &contexto) const
{
    if (claro.isEmpty())
        return {};
    const QByteArray m = claro.toUtf8();
    QByteArray salida(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + m.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(salida.data());
    randombytes_buf(nonce, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
    unsigned long long largo = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, &largo,
                                               reinterpret_cast<const unsigned char *>(m.constData()), quint64(m.size()),
                                               reinterpret_cast<const unsigned char *>(contexto.constData()), quint64(contexto.size()),
                                               nullptr, nonce, reinterpret_cast<const unsigned char *>(clave_.constData()));
    salida.truncate(qsizetype(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + largo));
    return QString::fromLatin1(kVersion + salida.toBase64());
}

std::optional<QString> CifradoSecretos::descifrar(const QString &guardado, const QByteArray &contexto) const
{
    if (guardado.isEmpty())
        return QString();
    const QByteArray t = guardado.toLatin1();
    if (!t.startsWith(kVersion))
        return std::nullopt;
    const auto dec = QByteArray::fromBase64Encoding(t.mid(kVersion.size()), QByteArray::AbortOnBase64DecodingErrors);
    if (!dec)
        return std::nullopt;
    const QByteArray &c = dec.decoded;
    const qsizetype minimo = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + crypto_aead_xchacha20poly1305_ietf_ABYTES;
    if (c.size() < minimo)
        return std::nullopt;
    const auto *nonce = reinterpret_cast<const unsigned char *>(c.constData());
    const qsizetype largoCifrado = c.size() - crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    QByteArray m(largoCifrado, '\0');
    unsigned long long largo = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char *>(m.data()), &largo, nullptr,
                                                   nonce + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, quint64(largoCifrado),
                                                   reinterpret_cast<const unsigned char *>(contexto.constData()), quint64(contexto.size()),
                                                   nonce, reinterpret_cast<const unsigned char *>(clave_.constData()))
        != 0)
        return std::nullopt;
    m.truncate(qsizetype(largo));
    return QString::fromUtf8(m);
}

QByteArray CifradoSecretos::claveDeAjustes(const Configuracion &c)
{
    iniciarSodium();
    const QString ajuste = c.feClave.trimmed();
    if (!ajuste.isEmpty()) {
        static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
        if (hex.match(ajuste).hasMatch())
            return QByteArray::fromHex(ajuste.toLatin1());
        QByteArray k(crypto_generichash_BYTES, '\0');
        const QByteArray t = QByteArrayLiteral("orvane-fe-clave:") + ajuste.toUtf8();
        crypto_generichash(reinterpret_cast<unsigned char *>(k.data()), size_t(k.size()),
                           reinterpret_cast<const unsigned char *>(t.constData()), quint64(t.size()), nullptr, 0);
        return k;
    }
    privado::crearCarpeta(c.carpetaDatos);
    QFile f(QDir(c.carpetaDatos).filePath(QStringLiteral("fe_clave.key")));
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read the secrets key file fe_clave.key");
        const QByteArray k = QByteArray::fromHex(f.readAll().trimmed());
        if (k.size() != crypto_aead_xchacha20poly1305_ietf_KEYBYTES)
            throw std::runtime_error("the secrets key file fe_clave.key is damaged");
        return k;
    }
    QByteArray k(crypto_aead_xchacha20poly1305_ietf_KEYBYTES, '\0');
    crypto_aead_xchacha20poly1305_ietf_keygen(reinterpret_cast<unsigned char *>(k.data()));
    // Created readable by the owner only, never wider even for a moment.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw std::runtime_error("cannot create the secrets key file fe_clave.key");
    if (f.write(k.toHex() + '\n') < 0 || !f.flush())
        throw std::runtime_error("cannot write the secrets key file fe_clave.key");
    f.close();
    return k;
}
