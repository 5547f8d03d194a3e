#pragma once
// FormularioDocumentoSoporte: the form that generates a support document, shown in a dialog by the
// support documents page. The payee (suppliers not obliged to invoice, created or edited on the
// spot), the lines, a note, the withholding concept with the declarant switch, the expense type,
// and the payment (from the open register, by transfer, in cash apart, or on credit with a term);
// the summary with the estimated withholding and two warnings (the register lacks the cash; a cash
// payment above 100 UVT). It closes its dialog with true once the document is generated. Its state
// and reads are DocumentoSoporteController's (providers/documento_soporte_controller.h); a failed
// read of the payees says so, with "Reintentar", instead of offering an empty list.
#include "providers/documento_soporte_controller.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;
class AppButton;
class AppDropdownField;
class AppLoadErrorPanel;
class AppSegmented;
class AppSwitch;
class AppTextField;
class PanelResaltable;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

class FormularioDocumentoSoporte : public QWidget {
    Q_OBJECT
public:
    explicit FormularioDocumentoSoporte(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    // The form's state and everything it does short of drawing.
    DocumentoSoporteController &controlador() const { return *c_; }

    // Derived values (what the summary shows).
    Dinero total() const { return c_->total(); }
    Dinero retencion() const { return c_->retencion(); }
    Dinero aPagar() const { return c_->aPagar(); }
    bool enEfectivo() const { return c_->enEfectivo(); }
    std::optional<QJsonObject> conceptoElegido() const { return c_->conceptoElegido(); }
    QString tipoGasto() const { return c_->tipoGasto; }
    bool cargando() const { return c_->cargando(); }
    // The request "Generar documento soporte" would send now.
    QJsonObject solicitud() const { return c_->solicitud(); }
    // The lines to send, as the request carries them.
    QJsonArray lineasParaEnviar() const { return c_->lineasParaEnviar(); }
    int numeroLineas() const { return lineas_.size(); }

    // The user's choices (the controls call these).
    void elegirProveedor(qint64 id);
    void elegirConcepto(const QString &codigo);
    void elegirTipoGasto(const QString &tipo);
    void agregarLinea();
    void quitarLinea(int i);

signals:
    // A load (the payees and the concepts) has been applied, or has failed.
    void cargado();

private:
    // The fields of one line; what they hold is the controller's line of the same index.
    struct Linea {
        QWidget *fila = nullptr;
        AppTextField *descripcion = nullptr, *cantidad = nullptr, *valor = nullptr;
        AppButton *quitar = nullptr;
    };

    QCoro::Task<> cargarDatos(QString seleccionarNit = {});
    QCoro::Task<> generar();
    QCoro::Task<> nuevoProveedor();
    QCoro::Task<> editarProveedor();
    void construir();
    void pintarCarga();
    void pintarProveedores();
    void pintarLineas();
    void pintarResumen();
    void pintarPago();
    int indiceDe(const QWidget *fila) const;

    AmbitoRaiz &ambito_;
    DocumentoSoporteController *c_;
    QList<Linea> lineas_;

    QStackedWidget *paginas_;
    AppLoadErrorPanel *errorCarga_;
    AppDropdownField *proveedorCampo_, *conceptoCampo_, *tipoGastoCampo_;
    AppButton *editar_, *generarBoton_;
    QVBoxLayout *filasLineas_;
    AppTextField *observacion_, *plazo_;
    AppSwitch *declaranteSwitch_, *cajaSwitch_;
    QWidget *declaranteFila_, *metodoBloque_, *plazoBloque_, *resumen_;
    PanelResaltable *cajaCaja_;
    QLabel *cajaTexto_;
    AppSegmented *metodoCampo_;
};
