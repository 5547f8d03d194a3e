#pragma once
// The service order being built in its editor, and everything the editor does short of drawing:
// the customer, the lines (a stored order's come back completed from the catalogue), the schedule
// (date and a typed time), the technician, the free texts, the withholding concept (the lines'
// suggestion until the user picks one; a stored order keeps its own), the figures as money, what
// the start-up reads (catalogue, withholding concepts, technicians) with its load state, the checks
// before a save and the save itself with the editor's IntentoEscritura. It touches no widget, so it
// is tested alone; the editor (screens/orden_servicio_form_screen.h) draws it and mirrors the lines
// in its cart view through the line signals.
//
//   OrdenServicioController c(ambito, ordenGuardada);      // std::nullopt: a new order
//   co_await c.cargar();                                    // c.errorCarga(): the technicians could not be read
//   c.elegirCliente(cliente);  c.agregarLinea(linea);  c.setTexto(&OrdenServicioController::Orden::notas, t);
//   const OrdenServicioController::Guardado g = co_await c.guardar();   // g.tipo: a check, a refusal or saved
#include "common/dinero.h"
#include "models/linea_carrito.h"
#include "services/config_service.h"
#include "services/intento_escritura.h"
#include "services/resultado_servicio.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;

class OrdenServicioController : public QObject {
    Q_OBJECT
public:
    // `existente`: the stored order to edit, read with its lines; nothing for a new one.
    explicit OrdenServicioController(AmbitoRaiz &ambito, std::optional<QJsonObject> existente = std::nullopt, QObject *parent = nullptr);

    // ---- Rules.
    // The scheduled date-time from a date and the typed time ("7:05"; anything else is 00:00).
    static std::optional<QDateTime> fechaProgramadaCompleta(const std::optional<QDate> &fecha, const QString &hora);
    // A time typed as H:mm or HH:mm within the day.
    static bool horaValida(const QString &hora);

    // ---- The order as it is being built.
    struct Orden {
        std::optional<QJsonObject> cliente;   // {id_cliente, nombre, identificacion}
        QList<LineaCarrito> lineas;
        std::optional<qint64> tecnico;
        std::optional<QDate> fecha;
        QString hora;                         // as typed, "HH:mm"
        QString direccion, diagnostico, notas, observaciones;
        std::optional<QString> concepto;      // nothing: no withholding
    };
    const Orden &orden() const { return orden_; }
    bool esNueva() const { return !existente_; }
    const QString &estado() const { return estado_; }
    // Invoiced or voided: nothing of it changes.
    bool cerrada() const;
    bool hayCambios() const { return hayCambios_; }

    void elegirCliente(const QJsonObject &cliente);
    void quitarCliente();
    void agregarLinea(LineaCarrito linea);
    void reemplazarLinea(int indice, LineaCarrito linea);
    void quitarLinea(int indice);
    void elegirTecnico(std::optional<qint64> idEmpleado);
    // A date chosen with no time typed yet takes 08:00; an invalid date clears it.
    void elegirFecha(const QDate &fecha);
    void setTexto(QString Orden::*campo, const QString &texto);
    // An empty code: no withholding. The lines' suggestion no longer applies.
    void elegirConcepto(const QString &codigo);

    // ---- Derived values.
    // A line's service must be scheduled (the date is required) / is done at the customer's place.
    bool requiereAgenda() const;
    bool enSitio() const;
    // Prices carry their IVA.
    Dinero subtotal() const;
    Dinero iva() const;
    Dinero total() const;
    // The technicians' and the withholding concepts' options: (value, label). The concepts start
    // with "Sin retención" (an empty code); a concept the order carries that the list lacks (or
    // before the list is read) is offered by its code.
    QList<QPair<QVariant, QString>> opcionesTecnicos() const;
    QList<QPair<QVariant, QString>> opcionesRetencion() const;

    // ---- What the editor reads from the server.
    bool cargando() const { return cargando_; }
    // The technicians could not be read: the editor says so, with "Reintentar", instead of an
    // empty list.
    const std::optional<QString> &errorCarga() const { return errorCarga_; }
    // The catalogue, the withholding concepts and the technicians, read together; the first
    // complete read also brings a stored order's lines back (a later one leaves them alone).
    QCoro::Task<> cargar();

    // ---- The save.
    // The body a save would send now.
    QJsonObject cuerpo() const;
    // What stops a save now, or nothing.
    std::optional<QString> aviso() const;
    struct Guardado {
        enum class Tipo { aviso, error, guardado };
        Tipo tipo = Tipo::aviso;
        QString texto;   // the toast
    };
    // Registers a new order with the editor's key (the same while the body is the same, so a
    // retry after a lost answer is recorded once) or updates a stored one.
    QCoro::Task<Guardado> guardar();

signals:
    // The customer, the schedule, the technician, the concept, the options or the figures changed.
    void changed();
    void lineaInsertada(int indice);
    void lineaReemplazada(int indice);
    void lineaQuitada(int indice);
    void lineasReemplazadas();
    // A load ended (or failed).
    void cargado();

private:
    void alCambiarLineas();
    void marcarCambio();

    AmbitoRaiz &ambito_;
    std::optional<QJsonObject> existente_;
    QString estado_;
    Orden orden_;
    bool hayCambios_ = false;
    bool conceptoFijado_ = false;
    bool cargando_ = true;
    bool lineasCargadas_ = false;
    std::optional<QString> errorCarga_;
    std::optional<ConfigTributaria> retenciones_;
    QList<QJsonObject> tecnicos_;
    IntentoEscritura intento_;
};
