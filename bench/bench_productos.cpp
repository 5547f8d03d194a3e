// Product lookups on a large catalogue: 100,000 products of one business in the server's SQLite
// database. Each figure is timed over real HTTP on loopback (token check, routing, JSON included)
// and beside it the same statements run directly on the database, so the ratio is the cost of the
// server around the query. Prints medians and 95th percentiles in milliseconds.
//
//   bench_productos [--productos N] [--repeticiones R]
#include "catalogo_grande.h"
#include "medicion.h"
#include "servidor_prueba.h"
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
using namespace catalogo_grande;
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
    sembrar(db, n.idNegocio, 0, total);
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
            if (!activo(k))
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
