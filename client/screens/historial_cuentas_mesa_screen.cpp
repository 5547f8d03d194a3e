/*
 * Lists a business's table accounts page by page, 20 a page, filtered by one "estado" dropdown.
 * Two header cards refresh on every list change: the open accounts among the page's rows, and the
 * server's total count. Table names come from a separate zones request, sent after a page loads
 * while the id-to-name map is still empty; when it arrives the table repaints, so "MESA / PEDIDO"
 * turns from "#id" into "Zona · Mesa". Any row opens CuentaMesaScreen for that account, and the
 * list reloads once that page closes.
 */
#include "screens/historial_cuentas_mesa_screen.h"

#include "providers/ambito_raiz.h"
#include "screens/cuenta_mesa_screen.h"
#include "screens/restaurante_comun.h"
#include "services/salon_service.h"
#include "widgets/shared/app_card.h"

namespace {
// Turns a UTF-8 literal into a QString; used for the non-ASCII dash placeholder and the " · "
// separator.
QString u(const char *t) { return QString::fromUtf8(t); }

// The list's source forwards only the "estado" filter and the paging; the query's search and sort
// fields are not passed to fetchCuentas.
QCoro::Task<PaginaLista> listar(qint64 idNegocio, ConsultaLista c)
{
    co_return co_await SalonService::fetchCuentas(idNegocio, c.filtro(QStringLiteral("estado")), c.pagina, c.porPagina);
}

// Starts from ConsultaLista's defaults and only sets 20 rows a page.
ConsultaLista consulta()
{
    ConsultaLista c;
    c.porPagina = 20;
    return c;
}

// Stored state to badge label and colour; celda shows any state missing here as stored, in text3.
const QHash<QString, QPair<QString, RolColor>> &estados()
{
    static const QHash<QString, QPair<QString, RolColor>> e = {
        {QStringLiteral("abierta"), {QStringLiteral("Abierta"), &OrvaneColors::warning}},
        {QStringLiteral("cerrada"), {QStringLiteral("Cerrada"), &OrvaneColors::success}},
        {QStringLiteral("anulada"), {QStringLiteral("Anulada"), &OrvaneColors::danger}},
        {QStringLiteral("unida"), {QStringLiteral("Unida"), &OrvaneColors::info}}};
    return e;
}
}

// The second field is empty on every column, while the sales history puts the server's sort key
// there; the widths are relative shares, and only TOTAL is right-aligned.
const QList<AppTableColumn> &HistorialCuentasMesaScreen::columnas()
{
    static const QList<AppTableColumn> c = {
        {QStringLiteral("CUENTA"), QString(), 8},  {QStringLiteral("MESA / PEDIDO"), QString(), 14}, {QStringLiteral("ESTADO"), QString(), 10},
        {QStringLiteral("COMENSALES"), QString(), 10}, {QStringLiteral("ABIERTA"), QString(), 16}, {QStringLiteral("CERRADA"), QString(), 16},
        {QStringLiteral("TOTAL"), QString(), 12, Qt::AlignRight},
    };
    return c;
}

HistorialCuentasMesaScreen::HistorialCuentasMesaScreen(AmbitoRaiz &ambito, QWidget *parent)
    : PantallaLista(ambito,
                    {.pagina = {.titulo = QStringLiteral("Cuentas de mesa"),
                                .subtitulo = QStringLiteral("Historial de cuentas abiertas, cobradas, unidas y anuladas"),
                                .iconoVacio = QStringLiteral("receipt"),
                                .textoVacio = QStringLiteral("No se encontraron cuentas")},
                     .nombreLista = QStringLiteral("cuentas_mesa"),
                     .lista = {.fuente = &listar, .consulta = consulta()},
                     .columnas = columnas()},
                    parent)
{
    // Callbacks, cards and filter are all set before iniciar() at the end, so the first load
    // already finds them.
    setObjectName(QStringLiteral("historialCuentasMesaScreen"));
    AppPageHeader *cab = pagina_->cabecera();
    // Both cards show a dash until the first page answers.
    kpiAbiertas_ = new AppKpiCard(QString::fromUtf8("Abiertas en esta página"), u("—"), QStringLiteral("door-open"));
    kpiAbiertas_->setObjectName(QStringLiteral("kpiAbiertas"));
    kpiTotal_ = new AppKpiCard(QStringLiteral("Total registros"), u("—"), QStringLiteral("list-numbers"));
    kpiTotal_->setObjectName(QStringLiteral("kpiTotal"));
    cab->addKpi(kpiAbiertas_);
    cab->addKpi(kpiTotal_);
    // The group key "estado" is the one listar reads with c.filtro, so a choice here reaches
    // fetchCuentas.
    auto *filtro = new AppFilterDropdown(
        QStringLiteral("Estado"),
        QList<GrupoFiltro>{{.clave = QStringLiteral("estado"),
                            .titulo = QStringLiteral("ESTADO"),
                            .opciones = {{QStringLiteral("abierta"), QStringLiteral("Abierta")},
                                         {QStringLiteral("cerrada"), QStringLiteral("Cerrada")},
                                         {QStringLiteral("anulada"), QStringLiteral("Anulada")},
                                         {QStringLiteral("unida"), QStringLiteral("Unida")}},
                            .valorTodos = QString(),
                            .etiquetaTodos = QStringLiteral("Todas")}});
    filtro->setObjectName(QStringLiteral("filtroEstado"));
    filtro->setFixedWidth(220);
    agregarFiltro(filtro);
    setTextosError(&textosErrorRedOServidor);
    // Rows are keyed "cuenta_<id_cuenta_mesa>" and every row can be clicked.
    setLector({.celda = [this](const QJsonObject &o, int c) { return celda(o, c); },
               .id = [](const QJsonObject &o) { return QStringLiteral("cuenta_%1").arg(o.value(QStringLiteral("id_cuenta_mesa")).toInteger()); },
               .pulsable = [](const QJsonObject &) { return true; }});
    // Counts open accounts on the loaded page only; with 20 rows of which 3 are "abierta" and a
    // server total of 57, the cards read 3 and 57, and both show a dash on error.
    alCambiar([this](const EstadoLista<QJsonObject> &s) {
        int abiertas = 0;
        for (const QJsonObject &f : s.filas)
            abiertas += f.value(QStringLiteral("estado")).toString() == QStringLiteral("abierta") ? 1 : 0;
        kpiAbiertas_->setValue(s.error ? u("—") : QString::number(abiertas));
        kpiTotal_->setValue(s.error ? u("—") : QString::number(s.total));
    });
    alPulsarFila([this](const QJsonObject &cuenta) { verCuenta(cuenta); });
    // Table names are read with the first page, and again with later pages while they are missing.
    connect(this, &PantallaListaBase::cargado, this, [this] {
        // A failed zones request, or a business whose zones hold no tables, leaves the map empty,
        // so each later load asks again.
        if (mesas_.isEmpty())
            cargarMesas();
    });
    iniciar();
}

QCoro::Task<> HistorialCuentasMesaScreen::cargarMesas()
{
    // The guard is checked after the await because the screen may have been destroyed while the
    // request was pending.
    QPointer<HistorialCuentasMesaScreen> yo(this);
    const std::optional<QJsonArray> zonas = co_await SalonService::fetchZonas(restaurante::idNegocio(ambito_), true);
    if (!yo || !zonas)
        co_return;
    // Each entry is keyed by id_mesa and reads zone name, " · ", table name; the name goes through
    // toVariant so a numeric name such as 5 shows as "Terraza · 5".
    for (const QJsonValue &z : *zonas)
        for (const QJsonValue &m : z.toObject().value(QStringLiteral("mesas")).toArray())
            mesas_.insert(m.toObject().value(QStringLiteral("id_mesa")).toInteger(),
                          z.toObject().value(QStringLiteral("nombre")).toString() + u(" · ") + m.toObject().value(QStringLiteral("nombre")).toVariant().toString());
    // celda reads mesas_ at paint time, so a repaint is enough to show the names without reloading
    // the list.
    tabla()->viewport()->update();
}

// A numeric id_mesa gives the mapped name, or "#12" for table 12 before the map knows it; without
// one, only "domicilio" and "llevar" orders get their kind's label, followed by " · " and the
// receiver when that is not empty, and anything else shows "-".
QString HistorialCuentasMesaScreen::mesaOPedido(const QJsonObject &c, const QHash<qint64, QString> &mesas)
{
    const QJsonValue mesa = c.value(QStringLiteral("id_mesa"));
    if (mesa.isDouble())
        return mesas.value(mesa.toInteger(), QStringLiteral("#") + QString::number(mesa.toInteger()));
    const QString tipo = c.value(QStringLiteral("tipo_pedido")).toString();
    if (tipo != QStringLiteral("domicilio") && tipo != QStringLiteral("llevar"))
        return QStringLiteral("-");
    const QString receptor = c.value(QStringLiteral("nombre_receptor")).toString();
    return restaurante::etiquetaTipo(tipo) + (receptor.isEmpty() ? QString() : u(" · ") + receptor);
}

AppCelda HistorialCuentasMesaScreen::celda(const QJsonObject &o, int columna) const
{
    switch (columna) {
    case 0:
        return {.texto = QStringLiteral("#%1").arg(o.value(QStringLiteral("id_cuenta_mesa")).toInteger()), .color = &OrvaneColors::text3, .peso = 600};
    case 1:
        return {.texto = mesaOPedido(o, mesas_)};
    case 2: {
        const QString e = o.value(QStringLiteral("estado")).toString();
        // An unknown state falls back to its own text in text3.
        const auto par = estados().value(e, {e, &OrvaneColors::text3});
        return {.tipo = AppCelda::Tipo::insignia, .texto = par.first, .color = par.second};
    }
    case 3: {
        // A missing or non-numeric diner count shows "-".
        const QJsonValue c = o.value(QStringLiteral("comensales"));
        return {.tipo = AppCelda::Tipo::cifra, .texto = c.isDouble() ? QString::number(c.toInteger()) : QStringLiteral("-")};
    }
    case 4:
        return {.texto = restaurante::fechaHora(o.value(QStringLiteral("abierta_en")))};
    case 5:
        return {.texto = restaurante::fechaHora(o.value(QStringLiteral("cerrada_en")))};
    default: {
        // The account's amount as the server keeps it: its lines not voided and its delivery charge.
        const std::optional<Dinero> total = Dinero::desdeJson(o.value(QStringLiteral("total_parcial")));
        // A missing or unparseable total_parcial shows "-" rather than zero.
        return {.tipo = AppCelda::Tipo::cifra, .texto = total ? restaurante::dinero(*total) : QStringLiteral("-"), .peso = 600, .nombre = QStringLiteral("total")};
    }
    }
}

// Awaits the account page until it closes, then reloads so changes made there appear; the guard
// skips the reload if this screen is gone.
QCoro::Task<> HistorialCuentasMesaScreen::verCuenta(QJsonObject cuenta)
{
    QPointer<HistorialCuentasMesaScreen> yo(this);
    co_await restaurante::abrirPagina(this, new CuentaMesaScreen(ambito_, cuenta.value(QStringLiteral("id_cuenta_mesa")).toInteger()));
    if (yo)
        recargar();
}
