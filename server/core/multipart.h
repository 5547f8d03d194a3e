#pragma once
// multipart/form-data bodies (file uploads). The parts are slices of the body; nothing is written
// anywhere, and a part's file name is only a text (never a path).
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace multipart {
struct Parte {
    QString campo;         // the form field's name
    QString archivo;       // the file name the sender gave (may be empty)
    QByteArray tipo;       // the part's Content-Type
    QByteArray datos;
};

// The parts of a body sent with `contentType` ("multipart/form-data; boundary=..."). Nothing when
// the type is not multipart/form-data or the body is malformed; at most `maxPartes` parts.
std::optional<QList<Parte>> leer(const QByteArray &contentType, const QByteArray &cuerpo, int maxPartes = 16);
}
