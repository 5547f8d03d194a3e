// Purchasing against the stand-in server running in this process, with real clicks and typing: a
// purchase entered (product found by its name, priced in the item editor, a line edited and one
// removed, the invoice typed, paid on credit) and registered into stock; the unfinished purchase
// kept per business and user while the program runs; the payable paid from the payables screen;
// the purchase history's detail with its payments; a partial return from it; and the returns list.
// Each write whose answer is lost on the way (purchase, payment, return) is recorded once when the
// user presses again.
#include "apoyo_pantallas.h"
#include "apoyo_perdida.h"
#include "apoyo_suite.h"
#include "productos_prueba.h"
#include "ventas_prueba.h"

#include "screens/compras_buscador.h"
#include "screens/compras_screen.h"
#include "screens/cuentas_por_pagar_screen.h"
#include "screens/devoluciones_compra_screen.h"
#include "screens/historial_compras_screen.h"
#include "utils/constantes.h"
#include "utils/reloj.h"
#include "widgets/dialogos/devolucion_compra_modal.h"
#include "widgets/seccion_host.h"
#include "widgets/shared/app_fila_dato.h"
#include "widgets/shared/app_opcion_radio.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/ventas/abono_dialog.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
// The purchase entry in a window of its own, signed in as `n`.
struct Entrada {
    std::unique_ptr<AmbitoRaiz> ambito = std::make_unique<AmbitoRaiz>();
    std::unique_ptr<QWidget> ventana = std::make_unique<QWidget>();
    QPointer<ComprasScreen> p;

    explicit Entrada(const NegocioPrueba &n)
    {
        iniciarSesion(*ambito, n);
        ventana->resize(1280, 860);
        auto *l = new QVBoxLayout(ventana.get());
        l->setContentsMargins(0, 0, 0, 0);
        abrir();
        ventana->show();
    }
    ~Entrada()
    {
        while (AppModal *m = AppModal::superior(ventana.get()))
            m->cerrarCon({});
        ventana.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ambito.reset();
    }
    void abrir()
    {
        p = new ComprasScreen(*ambito, ventana.get());
        ventana->layout()->addWidget(p);
        p->show();
    }
    // Leaves the section: the screen goes away, as when another section opens.
    void cerrar()
    {
        delete p.data();
    }
    AppModal *modal() const { return AppModal::superior(ventana.get()); }
    // Types in the product search and opens the first match in the item editor.
    void elegirProducto(const QString &texto)
    {
        QSignalSpy resultados(p->buscadorProducto(), &ComprasBuscador::resultadosCambiados);
        escribir(p->buscadorProducto()->campo()->lineEdit(), texto);
        QVERIFY(resultados.wait(10000));
        QTRY_VERIFY(p->buscadorProducto()->panel() && p->buscadorProducto()->panel()->itemCount() > 0);
        auto *fila = p->buscadorProducto()->panel()->findChild<AppSearchResultTile *>(QStringLiteral("resultado_0"));
        QVERIFY(fila);
        QTest::mouseClick(fila->findChild<OrvanePressable *>(), Qt::LeftButton);
        QTRY_VERIFY(p->controlador().editorAbierto());
    }
    static void escribir(QLineEdit *l, const QString &texto)
    {
        l->setFocus();
        l->selectAll();
        QTest::keyClick(l, Qt::Key_Backspace);
        teclear(l, texto);
    }
};
}

class PruebaComprasPantallas : public SuitePantallas {
    Q_OBJECT
    NegocioPrueba n_;
    qint64 producto_ = 0;
    QJsonObject proveedor_;
    int numero_ = 0;

    // A supplier created over HTTP, as the supplier dialog does: its record.
    QJsonObject sembrarProveedor(const NegocioPrueba &n, const QString &nit, const QString &nombre = {})
    {
        const RespuestaHttp r = http_->post(QStringLiteral("/api/proveedores/"),
                                            {{"id_negocio", n.idNegocio}, {"nit", nit},
                                             {"nombre_empresa", nombre.isEmpty() ? QStringLiteral("Distribuidora ") + nit : nombre}},
                                            n.access, claveNueva());
        [&] { QVERIFY2(r.status == 201, r.cuerpo.constData()); }();
        return r.json.value(QStringLiteral("proveedor")).toObject();
    }
    // A credit purchase over HTTP: 10 units at 11.900 with IVA (100.000 + 19.000). Its id.
    qint64 compraACredito()
    {
        const RespuestaHttp r = http_->post(
            QStringLiteral("/api/compras/registro"),
            {{"id_proveedor", proveedor_.value(QStringLiteral("id_proveedor"))}, {"numero_factura", QStringLiteral("FC-%1").arg(++numero_)},
             {"metodo_pago", "credito"}, {"fecha_vencimiento", QDate::currentDate().addDays(3).toString(Qt::ISODate)},
             {"productos", QJsonArray{QJsonObject{{"id_producto", producto_}, {"cantidad", 10}, {"costo_unitario", 11900}, {"aplica_iva", true},
                                                  {"iva_rate", 0.19}}}}},
            n_.access, claveNueva());
        [&] { QVERIFY2(r.status == 201, r.cuerpo.constData()); }();
        return r.json.value(QStringLiteral("id_compra")).toInteger();
    }
    qint64 contar(const QString &sql) { return srv_->db().valor(sql).toLongLong(); }

private slots:
    void initTestCase()
    {
        QVERIFY2(iniciar(QStringLiteral("compras_pantallas")), qPrintable(fallo_));
        n_ = registrarNegocio(*http_, QStringLiteral("comprasui"));
        QVERIFY(n_.idNegocio > 0);
        producto_ = sembrarProducto(*http_, n_, cuerpoProducto(QStringLiteral("Cemento gris 50 kg"), 36000));
        QVERIFY(producto_ > 0);
        proveedor_ = sembrarProveedor(n_, QStringLiteral("900700800"));
    }
    void init() { constantes::fijarDireccionServidor(srv_->url()); }
    void cleanupTestCase() { terminar(); }

    void seccionesEnElShell()
    {
        for (const char *s : {"COMPRAS", "HISTORIAL_COMPRAS", "CUENTAS_POR_PAGAR", "DEVOLUCIONES_COMPRA"})
            QVERIFY2(seccionConPantalla(QLatin1String(s)), s);
    }

    // A purchase entered by hand and registered on credit: stock, payable, and an empty screen after.
    void registrarCompra()
    {
        Entrada e(n_);
        ComprasScreen *p = e.p;
        QVERIFY(!p->botonContinuar()->isEnabled());
        e.elegirProducto(QStringLiteral("Cemento"));
        QCOMPARE(p->controlador().textoChipIva(), QStringLiteral("IVA 19%"));
        QCOMPARE(p->campoCantidad()->text(), QStringLiteral("1"));
        // Cost and price recompute the margin; the margin recomputes the price.
        escribir(p->campoCosto(), QStringLiteral("10000"));
        escribir(p->campoPrecio(), QStringLiteral("15000"));
        QCOMPARE(p->campoMargen()->text(), QStringLiteral("20.67"));
        escribir(p->campoMargen(), QStringLiteral("30"));
        QCOMPARE(p->campoPrecio()->text(), QStringLiteral("17.000"));
        escribir(p->campoCantidad(), QStringLiteral("3"));
        captura(e.ventana.get(), QStringLiteral("compras_editor.png"));
        pulsar(e.ventana->findChild<AppButton *>(QStringLiteral("botonLinea")));
        QCOMPARE(p->controlador().carrito().size(), 1);
        QCOMPARE(p->controlador().carrito().first().value(QStringLiteral("costo")).toDouble(), 11900.0);
        QVERIFY(!p->controlador().editorAbierto());

        // A second line, then removed; the first edited in place.
        e.elegirProducto(QStringLiteral("Cemento"));
        escribir(p->campoCosto(), QStringLiteral("5000"));
        pulsar(e.ventana->findChild<AppButton *>(QStringLiteral("botonLinea")));
        QCOMPARE(p->controlador().carrito().size(), 2);
        QTRY_VERIFY(visible<QWidget>(e.ventana.get(), QStringLiteral("lineaCompra_1")));
        pulsar(visible<QWidget>(e.ventana.get(), QStringLiteral("lineaCompra_1"))->findChild<QWidget *>(QStringLiteral("eliminar")));
        QTRY_COMPARE(p->controlador().carrito().size(), 1);
        QTRY_VERIFY(visible<QWidget>(e.ventana.get(), QStringLiteral("lineaCompra_0")));
        pulsar(visible<QWidget>(e.ventana.get(), QStringLiteral("lineaCompra_0"))->findChild<QWidget *>(QStringLiteral("editar")));
        QVERIFY(p->controlador().editorAbierto());
        QCOMPARE(p->controlador().posicionEditada(), std::optional<int>(0));
        QCOMPARE(p->campoCosto()->text(), QStringLiteral("10.000,00"));
        escribir(p->campoCantidad(), QStringLiteral("4"));
        pulsar(e.ventana->findChild<AppButton *>(QStringLiteral("botonLinea")));
        QCOMPARE(p->controlador().carrito().size(), 1);
        QCOMPARE(p->controlador().carrito().first().value(QStringLiteral("cantidad")).toDouble(), 4.0);
        QCOMPARE(p->textoTotal(), QStringLiteral("$ 47.600,00"));
        captura(e.ventana.get(), QStringLiteral("compras_carrito.png"));

        // The supplier found by its NIT; the field is read-only until "Limpiar".
        QSignalSpy proveedores(p->buscadorProveedor(), &ComprasBuscador::resultadosCambiados);
        Entrada::escribir(p->buscadorProveedor()->campo()->lineEdit(), QStringLiteral("900700800"));
        QVERIFY(proveedores.wait(10000));
        QTRY_VERIFY(p->buscadorProveedor()->panel() && p->buscadorProveedor()->panel()->itemCount() == 1);
        QTest::mouseClick(p->buscadorProveedor()->panel()->findChild<AppSearchResultTile *>(QStringLiteral("resultado_0"))->findChild<OrvanePressable *>(),
                          Qt::LeftButton);
        QTRY_VERIFY(p->controlador().proveedor());
        QCOMPARE(p->buscadorProveedor()->campo()->text(), QStringLiteral("DISTRIBUIDORA 900700800"));
        QVERIFY(p->buscadorProveedor()->campo()->lineEdit()->isReadOnly());
        escribir(p->campoFactura(), QStringLiteral("FV-1001"));
        QVERIFY(p->botonContinuar()->isEnabled());
        pulsar(p->botonContinuar());
        QTRY_VERIFY(e.modal());
        QCOMPARE(e.modal()->titulo(), QStringLiteral("Finalizar proceso de compra"));
        pulsar(e.modal()->findChild<AppOpcionRadio *>(QStringLiteral("metodo_credito")));
        captura(e.ventana.get(), QStringLiteral("compras_pago.png"));
        QCOMPARE(p->controlador().metodoPago(), QStringLiteral("credito"));
        QSignalSpy registrada(p, &ComprasScreen::compraRegistrada);
        pulsar(e.modal()->findChild<AppButton *>(QStringLiteral("confirmarCompra")));
        QVERIFY(registrada.count() > 0 || registrada.wait(10000));
        QVERIFY(registrada.first().first().toString().startsWith(QStringLiteral("COM-")));
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM compras WHERE numero_factura = 'FV-1001' AND metodo_pago = 'credito' AND total_final = 4760000")), 1);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM cuentas_por_pagar x JOIN compras c ON c.id_compra = x.id_origen "
                                       "WHERE c.numero_factura = 'FV-1001' AND x.saldo_pendiente = 4760000")), 1);
        QCOMPARE(contar(QStringLiteral("SELECT precio_venta FROM productos WHERE id_producto = %1").arg(producto_)), 1700000);
        // The screen is empty again, and so nothing can go on to payment once the button is free;
        // the withholding rate chosen stays.
        QVERIFY(p->controlador().carrito().isEmpty());
        QTRY_VERIFY(!p->botonContinuar()->ocupado());
        QTRY_VERIFY(!p->botonContinuar()->isEnabled());
        QVERIFY(!p->controlador().proveedor());
        QVERIFY(p->campoFactura()->text().isEmpty());
        QCOMPARE(p->controlador().metodoPago(), QStringLiteral("contado"));
        QVERIFY(!ComprasController::borradores().contains(p->controlador().claveBorrador()));
    }

    // A supplier whose name is wider than its field shows from its start (the field is not left
    // scrolled to the end of the name), also when it comes back with the unfinished purchase.
    void proveedorLargoDesdeSuInicio()
    {
        const QJsonObject largo = sembrarProveedor(n_, QStringLiteral("901555444"),
                                                   QStringLiteral("Comercializadora Internacional de Materiales y Acabados del Norte SAS"));
        Entrada e(n_);
        e.ventana->resize(1200, 800);
        e.p->controlador().elegirProveedor(largo);
        for (int pasada = 0; pasada < 2; ++pasada) {
            QLineEdit *campo = e.p->buscadorProveedor()->campo()->lineEdit();
            QTRY_VERIFY(campo->isVisible());
            QVERIFY2(campo->fontMetrics().horizontalAdvance(campo->text()) > campo->width(), "the name fits: nothing to check");
            QVERIFY(campo->text().startsWith(QStringLiteral("COMERCIALIZADORA")));
            QCOMPARE(campo->cursorPosition(), 0);
            // The cursor, at the name's first letter, is at the field's left edge: nothing scrolled.
            const QRect cursor = campo->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            QVERIFY2(cursor.left() < campo->width() / 4, qPrintable(QString::number(cursor.left())));
            if (pasada == 0) {
                captura(e.ventana.get(), QStringLiteral("compras_proveedor_largo.png"));
                e.cerrar();
                e.abrir();
            }
        }
        e.p->controlador().quitarProveedor();
    }

    // The server out of reach while registering: the progress dialog closes, the toast gives the
    // connection text with its reason, and the purchase stays entered (and goes through once the
    // server answers again).
    void compraSinServidor_data()
    {
        QTest::addColumn<bool>("cierraSinResponder");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("factura");
        QTest::newRow("puerto sin servidor") << false << "Error de conexión: no se pudo conectar con el servidor" << "FV-RED-1";
        QTest::newRow("servidor que cierra sin responder") << true << "Error de conexión: el servidor cerró la conexión antes de responder"
                                                           << "FV-RED-2";
    }
    void compraSinServidor()
    {
        QFETCH(bool, cierraSinResponder);
        QFETCH(QString, texto);
        QFETCH(QString, factura);
        QTcpServer mudo;
        QVERIFY(mudo.listen(QHostAddress::LocalHost));
        connect(&mudo, &QTcpServer::newConnection, &mudo, [&mudo] {
            while (QTcpSocket *s = mudo.nextPendingConnection())
                s->abort();
        });
        const quint16 puertoMudo = mudo.serverPort();
        if (!cierraSinResponder)
            mudo.close();   // the port is free again: nothing listens on it
        Entrada e(n_);
        e.elegirProducto(QStringLiteral("Cemento"));
        escribir(e.p->campoCosto(), QStringLiteral("10000"));
        pulsar(e.ventana->findChild<AppButton *>(QStringLiteral("botonLinea")));
        e.p->controlador().elegirProveedor(proveedor_);
        escribir(e.p->campoFactura(), factura);
        constantes::fijarDireccionServidor(QStringLiteral("http://127.0.0.1:%1").arg(puertoMudo));
        QSignalSpy registrada(e.p, &ComprasScreen::compraRegistrada);
        esperar(e.p->guardarCompra());
        QVERIFY2(hayToast(texto, OrvaneToast::Variante::error), qPrintable(toasts().join(QStringLiteral(" | "))));
        QTRY_VERIFY(!e.modal());
        QCOMPARE(registrada.count(), 0);
        QCOMPARE(e.p->controlador().carrito().size(), 1);
        QVERIFY(e.p->controlador().proveedor());
        QCOMPARE(e.p->campoFactura()->text(), factura);
        // Back in reach: the same purchase is registered, once.
        constantes::fijarDireccionServidor(srv_->url());
        esperar(e.p->guardarCompra());
        QCOMPARE(registrada.count(), 1);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM compras WHERE numero_factura = '%1'").arg(factura)), 1);
        QVERIFY(e.p->controlador().carrito().isEmpty());
    }

    // The answer of a registered purchase is lost: the screen keeps the purchase with the error,
    // and "Confirmar operación" again carries the same key, so the server answers with the purchase
    // it made. On credit the due date counts from the clock, which moved in between: the retry
    // still sends the first attempt's body.
    void compraConRespuestaPerdida_data()
    {
        QTest::addColumn<bool>("credito");
        QTest::newRow("de contado") << false;
        QTest::newRow("a crédito, el reloj avanzó") << true;
    }
    void compraConRespuestaPerdida()
    {
        QFETCH(bool, credito);
        const QString factura = QStringLiteral("FV-PERDIDA-%1").arg(credito ? 2 : 1);
        RespuestaPerdida perdida(srv_->url(), "/api/compras/registro");
        const QDateTime inicio = QDateTime::currentDateTime();
        reloj::fijar(inicio);
        Entrada e(n_);
        e.elegirProducto(QStringLiteral("Cemento"));
        escribir(e.p->campoCosto(), QStringLiteral("10000"));
        pulsar(e.ventana->findChild<AppButton *>(QStringLiteral("botonLinea")));
        e.p->controlador().elegirProveedor(proveedor_);
        escribir(e.p->campoFactura(), factura);
        QSignalSpy registrada(e.p, &ComprasScreen::compraRegistrada);
        const auto confirmar = [&] {
            pulsar(e.p->botonContinuar());
            QTRY_VERIFY(e.modal());
            if (credito)
                pulsar(e.modal()->findChild<AppOpcionRadio *>(QStringLiteral("metodo_credito")));
            pulsar(e.modal()->findChild<AppButton *>(QStringLiteral("confirmarCompra")));
        };
        confirmar();
        QTRY_COMPARE(perdida.envios(), 1);
        QTRY_VERIFY(!e.modal());
        QTRY_VERIFY2(hayErrorDeConexion(), qPrintable(toasts().join(QLatin1Char('|'))));
        QCOMPARE(registrada.count(), 0);
        QCOMPARE(e.p->controlador().carrito().size(), 1);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM compras WHERE numero_factura = '%1'").arg(factura)), 1);

        reloj::fijar(inicio.addSecs(90));
        confirmar();
        QVERIFY(registrada.count() > 0 || registrada.wait(10000));
        reloj::fijar(std::nullopt);
        QVERIFY2(perdida.mismaClave(), qPrintable(perdida.detalle()));
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM compras WHERE numero_factura = '%1'").arg(factura)), 1);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM cuentas_por_pagar x JOIN compras c ON c.id_compra = x.id_origen "
                                       "WHERE x.origen = 'compra' AND c.numero_factura = '%1'").arg(factura)),
                 credito ? 1 : 0);
        QVERIFY(e.p->controlador().carrito().isEmpty());
    }

    // The unfinished purchase comes back when the section opens again; an empty one leaves no draft.
    void borrador()
    {
        Entrada e(n_);
        escribir(e.p->campoFactura(), QStringLiteral("FV-77"));
        e.p->controlador().elegirProveedor(proveedor_);
        e.p->controlador().setRetencion(true);
        e.p->controlador().setPorcentajeRetencion(4.0);
        e.elegirProducto(QStringLiteral("Cemento"));
        escribir(e.p->campoCosto(), QStringLiteral("8000"));
        escribir(e.p->campoCantidad(), QStringLiteral("2"));
        pulsar(e.ventana->findChild<AppButton *>(QStringLiteral("botonLinea")));
        QCOMPARE(e.p->controlador().carrito().size(), 1);
        e.cerrar();
        QVERIFY(ComprasController::borradores().contains(QStringLiteral("%1-%2").arg(n_.idNegocio).arg(n_.usuario.value(QStringLiteral("id_usuario")).toInteger())));
        e.abrir();
        QCOMPARE(e.p->campoFactura()->text(), QStringLiteral("FV-77"));
        QVERIFY(e.p->controlador().proveedor());
        QVERIFY(e.p->controlador().retencion());
        QCOMPARE(e.p->controlador().porcentajeRetencion(), 2.5);
        // The restored line's product has not come up in a search of this visit: "Editar ítem"
        // looks it up and opens the line.
        QCOMPARE(e.p->controlador().carrito().size(), 1);
        QVERIFY(e.p->controlador().cacheProductos().isEmpty());
        QTRY_VERIFY(visible<QWidget>(e.ventana.get(), QStringLiteral("lineaCompra_0")));
        pulsar(visible<QWidget>(e.ventana.get(), QStringLiteral("lineaCompra_0"))->findChild<QWidget *>(QStringLiteral("editar")));
        QTRY_VERIFY(e.p->controlador().editorAbierto());
        QCOMPARE(e.p->controlador().posicionEditada(), std::optional<int>(0));
        QCOMPARE(e.p->campoCosto()->text(), QStringLiteral("8.000,00"));
        QCOMPARE(e.p->campoCantidad()->text(), QStringLiteral("2"));
        e.p->controlador().cerrarEditor();
        e.p->controlador().eliminarItemCarrito(0);
        e.p->controlador().quitarProveedor();
        escribir(e.p->campoFactura(), QString());
        e.cerrar();
        QVERIFY(!ComprasController::borradores().contains(QStringLiteral("%1-%2").arg(n_.idNegocio).arg(n_.usuario.value(QStringLiteral("id_usuario")).toInteger())));
    }

    // A payable paid in part from the payables screen.
    void pagarCuenta()
    {
        const qint64 compra = compraACredito();
        const qint64 cxp = contar(QStringLiteral("SELECT id_cxp FROM cuentas_por_pagar WHERE origen = 'compra' AND id_origen = %1").arg(compra));
        PantallaPrueba<CuentasPorPagarScreen> s(n_);
        QVERIFY(s.cargada());
        const QString fila = QStringLiteral("cxp_%1").arg(cxp);
        QTRY_COMPARE(s.fila(fila).texto(QStringLiteral("saldo")), QStringLiteral("$ 119.000"));
        captura(s.ventana.get(), QStringLiteral("compras_cxp.png"));
        QTRY_VERIFY(s.accion(fila, QStringLiteral("pagar")).habilitada());
        s.accion(fila, QStringLiteral("pagar")).pulsar();
        QTRY_VERIFY(s.dialogo<AbonoDialog>());
        AbonoDialog *d = s.dialogo<AbonoDialog>();
        QCOMPARE(d->textoSaldo(), QStringLiteral("119.000"));
        escribir(d->campoMonto(), QStringLiteral("50000"));
        QSignalSpy pagado(s.p, &CuentasPorPagarScreen::pagoRegistrado);
        QTest::mouseClick(d->botonConfirmar(), Qt::LeftButton);
        QVERIFY(pagado.count() > 0 || pagado.wait(10000));
        QTRY_COMPARE(s.fila(fila).texto(QStringLiteral("saldo")), QStringLiteral("$ 69.000"));
        QVERIFY(hayToast(QStringLiteral("Pago de $ 50.000 registrado con éxito"), OrvaneToast::Variante::success));
    }

    // The history's detail shows the payments and the balance; a partial return from it lowers
    // stock and the payable, and shows in the returns list.
    void historialYDevolucion()
    {
        const qint64 compra = compraACredito();
        const qint64 cxp = contar(QStringLiteral("SELECT id_cxp FROM cuentas_por_pagar WHERE origen = 'compra' AND id_origen = %1").arg(compra));
        QCOMPARE(http_->post(QStringLiteral("/api/compras/pagar"), {{"id_cxp", cxp}, {"monto", 19000}, {"metodo_pago", "Efectivo"}}, n_.access,
                             claveNueva())
                     .status,
                 200);
        const double stock = contar(QStringLiteral("SELECT stock_actual FROM productos WHERE id_producto = %1").arg(producto_));
        {
            PantallaPrueba<HistorialComprasScreen> h(n_);
            QVERIFY(h.cargada());
            const QString fila = QStringLiteral("compra_%1").arg(compra);
            QTRY_VERIFY(!h.fila(fila).texto(QStringLiteral("factura")).isEmpty());
            QCOMPARE(h.fila(fila).texto(QStringLiteral("estado")), QStringLiteral("Pendiente"));
            h.fila(fila).pulsar();
            QTRY_VERIFY(h.modal() && h.modal()->cuerpo()->objectName() == QStringLiteral("detalleCompra"));
            QWidget *detalle = h.modal()->cuerpo();
            QCOMPARE(detalle->findChild<AppFilaDato *>(QStringLiteral("totalAbonado"))->valor(), QStringLiteral("$ 19.000"));
            QCOMPARE(detalle->findChild<AppFilaDato *>(QStringLiteral("saldoPendiente"))->valor(), QStringLiteral("$ 100.000"));
            captura(h.ventana.get(), QStringLiteral("compras_detalle.png"));
            pulsar(h.modal()->findChild<AppButton *>(QStringLiteral("registrarDevolucion")));
            QTRY_VERIFY(h.dialogo<DevolucionCompraModal>() && !h.dialogo<DevolucionCompraModal>()->cargando());
            DevolucionCompraModal *d = h.dialogo<DevolucionCompraModal>();
            QVERIFY(d->findChild<QWidget *>(QStringLiteral("notaCredito")));
            QCOMPARE(d->cantidad(producto_), 10.0);
            d->controlador().elegirTotal(false);
            QCOMPARE(d->cantidad(producto_), 0.0);
            // The stepper, once the dialog has settled around its new lines (a click while the card
            // still moves would be released outside the button).
            const QString mas = QStringLiteral("mas_%1").arg(producto_);
            QPoint donde(-1, -1);
            const auto quieto = [&] {
                QWidget *w = visible<QWidget>(d, mas);
                if (!w)
                    return false;
                const QPoint ahora = w->mapToGlobal(QPoint());
                const bool igual = ahora == donde;
                donde = ahora;
                return igual;
            };
            QTRY_VERIFY(quieto());
            for (int i = 1; i <= 4; ++i) {
                pulsar(visible<QWidget>(d, mas));
                QTRY_COMPARE(d->cantidad(producto_), double(i));
            }
            QCOMPARE(d->cantidad(producto_), 4.0);
            QCOMPARE(d->textoTotal(), QStringLiteral("$ 47.600"));
            // Registering nothing is refused before asking the server.
            d->controlador().setCantidad(producto_, 0);
            esperar(d->guardar());
            QVERIFY(hayToast(QStringLiteral("Selecciona al menos una línea a devolver"), OrvaneToast::Variante::warning));
            d->controlador().setCantidad(producto_, 4);
            captura(h.ventana.get(), QStringLiteral("compras_devolucion.png"));
            QVERIFY(!d->controlador().solicitud().contains(QStringLiteral("metodo_reembolso")));
            QVERIFY(h.tras([&] { pulsar(d->botonRegistrar()); }));
            QCOMPARE(contar(QStringLiteral("SELECT stock_actual FROM productos WHERE id_producto = %1").arg(producto_)), qint64(stock - 4));
            QCOMPARE(contar(QStringLiteral("SELECT saldo_pendiente FROM cuentas_por_pagar WHERE id_cxp = %1").arg(cxp)), 10000000 - 4760000);
            // Its detail again: what was returned shows, and is no longer owed.
            QTRY_VERIFY(!h.modal() && !h.fila(fila).texto(QStringLiteral("factura")).isEmpty());
            h.fila(fila).pulsar();
            QTRY_VERIFY(h.modal() && h.modal()->cuerpo()->objectName() == QStringLiteral("detalleCompra"));
            detalle = h.modal()->cuerpo();
            QCOMPARE(detalle->findChild<AppFilaDato *>(QStringLiteral("devuelto"))->valor(), QStringLiteral("- $ 47.600"));
            QCOMPARE(detalle->findChild<AppFilaDato *>(QStringLiteral("saldoPendiente"))->valor(), QStringLiteral("$ 52.400"));
            captura(h.ventana.get(), QStringLiteral("compras_detalle_devuelta.png"));
        }
        PantallaPrueba<DevolucionesCompraScreen> l(n_);
        QVERIFY(l.cargada());
        QTRY_COMPARE(l.kpi(QStringLiteral("kpiTotal")), QStringLiteral("1"));
        QCOMPARE(l.kpi(QStringLiteral("kpiPagina")), QStringLiteral("$ 47.600"));
        captura(l.ventana.get(), QStringLiteral("compras_devoluciones.png"));
    }

    // The same product entered on two lines of one purchase (choosing it again in the editor adds
    // a second line) is offered once in the return, with all that was bought of it: a total return
    // takes the five units back and leaves nothing owed.
    void devolucionDeProductoEnDosLineas()
    {
        const QJsonObject linea3{{"id_producto", producto_}, {"cantidad", 3}, {"costo_unitario", 11900}, {"aplica_iva", true}, {"iva_rate", 0.19}};
        const QJsonObject linea2{{"id_producto", producto_}, {"cantidad", 2}, {"costo_unitario", 23800}, {"aplica_iva", true}, {"iva_rate", 0.19}};
        const RespuestaHttp r = http_->post(QStringLiteral("/api/compras/registro"),
                                            {{"id_proveedor", proveedor_.value(QStringLiteral("id_proveedor"))},
                                             {"numero_factura", QStringLiteral("FC-%1").arg(++numero_)}, {"metodo_pago", "credito"},
                                             {"fecha_vencimiento", QDate::currentDate().addDays(3).toString(Qt::ISODate)},
                                             {"productos", QJsonArray{linea3, linea2}}},
                                            n_.access, claveNueva());
        QVERIFY2(r.status == 201, r.cuerpo.constData());
        const qint64 compra = r.json.value(QStringLiteral("id_compra")).toInteger();
        const qint64 cxp = contar(QStringLiteral("SELECT id_cxp FROM cuentas_por_pagar WHERE origen = 'compra' AND id_origen = %1").arg(compra));
        const double stock = contar(QStringLiteral("SELECT stock_actual FROM productos WHERE id_producto = %1").arg(producto_));

        PantallaPrueba<HistorialComprasScreen> h(n_);
        QVERIFY(h.cargada());
        const QString fila = QStringLiteral("compra_%1").arg(compra);
        QTRY_VERIFY(!h.fila(fila).texto(QStringLiteral("factura")).isEmpty());
        h.fila(fila).pulsar();
        QTRY_VERIFY(h.modal() && h.modal()->cuerpo()->objectName() == QStringLiteral("detalleCompra"));
        pulsar(h.modal()->findChild<AppButton *>(QStringLiteral("registrarDevolucion")));
        QTRY_VERIFY(h.dialogo<DevolucionCompraModal>() && !h.dialogo<DevolucionCompraModal>()->cargando());
        DevolucionCompraModal *d = h.dialogo<DevolucionCompraModal>();
        QCOMPARE(d->cantidad(producto_), 5.0);
        // 3 × 10.000 + 2 × 20.000 before IVA, 83.300 with it: the whole invoice.
        QCOMPARE(d->textoTotal(), QStringLiteral("$ 83.300"));
        QVERIFY(h.tras([&] { pulsar(d->botonRegistrar()); }));
        QCOMPARE(contar(QStringLiteral("SELECT stock_actual FROM productos WHERE id_producto = %1").arg(producto_)), qint64(stock - 5));
        QCOMPARE(contar(QStringLiteral("SELECT saldo_pendiente FROM cuentas_por_pagar WHERE id_cxp = %1").arg(cxp)), 0);
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT estado FROM compras WHERE id_compra = %1").arg(compra)).toString(),
                 QStringLiteral("anulada"));
    }

    // A payable's payment and a purchase return whose answers are lost: the dialog stays with the
    // error, and the same press again pays and returns once. (Last: the returns list above counts
    // the shared business's returns.)
    void pagoYDevolucionConRespuestaPerdida_data()
    {
        QTest::addColumn<QByteArray>("ruta");
        QTest::newRow("pago de cuenta por pagar") << QByteArray("/api/compras/pagar");
        QTest::newRow("devolución de compra") << QByteArray("/api/devoluciones-compra/crear");
    }
    void pagoYDevolucionConRespuestaPerdida()
    {
        QFETCH(QByteArray, ruta);
        const qint64 compra = compraACredito();
        const qint64 cxp = contar(QStringLiteral("SELECT id_cxp FROM cuentas_por_pagar WHERE origen = 'compra' AND id_origen = %1").arg(compra));
        RespuestaPerdida perdida(srv_->url(), ruta);
        if (ruta == "/api/compras/pagar") {
            PantallaPrueba<CuentasPorPagarScreen> s(n_);
            QVERIFY(s.cargada());
            const QString fila = QStringLiteral("cxp_%1").arg(cxp);
            QTRY_VERIFY(s.accion(fila, QStringLiteral("pagar")).habilitada());
            s.accion(fila, QStringLiteral("pagar")).pulsar();
            QTRY_VERIFY(s.dialogo<AbonoDialog>());
            AbonoDialog *d = s.dialogo<AbonoDialog>();
            escribir(d->campoMonto(), QStringLiteral("30000"));
            QTest::mouseClick(d->botonConfirmar(), Qt::LeftButton);
            QTRY_COMPARE(perdida.envios(), 1);
            QTRY_VERIFY(s.dialogo<AbonoDialog>() == d && !d->enviando());
            QCOMPARE(contar(QStringLiteral("SELECT saldo_pendiente FROM cuentas_por_pagar WHERE id_cxp = %1").arg(cxp)), 8900000);
            QSignalSpy pagado(s.p, &CuentasPorPagarScreen::pagoRegistrado);
            QTest::mouseClick(d->botonConfirmar(), Qt::LeftButton);
            QVERIFY(pagado.count() > 0 || pagado.wait(10000));
            QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM abonos_cxp WHERE id_cxp = %1").arg(cxp)), 1);
        } else {
            PantallaPrueba<HistorialComprasScreen> h(n_);
            QVERIFY(h.cargada());
            const QString fila = QStringLiteral("compra_%1").arg(compra);
            QTRY_VERIFY(!h.fila(fila).texto(QStringLiteral("factura")).isEmpty());
            h.fila(fila).pulsar();
            QTRY_VERIFY(h.modal() && h.modal()->cuerpo()->objectName() == QStringLiteral("detalleCompra"));
            pulsar(h.modal()->findChild<AppButton *>(QStringLiteral("registrarDevolucion")));
            QTRY_VERIFY(h.dialogo<DevolucionCompraModal>() && !h.dialogo<DevolucionCompraModal>()->cargando());
            DevolucionCompraModal *d = h.dialogo<DevolucionCompraModal>();
            d->controlador().setCantidad(producto_, 2);
            pulsar(d->botonRegistrar());
            QTRY_COMPARE(perdida.envios(), 1);
            QTRY_VERIFY(d->botonRegistrar()->isEnabled() && hayErrorDeConexion());
            QCOMPARE(h.dialogo<DevolucionCompraModal>(), d);
            QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM devoluciones_compra WHERE id_compra = %1").arg(compra)), 1);
            QVERIFY(h.tras([&] { pulsar(d->botonRegistrar()); }));
            QTRY_VERIFY(!h.dialogo<DevolucionCompraModal>());
            QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM devoluciones_compra WHERE id_compra = %1").arg(compra)), 1);
            QCOMPARE(contar(QStringLiteral("SELECT saldo_pendiente FROM cuentas_por_pagar WHERE id_cxp = %1").arg(cxp)), 11900000 - 2380000);
        }
        QVERIFY2(perdida.mismaClave(), qPrintable(perdida.detalle()));
    }
};

QTEST_MAIN(PruebaComprasPantallas)
#include "tst_compras_screens.moc"
