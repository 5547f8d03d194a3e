// The support-document form's controller without any widget, against a scripted server: the
// payees it offers (a failed read is said, never an empty list, and a retry brings them), the
// request it builds from what was typed, what stops a send, and the key of its sends (the same for
// a retry of the same request, a new one for a corrected request).
#include "apoyo_servicios.h"
#include "servidor_simulado.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/documento_soporte_controller.h"
#include "services/token_service.h"
#include "utils/constantes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {
// Two suppliers: one obliged to invoice (never offered), one not.
const QByteArray kProveedores = R"({"proveedores":[
    {"id_proveedor":3,"nombre_empresa":"FACTURA SAS","nit":"900111222","obligado_facturar":true},
    {"id_proveedor":5,"nombre_empresa":"ANA ARRIENDA","nit":"71555111","obligado_facturar":false}],"total_registros":2})";
const QByteArray kConceptos = R"({"uvt":49799,"conceptos":[{"codigo":"arrendamiento_inmuebles","nombre":"Arrendamientos","rate_declarante":0.035,"rate_no_declarante":0.035}]})";

// A signed-in scope, a scripted server and a controller over them.
struct Banco {
    ServidorSimulado srv;
    AmbitoRaiz ambito;
    std::unique_ptr<DocumentoSoporteController> c;
    bool proveedoresFallan = false;
    RespuestaSimulada envio = ServidorSimulado::json(201, R"({"success":true,"mensaje":"Documento DS-1 generado"})");

    Banco()
    {
        constantes::fijarDireccionServidor(srv.url());
        ambito.auth().setUsuario(UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "administrador"}}));
        srv.responder([this](const PeticionSimulada &p) {
            if (p.metodo == "POST")
                return envio;
            if (p.ruta.startsWith("/api/proveedores/4"))
                return proveedoresFallan ? ServidorSimulado::json(503, R"({"error":"caida"})") : ServidorSimulado::json(200, kProveedores);
            if (p.ruta == "/api/config/retenciones")
                return ServidorSimulado::json(200, kConceptos);
            return ServidorSimulado::json(404, R"({"error":"no"})");
        });
        c = std::make_unique<DocumentoSoporteController>(ambito);
    }
};
}

class TstDocumentoSoporteController : public SuiteServicio {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("documento_soporte_controller")), qPrintable(fallo_)); }

    // A failed read of the payees is a failure with its text, not "nobody to pay"; read again,
    // only the supplier not obliged to invoice is offered, and a NIT just created is picked.
    void proveedores()
    {
        Banco b;
        b.proveedoresFallan = true;
        esperar(b.c->cargarDatos());
        QVERIFY(!b.c->cargando());
        QVERIFY(b.c->errorCarga());
        QVERIFY(b.c->proveedores().isEmpty());
        b.proveedoresFallan = false;
        esperar(b.c->cargarDatos(QStringLiteral("71555111")));
        QVERIFY(!b.c->errorCarga());
        QCOMPARE(b.c->proveedores().size(), 1);
        QCOMPARE(b.c->proveedor, std::optional<qint64>(5));
        QCOMPARE(b.c->uvt(), Dinero::pesos(49799));
    }

    // The total is what the server stores: each line's value times its quantity rounded once to
    // the cent, then added (0,5 × $ 10,01 twice is $ 10,02, not the $ 10,01 of unrounded halves).
    void totalPorLineas_data()
    {
        QTest::addColumn<QStringList>("cantidades");
        QTest::addColumn<QStringList>("valores");
        QTest::addColumn<qint64>("centavos");
        QTest::newRow("medios al centavo") << QStringList{"0,5", "0,5"} << QStringList{"10,01", "10,01"} << qint64(1002);
        QTest::newRow("decimales con punto") << QStringList{"1.5", "3"} << QStringList{"$ 200.000", "0,10"} << qint64(30000030);
        QTest::newRow("valor ilegible cuenta cero") << QStringList{"2", "1"} << QStringList{"abc", "1.000"} << qint64(100000);
    }
    void totalPorLineas()
    {
        QFETCH(QStringList, cantidades);
        QFETCH(QStringList, valores);
        QFETCH(qint64, centavos);
        Banco b;
        b.c->lineas.clear();
        for (int i = 0; i < cantidades.size(); ++i)
            b.c->lineas.append({.descripcion = QStringLiteral("x"), .cantidad = cantidades.at(i), .valor = valores.at(i)});
        QCOMPARE(b.c->total(), Dinero::centavos(centavos));
    }

    // What stops a send, in order, and the request built from what was typed: blank lines left
    // out, the concept's suggested expense type until one is picked, cash from the register sent
    // as cash, the credit term.
    void solicitud()
    {
        Banco b;
        esperar(b.c->cargarDatos());
        QCOMPARE(b.c->aviso().value_or(QString()), QString::fromUtf8("Elige a quién le pagas"));
        b.c->proveedor = 5;
        QCOMPARE(b.c->aviso().value_or(QString()), QString::fromUtf8("Escribe qué pagaste y cuánto"));
        b.c->lineas[0] = {.descripcion = QStringLiteral("Arriendo local"), .cantidad = QStringLiteral("1,5"), .valor = QStringLiteral("$ 200.000")};
        b.c->agregarLinea();
        QVERIFY(!b.c->aviso());
        QCOMPARE(b.c->total(), Dinero::pesos(300000));
        b.c->elegirConcepto(QStringLiteral("arrendamiento_inmuebles"));
        QCOMPARE(b.c->tipoGasto, QStringLiteral("arriendo"));
        QCOMPARE(b.c->retencion(), Dinero::pesos(10500));
        b.c->elegirTipoGasto(QStringLiteral("servicios"));
        b.c->elegirConcepto({});
        QCOMPARE(b.c->tipoGasto, QStringLiteral("servicios"));
        b.c->metodo = QStringLiteral("credito");
        b.c->plazo = QStringLiteral("45");
        QJsonObject s = b.c->solicitud();
        QCOMPARE(s.value("lineas").toArray().size(), 1);
        QCOMPARE(s.value("metodo_pago").toString(), QStringLiteral("credito"));
        QCOMPARE(s.value("dias_credito").toInt(), 45);
        QVERIFY(s.value("retencion_concepto").isNull());
        b.c->conCaja = true;
        b.c->seguirCaja(false);
        QVERIFY(!b.c->conCaja);
        b.c->conCaja = true;
        b.c->seguirCaja(true);
        s = b.c->solicitud();
        QCOMPARE(s.value("metodo_pago").toString(), QStringLiteral("efectivo"));
        QCOMPARE(s.value("pagar_con_caja"), QJsonValue(true));
        b.c->quitarLinea(1);
        b.c->quitarLinea(0);
        QCOMPARE(b.c->lineas.size(), 1);
    }

    // A refused send keeps its key for the same request (a retry is replayed, never generated
    // twice); a corrected request is a new write.
    void claveDeEnvio()
    {
        Banco b;
        esperar(b.c->cargarDatos());
        b.c->proveedor = 5;
        b.c->lineas[0].valor = QStringLiteral("$ 100.000");
        QVERIFY(esperar(b.c->generar()).exito());
        b.envio = ServidorSimulado::json(409, R"({"error":"Resolución vencida"})");
        b.c->lineas[0].descripcion = QStringLiteral("Honorarios");
        const ResultadoServicio r = esperar(b.c->generar());
        QVERIFY(!r.exito());
        QVERIFY(!esperar(b.c->generar()).exito());
        b.c->lineas[0].valor = QStringLiteral("$ 120.000");
        QVERIFY(!esperar(b.c->generar()).exito());
        const QList<QByteArray> k = b.srv.claves();
        QCOMPARE(k.size(), 4);
        QVERIFY(!k.at(0).isEmpty());
        QVERIFY(k.at(1) != k.at(0));
        QCOMPARE(k.at(2), k.at(1));
        QVERIFY(k.at(3) != k.at(2));
    }
};

QTEST_MAIN(TstDocumentoSoporteController)
#include "tst_documento_soporte_controller.moc"
