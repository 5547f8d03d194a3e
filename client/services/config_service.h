#pragma once
// Tax settings read from the server. The withholding-at-source concepts are the same for every
// business: the first successful read is kept for the whole run (sign-out included) and later
// calls answer it without a request; until one succeeds every call asks again.
//
//   const std::optional<ConfigTributaria> cfg = co_await ConfigService::fetchRetenciones();
//   opciones = {{"", "Sin retención"}};
//   if (cfg) for (const ConceptoRetencion &c : cfg->conceptos) opciones.append({c.codigo, c.nombre});
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

// One withholding concept; the empty code stands for "no withholding".
struct ConceptoRetencion {
    QString codigo;
    QString nombre;

    // Nothing when `codigo` or `nombre` is not a text, or a base or rate is neither a number nor
    // missing/null (the bases and rates are checked, not kept: the server applies them).
    static std::optional<ConceptoRetencion> fromJson(const QJsonObject &o);
    bool operator==(const ConceptoRetencion &) const = default;
};

// The withholding configuration as the client keeps it.
struct ConfigTributaria {
    QList<ConceptoRetencion> conceptos;   // in the order of the answer

    // Nothing when `uvt` is not an integer, `iva_rate` is present and not a number, `conceptos`
    // is not a list, or any concept breaks its rule: a malformed answer is rejected whole.
    static std::optional<ConfigTributaria> fromJson(const QJsonObject &o);
};

class ConfigService {
public:
    // GET "/api/config/retenciones" until one read succeeds; then the held value, no request.
    // Never throws: any failure answers nothing and holds nothing.
    static QCoro::Task<std::optional<ConfigTributaria>> fetchRetenciones();
    // The held configuration, when one read has succeeded.
    static std::optional<ConfigTributaria> retencionesEnMemoria();
    // Forgets the held configuration (tests start each case from a fresh run).
    static void olvidarRetenciones();
};
