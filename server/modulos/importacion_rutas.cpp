#include "modulos/importacion.h"
#include "modulos/importacion_trabajo.h"
#include "core/modulos.h"
#include "core/multipart.h"
#include "core/servicios.h"
#include "core/trabajos.h"

namespace importacion {
namespace {
// The multipart body may hold the file and its framing, a little more than the file.
constexpr qint64 kMaxCuerpo = kMaxArchivo + 256 * 1024;
const QString kTextoTamano = QStringLiteral("El archivo supera el tamaño máximo permitido (10 MB).");
const QString kTipoTrabajo = QStringLiteral("importacion");

// The uploaded file: the part "archivo" of the multipart body. Its name is only shown in the
// audit trail, cleaned; it never names anything on disk.
multipart::Parte archivoSubido(const Solicitud &s)
{
    const auto partes = multipart::leer(s.cabecera("content-type"), s.cuerpoCrudo);
    if (!partes)
        err::solicitudInvalida(QStringLiteral("Envía el archivo de Excel como formulario (multipart/form-data) en el campo archivo"));
    for (const multipart::Parte &p : *partes)
        if (p.campo == QStringLiteral("archivo")) {
            if (p.datos.size() > kMaxArchivo)
                throw ErrorApi(413, kTextoTamano);
            if (p.datos.isEmpty())
                err::solicitudInvalida(QStringLiteral("El archivo está vacío"));
            return p;
        }
    err::solicitudInvalida(QStringLiteral("Falta el archivo de Excel (campo archivo)"));
}

qint64 usuarioDe(const Llamante &yo)
{
    return yo.idUsuario > 0 ? yo.idUsuario : -yo.idSuper;
}

// Starts the job and answers at once: 202 with the job's state (see estado).
Respuesta excel(Contexto &c)
{
    const qint64 n = c.negocio();
    const QString confirmarTexto = c.req.q(QStringLiteral("confirmar"));
    if (confirmarTexto != QStringLiteral("0") && confirmarTexto != QStringLiteral("1"))
        err::solicitudInvalida(QStringLiteral("El parámetro confirmar debe ser 0 o 1"));
    const multipart::Parte archivo = archivoSubido(c.req);
    auto carga = std::make_shared<Carga>(Carga{c.req, c.yo(), archivo.datos, archivo.archivo, confirmarTexto == QStringLiteral("1")});
    carga->solicitud.cuerpoCrudo.clear();
    Servicios &srv = c.srv;
    const auto t = srv.trabajos->iniciar(kTipoTrabajo, n, usuarioDe(c.yo()),
                                         {{QStringLiteral("confirmar"), carga->confirmar},
                                          {QStringLiteral("archivo"), nombreParaAuditoria(carga->nombre)}},
                                         [carga, &srv](BaseDatos &db, Trabajo &t) { return procesar(db, srv, *carga, t); });
    return {202, t->json()};
}

// GET .../trabajos/<id_trabajo>: the state of one upload of this business and user (404 for anyone
// else's).
Respuesta estado(Contexto &c)
{
    const auto t = c.srv.trabajos->buscar(c.req.param(QStringLiteral("id_trabajo")), c.negocio(), usuarioDe(c.yo()));
    if (!t || t->tipo != kTipoTrabajo)
        err::noEncontrado(QStringLiteral("No se encontró esa importación: vuelve a subir el archivo"));
    return Respuesta::ok(t->json());
}

// GET .../trabajos/ultimo: the last upload of this business and user still kept (`trabajo` null:
// none), so the page picks up a running or finished one when it opens.
Respuesta ultimo(Contexto &c)
{
    const auto t = c.srv.trabajos->ultimo(kTipoTrabajo, c.negocio(), usuarioDe(c.yo()));
    return Respuesta::ok({{QStringLiteral("trabajo"), t ? QJsonValue(t->json()) : QJsonValue()}});
}
} // namespace
}

void registrarImportacion(Enrutador &r)
{
    // Administrators only: an import creates records of every kind at once.
    r.post(QStringLiteral("/api/importacion/<id_negocio>/excel"), Acceso::admin(), importacion::excel).conCuerpoMaximo(importacion::kMaxCuerpo);
    r.libre(QStringLiteral("id_trabajo"));
    r.get(QStringLiteral("/api/importacion/<id_negocio>/trabajos/ultimo"), Acceso::admin(), importacion::ultimo);
    r.get(QStringLiteral("/api/importacion/<id_negocio>/trabajos/<id_trabajo>"), Acceso::admin(), importacion::estado);
}
