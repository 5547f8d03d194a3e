// The service catalogue over real HTTP: create, read, the paged catalogue with its search, filters
// and sorts, partial updates and reactivation, delete-or-deactivate, categories, the supply recipe
// and the modifier groups and options of a dish. Runs on SQLite, and again on PostgreSQL when
// available.
#include "productos_prueba.h"
#include "servicios_prueba.h"
#include "suite_servidor.h"
#include "ventas_prueba.h"

#include <QJsonArray>
#include <QtTest>

// Each slot talks to the server through http_, with the tokens of a_ and b_ that iniciar registers
// in initTestCase. QtTest runs the slots in the order they are declared, against one database, so
// rows left by one slot are still there in the next. That is why rechazos compares counts taken
// before and after instead of absolute ones, and why catalogo and categorias register a business
// of their own.
class PruebaServicios : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // Set in initTestCase. The recipes in eliminar, receta, modificadores and
    // insumosAlVenderYDevolver all use it. Receta reads its cost of 1500 back as
    // costo_neto_vigente, and insumosAlVenderYDevolver checks that its stock never moves, because
    // there it is a supply that is not discounted.
    qint64 producto_ = 0;     // a supply of a_: last net cost $ 1.500
    // Belongs to b_. It is used only to show that a recipe of a_ cannot name it.
    qint64 productoB_ = 0;    // a product of b_

    QString ruta(const QString &r, qint64 id) { return r.arg(id); }
    // Always creates as a_ and passes a new claveNueva() on each call. It returns the whole
    // response so that callers can check the status and the message, not only the record.
    RespuestaHttp crear(const QJsonObject &cuerpo) { return http_->post(QStringLiteral("/api/servicios/"), cuerpo, a_.access, claveNueva()); }
    // The query goes into the URL exactly as given, so callers must encode it themselves (for
    // example MASAJE%20rel). A refused page only logs a warning and returns the response body's
    // object, so the comparisons that follow are what fail, and the log shows why.
    QJsonObject pagina(const NegocioPrueba &n, const QString &query)
    {
        const RespuestaHttp r = http_->get(QStringLiteral("/api/servicios/catalogo/%1?%2").arg(n.idNegocio).arg(query), n.access);
        if (r.status != 200)
            qWarning() << "page refused" << r.status << r.cuerpo;
        return r.json;
    }
    // Keeps the items' order, which is what the sort and order checks compare. The same helper
    // reads services, categories, groups and options. An item without a nombre gives an empty
    // string.
    static QStringList nombres(const QJsonArray &items)
    {
        QStringList l;
        for (const QJsonValue &v : items)
            l << v.toObject().value(QStringLiteral("nombre")).toString();
        return l;
    }
    // Returns the id nested under categoria, or 0 when the answer lacks it, since toInteger of a
    // missing value is 0. Callers check that it is > 0. Posting a name that already exists gives
    // back the existing id (see categorias).
    qint64 categoria(const NegocioPrueba &n, const QString &nombre)
    {
        const RespuestaHttp r = http_->post(QStringLiteral("/api/servicios/categorias"),
                                            {{QStringLiteral("id_negocio"), n.idNegocio}, {QStringLiteral("nombre"), nombre}}, n.access);
        return r.json.value(QStringLiteral("categoria")).toObject().value(QStringLiteral("id_categoria")).toInteger();
    }
    // Only 201 counts as created. Anything else logs the status and body and returns 0, which the
    // callers' > 0 checks catch.
    qint64 estacion(const NegocioPrueba &n, const QString &nombre)
    {
        const RespuestaHttp r = http_->post(QStringLiteral("/api/salon/estaciones"),
                                            {{QStringLiteral("id_negocio"), n.idNegocio}, {QStringLiteral("nombre"), nombre}}, n.access);
        if (r.status != 201)
            qWarning() << "station refused" << r.status << r.cuerpo;
        return r.json.value(QStringLiteral("id_estacion")).toInteger();
    }
    // With inactivos false this is the list a table account reads. With true it also lists
    // inactive groups and options, as the editor sees them. It always uses a_'s token.
    QJsonArray grupos(qint64 servicio, bool inactivos)
    {
        const RespuestaHttp r = http_->get(QStringLiteral("/api/servicios/%1/modificadores%2").arg(servicio).arg(inactivos ? "?incluir_inactivos=1" : ""),
                                           a_.access);
        return r.json.value(QStringLiteral("grupos")).toArray();
    }
    // Builds one line of a recipe. By default the line is required and discounted from stock when
    // the service is sold.
    QJsonObject insumo(qint64 producto, double cantidad, bool opcional = false, bool descontar = true)
    {
        return {{QStringLiteral("id_producto"), producto}, {QStringLiteral("cantidad"), cantidad}, {QStringLiteral("opcional"), opcional},
                {QStringLiteral("descontar_al_vender"), descontar}};
    }

private slots:
    void initTestCase()
    {
        iniciar({{QStringLiteral("srva")}, {QStringLiteral("srvb")}});
        // The ultimo_costo_neto of 1500 given here is the figure receta later expects as the
        // current net cost of this product.
        producto_ = sembrarProducto(*http_, a_, cuerpoProducto(QStringLiteral("Shampoo 1L"), 20000, {{QStringLiteral("ultimo_costo_neto"), 1500}}));
        productoB_ = sembrarProducto(*http_, b_, cuerpoProducto(QStringLiteral("Ajeno"), 1000));
        QVERIFY(producto_ > 0 && productoB_ > 0);
    }

    // A full editor body comes back as the record, with its code, money in pesos and nulls kept.
    void crearYLeer()
    {
        const qint64 cat = categoria(a_, QStringLiteral("Peluquería"));
        QVERIFY(cat > 0);
        const qint64 est = estacion(a_, QStringLiteral("Parrilla"));
        QVERIFY(est > 0);
        // The padded name and the price with 50 cents check, further down, that the name is
        // trimmed and that the cents are kept.
        const RespuestaHttp r = crear(cuerpoServicio(QStringLiteral("  Corte de cabello  "), 35000.5,
                                                     {{QStringLiteral("id_categoria"), cat},
                                                      {QStringLiteral("modalidad_cobro"), QStringLiteral("por_hora")},
                                                      {QStringLiteral("unidad_cobro"), QStringLiteral("hora")},
                                                      {QStringLiteral("precio_minimo"), 30000},
                                                      {QStringLiteral("costo_mano_obra"), 12000},
                                                      {QStringLiteral("duracion_estimada_min"), 45},
                                                      {QStringLiteral("requiere_agenda"), true},
                                                      {QStringLiteral("concepto_retencion_default"), QStringLiteral("servicios_generales")},
                                                      {QStringLiteral("id_estacion"), est}}));
        QCOMPARE(r.status, 201);
        QCOMPARE(r.json.value(QStringLiteral("success")), QJsonValue(true));
        const QJsonObject s = r.json.value(QStringLiteral("servicio")).toObject();
        // The body carries no code, so the SRV- code must come from the server. The catalogue test
        // relies on it when it searches for "srv".
        QVERIFY(s.value(QStringLiteral("codigo_comercial")).toString().startsWith(QStringLiteral("SRV-")));
        QCOMPARE(s.value(QStringLiteral("nombre")).toString(), QStringLiteral("Corte de cabello"));
        QCOMPARE(s.value(QStringLiteral("precio_venta")).toDouble(), 35000.5);
        QCOMPARE(s.value(QStringLiteral("precio_minimo")).toDouble(), 30000.0);
        QCOMPARE(s.value(QStringLiteral("costo_mano_obra")).toDouble(), 12000.0);
        // Figures the body leaves out come back as null, not as 0. Flags left out come back false,
        // as requiere_orden shows.
        QVERIFY(s.value(QStringLiteral("costo_indirecto")).isNull());
        QCOMPARE(s.value(QStringLiteral("id_categoria")).toInteger(), cat);
        QCOMPARE(s.value(QStringLiteral("nombre_categoria")).toString(), QStringLiteral("Peluquería"));
        QCOMPARE(s.value(QStringLiteral("requiere_agenda")), QJsonValue(true));
        QCOMPARE(s.value(QStringLiteral("requiere_orden")), QJsonValue(false));
        QCOMPARE(s.value(QStringLiteral("activo")), QJsonValue(true));
        QCOMPARE(s.value(QStringLiteral("id_estacion")).toInteger(), est);

        // The whole list and the selling catalogue carry it too.
        const RespuestaHttp l = http_->get(QStringLiteral("/api/servicios/%1").arg(a_.idNegocio), a_.access);
        QCOMPARE(l.status, 200);
        QVERIFY(nombres(QJsonDocument::fromJson(l.cuerpo).array()).contains(QStringLiteral("Corte de cabello")));
        const RespuestaHttp cat2 = http_->get(QStringLiteral("/api/catalogo/%1?incluir=servicio").arg(a_.idNegocio), a_.access);
        QVERIFY(nombres(QJsonDocument::fromJson(cat2.cuerpo).array()).contains(QStringLiteral("Corte de cabello")));
    }

    // Each row overrides one field of an otherwise valid body, and gives the expected status and a
    // fragment of the expected message.
    void rechazos_data()
    {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("sin nombre") << QJsonObject{{QStringLiteral("nombre"), QStringLiteral("  ")}} << 400 << "nombre del servicio";
        QTest::newRow("sin precio") << QJsonObject{{QStringLiteral("precio_venta"), QJsonValue::Null}} << 400 << "precio de venta es obligatorio";
        QTest::newRow("precio negativo") << QJsonObject{{QStringLiteral("precio_venta"), -1}} << 400 << "no puede ser negativo";
        // 10001 is one peso above the price of 10000 that rechazos gives its base body.
        QTest::newRow("mínimo sobre el precio") << QJsonObject{{QStringLiteral("precio_minimo"), 10001}} << 400 << "precio mínimo no puede ser mayor";
        QTest::newRow("modalidad") << QJsonObject{{QStringLiteral("modalidad_cobro"), QStringLiteral("mensual")}} << 400 << "modalidad de cobro";
        QTest::newRow("concepto") << QJsonObject{{QStringLiteral("concepto_retencion_default"), QStringLiteral("inventado")}} << 400 << "inventado";
        QTest::newRow("tarifa") << QJsonObject{{QStringLiteral("iva_rate"), 0.1}} << 400 << "tarifa de IVA";
        QTest::newRow("duración negativa") << QJsonObject{{QStringLiteral("duracion_estimada_min"), -5}} << 400 << "duración";
        // 999999 is an id that no earlier slot creates, so the lookup fails and the answer is 404
        // instead of 400.
        QTest::newRow("categoría inexistente") << QJsonObject{{QStringLiteral("id_categoria"), 999999}} << 404 << "Categoría no encontrada";
        QTest::newRow("estación inexistente") << QJsonObject{{QStringLiteral("id_estacion"), 999999}} << 404
                                               << "La estación de cocina no existe en este negocio";
    }
    void rechazos()
    {
        QFETCH(QJsonObject, extra);
        QFETCH(int, status);
        QFETCH(QString, mensaje);
        // A refused create must leave no row, so the table is counted before the request and again
        // after it.
        const qint64 antes = contar(QStringLiteral("SELECT COUNT(*) FROM servicios"));
        QJsonObject cuerpo = cuerpoServicio(QStringLiteral("Rechazado"), 10000, extra);
        // Only the "sin precio" row matches this condition. For it, the key is removed from the
        // body altogether, so the server sees no price at all rather than a null one.
        if (extra.value(QStringLiteral("precio_venta")).isNull() && extra.contains(QStringLiteral("precio_venta")))
            cuerpo.remove(QStringLiteral("precio_venta"));
        const RespuestaHttp r = crear(cuerpo);
        QCOMPARE(r.status, status);
        QVERIFY2(mensajeDe(r).contains(mensaje), qPrintable(mensajeDe(r)));
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM servicios")), antes);
    }

    // Another business's category or kitchen station is not found, and nothing of b_ is reachable
    // by id.
    void otroNegocio()
    {
        // The category exists, but it belongs to b_. Using it from a_ gets the same 404 as a
        // category that does not exist.
        const qint64 catB = categoria(b_, QStringLiteral("Ajena"));
        QVERIFY(catB > 0);
        QCOMPARE(crear(cuerpoServicio(QStringLiteral("Con categoría ajena"), 1000, {{QStringLiteral("id_categoria"), catB}})).status, 404);
        const qint64 estB = estacion(b_, QStringLiteral("Barra ajena"));
        QVERIFY(estB > 0);
        QCOMPARE(crear(cuerpoServicio(QStringLiteral("Con estación ajena"), 1000, {{QStringLiteral("id_estacion"), estB}})).status, 404);
        // An update keeps the station it had; an inactive station of the business still serves.
        const qint64 est = estacion(a_, QStringLiteral("Fría"));
        const qint64 plato = crearServicio(*http_, a_, cuerpoServicio(QStringLiteral("Ceviche"), 28000, {{QStringLiteral("id_estacion"), est}}));
        QVERIFY(plato > 0);
        // The update names b_'s station. It is refused with the same message as a create, and the
        // check below reads the stored id_estacion to show the old station is kept.
        RespuestaHttp w = http_->put(QStringLiteral("/api/servicios/%1").arg(plato), {{QStringLiteral("id_estacion"), estB}}, a_.access);
        QCOMPARE(w.status, 404);
        QCOMPARE(mensajeDe(w), QStringLiteral("La estación de cocina no existe en este negocio"));
        QCOMPARE(contar(QStringLiteral("SELECT id_estacion FROM servicios WHERE id_servicio = %1").arg(plato)), est);
        // Deleting the station leaves it inactive. The next update names it again together with a
        // new name, and it is still accepted.
        QCOMPARE(http_->del(QStringLiteral("/api/salon/estaciones/%1").arg(est), a_.access).status, 200);
        w = http_->put(QStringLiteral("/api/servicios/%1").arg(plato), {{QStringLiteral("nombre"), QStringLiteral("Ceviche mixto")},
                                                                        {QStringLiteral("id_estacion"), est}}, a_.access);
        QCOMPARE(w.status, 200);
        // Made by b_. Both a_'s read of its recipe and a_'s update of it answer 404.
        const qint64 sB = crearServicio(*http_, b_, cuerpoServicio(QStringLiteral("De B"), 1000));
        QCOMPARE(http_->get(QStringLiteral("/api/servicios/%1/insumos").arg(sB), a_.access).status, 404);
        QCOMPARE(http_->put(QStringLiteral("/api/servicios/%1").arg(sB), {{QStringLiteral("activo"), false}}, a_.access).status, 404);
        // A recipe of a_ cannot name b_'s product.
        const qint64 s = crearServicio(*http_, a_, cuerpoServicio(QStringLiteral("Receta ajena"), 1000));
        const RespuestaHttp r = http_->put(QStringLiteral("/api/servicios/%1/insumos").arg(s),
                                           {{QStringLiteral("insumos"), QJsonArray{insumo(productoB_, 1)}}}, a_.access);
        QCOMPARE(r.status, 404);
        // No servicio_insumos row may name productoB_ after the refusal, so nothing of the refused
        // list is written.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM servicio_insumos WHERE id_producto = %1").arg(productoB_)), 0);
    }

    // The catalogue page: every word in the name or the code, state and category filters, the
    // whitelisted sorts, and the paging keys.
    void catalogo()
    {
        // A fresh business, so its catalogue holds exactly the four services made here.
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("srvcat"));
        const qint64 spa = categoria(n, QStringLiteral("Spa"));
        crearServicio(*http_, n, cuerpoServicio(QStringLiteral("Masaje relajante"), 80000, {{QStringLiteral("id_categoria"), spa}}));
        crearServicio(*http_, n, cuerpoServicio(QStringLiteral("Masaje deportivo"), 95000, {{QStringLiteral("id_categoria"), spa}}));
        crearServicio(*http_, n, cuerpoServicio(QStringLiteral("Manicure"), 25000));
        const qint64 inactivo = crearServicio(*http_, n, cuerpoServicio(QStringLiteral("Pedicure"), 30000));
        QCOMPARE(http_->put(QStringLiteral("/api/servicios/%1").arg(inactivo), {{QStringLiteral("activo"), false}}, n.access).status, 200);

        QJsonObject p = pagina(n, QStringLiteral("page=1&per_page=50&search=&sort_by=nombre&ascending=true&estado=TODOS"));
        QCOMPARE(nombres(p.value(QStringLiteral("items")).toArray()),
                 (QStringList{"Manicure", "Masaje deportivo", "Masaje relajante", "Pedicure"}));
        QCOMPARE(p.value(QStringLiteral("total")).toInt(), 4);
        QCOMPARE(p.value(QStringLiteral("total_pages")).toInt(), 1);
        // The search "MASAJE rel" ignores case, and every word must match. "Masaje deportivo" has
        // no "rel", so only "Masaje relajante" is left.
        p = pagina(n, QStringLiteral("page=1&per_page=50&search=MASAJE%20rel&sort_by=nombre&ascending=true&estado=TODOS"));
        QCOMPARE(nombres(p.value(QStringLiteral("items")).toArray()), QStringList{"Masaje relajante"});
        // "srv" matches every generated code. ACTIVOS drops Pedicure, and the descending price
        // order is 95000, 80000, 25000.
        p = pagina(n, QStringLiteral("page=1&per_page=50&search=srv&sort_by=precio_venta&ascending=false&estado=ACTIVOS"));
        QCOMPARE(nombres(p.value(QStringLiteral("items")).toArray()), (QStringList{"Masaje deportivo", "Masaje relajante", "Manicure"}));
        p = pagina(n, QStringLiteral("page=1&per_page=50&search=&sort_by=nombre&ascending=true&estado=INACTIVOS"));
        QCOMPARE(nombres(p.value(QStringLiteral("items")).toArray()), QStringList{"Pedicure"});
        // activo is an accepted sort key. The category filter keeps the two services of Spa.
        p = pagina(n, QStringLiteral("page=1&per_page=50&search=&sort_by=activo&ascending=true&estado=TODOS&id_categoria=%1").arg(spa));
        QCOMPARE(p.value(QStringLiteral("total")).toInt(), 2);
        // Descending by name with 3 per page, page 1 holds Pedicure, Masaje relajante and Masaje
        // deportivo, which leaves Manicure alone on page 2. The total pages are 4 / 3 rounded up,
        // which is 2.
        p = pagina(n, QStringLiteral("page=2&per_page=3&search=&sort_by=nombre&ascending=false&estado=TODOS"));
        QCOMPARE(nombres(p.value(QStringLiteral("items")).toArray()), QStringList{"Manicure"});
        QCOMPARE(p.value(QStringLiteral("total_pages")).toInt(), 2);
        // A sort key outside the list falls back to the name; a bad filter is refused.
        p = pagina(n, QStringLiteral("page=1&per_page=50&search=&sort_by=creado_en;DROP&ascending=true&estado=TODOS"));
        QCOMPARE(p.value(QStringLiteral("sort_by")).toString(), QStringLiteral("nombre"));
        // A category id that is not a number is refused with 400 rather than ignored.
        QCOMPARE(http_->get(QStringLiteral("/api/servicios/catalogo/%1?id_categoria=x").arg(n.idNegocio), n.access).status, 400);
        // The catalogue of the point of sale offers only the active ones.
        const RespuestaHttp pos = http_->get(QStringLiteral("/api/catalogo/%1?incluir=servicio").arg(n.idNegocio), n.access);
        QVERIFY(!nombres(QJsonDocument::fromJson(pos.cuerpo).array()).contains(QStringLiteral("Pedicure")));
    }

    // A partial body changes only what it names; null clears an optional figure; reactivation is
    // {activo: true} alone; a rounded price of a price with cents keeps the stored one.
    void actualizar()
    {
        // The price has 40 cents, so sending 15000 below counts as the rounded form of the stored
        // price.
        const qint64 id = crearServicio(*http_, a_, cuerpoServicio(QStringLiteral("Lavado"), 15000.4,
                                                                   {{QStringLiteral("precio_minimo"), 12000}, {QStringLiteral("costo_indirecto"), 800}}));
        QVERIFY(id > 0);
        // Three changes: the rounded price, which must keep 15000.4; a null minimum, which must
        // clear it; and requiere_orden. costo_indirecto is not sent, so it must stay 800.
        RespuestaHttp r = http_->put(QStringLiteral("/api/servicios/%1").arg(id),
                                     {{QStringLiteral("precio_venta"), 15000}, {QStringLiteral("precio_minimo"), QJsonValue::Null},
                                      {QStringLiteral("requiere_orden"), true}},
                                     a_.access);
        QCOMPARE(r.status, 200);
        QJsonObject s = r.json.value(QStringLiteral("servicio")).toObject();
        QCOMPARE(s.value(QStringLiteral("precio_venta")).toDouble(), 15000.4);
        QVERIFY(s.value(QStringLiteral("precio_minimo")).isNull());
        QCOMPARE(s.value(QStringLiteral("costo_indirecto")).toDouble(), 800.0);
        QCOMPARE(s.value(QStringLiteral("requiere_orden")), QJsonValue(true));
        // The minimum is checked against the stored price when only it is sent.
        QCOMPARE(http_->put(QStringLiteral("/api/servicios/%1").arg(id), {{QStringLiteral("precio_minimo"), 20000}}, a_.access).status, 400);

        QCOMPARE(http_->put(QStringLiteral("/api/servicios/%1").arg(id), {{QStringLiteral("activo"), false}}, a_.access).status, 200);
        // A body with activo true alone is answered with the reactivation message, and the
        // record's other fields come back unchanged.
        r = http_->put(QStringLiteral("/api/servicios/%1").arg(id), {{QStringLiteral("activo"), true}}, a_.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(mensajeDe(r), QStringLiteral("Servicio reactivado"));
        s = r.json.value(QStringLiteral("servicio")).toObject();
        QCOMPARE(s.value(QStringLiteral("activo")), QJsonValue(true));
        QCOMPARE(s.value(QStringLiteral("nombre")).toString(), QStringLiteral("Lavado"));
        QCOMPARE(s.value(QStringLiteral("costo_indirecto")).toDouble(), 800.0);
    }

    // Deactivating takes the delete right, any other change the edit right.
    void derechos()
    {
        const qint64 id = crearServicio(*http_, a_, cuerpoServicio(QStringLiteral("Con derechos"), 1000));
        // The role can view and edit SERVICIOS, but has neither the right to deactivate nor the
        // right to create.
        const NegocioPrueba editor = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("srveditor"), QStringLiteral("Editor de servicios"),
                                                        matrizPermisos({{"SERVICIOS", {"ver", "editar"}}}));
        QCOMPARE(http_->put(QStringLiteral("/api/servicios/%1").arg(id), {{QStringLiteral("activo"), false}}, editor.access).status, 403);
        QCOMPARE(http_->put(QStringLiteral("/api/servicios/%1").arg(id), {{QStringLiteral("nombre"), QStringLiteral("Renombrado")}}, editor.access).status,
                 200);
        QCOMPARE(http_->post(QStringLiteral("/api/servicios/"), cuerpoServicio(QStringLiteral("Sin crear"), 1), editor.access).status, 403);
        // Who sells at a table reads the modifiers, not the catalogue screen.
        const NegocioPrueba mesero = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("srvmesero"), QStringLiteral("Mesero"),
                                                        matrizPermisos({{"CUENTAS_MESA", {"ver"}}}));
        QCOMPARE(http_->get(QStringLiteral("/api/servicios/%1/modificadores").arg(id), mesero.access).status, 200);
        QCOMPARE(http_->get(QStringLiteral("/api/servicios/catalogo/%1").arg(a_.idNegocio), mesero.access).status, 403);
    }

    // Never sold: deleted with its recipe and modifiers. Sold: deactivated, and the check says so.
    void eliminar()
    {
        // The service gets a recipe line, and a group with one option, so that the delete below
        // has to remove both.
        const qint64 libre = crearServicio(*http_, a_, cuerpoServicio(QStringLiteral("Sin ventas"), 5000));
        QCOMPARE(http_->put(QStringLiteral("/api/servicios/%1/insumos").arg(libre), {{QStringLiteral("insumos"), QJsonArray{insumo(producto_, 1)}}},
                            a_.access).status, 200);
        RespuestaHttp g = http_->post(QStringLiteral("/api/servicios/%1/modificadores").arg(libre), {{QStringLiteral("nombre"), QStringLiteral("Extras")}},
                                      a_.access);
        QCOMPARE(g.status, 201);
        const qint64 grupo = g.json.value(QStringLiteral("id_modificador_grupo")).toInteger();
        QCOMPARE(http_->post(QStringLiteral("/api/servicios/modificadores/grupos/%1/opciones").arg(grupo),
                             {{QStringLiteral("nombre"), QStringLiteral("Queso")}, {QStringLiteral("delta_precio"), 2000}}, a_.access).status, 201);
        // The check reports whether the service can be deleted, with its name. For a service never
        // sold, puede_eliminar is true.
        RespuestaHttp e = http_->get(QStringLiteral("/api/servicios/%1/eliminable").arg(libre), a_.access);
        QCOMPARE(e.json.value(QStringLiteral("puede_eliminar")), QJsonValue(true));
        QCOMPARE(e.json.value(QStringLiteral("nombre")).toString(), QStringLiteral("Sin ventas"));
        RespuestaHttp d = http_->del(QStringLiteral("/api/servicios/%1").arg(libre), a_.access);
        QCOMPARE(d.status, 200);
        QCOMPARE(d.json.value(QStringLiteral("eliminado")), QJsonValue(true));
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM servicios WHERE id_servicio = %1").arg(libre)), 0);
        // Besides the service row, its modifier groups are gone too.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM servicio_modificador_grupos WHERE id_servicio = %1").arg(libre)), 0);

        const qint64 vendido = crearServicio(*http_, a_, cuerpoServicio(QStringLiteral("Vendido"), 5000));
        // A sale needs an open shift, so abrirCaja must succeed first.
        QVERIFY(abrirCaja(*http_, a_) > 0);
        QCOMPARE(registrarVenta(*http_, a_, cuerpoVenta(a_, QJsonArray{lineaServicio(vendido, 1, 5000)})).status, 201);
        e = http_->get(QStringLiteral("/api/servicios/%1/eliminable").arg(vendido), a_.access);
        // Once sold, the service cannot be deleted. bloqueado stays false while the service is
        // still active.
        QCOMPARE(e.json.value(QStringLiteral("puede_eliminar")), QJsonValue(false));
        QCOMPARE(e.json.value(QStringLiteral("bloqueado")), QJsonValue(false));
        d = http_->del(QStringLiteral("/api/servicios/%1").arg(vendido), a_.access);
        QCOMPARE(d.status, 200);
        QCOMPARE(d.json.value(QStringLiteral("desactivado")), QJsonValue(true));
        // The delete answers desactivado, and the row is kept with activo false, which contar
        // reads as 0. After that, the check reports bloqueado true.
        QCOMPARE(contar(QStringLiteral("SELECT activo FROM servicios WHERE id_servicio = %1").arg(vendido)), 0);
        e = http_->get(QStringLiteral("/api/servicios/%1/eliminable").arg(vendido), a_.access);
        QCOMPARE(e.json.value(QStringLiteral("bloqueado")), QJsonValue(true));
    }

    // The same name, whatever its case or accents, is one category: it is chosen, not doubled.
    void categorias()
    {
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("srvcats"));
        RespuestaHttp r = http_->post(QStringLiteral("/api/servicios/categorias"),
                                      {{QStringLiteral("id_negocio"), n.idNegocio}, {QStringLiteral("nombre"), QStringLiteral("Mantenimiento")}}, n.access);
        QCOMPARE(r.status, 201);
        const qint64 id = r.json.value(QStringLiteral("categoria")).toObject().value(QStringLiteral("id_categoria")).toInteger();
        // The new category's id comes both inside categoria and at the top level of the answer.
        QCOMPARE(r.json.value(QStringLiteral("id_categoria")).toInteger(), id);
        // The same name in other case finds the existing category. The answer is 200, not 201,
        // with the same id.
        r = http_->post(QStringLiteral("/api/servicios/categorias"),
                        {{QStringLiteral("id_negocio"), n.idNegocio}, {QStringLiteral("nombre"), QStringLiteral("MANTENIMIENTO")}}, n.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("categoria")).toObject().value(QStringLiteral("id_categoria")).toInteger(), id);
        // A blank name is refused with 400. This body also carries no id_negocio.
        QCOMPARE(http_->post(QStringLiteral("/api/servicios/categorias"), {{QStringLiteral("nombre"), QStringLiteral(" ")}}, n.access).status, 400);
        categoria(n, QStringLiteral("Aseo"));
        const QJsonArray l = QJsonDocument::fromJson(http_->get(QStringLiteral("/api/servicios/categorias/%1").arg(n.idNegocio), n.access).cuerpo).array();
        // The list is sorted by name, so Aseo comes before Mantenimiento.
        QCOMPARE(nombres(l), (QStringList{"Aseo", "Mantenimiento"}));
    }

    // The recipe is replaced whole, in order, with each product's name and current net cost.
    void receta()
    {
        const qint64 id = crearServicio(*http_, a_, cuerpoServicio(QStringLiteral("Tinte"), 60000));
        const qint64 otro = sembrarProducto(*http_, a_, cuerpoProducto(QStringLiteral("Guantes"), 500, {{QStringLiteral("ultimo_costo_neto"), 200}}));
        const QString r = QStringLiteral("/api/servicios/%1/insumos").arg(id);
        // Two lines, which must come back in this order: Guantes, optional and discounted; then
        // the shampoo at 0.25, required and not discounted.
        RespuestaHttp w = http_->put(r, {{QStringLiteral("insumos"), QJsonArray{insumo(otro, 2, true), insumo(producto_, 0.25, false, false)}}}, a_.access);
        QCOMPARE(w.status, 200);
        QJsonArray l = http_->get(r, a_.access).json.value(QStringLiteral("insumos")).toArray();
        QCOMPARE(l.size(), 2);
        QJsonObject primera = l.at(0).toObject();
        QCOMPARE(primera.value(QStringLiteral("nombre_producto")).toString(), QStringLiteral("Guantes"));
        QCOMPARE(primera.value(QStringLiteral("cantidad")).toDouble(), 2.0);
        QCOMPARE(primera.value(QStringLiteral("opcional")), QJsonValue(true));
        QCOMPARE(primera.value(QStringLiteral("descontar_al_vender")), QJsonValue(true));
        // The current net cost of Guantes is its ultimo_costo_neto of 200, and the shampoo's is
        // its 1500.
        QCOMPARE(primera.value(QStringLiteral("costo_neto_vigente")).toDouble(), 200.0);
        QCOMPARE(l.at(1).toObject().value(QStringLiteral("costo_neto_vigente")).toDouble(), 1500.0);
        QCOMPARE(l.at(1).toObject().value(QStringLiteral("descontar_al_vender")), QJsonValue(false));

        // Refused whole: a repeated product, a quantity of 0, no list.
        QCOMPARE(http_->put(r, {{QStringLiteral("insumos"), QJsonArray{insumo(otro, 1), insumo(otro, 2)}}}, a_.access).status, 400);
        w = http_->put(r, {{QStringLiteral("insumos"), QJsonArray{insumo(producto_, 0)}}}, a_.access);
        QCOMPARE(w.status, 400);
        QVERIFY2(mensajeDe(w).contains(QStringLiteral("Shampoo 1L")), qPrintable(mensajeDe(w)));
        QCOMPARE(http_->put(r, {{QStringLiteral("insumos"), QStringLiteral("x")}}, a_.access).status, 400);
        QCOMPARE(http_->get(r, a_.access).json.value(QStringLiteral("insumos")).toArray().size(), 2);
        // An empty list leaves the service without supplies.
        QCOMPARE(http_->put(r, {{QStringLiteral("insumos"), QJsonArray{}}}, a_.access).status, 200);
        QCOMPARE(http_->get(r, a_.access).json.value(QStringLiteral("insumos")).toArray().size(), 0);
    }

    // Groups and options: the choice rules as stored, deactivation that hides without deleting,
    // reactivation through an update, and an option's own supplies.
    void modificadores()
    {
        const qint64 plato = crearServicio(*http_, a_, cuerpoServicio(QStringLiteral("Churrasco"), 42000));
        // The group starts optional, with 0 to 1 choices.
        RespuestaHttp r = http_->post(QStringLiteral("/api/servicios/%1/modificadores").arg(plato),
                                      {{QStringLiteral("nombre"), QStringLiteral("Término")}, {QStringLiteral("min_selecciones"), 0},
                                       {QStringLiteral("max_selecciones"), 1}, {QStringLiteral("obligatorio"), false}},
                                      a_.access);
        QCOMPARE(r.status, 201);
        const qint64 termino = r.json.value(QStringLiteral("id_modificador_grupo")).toInteger();
        QJsonObject g = r.json.value(QStringLiteral("grupo")).toObject();
        QCOMPARE(g.value(QStringLiteral("min_selecciones")).toInt(), 0);
        QCOMPARE(g.value(QStringLiteral("max_selecciones")).toInt(), 1);
        QCOMPARE(g.value(QStringLiteral("obligatorio")), QJsonValue(false));
        // Made obligatory: at least one choice.
        r = http_->put(QStringLiteral("/api/servicios/modificadores/grupos/%1").arg(termino),
                       {{QStringLiteral("nombre"), QStringLiteral("Término")}, {QStringLiteral("min_selecciones"), 1},
                        {QStringLiteral("max_selecciones"), 1}, {QStringLiteral("obligatorio"), true}, {QStringLiteral("activo"), true}},
                       a_.access);
        QCOMPARE(r.status, 200);
        g = r.json.value(QStringLiteral("grupo")).toObject();
        QCOMPARE(g.value(QStringLiteral("obligatorio")), QJsonValue(true));
        QCOMPARE(g.value(QStringLiteral("min_selecciones")).toInt(), 1);
        QCOMPARE(http_->put(QStringLiteral("/api/servicios/modificadores/grupos/%1").arg(termino),
                            {{QStringLiteral("min_selecciones"), 3}, {QStringLiteral("max_selecciones"), 2}}, a_.access).status, 400);
        // A null maximum means no upper limit, and it is stored and returned as null.
        r = http_->post(QStringLiteral("/api/servicios/%1/modificadores").arg(plato),
                        {{QStringLiteral("nombre"), QStringLiteral("Extras")}, {QStringLiteral("min_selecciones"), 0},
                         {QStringLiteral("max_selecciones"), QJsonValue::Null}, {QStringLiteral("obligatorio"), false}},
                        a_.access);
        const qint64 extras = r.json.value(QStringLiteral("id_modificador_grupo")).toInteger();
        QVERIFY(r.json.value(QStringLiteral("grupo")).toObject().value(QStringLiteral("max_selecciones")).isNull());

        const QString opciones = QStringLiteral("/api/servicios/modificadores/grupos/%1/opciones");
        r = http_->post(opciones.arg(termino), {{QStringLiteral("nombre"), QStringLiteral("Medio")}, {QStringLiteral("delta_precio"), 0}}, a_.access);
        QCOMPARE(r.status, 201);
        // Negative price changes are allowed: -2000 comes back as given.
        r = http_->post(opciones.arg(extras), {{QStringLiteral("nombre"), QStringLiteral("Sin proteína")}, {QStringLiteral("delta_precio"), -2000}}, a_.access);
        QCOMPARE(r.status, 201);
        const qint64 sinProteina = r.json.value(QStringLiteral("id_modificador")).toInteger();
        QCOMPARE(r.json.value(QStringLiteral("opcion")).toObject().value(QStringLiteral("delta_precio")).toDouble(), -2000.0);
        r = http_->post(opciones.arg(extras), {{QStringLiteral("nombre"), QStringLiteral("Queso")}, {QStringLiteral("delta_precio"), 3000}}, a_.access);
        const qint64 queso = r.json.value(QStringLiteral("id_modificador")).toInteger();
        // An option with an empty name is refused.
        QCOMPARE(http_->post(opciones.arg(extras), {{QStringLiteral("nombre"), QStringLiteral("")}}, a_.access).status, 400);
        // The supplies of the option Queso: one line with 0.1 of the shampoo.
        r = http_->put(QStringLiteral("/api/servicios/modificadores/opciones/%1/insumos").arg(queso),
                       {{QStringLiteral("insumos"), QJsonArray{insumo(producto_, 0.1)}}}, a_.access);
        QCOMPARE(r.status, 200);

        // Deactivated: gone from what the table account reads, still listed for the editor.
        QCOMPARE(http_->del(QStringLiteral("/api/servicios/modificadores/opciones/%1").arg(sinProteina), a_.access).status, 200);
        QCOMPARE(http_->del(QStringLiteral("/api/servicios/modificadores/grupos/%1").arg(termino), a_.access).status, 200);
        QJsonArray activos = grupos(plato, false);
        QCOMPARE(activos.size(), 1);
        const QJsonObject g2 = activos.at(0).toObject();
        QCOMPARE(g2.value(QStringLiteral("nombre")).toString(), QStringLiteral("Extras"));
        const QJsonArray opcionesActivas = g2.value(QStringLiteral("opciones")).toArray();
        QCOMPARE(nombres(opcionesActivas), QStringList{"Queso"});
        const QJsonArray insumosQueso = opcionesActivas.at(0).toObject().value(QStringLiteral("insumos")).toArray();
        QCOMPARE(insumosQueso.size(), 1);
        QCOMPARE(insumosQueso.at(0).toObject().value(QStringLiteral("nombre_producto")).toString(), QStringLiteral("Shampoo 1L"));
        const QJsonArray todos = grupos(plato, true);
        QCOMPARE(nombres(todos), (QStringList{"Término", "Extras"}));
        QCOMPARE(todos.at(0).toObject().value(QStringLiteral("activo")), QJsonValue(false));
        QCOMPARE(nombres(todos.at(1).toObject().value(QStringLiteral("opciones")).toArray()), (QStringList{"Sin proteína", "Queso"}));
        // Deactivating again is harmless; an update with activo brings it back.
        QCOMPARE(http_->del(QStringLiteral("/api/servicios/modificadores/grupos/%1").arg(termino), a_.access).status, 200);
        QCOMPARE(http_->put(QStringLiteral("/api/servicios/modificadores/grupos/%1").arg(termino), {{QStringLiteral("activo"), true}}, a_.access).status,
                 200);
        QCOMPARE(http_->put(QStringLiteral("/api/servicios/modificadores/opciones/%1").arg(sinProteina),
                            {{QStringLiteral("nombre"), QStringLiteral("Sin proteína")}, {QStringLiteral("delta_precio"), -2500},
                             {QStringLiteral("activo"), true}},
                            a_.access).status,
                 200);
        // Both groups are active again, in the order Término, Extras. The first option of Extras
        // is Sin proteína, with its new -2500.
        activos = grupos(plato, false);
        QCOMPARE(activos.size(), 2);
        QCOMPARE(activos.at(1).toObject().value(QStringLiteral("opciones")).toArray().at(0).toObject().value(QStringLiteral("delta_precio")).toDouble(),
                 -2500.0);
    }

    // Selling a service takes its recipe's discounted supplies out of stock, times the quantity
    // sold; its credit notes give back the share of the service they credit, from what the sale
    // took (not from the recipe as it is now), the last one exactly what is left.
    void insumosAlVenderYDevolver()
    {
        abrirCaja(*http_, a_);   // refused when the shift is open already: either way there is one
        QJsonObject p = cuerpoProducto(QStringLiteral("Tinte rubio"), 30000);
        // The dye starts with 10 in stock, which is what the final check expects to see restored.
        p.insert(QStringLiteral("stock_inicial"), 10);
        const qint64 tinte = sembrarProducto(*http_, a_, p);
        const qint64 coloracion = crearServicio(*http_, a_, cuerpoServicio(QStringLiteral("Coloración"), 90000));
        const QString receta = QStringLiteral("/api/servicios/%1/insumos").arg(coloracion);
        // Per service: 0.4 of the dye, discounted, and 1 of the shampoo, not discounted. The
        // shampoo's stock is read before the sale to show it never moves.
        QCOMPARE(http_->put(receta, {{QStringLiteral("insumos"), QJsonArray{insumo(tinte, 0.4), insumo(producto_, 1, false, false)}}}, a_.access).status,
                 200);
        const auto stockDe = [&](qint64 id) {
            return srv_->db().valor(QStringLiteral("SELECT stock_actual FROM productos WHERE id_producto = :p"), {{":p", id}}).toDouble();
        };
        const double shampoo = stockDe(producto_);

        // Three services take 3 × 0.4 = 1.2 of the dye, leaving 10 - 1.2 = 8.8.
        const RespuestaHttp v = registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaServicio(coloracion, 3, 270000)}));
        QCOMPARE(v.status, 201);
        QCOMPARE(stockDe(tinte), 8.8);
        QCOMPARE(stockDe(producto_), shampoo);
        const QJsonObject venta = v.json.value(QStringLiteral("venta")).toObject();
        // The recipe changes to 2 per service after the sale. If the credit notes gave back from
        // the current recipe, they would return far more than the 1.2 that left.
        QCOMPARE(http_->put(receta, {{QStringLiteral("insumos"), QJsonArray{insumo(tinte, 2)}}}, a_.access).status, 200);

        // Each note credits one service item, with a fresh claveNueva(). A partial note uses
        // reason code "1", the total one "2".
        const auto nota = [&](const QString &tipo, double cantidad) {
            return http_->post(QStringLiteral("/api/notas-credito/crear"),
                               {{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("id_venta"), venta.value(QStringLiteral("id_venta"))},
                                {QStringLiteral("tipo"), tipo}, {QStringLiteral("motivo_codigo"), tipo == QStringLiteral("total") ? "2" : "1"},
                                {QStringLiteral("motivo_descripcion"), QStringLiteral("Servicio no prestado")},
                                {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("tipo_item"), QStringLiteral("servicio")},
                                                                                 {QStringLiteral("id_servicio"), coloracion},
                                                                                 {QStringLiteral("cantidad"), cantidad}}}}},
                               a_.access, claveNueva());
        };
        // Crediting 1 of the 3 services sold gives back 0.4, taking 8.8 to 9.2. Then 0.5 gives
        // back 0.2, reaching 9.4. The total note of 1.5 returns the remaining 0.6, which makes
        // 10.0, with one DEVOLUCION kardex row for each of the 3 notes.
        RespuestaHttp r = nota(QStringLiteral("parcial"), 1);
        QCOMPARE(r.status, 201);
        QCOMPARE(stockDe(tinte), 9.2);
        r = nota(QStringLiteral("parcial"), 0.5);
        QCOMPARE(r.status, 201);
        QCOMPARE(stockDe(tinte), 9.4);
        r = nota(QStringLiteral("total"), 1.5);
        QCOMPARE(r.status, 201);
        QCOMPARE(stockDe(tinte), 10.0);
        QCOMPARE(stockDe(producto_), shampoo);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM kardex WHERE id_producto = %1 AND tipo = 'DEVOLUCION'").arg(tinte)), 3);
    }

    // A sold service line costs what the service editor adds up: its labour and indirect cost and
    // its supplies (the recipe's and the chosen option's, also those that do not leave stock), at
    // the products' cost of the moment, as the stock history values what leaves. A supply leaves
    // stock as the product sold directly would: whole packages, and for a product sold by
    // fractions the rest as loose pieces, opening a package when they do not reach. Credit notes
    // give back the share of the supplies and of the cost that they credit, the last one the rest.
    void costoEInsumosDeLaVenta_data()
    {
        QTest::addColumn<bool>("menudeo");           // the supply is sold by fractions, 10 to a package
        QTest::addColumn<bool>("deOpcion");          // the supply is the chosen option's, not the recipe's
        QTest::addColumn<bool>("descuenta");
        QTest::addColumn<double>("receta");          // packages of the supply per service
        QTest::addColumn<double>("costo");           // of the 2 services sold, in pesos
        QTest::addColumn<double>("empaquetado");     // the supply's stock after the sale (from 10 packages)
        QTest::addColumn<double>("suelto");
        QTest::addColumn<double>("trasParcial");     // its stock after crediting one of the two services
        // 2 × (20.000 + 5.000) of labour and indirect cost, and the supply at $ 10.000 a package.
        QTest::newRow("receta") << false << false << true << 0.4 << 58000.0 << 9.2 << 0.0 << 9.6;
        // With 0.5 from the option: 50000 + 10000 = 60000, stock 9.0, and 9.5 after the partial
        // note.
        QTest::newRow("opción elegida") << false << true << true << 0.5 << 60000.0 << 9.0 << 0.0 << 9.5;
        // The supply is still counted in the cost (58000), but the stock stays at 10 throughout.
        QTest::newRow("no descuenta stock") << false << false << false << 0.4 << 58000.0 << 10.0 << 0.0 << 10.0;
        // Loose pieces come back whole: half of the 5 pieces taken is 3 to the nearest piece (the
        // last note the other 2), half of 1 package and 5 pieces is 8 pieces.
        QTest::newRow("fracciones, abre un paquete") << true << false << true << 0.25 << 55000.0 << 9.0 << 5.0 << 9.8;
        // 2 × 0.75 is 1.5 packages: 1 whole one, plus 5 pieces from a package that is opened. That
        // leaves 8 packages and 5 loose. Cost: 50000 + 15000 = 65000. Eight pieces back take 8.5
        // to 9.3.
        QTest::newRow("paquete y fracciones") << true << false << true << 0.75 << 65000.0 << 8.0 << 5.0 << 9.3;
    }
    void costoEInsumosDeLaVenta()
    {
        QFETCH(bool, menudeo);
        QFETCH(bool, deOpcion);
        QFETCH(bool, descuenta);
        QFETCH(double, receta);
        QFETCH(double, costo);
        QFETCH(double, empaquetado);
        QFETCH(double, suelto);
        QFETCH(double, trasParcial);
        abrirCaja(*http_, a_);
        // The rows share the database, so the data tag keeps each row's product and service names
        // apart.
        const QString tag = QString::fromUtf8(QTest::currentDataTag());
        // Each package costs 10000 and splits into 10 pieces only when it is sold by fractions.
        // Otherwise a package is a single unit.
        const qint64 insumoId = sembrarProducto(*http_, a_, cuerpoProducto(QStringLiteral("Insumo %1").arg(tag), 30000,
                                                                           {{QStringLiteral("stock_inicial"), 10},
                                                                            {QStringLiteral("costo_unitario"), 10000},
                                                                            {QStringLiteral("permite_menudeo"), menudeo},
                                                                            {QStringLiteral("unidades_por_empaque"), menudeo ? 10 : 1}}));
        const qint64 servicio = crearServicio(*http_, a_, cuerpoServicio(QStringLiteral("Servicio %1").arg(tag), 90000,
                                                                         {{QStringLiteral("costo_mano_obra"), 20000},
                                                                          {QStringLiteral("costo_indirecto"), 5000}}));
        QVERIFY(insumoId > 0 && servicio > 0);
        const QJsonArray lineas{insumo(insumoId, receta, false, descuenta)};
        QJsonObject linea = lineaServicio(servicio, 2, 180000);
        // With deOpcion, the same supply line is put on an option of a new group instead of on the
        // recipe, and the option has a price change of 0 so that the line's price does not move.
        // The sale line names that option, so only the choice brings the supply in.
        if (deOpcion) {
            const qint64 grupo = http_->post(QStringLiteral("/api/servicios/%1/modificadores").arg(servicio),
                                             {{QStringLiteral("nombre"), QStringLiteral("Extras")}, {QStringLiteral("min_selecciones"), 0},
                                              {QStringLiteral("max_selecciones"), QJsonValue::Null}, {QStringLiteral("obligatorio"), false}},
                                             a_.access)
                                     .json.value(QStringLiteral("id_modificador_grupo")).toInteger();
            const qint64 opcion = http_->post(QStringLiteral("/api/servicios/modificadores/grupos/%1/opciones").arg(grupo),
                                              {{QStringLiteral("nombre"), QStringLiteral("Doble")}, {QStringLiteral("delta_precio"), 0}}, a_.access)
                                      .json.value(QStringLiteral("id_modificador")).toInteger();
            QCOMPARE(http_->put(QStringLiteral("/api/servicios/modificadores/opciones/%1/insumos").arg(opcion), {{QStringLiteral("insumos"), lineas}},
                                a_.access).status,
                     200);
            linea.insert(QStringLiteral("modificadores"),
                         QJsonArray{QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Doble")}, {QStringLiteral("delta_precio"), 0},
                                                {QStringLiteral("id_modificador"), opcion}}});
        } else {
            QCOMPARE(http_->put(QStringLiteral("/api/servicios/%1/insumos").arg(servicio), {{QStringLiteral("insumos"), lineas}}, a_.access).status, 200);
        }
        // Reads one stock column of the supply: stock_empaquetado for whole packages,
        // stock_menudeo for loose pieces, or stock_actual, which the rows compare in packages (9.5
        // for 9 packages and 5 pieces).
        const auto existencias = [&](const char *columna) {
            return srv_->db().valor(QStringLiteral("SELECT %1 FROM productos WHERE id_producto = :p").arg(QLatin1String(columna)),
                                    {{":p", insumoId}}).toDouble();
        };
        // Reads a money column as whole cents.
        const auto centavos = [&](const QString &sql, qint64 id) { return srv_->db().valor(sql, {{":id", id}}).toLongLong(); };

        const RespuestaHttp v = registrarVenta(*http_, a_, cuerpoVenta(a_, {linea}));
        QCOMPARE(v.status, 201);
        const qint64 venta = v.json.value(QStringLiteral("id_venta")).toInteger();
        const qint64 costoLinea = centavos(QStringLiteral("SELECT costo FROM venta_detalles WHERE id_venta = :id"), venta);
        // The line's cost is stored in cents. A row's 58000 pesos is 5800000.
        QCOMPARE(costoLinea, qint64(costo * 100));
        QCOMPARE(existencias("stock_empaquetado"), empaquetado);
        QCOMPARE(existencias("stock_menudeo"), suelto);
        // What left is valued in the stock history as the line counts it.
        if (descuenta)
            QCOMPARE(centavos(QStringLiteral("SELECT SUM(costo) FROM kardex WHERE documento = 'venta' AND id_documento = :id AND tipo = 'VENTA'"), venta),
                     costoLinea - 5000000);

        const auto nota = [&](const QString &tipo) {
            return http_->post(QStringLiteral("/api/notas-credito/crear"),
                               {{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("id_venta"), venta}, {QStringLiteral("tipo"), tipo},
                                {QStringLiteral("motivo_codigo"), tipo == QStringLiteral("total") ? "2" : "1"},
                                {QStringLiteral("motivo_descripcion"), QStringLiteral("Servicio no prestado")},
                                {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("tipo_item"), QStringLiteral("servicio")},
                                                                                 {QStringLiteral("id_servicio"), servicio},
                                                                                 {QStringLiteral("cantidad"), 1}}}}},
                               a_.access, claveNueva());
        };
        const QString costoNota = QStringLiteral("SELECT d.costo FROM nota_credito_detalles d WHERE d.id_nota_credito = :id");
        RespuestaHttp r = nota(QStringLiteral("parcial"));
        QCOMPARE(r.status, 201);
        // A partial note for 1 of the 2 services carries half the line's cost, in whole cents.
        const qint64 parcial = centavos(costoNota, r.json.value(QStringLiteral("nota")).toObject().value(QStringLiteral("id_nota_credito")).toInteger());
        QCOMPARE(parcial, costoLinea / 2);
        QCOMPARE(existencias("stock_actual"), trasParcial);
        r = nota(QStringLiteral("total"));
        QCOMPARE(r.status, 201);
        // The total note carries the rest, so the two notes always add up to the line's cost, even
        // when halving drops a cent.
        QCOMPARE(centavos(costoNota, r.json.value(QStringLiteral("nota")).toObject().value(QStringLiteral("id_nota_credito")).toInteger()),
                 costoLinea - parcial);
        // Everything came back, and as it left: whole packages, loose pieces.
        QCOMPARE(existencias("stock_actual"), 10.0);
        // Loose pieces only exist when the supply is sold by fractions and discounted. After
        // everything is back, they are still loose, not packed back into packages.
        QCOMPARE(existencias("stock_menudeo") > 0, menudeo && descuenta);
    }
};

int main(int argc, char **argv)
{
    // One QCoreApplication serves every run that ejecutarEnCadaMotor makes of the class.
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaServicios>(argc, argv);
}

#include "tst_servicios.moc"
