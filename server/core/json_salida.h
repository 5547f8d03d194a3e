#pragma once
// Answers as compact JSON text, byte for byte what QJsonDocument::toJson(Compact) writes (keys in
// order, the same escapes, numbers written the same way) in a fraction of its time: one buffer
// grown as it goes, strings escaped straight into it. Every answer goes out through it.
#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonObject>

#include <QStringView>

namespace json_salida {
QByteArray compacto(const QJsonObject &o);
QByteArray compacto(const QJsonArray &a);
// `o` with the value of its key `clave` replaced by the JSON text `crudo`, written as it is: a list
// whose rows were written straight from a statement goes out without becoming objects first. `o`
// holds the key (with any value) so that it keeps its place among the others.
QByteArray compacto(const QJsonObject &o, QStringView clave, const QByteArray &crudo);

// The pieces, for rows written straight from a statement: each writes exactly what the functions
// above write for the same value.
void texto(QByteArray &out, QStringView s);
// A text given as UTF-8 (as SQLite keeps it): what texto() writes for the same characters. False,
// with nothing written, when the bytes are not well-formed UTF-8 or hold U+FFFE or U+FFFF (which
// SQLite turns into U+FFFD when it hands a text over as UTF-16, as Qt's driver reads it): the
// caller reads such a text the driver's way.
bool textoUtf8(QByteArray &out, const char *s, qsizetype n);
// Bytes already in JSON form (a key with its colon), as they are.
void bytes(QByteArray &out, QByteArrayView b);
void entero(QByteArray &out, qint64 n);
void real(QByteArray &out, double d);
void valor(QByteArray &out, const QJsonValue &v);
}
