#include "widgets/dialogos/municipio_search_field.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QKeyEvent>
#include <QTimer>

#include "utils/reloj.h"
#include <QVBoxLayout>

#include "services/resultado_servicio.h"
#include "services/tarifas_ica_service.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_text_field.h"

MunicipioSearchField::MunicipioSearchField(const QString &caption, const QString &textoInicial,
                                           std::function<void(const QJsonObject &)> onSelected, QWidget *parent)
    : QWidget(parent), onSelected_(std::move(onSelected))
{
    setObjectName(QStringLiteral("municipioSearchField"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    campo_ = new AppSearchField(caption, QStringLiteral("Escribe el nombre del municipio..."), QStringLiteral("map-pin"), this);
    campo_->setIsSet(false);
    campo_->setText(textoInicial);
    campo_->lineEdit()->setCursorPosition(0);   // a long name shows from its start
    col->addWidget(campo_);
    espera_ = new Espera(std::chrono::milliseconds(kEsperaMs), this);
    connect(espera_, &Espera::vencida, this, [this] { buscar(pendiente_); });
    connect(campo_, &AppSearchField::changed, this, &MunicipioSearchField::alCambiar);
    campo_->lineEdit()->installEventFilter(this);
    installEventFilter(this);
}

MunicipioSearchField::~MunicipioSearchField()
{
    espera_->cancelar();
    cerrarPanel();
}

QString MunicipioSearchField::text() const
{
    return campo_->text();
}

AppSearchResultsPanel *MunicipioSearchField::panel() const
{
    return capa_ && capa_->isVisible() ? panel_.data() : nullptr;
}

void MunicipioSearchField::alCambiar(const QString &texto)
{
    espera_->cancelar();
    if (texto.trimmed().size() >= 2) {
        pendiente_ = texto;
        espera_->reiniciar();
        return;
    }
    cerrarPanel();
}

QCoro::Task<> MunicipioSearchField::buscar(QString texto)
{
    QPointer<MunicipioSearchField> yo(this);
    const int n = ++consulta_;
    buscando_ = true;
    if (panel())
        mostrarPanel();
    const QList<QJsonObject> r = co_await TarifasIcaService::fetchMunicipios(texto);
    // A later search already went out: this answer is stale.
    if (!yo || n != yo->consulta_)
        co_return;
    yo->resultados_ = r;
    yo->buscando_ = false;
    yo->mostrarPanel();
}

void MunicipioSearchField::mostrarPanel()
{
    cerrarPanel();
    QWidget *ventana = window();
    if (!ventana)
        return;
    // A transparent holder in the window so the panel floats over every sibling.
    auto *capa = new QWidget(ventana);
    capa->setObjectName(QStringLiteral("capaMunicipios"));
    capa->setAttribute(Qt::WA_TranslucentBackground);
    auto *l = new QVBoxLayout(capa);
    l->setContentsMargins(0, 0, 0, 0);
    auto *panel = new AppSearchResultsPanel(capa);
    panel->setObjectName(QStringLiteral("panelMunicipios"));
    panel->setMaxHeight(300);
    panel->setEmptyText(buscando_ ? QStringLiteral("Buscando...") : QStringLiteral("Sin municipios con ese nombre"));
    QPointer<MunicipioSearchField> yo(this);
    const QList<QJsonObject> filas = resultados_;
    panel->setItems(int(filas.size()), [yo, filas](int i) -> QWidget * {
        const QJsonObject m = filas.at(i);
        auto *t = new AppSearchResultTile(
            QStringLiteral("map-pin"), lectura::texto(m.value(QStringLiteral("municipio"))),
            QStringLiteral("Depto. ") + lectura::texto(m.value(QStringLiteral("departamento"))) + QStringLiteral(" · Código DANE ") +
                lectura::texto(m.value(QStringLiteral("codigo"))),
            [yo, m] {
                if (yo)
                    yo->elegir(m);
            });
        t->setObjectName(QStringLiteral("municipio_") + lectura::texto(m.value(QStringLiteral("codigo"))));
        return t;
    });
    l->addWidget(panel);
    capa_ = capa;
    panel_ = panel;
    ventana->installEventFilter(this);
    ubicarPanel();
    capa->show();
    capa->raise();
}

void MunicipioSearchField::ubicarPanel()
{
    if (!capa_)
        return;
    QWidget *ventana = capa_->parentWidget();
    const int ancho = width() > 0 ? width() : 300;
    const int alto = campo_->height() > 0 ? campo_->height() : 48;
    // The panel's card is drawn inside its shadow margins: the card, not the shadow, lines up
    // with the field.
    const QMargins m = margenSombra(OrvaneElevation::e2);
    if (panel_)
        panel_->setAncho(ancho);
    capa_->setFixedWidth(ancho + m.left() + m.right());
    capa_->adjustSize();
    capa_->move(campo_->mapTo(ventana, QPoint(0, alto + 6)) - QPoint(m.left(), m.top()));
}

void MunicipioSearchField::cerrarPanel()
{
    if (capa_) {
        capa_->hide();
        capa_->deleteLater();
    }
    capa_ = nullptr;
    panel_ = nullptr;
}

void MunicipioSearchField::elegir(const QJsonObject &municipio)
{
    espera_->cancelar();
    campo_->setText(lectura::texto(municipio.value(QStringLiteral("municipio"))) + QStringLiteral(" (") +
                    lectura::texto(municipio.value(QStringLiteral("departamento"))) + QStringLiteral(")"));
    campo_->lineEdit()->setCursorPosition(0);
    cerrarPanel();
    campo_->lineEdit()->clearFocus();
    if (onSelected_)
        onSelected_(municipio);
}

bool MunicipioSearchField::eventFilter(QObject *o, QEvent *e)
{
    if (o == campo_->lineEdit() && e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        // Down and Enter pick from the panel; Escape closes it (and only it).
        if (panel_ && AppSearchResultTile::atenderTecla(panel_, k))
            return true;
        if (capa_ && k->key() == Qt::Key_Escape) {
            cerrarPanel();
            return true;
        }
        // Enter while the list is open picks from it or does nothing: it never saves the form.
        if (capa_ && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter))
            return true;
    }
    if (o == campo_->lineEdit() && e->type() == QEvent::FocusOut) {
        // A click in the panel (its list may take the focus) lets the row's tap through; focus
        // anywhere else closes the panel without choosing.
        QPointer<MunicipioSearchField> yo(this);
        QTimer::singleShot(0, this, [yo] {
            if (!yo || yo->campo_->lineEdit()->hasFocus())
                return;
            QWidget *f = QApplication::focusWidget();
            if (f && yo->capa_ && yo->capa_->isAncestorOf(f))
                return;
            yo->cerrarPanel();
        });
    } else if (capa_ && (e->type() == QEvent::Resize || e->type() == QEvent::Move) && (o == this || o == window())) {
        ubicarPanel();
    }
    return QWidget::eventFilter(o, e);
}
