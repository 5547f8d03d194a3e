#pragma once
// The cash-movements screen (section MOVIMIENTOS_CAJA): the signed-in user's open shift with its
// four figures and the shift's cash movements as the server's detail report lists them (origin,
// concept, entry or exit, balance after it), on the shared list screen (one page: the whole
// shift). From here the user records a manual entry or exit, or opens the register when it is
// closed. It follows the shared register state (CajaNotifier): an opening, a close or a reload
// switches the view at once; the list is read when the screen opens, when another shift shows,
// after a movement dialog and after the support documents. A failed read of the list says so, with
// "Reintentar"; it never reads as a shift without movements.
#include "screens/pantalla_lista.h"

#include <QJsonObject>
#include <QList>
#include <QCoroTask>

#include <functional>
#include <optional>

class AmbitoRaiz;
class AppButton;
class AppKpiCard;

class CajaMovimientosScreen : public PantallaLista<QJsonObject> {
    Q_OBJECT
public:
    explicit CajaMovimientosScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    // The movements of the shift shown (none without a shift).
    const QList<QJsonObject> &filas() const { return estadoLista().filas; }
    bool cargandoDetalle() const { return estadoLista().cargando || !estadoLista().respondida; }
    // The last read of the detail failed: its failure shows, with "Reintentar".
    bool falloDetalle() const { return estadoLista().error.has_value(); }
    static const QList<AppTableColumn> &columnas();

    // Opens purchasing's support documents over this screen and completes when they are left.
    // Set by the purchasing feature; while unset, administrators are not offered the button.
    static std::function<QCoro::Task<void>(QWidget *contexto, AmbitoRaiz &ambito)> &abrirDocumentosSoporte();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QCoro::Task<> arrancar();
    QCoro::Task<> registrarMovimiento();
    QCoro::Task<> abrirDesdeVacio();
    QCoro::Task<> documentosSoporte();
    // The header's figures and buttons, and the empty state, for the register state now; a shift
    // other than the one listed reads its movements.
    void seguirCaja();

    bool iniciado_ = false;
    std::optional<qint64> turnoListado_;
    AppButton *nuevo_ = nullptr;
    AppButton *abrirCaja_ = nullptr;
    QList<AppKpiCard *> kpis_;
};
