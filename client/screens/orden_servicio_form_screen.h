#pragma once
// The editor of one service order, shown by the service-orders screen in place of its list: at the
// left the whole catalogue (products and services) with a search box that also takes a scanned
// barcode, paged here by 30 rows; at the right the order: customer, lines (each added or changed in
// the shared line editor), schedule with technician and service address, three free texts, the
// withholding concept and the totals with the save button. An invoiced or voided order opens
// read-only with a notice. `alCerrar(true)` after a save (the list reloads), `alCerrar(false)` when
// the user leaves (after "¿Descartar cambios?" when something changed).
#include "models/item_catalogo.h"
#include "models/linea_carrito.h"
#include "services/config_service.h"
#include "widgets/ventas/carrito_lista.h"

#include <QDate>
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
class AppLoader;
class AppTextField;
class QLabel;
class QStackedLayout;
class QVBoxLayout;
namespace editor_documento {
class ColumnaDocumento;
class TotalesDocumento;
}

class OrdenServicioFormScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPorPaginaCatalogo = 30;

    OrdenServicioFormScreen(AmbitoRaiz &ambito, std::optional<QJsonObject> ordenExistente, std::function<void(bool)> alCerrar,
                            QWidget *parent = nullptr);
    ~OrdenServicioFormScreen() override;

    // "tipo:id" of a catalogue entry or a line ("servicio:12", "producto:7").
    static QString claveCatalogo(const QJsonObject &o);
    // A stored order's line as a cart line with the line editor's 22 keys, completed from the
    // catalogue entry of the same key when there is one.
    static LineaCarrito lineaDesdeDetalle(const QJsonObject &detalle, const std::optional<ItemCatalogo> &entrada);
    // The scheduled date-time from a date and the typed time ("7:05"; anything else is 00:00).
    static std::optional<QDateTime> fechaProgramadaCompleta(const std::optional<QDate> &fecha, const QString &hora);
    // A time typed as H:mm or HH:mm within the day.
    static bool horaValida(const QString &hora);

    bool cargando() const { return cargando_; }
    bool cerrada() const;
    bool hayCambios() const { return hayCambios_; }
    QList<LineaCarrito> lineas() const;
    std::optional<QString> concepto() const { return concepto_; }
    // The body a save would send now.
    QJsonObject cuerpo() const;
    // The catalogue entries of the page shown, and the paginator's texts ("61 resultados", "1 / 3").
    QList<ItemCatalogo> paginaCatalogo() const;
    QString textoResultados() const;
    QString textoPagina() const;
    int paginas() const;

    // What the controls do (tests drive them as the user would).
    void elegirCliente(const QJsonObject &cliente);
    QCoro::Task<> agregarEntrada(ItemCatalogo entrada);
    QCoro::Task<> editarLinea(int indice);
    void quitarLinea(int indice);
    void irAPaginaCatalogo(int pagina);
    void setBusqueda(const QString &texto);
    QCoro::Task<> enviarBusqueda(QString texto);
    QCoro::Task<> guardar();
    QCoro::Task<> confirmarSalir();
    // The product dialog from the empty catalogue; after a save the catalogue reloads.
    QCoro::Task<> registrarProducto();

    AppButton *botonGuardar() const { return guardar_; }
    AppDateField *campoFecha() const { return fecha_; }
    AppTextField *campoHora() const { return hora_; }
    AppTextField *campoDireccion() const { return direccion_; }
    AppDropdownField *campoTecnico() const { return tecnico_; }
    AppDropdownField *campoRetencion() const { return retencion_; }
    AppTextField *campoBusqueda() const { return busqueda_; }

signals:
    // The start-up loads ended (or a repaint after a change).
    void listo();

private:
    QWidget *construirCatalogo();
    editor_documento::ColumnaDocumento *construirOrden();
    QCoro::Task<> cargarDatos();
    void pintar();
    void pintarCatalogo();
    void pintarCliente();
    void sugerirRetencion();
    void marcarCambio();
    void alInsertarLinea(const LineaCarrito &l, std::optional<int> indice);

    AmbitoRaiz &ambito_;
    std::optional<QJsonObject> existente_;
    std::function<void(bool)> alCerrar_;
    bool cargando_ = true;
    bool hayCambios_ = false;
    bool conceptoFijado_ = false;
    std::optional<QString> concepto_;
    std::optional<QJsonObject> cliente_;
    std::optional<qint64> tecnicoElegido_;
    std::optional<QDate> fechaElegida_;
    QString estado_;
    std::optional<ConfigTributaria> retenciones_;
    QList<QJsonObject> tecnicos_;
    int paginaCatalogo_ = 1;
    QString filtro_;

    QStackedLayout *pila_ = nullptr;
    AppTextField *busqueda_ = nullptr;
    QVBoxLayout *filasCatalogo_ = nullptr;
    QWidget *zonaCatalogo_ = nullptr;
    QLabel *resultados_ = nullptr;
    QLabel *paginaTexto_ = nullptr;
    QWidget *paginador_ = nullptr;
    QWidget *bloqueCliente_ = nullptr;
    QVBoxLayout *zonaCliente_ = nullptr;
    ModeloCarrito *modelo_ = nullptr;
    CarritoLista *lista_ = nullptr;
    QLabel *sinLineas_ = nullptr;
    AppDateField *fecha_ = nullptr;
    AppTextField *hora_ = nullptr;
    QLabel *avisoAgenda_ = nullptr;
    AppDropdownField *tecnico_ = nullptr;
    AppTextField *direccion_ = nullptr;
    AppTextField *diagnostico_ = nullptr;
    AppTextField *notas_ = nullptr;
    AppTextField *observaciones_ = nullptr;
    AppDropdownField *retencion_ = nullptr;
    editor_documento::TotalesDocumento *totales_ = nullptr;
    AppButton *guardar_ = nullptr;
    class QTimer *debounce_ = nullptr;
};
