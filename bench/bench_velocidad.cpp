// Every speed figure in one run, each beside its baseline:
//
//  - the request path: verify and the branch list against a bare QHttpServer answering a constant
//    JSON, on one keep-alive connection and on 32 at once;
//  - the catalogue as it grows (1,000 to 300,000 products of one business, seeded straight into
//    the database): the first inventory page, a search of three letters, two words and the
//    point-of-sale catalogue page, their median and 95th percentile at each size; at 100,000 the
//    page beside the same SELECT run directly on the database, the barcode lookup beside its
//    prepared statement reused and beside a bare QHttpServer answering it from that statement
//    (with the client sleeping in recv, and again with a client polling its socket, which leaves
//    out the wake-up of the client's idle core per answer), and the page with 32 connections at once;
//  - at 100,000 products also a product by its id, beside its row read by a statement reused;
//  - the report writers: an XLSX of 100,000 rows beside libxlsxwriter writing the same cells, and
//    a 1,000-row PDF report beside QPdfWriter drawing the same texts.
//
// The server under test is an orvane-server process of its own on a temporary SQLite database
// (its settings come from the environment, ORVANE_READ_THREADS for one); the bare server runs on
// this process's main thread; the load comes from threads of this process on plain sockets
// (bench/carga_http.h). A summary table closes the run.
//
//   bench_velocidad [--servidor PATH] [--hasta N] [--repeticiones R] [--sin-reportes | --solo-reportes] [--conservar DIR]
//                   [--todo [--ventas-anio N]]
//
// --todo then runs the other benchmarks of the figures at a glance one after another and closes with
// that table (bench/todas_las_cifras.h); --ventas-anio sets the sales of their year of reports.
#include "carga_http.h"
#include "catalogo_grande.h"
#include "cifras.h"
#include "medicion.h"
#include "servidor_prueba.h"
#include "todas_las_cifras.h"
#include "models/reporte_data.h"
#include "modulos/productos.h"
#include "modulos/registro.h"
#include "pdf/documento_pdf.h"
#include "utils/export/reporte_excel.h"
#include "utils/export/reporte_pdf.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHttpServer>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <cstdio>
#include <xlsxwriter.h>

using namespace catalogo_grande;

namespace {
double mediana(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// Milliseconds of `una`, median of `veces` runs after one to warm up.
double tiempoMs(int veces, const std::function<void()> &una)
{
    return medir(veces, [&](int) { una(); }).mediana;
}

// The summary table: one row per figure, with its baseline and goal.
struct Fila {
    QString que, nuestro, base, razon, meta;
};
QList<Fila> resumen;

void anotar(const QString &que, const QString &nuestro, const QString &base, const QString &razon, const QString &meta)
{
    resumen.append({que, nuestro, base, razon, meta});
}

// CPU time the process has used so far, all its threads, in nanoseconds (the kernel's scheduler
// statistics per thread; 0 where there are none).
qint64 cpuNs(qint64 pid)
{
    qint64 total = 0;
    const QDir tareas(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &t : tareas.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tareas.filePath(t + QStringLiteral("/schedstat")));
        if (f.open(QIODevice::ReadOnly))
            total += f.readAll().split(' ').value(0).toLongLong();
    }
    return total;
}

QString n0(double v) { return QLocale(QLocale::English).toString(v, 'f', 0); }
QString n2(double v) { return QString::number(v, 'f', 2); }

// The server program on a database of its own; its port, 0 when it did not start.
quint16 iniciarServidor(QProcess &p, const QString &programa, const QString &carpeta)
{
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(programa, {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--data-dir"), carpeta,
                       QStringLiteral("--database"), QStringLiteral("sqlite:") + carpeta + QStringLiteral("/bench.db")});
    QString salida;
    const QRegularExpression listo(QStringLiteral("listening on http://[^:]+:(\\d+)"));
    while (!listo.match(salida).hasMatch()) {
        if (!p.waitForReadyRead(30000))
            return 0;
        salida += QString::fromUtf8(p.readAllStandardOutput());
    }
    return quint16(listo.match(salida).captured(1).toUInt());
}

// ---- Reports --------------------------------------------------------------------------------

const QStringList kTipos = {QStringLiteral("fecha"), QStringLiteral("texto"), QStringLiteral("texto"), QStringLiteral("numero"),
                            QStringLiteral("moneda"), QStringLiteral("moneda"), QStringLiteral("porcentaje")};
const QStringList kClaves = {QStringLiteral("fecha"), QStringLiteral("codigo"), QStringLiteral("producto"), QStringLiteral("cantidad"),
                             QStringLiteral("precio"), QStringLiteral("total"), QStringLiteral("margen")};

ReporteData reporte(int filas)
{
    ReporteData r;
    r.titulo = QStringLiteral("Ventas por producto");
    r.desde = QStringLiteral("2026-01-01");
    r.hasta = QStringLiteral("2026-01-31");
    const QStringList etiquetas = {QStringLiteral("Fecha"), QStringLiteral("Código"), QStringLiteral("Producto"), QStringLiteral("Cantidad"),
                                   QStringLiteral("Precio"), QStringLiteral("Total"), QStringLiteral("Margen")};
    for (int c = 0; c < kClaves.size(); ++c)
        r.columnas.append({kClaves.at(c), etiquetas.at(c), kTipos.at(c), c >= 3 ? QStringLiteral("der") : QStringLiteral("izq")});
    for (int i = 0; i < filas; ++i) {
        const double cantidad = 1 + i % 12;
        const double precio = 1500 + (i * 7919) % 90000;
        r.filas.append({{QStringLiteral("fecha"), QStringLiteral("2026-01-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
                        {QStringLiteral("codigo"), QStringLiteral("PRD-%1").arg(i + 1, 6, 10, QLatin1Char('0'))},
                        {QStringLiteral("producto"), nombre(i)},
                        {QStringLiteral("cantidad"), cantidad},
                        {QStringLiteral("precio"), precio},
                        {QStringLiteral("total"), cantidad * precio},
                        {QStringLiteral("margen"), 10 + (i % 300) / 10.0}});
    }
    r.totales = {{QStringLiteral("total"), 123456789.0}};
    return r;
}

// libxlsxwriter alone writing the same cells (texts already in UTF-8, numbers as doubles), read
// back as bytes the way the writer does.
QByteArray xlsxDesnudo(const ReporteData &r)
{
    QTemporaryDir dir;
    const QByteArray ruta = QFile::encodeName(dir.filePath(QStringLiteral("b.xlsx")));
    lxw_workbook *libro = workbook_new(ruta.constData());
    lxw_worksheet *hoja = workbook_add_worksheet(libro, "Reporte");
    lxw_format *negrita = workbook_add_format(libro);
    format_set_bold(negrita);
    for (int c = 0; c < r.columnas.size(); ++c)
        worksheet_write_string(hoja, 3, lxw_col_t(c), r.columnas.at(c).etiqueta.toUtf8().constData(), negrita);
    QList<QList<QByteArray>> textos;
    for (const QJsonObject &f : r.filas) {
        QList<QByteArray> t;
        for (const QString &k : kClaves)
            t << (f.value(k).isString() ? f.value(k).toString().toUtf8() : QByteArray());
        textos << t;
    }
    for (int i = 0; i < r.filas.size(); ++i) {
        const QJsonObject &f = r.filas.at(i);
        for (int c = 0; c < kClaves.size(); ++c) {
            if (textos.at(i).at(c).isEmpty())
                worksheet_write_number(hoja, lxw_row_t(4 + i), lxw_col_t(c), f.value(kClaves.at(c)).toDouble(), nullptr);
            else
                worksheet_write_string(hoja, lxw_row_t(4 + i), lxw_col_t(c), textos.at(i).at(c).constData(), nullptr);
        }
    }
    workbook_close(libro);
    QFile f(QFile::decodeName(ruta));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// QPdfWriter drawing the same texts at fixed places, 50 rows a page.
QByteArray pdfDesnudo(const QList<QStringList> &celdas)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    QPdfWriter w(&b);
    w.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&w);
    p.setFont(QFont(pdf::familiaHelvetica(), 9));
    const double k = w.logicalDpiX() / 72.0;
    p.scale(k, k);
    for (int i = 0; i < celdas.size(); ++i) {
        if (i > 0 && i % 50 == 0)
            w.newPage();
        const double y = 60 + (i % 50) * 14;
        for (int c = 0; c < celdas.at(i).size(); ++c)
            p.drawText(QPointF(32 + c * 76, y), celdas.at(i).at(c));
    }
    p.end();
    return bytes;
}

void imprimirResumen()
{
    std::printf("\nsummary (load average %s at the end)\n\n", qPrintable(promedioDeCarga()));
    std::printf("| | this project | baseline | ratio | goal |\n|---|---|---|---|---|\n");
    for (const Fila &f : std::as_const(resumen))
        std::printf("| %s | %s | %s | %s | %s |\n", qPrintable(f.que), qPrintable(f.nuestro), qPrintable(f.base), qPrintable(f.razon),
                    qPrintable(f.meta));
}

// The report writers beside their bare libraries.
void medirEscritores()
{
    const ReporteData grande = reporte(100000);
    QByteArray xlsx;
    const double nuestro = tiempoMs(3, [&] { xlsx = ReporteExcel::construir(grande); });
    const double desnudo = tiempoMs(3, [&] { xlsxDesnudo(grande); });
    std::printf("\nreport writers, median of several runs\n");
    std::printf("  XLSX, 100,000 rows          %8.0f ms   bare libxlsxwriter %8.0f ms   ratio %.2f   (%lld bytes)\n", nuestro, desnudo,
                nuestro / desnudo, qint64(xlsx.size()));
    anotar(QStringLiteral("XLSX, 100,000 rows"), n0(nuestro) + QStringLiteral(" ms"), n0(desnudo) + QStringLiteral(" ms (bare libxlsxwriter)"),
           n2(nuestro / desnudo), QStringLiteral("≤ 1.3"));

    const ReporteData mil = reporte(1000);
    QList<QStringList> celdas;
    for (const QJsonObject &f : mil.filas) {
        QStringList l;
        for (const ReporteColumna &c : mil.columnas)
            l << ReporteData::formatear(f.value(c.clave), c.tipo);
        celdas << l;
    }
    QList<double> tiemposPdf;
    QByteArray bytes;
    for (int k = 0; k < 6; ++k) {
        QElapsedTimer t;
        t.start();
        bytes = ReportePdf::construir(mil, std::nullopt, QStringLiteral("Orvane VEL"));
        tiemposPdf << double(t.nsecsElapsed()) / 1e6;
    }
    const double pdfMax = *std::max_element(tiemposPdf.begin() + 1, tiemposPdf.end());
    const double pdfDesnudoMs = tiempoMs(5, [&] { pdfDesnudo(celdas); });
    std::printf("  PDF, 1,000-row report       %8.0f ms (slowest %.0f)   bare QPdfWriter text %8.0f ms   (%lld bytes)\n",
                mediana(tiemposPdf.mid(1)), pdfMax, pdfDesnudoMs, qint64(bytes.size()));
    anotar(QStringLiteral("PDF, 1,000-row report"),
           QStringLiteral("%1 ms (slowest %2)").arg(n0(mediana(tiemposPdf.mid(1))), n0(pdfMax)),
           n0(pdfDesnudoMs) + QStringLiteral(" ms (bare QPdfWriter text)"), n2(mediana(tiemposPdf.mid(1)) / pdfDesnudoMs),
           QStringLiteral("≤ 0.3 s always"));
}
}

// This program's own run; 0 when it ran to the end.
int velocidad(const QStringList &args)
{
    const QString programa = opcion(args, QStringLiteral("--servidor"), QStringLiteral(ORVANE_SERVER_BIN));
    const int hasta = opcion(args, QStringLiteral("--hasta"), QStringLiteral("300000")).toInt();
    const int rep = opcion(args, QStringLiteral("--repeticiones"), QStringLiteral("200")).toInt();
    const bool conReportes = !args.contains(QStringLiteral("--sin-reportes"));
    std::printf("bench_velocidad: %d cores, load average %s at start; server %s\n\n", QThread::idealThreadCount(),
                qPrintable(promedioDeCarga()), qPrintable(programa));
    if (args.contains(QStringLiteral("--solo-reportes"))) {
        medirEscritores();
        imprimirResumen();
        return 0;
    }

    // ---- The request path -------------------------------------------------------------------
    QHttpServer bare;
    bare.route(QStringLiteral("/constante"), [] { return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("n"), 1}}; });
    const quint16 puertoBare = bare.listen(QHostAddress::LocalHost, 0);
    // --conservar DIR: the server's database stays in DIR (a new folder) after the run, for profiling
    // its statements afterwards.
    QTemporaryDir temporal;
    const QString carpeta = opcion(args, QStringLiteral("--conservar"), temporal.path());
    if (!QDir().mkpath(carpeta) || !QDir(carpeta).isEmpty()) {
        std::printf("the folder %s cannot be made or is not empty\n", qPrintable(carpeta));
        return 1;
    }
    QProcess servidor;
    const quint16 puerto = iniciarServidor(servidor, programa, carpeta);
    if (!puerto) {
        std::printf("the server did not start: %s\n", servidor.readAllStandardError().constData());
        return 1;
    }
    ClienteHttp http(QStringLiteral("http://127.0.0.1:%1").arg(puerto));
    const NegocioPrueba n = registrarNegocio(http, QStringLiteral("velocidad"));
    if (n.idNegocio <= 0)
        return 1;
    const QByteArray constante = carga::pedido("GET", QStringLiteral("/constante"));
    const QByteArray verify = carga::pedido("GET", QStringLiteral("/auth/verify"), n.access);
    const QByteArray sedes = carga::pedido("GET", QStringLiteral("/api/sedes/%1").arg(n.idNegocio), n.access);
    const auto fallos = [](const carga::Resultado &r) { return r.fallidas ? QStringLiteral("  (%1 not 200)").arg(r.fallidas) : QString(); };

    std::printf("requests per second           connections   bare QHttpServer   verify (ratio)        branch list (ratio)\n");
    for (const int conexiones : {1, 32}) {
        const int porConexion = std::max(50, 20000 / conexiones);
        const carga::Resultado b = carga::medir(puertoBare, {constante}, conexiones, porConexion);
        const carga::Resultado v = carga::medir(puerto, {verify}, conexiones, porConexion);
        const carga::Resultado s = carga::medir(puerto, {sedes}, conexiones, porConexion);
        std::printf("%-30s %11d %18s %10s (%.2f) %12s (%.2f)%s\n", "", conexiones, qPrintable(n0(b.porSegundo)), qPrintable(n0(v.porSegundo)),
                    v.porSegundo / b.porSegundo, qPrintable(n0(s.porSegundo)), s.porSegundo / b.porSegundo,
                    qPrintable(fallos(v) + fallos(s)));
        const QString sufijo = conexiones == 1 ? QStringLiteral("1 keep-alive connection") : QStringLiteral("32 connections");
        const QByteArray clave = "." + QByteArray::number(conexiones);
        cifras::anotar("bare_req_s" + clave, b.porSegundo);
        cifras::anotar("verify_ratio" + clave, v.porSegundo / b.porSegundo);
        cifras::anotar("sedes_ratio" + clave, s.porSegundo / b.porSegundo);
        anotar(QStringLiteral("verify, ") + sufijo, n0(v.porSegundo) + QStringLiteral(" req/s"), n0(b.porSegundo),
               n2(v.porSegundo / b.porSegundo), conexiones == 1 ? QStringLiteral("≥ 0.5") : QString());
        anotar(QStringLiteral("branch list, ") + sufijo, n0(s.porSegundo) + QStringLiteral(" req/s"), n0(b.porSegundo),
               n2(s.porSegundo / b.porSegundo), conexiones == 1 ? QStringLiteral("≥ 0.5") : QString());
    }

    // ---- The catalogue as it grows ----------------------------------------------------------
    BaseDatos db(QStringLiteral("sqlite:") + carpeta + QStringLiteral("/bench.db"), QStringLiteral("bench-directa"));
    const QString inv = QStringLiteral("/api/productos/inventario/%1?page=1&per_page=50&sort_by=nombre&ascending=true&estado=TODOS&search=")
                            .arg(n.idNegocio);
    const QString cat = QStringLiteral("/api/catalogo/%1?incluir=producto%2Cservicio&page=1&per_page=30&search=").arg(n.idNegocio);
    const auto pedidos = [&](const std::function<QString(int)> &ruta) {
        QList<QByteArray> l;
        for (int i = 0; i < 120; ++i)
            l << carga::pedido("GET", ruta(i), n.access);
        return l;
    };
    const auto tres = [](int i) { return busqueda::normalizar(kNombres.at(i % 40)).left(3); };
    const QList<QByteArray> pagina = {carga::pedido("GET", inv, n.access)};
    const QList<QByteArray> busca3 = pedidos([&](int i) { return inv + tres(i); });
    const QList<QByteArray> buscaDos = pedidos([&](int i) {
        return inv + QString::fromLatin1(QUrl::toPercentEncoding(kNombres.at(i % 40) + QLatin1Char(' ')
                                                                  + busqueda::normalizar(kMarcas.at((i / 40) % 30)).left(4)));
    });
    const QList<QByteArray> catalogo = pedidos([&](int i) { return cat + busqueda::normalizar(kNombres.at(i % 40)).left(4); });

    std::printf("\nthe catalogue as it grows: milliseconds over HTTP, one connection, median / 95th percentile\n");
    std::printf("%10s %9s   %-17s %-17s %-17s %-17s\n", "products", "seeded s", "first page", "3 letters", "two words",
                "catalogue page");
    int sembrados = 0;
    for (const int paso : {1000, 10000, 100000, 300000}) {
        if (paso > hasta)
            break;
        QElapsedTimer t;
        t.start();
        sembrar(db, n.idNegocio, sembrados, paso);
        sembrados = paso;
        db.ejecutar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const double segundos = double(t.elapsed()) / 1000;
        const carga::Resultado p = carga::medir(puerto, pagina, 1, rep);
        const carga::Resultado b3 = carga::medir(puerto, busca3, 1, rep);
        const carga::Resultado b2 = carga::medir(puerto, buscaDos, 1, rep);
        const carga::Resultado c = carga::medir(puerto, catalogo, 1, rep);
        const auto par = [](const carga::Resultado &r) { return QStringLiteral("%1 / %2").arg(r.medianaMs, 6, 'f', 2).arg(r.p95Ms, 6, 'f', 2); };
        std::printf("%10d %9.1f   %-17s %-17s %-17s %-17s%s\n", paso, segundos, qPrintable(par(p)), qPrintable(par(b3)), qPrintable(par(b2)),
                    qPrintable(par(c)), qPrintable(fallos(p) + fallos(b3) + fallos(b2) + fallos(c)));
        cifras::anotar("dos_palabras_p95_ms." + QByteArray::number(paso), b2.p95Ms);
        if (paso == 300000) {
            anotar(QStringLiteral("search p95 at 300k products, 3 letters"), n2(b3.p95Ms) + QStringLiteral(" ms"), QStringLiteral("—"),
                   QString(), QStringLiteral("≤ 50 ms, flat with size"));
            anotar(QStringLiteral("search p95 at 300k products, catalogue page"), n2(c.p95Ms) + QStringLiteral(" ms"), QStringLiteral("—"),
                   QString(), QStringLiteral("≤ 50 ms, flat with size"));
        }
        if (paso != 100000)
            continue;

        // The page beside the same SELECT on the database directly (prepared once, all values read).
        QSqlQuery q(db.conexion());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT %1 FROM productos p WHERE p.id_negocio = ? ORDER BY p.nombre_orden, p.id_producto LIMIT 50")
                      .arg(productos::kColumnas));
        // The number of columns read once, as the server's conversion decides its columns once.
        q.bindValue(0, n.idNegocio);
        q.exec();
        const int columnas = q.record().count();
        const auto directa = [&] {
            q.bindValue(0, n.idNegocio);
            q.exec();
            QVariantList valores;
            while (q.next())
                for (int k = 0; k < columnas; ++k)
                    valores << q.value(k);
        };
        const double directaMs = tiempoMs(rep, directa);
        std::printf("\nat 100,000 products\n");
        std::printf("  first page over HTTP        %8.0f req/s    the same SELECT directly %8.0f per second    ratio %.2f\n",
                    p.porSegundo, 1000 / directaMs, p.porSegundo * directaMs / 1000);
        anotar(QStringLiteral("product page, 100k products"), n0(p.porSegundo) + QStringLiteral(" req/s"),
               n0(1000 / directaMs) + QStringLiteral(" (SELECT directly)"), n2(p.porSegundo * directaMs / 1000), QStringLiteral("≥ 0.5"));

        // The barcode lookup beside its statement prepared once and reused.
        QList<QByteArray> codigos;
        QStringList barrasDirectas;
        for (int i = 0; i < 200; ++i) {
            int k = (i * 4969) % paso;
            if (!activo(k))
                ++k;
            codigos << carga::pedido("GET", QStringLiteral("/api/productos/barcode/%1?codigo=%2").arg(n.idNegocio).arg(barras(k)), n.access);
            barrasDirectas << barras(k);
        }
        const qint64 cpuAntes = cpuNs(servidor.processId());
        const carga::Resultado bc = carga::medir(puerto, codigos, 1, rep * 5);
        // What the server process itself spent per request (all its threads, its system calls
        // included), and what a request costs the bare QHttpServer on the same kind of connection.
        const double cpuBarrasMs = double(cpuNs(servidor.processId()) - cpuAntes) / 1e6 / (rep * 5 + 1);
        const carga::Resultado bareUno = carga::medir(puertoBare, {constante}, 1, rep * 5);
        // The same lookups through the server's request handling in this process, without the
        // network: route, caller, read transaction, handler and the answer's bytes.
        Configuracion cfg;
        cfg.baseDatos = QStringLiteral("sqlite:") + carpeta + QStringLiteral("/bench.db");
        cfg.carpetaDatos = carpeta;
        cfg.puerto = 0;
        cfg.hilosLectura = -1;
        cfg.silencioso = true;
        ServidorOrvane enProceso(cfg, modulosDelServidor());
        double manejoMs = 0;
        if (enProceso.iniciar()) {
            QList<Solicitud> solicitudes;
            for (const QString &codigo : std::as_const(barrasDirectas)) {
                Solicitud s;
                s.metodo = QStringLiteral("GET");
                s.ruta = QStringLiteral("/api/productos/barcode/%1").arg(n.idNegocio);
                s.query = QUrlQuery(QStringLiteral("codigo=") + codigo);
                s.cabeceras.insert("authorization", "Bearer " + n.access.toUtf8());
                solicitudes << s;
            }
            int k = 0;
            manejoMs = tiempoMs(rep * 5, [&] {
                Solicitud s = solicitudes.at(k++ % solicitudes.size());
                (void)SalidaHttp(enProceso.atender(s)).cuerpo.size();
            });
        }
        QSqlQuery qb(db.conexion());
        qb.setForwardOnly(true);
        qb.prepare(QStringLiteral("SELECT %1 FROM productos p WHERE p.id_negocio = ? AND p.codigo_barras = ? AND p.codigo_barras <> ''")
                       .arg(productos::kColumnas));
        int i = 0;
        const double barrasMs = tiempoMs(rep * 5, [&] {
            qb.bindValue(0, n.idNegocio);
            qb.bindValue(1, barrasDirectas.at(i++ % barrasDirectas.size()));
            qb.exec();
            while (qb.next())
                for (int k = 0; k < columnas; ++k)
                    qb.value(k);
        });
        // Like for like over HTTP: a bare QHttpServer on this process's thread answering the same
        // requests (same connection kind, same bytes) from the same statement, the row as a JSON object.
        QHttpServer bareBarras;
        QStringList nombresBarras;
        bareBarras.route(QStringLiteral("/api/productos/barcode/<arg>"), [&](qint64 negocio, const QHttpServerRequest &req) {
            qb.bindValue(0, negocio);
            qb.bindValue(1, req.query().queryItemValue(QStringLiteral("codigo")));
            qb.exec();
            if (nombresBarras.isEmpty())
                for (int k = 0; k < qb.record().count(); ++k)
                    nombresBarras << qb.record().fieldName(k);
            QJsonObject fila;
            if (qb.next())
                for (int k = 0; k < nombresBarras.size(); ++k)
                    fila.insert(nombresBarras.at(k), QJsonValue::fromVariant(qb.value(k)));
            return fila;
        });
        const quint16 puertoBareBarras = bareBarras.listen(QHostAddress::LocalHost, 0);
        const carga::Resultado bareBc = carga::medir(puertoBareBarras, codigos, 1, rep * 5);
        // The same three with a client that polls its socket instead of sleeping in recv(2): each
        // answer is taken as it arrives, without the wake-up of the client's idle core (the
        // machine's cost, paid alike by every server). The server side is left as it is.
        const qint64 cpuAntesSondeo = cpuNs(servidor.processId());
        const carga::Resultado bcSondeo = carga::medir(puerto, codigos, 1, rep * 5, carga::Espera::sondeando);
        const double cpuSondeoMs = double(cpuNs(servidor.processId()) - cpuAntesSondeo) / 1e6 / (rep * 5 + 1);
        const carga::Resultado bareBcSondeo = carga::medir(puertoBareBarras, codigos, 1, rep * 5, carga::Espera::sondeando);
        const carga::Resultado bareUnoSondeo = carga::medir(puertoBare, {constante}, 1, rep * 5, carga::Espera::sondeando);
        std::printf("  barcode over HTTP           %8.3f ms median  the statement reused     %8.3f ms             %.1fx\n", bc.medianaMs,
                    barrasMs, bc.medianaMs / barrasMs);
        std::printf("    bare QHttpServer running the statement %8.3f ms median, the barcode over HTTP %.1fx that%s\n", bareBc.medianaMs,
                    bc.medianaMs / bareBc.medianaMs, qPrintable(fallos(bareBc)));
        std::printf("    server CPU per request    %8.3f ms         %.1fx the statement\n", cpuBarrasMs, cpuBarrasMs / barrasMs);
        std::printf("    handled in process        %8.3f ms median  %.1fx the statement (route, caller, handler, answer bytes)\n", manejoMs,
                    manejoMs / barrasMs);
        std::printf("    bare QHttpServer request  %8.3f ms median  %.1fx the statement (a constant answer, same connection kind)\n",
                    bareUno.medianaMs, bareUno.medianaMs / barrasMs);
        std::printf("  client polling its socket instead of sleeping in recv (no wake-up of the client's core per answer)\n");
        std::printf("    barcode over HTTP         %8.3f ms median  %.1fx the statement; server CPU per request %.3f ms%s\n", bcSondeo.medianaMs,
                    bcSondeo.medianaMs / barrasMs, cpuSondeoMs, qPrintable(fallos(bcSondeo)));
        std::printf("    bare QHttpServer running the statement %8.3f ms median, the barcode over HTTP %.1fx that%s\n", bareBcSondeo.medianaMs,
                    bcSondeo.medianaMs / bareBcSondeo.medianaMs, qPrintable(fallos(bareBcSondeo)));
        std::printf("    bare QHttpServer request  %8.3f ms median  %.1fx the statement (a constant answer)\n", bareUnoSondeo.medianaMs,
                    bareUnoSondeo.medianaMs / barrasMs);
        anotar(QStringLiteral("barcode at 100k"), n2(bc.medianaMs * 1000) + QStringLiteral(" µs median"),
               n2(barrasMs * 1000) + QStringLiteral(" µs (prepared statement reused)"), n2(bc.medianaMs / barrasMs) + QStringLiteral("×"),
               QStringLiteral("≤ 3×"));
        anotar(QStringLiteral("barcode at 100k, handled in process"), n2(manejoMs * 1000) + QStringLiteral(" µs median"),
               n2(barrasMs * 1000) + QStringLiteral(" µs"), n2(manejoMs / barrasMs) + QStringLiteral("×"), QStringLiteral("≤ 3×"));
        anotar(QStringLiteral("barcode at 100k, server CPU per request"), n2(cpuBarrasMs * 1000) + QStringLiteral(" µs"),
               n2(barrasMs * 1000) + QStringLiteral(" µs"), n2(cpuBarrasMs / barrasMs) + QStringLiteral("×"), QString());
        anotar(QStringLiteral("barcode over HTTP vs a bare QHttpServer running the statement"), n2(bc.medianaMs * 1000) + QStringLiteral(" µs median"),
               n2(bareBc.medianaMs * 1000) + QStringLiteral(" µs (bare QHttpServer, the statement)"),
               n2(bc.medianaMs / bareBc.medianaMs) + QStringLiteral("×"), QString());
        anotar(QStringLiteral("bare QHttpServer, one request"), n2(bareUno.medianaMs * 1000) + QStringLiteral(" µs median"),
               n2(barrasMs * 1000) + QStringLiteral(" µs"), n2(bareUno.medianaMs / barrasMs) + QStringLiteral("×"), QString());
        anotar(QStringLiteral("barcode at 100k, client polling its socket"), n2(bcSondeo.medianaMs * 1000) + QStringLiteral(" µs median"),
               n2(barrasMs * 1000) + QStringLiteral(" µs (prepared statement reused)"), n2(bcSondeo.medianaMs / barrasMs) + QStringLiteral("×"),
               QString());
        anotar(QStringLiteral("barcode at 100k, client polling, server CPU per request"), n2(cpuSondeoMs * 1000) + QStringLiteral(" µs"),
               n2(barrasMs * 1000) + QStringLiteral(" µs"), n2(cpuSondeoMs / barrasMs) + QStringLiteral("×"), QString());
        anotar(QStringLiteral("barcode, client polling, vs a bare QHttpServer running the statement"),
               n2(bcSondeo.medianaMs * 1000) + QStringLiteral(" µs median"),
               n2(bareBcSondeo.medianaMs * 1000) + QStringLiteral(" µs (bare QHttpServer, the statement)"),
               n2(bcSondeo.medianaMs / bareBcSondeo.medianaMs) + QStringLiteral("×"), QString());
        anotar(QStringLiteral("bare QHttpServer, one request, client polling"), n2(bareUnoSondeo.medianaMs * 1000) + QStringLiteral(" µs median"),
               n2(barrasMs * 1000) + QStringLiteral(" µs"), n2(bareUnoSondeo.medianaMs / barrasMs) + QStringLiteral("×"), QString());

        // A product by its id (the path id's owner checked, the row read, the answer written),
        // beside that row read by a statement prepared once and reused.
        {
            QList<QByteArray> porId;
            QList<qint64> ids;
            for (const QJsonValue &v : db.filas(QStringLiteral("SELECT id_producto FROM productos WHERE id_negocio = :n ORDER BY id_producto LIMIT 200"),
                                                {{":n", n.idNegocio}})) {
                ids << v.toObject().value(QStringLiteral("id_producto")).toInteger();
                porId << carga::pedido("GET", QStringLiteral("/api/productos/%1/eliminable").arg(ids.last()), n.access);
            }
            const qint64 cpuAntesId = cpuNs(servidor.processId());
            const carga::Resultado pid = carga::medir(puerto, porId, 1, rep * 5);
            const double cpuIdMs = double(cpuNs(servidor.processId()) - cpuAntesId) / 1e6 / (rep * 5 + 1);
            QSqlQuery qi(db.conexion());
            qi.setForwardOnly(true);
            qi.prepare(QStringLiteral("SELECT * FROM productos WHERE id_producto = ?"));
            qi.bindValue(0, ids.value(0));
            qi.exec();
            const int columnasId = qi.record().count();
            int k = 0;
            const double filaMs = tiempoMs(rep * 5, [&] {
                qi.bindValue(0, ids.at(k++ % ids.size()));
                qi.exec();
                while (qi.next())
                    for (int c = 0; c < columnasId; ++c)
                        qi.value(c);
            });
            std::printf("  product by id over HTTP     %8.3f ms median  its row, statement reused %8.3f ms   %.1fx; server CPU per request %.3f ms%s\n",
                        pid.medianaMs, filaMs, pid.medianaMs / filaMs, cpuIdMs, qPrintable(fallos(pid)));
            anotar(QStringLiteral("product by id at 100k"), n2(pid.medianaMs * 1000) + QStringLiteral(" µs median"),
                   n2(filaMs * 1000) + QStringLiteral(" µs (its row, prepared statement reused)"), n2(pid.medianaMs / filaMs) + QStringLiteral("×"),
                   QString());
            anotar(QStringLiteral("product by id at 100k, server CPU per request"), n2(cpuIdMs * 1000) + QStringLiteral(" µs"),
                   n2(filaMs * 1000) + QStringLiteral(" µs"), n2(cpuIdMs / filaMs) + QStringLiteral("×"), QString());
        }

        const carga::Resultado p32 = carga::medir(puerto, pagina, 32, std::max(10, rep / 4));
        const carga::Resultado b32 = carga::medir(puerto, busca3, 32, std::max(10, rep / 4));
        std::printf("  first page, 32 connections  %8.0f req/s    median %.2f ms, p95 %.2f ms (one connection: %.0f req/s, p95 %.2f ms)%s\n",
                    p32.porSegundo, p32.medianaMs, p32.p95Ms, p.porSegundo, p.p95Ms, qPrintable(fallos(p32)));
        std::printf("  3 letters, 32 connections   %8.0f req/s    median %.2f ms, p95 %.2f ms%s\n", b32.porSegundo, b32.medianaMs, b32.p95Ms,
                    qPrintable(fallos(b32)));
        anotar(QStringLiteral("product page at 100k, 32 connections"),
               QStringLiteral("p95 %1 ms, %2 req/s").arg(n2(p32.p95Ms), n0(p32.porSegundo)),
               QStringLiteral("1 connection: %1 req/s").arg(n0(p.porSegundo)), n2(p32.porSegundo / p.porSegundo) + QStringLiteral("× the requests/s"),
               QString());
        std::printf("\n");
    }
    servidor.terminate();
    servidor.waitForFinished(10000);

    if (conReportes)
        medirEscritores();

    imprimirResumen();
    return 0;
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    cifras::salidaPorLineas();
    const int propio = velocidad(app.arguments());
    cifras::imprimir();
    if (!app.arguments().contains(QStringLiteral("--todo")))
        return propio;
    return todas_las_cifras::correr(app.arguments(), propio == 0);
}
