#pragma once
// The purchase returns (section DEVOLUCIONES_COMPRA): the business's returns to suppliers, 50 a
// page, newest first, with the count and the sum of the page on top, a search box that reloads on
// every change (code, purchase or supplier) and, per return, a read-only detail with its lines, its
// amounts and the state of its adjustment note before DIAN, whose emission can be retried while it
// is pending or rejected. Returns are made from the purchase history.
#include "common/dinero.h"
#include "screens/pantalla_lista.h"
#include "widgets/shared/app_card.h"

#include <QJsonObject>
#include <QCoroTask>

class AmbitoRaiz;
class AppKpiCard;

class DevolucionesCompraScreen : public PantallaLista<QJsonObject> {
    Q_OBJECT
public:
    explicit DevolucionesCompraScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    static const QList<AppTableColumn> &columnas();
    // "Total" (danger) for `tipo` "total", "Parcial" (warning) for anything else.
    static Insignia insigniaTipo(const QJsonObject &devolucion);
    // The adjustment note's badge; nothing when the return has no note.
    static std::optional<Insignia> insigniaNota(const QJsonObject &devolucion);
    static bool ofreceReintento(const QJsonObject &devolucion);
    // The sum of `total` over rows.
    static Dinero sumaPagina(const QList<QJsonObject> &filas);

    QCoro::Task<> verDetalle(QJsonObject devolucion);
    static QWidget *cuerpoDetalle(const QJsonObject &devolucion);
    QCoro::Task<> reintentarAjuste(QJsonObject devolucion, QPointer<QWidget> cuerpo);

private:
    AppCelda celda(const QJsonObject &o, int columna) const;

    AppKpiCard *kpiTotal_, *kpiPagina_;
};
