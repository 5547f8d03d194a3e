// The spreadsheet import as a job off the serving path: reads of another business keep answering
// in milliseconds during a 50,000-row import (their p99 is printed and checked) and its writes wait
// little; the job is seen only by whoever started it; a confirmation sent twice imports once; a
// business whose rows are being written in parts takes no other write meanwhile; an import that
// fails after parts were committed leaves nothing behind; a sheet over the row limit is refused
// before its rows are validated. Runs on SQLite, and again on PostgreSQL when one is available.
#include "importacion_prueba.h"
#include "libro_prueba.h"
#include "suite_servidor.h"
#include "core/base_datos.h"
#include "core/servidor.h"
#include "core/trabajos.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QtTest>

#include <algorithm>

using namespace libro_prueba;
using namespace importacion_prueba;

namespace {
double percentil(QList<double> v, double p)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.at(std::min<qsizetype>(v.size() - 1, qsizetype(p * double(v.size()))));
}

QString estadoDe(const RespuestaHttp &r)
{
    return r.json.value(QStringLiteral("estado")).toString();
}
}

class PruebaImportacionTrabajos : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    int contador_ = 0;

    NegocioPrueba negocioNuevo()
    {
        return registrarNegocio(*http_, QStringLiteral("impt%1n%2").arg(int(motor_)).arg(++contador_));
    }

    qint64 filasDe(const QString &tabla, const NegocioPrueba &n)
    {
        // The table name comes from the test's own literals.
        return srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id_negocio = :n").arg(tabla), {{":n", n.idNegocio}}).toLongLong();
    }

    RespuestaHttp estado(const NegocioPrueba &quien, qint64 negocio, const QString &id)
    {
        return http_->get(QStringLiteral("/api/importacion/%1/trabajos/%2").arg(negocio).arg(id), quien.access);
    }

    RespuestaHttp nuevoCliente(const NegocioPrueba &n, int i)
    {
        return http_->post(QStringLiteral("/api/clientes"),
                           {{QStringLiteral("nombre"), QStringLiteral("Cliente de mostrador %1").arg(i)},
                            {QStringLiteral("identificacion"), QStringLiteral("77%1").arg(i, 8, 10, QLatin1Char('0'))},
                            {QStringLiteral("tipo_persona"), QStringLiteral("natural")}},
                           n.access);
    }

private slots:
    void initTestCase()
    {
        iniciar({{QStringLiteral("impt%1a").arg(int(motor_))}, {QStringLiteral("impt%1b").arg(int(motor_))}});
        http_->setPlazoMs(600000);
    }

    // The stated requirement of long work: while one business imports 50,000 products, another's
    // reads keep answering at once (p99 under 50 ms) and its writes wait at most about a second.
    void lecturasDeOtroNegocioDuranteUnaImportacion()
    {
        const NegocioPrueba importa = negocioNuevo();
        const QByteArray archivo = libroXlsx(migracion(0, 50000, 0));
        for (int i = 0; i < 30; ++i)
            QCOMPARE(nuevoCliente(b_, i).status, 201);

        QElapsedTimer reloj;
        reloj.start();
        const RespuestaHttp inicio = importacion_prueba::iniciar(*http_, importa, archivo, true, "carga-50000");
        const qint64 msInicio = reloj.elapsed();
        QCOMPARE(inicio.status, 202);
        const QString id = inicio.json.value(QStringLiteral("id_trabajo")).toString();
        QVERIFY(!id.isEmpty());

        QList<double> lecturas, escrituras;
        qint64 maxProcesadas = 0;
        RespuestaHttp e;
        for (int i = 0;; ++i) {
            if (i % 10 == 0) {
                e = estado(importa, importa.idNegocio, id);
                QCOMPARE(e.status, 200);
                maxProcesadas = std::max<qint64>(maxProcesadas, e.json.value(QStringLiteral("procesadas")).toInteger());
                if (estadoDe(e) == QStringLiteral("terminado"))
                    break;
            }
            QElapsedTimer t;
            t.start();
            if (i % 25 == 24) {
                const RespuestaHttp w = nuevoCliente(b_, 1000 + i);
                escrituras << double(t.nsecsElapsed()) / 1e6;
                QCOMPARE(w.status, 201);
                continue;
            }
            const RespuestaHttp r = http_->get(i % 2 ? QStringLiteral("/api/clientes/%1?per_page=20").arg(b_.idNegocio)
                                                     : QStringLiteral("/api/productos/inventario/%1?per_page=20").arg(b_.idNegocio),
                                               b_.access);
            lecturas << double(t.nsecsElapsed()) / 1e6;
            QCOMPARE(r.status, 200);
        }
        const qint64 msTotal = reloj.elapsed();
        QCOMPARE(e.json.value(QStringLiteral("status")).toInt(), 200);
        QCOMPARE(e.json.value(QStringLiteral("resultado")).toObject().value(QStringLiteral("importado")), QJsonValue(true));
        QCOMPARE(filasDe(QStringLiteral("productos"), importa), 50000);
        QVERIFY2(maxProcesadas > 0, "the progress never moved while the job ran");

        const double p50 = percentil(lecturas, 0.50), p99 = percentil(lecturas, 0.99);
        const double maxEscritura = escrituras.isEmpty() ? 0 : *std::max_element(escrituras.cbegin(), escrituras.cend());
        qInfo().noquote() << QStringLiteral("import of 50,000 products: started in %1 ms, done in %2 s; other business: %3 reads "
                                            "p50 %4 ms p99 %5 ms max %6 ms; %7 writes max %8 ms")
                                 .arg(msInicio)
                                 .arg(double(msTotal) / 1000.0, 0, 'f', 1)
                                 .arg(lecturas.size())
                                 .arg(p50, 0, 'f', 2)
                                 .arg(p99, 0, 'f', 2)
                                 .arg(lecturas.isEmpty() ? 0 : *std::max_element(lecturas.cbegin(), lecturas.cend()), 0, 'f', 2)
                                 .arg(escrituras.size())
                                 .arg(maxEscritura, 0, 'f', 1);
        QVERIFY2(lecturas.size() >= 100, "too few reads to measure");
        QVERIFY2(p99 < 50.0, qPrintable(QStringLiteral("p99 of reads %1 ms").arg(p99)));
        QVERIFY2(maxEscritura < 2000.0, qPrintable(QStringLiteral("a write waited %1 ms").arg(maxEscritura)));
    }

    // Only the user who started a job, in its business, reads it; the same key gives the same job.
    void elTrabajoEsDeQuienLoInicio()
    {
        const QByteArray archivo = libroXlsx(migracion(2, 2, 1));
        const RespuestaHttp inicio = importacion_prueba::iniciar(*http_, a_, archivo, true, "una-vez");
        QCOMPARE(inicio.status, 202);
        const QString id = inicio.json.value(QStringLiteral("id_trabajo")).toString();
        QCOMPARE(id.size(), 32);
        QCOMPARE(inicio.json.value(QStringLiteral("confirmar")), QJsonValue(true));
        QCOMPARE(inicio.json.value(QStringLiteral("archivo")).toString(), QStringLiteral("migracion.xlsx"));

        // The same key replays the same job: one import.
        const RespuestaHttp otraVez = importacion_prueba::iniciar(*http_, a_, archivo, true, "una-vez");
        QCOMPARE(otraVez.status, 202);
        QCOMPARE(otraVez.json.value(QStringLiteral("id_trabajo")).toString(), id);
        const RespuestaHttp fin = esperar(*http_, a_, id);
        QCOMPARE(fin.status, 200);
        QCOMPARE(fin.json.value(QStringLiteral("importado")), QJsonValue(true));
        QCOMPARE(filasDe(QStringLiteral("clientes"), a_), 2);
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE id_negocio = :n AND accion = 'IMPORTAR'"),
                                  {{":n", a_.idNegocio}}).toLongLong(), 1);

        // Another business: not its path, and not its job under its own path.
        QCOMPARE(estado(b_, a_.idNegocio, id).status, 403);
        QCOMPARE(estado(b_, b_.idNegocio, id).status, 404);
        QCOMPARE(estado(a_, a_.idNegocio, QStringLiteral("0123456789abcdef0123456789abcdef")).status, 404);
        // Another administrator of the same business does not see it either.
        const NegocioPrueba otro = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("impt%1otro").arg(int(motor_)),
                                                      QStringLiteral("Segundo administrador"), {});
        srv_->db().ejecutar(QStringLiteral("UPDATE roles SET es_admin = 1 WHERE id_negocio = :n AND nombre = 'Segundo administrador'"),
                            {{":n", a_.idNegocio}});
        QVERIFY(!otro.access.isEmpty());
        QCOMPARE(http_->get(QStringLiteral("/api/importacion/%1/trabajos/ultimo").arg(a_.idNegocio), otro.access).status, 200);
        QCOMPARE(estado(otro, a_.idNegocio, id).status, 404);

        // The last job: the owner's, finished, with its result; nobody else's.
        const RespuestaHttp ultimo = http_->get(QStringLiteral("/api/importacion/%1/trabajos/ultimo").arg(a_.idNegocio), a_.access);
        QCOMPARE(ultimo.status, 200);
        const QJsonObject t = ultimo.json.value(QStringLiteral("trabajo")).toObject();
        QCOMPARE(t.value(QStringLiteral("id_trabajo")).toString(), id);
        QCOMPARE(t.value(QStringLiteral("estado")).toString(), QStringLiteral("terminado"));
        QCOMPARE(t.value(QStringLiteral("procesadas")), t.value(QStringLiteral("total")));
        QCOMPARE(t.value(QStringLiteral("resultado")).toObject().value(QStringLiteral("importado")), QJsonValue(true));
        const RespuestaHttp ajeno = http_->get(QStringLiteral("/api/importacion/%1/trabajos/ultimo").arg(a_.idNegocio), otro.access);
        QCOMPARE(ajeno.status, 200);
        QVERIFY(ajeno.json.value(QStringLiteral("trabajo")).isNull());
    }

    // While a business is held (its rows being written in parts), its own writes are refused at
    // once; reads, sign-in and every other business go on.
    void negocioRetenidoNoTomaOtrasEscrituras()
    {
        const NegocioPrueba n = negocioNuevo();
        Trabajos &t = srv_->servidor().trabajos();
        t.retener(n.idNegocio, true);
        const RespuestaHttp w = nuevoCliente(n, 1);
        QCOMPARE(w.status, 409);
        QVERIFY(mensajeDe(w).contains(QStringLiteral("importados")));
        QCOMPARE(http_->get(QStringLiteral("/api/clientes/%1").arg(n.idNegocio), n.access).status, 200);
        QCOMPARE(http_->post(QStringLiteral("/auth/login"), {{QStringLiteral("username"), n.username},
                                                                 {QStringLiteral("password"), n.password}}).status, 200);
        QCOMPARE(nuevoCliente(b_, 500).status, 201);
        t.retener(n.idNegocio, false);
        QCOMPARE(nuevoCliente(n, 1).status, 201);
    }

    // An import that fails after some of its parts were committed (a part per row here) takes
    // every one back: records, stock, history, word index, audit entries and numbering.
    void importacionQueFallaNoDejaNada()
    {
        Configuracion config = ServidorPrueba::configuracionPrueba();
        config.tramoImportacionMs = 0;
        ServidorPrueba srv(motor_, config);
        QVERIFY2(srv.iniciado(), qPrintable(srv.error()));
        ClienteHttp http(srv.url());
        http.setPlazoMs(600000);
        const NegocioPrueba n = registrarNegocio(http, QStringLiteral("impt%1f").arg(int(motor_)));
        QVERIFY(n.idNegocio > 0);
        // The first supplier cannot be written: customers and products went in before it.
        if (motor_ == ServidorPrueba::Motor::SQLite) {
            srv.db().ejecutar(QStringLiteral("CREATE TRIGGER prueba_falla BEFORE INSERT ON proveedores BEGIN SELECT RAISE(ABORT, 'prueba'); END"));
        } else {
            srv.db().ejecutar(QStringLiteral("CREATE FUNCTION prueba_falla() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                             "RAISE EXCEPTION 'prueba'; END $$"));
            srv.db().ejecutar(QStringLiteral("CREATE TRIGGER prueba_falla BEFORE INSERT ON proveedores FOR EACH ROW EXECUTE FUNCTION prueba_falla()"));
        }
        const auto contar = [&](const QString &sql) { return srv.db().valor(sql, {{":n", n.idNegocio}}).toLongLong(); };
        const qint64 auditoria = contar(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE id_negocio = :n"));
        const qint64 terminos = contar(QStringLiteral("SELECT COUNT(*) FROM busqueda_terminos WHERE id_negocio = :n"));

        const RespuestaHttp r = subir(http, n, libroXlsx(migracion(30, 40, 3)), true, "falla");
        QVERIFY2(r.status >= 400, qPrintable(QString::number(r.status)));
        QVERIFY(r.json.value(QStringLiteral("mensaje")).toString().startsWith(QStringLiteral("No se importó nada")));
        for (const QString &tabla : {QStringLiteral("clientes"), QStringLiteral("productos"), QStringLiteral("proveedores"),
                                     QStringLiteral("stock_sedes"), QStringLiteral("kardex")})
            QVERIFY2(contar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id_negocio = :n").arg(tabla)) == 0, qPrintable(tabla));
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE id_negocio = :n")), auditoria);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM busqueda_terminos WHERE id_negocio = :n")), terminos);
        QCOMPARE(contar(QStringLiteral("SELECT COALESCE(MAX(ultimo), 0) FROM series WHERE id_negocio = :n")), 0);
        const QJsonObject inv = http.get(QStringLiteral("/api/productos/inventario/%1").arg(n.idNegocio), n.access).json;
        QCOMPARE(inv.value(QStringLiteral("resumen")).toObject().value(QStringLiteral("total_productos")).toInteger(), 0);
        // The business writes again, and the corrected file imports whole with the first codes.
        srv.db().ejecutar(QStringLiteral("DROP TRIGGER prueba_falla") + (motor_ == ServidorPrueba::Motor::SQLite ? QString()
                                                                                                       : QStringLiteral(" ON proveedores")));
        const RespuestaHttp bien = subir(http, n, libroXlsx(migracion(30, 40, 3)), true, "bien");
        QCOMPARE(bien.status, 200);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM productos WHERE id_negocio = :n")), 40);
        QCOMPARE(srv.db().valor(QStringLiteral("SELECT MIN(codigo_comercial) FROM clientes WHERE id_negocio = :n"), {{":n", n.idNegocio}})
                     .toString(), QStringLiteral("CLT-00001"));
    }

    // A sheet over the row limit is refused after counting its rows, before any is validated.
    void demasiadasFilasSeRechazanAntes()
    {
        libro_prueba::Hoja h{QStringLiteral("Clientes"), {cabeceraClientes()}};
        for (int i = 0; i < 100001; ++i)
            h.filas << QVariantList{QStringLiteral("C%1").arg(i), QString::number(5000000 + i)};
        const QByteArray archivo = libroXlsx({h});
        QElapsedTimer reloj;
        reloj.start();
        const RespuestaHttp inicio = importacion_prueba::iniciar(*http_, a_, archivo, false);
        QCOMPARE(inicio.status, 202);
        qint64 validadas = 0;
        const RespuestaHttp r = esperar(*http_, a_, inicio.json.value(QStringLiteral("id_trabajo")).toString(),
                                        [&](const QJsonObject &e) {
                                            if (e.value(QStringLiteral("estado")).toString() != QStringLiteral("terminado"))
                                                validadas = std::max<qint64>(validadas, e.value(QStringLiteral("procesadas")).toInteger());
                                        });
        qInfo().noquote() << QStringLiteral("a sheet of 100,001 rows refused in %1 ms").arg(reloj.elapsed());
        QCOMPARE(r.status, 422);
        QVERIFY(mensajeDe(r).contains(QStringLiteral("más de 100.000 filas")));
        QCOMPARE(validadas, 0);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaImportacionTrabajos>(argc, argv);
}

#include "tst_importacion_trabajos.moc"
