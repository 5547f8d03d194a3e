/*
 * Builds the pieces the access pages share. lienzo fills a page with a frameless scroll area and
 * returns the canvas to lay out. ojo returns an icon button that toggles masking on several
 * password fields at once. Insignia paints an icon inside a rounded square of the accent's soft
 * tint.
 */
#include "widgets/pagina_acceso.h"

#include "theme/app_theme.h"

#include "widgets/shared/app_button.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_text_field.h"

#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace pagina_acceso {

QWidget *lienzo(QWidget *pagina, bool sinBarraHorizontal)
{
    auto *raiz = new QVBoxLayout(pagina);
    raiz->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(pagina);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    // With widgetResizable the canvas follows the viewport's size, so the page's layout decides
    // the width.
    scroll->setWidgetResizable(true);
    if (sinBarraHorizontal)
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    raiz->addWidget(scroll);
    auto *lienzo = new QWidget;
    scroll->setWidget(lienzo);
    return lienzo;
}

OrvanePressable *ojo(const QString &nombre, const QString &tooltip, QList<AppTextField *> campos)
{
    auto *b = OrvanePressable::botonIcono({.icono = QStringLiteral("eye-slash"), .tam = 17, .color = &OrvaneColors::text3,
                                           .tinte = &OrvaneColors::text2, .radio = 6, .padding = 2, .tooltip = tooltip});
    b->setObjectName(nombre);
    // Held by QPointer so that a field deleted before a tap is skipped instead of used.
    QList<QPointer<AppTextField>> vigilados;
    for (AppTextField *c : campos)
        vigilados << c;
    // The shared flag lives in the copied lambda and keeps its state between taps. true means
    // hidden, which matches the fields at first.
    auto oculto = std::make_shared<bool>(true);
    b->setOnTap([b, vigilados, oculto] {
        *oculto = !*oculto;
        for (const QPointer<AppTextField> &f : vigilados) {
            if (!f)
                continue;
            // The focus is noted before setObscureText and given back afterwards, so the field
            // being typed in keeps it.
            const bool foco = f->editor() && f->editor()->hasFocus();
            f->setObscureText(*oculto);
            if (foco && f->editor())
                f->editor()->setFocus();
        }
        // The icon is found as a child of the button: eye-slash while hidden, eye while shown.
        if (auto *i = b->findChild<AppIconView *>())
            i->setIcono(*oculto ? QStringLiteral("eye-slash") : QStringLiteral("eye"));
    });
    return b;
}

Insignia::Insignia(const QString &icono, int lado, qreal radio, qreal tamIcono, QWidget *padre)
    : QWidget(padre), icono_(icono), radio_(radio), tamIcono_(tamIcono)
{
    setFixedSize(lado, lado);
}

void Insignia::paintEvent(QPaintEvent *)
{
    const OrvaneColors &c = OrvaneColors::c();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.accentSoft);
    p.drawRoundedRect(QRectF(rect()), radio_, radio_);
    pintarIcono(p, QRectF(rect()), icono_, EstiloIcono::regular, tamIcono_, c.accent);
}
}
