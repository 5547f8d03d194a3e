#pragma once
// The audit log (AUDITORIA): who did what and when in the business, newest first, fifty to a
// page, with a search by user or description (every edit reloads) and filters by action and by
// kind of record; the kinds offered follow the business mode. A failed load reads like an empty
// log; the next change tries again.
#include "theme/orvane_colors.h"
#include "widgets/shared/app_table_model.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>
#include <QCoroTask>

class AmbitoRaiz;
class AppFilterDropdown;
class AppKpiCard;
class AppPaginator;
class AppSearchBar;
class QStackedLayout;

class AuditoriaScreen : public QWidget {
    Q_OBJECT
public:
    explicit AuditoriaScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    struct Accion {
        QString codigo, label, icono;
        RolColor tono;
    };
    static const QList<Accion> &acciones();
    struct Entidad {
        QString codigo, label, seccion;   // seccion empty: offered in every mode
    };
    static const QList<Entidad> &entidades();
    // The entity filter's options for a business mode, in the table's order.
    static QList<Entidad> _entidadesDelModo(const QString &modo);
    // The entity's label, else the code itself, else "-".
    static QString etiquetaEntidad(const QString &codigo);
    // An action code in words: the filter's own, then the others the server records; the code
    // itself when unknown.
    static QString etiquetaAccion(const QString &codigo);
    // The KPI's text: plain digits, "+" when only a lower bound.
    static QString textoTotal(qint64 total, bool minimo);

    bool cargando() const { return cargando_; }
    int pagina() const { return page_; }
    const QList<QJsonObject> &filas() const { return filas_; }
    // Sets both filters (empty: none) and loads page 1.
    void _setFiltro(const QString &accion, const QString &entidad);

signals:
    // A load ended (tests).
    void cargado();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QCoro::Task<> _cargar();
    void pintarFilas();

    AmbitoRaiz &ambito_;
    AppKpiCard *kpi_;
    AppSearchBar *busqueda_;
    AppFilterDropdown *filtroAccion_, *filtroEntidad_;
    QStackedLayout *pila_;
    QWidget *esqueleto_, *vacio_, *tabla_;
    ModeloFilas<QJsonObject> *modelo_;
    AppPaginator *paginador_;
    bool cargando_ = true;
    int page_ = 1, totalPages_ = 1;
    qint64 total_ = 0;
    bool minimo_ = false;
    QList<QJsonObject> filas_;
    QString accion_, entidad_;
    int generacion_ = 0;
};
