#pragma once
// The quotation editor (section COTIZACIONES, and the page the quotation history opens to edit
// one): the point of sale's paged catalogue on the left (search, scanned codes, the retail-only
// chip, the line editor), the offer on the right: customer, lines, validity in days and expiry
// date kept in step, notes, the withholding concept (suggested by the cart until chosen) and the
// totals. "Guardar como enviada" and "Guardar borrador" confirm the paper format and whether to
// print and keep a PDF, save (register or update), mark it sent, print, save the copy, then start
// a new quotation or, when editing, close the page. No register and no stock check.
#include "models/linea_carrito.h"
#include "services/config_service.h"
#include "services/intento_escritura.h"
#include "widgets/ventas/carrito_lista.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

class AmbitoRaiz;
class AppButton;
class AppDateField;
class AppDropdownField;
class AppTextField;
class PanelCatalogoDocumento;
class QLabel;
namespace editor_documento {
class ColumnaDocumento;
class ZonaCliente;
class TotalesDocumento;
}
class QStackedWidget;
class QVBoxLayout;

class CotizacionesScreen : public QWidget {
    Q_OBJECT
public:
    // `cotizacion`: the record to edit, read with its lines; nothing for a new one. `alCerrar`
    // (editing only): the page closes, true after a save.
    CotizacionesScreen(AmbitoRaiz &ambito, std::optional<QJsonObject> cotizacion, std::function<void(bool)> alCerrar,
                       QWidget *parent = nullptr);
    explicit CotizacionesScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr) : CotizacionesScreen(ambito, std::nullopt, {}, parent) {}

    // The request of a save as the offer stands.
    QJsonObject solicitud() const;
    // The leave guard: asks first when something changed; true when the page may close.
    QCoro::Task<bool> confirmarSalir();
    // The save of the confirmation dialog.
    QCoro::Task<> guardar(bool rollo, bool copiaPdf, bool imprimirla, bool enviada);
    QCoro::Task<> mostrarConfirmarGuardado(bool enviada);

    // ---- State and views, for tests.
    const QList<LineaCarrito> &carrito() const;
    bool cerrada() const;
    bool sucio() const { return sucio_; }
    bool cargando() const { return cargando_; }
    const std::optional<QString> &concepto() const { return concepto_; }
    QDateTime vence() const { return vence_; }
    AppTextField *campoDias() const { return dias_; }
    AppDateField *campoFecha() const { return fecha_; }
    AppTextField *campoNotas() const { return notas_; }
    AppDropdownField *campoRetencion() const { return retencion_; }
    PanelCatalogoDocumento *panelCatalogo() const { return panel_; }
    CarritoLista *listaCarrito() const { return carritoLista_; }
    AppButton *botonEnviada() const { return enviada_; }
    AppButton *botonBorrador() const { return borrador_; }
    QString textoVigencia() const;
    QString textoTotal() const;

signals:
    // Everything the screen loads at start (and after a save) is on screen.
    void cargado();
    void guardado();

private:
    QCoro::Task<> cargarDatos();
    void precargarCabecera(const QJsonObject &c);
    void precargarCarrito();
    void limpiarParaNueva();

    void alCambiarDias(const QString &texto);
    void alCambiarFecha(const QDate &fecha);
    void sugerirRetencion();
    void marcarSucio();

    QCoro::Task<> mostrarEditorProducto(QJsonObject item, std::optional<int> indice);
    void agregarPorLector(QJsonObject producto);

    editor_documento::ColumnaDocumento *construirOferta();
    void pintarCliente();
    void pintarTotales();
    void pintarVigencia();
    void pintarRetencion();

    AmbitoRaiz &ambito_;
    std::optional<QJsonObject> cotizacion_;
    std::function<void(bool)> alCerrar_;
    std::optional<QJsonObject> cliente_;
    bool cargando_ = true;
    std::optional<ConfigTributaria> config_;
    std::optional<QString> concepto_;
    bool conceptoElegido_ = false;
    QDateTime vence_;
    int validezDefecto_ = 15;
    QString notasDefecto_;
    std::optional<qint64> idCotizacion_;
    IntentoEscritura intento_;   // the key of a new quotation's registration
    QString estado_ = QStringLiteral("borrador");
    bool sucio_ = false;
    bool pintando_ = false;
    QHash<QString, QJsonObject> indiceCatalogo_;

    QStackedWidget *pila_ = nullptr;
    PanelCatalogoDocumento *panel_ = nullptr;
    editor_documento::ZonaCliente *zonaCliente_ = nullptr;
    ModeloCarrito *carritoModelo_ = nullptr;
    CarritoLista *carritoLista_ = nullptr;
    AppTextField *dias_ = nullptr;
    AppDateField *fecha_ = nullptr;
    QLabel *vigencia_ = nullptr;
    AppTextField *notas_ = nullptr;
    AppDropdownField *retencion_ = nullptr;
    editor_documento::TotalesDocumento *totales_ = nullptr;
    AppButton *enviada_ = nullptr, *borrador_ = nullptr;
};
