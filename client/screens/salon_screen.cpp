/*
 * Shows a business's live floor plan: a band of takeaway and delivery orders, optional zone chips,
 * then each zone's table tiles, with header cards counting tables, occupied tables, free tables
 * and orders. Two independent loads, the table map and the orders without a table, each live in a
 * Carga that cargarEn fills through a service function. After every reply, pintar rebuilds the
 * whole body from those held rows. A timer repeats both loads silently. Tapping a table or order,
 * "Nuevo pedido" and administration open modals or pages as coroutines and reload afterwards.
 * Because the screen can be destroyed during any co_await, each coroutine checks a QPointer after
 * every await.
 */
#include "screens/salon_screen.h"

#include "models/cocina_estados.h"
#include "models/totales_cuenta_mesa.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "screens/administrar_salon_screen.h"
#include "screens/cuenta_mesa_screen.h"
#include "screens/restaurante_comun.h"
#include "services/salon_service.h"
#include "theme/app_theme.h"
#include "utils/moneda.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_paginator.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace restaurante;

namespace {
// Builds a QString from a UTF-8 literal; it is used for texts with accents or symbols such as
// "Salón" or "—".
QString u(const char *t) { return QString::fromUtf8(t); }

// Wraps AppType::etiqueta so callers can leave out the colour role and the parent.
QLabel *etiqueta(const QString &t, AppTextStyle e, RolColor rol = nullptr, QWidget *padre = nullptr)
{
    return AppType::etiqueta(t, e, rol, padre);
}

// A zone chip: filled when selected, outlined otherwise.
QWidget *chip(const QString &texto, bool seleccionado, std::function<void()> alTocar)
{
    auto *b = new BaldosaTinte;
    // A selected chip takes the accent at strength 1.0. An unselected one takes the border colour
    // at 0.0, which is the outlined look the chip's comment describes.
    b->setTinte(seleccionado ? &OrvaneColors::accent : &OrvaneColors::border, seleccionado ? 1.0 : 0.0);
    b->setPadding(QMargins(14, 6, 14, 6));
    // A selected label gets no colour role and is then forced white, so it reads on the accent
    // fill.
    auto *l = etiqueta(texto, AppTextStyle::label, seleccionado ? nullptr : &OrvaneColors::text1);
    if (seleccionado)
        l->setStyleSheet(QStringLiteral("color: white;"));
    b->contenido()->addWidget(l);
    b->setOnTap(std::move(alTocar));
    b->setEtiquetaAccesible(texto);
    return b;
}

// A tile's size at the text scale in effect: larger text gets a larger tile, never a cut one.
QSize escalado(QSize base)
{
    // QSize times a real rounds each side. For example, a 168×128 tile at a text scale of 1.25
    // becomes 210×160.
    return base * AppTheme::escalaTexto();
}

// Centres a muted message vertically between two stretches, with an optional button below it. The
// empty and error states of the plan use it.
QWidget *panelCentro(const QString &texto, QWidget *accion = nullptr)
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->addStretch();
    auto *l = etiqueta(texto, AppTextStyle::bodyMuted);
    l->setAlignment(Qt::AlignCenter);
    v->addWidget(l, 0, Qt::AlignHCenter);
    if (accion)
        v->addWidget(accion, 0, Qt::AlignHCenter);
    v->addStretch();
    return w;
}

// One open account in the chooser of a split table.
QWidget *tarjetaCuentaAbierta(const QJsonObject &c, std::function<void()> alTocar)
{
    auto *b = new BaldosaTinte;
    b->setTinte(&OrvaneColors::border, 0.0);
    b->setPadding(QMargins(14, 10, 14, 10));
    // Each card is named after its account id, for example cuentaAbierta_7.
    b->setObjectName(QStringLiteral("cuentaAbierta_%1").arg(c.value(QStringLiteral("id_cuenta_mesa")).toInteger()));
    auto *col = new QVBoxLayout;
    // A missing or null diner count is shown as 0 instead of being passed on as undefined.
    const QJsonValue comensales = c.value(QStringLiteral("comensales"));
    col->addWidget(etiqueta(QStringLiteral("Desde ") + horaHM(c.value(QStringLiteral("abierta_en"))) + u(" · ") +
                                etiqueta_mesa::textoComensales(comensales.isUndefined() || comensales.isNull() ? QJsonValue(0) : comensales),
                            AppTextStyle::body));
    // The waiter line appears only when the account carries a waiter name.
    if (const QString m = c.value(QStringLiteral("nombre_empleado_mesero")).toString(); !m.isEmpty())
        col->addWidget(etiqueta(m, AppTextStyle::caption, &OrvaneColors::text3));
    b->contenido()->addLayout(col, 1);
    // The amount on the right is the account's partial total, the same figure the table tiles add
    // up.
    b->contenido()->addWidget(etiqueta(dinero(totales_cuenta_mesa::totalParcial(c)), AppTextStyle::title, &OrvaneColors::accent));
    // In tocarMesa this tap closes the chooser modal with the account id, which becomes the
    // modal's result.
    b->setOnTap(std::move(alTocar));
    return b;
}
}

// The KPI cards are created before the timer starts and before the first pintar, because pintar
// writes into them.
SalonScreen::SalonScreen(AmbitoRaiz &ambito, QWidget *parent) : QWidget(parent), ambito_(ambito)
{
    setObjectName(QStringLiteral("salonScreen"));
    raiz_ = new QVBoxLayout(this);
    raiz_->setContentsMargins(0, 0, 0, 0);
    auto *cab = new AppPageHeader(u("Salón"), QStringLiteral("Plano de zonas y mesas en vivo"), this);
    // "Actualizar" reloads both lists non-silently, so each part shows its loading state until its
    // reply arrives.
    auto *actualizar = AppButton::secondary(QStringLiteral("Actualizar"), {.icono = QStringLiteral("arrow-clockwise"),
                                                                          .onPressed = [this] { actualizarTodo(); }, .small = true});
    actualizar->setObjectName(QStringLiteral("actualizarSalon"));
    cab->addAction(actualizar);
    auto *nuevo = AppButton::secondary(QStringLiteral("Nuevo pedido"), {.icono = QStringLiteral("bag"),
                                                                       .onPressedAsync = [this] { return abrirPedidoSinMesa(); }, .small = true});
    nuevo->setObjectName(QStringLiteral("nuevoPedido"));
    cab->addAction(nuevo);
    // The administration button is added only when SALON editar or crear is granted. The check
    // runs once, at construction.
    if (puedeAdministrar()) {
        auto *adm = AppButton::primary(QStringLiteral("Administrar zonas y mesas"),
                                       {.icono = QStringLiteral("gear"), .onPressedAsync = [this] { return abrirAdministracion(); }, .small = true});
        adm->setObjectName(QStringLiteral("administrarSalon"));
        cab->addAction(adm);
    }
    const auto kpi = [cab](const QString &nombre, const QString &texto, const QString &icono) {
        // Wide enough for its label to read whole even when a narrow window narrows the card (by
        // up to 15 %) and at the largest text ("Para llevar / domicilio"): the label goes beside
        // the icon, inside the card's padding.
        const qreal etiqueta = QFontMetricsF(AppType::fuente(AppTextStyle::label)).horizontalAdvance(texto);
        // Adds 57 px of fixed room to the measured label and divides by 0.85, so a card narrowed
        // by 15 % still fits the text. For example, a 180 px label gives 237 / 0.85 = 278.8,
        // rounded up to 279. A 100 px label gives 185, which the floor raises to 210.
        const int ancho = std::max(210, int(std::ceil((etiqueta + 16 + 16 + 15 + 8 + 2) / 0.85)));
        auto *k = new AppKpiCard(texto, u("—"), icono, ancho);
        k->setObjectName(nombre);
        cab->addKpi(k);
        return k;
    };
    kpiMesas_ = kpi(QStringLiteral("kpiMesas"), QStringLiteral("Mesas"), QStringLiteral("squares-four"));
    kpiOcupadas_ = kpi(QStringLiteral("kpiOcupadas"), QStringLiteral("Ocupadas"), QStringLiteral("users-three"));
    kpiLibres_ = kpi(QStringLiteral("kpiLibres"), QStringLiteral("Libres"), QStringLiteral("check-circle"));
    kpiPedidos_ = kpi(QStringLiteral("kpiPedidos"), QStringLiteral("Para llevar / domicilio"), QStringLiteral("moped"));
    raiz_->addWidget(cab);

    // Each tick reloads both lists silently: no loading state is shown, and the current plan stays
    // on screen until the reply replaces it.
    timer_ = new QTimer(this);
    timer_->setInterval(kRefrescoMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        cargar(true);
        cargarPedidos(true);
    });
    timer_->start();
    // This first paint shows the empty state; actualizarTodo then marks both loads as loading and
    // repaints.
    pintar();
    actualizarTodo();
}

// Either permission alone is enough to administer zones and tables.
bool SalonScreen::puedeAdministrar() const
{
    return ambito_.auth().puede(QStringLiteral("SALON"), QStringLiteral("editar")) ||
           ambito_.auth().puede(QStringLiteral("SALON"), QStringLiteral("crear"));
}

// Counts every table of every zone, and counts a table as occupied when its cuentas_abiertas array
// is not empty. For example, zones with 3 and 2 tables, two of them with accounts, give mesas 5
// and ocupadas 2. A zone without "mesas" adds nothing.
SalonScreen::Conteo SalonScreen::contar(const QJsonArray &zonas)
{
    Conteo c;
    for (const QJsonValue &z : zonas)
        for (const QJsonValue &m : z.toObject().value(QStringLiteral("mesas")).toArray()) {
            ++c.mesas;
            if (!m.toObject().value(QStringLiteral("cuentas_abiertas")).toArray().isEmpty())
                ++c.ocupadas;
        }
    return c;
}

// Picks the smallest abierta_en by string comparison, so the earliest is the one whose text sorts
// first. A missing abierta_en reads as an empty string and therefore wins. An empty list returns a
// null QJsonValue.
QJsonValue SalonScreen::primeraApertura(const QJsonArray &cuentas)
{
    std::optional<QJsonValue> primera;
    for (const QJsonValue &c : cuentas) {
        const QJsonValue a = c.toObject().value(QStringLiteral("abierta_en"));
        if (!primera || a.toString() < primera->toString())
            primera = a;
    }
    return primera.value_or(QJsonValue());
}

// Both loads run non-silently, so both the orders band and the plan show their loading state.
void SalonScreen::actualizarTodo()
{
    cargar(false);
    cargarPedidos(false);
}

QCoro::Task<> SalonScreen::cargar(bool silencioso)
{
    return cargarEn(mapa_, silencioso, &SalonService::fetchMapa);
}

QCoro::Task<> SalonScreen::cargarPedidos(bool silencioso)
{
    return cargarEn(pedidos_, silencioso, &SalonService::fetchPedidos);
}

// Holds the loading logic both lists share. A non-silent load sets cargando and repaints before
// the request. The ticket taken from carga.turno before the await decides, with the screen's
// survival, whether the reply is applied at all. A reply that is no longer vigente changes
// nothing.
QCoro::Task<> SalonScreen::cargarEn(Carga &carga, bool silencioso, QCoro::Task<std::optional<QJsonArray>> (*leer)(qint64))
{
    QPointer<SalonScreen> yo(this);
    if (!silencioso) {
        carga.cargando = true;
        pintar();
    }
    const int turno = carga.turno.iniciar();
    const std::optional<QJsonArray> r = co_await leer(idNegocio(ambito_));
    if (!yo || !carga.turno.vigente(turno))
        co_return;
    carga.cargando = false;
    // A failed read sets error but keeps the previous filas. The KPIs then show dashes, while the
    // rows stay held for the next successful load.
    carga.error = !r;
    if (r)
        carga.filas = *r;
    pintar();
}

// Only repaints from the held rows; changing the zone filter never triggers a new request.
void SalonScreen::setFiltroZona(std::optional<qint64> idZona)
{
    filtroZona_ = idZona;
    pintar();
}

// Rebuilds the body from scratch on every call. Everything that must survive a repaint, such as
// the filter and the loaded rows, lives in members, not in widgets.
void SalonScreen::pintar()
{
    const Conteo c = contar(mapa_.filas);
    // A failed load shows a dash. While a load is running, the cards keep the counts of the
    // previous rows.
    kpiMesas_->setValue(mapa_.error ? u("—") : QString::number(c.mesas));
    kpiOcupadas_->setValue(mapa_.error ? u("—") : QString::number(c.ocupadas));
    kpiLibres_->setValue(mapa_.error ? u("—") : QString::number(c.libres()));
    kpiPedidos_->setValue(pedidos_.error ? u("—") : QString::number(pedidos_.filas.size()));

    restaurante::cuerpoNuevo(cuerpo_, this);
    auto *v = new QVBoxLayout(cuerpo_);
    v->setContentsMargins(24, 12, 24, 16);
    v->setSpacing(12);
    // The orders band always comes first, whatever state the table map is in.
    v->addWidget(seccionPedidos());

    // Chips appear only when there are at least two zones and the map is not loading. A single
    // zone needs no filter.
    if (mapa_.filas.size() > 1 && !mapa_.cargando) {
        auto *chips = new QWidget;
        auto *f = new DisposicionFluida(8, chips);
        // "Todas" is selected when no zone filter is set, and tapping it clears the filter.
        f->addWidget(chip(QStringLiteral("Todas"), !filtroZona_, [this] { setFiltroZona(std::nullopt); }));
        for (const QJsonValue &z : mapa_.filas) {
            const qint64 id = z.toObject().value(QStringLiteral("id_zona")).toInteger();
            auto *ch = chip(z.toObject().value(QStringLiteral("nombre")).toString(), filtroZona_ == id, [this, id] { setFiltroZona(id); });
            ch->setObjectName(QStringLiteral("chipZona_%1").arg(id));
            f->addWidget(ch);
        }
        v->addWidget(chips);
    }

    // The states are checked in order: loading, then failure with a retry button, then no zones,
    // then the zone list.
    if (mapa_.cargando) {
        v->addWidget(new TableSkeleton({10, 10, 10, 10}, 4), 1);
    } else if (mapa_.error) {
        auto *re = AppButton::secondary(QStringLiteral("Reintentar"), {.onPressed = [this] { cargar(false); }});
        re->setObjectName(QStringLiteral("reintentarSalon"));
        v->addWidget(panelCentro(u("No se pudo cargar el salón"), re), 1);
    } else if (mapa_.filas.isEmpty()) {
        QWidget *accion = nullptr;
        // Only someone who can administer the floor gets the button that creates the first zone.
        if (puedeAdministrar()) {
            accion = AppButton::primary(QStringLiteral("Crear la primera zona"), {.onPressedAsync = [this] { return abrirAdministracion(); }});
            accion->setObjectName(QStringLiteral("crearPrimeraZona"));
        }
        v->addWidget(panelCentro(u("Todavía no hay zonas ni mesas"), accion), 1);
    } else {
        ListaDesplazable lista = listaDesplazable(18);
        for (const QJsonValue &zv : mapa_.filas) {
            const QJsonObject z = zv.toObject();
            // With a filter set, every zone except the filtered one is skipped.
            if (filtroZona_ && z.value(QStringLiteral("id_zona")).toInteger() != *filtroZona_)
                continue;
            lista.agregar(etiqueta(z.value(QStringLiteral("nombre")).toString(), AppTextStyle::sectionTitle));
            const QJsonArray mesas = z.value(QStringLiteral("mesas")).toArray();
            // A zone with no tables still shows its title, followed by a muted line.
            if (mesas.isEmpty()) {
                lista.agregar(etiqueta(QStringLiteral("Sin mesas en esta zona"), AppTextStyle::bodyMuted));
                continue;
            }
            auto *fila = new QWidget;
            auto *f = new DisposicionFluida(14, fila);
            for (const QJsonValue &m : mesas)
                f->addWidget(tileMesa(m.toObject()));
            lista.agregar(fila);
        }
        v->addWidget(lista.area, 1);
    }
    // The new body goes under the header and takes all the remaining height.
    raiz_->addWidget(cuerpo_, 1);
    // Emitted after every repaint, whether it came from a load, a filter change or the
    // constructor.
    emit pintado();
}

QWidget *SalonScreen::seccionPedidos()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("seccionPedidos"));
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(etiqueta(QStringLiteral("PARA LLEVAR Y DOMICILIO"), AppTextStyle::labelMuted));
    auto *banda = new QWidget;
    // The band keeps a fixed height, scaled with the text, in all four of its states: loading,
    // error, empty and list.
    banda->setFixedHeight(escalado(QSize(0, 132)).height());
    auto *h = new QHBoxLayout(banda);
    h->setContentsMargins(0, 0, 0, 0);
    if (pedidos_.cargando) {
        h->addWidget(etiqueta(QStringLiteral("Cargando..."), AppTextStyle::bodyMuted));
    } else if (pedidos_.error) {
        h->addWidget(etiqueta(QStringLiteral("No se pudo consultar los pedidos sin mesa"), AppTextStyle::bodyMuted));
        auto *re = AppButton::secondary(QStringLiteral("Reintentar"), {.onPressed = [this] { cargarPedidos(false); }, .small = true});
        re->setObjectName(QStringLiteral("reintentarPedidos"));
        h->addWidget(re);
        h->addStretch();
    } else if (pedidos_.filas.isEmpty()) {
        h->addWidget(etiqueta(QStringLiteral("No hay pedidos para llevar ni domicilios abiertos"), AppTextStyle::bodyMuted));
    } else {
        // The orders scroll only sideways; the vertical bar is always off because the band has a
        // fixed height.
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *fila = new QWidget;
        auto *fh = new QHBoxLayout(fila);
        fh->setContentsMargins(0, 0, 0, 0);
        fh->setSpacing(12);
        for (const QJsonValue &pv : pedidos_.filas) {
            const QJsonObject p = pv.toObject();
            const QString tipo = p.value(QStringLiteral("tipo_pedido")).toString();
            const qint64 id = p.value(QStringLiteral("id_cuenta_mesa")).toInteger();
            auto *t = new BaldosaTinte;
            t->setObjectName(QStringLiteral("pedido_%1").arg(id));
            // Each order is tinted faintly with its type's colour role, the same role its badge
            // uses.
            t->setTinte(rolTipo(tipo), 0.06);
            t->setFixedSize(escalado(QSize(200, 128)));
            t->setPadding(QMargins(12, 10, 12, 10));
            auto *col = new QVBoxLayout;
            col->setSpacing(2);
            col->addWidget(new AppStatusBadge(Insignia{etiquetaTipo(tipo), rolTipo(tipo)}), 0, Qt::AlignLeft);
            const QString receptor = p.value(QStringLiteral("nombre_receptor")).toString();
            auto *nom = etiqueta(receptor.isEmpty() ? QStringLiteral("Sin nombre") : receptor, AppTextStyle::title);
            // Elides the name to the tile width minus the 12 + 12 px side padding. This relies on
            // setFixedSize having already run above, so that width() is final.
            nom->setText(nom->fontMetrics().elidedText(nom->text(), Qt::ElideRight, t->width() - 24));
            col->addWidget(nom);
            // Only a delivery adds its address and delivery person, each on one elided line and
            // each only when not empty.
            if (tipo == QStringLiteral("domicilio")) {
                // One line each, cut with an ellipsis to the tile.
                const auto recortada = [col, t](const QString &texto) {
                    auto *l = etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::text2);
                    l->setText(l->fontMetrics().elidedText(texto, Qt::ElideRight, t->width() - 24));
                    col->addWidget(l);
                };
                if (const QString d = p.value(QStringLiteral("direccion_entrega")).toString(); !d.isEmpty())
                    recortada(d);
                if (const QString r = p.value(QStringLiteral("nombre_empleado_repartidor")).toString(); !r.isEmpty())
                    recortada(QStringLiteral("Repartidor: ") + r);
            }
            col->addStretch();
            col->addWidget(etiqueta(dinero(totales_cuenta_mesa::totalParcial(p)), AppTextStyle::title, &OrvaneColors::accent));
            t->contenido()->addLayout(col, 1);
            t->setEtiquetaAccesible(etiquetaTipo(tipo) + (receptor.isEmpty() ? QString() : u(" · ") + receptor));
            // Tapping an order opens its account page, and the screen reloads when that page
            // closes.
            t->setOnTap([this, id] { irACuenta(id); });
            fh->addWidget(t);
        }
        fh->addStretch();
        scroll->setWidget(fila);
        h->addWidget(scroll, 1);
    }
    v->addWidget(banda);
    return w;
}

QWidget *SalonScreen::tileMesa(const QJsonObject &mesa)
{
    // A table counts as occupied when it has at least one open account; a split table has several.
    const QJsonArray cuentas = mesa.value(QStringLiteral("cuentas_abiertas")).toArray();
    const bool ocupada = !cuentas.isEmpty();
    auto *t = new BaldosaTinte;
    t->setObjectName(QStringLiteral("mesa_%1").arg(mesa.value(QStringLiteral("id_mesa")).toInteger()));
    t->setTinte(ocupada ? &OrvaneColors::warning : &OrvaneColors::border, ocupada ? 0.10 : 0.0);
    t->setFixedSize(escalado(QSize(168, 128)));
    t->setPadding(QMargins(12, 10, 12, 10));
    t->setEtiquetaAccesible(etiqueta_mesa::etiquetaMesa(mesa.value(QStringLiteral("nombre"))) + QStringLiteral(", ") +
                            (ocupada ? QStringLiteral("ocupada") : QStringLiteral("libre")));
    auto *col = new QVBoxLayout;
    col->setSpacing(3);
    auto *arriba = new QHBoxLayout;
    // A long table name is cut with an ellipsis beside its badge (the whole name in the tooltip).
    auto *nombre = new AppCellLabel(mesa.value(QStringLiteral("nombre")).toVariant().toString(), AppType::fuente(AppTextStyle::title),
                                    AppType::rol(AppTextStyle::title));
    nombre->setObjectName(QStringLiteral("nombreMesa"));
    arriba->addWidget(nombre, 1);
    arriba->addWidget(ocupada ? new AppStatusBadge(QStringLiteral("Ocupada"), AppStatusBadge::Kind::warning)
                              : new AppStatusBadge(QStringLiteral("Libre"), AppStatusBadge::Kind::success));
    col->addLayout(arriba);
    const QJsonValue cap = mesa.value(QStringLiteral("capacidad"));
    // The capacity shows "-" when it is absent or null.
    col->addWidget(etiqueta(QStringLiteral("Capacidad ") + (cap.isUndefined() || cap.isNull() ? QStringLiteral("-") : cap.toVariant().toString()),
                            AppTextStyle::caption, &OrvaneColors::text2));
    if (ocupada) {
        auto *desde = new QHBoxLayout;
        desde->addWidget(etiqueta(QStringLiteral("Desde ") + horaHM(primeraApertura(cuentas)), AppTextStyle::caption, &OrvaneColors::text2));
        // A split table gets a badge with its account count, for example "3 cuentas".
        if (cuentas.size() > 1)
            desde->addWidget(new AppStatusBadge(QStringLiteral("%1 cuentas").arg(cuentas.size()), AppStatusBadge::Kind::info));
        desde->addStretch();
        col->addLayout(desde);
        col->addStretch();
        // Adds up diners and partial totals across all of the table's open accounts. For example,
        // accounts with 2 and 3 diners show 5.
        qint64 comensales = 0;
        Dinero total;
        for (const QJsonValue &c : cuentas) {
            comensales += qint64(numero(c.toObject().value(QStringLiteral("comensales"))));
            total += totales_cuenta_mesa::totalParcial(c.toObject());
        }
        auto *abajo = new QHBoxLayout;
        abajo->addWidget(etiqueta(QString::number(comensales), AppTextStyle::body));
        abajo->addStretch();
        auto *tot = etiqueta(dinero(total), AppTextStyle::title, &OrvaneColors::accent);
        tot->setObjectName(QStringLiteral("totalMesa"));
        abajo->addWidget(tot);
        col->addLayout(abajo);
    } else {
        col->addStretch();
        col->addWidget(etiqueta(QStringLiteral("Abrir cuenta"), AppTextStyle::label, &OrvaneColors::success));
    }
    t->contenido()->addLayout(col, 1);
    // The tap captures this paint's copy of the table, so it acts on the accounts shown here even
    // if a later refresh has changed them.
    t->setOnTap([this, mesa] { tocarMesa(mesa); });
    return t;
}

// A free table opens the account modal, and a table with one account goes straight to it. A split
// table asks which account to open.
QCoro::Task<> SalonScreen::tocarMesa(QJsonObject mesa)
{
    QPointer<SalonScreen> yo(this);
    const QJsonArray cuentas = mesa.value(QStringLiteral("cuentas_abiertas")).toArray();
    if (cuentas.isEmpty()) {
        co_await abrirCuenta(mesa);
        co_return;
    }
    if (cuentas.size() == 1) {
        co_await irACuenta(cuentas.at(0).toObject().value(QStringLiteral("id_cuenta_mesa")).toInteger());
        co_return;
    }
    auto *cuerpo = new QWidget;
    auto *v = new QVBoxLayout(cuerpo);
    v->setContentsMargins(0, 0, 0, 0);
    for (const QJsonValue &c : cuentas) {
        const qint64 id = c.toObject().value(QStringLiteral("id_cuenta_mesa")).toInteger();
        // Each card closes the modal with its account id. Cancel closes it without a value, so r
        // is invalid and nothing happens.
        v->addWidget(tarjetaCuentaAbierta(c.toObject(), [cuerpo, id] { AppModal::cerrar(cuerpo, id); }));
    }
    const QVariant r = co_await AppModal::show(
        this, etiqueta_mesa::etiquetaMesa(mesa.value(QStringLiteral("nombre"))), cuerpo,
        {.actions = {AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [cuerpo] { AppModal::cerrar(cuerpo); }})},
         .subtitle = u("Esta mesa se dividió: elige la cuenta"),
         .width = 420});
    if (yo && r.isValid())
        co_await irACuenta(r.toLongLong());
}

// Waits until the account page closes, then reloads both lists non-silently if the screen still
// exists.
QCoro::Task<> SalonScreen::irACuenta(qint64 idCuenta)
{
    QPointer<SalonScreen> yo(this);
    co_await abrirPagina(this, new CuentaMesaScreen(ambito_, idCuenta));
    if (yo)
        actualizarTodo();
}

QCoro::Task<> SalonScreen::abrirCuenta(QJsonObject mesa)
{
    QPointer<SalonScreen> yo(this);
    // The active employees are fetched before the modal is built. With none, the waiter field is
    // left out entirely.
    const OpcionesDropdown empleados = co_await empleadosActivos(idNegocio(ambito_));
    if (!yo)
        co_return;
    auto *cuerpo = new QWidget;
    auto *v = new QVBoxLayout(cuerpo);
    v->setContentsMargins(0, 0, 0, 0);
    auto *comensales = new AppTextField(QStringLiteral("COMENSALES"));
    comensales->setObjectName(QStringLiteral("campoComensales"));
    comensales->setText(QStringLiteral("1"));
    comensales->setKeyboardType(Qt::ImhDigitsOnly);
    v->addWidget(comensales);
    // The chosen waiter lives in a shared pointer because the dropdown's lambda writes it and the
    // code after the modal reads it.
    auto mesero = std::make_shared<std::optional<qint64>>();
    if (!empleados.isEmpty()) {
        auto *d = new AppDropdownField(QStringLiteral("MESERO (OPCIONAL)"), QStringLiteral("Sin asignar"));
        d->setObjectName(QStringLiteral("campoMesero"));
        d->setOptions(empleados);
        // The handler stores the value in the dropdown itself and records the chosen id for the
        // request body.
        QObject::connect(d, &AppDropdownField::changed, d, [d, mesero](const QVariant &val) {
            d->setValue(val);
            *mesero = val.toLongLong();
        });
        v->addWidget(d);
    }
    const QVariant r = co_await AppModal::show(
        this, QStringLiteral("Abrir cuenta"), cuerpo,
        {.actions = {AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [cuerpo] { AppModal::cerrar(cuerpo, false); }}),
                     AppButton::primary(QStringLiteral("Abrir cuenta"), {.onPressed = [cuerpo] { AppModal::cerrar(cuerpo, true); }})},
         .subtitle = etiqueta_mesa::etiquetaMesa(mesa.value(QStringLiteral("nombre"))),
         .width = 400});
    // Only an explicit true from "Abrir cuenta" continues. Cancel closes with false, and any other
    // way of closing gives an invalid value.
    if (!yo || r != QVariant(true))
        co_return;
    bool ok = false;
    // A diner count that does not parse as an integer falls back to 1. " 3 " gives 3, "abc" gives
    // 1, and "0" is sent as 0.
    const int n = comensales->text().trimmed().toInt(&ok);
    QJsonObject b{{QStringLiteral("id_negocio"), idNegocio(ambito_)},
                  {QStringLiteral("id_mesa"), mesa.value(QStringLiteral("id_mesa"))},
                  {QStringLiteral("comensales"), ok ? n : 1}};
    // The waiter id is sent only when one was chosen.
    if (*mesero)
        b.insert(QStringLiteral("id_empleado_mesero"), **mesero);
    const ResultadoServicio res = co_await SalonService::abrirCuenta(b);
    if (!yo)
        co_return;
    // On success, the new account page opens only when the reply carries a numeric id.
    if (res.exito()) {
        const QJsonValue id = res.data().value(QStringLiteral("cuenta")).toObject().value(QStringLiteral("id_cuenta_mesa"));
        if (id.isDouble())
            co_await irACuenta(id.toInteger());
        co_return;
    }
    // A refusal that carries id_cuenta_mesa means the table already had an account open. The user
    // is warned and taken to that account instead.
    const QJsonValue existente = res.data().value(QStringLiteral("id_cuenta_mesa"));
    if (existente.isDouble()) {
        OrvaneToast::warning(this, QStringLiteral("Esta mesa ya tiene una cuenta abierta"));
        co_await irACuenta(existente.toInteger());
        co_return;
    }
    // Any other failure shows the server's text, or a generic message when that text is empty.
    OrvaneToast::error(this, res.texto().isEmpty() ? QStringLiteral("No se pudo abrir la cuenta") : res.texto());
}

// When the administration page closes, only the table map reloads; orders are not affected by it.
QCoro::Task<> SalonScreen::abrirAdministracion()
{
    QPointer<SalonScreen> yo(this);
    co_await abrirPagina(this, new AdministrarSalonScreen(ambito_));
    if (yo)
        cargar(false);
}

// Builds the order modal, whose create button calls the service itself. Validation and server
// errors appear inside the modal, which stays open. On success the modal closes with the new
// account id.
QCoro::Task<> SalonScreen::abrirPedidoSinMesa()
{
    QPointer<SalonScreen> yo(this);
    const OpcionesDropdown empleados = co_await empleadosActivos(idNegocio(ambito_));
    if (!yo)
        co_return;
    auto *cuerpo = new QWidget;
    auto *v = new QVBoxLayout(cuerpo);
    v->setContentsMargins(0, 0, 0, 0);
    // The order type is shared state between the type tiles, the field visibility and the create
    // button; it starts as "llevar".
    auto tipo = std::make_shared<QString>(QStringLiteral("llevar"));
    auto *tipos = new QWidget;
    auto *th = new QHBoxLayout(tipos);
    th->setContentsMargins(0, 0, 0, 0);
    v->addWidget(tipos);
    auto *receptor = new AppTextField(QStringLiteral("A NOMBRE DE"), u("Quién recibe o recoge"));
    receptor->setObjectName(QStringLiteral("campoReceptor"));
    auto *telefono = new AppTextField(u("TELÉFONO DE CONTACTO"));
    telefono->setObjectName(QStringLiteral("campoTelefono"));
    telefono->setKeyboardType(Qt::ImhDialableCharactersOnly);
    auto *direccion = new AppTextField(u("DIRECCIÓN DE ENTREGA"));
    direccion->setObjectName(QStringLiteral("campoDireccion"));
    direccion->setMaxLines(2);
    auto repartidor = std::make_shared<std::optional<qint64>>();
    AppDropdownField *rep = nullptr;
    if (!empleados.isEmpty()) {
        rep = new AppDropdownField(QStringLiteral("REPARTIDOR (OPCIONAL)"), QStringLiteral("Sin asignar"));
        rep->setOptions(empleados);
        QObject::connect(rep, &AppDropdownField::changed, rep, [rep, repartidor](const QVariant &val) {
            rep->setValue(val);
            *repartidor = val.toLongLong();
        });
    }
    auto *envio = new AppTextField(u("CARGO DE ENVÍO (OPCIONAL)"), QStringLiteral("0"));
    envio->setObjectName(QStringLiteral("campoCargoEnvio"));
    envio->setInputFormatters({moneda::MonedaInputFormatter{}});
    envio->setKeyboardType(Qt::ImhDigitsOnly);
    auto *mensaje = etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::danger);
    mensaje->setObjectName(QStringLiteral("mensajePedido"));
    mensaje->setWordWrap(true);
    mensaje->hide();
    for (QWidget *w : {static_cast<QWidget *>(receptor), static_cast<QWidget *>(telefono), static_cast<QWidget *>(direccion)})
        v->addWidget(w);
    if (rep)
        v->addWidget(rep);
    v->addWidget(envio);
    v->addWidget(mensaje);
    // Address, shipping charge and delivery person are visible only for a delivery order.
    const auto mostrarTipo = [=] {
        const bool dom = *tipo == QStringLiteral("domicilio");
        direccion->setVisible(dom);
        envio->setVisible(dom);
        if (rep)
            rep->setVisible(dom);
    };
    QList<BaldosaTinte *> botonesTipo;
    for (const auto &[valor, texto] : {std::pair{QStringLiteral("llevar"), QStringLiteral("Para llevar")},
                                       std::pair{QStringLiteral("domicilio"), QStringLiteral("Domicilio")}}) {
        auto *b = new BaldosaTinte;
        b->setObjectName(QStringLiteral("tipo_") + valor);
        b->setPadding(QMargins(14, 8, 14, 8));
        b->contenido()->addWidget(etiqueta(texto, AppTextStyle::label));
        botonesTipo << b;
        th->addWidget(b);
    }
    th->addStretch();
    // The chosen type's tile gets the accent at 0.15 and the other gets none; field visibility is
    // then updated to match.
    const auto marcar = [=] {
        botonesTipo.at(0)->setTinte(&OrvaneColors::accent, *tipo == QStringLiteral("llevar") ? 0.15 : 0.0);
        botonesTipo.at(1)->setTinte(&OrvaneColors::accent, *tipo == QStringLiteral("domicilio") ? 0.15 : 0.0);
        mostrarTipo();
    };
    botonesTipo.at(0)->setOnTap([=] { *tipo = QStringLiteral("llevar"); marcar(); });
    botonesTipo.at(1)->setOnTap([=] { *tipo = QStringLiteral("domicilio"); marcar(); });
    // The first call hides the delivery-only fields, since the type starts as "llevar".
    marcar();

    // The button's coroutine reads the screen's scope through this guard, because the screen may
    // be gone when it runs.
    QPointer<SalonScreen> pantalla(this);
    auto *crear = AppButton::primary(QStringLiteral("Abrir pedido"), {});
    crear->setObjectName(QStringLiteral("abrirPedido"));
    crear->setOnPressedAsync([=]() -> QCoro::Task<> {
        const bool dom = *tipo == QStringLiteral("domicilio");
        // A delivery without an address stops here with an inline message, before any request is
        // sent.
        if (dom && direccion->text().trimmed().isEmpty()) {
            mensaje->setText(u("La dirección de entrega es obligatoria en un domicilio"));
            mensaje->show();
            co_return;
        }
        mensaje->hide();
        crear->setText(QStringLiteral("Abriendo..."));
        // If the screen no longer exists, id_negocio is sent as 0.
        QJsonObject b{{QStringLiteral("id_negocio"), pantalla ? idNegocio(pantalla->ambito_) : 0}, {QStringLiteral("tipo_pedido"), *tipo}};
        if (const QString t = receptor->text().trimmed(); !t.isEmpty())
            b.insert(QStringLiteral("nombre_receptor"), t);
        if (const QString t = telefono->text().trimmed(); !t.isEmpty())
            b.insert(QStringLiteral("telefono_contacto"), t);
        if (dom) {
            b.insert(QStringLiteral("direccion_entrega"), direccion->text().trimmed());
            if (*repartidor)
                b.insert(QStringLiteral("id_empleado_repartidor"), **repartidor);
            // A shipping charge that does not parse falls back to a default Dinero.
            b.insert(QStringLiteral("cargo_envio"), moneda::parseMoneda(envio->text()).value_or(Dinero()).aJson());
        }
        // This guard on the modal body protects the widgets touched after the request returns.
        QPointer<QWidget> c(cuerpo);
        const ResultadoServicio r = co_await SalonService::abrirCuenta(b);
        if (!c)
            co_return;
        if (r.exito()) {
            // A success without an id closes the modal with 0.
            AppModal::cerrar(c, r.data().value(QStringLiteral("cuenta")).toObject().value(QStringLiteral("id_cuenta_mesa")).toInteger(0));
            co_return;
        }
        crear->setText(QStringLiteral("Abrir pedido"));
        mensaje->setText(r.texto().isEmpty() ? QStringLiteral("No se pudo abrir el pedido") : r.texto());
        mensaje->show();
    });
    const QVariant r = co_await AppModal::show(
        this, QStringLiteral("Nuevo pedido sin mesa"), cuerpo,
        {.actions = {AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [cuerpo] { AppModal::cerrar(cuerpo); }}), crear},
         .subtitle = QStringLiteral("Para llevar o domicilio"),
         .width = 440});
    if (!yo)
        co_return;
    // A positive id opens the new order's account. A 0 from a success without an id only reloads.
    // Cancel closes without a value, so nothing happens.
    if (r.isValid() && r.toLongLong() > 0) {
        co_await irACuenta(r.toLongLong());
    } else if (r.isValid()) {
        actualizarTodo();
    }
}
