/*
 * Builds the signed-in home panel: a scrolling column holding the pending-month banner, a
 * greeting, the business name and a three-column grid of shortcut cards. The constructor lays out
 * the fixed parts once and connects the auth notifier's `changed` signal to `pintar`, which
 * refills the labels and rebuilds the grid from `atajos()`, keeping only the sections
 * `seccionVisible` allows. A tap on a shortcut hands its section code to `alSeleccionar_`. When a
 * business id is known and the register provider is not already loading, the constructor also asks
 * it to load.
 */
#include "screens/home_panel_screen.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/caja_provider.h"
#include "providers/seccion_provider.h"
#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "widgets/caja/caja_panel.h"
#include "widgets/shared/app_button.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// A shortcut: the section's icon and label on a raised card.
OrvanePressable *atajo(const QString &codigo, const QString &modo, std::function<void(const QString &)> alSeleccionar,
                       QWidget *padre)
{
    auto *b = new OrvanePressable(padre);
    b->setObjectName(QStringLiteral("atajo_") + codigo);
    b->setRadio(14);
    b->setPadding(QMargins(18, 16, 18, 16));
    b->setMinimumHeight(64);
    // The shortcut draws no style-sheet background; the surface under it is painted by the
    // `Tarjeta` it is wrapped in (see `pintar`).
    b->setAttribute(Qt::WA_StyledBackground, false);
    auto *icono = new QLabel(b);
    icono->setFixedSize(36, 36);
    icono->setAlignment(Qt::AlignCenter);
    auto *texto = AppType::etiqueta(menu_navegacion::etiquetaDe(codigo, modo), AppTextStyle::title, nullptr, b);
    b->contenido()->setSpacing(12);
    b->contenido()->addWidget(icono);
    b->contenido()->addWidget(texto, 1);
    // The icon's pixmap and its tinted square read the current theme colours inside this callback,
    // so they follow a theme change instead of being fixed when the shortcut is created.
    alCambiarTema(icono, [icono, codigo] {
        icono->setPixmap(pixmapIcono(menu_navegacion::iconoDe(codigo), EstiloIcono::regular, 20, OrvaneColors::c().accent));
        icono->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(OrvaneColors::c().accentSoft.name()));
    });
    // The tap handler holds its own copy of the callback and of the section code.
    b->setOnTap([alSeleccionar, codigo] { alSeleccionar(codigo); });
    return b;
}

// The card behind each shortcut.
class Tarjeta : public QWidget {
public:
    explicit Tarjeta(QWidget *contenido, QWidget *padre) : QWidget(padre)
    {
        auto *l = new QVBoxLayout(this);
        // The bottom margin is one pixel larger than the others, matching the extra pixel the card
        // leaves below its border in `paintEvent`.
        l->setContentsMargins(1, 1, 1, 2);
        l->addWidget(contenido);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const OrvaneColors &c = OrvaneColors::c();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A half-pixel inset puts the 1-px pen on whole pixels; the bottom gives up 1.5 px so the
        // outline ends one pixel above the widget's edge.
        const QRectF caja = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5);
        p.setPen(QPen(c.borderSubtle, 1));
        p.setBrush(c.surface);
        p.drawRoundedRect(caja, 14, 14);
    }
};
}

const QStringList &HomePanelScreen::atajos()
{
    // The order here is the grid's order, filled row by row, three to a row.
    static const QStringList a{QStringLiteral("VENTAS"),   QStringLiteral("CLIENTES"),     QStringLiteral("PRODUCTOS"),
                               QStringLiteral("SERVICIOS"), QStringLiteral("SALON"),       QStringLiteral("ORDENES_SERVICIO"),
                               QStringLiteral("COTIZACIONES"), QStringLiteral("INVENTARIO"), QStringLiteral("COMPRAS"),
                               QStringLiteral("REPORTES")};
    return a;
}

HomePanelScreen::HomePanelScreen(AmbitoRaiz &ambito, std::function<void(const QString &)> alSeleccionar, QWidget *parent)
    : QWidget(parent), ambito_(ambito), alSeleccionar_(std::move(alSeleccionar))
{
    setObjectName(QStringLiteral("homePanelScreen"));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    raiz->addWidget(scroll);
    // The canvas gets no parent here; `setWidget` below makes the scroll area its owner.
    auto *lienzo = new QWidget;
    auto *col = new QVBoxLayout(lienzo);
    col->setContentsMargins(36, 32, 36, 32);
    col->setSpacing(0);
    scroll->setWidget(lienzo);

    // A month left to close blocks every opening of the register: said here first, with the close
    // for an administrator.
    col->addWidget(new BannerMesPendiente(ambito_, lienzo));
    saludo_ = AppType::etiqueta(QString(), AppTextStyle::pageTitle, nullptr, lienzo);
    saludo_->setObjectName(QStringLiteral("saludo"));
    col->addWidget(saludo_);
    col->addSpacing(6);
    negocio_ = AppType::etiqueta(QString(), AppTextStyle::bodyMuted, nullptr, lienzo);
    negocio_->setObjectName(QStringLiteral("negocioPanel"));
    col->addWidget(negocio_);
    col->addSpacing(28);
    col->addWidget(AppType::etiqueta(QStringLiteral("ACCESOS RÁPIDOS"), AppTextStyle::labelMuted, nullptr, lienzo));
    col->addSpacing(12);
    rejilla_ = new QWidget(lienzo);
    celdas_ = new QGridLayout(rejilla_);
    celdas_->setContentsMargins(0, 0, 0, 0);
    celdas_->setHorizontalSpacing(14);
    celdas_->setVerticalSpacing(14);
    col->addWidget(rejilla_);
    col->addStretch(1);

    // Any change in the session (signing in, switching business) redraws the greeting, the
    // business name and the shortcuts.
    connect(&ambito_.auth(), &NotificadorBase::changed, this, &HomePanelScreen::pintar);
    pintar();
    // The register state (and with it the pending month) as it is now.
    if (const std::optional<qint64> id = ambito_.auth().idNegocio(); id && !ambito_.caja().state().isLoading)
        ambito_.caja().cargar(*id);
}

void HomePanelScreen::pintar()
{
    // With no session, the labels and the grid keep whatever they showed before.
    const SesionActual &s = ambito_.auth().usuario();
    if (!s)
        return;
    saludo_->setText(saludo(s));
    negocio_->setText(s->nombreNegocio());
    negocio_->setVisible(!s->nombreNegocio().isEmpty());
    // The old cells are emptied first: `takeAt(0)` returns null once the grid is empty, and
    // deleting each item's widget removes the card together with the shortcut inside it.
    while (QLayoutItem *i = celdas_->takeAt(0)) {
        delete i->widget();
        delete i;
    }
    const QString modo = modoNegocio(s);
    int n = 0;
    for (const QString &codigo : atajos()) {
        if (!seccionVisible(s, codigo))
            continue;
        // The handler captures `this` rather than the callback, so `alSeleccionar_` is checked at
        // tap time; an empty callback makes the tap do nothing. The shortcut is created without a
        // parent and gets the card as its owner once the card's layout takes it.
        auto *b = atajo(codigo, modo, [this](const QString &c) {
            if (alSeleccionar_)
                alSeleccionar_(c);
        }, nullptr);
        // `n` counts only the shortcuts actually added, so hidden sections leave no gaps: the
        // fifth visible one (n = 4) goes to row 1, column 1.
        celdas_->addWidget(new Tarjeta(b, rejilla_), n / 3, n % 3);
        ++n;
    }
    // Equal stretch keeps all three columns the same width, even when the last row has fewer than
    // three cards.
    for (int c = 0; c < 3; ++c)
        celdas_->setColumnStretch(c, 1);
}

void HomePanelScreen::paintEvent(QPaintEvent *)
{
    // The panel fills its own background with the theme's page colour.
    QPainter(this).fillRect(rect(), OrvaneColors::c().bg);
}
