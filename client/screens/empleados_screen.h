#pragma once
// The employees screen (section EMPLEADOS, "Empleados"): the staff of the business, 20 a page from
// EmpleadoNotifier, with three KPI cards, a search box (300 ms after the last keystroke), a status
// filter, sortable columns and the paginator; per row: edit (the employee form), "Crear acceso"
// (a login account linked to the employee), delete-or-deactivate, and reactivate.
//
// Rights EMPLEADOS crear / editar / eliminar and USUARIOS crear gate the actions.
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;
class AppButton;
class AppFilterDropdown;
class AppKpiCard;
class AppPaginator;
class AppSearchBar;
class QTimer;
class QVBoxLayout;
struct AppTableColumn;
struct FiltrosEmpleados;

class EmpleadosScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEsperaBusquedaMs = 300;

    explicit EmpleadosScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    static const QList<AppTableColumn> &columnas();

    QString filtroEstado() const { return filtroEstado_; }
    QString sortKey() const { return sortKey_; }
    bool ascending() const { return ascending_; }

signals:
    // The holder has painted an answer (the loading flag dropped).
    void cargado();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void cargar(bool silent);
    FiltrosEmpleados filtros() const;
    void setFiltroEstado(const QVariant &valor);
    void alternarOrden(const QString &clave);
    void irAPagina(int pagina);
    void abrirFormulario(std::optional<QJsonObject> empleado);
    QCoro::Task<> eliminar(QJsonObject empleado);
    QCoro::Task<> reactivar(QJsonObject empleado);
    QCoro::Task<> crearAcceso(QJsonObject empleado);
    void pintar();
    QWidget *construirCuerpo();
    QWidget *construirFila(const QJsonObject &empleado);
    bool puede(const QString &seccion, const QString &accion) const;

    AmbitoRaiz &ambito_;
    QString filtroEstado_ = QStringLiteral("TODOS");
    QString sortKey_ = QStringLiteral("NOMBRE");
    bool ascending_ = true;
    AppButton *nuevo_;
    AppKpiCard *kpiTotal_, *kpiActivos_, *kpiNuevos_;
    AppSearchBar *buscador_;
    AppFilterDropdown *filtro_;
    QTimer *espera_;
    QVBoxLayout *contenedor_;
    QPointer<QWidget> cuerpo_;
    AppPaginator *paginador_;
};
