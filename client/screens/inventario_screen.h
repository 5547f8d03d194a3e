#pragma once
// The inventory screen (section INVENTARIO): stock and valuation of every product of the business,
// 50 rows a page from the paged inventory endpoint, two KPI cards, a search box that reloads on
// every change, sortable columns and, in a business with several branches, a branch filter that
// shows the stock of one branch and a transfer of stock between two branches on each row. A click
// on a row opens the product's stock history.
//
// A list screen on the shared pattern (screens/pantalla_lista.h); the branch is a filter of the
// list's query that the screen's fetch turns into the branch's stock. Stock is only read here; it
// changes through purchases, sales, adjustments and transfers. The screen applies no action
// permission of its own (the server refuses what the role lacks).
#include "models/ficha_producto.h"
#include "screens/pantalla_lista.h"
#include "services/intento_escritura.h"
#include "theme/orvane_colors.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

class AmbitoRaiz;
class AppDropdownField;
class AppKpiCard;
class AppTextField;
class AppButton;
class TrasladoStockForm;
class QHBoxLayout;

// How a history entry looks: colour role, icon and sign.
struct AspectoMovimiento {
    RolColor rol;
    QString icono;
    QString signo;
};
// Neutral (`neutro` true): text3, two arrows, "↔"; else incoming (`es_positivo` true or missing):
// success, "+"; else outgoing: danger, "-".
AspectoMovimiento aspectoMovimiento(const MovimientoKardex &m);

class InventarioScreen : public PantallaLista<FichaProducto> {
    Q_OBJECT
public:
    static constexpr int kPorPagina = 50;

    explicit InventarioScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    // The inventory list of the scope (the screen's holder).
    static ListaRemota<FichaProducto> &listaEn(AmbitoRaiz &ambito);
    // The table's columns; the transfer column only in a multi-branch business.
    static QList<AppTableColumn> columnas(bool multisede);
    // A number of a row read through its text form; a missing or unreadable value is 0.
    static double numeroDe(const QJsonValue &v);
    // "23.5%": the margin with one decimal.
    static QString textoMargen(double margen);
    // Margin colour: success from 15 up, danger below.
    static bool margenSano(double margen);
    // The quantity typed in the transfer dialog, read as every quantity field reads it (es-CO:
    // "1.000" is one thousand, "1.234,5" is 1234.5); 0 when it does not read.
    static double leerCantidad(const QString &texto);
    // The branch whose stock is shown (nothing: all of them).
    std::optional<qint64> sedeElegida() const;
    // The stock shown for a row: `stock_actual` without a branch, else the branch's `stock_total`
    // (0 when the branch has no row of it); nothing when the branch's stock could not be read.
    std::optional<double> stockDe(const FichaProducto &p) const;
    // The branch's stock could not be read for the rows shown.
    bool stockDeSedeFallido() const;
    // The values of the two cards ("—" before the first answer and while the load failed).
    QString textoProductosEnStock() const;
    QString textoInversion() const;

    // Opens the history of a row (as a click on it does) and the transfer dialog of a row.
    QCoro::Task<> verHistorial(FichaProducto producto);
    QCoro::Task<> abrirTraslado(FichaProducto producto);
    void elegirSede(std::optional<qint64> sede);

private:
    QCoro::Task<> enviarTraslado(QPointer<TrasladoStockForm> form, QPointer<AppButton> boton, qint64 idNegocio,
                                 qint64 idProducto);
    bool multisede() const;
    void pintarSedes();
    AppCelda celda(const FichaProducto &p, int columna) const;
    AccionesFila acciones(const FichaProducto &p);

    AppKpiCard *kpiProductos_, *kpiInversion_;
    QWidget *filaSedes_;
    QWidget *avisoStock_;
    QHBoxLayout *chips_;
};

// The body of the transfer dialog: origin, destination, stock type, quantity and reason. The
// destination offers every active branch except the current origin.
class TrasladoStockForm : public QWidget {
    Q_OBJECT
public:
    TrasladoStockForm(QList<QJsonObject> sedes, std::optional<qint64> origen, QWidget *parent = nullptr);

    std::optional<qint64> origen() const { return origen_; }
    std::optional<qint64> destino() const { return destino_; }
    QString tipoStock() const { return tipo_; }
    QString cantidadTexto() const;
    QString motivo() const;
    void setOrigen(std::optional<qint64> id);
    void setDestino(std::optional<qint64> id);
    void setTipoStock(const QString &tipo);
    // A transfer is being sent.
    bool ocupado() const { return ocupado_; }
    void setOcupado(bool ocupado) { ocupado_ = ocupado; }
    // The key of this dialog's transfer (the same while its values are the same).
    IntentoEscritura &intento() { return intento_; }

private:
    void actualizarDestinos();

    QList<QJsonObject> sedes_;
    std::optional<qint64> origen_, destino_;
    QString tipo_ = QStringLiteral("empaquetado");
    bool ocupado_ = false;
    IntentoEscritura intento_;
    AppDropdownField *cOrigen_, *cDestino_, *cTipo_;
    AppTextField *cCantidad_, *cMotivo_;
};

// A choice chip of the branch filter: a rounded label, tinted when chosen.
class ChipSede : public QWidget {
    Q_OBJECT
public:
    ChipSede(const QString &texto, bool seleccionado, std::function<void()> alPulsar, QWidget *parent = nullptr);
    QString texto() const { return texto_; }
    bool seleccionado() const { return seleccionado_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    QString texto_;
    bool seleccionado_;
    std::function<void()> alPulsar_;
};
