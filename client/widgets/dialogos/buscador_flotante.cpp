/*
 * Drives a type-ahead field over its own ListaRemota. Text changes start searches, and each answer
 * rebuilds a floating results panel that is a child of the window rather than of the field.
 * Scrolling that panel near its end asks for the next page. The panel is never reused:
 * mostrarPanel closes any open one and builds a fresh one from the list's current rows, carrying
 * the old scroll over only when a later page arrived. Key presses in the field and move and resize
 * events of the window are filtered here, so the panel can act on keys and follow the window.
 */
#include "widgets/dialogos/buscador_flotante.h"

#include "providers/ambito_raiz.h"
#include "widgets/shared/app_text_field.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

BuscadorFlotante::BuscadorFlotante(AmbitoRaiz &ambito, const QString &etiqueta, const QString &hint, const QString &icono,
                                   ListaRemota<QJsonObject>::Config lista, Panel panel, QWidget *parent)
    : QWidget(parent), opcionesPanel_(std::move(panel))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    campo_ = new AppSearchField(etiqueta, hint, icono, this);
    col->addWidget(campo_);
    lista_ = new ListaRemota<QJsonObject>(ambito, std::move(lista));
    // Parenting the list to the field deletes it with the field, since it was created without a
    // parent.
    lista_->setParent(this);
    connect(campo_, &AppSearchField::changed, this, &BuscadorFlotante::alCambiarTexto);
    // The filter sees each key before the line edit does, so eventFilter can take Down, Enter and
    // Escape for the panel.
    campo_->lineEdit()->installEventFilter(this);
    connect(lista_, &ListaRemotaBase::respondida, this, &BuscadorFlotante::alCambiarLista);
}

BuscadorFlotante::~BuscadorFlotante()
{
    // The panel's parent is the window, not this field, so without this close it would outlive the
    // field.
    cerrarPanel();
}

void BuscadorFlotante::alCambiarTexto(const QString &t)
{
    // A read-only field never searches, even when its text is set from code.
    if (campo_->lineEdit()->isReadOnly())
        return;
    // Blanks ask nothing; a search on its way is dropped.
    if (t.trimmed().isEmpty()) {
        lista_->reset();
        cerrarPanel();
        return;
    }
    lista_->buscar(t);
}

void BuscadorFlotante::alCambiarLista()
{
    const EstadoLista<QJsonObject> &s = lista_->state();
    // A state whose query is blank shows nothing, so the panel stays closed after a blank text.
    if (s.consulta.busqueda.trimmed().isEmpty())
        return;
    alRecibir(s.filas);
    // The scroll is read before mostrarPanel replaces the panel. For example, page 2 arrives with
    // the bar at 480: the new panel is set back to 480. A first page always opens at the top.
    const int desplazado = panel_ && s.consulta.pagina > 1 ? panel_->scrollArea()->verticalScrollBar()->value() : 0;
    mostrarPanel();
    if (panel_ && desplazado > 0)
        panel_->scrollArea()->verticalScrollBar()->setValue(desplazado);
    emit resultadosCambiados();
}

void BuscadorFlotante::mostrarPanel()
{
    cerrarPanel();
    emit panelAbierto();
    QWidget *ventana = window();
    auto *p = new AppSearchResultsPanel(ventana);
    p->setObjectName(opcionesPanel_.nombre);
    p->setAncho(anchoPanel());
    p->setMaxHeight(opcionesPanel_.altoMaximo);
    p->setEmptyText(QStringLiteral("No se encontraron resultados"));
    QPointer<BuscadorFlotante> yo(this);
    const QList<QJsonObject> filas = resultados();
    // The rows are copied into the builder; if the field is gone by the time a row is built, a
    // blank widget stands in for it.
    p->setItems(int(filas.size()), [yo, filas](int i) -> QWidget * { return yo ? yo->fila(i, filas.at(i)) : new QWidget; });
    p->setLoadingMore(lista_->state().cargandoMas);
    // The footer closes the panel before running the subclass's action, so that action starts with
    // no panel open.
    auto *pie = new AppSearchFooterButton(opcionesPanel_.pie, [yo] {
        if (!yo)
            return;
        yo->cerrarPanel();
        yo->alPulsarPie();
    });
    pie->setObjectName(opcionesPanel_.nombrePie);
    p->setFooter(pie);
    // rangeChanged also runs the end check when rows are added or the panel resizes, not only when
    // the user scrolls.
    connect(p->scrollArea()->verticalScrollBar(), &QScrollBar::valueChanged, this, &BuscadorFlotante::alDesplazar);
    connect(p->scrollArea()->verticalScrollBar(), &QScrollBar::rangeChanged, this, &BuscadorFlotante::alDesplazar);
    panel_ = p;
    ventana->installEventFilter(this);
    // The panel is sized to its rows before it is placed and shown.
    p->adjustSize();
    ubicarPanel();
    p->show();
    p->raise();
}

void BuscadorFlotante::ubicarPanel()
{
    if (panel_)
        panel_->move(posicionPanel());
}

void BuscadorFlotante::cerrarPanel()
{
    if (panel_) {
        panel_->hide();
        // deleteLater, not delete, because the footer's callback calls this from inside the panel
        // itself.
        panel_->deleteLater();
        panel_.clear();
    }
}

void BuscadorFlotante::alDesplazar()
{
    if (!panel_)
        return;
    // Only a list that scrolls has an end to reach.
    QScrollBar *barra = panel_->scrollArea()->verticalScrollBar();
    const EstadoLista<QJsonObject> &s = lista_->state();
    // Example: maximum 400 and value 340 are within 60 px of the end, so the next page is asked
    // for. The cargandoMas check keeps a second request from starting while one is out.
    if (barra->maximum() > 0 && barra->value() >= barra->maximum() - 60 && s.quedanPaginas() && !s.cargandoMas) {
        lista_->siguientePagina();
        if (panel_)
            panel_->setLoadingMore(true);
    }
}

bool BuscadorFlotante::eventFilter(QObject *o, QEvent *e)
{
    if (o == campo_->lineEdit() && e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        // Down and Enter pick from the panel; Escape closes it (and only it).
        if (panel_ && AppSearchResultTile::atenderTecla(panel_, k))
            return true;
        if (panel_ && k->key() == Qt::Key_Escape) {
            cerrarPanel();
            return true;
        }
        // Enter on a search still on its way picks nothing, and is not the dialog's action either.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !campo_->text().trimmed().isEmpty())
            return true;
    }
    // Repositioning on the window's move, resize and layout changes keeps the panel attached to
    // the field.
    if (o == window() && (e->type() == QEvent::Resize || e->type() == QEvent::Move || e->type() == QEvent::LayoutRequest))
        ubicarPanel();
    return QWidget::eventFilter(o, e);
}
