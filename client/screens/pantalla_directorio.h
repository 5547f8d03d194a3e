#pragma once
// PantallaDirectorio: the customers and the suppliers screens are one directory screen over two
// kinds of record. Each has, in its header, a "Nuevo ..." button and two cards from the list's
// figures (the total, and the new ones); a filter drop-down; a write reloads the list from page
// 1 (the saved row may have moved); a row is named by its record's id and dimmed while inactive;
// the row actions edit in the record's dialog, delete or deactivate, and reactivate. The subclass
// gives its columns, how its record reads (id, active), its cells, which actions a row has, and
// the dialog (mostrarModal); then iniciar(), as every list screen.
#include "screens/pantalla_lista.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

class AppKpiCard;

class PantallaDirectorio : public PantallaLista<QJsonObject> {
    Q_OBJECT
public:
    // The record's dialog (none: a new record); after a save, "<Nombre> registrado" or
    // "<Nombre> actualizado" and the list read again.
    void abrirModal(std::optional<QJsonObject> fila = std::nullopt);

protected:
    struct Directorio {
        Config lista;
        QString nombre;                   // "Cliente": toasts, the button's object name ("nuevoCliente")
        QString nombres;                  // "Clientes": the search box's, paginator's and table's object names
        QString botonNuevo;               // "Nuevo cliente"
        QString etiquetaTotal, iconoTotal;
        QString etiquetaNuevos;
        QString prefijoNuevos;            // before the count of new ones ("+")
        QList<GrupoFiltro> filtros;       // one drop-down, "Filtros"
        QString nombreFiltro;             // its object name
        QString prefijoFila;              // "cliente": rows are named "cliente_<id>"
        std::function<std::optional<qint64>(const QJsonObject &)> id;
        std::function<bool(const QJsonObject &)> activo;
    };
    PantallaDirectorio(AmbitoRaiz &ambito, Directorio directorio, QWidget *parent = nullptr);

    using AlGuardar = std::function<void(const QJsonObject &cuerpo)>;
    // Opens the record's dialog; `alGuardar` after a save.
    virtual void mostrarModal(std::optional<QJsonObject> fila, AlGuardar alGuardar) = 0;
    // A row's cell in `columna`, and the actions it offers.
    virtual AppCelda celda(const QJsonObject &fila, int columna) const = 0;
    virtual AccionesFila acciones(const QJsonObject &fila) = 0;
    // The state column: "Activo" or "Inactivo".
    static AppCelda celdaEstado(bool activo);

    // The row actions: "editar" opens the dialog on the row; "eliminar" checks, asks and deletes
    // or deactivates; "reactivar" asks `pregunta` and reactivates.
    AccionFila accionEditar(const QJsonObject &fila);
    AccionFila accionEliminar(const QString &tooltip, Operacion verificar, Operacion eliminar);
    // `boton`: the dialog's confirm button, "Reactivar" unless given.
    AccionFila accionReactivar(const QString &pregunta, const QString &nombre, Operacion reactivar, const QString &boton = {});

private:
    QString sustantivo() const { return directorio_.nombre.toLower(); }

    Directorio directorio_;
    AppKpiCard *kpiTotal_, *kpiNuevos_;
};
