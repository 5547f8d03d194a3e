#pragma once
// Contracts (section CONTRATOS): two tabs under the page header. "Contratos" lists the contracts of
// one state (paged, and searched by the server by code, customer or identification) under
// four cards and the renewal notice, and opens a contract's detail with its actions by state and
// permission (edit, delete a draft, activate, suspend, terminate). "Pendientes de aprobar" is the
// inbox of the billing periods the server generated: approve one into a sale (with the
// withholding concept the preview suggests) or discard it with a reason. The contract editor
// replaces the list in place, and the screen's header and tabs while it shows. The state and the
// writes are the ContratosController's (providers/contratos_controller.h); this draws them.
#include "providers/contratos_controller.h"
#include "screens/contratos_comun.h"
#include "screens/pantalla_lista.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_table_model.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;
class AppKpiCard;
class AppListPage;
class AppPageHeader;
class AppSegmented;
class QLabel;
class QStackedWidget;

// The read-only body of a contract's detail.
class ContratoDetalleView : public QWidget {
    Q_OBJECT
public:
    ContratoDetalleView(AmbitoRaiz &ambito, QJsonObject contrato, QWidget *parent = nullptr);
};

// The contracts of a state, paged and searched by the server, under four cards and the renewal
// notice. The contract editor takes the list's place while it shows.
class TabContratos : public PantallaLista<QJsonObject> {
    Q_OBJECT
public:
    TabContratos(ContratosController &control, AmbitoRaiz &ambito, QWidget *parent = nullptr);

    QCoro::Task<> verDetalle(QJsonObject contrato);
    QCoro::Task<> cambiarEstado(QJsonObject contrato, QString estado);
    QCoro::Task<> eliminar(QJsonObject contrato);
    QCoro::Task<> editar(QJsonObject contrato);
    void nuevo();
    // The rows shown (the page the server answered for the search).
    const QList<QJsonObject> &filas() const { return estadoLista().filas; }

signals:
    // The contract editor took the tab's place (true) or gave it back (false).
    void editando(bool si);

private:
    void pintarTarjetas();
    void abrirEditor(std::optional<QJsonObject> contrato);
    void cerrarEditor(bool guardado);

    ContratosController &control_;
    AppKpiCard *kpiTotal_, *kpiActivos_, *kpiSuspendidos_, *kpiRenovar_;
    QWidget *aviso_;
    QLabel *avisoTitulo_, *avisoDetalle_;
    QPointer<QWidget> editor_;
};

// The billing periods of a state (the pending ones first), paged by the server: approve one into a
// sale or discard it with a reason.
class TabPendientes : public PantallaLista<QJsonObject> {
    Q_OBJECT
public:
    TabPendientes(ContratosController &control, AmbitoRaiz &ambito, QWidget *parent = nullptr);

    QCoro::Task<> verDetalle(QJsonObject generacion);
    QCoro::Task<> aprobar(QJsonObject generacion);
    QCoro::Task<> ejecutarAprobacion(QJsonObject generacion, QJsonObject cuerpo);
    QCoro::Task<> descartar(QJsonObject generacion);
    const QList<QJsonObject> &generaciones() const { return estadoLista().filas; }

private:
    ContratosController &control_;
    AppKpiCard *kpiCantidad_, *kpiTotal_;
};

class ContratosScreen : public QWidget {
    Q_OBJECT
public:
    explicit ContratosScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);
    void elegirPestana(int indice);
    TabContratos *contratos() const { return qobject_cast<TabContratos *>(actual_); }
    TabPendientes *pendientes() const { return qobject_cast<TabPendientes *>(actual_); }
    ContratosController &control() const { return *control_; }

signals:
    void cargado();

private:
    AmbitoRaiz &ambito_;
    ContratosController *control_;
    AppPageHeader *cabecera_;
    QWidget *filaPestanas_;
    AppSegmented *pestanas_;
    QStackedWidget *pila_;
    QPointer<QWidget> actual_;
};
