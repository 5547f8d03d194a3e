// The credit-note and debit-note dialogs. What a note is worth before it is sent (items merged per
// product, what earlier notes left, the withholding share, es-CO quantities, the success text);
// then, opened from the sale detail of the sales history against the real server: a total
// annulment of a cash sale, partial notes within what is left and one refused beyond it, a credit
// sale partly paid and annulled with the refund choice, debit notes collected in cash and left on
// the receivable, an answer lost on the way (the retry is the same note), a cashier without an
// open shift. Against a scripted server: the two modes and the steppers, the debit tariffs, a
// failed read of earlier notes, and pictures for review.
#include "apoyo_suite.h"
#include "apoyo_pantallas.h"
#include "apoyo_ventas.h"
#include "servidor_simulado.h"

#include "screens/historial_ventas_screen.h"
#include "screens/notas_screen.h"
#include "utils/constantes.h"
#include "utils/moneda.h"
#include "models/nota_credito_neto.h"
#include "utils/tarifa_impuesto.h"
#include "widgets/dialogos/nota_comun.h"
#include "widgets/dialogos/nota_credito_modal.h"
#include "widgets/dialogos/nota_debito_modal.h"
#include "widgets/shared/app_aviso.h"
#include "widgets/shared/app_fila_dato.h"
#include "widgets/shared/app_opcion_radio.h"

#include <QJsonArray>
#include <QLabel>
#include <QScrollArea>

namespace {
using nota_credito::ItemAcreditable;

DocumentoVenta ventaDe(const QJsonArray &detalles, const QJsonObject &extra = {})
{
    QJsonObject o{{"id_venta", 7}, {"codigo_comercial", "FV-000007"}, {"detalles", detalles}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return DocumentoVenta::fromJson(o);
}

struct Historial : PantallaPrueba<HistorialVentasScreen> {
    explicit Historial(const NegocioPrueba &n) : PantallaPrueba<HistorialVentasScreen>(n) { QVERIFY(cargada()); }
    FilaTabla venta(const QJsonObject &v) const { return fila(QStringLiteral("venta_%1").arg(v.value("id_venta").toInteger())); }
    // Opens the sale's detail, then the note dialog through its button ("anularVenta", "notaDebito").
    template<class D>
    D *abrirNota(const QJsonObject &v, const QString &boton)
    {
        const FilaTabla f = venta(v);
        if (!f)
            return nullptr;
        f.pulsar();
        if (!QTest::qWaitFor([&] { return modal() != nullptr; }))
            return nullptr;
        auto *b = modal()->findChild<AppButton *>(boton);
        if (!b)
            return nullptr;
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        D *d = nullptr;
        const bool abierto = QTest::qWaitFor([&] {
            d = dialogo<D>();
            return d && !modal()->cerrando();
        });
        return abierto ? d : nullptr;
    }
    QString valorFila(const QString &nombre) const
    {
        auto *f = modal() ? modal()->findChild<AppFilaDato *>(nombre) : nullptr;
        return f && f->isVisible() ? f->valor() : QStringLiteral("<none>");
    }
    QString etiqueta(QWidget *raiz, const QString &nombre) const
    {
        auto *l = raiz->findChild<QLabel *>(nombre);
        return l && l->isVisible() ? l->text() : QStringLiteral("<none>");
    }
};

// A click on a control of a dialog once it can be reached: the dialog grows to its content after
// its loads, and until then a control below may still lie outside its scrolling body (a click
// there would land outside the dialog and close it).
void tocar(QWidget *w)
{
    QVERIFY(w);
    auto *area = [w]() -> QScrollArea * {
        for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
            if (auto *a = qobject_cast<QScrollArea *>(p))
                return a;
        return nullptr;
    }();
    QTRY_VERIFY([&] {
        if (!w->isVisible())
            return false;
        if (area)
            area->ensureWidgetVisible(w);
        return w->visibleRegion().contains(w->rect().center());
    }());
    pulsar(w);
}

// A scripted server for the dialogs' reads: the concepts (a failure while `*fallanMotivos` is set),
// and what earlier notes credited (`acreditado`, the answer's body) or a failure while `*falla` is set.
void guionNotas(ServidorSimulado &guion, QByteArray acreditado, const bool *falla = nullptr, const bool *fallanMotivos = nullptr)
{
    guion.responder([acreditado, falla, fallanMotivos](const PeticionSimulada &p) {
        RespuestaSimulada r;
        if (p.ruta.endsWith("/motivos") && fallanMotivos && *fallanMotivos)
            r = {503, R"({"error": "servicio no disponible"})"};
        else if (p.ruta.endsWith("/motivos"))
            r.cuerpo = R"({"motivos": [{"codigo": "1", "nombre": "Devolución parcial de los bienes y/o no aceptación parcial del servicio"},
                                       {"codigo": "2", "nombre": "Anulación de factura electrónica"}, {"codigo": "4", "nombre": "Otros"}]})";
        else if (falla && *falla)
            r = {500, R"({"error": "fallo interno"})"};
        else
            r.cuerpo = acreditado;
        return r;
    });
    constantes::fijarDireccionServidor(guion.url());
}

// Opens dialog D on `venta` over `ventana` and waits for it to be shown.
template<class D>
D *abrirSobre(QWidget &ventana, AmbitoRaiz &ambito, const DocumentoVenta &venta)
{
    D::show(&ventana, ambito, 4, venta);
    D *d = nullptr;
    const bool abierto = QTest::qWaitFor([&] {
        AppModal *m = AppModal::superior(&ventana);
        d = m ? qobject_cast<D *>(m->cuerpo()) : nullptr;
        return d != nullptr;
    });
    return abierto ? d : nullptr;
}

// The row of an item in an open credit-note dialog.
QWidget *filaItem(NotaCreditoModal *d, qint64 clave)
{
    return d->findChild<QWidget *>(QStringLiteral("item_%1").arg(clave));
}
}

class TstNotasDialogos : public SuitePantallas {
    Q_OBJECT
    TiendaPrueba t_;

    double enCaja() const
    {
        return http_->get(QStringLiteral("/api/caja/%1/actual").arg(t_.n.idNegocio), t_.n.access)
            .json.value("caja").toObject().value("saldo_esperado_actual").toDouble();
    }
    double stock() const
    {
        return srv_->db().valor(QStringLiteral("SELECT stock_actual FROM productos WHERE id_producto = :p"), {{":p", t_.producto}}).toDouble();
    }
    qint64 contar(const QString &sql) const { return srv_->db().valor(sql).toLongLong(); }
    qint64 notasDe(const char *tabla, const QJsonObject &venta) const
    {
        return contar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id_venta = %2").arg(QLatin1String(tabla)).arg(venta.value("id_venta").toInteger()));
    }
    QJsonObject ventaGuardada(const QJsonObject &v) const
    {
        const RespuestaHttp r = http_->get(QStringLiteral("/api/ventas/historial/%1?page=1&per_page=200").arg(t_.n.idNegocio), t_.n.access);
        for (const QJsonValue &x : r.json.value("items").toArray())
            if (x.toObject().value("id_venta") == v.value("id_venta"))
                return x.toObject();
        return {};
    }
    // A credit sale of `unidades` to the customer, of which `abonado` was paid afterwards.
    QJsonObject ventaACredito(int unidades, double abonado) const
    {
        const QJsonObject v = t_.vender(unidades, {.conCliente = true, .extra = {{"tipo_venta", "Crédito"}}});
        if (abonado > 0) {
            const qint64 cxc = contar(QStringLiteral("SELECT id_cxc FROM cuentas_por_cobrar WHERE id_venta = %1").arg(v.value("id_venta").toInteger()));
            const RespuestaHttp r = http_->post(QStringLiteral("/api/ventas/cobrar"), {{"id_cxc", cxc}, {"monto", abonado}, {"metodo_pago", "Efectivo"}},
                                                t_.n.access);
            if (r.status != 200)
                qWarning() << "payment refused" << r.status << r.cuerpo;
        }
        return v;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(iniciar(QStringLiteral("notas_dialogos")), qPrintable(fallo_));
        t_ = TiendaPrueba::abrir(*srv_, *http_, QStringLiteral("notasdlg"));
    }

    void init()
    {
        constantes::fijarDireccionServidor(srv_->url());
        Espera::modoManual(false);
    }

    void cleanupTestCase() { terminar(); }

    // ---- what a note is worth -------------------------------------------------------------------

    // The items a note can return: the lines of one product (packaged and retail) or one service
    // merged, less what earlier notes credited (ids as text or as numbers), within the tolerance;
    // a product and a service of the same id are two items; a line without its id is left out.
    void itemsAcreditables_data()
    {
        QTest::addColumn<QJsonArray>("detalles");
        QTest::addColumn<QJsonObject>("notas");
        QTest::addColumn<QStringList>("esperado");   // "clave:vendido:disponible:valor"
        const QJsonObject empaque{{"tipo_item", "producto"}, {"id_producto", 15}, {"nombre", "Tubo PVC"}, {"cantidad", 3}, {"subtotal", 30000}};
        const QJsonObject menudeo{{"tipo_item", "producto"}, {"id_producto", 15}, {"nombre", "Tubo PVC"}, {"cantidad", 0.25}, {"subtotal", 2500}};
        const QJsonObject servicio{{"tipo_item", "servicio"}, {"id_servicio", 15}, {"nombre", "Instalación"}, {"cantidad", 1}, {"subtotal", 50000}};
        QTest::newRow("empaque y menudeo, un ítem") << QJsonArray{empaque, menudeo} << QJsonObject{}
                                                   << QStringList{"15:3.25:3.25:32500"};
        QTest::newRow("lo acreditado, con clave de texto") << QJsonArray{empaque, menudeo} << QJsonObject{{"acreditado_por_producto", QJsonObject{{"15", 2}}}}
                                                          << QStringList{"15:3.25:1.25:32500"};
        QTest::newRow("producto y servicio del mismo id") << QJsonArray{empaque, servicio}
                                                         << QJsonObject{{"acreditado_por_servicio", QJsonObject{{"15", 0.5}}}}
                                                         << QStringList{"15:3:3:30000", "-15:1:0.5:50000"};
        QTest::newRow("resto bajo la tolerancia") << QJsonArray{empaque} << QJsonObject{{"acreditado_por_producto", QJsonObject{{"15", 2.9999995}}}}
                                                 << QStringList{};
        QTest::newRow("servicio sin tipo, sin id, y precio sin subtotal")
            << QJsonArray{QJsonObject{{"id_servicio", 4}, {"nombre", "Flete"}, {"cantidad", 2}, {"precio_unitario", 10000}},
                          QJsonObject{{"tipo_item", "producto"}, {"nombre", "Sin id"}, {"cantidad", 1}, {"subtotal", 1000}}}
            << QJsonObject{} << QStringList{"-4:2:2:20000"};
    }
    void itemsAcreditables()
    {
        QFETCH(QJsonArray, detalles);
        QFETCH(QJsonObject, notas);
        QFETCH(QStringList, esperado);
        QStringList vistos;
        for (const ItemAcreditable &i : nota_credito::itemsAcreditables(ventaDe(detalles), NotasDeVenta::fromJson(notas)))
            vistos << QStringLiteral("%1:%2:%3:%4").arg(i.clave()).arg(i.vendido).arg(i.disponible).arg(i.valor.pesos());
        QCOMPARE(vistos, esperado);
    }

    // The withholdings a note carries: its share of the sale's line amounts, at most the whole.
    void retenciones_data()
    {
        QTest::addColumn<QJsonObject>("retenciones");
        QTest::addColumn<QList<double>>("subtotales");
        QTest::addColumn<double>("nota");
        QTest::addColumn<double>("esperado");
        QTest::newRow("un cuarto") << QJsonObject{{"valor_retencion", 25000}, {"valor_reteica", 4140}} << QList<double>{600000, 400000} << 250000.0
                                   << 7285.0;
        QTest::newRow("un tercio, a centavos") << QJsonObject{{"valor_retencion", 10000}} << QList<double>{30000} << 10000.0 << 3333.33;
        QTest::newRow("más que la venta") << QJsonObject{{"valor_reteiva", 5000}} << QList<double>{30000} << 40000.0 << 5000.0;
        QTest::newRow("sin retenciones") << QJsonObject{} << QList<double>{30000} << 10000.0 << 0.0;
        QTest::newRow("sin valor") << QJsonObject{{"valor_retencion", 10000}} << QList<double>{30000} << 0.0 << 0.0;
    }
    void retenciones()
    {
        QFETCH(QJsonObject, retenciones);
        QFETCH(QList<double>, subtotales);
        QFETCH(double, nota);
        QFETCH(double, esperado);
        QJsonArray detalles;
        for (const double s : subtotales)
            detalles.append(QJsonObject{{"id_producto", 1}, {"cantidad", 1}, {"subtotal", s}});
        const Dinero r = nota_credito::retencionesDeLaNota(ventaDe(detalles, retenciones), *Dinero::desdePesos(nota));
        QCOMPARE(r, *Dinero::desdePesos(esperado));
    }

    // Quantities of a debit note read es-CO: the point groups thousands, the comma marks decimals.
    void cantidadDebito_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("esperado");
        QTest::newRow("mil") << "1.000" << 1000.0;
        QTest::newRow("decimal con coma") << "1,5" << 1.5;
        QTest::newRow("entero") << "3" << 3.0;
        QTest::newRow("letras") << "abc" << 0.0;
        QTest::newRow("vacía") << "" << 0.0;
    }
    void cantidadDebito()
    {
        QFETCH(QString, texto);
        QFETCH(double, esperado);
        QCOMPARE(NotaDebitoModal::cantidadDe(texto), esperado);
    }

    // The toast of a registered note: the server's text or the default, then how its electronic
    // document went (a queued one says so; a debit note adds the provider's message).
    void textoRegistrada_data()
    {
        QTest::addColumn<QJsonObject>("respuesta");
        QTest::addColumn<bool>("debito");
        QTest::addColumn<QString>("esperado");
        const QJsonObject emitida{{"estado_dian", "emitida"}, {"mensaje", "Documento validado por la DIAN"}};
        const QJsonObject enCola{{"estado_dian", "pendiente"}, {"mensaje", "Sin respuesta del proveedor"}};
        QTest::newRow("crédito, sin documento") << QJsonObject{{"success", true}} << false << "Nota crédito registrada";
        QTest::newRow("crédito, en cola") << QJsonObject{{"success", true}, {"facturacion_electronica", enCola}} << false
                                          << "Nota crédito registrada · En cola para transmitir a la DIAN";
        QTest::newRow("crédito, emitida") << QJsonObject{{"success", true}, {"facturacion_electronica", emitida}} << false << "Nota crédito registrada";
        QTest::newRow("débito, texto del servidor, emitida")
            << QJsonObject{{"success", true}, {"mensaje", "Nota débito ND-000004 registrada"}, {"facturacion_electronica", emitida}} << true
            << "Nota débito ND-000004 registrada · Documento validado por la DIAN";
        QTest::newRow("débito, en cola") << QJsonObject{{"success", true}, {"facturacion_electronica", enCola}} << true
                                         << "Nota débito registrada · En cola para transmitir a la DIAN";
    }
    void textoRegistrada()
    {
        QFETCH(QJsonObject, respuesta);
        QFETCH(bool, debito);
        QFETCH(QString, esperado);
        QCOMPARE(nota_comun::textoRegistrada(ResultadoServicio(respuesta), debito ? QStringLiteral("Nota débito registrada") : QStringLiteral("Nota crédito registrada"),
                                             debito),
                 esperado);
    }

    // ---- against the real server ----------------------------------------------------------------

    // "Anular todo" on a cash sale: every unit offered and chosen, concept "2"; the note brings
    // the stock back, takes the cash out of the shift and leaves the sale "Anulada", whose detail
    // then offers no more notes; the note is in the credit-note list.
    void anulacionTotalEnEfectivo()
    {
        const QJsonObject v = t_.vender(3);
        const double stockAntes = stock(), cajaAntes = enCaja();
        Historial s(t_.n);
        auto *d = s.abrirNota<NotaCreditoModal>(v, QStringLiteral("anularVenta"));
        QVERIFY(d);
        QTRY_COMPARE(d->fase(), NotaCreditoModal::Fase::lista);
        QCOMPARE(s.modal()->titulo(), QStringLiteral("Anular venta"));
        QVERIFY(d->total());
        QCOMPARE(d->motivo(), QStringLiteral("2"));
        QCOMPARE(s.etiqueta(filaItem(d, t_.producto), QStringLiteral("cantidadTotal")), QStringLiteral("x3"));
        QCOMPARE(s.etiqueta(filaItem(d, t_.producto), QStringLiteral("disponible")), QStringLiteral("Disponible: 3 · $ 714.000"));
        QCOMPARE(s.valorFila(QStringLiteral("totalDevolver")), QStringLiteral("$ 714.000"));
        QCOMPARE(s.valorFila(QStringLiteral("retencionesNota")), QStringLiteral("<none>"));
        QVERIFY(!d->findChild<QWidget *>(QStringLiteral("reembolsoAbonos")));
        QCOMPARE(d->findChild<AppAviso *>(QStringLiteral("avisoDian"))->texto(),
                 QStringLiteral("La factura no fue emitida electrónicamente: la nota se registra como documento interno (sin transmisión a la DIAN)."));
        captura(s.ventana.get(), QStringLiteral("nota_credito_total.png"));

        QVERIFY(s.tras([&] { tocar(d->botonAnular()); }));
        QTRY_VERIFY(!s.modal());
        QCOMPARE(notasDe("notas_credito", v), 1);
        const QString codigo = srv_->db().valor(QStringLiteral("SELECT codigo_comercial FROM notas_credito WHERE id_venta = %1")
                                                    .arg(v.value("id_venta").toInteger())).toString();
        QVERIFY2(hayToast(QStringLiteral("Nota crédito %1 registrada").arg(codigo), OrvaneToast::Variante::success), qPrintable(toasts().join('|')));
        QCOMPARE(stock(), stockAntes + 3);
        QCOMPARE(enCaja(), cajaAntes - 714000);
        QCOMPARE(s.venta(v).texto("estado"), QStringLiteral("Anulada"));
        s.venta(v).pulsar();
        QTRY_VERIFY(s.modal());
        QVERIFY(!s.modal()->findChild<AppButton *>(QStringLiteral("anularVenta")));
        QVERIFY(!s.modal()->findChild<AppButton *>(QStringLiteral("notaDebito")));

        PantallaPrueba<NotasCreditoScreen> lista(t_.n);
        QVERIFY(lista.cargada());
        bool hallada = false;
        for (const QJsonObject &n : lista.p->lista().state().filas)
            hallada = hallada || n.value("codigo_comercial").toString() == codigo;
        QVERIFY(hallada);
    }

    // "Parcial" starts from nothing with concept "1"; the steppers stay within what is left; two
    // partial notes, the sale "Devuelta parcial"; the third dialog offers only the rest, and when
    // another note took part of it meanwhile, the server's refusal shows and the dialog stays.
    void parcialesYExceso()
    {
        const QJsonObject v = t_.vender(5);
        Historial s(t_.n);
        for (const int unidades : {2, 2}) {
            auto *d = s.abrirNota<NotaCreditoModal>(v, QStringLiteral("anularVenta"));
            QVERIFY(d);
            QTRY_COMPARE(d->fase(), NotaCreditoModal::Fase::lista);
            tocar(d->findChild<QWidget *>(QStringLiteral("modoParcial")));
            QCOMPARE(d->motivo(), QStringLiteral("1"));
            QCOMPARE(d->elegidas(), QList<double>{0.0});
            QCOMPARE(d->botonAnular()->text(), QStringLiteral("Anular parcialmente"));
            QWidget *fila = filaItem(d, t_.producto);
            for (int i = 0; i < unidades; ++i)
                tocar(fila->findChild<QWidget *>(QStringLiteral("aumentar")));
            QCOMPARE(s.etiqueta(fila, QStringLiteral("valorStepper")), QString::number(unidades));
            QCOMPARE(s.valorFila(QStringLiteral("totalDevolver")), moneda::formatoMoneda(238000.0 * unidades));
            if (notasDe("notas_credito", v) == 1)
                captura(s.ventana.get(), QStringLiteral("nota_credito_parcial.png"));
            QVERIFY(s.tras([&] { tocar(d->botonAnular()); }));
            QTRY_VERIFY(!s.modal());
            QCOMPARE(s.venta(v).texto("estado"), QStringLiteral("Devuelta parcial"));
        }
        QCOMPARE(notasDe("notas_credito", v), 2);

        auto *d = s.abrirNota<NotaCreditoModal>(v, QStringLiteral("anularVenta"));
        QVERIFY(d);
        QTRY_COMPARE(d->fase(), NotaCreditoModal::Fase::lista);
        QCOMPARE(s.etiqueta(filaItem(d, t_.producto), QStringLiteral("disponible")), QStringLiteral("Disponible: 1 · $ 238.000"));
        tocar(d->findChild<QWidget *>(QStringLiteral("modoParcial")));
        QWidget *fila = filaItem(d, t_.producto);
        auto *mas = fila->findChild<QWidget *>(QStringLiteral("aumentar"));
        tocar(mas);
        QVERIFY(!mas->isEnabled());
        QCOMPARE(d->elegidas(), QList<double>{1.0});
        // Another cashier returns half a unit first.
        QVERIFY(!t_.notaCredito(v, 0.5).isEmpty());
        tocar(d->botonAnular());
        QTRY_VERIFY(hayToast(QStringLiteral("La cantidad a devolver de «Taladro percutor» (1) supera la disponible (0,5)"), OrvaneToast::Variante::error));
        QVERIFY(s.modal());
        QCOMPARE(s.dialogo<NotaCreditoModal>(), d);
        QCOMPARE(notasDe("notas_credito", v), 3);
        QCOMPARE(d->elegidas(), QList<double>{1.0});
    }

    // A credit sale the customer had paid part of: the dialog says how much and asks how the
    // excess goes back; in cash it leaves the shift, and the debt is cancelled.
    void creditoAbonadoConReembolso()
    {
        const QJsonObject v = ventaACredito(1, 95200);
        QCOMPARE(ventaGuardada(v).value("saldo_por_cobrar").toDouble(), 142800.0);
        const double cajaAntes = enCaja();
        Historial s(t_.n);
        auto *d = s.abrirNota<NotaCreditoModal>(v, QStringLiteral("anularVenta"));
        QVERIFY(d);
        QTRY_COMPARE(d->fase(), NotaCreditoModal::Fase::lista);
        QCOMPARE(s.etiqueta(d, QStringLiteral("yaPagado")), QStringLiteral("El cliente ya había pagado $ 95.200 de esta venta."));
        auto *efectivo = d->findChild<AppOpcionRadio *>(QStringLiteral("reembolsoEfectivo"));
        auto *otro = d->findChild<AppOpcionRadio *>(QStringLiteral("reembolsoOtro"));
        QVERIFY(efectivo && otro);
        QVERIFY(efectivo->seleccionada());
        tocar(otro);
        QVERIFY(otro->seleccionada() && !efectivo->seleccionada());
        QCOMPARE(d->solicitud().toJson().value("reembolso_abonos").toString(), QStringLiteral("otro"));
        tocar(efectivo);
        QCOMPARE(d->solicitud().toJson().value("reembolso_abonos").toString(), QStringLiteral("efectivo"));
        captura(s.ventana.get(), QStringLiteral("nota_credito_reembolso.png"));
        QVERIFY(s.tras([&] { tocar(d->botonAnular()); }));
        QTRY_VERIFY(!s.modal());
        QCOMPARE(enCaja(), cajaAntes - 95200);
        const QJsonObject tras = ventaGuardada(v);
        QCOMPARE(tras.value("estado").toString(), QStringLiteral("anulada"));
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM cuentas_por_cobrar WHERE id_venta = %1 AND estado = 'anulada'")
                            .arg(v.value("id_venta").toInteger())),
                 1);
    }

    // A debit note on a cash sale, collected in cash: the charge enters the shift. On a credit
    // sale there is no choice: the charge is added to the receivable. A quantity typed "1.5" is
    // one and a half (the field turns the point into the decimal comma, as every quantity field
    // does), never fifteen; a row without a concept is not sent, so it is marked and left out of
    // the total.
    void notasDebito()
    {
        {
            const QJsonObject v = t_.vender(1);
            const double cajaAntes = enCaja();
            Historial s(t_.n);
            auto *d = s.abrirNota<NotaDebitoModal>(v, QStringLiteral("notaDebito"));
            QVERIFY(d);
            QTRY_VERIFY(!d->cargando());
            QCOMPARE(s.modal()->titulo(), QStringLiteral("Nota débito"));
            QCOMPARE(d->metodoCobro(), QStringLiteral("efectivo"));
            QVERIFY(d->findChild<AppOpcionRadio *>(QStringLiteral("cobro_efectivo"))->seleccionada());
            auto *fila = d->lineas().first().fila;
            escribir(fila, QStringLiteral("conceptoCargo"), QStringLiteral("Bolsas de empaque"));
            escribir(fila, QStringLiteral("cantidadCargo"), QStringLiteral("1.5"));
            QCOMPARE(textoDe(fila, QStringLiteral("cantidadCargo")), QStringLiteral("1,5"));
            escribir(fila, QStringLiteral("valorCargo"), QStringLiteral("23800"));
            QCOMPARE(textoDe(fila, QStringLiteral("valorCargo")), QStringLiteral("23.800"));
            tocar(d->findChild<AppButton *>(QStringLiteral("agregarConcepto")));
            QCOMPARE(d->lineas().size(), 2);
            QVERIFY(d->lineas().last().concepto->error().isEmpty());
            escribir(d->lineas().last().fila, QStringLiteral("valorCargo"), QStringLiteral("5000"));
            QCOMPARE(s.valorFila(QStringLiteral("totalCobrar")), QStringLiteral("$ 23.800"));
            QCOMPARE(d->lineas().last().concepto->error(), QStringLiteral("Escribe el concepto del cargo"));
            QVERIFY(d->lineas().first().concepto->error().isEmpty());
            QCOMPARE(d->solicitud().items.size(), 1);
            QCOMPARE(d->solicitud().items.first().cantidad, 1.5);
            captura(s.ventana.get(), QStringLiteral("nota_debito_efectivo.png"));
            tocar(d->lineas().last().quitar);
            QCOMPARE(d->lineas().size(), 1);
            QVERIFY(s.tras([&] { tocar(d->botonEmitir()); }));
            QTRY_VERIFY(!s.modal());
            QCOMPARE(notasDe("notas_debito", v), 1);
            QCOMPARE(enCaja(), cajaAntes + 23800);
            QCOMPARE(srv_->db().valor(QStringLiteral("SELECT cantidad FROM nota_debito_detalles d JOIN notas_debito n ON n.id_nota_debito = d.id_nota_debito "
                                                     "WHERE n.id_venta = %1").arg(v.value("id_venta").toInteger())).toDouble(),
                     1.5);
            PantallaPrueba<NotasDebitoScreen> lista(t_.n);
            QVERIFY(lista.cargada());
            QCOMPARE(lista.p->lista().state().filas.first().value("id_venta"), v.value("id_venta"));
        }
        {
            const QJsonObject v = ventaACredito(1, 0);
            const double cajaAntes = enCaja();
            Historial s(t_.n);
            auto *d = s.abrirNota<NotaDebitoModal>(v, QStringLiteral("notaDebito"));
            QVERIFY(d);
            QTRY_VERIFY(!d->cargando());
            QVERIFY(d->findChild<AppAviso *>(QStringLiteral("avisoCredito")));
            QVERIFY(!d->findChild<AppOpcionRadio *>(QStringLiteral("cobro_efectivo")));
            auto *fila = d->lineas().first().fila;
            escribir(fila, QStringLiteral("conceptoCargo"), QStringLiteral("Intereses de mora"));
            escribir(fila, QStringLiteral("valorCargo"), QStringLiteral("11900"));
            QCOMPARE(d->solicitud().metodoCobro, QStringLiteral("cxc"));
            captura(s.ventana.get(), QStringLiteral("nota_debito_credito.png"));
            QVERIFY(s.tras([&] { tocar(d->botonEmitir()); }));
            QTRY_VERIFY(!s.modal());
            QCOMPARE(enCaja(), cajaAntes);
            QCOMPARE(ventaGuardada(v).value("saldo_por_cobrar").toDouble(), 238000.0 + 11900.0);
        }
    }

    // Nothing chosen, nothing complete: the warning, and nothing is sent.
    void sinNadaQueEnviar()
    {
        const QJsonObject v = t_.vender(1);
        Historial s(t_.n);
        RegistroPeticiones r;
        auto *c = s.abrirNota<NotaCreditoModal>(v, QStringLiteral("anularVenta"));
        QVERIFY(c);
        QTRY_COMPARE(c->fase(), NotaCreditoModal::Fase::lista);
        tocar(c->findChild<QWidget *>(QStringLiteral("modoParcial")));
        tocar(c->botonAnular());
        QTRY_VERIFY(hayToast(QStringLiteral("Selecciona al menos una línea a devolver"), OrvaneToast::Variante::warning));
        tocar(c->botonCancelar());
        QTRY_VERIFY(!s.modal());
        auto *d = s.abrirNota<NotaDebitoModal>(v, QStringLiteral("notaDebito"));
        QVERIFY(d);
        QTRY_VERIFY(!d->cargando());
        escribir(d->lineas().first().fila, QStringLiteral("valorCargo"), QStringLiteral("5000"));
        tocar(d->botonEmitir());
        QTRY_VERIFY(hayToast(QStringLiteral("Completa al menos un concepto con cantidad y valor"), OrvaneToast::Variante::warning));
        QCOMPARE(r.contar(QStringLiteral("POST /api/notas-credito/crear")) + r.contar(QStringLiteral("POST /api/notas-debito/crear")), 0);
    }

    // The answer of a registered note is lost on the way: the dialog stays with the error, and
    // the press that retries carries the same key, so the server answers with the note it made
    // instead of a second one.
    void respuestaPerdida_data()
    {
        QTest::addColumn<bool>("credito");
        QTest::newRow("nota crédito") << true;
        QTest::newRow("nota débito") << false;
    }
    void respuestaPerdida()
    {
        QFETCH(bool, credito);
        const QJsonObject v = t_.vender(2);
        const QByteArray ruta = credito ? QByteArray("/api/notas-credito/crear") : QByteArray("/api/notas-debito/crear");
        ServidorSimulado intermedio;
        int perder = 1;
        intermedio.manejar([&](const PeticionSimulada &p, ServidorSimulado::Contestar contestar) {
            QList<QPair<QByteArray, QByteArray>> h;
            for (const auto &c : p.cabeceras)
                if (c.first == "authorization" || c.first == "idempotency-key" || c.first == "content-type")
                    h.append(c);
            const RespuestaHttp r = http_->crudo(p.metodo, QString::fromUtf8(p.ruta), p.cuerpo, h);
            if (p.ruta == ruta && perder > 0) {
                --perder;
                contestar({504, R"({"error": "El servidor no respondió a tiempo"})"});
                return;
            }
            contestar({r.status, r.cuerpo, r.contentType});
        });
        constantes::fijarDireccionServidor(intermedio.url());
        Historial s(t_.n);
        RegistroPeticiones reg;
        AppButton *boton = nullptr;
        QWidget *dialogo = nullptr;
        if (credito) {
            auto *d = s.abrirNota<NotaCreditoModal>(v, QStringLiteral("anularVenta"));
            QVERIFY(d);
            QTRY_COMPARE(d->fase(), NotaCreditoModal::Fase::lista);
            boton = d->botonAnular();
            dialogo = d;
        } else {
            auto *d = s.abrirNota<NotaDebitoModal>(v, QStringLiteral("notaDebito"));
            QVERIFY(d);
            QTRY_VERIFY(!d->cargando());
            escribir(d->lineas().first().fila, QStringLiteral("conceptoCargo"), QStringLiteral("Domicilio"));
            escribir(d->lineas().first().fila, QStringLiteral("valorCargo"), QStringLiteral("8000"));
            boton = d->botonEmitir();
            dialogo = d;
        }
        const QString post = QStringLiteral("POST ") + QString::fromLatin1(ruta);
        tocar(boton);
        QTRY_COMPARE(reg.contar(post), 1);
        QTRY_VERIFY(boton->isEnabled());
        QVERIFY(s.modal());
        QCOMPARE(s.modal()->cuerpo(), dialogo);
        QVERIFY2(hayToast(QStringLiteral("El servidor no respondió a tiempo"), OrvaneToast::Variante::error), qPrintable(toasts().join('|')));
        QCOMPARE(notasDe(credito ? "notas_credito" : "notas_debito", v), 1);

        QVERIFY(s.tras([&] { tocar(boton); }));
        QTRY_VERIFY(!s.modal());
        const QStringList claves = reg.claves(post);
        QCOMPARE(claves.size(), 2);
        QVERIFY(!claves.first().isEmpty());
        QCOMPARE(claves.last(), claves.first());
        QCOMPARE(notasDe(credito ? "notas_credito" : "notas_debito", v), 1);
        QCOMPARE(s.venta(v).texto("estado"), credito ? QStringLiteral("Anulada") : QStringLiteral("Registrada"));
    }

    // A cashier with no open shift cannot give cash back: the server's text shows and the dialog
    // stays; once the shift is open, the same press registers the note (a refusal does not hold
    // its key) and the cash leaves that cashier's shift.
    void reembolsoSinCajaAbierta()
    {
        const NegocioPrueba cajero = crearUsuarioConRol(*srv_, *http_, t_.n, QStringLiteral("cajero_notas"), QStringLiteral("Cajero"),
                                                        matrizPermisos({{"HISTORIAL_VENTAS", {"ver"}}, {"VENTAS", {"ver", "crear"}},
                                                                        {"NOTAS_CREDITO", {"ver", "crear"}}}));
        QVERIFY(cajero.idNegocio > 0);
        const QJsonObject v = t_.vender(1);
        Historial s(cajero);
        QVERIFY(s.venta(v));
        RegistroPeticiones reg;
        auto *d = s.abrirNota<NotaCreditoModal>(v, QStringLiteral("anularVenta"));
        QVERIFY(d);
        QTRY_COMPARE(d->fase(), NotaCreditoModal::Fase::lista);
        tocar(d->botonAnular());
        QTRY_VERIFY2(hayToast(QStringLiteral("Abre tu caja para devolver el dinero en efectivo"), OrvaneToast::Variante::error), qPrintable(toasts().join('|')));
        QCOMPARE(s.dialogo<NotaCreditoModal>(), d);
        QCOMPARE(notasDe("notas_credito", v), 0);

        QVERIFY(abrirCaja(*http_, cajero, 300000) > 0);
        QVERIFY(s.tras([&] { tocar(d->botonAnular()); }));
        QTRY_VERIFY(!s.modal());
        const QStringList claves = reg.claves(QStringLiteral("POST /api/notas-credito/crear"));
        QCOMPARE(claves.size(), 2);
        QCOMPARE(claves.last(), claves.first());
        QCOMPARE(notasDe("notas_credito", v), 1);
        const QJsonObject caja = http_->get(QStringLiteral("/api/caja/%1/actual").arg(t_.n.idNegocio), cajero.access).json.value("caja").toObject();
        QCOMPARE(caja.value("saldo_esperado_actual").toDouble(), 300000.0 - 238000.0);
    }

    // The two modes: "Parcial" zeroes the quantities and turns concept "2" into "1" (again, when
    // "2" is chosen in partial mode, without zeroing); the stepper moves by units within what is
    // left, the last step reaching a fraction; "Anular todo" takes everything back with "2".
    void modosYCantidades()
    {
        ServidorSimulado guion;
        guionNotas(guion, R"({"notas": [], "acreditado_por_producto": {"15": 0.5}})");
        AmbitoRaiz ambito;
        QWidget ventana;
        ventana.resize(1280, 860);
        ventana.show();
        auto *d = abrirSobre<NotaCreditoModal>(ventana, ambito,
                                               ventaDe({QJsonObject{{"tipo_item", "producto"}, {"id_producto", 15}, {"nombre", "Cable"}, {"cantidad", 3},
                                                                    {"subtotal", 30000}}}));
        QVERIFY(d);
        QTRY_COMPARE(d->fase(), NotaCreditoModal::Fase::lista);
        QCOMPARE(d->elegidas(), QList<double>{2.5});
        tocar(d->findChild<QWidget *>(QStringLiteral("modoParcial")));
        QCOMPARE(d->elegidas(), QList<double>{0.0});
        QCOMPARE(d->motivo(), QStringLiteral("1"));
        QWidget *fila = filaItem(d, 15);
        auto *mas = fila->findChild<QWidget *>(QStringLiteral("aumentar"));
        auto *menos = fila->findChild<QWidget *>(QStringLiteral("disminuir"));
        QVERIFY(!menos->isEnabled());
        QList<double> subiendo, bajando;
        while (mas->isEnabled()) {
            tocar(mas);
            subiendo << d->elegidas().first();
        }
        QCOMPARE(subiendo, (QList<double>{1, 2, 2.5}));
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("valorStepper"))->text(), QStringLiteral("2,5"));
        while (menos->isEnabled()) {
            tocar(menos);
            bajando << d->elegidas().first();
        }
        QCOMPARE(bajando, (QList<double>{1.5, 0.5, 0}));
        tocar(mas);
        d->setMotivo(QStringLiteral("2"));
        tocar(d->findChild<QWidget *>(QStringLiteral("modoParcial")));
        QCOMPARE(d->motivo(), QStringLiteral("1"));
        QCOMPARE(d->elegidas(), QList<double>{1.0});
        QCOMPARE(d->solicitud().toJson().value("tipo").toString(), QStringLiteral("parcial"));
        d->setMotivo(QStringLiteral("4"));
        tocar(d->findChild<QWidget *>(QStringLiteral("modoTotal")));
        QCOMPARE(d->motivo(), QStringLiteral("2"));
        QCOMPARE(d->elegidas(), QList<double>{2.5});
        QCOMPARE(d->botonAnular()->text(), QStringLiteral("Anular venta"));
        AppModal::superior(&ventana)->cerrarCon({});
    }

    // The debit note's tariff: INC when every line of the sale is INC (and sent as such), IVA 19 %
    // otherwise, with INC offered only when the sale carries it; one row cannot be removed.
    void tarifasDebito_data()
    {
        QTest::addColumn<QStringList>("tributos");
        QTest::addColumn<QString>("sugerida");
        QTest::addColumn<bool>("ofreceInc");
        QTest::addColumn<QString>("tributo");
        QTest::addColumn<double>("tasa");
        QTest::newRow("todo INC") << QStringList{"INC", "INC"} << "inc_8" << true << "INC" << 0.08;
        QTest::newRow("IVA e INC") << QStringList{"IVA", "INC"} << "iva_19" << true << "IVA" << 0.19;
        QTest::newRow("solo IVA") << QStringList{"IVA"} << "iva_19" << false << "IVA" << 0.19;
        QTest::newRow("sin líneas") << QStringList{} << "iva_19" << false << "IVA" << 0.19;
    }
    void tarifasDebito()
    {
        QFETCH(QStringList, tributos);
        QFETCH(QString, sugerida);
        QFETCH(bool, ofreceInc);
        QFETCH(QString, tributo);
        QFETCH(double, tasa);
        ServidorSimulado guion;
        guionNotas(guion, "{}");
        QJsonArray detalles;
        for (const QString &t : tributos)
            detalles.append(QJsonObject{{"id_producto", 1}, {"cantidad", 1}, {"subtotal", 10000}, {"tributo", t}});
        AmbitoRaiz ambito;
        QWidget ventana;
        ventana.resize(1280, 860);
        ventana.show();
        auto *d = abrirSobre<NotaDebitoModal>(ventana, ambito, ventaDe(detalles, {{"metodo_pago", " CONTADO "}}));
        QVERIFY(d);
        QTRY_VERIFY(!d->cargando());
        QCOMPARE(d->metodoCobro(), QStringLiteral("efectivo"));
        QCOMPARE(d->motivo(), QStringLiteral("4"));
        const NotaDebitoModal::LineaCargo &l = d->lineas().first();
        QCOMPARE(l.tarifa, sugerida);
        bool hayInc = false;
        for (const auto &o : l.impuesto->options())
            hayInc = hayInc || o.first.toString() == tarifa_impuesto::kInc8;
        QCOMPARE(hayInc, ofreceInc);
        QVERIFY(!l.quitar->isEnabled());
        escribir(l.fila, QStringLiteral("conceptoCargo"), QStringLiteral("Servicio a la mesa"));
        escribir(l.fila, QStringLiteral("cantidadCargo"), QStringLiteral("1,5"));
        escribir(l.fila, QStringLiteral("valorCargo"), QStringLiteral("10800"));
        const QJsonObject item = d->solicitud().toJson().value("items").toArray().first().toObject();
        QCOMPARE(item.value("tributo").toString(), tributo);
        QCOMPARE(item.value("iva_rate").toDouble(), tasa);
        QCOMPARE(item.value("cantidad").toDouble(), 1.5);
        QCOMPARE(item.value("valor_total").toDouble(), 10800.0);
        tocar(d->findChild<AppButton *>(QStringLiteral("agregarConcepto")));
        QVERIFY(d->lineas().first().quitar->isEnabled() && d->lineas().last().quitar->isEnabled());
        tocar(d->lineas().first().quitar);
        QCOMPARE(d->lineas().size(), 1);
        QVERIFY(!d->lineas().first().quitar->isEnabled());
        AppModal::superior(&ventana)->cerrarCon({});
    }

    // A quantity as the cashier types it into a charge row: a point is the decimal comma (the
    // field shows it so), so "1.5" is sent as 1.5 and "1.000" as 1; a zero drops the row.
    void cantidadTecleadaDebito_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<double>("enviada");   // 0: the row is not sent
        QTest::newRow("punto decimal") << "1.5" << "1,5" << 1.5;
        QTest::newRow("coma decimal") << "1,5" << "1,5" << 1.5;
        QTest::newRow("punto y tres ceros") << "1.000" << "1,000" << 1.0;
        QTest::newRow("sexto decimal") << "0.1234567" << "0,12345" << 0.12345;
        QTest::newRow("entero") << "12" << "12" << 12.0;
        QTest::newRow("cero") << "0" << "0" << 0.0;
    }
    void cantidadTecleadaDebito()
    {
        QFETCH(QString, tecleado);
        QFETCH(QString, campo);
        QFETCH(double, enviada);
        ServidorSimulado guion;
        guionNotas(guion, "{}");
        AmbitoRaiz ambito;
        QWidget ventana;
        ventana.resize(1280, 860);
        ventana.show();
        auto *d = abrirSobre<NotaDebitoModal>(ventana, ambito, ventaDe({}, {{"metodo_pago", "Efectivo"}}));
        QVERIFY(d);
        QTRY_VERIFY(!d->cargando());
        QWidget *fila = d->lineas().first().fila;
        escribir(fila, QStringLiteral("conceptoCargo"), QStringLiteral("Domicilio"));
        escribir(fila, QStringLiteral("cantidadCargo"), tecleado);
        escribir(fila, QStringLiteral("valorCargo"), QStringLiteral("5000"));
        QCOMPARE(textoDe(fila, QStringLiteral("cantidadCargo")), campo);
        const SolicitudNotaDebito s = d->solicitud();
        QCOMPARE(s.items.size(), enviada > 0 ? 1 : 0);
        if (enviada > 0)
            QCOMPARE(s.items.first().cantidad, enviada);
        AppModal::superior(&ventana)->cerrarCon({});
    }

    // A failed read of what earlier notes credited: the dialog says so, offers no quantities and
    // no "Anular venta" (never the whole sale again); "Reintentar" reads again and offers what is
    // left.
    void falloDeNotasPrevias()
    {
        ServidorSimulado guion;
        bool falla = true;
        guionNotas(guion, R"({"notas": [{"id_nota_credito": 1}], "acreditado_por_producto": {"15": 2}})", &falla);
        const DocumentoVenta venta = ventaDe({QJsonObject{{"tipo_item", "producto"}, {"id_producto", 15}, {"nombre", "Tubo PVC"}, {"cantidad", 5},
                                                          {"subtotal", 50000}}},
                                             {{"estado_dian", "pendiente"}});
        AmbitoRaiz ambito;
        QWidget ventana;
        ventana.resize(1280, 860);
        ventana.show();
        auto *d = abrirSobre<NotaCreditoModal>(ventana, ambito, venta);
        QVERIFY(d);
        QTRY_COMPARE(d->fase(), NotaCreditoModal::Fase::fallida);
        QVERIFY(d->findChild<QWidget *>(QStringLiteral("falloNotasVenta"))->isVisible());
        QVERIFY(d->items().isEmpty());
        QVERIFY(!d->botonAnular()->isVisible());
        QVERIFY(d->botonCancelar()->isVisible());
        captura(&ventana, QStringLiteral("nota_credito_fallo.png"));
        falla = false;
        tocar(d->findChild<AppButton *>(QStringLiteral("reintentarNotas")));
        QTRY_COMPARE(d->fase(), NotaCreditoModal::Fase::lista);
        QCOMPARE(d->motivos().size(), 3);
        QCOMPARE(d->items().size(), 1);
        QCOMPARE(d->items().first().disponible, 3.0);
        QCOMPARE(d->elegidas(), QList<double>{3.0});
        QVERIFY(d->botonAnular()->isVisible());
        QVERIFY(d->findChild<AppAviso *>(QStringLiteral("avisoDian"))->texto().startsWith(QStringLiteral("La factura todavía está en cola")));
        AppModal::superior(&ventana)->cerrarCon({});
    }

    // A failed read of the note's reasons: neither dialog offers an empty choice of reason nor its
    // button; it says the read failed, and "Reintentar" reads again and offers the reasons.
    void falloDeMotivos_data()
    {
        QTest::addColumn<bool>("credito");
        QTest::newRow("nota crédito") << true;
        QTest::newRow("nota débito") << false;
    }
    void falloDeMotivos()
    {
        QFETCH(bool, credito);
        ServidorSimulado guion;
        bool fallan = true;
        guionNotas(guion, R"({"notas": [], "acreditado_por_producto": {}})", nullptr, &fallan);
        const DocumentoVenta venta = ventaDe({QJsonObject{{"tipo_item", "producto"}, {"id_producto", 15}, {"nombre", "Tubo PVC"}, {"cantidad", 5},
                                                          {"subtotal", 50000}}},
                                             {{"estado_dian", "pendiente"}, {"metodo_pago", "Efectivo"}});
        AmbitoRaiz ambito;
        QWidget ventana;
        ventana.resize(1280, 860);
        ventana.show();
        ModalNota *d = credito ? static_cast<ModalNota *>(abrirSobre<NotaCreditoModal>(ventana, ambito, venta))
                               : static_cast<ModalNota *>(abrirSobre<NotaDebitoModal>(ventana, ambito, venta));
        QVERIFY(d);
        auto *nc = qobject_cast<NotaCreditoModal *>(d);
        auto *nd = qobject_cast<NotaDebitoModal *>(d);
        QWidget *fallo = d->findChild<QWidget *>(credito ? QStringLiteral("falloNotasVenta") : QStringLiteral("falloMotivos"));
        QVERIFY(fallo);
        QTRY_VERIFY(fallo->isVisible());
        if (credito)
            QCOMPARE(nc->fase(), NotaCreditoModal::Fase::fallida);
        else
            QVERIFY(nd->carga().fallo());
        const QString texto = credito ? d->findChild<QLabel *>(QStringLiteral("textoFallo"))->text()
                                      : d->findChild<QLabel *>(QStringLiteral("detalleError"))->text() + ' '
                                            + d->findChild<QLabel *>(QStringLiteral("tituloError"))->text();
        QVERIFY2(texto.contains(QStringLiteral("motivos")), qPrintable(texto));
        QVERIFY(!d->findChild<QWidget *>(QStringLiteral("motivoNota")));
        QVERIFY(!(credito ? nc->botonAnular() : nd->botonEmitir())->isVisible());
        QVERIFY(d->botonCancelar()->isVisible());
        fallan = false;
        tocar(d->findChild<AppButton *>(credito ? QStringLiteral("reintentarNotas") : QStringLiteral("reintentar")));
        QTRY_VERIFY(d->findChild<QWidget *>(QStringLiteral("motivoNota")));
        QVERIFY(!fallo->isVisible());
        QCOMPARE(credito ? nc->motivos().size() : nd->motivos().size(), 3);
        QVERIFY((credito ? nc->botonAnular() : nd->botonEmitir())->isVisible());
        AppModal::superior(&ventana)->cerrarCon({});
    }

    // Both dialogs with every section showing, at both sizes, in both themes and with the large
    // text, for review.
    void capturas()
    {
        ServidorSimulado guion;
        guionNotas(guion, R"({"notas": [], "acreditado_por_producto": {"15": 1}})");
        const DocumentoVenta venta = ventaDe({QJsonObject{{"tipo_item", "producto"}, {"id_producto", 15}, {"nombre", "Computador portátil 14\" con cargador"},
                                                          {"cantidad", 4}, {"subtotal", 4760000}, {"tributo", "IVA"}},
                                              QJsonObject{{"tipo_item", "servicio"}, {"id_servicio", 3}, {"nombre", "Instalación"}, {"cantidad", 1},
                                                          {"subtotal", 108000}, {"tributo", "INC"}}},
                                             {{"tipo_venta", "Crédito"}, {"total", 4868000}, {"saldo_por_cobrar", 2000000}, {"valor_retencion", 119000},
                                              {"valor_reteica", 20000}, {"estado_dian", "emitida"}, {"metodo_pago", "Efectivo"}});
        AmbitoRaiz ambito;
        for (const bool oscuro : {false, true})
            for (const QSize tam : {QSize(1200, 800), QSize(1920, 1080)})
                for (const qreal escala : {1.0, 1.15}) {
                    AppTheme::fijarEscalaTexto(escala);
                    aplicarTema(*qApp, oscuro, false);
                    const QString sufijo = QStringLiteral("%1_%2x%3%4.png")
                                               .arg(oscuro ? QStringLiteral("oscuro") : QStringLiteral("claro"))
                                               .arg(tam.width())
                                               .arg(tam.height())
                                               .arg(escala > 1 ? QStringLiteral("_grande") : QString());
                    QWidget ventana;
                    ventana.resize(tam);
                    ventana.show();
                    auto *c = abrirSobre<NotaCreditoModal>(ventana, ambito, venta);
                    QVERIFY(c);
                    QTRY_COMPARE(c->fase(), NotaCreditoModal::Fase::lista);
                    c->parcial();
                    c->setCantidad(0, 1.5);
                    captura(&ventana, QStringLiteral("nota_credito_") + sufijo);
                    AppModal::superior(&ventana)->cerrarCon({});
                    QTRY_VERIFY(!AppModal::superior(&ventana));

                    auto *d = abrirSobre<NotaDebitoModal>(ventana, ambito, ventaDe({}, {{"tipo_venta", "Contado"}, {"metodo_pago", "Transferencia"}}));
                    QVERIFY(d);
                    QTRY_VERIFY(!d->cargando());
                    escribir(d->lineas().first().fila, QStringLiteral("conceptoCargo"), QStringLiteral("Transporte a domicilio"));
                    escribir(d->lineas().first().fila, QStringLiteral("valorCargo"), QStringLiteral("23800"));
                    d->agregarLinea();
                    captura(&ventana, QStringLiteral("nota_debito_") + sufijo);
                    AppModal::superior(&ventana)->cerrarCon({});
                    QTRY_VERIFY(!AppModal::superior(&ventana));
                }
        AppTheme::fijarEscalaTexto(1.0);
        aplicarTema(*qApp, false, false);
    }
};

QTEST_MAIN(TstNotasDialogos)
#include "tst_notas_dialogos.moc"
