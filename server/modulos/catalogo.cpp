// The selling catalogue of a business: what the point of sale, quotations, table accounts, service
// orders and contracts offer. Whole (a JSON array) or one page with search, the retail-only filter
// and the product whose barcode equals the search text.
#include "core/base_datos.h"
#include "core/http.h"
#include "core/listas.h"
#include "core/modulos.h"
#include "modulos/productos.h"

#include <QUrl>

namespace {
const QStringList kSecciones = {QStringLiteral("VENTAS"), QStringLiteral("COTIZACIONES"), QStringLiteral("CUENTAS_MESA"),
                                QStringLiteral("SALON"), QStringLiteral("ORDENES_SERVICIO"), QStringLiteral("CONTRATOS"),
                                QStringLiteral("PRODUCTOS"), QStringLiteral("SERVICIOS"), QStringLiteral("INVENTARIO")};

// A product record as a catalogue entry.
QJsonObject entrada(QJsonObject ficha)
{
    ficha.insert(QStringLiteral("tipo_item"), QStringLiteral("producto"));
    return ficha;
}

// The kinds asked in `incluir` ("producto,servicio" by default).
bool incluyeProductos(const Solicitud &s)
{
    if (!s.tieneQ(QStringLiteral("incluir")))
        return true;
    const QStringList tipos = s.qFormulario(QStringLiteral("incluir")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &t : tipos)
        if (t.trimmed().toLower() == QStringLiteral("producto"))
            return true;
    return tipos.isEmpty();
}

Respuesta catalogo(Contexto &c)
{
    const qint64 n = c.negocio();
    const bool conProductos = incluyeProductos(c.req);
    // Services join this list once the service catalogue exists; products are what it holds now.
    if (!c.req.tieneQ(QStringLiteral("page"))) {
        QJsonArray todo;
        if (conProductos) {
            const QJsonArray fichas = productos::fichas(c.db, QStringLiteral("SELECT %1 FROM productos p WHERE p.id_negocio = :n "
                                                                             "AND p.activo = 1 ORDER BY p.nombre_orden, p.id_producto")
                                                                  .arg(productos::kColumnas),
                                                        {{QStringLiteral(":n"), n}});
            for (const QJsonValue &f : fichas)
                todo.append(entrada(f.toObject()));
        }
        return Respuesta::arreglo(todo);
    }

    const listas::Pagina pg = listas::leerPagina(c.req, 30, 200);
    const QString search = c.req.qFormulario(QStringLiteral("search")).trimmed();
    const QString fr = c.req.q(QStringLiteral("solo_fraccionables"));
    const bool soloFraccionables = fr == QStringLiteral("1") || fr == QStringLiteral("true");

    qint64 total = 0;
    bool totalExacto = true;
    QJsonArray items;
    QJsonValue coincidencia = QJsonValue::Null;
    if (conProductos) {
        const productos::FiltroProductos filtro{true, soloFraccionables};
        const productos::PaginaProductos r = productos::consultarPagina(c.db, n, search, filtro, productos::kOrdenNombre,
                                                                        true, true, pg.perPage, pg.desplazamiento());
        total = r.total;
        totalExacto = r.totalExacto;
        for (const QJsonValue &f : r.fichas)
            items.append(entrada(f.toObject()));
        // A scanned barcode: the active product whose barcode is exactly the text, whatever the
        // retail filter hides.
        if (!search.isEmpty() && search.size() <= 64) {
            const auto f = c.db.fila(QStringLiteral("SELECT %1 FROM productos p WHERE p.id_negocio = :n AND p.codigo_barras = :b "
                                                    "AND p.codigo_barras <> '' AND p.activo = 1")
                                         .arg(productos::kColumnas),
                                     {{":n", n}, {":b", search}});
            if (f)
                coincidencia = entrada(productos::aFicha(*f));
        }
    }
    QJsonObject out = listas::pagina(QStringLiteral("items"), items, total, pg);
    out.insert(QStringLiteral("total_exacto"), totalExacto);
    out.insert(QStringLiteral("coincidencia_barras"), coincidencia);
    return Respuesta::ok(out);
}
}

void registrarCatalogo(Enrutador &r)
{
    r.get(QStringLiteral("/api/catalogo/<id_negocio>"), Acceso::alguno(kSecciones, QStringLiteral("ver")), catalogo);
}
