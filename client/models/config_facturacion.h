#pragma once
// The electronic-invoicing settings of a business (`ConfigFacturacion`), the numbering ranges of
// its provider account (`RangoNumeracion`) and the document kinds a range is chosen for.
//
//   const ConfigFacturacion c{*co_await FacturacionElectronicaService::fetchConfig(id)};
//   if (c.ofreceFacturacion()) ...                       // charge screens: offer electronic invoicing
//   for (const DocumentoFE &d : documentosFEDelModo(modo))
//       for (const RangoNumeracion &r : rangos) if (r.aplicaA(d)) ... r.id(), r.etiqueta() ...
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// One kind of electronic document whose range the settings choose.
struct DocumentoFE {
    QString clave;            // the ConfigFacturacion key it sets
    QString etiqueta;
    QStringList coincide;     // a range fits when its `document` contains one of these...
    QStringList excluye;      // ...and none of these (lower case)
    bool nomina = false;      // its ranges come from the payroll catalogue
};

// The six kinds, in display order.
const QList<DocumentoFE> &documentosFE();
// The kinds shown for a business mode: all six, without the support document's adjustment note
// where the mode has no purchases ("servicios"). No mode: all six.
QList<DocumentoFE> documentosFEDelModo(const std::optional<QString> &modo);

// One entry of a provider catalogue: `id`, `document`, `prefix`, `resolution_number`, `from`,
// `to`, `end_date`, `current`, `is_active`, `is_expired`.
struct RangoNumeracion {
    QJsonObject json;

    static RangoNumeracion fromJson(const QJsonObject &o) { return {o}; }
    // The id as an integer when it is a number, else as its text; invalid when missing.
    QVariant id() const;
    // Not inactive, not expired, and its `document` names the kind (plain lower-case substrings).
    bool aplicaA(const DocumentoFE &d) const;
    // "FV · Res. 123 · 1-5000 · vence 31/12/2026"; "Resolución <id>" when it has no part.
    QString etiqueta() const;
};

struct ConfigFacturacion {
    QJsonObject json;

    bool activa() const;                    // exactly true
    QString ambiente() const;               // "sandbox" when missing or empty
    QString email() const;
    QString clientId() const;
    QString municipioDefecto() const;
    bool credencialesCompletas() const;     // exactly true
    // Electronic invoicing can be offered in a charge.
    bool ofreceFacturacion() const { return activa() && credencialesCompletas(); }
    // The range saved under a key: a number gives its integer (nothing for 0); any other value its
    // trimmed text (nothing when empty or "0").
    QVariant rangoDe(const QString &clave) const;
};

// A range id as JSON: a number or a text as chosen; a kind without a choice sends 0, the payroll
// key the empty text.
QJsonValue valorRango(const QString &clave, const QVariant &id);
