#pragma once
// The business's logo at the head of a document, in a box of at most anchoMax × altoMax points.
//
//   logo_documento::logoDocumento(logo, pdf::mm(16), pdf::mm(30), {.margenDerecho = 12})
//
// The image (PNG or JPEG, its stored orientation applied) is scaled by the smaller of
// anchoMax ÷ width and altoMax ÷ height, so it touches the box on one side, enlarged as well as
// reduced; margenDerecho and margenInferior add blank room to its right and below it.
// No bytes, empty bytes or bytes that are not an image give a null node: no room at all, and the
// document is laid out without a logo. It never fails.
#include "pdf/documento_pdf.h"

#include <QByteArray>

#include <optional>

namespace logo_documento {
struct Margenes {
    double margenDerecho = 0;
    double margenInferior = 0;
};

pdf::Nodo logoDocumento(const std::optional<QByteArray> &bytes, double altoMax, double anchoMax, const Margenes &margenes = {});
}
