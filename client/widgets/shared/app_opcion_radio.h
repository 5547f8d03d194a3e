#pragma once
// AppOpcionRadio: one choice of a group that takes exactly one (how a refund is paid, how a charge
// is collected): a card with a radio mark, its label and, when given, a description under it. A
// click, Space or Enter runs its action; the caller marks the chosen one. Its accessible name is
// the label, followed by ", seleccionado" on the chosen one.
//
//   auto *efectivo = new AppOpcionRadio("Efectivo", "Entra a la caja abierta ahora mismo", [this] { elegir("efectivo"); });
//   efectivo->setSeleccionada(metodo == "efectivo");
#include "widgets/shared/app_opcion.h"

class AppOpcionRadio : public AppOpcion {
    Q_OBJECT
public:
    AppOpcionRadio(const QString &etiqueta, const QString &descripcion, std::function<void()> alElegir, QWidget *parent = nullptr);
    QString etiqueta() const { return etiqueta_; }

protected:
    void alCambiarSeleccion() override;
    void paintEvent(QPaintEvent *) override;

private:
    QString etiqueta_;
};
