#pragma once
// Saving an exported file and opening it with the system's default application.
//
//   try {
//       const QString ruta = co_await guardar_archivo_io::guardarYAbrir(
//           guardar_archivo::nombreArchivoUnico(base, QStringLiteral("pdf")), doc.pdf());
//   } catch (const ErrorExportacion &e) {
//       OrvaneToast::error(this, QStringLiteral("No se pudo guardar el PDF: ") + e.texto());
//   }
//
// The folder is the download folder preference ("pref_carpeta_descargas", read from the store at
// every call) when a folder exists there, else the user's documents folder (created when
// missing). A name already taken in the folder gets a suffix before its extension ("_2", "_3",
// ...): two exports within the same second never replace each other. The file is written whole,
// flushed to disk and closed before it is opened; what the opening reports is not looked at.
#include <QByteArray>
#include <QString>
#include <QCoroTask>

#include <functional>

class QIODevice;

namespace guardar_archivo_io {
// Completes with the full path written ("<folder>/<nombre>"). Throws ErrorExportacion when
// there is no folder or the file cannot be written.
QCoro::Task<QString> guardarYAbrir(QString nombre, QByteArray bytes);
// The same save for a file written as it is produced (a long report, page after page): the
// name is taken first, `escribir` writes into a temporary file beside it, and only a whole file
// takes the name. Whatever `escribir` throws reaches the caller unchanged, and then neither the
// name nor a partial file is left in the folder.
using Escritura = std::function<QCoro::Task<void>(QIODevice &destino)>;
QCoro::Task<QString> guardarYAbrirPorPartes(QString nombre, Escritura escribir);

// The folder guardarYAbrir writes into now.
QString carpetaDestino();
// The settings key of the download folder preference.
inline const QString kClaveCarpeta = QStringLiteral("pref_carpeta_descargas");
// Takes the first free name in `carpeta` for `nombre` ("informe.pdf", then "informe_2.pdf", ...)
// by creating it empty; the full path, or an empty string when none could be created.
QString reservarNombre(const QString &carpeta, const QString &nombre);
}
