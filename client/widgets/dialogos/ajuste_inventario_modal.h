#pragma once
// The dialog "Nuevo ajuste de inventario": composes one inventory adjustment and applies it in one
// request. All state lives in AjusteController (providers/ajuste_controller.h); the body renders it,
// calls its operations and asks the user what they need (negative stock, leaving with lines).
//
//   const QVariant r = co_await AjusteInventarioModal::show(this, ambito);   // true: applied
//
// The send carries the controller's IntentoEscritura key: a retry of the same lines repeats it, a
// corrected attempt after a refusal gets a new one.
#include "models/ajuste.h"
#include "providers/ajuste_controller.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;
class AppButton;
class ChipSede;
class AppDropdownField;
class AppSearchField;
class QScrollArea;
class AppTextField;
class QLabel;
class QVBoxLayout;

// The dialog's body: fields, product search, lines table and totals.
class AjusteModalBody : public QWidget {
    Q_OBJECT
public:
    explicit AjusteModalBody(AjusteController &c, QWidget *parent = nullptr);
    AjusteController &controller() const { return c_; }

protected:
    // Down and Enter in the product search pick from its results.
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    static constexpr int kAltoResultados = 220;
    static constexpr int kAltoLineas = 320;

    void pintarResultados();
    void pintarLineas();
    void pintarTotales();
    void refrescarFilas();
    // A result tapped: a new line (the keyboard back in the search) or the line already there shown.
    void agregar(const QJsonObject &fila);
    // Scrolls the lines so that the product's row is in view.
    void mostrarLinea(qint64 idProducto, int intentos = 20);
    // Puts a rebuilt table back at the scroll it had.
    void restaurarScroll(QPointer<QScrollArea> scroll, int valor, int intentos);

    AjusteController &c_;
    AppDropdownField *sede_ = nullptr;
    ChipSede *chipConteo_ = nullptr, *chipMovimiento_ = nullptr;
    AppTextField *motivo_, *observaciones_;
    AppSearchField *buscador_;
    QVBoxLayout *resultados_, *lineas_;
    QWidget *cajaResultados_;
    QPointer<QScrollArea> panelResultados_;
    QString busquedaPintada_;
    QPointer<QScrollArea> scrollLineas_;
    int ordenScroll_ = 0;   // raised by every line asked into view: older scroll restores give way
    QLabel *tLineas_, *tEntradas_, *tSalidas_, *tNeto_, *tValor_, *tVenta_;
    QHash<qint64, QPointer<QWidget>> filas_;
};

namespace AjusteInventarioModal {
// true: applied; false: cancelled with "Cancelar"; invalid: closed otherwise or nothing opened.
QCoro::Task<QVariant> show(QWidget *contexto, AmbitoRaiz &ambito);
// The label of the apply button for n valid lines.
QString textoAplicar(int n);
}
