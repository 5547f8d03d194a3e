/*
 * Drives the debit-note dialog that adds charges to a sale. The constructor picks the default
 * collection method from how the sale was paid, along with the suggested tax rate and whether the
 * sale carries INC, and installs a retry panel. cargar fetches the reasons and builds the content
 * only on success. The content holds a growing list of charge rows in lineas_; each edit calls
 * actualizar, which revalidates the rows and recomputes the total from solicitud, so the total
 * counts only rows that would be sent. Non-credit sales choose how the charge is collected, while
 * credit sales always send "cxc".
 */
#include "widgets/dialogos/nota_debito_modal.h"

#include "services/notas_service.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "utils/tarifa_impuesto.h"
#include "widgets/dialogos/nota_comun.h"
#include "widgets/shared/app_aviso.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_fila_dato.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_opcion_radio.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// Stretch of the concept, quantity and value columns of a row.
constexpr int kAnchoConcepto = 3, kAnchoCantidad = 1, kAnchoValor = 2;
// Room of the remove button at the end of a row.
constexpr int kAnchoQuitar = 32;

// A collection method: the code sent, the radio label and its description.
struct OpcionCobro {
    QString metodo, etiqueta, descripcion;
};
const QList<OpcionCobro> &opcionesCobro()
{
    // The order of this list is also the order of the radios in cobro_, and actualizar matches
    // them by index.
    static const QList<OpcionCobro> o = {
        {QStringLiteral("efectivo"), QStringLiteral("Efectivo"), QStringLiteral("Entra a la caja abierta ahora mismo")},
        {QStringLiteral("no_efectivo"), QStringLiteral("Otro medio (tarjeta/transferencia)"), QStringLiteral("Se cobra fuera del sistema; no toca la caja")},
        {QStringLiteral("cxc"), QStringLiteral("Dejar pendiente"), QStringLiteral("Genera/aumenta una cuenta por cobrar del cliente")},
    };
    return o;
}
}

QCoro::Task<std::optional<bool>> NotaDebitoModal::show(QWidget *contexto, AmbitoRaiz &ambito, qint64 idNegocio, DocumentoVenta venta)
{
    // The subtitle is read from venta before it is moved into the dialog.
    const QString subtitulo = QStringLiteral("Cargo adicional sobre la venta ") + venta.numero();
    return abrir(contexto, new NotaDebitoModal(ambito, idNegocio, std::move(venta)),
                 {.crear = &AppButton::primary, .texto = QStringLiteral("Emitir nota débito"), .icono = QStringLiteral("plus-circle"),
                  .titulo = QStringLiteral("Nota débito"), .subtitulo = subtitulo, .ancho = 580});
}

NotaDebitoModal::NotaDebitoModal(AmbitoRaiz &ambito, qint64 idNegocio, DocumentoVenta venta, QWidget *parent)
    : ModalNota(ambito, idNegocio, std::move(venta), QStringLiteral("notaDebitoModal"), parent)
{
    // The default collection method follows the sale: "efectivo" for a cash sale, otherwise
    // "no_efectivo". A credit sale ignores it later.
    metodo_ = venta_.metodoEsEfectivo() ? QStringLiteral("efectivo") : QStringLiteral("no_efectivo");
    tarifaSugerida_ = tarifa_impuesto::tarifaSugeridaParaCargo(venta_.json);
    conInc_ = tarifa_impuesto::ventaConInc(venta_.json);
    // The retry reruns cargar only while the dialog still exists.
    QPointer<NotaDebitoModal> yo(this);
    auto *fallo = new AppLoadErrorPanel(
        [yo] {
            if (yo)
                yo->cargar();
        },
        QStringLiteral("No se pudieron cargar los motivos de la nota débito"),
        QStringLiteral("Sin el motivo la nota no se puede emitir. Verifica tu conexión e inténtalo de nuevo."), this);
    fallo->setObjectName(QStringLiteral("falloMotivos"));
    setPanelFallo(fallo);
    actualizar();
}

QCoro::Task<> NotaDebitoModal::cargar()
{
    QPointer<NotaDebitoModal> yo(this);
    carga_ = EstadoCarga::cargando();
    actualizar();
    std::optional<QList<MotivoNota>> motivos = co_await NotaDebitoService::fetchMotivos();
    if (!yo)
        co_return;
    // The load state follows the optional directly. On failure, the content is not rebuilt.
    carga_ = EstadoCarga::de(motivos);
    if (motivos) {
        motivos_ = std::move(*motivos);
        construirContenido();
    }
    actualizar();
}

void NotaDebitoModal::construirContenido()
{
    QVBoxLayout *col = nuevoContenido();
    agregarAvisoDian(col, QStringLiteral("La factura no fue emitida electrónicamente: la nota se registra como documento interno."));

    col->addWidget(nota_comun::seccion(QStringLiteral("CONCEPTOS A COBRAR"), contenido_));
    // The column headings, once above the rows.
    auto *cabecera = new QHBoxLayout;
    cabecera->setSpacing(8);
    // The heading stretches and the trailing kAnchoQuitar spacing match those of each row, so the
    // headings line up with the fields.
    const auto titulo = [this](const QString &t) { return AppType::etiqueta(t, AppTextStyle::label, nullptr, contenido_); };
    cabecera->addWidget(titulo(QStringLiteral("Concepto")), kAnchoConcepto);
    cabecera->addWidget(titulo(QStringLiteral("Cant.")), kAnchoCantidad);
    cabecera->addWidget(titulo(QStringLiteral("Valor (con impuesto)")), kAnchoValor);
    cabecera->addSpacing(kAnchoQuitar);
    col->addLayout(cabecera);
    filas_ = new QVBoxLayout;
    filas_->setSpacing(12);
    col->addLayout(filas_);
    // The list starts with one row. agregarLinea does nothing before filas_ exists, which is why
    // filas_ is created first.
    agregarLinea();
    auto *agregar = AppButton::ghost(QStringLiteral("Agregar concepto"), {.icono = QStringLiteral("plus"), .onPressed = [this] { agregarLinea(); },
                                                                          .small = true});
    agregar->setObjectName(QStringLiteral("agregarConcepto"));
    col->addWidget(agregar, 0, Qt::AlignLeft);

    motivoCampo_ = nota_comun::campoMotivo(motivos_, motivo_, contenido_);
    connect(motivoCampo_, &AppDropdownField::changed, this, [this](const QVariant &v) { setMotivo(v.toString()); });
    col->addWidget(motivoCampo_);

    agregarObservacion(col, QStringLiteral("Detalle del cargo adicional"));

    // On credit, only a notice is shown and cobro_ stays empty, so actualizar selects nothing and
    // solicitud sends "cxc".
    if (esCredito()) {
        auto *credito = new AppAviso(QStringLiteral("Venta a crédito: el cargo se suma a la cuenta por cobrar del cliente."),
                                     AppAviso::Tono::neutro, contenido_);
        credito->setObjectName(QStringLiteral("avisoCredito"));
        col->addWidget(credito);
    } else {
        col->addWidget(nota_comun::seccion(QStringLiteral("¿CÓMO SE COBRA ESTE CARGO?"), contenido_));
        for (const OpcionCobro &o : opcionesCobro()) {
            // The method string is captured by copy, so each radio sets its own code.
            auto *op = new AppOpcionRadio(o.etiqueta, o.descripcion, [this, m = o.metodo] { setMetodoCobro(m); }, contenido_);
            op->setObjectName(QStringLiteral("cobro_") + o.metodo);
            col->addWidget(op);
            cobro_.append(op);
        }
    }

    col->addWidget(new AppDivisor(contenido_));
    totalFila_ = new AppFilaDato(QStringLiteral("TOTAL A COBRAR"), QString(),
                                 {.rol = &OrvaneColors::accent, .grande = true, .nombre = QStringLiteral("totalCobrar")}, contenido_);
    col->addWidget(totalFila_);
}

void NotaDebitoModal::agregarLinea()
{
    // Rows can only be added once the content, and with it filas_, exists.
    if (!filas_)
        return;
    LineaCargo l;
    // Each new row starts at the suggested rate from the sale.
    l.tarifa = tarifaSugerida_;
    l.fila = new QWidget(contenido_);
    l.fila->setObjectName(QStringLiteral("lineaCargo"));
    auto *col = new QVBoxLayout(l.fila);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto *campos = new QHBoxLayout;
    campos->setSpacing(8);
    l.concepto = new AppTextField(QString(), QStringLiteral("Concepto del cargo"), l.fila);
    l.concepto->setObjectName(QStringLiteral("conceptoCargo"));
    l.cantidad = new AppTextField(QString(), QString(), l.fila);
    l.cantidad->setObjectName(QStringLiteral("cantidadCargo"));
    // Quantity starts at 1, so a row needs only a concept and a value to be sent.
    l.cantidad->setText(QStringLiteral("1"));
    l.cantidad->setKeyboardType(Qt::ImhFormattedNumbersOnly);
    // The quantity field of every document: a typed "." is the decimal comma (1.5 is 1,5, never 15).
    l.cantidad->setInputFormatters({cantidad::CantidadInputFormatter{}});
    l.valor = new AppTextField(QString(), QStringLiteral("0"), l.fila);
    l.valor->setObjectName(QStringLiteral("valorCargo"));
    l.valor->setKeyboardType(Qt::ImhDigitsOnly);
    l.valor->setInputFormatters({moneda::MonedaInputFormatter{}});
    connect(l.valor, &AppTextField::changed, this, [this] { actualizar(); });
    // A row with a value but no concept is not sent: its concept field says so.
    QPointer<AppTextField> valor(l.valor);
    l.concepto->setValidator([valor](const QString &texto) {
        // The error appears only when the value parses above zero and the concept is blank. An
        // empty or zero value never complains.
        const bool conValor = valor && moneda::parseMoneda(valor->text()).value_or(Dinero()) > Dinero();
        return conValor && texto.trimmed().isEmpty() ? QStringLiteral("Escribe el concepto del cargo") : QString();
    });
    connect(l.concepto, &AppTextField::changed, this, [this] { actualizar(); });
    connect(l.cantidad, &AppTextField::changed, this, [this] { actualizar(); });
    QWidget *fila = l.fila;
    l.quitar = OrvanePressable::botonIcono({.icono = QStringLiteral("trash"), .tam = 16, .color = &OrvaneColors::danger,
                                            .tinte = &OrvaneColors::danger, .tooltip = QStringLiteral("Quitar"), .onTap = [this, fila] {
                                                for (int i = 0; i < lineas_.size(); ++i)
                                                    if (lineas_.at(i).fila == fila)
                                                        quitarLinea(i);
                                            }},
                                           l.fila);
    l.quitar->setObjectName(QStringLiteral("quitarConcepto"));
    l.quitar->setEtiquetaAccesible(QStringLiteral("Quitar concepto"));
    l.quitar->setFixedWidth(kAnchoQuitar);
    campos->addWidget(l.concepto, kAnchoConcepto);
    campos->addWidget(l.cantidad, kAnchoCantidad);
    campos->addWidget(l.valor, kAnchoValor);
    campos->addWidget(l.quitar, 0, Qt::AlignVCenter);
    col->addLayout(campos);
    l.impuesto = new AppDropdownField(QStringLiteral("Impuesto"), QString(), l.fila);
    l.impuesto->setObjectName(QStringLiteral("impuestoCargo"));
    OpcionesDropdown opciones;
    // The flag passed is true when the sale has INC or the row's rate is already kInc8.
    for (const auto &[clave, etiqueta] : tarifa_impuesto::opcionesTarifa(conInc_ || l.tarifa == tarifa_impuesto::kInc8))
        opciones.append({clave, etiqueta});
    l.impuesto->setOptions(opciones);
    l.impuesto->setValue(l.tarifa);
    // As with removal, the row is found by its widget, so the index stays right after rows are
    // removed.
    connect(l.impuesto, &AppDropdownField::changed, this, [this, fila](const QVariant &v) {
        for (int i = 0; i < lineas_.size(); ++i)
            if (lineas_.at(i).fila == fila)
                setTarifa(i, v.toString());
    });
    auto *impuesto = new QHBoxLayout;
    impuesto->addWidget(l.impuesto, kAnchoConcepto);
    // The stretch and spacing repeat the row's proportions, keeping the tax dropdown under the
    // concept column.
    impuesto->addStretch(kAnchoCantidad + kAnchoValor);
    impuesto->addSpacing(kAnchoQuitar);
    col->addLayout(impuesto);
    filas_->addWidget(l.fila);
    lineas_.append(l);
    actualizar();
}

void NotaDebitoModal::quitarLinea(int indice)
{
    // The last remaining row can never be removed; invalid indexes are ignored.
    if (lineas_.size() <= 1 || indice < 0 || indice >= lineas_.size())
        return;
    const LineaCargo l = lineas_.takeAt(indice);
    // The row is hidden at once, and deletion is deferred because the call comes from the row's
    // own remove button.
    l.fila->hide();
    l.fila->deleteLater();
    actualizar();
}

void NotaDebitoModal::setTarifa(int indice, const QString &tarifa)
{
    if (indice < 0 || indice >= lineas_.size())
        return;
    lineas_[indice].tarifa = tarifa;
    // The dropdown is updated too, so a call from code and a pick by the user leave the same
    // state.
    lineas_[indice].impuesto->setValue(tarifa);
    actualizar();
}

void NotaDebitoModal::setMotivo(const QString &codigo)
{
    motivo_ = codigo;
    if (motivoCampo_)
        motivoCampo_->setValue(codigo);
    actualizar();
}

void NotaDebitoModal::setMetodoCobro(const QString &metodo)
{
    metodo_ = metodo;
    actualizar();
}

// Text that does not parse counts as 0, and solicitud then skips the row.
double NotaDebitoModal::cantidadDe(const QString &texto) { return cantidad::parseCantidad(texto).value_or(0); }

Dinero NotaDebitoModal::totalCargo() const
{
    // What is sent, and only that: a row the request leaves out adds nothing.
    Dinero t;
    for (const SolicitudNotaDebito::Item &i : solicitud().items)
        t += i.valorTotal;
    return t;
}

SolicitudNotaDebito NotaDebitoModal::solicitud() const
{
    SolicitudNotaDebito s;
    s.idNegocio = idNegocio_;
    s.idVenta = venta_.json.value(QStringLiteral("id_venta"));
    s.motivoCodigo = motivo_;
    s.motivoDescripcion = observacion_ ? observacion_->text() : QString();
    // A credit sale always sends "cxc", whatever metodo_ holds.
    s.metodoCobro = esCredito() ? QStringLiteral("cxc") : metodo_;
    for (const LineaCargo &l : lineas_) {
        const QString concepto = l.concepto->text().trimmed();
        const double cantidad = cantidadDe(l.cantidad->text());
        const Dinero valor = moneda::parseMoneda(l.valor->text()).value_or(Dinero());
        // A row is skipped when its concept is blank, its quantity is not above 0 (which includes
        // NaN), or its value is not positive. Example: concept "Flete", quantity "0" is left out.
        if (concepto.isEmpty() || !(cantidad > 0) || valor <= Dinero())
            continue;
        // Rate kInc8 is sent as tax "INC" and every other rate as "IVA", with the numeric rate
        // from tasaDeTarifa.
        const bool inc = l.tarifa == tarifa_impuesto::kInc8;
        s.items.append({concepto, cantidad, valor, inc ? QStringLiteral("INC") : QStringLiteral("IVA"), tarifa_impuesto::tasaDeTarifa(l.tarifa)});
    }
    return s;
}

void NotaDebitoModal::actualizar()
{
    mostrarCarga();
    for (const LineaCargo &l : lineas_) {
        // Removal is enabled only while more than one row exists, the same rule quitarLinea
        // enforces. Concepts are revalidated because a value edit can change their error.
        nota_comun::activar(l.quitar, lineas_.size() > 1, &OrvaneColors::danger);
        l.concepto->validar();
    }
    for (int i = 0; i < cobro_.size(); ++i)
        cobro_.at(i)->setSeleccionada(opcionesCobro().at(i).metodo == metodo_);
    if (totalFila_)
        totalFila_->setValor(moneda::formatoMoneda(totalCargo()));
    emit actualizado();
}

ModalNota::Envio NotaDebitoModal::envio() const
{
    // The send lambda captures the snapshot the body came from. A request with no valid row
    // returns the "complete a concept" message instead.
    const SolicitudNotaDebito s = solicitud();
    return {.cuerpo = s.toJson(),
            .enviar = [s](QString clave) { return NotaDebitoService::crear(s, clave); },
            .nadaQueEnviar = s.items.isEmpty() ? QStringLiteral("Completa al menos un concepto con cantidad y valor") : QString(),
            .registrada = QStringLiteral("Nota débito registrada"),
            .conMensajeEmision = true};
}
