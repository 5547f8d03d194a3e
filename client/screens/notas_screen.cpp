/*
 * Builds the credit and debit note list screens from one class, chosen by ClaseNota. textos
 * supplies each kind's labels, list name and total colour, and configLista wires the remote list
 * to NotasService::listar for that kind. The constructor hands both to PantallaLista, registers
 * the cell reader, row ids, the row-click handler and the state callback, and calls iniciar only
 * after all of them are set. A row click opens verDetalle. When that dialog closes with the retry
 * result, reintentar sends the note again and reloads the list.
 */
#include "screens/notas_screen.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/notas_service.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/fechas.h"
#include "utils/moneda.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_caja_tono.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_fila_dato.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/orvane_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Per-kind wording. lista is the name passed both to ListaRemota::de in listaEn and to
// PantallaLista as nombreLista. rolTotal colours the total row of the detail.
struct Textos {
    QString lista, titulo, subtitulo, kpiPagina, vacio, sinCodigo, total;
    RolColor rolTotal;
};

// Both tables are function-local statics built on first use. Any value other than
// ClaseNota::credito gets the debit texts.
const Textos &textos(ClaseNota clase)
{
    static const Textos credito{QStringLiteral("notas_credito"),        QStringLiteral("Notas crédito"),
                                QStringLiteral("Devoluciones y anulaciones de facturas"), QStringLiteral("Acreditado (página)"),
                                QStringLiteral("Aún no hay notas crédito"), QStringLiteral("Nota crédito"),
                                QStringLiteral("Total acreditado"),     &OrvaneColors::danger};
    static const Textos debito{QStringLiteral("notas_debito"),         QStringLiteral("Notas débito"),
                               QStringLiteral("Cargos adicionales sobre facturas ya emitidas"), QStringLiteral("Cobrado (página)"),
                               QStringLiteral("Aún no hay notas débito"), QStringLiteral("Nota débito"),
                               QStringLiteral("Total cobrado"),        &OrvaneColors::accent};
    return clase == ClaseNota::credito ? credito : debito;
}

// Returns a fresh Config on each call. The source lambda captures clase by value, so each list
// asks NotasService::listar only for its own kind, forwarding the id and query it receives.
ListaRemota<QJsonObject>::Config configLista(ClaseNota clase)
{
    return {.fuente = [clase](qint64 id, ConsultaLista c) { return NotasService::listar(clase, id, std::move(c)); },
            .consulta = NotasService::consulta(),
            .espera = std::chrono::milliseconds(0)};
}

// Row id for the table: "nota_" plus the note id, so id 42 gives "nota_42". A note without an id
// gives just "nota_", so every such row gets that same id.
QString idFila(const NotaVenta &n)
{
    const std::optional<qint64> id = n.idNota();
    return QStringLiteral("nota_") + (id ? QString::number(*id) : QString());
}

// Label helper for the detail body. It wraps, is selectable by mouse and carries an object name so
// the widget can be found by name.
QLabel *texto(const QString &t, AppTextStyle estilo, RolColor rol, const QString &nombre, QWidget *padre)
{
    QLabel *l = AppType::etiqueta(t, estilo, rol, padre);
    l->setObjectName(nombre);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}
}

// Uses the same list name and the same configLista result the constructor passes, so callers
// outside the screen address the list under that name.
ListaRemota<QJsonObject> &NotasScreen::listaEn(AmbitoRaiz &ambito, ClaseNota clase)
{
    return ListaRemota<QJsonObject>::de(ambito, textos(clase).lista, configLista(clase));
}

const QList<AppTableColumn> &NotasScreen::columnas()
{
    // The widths repeat anchosEsqueleto in the constructor (12, 18, 15, 18, 15, 15). The order
    // must follow the switch in celda, whose default case draws the sixth column, TOTAL,
    // right-aligned.
    static const QList<AppTableColumn> c = {
        {QStringLiteral("CÓDIGO"), QString(), 12},  {QStringLiteral("FECHA"), QString(), 18},
        {QStringLiteral("FACTURA"), QString(), 15}, {QStringLiteral("CLIENTE"), QString(), 18},
        {QStringLiteral("ESTADO"), QString(), 15},  {QStringLiteral("TOTAL"), QString(), 15, Qt::AlignRight},
    };
    return c;
}

// Compares the optional against each literal. An empty optional equals none of them, so a note
// with no estado_dian falls through to "Interna".
Insignia NotasScreen::insigniaDian(const std::optional<QString> &estado)
{
    if (estado == QStringLiteral("emitida"))
        return {QStringLiteral("Emitida DIAN"), &OrvaneColors::success};
    if (estado == QStringLiteral("rechazada"))
        return {QStringLiteral("Rechazada"), &OrvaneColors::danger};
    if (estado == QStringLiteral("pendiente"))
        return {QStringLiteral("En cola DIAN"), &OrvaneColors::warning};
    return {QStringLiteral("Interna"), &OrvaneColors::text3};
}

// Exact, case-sensitive matches. Both "cxc" and any unknown method end in the warning colour, only
// with different labels.
Insignia NotasScreen::insigniaCobro(const QString &metodo)
{
    if (metodo == QStringLiteral("efectivo"))
        return {QStringLiteral("Efectivo"), &OrvaneColors::success};
    if (metodo == QStringLiteral("no_efectivo"))
        return {QStringLiteral("Otro medio"), &OrvaneColors::info};
    if (metodo == QStringLiteral("cxc"))
        return {QStringLiteral("Pendiente"), &OrvaneColors::warning};
    return {QStringLiteral("CxC"), &OrvaneColors::warning};
}

NotasScreen::NotasScreen(AmbitoRaiz &ambito, ClaseNota clase, QWidget *parent)
    : PantallaLista(ambito,
                    {.pagina = {.titulo = textos(clase).titulo, .subtitulo = textos(clase).subtitulo,
                                .busqueda = QStringLiteral("Buscar por código, factura o cliente..."),
                                .iconoVacio = QStringLiteral("receipt"), .textoVacio = textos(clase).vacio,
                                .anchosEsqueleto = {12, 18, 15, 18, 15, 15}, .porPagina = NotasService::kPorPagina,
                                .espera = std::chrono::milliseconds(0)},
                     .nombreLista = textos(clase).lista,
                     .lista = configLista(clase),
                     .columnas = columnas()},
                    parent),
      clase_(clase)
{
    // The object name differs by kind, so each of the two screens can be found by name.
    setObjectName(clase == ClaseNota::credito ? QStringLiteral("notasCreditoScreen") : QStringLiteral("notasDebitoScreen"));
    // Both cards start at zero until pintarCifras writes the first answered figures.
    kpiTotal_ = new AppKpiCard(QStringLiteral("Total notas"), QStringLiteral("0"), QStringLiteral("receipt"));
    kpiTotal_->setObjectName(QStringLiteral("kpiTotal"));
    kpiPagina_ = new AppKpiCard(textos(clase).kpiPagina, moneda::formatoMoneda(0), QStringLiteral("coins"), 230);
    kpiPagina_->setObjectName(QStringLiteral("kpiPagina"));
    pagina_->cabecera()->addKpi(kpiTotal_);
    pagina_->cabecera()->addKpi(kpiPagina_);
    pagina_->buscador()->setObjectName(QStringLiteral("buscarNotas"));

    // The id reader captures clase rather than this and parses the row into a NotaVenta only to
    // build its id.
    setLector({.celda = [this](const QJsonObject &o, int c) { return celda(o, c); },
               .id = [clase](const QJsonObject &o) { return idFila(NotaVenta::fromJson(clase, o)); },
               .pulsable = [](const QJsonObject &) { return true; }});
    // The click handler calls the coroutine without awaiting it, so the click returns while the
    // dialog stays open.
    alPulsarFila([this](const QJsonObject &o) { verDetalle(o); });
    // Every failure reads alike: the list cannot tell the user more than to try again.
    setTextosError(&textosErrorCarga);
    // Every list state change repaints the two KPI cards.
    alCambiar([this](const EstadoLista<QJsonObject> &s) { pintarCifras(s); });
    // Called last, once cells, ids, clicks, error texts and the state callback are all registered.
    iniciar();
}

// An error takes precedence over loading: both cards show a dash until a later answer arrives.
// Otherwise the count card shows s.total, while the page card sums only the rows in s.filas. For
// example, page rows totalling 10.000 and 5.500 give 15.500.
void NotasScreen::pintarCifras(const EstadoLista<QJsonObject> &s)
{
    if (s.error) {
        kpiTotal_->setValue(QStringLiteral("—"));
        kpiPagina_->setValue(QStringLiteral("—"));
        return;
    }
    // While a page loads the cards keep the figures of the last answer.
    if (s.cargando || !s.respondida)
        return;
    Dinero suma;
    for (const QJsonObject &o : s.filas)
        suma += NotaVenta::fromJson(clase_, o).total();
    kpiTotal_->setValue(cantidad::entero(s.total));
    kpiPagina_->setValue(moneda::formatoMoneda(suma.pesos()));
}

// Parses the row into a NotaVenta again on every call, once per cell.
AppCelda NotasScreen::celda(const QJsonObject &o, int columna) const
{
    const NotaVenta n = NotaVenta::fromJson(clase_, o);
    switch (columna) {
    case 0:
        // A missing commercial code leaves the cell empty, while a missing invoice code in column
        // 2 shows a dash.
        return AppCelda::de(n.codigoComercial().value_or(QString()), 700).llamada(QStringLiteral("codigo"));
    case 1:
        return AppCelda::leyenda(fechas::textoFechaHora(n.fecha())).llamada(QStringLiteral("fecha"));
    case 2:
        return AppCelda::de(n.codigoVenta().value_or(QStringLiteral("—")), 600, &OrvaneColors::text2).llamada(QStringLiteral("factura"));
    case 3:
        return AppCelda::de(n.nombreCliente().value_or(QStringLiteral("Consumidor Final"))).llamada(QStringLiteral("cliente"));
    case 4:
        return AppCelda::insignia(insigniaDian(n.estadoDian())).llamada(QStringLiteral("estado"));
    default:
        // Credit totals are drawn in the danger colour and debit totals in the normal text colour,
        // right-aligned like their column.
        return AppCelda::cifra(moneda::formatoMoneda(n.total().pesos()), clase_ == ClaseNota::credito ? &OrvaneColors::danger : &OrvaneColors::text1,
                               true)
            .llamada(QStringLiteral("total"));
    }
}

QString NotasScreen::tituloDetalle(const NotaVenta &n)
{
    // With no commercial code, the title falls back to "Nota crédito" or "Nota débito", chosen by
    // the note's own kind rather than the screen's.
    return n.codigoComercial().value_or(textos(n.clase()).sinCodigo);
}

QString NotasScreen::subtituloDetalle(const NotaVenta &n)
{
    // For example, invoice "FV-12" with reason "Devolución" gives "Sobre FV-12 · Devolución". With
    // no reason the text still ends in " · ", and with no invoice it reads "Sobre venta".
    return QStringLiteral("Sobre ") + n.codigoVenta().value_or(QStringLiteral("venta")) + QStringLiteral(" · ") + n.motivoNombre().value_or(QString());
}

// Static, so it depends only on the note. The returned parentless body is handed to AppModal::show
// by verDetalle.
QWidget *NotasScreen::construirDetalle(const NotaVenta &n)
{
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("detalleNota"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    auto *cabecera = new QHBoxLayout;
    cabecera->setSpacing(8);
    auto *dian = new AppStatusBadge(insigniaDian(n.estadoDian()), cuerpo);
    dian->setObjectName(QStringLiteral("insigniaDian"));
    cabecera->addWidget(dian);
    // Only debit notes show how the charge is collected.
    if (n.clase() == ClaseNota::debito) {
        auto *cobro = new AppStatusBadge(insigniaCobro(n.metodoCobro()), cuerpo);
        cobro->setObjectName(QStringLiteral("insigniaCobro"));
        cabecera->addWidget(cobro);
    }
    cabecera->addStretch(1);
    cabecera->addWidget(texto(fechas::textoFechaHora(n.fecha()), AppTextStyle::caption, &OrvaneColors::text3, QStringLiteral("fechaNota"), cuerpo));
    col->addLayout(cabecera);
    col->addWidget(texto(QStringLiteral("Cliente: ") + n.nombreCliente().value_or(QStringLiteral("Consumidor Final")), AppTextStyle::body,
                         &OrvaneColors::text1, QStringLiteral("clienteNota"), cuerpo));
    // The DIAN line appears only when the note has a DIAN number. Inside it, a missing CUDE shows
    // as a dash.
    if (const std::optional<QString> numero = n.numeroDian()) {
        // The 96-digit CUDE breaks anywhere (its text stays whole in the tooltip).
        const QString cude = n.cude().value_or(QStringLiteral("—"));
        QString partible;
        // A zero-width space after every character gives word wrap a break point anywhere. For
        // example, "AB" becomes A, ZWSP, B, ZWSP.
        for (const QChar ch : cude)
            partible.append(ch).append(QChar(0x200B));
        QLabel *l = texto(QStringLiteral("N° DIAN: ") + *numero + QStringLiteral("  ·  CUDE: ") + partible, AppTextStyle::caption,
                          &OrvaneColors::text2, QStringLiteral("lineaDian"), cuerpo);
        // Selection is switched off here, unlike the other texto labels, because copied text would
        // carry the inserted zero-width spaces.
        l->setTextInteractionFlags(Qt::NoTextInteraction);
        l->setToolTip(cude);
        col->addWidget(l);
    }
    if (const std::optional<QString> descripcion = n.motivoDescripcion())
        col->addWidget(texto(*descripcion, AppTextStyle::bodyMuted, nullptr, QStringLiteral("descripcionNota"), cuerpo));
    col->addWidget(new AppDivisor(cuerpo));
    // One row per detail line: its text, "x" and the quantity on the left, and its subtotal on the
    // right.
    for (const LineaNota &l : n.detalles())
        col->addWidget(new AppFilaDato(l.texto + QStringLiteral("  x") + cantidad::formatearCantidad(l.cantidad),
                                       moneda::formatoMoneda(l.subtotal.pesos()),
                                       {.fuerte = true, .nombre = QStringLiteral("lineaNota")}, cuerpo));
    col->addWidget(new AppDivisor(cuerpo));
    col->addWidget(new AppFilaDato(QStringLiteral("Subtotal"), moneda::formatoMoneda(n.subtotal().pesos()), {.nombre = QStringLiteral("subtotal")}, cuerpo));
    col->addWidget(new AppFilaDato(QStringLiteral("IVA"), moneda::formatoMoneda(n.iva().pesos()), {.nombre = QStringLiteral("iva")}, cuerpo));
    // Label and colour follow the kind: "Total acreditado" in danger for credit, "Total cobrado"
    // in accent for debit.
    col->addWidget(new AppFilaDato(textos(n.clase()).total, moneda::formatoMoneda(n.total().pesos()),
                                   {.rol = textos(n.clase()).rolTotal, .grande = true, .nombre = QStringLiteral("totalNota")}, cuerpo));
    // A DIAN message, when the note has one, goes in a danger-toned box at the foot of the body.
    if (const std::optional<QString> mensaje = n.dianMensaje()) {
        auto *caja = new AppCajaTono(&OrvaneColors::danger, cuerpo);
        caja->setObjectName(QStringLiteral("mensajeDian"));
        caja->contenido()->addWidget(texto(*mensaje, AppTextStyle::body, &OrvaneColors::danger, QStringLiteral("textoMensajeDian"), caja), 1);
        col->addWidget(caja);
    }
    return cuerpo;
}

// Takes the row by value so it remains valid across the suspension while the dialog is open.
QCoro::Task<> NotasScreen::verDetalle(QJsonObject o)
{
    const NotaVenta n = NotaVenta::fromJson(clase_, o);
    QWidget *cuerpo = construirDetalle(n);
    QList<QWidget *> acciones;
    const std::optional<qint64> id = n.idNota();
    // Sending a note to DIAN again is for administrators: the server refuses anybody else.
    if (n.rechazada() && id && ambito_.auth().esAdmin()) {
        // The button reaches the body through a QPointer, so a press after the body is gone does
        // nothing. Otherwise it closes the dialog with the result "reintentar".
        QPointer<QWidget> c(cuerpo);
        auto *b = AppButton::primary(QStringLiteral("Reintentar emisión"), {.icono = QStringLiteral("arrow-clockwise"), .onPressed = [c] {
                                                                              if (c)
                                                                                  AppModal::cerrar(c, QStringLiteral("reintentar"));
                                                                          }});
        b->setObjectName(QStringLiteral("reintentarEmision"));
        acciones << b;
    }
    // The screen may be destroyed while the dialog is open. yo then becomes null and the retry is
    // skipped.
    QPointer<NotasScreen> yo(this);
    const QVariant r = co_await AppModal::show(this, tituloDetalle(n), cuerpo, {.actions = acciones, .subtitle = subtituloDetalle(n), .width = 520});
    // A retry happens only after the dialog closes with "reintentar" and only for a note that has
    // an id.
    if (yo && id && r.toString() == QStringLiteral("reintentar"))
        co_await yo->reintentar(*id);
}

QCoro::Task<> NotasScreen::reintentar(qint64 idNota)
{
    const std::optional<qint64> idNegocio = ambito_.auth().idNegocio();
    // Without a business id nothing is sent and no message is shown.
    if (!idNegocio)
        co_return;
    QPointer<NotasScreen> yo(this);
    const ResultadoServicio r = co_await NotasService::reintentar(clase_, *idNegocio, idNota);
    // The screen may be gone once the service answers. In that case no toast is shown and nothing
    // is reloaded.
    if (!yo)
        co_return;
    if (r.exito())
        OrvaneToast::success(yo, r.texto().isEmpty() ? QStringLiteral("Nota emitida ante la DIAN") : r.texto());
    else
        OrvaneToast::error(yo, r.texto());
    // Reloads after both success and failure, so the DIAN state in the table comes from the server
    // either way.
    yo->recargar();
}
