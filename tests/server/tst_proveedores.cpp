// Suppliers over real HTTP: creation (idempotent, one NIT per business however it is written),
// the paged directory with its cards, state filter, sort keys and word search, the update that
// also reactivates, delete-or-deactivate with its check, rights and business isolation.
// The whole suite runs on SQLite, and again on PostgreSQL when one is available.
#include "suite_servidor.h"
#include "core/base_datos.h"

#include <QJsonArray>
#include <QtTest>

namespace {
// Builds a complete, valid creation body; `extra` is applied last, so its keys replace the
// defaults or add new ones. For example, {"activo", false} adds a field the defaults lack, and
// {"tipo_persona", "natural"} overrides "juridica".
QJsonObject proveedor(const QString &nit, const QString &nombre, const QJsonObject &extra = {})
{
    // Department and city both default to null. A row that sets only the city therefore sends a
    // municipality without a department, which is the refusal `crearRechazaDatos` expects.
    QJsonObject o{{QStringLiteral("nit"), nit},
                  {QStringLiteral("nombre_empresa"), nombre},
                  {QStringLiteral("departamento_empresa"), QJsonValue::Null},
                  {QStringLiteral("ciudad_empresa"), QJsonValue::Null},
                  {QStringLiteral("direccion_empresa"), QStringLiteral("Calle 1 # 2-3")},
                  {QStringLiteral("vendedor_nombre"), QString()},
                  {QStringLiteral("vendedor_telefono"), QString()},
                  {QStringLiteral("vendedor_email"), QString()},
                  {QStringLiteral("tipo_persona"), QStringLiteral("juridica")},
                  {QStringLiteral("obligado_facturar"), true}};
    // QJsonObject::insert replaces an existing key, so on a clash the value from `extra` wins over
    // the default.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Returns the `nombre_empresa` of each entry in the page's `proveedores` array, in response order,
// so a QCOMPARE on the list checks the server's sort as well as its contents. A page without that
// array gives an empty list.
QStringList nombres(const QJsonObject &pagina)
{
    QStringList l;
    for (const QJsonValue &v : pagina.value(QStringLiteral("proveedores")).toArray())
        l << v.toObject().value(QStringLiteral("nombre_empresa")).toString();
    return l;
}
}

class PruebaProveedores : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // Shared by `sufijo` and the default key in `crearHttp`; both pre-increment it, so no suffix
    // or default key repeats within one test object.
    int contador_ = 0;
    QString sufijo() { return QString::number(++contador_); }

    // The body is taken by value, so adding `id_negocio` leaves the caller's object untouched.
    // With no key, each call gets a fresh "p-N" key and counts as a new request; reusing an
    // explicit key replays the earlier request.
    RespuestaHttp crearHttp(const NegocioPrueba &n, QJsonObject cuerpo, const QByteArray &clave = {})
    {
        cuerpo.insert(QStringLiteral("id_negocio"), n.idNegocio);
        return http_->post(QStringLiteral("/api/proveedores/"), cuerpo, n.access,
                           clave.isEmpty() ? "p-" + QByteArray::number(++contador_) : clave);
    }

    // Reports a refusal as a warning instead of failing, and then returns 0, because a missing
    // `id_proveedor` reads as 0. Callers that care check the id, as `actualizarYReactivar` does
    // with id > 0.
    qint64 crear(const NegocioPrueba &n, const QJsonObject &cuerpo)
    {
        const RespuestaHttp r = crearHttp(n, cuerpo);
        if (r.status != 201)
            qWarning() << "create refused" << r.status << r.cuerpo;
        return r.json.value(QStringLiteral("id_proveedor")).toInteger();
    }

    // The query is appended verbatim, so callers write it exactly as the client sends it,
    // including a bare `search` with no '=' and '+' for a blank.
    QJsonObject pagina(const NegocioPrueba &n, const QString &query)
    {
        const RespuestaHttp r = http_->get(QStringLiteral("/api/proveedores/%1?%2").arg(n.idNegocio).arg(query), n.access);
        if (r.status != 200)
            qWarning() << "list" << query << r.status << r.cuerpo;
        return r.json;
    }

    // A fresh business with no other suppliers, so the listing test can assert exact totals and
    // orders. The name carries the engine number and a suffix, so each engine's run uses its own
    // names.
    NegocioPrueba negocioNuevo() { return registrarNegocio(*http_, QStringLiteral("prv%1n%2").arg(int(motor_)).arg(sufijo())); }

private slots:
    // The two businesses' names carry the engine number, so the run on each engine uses distinct
    // names.
    void initTestCase() { iniciar({{QStringLiteral("prva%1").arg(int(motor_))}, {QStringLiteral("prvb%1").arg(int(motor_))}}); }

    void crearNormalizaYEsIdempotente()
    {
        // The padded NIT, lower-case name and mixed-case email check the normalisation asserted
        // below: the NIT is trimmed but keeps its dots and dash, the name is upper-cased and the
        // email lower-cased.
        const QJsonObject cuerpo = proveedor(QStringLiteral(" 900.123.456-7 "), QStringLiteral("  Surtidora lucero s.a.s. "),
                                             {{"vendedor_email", "Pedidos@Lucero.CO"}, {"departamento_empresa", "Antioquia"},
                                              {"ciudad_empresa", "Medellín"}, {"obligado_facturar", false}, {"tipo_persona", "natural"}});
        // An explicit key, so the replay below sends the very same key.
        const RespuestaHttp r = crearHttp(a_, cuerpo, "crear-lucero");
        QCOMPARE(r.status, 201);
        const QJsonObject f = r.json.value(QStringLiteral("proveedor")).toObject();
        QVERIFY(f.value(QStringLiteral("codigo_comercial")).toString().startsWith(QStringLiteral("PROV-")));
        QCOMPARE(f.value(QStringLiteral("nit")).toString(), QStringLiteral("900.123.456-7"));
        QCOMPARE(f.value(QStringLiteral("nombre_empresa")).toString(), QStringLiteral("SURTIDORA LUCERO S.A.S."));
        QCOMPARE(f.value(QStringLiteral("vendedor_email")).toString(), QStringLiteral("pedidos@lucero.co"));
        QCOMPARE(f.value(QStringLiteral("obligado_facturar")), QJsonValue(false));
        QCOMPARE(f.value(QStringLiteral("activo")), QJsonValue(true));
        QCOMPARE(f.value(QStringLiteral("ciudad_empresa")).toString(), QStringLiteral("Medellín"));

        // The same key and body: the same answer, one supplier.
        const RespuestaHttp otra = crearHttp(a_, cuerpo, "crear-lucero");
        QCOMPARE(otra.status, 201);
        QCOMPARE(otra.json.value(QStringLiteral("id_proveedor")), r.json.value(QStringLiteral("id_proveedor")));
        // The count goes by the digits-only `nit_clave`, so it proves that the replay inserted no
        // second row.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM proveedores WHERE nit_clave = '9001234567' AND id_negocio = %1").arg(a_.idNegocio)), 1);

        // The NIT written another way is the same supplier; another business may have it.
        const RespuestaHttp dup = crearHttp(a_, proveedor(QStringLiteral("9001234567"), QStringLiteral("OTRO")));
        // Writing the NIT without separators still collides, because the comparison uses the same
        // digits. The 409 message names the existing supplier, here "SURTIDORA LUCERO".
        QCOMPARE(dup.status, 409);
        QVERIFY(mensajeDe(dup).contains(QStringLiteral("SURTIDORA LUCERO")));
        // The same NIT is accepted for b_, because uniqueness holds within one business only.
        QCOMPARE(crearHttp(b_, proveedor(QStringLiteral("9001234567"), QStringLiteral("OTRO"))).status, 201);
    }

    // Each row overrides a single field of an otherwise valid body. `texto` is a fragment the
    // error message must contain. The "con id" row checks that a create may not carry its own
    // `id_proveedor`.
    void crearRechazaDatos_data()
    {
        QTest::addColumn<QJsonObject>("cambios");
        QTest::addColumn<QString>("texto");
        QTest::newRow("nit en blanco") << QJsonObject{{"nit", "   "}} << QStringLiteral("NIT");
        QTest::newRow("sin nombre") << QJsonObject{{"nombre_empresa", ""}} << QStringLiteral("razón social");
        QTest::newRow("tipo de persona") << QJsonObject{{"tipo_persona", "empresa"}} << QStringLiteral("tipo de persona");
        QTest::newRow("municipio sin departamento") << QJsonObject{{"ciudad_empresa", "Medellín"}} << QStringLiteral("departamento");
        QTest::newRow("con id") << QJsonObject{{"id_proveedor", 5}} << QStringLiteral("id_proveedor");
    }
    void crearRechazaDatos()
    {
        QFETCH(QJsonObject, cambios);
        QFETCH(QString, texto);
        // A fresh "811"+suffix NIT keeps a duplicate NIT from being the cause, so the 400 can come
        // only from the changed field.
        const RespuestaHttp r = crearHttp(a_, proveedor(QStringLiteral("811") + sufijo(), QStringLiteral("MAL"), cambios));
        QCOMPARE(r.status, 400);
        QVERIFY2(mensajeDe(r).contains(texto), qPrintable(mensajeDe(r)));
        QVERIFY(r.json.value(QStringLiteral("error")).isString());
    }

    void listaConFiltroOrdenYBusqueda()
    {
        const NegocioPrueba n = negocioNuevo();
        // The seller name on this supplier is what the accent-free "gomez" search below has to
        // find.
        crear(n, proveedor(QStringLiteral("800100"), QStringLiteral("Bodega Central"), {{"vendedor_nombre", "Ana Gómez"}}));
        crear(n, proveedor(QStringLiteral("800300"), QStringLiteral("Aceites del Valle")));
        // Created inactive through the body's `activo`, so the state filters and the ESTADO sort
        // have one of each kind.
        crear(n, proveedor(QStringLiteral("800200"), QStringLiteral("Cárnicos Zona"), {{"activo", false}}));

        // The directory's first load: the keys as it sends them, the empty search bare.
        QJsonObject p = pagina(n, QStringLiteral("page=1&limit=20&search&sortBy=NOMBRE&ascending=true&filtroEstado=TODOS"));
        QCOMPARE(nombres(p), (QStringList{"ACEITES DEL VALLE", "BODEGA CENTRAL", "CÁRNICOS ZONA"}));
        QCOMPARE(p.value(QStringLiteral("total")).toInteger(), 3);
        QCOMPARE(p.value(QStringLiteral("total_pages")).toInteger(), 1);
        QCOMPARE(p.value(QStringLiteral("stats")).toObject().value(QStringLiteral("total_registros")).toInteger(), 3);
        QCOMPARE(p.value(QStringLiteral("stats")).toObject().value(QStringLiteral("nuevos_mes")).toInteger(), 3);

        // NIT descending: 800300, 800200, 800100 gives ACEITES, CÁRNICOS, BODEGA, an order unlike
        // the name order, so the sort key really changed.
        QCOMPARE(nombres(pagina(n, QStringLiteral("page=1&limit=20&search&sortBy=NIT&ascending=false&filtroEstado=TODOS"))),
                 (QStringList{"ACEITES DEL VALLE", "CÁRNICOS ZONA", "BODEGA CENTRAL"}));
        // Descending by state puts the single inactive supplier first.
        QCOMPARE(nombres(pagina(n, QStringLiteral("page=1&limit=20&search&sortBy=ESTADO&ascending=false&filtroEstado=TODOS"))).first(),
                 QStringLiteral("CÁRNICOS ZONA"));
        p = pagina(n, QStringLiteral("page=1&limit=20&search&sortBy=NOMBRE&ascending=true&filtroEstado=INACTIVOS"));
        QCOMPARE(nombres(p), QStringList{"CÁRNICOS ZONA"});
        // The cards count the whole directory, whatever the filter.
        QCOMPARE(p.value(QStringLiteral("stats")).toObject().value(QStringLiteral("total_registros")).toInteger(), 3);
        // With no `sortBy`, only the count is asserted; the default order is not pinned.
        QCOMPARE(nombres(pagina(n, QStringLiteral("page=1&limit=20&search&filtroEstado=ACTIVOS"))).size(), 2);
        // Words of the name, the advisor and the NIT; a blank sent as "+".
        QCOMPARE(nombres(pagina(n, QStringLiteral("page=1&limit=20&search=bodega+central&filtroEstado=TODOS"))), QStringList{"BODEGA CENTRAL"});
        // "gomez" must match an accented seller name, so the search ignores accents in the seller
        // field.
        QCOMPARE(nombres(pagina(n, QStringLiteral("page=1&limit=20&search=gomez&filtroEstado=TODOS"))), QStringList{"BODEGA CENTRAL"});
        // A NIT search with no `filtroEstado` at all still finds the supplier, so the filter
        // parameter is optional.
        QCOMPARE(nombres(pagina(n, QStringLiteral("page=1&limit=20&search=800300"))), QStringList{"ACEITES DEL VALLE"});
        // Pages of two.
        p = pagina(n, QStringLiteral("page=2&limit=2&search&sortBy=NOMBRE&ascending=true&filtroEstado=TODOS"));
        QCOMPARE(nombres(p), QStringList{"CÁRNICOS ZONA"});
        QCOMPARE(p.value(QStringLiteral("total_pages")).toInteger(), 2);
        QCOMPARE(http_->get(QStringLiteral("/api/proveedores/%1?filtroEstado=ALGUNOS").arg(n.idNegocio), n.access).status, 400);
    }

    void actualizarYReactivar()
    {
        const qint64 id = crear(a_, proveedor(QStringLiteral("830") + sufijo(), QStringLiteral("Ferretería Uno"),
                                              {{"departamento_empresa", "Antioquia"}, {"ciudad_empresa", "Envigado"}}));
        QVERIFY(id > 0);
        const QString ruta = QStringLiteral("/api/proveedores/%1").arg(id);
        // Reads the NIT as the server stored it, so the PUT below sends it unchanged; a different
        // NIT is refused at 181. `first()` assumes the search matched.
        const QJsonObject actual = http_->get(QStringLiteral("/api/proveedores/%1?page=1&limit=500&search=ferreteria+uno").arg(a_.idNegocio),
                                              a_.access).json.value(QStringLiteral("proveedores")).toArray().first().toObject();
        const QString nit = actual.value(QStringLiteral("nit")).toString();

        // The whole form: the unchanged NIT and the id in the body; another department drops the municipality.
        RespuestaHttp r = http_->put(ruta, proveedor(nit, QStringLiteral("ferretería uno sas"),
                                                     {{"id_negocio", a_.idNegocio}, {"id_proveedor", id}, {"departamento_empresa", "Caldas"},
                                                      {"vendedor_email", "VENTAS@UNO.CO"}}), a_.access);
        QCOMPARE(r.status, 200);
        QJsonObject f = r.json.value(QStringLiteral("proveedor")).toObject();
        QCOMPARE(f.value(QStringLiteral("nombre_empresa")).toString(), QStringLiteral("FERRETERÍA UNO SAS"));
        QCOMPARE(f.value(QStringLiteral("departamento_empresa")).toString(), QStringLiteral("Caldas"));
        QCOMPARE(f.value(QStringLiteral("ciudad_empresa")), QJsonValue(QJsonValue::Null));
        QCOMPARE(f.value(QStringLiteral("vendedor_email")).toString(), QStringLiteral("ventas@uno.co"));

        // A PUT whose NIT differs from the stored one gets 400 naming the NIT, so the NIT cannot
        // be edited through an update.
        r = http_->put(ruta, proveedor(QStringLiteral("999"), QStringLiteral("X")), a_.access);
        QCOMPARE(r.status, 400);
        QVERIFY(r.json.value(QStringLiteral("error")).toString().contains(QStringLiteral("NIT")));

        // A body with only `activo` is accepted. Reactivating afterwards keeps the name set
        // earlier, so a partial PUT leaves the other fields as they were.
        QCOMPARE(http_->put(ruta, {{"activo", false}}, a_.access).status, 200);
        r = http_->put(ruta, {{"activo", true}}, a_.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("proveedor")).toObject().value(QStringLiteral("activo")), QJsonValue(true));
        QCOMPARE(r.json.value(QStringLiteral("proveedor")).toObject().value(QStringLiteral("nombre_empresa")).toString(),
                 QStringLiteral("FERRETERÍA UNO SAS"));
    }

    void eliminarOInactivar()
    {
        const qint64 libre = crear(a_, proveedor(QStringLiteral("840") + sufijo(), QStringLiteral("Sin Documentos")));
        // The check reports the supplier's name and whether it may be removed before any delete is
        // sent.
        RespuestaHttp r = http_->get(QStringLiteral("/api/proveedores/%1/eliminable").arg(libre), a_.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("nombre")).toString(), QStringLiteral("SIN DOCUMENTOS"));
        QCOMPARE(r.json.value(QStringLiteral("puede_eliminar")), QJsonValue(true));
        QCOMPARE(r.json.value(QStringLiteral("bloqueado")), QJsonValue(false));
        // This delete passes `id_negocio` in the query and the later ones at 219 do not; both
        // forms are accepted.
        r = http_->del(QStringLiteral("/api/proveedores/%1?id_negocio=%2").arg(libre).arg(a_.idNegocio), a_.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("action")).toString(), QStringLiteral("eliminado"));
        QCOMPARE(r.json.value(QStringLiteral("message")).toString(), QStringLiteral("Proveedor eliminado"));
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM proveedores WHERE id_proveedor = %1").arg(libre)), 0);
        // After a hard delete the check answers 404, because the row no longer exists.
        QCOMPARE(http_->get(QStringLiteral("/api/proveedores/%1/eliminable").arg(libre), a_.access).status, 404);

        // Named by a document (any table that points at suppliers): deactivated, then nothing more to do.
        srv_->db().ejecutar(QStringLiteral("CREATE TABLE IF NOT EXISTS documentos_prueba_prv (id_documento BIGINT PRIMARY KEY, "
                                           "id_proveedor BIGINT REFERENCES proveedores (id_proveedor))"));
        const qint64 conDoc = crear(a_, proveedor(QStringLiteral("841") + sufijo(), QStringLiteral("Con Documentos")));
        // `conDoc` serves as both the document's key and its supplier reference.
        srv_->db().ejecutar(QStringLiteral("INSERT INTO documentos_prueba_prv (id_documento, id_proveedor) VALUES (:d, :p)"),
                            {{":d", conDoc}, {":p", conDoc}});
        r = http_->get(QStringLiteral("/api/proveedores/%1/eliminable").arg(conDoc), a_.access);
        QCOMPARE(r.json.value(QStringLiteral("puede_eliminar")), QJsonValue(false));
        QCOMPARE(r.json.value(QStringLiteral("bloqueado")), QJsonValue(false));
        QCOMPARE(r.json.value(QStringLiteral("motivo")).toString(), QStringLiteral("Tiene documentos registrados"));
        const QString ruta = QStringLiteral("/api/proveedores/%1").arg(conDoc);
        r = http_->del(ruta, a_.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("action")).toString(), QStringLiteral("desactivado"));
        QCOMPARE(r.json.value(QStringLiteral("message")).toString(), QStringLiteral("Proveedor desactivado"));
        // `contar` reads the `activo` column here; 0 means the supplier was deactivated, not
        // deleted.
        QCOMPARE(contar(QStringLiteral("SELECT activo FROM proveedores WHERE id_proveedor = %1").arg(conDoc)), 0);
        // Once inactive, the check switches to `bloqueado` true with its own reason.
        r = http_->get(QStringLiteral("/api/proveedores/%1/eliminable").arg(conDoc), a_.access);
        QCOMPARE(r.json.value(QStringLiteral("bloqueado")), QJsonValue(true));
        QCOMPARE(r.json.value(QStringLiteral("motivo")).toString(), QStringLiteral("El proveedor ya está inactivo"));
        // A second delete of an inactive supplier still answers 200 "desactivado", with a message
        // saying nothing changed.
        r = http_->del(ruta, a_.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("action")).toString(), QStringLiteral("desactivado"));
        QCOMPARE(r.json.value(QStringLiteral("message")).toString(), QStringLiteral("El proveedor ya estaba inactivo"));
        srv_->db().ejecutar(QStringLiteral("DROP TABLE documentos_prueba_prv"));
    }

    void derechosYAislamiento()
    {
        const qint64 id = crear(a_, proveedor(QStringLiteral("850") + sufijo(), QStringLiteral("Ajeno")));
        // Another business neither sees nor touches it.
        QCOMPARE(http_->put(QStringLiteral("/api/proveedores/%1").arg(id), {{"activo", false}}, b_.access).status, 404);
        QCOMPARE(http_->del(QStringLiteral("/api/proveedores/%1").arg(id), b_.access).status, 404);
        QCOMPARE(http_->get(QStringLiteral("/api/proveedores/%1/eliminable").arg(id), b_.access).status, 404);
        // Listing with another business's id in the path is 403, because the caller does not
        // belong to that business.
        QCOMPARE(http_->get(QStringLiteral("/api/proveedores/%1?page=1").arg(a_.idNegocio), b_.access).status, 403);

        // A buyer reads and creates suppliers from the purchase entry, but does not edit or remove them.
        const QString s = sufijo();
        // The role holds only COMPRAS ver and crear, and no supplier rights of its own.
        const NegocioPrueba comprador = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("comprador") + s, QStringLiteral("Compras ") + s,
                                                           matrizPermisos({{"COMPRAS", {"ver", "crear"}}}));
        // An empty token would mean the role or user was not created, and every check below would
        // fail for the wrong reason.
        QVERIFY(!comprador.access.isEmpty());
        QCOMPARE(http_->get(QStringLiteral("/api/proveedores/%1?page=1&filtroEstado=ACTIVOS").arg(a_.idNegocio), comprador.access).status, 200);
        QCOMPARE(crearHttp(comprador, proveedor(QStringLiteral("851") + s, QStringLiteral("Desde Compras"))).status, 201);
        QCOMPARE(http_->put(QStringLiteral("/api/proveedores/%1").arg(id), {{"activo", false}}, comprador.access).status, 403);
        QCOMPARE(http_->del(QStringLiteral("/api/proveedores/%1").arg(id), comprador.access).status, 403);
        // A VENTAS-only role can neither list nor create, so the purchase rights above are what
        // grant access.
        const NegocioPrueba cajero = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("cajeroprv") + s, QStringLiteral("Caja ") + s,
                                                        matrizPermisos({{"VENTAS", {"ver", "crear"}}}));
        QCOMPARE(http_->get(QStringLiteral("/api/proveedores/%1?page=1").arg(a_.idNegocio), cajero.access).status, 403);
        QCOMPARE(crearHttp(cajero, proveedor(QStringLiteral("852") + s, QStringLiteral("No"))).status, 403);
    }
};

// The QCoreApplication exists before the suite runs. argc and argv are passed on unchanged.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaProveedores>(argc, argv);
}

#include "tst_proveedores.moc"
