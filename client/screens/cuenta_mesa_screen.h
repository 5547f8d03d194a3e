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
// never on a timer. The state and the reads are the controller's (providers/cuenta_mesa_controller.h),
// the round's dialogs are in screens/cuenta_mesa_tanda.h.
#include "providers/cuenta_mesa_controller.h"
#include "widgets/ventas/modal_cobro.h"

#include <QJsonObject>
#include <QWidget>
#include <QCoroTask>

#include <memory>
#include <optional>

class AmbitoRaiz;
class AppPageHeader;
class QHBoxLayout;
class QVBoxLayout;

class CuentaMesaScreen : public QWidget {
    Q_OBJECT
public:
    CuentaMesaScreen(AmbitoRaiz &ambito, qint64 idCuentaMesa, QWidget *parent = nullptr);

    // The page's state and everything it does short of drawing.
    CuentaMesaController &controlador() const { return *c_; }
    qint64 idCuenta() const { return c_->idCuenta; }
    const std::optional<QJsonObject> &cuenta() const { return c_->cuenta(); }
    bool cargando() const { return c_->cargando(); }
    bool fallo() const { return c_->fallo(); }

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

signals:
    void cargada();

private:
    QCoro::Task<bool> confirmarCobroConPendientes();
    QCoro::Task<> ofrecerRecibo(QJsonObject venta);
    QCoro::Task<> imprimirTanda(QJsonObject tanda);
    void pintar();
    void pintarBarra();
    QWidget *filaLinea(const QJsonObject &linea, bool abierta);
    QWidget *cabeceraCuenta(const QJsonObject &c);
    // The free tables of a move or a split, drawn as their read stands: loading, failed with
    // "Reintentar", none, or the drop-down of them.
    QWidget *campoMesasLibres(const QString &etiqueta, const QString &hint, const QString &sinMesas, std::shared_ptr<std::optional<qint64>> destino);
    bool puede(const QString &seccion, const QString &accion) const;

    AmbitoRaiz &ambito_;
    CuentaMesaController *c_;
    AppPageHeader *cabecera_;
    QWidget *barra_;
    QLayout *barraLayout_;
    QWidget *cuerpo_ = nullptr;
    QVBoxLayout *raiz_;
};
