/*
 * Shrinks a line edit's font while the field is empty so its placeholder fits the width, and gives
 * back the stored font once text is typed or the hint fits; it runs again on every text change,
 * resize and font change of the field.
 */
#include "widgets/shared/pista_entera.h"

#include <QEvent>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

PistaEntera::PistaEntera(QLineEdit *campo, QFont fuente) : QObject(campo), campo_(campo), fuente_(std::move(fuente))
{
    // The height comes from the full font, so a shrunk hint never makes the field shorter.
    campo_->setMinimumHeight(QFontMetrics(fuente_).height() + 2);
    campo_->installEventFilter(this);
    connect(campo_, &QLineEdit::textChanged, this, &PistaEntera::ajustar);
    ajustar();
}

bool PistaEntera::eventFilter(QObject *o, QEvent *e)
{
    if (o == campo_ && (e->type() == QEvent::Resize || e->type() == QEvent::FontChange))
        ajustar();
    return false;
}

void PistaEntera::ajustar()
{
    if (ajustando_)
        return;
    QFont f = fuente_;
    if (campo_->text().isEmpty() && !campo_->placeholderText().isEmpty()) {
        // QLineEdit keeps 2 px at each side of its text, and one for the caret.
        const QMargins m = campo_->textMargins();
        const qreal disponible = campo_->width() - m.left() - m.right() - 2 * 2 - 1;
        const qreal ancho = QFontMetricsF(f).horizontalAdvance(campo_->placeholderText());
        if (disponible > 0 && ancho > disponible)
            f.setPointSizeF(std::max(1.0, std::floor(f.pointSizeF() * disponible / ancho * 10) / 10));
    }
    // An unchanged font skips setFont.
    if (campo_->font() == f)
        return;
    // setFont sends a FontChange back through eventFilter; the flag stops that call from running
    // ajustar again.
    ajustando_ = true;
    campo_->setFont(f);
    ajustando_ = false;
}
