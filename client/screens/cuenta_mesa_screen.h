#pragma once
// A table account, or a take-away or delivery order, as a full page over the floor, the account
// history or the floor administration ("Volver" closes it). It shows the account's kind and
// state, covers, receiver, times and waiter; its lines with their state, round, modifiers and
// note; and the running total (with the delivery charge of a delivery order). While the account is
// open the toolbar offers, by the user's rights: adding a round of dishes and products, sending
// ordered lines to the kitchen (one printed ticket per station), moving it to another table or
// editing the delivery data, merging another account into it, splitting lines into a new account,
// voiding it, and charging it into a sale through the shared charge dialog; each line offers
// editing, removing, marking served or voiding as waste, by its state. Earlier rounds can be
// reprinted whatever the account's state. The page reloads after every action that succeeded,
// never on a timer.
#include "services/intento_escritura.h"
#include "widgets/ventas/modal_cobro.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QPair>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;
class AppPageHeader;
class QHBoxLayout;
class QVBoxLayout;

class CuentaMesaScreen : public QWidget {
    Q_OBJECT
public:
    CuentaMesaScreen(AmbitoRaiz &ambito, qint64 idCuentaMesa, QWidget *parent = nullptr);

    qint64 idCuenta() const { return idCuenta_; }
    const std::optional<QJsonObject> &cuenta() const { return cuenta_; }
    bool cargando() const { return cargando_; }
    bool fallo() const { return fallo_; }

    // The totals of an account: lines not voided, rounded once on the sum; the delivery charge
    // counts only on a delivery order.
    static double consumoLineas(const QJsonObject &cuenta);
    static double cargoEnvio(const QJsonObject &cuenta);
    static double totalParcial(const QJsonObject &cuenta);

    QCoro::Task<> cargar();
    // A write's outcome: a toast and, on success, a reload (waited for). True on success. It takes
    // the write itself, so an answer that arrives after the page was closed is dropped.
    QCoro::Task<bool> procesar(QCoro::Task<ResultadoServicio> escritura);

    // The actions of the toolbar and of the line rows.
    QCoro::Task<> agregarTanda();
    QCoro::Task<> enviarACocina();
    QCoro::Task<> servirLinea(QJsonObject linea);
    QCoro::Task<> anularLinea(QJsonObject linea);
    QCoro::Task<> eliminarLinea(QJsonObject linea);
    QCoro::Task<> editarLinea(QJsonObject linea);
    QCoro::Task<> reimprimirTanda();
    QCoro::Task<> cobrar(std::optional<DatosCobro> anterior = std::nullopt);
    QCoro::Task<> anular();
    QCoro::Task<> dividir();
    QCoro::Task<> unir();
    QCoro::Task<> mover();
    QCoro::Task<> editarEntrega();

    // The modifier choice of a dish: the chosen option ids, nothing when cancelled.
    QCoro::Task<std::optional<QList<qint64>>> elegirModificadores(QJsonArray grupos, QString plato, double precioBase);
    // The summary of a choice: the chosen options' names, group by group, joined with ", ".
    static QString resumenModificadores(const QJsonArray &grupos, const QList<qint64> &ids);
    // "Papas  (+$ 2.000)"; the name alone without a price change.
    static QString etiquetaOpcion(const QJsonObject &opcion);
    // A group must be chosen: `obligatorio` or `min_selecciones` of 1 or more.
    static bool grupoRequerido(const QJsonObject &grupo);
    // The names of the required groups whose choice is still short.
    static QStringList gruposFaltantes(const QJsonArray &grupos, const QMap<qint64, QList<qint64>> &eleccion);

    // Free tables for a split or a move: id -> "Zona · Mesa", in the floor's order, the account's
    // own table left out.
    QCoro::Task<QList<QPair<qint64, QString>>> mesasLibres();
    QString etiquetaCuentaCorta(const QJsonObject &c) const;
    QString nombreMesa() const;
    QString nombreMesaDe(const QJsonValue &idMesa) const;

signals:
    void cargada();

private:
    QCoro::Task<> cargarDisponibilidadFe();
    QCoro::Task<bool> confirmarCobroConPendientes();
    QCoro::Task<> ofrecerRecibo(QJsonObject venta);
    QCoro::Task<> imprimirTanda(QJsonObject tanda);
    void pintar();
    void pintarBarra();
    QWidget *filaLinea(const QJsonObject &linea, bool abierta);
    QWidget *cabeceraCuenta(const QJsonObject &c);
    bool puede(const QString &seccion, const QString &accion) const;
    bool abierta() const;
    QString tipoPedido() const;

    AmbitoRaiz &ambito_;
    const qint64 idCuenta_;
    std::optional<QJsonObject> cuenta_;
    bool cargando_ = true;
    bool fallo_ = false;
    bool feDisponible_ = false;
    bool feSinLeer_ = false;
    // The charge's Idempotency-Key: the same while the charge data is the same, so charging again
    // after an answer that never came replays that sale instead of failing on a closed account.
    IntentoEscritura intentoCobro_;
    QHash<qint64, QPair<QString, QString>> mesas_;   // id_mesa -> (table, zone)
    AppPageHeader *cabecera_;
    QWidget *barra_;
    QHBoxLayout *barraLayout_;
    QWidget *cuerpo_ = nullptr;
    QVBoxLayout *raiz_;
};
