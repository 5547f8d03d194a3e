#pragma once
// The dialog "Nuevo ajuste de inventario": composes one inventory adjustment and applies it in one
// request. All state lives in AjusteController; the body renders it and calls its operations.
//
//   const QVariant r = co_await AjusteInventarioModal::show(this, ambito);   // true: applied
//
// One idempotency key is made when the dialog opens and sent with every attempt of that dialog.
#include "models/ajuste.h"
#include "utils/peticion_vigente.h"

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
class AppTextField;
class QLabel;
class QVBoxLayout;

class AjusteController : public QObject {
    Q_OBJECT
public:
    static constexpr int kEsperaBusquedaMs = 300;
    static constexpr int kResaltadoMs = 1400;

    AjusteController(qint64 idNegocio, bool esMultisede, bool puedeElegirSede, QList<QJsonObject> sedes,
                     std::optional<qint64> idSede, QObject *parent = nullptr);

    const qint64 idNegocio;
    const bool esMultisede;
    const bool puedeElegirSede;
    const QList<QJsonObject> sedes;
    const QString claveIdempotencia;
    std::optional<qint64> idSede;
    AjusteModo modo = AjusteModo::conteo;
    QString motivo;
    QString observaciones;
    QList<AjusteLinea> lineas;              // newest first
    QHash<qint64, double> stockSede;        // product -> stock_empaquetado at idSede
    bool cargandoStockSede = false;
    QString busqueda;
    QList<QJsonObject> resultados;
    bool buscando = false;
    std::optional<qint64> idResaltado;

    AjusteLinea *linea(qint64 idProducto);
    void buscar(const QString &texto);
    QCoro::Task<> ejecutarBusqueda(QString texto);
    double stockDeProducto(const QJsonObject &fila) const;
    QCoro::Task<> hidratarStock(QList<qint64> ids);
    QCoro::Task<> cargarStockSede();
    QCoro::Task<> cambiarSede(qint64 id, QPointer<QWidget> contexto);
    void agregarProducto(const QJsonObject &fila, QWidget *contexto);
    void quitarLinea(qint64 idProducto);
    void cambiarModo(AjusteModo m);
    void marcarCambio() { emit changed(); }

    int lineasValidasCount() const;
    double valorCostoTotal() const;
    double valorVentaTotal() const;
    QMap<QString, double> entradasPorUnidad() const;
    QMap<QString, double> salidasPorUnidad() const;
    QMap<QString, double> netoPorUnidad() const;
    // The request body from the valid lines of this moment.
    QJsonObject cuerpo() const;

    QCoro::Task<bool> confirmarDescarte(QPointer<QWidget> contexto);
    QCoro::Task<> enviar(QPointer<QWidget> contexto);

signals:
    // Any change (values, totals).
    void changed();
    // Lines added or removed, mode or stock changed: the lines table is rebuilt.
    void estructura();
    // The search results changed.
    void resultadosCambiados();

private:
    QList<const AjusteLinea *> validas() const;
    QMap<QString, double> porUnidad(int signo, bool neto) const;
    QCoro::Task<> enviarAlBackend(QPointer<QWidget> contexto);
    void resaltar(qint64 idProducto);

    QTimer timerBusqueda_;
    QTimer timerResaltado_;
    PeticionVigente busquedas_;
};

// The dialog's body: fields, product search, lines table and totals.
class AjusteModalBody : public QWidget {
    Q_OBJECT
public:
    explicit AjusteModalBody(AjusteController &c, QWidget *parent = nullptr);
    AjusteController &controller() const { return c_; }

private:
    void pintarResultados();
    void pintarLineas();
    void pintarTotales();
    void refrescarFilas();

    AjusteController &c_;
    AppDropdownField *sede_ = nullptr;
    ChipSede *chipConteo_ = nullptr, *chipMovimiento_ = nullptr;
    AppTextField *motivo_, *observaciones_;
    AppSearchField *buscador_;
    QVBoxLayout *resultados_, *lineas_;
    QWidget *cajaResultados_;
    QLabel *tLineas_, *tEntradas_, *tSalidas_, *tNeto_, *tValor_, *tVenta_;
    QHash<qint64, QPointer<QWidget>> filas_;
};

namespace AjusteInventarioModal {
// true: applied; false: cancelled with "Cancelar"; invalid: closed otherwise or nothing opened.
QCoro::Task<QVariant> show(QWidget *contexto, AmbitoRaiz &ambito);
// The label of the apply button for n valid lines.
QString textoAplicar(int n);
}
