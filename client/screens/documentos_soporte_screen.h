#pragma once
// Support documents: the page an administrator opens from the cash movements ("Generar documentos
// soporte"), and the form that generates one.
//
// DocumentosSoporteScreen lists the business's support documents (the server's first 100, newest
// first) with what was paid, how, and their DIAN state; per document the actions its state allows
// (retry the transmission, pay the balance, retry the adjustment note, annul); and "Generar
// documento soporte", which opens FormularioDocumentoSoporte in a dialog. Every action and every
// generation reloads the list; money that moved through the user's register reloads the register
// state too. It is a full page with a back button; its owner awaits its destruction.
//
// FormularioDocumentoSoporte: the payee (suppliers not obliged to invoice, created or edited on
// the spot), the lines, a note, the withholding concept with the declarant switch, the expense
// type, and the payment (from the open register, by transfer, in cash apart, or on credit with a
// term); the summary with the estimated withholding and two warnings (the register lacks the cash;
// a cash payment above 100 UVT). It closes its dialog with true once the document is generated.
#include "services/intento_escritura.h"
#include "services/resultado_servicio.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <optional>

#include "theme/orvane_colors.h"

class AmbitoRaiz;
class AppButton;
class AppDropdownField;
class AppSegmented;
class AppSwitch;
class AppTextField;
class PanelResaltable;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

// The rules of one document's row, pure.
namespace documento_soporte {
// (key, label) of the actions its state allows, in order: "reintentar" "Reintentar emisión",
// "abonar" "Registrar pago", "nota" "Reintentar nota de ajuste", "anular" "Anular".
QList<QPair<QString, QString>> acciones(const QJsonObject &d);
// Its badge: label and colour role.
struct Badge {
    QString texto;
    RolColor color;
};
Badge badge(const QJsonObject &d);
// "Caja", "Efectivo", "Crédito" or "Transferencia".
QString pago(const QJsonObject &d);
// The note, else the lines' descriptions joined with ", ".
QString concepto(const QJsonObject &d);
// The annulment reason, the note's DIAN message and the document's own, one a line.
QString mensaje(const QJsonObject &d);
bool anulado(const QJsonObject &d);
}

class DocumentosSoporteScreen : public QWidget {
    Q_OBJECT
public:
    explicit DocumentosSoporteScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);
    // Pushes the page over the screen of `contexto` and completes when it is closed (the cash
    // movements' "Generar documentos soporte").
    static QCoro::Task<void> abrir(QWidget *contexto, AmbitoRaiz &ambito);

    bool cargando() const { return cargando_; }
    bool conError() const { return error_; }
    const QList<QJsonObject> &documentos() const { return documentos_; }

    // The actions of the rows (the row menu calls them; tests too).
    QCoro::Task<> nuevo();
    QCoro::Task<> ejecutar(QString accion, QJsonObject documento);

signals:
    // A load has been painted.
    void cargado();

private:
    QCoro::Task<> cargar();
    QCoro::Task<> reintentar(QJsonObject d);
    QCoro::Task<> reintentarNota(QJsonObject d);
    QCoro::Task<> abonar(QJsonObject d);
    QCoro::Task<> anular(QJsonObject d);
    QCoro::Task<> avisar(ResultadoServicio r, QString porDefecto);
    QCoro::Task<> refrescarCaja();
    qint64 idNegocio() const;
    void pintar();
    QWidget *tabla();
    void menuDe(const QJsonObject &d);

    AmbitoRaiz &ambito_;
    bool cargando_ = true;
    bool error_ = false;
    QList<QJsonObject> documentos_;
    QStackedWidget *cuerpo_;
    QWidget *contenido_ = nullptr;
};

class FormularioDocumentoSoporte : public QWidget {
    Q_OBJECT
public:
    explicit FormularioDocumentoSoporte(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    // Derived values (what the summary shows).
    double total() const;
    double retencion() const;
    double aPagar() const { return total() - retencion(); }
    bool enEfectivo() const;
    std::optional<QJsonObject> conceptoElegido() const;
    QString tipoGasto() const { return tipoGasto_; }
    bool cargando() const { return cargando_; }
    // The request "Generar documento soporte" would send now.
    QJsonObject solicitud() const;
    // The lines to send, as the request carries them.
    QJsonArray lineasParaEnviar() const;
    int numeroLineas() const { return lineas_.size(); }

    // The user's choices (the controls call these).
    void elegirProveedor(qint64 id);
    void elegirConcepto(const QString &codigo);
    void elegirTipoGasto(const QString &tipo);
    void agregarLinea();
    void quitarLinea(int i);

signals:
    // A load (the payees and the concepts) has been applied.
    void cargado();

private:
    struct Linea {
        QWidget *fila = nullptr;
        AppTextField *descripcion = nullptr, *cantidad = nullptr, *valor = nullptr;
        AppButton *quitar = nullptr;
        double cant() const;
        double val() const;
    };

    QCoro::Task<> cargarDatos(QString seleccionarNit = {});
    QCoro::Task<> generar();
    QCoro::Task<> nuevoProveedor();
    QCoro::Task<> editarProveedor();
    void construir();
    void pintarProveedores();
    void pintarLineas();
    void pintarResumen();
    void pintarPago();
    qint64 idNegocio() const;

    AmbitoRaiz &ambito_;
    IntentoEscritura intento_;
    bool cargando_ = true;
    QList<QJsonObject> proveedores_;
    QList<QJsonObject> conceptos_;
    double uvt_ = 0;
    std::optional<qint64> proveedor_;
    QList<Linea> lineas_;
    QString concepto_;
    QString tipoGasto_ = QStringLiteral("otro");
    bool tipoGastoAMano_ = false;
    bool declarante_ = true;
    bool conCaja_ = false;
    QString metodo_ = QStringLiteral("transferencia");

    QStackedWidget *paginas_;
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
