#pragma once
// The light and dark themes and the type scale.
//
//   aplicarTema(app, oscuro, tablasCompactas);     // at start and whenever the preferences change
//   QLabel *t = AppType::etiqueta("Clientes", AppTextStyle::pageTitle);   // follows the theme by itself
//   alCambiarTema(this, [this] { update(); });     // for views that paint or style themselves
//
// Sizes are logical pixels; AppType::fuente() applies the text scale (fijarEscalaTexto).
#include <QFont>
#include <QObject>
#include <functional>

#include "theme/orvane_colors.h"

class QApplication;
class QLabel;
class QWidget;

// Applies the light or dark theme to the whole application: palette in effect, QPalette, default font
// ("Inter"), style sheet (tooltips, scroll bars, menus, selection), field density; loads the fonts on
// first use; then repaints every widget and emits AppTheme::cambiado().
void aplicarTema(QApplication &app, bool oscuro, bool tablasCompactas);

class AppTheme : public QObject {
    Q_OBJECT
public:
    static AppTheme *instancia();
    static bool oscuro();
    static bool tablasCompactas();
    // Vertical inner padding of text fields: 7 with compact tables, else 11 (horizontal is always 14).
    static int paddingVerticalCampo();
    // The one height of every one-line field box (text, drop-down, date), so that fields on one row line
    // up: 48 at the normal scale, less with compact tables, more with a larger text scale.
    static int altoCaja();
    // Text scale (system scale × font-scale preference, clamped to [0.8, 1.3] by the caller).
    static qreal escalaTexto();
    static void fijarEscalaTexto(qreal escala);
signals:
    void cambiado();
};

// Runs `f` now and again after every theme change while `contexto` lives.
void alCambiarTema(QObject *contexto, std::function<void()> f);
// A horizontal line one pixel high in a colour of the theme (`border` by default), kept in step with it.
QWidget *lineaDivisoria(QWidget *padre, RolColor color = &OrvaneColors::border);

enum class AppTextStyle {
    display, pageTitle, kpiValue, headline, dialogTitle, sectionTitle, title, body, bodyMuted,
    caption, label, labelMuted, figure, heroTitle, sidebarGroup, sidebarItem
};

namespace AppType {
// The style's font (family, size, weight, letter spacing) at the current text scale.
QFont fuente(AppTextStyle estilo);
// A font of a family at a pixel size and weight (for the few texts outside the scale).
QFont fuente(const QString &familia, qreal tamPx, int peso = 400, qreal espaciado = 0);
// The role of the style's colour (nullptr for heroTitle, which is white).
RolColor rol(AppTextStyle estilo);
// The style's colour in the palette in effect.
QColor color(AppTextStyle estilo);
// Gives a label the style's font and colour (or the colour of `rol`), kept in step with the theme.
void aplicar(QLabel *etiqueta, AppTextStyle estilo, RolColor rol = nullptr);
// A new label with the text and the style.
QLabel *etiqueta(const QString &texto, AppTextStyle estilo, RolColor rol = nullptr, QWidget *padre = nullptr);
}
