#include "screens/caja_movimientos_screen.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/caja_provider.h"
#include "services/caja_service.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "utils/fechas.h"
#include "utils/moneda.h"
#include "widgets/caja/caja_acciones.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_table_view.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

std::function<QCoro::Task<void>(QWidget *, AmbitoRaiz &)> &CajaMovimientosScreen::abrirDocumentosSoporte()
{
    static std::function<QCoro::Task<void>(QWidget *, AmbitoRaiz &)> f;
    return f;
}

const QList<AppTableColumn> &CajaMovimientosScreen::columnas()
{
    static const QList<AppTableColumn> c = {{QStringLiteral("FECHA"), {}, 4},
                                            {QStringLiteral("ORIGEN"), {}, 4},
                                            {QStringLiteral("CONCEPTO"), {}, 8},
                                            {QStringLiteral("ENTRADA"), {}, 4, Qt::AlignRight},
                                            {QStringLiteral("SALIDA"), {}, 4, Qt::AlignRight},
                                            {QStringLiteral("SALDO"), {}, 4, Qt::AlignRight}};
    return c;
}

CajaMovimientosScreen::CajaMovimientosScreen(AmbitoRaiz &ambito, QWidget *parent) : QWidget(parent), ambito_(ambito)
{
    setObjectName(QStringLiteral("cajaMovimientos"));
    raiz_ = new QVBoxLayout(this);
    raiz_->setContentsMargins(0, 0, 0, 0);
    raiz_->setSpacing(0);
    connect(&ambito_.caja(), &NotificadorBase::changed, this, [this] { pintar(); });
    connect(&ambito_.auth(), &NotificadorBase::changed, this, [this] { pintar(); });
    alCambiarTema(this, [this] { update(); });
    pintar();
    QTimer::singleShot(0, this, [this] { iniciar(); });
}

void CajaMovimientosScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), OrvaneColors::c().bg);
}

QCoro::Task<> CajaMovimientosScreen::iniciar()
{
    QPointer<CajaMovimientosScreen> yo(this);
    const auto id = ambito_.auth().idNegocio();
    if (!id || !ambito_.auth().state())
        co_return;
    co_await ambito_.caja().cargar(*id);
    if (!yo)
        co_return;
    co_await cargarDetalle();
}

QCoro::Task<> CajaMovimientosScreen::cargarDetalle()
{
    QPointer<CajaMovimientosScreen> yo(this);
    const std::optional<SesionCaja> caja = ambito_.caja().state().caja;
    if (!caja) {
        detalle_.reset();
        fallo_ = false;
        pintar();
        emit cargado();
        co_return;
    }
    loading_ = true;
    pintar();
    const qint64 id = lectura::entero(caja->value(QStringLiteral("id_caja_sesion"))).value_or(0);
    const std::optional<ReporteData> r = co_await CajaService::detalle(id);
    if (!yo)
        co_return;
    detalle_ = r;
    // No detail is a failed read, never a shift without movements.
    fallo_ = !r;
    loading_ = false;
    pintar();
    emit cargado();
}

QCoro::Task<> CajaMovimientosScreen::registrarMovimiento(qint64 idCajaSesion)
{
    QPointer<CajaMovimientosScreen> yo(this);
    co_await caja_acciones::movimientoModal(this, ambito_, idCajaSesion);
    if (!yo)
        co_return;
    co_await cargarDetalle();
}

QCoro::Task<> CajaMovimientosScreen::abrirDesdeVacio()
{
    QPointer<CajaMovimientosScreen> yo(this);
    co_await caja_acciones::abrirCajaModal(this, ambito_);
    if (!yo)
        co_return;
    cargarDetalle();
}

QCoro::Task<> CajaMovimientosScreen::documentosSoporte()
{
    QPointer<CajaMovimientosScreen> yo(this);
    if (!abrirDocumentosSoporte())
        co_return;
    co_await abrirDocumentosSoporte()(this, ambito_);
    if (!yo)
        co_return;
    co_await cargarDetalle();
}

void CajaMovimientosScreen::pintar()
{
    if (contenido_) {
        contenido_->hide();
        contenido_->deleteLater();
    }
    auto *w = new QWidget(this);
    contenido_ = w;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    const std::optional<SesionCaja> caja = ambito_.caja().state().caja;
    auto *cab = new AppPageHeader(QStringLiteral("Movimientos de Caja"), QStringLiteral("Entradas y salidas de efectivo del turno actual"), w);
    const bool admin = ambito_.auth().esAdmin() || ambito_.auth().esSuper();
    if (admin && abrirDocumentosSoporte()) {
        auto *b = AppButton::secondary(QStringLiteral("Generar documentos soporte"),
                                       {.icono = QStringLiteral("file-text"), .onPressedAsync = [this] { return documentosSoporte(); }, .small = true});
        b->setObjectName(QStringLiteral("documentosSoporte"));
        cab->addAction(b);
    }
    if (caja) {
        const qint64 id = lectura::entero(caja->value(QStringLiteral("id_caja_sesion"))).value_or(0);
        auto *b = AppButton::primary(QStringLiteral("Nuevo movimiento"),
                                     {.icono = QStringLiteral("plus"), .onPressedAsync = [this, id] { return registrarMovimiento(id); }, .small = true});
        b->setObjectName(QStringLiteral("nuevoMovimiento"));
        cab->addAction(b);
        const auto kpi = [&](const QString &nombre, const QString &etiqueta, double valor, const QString &icono) {
            auto *k = new AppKpiCard(etiqueta, moneda::formatoMoneda(valor), icono);
            k->setObjectName(nombre);
            cab->addKpi(k);
        };
        kpi(QStringLiteral("kpiBase"), QStringLiteral("Base inicial"), lectura::numero(caja->value(QStringLiteral("base_inicial"))), QStringLiteral("wallet"));
        kpi(QStringLiteral("kpiEntradas"), QStringLiteral("Entradas"), lectura::numero(caja->value(QStringLiteral("total_entradas"))),
            QStringLiteral("arrow-down-left"));
        kpi(QStringLiteral("kpiSalidas"), QStringLiteral("Salidas"), lectura::numero(caja->value(QStringLiteral("total_salidas"))),
            QStringLiteral("arrow-up-right"));
        kpi(QStringLiteral("kpiEsperado"), QStringLiteral("Esperado en caja"), CajaNotifier::esperado(*caja), QStringLiteral("cash-register"));
    }
    col->addWidget(cab);

    auto *scroll = new QScrollArea(w);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *lienzo = new QWidget;
    lienzo->setAttribute(Qt::WA_TranslucentBackground);
    auto *cl = new QVBoxLayout(lienzo);
    cl->setContentsMargins(28, 20, 28, 28);
    cl->addWidget(caja ? listaMovimientos() : sinCaja());
    cl->addStretch(1);
    scroll->setWidget(lienzo);
    scroll->viewport()->setAutoFillBackground(false);
    col->addWidget(scroll, 1);
    raiz_->addWidget(w);
    if (isVisible())
        w->show();
}

QWidget *CajaMovimientosScreen::sinCaja()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("sinCaja"));
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 60, 0, 0);
    l->setSpacing(10);
    l->setAlignment(Qt::AlignHCenter);
    auto *icono = new AppIconView(QStringLiteral("cash-register"), 56, &OrvaneColors::text4, w);
    l->addWidget(icono, 0, Qt::AlignHCenter);
    auto *t = AppType::etiqueta(QStringLiteral("No tienes una caja abierta"), AppTextStyle::sectionTitle, nullptr, w);
    l->addWidget(t, 0, Qt::AlignHCenter);
    l->addWidget(AppType::etiqueta(QStringLiteral("Ábrela para poder registrar entradas y salidas de efectivo."), AppTextStyle::bodyMuted, nullptr, w),
                 0, Qt::AlignHCenter);
    auto *b = AppButton::primary(QStringLiteral("Abrir caja"), {.icono = QStringLiteral("lock-open"), .onPressedAsync = [this] { return abrirDesdeVacio(); }});
    b->setObjectName(QStringLiteral("abrirCaja"));
    l->addSpacing(6);
    l->addWidget(b, 0, Qt::AlignHCenter);
    return w;
}

QWidget *CajaMovimientosScreen::listaMovimientos()
{
    if (loading_) {
        auto *w = new QWidget;
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(0, 40, 0, 0);
        l->addWidget(new AppLoader(28, {}, w), 0, Qt::AlignHCenter);
        w->setObjectName(QStringLiteral("cargandoMovimientos"));
        return w;
    }
    if (fallo_) {
        auto *error = new AppLoadErrorPanel([this] { cargarDetalle(); }, QStringLiteral("No se pudieron cargar los movimientos del turno"));
        error->setObjectName(QStringLiteral("errorMovimientos"));
        return error;
    }
    const QList<QJsonObject> filas = detalle_ ? detalle_->filas : QList<QJsonObject>{};
    if (filas.isEmpty()) {
        auto *l = AppType::etiqueta(QStringLiteral("Sin movimientos todavía en este turno"), AppTextStyle::bodyMuted);
        l->setObjectName(QStringLiteral("sinMovimientos"));
        l->setAlignment(Qt::AlignCenter);
        l->setContentsMargins(0, 40, 0, 0);
        return l;
    }
    auto *card = new AppCard(QMargins(2, 2, 2, 4));
    card->setObjectName(QStringLiteral("tablaMovimientos"));
    auto *modelo = new ModeloFilas<QJsonObject>(
        columnas(),
        {.celda = [](const QJsonObject &f, int columna) -> AppCelda {
             const auto texto = [](const QJsonValue &v) {
                 const QString t = v.isString() ? v.toString() : (v.isDouble() ? v.toVariant().toString() : QString());
                 return t.isEmpty() ? QStringLiteral("-") : t;
             };
             const auto monto = [](double valor, RolColor color) {
                 return valor > 0 ? AppCelda::de(moneda::formatoMoneda(valor), 600, color) : AppCelda::de(QStringLiteral("-"), 600, &OrvaneColors::text3);
             };
             switch (columna) {
             case 0:
                 return AppCelda::de(fechas::textoFechaHora(f.value(QStringLiteral("fecha"))), 400, &OrvaneColors::text3, 12).llamada(QStringLiteral("fecha"));
             case 1:
                 return AppCelda::de(texto(f.value(QStringLiteral("origen"))), 400, &OrvaneColors::text2).llamada(QStringLiteral("origen"));
             case 2: {
                 // The opening and the payments by other means are listed for the record: they
                 // move no cash, so neither column takes them and their text reads quieter.
                 if (f.value(QStringLiteral("informativo")) == QJsonValue(true)) {
                     AppCelda c = AppCelda::de(texto(f.value(QStringLiteral("concepto"))), 500, &OrvaneColors::text2);
                     c.cursiva = true;
                     return c.llamada(QStringLiteral("concepto"));
                 }
                 return AppCelda::de(texto(f.value(QStringLiteral("concepto"))), 600).llamada(QStringLiteral("concepto"));
             }
             case 3:
                 return monto(lectura::numero(f.value(QStringLiteral("entrada"))), &OrvaneColors::success).llamada(QStringLiteral("entrada"));
             case 4:
                 return monto(lectura::numero(f.value(QStringLiteral("salida"))), &OrvaneColors::danger).llamada(QStringLiteral("salida"));
             default:
                 return AppCelda::de(moneda::formatoMoneda(lectura::numero(f.value(QStringLiteral("saldo")))), 600).llamada(QStringLiteral("saldo"));
             }
         }},
        card);
    modelo->setFilas(filas);
    auto *vista = new AppTableView(card);
    vista->setObjectName(QStringLiteral("filasMovimientos"));
    vista->setAjustarAlContenido(true);
    vista->setModel(modelo);
    card->contenido()->addWidget(vista);
    return card;
}
