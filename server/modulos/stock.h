#pragma once
// Stock by branch and the stock history (kardex). Every change of a product's stock goes through
// stock::aplicar, inside the request's transaction: it updates the branch row, the product's
// totals and writes the history entry, so the three never disagree. Sales, purchases, adjustments
// and transfers all use it.
#include "common/dinero.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

class BaseDatos;
class Contexto;

namespace stock {
inline const QString kEmpaquetado = QStringLiteral("empaquetado"); // whole units
inline const QString kMenudeo = QStringLiteral("menudeo");         // loose fractions of opened units

struct Movimiento {
    qint64 idProducto = 0;
    qint64 idSede = 0;                  // 0: the business's main branch
    QString tipoStock = kEmpaquetado;   // kEmpaquetado or kMenudeo
    double cantidad = 0;                // signed change: entries positive, exits negative
    QString tipo;                       // kind shown in the history ("VENTA", "COMPRA", "AJUSTE", ...)
    QString referencia;                 // line shown under the kind (document number, reason)
    QString documento;                  // source document kind ("venta", "compra", "ajuste", ...)
    qint64 idDocumento = 0;
    qint64 costoCentavos = -1;          // value of the movement; -1: quantity x the product's unit cost
    bool registrarKardex = true;        // false when the caller writes its own history entry
    // Set when the branch may not go below zero: an exit larger than what there is calls it with
    // what there is (it raises the refusal) instead of being applied. The check and the change
    // are one statement, so concurrent exits (other server processes) cannot both pass it.
    std::function<void(double disponible)> sinExistencias;
};

struct Saldo {
    qint64 idSede = 0;
    double empaquetado = 0;   // in that branch, after the change
    double menudeo = 0;
    double total = 0;         // empaquetado + menudeo / unidades_por_empaque
    double totalProducto = 0; // the product's stock_actual over every branch
    qint64 costo = 0;         // value of the movement as its history entry records it (0 without one)
};

// Applies one movement. 404 when the product or branch is not the caller's business's;
// 422 for an inactive branch. Checks for negative stock only through `sinExistencias` (callers
// apply the business's rule: see permiteNegativo).
Saldo aplicar(Contexto &c, const Movimiento &m);

// A product sold by fractions whose package holds several pieces keeps its loose stock in whole
// pieces, so that fractions add up exactly (three thirds of a box are one box, never 0,99999).
bool porPiezas(bool porFracciones, qint64 unidadesPorEmpaque);
// A quantity of packages in whole pieces, to the nearest piece: 0,16667 of a box of 30 is 5, and
// 0,33333 of a box of 3 is 1.
qint64 aPiezas(double paquetes, qint64 unidadesPorEmpaque);

// A quantity of packages of a product as it leaves and comes back: whole packages, and for a
// product sold by fractions (`porFracciones`) the rest as loose pieces (whole pieces when the
// package holds several); otherwise all of it packages.
struct Partes {
    double paquetes = 0;
    double piezas = 0;
};
Partes partir(double cantidad, bool porFracciones, qint64 unidadesPorEmpaque);
// Whole pieces as whole packages and the loose rest.
Partes partirPiezas(qint64 piezas, qint64 unidadesPorEmpaque);

// Puts packages and loose pieces of a product back into a branch (`base` gives the product,
// branch, kind, reference and document; its cost, when given, is shared between the two parts).
void devolver(Contexto &c, const Movimiento &base, const Partes &partes, qint64 unidadesPorEmpaque);

// What an exit that finds less than it needs does, given what was short ("empaquetadas",
// "empaquetadas para abrir", "en fracciones") and how much it asked for: it raises the refusal.
using Falta = std::function<std::function<void(double disponible)>(const QString &que, double pedido)>;
// Takes packages and loose pieces of a product out of a branch: the packages from the packaged
// stock, the pieces from the loose ones, opening whole packages when these do not reach (the
// opening is no exit: its history entries carry no value). Without `falta` the stock may go below
// zero. Returns the value the stock history gave what left.
qint64 sacar(Contexto &c, const Movimiento &base, const Partes &partes, qint64 unidadesPorEmpaque, const Falta &falta);

// Whole-package exits of several different products from one branch (each with its negative
// `cantidad` of kEmpaquetado, no given value, and the business's rule in `sinExistencias`), as
// aplicar would make them one after the other in their order, in a handful of statements for all
// of them: the products locked in id order, the branch rows changed in one statement, the products'
// totals in another, the history entries in one. The first exit (in their order) that finds too
// little refuses as aplicar does. Returns the value of each exit, in their order.
QList<qint64> sacarPaquetes(Contexto &c, const QList<Movimiento> &salidas);

// The stock of a product in a branch (zeros when it has no row there).
Saldo enSede(BaseDatos &db, qint64 idProducto, qint64 idSede);

// The business's main branch (its first active one when none is marked main); 422 without any.
qint64 sedePrincipal(BaseDatos &db, qint64 idNegocio);
// Checks that a branch belongs to the business and is active; returns its name.
QString exigirSede(BaseDatos &db, qint64 idNegocio, qint64 idSede);

// The product's totals from its branch rows (after unidades_por_empaque changes, for example).
void recalcularTotales(BaseDatos &db, qint64 idProducto);

// Whether the business lets stock go below zero (operating setting inventario_permitir_negativo).
bool permiteNegativo(BaseDatos &db, qint64 idNegocio);

// What a product may hold, in a branch and in all of them, either way: five of the largest
// movements. With unit costs bounded too (campos::kMaxMontoUnitario), the value of any product's
// stock fits in 64-bit cents.
inline constexpr double kMaxExistencias = 50'000'000;

// The value of a quantity at a unit cost in cents, rounded once (Dinero::porCantidad). Like every
// stored amount it stays within Dinero::kMaxPesos (DesbordeDinero beyond: 422), so that sums over
// many of them never wrap around.
qint64 valor(qint64 costoUnitarioCentavos, double cantidad);
// The amount itself when within Dinero::kMaxPesos; DesbordeDinero otherwise.
Dinero acotado(Dinero monto);

// A new product's opening stock in one branch as aplicar leaves it after its entries from nothing
// (the packages first, then the loose pieces), for a write of many new products at once: the
// branch's quantities, the product's total and each history entry's kind, quantity, value and
// balance. Nothing when aplicar would refuse it (a stock past kMaxExistencias, a value past
// Dinero::kMaxPesos): applying it through aplicar then gives the refusal.
struct Apertura {
    struct Entrada {
        QString tipoStock;
        double cantidad = 0;
        qint64 costo = 0;
        double saldo = 0;
    };
    double empaquetado = 0, menudeo = 0, total = 0;
    QList<Entrada> entradas;
};
std::optional<Apertura> apertura(double empaquetado, double menudeo, qint64 unidadesPorEmpaque, qint64 costoUnitario);

// Quantities are kept rounded to six decimals.
double redondear(double cantidad);
// A quantity as messages show it, the Colombian way: up to six decimals after a comma, no trailing
// zeros, thousands grouped with a point ("2,5", "1.250").
QString textoCantidad(double cantidad);
}
