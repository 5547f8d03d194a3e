// Customers over real HTTP: the paged list with its cards, filters, sorting and word search; one
// POST that creates or updates (idempotent, unique document number per business); reactivation,
// delete-or-deactivate with its check; rights, business isolation and the audit trail.
// The whole suite runs on SQLite, and again on PostgreSQL when one is available.
#include "suite_servidor.h"
#include "core/base_datos.h"
#include "modulos/clientes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {
// Builds a complete create body that passes validation, so each test states only the fields it
// cares about. Keys in extra replace the defaults one by one, so a test can break a single field,
// such as a negative cupo_credito, or add id_cliente or id_negocio to turn the body into an update
// or aim it at another business.
QJsonObject cliente(const QString &identificacion, const QString &nombre, const QJsonObject &extra = {})
{
    QJsonObject o{{QStringLiteral("identificacion"), identificacion},
                  {QStringLiteral("nombre"), nombre},
                  {QStringLiteral("tipo_persona"), QStringLiteral("natural")},
                  {QStringLiteral("email"), QStringLiteral("cliente@correo.co")},
                  {QStringLiteral("telefono"), QStringLiteral("3001234567")},
                  {QStringLiteral("departamento"), QJsonValue::Null},
                  {QStringLiteral("ciudad"), QJsonValue::Null},
                  {QStringLiteral("direccion"), QString()},
                  {QStringLiteral("cupo_credito"), 0},
                  {QStringLiteral("retiene_iva"), false},
                  {QStringLiteral("retiene_ica"), false}};
    // QJsonObject::insert overwrites an existing key, so later keys in extra win over the defaults
    // above. The loop adds no validation of its own.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Reduces a list response to the customer names in the order the server returned them. Ordering
// and search tests compare whole lists, so a wrong order fails just as a wrong set does. A page
// without a clientes array gives an empty list.
QStringList nombres(const QJsonObject &pagina)
{
    QStringList l;
    for (const QJsonValue &v : pagina.value(QStringLiteral("clientes")).toArray())
        l << v.toObject().value(QStringLiteral("nombre")).toString();
    return l;
}

// Turns pairs such as {"CLIENTES", {"ver", "crear"}} into {"CLIENTES": ["ver", "crear"]}. This is
// the rights object that crearUsuarioConRol receives for a role.
QJsonObject matriz(std::initializer_list<std::pair<const char *, QStringList>> l)
{
    QJsonObject o;
    for (const auto &[k, v] : l)
        o.insert(QLatin1String(k), QJsonArray::fromStringList(v));
    return o;
}
}

// Each test drives the customer endpoints over HTTP through http_. Some results are read back
// directly from the database through srv_ to see what was really stored. main runs the whole class
// once for each database engine.
class PruebaClientes : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // The first data row of each data-driven test registers a fresh business and seeds it. Later
    // rows see a non-zero idNegocio and reuse it, because QTest runs every row on this same
    // object. The seeded figures therefore stay fixed for all rows.
    NegocioPrueba negocioBusqueda_, negocioOrden_, negocioExacta_;  // filled by the first row of their tests
    // One counter feeds both the role suffixes and the default idempotency keys. No two generated
    // keys or names repeat within one run of the class.
    int contador_ = 0;

    QString sufijo() { return QString::number(++contador_); }

    // Sends a create-or-update POST as business n. id_negocio is filled in only when the body
    // lacks it, so isolation tests can still name another business on purpose. With no key given,
    // every call gets a new "c-N" key and is never seen as a replay. Passing the same key twice
    // exercises idempotency.
    RespuestaHttp guardar(const NegocioPrueba &n, QJsonObject cuerpo, const QByteArray &clave = {})
    {
        if (!cuerpo.contains(QStringLiteral("id_negocio")))
            cuerpo.insert(QStringLiteral("id_negocio"), n.idNegocio);
        return http_->post(QStringLiteral("/api/clientes/"), cuerpo, n.access,
                           clave.isEmpty() ? "c-" + QByteArray::number(++contador_) : clave);
    }

    // Creates a customer and returns its id, or 0 when the server refuses. toInteger of a missing
    // field gives 0, so callers check id > 0. The warning prints the status and body that explain
    // the refusal.
    qint64 crear(const NegocioPrueba &n, const QJsonObject &cuerpo)
    {
        const RespuestaHttp r = guardar(n, cuerpo);
        if (r.status != 201)
            qWarning() << "create refused" << r.status << r.cuerpo;
        return r.json.value(QStringLiteral("id_cliente")).toInteger();
    }

    // Fetches one list page for n's own business and checks the status against esperado, which is
    // 200 by default and 400 for bad-filter checks. On a mismatch it logs and returns an empty
    // object, so the following comparisons fail on clear empty values instead of reading an error
    // body.
    QJsonObject pagina(const NegocioPrueba &n, const QString &query, int esperado = 200)
    {
        const RespuestaHttp r = http_->get(QStringLiteral("/api/clientes/%1?%2").arg(n.idNegocio).arg(query), n.access);
        if (r.status != esperado)
            qWarning() << "list" << query << r.status << r.cuerpo;
        return r.status == esperado ? r.json : QJsonObject{};
    }

    // Reads the stored record through clientes::ficha, without HTTP or rights checks. A deleted or
    // unknown id gives an empty object, which eliminarODesactivar compares against.
    QJsonObject enServidor(qint64 id)
    {
        return clientes::ficha(srv_->db(), id).value_or(QJsonObject{});
    }

    // Counts the audit rows for one customer and one action. id_registro is bound as text, so the
    // id is turned into a string first. Tests compare the count with exact values to show that
    // replays and failed requests add no rows.
    qint64 auditorias(qint64 id, const QString &accion)
    {
        return srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE entidad = 'CLIENTE' AND id_registro = :r "
                                               "AND accion = :a"),
                                {{":r", QString::number(id)}, {":a", accion}}).toLongLong();
    }

    // A business of its own, for figures other tests must not touch.
    NegocioPrueba negocioNuevo() { return registrarNegocio(*http_, QStringLiteral("cli%1n%2").arg(int(motor_)).arg(sufijo())); }

private slots:
    // The engine number is part of both names, so each engine's run registers its own pair of
    // businesses.
    void initTestCase()
    {
        iniciar({{QStringLiteral("clia%1").arg(int(motor_))}, {QStringLiteral("clib%1").arg(int(motor_))}});
    }

    // ------------------------------------------------------------------ create

    void crearConClaveIdempotente()
    {
        // Holds one body and reuses it, because an idempotent replay must carry the same key and
        // the same content to be treated as a repeat.
        const QJsonObject cuerpo = cliente(QStringLiteral("1020304050"), QStringLiteral("MARÍA PÉREZ"),
                                           {{"tipo_persona", "natural"}, {"departamento", "Antioquia"}, {"ciudad", "Medellín"},
                                            {"direccion", "Calle 10 # 20-30"}, {"cupo_credito", 2500000}, {"retiene_iva", true}});
        const RespuestaHttp r = guardar(a_, cuerpo, "crear-maria");
        QCOMPARE(r.status, 201);
        QCOMPARE(r.json.value(QStringLiteral("message")).toString(), QStringLiteral("Cliente creado"));
        const qint64 id = r.json.value(QStringLiteral("id_cliente")).toInteger();
        QVERIFY(id > 0);
        const QJsonObject f = r.json.value(QStringLiteral("cliente")).toObject();
        QCOMPARE(f.value(QStringLiteral("id_cliente")).toInteger(), id);
        // The commercial code is assigned by the server, so only its prefix is checked. buscar
        // uses the full code "CLI-00003" on a fresh business.
        QVERIFY(f.value(QStringLiteral("codigo_comercial")).toString().startsWith(QStringLiteral("CLI-")));
        QCOMPARE(f.value(QStringLiteral("identificacion")).toString(), QStringLiteral("1020304050"));
        QCOMPARE(f.value(QStringLiteral("ciudad")).toString(), QStringLiteral("Medellín"));
        QCOMPARE(f.value(QStringLiteral("cupo_credito")).toDouble(), 2500000.0);
        QCOMPARE(f.value(QStringLiteral("saldo_pendiente")).toDouble(), 0.0);
        QCOMPARE(f.value(QStringLiteral("retiene_iva")), QJsonValue(true));
        QCOMPARE(f.value(QStringLiteral("retiene_ica")), QJsonValue(false));
        QCOMPARE(f.value(QStringLiteral("activo")), QJsonValue(true));
        // The response carries the identification as sent, but not the internal
        // identificacion_clave field.
        QVERIFY(!f.contains(QStringLiteral("identificacion_clave")));
        // The same key and body: the first answer again, nothing created twice.
        const RespuestaHttp otra = guardar(a_, cuerpo, "crear-maria");
        QCOMPARE(otra.status, 201);
        QCOMPARE(otra.json.value(QStringLiteral("id_cliente")).toInteger(), id);
        // Counts rows in the database rather than in the response, because a replay that created a
        // second row could still return the first id.
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM clientes WHERE identificacion = '1020304050'")).toLongLong(), 1);
        // The same key with another body is refused.
        QCOMPARE(guardar(a_, cliente(QStringLiteral("999"), QStringLiteral("OTRO")), "crear-maria").status, 422);
        // The replay added no second audit row, so exactly one CREAR entry exists.
        QCOMPARE(auditorias(id, QStringLiteral("CREAR")), 1);
    }

    // Each row is one invalid field on an otherwise valid body, paired with the exact message
    // expected. The dots-only identification shows that punctuation and spaces are removed before
    // the required check, so " .-. " counts as empty.
    void datosInvalidos_data()
    {
        QTest::addColumn<QJsonObject>("cuerpo");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("sin identificación") << cliente(QString(), QStringLiteral("ANA"))
                                            << QStringLiteral("El campo identificación es obligatorio");
        QTest::newRow("identificación de puntos") << cliente(QStringLiteral(" .-. "), QStringLiteral("ANA"))
                                                  << QStringLiteral("El campo identificación es obligatorio");
        QTest::newRow("sin nombre") << cliente(QStringLiteral("123"), QStringLiteral("   "))
                                    << QStringLiteral("El campo nombre o razón social es obligatorio");
        QTest::newRow("tipo de persona") << cliente(QStringLiteral("123"), QStringLiteral("ANA"), {{"tipo_persona", "mixta"}})
                                         << QStringLiteral("El tipo de persona debe ser juridica o natural");
        QTest::newRow("cupo negativo") << cliente(QStringLiteral("123"), QStringLiteral("ANA"), {{"cupo_credito", -1}})
                                       << QStringLiteral("El cupo de crédito no puede ser negativo");
        QTest::newRow("municipio sin departamento") << cliente(QStringLiteral("123"), QStringLiteral("ANA"), {{"ciudad", "Cali"}})
                                                    << QStringLiteral("Elige el departamento del municipio");
        QTest::newRow("bandera de texto") << cliente(QStringLiteral("123"), QStringLiteral("ANA"), {{"retiene_iva", "si"}})
                                          << QStringLiteral("El campo retiene ReteIVA debe ser verdadero o falso");
    }
    // Every validation failure answers 400 with the same text under both mensaje and error.
    void datosInvalidos()
    {
        QFETCH(QJsonObject, cuerpo);
        QFETCH(QString, mensaje);
        const RespuestaHttp r = guardar(a_, cuerpo);
        QCOMPARE(r.status, 400);
        QCOMPARE(r.json.value(QStringLiteral("mensaje")).toString(), mensaje);
        QCOMPARE(r.json.value(QStringLiteral("error")).toString(), mensaje);
    }

    // The stored identification is compared after separators are removed. "900.123.456-7",
    // "9001234567" and "900 123 456 7" all collide within one business. The conflict message
    // quotes the number as the caller wrote it, and campo points the form at the field.
    void identificacionUnicaPorNegocio()
    {
        const qint64 id = crear(a_, cliente(QStringLiteral("900.123.456-7"), QStringLiteral("FERRETERÍA EL TORNILLO SAS"),
                                            {{"tipo_persona", "juridica"}}));
        QVERIFY(id > 0);
        // The same number written another way is the same customer.
        for (const QString &otra : {QStringLiteral("9001234567"), QStringLiteral("900 123 456 7")}) {
            const RespuestaHttp r = guardar(a_, cliente(otra, QStringLiteral("OTRA EMPRESA")));
            QCOMPARE(r.status, 409);
            QCOMPARE(r.json.value(QStringLiteral("mensaje")).toString(),
                     QStringLiteral("Ya existe un cliente con la identificación %1: FERRETERÍA EL TORNILLO SAS").arg(otra));
            QCOMPARE(r.json.value(QStringLiteral("campo")).toString(), QStringLiteral("identificacion"));
        }
        // Another business may hold it.
        QVERIFY(crear(b_, cliente(QStringLiteral("9001234567"), QStringLiteral("FERRETERÍA EL TORNILLO SAS"))) > 0);
        // An inactive holder is named as such.
        QCOMPARE(guardar(a_, {{"id_cliente", id}, {"activo", false}}).status, 200);
        // A deactivated holder still blocks the number, and the message says the holder is
        // inactive.
        const RespuestaHttp r = guardar(a_, cliente(QStringLiteral("9001234567"), QStringLiteral("OTRA")));
        QCOMPARE(r.status, 409);
        QVERIFY(r.json.value(QStringLiteral("mensaje")).toString().startsWith(QStringLiteral("Ya existe un cliente inactivo")));
    }

    // ------------------------------------------------------------------ update, reactivate

    void actualizar()
    {
        // Starts with a fractional credit limit and a city, so the update below shows both being
        // replaced: the limit set to a whole value and the city cleared to null.
        const qint64 id = crear(a_, cliente(QStringLiteral("71555666"), QStringLiteral("JUAN GÓMEZ"),
                                            {{"departamento", "Antioquia"}, {"ciudad", "Envigado"}, {"cupo_credito", 1500000.75}}));
        QVERIFY(id > 0);
        // The update repeats the same identification. Changing it is refused further down, so an
        // update must always send the stored number.
        QJsonObject cuerpo = cliente(QStringLiteral("71555666"), QStringLiteral("JUAN CARLOS GÓMEZ"),
                                     {{"id_cliente", id}, {"email", "juan@correo.co"}, {"departamento", "Valle del Cauca"},
                                      {"ciudad", QJsonValue::Null}, {"cupo_credito", 1500000}, {"retiene_ica", true}});
        RespuestaHttp r = guardar(a_, cuerpo);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("message")).toString(), QStringLiteral("Cliente actualizado"));
        QJsonObject f = enServidor(id);
        QCOMPARE(f.value(QStringLiteral("nombre")).toString(), QStringLiteral("JUAN CARLOS GÓMEZ"));
        QCOMPARE(f.value(QStringLiteral("departamento")).toString(), QStringLiteral("Valle del Cauca"));
        QVERIFY(f.value(QStringLiteral("ciudad")).isNull());
        QCOMPARE(f.value(QStringLiteral("cupo_credito")).toDouble(), 1500000.0);
        QCOMPARE(f.value(QStringLiteral("retiene_ica")), QJsonValue(true));
        // One update writes exactly one EDITAR audit row.
        QCOMPARE(auditorias(id, QStringLiteral("EDITAR")), 1);
        // The new name is searched, the old one no longer.
        QCOMPARE(nombres(pagina(a_, QStringLiteral("page=1&limit=20&search=carlos+gomez&estado=TODOS"))),
                 QStringList{QStringLiteral("JUAN CARLOS GÓMEZ")});
        // The document number cannot change.
        cuerpo.insert(QStringLiteral("identificacion"), QStringLiteral("71555667"));
        r = guardar(a_, cuerpo);
        QCOMPARE(r.status, 400);
        QCOMPARE(r.json.value(QStringLiteral("mensaje")).toString(), QStringLiteral("La identificación de un cliente registrado no se puede cambiar"));
        // An id that does not exist.
        QCOMPARE(guardar(a_, cliente(QStringLiteral("1"), QStringLiteral("X"), {{"id_cliente", 99999999}})).status, 404);
    }

    // Shows that a client can send back a row exactly as listed, with extra read-only fields,
    // flipping only activo. The server must accept it and leave the commercial code unchanged.
    void reactivarConLaFilaDeLaLista()
    {
        const qint64 id2 = crear(a_, cliente(QStringLiteral("43111222"), QStringLiteral("LUCÍA RESTREPO")));
        // Deactivation through POST is audited as ELIMINAR, the same action that delete uses.
        QCOMPARE(guardar(a_, {{"id_cliente", id2}, {"activo", false}}).status, 200);
        QCOMPARE(auditorias(id2, QStringLiteral("ELIMINAR")), 1);
        // Searches by identification under the INACTIVOS filter and takes the only expected row.
        // The row is empty if the deactivation above did not take effect.
        QJsonObject fila = pagina(a_, QStringLiteral("page=1&limit=20&search=43111222&estado=INACTIVOS"))
                               .value(QStringLiteral("clientes")).toArray().at(0).toObject();
        QCOMPARE(fila.value(QStringLiteral("activo")), QJsonValue(false));
        // The whole row as listed, with activo true and the business.
        fila.insert(QStringLiteral("activo"), true);
        // List rows do not carry id_negocio, so it is added before the row is posted back.
        fila.insert(QStringLiteral("id_negocio"), a_.idNegocio);
        const RespuestaHttp r = guardar(a_, fila);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("message")).toString(), QStringLiteral("Cliente reactivado"));
        QCOMPARE(enServidor(id2).value(QStringLiteral("activo")), QJsonValue(true));
        QCOMPARE(enServidor(id2).value(QStringLiteral("codigo_comercial")), fila.value(QStringLiteral("codigo_comercial")));
        // Reactivation is audited as EDITAR, not as a separate action.
        QCOMPARE(auditorias(id2, QStringLiteral("EDITAR")), 1);
    }

    // ------------------------------------------------------------------ list

    void listaPaginasYTarjetas()
    {
        // Uses its own business so the totals and cards start from zero.
        const NegocioPrueba n = negocioNuevo();
        QVERIFY(n.idNegocio > 0);
        QList<qint64> ids;
        // Zero-padded identifications and names, such as "10001" and "CLIENTE 01", make text order
        // match creation order. The first and last names on each page are then predictable.
        for (int i = 1; i <= 25; ++i)
            ids << crear(n, cliente(QStringLiteral("10%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("CLIENTE %1").arg(i, 2, 10, QLatin1Char('0'))));
        QVERIFY(!ids.contains(0));
        // One created last year does not count as new this month; an inactive one still counts in the total.
        srv_->db().ejecutar(QStringLiteral("UPDATE clientes SET creado_en = '2001-01-05T10:00:00' WHERE id_cliente = :c"), {{":c", ids[0]}});
        // This customer has no documents, so the delete removes it completely and it leaves every
        // count.
        QCOMPARE(http_->del(QStringLiteral("/api/clientes/%1").arg(ids[1]), n.access).status, 200);   // deleted
        // This customer is only deactivated, so it stays in total and in total_registros.
        QCOMPARE(guardar(n, {{"id_cliente", ids[2]}, {"activo", false}}).status, 200);              // inactive

        // Worked count: 25 created minus 1 deleted gives total 24. With limit 20 that makes 2
        // pages, the second holding 4 rows. nuevos_mes is 24 minus the backdated customer, which
        // is 23.
        QJsonObject p = pagina(n, QStringLiteral("page=1&limit=20&estado=TODOS"));
        QCOMPARE(p.value(QStringLiteral("total")).toInteger(), 24);
        QCOMPARE(p.value(QStringLiteral("total_pages")).toInteger(), 2);
        QCOMPARE(p.value(QStringLiteral("clientes")).toArray().size(), 20);
        QCOMPARE(nombres(p).first(), QStringLiteral("CLIENTE 01"));
        const QJsonObject stats = p.value(QStringLiteral("stats")).toObject();
        QCOMPARE(stats.value(QStringLiteral("total_registros")).toInteger(), 24);
        QCOMPARE(stats.value(QStringLiteral("nuevos_mes")).toInteger(), 23);
        p = pagina(n, QStringLiteral("page=2&limit=20&estado=TODOS"));
        QCOMPARE(nombres(p).size(), 4);
        QCOMPARE(nombres(p).last(), QStringLiteral("CLIENTE 25"));
        // Filters leave the cards alone.
        p = pagina(n, QStringLiteral("page=1&limit=20&estado=INACTIVOS"));
        QCOMPARE(nombres(p), QStringList{QStringLiteral("CLIENTE 03")});
        QCOMPARE(p.value(QStringLiteral("total_pages")).toInteger(), 1);
        QCOMPARE(p.value(QStringLiteral("stats")).toObject().value(QStringLiteral("total_registros")).toInteger(), 24);
        // 24 stored minus the one inactive customer gives 23 active.
        QCOMPARE(pagina(n, QStringLiteral("page=1&limit=20&estado=ACTIVOS")).value(QStringLiteral("total")).toInteger(), 23);
        // Nothing matching: no rows, one page.
        p = pagina(n, QStringLiteral("page=1&limit=20&search=zzzz&estado=TODOS"));
        QCOMPARE(p.value(QStringLiteral("total")).toInteger(), 0);
        QCOMPARE(p.value(QStringLiteral("total_pages")).toInteger(), 1);
        // A page past the end is empty.
        QCOMPARE(pagina(n, QStringLiteral("page=9&limit=20&estado=TODOS")).value(QStringLiteral("clientes")).toArray().size(), 0);
        // Bad filters are refused.
        QCOMPARE(pagina(n, QStringLiteral("page=1&limit=20&estado=RAROS"), 400).value(QStringLiteral("mensaje")).toString(),
                 QStringLiteral("El estado debe ser TODOS, ACTIVOS o INACTIVOS"));
        QCOMPARE(pagina(n, QStringLiteral("page=1&limit=20&estado=TODOS&saldo=MUCHO"), 400).value(QStringLiteral("mensaje")).toString(),
                 QStringLiteral("El filtro de saldo debe ser TODOS o CON SALDO"));
    }

    // Expected lists assume the three customers seeded in busqueda, listed by name ascending. The
    // rows show that each search word matches a prefix, accents are ignored, + is a space,
    // identifications match with or without separators and by prefix, the commercial code is
    // searchable, and a search of only + signs applies no filter.
    void busqueda_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("esperados");
        QTest::newRow("una palabra") << QStringLiteral("restrepo") << QStringList{"ANDRÉS RESTREPO", "CAMILA RESTREPO ÁLVAREZ"};
        QTest::newRow("prefijos y acentos") << QStringLiteral("Cami alva") << QStringList{"CAMILA RESTREPO ÁLVAREZ"};
        QTest::newRow("con + como espacio") << QStringLiteral("andres+rest") << QStringList{"ANDRÉS RESTREPO"};
        QTest::newRow("identificación escrita con puntos") << QStringLiteral("800.555") << QStringList{"DISTRIBUIDORA NORTE SAS"};
        QTest::newRow("identificación seguida") << QStringLiteral("8005554443") << QStringList{"DISTRIBUIDORA NORTE SAS"};
        QTest::newRow("prefijo de identificación") << QStringLiteral("1037") << QStringList{"ANDRÉS RESTREPO"};
        QTest::newRow("código") << QStringLiteral("CLI-00003") << QStringList{"DISTRIBUIDORA NORTE SAS"};
        QTest::newRow("espacios: sin filtro") << QStringLiteral("+++") << QStringList{"ANDRÉS RESTREPO", "CAMILA RESTREPO ÁLVAREZ", "DISTRIBUIDORA NORTE SAS"};
        QTest::newRow("nada") << QStringLiteral("pedro") << QStringList{};
    }
    // Seeds three customers in a private business on the first row only. One of them has a dotted
    // identification, so the searches for "800.555" and "8005554443" both reach it.
    void busqueda()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, esperados);
        NegocioPrueba &n = negocioBusqueda_;
        if (n.idNegocio == 0) {
            n = negocioNuevo();
            QVERIFY(crear(n, cliente(QStringLiteral("1037600100"), QStringLiteral("ANDRÉS RESTREPO"))) > 0);
            QVERIFY(crear(n, cliente(QStringLiteral("52000111"), QStringLiteral("CAMILA RESTREPO ÁLVAREZ"))) > 0);
            QVERIFY(crear(n, cliente(QStringLiteral("800.555.444-3"), QStringLiteral("DISTRIBUIDORA NORTE SAS"))) > 0);
        }
        // search is inserted into the query string without encoding. The "+" in "andres+rest" and
        // "+++" reaches the server as written, and the server reads it as a space.
        const QJsonObject p = pagina(n, QStringLiteral("page=1&limit=20&search=%1&estado=ACTIVOS").arg(search));
        QCOMPARE(nombres(p), esperados);
        // total must match the number of rows returned, so the count query and the row query apply
        // the same filter.
        QCOMPARE(p.value(QStringLiteral("total")).toInteger(), esperados.size());
    }

    // A search that is an identification lists that customer first, whatever the order asked;
    // the other matches follow in that order.
    void identificacionExactaPrimero_data()
    {
        // The three customers have identifications that are prefixes of one another: 700
        // (BEATRIZ), 7000 (ZOE) and 70001 (ALBERTO). A search of "7000" matches ZOE exactly and
        // ALBERTO by prefix. ZOE comes first, and the rest follow the requested order, which is
        // name ascending by default. For "700", BEATRIZ is the exact match and leads, then ALBERTO
        // and ZOE by name.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("esperados");
        QTest::newRow("the number") << QStringLiteral("search=7000") << QStringList{"ZOE", "ALBERTO"};
        QTest::newRow("written with dots") << QStringLiteral("search=7.000") << QStringList{"ZOE", "ALBERTO", "BEATRIZ"};
        QTest::newRow("name descending") << QStringLiteral("search=7000&sort_by=NOMBRE&order=desc") << QStringList{"ZOE", "ALBERTO"};
        QTest::newRow("the other number") << QStringLiteral("search=70001&sort_by=NOMBRE&order=desc") << QStringList{"ALBERTO"};
        QTest::newRow("a prefix only") << QStringLiteral("search=700") << QStringList{"BEATRIZ", "ALBERTO", "ZOE"};
        QTest::newRow("a name") << QStringLiteral("search=zoe") << QStringList{"ZOE"};
    }
    void identificacionExactaPrimero()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, esperados);
        // Seeded once on the first row, like negocioBusqueda_.
        NegocioPrueba &n = negocioExacta_;
        if (n.idNegocio == 0) {
            n = negocioNuevo();
            QVERIFY(crear(n, cliente(QStringLiteral("70001"), QStringLiteral("ALBERTO"))) > 0);
            QVERIFY(crear(n, cliente(QStringLiteral("700"), QStringLiteral("BEATRIZ"))) > 0);
            QVERIFY(crear(n, cliente(QStringLiteral("7000"), QStringLiteral("ZOE"))) > 0);
        }
        // query comes last, so its sort_by and order are added to the fixed paging and state
        // filter.
        QCOMPARE(nombres(pagina(n, QStringLiteral("page=1&limit=20&estado=ACTIVOS&") + query)), esperados);
    }

    // Expectations rely on the data seeded in ordenYSaldo. Balances are 0 for ALFA and DELTA, 5000
    // for BETA and 900000 for GAMMA, and DELTA is inactive. Equal balances fall back to name
    // order, so ALFA stays ahead of DELTA in both directions. An unknown sort key such as
    // "nombre;DROP" falls back to name ascending. CON SALDO keeps only the positive balances,
    // written either with + or with %20.
    void ordenYSaldo_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("esperados");
        QTest::newRow("nombre asc (por defecto)") << QString() << QStringList{"ALFA", "BETA", "DELTA", "GAMMA"};
        QTest::newRow("nombre desc") << QStringLiteral("&sort_by=NOMBRE&order=desc") << QStringList{"GAMMA", "DELTA", "BETA", "ALFA"};
        QTest::newRow("saldo asc") << QStringLiteral("&sort_by=SALDO&order=asc") << QStringList{"ALFA", "DELTA", "BETA", "GAMMA"};
        QTest::newRow("saldo desc") << QStringLiteral("&sort_by=SALDO&order=desc") << QStringList{"GAMMA", "BETA", "ALFA", "DELTA"};
        QTest::newRow("estado asc: activos primero") << QStringLiteral("&sort_by=ESTADO&order=asc") << QStringList{"ALFA", "BETA", "GAMMA", "DELTA"};
        QTest::newRow("estado desc") << QStringLiteral("&sort_by=ESTADO&order=desc") << QStringList{"DELTA", "ALFA", "BETA", "GAMMA"};
        QTest::newRow("identificación") << QStringLiteral("&sort_by=IDENTIFICACION&order=asc") << QStringList{"DELTA", "GAMMA", "BETA", "ALFA"};
        QTest::newRow("clave desconocida: nombre") << QStringLiteral("&sort_by=nombre;DROP&order=asc") << QStringList{"ALFA", "BETA", "DELTA", "GAMMA"};
        QTest::newRow("con saldo") << QStringLiteral("&saldo=CON+SALDO") << QStringList{"BETA", "GAMMA"};
        QTest::newRow("con saldo, codificado") << QStringLiteral("&saldo=CON%20SALDO&sort_by=SALDO&order=desc") << QStringList{"GAMMA", "BETA"};
        QTest::newRow("cualquier saldo") << QStringLiteral("&saldo=TODOS") << QStringList{"ALFA", "BETA", "DELTA", "GAMMA"};
    }
    void ordenYSaldo()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, esperados);
        // Seeded once. Identifications run opposite to the names, 40 for ALFA down to 10 for
        // DELTA, so sorting by identification reverses name order: DELTA, GAMMA, BETA, ALFA.
        NegocioPrueba &n = negocioOrden_;
        if (n.idNegocio == 0) {
            n = negocioNuevo();
            const qint64 alfa = crear(n, cliente(QStringLiteral("40"), QStringLiteral("ALFA")));
            const qint64 beta = crear(n, cliente(QStringLiteral("30"), QStringLiteral("BETA")));
            const qint64 gamma = crear(n, cliente(QStringLiteral("20"), QStringLiteral("GAMMA")));
            const qint64 delta = crear(n, cliente(QStringLiteral("10"), QStringLiteral("DELTA")));
            // Balances are set directly through the module, not through sales, so each customer
            // gets a known balance.
            clientes::ajustarSaldo(srv_->db(), beta, 5000, QStringLiteral("2026-01-15T10:00:00"));
            clientes::ajustarSaldo(srv_->db(), gamma, 900000, QStringLiteral("2026-01-15T10:00:00"));
            // A negative adjustment on a zero balance is expected to leave it at zero. That is why
            // ALFA ties with DELTA on balance and is not counted under CON SALDO.
            clientes::ajustarSaldo(srv_->db(), alfa, -100, QStringLiteral("2026-01-15T10:00:00"));   // never below zero
            // DELTA becomes inactive, which makes it last under ESTADO ascending and first under
            // ESTADO descending.
            QCOMPARE(guardar(n, {{"id_cliente", delta}, {"activo", false}}).status, 200);
        }
        QCOMPARE(nombres(pagina(n, QStringLiteral("page=1&limit=20&estado=TODOS") + query)), esperados);
    }

    // ------------------------------------------------------------------ delete or deactivate

    void eliminarODesactivar()
    {
        // No documents: deleted.
        const qint64 libre = crear(a_, cliente(QStringLiteral("55500011"), QStringLiteral("SIN DOCUMENTOS")));
        // The eliminable check reports in advance what DELETE will do: a full delete, a
        // deactivation, or nothing because it is blocked.
        RespuestaHttp r = http_->get(QStringLiteral("/api/clientes/%1/eliminable").arg(libre), a_.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("puede_eliminar")), QJsonValue(true));
        QCOMPARE(r.json.value(QStringLiteral("bloqueado")), QJsonValue(false));
        QCOMPARE(r.json.value(QStringLiteral("nombre")).toString(), QStringLiteral("SIN DOCUMENTOS"));
        r = http_->del(QStringLiteral("/api/clientes/%1").arg(libre), a_.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("message")).toString(), QStringLiteral("Cliente eliminado"));
        QCOMPARE(r.json.value(QStringLiteral("eliminado")), QJsonValue(true));
        // After a real delete, the stored record is gone and the check answers 404.
        QCOMPARE(enServidor(libre), QJsonObject{});
        QCOMPARE(auditorias(libre, QStringLiteral("ELIMINAR")), 1);
        QCOMPARE(http_->get(QStringLiteral("/api/clientes/%1/eliminable").arg(libre), a_.access).status, 404);

        // Named by a document (any table that points at customers): deactivated, history kept.
        srv_->db().ejecutar(QStringLiteral("CREATE TABLE IF NOT EXISTS documentos_prueba (id_documento BIGINT PRIMARY KEY, "
                                           "id_cliente BIGINT REFERENCES clientes (id_cliente))"));
        const qint64 conDoc = crear(a_, cliente(QStringLiteral("55500022"), QStringLiteral("CON FACTURAS")));
        srv_->db().ejecutar(QStringLiteral("INSERT INTO documentos_prueba (id_documento, id_cliente) VALUES (:d, :c)"), {{":d", conDoc}, {":c", conDoc}});
        r = http_->get(QStringLiteral("/api/clientes/%1/eliminable").arg(conDoc), a_.access);
        // Referenced by a document: it cannot be deleted, but it is not blocked, because DELETE
        // can still deactivate it.
        QCOMPARE(r.json.value(QStringLiteral("puede_eliminar")), QJsonValue(false));
        QCOMPARE(r.json.value(QStringLiteral("bloqueado")), QJsonValue(false));
        QCOMPARE(r.json.value(QStringLiteral("tiene_documentos")), QJsonValue(true));
        // The same DELETE call deactivates instead of removing, and answers 200 with a different
        // message.
        r = http_->del(QStringLiteral("/api/clientes/%1").arg(conDoc), a_.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("message")).toString(), QStringLiteral("Cliente desactivado"));
        QCOMPARE(enServidor(conDoc).value(QStringLiteral("activo")), QJsonValue(false));
        // Inactive with documents: nothing more to do.
        r = http_->get(QStringLiteral("/api/clientes/%1/eliminable").arg(conDoc), a_.access);
        // Already inactive with documents, so DELETE has nothing left to do and the check reports
        // it as blocked.
        QCOMPARE(r.json.value(QStringLiteral("bloqueado")), QJsonValue(true));
        QCOMPARE(r.json.value(QStringLiteral("motivo")).toString(), QStringLiteral("El cliente ya está inactivo"));

        // An open balance blocks both.
        const qint64 debe = crear(a_, cliente(QStringLiteral("55500033"), QStringLiteral("CON DEUDA")));
        // The test expects the 12345600 passed here to be stored as a saldo_pendiente of 123456.0,
        // and the message to show it as "$ 123.456".
        clientes::ajustarSaldo(srv_->db(), debe, 12345600, QStringLiteral("2026-01-15T10:00:00"));
        r = http_->get(QStringLiteral("/api/clientes/%1/eliminable").arg(debe), a_.access);
        QCOMPARE(r.json.value(QStringLiteral("bloqueado")), QJsonValue(true));
        QCOMPARE(r.json.value(QStringLiteral("puede_eliminar")), QJsonValue(false));
        QCOMPARE(r.json.value(QStringLiteral("motivo")).toString(), QStringLiteral("El cliente tiene un saldo pendiente por cobrar de $ 123.456"));
        // An open balance refuses both the DELETE and the POST deactivation with 409. The customer
        // stays active and keeps its balance.
        QCOMPARE(http_->del(QStringLiteral("/api/clientes/%1").arg(debe), a_.access).status, 409);
        QCOMPARE(guardar(a_, {{"id_cliente", debe}, {"activo", false}}).status, 409);
        QCOMPARE(enServidor(debe).value(QStringLiteral("activo")), QJsonValue(true));
        QCOMPARE(enServidor(debe).value(QStringLiteral("saldo_pendiente")).toDouble(), 123456.0);
        // Dropped at the end so that the reference check in later tests sees no leftover
        // references.
        srv_->db().ejecutar(QStringLiteral("DROP TABLE documentos_prueba"));
    }

    // ------------------------------------------------------------------ isolation and rights

    void aislamientoEntreNegocios()
    {
        // Creates a customer in business b_, then tries to reach it with a_'s token.
        const qint64 deB = crear(b_, cliente(QStringLiteral("66600011"), QStringLiteral("CLIENTE DE BETA")));
        QVERIFY(deB > 0);
        // Listing another business by its id is refused with 403.
        QCOMPARE(http_->get(QStringLiteral("/api/clientes/%1?page=1&limit=20&estado=TODOS").arg(b_.idNegocio), a_.access).status, 403);
        // Through the per-customer routes, another business's customer gets the same 404 as a
        // missing one, so its existence is not revealed.
        QCOMPARE(http_->get(QStringLiteral("/api/clientes/%1/eliminable").arg(deB), a_.access).status, 404);
        QCOMPARE(http_->del(QStringLiteral("/api/clientes/%1").arg(deB), a_.access).status, 404);
        // An update naming another business's customer, with or without that business.
        QCOMPARE(guardar(a_, cliente(QStringLiteral("66600011"), QStringLiteral("TOMADO"), {{"id_cliente", deB}})).status, 404);
        QCOMPARE(guardar(a_, cliente(QStringLiteral("66600011"), QStringLiteral("TOMADO"), {{"id_cliente", deB}, {"id_negocio", b_.idNegocio}})).status,
                 403);
        QCOMPARE(guardar(a_, cliente(QStringLiteral("66600012"), QStringLiteral("NUEVO EN BETA"), {{"id_negocio", b_.idNegocio}})).status, 403);
        // After the refused attempts, the customer's stored name is still the original, so none of
        // them wrote anything.
        QCOMPARE(enServidor(deB).value(QStringLiteral("nombre")).toString(), QStringLiteral("CLIENTE DE BETA"));
        // A's search never shows B's customers.
        QCOMPARE(nombres(pagina(a_, QStringLiteral("page=1&limit=20&search=beta&estado=TODOS"))), QStringList{});
        // A request without a token gets 401 before any business or rights check.
        QCOMPARE(http_->get(QStringLiteral("/api/clientes/%1?page=1").arg(a_.idNegocio)).status, 401);
    }

    // Each row gives one set of role rights and the status expected for each action. Editing data
    // and changing the credit limit are separate rights. Reactivation needs editar, while
    // deactivation and delete need eliminar. A role with only VENTAS ver and crear may list,
    // create and edit data, but not change the credit limit, deactivate, reactivate or delete.
    void permisos_data()
    {
        QTest::addColumn<QJsonObject>("permisos");
        QTest::addColumn<int>("listar");
        QTest::addColumn<int>("crearlo");
        QTest::addColumn<int>("editarDatos");
        QTest::addColumn<int>("cambiarCupo");
        QTest::addColumn<int>("desactivar");
        QTest::addColumn<int>("reactivar");
        QTest::addColumn<int>("eliminarlo");
        QTest::newRow("sin derechos de clientes") << matriz({{"PRODUCTOS", {"ver", "crear"}}}) << 403 << 403 << 403 << 403 << 403 << 403 << 403;
        QTest::newRow("solo ver") << matriz({{"CLIENTES", {"ver"}}}) << 200 << 403 << 403 << 403 << 403 << 403 << 403;
        QTest::newRow("ver y crear") << matriz({{"CLIENTES", {"ver", "crear"}}}) << 200 << 201 << 403 << 403 << 403 << 403 << 403;
        QTest::newRow("ver y editar") << matriz({{"CLIENTES", {"ver", "editar"}}}) << 200 << 403 << 200 << 200 << 403 << 200 << 403;
        QTest::newRow("ver y eliminar") << matriz({{"CLIENTES", {"ver", "eliminar"}}}) << 200 << 403 << 403 << 403 << 200 << 403 << 200;
        // A cashier searches and registers customers from the sale, and completes their data, but
        // neither sets credit limits nor removes customers.
        QTest::newRow("cajero") << matriz({{"VENTAS", {"ver", "crear"}}}) << 200 << 201 << 200 << 403 << 403 << 403 << 403;
    }
    void permisos()
    {
        QFETCH(QJsonObject, permisos);
        QFETCH(int, listar);
        QFETCH(int, crearlo);
        QFETCH(int, editarDatos);
        QFETCH(int, cambiarCupo);
        QFETCH(int, desactivar);
        QFETCH(int, reactivar);
        QFETCH(int, eliminarlo);
        // A fresh suffix per row keeps the role names and identifications distinct across rows and
        // engines, so creates never hit the uniqueness rule.
        const QString s = sufijo();
        // The new user belongs to business a_, so its requests pass the business check and only
        // the role's rights decide the result.
        const NegocioPrueba u = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("rolcli_") + s, QStringLiteral("Rol ") + s, permisos);
        QVERIFY(!u.access.isEmpty());
        // Setup runs with a_'s full rights, so the customers exist whatever the row grants.
        const qint64 id = crear(a_, cliente(QStringLiteral("777") + s, QStringLiteral("PERMISOS ") + s));
        // Created already inactive through the create body, so it can serve as the target of the
        // reactivation check.
        const qint64 inactivo = crear(a_, cliente(QStringLiteral("778") + s, QStringLiteral("INACTIVO ") + s, {{"activo", false}}));
        QVERIFY(id > 0 && inactivo > 0);
        QCOMPARE(http_->get(QStringLiteral("/api/clientes/%1?page=1&limit=20&estado=ACTIVOS").arg(a_.idNegocio), u.access).status, listar);
        QCOMPARE(guardar(u, cliente(QStringLiteral("779") + s, QStringLiteral("NUEVO ") + s)).status, crearlo);
        // The telefono change, with the credit limit left as it was, is the case that editarDatos
        // covers.
        QCOMPARE(guardar(u, cliente(QStringLiteral("777") + s, QStringLiteral("PERMISOS ") + s, {{"id_cliente", id}, {"telefono", "3119998877"}})).status,
                 editarDatos);
        // Only the credit limit changes here, so this status shows the separate right over credit
        // limits.
        QCOMPARE(guardar(u, cliente(QStringLiteral("777") + s, QStringLiteral("PERMISOS ") + s, {{"id_cliente", id}, {"cupo_credito", 100000}})).status,
                 cambiarCupo);
        QCOMPARE(guardar(u, {{"id_cliente", id}, {"activo", false}}).status, desactivar);
        QCOMPARE(guardar(u, {{"id_cliente", inactivo}, {"activo", true}}).status, reactivar);
        // A separate customer is used for the delete, because the row may already have deactivated
        // id.
        const qint64 otro = crear(a_, cliente(QStringLiteral("780") + s, QStringLiteral("OTRO ") + s));
        QCOMPARE(http_->del(QStringLiteral("/api/clientes/%1").arg(otro), u.access).status, eliminarlo);
        // The text of the refusal is checked only for rows where this create is refused.
        const RespuestaHttp r = guardar(u, cliente(QStringLiteral("781") + s, QStringLiteral("X")));
        if (r.status == 403)
            QCOMPARE(r.json.value(QStringLiteral("mensaje")).toString(), QStringLiteral("Tu rol no tiene permiso para esta acción"));
    }
};

int main(int argc, char **argv)
{
    // The application object must exist before the suite's HTTP and database machinery is used.
    QCoreApplication app(argc, argv);
    // Runs the suite once per available engine, as described in the file's heading comment, and
    // returns the combined exit code.
    return ejecutarEnCadaMotor<PruebaClientes>(argc, argv);
}

#include "tst_clientes.moc"
