#pragma once
// The one path by which a document records what it does: a sale, a credit or debit note, a
// purchase, a purchase return, a support document, and the charges that register a sale (a table
// account, a service order, a quotation, a contract). Its steps have names and one order, and
// each is taken at most once, inside the document's transaction:
//
//   bloqueo → precio → stock → caja → saldo → impuestos → asiento → emision → auditoria → consumo
//
//   bloqueo    the document it consumes (the sale of a note, the purchase of a return, the
//              supplier of a purchase or a support document, the quotation, service order,
//              contract period or table account a sale charges) is locked before anything is read
//              of it, so documents consuming the same one take turns and each sees what the
//              earlier ones took.
//   precio     the priced document's own row; its id is what every later step records against.
//   stock      exits and returns of goods (stock::sacar, stock::devolver, stock::aplicar).
//   caja       movements of the register shift (caja::registrarPago).
//   saldo      what the customer or supplier owes: the receivable or payable and the customer's
//              balance.
//   impuestos  the withholdings practised or taken back (certificados_retencion).
//   asiento    the document's lines, as the ledgers read them (cifras_ventas, the accounting
//              entries).
//   emision    the electronic document before DIAN, and its state kept on the document.
//   auditoria  the audit entry.
//   consumo    the consumed document takes its new state with the recorded document's id (the
//              quotation converted, the order invoiced, the period approved, the account closed).
//
// A document whose goods many others move at once (a sale of the products every cashier sells)
// takes its stock step last, after the audit and before the consumption (existenciasAlFinal): the
// products' rows it locks are then held only for the last statements of its transaction.
//
// A document kind says which steps it takes and with which data; the path stamps the document's
// id on every effect (stock history, register movement, electronic document, audit entry). A step
// out of order or taken twice is a fault of the calling code: it refuses with an internal error
// before writing anything, and the request's transaction is undone.
#include "core/base_datos.h"
#include "modulos/caja.h"
#include "modulos/ruta_documento_datos.h"
#include "modulos/certificados_retencion.h"
#include "modulos/emision.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class Contexto;

namespace ruta_documento {

// Stores an emission's result on document `id` (also after a retry).
void guardarEmision(BaseDatos &db, const Destino &d, qint64 id, const emision::Resultado &r);

class Ruta {
public:
    // `entidad` is the audit entity of the document kind.
    Ruta(Contexto &c, QString entidad);

    // bloqueo: the one row of `sql` (which ends its FROM ... WHERE with {{FOR_UPDATE}}), locked
    // until the transaction ends; nothing when there is none.
    std::optional<QJsonObject> bloquear(const QString &sql, const ParametrosLista &p);

    // The stock step comes after the audit instead of after the price. Before the price.
    void existenciasAlFinal();

    // precio: `insertar` writes the priced document and gives its id.
    qint64 precio(const std::function<qint64()> &insertar);
    qint64 id() const { return id_; }

    // stock: the movements in their order (the first a branch cannot serve refuses the whole
    // document); the value of each one, in the same order.
    QList<qint64> stock(const QList<MovimientoStock> &movimientos);

    // caja: the register movements, each referring to the document.
    void caja(QList<caja::PagoEnCaja> movimientos);

    // saldo
    void saldo(const Saldo &s);

    // impuestos: the withholdings the document practises (their document id is the path's unless
    // given), and `otras`, what it takes back of another document's.
    void impuestos(QList<certificados_retencion::Retencion> practicadas, const std::function<void(qint64 idDocumento)> &otras = {});

    // asiento: `lineas` writes the document's lines.
    void asiento(const std::function<void(qint64 idDocumento)> &lineas);

    // emision: the document goes to DIAN (its origin id is the path's) and its state is stored
    // on `destino`; the result. When the provider cannot number it, the whole document is refused
    // (Refusa), or it is kept queued with the reason (Encola: goods already received are never
    // refused for their support document). `esperar` instead stores a document that waits for
    // another one to be issued first ("pendiente" with that message).
    enum class Rechazo { Refusa, Encola };
    emision::Resultado emitir(emision::Documento d, const Destino &destino, Rechazo rechazo = Rechazo::Refusa);
    // The same for a document that keeps its state its own way (`guardar`, given its id).
    using Guardar = std::function<void(qint64 id, const emision::Resultado &r)>;
    emision::Resultado emitir(emision::Documento d, const Guardar &guardar, Rechazo rechazo = Rechazo::Refusa);
    // The same for a document that makes its attempt its own way (`intentar`, given the document
    // with its origin id), its result stored on `destino`.
    using Intento = std::function<emision::Resultado(const emision::Documento &d)>;
    emision::Resultado emitir(emision::Documento d, const Destino &destino, const Intento &intentar);
    void esperar(const Destino &destino, const QString &mensaje);

    // auditoria
    void auditar(const QString &accion, const QString &detalle);

    // consumo: `cambio` writes the new state of the document locked by `bloquear`, given the id of
    // the recorded one. Only after that lock.
    void consumir(const std::function<void(qint64 idDocumento)> &cambio);

private:
    void paso(Paso p);
    int rango(Paso p) const;

    Contexto &c_;
    QString entidad_;
    qint64 id_ = 0;
    Paso ultimo_ = Paso::Ninguno;
    bool bloqueado_ = false;
    bool existenciasAlFinal_ = false;
};

}
