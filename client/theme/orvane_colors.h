#pragma once
// Colour roles of the two palettes (light and dark) and the shadow levels.
//
// Views never hard-code a colour: they read the palette in effect at paint time,
//   const OrvaneColors &c = OrvaneColors::c();   painter.setBrush(c.surface);
// and repaint when the theme changes (see app_theme.h: aplicarTema / AppTheme::cambiado).
// `ts(color)` maps one of the nine light-palette text colours to the role of the palette in effect.
#include <QColor>
#include <QList>
#include <QMargins>
#include <QPointF>
#include <QRectF>

class QPainter;

struct OrvaneColors {
    QColor bg, surface, surfaceAlt, borderSubtle, border, borderStrong;
    QColor text1, text2, text3, text4;
    QColor accent, accentStrong, accentHover, accentSoft;
    QColor success, warning, danger, info;
    QColor sidebarBg, sidebarActiveBg, sidebarActiveBar, sidebarText, sidebarTextMuted, sidebarTextActive,
        sidebarHover, sidebarLine, brandGradientEnd;
    bool oscuro = false;

    static const OrvaneColors &light();
    static const OrvaneColors &dark();
    // The palette of the theme in effect (light until aplicarTema says otherwise).
    static const OrvaneColors &c();
    // The 27 roles in their fixed order.
    static const QList<QColor OrvaneColors::*> &roles();

    // Each of the 27 roles interpolated towards `otra` at t (0..1).
    OrvaneColors lerp(const OrvaneColors &otra, qreal t) const;
    // The role of this palette for a light-palette text colour (#14120F -> text1, #C62B2B -> danger, ...);
    // any other colour is returned unchanged.
    QColor ts(const QColor &colorClaro) const;
};
using AppPalette = OrvaneColors;
// A pointer to one role, so a view can keep "which role" and read it from the palette in effect.
using RolColor = QColor OrvaneColors::*;

// `color` with its alpha set to `opacidad` (0..1) of the colour's own alpha.
QColor conOpacidad(const QColor &color, qreal opacidad);
// Linear mix of two colours.
QColor mezclar(const QColor &a, const QColor &b, qreal t);

// Shadow levels of raised surfaces.
enum class OrvaneElevation { e0, e1, e2, e3 };

struct Sombra {
    QColor color;
    QPointF desplazamiento;
    qreal desenfoque = 0;
    qreal extension = 0;
};

// The shadows of a level for the light (oscuro=false) or dark theme.
QList<Sombra> sombrasDe(OrvaneElevation nivel, bool oscuro);
// Paints the shadows of a rounded box (drawn before the box itself).
void pintarSombras(QPainter &p, const QRectF &caja, qreal radio, const QList<Sombra> &sombras);
// Room a widget must leave around its box so the shadows of the level are not cut
// (bounded: very large soft shadows are allowed to fade out at the widget's edge).
QMargins margenSombra(OrvaneElevation nivel);
