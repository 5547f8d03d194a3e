#pragma once
// What the service editor works out from what the user typed: the editable supply lines of a
// recipe with their cost, the cost summary, the quantity check, the bodies of modifier groups and
// options, and the texts the catalogue and the modifier rows show. No widgets: the dialogs call
// these, and the tests check them directly.
//
//   InsumoBorrador l = InsumoBorrador::deProducto(producto);   // quantity 1, discounts stock
//   l.cantidadTexto = "1,5";
//   l.costoLinea();                                          // 1.5 × the product's net cost
//   if (const auto aviso = servicio_editor::avisoCantidades(lineas)) OrvaneToast::warning(this, *aviso);
#include "models/ficha_servicio.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One editable supply line of a recipe (a service's or a modifier option's).
struct InsumoBorrador {
    qint64 idProducto = 0;
    QString nombre;
    Dinero costoUnitario;          // the product's current net unit cost
    QString cantidadTexto;         // as typed (es-CO)
    bool opcional = false;
    bool descontarAlVender = true;

    // A product of the product list, with quantity 1, discounting stock, not optional: its
    // `id_producto`, `nombre` (empty when missing) and `ultimo_costo_neto` (0 when missing).
    static InsumoBorrador deProducto(const QJsonObject &producto);
    // A line as the server answers it (LineaInsumo): a missing name is "Producto #<id>", a missing
    // cost or quantity 0; optional only when exactly true, discounting unless exactly false.
    static InsumoBorrador deLinea(const QJsonObject &linea);
    static QList<InsumoBorrador> deLineas(const QJsonArray &lineas);

    double cantidad() const;       // the typed quantity, 0 when it does not read
    Dinero costoLinea() const;     // quantity × unit cost, rounded once to the cent
    // {id_producto, cantidad, opcional, descontar_al_vender}.
    QJsonObject payload() const;
    // "2 × $ 1.500 = $ 3.000".
    QString textoCosto() const;
};

namespace servicio_editor {
QJsonArray payloads(const QList<InsumoBorrador> &lineas);
// The warning for the first line whose quantity is not above 0, in order; nothing when all are.
std::optional<QString> avisoCantidades(const QList<InsumoBorrador> &lineas);
// The sum of the lines' costs.
Dinero costoInsumos(const QList<InsumoBorrador> &lineas);
// Labour plus indirect cost (each typed amount, 0 when empty) plus the supplies.
Dinero costoTotal(const QString &manoObra, const QString &indirecto, const QList<InsumoBorrador> &lineas);
// The products of `productos` a recipe may still take: those with an id that no line uses, in order.
QList<QJsonObject> productosDisponibles(const QList<QJsonObject> &productos, const QList<InsumoBorrador> &lineas);

// The estimated duration as the catalogue shows it: "45 min", "1 h", "2 h 15 min"; "-" when
// missing or not above 0.
QString textoDuracion(const QJsonValue &minutos);

// A group's body: {nombre (trimmed), min_selecciones (1 when mandatory, else 0), max_selecciones
// (null for multiple choice, else 1), obligatorio} and `activo` when updating.
QJsonObject cuerpoGrupo(const QString &nombre, bool obligatorio, bool multiple, std::optional<bool> activo);
// An option's body: {nombre (trimmed), delta_precio (the typed amount, 0 when empty, negated when
// `restar`)} and `activo` when updating.
QJsonObject cuerpoOpcion(const QString &nombre, const QString &delta, bool restar, std::optional<bool> activo);
// An option's row: its name, then "  (+$ 2.000)" or "  (-$ 2.000)" when its delta is not 0, then
// " · inactiva" when it is inactive.
QString textoOpcion(const OpcionModificador &opcion);
}
