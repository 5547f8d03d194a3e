#pragma once
// The supply recipe of the service editor: the product selector that adds lines, one card per line
// (quantity, optional, discounts stock, its cost) and, for a service, the cost summary (labour +
// indirect + supplies). The same editor serves the own supplies of a modifier option, without the
// summary. It writes nothing: the caller saves its lines (InsumoBorrador, models/servicio_editor.h).
//
//   auto *r = new RecetaEditor(productos, InsumoBorrador::deLineas(insumos), {.textoVacio = "..."}, this);
//   connect(r, &RecetaEditor::cambiado, this, [=] { ... });
//   r->setCostos(manoObra->text(), indirecto->text());     // the summary follows the cost fields
//   ServicioService::saveInsumos(id, servicio_editor::payloads(r->lineas()));
#include "models/servicio_editor.h"

#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <optional>

class AppButton;
class AppDropdownField;
class QLabel;
class QVBoxLayout;

class RecetaEditor : public QWidget {
    Q_OBJECT
public:
    struct Opciones {
        QString nota;            // above the selector (empty: none)
        QString textoVacio;      // instead of the lines when there are none
        bool conResumen = true;  // the cost summary under the lines
    };
    RecetaEditor(QList<QJsonObject> productos, QList<InsumoBorrador> lineas, Opciones opciones, QWidget *parent = nullptr);

    const QList<InsumoBorrador> &lineas() const { return lineas_; }
    // The typed labour and indirect costs the summary adds.
    void setCostos(const QString &manoObra, const QString &indirecto);
    // The products the selector offers now (the list without those already in a line).
    QList<QJsonObject> disponibles() const;
    // Picks a product in the selector (as the drop-down does) and adds it (as "Agregar" does).
    void elegir(qint64 idProducto);
    void agregar();
    // Changes a line (as its card does): quantity text, switches, removal.
    void setCantidad(int i, const QString &texto);
    void setOpcional(int i, bool valor);
    void setDescontar(int i, bool valor);
    void quitar(int i);
    // The summary's two figures as shown ("$ 3.000").
    QString textoCostoInsumos() const;
    QString textoCostoTotal() const;

signals:
    void cambiado();

private:
    void pintarSelector();
    void pintarLineas();
    void pintarResumen();
    QWidget *tarjeta(int i);

    QList<QJsonObject> productos_;
    QList<InsumoBorrador> lineas_;
    Opciones opciones_;
    std::optional<qint64> elegido_;
    QString manoObra_, indirecto_;

    AppDropdownField *selector_;
    QVBoxLayout *columnaLineas_;
    QLabel *vacio_;
    QWidget *resumen_ = nullptr;
    QLabel *costoInsumos_ = nullptr, *costoTotal_ = nullptr;
};
