#pragma once
// Choosing the business logo: the file dialog (png, jpg, jpeg), then the chosen file read and
// normalised by logo_negocio::leerLogo.
//
//   try {
//       if (const std::optional<LogoElegido> l = co_await logo_negocio::elegirLogo(this))
//           ... l->bytes to preview, l->dataUri to upload ...
//   } catch (const LogoInvalidoError &e) { mensaje = e.mensaje(); }     // a text for the user
//     catch (...) { mensaje = "No se pudo leer el archivo."; }
#include "utils/logo_negocio.h"

#include <QString>
#include <QCoroTask>

#include <functional>
#include <optional>

class QWidget;

namespace logo_negocio {
// Opens the file dialog and normalises the chosen file. Nothing when the user cancels. Throws
// LogoInvalidoError for an unusable image, and std::runtime_error when the file cannot be read.
QCoro::Task<std::optional<LogoElegido>> elegirLogo(QWidget *padre);
// Tests choose the file instead of the dialog: a path, or nothing for "cancelled".
void fijarSelectorDePrueba(std::function<std::optional<QString>()> selector);
}
