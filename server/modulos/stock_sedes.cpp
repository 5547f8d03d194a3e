// Stock of each branch and transfers of stock between two branches of a business.
#include "core/base_datos.h"
#include "core/http.h"
#include "core/listas.h"
#include "core/modulos.h"
#include "core/servicios.h"
#include "modulos/productos.h"
#include "modulos/stock.h"
#include "modulos/referencias.h"

#include <cmath>

namespace {
const QStringList kSeccionesStock = {QStringLiteral("INVENTARIO"), QStringLiteral("AJUSTE_INVENTARIO"), QStringLiteral("PRODUCTOS"),
                                     QStringLiteral("COMPRAS"), QStringLiteral("VENTAS")};

Respuesta stockPorSede(Contexto &c)
{
    const qint64 n = c.negocio();
    ParametrosLista p{{QStringLiteral(":n"), n}};
    QString where = QStringLiteral("s.id_negocio = :n");
    if (const auto sede = listas::leerSede(c)) {
        where += QStringLiteral(" AND s.id_sede = :s");
        p.append({QStringLiteral(":s"), *sede});
    }
    if (c.req.tieneQ(QStringLiteral("ids"))) {
        const QStringList partes = c.req.q(QStringLiteral("ids")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (partes.size() > 500)
            err::solicitudInvalida(QStringLiteral("Se pueden consultar máximo 500 productos a la vez"));
        QStringList marcas;
        for (int i = 0; i < partes.size(); ++i) {
            bool ok = false;
            const qint64 id = partes.at(i).trimmed().toLongLong(&ok);
            if (!ok || id <= 0)
                err::solicitudInvalida(QStringLiteral("La lista de productos no es válida"));
            const QString nombre = QStringLiteral(":i%1").arg(i);
            marcas << nombre;
            p.append({nombre, id});
        }
        if (marcas.isEmpty())
            return Respuesta::ok({{QStringLiteral("stock"), QJsonArray()}, {QStringLiteral("total"), 0}});
        where += QStringLiteral(" AND s.id_producto IN (%1)").arg(marcas.join(QStringLiteral(", ")));
    }
    const QJsonArray filas = c.db.filas(QStringLiteral(
        "SELECT s.id_producto, s.id_sede, se.nombre AS nombre_sede, p.nombre, p.codigo_comercial, p.referencia, p.unidad_medida, "
        "p.unidades_por_empaque, s.stock_empaquetado, s.stock_menudeo, s.actualizado_en "
        "FROM stock_sedes s JOIN productos p ON p.id_producto = s.id_producto JOIN sedes se ON se.id_sede = s.id_sede "
        "WHERE %1 ORDER BY p.nombre_orden, s.id_producto, s.id_sede").arg(where),
        p);
    QJsonArray stock;
    for (const QJsonValue &v : filas) {
        QJsonObject f = v.toObject();
        const qint64 u = std::max<qint64>(1, f.value(QStringLiteral("unidades_por_empaque")).toInteger());
        f.insert(QStringLiteral("stock_total"), stock::redondear(f.value(QStringLiteral("stock_empaquetado")).toDouble()
                                                                 + f.value(QStringLiteral("stock_menudeo")).toDouble() / double(u)));
        stock.append(f);
    }
    return Respuesta::ok({{QStringLiteral("stock"), stock}, {QStringLiteral("total"), stock.size()}});
}

Respuesta trasladar(Contexto &c)
{
    const QJsonObject b = c.req.cuerpo();
    const qint64 n = c.negocio();
    const qint64 idProducto = referencias::idObligatorio(b, QStringLiteral("id_producto"), QStringLiteral("producto"));
    const qint64 origen = referencias::idObligatorio(b, QStringLiteral("id_sede_origen"), QStringLiteral("sede de origen"));
    const qint64 destino = referencias::idObligatorio(b, QStringLiteral("id_sede_destino"), QStringLiteral("sede de destino"));
    // A user bound to a branch sends stock out of their own branch only.
    c.exigirSedePropia(origen);
    const double cantidad = stock::redondear(campos::cantidad(b, QStringLiteral("cantidad"), QStringLiteral("cantidad")));
    QString tipoStock = campos::textoOpcional(b, QStringLiteral("tipo_stock"), QStringLiteral("tipo de stock"), 20).toLower();
    if (tipoStock.isEmpty())
        tipoStock = stock::kEmpaquetado;
    const QString motivo = campos::textoOpcional(b, QStringLiteral("motivo"), QStringLiteral("motivo"), 300);

    const auto prod = c.db.fila(QStringLiteral("SELECT id_negocio, nombre, codigo_comercial, activo, permite_menudeo, "
                                               "unidades_por_empaque, costo_unitario FROM productos WHERE id_producto = :p"),
                                {{":p", idProducto}});
    exigirDelNegocio(prod, n, QStringLiteral("Producto no encontrado"));
    const QString nombre = prod->value(QStringLiteral("nombre")).toString();
    if (prod->value(QStringLiteral("activo")).toInteger() == 0)
        err::noProcesable(QStringLiteral("El producto \"%1\" está inactivo").arg(nombre));
    if (tipoStock != stock::kEmpaquetado && tipoStock != stock::kMenudeo)
        err::solicitudInvalida(QStringLiteral("El tipo de stock debe ser empaquetado o menudeo"));
    if (tipoStock == stock::kMenudeo && prod->value(QStringLiteral("permite_menudeo")).toInteger() == 0)
        err::noProcesable(QStringLiteral("El producto \"%1\" no se vende por menudeo").arg(nombre));
    if (origen == destino)
        err::solicitudInvalida(QStringLiteral("El origen y el destino deben ser sedes distintas."));
    if (cantidad <= 0)
        err::solicitudInvalida(QStringLiteral("La cantidad debe ser mayor que cero"));
    // A product sold by fractions keeps whole packages and whole loose pieces.
    const qint64 unidades = std::max<qint64>(1, prod->value(QStringLiteral("unidades_por_empaque")).toInteger());
    if (stock::porPiezas(prod->value(QStringLiteral("permite_menudeo")).toInteger() != 0, unidades) && cantidad != std::round(cantidad))
        err::solicitudInvalida(tipoStock == stock::kMenudeo
                                   ? QStringLiteral("Las fracciones de \"%1\" se trasladan en piezas enteras").arg(nombre)
                                   : QStringLiteral("\"%1\" se traslada en paquetes enteros; el resto, como menudeo en piezas").arg(nombre));
    const QString nombreOrigen = stock::exigirSede(c.db, n, origen);
    const QString nombreDestino = stock::exigirSede(c.db, n, destino);

    stock::Movimiento salida;
    salida.idProducto = idProducto;
    salida.idSede = origen;
    salida.tipoStock = tipoStock;
    salida.cantidad = -cantidad;
    salida.registrarKardex = false;
    if (!stock::permiteNegativo(c.db, n))
        salida.sinExistencias = [&](double hay) {
            err::noProcesable(QStringLiteral("Stock insuficiente en %1: hay %2 disponibles").arg(nombreOrigen, stock::textoCantidad(hay)));
        };
    const stock::Saldo saldoOrigen = stock::aplicar(c, salida);
    stock::Movimiento entrada = salida;
    entrada.sinExistencias = nullptr;
    entrada.idSede = destino;
    entrada.cantidad = cantidad;
    const stock::Saldo saldoDestino = stock::aplicar(c, entrada);

    const QString ahora = c.ahoraIso();
    const Llamante &yo = c.yo();
    const QVariant usuario = yo.idUsuario > 0 ? QVariant(yo.idUsuario) : QVariant();
    const qint64 idTraslado = c.db.insertar(QStringLiteral(
        "INSERT INTO traslados_stock (id_negocio, id_producto, id_sede_origen, id_sede_destino, tipo_stock, cantidad, motivo, "
        "id_usuario, usuario, fecha) VALUES (:n, :p, :o, :d, :ts, :c, :m, :u, :un, :f) RETURNING id_traslado"),
        {{":n", n}, {":p", idProducto}, {":o", origen}, {":d", destino}, {":ts", tipoStock}, {":c", cantidad}, {":m", motivo},
         {":u", usuario}, {":un", yo.username}, {":f", ahora}});
    // One neutral history entry: the product's total does not change.
    const double enUnidades = tipoStock == stock::kMenudeo ? cantidad / double(unidades) : cantidad;
    QString referencia = QStringLiteral("%1 → %2").arg(nombreOrigen, nombreDestino);
    if (!motivo.isEmpty())
        referencia += QStringLiteral(" · ") + motivo;
    c.db.ejecutar(QStringLiteral(
        "INSERT INTO kardex (id_negocio, id_producto, id_sede, id_sede_destino, tipo, referencia, documento, id_documento, "
        "tipo_stock, cantidad, costo, neutro, saldo, id_usuario, usuario, fecha) VALUES (:n, :p, :o, :d, 'TRASLADO', :ref, "
        "'traslado', :t, :ts, :c, :costo, 1, :saldo, :u, :un, :f)"),
        {{":n", n}, {":p", idProducto}, {":o", origen}, {":d", destino}, {":ref", referencia}, {":t", idTraslado},
         {":ts", tipoStock}, {":c", cantidad},
         {":costo", stock::valor(prod->value(QStringLiteral("costo_unitario")).toInteger(), enUnidades)},
         {":saldo", saldoDestino.totalProducto}, {":u", usuario}, {":un", yo.username}, {":f", ahora}});
    c.auditar(QStringLiteral("CREAR"), QStringLiteral("TRASLADO_SEDE"), idTraslado,
              QStringLiteral("%1 %2 de \"%3\": %4").arg(stock::textoCantidad(cantidad), tipoStock, nombre, referencia));

    const auto saldo = [](const stock::Saldo &s) {
        return QJsonObject{{QStringLiteral("id_sede"), s.idSede},
                           {QStringLiteral("stock_empaquetado"), s.empaquetado},
                           {QStringLiteral("stock_menudeo"), s.menudeo},
                           {QStringLiteral("stock_total"), s.total}};
    };
    const QString mensaje = QStringLiteral("Traslado registrado");
    return Respuesta::exito(mensaje, {{QStringLiteral("id_traslado"), idTraslado}, {QStringLiteral("traslado"), QJsonObject{{QStringLiteral("id_traslado"), idTraslado},
                                                                       {QStringLiteral("id_producto"), idProducto},
                                                                       {QStringLiteral("id_sede_origen"), origen},
                                                                       {QStringLiteral("id_sede_destino"), destino},
                                                                       {QStringLiteral("tipo_stock"), tipoStock},
                                                                       {QStringLiteral("cantidad"), cantidad},
                                                                       {QStringLiteral("motivo"), motivo},
                                                                       {QStringLiteral("fecha"), ahora}}}, {QStringLiteral("stock_origen"), saldo(saldoOrigen)}, {QStringLiteral("stock_destino"), saldo(saldoDestino)}}, 201);
}
}

void registrarStockSedes(Enrutador &r)
{
    r.get(QStringLiteral("/api/sedes/stock/<id_negocio>"), Acceso::alguno(kSeccionesStock, QStringLiteral("ver")), stockPorSede);
    r.post(QStringLiteral("/api/sedes/traslado"), Acceso::permiso(QStringLiteral("INVENTARIO"), QStringLiteral("editar")), trasladar);
}
