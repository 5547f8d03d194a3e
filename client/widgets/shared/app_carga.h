#pragma once
// AppCarga: the body of a view that reads from the server, in its three states (models/estado_carga.h):
// a loader while the read is under way, the failure panel with "Reintentar" when it failed, and the
// caller's content once it has loaded. The content alone decides between its rows and its empty text,
// so a failed read never shows as "no records".
//
//   carga_ = new AppCarga([this] { cargar(); });     // "Reintentar" calls it
//   carga_->setContenido(lista);                       // owned by the view
//   carga_->setEstado(EstadoCarga::cargando());  ...  carga_->setEstado(EstadoCarga::de(leido));
#include "models/estado_carga.h"

#include <QWidget>

#include <functional>

class AppLoadErrorPanel;
class QStackedLayout;

class AppCarga : public QWidget {
    Q_OBJECT
public:
    explicit AppCarga(std::function<void()> reintentar, QWidget *parent = nullptr);

    // What "Reintentar" calls (a view that makes its loader after the view).
    void setReintentar(std::function<void()> reintentar) { reintentar_ = std::move(reintentar); }
    // The view shown once the read has loaded (replaces and deletes the previous one).
    void setContenido(QWidget *contenido);
    QWidget *contenido() const { return contenido_; }
    void setEstado(const EstadoCarga &estado);
    const EstadoCarga &estado() const { return estado_; }
    AppLoadErrorPanel *panelError() const { return error_; }

private:
    QStackedLayout *pila_;
    QWidget *cargador_;
    AppLoadErrorPanel *error_;
    QWidget *contenido_ = nullptr;
    EstadoCarga estado_;
    std::function<void()> reintentar_;
};
