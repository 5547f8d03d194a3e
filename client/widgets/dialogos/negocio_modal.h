#pragma once
// The business-record dialog of the settings: person type, name, NIT (shown, never changed),
// sector, billing e-mail, telephone, department, municipality and address.
//
//   NegocioModal::show(this, ficha, [this](const QJsonObject &guardada) { negocio_ = guardada; });
#include "widgets/dialogos/ficha_tercero.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <functional>

class AppDropdownField;
class AppSegmented;
class AppTextField;

class NegocioModal : public QWidget {
    Q_OBJECT
public:
    using AlGuardar = std::function<void(const QJsonObject &negocio)>;

    // Opens the dialog over the window of `contexto` and returns at once; `alGuardar` receives the
    // stored record after a successful save.
    static void show(QWidget *contexto, QJsonObject negocio, AlGuardar alGuardar);

    explicit NegocioModal(QJsonObject negocio, QWidget *parent = nullptr);
    // The body of the save, keys in the order the server reads them (`nit` is never sent).
    QJsonObject cuerpo() const;
    QString tipoPersona() const { return tipoPersona_; }
    QString etiquetaNombre() const;

private:
    static QCoro::Task<> abrir(QPointer<QWidget> contexto, QJsonObject negocio, AlGuardar alGuardar);
    static QCoro::Task<> guardar(QPointer<NegocioModal> modal, QPointer<QWidget> contexto, AlGuardar alGuardar);
    void setTipoPersona(const QString &tipo);

    QJsonObject negocio_;
    qint64 idNegocio_ = 0;
    QString tipoPersona_;
    QJsonValue sector_;
    ficha_tercero::Ubicacion ubicacion_;
    AppSegmented *tipo_;
    AppTextField *nombre_, *nit_, *email_, *telefono_, *direccion_;
    AppDropdownField *sectorCampo_;
};
