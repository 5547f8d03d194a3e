#pragma once
// bench_velocidad --todo: after its own run, the other benchmarks of the figures at a glance run one
// after another from this program's folder, their output passed through as it comes under a heading
// each, and the run closes with that table, every row beside its baseline and its goal, its values
// taken from the figures the benchmarks printed (bench/cifras.h). A benchmark that is missing or
// fails leaves its rows "no medido", the others still run, and the exit code is then 1.
#include "cifras.h"
#include "medicion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStringList>
#include <cmath>
#include <cstdio>

namespace todas_las_cifras {

using Valores = QMap<QByteArray, QList<double>>;

// Runs one benchmark of this program's folder, its output passed on to ours as it comes; empty when
// it ran to the end, its figures then added to `valores`, otherwise what went wrong (and its figures,
// of a run that did not end well, are left out).
inline QString correrUno(const QString &nombre, const QStringList &argumentos, Valores &valores)
{
    std::printf("\n\n==== %s ====\n\n", qPrintable((QStringList{nombre} + argumentos).join(QLatin1Char(' '))));
    std::fflush(stdout);
    const QString ruta = QDir(QCoreApplication::applicationDirPath()).filePath(nombre);
    if (!QFileInfo(ruta).isExecutable()) {
        std::printf("%s is not in %s\n", qPrintable(nombre), qPrintable(QCoreApplication::applicationDirPath()));
        return QStringLiteral("not found");
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(ruta, argumentos);
    if (!p.waitForStarted(-1))
        return QStringLiteral("did not start");
    QByteArray salida;
    const auto pasar = [&] {
        const QByteArray trozo = p.readAllStandardOutput();
        std::fwrite(trozo.constData(), 1, size_t(trozo.size()), stdout);
        std::fflush(stdout);
        salida += trozo;
    };
    while (p.waitForReadyRead(-1))
        pasar();
    p.waitForFinished(-1);
    pasar();
    if (p.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("ended abnormally");
    if (p.exitCode() != 0)
        return QStringLiteral("failed, exit code %1").arg(p.exitCode());
    const Valores suyos = cifras::leer(salida);
    for (auto it = suyos.cbegin(); it != suyos.cend(); ++it)
        valores[it.key()] += it.value();
    return {};
}

// The table's cells from the gathered figures; a figure that is not there reads "no medido".
class Celdas {
public:
    explicit Celdas(const Valores &v) : v_(v) {}
    QString uno(const QByteArray &nombre, int decimales, const QString &unidad = {}) const
    {
        const QList<double> l = v_.value(nombre);
        return l.isEmpty() ? QStringLiteral("no medido") : numero(l.first(), decimales) + unidad;
    }
    // Every value of a figure noted once per run, "0.65 and 0.70".
    QString todos(const QByteArray &nombre, int decimales) const
    {
        QStringList t;
        for (const double x : v_.value(nombre))
            t << numero(x, decimales);
        if (t.isEmpty())
            return QStringLiteral("no medido");
        const QString ultimo = t.takeLast();
        return t.isEmpty() ? ultimo : t.join(QStringLiteral(", ")) + QStringLiteral(" and ") + ultimo;
    }
    // The largest value among several figures.
    QString mayor(const QList<QByteArray> &nombres, int decimales, const QString &unidad) const
    {
        double m = NAN;
        for (const QByteArray &n : nombres)
            for (const double x : v_.value(n))
                m = std::isnan(m) ? x : std::max(m, x);
        return std::isnan(m) ? QStringLiteral("no medido") : numero(m, decimales) + unidad;
    }
    // " (1.3× the figure at 1,000)": the first figure over the second, empty without both.
    QString razon(const QByteArray &arriba, const QByteArray &abajo, const QString &que) const
    {
        const QList<double> a = v_.value(arriba), b = v_.value(abajo);
        return a.isEmpty() || b.isEmpty() || b.first() <= 0 ? QString()
                                                           : QStringLiteral(" (%1× %2)").arg(numero(a.first() / b.first(), 1), que);
    }

private:
    static QString numero(double x, int decimales) { return QLocale(QLocale::English).toString(x, 'f', decimales); }
    const Valores &v_;
};

// The run of every benchmark after this program's own (`propioBien`: it ran to the end); 0 when
// every one ran to the end.
inline int correr(const QStringList &args, bool propioBien)
{
    const QString servidor = opcion(args, QStringLiteral("--servidor"), QString());
    const QStringList conServidor = servidor.isEmpty() ? QStringList() : QStringList{QStringLiteral("--servidor"), servidor};
    const QString ventasAnio = opcion(args, QStringLiteral("--ventas-anio"), QStringLiteral("200000"));
    const bool hayPostgres = !qEnvironmentVariableIsEmpty("ORVANE_TEST_PG_URL");

    Valores valores;
    if (propioBien)
        for (const auto &[nombre, valor] : std::as_const(cifras::anotadas()))
            valores[nombre].append(valor);
    // Why a benchmark's figures are missing, by the benchmark's command: those that failed, and those
    // left out by design (PostgreSQL without ORVANE_TEST_PG_URL).
    QMap<QString, QString> fallos, omitidos;
    if (!propioBien)
        fallos.insert(QStringLiteral("bench_velocidad"), QStringLiteral("failed"));
    const auto uno = [&](const QString &clave, const QString &programa, const QStringList &argumentos) {
        if (const QString e = correrUno(programa, argumentos, valores); !e.isEmpty())
            fallos.insert(clave, e);
    };
    uno(QStringLiteral("bench_ventas"), QStringLiteral("bench_ventas"), QStringList{QStringLiteral("--sin-historial")} + conServidor);
    const QStringList reportes = QStringList{QStringLiteral("--ventas"), ventasAnio} + conServidor;
    uno(QStringLiteral("bench_reportes_anio"), QStringLiteral("bench_reportes_anio"), reportes);
    if (hayPostgres)
        uno(QStringLiteral("bench_reportes_anio --postgres"), QStringLiteral("bench_reportes_anio"), reportes + QStringList{QStringLiteral("--postgres")});
    else
        omitidos.insert(QStringLiteral("bench_reportes_anio --postgres"), QStringLiteral("not run, ORVANE_TEST_PG_URL unset"));
    uno(QStringLiteral("bench_recibo"), QStringLiteral("bench_recibo"), {});
    if (!hayPostgres)
        omitidos.insert(QStringLiteral("bench_ventas on PostgreSQL"), QStringLiteral("not run, ORVANE_TEST_PG_URL unset"));

    // " (bench_x: why)" after the cells of a row whose benchmarks did not all run.
    const auto nota = [&](const QStringList &claves) {
        QStringList t;
        for (const QString &k : claves)
            if (const QString por = fallos.value(k, omitidos.value(k)); !por.isEmpty())
                t << k + QStringLiteral(": ") + por;
        return t.isEmpty() ? QString() : QStringLiteral(" (") + t.join(QStringLiteral("; ")) + QLatin1Char(')');
    };
    const Celdas c(valores);
    const QString seg = QStringLiteral(" s"), ms = QStringLiteral(" ms"), mb = QStringLiteral(" MB");
    const QStringList ambos = {QStringLiteral("bench_reportes_anio"), QStringLiteral("bench_reportes_anio --postgres")};
    const QStringList ventasPg = {QStringLiteral("bench_ventas"), QStringLiteral("bench_ventas on PostgreSQL")};
    const QList<QByteArray> otros = {"por_venta", "por_producto", "comprobante", "por_dia", "iva"};
    QList<QByteArray> primerasPropias, todasPropias;
    for (const QByteArray &motor : {QByteArray("sqlite."), QByteArray("postgresql.")})
        for (const QByteArray &r : otros) {
            primerasPropias << motor + r + ".primera_propia_mb";
            todasPropias << motor + r + ".todo_propia_mb";
        }
    const auto parDeMotores = [&](const QByteArray &r) {
        return c.uno("sqlite." + r + ".primera_s", 2, seg) + QStringLiteral(" / ") + c.uno("postgresql." + r + ".primera_s", 2, seg);
    };

    struct Fila {
        QString que, ahora, base, meta;
    };
    const QList<Fila> filas = {
        {QStringLiteral("\"Libro auxiliar\" over a year of %1 sales, first page").arg(QLocale(QLocale::English).toString(ventasAnio.toInt())),
         QStringLiteral("SQLite %1, PostgreSQL %2; a page in the middle %3 and %4; the server's own memory (RssAnon) at most %5 (SQLite) and %6 "
                        "(PostgreSQL)")
                 .arg(c.uno("sqlite.libro.primera_s", 2, seg), c.uno("postgresql.libro.primera_s", 2, seg), c.uno("sqlite.libro.medio_s", 2, seg),
                      c.uno("postgresql.libro.medio_s", 2, seg), c.mayor({"sqlite.libro.primera_propia_mb", "sqlite.libro.medio_propia_mb"}, 0, mb),
                      c.mayor({"postgresql.libro.primera_propia_mb", "postgresql.libro.medio_propia_mb"}, 0, mb))
             + nota(ambos),
         QStringLiteral("before: the whole year in one answer, 11.8 s, 140 MB, 1.48 GB peak"), QStringLiteral("≤ 1 s, memory under 100 MB")},
        {QStringLiteral("the other reports over that year, first page (SQLite / PostgreSQL)"),
         QStringLiteral("one row per sale %1, by product %2, comprobante de diario %3, by day %4, IVA summary %5; the server's own memory at "
                        "most %6 (%7 for a whole report)")
                 .arg(parDeMotores("por_venta"), parDeMotores("por_producto"), parDeMotores("comprobante"), parDeMotores("por_dia"),
                      parDeMotores("iva"), c.mayor(primerasPropias, 0, mb), c.mayor(todasPropias, 0, mb))
             + nota(ambos),
         QStringLiteral("before: per sale 2.75 s, by product 1.62 s, comprobante 1.70 s, IVA 0.85 s"), QStringLiteral("≤ 1 s each")},
        {QStringLiteral("one business on PostgreSQL, 4 cashiers at once"),
         QStringLiteral("sales/s with 1 process %1, 2 processes %2, 4 processes %3; round trips per sale of 5 lines %4")
                 .arg(c.uno("pg_ventas_s.1", 0), c.uno("pg_ventas_s.2", 0), c.uno("pg_ventas_s.4", 0), c.uno("pg_idas_por_venta", 1))
             + nota(ventasPg),
         QStringLiteral("before: 44 to 53 sales/s with 1, 2 or 4 processes; about 70 statements"),
         QStringLiteral("≥ 200 with 4 processes; about 15 round trips")},
        {QStringLiteral("sales over HTTP on SQLite against the C API"),
         QStringLiteral("%1 (with glibc's defaults %2)").arg(c.todos("sqlite_http_api_c", 2), c.todos("sqlite_http_api_c_glibc", 2))
             + nota({QStringLiteral("bench_ventas")}),
         QStringLiteral("the same rows through SQLite's C API, %1 sales/s").arg(c.uno("sqlite_api_c_ventas_s", 0)), QStringLiteral("≥ 0.6")},
        {QStringLiteral("light reads with 32 connections, against the bare server"),
         QStringLiteral("verify %1, branch list %2").arg(c.uno("verify_ratio.32", 2), c.uno("sedes_ratio.32", 2))
             + nota({QStringLiteral("bench_velocidad")}),
         QStringLiteral("bare QHttpServer, %1 req/s").arg(c.uno("bare_req_s.32", 0)), QStringLiteral("≥ 0.8")},
        {QStringLiteral("two-word search, 95th percentile"),
         QStringLiteral("%1 at 1,000 products, %2 at 10,000, %3 at 100,000, %4 at 300,000%5")
                 .arg(c.uno("dos_palabras_p95_ms.1000", 2, ms), c.uno("dos_palabras_p95_ms.10000", 2, ms), c.uno("dos_palabras_p95_ms.100000", 2, ms),
                      c.uno("dos_palabras_p95_ms.300000", 2, ms),
                      c.razon("dos_palabras_p95_ms.300000", "dos_palabras_p95_ms.1000", QStringLiteral("the figure at 1,000")))
             + nota({QStringLiteral("bench_velocidad")}),
         QStringLiteral("before: 7.6 ms at 300,000, growing with the catalogue"), QStringLiteral("flat")},
        {QStringLiteral("receipt with electronic-invoice data (5 lines, logo, QR, withholdings)"),
         QStringLiteral("median %1, p95 %2 (40 lines: %3)")
                 .arg(c.uno("recibo.factura_5.mediana_ms", 1, ms), c.uno("recibo.factura_5.p95_ms", 1, ms), c.uno("recibo.factura_40.mediana_ms", 1, ms))
             + nota({QStringLiteral("bench_recibo")}),
         QStringLiteral("before: medians 9.7 to 12.3 ms"), QStringLiteral("≤ 10 ms")},
    };

    std::printf("\n\n==== the figures at a glance (load average %s at the end) ====\n\n", qPrintable(promedioDeCarga()));
    std::printf("| | now | baseline | goal |\n|---|---|---|---|\n");
    for (const Fila &f : filas)
        std::printf("| %s | %s | %s | %s |\n", qPrintable(f.que), qPrintable(f.ahora), qPrintable(f.base), qPrintable(f.meta));
    for (const QMap<QString, QString> *m : {&fallos, &omitidos})
        for (auto it = m->cbegin(); it != m->cend(); ++it)
            std::printf("%s: %s\n", qPrintable(it.key()), qPrintable(it.value()));
    std::fflush(stdout);
    return fallos.isEmpty() ? 0 : 1;
}
}
