// Suppliers: the paged directory with its cards, creation, update (also reactivation and
// deactivation), delete-or-deactivate and the deletable check.
#include "modulos/proveedores.h"
#include "core/base_datos.h"
#include "core/http.h"
#include "core/listas.h"
#include "core/servicios.h"
#include "modulos/busqueda.h"
#include "modulos/clientes.h"
#include "modulos/maestros.h"
#include "modulos/referencias.h"

#include "common/claves_tercero.h"

#include <QHash>

namespace proveedores {
namespace {
const QString kSeccion = QStringLiteral("PROVEEDORES");
const QString kEntidad = QStringLiteral("PROVEEDOR");   // audit entity
const QString kIndice = QStringLiteral("proveedor");    // word index entity
const QString kSerie = QStringLiteral("proveedor");     // numbering series of the codes (the import's too)
// Codes "PROV-00001", the import's series.
const maestros::Tipo kTipo{QStringLiteral("proveedores"), QStringLiteral("id_proveedor"), QStringLiteral("proveedor"), kEntidad, kIndice,
                           kSerie, QStringLiteral("PROV")};
constexpr int kPorPaginaDefecto = 20;
constexpr int kPorPaginaMax = 500;                      // the support-document form reads every payee at once

const QString kColumnas = QStringLiteral(
    "id_proveedor, id_negocio, codigo_comercial, nit, nombre_empresa, tipo_persona, departamento_empresa, ciudad_empresa, "
    "direccion_empresa, obligado_facturar, vendedor_nombre, vendedor_telefono, vendedor_email, activo, creado_en, actualizado_en");

const FormatoFila kFormato{{QStringLiteral("obligado_facturar"), QStringLiteral("activo")}};

// Purchasing screens pick suppliers: their users read the directory, and the purchase entry may
// register one on the spot.
const QStringList kSeccionesLectura = {kSeccion, QStringLiteral("COMPRAS"), QStringLiteral("HISTORIAL_COMPRAS"),
                                       QStringLiteral("CUENTAS_POR_PAGAR"), QStringLiteral("DEVOLUCIONES_COMPRA")};
const QStringList kSeccionesCreacion = {kSeccion, QStringLiteral("COMPRAS")};

// Sort keys of the directory, each mapped to its SQL expression; anything else sorts by name.
// "ESTADO" ascending lists active suppliers first.
const QHash<QString, QString> &ordenes()
{
    static const QHash<QString, QString> o = {
        {QStringLiteral("NOMBRE"), QStringLiteral("p.nombre_orden")},
        {QStringLiteral("CODIGO"), QStringLiteral("p.codigo_comercial")},
        {QStringLiteral("NIT"), QStringLiteral("p.nit_clave")},
        {QStringLiteral("ESTADO"), QStringLiteral("(1 - p.activo)")},
    };
    return o;
}

QJsonObject aFicha(QJsonObject f)
{
    for (const QLatin1StringView k : {clave_proveedor::kDepartamento, clave_proveedor::kCiudad})
        if (f.value(k).toString().isEmpty())
            f.insert(k, QJsonValue::Null);
    return f;
}

// The fields a body carries, each checked on its own; absent keys stay unset.
struct Datos {
    std::optional<QString> nit, nombre, tipoPersona, direccion, vendedor, telefono, email;
    bool traeDepartamento = false, traeCiudad = false;
    QString departamento, ciudad;    // empty: none chosen
    std::optional<bool> obligado, activo;
};

Datos leer(const QJsonObject &b)
{
    Datos d;
    const auto opcional = [&](QLatin1StringView clave, const QString &etiqueta, int max) -> std::optional<QString> {
        if (!b.contains(clave))
            return std::nullopt;
        return campos::textoOpcional(b, clave, etiqueta, max);
    };
    if (b.contains(clave_proveedor::kNit))
        d.nit = campos::texto(b, clave_proveedor::kNit, QStringLiteral("NIT"), 30);
    if (b.contains(clave_proveedor::kNombreEmpresa))
        d.nombre = campos::texto(b, clave_proveedor::kNombreEmpresa, QStringLiteral("razón social"), 200).toUpper();
    if (auto t = opcional(clave_proveedor::kTipoPersona, QStringLiteral("tipo de persona"), 20)) {
        const QString tipo = t->toLower();
        if (!tipo.isEmpty() && tipo != QStringLiteral("juridica") && tipo != QStringLiteral("natural"))
            err::solicitudInvalida(QStringLiteral("El tipo de persona debe ser juridica o natural"));
        d.tipoPersona = tipo.isEmpty() ? QStringLiteral("juridica") : tipo;
    }
    if (b.contains(clave_proveedor::kDepartamento)) {
        d.traeDepartamento = true;
        d.departamento = campos::textoOpcional(b, clave_proveedor::kDepartamento, QStringLiteral("departamento"), 100);
    }
    if (b.contains(clave_proveedor::kCiudad)) {
        d.traeCiudad = true;
        d.ciudad = campos::textoOpcional(b, clave_proveedor::kCiudad, QStringLiteral("municipio"), 100);
    }
    d.direccion = opcional(clave_proveedor::kDireccion, QStringLiteral("dirección"), 300);
    d.vendedor = opcional(clave_proveedor::kVendedorNombre, QStringLiteral("nombre del vendedor"), 200);
    d.telefono = opcional(clave_proveedor::kVendedorTelefono, QStringLiteral("teléfono del vendedor"), 40);
    if (auto e = opcional(clave_proveedor::kVendedorEmail, QStringLiteral("correo del vendedor"), 200))
        d.email = e->toLower();
    d.obligado = campos::booleano(b, clave_proveedor::kObligadoFacturar, QStringLiteral("obligado a facturar"));
    d.activo = campos::booleano(b, clave_proveedor::kActivo, QStringLiteral("activo"));
    return d;
}

// The raw row (0/1 flags) of a supplier of the business in scope.
QJsonObject filaPropia(Contexto &c, qint64 id)
{
    return maestros::filaPropia(c, kTipo, id);
}

void indexar(BaseDatos &db, qint64 negocio, qint64 id, const QString &nombre, const QString &nit, const QString &codigo,
             const QString &vendedor)
{
    // The compact NIT too, so "900123" finds "900.123.456-7".
    busqueda::indexar(db, negocio, kIndice, id, {nombre, nit, clientes::claveIdentificacion(nit), codigo, vendedor});
}

qint64 crearRegistro(Contexto &c, qint64 n, const Datos &d, const QString &codigoDado)
{
    if (!d.nit)
        err::solicitudInvalida(QStringLiteral("El campo NIT es obligatorio"));
    if (!d.nombre)
        err::solicitudInvalida(QStringLiteral("El campo razón social es obligatorio"));
    const QString clave = clientes::claveIdentificacion(*d.nit);
    if (clave.isEmpty())
        err::solicitudInvalida(QStringLiteral("El campo NIT es obligatorio"));
    if (!d.ciudad.isEmpty() && d.departamento.isEmpty())
        err::solicitudInvalida(QStringLiteral("Elige el departamento del municipio"));
    if (const auto o = c.db.fila(QStringLiteral("SELECT nombre_empresa, activo FROM proveedores WHERE id_negocio = :n AND nit_clave = :k"),
                                 {{":n", n}, {":k", clave}})) {
        const QString nombre = o->value(QStringLiteral("nombre_empresa")).toString();
        throw ErrorApi(409,
                       o->value(QStringLiteral("activo")).toInteger() != 0
                           ? QStringLiteral("Ya existe un proveedor con el NIT %1: %2").arg(*d.nit, nombre)
                           : QStringLiteral("Ya existe un proveedor inactivo con el NIT %1: %2. Reactívalo desde el directorio de proveedores")
                                 .arg(*d.nit, nombre),
                       {{QStringLiteral("campo"), QStringLiteral("nit")}});
    }
    const QString codigo = codigoDado.isEmpty() ? maestros::siguienteCodigo(c.db, kTipo, n) : codigoDado;
    const QString ahora = c.ahoraIso();
    const auto nulo = [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    const QString vendedor = d.vendedor.value_or(QString());
    const qint64 id = c.db.insertar(QStringLiteral(
        "INSERT INTO proveedores (id_negocio, codigo_comercial, nit, nit_clave, nombre_empresa, nombre_orden, tipo_persona, "
        "departamento_empresa, ciudad_empresa, direccion_empresa, obligado_facturar, vendedor_nombre, vendedor_telefono, "
        "vendedor_email, activo, creado_en, actualizado_en) VALUES (:n, :cod, :nit, :clave, :nom, :orden, :tp, :dep, :ciu, :dir, "
        ":obl, :vn, :vt, :ve, :act, :t, :t) RETURNING id_proveedor"),
        {{":n", n}, {":cod", codigo}, {":nit", *d.nit}, {":clave", clave}, {":nom", *d.nombre}, {":orden", busqueda::normalizar(*d.nombre)},
         {":tp", d.tipoPersona.value_or(QStringLiteral("juridica"))}, {":dep", nulo(d.departamento)}, {":ciu", nulo(d.ciudad)},
         {":dir", d.direccion.value_or(QString())}, {":obl", d.obligado.value_or(true) ? 1 : 0}, {":vn", vendedor},
         {":vt", d.telefono.value_or(QString())}, {":ve", d.email.value_or(QString())}, {":act", d.activo.value_or(true) ? 1 : 0},
         {":t", ahora}});
    indexar(c.db, n, id, *d.nombre, *d.nit, codigo, vendedor);
    c.auditar(QStringLiteral("CREAR"), kEntidad, id, QStringLiteral("%1 (%2)").arg(*d.nombre, *d.nit));
    return id;
}

// ---------------------------------------------------------------------------------------------
// Handlers

// The sort of the directory: `sortBy` (or `sort_by`) among the keys above, with `ascending`.
listas::Orden leerOrden(const Solicitud &s)
{
    listas::Orden o = listas::leerOrden(s, ordenes(), QStringLiteral("NOMBRE"));
    const QString pedida = s.qFormulario(QStringLiteral("sortBy")).trimmed().toUpper();
    if (ordenes().contains(pedida)) {
        o.clave = pedida;
        o.sql = ordenes().value(pedida);
    }
    return o;
}

Respuesta lista(Contexto &c)
{
    const qint64 n = c.negocio();
    const listas::Pagina pg = listas::leerPagina(c.req, kPorPaginaDefecto, kPorPaginaMax);

    QStringList condiciones{QStringLiteral("p.id_negocio = :n")};
    // The state filter is `filtroEstado` (the directory's) or `estado`.
    QString estado = c.req.qFormulario(QStringLiteral("filtroEstado")).trimmed().toUpper();
    if (estado.isEmpty())
        estado = c.req.qFormulario(QStringLiteral("estado")).trimmed().toUpper();
    if (estado == QStringLiteral("ACTIVOS"))
        condiciones << QStringLiteral("p.activo = 1");
    else if (estado == QStringLiteral("INACTIVOS"))
        condiciones << QStringLiteral("p.activo = 0");
    else if (!estado.isEmpty() && estado != QStringLiteral("TODOS"))
        err::solicitudInvalida(QStringLiteral("El filtro de estado debe ser TODOS, ACTIVOS o INACTIVOS"));
    maestros::Consulta q;
    q.alias = QStringLiteral("p");
    q.columnas = kColumnas;
    q.columnas.replace(QStringLiteral(", "), QStringLiteral(", p.")).prepend(QStringLiteral("p."));
    q.columnaClave = QStringLiteral("nit_clave");
    q.condiciones = condiciones;
    q.parametros = {{QStringLiteral(":n"), n}};
    q.orden = leerOrden(c.req);
    q.buscado = c.req.qFormulario(QStringLiteral("search"));
    // A search that is a supplier's NIT lists that supplier first.
    q.exacta = clientes::claveIdentificacion(q.buscado);
    const maestros::Pagina pagina = maestros::pagina(c, kTipo, q, pg, kFormato);
    QJsonArray filas;
    for (const QJsonValue &v : pagina.filas)
        filas.append(aFicha(v.toObject()));
    // The cards count the suppliers registered in the last 30 days.
    QJsonObject out = listas::pagina(clave_proveedor::kLista, filas, pagina.total, pg);
    out.insert(QStringLiteral("sort_by"), q.orden.clave);
    out.insert(QStringLiteral("ascending"), q.orden.ascendente);
    out.insert(QStringLiteral("stats"), maestros::cifras(c, kTipo, c.ahora().addDays(-30).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))));
    return Respuesta::ok(out);
}

Respuesta crearRuta(Contexto &c)
{
    const QJsonObject b = c.req.cuerpo();
    const qint64 n = c.negocio();
    if (b.contains(clave_proveedor::kIdProveedor))
        err::solicitudInvalida(QStringLiteral("Un proveedor nuevo no lleva id_proveedor: para cambiar uno existente usa su dirección"));
    const qint64 id = crearRegistro(c, n, leer(b), {});
    const QJsonObject ficha = *proveedores::ficha(c.db, id);
    return Respuesta::exito(QStringLiteral("Proveedor registrado"),
                            {{clave_proveedor::kIdProveedor, id}, {clave_proveedor::kRegistro, ficha}}, 201);
}

Respuesta actualizar(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_proveedor"));
    const QJsonObject actual = filaPropia(c, id);
    const QJsonObject b = c.req.cuerpo();
    if (const auto otro = referencias::id(b, clave_proveedor::kIdProveedor, QStringLiteral("proveedor")); otro && *otro != id)
        err::solicitudInvalida(QStringLiteral("El cuerpo nombra otro proveedor que la dirección"));
    const Datos d = leer(b);
    const qint64 negocio = actual.value(QStringLiteral("id_negocio")).toInteger();
    const bool estabaActivo = actual.value(QStringLiteral("activo")).toInteger() != 0;
    const bool activo = d.activo.value_or(estabaActivo);

    const auto texto = [&](const std::optional<QString> &nuevo, const char *col) {
        return nuevo ? *nuevo : actual.value(QLatin1String(col)).toString();
    };
    const QString nombre = texto(d.nombre, "nombre_empresa");
    const QString tipo = texto(d.tipoPersona, "tipo_persona");
    const QString direccion = texto(d.direccion, "direccion_empresa");
    const QString vendedor = texto(d.vendedor, "vendedor_nombre");
    const QString telefono = texto(d.telefono, "vendedor_telefono");
    const QString email = texto(d.email, "vendedor_email");
    const QString departamento = d.traeDepartamento ? d.departamento : actual.value(QStringLiteral("departamento_empresa")).toString();
    QString ciudad = d.traeCiudad ? d.ciudad : actual.value(QStringLiteral("ciudad_empresa")).toString();
    if (d.traeDepartamento && !d.traeCiudad && departamento != actual.value(QStringLiteral("departamento_empresa")).toString())
        ciudad.clear();   // a municipality belongs to its department
    const int obligado = d.obligado ? (*d.obligado ? 1 : 0) : int(actual.value(QStringLiteral("obligado_facturar")).toInteger());
    const bool cambiaDatos = nombre != actual.value(QStringLiteral("nombre_empresa")).toString()
                             || tipo != actual.value(QStringLiteral("tipo_persona")).toString()
                             || direccion != actual.value(QStringLiteral("direccion_empresa")).toString()
                             || vendedor != actual.value(QStringLiteral("vendedor_nombre")).toString()
                             || telefono != actual.value(QStringLiteral("vendedor_telefono")).toString()
                             || email != actual.value(QStringLiteral("vendedor_email")).toString()
                             || departamento != actual.value(QStringLiteral("departamento_empresa")).toString()
                             || ciudad != actual.value(QStringLiteral("ciudad_empresa")).toString()
                             || obligado != actual.value(QStringLiteral("obligado_facturar")).toInteger();

    // Deactivating is the delete right's business; reactivating and the data the edit right's.
    if (!activo && estabaActivo && !c.puede(kSeccion, QStringLiteral("eliminar")))
        err::prohibido(QStringLiteral("Tu rol no tiene permiso para desactivar proveedores"));
    if ((cambiaDatos || (activo && !estabaActivo)) && !c.puede(kSeccion, QStringLiteral("editar")))
        err::prohibido(QStringLiteral("Tu rol no tiene permiso para editar proveedores"));
    if (d.nit && clientes::claveIdentificacion(*d.nit) != actual.value(QStringLiteral("nit_clave")).toString())
        err::solicitudInvalida(QStringLiteral("El NIT de un proveedor registrado no se puede cambiar"));
    if (!ciudad.isEmpty() && departamento.isEmpty())
        err::solicitudInvalida(QStringLiteral("Elige el departamento del municipio"));

    const auto nulo = [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    c.db.ejecutar(QStringLiteral(
        "UPDATE proveedores SET nombre_empresa = :nom, nombre_orden = :orden, tipo_persona = :tp, departamento_empresa = :dep, "
        "ciudad_empresa = :ciu, direccion_empresa = :dir, obligado_facturar = :obl, vendedor_nombre = :vn, vendedor_telefono = :vt, "
        "vendedor_email = :ve, activo = :act, actualizado_en = :t WHERE id_proveedor = :p"),
        {{":nom", nombre}, {":orden", busqueda::normalizar(nombre)}, {":tp", tipo}, {":dep", nulo(departamento)}, {":ciu", nulo(ciudad)},
         {":dir", direccion}, {":obl", obligado}, {":vn", vendedor}, {":vt", telefono}, {":ve", email}, {":act", activo ? 1 : 0},
         {":t", c.ahoraIso()}, {":p", id}});
    if (nombre != actual.value(QStringLiteral("nombre_empresa")).toString()
        || vendedor != actual.value(QStringLiteral("vendedor_nombre")).toString())
        indexar(c.db, negocio, id, nombre, actual.value(QStringLiteral("nit")).toString(),
                actual.value(QStringLiteral("codigo_comercial")).toString(), vendedor);

    const QString mensaje = maestros::auditarCambio(c, kTipo, id, nombre, estabaActivo, activo);
    return Respuesta::exito(mensaje, {{clave_proveedor::kIdProveedor, id}, {clave_proveedor::kRegistro, *proveedores::ficha(c.db, id)}});
}

Respuesta eliminable(Contexto &c)
{
    const QJsonObject fila = filaPropia(c, c.req.id(QStringLiteral("id_proveedor")));
    return Respuesta::ok(maestros::eliminable(c.db, kTipo, fila.value(QStringLiteral("id_proveedor")).toInteger(),
                                                fila.value(QStringLiteral("nombre_empresa")).toString(),
                                                fila.value(QStringLiteral("activo")).toInteger() != 0));
}

Respuesta eliminar(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_proveedor"));
    const QJsonObject fila = filaPropia(c, id);
    const QString nombre = fila.value(QStringLiteral("nombre_empresa")).toString();
    // A record named by documents keeps them: it is deactivated, never deleted.
    const maestros::Eliminacion hecho =
        maestros::eliminarODesactivar(c, kTipo, fila, nombre, referencias::tieneReferencias(c.db, kTipo.tabla, id));
    Respuesta r = Respuesta::eliminacion(hecho.eliminado, hecho.mensaje);
    r.cuerpo.insert(QStringLiteral("action"), hecho.eliminado ? QStringLiteral("eliminado") : QStringLiteral("desactivado"));
    return r;
}
} // namespace

std::optional<QJsonObject> ficha(BaseDatos &db, qint64 id)
{
    const auto f = db.fila(QStringLiteral("SELECT %1 FROM proveedores WHERE id_proveedor = :p").arg(kColumnas), {{":p", id}}, kFormato);
    if (!f)
        return std::nullopt;
    return aFicha(*f);
}

qint64 crear(Contexto &c, qint64 n, const QJsonObject &b, const QString &codigo)
{
    return crearRegistro(c, n, leer(b), codigo);
}
} // namespace proveedores

void registrarProveedores(Enrutador &r)
{
    using namespace proveedores;
    r.propiedad(QStringLiteral("id_proveedor"), QStringLiteral("proveedores"), QStringLiteral("Proveedor no encontrado"));
    r.get(QStringLiteral("/api/proveedores/<id_proveedor>/eliminable"), Acceso::permiso(kSeccion, QStringLiteral("ver")), eliminable);
    r.get(QStringLiteral("/api/proveedores/<id_negocio>"), Acceso::alguno(kSeccionesLectura, QStringLiteral("ver")), lista);
    r.post(QStringLiteral("/api/proveedores"), Acceso::alguno(kSeccionesCreacion, QStringLiteral("crear")), crearRuta).conClave();
    // One PUT edits, reactivates or deactivates: the route lets in every right that may do one of
    // them, the handler checks the one the body asks for.
    r.put(QStringLiteral("/api/proveedores/<id_proveedor>"),
          Acceso::alguno(QList<Derecho>{{kSeccion, QStringLiteral("editar")}, {kSeccion, QStringLiteral("eliminar")}}), actualizar);
    r.del(QStringLiteral("/api/proveedores/<id_proveedor>"), Acceso::permiso(kSeccion, QStringLiteral("eliminar")), eliminar);
}
