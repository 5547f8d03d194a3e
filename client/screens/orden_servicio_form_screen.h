#pragma once
// The editor of one service order, shown by the service-orders screen in place of its list: at the
// left the whole catalogue (products and services) with a search box that also takes a scanned
// barcode, paged here by 30 rows; at the right the order: customer, lines (each added or changed in
// the shared line editor), schedule with technician and service address, three free texts, the
// withholding concept and the totals with the save button. An invoiced or voided order opens
// read-only with a notice. `alCerrar(true)` after a save (the list reloads), `alCerrar(false)` when
// the user leaves (after "¿Descartar cambios?" when something changed). The order itself, its
// loads and its save are OrdenServicioController's (providers/orden_servicio_controller.h); this
// view draws it.
#include "models/item_catalogo.h"
#include "screens/editor_documento.h"

class AppButton;
class AppDateField;
class AppDropdownField;
class AppTextField;
class OrdenServicioController;
class QStackedWidget;

class OrdenServicioFormScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPorPaginaCatalogo = 30;

    OrdenServicioFormScreen(AmbitoRaiz &ambito, std::optional<QJsonObject> ordenExistente, std::function<void(bool)> alCerrar,
                            QWidget *parent = nullptr);
    ~OrdenServicioFormScreen() override;

    OrdenServicioController &controlador() const { return *c_; }
    bool cargando() const;
    bool cerrada() const;
    bool hayCambios() const;
    QList<LineaCarrito> lineas() const;
    std::optional<QString> concepto() const;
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
    QCoro::Task<bool> puedeSalir();
    QCoro::Task<> abrirEditorLinea(QJsonObject item, std::optional<int> indice);
    void alCargar();
    void pintar();
    void pintarCatalogo();
    void pintarCliente();

    AmbitoRaiz &ambito_;
    OrdenServicioController *c_;
    std::function<void(bool)> alCerrar_;
    int paginaCatalogo_ = 1;
    bool pintando_ = false;

    // The page and the catalogue.
    QStackedWidget *pila_ = nullptr;
    QWidget *zonaCatalogo_ = nullptr, *paginador_ = nullptr;
    QVBoxLayout *filasCatalogo_ = nullptr;
    QLabel *resultados_ = nullptr, *paginaTexto_ = nullptr;
    AppTextField *busqueda_ = nullptr;
    class QTimer *debounce_ = nullptr;
    // The order's column.
    editor_documento::ZonaCliente *zonaCliente_ = nullptr;
    ModeloCarrito *modelo_ = nullptr;
    CarritoLista *lista_ = nullptr;
    AppDateField *fecha_ = nullptr;
    QLabel *avisoAgenda_ = nullptr, *textoErrorTecnicos_ = nullptr;
    QWidget *errorTecnicos_ = nullptr;
    AppDropdownField *tecnico_ = nullptr, *retencion_ = nullptr;
    AppTextField *hora_ = nullptr, *direccion_ = nullptr, *diagnostico_ = nullptr, *notas_ = nullptr, *observaciones_ = nullptr;
    editor_documento::TotalesDocumento *totales_ = nullptr;
    AppButton *guardar_ = nullptr;
};
