#include "screens/documentos_soporte_screen.h"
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
QString texto(const QJsonObject &o, const char *clave)
{
    return lectura::texto(o.value(QLatin1String(clave)));
}
double saldo(const QJsonObject &d)
{
    return lectura::numero(d.value(QStringLiteral("saldo_pendiente")));
}
}

bool anulado(const QJsonObject &d)
{
    return texto(d, "estado") == QStringLiteral("anulado");
}

QList<QPair<QString, QString>> acciones(const QJsonObject &d)
{
    QList<QPair<QString, QString>> a;
    const QString dian = texto(d, "estado_dian");
    if (!anulado(d)) {
        if (dian != QStringLiteral("emitida"))
            a.append({QStringLiteral("reintentar"), QStringLiteral("Reintentar emisión")});
        // The balance is paid against its payable.
        if (saldo(d) > 0 && lectura::entero(d.value(QStringLiteral("id_cxp"))))
            a.append({QStringLiteral("abonar"), QStringLiteral("Registrar pago")});
    } else {
        const QJsonValue nota = d.value(QStringLiteral("nota_ajuste"));
        if (nota.isObject() && texto(nota.toObject(), "estado_dian") != QStringLiteral("emitida"))
            a.append({QStringLiteral("nota"), QStringLiteral("Reintentar nota de ajuste")});
    }
    if (!anulado(d) && dian != QStringLiteral("pendiente"))
        a.append({QStringLiteral("anular"), QStringLiteral("Anular")});
    return a;
}

Badge badge(const QJsonObject &d)
{
    if (anulado(d)) {
        const QJsonValue nota = d.value(QStringLiteral("nota_ajuste"));
        const QJsonValue estado = nota.toObject().value(QStringLiteral("estado_dian"));
        if (!nota.isObject() || !estado.isString())
            return {QStringLiteral("Anulado"), &OrvaneColors::text3};
        if (estado.toString() == QStringLiteral("emitida"))
            return {QStringLiteral("Anulado · nota emitida"), &OrvaneColors::text3};
        if (estado.toString() == QStringLiteral("rechazada"))
            return {QStringLiteral("Anulado · nota rechazada"), &OrvaneColors::danger};
        return {QStringLiteral("Anulado · nota en cola"), &OrvaneColors::warning};
    }
    const QString dian = texto(d, "estado_dian");
    if (dian == QStringLiteral("emitida"))
        return {QStringLiteral("Emitida DIAN"), &OrvaneColors::success};
    if (dian == QStringLiteral("rechazada"))
        return {QStringLiteral("Rechazada DIAN"), &OrvaneColors::danger};
    return {QStringLiteral("En cola DIAN"), &OrvaneColors::warning};
}

QString pago(const QJsonObject &d)
{
    if (lectura::esVerdadero(d.value(QStringLiteral("pagado_con_caja"))))
        return QStringLiteral("Caja");
    const QString m = texto(d, "metodo_pago");
    if (m == QStringLiteral("efectivo"))
        return QStringLiteral("Efectivo");
    if (m == QStringLiteral("credito"))
        return QStringLiteral("Crédito");
    return QStringLiteral("Transferencia");
}

QString concepto(const QJsonObject &d)
{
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
QCoro::Task<> nada()
{
    co_return;
}

QLabel *titulo(const QString &t, QWidget *p)
{
    auto *l = AppType::etiqueta(t, AppTextStyle::label, &OrvaneColors::text2, p);
    l->setContentsMargins(0, 6, 0, 0);
    return l;
}

QLabel *nota(const QString &t, QWidget *p, RolColor color = &OrvaneColors::text3)
{
    auto *l = AppType::etiqueta(t, AppTextStyle::caption, color, p);
    l->setWordWrap(true);
    return l;
}

const QList<AppTableColumn> &columnasDocumentos()
{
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

DocumentosSoporteScreen::DocumentosSoporteScreen(AmbitoRaiz &ambito, QWidget *parent) : QWidget(parent), ambito_(ambito)
{
    setObjectName(QStringLiteral("documentosSoporteScreen"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *cab = new AppPageHeader(QStringLiteral("Documentos soporte"),
                                  QStringLiteral("Arriendo, honorarios y servicios pagados a quien no factura electrónicamente"), this);
    QPointer<DocumentosSoporteScreen> yo(this);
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
                                       {.icono = QStringLiteral("plus"), .onPressedAsync = [yo] { return yo ? yo->nuevo() : nada(); }, .small = true});
    generar->setObjectName(QStringLiteral("generarDocumento"));
    cab->addAction(generar);
    col->addWidget(cab);
    cuerpo_ = new QStackedWidget(this);
    auto *marco = new QWidget(this);
    auto *ml = new QVBoxLayout(marco);
    ml->setContentsMargins(28, 20, 28, 24);
    ml->addWidget(cuerpo_);
    col->addWidget(marco, 1);
    pintar();
    QMetaObject::invokeMethod(this, [yo] {
        if (yo)
            yo->cargar();
    }, Qt::QueuedConnection);
}

QCoro::Task<void> DocumentosSoporteScreen::abrir(QWidget *contexto, AmbitoRaiz &ambito)
{
    // Awaited through a watcher: a wait on the page's own `destroyed` would never be delivered.
    if (contexto && Navegador::de(contexto))
        co_await restaurante::abrirPagina(contexto, new DocumentosSoporteScreen(ambito));
}

qint64 DocumentosSoporteScreen::idNegocio() const
{
    return ambito_.auth().idNegocio().value_or(0);
}

QCoro::Task<> DocumentosSoporteScreen::cargar()
{
    QPointer<DocumentosSoporteScreen> yo(this);
    cargando_ = true;
    pintar();
    const QJsonObject r = co_await DocumentoSoporteService::listar(idNegocio());
    if (!yo)
        co_return;
    documentos_ = lectura::objetos(r.value(QStringLiteral("items")).toArray());
    error_ = lectura::esVerdadero(r.value(QStringLiteral("error")));
    cargando_ = false;
    pintar();
    emit cargado();
}

void DocumentosSoporteScreen::pintar()
{
    if (contenido_) {
        cuerpo_->removeWidget(contenido_);
        contenido_->deleteLater();
    }
    QWidget *w = nullptr;
    const auto centrado = [](QWidget *hijo, const QString &nombre) {
        auto *c = new QWidget;
        c->setObjectName(nombre);
        auto *l = new QVBoxLayout(c);
        l->setContentsMargins(0, 40, 0, 0);
        l->setSpacing(10);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        if (hijo)
            l->addWidget(hijo, 0, Qt::AlignHCenter);
        return c;
    };
    if (cargando_) {
        w = centrado(new AppLoader(28, {}), QStringLiteral("cargandoDocumentos"));
    } else if (error_) {
        w = centrado(AppType::etiqueta(QStringLiteral("No se pudieron cargar los documentos soporte. Revisa la conexión."), AppTextStyle::bodyMuted),
                     QStringLiteral("errorDocumentos"));
    } else if (documentos_.isEmpty()) {
        w = centrado(new AppIconView(QStringLiteral("file-text"), 56, &OrvaneColors::text4), QStringLiteral("sinDocumentos"));
        auto *l = static_cast<QVBoxLayout *>(w->layout());
        l->addWidget(AppType::etiqueta(QStringLiteral("Todavía no has generado documentos soporte"), AppTextStyle::sectionTitle), 0,
                     Qt::AlignHCenter);
        l->addWidget(AppType::etiqueta(QStringLiteral("Genera uno cada vez que le pagues a alguien que no factura electrónicamente."),
                                       AppTextStyle::bodyMuted),
                     0, Qt::AlignHCenter);
    } else {
        w = tabla();
    }
    contenido_ = w;
    cuerpo_->addWidget(w);
    cuerpo_->setCurrentWidget(w);
}

QWidget *DocumentosSoporteScreen::tabla()
{
    auto *card = new AppCard(QMargins(2, 2, 2, 4));
    card->setObjectName(QStringLiteral("tablaDocumentos"));
    QPointer<DocumentosSoporteScreen> yo(this);
    auto *modelo = new ModeloFilas<QJsonObject>(
        columnasDocumentos(),
        {.celda = [](const QJsonObject &d, int columna) -> AppCelda {
             using namespace documento_soporte;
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
                 AppCelda celda = AppCelda::cifra(moneda::formatoMoneda(lectura::numero(d.value(QStringLiteral("total")))),
                                                  fuera ? &OrvaneColors::text3 : &OrvaneColors::text1, !fuera);
                 if (fuera)
                     celda.conDetalle(QStringLiteral("anulado"));
                 return celda.llamada(QStringLiteral("total"));
             }
             case 5:
                 return AppCelda::de(QString());
             case 6: {
                 AppCelda celda = AppCelda::de(pago(d), 500).llamada(QStringLiteral("pago"));
                 const double debe = lectura::numero(d.value(QStringLiteral("saldo_pendiente")));
                 if (debe > 0 && !fuera)
                     celda.conDetalle(QStringLiteral("Debe ") + moneda::formatoMoneda(debe));
                 return celda;
             }
             case 7: {
                 const Badge b = badge(d);
                 return AppCelda::insignia(Insignia{b.texto, b.color}).llamada(QStringLiteral("estado"));
             }
             default:
                 return AppCelda::acciones();
             }
         },
         .id = [](const QJsonObject &d) {
             return QStringLiteral("documento_") + QString::number(lectura::entero(d.value(QStringLiteral("id_documento_soporte"))).value_or(0));
         },
         .acciones = [yo](const QJsonObject &d) {
             AccionesFila a;
             if (documento_soporte::acciones(d).isEmpty())
                 return a;
             a.agregar({.nombre = QStringLiteral("acciones"), .icono = QStringLiteral("dots-three-vertical"), .color = &OrvaneColors::text2,
                        .tooltip = QStringLiteral("Acciones"), .alPulsar = [yo, d] {
                            if (yo)
                                yo->menuDe(d);
                        }});
             return a;
         }},
        card);
    modelo->setFilas(documentos_);
    auto *vista = new AppTableView(card);
    vista->setObjectName(QStringLiteral("filasDocumentos"));
    vista->setModel(modelo);
    card->contenido()->addWidget(vista);
    return card;
}

void DocumentosSoporteScreen::menuDe(const QJsonObject &d)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("menuAcciones"));
    QPointer<DocumentosSoporteScreen> yo(this);
    for (const auto &accion : documento_soporte::acciones(d)) {
        const QString clave = accion.first;
        QAction *a = menu->addAction(accion.second);
        a->setObjectName(clave);
        connect(a, &QAction::triggered, this, [yo, clave, d] {
            if (yo)
                yo->ejecutar(clave, d);
        });
    }
    menu->popup(QCursor::pos());
}

QCoro::Task<> DocumentosSoporteScreen::ejecutar(QString accion, QJsonObject d)
{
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
    if (lectura::esVerdadero(r.valor(QStringLiteral("ok"))))
        OrvaneToast::success(this, texto.isEmpty() ? porDefecto : texto);
    else
        OrvaneToast::error(this, texto.isEmpty() ? QStringLiteral("No se pudo completar") : texto);
    co_await cargar();
}

QCoro::Task<> DocumentosSoporteScreen::refrescarCaja()
{
    if (const std::optional<qint64> n = ambito_.auth().idNegocio())
        co_await ambito_.caja().cargar(*n);
}

QCoro::Task<> DocumentosSoporteScreen::reintentar(QJsonObject d)
{
    QPointer<DocumentosSoporteScreen> yo(this);
    const ResultadoServicio r = co_await DocumentoSoporteService::reintentarEmision(
        idNegocio(), lectura::entero(d.value(QStringLiteral("id_documento_soporte"))).value_or(0));
    if (yo)
        co_await yo->avisar(r, QStringLiteral("Documento soporte emitido correctamente"));
}

QCoro::Task<> DocumentosSoporteScreen::reintentarNota(QJsonObject d)
{
    QPointer<DocumentosSoporteScreen> yo(this);
    const qint64 nota = lectura::entero(d.value(QStringLiteral("nota_ajuste")).toObject().value(QStringLiteral("id_nota_ajuste"))).value_or(0);
    const ResultadoServicio r = co_await DocumentoSoporteService::reintentarNota(idNegocio(), nota);
    if (yo)
        co_await yo->avisar(r, QStringLiteral("Nota de ajuste emitida correctamente"));
}

QCoro::Task<> DocumentosSoporteScreen::abonar(QJsonObject d)
{
    QPointer<DocumentosSoporteScreen> yo(this);
    const double saldo = lectura::numero(d.value(QStringLiteral("saldo_pendiente")));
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
    monto->setText(QString::number(qint64(std::llround(saldo))));
    l->addWidget(monto);
    // The register's cash is named so on the server: the payment leaves the user's open shift.
    const QString deCaja = QStringLiteral("Efectivo de la caja");
    auto *metodo = new AppSegmented({{QStringLiteral("Transferencia"), QStringLiteral("Transferencia"), {}}, {deCaja, deCaja, {}}}, cuerpo);
    metodo->setObjectName(QStringLiteral("metodoAbono"));
    metodo->setSelected(QStringLiteral("Transferencia"));
    QPointer<AppSegmented> pmet(metodo);
    connect(metodo, &AppSegmented::changed, metodo, [pmet](const QVariant &v) {
        if (pmet)
            pmet->setSelected(v);
    });
    l->addWidget(metodo);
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
    if (!yo || !r.toBool() || !pm || !pmet)
        co_return;
    const Dinero valor = moneda::parseMoneda(pm->text()).value_or(Dinero());
    const QString forma = pmet->selected().toString();
    const qint64 idCxp = lectura::entero(d.value(QStringLiteral("id_cxp"))).value_or(0);
    const QString clave = IntentoEscritura::de(this).clave(CompraService::cuerpoPago(idCxp, forma, valor));   // a retry is replayed
    const ResultadoServicio pago = co_await CompraService::registrarPago(idCxp, forma, valor, clave);
    if (!yo)
        co_return;
    if (pago.exito())
        IntentoEscritura::de(yo).concluir();
    if (forma == deCaja)
        co_await yo->refrescarCaja();
    if (!yo)
        co_return;
    const QString texto = lectura::texto(pago.valor(pago.exito() ? QStringLiteral("mensaje") : QStringLiteral("error")));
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
    puntos << (lectura::texto(d.value(QStringLiteral("estado_dian"))) == QStringLiteral("emitida")
                   ? QStringLiteral("Se envía a la DIAN una nota de ajuste que lo anula (el documento emitido no se borra).")
                   : QStringLiteral("La DIAN lo rechazó: no hay nada que ajustar allá, solo se descarta."));
    const bool conCaja = lectura::esVerdadero(d.value(QStringLiteral("pagado_con_caja")));
    if (conCaja)
        puntos << QStringLiteral("El pago (") + moneda::formatoMoneda(lectura::numero(d.value(QStringLiteral("total_pagado"))))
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
    const QString texto = pm->text().trimmed();
    const qint64 idDocumento = lectura::entero(d.value(QStringLiteral("id_documento_soporte"))).value_or(0);
    const QString clave = IntentoEscritura::de(this).clave({{QStringLiteral("anular"), idDocumento}, {QStringLiteral("motivo"), texto}});
    const ResultadoServicio res = co_await DocumentoSoporteService::anular(idNegocio(), idDocumento, texto, clave);
    if (!yo)
        co_return;
    if (conCaja)
        co_await yo->refrescarCaja();
    if (yo)
        co_await yo->avisar(res, QStringLiteral("Documento soporte anulado"));
}

// ---------------------------------------------------------------------------------------------
// The form

double FormularioDocumentoSoporte::Linea::cant() const
{
    bool ok = false;
    const double v = cantidad->text().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? v : 0;
}

double FormularioDocumentoSoporte::Linea::val() const
{
    return moneda::parseMonedaOCero(valor->text());
}

FormularioDocumentoSoporte::FormularioDocumentoSoporte(AmbitoRaiz &ambito, QWidget *parent) : QWidget(parent), ambito_(ambito)
{
    setObjectName(QStringLiteral("formularioDocumentoSoporte"));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    paginas_ = new QStackedWidget(this);
    raiz->addWidget(paginas_);
    auto *espera = new QWidget;
    auto *el = new QVBoxLayout(espera);
    el->setContentsMargins(40, 40, 40, 40);
    el->addWidget(new AppLoader(28, {}, espera), 0, Qt::AlignCenter);
    paginas_->addWidget(espera);
    construir();
    QPointer<FormularioDocumentoSoporte> yo(this);
    connect(&ambito_.caja(), &NotificadorBase::changed, this, [this] { pintarPago(); });
    QMetaObject::invokeMethod(this, [yo] {
        if (yo)
            yo->cargarDatos();
    }, Qt::QueuedConnection);
}

qint64 FormularioDocumentoSoporte::idNegocio() const
{
    return ambito_.auth().idNegocio().value_or(0);
}

void FormularioDocumentoSoporte::construir()
{
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    // Who is paid.
    col->addWidget(titulo(QStringLiteral("A QUIÉN LE PAGAS"), w));
    auto *filaProveedor = new QHBoxLayout;
    filaProveedor->setSpacing(8);
    proveedorCampo_ = new AppDropdownField(QStringLiteral("PROVEEDOR O ARRENDADOR"), QStringLiteral("Selecciona..."), w);
    proveedorCampo_->setObjectName(QStringLiteral("proveedor"));
    proveedorCampo_->setDisabledHint(QStringLiteral("Crea primero a quién le pagas"));
    connect(proveedorCampo_, &AppDropdownField::changed, this, [this](const QVariant &v) { elegirProveedor(v.toLongLong()); });
    filaProveedor->addWidget(proveedorCampo_, 1, Qt::AlignBottom);
    QPointer<FormularioDocumentoSoporte> yo(this);
    editar_ = AppButton::ghost(QStringLiteral("Editar"), {.icono = QStringLiteral("pencil-simple"),
                                                          .onPressedAsync = [yo] { return yo ? yo->editarProveedor() : nada(); }}, w);
    editar_->setObjectName(QStringLiteral("editarProveedor"));
    filaProveedor->addWidget(editar_, 0, Qt::AlignBottom);
    auto *nuevo = AppButton::secondary(QStringLiteral("Nuevo"), {.icono = QStringLiteral("plus"),
                                                                 .onPressedAsync = [yo] { return yo ? yo->nuevoProveedor() : nada(); }}, w);
    nuevo->setObjectName(QStringLiteral("nuevoProveedor"));
    filaProveedor->addWidget(nuevo, 0, Qt::AlignBottom);
    col->addLayout(filaProveedor);
    col->addWidget(nota(QStringLiteral("Solo aparecen los que tienen apagado «Obligado a facturar electrónicamente». Su ficha necesita NIT, "
                                       "municipio y dirección."), w));

    // What was paid.
    col->addWidget(titulo(QStringLiteral("QUÉ PAGASTE"), w));
    filasLineas_ = new QVBoxLayout;
    filasLineas_->setSpacing(8);
    col->addLayout(filasLineas_);
    auto *agregar = AppButton::ghost(QStringLiteral("Agregar línea"), {.icono = QStringLiteral("plus"), .onPressed = [this] { agregarLinea(); }}, w);
    agregar->setObjectName(QStringLiteral("agregarLinea"));
    col->addWidget(agregar, 0, Qt::AlignLeft);
    observacion_ = new AppTextField(QStringLiteral("OBSERVACIÓN (opcional)"), QStringLiteral("Ej.: Arriendo del local, diciembre 2026"), w);
    observacion_->setObjectName(QStringLiteral("observacion"));
    col->addWidget(observacion_);

    // Withholding at source.
    col->addWidget(titulo(QStringLiteral("RETENCIÓN EN LA FUENTE"), w));
    auto *filaConcepto = new QHBoxLayout;
    filaConcepto->setSpacing(12);
    conceptoCampo_ = new AppDropdownField(QStringLiteral("CONCEPTO"), QStringLiteral("Selecciona..."), w);
    conceptoCampo_->setObjectName(QStringLiteral("concepto"));
    connect(conceptoCampo_, &AppDropdownField::changed, this, [this](const QVariant &v) { elegirConcepto(v.toString()); });
    filaConcepto->addWidget(conceptoCampo_, 1, Qt::AlignBottom);
    declaranteFila_ = new QWidget(w);
    auto *dl = new QHBoxLayout(declaranteFila_);
    dl->setContentsMargins(0, 0, 0, 8);
    declaranteSwitch_ = new AppSwitch(QStringLiteral("Declara renta"), declaranteFila_);
    declaranteSwitch_->setObjectName(QStringLiteral("declarante"));
    connect(declaranteSwitch_, &AppSwitch::changed, this, [this](bool v) {
        declarante_ = v;
        declaranteSwitch_->setValue(v);
        pintarResumen();
    });
    dl->addWidget(declaranteSwitch_);
    filaConcepto->addWidget(declaranteFila_, 0, Qt::AlignBottom);
    col->addLayout(filaConcepto);
    col->addWidget(nota(QStringLiteral("Solo retiene un agente de retención. Si tu negocio no lo es, deja «Sin retención»."), w));
    tipoGastoCampo_ = new AppDropdownField(QStringLiteral("TIPO DE GASTO (cuenta contable)"), QStringLiteral("Selecciona..."), w);
    tipoGastoCampo_->setObjectName(QStringLiteral("tipoGasto"));
    tipoGastoCampo_->setOptions({{QStringLiteral("arriendo"), QStringLiteral("Arriendo")},
                                 {QStringLiteral("honorarios"), QStringLiteral("Honorarios")},
                                 {QStringLiteral("servicios"), QStringLiteral("Servicios")},
                                 {QStringLiteral("transporte"), QStringLiteral("Transporte y fletes")},
                                 {QStringLiteral("otro"), QStringLiteral("Otros gastos")}});
    connect(tipoGastoCampo_, &AppDropdownField::changed, this, [this](const QVariant &v) { elegirTipoGasto(v.toString()); });
    col->addWidget(tipoGastoCampo_);

    // How it was paid.
    col->addWidget(titulo(QStringLiteral("CÓMO LO PAGASTE"), w));
    auto *recuadro = new PanelResaltable(w);
    cajaCaja_ = recuadro;
    cajaCaja_->setObjectName(QStringLiteral("recuadroCaja"));
    auto *rl = new QHBoxLayout(recuadro);
    rl->setContentsMargins(16, 12, 16, 12);
    rl->setSpacing(12);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    textos->addWidget(AppType::etiqueta(QStringLiteral("PAGAR CON EFECTIVO DE LA CAJA"), AppTextStyle::label, nullptr, recuadro));
    cajaTexto_ = nota(QString(), recuadro, &OrvaneColors::text2);
    cajaTexto_->setObjectName(QStringLiteral("textoCaja"));
    textos->addWidget(cajaTexto_);
    rl->addLayout(textos, 1);
    cajaSwitch_ = new AppSwitch(QString(), recuadro);
    cajaSwitch_->setObjectName(QStringLiteral("pagarConCaja"));
    connect(cajaSwitch_, &AppSwitch::changed, this, [this](bool v) {
        conCaja_ = v;
        pintarPago();
    });
    rl->addWidget(cajaSwitch_, 0, Qt::AlignVCenter);
    col->addWidget(recuadro);
    metodoBloque_ = new QWidget(w);
    auto *ml = new QVBoxLayout(metodoBloque_);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->setSpacing(8);
    metodoCampo_ = new AppSegmented({{QStringLiteral("transferencia"), QStringLiteral("Transferencia"), {}},
                                     {QStringLiteral("efectivo"), QStringLiteral("Efectivo aparte"), {}},
                                     {QStringLiteral("credito"), QStringLiteral("A crédito"), {}}},
                                    metodoBloque_);
    metodoCampo_->setObjectName(QStringLiteral("metodoPago"));
    connect(metodoCampo_, &AppSegmented::changed, this, [this](const QVariant &v) {
        metodo_ = v.toString();
        pintarPago();
    });
    ml->addWidget(metodoCampo_);
    plazoBloque_ = new QWidget(metodoBloque_);
    auto *pl = new QVBoxLayout(plazoBloque_);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(4);
    plazo_ = new AppTextField(QStringLiteral("PLAZO (días)"), QStringLiteral("30"), plazoBloque_);
    plazo_->setObjectName(QStringLiteral("plazo"));
    plazo_->setText(QStringLiteral("30"));
    plazo_->setKeyboardType(Qt::ImhDigitsOnly);
    plazo_->setInputFormatters({SoloDigitosFormatter{}});
    pl->addWidget(plazo_);
    pl->addWidget(nota(QStringLiteral("Queda como cuenta por pagar. Los pagos se registran desde esta lista."), plazoBloque_));
    ml->addWidget(plazoBloque_);
    col->addWidget(metodoBloque_);

    resumen_ = new QWidget(w);
    resumen_->setObjectName(QStringLiteral("resumen"));
    new QVBoxLayout(resumen_);
    resumen_->layout()->setContentsMargins(0, 8, 0, 0);
    resumen_->layout()->setSpacing(6);
    col->addWidget(resumen_);

    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [yo] {
                                          if (yo)
                                              AppModal::cerrar(yo, false);
                                      }}, w);
    cancelar->setObjectName(QStringLiteral("cancelarDocumento"));
    botones->addWidget(cancelar);
    generarBoton_ = AppButton::primary(QStringLiteral("Generar documento soporte"),
                                       {.icono = QStringLiteral("file-text"), .onPressedAsync = [yo] { return yo ? yo->generar() : nada(); }}, w);
    generarBoton_->setObjectName(QStringLiteral("confirmarGenerar"));
    botones->addWidget(generarBoton_);
    col->addLayout(botones);

    paginas_->addWidget(w);
    agregarLinea();
    elegirConcepto({});
    declaranteSwitch_->setValue(declarante_);
    metodoCampo_->setSelected(metodo_);
    pintarProveedores();
    pintarPago();
}

QCoro::Task<> FormularioDocumentoSoporte::cargarDatos(QString seleccionarNit)
{
    QPointer<FormularioDocumentoSoporte> yo(this);
    const PaginaLista p = co_await ProveedorService::fetchProveedores(idNegocio(), QStringLiteral("ACTIVOS"), 500, {});
    std::optional<DocumentoSoporteService::Catalogo> catalogo;
    if (yo && yo->conceptos_.isEmpty())
        catalogo = co_await DocumentoSoporteService::catalogoRetencion();
    if (!yo)
        co_return;
    proveedores_.clear();
    for (const QJsonObject &o : lectura::objetos(p.items))
        if (FichaProveedor::fromJson(o).obligadoFacturarValor() == false)
            proveedores_.append(o);
    if (catalogo) {
        conceptos_ = catalogo->conceptos;
        uvt_ = catalogo->uvt;
    }
    if (!seleccionarNit.isEmpty())
        for (const QJsonObject &o : std::as_const(proveedores_))
            if (FichaProveedor::fromJson(o).nit() == seleccionarNit) {
                proveedor_ = FichaProveedor::fromJson(o).idProveedor();
                break;
            }
    cargando_ = false;
    OpcionesDropdown conceptos{{QString(), QStringLiteral("Sin retención")}};
    for (const QJsonObject &c : std::as_const(conceptos_))
        conceptos.append({lectura::texto(c.value(QStringLiteral("codigo"))), lectura::texto(c.value(QStringLiteral("nombre")))});
    conceptoCampo_->setOptions(conceptos);
    conceptoCampo_->setValue(concepto_);
    pintarProveedores();
    pintarResumen();
    paginas_->setCurrentIndex(1);
    emit cargado();
}

void FormularioDocumentoSoporte::pintarProveedores()
{
    OpcionesDropdown opciones;
    for (const QJsonObject &o : std::as_const(proveedores_)) {
        const FichaProveedor f = FichaProveedor::fromJson(o);
        if (const auto id = f.idProveedor())
            opciones.append({*id, f.nombreEmpresa() + QStringLiteral(" · ") + f.nit().value_or(QString())});
    }
    proveedorCampo_->setOptions(opciones);
    proveedorCampo_->setValue(proveedor_ ? QVariant(*proveedor_) : QVariant());
    editar_->setVisible(proveedor_.has_value());
}

void FormularioDocumentoSoporte::elegirProveedor(qint64 id)
{
    proveedor_ = id;
    proveedorCampo_->setValue(id);
    editar_->setVisible(true);
}

void FormularioDocumentoSoporte::elegirConcepto(const QString &codigo)
{
    concepto_ = codigo;
    conceptoCampo_->setValue(codigo);
    if (!tipoGastoAMano_) {
        tipoGasto_ = DocumentoSoporteService::tipoGastoSugerido(codigo);
        tipoGastoCampo_->setValue(tipoGasto_);
    }
    declaranteFila_->setVisible(!codigo.isEmpty());
    pintarResumen();
}

void FormularioDocumentoSoporte::elegirTipoGasto(const QString &tipo)
{
    tipoGasto_ = tipo;
    tipoGastoAMano_ = true;
    tipoGastoCampo_->setValue(tipo);
}

void FormularioDocumentoSoporte::agregarLinea()
{
    Linea l;
    l.fila = new QWidget;
    auto *h = new QHBoxLayout(l.fila);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    l.descripcion = new AppTextField(QStringLiteral("DESCRIPCIÓN"), QStringLiteral("Arriendo del local, honorarios…"), l.fila);
    l.descripcion->setObjectName(QStringLiteral("descripcion"));
    l.cantidad = new AppTextField(QStringLiteral("CANT."), QString(), l.fila);
    l.cantidad->setObjectName(QStringLiteral("cantidad"));
    l.cantidad->setText(QStringLiteral("1"));
    l.cantidad->setKeyboardType(Qt::ImhFormattedNumbersOnly);
    l.cantidad->setInputFormatters({[](const EdicionTexto &anterior, const EdicionTexto &nuevo) {
        for (const QChar ch : nuevo.texto)
            if (!ch.isDigit() && ch != QLatin1Char('.') && ch != QLatin1Char(','))
                return anterior;
        return nuevo;
    }});
    l.valor = new AppTextField(QStringLiteral("VALOR"), QStringLiteral("0"), l.fila);
    l.valor->setObjectName(QStringLiteral("valor"));
    l.valor->setKeyboardType(Qt::ImhDigitsOnly);
    l.valor->setInputFormatters({moneda::MonedaInputFormatter{}});
    connect(l.cantidad, &AppTextField::changed, this, [this] { pintarResumen(); });
    connect(l.valor, &AppTextField::changed, this, [this] { pintarResumen(); });
    h->addWidget(l.descripcion, 6, Qt::AlignBottom);
    h->addWidget(l.cantidad, 2, Qt::AlignBottom);
    h->addWidget(l.valor, 3, Qt::AlignBottom);
    QWidget *fila = l.fila;
    l.quitar = AppButton::ghost(QString(), {.icono = QStringLiteral("trash"), .onPressed = [this, fila] {
                                    for (int i = 0; i < lineas_.size(); ++i)
                                        if (lineas_.at(i).fila == fila) {
                                            quitarLinea(i);
                                            return;
                                        }
                                }}, l.fila);
    l.quitar->setObjectName(QStringLiteral("quitarLinea"));
    l.quitar->setToolTip(QStringLiteral("Quitar línea"));
    l.quitar->setAccessibleName(QStringLiteral("Quitar línea"));
    h->addWidget(l.quitar, 0, Qt::AlignBottom);
    filasLineas_->addWidget(l.fila);
    lineas_.append(l);
    pintarLineas();
}

void FormularioDocumentoSoporte::quitarLinea(int i)
{
    if (lineas_.size() <= 1 || i < 0 || i >= lineas_.size())
        return;
    Linea l = lineas_.takeAt(i);
    l.fila->hide();
    l.fila->deleteLater();
    pintarLineas();
}

void FormularioDocumentoSoporte::pintarLineas()
{
    for (const Linea &l : std::as_const(lineas_))
        l.quitar->setVisible(lineas_.size() > 1);
    pintarResumen();
}

double FormularioDocumentoSoporte::total() const
{
    double t = 0;
    for (const Linea &l : lineas_)
        t += l.cant() * l.val();
    return t;
}

std::optional<QJsonObject> FormularioDocumentoSoporte::conceptoElegido() const
{
    if (concepto_.isEmpty())
        return std::nullopt;
    for (const QJsonObject &c : conceptos_)
        if (lectura::texto(c.value(QStringLiteral("codigo"))) == concepto_)
            return c;
    return std::nullopt;
}

double FormularioDocumentoSoporte::retencion() const
{
    return DocumentoSoporteService::retencionEstimada(conceptoElegido(), declarante_, total());
}

bool FormularioDocumentoSoporte::enEfectivo() const
{
    return conCaja_ || metodo_ == QStringLiteral("efectivo");
}

void FormularioDocumentoSoporte::pintarPago()
{
    const std::optional<SesionCaja> caja = ambito_.caja().state().caja;
    conCaja_ = conCaja_ && caja.has_value();   // nothing is paid from a register that is not open
    cajaTexto_->setText(caja ? QStringLiteral("El pago queda como salida de tu caja. Hay ") + moneda::formatoMoneda(CajaNotifier::esperado(*caja))
                                   + QStringLiteral(" en efectivo.")
                             : QStringLiteral("No tienes una caja abierta. Ábrela en Movimientos de Caja si el pago sale de ahí."));
    cajaSwitch_->setValue(conCaja_);
    cajaSwitch_->setEnabled(caja.has_value());
    cajaCaja_->setResaltado(conCaja_);
    metodoBloque_->setVisible(!conCaja_);
    metodoCampo_->setSelected(metodo_);
    plazoBloque_->setVisible(metodo_ == QStringLiteral("credito"));
    pintarResumen();
}

void FormularioDocumentoSoporte::pintarResumen()
{
    if (!resumen_)
        return;
    auto *l = static_cast<QVBoxLayout *>(resumen_->layout());
    while (QLayoutItem *it = l->takeAt(0)) {
        if (QWidget *w = it->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete it;
    }
    const auto fila = [&](const QString &nombre, const QString &etiqueta, double monto, RolColor color, bool fuerte) {
        auto *f = new QWidget(resumen_);
        f->setObjectName(nombre);
        auto *h = new QHBoxLayout(f);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(AppType::etiqueta(etiqueta, fuerte ? AppTextStyle::title : AppTextStyle::body, color, f), 1);
        auto *valor = AppType::etiqueta(moneda::formatoMoneda(monto), fuerte ? AppTextStyle::title : AppTextStyle::body, color, f);
        valor->setObjectName(QStringLiteral("monto"));
        h->addWidget(valor);
        l->addWidget(f);
    };
    const auto aviso = [&](const QString &nombre, const QString &texto, RolColor color) {
        auto *a = nota(texto, resumen_, color);
        a->setObjectName(nombre);
        l->addWidget(a);
    };
    const double t = total();
    const double r = retencion();
    fila(QStringLiteral("filaTotal"), QStringLiteral("Total del documento"), t, &OrvaneColors::text1, false);
    if (r > 0)
        fila(QStringLiteral("filaRetencion"), QStringLiteral("Retención en la fuente"), -r, &OrvaneColors::danger, false);
    const QString etiqueta = conCaja_ ? QStringLiteral("Sale de la caja")
                             : metodo_ == QStringLiteral("credito") ? QStringLiteral("Queda por pagar")
                                                                     : QStringLiteral("Total a pagar");
    fila(QStringLiteral("filaAPagar"), etiqueta, t - r, &OrvaneColors::accent, true);
    const std::optional<SesionCaja> caja = ambito_.caja().state().caja;
    if (conCaja_ && t - r > (caja ? CajaNotifier::esperado(*caja) : 0))
        aviso(QStringLiteral("avisoCaja"), QStringLiteral("La caja no tiene suficiente efectivo para este pago."), &OrvaneColors::danger);
    if (enEfectivo() && uvt_ > 0 && aPagar() > 100 * uvt_)
        aviso(QStringLiteral("avisoUvt"),
              QStringLiteral("Un pago en efectivo de más de 100 UVT (") + moneda::formatoMoneda(100 * uvt_)
                  + QStringLiteral(") no es deducible de la renta (E.T. art. 771-5). Mejor págalo por transferencia."),
              &OrvaneColors::warning);
}

QJsonArray FormularioDocumentoSoporte::lineasParaEnviar() const
{
    QJsonArray a;
    for (const Linea &l : lineas_) {
        const QString d = l.descripcion->text().trimmed();
        if (d.isEmpty() && l.val() <= 0)
            continue;
        a.append(QJsonObject{{QStringLiteral("descripcion"), d}, {QStringLiteral("cantidad"), l.cant()}, {QStringLiteral("valor_unitario"), l.val()}});
    }
    return a;
}

QJsonObject FormularioDocumentoSoporte::solicitud() const
{
    bool ok = false;
    const int dias = plazo_->text().trimmed().toInt(&ok);
    return {{QStringLiteral("id_negocio"), idNegocio()},
            {QStringLiteral("id_proveedor"), proveedor_ ? QJsonValue(*proveedor_) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("observacion"), observacion_->text().trimmed()},
            {QStringLiteral("lineas"), lineasParaEnviar()},
            {QStringLiteral("pagar_con_caja"), conCaja_},
            {QStringLiteral("metodo_pago"), conCaja_ ? QStringLiteral("efectivo") : metodo_},
            {QStringLiteral("dias_credito"), ok ? dias : 30},
            {QStringLiteral("tipo_gasto"), tipoGasto_},
            {QStringLiteral("retencion_concepto"), concepto_.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(concepto_)},
            {QStringLiteral("proveedor_declarante"), declarante_}};
}

QCoro::Task<> FormularioDocumentoSoporte::generar()
{
    QPointer<FormularioDocumentoSoporte> yo(this);
    if (!proveedor_) {
        OrvaneToast::warning(this, QStringLiteral("Elige a quién le pagas"));
        co_return;
    }
    if (lineasParaEnviar().isEmpty()) {
        OrvaneToast::warning(this, QStringLiteral("Escribe qué pagaste y cuánto"));
        co_return;
    }
    const QJsonObject s = solicitud();
    const bool conCaja = conCaja_;
    const ResultadoServicio r = co_await DocumentoSoporteService::generar(s, intento_.clave(s));
    if (!yo)
        co_return;
    if (!r.exito()) {
        const QString texto = lectura::texto(r.valor(QStringLiteral("error")));
        OrvaneToast::error(this, texto.isEmpty() ? QStringLiteral("No se pudo generar") : texto);
        co_return;
    }
    if (conCaja && ambito_.auth().idNegocio())
        co_await ambito_.caja().cargar(idNegocio());
    if (!yo)
        co_return;
    const QString texto = lectura::texto(r.valor(QStringLiteral("mensaje")));
    // The toast on the page under the dialog, which outlives it.
    OrvaneToast::success(window(), texto.isEmpty() ? QStringLiteral("Documento soporte generado") : texto);
    AppModal::cerrar(this, true);
}

QCoro::Task<> FormularioDocumentoSoporte::nuevoProveedor()
{
    QPointer<FormularioDocumentoSoporte> yo(this);
    ProveedorModal::show(this, [yo](const QJsonObject &cuerpo) {
        if (yo)
            yo->cargarDatos(lectura::texto(cuerpo.value(QStringLiteral("nit"))));
    }, ambito_, {.tipoPersonaInicial = QStringLiteral("natural"), .obligadoFacturarInicial = false});
    co_return;
}

QCoro::Task<> FormularioDocumentoSoporte::editarProveedor()
{
    QPointer<FormularioDocumentoSoporte> yo(this);
    for (const QJsonObject &o : std::as_const(proveedores_))
        if (proveedor_ && FichaProveedor::fromJson(o).idProveedor() == proveedor_) {
            ProveedorModal::show(this, [yo](const QJsonObject &) {
                if (yo)
                    yo->cargarDatos();
            }, ambito_, {.proveedor = o});
            break;
        }
    co_return;
}
