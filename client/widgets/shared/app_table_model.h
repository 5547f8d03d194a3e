#pragma once
// Tables on Qt's model/view. A screen describes its table with the column descriptors it always
// had (AppTableColumn: header, sort key, share of the width, alignment) and a row reader that
// turns one of its rows into cells; ModeloFilas holds the rows and AppTableView draws them with the
// kit's look, one painted row at a time (10,000 rows cost what the visible ones cost).
//
//   auto *modelo = new ModeloFilas<FichaProducto>(columnas, {
//       .celda = [](const FichaProducto &p, int columna) -> AppCelda {
//           switch (columna) {
//           case 0: return AppCelda::leyenda(p.codigoComercial().value_or("-"));
//           case 1: return AppCelda::de(p.nombre(), 700);
//           case 2: return AppCelda::cifra(moneda::formatoMoneda(p.precioVenta()), &OrvaneColors::text1, true);
//           case 3: return AppCelda::insignia(p.activo() ? "Activo" : "Inactivo",
//                                             p.activo() ? AppStatusBadge::Kind::success : AppStatusBadge::Kind::error).llamada("estado");
//           default: return AppCelda::acciones();
//           }
//       },
//       .id = [](const FichaProducto &p) { return "producto_" + QString::number(*p.idProducto()); },
//       .atenuada = [](const FichaProducto &p) { return !p.activo(); },
//       .acciones = [this](const FichaProducto &p) { return accionesDe(p); }});
//   modelo->setFilas(filas);
//   auto *vista = new AppTableView;  vista->setModel(modelo);
//   connect(vista, &AppTableView::ordenPedido, this, [&](const QString &clave) { lista.ordenar(clave); });
//
// Row actions (edit, delete, reactivate...) come from AccionesFila, which also applies the rights
// policy of the screen: an action the role lacks is muted ("Sin permiso"), left out, or offered
// anyway for the server to refuse.
#include "theme/orvane_colors.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_table.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>

// One cell as a row reader describes it.
struct AppCelda {
    enum class Tipo {
        texto,      // one line, elided at the right (full text as tooltip)
        cifra,      // a figure in the monospaced font, shrunk to fit, never cut
        insignia,   // a status badge
        acciones,   // the row's action buttons (AccionesFila)
        icono,      // an icon alone (a chevron)
    };
    Tipo tipo = Tipo::texto;
    QString texto;
    RolColor color = &OrvaneColors::text1;   // the text's (or badge's) colour role...
    std::optional<QColor> colorFijo;         // ...or an explicit colour
    std::optional<QColor> fondo;             // a badge's background (default: its colour at alpha 20)
    int peso = 400;
    qreal tam = 13.5;
    bool cursiva = false;
    QString icono;                           // an icon before the text (or the icon of Tipo::icono)
    QString detalle;                         // a second line under the text, in the caption style
    QString nombre;                          // what tests and assistive tools call the cell ("estado")
    bool completa = false;                   // a text that must show whole (a code, a date): never elided
    QString ayuda;                           // a tooltip that explains the cell (a warning mark), always shown

    static AppCelda de(const QString &texto, int peso = 400, RolColor color = &OrvaneColors::text1, qreal tam = 13.5);
    // A code or a date in the caption style, text3.
    static AppCelda leyenda(const QString &texto);
    static AppCelda cifra(const QString &texto, RolColor color = &OrvaneColors::text1, bool fuerte = false);
    static AppCelda insignia(const QString &texto, AppStatusBadge::Kind tipo);
    static AppCelda insignia(const QString &texto, const QColor &color, const QColor &fondo = {});
    // In the colour of the badge's role in the palette in effect.
    static AppCelda insignia(const Insignia &insignia);
    static AppCelda acciones();
    static AppCelda soloIcono(const QString &icono, RolColor color = &OrvaneColors::text3);
    AppCelda &llamada(const QString &n)
    {
        nombre = n;
        return *this;
    }
    AppCelda &conIcono(const QString &i)
    {
        icono = i;
        return *this;
    }
    AppCelda &conAyuda(const QString &a)
    {
        ayuda = a;
        return *this;
    }
    AppCelda &conDetalle(const QString &d)
    {
        detalle = d;
        return *this;
    }
    // Marks a text that must show whole (a code or a document number the reader cannot guess).
    AppCelda &entera()
    {
        completa = true;
        return *this;
    }
    // The cell's content must never be cut: figures, badges, buttons, icons, texts marked whole, and
    // texts that read as an amount, a number (with its unit), a date or a code (one word with a digit:
    // "PRD-000123", "1023456789012"). Names and other free text may elide, with a tooltip.
    bool protegida() const;
    // The colour drawn now (the theme's value of the role, or the fixed colour).
    QColor colorEfectivo() const;
    QColor fondoEfectivo() const;
};
Q_DECLARE_METATYPE(AppCelda)

// One button of a row.
struct AccionFila {
    QString nombre;                      // "editar", "eliminar": tests and assistive tools
    QString icono;
    RolColor color = &OrvaneColors::text2;
    QString tooltip;
    std::function<void()> alPulsar;      // none: muted, a click does nothing
    bool habilitada() const { return bool(alPulsar); }
};

// What a row shows for an action the role lacks.
enum class PoliticaDerechos {
    Deshabilitar,     // shown muted, tooltip "Sin permiso"
    Ocultar,          // left out
    ServidorDecide,   // offered all the same: the server refuses and the screen shows its text
};

class AccionesFila {
public:
    explicit AccionesFila(PoliticaDerechos politica = PoliticaDerechos::Deshabilitar) : politica_(politica) {}
    // Adds an action. `permitido` is the role's right to it (the policy decides what happens
    // without it); a non-empty `bloqueo` mutes it for the row's state, with that tooltip, whatever
    // the rights ("Tiene deuda", "Rol del sistema (no editable)").
    AccionesFila &agregar(AccionFila accion, bool permitido = true, const QString &bloqueo = {});
    const QList<AccionFila> &lista() const { return acciones_; }
    PoliticaDerechos politica() const { return politica_; }

private:
    PoliticaDerechos politica_;
    QList<AccionFila> acciones_;
};

// The model every kit table reads: columns from AppTableColumn, cells from a subclass.
class AppTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Rol {
        RolCelda = Qt::UserRole + 1,   // AppCelda
        RolIdFila,                     // QString
        RolAtenuada,                   // bool: drawn at 55 % (inactive records)
        RolPulsable,                   // bool: a click on the row does something
        RolDestacada,                  // bool: an emphasised row (subtotals)
        RolAltoFila,                   // int: a row taller than the rest (0: the default)
    };

    explicit AppTableModel(QList<AppTableColumn> columnas, QObject *parent = nullptr);
    const QList<AppTableColumn> &columnas() const { return columnas_; }
    void setColumnas(QList<AppTableColumn> columnas);

    // What a subclass tells about row `fila`.
    virtual AppCelda celda(int fila, int columna) const = 0;
    virtual QString idFila(int) const { return {}; }
    virtual bool atenuada(int) const { return false; }
    virtual bool pulsable(int) const { return false; }
    virtual bool destacada(int) const { return false; }
    // A row drawn whole by `pintarEspecial` (a detail block under a report row): its height.
    virtual int altoEspecial(int) const { return 0; }
    virtual QList<AccionFila> acciones(int) const { return {}; }
    // The row whose id is `id` (-1 when none).
    int filaDeId(const QString &id) const;
    // The column whose sort key is `clave` (-1 when none).
    int columnaDeOrden(const QString &clave) const;

    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<AppTableColumn> columnas_;
};

// The model over a list of rows of one type, read by the screen's row reader.
template<class Fila>
class ModeloFilas : public AppTableModel {
public:
    struct Lector {
        std::function<AppCelda(const Fila &, int columna)> celda;
        std::function<QString(const Fila &)> id;
        std::function<bool(const Fila &)> atenuada;
        std::function<bool(const Fila &)> pulsable;
        std::function<bool(const Fila &)> destacada;
        std::function<AccionesFila(const Fila &)> acciones;
    };

    ModeloFilas(QList<AppTableColumn> columnas, Lector lector, QObject *parent = nullptr)
        : AppTableModel(std::move(columnas), parent), lector_(std::move(lector))
    {
    }

    void setLector(Lector lector)
    {
        beginResetModel();
        lector_ = std::move(lector);
        endResetModel();
    }
    const QList<Fila> &filas() const { return filas_; }
    const Fila &fila(int i) const { return filas_.at(i); }
    void setFilas(QList<Fila> filas)
    {
        beginResetModel();
        filas_ = std::move(filas);
        endResetModel();
    }
    // One row changed (a line of a cart): only that row is repainted.
    void reemplazar(int i, Fila f)
    {
        if (i < 0 || i >= filas_.size())
            return;
        filas_[i] = std::move(f);
        emit dataChanged(index(i, 0), index(i, columnCount() - 1));
    }
    void insertar(int i, Fila f)
    {
        i = std::clamp<int>(i, 0, int(filas_.size()));
        beginInsertRows({}, i, i);
        filas_.insert(i, std::move(f));
        endInsertRows();
    }
    void quitar(int i)
    {
        if (i < 0 || i >= filas_.size())
            return;
        beginRemoveRows({}, i, i);
        filas_.removeAt(i);
        endRemoveRows();
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(filas_.size()); }
    AppCelda celda(int f, int c) const override { return lector_.celda ? lector_.celda(filas_.at(f), c) : AppCelda{}; }
    QString idFila(int f) const override { return lector_.id ? lector_.id(filas_.at(f)) : QString(); }
    bool atenuada(int f) const override { return lector_.atenuada && lector_.atenuada(filas_.at(f)); }
    bool pulsable(int f) const override { return lector_.pulsable && lector_.pulsable(filas_.at(f)); }
    bool destacada(int f) const override { return lector_.destacada && lector_.destacada(filas_.at(f)); }
    QList<AccionFila> acciones(int f) const override
    {
        return lector_.acciones ? lector_.acciones(filas_.at(f)).lista() : QList<AccionFila>{};
    }

private:
    Lector lector_;
    QList<Fila> filas_;
};
