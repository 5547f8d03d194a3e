#include "modulos/roles_sistema.h"

#include "common/secciones.h"
#include "core/claves.h"
#include "core/reloj.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace roles_sistema {
namespace {
struct Definicion {
    const char *nombre;
    const char *descripcion;
    const char *principal;   // without this section in the mode the role is not offered
    QList<QPair<const char *, QStringList>> secciones;
};

const QStringList ver{QStringLiteral("ver")};
const QStringList verCrear{QStringLiteral("ver"), QStringLiteral("crear")};
const QStringList verEditar{QStringLiteral("ver"), QStringLiteral("editar")};
const QStringList verCrearEditar{QStringLiteral("ver"), QStringLiteral("crear"), QStringLiteral("editar")};

const QList<Definicion> &definiciones()
{
    static const QList<Definicion> d = {
        {"Cajero", "Cobra en el punto de venta y maneja su caja", "VENTAS",
         {{"INICIO", ver}, {"VENTAS", verCrear}, {"MOVIMIENTOS_CAJA", verCrear}, {"CLIENTES", verCrearEditar},
          {"CUENTAS_POR_COBRAR", verCrear}, {"HISTORIAL_VENTAS", ver}, {"SALON", ver}, {"CUENTAS_MESA", verCrear}}},
        {"Vendedor", "Atiende clientes, cotiza y vende", "COTIZACIONES",
         {{"INICIO", ver}, {"CLIENTES", verCrearEditar}, {"COTIZACIONES", verCrearEditar}, {"HISTORIAL_COTIZACIONES", ver},
          {"VENTAS", verCrear}, {"HISTORIAL_VENTAS", ver}, {"PRODUCTOS", ver}, {"INVENTARIO", ver}, {"SERVICIOS", ver},
          {"ORDENES_SERVICIO", verCrearEditar}, {"CONTRATOS", ver}}},
        {"Bodega", "Recibe mercancía y lleva el inventario", "INVENTARIO",
         {{"INICIO", ver}, {"PRODUCTOS", verCrearEditar}, {"INVENTARIO", verCrearEditar}, {"AJUSTE_INVENTARIO", verCrear},
          {"PROVEEDORES", verCrearEditar}, {"COMPRAS", verCrear}, {"HISTORIAL_COMPRAS", ver}, {"DEVOLUCIONES_COMPRA", verCrear}}},
        {"Mesero", "Toma los pedidos de las mesas", "SALON",
         {{"INICIO", ver}, {"SALON", verCrearEditar}, {"CUENTAS_MESA", ver}, {"CLIENTES", verCrear}}},
        {"Cocina", "Prepara los pedidos del tablero de cocina", "COCINA", {{"INICIO", ver}, {"COCINA", verEditar}}},
        {"Técnico", "Atiende las órdenes de servicio asignadas", "ORDENES_SERVICIO",
         {{"INICIO", ver}, {"ORDENES_SERVICIO", verEditar}, {"SERVICIOS", ver}, {"CLIENTES", ver}}},
    };
    return d;
}
}

QList<RolSistema> delModo(const QString &modo)
{
    const QStringList delModo = secciones::delModo(modo);
    QList<RolSistema> roles;
    for (const Definicion &d : definiciones()) {
        if (!delModo.contains(QLatin1String(d.principal)))
            continue;
        QJsonObject permisos;
        for (const auto &[seccion, acciones] : d.secciones)
            if (delModo.contains(QLatin1String(seccion)))
                permisos.insert(QLatin1String(seccion), QJsonArray::fromStringList(acciones));
        roles.append({QString::fromUtf8(d.nombre), QString::fromUtf8(d.descripcion), permisos});
    }
    return roles;
}

void sembrar(BaseDatos &db, qint64 idNegocio, const QString &modo, const QString &ahora)
{
    for (const RolSistema &r : delModo(modo)) {
        const QString clave = claves::deTexto(r.nombre);
        if (db.valor(QStringLiteral("SELECT 1 FROM roles WHERE id_negocio = :n AND nombre_clave = :k"), {{":n", idNegocio}, {":k", clave}})
                .isValid())
            continue;
        db.ejecutar(QStringLiteral("INSERT INTO roles (id_negocio, nombre, nombre_clave, descripcion, es_admin, es_sistema, permisos, creado_en) "
                                   "VALUES (:n, :nom, :k, :d, 0, 1, :p, :c)"),
                    {{":n", idNegocio}, {":nom", r.nombre}, {":k", clave}, {":d", r.descripcion},
                     {":p", QString::fromUtf8(QJsonDocument(r.permisos).toJson(QJsonDocument::Compact))}, {":c", ahora}});
    }
}

void completarNegociosExistentes(BaseDatos &db)
{
    const auto hecho = [&db] {
        return db.valor(QStringLiteral("SELECT 1 FROM ajustes_servidor WHERE clave = 'roles_sistema_sembrados'")).isValid();
    };
    if (hecho())
        return;
    const QString ahora = zona::ahoraIso(Reloj());
    db.comenzar();
    try {
        for (const QJsonValue &n : db.filas(QStringLiteral("SELECT id_negocio, negocio_modo FROM negocios ORDER BY id_negocio"))) {
            const QJsonObject o = n.toObject();
            sembrar(db, o.value(QStringLiteral("id_negocio")).toInteger(), o.value(QStringLiteral("negocio_modo")).toString(), ahora);
        }
        db.ejecutar(QStringLiteral("INSERT INTO ajustes_servidor (clave, valor) VALUES ('roles_sistema_sembrados', :t)"), {{":t", ahora}});
        db.confirmar();
    } catch (...) {
        db.revertir();
        // Another server process sharing the database did it first: nothing is left to do.
        if (!hecho())
            throw;
    }
}
}
