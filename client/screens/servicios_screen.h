#pragma once
// The service catalogue (section SERVICIOS; in restaurant mode the same catalogue is the menu,
// "Carta"): 50 services a page from the paged catalogue endpoint, three cards (the total, and the
// active services and the average price of the page shown), search by name or code (300 ms after
// the last keystroke, back to page 1), category and state filters, columns that sort on a header
// click, the paginator and, per row, edit, delete-or-deactivate and reactivate. New and edit open
// the service editor (widgets/dialogos/servicio_modal.h).
//
// A list screen on the shared pattern (screens/pantalla_lista.h). Actions the user's role lacks are
// shown disabled (SERVICIOS: crear, editar, eliminar). In restaurant mode the texts speak of the
// menu and the table leaves out the charging mode, unit and duration.
#include "models/ficha_servicio.h"
#include "screens/pantalla_lista.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class AmbitoRaiz;
class AppButton;
class AppKpiCard;

class ServiciosContent : public PantallaLista<FichaServicio> {
    Q_OBJECT
public:
    explicit ServiciosContent(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    // What each column shows.
    enum class Columna { codigo, nombre, categoria, modalidad, unidad, precio, duracion, estado, acciones };
    // The columns of a mode, in order (restaurant mode leaves out modalidad, unidad and duracion).
    static QList<Columna> columnasDe(bool restaurante);
    // The figures of the page: its active rows (a missing `activo` counts as active) and its mean
    // price (0 for an empty page).
    static qint64 activosEn(const QList<FichaServicio> &filas);
    static Dinero precioPromedio(const QList<FichaServicio> &filas);

    bool modoRestaurante() const { return restaurante_; }
    const QList<QJsonObject> &categorias() const { return categorias_; }

private:
    AppCelda celda(const FichaServicio &s, int columna) const;
    QString nombreCategoria(const FichaServicio &s) const;
    AccionesFila acciones(const FichaServicio &s);
    void abrirEditor(std::optional<QJsonObject> servicio);
    void pintarCabecera(const EstadoLista<FichaServicio> &s);
    QCoro::Task<> cargarCategorias();

    bool restaurante_ = false;
    QList<Columna> columnas_;
    QList<QJsonObject> categorias_;
    AppButton *nuevo_;
    AppKpiCard *kpiTotal_, *kpiActivos_, *kpiPromedio_;
    AppFilterDropdown *filtroCategoria_;
};
