// Selling, three figures in one run:
//
// 1. One business on PostgreSQL (ORVANE_TEST_PG_URL): sales of 5 product lines per second with 1, 2
//    and 4 orvane-server processes on the same database, four cashiers (each an account with its
//    own register shift) selling the same products at once, each on a connection of its own to a
//    process in turn; and the round trips one such sale makes to PostgreSQL (the statements the
//    server's connection sends for it, BEGIN and COMMIT included, counted in process).
// 2. SQLite (WAL, synchronous=FULL): sales registered per second over real HTTP on loopback (one
//    connection, a new Idempotency-Key each: token check, validation, pricing, stock, register,
//    numbering, word index, audit and the stored answer) beside the same rows written straight
//    through SQLite's C API with prepared statements, one transaction per sale; the server with
//    its memory setting (freed memory kept for the next request) and with glibc's defaults.
// 3. The sales history's first page (50 complete rows, newest first, today's figures) with
//    200,000 sales, over HTTP and as the same statements run directly.
//
// The servers of 1 and 2 are orvane-server processes of their own (--servidor PATH measures another
// build of it).
//
//   bench_ventas [--ventas N] [--historial M] [--repeticiones R] [--servidor PATH] [--procesos 1,2,4] [--sin-postgres] [--sin-sqlite]
//                [--sin-historial]
#include "carga_http.h"
#include "cifras.h"
#include "historial_ventas.h"
#include "medicion.h"
#include "servidor_prueba.h"
#include "core/base_datos.h"
#include "modulos/busqueda.h"
#include "modulos/ventas.h"
#include "productos_prueba.h"
#include "ventas_prueba.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <thread>
#include <variant>

namespace {
using namespace historial_ventas;

// The rows one cash sale of five lines writes, straight through SQLite's C API: numbering, the
// sale, its lines with their stock (product lock, branch row, product totals, history), the cash
// entry, the search words, the audit entry and the idempotency record with its stored answer. The
// rows are the server's, of the same sizes: the seller's name and the number's two forms as search
// words, the lines with their unit, cost and options, the audit entry's text, and as the stored
// answer the text the server stored for one of its sales (`respuesta`).
class VentaCruda {
public:
    // Takes the ids of one business, user, branch and open register shift, the five products, a
    // stored answer text and the seller's name, and prepares every statement once, so each call to
    // una only binds and steps them. The connection stays owned by `db`, which must outlive this
    // object because the statements and `db_` point into it.
    VentaCruda(BaseDatos &db, qint64 negocio, qint64 usuario, qint64 sede, qint64 caja, QList<qint64> productos, QByteArray respuesta,
               QString vendedor)
        : negocio_(negocio), usuario_(usuario), sede_(sede), caja_(caja), productos_(std::move(productos)), respuesta_texto_(std::move(respuesta)),
          vendedor_(std::move(vendedor))
    {
        // Qt exposes the native connection as a QVariant; the type name is checked before casting,
        // so a BaseDatos on any other driver stops the program instead of being read as a sqlite3
        // pointer.
        const QVariant h = db.conexion().driver()->handle();
        if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
            qFatal("no SQLite handle");
        db_ = *static_cast<sqlite3 *const *>(h.constData());
        // An upsert on the 'bench' series: the first sale in the business inserts ultimo = 1, and
        // each later one adds 1. RETURNING gives the new number in the same statement, so three
        // calls return 1, 2 and 3.
        numero_ = preparar("INSERT INTO series (id_negocio, serie, ultimo) VALUES (?, 'bench', 1) ON CONFLICT (id_negocio, serie) "
                           "DO UPDATE SET ultimo = series.ultimo + 1 RETURNING ultimo");
        // The totals are bound by una. RETURNING id_venta supplies the id that the lines, kardex,
        // cash entry, words and audit rows refer to.
        venta_ = preparar("INSERT INTO ventas (id_negocio, id_sede, id_usuario, nombre_usuario, id_caja_sesion, numero, codigo_comercial, fecha, "
                          "tipo_venta, metodo_pago, subtotal, iva, total_bruto, total, creado_en) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'Contado', "
                          "'Efectivo', ?, ?, ?, ?, ?) RETURNING id_venta");
        // Each line is one unit at 1,190,000: a base of 1,000,000 plus 190,000 at 0.19. Five lines
        // add up to the sale's 5,000,000 subtotal, 950,000 IVA and 5,950,000 total bound in una.
        detalle_ = preparar("INSERT INTO venta_detalles (id_venta, posicion, tipo_item, id_producto, nombre, unidad_medida, cantidad, es_menudeo, "
                            "precio_unitario, subtotal, iva_rate, tributo, base_gravable, valor_impuesto, costo, modificadores) VALUES (?, ?, "
                            "'producto', ?, 'Producto 0', 'Unidad', 1, 0, 1190000, 1190000, 0.19, 'IVA', 1000000, 190000, 0, '[]')");
        // Writes the product row itself, the product lock step of the sale, before its stock is
        // touched.
        bloqueo_ = preparar("UPDATE productos SET actualizado_en = ? WHERE id_producto = ?");
        // The guard keeps branch stock from going below zero. sqlite() seeds 10 × (ventas + 10)
        // units per product, and HTTP plus raw sales take 2 × ventas + 4, so the guard is never
        // reached there.
        sedeStock_ = preparar("UPDATE stock_sedes SET stock_empaquetado = stock_empaquetado - 1, actualizado_en = ? "
                              "WHERE id_producto = ? AND id_sede = ? AND stock_empaquetado - 1 >= 0");
        totales_ = preparar("UPDATE productos SET stock_empaquetado = stock_empaquetado - 1, stock_actual = stock_actual - 1 WHERE id_producto = ?");
        // One kardex movement of −1 packaged unit per line, with the sale's code as reference and
        // its id as the document id.
        kardex_ = preparar("INSERT INTO kardex (id_negocio, id_producto, id_sede, tipo, referencia, documento, id_documento, tipo_stock, cantidad, "
                           "costo, saldo, id_usuario, usuario, fecha) VALUES (?, ?, ?, 'VENTA', ?, 'venta', ?, 'empaquetado', -1, 0, 0, ?, 'bench', ?)");
        // The cash entry is fixed at 5,950,000, the sale's total, paid in cash.
        cajaMov_ = preparar("INSERT INTO caja_movimientos (id_caja_sesion, id_negocio, id_usuario, tipo, categoria, origen, concepto, monto, "
                            "metodo_pago, id_referencia, fecha) VALUES (?, ?, ?, 'entrada', 'venta', 'Venta', ?, 5950000, 'Efectivo', ?, ?)");
        termino_ = preparar("INSERT INTO busqueda_terminos (id_negocio, entidad, termino, id_registro) VALUES (?, 'venta', ?, ?)");
        auditoria_ = preparar("INSERT INTO auditoria (id_negocio, id_usuario, usuario, accion, entidad, id_registro, detalle, fecha) "
                              "VALUES (?, ?, 'admin_benchventas', 'CREAR', 'VENTA', ?, ?, ?)");
        // The fingerprint is bound as a 64-byte text. creado_en is seconds since the epoch, unlike
        // the ISO dates of the other rows.
        clave_ = preparar("INSERT INTO idempotencia (id_negocio, id_usuario, alcance, clave, huella, creado_en) VALUES (?, ?, "
                          "'POST /api/ventas/registrar', ?, ?, ?)");
        // The stored answer goes in as a second write to the row just inserted, matched on the
        // same business, user, scope and key.
        respuesta_ = preparar("UPDATE idempotencia SET status = 201, respuesta = ? WHERE id_negocio = ? AND id_usuario = ? "
                              "AND alcance = 'POST /api/ventas/registrar' AND clave = ?");
        // IMMEDIATE takes SQLite's write lock when the transaction starts, so the whole sale
        // commits as one transaction. BEGIN and COMMIT are prepared like the others so that no
        // text is parsed per sale.
        comenzar_ = preparar("BEGIN IMMEDIATE");
        confirmar_ = preparar("COMMIT");
    }
    // Finalizes all fourteen statements. This has to happen before the BaseDatos connection
    // closes, which is why sqlite() keeps this object in an inner block.
    ~VentaCruda()
    {
        for (sqlite3_stmt *st : {numero_, venta_, detalle_, bloqueo_, sedeStock_, totales_, kardex_, cajaMov_, termino_, auditoria_, clave_,
                                 respuesta_, comenzar_, confirmar_})
            sqlite3_finalize(st);
    }

    // `i` only forms the idempotency key "bench-<i>", so distinct values give distinct keys; the
    // warm-up call uses −1, giving "bench--1".
    void una(int i)
    {
        // One timestamp is shared by every row of the sale.
        const QByteArray ahora = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8();
        correr(comenzar_, {});
        // Its own series, far above the numbers of the sales made over HTTP in the same business.
        const qint64 numero = correr(numero_, {negocio_}) + 1000000;
        // Number 1000001 gives the code "VEN-B1000001", used as kardex reference, cash concept and
        // audit text.
        const QByteArray codigo = "VEN-B" + QByteArray::number(numero);
        // The bound totals are subtotal 5,000,000, IVA 950,000, gross total 5,950,000 and total
        // 5,950,000.
        const qint64 id = correr(venta_, {negocio_, sede_, usuario_, vendedor_.toUtf8(), caja_, numero, codigo, ahora, 5000000, 950000, 5950000,
                                          5950000, ahora});
        // Lines are written in list order with positions 1 to 5, each followed by its lock, branch
        // stock, product totals and kardex row.
        for (int k = 0; k < productos_.size(); ++k) {
            const qint64 p = productos_.at(k);
            correr(detalle_, {id, k + 1, p});
            correr(bloqueo_, {ahora, p});
            correr(sedeStock_, {ahora, p, sede_});
            correr(totales_, {p});
            correr(kardex_, {negocio_, p, sede_, codigo, id, usuario_, ahora});
        }
        correr(cajaMov_, {caja_, negocio_, usuario_, "Venta " + codigo, id, ahora});
        // The number with a leading zero gives two words, as the server's six digits do.
        for (const QString &w : busqueda::terminos({QStringLiteral("%1").arg(numero, 8, 10, QLatin1Char('0')), vendedor_}))
            correr(termino_, {negocio_, w.toUtf8(), id});
        // The audit row carries the sale id as text and the code with the fixed cash amount.
        correr(auditoria_, {negocio_, usuario_, QByteArray::number(id), codigo + " por $ 59.500 (Efectivo)", ahora});
        const QByteArray clave = "bench-" + QByteArray::number(i);
        correr(clave_, {negocio_, usuario_, clave, QByteArray(64, 'h'), QDateTime::currentSecsSinceEpoch()});
        correr(respuesta_, {respuesta_texto_, negocio_, usuario_, clave});
        // Without the COMMIT the transaction would stay open, and the next BEGIN IMMEDIATE would
        // fail inside a transaction.
        correr(confirmar_, {});
    }

private:
    using Valor = std::variant<qint64, QByteArray>;
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be reused many times. Any failure
    // to prepare, such as a table or column the database lacks, stops the program.
    sqlite3_stmt *preparar(const char *sql)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
            qFatal("prepare failed: %s", sqlite3_errmsg(db_));
        return st;
    }
    // Binds, steps to the end; the first column of the first row (0 without one).
    qint64 correr(sqlite3_stmt *st, std::initializer_list<Valor> valores)
    {
        // Parameters are bound by position, 1 upward, in the order of the list. Text is copied
        // with SQLITE_TRANSIENT because the QByteArrays are often temporaries that die before the
        // step.
        int k = 0;
        for (const Valor &v : valores) {
            ++k;
            if (const qint64 *n = std::get_if<qint64>(&v))
                sqlite3_bind_int64(st, k, *n);
            else
                sqlite3_bind_text(st, k, std::get<QByteArray>(v).constData(), int(std::get<QByteArray>(v).size()), SQLITE_TRANSIENT);
        }
        // Only the first row's first column is kept, but later rows are still stepped so the
        // statement runs to SQLITE_DONE.
        qint64 primero = 0;
        int rc;
        bool fila = false;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (!fila) {
                primero = sqlite3_column_int64(st, 0);
                fila = true;
            }
        // Any other result, such as SQLITE_BUSY or a constraint failure, is fatal, so a measured
        // run never carries a partly written sale.
        if (rc != SQLITE_DONE)
            qFatal("statement failed: %s", sqlite3_errmsg(db_));
        // The reset lets the next call rebind. Old bindings stay, but every call binds all of the
        // statement's parameters.
        sqlite3_reset(st);
        return primero;
    }

    sqlite3 *db_ = nullptr;
    qint64 negocio_, usuario_, sede_, caja_;
    QList<qint64> productos_;
    QByteArray respuesta_texto_;
    QString vendedor_;
    sqlite3_stmt *numero_, *venta_, *detalle_, *bloqueo_, *sedeStock_, *totales_, *kardex_, *cajaMov_, *termino_, *auditoria_, *clave_,
        *respuesta_, *comenzar_, *confirmar_;
};

// orvane-server processes of their own (`programa`) on one database; each one's port. They stop
// with it.
class Procesos {
public:
    Procesos(QString programa, QString carpeta) : programa_(std::move(programa)), carpeta_(std::move(carpeta)) {}
    // terminate asks each process to stop and then waits up to 10 s for it, one process after
    // another.
    ~Procesos()
    {
        for (auto &p : procesos_) {
            p->terminate();
            p->waitForFinished(10000);
        }
    }
    // 0 when it did not start.
    quint16 iniciar(const QString &url, const QStringList &entorno = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &e : entorno)
            env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(programa_, {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--data-dir"), carpeta_,
                             QStringLiteral("--database"), url, QStringLiteral("--quiet")});
        QString salida;
        const QRegularExpression listo(QStringLiteral("listening on http://[^:]+:(\\d+)"));
        while (!listo.match(salida).hasMatch()) {
            if (!p->waitForReadyRead(30000)) {
                std::fprintf(stderr, "orvane-server did not start: %s\n", p->readAllStandardError().constData());
                return 0;
            }
            salida += QString::fromUtf8(p->readAllStandardOutput());
        }
        procesos_.push_back(std::move(p));
        // Only started processes are kept, so the destructor stops just those.
        return quint16(listo.match(salida).captured(1).toUInt());
    }

private:
    QString programa_, carpeta_;
    std::vector<std::unique_ptr<QProcess>> procesos_;
};

// A sale as it goes on the wire, with its own Idempotency-Key.
QByteArray pedidoVenta(const QString &token, const QByteArray &cuerpo, const QByteArray &clave)
{
    // keep-alive lets one connection carry every sale of a cashier in turn; Content-Length counts
    // the body's bytes.
    return "POST /api/ventas/registrar HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\nAuthorization: Bearer " + token.toUtf8()
           + "\r\nIdempotency-Key: " + clave + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(cuerpo.size())
           + "\r\n\r\n" + cuerpo;
}

// `puerto` chooses which server process the cashier's connection goes to.
struct Cajero {
    QString token;
    QByteArray cuerpo;
    quint16 puerto = 0;
};

// Each cashier sells `porCajero` sales on a connection of its own, all at once; sales per second
// over the whole run. Sales not answered 201 are counted in `fallidas`.
double venderALaVez(const QList<Cajero> &cajeros, int porCajero, const QByteArray &prefijo, int *fallidas)
{
    // The counter is atomic because every cashier thread adds to it.
    std::atomic<int> malas = 0;
    std::vector<std::thread> hilos;
    QElapsedTimer t;
    t.start();
    for (qsizetype c = 0; c < cajeros.size(); ++c) {
        // Each thread captures `c` by value and the rest by reference; the joins below keep the
        // references alive until every thread is done.
        hilos.emplace_back([&, c] {
            const Cajero &k = cajeros.at(c);
            // When the connection fails, all of that cashier's sales count as failed.
            const int fd = carga::detalle::conectar(k.puerto);
            if (fd < 0) {
                malas += porCajero;
                return;
            }
            QByteArray buffer;
            for (int i = 0; i < porCajero; ++i) {
                // A key like "bench-2-17" is unique per cashier and sale. It also differs between
                // the "calor" warm-up and the measured run, so the server never answers from a
                // stored reply.
                const QByteArray p = pedidoVenta(k.token, k.cuerpo, prefijo + '-' + QByteArray::number(c) + '-' + QByteArray::number(i));
                // A failed send or any status other than 201 counts as one refusal. The buffer is
                // reused across responses on the kept-alive connection.
                if (::send(fd, p.constData(), size_t(p.size()), MSG_NOSIGNAL) < 0 || carga::detalle::leerRespuesta(fd, buffer) != 201)
                    ++malas;
            }
            ::close(fd);
        });
    }
    for (std::thread &h : hilos)
        h.join();
    *fallidas = malas;
    // The rate counts failed sales too, over wall time that includes starting threads and
    // connecting. For example, 4 cashiers × 500 sales in 2 s gives 1000 sales/s.
    return double(cajeros.size()) * porCajero / (double(t.nsecsElapsed()) / 1e9);
}

// Five lines of one unit at 11,900 each, one for each product given.
QJsonObject cuerpoDeCinco(const NegocioPrueba &n, const QList<qint64> &productos)
{
    QJsonArray lineas;
    for (const qint64 p : productos)
        lineas.append(lineaProducto(p, 1, 11900));
    return cuerpoVenta(n, lineas);
}

// Creates five products, each with `stock` as its starting stock. An id of 0 in the list marks a
// product the server refused.
QList<qint64> cincoProductos(ClienteHttp &http, const NegocioPrueba &n, int stock)
{
    QList<qint64> productos;
    for (int k = 0; k < 5; ++k) {
        QJsonObject c = cuerpoProducto(QStringLiteral("Producto %1").arg(k), 11900);
        c.insert(QStringLiteral("stock_inicial"), stock);
        productos << sembrarProducto(http, n, c);
    }
    if (productos.contains(0))
        qFatal("products refused");
    return productos;
}

// ---- 1. PostgreSQL, several processes -------------------------------------------------------------

void postgres(const QString &programa, int ventas, const QList<int> &cuantos)
{
    // The round trips of one sale, counted on the connection of a server in this process.
    double idasPorVenta = 0;
    {
        // The server runs in this process so that srv.db().idas() can be read around the sales.
        ServidorPrueba srv(ServidorPrueba::Motor::PostgreSQL, ServidorPrueba::configuracionPrueba());
        if (!srv.iniciado())
            qFatal("server did not start: %s", qPrintable(srv.error()));
        ClienteHttp http(srv.url());
        const NegocioPrueba n = registrarNegocio(http, QStringLiteral("benchidas"));
        const QList<qint64> productos = cincoProductos(http, n, 1000);
        if (abrirCaja(http, n, 0) <= 0)
            qFatal("set-up failed");
        const QJsonObject cuerpo = cuerpoDeCinco(n, productos);
        registrarVenta(http, n, cuerpo); // warm-up: every statement prepared
        const qint64 antes = srv.db().idas();
        constexpr int kVentas = 20;
        for (int i = 0; i < kVentas; ++i)
            if (registrarVenta(http, n, cuerpo).status != 201)
                qFatal("sale refused");
        // For example, a counter rise of 300 over the 20 sales gives 15.0 round trips per sale.
        idasPorVenta = double(srv.db().idas() - antes) / kVentas;
    }

    std::printf("One business on PostgreSQL, sales of 5 lines (the same 5 products), 4 cashiers at once, %d sales each\n", ventas);
    std::printf("round trips to PostgreSQL per sale: %.1f\n\n", idasPorVenta);
    cifras::anotar("pg_idas_por_venta", idasPorVenta);
    std::printf("%-22s %12s %10s\n", "server processes", "sales/s", "refused");
    for (const int procesos : cuantos) {
        // Each process count gets a new database and data folder, so rows left by an earlier count
        // do not weigh on the next one.
        QTemporaryDir carpeta;
        const QString url = ServidorPrueba::nuevaBasePostgres();
        if (url.isEmpty())
            qFatal("no PostgreSQL database");
        Procesos servidores(programa, carpeta.path());
        QList<quint16> puertos;
        // Every process is started on the same database URL.
        for (int k = 0; k < procesos; ++k)
            puertos << servidores.iniciar(url);
        if (puertos.contains(0))
            qFatal("a server process did not start");
        ClienteHttp http(QStringLiteral("http://127.0.0.1:%1").arg(puertos.first()));
        const NegocioPrueba n = registrarNegocio(http, QStringLiteral("benchpg%1").arg(procesos));
        // Four cashiers each sell ventas + 3 sales of one unit per product, which is 4 × ventas +
        // 12 units per product; the stock seeded is ten times 4 × ventas + 10.
        const QList<qint64> productos = cincoProductos(http, n, 10 * (4 * ventas + 10));
        // A "Caja" role with only VENTAS ver and crear, given to each cashier account.
        const RespuestaHttp rol = http.post(QStringLiteral("/api/roles/"), {{QStringLiteral("id_negocio"), n.idNegocio},
                                                                           {QStringLiteral("nombre"), QStringLiteral("Caja")},
                                                                           {QStringLiteral("permisos"), matrizPermisos({{"VENTAS", {"ver", "crear"}}})}},
                                            n.access);
        QList<Cajero> cajeros;
        // The modulo spreads the cashiers over the processes. With 2 processes, cashiers 0 and 2
        // go to the first port and 1 and 3 to the second; with 4 processes, each cashier has a
        // process of its own.
        for (int c = 0; c < 4; ++c) {
            const NegocioPrueba cuenta = crearCuentaPorApi(http, n, QStringLiteral("cajero%1x%2").arg(c).arg(procesos),
                                                           rol.json.value(QStringLiteral("id_rol")).toInteger());
            NegocioPrueba cajero = n;
            cajero.access = cuenta.access;
            cajero.idUsuario = cuenta.idUsuario;
            if (cuenta.access.isEmpty() || abrirCaja(http, cajero, 0) <= 0)
                qFatal("cashier set-up failed");
            cajeros.append({cuenta.access, QJsonDocument(cuerpoDeCinco(cajero, productos)).toJson(QJsonDocument::Compact), puertos.at(c % procesos)});
        }
        int fallidas = 0;
        // The warm-up's refusal count is overwritten by the measured run.
        venderALaVez(cajeros, 3, "calor", &fallidas); // warm-up: connections, statements
        const double porSegundo = venderALaVez(cajeros, ventas, "bench", &fallidas);
        std::printf("%-22d %12.1f %10d\n", procesos, porSegundo, fallidas);
        cifras::anotar("pg_ventas_s." + QByteArray::number(procesos), porSegundo);
    }
    std::printf("\n");
}

// ---- 2. SQLite: HTTP beside the C API ---------------------------------------------------------------

struct SqliteHttp {
    double porSegundo = 0;
    // Stays 0 for the runs where the C API is not measured.
    double cruda = 0;   // the same rows through SQLite's C API (0: not measured)
};

// `memoriaGlibc` starts the server with ORVANE_MEMORIA_GLIBC=1, and `conCruda` adds the C API run
// on the same database afterwards.
SqliteHttp sqlite(const QString &programa, int ventas, bool memoriaGlibc, bool conCruda)
{
    QTemporaryDir carpeta;
    const QString url = QStringLiteral("sqlite:") + carpeta.path() + QStringLiteral("/bench.db");
    SqliteHttp out;
    NegocioPrueba n;
    QList<qint64> productos;
    qint64 caja = 0;
    {
        // The block ends with the Procesos destructor stopping the server, so the direct writes
        // below do not share the file with a running server.
        Procesos servidor(programa, carpeta.path());
        const quint16 puerto = servidor.iniciar(url, memoriaGlibc ? QStringList{QStringLiteral("ORVANE_MEMORIA_GLIBC=1")} : QStringList{});
        if (!puerto)
            qFatal("the server did not start");
        ClienteHttp http(QStringLiteral("http://127.0.0.1:%1").arg(puerto));
        n = registrarNegocio(http, QStringLiteral("benchventas"));
        // Stock of 10 × (ventas + 10) per product covers the HTTP sales and then the raw sales
        // made on the same products.
        productos = cincoProductos(http, n, 10 * (ventas + 10));
        caja = abrirCaja(http, n, 0);
        if (caja <= 0)
            qFatal("set-up failed");
        const QList<Cajero> uno{{n.access, QJsonDocument(cuerpoDeCinco(n, productos)).toJson(QJsonDocument::Compact), puerto}};
        int fallidas = 0;
        venderALaVez(uno, 3, "calor", &fallidas);
        out.porSegundo = venderALaVez(uno, ventas, "bench", &fallidas);
        // Unlike the PostgreSQL figure, any refused sale here stops the program, since the C API
        // comparison needs every sale written.
        if (fallidas)
            qFatal("%d sales refused", fallidas);
    }
    if (!conCruda)
        return out;
    BaseDatos db(url, QStringLiteral("bench-cruda"));
    const qint64 sede = db.valor(QStringLiteral("SELECT COALESCE(id_sede, 0) FROM caja_sesiones WHERE id_caja_sesion = :s"), {{":s", caja}}).toLongLong();
    const qint64 sedeVenta = sede > 0 ? sede : db.valor(QStringLiteral("SELECT MIN(id_sede) FROM sedes WHERE id_negocio = :n"), {{":n", n.idNegocio}}).toLongLong();
    const qint64 usuario = db.valor(QStringLiteral("SELECT id_usuario FROM caja_sesiones WHERE id_caja_sesion = :s"), {{":s", caja}}).toLongLong();
    const QString vendedor = db.valor(QStringLiteral("SELECT nombre_completo FROM usuarios WHERE id_usuario = :u"), {{":u", usuario}}).toString();
    // Takes the newest stored answer of a sale that got 201, so the raw sales store text of the
    // same size as the server's.
    const QByteArray respuesta = db.valor(QStringLiteral("SELECT respuesta FROM idempotencia WHERE id_negocio = :n AND "
                                                         "alcance = 'POST /api/ventas/registrar' AND status = 201 ORDER BY creado_en DESC LIMIT 1"),
                                          {{":n", n.idNegocio}}).toString().toUtf8();
    if (respuesta.isEmpty() || vendedor.isEmpty())
        qFatal("the server's sale was not found");
    {
        VentaCruda cruda(db, n.idNegocio, usuario, sedeVenta, caja, productos, respuesta, vendedor);
        // The warm-up sale with key "bench--1" runs outside the timing.
        cruda.una(-1); // warm-up
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < ventas; ++i)
            cruda.una(i);
        // Sales per second over the timed loop only.
        out.cruda = double(ventas) / (double(t.nsecsElapsed()) / 1e9);
    }
    return out;
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    cifras::salidaPorLineas();
    const QStringList args = app.arguments();
    // Unparseable numbers give 0 through toInt.
    const int ventas = opcion(args, QStringLiteral("--ventas"), QStringLiteral("500")).toInt();
    const int historial = opcion(args, QStringLiteral("--historial"), QStringLiteral("200000")).toInt();
    const int repeticiones = opcion(args, QStringLiteral("--repeticiones"), QStringLiteral("200")).toInt();
    const QString programa = opcion(args, QStringLiteral("--servidor"), QStringLiteral(ORVANE_SERVER_BIN));
    // The numbers of server processes measured on PostgreSQL, in order (--procesos 4 or 1,4).
    QList<int> cuantosProcesos;
    // Entries that are not positive numbers are dropped, so "--procesos 1,x,4" measures 1 and 4.
    for (const QString &k : opcion(args, QStringLiteral("--procesos"), QStringLiteral("1,2,4")).split(QLatin1Char(',')))
        if (k.toInt() > 0)
            cuantosProcesos << k.toInt();
    std::printf("bench_ventas: %d cores, load average %s at start; server %s\n\n", QThread::idealThreadCount(), qPrintable(promedioDeCarga()),
                qPrintable(programa));

    // ---- 1. PostgreSQL -------------------------------------------------------------------------------
    if (args.contains(QStringLiteral("--sin-postgres")))
        ;
    else if (!ServidorPrueba::hayPostgres())
        std::printf("PostgreSQL: ORVANE_TEST_PG_URL unset, skipped\n\n");
    else
        postgres(programa, ventas, cuantosProcesos);

    // ---- 2. SQLite over HTTP beside the C API, the server's memory setting on and off, alternated ---------
    if (!args.contains(QStringLiteral("--sin-sqlite"))) {
        std::printf("Sales of 5 lines, cash, SQLite (WAL, synchronous=FULL), one connection, %d sales each run\n\n", ventas);
        std::printf("%-6s %-44s %10s %12s %8s\n", "run", "server memory", "HTTP", "SQLite C API", "ratio");
        double cruda = 0;
        // Runs 1 and 3 keep freed memory and runs 2 and 4 use glibc's defaults. Only runs 1 and 2
        // measure the C API, so the memory setting alternates while the C API figure is taken
        // early.
        for (int vuelta = 0; vuelta < 4; ++vuelta) {
            const bool glibc = vuelta % 2 == 1;
            const SqliteHttp r = sqlite(programa, ventas, glibc, vuelta < 2);
            if (r.cruda > 0)
                cruda = cruda > 0 ? (cruda + r.cruda) / 2 : r.cruda;
            std::printf("%-6d %-44s %10.1f %12.1f %8.2f\n", vuelta + 1, glibc ? "glibc's defaults" : "freed memory kept (mallopt at start)",
                        r.porSegundo, cruda, r.porSegundo / cruda);
            cifras::anotar(glibc ? "sqlite_http_api_c_glibc" : "sqlite_http_api_c", r.porSegundo / cruda);
            cifras::anotar("sqlite_http_ventas_s", r.porSegundo);
        }
        std::printf("(goal: HTTP at least 0.6 of the C API)\n\n");
        cifras::anotar("sqlite_api_c_ventas_s", cruda);
    }
    // Skipping the history still prints the figures gathered so far.
    if (args.contains(QStringLiteral("--sin-historial"))) {
        cifras::imprimir();
        return 0;
    }

    // ---- 3. history's first page -------------------------------------------------------------------
    {
        // The history server runs in this process so that its database can be seeded directly
        // through srv.db().
        ServidorPrueba srv(ServidorPrueba::Motor::SQLite, ServidorPrueba::configuracionPrueba());
        if (!srv.iniciado())
            qFatal("server did not start: %s", qPrintable(srv.error()));
        ClienteHttp http(srv.url());
        const NegocioPrueba n = registrarNegocio(http, QStringLiteral("benchhistorial"));
        const qint64 p = sembrarProducto(http, n, cuerpoProducto(QStringLiteral("Producto"), 11900));
        BaseDatos &db = srv.db();
        const qint64 sede = db.valor(QStringLiteral("SELECT MIN(id_sede) FROM sedes WHERE id_negocio = :n"), {{":n", n.idNegocio}}).toLongLong();
        QElapsedTimer t;
        t.start();
        // Seeding is timed together with nothing else; ANALYZE then gives SQLite's planner
        // statistics for the bulk-inserted rows.
        sembrarHistorial(db, n.idNegocio, n.idUsuario, sede, p, historial);
        db.ejecutar(QStringLiteral("ANALYZE"));
        std::printf("Sales history with %d sales of 2 lines (seeded in %.1f s), %d requests per figure\n\n", historial,
                    double(t.elapsed()) / 1000.0, repeticiones);
        std::printf("%-44s %19s   %19s   %7s\n", "", "HTTP (ms)", "direct SQL (ms)", "ratio");
        std::printf("%-44s %9s %9s   %9s %9s\n", "", "median", "p95", "median", "p95");

        // An error status or an empty page stops the program, so a failed request cannot pass as a
        // fast one.
        const auto exigir = [](const RespuestaHttp &r) {
            if (r.status != 200 || r.json.value(QStringLiteral("items")).toArray().isEmpty())
                qFatal("history failed: %d", r.status);
        };
        // The statements the handler runs for a page: count, the page's ids, the complete rows
        // (sales, lines, payments) and today's figures.
        const auto directa = [&](const QString &orden, const QString &buscar) {
            ParametrosLista prm{{QStringLiteral(":n"), n.idNegocio}};
            QString donde = QStringLiteral("v.id_negocio = :n");
            // "VEN-001097" becomes mid(4) "001097", which toLongLong reads as 1097, so the search
            // becomes an equality on the number.
            if (buscar.startsWith(QStringLiteral("VEN-"))) {
                donde += QStringLiteral(" AND v.numero = :num");
                prm.append({QStringLiteral(":num"), buscar.mid(4).toLongLong()});
            } else if (const QString sub = busqueda::subconsultaIds(db, n.idNegocio, QStringLiteral("venta"), buscar, prm); !sub.isEmpty()) {
                donde += QStringLiteral(" AND v.id_venta IN (%1)").arg(sub);
            }
            db.valor(QStringLiteral("SELECT COUNT(*) FROM ventas v WHERE ") + donde, prm);
            ParametrosLista pagina = prm;
            pagina.append({QStringLiteral(":lim"), 50});
            QList<qint64> ids;
            // id_venta DESC breaks ties between equal dates or totals, so the page is stable from
            // one call to the next.
            for (const QJsonValue &v : db.filas(QStringLiteral("SELECT v.id_venta FROM ventas v WHERE %1 ORDER BY %2, v.id_venta DESC LIMIT :lim")
                                                    .arg(donde, orden),
                                                pagina))
                ids.append(v.toObject().value(QStringLiteral("id_venta")).toInteger());
            // Loads the complete rows for the page's ids; an empty result stops the program, as
            // exigir does for HTTP.
            if (ventas::documentos(db, ids).isEmpty())
                qFatal("no rows");
            // Today's figures cover the half-open window from today's date up to tomorrow's,
            // leaving out voided sales.
            db.fila(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(total), 0) FROM ventas WHERE id_negocio = :n AND fecha >= :d AND fecha < :h "
                                   "AND estado <> 'anulada'"),
                    {{":n", n.idNegocio}, {":d", QDate::currentDate().toString(Qt::ISODate)},
                     {":h", QDate::currentDate().addDays(1).toString(Qt::ISODate)}});
        };
        // Only %1 is filled here. Each later .arg(search, sort) fills %2 and %3, so the path with
        // "fecha" ends in search=&sort_by=fecha.
        const QString base = QStringLiteral("/api/ventas/historial/%1?page=1&per_page=50&search=%2&sort_by=%3&ascending=false").arg(n.idNegocio);
        fila("first page, newest first",
             medir(repeticiones, [&](int) { exigir(http.get(base.arg(QString(), QStringLiteral("fecha")), n.access)); }),
             medir(repeticiones, [&](int) { directa(QStringLiteral("v.fecha DESC"), QString()); }));
        fila("first page, highest total first",
             medir(repeticiones, [&](int) { exigir(http.get(base.arg(QString(), QStringLiteral("total")), n.access)); }),
             medir(repeticiones, [&](int) { directa(QStringLiteral("v.total DESC"), QString()); }));
        // Codes step by 97 from 1000: i = 0 gives VEN-001000 and i = 1 gives VEN-001097, up to
        // VEN-020303 at i = 199 with 200 repetitions. exigir requires each code to find a sale.
        fila("search a sale code (VEN-...)",
             medir(repeticiones, [&](int i) { exigir(http.get(base.arg(QStringLiteral("VEN-%1").arg(1000 + i * 97, 6, 10, QLatin1Char('0')),
                                                                         QStringLiteral("fecha")), n.access)); }),
             medir(repeticiones, [&](int i) { directa(QStringLiteral("v.fecha DESC"), QStringLiteral("VEN-%1").arg(1000 + i * 97, 6, 10, QLatin1Char('0'))); }));
    }
    // Prints the recorded figures after all three parts.
    cifras::imprimir();
    return 0;
}
