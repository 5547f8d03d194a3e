// Charging at the point of sale against the stand-in server in this process, with clicks and
// typing from "Procesar venta" to the registered sale: a cash sale with change and its receipt in
// the print dialog, a split payment, a credit sale with an initial payment whose receivable is then
// listed, a sale whose register shift was closed meanwhile, a sale the server refuses (the cart
// stays), a registration whose answer was lost and is sent again (the same key, one sale), a
// sale that needs the customer completed (dialog, save, read again, sent again), and cash received
// or a credit term the server would refuse, stopped in the dialog. What the server stored is read
// back from it.
#include "apoyo_suite.h"
#include "apoyo_documentos.h"
#include "apoyo_pos.h"
#include "facturacion_prueba.h"
#include "productos_prueba.h"
#include "servidor_simulado.h"
#include "ventas_prueba.h"

#include "services/config_service.h"
#include "theme/app_theme.h"
#include "services/venta_service.h"
#include "utils/constantes.h"
#include "utils/moneda.h"
#include "widgets/shared/app_button.h"
#include "widgets/ventas/desglose_pagos.h"
#include "widgets/ventas/confirmar_venta_dialog.h"
#include "utils/export/recibo_venta_pdf.h"
#include "widgets/ventas/registro_venta.h"

class TstVentasCobro : public SuitePantallas {
    Q_OBJECT
    int n_ = 0;

    NegocioPrueba negocio()
    {
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("cobro%1").arg(++n_));
        [&] { QVERIFY(n.idNegocio > 0); }();
        return n;
    }
    QString codigo() { return QStringLiteral("77060000%1").arg(++n_, 5, 10, QLatin1Char('0')); }

    // "Procesar venta" and the charge dialog it opens.
    ConfirmarVentaDialog *procesar(Pos &s)
    {
        pulsar(s.p->botonProcesar());
        return QTest::qWaitFor([&] { return s.cobro() != nullptr; }, 10000) ? s.cobro() : nullptr;
    }
    // Confirms and waits until the registration's answer has been handled.
    bool confirmar(Pos &s, ConfirmarVentaDialog *d)
    {
        QSignalSpy atendida(s.p->registro(), &RegistroVenta::atendida);
        pulsar(d->botonConfirmar());
        return atendida.wait(15000) || atendida.count() > 0;
    }
    // $ 60.000 in cash and $ 40.000 by card with its voucher "V-1234".
    static void dividirEfectivoYDatafono(ConfirmarVentaDialog *d)
    {
        DesglosePagos *dp = d->desglose();
        pulsar(dp->enlace(QStringLiteral("Dividir el pago")));
        escribir(dp->montoFila(0), QStringLiteral("60000"));
        escribir(dp->montoFila(1), QStringLiteral("40000"));
        dp->cambiarMetodo(1, formas_pago::kDatafono);
        escribir(dp->referenciaFila(1), QStringLiteral("V-1234"));
    }
    // The stored sale of the last registration the point of sale saw answered.
    struct VentaVista {
        std::optional<QJsonObject> venta;
        VentaVista(Pos &s)
        {
            QObject::connect(s.p->registro(), &RegistroVenta::atendida, s.p, [this](const ResultadoCobro &r) {
                if (r.venta)
                    venta = r.venta;
            });
        }
    };
    // The receipt of a sale as the server stored it, written as PDF and read back.
    static QString recibo(Pos &s, const QJsonObject &venta, const QString &nombre, ReciboVentaPdf::Cobro cobro = {})
    {
        const SesionActual &sesion = s.ambito->auth().state();
        return textoDelPdf(ReciboVentaPdf::documento(venta, sesion ? sesion->json : QJsonObject(), std::nullopt, cobro), nombre);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(iniciar(QStringLiteral("ventas_cobro")), qPrintable(fallo_));
    }
    void init()
    {
        constantes::fijarDireccionServidor(srv_->url());
        ConfigService::olvidarRetenciones();
    }
    void cleanupTestCase() { terminar(); }

    // Cash with change; the receipt reaches the print dialog under its job name.
    void ventaEnEfectivoConCambio()
    {
        const NegocioPrueba n = negocio();
        const QString cod = codigo();
        const qint64 id = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Cemento gris 50 kg"), 45500,
                                                                    {{"codigo_barras", cod}, {"stock_inicial", 5}}));
        QVERIFY(abrirCaja(*http_, n, 100000) > 0);
        Pos s(n);
        s.escanear(cod);
        RegistroPeticiones red;
        ConfirmarVentaDialog *d = procesar(s);
        QVERIFY(d);
        // From the preview on, "Procesar venta" is busy.
        QVERIFY(s.p->botonProcesar()->ocupado());
        QCOMPARE(d->resumen().last().second, QStringLiteral("$ 45.500"));
        escribir(d->recibido(), QStringLiteral("50000"));
        QCOMPARE(d->textoCambio(), QStringLiteral("$ 4.500"));
        captura(s.ventana.get(), QStringLiteral("cobro_efectivo.png"));

        VigiaImpresion impresion;
        VentaVista vista(s);
        QVERIFY(confirmar(s, d));
        QVERIFY(hayToast(QStringLiteral("Venta guardada correctamente · Total: $ 45.500"), OrvaneToast::Variante::success));
        QTRY_COMPARE_WITH_TIMEOUT(impresion.trabajo, QStringLiteral("Recibo VEN-000001"), 10000);
        QTRY_VERIFY(!s.p->botonProcesar()->ocupado());
        QVERIFY(s.carrito().isEmpty());
        QCOMPARE(red.contar(QStringLiteral("POST /api/ventas/registrar")), 1);

        const auto venta = srv_->db().fila(QStringLiteral("SELECT metodo_pago, tipo_venta, total, efectivo_recibido, cambio FROM ventas WHERE id_negocio = :n"),
                                           {{":n", n.idNegocio}});
        QVERIFY(venta);
        QCOMPARE(venta->value("metodo_pago").toString(), QStringLiteral("Efectivo"));
        QCOMPARE(venta->value("total").toInteger(), 4550000);
        QCOMPARE(venta->value("efectivo_recibido").toInteger(), 5000000);
        QCOMPARE(venta->value("cambio").toInteger(), 450000);
        QCOMPARE(productoEnServidor(*http_, n, id).value("stock_actual").toDouble(), 4.0);

        // The receipt of the stored sale: its lines, the cash received and the change, and rows
        // that add up to the total.
        QVERIFY(vista.venta);
        const QString txt = recibo(s, *vista.venta, QStringLiteral("recibo_venta_efectivo"),
                                   {.efectivoRecibido = Dinero::centavos(5000000), .cambio = Dinero::centavos(450000)});
        if (txt.isEmpty())
            QSKIP("pdftotext not available");
        for (const char *t : {"RECIBO DE VENTA", "VEN-000001", "Cemento gris 50 kg", "EFECTIVO", "Recibido", "Cambio"})
            QVERIFY2(contieneTexto(txt, t), t);
        QCOMPARE(importeImpreso(txt, QStringLiteral("TOTAL")), 45500);
        QCOMPARE(importeImpreso(txt, QStringLiteral("Cambio")), 4500);
        cuadraElTotal(txt, {QStringLiteral("Subtotal"), QStringLiteral("IVA (19%)")});
    }

    // Cash received below the cash part never leaves the dialog: the shortfall is said and nothing
    // is sent. A customer's ReteIVA leaves the total with cents, so typing the total as shown in
    // whole pesos is still short: the message shows the cents instead of "faltan $ 0". A peso more
    // goes through, and the server keeps the received cash and the change.
    void recibidoCortoNoSeEnvia()
    {
        const NegocioPrueba n = negocio();
        const QString cod = codigo();
        sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Cemento gris 50 kg"), 45500, {{"codigo_barras", cod}, {"stock_inicial", 5}}));
        sembrarCliente(*http_, n, QStringLiteral("900777999"), {{"nombre", "CONSTRUCTORA DEL RÍO SAS"}, {"retiene_iva", true}});
        QVERIFY(abrirCaja(*http_, n) > 0);
        Pos s(n);
        s.escanear(cod);
        s.elegirCliente(QStringLiteral("900777999"));
        ConfirmarVentaDialog *d = procesar(s);
        QVERIFY(d);
        const Dinero total = d->entrada().total;
        QVERIFY2(total.centavos() % 100 != 0, qPrintable(moneda::formatoMonedaDecimal(total.pesos())));
        const qint64 pesosEnteros = total.centavos() / 100;
        RegistroPeticiones red;

        escribir(d->recibido(), QStringLiteral("40000"));
        QCOMPARE(d->avisoRecibido(), QStringLiteral("El dinero recibido no alcanza: faltan %1 para cubrir el pago en efectivo de %2.")
                                         .arg(moneda::formatoMonedaDecimal((total - Dinero::pesos(40000)).pesos()),
                                              moneda::formatoMonedaDecimal(total.pesos())));
        escribir(d->recibido(), QString::number(pesosEnteros));
        const QString centavos = moneda::formatoMonedaDecimal((total - Dinero::pesos(pesosEnteros)).pesos());
        QVERIFY2(centavos.startsWith(QStringLiteral("$ 0,")), qPrintable(centavos));
        QVERIFY2(d->avisoRecibido().contains(QStringLiteral("faltan ") + centavos), qPrintable(d->avisoRecibido()));
        QVERIFY(!d->botonConfirmar()->isEnabled());
        captura(s.modal()->tarjeta(), QStringLiteral("cobro_recibido_centavos.png"));
        pulsar(d->botonConfirmar());
        QTest::qWait(100);
        QCOMPARE(red.contar(QStringLiteral("POST /api/ventas/registrar")), 0);
        QVERIFY(s.cobro());

        escribir(d->recibido(), QString::number(pesosEnteros + 1));
        QCOMPARE(d->avisoRecibido(), QString());
        QVERIFY(confirmar(s, d));
        QVERIFY(hayToastQue([](const QString &t) { return t.startsWith(QStringLiteral("Venta guardada correctamente")); }));
        QCOMPARE(red.contar(QStringLiteral("POST /api/ventas/registrar")), 1);
        const auto venta = srv_->db().fila(QStringLiteral("SELECT total, efectivo_recibido, cambio FROM ventas WHERE id_negocio = :n"), {{":n", n.idNegocio}});
        QVERIFY(venta);
        QCOMPARE(venta->value("total").toInteger(), total.centavos());
        QCOMPARE(venta->value("efectivo_recibido").toInteger(), (pesosEnteros + 1) * 100);
        QCOMPARE(venta->value("cambio").toInteger(), (pesosEnteros + 1) * 100 - total.centavos());
    }

    // The keyboard alone, from the first scan to the next customer's scan: a scan, a product picked
    // by name with Down and Enter (its line editor takes Enter), a customer picked with Down and
    // Enter for the credit sale, F2, the cash received (or the credit term) and Enter. After each
    // line the search text is selected, after the customer and after the sale the focus is in the
    // product search, where the next scan lands. With the register closed, F2 finds "Caja cerrada",
    // whose Enter opens "Abrir caja", whose base is typed and taken with Enter.
    void ventaSoloConTeclado_data()
    {
        QTest::addColumn<bool>("credito");
        QTest::addColumn<bool>("cajaAbierta");
        QTest::newRow("cash with change, register opened on the way") << false << false;
        QTest::newRow("credit with a customer") << true << true;
    }
    void ventaSoloConTeclado()
    {
        QFETCH(bool, credito);
        QFETCH(bool, cajaAbierta);
        const NegocioPrueba n = negocio();
        const QString cod = codigo();
        sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Cemento gris 50 kg"), 45500, {{"codigo_barras", cod}, {"stock_inicial", 20}}));
        sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Arena de río lavada"), 60000, {{"stock_inicial", 20}}));
        if (credito)
            QVERIFY(sembrarCliente(*http_, n, QStringLiteral("900888111"), {{"nombre", "FERRETERÍA LA ESQUINA SAS"}, {"cupo_credito", 900000}}) > 0);
        if (cajaAbierta)
            QVERIFY(abrirCaja(*http_, n, 100000) > 0);
        Pos s(n);
        QApplication::setActiveWindow(s.ventana.get());
        QVERIFY(QTest::qWaitForWindowActive(s.ventana.get()));
        const auto foco = [] { return QApplication::focusWidget(); };
        // The screen opens in the product search.
        QTRY_COMPARE(foco(), s.caja());
        const auto escanear = [&](int lineas) {
            QSignalSpy atendido(s.p, &VentasScreen::escaneoAtendido);
            QTest::keyClicks(foco(), cod);
            QTest::keyClick(foco(), Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(atendido.count() >= 1, 10000);
            QCOMPARE(s.carrito().size(), lineas);
        };
        escanear(1);
        QTest::keyClicks(foco(), QStringLiteral("Arena"));
        const auto &lista = VentasScreen::catalogoEn(*s.ambito);
        QTRY_VERIFY_WITH_TIMEOUT(lista.state().consulta.busqueda == QStringLiteral("Arena") && !lista.state().cargando
                                     && s.p->estadoCatalogo() == QStringLiteral("lista"),
                                 10000);
        QTest::keyClick(foco(), Qt::Key_Down);
        QTest::keyClick(foco(), Qt::Key_Return);
        QTRY_VERIFY(s.editor());
        QTRY_VERIFY(s.editor()->isAncestorOf(foco()));
        QTest::keyClick(foco(), Qt::Key_Return);
        QTRY_COMPARE(s.carrito().size(), 2);
        // Back in the search with its text selected: the next scan replaces it.
        QTRY_COMPARE(foco(), s.caja());
        QCOMPARE(s.caja()->selectedText(), QStringLiteral("Arena"));
        if (credito) {
            // Tab reaches the customer field; Down and Enter pick the match.
            for (int i = 0; i < 40 && foco() != s.p->campoCliente()->campo()->lineEdit(); ++i)
                QTest::keyClick(foco(), Qt::Key_Tab);
            QCOMPARE(foco(), s.p->campoCliente()->campo()->lineEdit());
            QSignalSpy resultados(s.p->campoCliente(), &ClienteSearchField::resultadosCambiados);
            QTest::keyClicks(foco(), QStringLiteral("900888111"));
            QVERIFY(resultados.wait(10000));
            QTest::keyClick(foco(), Qt::Key_Down);
            QTest::keyClick(foco(), Qt::Key_Return);
            QTRY_VERIFY(s.p->cliente().has_value());
            QTRY_COMPARE(foco(), s.caja());
        }
        if (!cajaAbierta) {
            QTest::keyClick(foco(), Qt::Key_F2);
            QTRY_VERIFY_WITH_TIMEOUT(modalAbierto(s.ventana.get(), QStringLiteral("Caja cerrada")), 10000);
            QTest::keyClick(foco(), Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(modalAbierto(s.ventana.get(), QStringLiteral("Abrir caja")), 10000);
            AppModal *abrir = modalAbierto(s.ventana.get(), QStringLiteral("Abrir caja"));
            QTRY_VERIFY(qobject_cast<QLineEdit *>(foco()) && abrir->isAncestorOf(foco()));
            QTest::keyClick(foco(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(foco(), QStringLiteral("100000"));
            QTest::keyClick(foco(), Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(s.ambito->caja().state().caja.has_value(), 10000);
            QTRY_VERIFY(!AppModal::superior(s.ventana.get()));
            QTRY_COMPARE(foco(), s.caja());
        }
        QTest::keyClick(foco(), Qt::Key_F2);
        QTRY_VERIFY_WITH_TIMEOUT(s.cobro(), 10000);
        ConfirmarVentaDialog *d = s.cobro();
        // It opens on the cash received.
        QTRY_COMPARE(foco(), d->recibido()->lineEdit());
        // Where "Confirmar venta" rests once the dialog has finished sliding in.
        QTest::qWait(400);
        const QPoint lugarConfirmar = d->botonConfirmar()->mapTo(s.ventana.get(), QPoint());
        if (credito) {
            for (int i = 0; i < 20 && foco() != d->pestana(formas_pago::kCredito); ++i)
                QTest::keyClick(foco(), Qt::Key_Backtab);
            QCOMPARE(foco(), d->pestana(formas_pago::kCredito));
            QTest::keyClick(foco(), Qt::Key_Space);
            QVERIFY(d->esCredito());
            for (int i = 0; i < 20 && foco() != d->plazo()->lineEdit(); ++i)
                QTest::keyClick(foco(), Qt::Key_Tab);
            QCOMPARE(foco(), d->plazo()->lineEdit());
            QTest::keyClicks(foco(), QStringLiteral("30"));
        } else {
            // A short amount on the way to the right one: the warning shows, the buttons stay.
            QTest::keyClicks(foco(), QStringLiteral("11"));
            QVERIFY(!d->avisoRecibido().isEmpty());
            QTest::keyClicks(foco(), QStringLiteral("0000"));
            QCOMPARE(d->textoCambio(), QStringLiteral("$ 4.500"));
        }
        QCoreApplication::processEvents();
        QCOMPARE(d->botonConfirmar()->mapTo(s.ventana.get(), QPoint()), lugarConfirmar);
        VigiaImpresion impresion;
        QSignalSpy atendida(s.p->registro(), &RegistroVenta::atendida);
        QTest::keyClick(foco(), Qt::Key_Return);
        QVERIFY(atendida.wait(15000) || atendida.count() > 0);
        QVERIFY(s.carrito().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!impresion.trabajo.isEmpty(), 10000);
        // The next customer: the focus is in the product search and the scan lands there (once the
        // print dialog has gone, the window is active again, as the window manager makes it).
        QTRY_COMPARE(s.ventana->focusWidget(), s.caja());
        QApplication::setActiveWindow(s.ventana.get());
        QTRY_COMPARE(foco(), s.caja());
        escanear(1);
        const auto venta = srv_->db().fila(QStringLiteral("SELECT tipo_venta, efectivo_recibido, cambio, id_cliente FROM ventas WHERE id_negocio = :n"),
                                           {{":n", n.idNegocio}});
        QVERIFY(venta);
        QCOMPARE(venta->value("tipo_venta").toString(), credito ? formas_pago::kCredito : formas_pago::kContado);
        QCOMPARE(venta->value("id_cliente").isNull(), !credito);
        if (!credito) {
            QCOMPARE(venta->value("efectivo_recibido").toInteger(), 11000000);
            QCOMPARE(venta->value("cambio").toInteger(), 450000);
        }
    }

    // Captures of the point of sale with its charge dialog open, at the two usual window sizes and
    // in both themes; the dialog fits the window, with its buttons inside it.
    void capturasDelCobro_data()
    {
        QTest::addColumn<QSize>("tam");
        QTest::addColumn<bool>("oscuro");
        for (const QSize t : {QSize(1200, 800), QSize(1920, 1080)})
            for (const bool o : {false, true})
                QTest::addRow("%dx%d %s", t.width(), t.height(), o ? "dark" : "light") << t << o;
    }
    void capturasDelCobro()
    {
        QFETCH(QSize, tam);
        QFETCH(bool, oscuro);
        aplicarTema(*qApp, oscuro, false);
        const NegocioPrueba n = negocio();
        const QString cod = codigo();
        sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Cemento gris 50 kg"), 45500, {{"codigo_barras", cod}, {"stock_inicial", 5}}));
        QVERIFY(abrirCaja(*http_, n, 100000) > 0);
        {
            Pos s(n, tam);
            s.escanear(cod);
            s.escanear(cod);
            const QString nombre = QStringLiteral("pos_%1x%2_%3").arg(tam.width()).arg(tam.height()).arg(oscuro ? "oscuro" : "claro");
            captura(s.ventana.get(), nombre + QStringLiteral(".png"));
            ConfirmarVentaDialog *d = procesar(s);
            QVERIFY(d);
            QTest::keyClicks(d->recibido()->lineEdit(), QStringLiteral("100000"));
            QCOMPARE(d->textoCambio(), QStringLiteral("$ 9.000"));
            const QRect boton(d->botonConfirmar()->mapTo(s.ventana.get(), QPoint()), d->botonConfirmar()->size());
            QVERIFY(s.ventana->rect().contains(boton));
            captura(s.ventana.get(), nombre + QStringLiteral("_cobro.png"));
        }
        aplicarTema(*qApp, false, false);
    }

    // A credit term longer than the server takes is said under "PLAZO (DÍAS)" and nothing is sent;
    // a term it takes is stored.
    void plazoDeCreditoFueraDeRango()
    {
        const NegocioPrueba n = negocio();
        const QString cod = codigo();
        sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Varilla corrugada 3/8"), 80000, {{"codigo_barras", cod}, {"stock_inicial", 10}}));
        QVERIFY(sembrarCliente(*http_, n, QStringLiteral("900777444"), {{"nombre", "OBRAS CIVILES DEL SUR SAS"}, {"cupo_credito", 500000}}) > 0);
        QVERIFY(abrirCaja(*http_, n) > 0);
        Pos s(n);
        s.escanear(cod);
        s.elegirCliente(QStringLiteral("900777444"));
        ConfirmarVentaDialog *d = procesar(s);
        QVERIFY(d);
        pulsar(d->pestana(formas_pago::kCredito));
        RegistroPeticiones red;
        escribir(d->plazo(), QStringLiteral("5000"));
        QCOMPARE(d->plazo()->error(), QStringLiteral("Los días de crédito deben estar entre 1 y 3650."));
        QVERIFY(!d->botonConfirmar()->isEnabled());
        pulsar(d->botonConfirmar());
        QTest::qWait(100);
        QCOMPARE(red.contar(QStringLiteral("POST /api/ventas/registrar")), 0);
        escribir(d->plazo(), QStringLiteral("90"));
        QCOMPARE(d->plazo()->error(), QString());
        QVERIFY(confirmar(s, d));
        QVERIFY(hayToastQue([](const QString &t) { return t.startsWith(QStringLiteral("Venta guardada correctamente")); }));
        const auto venta = srv_->db().fila(QStringLiteral("SELECT tipo_venta, dias_credito FROM ventas WHERE id_negocio = :n"), {{":n", n.idNegocio}});
        QVERIFY(venta);
        QCOMPARE(venta->value("tipo_venta").toString(), formas_pago::kCredito);
        QCOMPARE(venta->value("dias_credito").toInteger(), 90);
    }

    // A line picked from a search by name: once the sale is registered the box is empty, as the
    // catalogue it shows comes from the empty search.
    void buscadorVacioTrasLaVenta()
    {
        const NegocioPrueba n = negocio();
        sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Cemento blanco 25 kg"), 38000, {{"stock_inicial", 5}}));
        sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Arena lavada"), 12000, {{"stock_inicial", 5}}));
        QVERIFY(abrirCaja(*http_, n) > 0);
        Pos s(n);
        s.buscarEnCatalogo(QStringLiteral("cemento"));
        QVERIFY(s.pulsarEnCatalogo(QStringLiteral("Cemento blanco 25 kg")));
        QTRY_VERIFY(s.editor());
        QTest::keyClick(s.editor()->campoCantidad()->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(s.carrito().size(), 1);
        QCOMPARE(s.caja()->text(), QStringLiteral("cemento"));
        ConfirmarVentaDialog *d = procesar(s);
        QVERIFY(d);
        pulsar(d->filaImprimir());
        QVERIFY(confirmar(s, d));
        QVERIFY(hayToast(QStringLiteral("Venta guardada correctamente · Total: $ 38.000"), OrvaneToast::Variante::success));
        QCOMPARE(s.caja()->text(), QString());
        const auto &lista = VentasScreen::catalogoEn(*s.ambito);
        QTRY_VERIFY_WITH_TIMEOUT(lista.state().consulta.busqueda.isEmpty() && !lista.state().cargando, 10000);
        QTRY_COMPARE(s.p->listaCatalogo()->modelo()->rowCount(), 2);
    }

    // Cash and card in one sale; the card part carries its voucher.
    void pagoDividido()
    {
        const NegocioPrueba n = negocio();
        const QString cod = codigo();
        sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Taladro percutor 650 W"), 100000, {{"codigo_barras", cod}, {"stock_inicial", 2}}));
        QVERIFY(abrirCaja(*http_, n) > 0);
        Pos s(n);
        s.escanear(cod);
        ConfirmarVentaDialog *d = procesar(s);
        QVERIFY(d);
        dividirEfectivoYDatafono(d);
        escribir(d->recibido(), QStringLiteral("60000"));
        pulsar(d->filaImprimir());
        captura(s.ventana.get(), QStringLiteral("cobro_dividido.png"));
        QVERIFY(confirmar(s, d));
        QVERIFY(hayToast(QStringLiteral("Venta guardada correctamente · Total: $ 100.000"), OrvaneToast::Variante::success));
        QVERIFY(!dialogoImpresionAbierto());

        QCOMPARE(srv_->db().fila(QStringLiteral("SELECT metodo_pago FROM ventas WHERE id_negocio = :n"), {{":n", n.idNegocio}})->value("metodo_pago").toString(),
                 formas_pago::kMixto);
        const QJsonArray pagosJson = srv_->db().filas(
            QStringLiteral("SELECT p.metodo, p.monto, p.referencia FROM venta_pagos p JOIN ventas v ON v.id_venta = p.id_venta "
                           "WHERE v.id_negocio = :n ORDER BY p.posicion"),
            {{":n", n.idNegocio}});
        QList<QJsonObject> pagos;
        for (const QJsonValue &v : pagosJson)
            pagos << v.toObject();
        QCOMPARE(pagos.size(), 2);
        QCOMPARE(pagos[0].value("metodo").toString(), formas_pago::kEfectivo);
        QCOMPARE(pagos[0].value("monto").toInteger(), 6000000);
        QCOMPARE(pagos[1].value("metodo").toString(), formas_pago::kDatafono);
        QCOMPARE(pagos[1].value("referencia").toString(), QStringLiteral("V-1234"));
    }

    // On credit with an initial payment and a term: the receivable is listed with what is left.
    void creditoConAbonoInicial()
    {
        const NegocioPrueba n = negocio();
        const QString cod = codigo();
        sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Varilla corrugada 1/2"), 100000, {{"codigo_barras", cod}, {"stock_inicial", 10}}));
        const qint64 cliente = sembrarCliente(*http_, n, QStringLiteral("900777555"), {{"nombre", "CONSTRUCTORA LOS ANDES SAS"}, {"cupo_credito", 500000}});
        QVERIFY(cliente > 0);
        QVERIFY(abrirCaja(*http_, n) > 0);
        Pos s(n);
        s.escanear(cod);
        s.elegirCliente(QStringLiteral("900777555"));
        ConfirmarVentaDialog *d = procesar(s);
        QVERIFY(d);
        pulsar(d->pestana(formas_pago::kCredito));
        QCOMPARE(d->tipoVenta(), formas_pago::kCredito);
        pulsar(d->desglose()->enlace(QStringLiteral("Registrar abono inicial")));
        escribir(d->desglose()->montoFila(0), QStringLiteral("20000"));
        escribir(d->plazo(), QStringLiteral("45"));
        pulsar(d->filaImprimir());
        captura(s.ventana.get(), QStringLiteral("cobro_credito.png"));
        QVERIFY(confirmar(s, d));
        QVERIFY(hayToast(QStringLiteral("Venta guardada correctamente · Total: $ 100.000"), OrvaneToast::Variante::success));

        const std::optional<QJsonArray> cxc = esperar(VentaService::fetchCuentasPorCobrar(n.idNegocio));
        QVERIFY(cxc);
        QCOMPARE(cxc->size(), 1);
        const QJsonObject cuenta = cxc->first().toObject();
        QCOMPARE(cuenta.value("id_cliente").toInteger(), cliente);
        QCOMPARE(cuenta.value("saldo_pendiente").toDouble(), 80000.0);
        const auto venta = srv_->db().fila(QStringLiteral("SELECT tipo_venta, metodo_pago, dias_credito FROM ventas WHERE id_negocio = :n"),
                                           {{":n", n.idNegocio}});
        QCOMPARE(venta->value("tipo_venta").toString(), formas_pago::kCredito);
        QCOMPARE(venta->value("metodo_pago").toString(), formas_pago::kCredito);
        QCOMPARE(venta->value("dias_credito").toInteger(), 45);
    }

    // The shift was closed elsewhere after the screen read it: the server refuses the sale, the
    // register state is read again and "Caja cerrada" is offered; the cart stays.
    void sinTurnoAbierto()
    {
        const NegocioPrueba n = negocio();
        const QString cod = codigo();
        sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Pintura blanca galón"), 65000, {{"codigo_barras", cod}, {"stock_inicial", 3}}));
        const qint64 turno = abrirCaja(*http_, n);
        QVERIFY(turno > 0);
        Pos s(n);
        QVERIFY(s.ambito->caja().state().caja);
        s.escanear(cod);
        QCOMPARE(http_->post(QStringLiteral("/api/caja/%1/cerrar").arg(turno), {{"saldo_contado", 0}}, n.access).status, 200);
        ConfirmarVentaDialog *d = procesar(s);
        QVERIFY(d);
        pulsar(d->filaImprimir());
        QVERIFY(confirmar(s, d));
        QTRY_VERIFY(s.modal() && s.modal()->titulo() == QStringLiteral("Caja cerrada"));
        QVERIFY(!s.ambito->caja().state().caja);
        QCOMPARE(s.carrito().size(), 1);
        QVERIFY(!s.p->botonProcesar()->ocupado());
        QCOMPARE(srv_->db().fila(QStringLiteral("SELECT COUNT(*) AS n FROM ventas WHERE id_negocio = :n"), {{":n", n.idNegocio}})->value("n").toInteger(), 0);
    }

    // The stock ran out after the product went into the cart: the server refuses the sale with
    // its reason, nothing is written, the cart and its customer stay for the cashier to correct.
    void ventaRechazadaConservaElCarrito()
    {
        const NegocioPrueba n = negocio();
        const QString cod = codigo();
        const qint64 id = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Cemento blanco 25 kg"), 30000,
                                                                    {{"codigo_barras", cod}, {"stock_inicial", 1}}));
        QVERIFY(abrirCaja(*http_, n) > 0);
        Pos s(n);
        s.escanear(cod);
        // Meanwhile another register sells the last unit.
        QCOMPARE(registrarVenta(*http_, n, cuerpoVenta(n, {lineaProducto(id, 1, 30000)})).status, 201);
        ConfirmarVentaDialog *d = procesar(s);
        QVERIFY(d);
        pulsar(d->filaImprimir());
        QVERIFY(confirmar(s, d));
        QTRY_VERIFY2(!toasts().filter(QStringLiteral("Stock insuficiente de «Cemento blanco 25 kg»")).isEmpty(),
                     qPrintable(toasts().join(" | ")));
        captura(s.ventana.get(), QStringLiteral("cobro_rechazado.png"));
        QCOMPARE(s.carrito().size(), 1);
        QVERIFY(!s.p->botonProcesar()->ocupado());
        QCOMPARE(srv_->db().fila(QStringLiteral("SELECT COUNT(*) AS n FROM ventas WHERE id_negocio = :n"), {{":n", n.idNegocio}})->value("n").toInteger(), 1);
        QCOMPARE(productoEnServidor(*http_, n, id).value("stock_actual").toDouble(), 0.0);
    }

    // The server registers the sale but its answer never reaches the register (a gateway gives
    // up): "Sin respuesta del servidor" says the sale may be registered. "Reintentar" sends the same
    // sale with the same key (its answer lost too); closed, the cart stays, and charging the same
    // cart again still goes with that key, so the server answers with the sale it has: one sale,
    // one stock exit, one cash entry.
    void reintentoConLaMismaClave()
    {
        const NegocioPrueba n = negocio();
        const QString cod = codigo();
        const qint64 id = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Malla electrosoldada"), 80000,
                                                                    {{"codigo_barras", cod}, {"stock_inicial", 5}}));
        QVERIFY(abrirCaja(*http_, n) > 0);
        // Between the register and the server, a gateway that loses the first two registrations' answers.
        int perdidas = 2;
        ServidorSimulado pasarela;
        ClienteHttp directo(srv_->url());
        pasarela.responder([&](const PeticionSimulada &p) {
            QList<QPair<QByteArray, QByteArray>> cab;
            for (const auto &c : p.cabeceras)
                if (c.first == "authorization" || c.first == "content-type" || c.first == "idempotency-key")
                    cab.append(c);
            const RespuestaHttp r = directo.crudo(p.metodo, QString::fromLatin1(p.ruta), p.cuerpo, cab);
            if (p.metodo == "POST" && p.ruta == "/api/ventas/registrar" && perdidas > 0) {
                --perdidas;
                return RespuestaSimulada{504, "<html>Gateway Time-out</html>", "text/html"};
            }
            return RespuestaSimulada{r.status, r.cuerpo, r.contentType};
        });
        constantes::fijarDireccionServidor(pasarela.url());
        Pos s(n);
        s.escanear(cod);
        RegistroPeticiones red;
        const auto sinRespuesta = [&] { return modalAbierto(s.ventana.get(), QStringLiteral("Sin respuesta del servidor")); };
        ConfirmarVentaDialog *d = procesar(s);
        QVERIFY(d);
        escribir(d->recibido(), QStringLiteral("100000"));
        pulsar(d->filaImprimir());
        pulsar(d->botonConfirmar());
        QTRY_VERIFY_WITH_TIMEOUT(sinRespuesta(), 15000);
        QCOMPARE(sinRespuesta()->findChild<QLabel *>(QStringLiteral("detalleSinRespuesta"))->text(),
                 QStringLiteral("Error de conexión con el servidor: la respuesta del servidor no es válida (HTTP 504)"));
        QVERIFY(s.p->botonProcesar()->ocupado());
        captura(s.ventana.get(), QStringLiteral("cobro_sin_respuesta.png"));
        pulsar(sinRespuesta()->findChild<AppButton *>(QStringLiteral("reintentarVenta")));
        QTRY_COMPARE_WITH_TIMEOUT(red.contar(QStringLiteral("POST /api/ventas/registrar")), 2, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(sinRespuesta(), 15000);
        pulsar(sinRespuesta()->findChild<AppButton *>(QStringLiteral("cerrarSinRespuesta")));
        QTRY_VERIFY(!s.p->botonProcesar()->ocupado());
        QCOMPARE(s.carrito().size(), 1);

        // The same charge again.
        d = procesar(s);
        QVERIFY(d);
        escribir(d->recibido(), QStringLiteral("100000"));
        pulsar(d->filaImprimir());
        QVERIFY(confirmar(s, d));
        QTRY_VERIFY(hayToast(QStringLiteral("Venta guardada correctamente · Total: $ 80.000"), OrvaneToast::Variante::success));
        QVERIFY(s.carrito().isEmpty());
        const QStringList claves = red.claves(QStringLiteral("POST /api/ventas/registrar"));
        QCOMPARE(claves.size(), 3);
        QVERIFY(!claves.first().isEmpty());
        QCOMPARE(claves.at(1), claves.at(0));
        QCOMPARE(claves.at(2), claves.at(0));
        const auto contar = [&](const QString &sql) {
            return srv_->db().fila(sql, {{":n", n.idNegocio}})->value("n").toInteger();
        };
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) AS n FROM ventas WHERE id_negocio = :n")), 1);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) AS n FROM caja_movimientos WHERE id_negocio = :n AND concepto LIKE 'Venta %'")), 1);
        QCOMPARE(productoEnServidor(*http_, n, id).value("stock_actual").toDouble(), 4.0);
    }

    // An electronic invoice for a customer without an e-mail: the warning, the customer dialog,
    // the save, the customer read again and the sale sent again; the receipt is the invoice.
    void clienteQueDebeCompletarse()
    {
        const NegocioPrueba n = negocio();
        const QString fallo = activarFacturacion(*http_, n, {{QStringLiteral("fe_email"), QStringLiteral("fe@cobro.co")},
                                                             {QStringLiteral("fe_client_id"), QStringLiteral("cliente-cobro")},
                                                             {QStringLiteral("fe_client_secret"), QStringLiteral("Secreto-Cobro-91")},
                                                             {QStringLiteral("fe_password"), QStringLiteral("Clave-Cobro-77")}});
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        const QString cod = codigo();
        sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Lámina de drywall"), 38000, {{"codigo_barras", cod}, {"stock_inicial", 10}}));
        sembrarCliente(*http_, n, QStringLiteral("1020304050"), {{"nombre", "LUISA GÓMEZ"}, {"tipo_persona", "natural"}, {"email", ""}});
        QVERIFY(abrirCaja(*http_, n) > 0);
        Pos s(n);
        s.escanear(cod);
        s.elegirCliente(QStringLiteral("1020304050"));
        QTRY_VERIFY(s.p->facturacionDisponible());
        RegistroPeticiones red;
        ConfirmarVentaDialog *d = procesar(s);
        QVERIFY(d);
        QVERIFY(d->cobro().facturarElectronicamente);
        QSignalSpy atendida(s.p->registro(), &RegistroVenta::atendida);
        VigiaImpresion impresion;
        VentaVista vista(s);
        pulsar(d->botonConfirmar());
        QTRY_VERIFY_WITH_TIMEOUT(s.modal() && s.modal()->titulo() == QStringLiteral("Editar cliente") && !s.modal()->cerrando(), 15000);
        QVERIFY(hayToast(QStringLiteral("Faltan datos del cliente para facturar electrónicamente: correo electrónico."), OrvaneToast::Variante::warning));
        QCOMPARE(s.carrito().size(), 1);
        captura(s.ventana.get(), QStringLiteral("cobro_cliente_incompleto.png"));
        escribir(s.modal()->findChild<AppTextField *>(QStringLiteral("email")), QStringLiteral("luisa@ejemplo.co"));
        pulsar(s.modal()->findChild<AppButton *>(QStringLiteral("guardarCliente")));
        QTRY_COMPARE_WITH_TIMEOUT(atendida.count(), 2, 15000);
        QVERIFY(hayToast(QStringLiteral("Venta guardada correctamente · Total: $ 38.000"), OrvaneToast::Variante::success));
        QCOMPARE(red.contar(QStringLiteral("POST /api/ventas/registrar")), 2);
        QTRY_COMPARE_WITH_TIMEOUT(impresion.trabajo, QStringLiteral("Recibo VEN-000001"), 10000);
        const auto venta = srv_->db().fila(QStringLiteral("SELECT estado_dian, tipo_documento_dian FROM ventas WHERE id_negocio = :n"),
                                           {{":n", n.idNegocio}});
        QCOMPARE(venta->value("estado_dian").toString(), QStringLiteral("emitida"));
        QCOMPARE(venta->value("tipo_documento_dian").toString(), QStringLiteral("factura"));

        // The printed invoice carries the customer and the DIAN validation with its code.
        QVERIFY(vista.venta);
        const QString txt = recibo(s, *vista.venta, QStringLiteral("recibo_venta_factura"));
        if (txt.isEmpty())
            QSKIP("pdftotext not available");
        for (const char *t : {"FACTURA ELECTRÓNICA DE VENTA", "LUISA GÓMEZ", "1020304050", "Lámina de drywall", "VALIDACIÓN DIAN", "CUFE"})
            QVERIFY2(contieneTexto(txt, t), t);
        cuadraElTotal(txt, {QStringLiteral("Subtotal"), QStringLiteral("IVA (19%)")});
    }

    // The charge dialog over the point of sale (a split payment with a card voucher), at both
    // sizes, in both themes and with the large text, for review.
    void capturas()
    {
        const NegocioPrueba n = negocio();
        const QString cod = codigo();
        sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Taladro percutor 650 W"), 100000, {{"codigo_barras", cod}, {"stock_inicial", 50}}));
        QVERIFY(abrirCaja(*http_, n) > 0);
        for (const bool oscuro : {false, true})
            for (const QSize tam : {QSize(1200, 800), QSize(1920, 1080)})
                for (const qreal escala : {1.0, 1.15}) {
                    AppTheme::fijarEscalaTexto(escala);
                    aplicarTema(*qApp, oscuro, false);
                    Pos s(n, tam);
                    s.escanear(cod);
                    ConfirmarVentaDialog *d = procesar(s);
                    QVERIFY(d);
                    dividirEfectivoYDatafono(d);
                    escribir(d->recibido(), QStringLiteral("70000"));
                    captura(s.ventana.get(), QStringLiteral("cobro_%1_%2x%3%4.png")
                                                 .arg(oscuro ? QStringLiteral("oscuro") : QStringLiteral("claro"))
                                                 .arg(tam.width())
                                                 .arg(tam.height())
                                                 .arg(escala > 1 ? QStringLiteral("_grande") : QString()));
                }
        AppTheme::fijarEscalaTexto(1.0);
        aplicarTema(*qApp, false, false);
    }
};

QTEST_MAIN(TstVentasCobro)
#include "tst_ventas_cobro.moc"
