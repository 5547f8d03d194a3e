#pragma once
// The home panel's figures and their one load state: loading, loaded (the record of
// "/api/dashboard"), or failed with its text. A reload ("Actualizar", "Reintentar") keeps the
// figures it had until its answer; the answer of the last load asked is the one applied. It
// touches no widget, so it is tested alone; the panel (screens/panel_inicio.h) draws it.
//
//   PanelInicioController c(ambito);
//   co_await c.cargar();          // c.error(): why the figures could not be read
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;

class PanelInicioController : public QObject {
    Q_OBJECT
public:
    explicit PanelInicioController(AmbitoRaiz &ambito, QObject *parent = nullptr);

    bool cargando() const { return cargando_; }
    // The last load failed: its text (empty otherwise).
    const QString &error() const { return error_; }
    // The figures of the last load that succeeded.
    const std::optional<QJsonObject> &datos() const { return datos_; }

    // Reads the figures (nothing without a business in session).
    QCoro::Task<> cargar();
    // Takes a record as a successful load does.
    void aplicar(const QJsonObject &datos);

signals:
    // A load started (true) or ended, well or not (false).
    void cargandoCambiado(bool cargando);
    // A load ended, after the panel applied it.
    void cargado();

private:
    AmbitoRaiz &ambito_;
    bool cargando_ = true;
    QString error_;
    std::optional<QJsonObject> datos_;
    int generacion_ = 0;
};
