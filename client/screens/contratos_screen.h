#pragma once
// Contracts (section CONTRATOS): two tabs under the page header. "Contratos" lists the contracts of
// one state (the whole list, searched in the client by code, customer or identification) under
// four cards and the renewal notice, and opens a contract's detail with its actions by state and
// permission (edit, delete a draft, activate, suspend, terminate). "Pendientes de aprobar" is the
// inbox of the billing periods the server generated: approve one into a sale (with the
// withholding concept the preview suggests) or discard it with a reason. The contract editor
// replaces the list in place, and the screen's header and tabs while it shows.
#include "screens/contratos_comun.h"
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

class TabContratos : public QWidget {
    Q_OBJECT
public:
    explicit TabContratos(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    QCoro::Task<> cargar();
    QCoro::Task<> verDetalle(QJsonObject contrato);
    QCoro::Task<> cambiarEstado(QJsonObject contrato, QString estado);
    QCoro::Task<> eliminar(QJsonObject contrato);
    QCoro::Task<> editar(QJsonObject contrato);
    void nuevo();
    // The rows shown for the search text.
    QList<QJsonObject> filtrados() const;
    void setBusqueda(const QString &texto);
    AppListPage *pagina() const { return pagina_; }

signals:
    void cargado();
    // The contract editor took the tab's place (true) or gave it back (false).
    void editando(bool si);

private:
    void pintar();
    void abrirEditor(std::optional<QJsonObject> contrato);
    void cerrarEditor(bool guardado);

    AmbitoRaiz &ambito_;
    QList<QJsonObject> contratos_;
    QList<QJsonObject> renovar_;
    bool cargando_ = true, error_ = false, errorRed_ = false, errorRenovar_ = false;
    QString busqueda_;
    QString estado_;
    QStackedWidget *pila_;
    AppListPage *pagina_;
    ModeloFilas<QJsonObject> *modelo_;
    AppKpiCard *kpiTotal_, *kpiActivos_, *kpiSuspendidos_, *kpiRenovar_;
    QWidget *aviso_;
    QLabel *avisoTitulo_, *avisoDetalle_;
    QPointer<QWidget> editor_;
};

class TabPendientes : public QWidget {
    Q_OBJECT
public:
    explicit TabPendientes(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    QCoro::Task<> cargar();
    QCoro::Task<> verDetalle(QJsonObject generacion);
    QCoro::Task<> aprobar(QJsonObject generacion);
    QCoro::Task<> ejecutarAprobacion(QJsonObject generacion, QJsonObject cuerpo);
    QCoro::Task<> descartar(QJsonObject generacion);
    const QList<QJsonObject> &generaciones() const { return generaciones_; }
    void setEstado(const QString &estado);
    AppListPage *pagina() const { return pagina_; }

signals:
    void cargado();

private:
    void pintar();

    AmbitoRaiz &ambito_;
    QList<QJsonObject> generaciones_;
    bool cargando_ = true, error_ = false, errorRed_ = false;
    QString estado_ = QStringLiteral("pendiente");
    AppListPage *pagina_;
    ModeloFilas<QJsonObject> *modelo_;
    AppKpiCard *kpiCantidad_, *kpiTotal_;
};

class ContratosScreen : public QWidget {
    Q_OBJECT
public:
    explicit ContratosScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);
    void elegirPestana(int indice);
    TabContratos *contratos() const { return qobject_cast<TabContratos *>(actual_); }
    TabPendientes *pendientes() const { return qobject_cast<TabPendientes *>(actual_); }

signals:
    void cargado();

private:
    AmbitoRaiz &ambito_;
    AppPageHeader *cabecera_;
    QWidget *filaPestanas_;
    AppSegmented *pestanas_;
    QStackedWidget *pila_;
    QPointer<QWidget> actual_;
};
