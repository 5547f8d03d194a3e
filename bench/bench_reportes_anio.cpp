// The reports over a year of sales: 200,000 sales of two lines seeded straight into the database of
// an orvane-server started as a process of its own, then each heavy report of the whole year asked
// over real HTTP on loopback, its first page (page=1&per_page=100) and the whole document, with the
// time, the size of the answer, its rows and the server's peak memory during the request (VmHWM,
// which counts the database pages read through memory mapping, and the peak of its own memory,
// RssAnon, sampled every few milliseconds), beside the figures measured before the reports were
// paged. The ledger is also asked for a page in the middle of the year.
//
//   bench_reportes_anio [--ventas N] [--postgres] [--servidor PATH] [--antes PATH [--vueltas N]] [--conservar]
//
// --postgres runs the server on a new database of the PostgreSQL of ORVANE_TEST_PG_URL. --servidor
// runs another orvane-server program. --antes starts a second server (another build, say the one
// before a change) on the same seeded database and asks each report's first page, and the ledger's
// middle and last pages, of the two in turn (--vueltas rounds, 3 by default), with whether their rows and
// totals are the same. --conservar keeps the database (and the data folder) after the run and prints
// where it is and the business's account, for EXPLAIN afterwards.
#include "cifras.h"
#include "historial_ventas.h"
#include "medicion.h"
#include "servidor_bench.h"
#include "productos_prueba.h"
#include "servidor_prueba.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <thread>

namespace {
QString cargaDeLaMaquina()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QStringLiteral("?");
}

struct Medida {
    double segundos = 0;
    qint64 bytes = 0;
    qint64 filas = 0;
    qint64 total = -1;   // the rows of the whole report, when the answer is a page
    qint64 picoMb = 0;
    qint64 picoPropioMb = 0;   // RssAnon
    int status = 0;
    QJsonValue filasYTotales;   // what two builds must answer alike
};

Medida pedir(ClienteHttp &http, const QString &token, qint64 pid, const QString &ruta)
{
    reiniciarPico(pid);
    std::atomic<bool> listo{false};
    std::atomic<qint64> propio{campoEstado(pid, "RssAnon:")};
    std::thread muestreo([&] {
        while (!listo.load()) {
            propio = std::max(propio.load(), campoEstado(pid, "RssAnon:"));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    QElapsedTimer t;
    t.start();
    const RespuestaHttp r = http.get(ruta, token);
    Medida m;
    m.segundos = double(t.nsecsElapsed()) / 1e9;
    listo = true;
    muestreo.join();
    m.picoPropioMb = propio.load();
    m.picoMb = campoEstado(pid, "VmHWM:");
    m.status = r.status;
    m.bytes = r.cuerpo.size();
    m.filas = r.json.value(QStringLiteral("filas")).toArray().size();
    if (r.json.contains(QStringLiteral("total_pages")))
        m.total = r.json.value(QStringLiteral("total")).toInteger();
    m.filasYTotales = QJsonArray{r.json.value(QStringLiteral("filas")), r.json.value(QStringLiteral("totales")), r.json.value(QStringLiteral("total"))};
    return m;
}

// Each report of `rutas` asked of the server before and after in turn, `vueltas` times.
void comparar(const QList<std::pair<QString, QString>> &rutas, int vueltas, ClienteHttp &antes, const QString &tokenAntes, qint64 pidAntes,
              ClienteHttp &despues, const QString &tokenDespues, qint64 pidDespues)
{
    std::printf("\n| report | before | after | same rows and totals |\n|---|---|---|---|\n");
    for (const auto &[nombre, ruta] : rutas) {
        QStringList tAntes, tDespues;
        bool iguales = true;
        for (int v = 0; v < vueltas; ++v) {
            const Medida a = pedir(antes, tokenAntes, pidAntes, ruta);
            const Medida d = pedir(despues, tokenDespues, pidDespues, ruta);
            tAntes << QString::number(a.segundos, 'f', 2) + QStringLiteral(" s") + (a.status != 200 ? QStringLiteral(" (%1)").arg(a.status) : QString());
            tDespues << QString::number(d.segundos, 'f', 2) + QStringLiteral(" s, %1 MB").arg(d.picoPropioMb)
                            + (d.status != 200 ? QStringLiteral(" (%1)").arg(d.status) : QString());
            iguales = iguales && a.filasYTotales == d.filasYTotales;
        }
        std::printf("| %s | %s | %s | %s |\n", qPrintable(nombre), qPrintable(tAntes.join(QStringLiteral(", "))),
                    qPrintable(tDespues.join(QStringLiteral(", "))), iguales ? "yes" : "NO");
    }
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    cifras::salidaPorLineas();
    const QStringList a = app.arguments();
    const int ventas = argumento(a, QStringLiteral("--ventas"), 200000);
    const bool pg = a.contains(QStringLiteral("--postgres"));
    QTemporaryDir datos;
    ServidorHijo servidor;
    servidor.setPrograma(opcion(a, QStringLiteral("--servidor"), QString()));
    QString base;
    if (const int fallo = iniciarServidorBench(servidor, a, datos, &base))
        return fallo;
    ClienteHttp http(servidor.url());
    http.setPlazoMs(600000);
    const NegocioPrueba n = registrarNegocio(http, QStringLiteral("bench-reportes"));
    const qint64 producto = sembrarProducto(http, n, cuerpoProducto(QStringLiteral("Producto"), 11900));
    if (n.idNegocio <= 0 || producto <= 0)
        return 1;
    {
        BaseDatos db(base, QStringLiteral("bench-siembra"));
        const qint64 sede = db.valor(QStringLiteral("SELECT MIN(id_sede) FROM sedes WHERE id_negocio = :n"), {{":n", n.idNegocio}}).toLongLong();
        QElapsedTimer t;
        t.start();
        historial_ventas::sembrarHistorial(db, n.idNegocio, n.idUsuario, sede, producto, ventas);
        db.ejecutar(QStringLiteral("ANALYZE"));
        std::printf("%d sales of 2 lines over the last year seeded in %.1f s; engine %s; %d cores, load average %s\n\n", ventas,
                    double(t.elapsed()) / 1000.0, pg ? "PostgreSQL" : "SQLite", QThread::idealThreadCount(), qPrintable(cargaDeLaMaquina()));
    }

    const QString periodo = QStringLiteral("desde=%1&hasta=%2")
                                .arg(QDate::currentDate().addDays(-366).toString(Qt::ISODate), QDate::currentDate().toString(Qt::ISODate));
    struct Reporte {
        const char *nombre;
        QByteArray clave;   // of its figures: <engine>.<clave>.primera_s and the like
        QString ruta;
        const char *antes;   // measured over 220,000 sales before the reports were paged
    };
    const QList<Reporte> reportes = {
        {"Libro auxiliar", "libro", QStringLiteral("/api/contabilidad/%1/libro-auxiliar?").arg(n.idNegocio),
         "11.8 s, 140 MB, peak 1.48 GB; paged in memory: first page 7.5 s, peak 291 MB"},
        {"Comprobante de diario", "comprobante", QStringLiteral("/api/contabilidad/%1/comprobante-diario?").arg(n.idNegocio), "1.70 s"},
        {"Ventas, una por venta", "por_venta", QStringLiteral("/api/reportes/ventas?agrupar=general&"), "2.75 s, 37 MB"},
        {"Ventas por producto", "por_producto", QStringLiteral("/api/reportes/ventas?agrupar=producto&"), "1.62 s"},
        {"Ventas por día", "por_dia", QStringLiteral("/api/reportes/ventas?agrupar=periodo&"), "-"},
        {"Resumen de IVA", "iva", QStringLiteral("/api/reportes/impuestos?"), "0.85 s"},
    };
    std::printf("| report | first page (100 rows) | whole report | rows | answer | server peak VmHWM (first page / whole) | server's own "
                "memory peak, RssAnon (first page / whole) | before |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    const QByteArray motor = pg ? "postgresql." : "sqlite.";
    int fallidas = 0; // answers other than 200: the run says so in its exit code
    for (const Reporte &r : reportes) {
        const Medida pagina = pedir(http, n.access, servidor.pid(), r.ruta + periodo + QStringLiteral("&page=1&per_page=100"));
        const Medida todo = pedir(http, n.access, servidor.pid(), r.ruta + periodo);
        // A figure of an answer that failed is not noted.
        const auto anotar = [&](const char *que, const Medida &m, double valor) {
            if (m.status == 200)
                cifras::anotar(motor + r.clave + que, valor);
        };
        fallidas += (pagina.status != 200) + (todo.status != 200);
        anotar(".primera_s", pagina, pagina.segundos);
        anotar(".primera_propia_mb", pagina, double(pagina.picoPropioMb));
        anotar(".todo_s", todo, todo.segundos);
        anotar(".todo_propia_mb", todo, double(todo.picoPropioMb));
        std::printf("| %s | %.2f s | %.2f s | %lld | %.1f MB | %lld MB / %lld MB | %lld MB / %lld MB | %s |%s\n", r.nombre, pagina.segundos,
                    todo.segundos, qint64(todo.filas), double(todo.bytes) / (1024.0 * 1024.0), pagina.picoMb, todo.picoMb, pagina.picoPropioMb,
                    todo.picoPropioMb, r.antes,
                    pagina.status != 200 || todo.status != 200 ? qPrintable(QStringLiteral("  (status %1/%2)").arg(pagina.status).arg(todo.status))
                                                               : "");
        if (pagina.total > 0 && r.ruta.contains(QStringLiteral("libro-auxiliar"))) {
            const qint64 medio = std::max<qint64>(1, (pagina.total / 100) / 2);
            const Medida m = pedir(http, n.access, servidor.pid(), r.ruta + periodo + QStringLiteral("&page=%1&per_page=100").arg(medio));
            std::printf("| %s, page %lld of %lld | %.2f s | | | | %lld MB | %lld MB | |%s\n", r.nombre, medio, (pagina.total + 99) / 100, m.segundos,
                        m.picoMb, m.picoPropioMb, m.status != 200 ? qPrintable(QStringLiteral("  (status %1)").arg(m.status)) : "");
            fallidas += m.status != 200;
            anotar(".medio_s", m, m.segundos);
            anotar(".medio_propia_mb", m, double(m.picoPropioMb));
        }
    }
    std::printf("\nload average at the end %s\n", qPrintable(cargaDeLaMaquina()));

    if (const QString programaAntes = opcion(a, QStringLiteral("--antes"), QString()); !programaAntes.isEmpty()) {
        QTemporaryDir datosAntes;
        ServidorHijo antes;
        antes.setPrograma(programaAntes);
        if (!antes.iniciar(base, datosAntes.path())) {
            std::fprintf(stderr, "%s did not start: %s\n", qPrintable(programaAntes), qPrintable(antes.salida()));
            return 1;
        }
        ClienteHttp httpAntes(antes.url());
        httpAntes.setPlazoMs(600000);
        const RespuestaHttp l = httpAntes.post(QStringLiteral("/auth/login"), {{QStringLiteral("username"), n.username}, {QStringLiteral("password"), n.password}});
        const QString tokenAntes = l.json.value(QStringLiteral("access_token")).toString();
        const QString pagina = QStringLiteral("&page=1&per_page=100");
        QList<std::pair<QString, QString>> rutas;
        for (const Reporte &r : reportes)
            rutas.append({QString::fromUtf8(r.nombre), r.ruta + periodo + pagina});
        const QString libro = reportes.first().ruta + periodo;
        const qint64 total = pedir(http, n.access, servidor.pid(), libro + pagina).total;
        const qint64 medio = std::max<qint64>(1, (total / 100) / 2);
        rutas.insert(1, {QStringLiteral("Libro auxiliar, page %1 of %2").arg(medio).arg((total + 99) / 100),
                         libro + QStringLiteral("&page=%1&per_page=100").arg(medio)});
        rutas.insert(2, {QStringLiteral("Libro auxiliar, last page"), libro + QStringLiteral("&page=%1&per_page=100").arg((total + 99) / 100)});
        std::printf("\nBefore: %s; after: %s; load average %s\n", qPrintable(programaAntes),
                    qPrintable(opcion(a, QStringLiteral("--servidor"), QStringLiteral(ORVANE_SERVER_BIN))), qPrintable(cargaDeLaMaquina()));
        comparar(rutas, argumento(a, QStringLiteral("--vueltas"), 3), httpAntes, tokenAntes, antes.pid(), http, n.access, servidor.pid());
        std::printf("\nload average at the end %s\n", qPrintable(cargaDeLaMaquina()));
    }
    if (a.contains(QStringLiteral("--conservar"))) {
        datos.setAutoRemove(false);
        std::printf("\ndatabase kept: %s (data folder %s); business %lld, account %s / %s\n", qPrintable(base), qPrintable(datos.path()),
                    n.idNegocio, qPrintable(n.username), qPrintable(n.password));
    }
    cifras::imprimir();
    if (fallidas > 0) {
        std::fprintf(stderr, "%d report answers failed (status other than 200)\n", fallidas);
        return 1;
    }
    return 0;
}
