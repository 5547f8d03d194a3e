/*
 * Shows the business's payroll periods as cards and, when one is tapped, a modal with its
 * payslips. `NominaScreen` loads the list through `NominaService`, shows an empty state or the
 * cards, and reloads after a liquidation or a successful close or delete of a draft.
 * `DetallePeriodoNomina` is the modal's body: one collapsible card per payslip with its DIAN
 * state, earnings, deductions and net, plus print, export, annul and retry actions. Detail actions
 * report through the screen's `aviso` and then refetch only the payslips. The static helpers
 * decide badges, action lists and deduction rows from the JSON alone, without touching widgets.
 */
#include "screens/nomina_screen.h"

#include "models/lectura_json.h"
#include "models/nomina.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "screens/nomina_liquidacion.h"
#include "services/nomina_service.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/enlace_web.h"
#include "utils/export/comprobante_nomina_pdf.h"
#include "utils/export/error_exportacion.h"
#include "utils/moneda.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_carga.h"
#include "widgets/shared/app_fila_dato.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/cuadro_icono.h"
#include "widgets/shared/lienzo_desplazable.h"
#include "widgets/shared/orvane_toast.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Reads the JSON value as money with `lectura::dinero` and formats it as currency.
QString dinero(const QJsonValue &v)
{
    return moneda::formatoMoneda(lectura::dinero(v));
}

QString tituloPeriodo(const QJsonObject &p)
{
    // The month number becomes a name through `nomina_modelo::nombreMes`, and the year is appended
    // after one space. Both values are truncated to integers by the casts.
    return nomina_modelo::nombreMes(int(lectura::numero(p.value(QStringLiteral("mes"))))) + QLatin1Char(' ')
           + QString::number(qint64(lectura::numero(p.value(QStringLiteral("anio")))));
}

QString textoO(const QJsonObject &o, const QString &clave, const QString &porDefecto)
{
    // A missing key, a non-string value or an empty string all give `porDefecto`, since
    // `toString()` returns an empty string for anything that is not a string.
    const QString t = o.value(clave).toString();
    return t.isEmpty() ? porDefecto : t;
}

// A one-line text that takes the width it is given and cuts itself in the middle (a CUNE has 96
// characters without a blank); the whole text stays in the tooltip and on the clipboard's reach.
class EtiquetaRecortada : public QLabel {
public:
    EtiquetaRecortada(const QString &texto, QWidget *padre) : QLabel(padre), completo_(texto)
    {
        setToolTip(texto);
        // The ignored horizontal policy lets the layout give the label less than its text width,
        // and the minimum of 40 keeps some of it visible. The full text set here is replaced by
        // the elided one on the first resize.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(40);
        setText(texto);
    }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QLabel::resizeEvent(e);
        // Elides from the stored full text, not from `text()`, so when the label widens again the
        // characters cut earlier come back.
        setText(fontMetrics().elidedText(completo_, Qt::ElideMiddle, width()));
    }

private:
    // Kept apart because `text()` holds only the elided version after any resize.
    QString completo_;
};

// One line of a group: the label at the left, the amount at the right.
QWidget *linea(const QString &etiqueta, Dinero valor, QWidget *padre, bool fuerte = false, RolColor rol = nullptr)
{
    // A null `rol` leaves the amount in the row's default colour, and `fuerte` marks total rows.
    return new AppFilaDato(etiqueta, moneda::formatoMoneda(valor), {.rol = rol, .fuerte = fuerte}, padre);
}

QWidget *grupo(const QString &titulo, const QList<QWidget *> &lineas, QWidget *padre)
{
    auto *w = new QWidget(padre);
    auto *c = new QVBoxLayout(w);
    c->setContentsMargins(0, 4, 0, 4);
    c->setSpacing(0);
    // The title is upper-cased here, so callers pass it in any case.
    c->addWidget(AppType::etiqueta(titulo.toUpper(), AppTextStyle::labelMuted, nullptr, w));
    for (QWidget *l : lineas) {
        // Each line is reparented into the group, whatever parent it was created with.
        l->setParent(w);
        c->addWidget(l);
    }
    return w;
}

QHBoxLayout *aLaDerecha(QList<QWidget *> botones)
{
    // The leading stretch pushes the buttons to the right edge. The layout is returned without a
    // parent, so the caller must add it to one.
    auto *h = new QHBoxLayout;
    h->setSpacing(8);
    h->addStretch(1);
    for (QWidget *b : botones)
        h->addWidget(b);
    return h;
}

// A confirmation with a text body and two buttons; true only on the confirming one.
QCoro::Task<bool> confirmar(QWidget *contexto, QString titulo, QString texto, AppButton *si, int ancho, QString subtitulo = {},
                            QWidget *extra = nullptr)
{
    // The body holds the wrapped text and, when given, an `extra` widget under it. The `anular`
    // flow uses `extra` for its reason field.
    auto *cuerpo = new QWidget;
    auto *c = new QVBoxLayout(cuerpo);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(12);
    auto *t = AppType::etiqueta(texto, AppTextStyle::body, nullptr, cuerpo);
    t->setWordWrap(true);
    c->addWidget(t);
    if (extra) {
        extra->setParent(cuerpo);
        c->addWidget(extra);
    }
    // Only the confirming button closes the modal with true. Cancel closes it without a value, so
    // `r.toBool()` below gives false for it and for any other invalid result.
    si->setOnPressed([cuerpo] { AppModal::cerrar(cuerpo, true); });
    const QVariant r = co_await AppModal::show(contexto, titulo, cuerpo,
                                               {.actions = {AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [cuerpo] { AppModal::cerrar(cuerpo); }}), si},
                                                .subtitle = subtitulo,
                                                .width = ancho});
    co_return r.toBool();
}
}

// ---- Rules ------------------------------------------------------------------------------------

std::optional<Insignia> NominaScreen::insigniaDian(const QString &estado)
{
    // Maps the payslip's DIAN state to a badge. Any other state, including an empty one, gives
    // nothing, and the payslip card then shows no badge row at all.
    if (estado == QStringLiteral("emitida"))
        return Insignia{QStringLiteral("Emitida DIAN"), &OrvaneColors::success};
    if (estado == QStringLiteral("rechazada"))
        return Insignia{QStringLiteral("Rechazada"), &OrvaneColors::danger};
    if (estado == QStringLiteral("pendiente"))
        return Insignia{QStringLiteral("En cola DIAN"), &OrvaneColors::warning};
    if (estado == QStringLiteral("anulada"))
        return Insignia{QStringLiteral("Anulada DIAN"), &OrvaneColors::text3};
    return std::nullopt;
}

QStringList NominaScreen::accionesComprobante(const QString &estado, bool cerrado)
{
    // Print and export are always offered. Annul appears only for "emitida". Retry appears only
    // when the period is closed and the state is "rechazada" or "pendiente". For example,
    // "pendiente" in a draft period gives just the first two.
    QStringList a{QStringLiteral("Imprimir"), QStringLiteral("Exportar PDF")};
    if (estado == QStringLiteral("emitida"))
        a << QStringLiteral("Anular ante la DIAN");
    if (cerrado && (estado == QStringLiteral("rechazada") || estado == QStringLiteral("pendiente")))
        a << QStringLiteral("Reintentar emisión");
    return a;
}

QString NominaScreen::resumenPeriodo(qint64 empleados, Dinero neto)
{
    // Joins the employee count phrase built by `cantidad::conteo` with the formatted net,
    // separated by " · Neto ".
    return cantidad::conteo(empleados, QStringLiteral("empleado")) + QStringLiteral(" · Neto ") + moneda::formatoMoneda(neto);
}

QList<QPair<QString, Dinero>> NominaScreen::lineasDeducciones(const QJsonObject &c)
{
    const QJsonObject d = c.value(QStringLiteral("deducciones")).toObject();
    // Health and pension are always listed, even at zero.
    QList<QPair<QString, Dinero>> l{{QStringLiteral("Salud (4%)"), lectura::dinero(d.value(QStringLiteral("salud")))},
                                    {QStringLiteral("Pensión (4%)"), lectura::dinero(d.value(QStringLiteral("pension")))}};
    const QList<QPair<QString, QString>> resto = {{QStringLiteral("fsp"), QStringLiteral("Fondo solidaridad")},
                                                  {QStringLiteral("retencion_fuente"), QStringLiteral("Retención en la fuente")},
                                                  {QStringLiteral("prestamos"), QStringLiteral("Préstamos")},
                                                  {QStringLiteral("otras_deducciones"), QStringLiteral("Otros descuentos")}};
    // The four other deductions are listed only when greater than zero, in this fixed order. With
    // `fsp` at 0 and `prestamos` at 50000, only "Préstamos" is added after the first two.
    for (const auto &[clave, etiqueta] : resto)
        if (const Dinero v = lectura::dinero(d.value(clave)); v > Dinero())
            l.append({etiqueta, v});
    return l;
}

// ---- Screen -----------------------------------------------------------------------------------

NominaScreen::NominaScreen(AmbitoRaiz &ambito, QWidget *parent) : QWidget(parent), ambito_(ambito)
{
    setObjectName(QStringLiteral("nominaScreen"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *cabecera = new AppPageHeader(QStringLiteral("Nómina"), QStringLiteral("Liquidación mensual y desprendibles de pago"), this);
    // The header button starts the liquidation coroutine. Its task is not awaited here; the
    // coroutine guards itself with a `QPointer`.
    auto *liquidar = AppButton::primary(QStringLiteral("Liquidar nómina"),
                                        {.icono = QStringLiteral("calculator"), .onPressed = [this] { this->liquidar(); }});
    liquidar->setObjectName(QStringLiteral("botonLiquidarNomina"));
    cabecera->addAction(liquidar);
    col->addWidget(cabecera);

    // The loader's retry callback runs the same `cargar` as the first load.
    carga_ = new AppCarga([this] { cargar(); }, this);
    auto *cuerpo = new QWidget;
    // The stack has two pages: index 0 is the empty state and index 1 the scrolling list.
    // `mostrarLista` relies on this order.
    pila_ = new QStackedLayout(cuerpo);

    vacio_ = new QWidget(cuerpo);
    vacio_->setObjectName(QStringLiteral("vacioNomina"));
    auto *cv = new QVBoxLayout(vacio_);
    cv->addStretch(1);
    cv->addWidget(new AppIconView(QStringLiteral("money"), 48, &OrvaneColors::text4, vacio_), 0, Qt::AlignHCenter);
    auto *t1 = AppType::etiqueta(QStringLiteral("Aún no has liquidado ninguna nómina"), AppTextStyle::title, nullptr, vacio_);
    t1->setAlignment(Qt::AlignCenter);
    cv->addWidget(t1);
    auto *t2 = AppType::etiqueta(QStringLiteral("Usa \"Liquidar nómina\" para calcular el primer período"), AppTextStyle::bodyMuted, nullptr, vacio_);
    t2->setAlignment(Qt::AlignCenter);
    cv->addWidget(t2);
    cv->addStretch(2);
    pila_->addWidget(vacio_);

    auto [scroll, lienzo, colLienzo] = lienzoDesplazable(cuerpo, {28, 20, 28, 28}, 10);
    scroll->setObjectName(QStringLiteral("listaPeriodos"));
    listaCol_ = colLienzo;
    // The stretch is added once. Cards are always inserted at index 0, above it, so they stay at
    // the top of the canvas.
    listaCol_->addStretch(1);
    pila_->addWidget(scroll);
    carga_->setContenido(cuerpo);
    col->addWidget(carga_, 1);

    // `paintEvent` fills the background with the theme colour, so a theme change only needs a
    // repaint.
    alCambiarTema(this, [this] { update(); });
    // The first load is queued on the event loop instead of running inside the constructor.
    QTimer::singleShot(0, this, [this] { cargar(); });
}

void NominaScreen::paintEvent(QPaintEvent *)
{
    // Fills with the current theme's background on every paint, because the screen draws its own
    // backdrop.
    QPainter(this).fillRect(rect(), OrvaneColors::c().bg);
}

qint64 NominaScreen::idNegocio() const
{
    // Without a business in the session, 0 is passed to the services.
    return ambito_.auth().idNegocio().value_or(0);
}

std::optional<QJsonObject> NominaScreen::sesion() const
{
    const SesionActual &s = ambito_.auth().usuario();
    // Gives the signed-in user's JSON, or nothing when no user is set. The print and export
    // helpers receive this.
    return s ? std::optional<QJsonObject>(s->json) : std::nullopt;
}

void NominaScreen::aviso(const QString &texto, bool ok)
{
    if (ok)
        OrvaneToast::success(this, texto);
    else
        OrvaneToast::error(this, texto);
}

bool NominaScreen::cargando() const
{
    return carga_->estado().cargandose();
}

QCoro::Task<> NominaScreen::cargar()
{
    // The screen can be destroyed while the request is awaited, so every resume checks this guard
    // before touching members.
    QPointer<NominaScreen> yo(this);
    carga_->setEstado(EstadoCarga::cargando());
    const std::optional<QList<QJsonObject>> periodos = co_await NominaService::listarPeriodos(idNegocio());
    if (!yo)
        co_return;
    // On failure `periods_` and the drawn cards stay as they were. The loader state is then built
    // from the empty result, which the loader shows with its retry.
    if (periodos) {
        periodos_ = *periodos;
        mostrarLista();
    }
    carga_->setEstado(EstadoCarga::de(periodos));
    // Emitted after both success and failure.
    emit cargado();
}

void NominaScreen::mostrarLista()
{
    // An empty list switches to the empty-state page, while any earlier cards stay hidden behind
    // it in the stack.
    if (periodos_.isEmpty()) {
        pila_->setCurrentWidget(vacio_);
        return;
    }
    if (listaContenido_) {
        // The old cards are hidden at once, so they never show next to the new ones, and deleted
        // later instead of inside this call.
        listaContenido_->hide();
        listaContenido_->deleteLater();
    }
    listaContenido_ = new QWidget;
    listaContenido_->setObjectName(QStringLiteral("tarjetasPeriodos"));
    listaContenido_->setMaximumWidth(880);
    auto *c = new QVBoxLayout(listaContenido_);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(10);
    for (const QJsonObject &p : std::as_const(periodos_))
        c->addWidget(tarjetaPeriodo(p));
    // Index 0 keeps the cards above the stretch added in the constructor.
    listaCol_->insertWidget(0, listaContenido_);
    listaContenido_->show();
    pila_->setCurrentIndex(1);
}

QWidget *NominaScreen::tarjetaPeriodo(const QJsonObject &p)
{
    // The card is parented to `listaContenido_`, so this must only run after `mostrarLista` has
    // created the new container.
    auto *marco = new AppCard(QMargins(), listaContenido_);
    auto *tarjeta = new OrvanePressable(marco);
    marco->contenido()->addWidget(tarjeta);
    // A period without an id gets 0, which also becomes part of its object name "periodo_0".
    const qint64 id = lectura::entero(p.value(QStringLiteral("id_periodo"))).value_or(0);
    tarjeta->setObjectName(QStringLiteral("periodo_%1").arg(id));
    tarjeta->setRadio(12);
    tarjeta->setPadding({16, 12, 16, 12});
    QPointer<NominaScreen> yo(this);
    // Captures a guarded pointer and the id instead of the JSON, so a tap after the screen is gone
    // does nothing.
    tarjeta->setOnTap([yo, id] {
        if (yo)
            yo->verDetalle(id);
    });
    auto *h = tarjeta->contenido();
    h->setSpacing(14);
    h->addWidget(new CuadroIcono(QStringLiteral("calendar-check"), 20, 42, &OrvaneColors::accent, 10, tarjeta));
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    textos->addWidget(AppType::etiqueta(tituloPeriodo(p), AppTextStyle::title, nullptr, tarjeta));
    auto *sub = AppType::etiqueta(resumenPeriodo(qint64(lectura::numero(p.value(QStringLiteral("cantidad_empleados")))),
                                                 lectura::dinero(p.value(QStringLiteral("total_neto")))),
                                  AppTextStyle::bodyMuted, nullptr, tarjeta);
    sub->setObjectName(QStringLiteral("resumen"));
    textos->addWidget(sub);
    h->addLayout(textos, 1);
    // `liquidada` alone decides between the LIQUIDADA and BORRADOR badges.
    const bool cerrado = nomina_modelo::liquidada(p);
    auto *badge = new AppStatusBadge(Insignia{cerrado ? QStringLiteral("LIQUIDADA") : QStringLiteral("BORRADOR"),
                                              cerrado ? &OrvaneColors::success : &OrvaneColors::warning},
                                     tarjeta);
    badge->setObjectName(QStringLiteral("estado"));
    h->addWidget(badge, 0, Qt::AlignVCenter);
    h->addWidget(new AppIconView(QStringLiteral("caret-right"), 16, &OrvaneColors::text3, tarjeta), 0, Qt::AlignVCenter);
    return marco;
}

QCoro::Task<> NominaScreen::liquidar()
{
    QPointer<NominaScreen> yo(this);
    // The known periods are handed to the dialog. An invalid result means it was closed without
    // liquidating, and then nothing is shown or reloaded.
    const QVariant r = co_await LiquidacionNomina::abrir(this, idNegocio(), periodos_);
    if (!yo || !r.isValid())
        co_return;
    // The dialog's result is the server's own text, shown as a success toast before the list
    // reloads.
    aviso(r.toString(), true);
    co_await cargar();
}

QCoro::Task<> NominaScreen::verDetalle(qint64 idPeriodo)
{
    QPointer<NominaScreen> yo(this);
    // The detail is fetched again rather than taken from the list entry. A failed fetch returns
    // without opening a modal or showing a message.
    const std::optional<QJsonObject> periodo = co_await NominaService::detallePeriodo(idPeriodo);
    if (!yo || !periodo)
        co_return;
    auto *cuerpo = new DetallePeriodoNomina(this, *periodo);
    QList<QWidget *> acciones;
    // Only periods that are not yet liquidated get the delete-draft and close actions. Both
    // capture the detail body so the action can close this modal once it finishes.
    if (!nomina_modelo::liquidada(*periodo)) {
        const QJsonObject p = *periodo;
        acciones << AppButton::danger(QStringLiteral("Eliminar borrador"),
                                      {.icono = QStringLiteral("trash"), .onPressedAsync = [yo, cuerpo, idPeriodo, p]() -> QCoro::Task<> {
                                           if (yo)
                                               co_await yo->eliminarBorrador(cuerpo, idPeriodo, p);
                                       }});
        acciones.last()->setObjectName(QStringLiteral("botonEliminarBorrador"));
        acciones << AppButton::primary(QStringLiteral("Cerrar período"), {.onPressedAsync = [yo, cuerpo, idPeriodo]() -> QCoro::Task<> {
                                                                            if (yo)
                                                                                co_await yo->cerrarPeriodo(cuerpo, idPeriodo);
                                                                        }});
        acciones.last()->setObjectName(QStringLiteral("botonCerrarPeriodo"));
    }
    // The subtitle counts the payslips in the detail, not the list's `cantidad_empleados`.
    const qint64 cuantos = periodo->value(QStringLiteral("comprobantes")).toArray().size();
    co_await AppModal::show(this, QStringLiteral("Nómina ") + tituloPeriodo(*periodo), cuerpo,
                            {.actions = acciones,
                             .maxHeight = 560,
                             .subtitle = resumenPeriodo(cuantos, lectura::dinero(periodo->value(QStringLiteral("total_neto")))),
                             .width = 640});
}

QCoro::Task<> NominaScreen::cerrarPeriodo(QWidget *dialogo, qint64 idPeriodo)
{
    // Closing uses the shared confirm-call-report path. The confirmation text states that a closed
    // period can no longer be recalculated.
    co_await accionPeriodo(dialogo, QStringLiteral("¿Cerrar este período?"),
                           QStringLiteral("Ya no podrás recalcularlo. Si la facturación electrónica está activa, se encolará la transmisión de "
                                          "la nómina electrónica a la DIAN."),
                           AppButton::primary(QStringLiteral("Cerrar período")), [idPeriodo] { return NominaService::cerrarPeriodo(idPeriodo); });
}

QCoro::Task<> NominaScreen::eliminarBorrador(QWidget *dialogo, qint64 idPeriodo, QJsonObject periodo)
{
    co_await accionPeriodo(dialogo, QStringLiteral("¿Eliminar este borrador?"),
                           QStringLiteral("Se borra la liquidación de ") + tituloPeriodo(periodo)
                               + QStringLiteral(" con sus desprendibles y las novedades reportadas. Puedes volver a liquidar el mes cuando quieras."),
                           AppButton::danger(QStringLiteral("Eliminar"), {.icono = QStringLiteral("trash")}),
                           [idPeriodo] { return NominaService::eliminarPeriodo(idPeriodo); });
}

QCoro::Task<> NominaScreen::accionPeriodo(QWidget *dialogo, QString titulo, QString texto, AppButton *boton,
                                          std::function<QCoro::Task<ResultadoServicio>()> llamada)
{
    // The detail modal may close while the confirmation is open, so it is held through a
    // `QPointer` and closed only if it still exists.
    QPointer<NominaScreen> yo(this);
    QPointer<QWidget> detalle(dialogo);
    const bool si = co_await confirmar(this, titulo, texto, boton, 420);
    if (!yo || !si)
        co_return;
    // The service call runs only after the confirmation returns true.
    const ResultadoServicio r = co_await llamada();
    if (!yo)
        co_return;
    if (detalle)
        AppModal::cerrar(detalle);
    // The service's text is shown either way. The list reloads only on success, so a failed close
    // or delete leaves the cards unchanged.
    aviso(r.texto(), r.exito());
    if (r.exito())
        co_await cargar();
}

QCoro::Task<> NominaScreen::abrirPdf(QString direccion)
{
    // The address comes from the server: only a web address is opened, never a local file, a share
    // or another program's scheme.
    const std::optional<QUrl> url = enlace_web::abrible(direccion);
    // An address refused by `enlace_web::abrible`, including an empty one, is reported and never
    // reaches the desktop services.
    if (!url) {
        aviso(QStringLiteral("El enlace del PDF no es una dirección web válida"), false);
        co_return;
    }
    if (!QDesktopServices::openUrl(*url))
        aviso(QStringLiteral("No se pudo abrir el PDF"), false);
}

QCoro::Task<> NominaScreen::imprimirComprobante(QJsonObject comprobante, QJsonObject periodo)
{
    QPointer<NominaScreen> yo(this);
    QString falla;
    try {
        // Only `ErrorExportacion` is turned into a message here, and a successful print shows no
        // toast. The exception is caught across the `co_await`, as coroutines propagate it to the
        // awaiter.
        co_await ComprobanteNominaPdf::imprimir(comprobante, periodo, sesion(), this);
    } catch (const ErrorExportacion &e) {
        falla = e.texto();
    }
    // `falla` stays null unless an export error was caught, so the null check separates success
    // from failure.
    if (yo && !falla.isNull())
        yo->aviso(QStringLiteral("No se pudo abrir la impresión: ") + falla, false);
}

QCoro::Task<> NominaScreen::exportarComprobante(QJsonObject comprobante, QJsonObject periodo)
{
    QPointer<NominaScreen> yo(this);
    QString falla;
    try {
        // Export also catches any `std::exception`, taking its `what()` text as UTF-8.
        co_await ComprobanteNominaPdf::exportar(comprobante, periodo, sesion());
    } catch (const ErrorExportacion &e) {
        falla = e.texto();
    } catch (const std::exception &e) {
        falla = QString::fromUtf8(e.what());
    }
    if (!yo)
        co_return;
    // The success toast appears only when no exception was caught.
    if (falla.isNull())
        yo->aviso(QStringLiteral("Comprobante exportado"), true);
    else
        yo->aviso(QStringLiteral("No se pudo exportar el comprobante: ") + falla, false);
}

// ---- Period detail ----------------------------------------------------------------------------

DetallePeriodoNomina::DetallePeriodoNomina(NominaScreen *pantalla, QJsonObject periodo, QWidget *parent)
    : QWidget(parent), pantalla_(pantalla), periodo_(std::move(periodo))
{
    setObjectName(QStringLiteral("detallePeriodoNomina"));
    // Only the payslip list is read out of the period here. `periodo_` itself is kept for the
    // closed check and for print and export.
    comprobantes_ = lectura::objetos(periodo_.value(QStringLiteral("comprobantes")).toArray());
    col_ = new QVBoxLayout(this);
    col_->setContentsMargins(0, 0, 0, 0);
    reconstruir();
}

void DetallePeriodoNomina::reconstruir()
{
    // The same swap as the screen's list: the old content is hidden now, deleted later, and a
    // fresh widget is appended in its place.
    if (contenido_) {
        contenido_->hide();
        contenido_->deleteLater();
    }
    contenido_ = new QWidget(this);
    auto *c = new QVBoxLayout(contenido_);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(8);
    for (const QJsonObject &comp : std::as_const(comprobantes_))
        c->addWidget(tarjetaComprobante(comp));
    col_->addWidget(contenido_);
    contenido_->show();
    // Emitted after every rebuild, from the constructor and from each refresh.
    emit reconstruido();
}

QCoro::Task<> DetallePeriodoNomina::refrescar()
{
    QPointer<DetallePeriodoNomina> yo(this);
    // Refetches by the stored period id, or by 0 when the id is missing. A failed fetch keeps the
    // current cards.
    const std::optional<QJsonObject> p = co_await NominaService::detallePeriodo(lectura::entero(periodo_.value(QStringLiteral("id_periodo"))).value_or(0));
    if (!yo || !p)
        co_return;
    // Only the payslips are replaced. `periodo_`, which gives the closed state and the period
    // passed to print and export, stays as first fetched.
    comprobantes_ = lectura::objetos(p->value(QStringLiteral("comprobantes")).toArray());
    reconstruir();
}

QCoro::Task<> DetallePeriodoNomina::reintentar(QJsonObject comprobante)
{
    QPointer<DetallePeriodoNomina> yo(this);
    // The screen is needed for the business id and the toast. Without it nothing is sent.
    if (!pantalla_)
        co_return;
    const ResultadoServicio r =
        co_await NominaService::reintentarEmision(pantalla_->idNegocio(), lectura::entero(comprobante.value(QStringLiteral("id_comprobante"))).value_or(0));
    if (!yo)
        co_return;
    if (pantalla_)
        pantalla_->aviso(r.exito() ? QStringLiteral("Nómina electrónica emitida correctamente")
                                   : lectura::primerTexto(r.mapa(), {QStringLiteral("mensaje")}).value_or(QStringLiteral("No se pudo emitir")),
                         r.exito());
    // Refreshes after failure too, so the card shows the state the server now reports.
    co_await refrescar();
}

QCoro::Task<> DetallePeriodoNomina::anular(QJsonObject comprobante)
{
    QPointer<DetallePeriodoNomina> yo(this);
    if (!pantalla_)
        co_return;
    // The optional reason field is handed to `confirmar` as its extra widget and ends up inside
    // the modal's body.
    auto *motivo = new AppTextField(QStringLiteral("MOTIVO (OPCIONAL)"), QStringLiteral("Ej: se liquidaron mal las horas extra"));
    motivo->setObjectName(QStringLiteral("campoMotivo"));
    // The field lives in the modal body, so it is guarded and read right after the confirmation
    // returns.
    QPointer<AppTextField> campo(motivo);
    const bool si = co_await confirmar(pantalla_, QStringLiteral("¿Anular ante la DIAN?"),
                                       QStringLiteral("Se transmite una nómina de eliminación que deja sin efecto el documento N° ")
                                           + textoO(comprobante, QStringLiteral("numero_dian"), QStringLiteral("—"))
                                           + QStringLiteral(". No se puede deshacer. El desprendible interno se conserva."),
                                       AppButton::danger(QStringLiteral("Anular ante la DIAN")), 460,
                                       comprobante.value(QStringLiteral("empleado_nombre")).toString(), motivo);
    // The reason is read before the early return. It falls back to an empty string when the field
    // is already gone.
    const QString texto = campo ? campo->text() : QString();
    if (!yo || !si || !pantalla_)
        co_return;
    const ResultadoServicio r = co_await NominaService::anularEmision(
        pantalla_->idNegocio(), lectura::entero(comprobante.value(QStringLiteral("id_comprobante"))).value_or(0), texto);
    if (!yo)
        co_return;
    if (pantalla_)
        pantalla_->aviso(r.exito() ? QStringLiteral("Nómina anulada ante la DIAN")
                                   : lectura::primerTexto(r.mapa(), {QStringLiteral("mensaje")}).value_or(QStringLiteral("No se pudo anular")),
                         r.exito());
    co_await refrescar();
}

QWidget *DetallePeriodoNomina::tarjetaComprobante(const QJsonObject &c)
{
    const qint64 id = lectura::entero(c.value(QStringLiteral("id_comprobante"))).value_or(0);
    auto *tarjeta = new AppCard(QMargins(14, 10, 14, 10), contenido_);
    tarjeta->setObjectName(QStringLiteral("comprobante_%1").arg(id));
    auto *cab = new OrvanePressable(tarjeta);
    cab->setObjectName(QStringLiteral("cabecera"));
    cab->setPadding({4, 4, 4, 4});
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    textos->addWidget(AppType::etiqueta(textoO(c, QStringLiteral("empleado_nombre"), QStringLiteral("-")), AppTextStyle::title, nullptr, cab));
    textos->addWidget(AppType::etiqueta(c.value(QStringLiteral("empleado_cargo")).toString() + QStringLiteral(" · Neto ") + dinero(c.value(QStringLiteral("neto_pagar"))),
                                        AppTextStyle::bodyMuted, nullptr, cab));
    cab->contenido()->addLayout(textos, 1);
    auto *flecha = new AppIconView(QStringLiteral("caret-down"), 16, &OrvaneColors::text3, cab);
    cab->contenido()->addWidget(flecha, 0, Qt::AlignVCenter);
    tarjeta->contenido()->addWidget(cab);

    auto *cuerpo = new QWidget(tarjeta);
    cuerpo->setObjectName(QStringLiteral("cuerpo"));
    // The body starts hidden, and each tap on the header toggles it.
    cuerpo->hide();
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(4, 6, 4, 4);
    col->setSpacing(6);
    cab->setOnTap([cuerpo] { cuerpo->setVisible(!cuerpo->isVisible()); });

    const QString estado = c.value(QStringLiteral("estado_dian")).toString();
    // The badge row, the DIAN number with its CUNE and the PDF link appear only for one of the
    // four known states. A payslip in any other state shows none of them.
    if (const std::optional<Insignia> badge = NominaScreen::insigniaDian(estado)) {
        auto *h = new QHBoxLayout;
        h->setSpacing(10);
        auto *b = new AppStatusBadge(*badge, cuerpo);
        b->setObjectName(QStringLiteral("estadoDian"));
        h->addWidget(b);
        // The number line is built only when `numero_dian` is a string. A missing CUNE is shown as
        // "—". Otherwise a stretch keeps the PDF link at the right.
        if (c.value(QStringLiteral("numero_dian")).isString()) {
            auto *n = new EtiquetaRecortada(QStringLiteral("N° ") + c.value(QStringLiteral("numero_dian")).toString() + QStringLiteral("  ·  CUNE: ")
                                                + textoO(c, QStringLiteral("cune"), QStringLiteral("—")),
                                            cuerpo);
            AppType::aplicar(n, AppTextStyle::caption, &OrvaneColors::text2);
            n->setObjectName(QStringLiteral("numeroDian"));
            h->addWidget(n, 1);
        } else {
            h->addStretch(1);
        }
        // A non-empty `pdf_url` adds the link. The address is checked only when tapped, in
        // `abrirPdf`.
        if (const QString url = c.value(QStringLiteral("pdf_url")).toString(); !url.isEmpty()) {
            auto *ver = new OrvanePressable(cuerpo);
            ver->setObjectName(QStringLiteral("verPdf"));
            ver->contenido()->addWidget(new AppIconView(QStringLiteral("file-pdf"), 14, &OrvaneColors::accent, ver));
            ver->contenido()->addWidget(AppType::etiqueta(QStringLiteral("Ver PDF"), AppTextStyle::label, &OrvaneColors::accent, ver));
            QPointer<NominaScreen> p = pantalla_;
            ver->setOnTap([p, url] {
                if (p)
                    p->abrirPdf(url);
            });
            h->addWidget(ver);
        }
        col->addLayout(h);
    }
    // The DIAN message is shown in the danger colour whenever it is non-empty, whatever the state.
    if (const QString m = c.value(QStringLiteral("dian_mensaje")).toString(); !m.isEmpty()) {
        auto *l = AppType::etiqueta(m, AppTextStyle::caption, &OrvaneColors::danger, cuerpo);
        l->setObjectName(QStringLiteral("mensajeDian"));
        l->setWordWrap(true);
        col->addWidget(l);
    }

    QList<QWidget *> devengados;
    // The earnings rows come from `ComprobanteNominaPdf::filasDevengados`, the same rows that
    // module builds for the exported payslip.
    for (const auto &[etiqueta, valor] : ComprobanteNominaPdf::filasDevengados(c))
        devengados << linea(etiqueta, valor, cuerpo);
    devengados << linea(QStringLiteral("Total devengado"), lectura::dinero(c.value(QStringLiteral("total_devengado"))), cuerpo, true);
    const QJsonValue dias = c.value(QStringLiteral("dias"));
    // The days appear in the group title. A non-number falls back to 30, and a fraction is
    // truncated: 15.7 gives "DEVENGADOS · 15 días".
    auto *gDev = grupo(QStringLiteral("DEVENGADOS · %1 días").arg(dias.isDouble() ? qint64(dias.toDouble()) : 30), devengados, cuerpo);
    gDev->setObjectName(QStringLiteral("devengados"));
    col->addWidget(gDev);
    QList<QWidget *> deducciones;
    for (const auto &[etiqueta, valor] : NominaScreen::lineasDeducciones(c))
        deducciones << linea(etiqueta, valor, cuerpo);
    deducciones << linea(QStringLiteral("Total deducido"), lectura::dinero(c.value(QStringLiteral("total_deducido"))), cuerpo, true);
    auto *gDed = grupo(QStringLiteral("DEDUCCIONES"), deducciones, cuerpo);
    gDed->setObjectName(QStringLiteral("deducciones"));
    col->addWidget(gDed);
    col->addWidget(lineaDivisoria(cuerpo));
    // The net is a strong row in the accent colour, below a divider after both groups.
    col->addWidget(linea(QStringLiteral("NETO A PAGAR"), lectura::dinero(c.value(QStringLiteral("neto_pagar"))), cuerpo, true, &OrvaneColors::accent));

    QPointer<NominaScreen> p = pantalla_;
    QPointer<DetallePeriodoNomina> yo(this);
    // A copy of the period is captured by value, so later refreshes do not change what print and
    // export receive.
    const QJsonObject periodo = periodo_;
    const bool cerrado = nomina_modelo::liquidada(periodo_);
    // Print runs without being awaited. Export is awaited through `onPressedAsync`, and both go
    // through a guarded pointer to the screen.
    auto *imprimir = AppButton::ghost(QStringLiteral("Imprimir"), {.icono = QStringLiteral("printer"), .onPressed = [p, c, periodo] {
                                                                        if (p)
                                                                            p->imprimirComprobante(c, periodo);
                                                                    },
                                                                    .small = true});
    imprimir->setObjectName(QStringLiteral("botonImprimir"));
    auto *exportar = AppButton::secondary(QStringLiteral("Exportar PDF"), {.onPressedAsync = [p, c, periodo]() -> QCoro::Task<> {
                                                                               if (p)
                                                                                   co_await p->exportarComprobante(c, periodo);
                                                                           },
                                                                           .small = true});
    exportar->setObjectName(QStringLiteral("botonExportar"));
    col->addLayout(aLaDerecha({imprimir, exportar}));
    // Print and export are always built above, so only the annul and retry entries of the list are
    // checked here.
    const QStringList acciones = NominaScreen::accionesComprobante(estado, cerrado);
    if (acciones.contains(QStringLiteral("Anular ante la DIAN"))) {
        auto *anular = AppButton::ghost(QStringLiteral("Anular ante la DIAN"), {.onPressed = [yo, c] {
                                                                                    if (yo)
                                                                                        yo->anular(c);
                                                                                },
                                                                                .small = true});
        anular->setObjectName(QStringLiteral("botonAnular"));
        col->addLayout(aLaDerecha({anular}));
    }
    if (acciones.contains(QStringLiteral("Reintentar emisión"))) {
        auto *reintentar = AppButton::secondary(QStringLiteral("Reintentar emisión"), {.onPressedAsync = [yo, c]() -> QCoro::Task<> {
                                                                                           if (yo)
                                                                                               co_await yo->reintentar(c);
                                                                                       },
                                                                                       .small = true});
        reintentar->setObjectName(QStringLiteral("botonReintentar"));
        col->addLayout(aLaDerecha({reintentar}));
    }
    tarjeta->contenido()->addWidget(cuerpo);
    return tarjeta;
}
