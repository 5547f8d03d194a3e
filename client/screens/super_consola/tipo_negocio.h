#pragma once
// The business type of a business, from the super administrator's console: the dialog with the
// current mode and the picker of another.
#include "screens/super_consola/piezas_consola.h"

#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;
class AppIconView;

// The body of the business-type dialog: the current mode and the button that changes it.
class TipoNegocioBody : public QWidget {
    Q_OBJECT
public:
    TipoNegocioBody(AmbitoRaiz &ambito, QJsonObject negocio, QWidget *parent = nullptr);
    QString modoActual() const { return modo_; }
    AppButton *botonCambiar() const { return cambiar_; }
    QCoro::Task<void> cambiarModo();

private:
    void pintar();
    AmbitoRaiz &ambito_;
    QJsonObject negocio_;
    QString modo_;
    bool ocupado_ = false;
    QLabel *etiqueta_, *descripcion_;
    AppButton *cambiar_;
};

// One row of the type picker.
class OpcionTipo : public OrvanePressable {
    Q_OBJECT
public:
    OpcionTipo(const QString &codigo, const QString &etiqueta, std::function<void()> onTap, QWidget *parent = nullptr);
    QString codigo() const { return codigo_; }
    void setSeleccionada(bool sel);
    bool seleccionada() const { return sel_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString codigo_;
    bool sel_ = false;
    class AppIconView *marca_;
    QLabel *etiqueta_;
};

// The type picker's body; closes with the chosen code.
class SelectorTipoNegocio : public QWidget {
    Q_OBJECT
public:
    SelectorTipoNegocio(const QString &actual, QWidget *parent = nullptr);
    QString seleccionado() const { return sel_; }
    QList<OpcionTipo *> opciones() const { return opciones_; }
    void seleccionar(const QString &codigo);
    AppButton *botonConfirmar() const { return confirmar_; }

private:
    QString sel_;
    QList<OpcionTipo *> opciones_;
    QLabel *descripcion_;
    AppButton *confirmar_;
};

// Opens the type picker over `contexto`; the chosen code, or nothing.
QCoro::Task<std::optional<QString>> elegirModoNegocio(QWidget *contexto, QString actual);
