#pragma once
// Motion rules: durations that honour the reduced-motion setting, entry animations and page changes.
//
//   anim->setDuration(AppMotion::of(240));          // 0 under reduced motion
//   AppFadeSlide::animar(panel, 0);                 // a panel or card entering
//   AppStaggeredItem::animar(fila, indice);         // a list row entering after index × 25 ms
//   AppPageTransition::mostrar(pila, pagina);       // every navigation: 280 ms fade and slide
//
// Reduced motion comes from the platform (Windows: client-area animations off) or from the
// environment variable ORVANE_REDUCED_MOTION=1; tests force it with AppMotion::fijarReduccion(true).
#include <QEasingCurve>
#include <optional>

class QStackedWidget;
class QWidget;

namespace AppMotion {
// True when the platform asks to disable animations.
bool reduce();
// Zero when reduce() is true, else `ms`.
int of(int ms);
// step × min(index, 10).
int stagger(int index, int stepMs = 60);
// Forces the reduced-motion flag (tests); std::nullopt returns to the platform's value.
void fijarReduccion(std::optional<bool> forzado);
// The cubic curve (0.16, 1, 0.3, 1) used by entries, presses and toasts.
QEasingCurve curvaSuave();
// The standard curve (0.4, 0, 0.2, 1).
QEasingCurve curvaEstandar();
}

namespace AppFadeSlide {
// Entry of a panel: 380 ms ease-out, opacity 0 → 1 and a rise from `fraccionAltura` of its own height
// below its place. Starts the first time the widget is shown, after `delayMs` (unless it was deleted);
// under reduced motion the widget is shown in place at once. Starting again on the same widget does nothing.
void animar(QWidget *widget, int delayMs = 0, qreal fraccionAltura = 0.045);
}

namespace AppStaggeredItem {
// Delay of a list row: 25 ms × index for 0..10, zero above 10.
int retardo(int indice);
// The row enters with AppFadeSlide after retardo(indice).
void animar(QWidget *fila, int indice);
}

namespace AppPageTransition {
// Duration of a page change.
constexpr int kDuracionMs = 280;
// Shows `pagina` (added to the stack when it is not in it yet): it fades in and moves up 8 px into
// place over 280 ms; under reduced motion it only fades, over the same 280 ms.
void mostrar(QStackedWidget *pila, QWidget *pagina);
}
