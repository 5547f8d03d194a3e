#pragma once
// The records of the service catalogue (in restaurant mode, the menu): a service, its category, a
// supply line of a recipe, and the modifier groups of a dish with their options. Records stay JSON
// (keys unknown here pass through); the accessors apply each key's default.
//
//   const FichaServicio s = FichaServicio::fromJson(fila);
//   celda->setText(s.codigoComercial().value_or("-"));
//   for (const GrupoModificador &g : GrupoModificador::lista(respuesta))   // {grupos: [...]}
//       if (g.obligatorio()) ...
#include <QJsonArray>
#include <QJsonObject>

#include "common/dinero.h"
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct FichaServicio {
    QJsonObject json;

    static FichaServicio fromJson(const QJsonObject &o) { return FichaServicio{o}; }
    QJsonObject toJson() const { return json; }

    // How a service is charged, in the order offered: "fijo", "por_hora", "por_unidad",
    // "por_medida", "presupuesto".
    static const QStringList &modalidades();
    // The label of a charging mode ("Fijo", "Por hora", ...); nothing for any other value.
    static std::optional<QString> etiquetaModalidad(const QString &codigo);

    std::optional<qint64> idServicio() const;          // when it is an integer
    std::optional<QString> codigoComercial() const;     // nothing when missing or not a text
    QString nombre() const;                             // empty when missing
    QString descripcion() const;
    std::optional<qint64> idCategoria() const;          // nothing when missing or null
    QString modalidadCobro() const;                     // as sent; "fijo" when missing
    Dinero precioVenta() const;                         // 0 when missing
    QString unidadCobro() const;                        // empty when missing
    double ivaRate() const;                             // 0.19 when missing
    int tributeId() const;                              // 1 when missing
    std::optional<Dinero> precioMinimo() const;         // nothing when missing or null
    std::optional<Dinero> costoManoObra() const;
    std::optional<Dinero> costoIndirecto() const;
    std::optional<qint64> duracionEstimadaMin() const;
    bool requiereAgenda() const;                        // only the boolean true
    bool requiereOrden() const;
    bool ejecutableEnSitio() const;
    std::optional<QString> conceptoRetencionDefault() const;   // nothing when missing, null or empty
    std::optional<qint64> idEstacion() const;
    bool activo() const;                                // true unless the boolean false
};

struct CategoriaServicio {
    QJsonObject json;

    static CategoriaServicio fromJson(const QJsonObject &o) { return CategoriaServicio{o}; }
    std::optional<qint64> idCategoria() const;
    QString nombre() const;                             // empty when missing
};

// One supply of a recipe (of a service or of a modifier option).
struct LineaInsumo {
    QJsonObject json;

    static LineaInsumo fromJson(const QJsonObject &o) { return LineaInsumo{o}; }
    // The form a write sends: {id_producto, cantidad, opcional, descontar_al_vender}.
    static QJsonObject payload(qint64 idProducto, double cantidad, bool opcional, bool descontarAlVender);
    std::optional<qint64> idProducto() const;
    // `nombre_producto`, else "Producto #" + the id.
    QString nombreProducto() const;
    double cantidad() const;                            // 0 when missing
    bool opcional() const;                              // only the boolean true
    bool descontarAlVender() const;                     // true unless the boolean false
    Dinero costoNetoVigente() const;                    // 0 when missing
};

struct OpcionModificador {
    QJsonObject json;

    static OpcionModificador fromJson(const QJsonObject &o) { return OpcionModificador{o}; }
    std::optional<qint64> idModificador() const;
    QString nombre() const;
    Dinero deltaPrecio() const;                         // 0 when missing
    bool activo() const;                                // true unless the boolean false
    QList<LineaInsumo> insumos() const;
};

struct GrupoModificador {
    QJsonObject json;

    static GrupoModificador fromJson(const QJsonObject &o) { return GrupoModificador{o}; }
    // The groups of a modifiers answer ({grupos: [...]}), in its order.
    static QList<GrupoModificador> lista(const QJsonObject &respuesta);
    std::optional<qint64> idGrupo() const;              // `id_modificador_grupo`
    QString nombre() const;
    int minSelecciones() const;                         // 0 when missing
    std::optional<int> maxSelecciones() const;          // nothing when missing or null: no limit
    bool activo() const;                                // true unless the boolean false
    // `obligatorio` is true or at least one choice is asked.
    bool obligatorio() const;
    // At most one choice (`max_selecciones` is 1).
    bool unaSola() const;
    QList<OpcionModificador> opciones() const;
};
