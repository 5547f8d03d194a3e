/*
 * Drives the "Anular venta" credit-note dialog, from loading through choosing quantities to the
 * body it sends. The static show builds a NotaCreditoModal and opens it through abrir. The
 * constructor installs a failure panel whose "Reintentar" reruns cargar. cargar reads the reasons
 * and the earlier notes, derives the creditable items, seeds one chosen quantity per item and
 * builds the content. After that, each control changes state through a setter, and the setter
 * calls actualizar to bring every widget in line and emit actualizado. envio turns solicitud into
 * the body and send call the base class uses.
 */
#include "widgets/dialogos/nota_credito_modal.h"

#include "services/notas_service.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "widgets/dialogos/nota_comun.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_caja_tono.h"
#include "widgets/shared/app_fila_dato.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_opcion.h"
#include "widgets/shared/app_opcion_radio.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

using nota_credito::ItemAcreditable;
using nota_credito::kTolerancia;

namespace {
QString dinero(Dinero d) { return moneda::formatoMoneda(d); }

// One of the two mode buttons ("Anular todo", "Parcial"): filled while chosen. A press runs its
// action even when it is chosen already ("Parcial" then turns concept "2" into "1" again).
class BotonModo : public AppOpcion {
public:
    // The expanding horizontal policy, together with the stretch of 1 each gets in
    // construirContenido, splits the row evenly between the two mode buttons.
    BotonModo(const QString &texto, std::function<void()> alElegir, QWidget *padre) : AppOpcion(std::move(alElegir), padre), texto_(texto)
    {
        setAccessibleName(texto);
        setMinimumHeight(38);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(AppType::fuente(AppTextStyle::title));
        // Text width plus 32 of padding; height is at least 38. Example: text 100 wide and 20 high
        // gives 132 by 38.
        return {fm.horizontalAdvance(texto_) + 32, std::max(38, fm.height() + 18)};
    }

protected:
    // Chosen: accent fill and border, with bold white text. Otherwise: surfaceAlt fill and
    // demi-bold text2, with the stronger border only while focused.
    void paintEvent(QPaintEvent *) override
    {
        const OrvaneColors &c = OrvaneColors::c();
        const bool sel = seleccionada();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath borde;
        // The half-pixel inset puts the 1-pixel pen on pixel centres, so the antialiased border is
        // not clipped at the widget edge.
        borde.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
        p.fillPath(borde, sel ? c.accent : c.surfaceAlt);
        p.setPen(QPen(sel ? c.accent : (hasFocus() ? c.borderStrong : c.border), 1));
        p.drawPath(borde);
        QFont f = AppType::fuente(AppTextStyle::title);
        f.setWeight(sel ? QFont::Bold : QFont::DemiBold);
        p.setFont(f);
        p.setPen(sel ? QColor(Qt::white) : c.text2);
        p.drawText(rect(), Qt::AlignCenter, texto_);
    }

private:
    QString texto_;
};
}

// The quantity stepper of an item in partial mode: one unit less or more, within [0, what is
// available]; the last step up reaches the available quantity when it is not a whole number.
class StepperCantidad : public QWidget {
public:
    // A tap stores nothing itself. It passes the clamped new value to alCambiar_, and the shown
    // value only changes when the owner calls fijar back.
    StepperCantidad(std::function<void(double)> alCambiar, QWidget *padre) : QWidget(padre), alCambiar_(std::move(alCambiar))
    {
        setObjectName(QStringLiteral("stepperCantidad"));
        setMinimumWidth(96);
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        // Clamped into [0, maximo_]. Example: 0.5 steps down to 0, not -0.5.
        menos_ = OrvanePressable::botonIcono({.icono = QStringLiteral("minus"), .estilo = EstiloIcono::bold, .tam = 14,
                                              .tooltip = QStringLiteral("Disminuir cantidad"),
                                              .onTap = [this] { alCambiar_(std::clamp(valor_ - 1, 0.0, maximo_)); }},
                                             this);
        menos_->setObjectName(QStringLiteral("disminuir"));
        // Example: at 2 of an available 2.5, one step up gives 3, which clamps to 2.5.
        mas_ = OrvanePressable::botonIcono({.icono = QStringLiteral("plus"), .estilo = EstiloIcono::bold, .tam = 14,
                                            .tooltip = QStringLiteral("Aumentar cantidad"),
                                            .onTap = [this] { alCambiar_(std::clamp(valor_ + 1, 0.0, maximo_)); }},
                                           this);
        mas_->setObjectName(QStringLiteral("aumentar"));
        valorTexto_ = AppType::etiqueta(QString(), AppTextStyle::title, nullptr, this);
        valorTexto_->setObjectName(QStringLiteral("valorStepper"));
        valorTexto_->setAlignment(Qt::AlignCenter);
        h->addWidget(menos_);
        h->addWidget(valorTexto_, 1);
        h->addWidget(mas_);
    }
    // Stores the value and limit the next tap uses. Each button is enabled only while it is more
    // than kTolerancia from its end, so a floating remainder just short of the limit does not
    // leave "+" active.
    void fijar(double unidades, double maximo)
    {
        valor_ = unidades;
        maximo_ = maximo;
        valorTexto_->setText(cantidad::formatearCantidad(unidades));
        nota_comun::activar(menos_, unidades > kTolerancia, &OrvaneColors::text2);
        nota_comun::activar(mas_, unidades < maximo - kTolerancia, &OrvaneColors::text2);
    }

private:
    std::function<void(double)> alCambiar_;
    // Both stay 0 until the first fijar, so a tap before then reports 0.
    double valor_ = 0, maximo_ = 0;
    OrvanePressable *menos_, *mas_;
    QLabel *valorTexto_;
};

// The subtitle is built before venta is moved into the new dialog; after the move, venta can no
// longer be read.
QCoro::Task<std::optional<bool>> NotaCreditoModal::show(QWidget *contexto, AmbitoRaiz &ambito, qint64 idNegocio, DocumentoVenta venta)
{
    const QString subtitulo = QStringLiteral("Venta ") + venta.numero();
    return abrir(contexto, new NotaCreditoModal(ambito, idNegocio, std::move(venta)),
                 {.crear = &AppButton::danger, .texto = QStringLiteral("Anular venta"), .icono = QStringLiteral("minus-circle"),
                  .titulo = QStringLiteral("Anular venta"), .subtitulo = subtitulo, .ancho = 560});
}

// State starts with the header defaults: total mode, reason "2", refund in cash. No content exists
// until cargar succeeds.
NotaCreditoModal::NotaCreditoModal(AmbitoRaiz &ambito, qint64 idNegocio, DocumentoVenta venta, QWidget *parent)
    : ModalNota(ambito, idNegocio, std::move(venta), QStringLiteral("notaCreditoModal"), parent)
{
    // A failed read of what earlier notes credited: nothing is offered until a read works.
    auto *fallo = new AppCajaTono(&OrvaneColors::danger, this, AppCajaTono::Direccion::columna);
    fallo->setObjectName(QStringLiteral("falloNotasVenta"));
    auto *fila = new QHBoxLayout;
    fila->setSpacing(10);
    fila->addWidget(new AppIconView(QStringLiteral("warning-circle"), 18, &OrvaneColors::danger, fallo), 0, Qt::AlignTop);
    textoFallo_ = AppType::etiqueta(QString(), AppTextStyle::body, &OrvaneColors::text1, fallo);
    textoFallo_->setObjectName(QStringLiteral("textoFallo"));
    textoFallo_->setWordWrap(true);
    fila->addWidget(textoFallo_, 1);
    fallo->contenido()->addLayout(fila);
    // The retry holds a guarded pointer, so a press after the dialog is destroyed does nothing
    // instead of reaching a deleted object.
    QPointer<NotaCreditoModal> yo(this);
    auto *reintentar = AppButton::secondary(QStringLiteral("Reintentar"), {.icono = QStringLiteral("arrow-clockwise"),
                                                                           .onPressedAsync = [yo]() -> QCoro::Task<> {
                                                                               if (yo)
                                                                                   co_await yo->cargar();
                                                                           },
                                                                           .small = true});
    reintentar->setObjectName(QStringLiteral("reintentarNotas"));
    fallo->contenido()->addWidget(reintentar, 0, Qt::AlignLeft);
    // The failure panel is handed to ModalNota, which owns how and when it is displayed.
    setPanelFallo(fallo);
    actualizar();
}

// ---- loading ----------------------------------------------------------------------------------------

QCoro::Task<> NotaCreditoModal::cargar()
{
    QPointer<NotaCreditoModal> yo(this);
    // The loading state is published before the first await, so the dialog never shows a stale
    // result while the reads are pending.
    carga_ = EstadoCarga::cargando();
    actualizar();
    // A sale without an id queries id 0.
    const qint64 idVenta = venta_.idVenta().value_or(0);
    std::optional<QList<MotivoNota>> motivos = co_await NotaCreditoService::fetchMotivos();
    // The dialog can be closed while the read is pending. Without this check, the code below would
    // touch members of a deleted object.
    if (!yo)
        co_return;
    // The two reads run one after the other. The notes are fetched even when the reasons failed.
    const std::optional<NotasDeVenta> notas = co_await NotaCreditoService::fetchNotasDeVenta(idVenta);
    if (!yo)
        co_return;
    // When both reads fail, the notes message is the one shown.
    if (!notas || !motivos) {
        // Without either read nothing is offered: no quantities, and no empty choice of reason.
        textoFallo_->setText(!notas ? QStringLiteral("No se pudo consultar lo que ya se devolvió de esta venta. Sin ese dato no se puede "
                                                     "calcular qué queda por devolver: vuelve a intentarlo.")
                                    : QStringLiteral("No se pudieron cargar los motivos de la nota crédito. Sin el motivo la nota no se "
                                                     "puede registrar: vuelve a intentarlo."));
        // The failed state carries the same text the panel shows.
        carga_ = EstadoCarga::fallida(textoFallo_->text());
        actualizar();
        co_return;
    }
    motivos_ = std::move(*motivos);
    // Items are recomputed from the sale and all earlier notes on every successful load, replacing
    // any earlier list.
    items_ = nota_credito::itemsAcreditables(venta_, *notas);
    elegidas_.clear();
    // elegidas_ is rebuilt with the same length and order as items_, which every index-based
    // method relies on. Total mode seeds each item with its full available quantity; partial mode
    // seeds 0.
    for (const ItemAcreditable &i : items_)
        elegidas_.append(total_ ? i.disponible : 0.0);
    carga_ = EstadoCarga::cargada();
    // The content is built before actualizar, so the row widgets exist when their texts are
    // filled.
    construirContenido();
    actualizar();
}

void NotaCreditoModal::construirContenido()
{
    // The widget lists and pointers are reset together with the new content, so actualizar never
    // writes to widgets of an earlier build.
    filas_.clear();
    modos_.clear();
    reembolso_.clear();
    QVBoxLayout *col = nuevoContenido();
    valorFila_ = retenidoFila_ = devolverFila_ = nullptr;
    motivoCampo_ = nullptr;

    // With nothing left, only this message is shown. modos_, filas_ and the totals stay empty or
    // null, actualizar skips them, and solicitud has no items, so envio reports nothing to send.
    if (items_.isEmpty()) {
        auto *agotada = AppType::etiqueta(QStringLiteral("Esta factura ya fue acreditada por completo. No quedan líneas por devolver."),
                                          AppTextStyle::body, &OrvaneColors::text2, contenido_);
        agotada->setObjectName(QStringLiteral("ventaAcreditada"));
        agotada->setWordWrap(true);
        col->addWidget(agotada);
        return;
    }

    agregarAvisoDian(col, QStringLiteral("La factura no fue emitida electrónicamente: la nota se registra como documento interno (sin "
                                         "transmisión a la DIAN)."));

    auto *modos = new QHBoxLayout;
    modos->setSpacing(8);
    auto *todo = new BotonModo(QStringLiteral("Anular todo"), [this] { anularTodo(); }, contenido_);
    todo->setObjectName(QStringLiteral("modoTotal"));
    auto *parte = new BotonModo(QStringLiteral("Parcial"), [this] { parcial(); }, contenido_);
    parte->setObjectName(QStringLiteral("modoParcial"));
    modos->addWidget(todo, 1);
    modos->addWidget(parte, 1);
    modos_ = {todo, parte};
    col->addLayout(modos);

    col->addWidget(nota_comun::seccion(QStringLiteral("LÍNEAS A DEVOLVER"), contenido_));
    auto *lineas = new QVBoxLayout;
    lineas->setSpacing(0);
    // Divisors go only between rows. construirFila appends to filas_ in item order, so filas_[i]
    // describes items_[i].
    for (int i = 0; i < items_.size(); ++i) {
        if (i > 0)
            lineas->addWidget(new AppDivisor(contenido_));
        lineas->addWidget(construirFila(i));
    }
    col->addLayout(lineas);

    // The dropdown starts at motivo_; each change goes through setMotivo.
    motivoCampo_ = nota_comun::campoMotivo(motivos_, motivo_, contenido_);
    connect(motivoCampo_, &AppDropdownField::changed, this, [this](const QVariant &v) { setMotivo(v.toString()); });
    col->addWidget(motivoCampo_);

    agregarObservacion(col, QStringLiteral("Detalle del motivo de la devolución"));

    // The refund choice appears only when yaAbonado has a value, which happens only on credit
    // sales.
    if (yaAbonado())
        col->addWidget(construirReembolso());

    col->addWidget(new AppDivisor(contenido_));
    auto *totales = new QVBoxLayout;
    totales->setSpacing(2);
    // These rows are created empty; actualizar writes their amounts.
    valorFila_ = new AppFilaDato(QStringLiteral("Valor de la nota"), QString(), {.nombre = QStringLiteral("valorNota")}, contenido_);
    retenidoFila_ = new AppFilaDato(QStringLiteral("− Retenciones (no se devuelven)"), QString(),
                                    {.rol = &OrvaneColors::danger, .nombre = QStringLiteral("retencionesNota")}, contenido_);
    devolverFila_ = new AppFilaDato(QStringLiteral("TOTAL A DEVOLVER"), QString(),
                                    {.rol = &OrvaneColors::accent, .grande = true, .nombre = QStringLiteral("totalDevolver")}, contenido_);
    totales->addWidget(valorFila_);
    totales->addWidget(retenidoFila_);
    totales->addWidget(devolverFila_);
    col->addLayout(totales);
}

// The stepper captures its item index, so its changes reach setCantidad for that item.
QWidget *NotaCreditoModal::construirFila(int indice)
{
    const ItemAcreditable &item = items_.at(indice);
    auto *fila = new QWidget(contenido_);
    fila->setObjectName(QStringLiteral("item_%1").arg(item.clave()));
    auto *h = new QHBoxLayout(fila);
    h->setContentsMargins(0, 8, 0, 8);
    h->setSpacing(12);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    auto *nombre = AppType::etiqueta(item.nombre, AppTextStyle::title, nullptr, fila);
    nombre->setWordWrap(true);
    textos->addWidget(nombre);
    auto *disponible = AppType::etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::text2, fila);
    disponible->setObjectName(QStringLiteral("disponible"));
    disponible->setWordWrap(true);
    textos->addWidget(disponible);
    h->addLayout(textos, 1);
    auto *cantidadTexto = AppType::etiqueta(QString(), AppTextStyle::title, nullptr, fila);
    cantidadTexto->setObjectName(QStringLiteral("cantidadTotal"));
    cantidadTexto->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(cantidadTexto, 0, Qt::AlignVCenter);
    auto *stepper = new StepperCantidad([this, indice](double q) { setCantidad(indice, q); }, fila);
    h->addWidget(stepper, 0, Qt::AlignVCenter);
    // The order of the three widgets matches VistaFila.
    filas_.append({disponible, cantidadTexto, stepper});
    return fila;
}

QWidget *NotaCreditoModal::construirReembolso()
{
    auto *caja = new QWidget(contenido_);
    caja->setObjectName(QStringLiteral("reembolsoAbonos"));
    auto *col = new QVBoxLayout(caja);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    // The value_or only feeds the text; this box is built only when yaAbonado holds a value.
    auto *pagado = AppType::etiqueta(QStringLiteral("El cliente ya había pagado %1 de esta venta.").arg(dinero(yaAbonado().value_or(Dinero()))),
                                     AppTextStyle::title, nullptr, caja);
    pagado->setObjectName(QStringLiteral("yaPagado"));
    pagado->setWordWrap(true);
    col->addWidget(pagado);
    auto *como = AppType::etiqueta(QStringLiteral("Lo que la anulación supere de lo que aún debe se le devuelve. ¿Cómo?"), AppTextStyle::body,
                                   &OrvaneColors::text2, caja);
    como->setWordWrap(true);
    col->addWidget(como);
    auto *efectivo = new AppOpcionRadio(QStringLiteral("En efectivo, de mi caja (sale en el arqueo)"), QString(),
                                        [this] { setReembolsoEnEfectivo(true); }, caja);
    efectivo->setObjectName(QStringLiteral("reembolsoEfectivo"));
    auto *otro = new AppOpcionRadio(QStringLiteral("Por otro medio (transferencia, abono a otra compra…)"), QString(),
                                    [this] { setReembolsoEnEfectivo(false); }, caja);
    otro->setObjectName(QStringLiteral("reembolsoOtro"));
    col->addWidget(efectivo);
    col->addWidget(otro);
    // actualizar treats index 0 as the cash refund, so the cash radio must stay first.
    reembolso_ = {efectivo, otro};
    return caja;
}

// ---- state ------------------------------------------------------------------------------------------

Dinero NotaCreditoModal::valorNota() const
{
    // The note's value is the sum of valorDe over every item at its chosen quantity. QList::value
    // yields 0 for an index past the end of elegidas_.
    Dinero v;
    for (int i = 0; i < items_.size(); ++i)
        v += nota_credito::valorDe(items_.at(i), elegidas_.value(i));
    return v;
}

// The withholdings are recomputed from the current value on every call, so they follow each change
// of quantity.
Dinero NotaCreditoModal::retenido() const { return nota_credito::retencionesDeLaNota(venta_, valorNota()); }

// On a sale that is not on credit this is empty, whatever was paid.
std::optional<Dinero> NotaCreditoModal::yaAbonado() const { return venta_.esCredito() ? venta_.yaPagado() : std::nullopt; }

SolicitudNotaCredito NotaCreditoModal::solicitud() const
{
    SolicitudNotaCredito s;
    s.idNegocio = idNegocio_;
    // The id is taken from the raw "id_venta" JSON value.
    s.idVenta = venta_.json.value(QStringLiteral("id_venta"));
    s.tipo = total_ ? QStringLiteral("total") : QStringLiteral("parcial");
    s.motivoCodigo = motivo_;
    s.motivoDescripcion = observacion_ ? observacion_->text() : QString();
    // Only quantities above kTolerancia are sent, each with its item type and id. A partial note
    // with every stepper at 0 therefore has no items.
    for (int i = 0; i < items_.size(); ++i)
        if (elegidas_.value(i) > kTolerancia)
            s.items.append({items_.at(i).tipoItem, items_.at(i).id, elegidas_.value(i)});
    if (yaAbonado())
        s.reembolsoAbonos = reembolsoEfectivo_ ? QStringLiteral("efectivo") : QStringLiteral("otro");
    return s;
}

// Forces reason "2" and sets each quantity to its full available amount. This indexes elegidas_
// directly, so it depends on cargar having sized it to items_.
void NotaCreditoModal::anularTodo()
{
    total_ = true;
    motivo_ = QStringLiteral("2");
    for (int i = 0; i < items_.size(); ++i)
        elegidas_[i] = items_.at(i).disponible;
    actualizar();
}

void NotaCreditoModal::parcial()
{
    // Quantities reset only when leaving total mode. A press while already partial keeps the
    // stepper values.
    if (total_)
        std::fill(elegidas_.begin(), elegidas_.end(), 0.0);
    total_ = false;
    // Only reason "2" is replaced; any other reason the user picked survives the switch.
    if (motivo_ == QStringLiteral("2"))
        motivo_ = QStringLiteral("1");
    actualizar();
}

void NotaCreditoModal::setCantidad(int indice, double cantidad)
{
    // An out-of-range index is ignored without a refresh.
    if (indice < 0 || indice >= items_.size())
        return;
    // Example: 5 with 3 available stores 3, and -1 stores 0.
    elegidas_[indice] = std::clamp(cantidad, 0.0, items_.at(indice).disponible);
    actualizar();
}

void NotaCreditoModal::setMotivo(const QString &codigo)
{
    motivo_ = codigo;
    actualizar();
}

void NotaCreditoModal::setReembolsoEnEfectivo(bool efectivo)
{
    reembolsoEfectivo_ = efectivo;
    actualizar();
}

void NotaCreditoModal::actualizar()
{
    // mostrarCarga runs first in every state. The widget sync below needs a finished load and
    // built content.
    mostrarCarga();
    if (principal_)
        principal_->setText(total_ ? QStringLiteral("Anular venta") : QStringLiteral("Anular parcialmente"));
    if (carga_.lista() && contenido_) {
        // modos_ is empty when nothing is left to credit.
        if (modos_.size() == 2) {
            static_cast<AppOpcion *>(modos_.at(0))->setSeleccionada(total_);
            static_cast<AppOpcion *>(modos_.at(1))->setSeleccionada(!total_);
        }
        for (int i = 0; i < filas_.size(); ++i) {
            const ItemAcreditable &item = items_.at(i);
            const double q = elegidas_.value(i);
            const Dinero valorElegido = nota_credito::valorDe(item, q);
            filas_[i].disponible->setText(QStringLiteral("Disponible: ") + cantidad::formatearCantidad(item.disponible) + QStringLiteral(" · ")
                                          + dinero(valorElegido));
            filas_[i].cantidad->setText(QStringLiteral("x") + cantidad::formatearCantidad(q));
            // Total mode shows the fixed "x quantity" label; partial mode shows the stepper in its
            // place.
            filas_[i].cantidad->setVisible(total_);
            filas_[i].stepper->fijar(q, item.disponible);
            filas_[i].stepper->setVisible(!total_);
        }
        if (motivoCampo_)
            motivoCampo_->setValue(motivo_);
        for (int i = 0; i < reembolso_.size(); ++i)
            reembolso_.at(i)->setSeleccionada((i == 0) == reembolsoEfectivo_);
        if (valorFila_) {
            const Dinero valor = valorNota();
            const Dinero ret = retenido();
            valorFila_->setValor(dinero(valor));
            retenidoFila_->setValor(QStringLiteral("- ") + dinero(ret));
            // The value and withholding rows appear only when something is withheld. Otherwise the
            // total to return equals the value and stands alone. Example: 100000 with 2500
            // withheld shows 97500 to return.
            valorFila_->setVisible(ret > Dinero());
            retenidoFila_->setVisible(ret > Dinero());
            devolverFila_->setValor(dinero(valor - ret));
        }
    }
    // Emitted on every call, including while loading or failed.
    emit actualizado();
}

// ---- saving -----------------------------------------------------------------------------------------

ModalNota::Envio NotaCreditoModal::envio() const
{
    // The send lambda captures the same snapshot the body is built from, so what is sent matches
    // that body. An empty item list yields the "select a line" message instead.
    const SolicitudNotaCredito s = solicitud();
    return {.cuerpo = s.toJson(),
            .enviar = [s](QString clave) { return NotaCreditoService::crear(s, clave); },
            .nadaQueEnviar = s.items.isEmpty() ? QStringLiteral("Selecciona al menos una línea a devolver") : QString(),
            .registrada = QStringLiteral("Nota crédito registrada"),
            .conMensajeEmision = false};
}
