#include "models/item_catalogo.h"

#include "models/ficha_producto.h"
#include "models/lectura_json.h"

namespace {
QString texto(const QJsonObject &o, const char *clave)
{
    return lectura::texto(o.value(QLatin1String(clave)));
}
}

QString ItemCatalogo::tipoItem() const
{
    const QString t = texto(json, "tipo_item");
    return t.isEmpty() ? QStringLiteral("producto") : t;
}

std::optional<qint64> ItemCatalogo::idProducto() const { return lectura::entero(json.value(QStringLiteral("id_producto"))); }
std::optional<qint64> ItemCatalogo::idServicio() const { return lectura::entero(json.value(QStringLiteral("id_servicio"))); }

QString ItemCatalogo::clave() const
{
    const std::optional<qint64> id = esServicio() ? idServicio() : idProducto();
    return tipoItem() + QLatin1Char(':') + (id ? QString::number(*id) : QString());
}

QString ItemCatalogo::nombre() const { return texto(json, "nombre"); }

std::optional<QString> ItemCatalogo::codigoComercial() const
{
    const QJsonValue v = json.value(QStringLiteral("codigo_comercial"));
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

QString ItemCatalogo::referencia() const { return texto(json, "referencia"); }
QString ItemCatalogo::codigoBarras() const { return texto(json, "codigo_barras"); }

QString ItemCatalogo::unidadMedida() const
{
    const QString u = texto(json, "unidad_medida");
    return u.isEmpty() ? QStringLiteral("Unidad") : u;
}

QString ItemCatalogo::unidadMedidaBase() const
{
    const QString u = texto(json, "unidad_medida_base");
    return u.isEmpty() ? unidadMedida() : u;
}

Dinero ItemCatalogo::precioVenta() const { return lectura::dinero(json.value(QStringLiteral("precio_venta"))); }
double ItemCatalogo::ivaRate() const { return lectura::numero(json.value(QStringLiteral("iva_rate")), 0.19); }
int ItemCatalogo::tributeId() const { return int(lectura::entero(json.value(QStringLiteral("tribute_id"))).value_or(1)); }
bool ItemCatalogo::permiteMenudeo() const { return lectura::esVerdadero(json.value(QStringLiteral("permite_menudeo"))); }

int ItemCatalogo::unidadesPorEmpaque() const
{
    const auto n = lectura::entero(json.value(QStringLiteral("unidades_por_empaque")));
    return (n && *n > 0) ? int(std::min<qint64>(*n, 1000000)) : 1;
}

double ItemCatalogo::stockActual() const { return lectura::numero(json.value(QStringLiteral("stock_actual"))); }
double ItemCatalogo::stockEmpaquetado() const { return lectura::numero(json.value(QStringLiteral("stock_empaquetado"))); }
double ItemCatalogo::stockMenudeo() const { return lectura::numero(json.value(QStringLiteral("stock_menudeo"))); }
double ItemCatalogo::costoNetoUnitario() const { return costoNetoUnitarioDe(json); }
bool ItemCatalogo::requiereOrden() const { return lectura::esVerdadero(json.value(QStringLiteral("requiere_orden"))); }
bool ItemCatalogo::requiereAgenda() const { return lectura::esVerdadero(json.value(QStringLiteral("requiere_agenda"))); }
bool ItemCatalogo::ejecutableEnSitio() const { return lectura::esVerdadero(json.value(QStringLiteral("ejecutable_en_sitio"))); }

std::optional<QString> ItemCatalogo::conceptoRetencionDefault() const
{
    const QJsonValue v = json.value(QStringLiteral("concepto_retencion_default"));
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}
