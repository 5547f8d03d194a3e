/*
 * Builds the register card and the pending-month banner from the shared register state. Each time
 * the register or auth notifier signals a change, it rebuilds the whole content. pintar assembles
 * a fresh widget holding the optional banner, the card in one of its loading, open or closed
 * forms, and the admin close button; reemplazar swaps it in for the previous content. Buttons
 * start asynchronous flows: opening and closing the register through caja_acciones, the shift
 * detail through CajaService::detalle and mostrarReporte, and the monthly close. The monthly close
 * fetches a preview, shows a dialog, posts the close and then reloads the register state. These
 * flows hold QPointer guards, so a widget or scope destroyed during a co_await just ends the flow.
 */
#include "widgets/caja/caja_panel.h"
#include "common/meses.h"

#include "screens/reporte_viewer_screen.h"
#include "widgets/navegador.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/caja_service.h"
#include "services/intento_escritura.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/fechas.h"
#include "utils/moneda.h"
#include "widgets/caja/caja_acciones.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/orvane_toast.h"
#include "utils/fechas.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
bool esAdministrador(AmbitoRaiz &a)
{
    // Both admin and super roles count. The result decides whether the monthly close button is
    // shown and which wording the banner uses.
    return a.auth().esAdmin() || a.auth().esSuper();
}

// A rounded box: a fill tinted with a role (alpha) and a border of a role.
class Caja : public QWidget {
public:
    // borde and tinte are pointers to members of the palette. They are resolved against
    // OrvaneColors::c() on every paint, so a theme change needs only a repaint, which the hook
    // below requests.
    Caja(RolColor borde, RolColor tinte, int alfa, QWidget *padre) : QWidget(padre), borde_(borde), tinte_(tinte), alfa_(alfa)
    {
        alCambiarTema(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A null tint means the box has no tinted fill: it uses the theme surface at full opacity,
        // as the register card does by passing nullptr and 0.
        QColor fondo = tinte_ ? OrvaneColors::c().*tinte_ : OrvaneColors::c().surface;
        if (tinte_)
            fondo.setAlpha(alfa_);
        QColor borde = OrvaneColors::c().*borde_;
        // Only tinted boxes soften their border to alpha 110. An untinted card keeps an opaque
        // border.
        if (tinte_)
            borde.setAlpha(110);
        QPainterPath path;
        // Insetting by half a pixel centres the 1px pen on whole pixels, so the border isn't cut
        // off at the widget's edges. The corner radius is 14.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        p.fillPath(path, fondo);
        p.setPen(QPen(borde, 1));
        p.drawPath(path);
    }

private:
    RolColor borde_, tinte_;
    int alfa_;
};

// The register tile: a square tinted with the colour, holding the register icon in it.
QWidget *icono(RolColor rol, QWidget *padre)
{
    // The fill and the icon use the same role. Alpha 28 out of 255 makes the fill a faint wash
    // behind the full-strength icon.
    auto *c = new Caja(rol, rol, 28, padre);
    c->setFixedSize(40, 40);
    auto *l = new QVBoxLayout(c);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new AppIconView(QStringLiteral("cash-register"), 20, rol, c), 0, Qt::AlignCenter);
    return c;
}

// Builds a caption over a money figure. nombre becomes the figure label's objectName, so each
// figure can be found by name.
QWidget *stat(const QString &etiqueta, Dinero valor, RolColor rol, bool fuerte, const QString &nombre, QWidget *padre)
{
    auto *w = new QWidget(padre);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    l->addWidget(AppType::etiqueta(etiqueta, AppTextStyle::caption, &OrvaneColors::text3, w));
    // Figures in the figures' family (as every KPI of the program), bold.
    auto *v = AppType::etiqueta(moneda::formatoMoneda(valor), AppTextStyle::figure, rol, w);
    v->setObjectName(nombre);
    QFont f = AppType::fuente(AppTextStyle::figure);
    // Scales the figure style by 14/12.5 = 1.12, so a 12.5pt figure becomes 14pt. Only the strong
    // figure (the expected balance) gets ExtraBold.
    f.setPointSizeF(f.pointSizeF() * 14.0 / 12.5);
    f.setWeight(fuerte ? QFont::ExtraBold : QFont::Bold);
    v->setFont(f);
    l->addWidget(v);
    return w;
}

// Swaps the content of a self-rebuilding widget. The old content is hidden at once, so it never
// shows beside the new one. deleteLater defers its destruction to the event loop, so code still
// running inside it, such as the button handler that caused the rebuild, isn't left with a deleted
// object.
void reemplazar(QVBoxLayout *raiz, QPointer<QWidget> &contenido, QWidget *nuevo, QWidget *dueno)
{
    if (contenido) {
        contenido->hide();
        contenido->deleteLater();
    }
    contenido = nuevo;
    raiz->addWidget(nuevo);
    // In Qt, a child added to an already visible parent stays hidden until it is shown. Before the
    // owner is visible, showing the owner will show the child.
    if (dueno->isVisible())
        nuevo->show();
}

// A report in a dialog: its columns and rows (the fallback when no full-page viewer is set).
void dialogoReporte(QWidget *contexto, const ReporteData &r)
{
    QList<AppTableColumn> cols;
    QStringList claves, tipos;
    for (const ReporteColumna &c : r.columnas) {
        // The "concepto" column gets stretch 2 and every other column gets 1. Alignment follows
        // each column's esDerecha.
        cols.append({c.etiqueta, {}, c.clave == QStringLiteral("concepto") ? 2 : 1, c.esDerecha() ? Qt::AlignRight : Qt::AlignLeft});
        claves << c.clave;
        tipos << c.tipo;
    }
    auto *cuerpo = new QWidget;
    auto *l = new QVBoxLayout(cuerpo);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(new AppTableHeader(cols, cuerpo));
    const QFont fuente = AppType::fuente(AppTextStyle::body);
    for (const QJsonObject &f : r.filas) {
        auto *fila = new AppTableRow(cols, cuerpo);
        for (int i = 0; i < claves.size(); ++i) {
            const QJsonValue v = f.value(claves.at(i));
            QString t;
            // Each cell is looked up in the row object by its column key, in column order. A
            // "moneda" cell formats only numbers, and any other value shows "-". A "fecha" cell
            // goes to textoFechaHora. Any other cell shows strings as they are and numbers as text
            // (3 gives "3"); missing, null or bool values show "-".
            if (tipos.at(i) == QStringLiteral("moneda"))
                t = v.isDouble() ? moneda::formatoMoneda(lectura::dinero(v)) : QStringLiteral("-");
            else if (tipos.at(i) == QStringLiteral("fecha"))
                t = fechas::textoFechaHora(v);
            else
                t = v.isString() ? v.toString() : (v.isDouble() ? v.toVariant().toString() : QStringLiteral("-"));
            fila->setCell(i, new AppCellLabel(t, fuente, &OrvaneColors::text1, cols.at(i).align));
        }
        l->addWidget(fila);
    }
    AppModal::show(contexto, r.titulo, cuerpo, {.subtitle = r.subtitulo, .width = 860});
}

// Read the notes before the first co_await, while the dialog body is checked to be alive. A body
// without a field named "notas" sends empty notes. The write key comes from IntentoEscritura for
// this body and this payload.
QCoro::Task<void> confirmarCierreMes(QPointer<QWidget> contexto, QPointer<QWidget> cuerpo, QPointer<AmbitoRaiz> ambito, qint64 idNegocio,
                                     int anio, int mes)
{
    try {
        if (!cuerpo || !ambito)
            co_return;
        auto *f = cuerpo->findChild<AppTextField *>(QStringLiteral("notas"));
        const QString notas = f ? f->text() : QString();
        const QJsonObject json = CajaService::cuerpoCierreMensual(anio, mes, notas);
        const ResultadoServicio r = co_await CajaService::cerrarMes(idNegocio, json, IntentoEscritura::de(cuerpo).clave(json));
        // Anything may have been destroyed during the request. Without the context or the scope
        // there is nothing left to report to or reload.
        if (!contexto || !ambito)
            co_return;
        caja_acciones::terminarEscritura(contexto, cuerpo, r, QStringLiteral("Mes cerrado correctamente"));
        // The register state is reloaded only after a successful close. A failed close leaves the
        // state as it was.
        if (r.exito())
            co_await ambito->caja().cargar(idNegocio);
    } catch (...) {
        qWarning("caja: el cierre mensual falló");
    }
}

QWidget *aviso(const QString &texto, RolColor rol, const QString &nombre, QWidget *padre)
{
    // Returns a word-wrapped, demi-bold notice in the role's colour, on a box tinted with the same
    // role at alpha 22. nombre identifies the notice.
    auto *c = new Caja(rol, rol, 22, padre);
    c->setObjectName(nombre);
    auto *l = new QVBoxLayout(c);
    l->setContentsMargins(12, 10, 12, 10);
    auto *t = AppType::etiqueta(texto, AppTextStyle::body, rol, c);
    QFont f = t->font();
    f.setWeight(QFont::DemiBold);
    t->setFont(f);
    t->setWordWrap(true);
    l->addWidget(t);
    return c;
}
}

// Returns a function-local static by reference, so assigning to it replaces the viewer for every
// panel. The default pushes a ReporteViewerScreen when Navegador::de finds a navigator for the
// context; otherwise it lists the report in dialogoReporte.
std::function<void(QWidget *, const ReporteData &)> &CajaPanel::mostrarReporte()
{
    // By default the shift detail opens the full-page report viewer over the page that holds the
    // panel (product label, no logo, no row action, no hidden columns); without a navigator it is
    // listed in a dialog.
    static std::function<void(QWidget *, const ReporteData &)> f = [](QWidget *contexto, const ReporteData &r) {
        if (Navegador *n = Navegador::de(contexto))
            n->push(new ReporteViewerScreen(r));
        else
            dialogoReporte(contexto, r);
    };
    return f;
}

QString CajaPanel::nombreMes(int mes)
{
    return meses::nombre(mes);
}

MesCaja CajaPanel::mesAnterior(QDate hoy)
{
    // Moving to the 1st of the month before stepping back keeps the arithmetic on whole months.
    // Month 1 of year Y gives {Y-1, 12, name of month 12}, and month 7 gives month 6 of the same
    // year.
    const QDate d = QDate(hoy.year(), hoy.month(), 1).addMonths(-1);
    return {d.year(), d.month(), nombreMes(d.month())};
}

CajaPanel::CajaPanel(AmbitoRaiz &ambito, QWidget *parent) : QWidget(parent), ambito_(ambito)
{
    setObjectName(QStringLiteral("cajaPanel"));
    raiz_ = new QVBoxLayout(this);
    raiz_->setContentsMargins(0, 0, 0, 0);
    // Register changes and auth changes both rebuild the panel, since the role decides the admin
    // controls. The direct pintar call builds the first content.
    connect(&ambito_.caja(), &NotificadorBase::changed, this, [this] { pintar(); });
    connect(&ambito_.auth(), &NotificadorBase::changed, this, [this] { pintar(); });
    pintar();
}

void CajaPanel::pintar()
{
    // Rebuilds everything from the current state. The banner comes first when a month is pending,
    // then the card, then the admin monthly close button, which is shown only when no month is
    // pending (the banner then carries its own "Cerrar mes").
    const CajaState &s = ambito_.caja().state();
    const bool admin = esAdministrador(ambito_);
    auto *w = new QWidget(this);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    if (s.mesPendiente)
        col->addWidget(bannerMesPendiente(ambito_, *s.mesPendiente, admin, w));
    // The border turns to success while a session is open and stays neutral otherwise. The card is
    // never tinted.
    auto *tarjeta = new Caja(s.caja ? &OrvaneColors::success : &OrvaneColors::border, nullptr, 0, w);
    tarjeta->setObjectName(QStringLiteral("tarjetaCaja"));
    auto *tl = new QVBoxLayout(tarjeta);
    tl->setContentsMargins(18, 16, 18, 16);
    // Loading wins over the other states, even when a session is already in the state.
    if (s.isLoading) {
        auto *loader = new AppLoader(20, {}, tarjeta);
        loader->setObjectName(QStringLiteral("cargandoCaja"));
        tl->addWidget(loader, 0, Qt::AlignCenter);
    } else if (s.caja) {
        tl->addWidget(abierta(*s.caja));
    } else {
        // The closed view is told whether a month is pending, so it can withhold the open action
        // and explain why.
        tl->addWidget(cerrada(s.mesPendiente.has_value()));
    }
    col->addWidget(tarjeta);
    if (admin && !s.mesPendiente) {
        // yo lets the flow notice that the panel is gone. The scope is passed by address;
        // cierreMensualModal guards it with its own QPointer.
        QPointer<CajaPanel> yo(this);
        AmbitoRaiz *a = &ambito_;
        auto *b = AppButton::ghost(QStringLiteral("Cierre mensual"), {.icono = QStringLiteral("calendar-check"),
                                                                       .onPressedAsync = [yo, a]() {
                                                                           // The target month is computed when the button is
                                                                           // pressed, not when the panel was built. A panel
                                                                           // left open across a month boundary therefore closes
                                                                           // the month before the press.
                                                                           const MesCaja m = mesAnterior();
                                                                           return cierreMensualModal(yo, *a, m.anio, m.mes, m.nombre);
                                                                       },
                                                                       .small = true});
        b->setObjectName(QStringLiteral("cierreMensual"));
        col->addWidget(b, 0, Qt::AlignRight);
    }
    reemplazar(raiz_, contenido_, w, this);
}

QWidget *CajaPanel::cerrada(bool mesPendiente)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("cajaCerrada"));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(icono(&OrvaneColors::text3, w));
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    auto *t = AppType::etiqueta(QStringLiteral("Caja cerrada"), AppTextStyle::title, nullptr, w);
    textos->addWidget(t);
    // The caption changes with the pending month, so the user sees why opening is blocked.
    auto *d = AppType::etiqueta(mesPendiente ? QStringLiteral("No puedes abrir caja hasta que se cierre el mes pendiente.")
                                             : QStringLiteral("Abre la caja para registrar movimientos de efectivo del turno."),
                                AppTextStyle::caption, &OrvaneColors::text3, w);
    d->setWordWrap(true);
    textos->addWidget(d);
    h->addLayout(textos, 1);
    QPointer<CajaPanel> yo(this);
    AmbitoRaiz *a = &ambito_;
    AppButtonOpciones op{.icono = QStringLiteral("lock-open"), .small = true};
    // With a pending month, "Abrir caja" gets no press handler at all.
    if (!mesPendiente)
        op.onPressedAsync = [yo, a]() { return caja_acciones::abrirCajaModal(yo, *a); };
    auto *b = AppButton::primary(QStringLiteral("Abrir caja"), op);
    b->setObjectName(QStringLiteral("abrirCaja"));
    h->addWidget(b, 0, Qt::AlignVCenter);
    return w;
}

QWidget *CajaPanel::abierta(const SesionCaja &caja)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("cajaAbierta"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    auto *cab = new QHBoxLayout;
    cab->setSpacing(12);
    cab->addWidget(icono(&OrvaneColors::success, w));
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    auto *fila = new QHBoxLayout;
    fila->setSpacing(8);
    fila->addWidget(AppType::etiqueta(QStringLiteral("Caja abierta"), AppTextStyle::title, nullptr, w));
    fila->addWidget(new AppStatusBadge(QStringLiteral("EN CURSO"), AppStatusBadge::Kind::success, w));
    fila->addStretch(1);
    textos->addLayout(fila);
    textos->addWidget(AppType::etiqueta(QStringLiteral("Abierta: ") + fechas::textoFechaHora(caja.value(QStringLiteral("fecha_apertura"))),
                                        AppTextStyle::caption, &OrvaneColors::text3, w));
    cab->addLayout(textos, 1);
    col->addLayout(cab);

    // The expected balance comes from CajaNotifier::saldoEsperado, not from this code. The same
    // value feeds both the figure and the close dialog, so they cannot disagree.
    const Dinero esperado = CajaNotifier::saldoEsperado(caja);
    auto *figuras = new QHBoxLayout;
    figuras->setSpacing(12);
    figuras->addWidget(stat(QStringLiteral("Base inicial"), lectura::dinero(caja.value(QStringLiteral("base_inicial"))), &OrvaneColors::text1, false,
                            QStringLiteral("base"), w), 1);
    figuras->addWidget(stat(QStringLiteral("Entradas"), lectura::dinero(caja.value(QStringLiteral("total_entradas"))), &OrvaneColors::success, false,
                            QStringLiteral("entradas"), w), 1);
    figuras->addWidget(stat(QStringLiteral("Salidas"), lectura::dinero(caja.value(QStringLiteral("total_salidas"))), &OrvaneColors::danger, false,
                            QStringLiteral("salidas"), w), 1);
    figuras->addWidget(stat(QStringLiteral("Esperado en caja"), esperado, &OrvaneColors::accent, true, QStringLiteral("esperado"), w), 1);
    col->addLayout(figuras);

    auto *acciones = new QHBoxLayout;
    // A missing or non-integer session id becomes 0, which is then passed to verDetalle.
    const qint64 id = lectura::entero(caja.value(QStringLiteral("id_caja_sesion"))).value_or(0);
    auto *detalle = AppButton::ghost(QStringLiteral("Ver detalle"), {.icono = QStringLiteral("list"),
                                                                    .onPressedAsync = [this, id] { return verDetalle(id); }, .small = true});
    detalle->setObjectName(QStringLiteral("verDetalle"));
    detalle->setMinimumWidth(detalle->sizeHint().width() + 12);
    QPointer<CajaPanel> yo(this);
    AmbitoRaiz *a = &ambito_;
    auto *cerrar = AppButton::danger(QStringLiteral("Cerrar caja"), {.icono = QStringLiteral("lock"),
                                                                    .onPressed = [yo, a, caja, esperado] {
                                                                        if (yo)
                                                                            caja_acciones::cerrarCajaModal(yo, *a, caja, esperado);
                                                                    },
                                                                    .small = true});
    cerrar->setObjectName(QStringLiteral("cerrarCaja"));
    acciones->addWidget(detalle);
    acciones->addStretch(1);
    acciones->addWidget(cerrar);
    col->addLayout(acciones);
    return w;
}

QCoro::Task<> CajaPanel::verDetalle(qint64 idCajaSesion)
{
    QPointer<CajaPanel> yo(this);
    // After the fetch, the panel may be gone. A null result means the detail couldn't be loaded,
    // and the user gets an error toast instead of a report.
    const std::optional<ReporteData> r = co_await CajaService::detalle(idCajaSesion);
    if (!yo)
        co_return;
    if (!r) {
        OrvaneToast::error(this, QStringLiteral("No se pudo cargar el detalle"));
        co_return;
    }
    // mostrarReporte may have been set to an empty function. An empty std::function tests false,
    // and the dialog is used instead.
    if (mostrarReporte())
        mostrarReporte()(this, *r);
    else
        dialogoReporte(this, *r);
}

// The panel and BannerMesPendiente share this banner. The admin's "Cerrar mes" closes the pending
// month from the state, not the previous calendar month.
QWidget *CajaPanel::bannerMesPendiente(AmbitoRaiz &ambito, const MesPendiente &mes, bool admin, QWidget *padre)
{
    auto *c = new Caja(&OrvaneColors::warning, &OrvaneColors::warning, 24, padre);
    c->setObjectName(QStringLiteral("bannerMesPendiente"));
    auto *h = new QHBoxLayout(c);
    h->setContentsMargins(14, 12, 14, 12);
    h->setSpacing(12);
    h->addWidget(new AppIconView(QStringLiteral("warning"), 20, &OrvaneColors::warning, c), 0, Qt::AlignTop);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    // A non-string month name leaves the name empty. A missing or non-numeric year or month reads
    // as 0 through toInt.
    const QString nombre = mes.value(QStringLiteral("nombre_mes")).isString() ? mes.value(QStringLiteral("nombre_mes")).toString() : QString();
    const int anio = mes.value(QStringLiteral("anio")).toInt();
    const int numero = mes.value(QStringLiteral("mes")).toInt();
    auto *t = AppType::etiqueta(QStringLiteral("Cierre mensual pendiente: ") + nombre + QStringLiteral(" de ") + QString::number(anio),
                                AppTextStyle::body, nullptr, c);
    QFont f = t->font();
    f.setWeight(QFont::Bold);
    t->setFont(f);
    textos->addWidget(t);
    auto *d = AppType::etiqueta(admin ? QStringLiteral("Cierra el mes para que los usuarios puedan abrir caja en el mes actual.")
                                      : QStringLiteral("Ningún usuario podrá abrir caja hasta que el administrador cierre este mes."),
                                AppTextStyle::caption, &OrvaneColors::text3, c);
    d->setWordWrap(true);
    textos->addWidget(d);
    h->addLayout(textos, 1);
    if (admin) {
        // yo guards the banner itself, which becomes the context of the monthly close flow.
        QPointer<QWidget> yo(c);
        AmbitoRaiz *a = &ambito;
        auto *b = AppButton::primary(QStringLiteral("Cerrar mes"), {.onPressedAsync = [yo, a, anio, numero, nombre]() {
                                                                        return cierreMensualModal(yo, *a, anio, numero, nombre);
                                                                    },
                                                                    .small = true});
        b->setObjectName(QStringLiteral("cerrarMes"));
        h->addWidget(b, 0, Qt::AlignVCenter);
    }
    return c;
}

QCoro::Task<void> CajaPanel::cierreMensualModal(QWidget *contextoCrudo, AmbitoRaiz &ambitoRef, int anio, int mes, QString nombre)
{
    // The raw arguments become QPointers before the first co_await, so each step after an await
    // can tell whether the context or the scope was destroyed.
    QPointer<QWidget> contexto(contextoCrudo);
    QPointer<AmbitoRaiz> ambito(&ambitoRef);
    if (!contexto)
        co_return;
    // The business id is read from the reference before awaiting. After the await, only the
    // guarded pointer is used.
    const qint64 idNegocio = caja_acciones::idNegocioDe(ambitoRef);
    const PreviewCierreMensual p = co_await CajaService::previewCierreMensual(idNegocio, anio, mes);
    if (!contexto || !ambito)
        co_return;
    if (!p.success || !p.reporte) {
        // An empty server message is passed as nullopt, so caja_acciones chooses the text of the
        // failure snack.
        caja_acciones::mostrarSnackCaja(contexto, p.message.isEmpty() ? std::nullopt : std::optional<QString>(p.message), false);
        co_return;
    }
    const QJsonObject meta = p.reporte->meta;
    const QJsonObject tot = p.reporte->totales;
    const bool puedeCerrar = lectura::esVerdadero(meta.value(QStringLiteral("puede_cerrar")));
    // Counts are read as numbers and truncated to qint64. A value of 2.0 gives 2.
    const qint64 sesiones = qint64(lectura::numero(meta.value(QStringLiteral("cantidad_sesiones"))));
    const qint64 sinArqueo = qint64(lectura::numero(meta.value(QStringLiteral("sesiones_sin_arquear"))));
    const QJsonValue sinCerrarV = meta.value(QStringLiteral("cajas_sin_cerrar"));
    // The open-register count is kept as text for the sentence. A non-number reads as "0".
    const QString sinCerrar = sinCerrarV.isDouble() ? sinCerrarV.toVariant().toString() : QStringLiteral("0");
    // A total that isn't a JSON number becomes nullopt, and the summary line receives it as
    // absent.
    const auto monto = [&](const char *k) -> std::optional<Dinero> {
        const QJsonValue v = tot.value(QString::fromUtf8(k));
        return v.isDouble() ? Dinero::desdeJson(v) : std::nullopt;
    };

    auto *cuerpo = new QWidget;
    auto *l = new QVBoxLayout(cuerpo);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    l->addWidget(caja_acciones::resumenLineaCaja(QStringLiteral("Base inicial total"), monto("base"), &OrvaneColors::text2, cuerpo));
    l->addWidget(caja_acciones::resumenLineaCaja(QStringLiteral("Entradas totales"), monto("entradas"), &OrvaneColors::success, cuerpo));
    l->addWidget(caja_acciones::resumenLineaCaja(QStringLiteral("Salidas totales"), monto("salidas"), &OrvaneColors::danger, cuerpo));
    l->addWidget(caja_acciones::resumenLineaCaja(QStringLiteral("Esperado total"), monto("esperado"), &OrvaneColors::accent, cuerpo));
    l->addWidget(caja_acciones::resumenLineaCaja(QStringLiteral("Contado total"), monto("contado"), &OrvaneColors::text2, cuerpo));
    const std::optional<Dinero> dif = monto("diferencia");
    l->addWidget(caja_acciones::resumenLineaCaja(QStringLiteral("Diferencia total"), dif,
                                                 dif && dif->esCero() ? &OrvaneColors::success : &OrvaneColors::warning, cuerpo));
    if (sinArqueo > 0)
        l->addWidget(aviso(cantidad::conteo(sinArqueo, QStringLiteral("sesión"), QStringLiteral("sesiones")) + QStringLiteral(" de caja se ")
                               + (sinArqueo == 1 ? QStringLiteral("cerró") : QStringLiteral("cerraron"))
                               + QStringLiteral(" automáticamente a medianoche sin que nadie contara el efectivo (el cajero no cerró su turno a "
                                                "tiempo). El contado y la diferencia del mes quedan pendientes hasta resolverlas."),
                           &OrvaneColors::warning, QStringLiteral("avisoSinArqueo"), cuerpo));
    if (!puedeCerrar)
        l->addWidget(aviso((sinCerrarV.isDouble() && sinCerrarV.toDouble() == 1 ? QStringLiteral("Hay 1 caja diaria todavía abierta")
                                                                               : QStringLiteral("Hay ") + sinCerrar + QStringLiteral(" cajas diarias todavía abiertas"))
                               + QStringLiteral(" este mes. Deben cerrarse antes de continuar con el cierre mensual."),
                           &OrvaneColors::danger, QStringLiteral("avisoAbiertas"), cuerpo));
    auto *notas = new AppTextField(QStringLiteral("NOTAS (opcional)"), QStringLiteral("Observaciones del cierre mensual"), cuerpo);
    // confirmarCierreMes finds the field by this object name. Rename both together.
    notas->setObjectName(QStringLiteral("notas"));
    l->addSpacing(6);
    l->addWidget(notas);

    QPointer<QWidget> pc(cuerpo);
    // Cancel closes the dialog through its body with a false result. The pc guard covers a body
    // that is already gone.
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pc] { if (pc) AppModal::cerrar(pc, false); }});
    cancelar->setObjectName(QStringLiteral("cancelar"));
    AppButtonOpciones op{.icono = QStringLiteral("calendar-check")};
    // Only a closable month gives Confirm a handler. The captured QPointers let confirmarCierreMes
    // stop when anything was destroyed meanwhile.
    if (puedeCerrar)
        op.onPressedAsync = [contexto, pc, ambito, idNegocio, anio, mes]() { return confirmarCierreMes(contexto, pc, ambito, idNegocio, anio, mes); };
    auto *confirmar = AppButton::primary(QStringLiteral("Confirmar cierre"), op);
    confirmar->setObjectName(QStringLiteral("confirmar"));
    // The dialog is shown and the coroutine then returns. The subtitle gives the session count,
    // such as "3 sesiones de caja".
    AppModal::show(contexto, QStringLiteral("Cierre mensual — ") + nombre + QStringLiteral(" ") + QString::number(anio), cuerpo,
                   {.actions = {cancelar, confirmar},
                    .subtitle = cantidad::conteo(sesiones, QStringLiteral("sesión"), QStringLiteral("sesiones")) + QStringLiteral(" de caja"),
                    .width = 480});
}

BannerMesPendiente::BannerMesPendiente(AmbitoRaiz &ambito, QWidget *parent) : QWidget(parent), ambito_(ambito)
{
    setObjectName(QStringLiteral("bannerMesPendienteInicio"));
    raiz_ = new QVBoxLayout(this);
    raiz_->setContentsMargins(0, 0, 0, 0);
    // The banner follows the same two notifiers as the panel, so it appears, disappears or changes
    // wording with the state and the role.
    connect(&ambito_.caja(), &NotificadorBase::changed, this, [this] { pintar(); });
    connect(&ambito_.auth(), &NotificadorBase::changed, this, [this] { pintar(); });
    pintar();
}

void BannerMesPendiente::pintar()
{
    auto *w = new QWidget(this);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    // With no pending month, the content holds nothing. The 16 px gap below the banner is added
    // only when the banner is shown.
    if (const auto &m = ambito_.caja().state().mesPendiente) {
        l->addWidget(CajaPanel::bannerMesPendiente(ambito_, *m, esAdministrador(ambito_), w));
        l->addSpacing(16);
    }
    reemplazar(raiz_, contenido_, w, this);
}
