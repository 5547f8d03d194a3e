/*
 * Holds two immutable palettes, light and dark, each built once on first use with the same sidebar
 * colours added, plus a pointer to the one in effect; OrvaneColors::c() returns that palette and
 * fijarPaletaEnEfecto switches it. A list of member pointers names every colour role, which lets
 * labels store a role as an index and lets lerp blend two palettes role by role. The rest paints
 * soft drop shadows. sombrasDe describes the layers for each elevation, mascaraSombra renders and
 * box-blurs a black rounded-rectangle mask, and pintarSombras colours and caches that mask, then
 * stretches it in nine slices so that large boxes reuse a small one.
 */
#include "theme/orvane_colors.h"

#include <QCache>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
// Parses a "#RRGGBB" string, then sets alpha separately. The default of 0xFF is opaque.
QColor hex(const char *rgb, int alfa = 0xFF)
{
    QColor c(QString::fromLatin1(rgb));
    c.setAlpha(alfa);
    return c;
}

// Sets every colour role except the sidebar ones. rolesBarraLateral adds those to both palettes,
// so the sidebar looks the same in either theme.
OrvaneColors construirClaro()
{
    OrvaneColors c;
    c.bg = hex("#FAF9F7");
    c.surface = hex("#FFFFFF");
    c.surfaceAlt = hex("#F4F2EE");
    c.borderSubtle = hex("#E8E5E0");
    c.border = hex("#DDD8D0");
    c.borderStrong = hex("#C4BDB2");
    c.text1 = hex("#14120F");
    c.text2 = hex("#4A453D");
    c.text3 = hex("#6B655B");
    c.text4 = hex("#8C857A");
    c.accent = hex("#2563EB");
    c.accentStrong = hex("#2563EB");
    c.accentHover = hex("#1D4ED8");
    c.accentSoft = hex("#EEF3FF");
    c.success = hex("#047857");
    c.warning = hex("#A65F14");
    c.danger = hex("#C62B2B");
    c.info = hex("#0F6FA8");
    c.oscuro = false;
    return c;
}

OrvaneColors construirOscuro()
{
    OrvaneColors c;
    c.bg = hex("#0E0D0C");
    c.surface = hex("#171614");
    c.surfaceAlt = hex("#211F1C");
    c.borderSubtle = hex("#2A2724");
    c.border = hex("#38332E");
    c.borderStrong = hex("#4A443D");
    c.text1 = hex("#F5F3F0");
    c.text2 = hex("#B5AFA5");
    c.text3 = hex("#918B81");
    c.text4 = hex("#6F6960");
    c.accent = hex("#5B8DEF");
    c.accentStrong = hex("#2C6BE0");
    c.accentHover = hex("#447CE8");
    c.accentSoft = hex("#1A2338");
    c.success = hex("#34D399");
    c.warning = hex("#F0B357");
    c.danger = hex("#F0716E");
    c.info = hex("#5AB4E8");
    c.oscuro = true;
    return c;
}

void rolesBarraLateral(OrvaneColors &c)
{
    c.sidebarBg = hex("#16140F");
    c.sidebarActiveBg = hex("#3B82F6", 0x29);
    c.sidebarActiveBar = hex("#3B82F6");
    c.sidebarText = hex("#E6E2DA");
    c.sidebarTextMuted = hex("#8C857A");
    c.sidebarTextActive = hex("#FFFFFF");
    c.sidebarHover = hex("#FFFFFF", 0x0D);
    c.sidebarLine = hex("#FFFFFF", 0x0F);
    c.brandGradientEnd = hex("#203350");
}

// Returns a reference to the pointer itself so that fijarPaletaEnEfecto can reassign it. Until the
// first reassignment it points at the light palette.
const OrvaneColors *&enEfecto()
{
    static const OrvaneColors *p = &OrvaneColors::light();
    return p;
}

// lerp iterates this list, so a colour member left out of it would be copied from the starting
// palette without blending. The oscuro flag is not a colour and is handled separately.
const QList<RolColor> kRoles = {
    &OrvaneColors::bg, &OrvaneColors::surface, &OrvaneColors::surfaceAlt, &OrvaneColors::borderSubtle,
    &OrvaneColors::border, &OrvaneColors::borderStrong, &OrvaneColors::text1, &OrvaneColors::text2,
    &OrvaneColors::text3, &OrvaneColors::text4, &OrvaneColors::accent, &OrvaneColors::accentStrong,
    &OrvaneColors::accentHover, &OrvaneColors::accentSoft, &OrvaneColors::success, &OrvaneColors::warning,
    &OrvaneColors::danger, &OrvaneColors::info, &OrvaneColors::sidebarBg, &OrvaneColors::sidebarActiveBg,
    &OrvaneColors::sidebarActiveBar, &OrvaneColors::sidebarText, &OrvaneColors::sidebarTextMuted,
    &OrvaneColors::sidebarTextActive, &OrvaneColors::sidebarHover, &OrvaneColors::sidebarLine,
    &OrvaneColors::brandGradientEnd};
}

// Set by aplicarTema (app_theme.cpp).
void fijarPaletaEnEfecto(bool oscuro)
{
    enEfecto() = oscuro ? &OrvaneColors::dark() : &OrvaneColors::light();
}

const OrvaneColors &OrvaneColors::light()
{
    static const OrvaneColors c = [] {
        OrvaneColors x = construirClaro();
        rolesBarraLateral(x);
        return x;
    }();
    return c;
}

const OrvaneColors &OrvaneColors::dark()
{
    static const OrvaneColors c = [] {
        OrvaneColors x = construirOscuro();
        rolesBarraLateral(x);
        return x;
    }();
    return c;
}

const QList<RolColor> &OrvaneColors::roles()
{
    return kRoles;
}

const OrvaneColors &OrvaneColors::c()
{
    return *enEfecto();
}

QColor mezclar(const QColor &a, const QColor &b, qreal t)
{
    // Linear interpolation per channel in float, alpha included: t = 0 gives a, t = 1 gives b, and
    // t = 0.25 goes a quarter of the way. t is not clamped here.
    const auto m = [t](float x, float y) { return x + (y - x) * float(t); };
    QColor r;
    r.setRgbF(m(a.redF(), b.redF()), m(a.greenF(), b.greenF()), m(a.blueF(), b.blueF()), m(a.alphaF(), b.alphaF()));
    return r;
}

QColor conOpacidad(const QColor &color, qreal opacidad)
{
    QColor c = color;
    // Scales the existing alpha instead of replacing it: an alpha of 0.5 with opacity 0.4 gives
    // 0.2.
    c.setAlphaF(float(color.alphaF() * opacidad));
    return c;
}

OrvaneColors OrvaneColors::lerp(const OrvaneColors &otra, qreal t) const
{
    OrvaneColors r = *this;
    for (RolColor rol : roles())
        r.*rol = mezclar(this->*rol, otra.*rol, t);
    // The flag cannot be blended, so it switches to the target palette's value at the halfway
    // point.
    r.oscuro = t < 0.5 ? oscuro : otra.oscuro;
    return r;
}

// Maps a colour written for the light theme onto this palette. An exact ARGB match with a light
// text, accent or status colour returns the same role here; anything else comes back unchanged,
// including translucent variants.
QColor OrvaneColors::ts(const QColor &colorClaro) const
{
    static const struct {
        QRgb claro;
        RolColor rol;
    } tabla[] = {
        {0xFF14120F, &OrvaneColors::text1}, {0xFF4A453D, &OrvaneColors::text2},
        {0xFF6B655B, &OrvaneColors::text3}, {0xFF8C857A, &OrvaneColors::text4},
        {0xFF2563EB, &OrvaneColors::accent}, {0xFF047857, &OrvaneColors::success},
        {0xFFA65F14, &OrvaneColors::warning}, {0xFFC62B2B, &OrvaneColors::danger},
        {0xFF0F6FA8, &OrvaneColors::info},
    };
    // Invalid colours pass through untouched.
    if (!colorClaro.isValid())
        return colorClaro;
    for (const auto &e : tabla)
        if (colorClaro.rgba() == e.claro)
            return this->*(e.rol);
    return colorClaro;
}

QList<Sombra> sombrasDe(OrvaneElevation nivel, bool oscuro)
{
    // The dark theme uses pure black with about twice the light theme's alpha at every layer, e.g.
    // 0x14 against 0x0A.
    const QColor base = oscuro ? QColor(0, 0, 0) : QColor(0x14, 0x12, 0x0F);
    const auto s = [&](int alfaClaro, int alfaOscuro, qreal y, qreal blur, qreal spread) {
        QColor c = base;
        c.setAlpha(oscuro ? alfaOscuro : alfaClaro);
        return Sombra{c, QPointF(0, y), blur, spread};
    };
    // Each layer is (y offset, blur, spread). A negative spread shrinks the box before blurring,
    // so the shadow sits under the card rather than around it. e3 repeats e2's two layers and adds
    // a third.
    switch (nivel) {
    case OrvaneElevation::e0:
        return {s(0x0A, 0x14, 1, 2, 0)};
    case OrvaneElevation::e1:
        return {s(0x0A, 0x14, 2, 4, 0), s(0x14, 0x29, 8, 16, -4)};
    case OrvaneElevation::e2:
        return {s(0x1F, 0x3D, 8, 24, -8), s(0x29, 0x52, 24, 64, -16)};
    case OrvaneElevation::e3:
        return {s(0x1F, 0x3D, 8, 24, -8), s(0x29, 0x52, 24, 64, -16), s(0x3D, 0x7A, 48, 96, -32)};
    }
    return {};
}

// Room to keep free around a box so its shadows are not clipped. Bottom margins exceed top ones
// because every layer is offset downward.
QMargins margenSombra(OrvaneElevation nivel)
{
    switch (nivel) {
    case OrvaneElevation::e0:
        return {2, 2, 2, 3};
    case OrvaneElevation::e1:
        return {8, 6, 8, 14};
    case OrvaneElevation::e2:
    case OrvaneElevation::e3:
        return {56, 40, 56, 80};
    }
    return {};
}

namespace {
// Three box-blur passes approximate a gaussian of the given radius (alpha channel only).
void desenfocar(QImage &img, int radio)
{
    // A radius below 1 leaves the image unchanged. Each pass blurs the rows, then the columns,
    // with a running sum over a window of 2r + 1; samples outside the image count as zero, so
    // edges fade toward transparent.
    if (radio < 1)
        return;
    const int w = img.width(), h = img.height();
    QVector<int> linea(qMax(w, h));
    for (int pase = 0; pase < 3; ++pase) {
        for (int eje = 0; eje < 2; ++eje) {
            const int largo = eje == 0 ? w : h, lineas = eje == 0 ? h : w;
            for (int l = 0; l < lineas; ++l) {
                auto alfa = [&](int i) -> uchar & {
                    const int x = eje == 0 ? i : l, y = eje == 0 ? l : i;
                    return img.scanLine(y)[x * 4 + 3];
                };
                // The line is copied first because the loop below overwrites pixels whose old
                // values the running sum still needs.
                for (int i = 0; i < largo; ++i)
                    linea[i] = alfa(i);
                int suma = 0;
                const int ventana = 2 * radio + 1;
                // This primes the window for index 0 (−r..r). After each write, the left sample is
                // dropped and the next right one added, moving the window one step.
                for (int i = -radio; i <= radio; ++i)
                    suma += (i >= 0 && i < largo) ? linea[i] : 0;
                for (int i = 0; i < largo; ++i) {
                    // Integer division truncates, so each step can lose a fraction of a unit of
                    // alpha.
                    alfa(i) = uchar(suma / ventana);
                    const int sale = i - radio, entra = i + radio + 1;
                    if (sale >= 0)
                        suma -= linea[sale];
                    if (entra < largo)
                        suma += linea[entra];
                }
            }
        }
    }
}

QImage mascaraSombra(QSizeF tam, qreal radio, qreal blur)
{
    // The key is built from the size, corner radius and blur. The cache holds up to 64 masks and
    // hands back copies.
    const QString clave = QStringLiteral("%1x%2r%3b%4").arg(tam.width()).arg(tam.height()).arg(radio).arg(blur);
    static QCache<QString, QImage> cache(64);
    if (QImage *img = cache.object(clave))
        return *img;
    // The image gets ceil(blur) px of transparent margin on every side so the blur can spread
    // outward: a 100×40 box with blur 24 gives a 148×88 image.
    const int borde = int(std::ceil(blur));
    QImage img(QSize(int(std::ceil(tam.width())) + 2 * borde, int(std::ceil(tam.height())) + 2 * borde),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(QPointF(borde, borde), tam), radio, radio);
    }
    // A gaussian of sigma blur/2 is close to three box passes of radius sigma.
    desenfocar(img, int(std::round(blur / 2.0)));
    // Keep colour channels coherent with the (premultiplied) alpha: black shadow mask.
    for (int y = 0; y < img.height(); ++y) {
        uchar *l = img.scanLine(y);
        for (int x = 0; x < img.width(); ++x)
            l[x * 4] = l[x * 4 + 1] = l[x * 4 + 2] = 0;
    }
    // The cache takes ownership of this copy and may delete it when it is full.
    cache.insert(clave, new QImage(img));
    return img;
}
}

// Paints the layers in list order beneath whatever is drawn next; caja is the card's box and radio
// its corner radius.
void pintarSombras(QPainter &p, const QRectF &caja, qreal radio, const QList<Sombra> &sombras)
{
    // The coloured shadows are kept too: a card that repaints (a toast, a dialog) reuses them.
    static QCache<QString, QImage> coloreadas(64);
    for (const Sombra &s : sombras) {
        // The spread grows the box on every side (or shrinks it when negative), then the box is
        // moved by the layer's offset: a spread of −8 turns 200×100 into 184×84. Layers that
        // shrink to nothing are skipped.
        const QRectF r = caja.adjusted(-s.extension, -s.extension, s.extension, s.extension)
                             .translated(s.desplazamiento);
        if (r.width() <= 0 || r.height() <= 0)
            continue;
        // The corner radius follows the spread but never goes below zero.
        const qreal rad = qMax<qreal>(0, radio + s.extension);
        const int borde = int(std::ceil(s.desenfoque));
        // Away from the corners the shadow does not change along the edge: the mask is made for a
        // box no larger than its corners need and its middle line is stretched (a card around a
        // table of 10,000 rows costs what a small card costs).
        const qreal esquina = rad + 2 * borde + 2;
        // Example: rad 12 and blur 24 give borde 24 and esquina 62, so a 400×300 box uses a
        // 125×125 mask.
        const QSizeF chico(std::min(r.width(), std::ceil(2 * esquina) + 1), std::min(r.height(), std::ceil(2 * esquina) + 1));
        const QString clave = QStringLiteral("%1x%2r%3b%4c%5")
                                  .arg(chico.width()).arg(chico.height()).arg(rad).arg(s.desenfoque).arg(s.color.rgba(), 0, 16);
        QImage *guardada = coloreadas.object(clave);
        if (!guardada) {
            const QImage mascara = mascaraSombra(chico, rad, s.desenfoque);
            // Colour the mask: source-in keeps the mask's alpha and takes the colour.
            guardada = new QImage(mascara.size(), QImage::Format_ARGB32_Premultiplied);
            guardada->fill(Qt::transparent);
            {
                QPainter q(guardada);
                q.drawImage(0, 0, mascara);
                q.setCompositionMode(QPainter::CompositionMode_SourceIn);
                q.fillRect(guardada->rect(), s.color);
            }
            coloreadas.insert(clave, guardada);
        }
        const QImage &coloreada = *guardada;
        const QPointF origen(r.left() - borde, r.top() - borde);
        // A box small enough to need no stretching is drawn in one piece.
        if (chico == r.size()) {
            p.drawImage(origen, coloreada);
            continue;
        }
        // Nine slices: corners as they are, the middle column and row stretched. A stretched slice
        // is uniform along its stretch, so it is cut to the part being painted first.
        QRectF pintado(origen, QSizeF(r.width() + 2 * borde, r.height() + 2 * borde));
        // The system clip is in the device's coordinates: a widget painted into its window's backing
        // store (or grabbed) sits at an offset the world transform does not hold, the device transform does.
        if (const QPaintEngine *motor = p.paintEngine(); motor && !motor->systemClip().isEmpty())
            pintado &= p.deviceTransform().inverted().mapRect(QRectF(motor->systemClip().boundingRect()));
        // The painter's own clip narrows the painted area further.
        if (p.hasClipping())
            pintado &= p.clipBoundingRect();
        const int W = coloreada.width(), H = coloreada.height();
        // L and T are the stretched middle column and row. With W = 125, L = 62: columns 0..61 are
        // the left corners, column 62 stretches by extraX, and columns 63..124 are the right
        // corners.
        const int L = (W - 1) / 2, T = (H - 1) / 2;
        const qreal extraX = r.width() - chico.width(), extraY = r.height() - chico.height();
        const qreal xs[] = {0, qreal(L), L + 1 + extraX, W + extraX};
        const qreal ys[] = {0, qreal(T), T + 1 + extraY, H + extraY};
        const int sx[] = {0, L, L + 1, W};
        const int sy[] = {0, T, T + 1, H};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                QRectF destino(origen.x() + xs[i], origen.y() + ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]);
                if (!destino.intersects(pintado))
                    continue;
                // Only stretched slices are trimmed to the painted area. Their source is one
                // uniform column or row, so cutting the destination leaves what is drawn
                // unchanged.
                if (i == 1)
                    destino.setLeft(std::max(destino.left(), pintado.left())), destino.setRight(std::min(destino.right(), pintado.right()));
                if (j == 1)
                    destino.setTop(std::max(destino.top(), pintado.top())), destino.setBottom(std::min(destino.bottom(), pintado.bottom()));
                const QRectF fuente(sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]);
                // Slices left empty after trimming, or with no source pixels, are skipped.
                if (destino.width() > 0 && destino.height() > 0 && fuente.width() > 0 && fuente.height() > 0)
                    p.drawImage(destino, coloreada, fuente);
            }
        }
    }
}
