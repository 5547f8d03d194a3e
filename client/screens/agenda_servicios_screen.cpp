/*
 * Shows the scheduled service orders of a day or a Monday-to-Sunday week, grouped by technician.
 * The mode and a reference time define a half-open window. cargar asks the service for one page of
 * orders whose scheduled date falls in that window's days and stores them in filas_. Every pintar
 * filters, sorts and groups filas_ again through the static helpers enVentana and
 * agrupadasPorTecnico. A stacked layout holds four pages (skeleton, failure, group list and
 * empty), and pintar picks one from estado_; setModo, mover and hoy change modo_ or referencia_,
 * repaint, then reload.
 */
#include "screens/agenda_servicios_screen.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "screens/ordenes_servicio_screen.h"
#include "services/orden_servicio_service.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/fechas.h"
#include "utils/moneda.h"
#include "utils/ordenes_servicio_estados.h"
#include "utils/reloj.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_paginator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
// Monday comes first because QDate::dayOfWeek gives 1 for Monday through 7 for Sunday, and callers
// index with dayOfWeek() - 1.
const QStringList kDias = {QStringLiteral("Lunes"),   QStringLiteral("Martes"), QStringLiteral("Miércoles"), QStringLiteral("Jueves"),
                           QStringLiteral("Viernes"), QStringLiteral("Sábado"), QStringLiteral("Domingo")};
// Lower-case month names, indexed with month() - 1 since QDate months run 1 to 12.
const QStringList kMeses = {QStringLiteral("enero"),      QStringLiteral("febrero"), QStringLiteral("marzo"),     QStringLiteral("abril"),
                            QStringLiteral("mayo"),       QStringLiteral("junio"),   QStringLiteral("julio"),     QStringLiteral("agosto"),
                            QStringLiteral("septiembre"), QStringLiteral("octubre"), QStringLiteral("noviembre"), QStringLiteral("diciembre")};
}

QString AgendaServiciosScreen::diaCortoAgenda(const QDate &f)
{
    // For a Wednesday the 3rd, dayOfWeek 3 picks "Miércoles" and left(3) keeps "Mié", giving "Mié
    // 3".
    return kDias.at(f.dayOfWeek() - 1).left(3) + QLatin1Char(' ') + QString::number(f.day());
}

// The window starts at midnight of the reference's date, and in week mode that date first steps
// back to Monday. A Thursday (dayOfWeek 4) steps back 3 days, and the week runs from that Monday
// 00:00 to the next Monday 00:00 with the end excluded. A day window ends at the next midnight.
QPair<QDateTime, QDateTime> AgendaServiciosScreen::ventana(ModoAgenda modo, const QDateTime &referencia)
{
    QDate d = referencia.date();
    if (modo == ModoAgenda::semana)
        d = d.addDays(-(d.dayOfWeek() - 1));
    const QDateTime inicio(d, QTime(0, 0));
    return {inicio, inicio.addDays(modo == ModoAgenda::semana ? 7 : 1)};
}

QList<QJsonObject> AgendaServiciosScreen::enVentana(const QList<QJsonObject> &filas, const QPair<QDateTime, QDateTime> &v)
{
    QList<QPair<QDateTime, QJsonObject>> dentro;
    for (const QJsonObject &o : filas) {
        // Voided orders never appear, whatever their schedule.
        if (o.value(QStringLiteral("estado")).toString() == ordenes_servicio::kAnulada)
            continue;
        const std::optional<QDateTime> t = fechas::leer(o.value(QStringLiteral("fecha_programada")));
        // Both a readable date and a 'T' in the raw text are required, so a raw value with no time
        // separator is dropped even if fechas::leer can read it.
        if (!t || !o.value(QStringLiteral("fecha_programada")).toString().contains(QLatin1Char('T')))
            continue;
        // The test is half-open: an order at exactly the window's end belongs to the next window.
        if (*t >= v.first && *t < v.second)
            dentro.append({*t, o});
    }
    // stable_sort keeps the incoming order among orders at the same time, so ties do not shuffle
    // between repaints.
    std::stable_sort(dentro.begin(), dentro.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QJsonObject> out;
    for (const auto &p : dentro)
        out.append(p.second);
    return out;
}

// Grouping runs on enVentana's output, so each technician's list keeps the time order it arrives
// in; the QMap only orders the names.
QList<QPair<QString, QList<QJsonObject>>> AgendaServiciosScreen::agrupadasPorTecnico(const QList<QJsonObject> &ordenes)
{
    QMap<QString, QList<QJsonObject>> porNombre;   // QString's order: by character codes
    for (const QJsonObject &o : ordenes) {
        QString t = o.value(QStringLiteral("nombre_empleado_responsable")).toString().trimmed();
        // Blank or whitespace-only names all fall into one "Sin asignar" group, which sorts among
        // the real names by character codes.
        if (t.isEmpty())
            t = QStringLiteral("Sin asignar");
        porNombre[t].append(o);
    }
    QList<QPair<QString, QList<QJsonObject>>> out;
    for (auto it = porNombre.cbegin(); it != porNombre.cend(); ++it)
        out.append({it.key(), it.value()});
    return out;
}

QString AgendaServiciosScreen::tituloVentana(ModoAgenda modo, const QDateTime &referencia)
{
    const auto v = ventana(modo, referencia);
    const QDate a = v.first.date();
    if (modo == ModoAgenda::dia)
        return QStringLiteral("%1 %2 de %3 de %4").arg(kDias.at(a.dayOfWeek() - 1)).arg(a.day()).arg(kMeses.at(a.month() - 1)).arg(a.year());
    // The week title runs from the window's Monday to the Sunday six days later, with three-letter
    // months and only the Sunday's year. A week starting Monday 29 December shows "29 dic — 4 ene
    // de" followed by the year of that January.
    const QDate b = a.addDays(6);
    return QStringLiteral("%1 %2 — %3 %4 de %5")
        .arg(a.day())
        .arg(kMeses.at(a.month() - 1).left(3))
        .arg(b.day())
        .arg(kMeses.at(b.month() - 1).left(3))
        .arg(b.year());
}

// The reference starts from reloj::ahoraServidor, the same source hoy returns to.
AgendaServiciosScreen::AgendaServiciosScreen(AmbitoRaiz &ambito, QWidget *parent)
    : QWidget(parent), ambito_(ambito), referencia_(reloj::ahoraServidor())
{
    setObjectName(QStringLiteral("agendaServiciosScreen"));
    // The header spans the page, as on every screen; the rest keeps the page's margins.
    auto *exterior = new QVBoxLayout(this);
    exterior->setContentsMargins(0, 0, 0, 0);
    exterior->setSpacing(0);
    exterior->addWidget(new AppPageHeader(QStringLiteral("Agenda de servicios"), QStringLiteral("Órdenes programadas, agrupadas por técnico"), this));
    auto *raiz = new QVBoxLayout;
    raiz->setContentsMargins(28, 16, 28, 20);
    raiz->setSpacing(16);
    exterior->addLayout(raiz, 1);

    auto *barra = new QHBoxLayout;
    barra->setSpacing(8);
    modos_ = new AppSegmented({{QVariant(0), QStringLiteral("Día"), {}}, {QVariant(1), QStringLiteral("Semana"), {}}}, this);
    modos_->setObjectName(QStringLiteral("modoAgenda"));
    modos_->setSelected(0);
    // Value 1 means week and anything else means day, matching how pintar sets the selection back.
    connect(modos_, &AppSegmented::changed, this, [this](const QVariant &v) { setModo(v.toInt() == 1 ? ModoAgenda::semana : ModoAgenda::dia); });
    barra->addWidget(modos_);
    auto *anterior = OrvanePressable::botonIcono({.icono = QStringLiteral("caret-left"), .tooltip = QStringLiteral("Anterior"),
                                                  .onTap = [this] { mover(-1); }},
                                                 this);
    anterior->setObjectName(QStringLiteral("anterior"));
    auto *hoyB = AppButton::ghost(QStringLiteral("Hoy"), {.onPressed = [this] { hoy(); }, .small = true});
    hoyB->setObjectName(QStringLiteral("hoy"));
    auto *siguiente = OrvanePressable::botonIcono({.icono = QStringLiteral("caret-right"), .tooltip = QStringLiteral("Siguiente"),
                                                   .onTap = [this] { mover(1); }},
                                                  this);
    siguiente->setObjectName(QStringLiteral("siguiente"));
    barra->addWidget(anterior);
    barra->addWidget(hoyB);
    barra->addWidget(siguiente);
    titulo_ = AppType::etiqueta(QString(), AppTextStyle::title, nullptr, this);
    titulo_->setObjectName(QStringLiteral("tituloVentana"));
    // An ignored horizontal size lets a long title shrink instead of pushing the buttons aside;
    // pintar also puts the full title in the tooltip.
    titulo_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    barra->addWidget(titulo_, 1);
    barra->addWidget(AppButton::secondary(QStringLiteral("Actualizar"), {.icono = QStringLiteral("arrow-clockwise"), .onPressed = [this] { cargar(); },
                                                                          .small = true}));
    raiz->addLayout(barra);

    auto *cuerpo = new QWidget(this);
    // The order of the pages added below fixes the indexes pintar uses: 0 skeleton, 1 failure, 2
    // group list, 3 empty.
    pila_ = new QStackedLayout(cuerpo);
    pila_->addWidget(new TableSkeleton({10, 20, 20, 14, 16}, 8, 48, cuerpo));
    auto *fallo = new QWidget(cuerpo);
    auto *fv = new QVBoxLayout(fallo);
    fv->addStretch(1);
    fv->addWidget(new AppIconView(QStringLiteral("warning-circle"), 36, &OrvaneColors::danger, fallo), 0, Qt::AlignHCenter);
    textoFallo_ = AppType::etiqueta(QString(), AppTextStyle::title, nullptr, fallo);
    textoFallo_->setObjectName(QStringLiteral("textoFallo"));
    fv->addWidget(textoFallo_, 0, Qt::AlignHCenter);
    // Retry calls cargar again with the current mode and reference.
    fv->addWidget(AppButton::secondary(QStringLiteral("Reintentar"), {.onPressed = [this] { cargar(); }}), 0, Qt::AlignHCenter);
    fv->addStretch(1);
    pila_->addWidget(fallo);
    auto *scroll = new QScrollArea(cuerpo);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The canvas gets no parent here; setWidget hands it to the scroll area.
    auto *lienzo = new QWidget;
    gruposCol_ = new QVBoxLayout(lienzo);
    gruposCol_->setContentsMargins(0, 0, 0, 0);
    gruposCol_->setSpacing(14);
    scroll->setWidget(lienzo);
    pila_->addWidget(scroll);
    auto *vacio = new QWidget(cuerpo);
    auto *vv = new QVBoxLayout(vacio);
    vv->addStretch(1);
    vv->addWidget(new AppIconView(QStringLiteral("calendar-blank"), 36, &OrvaneColors::text3, vacio), 0, Qt::AlignHCenter);
    textoVacio_ = AppType::etiqueta(QString(), AppTextStyle::bodyMuted, nullptr, vacio);
    textoVacio_->setObjectName(QStringLiteral("textoVacio"));
    vv->addWidget(textoVacio_, 0, Qt::AlignHCenter);
    vv->addStretch(1);
    pila_->addWidget(vacio);
    raiz->addWidget(cuerpo, 1);
    // pintar runs before the first load so the mode and title show at once. cargar then switches
    // to the skeleton, unless there is no business id, in which case the page stays in estado_'s
    // default state.
    pintar();
    cargar();
}

// This is recomputed from filas_ on each call with nothing cached, so it always follows the
// current mode and reference.
QList<QPair<QString, QList<QJsonObject>>> AgendaServiciosScreen::grupos() const
{
    return agrupadasPorTecnico(enVentana(filas_, ventana(modo_, referencia_)));
}

QString AgendaServiciosScreen::titulo() const { return tituloVentana(modo_, referencia_); }

// Each navigation repaints before reloading. The first pintar filters the old rows by the new
// window and updates the title, then cargar shows the skeleton until the new rows arrive.
void AgendaServiciosScreen::setModo(ModoAgenda modo)
{
    modo_ = modo;
    pintar();
    cargar();
}

void AgendaServiciosScreen::mover(int paso)
{
    // In week mode a step is seven days, so mover(-1) lands in the previous week, and ventana
    // snaps the resulting day to its Monday. The product is computed as qint64, the type addDays
    // takes.
    referencia_ = referencia_.addDays(qint64(paso) * (modo_ == ModoAgenda::semana ? 7 : 1));
    pintar();
    cargar();
}

void AgendaServiciosScreen::hoy()
{
    referencia_ = reloj::ahoraServidor();
    pintar();
    cargar();
}

QCoro::Task<> AgendaServiciosScreen::cargar()
{
    // Without a business id nothing loads and estado_ keeps its previous value.
    const std::optional<qint64> negocio = ambito_.auth().idNegocio();
    if (!negocio)
        co_return;
    estado_ = EstadoCarga::cargando();
    pintar();
    const auto v = ventana(modo_, referencia_);
    // The screen may be destroyed while the request is pending, so every access after the await
    // goes through this guard.
    QPointer<AgendaServiciosScreen> yo(this);
    // Only page 1, of up to kPorPagina orders, is requested. programadaHasta is the window's
    // exclusive end minus one day: for a week from Monday the 4th the range is the 4th to Sunday
    // the 10th.
    const PaginaLista p = co_await OrdenServicioService::fetchHistorialPaginado(
        *negocio, 1, QStringLiteral("fecha_programada"), true,
        {.perPage = kPorPagina, .programadaDesde = v.first.date(), .programadaHasta = v.second.date().addDays(-1)});
    if (!yo)
        co_return;
    // Rows are replaced, not merged, and filas_ is refilled from p.items whether or not the
    // request failed.
    yo->filas_.clear();
    for (const QJsonValue &x : p.items)
        yo->filas_.append(x.toObject());
    // A network error gives the connection message; any other error gives the server message.
    yo->estado_ = !p.error ? EstadoCarga::cargada()
                           : EstadoCarga::fallida(p.errorRed.value_or(false) ? QStringLiteral("No se pudo conectar con el servidor")
                                                                             : QStringLiteral("El servidor no pudo procesar la solicitud"));
    yo->pintar();
    // cargado is emitted after success and after failure alike.
    emit yo->cargado();
}

void AgendaServiciosScreen::pintar()
{
    // The mode and title are set on every paint, whatever the load state.
    modos_->setSelected(modo_ == ModoAgenda::semana ? 1 : 0);
    titulo_->setText(titulo());
    titulo_->setToolTip(titulo());
    if (estado_.cargandose()) {
        pila_->setCurrentIndex(0);
        return;
    }
    if (estado_.fallo()) {
        textoFallo_->setText(estado_.error);
        pila_->setCurrentIndex(1);
        return;
    }
    const auto g = grupos();
    // On an empty result the old group cards stay in the hidden list page until the next non-empty
    // paint replaces them.
    if (g.isEmpty()) {
        textoVacio_->setText(modo_ == ModoAgenda::dia ? QStringLiteral("Sin órdenes programadas para este día")
                                                      : QStringLiteral("Sin órdenes programadas para esta semana"));
        pila_->setCurrentIndex(3);
        return;
    }
    // Clearing takes every item, including the previous trailing stretch; widgets are deleted
    // later, and layout items at once.
    while (QLayoutItem *i = gruposCol_->takeAt(0)) {
        if (i->widget())
            i->widget()->deleteLater();
        delete i;
    }
    for (const auto &[tecnico, ordenes] : g)
        gruposCol_->addWidget(grupo(tecnico, ordenes));
    // The stretch keeps the cards packed at the top when they do not fill the scroll area.
    gruposCol_->addStretch(1);
    pila_->setCurrentIndex(2);
}

QWidget *AgendaServiciosScreen::grupo(const QString &tecnico, const QList<QJsonObject> &ordenes)
{
    // Builds one card per technician: a header with the name in upper case and the order count,
    // then one pressable row per order in the order given.
    auto *tarjeta = new AppCard(QMargins(0, 0, 0, 0));
    tarjeta->setObjectName(QStringLiteral("grupoTecnico"));
    auto *cabecera = new QWidget(tarjeta);
    auto *ch = new QHBoxLayout(cabecera);
    ch->setContentsMargins(16, 10, 16, 10);
    ch->addWidget(new AppIconView(QStringLiteral("user"), 16, &OrvaneColors::text2, cabecera));
    auto *nombre = AppType::etiqueta(tecnico.toUpper() + QStringLiteral(" · ") + cantidad::conteo(ordenes.size(), QStringLiteral("orden"),
                                                                                                   QStringLiteral("órdenes")),
                                     AppTextStyle::label, nullptr, cabecera);
    nombre->setObjectName(QStringLiteral("cabeceraGrupo"));
    ch->addWidget(nombre, 1);
    tarjeta->contenido()->addWidget(cabecera);
    for (const QJsonObject &o : ordenes) {
        auto *fila = new OrvanePressable(tarjeta);
        fila->setObjectName(QStringLiteral("ordenAgenda"));
        fila->setPadding(QMargins(16, 10, 16, 10));
        fila->setRadio(0);
        // enVentana only passes orders whose schedule fechas::leer read, so this optional holds a
        // value; grupo must only receive such rows.
        const QDateTime t = *fechas::leer(o.value(QStringLiteral("fecha_programada")));
        auto *hora = new QVBoxLayout;
        hora->setSpacing(0);
        // Week rows add the short weekday above the time, since one technician's group then spans
        // several days.
        if (modo_ == ModoAgenda::semana)
            hora->addWidget(AppType::etiqueta(diaCortoAgenda(t.date()), AppTextStyle::caption, nullptr, fila));
        hora->addWidget(AppType::etiqueta(t.toString(QStringLiteral("HH:mm")), AppTextStyle::title, nullptr, fila));
        auto *cajaHora = new QWidget(fila);
        cajaHora->setFixedWidth(64);
        cajaHora->setLayout(hora);
        fila->contenido()->addWidget(cajaHora);
        auto *cliente = new QVBoxLayout;
        cliente->setSpacing(2);
        const QString nombreCliente = o.value(QStringLiteral("nombre_cliente")).toString();
        auto *nc = AppType::etiqueta(nombreCliente.isEmpty() ? QStringLiteral("-") : nombreCliente, AppTextStyle::title, nullptr, fila);
        nc->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        cliente->addWidget(nc);
        const QString dir = o.value(QStringLiteral("direccion_servicio")).toString().trimmed();
        if (!dir.isEmpty()) {
            auto *d = AppType::etiqueta(dir, AppTextStyle::caption, nullptr, fila);
            d->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            cliente->addWidget(d);
        }
        fila->contenido()->addLayout(cliente, 3);
        const QString codigo = o.value(QStringLiteral("codigo_comercial")).toString();
        fila->contenido()->addWidget(AppType::etiqueta(codigo.isEmpty() ? QStringLiteral("-") : codigo, AppTextStyle::bodyMuted, nullptr, fila), 2);
        // The badges share one column whatever their label.
        auto *cajaEstado = new QWidget(fila);
        // The fixed widths of the time, status and total columns keep those columns aligned across
        // rows and cards.
        cajaEstado->setFixedWidth(110);
        auto *ce = new QHBoxLayout(cajaEstado);
        ce->setContentsMargins(0, 0, 0, 0);
        ce->addWidget(new AppStatusBadge(estadoOrdenServicio(ordenes_servicio::estadoDe(o)), cajaEstado), 0, Qt::AlignLeft);
        fila->contenido()->addWidget(cajaEstado);
        auto *total = AppType::etiqueta(moneda::formatoMoneda(lectura::dinero(o.value(QStringLiteral("total")))), AppTextStyle::title, nullptr, fila);
        total->setFixedWidth(90);
        total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fila->contenido()->addWidget(total);
        // The lambda copies the record, so the row keeps it after filas_ is reloaded.
        fila->setOnTap([this, o] { verDetalle(o); });
        tarjeta->contenido()->addWidget(fila);
    }
    return tarjeta;
}

// Opens a read-only modal of the order with only a close button. The button holds a QPointer to
// the body, so a press after the body is gone does nothing.
QCoro::Task<> AgendaServiciosScreen::verDetalle(QJsonObject o)
{
    auto *cuerpo = new OrdenDetalleView(o);
    QPointer<QWidget> c(cuerpo);
    auto *cerrar = AppButton::primary(QStringLiteral("Cerrar"), {.onPressed = [c] {
                                          if (c)
                                              AppModal::cerrar(c);
                                      }});
    co_await AppModal::show(this, OrdenesServicioScreen::tituloOrden(o), cuerpo,
                            {.actions = {cerrar}, .subtitle = o.value(QStringLiteral("nombre_cliente")).toString(), .width = 640});
}
