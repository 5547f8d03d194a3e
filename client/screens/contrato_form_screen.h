#pragma once
// The contract editor, shown in place of the contract list: the catalogue pane on the left (the
// document editors' pane; a choice or a scanned product opens the line editor), the contract on
// the right: customer (required), lines, periodicity and cut-off day, validity dates, the
// informative branch, the agreed charge (cash with its method, or credit with its days), electronic
// invoicing, notes and the agreed totals. A draft (or a new contract) changes whole; an active or
// suspended one only its end date and notes; a terminated one is read-only.
#include "models/linea_carrito.h"
#include "screens/editor_documento.h"
#include "widgets/ventas/carrito_lista.h"

#include <QDate>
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
class AppSegmented;
class AppSwitch;
class AppTextField;
class PanelCatalogoDocumento;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

class ContratoFormScreen : public QWidget {
    Q_OBJECT
public:
    // The form's width: this much with room to spare, never less than the minimum.
    static constexpr int kAnchoFormulario = editor_documento::ColumnaDocumento::kAncho;
    static constexpr int kAnchoFormularioMinimo = editor_documento::ColumnaDocumento::kAnchoMinimo;
    ContratoFormScreen(AmbitoRaiz &ambito, std::optional<QJsonObject> contrato, std::function<void(bool)> alCerrar, QWidget *parent = nullptr);

    // The request as the form stands: the whole body, or {fecha_fin, notas} for a contract that bills.
    QJsonObject cuerpo() const;
    QCoro::Task<> guardar();
    QCoro::Task<bool> confirmarSalir();

    // ---- State and views, for tests.
    bool cerrada() const;
    bool soloVigencia() const;
    bool cargando() const { return cargando_; }
    bool sucio() const { return sucio_; }
    const QList<LineaCarrito> &lineas() const;
    void setCliente(const QJsonObject &cliente);
    void setDiaCorte(int dia);
    void setFechaInicio(const QDate &fecha);
    AppButton *botonGuardar() const { return guardar_; }
    PanelCatalogoDocumento *panelCatalogo() const { return panel_; }
    QString textoTotal() const;

signals:
    void cargado();

private:
    QCoro::Task<> cargarDatos();
    QCoro::Task<> mostrarEditorProducto(QJsonObject item, std::optional<int> indice);
    editor_documento::ColumnaDocumento *construirFormulario();
    void pintarCliente();
    void pintarCobro();
    void pintarTotales();
    void marcarSucio();

    AmbitoRaiz &ambito_;
    std::optional<QJsonObject> contrato_;
    std::function<void(bool)> alCerrar_;
    QString estado_ = QStringLiteral("borrador");
    std::optional<QJsonObject> cliente_;
    QString periodicidad_ = QStringLiteral("mensual");
    std::optional<int> dia_;
    QDate inicio_, fin_;
    std::optional<qint64> sede_;
    QString tipo_ = QStringLiteral("Contado");
    QString metodo_ = QStringLiteral("Efectivo");
    bool facturar_ = true;
    bool feDisponible_ = false, feSinConfig_ = false;
    bool cargando_ = true;
    bool sucio_ = false;
    bool pintando_ = false;
    QHash<QString, QJsonObject> indice_;

    QStackedWidget *pila_ = nullptr;
    PanelCatalogoDocumento *panel_ = nullptr;
    editor_documento::ZonaCliente *zonaCliente_ = nullptr;
    ModeloCarrito *modelo_ = nullptr;
    CarritoLista *carritoLista_ = nullptr;
    AppDropdownField *periodicidadCampo_ = nullptr, *diaCampo_ = nullptr, *sedeCampo_ = nullptr, *metodoCampo_ = nullptr;
    AppDateField *inicioCampo_ = nullptr, *finCampo_ = nullptr;
    AppSegmented *tipoCampo_ = nullptr;
    AppTextField *diasCampo_ = nullptr, *notas_ = nullptr;
    AppSwitch *feCampo_ = nullptr;
    QLabel *feNota_ = nullptr;
    editor_documento::TotalesDocumento *totales_ = nullptr;
    AppButton *guardar_ = nullptr;
};
