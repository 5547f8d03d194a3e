/*
 * Keeps the recipe's draft lines in lineas_ and redraws three parts from them: the selector, fed
 * by disponibles() so a product already in a line can't be picked again; the card column, rebuilt
 * whole by pintarLineas; and the optional cost summary. Changes to the whole list (agregar,
 * quitar) redraw all three, while edits to one line touch only the labels they affect, so the card
 * being edited is not destroyed. Every change emits cambiado, and setCostos feeds the typed labour
 * and indirect costs into the summary.
 */
#include "widgets/dialogos/servicio_receta.h"

#include "models/lectura_json.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_caja_tono.h"
#include "widgets/shared/app_paginator.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

RecetaEditor::RecetaEditor(QList<QJsonObject> productos, QList<InsumoBorrador> lineas, Opciones opciones, QWidget *parent)
    : QWidget(parent), productos_(std::move(productos)), lineas_(std::move(lineas)), opciones_(std::move(opciones))
{
    setObjectName(QStringLiteral("recetaEditor"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    if (!opciones_.nota.isEmpty()) {
        auto *nota = AppType::etiqueta(opciones_.nota, AppTextStyle::caption, &OrvaneColors::text2, this);
        nota->setWordWrap(true);
        col->addWidget(nota);
    }

    auto *fila = new QHBoxLayout;
    fila->setSpacing(10);
    selector_ = new AppDropdownField(QStringLiteral("AGREGAR INSUMO"), QStringLiteral("Selecciona un producto..."), this);
    selector_->setObjectName(QStringLiteral("selectorInsumo"));
    // The pick is stored in elegido_ and set back on the field so it shows; nothing is added until
    // agregar runs.
    connect(selector_, &AppDropdownField::changed, this, [this](const QVariant &v) {
        elegido_ = v.toLongLong();
        selector_->setValue(v);
    });
    auto *agregarBoton = AppButton::secondary(QStringLiteral("Agregar"), {.icono = QStringLiteral("plus"), .onPressed = [this] { agregar(); }},
                                              this);
    agregarBoton->setObjectName(QStringLiteral("agregarInsumo"));
    fila->addWidget(selector_, 1, Qt::AlignBottom);
    fila->addWidget(agregarBoton, 0, Qt::AlignBottom);
    col->addLayout(fila);

    // vacio_ is built even with an empty text; pintarLineas keeps it hidden in that case.
    vacio_ = AppType::etiqueta(opciones_.textoVacio, AppTextStyle::bodyMuted, nullptr, this);
    vacio_->setObjectName(QStringLiteral("recetaVacia"));
    vacio_->setWordWrap(true);
    col->addWidget(vacio_);
    columnaLineas_ = new QVBoxLayout;
    columnaLineas_->setSpacing(8);
    col->addLayout(columnaLineas_);

    // Without the summary, resumen_, costoInsumos_ and costoTotal_ stay null; pintarResumen and
    // the two text getters check for that.
    if (opciones_.conResumen) {
        auto *caja = new AppCajaTono(&OrvaneColors::accent, this, AppCajaTono::Direccion::columna);
        caja->setObjectName(QStringLiteral("resumenCosto"));
        caja->contenido()->setSpacing(6);
        // Writes the figure label it creates into the pointer passed by reference, so each call
        // fills either costoInsumos_ or costoTotal_.
        const auto renglon = [caja](const QString &etiqueta, QLabel *&valor, RolColor rol) {
            auto *r = new QHBoxLayout;
            r->addWidget(AppType::etiqueta(etiqueta, AppTextStyle::label, nullptr, caja), 1);
            valor = AppType::etiqueta(QString(), AppTextStyle::figure, rol, caja);
            r->addWidget(valor);
            caja->contenido()->addLayout(r);
        };
        renglon(QStringLiteral("COSTO DE INSUMOS"), costoInsumos_, &OrvaneColors::text1);
        renglon(QStringLiteral("COSTO TOTAL DEL SERVICIO"), costoTotal_, &OrvaneColors::accent);
        costoInsumos_->setObjectName(QStringLiteral("costoInsumos"));
        costoTotal_->setObjectName(QStringLiteral("costoTotal"));
        auto *nota = AppType::etiqueta(QStringLiteral("Mano de obra + costo indirecto + Σ(cantidad × costo neto de cada insumo) — el margen de "
                                                      "este servicio se calcula sobre este número."),
                                       AppTextStyle::caption, &OrvaneColors::text2, caja);
        nota->setWordWrap(true);
        caja->contenido()->addWidget(nota);
        resumen_ = caja;
        col->addWidget(caja);
    }
    // The summary starts from empty labour and indirect texts until setCostos is called.
    pintarSelector();
    pintarLineas();
    pintarResumen();
}

void RecetaEditor::setCostos(const QString &manoObra, const QString &indirecto)
{
    manoObra_ = manoObra;
    indirecto_ = indirecto;
    pintarResumen();
}

QList<QJsonObject> RecetaEditor::disponibles() const { return servicio_editor::productosDisponibles(productos_, lineas_); }

void RecetaEditor::elegir(qint64 idProducto)
{
    elegido_ = idProducto;
    selector_->setValue(idProducto);
}

void RecetaEditor::agregar()
{
    // With nothing picked, Agregar does nothing and emits nothing.
    if (!elegido_)
        return;
    // Searching disponibles() rather than productos_ means a product already in a line is not
    // found and nothing is appended; the pick is still cleared and cambiado still emitted in that
    // case.
    for (const QJsonObject &p : disponibles()) {
        if (lectura::entero(p.value(QStringLiteral("id_producto"))) == elegido_) {
            lineas_.append(InsumoBorrador::deProducto(p));
            break;
        }
    }
    elegido_.reset();
    // The selector is redrawn so the added product leaves its options.
    pintarSelector();
    pintarLineas();
    pintarResumen();
    emit cambiado();
}

void RecetaEditor::setCantidad(int i, const QString &texto)
{
    if (i < 0 || i >= lineas_.size())
        return;
    lineas_[i].cantidadTexto = texto;
    // Only this card's cost label is updated, found by its object name; redrawing the cards would
    // delete the field being typed in.
    if (auto *figura = findChild<QLabel *>(QStringLiteral("costoLinea%1").arg(i)))
        figura->setText(lineas_.at(i).textoCosto());
    pintarResumen();
    emit cambiado();
}

void RecetaEditor::setOpcional(int i, bool valor)
{
    if (i < 0 || i >= lineas_.size())
        return;
    // No redraw: the card's switch already shows the new value.
    lineas_[i].opcional = valor;
    emit cambiado();
}

void RecetaEditor::setDescontar(int i, bool valor)
{
    if (i < 0 || i >= lineas_.size())
        return;
    lineas_[i].descontarAlVender = valor;
    // The warning under the card shows only while this line does not discount stock.
    if (auto *nota = findChild<QLabel *>(QStringLiteral("notaSinDescuento%1").arg(i)))
        nota->setVisible(!valor);
    emit cambiado();
}

void RecetaEditor::quitar(int i)
{
    if (i < 0 || i >= lineas_.size())
        return;
    // Removal shifts the indices of later lines, so every card is rebuilt to give its handlers and
    // object names the new index.
    lineas_.removeAt(i);
    pintarSelector();
    pintarLineas();
    pintarResumen();
    emit cambiado();
}

// Both return an empty text when the editor was built without the summary.
QString RecetaEditor::textoCostoInsumos() const { return costoInsumos_ ? costoInsumos_->text() : QString(); }
QString RecetaEditor::textoCostoTotal() const { return costoTotal_ ? costoTotal_->text() : QString(); }

void RecetaEditor::pintarSelector()
{
    OpcionesDropdown opciones;
    for (const QJsonObject &p : disponibles())
        opciones.append({lectura::entero(p.value(QStringLiteral("id_producto"))).value_or(0), lectura::texto(p.value(QStringLiteral("nombre")))});
    // With no products left, the hint says so instead of asking for a pick.
    selector_->setHint(opciones.isEmpty() ? QStringLiteral("Sin más productos para agregar") : QStringLiteral("Selecciona un producto..."));
    selector_->setDisabledHint(QStringLiteral("Sin más productos para agregar"));
    selector_->setOptions(opciones);
    // Restores the current pick, or clears the field when there is none, as after agregar.
    selector_->setValue(elegido_ ? QVariant(*elegido_) : QVariant());
}

void RecetaEditor::pintarLineas()
{
    // Never called from inside a card (its removal is queued), so the cards can go at once.
    while (QLayoutItem *it = columnaLineas_->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    // The empty text shows only when there are no lines and a text was given.
    vacio_->setVisible(lineas_.isEmpty() && !opciones_.textoVacio.isEmpty());
    for (int i = 0; i < lineas_.size(); ++i)
        columnaLineas_->addWidget(tarjeta(i));
}

void RecetaEditor::pintarResumen()
{
    if (!resumen_)
        return;
    // Both figures are recomputed from all lines; the total also uses the labour and indirect
    // texts last given to setCostos.
    costoInsumos_->setText(moneda::formatoMoneda(servicio_editor::costoInsumos(lineas_)));
    costoTotal_->setText(moneda::formatoMoneda(servicio_editor::costoTotal(manoObra_, indirecto_, lineas_)));
}

QWidget *RecetaEditor::tarjeta(int i)
{
    const InsumoBorrador &l = lineas_.at(i);
    auto *caja = new AppCajaTono(&OrvaneColors::text3, this, AppCajaTono::Direccion::columna);
    // The index in these object names is what setCantidad and setDescontar look up, so it must
    // match the line's position in lineas_.
    caja->setObjectName(QStringLiteral("insumo%1").arg(i));
    caja->contenido()->setSpacing(6);

    auto *arriba = new QHBoxLayout;
    arriba->setSpacing(10);
    auto *nombre = AppType::etiqueta(l.nombre, AppTextStyle::title, nullptr, caja);
    nombre->setMinimumWidth(40);
    // An Ignored horizontal policy lets a long name shrink instead of widening the card; the
    // tooltip shows it whole.
    nombre->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nombre->setToolTip(l.nombre);
    arriba->addWidget(nombre, 1, Qt::AlignBottom);
    auto *cantidadCampo = new AppTextField(QStringLiteral("CANTIDAD"), QStringLiteral("0"), caja);
    cantidadCampo->setObjectName(QStringLiteral("cantidadInsumo%1").arg(i));
    cantidadCampo->setKeyboardType(Qt::ImhFormattedNumbersOnly);
    cantidadCampo->setInputFormatters({cantidad::CantidadInputFormatter{}});
    cantidadCampo->setText(l.cantidadTexto);
    cantidadCampo->setFixedWidth(120);
    // Each handler captures its line index i, which stays right until the cards are rebuilt.
    connect(cantidadCampo, &AppTextField::changed, this, [this, i](const QString &t) { setCantidad(i, t); });
    arriba->addWidget(cantidadCampo, 0, Qt::AlignBottom);
    QPointer<RecetaEditor> yo(this);
    auto *quitarBoton = new AppRowActionButton(QStringLiteral("trash"), &OrvaneColors::danger, QStringLiteral("Quitar insumo"), [yo, i] {
        // The card goes away with the list it is redrawn from: leave the click first.
        QMetaObject::invokeMethod(yo, [yo, i] {
            if (yo)
                yo->quitar(i);
        }, Qt::QueuedConnection);
    }, caja);
    quitarBoton->setObjectName(QStringLiteral("quitarInsumo%1").arg(i));
    arriba->addWidget(quitarBoton, 0, Qt::AlignBottom);
    caja->contenido()->addLayout(arriba);

    // Builds one switch bound to a setter through a member pointer; its handler sets the switch to
    // the new value, then passes it to the setter for line i.
    const auto interruptor = [this, caja](const QString &nombre, const QString &etiqueta, bool valor, void (RecetaEditor::*cambiar)(int, bool),
                                          int i) {
        auto *w = new AppSwitch(etiqueta, caja);
        w->setObjectName(nombre);
        w->setValue(valor);
        connect(w, &AppSwitch::changed, this, [this, w, cambiar, i](bool v) {
            w->setValue(v);
            (this->*cambiar)(i, v);
        });
        caja->contenido()->addWidget(w);
    };
    interruptor(QStringLiteral("opcionalInsumo%1").arg(i), QStringLiteral("Opcional (el técnico decide si se usó)"), l.opcional,
                &RecetaEditor::setOpcional, i);
    interruptor(QStringLiteral("descontarInsumo%1").arg(i), QStringLiteral("Descuenta inventario al vender"), l.descontarAlVender,
                &RecetaEditor::setDescontar, i);
    auto *nota = AppType::etiqueta(QStringLiteral("Apagado: este insumo cuenta para costear el servicio pero NO descuenta stock solo — útil "
                                                  "cuando el consumo real se registra aparte (p. ej. en la orden de servicio)."),
                                   AppTextStyle::caption, &OrvaneColors::warning, caja);
    nota->setObjectName(QStringLiteral("notaSinDescuento%1").arg(i));
    nota->setWordWrap(true);
    // Starts visible only for lines that do not discount stock; setDescontar toggles it
    // afterwards.
    nota->setVisible(!l.descontarAlVender);
    caja->contenido()->addWidget(nota);
    auto *figura = AppType::etiqueta(l.textoCosto(), AppTextStyle::figure, &OrvaneColors::text2, caja);
    figura->setObjectName(QStringLiteral("costoLinea%1").arg(i));
    caja->contenido()->addWidget(figura);
    return caja;
}
