#pragma once
// Four display and output preferences of the person using this computer, kept in the platform's
// preference store (QSettings) between runs. Not tied to a user or business.
#include "utils/export/guardar_archivo_io.h"
#include "providers/notificador.h"

#include <QString>

#include <optional>

enum class TemaModo { Sistema, Claro, Oscuro };

struct PreferenciasState {
    double escalaFuente = 1.0;
    bool tablasCompactas = false;
    std::optional<QString> carpetaDescargas;
    TemaModo temaModo = TemaModo::Sistema;

    // Changes any of the three; the folder is kept (only setCarpetaDescargas changes it).
    PreferenciasState copyWith(std::optional<double> escala = std::nullopt, std::optional<bool> compactas = std::nullopt,
                               std::optional<TemaModo> tema = std::nullopt) const;
    bool operator==(const PreferenciasState &) const = default;
};

class PreferenciasNotifier : public Notificador<PreferenciasState> {
public:
    static inline const QString kEscalaFuente = QStringLiteral("pref_escala_fuente");
    static inline const QString kTablasCompactas = QStringLiteral("pref_tablas_compactas");
    static inline const QString kTemaModo = QStringLiteral("pref_tema_modo");
    static inline const QString kCarpetaDescargas = guardar_archivo_io::kClaveCarpeta;
    static inline const QString kCarpetaDescargasBookmark = QStringLiteral("pref_carpeta_descargas_bookmark");

    // Starts at the defaults and loads the store at once.
    explicit PreferenciasNotifier(AmbitoRaiz &ambito);

    // Each replaces the state first, then writes its key.
    void setEscalaFuente(double escala);
    void setTablasCompactas(bool compactas);
    void setTemaModo(TemaModo modo);
    // Writes the folder (or removes the key for nothing), then removes the bookmark key.
    void setCarpetaDescargas(std::optional<QString> carpeta);

    // Preferences outlast users: a sign-out does not reset them.
    void reset() override {}
    // Reads the store again (done once at creation).
    void cargar();

    static QString textoTema(TemaModo m);
};
