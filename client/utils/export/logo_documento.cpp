/*
 * Scales a logo into a box of at most anchoMax × altoMax points. For example, 400 × 200 pixels in
 * an 85 × 45 box gives min(0.2125, 0.225) and an 85 × 42.5 image.
 */
#include "utils/export/logo_documento.h"

#include <algorithm>

namespace logo_documento {

pdf::Nodo logoDocumento(const std::optional<QByteArray> &bytes, double altoMax, double anchoMax, const Margenes &margenes)
{
    if (!bytes || bytes->isEmpty())
        return {};
    const QImage img = pdf::decodificarImagen(*bytes);
    if (img.isNull() || img.width() <= 0 || img.height() <= 0)
        return {};
    const double escala = std::min(anchoMax / img.width(), altoMax / img.height());
    // Also false for NaN, so zero, negative or NaN limits give no logo.
    if (!(escala > 0))
        return {};
    return pdf::caja(pdf::imagen(img, img.width() * escala, img.height() * escala),
                     {.relleno = {0, 0, std::max(0.0, margenes.margenDerecho), std::max(0.0, margenes.margenInferior)}});
}
}
