#pragma once
// The inventory adjustments screen (section AJUSTE_INVENTARIO): the paged list of applied
// adjustments of the business, newest first, with three figures, a search that waits 350 ms after
// the last keystroke, a branch filter in a multi-branch business, and the read-only detail of one
// adjustment on a click.
//
// A list screen on the shared pattern (screens/pantalla_lista.h).
#include "models/ajuste.h"
#include "screens/pantalla_lista.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;
class AppFilterDropdown;
class AppKpiCard;
class QLabel;

class AjusteInventarioScreen : public PantallaLista<AjusteDocumento> {
    Q_OBJECT
public:
    static constexpr int kEsperaBusquedaMs = 350;

    explicit AjusteInventarioScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    // The adjustments list of the scope (the screen's holder).
    static ListaRemota<AjusteDocumento> &listaEn(AmbitoRaiz &ambito);
    std::optional<qint64> idSedeFiltro() const;
    static QList<AppTableColumn> columnas(bool multisede);
    // "dd/MM/yyyy HH:mm" in local time; "-" without a date.
    static QString fechaCorta(const std::optional<QDateTime> &fecha);
    // The "Neto por unidad" figure of the list's stats.
    static QString textoNeto(const QJsonObject &stats);
    QCoro::Task<> cambiarSedeFiltro(std::optional<qint64> idSede);
    // Opens "Nuevo ajuste de inventario"; an applied adjustment reloads the list.
    QCoro::Task<> abrirNuevoAjuste();

private:
    bool multisede() const;
    void pintarFiltroSede();
    AppCelda celda(const AjusteDocumento &d, int columna) const;

    AppKpiCard *kpiDocs_, *kpiNeto_, *kpiValor_;
    AppFilterDropdown *filtroSede_;
    QLabel *sedeFija_;
};

// The read-only detail of one adjustment.
namespace AjusteDetalleModal {
// A blocking loader while the document is fetched, then the detail or "Ajuste no disponible".
QCoro::Task<> show(QWidget *contexto, qint64 idAjuste);
QCoro::Task<> mostrarDetalle(QWidget *contexto, AjusteDocumento documento);
}
