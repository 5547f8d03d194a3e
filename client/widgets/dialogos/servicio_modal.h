#pragma once
// The service editor: the one dialog in which a service (in restaurant mode, a dish of the menu) is
// created or edited — identity, charging, costs, supply recipe, modifier groups (restaurant mode),
// execution flags, kitchen station (restaurant mode) and taxes.
//
//   ServicioModal::show(this, ambito, std::nullopt, categorias, [this](const QJsonObject &) { recargar(); });   // new
//   ServicioModal::show(this, ambito, fila.json, categorias, alGuardar);                                      // edit
//
// show() returns at once; the dialog opens once the withholding concepts, the products, the
// kitchen stations (restaurant mode) and, for an existing service, its recipe and modifier groups
// have been read. `alGuardar` runs after a successful save, once the dialog has closed, with the
// body that was sent. The save writes the service, then its recipe (when the recipe was read); the
// modifier groups are written by their own dialogs as they are edited.
#include "services/intento_escritura.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

class AmbitoRaiz;
class AppDropdownField;
class AppSwitch;
class AppTextField;
class ModificadoresEditor;
class QVBoxLayout;
class RecetaEditor;

class ServicioModal : public QWidget {
    Q_OBJECT
public:
    using AlGuardar = std::function<void(const QJsonObject &cuerpo)>;

    static void show(QWidget *contexto, AmbitoRaiz &ambito, std::optional<QJsonObject> servicio, QList<QJsonObject> categorias,
                     AlGuardar alGuardar);
    // The same as a coroutine: the body sent when the service was saved; nothing otherwise (also
    // when the calling view went away before the dialog could open).
    static QCoro::Task<std::optional<QJsonObject>> abrir(QWidget *contexto, AmbitoRaiz &ambito, std::optional<QJsonObject> servicio,
                                                         QList<QJsonObject> categorias);

    // What the dialog opens with, read before it opens.
    struct Datos {
        QList<QPair<QString, QString>> conceptos;       // withholding concepts: code, name
        QList<QJsonObject> productos;                   // the business's products (supply selectors)
        QList<QJsonObject> estaciones;                  // kitchen stations (restaurant mode)
        std::optional<QJsonArray> insumos;              // the recipe; nothing: unreadable (editing)
        std::optional<QJsonArray> grupos;               // the modifier groups; nothing: unreadable (editing)
    };

    bool esEdicion() const { return servicio_.has_value(); }
    bool restaurante() const { return restaurante_; }
    // The recipe could not be read: it is locked and the save leaves it as stored.
    bool recetaBloqueada() const { return recetaBloqueada_; }
    RecetaEditor *receta() const { return receta_; }
    ModificadoresEditor *modificadores() const { return modificadores_; }
    // The choices offered by the four drop-downs, as (key, label).
    QList<QPair<QVariant, QString>> opcionesCategoria() const;
    QList<QPair<QVariant, QString>> opcionesEstacion() const;
    QList<QPair<QVariant, QString>> opcionesTarifa() const;
    QList<QPair<QVariant, QString>> opcionesConcepto() const;
    // The body a save would send now.
    QJsonObject cuerpo() const;
    // The first reason the save would stop with, as its warning; nothing when it may go.
    std::optional<QString> aviso() const;

private:
    ServicioModal(AmbitoRaiz &ambito, std::optional<QJsonObject> servicio, QList<QJsonObject> categorias, Datos datos, QWidget *parent = nullptr);
    QCoro::Task<> guardar();
    QCoro::Task<> crearCategoria();
    // The quick category's "Crear": every view by a guard, since either dialog may close meanwhile.
    static QCoro::Task<> crearCategoriaCon(QPointer<QWidget> dialogo, QPointer<AppTextField> nombre, QPointer<ServicioModal> editor);
    QCoro::Task<> reintentarReceta();
    void pintarReceta(std::optional<QJsonArray> insumos);
    QString titulo() const;
    QString subtitulo() const;

    QPointer<AmbitoRaiz> ambito_;
    std::optional<QJsonObject> servicio_;
    bool restaurante_ = false;
    IntentoEscritura intento_;
    Datos datos_;
    bool recetaBloqueada_ = false;

    AppTextField *nombre_, *descripcion_, *precio_, *unidad_, *precioMinimo_, *manoObra_, *indirecto_, *duracion_;
    AppDropdownField *categoria_, *modalidad_, *tarifa_, *concepto_, *estacion_ = nullptr;
    AppSwitch *agenda_, *orden_, *enSitio_;
    QVBoxLayout *seccionReceta_;
    RecetaEditor *receta_ = nullptr;
    ModificadoresEditor *modificadores_ = nullptr;
};
