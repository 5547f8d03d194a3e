/*
 * Builds the cash-movements list on the shared list screen. Its one source reads the detail report
 * of the shift the register state holds and returns every row as a single page, and each cell is
 * drawn from the row's JSON by column. The constructor adds the header's buttons and four figure
 * cards, then defers the first read to arrancar, which loads the register for the signed-in
 * business before the list starts. seguirCaja runs on every list change and every register change:
 * it redraws the header and the empty state, and reopens the list whenever the current shift id
 * differs from the one listed. The movement dialog and the support documents each reload the list
 * once they complete.
 */
#include "models/lectura_json.h"
#include "screens/caja_movimientos_screen.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/caja_provider.h"
#include "services/caja_service.h"
#include "theme/app_theme.h"
#include "utils/fechas.h"
#include "utils/moneda.h"
#include "widgets/caja/caja_acciones.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_table_view.h"

#include <QPainter>
#include <QTimer>

std::function<QCoro::Task<void>(QWidget *, AmbitoRaiz &)> &CajaMovimientosScreen::abrirDocumentosSoporte()
{
    // A function-local static, so every screen reads the same hook. It starts empty, and while it
    // is empty the constructor adds no button and documentosSoporte returns at once.
    static std::function<QCoro::Task<void>(QWidget *, AmbitoRaiz &)> f;
    return f;
}

const QList<AppTableColumn> &CajaMovimientosScreen::columnas()
{
    // The order here is the index celdaMovimiento switches on: 0 is the date, 3 and 4 are entry
    // and exit, and anything from 5 on is the balance.
    static const QList<AppTableColumn> c = {{QStringLiteral("FECHA"), {}, 4},
                                            {QStringLiteral("ORIGEN"), {}, 4},
                                            {QStringLiteral("CONCEPTO"), {}, 8},
                                            {QStringLiteral("ENTRADA"), {}, 4, Qt::AlignRight},
                                            {QStringLiteral("SALIDA"), {}, 4, Qt::AlignRight},
                                            {QStringLiteral("SALDO"), {}, 4, Qt::AlignRight}};
    return c;
}

namespace {
// The empty state's text at construction and the one seguirCaja sets while a shift is open, so the
// two cannot drift apart.
const QString kSinMovimientos = QStringLiteral("Sin movimientos todavía en este turno");

Dinero monto(const QJsonObject &o, const QString &clave)
{
    return lectura::dinero(o.value(clave));
}

QString dinero(Dinero d) { return moneda::formatoMoneda(d.pesos()); }

// The cash the shift should hold: the server's running figure, else its opening base.
Dinero esperadoDe(const SesionCaja &caja)
{
    const QJsonValue e = caja.value(QStringLiteral("saldo_esperado_actual"));
    // Only a JSON number counts as the running figure. A missing, null or string value falls back
    // to the base, so a shift with base 50000 and no running figure shows 50000.
    return e.isDouble() ? monto(caja, QStringLiteral("saldo_esperado_actual")) : monto(caja, QStringLiteral("base_inicial"));
}

// The list's source: the detail of the user's open shift, whole on one page; nothing without a
// shift. A detail that does not come is a failure, never a shift without movements.
QCoro::Task<PaginaLista> movimientosDelTurno(AmbitoRaiz *ambito)
{
    PaginaLista p;
    // This is set before the shift check, so having no shift gives one page with zero items and no
    // error, which the list shows as its empty state rather than as a failure.
    p.totalPages = 1;
    const std::optional<SesionCaja> caja = ambito->caja().state().caja;
    if (!caja)
        co_return p;
    // An id that does not read as an integer is sent as 0, and the server's answer decides what
    // comes back.
    const std::optional<ReporteData> r = co_await CajaService::detalle(lectura::entero(caja->value(QStringLiteral("id_caja_sesion"))).value_or(0));
    if (!r) {
        p.error = true;
        p.mensaje = QStringLiteral("No se pudieron cargar los movimientos del turno");
        co_return p;
    }
    for (const QJsonObject &f : r->filas)
        p.items.append(f);
    // Every row of the report is kept in server order, and the total is their count, so the single
    // page always holds the whole shift.
    p.total = p.items.size();
    co_return p;
}

AppCelda celdaMovimiento(const QJsonObject &f, int columna)
{
    const auto texto = [](const QJsonValue &v) {
        // Strings are kept as they come and numbers go through QVariant, so an origin sent as 12
        // reads "12". Any other type, or an empty string, shows "-".
        const QString t = v.isString() ? v.toString() : (v.isDouble() ? v.toVariant().toString() : QString());
        return t.isEmpty() ? QStringLiteral("-") : t;
    };
    const auto cifra = [](Dinero valor, RolColor color) {
        // Only amounts above zero are printed, in the column's colour. Zero or less shows a muted
        // "-", so a movement that carries zero in the other column shows a figure in its own
        // column only.
        return valor > Dinero() ? AppCelda::de(dinero(valor), 600, color) : AppCelda::de(QStringLiteral("-"), 600, &OrvaneColors::text3);
    };
    switch (columna) {
    case 0:
        return AppCelda::de(fechas::textoFechaHora(f.value(QStringLiteral("fecha"))), 400, &OrvaneColors::text3, 12).llamada(QStringLiteral("fecha"));
    case 1:
        return AppCelda::de(texto(f.value(QStringLiteral("origen"))), 400, &OrvaneColors::text2).llamada(QStringLiteral("origen"));
    case 2: {
        // The opening and the payments by other means are listed for the record: they move no
        // cash, so neither column takes them and their text reads quieter.
        if (f.value(QStringLiteral("informativo")) == QJsonValue(true)) {
            AppCelda c = AppCelda::de(texto(f.value(QStringLiteral("concepto"))), 500, &OrvaneColors::text2);
            c.cursiva = true;
            return c.llamada(QStringLiteral("concepto"));
        }
        return AppCelda::de(texto(f.value(QStringLiteral("concepto"))), 600).llamada(QStringLiteral("concepto"));
    }
    case 3:
        return cifra(monto(f, QStringLiteral("entrada")), &OrvaneColors::success).llamada(QStringLiteral("entrada"));
    case 4:
        return cifra(monto(f, QStringLiteral("salida")), &OrvaneColors::danger).llamada(QStringLiteral("salida"));
    default:
        // This covers column 5 and any index past it. Unlike the entry and exit, the balance is
        // printed even when it is zero.
        return AppCelda::de(dinero(monto(f, QStringLiteral("saldo"))), 600).llamada(QStringLiteral("saldo"));
    }
}
}

// The list's source ignores the page and the query it is given. It always reads the shift the
// register holds at that moment, through the scope's address that the lambda captures.
CajaMovimientosScreen::CajaMovimientosScreen(AmbitoRaiz &ambito, QWidget *parent)
    : PantallaLista(ambito,
                    {.pagina = {.titulo = QStringLiteral("Movimientos de Caja"),
                                .subtitulo = QStringLiteral("Entradas y salidas de efectivo del turno actual"),
                                .iconoVacio = QStringLiteral("cash-register"),
                                .textoVacio = kSinMovimientos,
                                .accionVacio = AppButton::primary(QStringLiteral("Abrir caja"),
                                                                  {.icono = QStringLiteral("lock-open"), .onPressedAsync = [this] { return abrirDesdeVacio(); }})},
                     .nombreLista = QStringLiteral("caja_movimientos"),
                     .lista = {.fuente = [a = &ambito](qint64, ConsultaLista) { return movimientosDelTurno(a); }},
                     .columnas = columnas()},
                    parent)
{
    setObjectName(QStringLiteral("cajaMovimientos"));
    // The empty state's button is the one passed as accionVacio. Keeping it lets seguirCaja hide
    // it while a shift is open.
    abrirCaja_ = pagina_->vacio()->findChild<AppButton *>();
    abrirCaja_->setObjectName(QStringLiteral("abrirCaja"));
    tabla()->setObjectName(QStringLiteral("filasMovimientos"));
    // The card of the rows keeps the name the screen's card had.
    if (auto *tarjeta = pagina_->findChild<AppCard *>(QStringLiteral("tarjetaTabla")))
        tarjeta->setObjectName(QStringLiteral("tablaMovimientos"));
    AppPageHeader *cab = pagina_->cabecera();
    // The hook is checked once, here. If it is set after the screen is built, this screen gets no
    // button.
    if (abrirDocumentosSoporte()) {
        auto *b = AppButton::secondary(QStringLiteral("Generar documentos soporte"),
                                       {.icono = QStringLiteral("file-text"), .onPressedAsync = [this] { return documentosSoporte(); }, .small = true});
        b->setObjectName(QStringLiteral("documentosSoporte"));
        cab->addAction(b);
    }
    nuevo_ = AppButton::primary(QStringLiteral("Nuevo movimiento"),
                                {.icono = QStringLiteral("plus"), .onPressedAsync = [this] { return registrarMovimiento(); }, .small = true});
    nuevo_->setObjectName(QStringLiteral("nuevoMovimiento"));
    cab->addAction(nuevo_);
    const QList<QPair<QString, QPair<QString, QString>>> kpis = {
        {QStringLiteral("kpiBase"), {QStringLiteral("Base inicial"), QStringLiteral("wallet")}},
        {QStringLiteral("kpiEntradas"), {QStringLiteral("Entradas"), QStringLiteral("arrow-down-left")}},
        {QStringLiteral("kpiSalidas"), {QStringLiteral("Salidas"), QStringLiteral("arrow-up-right")}},
        {QStringLiteral("kpiEsperado"), {QStringLiteral("Esperado en caja"), QStringLiteral("cash-register")}}};
    for (const auto &k : kpis) {
        // Each card starts at zero money and stays hidden until seguirCaja finds a shift to fill
        // it from.
        auto *card = new AppKpiCard(k.second.first, dinero(Dinero()), k.second.second);
        card->setObjectName(k.first);
        cab->addKpi(card);
        kpis_ << card;
    }
    setLector({.celda = &celdaMovimiento});
    alCambiar([this](const EstadoLista<QJsonObject> &) { seguirCaja(); });
    connect(&ambito_.caja(), &NotificadorBase::changed, this, &CajaMovimientosScreen::seguirCaja);
    alCambiarTema(this, [this] { update(); });
    // This first run fits the header and the empty state to the register as it is now. Because
    // iniciado_ is still false, it does not open the list.
    seguirCaja();
    // Deferred to the event loop, so the loading coroutine starts only after construction has
    // returned.
    QTimer::singleShot(0, this, [this] { arrancar(); });
}

void CajaMovimientosScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), OrvaneColors::c().bg);
}

QCoro::Task<> CajaMovimientosScreen::arrancar()
{
    // The register load can outlast the screen, so every step after the await goes through this
    // guard.
    QPointer<CajaMovimientosScreen> yo(this);
    // The register is loaded only when there is a business id and a session state. Otherwise the
    // list starts from whatever the register already holds.
    if (const std::optional<qint64> id = ambito_.auth().idNegocio(); id && ambito_.auth().state())
        co_await ambito_.caja().cargar(*id);
    if (!yo)
        co_return;
    // The register state is known: the list reads the shift it holds (or says there is none).
    yo->iniciado_ = true;
    // The listed shift is recorded before iniciar. The list changes that iniciar causes then reach
    // seguirCaja with the same id, so it does not open the list a second time.
    yo->turnoListado_ = yo->ambito_.caja().state().caja ? lectura::entero(yo->ambito_.caja().state().caja->value(QStringLiteral("id_caja_sesion")))
                                                        : std::nullopt;
    yo->iniciar();
}

void CajaMovimientosScreen::seguirCaja()
{
    const std::optional<SesionCaja> caja = ambito_.caja().state().caja;
    if (auto *b = findChild<AppButton *>(QStringLiteral("documentosSoporte")))
        b->setVisible(ambito_.auth().esAdmin() || ambito_.auth().esSuper());
    nuevo_->setVisible(caja.has_value());
    for (AppKpiCard *k : std::as_const(kpis_))
        k->setVisible(caja.has_value());
    AppEmptyState *vacio = pagina_->vacio();
    vacio->setObjectName(caja ? QStringLiteral("sinMovimientos") : QStringLiteral("sinCaja"));
    vacio->setTitulo(caja ? kSinMovimientos : QStringLiteral("No tienes una caja abierta"));
    vacio->setDetalle(caja ? QString() : QStringLiteral("Ábrela para poder registrar entradas y salidas de efectivo."));
    abrirCaja_->setVisible(!caja);
    if (caja) {
        kpis_.at(0)->setValue(dinero(monto(*caja, QStringLiteral("base_inicial"))));
        kpis_.at(1)->setValue(dinero(monto(*caja, QStringLiteral("total_entradas"))));
        kpis_.at(2)->setValue(dinero(monto(*caja, QStringLiteral("total_salidas"))));
        kpis_.at(3)->setValue(dinero(esperadoDe(*caja)));
    }
    // Another shift (opened, closed, or changed elsewhere) than the one listed: its movements.
    const std::optional<qint64> turno = caja ? lectura::entero(caja->value(QStringLiteral("id_caja_sesion"))) : std::nullopt;
    // For example, with shift 7 listed, a close makes turno empty. The ids differ, so the listed
    // id becomes empty and the list reopens; its source returns an empty page, and the empty state
    // now reads "sinCaja" with the open button.
    if (iniciado_ && turno != turnoListado_) {
        turnoListado_ = turno;
        lista().abrir();
    }
}

QCoro::Task<> CajaMovimientosScreen::registrarMovimiento()
{
    QPointer<CajaMovimientosScreen> yo(this);
    const std::optional<SesionCaja> caja = ambito_.caja().state().caja;
    // Without a shift nothing opens. The "Nuevo movimiento" button is hidden then in any case.
    if (!caja)
        co_return;
    co_await caja_acciones::movimientoModal(this, ambito_, lectura::entero(caja->value(QStringLiteral("id_caja_sesion"))).value_or(0));
    // The list is reloaded after the dialog however it was left, and only if the screen still
    // exists.
    if (yo)
        yo->recargar();
}

QCoro::Task<> CajaMovimientosScreen::abrirDesdeVacio()
{
    // The opening changes the register state, which lists the new shift.
    co_await caja_acciones::abrirCajaModal(this, ambito_);
}

QCoro::Task<> CajaMovimientosScreen::documentosSoporte()
{
    QPointer<CajaMovimientosScreen> yo(this);
    // Checked again at press time, so a hook cleared since construction makes the button do
    // nothing.
    if (!abrirDocumentosSoporte())
        co_return;
    co_await abrirDocumentosSoporte()(this, ambito_);
    if (yo)
        yo->recargar();
}
