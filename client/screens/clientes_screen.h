#pragma once
// The customers screen (section CLIENTES): the business's customers, 20 a page, from the
// customer list state (clienteProvider), with two cards (total customers, new this month), a
// search box (300 ms after the last keystroke), a filter menu for state and balance, sortable
// columns, the paginator and, per row, edit, delete-or-deactivate and reactivate. Customers are
// created and edited in the customer dialog.
//
// The screen's own settings (filters, sort, search) start afresh each time it opens; the list
// state outlives it, so a screen that opens again shows the held rows until its first reload.
// Like the other sales screens it offers its actions to every user who may open the section:
// the server refuses what the user's role does not allow, and the screen shows that refusal.
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <optional>

#include "widgets/shared/app_table.h"

class AmbitoRaiz;
class AppKpiCard;
class AppPaginator;
class AppSearchBar;
class ClienteNotifier;
class QMenu;
class QTimer;
class QVBoxLayout;

// The filter button: label and tooltip "Filtros", highlighted while a filter is not "TODOS";
// a click opens the menu of both filters under it.
class FiltroClientesButton : public QWidget {
    Q_OBJECT
public:
    explicit FiltroClientesButton(QWidget *parent = nullptr);
    void setValores(const QString &estado, const QString &saldo);
    bool destacado() const;
    // Opens the menu (as a click does); returns it for tests.
    QMenu *abrir();
    QSize sizeHint() const override;

signals:
    void estadoElegido(const QString &valor);
    void saldoElegido(const QString &valor);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    QString estado_ = QStringLiteral("TODOS"), saldo_ = QStringLiteral("TODOS");
    bool hover_ = false;
};

class ClientesScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEsperaBusquedaMs = 300;

    explicit ClientesScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);
    ~ClientesScreen() override;

    // The screen's settings (tests).
    QString filtroEstado() const { return filtroEstado_; }
    QString filtroSaldo() const { return filtroSaldo_; }
    QString ordenarPor() const { return sortColumn_; }
    bool ascendente() const { return ascending_; }
    QString busqueda() const;
    // The table's columns: header, sort key, share of the row, alignment.
    static const QList<AppTableColumn> &columnas();

    // The settings' setters and the loads, as the controls call them.
    void cargar(bool silent = false);
    void irAPagina(int pagina);
    void setFiltroEstado(const QString &valor);
    void setFiltroSaldo(const QString &valor);
    void toggleOrden(const QString &clave);
    void abrirModal(std::optional<QJsonObject> cliente = std::nullopt);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QCoro::Task<> confirmarEliminacion(QJsonObject cliente);
    QCoro::Task<> confirmarReactivar(QJsonObject cliente);
    void pintar();
    QWidget *construirCuerpo();
    QWidget *construirTabla();
    QWidget *construirFila(const QJsonObject &c, int indice);
    ClienteNotifier &lista() const;

    AmbitoRaiz &ambito_;
    QString filtroEstado_ = QStringLiteral("TODOS");
    QString filtroSaldo_ = QStringLiteral("TODOS");
    QString sortColumn_ = QStringLiteral("NOMBRE");
    bool ascending_ = true;
    AppKpiCard *kpiTotal_, *kpiNuevos_;
    AppSearchBar *buscador_;
    FiltroClientesButton *filtro_;
    QTimer *espera_;
    QVBoxLayout *contenedor_;
    QPointer<QWidget> cuerpo_;
    AppPaginator *paginador_;
};
