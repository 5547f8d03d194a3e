#pragma once
// The state of one read from the server, the same for every screen and dialog that reads: loading,
// loaded, or failed with a text. A failed read is never an empty answer: the view shows the failure
// and "Reintentar", never its "no records" text.
//
//   const std::optional<QJsonArray> filas = co_await Servicio::listar(...);   // nothing: it failed
//   carga_->setEstado(EstadoCarga::de(filas));                               // widgets/shared/app_carga.h
//   if (filas) pintar(*filas);
#include <QString>

#include <optional>

struct EstadoCarga {
    enum class Fase { cargando, cargada, fallida };

    Fase fase = Fase::cargando;
    QString error;   // a failed read: the line under the failure's title (empty: the usual advice)

    static EstadoCarga cargando() { return {}; }
    static EstadoCarga cargada() { return {.fase = Fase::cargada}; }
    static EstadoCarga fallida(QString error = {}) { return {.fase = Fase::fallida, .error = std::move(error)}; }
    // Loaded when the read brought a value, failed otherwise.
    template<class T>
    static EstadoCarga de(const std::optional<T> &leido, QString error = {})
    {
        return leido ? cargada() : fallida(std::move(error));
    }

    bool cargandose() const { return fase == Fase::cargando; }
    bool lista() const { return fase == Fase::cargada; }
    bool fallo() const { return fase == Fase::fallida; }
    bool operator==(const EstadoCarga &) const = default;
};
