/*
 * Catalogue pane for document screens: a search bar, an optional fractionable-only chip, and a
 * card whose stack shows loading, an error, an empty state or a paged product list. It keeps no
 * data of its own: everything comes from the shared list VentasScreen::catalogoEn(ambito_). The
 * panel sends it searches (debounced by espera_), filter toggles and page requests, and repaints
 * from its state on every change. A picked row emits elegida; a barcode match emits escaneado,
 * either from the Enter lookup in alEnviar or from a match carried in the list's response.
 * setActivo gates both signals.
 */
#include "screens/panel_catalogo_documento.h"

#include "models/item_catalogo.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "screens/ventas_screen.h"
#include "services/catalogo_service.h"
#include "services/producto_service.h"
#include "theme/app_loader.h"
#include "utils/modo_negocio.h"
#include "utils/reloj.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/estado_vacio_productos.h"
#include "widgets/dialogos/producto_modal.h"
#include "widgets/shared/orvane_toast.h"
#include "widgets/ventas/catalogo_pos_vista.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

PanelCatalogoDocumento::PanelCatalogoDocumento(AmbitoRaiz &ambito, QWidget *parent) : QWidget(parent), ambito_(ambito)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    buscador_ = new AppSearchBar(QStringLiteral("Buscar producto o servicio, o escanear código de barras..."), this);
    buscador_->setObjectName(QStringLiteral("buscarCatalogo"));
    // The retail-only chip, with its name or, on a narrow pane, its icon alone (see ajustarChip).
    const auto alternarFraccionables = [this] {
        // The filter counts as on when its value is "1", so each press toggles it between "1" and
        // empty.
        VentasScreen::ListaCatalogo &l = VentasScreen::catalogoEn(ambito_);
        const bool activo = l.state().consulta.filtro(CatalogoService::kFiltroFraccionables) == QLatin1String("1");
        l.filtrar(CatalogoService::kFiltroFraccionables, activo ? QString() : QStringLiteral("1"));
    };
    // The chip exists only when visiblePorModoNegocio allows PRODUCTOS for the signed-in business
    // mode.
    conChip_ = visiblePorModoNegocio(QStringLiteral("PRODUCTOS"), ambito_.auth().modoNegocio());
    chip_ = AppButton::secondary(QStringLiteral("SOLO FRACCIONABLES"), {.icono = QStringLiteral("scissors"), .onPressed = alternarFraccionables, .small = true});
    chip_->setObjectName(QStringLiteral("soloFraccionables"));
    chip_->setVisible(conChip_);
    // Same action with the icon alone; it starts hidden, and ajustarChip swaps the two chips.
    chipCorto_ = AppButton::secondary(QString(), {.icono = QStringLiteral("scissors"), .onPressed = alternarFraccionables, .small = true});
    chipCorto_->setObjectName(QStringLiteral("soloFraccionablesCorto"));
    chipCorto_->setToolTip(QStringLiteral("Solo fraccionables"));
    chipCorto_->setAccessibleName(QStringLiteral("SOLO FRACCIONABLES"));
    chipCorto_->hide();
    buscador_->addTrailing(chip_);
    buscador_->addTrailing(chipCorto_);
    // Without the chip there is no filter, so ajustarChip never runs and cannot show a chip hidden
    // by mode.
    if (conChip_)
        buscador_->lineEdit()->installEventFilter(this);
    col->addWidget(buscador_);
    espera_ = new Espera(std::chrono::milliseconds(kEsperaBusquedaMs), this);
    // Each change restarts the wait; the search runs only when kEsperaBusquedaMs pass without
    // typing.
    connect(buscador_, &AppSearchBar::changed, this, [this](const QString &) { espera_->reiniciar(); });
    connect(buscador_->lineEdit(), &QLineEdit::returnPressed, this, [this] { alEnviar(); });
    connect(espera_, &Espera::vencida, this, [this] { VentasScreen::catalogoEn(ambito_).buscarYa(buscador_->text().trimmed()); });

    auto *tarjeta = new AppCard(QMargins(0, 6, 0, 6), this);
    pila_ = new QStackedWidget(tarjeta);
    cargandoVista_ = new QWidget(pila_);
    auto *cl = new QVBoxLayout(cargandoVista_);
    cl->addStretch(1);
    cl->addWidget(new AppLoader(28, {}, cargandoVista_), 0, Qt::AlignHCenter);
    cl->addStretch(1);
    error_ = new AppLoadErrorPanel([this] { VentasScreen::catalogoEn(ambito_).reintentar(); }, QStringLiteral("No se pudo cargar el catálogo"),
                                   QStringLiteral("Revisa tu conexión e inténtalo de nuevo."), pila_);
    error_->setObjectName(QStringLiteral("errorCatalogo"));
    paginaLista_ = new QWidget(pila_);
    auto *pl = new QVBoxLayout(paginaLista_);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(0);
    modelo_ = new ModeloCatalogoPos(this);
    lista_ = new ListaCatalogoPos(modelo_, paginaLista_);
    // Picks are ignored while the panel is inactive.
    connect(lista_, &ListaCatalogoPos::elegida, this, [this](const ItemCatalogo &e) {
        if (activo_)
            emit elegida(e.json);
    });
    pl->addWidget(lista_, 1);
    paginador_ = new PaginadorCompacto(paginaLista_);
    connect(paginador_, &PaginadorCompacto::paginaPedida, this, [this](int p) {
        VentasScreen::ListaCatalogo &l = VentasScreen::catalogoEn(ambito_);
        // Keeps the page between 1 and totalPaginas, counting 0 pages as 1: asking for page 7 of 5
        // loads page 5.
        l.irAPagina(std::clamp(p, 1, std::max(1, l.state().totalPaginas)));
    });
    pl->addWidget(paginador_);
    pila_->addWidget(cargandoVista_);
    pila_->addWidget(error_);
    pila_->addWidget(paginaLista_);
    tarjeta->contenido()->addWidget(pila_);
    col->addWidget(tarjeta, 1);

    VentasScreen::ListaCatalogo &lista = VentasScreen::catalogoEn(ambito_);
    connect(&lista, &NotificadorBase::changed, this, &PanelCatalogoDocumento::pintar);
    // Each response is checked for a barcode match in alResponder.
    connect(&lista, &ListaRemotaBase::respondida, this, &PanelCatalogoDocumento::alResponder);
    pintar();
}

bool PanelCatalogoDocumento::eventFilter(QObject *o, QEvent *e)
{
    if (o == buscador_->lineEdit() && e->type() == QEvent::Resize)
        ajustarChip();
    return QWidget::eventFilter(o, e);
}

void PanelCatalogoDocumento::ajustarChip()
{
    // The box keeps room for the first words of its hint; where the chip's name would take it, the
    // chip shows its icon alone (its name in the tooltip).
    AppButton *visible = chipCorto_->isVisibleTo(this) ? chipCorto_ : chip_;
    // The width the box would have with the full chip: box 300 + short chip 32 − full chip 180 =
    // 152. If the hint's first words need 170 px, the short chip is used.
    const int resto = buscador_->lineEdit()->width() + visible->width() - chip_->sizeHint().width();
    const bool corto = resto < buscador_->lineEdit()->fontMetrics().horizontalAdvance(QStringLiteral("Buscar producto o servicio"));
    chip_->setVisible(!corto);
    chipCorto_->setVisible(corto);
}

void PanelCatalogoDocumento::setCargando(bool cargando)
{
    // While set, the loading view is shown whatever the list's state.
    cargando_ = cargando;
    pintar();
}

void PanelCatalogoDocumento::setActivo(bool activo)
{
    activo_ = activo;
    // Only the search box is disabled; elegida and escaneado are blocked by the activo_ checks.
    buscador_->setEnabled(activo);
}

void PanelCatalogoDocumento::limpiar()
{
    // Cancelling the pending wait keeps an older text from running a search after the box is
    // cleared.
    espera_->cancelar();
    buscador_->setText(QString());
    VentasScreen::catalogoEn(ambito_).buscarYa(QString());
}

QCoro::Task<> PanelCatalogoDocumento::buscar(QString texto)
{
    espera_->cancelar();
    buscador_->setText(texto);
    // Waits until the shared list has run the search for this text.
    co_await VentasScreen::catalogoEn(ambito_).buscarYa(texto);
}

QString PanelCatalogoDocumento::estado() const
{
    QWidget *actual = pila_->currentWidget();
    if (actual == cargandoVista_)
        return QStringLiteral("cargando");
    if (actual == error_)
        return QStringLiteral("error");
    // Any other page is the empty state built by pintar.
    return actual == paginaLista_ ? QStringLiteral("lista") : QStringLiteral("vacio");
}

QCoro::Task<> PanelCatalogoDocumento::alEnviar()
{
    const QString codigo = buscador_->text().trimmed();
    const std::optional<qint64> id = ambito_.auth().idNegocio();
    // Does nothing when the text is empty, there is no business id, or the panel is inactive.
    if (codigo.isEmpty() || !id || !activo_)
        co_return;
    // The panel may be destroyed during the lookup, so after the await it is reached only through
    // yo.
    QPointer<PanelCatalogoDocumento> yo(this);
    const std::optional<FichaProducto> p = co_await ProductoService::buscarPorCodigoBarras(*id, codigo);
    if (!yo || !p)
        co_return;
    // Cancels the wait so that the scanned code does not also run as a text search.
    yo->espera_->cancelar();
    emit yo->escaneado(p->json);
}

QCoro::Task<> PanelCatalogoDocumento::nuevoProducto()
{
    QPointer<PanelCatalogoDocumento> yo(this);
    const std::optional<QJsonObject> guardado = co_await ProductoModal::abrir(this, ambito_);
    if (!yo || !guardado)
        co_return;
    // Searches for the saved product's name so it appears in the list; yo is checked again after
    // this second await.
    co_await yo->buscar(guardado->value(QStringLiteral("nombre")).toString());
    if (yo)
        OrvaneToast::success(yo, QStringLiteral("Producto registrado"));
}

void PanelCatalogoDocumento::alResponder()
{
    const VentasScreen::ListaCatalogo::Estado &s = VentasScreen::catalogoEn(ambito_).state();
    const QJsonValue hit = s.cuerpo.value(QStringLiteral("coincidencia_barras"));
    // A match counts only when the response belongs to the non-empty text still in the box, so a
    // late response for an older text emits nothing.
    if (activo_ && hit.isObject() && !s.consulta.busqueda.isEmpty() && s.consulta.busqueda == buscador_->text().trimmed())
        emit escaneado(hit.toObject());
}

void PanelCatalogoDocumento::pintar()
{
    const VentasScreen::ListaCatalogo::Estado &s = VentasScreen::catalogoEn(ambito_).state();
    QWidget *mostrar = nullptr;
    // The loading view covers only a first load with no rows: a reload that still has rows keeps
    // the list on screen.
    if (cargando_ || (s.cargando && s.filas.isEmpty())) {
        mostrar = cargandoVista_;
    } else if (s.error) {
        mostrar = error_;
    } else if (s.filas.isEmpty()) {
        // The empty state is rebuilt each time with the current text and filter, and the previous
        // one is removed and deleted later.
        if (vacio_) {
            pila_->removeWidget(vacio_);
            vacio_->deleteLater();
        }
        const bool fraccionables = s.consulta.filtro(CatalogoService::kFiltroFraccionables) == QLatin1String("1");
        vacio_ = new EstadoVacioProductos(buscador_->text(), fraccionables, [this] { nuevoProducto(); }, pila_);
        pila_->addWidget(vacio_);
        mostrar = vacio_;
    } else {
        // The model gets the page only when the rows differ, so repaints with the same rows leave
        // it as it is.
        if (modelo_->items() != s.filas)
            modelo_->setPagina(s.filas, true);
        paginador_->setDatos(s.pagina, s.totalPaginas, s.total);
        // The pager shows only when there is more than one page.
        paginador_->setVisible(s.totalPaginas > 1);
        mostrar = paginaLista_;
    }
    if (pila_->currentWidget() != mostrar)
        pila_->setCurrentWidget(mostrar);
}
