// The point of sale's charge: the "Confirmar venta" dialog driven with clicks and typing (preview
// rows, sale type, cash received and change, credit term and initial payment, electronic invoice
// and receipt switches, the negative-stock question), and the registration of a confirmed charge
// with its answers (a sale, a closed register, a customer to complete and resend, an error), its
// one idempotency key per charge and its refusal of a second registration while one is on its way.
// The register and the customers are the real stand-in server's; the registration answers are
// scripted here.
#include "apoyo_suite.h"
#include "apoyo_pantallas.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/caja_provider.h"
#include "services/token_service.h"
#include "utils/constantes.h"
#include "utils/export/error_exportacion.h"
#include "utils/moneda.h"
#include "utils/montos_sin_corte.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/dialogos/cliente_modal.h"
#include "widgets/ventas/desglose_pagos.h"
#include "widgets/ventas/confirmar_venta_dialog.h"
#include "widgets/ventas/registro_venta.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

using namespace formas_pago;

Q_DECLARE_METATYPE(std::optional<int>)

namespace {
// Takes the value straight out of `Dinero::desdePesos`'s result, so every amount passed in here
// must be one that conversion accepts.
Dinero pesos(double p) { return *Dinero::desdePesos(p); }

// Parses a JSON text and keeps its top-level object. `QJsonDocument::object()` gives an empty
// object when the text is invalid or holds an array.
QJsonObject objeto(const char *json) { return QJsonDocument::fromJson(json).object(); }

// A customer with id 7, a credit line of 500000 and 120000 already owed. The credit test expects
// 500000 − 120000 = 380000 available, and `cuerpoDelRegistro` expects `id_cliente` 7 in the body.
const QJsonObject kCliente{{QStringLiteral("id_cliente"), 7}, {QStringLiteral("nombre"), QStringLiteral("FERRETERÍA EL TORNILLO")},
                           {QStringLiteral("cupo_credito"), 500000}, {QStringLiteral("saldo_pendiente"), 120000}};

// The charge dialog opened over a window; its result once it closes.
using Resultado = std::optional<std::optional<CobroConfirmado>>;

// The result lives apart from the fixture: a dialog closed by the fixture's end answers later.
QCoro::Task<> abrirCobro(QWidget *ventana, EntradaCobro e, std::shared_ptr<Resultado> r)
{
    *r = co_await ConfirmarVentaDialog::show(ventana, std::move(e));
}

// Shows a window, opens the charge dialog over it through `abrirCobro`, and on destruction closes
// whatever modals remain so the awaiting coroutine can finish and write its result.
struct Cobro {
    QWidget ventana;
    // Shared with the `abrirCobro` coroutine, so a result written after this fixture is gone still
    // lands in live memory.
    std::shared_ptr<Resultado> r = std::make_shared<Resultado>();
    // Refers into `r`'s object. It is valid only because `r` is declared, and so initialised,
    // before this member.
    Resultado &resultado = *r;

    // The default 900×900 size is the window the dialog opens over, unless a test passes another.
    explicit Cobro(EntradaCobro e, QSize tam = {900, 900})
    {
        ventana.resize(tam);
        // Shown before the dialog opens, because `isVisible()` on the dialog's fields is false
        // while an ancestor window is hidden.
        ventana.show();
        // Not awaited. The task runs until its first suspension, and the outcome reaches `*r`
        // whenever the dialog closes.
        abrirCobro(&ventana, std::move(e), r);
    }
    ~Cobro()
    {
        // Closes modals from the top down with an empty answer. It loops because the
        // negative-stock question can sit above the charge dialog.
        while (AppModal *m = AppModal::superior(&ventana))
            m->cerrarCon({});
        (void)QTest::qWaitFor([this] { return resultado.has_value(); }, 2000);
        // Runs pending `deleteLater` deletions so the closed modals are destroyed before
        // `ventana`, their parent, goes away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Null when there is no modal, or when the top one's body is not the charge dialog, as happens
    // while the negative-stock question is showing.
    ConfirmarVentaDialog *d() const
    {
        AppModal *m = AppModal::superior(const_cast<QWidget *>(&ventana));
        return m ? qobject_cast<ConfirmarVentaDialog *>(m->cuerpo()) : nullptr;
    }
    AppModal *modal() const { return AppModal::superior(const_cast<QWidget *>(&ventana)); }
    // Presses the dialog's confirm button as a user would. `d()` must not be null here, so the
    // charge dialog has to be on top.
    void confirmar() { pulsar(d()->botonConfirmar()); }
    // Unlike the destructor's wait, this reports whether a result arrived within 5 s.
    bool esperarResultado() { return QTest::qWaitFor([this] { return resultado.has_value(); }, 5000); }
};

// Splits a tax-inclusive total at 19 % IVA. `subtotal` is total ÷ 1.19 and `iva` is the remainder,
// so the two always add up to `total`. With 100000 the summary shows $ 84.034 and $ 15.966.
EntradaCobro entrada(double total, std::optional<QJsonObject> cliente = std::nullopt)
{
    EntradaCobro e;
    e.subtotal = pesos(total).entre(1.19);
    e.iva = pesos(total) - e.subtotal;
    e.total = pesos(total);
    e.cliente = std::move(cliente);
    return e;
}

// A registration answer as the service reads it from the server's status and body.
ResultadoCobro respuesta(int status, const QByteArray &cuerpo)
{
    // The content type marks the body as JSON, and `ResultadoCobro::desde` classifies the answer
    // from the status and body together.
    RespuestaApi r;
    r.status = status;
    r.cuerpo = cuerpo;
    r.contentType = "application/json; charset=utf-8";
    return ResultadoCobro::desde(r);
}

// The registration answers, scripted; what was sent.
struct RegistroFalso {
    // Every registration call appends its body here, and its idempotency key to `claves`, in call
    // order.
    QList<QJsonObject> cuerpos;
    QStringList claves;
    QList<ResultadoCobro> respuestas;   // taken in order; a sale when none is left
    // Above zero, each registration waits this many milliseconds before answering, leaving time to
    // press again while one is on its way.
    int esperaMs = 0;
    // Each receipt printed: the sale object from the answer and the charge data passed along with
    // it.
    QList<QPair<QJsonObject, ReciboVentaPdf::Cobro>> impresos;
    // When set, printing throws instead of recording, to exercise the warning path.
    bool imprimirFalla = false;

    // The body and key are recorded before any wait, so even a call that is still pending shows up
    // in `cuerpos` and `claves`.
    QCoro::Task<ResultadoCobro> registrar(QJsonObject cuerpo, QString clave)
    {
        cuerpos << cuerpo;
        claves << clave;
        // A single-shot timer awaited inside the coroutine keeps the event loop running, so the
        // test can act while the answer is held back.
        if (esperaMs > 0) {
            QTimer t;
            t.setSingleShot(true);
            t.start(esperaMs);
            co_await t;
        }
        co_return respuestas.isEmpty() ? venta() : respuestas.takeFirst();
    }
    QCoro::Task<void> imprimir(QJsonObject venta, ReciboVentaPdf::Cobro cobro)
    {
        // Thrown from inside the coroutine, the error reaches whoever awaits the returned task.
        if (imprimirFalla)
            throw ErrorExportacion(QStringLiteral("la impresora no está disponible"));
        impresos.append({venta, cobro});
        co_return;
    }
    // A 201 whose `consolidado.total_final` is 95000 and whose sale code is VEN-000001. The
    // success toast and the printed receipt in `ventaRegistradaEImprime` read these values.
    static ResultadoCobro venta()
    {
        return respuesta(201, R"({"success": true, "consolidado": {"total_final": 95000},
                                  "venta": {"id_venta": 1, "codigo_comercial": "VEN-000001", "total": 95000}})");
    }
    // The lambdas capture `this`, so a `RegistroFalso` must outlive the `RegistroVenta` built with
    // it; each test declares `f` before `r` for that reason. The logo service always yields none,
    // and printing drops the extra object, the logo and the widget.
    RegistroVenta::Servicios servicios()
    {
        return {.registrar = [this](QJsonObject c, QString k) { return registrar(std::move(c), std::move(k)); },
                .logo = []() -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; },
                .imprimir = [this](QJsonObject v, QJsonObject, std::optional<QByteArray>, ReciboVentaPdf::Cobro c, QWidget *) {
                    return imprimir(std::move(v), c);
                }};
    }
};
}

// The first group of tests drives the dialog through `Cobro` alone. The second builds a
// `RegistroVenta` over a logged-in `Sesion`, a `Punto` and a scripted `RegistroFalso`.
class TstConfirmarVenta : public SuitePantallas {
    Q_OBJECT
    int n_ = 0;

    // The point of sale's sale as the registration sees it.
    struct Punto {
        // One product line: 2 × 47500 = 95000, with IVA rate 0.19.
        QJsonArray productos{QJsonObject{{"tipo_item", "producto"}, {"id_producto", 3}, {"cantidad", 2}, {"total_linea", 95000},
                                         {"precio_unitario", 47500}, {"iva_rate", 0.19}, {"es_menudeo", false}}};
        std::optional<QJsonObject> cliente;
        QJsonValue concepto;
        // Set only through `elegirCliente`, so it stays empty unless the registration itself chose
        // a customer.
        std::optional<QJsonObject> elegido;   // the last customer the registration chose
        // Counts `ventaRegistrada` calls; the tests compare it to the number of sales that should
        // have gone through.
        int registradas = 0;
        int guardias = 0;

        // Every link reads or writes this `Punto` at call time, so changes made after the
        // `RegistroVenta` is built still show up, and the `Punto` must outlive it.
        RegistroVenta::Punto enlaces()
        {
            return {.productos = [this] { return productos; },
                    .cliente = [this] { return cliente; },
                    .concepto = [this] { return concepto; },
                    .elegirCliente = [this](const QJsonObject &c) { cliente = elegido = c; },
                    .ventaRegistrada = [this] {
                        // Empties the cart and forgets the customer. The failure tests check that
                        // `productos` is still non-empty to show this never ran.
                        ++registradas;
                        productos = {};
                        cliente.reset();
                    },
                    .exigeCajaAbierta = [this] {
                        // Counts how often the open-register guard ran. It answers `false`, which
                        // leaves the outcome to the registration.
                        ++guardias;
                        return false;
                    }};
        }
    };

    // A logged-in scope for one test business, plus a shown screen that the registration's modals
    // open over.
    struct Sesion {
        AmbitoRaiz ambito;
        QWidget pantalla;
        NegocioPrueba negocio;
        // `negocio` is copied before the body runs, and the login into `ambito` uses that same
        // business.
        explicit Sesion(const NegocioPrueba &n) : negocio(n)
        {
            iniciarSesion(ambito, n);
            pantalla.resize(1100, 800);
            pantalla.show();
        }
        ~Sesion()
        {
            // Same teardown as `Cobro`: close stacked modals top-down, then flush their deferred
            // deletions.
            while (AppModal *m = AppModal::superior(&pantalla))
                m->cerrarCon({});
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };

    // Registers a fresh business for each test, named cobro1, cobro2 and so on, so the tests never
    // share server state.
    NegocioPrueba negocio() { return registrarNegocio(*http_, QStringLiteral("cobro%1").arg(++n_)); }

private slots:
    void initTestCase()
    {
        // On failure the message in `fallo_` is reported with the check.
        QVERIFY2(iniciar(QStringLiteral("cobro")), qPrintable(fallo_));
    }
    // The server address is global client state, so it is set again before every test.
    void init() { constantes::fijarDireccionServidor(srv_->url()); }
    void cleanupTestCase() { terminar(); }

    // ------------------------------------------------------------------ the dialog

    void vistaPrevia_data()
    {
        // An empty value stands for a preview that failed, which the test turns into
        // `std::nullopt`.
        QTest::addColumn<QByteArray>("vista");     // empty: the preview failed
        QTest::addColumn<double>("total");
        QTest::addColumn<QStringList>("filas");
        // A preview whose `total_final` of 95000 replaces the 100000 total, with one retention row
        // of $ 5.000 and no row for a zero ReteIVA.
        QTest::newRow("con retención") << QByteArray(R"({"total_final": 95000, "valor_retencion": 5000, "valor_reteiva": 0})") << 95000.0
                                       << QStringList{"− Retención en la fuente", "− $ 5.000"};
        // ReteICA arrives as the string "966" and is still shown as $ 966, so amounts given as
        // text are accepted.
        QTest::newRow("las tres") << QByteArray(R"({"total_final": 88184, "valor_retencion": 4000, "valor_reteiva": 2850,
                                                   "valor_reteica": "966"})")
                                  << 88184.0 << QStringList{"− Retención en la fuente", "− $ 4.000", "− ReteIVA", "− $ 2.850", "− ReteICA", "− $ 966"};
        // Without `total_final` the 100000 total stays and no retention rows appear.
        QTest::newRow("sin total_final") << QByteArray(R"({"valor_retencion": 0})") << 100000.0 << QStringList{};
        QTest::newRow("falló") << QByteArray() << 100000.0 << QStringList{};
    }
    // The summary is checked in three parts: subtotal and IVA first, retention rows in the middle,
    // and the total in the last row.
    void vistaPrevia()
    {
        QFETCH(QByteArray, vista);
        QFETCH(double, total);
        QFETCH(QStringList, filas);
        EntradaCobro e = entrada(100000);
        // A failed preview is passed as `nullopt` together with the 100000 fallback.
        e.conVistaPrevia(vista.isEmpty() ? std::nullopt : std::optional(VistaPreviaCobro::fromJson(QJsonDocument::fromJson(vista).object())),
                         pesos(100000));
        QCOMPARE(e.total, pesos(total));
        Cobro c(e);
        QVERIFY(c.d());
        QCOMPARE(c.modal()->titulo(), QStringLiteral("Confirmar venta"));
        const auto resumen = c.d()->resumen();
        QCOMPARE(resumen.first(), qMakePair(QStringLiteral("Subtotal (sin IVA)"), QStringLiteral("$ 84.034")));
        QCOMPARE(resumen.at(1), qMakePair(QStringLiteral("IVA"), QStringLiteral("$ 15.966")));
        QStringList medio;
        // The rows between IVA and the final total are flattened into label and amount pairs to
        // compare against `filas`.
        for (int i = 2; i < resumen.size() - 1; ++i)
            medio << resumen.at(i).first << resumen.at(i).second;
        QCOMPARE(medio, filas);
        QCOMPARE(resumen.last().second, moneda::formatoMoneda(total));
        // Retried until it holds: the single default payment is cash for the whole total,
        // including a total the preview changed.
        QTRY_COMPARE(c.d()->pagos(), (QList<FormaPago>{{kEfectivo, pesos(total), std::nullopt}}));
    }

    // 45500 in cash. Receiving 40000 falls 5500 short and keeps confirm off; 50000 gives 4500 in
    // change.
    void contadoConCambio()
    {
        Cobro c(entrada(45500));
        ConfirmarVentaDialog *d = c.d();
        QVERIFY(d->recibido()->isVisible());
        QVERIFY(!d->plazo()->isVisible());
        QCOMPARE(d->textoCambio(), QStringLiteral("$ 0"));
        captura(c.modal()->tarjeta(), QStringLiteral("confirmar_venta_contado.png"));

        // Below the cash part: CAMBIO shows 0 and the charge cannot be confirmed.
        escribir(d->recibido(), QStringLiteral("40000"));
        // The field reformats what was typed with thousands separators.
        QCOMPARE(d->recibido()->text(), QStringLiteral("40.000"));
        QCOMPARE(d->textoCambio(), QStringLiteral("$ 0"));
        QCOMPARE(d->avisoRecibido(), QStringLiteral("El dinero recibido no alcanza: faltan $ 5.500 para cubrir el pago en efectivo de $ 45.500."));
        QVERIFY(!d->botonConfirmar()->isEnabled());
        captura(c.modal()->tarjeta(), QStringLiteral("confirmar_venta_recibido_corto.png"));
        // Pressing the disabled button produces no result, which is what the next check shows.
        c.confirmar();
        QVERIFY(!c.resultado);

        escribir(d->recibido(), QStringLiteral("50000"));
        QCOMPARE(d->textoCambio(), QStringLiteral("$ 4.500"));
        QCOMPARE(d->avisoRecibido(), QString());
        QVERIFY(d->botonConfirmar()->isEnabled());
        c.confirmar();
        QVERIFY(c.esperarResultado());
        QVERIFY(c.resultado->has_value());
        const CobroConfirmado r = **c.resultado;
        QCOMPARE(r.tipoVenta, kContado);
        QCOMPARE(r.metodoPago, kEfectivo);
        QCOMPARE(r.efectivoRecibido, pesos(50000));
        QCOMPARE(r.cambio, pesos(4500));
        // A cash sale paid with a single method carries no payment list and no credit days.
        QVERIFY(!r.pagos && !r.diasCredito);
        // The receipt switch is on unless the user turns it off.
        QVERIFY(r.imprimir);
        // `feDisponible` is not set in `entrada`, so no electronic invoice is requested.
        QVERIFY(!r.facturarElectronicamente);
    }

    void sinRecibidoNiCambio()
    {
        Cobro c(entrada(45500));
        // Paid by card: no cash, no received field.
        c.d()->desglose()->cambiarMetodoUnico(kTransferencia);
        QVERIFY(!c.d()->recibido()->isVisible());
        // Turns the receipt switch off; the note explains that the sale can still be reprinted
        // later.
        pulsar(c.d()->filaImprimir());
        QCOMPARE(c.d()->notaImprimir(), QStringLiteral("La venta queda guardada; puedes reimprimirla luego desde el historial."));
        c.confirmar();
        QVERIFY(c.esperarResultado());
        const CobroConfirmado r = **c.resultado;
        QCOMPARE(r.metodoPago, kTransferencia);
        QVERIFY(!r.efectivoRecibido && !r.cambio);
        QVERIFY(!r.imprimir);
    }

    // 60000 cash + 40000 card = 100000. The 70000 received is measured against the 60000 cash part
    // only, giving 10000 in change.
    void pagoDividido()
    {
        Cobro c(entrada(100000));
        DesglosePagos *dp = c.d()->desglose();
        pulsar(dp->enlace(QStringLiteral("Dividir el pago")));
        // Splitting adds a row with no amount, which keeps confirm disabled until the rows are
        // filled in.
        QVERIFY(!c.d()->botonConfirmar()->isEnabled());   // the new row has no amount
        escribir(dp->montoFila(0), QStringLiteral("60000"));
        escribir(dp->montoFila(1), QStringLiteral("40000"));
        dp->cambiarMetodo(1, kDatafono);
        escribir(dp->referenciaFila(1), QStringLiteral("V-1234"));
        // The received cash is measured against the cash part only.
        escribir(c.d()->recibido(), QStringLiteral("70000"));
        QCOMPARE(c.d()->textoCambio(), QStringLiteral("$ 10.000"));
        QVERIFY(c.d()->botonConfirmar()->isEnabled());
        captura(c.modal()->tarjeta(), QStringLiteral("confirmar_venta_dividido.png"));
        c.confirmar();
        QVERIFY(c.esperarResultado());
        const CobroConfirmado r = **c.resultado;
        QCOMPARE(r.metodoPago, kMixto);
        // Each row keeps its own method, amount and reference, and the method becomes mixed.
        QCOMPARE(r.pagos, (QList<FormaPago>{{kEfectivo, pesos(60000), std::nullopt}, {kDatafono, pesos(40000), QStringLiteral("V-1234")}}));
        QCOMPARE(r.efectivoRecibido, pesos(70000));
        QCOMPARE(r.cambio, pesos(10000));
    }

    // With no customer the dialog is titled for a final consumer, and the credit tab is refused
    // with a warning while the sale type stays cash.
    void creditoSinCliente()
    {
        EntradaCobro e = entrada(30000);
        e.feDisponible = true;
        Cobro c(e);
        bool subtitulo = false;
        for (QLabel *l : c.modal()->findChildren<QLabel *>())
            subtitulo = subtitulo || l->text() == QStringLiteral("CONSUMIDOR FINAL");
        QVERIFY(subtitulo);
        pulsar(c.d()->pestana(kCredito));
        QVERIFY(hayToast(QStringLiteral("Las ventas a crédito requieren un cliente asignado"), OrvaneToast::Variante::warning));
        QCOMPARE(c.d()->tipoVenta(), kContado);
        QCOMPARE(c.d()->notaFacturar(), QStringLiteral("Sin cliente identificado la venta no va a la DIAN. Elige un cliente para facturar."));
        c.confirmar();
        QVERIFY(c.esperarResultado());
        // The invoice switch stays on without a customer, and the charge still sends it as on.
        QVERIFY((*c.resultado)->facturarElectronicamente);   // the switch is on; the server decides without a customer
    }

    void creditoConAbonoYPlazo_data()
    {
        QTest::addColumn<QString>("plazo");
        QTest::addColumn<std::optional<int>>("dias");
        QTest::addColumn<QString>("aviso");   // under the field; the charge waits
        // An empty field gives no credit days and no warning.
        QTest::newRow("vacío") << "" << std::optional<int>() << "";
        QTest::newRow("cero") << "0" << std::optional<int>(0) << "";
        QTest::newRow("45") << "45" << std::optional<int>(45) << "";
        // 3650 days is the longest accepted term; one more day brings up the warning.
        QTest::newRow("el plazo más largo") << "3650" << std::optional<int>(3650) << "";
        QTest::newRow("más de diez años") << "3651" << std::optional<int>() << "Los días de crédito deben estar entre 1 y 3650.";
    }
    // Credit sale of 50000 for `kCliente`, with a 20000 initial payment and the term from each
    // data row.
    void creditoConAbonoYPlazo()
    {
        QFETCH(QString, plazo);
        QFETCH(std::optional<int>, dias);
        QFETCH(QString, aviso);
        EntradaCobro e = entrada(50000, kCliente);
        e.feDisponible = true;
        Cobro c(e);
        pulsar(c.d()->pestana(kCredito));
        QCOMPARE(c.d()->tipoVenta(), kCredito);
        // Switching to credit clears the payment list, so nothing is taken up front until an
        // initial payment is added.
        QCOMPARE(c.d()->pagos(), QList<FormaPago>{});
        QVERIFY(c.d()->plazo()->isVisible());
        QVERIFY(!c.d()->recibido()->isVisible());
        // Each "$" held to its amount where the line wraps.
        QCOMPARE(c.d()->findChild<QLabel *>(QStringLiteral("cupoCredito"))->text(),
                 moneda::montosSinCorte(QStringLiteral("Cupo disponible: $ 380.000 (cupo $ 500.000, ya debe $ 120.000)")));
        QCOMPARE(c.d()->notaFacturar(), QStringLiteral("Se emitirá factura electrónica ante la DIAN."));
        // Pressing the invoice row switches the electronic invoice off, and the note changes to
        // match.
        pulsar(c.d()->filaFacturar());
        QCOMPARE(c.d()->notaFacturar(), QStringLiteral("La venta se registra sin factura electrónica."));
        // An initial payment of part of the total.
        pulsar(c.d()->desglose()->enlace(QStringLiteral("Registrar abono inicial")));
        escribir(c.d()->desglose()->montoFila(0), QStringLiteral("20000"));
        escribir(c.d()->plazo(), plazo);
        QCOMPARE(c.d()->plazo()->error(), aviso);
        // An invalid term sets the same text as the blocking reason and disables confirm, so
        // pressing it yields no result and the row ends here.
        if (!aviso.isEmpty()) {
            QCOMPARE(c.d()->bloqueo(), std::optional<QString>(aviso));
            QVERIFY(!c.d()->botonConfirmar()->isEnabled());
            captura(c.modal()->tarjeta(), QStringLiteral("confirmar_venta_plazo_largo.png"));
            c.confirmar();
            QVERIFY(!c.resultado);
            return;
        }
        captura(c.modal()->tarjeta(), QStringLiteral("confirmar_venta_credito.png"));
        c.confirmar();
        QVERIFY(c.esperarResultado());
        const CobroConfirmado r = **c.resultado;
        QCOMPARE(r.tipoVenta, kCredito);
        QCOMPARE(r.metodoPago, kCredito);
        QCOMPARE(r.pagos, (QList<FormaPago>{{kEfectivo, pesos(20000), std::nullopt}}));
        QCOMPARE(r.diasCredito, dias);
        // Even with a cash initial payment, received cash and change stay empty for credit.
        QVERIFY(!r.efectivoRecibido && !r.cambio);   // a credit sale never sends them
        QVERIFY(!r.facturarElectronicamente);
    }

    // A 50000 initial payment on a 50000 credit sale leaves nothing owed, so it is blocked. Going
    // back to cash restores the single full payment and enables confirm.
    void abonoTotalNoSeConfirma()
    {
        Cobro c(entrada(50000, kCliente));
        pulsar(c.d()->pestana(kCredito));
        pulsar(c.d()->desglose()->enlace(QStringLiteral("Registrar abono inicial")));
        escribir(c.d()->desglose()->montoFila(0), QStringLiteral("50000"));
        QCOMPARE(c.d()->bloqueo(), QStringLiteral("No queda saldo por deber: esta venta es de contado."));
        QVERIFY(!c.d()->botonConfirmar()->isEnabled());
        // Back to cash: the single payment covers the total again.
        pulsar(c.d()->pestana(kContado));
        QVERIFY(c.d()->botonConfirmar()->isEnabled());
    }

    void facturacion_data()
    {
        // `disponible` and `desconocida` feed the input, `apagar` presses the row off, `fila` is
        // whether the row exists, and `envia` is the expected flag.
        QTest::addColumn<bool>("disponible");
        QTest::addColumn<bool>("desconocida");
        QTest::addColumn<bool>("apagar");
        QTest::addColumn<bool>("fila");
        QTest::addColumn<bool>("envia");
        QTest::newRow("disponible, encendida") << true << false << false << true << true;
        QTest::newRow("disponible, apagada") << true << false << true << true << false;
        QTest::newRow("no disponible") << false << false << false << false << false;
        // When availability is unknown no row is shown, yet the charge still asks for an
        // electronic invoice.
        QTest::newRow("desconocida") << false << true << false << false << true;
    }
    void facturacion()
    {
        QFETCH(bool, disponible);
        QFETCH(bool, desconocida);
        QFETCH(bool, apagar);
        QFETCH(bool, fila);
        QFETCH(bool, envia);
        EntradaCobro e = entrada(10000, kCliente);
        e.feDisponible = disponible;
        e.feDesconocida = desconocida;
        Cobro c(e);
        // The invoice row exists only when electronic invoicing is available.
        QCOMPARE(c.d()->filaFacturar() != nullptr, fila);
        if (apagar)
            pulsar(c.d()->filaFacturar());
        c.confirmar();
        QVERIFY(c.esperarResultado());
        QCOMPARE((*c.resultado)->facturarElectronicamente, envia);
    }

    // Cancelling closes the dialog with a result that is present but holds no charge, unlike a
    // dialog still open.
    void cancelarNoDevuelveNada()
    {
        Cobro c(entrada(10000));
        pulsar(c.modal()->findChild<AppButton *>(QStringLiteral("cancelarCobro")));
        QVERIFY(c.esperarResultado());
        QVERIFY(!c.resultado->has_value());
    }

    void sinExistencias_data()
    {
        QTest::addColumn<QByteArray>("lineas");
        QTest::addColumn<bool>("permite");
        QTest::addColumn<QStringList>("textos");
        // Product 1 appears twice: 2 packaged plus 0.5 by weight make 2.5 against a stock of 2.
        // Arena's 1 is within its 1.0000005. The service has no stock to check. Product 3, with
        // neither name nor stock, shows "-" and 0.
        const QByteArray carrito = R"([
            {"id_producto": 1, "nombre": "Cemento gris", "cantidad": 2, "stock_empaquetado": 2, "stock_menudeo": 0},
            {"id_servicio": 4, "nombre": "Instalación", "cantidad": 9},
            {"id_producto": 2, "nombre": "Arena", "cantidad": 1, "stock_empaquetado": 1.0000005},
            {"id_producto": 1, "nombre": "Cemento gris x kilo", "cantidad": 0.5, "es_menudeo": true, "stock_empaquetado": 2},
            {"id_producto": 3, "cantidad": 1}])";
        QTest::newRow("permitido") << carrito << true
                                   << QStringList{"Cemento gris x kilo  ·  se venden 2,5 y hay 2", "-  ·  se venden 1 y hay 0"};
        // When selling without stock is not allowed, the list comes back empty.
        QTest::newRow("no permitido") << carrito << false << QStringList{};
    }
    void sinExistencias()
    {
        QFETCH(QByteArray, lineas);
        QFETCH(bool, permite);
        QFETCH(QStringList, textos);
        QList<QJsonObject> l;
        for (const QJsonValue &v : QJsonDocument::fromJson(lineas).array())
            l << v.toObject();
        QCOMPARE(confirmar_venta::lineasSinExistencia(l, permite), textos);
    }

    // With lines short of stock, confirming first asks about negative inventory. Reviewing the
    // cart returns to the same open dialog, and continuing completes the charge.
    void confirmarEnNegativo()
    {
        EntradaCobro e = entrada(20000);
        e.sinExistencia = {QStringLiteral("Cemento gris  ·  se venden 2,5 y hay 2")};
        Cobro c(e);
        ConfirmarVentaDialog *d = c.d();
        c.confirmar();
        QTRY_COMPARE(c.modal()->titulo(), QStringLiteral("El inventario quedará en negativo"));
        captura(c.modal()->tarjeta(), QStringLiteral("inventario_negativo.png"));
        // "Revisar carrito" goes back to the charge dialog, still open.
        pulsar(c.modal()->findChild<AppButton *>(QStringLiteral("revisarCarrito")));
        // Retried because the question closes asynchronously before the charge dialog is on top
        // again.
        QTRY_COMPARE(c.d(), d);
        // Confirm was busy while the question was open and must be usable again.
        QTRY_VERIFY(!d->botonConfirmar()->ocupado());
        QVERIFY(!c.resultado);
        c.confirmar();
        QTRY_COMPARE(c.modal()->titulo(), QStringLiteral("El inventario quedará en negativo"));
        pulsar(c.modal()->findChild<AppButton *>(QStringLiteral("continuarCobro")));
        QVERIFY(c.esperarResultado());
        QVERIFY(c.resultado->has_value());
    }

    // ------------------------------------------------------------------ the registration

    void cuerpoDelRegistro()
    {
        Sesion s(negocio());
        Punto p;
        p.cliente = kCliente;
        p.concepto = QStringLiteral("servicios_generales");
        RegistroFalso f;
        RegistroVenta r(s.ambito, &s.pantalla, p.enlaces(), f.servicios());
        // The card reference " V-1 " is sent trimmed, and `dias_credito` is absent even though
        // `diasCredito` is 0.
        CobroConfirmado c{.metodoPago = kMixto, .tipoVenta = kContado, .cambio = pesos(500), .diasCredito = 0,
                          .efectivoRecibido = pesos(60500), .facturarElectronicamente = true, .imprimir = false,
                          .pagos = QList<FormaPago>{{kEfectivo, pesos(60000), std::nullopt}, {kDatafono, pesos(35000), QStringLiteral(" V-1 ")}}};
        const QJsonObject b = r.cuerpo(c);
        QCOMPARE(b.value("id_negocio").toInteger(), s.negocio.idNegocio);
        QCOMPARE(b.value("id_usuario").toInteger(), s.negocio.idUsuario);
        QCOMPARE(b.value("id_cliente").toInteger(), 7);
        QCOMPARE(b.value("metodo_pago").toString(), kMixto);
        QCOMPARE(b.value("tipo_venta").toString(), kContado);
        QVERIFY(!b.contains("dias_credito"));
        QCOMPARE(b.value("efectivo_recibido").toDouble(), 60500.0);
        QCOMPARE(b.value("cambio").toDouble(), 500.0);
        QCOMPARE(b.value("concepto_retencion").toString(), QStringLiteral("servicios_generales"));
        QCOMPARE(b.value("facturar_electronicamente").toBool(), true);
        QCOMPARE(b.value("pagos").toArray().at(1).toObject().value("referencia").toString(), QStringLiteral("V-1"));
        QCOMPARE(b.value("productos"), QJsonValue(p.productos));

        // The `Punto` is changed after `r` was built. `cuerpo` reads through the links, so the
        // next body has no customer and no concept.
        p.cliente.reset();
        p.concepto = QJsonValue();
        const QJsonObject credito =
            r.cuerpo({.metodoPago = kCredito, .tipoVenta = kCredito, .diasCredito = 45, .facturarElectronicamente = false});
        QVERIFY(credito.value("id_cliente").isNull());
        QVERIFY(credito.value("concepto_retencion").isNull());
        QCOMPARE(credito.value("dias_credito").toInt(), 45);
        // The credit body leaves out every cash field and the payment list.
        QVERIFY(!credito.contains("efectivo_recibido") && !credito.contains("cambio") && !credito.contains("pagos"));
    }

    // Three registrations in a row: printed, not printed, and a failed print. The count reaches 3
    // because a print failure does not undo a sale.
    void ventaRegistradaEImprime()
    {
        Sesion s(negocio());
        Punto p;
        RegistroFalso f;
        RegistroVenta r(s.ambito, &s.pantalla, p.enlaces(), f.servicios());
        const CobroConfirmado c{.metodoPago = kEfectivo, .tipoVenta = kContado, .cambio = pesos(5000),
                                .efectivoRecibido = pesos(100000), .imprimir = true};
        esperar(r.finalizar(c));
        QCOMPARE(p.registradas, 1);
        QVERIFY(hayToast(QStringLiteral("Venta guardada correctamente · Total: $ 95.000"), OrvaneToast::Variante::success));
        // Retried because printing happens after `finalizar` has returned.
        QTRY_COMPARE(f.impresos.size(), 1);
        QCOMPARE(f.impresos.first().first.value("codigo_comercial").toString(), QStringLiteral("VEN-000001"));
        QCOMPARE(f.impresos.first().second.efectivoRecibido, pesos(100000));
        QCOMPARE(f.impresos.first().second.cambio, pesos(5000));

        // Without the receipt switch, or without `consolidado`: no print, the short text.
        f.respuestas = {respuesta(201, R"({"venta": {"id_venta": 2}})")};
        esperar(r.finalizar({.metodoPago = kEfectivo, .tipoVenta = kContado, .imprimir = false}));
        QVERIFY(hayToast(QStringLiteral("Venta guardada correctamente"), OrvaneToast::Variante::success));
        // Gives a stray print time to happen; the count must still be 1.
        QTest::qWait(50);
        QCOMPARE(f.impresos.size(), 1);

        // A print failure is a warning; the sale stays registered.
        f.imprimirFalla = true;
        // No scripted answer is left, so the default sale comes back and printing throws.
        esperar(r.finalizar({.metodoPago = kEfectivo, .tipoVenta = kContado, .imprimir = true}));
        QTRY_VERIFY(hayToast(QStringLiteral("No se pudo abrir la impresión del recibo: la impresora no está disponible"),
                             OrvaneToast::Variante::warning));
        QCOMPARE(p.registradas, 3);
    }

    // A small timer-driven helper watches for the no-answer modal every 20 ms, records its detail
    // and presses the next scripted button: retry, then close.
    void unaClavePorCobro()
    {
        Sesion s(negocio());
        Punto p;
        RegistroFalso f;
        RegistroVenta r(s.ambito, &s.pantalla, p.enlaces(), f.servicios());
        const CobroConfirmado c{.metodoPago = kEfectivo, .tipoVenta = kContado, .cambio = pesos(5000), .efectivoRecibido = pesos(100000)};
        // A time-out: the sale may or may not have been registered. "Sin respuesta del servidor"
        // offers to send it again ("Reintentar": the same body with the same key, so the server
        // answers with the sale it has instead of a second one); closed, the sale stays.
        f.respuestas = {ResultadoCobro::conexion(QStringLiteral("la espera terminó")), ResultadoCobro::conexion(QStringLiteral("la espera terminó")),
                        ResultadoCobro::conexion(QStringLiteral("la espera terminó"))};
        // Three connection failures are scripted. The first charge plus its retry use two, and the
        // same charge pressed again uses the third.
        QStringList detalles;
        QStringList respuestas{QStringLiteral("reintentarVenta"), QStringLiteral("cerrarSinRespuesta")};
        QTimer vigia;
        connect(&vigia, &QTimer::timeout, this, [&] {
            AppModal *m = AppModal::superior(&s.pantalla);
            if (respuestas.isEmpty() || !m || m->cerrando() || m->titulo() != QStringLiteral("Sin respuesta del servidor"))
                return;
            detalles << m->findChild<QLabel *>(QStringLiteral("detalleSinRespuesta"))->text();
            pulsar(m->findChild<AppButton *>(respuestas.takeFirst()));
        });
        vigia.start(20);
        esperar(r.finalizar(c));
        // Two sends, the original and one retry, both under the same key.
        QCOMPARE(f.claves.size(), 2);
        QCOMPARE(f.claves.at(1), f.claves.at(0));
        QVERIFY(respuestas.isEmpty());
        QCOMPARE(detalles, QStringList(2, QStringLiteral("Error de conexión con el servidor: la espera terminó")));
        QCOMPARE(p.registradas, 0);
        // Busy is cleared after giving up, so a new press is allowed.
        QVERIFY(!r.ocupado());
        // The same charge pressed again later: still the same key.
        respuestas = {QStringLiteral("cerrarSinRespuesta")};
        esperar(r.finalizar(c));
        QCOMPARE(f.claves.size(), 3);
        QCOMPARE(f.claves.at(2), f.claves.at(0));
        QCOMPARE(p.registradas, 0);
        // Another received amount is another body: a new key.
        CobroConfirmado otro = c;
        // Received 95000 with no change is a different body, so it needs a different key, and this
        // time the default sale answers.
        otro.efectivoRecibido = pesos(95000);
        otro.cambio = Dinero();
        esperar(r.finalizar(otro));
        QCOMPARE(p.registradas, 1);
        QVERIFY(f.claves.at(3) != f.claves.at(2));
        QVERIFY(f.claves.at(3).startsWith(QStringLiteral("fe-")));
        // After a sale, the same cart again is a new sale.
        p.productos = f.cuerpos.first().value("productos").toArray();
        esperar(r.finalizar(otro));
        QCOMPARE(f.cuerpos.at(4), f.cuerpos.at(3));
        QVERIFY(f.claves.at(4) != f.claves.at(3));
    }

    // Registration takes 150 ms, and a second press during it is refused. Busy goes on and then
    // off, which makes exactly two change signals.
    void dobleToqueNoRegistraDos()
    {
        Sesion s(negocio());
        Punto p;
        RegistroFalso f;
        f.esperaMs = 150;
        RegistroVenta r(s.ambito, &s.pantalla, p.enlaces(), f.servicios());
        QSignalSpy ocupado(&r, &RegistroVenta::ocupadoCambiado);
        const CobroConfirmado c{.metodoPago = kEfectivo, .tipoVenta = kContado};
        QSignalSpy atendida(&r, &RegistroVenta::atendida);
        // Not awaited. The task runs until `registrar`'s timer suspends it, leaving `r` busy.
        r.finalizar(c);
        QVERIFY(r.ocupado());
        r.finalizar(c);   // refused while the first is on its way
        // `atendida` marks the end of handling the first press.
        QVERIFY(atendida.wait(5000));
        QCOMPARE(f.cuerpos.size(), 1);
        QCOMPARE(p.registradas, 1);
        QVERIFY(!r.ocupado());
        QCOMPARE(ocupado.count(), 2);
    }

    // A 409 with `requiere_caja` makes the register state be read again and the guard run once.
    // The sale is neither retried nor registered, and the cart is kept.
    void requiereCaja()
    {
        Sesion s(negocio());
        Punto p;
        RegistroFalso f;
        f.respuestas = {respuesta(409, R"({"requiere_caja": true, "mensaje": "Debes abrir tu caja antes de registrar ventas."})")};
        RegistroVenta r(s.ambito, &s.pantalla, p.enlaces(), f.servicios());
        esperar(r.finalizar({.metodoPago = kEfectivo, .tipoVenta = kContado}));
        // The register state was read again (the user has no shift) and the guard ran.
        QVERIFY(!s.ambito.caja().state().isLoading);
        QVERIFY(!s.ambito.caja().state().caja);
        QCOMPARE(p.guardias, 1);
        QCOMPARE(p.registradas, 0);
        QVERIFY(!p.productos.isEmpty());
        QCOMPARE(f.cuerpos.size(), 1);   // not retried
    }

    // A 409 shows the server's `mensaje` as the error. A 500 without one shows the generic text.
    // Neither registers a sale or empties the cart.
    void errorDelServidor()
    {
        Sesion s(negocio());
        Punto p;
        RegistroFalso f;
        f.respuestas = {respuesta(409, R"({"mensaje": "No hay existencias de Cemento gris para vender 3."})"), respuesta(500, R"({})")};
        RegistroVenta r(s.ambito, &s.pantalla, p.enlaces(), f.servicios());
        esperar(r.finalizar({.metodoPago = kEfectivo, .tipoVenta = kContado}));
        QVERIFY(hayToast(QStringLiteral("No hay existencias de Cemento gris para vender 3."), OrvaneToast::Variante::error));
        esperar(r.finalizar({.metodoPago = kEfectivo, .tipoVenta = kContado}));
        QVERIFY(hayToast(QStringLiteral("Error en la transacción"), OrvaneToast::Variante::error));
        QCOMPARE(p.registradas, 0);
        QVERIFY(!p.productos.isEmpty());
    }

    // A real customer without an email is created on the server. A 422 reporting the email as
    // missing opens the edit dialog, and after saving, the customer is chosen again and the sale
    // resent.
    void clienteIncompletoSeCompletaYReenvia()
    {
        const NegocioPrueba n = negocio();
        const RespuestaHttp creado = http_->post(QStringLiteral("/api/clientes/"),
                                                 {{"id_negocio", n.idNegocio}, {"identificacion", "1020304050"}, {"nombre", "LUISA GÓMEZ"},
                                                  {"tipo_persona", "natural"}, {"telefono", "3001234567"}},
                                                 n.access, "cliente-incompleto");
        QCOMPARE(creado.status, 201);
        // The id the server assigned; the resent body must carry it.
        const qint64 id = creado.json.value("id_cliente").toInteger();
        Sesion s(n);
        Punto p;
        p.cliente = QJsonObject{{"id_cliente", id}, {"identificacion", "1020304050"}, {"nombre", "LUISA GÓMEZ"},
                                {"tipo_persona", "natural"}, {"telefono", "3001234567"}};
        RegistroFalso f;
        f.respuestas = {respuesta(422, R"({"cliente_incompleto": true, "campos_faltantes": ["email"]})")};
        RegistroVenta r(s.ambito, &s.pantalla, p.enlaces(), f.servicios());
        QSignalSpy atendida(&r, &RegistroVenta::atendida);
        esperar(r.finalizar({.metodoPago = kEfectivo, .tipoVenta = kContado, .facturarElectronicamente = true, .imprimir = false}));
        QVERIFY(hayToast(QStringLiteral("Faltan datos del cliente para poder facturar."), OrvaneToast::Variante::warning));
        AppModal *m = nullptr;
        QTRY_VERIFY((m = AppModal::superior(&s.pantalla)) && m->titulo() == QStringLiteral("Editar cliente"));
        captura(m->tarjeta(), QStringLiteral("cliente_incompleto.png"));
        escribir(m->findChild<AppTextField *>(QStringLiteral("email")), QStringLiteral("luisa@ejemplo.co"));
        pulsar(m->findChild<AppButton *>(QStringLiteral("guardarCliente")));
        // Saved, read again by its identification, chosen, and the sale sent again.
        QTRY_COMPARE_WITH_TIMEOUT(f.cuerpos.size(), 2, 10000);
        QVERIFY(p.elegido);
        QCOMPARE(p.elegido->value("email").toString(), QStringLiteral("luisa@ejemplo.co"));
        // The resent body carries the same customer id. The second answer is the default sale,
        // which completes the registration.
        QCOMPARE(f.cuerpos.at(1).value("id_cliente").toInteger(), id);
        QTRY_COMPARE(p.registradas, 1);
    }
};

QTEST_MAIN(TstConfirmarVenta)
#include "tst_confirmar_venta.moc"
