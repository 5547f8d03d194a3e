/*
 * Builds the list page as one vertical column: the header, an optional search bar, then a body
 * holding a row of extra views, a stack of four panels and the paginator. The stack's panels are
 * added in the order of the Cuerpo enum, so setCuerpo switches panels by using the enum's value as
 * the stack index. setCuerpo and setPaginacion both work out the paginator's visibility from the
 * stored body and page count, so either may be called first. Filters go into the search bar when
 * there is one; otherwise they go into a row that is created on first use.
 */
#include "widgets/shared/app_list_page.h"

#include <QPainter>
#include <QStackedLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "theme/app_theme.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_paginator.h"
#include "widgets/shared/app_text_field.h"

namespace {
constexpr int kRadio = 14;

// The table inside the card: the card's border and shadow around it, the rows inside the border.
class TarjetaTabla : public AppCard {
public:
    TarjetaTabla(AppTableView *tabla, QWidget *parent) : AppCard(QMargins(2, 2, 2, 4), parent)
    {
        setObjectName(QStringLiteral("tarjetaTabla"));
        // The table is rounded one pixel tighter than the card (13 against 14), so its rows fit
        // inside the card's rounded border.
        tabla->setRadio(kRadio - 1);
        contenido()->addWidget(tabla);
    }
};
}

AppListPage::AppListPage(Opciones op, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("appListPage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // The header always sits at index 0 of the column; agregarFiltro relies on this to insert its
    // filter row at index 1.
    cabecera_ = new AppPageHeader(op.titulo, op.subtitulo, this);
    col->addWidget(cabecera_);
    if (!op.busqueda.isEmpty()) {
        buscador_ = new AppSearchBar(op.busqueda, this);
        buscador_->setEspera(op.espera);
        // The bar's signal is forwarded unchanged as the page's own busqueda signal.
        connect(buscador_, &AppSearchBar::busqueda, this, &AppListPage::busqueda);
        col->addWidget(buscador_);
    }

    auto *cuerpo = new QWidget(this);
    auto *cc = new QVBoxLayout(cuerpo);
    cc->setContentsMargins(28, 20, 28, 20);
    cc->setSpacing(12);
    // This layout has no widget of its own: it is nested in the body's column above the stack, and
    // agregarSobreCuerpo adds views to it.
    sobreCuerpo_ = new QVBoxLayout;
    sobreCuerpo_->setContentsMargins(0, 0, 0, 0);
    sobreCuerpo_->setSpacing(8);
    cc->addLayout(sobreCuerpo_);

    auto *pilaCaja = new QWidget(cuerpo);
    pila_ = new QStackedLayout(pilaCaja);
    pila_->setContentsMargins(0, 0, 0, 0);
    // The skeleton and the panels keep their natural height at the top of the body.
    const auto arriba = [pilaCaja](QWidget *w) {
        auto *caja = new QWidget(pilaCaja);
        auto *l = new QVBoxLayout(caja);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(w);
        l->addStretch(1);
        return caja;
    };
    // An empty anchosEsqueleto falls back to a default of five column shares.
    esqueleto_ = new TableSkeleton(op.anchosEsqueleto.isEmpty() ? QList<int>{10, 20, 14, 12, 10} : op.anchosEsqueleto, 8, 48);
    esqueleto_->setObjectName(QStringLiteral("esqueleto"));
    // The retry button only re-emits reintentar; the page itself reloads nothing.
    error_ = new AppLoadErrorPanel([this] { emit reintentar(); });
    vacio_ = new AppEmptyState(op.iconoVacio, op.textoVacio, op.detalleVacio, op.accionVacio);
    tabla_ = new AppTableView;
    tabla_->setObjectName(QStringLiteral("tabla"));
    tarjeta_ = new TarjetaTabla(tabla_, pilaCaja);
    // The skeleton's rows only stand in while loading: a short window cuts them rather than the
    // page growing past it.
    QWidget *cajaEsqueleto = arriba(esqueleto_);
    cajaEsqueleto->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // The four panels must stay in the order of Cuerpo (cargando, error, vacio, tabla), because
    // setCuerpo uses int(cuerpo) as the stack index; reordering them would show the wrong panel.
    pila_->addWidget(cajaEsqueleto);
    pila_->addWidget(arriba(error_));
    pila_->addWidget(arriba(vacio_));
    // The card is as high as its rows, up to the room there is (then the rows scroll).
    pila_->addWidget(arriba(tarjeta_));
    // Stretch 1 gives the stack all the spare height of the body, which keeps the paginator at the
    // bottom.
    cc->addWidget(pilaCaja, 1);

    paginador_ = new AppPaginator(cuerpo);
    paginador_->setPerPage(op.porPagina);
    // Stays hidden until setCuerpo or setPaginacion finds the table showing with more than one
    // page.
    paginador_->hide();
    connect(paginador_, &AppPaginator::pageChanged, this, &AppListPage::paginaPedida);
    cc->addWidget(paginador_);
    col->addWidget(cuerpo, 1);

    // paintEvent reads the background colour from the current theme, so a theme change only needs
    // a repaint.
    alCambiarTema(this, [this] { update(); });
    // Starts on the skeleton; with totalPaginas_ still at 1, this also keeps the paginator hidden.
    setCuerpo(Cuerpo::cargando);
}

void AppListPage::agregarFiltro(QWidget *filtro)
{
    if (buscador_) {
        buscador_->addTrailing(filtro);
        return;
    }
    // Without a search bar the filters get a row of their own in its place (they were left out).
    if (!filaFiltros_) {
        auto *fila = new QWidget(this);
        fila->setObjectName(QStringLiteral("filaFiltros"));
        filaFiltros_ = new QHBoxLayout(fila);
        filaFiltros_->setContentsMargins(28, 14, 28, 0);
        filaFiltros_->setSpacing(8);
        filaFiltros_->addStretch(1);
        static_cast<QVBoxLayout *>(layout())->insertWidget(1, fila);
    }
    // Each filter goes just before the stretch, so filters appear in call order: with [A, B,
    // stretch] in the row, a third filter goes in at index 2.
    filaFiltros_->insertWidget(filaFiltros_->count() - 1, filtro);
}

void AppListPage::agregarSobreCuerpo(QWidget *vista)
{
    sobreCuerpo_->addWidget(vista);
}

void AppListPage::setCuerpo(Cuerpo cuerpo, const QString &error, const QString &tituloError)
{
    cuerpo_ = cuerpo;
    if (cuerpo == Cuerpo::error) {
        // Empty texts fall back to the default wording. The texts are only set for the error body,
        // so the panel keeps its last texts while another body shows.
        error_->setTitulo(tituloError.isEmpty() ? QStringLiteral("No se pudo cargar la información") : tituloError);
        error_->setDetalle(error.isEmpty() ? QStringLiteral("Verifica tu conexión e inténtalo de nuevo") : error);
    }
    pila_->setCurrentIndex(int(cuerpo));
    // For example, with totalPaginas_ at 3 the table body shows the paginator, while the same
    // count with the empty body hides it.
    paginador_->setVisible(cuerpo_ == Cuerpo::tabla && totalPaginas_ > 1);
}

void AppListPage::setPaginacion(int pagina, int totalPaginas, qint64 total)
{
    totalPaginas_ = totalPaginas;
    // When the table is not showing, the paginator is given 1 page while totalPaginas_ keeps the
    // real count; setPaginacion(2, 3, 137) during loading stores 3 but passes 1. The total is
    // narrowed to int.
    paginador_->setDatos(pagina, cuerpo_ == Cuerpo::tabla ? totalPaginas : 1, int(total));
    paginador_->setVisible(cuerpo_ == Cuerpo::tabla && totalPaginas_ > 1);
}

void AppListPage::paintEvent(QPaintEvent *)
{
    // Fills the whole page with the current theme's background on every paint.
    QPainter(this).fillRect(rect(), OrvaneColors::c().bg);
}
