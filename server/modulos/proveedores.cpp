// Suppliers: the record and its creation.
#include "modulos/proveedores.h"
#include "core/base_datos.h"
#include "core/http.h"
#include "core/servicios.h"
#include "modulos/busqueda.h"
#include "modulos/clientes.h"

namespace proveedores {
namespace {
const QString kEntidad = QStringLiteral("PROVEEDOR");   // audit entity
const QString kIndice = QStringLiteral("proveedor");    // word index entity

const QString kColumnas = QStringLiteral(
    "id_proveedor, id_negocio, codigo_comercial, nit, nombre_empresa, tipo_persona, departamento_empresa, ciudad_empresa, "
    "direccion_empresa, obligado_facturar, vendedor_nombre, vendedor_telefono, vendedor_email, activo, creado_en, actualizado_en");

const FormatoFila kFormato{{QStringLiteral("obligado_facturar"), QStringLiteral("activo")}};
}

std::optional<QJsonObject> ficha(BaseDatos &db, qint64 id)
{
    auto f = db.fila(QStringLiteral("SELECT %1 FROM proveedores WHERE id_proveedor = :p").arg(kColumnas), {{":p", id}}, kFormato);
    if (!f)
        return std::nullopt;
    for (const char *k : {"departamento_empresa", "ciudad_empresa"})
        if (f->value(QLatin1String(k)).toString().isEmpty())
            f->insert(QLatin1String(k), QJsonValue::Null);
    return f;
}

qint64 crear(Contexto &c, qint64 n, const QJsonObject &b, const QString &codigo)
{
    const QString nit = campos::texto(b, QStringLiteral("nit"), QStringLiteral("NIT"), 30);
    const QString clave = clientes::claveIdentificacion(nit);
    if (clave.isEmpty())
        err::solicitudInvalida(QStringLiteral("El campo NIT es obligatorio"));
    const QString nombre = campos::texto(b, QStringLiteral("nombre_empresa"), QStringLiteral("razón social"), 200).toUpper();
    QString tipo = campos::textoOpcional(b, QStringLiteral("tipo_persona"), QStringLiteral("tipo de persona"), 20).toLower();
    if (tipo.isEmpty())
        tipo = QStringLiteral("juridica");
    if (tipo != QStringLiteral("juridica") && tipo != QStringLiteral("natural"))
        err::solicitudInvalida(QStringLiteral("El tipo de persona debe ser juridica o natural"));
    const QString departamento = campos::textoOpcional(b, QStringLiteral("departamento_empresa"), QStringLiteral("departamento"), 100);
    const QString ciudad = campos::textoOpcional(b, QStringLiteral("ciudad_empresa"), QStringLiteral("municipio"), 100);
    if (!ciudad.isEmpty() && departamento.isEmpty())
        err::solicitudInvalida(QStringLiteral("Elige el departamento del municipio"));
    const QString direccion = campos::textoOpcional(b, QStringLiteral("direccion_empresa"), QStringLiteral("dirección"), 300);
    const QString vendedor = campos::textoOpcional(b, QStringLiteral("vendedor_nombre"), QStringLiteral("nombre del vendedor"), 200);
    const QString telefono = campos::textoOpcional(b, QStringLiteral("vendedor_telefono"), QStringLiteral("teléfono del vendedor"), 40);
    const QString email = campos::textoOpcional(b, QStringLiteral("vendedor_email"), QStringLiteral("correo del vendedor"), 200).toLower();
    const bool obligado = campos::booleano(b, QStringLiteral("obligado_facturar"), QStringLiteral("obligado a facturar")).value_or(true);
    const bool activo = campos::booleano(b, QStringLiteral("activo"), QStringLiteral("activo")).value_or(true);

    if (const auto o = c.db.fila(QStringLiteral("SELECT nombre_empresa FROM proveedores WHERE id_negocio = :n AND nit_clave = :k"),
                                 {{":n", n}, {":k", clave}}))
        throw ErrorApi(409, QStringLiteral("Ya existe un proveedor con el NIT %1: %2").arg(nit, o->value(QStringLiteral("nombre_empresa")).toString()),
                       {{QStringLiteral("campo"), QStringLiteral("nit")}});
    const QString ahora = c.ahoraIso();
    const auto nulo = [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    const qint64 id = c.db.insertar(QStringLiteral(
        "INSERT INTO proveedores (id_negocio, codigo_comercial, nit, nit_clave, nombre_empresa, nombre_orden, tipo_persona, "
        "departamento_empresa, ciudad_empresa, direccion_empresa, obligado_facturar, vendedor_nombre, vendedor_telefono, "
        "vendedor_email, activo, creado_en, actualizado_en) VALUES (:n, :cod, :nit, :clave, :nom, :orden, :tp, :dep, :ciu, :dir, "
        ":obl, :vn, :vt, :ve, :act, :t, :t) RETURNING id_proveedor"),
        {{":n", n}, {":cod", codigo}, {":nit", nit}, {":clave", clave}, {":nom", nombre}, {":orden", busqueda::normalizar(nombre)},
         {":tp", tipo}, {":dep", nulo(departamento)}, {":ciu", nulo(ciudad)}, {":dir", direccion}, {":obl", obligado ? 1 : 0},
         {":vn", vendedor}, {":vt", telefono}, {":ve", email}, {":act", activo ? 1 : 0}, {":t", ahora}});
    busqueda::indexar(c.db, n, kIndice, id, {nombre, nit, clave, codigo, vendedor});
    c.auditar(QStringLiteral("CREAR"), kEntidad, id, QStringLiteral("%1 (%2)").arg(nombre, nit));
    return id;
}
}
