/*
 * Builds and refreshes the kitchen board. The constructor lays out the header, starts a 4 s timer,
 * paints once and loads. cargar() fetches the stations through SalonService; `turno_` makes only
 * the latest request's answer count, and pintar() then rebuilds the whole body from `estaciones_`
 * and `estado_`. columna() makes one card per station and tarjeta() one tile per line. Marking a
 * line ready or sending it back calls the server, then reloads silently on success. Application
 * focus changes stop and restart the timer.
 */
#include "screens/cocina_screen.h"

#include "models/cocina_estados.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "screens/administrar_estaciones_screen.h"
#include "screens/restaurante_comun.h"
#include "services/salon_service.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/fechas.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/orvane_toast.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace restaurante;

namespace {
// Wraps UTF-8 literals that hold non-ASCII characters (accents, dashes, the multiplication sign).
QString u(const char *t) { return QString::fromUtf8(t); }
}

CocinaScreen::CocinaScreen(AmbitoRaiz &ambito, QWidget *parent) : QWidget(parent), ambito_(ambito)
{
    setObjectName(QStringLiteral("cocinaScreen"));
    raiz_ = new QVBoxLayout(this);
    raiz_->setContentsMargins(0, 0, 0, 0);
    // The subtitle's "4 segundos" is plain text; it must change along with kRefrescoMs.
    auto *cab = new AppPageHeader(QStringLiteral("Cocina"), u("Se actualiza sola cada 4 segundos — lo más viejo va arriba"), this);
    auto *act = AppButton::secondary(QStringLiteral("Actualizar"), {.icono = QStringLiteral("arrow-clockwise"),
                                                                   .onPressed = [this] { cargar(false); }, .small = true});
    act->setObjectName(QStringLiteral("actualizarCocina"));
    cab->addAction(act);
    // Shown only to users who may create or edit in COCINA; the permission is read once, at
    // construction.
    if (ambito_.auth().puede(QStringLiteral("COCINA"), QStringLiteral("crear")) || ambito_.auth().puede(QStringLiteral("COCINA"), QStringLiteral("editar"))) {
        auto *est = AppButton::secondary(QStringLiteral("Estaciones"), {.icono = QStringLiteral("cooking-pot"),
                                                                       .onPressedAsync = [this] { return abrirAdministracion(); }, .small = true});
        est->setObjectName(QStringLiteral("botonEstaciones"));
        cab->addAction(est);
    }
    raiz_->addWidget(cab);
    timer_ = new QTimer(this);
    timer_->setInterval(kRefrescoMs);
    // Timer ticks reload silently, so a failed poll keeps the last board on screen.
    connect(timer_, &QTimer::timeout, this, [this] { cargar(true); });
    // Connected with `this` as context, so the lambda stops firing once the screen is destroyed.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState s) { cambioDePrimerPlano(s == Qt::ApplicationActive); });
    // Paints the initial state before the first request; cargar(false) then repaints as loading.
    pintar();
    cargar(false);
    timer_->start();
}

void CocinaScreen::cambioDePrimerPlano(bool activa)
{
    // Leaving the front only stops the timer; a request already sent still completes and may
    // repaint.
    if (!activa) {
        timer_->stop();
        return;
    }
    // Coming back restarts polling and reloads at once, silently, instead of waiting a full
    // interval.
    timer_->start();
    cargar(true);
}

QString CocinaScreen::etiquetaPlato(const QJsonObject &linea)
{
    const QJsonValue m = linea.value(QStringLiteral("nombre_mesa"));
    // A missing or null name gives "—"; a non-string name goes through QVariant, so the number 5
    // becomes "5".
    QString t = m.isUndefined() || m.isNull() ? u("—") : m.toVariant().toString();
    // A name holding '#' is kept as it is; any other name goes through etiquetaMesa. A zone is
    // appended as " · <zona>".
    if (!t.contains(QLatin1Char('#')))
        t = etiqueta_mesa::etiquetaMesa(t);
    if (const QString z = linea.value(QStringLiteral("nombre_zona")).toString(); !z.isEmpty())
        t += u(" · ") + z;
    return t;
}

QCoro::Task<> CocinaScreen::cargar(bool silencioso)
{
    QPointer<CocinaScreen> yo(this);
    if (!silencioso) {
        estado_ = EstadoCarga::cargando();
        pintar();
    }
    // Each load takes a new turn; an older answer arriving late is dropped, so it never overwrites
    // a newer board.
    const int turno = turno_.iniciar();
    const std::optional<QJsonArray> r = co_await SalonService::fetchCocina(idNegocio(ambito_));
    if (!yo || !turno_.vigente(turno))
        co_return;
    // Success always replaces the board. A failure shows the error view only for a non-silent
    // load; a silent failure keeps the board and the state unchanged.
    if (r) {
        estaciones_ = *r;
        estado_ = EstadoCarga::cargada();
        pintar();
    } else if (!silencioso) {
        estado_ = EstadoCarga::fallida();
        pintar();
    }
}

void CocinaScreen::pintar()
{
    // Each paint builds a fresh `cuerpo_` with its own layout, which is added back into `raiz_` at
    // the end.
    restaurante::cuerpoNuevo(cuerpo_, this);
    auto *v = new QVBoxLayout(cuerpo_);
    v->setContentsMargins(24, 12, 24, 16);
    // Lines are counted across all stations, so stations that all come back empty show the "Sin
    // platos pendientes" message rather than empty columns.
    int lineas = 0;
    for (const QJsonValue &e : estaciones_)
        lineas += int(e.toObject().value(QStringLiteral("lineas")).toArray().size());
    const auto centro = [v](const QString &a, const QString &b, QWidget *boton) {
        v->addStretch();
        auto *l = AppType::etiqueta(a, AppTextStyle::title);
        v->addWidget(l, 0, Qt::AlignHCenter);
        if (!b.isEmpty())
            v->addWidget(AppType::etiqueta(b, AppTextStyle::bodyMuted), 0, Qt::AlignHCenter);
        if (boton)
            v->addWidget(boton, 0, Qt::AlignHCenter);
        v->addStretch();
    };
    // Loading comes first, then failure, then the empty board; a board with lines is the last
    // case.
    if (estado_.cargandose()) {
        centro(QStringLiteral("Cargando..."), {}, nullptr);
    } else if (estado_.fallo()) {
        auto *re = AppButton::secondary(QStringLiteral("Reintentar"), {.onPressed = [this] { cargar(false); }});
        re->setObjectName(QStringLiteral("reintentarCocina"));
        centro(QStringLiteral("No se pudo cargar la cocina"), {}, re);
    } else if (lineas == 0) {
        centro(QStringLiteral("Sin platos pendientes"), u("Lo que se envíe desde una cuenta aparece acá"), nullptr);
    } else {
        // The edit permission is read again on every paint and handed to each column and card.
        const bool editar = ambito_.auth().puede(QStringLiteral("COCINA"), QStringLiteral("editar"));
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *fila = new QWidget;
        auto *h = new QHBoxLayout(fila);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(16);
        // One column per station, in the server's order, side by side in a horizontally scrolling
        // row.
        for (const QJsonValue &e : estaciones_)
            h->addWidget(columna(e.toObject(), editar));
        h->addStretch();
        scroll->setWidget(fila);
        v->addWidget(scroll, 1);
    }
    raiz_->addWidget(cuerpo_, 1);
    // Emitted after every repaint, whatever state was painted.
    emit pintado();
}

QWidget *CocinaScreen::columna(const QJsonObject &estacion, bool puedeEditar)
{
    auto *col = new AppCard(QMargins(12, 12, 12, 12));
    col->setFixedWidth(320);
    const QJsonValue nombre = estacion.value(QStringLiteral("nombre_estacion"));
    // A non-string station name shows as "SIN ESTACIÓN". The uppercased title also names the
    // column, as in "columna_PARRILLA".
    const QString titulo = (nombre.isString() ? nombre.toString() : u("Sin estación")).toUpper();
    col->setObjectName(QStringLiteral("columna_") + titulo);
    const QJsonArray lineas = estacion.value(QStringLiteral("lineas")).toArray();
    auto *cab = new QHBoxLayout;
    // Cut with an ellipsis to the room the icon and the count leave (the whole name in the tooltip).
    auto *t = new AppCellLabel(titulo, AppType::fuente(AppTextStyle::sectionTitle), AppType::rol(AppTextStyle::sectionTitle));
    cab->setSpacing(8);
    cab->addWidget(new AppIconView(QStringLiteral("cooking-pot"), 18, &OrvaneColors::accent));
    cab->addWidget(t, 1);
    // The badge shows this station's line count.
    cab->addWidget(new AppStatusBadge(Insignia{QString::number(lineas.size()), &OrvaneColors::accent}));
    col->contenido()->addLayout(cab);
    // A station without lines still gets its column, with "Sin pendientes".
    if (lineas.isEmpty()) {
        col->contenido()->addWidget(AppType::etiqueta(QStringLiteral("Sin pendientes"), AppTextStyle::bodyMuted));
        col->contenido()->addStretch();
        return col;
    }
    ListaDesplazable lista = listaDesplazable(10);
    for (const QJsonValue &l : lineas)
        lista.agregar(tarjeta(l.toObject(), puedeEditar));
    col->contenido()->addWidget(lista.area, 1);
    return col;
}

QWidget *CocinaScreen::tarjeta(const QJsonObject &linea, bool puedeEditar)
{
    // Only the state kLista counts as ready; every other state shows as pending.
    const bool lista = linea.value(QStringLiteral("estado_linea")).toString() == cocina_estados::kLista;
    auto *t = new BaldosaTinte;
    t->setObjectName(QStringLiteral("plato_%1").arg(linea.value(QStringLiteral("id_detalle_cuenta_mesa")).toInteger()));
    // Ready cards get a faint success tint (0.06); pending ones get the border color at 0.0, so no
    // visible tint.
    t->setTinte(lista ? &OrvaneColors::success : &OrvaneColors::border, lista ? 0.06 : 0.0);
    t->setPadding(QMargins(12, 10, 12, 10));
    auto *col = new QVBoxLayout;
    col->setSpacing(4);
    auto *arriba = new QHBoxLayout;
    // One line cut with an ellipsis (the whole label in the tooltip).
    auto *et = new AppCellLabel(etiquetaPlato(linea), AppType::fuente(AppTextStyle::title), AppType::rol(AppTextStyle::title));
    et->setObjectName(QStringLiteral("etiquetaPlato"));
    arriba->addWidget(et, 1);
    // The batch badge appears only when numero_tanda is a number; 2 shows "T2".
    if (linea.value(QStringLiteral("numero_tanda")).isDouble())
        arriba->addWidget(new AppStatusBadge(Insignia{QStringLiteral("T%1").arg(linea.value(QStringLiteral("numero_tanda")).toInteger()), &OrvaneColors::text3}));
    col->addLayout(arriba);
    const QJsonValue nombre = linea.value(QStringLiteral("nombre"));
    // A long dish name wraps inside the column instead of widening the card.
    auto *item = AppType::etiqueta(cantidad::formatearCantidad(numero(linea.value(QStringLiteral("cantidad")))) + u(" × ") +
                                       (nombre.isString() ? nombre.toString() : u("—")),
                                   AppTextStyle::body);
    item->setWordWrap(true);
    col->addWidget(item);
    QStringList mods;
    // Each modifier is prefixed "+ " and joined with three spaces, so ["sin sal", "extra queso"]
    // reads "+ sin sal   + extra queso".
    for (const QJsonValue &m : linea.value(QStringLiteral("modificadores")).toArray())
        mods << QStringLiteral("+ ") + m.toVariant().toString();
    if (!mods.isEmpty()) {
        // Several options wrap inside the column as the dish's name does.
        auto *m = AppType::etiqueta(mods.join(QStringLiteral("   ")), AppTextStyle::caption, &OrvaneColors::accent);
        m->setObjectName(QStringLiteral("modificadoresPlato"));
        m->setWordWrap(true);
        col->addWidget(m);
    }
    // The note is trimmed, so a note of only spaces shows no box.
    if (const QString nota = linea.value(QStringLiteral("nota_libre")).toString().trimmed(); !nota.isEmpty()) {
        auto *caja = new BaldosaTinte;
        caja->setTinte(&OrvaneColors::warning, 0.12);
        caja->setPadding(QMargins(8, 4, 8, 4));
        auto *n = AppType::etiqueta(nota, AppTextStyle::label);
        QFont negrita = n->font();
        negrita.setWeight(QFont::Bold);
        n->setFont(negrita);
        n->setWordWrap(true);
        caja->contenido()->addWidget(n);
        col->addWidget(caja);
    }
    auto *pie = new QHBoxLayout;
    pie->addWidget(new AppIconView(QStringLiteral("clock"), 14));
    // Elapsed time since the line reached the kitchen, taken from enviado_cocina_en.
    pie->addWidget(AppType::etiqueta(fechas::textoHace(linea.value(QStringLiteral("enviado_cocina_en"))),
                                     AppTextStyle::caption, &OrvaneColors::text2));
    pie->addStretch();
    if (lista) {
        pie->addWidget(new AppIconView(QStringLiteral("check-circle"), 14, &OrvaneColors::success));
        pie->addWidget(AppType::etiqueta(QStringLiteral("Lista"), AppTextStyle::label, &OrvaneColors::success));
    }
    col->addLayout(pie);
    // Sending back is offered only on ready cards, and only to users who may edit.
    if (lista && puedeEditar) {
        auto *devolver = new OrvanePressable;
        devolver->setObjectName(QStringLiteral("devolverPreparacion"));
        auto *l = AppType::etiqueta(u("Devolver a preparación"), AppTextStyle::caption, &OrvaneColors::text2);
        QFont f = l->font();
        f.setUnderline(true);
        l->setFont(f);
        devolver->contenido()->addWidget(l);
        // The lambda keeps its own copy of the line.
        devolver->setOnTap([this, linea] { devolverAPreparacion(linea); });
        col->addWidget(devolver, 0, Qt::AlignRight);
    }
    t->contenido()->addLayout(col, 1);
    // Tapping the card marks it ready only for an editor and a pending line; ready cards have no
    // card-wide tap.
    if (puedeEditar && !lista) {
        t->setEtiquetaAccesible(QStringLiteral("Marcar lista"));
        t->setOnTap([this, linea] { marcarLista(linea); });
    }
    return t;
}

QCoro::Task<> CocinaScreen::marcarLista(QJsonObject linea)
{
    QPointer<CocinaScreen> yo(this);
    // Sets the state by the line's id; success reloads silently, and failure shows the server's
    // text or a fixed message.
    const ResultadoServicio r = co_await SalonService::cambiarEstadoLinea(linea.value(QStringLiteral("id_detalle_cuenta_mesa")).toInteger(),
                                                                         cocina_estados::kLista);
    if (!yo)
        co_return;
    if (r.exito())
        co_await cargar(true);
    else
        OrvaneToast::error(this, r.texto().isEmpty() ? QStringLiteral("No se pudo marcar como lista") : r.texto());
}

QCoro::Task<> CocinaScreen::devolverAPreparacion(QJsonObject linea)
{
    QPointer<CocinaScreen> yo(this);
    // The same flow as marcarLista, moving the line back to kEnPreparacion.
    const ResultadoServicio r = co_await SalonService::cambiarEstadoLinea(linea.value(QStringLiteral("id_detalle_cuenta_mesa")).toInteger(),
                                                                         cocina_estados::kEnPreparacion);
    if (!yo)
        co_return;
    if (r.exito())
        co_await cargar(true);
    else
        OrvaneToast::error(this, r.texto().isEmpty() ? u("No se pudo devolver a preparación") : r.texto());
}

QCoro::Task<> CocinaScreen::abrirAdministracion()
{
    QPointer<CocinaScreen> yo(this);
    // Waits for the station page to close, then reloads silently so station changes show on the
    // board.
    co_await abrirPagina(this, new AdministrarEstacionesScreen(ambito_));
    if (yo)
        co_await cargar(true);
}
