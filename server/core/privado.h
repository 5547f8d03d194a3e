#pragma once
// Files of the data folder that only the server's own account may read: the database holds
// password and token hashes, salaries and bank accounts, the key file the provider secrets' key.
// What the server creates there is created that way from the start (never wider for a moment),
// whatever the process's umask.
#include <QString>

namespace privado {
// Creates the folder, and its missing parents, with the last one readable by the owner only
// (0700); an existing folder is left as it is. False when it cannot be created.
bool crearCarpeta(const QString &ruta);
// Creates the file empty, readable and writable by the owner only (0600), when it does not exist
// yet; an existing file is left as it is. False when it cannot be created.
bool crearArchivo(const QString &ruta);
// Whether users other than the owner (its group, anyone) may read the file.
bool legiblePorOtros(const QString &ruta);
}
