// Statements prepared once per connection and run many times (BaseDatos): what a caller reads
// is its own run's (rows affected, rows of a query still being read), also when the same text
// runs again meanwhile and when the cache turns over; rows written straight as JSON give what Qt's
// driver reads. On SQLite, and on PostgreSQL when available.
#include "core/json_salida.h"
#include "suite_servidor.h"

#include <QtTest>

class PruebaSentencias : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private slots:
    void initTestCase()
    {
        iniciar();
        BaseDatos &db = srv_->db();
        db.ejecutar(QStringLiteral("CREATE TABLE prueba_sentencias (id BIGINT PRIMARY KEY, marca INTEGER)"));
        for (int i = 1; i <= 5; ++i)
            db.ejecutar(QStringLiteral("INSERT INTO prueba_sentencias (id, marca) VALUES (:i, NULL)"), {{":i", i}});
        db.ejecutar(QStringLiteral("CREATE TABLE prueba_clases (id BIGINT PRIMARY KEY, n BIGINT, r DOUBLE PRECISION, t TEXT, b {{BLOB}})"));
    }

    void filasAfectadasDeCadaVez()
    {
        BaseDatos &db = srv_->db();
        const QString marcar = QStringLiteral("UPDATE prueba_sentencias SET marca = :m WHERE id = :i AND marca IS NULL");
        QCOMPARE(db.ejecutar(marcar, {{":m", 1}, {":i", 1}}).numRowsAffected(), 1);
        QCOMPARE(db.ejecutar(marcar, {{":m", 1}, {":i", 1}}).numRowsAffected(), 0);
        QCOMPARE(db.ejecutar(marcar, {{":m", 2}, {":i", 2}}).numRowsAffected(), 1);
        QCOMPARE(db.valor(QStringLiteral("SELECT COUNT(*) FROM prueba_sentencias WHERE marca IS NOT NULL")).toInt(), 2);
    }

    void filasQueSeLeenMientrasElMismoTextoCorre()
    {
        // PostgreSQL's driver streams one result per connection: a second statement ends the first
        // one's reading whatever the cache does, so only SQLite can read two at once.
        if (motor_ == ServidorPrueba::Motor::PostgreSQL)
            QSKIP("one result at a time per PostgreSQL connection");
        BaseDatos &db = srv_->db();
        const QString todas = QStringLiteral("SELECT id FROM prueba_sentencias WHERE id >= :d ORDER BY id");
        QSqlQuery q = db.ejecutar(todas, {{":d", 1}});
        QList<qint64> vistas, internas;
        while (q.next()) {
            vistas << q.value(0).toLongLong();
            // The same text, to the end, while the outer rows are still being read.
            for (const QJsonValue &v : db.filas(todas, {{":d", 4}}))
                internas << v.toObject().value(QStringLiteral("id")).toInteger();
        }
        QCOMPARE(vistas, (QList<qint64>{1, 2, 3, 4, 5}));
        QCOMPARE(internas.size(), 10);
        QCOMPARE(db.fila(todas, {{":d", 3}})->value(QStringLiteral("id")).toInteger(), 3);
    }

    void filasDelMismoTextoConOtroFormato()
    {
        // How rows become JSON is kept per text: a run with another format converts its own way,
        // and a name given twice keeps its last column.
        BaseDatos &db = srv_->db();
        const QString texto = QStringLiteral("SELECT id, marca, id * 250 AS precio_venta, marca AS id FROM prueba_sentencias WHERE id = :i");
        const FormatoFila formato({QStringLiteral("marca")});
        for (int ronda = 0; ronda < 2; ++ronda) {
            const QJsonObject crudo = *db.fila(texto, {{":i", 2}});
            QCOMPARE(crudo.value(QStringLiteral("id")).toInteger(), 2);    // marca of row 2
            QCOMPARE(crudo.value(QStringLiteral("marca")).toInteger(), 2);
            QCOMPARE(crudo.value(QStringLiteral("precio_venta")).toInteger(), 500); // cents
            const QJsonArray conFormato = db.filas(texto, {{":i", 2}}, formato);
            QCOMPARE(conFormato.size(), 1);
            const QJsonObject o = conFormato.first().toObject();
            QCOMPARE(o.keys(), crudo.keys());
            QCOMPARE(o.value(QStringLiteral("marca")), QJsonValue(true));
            QCOMPARE(o.value(QStringLiteral("precio_venta")).toDouble(), 5.0); // pesos
        }
    }

    void muchasSentenciasDistintas()
    {
        // More texts than the cache keeps: every one still answers right.
        BaseDatos &db = srv_->db();
        for (int ronda = 0; ronda < 2; ++ronda)
            for (int k = 0; k < 300; ++k)
                QCOMPARE(db.valor(QStringLiteral("SELECT COUNT(*) + %1 FROM prueba_sentencias WHERE id <= :i").arg(k), {{":i", 3}}).toInt(),
                         3 + k);
    }

    void filasEscritasComoLasDaElDriver_data()
    {
        // A column of each kind, the value stored in it (or, on SQLite, an expression that stores
        // it) and how it goes out.
        QTest::addColumn<QString>("columna");
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<QString>("expresion");
        QTest::addColumn<int>("salida");
        const int igual = int(BaseDatos::Salida::igual), dinero = int(BaseDatos::Salida::dinero);
        const int booleano = int(BaseDatos::Salida::booleano), json = int(BaseDatos::Salida::json);
        QTest::newRow("nulo") << "n" << QVariant() << QString() << igual;
        QTest::newRow("nulo como dinero") << "n" << QVariant() << QString() << dinero;
        QTest::newRow("entero") << "n" << QVariant(qint64(-9223372036854775807LL)) << QString() << igual;
        QTest::newRow("entero grande") << "n" << QVariant(qint64(9007199254740993LL)) << QString() << igual;
        QTest::newRow("dinero") << "n" << QVariant(qint64(123456789)) << QString() << dinero;
        QTest::newRow("dinero negativo") << "n" << QVariant(qint64(-5)) << QString() << dinero;
        QTest::newRow("dinero sin centavos") << "n" << QVariant(qint64(10000000)) << QString() << dinero;
        QTest::newRow("dinero enorme") << "n" << QVariant(qint64(999999999999999999LL)) << QString() << dinero;
        QTest::newRow("booleano cero") << "n" << QVariant(qint64(0)) << QString() << booleano;
        QTest::newRow("booleano otro número") << "n" << QVariant(qint64(5)) << QString() << booleano;
        QTest::newRow("real") << "r" << QVariant(0.19) << QString() << igual;
        QTest::newRow("real largo") << "r" << QVariant(0.30000000000000004) << QString() << igual;
        QTest::newRow("real con exponente") << "r" << QVariant(1e21) << QString() << igual;
        QTest::newRow("real negativo") << "r" << QVariant(-2.5e-7) << QString() << igual;
        QTest::newRow("real entero") << "r" << QVariant(100000.0) << QString() << igual;
        QTest::newRow("real como booleano") << "r" << QVariant(0.5) << QString() << booleano;
        QTest::newRow("texto vacío") << "t" << QVariant(QStringLiteral("")) << QString() << igual;
        QTest::newRow("texto con escapes") << "t" << QVariant(QStringLiteral("comillas \" barra \\ tab\t fin\n\r\b\f")) << QString() << igual;
        QTest::newRow("texto de control") << "t" << QVariant(QString::fromUtf16(u"a\u0001b\u001fc\u007fd")) << QString() << igual;
        QTest::newRow("texto no ASCII") << "t" << QVariant(QString::fromUtf16(u"Ñame café — pago \U0001F4B5 \uFDD0")) << QString() << igual;
        QTest::newRow("no caracteres") << "t" << QVariant(QString::fromUtf16(u"a\uFFFE b\uFFFF c\U0001FFFE")) << QString() << igual;
        QTest::newRow("texto que parece número") << "t" << QVariant(QStringLiteral("0012")) << QString() << igual;
        QTest::newRow("texto como booleano") << "t" << QVariant(QStringLiteral("true")) << QString() << booleano;
        QTest::newRow("texto JSON") << "t" << QVariant(QStringLiteral("{\"b\":[1,2.5,\"ü\"],\"a\":null}")) << QString() << json;
        QTest::newRow("texto JSON inválido") << "t" << QVariant(QStringLiteral("no es JSON")) << QString() << json;
        QTest::newRow("bytes") << "b" << QVariant(QByteArray("Ol\xc3\xa9 \"x\"")) << QString() << igual;
        if (motor_ == ServidorPrueba::Motor::SQLite) {
            // SQLite keeps whatever it is given: texts that are not UTF-8, numbers in a text column.
            QTest::newRow("texto mal formado") << "t" << QVariant() << "CAST(X'41C328FF' AS TEXT)" << igual;
            QTest::newRow("sustituto en UTF-8") << "t" << QVariant() << "CAST(X'61EDA08062' AS TEXT)" << igual;
            QTest::newRow("texto cortado") << "t" << QVariant() << "CAST(X'E282' AS TEXT)" << igual;
            QTest::newRow("número en columna de texto") << "t" << QVariant() << "7" << dinero;
            QTest::newRow("real en columna de dinero") << "n" << QVariant() << "2.75" << dinero;
            QTest::newRow("texto en columna de dinero") << "n" << QVariant() << "'12a'" << dinero;
        }
    }

    void filasEscritasComoLasDaElDriver()
    {
        // Rows written straight from the statement (on SQLite through its own interface) give the
        // same text as the values Qt's driver reads, written as JSON values.
        QFETCH(QString, columna);
        QFETCH(QVariant, valor);
        QFETCH(QString, expresion);
        QFETCH(int, salida);
        BaseDatos &db = srv_->db();
        db.ejecutar(QStringLiteral("DELETE FROM prueba_clases"));
        if (expresion.isEmpty())
            db.ejecutar(QStringLiteral("INSERT INTO prueba_clases (id, %1) VALUES (1, :v)").arg(columna), {{":v", valor}});
        else
            db.ejecutar(QStringLiteral("INSERT INTO prueba_clases (id, %1) VALUES (1, %2)").arg(columna, expresion));
        OpcionesBaseDatos porElDriver;
        porElDriver.filasDirectas = false;
        BaseDatos qt(srv_->urlBaseDatos(), QStringLiteral("sentencias-driver"), porElDriver);
        const QString sql = QStringLiteral("SELECT %1, %1 AS otra FROM prueba_clases WHERE id >= :i").arg(columna);
        const auto s = BaseDatos::Salida(salida);
        // Each reading of the row: the value written, its JSON value and the numbers and text
        // read from it, whether it is null, and the value Qt's driver gives.
        const auto escribir = [&](QByteArray &out, const FilaSql &f) {
            f.escribir(out, 0, s);
            out.append(' ');
            json_salida::valor(out, f.json(1));
            out.append(' ');
            json_salida::entero(out, f.entero(1));
            out.append(' ');
            json_salida::real(out, f.real(0));
            out.append(f.hayTexto(1) ? " texto" : " sin texto");
            out.append(f.nulo(0) ? " nulo " : " valor ");
            out.append(f.valor(1).typeName() ? f.valor(1).typeName() : "-");
            out.append(' ');
            out.append(f.valor(1).toString().toUtf8());
        };
        QCOMPARE(db.filasJson(sql, {{QStringLiteral(":i"), 1}}, escribir), qt.filasJson(sql, {{QStringLiteral(":i"), 1}}, escribir));
        QCOMPARE(db.filasJson(sql, {{QStringLiteral(":i"), 2}}, escribir), QByteArray("[]"));
    }

    void primeraFilaSinRetenerLaLectura()
    {
        // A single-row read stops at its first row and lets go of the statement: the connection's
        // next read sees what another connection wrote meanwhile (a read left open would keep its
        // old snapshot).
        BaseDatos &db = srv_->db();
        const QString desde = QStringLiteral("SELECT id, marca FROM prueba_sentencias WHERE id >= :d ORDER BY id");
        qint64 leida = 0;
        QVERIFY(db.leerFila(desde, {{QStringLiteral(":d"), 2}}, [&](const FilaSql &f) { leida = f.entero(0); }));
        QCOMPARE(leida, 2);
        QVERIFY(!db.leerFila(desde, {{QStringLiteral(":d"), 99}}, [&](const FilaSql &) { QFAIL("no row expected"); }));
        QVERIFY(db.leerFila(desde, {{QStringLiteral(":d"), 1}}, [&](const FilaSql &) {}));
        {
            BaseDatos otra(srv_->urlBaseDatos(), QStringLiteral("sentencias-otra"));
            otra.ejecutar(QStringLiteral("INSERT INTO prueba_sentencias (id, marca) VALUES (6, NULL)"));
        }
        QCOMPARE(db.valor(QStringLiteral("SELECT COUNT(*) FROM prueba_sentencias")).toInt(), 6);
        db.ejecutar(QStringLiteral("DELETE FROM prueba_sentencias WHERE id = 6"));
    }

    // A statement that fails aborts its transaction on PostgreSQL; its prepared statement is let go
    // of once the transaction has ended, not left in the session for good (nor warned about as a
    // statement that could not be freed). Counted on the connection itself.
    void sentenciaFallidaNoQuedaPreparada()
    {
        BaseDatos &db = srv_->db();
        const bool pg = motor_ == ServidorPrueba::Motor::PostgreSQL;
        const auto preparadas = [&] { return pg ? db.valor(QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements")).toLongLong() : 0; };
        static QStringList avisos;
        avisos.clear();
        const QtMessageHandler previo = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { avisos << m; });
        const qint64 antes = preparadas();
        for (int i = 0; i < 5; ++i) {
            // A duplicate key, then (in another round) a savepoint that undoes only its own failure.
            db.comenzar();
            int status = 0;
            try {
                db.ejecutar(QStringLiteral("INSERT INTO prueba_sentencias (id, marca) VALUES (:i, :m)"), {{":i", 1}, {":m", i}});
            } catch (const ErrorApi &e) {
                status = e.status();
            }
            db.revertir();
            QCOMPARE(status, 409);
            db.comenzar();
            QVERIFY(!db.intentarEnPuntoGuardado(QStringLiteral("prueba"), [&] {
                db.ejecutar(QStringLiteral("INSERT INTO prueba_sentencias (id, marca) VALUES (:i, :m)"), {{":i", 2}, {":m", i}});
            }));
            QCOMPARE(db.valor(QStringLiteral("SELECT COUNT(*) FROM prueba_sentencias WHERE id = :i"), {{":i", 2}}).toInt(), 1);
            db.revertir();
        }
        qInstallMessageHandler(previo);
        // The reads of the loop stay prepared (once each); the failed inserts do not.
        QVERIFY2(preparadas() <= antes + 1, qPrintable(QStringLiteral("%1 -> %2").arg(antes).arg(preparadas())));
        for (const QString &m : std::as_const(avisos))
            QVERIFY2(!m.contains(QStringLiteral("Unable to free statement")), qPrintable(m));
    }

    void ultimaEscrituraConLaConfirmacion_data()
    {
        QTest::addColumn<QVariant>("texto");
        QTest::newRow("comillas y barras") << QVariant(QStringLiteral("O'Brien \\ \"x\" ''; COMMIT; --"));
        QTest::newRow("dos puntos y nombres") << QVariant(QStringLiteral(":n :n2 ::text :t"));
        QTest::newRow("acentos y símbolos") << QVariant(QStringLiteral("Ñandú — café \U0001F4B5\n\t$"));
        QTest::newRow("vacío") << QVariant(QString());
        QTest::newRow("nulo") << QVariant();
    }

    void ultimaEscrituraConLaConfirmacion()
    {
        // The last write of a transaction sent with its commit: its values arrive as given (none
        // changes what the statement does), names that start other names are told apart, and a
        // failing one leaves nothing written and the connection usable.
        QFETCH(QVariant, texto);
        BaseDatos &db = srv_->db();
        static qint64 id = 100;
        ++id;
        db.comenzar();
        db.ejecutar(QStringLiteral("INSERT INTO prueba_clases (id) VALUES (:i)"), {{":i", id}});
        db.confirmarCon(QStringLiteral("UPDATE prueba_clases SET n = :n2, r = :n, t = :t WHERE id = :n3 AND t IS NULL AND 'a:b' = 'a:b'"),
                        {{QStringLiteral(":n"), 2.5}, {QStringLiteral(":n2"), qint64(-7)}, {QStringLiteral(":t"), texto},
                         {QStringLiteral(":n3"), id}});
        QVERIFY(!db.enTransaccion());
        const auto f = db.fila(QStringLiteral("SELECT n, r, t FROM prueba_clases WHERE id = :i"), {{":i", id}});
        QVERIFY(f);
        QCOMPARE(f->value(QStringLiteral("n")).toInteger(), -7);
        QCOMPARE(f->value(QStringLiteral("r")).toDouble(), 2.5);
        if (texto.isValid())
            QCOMPARE(f->value(QStringLiteral("t")).toString(), texto.toString());
        else
            QVERIFY(f->value(QStringLiteral("t")).isNull());

        db.comenzar();
        db.ejecutar(QStringLiteral("INSERT INTO prueba_clases (id) VALUES (:i)"), {{":i", id + 1000}});
        db.ejecutar(QStringLiteral("INSERT INTO prueba_clases (id) VALUES (:i)"), {{":i", id + 2000}});
        QVERIFY_THROWS_EXCEPTION(ErrorApi, db.confirmarCon(QStringLiteral("UPDATE prueba_clases SET id = :o WHERE id = :i"),
                                                           {{QStringLiteral(":o"), id + 2000}, {QStringLiteral(":i"), id + 1000}}));
        QVERIFY(!db.enTransaccion());
        QCOMPARE(db.valor(QStringLiteral("SELECT COUNT(*) FROM prueba_clases WHERE id IN (:i, :j)"), {{":i", id + 1000}, {":j", id + 2000}}).toInt(), 0);
    }

    void escriturasQueViajanConLaSiguiente_data() { ultimaEscrituraConLaConfirmacion_data(); }

    void escriturasQueViajanConLaSiguiente()
    {
        // Writes sent with the next statement (ejecutarDespues) and reads sent together
        // (filasJuntas): the values arrive as given, each statement sees what the earlier ones
        // wrote, a failing write is raised by the statement it travels with and leaves nothing
        // written, and a transaction undone before anything left sends nothing.
        QFETCH(QVariant, texto);
        BaseDatos &db = srv_->db();
        static qint64 id = 5000;
        id += 10;
        const QString insertar = QStringLiteral("INSERT INTO prueba_clases (id, n, r, t) VALUES (:i, :n2, :n, :t)");
        const QString leer = QStringLiteral("SELECT id, n, r, t FROM prueba_clases WHERE id >= :d AND id < :h ORDER BY id");
        db.comenzar();
        db.ejecutarDespues(insertar, {{QStringLiteral(":i"), id}, {QStringLiteral(":n"), 2.5}, {QStringLiteral(":n2"), qint64(-7)},
                                      {QStringLiteral(":t"), texto}});
        db.ejecutarDespues(insertar, {{QStringLiteral(":i"), id + 1}, {QStringLiteral(":n"), 0.1}, {QStringLiteral(":n2"), QVariant()},
                                      {QStringLiteral(":t"), QStringLiteral("b")}});
        const QList<QJsonArray> leidas = db.filasJuntas(
            {{leer, {{QStringLiteral(":d"), id}, {QStringLiteral(":h"), id + 10}}},
             {QStringLiteral("SELECT COUNT(*) AS c FROM prueba_clases WHERE id = :i AND t = 'a:b'"), {{QStringLiteral(":i"), id}}},
             {leer, {{QStringLiteral(":d"), id + 1}, {QStringLiteral(":h"), id + 2}}}});
        db.confirmar();
        QCOMPARE(leidas.size(), 3);
        QCOMPARE(leidas.at(0).size(), 2);
        const QJsonObject f = leidas.at(0).at(0).toObject();
        QCOMPARE(f.value(QStringLiteral("n")).toInteger(), -7);
        QCOMPARE(f.value(QStringLiteral("r")).toDouble(), 2.5);
        if (texto.isValid())
            QCOMPARE(f.value(QStringLiteral("t")).toString(), texto.toString());
        else
            QVERIFY(f.value(QStringLiteral("t")).isNull());
        QVERIFY(leidas.at(0).at(1).toObject().value(QStringLiteral("n")).isNull());
        QCOMPARE(leidas.at(0).at(1).toObject().value(QStringLiteral("r")).toDouble(), 0.1);
        QCOMPARE(leidas.at(1).at(0).toObject().value(QStringLiteral("c")).toInteger(), 0);
        QCOMPARE(leidas.at(2), QJsonArray{leidas.at(0).at(1)});
        QCOMPARE(db.filas(leer, {{":d", id}, {":h", id + 10}}), leidas.at(0));

        // A duplicate key raised by the statement it travels with, and by the commit.
        const auto cuenta = [&] { return db.valor(QStringLiteral("SELECT COUNT(*) FROM prueba_clases WHERE id >= :d AND id < :h"), {{":d", id + 2}, {":h", id + 10}}).toInt(); };
        const ParametrosLista repetida{{QStringLiteral(":i"), id}, {QStringLiteral(":n"), 1.0}, {QStringLiteral(":n2"), 1}, {QStringLiteral(":t"), texto}};
        for (const bool conLaConfirmacion : {false, true}) {
            db.comenzar();
            db.ejecutar(QStringLiteral("INSERT INTO prueba_clases (id) VALUES (:i)"), {{":i", id + 2}});
            int status = 0;
            try {
                db.ejecutarDespues(insertar, repetida); // at once on SQLite
                if (conLaConfirmacion)
                    db.confirmar();
                else
                    db.valor(QStringLiteral("SELECT COUNT(*) FROM prueba_clases WHERE id = :i"), {{":i", id}});
            } catch (const ErrorApi &e) {
                status = e.status();
            }
            db.revertir();
            QCOMPARE(status, 409);
            QVERIFY(!db.enTransaccion());
            QCOMPARE(cuenta(), 0);
        }
        // Undone before anything was sent: nothing written, nothing sent.
        db.comenzar();
        db.ejecutarDespues(insertar, {{QStringLiteral(":i"), id + 3}, {QStringLiteral(":n"), 1.0}, {QStringLiteral(":n2"), 1}, {QStringLiteral(":t"), texto}});
        const qint64 idas = db.idas();
        db.revertir();
        if (motor_ == ServidorPrueba::Motor::PostgreSQL)
            QCOMPARE(db.idas(), idas);
        QCOMPARE(cuenta(), 0);
    }

    void planesGenericosSoloEnSuTransaccion()
    {
        // The plans a transaction lets PostgreSQL keep go with its next statement (no round trip of
        // their own) and end with it, committed or undone; the connection's own setting is back
        // for the next one. Outside a transaction, and on SQLite, nothing is sent.
        BaseDatos &db = srv_->db();
        const bool pg = motor_ == ServidorPrueba::Motor::PostgreSQL;
        const QString modo = pg ? QStringLiteral("SELECT current_setting('plan_cache_mode') AS m, COUNT(*) AS c FROM prueba_sentencias WHERE id >= :d")
                                : QStringLiteral("SELECT 'sqlite' AS m, COUNT(*) AS c FROM prueba_sentencias WHERE id >= :d");
        const auto leer = [&] { return db.fila(modo, {{":d", 1}}).value_or(QJsonObject()); };
        const QString propio = pg ? QStringLiteral("force_custom_plan") : QStringLiteral("sqlite");
        for (const bool confirmada : {true, false}) {
            db.comenzar();
            const qint64 antes = db.idas();
            db.planesGenericos();
            QCOMPARE(db.idas(), antes);
            const QJsonObject f = leer();
            QCOMPARE(f.value(QStringLiteral("m")).toString(), pg ? QStringLiteral("auto") : propio);
            QCOMPARE(f.value(QStringLiteral("c")).toInteger(), 5);
            QCOMPARE(db.idas() - antes, qint64(1)); // BEGIN, the setting and the read: one round trip on PostgreSQL
            QCOMPARE(leer().value(QStringLiteral("m")).toString(), pg ? QStringLiteral("auto") : propio);
            confirmada ? db.confirmar() : db.revertir();
            QCOMPARE(leer().value(QStringLiteral("m")).toString(), propio);
        }
        const qint64 antes = db.idas();
        db.planesGenericos();
        QCOMPARE(db.idas(), antes);
        QCOMPARE(leer().value(QStringLiteral("m")).toString(), propio);

        // Past the transactions whose kept plans are dropped (32, 64, ...): the statements this
        // connection prepared still run, and give their own rows.
        const QString uno = QStringLiteral("SELECT id, marca FROM prueba_sentencias WHERE id = :i");
        for (int k = 0; k < 70; ++k) {
            db.comenzar();
            db.planesGenericos();
            QCOMPARE(leer().value(QStringLiteral("c")).toInteger(), 5);
            QCOMPARE(db.fila(uno, {{":i", 1 + k % 5}}).value_or(QJsonObject()).value(QStringLiteral("id")).toInteger(), 1 + k % 5);
            k % 2 ? db.confirmar() : db.revertir();
        }
        QCOMPARE(leer().value(QStringLiteral("m")).toString(), propio);
    }

    void confirmacionQueFallaNoSeDaPorHecha()
    {
        // A check that runs at the commit (a deferred reference) fails the commit that carries the
        // transaction's last write: the caller hears it and nothing is left written.
        BaseDatos &db = srv_->db();
        db.ejecutar(QStringLiteral("CREATE TABLE prueba_diferida (id BIGINT PRIMARY KEY, padre BIGINT REFERENCES prueba_sentencias (id) "
                                   "DEFERRABLE INITIALLY DEFERRED, t TEXT)"));
        db.comenzar();
        db.ejecutar(QStringLiteral("INSERT INTO prueba_diferida (id, padre) VALUES (:i, :p)"), {{":i", 1}, {":p", 999}});
        QVERIFY_THROWS_EXCEPTION(ErrorApi, db.confirmarCon(QStringLiteral("UPDATE prueba_diferida SET t = :t WHERE id = :i"),
                                                           {{QStringLiteral(":t"), QStringLiteral("x")}, {QStringLiteral(":i"), 1}}));
        QVERIFY(!db.enTransaccion());
        QCOMPARE(db.valor(QStringLiteral("SELECT COUNT(*) FROM prueba_diferida")).toInt(), 0);
        db.ejecutar(QStringLiteral("DROP TABLE prueba_diferida"));
    }

    void cleanupTestCase()
    {
        srv_->db().ejecutar(QStringLiteral("DROP TABLE prueba_sentencias"));
        srv_->db().ejecutar(QStringLiteral("DROP TABLE prueba_clases"));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaSentencias>(argc, argv);
}

#include "tst_sentencias.moc"
