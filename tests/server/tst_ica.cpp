// Municipality search over the DANE list and the ICA tariffs over real HTTP: accent-insensitive,
// prefix-first search; create (replayed by its idempotency key), list, update and delete of
// tariffs with their rates per mil; refusals; rights; isolation between businesses; audit.
// Runs on SQLite, and again on PostgreSQL when available.
#include "suite_servidor.h"
#include "core/base_datos.h"
#include "modulos/tarifas_ica.h"

#include <QJsonArray>
#include <QUrlQuery>
#include <QtTest>

// Drives the municipality search and the ICA tariff endpoints of a running server through real
// HTTP requests, on behalf of two businesses set up once in initTestCase. The private helpers
// build a tariff request body and a search request. Each slot sends requests and checks status
// codes and JSON fields, and through contar it also checks row counts in tarifas_ica and
// auditoria. Qt Test runs the slots in declaration order. cicloTarifa expects business a_ to have
// no tariffs yet, so it has to stay ahead of limitesDelRango and derechos, which leave or create
// rows of their own.
class PruebaIca : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // Builds the JSON body used for both create and update. The activity name is derived from the
    // code, so codigo "4321" gives nombre_actividad "Actividad 4321". porMil is the rate per
    // thousand, which the server accepts only from 2 to 13.8.
    static QJsonObject tarifa(qint64 negocio, qint64 municipio, const QString &codigo, double porMil)
    {
        return {{QStringLiteral("municipality_id"), municipio}, {QStringLiteral("codigo_actividad"), codigo},
                {QStringLiteral("nombre_actividad"), QStringLiteral("Actividad ") + codigo},
                {QStringLiteral("tarifa_por_mil"), porMil}, {QStringLiteral("id_negocio"), negocio}};
    }
    // Always sends limite. It adds q only when the text is non-null, so a null QString lists from
    // the start with no filter, while an empty but non-null string would still send q. Each search
    // is made with a_'s access token.
    RespuestaHttp buscar(const QString &q, const QString &limite = QStringLiteral("30"))
    {
        QUrlQuery u;
        u.addQueryItem(QStringLiteral("limite"), limite);
        if (!q.isNull())
            u.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(q)));
        return http_->get(QStringLiteral("/api/config/municipios?") + u.toString(QUrl::FullyEncoded), a_.access);
    }

private slots:
    void initTestCase()
    {
        // Two businesses are needed so that cicloTarifa can show that one business can neither see
        // nor change the other's tariffs.
        iniciar({{QStringLiteral("icaa")}, {QStringLiteral("icab")}});
    }

    void listaDane()
    {
        // Reads the in-process list directly, without HTTP, to confirm it is fully loaded.
        QVERIFY(municipios::todos().size() > 1100);
        const municipios::Municipio *m = municipios::porCodigo(5001);
        QVERIFY(m);
        QCOMPARE(m->municipio, QStringLiteral("Medellín"));
        QCOMPARE(m->departamento, QStringLiteral("Antioquia"));
        // The lookup takes the numeric code 5001 but returns the zero-padded five-digit text
        // "05001".
        QCOMPARE(m->codigo, QStringLiteral("05001"));
        // Worked example: the spaces at both ends are trimmed, the letters are lowercased, the
        // accent is removed and the doubled inner space becomes a single one, giving "bogota,
        // d.c.".
        QCOMPARE(municipios::normalizar(QStringLiteral("  BOGOTÁ,  d.c. ")), QStringLiteral("bogota, d.c."));
    }

    void buscarMunicipios_data()
    {
        QTest::addColumn<QString>("q");
        QTest::addColumn<QString>("primero");        // codigo of the first answer
        QTest::addColumn<QString>("departamento");
        // Each row gives a query and the code and department expected in first place. The rows
        // cover a missing accent, a prefix, upper case with an accent, two words, a word that is
        // not at the start of the name, and ñ typed as n.
        QTest::newRow("sin tilde") << QStringLiteral("medellin") << QStringLiteral("05001") << QStringLiteral("Antioquia");
        QTest::newRow("prefijo") << QStringLiteral("Mede") << QStringLiteral("05001") << QStringLiteral("Antioquia");
        QTest::newRow("mayusculas y tilde") << QStringLiteral("MEDELLÍN") << QStringLiteral("05001") << QStringLiteral("Antioquia");
        QTest::newRow("dos palabras") << QStringLiteral("cartagena de") << QStringLiteral("13001") << QStringLiteral("Bolívar");
        QTest::newRow("palabra interior") << QStringLiteral("indias") << QStringLiteral("13001") << QStringLiteral("Bolívar");
        QTest::newRow("enie sin enie") << QStringLiteral("penol") << QStringLiteral("05541") << QStringLiteral("Antioquia");
    }

    void buscarMunicipios()
    {
        QFETCH(QString, q);
        QFETCH(QString, primero);
        QFETCH(QString, departamento);
        const RespuestaHttp r = buscar(q);
        QCOMPARE(r.status, 200);
        const QJsonArray items = r.json.value(QStringLiteral("items")).toArray();
        QVERIFY(!items.isEmpty());
        // Only the first item is checked, so the expected municipality must rank first, not just
        // appear somewhere in the list.
        const QJsonObject m = items.first().toObject();
        QCOMPARE(m.value(QStringLiteral("codigo")).toString(), primero);
        QCOMPARE(m.value(QStringLiteral("departamento")).toString(), departamento);
        QVERIFY(m.value(QStringLiteral("municipio")).isString());
    }

    void buscarOrdenYLimite()
    {
        // Names that start with the text come before names that only contain it.
        RespuestaHttp r = buscar(QStringLiteral("san"));
        QJsonArray items = r.json.value(QStringLiteral("items")).toArray();
        // The default limit is 30. Enough names start with "san" that prefix matches alone fill
        // the page, so every item must start with it once normalised.
        QCOMPARE(items.size(), 30);
        for (const QJsonValue &v : items)
            QVERIFY(municipios::normalizar(v.toObject().value(QStringLiteral("municipio")).toString()).startsWith(QStringLiteral("san")));
        r = buscar(QStringLiteral("san"), QStringLiteral("5"));
        QCOMPARE(r.json.value(QStringLiteral("items")).toArray().size(), 5);
        // No text lists from the start, up to the limit; nothing matches gives an empty list.
        r = buscar(QString(), QStringLiteral("10"));
        QCOMPARE(r.json.value(QStringLiteral("items")).toArray().size(), 10);
        r = buscar(QStringLiteral("zzzqqq"));
        QCOMPARE(r.status, 200);
        QVERIFY(r.json.value(QStringLiteral("items")).toArray().isEmpty());
        // A text that looks like SQL is only text.
        r = buscar(QStringLiteral("' OR 1=1 --"));
        QCOMPARE(r.status, 200);
        QVERIFY(r.json.value(QStringLiteral("items")).toArray().isEmpty());
        // Only signed-in users search.
        QCOMPARE(http_->get(QStringLiteral("/api/config/municipios?limite=30&q=mede")).status, 401);
    }

    void cicloTarifa()
    {
        const QString lista = QStringLiteral("/api/config/tarifas-ica/%1").arg(a_.idNegocio);
        RespuestaHttp r = http_->get(lista, a_.access);
        QCOMPARE(r.status, 200);
        // The business must start with no tariffs. If an earlier slot had created one, this check
        // would fail.
        QVERIFY(r.json.value(QStringLiteral("items")).toArray().isEmpty());

        // Created once even when the request is repeated with its key.
        const QJsonObject cuerpo = tarifa(a_.idNegocio, 5001, QStringLiteral("4321"), 7.5);
        // The fourth argument is the idempotency key. Repeating the same body with the same key
        // must return 201 and the same id, and the row count must stay at one.
        r = http_->post(QStringLiteral("/api/config/tarifas-ica"), cuerpo, a_.access, "ica-crear-1");
        QCOMPARE(r.status, 201);
        const QJsonObject t = r.json.value(QStringLiteral("tarifa_ica")).toObject();
        const qint64 id = t.value(QStringLiteral("id_tarifa_ica")).toInteger();
        QVERIFY(id > 0);
        QCOMPARE(t.value(QStringLiteral("tarifa_por_mil")).toDouble(), 7.5);
        QCOMPARE(t.value(QStringLiteral("municipality_id")).toInteger(), 5001);
        QCOMPARE(t.value(QStringLiteral("activa")), QJsonValue(true));
        QCOMPARE(t.value(QStringLiteral("id_negocio")).toInteger(), a_.idNegocio);
        // The municipality name is resolved from municipality_id on the server side; the request
        // never sends it.
        QCOMPARE(t.value(QStringLiteral("municipio")).toString(), QStringLiteral("Medellín"));
        const RespuestaHttp otra = http_->post(QStringLiteral("/api/config/tarifas-ica"), cuerpo, a_.access, "ica-crear-1");
        QCOMPARE(otra.status, 201);
        QCOMPARE(otra.json.value(QStringLiteral("tarifa_ica")).toObject().value(QStringLiteral("id_tarifa_ica")).toInteger(), id);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM tarifas_ica WHERE id_negocio = %1").arg(a_.idNegocio)), 1);
        // Same municipality and activity without a key: refused as a duplicate.
        QCOMPARE(http_->post(QStringLiteral("/api/config/tarifas-ica"), cuerpo, a_.access).status, 409);

        r = http_->get(lista, a_.access);
        QCOMPARE(r.json.value(QStringLiteral("items")).toArray().size(), 1);

        // Update: new rate and activity name; the business stays.
        QJsonObject cambio = tarifa(a_.idNegocio, 11001, QStringLiteral("4321"), 13.8);
        cambio.remove(QStringLiteral("id_negocio"));
        cambio.insert(QStringLiteral("nombre_actividad"), QStringLiteral("  Construcción  "));
        r = http_->put(QStringLiteral("/api/config/tarifas-ica/%1").arg(id), cambio, a_.access);
        QCOMPARE(r.status, 200);
        const QJsonObject u = r.json.value(QStringLiteral("tarifa_ica")).toObject();
        QCOMPARE(u.value(QStringLiteral("tarifa_por_mil")).toDouble(), 13.8);
        QCOMPARE(u.value(QStringLiteral("municipality_id")).toInteger(), 11001);
        QCOMPARE(u.value(QStringLiteral("nombre_actividad")).toString(), QStringLiteral("Construcción"));
        QCOMPARE(u.value(QStringLiteral("activa")), QJsonValue(true));

        // Another business neither sees nor touches it.
        QCOMPARE(http_->get(lista, b_.access).status, 403);
        QCOMPARE(http_->put(QStringLiteral("/api/config/tarifas-ica/%1").arg(id), cambio, b_.access).status, 404);
        QCOMPARE(http_->del(QStringLiteral("/api/config/tarifas-ica/%1").arg(id), b_.access).status, 404);
        // Creating a tariff for a_ with b_'s token is refused even though the body names a_'s
        // business.
        QCOMPARE(http_->post(QStringLiteral("/api/config/tarifas-ica"), tarifa(a_.idNegocio, 5001, QStringLiteral("1"), 7), b_.access).status, 403);

        r = http_->del(QStringLiteral("/api/config/tarifas-ica/%1").arg(id), a_.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("success")), QJsonValue(true));
        // A second delete of the same id finds nothing, so it answers 404 rather than repeating
        // success.
        QCOMPARE(http_->del(QStringLiteral("/api/config/tarifas-ica/%1").arg(id), a_.access).status, 404);
        QVERIFY(http_->get(lista, a_.access).json.value(QStringLiteral("items")).toArray().isEmpty());

        // Each action leaves exactly one audit row for a_. The create replayed by its key adds no
        // second CREAR row, and the refused duplicate adds none either.
        for (const char *accion : {"CREAR", "EDITAR", "ELIMINAR"})
            QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE entidad = 'TARIFA_ICA' AND accion = '%1' AND id_negocio = %2")
                                .arg(QLatin1String(accion)).arg(a_.idNegocio)),
                     1);
    }

    void rechazos_data()
    {
        QTest::addColumn<QJsonObject>("cuerpo");
        QTest::addColumn<int>("status");
        // The business id 0 here is replaced with a_.idNegocio in rechazos before the request is
        // sent. Every row starts from activity code 9999, so rechazos can check that no such row
        // was written.
        const QJsonObject base = tarifa(0, 5001, QStringLiteral("9999"), 7);
        const auto con = [&base](const QString &k, const QJsonValue &v) {
            QJsonObject o = base;
            // Passing QJsonValue::Undefined removes the field, and any other value overwrites it.
            if (v.isUndefined())
                o.remove(k);
            else
                o.insert(k, v);
            return o;
        };
        // A missing field, a blank field or a field of the wrong type gets 400. A well-formed
        // value that breaks a rule gets 422: an unknown municipality, or a rate outside 2 to 13.8
        // per mil.
        QTest::newRow("municipio inexistente") << con(QStringLiteral("municipality_id"), 99999) << 422;
        QTest::newRow("sin municipio") << con(QStringLiteral("municipality_id"), QJsonValue::Undefined) << 400;
        QTest::newRow("codigo vacio") << con(QStringLiteral("codigo_actividad"), QStringLiteral("   ")) << 400;
        QTest::newRow("sin nombre") << con(QStringLiteral("nombre_actividad"), QJsonValue::Undefined) << 400;
        QTest::newRow("tarifa cero") << con(QStringLiteral("tarifa_por_mil"), 0) << 422;
        QTest::newRow("tarifa negativa") << con(QStringLiteral("tarifa_por_mil"), -2) << 422;
        QTest::newRow("tarifa bajo 2 por mil") << con(QStringLiteral("tarifa_por_mil"), 1.999) << 422;
        QTest::newRow("tarifa sobre 13,8 por mil") << con(QStringLiteral("tarifa_por_mil"), 13.81) << 422;
        QTest::newRow("tarifa en porcentaje") << con(QStringLiteral("tarifa_por_mil"), 966) << 422;
        QTest::newRow("tarifa texto") << con(QStringLiteral("tarifa_por_mil"), QStringLiteral("siete")) << 400;
    }

    // The ends of the valid range are accepted.
    void limitesDelRango_data()
    {
        QTest::addColumn<double>("porMil");
        QTest::addColumn<QString>("codigo");
        // The two rows use different activity codes. Otherwise the second post would repeat the
        // same municipality and activity and be refused as a duplicate with 409.
        QTest::newRow("2 por mil") << 2.0 << "7001";
        QTest::newRow("13,8 por mil") << 13.8 << "7002";
    }
    void limitesDelRango()
    {
        QFETCH(double, porMil);
        QFETCH(QString, codigo);
        // No idempotency key is sent, and the two rows created here stay in a_'s tariffs for the
        // rest of the run.
        const RespuestaHttp r = http_->post(QStringLiteral("/api/config/tarifas-ica"), tarifa(a_.idNegocio, 5001, codigo, porMil), a_.access);
        QCOMPARE(r.status, 201);
    }

    void rechazos()
    {
        QFETCH(QJsonObject, cuerpo);
        QFETCH(int, status);
        // The real business id is inserted here, so a refusal can only come from the field the row
        // changes.
        cuerpo.insert(QStringLiteral("id_negocio"), a_.idNegocio);
        const RespuestaHttp r = http_->post(QStringLiteral("/api/config/tarifas-ica"), cuerpo, a_.access);
        QCOMPARE(r.status, status);
        // Every refusal must carry a non-empty mensaje, not just a status code.
        QVERIFY(!r.json.value(QStringLiteral("mensaje")).toString().isEmpty());
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM tarifas_ica WHERE codigo_actividad = '9999'")), 0);
    }

    void derechos()
    {
        // A role with the tariffs section may read and create, not delete.
        const NegocioPrueba contador = crearUsuarioConRol(
            *srv_, *http_, a_, QStringLiteral("contador_ica"), QStringLiteral("Contador"),
            {{QStringLiteral("TARIFAS_ICA"), QJsonArray{QStringLiteral("ver"), QStringLiteral("crear")}}});
        QVERIFY(!contador.access.isEmpty());
        const QString lista = QStringLiteral("/api/config/tarifas-ica/%1").arg(a_.idNegocio);
        QCOMPARE(http_->get(lista, contador.access).status, 200);
        // The tariff created here, for municipality 76001, is the one the next two users try to
        // delete.
        const RespuestaHttp r = http_->post(QStringLiteral("/api/config/tarifas-ica"), tarifa(a_.idNegocio, 76001, QStringLiteral("4711"), 4.14),
                                            contador.access);
        QCOMPARE(r.status, 201);
        const qint64 id = r.json.value(QStringLiteral("tarifa_ica")).toObject().value(QStringLiteral("id_tarifa_ica")).toInteger();
        QCOMPARE(http_->del(QStringLiteral("/api/config/tarifas-ica/%1").arg(id), contador.access).status, 403);
        // The business settings' editors keep tariffs as well.
        const NegocioPrueba ajustes = crearUsuarioConRol(
            *srv_, *http_, a_, QStringLiteral("ajustes_ica"), QStringLiteral("Ajustes"),
            {{QStringLiteral("CONFIGURACION"), QJsonArray{QStringLiteral("ver"), QStringLiteral("editar")}}});
        // Editing rights on CONFIGURACION are enough to delete a tariff, although this role has no
        // TARIFAS_ICA section at all.
        QCOMPARE(http_->del(QStringLiteral("/api/config/tarifas-ica/%1").arg(id), ajustes.access).status, 200);
        // A cashier has neither.
        const NegocioPrueba cajero = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("cajero_ica"), QStringLiteral("Cajero"),
                                                        {{QStringLiteral("VENTAS"), QJsonArray{QStringLiteral("ver")}}});
        QCOMPARE(http_->get(lista, cajero.access).status, 403);
        QCOMPARE(http_->post(QStringLiteral("/api/config/tarifas-ica"), tarifa(a_.idNegocio, 76001, QStringLiteral("4712"), 5), cajero.access).status,
                 403);
        // ...but may still search municipalities.
        QCOMPARE(http_->get(QStringLiteral("/api/config/municipios?limite=30&q=cali"), cajero.access).status, 200);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The core application is created before the suite, which then runs once for each database
    // engine.
    return ejecutarEnCadaMotor<PruebaIca>(argc, argv);
}

#include "tst_ica.moc"
