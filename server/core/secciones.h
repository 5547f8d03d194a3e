/*
 * Fixed lists of section codes, the four business mode names and the four action names, each built
 * once as a function-local static. delModo builds a mode's sections from the shared list plus the
 * goods, service or restaurant lists, so a section shown in several modes is written once.
 */
#pragma once
#include <QString>
#include <QStringList>

// Section codes and the business modes that show them.
namespace secciones {
inline const QStringList &comunes()
{
    // Built on first call and kept for the program's life, so callers may hold on to the returned
    // reference.
    static const QStringList l = {
        QStringLiteral("INICIO"), QStringLiteral("CLIENTES"), QStringLiteral("COTIZACIONES"), QStringLiteral("VENTAS"),
        QStringLiteral("MOVIMIENTOS_CAJA"), QStringLiteral("CUENTAS_POR_COBRAR"), QStringLiteral("EMPLEADOS"),
        QStringLiteral("USUARIOS"), QStringLiteral("ROLES"), QStringLiteral("NOMINA"), QStringLiteral("HISTORIAL_COTIZACIONES"),
        QStringLiteral("HISTORIAL_VENTAS"), QStringLiteral("NOTAS_CREDITO"), QStringLiteral("NOTAS_DEBITO"),
        QStringLiteral("REPORTES"), QStringLiteral("CONFIGURACION"), QStringLiteral("TARIFAS_ICA"), QStringLiteral("AUDITORIA")};
    return l;
}
inline const QStringList &bienes()
{
    static const QStringList l = {
        QStringLiteral("PRODUCTOS"), QStringLiteral("PROVEEDORES"), QStringLiteral("COMPRAS"), QStringLiteral("CUENTAS_POR_PAGAR"),
        QStringLiteral("HISTORIAL_COMPRAS"), QStringLiteral("DEVOLUCIONES_COMPRA"), QStringLiteral("INVENTARIO"),
        QStringLiteral("AJUSTE_INVENTARIO")};
    return l;
}
inline const QStringList &servicios()
{
    static const QStringList l = {QStringLiteral("SERVICIOS"), QStringLiteral("ORDENES_SERVICIO"),
                                  QStringLiteral("AGENDA_SERVICIOS"), QStringLiteral("CONTRATOS")};
    return l;
}
inline const QStringList &modos()
{
    static const QStringList l = {QStringLiteral("comercio"), QStringLiteral("servicios"),
                                  QStringLiteral("comercio_servicios"), QStringLiteral("restaurante")};
    return l;
}
// Exact, case-sensitive match against modos().
inline bool modoValido(const QString &m) { return modos().contains(m); }
// Result sizes: servicios 18+4=22, comercio_servicios 18+8+4=30, restaurante 18+8+4=30 (its own
// four, sharing SERVICIOS with the service list), anything else 18+8=26.
inline QStringList delModo(const QString &modo)
{
    QStringList l = comunes();
    if (modo == QStringLiteral("servicios"))
        return l + servicios();
    if (modo == QStringLiteral("comercio_servicios"))
        return l + bienes() + servicios();
    if (modo == QStringLiteral("restaurante"))
        return l + bienes() + QStringList{QStringLiteral("SALON"), QStringLiteral("CUENTAS_MESA"),
                                          QStringLiteral("COCINA"), QStringLiteral("SERVICIOS")};
    // Reached by comercio and also by any unknown or empty mode, so call modoValido first where
    // that difference matters.
    return l + bienes();
}
inline const QStringList &acciones()
{
    static const QStringList l = {QStringLiteral("ver"), QStringLiteral("crear"), QStringLiteral("editar"),
                                  QStringLiteral("eliminar")};
    return l;
}
}
