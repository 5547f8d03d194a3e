/*
 * Builds a radio-style choice card on top of AppOpcion. It holds a round mark, a title and an
 * optional description in a row. The mark reads the card's selection state when it paints. The
 * card sets its accessible name and repaints its children whenever the selection changes, and it
 * draws its own box.
 */
#include "widgets/shared/app_opcion_radio.h"

#include "theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The round mark at the card's left: a ring, with a dot while its card is chosen.
class MarcaRadio : public QWidget {
public:
    explicit MarcaRadio(AppOpcion *opcion) : QWidget(opcion), opcion_(opcion)
    {
        setFixedSize(18, 18);
        // Clicks pass through the mark to the card, so they reach AppOpcion's release handler.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const OrvaneColors &c = OrvaneColors::c();
        const bool sel = opcion_->seleccionada();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset 1 px so the 1.5 px ring fits inside the 18 × 18 widget. The chosen dot is 9 px
        // across, centred in the ring.
        const QRectF aro = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(sel ? c.accent : c.borderStrong, 1.5));
        p.setBrush(c.surface);
        p.drawEllipse(aro);
        if (sel) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.accent);
            p.drawEllipse(aro.center(), 4.5, 4.5);
        }
    }

private:
    AppOpcion *opcion_;
};
}

AppOpcionRadio::AppOpcionRadio(const QString &etiqueta, const QString &descripcion, std::function<void()> alElegir, QWidget *parent)
    : AppOpcion(std::move(alElegir), parent), etiqueta_(etiqueta)
{
    auto *fila = new QHBoxLayout(this);
    fila->setContentsMargins(12, 10, 12, 10);
    fila->setSpacing(10);
    // The mark sits at the top, so it stays level with the first line when the title wraps.
    fila->addWidget(new MarcaRadio(this), 0, Qt::AlignTop);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    auto *titulo = AppType::etiqueta(etiqueta, AppTextStyle::body, &OrvaneColors::text1, this);
    titulo->setWordWrap(true);
    // The labels are transparent to the mouse for the same reason as the mark: a click anywhere on
    // the card must reach AppOpcion.
    titulo->setAttribute(Qt::WA_TransparentForMouseEvents);
    textos->addWidget(titulo);
    // With an empty description no caption is added, and the title stands alone.
    if (!descripcion.isEmpty()) {
        auto *d = AppType::etiqueta(descripcion, AppTextStyle::caption, &OrvaneColors::text3, this);
        d->setObjectName(QStringLiteral("descripcion"));
        d->setWordWrap(true);
        d->setAttribute(Qt::WA_TransparentForMouseEvents);
        textos->addWidget(d);
    }
    fila->addLayout(textos, 1);
    // Called once here because sel_ starts false and setSeleccionada skips equal values, so this
    // sets the initial accessible name.
    alCambiarSeleccion();
}

void AppOpcionRadio::alCambiarSeleccion()
{
    setAccessibleName(seleccionada() ? etiqueta_ + QStringLiteral(", seleccionado") : etiqueta_);
    // The mark draws from seleccionada() but gets no event of its own, so every child is told to
    // repaint.
    for (QWidget *w : findChildren<QWidget *>())
        w->update();
}

void AppOpcionRadio::paintEvent(QPaintEvent *)
{
    const OrvaneColors &c = OrvaneColors::c();
    const bool sel = seleccionada();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    // Same box as pintarCaja with a 1.5 px selected outline, but the fill is the accent at 8 %
    // opacity and the corners are 10 px.
    p.setPen(QPen(sel ? c.accent : (hasFocus() ? c.borderStrong : c.border), sel ? 1.5 : 1));
    p.setBrush(sel ? conOpacidad(c.accent, 0.08) : c.surface);
    p.drawRoundedRect(r, 10, 10);
}
