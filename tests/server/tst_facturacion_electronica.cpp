// Electronic invoicing over real HTTP and through the provider interface the documents call:
// the DIAN codes against values computed here from DIAN's field order (and the published annex
// examples); the settings with their secrets (refused activation, kept secrets, never answered,
// never in the database in clear); catalogues, synchronisation, connection test and resolutions;
// numbering inside the chosen range, refused past its end or validity; the simulated provider's
// refusal and time-out with the retry of a sale; rights; the CUFE of a sale whose customer
// withholds, over the sale's total before withholdings. Runs on SQLite, and again on PostgreSQL.
#include "facturacion_prueba.h"
#include "suite_servidor.h"
#include "ventas_prueba.h"
#include "core/base_datos.h"
#include "core/errores.h"
#include "core/servicios.h"
#include "modulos/codigo_dian.h"
#include "modulos/proveedor_facturacion.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {
// Two distinct strings used as the client secret and the password; the last test searches every
// recorded answer body, the audit rows and the database contents for them. The secret holds a
// non-ASCII letter, so those byte searches compare its UTF-8 encoding.
const QString kSecreto = QStringLiteral("Secreto-Cliente-ÑXq81z");
const QString kPassword = QStringLiteral("Clave-Cuenta-Zq77wp");

// Reference hash computed independently of codigo_dian: SHA-384 over the UTF-8 bytes of the text,
// returned as lowercase hex (96 characters). It is compared with what the code under test produces
// and stores.
QString sha384(const QString &texto)
{
    return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha384).toHex());
}

// Reads only the first 19 characters: the date from the first 10 and the time from characters 11
// to 18, at a fixed offset of minus five hours. For example "2026-03-03T14:05:09" becomes
// 2026-03-03 14:05:09, which the DIAN string writes as "2026-03-0314:05:09-05:00".
QDateTime enColombia(const QString &iso)
{
    return QDateTime(QDate::fromString(iso.left(10), Qt::ISODate), QTime::fromString(iso.mid(11, 8), Qt::ISODate), Qt::OffsetFromUTC,
                     -5 * 3600);
}
}

// Test functions run in declaration order and share one server and database across the run. Later
// tests rely on state left by earlier ones: saved credentials, synchronised ranges, activation,
// and the recorded answers.
class PruebaFacturacion : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // Only bodies fetched through get, put, post, catalogo and activar are recorded. Calls made
    // directly on http_ (most of derechos and the sale in cufeDeVentaConRetenciones) are not
    // searched for secrets.
    QList<QByteArray> respuestas_;   // every answer body, to look for the secrets in

    // For example, a business id of 7 with "config" gives "/api/facturacion-electronica/7/config".
    QString ruta(const NegocioPrueba &n, const QString &resto) const
    {
        return QStringLiteral("/api/facturacion-electronica/%1/%2").arg(n.idNegocio).arg(resto);
    }
    // Sent with the access token of the business passed in, so the request is made as that
    // business's user.
    RespuestaHttp get(const NegocioPrueba &n, const QString &resto)
    {
        const RespuestaHttp r = http_->get(ruta(n, resto), n.access);
        respuestas_ << r.cuerpo;
        return r;
    }
    // Always targets the config path. Every settings save in this suite goes through this helper
    // or through http_ directly.
    RespuestaHttp put(const NegocioPrueba &n, const QJsonObject &b)
    {
        const RespuestaHttp r = http_->put(ruta(n, QStringLiteral("config")), b, n.access);
        respuestas_ << r.cuerpo;
        return r;
    }
    // A body that is left out is sent as an empty JSON object.
    RespuestaHttp post(const NegocioPrueba &n, const QString &resto, const QJsonObject &b = {})
    {
        const RespuestaHttp r = http_->post(ruta(n, resto), b, n.access);
        respuestas_ << r.cuerpo;
        return r;
    }
    // Returns a reference into the running server's configuration, so assigning to it changes how
    // the simulated provider answers on the following calls. init() sets it back to "normal"
    // before every test.
    QString &simulacion() { return srv_->servidor().servicios().config.feSimulacion; }
    // Takes the "items" array of the catalogue answer. A missing or non-array "items" yields an
    // empty array, which is how the empty-catalogue checks pass.
    QJsonArray catalogo(const NegocioPrueba &n, const QString &nombre)
    {
        return get(n, QStringLiteral("catalogos/") + nombre).json.value(QStringLiteral("items")).toArray();
    }
    // The complete set of four fields. configuracion drops fe_password from it to get an
    // incomplete save, and the secret fields are what the final test searches for.
    static QJsonObject credenciales()
    {
        return {{QStringLiteral("fe_email"), QStringLiteral("cuenta@negocio.co")},
                {QStringLiteral("fe_client_id"), QStringLiteral("9f1c-cliente")},
                {QStringLiteral("fe_client_secret"), kSecreto},
                {QStringLiteral("fe_password"), kPassword}};
    }
    // Business `n` configured, synchronised, with the test ranges chosen and invoicing on.
    void activar(const NegocioPrueba &n)
    {
        // activarFacturacion returns an empty text on success or the reason it failed. respuestas_
        // is passed in so that the bodies it fetches are searched for secrets too.
        const QString fallo = activarFacturacion(*http_, n, credenciales(), &respuestas_);
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
    }
    // A fixed invoice where only idOrigen varies: 1.500.000 + 285.000 IVA = 1.785.000 pesos,
    // issued 2026-03-03 14:05:09 -05:00 to 800199436. The same amounts appear in the expected CUFE
    // string as "1500000.00", "285000.00" and "1785000.00". Emitting the same id twice tests that
    // one document is kept.
    static facturacion::Documento venta(qint64 idVenta)
    {
        facturacion::Documento d;
        d.origen = QStringLiteral("venta");
        d.idOrigen = idVenta;
        d.tipo = facturacion::Tipo::Factura;
        d.emitidoEn = enColombia(QStringLiteral("2026-03-03T14:05:09"));
        d.subtotal = Dinero::pesos(1500000);
        d.iva = Dinero::pesos(285000);
        d.total = Dinero::pesos(1785000);
        d.identificacionTercero = QStringLiteral("800199436");
        return d;
    }
    // Runs `paso` with the provider inside a transaction of business `n` (a_ when none), as a
    // document's write does; the refusal when it raises one (nothing is kept then).
    std::optional<ErrorApi> enTransaccion(const NegocioPrueba *n, const std::function<void(Contexto &, facturacion::ProveedorFacturacion &)> &paso)
    {
        // With no business given, the document runs as a_.
        if (!n)
            n = &a_;
        ContextoPrueba ctx(*srv_, n->idNegocio, n->idUsuario);
        BaseDatos &db = srv_->db();
        // The provider call runs inside an explicit transaction so that a refusal raised as
        // ErrorApi rolls back any number or row it had written. The fe_documentos and series
        // counts in numeracionYCodigo depend on this.
        db.comenzar();
        try {
            paso(*ctx, *facturacion::proveedor(srv_->servidor().servicios()));
            db.confirmar();
            return std::nullopt;
        } catch (const ErrorApi &e) {
            db.revertir();
            return e;
        }
    }
    // Emits a document; the refusal text, or an empty one.
    QString emitir(const facturacion::Documento &d, facturacion::Emision *salida = nullptr, const NegocioPrueba *n = nullptr)
    {
        const auto error = enTransaccion(n, [&](Contexto &c, facturacion::ProveedorFacturacion &p) {
            const facturacion::Emision e = p.emitir(c, d);
            if (salida)
                *salida = e;
        });
        // An empty result means no ErrorApi was raised, not that the document was accepted. In
        // reintentos a provider refusal comes back empty, with the Emision in state Rechazada.
        return error ? error->mensaje() : QString();
    }
    // Sends a stored document again; the status of the refusal, or 0.
    int reintentar(const QString &origen, qint64 id, facturacion::Emision *salida, const NegocioPrueba *n = nullptr)
    {
        // salida is written unconditionally, so callers must pass a valid Emision. A result of 0
        // means the retry raised nothing; otherwise it is the HTTP status of the ErrorApi, such as
        // 404.
        const auto error = enTransaccion(n, [&](Contexto &c, facturacion::ProveedorFacturacion &p) { *salida = p.reintentar(c, origen, id); });
        return error ? error->status() : 0;
    }
private slots:
    void initTestCase() { iniciar({{QStringLiteral("fea")}, {QStringLiteral("feb")}}); }

    // Runs before every test function, so the "rechazar" and "sin_respuesta" settings in
    // reintentos do not leak into later tests.
    void init() { simulacion() = QStringLiteral("normal"); }

    // Amounts are given in centavos and fed through Dinero::centavos, so 150000000 is written
    // "1500000.00". The expected string is built from: number, date, time, "-05:00", subtotal,
    // "01", IVA, "04", INC, "03", ICA, total, issuer NIT, third party, key, and then "1" for
    // production or "2" otherwise.
    void codigosDian_data()
    {
        QTest::addColumn<int>("clase");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("emitido");
        QTest::addColumn<qint64>("subtotal");
        QTest::addColumn<qint64>("iva");
        QTest::addColumn<qint64>("inc");
        QTest::addColumn<qint64>("ica");
        QTest::addColumn<qint64>("deducciones");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("nit");
        QTest::addColumn<QString>("tercero");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<bool>("produccion");
        QTest::addColumn<QString>("cadena");     // written out here by DIAN's field order
        QTest::addColumn<QString>("publicado");  // the annex's own result, when it gives one
        using C = codigo_dian::Clase;
        // The two annex rows carry a published hash, which pins the field order against an outside
        // reference. Production is true here, so the string ends in "1".
        QTest::newRow("CUFE del anexo") << int(C::CUFE) << "323200000129" << "2019-01-16T10:53:10" << 150000000LL << 28500000LL << 0LL
                                        << 0LL << 0LL << 178500000LL << "700085371" << "800199436"
                                        << "693ff6f2a553c3646a063436fd4dd9ded0311471" << true
                                        << "3232000001292019-01-1610:53:10-05:001500000.0001285000.00040.00030.001785000.00700085371"
                                           "800199436693ff6f2a553c3646a063436fd4dd9ded03114711"
                                        << "8bb918b19ba22a694f1da11c643b5e9de39adf60311cf179179e9b33381030bcd4c3c3f156c506ed5908f9276f5bd9b4";
        // A CUDE uses the same field layout as a CUFE. Here 500000 centavos is written "5000.00"
        // and 595000 is written "5950.00".
        QTest::newRow("CUDE del anexo") << int(C::CUDE) << "8110007871" << "2019-01-12T07:00:00" << 500000LL << 95000LL << 0LL << 0LL
                                        << 0LL << 595000LL << "900373076" << "8355990" << "12301" << true
                                        << "81100078712019-01-1207:00:00-05:005000.00"
                                           "01950.00040.00030.005950.00900373076835599012301"
                                           "1"
                                        << "907e4444decc9e59c160a2fb3b6659b33dc5b632a5008922b9a62f83f757b1c448e47f5867f2b50dbdb96f48c7681168";
        // Non-zero INC and ICA, outside production. Subtotal 12345.99 + IVA 2345.73 + INC 80.00 +
        // ICA 11.93 = 14783.65, which is the total in the string. The string ends in "2".
        QTest::newRow("CUFE de pruebas con INC e ICA") << int(C::CUFE) << "SETP990000002" << "2026-03-03T14:05:09" << 1234599LL << 234573LL
                                                       << 8000LL << 1193LL << 0LL << 1478365LL << "900123456" << "222222222222"
                                                       << "fc8eac422eba16e22ffd8c6f94b3f40a6e38162c" << false
                                                       << "SETP9900000022026-03-0314:05:09-05:0012345.9901"
                                                          "2345.730480.00"
                                                          "0311.9314783.65900123456222222222222fc8eac422eba16e22ffd8c6f94b3f40a6e38162c2"
                                                       << QString();
        // The support-document code has a different layout. Only the tax code "01" with 0.00
        // appears, and the third party (1036000111) comes before the issuer NIT (900123456),
        // followed by the key and "2".
        QTest::newRow("CUDS") << int(C::CUDS) << "SEDS984000000" << "2026-02-01T08:00:00" << 50000000LL << 0LL << 0LL << 0LL << 0LL
                              << 50000000LL << "900123456" << "1036000111" << "54321" << false
                              << "SEDS9840000002026-02-0108:00:00-05:00500000.00010.00500000.00103600011190012345654321" "2"
                              << QString();
        // Payroll layout: accruals 3200000.00, deductions 256000.00, net 2944000.00 (3.200.000 −
        // 256.000), then NIT, third party, the XML type "102", the key, and "1".
        QTest::newRow("CUNE") << int(C::CUNE) << "NE12" << "2026-01-31T18:30:00" << 320000000LL << 25600000LL << 0LL << 0LL
                              << 25600000LL << 294400000LL << "900123456" << "1036000111" << "54321" << true
                              << "NE122026-01-3118:30:00-05:003200000.00256000.002944000.009001234561036000111"
                                 "102543211"
                              << QString();
    }

    // Each code is SHA-384 over DIAN's fields in order, computed here by hand from the literal
    // concatenation; the annex's published results pin the field order itself.
    void codigosDian()
    {
        QFETCH(int, clase);
        QFETCH(QString, numero);
        QFETCH(QString, emitido);
        QFETCH(qint64, subtotal);
        QFETCH(qint64, iva);
        QFETCH(qint64, inc);
        QFETCH(qint64, ica);
        QFETCH(qint64, deducciones);
        QFETCH(qint64, total);
        QFETCH(QString, nit);
        QFETCH(QString, tercero);
        QFETCH(QString, clave);
        QFETCH(bool, produccion);
        QFETCH(QString, cadena);
        QFETCH(QString, publicado);
        codigo_dian::Campos c;
        c.clase = codigo_dian::Clase(clase);
        c.numero = numero;
        c.emitido = enColombia(emitido);
        c.subtotal = Dinero::centavos(subtotal);
        c.iva = Dinero::centavos(iva);
        c.inc = Dinero::centavos(inc);
        c.ica = Dinero::centavos(ica);
        c.deducciones = Dinero::centavos(deducciones);
        c.total = Dinero::centavos(total);
        c.nitEmisor = nit;
        c.numeroTercero = tercero;
        c.clave = clave;
        // The XML type is set on every row, but only the CUNE layout shows it in the string.
        c.tipoXml = QStringLiteral("102");
        c.produccion = produccion;
        // First the builder's string must equal the hand-written one. Then its hash, computed
        // here, must equal the module's code. Where the annex gives one, the same hash must equal
        // the published result.
        QCOMPARE(codigo_dian::cadena(c), cadena);
        const QString esperado = sha384(cadena);
        QCOMPARE(codigo_dian::codigo(c), esperado);
        if (!publicado.isEmpty())
            QCOMPARE(esperado, publicado);
        // The QR text must contain the code and end with the DIAN lookup address for the
        // environment: the production host when produccion is set, the habilitation host
        // otherwise, followed directly by the code.
        const QString qr = codigo_dian::textoQr(c, esperado);
        QVERIFY(qr.contains(esperado));
        QVERIFY(qr.endsWith((produccion ? QStringLiteral("https://catalogo-vpfe.dian.gov.co/document/searchqr?documentkey=")
                                        : QStringLiteral("https://catalogo-vpfe-hab.dian.gov.co/document/searchqr?documentkey="))
                            + esperado));
    }

    // Reading needs a user of the business; everything else an administrator; another business's
    // path is refused.
    void derechos()
    {
        // A user whose role grants only VENTAS "ver" and "crear", so it belongs to the business
        // but is not an administrator.
        const NegocioPrueba cajero = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("cajero_fe"), QStringLiteral("Cajero"),
                                                        {{QStringLiteral("VENTAS"), QJsonArray{QStringLiteral("ver"), QStringLiteral("crear")}}});
        // Reading the settings is the only call here that this user gets through.
        QCOMPARE(http_->get(ruta(a_, QStringLiteral("config")), cajero.access).status, 200);
        QCOMPARE(http_->put(ruta(a_, QStringLiteral("config")), credenciales(), cajero.access).status, 403);
        // Catalogues are refused to this user even though the call is a GET.
        QCOMPARE(http_->get(ruta(a_, QStringLiteral("catalogos/numbering_ranges")), cajero.access).status, 403);
        for (const QString &p : {QStringLiteral("sincronizar"), QStringLiteral("probar"), QStringLiteral("resoluciones")})
            QCOMPARE(http_->post(ruta(a_, p), {}, cajero.access).status, 403);
        // b_'s token on a path built from a_'s id is refused for both reading and writing.
        QCOMPARE(http_->get(ruta(a_, QStringLiteral("config")), b_.access).status, 403);
        QCOMPARE(http_->put(ruta(a_, QStringLiteral("config")), credenciales(), b_.access).status, 403);
        // An unknown catalogue name is 404, not an empty list.
        QCOMPARE(get(a_, QStringLiteral("catalogos/otro")).status, 404);
    }

    // Defaults; activation refused while credentials are incomplete (nothing stored); secrets
    // stored, kept when absent from a later save, never answered.
    void configuracion()
    {
        // b_ is used here because no test before this one saves settings for it, so these are the
        // defaults with no stored row.
        const RespuestaHttp inicial = get(b_, QStringLiteral("config"));
        QCOMPARE(inicial.status, 200);
        QCOMPARE(inicial.json.value(QStringLiteral("fe_activa")), QJsonValue(false));
        QCOMPARE(inicial.json.value(QStringLiteral("fe_ambiente")).toString(), QStringLiteral("sandbox"));
        QCOMPARE(inicial.json.value(QStringLiteral("fe_credenciales_completas")), QJsonValue(false));
        QCOMPARE(inicial.json.value(QStringLiteral("fe_numbering_range_id")), QJsonValue(0));
        QCOMPARE(inicial.json.value(QStringLiteral("fe_numbering_range_nomina")), QJsonValue(QString()));

        QJsonObject incompleta = credenciales();
        incompleta.remove(QStringLiteral("fe_password"));
        incompleta.insert(QStringLiteral("fe_activa"), true);
        // Asking to activate without a password is refused with 422. The next two checks show that
        // nothing was stored: the read is unchanged and there is no fe_config row for b_.
        const RespuestaHttp rechazo = put(b_, incompleta);
        QCOMPARE(rechazo.status, 422);
        QVERIFY(rechazo.json.value(QStringLiteral("mensaje")).toString().contains(QStringLiteral("completa el correo")));
        QCOMPARE(get(b_, QStringLiteral("config")).json, inicial.json);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM fe_config WHERE id_negocio = %1").arg(b_.idNegocio)), 0);

        const RespuestaHttp guardada = put(b_, credenciales());
        QCOMPARE(guardada.status, 200);
        QCOMPARE(guardada.json.value(QStringLiteral("config")).toObject().value(QStringLiteral("fe_credenciales_completas")), QJsonValue(true));
        // Later saves without the secrets (or with them blank) keep them.
        QCOMPARE(put(b_, {{QStringLiteral("fe_activa"), true}, {QStringLiteral("fe_password"), QStringLiteral("  ")}}).status, 200);
        const QJsonObject leida = get(b_, QStringLiteral("config")).json;
        QCOMPARE(leida.value(QStringLiteral("fe_activa")), QJsonValue(true));
        QCOMPARE(leida.value(QStringLiteral("fe_credenciales_completas")), QJsonValue(true));
        QCOMPARE(leida.value(QStringLiteral("fe_email")).toString(), QStringLiteral("cuenta@negocio.co"));
        QVERIFY(!leida.contains(QStringLiteral("fe_password")) && !leida.contains(QStringLiteral("fe_client_secret")));
        // The activation is also visible to server-side code through facturacion::activa, not only
        // over HTTP.
        QVERIFY(facturacion::activa(*ContextoPrueba(*srv_, b_.idNegocio, b_.idUsuario)));
        // b_ is switched off again. numeracionYCodigo expects emission for b_ to be refused as
        // inactive.
        QCOMPARE(put(b_, {{QStringLiteral("fe_activa"), false}}).status, 200);

        // Values the settings refuse.
        QCOMPARE(put(b_, {{QStringLiteral("fe_ambiente"), QStringLiteral("otro")}}).status, 400);
        QCOMPARE(put(b_, {{QStringLiteral("fe_email"), QStringLiteral("sin-arroba")}}).status, 400);
        QCOMPARE(put(b_, {{QStringLiteral("fe_municipio_defecto"), QStringLiteral("99999")}}).status, 400);
        QCOMPARE(put(b_, {{QStringLiteral("fe_numbering_range_id"), 987654}}).status, 422);
        QCOMPARE(put(b_, {{QStringLiteral("fe_otra_cosa"), 1}}).status, 400);
        // A valid municipality saved together with fe_numbering_range_nc set to "0" is accepted,
        // and the saved config comes back in the answer.
        QCOMPARE(put(b_, {{QStringLiteral("fe_municipio_defecto"), QStringLiteral("05001")}, {QStringLiteral("fe_numbering_range_nc"), QStringLiteral("0")}})
                     .json.value(QStringLiteral("config")).toObject().value(QStringLiteral("fe_municipio_defecto")).toString(),
                 QStringLiteral("05001"));
    }

    // Catalogues are empty until the first synchronisation; the test numbering then lands in its
    // catalogue by kind; the connection test answers; both need the credentials first.
    void catalogosYSincronizacion()
    {
        // a_ has no catalogue yet. The first two calls fail with ok false (the HTTP status is not
        // checked) because no credentials are saved.
        QVERIFY(catalogo(a_, QStringLiteral("numbering_ranges")).isEmpty());
        RespuestaHttp r = post(a_, QStringLiteral("sincronizar"));
        QCOMPARE(r.json.value(QStringLiteral("ok")), QJsonValue(false));
        QVERIFY(r.json.value(QStringLiteral("mensaje")).toString().contains(QStringLiteral("credenciales")));
        QCOMPARE(post(a_, QStringLiteral("probar")).json.value(QStringLiteral("ok")), QJsonValue(false));

        // This saves credentials without activating, which is enough for the connection test and
        // synchronisation.
        QCOMPARE(put(a_, credenciales()).status, 200);
        r = post(a_, QStringLiteral("probar"));
        QCOMPARE(r.json.value(QStringLiteral("ok")), QJsonValue(true));
        QCOMPARE(r.json.value(QStringLiteral("mensaje")).toString(), QStringLiteral("Conexión exitosa con Factus (pruebas)"));
        // The simulated provider yields five numbering ranges. Synchronising again still reports
        // five, so a repeat does not duplicate them.
        r = post(a_, QStringLiteral("sincronizar"));
        QCOMPARE(r.json.value(QStringLiteral("ok")), QJsonValue(true));
        QCOMPARE(r.json.value(QStringLiteral("resumen")).toObject().value(QStringLiteral("numbering_ranges")).toInt(), 5);
        QCOMPARE(post(a_, QStringLiteral("sincronizar")).json.value(QStringLiteral("resumen")).toObject().value(QStringLiteral("numbering_ranges")).toInt(), 5);

        const QJsonArray rangos = catalogo(a_, QStringLiteral("numbering_ranges"));
        QCOMPARE(rangos.size(), 5);
        // The first catalogue entry is the invoice test range SETP, from 990000000 to 995000000.
        // numeracionYCodigo relies on this entry being first.
        const QJsonObject factura = rangos.first().toObject();
        QCOMPARE(factura.value(QStringLiteral("document")).toString(), QStringLiteral("Factura electrónica de Venta"));
        QCOMPARE(factura.value(QStringLiteral("prefix")).toString(), QStringLiteral("SETP"));
        QCOMPARE(factura.value(QStringLiteral("from")).toInteger(), 990000000);
        QCOMPARE(factura.value(QStringLiteral("to")).toInteger(), 995000000);
        QCOMPARE(factura.value(QStringLiteral("is_active")), QJsonValue(true));
        QCOMPARE(factura.value(QStringLiteral("is_expired")), QJsonValue(false));
        // The technical key is not part of the catalogue answer. numeracionYCodigo reads it
        // straight from fe_rangos.
        QVERIFY(!factura.contains(QStringLiteral("clave_tecnica")));
        QStringList documentos;
        for (const QJsonValue &v : catalogo(a_, QStringLiteral("numbering_ranges_nomina")))
            documentos << v.toObject().value(QStringLiteral("document")).toString();
        // Payroll ranges form their own catalogue, in this order. registrarResolucion expects the
        // count to go from these two to three.
        QCOMPARE(documentos, (QStringList{QStringLiteral("Nómina Individual"), QStringLiteral("Nota de Ajuste de Nómina Individual")}));
        QVERIFY(catalogo(b_, QStringLiteral("numbering_ranges")).isEmpty());
    }

    void resolucionInvalida_data()
    {
        QTest::addColumn<QJsonObject>("cuerpo");
        QTest::addColumn<QString>("mensaje");
        // Assembles a request body from documento, prefijo, consecutivo and an optional
        // resolucion.
        const auto c = [](const QString &doc, const QJsonValue &pref, const QJsonValue &cons, const QJsonValue &res = {}) {
            QJsonObject o{{QStringLiteral("documento"), doc}, {QStringLiteral("prefijo"), pref}, {QStringLiteral("consecutivo"), cons}};
            if (!res.isUndefined())
                o.insert(QStringLiteral("resolucion"), res);
            return o;
        };
        QTest::newRow("factura sin resolución") << c("factura", "FV", "1") << "La DIAN expide un número de resolución para este documento; es obligatorio.";
        QTest::newRow("consecutivo con letras") << c("nota_credito", "NCX", "12a") << "El consecutivo debe ser un número entero";
        // The consecutive is sent as a JSON number 1.5 rather than text, and is still refused.
        QTest::newRow("consecutivo decimal") << c("nota_credito", "NCX", 1.5) << "El consecutivo debe ser un número entero";
        QTest::newRow("prefijo con espacios") << c("nota_debito", "N D", "1") << "El prefijo debe tener de 1 a 4 letras o números, sin espacios";
        // Five characters is over the four-character limit.
        QTest::newRow("prefijo largo") << c("nota_debito", "NDEBI", "1") << "El prefijo debe tener de 1 a 4 letras o números, sin espacios";
        QTest::newRow("resolución con letras") << c("documento_soporte", "DS", "1", "18A") << "El número de resolución debe tener solo dígitos";
        QTest::newRow("tipo desconocido") << c("remision", "RM", "1") << "Elige el tipo de documento de la resolución";
    }

    void resolucionInvalida()
    {
        QFETCH(QJsonObject, cuerpo);
        QFETCH(QString, mensaje);
        // Counts fe_rangos across all businesses. A refused registration must leave the count
        // unchanged, and any 4xx status is accepted as long as the message is exact.
        const qint64 antes = contar(QStringLiteral("SELECT COUNT(*) FROM fe_rangos"));
        const RespuestaHttp r = post(a_, QStringLiteral("resoluciones"), cuerpo);
        QVERIFY(r.status >= 400 && r.status < 500);
        QCOMPARE(r.json.value(QStringLiteral("ok")).toBool(), false);
        QCOMPARE(r.json.value(QStringLiteral("mensaje")).toString(), mensaje);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM fe_rangos")), antes);
    }

    // A registered resolution joins its catalogue, can be chosen, and is not registered twice.
    void registrarResolucion()
    {
        // The prefix is sent in lowercase. The answer shows it upper-cased ("FV1"), with current
        // and from both set to the consecutive, 120.
        RespuestaHttp r = post(a_, QStringLiteral("resoluciones"),
                               {{QStringLiteral("documento"), QStringLiteral("factura")}, {QStringLiteral("prefijo"), QStringLiteral("fv1")},
                                {QStringLiteral("consecutivo"), QStringLiteral("120")}, {QStringLiteral("resolucion"), QStringLiteral("18764000001")}});
        QCOMPARE(r.json.value(QStringLiteral("ok")), QJsonValue(true));
        const QJsonObject res = r.json.value(QStringLiteral("resolucion")).toObject();
        QCOMPARE(res.value(QStringLiteral("prefix")).toString(), QStringLiteral("FV1"));
        QCOMPARE(res.value(QStringLiteral("resolution_number")).toString(), QStringLiteral("18764000001"));
        QCOMPARE(res.value(QStringLiteral("current")).toInteger(), 120);
        QCOMPARE(res.value(QStringLiteral("from")).toInteger(), 120);
        bool listado = false;
        for (const QJsonValue &v : catalogo(a_, QStringLiteral("numbering_ranges")))
            listado |= v.toObject().value(QStringLiteral("id")) == res.value(QStringLiteral("id"));
        QVERIFY(listado);
        // Only documento and the upper-cased prefix match the first registration; the consecutive
        // and resolution differ. It is still refused with "ya tiene".
        r = post(a_, QStringLiteral("resoluciones"), {{QStringLiteral("documento"), QStringLiteral("factura")}, {QStringLiteral("prefijo"), QStringLiteral("FV1")},
                                                      {QStringLiteral("consecutivo"), 1}, {QStringLiteral("resolucion"), QStringLiteral("1")}});
        QCOMPARE(r.json.value(QStringLiteral("ok")), QJsonValue(false));
        QVERIFY(r.json.value(QStringLiteral("mensaje")).toString().contains(QStringLiteral("ya tiene")));
        // A payroll numbering needs no resolution number and goes to the payroll catalogue.
        r = post(a_, QStringLiteral("resoluciones"), {{QStringLiteral("documento"), QStringLiteral("nomina")}, {QStringLiteral("prefijo"), QStringLiteral("NOM")},
                                                      {QStringLiteral("consecutivo"), QStringLiteral("0")}});
        QCOMPARE(r.json.value(QStringLiteral("ok")), QJsonValue(true));
        QCOMPARE(catalogo(a_, QStringLiteral("numbering_ranges_nomina")).size(), 3);
        QCOMPARE(put(a_, {{QStringLiteral("fe_numbering_range_id"), res.value(QStringLiteral("id"))}}).status, 200);
        // A range is chosen only for its own kind.
        const RespuestaHttp otroTipo = put(a_, {{QStringLiteral("fe_numbering_range_nc"), res.value(QStringLiteral("id"))}});
        QCOMPARE(otroTipo.status, 422);
        QCOMPARE(otroTipo.json.value(QStringLiteral("mensaje")).toString(),
                 QStringLiteral("La resolución %1 no es de Nota Crédito").arg(res.value(QStringLiteral("id")).toInteger()));
    }

    // Numbers follow one another inside the chosen range; the code is DIAN's over the stored
    // fields; the same document emitted twice is one document; past the range's end, or after its
    // validity, nothing is emitted and nothing is written.
    void numeracionYCodigo()
    {
        // Activation re-chooses the test ranges. This replaces the FV1 range that
        // registrarResolucion chose, so numbering starts at SETP.
        activar(a_);
        QString id = QString::number(catalogo(a_, QStringLiteral("numbering_ranges")).first().toObject().value(QStringLiteral("id")).toInteger());
        facturacion::Emision e1, e2;
        QCOMPARE(emitir(venta(501), &e1), QString());
        QCOMPARE(emitir(venta(502), &e2), QString());
        // Numbers start at the range's first value, 990000000, and go up by one for each new
        // document.
        QCOMPARE(e1.numero, QStringLiteral("SETP990000000"));
        QCOMPARE(e2.numero, QStringLiteral("SETP990000001"));
        QCOMPARE(e1.estado, facturacion::Estado::Emitida);
        QCOMPARE(e1.mensaje, QStringLiteral("Documento validado por la DIAN"));
        // The stored issue time is the local time without its offset.
        QCOMPARE(e1.emitidoEn, QStringLiteral("2026-03-03T14:05:09"));
        const QString clave = srv_->db().valor(QStringLiteral("SELECT clave_tecnica FROM fe_rangos WHERE id_rango = %1").arg(id)).toString();
        QCOMPARE(clave.size(), 40);
        // section(...,0,0) keeps the text before the first hyphen. For example "900123456-7" gives
        // "900123456".
        const QString nit = srv_->db().valor(QStringLiteral("SELECT nit FROM negocios WHERE id_negocio = %1").arg(a_.idNegocio))
                                .toString().section(QLatin1Char('-'), 0, 0);
        QVERIFY(!nit.isEmpty());
        // The same layout as the annex CUFE row, ending in "2" because the range is not
        // production. The hostname checked next is the habilitation one for the same reason.
        const QString esperado = sha384(QStringLiteral("SETP9900000002026-03-0314:05:09-05:001500000.0001285000.00040.00030.001785000.00")
                                        + nit + QStringLiteral("800199436") + clave + QStringLiteral("2"));
        QCOMPARE(e1.codigo, esperado);
        QCOMPARE(e1.qrUrl, QStringLiteral("https://catalogo-vpfe-hab.dian.gov.co/document/searchqr?documentkey=") + esperado);
        QVERIFY(e1.qr.startsWith(QStringLiteral("NumFac: SETP990000000\nFecFac: 2026-03-03\nHorFac: 14:05:09-05:00\nNitFac: ") + nit));
        QVERIFY(e1.qr.contains(QStringLiteral("CUFE: ") + esperado));
        // emisionDe looks a document up by origin and id within the context's business, so the
        // same sale id under b_ finds nothing.
        QCOMPARE(facturacion::emisionDe(*ContextoPrueba(*srv_, a_.idNegocio, a_.idUsuario), QStringLiteral("venta"), 501)->codigo, esperado);
        QVERIFY(!facturacion::emisionDe(*ContextoPrueba(*srv_, b_.idNegocio, b_.idUsuario), QStringLiteral("venta"), 501));

        facturacion::Emision otra;
        // Emitting sale 501 again returns its first number, and only two documents exist.
        QCOMPARE(emitir(venta(501), &otra), QString());
        QCOMPARE(otra.numero, e1.numero);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM fe_documentos")), 2);

        // Two numbers left, then the end of the range.
        srv_->db().ejecutar(QStringLiteral("UPDATE fe_rangos SET hasta = 990000003 WHERE id_rango = %1").arg(id));
        QCOMPARE(emitir(venta(503), &e1), QString());
        QCOMPARE(emitir(venta(504), &e2), QString());
        QCOMPARE(e2.numero, QStringLiteral("SETP990000003"));
        const QString agotado = emitir(venta(505));
        QCOMPARE(agotado, QStringLiteral("Se agotó la numeración SETP (llega hasta el 990000003): registra una nueva resolución de la DIAN"));
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM fe_documentos")), 4);
        // The series counter for the range stands at 4, for numbers 0 to 3. The refused sale 505
        // did not advance it, because its transaction was reverted.
        QCOMPARE(contar(QStringLiteral("SELECT ultimo FROM series WHERE serie = 'fe_rango:%1'").arg(id)), 4);
        // Validity ended yesterday.
        srv_->db().ejecutar(QStringLiteral("UPDATE fe_rangos SET hasta = 995000000, fecha_fin = '2020-01-01' WHERE id_rango = %1").arg(id));
        QVERIFY(emitir(venta(505)).contains(QStringLiteral("venció el 2020-01-01")));
        // The range is restored to a future validity so that reintentos and
        // cufeDeVentaConRetenciones can still emit from it.
        srv_->db().ejecutar(QStringLiteral("UPDATE fe_rangos SET fecha_fin = '2099-01-01' WHERE id_rango = %1").arg(id));
        // A kind without a chosen range, and invoicing switched off, are refused too.
        facturacion::Documento nd = venta(900);
        nd.origen = QStringLiteral("nota_debito");
        nd.tipo = facturacion::Tipo::NotaDebito;
        QVERIFY(emitir(nd).startsWith(QStringLiteral("Elige la resolución de Nota Débito")));
        // b_ was switched off at the end of configuracion. Neither refusal here writes a document.
        QCOMPARE(emitir(venta(901), nullptr, &b_), QStringLiteral("La facturación electrónica no está activa para este negocio"));
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM fe_documentos")), 4);

        // Notes carry a CUDE and payroll a CUNE, numbered in their own ranges.
        facturacion::Documento nc = venta(1);
        nc.origen = QStringLiteral("nota_credito");
        nc.tipo = facturacion::Tipo::NotaCredito;
        QCOMPARE(emitir(nc, &e1), QString());
        QCOMPARE(e1.numero, QStringLiteral("NC1"));
        QVERIFY(e1.qr.contains(QStringLiteral("CUDE: ") + e1.codigo));
        facturacion::Documento nomina = venta(1);
        nomina.origen = QStringLiteral("nomina");
        nomina.tipo = facturacion::Tipo::Nomina;
        nomina.deducciones = Dinero::pesos(8000);
        QCOMPARE(emitir(nomina, &e1), QString());
        QCOMPARE(e1.numero, QStringLiteral("NE1"));
        QVERIFY(e1.qr.contains(QStringLiteral("CUNE: ") + e1.codigo));
    }

    // With the provider refusing, a sale's invoice is stored rejected with its number and the
    // reason; with no answer, pending; sending it again keeps number and code. (The sale's own
    // "Reintentar emisión" over HTTP is tested with the sales.)
    void reintentos()
    {
        // The simulated refusal is not an ErrorApi. The invoice is stored with state Rechazada and
        // its reason, and emitir returns an empty text.
        simulacion() = QStringLiteral("rechazar");
        facturacion::Emision e;
        QCOMPARE(emitir(venta(700), &e), QString());
        QCOMPARE(e.estado, facturacion::Estado::Rechazada);
        QVERIFY(e.mensaje.startsWith(QStringLiteral("Rechazado por la DIAN")));
        facturacion::Emision r;
        QCOMPARE(reintentar(QStringLiteral("venta"), 700, &r), 0);
        QCOMPARE(r.estado, facturacion::Estado::Rechazada);
        QVERIFY(r.mensaje.startsWith(QStringLiteral("Rechazado")));
        // The connection test fails too while the refusal simulation is on.
        QCOMPARE(post(a_, QStringLiteral("probar")).json.value(QStringLiteral("ok")), QJsonValue(false));

        // With no answer, the retry leaves the invoice pending. Synchronisation fails, and the
        // reason appears in "detalle".
        simulacion() = QStringLiteral("sin_respuesta");
        QCOMPARE(reintentar(QStringLiteral("venta"), 700, &r), 0);
        QCOMPARE(r.estado, facturacion::Estado::Pendiente);
        const RespuestaHttp s = post(a_, QStringLiteral("sincronizar"));
        QCOMPARE(s.json.value(QStringLiteral("ok")), QJsonValue(false));
        QVERIFY(s.json.value(QStringLiteral("detalle")).toString().contains(QStringLiteral("no respondió")));

        simulacion() = QStringLiteral("normal");
        QCOMPARE(reintentar(QStringLiteral("venta"), 700, &r), 0);
        QCOMPARE(r.estado, facturacion::Estado::Emitida);
        QCOMPARE(r.numero, e.numero);
        QCOMPARE(r.codigo, e.codigo);
        // Four attempts: the first emission, then the retries under "rechazar", "sin_respuesta"
        // and "normal". Number and code stay those of the first attempt.
        QCOMPARE(r.intentos, 4);
        // Emitted: another retry changes nothing; a document that does not exist (or another
        // business's) is 404.
        QCOMPARE(reintentar(QStringLiteral("venta"), 700, &r), 0);
        QCOMPARE(r.intentos, 4);
        QCOMPARE(reintentar(QStringLiteral("venta"), 99999, &r), 404);
        // Sale 700 exists only for a_, so retrying it as b_ is 404, the same as for a missing
        // document.
        QCOMPARE(reintentar(QStringLiteral("venta"), 700, &r, &b_), 404);
    }

    // A sale of $ 714.000 (base 600.000, IVA 114.000) to a customer who practises ReteFuente,
    // ReteIVA and ReteICA: its CUFE is taken over the total before withholdings, with ICA 0.00
    // (the sale charges no ICA tax), even when the business transmits ReteICA; the withholdings
    // travel apart, with the invoice's detail.
    void cufeDeVentaConRetenciones()
    {
        // This relies on the range validity restored in numeracionYCodigo. activar is called again
        // so that a_ is active with the test ranges.
        activar(a_);
        // Turns on transmission of ReteICA in the business settings. This call goes straight
        // through http_, so its body is not recorded.
        QCOMPARE(http_->put(QStringLiteral("/api/negocio/%1/config").arg(a_.idNegocio),
                            {{QStringLiteral("reteica_transmitir_dian"), QStringLiteral("1")}}, a_.access).status,
                 200);
        QCOMPARE(sembrarTarifaIca(*http_, a_), 201);
        const qint64 cliente = sembrarCliente(*http_, a_, QStringLiteral("800199436"),
                                              {{QStringLiteral("retiene_iva"), true}, {QStringLiteral("retiene_ica"), true}});
        const qint64 producto = sembrarProducto(*http_, a_, cuerpoProducto(QStringLiteral("Taladro"), 714000, {{QStringLiteral("stock_inicial"), 5}}));
        QVERIFY(cliente > 0 && producto > 0);
        QVERIFY(abrirCaja(*http_, a_) > 0);
        // One line at 714.000, with the customer that withholds and the "compras_generales"
        // concept, and electronic invoicing requested with the sale.
        const RespuestaHttp r = registrarVenta(*http_, a_, cuerpoVenta(a_, {lineaProducto(producto, 1, 714000)},
                                                                        {{QStringLiteral("id_cliente"), cliente},
                                                                         {QStringLiteral("concepto_retencion"), QStringLiteral("compras_generales")},
                                                                         {QStringLiteral("facturar_electronicamente"), true}}));
        QCOMPARE(r.status, 201);
        const QJsonObject venta = r.json.value(QStringLiteral("venta")).toObject();
        QCOMPARE(venta.value(QStringLiteral("estado_dian")).toString(), QStringLiteral("emitida"));
        // 3,5 % of 600.000, 15 % of 114.000 and 9,66 per mil of 600.000 stay with the customer.
        QCOMPARE(venta.value(QStringLiteral("valor_retencion")).toDouble(), 21000.0);
        QCOMPARE(venta.value(QStringLiteral("valor_reteiva")).toDouble(), 17100.0);
        QCOMPARE(venta.value(QStringLiteral("valor_reteica")).toDouble(), 5796.0);
        // 714.000 − 21.000 − 17.100 − 5.796 = 670.104 is what the customer pays. The CUFE,
        // however, uses 714.000.
        QCOMPARE(venta.value(QStringLiteral("total")).toDouble(), 670104.0);

        // The stored document is found by the sale's id, and the technical key comes from the
        // range that document used.
        const auto doc = srv_->db().fila(QStringLiteral("SELECT numero, emitido_en, codigo, qr, detalle FROM fe_documentos "
                                                        "WHERE origen = 'venta' AND id_origen = :v"),
                                         {{":v", venta.value(QStringLiteral("id_venta")).toInteger()}});
        QVERIFY(doc);
        const QJsonObject detalle = QJsonDocument::fromJson(doc->value(QStringLiteral("detalle")).toString().toUtf8()).object();
        const QString clave = srv_->db().valor(QStringLiteral("SELECT r.clave_tecnica FROM fe_rangos r JOIN fe_documentos d ON d.id_rango = r.id_rango "
                                                              "WHERE d.origen = 'venta' AND d.id_origen = %1")
                                                   .arg(venta.value(QStringLiteral("id_venta")).toInteger()))
                                  .toString();
        const QString nit = srv_->db().valor(QStringLiteral("SELECT nit FROM negocios WHERE id_negocio = %1").arg(a_.idNegocio))
                                .toString().section(QLatin1Char('-'), 0, 0);
        const QString emitido = doc->value(QStringLiteral("emitido_en")).toString();
        // The total in the string is 714000.00, before withholdings. ICA is 0.00 even though
        // ReteICA is transmitted, and the string ends in "2" for the test environment.
        const QString cadena = doc->value(QStringLiteral("numero")).toString() + emitido.left(10) + emitido.mid(11, 8) + QStringLiteral("-05:00")
                               + QStringLiteral("600000.00" "01" "114000.00" "04" "0.00" "03" "0.00" "714000.00") + nit
                               + QStringLiteral("800199436") + clave + QStringLiteral("2");
        // The document's detail keeps the exact string it hashed, and the same code is on the
        // document and on the sale.
        QCOMPARE(detalle.value(QStringLiteral("cadena")).toString(), cadena);
        QCOMPARE(doc->value(QStringLiteral("codigo")).toString(), sha384(cadena));
        QCOMPARE(venta.value(QStringLiteral("cufe")).toString(), sha384(cadena));
        QVERIFY(doc->value(QStringLiteral("qr")).toString().contains(QStringLiteral("ValOtroIm: 0.00\nValTolFac: 714000.00")));
        QStringList tipos;
        // Each withholding is read as type=value with no decimals, in the order fuente, iva, ica.
        for (const QJsonValue &v : detalle.value(QStringLiteral("retenciones")).toArray())
            tipos << v.toObject().value(QStringLiteral("tipo")).toString() + QLatin1Char('=') + QString::number(v.toObject().value(QStringLiteral("valor")).toDouble(), 'f', 0);
        QCOMPARE(tipos, (QStringList{QStringLiteral("fuente=21000"), QStringLiteral("iva=17100"), QStringLiteral("ica=5796")}));
    }

    // Nothing ever answered carries a secret, and the database holds none in clear.
    void secretosFueraDeRespuestasYBase()
    {
        // This must run last, after the earlier tests have recorded more than 40 answers. QtTest
        // runs test functions in declaration order.
        QVERIFY(respuestas_.size() > 40);
        for (const QByteArray &b : std::as_const(respuestas_)) {
            QVERIFY(!b.contains(kSecreto.toUtf8()));
            QVERIFY(!b.contains(kPassword.toUtf8()));
        }
        BaseDatos &db = srv_->db();
        const QString cifrado = db.valor(QStringLiteral("SELECT client_secret_cifrado FROM fe_config WHERE id_negocio = %1").arg(a_.idNegocio)).toString();
        // The stored secret carries the "v1:" prefix and does not contain the secret in clear.
        QVERIFY(cifrado.startsWith(QStringLiteral("v1:")));
        QVERIFY(!cifrado.contains(kSecreto));
        // The same secret does not open for another business or field.
        const Servicios &s = srv_->servidor().servicios();
        // The context string binds the ciphertext to one business and one field. The same value
        // fails to open under b_'s id or under the password field.
        QCOMPARE(s.secretos.descifrar(cifrado, QByteArrayLiteral("fe:") + QByteArray::number(a_.idNegocio) + ":client_secret"), kSecreto);
        QVERIFY(!s.secretos.descifrar(cifrado, QByteArrayLiteral("fe:") + QByteArray::number(b_.idNegocio) + ":client_secret"));
        QVERIFY(!s.secretos.descifrar(cifrado, QByteArrayLiteral("fe:") + QByteArray::number(a_.idNegocio) + ":password"));
        // The whole audit table is serialised to text so that a single search covers every detail.
        const QString auditoria = QString::fromUtf8(QJsonDocument(db.filas(QStringLiteral("SELECT detalle FROM auditoria"))).toJson());
        QVERIFY(!auditoria.contains(kSecreto) && !auditoria.contains(kPassword));
        if (motor_ == ServidorPrueba::Motor::SQLite) {
            QByteArray archivo;
            // Drops the first seven characters of the configured database setting and uses the
            // rest as a file path. The "-wal" file is read as well, since recent writes may still
            // sit there.
            const QString base = s.config.baseDatos.mid(7);
            for (const QString &sufijo : {QString(), QStringLiteral("-wal")}) {
                QFile f(base + sufijo);
                if (f.open(QIODevice::ReadOnly))
                    archivo += f.readAll();
            }
            // The size check makes sure a file was actually read, and finding the email shows that
            // plain text would be found by the same search.
            QVERIFY(archivo.size() > 10000);
            QVERIFY(archivo.contains("cuenta@negocio.co"));   // what is not secret is there
            QVERIFY(!archivo.contains(kSecreto.toUtf8()));
            QVERIFY(!archivo.contains(kPassword.toUtf8()));
        } else {
            // On PostgreSQL the raw file is not read. Only the email and the two encrypted columns
            // of fe_config are fetched and searched.
            const QJsonArray filas = db.filas(QStringLiteral("SELECT email, client_secret_cifrado, password_cifrado FROM fe_config"));
            const QByteArray todo = QJsonDocument(filas).toJson();
            QVERIFY(todo.contains("cuenta@negocio.co"));
            QVERIFY(!todo.contains(kSecreto.toUtf8()) && !todo.contains(kPassword.toUtf8()));
        }
    }
};

// The QCoreApplication must exist before the suite runs. ejecutarEnCadaMotor is given argc and
// argv and returns the exit code.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaFacturacion>(argc, argv);
}

#include "tst_facturacion_electronica.moc"
