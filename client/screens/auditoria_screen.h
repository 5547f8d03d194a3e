#pragma once
// The audit log (AUDITORIA): who did what and when in the business, newest first, fifty to a
// page, with a search by user or description (every edit reloads) and filters by action and by
// kind of record; the kinds offered follow the business mode. A failed load says so, with
// "Reintentar"; it never reads like an empty log.
#include "screens/pantalla_lista.h"
#include "theme/orvane_colors.h"

#include <QJsonObject>
#include <QList>
#include <QString>

class AppFilterDropdown;
class AppKpiCard;

class AuditoriaScreen : public PantallaLista<QJsonObject> {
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

    bool cargando() const { return estadoLista().cargando || !estadoLista().respondida; }
    const QList<QJsonObject> &filas() const { return estadoLista().filas; }
    // Sets both filters (empty: none) and loads page 1.
    void _setFiltro(const QString &accion, const QString &entidad);

private:
    AppKpiCard *kpi_;
    AppFilterDropdown *filtroAccion_, *filtroEntidad_;
};
