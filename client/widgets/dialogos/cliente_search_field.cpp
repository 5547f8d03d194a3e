#include "widgets/dialogos/cliente_search_field.h"

#include <QEvent>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

#include "providers/ambito_raiz.h"
#include "theme/orvane_colors.h"
#include "providers/auth_provider.h"
#include "services/cliente_service.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/dialogos/cliente_modal.h"

namespace {
ConsultaLista consultaActivos(int porPagina)
{
    ConsultaLista c = ClienteService::consulta(porPagina);
    c.setFiltro(QStringLiteral("estado"), QStringLiteral("ACTIVOS"));
    c.setFiltro(QStringLiteral("saldo"), QString());
    return c;
}

QString texto(const QJsonObject &o, const QString &clave)
{
    const QJsonValue v = o.value(clave);
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    return {};
}
}

BuscadorCliente ClienteSearchField::buscador(AmbitoRaiz &ambito)
{
    QPointer<AmbitoRaiz> a(&ambito);
    return [a](const QString &hint, std::function<void(const QJsonObject &)> alElegir) -> QWidget * {
        return a ? new ClienteSearchField(*a, std::move(alElegir), hint) : nullptr;
    };
}

ClienteSearchField::ClienteSearchField(AmbitoRaiz &ambito, AlElegir onSelected, const QString &hint, QWidget *parent)
    : QWidget(parent), ambito_(&ambito), onSelected_(std::move(onSelected))
{
    setObjectName(QStringLiteral("clienteSearchField"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    campo_ = new AppSearchField(QString(), hint, QStringLiteral("magnifying-glass"), this);
    campo_->setObjectName(QStringLiteral("buscarCliente"));
    col->addWidget(campo_);
    lista_ = new ListaRemota<QJsonObject>(ambito, {.fuente = &ClienteService::listar, .consulta = consultaActivos(kPorPagina),
                                                   .espera = std::chrono::milliseconds(kEsperaMs)});
    lista_->setParent(this);
    connect(campo_, &AppSearchField::changed, this, &ClienteSearchField::alCambiarTexto);
    connect(lista_, &ListaRemotaBase::respondida, this, &ClienteSearchField::alCambiarLista);
}

ClienteSearchField::~ClienteSearchField()
{
    cerrarPanel();
}

QList<QJsonObject> ClienteSearchField::resultados() const
{
    return lista_->state().filas;
}

int ClienteSearchField::paginaActual() const
{
    return lista_->state().pagina;
}

bool ClienteSearchField::quedanPaginas() const
{
    return lista_->state().quedanPaginas();
}

bool ClienteSearchField::cargandoMas() const
{
    return lista_->state().cargandoMas;
}

int ClienteSearchField::anchoPanel(int anchoVentana)
{
    return std::clamp(anchoVentana - 24, 0, 420);
}

void ClienteSearchField::alCambiarTexto(const QString &t)
{
    // Blanks ask nothing; a search on its way is dropped.
    if (t.trimmed().isEmpty()) {
        lista_->reset();
        cerrarPanel();
        return;
    }
    lista_->buscar(t);
}

void ClienteSearchField::alCambiarLista()
{
    const EstadoLista<QJsonObject> &s = lista_->state();
    if (s.consulta.busqueda.trimmed().isEmpty())
        return;
    if (s.consulta.pagina > 1 && panel_) {
        const int desplazado = panel_->scrollArea()->verticalScrollBar()->value();
        mostrarPanel();
        panel_->scrollArea()->verticalScrollBar()->setValue(desplazado);
    } else {
        mostrarPanel();
    }
    emit resultadosCambiados();
}

void ClienteSearchField::mostrarPanel()
{
    cerrarPanel();
    QWidget *ventana = window();
    auto *p = new AppSearchResultsPanel(ventana);
    p->setObjectName(QStringLiteral("resultadosClientes"));
    p->setAncho(anchoPanel(ventana->width()));
    p->setMaxHeight(240);
    p->setEmptyText(QStringLiteral("No se encontraron resultados"));
    QPointer<ClienteSearchField> yo(this);
    const QList<QJsonObject> filas = resultados();
    p->setItems(int(filas.size()), [yo, filas](int i) -> QWidget * {
        const QJsonObject c = filas.at(i);
        auto *t = new AppSearchResultTile(QStringLiteral("user"), texto(c, QStringLiteral("nombre")),
                                          QStringLiteral("ID: ") + texto(c, QStringLiteral("identificacion")), [yo, c] {
                                              if (!yo)
                                                  return;
                                              // The panel goes later: this tap runs inside it.
                                              yo->cerrarPanel();
                                              yo->campo_->setText(QString());
                                              yo->lista_->reset();
                                              if (yo->onSelected_)
                                                  yo->onSelected_(c);
                                          });
        t->setObjectName(QStringLiteral("resultado_%1").arg(i));
        return t;
    });
    p->setLoadingMore(cargandoMas());
    auto *pie = new AppSearchFooterButton(QStringLiteral("REGISTRAR NUEVO CLIENTE"), [yo] {
        if (!yo)
            return;
        yo->cerrarPanel();
        yo->abrirNuevoCliente();
    });
    pie->setObjectName(QStringLiteral("registrarNuevoCliente"));
    p->setFooter(pie);
    connect(p->scrollArea()->verticalScrollBar(), &QScrollBar::valueChanged, this, &ClienteSearchField::alDesplazar);
    connect(p->scrollArea()->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ClienteSearchField::alDesplazar);
    panel_ = p;
    ventana->installEventFilter(this);
    p->adjustSize();
    ubicarPanel();
    p->show();
    p->raise();
}

void ClienteSearchField::ubicarPanel()
{
    if (!panel_)
        return;
    QWidget *ventana = window();
    // Top-right corner 8 below the field's bottom-right corner.
    const QPoint abajoDerecha = mapTo(ventana, QPoint(width(), height()));
    // The card sits inside the room kept for its shadow.
    const QMargins sombra = margenSombra(OrvaneElevation::e2);
    panel_->move(abajoDerecha.x() - panel_->width() + sombra.right(), abajoDerecha.y() + 8 - sombra.top());
}

void ClienteSearchField::cerrarPanel()
{
    if (panel_) {
        panel_->hide();
        panel_->deleteLater();
        panel_.clear();
    }
}

void ClienteSearchField::alDesplazar()
{
    if (!panel_)
        return;
    // Only a list that scrolls has an end to reach.
    QScrollBar *barra = panel_->scrollArea()->verticalScrollBar();
    if (barra->maximum() > 0 && barra->value() >= barra->maximum() - 60 && quedanPaginas() && !cargandoMas()) {
        lista_->siguientePagina();
        if (panel_)
            panel_->setLoadingMore(true);
    }
}

void ClienteSearchField::abrirNuevoCliente()
{
    if (!ambito_)
        return;
    QPointer<ClienteSearchField> yo(this);
    QPointer<AmbitoRaiz> ambito = ambito_;
    ClienteModal::show(this, [yo, ambito](const QJsonObject &cuerpo) {
        // The saved body has no id: the server's record is looked up by its identification.
        [](QPointer<ClienteSearchField> campo, QPointer<AmbitoRaiz> a, QString identificacion) -> QCoro::Task<> {
            const std::optional<QJsonObject> c = co_await ClienteSearchField::buscarClienteUnico(a, identificacion);
            if (c && campo && campo->onSelected_)
                campo->onSelected_(*c);
        }(yo, ambito, cuerpo.value(QStringLiteral("identificacion")).toString());
    }, *ambito_);
}

bool ClienteSearchField::eventFilter(QObject *o, QEvent *e)
{
    if (o == window() && (e->type() == QEvent::Resize || e->type() == QEvent::Move || e->type() == QEvent::LayoutRequest))
        ubicarPanel();
    return QWidget::eventFilter(o, e);
}

std::optional<QJsonObject> ClienteSearchField::coincidenciaExacta(const QList<QJsonObject> &filas, const QString &identificacion)
{
    const QString buscada = identificacion.trimmed();
    if (buscada.isEmpty())
        return std::nullopt;
    for (const QJsonObject &f : filas)
        if (texto(f, QStringLiteral("identificacion")).trimmed() == buscada)
            return f;
    return std::nullopt;
}

QCoro::Task<std::optional<QJsonObject>> ClienteSearchField::buscarClienteUnico(QPointer<AmbitoRaiz> ambito, QString identificacion)
{
    const std::optional<qint64> idNegocio = ambito ? ambito->auth().idNegocio() : std::nullopt;
    if (!idNegocio || identificacion.trimmed().isEmpty())
        co_return std::nullopt;
    // The server lists the exact identification first.
    ConsultaLista c = consultaActivos(5);
    c.busqueda = identificacion.trimmed();
    const PaginaLista p = co_await ClienteService::listar(*idNegocio, c);
    co_return coincidenciaExacta(lectura::objetos(p.items), identificacion);
}
