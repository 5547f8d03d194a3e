#include "widgets/shared/cliente_search_field.h"

#include <QEvent>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "providers/ambito_raiz.h"
#include "theme/orvane_colors.h"
#include "providers/auth_provider.h"
#include "services/cliente_service.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/cliente_modal.h"

namespace {
// The rows of an answer: its `clientes` when it is an object holding a list; none otherwise.
QList<QJsonObject> filasDe(const std::optional<QJsonValue> &r)
{
    QList<QJsonObject> out;
    if (!r || !r->isObject())
        return out;
    const QJsonValue v = r->toObject().value(QStringLiteral("clientes"));
    if (!v.isArray())
        return out;
    for (const QJsonValue &f : v.toArray())
        if (f.isObject())
            out.append(f.toObject());
    return out;
}

// `total_pages` when it is a number (its whole part), else 1.
int paginasDe(const std::optional<QJsonValue> &r)
{
    if (!r || !r->isObject())
        return 1;
    const QJsonValue v = r->toObject().value(QStringLiteral("total_pages"));
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return 1;
    return int(std::clamp(std::trunc(v.toDouble()), -1e9, 1e9));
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

ClienteSearchField::ClienteSearchField(AmbitoRaiz &ambito, AlElegir onSelected, const QString &hint, QWidget *parent)
    : QWidget(parent), ambito_(&ambito), onSelected_(std::move(onSelected))
{
    setObjectName(QStringLiteral("clienteSearchField"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    campo_ = new AppSearchField(QString(), hint, QStringLiteral("magnifying-glass"), this);
    campo_->setObjectName(QStringLiteral("buscarCliente"));
    col->addWidget(campo_);
    espera_ = new QTimer(this);
    espera_->setSingleShot(true);
    espera_->setInterval(kEsperaMs);
    connect(campo_, &AppSearchField::changed, this, &ClienteSearchField::alCambiarTexto);
    connect(espera_, &QTimer::timeout, this, [this] { buscar(campo_->text()); });
}

ClienteSearchField::~ClienteSearchField()
{
    espera_->stop();
    cerrarPanel();
}

int ClienteSearchField::anchoPanel(int anchoVentana)
{
    return std::clamp(anchoVentana - 24, 0, 420);
}

void ClienteSearchField::alCambiarTexto(const QString &)
{
    espera_->start();
}

QCoro::Task<> ClienteSearchField::buscar(QString texto)
{
    if (texto.trimmed().isEmpty()) {
        cerrarPanel();
        co_return;
    }
    const std::optional<qint64> idNegocio = ambito_ ? ambito_->auth().idNegocio() : std::nullopt;
    if (!idNegocio)
        co_return;
    ultimaBusqueda_ = texto;
    QPointer<ClienteSearchField> yo(this);
    const std::optional<QJsonValue> r = co_await ClienteService::fetchClientes(*idNegocio, QStringLiteral("ACTIVOS"), kPorPagina, 1, texto);
    if (!yo)
        co_return;
    yo->resultados_ = filasDe(r);
    yo->pagina_ = 1;
    yo->quedan_ = paginasDe(r) > 1;
    yo->cargandoMas_ = false;
    yo->mostrarPanel();
    emit yo->resultadosCambiados();
}

QCoro::Task<> ClienteSearchField::siguientePagina()
{
    const std::optional<qint64> idNegocio = ambito_ ? ambito_->auth().idNegocio() : std::nullopt;
    if (!idNegocio)
        co_return;
    cargandoMas_ = true;
    if (panel_)
        panel_->setLoadingMore(true);
    QPointer<ClienteSearchField> yo(this);
    const int pagina = pagina_ + 1;
    const std::optional<QJsonValue> r =
        co_await ClienteService::fetchClientes(*idNegocio, QStringLiteral("ACTIVOS"), kPorPagina, pagina, ultimaBusqueda_);
    if (!yo)
        co_return;
    yo->resultados_ += filasDe(r);
    yo->pagina_ = pagina;
    yo->quedan_ = pagina < paginasDe(r);
    yo->cargandoMas_ = false;
    if (yo->panel_) {
        const int desplazado = yo->panel_->scrollArea()->verticalScrollBar()->value();
        yo->mostrarPanel();
        yo->panel_->scrollArea()->verticalScrollBar()->setValue(desplazado);
    }
    emit yo->resultadosCambiados();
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
    const QList<QJsonObject> filas = resultados_;
    p->setItems(int(filas.size()), [yo, filas](int i) -> QWidget * {
        const QJsonObject c = filas.at(i);
        auto *t = new AppSearchResultTile(QStringLiteral("user"), texto(c, QStringLiteral("nombre")),
                                          QStringLiteral("ID: ") + texto(c, QStringLiteral("identificacion")), [yo, c] {
                                              if (!yo)
                                                  return;
                                              // The panel goes later: this tap runs inside it.
                                              yo->cerrarPanel();
                                              yo->campo_->setText(QString());
                                              yo->espera_->stop();
                                              if (yo->onSelected_)
                                                  yo->onSelected_(c);
                                          });
        t->setObjectName(QStringLiteral("resultado_%1").arg(i));
        return t;
    });
    p->setLoadingMore(cargandoMas_);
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
    if (barra->maximum() > 0 && barra->value() >= barra->maximum() - 60 && quedan_ && !cargandoMas_)
        siguientePagina();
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

QCoro::Task<std::optional<QJsonObject>> ClienteSearchField::buscarClienteUnico(QPointer<AmbitoRaiz> ambito, QString texto)
{
    const std::optional<qint64> idNegocio = ambito ? ambito->auth().idNegocio() : std::nullopt;
    if (!idNegocio)
        co_return std::nullopt;
    const std::optional<QJsonValue> r = co_await ClienteService::fetchClientes(*idNegocio, QStringLiteral("ACTIVOS"), 5, 1, texto);
    const QList<QJsonObject> filas = filasDe(r);
    if (filas.isEmpty())
        co_return std::nullopt;
    co_return filas.first();
}
