#pragma once
// Data migration from the spreadsheet template: POST /api/importacion/<id_negocio>/excel with the
// workbook as the multipart part "archivo". `confirmar=0` validates every row and stores nothing;
// `confirmar=1` validates again and imports everything, or nothing when any row is wrong. Records
// that already exist are skipped and reported, so the same file can be sent again without
// duplicating anything.
//
// The work runs off the serving path, as a job (core/trabajos.h): the POST answers 202 at once with
// the job's state (`id_trabajo`, `estado`, `procesadas`, `total`, `confirmar`, `archivo`);
// GET /api/importacion/<id_negocio>/trabajos/<id_trabajo> gives its progress and, once `estado` is
// "terminado", `status` and `resultado`: the status and the body the upload answers (the report,
// or the refusal). GET /api/importacion/<id_negocio>/trabajos/ultimo gives the caller's last upload
// still kept (`trabajo`, null when none). A job is seen only by the user who started it, in its
// business. An Idempotency-Key on the POST replays the same job, so a confirmation sent twice
// imports once.
//
// The rules a cell's text is read by are exposed for their tests.
#include "core/http.h"

#include <QByteArray>
#include <QString>

#include <optional>

class BaseDatos;
class Servicios;
class Trabajo;

namespace importacion {
// The largest workbook accepted (the client shows this figure).
constexpr qint64 kMaxArchivo = 10ll * 1024 * 1024;

// A number written as text the Colombian way: "." groups thousands and "," marks decimals
// ("1.234.567,89", "$ 3.500"). A single "." that cannot be a thousands group is a decimal point
// ("3.5", "0.19"). Nothing when it is not a number.
std::optional<double> numeroEsCo(const QString &texto);
// A number as a text cell would show it: integers without decimals ("1020304050").
QString textoDeNumero(double v);
// SI/NO answers ("SI", "Sí", "s", "NO", "n", "VERDADERO", "FALSO", "1", "0", "X"). Nothing when it
// is none of them.
std::optional<bool> siNo(const QString &texto);

// What the job of an upload needs: the request without its body, the caller and the file.
struct Carga {
    Solicitud solicitud;
    std::optional<Llamante> yo;
    QByteArray datos;
    QString nombre;
    bool confirmar = false;
};

// The whole upload, on the job thread: its answer (modulos/importacion.cpp).
Respuesta procesar(BaseDatos &db, Servicios &srv, const Carga &carga, Trabajo &t);
}
