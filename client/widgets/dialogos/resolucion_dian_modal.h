#pragma once
// "Registrar resolución de la DIAN": the document type, its prefix, the resolution number where
// DIAN issues one and the next consecutive, sent through
// FacturacionElectronicaService::registrarResolucion. The provider completes range, validity and
// technical key.
//
//   if (co_await ResolucionDianModal::show(this, idNegocio)) ... read the catalogues again ...
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoroTask>

class AppAviso;
class AppButton;
class AppDropdownField;
class AppTextField;
class QLabel;

class ResolucionDianModal {
public:
    // True only after a registration the server accepted.
    static QCoro::Task<bool> show(QWidget *contexto, qint64 idNegocio);

    struct TipoDocumento {
        QString clave;       // the `documento` sent
        QString etiqueta;
        bool exigeResolucion;
        QString prefijo;     // the suggested prefix
    };
    // The seven types, in display order.
    static const QList<TipoDocumento> &tipos();
};

// The dialog's body (public for tests).
class ResolucionDianBody : public QWidget {
    Q_OBJECT
public:
    explicit ResolucionDianBody(qint64 idNegocio, QWidget *parent = nullptr);
    QString tipo() const { return tipo_; }
    QString aviso() const;
    bool ocupado() const { return ocupado_; }
    // Changes the type as the drop-down does.
    void elegirTipo(const QString &clave);
    QCoro::Task<> registrar();

private:
    void pintarTipo();
    void setAviso(const QString &texto);

    qint64 idNegocio_;
    QString tipo_ = QStringLiteral("factura");
    bool ocupado_ = false;
    AppDropdownField *tipoCampo_;
    AppTextField *prefijo_, *resolucion_, *consecutivo_;
    QLabel *ayudaPrefijo_, *ayudaConsecutivo_, *notaSoporte_;
    AppAviso *aviso_;
    AppButton *registrar_;
};
