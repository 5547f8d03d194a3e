/*
 * Lists inventory adjustment documents in a paged, searchable table with KPI cards, a branch
 * filter and a modal detail. The screen sits on PantallaLista over a remote list named "ajustes".
 * The constructor wires the header, the KPI cards (refreshed from the list's stats on each
 * change), the cell reader and the row tap, then starts the list with its first query.
 * pintarFiltroSede keeps the branch filter and the optional SEDE column in step with the branch
 * state, and celda shifts column numbers when that column is hidden. A tapped row goes to
 * AjusteDetalleModal::show, which fetches the document and builds the detail from the local
 * helpers.
 */
#include "screens/ajuste_inventario_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/sede_provider.h"
#include "services/producto_service.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "widgets/dialogos/ajuste_inventario_modal.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "utils/fechas.h"

namespace {
// listaEn and the constructor both pass this name, so they refer to the same list.
const QString kLista = QStringLiteral("ajustes");
// This is the filter key for the branch. Its value is the branch id as decimal text, and empty
// text means all branches; pintarFiltroSede also reads it as the branch record's id field.
const QString kSede = QStringLiteral("id_sede");

ListaRemota<AjusteDocumento>::Config configLista()
{
    return {.fuente = &ProductoService::listarAjustes, .lector = &AjusteDocumento::fromJson,
            .consulta = ProductoService::consultaAjustes(), .espera = std::chrono::milliseconds(350)};
}

QFont fuenteCelda(int peso, qreal tam = 13.5)
{
    return AppType::fuente(QStringLiteral("Inter"), tam, peso);
}

// Picks the colour of a document's quantity cells: ENTRADA green, SALIDA red, and any other
// summary type the warning colour.
RolColor rolResumen(const QString &tipo)
{
    if (tipo == QStringLiteral("ENTRADA"))
        return &OrvaneColors::success;
    if (tipo == QStringLiteral("SALIDA"))
        return &OrvaneColors::danger;
    return &OrvaneColors::warning;
}

}

ListaRemota<AjusteDocumento> &AjusteInventarioScreen::listaEn(AmbitoRaiz &ambito)
{
    return ListaRemota<AjusteDocumento>::de(ambito, kLista, configLista());
}

// The SEDE column is inserted at index 4 only with several branches, giving nine columns instead
// of eight; celda relies on that position and on the eight-column count.
QList<AppTableColumn> AjusteInventarioScreen::columnas(bool multisede)
{
    QList<AppTableColumn> c = {{QStringLiteral("FECHA"), {}, 13}, {QStringLiteral("CÓDIGO"), {}, 10}, {QStringLiteral("MOTIVO"), {}, 16},
                               {QStringLiteral("USUARIO"), {}, 12}};
    if (multisede)
        c.append({QStringLiteral("SEDE"), {}, 12});
    c.append({QStringLiteral("ÍTEMS"), {}, 7, Qt::AlignRight});
    c.append({QStringLiteral("ENTRADA"), {}, 11, Qt::AlignRight});
    c.append({QStringLiteral("SALIDA"), {}, 11, Qt::AlignRight});
    c.append({QStringLiteral("VALOR"), {}, 12, Qt::AlignRight});
    return c;
}

// An absent date shows as "-".
QString AjusteInventarioScreen::fechaCorta(const std::optional<QDateTime> &fecha)
{
    return fecha ? fechas::textoFechaHora(*fecha) : QStringLiteral("-");
}

// Per-unit totals win when the stats hold them. Otherwise the single neto number gets a "+" only
// when positive: 5 shows "+" before its formatted value, while 0 and negatives get nothing added.
QString AjusteInventarioScreen::textoNeto(const QJsonObject &stats)
{
    if (stats.contains(QStringLiteral("neto_por_unidad")))
        return cantidad::cantidadesPorUnidad(cantidad::mapaPorUnidad(stats.value(QStringLiteral("neto_por_unidad"))), true);
    const double neto = lectura::numero(stats.value(QStringLiteral("neto")));
    return (neto > 0 ? QStringLiteral("+") : QString()) + cantidad::formatearCantidad(neto);
}

// Columns start without SEDE; pintarFiltroSede adds it when the branch state shows several
// branches.
AjusteInventarioScreen::AjusteInventarioScreen(AmbitoRaiz &ambito, QWidget *parent)
    : PantallaLista(ambito,
                    {.pagina = {.titulo = QStringLiteral("Ajustes de inventario"), .subtitulo = QStringLiteral("Registro de entradas y salidas manuales"),
                                .busqueda = QStringLiteral("Buscar ajustes por código, producto, motivo o usuario..."),
                                .iconoVacio = QStringLiteral("clipboard-text"), .textoVacio = QStringLiteral("No hay registros de ajustes"),
                                .espera = std::chrono::milliseconds(kEsperaBusquedaMs)},
                     .nombreLista = kLista,
                     .lista = configLista(),
                     .columnas = columnas(false)},
                    parent)
{
    setObjectName(QStringLiteral("ajusteInventarioScreen"));
    AppPageHeader *cabecera = pagina_->cabecera();
    // Only with the right to create adjustments.
    if (ambito_.auth().puede(QStringLiteral("AJUSTE_INVENTARIO"), QStringLiteral("crear"))) {
        auto *nuevo = AppButton::primary(QStringLiteral("Nuevo ajuste"), {.icono = QStringLiteral("plus"), .onPressed = [this] { abrirNuevoAjuste(); },
                                                                          .small = true});
        nuevo->setObjectName(QStringLiteral("nuevoAjuste"));
        cabecera->addAction(nuevo);
    }
    // The KPI cards start at zero or "-" until the list's first change fills them.
    kpiDocs_ = new AppKpiCard(QStringLiteral("Documentos"), QStringLiteral("0"), QStringLiteral("files"));
    kpiDocs_->setObjectName(QStringLiteral("kpiDocumentos"));
    kpiNeto_ = new AppKpiCard(QStringLiteral("Neto por unidad"), QStringLiteral("-"), QStringLiteral("scales"), 260);
    kpiNeto_->setObjectName(QStringLiteral("kpiNeto"));
    kpiValor_ = new AppKpiCard(QStringLiteral("Valor total (al costo)"), moneda::formatoMoneda(0), QStringLiteral("coins"), 240);
    kpiValor_->setObjectName(QStringLiteral("kpiValor"));
    cabecera->addKpi(kpiDocs_);
    cabecera->addKpi(kpiNeto_);
    cabecera->addKpi(kpiValor_);
    pagina_->buscador()->setObjectName(QStringLiteral("buscarAjustes"));
    pagina_->paginador()->setObjectName(QStringLiteral("paginadorAjustes"));
    pagina_->tabla()->setObjectName(QStringLiteral("tablaAjustes"));

    // The dropdown and the fixed label below both sit in the filter row, and pintarFiltroSede
    // shows at most one of them.
    filtroSede_ = new AppFilterDropdown(QStringLiteral("Todas las sedes"),
                                        QList<GrupoFiltro>{{.clave = kSede, .titulo = QStringLiteral("SEDE"),
                                                            .etiquetaTodos = QStringLiteral("Todas las sedes")}});
    filtroSede_->setObjectName(QStringLiteral("filtroSede"));
    filtroSede_->setToolTip(QStringLiteral("Filtrar por sede"));
    agregarFiltro(filtroSede_);
    sedeFija_ = AppType::etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::text3, this);
    sedeFija_->setObjectName(QStringLiteral("sedeFija"));
    sedeFija_->setContentsMargins(12, 8, 12, 8);
    pagina_->agregarFiltro(sedeFija_);

    // Row ids are built from idAjuste, and every row can be pressed.
    setLector({.celda = [this](const AjusteDocumento &d, int c) { return celda(d, c); },
               .id = [](const AjusteDocumento &d) { return QStringLiteral("ajuste_%1").arg(d.idAjuste); },
               .pulsable = [](const AjusteDocumento &) { return true; }});
    alPulsarFila([this](const AjusteDocumento &d) { AjusteDetalleModal::show(this, d.idAjuste); });
    // Runs on each list change. A missing document count reads as 0, and total_costo goes through
    // the money formatter.
    alCambiar([this](const EstadoLista<AjusteDocumento> &s) {
        kpiDocs_->setValue(cantidad::entero(lectura::entero(s.stats.value(QStringLiteral("documentos"))).value_or(0)));
        kpiNeto_->setValue(textoNeto(s.stats));
        kpiValor_->setValue(moneda::formatoMoneda(lectura::dinero(s.stats.value(QStringLiteral("total_costo")))));
    });
    // A change in branches can add or drop the SEDE column and the dropdown options, so the filter
    // is repainted.
    connect(&ambito_.sede(), &NotificadorBase::changed, this, &AjusteInventarioScreen::pintarFiltroSede);
    pintarFiltroSede();
    // A user bound to a branch sees that branch's documents only.
    ConsultaLista inicial = ProductoService::consultaAjustes();
    const SesionActual s = ambito_.auth().state();
    // Users who may choose start with all branches; a user who may not choose and has no branch
    // also starts unfiltered.
    if (!puedeElegirSede(s))
        if (const std::optional<qint64> sede = sedeUsuario(s))
            inicial.setFiltro(kSede, QString::number(*sede));
    iniciar(inicial);
}

// Reads the branch back from the list's current query, so it reflects the filter however it was
// set; empty text means no filter.
std::optional<qint64> AjusteInventarioScreen::idSedeFiltro() const
{
    const QString s = lista().consulta().filtro(kSede);
    return s.isEmpty() ? std::nullopt : std::optional<qint64>(s.toLongLong());
}

bool AjusteInventarioScreen::multisede() const
{
    return esMultisede(ambito_.sede().state());
}

// The list reloads only when the modal answers with a boolean true, and any other answer leaves it
// as is. The guard skips the reload if the screen was destroyed meanwhile.
QCoro::Task<> AjusteInventarioScreen::abrirNuevoAjuste()
{
    QPointer<AjusteInventarioScreen> yo(this);
    const QVariant r = co_await AjusteInventarioModal::show(this, ambito_);
    // The same page, search and filter.
    if (yo && r.typeId() == QMetaType::Bool && r.toBool())
        yo->recargar();
}

QCoro::Task<> AjusteInventarioScreen::cambiarSedeFiltro(std::optional<qint64> idSede)
{
    // Choosing the branch already in use does nothing. nullopt is written as empty text, which
    // idSedeFiltro reads back as no filter.
    if (idSede == idSedeFiltro())
        co_return;
    co_await lista().filtrar(kSede, idSede ? QString::number(*idSede) : QString());
}

void AjusteInventarioScreen::pintarFiltroSede()
{
    const SedeState &s = ambito_.sede().state();
    const bool varias = multisede();
    const bool elige = puedeElegirSede(ambito_.auth().state());
    // Shows the dropdown to users who may choose among several branches and the fixed label to
    // those who may not. Neither shows when there is a single branch.
    filtroSede_->setVisible(varias && elige);
    sedeFija_->setVisible(varias && !elige);
    OpcionesFiltro opciones;
    // Only active branches with a readable id become options.
    for (const QJsonObject &sede : s.activas())
        if (const auto id = lectura::entero(sede.value(QStringLiteral("id_sede"))))
            opciones.append({QString::number(*id), lectura::texto(sede.value(QStringLiteral("nombre")))});
    filtroSede_->setOptions(opciones);
    const std::optional<qint64> filtro = idSedeFiltro();
    // The label names the filtered branch, or all branches when there is no filter.
    sedeFija_->setText(filtro ? s.nombreSede(QJsonValue(*filtro)) : QStringLiteral("Todas las sedes"));
    // Columns are reset only when their count changes, so repaints with the same branch state
    // leave the model untouched.
    if (modelo()->columnas().size() != columnas(varias).size())
        modelo()->setColumnas(columnas(varias));
}

AppCelda AjusteInventarioScreen::celda(const AjusteDocumento &d, int columna) const
{
    // Without the branch column the later columns read one place on.
    const bool varias = modelo()->columnas().size() > columnas(false).size();
    // Without SEDE, view column 4 (ÍTEMS) reads case 5 and view column 7 (VALOR) reads case 8,
    // which falls to the default. With SEDE, view and case numbers match.
    if (!varias && columna >= 4)
        ++columna;
    // Entries and exits both take the document's summary colour rather than one of their own.
    const RolColor rol = rolResumen(d.tipoResumen);
    switch (columna) {
    case 0:
        return AppCelda::de(fechaCorta(d.fecha), 400, &OrvaneColors::text2);
    case 1:
        return AppCelda::de(d.codigoComercial, 700).llamada(QStringLiteral("codigo"));
    case 2:
        return AppCelda::de(d.motivo);
    case 3:
        return AppCelda::de(d.usuario, 400, &OrvaneColors::text3);
    case 4:
        return AppCelda::de(d.sede.value_or(QStringLiteral("-")), 400, &OrvaneColors::text3);
    case 5:
        return AppCelda::de(QString::number(d.numLineas));
    case 6:
        return AppCelda::de(cantidad::cantidadesPorUnidad(d.entradasPorUnidad), 600, rol, 12.5).llamada(QStringLiteral("entrada"));
    case 7:
        return AppCelda::de(cantidad::cantidadesPorUnidad(d.salidasPorUnidad), 600, rol, 12.5).llamada(QStringLiteral("salida"));
    default:
        return AppCelda::cifra(moneda::formatoMoneda(d.totalCosto), &OrvaneColors::accent, true);
    }
}

// ---------------------------------------------------------------- detail

namespace {
// Builds a label-value row; empty values show "-", and long ones wrap, right-aligned.
QWidget *infoRow(const QString &etiqueta, const QString &valor)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 3, 0, 3);
    h->addWidget(AppType::etiqueta(etiqueta, AppTextStyle::body, &OrvaneColors::text3));
    h->addStretch(1);
    auto *v = AppType::etiqueta(valor.isEmpty() ? QStringLiteral("-") : valor, AppTextStyle::body, &OrvaneColors::text1);
    v->setFont(fuenteCelda(600));
    v->setAlignment(Qt::AlignRight);
    v->setWordWrap(true);
    h->addWidget(v, 2);
    return w;
}

// Builds a caption tinted in the given colour role, with a background at alpha 26 and a border at
// alpha 77 of the same colour. RolColor is a member pointer into the palette, read with .*.
QWidget *chip(const QString &texto, RolColor rol)
{
    auto *l = AppType::etiqueta(texto, AppTextStyle::caption, rol);
    l->setFont(fuenteCelda(600, 12.5));
    const QColor c = OrvaneColors::c().*rol;
    l->setStyleSheet(QStringLiteral("background-color: rgba(%1,%2,%3,26); border: 1px solid rgba(%1,%2,%3,77); border-radius: 8px; padding: 4px 10px;")
                         .arg(c.red()).arg(c.green()).arg(c.blue()));
    return l;
}

QLabel *titulo(const QString &t)
{
    auto *l = AppType::etiqueta(t, AppTextStyle::caption, &OrvaneColors::text3);
    l->setFont(fuenteCelda(700, 11.5));
    l->setContentsMargins(0, 10, 0, 4);
    return l;
}

QFrame *divisor()
{
    auto *d = new QFrame;
    d->setFixedHeight(1);
    d->setStyleSheet(QStringLiteral("background-color: %1;").arg(OrvaneColors::c().borderSubtle.name()));
    return d;
}

// Built once and shared by every detail table.
const QList<AppTableColumn> &columnasDetalle()
{
    static const QList<AppTableColumn> c = {
        {QStringLiteral("PRODUCTO"), {}, 26}, {QStringLiteral("TIPO"), {}, 9},
        {QStringLiteral("CANTIDAD"), {}, 11, Qt::AlignRight}, {QStringLiteral("ANTES"), {}, 9, Qt::AlignRight},
        {QStringLiteral("DESPUÉS"), {}, 9, Qt::AlignRight}, {QStringLiteral("COSTO UNIT."), {}, 12, Qt::AlignRight},
        {QStringLiteral("VALOR"), {}, 12, Qt::AlignRight}};
    return c;
}

QWidget *tablaLineas(const AjusteDocumento &d)
{
    // A document with no lines shows a fixed-height message instead of the table.
    if (d.lineas.isEmpty()) {
        auto *vacio = AppType::etiqueta(QStringLiteral("Sin líneas registradas"), AppTextStyle::bodyMuted);
        vacio->setObjectName(QStringLiteral("sinLineas"));
        vacio->setAlignment(Qt::AlignCenter);
        vacio->setFixedHeight(100);
        return vacio;
    }
    auto *card = new AppCard(QMargins(2, 2, 2, 4));
    card->setObjectName(QStringLiteral("lineasAjuste"));
    const QString motivoDocumento = d.motivo;
    // The cell reader captures the document's reason by value, and every row gets the same id.
    auto *modelo = new ModeloFilas<AjusteDetalleLinea>(
        columnasDetalle(),
        {.celda = [motivoDocumento](const AjusteDetalleLinea &l, int columna) -> AppCelda {
             switch (columna) {
             case 0: {
                 // A line with no reason of its own, or an empty one, shows the document's reason.
                 const QString motivo = l.motivo && !l.motivo->isEmpty() ? *l.motivo : motivoDocumento;
                 return AppCelda::de(l.producto, 700).conDetalle(QStringLiteral("Ref: ") + l.referencia + QStringLiteral(" · ") + motivo);
             }
             case 1: {
                 // Any movement type other than ENTRADA shows as an exit.
                 const bool entra = l.tipoMovimiento == QStringLiteral("ENTRADA");
                 return AppCelda::de(entra ? QStringLiteral("Entrada") : QStringLiteral("Salida"), 600,
                                     entra ? &OrvaneColors::success : &OrvaneColors::danger);
             }
             case 2:
                 return AppCelda::de(cantidad::formatearCantidad(l.cantidad) + QLatin1Char(' ') + l.unidad);
             case 3:
                 // Stock before and after show "-" when the line lacks them.
                 return AppCelda::de(l.stockAnterior ? cantidad::formatearCantidad(*l.stockAnterior) : QStringLiteral("-"), 400,
                                     &OrvaneColors::text2);
             case 4:
                 return AppCelda::de(l.stockResultante ? cantidad::formatearCantidad(*l.stockResultante) : QStringLiteral("-"), 600);
             case 5:
                 return AppCelda::cifra(moneda::formatoMoneda(l.costoUnitario));
             default:
                 return AppCelda::cifra(moneda::formatoMoneda(l.costoDelAjuste), &OrvaneColors::accent, true);
             }
         },
         .id = [](const AjusteDetalleLinea &) { return QStringLiteral("lineaAjuste"); }},
        card);
    modelo->setFilas(d.lineas);
    auto *vista = new AppTableView(card);
    vista->setObjectName(QStringLiteral("tablaLineasAjuste"));
    vista->setAltoFilas(60);
    // The view is sized to its content at 60 px per row.
    vista->setAjustarAlContenido(true);
    vista->setModel(modelo);
    card->contenido()->addWidget(vista);
    auto *totales = new QWidget;
    totales->setObjectName(QStringLiteral("totalesAjuste"));
    auto *h = new QHBoxLayout(totales);
    h->setContentsMargins(20, 12, 20, 12);
    // The total label uses d.numLineas as the document reports it, not the size of lineas.
    auto *t = AppType::etiqueta(QStringLiteral("TOTAL (%1 líneas)").arg(d.numLineas), AppTextStyle::body, &OrvaneColors::accent);
    t->setObjectName(QStringLiteral("textoTotal"));
    t->setFont(fuenteCelda(700));
    h->addWidget(t);
    h->addStretch(1);
    auto *v2 = AppType::etiqueta(moneda::formatoMoneda(d.totalCosto), AppTextStyle::body, &OrvaneColors::accent);
    v2->setFont(fuenteCelda(800, 18));
    h->addWidget(v2);
    card->contenido()->addWidget(divisor());
    card->contenido()->addWidget(totales);
    return card;
}
}

namespace AjusteDetalleModal {
// Shows a loading modal, fetches the document, then replaces the loader with the detail or with an
// unavailable message. The loader is started without awaiting and is closed from here once the
// fetch returns.
QCoro::Task<> show(QWidget *contexto, qint64 idAjuste)
{
    QPointer<QWidget> ctx(contexto);
    auto *espera = new QWidget;
    espera->setObjectName(QStringLiteral("esperaDetalle"));
    auto *l = new QVBoxLayout(espera);
    l->setContentsMargins(0, 24, 0, 24);
    l->addWidget(new AppLoader(28), 0, Qt::AlignCenter);
    QPointer<QWidget> pe(espera);
    // Shown without waiting for it to close: it closes when the document arrives.
    QCoro::Task<QVariant> cargando = AppModal::show(contexto, QStringLiteral("Cargando ajuste"), espera,
                                                    {.barrierDismissible = false, .width = 240});
    const std::optional<AjusteDocumento> d = co_await ProductoService::fetchAjusteDetalle(idAjuste);
    // If the context widget is gone, nothing more is shown.
    if (!ctx)
        co_return;
    // The loader may already be gone, so it is closed only through its guard.
    if (pe)
        AppModal::cerrar(pe, {});
    // Awaiting the loader's task lets it finish closing before the next modal opens on the same
    // context.
    co_await std::move(cargando);
    if (!ctx)
        co_return;
    // Any empty fetch result gets the same message and no detail.
    if (!d) {
        auto *texto = AppType::etiqueta(QStringLiteral("No se pudo cargar el detalle de este ajuste. Puede que ya no exista o no pertenezca a este negocio."),
                                        AppTextStyle::body, &OrvaneColors::text2);
        texto->setWordWrap(true);
        co_await AppModal::show(ctx, QStringLiteral("Ajuste no disponible"), texto, {.width = 420});
        co_return;
    }
    co_await mostrarDetalle(ctx, *d);
}

// Builds the detail body top to bottom: summary badge, general information, summary chips and the
// line table. It is shown with the code as title and the date and user as subtitle.
QCoro::Task<> mostrarDetalle(QWidget *contexto, AjusteDocumento d)
{
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("detalleAjuste"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    AppStatusBadge *badge = nullptr;
    // Matches rolResumen's split: ENTRADA success, SALIDA error, and anything else shown as Mixto.
    if (d.tipoResumen == QStringLiteral("ENTRADA"))
        badge = new AppStatusBadge(QStringLiteral("Entrada"), AppStatusBadge::Kind::success);
    else if (d.tipoResumen == QStringLiteral("SALIDA"))
        badge = new AppStatusBadge(QStringLiteral("Salida"), AppStatusBadge::Kind::error);
    else
        badge = new AppStatusBadge(QStringLiteral("Mixto"), AppStatusBadge::Kind::warning);
    badge->setObjectName(QStringLiteral("resumen"));
    col->addWidget(badge, 0, Qt::AlignLeft);
    col->addWidget(titulo(QStringLiteral("INFORMACIÓN GENERAL")));
    col->addWidget(infoRow(QStringLiteral("Fecha"), AjusteInventarioScreen::fechaCorta(d.fecha)));
    col->addWidget(infoRow(QStringLiteral("Usuario"), d.usuario));
    // Branch, mode and observations appear only when present, and an empty observation is skipped
    // too.
    if (d.sede)
        col->addWidget(infoRow(QStringLiteral("Sede"), *d.sede));
    // Mode "conteo" reads as a physical count; any other value reads as a +/- movement.
    if (d.modo)
        col->addWidget(infoRow(QStringLiteral("Modo"), *d.modo == QStringLiteral("conteo") ? QStringLiteral("Conteo físico")
                                                                                           : QStringLiteral("Movimiento +/-")));
    col->addWidget(infoRow(QStringLiteral("Motivo"), d.motivo));
    if (d.observaciones && !d.observaciones->isEmpty())
        col->addWidget(infoRow(QStringLiteral("Observaciones"), *d.observaciones));
    col->addSpacing(8);
    col->addWidget(divisor());
    col->addWidget(titulo(QStringLiteral("RESUMEN")));
    auto *chips = new QWidget;
    chips->setObjectName(QStringLiteral("chipsResumen"));
    auto *hc = new QHBoxLayout(chips);
    hc->setContentsMargins(0, 0, 0, 0);
    hc->setSpacing(8);
    // The entry and exit chips appear only when their per-unit maps are not empty; the count and
    // value chips always show.
    hc->addWidget(chip(cantidad::conteo(d.numLineas, QStringLiteral("producto")), &OrvaneColors::text2));
    if (!d.entradasPorUnidad.isEmpty())
        hc->addWidget(chip(QStringLiteral("Entradas: ") + cantidad::cantidadesPorUnidad(d.entradasPorUnidad), &OrvaneColors::success));
    if (!d.salidasPorUnidad.isEmpty())
        hc->addWidget(chip(QStringLiteral("Salidas: ") + cantidad::cantidadesPorUnidad(d.salidasPorUnidad), &OrvaneColors::danger));
    hc->addWidget(chip(moneda::formatoMoneda(d.totalCosto), &OrvaneColors::accent));
    hc->addStretch(1);
    col->addWidget(chips);
    col->addSpacing(8);
    col->addWidget(divisor());
    col->addWidget(titulo(QStringLiteral("PRODUCTOS AJUSTADOS")));
    col->addWidget(tablaLineas(d));
    co_await AppModal::show(contexto, d.codigoComercial, cuerpo,
                            {.subtitle = AjusteInventarioScreen::fechaCorta(d.fecha) + QStringLiteral(" · ") + d.usuario, .width = 720});
}
}
