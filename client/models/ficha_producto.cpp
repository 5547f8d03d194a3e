#include "models/ficha_producto.h"

#include "models/lectura_json.h"

namespace {
std::optional<QString> textoOpcional(const QJsonObject &o, const char *clave)
{
    const QJsonValue v = o.value(QLatin1String(clave));
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<double> numeroPresente(const QJsonObject &o, const char *clave)
{
    const QJsonValue v = o.value(QLatin1String(clave));
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}
}

std::optional<qint64> FichaProducto::idProducto() const { return lectura::entero(json.value(QStringLiteral("id_producto"))); }
std::optional<QString> FichaProducto::codigoComercial() const { return textoOpcional(json, "codigo_comercial"); }
std::optional<QString> FichaProducto::referencia() const { return textoOpcional(json, "referencia"); }
QString FichaProducto::codigoBarras() const { return lectura::texto(json.value(QStringLiteral("codigo_barras"))); }
QString FichaProducto::nombre() const { return lectura::texto(json.value(QStringLiteral("nombre"))); }

QString FichaProducto::unidadMedida() const
{
    const QString u = lectura::texto(json.value(QStringLiteral("unidad_medida")));
    return u.isEmpty() ? QStringLiteral("Unidad") : u;
}

QString FichaProducto::unidadMedidaBase() const
{
    const QString u = lectura::texto(json.value(QStringLiteral("unidad_medida_base")));
    return u.isEmpty() ? unidadMedida() : u;
}

Dinero FichaProducto::precioVenta() const { return lectura::dinero(json.value(QStringLiteral("precio_venta"))); }
bool FichaProducto::permiteMenudeo() const { return lectura::esVerdadero(json.value(QStringLiteral("permite_menudeo"))); }

int FichaProducto::unidadesPorEmpaque() const
{
    const auto n = lectura::entero(json.value(QStringLiteral("unidades_por_empaque")));
    return (n && *n > 0) ? int(std::min<qint64>(*n, 1000000)) : 1;
}

double FichaProducto::ivaRate() const { return lectura::numero(json.value(QStringLiteral("iva_rate")), 0.19); }
int FichaProducto::tributeId() const { return int(lectura::entero(json.value(QStringLiteral("tribute_id"))).value_or(1)); }
std::optional<double> FichaProducto::ivaCompraRate() const { return numeroPresente(json, "iva_compra_rate"); }
bool FichaProducto::activo() const { return json.value(QStringLiteral("activo")) != QJsonValue(false); }
double FichaProducto::stockActual() const { return lectura::numero(json.value(QStringLiteral("stock_actual"))); }
double FichaProducto::stockEmpaquetado() const { return lectura::numero(json.value(QStringLiteral("stock_empaquetado"))); }
double FichaProducto::stockMenudeo() const { return lectura::numero(json.value(QStringLiteral("stock_menudeo"))); }
double FichaProducto::costoUnitario() const { return lectura::numero(json.value(QStringLiteral("costo_unitario"))); }
double FichaProducto::margen() const { return lectura::numero(json.value(QStringLiteral("margen"))); }
double FichaProducto::valorTotal() const { return lectura::numero(json.value(QStringLiteral("valor_total"))); }
double FichaProducto::costoNetoUnitario() const { return costoNetoUnitarioDe(json); }

double costoNetoUnitarioDe(const QJsonObject &r)
{
    for (const char *k : {"ultimo_costo_neto", "costo_unitario", "costo_neto_base"}) {
        const auto v = numeroPresente(r, k);
        if (!v)
            continue;
        if (*v > 0)
            return *v;
        break;
    }
    const double conIva = numeroPresente(r, "ultimo_costo_iva").value_or(0);
    const double tasa = lectura::numero(r.value(QStringLiteral("iva_rate")), 0.19);
    return tasa > 0 ? conIva / (1 + tasa) : conIva;
}

QString MovimientoKardex::tipo() const { return lectura::texto(json.value(QStringLiteral("tipo")), QStringLiteral("MOVIMIENTO")); }
QString MovimientoKardex::referencia() const { return lectura::texto(json.value(QStringLiteral("referencia"))); }
QString MovimientoKardex::fecha() const { return lectura::texto(json.value(QStringLiteral("fecha"))); }
QJsonValue MovimientoKardex::cantidad() const { return json.value(QStringLiteral("cantidad")); }
Dinero MovimientoKardex::costo() const { return lectura::dinero(json.value(QStringLiteral("costo"))); }
bool MovimientoKardex::esPositivo() const { return json.value(QStringLiteral("es_positivo")) != QJsonValue(false); }
bool MovimientoKardex::neutro() const { return lectura::esVerdadero(json.value(QStringLiteral("neutro"))); }
