// The selling catalogue of a business: what the point of sale, quotations, table accounts, service
// orders and contracts offer, products and services keyed by kind (`tipo_item`). Whole (a JSON
// array) or one page with search, the retail-only filter and the product whose barcode equals the
// search text. Services come first (a business has few; a restaurant's menu is made of them),
// then products, each kind by name.
#include "core/base_datos.h"
#include "core/http.h"
#include "core/listas.h"
#include "core/modulos.h"
#include "modulos/busqueda.h"
#include "modulos/productos.h"


namespace {
// Builds the selling catalogue, served by one route to any of the listed sections. With no page
// asked, it returns every active service and product in one array. With a page, it counts the
// matching services first and fills the page with them when the offset falls among them. The
// products then get the remaining slots, at an offset shifted back by that count, so both kinds
// read as one list. Every row becomes an entry tagged with tipo_item, and a paged search also
// looks up a product by exact barcode.
const QStringList kSecciones = {QStringLiteral("VENTAS"), QStringLiteral("COTIZACIONES"), QStringLiteral("CUENTAS_MESA"),
                                QStringLiteral("SALON"), QStringLiteral("ORDENES_SERVICIO"), QStringLiteral("CONTRATOS"),
                                QStringLiteral("PRODUCTOS"), QStringLiteral("SERVICIOS"), QStringLiteral("INVENTARIO")};

// A product record as a catalogue entry.
QJsonObject entrada(QJsonObject ficha)
{
    // A product keeps every field of its record and only gains the kind tag.
    ficha.insert(QStringLiteral("tipo_item"), QStringLiteral("producto"));
    return ficha;
}

const QString kColumnasServicio = QStringLiteral(
    "s.id_servicio, s.id_negocio, s.codigo_comercial, s.nombre, s.descripcion, s.modalidad_cobro, s.precio_venta, s.unidad_cobro, "
    "s.iva_rate, s.tribute_id, s.requiere_agenda, s.requiere_orden, s.ejecutable_en_sitio, s.concepto_retencion_default, s.activo, s.es_cargo_envio");
const FormatoFila kFormatoServicio{{QStringLiteral("requiere_agenda"), QStringLiteral("requiere_orden"),
                                    QStringLiteral("ejecutable_en_sitio"), QStringLiteral("activo"),
                                    QStringLiteral("es_cargo_envio")}};

// A service as a catalogue entry: no stock, never sold by fractions.
QJsonObject entradaServicio(QJsonObject s)
{
    // A service whose unidad_cobro is empty or only spaces shows "Servicio" as both its unit and
    // its base unit.
    const QString unidad = s.value(QStringLiteral("unidad_cobro")).toString().trimmed();
    s.insert(QStringLiteral("tipo_item"), QStringLiteral("servicio"));
    s.insert(QStringLiteral("referencia"), QString());
    s.insert(QStringLiteral("unidad_medida"), unidad.isEmpty() ? QStringLiteral("Servicio") : unidad);
    s.insert(QStringLiteral("unidad_medida_base"), unidad.isEmpty() ? QStringLiteral("Servicio") : unidad);
    // Fixed values give a service the fields a product entry has: no retail splitting and packs of
    // one.
    s.insert(QStringLiteral("permite_menudeo"), false);
    s.insert(QStringLiteral("unidades_por_empaque"), 1);
    return s;
}

// The business's active services matching every word of the search (name or code).
QString condicionServicios(const QString &search, ParametrosLista &p)
{
    // Inactive services never appear, whether in the whole list or in a page.
    QString sql = QStringLiteral("s.id_negocio = :n AND s.activo = 1");
    const QStringList palabras = busqueda::palabras(search);
    // Each word adds its own pair of parameters and an AND clause, so every word must appear in
    // the name or the code. A two-word search binds :sw0, :sc0, :sw1 and :sc1.
    for (int k = 0; k < palabras.size(); ++k) {
        const QString a = QStringLiteral(":sw%1").arg(k), b = QStringLiteral(":sc%1").arg(k);
        sql += QStringLiteral(" AND (s.nombre_orden LIKE %1 OR LOWER(s.codigo_comercial) LIKE %2)").arg(a, b);
        p.append({a, QLatin1Char('%') + palabras.at(k) + QLatin1Char('%')});
        p.append({b, QLatin1Char('%') + palabras.at(k) + QLatin1Char('%')});
    }
    return sql;
}

// The kinds asked in `incluir` ("producto,servicio" by default).
bool incluye(const Solicitud &s, const QString &tipo)
{
    // Without incluir, both kinds are on. A list naming only other kinds turns this one off:
    // incluir=servicio leaves products out. A list of nothing but commas has no entries and keeps
    // every kind.
    if (!s.tieneQ(QStringLiteral("incluir")))
        return true;
    const QStringList tipos = s.qFormulario(QStringLiteral("incluir")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &t : tipos)
        if (t.trimmed().toLower() == tipo)
            return true;
    return tipos.isEmpty();
}

Respuesta catalogo(Contexto &c)
{
    const qint64 n = c.negocio();
    const bool conProductos = incluye(c.req, QStringLiteral("producto"));
    const bool conServicios = incluye(c.req, QStringLiteral("servicio"));
    // Without page, the whole catalogue comes back as a plain array, with no count and no barcode
    // match.
    if (!c.req.tieneQ(QStringLiteral("page"))) {
        QJsonArray todo;
        if (conServicios) {
            ParametrosLista p{{QStringLiteral(":n"), n}};
            const QString donde = condicionServicios(QString(), p);
            for (const QJsonValue &f : c.db.filas(QStringLiteral("SELECT %1 FROM servicios s WHERE %2 ORDER BY s.nombre_orden, s.id_servicio")
                                                      .arg(kColumnasServicio, donde), p, kFormatoServicio))
                todo.append(entradaServicio(f.toObject()));
        }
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
    // Only "1" or "true" turn the retail-only filter on.
    const bool soloFraccionables = fr == QStringLiteral("1") || fr == QStringLiteral("true");

    qint64 total = 0;
    bool totalExacto = true;
    QJsonArray items;
    QJsonValue coincidencia = QJsonValue::Null;
    const qint64 desde = pg.desplazamiento();
    // Services first: their count places the products of the page.
    qint64 servicios = 0;
    // The retail-only filter leaves services out altogether, since their entries never allow
    // fractions.
    if (conServicios && !soloFraccionables) {
        ParametrosLista p{{QStringLiteral(":n"), n}};
        const QString donde = condicionServicios(search, p);
        servicios = c.db.valor(QStringLiteral("SELECT COUNT(*) FROM servicios s WHERE ") + donde, p).toLongLong();
        // Services are read only when the page's offset falls among them. Their count is always
        // taken, both for the total and for the products' offset.
        if (servicios > desde) {
            p.append({QStringLiteral(":lim"), pg.perPage});
            p.append({QStringLiteral(":off"), desde});
            for (const QJsonValue &f : c.db.filas(QStringLiteral("SELECT %1 FROM servicios s WHERE %2 ORDER BY s.nombre_orden, s.id_servicio "
                                                                 "LIMIT :lim OFFSET :off").arg(kColumnasServicio, donde), p, kFormatoServicio))
                items.append(entradaServicio(f.toObject()));
        }
        total = servicios;
    }
    if (conProductos) {
        const productos::FiltroProductos filtro{true, soloFraccionables};
        // Products take the slots the services left, starting where the services ended. With 30
        // per page and 12 matching services, the first page holds the 12 services and asks for 18
        // products from offset 0. The second page (offset 30) reads no services and asks for 30
        // products from offset 18. When services fill a whole page, products are asked for with a
        // limit of 0.
        const productos::PaginaProductos r = productos::consultarPagina(c.db, n, search, filtro, productos::kOrdenNombre, true, true,
                                                                        pg.perPage - int(items.size()),
                                                                        std::max<qint64>(0, desde - servicios));
        total += r.total;
        // Exactness comes from the products alone, since the services' count is always exact.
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
    // The total counts the matching services and products together.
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
