#include "modulos/retenciones.h"
#include "core/http.h"
#include "core/modulos.h"

#include <QDate>
#include <QJsonArray>
#include <cmath>

namespace retenciones {
namespace {
// UVT fixed by DIAN resolution for each taxable year (2026: Resolución 000238 of 15 December 2025).
struct UvtAnual {
    int anio;
    qint64 valor;
};
const UvtAnual kUvt[] = {{2024, 47065}, {2025, 49799}, {2026, 52374}};

constexpr double kIvaGeneral = 0.19;
}

qint64 uvt(int anio)
{
    qint64 v = kUvt[0].valor;
    for (const UvtAnual &u : kUvt)
        if (u.anio <= anio)
            v = u.valor;
    return v;
}

const QList<Concepto> &conceptos()
{
    // Minimum bases and rates of Decreto 1625 de 2016 as amended by Decreto 0572 de 2025: the
    // bases in force since 1 June 2025, and the earlier ones (27 UVT for purchases and the like,
    // 4 UVT for services, 92 and 160 UVT for farm produce and coffee) where the decree lowered them.
    static const QList<Concepto> l = {
        {QStringLiteral("compras_generales"), QStringLiteral("Compras generales"), 10, 0.025, 0.035, 27},
        {QStringLiteral("servicios_generales"), QStringLiteral("Servicios generales"), 2, 0.04, 0.06, 4},
        {QStringLiteral("honorarios"), QStringLiteral("Honorarios y comisiones"), 0, 0.11, 0.10},
        {QStringLiteral("hoteles_restaurantes"), QStringLiteral("Servicios de hoteles, restaurantes y hospedaje"), 2, 0.035, 0.035, 4},
        {QStringLiteral("arrendamiento_inmuebles"), QStringLiteral("Arrendamiento de bienes inmuebles"), 10, 0.035, 0.035, 27},
        {QStringLiteral("arrendamiento_muebles"), QStringLiteral("Arrendamiento de bienes muebles"), 0, 0.04, 0.04},
        {QStringLiteral("transporte_carga"), QStringLiteral("Servicios de transporte de carga"), 2, 0.01, 0.01, 4},
        {QStringLiteral("transporte_pasajeros"), QStringLiteral("Transporte nacional de pasajeros por vía terrestre"), 10, 0.035, 0.035, 27},
        {QStringLiteral("aseo_vigilancia"), QStringLiteral("Servicios de aseo y vigilancia"), 2, 0.02, 0.02, 4},
        {QStringLiteral("servicios_temporales"), QStringLiteral("Servicios de empresas temporales de empleo"), 2, 0.01, 0.01, 4},
        {QStringLiteral("salud_ips"), QStringLiteral("Servicios integrales de salud prestados por IPS"), 2, 0.02, 0.02, 4},
        {QStringLiteral("software"), QStringLiteral("Licenciamiento o derecho de uso de software"), 0, 0.035, 0.035},
        {QStringLiteral("construccion"), QStringLiteral("Contratos de construcción y urbanización"), 10, 0.02, 0.02, 27},
        {QStringLiteral("compras_tarjeta"), QStringLiteral("Compras con tarjeta débito o crédito"), 0, 0.015, 0.015},
        {QStringLiteral("compras_agricolas"), QStringLiteral("Compras de productos agrícolas o pecuarios sin procesamiento industrial"), 70, 0.015, 0.015, 92},
        {QStringLiteral("compras_cafe"), QStringLiteral("Compras de café pergamino o cereza"), 70, 0.005, 0.005, 160},
        {QStringLiteral("compras_combustibles"), QStringLiteral("Compras de combustibles derivados del petróleo"), 0, 0.001, 0.001},
        {QStringLiteral("compras_vehiculos"), QStringLiteral("Compras de vehículos"), 0, 0.01, 0.01},
        {QStringLiteral("otros_ingresos"), QStringLiteral("Otros ingresos tributarios"), 10, 0.025, 0.035, 27},
    };
    return l;
}

QDate inicioBasesVigentes()
{
    return QDate(2025, 6, 1);
}

int baseUvt(const Concepto &c, const QDate &fecha)
{
    return fecha < inicioBasesVigentes() && c.baseUvtAnterior >= 0 ? c.baseUvtAnterior : c.baseUvt;
}

qint64 basePesos(const Concepto &c, const QDate &fecha)
{
    return basePesos(baseUvt(c, fecha), uvt(fecha.year()));
}

std::optional<Concepto> concepto(const QString &codigo)
{
    for (const Concepto &c : conceptos())
        if (c.codigo == codigo)
            return c;
    return std::nullopt;
}

qint64 basePesos(int baseUvt, qint64 valorUvt)
{
    // Values fixed in UVT go to the nearest thousand above $10.000, the nearest hundred from
    // $100 to $10.000 and the nearest ten below (Estatuto Tributario, art. 868).
    const qint64 v = qint64(baseUvt) * valorUvt;
    const auto cercano = [](qint64 x, qint64 m) { return ((x + m / 2) / m) * m; };
    if (v > 10000)
        return cercano(v, 1000);
    if (v >= 100)
        return cercano(v, 100);
    return cercano(v, 10);
}

qint64 calcular(const Concepto &c, qint64 baseCentavos, bool declarante, const QDate &fecha)
{
    if (baseCentavos <= 0 || baseCentavos < basePesos(c, fecha) * 100)
        return 0;
    return Dinero::centavos(baseCentavos).porTasa(declarante ? c.rateDeclarante : c.rateNoDeclarante).centavos();
}

QJsonObject configuracion(const QDate &hoy)
{
    QJsonArray lista;
    for (const Concepto &c : conceptos())
        lista.append(QJsonObject{{QStringLiteral("codigo"), c.codigo},
                                 {QStringLiteral("nombre"), c.nombre},
                                 {QStringLiteral("base_uvt"), baseUvt(c, hoy)},
                                 {QStringLiteral("base_pesos"), basePesos(c, hoy)},
                                 {QStringLiteral("rate_declarante"), c.rateDeclarante},
                                 {QStringLiteral("rate_no_declarante"), c.rateNoDeclarante}});
    return {{QStringLiteral("anio"), hoy.year()},
            {QStringLiteral("uvt"), uvt(hoy.year())},
            {QStringLiteral("iva_rate"), kIvaGeneral},
            {QStringLiteral("conceptos"), lista}};
}
}

namespace {
Respuesta leer(Contexto &c)
{
    return Respuesta::ok(retenciones::configuracion(c.hoy()));
}
}

void registrarRetenciones(Enrutador &r)
{
    // Documents of every kind offer the withholding concepts.
    r.get(QStringLiteral("/api/config/retenciones"), Acceso::usuario(), leer);
}
