#include "modulos/importacion_trabajo.h"
#include "core/base_datos.h"
#include "core/modulos.h"
#include "core/multipart.h"
#include "core/servicios.h"
#include "core/trabajos.h"
#include "modulos/busqueda.h"
#include "modulos/importacion.h"

#include <QDebug>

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

QString nombreParaAuditoria(const QString &nombre)
{
    QString limpio;
    for (const QChar ch : nombre.right(120))
        if (ch.isPrint())
            limpio.append(ch);
    return limpio;
}


void anotarInicio(BaseDatos &db, qint64 n, const QStringList &series, Escritos &e)
{
    e.ultimaAuditoria = db.valor(QStringLiteral("SELECT COALESCE(MAX(id_auditoria), 0) FROM auditoria WHERE id_negocio = :n"),
                                 {{":n", n}}).toLongLong();
    for (const QString &s : series)
        e.series.insert(s, db.valor(QStringLiteral("SELECT COALESCE(MAX(ultimo), 0) FROM series WHERE id_negocio = :n AND serie = :s"),
                                    {{":n", n}, {":s", s}}).toLongLong());
}

void deshacer(BaseDatos &db, qint64 n, const Escritos &e)
{
    db.comenzar(true);
    try {
        for (const qint64 id : e.ids.value(QStringLiteral("productos"))) {
            busqueda::borrar(db, QStringLiteral("producto"), id);
            db.ejecutar(QStringLiteral("DELETE FROM kardex WHERE id_producto = :p"), {{":p", id}});
            db.ejecutar(QStringLiteral("DELETE FROM stock_sedes WHERE id_producto = :p"), {{":p", id}});
            db.ejecutar(QStringLiteral("DELETE FROM productos WHERE id_producto = :p"), {{":p", id}});
        }
        for (const qint64 id : e.ids.value(QStringLiteral("clientes"))) {
            busqueda::borrar(db, QStringLiteral("cliente"), id);
            db.ejecutar(QStringLiteral("DELETE FROM clientes WHERE id_cliente = :c"), {{":c", id}});
        }
        for (const qint64 id : e.ids.value(QStringLiteral("proveedores"))) {
            busqueda::borrar(db, QStringLiteral("proveedor"), id);
            db.ejecutar(QStringLiteral("DELETE FROM proveedores WHERE id_proveedor = :p"), {{":p", id}});
        }
        db.ejecutar(QStringLiteral("DELETE FROM auditoria WHERE id_negocio = :n AND id_auditoria > :a"), {{":n", n}, {":a", e.ultimaAuditoria}});
        for (auto it = e.series.cbegin(); it != e.series.cend(); ++it)
            db.ejecutar(QStringLiteral("UPDATE series SET ultimo = :u WHERE id_negocio = :n AND serie = :s"),
                        {{":u", it.value()}, {":n", n}, {":s", it.key()}});
        db.confirmar();
    } catch (...) {
        db.revertir();
        qWarning().noquote() << "an import written in parts could not be taken back; business" << n;
        throw;
    }
}

Retencion::Retencion(Trabajos *t, qint64 n) : t_(t), n_(n)
{
    t_->retener(n_, true);
}

Retencion::~Retencion()
{
    t_->retener(n_, false);
}
}

void registrarImportacion(Enrutador &r)
{
    // Administrators only: an import creates records of every kind at once.
    r.post(QStringLiteral("/api/importacion/<id_negocio>/excel"), Acceso::admin(), importacion::excel).conCuerpoMaximo(importacion::kMaxCuerpo);
    r.libre(QStringLiteral("id_trabajo"));
    r.get(QStringLiteral("/api/importacion/<id_negocio>/trabajos/ultimo"), Acceso::admin(), importacion::ultimo);
    r.get(QStringLiteral("/api/importacion/<id_negocio>/trabajos/<id_trabajo>"), Acceso::admin(), importacion::estado);
}
