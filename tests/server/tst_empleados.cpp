// The staff register over real HTTP: create and update through one POST, the paged list with its
// figures, search, filters and sort, delete-or-deactivate with its check, rights, business
// isolation and the audit trail; the login account of an employee follows the employee's branch
// and supernumerary flag. Runs on SQLite, and on PostgreSQL when available.
#include "suite_servidor.h"
#include "productos_prueba.h"
#include "core/base_datos.h"

#include <QJsonArray>
#include <QtTest>

namespace {
// Builds a complete, valid employee body for the given business, names and document, with a fixed
// document type, contract, pay and contribution flags. Tests copy it and then overwrite or remove
// single keys, so each test changes only what it checks. Nulls leave optional values empty, and
// salario_base is in pesos, e.g. 1300000.0.
QJsonObject cuerpo(qint64 idNegocio, const QString &nombres, const QString &apellidos, const QString &documento)
{
    return {{QStringLiteral("id_negocio"), idNegocio},
            {QStringLiteral("nombres"), nombres},
            {QStringLiteral("apellidos"), apellidos},
            {QStringLiteral("tipo_documento"), QStringLiteral("CC")},
            {QStringLiteral("numero_documento"), documento},
            {QStringLiteral("genero"), QStringLiteral("otro")},
            {QStringLiteral("fecha_nacimiento"), QJsonValue::Null},
            {QStringLiteral("email"), QString()},
            {QStringLiteral("celular"), QString()},
            {QStringLiteral("departamento"), QJsonValue::Null},
            {QStringLiteral("ciudad"), QJsonValue::Null},
            {QStringLiteral("direccion"), QString()},
            {QStringLiteral("cargo"), QStringLiteral("Auxiliar")},
            {QStringLiteral("tipo_contrato"), QStringLiteral("indefinido")},
            {QStringLiteral("salario_base"), 1300000.0},
            {QStringLiteral("fecha_ingreso"), QJsonValue::Null},
            {QStringLiteral("estado_laboral"), QStringLiteral("activo")},
            {QStringLiteral("tipo_cuenta"), QStringLiteral("ahorros")},
            {QStringLiteral("aplica_auxilio_transporte"), QJsonValue::Null},
            {QStringLiteral("aporta_salud_empleador"), true},
            {QStringLiteral("aporta_pension_empleador"), true},
            {QStringLiteral("aporta_arl"), true},
            {QStringLiteral("aporta_caja"), true},
            {QStringLiteral("aporta_sena"), false},
            {QStringLiteral("aporta_icbf"), true}};
}

// Collects nombre_completo from each row of a list response, in response order. A response without
// an "empleados" array gives an empty list, so one QCOMPARE can check a whole result set, "no
// match" included.
QStringList nombres(const RespuestaHttp &r)
{
    QStringList l;
    for (const QJsonValue &v : r.json.value(QStringLiteral("empleados")).toArray())
        l << v.toObject().value(QStringLiteral("nombre_completo")).toString();
    return l;
}
}

class PruebaEmpleados : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // URL of page 1, at 20 rows per page, of a business's staff list. The query is appended as it
    // stands, so it must start with '&', e.g. "&search=1001".
    QString lista(const NegocioPrueba &n, const QString &query = {}) const
    {
        return QStringLiteral("/api/empleados/%1?page=1&limit=20%2").arg(n.idNegocio).arg(query);
    }

    // Creates an employee with a_'s token and returns its id. When the server refuses, it logs the
    // status and body and returns 0, because a missing id_empleado converts to 0; callers
    // therefore check that the result is positive.
    qint64 crear(const QJsonObject &b)
    {
        const RespuestaHttp r = http_->post(QStringLiteral("/api/empleados/"), b, a_.access);
        if (r.status != 201)
            qWarning() << "employee refused" << r.status << r.cuerpo;
        return r.json.value(QStringLiteral("id_empleado")).toInteger();
    }

    // Two branches of a_, a product to adjust and a role that adjusts stock, for the accounts that
    // follow their employee; made on first use.
    qint64 principal_ = 0, norte_ = 0, producto_ = 0, rolBodega_ = 0;
    // Counter behind empleadoConCuenta, giving each account its own surname, document and username
    // across data rows.
    int cuentas_ = 0;
    // Builds the shared fixtures once. The guard on rolBodega_, which is assigned last, returns
    // early on later calls. The main branch is taken as the business's lowest id_sede, the north
    // branch is made through the API, and the role is written straight into the roles table with
    // its rights as compact JSON and an ISO creation time.
    void prepararSedes()
    {
        if (rolBodega_ > 0)
            return;
        principal_ = srv_->db().valor(QStringLiteral("SELECT MIN(id_sede) FROM sedes WHERE id_negocio = :n"), {{":n", a_.idNegocio}}).toLongLong();
        const RespuestaHttp s = http_->post(QStringLiteral("/api/sedes"), {{QStringLiteral("nombre"), QStringLiteral("Norte")},
                                                                          {QStringLiteral("id_negocio"), a_.idNegocio}}, a_.access);
        QCOMPARE(s.status, 201);
        norte_ = s.json.value(QStringLiteral("id_sede")).toInteger();
        producto_ = sembrarProducto(*http_, a_, cuerpoProducto(QStringLiteral("Harina 1 kg"), 5000));
        // Stock adjustment and inventory rights, so that in ajuste the account's branch binding
        // and flag decide between 201 and 403.
        const QJsonObject permisos = matrizPermisos({{"AJUSTE_INVENTARIO", {"ver", "crear"}}, {"INVENTARIO", {"ver", "editar"}}});
        rolBodega_ = srv_->db().insertar(QStringLiteral("INSERT INTO roles (id_negocio, nombre, permisos, creado_en) VALUES (:n, 'Bodega', :p, :c) "
                                                        "RETURNING id_rol"),
                                         {{":n", a_.idNegocio}, {":p", QString::fromUtf8(QJsonDocument(permisos).toJson(QJsonDocument::Compact))},
                                          {":c", QDateTime::currentDateTime().toString(Qt::ISODate)}});
        QVERIFY(principal_ > 0 && norte_ > 0 && producto_ > 0 && rolBodega_ > 0);
    }
    // Maps the branch names used in the data tables to the ids made in prepararSedes; any other
    // name, "" included, gives 0.
    qint64 sedeDe(const QString &nombre) const { return nombre == QStringLiteral("norte") ? norte_ : nombre == QStringLiteral("principal") ? principal_ : 0; }
    // An employee body with the branch keys the form sends with several branches: a branch name,
    // "" for none (null), "-" for neither key.
    QJsonObject conSede(QJsonObject b, const QString &sede, bool supernumerario) const
    {
        if (sede == QStringLiteral("-"))
            return b;
        // An empty name sends an explicit null id_sede, which is not the same as leaving the key
        // out.
        b.insert(QStringLiteral("id_sede"), sede.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(sedeDe(sede)));
        // The supernumerary flag is sent only together with a branch key.
        b.insert(QStringLiteral("es_supernumerario"), supernumerario);
        return b;
    }
    // An employee with a branch and flag and an account made for it through the API, signed in.
    std::pair<qint64, NegocioPrueba> empleadoConCuenta(const QString &sede, bool supernumerario, QJsonObject *cuerpoEmpleado)
    {
        // Pre-increment, so the first call is numbered 1. That number gives surname "1", document
        // "8801" and username "bodega.1", unique for each call.
        const QString n = QString::number(++cuentas_);
        *cuerpoEmpleado = cuerpo(a_.idNegocio, QStringLiteral("Bodeguero"), n, QStringLiteral("880") + n);
        // The body kept for the caller has no branch keys; conSede adds them only to what is sent,
        // so each later update chooses its branch keys afresh.
        const qint64 id = crear(conSede(*cuerpoEmpleado, sede, supernumerario));
        // Keeping the id in the caller's copy turns a later POST of that body into an update of
        // this employee rather than a new one.
        cuerpoEmpleado->insert(QStringLiteral("id_empleado"), id);
        NegocioPrueba u;
        u.username = QStringLiteral("bodega.") + n;
        // The account is created through the API with id_empleado set, which links it to the
        // employee. Its role is rolBodega_, so prepararSedes must have run first.
        const RespuestaHttp r = http_->post(QStringLiteral("/api/usuarios/"),
                                            {{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("username"), u.username},
                                             {QStringLiteral("password"), QStringLiteral("clave-cuenta-1")},
                                             {QStringLiteral("nombre_completo"), QStringLiteral("Bodeguero ") + n},
                                             {QStringLiteral("id_rol"), rolBodega_}, {QStringLiteral("id_empleado"), id}},
                                            a_.access);
        if (r.status != 201)
            qWarning() << "account refused" << r.status << r.cuerpo;
        u.idUsuario = r.json.value(QStringLiteral("id_usuario")).toInteger();
        // Signs in as the new account. If login fails the token is empty, which callers check.
        u.access = http_->post(QStringLiteral("/auth/login"), {{QStringLiteral("username"), u.username},
                                                               {QStringLiteral("password"), QStringLiteral("clave-cuenta-1")}})
                       .json.value(QStringLiteral("access_token")).toString();
        return {id, u};
    }
    QJsonObject sesion(const NegocioPrueba &u)
    {
        // The usuario object that /auth/verify resolves for this token on this request.
        return http_->get(QStringLiteral("/auth/verify"), u.access).json.value(QStringLiteral("usuario")).toObject();
    }
    int ajuste(const NegocioPrueba &u, qint64 idSede)
    {
        // Posts a one-line stock entry of one unit of producto_ at the given branch, as the given
        // account, and keeps only the HTTP status; it serves as the probe of the account's branch
        // binding.
        return http_->post(QStringLiteral("/api/productos/ajuste/lote"),
                           {{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("id_sede"), idSede},
                            {QStringLiteral("motivo"), QStringLiteral("Conteo")},
                            {QStringLiteral("lineas"), QJsonArray{QJsonObject{{QStringLiteral("id_producto"), producto_},
                                                                              {QStringLiteral("tipo_movimiento"), QStringLiteral("ENTRADA")},
                                                                              {QStringLiteral("cantidad"), 1}}}}},
                           u.access).status;
    }
    // Reads the single row with id 1. Tests compare it before and after a save to tell whether
    // that save touched any account.
    qint64 versionAccesos() { return srv_->db().valor(QStringLiteral("SELECT version FROM version_accesos WHERE id = 1"), {}).toLongLong(); }

    qint64 auditorias(const QString &accion, qint64 id)
    {
        // Counts audit rows for one action on one employee. id_registro is compared as text, hence
        // QString::number.
        return srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE accion = :a AND entidad = 'EMPLEADO' AND id_registro = :r"),
                                {{":a", accion}, {":r", QString::number(id)}}).toLongLong();
    }

private slots:
    void initTestCase()
    {
        // Hands two names to the suite's start-up. The tests below use a_ and b_ as two different
        // businesses, each with its own idNegocio and token.
        iniciar({{QStringLiteral("emplea")}, {QStringLiteral("otroemp")}});
    }

    void crearYLeer()
    {
        // The names carry leading and trailing spaces. The list below expects "Ana María Gómez",
        // so they are trimmed and joined with single spaces.
        QJsonObject b = cuerpo(a_.idNegocio, QStringLiteral("  Ana María "), QStringLiteral("Gómez"), QStringLiteral("1001"));
        // A birth date with a time part; the list returns the date alone, "1990-05-04".
        b.insert(QStringLiteral("fecha_nacimiento"), QStringLiteral("1990-05-04T00:00:00.000"));
        b.insert(QStringLiteral("salario_base"), 2600000.5);
        b.insert(QStringLiteral("aplica_auxilio_transporte"), false);
        b.insert(QStringLiteral("departamento"), QStringLiteral("Antioquia"));
        b.insert(QStringLiteral("ciudad"), QStringLiteral("Medellín"));
        const RespuestaHttp r = http_->post(QStringLiteral("/api/empleados/"), b, a_.access);
        QCOMPARE(r.status, 201);
        // A create answers 201 with this message and the new id.
        QCOMPARE(r.json.value(QStringLiteral("message")).toString(), QStringLiteral("Empleado registrado"));
        const qint64 id = r.json.value(QStringLiteral("id_empleado")).toInteger();
        QVERIFY(id > 0);
        QCOMPARE(auditorias(QStringLiteral("CREAR"), id), 1);
        // Cents in the database, pesos on the wire.
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT salario_base FROM empleados WHERE id_empleado = :e"), {{":e", id}}).toLongLong(),
                 260000050LL);

        // Searching by document number finds exactly this one row.
        const RespuestaHttp l = http_->get(lista(a_, QStringLiteral("&search=1001")), a_.access);
        QCOMPARE(l.status, 200);
        const QJsonArray filas = l.json.value(QStringLiteral("empleados")).toArray();
        QCOMPARE(filas.size(), 1);
        const QJsonObject f = filas.first().toObject();
        QCOMPARE(f.value(QStringLiteral("nombre_completo")).toString(), QStringLiteral("Ana María Gómez"));
        // The code is "EMP-" plus the id left-padded with zeros to four digits: id 7 gives
        // "EMP-0007", and longer ids are not cut.
        QCOMPARE(f.value(QStringLiteral("codigo_comercial")).toString(), QStringLiteral("EMP-%1").arg(id, 4, 10, QLatin1Char('0')));
        QCOMPARE(f.value(QStringLiteral("salario_base")).toDouble(), 2600000.5);
        QCOMPARE(f.value(QStringLiteral("fecha_nacimiento")).toString(), QStringLiteral("1990-05-04"));
        QCOMPARE(f.value(QStringLiteral("aplica_auxilio_transporte")), QJsonValue(false));
        QCOMPARE(f.value(QStringLiteral("aporta_sena")), QJsonValue(false));
        QCOMPARE(f.value(QStringLiteral("aporta_icbf")), QJsonValue(true));
        QCOMPARE(f.value(QStringLiteral("activo")), QJsonValue(true));
        // No login account is linked to this employee yet.
        QCOMPARE(f.value(QStringLiteral("tiene_acceso")), QJsonValue(false));
        QCOMPARE(f.value(QStringLiteral("ciudad")).toString(), QStringLiteral("Medellín"));
        // The owner's list carries a stats object; derechos shows that a summary-only role gets
        // none.
        QVERIFY(l.json.value(QStringLiteral("stats")).isObject());
    }

    void validaciones_data()
    {
        // Each row changes one key of an otherwise valid body and names the expected status: 400
        // for bad or missing fields, 404 for a branch id that is not found, and 403 for another
        // business.
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QJsonValue>("valor");
        QTest::addColumn<int>("status");
        QTest::newRow("nombres en blanco") << "nombres" << QJsonValue(QStringLiteral("   ")) << 400;
        QTest::newRow("sin apellidos") << "apellidos" << QJsonValue() << 400;
        QTest::newRow("sin documento") << "numero_documento" << QJsonValue(QString()) << 400;
        QTest::newRow("tipo de documento raro") << "tipo_documento" << QJsonValue(QStringLiteral("XX")) << 400;
        QTest::newRow("contrato raro") << "tipo_contrato" << QJsonValue(QStringLiteral("eterno")) << 400;
        QTest::newRow("salario negativo") << "salario_base" << QJsonValue(-5) << 400;
        QTest::newRow("fecha inválida") << "fecha_ingreso" << QJsonValue(QStringLiteral("2026-02-31")) << 400;
        QTest::newRow("sede ajena") << "id_sede" << QJsonValue(999999) << 404;
        QTest::newRow("otro negocio") << "id_negocio" << QJsonValue(0) << 403;
    }

    void validaciones()
    {
        QFETCH(QString, clave);
        QFETCH(QJsonValue, valor);
        QFETCH(int, status);
        QJsonObject b = cuerpo(a_.idNegocio, QStringLiteral("Val"), QStringLiteral("Idación"), QStringLiteral("V-1"));
        // The data rows cannot know b_'s id, so the row's 0 is replaced here; a_'s token then
        // posts a body naming b_'s business.
        if (clave == QStringLiteral("id_negocio"))
            valor = b_.idNegocio;
        // An undefined value removes the key; any other value, null included, replaces it.
        if (valor.isUndefined())
            b.remove(clave);
        else
            b.insert(clave, valor);
        const RespuestaHttp r = http_->post(QStringLiteral("/api/empleados/"), b, a_.access);
        QCOMPARE(r.status, status);
        // Every refusal carries a non-empty message.
        QVERIFY(!r.json.value(QStringLiteral("message")).toString().isEmpty());
        // All rows share document V-1, so this proves that the refused request stored nothing.
        QVERIFY(!srv_->db().valor(QStringLiteral("SELECT 1 FROM empleados WHERE numero_documento = 'V-1'")).isValid());
    }

    void documentoUnicoPorNegocio()
    {
        QVERIFY(crear(cuerpo(a_.idNegocio, QStringLiteral("Uno"), QStringLiteral("Doc"), QStringLiteral("2002"))) > 0);
        const RespuestaHttp r = http_->post(QStringLiteral("/api/empleados/"),
                                            cuerpo(a_.idNegocio, QStringLiteral("Dos"), QStringLiteral("Doc"), QStringLiteral("2002")), a_.access);
        // The same document in the same business gives 409, and the message names the document.
        QCOMPARE(r.status, 409);
        QCOMPARE(r.json.value(QStringLiteral("message")).toString(), QStringLiteral("Ya existe un empleado con el documento 2002"));
        // Another business may register the same document.
        const RespuestaHttp o = http_->post(QStringLiteral("/api/empleados/"),
                                            cuerpo(b_.idNegocio, QStringLiteral("Tres"), QStringLiteral("Doc"), QStringLiteral("2002")), b_.access);
        // The uniqueness rule is per business, so b_ registers the same document with 201.
        QCOMPARE(o.status, 201);
    }

    void actualizarConservaDocumento()
    {
        const qint64 id = crear(cuerpo(a_.idNegocio, QStringLiteral("Pedro"), QStringLiteral("Pérez"), QStringLiteral("3003")));
        // The update body sends a different document, 9999. The response still shows 3003, so an
        // update keeps the stored document.
        QJsonObject b = cuerpo(a_.idNegocio, QStringLiteral("Pedro José"), QStringLiteral("Pérez"), QStringLiteral("9999"));
        b.insert(QStringLiteral("id_empleado"), id);
        b.insert(QStringLiteral("cargo"), QStringLiteral("Cajero"));
        // With id_empleado in the body, the same POST route updates instead of creating, and it
        // answers 200 with the saved row under "data".
        const RespuestaHttp r = http_->post(QStringLiteral("/api/empleados/"), b, a_.access);
        QCOMPARE(r.status, 200);
        const QJsonObject f = r.json.value(QStringLiteral("data")).toObject();
        QCOMPARE(f.value(QStringLiteral("nombre_completo")).toString(), QStringLiteral("Pedro José Pérez"));
        QCOMPARE(f.value(QStringLiteral("numero_documento")).toString(), QStringLiteral("3003"));
        QCOMPARE(f.value(QStringLiteral("cargo")).toString(), QStringLiteral("Cajero"));
        // The update adds exactly one EDITAR audit row.
        QCOMPARE(auditorias(QStringLiteral("EDITAR"), id), 1);
        // The new name is searchable at once, the old one no more.
        QCOMPARE(nombres(http_->get(lista(a_, QStringLiteral("&search=jos")), a_.access)), QStringList{QStringLiteral("Pedro José Pérez")});
        // The terms pair the old cargo with the name. With the cargo now Cajero nothing matches,
        // so search follows the saved values, not the created ones.
        QCOMPARE(nombres(http_->get(lista(a_, QStringLiteral("&search=Auxil+pedro")), a_.access)), QStringList{});
        // Search also covers cargo, in any letter case.
        QCOMPARE(nombres(http_->get(lista(a_, QStringLiteral("&search=CAJ")), a_.access)), QStringList{QStringLiteral("Pedro José Pérez")});
    }

    void aislamiento()
    {
        const qint64 id = crear(cuerpo(a_.idNegocio, QStringLiteral("Privado"), QStringLiteral("A"), QStringLiteral("4004")));
        // b_'s token on a_'s list is refused with 403. The requests below, made by b_ on a_'s
        // employee id, answer 404 as if the id did not exist.
        QCOMPARE(http_->get(lista(a_), b_.access).status, 403);
        QJsonObject b = cuerpo(b_.idNegocio, QStringLiteral("Intruso"), QStringLiteral("B"), QStringLiteral("4004"));
        b.insert(QStringLiteral("id_empleado"), id);
        // An update that names b_'s business but carries a_'s employee id is not applied to that
        // employee.
        QCOMPARE(http_->post(QStringLiteral("/api/empleados/"), b, b_.access).status, 404);
        QCOMPARE(http_->del(QStringLiteral("/api/empleados/%1").arg(id), b_.access).status, 404);
        QCOMPARE(http_->get(QStringLiteral("/api/empleados/%1/eliminable").arg(id), b_.access).status, 404);
        // No token gives 401.
        QCOMPARE(http_->get(lista(a_), QString()).status, 401);
        // b_'s own list never shows a_'s employee.
        for (const QString &n : nombres(http_->get(lista(b_), b_.access)))
            QVERIFY(n != QStringLiteral("Privado A"));
    }

    void listaFiltrosYOrden()
    {
        ClienteHttp &h = *http_;
        // A fresh business, so counts and order are not disturbed by rows made in other tests.
        const NegocioPrueba n = registrarNegocio(h, QStringLiteral("ordenemp"));
        QVERIFY(n.idNegocio > 0);
        for (int i = 0; i < 23; ++i) {
            // Zero-padded numbers keep name order equal to index order: Persona00 to Persona22.
            QJsonObject b = cuerpo(n.idNegocio, QStringLiteral("Persona%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Lista"),
                                   QStringLiteral("L%1").arg(i));
            // Salaries rise by 1000 per index, from 1000000 to 1022000.
            b.insert(QStringLiteral("salario_base"), 1000000.0 + i * 1000);
            // Persona05 is the only retired row.
            if (i == 5)
                b.insert(QStringLiteral("estado_laboral"), QStringLiteral("retirado"));
            QCOMPARE(h.post(QStringLiteral("/api/empleados/"), b, n.access).status, 201);
        }
        // 23 created plus the administrator's own record from the sign-up.
        RespuestaHttp r = h.get(lista(n, QStringLiteral("&sort_by=SALARIO&order=desc&estado=TODOS")), n.access);
        QCOMPARE(r.status, 200);
        // 24 rows at 20 per page gives 2 pages.
        QCOMPARE(r.json.value(QStringLiteral("total")).toInteger(), 24);
        QCOMPARE(r.json.value(QStringLiteral("total_pages")).toInteger(), 2);
        // The search without estado still puts the highest salary first: Persona22, at 1022000.
        QCOMPARE(h.get(lista(n, QStringLiteral("&search=persona&sort_by=SALARIO&order=desc")), n.access).json
                     .value(QStringLiteral("empleados")).toArray().first().toObject().value(QStringLiteral("nombre_completo")).toString(),
                 QStringLiteral("Persona22 Lista"));
        const QJsonObject stats = r.json.value(QStringLiteral("stats")).toObject();
        QCOMPARE(stats.value(QStringLiteral("total_registros")).toInteger(), 24);
        // 24 records minus the retired Persona05 gives 23 active, and all 24 count as new this
        // month.
        QCOMPARE(stats.value(QStringLiteral("activos")).toInteger(), 23);
        QCOMPARE(stats.value(QStringLiteral("nuevos_mes")).toInteger(), 24);

        // Page 2 of 24 rows holds the last 4, and in ascending name order Persona22 is last.
        r = h.get(QStringLiteral("/api/empleados/%1?page=2&limit=20&sort_by=NOMBRE&order=asc").arg(n.idNegocio), n.access);
        QCOMPARE(r.json.value(QStringLiteral("empleados")).toArray().size(), 4);
        QCOMPARE(nombres(r).last(), QStringLiteral("Persona22 Lista"));

        r = h.get(lista(n, QStringLiteral("&estado=INACTIVOS")), n.access);
        // INACTIVOS returns only the retired row, with activo false.
        QCOMPARE(nombres(r), QStringList{QStringLiteral("Persona05 Lista")});
        QCOMPARE(r.json.value(QStringLiteral("empleados")).toArray().first().toObject().value(QStringLiteral("activo")), QJsonValue(false));
        r = h.get(lista(n, QStringLiteral("&estado=ACTIVOS&search=persona0")), n.access);
        // Persona00 to Persona09 are ten rows; without the retired Persona05, 9 remain.
        QCOMPARE(r.json.value(QStringLiteral("total")).toInteger(), 9);
        // An unknown estado is refused with 400, unlike an unknown sort key.
        QCOMPARE(h.get(lista(n, QStringLiteral("&estado=RAROS")), n.access).status, 400);
        // An unknown sort key falls back to the name; the query never reaches the SQL text.
        QCOMPARE(h.get(lista(n, QStringLiteral("&sort_by=salario_base;DROP")), n.access).status, 200);
        // The administrator's sign-up record is found too (indexed on its first search).
        const QString admin = n.usuario.value(QStringLiteral("nombre_completo")).toString().section(QLatin1Char(' '), 0, 0);
        QVERIFY(!admin.isEmpty());
        // The search must find at least the administrator's own record.
        QVERIFY(h.get(lista(n, QStringLiteral("&search=") + admin), n.access).json.value(QStringLiteral("total")).toInteger() >= 1);
    }

    void eliminarODesactivar()
    {
        // Without an account: deleted.
        const qint64 libre = crear(cuerpo(a_.idNegocio, QStringLiteral("Sin"), QStringLiteral("Cuenta"), QStringLiteral("5005")));
        // The check run before deleting: an employee with no account and no other records can be
        // deleted and is not locked, and the answer carries the display name.
        RespuestaHttp e = http_->get(QStringLiteral("/api/empleados/%1/eliminable").arg(libre), a_.access);
        QCOMPARE(e.status, 200);
        QCOMPARE(e.json.value(QStringLiteral("puede_eliminar")), QJsonValue(true));
        QCOMPARE(e.json.value(QStringLiteral("bloqueado")), QJsonValue(false));
        QCOMPARE(e.json.value(QStringLiteral("nombre")).toString(), QStringLiteral("Sin Cuenta"));
        RespuestaHttp d = http_->del(QStringLiteral("/api/empleados/%1").arg(libre), a_.access);
        QCOMPARE(d.status, 200);
        // With nothing linked, delete removes the row and answers eliminado.
        QCOMPARE(d.json.value(QStringLiteral("eliminado")), QJsonValue(true));
        QCOMPARE(d.json.value(QStringLiteral("message")).toString(), QStringLiteral("Empleado eliminado"));
        // The row is gone from the table, and exactly one ELIMINAR audit row exists.
        QVERIFY(!srv_->db().valor(QStringLiteral("SELECT 1 FROM empleados WHERE id_empleado = :e"), {{":e", libre}}).isValid());
        QCOMPARE(auditorias(QStringLiteral("ELIMINAR"), libre), 1);

        // With an account: deactivated, then reactivated by saving it as active.
        const qint64 id = crear(cuerpo(a_.idNegocio, QStringLiteral("Con"), QStringLiteral("Cuenta"), QStringLiteral("6006")));
        qint64 idRol = 0;
        // Keeps the id of the last role in a_'s role list; any existing role serves to create the
        // account.
        for (const QJsonValue &r : http_->get(QStringLiteral("/api/roles/%1").arg(a_.idNegocio), a_.access).json.value(QStringLiteral("roles")).toArray())
            idRol = r.toObject().value(QStringLiteral("id_rol")).toInteger();
        const RespuestaHttp u = http_->post(QStringLiteral("/api/usuarios/"),
                                            {{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("username"), QStringLiteral("con.cuenta")},
                                             {QStringLiteral("password"), QStringLiteral("clave-cuenta-1")},
                                             {QStringLiteral("nombre_completo"), QStringLiteral("Con Cuenta")},
                                             {QStringLiteral("id_rol"), idRol}, {QStringLiteral("id_empleado"), id}},
                                            a_.access);
        QCOMPARE(u.status, 201);
        e = http_->get(QStringLiteral("/api/empleados/%1/eliminable").arg(id), a_.access);
        QCOMPARE(e.json.value(QStringLiteral("puede_eliminar")), QJsonValue(false));
        QCOMPARE(e.json.value(QStringLiteral("bloqueado")), QJsonValue(false));
        // Because a login account points at the employee, delete answers 200 with desactivado
        // instead of removing the row.
        d = http_->del(QStringLiteral("/api/empleados/%1").arg(id), a_.access);
        QCOMPARE(d.status, 200);
        QCOMPARE(d.json.value(QStringLiteral("desactivado")), QJsonValue(true));
        QCOMPARE(d.json.value(QStringLiteral("message")).toString(), QStringLiteral("Empleado desactivado"));
        RespuestaHttp l = http_->get(lista(a_, QStringLiteral("&search=6006")), a_.access);
        QJsonObject f = l.json.value(QStringLiteral("empleados")).toArray().first().toObject();
        QCOMPARE(f.value(QStringLiteral("activo")), QJsonValue(false));
        // Deactivation sets estado_laboral to retirado and activo to false, while the account link
        // stays.
        QCOMPARE(f.value(QStringLiteral("estado_laboral")).toString(), QStringLiteral("retirado"));
        QCOMPARE(f.value(QStringLiteral("tiene_acceso")), QJsonValue(true));
        e = http_->get(QStringLiteral("/api/empleados/%1/eliminable").arg(id), a_.access);
        // Once deactivated, the record is reported as locked.
        QCOMPARE(e.json.value(QStringLiteral("bloqueado")), QJsonValue(true));

        // The list row is used as the update body; posting it back with estado_laboral set to
        // activo answers 200 and makes the employee active again.
        QJsonObject b = f;
        b.insert(QStringLiteral("estado_laboral"), QStringLiteral("activo"));
        QCOMPARE(http_->post(QStringLiteral("/api/empleados/"), b, a_.access).status, 200);
        f = http_->get(lista(a_, QStringLiteral("&search=6006")), a_.access).json.value(QStringLiteral("empleados")).toArray().first().toObject();
        QCOMPARE(f.value(QStringLiteral("activo")), QJsonValue(true));

        // With a payslip and no account: the question already says it will be deactivated, and it is.
        const qint64 pagado = crear(cuerpo(a_.idNegocio, QStringLiteral("Con"), QStringLiteral("Nomina"), QStringLiteral("8008")));
        // A payroll run that includes this employee leaves records in its name, which keep it from
        // being deleted even without an account.
        const RespuestaHttp liq = http_->post(QStringLiteral("/api/nomina/%1/liquidar").arg(a_.idNegocio),
                                              {{QStringLiteral("anio"), 2026}, {QStringLiteral("mes"), 3}, {QStringLiteral("dias_default"), 30},
                                               {QStringLiteral("empleados"), QJsonArray{QJsonObject{{QStringLiteral("id_empleado"), pagado},
                                                                                                    {QStringLiteral("dias"), 30}}}}},
                                              a_.access);
        // Either 200 or 201 is accepted from the payroll run, and the body is printed on failure.
        QVERIFY2(liq.status == 200 || liq.status == 201, liq.cuerpo.constData());
        e = http_->get(QStringLiteral("/api/empleados/%1/eliminable").arg(pagado), a_.access);
        QCOMPARE(e.json.value(QStringLiteral("puede_eliminar")), QJsonValue(false));
        QCOMPARE(e.json.value(QStringLiteral("bloqueado")), QJsonValue(false));
        // Here eliminable already explains why the delete will deactivate instead.
        QCOMPARE(e.json.value(QStringLiteral("motivo")).toString(), QStringLiteral("Tiene comprobantes de nómina u otros registros a su nombre"));
        d = http_->del(QStringLiteral("/api/empleados/%1").arg(pagado), a_.access);
        QCOMPARE(d.status, 200);
        QCOMPARE(d.json.value(QStringLiteral("desactivado")), QJsonValue(true));

        // The administrator's own employee record is locked.
        const qint64 propio = srv_->db().valor(QStringLiteral("SELECT id_empleado FROM usuarios WHERE id_usuario = :u"), {{":u", a_.idUsuario}}).toLongLong();
        QVERIFY(propio > 0);
        e = http_->get(QStringLiteral("/api/empleados/%1/eliminable").arg(propio), a_.access);
        QCOMPARE(e.json.value(QStringLiteral("bloqueado")), QJsonValue(true));
        // A delete on this locked record is refused with 422 rather than deactivating it.
        QCOMPARE(http_->del(QStringLiteral("/api/empleados/%1").arg(propio), a_.access).status, 422);
    }

    void derechos()
    {
        // An extra user of a_ whose only right is viewing staff.
        const NegocioPrueba lector = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("lector.emp"), QStringLiteral("Lector"),
                                                        matrizPermisos({{"EMPLEADOS", {"ver"}}}));
        // And one whose only right lies outside staff.
        const NegocioPrueba mesero = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("mesero.emp"), QStringLiteral("Mesero"),
                                                        matrizPermisos({{"SALON", {"ver"}}}));
        QVERIFY(!lector.access.isEmpty() && !mesero.access.isEmpty());
        const qint64 id = crear(cuerpo(a_.idNegocio, QStringLiteral("Der"), QStringLiteral("Echos"), QStringLiteral("7007")));
        // The view right can list but cannot create, update or delete; each of these answers 403.
        QCOMPARE(http_->get(lista(a_), lector.access).status, 200);
        QCOMPARE(http_->post(QStringLiteral("/api/empleados/"), cuerpo(a_.idNegocio, QStringLiteral("No"), QStringLiteral("Puede"), QStringLiteral("7008")),
                             lector.access).status, 403);
        QJsonObject b = cuerpo(a_.idNegocio, QStringLiteral("Der"), QStringLiteral("Echos"), QStringLiteral("7007"));
        b.insert(QStringLiteral("id_empleado"), id);
        QCOMPARE(http_->post(QStringLiteral("/api/empleados/"), b, lector.access).status, 403);
        QCOMPARE(http_->del(QStringLiteral("/api/empleados/%1").arg(id), lector.access).status, 403);
        // Other users of the business read the pickers' summary: no salary, no figures.
        const RespuestaHttp r = http_->get(lista(a_, QStringLiteral("&estado=ACTIVOS&search=7007")), mesero.access);
        QCOMPARE(r.status, 200);
        const QJsonObject f = r.json.value(QStringLiteral("empleados")).toArray().first().toObject();
        QCOMPARE(f.value(QStringLiteral("nombre_completo")).toString(), QStringLiteral("Der Echos"));
        QVERIFY(!f.contains(QStringLiteral("salario_base")));
        QVERIFY(!r.json.contains(QStringLiteral("stats")));
    }

    // A role that reads only the summary cannot order it by what the summary leaves out (the
    // order would rank the hidden salaries); the staff and payroll rights can.
    void ordenPorDatoOculto_data()
    {
        QTest::addColumn<QString>("permiso");
        QTest::addColumn<QString>("orden");
        QTest::addColumn<int>("status");
        QTest::newRow("resumen: salario") << "SALON" << "SALARIO" << 403;
        QTest::newRow("resumen: salario en minúsculas") << "SALON" << "salario" << 403;
        QTest::newRow("resumen: documento") << "SALON" << "DOCUMENTO" << 403;
        QTest::newRow("resumen: nombre") << "SALON" << "NOMBRE" << 200;
        QTest::newRow("resumen: cargo") << "SALON" << "CARGO" << 200;
        QTest::newRow("empleados: salario") << "EMPLEADOS" << "SALARIO" << 200;
        QTest::newRow("nómina: salario") << "NOMINA" << "SALARIO" << 200;
    }

    void ordenPorDatoOculto()
    {
        QFETCH(QString, permiso);
        QFETCH(QString, orden);
        QFETCH(int, status);
        // A static counter gives each data row its own username, because the function runs again
        // for each row and the users stay in the same business.
        static int cuenta = 0;
        const QString nombre = QStringLiteral("orden%1").arg(++cuenta);
        // The rights object holds only the "ver" action for the row's module.
        const NegocioPrueba quien = crearUsuarioConRol(*srv_, *http_, a_, nombre, QStringLiteral("Rol ") + nombre,
                                                       QJsonObject{{permiso, QJsonArray{QStringLiteral("ver")}}});
        QVERIFY(!quien.access.isEmpty());
        // The sort key is checked whatever its letter case: "salario" is refused just like
        // "SALARIO".
        const RespuestaHttp r = http_->get(lista(a_, QStringLiteral("&sort_by=%1&order=desc").arg(orden)), quien.access);
        QCOMPARE(r.status, status);
        // A refusal must carry this exact message.
        if (status == 403)
            QCOMPARE(mensajeDe(r), QStringLiteral("No puedes ordenar la lista por un dato que tu rol no puede ver"));
    }

    // Saving an employee carries its branch and supernumerary flag onto its login account in the
    // same write: the account's next request (session record and branch binding) follows, though
    // it was signed in and resolved before. The account was made for the employee, so it starts
    // with the employee's values.
    void cuentaSigueAlEmpleado_data()
    {
        QTest::addColumn<QString>("antes");        // the employee's branch when the account is made
        QTest::addColumn<bool>("antesSup");
        QTest::addColumn<QString>("despues");      // the branch saved: a name, "" none, "-" keys left out
        QTest::addColumn<bool>("despuesSup");
        QTest::addColumn<QString>("sedeCuenta");   // the account's branch afterwards
        QTest::addColumn<bool>("supCuenta");
        // Each row: the employee's branch and flag when the account is made, what the update
        // sends, and the branch and flag the account must end with.
        QTest::newRow("movido a otra sede") << "principal" << false << "norte" << false << "norte" << false;
        QTest::newRow("marcado supernumerario") << "norte" << false << "norte" << true << "norte" << true;
        QTest::newRow("desmarcado") << "norte" << true << "norte" << false << "norte" << false;
        QTest::newRow("movido y marcado") << "principal" << false << "norte" << true << "norte" << true;
        QTest::newRow("sede quitada: la principal") << "norte" << false << "" << false << "principal" << false;
        QTest::newRow("sin sede al crear, luego una") << "" << false << "norte" << false << "norte" << false;
        QTest::newRow("sin las claves: igual") << "norte" << true << "-" << false << "norte" << true;
        QTest::newRow("mismos valores") << "norte" << false << "norte" << false << "norte" << false;
    }
    void cuentaSigueAlEmpleado()
    {
        QFETCH(QString, antes);
        QFETCH(bool, antesSup);
        QFETCH(QString, despues);
        QFETCH(bool, despuesSup);
        QFETCH(QString, sedeCuenta);
        QFETCH(bool, supCuenta);
        prepararSedes();
        QJsonObject b;
        // Creates the employee with the "antes" branch and flag, plus a linked account that is
        // already signed in; b receives the employee body with its id and no branch keys.
        const auto [id, u] = empleadoConCuenta(antes, antesSup, &b);
        QVERIFY(id > 0 && !u.access.isEmpty());

        // Made for the employee: its branch (none: the main one) and its flag.
        QJsonObject s = sesion(u);
        // An employee made without a branch gives its account the main branch.
        QCOMPARE(s.value(QStringLiteral("id_sede")).toInteger(), antes.isEmpty() ? principal_ : sedeDe(antes));
        QCOMPARE(s.value(QStringLiteral("es_supernumerario")), QJsonValue(antesSup));
        // Read after the account exists, so only the save below can change it.
        const qint64 version = versionAccesos();

        // The update is sent with a_'s token. With despues "-" the body has no branch keys, and
        // the account keeps its values.
        QCOMPARE(http_->post(QStringLiteral("/api/empleados/"), conSede(b, despues, despuesSup), a_.access).status, 200);
        // Only a change reaches the account (and drops the signed-in callers kept in memory).
        const bool cambia = sedeCuenta != (antes.isEmpty() ? QStringLiteral("principal") : antes) || supCuenta != antesSup;
        QCOMPARE(versionAccesos() != version, cambia);
        // Right after the save the account row already holds the expected branch id.
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT id_sede FROM usuarios WHERE id_usuario = :u"), {{":u", u.idUsuario}}).toLongLong(),
                 sedeDe(sedeCuenta));

        // A new verify with the token obtained before the save already shows the new branch and
        // flag.
        s = sesion(u);
        QCOMPARE(s.value(QStringLiteral("id_sede")).toInteger(), sedeDe(sedeCuenta));
        QCOMPARE(s.value(QStringLiteral("es_supernumerario")), QJsonValue(supCuenta));
        // A supernumerary account may adjust at both branches; any other account only at its own.
        // For example, "movido a otra sede" expects 403 at principal and 201 at norte.
        for (const QString &sede : {QStringLiteral("principal"), QStringLiteral("norte")})
            QCOMPARE(ajuste(u, sedeDe(sede)), supCuenta || sede == sedeCuenta ? 201 : 403);
    }

    // Accounts left out of step by earlier saves are brought in line by the schema update: they
    // take the employee's branch and flag; an employee without a branch leaves the account's own.
    void cuentasDesalineadasSeCorrigen()
    {
        prepararSedes();
        QJsonObject b1, b2;
        // u1's employee is at norte and supernumerary; u2's has no branch and is not
        // supernumerary.
        const auto [conSede_, u1] = empleadoConCuenta(QStringLiteral("norte"), true, &b1);
        const auto [sinSede, u2] = empleadoConCuenta(QString(), false, &b2);
        QVERIFY(conSede_ > 0 && sinSede > 0);
        BaseDatos &db = srv_->db();
        // Forces u1's account out of line: main branch, flag off.
        db.ejecutar(QStringLiteral("UPDATE usuarios SET id_sede = :s, es_supernumerario = 0 WHERE id_usuario = :u"),
                    {{":s", principal_}, {":u", u1.idUsuario}});
        // And u2's: north branch, flag on.
        db.ejecutar(QStringLiteral("UPDATE usuarios SET id_sede = :s, es_supernumerario = 1 WHERE id_usuario = :u"),
                    {{":s", norte_}, {":u", u2.idUsuario}});
        // Shows that the misalignment takes effect: u1 is refused at norte.
        QCOMPARE(ajuste(u1, norte_), 403);
        // Removing the record of that schema version lets migrar apply it again, and the
        // realignment under test runs there.
        db.ejecutar(QStringLiteral("DELETE FROM esquema_version WHERE version = 958"), {});
        db.migrar();

        // Reads one account's branch and flag; the dereference expects the row to exist.
        const auto cuenta = [&](qint64 idUsuario) {
            return *db.fila(QStringLiteral("SELECT id_sede, es_supernumerario FROM usuarios WHERE id_usuario = :u"), {{":u", idUsuario}});
        };
        // u1 takes its employee's branch, norte.
        QCOMPARE(cuenta(u1.idUsuario).value(QStringLiteral("id_sede")).toVariant().toLongLong(), norte_);
        // And its employee's flag, 1.
        QCOMPARE(cuenta(u1.idUsuario).value(QStringLiteral("es_supernumerario")).toVariant().toLongLong(), 1);
        // u2's employee has no branch, so the account keeps its own norte.
        QCOMPARE(cuenta(u2.idUsuario).value(QStringLiteral("id_sede")).toVariant().toLongLong(), norte_);
        // But its flag follows the employee, back to 0.
        QCOMPARE(cuenta(u2.idUsuario).value(QStringLiteral("es_supernumerario")).toVariant().toLongLong(), 0);
        // u1's session, from the token obtained earlier, shows the restored flag.
        QCOMPARE(sesion(u1).value(QStringLiteral("es_supernumerario")), QJsonValue(true));
        // As a supernumerary again, u1 may adjust at principal.
        QCOMPARE(ajuste(u1, principal_), 201);
        // u2, bound to norte without the flag, is refused at principal.
        QCOMPARE(ajuste(u2, principal_), 403);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Runs the suite through ejecutarEnCadaMotor, once for each available database engine, and
    // returns its exit code.
    return ejecutarEnCadaMotor<PruebaEmpleados>(argc, argv);
}

#include "tst_empleados.moc"
