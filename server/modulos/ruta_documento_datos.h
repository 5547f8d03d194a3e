#pragma once
// What a document hands to the steps of its path (modulos/ruta_documento.h): its movements of
// goods, what it changes of a customer's or supplier's balance, and where it keeps its electronic
// state. Apart from the path itself so that the modules that plan these (a sale's supplies) can
// name them without the register and the emission.
#include "common/dinero.h"
#include "modulos/stock.h"

#include <QString>
#include <functional>
#include <optional>

namespace ruta_documento {

enum class Paso { Ninguno, Bloqueo, Precio, Stock, Caja, Saldo, Impuestos, Asiento, Emision, Auditoria, Consumo };

// One movement of goods of a document. `base` names the product, branch, kind and reference;
// its document kind and id are the path's.
struct MovimientoStock {
    enum class Clase {
        Salida,    // stock::sacar: whole packages and loose pieces out (refused through `falta`)
        Regreso,   // stock::devolver: packages and loose pieces back
        Directo,   // stock::aplicar: `base` as it is (its signed quantity and cost)
    };
    Clase clase = Clase::Salida;
    stock::Movimiento base;
    stock::Partes partes;
    qint64 unidadesPorEmpaque = 1;
    stock::Falta falta;                               // Salida: what a short branch does (nothing: may go negative)
    std::function<void()> antes;                      // what the document updates before it (a product's average cost)
    std::function<void(qint64 costo)> despues;        // what the document keeps of the movement, given its value
};

// What a document changes of what its customer or supplier owes.
struct Saldo {
    // The receivable or payable rows the document writes (given the document's id).
    std::function<void(qint64 idDocumento)> cuenta;
    // The customer whose balance changes, and by how much (positive: owes more).
    qint64 idCliente = 0;
    std::optional<Dinero> cambioCliente;
    QString fecha;   // the document's time (empty: now)
};

// Where a document keeps its electronic state: its table, id column, the column of its CUFE or
// CUDE and of its QR address.
struct Destino {
    QString tabla;
    QString columnaId;
    QString columnaCodigo;
    QString columnaQr = QStringLiteral("qr_url");   // empty: the document keeps no QR address
    bool mensajeVacioNulo = false;                  // an empty message is kept as NULL
};

}
