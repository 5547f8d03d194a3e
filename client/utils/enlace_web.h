#pragma once
// Addresses that come from the server and that the program hands to the system to open.

#include <QString>
#include <QUrl>

#include <optional>

namespace enlace_web {
// The address when it is a web address (http or https with a host); nothing for a local file, a
// share, another program's scheme or text that is no address. Blanks around it are ignored.
std::optional<QUrl> abrible(const QString &direccion);
}
