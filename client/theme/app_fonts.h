#pragma once
// Embedded fonts and the icon font.
//
// Call cargarFuentes() once after the QApplication exists (aplicarTema does it too).
// Icons: the names are those of the Phosphor set ("house", "check-circle", "caret-down"...).
//   label->setText(glifo("house"));  label->setFont(fuenteIcono(EstiloIcono::regular, 18));
//   boton->setIcon(icono("trash", EstiloIcono::regular, 16, OrvaneColors::c().danger));
//   pintarIcono(painter, rect, "x", EstiloIcono::bold, 17, color);
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

// Loads Inter, JetBrains Mono, Lexend and the three icon-font sets from the resources (idempotent).
// Returns false when a font could not be loaded.
bool cargarFuentes();

enum class EstiloIcono { regular, bold, fill };

// Code point of an icon by name (0 when unknown).
char32_t codigoIcono(const QString &nombre);
// The icon as text for a label drawn in fuenteIcono(); empty for an unknown name.
QString glifo(const QString &nombre);
QString glifo(char32_t codigo);
// The icon font of a set at a pixel size.
QFont fuenteIcono(EstiloIcono estilo, qreal tamPx);
// Paints an icon centred in `rect`.
void pintarIcono(QPainter &p, const QRectF &rect, const QString &nombre, EstiloIcono estilo, qreal tamPx,
                 const QColor &color);
void pintarIcono(QPainter &p, const QRectF &rect, char32_t codigo, EstiloIcono estilo, qreal tamPx,
                 const QColor &color);
// The icon drawn on a transparent pixmap of tamPx × tamPx (device-pixel-ratio aware).
QPixmap pixmapIcono(const QString &nombre, EstiloIcono estilo, qreal tamPx, const QColor &color);
QIcon icono(const QString &nombre, EstiloIcono estilo, qreal tamPx, const QColor &color);
