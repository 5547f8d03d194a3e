#pragma once
// The state of the form "Generar documento soporte" and everything it does short of drawing: the
// payees (suppliers not obliged to invoice) and the withholding concepts with their load state,
// the lines as typed, the concept with the declarant flag, the expense type (suggested by the
// concept until the user picks one), the payment (from the open register, by transfer, in cash
// apart, or on credit with a term), the figures of the summary, the checks before a send and the
// send itself with the form's IntentoEscritura. It touches no widget, so it is tested alone; the
// form (screens/documento_soporte_formulario.h) draws it.
//
//   DocumentoSoporteController c(ambito);
//   co_await c.cargarDatos();               // c.errorCarga(): the payees could not be read
//   c.elegirProveedor(7);  c.lineas[0].valor = "200.000";  c.elegirConcepto("arriendo");
//   if (const auto aviso = c.aviso()) mostrar(*aviso); else { const ResultadoServicio r = co_await c.generar(); }
#include "services/intento_escritura.h"
#include "services/resultado_servicio.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;

class DocumentoSoporteController : public QObject {
    Q_OBJECT
public:
    // One line as typed.
    struct Linea {
        QString descripcion;
        QString cantidad = QStringLiteral("1");   // "1,5" or "1.5"
        QString valor;                            // "$ 200.000"
        double cant() const;
        Dinero val() const;                       // 0 when it does not read
    };

    explicit DocumentoSoporteController(AmbitoRaiz &ambito, QObject *parent = nullptr);

    // ---- What the form reads from the server.
    bool cargando() const { return cargando_; }
    // The payees could not be read: the form says so, with "Reintentar", instead of an empty list.
    const std::optional<QString> &errorCarga() const { return errorCarga_; }
    const QList<QJsonObject> &proveedores() const { return proveedores_; }
    const QList<QJsonObject> &conceptos() const { return conceptos_; }
    Dinero uvt() const { return uvt_; }
    // Reads the payees (and the concepts the first time); `seleccionarNit` picks the payee with
    // that NIT (one just created).
    QCoro::Task<> cargarDatos(QString seleccionarNit = {});

    // ---- The user's choices.
    std::optional<qint64> proveedor;
    QList<Linea> lineas{Linea{}};
    QString observacion;
    QString concepto;
    QString tipoGasto = QStringLiteral("otro");
    bool declarante = true;
    bool conCaja = false;
    QString metodo = QStringLiteral("transferencia");
    QString plazo = QStringLiteral("30");

    void elegirConcepto(const QString &codigo);
    void elegirTipoGasto(const QString &tipo);
    void agregarLinea();
    // The last line stays.
    void quitarLinea(int i);
    // Paying from the register needs an open one: `cajaAbierta` false turns it off.
    void seguirCaja(bool cajaAbierta);

    // ---- Derived values (what the summary shows).
    // Each line is its value times its quantity rounded once to the cent, as the server stores it.
    Dinero total() const;
    Dinero retencion() const;
    Dinero aPagar() const { return total() - retencion(); }
    bool enEfectivo() const;
    std::optional<QJsonObject> conceptoElegido() const;
    // The lines to send, as the request carries them (blank lines left out).
    QJsonArray lineasParaEnviar() const;
    // The request "Generar documento soporte" would send now.
    QJsonObject solicitud() const;

    // What stops a send now, or nothing.
    std::optional<QString> aviso() const;
    // Sends the request with the form's key (the same while the request is the same); money from
    // the register reloads the register state.
    QCoro::Task<ResultadoServicio> generar();

signals:
    // A load was applied (or failed).
    void cargado();

private:
    qint64 idNegocio() const;

    AmbitoRaiz &ambito_;
    IntentoEscritura intento_;
    bool cargando_ = true;
    std::optional<QString> errorCarga_;
    QList<QJsonObject> proveedores_;
    QList<QJsonObject> conceptos_;
    Dinero uvt_;
    bool tipoGastoAMano_ = false;
};
