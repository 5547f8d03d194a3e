/*
 * Pieces shared by the receivables and payables screens: an adapter that turns a single server
 * read into a one-page list result, the three portfolio cards with their painting, and the
 * due-date and state cells of a row. Every due-date judgement is made by cartera against the
 * server's clock.
 */
#include "screens/cartera_vista.h"

#include "utils/moneda.h"
#include "utils/reloj.h"
#include "widgets/shared/app_card.h"

namespace cartera_vista {
namespace {
const QString kSinDato = QStringLiteral("—");
QString dinero(Dinero d) { return moneda::formatoMoneda(d.pesos()); }
}

QCoro::Task<PaginaLista> paginaUnica(QCoro::Task<std::optional<QJsonArray>> lectura)
{
    const std::optional<QJsonArray> filas = co_await std::move(lectura);
    // A read that yields no array becomes a failed page that carries the connection message.
    if (!filas)
        co_return PaginaLista::fallida({}, std::nullopt, 0, QStringLiteral("Verifica tu conexión e inténtalo de nuevo"));
    PaginaLista p;
    p.items = *filas;
    p.total = filas->size();
    // Page size equals the row count, so the holder sees one full page. An empty array gives zero
    // rows and a page size of zero.
    p.perPage = int(filas->size());
    p.totalPages = 1;
    co_return p;
}

Tarjetas::Tarjetas(AppPageHeader *cabecera, const QString &etiquetaTotal)
{
    const auto kpi = [cabecera](const QString &nombre, const QString &etiqueta, const QString &icono) {
        auto *k = new AppKpiCard(etiqueta, kSinDato, icono);
        k->setObjectName(nombre);
        cabecera->addKpi(k);
        return k;
    };
    total = kpi(QStringLiteral("kpiTotal"), etiquetaTotal, QStringLiteral("wallet"));
    vencido = kpi(QStringLiteral("kpiVencido"), QStringLiteral("Vencido / hoy"), QStringLiteral("warning-circle"));
    proximos = kpi(QStringLiteral("kpiProximos"), QStringLiteral("Próximos 7 días"), QStringLiteral("calendar-blank"));
}

cartera::Resumen Tarjetas::pintar(const EstadoLista<QJsonObject> &s) const
{
    // The summary is computed and returned even when the list failed. Only the cards fall back to
    // "—" then.
    const cartera::Resumen r = cartera::resumir(s.filas, reloj::ahoraServidor());
    const bool cifras = s.respondida && !s.error;
    total->setValue(cifras ? dinero(r.total) : kSinDato);
    vencido->setValue(cifras ? dinero(r.vencidoHoy) : kSinDato);
    proximos->setValue(cifras ? dinero(r.proximos7) : kSinDato);
    return r;
}

AppCelda vencimiento(const QJsonObject &o, const QDateTime &ahora)
{
    const bool vencida = cartera::vencida(o, ahora);
    const std::optional<cartera::Vencimiento> v = cartera::vencimientoDe(o);
    // An overdue row is shown in weight 600 and the danger colour. A row with no due date reads
    // "Sin vencimiento" and is never styled as overdue unless cartera::vencida says so.
    return AppCelda::de(v ? v->dia.toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Sin vencimiento"), vencida ? 600 : 400,
                        vencida ? &OrvaneColors::danger : &OrvaneColors::text2)
        .llamada(QStringLiteral("vencimiento"));
}

AppCelda estado(const QJsonObject &o, const QDateTime &ahora)
{
    // Overdue is tested before due today, so a row that answers both shows "Vencida".
    if (cartera::vencida(o, ahora))
        return AppCelda::insignia(QStringLiteral("Vencida"), AppStatusBadge::Kind::error).llamada(QStringLiteral("estado"));
    if (cartera::venceHoy(o, ahora))
        return AppCelda::insignia(QStringLiteral("Vence hoy"), AppStatusBadge::Kind::warning).llamada(QStringLiteral("estado"));
    return AppCelda::insignia(QString::fromUtf8("Al día"), AppStatusBadge::Kind::success).llamada(QStringLiteral("estado"));
}
}
