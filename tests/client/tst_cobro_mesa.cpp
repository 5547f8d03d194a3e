// Charging an account whose answer never arrives: "Cobrar" again with the same charge sends the
// same Idempotency-Key, so the server replays the first sale instead of charging twice or failing
// on an account it already closed; a changed charge is a new write with a new key.
#include "apoyo_guion.h"

#include "screens/cuenta_mesa_screen.h"
#include "widgets/shared/app_opcion.h"
#include "widgets/shared/orvane_toast.h"
#include "widgets/ventas/modal_cobro.h"

#include <QRegularExpression>

class TstCobroMesa : public QObject {
    Q_OBJECT

    EscenarioGuion e_;
    int cobros_ = 0;
    static constexpr int kPerdidos = 2;   // the first charges lose their answer

    QList<QByteArray> clavesCobro() const
    {
        QList<QByteArray> claves;
        for (const PeticionSimulada &p : e_.guion->de("POST", "/api/salon/cuentas/7/cobrar"))
            claves << p.cabecera("idempotency-key");
        return claves;
    }
    // "Cobrar", then the charge dialog confirmed, with the tip chip `propina` pressed first (0: none).
    void cobrar(CuentaMesaScreen *pagina, int propina)
    {
        const int antes = int(clavesCobro().size());
        QTRY_VERIFY(!e_.ventana->findChild<ModalCobro *>());
        // The account's view is drawn after its answer arrives: wait for the button, not just the data.
        QTRY_VERIFY(visible<QWidget>(pagina, QStringLiteral("botonCobrar")));
        pulsar(visible<QWidget>(pagina, QStringLiteral("botonCobrar")));
        QTRY_VERIFY(e_.ventana->findChild<ModalCobro *>());
        ModalCobro *d = e_.ventana->findChild<ModalCobro *>();
        if (propina > 0)
            pulsar(d->chip(propina));
        QTRY_VERIFY(d->botonConfirmar()->isEnabled());
        pulsar(d->botonConfirmar());
        QTRY_COMPARE(clavesCobro().size(), antes + 1);
    }

private slots:
    void initTestCase()
    {
        e_.iniciar(QStringLiteral("tst_cobro_mesa"), [this](const PeticionSimulada &p) {
            if (p.metodo == "GET" && p.ruta == "/api/salon/cuentas/7")
                return ServidorSimulado::json(
                    200, R"({"cuenta":{"id_cuenta_mesa":7,"tipo_pedido":"llevar","estado":"abierta","cargo_envio":0,
                            "lineas":[{"id_detalle_cuenta_mesa":1,"tipo_item":"servicio","id_servicio":3,"nombre_item":"Bandeja paisa",
                                       "cantidad":1,"precio_unitario":32000,"estado_linea":"servida","numero_tanda":1,"modificadores":[]}]}})");
            if (p.metodo == "POST" && p.ruta == "/api/salon/cuentas/7/cobrar") {
                // A proxy that lost the server's answer.
                if (++cobros_ <= kPerdidos)
                    return RespuestaSimulada{502, "<html>Bad gateway</html>", "text/html"};
                return ServidorSimulado::json(201, R"({"success":true,"mensaje":"Pedido cobrado","id_venta":9,
                                                     "venta":{"id_venta":9,"codigo_comercial":"VEN-000009"}})");
            }
            return ServidorSimulado::json(200, "{}");
        });
    }
    void init() { e_.abrirVentana(); }
    void cleanup() { e_.cerrar(); }

    void reintentoConLaMismaClave()
    {
        auto *pagina = new CuentaMesaScreen(*e_.ambito, 7);
        pagina->setParent(e_.ventana.get());
        pagina->resize(e_.ventana->size());
        pagina->show();
        QTRY_VERIFY(pagina->cuenta() && !pagina->cargando());

        // The answer is lost twice: the same charge goes again under the same key.
        cobrar(pagina, 0);
        QTRY_VERIFY(!toasts().filter(QRegularExpression(QStringLiteral("^Error de conexión"))).isEmpty());
        cobrar(pagina, 0);
        QList<QByteArray> claves = clavesCobro();
        QVERIFY(!claves.at(0).isEmpty());
        QCOMPARE(claves.at(1), claves.at(0));
        // With a tip the charge is another write: a new key, whose sale is shown.
        cobrar(pagina, 10);
        claves = clavesCobro();
        QVERIFY(claves.at(2) != claves.at(1));
        QTRY_VERIFY(hayToast(QStringLiteral("Pedido cobrado · Venta VEN-000009"), OrvaneToast::Variante::success));
        const QList<PeticionSimulada> enviados = e_.guion->de("POST", "/api/salon/cuentas/7/cobrar");
        QCOMPARE(QJsonDocument::fromJson(enviados.at(0).cuerpo).object(), QJsonDocument::fromJson(enviados.at(1).cuerpo).object());
        QVERIFY(QJsonDocument::fromJson(enviados.at(2).cuerpo).object().contains(QStringLiteral("propina")));
    }
};

QTEST_MAIN(TstCobroMesa)
#include "tst_cobro_mesa.moc"
