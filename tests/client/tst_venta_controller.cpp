// The point of sale's controller without any widget, against a scripted server: what a scanned
// product does to the cart (one unit more on its line, a new line, a refusal or a warning for
// stock) and the line signals the cart view follows, the withholding concept the cart suggests
// until the cashier picks one, the register state a charge waits for, and the charge's preview
// (applied, refused, or dropped when the sale changed while it travelled).
#include "apoyo_servicios.h"
#include "servidor_simulado.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/caja_provider.h"
#include "providers/venta_controller.h"
#include "utils/constantes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {
QJsonObject producto(qint64 id, double stock)
{
    return {{"id_producto", id}, {"nombre", "Arroz"}, {"precio_venta", 5000.0}, {"stock_actual", stock}, {"iva_rate", 0.19}};
}

LineaCarrito servicio(const QString &concepto)
{
    return LineaCarrito::fromJson({{"tipo_item", "servicio"}, {"id_servicio", 3}, {"nombre", "Instalación"}, {"precio_unitario", 11900.0},
                                   {"total_linea", 11900.0}, {"cantidad", 1.0}, {"iva_rate", 0.19}, {"concepto_retencion_default", concepto}});
}

// A signed-in scope, a scripted server (whose preview answer may be held back) and a controller.
struct Banco {
    ServidorSimulado srv;
    AmbitoRaiz ambito;
    std::unique_ptr<VentaController> c;
    RespuestaSimulada previa = ServidorSimulado::json(200, R"({"total_final":11000,"retenciones":[]})");
    ServidorSimulado::Contestar pendiente;
    bool retener = false;

    explicit Banco(bool negativo = false)
    {
        constantes::fijarDireccionServidor(srv.url());
        ambito.auth().setUsuario(UsuarioSesion::fromJson(
            {{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "administrador"}, {"ajustes_operativos", QJsonObject{{"inventario_permitir_negativo", negativo}}}}));
        srv.manejar([this](const PeticionSimulada &p, ServidorSimulado::Contestar contestar) {
            if (p.ruta == "/api/ventas/previsualizar" && retener) {
                pendiente = contestar;
                return;
            }
            contestar(p.ruta == "/api/ventas/previsualizar" ? previa : ServidorSimulado::json(404, R"({"error":"no"})"));
        });
        c = std::make_unique<VentaController>(ambito);
    }
};
}

class TstVentaController : public SuiteServicio {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("venta_controller")), qPrintable(fallo_)); }
    void cleanupTestCase() { terminar(); }

    // A scan against the stock the cart already holds: a new line, one unit more on it, or the
    // refusal (and nothing changed) when negative stock is not allowed; allowed, it warns.
    void escaneo_data()
    {
        QTest::addColumn<double>("stock");
        QTest::addColumn<bool>("negativo");
        QTest::addColumn<int>("escaneos");
        QTest::addColumn<bool>("agregado");
        QTest::addColumn<double>("cantidad");
        QTest::addColumn<QString>("texto");
        QTest::newRow("primera unidad") << 5.0 << false << 1 << true << 1.0 << "Arroz · 1 en el carrito";
        QTest::newRow("otra unidad en la misma línea") << 5.0 << false << 2 << true << 2.0 << "Arroz · 2 en el carrito";
        QTest::newRow("sin stock, se rechaza") << 1.0 << false << 2 << false << 1.0 << "Arroz está sin stock suficiente";
        QTest::newRow("sin stock, queda en negativo") << 1.0 << true << 2 << true << 2.0 << "Arroz está sin stock: quedará en negativo";
    }
    void escaneo()
    {
        QFETCH(double, stock);
        QFETCH(bool, negativo);
        QFETCH(int, escaneos);
        QFETCH(bool, agregado);
        QFETCH(double, cantidad);
        QFETCH(QString, texto);
        Banco b(negativo);
        QSignalSpy insertadas(b.c.get(), &VentaController::lineaInsertada);
        QSignalSpy reemplazadas(b.c.get(), &VentaController::lineaReemplazada);
        VentaController::Escaneo e;
        for (int i = 0; i < escaneos; ++i)
            e = b.c->agregarPorLector(producto(7, stock));
        QCOMPARE(e.agregado, agregado);
        QCOMPARE(e.texto, texto);
        QCOMPARE(b.c->carrito().size(), 1);
        QCOMPARE(b.c->carrito().first().cantidad(), cantidad);
        QCOMPARE(insertadas.count(), 1);
        QCOMPARE(reemplazadas.count(), cantidad > 1 ? 1 : 0);
        QCOMPARE(b.c->total(), Dinero::pesos(5000).porCantidad(cantidad));
    }

    // The cart's suggestion follows the cart until the cashier picks a concept (even "none"); a
    // new sale suggests again.
    void conceptoSugerido()
    {
        Banco b;
        QVERIFY(!b.c->muestraRetencion());
        b.c->agregarLinea(servicio(QStringLiteral("servicios")));
        QCOMPARE(b.c->conceptoRetencion(), std::optional<QString>(QStringLiteral("servicios")));
        QVERIFY(b.c->muestraRetencion());
        b.c->quitarLinea(0);
        QCOMPARE(b.c->conceptoRetencion(), std::nullopt);
        b.c->agregarLinea(servicio(QStringLiteral("servicios")));
        b.c->elegirConcepto(QString());
        QVERIFY(b.c->conceptoElegido());
        b.c->agregarLinea(servicio(QStringLiteral("honorarios")));
        QCOMPARE(b.c->conceptoRetencion(), std::nullopt);
        QCOMPARE(b.c->solicitudPrevisualizacion().toJson().value("concepto_retencion"), QJsonValue(QJsonValue::Null));
        QSignalSpy vaciado(b.c.get(), &VentaController::carritoReemplazado);
        b.c->reiniciar();
        QCOMPARE(vaciado.count(), 1);
        QVERIFY(b.c->carrito().isEmpty() && !b.c->conceptoElegido() && !b.c->cliente());
        b.c->agregarLinea(servicio(QStringLiteral("honorarios")));
        QCOMPARE(b.c->conceptoRetencion(), std::optional<QString>(QStringLiteral("honorarios")));
    }

    // A charge pressed while the register state is still being read waits for it, and then
    // knows whether there is a shift to charge into.
    void cajaAbierta_data()
    {
        QTest::addColumn<bool>("conTurno");
        QTest::newRow("con turno abierto") << true;
        QTest::newRow("sin turno") << false;
    }
    void cajaAbierta()
    {
        QFETCH(bool, conTurno);
        Banco b;
        CajaNotifier &caja = b.ambito.caja();
        caja.setState(caja.state().copyWith(std::nullopt, true));
        std::optional<bool> abierta;
        [](VentaController *c, std::optional<bool> *abierta) -> QCoro::Task<> { *abierta = co_await c->cajaAbierta(); }(b.c.get(), &abierta);
        QCoreApplication::processEvents();
        QVERIFY(!abierta);
        caja.setState(caja.state().copyWith(conTurno ? std::optional<SesionCaja>(SesionCaja{{"id_caja_sesion", 5}}) : std::nullopt, false));
        QTRY_VERIFY(abierta);
        QCOMPARE(*abierta, conTurno);
    }

    // The preview: applied when the sale is as it was sent; a refusal leaves nothing to charge;
    // an answer that comes after a change of the cart or the customer is dropped, and any change
    // forgets the preview shown.
    void previa_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<QString>("cambio");
        QTest::addColumn<bool>("vigente");
        QTest::addColumn<QString>("rechazo");
        QTest::addColumn<bool>("conPrevia");
        const QByteArray ok = R"({"total_final":11000,"retenciones":[]})";
        QTest::newRow("aplicada") << 200 << ok << "" << true << "" << true;
        QTest::newRow("rechazada") << 422 << QByteArray(R"({"mensaje":"El producto ya no está activo"})") << "" << true << "El producto ya no está activo"
                                   << false;
        QTest::newRow("el carrito cambió") << 200 << ok << "carrito" << false << "" << false;
        QTest::newRow("el cliente cambió") << 200 << ok << "cliente" << false << "" << false;
    }
    void previa()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(QString, cambio);
        QFETCH(bool, vigente);
        QFETCH(QString, rechazo);
        QFETCH(bool, conPrevia);
        Banco b;
        b.previa = ServidorSimulado::json(status, cuerpo);
        b.retener = true;
        b.c->agregarPorLector(producto(7, 50));
        bool listo = false;
        VentaController::Previa p;
        [](VentaController *c, VentaController::Previa *p, bool *listo) -> QCoro::Task<> {
            *p = co_await c->previsualizar();
            *listo = true;
        }(b.c.get(), &p, &listo);
        QTRY_VERIFY(b.pendiente);
        if (cambio == QStringLiteral("carrito"))
            b.c->agregarPorLector(producto(7, 50));
        else if (cambio == QStringLiteral("cliente"))
            b.c->elegirCliente({{"id_cliente", 9}, {"nombre", "Ana"}});
        b.pendiente(b.previa);
        QTRY_VERIFY(listo);
        QCOMPARE(p.vigente, vigente);
        QCOMPARE(p.rechazo, rechazo);
        QCOMPARE(b.c->vistaPrevia().has_value(), conPrevia);
        if (conPrevia) {
            QCOMPARE(b.c->vistaPrevia()->totalFinal(), std::optional<Dinero>(Dinero::pesos(11000)));
            b.c->elegirConcepto(QStringLiteral("servicios"));
            QVERIFY(!b.c->vistaPrevia());
        }
    }
};

QTEST_GUILESS_MAIN(TstVentaController)
#include "tst_venta_controller.moc"
