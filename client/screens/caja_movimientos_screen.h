#pragma once
// The cash-movements screen (section MOVIMIENTOS_CAJA): the signed-in user's open shift with its
// four figures and the shift's cash movements as the server's detail report lists them (origin,
// concept, entry or exit, balance after it). From here the user records a manual entry or exit,
// or opens the register when it is closed. It follows the shared register state (CajaNotifier):
// an opening, a close or a reload switches the view at once; the list is fetched at start-up,
// after a movement dialog and after an opening from here. A failed read of the list says so, with
// "Reintentar"; it never reads as a shift without movements.
#include "models/reporte_data.h"
#include "widgets/shared/app_table.h"

#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

class AmbitoRaiz;
class QVBoxLayout;

class CajaMovimientosScreen : public QWidget {
    Q_OBJECT
public:
    explicit CajaMovimientosScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    const std::optional<ReporteData> &detalle() const { return detalle_; }
    bool cargandoDetalle() const { return loading_; }
    // The last read of the detail failed: its failure shows, with "Reintentar".
    bool falloDetalle() const { return fallo_; }
    static const QList<AppTableColumn> &columnas();

    // Opens purchasing's support documents over this screen and completes when they are left.
    // Set by the purchasing feature; while unset, administrators are not offered the button.
    static std::function<QCoro::Task<void>(QWidget *contexto, AmbitoRaiz &ambito)> &abrirDocumentosSoporte();

signals:
    // The detail has been fetched and painted (or found no shift).
    void cargado();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QCoro::Task<> iniciar();
    QCoro::Task<> cargarDetalle();
    QCoro::Task<> registrarMovimiento(qint64 idCajaSesion);
    QCoro::Task<> abrirDesdeVacio();
    QCoro::Task<> documentosSoporte();
    void pintar();
    QWidget *sinCaja();
    QWidget *listaMovimientos();

    AmbitoRaiz &ambito_;
    std::optional<ReporteData> detalle_;
    bool loading_ = false;
    bool fallo_ = false;
    QVBoxLayout *raiz_;
    QPointer<QWidget> contenido_;
};
