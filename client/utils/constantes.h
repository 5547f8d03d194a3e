#pragma once
#include <QString>

namespace constantes {
// The product's name, as the window title and documents show it.
inline const QString kNombreApp = QStringLiteral("Orvane VEL");
// Server base address: --server, else ORVANE_SERVER, else the build setting.
QString direccionServidor();
void fijarDireccionServidor(const QString &url);
}
