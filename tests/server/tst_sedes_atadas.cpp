// Users bound to a branch over real HTTP. A business user who is neither an administrator (by the
// flag or by the role "administrador") nor a supernumerary, and whose account has a branch, adjusts
// stock, reads adjustments and opens cash shifts in that branch only: another branch named by a
// write is refused (403, nothing written), a list is narrowed to the user's branch. Everyone else,
// the super administrator included, works in any branch. A change of the account's branch or flag
// counts from the very next request. A transfer leaves the user's own branch only; branch stock reads
// stay open to everyone.
// Runs on SQLite, and again on PostgreSQL when available.
#include "suite_servidor.h"
#include "productos_prueba.h"
#include "core/base_datos.h"

#include <QJsonArray>
#include <QtTest>

// Test slots share the state built in initTestCase; Qt runs the slots in declaration order, and
// every data row runs against the same database. Rows that write add adjustments, shifts and stock
// movements that later rows can see, so checks compare counts taken before and after a call rather
// than fixed totals.
class PruebaSedesAtadas : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // Branch ids are filled by initTestCase and stay zero until it runs. idDe and sede turn the
    // names used in the data tables into these ids.
    qint64 principal_ = 0, norte_ = 0, ajena_ = 0; // ajena_ is a branch of b_
    qint64 producto_ = 0;
    // These are the two documents written in initTestCase, one per branch of a_. detalleAjuste
    // asks for them by id.
    qint64 ajustePrincipal_ = 0, ajusteNorte_ = 0;
    // Keys are the "quien" values of the data tables. QHash::value gives a default NegocioPrueba,
    // with an empty token, for a key that was never inserted.
    QHash<QString, NegocioPrueba> quien_;

    // A branch as the tables name it; any other text goes to the server as it is.
    QString idDe(const QString &nombre) const
    {
        if (nombre == QStringLiteral("principal"))
            return QString::number(principal_);
        if (nombre == QStringLiteral("norte"))
            return QString::number(norte_);
        if (nombre == QStringLiteral("ajena"))
            return QString::number(ajena_);
        // Text that names no known branch passes through unchanged. For example, "abc" reaches the
        // list route as id_sede=abc, which is how the invalid-query row is built.
        return nombre;
    }
    // toLongLong yields 0 for text that is not a number. So sede("") and sede("abc") are both 0,
    // and ajustesDe reads 0 as the whole business.
    qint64 sede(const QString &nombre) const { return idDe(nombre).toLongLong(); }

    // A user of a_ with the rights these routes ask for, then given its branch and flag the way an
    // account keeps them.
    NegocioPrueba usuario(const QString &username, const QString &rol, const QVariant &idSede, bool supernumerario)
    {
        // These rights are granted so that a refusal in these tests can only come from the branch
        // binding, not from a missing permission.
        const QJsonObject permisos{{"AJUSTE_INVENTARIO", QJsonArray{"ver", "crear"}},
                                   {"INVENTARIO", QJsonArray{"ver", "editar"}},
                                   {"MOVIMIENTOS_CAJA", QJsonArray{"ver", "crear"}},
                                   {"VENTAS", QJsonArray{"ver", "crear"}}};
        const NegocioPrueba u = crearUsuarioConRol(*srv_, *http_, a_, username, rol, permisos);
        // The branch and flag are written straight to the account row after the user is created.
        // The server therefore learns them only by reading the account on each request.
        marcar(u, idSede, supernumerario);
        return u;
    }
    void marcar(const NegocioPrueba &u, const QVariant &idSede, bool supernumerario)
    {
        // A null QVariant stores SQL NULL, meaning the account has no branch. The flag is stored
        // as 1 or 0.
        srv_->db().ejecutar(QStringLiteral("UPDATE usuarios SET id_sede = :s, es_supernumerario = :x WHERE id_usuario = :u"),
                            {{":s", idSede}, {":x", supernumerario ? 1 : 0}, {":u", u.idUsuario}});
    }

    RespuestaHttp ajuste(const NegocioPrueba &n, const QString &nombreSede, double cantidad = 1)
    {
        QJsonObject c{{"id_negocio", a_.idNegocio}, {"motivo", "Conteo de sede"},
                      {"lineas", QJsonArray{QJsonObject{{"id_producto", producto_}, {"tipo_movimiento", "ENTRADA"}, {"cantidad", cantidad}}}}};
        // With no branch named, the body has no id_sede, so the server chooses the branch. The
        // data rows expect the user's own branch or the principal one.
        if (!nombreSede.isEmpty())
            c.insert("id_sede", sede(nombreSede));
        return http_->post(QStringLiteral("/api/productos/ajuste/lote"), c, n.access);
    }
    RespuestaHttp lista(const NegocioPrueba &n, const QString &pedida)
    {
        // A page of 200 holds every document this suite writes. That lets listaAjustes compare the
        // item count with the reported total.
        QString ruta = QStringLiteral("/api/productos/ajustes/%1?per_page=200").arg(a_.idNegocio);
        if (!pedida.isEmpty())
            ruta += QStringLiteral("&id_sede=") + idDe(pedida);
        return http_->get(ruta, n.access);
    }
    qint64 valor(const QString &sql, const ParametrosLista &p = {}) { return srv_->db().valor(sql, p).toLongLong(); }
    qint64 ajustesDe(qint64 idSede)
    {
        // A non-positive id counts every document of a_, whatever its branch. This is what an
        // empty "vista" or "escrita" maps to through sede().
        if (idSede <= 0)
            return valor(QStringLiteral("SELECT COUNT(*) FROM ajustes_inventario WHERE id_negocio = :n"), {{":n", a_.idNegocio}});
        return valor(QStringLiteral("SELECT COUNT(*) FROM ajustes_inventario WHERE id_negocio = :n AND id_sede = :s"),
                     {{":n", a_.idNegocio}, {":s", idSede}});
    }
    // The stock of the product, branch by branch, as one text.
    QString huellaStock()
    {
        QStringList out;
        // Ordering by branch makes the text stable between two reads, so equal stock gives equal
        // strings. With 50 in each of two branches it reads, for example, "1:50,2:50".
        for (const QJsonValue &v : srv_->db().filas(QStringLiteral("SELECT id_sede, stock_empaquetado FROM stock_sedes WHERE id_producto = :p "
                                                                   "ORDER BY id_sede"),
                                                    {{":p", producto_}}))
            out << QStringLiteral("%1:%2").arg(v.toObject().value("id_sede").toInteger()).arg(v.toObject().value("stock_empaquetado").toDouble());
        return out.join(',');
    }

private slots:
    void initTestCase()
    {
        iniciar({{QStringLiteral("atadaa")}, {QStringLiteral("atadab")}});
        const QJsonArray sedes = http_->get(QStringLiteral("/api/sedes/%1").arg(a_.idNegocio), a_.access).json.value("sedes").toArray();
        // The first branch listed for a_ is treated as the principal one. Rows that send no branch
        // for a free user expect their document to land there.
        principal_ = sedes.first().toObject().value("id_sede").toInteger();
        const RespuestaHttp s = http_->post(QStringLiteral("/api/sedes"), {{"nombre", "Norte"}, {"id_negocio", a_.idNegocio}}, a_.access);
        QCOMPARE(s.status, 201);
        norte_ = s.json.value("id_sede").toInteger();
        ajena_ = http_->get(QStringLiteral("/api/sedes/%1").arg(b_.idNegocio), b_.access)
                     .json.value("sedes").toArray().first().toObject().value("id_sede").toInteger();
        // The two branches of a_ must differ, otherwise the rows could not tell a write in the
        // user's branch from a write in another.
        QVERIFY(principal_ > 0 && norte_ > 0 && ajena_ > 0 && principal_ != norte_);
        // A single product serves every adjustment, transfer and stock read in this suite.
        producto_ = sembrarProducto(*http_, a_, cuerpoProducto("Aceite girasol 1 L", 12000, {{"costo_unitario", 8000}}));
        QVERIFY(producto_ > 0);

        quien_.insert("admin", a_);
        quien_.insert("atado", usuario("atado_norte", "Bodega norte", norte_, false));
        quien_.insert("supernumerario", usuario("flotante", "Bodega flotante", norte_, true));
        quien_.insert("sin_sede", usuario("sin_sede", "Bodega general", QVariant(), false));
        // A role of that name counts as an administrator's whatever its flag (the client reads it so).
        quien_.insert("rol_administrador", usuario("rol_admin", "administrador", norte_, false));
        // The super administrator logs in through its own route and belongs to no account of a_.
        // Only its token is taken, and its business is set to a_ by hand.
        const RespuestaHttp su = http_->post(QStringLiteral("/auth/superlogin"), {{"username", "root"}, {"password", "raiz-segura-1"}});
        QCOMPARE(su.status, 200);
        NegocioPrueba super;
        super.idNegocio = a_.idNegocio;
        super.access = su.json.value("access_token").toString();
        quien_.insert("super", super);
        // Every caller must hold a token, or later rows would fail for the wrong reason. The key
        // is printed so the failing caller is named.
        for (auto it = quien_.cbegin(); it != quien_.cend(); ++it)
            QVERIFY2(!it->access.isEmpty(), qPrintable(it.key()));

        // One document in each branch, and stock to move.
        RespuestaHttp r = ajuste(a_, "principal", 50);
        // Fifty units go into each branch of a_. This gives the list rows a document in both
        // branches and gives the transfers stock to move.
        QCOMPARE(r.status, 201);
        ajustePrincipal_ = r.json.value("id_ajuste").toInteger();
        r = ajuste(a_, "norte", 50);
        QCOMPARE(r.status, 201);
        ajusteNorte_ = r.json.value("id_ajuste").toInteger();
    }

    // POST /api/productos/ajuste/lote: the branch the document and its stock change land in.
    void ajusteLote_data()
    {
        QTest::addColumn<QString>("quien");
        QTest::addColumn<QString>("pedida");  // the body's branch; empty: none
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("escrita"); // the branch written; empty: nothing
        QTest::newRow("atado, su sede") << "atado" << "norte" << 201 << "norte";
        QTest::newRow("atado, otra sede") << "atado" << "principal" << 403 << "";
        QTest::newRow("atado, sede de otro negocio") << "atado" << "ajena" << 403 << "";
        QTest::newRow("atado, sin sede: la suya") << "atado" << "" << 201 << "norte";
        QTest::newRow("supernumerario, otra sede") << "supernumerario" << "principal" << 201 << "principal";
        QTest::newRow("sin sede propia, cualquiera") << "sin_sede" << "norte" << 201 << "norte";
        QTest::newRow("sin sede propia, ninguna: la principal") << "sin_sede" << "" << 201 << "principal";
        QTest::newRow("administrador, otra sede") << "admin" << "norte" << 201 << "norte";
        QTest::newRow("administrador, ninguna: la principal") << "admin" << "" << 201 << "principal";
        QTest::newRow("rol administrador, otra sede") << "rol_administrador" << "principal" << 201 << "principal";
        QTest::newRow("superadministrador, cualquiera") << "super" << "norte" << 201 << "norte";
    }
    void ajusteLote()
    {
        QFETCH(QString, quien);
        QFETCH(QString, pedida);
        QFETCH(int, status);
        QFETCH(QString, escrita);
        // The count covers the whole business, so any write is caught, including one that lands in
        // an unexpected branch.
        const qint64 antes = ajustesDe(0);
        const QString stockAntes = huellaStock();
        const RespuestaHttp r = ajuste(quien_.value(quien), pedida);
        QCOMPARE(r.status, status);
        if (status == 201) {
            // The branch is read from the response, not from the table. In refused rows "escrita"
            // is empty, and sede("") would be 0, so this check only runs for 201 rows, which all
            // name a branch.
            QCOMPARE(r.json.value("ajuste").toObject().value("id_sede").toInteger(), sede(escrita));
            QCOMPARE(ajustesDe(0), antes + 1);
        } else {
            // A refusal must leave nothing behind: neither a new document nor a change to the
            // stock of any branch.
            QCOMPARE(mensajeDe(r), QStringLiteral("Solo puedes operar en tu sede"));
            QCOMPARE(ajustesDe(0), antes);
            QCOMPARE(huellaStock(), stockAntes);
        }
    }

    // GET /api/productos/ajustes/<id_negocio>: a bound user's list is their branch's, whatever it asks.
    void listaAjustes_data()
    {
        QTest::addColumn<QString>("quien");
        QTest::addColumn<QString>("pedida"); // the query's branch; empty: none
        QTest::addColumn<QString>("vista");  // the branch of every row; empty: all of them
        QTest::newRow("atado, ninguna") << "atado" << "" << "norte";
        QTest::newRow("atado, la suya") << "atado" << "norte" << "norte";
        QTest::newRow("atado, otra") << "atado" << "principal" << "norte";
        QTest::newRow("atado, de otro negocio") << "atado" << "ajena" << "norte";
        QTest::newRow("atado, no válida") << "atado" << "abc" << "norte";
        QTest::newRow("supernumerario, ninguna") << "supernumerario" << "" << "";
        QTest::newRow("supernumerario, otra") << "supernumerario" << "principal" << "principal";
        QTest::newRow("sin sede propia, ninguna") << "sin_sede" << "" << "";
        QTest::newRow("sin sede propia, una") << "sin_sede" << "norte" << "norte";
        QTest::newRow("administrador, ninguna") << "admin" << "" << "";
        QTest::newRow("administrador, una") << "admin" << "principal" << "principal";
        QTest::newRow("rol administrador, ninguna") << "rol_administrador" << "" << "";
        QTest::newRow("superadministrador, ninguna") << "super" << "" << "";
    }
    void listaAjustes()
    {
        QFETCH(QString, quien);
        QFETCH(QString, pedida);
        QFETCH(QString, vista);
        const RespuestaHttp r = lista(quien_.value(quien), pedida);
        QCOMPARE(r.status, 200);
        // An empty "vista" maps to 0, so the expected count covers all branches of a_. For a bound
        // user it is the count in norte, whatever branch the query asked for.
        const qint64 esperados = ajustesDe(sede(vista));
        // This guards against a row passing because no documents exist. It depends on the two
        // documents from initTestCase and on the rows of ajusteLote, which run earlier.
        QVERIFY(esperados > 0);
        // The total, the statistics count and the items on the page must all agree with the table.
        // A filter applied to only one of them would show up here.
        QCOMPARE(r.json.value("total").toInteger(), esperados);
        QCOMPARE(r.json.value("stats").toObject().value("documentos").toInteger(), esperados);
        const QJsonArray items = r.json.value("items").toArray();
        QCOMPARE(items.size(), esperados);
        if (!vista.isEmpty())
            for (const QJsonValue &v : items)
                QCOMPARE(v.toObject().value("id_sede").toInteger(), sede(vista));
    }

    // GET /api/productos/ajustes/detalle/<id_ajuste>: what the list shows, no more.
    void detalleAjuste_data()
    {
        QTest::addColumn<QString>("quien");
        QTest::addColumn<QString>("de"); // the document's branch
        QTest::addColumn<int>("status");
        QTest::newRow("atado, de su sede") << "atado" << "norte" << 200;
        QTest::newRow("atado, de otra sede") << "atado" << "principal" << 403;
        QTest::newRow("supernumerario, de otra sede") << "supernumerario" << "principal" << 200;
        QTest::newRow("sin sede propia") << "sin_sede" << "principal" << 200;
        QTest::newRow("administrador") << "admin" << "norte" << 200;
        QTest::newRow("rol administrador") << "rol_administrador" << "principal" << 200;
        QTest::newRow("superadministrador") << "super" << "principal" << 200;
    }
    void detalleAjuste()
    {
        QFETCH(QString, quien);
        QFETCH(QString, de);
        QFETCH(int, status);
        // Any "de" other than "norte" selects the document written in the principal branch.
        const qint64 id = de == QStringLiteral("norte") ? ajusteNorte_ : ajustePrincipal_;
        const RespuestaHttp r = http_->get(QStringLiteral("/api/productos/ajustes/detalle/%1").arg(id), quien_.value(quien).access);
        QCOMPARE(r.status, status);
        if (status == 200)
            QCOMPARE(r.json.value("id_ajuste").toInteger(), id);
        else
            QCOMPARE(mensajeDe(r), QStringLiteral("Solo puedes ver los ajustes de tu sede"));
    }

    // POST /api/caja/abrir: the shift's branch, which its sales take their stock from.
    void abrirCaja_data()
    {
        QTest::addColumn<QString>("quien");
        QTest::addColumn<QString>("pedida");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("escrita"); // empty with 201: the shift has no branch
        QTest::newRow("atado, su sede") << "atado" << "norte" << 201 << "norte";
        QTest::newRow("atado, otra sede") << "atado" << "principal" << 403 << "";
        QTest::newRow("atado, sin sede: la suya") << "atado" << "" << 201 << "norte";
        QTest::newRow("supernumerario, otra sede") << "supernumerario" << "principal" << 201 << "principal";
        QTest::newRow("sin sede propia, una") << "sin_sede" << "norte" << 201 << "norte";
        QTest::newRow("sin sede propia, ninguna") << "sin_sede" << "" << 201 << "";
        QTest::newRow("administrador, otra sede") << "admin" << "norte" << 201 << "norte";
        QTest::newRow("rol administrador, otra sede") << "rol_administrador" << "principal" << 201 << "principal";
    }
    void abrirCaja()
    {
        QFETCH(QString, quien);
        QFETCH(QString, pedida);
        QFETCH(int, status);
        QFETCH(QString, escrita);
        const NegocioPrueba &n = quien_.value(quien);
        QJsonObject c{{"id_negocio", a_.idNegocio}, {"base_inicial", 0}};
        if (!pedida.isEmpty())
            c.insert("id_sede", sede(pedida));
        // Shifts are counted across the whole table, so a refused request that still opened a
        // shift anywhere is caught.
        const qint64 antes = valor(QStringLiteral("SELECT COUNT(*) FROM caja_sesiones"));
        const RespuestaHttp r = http_->post(QStringLiteral("/api/caja/abrir"), c, n.access);
        QCOMPARE(r.status, status);
        if (status != 201) {
            QCOMPARE(mensajeDe(r), QStringLiteral("Solo puedes operar en tu sede"));
            QCOMPARE(valor(QStringLiteral("SELECT COUNT(*) FROM caja_sesiones")), antes);
            return;
        }
        const qint64 id = r.json.value("caja").toObject().value("id_caja_sesion").toInteger();
        const QVariant guardada = srv_->db().valor(QStringLiteral("SELECT id_sede FROM caja_sesiones WHERE id_caja_sesion = :c"), {{":c", id}});
        // A free user who sends no branch gets a shift whose stored branch is NULL, not the
        // principal one. This differs from adjustments, which fall back to the principal branch.
        if (escrita.isEmpty())
            QVERIFY(guardada.isNull());
        else
            QCOMPARE(guardada.toLongLong(), sede(escrita));
        // The shift is closed with zero counted, so this caller holds no open shift when a later
        // row uses it again.
        QCOMPARE(http_->post(QStringLiteral("/api/caja/%1/cerrar").arg(id), {{"saldo_contado", 0}}, n.access).status, 200);
    }

    // A bound user sends stock out of their own branch only (to any other); the stock of any
    // branch stays readable to every user.
    void trasladoDesdeSuSedeYStockAbierto()
    {
        const NegocioPrueba &atado = quien_.value("atado");
        // Every transfer made through this lambda is sent as the bound user, whose branch is
        // norte, and moves 2 units.
        const auto trasladar = [&](qint64 origen, qint64 destino) {
            return http_->post(QStringLiteral("/api/sedes/traslado"),
                               {{"id_negocio", a_.idNegocio}, {"id_producto", producto_}, {"id_sede_origen", origen},
                                {"id_sede_destino", destino}, {"cantidad", 2}},
                               atado.access);
        };
        const QString antes = huellaStock();
        // The origin here is principal, which is not the caller's branch, so the request is
        // refused even though the destination is the caller's own branch.
        const RespuestaHttp ajena = trasladar(principal_, norte_);
        QCOMPARE(ajena.status, 403);
        QCOMPARE(mensajeDe(ajena), QStringLiteral("Solo puedes operar en tu sede"));
        // The refused transfer must not move stock in either branch.
        QCOMPARE(huellaStock(), antes);
        // Leaving norte for principal is allowed. Norte still holds stock from the 50 units added
        // in initTestCase plus later adjustments.
        QCOMPARE(trasladar(norte_, principal_).status, 201);
        // The supernumerary is bound to norte in its account but may move stock out of principal.
        QCOMPARE(http_->post(QStringLiteral("/api/sedes/traslado"),
                             {{"id_negocio", a_.idNegocio}, {"id_producto", producto_}, {"id_sede_origen", principal_},
                              {"id_sede_destino", norte_}, {"cantidad", 2}},
                             quien_.value("supernumerario").access)
                     .status,
                 201);
        // A bound user reads another branch's stock without refusal. Every row returned must
        // belong to the branch asked for.
        const RespuestaHttp r = http_->get(QStringLiteral("/api/sedes/stock/%1?id_sede=%2").arg(a_.idNegocio).arg(principal_), atado.access);
        QCOMPARE(r.status, 200);
        const QJsonArray filas = r.json.value("stock").toArray();
        QVERIFY(!filas.isEmpty());
        for (const QJsonValue &v : filas)
            QCOMPARE(v.toObject().value("id_sede").toInteger(), principal_);
    }

    // The caller is kept between requests; a change of the account's branch or flag still counts
    // from the next one, for the session record and the binding alike.
    void cambioDeSedeCuentaEnLaSiguiente()
    {
        // A fresh user, bound to norte, keeps one token through the whole test, so every change
        // below reaches the server only through the account row.
        const NegocioPrueba movil = usuario("movil", "Bodega móvil", norte_, false);
        const auto sesion = [&] {
            return http_->get(QStringLiteral("/auth/verify"), movil.access).json.value("usuario").toObject();
        };
        const auto vistas = [&] {
            QSet<qint64> s;
            for (const QJsonValue &v : lista(movil, QString()).json.value("items").toArray())
                s.insert(v.toObject().value("id_sede").toInteger());
            return s;
        };
        // The first three checks fix the starting point: writes elsewhere are refused, the session
        // reports norte, and the list shows norte only.
        QCOMPARE(ajuste(movil, "principal").status, 403);
        QCOMPARE(sesion().value("id_sede").toInteger(), norte_);
        QCOMPARE(vistas(), QSet<qint64>{norte_});

        // The binding moves to principal without a new login. The next request must already see
        // it.
        marcar(movil, principal_, false);
        QCOMPARE(sesion().value("id_sede").toInteger(), principal_);
        QCOMPARE(ajuste(movil, "principal").status, 201);
        QCOMPARE(ajuste(movil, "norte").status, 403);
        // This set can hold principal because the adjustment at 331 was written there.
        QCOMPARE(vistas(), QSet<qint64>{principal_});

        // With the flag set, the same user writes in any branch and the list is no longer
        // narrowed, so both branches appear.
        marcar(movil, principal_, true);
        QVERIFY(sesion().value("es_supernumerario").toBool());
        QCOMPARE(ajuste(movil, "norte").status, 201);
        QCOMPARE(vistas(), (QSet<qint64>{principal_, norte_}));

        // Clearing the flag binds the user to principal again. Clearing the branch then frees the
        // user, and norte is accepted.
        marcar(movil, principal_, false);
        QCOMPARE(ajuste(movil, "norte").status, 403);
        marcar(movil, QVariant(), false);
        QCOMPARE(ajuste(movil, "norte").status, 201);
    }
};

int main(int argc, char **argv)
{
    // The application object is created before the suite runs, so the Qt objects used by the tests
    // have one in place.
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaSedesAtadas>(argc, argv);
}

#include "tst_sedes_atadas.moc"
