// Tax-rate keys of a sale price, the purchase and stored-sale rules, the suggested withholding
// concept of a cart, and the withholding concepts read once per run.
#include "apoyo_cliente.h"
#include "servidor_simulado.h"

#include "services/config_service.h"
#include "services/token_service.h"
#include "utils/constantes.h"
#include "utils/retencion_sugerida.h"
#include "utils/tarifa_impuesto.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace tarifa_impuesto;

namespace {
// Parses JSON text into an object. Input that is malformed or whose top level is not an object
// yields an empty QJsonObject, which is what the "{}" style rows rely on.
QJsonObject objeto(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// Turns each element of a JSON array into an object. Elements that are not objects become empty
// objects, and input that is not an array yields an empty list.
QList<QJsonObject> objetos(const QByteArray &json)
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : QJsonDocument::fromJson(json).array())
        out.append(v.toObject());
    return out;
}

// A valid withholding configuration with two concepts. The second omits base_pesos and
// rate_no_declarante, so those fields may be absent. uvt is an integer and iva_rate is a number,
// which are the forms the rejection rows of unFalloSeReintenta require.
const QByteArray kRetenciones =
    "{\"uvt\": 52374, \"iva_rate\": 0.19, \"conceptos\": ["
    "{\"codigo\": \"servicios_generales\", \"nombre\": \"Servicios generales\", \"base_uvt\": 2, \"base_pesos\": 105000,"
    " \"rate_declarante\": 0.04, \"rate_no_declarante\": 0.06},"
    "{\"codigo\": \"honorarios\", \"nombre\": \"Honorarios y comisiones\", \"base_uvt\": 0, \"rate_declarante\": 0.11}]}";
}

// Every test runs against the process-wide withholding cache in ConfigService. init clears that
// cache, so each function or data row starts without a held configuration.
class TstTarifaImpuesto : public QObject {
    Q_OBJECT

private slots:
    // Secure storage is checked first and the whole run fails if it is unavailable, because the
    // token saved here goes through it. Every test then starts in a signed-in state.
    void initTestCase()
    {
        prepararEntornoCliente(QStringLiteral("tarifa"));
        const QString fallo = comprobarAlmacenSeguro();
        if (!fallo.isEmpty())
            QFAIL(qPrintable(QStringLiteral("secure storage unavailable: ") + fallo));
        esperar(TokenService::saveToken(QStringLiteral("token-guion")));
    }
    // Removes the token stored in initTestCase so it does not outlive the run.
    void cleanupTestCase() { esperar(TokenService::deleteToken()); }
    // Without this reset, the configuration held by one network test would satisfy the next one's
    // fetch. That test's request count would then be zero instead of the expected number.
    void init() { ConfigService::olvidarRetenciones(); }

    // ------------------------------------------------------------------ the table of keys

    void claves_data()
    {
        // Each row maps a key to its rate, tribute id and label. The last three rows show that
        // unknown, empty and upper-case keys all fall back to rate 0.19 and tribute 1, and echo
        // the key as the label, so matching is case-sensitive.
        QTest::addColumn<QString>("clave");
        QTest::addColumn<double>("tasa");
        QTest::addColumn<int>("tributo");
        QTest::addColumn<QString>("etiqueta");
        QTest::newRow("iva_19") << "iva_19" << 0.19 << 1 << "19% — General";
        QTest::newRow("iva_5") << "iva_5" << 0.05 << 1 << "5% — Diferencial";
        QTest::newRow("iva_0") << "iva_0" << 0.0 << 1 << "0% — Exento / Excluido";
        QTest::newRow("inc_8") << "inc_8" << 0.08 << 4 << "8% — Impuesto al consumo (INC)";
        QTest::newRow("desconocida") << "iva_16" << 0.19 << 1 << "iva_16";
        QTest::newRow("vacía") << "" << 0.19 << 1 << "";
        QTest::newRow("mayúsculas") << "INC_8" << 0.19 << 1 << "INC_8";
    }
    void claves()
    {
        QFETCH(QString, clave);
        QFETCH(double, tasa);
        QFETCH(int, tributo);
        QFETCH(QString, etiqueta);
        QCOMPARE(tasaDeTarifa(clave), tasa);
        QCOMPARE(tributeIdDeTarifa(clave), tributo);
        QCOMPARE(etiquetaTarifa(clave), etiqueta);
    }

    void opciones()
    {
        // The list without INC has three entries, iva_19 first and iva_0 third. Enabling INC
        // appends inc_8 as a fourth entry. The purchase list equals the list without INC, so inc_8
        // is never offered for purchases.
        const OpcionesTarifa sin = opcionesTarifa(false);
        QCOMPARE(sin.size(), 3);
        QCOMPARE(sin.at(0), (QPair<QString, QString>{"iva_19", "19% — General"}));
        QCOMPARE(sin.at(2).first, QStringLiteral("iva_0"));
        const OpcionesTarifa con = opcionesTarifa(true);
        QCOMPARE(con.size(), 4);
        QCOMPARE(con.last(), (QPair<QString, QString>{"inc_8", "8% — Impuesto al consumo (INC)"}));
        QCOMPARE(opcionesTarifaCompra(), sin);
    }

    // ------------------------------------------------------------------ keys of an item

    void claveDeVenta_data()
    {
        // A missing item gives iva_19. tribute_id 4, also written 4.0, yields inc_8 whatever the
        // rate. Otherwise the rate must lie within 0.001 of a known one: 0.0505 is 0.0005 from
        // 0.05 and gives iva_5, while 0.0515 is 0.0015 away and falls back to iva_19, as do 0.1
        // and a missing rate.
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("clave");
        QTest::newRow("sin item") << QByteArray() << "iva_19";
        QTest::newRow("INC aunque la tasa sea 5 %") << QByteArray("{\"tribute_id\": 4, \"iva_rate\": 0.05}") << "inc_8";
        QTest::newRow("INC como 4.0") << QByteArray("{\"tribute_id\": 4.0}") << "inc_8";
        QTest::newRow("casi 5 %") << QByteArray("{\"tribute_id\": 1, \"iva_rate\": 0.0505}") << "iva_5";
        QTest::newRow("más de 0.001 de distancia") << QByteArray("{\"iva_rate\": 0.0515}") << "iva_19";
        QTest::newRow("10 % no es ninguna") << QByteArray("{\"iva_rate\": 0.1}") << "iva_19";
        QTest::newRow("sin tasa") << QByteArray("{}") << "iva_19";
        QTest::newRow("exento") << QByteArray("{\"iva_rate\": 0}") << "iva_0";
        QTest::newRow("general") << QByteArray("{\"iva_rate\": 0.19, \"tribute_id\": 1}") << "iva_19";
    }
    void claveDeVenta()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, clave);
        // An empty byte array stands for no item at all and exercises the nullopt branch. Any
        // other text is parsed into an object.
        const std::optional<QJsonObject> it = item.isEmpty() ? std::nullopt : std::optional(objeto(item));
        QCOMPARE(tarifaDe(it), clave);
    }

    void claveDeCompra_data()
    {
        // The purchase key reads only iva_compra_rate and ignores tribute_id. So an INC item
        // without that field gives iva_19, the text "0.05" is read as 0.05, and non-numeric text
        // or null falls back to iva_19. A rate of 0.08 never yields inc_8.
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("clave");
        QTest::newRow("sin item") << QByteArray() << "iva_19";
        QTest::newRow("INC sin IVA de compra") << QByteArray("{\"tribute_id\": 4}") << "iva_19";
        QTest::newRow("IVA de compra como texto") << QByteArray("{\"tribute_id\": 4, \"iva_compra_rate\": \"0.05\"}") << "iva_5";
        QTest::newRow("IVA de compra 0") << QByteArray("{\"tribute_id\": 4, \"iva_compra_rate\": 0}") << "iva_0";
        QTest::newRow("texto que no es número") << QByteArray("{\"iva_compra_rate\": \"cinco\"}") << "iva_19";
        QTest::newRow("nulo") << QByteArray("{\"iva_compra_rate\": null}") << "iva_19";
        QTest::newRow("nunca INC") << QByteArray("{\"iva_compra_rate\": 0.08}") << "iva_19";
    }
    void claveDeCompra()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, clave);
        const std::optional<QJsonObject> it = item.isEmpty() ? std::nullopt : std::optional(objeto(item));
        QCOMPARE(tarifaCompraDe(it), clave);
    }

    void tasasDeCompraYVenta_data()
    {
        // For a non-INC item the purchase rate equals the sale rate, and iva_compra_rate is
        // ignored (0.05, not 0.0). For an INC item the purchase rate comes from iva_compra_rate,
        // defaulting to 0.19. Rates given as text are parsed and unreadable ones become 0.19.
        // tribute_id only counts as a number, so "4" as text is not INC and its purchase rate of 0
        // is not used.
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<bool>("conInc");
        QTest::addColumn<double>("venta");
        QTest::addColumn<double>("compra");
        QTest::newRow("IVA: la compra es la venta") << QByteArray("{\"iva_rate\": 0.05, \"iva_compra_rate\": 0.0}") << false << 0.05 << 0.05;
        QTest::newRow("INC con IVA de compra") << QByteArray("{\"tribute_id\": 4, \"iva_rate\": 0.08, \"iva_compra_rate\": 0.05}")
                                               << true << 0.08 << 0.05;
        QTest::newRow("INC sin IVA de compra") << QByteArray("{\"tribute_id\": 4, \"iva_rate\": 0.08}") << true << 0.08 << 0.19;
        QTest::newRow("tasa como texto") << QByteArray("{\"iva_rate\": \"0.05\"}") << false << 0.05 << 0.05;
        QTest::newRow("tasa ilegible") << QByteArray("{\"iva_rate\": \"x\"}") << false << 0.19 << 0.19;
        QTest::newRow("tributo 4 como texto no es INC") << QByteArray("{\"tribute_id\": \"4\", \"iva_compra_rate\": 0}") << false << 0.19 << 0.19;
    }
    void tasasDeCompraYVenta()
    {
        QFETCH(QByteArray, item);
        QFETCH(bool, conInc);
        QFETCH(double, venta);
        QFETCH(double, compra);
        const QJsonObject it = objeto(item);
        QCOMPARE(vendeConInc(it), conInc);
        QCOMPARE(tasaVentaDe(it), venta);
        QCOMPARE(tasaCompraDe(it), compra);
    }

    // ------------------------------------------------------------------ a stored sale

    void cargoSobreVenta_data()
    {
        // inc_8 is suggested only when every detail's tributo is exactly "INC", whereas
        // ventaConInc is true if any detail is. An empty or missing detalles gives iva_19 and
        // false, so an empty list does not count as all INC. Non-object entries are skipped: [3,
        // INC] gives inc_8 and true.
        QTest::addColumn<QByteArray>("venta");
        QTest::addColumn<QString>("sugerida");
        QTest::addColumn<bool>("conInc");
        QTest::newRow("todas INC") << QByteArray("{\"detalles\": [{\"tributo\": \"INC\"}, {\"tributo\": \"INC\"}]}") << "inc_8" << true;
        QTest::newRow("una IVA entre ellas") << QByteArray("{\"detalles\": [{\"tributo\": \"INC\"}, {\"tributo\": \"IVA\"}]}")
                                             << "iva_19" << true;
        QTest::newRow("sin líneas") << QByteArray("{\"detalles\": []}") << "iva_19" << false;
        QTest::newRow("sin detalles") << QByteArray("{}") << "iva_19" << false;
        QTest::newRow("minúsculas no cuentan") << QByteArray("{\"detalles\": [{\"tributo\": \"inc\"}]}") << "iva_19" << false;
        QTest::newRow("entradas que no son objetos se saltan") << QByteArray("{\"detalles\": [3, {\"tributo\": \"INC\"}]}")
                                                               << "inc_8" << true;
    }
    void cargoSobreVenta()
    {
        QFETCH(QByteArray, venta);
        QFETCH(QString, sugerida);
        QFETCH(bool, conInc);
        QCOMPARE(tarifaSugeridaParaCargo(objeto(venta)), sugerida);
        QCOMPARE(ventaConInc(objeto(venta)), conInc);
    }

    // ------------------------------------------------------------------ suggested concept

    void conceptoSugerido_data()
    {
        // The first line whose tipo_item is exactly "servicio" and whose concept is non-empty
        // wins. Product lines are ignored even when they carry a concept. In the first row the
        // empty concept on the second line is passed over, so "honorarios" beats the later
        // "servicios_generales". The concept is returned untrimmed.
        QTest::addColumn<QByteArray>("lineas");
        QTest::addColumn<QString>("concepto");   // "<nada>": no suggestion
        QTest::newRow("segundo servicio") << QByteArray("[{\"tipo_item\": \"producto\", \"concepto_retencion_default\": \"compras_generales\"},"
                                                       " {\"tipo_item\": \"servicio\", \"concepto_retencion_default\": \"\"},"
                                                       " {\"tipo_item\": \"servicio\", \"concepto_retencion_default\": \"honorarios\"},"
                                                       " {\"tipo_item\": \"servicio\", \"concepto_retencion_default\": \"servicios_generales\"}]")
                                          << "honorarios";
        QTest::newRow("solo productos") << QByteArray("[{\"tipo_item\": \"producto\"}, {}]") << "<nada>";
        QTest::newRow("servicio sin concepto") << QByteArray("[{\"tipo_item\": \"servicio\"}]") << "<nada>";
        QTest::newRow("sin trim") << QByteArray("[{\"tipo_item\": \"servicio\", \"concepto_retencion_default\": \" software \"}]")
                                  << " software ";
        QTest::newRow("tipo en mayúsculas no es servicio") << QByteArray("[{\"tipo_item\": \"SERVICIO\", \"concepto_retencion_default\": \"x\"}]")
                                                           << "<nada>";
        QTest::newRow("carrito vacío") << QByteArray("[]") << "<nada>";
    }
    void conceptoSugerido()
    {
        QFETCH(QByteArray, lineas);
        QFETCH(QString, concepto);
        const std::optional<QString> r = conceptoSugeridoDelCarrito(objetos(lineas));
        // Mapping nullopt to "<nada>" lets one QString column express both a suggestion and its
        // absence.
        QCOMPARE(r.value_or(QStringLiteral("<nada>")), concepto);
    }

    // ------------------------------------------------------------------ concepts read once per run

    void conceptosSeLeenUnaVez()
    {
        // The client's base address is pointed at the mock server, so every request of this test
        // reaches it.
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        srv.responder([](const PeticionSimulada &) { return ServidorSimulado::json(200, kRetenciones); });
        const std::optional<ConfigTributaria> a = esperar(ConfigService::fetchRetenciones());
        QVERIFY(a);
        QCOMPARE(a->conceptos.size(), 2);
        QCOMPARE(a->conceptos.at(0), (ConceptoRetencion{"servicios_generales", "Servicios generales"}));
        QCOMPARE(a->conceptos.at(1).codigo, QStringLiteral("honorarios"));
        // Exactly one GET reached the server for the first fetch.
        QCOMPARE(srv.contar("GET", "/api/config/retenciones"), 1);
        // Held for the run, sign-out included: no second request.
        esperar(TokenService::deleteToken());
        // After sign-out the fetch still succeeds with the same concepts, and the server's total
        // stays at one request. The answer therefore comes from memory, with no request of any
        // kind.
        const std::optional<ConfigTributaria> b = esperar(ConfigService::fetchRetenciones());
        QVERIFY(b);
        QCOMPARE(b->conceptos, a->conceptos);
        QCOMPARE(srv.peticiones().size(), 1);
        // Restores the signed-in state that initTestCase set up, for the tests that follow.
        esperar(TokenService::saveToken(QStringLiteral("token-guion")));
    }

    void unFalloSeReintenta_data()
    {
        // Each row's first response must be rejected as a whole. Causes include a 500 status, a
        // non-JSON body, a top-level array, a missing, fractional or text uvt, an iva_rate given
        // as text, and a missing conceptos. So do a concept without a name, a numeric code, a
        // non-object concept, or one concept with a text rate even when the concept before it is
        // valid.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::newRow("error del servidor") << 500 << QByteArray("{\"error\": \"x\"}");
        QTest::newRow("no es JSON") << 200 << QByteArray("<html></html>");
        QTest::newRow("una lista") << 200 << QByteArray("[]");
        QTest::newRow("sin uvt") << 200 << QByteArray("{\"conceptos\": []}");
        QTest::newRow("uvt no entero") << 200 << QByteArray("{\"uvt\": 52374.5, \"conceptos\": []}");
        QTest::newRow("uvt como texto") << 200 << QByteArray("{\"uvt\": \"52374\", \"conceptos\": []}");
        QTest::newRow("iva como texto") << 200 << QByteArray("{\"uvt\": 1, \"iva_rate\": \"0.19\", \"conceptos\": []}");
        QTest::newRow("sin conceptos") << 200 << QByteArray("{\"uvt\": 1}");
        QTest::newRow("concepto sin nombre") << 200 << QByteArray("{\"uvt\": 1, \"conceptos\": [{\"codigo\": \"a\"}]}");
        QTest::newRow("código numérico") << 200 << QByteArray("{\"uvt\": 1, \"conceptos\": [{\"codigo\": 7, \"nombre\": \"a\"}]}");
        QTest::newRow("tasa no numérica") << 200
                                          << QByteArray("{\"uvt\": 1, \"conceptos\": [{\"codigo\": \"a\", \"nombre\": \"b\"},"
                                                        " {\"codigo\": \"c\", \"nombre\": \"d\", \"rate_declarante\": \"4%\"}]}");
        QTest::newRow("concepto que no es objeto") << 200 << QByteArray("{\"uvt\": 1, \"conceptos\": [\"a\"]}");
    }
    void unFalloSeReintenta()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        // Captured by reference so that the first request gets the row's response and every later
        // one gets a valid configuration with no concepts.
        bool primera = true;
        srv.responder([&](const PeticionSimulada &) {
            if (primera) {
                primera = false;
                // Built directly so the row's status and body are sent unchanged. The header
                // claims JSON even for the HTML body, so rejection must come from the body itself.
                return RespuestaSimulada{status, cuerpo, "application/json; charset=utf-8"};
            }
            return ServidorSimulado::json(200, "{\"uvt\": 52374, \"conceptos\": []}");
        });
        QVERIFY(!esperar(ConfigService::fetchRetenciones()));
        QVERIFY(!ConfigService::retencionesEnMemoria());   // nothing partial is held
        // The next call asks again; a list of no concepts is a valid configuration, and it is held.
        const std::optional<ConfigTributaria> r = esperar(ConfigService::fetchRetenciones());
        QVERIFY(r);
        QVERIFY(r->conceptos.isEmpty());
        // The third fetch is served from memory. A count of two means one failed request plus one
        // successful request.
        QVERIFY(esperar(ConfigService::fetchRetenciones()));
        QCOMPARE(srv.contar("GET", "/api/config/retenciones"), 2);
    }

    void sinConexionNoGuardaNada()
    {
        // The server is destroyed at the end of the inner scope, leaving a port on which nothing
        // is expected to listen, so the connection attempt fails.
        quint16 puerto = 0;
        {
            ServidorSimulado cerrado;
            puerto = quint16(QUrl(cerrado.url()).port());
        }
        constantes::fijarDireccionServidor(QStringLiteral("http://127.0.0.1:%1").arg(puerto));
        QVERIFY(!esperar(ConfigService::fetchRetenciones()));
        // A failed connection leaves no configuration held, just as a rejected response does.
        QVERIFY(!ConfigService::retencionesEnMemoria());
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TstTarifaImpuesto)
#include "tst_tarifa_impuesto.moc"
