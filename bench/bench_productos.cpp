// Product lookups on a large catalogue: 100,000 products of one business in the server's SQLite
// database. Each figure is timed over real HTTP on loopback (token check, routing, JSON included)
// and beside it the same statements run directly on the database, so the ratio is the cost of the
// server around the query. Prints medians and 95th percentiles in milliseconds.
//
//   bench_productos [--productos N] [--repeticiones R]
#include "servidor_prueba.h"
#include "core/base_datos.h"
#include "modulos/busqueda.h"
#include "core/claves.h"
#include "modulos/productos.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
const QStringList kNombres = {
    QStringLiteral("Arroz"), QStringLiteral("Aceite"), QStringLiteral("Azúcar"), QStringLiteral("Café"), QStringLiteral("Chocolate"),
    QStringLiteral("Galletas"), QStringLiteral("Leche"), QStringLiteral("Queso"), QStringLiteral("Yogur"), QStringLiteral("Jabón"),
    QStringLiteral("Detergente"), QStringLiteral("Champú"), QStringLiteral("Atún"), QStringLiteral("Sardinas"), QStringLiteral("Pasta"),
    QStringLiteral("Harina"), QStringLiteral("Sal"), QStringLiteral("Panela"), QStringLiteral("Fríjol"), QStringLiteral("Lenteja"),
    QStringLiteral("Arveja"), QStringLiteral("Avena"), QStringLiteral("Cereal"), QStringLiteral("Mantequilla"), QStringLiteral("Margarina"),
    QStringLiteral("Mayonesa"), QStringLiteral("Salsa"), QStringLiteral("Vinagre"), QStringLiteral("Gaseosa"), QStringLiteral("Jugo"),
    QStringLiteral("Agua"), QStringLiteral("Cerveza"), QStringLiteral("Vino"), QStringLiteral("Papel"), QStringLiteral("Servilletas"),
    QStringLiteral("Toallas"), QStringLiteral("Pañales"), QStringLiteral("Crema"), QStringLiteral("Desodorante"), QStringLiteral("Cepillo")};
const QStringList kMarcas = {
    QStringLiteral("Diana"), QStringLiteral("Roa"), QStringLiteral("Florhuila"), QStringLiteral("Manuelita"), QStringLiteral("Riopaila"),
    QStringLiteral("Colcafé"), QStringLiteral("Sello Rojo"), QStringLiteral("Águila"), QStringLiteral("Alpina"), QStringLiteral("Colanta"),
    QStringLiteral("Zenú"), QStringLiteral("Doria"), QStringLiteral("Noel"), QStringLiteral("Ramo"), QStringLiteral("Fruco"),
    QStringLiteral("Van Camps"), QStringLiteral("Nestlé"), QStringLiteral("Quaker"), QStringLiteral("Postobón"), QStringLiteral("Familia"),
    QStringLiteral("Scott"), QStringLiteral("Protex"), QStringLiteral("Fab"), QStringLiteral("Ariel"), QStringLiteral("Dersa"),
    QStringLiteral("Gourmet"), QStringLiteral("Premier"), QStringLiteral("Olímpica"), QStringLiteral("Éxito"), QStringLiteral("Ekono")};
const QStringList kDescriptores = {QStringLiteral("Premium"), QStringLiteral("Tradicional"), QStringLiteral("Light"), QStringLiteral("Integral"),
                                   QStringLiteral("Extra"), QStringLiteral("Clásico"), QStringLiteral("Orgánico"), QStringLiteral("Familiar"),
                                   QStringLiteral("Económico"), QStringLiteral("Especial")};
const QStringList kTamanos = {QStringLiteral("250 g"), QStringLiteral("500 g"), QStringLiteral("1 kg"), QStringLiteral("2 kg"), QStringLiteral("5 kg"),
                              QStringLiteral("350 ml"), QStringLiteral("1 L"), QStringLiteral("2 L"), QStringLiteral("x 6"), QStringLiteral("x 12")};

QString nombre(int i)
{
    return QStringLiteral("%1 %2 %3 %4").arg(kNombres.at(i % 40), kMarcas.at((i / 40) % 30), kDescriptores.at((i / 1200) % 10),
                                             kTamanos.at((i / 12000) % 10));
}
QString barras(int i) { return QStringLiteral("770%1").arg(1000000000 + qint64(i)); }

struct Cifras {
    double mediana = 0;
    double p95 = 0;
};

Cifras medir(int repeticiones, const std::function<void(int)> &una)
{
    una(0); // warm-up
    QList<double> ms;
    ms.reserve(repeticiones);
    for (int i = 0; i < repeticiones; ++i) {
        QElapsedTimer t;
        t.start();
        una(i);
        ms.append(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms.at(ms.size() / 2), ms.at(std::min<qsizetype>(ms.size() - 1, qsizetype(ms.size() * 0.95)))};
}

void fila(const char *que, const Cifras &http, const Cifras &directo)
{
    std::printf("%-44s %9.3f %9.3f   %9.3f %9.3f   %6.1fx\n", que, http.mediana, http.p95, directo.mediana, directo.p95,
                directo.mediana > 0 ? http.mediana / directo.mediana : 0.0);
}

// Inserts the products in one transaction, with their search words, straight into the database.
void sembrar(BaseDatos &db, qint64 negocio, int total)
{
    db.comenzar();
    QSqlQuery ins(db.conexion());
    ins.prepare(QStringLiteral(
        "INSERT INTO productos (id_negocio, codigo_comercial, codigo_clave, referencia, referencia_clave, codigo_barras, nombre, nombre_orden, "
        "unidad_medida, precio_venta, iva_rate, tribute_id, costo_unitario, stock_empaquetado, stock_actual, activo, creado_en, actualizado_en) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'Unidad', ?, 0.19, 1, ?, ?, ?, ?, '2026-01-01T00:00:00', '2026-01-01T00:00:00') RETURNING id_producto"));
    QSqlQuery term(db.conexion());
    term.prepare(QStringLiteral("INSERT INTO busqueda_terminos (id_negocio, entidad, termino, id_registro) VALUES (?, 'producto', ?, ?)"));
    QRandomGenerator rng(42);
    for (int i = 0; i < total; ++i) {
        const QString nom = nombre(i);
        const QString codigo = QStringLiteral("PRD-%1").arg(i + 1, 6, 10, QLatin1Char('0'));
        const QString ref = QStringLiteral("R%1").arg(i);
        const qint64 precio = 100000 + qint64(rng.bounded(5000000));
        const double stock = rng.bounded(40);
        const QVariantList v = {negocio, codigo, claves::deTexto(codigo), ref, claves::deTexto(ref), barras(i), nom, busqueda::normalizar(nom),
                                precio, precio / 2, stock, stock, i % 17 == 0 ? 0 : 1};
        for (int k = 0; k < v.size(); ++k)
            ins.bindValue(k, v.at(k));
        if (!ins.exec() || !ins.next())
            qFatal("insert failed");
        const qint64 id = ins.value(0).toLongLong();
        ins.finish();
        for (const QString &w : busqueda::terminos({nom, ref, codigo, barras(i)})) {
            term.bindValue(0, negocio);
            term.bindValue(1, w);
            term.bindValue(2, id);
            if (!term.exec())
                qFatal("term insert failed");
        }
    }
    db.ejecutar(QStringLiteral("INSERT INTO series (id_negocio, serie, ultimo) VALUES (:n, 'producto', :u) "
                               "ON CONFLICT (id_negocio, serie) DO UPDATE SET ultimo = :u"),
                {{":u", total}, {":n", negocio}});
    db.confirmar();
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int total = 100000;
    int repeticiones = 200;
    QString copia; // --copia PATH: also writes the seeded database there (to study query plans)
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QStringLiteral("--productos"))
            total = args.at(i + 1).toInt();
        else if (args.at(i) == QStringLiteral("--repeticiones"))
            repeticiones = args.at(i + 1).toInt();
        else if (args.at(i) == QStringLiteral("--copia"))
            copia = args.at(i + 1);
    }

    ServidorPrueba srv(ServidorPrueba::Motor::SQLite, ServidorPrueba::configuracionPrueba());
    if (!srv.iniciado())
        qFatal("server did not start: %s", qPrintable(srv.error()));
    ClienteHttp http(srv.url());
    const NegocioPrueba n = registrarNegocio(http, QStringLiteral("bench"));
    if (n.idNegocio <= 0)
        qFatal("sign-up failed");
    BaseDatos &db = srv.db();
    QElapsedTimer t;
    t.start();
    sembrar(db, n.idNegocio, total);
    if (!copia.isEmpty()) {
        QFile::remove(copia);
        db.ejecutar(QStringLiteral("VACUUM INTO :f"), {{":f", copia}});
    }
    std::printf("%d products of one business (SQLite, WAL), seeded in %.1f s; %d requests per figure\n\n", total,
                double(t.elapsed()) / 1000.0, repeticiones);
    std::printf("%-44s %19s   %19s   %7s\n", "", "HTTP (ms)", "direct SQL (ms)", "ratio");
    std::printf("%-44s %9s %9s   %9s %9s\n", "", "median", "p95", "median", "p95");

    QRandomGenerator rng(7);
    const QString inv = QStringLiteral("/api/productos/inventario/%1?").arg(n.idNegocio);
    const auto exigir = [](const RespuestaHttp &r) {
        if (r.status != 200)
            qFatal("request failed: %d %s", r.status, r.cuerpo.constData());
    };

    // Barcode lookup.
    {
        QStringList codigos;
        for (int i = 0; i < repeticiones + 1; ++i) {
            int k = int(rng.bounded(total));
            if (k % 17 == 0) // every seventeenth product is inactive
                k = (k + 1) % total;
            codigos << barras(k);
        }
        const Cifras h = medir(repeticiones, [&](int i) {
            exigir(http.get(QStringLiteral("/api/productos/barcode/%1?codigo=%2").arg(n.idNegocio).arg(codigos.at(i)), n.access));
        });
        const Cifras d = medir(repeticiones, [&](int i) {
            const auto f = db.fila(QStringLiteral("SELECT %1 FROM productos p WHERE p.id_negocio = :n AND p.codigo_barras = :c "
                                                  "AND p.codigo_barras <> ''").arg(productos::kColumnas),
                                   {{":n", n.idNegocio}, {":c", codigos.at(i)}});
            if (!f)
                qFatal("barcode not found");
        });
        fila("barcode lookup", h, d);
    }

    // The work of one inventory page without the server around it: count and page (the same
    // statements the handler runs) and the summary of the KPI cards (kept by the writes).
    const auto paginaDirecta = [&](const QString &texto) {
        productos::consultarPagina(db, n.idNegocio, texto, productos::FiltroProductos{}, QStringLiteral("p.nombre_orden"), true, true, 50, 0);
        productos::resumen(db, n.idNegocio);
    };
    const auto paginaHttp = [&](const QString &texto) {
        exigir(http.get(inv + QStringLiteral("page=1&per_page=50&search=%1&sort_by=nombre&ascending=true&estado=TODOS")
                                  .arg(QString::fromLatin1(QUrl::toPercentEncoding(texto))),
                        n.access));
    };

    // First page of the products list, no search.
    fila("products list, first page (50 + summary)", medir(repeticiones, [&](int) { paginaHttp(QString()); }),
         medir(repeticiones, [&](int) { paginaDirecta(QString()); }));

    // Name search as a user types it: one letter, a word's start, two words.
    struct Caso {
        const char *que;
        std::function<QString(int)> texto;
    };
    const QList<Caso> casos = {
        {"name search, 1 letter (\"a\")", [](int) { return QStringLiteral("a"); }},
        {"name search, 3 letters of a word", [&](int i) { return busqueda::normalizar(kNombres.at(i % 40)).left(3); }},
        {"name search, a whole word", [&](int i) { return kMarcas.at(i % 30); }},
        {"name search, two words (product + brand)",
         [&](int i) { return kNombres.at(i % 40) + QLatin1Char(' ') + busqueda::normalizar(kMarcas.at((i / 40) % 30)).left(4); }},
        {"name search, three words (few matches)",
         [&](int i) { return kNombres.at(i % 40) + QLatin1Char(' ') + kMarcas.at((i * 7) % 30) + QLatin1Char(' ') + kDescriptores.at(i % 10); }},
    };
    for (const Caso &c : casos)
        fila(c.que, medir(repeticiones, [&](int i) { paginaHttp(c.texto(i)); }), medir(repeticiones, [&](int i) { paginaDirecta(c.texto(i)); }));

    // The point-of-sale catalogue page (30 entries, barcode match), searching a word.
    {
        const QString cat = QStringLiteral("/api/catalogo/%1?incluir=producto%2Cservicio&page=1&per_page=30&search=").arg(n.idNegocio);
        const Cifras h = medir(repeticiones, [&](int i) { exigir(http.get(cat + busqueda::normalizar(kNombres.at(i % 40)).left(4), n.access)); });
        const Cifras d = medir(repeticiones, [&](int i) {
            const QString w = busqueda::normalizar(kNombres.at(i % 40)).left(4);
            productos::consultarPagina(db, n.idNegocio, w, productos::FiltroProductos{true, false}, QStringLiteral("p.nombre_orden"), true, true, 30, 0);
            db.fila(QStringLiteral("SELECT %1 FROM productos p WHERE p.id_negocio = :n AND p.codigo_barras = :b AND p.codigo_barras <> '' "
                                   "AND p.activo = 1").arg(productos::kColumnas),
                    {{":n", n.idNegocio}, {":b", w}});
        });
        fila("catalogue page, search a word (30 rows)", h, d);
    }

    // For comparison only: the same word found by scanning every name (what the index avoids).
    {
        const Cifras d = medir(repeticiones, [&](int i) {
            const QString w = QLatin1Char('%') + busqueda::normalizar(kNombres.at(i % 40)).left(3) + QLatin1Char('%');
            db.valor(QStringLiteral("SELECT COUNT(*) FROM productos p WHERE p.id_negocio = :n AND p.nombre_orden LIKE :w"),
                     {{":n", n.idNegocio}, {":w", w}});
            db.filas(QStringLiteral("SELECT %1 FROM productos p WHERE p.id_negocio = :n AND p.nombre_orden LIKE :w "
                                    "ORDER BY p.nombre_orden LIMIT 50").arg(productos::kColumnas),
                     {{":n", n.idNegocio}, {":w", w}});
        });
        std::printf("%-44s %9s %9s   %9.3f %9.3f   (full scan, no index)\n", "  same 3 letters with LIKE '%...%'", "-", "-", d.mediana, d.p95);
    }
    return 0;
}
