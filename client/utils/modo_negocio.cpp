#include "utils/modo_negocio.h"

namespace {
const QStringList &comunes()
{
    static const QStringList s{
        QStringLiteral("INICIO"), QStringLiteral("CLIENTES"), QStringLiteral("COTIZACIONES"), QStringLiteral("VENTAS"),
        QStringLiteral("MOVIMIENTOS_CAJA"), QStringLiteral("CUENTAS_POR_COBRAR"), QStringLiteral("EMPLEADOS"),
        QStringLiteral("USUARIOS"), QStringLiteral("ROLES"), QStringLiteral("NOMINA"), QStringLiteral("HISTORIAL_COTIZACIONES"),
        QStringLiteral("HISTORIAL_VENTAS"), QStringLiteral("NOTAS_CREDITO"), QStringLiteral("NOTAS_DEBITO"),
        QStringLiteral("REPORTES"), QStringLiteral("CONFIGURACION"), QStringLiteral("TARIFAS_ICA"), QStringLiteral("AUDITORIA")};
    return s;
}

const QStringList &bienes()
{
    static const QStringList s{QStringLiteral("PRODUCTOS"), QStringLiteral("PROVEEDORES"), QStringLiteral("COMPRAS"),
                               QStringLiteral("CUENTAS_POR_PAGAR"), QStringLiteral("HISTORIAL_COMPRAS"),
                               QStringLiteral("DEVOLUCIONES_COMPRA"), QStringLiteral("INVENTARIO"),
                               QStringLiteral("AJUSTE_INVENTARIO")};
    return s;
}

const QStringList &servicios()
{
    static const QStringList s{QStringLiteral("SERVICIOS"), QStringLiteral("ORDENES_SERVICIO"),
                               QStringLiteral("AGENDA_SERVICIOS"), QStringLiteral("CONTRATOS")};
    return s;
}

const QStringList &vacia()
{
    static const QStringList s;
    return s;
}
}

namespace modo_negocio {
const QList<ModoNegocio> &modos()
{
    static const QList<ModoNegocio> m{
        {kComercio, QStringLiteral("Comercio"),
         QStringLiteral("Vende productos: mercancía que se compra, se almacena y se despacha. Ferreterías, tiendas, "
                        "distribuidoras, papelerías.")},
        {kServicios, QStringLiteral("Servicios"),
         QStringLiteral("Vende trabajo: se agenda, se ejecuta y se factura. Talleres, salones de belleza, consultorios, "
                        "mantenimiento técnico.")},
        {kComercioServicios, QStringLiteral("Comercio y Servicios"),
         QStringLiteral("Las dos cosas a la vez: vende mercancía y además presta servicios sobre ella. Talleres con "
                        "repuestos, tiendas con instalación.")},
        {kRestaurante, QStringLiteral("Restaurante"),
         QStringLiteral("Atiende en salón: mesas, cuentas abiertas, comandas a cocina, para llevar y domicilio. "
                        "Restaurantes, bares, cafeterías, comidas rápidas.")},
    };
    return m;
}

QString etiqueta(const QString &codigo)
{
    for (const ModoNegocio &m : modos()) {
        if (m.codigo == codigo)
            return m.etiqueta;
    }
    return codigo;
}

const QStringList &seccionesDelModo(const QString &codigo)
{
    static const QStringList comercio = comunes() + bienes();
    static const QStringList serv = comunes() + servicios();
    static const QStringList mixto = comunes() + bienes() + servicios();
    static const QStringList restaurante = comunes() + bienes()
        + QStringList{QStringLiteral("SALON"), QStringLiteral("CUENTAS_MESA"), QStringLiteral("COCINA"),
                      QStringLiteral("SERVICIOS")};
    if (codigo == kComercio)
        return comercio;
    if (codigo == kServicios)
        return serv;
    if (codigo == kComercioServicios)
        return mixto;
    if (codigo == kRestaurante)
        return restaurante;
    return vacia();
}

const QStringList &todasLasSecciones()
{
    static const QStringList todas{
        QStringLiteral("INICIO"), QStringLiteral("SALON"), QStringLiteral("CUENTAS_MESA"), QStringLiteral("COCINA"),
        QStringLiteral("CLIENTES"), QStringLiteral("COTIZACIONES"), QStringLiteral("VENTAS"),
        QStringLiteral("CUENTAS_POR_COBRAR"), QStringLiteral("HISTORIAL_VENTAS"), QStringLiteral("HISTORIAL_COTIZACIONES"),
        QStringLiteral("NOTAS_CREDITO"), QStringLiteral("NOTAS_DEBITO"), QStringLiteral("MOVIMIENTOS_CAJA"),
        QStringLiteral("PROVEEDORES"), QStringLiteral("COMPRAS"), QStringLiteral("CUENTAS_POR_PAGAR"),
        QStringLiteral("HISTORIAL_COMPRAS"), QStringLiteral("DEVOLUCIONES_COMPRA"), QStringLiteral("ORDENES_SERVICIO"),
        QStringLiteral("CONTRATOS"), QStringLiteral("AGENDA_SERVICIOS"), QStringLiteral("PRODUCTOS"),
        QStringLiteral("SERVICIOS"), QStringLiteral("INVENTARIO"), QStringLiteral("AJUSTE_INVENTARIO"),
        QStringLiteral("EMPLEADOS"), QStringLiteral("USUARIOS"), QStringLiteral("ROLES"), QStringLiteral("NOMINA"),
        QStringLiteral("REPORTES"), QStringLiteral("AUDITORIA"), QStringLiteral("CONFIGURACION"),
        QStringLiteral("TARIFAS_ICA")};
    return todas;
}
}

bool esModoNegocioValido(const std::optional<QString> &modo)
{
    return modo && !modo_negocio::seccionesDelModo(*modo).isEmpty();
}

bool visiblePorModoNegocio(const QString &seccion, const QString &modo)
{
    if (esModoNegocioValido(modo))
        return modo_negocio::seccionesDelModo(modo).contains(seccion);
    for (const ModoNegocio &m : modo_negocio::modos()) {
        if (modo_negocio::seccionesDelModo(m.codigo).contains(seccion))
            return true;
    }
    return false;
}

std::optional<QString> rotuloSeccionEnModo(const QString &seccion, const QString &modo)
{
    if (seccion == QLatin1String("SERVICIOS") && modo == modo_negocio::kRestaurante)
        return QStringLiteral("Carta");
    return std::nullopt;
}

QList<QJsonObject> catalogoRolesDelModo(const QList<QJsonObject> &entradas, const QString &modo)
{
    QList<QJsonObject> out;
    for (const QJsonObject &e : entradas) {
        const QJsonValue c = e.value(QStringLiteral("codigo"));
        const QString codigo = c.isString() ? c.toString() : (c.isDouble() ? QString::number(c.toDouble()) : QString());
        if (!visiblePorModoNegocio(codigo, modo))
            continue;
        QJsonObject copia = e;
        if (const auto r = rotuloSeccionEnModo(codigo, modo))
            copia.insert(QStringLiteral("label"), *r);
        out.append(copia);
    }
    return out;
}
