#pragma once
// The point of sale (section VENTAS): the cashier's screen. On the left the paged catalogue of
// products and services with its search box, which also takes a keyboard-wedge barcode scanner;
// on the right the cart: customer, lines, withholding concept, totals and "Procesar venta".
//
// Lines enter the cart through the line editor (a click on a catalogue row) or by scanning:
// - Enter: the text in the box is taken at once, the box is emptied for the next code, and the
//   code joins a queue that is looked up in order (GET /api/productos/barcode), so a burst of scans
//   loses no digit and every line lands in the order it was scanned.
// - A scanner that sends no Enter: 300 ms after the last keystroke the catalogue query runs, and
//   its barcode hit is added when its query text is still the text in the box.
// Either way the stock is checked against the cart first (a warning, or a refusal when negative
// stock is not allowed) and one unit is added to the product's packaged line.
//
// The sale being prepared (cart, customer, withholding concept, e-invoicing flags, the preview) is
// the VentaController's (providers/venta_controller.h), readable through the accessors below; the
// screen draws it and mirrors its lines in the cart view. "Procesar venta" checks the register, previews the sale on the
// server, opens "Confirmar venta" and registers the charge (RegistroVenta); the button stays busy
// from the preview until the registration's answer has been handled.
//
// From the keyboard alone: scan or type and Enter (or Down and Enter on a catalogue row), F2 charges,
// and after a line is added or a sale registered the focus is back in the search box, its text
// selected for the next scan.
#include "models/ficha_cliente.h"
#include "models/item_catalogo.h"
#include "models/linea_carrito.h"
#include "providers/lista_remota.h"
#include "providers/venta_controller.h"
#include "services/config_service.h"
#include "services/venta_service.h"
#include "widgets/ventas/carrito_lista.h"

#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;
class AppButton;
class AppDropdownField;
class AppOpcion;
class AppSearchBar;
class ClienteSearchField;
class ListaCatalogoPos;
class ModeloCatalogoPos;
class Espera;
class PaginadorCompacto;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class RegistroVenta;

class VentasScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEsperaBusquedaMs = 300;
    static constexpr int kAnchoCarrito = 420;
    // The cart rows kept in sight (the last one three quarters) when the pane is short of room (the
    // pane scrolls instead).
    static constexpr int kFilasCarritoVisibles = 4;
    // The point-of-sale catalogue: pages of 30 products and services of the session's business,
    // kept in the root scope (the quotation editor pages the same list).
    using ListaCatalogo = ListaRemota<ItemCatalogo>;
    static ListaCatalogo &catalogoEn(AmbitoRaiz &ambito);

    explicit VentasScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    // ---- The sale being prepared (the charge reads it).
    VentaController &venta() const { return *venta_; }
    const QList<LineaCarrito> &carrito() const { return venta_->carrito(); }
    const std::optional<FichaCliente> &cliente() const { return venta_->cliente(); }
    // The withholding concept's code; nothing: no withholding at source.
    const std::optional<QString> &conceptoRetencion() const { return venta_->conceptoRetencion(); }
    // The cashier chose the concept by hand (the cart's suggestion no longer applies).
    bool conceptoElegido() const { return venta_->conceptoElegido(); }
    // Electronic invoicing is active with complete credentials; its settings could not be read.
    bool facturacionDisponible() const { return venta_->facturacionDisponible(); }
    bool facturacionSinLeer() const { return venta_->facturacionSinLeer(); }
    // The preview request of the sale as it stands.
    SolicitudPrevisualizacion solicitudPrevisualizacion() const { return venta_->solicitudPrevisualizacion(); }
    // The server's preview of the last "Procesar venta" (nothing before one, after a change of the
    // sale, or when the preview failed).
    const std::optional<VistaPreviaCobro> &vistaPrevia() const { return venta_->vistaPrevia(); }
    const std::optional<ConfigTributaria> &configRetenciones() const { return venta_->configRetenciones(); }
    // After a registered sale: the cart emptied, no concept and no customer; the catalogue and the
    // withholding configuration are read again.
    void reiniciarVenta();

    // ---- Views, for tests and the keyboard.
    AppSearchBar *buscador() const { return buscador_; }
    ListaCatalogoPos *listaCatalogo() const { return lista_; }
    ModeloCarrito *modeloCarrito() const { return carritoModelo_; }
    CarritoLista *listaCarrito() const { return carritoLista_; }
    PaginadorCompacto *paginador() const { return paginador_; }
    AppDropdownField *campoRetencion() const { return retencion_; }
    ClienteSearchField *campoCliente() const { return campoCliente_; }
    AppButton *botonProcesar() const { return procesar_; }
    // The scrolling part of the cart pane, between its heading and "Procesar venta".
    QScrollArea *panelCarrito() const { return panelCarrito_; }
    // The registration of the charges ("Confirmar venta"), for tests.
    RegistroVenta *registro() const { return registro_; }
    // What the catalogue pane shows: "cargando", "error", "vacio" or "lista".
    QString estadoCatalogo() const;
    // The figures of the totals section as shown ("$ 16.900").
    QString textoSubtotal() const;
    QString textoIva() const;
    QString textoTotal() const;
    // Codes waiting for their lookup, the one being looked up included.
    int escaneosPendientes() const { return int(colaEscaneos_.size()) + (escaneando_ ? 1 : 0); }

signals:
    // The start-up load (the catalogue from the empty search and the withholding settings) is on
    // screen, also after a sale.
    void cargado();
    // A scanned code was handled (a line added, refused for stock, or not found).
    void escaneoAtendido(const QString &codigo);
    // The catalogue pane shows a new state.
    void catalogoPintado();
    // "Procesar venta" got its preview (or found it failed or refused).
    void vistaPreviaLista();

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    // Arrow keys between the search box and the catalogue: Down from the box to the first row, Up
    // from the first row back to the box.
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // Start-up and after a sale: the catalogue from the empty search, then the withholding settings.
    QCoro::Task<> cargarDatos();

    // Search and scans.
    ListaCatalogo &catalogo() const;
    bool soloFraccionables() const;
    void alCambiarBusqueda(const QString &texto);
    void alEnviarBusqueda();
    QCoro::Task<> atenderEscaneos();
    void alResponderCatalogo();
    // Checks the stock and adds one unit of a scanned product (or refuses it). A code that came by
    // Enter has left the box already; a barcode hit of the catalogue is the box's whole text.
    void agregarPorLector(QJsonObject producto, bool porEnter);
    // The box emptied, the pending search cancelled, the catalogue back to the empty search and its
    // barcode hit forgotten.
    void limpiarBuscador();
    void volverAlCatalogoCompleto();
    // Enter found no product and nothing came in after it: the text goes back into the box,
    // selected (the next scan replaces it), and the list shows what it matches.
    void devolverAlBuscador(const QString &texto);
    // The focus in the search box with its text selected.
    void enfocarBuscador();

    // Lines.
    QCoro::Task<> mostrarEditorProducto(QJsonObject item, std::optional<int> indiceEnCarrito);
    QCoro::Task<> abrirModalNuevoProducto();
    void quitarLinea(int fila);
    void alCambiarCarrito();

    // Customer and withholding.
    void elegirCliente(const QJsonObject &cliente);
    void quitarCliente();
    void elegirConcepto(const QVariant &codigo);

    // "Procesar venta".
    QCoro::Task<> procesarVenta();
    bool exigeCajaAbierta();

    // Painting.
    QWidget *construirCatalogo();
    QWidget *construirCarrito();
    void pintarCatalogo();
    void pintarCliente();
    void pintarTotales();
    void pintarVistaPrevia();

    AmbitoRaiz &ambito_;
    VentaController *venta_;
    bool cargando_ = true;
    QStringList colaEscaneos_;
    bool escaneando_ = false;
    bool primerCuadro_ = true;

    AppSearchBar *buscador_ = nullptr;
    AppOpcion *chipFraccionables_ = nullptr;
    Espera *espera_ = nullptr;
    QStackedWidget *pilaCatalogo_ = nullptr;
    QWidget *cargandoCatalogo_ = nullptr, *errorCatalogo_ = nullptr, *paginaLista_ = nullptr;
    QPointer<QWidget> vacioCatalogo_;
    ModeloCatalogoPos *catalogoModelo_ = nullptr;
    ListaCatalogoPos *lista_ = nullptr;
    PaginadorCompacto *paginador_ = nullptr;

    QVBoxLayout *zonaCliente_ = nullptr;
    QPointer<QWidget> vistaCliente_;
    ClienteSearchField *campoCliente_ = nullptr;
    ModeloCarrito *carritoModelo_ = nullptr;
    CarritoLista *carritoLista_ = nullptr;
    QWidget *carritoVacio_ = nullptr;
    AppDropdownField *retencion_ = nullptr;
    QLabel *subtotal_ = nullptr, *iva_ = nullptr, *total_ = nullptr, *notaRetenciones_ = nullptr;
    QWidget *bloquePrevia_ = nullptr;
    QVBoxLayout *filasPrevia_ = nullptr;
    QScrollArea *panelCarrito_ = nullptr;
    AppButton *procesar_ = nullptr;
    RegistroVenta *registro_ = nullptr;
};
