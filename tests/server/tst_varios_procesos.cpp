// Several orvane-server processes on one PostgreSQL database (the way a business outgrows one
// machine), hit at once with requests that race: transfers of the last units of a product, cash
// exits from one drawer, names that must stay unique, and documents that take what is left of
// another (credit notes of a sale's last unit, payments of a receivable's or a payable's whole
// balance, annulments of one support document, charges of one quotation, service order or table
// account), and a sale whose product gets its branch row while the sale waits for it. Stock and
// cash never go below what the rules allow, each name is stored once, and what is left of a
// document is taken once; the others are refused in Spanish. PostgreSQL only (skipped without one).
#include "facturacion_prueba.h"
#include "servidor_prueba.h"
#include "productos_prueba.h"
#include "ventas_prueba.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <vector>

namespace {
// Number of server processes started and of network managers made per race; request i uses process
// and manager i % kProcesos, so with 4 the request at index 6 goes to the process at index 2.
constexpr int kProcesos = 4;

// One prepared request: the full address, process base included, and its compact JSON body.
struct Envio {
    QString url;
    QByteArray cuerpo;
};
}

class PruebaVariosProcesos : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Owns the child servers; urls_ holds their base addresses at the same indexes, and
    // cleanupTestCase stops each one.
    std::vector<std::unique_ptr<ServidorHijo>> procesos_;
    QStringList urls_;
    // Database address kept after start so conexionDirecta can take host, port, user, password and
    // database name from it.
    QString base_;
    NegocioPrueba n_;
    // The business's first listed branch, where initial stock lands and the checks read it; norte_
    // is the second branch, made here as transfer destination.
    qint64 principal_ = 0;
    qint64 norte_ = 0;
    // Counter behind the Idempotency-Key header of every raced request here, raised before each
    // use, so no two requests in the run carry the same key and copies of one body go out as
    // separate requests rather than repeats of one.
    int claves_ = 0;

    // Sends every request at once, spread over the processes; the statuses, in order, and the
    // answers' texts (`mensaje`) to `mensajes` when given.
    QList<int> enParalelo(const QList<Envio> &envios, QStringList *mensajes = nullptr)
    {
        // A manager per process index; request i is posted through manager i % kProcesos, all of
        // them queued before the event loop runs, so they reach the servers together.
        std::vector<std::unique_ptr<QNetworkAccessManager>> redes;
        for (int i = 0; i < kProcesos; ++i)
            redes.push_back(std::make_unique<QNetworkAccessManager>());
        // Preset to 0 so a request that never finishes shows status 0 and fails the callers'
        // counts; the replies fill their own slots, so the list keeps the order of envios, not of
        // completion.
        QList<int> estados(envios.size(), 0);
        if (mensajes)
            *mensajes = QStringList(envios.size(), QString());
        // Replies finished so far; the wait below ends when it reaches envios.size().
        int listas = 0;
        for (qsizetype i = 0; i < envios.size(); ++i) {
            QNetworkRequest req(QUrl(envios.at(i).url));
            req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            req.setRawHeader("Authorization", "Bearer " + n_.access.toUtf8());
            // A fresh key for each request, never one per body.
            req.setRawHeader("Idempotency-Key", "carrera-" + QByteArray::number(++claves_));
            // A stalled request ends with a network error after 60 s instead of holding the wait;
            // a reply without an HTTP status reads as 0.
            req.setTransferTimeout(60000);
            QNetworkReply *r = redes.at(i % kProcesos)->post(req, envios.at(i).cuerpo);
            // The reply is the connection's context, so the slot goes with it; i is captured by
            // value so each reply writes its own slot, while estados, mensajes and listas are the
            // locals waited on below.
            QObject::connect(r, &QNetworkReply::finished, r, [&, r, i] {
                estados[i] = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                if (mensajes)
                    (*mensajes)[i] = QJsonDocument::fromJson(r->readAll()).object().value(QStringLiteral("mensaje")).toString();
                // Counted only after the status and text are stored, so a finished count means the
                // slot is filled.
                ++listas;
                // Deleted later because the reply is still emitting finished here.
                r->deleteLater();
            });
        }
        // qWaitFor runs the event loop for up to 120 s; a timeout only warns, leaving the
        // unanswered slots at 0 for the callers' checks to catch.
        if (!QTest::qWaitFor([&] { return listas == envios.size(); }, 120000))
            qWarning() << "requests still unanswered:" << envios.size() - listas;
        return estados;
    }

    // Spreads by index: with four processes, i = 5 gives urls_[1] followed by the route.
    QString url(int i, const QString &ruta) const { return urls_.at(i % kProcesos) + ruta; }
    // `veces` copies of one request, spread over the processes.
    QList<Envio> copias(int veces, const QString &ruta, const QJsonObject &cuerpo) const
    {
        // Copy i goes to process i % kProcesos, so 10 copies land on processes 0, 1, 2, 3, 0, 1,
        // 2, 3, 0, 1.
        QList<Envio> envios;
        for (int i = 0; i < veces; ++i)
            envios.append({url(i, ruta), json(cuerpo)});
        return envios;
    }
    // The statuses other than `exito`: all `refusal`, each with one of the `textos`.
    static bool rechazos(const QList<int> &estados, const QStringList &mensajes, int exito, int rechazo, const QStringList &textos)
    {
        // Skips each success and checks the rest; the number of successes is left to the caller.
        // With estados {200, 409, 409}, exito 200 and rechazo 409, both 409s must carry a listed
        // text for true.
        for (qsizetype i = 0; i < estados.size(); ++i) {
            if (estados.at(i) == exito)
                continue;
            // Substring match of the answer's text against any listed text; with an empty list
            // nothing is known and every non-success fails. mensajes must have an entry for each
            // status, as enParalelo fills it.
            const bool conocido = std::any_of(textos.begin(), textos.end(), [&](const QString &t) { return mensajes.at(i).contains(t); });
            // A wrong status or an unlisted text both count as unexpected; the first one is logged
            // and ends the check.
            if (estados.at(i) != rechazo || !conocido) {
                qWarning() << "unexpected answer" << estados.at(i) << mensajes.at(i);
                return false;
            }
        }
        return true;
    }
    // A list the server answers as a bare array.
    QJsonArray lista(ClienteHttp &h, const QString &ruta) { return QJsonDocument::fromJson(h.get(ruta, n_.access).cuerpo).array(); }
    // An open account of a document: the list of accounts, the key naming the document in it and
    // its id, the account's own id key, where it is paid and where its payments are listed.
    struct Cuenta {
        // lista is a route answering a bare array of accounts; claveDocumento names the field
        // compared with documento to find the account.
        QString lista, claveDocumento;
        qint64 documento;
        // clave names the account's id both in the list and in the payment body; pagos is a route
        // prefix to which that id is appended.
        QString clave, pagar, pagos;
    };
    // 10 payments at once of the account's whole `saldo`: one is taken and the account lists it
    // alone; the rest are told `pagada`.
    void pagosDelSaldo(const Cuenta &cuenta, double saldo, const QString &pagada)
    {
        // Lookups and the final check go through process 2, while the payments themselves are
        // spread over all processes.
        ClienteHttp h(urls_.at(2));
        // Stays 0 when no listed account has the document, which fails the check below; with
        // several matches the last one wins.
        qint64 id = 0;
        for (const QJsonValue &x : lista(h, cuenta.lista))
            if (x.toObject().value(cuenta.claveDocumento).toInteger() == cuenta.documento)
                id = x.toObject().value(cuenta.clave).toInteger();
        QVERIFY(id > 0);
        QStringList mensajes;
        // Every copy pays the whole balance, so only one of them can fit in it.
        const QList<int> estados = enParalelo(
            copias(10, cuenta.pagar, {{cuenta.clave, id}, {QStringLiteral("monto"), saldo}, {QStringLiteral("metodo_pago"), QStringLiteral("Transferencia")}}),
            &mensajes);
        // Payments answer 200 on success, so exactly one 200 out of the 10 copies.
        QCOMPARE(estados.count(200), 1);
        QVERIFY(rechazos(estados, mensajes, 200, 409, {pagada}));
        // One payment listed for the account shows the refused copies left no record behind.
        QCOMPARE(lista(h, cuenta.pagos + QString::number(id)).size(), 1);
    }
    // The user's register shift, opened when it is not (a sale needs it).
    void cajaAbierta(ClienteHttp &h)
    {
        // 201 when this call opened the shift, 409 when it was open already, as after
        // salidasDeUnaCaja; any other status fails with the status shown.
        const int status = h.post(QStringLiteral("/api/caja/abrir"), {{QStringLiteral("base_inicial"), 0}}, n_.access, claveNueva()).status;
        QVERIFY2(status == 201 || status == 409, qPrintable(QString::number(status)));
    }
    qint64 proveedor(ClienteHttp &h, const QString &nit)
    {
        // Returns the new supplier's id, or 0 when the answer has none; callers check for a
        // positive id.
        return h.post(QStringLiteral("/api/proveedores/"),
                      {{QStringLiteral("id_negocio"), n_.idNegocio}, {QStringLiteral("nit"), nit},
                       {QStringLiteral("nombre_empresa"), QStringLiteral("Proveedor ") + nit}, {QStringLiteral("tipo_persona"), QStringLiteral("natural")},
                       {QStringLiteral("obligado_facturar"), false}, {QStringLiteral("departamento_empresa"), QStringLiteral("Antioquia")},
                       {QStringLiteral("ciudad_empresa"), QStringLiteral("Medellín")},
                       {QStringLiteral("direccion_empresa"), QStringLiteral("Carrera 43 # 10-20")}},
                      n_.access, claveNueva())
            .json.value(QStringLiteral("id_proveedor")).toInteger();
    }
    // Compact JSON, the body format every raced request is sent with.
    static QByteArray json(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

    // A document that a sale consumes, ready to be charged with one unit of `producto`: the route
    // that charges it and the start of the refusal of a second charge (empty route when it could
    // not be made ready).
    struct PorCobrar {
        // Empty when the document could not be made ready; the caller fails on that.
        QString ruta;
        // A text the refused answers must contain, as rechazos matches by substring.
        QString rechazo;
    };
    PorCobrar porCobrar(ClienteHttp &h, const QString &documento, qint64 producto)
    {
        // One unit of the product at 11900, the single line every kind of document is built with.
        const QJsonArray lineas{lineaProducto(producto, 1, 11900)};
        // Returns the id under clave only on a 201, otherwise warns with status and body and
        // returns 0.
        const auto id = [](const RespuestaHttp &r, const QString &clave) {
            if (r.status != 201)
                qWarning() << r.status << r.cuerpo;
            return r.status == 201 ? r.json.value(clave).toInteger() : 0;
        };
        // A quotation is charged by converting it into a sale; its route is left empty when the
        // quotation was not created.
        if (documento == QStringLiteral("cotizacion")) {
            const qint64 q = id(h.post(QStringLiteral("/api/cotizaciones/registrar"),
                                       {{QStringLiteral("dias_validez"), 15}, {QStringLiteral("productos"), lineas}}, n_.access, claveNueva()),
                                QStringLiteral("id_cotizacion"));
            return {q > 0 ? QStringLiteral("/api/cotizaciones/%1/convertir").arg(q) : QString(),
                    QStringLiteral("Esta cotización ya se convirtió en la venta VEN-")};
        }
        if (documento == QStringLiteral("orden")) {
            // A service order needs a customer, seeded here with its own identification.
            const qint64 cliente = sembrarCliente(h, n_, QStringLiteral("901777444"));
            const qint64 o = id(h.post(QStringLiteral("/api/ordenes-servicio/registrar"),
                                       {{QStringLiteral("id_cliente"), cliente}, {QStringLiteral("productos"), lineas}}, n_.access, claveNueva()),
                                QStringLiteral("id_orden"));
            // Moves the order through three states in this order, each needing 200, before it can
            // be invoiced; the first failure gives an empty PorCobrar.
            for (const char *e : {"programada", "en_proceso", "ejecutada"})
                if (h.post(QStringLiteral("/api/ordenes-servicio/%1/estado").arg(o), {{QStringLiteral("estado"), QLatin1String(e)}}, n_.access).status != 200)
                    return {};
            return {QStringLiteral("/api/ordenes-servicio/%1/facturar").arg(o), QStringLiteral("Esta orden ya se facturó en la venta VEN-")};
        }
        // Any other value of documento, here "cuenta", opens a delivery account with a receiver
        // and an address.
        const RespuestaHttp abierta = h.post(QStringLiteral("/api/salon/cuentas"),
                                             {{QStringLiteral("tipo_pedido"), QStringLiteral("domicilio")}, {QStringLiteral("nombre_receptor"), QStringLiteral("Ana")},
                                              {QStringLiteral("direccion_entrega"), QStringLiteral("Calle 10 # 5-20")}},
                                             n_.access);
        // The account's id sits inside the answer's "cuenta" object; it reads 0 when absent.
        const qint64 cuenta = abierta.json.value(QStringLiteral("cuenta")).toObject().value(QStringLiteral("id_cuenta_mesa")).toInteger();
        const QJsonObject item{{QStringLiteral("tipo_item"), QStringLiteral("producto")}, {QStringLiteral("id_producto"), producto},
                               {QStringLiteral("cantidad"), 1}};
        // An account that was not opened, or whose product line was not added with 201, gives an
        // empty PorCobrar.
        if (cuenta <= 0 || h.post(QStringLiteral("/api/salon/cuentas/%1/lineas").arg(cuenta), {{QStringLiteral("items"), QJsonArray{item}}}, n_.access).status != 201)
            return {};
        // The refusal text names the account number, so the expected text is built from the id.
        return {QStringLiteral("/api/salon/cuentas/%1/cobrar").arg(cuenta), QStringLiteral("La cuenta #%1 ya se cobró").arg(cuenta)};
    }

    // Reads one product's stock in one branch through process 1.
    double stockEn(qint64 producto, qint64 sede)
    {
        ClienteHttp h(urls_.at(1));
        const QJsonArray filas = h.get(QStringLiteral("/api/sedes/stock/%1?id_sede=%2&ids=%3").arg(n_.idNegocio).arg(sede).arg(producto),
                                       n_.access).json.value(QStringLiteral("stock")).toArray();
        // A branch with no row for the product reads as 0.0, the same as an empty row.
        return filas.isEmpty() ? 0.0 : filas.first().toObject().value(QStringLiteral("stock_empaquetado")).toDouble();
    }

    // A connection of the test's own to the processes' database, named `nombre`.
    QSqlDatabase conexionDirecta(const QString &nombre) const
    {
        // base_ is a URL whose path, less its leading slash, is the database name.
        const QUrl u(base_);
        // A named connection registered with Qt; it must be removed by that name once every copy
        // of it is gone.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nombre);
        db.setHostName(u.host());
        // Falls back to 5432 when the URL has no port.
        db.setPort(u.port(5432));
        db.setUserName(u.userName());
        db.setPassword(u.password());
        db.setDatabaseName(u.path().mid(1));
        return db;
    }

private slots:
    // Without PostgreSQL every slot of this class is skipped.
    void initTestCase()
    {
        if (!ServidorPrueba::hayPostgres())
            QSKIP("PostgreSQL not available (ORVANE_TEST_PG_URL unset)");
        // A fresh database for this run, so names and numbers start unused.
        const QString base = ServidorPrueba::nuevaBasePostgres();
        QVERIFY2(!base.isEmpty(), "no PostgreSQL database could be created");
        base_ = base;
        // The first one migrates the database; the others start on it afterwards.
        for (int i = 0; i < kProcesos; ++i) {
            auto p = std::make_unique<ServidorHijo>();
            // Each process gets its own directory under dir_; on failure its output is shown.
            QVERIFY2(p->iniciar(base, dir_.filePath(QStringLiteral("proceso%1").arg(i))), qPrintable(p->salida()));
            urls_.append(p->url());
            procesos_.push_back(std::move(p));
        }

        // The business is registered through process 0; every later request uses its access token.
        ClienteHttp h(urls_.at(0));
        n_ = registrarNegocio(h, QStringLiteral("procesos"));
        QVERIFY(n_.idNegocio > 0);
        // Takes the id of the first branch listed for the new business.
        principal_ = h.get(QStringLiteral("/api/sedes/%1").arg(n_.idNegocio), n_.access)
                         .json.value(QStringLiteral("sedes")).toArray().first().toObject().value(QStringLiteral("id_sede")).toInteger();
        // A second branch, the destination of the transfers.
        const RespuestaHttp s = h.post(QStringLiteral("/api/sedes"), {{QStringLiteral("nombre"), QStringLiteral("Norte")}}, n_.access);
        QCOMPARE(s.status, 201);
        norte_ = s.json.value(QStringLiteral("id_sede")).toInteger();
        QVERIFY(principal_ > 0 && norte_ > 0);
    }

    // Stops each child server started in initTestCase.
    void cleanupTestCase()
    {
        for (auto &p : procesos_)
            p->detener();
    }

    void trasladosDeLasUltimasUnidades()
    {
        // 40 transfers of one unit from a stock of 10: exactly 10 pass.
        ClienteHttp h(urls_.at(0));
        // The 10 initial units are read from the first branch, the transfers' origin.
        const qint64 producto = sembrarProducto(h, n_, cuerpoProducto(QStringLiteral("Escaso"), 5000, {{QStringLiteral("stock_inicial"), 10}}));
        QVERIFY(producto > 0);
        QList<Envio> envios;
        // Forty one-unit transfers spread ten to each process.
        for (int i = 0; i < 40; ++i)
            envios.append({url(i, QStringLiteral("/api/sedes/traslado")),
                           json({{QStringLiteral("id_producto"), producto}, {QStringLiteral("id_sede_origen"), principal_},
                                 {QStringLiteral("id_sede_destino"), norte_}, {QStringLiteral("cantidad"), 1}})});
        const QList<int> estados = enParalelo(envios);
        // Thirty refusals with 422 plus ten successes: each unit moved once, 0 left at origin and
        // 10 at destination, summing to the initial 10.
        QCOMPARE(estados.count(201), 10);
        QCOMPARE(estados.count(422), 30);
        QCOMPARE(stockEn(producto, principal_), 0.0);
        QCOMPARE(stockEn(producto, norte_), 10.0);
    }

    void salidasDeUnaCaja()
    {
        // 20 exits of 100 from a drawer of 1,000: exactly 10 pass and the drawer ends at 0.
        ClienteHttp h(urls_.at(0));
        // Opened with a fixed key and a base of 1000; 201 is required, so no shift may be open
        // yet, and this slot runs before those that call cajaAbierta.
        const RespuestaHttp a = h.post(QStringLiteral("/api/caja/abrir"), {{QStringLiteral("base_inicial"), 1000}}, n_.access, "abrir-caja");
        QCOMPARE(a.status, 201);
        const qint64 caja = a.json.value(QStringLiteral("caja")).toObject().value(QStringLiteral("id_caja_sesion")).toInteger();
        QList<Envio> envios;
        // Each exit gets its own concept, Gasto 0 to Gasto 19.
        for (int i = 0; i < 20; ++i)
            envios.append({url(i, QStringLiteral("/api/caja/%1/movimiento").arg(caja)),
                           json({{QStringLiteral("tipo"), QStringLiteral("salida")}, {QStringLiteral("categoria"), QStringLiteral("gasto")},
                                 {QStringLiteral("concepto"), QStringLiteral("Gasto %1").arg(i)}, {QStringLiteral("monto"), 100}})});
        const QList<int> estados = enParalelo(envios);
        // Ten exits of 100 use up the 1000, so an eleventh would take the drawer to -100 and each
        // one past the tenth is refused with 422.
        QCOMPARE(estados.count(201), 10);
        QCOMPARE(estados.count(422), 10);
        const RespuestaHttp actual = h.get(QStringLiteral("/api/caja/%1/actual").arg(n_.idNegocio), n_.access);
        // Expected balance is 1000 - 10 × 100 = 0.
        QCOMPARE(actual.json.value(QStringLiteral("caja")).toObject().value(QStringLiteral("saldo_esperado_actual")).toDouble(), 0.0);
    }

    void notasCreditoDeLaUltimaUnidad()
    {
        // 20 credit notes of one unit on a sale of one unit: one note, 19 refusals.
        ClienteHttp h(urls_.at(0));
        cajaAbierta(h);
        // Stock 5, so the sale of one unit below leaves 4.
        const qint64 producto = sembrarProducto(h, n_, cuerpoProducto(QStringLiteral("Única"), 11900, {{QStringLiteral("stock_inicial"), 5}}));
        QVERIFY(producto > 0);
        // One unit sold at 11900 and paid by transfer.
        const RespuestaHttp v = registrarVenta(h, n_, cuerpoVenta(n_, {lineaProducto(producto, 1, 11900)},
                                                                   {{QStringLiteral("metodo_pago"), QStringLiteral("Transferencia")}}));
        QCOMPARE(v.status, 201);
        const qint64 venta = v.json.value(QStringLiteral("id_venta")).toInteger();
        QCOMPARE(stockEn(producto, principal_), 4.0);
        QStringList mensajes;
        // Every copy is a partial note returning the sale's one unit.
        const QList<int> estados = enParalelo(
            copias(20, QStringLiteral("/api/notas-credito/crear"),
                   {{QStringLiteral("id_negocio"), n_.idNegocio}, {QStringLiteral("id_venta"), venta}, {QStringLiteral("tipo"), QStringLiteral("parcial")},
                    {QStringLiteral("motivo_codigo"), QStringLiteral("1")},
                    {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("tipo_item"), QStringLiteral("producto")},
                                                                     {QStringLiteral("id_producto"), producto}, {QStringLiteral("cantidad"), 1}}}}}),
            &mensajes);
        QCOMPARE(estados.count(201), 1);
        // Refusals are 422 with either text.
        QVERIFY(rechazos(estados, mensajes, 201, 422, {QStringLiteral("supera la disponible"), QStringLiteral("ya está anulada")}));
        const QJsonArray notas = h.get(QStringLiteral("/api/notas-credito/venta/%1").arg(venta), n_.access).json.value(QStringLiteral("notas")).toArray();
        QCOMPARE(notas.size(), 1);
        // The note's total equals the one unit's 11900.
        QCOMPARE(notas.first().toObject().value(QStringLiteral("total")).toDouble(), 11900.0);
        // Stock back from 4 to 5: the unit came back once.
        QCOMPARE(stockEn(producto, principal_), 5.0);
    }

    void abonosDelSaldoCompleto()
    {
        // 10 instalments of the whole balance of one receivable: one is taken, the rest are told
        // the receivable is paid.
        ClienteHttp h(urls_.at(0));
        cajaAbierta(h);
        const qint64 producto = sembrarProducto(h, n_, cuerpoProducto(QStringLiteral("Fiado"), 50000, {{QStringLiteral("stock_inicial"), 5}}));
        const qint64 cliente = sembrarCliente(h, n_, QStringLiteral("901777333"));
        QVERIFY(producto > 0 && cliente > 0);
        // A credit sale of one unit at 50000 to the seeded customer leaves a receivable of that
        // amount.
        const RespuestaHttp v = registrarVenta(h, n_, cuerpoVenta(n_, {lineaProducto(producto, 1, 50000)},
                                                                   {{QStringLiteral("id_cliente"), cliente},
                                                                    {QStringLiteral("tipo_venta"), QStringLiteral("Crédito")},
                                                                    {QStringLiteral("metodo_pago"), QStringLiteral("Crédito")}}));
        QCOMPARE(v.status, 201);
        const qint64 venta = v.json.value(QStringLiteral("id_venta")).toInteger();
        // Receivables are found by id_venta and paid through ventas/cobrar; 50000 is the whole
        // balance.
        pagosDelSaldo({QStringLiteral("/api/ventas/cxc/%1").arg(n_.idNegocio), QStringLiteral("id_venta"), venta, QStringLiteral("id_cxc"),
                       QStringLiteral("/api/ventas/cobrar"), QStringLiteral("/api/ventas/cxc/abonos/")},
                      50000, QStringLiteral("Esta cuenta por cobrar ya está pagada"));
    }

    void pagosDelSaldoCompletoDeUnaCompra()
    {
        // 10 payments of the whole balance of a purchase bought on credit: one is taken.
        ClienteHttp h(urls_.at(0));
        const qint64 producto = sembrarProducto(h, n_, cuerpoProducto(QStringLiteral("Insumo"), 5000));
        const qint64 prov = proveedor(h, QStringLiteral("900777444"));
        QVERIFY(producto > 0 && prov > 0);
        // Ten units at 3000 with no VAT, on credit, give a payable of 30000.
        const RespuestaHttp c = h.post(QStringLiteral("/api/compras/registro"),
                                       {{QStringLiteral("id_negocio"), n_.idNegocio}, {QStringLiteral("id_proveedor"), prov},
                                        {QStringLiteral("numero_factura"), QStringLiteral("FV-RACE-1")}, {QStringLiteral("metodo_pago"), QStringLiteral("credito")},
                                        {QStringLiteral("productos"), QJsonArray{QJsonObject{{QStringLiteral("id_producto"), producto},
                                                                                             {QStringLiteral("cantidad"), 10},
                                                                                             {QStringLiteral("costo_unitario"), 3000},
                                                                                             {QStringLiteral("aplica_iva"), false}}}}},
                                       n_.access, claveNueva());
        QCOMPARE(c.status, 201);
        const qint64 compra = c.json.value(QStringLiteral("compra")).toObject().value(QStringLiteral("id_compra")).toInteger();
        // Payables name their purchase under id_origen; 30000 is the whole balance.
        pagosDelSaldo({QStringLiteral("/api/compras/cxp/%1").arg(n_.idNegocio), QStringLiteral("id_origen"), compra, QStringLiteral("id_cxp"),
                       QStringLiteral("/api/compras/pagar"), QStringLiteral("/api/compras/cxp/pagos/")},
                      30000, QStringLiteral("Esta cuenta por pagar ya está pagada"));
    }

    void anulacionesDeUnDocumentoSoporte()
    {
        // 10 annulments of one support document paid from the register: one annuls it and gives
        // its cash back once; the rest are told it is annulled.
        ClienteHttp h(urls_.at(0));
        // Returns an empty text when invoicing is active, otherwise the reason shown below.
        const QString fallo = activarFacturacion(h, n_, {{QStringLiteral("fe_email"), QStringLiteral("fe@procesos.co")},
                                                         {QStringLiteral("fe_client_id"), QStringLiteral("cliente-procesos")},
                                                         {QStringLiteral("fe_client_secret"), QStringLiteral("Secreto-Procesos-31")},
                                                         {QStringLiteral("fe_password"), QStringLiteral("Clave-Procesos-58")}});
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        cajaAbierta(h);
        const qint64 payee = proveedor(h, QStringLiteral("1036777555"));
        QVERIFY(payee > 0);
        // Reads the current register's expected balance.
        const auto enCaja = [&] {
            return h.get(QStringLiteral("/api/caja/%1/actual").arg(n_.idNegocio), n_.access)
                .json.value(QStringLiteral("caja")).toObject().value(QStringLiteral("saldo_esperado_actual")).toDouble();
        };
        // Cash for the payment first.
        QCOMPARE(h.post(QStringLiteral("/api/caja/%1/movimiento").arg(h.get(QStringLiteral("/api/caja/%1/actual").arg(n_.idNegocio), n_.access)
                                                                        .json.value(QStringLiteral("caja")).toObject()
                                                                        .value(QStringLiteral("id_caja_sesion")).toInteger()),
                        {{QStringLiteral("tipo"), QStringLiteral("entrada")}, {QStringLiteral("categoria"), QStringLiteral("otro_ingreso")},
                         {QStringLiteral("concepto"), QStringLiteral("Base")}, {QStringLiteral("monto"), 80000}},
                        n_.access, claveNueva()).status,
                 201);
        // Taken after the 80000 entry, so the 50000 payment has cash to come from.
        const double antes = enCaja();
        // One line of one unit at 50000, paid from the register.
        const RespuestaHttp d = h.post(QStringLiteral("/api/documentos-soporte/registro"),
                                       {{QStringLiteral("id_negocio"), n_.idNegocio}, {QStringLiteral("id_proveedor"), payee},
                                        {QStringLiteral("lineas"), QJsonArray{QJsonObject{{QStringLiteral("descripcion"), QStringLiteral("Arreglo")},
                                                                                          {QStringLiteral("cantidad"), 1},
                                                                                          {QStringLiteral("valor_unitario"), 50000}}}},
                                        {QStringLiteral("pagar_con_caja"), true}, {QStringLiteral("tipo_gasto"), QStringLiteral("servicios")}},
                                       n_.access, claveNueva());
        QCOMPARE(d.status, 201);
        const QJsonObject doc = d.json.value(QStringLiteral("documento")).toObject();
        // Only an issued document is annulled below.
        QCOMPARE(doc.value(QStringLiteral("estado_dian")).toString(), QStringLiteral("emitida"));
        // Paying it took 50000 from the drawer.
        QCOMPARE(enCaja(), antes - 50000.0);
        QStringList mensajes;
        // Ten annulments of the same document, spread over the processes.
        const QList<int> estados = enParalelo(
            copias(10, QStringLiteral("/api/documentos-soporte/%1/anular/%2").arg(n_.idNegocio).arg(doc.value(QStringLiteral("id_documento_soporte")).toInteger()),
                   {{QStringLiteral("motivo"), QStringLiteral("Pagado dos veces")}}),
            &mensajes);
        QCOMPARE(estados.count(200), 1);
        QVERIFY(rechazos(estados, mensajes, 200, 409, {QStringLiteral("ya está anulado")}));
        // Back to antes exactly: the 50000 returned once, where two returns would read antes +
        // 50000.
        QCOMPARE(enCaja(), antes);
    }

    // One row per kind of document a sale consumes, each prepared by porCobrar.
    void cobrosDeUnDocumento_data()
    {
        QTest::addColumn<QString>("documento");
        QTest::newRow("quotation") << QStringLiteral("cotizacion");
        QTest::newRow("service order") << QStringLiteral("orden");
        QTest::newRow("delivery account") << QStringLiteral("cuenta");
    }

    void cobrosDeUnDocumento()
    {
        // 10 charges at once of one document that a sale consumes: one sale, and the rest told
        // (409) that the document is charged already; its goods leave the stock once.
        QFETCH(QString, documento);
        ClienteHttp h(urls_.at(0));
        // A charge makes a sale, which needs the shift open.
        cajaAbierta(h);
        // The product's name includes the row's document, so each row has its own product starting
        // at 5.
        const qint64 producto = sembrarProducto(h, n_, cuerpoProducto(QStringLiteral("Cobro ") + documento, 11900, {{QStringLiteral("stock_inicial"), 5}}));
        QVERIFY(producto > 0);
        const PorCobrar d = porCobrar(h, documento, producto);
        QVERIFY(!d.ruta.isEmpty());
        QStringList mensajes;
        // Every copy charges the same route as a cash sale paid by transfer.
        const QList<int> estados = enParalelo(
            copias(10, d.ruta, {{QStringLiteral("tipo_venta"), QStringLiteral("Contado")}, {QStringLiteral("metodo_pago"), QStringLiteral("Transferencia")}}),
            &mensajes);
        // One sale, and its refusals must be 409 carrying the document's text.
        QCOMPARE(estados.count(201), 1);
        QVERIFY(rechazos(estados, mensajes, 201, 409, {d.rechazo}));
        // 5 - 1 = 4: the document's one unit left the stock once.
        QCOMPARE(stockEn(producto, principal_), 4.0);
    }

    void nombresUnicos_data()
    {
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<QString>("nombre");
        // Each route stores a name for the business; the values are picked so earlier slots have
        // not used them.
        QTest::newRow("roles") << QStringLiteral("/api/roles") << QStringLiteral("Cajero nocturno");
        QTest::newRow("branches") << QStringLiteral("/api/sedes") << QStringLiteral("Sur");
    }

    void nombresUnicos()
    {
        // The same name (in any case) created 16 times at once: stored once, the rest 409.
        QFETCH(QString, ruta);
        QFETCH(QString, nombre);
        QList<Envio> envios;
        for (int i = 0; i < 16; ++i)
            envios.append({url(i, ruta), json({{QStringLiteral("nombre"), i % 2 ? nombre.toUpper() : nombre}})});
        const QList<int> estados = enParalelo(envios);
        // 1 stored and 15 refused with 409.
        QCOMPARE(estados.count(201), 1);
        QCOMPARE(estados.count(409), 15);
    }

    // One supplier invoice registered 12 times at once (in any case, with blanks around it):
    // stored once, the rest refused (409), and the stock comes in once.
    void facturaDeProveedorUnaVez()
    {
        ClienteHttp h(urls_.at(0));
        // A supplier made once with a fixed key; its id is reused by all twelve invoices.
        const RespuestaHttp prov = h.post(QStringLiteral("/api/proveedores/"),
                                          {{QStringLiteral("nit"), QStringLiteral("900111222")}, {QStringLiteral("nombre_empresa"), QStringLiteral("Ferretería")},
                                           {QStringLiteral("tipo_persona"), QStringLiteral("juridica")}, {QStringLiteral("obligado_facturar"), true}},
                                          n_.access, "proveedor-carrera");
        QCOMPARE(prov.status, 201);
        // Made without initial stock, so the 5 read at the end come from the invoice.
        const qint64 producto = sembrarProducto(h, n_, cuerpoProducto(QStringLiteral("Clavos"), 300));
        QVERIFY(producto > 0);
        QList<Envio> envios;
        // Odd indexes send the number lower-case with blanks around it, even ones "FE-77"; each
        // adds five units at 200 to the first branch.
        for (int i = 0; i < 12; ++i)
            envios.append({url(i, QStringLiteral("/api/compras/registro")),
                           json({{QStringLiteral("id_proveedor"), prov.json.value(QStringLiteral("id_proveedor")).toInteger()},
                                 {QStringLiteral("numero_factura"), i % 2 ? QStringLiteral(" fe-77 ") : QStringLiteral("FE-77")},
                                 {QStringLiteral("metodo_pago"), QStringLiteral("contado")}, {QStringLiteral("id_sede"), principal_},
                                 {QStringLiteral("productos"), QJsonArray{QJsonObject{{QStringLiteral("id_producto"), producto},
                                                                                      {QStringLiteral("cantidad"), 5},
                                                                                      {QStringLiteral("costo_unitario"), 200},
                                                                                      {QStringLiteral("aplica_iva"), false}}}}})});
        const QList<int> estados = enParalelo(envios);
        QCOMPARE(estados.count(201), 1);
        QCOMPARE(estados.count(409), 11);
        // 5 is the units of one invoice: the refused copies added none.
        QCOMPARE(stockEn(producto, principal_), 5.0);
    }

    void filaDeSedeHechaMientrasLaVentaEspera()
    {
        // A sale of a product with no row in its branch waits for the product, which another
        // writer holds while it makes that row with the 10 units: the sale takes its 3 once, from
        // the row that is there by then.
        ClienteHttp h(urls_.at(0));
        cajaAbierta(h);
        const qint64 producto = sembrarProducto(h, n_, cuerpoProducto(QStringLiteral("Recién llegado"), 1190, {{QStringLiteral("stock_inicial"), 10}}));
        QVERIFY(producto > 0);
        {
            // otro plays the other writer; mira runs every read outside otro's transaction, the
            // lock watch and the final counts.
            QSqlDatabase otro = conexionDirecta(QStringLiteral("fila-sede"));
            QSqlDatabase mira = conexionDirecta(QStringLiteral("fila-sede-mira"));
            // On failure only otro's error is shown.
            QVERIFY2(otro.open() && mira.open(), qPrintable(otro.lastError().text()));
            QSqlQuery q(otro);
            // WHERE clause for the product's row in the first branch, reused for the delete and
            // the final count.
            const QString fila = QStringLiteral("id_producto = %1 AND id_sede = %2").arg(producto).arg(principal_);
            // Run before the transaction, so the delete stands and the sale finds no branch row.
            QVERIFY(q.exec(QStringLiteral("DELETE FROM stock_sedes WHERE ") + fila));
            QVERIFY(otro.transaction());
            // Locks the product row until commit; the sale waits on it, as the comment above the
            // slot says.
            QVERIFY(q.exec(QStringLiteral("SELECT 1 FROM productos WHERE id_producto = %1 FOR NO KEY UPDATE").arg(producto)));

            QNetworkAccessManager red;
            QNetworkRequest req(QUrl(url(0, QStringLiteral("/api/ventas/registrar"))));
            req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            req.setRawHeader("Authorization", "Bearer " + n_.access.toUtf8());
            req.setRawHeader("Idempotency-Key", "fila-sede-" + QByteArray::number(++claves_));
            req.setTransferTimeout(60000);
            // A sale of 3 units at 3570 sent without waiting for its answer.
            QNetworkReply *r = red.post(req, json(cuerpoVenta(n_, {lineaProducto(producto, 3, 3570)})));
            // Until the sale waits for the product's lock.
            QSqlQuery espera(mira);
            // Polls for any session of this database waiting on a lock, for up to 30 s; the result
            // is checked only after commit, so the lock is released even when the wait timed out.
            const bool esperando = QTest::qWaitFor([&] {
                return espera.exec(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND datname = current_database()"))
                       && espera.next() && espera.value(0).toInt() > 0;
            }, 30000);
            // The branch row with its 10 units is inserted while the sale still waits on the
            // product.
            QVERIFY2(q.exec(QStringLiteral("INSERT INTO stock_sedes (id_producto, id_sede, id_negocio, stock_empaquetado, stock_menudeo, actualizado_en) "
                                           "VALUES (%1, %2, %3, 10, 0, '2026-01-01T00:00:00')").arg(producto).arg(principal_).arg(n_.idNegocio)),
                     qPrintable(q.lastError().text()));
            // Releases the product's lock; the sale goes on and finds the row there by then.
            QVERIFY(otro.commit());
            QVERIFY(esperando);
            QVERIFY(QTest::qWaitFor([&] { return r->isFinished(); }, 60000));
            QCOMPARE(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
            r->deleteLater();
            QSqlQuery f(mira);
            // One row: the sale used the inserted row rather than making a second.
            QVERIFY(f.exec(QStringLiteral("SELECT COUNT(*) FROM stock_sedes WHERE ") + fila) && f.next());
            QCOMPARE(f.value(0).toInt(), 1);
            // The product's total stock is 10 - 3 = 7.
            QVERIFY(f.exec(QStringLiteral("SELECT stock_actual FROM productos WHERE id_producto = %1").arg(producto)) && f.next());
            QCOMPARE(f.value(0).toDouble(), 7.0);
            otro.close();
            mira.close();
        }
        // Removed after the block, once otro, mira and their queries are destroyed, as Qt needs
        // before a connection name is dropped.
        QSqlDatabase::removeDatabase(QStringLiteral("fila-sede"));
        QSqlDatabase::removeDatabase(QStringLiteral("fila-sede-mira"));
        // The server's branch reading agrees: 7 units.
        QCOMPARE(stockEn(producto, principal_), 7.0);
    }
};

// Runs the slots with a QCoreApplication, no GUI needed.
QTEST_GUILESS_MAIN(PruebaVariosProcesos)
#include "tst_varios_procesos.moc"
