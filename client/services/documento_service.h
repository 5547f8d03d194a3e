#pragma once
// The service's legal texts ("/api/documentos/<slug>"), readable without a session: no bearer
// token, no refresh, no other header.
#include <QJsonObject>
#include <QString>
#include <QCoroTask>

#include <optional>

class DocumentoService {
public:
    // The answer object ({`version`, `contenido`, ...}) on 200; nothing on any other status, a
    // body that is not a JSON object, or a failed exchange. Never throws.
    static QCoro::Task<std::optional<QJsonObject>> fetchDocumento(QString slug);
};
