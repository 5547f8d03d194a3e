/*
 * Shows the business's support documents as a paged list and runs the actions on each one. The
 * documento_soporte functions read one document's JSON into its rules: whether it is annulled,
 * which actions it allows, its state badge, how it was paid, its concept and its DIAN messages.
 * The screen is a PantallaLista fed by DocumentoSoporteService::listar, 50 rows a page, whose cell
 * reader draws each column and adds a menu button to rows with actions. A menu choice goes through
 * ejecutar to retry the emission, register a payment, retry the adjustment note or annul. Each
 * calls a service, then avisar shows the result as a toast and reloads the list. nuevo opens the
 * form in a dialog and reloads when it reports success.
 */
#include "screens/documentos_soporte_screen.h"
#include "screens/documento_soporte_formulario.h"
#include "screens/restaurante_comun.h"

#include "models/ficha_proveedor.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/caja_provider.h"
#include "services/compra_service.h"
#include "services/documento_soporte_service.h"
#include "services/proveedor_service.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "utils/fechas.h"
#include "utils/formato_entrada.h"
#include "utils/moneda.h"
#include "widgets/dialogos/panel_resaltable.h"
#include "widgets/dialogos/proveedor_modal.h"
#include "widgets/navegador.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_table_view.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

// ---------------------------------------------------------------------------------------------
// The rules of a row

namespace documento_soporte {
namespace {
// A field read as text, so a missing key and a non-string value go through lectura::texto alike.
QString texto(const QJsonObject &o, const char *clave)
{
    return lectura::texto(o.value(QLatin1String(clave)));
}
// The unpaid balance of a credit document.
Dinero saldo(const QJsonObject &d)
{
    return lectura::dinero(d.value(QStringLiteral("saldo_pendiente")));
}
}

bool anulado(const QJsonObject &d)
{
    return texto(d, "estado") == QStringLiteral("anulado");
}

// Returns (key, menu label) pairs. The keys are the strings that ejecutar dispatches on. Example:
// an emitted credit document with a balance and a payable gets "abonar" and "anular". A pending
// one gets "reintentar", plus "abonar" if it has a balance. An annulled document offers only the
// note retry, and only when its note exists and is not emitted.
QList<QPair<QString, QString>> acciones(const QJsonObject &d)
{
    QList<QPair<QString, QString>> a;
    const QString dian = texto(d, "estado_dian");
    if (!anulado(d)) {
        // Any state other than "emitida", including an empty one, offers the retry.
        if (dian != QStringLiteral("emitida"))
            a.append({QStringLiteral("reintentar"), QStringLiteral("Reintentar emisión")});
        // The balance is paid against its payable.
        if (saldo(d) > Dinero() && lectura::entero(d.value(QStringLiteral("id_cxp"))))
            a.append({QStringLiteral("abonar"), QStringLiteral("Registrar pago")});
    } else {
        const QJsonValue nota = d.value(QStringLiteral("nota_ajuste"));
        if (nota.isObject() && texto(nota.toObject(), "estado_dian") != QStringLiteral("emitida"))
            a.append({QStringLiteral("nota"), QStringLiteral("Reintentar nota de ajuste")});
    }
    // A document still pending at DIAN cannot be annulled.
    if (!anulado(d) && dian != QStringLiteral("pendiente"))
        a.append({QStringLiteral("anular"), QStringLiteral("Anular")});
    return a;
}

Badge badge(const QJsonObject &d)
{
    if (anulado(d)) {
        const QJsonValue nota = d.value(QStringLiteral("nota_ajuste"));
        const QJsonValue estado = nota.toObject().value(QStringLiteral("estado_dian"));
        // An annulled document with no note, or a note with no string state, shows plain
        // "Anulado".
        if (!nota.isObject() || !estado.isString())
            return {QStringLiteral("Anulado"), &OrvaneColors::text3};
        if (estado.toString() == QStringLiteral("emitida"))
            return {QStringLiteral("Anulado · nota emitida"), &OrvaneColors::text3};
        if (estado.toString() == QStringLiteral("rechazada"))
            return {QStringLiteral("Anulado · nota rechazada"), &OrvaneColors::danger};
        // Any other note state counts as queued.
        return {QStringLiteral("Anulado · nota en cola"), &OrvaneColors::warning};
    }
    const QString dian = texto(d, "estado_dian");
    if (dian == QStringLiteral("emitida"))
        return {QStringLiteral("Emitida DIAN"), &OrvaneColors::success};
    if (dian == QStringLiteral("rechazada"))
        return {QStringLiteral("Rechazada DIAN"), &OrvaneColors::danger};
    // Any DIAN state other than emitted or rejected, including an empty one, counts as queued.
    return {QStringLiteral("En cola DIAN"), &OrvaneColors::warning};
}

QString pago(const QJsonObject &d)
{
    // Paying from the register takes precedence over the stored method.
    if (lectura::esVerdadero(d.value(QStringLiteral("pagado_con_caja"))))
        return QStringLiteral("Caja");
    const QString m = texto(d, "metodo_pago");
    if (m == QStringLiteral("efectivo"))
        return QStringLiteral("Efectivo");
    if (m == QStringLiteral("credito"))
        return QStringLiteral("Crédito");
    // An empty or unknown method reads as a transfer.
    return QStringLiteral("Transferencia");
}

QString concepto(const QJsonObject &d)
{
    // The note wins. Otherwise the line descriptions are joined with ", ". With no lines the
    // concept is empty.
    const QString obs = texto(d, "observacion");
    if (!obs.isEmpty())
        return obs;
    QStringList partes;
    for (const QJsonValue &v : d.value(QStringLiteral("detalles")).toArray())
        partes << texto(v.toObject(), "descripcion");
    return partes.join(QStringLiteral(", "));
}

QString mensaje(const QJsonObject &d)
{
    // Up to three lines, in this order: the annulment reason, the adjustment note's DIAN message,
    // the document's own DIAN message. The list cell shows them joined with " · ".
    QStringList l;
    if (anulado(d))
        l << QStringLiteral("Anulado: ") + texto(d, "motivo_anulacion");
    const QString nota = texto(d.value(QStringLiteral("nota_ajuste")).toObject(), "dian_mensaje");
    if (!nota.isEmpty())
        l << QStringLiteral("Nota de ajuste: ") + nota;
    if (const QString propio = texto(d, "dian_mensaje"); !propio.isEmpty())
        l << propio;
    return l.join(QLatin1Char('\n')).trimmed();
}
}

namespace {
const QList<AppTableColumn> &columnasDocumentos()
{
    // Nine columns, matching the cases in the cell reader. Column 8 has no title and holds the
    // actions button.
    static const QList<AppTableColumn> c = {
        {QStringLiteral("FECHA"), QString(), 3},
        {QStringLiteral("CÓDIGO"), QString(), 2},
        {QStringLiteral("A QUIÉN"), QString(), 4},
        {QStringLiteral("CONCEPTO"), QString(), 5},
        {QStringLiteral("TOTAL"), QString(), 3, Qt::AlignRight},
        {QString(), QString(), 1},   // a gap between the amount and the payment
        {QStringLiteral("PAGO"), QString(), 3},
        {QStringLiteral("ESTADO"), QString(), 4},
        {QString(), QString(), 1},
    };
    return c;
}
}

// ---------------------------------------------------------------------------------------------
// The page

namespace {
ConsultaLista consultaDocumentos()
{
    ConsultaLista c;
    // 50 per page, the same as the page's porPagina.
    c.porPagina = 50;
    return c;
}
}

DocumentosSoporteScreen::DocumentosSoporteScreen(AmbitoRaiz &ambito, QWidget *parent)
    : PantallaLista(ambito,
                    {.pagina = {.titulo = QStringLiteral("Documentos soporte"),
                                .subtitulo = QStringLiteral("Arriendo, honorarios y servicios pagados a quien no factura electrónicamente"),
                                .iconoVacio = QStringLiteral("file-text"),
                                .textoVacio = QStringLiteral("Todavía no has generado documentos soporte"),
                                .detalleVacio = QStringLiteral("Genera uno cada vez que le pagues a alguien que no factura electrónicamente."),
                                .porPagina = 50},
                     .nombreLista = QStringLiteral("documentos_soporte"),
                     .lista = {.fuente = &DocumentoSoporteService::listar, .consulta = consultaDocumentos()},
                     .columnas = columnasDocumentos()},
                    parent)
{
    setObjectName(QStringLiteral("documentosSoporteScreen"));
    AppPageHeader *cab = pagina_->cabecera();
    QPointer<DocumentosSoporteScreen> yo(this);
    // Pops back only when this page is the navigator's current one and not its root. Otherwise the
    // page closes itself.
    cab->setOnBack([yo] {
        if (!yo)
            return;
        Navegador *n = Navegador::de(yo);
        if (n && n->actual() == yo && n->profundidad() > 1)
            n->pop();
        else
            yo->close();
    });
    auto *generar = AppButton::primary(QStringLiteral("Generar documento soporte"),
                                       {.icono = QStringLiteral("plus"), .onPressedAsync = [this] { return nuevo(); }, .small = true});
    generar->setObjectName(QStringLiteral("generarDocumento"));
    cab->addAction(generar);
    pagina_->vacio()->setObjectName(QStringLiteral("sinDocumentos"));
    tabla()->setObjectName(QStringLiteral("filasDocumentos"));
    setLector({.celda = [](const QJsonObject &d, int columna) -> AppCelda {
             using namespace documento_soporte;
             // Annulled rows are greyed in the total and hide their debt.
             const bool fuera = anulado(d);
             switch (columna) {
             case 0:
                 return AppCelda::de(fechas::textoFechaHora(d.value(QStringLiteral("fecha"))), 400, &OrvaneColors::text3, 12).llamada(QStringLiteral("fecha"));
             case 1: {
                 const QString c = lectura::texto(d.value(QStringLiteral("codigo_comercial")));
                 return AppCelda::de(c.isEmpty() ? QStringLiteral("-") : c, 600).entera().llamada(QStringLiteral("codigo"));
             }
             case 2: {
                 const QString n = lectura::texto(d.value(QStringLiteral("nombre_proveedor")));
                 return AppCelda::de(n.isEmpty() ? QStringLiteral("-") : n, 600).llamada(QStringLiteral("quien"));
             }
             case 3: {
                 AppCelda celda = AppCelda::de(concepto(d), 400, &OrvaneColors::text2).llamada(QStringLiteral("concepto"));
                 // The DIAN messages under the concept: why it is rejected or annulled.
                 if (const QString m = mensaje(d); !m.isEmpty())
                     celda.conDetalle(QString(m).replace(QLatin1Char('\n'), QStringLiteral(" · ")));
                 return celda;
             }
             case 4: {
                 AppCelda celda = AppCelda::cifra(moneda::formatoMoneda(lectura::dinero(d.value(QStringLiteral("total")))),
                                                  fuera ? &OrvaneColors::text3 : &OrvaneColors::text1, !fuera);
                 if (fuera)
                     celda.conDetalle(QStringLiteral("anulado"));
                 return celda.llamada(QStringLiteral("total"));
             }
             case 5:
                 return AppCelda::de(QString());
             case 6: {
                 AppCelda celda = AppCelda::de(pago(d), 500).llamada(QStringLiteral("pago"));
                 const Dinero debe = lectura::dinero(d.value(QStringLiteral("saldo_pendiente")));
                 // The balance owed shows only on documents that are not annulled.
                 if (debe > Dinero() && !fuera)
                     celda.conDetalle(QStringLiteral("Debe ") + moneda::formatoMoneda(debe));
                 return celda;
             }
             case 7: {
                 const Badge b = badge(d);
                 // The row's Badge is turned into the table's Insignia.
                 return AppCelda::insignia(Insignia{b.texto, b.color}).llamada(QStringLiteral("estado"));
             }
             default:
                 // Column 8, the actions column.
                 return AppCelda::acciones();
             }
         },
         .id = [](const QJsonObject &d) {
             // The row id "documento_<id>", with 0 when the document has no id.
             return QStringLiteral("documento_") + QString::number(lectura::entero(d.value(QStringLiteral("id_documento_soporte"))).value_or(0));
         },
         .acciones = [yo](const QJsonObject &d) {
             AccionesFila a;
             // Rows with no allowed action get no button. The menu is built from the same list of
             // actions.
             if (documento_soporte::acciones(d).isEmpty())
                 return a;
             a.agregar({.nombre = QStringLiteral("acciones"), .icono = QStringLiteral("dots-three-vertical"), .color = &OrvaneColors::text2,
                        .tooltip = QStringLiteral("Acciones"), .alPulsar = [yo, d] {
                            if (yo)
                                yo->menuDe(d);
                        }});
             return a;
         }});
    // Starts the list once the reader is set, so the first rows are drawn with it.
    iniciar();
}

QCoro::Task<void> DocumentosSoporteScreen::abrir(QWidget *contexto, AmbitoRaiz &ambito)
{
    // Awaited through a watcher: a wait on the page's own `destroyed` would never be delivered.
    if (contexto && Navegador::de(contexto))
        co_await restaurante::abrirPagina(contexto, new DocumentosSoporteScreen(ambito));
}

qint64 DocumentosSoporteScreen::idNegocio() const
{
    // 0 when there is no business, which the service calls then receive.
    return ambito_.auth().idNegocio().value_or(0);
}

QCoro::Task<> DocumentosSoporteScreen::cargar()
{
    // The rows stay on screen until the answer; it is awaited, so an action's toast and its
    // reloaded row come together.
    co_await lista().recargar();
}

void DocumentosSoporteScreen::menuDe(const QJsonObject &d)
{
    // The menu deletes itself when closed.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("menuAcciones"));
    QPointer<DocumentosSoporteScreen> yo(this);
    for (const auto &accion : documento_soporte::acciones(d)) {
        const QString clave = accion.first;
        QAction *a = menu->addAction(accion.second);
        a->setObjectName(clave);
        // The key and the document are copied into each action, and the guard skips the call if
        // the page is gone.
        connect(a, &QAction::triggered, this, [yo, clave, d] {
            if (yo)
                yo->ejecutar(clave, d);
        });
    }
    menu->popup(QCursor::pos());
}

QCoro::Task<> DocumentosSoporteScreen::ejecutar(QString accion, QJsonObject d)
{
    // An unknown key does nothing.
    if (accion == QStringLiteral("reintentar"))
        co_await reintentar(d);
    else if (accion == QStringLiteral("abonar"))
        co_await abonar(d);
    else if (accion == QStringLiteral("nota"))
        co_await reintentarNota(d);
    else if (accion == QStringLiteral("anular"))
        co_await anular(d);
}

QCoro::Task<> DocumentosSoporteScreen::nuevo()
{
    QPointer<DocumentosSoporteScreen> yo(this);
    auto *form = new FormularioDocumentoSoporte(ambito_);
    // The dialog cannot be dismissed by clicking outside, so only the form's Cancelar (false) or a
    // successful generation (true) closes it.
    const QVariant r = co_await AppModal::show(this, QStringLiteral("Generar documento soporte"), form,
                                               {.barrierDismissible = false,
                                                .maxHeight = 900,
                                                .subtitle = QStringLiteral("Pago a quien no factura electrónicamente: arriendo, honorarios, servicios"),
                                                .width = 640});
    if (yo && r.toBool())
        co_await yo->cargar();
}

QCoro::Task<> DocumentosSoporteScreen::avisar(ResultadoServicio r, QString porDefecto)
{
    QPointer<DocumentosSoporteScreen> yo(this);
    if (!yo)
        co_return;
    const QString texto = lectura::texto(r.valor(QStringLiteral("mensaje")));
    // Success is the "ok" key of the result. The toast text always comes from "mensaje", which is
    // why abonar repackages its own result into that shape.
    if (lectura::esVerdadero(r.valor(QStringLiteral("ok"))))
        OrvaneToast::success(this, texto.isEmpty() ? porDefecto : texto);
    else
        OrvaneToast::error(this, texto.isEmpty() ? QStringLiteral("No se pudo completar") : texto);
    // Always reloads, after a failure too, so the row shows the server's current state.
    co_await cargar();
}

QCoro::Task<> DocumentosSoporteScreen::refrescarCaja()
{
    // Reloads the register state, so its expected cash includes the payment or refund just made.
    // Skipped when there is no business.
    if (const std::optional<qint64> n = ambito_.auth().idNegocio())
        co_await ambito_.caja().cargar(*n);
}

QCoro::Task<> DocumentosSoporteScreen::reintentar(QJsonObject d)
{
    QPointer<DocumentosSoporteScreen> yo(this);
    // A document without an id is sent as 0.
    const ResultadoServicio r = co_await DocumentoSoporteService::reintentarEmision(
        idNegocio(), lectura::entero(d.value(QStringLiteral("id_documento_soporte"))).value_or(0));
    if (yo)
        co_await yo->avisar(r, QStringLiteral("Documento soporte emitido correctamente"));
}

QCoro::Task<> DocumentosSoporteScreen::reintentarNota(QJsonObject d)
{
    QPointer<DocumentosSoporteScreen> yo(this);
    // The note id sits inside the document's "nota_ajuste" object. It is 0 when absent.
    const qint64 nota = lectura::entero(d.value(QStringLiteral("nota_ajuste")).toObject().value(QStringLiteral("id_nota_ajuste"))).value_or(0);
    const ResultadoServicio r = co_await DocumentoSoporteService::reintentarNota(idNegocio(), nota);
    if (yo)
        co_await yo->avisar(r, QStringLiteral("Nota de ajuste emitida correctamente"));
}

QCoro::Task<> DocumentosSoporteScreen::abonar(QJsonObject d)
{
    QPointer<DocumentosSoporteScreen> yo(this);
    const Dinero saldo = lectura::dinero(d.value(QStringLiteral("saldo_pendiente")));
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("abonoDocumento"));
    auto *l = new QVBoxLayout(cuerpo);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(12);
    auto *monto = new AppTextField(QStringLiteral("MONTO"), QString(), cuerpo);
    monto->setObjectName(QStringLiteral("monto"));
    monto->setIcono(QStringLiteral("money"));
    monto->setKeyboardType(Qt::ImhDigitsOnly);
    monto->setInputFormatters({moneda::MonedaInputFormatter{}});
    monto->setText(moneda::textoCampo(saldo));   // to the cent: a balance with cents is paid exactly
    l->addWidget(monto);
    // The register's cash is named so on the server: the payment leaves the user's open shift.
    const QString deCaja = QStringLiteral("Efectivo de la caja");
    // The segment values are the labels themselves, and the chosen value is sent as the payment
    // form.
    auto *metodo = new AppSegmented({{QStringLiteral("Transferencia"), QStringLiteral("Transferencia"), {}}, {deCaja, deCaja, {}}}, cuerpo);
    metodo->setObjectName(QStringLiteral("metodoAbono"));
    metodo->setSelected(QStringLiteral("Transferencia"));
    QPointer<AppSegmented> pmet(metodo);
    // Writes each choice back onto the control, so the selection read after the dialog closes is
    // the one clicked.
    connect(metodo, &AppSegmented::changed, metodo, [pmet](const QVariant &v) {
        if (pmet)
            pmet->setSelected(v);
    });
    l->addWidget(metodo);
    // The buttons close the dialog through the amount field, a widget inside it, and the guard
    // covers a dialog already gone.
    QPointer<AppTextField> pm(monto);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pm] {
                                          if (pm)
                                              AppModal::cerrar(pm, false);
                                      }});
    cancelar->setObjectName(QStringLiteral("cancelarAbono"));
    auto *confirmar = AppButton::primary(QStringLiteral("Registrar pago"), {.icono = QStringLiteral("check"), .onPressed = [pm] {
                                             if (pm)
                                                 AppModal::cerrar(pm, true);
                                         }});
    confirmar->setObjectName(QStringLiteral("confirmarAbono"));
    const QString subtitulo = lectura::texto(d.value(QStringLiteral("codigo_comercial"))) + QStringLiteral(" · ")
                              + lectura::texto(d.value(QStringLiteral("nombre_proveedor"))) + QStringLiteral(" · saldo ")
                              + moneda::formatoMoneda(saldo);
    const QVariant r = co_await AppModal::show(this, QStringLiteral("Registrar pago"), cuerpo,
                                               {.actions = {cancelar, confirmar}, .barrierDismissible = false, .subtitle = subtitulo, .width = 440});
    // Stops on cancel, or if the screen or the dialog's controls were destroyed while it was open.
    if (!yo || !r.toBool() || !pm || !pmet)
        co_return;
    // An amount that does not parse is sent as zero.
    const Dinero valor = moneda::parseMoneda(pm->text()).value_or(Dinero());
    const QString forma = pmet->selected().toString();
    const qint64 idCxp = lectura::entero(d.value(QStringLiteral("id_cxp"))).value_or(0);
    const QString clave = IntentoEscritura::de(this).clave(CompraService::cuerpoPago(idCxp, forma, valor));   // a retry is replayed
    const ResultadoServicio pago = co_await CompraService::registrarPago(idCxp, forma, valor, clave);
    if (!yo)
        co_return;
    // The attempt is concluded only when the payment succeeded.
    if (pago.exito())
        IntentoEscritura::de(yo).concluir();
    // Refreshes the register whenever the payment came from it, even when it failed.
    if (forma == deCaja)
        co_await yo->refrescarCaja();
    if (!yo)
        co_return;
    const QString texto = lectura::texto(pago.valor(pago.exito() ? QStringLiteral("mensaje") : QStringLiteral("error")));
    // Repackaged into avisar's shape. Example: a failure with error "X" becomes {ok: false,
    // mensaje: "X"}, which shows an error toast reading "X".
    QJsonObject mapa{{QStringLiteral("ok"), pago.exito()}};
    if (!texto.isEmpty())
        mapa.insert(QStringLiteral("mensaje"), texto);
    co_await yo->avisar(ResultadoServicio(mapa), QStringLiteral("Pago registrado"));
}

QCoro::Task<> DocumentosSoporteScreen::anular(QJsonObject d)
{
    QPointer<DocumentosSoporteScreen> yo(this);
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("anularDocumento"));
    auto *l = new QVBoxLayout(cuerpo);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    QStringList puntos;
    // acciones never offers annulling a pending document, so any state other than emitted is
    // described as rejected.
    puntos << (lectura::texto(d.value(QStringLiteral("estado_dian"))) == QStringLiteral("emitida")
                   ? QStringLiteral("Se envía a la DIAN una nota de ajuste que lo anula (el documento emitido no se borra).")
                   : QStringLiteral("La DIAN lo rechazó: no hay nada que ajustar allá, solo se descarta."));
    // Read before the dialog opens, and used again after the request to refresh the register.
    const bool conCaja = lectura::esVerdadero(d.value(QStringLiteral("pagado_con_caja")));
    if (conCaja)
        puntos << QStringLiteral("El pago (") + moneda::formatoMoneda(lectura::dinero(d.value(QStringLiteral("total_pagado"))))
                      + QStringLiteral(") vuelve a entrar a tu caja abierta.");
    if (lectura::texto(d.value(QStringLiteral("metodo_pago"))) == QStringLiteral("credito"))
        puntos << QStringLiteral("La cuenta por pagar se cancela.");
    puntos << QStringLiteral("El asiento contable se reversa con la fecha de hoy.")
           << QStringLiteral("Si el pago sigue siendo válido, genera después el documento corregido.");
    for (const QString &p : puntos) {
        auto *e = AppType::etiqueta(QStringLiteral("• ") + p, AppTextStyle::body, &OrvaneColors::text1, cuerpo);
        e->setWordWrap(true);
        l->addWidget(e);
    }
    l->addSpacing(10);
    auto *motivo = new AppTextField(QStringLiteral("MOTIVO"), QStringLiteral("Ej.: valor equivocado"), cuerpo);
    motivo->setObjectName(QStringLiteral("motivo"));
    l->addWidget(motivo);
    QPointer<AppTextField> pm(motivo);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pm] {
                                          if (pm)
                                              AppModal::cerrar(pm, false);
                                      }});
    cancelar->setObjectName(QStringLiteral("cancelarAnular"));
    auto *confirmar = AppButton::danger(QStringLiteral("Anular documento"), {.icono = QStringLiteral("prohibit"), .onPressed = [pm] {
                                            if (!pm)
                                                return;
                                            // The reason is required. With an empty one the dialog
                                            // stays open and shows a warning.
                                            if (pm->text().trimmed().isEmpty()) {
                                                OrvaneToast::warning(pm, QStringLiteral("Escribe el motivo de la anulación"));
                                                return;
                                            }
                                            AppModal::cerrar(pm, true);
                                        }});
    confirmar->setObjectName(QStringLiteral("confirmarAnular"));
    const QString codigo = lectura::texto(d.value(QStringLiteral("codigo_comercial")));
    const QVariant r = co_await AppModal::show(this, QStringLiteral("Anular ") + codigo, cuerpo,
                                               {.actions = {cancelar, confirmar}, .barrierDismissible = false,
                                                .subtitle = lectura::texto(d.value(QStringLiteral("nombre_proveedor"))), .width = 480});
    if (!yo || !r.toBool() || !pm)
        co_return;
    // The same trimmed reason that was checked before closing.
    const QString texto = pm->text().trimmed();
    const qint64 idDocumento = lectura::entero(d.value(QStringLiteral("id_documento_soporte"))).value_or(0);
    // The key is built from the document id and the reason, so the same annulment yields the same
    // key.
    const QString clave = IntentoEscritura::de(this).clave({{QStringLiteral("anular"), idDocumento}, {QStringLiteral("motivo"), texto}});
    const ResultadoServicio res = co_await DocumentoSoporteService::anular(idNegocio(), idDocumento, texto, clave);
    if (!yo)
        co_return;
    // Refreshes the register whenever the document was paid from it, whether or not the annulment
    // succeeded.
    if (conCaja)
        co_await yo->refrescarCaja();
    if (yo)
        co_await yo->avisar(res, QStringLiteral("Documento soporte anulado"));
}
