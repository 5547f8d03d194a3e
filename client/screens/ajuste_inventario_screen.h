#pragma once
// The inventory adjustments screen (section AJUSTE_INVENTARIO): the paged list of applied
// adjustments of the business, newest first, with three figures, a search that waits 350 ms after
// the last keystroke, a branch filter in a multi-branch business, and the read-only detail of one
// adjustment on a click.
#include "models/ajuste.h"
#include "utils/peticion_vigente.h"
#include "widgets/shared/app_table.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;
class AppFilterDropdown;
class AppKpiCard;
class AppPaginator;
class AppSearchBar;
class QHBoxLayout;
class QLabel;
class QTimer;
class QVBoxLayout;

class AjusteInventarioScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEsperaBusquedaMs = 350;

    explicit AjusteInventarioScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    const QList<AjusteDocumento> &items() const { return items_; }
    const QJsonObject &stats() const { return stats_; }
    bool cargando() const { return cargando_; }
    int pagina() const { return pagina_; }
    std::optional<qint64> idSedeFiltro() const { return idSedeFiltro_; }
    static QList<AppTableColumn> columnas(bool multisede);
    // "dd/MM/yyyy HH:mm" in local time; "-" without a date.
    static QString fechaCorta(const std::optional<QDateTime> &fecha);
    // The "Neto por unidad" figure of the list's stats.
    static QString textoNeto(const QJsonObject &stats);
    void cambiarSedeFiltro(std::optional<qint64> idSede);
    // Opens "Nuevo ajuste de inventario"; an applied adjustment reloads the list.
    QCoro::Task<> abrirNuevoAjuste();

signals:
    void cargado();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QCoro::Task<> cargar();
    void cambiarPagina(int pagina);
    bool multisede() const;
    void pintar();
    void pintarFiltro();
    QWidget *construirCuerpo();
    QWidget *construirFila(const AjusteDocumento &d, bool multisede);

    AmbitoRaiz &ambito_;
    QList<AjusteDocumento> items_;
    QJsonObject stats_;
    bool cargando_ = true;
    int pagina_ = 1, totalPaginas_ = 1;
    qint64 total_ = 0;
    std::optional<qint64> idSedeFiltro_;
    PeticionVigente peticiones_;
    AppKpiCard *kpiDocs_, *kpiNeto_, *kpiValor_;
    AppSearchBar *buscador_;
    AppFilterDropdown *filtroSede_;
    QLabel *sedeFija_;
    QTimer *espera_;
    QVBoxLayout *contenedor_;
    QPointer<QWidget> cuerpo_;
    AppPaginator *paginador_;
};

// The read-only detail of one adjustment.
namespace AjusteDetalleModal {
// A blocking loader while the document is fetched, then the detail or "Ajuste no disponible".
QCoro::Task<> show(QWidget *contexto, qint64 idAjuste);
QCoro::Task<> mostrarDetalle(QWidget *contexto, AjusteDocumento documento);
}
