/*
 * Builds the inventory-adjustment dialog: a body widget that edits an AjusteController's branch,
 * mode, reason, notes and product lines, plus the coroutines that ask before discarding, check and
 * send the adjustment, or switch branch. show() creates the controller and parents it to the body,
 * so both are destroyed together. It wires Cancel and Apply to coroutines that re-check their
 * QPointers after every co_await. The body follows three controller signals: resultadosCambiados
 * repaints the search results, estructura rebuilds the line table and the mode chips, and changed
 * refreshes the row figures and totals in place. Rows write quantity text, direction and line
 * reasons back into the controller's lines and call marcarCambio().
 */
#include "widgets/dialogos/ajuste_inventario_modal.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/sede_provider.h"
#include "screens/inventario_screen.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_paginator.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/lienzo_desplazable.h"
#include "widgets/shared/orvane_toast.h"

namespace {
// Inter at the given weight, with 13.5 as the default size; used for the table cells and the
// totals.
QFont fuente(int peso, qreal tam = 13.5)
{
    return AppType::fuente(QStringLiteral("Inter"), tam, peso);
}

// ---------------------------------------------------------------- what the dialog asks the user

// Leaving with lines asks first.
QCoro::Task<bool> confirmarDescarte(QPointer<AjusteController> c, QPointer<QWidget> contexto)
{
    // With no controller, no lines or no context there is nothing to lose, so leaving goes ahead
    // without a question.
    if (!c || c->lineas.isEmpty() || !contexto)
        co_return true;
    // The line count only feeds the subtitle, for example "<productos(3)> sin guardar".
    const int n = int(c->lineas.size());
    auto *texto = AppType::etiqueta(QStringLiteral("¿Descartar el ajuste en curso? Los productos y cantidades que agregaste se perderán."),
                                    AppTextStyle::body, &OrvaneColors::text2);
    texto->setWordWrap(true);
    // Both buttons close the dialog through a guarded pointer to its content, so a press after the
    // dialog is gone does nothing; false means keep editing, true means discard.
    QPointer<QWidget> pt(texto);
    auto *seguir = AppButton::ghost(QStringLiteral("Seguir editando"), {.onPressed = [pt] {
                                        if (pt)
                                            AppModal::cerrar(pt, false);
                                    }});
    auto *descartar = AppButton::danger(QStringLiteral("Descartar"), {.onPressed = [pt] {
                                            if (pt)
                                                AppModal::cerrar(pt, true);
                                        }});
    const QVariant r = co_await AppModal::show(contexto, QStringLiteral("Descartar ajuste en curso"), texto,
                                               {.actions = {seguir, descartar},
                                                .subtitle = AjusteController::productos(n) + QStringLiteral(" sin guardar"),
                                                .width = 420});
    // Only an explicit true discards; any other result, including an empty QVariant, keeps the
    // user in the adjustment.
    co_return r.typeId() == QMetaType::Bool && r.toBool();
}

// The checks, the question about negative stock, then the send.
QCoro::Task<> enviar(QPointer<AjusteController> c, QPointer<QWidget> contexto)
{
    // Either pointer may already be null if the dialog closed before the press was handled.
    if (!c || !contexto)
        co_return;
    // Lines still waiting for their stock at the branch: one more read before the checks.
    if (c->hayStockPendiente()) {
        co_await c->leerStockPendiente();
        // The dialog or controller may have gone during the stock read, so both are checked again
        // before use.
        if (!c || !contexto)
            co_return;
    }
    // A message from aviso() blocks the send: it is shown as a warning and nothing is sent.
    if (const std::optional<QString> aviso = c->aviso()) {
        OrvaneToast::warning(contexto, *aviso);
        co_return;
    }
    // Negative results do not block the send; they only add a confirmation that lists each
    // affected line.
    const QList<const AjusteLinea *> negativas = c->lineasNegativas();
    if (!negativas.isEmpty()) {
        auto *lista = new QWidget;
        lista->setObjectName(QStringLiteral("lineasNegativas"));
        auto *col = new QVBoxLayout(lista);
        col->setContentsMargins(0, 0, 0, 0);
        for (const AjusteLinea *l : negativas) {
            auto *fila = new QWidget;
            auto *h = new QHBoxLayout(fila);
            h->setContentsMargins(0, 4, 0, 4);
            h->addWidget(new AppIconView(QStringLiteral("warning"), 16, &OrvaneColors::danger));
            // Each entry reads "<name> — quedaría en <resulting stock> <unit>", using the current
            // mode's stockResultante().
            auto *t = AppType::etiqueta(l->nombre + QStringLiteral(" — quedaría en ") + cantidad::formatearCantidad(l->stockResultante(c->modo))
                                            + QLatin1Char(' ') + l->unidadMedida,
                                        AppTextStyle::body, &OrvaneColors::text1);
            t->setObjectName(QStringLiteral("lineaNegativa"));
            h->addWidget(t, 1);
            col->addWidget(fila);
        }
        QPointer<QWidget> pl(lista);
        auto *revisar = AppButton::ghost(QStringLiteral("Revisar"), {.onPressed = [pl] {
                                             if (pl)
                                                 AppModal::cerrar(pl, false);
                                         }});
        auto *continuar = AppButton::danger(QStringLiteral("Continuar de todos modos"), {.onPressed = [pl] {
                                                if (pl)
                                                    AppModal::cerrar(pl, true);
                                            }});
        const QVariant r = co_await AppModal::show(contexto, QStringLiteral("Algunas líneas dejarán stock negativo"), lista,
                                                   {.actions = {revisar, continuar},
                                                    .subtitle = QStringLiteral("El sistema lo permite, pero revisa antes de continuar"),
                                                    .width = 480});
        // Revisar, or any result other than true, stops here; the send also stops if the
        // controller or dialog went away while the question was open.
        if (!c || !contexto || !(r.typeId() == QMetaType::Bool && r.toBool()))
            co_return;
    }
    // The count is taken before aplicar() so the success message reports the number of lines that
    // were sent.
    const int enviadas = c->lineasValidasCount();
    const ResultadoServicio r = co_await c->aplicar();
    if (!contexto)
        co_return;
    // On success the dialog closes with true, which becomes the result of show().
    if (r.exito()) {
        OrvaneToast::success(contexto, AjusteController::textoAplicado(r, enviadas));
        AppModal::cerrar(contexto, true);
        co_return;
    }
    // On failure the dialog stays open with its lines. The server's "message" is shown, or a
    // generic text when it is empty.
    const QString msg = lectura::texto(r.valor(QStringLiteral("message")));
    OrvaneToast::error(contexto, msg.isEmpty() ? QStringLiteral("No se pudo registrar el ajuste") : msg);
}

// Runs detached from the dropdown handler. The toast appears only when cambiarSede reports that
// there were lines whose stock was reloaded, and only if the body still exists.
QCoro::Task<> cambiarSede(QPointer<AjusteController> c, qint64 id, QPointer<QWidget> contexto)
{
    if (!c)
        co_return;
    const bool conLineas = co_await c->cambiarSede(id);
    if (c && contexto && conLineas)
        OrvaneToast::info(contexto, QStringLiteral("Stock actualizado a la sede ") + c->nombreSede(id));
}
}

// ---------------------------------------------------------------- body

namespace {
// Two static column sets that differ only in the fourth header. Their eight entries match cells
// 0–7 set by FilaLinea, and the widths (24+12+15+13+7+13+13+5) are relative shares. The returned
// reference stays valid because both lists are function statics.
const QList<AppTableColumn> &columnasLineas(AjusteModo modo)
{
    static const QList<AppTableColumn> conteo = {
        {QStringLiteral("PRODUCTO"), {}, 24}, {QStringLiteral("P. VENTA"), {}, 12, Qt::AlignRight},
        {QStringLiteral("STOCK ACTUAL"), {}, 15, Qt::AlignRight}, {QStringLiteral("CANT. NUEVA"), {}, 13, Qt::AlignRight},
        {QStringLiteral("Δ"), {}, 7, Qt::AlignRight}, {QStringLiteral("VALOR COSTO"), {}, 13, Qt::AlignRight},
        {QStringLiteral("VALOR VENTA"), {}, 13, Qt::AlignRight}, {QString(), {}, 5, Qt::AlignRight}};
    // Built once as a copy of the count columns. Only index 3 is renamed, so both modes keep the
    // same cell layout.
    static const QList<AppTableColumn> movimiento = [] {
        QList<AppTableColumn> c = conteo;
        c[3].label = QStringLiteral("CANTIDAD");
        return c;
    }();
    return modo == AjusteModo::conteo ? conteo : movimiento;
}

// The line's own reason, in a small dialog; saved trimmed.
QCoro::Task<> editarMotivoLinea(QPointer<QWidget> contexto, QPointer<AjusteController> c, qint64 idProducto)
{
    // The product may have been removed since the pencil was tapped; then there is nothing to
    // edit.
    if (!contexto || !c || !c->linea(idProducto))
        co_return;
    // Used only before the await; the lines can change while the dialog is open.
    const AjusteLinea *l = c->linea(idProducto);
    auto *campo = new AppTextField(QStringLiteral("MOTIVO (opcional)"), QStringLiteral("Solo si es distinto al motivo general del ajuste"));
    campo->setObjectName(QStringLiteral("motivoLinea"));
    campo->setMaxLines(3);
    campo->setText(l->motivoTexto);
    campo->setAutofocus(true);
    QPointer<QWidget> pc(campo);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pc] {
                                          if (pc)
                                              AppModal::cerrar(pc, false);
                                      }});
    auto *guardar = AppButton::primary(QStringLiteral("Guardar"), {.onPressed = [pc] {
                                           if (pc)
                                               AppModal::cerrar(pc, true);
                                       }});
    guardar->setObjectName(QStringLiteral("guardarMotivoLinea"));
    // The name is copied now so the subtitle does not depend on the line pointer.
    const QString nombre = l->nombre;
    // Kept outside the field, which goes with the dialog.
    auto texto = std::make_shared<QString>(campo->text());
    // The copy is kept up to date on every edit, so the text can still be read after the dialog
    // has destroyed the field.
    QObject::connect(campo, &AppTextField::changed, campo, [texto](const QString &t) { *texto = t; });
    const QVariant r = co_await AppModal::show(contexto, QStringLiteral("Motivo de esta línea"), campo,
                                               {.actions = {cancelar, guardar}, .subtitle = nombre, .width = 420});
    // Only Guardar (true) saves; Cancelar or any other close leaves the reason as it was.
    if (!c || !(r.typeId() == QMetaType::Bool && r.toBool()))
        co_return;
    // The line is looked up again by id instead of reusing l, because it may have been removed
    // while the dialog was open.
    if (AjusteLinea *x = c->linea(idProducto)) {
        x->motivoTexto = texto->trimmed();
        // estructura rebuilds the table so the row's caption and pencil colour show the new
        // reason; marcarCambio records the edit.
        emit c->estructura();
        c->marcarCambio();
    }
}

// One row of the lines table; its figures follow every keystroke through refrescar().
class FilaLinea : public AppTableRow {
public:
    // Builds the eight cells in column order from the controller's line for id. That line must
    // exist here, because l is dereferenced without a check; pintarLineas creates rows only for
    // ids taken from c.lineas. Cells 4–6 start empty and refrescar() fills them.
    FilaLinea(AjusteController &c, qint64 id) : AppTableRow(columnasLineas(c.modo)), c_(c), id_(id)
    {
        setObjectName(QStringLiteral("linea_%1").arg(id));
        const AjusteLinea *l = c.linea(id);
        auto *prod = new QWidget;
        prod->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *v = new QVBoxLayout(prod);
        v->setContentsMargins(0, 4, 0, 4);
        v->setSpacing(1);
        // The trimmed reason sets the pencil's colour and tooltip and the "· reason" suffix in the
        // caption. A blank-only reason counts as none.
        const QString motivo = l->motivoTexto.trimmed();
        auto *nombre = new QWidget;
        nombre->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *hn = new QHBoxLayout(nombre);
        hn->setContentsMargins(0, 0, 0, 0);
        hn->setSpacing(4);
        hn->addWidget(new AppCellLabel(l->nombre, fuente(700), &OrvaneColors::text1), 1);
        QPointer<AjusteController> pc(&c);
        // Guarded pointers make the pencil do nothing once the row or controller is gone. The row
        // itself is the context of the reason dialog.
        QPointer<QWidget> yo(this);
        auto *bMotivo = OrvanePressable::botonIcono({.icono = QStringLiteral("note-pencil"), .tam = 14,
                                                     .color = motivo.isEmpty() ? &OrvaneColors::text4 : &OrvaneColors::accent,
                                                     .tooltip = motivo.isEmpty() ? QStringLiteral("Agregar motivo a esta línea (opcional)")
                                                                                 : QStringLiteral("Editar motivo de esta línea"),
                                                     .onTap = [yo, pc, id] {
                                                         if (yo)
                                                             editarMotivoLinea(yo, pc, id);
                                                     }});
        bMotivo->setObjectName(QStringLiteral("motivoLinea"));
        bMotivo->setEtiquetaAccesible(QStringLiteral("Motivo de esta línea"));
        hn->addWidget(bMotivo);
        v->addWidget(nombre);
        // Caption under the name, for example "Ref: ABC · dañado"; without a reason it is just
        // "Ref: ABC".
        v->addWidget(new AppCellLabel(QStringLiteral("Ref: ") + l->referencia + (motivo.isEmpty() ? QString() : QStringLiteral(" · ") + motivo),
                                      AppType::fuente(AppTextStyle::caption), &OrvaneColors::text3));
        // Hidden or filled by refrescar(), depending on whether the line would leave negative
        // stock.
        aviso_ = AppType::etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::danger);
        aviso_->setObjectName(QStringLiteral("avisoNegativo"));
        aviso_->setFont(fuente(700, 12));
        aviso_->setWordWrap(true);
        v->addWidget(aviso_);
        setCell(0, prod);
        setCell(1, new AppCellLabel(moneda::formatoMoneda(l->precioVenta), fuente(400), &OrvaneColors::text2, Qt::AlignRight));
        // "…" while the branch's stock of the product is being read.
        auto *stock = new AppCellLabel(l->stockConocido ? cantidad::formatearCantidad(l->stockActual) + QLatin1Char(' ') + l->unidadMedida
                                                        : QStringLiteral("…"),
                                       fuente(400), &OrvaneColors::text2, Qt::AlignRight);
        stock->setObjectName(QStringLiteral("stockActual"));
        setCell(2, stock);
        auto *cant = new QWidget;
        auto *h = new QHBoxLayout(cant);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(4);
        campo_ = new AppTextField(QString(), QStringLiteral("0"));
        campo_->setObjectName(QStringLiteral("cantidad"));
        // The formatter shapes what can be typed; the line stores the text as typed, in
        // cantidadTexto.
        campo_->setInputFormatters({cantidad::CantidadInputFormatter{}});
        campo_->setText(l->cantidadTexto);
        campo_->setFixedWidth(90);
        campo_->lineEdit()->setAlignment(Qt::AlignRight);
        // Each keystroke writes the raw text into the line and marks a change. The row is the
        // connection context, so the connection ends when the row is deleted.
        QObject::connect(campo_, &AppTextField::changed, this, [this](const QString &t) {
            if (AjusteLinea *x = c_.linea(id_)) {
                x->cantidadTexto = t;
                c_.marcarCambio();
            }
        });
        h->addWidget(campo_);
        // Only movement mode gets the direction toggle; count mode has no direction.
        if (c.modo == AjusteModo::movimiento) {
            const bool entra = l->tipoMovimiento == QStringLiteral("ENTRADA");
            auto *t = OrvanePressable::botonIcono({.icono = entra ? QStringLiteral("arrow-down-left") : QStringLiteral("arrow-up-right"),
                                                   .color = entra ? &OrvaneColors::success : &OrvaneColors::danger,
                                                   .tinte = entra ? &OrvaneColors::success : &OrvaneColors::danger,
                                                   .tooltip = entra ? QStringLiteral("Entrada") : QStringLiteral("Salida"),
                                                   .onTap = [this] {
                                                       if (AjusteLinea *x = c_.linea(id_)) {
                                                           // Toggles ENTRADA and SALIDA; any other stored value
                                                           // becomes ENTRADA.
                                                           x->tipoMovimiento = x->tipoMovimiento == QStringLiteral("ENTRADA")
                                                                                   ? QStringLiteral("SALIDA") : QStringLiteral("ENTRADA");
                                                           // estructura rebuilds the table, which redraws this
                                                           // row with the new arrow and colour.
                                                           emit c_.estructura();
                                                           c_.marcarCambio();
                                                       }
                                                   }});
            t->setObjectName(QStringLiteral("direccion"));
            h->addWidget(t);
        }
        setCell(3, cant);
        delta_ = new QLabel;
        delta_->setObjectName(QStringLiteral("delta"));
        delta_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setCell(4, delta_);
        costo_ = new QLabel;
        costo_->setObjectName(QStringLiteral("valorCosto"));
        costo_->setFont(fuente(700));
        setCell(5, costo_);
        venta_ = new QLabel;
        venta_->setObjectName(QStringLiteral("valorVenta"));
        venta_->setFont(fuente(400));
        setCell(6, venta_);
        auto *quitar = new AppRowActionButton(QStringLiteral("x"), &OrvaneColors::danger, QStringLiteral("Quitar producto"), [this] {
            // The controller removes the line; this row is not touched here.
            c_.quitarLinea(id_);
        });
        quitar->setObjectName(QStringLiteral("quitar"));
        setCell(7, quitar);
        // The controller's highlighted product gets a 10 % accent tint and a "resaltada" property;
        // agregar() uses this for a product added twice.
        if (c.idResaltado == id) {
            const QColor a = conOpacidad(OrvaneColors::c().accent, 0.10);
            setStyleSheet(QStringLiteral("FilaLinea { background-color: rgba(%1,%2,%3,%4); }").arg(a.red()).arg(a.green()).arg(a.blue()).arg(a.alpha()));
            setProperty("resaltada", true);
        }
        // Fills delta, values and warning for the starting quantity.
        refrescar();
    }

    // Updates the figures of an existing row without rebuilding it. Invalid lines show "—" and "-"
    // in grey. A valid positive delta is green, and zero or negative is red. In count mode a delta
    // of 3 shows "+3" and a negative one gets no added sign. Movement mode shows "<current> →
    // <resulting>" instead.
    void refrescar()
    {
        const AjusteLinea *l = c_.linea(id_);
        // The row can outlive its line briefly, for example between quitarLinea and the rebuild.
        if (!l)
            return;
        const AjusteModo m = c_.modo;
        const bool valida = l->esValida(m);
        const double d = l->delta(m);
        const QColor col = !valida ? OrvaneColors::c().text3 : d > 0 ? OrvaneColors::c().success : OrvaneColors::c().danger;
        QString td = QStringLiteral("—");
        if (valida)
            td = m == AjusteModo::conteo ? (d > 0 ? QStringLiteral("+") : QString()) + cantidad::formatearCantidad(d)
                                         : cantidad::formatearCantidad(l->stockActual) + QStringLiteral(" → ")
                                               + cantidad::formatearCantidad(l->stockResultante(m));
        delta_->setText(td);
        // Movement mode's "a → b" text is longer, so it uses a smaller font when shown.
        delta_->setFont(fuente(700, m == AjusteModo::movimiento && valida ? 12 : 13.5));
        delta_->setStyleSheet(QStringLiteral("color: %1;").arg(col.name()));
        costo_->setText(valida ? moneda::formatoMoneda(l->valorCosto(m)) : QStringLiteral("-"));
        costo_->setStyleSheet(QStringLiteral("color: %1;").arg((valida ? OrvaneColors::c().accent : OrvaneColors::c().text3).name()));
        venta_->setText(valida ? moneda::formatoMoneda(l->valorVenta(m)) : QStringLiteral("-"));
        venta_->setStyleSheet(QStringLiteral("color: %1;").arg(OrvaneColors::c().text3.name()));
        // The warning is shown only for valid lines; an invalid quantity never warns.
        const bool negativa = valida && l->quedaNegativo(m);
        aviso_->setVisible(negativa);
        if (negativa)
            aviso_->setText(QStringLiteral("⚠ Quedaría en ") + cantidad::formatearCantidad(l->stockResultante(m)) + QLatin1Char(' ')
                            + l->unidadMedida + QStringLiteral(" — el sistema permite stock negativo"));
    }

    // Exposes the quantity field.
    AppTextField *campo() const { return campo_; }

private:
    // The controller this row reads and writes. The line is found again by id_ on every use
    // because the lines list can change under the row.
    AjusteController &c_;
    qint64 id_;
    AppTextField *campo_;
    // Cells that refrescar() rewrites.
    QLabel *delta_, *costo_, *venta_, *aviso_;
};
}

// Lays out the branch, mode, reason and notes fields, the product search with its results, the
// line table and the totals bar. It then connects to the controller's signals and paints each area
// once.
AjusteModalBody::AjusteModalBody(AjusteController &c, QWidget *parent) : QWidget(parent), c_(c)
{
    setObjectName(QStringLiteral("ajusteModalBody"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    auto *fila = new QHBoxLayout;
    fila->setSpacing(12);
    // The branch dropdown exists only for multi-branch businesses; otherwise sede_ stays null and
    // later code checks it.
    if (c.esMultisede) {
        sede_ = new AppDropdownField(QStringLiteral("SEDE AFECTADA"), QStringLiteral("Selecciona..."), this);
        sede_->setObjectName(QStringLiteral("sedeAfectada"));
        OpcionesDropdown op;
        // Branches with no readable integer id_sede are left out of the options.
        for (const QJsonObject &s : c.sedes)
            if (const auto id = lectura::entero(s.value(QStringLiteral("id_sede"))))
                op.append({QVariant(*id), lectura::texto(s.value(QStringLiteral("nombre")))});
        sede_->setOptions(op);
        // Editable only when the user may choose and there are branches; pintarLineas also
        // disables it while a branch's stock loads.
        sede_->setEnabled(c.puedeElegirSede && !c.sedes.isEmpty());
        if (c.idSede)
            sede_->setValue(QVariant(*c.idSede));
        QPointer<AjusteModalBody> yo(this);
        // The value is set explicitly, then the branch switch runs as a detached coroutine. The
        // guarded body pointer lets its toast be skipped if the dialog closed.
        connect(sede_, &AppDropdownField::changed, this, [this, yo](const QVariant &v) {
            sede_->setValue(v);
            cambiarSede(&c_, v.toLongLong(), QPointer<QWidget>(yo.data()));
        });
        fila->addWidget(sede_, 3);
    }
    auto *modo = new QWidget(this);
    auto *vm = new QVBoxLayout(modo);
    vm->setContentsMargins(0, 0, 0, 0);
    vm->setSpacing(6);
    vm->addWidget(AppType::etiqueta(QStringLiteral("MODO"), AppTextStyle::caption, &OrvaneColors::text2));
    auto *hm = new QHBoxLayout;
    hm->setSpacing(6);
    // Clicks change the controller's mode; the chips are replaced in pintarLineas so the selected
    // one matches the new mode.
    chipConteo_ = new ChipSede(ajuste_modo::etiqueta(AjusteModo::conteo), c.modo == AjusteModo::conteo, [this] { c_.cambiarModo(AjusteModo::conteo); });
    chipConteo_->setObjectName(QStringLiteral("modoConteo"));
    chipMovimiento_ = new ChipSede(ajuste_modo::etiqueta(AjusteModo::movimiento), c.modo == AjusteModo::movimiento,
                                   [this] { c_.cambiarModo(AjusteModo::movimiento); });
    chipMovimiento_->setObjectName(QStringLiteral("modoMovimiento"));
    hm->addWidget(chipConteo_);
    hm->addWidget(chipMovimiento_);
    hm->addStretch(1);
    vm->addLayout(hm);
    fila->addWidget(modo, 3);
    motivo_ = new AppTextField(QStringLiteral("MOTIVO / JUSTIFICACIÓN"), QStringLiteral("Motivo del ajuste"), this);
    motivo_->setObjectName(QStringLiteral("motivo"));
    // Reason and notes go straight into controller fields on each edit, without marcarCambio().
    connect(motivo_, &AppTextField::changed, this, [this](const QString &t) { c_.motivo = t; });
    fila->addWidget(motivo_, 4);
    col->addLayout(fila);

    observaciones_ = new AppTextField(QStringLiteral("OBSERVACIONES (opcional)"), QStringLiteral("Detalle adicional del documento completo"), this);
    observaciones_->setObjectName(QStringLiteral("observaciones"));
    observaciones_->setMaxLines(2);
    connect(observaciones_, &AppTextField::changed, this, [this](const QString &t) { c_.observaciones = t; });
    col->addWidget(observaciones_);

    buscador_ = new AppSearchField(QStringLiteral("AGREGAR PRODUCTO"), QStringLiteral("Nombre o referencia..."), QStringLiteral("magnifying-glass"), this);
    buscador_->setObjectName(QStringLiteral("buscarProducto"));
    // Each edit starts a search in the controller; results come back through resultadosCambiados.
    connect(buscador_, &AppSearchField::changed, this, [this](const QString &t) { c_.buscar(t); });
    // Filtered so Enter and the result-list keys are handled before the line edit sees them.
    buscador_->lineEdit()->installEventFilter(this);
    col->addWidget(buscador_);
    cajaResultados_ = new QWidget(this);
    cajaResultados_->setObjectName(QStringLiteral("resultados"));
    resultados_ = new QVBoxLayout(cajaResultados_);
    resultados_->setContentsMargins(0, 0, 0, 0);
    resultados_->setSpacing(2);
    col->addWidget(cajaResultados_);

    auto *cajaLineas = new QWidget(this);
    lineas_ = new QVBoxLayout(cajaLineas);
    lineas_->setContentsMargins(0, 0, 0, 0);
    col->addWidget(cajaLineas);

    auto *barra = new QWidget(this);
    barra->setObjectName(QStringLiteral("barraTotales"));
    auto *vb = new QVBoxLayout(barra);
    vb->setContentsMargins(0, 4, 0, 0);
    auto *hb = new QHBoxLayout;
    // Adds a caption and a bold value label to the first totals row and stores the label in the
    // member passed by reference.
    const auto item = [&](const QString &nombre, QLabel *&valor, const QString &objeto) {
        hb->addWidget(AppType::etiqueta(nombre + QStringLiteral(":"), AppTextStyle::caption, &OrvaneColors::text3));
        valor = AppType::etiqueta(QString(), AppTextStyle::body, &OrvaneColors::text1);
        valor->setFont(fuente(700));
        valor->setObjectName(objeto);
        hb->addWidget(valor);
        hb->addSpacing(14);
    };
    item(QStringLiteral("Líneas"), tLineas_, QStringLiteral("totalLineas"));
    item(QStringLiteral("Entradas"), tEntradas_, QStringLiteral("totalEntradas"));
    item(QStringLiteral("Salidas"), tSalidas_, QStringLiteral("totalSalidas"));
    item(QStringLiteral("Neto"), tNeto_, QStringLiteral("totalNeto"));
    hb->addStretch(1);
    vb->addLayout(hb);
    auto *hv = new QHBoxLayout;
    hv->addWidget(AppType::etiqueta(QStringLiteral("Valor del ajuste:"), AppTextStyle::body, &OrvaneColors::text2));
    tValor_ = AppType::etiqueta(QString(), AppTextStyle::body, &OrvaneColors::accent);
    tValor_->setObjectName(QStringLiteral("totalValor"));
    tValor_->setFont(fuente(800, 18));
    hv->addWidget(tValor_);
    hv->addSpacing(16);
    hv->addWidget(AppType::etiqueta(QStringLiteral("A precio de venta:"), AppTextStyle::caption, &OrvaneColors::text3));
    tVenta_ = AppType::etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::text3);
    tVenta_->setObjectName(QStringLiteral("totalVenta"));
    hv->addWidget(tVenta_);
    hv->addStretch(1);
    vb->addLayout(hv);
    auto *nota = AppType::etiqueta(QStringLiteral("El ajuste se registra al costo de compra sin IVA. El valor a precio de venta es solo informativo."),
                                   AppTextStyle::caption, &OrvaneColors::text3);
    nota->setWordWrap(true);
    vb->addWidget(nota);
    col->addWidget(barra);

    // changed refreshes figures and totals in place; estructura rebuilds the rows; new results
    // repaint the list.
    connect(&c_, &AjusteController::resultadosCambiados, this, &AjusteModalBody::pintarResultados);
    connect(&c_, &AjusteController::estructura, this, &AjusteModalBody::pintarLineas);
    connect(&c_, &AjusteController::changed, this, [this] {
        refrescarFilas();
        pintarTotales();
    });
    // Initial paint, before any signal has fired.
    pintarResultados();
    pintarLineas();
    pintarTotales();
}

void AjusteModalBody::pintarResultados()
{
    // The same search repainted (a next page, the branch's stock of the rows) keeps its scroll.
    const int desplazado = panelResultados_ && c_.busqueda() == busquedaPintada_ ? panelResultados_->verticalScrollBar()->value() : 0;
    // Cleared first so the scroll handler and later repaints never reach the panel that is about
    // to be deleted.
    panelResultados_ = nullptr;
    // Old widgets are hidden at once and deleted later, so they do not show during the rest of
    // this event turn.
    while (QLayoutItem *it = resultados_->takeAt(0)) {
        if (QWidget *w = it->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete it;
    }
    // The field follows the controller's search only when they differ, so an equal text is never
    // set again.
    if (buscador_->text() != c_.busqueda())
        buscador_->setText(c_.busqueda());
    busquedaPintada_ = c_.busqueda();
    const QString t = c_.busqueda().trimmed();
    // An empty or blank search hides the whole results box.
    cajaResultados_->setVisible(!t.isEmpty());
    if (t.isEmpty())
        return;
    // The big loader shows only when there is nothing to show yet; a search that already has
    // results keeps them while it reloads.
    if (c_.buscando() && c_.resultados().isEmpty()) {
        resultados_->addWidget(new AppLoader(20), 0, Qt::AlignHCenter);
        return;
    }
    if (c_.resultados().isEmpty()) {
        auto *vacio = AppType::etiqueta(QStringLiteral("Sin resultados para \"") + t + QStringLiteral("\""), AppTextStyle::bodyMuted);
        vacio->setObjectName(QStringLiteral("sinResultados"));
        resultados_->addWidget(vacio);
        return;
    }
    // At most 220 px of results that scroll; near the end (60 px) the next page of the same search.
    const auto [scroll, lista, filas] = lienzoDesplazable(cajaResultados_, {}, 2);
    // The panel is rebuilt on each repaint, and panelResultados_ points to the new one for the
    // next scroll capture.
    scroll->setObjectName(QStringLiteral("panelResultados"));
    QPointer<AjusteModalBody> yo(this);
    for (const QJsonObject &f : c_.resultados()) {
        // Stock not yet known for the current branch shows as "…" in the subtitle.
        const std::optional<double> stock = c_.stockEnSede(f);
        const QString sub = QStringLiteral("Ref: ") + AjusteController::referenciaDe(f) + QStringLiteral(" · Stock: ")
                            + (stock ? cantidad::formatearCantidad(*stock) + QLatin1Char(' ') + AjusteController::unidadDe(f) : QStringLiteral("…"));
        // The tile captures a copy of the result row, so adding works even after the results list
        // changes; the guarded pointer skips the add if the body is gone.
        auto *tile = new AppSearchResultTile(QStringLiteral("package"), lectura::texto(f.value(QStringLiteral("nombre"))), sub, [yo, f] {
            if (yo)
                yo->agregar(f);
        });
        // A row without a readable id gets the name "resultado_0".
        tile->setObjectName(QStringLiteral("resultado_%1").arg(lectura::entero(f.value(QStringLiteral("id_producto"))).value_or(0)));
        tile->setProperty("subtitulo", sub);
        filas->addWidget(tile);
    }
    if (c_.cargandoMasResultados()) {
        auto *cargando = new AppLoader(18);
        cargando->setObjectName(QStringLiteral("cargandoMasResultados"));
        filas->addWidget(cargando, 0, Qt::AlignHCenter);
    }
    // The height follows the content up to kAltoResultados. With the 220 px cap, 150 px of tiles
    // show at 150 px with no scrolling, and 500 px show at 220 px and scroll.
    scroll->setFixedHeight(qMin(kAltoResultados, lista->sizeHint().height()));
    QScrollBar *barra = scroll->verticalScrollBar();
    // With a maximum of 400, a value of 340 or more asks for the next page. A list that fits
    // (maximum 0) never asks.
    connect(barra, &QScrollBar::valueChanged, scroll, [yo, barra] {
        if (yo && barra->maximum() > 0 && barra->value() >= barra->maximum() - 60)
            yo->c_.cargarMasResultados();
    });
    resultados_->addWidget(scroll);
    panelResultados_ = scroll;
    // Deferred one turn because the new panel has no scroll range until it is laid out; set
    // earlier, the value would be cut to 0.
    if (desplazado > 0)
        QTimer::singleShot(0, barra, [barra, desplazado] { barra->setValue(desplazado); });
}

bool AjusteModalBody::eventFilter(QObject *o, QEvent *e)
{
    // Only key presses in the search field are handled here; everything else goes to the default
    // filter.
    if (o == buscador_->lineEdit() && e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        // While results are visible, the tiles get the first chance at the key (for example moving
        // through results or choosing one) and a handled key stops here.
        if (cajaResultados_->isVisible() && AppSearchResultTile::atenderTecla(cajaResultados_, k))
            return true;
        // Enter on a search picks from its results or does nothing: it never applies the adjustment.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !buscador_->text().trimmed().isEmpty())
            return true;
    }
    // Other keys reach the line edit as usual.
    return QWidget::eventFilter(o, e);
}

void AjusteModalBody::agregar(const QJsonObject &fila)
{
    // A product already among the lines is not added again: the user is warned and taken to the
    // existing line.
    if (c_.agregarProducto(fila) == AjusteController::Agregado::repetido) {
        OrvaneToast::warning(this, lectura::texto(fila.value(QStringLiteral("nombre"))) + QStringLiteral(" ya está en el ajuste"));
        // The line already there, brought into view (highlighted by the controller).
        if (const auto id = lectura::entero(fila.value(QStringLiteral("id_producto")))) {
            QPointer<AjusteModalBody> yo(this);
            const qint64 idProducto = *id;
            // Deferred one turn so any repaint the controller triggered has built the rows before
            // scrolling to one.
            QTimer::singleShot(0, this, [yo, idProducto] {
                if (yo)
                    yo->mostrarLinea(idProducto);
            });
        }
        return;
    }
    // The new line (first) in view, and the keyboard back in the search: a scanner's next code goes there.
    QPointer<AjusteModalBody> yo(this);
    const std::optional<qint64> id = lectura::entero(fila.value(QStringLiteral("id_producto")));
    // The id may be missing; then focus still returns to the search.
    QTimer::singleShot(0, this, [yo, id] {
        if (!yo)
            return;
        if (id)
            yo->mostrarLinea(*id);
        // OtherFocusReason moves the keyboard back into the search without user action.
        yo->buscador_->lineEdit()->setFocus(Qt::OtherFocusReason);
    });
}

// Scrolls the table and the dialog so the product's row is visible. Bumping ordenScroll_ first
// cancels any pending restaurarScroll, so a requested line wins over restoring the old position.
// If the row or table does not exist, it returns.
void AjusteModalBody::mostrarLinea(qint64 idProducto, int intentos)
{
    ++ordenScroll_;
    QWidget *fila = filas_.value(idProducto);
    QWidget *contenido = scrollLineas_ ? scrollLineas_->widget() : nullptr;
    if (!fila || !contenido)
        return;
    // A table rebuilt a moment ago may not have its scroll range yet: try again on the next turns.
    if (scrollLineas_->verticalScrollBar()->maximum() == 0 && contenido->sizeHint().height() > scrollLineas_->height()) {
        if (intentos > 0) {
            QPointer<AjusteModalBody> yo(this);
            QTimer::singleShot(10, this, [yo, idProducto, intentos] {
                if (yo)
                    yo->mostrarLinea(idProducto, intentos - 1);
            });
        }
        return;
    }
    scrollLineas_->ensureWidgetVisible(fila, 0, 0);
    // The table sits in the dialog's own scrolling body: bring the line into the dialog's view too.
    for (QWidget *w = scrollLineas_->parentWidget(); w; w = w->parentWidget()) {
        if (auto *exterior = qobject_cast<QScrollArea *>(w)) {
            exterior->ensureWidgetVisible(fila, 0, 0);
            break;
        }
    }
}

void AjusteModalBody::pintarLineas()
{
    // Emptied first so refrescarFilas never reaches rows that are being deleted.
    filas_.clear();
    while (QLayoutItem *it = lineas_->takeAt(0)) {
        if (QWidget *w = it->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete it;
    }
    // The chips are replaced, not updated, because each is built with its selected state. Item 1
    // of the mode column's layout is the chip row, after the "MODO" label at item 0.
    if (chipConteo_) {
        // The chips show the present mode.
        auto *nc = new ChipSede(ajuste_modo::etiqueta(AjusteModo::conteo), c_.modo == AjusteModo::conteo, [this] { c_.cambiarModo(AjusteModo::conteo); });
        nc->setObjectName(QStringLiteral("modoConteo"));
        auto *nm = new ChipSede(ajuste_modo::etiqueta(AjusteModo::movimiento), c_.modo == AjusteModo::movimiento,
                                [this] { c_.cambiarModo(AjusteModo::movimiento); });
        nm->setObjectName(QStringLiteral("modoMovimiento"));
        QLayout *l = chipConteo_->parentWidget()->layout();
        auto *h = static_cast<QHBoxLayout *>(l->itemAt(1)->layout());
        h->replaceWidget(chipConteo_, nc);
        h->replaceWidget(chipMovimiento_, nm);
        chipConteo_->hide();
        chipConteo_->deleteLater();
        chipMovimiento_->hide();
        chipMovimiento_->deleteLater();
        chipConteo_ = nc;
        chipMovimiento_ = nm;
    }
    // The rows are rebuilt at the same scroll (a direction switched far down stays in view).
    const int desplazado = scrollLineas_ ? scrollLineas_->verticalScrollBar()->value() : 0;
    // Null until the new table exists, so mostrarLinea and pending restores do nothing meanwhile.
    scrollLineas_ = nullptr;
    // No other branch while the lines take this one's stock.
    if (sede_)
        sede_->setEnabled(!c_.cargandoStockSede && c_.puedeElegirSede && !c_.sedes.isEmpty());
    // While a branch's stock loads, only a loader shows; filas_ stays empty, so refreshes touch no
    // rows.
    if (c_.cargandoStockSede) {
        lineas_->addWidget(new AppLoader(24), 0, Qt::AlignHCenter);
        return;
    }
    // No lines: a fixed-height hint takes the table's place.
    if (c_.lineas.isEmpty()) {
        auto *vacio = AppType::etiqueta(QStringLiteral("Busca y agrega los productos que vas a ajustar"), AppTextStyle::bodyMuted);
        vacio->setObjectName(QStringLiteral("sinLineas"));
        vacio->setAlignment(Qt::AlignCenter);
        vacio->setFixedHeight(140);
        lineas_->addWidget(vacio);
        return;
    }
    auto *card = new AppCard;
    card->setObjectName(QStringLiteral("tablaLineas"));
    card->contenido()->addWidget(new AppTableHeader(columnasLineas(c_.modo), card));
    // The rows scroll on their own past 320 px, under a header that stays.
    const auto [scroll, contenido, filas] = lienzoDesplazable(card, {});
    // Found by name and kept in scrollLineas_ for mostrarLinea and restaurarScroll.
    scroll->setObjectName(QStringLiteral("scrollLineas"));
    for (int i = 0; i < c_.lineas.size(); ++i) {
        auto *f = new FilaLinea(c_, c_.lineas[i].idProducto);
        // Every row but the last gets a divider.
        f->setDivider(i + 1 < c_.lineas.size());
        // Rows are keyed by product id for mostrarLinea and refrescarFilas.
        filas_.insert(c_.lineas[i].idProducto, f);
        filas->addWidget(f);
    }
    // The height follows the rows up to kAltoLineas; beyond it the rows scroll under the fixed
    // header.
    scroll->setFixedHeight(qMin(kAltoLineas, contenido->sizeHint().height()));
    card->contenido()->addWidget(scroll);
    scrollLineas_ = scroll;
    lineas_->addWidget(card);
    // A position of 0 needs no restore; otherwise up to 20 tries wait for the new table's layout.
    if (desplazado > 0)
        restaurarScroll(scroll, desplazado, 20);
}

// Sets the rebuilt table back to the earlier position. The first try (intentos == 20, as
// pintarLineas passes) runs on the next turn and later tries run after 10 ms.
void AjusteModalBody::restaurarScroll(QPointer<QScrollArea> scroll, int valor, int intentos)
{
    // The new table gets its scroll range once laid out: until then the value would be cut to 0.
    QTimer::singleShot(intentos == 20 ? 0 : 10, this, [scroll, valor, intentos, orden = ordenScroll_, yo = QPointer<AjusteModalBody>(this)] {
        // A line asked into view since then wins.
        if (!yo || !scroll || scroll != yo->scrollLineas_ || orden != yo->ordenScroll_)
            return;
        QScrollBar *barra = scroll->verticalScrollBar();
        // Tries again only while the range is too short and the content is taller than the
        // viewport. With valor 500 and a maximum still 0, it retries up to 20 times, about 200 ms.
        if (barra->maximum() < valor && intentos > 0 && scroll->widget()->sizeHint().height() > scroll->height()) {
            yo->restaurarScroll(scroll, valor, intentos - 1);
            return;
        }
        // setValue clamps to the range, so a table that ended up shorter scrolls only to its end.
        barra->setValue(valor);
    });
}

// The cast holds because pintarLineas puts only FilaLinea rows in filas_; rows already destroyed
// are skipped through their null QPointer.
void AjusteModalBody::refrescarFilas()
{
    for (const QPointer<QWidget> &w : filas_)
        if (w)
            static_cast<FilaLinea *>(w.data())->refrescar();
}

void AjusteModalBody::pintarTotales()
{
    // With no valid lines, the three quantity totals show "-" instead of empty per-unit lists.
    const int n = c_.lineasValidasCount();
    tLineas_->setText(QString::number(n));
    tEntradas_->setText(n ? cantidad::cantidadesPorUnidad(c_.entradasPorUnidad()) : QStringLiteral("-"));
    tSalidas_->setText(n ? cantidad::cantidadesPorUnidad(c_.salidasPorUnidad()) : QStringLiteral("-"));
    tNeto_->setText(n ? cantidad::cantidadesPorUnidad(c_.netoPorUnidad(), true) : QStringLiteral("-"));
    // Both money totals are formatted even when zero.
    tValor_->setText(moneda::formatoMoneda(c_.valorCostoTotal()));
    tVenta_->setText(moneda::formatoMoneda(c_.valorVentaTotal()));
}

// ---------------------------------------------------------------- dialog

namespace AjusteInventarioModal {
// Label of the Apply button, for example "Aplicar ajuste (" + productos(2) + ")"; show() starts it
// at 0 and updates it on each change.
QString textoAplicar(int n)
{
    return QStringLiteral("Aplicar ajuste (") + AjusteController::productos(n) + QLatin1Char(')');
}

// Opens the dialog for the signed-in user and returns its result: true after a successful send,
// false after Cancel, or whatever AppModal reports for other closes.
QCoro::Task<QVariant> show(QWidget *contexto, AmbitoRaiz &ambito)
{
    const SesionActual s = ambito.auth().state();
    const std::optional<qint64> idNegocio = ambito.auth().idNegocio();
    // Without a session or a business id, no dialog opens and an empty QVariant is returned.
    if (!s || !idNegocio)
        co_return QVariant();
    const SedeState &sedes = ambito.sede().state();
    const QList<QJsonObject> activas = sedes.activas();
    // The user's own branch first; otherwise the first active branch's id; otherwise none.
    std::optional<qint64> idSede = sedeUsuario(s);
    if (!idSede && !activas.isEmpty())
        idSede = lectura::entero(activas.first().value(QStringLiteral("id_sede")));

    auto *c = new AjusteController(ambito, *idNegocio, esMultisede(sedes), puedeElegirSede(s), activas, idSede);
    auto *cuerpo = new AjusteModalBody(*c);
    c->setParent(cuerpo);   // the controller lives exactly as long as the dialog
    QPointer<AjusteModalBody> pc(cuerpo);
    QPointer<AjusteController> ctrl(c);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"));
    cancelar->setObjectName(QStringLiteral("cancelarAjuste"));
    // The lambda returns a coroutine that is called at once with its pointers as parameters.
    // Parameters are copied into the coroutine frame, while a coroutine lambda's captures would
    // live only as long as the lambda object.
    cancelar->setOnPressedAsync([pc, ctrl]() -> QCoro::Task<> {
        return [](QPointer<AjusteModalBody> b, QPointer<AjusteController> k) -> QCoro::Task<> {
            if (!b || !k)
                co_return;
            const bool descartar = co_await confirmarDescarte(k, QPointer<QWidget>(b.data()));
            // Cancel closes with false only after the user confirms, or when there were no lines
            // to lose.
            if (descartar && b)
                AppModal::cerrar(b, false);
        }(pc, ctrl);
    });
    auto *aplicar = AppButton::primary(textoAplicar(0), {.icono = QStringLiteral("check")});
    aplicar->setObjectName(QStringLiteral("aplicarAjuste"));
    // Same pattern as Cancel: the pointers travel as coroutine parameters; enviar() closes the
    // dialog itself on success.
    aplicar->setOnPressedAsync([pc, ctrl]() -> QCoro::Task<> {
        return [](QPointer<AjusteModalBody> b, QPointer<AjusteController> k) -> QCoro::Task<> {
            if (b && k)
                co_await enviar(k, QPointer<QWidget>(b.data()));
        }(pc, ctrl);
    });
    // Disabled until there is at least one valid line; each changed signal updates the count in
    // the label and the enabled state.
    aplicar->setEnabled(false);
    QPointer<AppButton> pa(aplicar);
    QObject::connect(c, &AjusteController::changed, aplicar, [pa, ctrl] {
        if (!pa || !ctrl)
            return;
        const int n = ctrl->lineasValidasCount();
        pa->setText(textoAplicar(n));
        pa->setEnabled(n > 0);
        // The label's length changes with the count, so the button asks for a new layout size.
        pa->updateGeometry();
    });
    // Clicking outside does not close the dialog. Other close paths go through confirmarCierre,
    // which allows closing when the controller is gone and otherwise asks the same discard
    // question as Cancel.
    const QVariant r = co_await AppModal::show(contexto, QStringLiteral("Nuevo ajuste de inventario"), cuerpo,
                                               {.actions = {cancelar, aplicar},
                                                .barrierDismissible = false,
                                                .confirmarCierre = [ctrl, pc]() -> QCoro::Task<bool> {
                                                    return [](QPointer<AjusteController> k, QPointer<AjusteModalBody> b) -> QCoro::Task<bool> {
                                                        if (!k)
                                                            co_return true;
                                                        co_return co_await confirmarDescarte(k, QPointer<QWidget>(b.data()));
                                                    }(ctrl, pc);
                                                },
                                                .subtitle = QStringLiteral("Conteo y corrección de existencias"),
                                                .width = 920});
    // Passes on whatever the dialog closed with.
    co_return r;
}
}
