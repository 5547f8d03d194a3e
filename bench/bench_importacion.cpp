// The spreadsheet import of a whole business: the template filled with 5,000 customers, 20,000
// products with opening stock and 1,000 suppliers, uploaded over real HTTP on loopback to an
// orvane-server started as a process of its own, so its memory is the server's alone. Prints the
// file's size, then for each step (validate, import, validate and import the same file again with
// every row already there) the wall time, the server's resident memory at the start of the step
// and its peak during the step.
//
//   bench_importacion [--clientes N] [--productos N] [--proveedores N] [--postgres]
//
// --postgres runs the server on a new database of the PostgreSQL of ORVANE_TEST_PG_URL.
#include "importacion_prueba.h"
#include "medicion.h"
#include "servidor_bench.h"
#include "servidor_prueba.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {
void paso(const char *que, qint64 pid, const std::function<RespuestaHttp()> &f)
{
    reiniciarPico(pid);
    const qint64 inicio = campoEstado(pid, "VmRSS:");
    QElapsedTimer t;
    t.start();
    const RespuestaHttp r = f();
    const double segundos = double(t.nsecsElapsed()) / 1e9;
    const qint64 pico = campoEstado(pid, "VmHWM:");
    const QJsonObject res = r.json.value(QStringLiteral("resumen")).toObject();
    const auto c = [&](const char *e, const char *k) { return res.value(QLatin1String(e)).toObject().value(QLatin1String(k)).toInt(); };
    std::printf("%-30s %8.2f s   %5lld MB -> %5lld MB   %3d   %5d/%5d/%4d   %5d/%5d/%4d\n", que, segundos, inicio, pico, r.status,
                c("clientes", "ok"), c("productos", "ok"), c("proveedores", "ok"), c("clientes", "omitidas"),
                c("productos", "omitidas"), c("proveedores", "omitidas"));
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const int clientes = argumento(a, QStringLiteral("--clientes"), 5000);
    const int productos = argumento(a, QStringLiteral("--productos"), 20000);
    const int proveedores = argumento(a, QStringLiteral("--proveedores"), 1000);
    const bool pg = a.contains(QStringLiteral("--postgres"));
    QTemporaryDir datos;
    ServidorHijo servidor;
    if (const int fallo = iniciarServidorBench(servidor, a, datos))
        return fallo;

    QElapsedTimer t;
    t.start();
    const QByteArray archivo = libro_prueba::libroXlsx(importacion_prueba::migracion(clientes, productos, proveedores));
    std::printf("file: %d customers, %d products, %d suppliers: %.2f MB (written in %.2f s)\n", clientes, productos, proveedores,
                double(archivo.size()) / (1024.0 * 1024.0), double(t.elapsed()) / 1000.0);

    const qint64 pid = servidor.pid();
    const QString url = servidor.url();

    ClienteHttp http(url);
    http.setPlazoMs(600000);
    const NegocioPrueba n = registrarNegocio(http, QStringLiteral("bench-importacion"));
    std::printf("engine: %s\n%-30s %10s   %-20s %6s   %-17s   %-17s\n", pg ? "PostgreSQL" : "SQLite", "step", "time",
                "server memory->peak", "status", "ok c/p/s", "skipped c/p/s");
    paso("validate (confirmar=0)", pid, [&] { return importacion_prueba::subir(http, n, archivo, false); });
    paso("import (confirmar=1)", pid, [&] { return importacion_prueba::subir(http, n, archivo, true, "bench-1"); });
    paso("validate again", pid, [&] { return importacion_prueba::subir(http, n, archivo, false); });
    paso("import again", pid, [&] { return importacion_prueba::subir(http, n, archivo, true, "bench-2"); });
    return 0;
}
