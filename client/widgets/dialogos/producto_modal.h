#pragma once
// The product editor: the one dialog in which a product is created or edited (reference,
// barcode, name, sale price, unit, sale tax tariff, purchase IVA of products sold with INC, sale
// by fractions). Stock is not edited here.
//
//   ProductoModal::show(this, [this](const QJsonObject &cuerpo) { recargar(); }, ambito);            // new
//   ProductoModal::show(this, [this](const QJsonObject &) { recargar(); }, ambito, fila.toJson());   // edit
//
// show() returns at once; `onSaved` runs after a successful save, once the dialog has closed, with
// the body that was sent (a new product's body has no `id_producto`). The editor shows no success
// toast; a refusal shows the server's text in an error toast and the dialog stays as it was.
// `abrir` is the same dialog as a coroutine that completes when it closes.
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

#include "services/intento_escritura.h"

class AmbitoRaiz;
class AppTextField;
class AppDropdownField;
class AppSwitch;
class QLabel;

class ProductoModal : public QWidget {
    Q_OBJECT
public:
    using AlGuardar = std::function<void(const QJsonObject &cuerpo)>;

    static void show(QWidget *contexto, AlGuardar onSaved, AmbitoRaiz &ambito,
                     std::optional<QJsonObject> producto = std::nullopt);
    // The body sent when the product was saved; nothing when the dialog closed without saving.
    static QCoro::Task<std::optional<QJsonObject>> abrir(QWidget *contexto, AmbitoRaiz &ambito,
                                                         std::optional<QJsonObject> producto = std::nullopt);

    // "Unidad", "Kilo", "Gramo", "Litro", "Galón", "Cuñete", "Metro", "Caja", "Paquete", "Bulto", "Par".
    static const QStringList &unidades();

    // The values of the dialog (tests and callers that inspect it).
    bool esEdicion() const { return producto_.has_value(); }
    QString unidad() const { return unidad_; }
    QString tarifaVenta() const { return tarifa_; }
    QString tarifaCompra() const { return tarifaCompra_; }
    bool menudeo() const { return menudeo_; }
    // The tariff keys offered, fixed when the dialog opened.
    QStringList clavesTarifa() const;
    QStringList opcionesUnidad() const { return unidadesOfrecidas_; }
    // The body a save would send now.
    QJsonObject cuerpo() const;

private:
    ProductoModal(AmbitoRaiz &ambito, std::optional<QJsonObject> producto, QWidget *parent = nullptr);
    QCoro::Task<> guardar();
    void setUnidad(const QString &u);
    void setTarifa(const QString &clave);
    void setMenudeo(bool activo);
    QString titulo() const;
    QString subtitulo() const;

    QPointer<AmbitoRaiz> ambito_;
    std::optional<QJsonObject> producto_;
    IntentoEscritura intento_;
    QString unidad_;
    QStringList unidadesOfrecidas_;
    QString tarifa_, tarifaCompra_;
    bool ofreceInc_ = false;
    bool menudeo_ = false;

    AppTextField *referencia_, *barras_, *nombre_, *precio_, *divisiones_;
    AppDropdownField *presentacion_, *tarifaCampo_, *tarifaCompraCampo_;
    QLabel *notaCompra_, *etiquetaDivisiones_;
    QWidget *bloqueDivisiones_;
    AppSwitch *menudeoSwitch_;
};
