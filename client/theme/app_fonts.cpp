/*
 * Loads the bundled fonts from the resources once, and maps icon names to code points of the
 * Phosphor icon fonts, which are then drawn as text. glifo gives the character and fuenteIcono the
 * font of a set. pintarIcono draws both centred with a painter, and pixmapIcono and icono render
 * the icon into a transparent square image. An unknown name maps to 0, and each drawing path then
 * yields an empty string or paints nothing.
 */
#include "theme/app_fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>

// Q_INIT_RESOURCE cannot be used inside a namespace, hence this file-level function.
static void iniciarRecursosFuentes()
{
    Q_INIT_RESOURCE(fuentes);
}

namespace {
const QHash<QString, char32_t> &tablaIconos()
{
    // Built once on first use from the included name-to-code-point entries.
    static const QHash<QString, char32_t> tabla = {
#include "iconos_phosphor.inc"
    };
    return tabla;
}

QString familia(EstiloIcono e)
{
    switch (e) {
    case EstiloIcono::bold:
        return QStringLiteral("Phosphor-Bold");
    case EstiloIcono::fill:
        return QStringLiteral("Phosphor-Fill");
    case EstiloIcono::regular:
        break;
    }
    return QStringLiteral("Phosphor");
}
}

bool cargarFuentes()
{
    // -1 means not yet tried. After the first call the stored outcome (1 all loaded, 0 some
    // failed) is returned, so a failed font is never retried.
    static int resultado = -1;
    if (resultado >= 0)
        return resultado == 1;
    iniciarRecursosFuentes();
    static const char *archivos[] = {
        "Inter-Regular.otf", "Inter-Medium.otf", "Inter-SemiBold.otf", "Inter-Bold.otf", "Inter-ExtraBold.otf",
        "JetBrainsMono-Regular.ttf", "JetBrainsMono-Bold.ttf", "lexend-latin-400-normal.woff",
        "lexend-latin-500-normal.woff", "lexend-latin-600-normal.woff", "lexend-latin-700-normal.woff",
        "lexend-latin-800-normal.woff", "Phosphor.ttf", "Phosphor-Bold.ttf", "Phosphor-Fill.ttf"};
    bool ok = true;
    for (const char *a : archivos) {
        // A failing file is reported and the loop goes on, so the other fonts still load.
        if (QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + QLatin1String(a)) < 0) {
            qWarning("No se pudo cargar la fuente %s", a);
            ok = false;
        }
    }
    resultado = ok ? 1 : 0;
    return ok;
}

char32_t codigoIcono(const QString &nombre)
{
    return tablaIconos().value(nombre, 0);
}

QString glifo(char32_t codigo)
{
    // Code 0, an unknown name, gives an empty string rather than a NUL character.
    if (!codigo)
        return {};
    return QString::fromUcs4(&codigo, 1);
}

QString glifo(const QString &nombre)
{
    return glifo(codigoIcono(nombre));
}

QFont fuenteIcono(EstiloIcono estilo, qreal tamPx)
{
    QFont f(familia(estilo));
    // The pixel size is rounded and never below 1; a size of 0.4 would otherwise round to 0.
    f.setPixelSize(qMax(1, qRound(tamPx)));
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void pintarIcono(QPainter &p, const QRectF &rect, char32_t codigo, EstiloIcono estilo, qreal tamPx,
                 const QColor &color)
{
    if (!codigo)
        return;
    p.save();
    p.setFont(fuenteIcono(estilo, tamPx));
    p.setPen(color);
    p.drawText(rect, Qt::AlignCenter, glifo(codigo));
    p.restore();
}

void pintarIcono(QPainter &p, const QRectF &rect, const QString &nombre, EstiloIcono estilo, qreal tamPx,
                 const QColor &color)
{
    pintarIcono(p, rect, codigoIcono(nombre), estilo, tamPx, color);
}

QPixmap pixmapIcono(const QString &nombre, EstiloIcono estilo, qreal tamPx, const QColor &color)
{
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Rounded up, so a fractional size such as 16.5 gets a 17 px square that holds the glyph.
    const int lado = qCeil(tamPx);
    // The image has lado × dpr device pixels but lado logical pixels. For example, 16 px at ratio
    // 1.5 gives a 24×24 image drawn as 16×16.
    QPixmap pm(QSize(lado, lado) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    pintarIcono(p, QRectF(0, 0, lado, lado), nombre, estilo, tamPx, color);
    return pm;
}

QIcon icono(const QString &nombre, EstiloIcono estilo, qreal tamPx, const QColor &color)
{
    return QIcon(pixmapIcono(nombre, estilo, tamPx, color));
}
