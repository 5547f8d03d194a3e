// Selling on SQLite (WAL, synchronous=FULL), two figures:
//
// 1. Sales registered per second over real HTTP on loopback (5 product lines, cash, a new
//    Idempotency-Key each: token check, validation, pricing, stock, register, numbering, word
//    index, audit and the stored answer), beside the raw rate of the same writes done straight on
//    the database with prepared statements, one transaction per sale.
// 2. The sales history's first page (50 complete rows, newest first, today's figures) with
//    200,000 sales, over HTTP and as the same statements run directly.
//
//   bench_ventas [--ventas N] [--historial M] [--repeticiones R]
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
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
using namespace historial_ventas;

// The rows one cash sale of five lines writes, straight on the database: numbering, the sale, its
// lines with their stock (branch row, product totals, history), the cash entry, the search words,
// the audit entry and the idempotency record with its stored answer.
class VentaCruda {
public:
    VentaCruda(BaseDatos &db, qint64 negocio, qint64 usuario, qint64 sede, qint64 caja, QList<qint64> productos)
        : db_(db), negocio_(negocio), usuario_(usuario), sede_(sede), caja_(caja), productos_(std::move(productos)),
          numero_(preparada(db, QStringLiteral("INSERT INTO series (id_negocio, serie, ultimo) VALUES (?, 'bench', 1) ON CONFLICT (id_negocio, serie) "
                                               "DO UPDATE SET ultimo = series.ultimo + 1 RETURNING ultimo"))),
          venta_(preparada(db, QStringLiteral(
              "INSERT INTO ventas (id_negocio, id_sede, id_usuario, nombre_usuario, id_caja_sesion, numero, codigo_comercial, fecha, tipo_venta, "
              "metodo_pago, subtotal, iva, total_bruto, total, creado_en) VALUES (?, ?, ?, 'Bench', ?, ?, ?, ?, 'Contado', 'Efectivo', ?, ?, ?, ?, ?) "
              "RETURNING id_venta"))),
          detalle_(preparada(db, QStringLiteral(
              "INSERT INTO venta_detalles (id_venta, posicion, tipo_item, id_producto, nombre, cantidad, precio_unitario, subtotal, iva_rate, "
              "tributo, base_gravable, valor_impuesto) VALUES (?, ?, 'producto', ?, 'Producto', 1, 11900, 11900, 0.19, 'IVA', 10000, 1900)"))),
          bloqueo_(preparada(db, QStringLiteral("UPDATE productos SET actualizado_en = ? WHERE id_producto = ?"))),
          sedeStock_(preparada(db, QStringLiteral("UPDATE stock_sedes SET stock_empaquetado = stock_empaquetado - 1, actualizado_en = ? "
                                                  "WHERE id_producto = ? AND id_sede = ? AND stock_empaquetado - 1 >= 0"))),
          totales_(preparada(db, QStringLiteral("UPDATE productos SET stock_empaquetado = stock_empaquetado - 1, stock_actual = stock_actual - 1 "
                                                "WHERE id_producto = ?"))),
          kardex_(preparada(db, QStringLiteral("INSERT INTO kardex (id_negocio, id_producto, id_sede, tipo, referencia, documento, id_documento, "
                                               "tipo_stock, cantidad, costo, saldo, id_usuario, usuario, fecha) VALUES (?, ?, ?, 'VENTA', ?, 'venta', ?, "
                                               "'empaquetado', -1, 0, 0, ?, 'bench', ?)"))),
          caja_mov_(preparada(db, QStringLiteral("INSERT INTO caja_movimientos (id_caja_sesion, id_negocio, id_usuario, tipo, categoria, origen, "
                                                 "concepto, monto, metodo_pago, id_referencia, fecha) VALUES (?, ?, ?, 'entrada', 'venta', 'Venta', ?, "
                                                 "5950000, 'Efectivo', ?, ?)"))),
          termino_(preparada(db, QStringLiteral("INSERT INTO busqueda_terminos (id_negocio, entidad, termino, id_registro) VALUES (?, 'venta', ?, ?)"))),
          auditoria_(preparada(db, QStringLiteral("INSERT INTO auditoria (id_negocio, id_usuario, usuario, accion, entidad, id_registro, detalle, fecha) "
                                                  "VALUES (?, ?, 'bench', 'CREAR', 'VENTA', ?, 'venta', ?)"))),
          clave_(preparada(db, QStringLiteral("INSERT INTO idempotencia (id_negocio, id_usuario, alcance, clave, huella, creado_en) "
                                              "VALUES (?, ?, 'POST /bench', ?, 'h', 0)"))),
          respuesta_(preparada(db, QStringLiteral("UPDATE idempotencia SET status = 201, respuesta = ? WHERE id_negocio = ? AND id_usuario = ? "
                                                  "AND alcance = 'POST /bench' AND clave = ?")))
    {}

    void una(int i)
    {
        const QString ahora = QDateTime::currentDateTime().toString(Qt::ISODate);
        db_.comenzar();
        numero_.bindValue(0, negocio_);
        if (!numero_.exec() || !numero_.next())
            qFatal("numbering failed");
        // Its own series, far above the numbers of the sales made over HTTP in the same business.
        const qint64 numero = numero_.value(0).toLongLong() + 1000000;
        numero_.finish();
        const QString codigo = QStringLiteral("VEN-B%1").arg(numero);
        ejecutarConId(venta_, {negocio_, sede_, usuario_, caja_, numero, codigo, ahora, 5000000, 950000, 5950000, 5950000, ahora});
        const qint64 id = ultimoId_;
        for (int k = 0; k < productos_.size(); ++k) {
            const qint64 p = productos_.at(k);
            ejecutar(detalle_, {id, k + 1, p});
            ejecutar(bloqueo_, {ahora, p});
            ejecutar(sedeStock_, {ahora, p, sede_});
            ejecutar(totales_, {p});
            ejecutar(kardex_, {negocio_, p, sede_, codigo, id, usuario_, ahora});
        }
        ejecutar(caja_mov_, {caja_, negocio_, usuario_, QStringLiteral("Venta ") + codigo, id, ahora});
        for (const QString &w : busqueda::terminos({QString::number(numero), QStringLiteral("Bench")}))
            ejecutar(termino_, {negocio_, w, id});
        ejecutar(auditoria_, {negocio_, usuario_, QString::number(id), ahora});
        ejecutar(clave_, {negocio_, usuario_, QStringLiteral("bench-%1").arg(i)});
        ejecutar(respuesta_, {QStringLiteral("{}"), negocio_, usuario_, QStringLiteral("bench-%1").arg(i)});
        db_.confirmar();
    }

private:
    void ejecutarConId(QSqlQuery &q, const QVariantList &valores)
    {
        for (int k = 0; k < valores.size(); ++k)
            q.bindValue(k, valores.at(k));
        if (!q.exec() || !q.next())
            qFatal("insert failed");
        ultimoId_ = q.value(0).toLongLong();
        q.finish();
    }

    BaseDatos &db_;
    qint64 negocio_, usuario_, sede_, caja_;
    QList<qint64> productos_;
    QSqlQuery numero_, venta_, detalle_, bloqueo_, sedeStock_, totales_, kardex_, caja_mov_, termino_, auditoria_, clave_, respuesta_;
    qint64 ultimoId_ = 0;
};

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int ventas = 1000;
    int historial = 200000;
    int repeticiones = 200;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QStringLiteral("--ventas"))
            ventas = args.at(i + 1).toInt();
        else if (args.at(i) == QStringLiteral("--historial"))
            historial = args.at(i + 1).toInt();
        else if (args.at(i) == QStringLiteral("--repeticiones"))
            repeticiones = args.at(i + 1).toInt();
    }

    // ---- 1. sales per second -----------------------------------------------------------------------
    {
        ServidorPrueba srv(ServidorPrueba::Motor::SQLite, ServidorPrueba::configuracionPrueba());
        if (!srv.iniciado())
            qFatal("server did not start: %s", qPrintable(srv.error()));
        ClienteHttp http(srv.url());
        const NegocioPrueba n = registrarNegocio(http, QStringLiteral("benchventas"));
        QList<qint64> productos;
        for (int k = 0; k < 5; ++k) {
            QJsonObject c = cuerpoProducto(QStringLiteral("Producto %1").arg(k), 11900);
            c.insert(QStringLiteral("stock_inicial"), 10 * (ventas + 10));
            productos << sembrarProducto(http, n, c);
        }
        const qint64 caja = abrirCaja(http, n, 0);
        if (n.idNegocio <= 0 || productos.contains(0) || caja <= 0)
            qFatal("set-up failed");
        QJsonArray lineas;
        for (const qint64 p : productos)
            lineas.append(lineaProducto(p, 1, 11900));
        const QJsonObject cuerpo = cuerpoVenta(n, lineas);
        registrarVenta(http, n, cuerpo); // warm-up
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < ventas; ++i) {
            const RespuestaHttp r = registrarVenta(http, n, cuerpo, "bench-http-" + QByteArray::number(i));
            if (r.status != 201)
                qFatal("sale refused: %d %s", r.status, r.cuerpo.constData());
        }
        const double porSegundoHttp = double(ventas) / (double(t.nsecsElapsed()) / 1e9);

        BaseDatos &db = srv.db();
        const qint64 sede = db.valor(QStringLiteral("SELECT id_sede FROM caja_sesiones WHERE id_caja_sesion = :s"), {{":s", caja}}).toLongLong();
        const qint64 sedeVenta = sede > 0 ? sede : db.valor(QStringLiteral("SELECT MIN(id_sede) FROM sedes WHERE id_negocio = :n"), {{":n", n.idNegocio}}).toLongLong();
        VentaCruda cruda(db, n.idNegocio, n.idUsuario, sedeVenta, caja, productos);
        cruda.una(-1); // warm-up
        t.restart();
        for (int i = 0; i < ventas; ++i)
            cruda.una(i);
        const double porSegundoCrudo = double(ventas) / (double(t.nsecsElapsed()) / 1e9);
        std::printf("Sales of 5 lines, cash, SQLite (WAL, synchronous=FULL), %d sales each\n\n", ventas);
        std::printf("%-52s %10.1f sales/s\n", "registered over HTTP on loopback", porSegundoHttp);
        std::printf("%-52s %10.1f sales/s\n", "the same writes straight on SQLite (one tx each)", porSegundoCrudo);
        std::printf("%-52s %10.2f  (goal: at least 0.25)\n\n", "ratio", porSegundoHttp / porSegundoCrudo);
    }

    // ---- 2. history's first page -------------------------------------------------------------------
    {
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
        sembrarHistorial(db, n.idNegocio, n.idUsuario, sede, p, historial);
        db.ejecutar(QStringLiteral("ANALYZE"));
        std::printf("Sales history with %d sales of 2 lines (seeded in %.1f s), %d requests per figure\n\n", historial,
                    double(t.elapsed()) / 1000.0, repeticiones);
        std::printf("%-44s %19s   %19s   %7s\n", "", "HTTP (ms)", "direct SQL (ms)", "ratio");
        std::printf("%-44s %9s %9s   %9s %9s\n", "", "median", "p95", "median", "p95");

        const auto exigir = [](const RespuestaHttp &r) {
            if (r.status != 200 || r.json.value(QStringLiteral("items")).toArray().isEmpty())
                qFatal("history failed: %d", r.status);
        };
        // The statements the handler runs for a page: count, the page's ids, the complete rows
        // (sales, lines, payments) and today's figures.
        const auto directa = [&](const QString &orden, const QString &buscar) {
            ParametrosLista prm{{QStringLiteral(":n"), n.idNegocio}};
            QString donde = QStringLiteral("v.id_negocio = :n");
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
            for (const QJsonValue &v : db.filas(QStringLiteral("SELECT v.id_venta FROM ventas v WHERE %1 ORDER BY %2, v.id_venta DESC LIMIT :lim")
                                                    .arg(donde, orden),
                                                pagina))
                ids.append(v.toObject().value(QStringLiteral("id_venta")).toInteger());
            if (ventas::documentos(db, ids).isEmpty())
                qFatal("no rows");
            db.fila(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(total), 0) FROM ventas WHERE id_negocio = :n AND fecha >= :d AND fecha < :h "
                                   "AND estado <> 'anulada'"),
                    {{":n", n.idNegocio}, {":d", QDate::currentDate().toString(Qt::ISODate)},
                     {":h", QDate::currentDate().addDays(1).toString(Qt::ISODate)}});
        };
        const QString base = QStringLiteral("/api/ventas/historial/%1?page=1&per_page=50&search=%2&sort_by=%3&ascending=false").arg(n.idNegocio);
        fila("first page, newest first",
             medir(repeticiones, [&](int) { exigir(http.get(base.arg(QString(), QStringLiteral("fecha")), n.access)); }),
             medir(repeticiones, [&](int) { directa(QStringLiteral("v.fecha DESC"), QString()); }));
        fila("first page, highest total first",
             medir(repeticiones, [&](int) { exigir(http.get(base.arg(QString(), QStringLiteral("total")), n.access)); }),
             medir(repeticiones, [&](int) { directa(QStringLiteral("v.total DESC"), QString()); }));
        fila("search a sale code (VEN-...)",
             medir(repeticiones, [&](int i) { exigir(http.get(base.arg(QStringLiteral("VEN-%1").arg(1000 + i * 97, 6, 10, QLatin1Char('0')),
                                                                         QStringLiteral("fecha")), n.access)); }),
             medir(repeticiones, [&](int i) { directa(QStringLiteral("v.fecha DESC"), QStringLiteral("VEN-%1").arg(1000 + i * 97, 6, 10, QLatin1Char('0'))); }));
    }
    return 0;
}
