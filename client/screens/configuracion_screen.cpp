/*
 * Builds the business settings screen: a scrollable page of titled groups, each a bordered card of
 * rows that open a dialog when clicked, plus the screen's own dialogs for quotation defaults,
 * password change and the about box. ConfiguracionController loads the configuration and reports
 * every change; the screen answers by throwing away its body and building it again, as a loader, a
 * load-failure panel or the full page. Changes of the branch, preferences, auth and logo notifiers
 * also rebuild the page, but only once the load has succeeded. Whether a row opens anything
 * depends on the controller's edit right or on a specific permission. Rows without an action are
 * drawn dimmed with a lock. Dialog saves go through QPointer-guarded paths, so an answer that
 * arrives after the screen or dialog is gone is dropped.
 */
#include "screens/configuracion_screen.h"

#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/logo_negocio_provider.h"
#include "providers/preferencias_provider.h"
#include "providers/sede_provider.h"
#include "screens/importacion_screen.h"
#include "models/lectura_json.h"
#include "services/negocio_service.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/app_loader.h"
#include "theme/app_motion.h"
#include "theme/orvane_colors.h"
#include "utils/cantidad.h"
#include "utils/modo_negocio.h"
#include "utils/export/plantilla_importacion.h"
#include "utils/moneda.h"
#include "widgets/navegador.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/dialogos/config_negocio_modal.h"
#include "widgets/dialogos/documento_legal_modal.h"
#include "widgets/dialogos/facturacion_config_modal.h"
#include "widgets/dialogos/negocio_modal.h"
#include "widgets/shared/cuadro_icono.h"
#include "widgets/shared/orvane_toast.h"
#include "widgets/dialogos/sedes_modal.h"
#include "widgets/dialogos/tarifas_ica_modal.h"

namespace {

// Shown both in the subtitle of the "Acerca de" row and inside the about dialog, so both read this
// one constant.
const QString kVersion = QStringLiteral("1.2.6");

// Builds a label in Inter at the given size and weight, coloured with the palette member that
// `rol` points to. The colour is read once, at build time, so a theme change shows only when the
// page is rebuilt.
QLabel *etiqueta(const QString &t, qreal tam, int peso, RolColor rol, QWidget *padre)
{
    auto *l = new QLabel(t, padre);
    l->setFont(AppType::fuente(QStringLiteral("Inter"), tam, peso));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, OrvaneColors::c().*rol);
    l->setPalette(p);
    return l;
}

// The card of a group: rounded, bordered, its rows separated by 1-px dividers.
class TarjetaGrupo : public QWidget {
public:
    // The 1-px margins keep the rows inside the 1-px border that paintEvent draws, so they do not
    // paint over it.
    explicit TarjetaGrupo(QWidget *padre) : QWidget(padre)
    {
        col_ = new QVBoxLayout(this);
        col_->setContentsMargins(1, 1, 1, 1);
        col_->setSpacing(0);
    }
    void agregar(QWidget *fila)
    {
        // A divider goes in before every row except the first, so a card with n rows holds n-1
        // dividers.
        if (col_->count() > 0) {
            auto *d = new QFrame(this);
            d->setFixedHeight(1);
            d->setStyleSheet(QStringLiteral("background:%1;").arg(OrvaneColors::c().borderSubtle.name()));
            col_->addWidget(d);
        }
        col_->addWidget(fila);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(OrvaneColors::c().border, 1));
        p.setBrush(OrvaneColors::c().surface);
        // Inset by half a pixel so the 1-px pen falls on pixel centres and the stroke stays inside
        // the widget instead of being clipped at its edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    QVBoxLayout *col_;
};

// A settings dialog's save, through the controller while the screen is there.
QCoro::Task<ResultadoServicio> enviarConfig(QPointer<ConfiguracionController> c, QJsonObject valores)
{
    // The controller is a child of the screen, so a null pointer here means the screen is gone; a
    // failure result is returned instead of calling into a destroyed object.
    if (!c)
        co_return ResultadoServicio::fallo(QStringLiteral("La pantalla de configuración se cerró"));
    co_return co_await c->guardarValores(std::move(valores));
}

// The coroutine lambda is called at once and its task is not awaited. The context is re-checked
// through QPointer, so nothing opens once the widget is gone.
void mostrarLegal(QWidget *contexto, QString slug)
{
    [](QPointer<QWidget> c, QString s) -> QCoro::Task<> {
        if (c)
            co_await DocumentoLegalModal::mostrar(c, s);
    }(contexto, std::move(slug));
}
}

// ------------------------------------------------------------------ option row

OpcionConfiguracion *OpcionConfiguracion::soloLectura()
{
    // Replaces the pencil or lock with a caret for rows that open a document rather than edit a
    // setting. It returns `this` so construir can chain it onto the `new` expression.
    final_->setIcono(QStringLiteral("caret-right"));
    return this;
}

// Gives the code of the trailing icon, which tells apart the pencil (editable), the lock (no
// action) and the caret (read-only).
char32_t OpcionConfiguracion::iconoFinal() const
{
    return final_->codigo();
}

// Whether an action is present decides the trailing icon, the cursor, the dimming and, in the
// enter and leave handlers, whether hover feedback runs at all.
OpcionConfiguracion::OpcionConfiguracion(const QString &icono, const QString &titulo, const QString &subtitulo,
                                         std::function<void()> accion, QWidget *parent)
    : QWidget(parent), titulo_(titulo), subtitulo_(subtitulo), accion_(std::move(accion))
{
    setObjectName(QStringLiteral("opcionConfiguracion"));
    setAccessibleName(titulo);
    auto *fila = new QHBoxLayout(this);
    fila->setContentsMargins(16, 12, 16, 12);
    fila->setSpacing(14);
    fila->addWidget(new CuadroIcono(icono, 18, 36, &OrvaneColors::accent, 9, this));
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    textos->addWidget(etiqueta(titulo, 14, 700, &OrvaneColors::text1, this));
    // With an Ignored horizontal policy, a long subtitle cannot widen the row; resizeEvent
    // shortens its text to whatever width the layout gives it.
    subLabel_ = etiqueta(subtitulo, 12.5, 400, &OrvaneColors::text3, this);
    subLabel_->setObjectName(QStringLiteral("subtitulo"));
    subLabel_->setMinimumWidth(40);
    subLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    textos->addWidget(subLabel_);
    fila->addLayout(textos, 1);
    // Pencil when the row has an action, lock when it has none; soloLectura may later swap either
    // for a caret.
    final_ = new AppIconView(accion_ ? QStringLiteral("pencil-simple") : QStringLiteral("lock-simple"), 16, &OrvaneColors::text3, this);
    fila->addWidget(final_);
    setCursor(accion_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A row without an action stays visible but drawn at 55% opacity, so it reads as locked.
    if (!accion_) {
        auto *op = new QGraphicsOpacityEffect(this);
        op->setOpacity(0.55);
        setGraphicsEffect(op);
    }
    // The animation moves barra_ between 0 and 1; paintEvent uses barra_ as the alpha of the
    // accent bar on the row's left edge.
    anim_ = new QVariantAnimation(this);
    anim_->setEasingCurve(QEasingCurve::OutCubic);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        barra_ = v.toReal();
        update();
    });
}

// Stops any running animation and starts the new one from the current barra_. Leaving halfway
// through an enter animation therefore fades back from about 0.5 instead of jumping to 1. When
// AppMotion::of gives 0 ms, the value is set and painted at once.
void OpcionConfiguracion::animarBarra(qreal destino)
{
    anim_->stop();
    const int ms = AppMotion::of(120);
    if (ms == 0) {
        barra_ = destino;
        update();
        return;
    }
    anim_->setDuration(ms);
    anim_->setStartValue(barra_);
    anim_->setEndValue(destino);
    anim_->start();
}

void OpcionConfiguracion::enterEvent(QEnterEvent *)
{
    // Rows without an action get no hover colour and no bar.
    if (!accion_)
        return;
    final_->setRol(&OrvaneColors::accent);
    animarBarra(1);
}

void OpcionConfiguracion::leaveEvent(QEvent *)
{
    if (!accion_)
        return;
    final_->setRol(&OrvaneColors::text3);
    animarBarra(0);
}

void OpcionConfiguracion::mouseReleaseEvent(QMouseEvent *e)
{
    // The action fires on a left-button release only while the pointer is still over the row.
    // Pressing and then dragging off the row cancels the click.
    if (accion_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        // The call runs on a local copy, so the callable and what it captured stay alive even if
        // the row's own member is replaced or destroyed during the call.
        const std::function<void()> a = accion_;
        a();
    }
}

void OpcionConfiguracion::resizeEvent(QResizeEvent *)
{
    // Elides to the label's current width, but never below 40 px. A subtitle wider than the label
    // ends in an ellipsis; the full text stays in subtitulo_ for the next resize.
    const int ancho = std::max(40, subLabel_->width());
    subLabel_->setText(subLabel_->fontMetrics().elidedText(subtitulo_, Qt::ElideRight, ancho));
}

void OpcionConfiguracion::paintEvent(QPaintEvent *)
{
    // At 0 nothing is painted; the row has no background of its own, so the card shows through.
    if (barra_ <= 0)
        return;
    QPainter p(this);
    QColor c = OrvaneColors::c().accent;
    // The bar's opacity follows the animation; at barra_ = 0.5 the accent is drawn half
    // transparent.
    c.setAlphaF(barra_);
    p.fillRect(QRectF(0, 0, 3, height()), c);
}

// ------------------------------------------------------------------ screen

ConfiguracionScreen::ConfiguracionScreen(AmbitoRaiz &ambito, QWidget *parent)
    : QWidget(parent), ambito_(ambito), controller_(new ConfiguracionController(ambito, this))
{
    // The header stays in place across rebuilds; only the widget in contenedor_ is swapped by
    // pintar.
    setObjectName(QStringLiteral("configuracionScreen"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new AppPageHeader(QStringLiteral("Configuración"), QStringLiteral("Ajustes del negocio, documentos y caja"), this));
    contenedor_ = new QVBoxLayout;
    contenedor_->setContentsMargins(0, 0, 0, 0);
    col->addLayout(contenedor_, 1);

    // Any change in these four notifiers rebuilds the page so subtitles and locks follow them.
    // While loading or after a failure, the loader or error panel is left as it is.
    LogoNegocioNotifier &logo = ambito_.de<LogoNegocioNotifier>();
    for (NotificadorBase *n : std::initializer_list<NotificadorBase *>{&ambito_.sede(), &ambito_.preferencias(), &ambito_.auth(), &logo})
        connect(n, &NotificadorBase::changed, this, [this] {
            if (controller_->carga().lista())
                pintar();
        });
    // Detects the end of a load. A change seen while loading sets esperandoCarga_. The first
    // change after that with cargando() false makes terminada true, and cargado is emitted once.
    // Changes outside a load only repaint.
    connect(controller_, &ConfiguracionController::cambiado, this, [this] {
        const bool terminada = esperandoCarga_ && !controller_->cargando();
        esperandoCarga_ = controller_->cargando();
        pintar();
        if (terminada)
            emit cargado();
    });
    // Draws whatever state the controller holds before any load starts.
    pintar();
    // The logo's later changes reach pintar through the connection above, which refreshes the logo
    // row's subtitle.
    logo.asegurar();
    // Loading starts on the next event-loop turn, after the constructor has returned and its first
    // body is in the layout.
    QTimer::singleShot(0, this, [this] { controller_->cargar(); });
}

void ConfiguracionScreen::paintEvent(QPaintEvent *)
{
    // The screen paints the background itself; the scroll area's viewport and the page have
    // auto-fill off, so this colour shows behind the cards.
    QPainter(this).fillRect(rect(), OrvaneColors::c().bg);
}

// Finds a row by its title among the body's descendants. It returns null before the first body,
// while the loader or error panel is shown, or when no row has that title. With duplicate titles
// the first one found wins.
OpcionConfiguracion *ConfiguracionScreen::opcion(const QString &titulo) const
{
    if (!cuerpo_)
        return nullptr;
    for (OpcionConfiguracion *o : cuerpo_->findChildren<OpcionConfiguracion *>())
        if (o->titulo() == titulo)
            return o;
    return nullptr;
}

void ConfiguracionScreen::pintar()
{
    // A rebuild (a theme or text-size change, a save) keeps the page where the user was reading.
    int desplazado = 0;
    // Only a built page is a QScrollArea. After a loader or error panel the cast gives null and
    // the page opens at the top.
    if (auto *anterior = qobject_cast<QScrollArea *>(cuerpo_.data()))
        desplazado = anterior->verticalScrollBar()->value();
    if (cuerpo_) {
        // The old body is taken out of the layout and hidden now, but deleted later. pintar can
        // run from inside one of that body's own signals, such as a preference switch whose change
        // notifies back here.
        contenedor_->removeWidget(cuerpo_);
        cuerpo_->hide();
        cuerpo_->deleteLater();
    }
    const EstadoCarga &carga = controller_->carga();
    // Exactly one of three bodies is built: loader while loading, error panel on failure, full
    // page otherwise.
    if (carga.cargandose()) {
        auto *c = new QWidget(this);
        auto *l = new QVBoxLayout(c);
        l->addStretch();
        l->addWidget(new AppLoader(28, {}, c), 0, Qt::AlignHCenter);
        l->addStretch();
        cuerpo_ = c;
    } else if (carga.fallo()) {
        // Never the default settings in place of the business's own: the failure and "Reintentar".
        QPointer<ConfiguracionController> c(controller_);
        // The retry holds the controller through QPointer, so a click after the controller is gone
        // does nothing.
        auto *panel = new AppLoadErrorPanel(
            [c] {
                if (c)
                    c->cargar();
            },
            QStringLiteral("No se pudo cargar la configuración"), carga.error, this);
        panel->setObjectName(QStringLiteral("falloConfiguracion"));
        cuerpo_ = panel;
    } else {
        // construir always returns a QScrollArea, which the static_cast below relies on.
        cuerpo_ = construir();
        if (desplazado > 0) {
            // The new page gets its height with its layout: the position is set back as soon as it fits.
            QScrollBar *barra = static_cast<QScrollArea *>(cuerpo_.data())->verticalScrollBar();
            // The helper object owns the connection. While it lives, each range change moves the
            // bar to min(saved, maximum). Saved 900 with a range growing to 400 sets 400 and keeps
            // waiting; a later maximum of 1200 sets 900 and deletes the helper, which disconnects.
            auto *espera = new QObject(barra);   // deleting it ends the wait
            connect(barra, &QScrollBar::rangeChanged, espera, [barra, desplazado, espera](int, int maximo) {
                barra->setValue(qMin(desplazado, maximo));
                if (maximo >= desplazado)
                    espera->deleteLater();
            });
        }
    }
    // The stretch of 1 lets the body fill all the space below the header.
    contenedor_->addWidget(cuerpo_, 1);
}

QWidget *ConfiguracionScreen::construir()
{
    // The page is created without a parent; setWidget gives the scroll area ownership of it.
    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setObjectName(QStringLiteral("configuracionScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *pagina = new QWidget;
    pagina->setAutoFillBackground(false);
    auto *col = new QVBoxLayout(pagina);
    col->setContentsMargins(28, 20, 28, 32);
    col->setSpacing(20);
    scroll->setWidget(pagina);
    // Auto-fill off on the page and viewport lets the screen's own background painting show
    // through.
    scroll->viewport()->setAutoFillBackground(false);

    // Row actions and dialog callbacks can run after a rebuild or after the screen closes, so they
    // capture these guards rather than relying on `this` alone.
    QPointer<ConfiguracionScreen> yo(this);
    QPointer<ConfiguracionController> c(controller_);
    const QJsonObject cfg = controller_->config();
    const bool editor = controller_->puedeEditar();
    const qint64 id = controller_->idNegocio();
    // The settings dialogs save through the controller.
    const ConfigNegocioModal::Destino destino(id, [c](QJsonObject valores) { return enviarConfig(c, std::move(valores)); });

    // Adds, in call order, a caption named "grupo_" plus the title (so it can be found by object
    // name) and a card below it. It returns both so a caller can put extra widgets, such as the
    // admin note, under the card.
    const auto grupo = [&](const QString &titulo) {
        auto *bloque = new QVBoxLayout;
        bloque->setSpacing(8);
        auto *t = etiqueta(titulo, 11.5, 700, &OrvaneColors::text3, pagina);
        t->setObjectName(QStringLiteral("grupo_") + titulo);
        bloque->addWidget(t);
        auto *tarjeta = new TarjetaGrupo(pagina);
        bloque->addWidget(tarjeta);
        col->addLayout(bloque);
        return std::pair{bloque, tarjeta};
    };
    // Hands an action through only for editors. Others get an empty function, which
    // OpcionConfiguracion shows as a locked, dimmed row.
    const auto si = [editor](std::function<void()> f) { return editor ? std::move(f) : std::function<void()>(); };

    // NEGOCIO
    auto [bNegocio, negocio] = grupo(QStringLiteral("NEGOCIO"));
    {
        std::function<void()> a;
        // The business information row opens only when the business data has loaded and the user
        // can edit. The save callback re-checks `yo` because the dialog can outlive the screen.
        if (controller_->negocio() && editor)
            a = [this, yo] {
                NegocioModal::show(this, *controller_->negocio(), [yo](const QJsonObject &guardado) {
                    if (!yo)
                        return;
                    OrvaneToast::success(yo, QStringLiteral("Información del negocio guardada"));
                    yo->controller_->negocioGuardado(guardado);
                });
            };
        negocio->agregar(new OpcionConfiguracion(QStringLiteral("storefront"), QStringLiteral("Información del negocio"),
                                                 controller_->resumenNegocio(), a, pagina));
    }
    {
        LogoNegocioNotifier &logo = ambito_.de<LogoNegocioNotifier>();
        // Bytes count only when the logo's phase is Listo. In any other phase, loading included,
        // the row shows the "Sin logo" subtitle.
        const std::optional<QByteArray> bytes = logo.state().fase == LogoNegocioState::Fase::Listo ? logo.state().bytes : std::nullopt;
        negocio->agregar(new OpcionConfiguracion(
            QStringLiteral("image"), QStringLiteral("Logo de la empresa"),
            bytes ? QStringLiteral("Se imprime en las facturas de tus clientes") : QStringLiteral("Sin logo · las facturas salen solo con el nombre"),
            si([this, id, bytes, c] {
                // The saved bytes are ignored; the controller is only told that the logo changed.
                ConfigNegocioModal::logo(this, id, bytes, [c](const std::optional<QByteArray> &) {
                    if (c)
                        c->logoGuardado();
                });
            }),
            pagina));
    }
    {
        const SedeState &s = ambito_.sede().state();
        // In multi-branch mode the subtitle counts the active branches, for example "3 sedes
        // activas · inventario por sede".
        const QString sub = esMultisede(s) ? QString::number(s.activas().size()) + QStringLiteral(" sedes activas · inventario por sede")
                                           : QStringLiteral("Una sola sede (modo clásico)");
        negocio->agregar(new OpcionConfiguracion(QStringLiteral("buildings"), QStringLiteral("Sedes y sucursales"), sub,
                                                 si([this, id] { SedesModal::show(this, ambito_, id); }), pagina));
    }
    // This row's action bypasses `si`, so it opens for non-editors too.
    negocio->agregar(new OpcionConfiguracion(QStringLiteral("tag"), QStringLiteral("Tipo de negocio"), ConfiguracionController::resumenTipo(cfg),
                                             [this, cfg] { ConfigNegocioModal::modoNegocio(cfg, this); }, pagina));
    // The delivery row exists only when the business mode is "restaurante".
    if (config_negocio::modo(cfg) == QStringLiteral("restaurante"))
        negocio->agregar(new OpcionConfiguracion(QStringLiteral("moped"), QStringLiteral("Servicio de domicilio"), ConfiguracionController::resumenDomicilio(cfg),
                                                 si([this, cfg, destino] { ConfigNegocioModal::domicilio(cfg, this, destino, {}); }),
                                                 pagina));
    negocio->agregar(new OpcionConfiguracion(QStringLiteral("receipt"), QStringLiteral("Ventas e impuestos"), ConfiguracionController::resumenVentas(cfg),
                                             si([this, cfg, destino] { ConfigNegocioModal::ventas(cfg, this, destino, {}); }), pagina));
    negocio->agregar(new OpcionConfiguracion(QStringLiteral("percent"), QStringLiteral("Retenciones (ReteIVA / ReteICA)"),
                                             ConfiguracionController::resumenRetenciones(cfg),
                                             si([this, cfg, destino] { ConfigNegocioModal::retenciones(cfg, this, destino, {}); }), pagina));
    {
        std::function<void()> a;
        // Gated by the TARIFAS_ICA "ver" permission rather than by the edit right, so a non-editor
        // holding that permission can still open it.
        if (ambito_.auth().puede(QStringLiteral("TARIFAS_ICA"), QStringLiteral("ver")))
            a = [this, id] { TarifasIcaModal::show(this, id); };
        negocio->agregar(new OpcionConfiguracion(QStringLiteral("map-pin"), QStringLiteral("Tarifas de ICA"),
                                                 QStringLiteral("Maestro de tarifas por municipio y actividad económica"), a, pagina));
    }
    negocio->agregar(new OpcionConfiguracion(QStringLiteral("file-text"), QStringLiteral("Cotizaciones"), ConfiguracionController::resumenCotizaciones(cfg),
                                             si([this] { editarCotizaciones(); }), pagina));
    negocio->agregar(new OpcionConfiguracion(QStringLiteral("printer"), QStringLiteral("Impresión y documentos"), ConfiguracionController::resumenImpresion(cfg),
                                             si([this, cfg, destino] { ConfigNegocioModal::impresion(cfg, this, destino, {}); }), pagina));
    negocio->agregar(new OpcionConfiguracion(
        QStringLiteral("package"), QStringLiteral("Inventario"), ConfiguracionController::resumenInventario(cfg), si([this, cfg, destino] { ConfigNegocioModal::inventario(cfg, this, destino, {}); }),
        pagina));
    negocio->agregar(new OpcionConfiguracion(QStringLiteral("cash-register"), QStringLiteral("Caja"), ConfiguracionController::resumenCaja(cfg),
                                             si([this, cfg, destino] { ConfigNegocioModal::caja(cfg, this, destino, {}); }), pagina));
    negocio->agregar(new OpcionConfiguracion(QStringLiteral("lightning"), QStringLiteral("Facturación electrónica"),
                                             QStringLiteral("Emisión de facturas ante la DIAN con el proveedor que elijas"), si([this, id] {
                                                 FacturacionConfigModal::show(this, id, ambito_.auth().modoNegocio());
                                             }),
                                             pagina));
    // The note goes into the group's layout under the card, telling non-editors why the rows are
    // locked.
    if (!editor) {
        auto *nota = etiqueta(QStringLiteral("Solo un administrador puede modificar la configuración del negocio."), 12, 400,
                              &OrvaneColors::text3, pagina);
        nota->setObjectName(QStringLiteral("notaSoloAdmin"));
        bNegocio->addWidget(nota);
    }

    // SISTEMA
    if (editor) {
        // The importable entity labels depend on the business mode and are listed inside the row's
        // subtitle.
        const QStringList entidades = importacion_screen::etiquetasDelModo(ambito_.auth().modoNegocio());
        auto [b, t] = grupo(QStringLiteral("SISTEMA"));
        t->agregar(new OpcionConfiguracion(QStringLiteral("upload-simple"), QStringLiteral("Migración de datos"),
                                           QStringLiteral("Importa ") + PlantillaImportacion::enumerar(entidades)
                                               + QStringLiteral(" desde un Excel de otro software"),
                                           [this] {
                                               // With no Navegador above this screen, the click
                                               // does nothing.
                                               if (Navegador *n = Navegador::de(this))
                                                   n->push(new ImportacionScreen(ambito_));
                                           },
                                           pagina));
    }

    // APARIENCIA
    {
        TarjetaGrupo *t = grupo(QStringLiteral("APARIENCIA")).second;
        PreferenciasNotifier &pref = ambito_.preferencias();
        const PreferenciasState &ps = pref.state();
        // Builds one preference row: title and description on the left, then the optional extra
        // widget, then the control, and adds it to the APARIENCIA card.
        const auto fila = [&](const QString &titulo, const QString &desc, QWidget *control, QWidget *extra = nullptr) {
            auto *w = new QWidget(pagina);
            auto *l = new QHBoxLayout(w);
            l->setContentsMargins(16, 12, 16, 12);
            l->setSpacing(12);
            auto *textos = new QVBoxLayout;
            textos->setSpacing(2);
            textos->addWidget(etiqueta(titulo, 13.5, 600, &OrvaneColors::text1, w));
            auto *d = etiqueta(desc, 12.5, 400, &OrvaneColors::text3, w);
            d->setObjectName(QStringLiteral("descripcion"));
            textos->addWidget(d);
            l->addLayout(textos, 1);
            if (extra)
                l->addWidget(extra);
            l->addWidget(control);
            t->agregar(w);
        };
        // Segment values are the TemaModo enum values as ints. The current mode is selected from
        // the preferences state at build time.
        auto *tema = new AppSegmented({{int(TemaModo::Claro), QStringLiteral("Claro"), {}},
                                       {int(TemaModo::Oscuro), QStringLiteral("Oscuro"), {}},
                                       {int(TemaModo::Sistema), QStringLiteral("Sistema"), {}}});
        tema->setObjectName(QStringLiteral("preferenciaTema"));
        tema->setSelected(int(ps.temaModo));
        // The choice goes to the preferences notifier, whose change rebuilds the page through the
        // constructor's connection, keeping the scroll position.
        connect(tema, &AppSegmented::changed, this, [this](const QVariant &v) { ambito_.preferencias().setTemaModo(TemaModo(v.toInt())); });
        fila(QStringLiteral("Tema"), QStringLiteral("Claro, oscuro o según el sistema operativo"), tema);

        // The three font scales are the factors 0.9, 1.0 and 1.15, passed on as a double.
        auto *escala = new AppSegmented({{0.9, QStringLiteral("Pequeña"), {}}, {1.0, QStringLiteral("Normal"), {}}, {1.15, QStringLiteral("Grande"), {}}});
        escala->setObjectName(QStringLiteral("preferenciaEscala"));
        escala->setSelected(ps.escalaFuente);
        connect(escala, &AppSegmented::changed, this, [this](const QVariant &v) { ambito_.preferencias().setEscalaFuente(v.toDouble()); });
        fila(QStringLiteral("Escala de fuente"), QStringLiteral("Tamaño del texto en toda la app"), escala);

        auto *compactas = new AppSwitch;
        compactas->setObjectName(QStringLiteral("preferenciaCompactas"));
        compactas->setValue(ps.tablasCompactas);
        connect(compactas, &AppSwitch::changed, this, [this](bool v) { ambito_.preferencias().setTablasCompactas(v); });
        fila(QStringLiteral("Tablas y formularios compactos"), QStringLiteral("Reduce el espaciado para ver más información en pantalla"), compactas);

        // The reset button exists only while a custom folder is set; it clears the folder back to
        // the default.
        QWidget *reset = nullptr;
        if (ps.carpetaDescargas) {
            reset = OrvanePressable::botonIcono({.icono = QStringLiteral("arrow-counter-clockwise"), .tooltip = QStringLiteral("Restablecer"),
                                                 .onTap = [this] { ambito_.preferencias().setCarpetaDescargas(std::nullopt); }});
            reset->setObjectName(QStringLiteral("restablecerCarpeta"));
            reset->setAccessibleName(QStringLiteral("Restablecer carpeta de descargas"));
        }
        auto *elegir = AppButton::ghost(QStringLiteral("Elegir..."), {.onPressed = [this] {
                                            // A cancelled dialog returns an empty string, and the
                                            // setting is left as it was.
                                            const QString d = QFileDialog::getExistingDirectory(
                                                this, QStringLiteral("Elige la carpeta para guardar los reportes"));
                                            if (!d.isEmpty())
                                                ambito_.preferencias().setCarpetaDescargas(d);
                                        },
                                                                       .small = true});
        elegir->setObjectName(QStringLiteral("elegirCarpeta"));
        // The description shows the chosen path, or the default text when none is set; the reset
        // button sits just before "Elegir...".
        fila(QStringLiteral("Carpeta de descargas"),
             ps.carpetaDescargas ? *ps.carpetaDescargas : QStringLiteral("Por defecto (carpeta de Documentos)"), elegir, reset);
    }

    // CUENTA
    {
        auto [b, t] = grupo(QStringLiteral("CUENTA"));
        // The password row is not passed through `si`, so every user can open it.
        t->agregar(new OpcionConfiguracion(QStringLiteral("key"), QStringLiteral("Cambiar contraseña"), QStringLiteral("Actualiza tu clave de acceso"),
                                           [this] { cambiarPassword(); }, pagina));
    }

    // LEGAL
    {
        auto [b, t] = grupo(QStringLiteral("LEGAL"));
        // Each entry is title, subtitle and the slug that DocumentoLegalModal is opened with.
        const QList<std::tuple<QString, QString, QString>> docs = {
            {QStringLiteral("Términos y Condiciones"), QStringLiteral("Contrato de uso del servicio"), QStringLiteral("terminos")},
            {QStringLiteral("Política de Privacidad"), QStringLiteral("Tratamiento de datos personales (Ley 1581/2012)"), QStringLiteral("privacidad")},
            {QStringLiteral("Aviso de Privacidad"), QStringLiteral("Resumen del tratamiento de tus datos"), QStringLiteral("aviso")},
            {QStringLiteral("Acuerdo de Tratamiento de Datos"), QStringLiteral("Tu negocio como responsable; Orvane como encargado"),
             QStringLiteral("encargo")},
            {QStringLiteral("Política de Cookies"), QStringLiteral("Almacenamiento local y tecnologías de sesión"), QStringLiteral("cookies")},
        };
        // Each legal row gets its own copy of the slug and a caret instead of the pencil.
        for (const auto &[titulo, sub, slug] : docs)
            t->agregar((new OpcionConfiguracion(QStringLiteral("scales"), titulo, sub, [this, s = slug] { mostrarLegal(this, s); }, pagina))
                           ->soloLectura());
    }

    // INFORMACIÓN
    {
        auto [b, t] = grupo(QStringLiteral("INFORMACIÓN"));
        // Read-only row; the same version constant appears in its subtitle and in the dialog it
        // opens.
        t->agregar((new OpcionConfiguracion(QStringLiteral("info"), QStringLiteral("Acerca de"), QStringLiteral("Orvane VEL · versión ") + kVersion,
                                            [this] { acercaDe(); }, pagina))
                       ->soloLectura());
    }
    // The closing stretch keeps the groups at the top when the page is shorter than the viewport.
    col->addStretch();
    return scroll;
}

// ------------------------------------------------------------------ own dialogs

namespace {
// Takes over the body and the action buttons. If the context widget is gone, nothing will show
// them, so they are deleted here. Otherwise they go to AppModal::show. Callers do not await the
// task.
QCoro::Task<> abrirModal(QPointer<QWidget> c, QString titulo, QWidget *cuerpo, AppModalOpciones op)
{
    if (!c) {
        delete cuerpo;
        qDeleteAll(op.actions);
        co_return;
    }
    co_await AppModal::show(c, titulo, cuerpo, std::move(op));
}

// A wrapping error line in the danger colour, hidden until fijarMensaje gives it text.
QLabel *lineaMensaje(QWidget *padre)
{
    auto *m = etiqueta({}, 12, 600, &OrvaneColors::danger, padre);
    m->setObjectName(QStringLiteral("mensaje"));
    m->setWordWrap(true);
    m->hide();
    return m;
}

// Empty text hides the line, so a dialog without an error keeps no blank gap.
void fijarMensaje(QLabel *m, const QString &t)
{
    m->setText(t);
    m->setVisible(!t.isEmpty());
}
}

// The quotation defaults dialog: validity in days (15 when the key is absent) and the default
// conditions text. It saves through the controller.
void ConfiguracionScreen::editarCotizaciones()
{
    const QJsonObject cfg = controller_->config();
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("cotizacionesDialogo"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto *dias = new AppTextField(QStringLiteral("VIGENCIA POR DEFECTO (DÍAS)"), QStringLiteral("15"), cuerpo);
    dias->setObjectName(QStringLiteral("vigenciaDias"));
    dias->setKeyboardType(Qt::ImhDigitsOnly);
    dias->setInputFormatters({cantidad::EnteroInputFormatter{}});
    // The stored number is truncated to a whole day for display; 7.9 shows as 7.
    dias->setText(QString::number(qint64(std::trunc(config_negocio::numero(cfg, QStringLiteral("cotizacion_validez_dias"), 15)))));
    col->addWidget(dias);
    auto *ayuda1 = etiqueta(QStringLiteral("Días que la cotización queda vigente desde que se crea. Con 0 vence el mismo día."), 12, 400,
                            &OrvaneColors::text3, cuerpo);
    ayuda1->setWordWrap(true);
    col->addWidget(ayuda1);
    auto *notas = new AppTextField(QStringLiteral("CONDICIONES COMERCIALES POR DEFECTO"),
                                   QStringLiteral("Forma de pago, tiempos de entrega, garantías..."), cuerpo);
    notas->setObjectName(QStringLiteral("condicionesDefecto"));
    notas->setMaxLines(5);
    notas->setText(config_negocio::texto(cfg, QStringLiteral("cotizacion_notas_default")));
    col->addWidget(notas);
    auto *ayuda2 = etiqueta(QStringLiteral("Se precarga como nota de condiciones en cada cotización nueva; se puede editar o borrar ahí sin "
                                           "afectar este valor por defecto."),
                            12, 400, &OrvaneColors::text3, cuerpo);
    ayuda2->setWordWrap(true);
    col->addWidget(ayuda2);
    auto *mensaje = lineaMensaje(cuerpo);
    col->addWidget(mensaje);
    auto *botones = new QHBoxLayout;
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [cuerpo] { AppModal::cerrar(cuerpo); }});
    auto *guardar = AppButton::primary(QStringLiteral("Guardar"));
    guardar->setObjectName(QStringLiteral("guardarCotizaciones"));
    QPointer<ConfiguracionScreen> yo(this);
    // The raw pointers become QPointer parameters of guardarCotizaciones, so each widget is
    // checked again after the save's await.
    guardar->setOnPressedAsync([yo, cuerpo, dias, notas, mensaje, guardar] {
        return guardarCotizaciones(yo, cuerpo, dias, notas, mensaje, guardar);
    });
    botones->addWidget(cancelar, 1);
    botones->addWidget(guardar, 1);
    col->addLayout(botones);
    // Opened without awaiting; the buttons' handlers do the work and close the dialog themselves.
    abrirModal(this, QStringLiteral("Cotizaciones"), cuerpo,
               {.subtitle = QStringLiteral("Valores por defecto al crear una cotización nueva"), .width = 460});
}

// The password dialog: three obscured fields, an error line and Cancelar/Cambiar. The check and
// the change are left to ConfiguracionController::cambiarPassword.
void ConfiguracionScreen::cambiarPassword()
{
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("cambiarPasswordDialogo"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    const auto campo = [cuerpo, col](const QString &nombre, const QString &label) {
        auto *f = new AppTextField(label, {}, cuerpo);
        f->setObjectName(nombre);
        f->setObscureText(true);
        col->addWidget(f);
        return f;
    };
    auto *actual = campo(QStringLiteral("passwordActual"), QStringLiteral("CONTRASEÑA ACTUAL"));
    auto *nueva = campo(QStringLiteral("passwordNueva"), QStringLiteral("NUEVA CONTRASEÑA"));
    auto *confirmar = campo(QStringLiteral("passwordConfirmar"), QStringLiteral("CONFIRMAR NUEVA CONTRASEÑA"));
    auto *mensaje = lineaMensaje(cuerpo);
    col->addWidget(mensaje);
    auto *botones = new QHBoxLayout;
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [cuerpo] { AppModal::cerrar(cuerpo); }});
    auto *cambiar = AppButton::primary(QStringLiteral("Cambiar"));
    cambiar->setObjectName(QStringLiteral("cambiarPassword"));
    QPointer<ConfiguracionScreen> yo(this);
    cambiar->setOnPressedAsync([yo, cuerpo, actual, nueva, confirmar, mensaje, cambiar] {
        return guardarPassword(yo, cuerpo, actual, nueva, confirmar, mensaje, cambiar);
    });
    botones->addWidget(cancelar, 1);
    botones->addWidget(cambiar, 1);
    col->addLayout(botones);
    abrirModal(this, QStringLiteral("Cambiar contraseña"), cuerpo,
               {.subtitle = QStringLiteral("Confirma tu contraseña actual para continuar"), .width = 420});
}

// Sends the raw texts to the controller. On success the dialog closes. On failure the button reads
// "Guardar" again and the controller's message is shown in the dialog.
QCoro::Task<> ConfiguracionScreen::guardarCotizaciones(QPointer<ConfiguracionScreen> yo, QPointer<QWidget> cuerpo,
                                                      QPointer<AppTextField> dias, QPointer<AppTextField> notas,
                                                      QPointer<QLabel> mensaje, QPointer<AppButton> boton)
{
    if (!yo || !cuerpo || !dias || !notas || !mensaje || !boton)
        co_return;
    fijarMensaje(mensaje, {});
    boton->setText(QStringLiteral("Guardando..."));
    const ResultadoServicio r = co_await yo->controller_->guardarCotizaciones(dias->text(), notas->text());
    // Everything may have been destroyed during the await, so the screen and dialog are checked
    // again before anything is touched.
    if (!yo || !cuerpo)
        co_return;   // the screen or the dialog went away: the answer is dropped
    if (r.exito()) {
        AppModal::cerrar(cuerpo);
        co_return;
    }
    if (boton)
        boton->setText(QStringLiteral("Guardar"));
    if (mensaje)
        fijarMensaje(mensaje, r.texto());
}

// Does not need the screen to start, since the controller call is static. It remembers the
// button's text so it can restore it on failure.
QCoro::Task<> ConfiguracionScreen::guardarPassword(QPointer<ConfiguracionScreen> yo, QPointer<QWidget> cuerpo,
                                                  QPointer<AppTextField> actual, QPointer<AppTextField> nueva,
                                                  QPointer<AppTextField> confirmar, QPointer<QLabel> mensaje, QPointer<AppButton> boton)
{
    if (!cuerpo || !actual || !nueva || !confirmar || !mensaje || !boton)
        co_return;
    fijarMensaje(mensaje, {});
    const QString textoBoton = boton->text();
    boton->setText(QStringLiteral("Guardando..."));
    const ResultadoServicio r = co_await ConfiguracionController::cambiarPassword(actual->text(), nueva->text(), confirmar->text());
    // Success shows its toast on the screen, so a gone screen or dialog drops the answer
    // altogether.
    if (!yo || !cuerpo)
        co_return;
    if (r.exito()) {
        AppModal::cerrar(cuerpo);
        OrvaneToast::success(yo, QStringLiteral("Contraseña actualizada correctamente"));
        co_return;
    }
    if (boton)
        boton->setText(textoBoton);
    if (mensaje)
        fijarMensaje(mensaje, r.texto());
}

// A fixed information dialog whose only action is "Cerrar". The button is handed to abrirModal,
// which deletes it if the screen is gone.
void ConfiguracionScreen::acercaDe()
{
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("acercaDe"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto *intro = etiqueta(QStringLiteral("Orvane VEL es un software de gestión empresarial (inventario, ventas, compras, cartera, caja, nómina y "
                                          "facturación electrónica) para pequeños y medianos negocios en Colombia."),
                           13, 400, &OrvaneColors::text2, cuerpo);
    intro->setWordWrap(true);
    col->addWidget(intro);
    // Each pair becomes a row: label on the left in muted text, value pushed to the right in bold.
    for (const auto &[k, v] : {std::pair{QStringLiteral("Versión"), kVersion},
                               std::pair{QStringLiteral("Plataforma"), QStringLiteral("Escritorio (macOS / Windows)")}}) {
        auto *f = new QHBoxLayout;
        f->addWidget(etiqueta(k, 13, 400, &OrvaneColors::text3, cuerpo));
        f->addStretch();
        f->addWidget(etiqueta(v, 13, 700, &OrvaneColors::text1, cuerpo));
        col->addLayout(f);
    }
    auto *pie = etiqueta(QStringLiteral("Los documentos legales que rigen el uso del servicio están disponibles en la sección LEGAL de esta pantalla."),
                         12, 400, &OrvaneColors::text3, cuerpo);
    pie->setWordWrap(true);
    col->addWidget(pie);
    auto *cerrar = AppButton::primary(QStringLiteral("Cerrar"), {.onPressed = [cuerpo] { AppModal::cerrar(cuerpo); }});
    abrirModal(this, QStringLiteral("Acerca de Orvane VEL"), cuerpo,
               {.actions = {cerrar}, .subtitle = QStringLiteral("Versión ") + kVersion, .width = 440});
}
