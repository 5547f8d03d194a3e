#include "screens/compras_buscador.h"

#include "providers/ambito_raiz.h"
#include "theme/orvane_colors.h"
#include "widgets/shared/app_text_field.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

ComprasBuscador::ComprasBuscador(AmbitoRaiz &ambito, Config config, QWidget *parent) : QWidget(parent), config_(std::move(config))
{
    setObjectName(QStringLiteral("buscador_") + config_.nombre);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    campo_ = new AppSearchField(config_.etiqueta, config_.hint, config_.icono, this);
    campo_->setObjectName(QStringLiteral("campo_") + config_.nombre);
    col->addWidget(campo_);
    ConsultaLista c = config_.consulta;
    c.porPagina = kPorPagina;
    lista_ = new ListaRemota<QJsonObject>(ambito, {.fuente = config_.fuente, .consulta = c, .espera = std::chrono::milliseconds(300)});
    lista_->setParent(this);
    connect(campo_, &AppSearchField::changed, this, &ComprasBuscador::alCambiarTexto);
    connect(lista_, &ListaRemotaBase::respondida, this, &ComprasBuscador::alCambiarLista);
}

ComprasBuscador::~ComprasBuscador()
{
    cerrarPanel();
}

void ComprasBuscador::alCambiarTexto(const QString &t)
{
    if (campo_->lineEdit()->isReadOnly())
        return;
    if (t.trimmed().isEmpty()) {
        lista_->reset();
        cerrarPanel();
        return;
    }
    lista_->buscar(t);
}

void ComprasBuscador::alCambiarLista()
{
    const EstadoLista<QJsonObject> &s = lista_->state();
    if (s.consulta.busqueda.trimmed().isEmpty())
        return;
    if (config_.alRecibir)
        config_.alRecibir(s.filas);
    const int desplazado = panel_ && s.consulta.pagina > 1 ? panel_->scrollArea()->verticalScrollBar()->value() : 0;
    mostrarPanel();
    if (panel_ && desplazado > 0)
        panel_->scrollArea()->verticalScrollBar()->setValue(desplazado);
    emit resultadosCambiados();
}

void ComprasBuscador::mostrarPanel()
{
    cerrarPanel();
    emit panelAbierto();
    QWidget *ventana = window();
    auto *p = new AppSearchResultsPanel(ventana);
    p->setObjectName(QStringLiteral("resultados_") + config_.nombre);
    p->setAncho(440);
    p->setMaxHeight(300);
    p->setEmptyText(QStringLiteral("No se encontraron resultados"));
    QPointer<ComprasBuscador> yo(this);
    const QList<QJsonObject> filas = resultados();
    p->setItems(int(filas.size()), [yo, filas](int i) -> QWidget * {
        const QJsonObject o = filas.at(i);
        auto *t = new AppSearchResultTile(yo->config_.iconoFila, yo->config_.titulo(o), yo->config_.subtitulo(o), [yo, o] {
            if (!yo)
                return;
            yo->cerrarPanel();
            if (yo->config_.alElegir)
                yo->config_.alElegir(o);
        });
        t->setObjectName(QStringLiteral("resultado_%1").arg(i));
        return t;
    });
    p->setLoadingMore(lista_->state().cargandoMas);
    auto *pie = new AppSearchFooterButton(QStringLiteral("REGISTRAR NUEVO ") + config_.pie, [yo] {
        if (!yo)
            return;
        yo->cerrarPanel();
        if (yo->config_.alNuevo)
            yo->config_.alNuevo();
    });
    pie->setObjectName(QStringLiteral("nuevo_") + config_.nombre);
    p->setFooter(pie);
    connect(p->scrollArea()->verticalScrollBar(), &QScrollBar::valueChanged, this, &ComprasBuscador::alDesplazar);
    connect(p->scrollArea()->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ComprasBuscador::alDesplazar);
    panel_ = p;
    ventana->installEventFilter(this);
    p->adjustSize();
    ubicarPanel();
    p->show();
    p->raise();
}

void ComprasBuscador::ubicarPanel()
{
    if (!panel_)
        return;
    QWidget *ventana = window();
    // The panel's top-left 80 px below the field's top-left.
    const QPoint origen = mapTo(ventana, QPoint(0, 0));
    const QMargins sombra = margenSombra(OrvaneElevation::e2);
    panel_->move(origen.x() - sombra.left(), origen.y() + 80 - sombra.top());
}

void ComprasBuscador::cerrarPanel()
{
    if (panel_) {
        panel_->hide();
        panel_->deleteLater();
        panel_.clear();
    }
}

void ComprasBuscador::alDesplazar()
{
    if (!panel_)
        return;
    QScrollBar *barra = panel_->scrollArea()->verticalScrollBar();
    const EstadoLista<QJsonObject> &s = lista_->state();
    if (barra->maximum() > 0 && barra->value() >= barra->maximum() - 60 && s.quedanPaginas() && !s.cargandoMas) {
        lista_->siguientePagina();
        if (panel_)
            panel_->setLoadingMore(true);
    }
}

bool ComprasBuscador::eventFilter(QObject *o, QEvent *e)
{
    if (o == window() && (e->type() == QEvent::Resize || e->type() == QEvent::Move || e->type() == QEvent::LayoutRequest))
        ubicarPanel();
    return QWidget::eventFilter(o, e);
}
