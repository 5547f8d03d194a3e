// Support documents on the client: the rules of a row (actions, badge, payment, concept, DIAN
// messages) and of the form (withholding estimate, suggested expense type) as tables of cases;
// then the form and the page driven offscreen against the stand-in server running in this process,
// reached from the cash movements as an administrator does. A document, a payment and an annulment
// whose answers are lost are each recorded once when pressed again.
#include "apoyo_perdida.h"
#include "apoyo_suite.h"
#include "facturacion_prueba.h"
#include "ventas_prueba.h"

#include "providers/caja_provider.h"
#include "screens/caja_movimientos_screen.h"
#include "screens/documento_soporte_formulario.h"
#include "screens/documentos_soporte_screen.h"
#include "services/documento_soporte_service.h"
#include "utils/constantes.h"
#include "utils/moneda.h"
#include "widgets/dialogos/proveedor_modal.h"
#include "widgets/navegador.h"
#include "widgets/seccion_host.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"

#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>

namespace {
// Builds the JSON of a support document for the case tables: id 1, code DS-00001 and total 100000,
// with the case's own keys added on top or replacing these. The test class checks the row rules,
// the withholding estimate and the suggested expense type as tables of cases. It then drives the
// form and the list page offscreen against the server running in this process. Each end-to-end
// case registers its own business, creates payees through the API with proveedor, opens a register
// and only then builds the screen, so the screen's first load already sees that data.
QJsonObject doc(const QJsonObject &campos)
{
    // Every case starts from these three keys; QJsonObject::insert in the loop replaces a key that
    // is already there, so a case can override the total or the id as well as add new keys.
    QJsonObject d{{"id_documento_soporte", 1}, {"codigo_comercial", "DS-00001"}, {"total", 100000}};
    for (auto it = campos.begin(); it != campos.end(); ++it)
        d.insert(it.key(), it.value());
    return d;
}
}

// Gets the server (srv_), the HTTP client (http_), iniciar and terminar from SuitePantallas;
// clave_ is a counter that gives each payee creation its own request key.
class TstDocumentosSoporteScreen : public SuitePantallas {
    Q_OBJECT
    int clave_ = 0;

    // Creates a payee for business n and returns its id, or 0 when the answer has no id_proveedor.
    // obligado is sent as obligado_facturar, which decides whether the form offers the payee. Each
    // call raises clave_ first, so the first call sends the key p-1, the second p-2, and two
    // payees never share a key.
    qint64 proveedor(const NegocioPrueba &n, const QString &nit, bool obligado)
    {
        const RespuestaHttp r = http_->post(QStringLiteral("/api/proveedores/"),
                                            {{"id_negocio", n.idNegocio}, {"nit", nit}, {"nombre_empresa", QStringLiteral("Payee ") + nit},
                                             {"obligado_facturar", obligado}, {"departamento_empresa", "Antioquia"},
                                             {"ciudad_empresa", "Medellín"}, {"direccion_empresa", "Calle 1"}},
                                            n.access, "p-" + QByteArray::number(++clave_));
        return r.json.value(QStringLiteral("id_proveedor")).toInteger();
    }

private slots:
    // Starts the server for the documentos_soporte suite; if it fails, fallo_ carries the reason
    // and QtTest runs none of the cases.
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("documentos_soporte")), qPrintable(fallo_)); }
    // Before every case the client is pointed at the in-process server's URL, so the services
    // under test send their requests there.
    void init() { constantes::fijarDireccionServidor(srv_->url()); }
    void cleanupTestCase() { terminar(); }

    // Each row pairs a document with the keys of the actions its row should offer, in order, and
    // the badge text it should show.
    void reglasDeLaFila_data()
    {
        QTest::addColumn<QJsonObject>("documento");
        QTest::addColumn<QStringList>("acciones");
        QTest::addColumn<QString>("badge");
        QTest::newRow("emitido y pagado") << doc({{"estado_dian", "emitida"}}) << QStringList{"anular"} << "Emitida DIAN";
        // A document with saldo_pendiente and id_cxp adds abonar; queued with a balance offers no
        // annulment, while rejected with a balance offers all three.
        QTest::newRow("en cola con saldo") << doc({{"estado_dian", "pendiente"}, {"saldo_pendiente", 5000}, {"id_cxp", 3}})
                                           << QStringList{"reintentar", "abonar"} << "En cola DIAN";
        QTest::newRow("rechazado con saldo") << doc({{"estado_dian", "rechazada"}, {"saldo_pendiente", 5000}, {"id_cxp", 3}})
                                             << QStringList{"reintentar", "abonar", "anular"} << "Rechazada DIAN";
        // With no estado_dian the document reads as queued, and without a balance it offers
        // reintentar and anular.
        QTest::newRow("sin estado ni saldo") << doc({}) << QStringList{"reintentar", "anular"} << "En cola DIAN";
        // For an annulled document the badge adds the adjustment note's state after a middle dot;
        // the document's own estado_dian is ignored, as the rechazada in the next row still reads
        // just Anulado.
        QTest::newRow("anulado, nota emitida") << doc({{"estado", "anulado"}, {"nota_ajuste", QJsonObject{{"estado_dian", "emitida"}}}})
                                               << QStringList{} << "Anulado · nota emitida";
        QTest::newRow("anulado sin nota") << doc({{"estado", "anulado"}, {"estado_dian", "rechazada"}}) << QStringList{} << "Anulado";
        // Only an annulled document whose note is rejected or queued offers nota; an emitted note
        // or no note leaves no action.
        QTest::newRow("anulado, nota rechazada") << doc({{"estado", "anulado"}, {"nota_ajuste", QJsonObject{{"id_nota_ajuste", 4}, {"estado_dian", "rechazada"}}}})
                                                 << QStringList{"nota"} << "Anulado · nota rechazada";
        QTest::newRow("anulado, nota en cola") << doc({{"estado", "anulado"}, {"nota_ajuste", QJsonObject{{"estado_dian", "pendiente"}}}})
                                               << QStringList{"nota"} << "Anulado · nota en cola";
    }
    // Compares only the first member of each action pair, so the order and the set of keys are
    // pinned while their labels may change.
    void reglasDeLaFila()
    {
        QFETCH(QJsonObject, documento);
        QFETCH(QStringList, acciones);
        QFETCH(QString, badge);
        QStringList claves;
        for (const auto &a : documento_soporte::acciones(documento))
            claves << a.first;
        QCOMPARE(claves, acciones);
        QCOMPARE(documento_soporte::badge(documento).texto, badge);
    }

    void textosDeLaFila()
    {
        using namespace documento_soporte;
        // The register flag wins over metodo_pago, so efectivo paid from the register reads Caja;
        // with neither key the text is Transferencia.
        QCOMPARE(pago(doc({{"pagado_con_caja", true}, {"metodo_pago", "efectivo"}})), QStringLiteral("Caja"));
        QCOMPARE(pago(doc({{"metodo_pago", "efectivo"}})), QStringLiteral("Efectivo"));
        QCOMPARE(pago(doc({{"metodo_pago", "credito"}})), QStringLiteral("Crédito"));
        QCOMPARE(pago(doc({})), QStringLiteral("Transferencia"));
        const QJsonArray lineas{QJsonObject{{"descripcion", "Arriendo"}}, QJsonObject{{"descripcion", "Parqueadero"}}};
        // An empty observacion falls back to the line descriptions joined by comma and space; a
        // non-empty one wins over the lines; nothing at all gives a null QString.
        QCOMPARE(concepto(doc({{"observacion", ""}, {"detalles", lineas}})), QStringLiteral("Arriendo, Parqueadero"));
        QCOMPARE(concepto(doc({{"observacion", "Local"}, {"detalles", lineas}})), QStringLiteral("Local"));
        QCOMPARE(concepto(doc({})), QString());
        // For an annulled document the message is a prefix line, then the note's message, then the
        // document's own, joined by newlines; an empty dian_mensaje gives a null QString.
        QCOMPARE(mensaje(doc({{"estado", "anulado"}, {"nota_ajuste", QJsonObject{{"dian_mensaje", "Validada"}}}, {"dian_mensaje", "OK"}})),
                 QStringLiteral("Anulado: \nNota de ajuste: Validada\nOK"));
        QCOMPARE(mensaje(doc({{"dian_mensaje", ""}})), QString());
    }

    // Rates are the server's fractions; the base is reached at its value exactly.
    void retencionEstimada_data()
    {
        QTest::addColumn<QJsonObject>("concepto");
        QTest::addColumn<bool>("declarante");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("esperada");
        // Base 100000, 3.5 % for a declarant and 6 % for anyone else: 100000 gives 3500, 99999 is
        // under the base and gives 0, 100001 gives 3500.035 which becomes 3500.04, and 200000 for
        // a non-declarant gives 12000.
        const QJsonObject c{{"codigo", "x"}, {"base_pesos", 100000}, {"rate_declarante", 0.035}, {"rate_no_declarante", 0.06}};
        // No concept gives no withholding however large the total, here a million.
        QTest::newRow("sin concepto") << QJsonObject{} << true << 1000000.0 << 0.0;
        QTest::newRow("en la base") << c << true << 100000.0 << 3500.0;
        QTest::newRow("un peso bajo la base") << c << true << 99999.0 << 0.0;
        QTest::newRow("al centavo") << c << true << 100001.0 << 3500.04;
        QTest::newRow("no declarante") << c << false << 200000.0 << 12000.0;
        // A concept without base_pesos withholds from the first peso, 1000 × 11 % = 110; a concept
        // without the rate for the payee's class withholds nothing.
        QTest::newRow("sin base: desde el primer peso") << QJsonObject{{"codigo", "h"}, {"rate_declarante", 0.11}} << true << 1000.0 << 110.0;
        QTest::newRow("sin la tarifa de su clase") << QJsonObject{{"codigo", "h"}, {"rate_declarante", 0.11}} << false << 1000.0 << 0.0;
    }
    void retencionEstimada()
    {
        QFETCH(QJsonObject, concepto);
        QFETCH(bool, declarante);
        QFETCH(double, total);
        QFETCH(double, esperada);
        // An empty object in the table means no concept and is passed as std::nullopt; totals and
        // results go through Dinero so both sides compare as money, not doubles.
        const std::optional<QJsonObject> c = concepto.isEmpty() ? std::nullopt : std::optional(concepto);
        QCOMPARE(DocumentoSoporteService::retencionEstimada(c, declarante, *Dinero::desdePesos(total)), *Dinero::desdePesos(esperada));
    }

    void tipoGastoSugerido_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("tipo");
        // Both leases map to arriendo, both transports to transporte, three service codes to
        // servicios, and any other code, the empty one included, to otro.
        QTest::newRow("inmuebles") << "arrendamiento_inmuebles" << "arriendo";
        QTest::newRow("muebles") << "arrendamiento_muebles" << "arriendo";
        QTest::newRow("honorarios") << "honorarios" << "honorarios";
        QTest::newRow("carga") << "transporte_carga" << "transporte";
        QTest::newRow("pasajeros") << "transporte_pasajeros" << "transporte";
        QTest::newRow("servicios") << "servicios_generales" << "servicios";
        QTest::newRow("aseo y vigilancia") << "aseo_vigilancia" << "servicios";
        QTest::newRow("hoteles") << "hoteles_restaurantes" << "servicios";
        QTest::newRow("otro código") << "compras_generales" << "otro";
        QTest::newRow("ninguno") << "" << "otro";
    }
    void tipoGastoSugerido()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, tipo);
        QCOMPARE(DocumentoSoporteService::tipoGastoSugerido(codigo), tipo);
    }

    // An administrator reaches the page from the cash movements, generates a document from the
    // register through the form, sees it listed, annuls it (a reason is required) and goes back.
    void desdeMovimientosDeCaja()
    {
        // Invoicing is activated so the document can end as Emitida DIAN; activarFacturacion
        // returns an error text, empty when it worked.
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("dspant"));
        const QString fe = activarFacturacion(*http_, n, {{"fe_email", "fe@dspant.co"}, {"fe_client_id", "cliente-ds"},
                                                          {"fe_client_secret", "Secreto-DS-44"}, {"fe_password", "Clave-DS-55"}});
        QVERIFY2(fe.isEmpty(), qPrintable(fe));
        // Two payees, but the one obliged to invoice must not reach the form's dropdown; the
        // register opens with 200000, below the 267000 of the first attempt.
        const qint64 payee = proveedor(n, QStringLiteral("71555111"), false);
        proveedor(n, QStringLiteral("900555222"), true);
        QVERIFY(payee > 0);
        QVERIFY(abrirCaja(*http_, n, 200000) > 0);

        VentanaPrueba v;
        AmbitoRaiz ambito;
        iniciarSesion(ambito, n);
        // The register is loaded before the snapshot, because saldoEsperado reads the open
        // register and every later cash check is measured against enCaja.
        esperar(ambito.caja().cargar(n.idNegocio));
        QVERIFY(ambito.caja().state().caja);
        const Dinero enCaja = CajaNotifier::saldoEsperado(*ambito.caja().state().caja);
        // The cash movements section is built and pushed first, so the page under test is reached
        // through its button as a user would reach it.
        auto *caja = construirSeccion(QStringLiteral("MOVIMIENTOS_CAJA"), ambito, {});
        v.navegador->push(caja);
        AppButton *abrir = nullptr;
        QTRY_VERIFY((abrir = visible<AppButton>(caja, QStringLiteral("documentosSoporte"))));
        pulsar(abrir);
        DocumentosSoporteScreen *pagina = nullptr;
        // Polls until the top of the navigator is a DocumentosSoporteScreen, then until its first
        // load ends; with no documents the empty state shows.
        QTRY_VERIFY((pagina = v.tope<DocumentosSoporteScreen>()));
        QTRY_VERIFY(!pagina->cargando());
        QVERIFY(visible<QWidget>(pagina, QStringLiteral("sinDocumentos")));

        pulsar(hijo<AppButton>(pagina, QStringLiteral("generarDocumento")));
        FormularioDocumentoSoporte *f = nullptr;
        // The form is the body of the window's topmost modal; the cast gives null until that modal
        // exists and holds a FormularioDocumentoSoporte.
        QTRY_VERIFY((f = AppModal::superior(&v.ventana) ? qobject_cast<FormularioDocumentoSoporte *>(AppModal::superior(&v.ventana)->cuerpo())
                                                        : nullptr));
        QTRY_VERIFY(!f->cargando());
        // Only the payee not obliged to invoice is offered.
        auto *payees = hijo<AppDropdownField>(f, QStringLiteral("proveedor"));
        QCOMPARE(payees->options().size(), 1);
        QCOMPARE(payees->options().first().first.toLongLong(), payee);

        // Nothing is sent without a payee.
        pulsar(hijo<AppButton>(f, QStringLiteral("confirmarGenerar")));
        QTRY_VERIFY(hayToast(QStringLiteral("Elige a quién le pagas"), OrvaneToast::Variante::warning));
        // The option text is the name upper-cased followed by the NIT after a middle dot.
        QVERIFY(elegir(f, QStringLiteral("proveedor"), QStringLiteral("PAYEE 71555111 · 71555111")));

        // Lines: 1,5 × 200.000 = 300.000; the remove button shows with two lines.
        QVERIFY(!visible<AppButton>(f, QStringLiteral("quitarLinea")));
        escribir(f, QStringLiteral("descripcion"), QStringLiteral("Arriendo bodega"));
        escribir(f, QStringLiteral("cantidad"), QStringLiteral("1,5"));
        escribir(f, QStringLiteral("valor"), QStringLiteral("200000"));
        QCOMPARE(f->total(), Dinero::pesos(300000));
        pulsar(hijo<AppButton>(f, QStringLiteral("agregarLinea")));
        QCOMPARE(f->numeroLineas(), 2);
        QTRY_VERIFY(visible<AppButton>(f, QStringLiteral("quitarLinea")));
        QCOMPARE(f->lineasParaEnviar().size(), 1);   // the blank second line is not sent
        // Removing index 1 drops the blank second line, leaving the filled first one.
        f->quitarLinea(1);
        QCOMPARE(f->numeroLineas(), 1);

        // The concept suggests the expense type until one is chosen by hand.
        f->elegirConcepto(QStringLiteral("arrendamiento_inmuebles"));
        // With no type chosen by hand, a concept sets the suggested type and shows the declarant
        // switch.
        QCOMPARE(f->tipoGasto(), QStringLiteral("arriendo"));
        QVERIFY(visible<AppSwitch>(f, QStringLiteral("declarante")));
        QCOMPARE(f->retencion(), Dinero());   // 300.000 is below the rent's base of 10 UVT
        // Clearing the concept puts the type back to otro and hides the declarant switch.
        f->elegirConcepto(QString());
        QCOMPARE(f->tipoGasto(), QStringLiteral("otro"));
        QVERIFY(!visible<AppSwitch>(f, QStringLiteral("declarante")));
        // Once the type is chosen by hand, a later concept leaves it alone: honorarios would
        // suggest honorarios, yet servicios stays.
        f->elegirTipoGasto(QStringLiteral("servicios"));
        f->elegirConcepto(QStringLiteral("honorarios"));
        QCOMPARE(f->tipoGasto(), QStringLiteral("servicios"));

        // From the register: 300.000 - 11 % = 267.000 leaves it; the register holds 200.000.
        pulsar(hijo<AppSwitch>(f, QStringLiteral("pagarConCaja")));
        // Honorarios withholds 11 %: 300000 gives 33000, which is why 267000 would leave the
        // register.
        QCOMPARE(f->retencion(), Dinero::pesos(33000));
        QTRY_VERIFY(visible<QLabel>(f, QStringLiteral("avisoCaja")));
        // Paying from the register sends metodo_pago efectivo while dias_credito still carries 30.
        QCOMPARE(f->solicitud().value(QStringLiteral("metodo_pago")).toString(), QStringLiteral("efectivo"));
        QCOMPARE(f->solicitud().value(QStringLiteral("dias_credito")).toInt(), 30);
        captura(&v.ventana, QStringLiteral("documento_soporte_formulario.png"));
        captura(f, QStringLiteral("documento_soporte_formulario_completo.png"));
        // The server refuses taking more than the drawer holds; the form stays as it was.
        pulsar(hijo<AppButton>(f, QStringLiteral("confirmarGenerar")));
        // The refusal comes from the server, so the wait is up to 10 s; the modal must still be
        // open and the lines untouched, so the user can correct them.
        QTRY_VERIFY_WITH_TIMEOUT(hayToast(QStringLiteral("La salida supera el efectivo esperado en caja"), OrvaneToast::Variante::error), 10000);
        QVERIFY(AppModal::superior(&v.ventana));
        QCOMPARE(f->total(), Dinero::pesos(300000));
        // One unit: 200.000 - 11 % = 178.000 fits.
        escribir(f, QStringLiteral("cantidad"), QStringLiteral("1"));
        QTRY_VERIFY(!visible<QLabel>(f, QStringLiteral("avisoCaja")));
        pulsar(hijo<AppButton>(f, QStringLiteral("confirmarGenerar")));
        QTRY_VERIFY(!AppModal::superior(&v.ventana));
        QTRY_COMPARE(pagina->documentos().size(), 1);
        const QJsonObject d = pagina->documentos().first();
        // total is the gross line value; total_pagado is what left the register after the 22000
        // withheld.
        QCOMPARE(lectura::numero(d.value(QStringLiteral("total"))), 200000.0);
        QCOMPARE(lectura::numero(d.value(QStringLiteral("total_pagado"))), 178000.0);
        QCOMPARE(documento_soporte::pago(d), QStringLiteral("Caja"));
        QCOMPARE(documento_soporte::badge(d).texto, QStringLiteral("Emitida DIAN"));
        // The register state followed the exit.
        QTRY_COMPARE(CajaNotifier::saldoEsperado(*ambito.caja().state().caja), enCaja - Dinero::pesos(178000));

        captura(&v.ventana, QStringLiteral("documentos_soporte_lista.png"));
        // Annul: an empty reason keeps the dialog open.
        auto t = pagina->ejecutar(QStringLiteral("anular"), d);
        AppModal *m = nullptr;
        QTRY_VERIFY((m = AppModal::superior(&v.ventana)));
        pulsar(hijo<AppButton>(m, QStringLiteral("confirmarAnular")));
        QTRY_VERIFY(hayToast(QStringLiteral("Escribe el motivo de la anulación"), OrvaneToast::Variante::warning));
        QVERIFY(AppModal::superior(&v.ventana));
        escribir(m, QStringLiteral("motivo"), QStringLiteral("Valor equivocado"));
        pulsar(hijo<AppButton>(m, QStringLiteral("confirmarAnular")));
        esperar(std::move(t));
        // Annulling keeps the document in the list; only the first seven characters of the badge
        // are compared, as the rest depends on the adjustment note.
        QCOMPARE(pagina->documentos().size(), 1);
        QCOMPARE(documento_soporte::badge(pagina->documentos().first()).texto.left(7), QStringLiteral("Anulado"));
        // Annulling returns the 178000 to the register, back to the balance taken before the
        // document.
        QTRY_COMPARE(CajaNotifier::saldoEsperado(*ambito.caja().state().caja), enCaja);

        // Back to the cash movements.
        pulsarCuando(pagina, QStringLiteral("volver"));
        QTRY_COMPARE(v.tope(), caja);

        // There and back without touching the register: the button is ready again and the list
        // is read anew.
        QSignalSpy leida(caja, SIGNAL(cargado()));
        QTRY_VERIFY((abrir = visible<AppButton>(caja, QStringLiteral("documentosSoporte"))) && abrir->isEnabled());
        pulsar(abrir);
        QTRY_VERIFY((pagina = v.tope<DocumentosSoporteScreen>()));
        QTRY_VERIFY(!pagina->cargando());
        pulsarCuando(pagina, QStringLiteral("volver"));
        QTRY_COMPARE(v.tope(), caja);
        // Up to 10 s for the movements screen to reload after the page is popped, though the
        // register did not change; then the button must be enabled again.
        QTRY_VERIFY_WITH_TIMEOUT(leida.count() > 0, 10000);
        QTRY_VERIFY((abrir = visible<AppButton>(caja, QStringLiteral("documentosSoporte"))) && abrir->isEnabled());
    }

    // The "pay from the register" switch follows the register: on while one is open, off and
    // locked once it is closed, and what is sent follows it.
    void interruptorSigueLaCaja()
    {
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("dsinterr"));
        // abrirCaja returns the register's id, needed below to close it through the API.
        const qint64 id = abrirCaja(*http_, n, 50000);
        QVERIFY(id > 0);
        PantallaPrueba<FormularioDocumentoSoporte> s(n);
        // The register is loaded into the scope's provider before the form's load is awaited, so
        // the switch starts enabled.
        esperar(s.ambito->caja().cargar(n.idNegocio));
        QTRY_VERIFY(!s.p->cargando());
        auto *interruptor = hijo<AppSwitch>(s.p, QStringLiteral("pagarConCaja"));
        QVERIFY(interruptor->isEnabled());
        pulsar(interruptor);
        QVERIFY(interruptor->value());
        QCOMPARE(s.p->solicitud().value(QStringLiteral("pagar_con_caja")), QJsonValue(true));
        // Closes the register on the server, counted at its opening 50000, then reloads the
        // provider; the form has to react to that reload.
        QCOMPARE(http_->post(QStringLiteral("/api/caja/%1/cerrar").arg(id), {{"saldo_contado", 50000}}, n.access, claveNueva()).status, 200);
        esperar(s.ambito->caja().cargar(n.idNegocio));
        QVERIFY(!s.ambito->caja().state().caja);
        // The form follows the provider: the switch turns off and locks, the request sends
        // pagar_con_caja false and the payment method field shows again.
        QVERIFY(!interruptor->value());
        QVERIFY(!interruptor->isEnabled());
        QCOMPARE(s.p->solicitud().value(QStringLiteral("pagar_con_caja")), QJsonValue(false));
        QVERIFY(visible<QWidget>(s.p, QStringLiteral("metodoPago")));
    }

    // A credit document's balance paid from the list with the register's cash: the amount starts
    // as the balance, to the cent, the balance falls and the register state follows.
    void pagoDeUnSaldo_data()
    {
        QTest::addColumn<QString>("negocio");
        QTest::addColumn<double>("valor");       // the document's single line
        QTest::addColumn<QString>("propuesto");  // what the amount field starts with
        QTest::addColumn<QString>("pagado");     // what the user types
        QTest::addColumn<qint64>("restante");    // the balance left, in cents
        // 250000 less 100000 leaves 150000 pesos, 15000000 cents; 1234,50 less 1000 leaves 234,50,
        // 23450 cents. The proposed amount uses dots for thousands and a comma before cents, and
        // whole pesos show no cents.
        QTest::newRow("pesos enteros") << "dsabono" << 250000.0 << "250.000" << "100000" << qint64(15000000);
        QTest::newRow("saldo con centavos") << "dsabonocent" << 1234.5 << "1.234,50" << "1000" << qint64(23450);
    }
    void pagoDeUnSaldo()
    {
        QFETCH(QString, negocio);
        QFETCH(double, valor);
        QFETCH(QString, propuesto);
        QFETCH(QString, pagado);
        QFETCH(qint64, restante);
        const NegocioPrueba n = registrarNegocio(*http_, negocio);
        const qint64 payee = proveedor(n, QStringLiteral("71777111"), false);
        QVERIFY(abrirCaja(*http_, n, 400000) > 0);
        // The document is made straight through the API on credit so it carries a balance; the key
        // holds the business name, so each row sends its own.
        const RespuestaHttp g = http_->post(QStringLiteral("/api/documentos-soporte/registro"),
                                            {{"id_proveedor", payee}, {"metodo_pago", "credito"}, {"tipo_gasto", "servicios"},
                                             {"lineas", QJsonArray{QJsonObject{{"descripcion", "Mantenimiento"}, {"cantidad", 1}, {"valor_unitario", valor}}}}},
                                            n.access, (QStringLiteral("abono-") + negocio).toUtf8());
        QCOMPARE(g.status, 201);
        PantallaPrueba<DocumentosSoporteScreen> s(n);
        QVERIFY(s.cargada());
        esperar(s.ambito->caja().cargar(n.idNegocio));
        // Register balance before the payment, for the difference checked at the end.
        const Dinero enCaja = CajaNotifier::saldoEsperado(*s.ambito->caja().state().caja);
        QCOMPARE(s.p->documentos().size(), 1);
        const QJsonObject d = s.p->documentos().first();
        QStringList claves;
        for (const auto &a : documento_soporte::acciones(d))
            claves << a.first;
        // The document stays queued because this business has no invoicing activated, so it offers
        // reintentar and abonar but no annulment.
        QCOMPARE(claves, (QStringList{"reintentar", "abonar"}));   // in queue: no electronic invoicing here

        auto t = s.p->ejecutar(QStringLiteral("abonar"), d);
        QTRY_VERIFY(s.modal());
        QCOMPARE(hijo<AppTextField>(s.modal(), QStringLiteral("monto"))->text(), propuesto);
        escribir(s.modal(), QStringLiteral("monto"), pagado);
        auto *metodo = hijo<AppSegmented>(s.modal(), QStringLiteral("metodoAbono"));
        // After setSelected, changed is emitted by hand with the same text, so the dialog's
        // handler sees the choice of register cash.
        metodo->setSelected(QStringLiteral("Efectivo de la caja"));
        emit metodo->changed(QStringLiteral("Efectivo de la caja"));
        pulsar(hijo<AppButton>(s.modal(), QStringLiteral("confirmarAbono")));
        esperar(std::move(t));
        QTRY_VERIFY(hayToast(QStringLiteral("Pago registrado con éxito"), OrvaneToast::Variante::success));
        QCOMPARE(lectura::dinero(s.p->documentos().first().value(QStringLiteral("saldo_pendiente"))), Dinero::centavos(restante));
        // The register falls by exactly the typed amount, read with moneda::parseMoneda, so 1000
        // and 100000 are taken as whole pesos.
        QCOMPARE(CajaNotifier::saldoEsperado(*s.ambito->caja().state().caja), enCaja - *moneda::parseMoneda(pagado));
    }

    // The answer is lost on the way of a new document and of a payment of its balance: the form
    // stays, or the payment is entered again with the same data, and the same press carries the
    // same key; the server holds one of each.
    void respuestaPerdida_data()
    {
        QTest::addColumn<QString>("accion");
        QTest::newRow("generar") << "generar";
        QTest::newRow("pagar el saldo") << "abonar";
    }
    void respuestaPerdida()
    {
        QFETCH(QString, accion);
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("dspierde") + accion);
        // The NIT ends with the action name's length padded to three digits, so generar (7
        // letters) gives 71888007 and abonar (6) gives 71888006, two different payees.
        const qint64 payee = proveedor(n, QStringLiteral("71888%1").arg(accion.size(), 3, 10, QLatin1Char('0')), false);
        QVERIFY(abrirCaja(*http_, n, 400000) > 0);
        // Counts this business's rows straight from the server's database, so a second record
        // saved after a lost answer would show.
        const auto cuantos = [&](const QString &sql) { return srv_->db().valor(sql.arg(n.idNegocio)).toInt(); };
        const QString documentos = QStringLiteral("SELECT COUNT(*) FROM documentos_soporte WHERE id_negocio = %1");
        const QString pagos = QStringLiteral("SELECT COUNT(*) FROM abonos_cxp a JOIN cuentas_por_pagar x ON x.id_cxp = a.id_cxp WHERE x.id_negocio = %1");
        if (accion == QStringLiteral("generar")) {
            // Answers on this path are lost while the server still handles the request; envios
            // counts the sends and mismaClave compares their keys.
            RespuestaPerdida perdida(srv_->url(), "/api/documentos-soporte/registro");
            PantallaPrueba<DocumentosSoporteScreen> s(n);
            QVERIFY(s.cargada());
            pulsar(hijo<AppButton>(s.p, QStringLiteral("generarDocumento")));
            FormularioDocumentoSoporte *f = nullptr;
            QTRY_VERIFY((f = s.modal() ? qobject_cast<FormularioDocumentoSoporte *>(s.modal()->cuerpo()) : nullptr));
            QTRY_VERIFY(!f->cargando());
            QVERIFY(elegir(f, QStringLiteral("proveedor"), QStringLiteral("PAYEE %1 · %1").arg(QStringLiteral("71888%1").arg(accion.size(), 3, 10, QLatin1Char('0')))));
            escribir(f, QStringLiteral("descripcion"), QStringLiteral("Arriendo bodega"));
            escribir(f, QStringLiteral("valor"), QStringLiteral("200000"));
            pulsar(hijo<AppButton>(f, QStringLiteral("confirmarGenerar")));
            // The first press ends in a connection error; if not, the failure message lists every
            // toast seen.
            QTRY_VERIFY2(hayErrorDeConexion(), qPrintable(toasts().join(QLatin1Char('|'))));
            QCOMPARE(perdida.envios(), 1);
            // The same form is still open, so pressing again sends the same data.
            QVERIFY(s.modal() && s.modal()->cuerpo() == f);
            // The server has already stored the document though the client never heard back.
            QCOMPARE(cuantos(documentos), 1);
            pulsar(hijo<AppButton>(f, QStringLiteral("confirmarGenerar")));
            // The second press gets its answer and the modal closes; both sends carried one key
            // and the count stays 1.
            QTRY_VERIFY(!s.modal());
            QVERIFY2(perdida.mismaClave(), qPrintable(perdida.detalle()));
            QCOMPARE(cuantos(documentos), 1);
            // The generar row ends here; the rest runs only for the payment row.
            return;
        }
        // A credit document of 250000, so there is a balance to pay against.
        const RespuestaHttp g = http_->post(QStringLiteral("/api/documentos-soporte/registro"),
                                            {{"id_proveedor", payee}, {"metodo_pago", "credito"}, {"tipo_gasto", "servicios"},
                                             {"lineas", QJsonArray{QJsonObject{{"descripcion", "Mantenimiento"}, {"cantidad", 1}, {"valor_unitario", 250000}}}}},
                                            n.access, "perdida-ds-" + accion.toLatin1());
        QCOMPARE(g.status, 201);
        PantallaPrueba<DocumentosSoporteScreen> s(n);
        QVERIFY(s.cargada());
        QCOMPARE(s.p->documentos().size(), 1);
        const QJsonObject d = s.p->documentos().first();
        // Only answers from the payment path are lost; the document above was made before this
        // object existed.
        RespuestaPerdida perdida(srv_->url(), "/api/compras/pagar");
        // Each call opens the payment dialog from the page, types 100000, confirms and waits for
        // the action's task.
        const auto pagar = [&] {
            auto t = s.p->ejecutar(accion, d);
            QTRY_VERIFY(s.modal());
            escribir(s.modal(), QStringLiteral("monto"), QStringLiteral("100000"));
            pulsar(hijo<AppButton>(s.modal(), QStringLiteral("confirmarAbono")));
            esperar(std::move(t));
        };
        pagar();
        QTRY_VERIFY2(hayErrorDeConexion(), qPrintable(toasts().join(QLatin1Char('|'))));
        QCOMPARE(perdida.envios(), 1);
        // The payment was stored although its answer was lost.
        QCOMPARE(cuantos(pagos), 1);
        pagar();
        QVERIFY2(perdida.mismaClave(), qPrintable(perdida.detalle()));
        // The retry carried the same key, the count stays 1, and this time the success toast
        // shows.
        QCOMPARE(cuantos(pagos), 1);
        QTRY_VERIFY(hayToast(QStringLiteral("Pago registrado con éxito"), OrvaneToast::Variante::success));
    }

    // Opened from the form, the supplier dialog starts as a natural person who issues no invoices.
    void nuevoPayeeDesdeElFormulario()
    {
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("dspayee"));
        PantallaPrueba<FormularioDocumentoSoporte> s(n);
        QVERIFY(s.cargada());
        pulsar(hijo<AppButton>(s.p, QStringLiteral("nuevoProveedor")));
        QTRY_VERIFY(s.dialogo<ProveedorModal>());
        ProveedorModal *m = s.dialogo<ProveedorModal>();
        // The payee dialog opened from this form starts as a natural person not obliged to
        // invoice, the only kind of payee the form's dropdown offers.
        QCOMPARE(m->tipoPersona(), QStringLiteral("natural"));
        QVERIFY(!m->obligadoFacturar());
        escribir(m, QStringLiteral("nit"), QStringLiteral("71666111"));
        escribir(m, QStringLiteral("nombreEmpresa"), QStringLiteral("arrendador nuevo"));
        // s.tras wraps the save press and must return true; afterwards the form's request carries
        // a positive id_proveedor, so the new payee is chosen in the form.
        QVERIFY(s.tras([&] { pulsar(hijo<AppButton>(s.modal(), QStringLiteral("guardarProveedor"))); }));
        QCOMPARE(s.p->solicitud().value(QStringLiteral("id_proveedor")).toInteger() > 0, true);
    }
};

// QTEST_MAIN gives the main that runs each private slot in order; the moc include is needed
// because this .cpp holds a Q_OBJECT class.
QTEST_MAIN(TstDocumentosSoporteScreen)
#include "tst_documentos_soporte_screen.moc"
