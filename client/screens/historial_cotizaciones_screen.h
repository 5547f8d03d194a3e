#pragma once
// The quotation history (section HISTORIAL_COTIZACIONES): the business's quotations, 50 a page,
// newest first, under four cards (this month's quotations, the amount still on offer, the
// conversion rate and the total, from the server's `resumen`; without it, from the rows of the
// page), with a state filter, a search that reloads on every change and sortable columns (a new
// column starts descending). A row opens its detail (CotizacionDetalleView) with its actions: the
// A4 paper (print or save), edit (the editor as a page over the list, which reloads when it
// closes), the state menu, void, and the conversion into a sale for those who may sell (the
// expired-offer question, the server's preview, the shared charge dialog, then the closed
// register, the incomplete customer and the earlier conversion).
#include "common/dinero.h"
#include "screens/cobro_documento.h"
#include "screens/pantalla_lista.h"

#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QPointer>

class AmbitoRaiz;
class AppKpiCard;
class CotizacionesScreen;

class HistorialCotizacionesScreen : public PantallaLista<QJsonObject> {
    Q_OBJECT
public:
    explicit HistorialCotizacionesScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    static const QList<AppTableColumn> &columnas();

    // The cards' figures: each key of `resumen` on its own, else counted over the page's rows.
    struct Cifras {
        qint64 delMes = 0;
        Dinero montoVigente;
        double tasaConversion = 0;
        bool operator==(const Cifras &) const = default;
    };
    static Cifras cifras(const QJsonObject &resumen, const QList<QJsonObject> &filas, const QDate &hoy);

    // A state-menu option: target state, label and the toast after it.
    struct OpcionEstado {
        QString estado;
        QString etiqueta;
        QString mensaje;
        bool operator==(const OpcionEstado &) const = default;
    };
    // What the menu offers for a stored state (none for a closed one).
    static QList<OpcionEstado> opcionesCambioEstado(const QString &estado);
    static bool cerrada(const QJsonObject &cotizacion);

    // The detail dialog of a row and its actions.
    QCoro::Task<> verDetalle(QJsonObject fila);
    QCoro::Task<> cambiarEstado(QJsonObject fila, OpcionEstado opcion);
    QCoro::Task<> anular(QJsonObject fila);
    QCoro::Task<> editar(QJsonObject fila);
    QCoro::Task<> elegirPdf(QJsonObject fila);
    QCoro::Task<> convertirEnVenta(QJsonObject fila);
    QCoro::Task<> ejecutarConversion(QJsonObject fila, QJsonObject cuerpo);

    // The editor page pushed over the list, if any.
    CotizacionesScreen *editor() const { return editor_; }
    bool facturacionDisponible() const { return fe_->disponible(); }

protected:
    void showEvent(QShowEvent *e) override;

private:
    AppCelda celda(const QJsonObject &c, int columna) const;
    void pintarCifras(const EstadoLista<QJsonObject> &s);
    QCoro::Task<> cargarDisponibilidadFe(qint64 idNegocio);

    AppKpiCard *kpiMes_, *kpiMonto_, *kpiTasa_, *kpiTotal_;
    QPointer<CotizacionesScreen> editor_;
    cobro_documento::DisponibilidadFe *fe_ = new cobro_documento::DisponibilidadFe(this);
    bool primerCuadro_ = true;
};
