// Statements prepared once per connection and run many times (BaseDatos): what a caller reads
// is its own run's (rows affected, rows of a query still being read), also when the same text
// runs again meanwhile and when the cache turns over. On SQLite, and on PostgreSQL when available.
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

    void cleanupTestCase()
    {
        srv_->db().ejecutar(QStringLiteral("DROP TABLE prueba_sentencias"));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaSentencias>(argc, argv);
}

#include "tst_sentencias.moc"
