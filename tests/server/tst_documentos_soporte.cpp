// Support documents over real HTTP against the server's simulated invoicing provider: the
// generation (payee rules, lines, withholding at source, payment out of the register, credit),
// DIAN states and retries, the annulment with its adjustment note and the cash that comes back,
// what is refused, rights and business isolation.
// The whole suite runs on SQLite, and again on PostgreSQL when one is available.
#include "suite_servidor.h"
#include "core/base_datos.h"
#include "core/servicios.h"
#include "facturacion_prueba.h"
#include "ventas_prueba.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {
// Builds JSON lines and request bodies for support documents, posts them to the server, and checks
// the results through responses, list lookups and direct counts on the database. initTestCase runs
// first: it enables electronic invoicing for business a_ only, sets the range for the adjustment
// note, creates three suppliers of a_ and opens a_'s register. b_ is left without invoicing and
// without an open register, which the queue and "sinCaja" cases depend on. cuerpo gives a default
// credit body that each test overrides key by key. simulacion changes the live provider mode, and
// cleanup puts it back to "normal" after every test. Documents and cash movements pile up across
// tests, so checks compare counts before and after, or look at one document's own movements.
QJsonObject linea(const QString &descripcion, double cantidad, double valor)
{
    return {{QStringLiteral("descripcion"), descripcion}, {QStringLiteral("cantidad"), cantidad}, {QStringLiteral("valor_unitario"), valor}};
}
}

class PruebaDocumentosSoporte : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // Increased on each POST that needs a key, so no two requests share the string passed as the
    // fourth argument.
    int contador_ = 0;
    // payee_ must not invoice and has a full location, obligado_ is obliged to invoice, and
    // sinDireccion_ has no department, city or address; each one feeds a different acceptance or
    // refusal case.
    qint64 payee_ = 0, obligado_ = 0, sinDireccion_ = 0;   // suppliers of a_

    // Returns the new supplier's id, or 0 if the response has none, which initTestCase checks.
    qint64 proveedor(const NegocioPrueba &n, const QString &nit, bool obligado, bool conUbicacion = true)
    {
        QJsonObject b{{"id_negocio", n.idNegocio}, {"nit", nit}, {"nombre_empresa", QStringLiteral("Payee ") + nit},
                      {"tipo_persona", "natural"}, {"obligado_facturar", obligado}};
        if (conUbicacion) {
            b.insert(QStringLiteral("departamento_empresa"), QStringLiteral("Antioquia"));
            b.insert(QStringLiteral("ciudad_empresa"), QStringLiteral("Medellín"));
            b.insert(QStringLiteral("direccion_empresa"), QStringLiteral("Carrera 43 # 10-20"));
        }
        const RespuestaHttp r = http_->post(QStringLiteral("/api/proveedores/"), b, n.access, "prv-" + QByteArray::number(++contador_));
        return r.json.value(QStringLiteral("id_proveedor")).toInteger();
    }

    QJsonObject cuerpo(const NegocioPrueba &n, qint64 idProveedor, const QJsonObject &extra = {})
    {
        // The default is one line of 1,000,000, transfer on 30 days' credit, not paid from the
        // register, no withholding concept, and a declarant payee.
        QJsonObject b{{"id_negocio", n.idNegocio},
                      {"id_proveedor", idProveedor},
                      {"observacion", "Arriendo del local, diciembre"},
                      {"lineas", QJsonArray{linea("Arriendo local", 1, 1000000)}},
                      {"pagar_con_caja", false},
                      {"metodo_pago", "transferencia"},
                      {"dias_credito", 30},
                      {"tipo_gasto", "arriendo"},
                      {"retencion_concepto", QJsonValue::Null},
                      {"proveedor_declarante", true}};
        // insert replaces a key that already exists, so extra overrides any default and can add
        // new keys.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            b.insert(it.key(), it.value());
        return b;
    }

    RespuestaHttp generar(const NegocioPrueba &n, const QJsonObject &b)
    {
        return http_->post(QStringLiteral("/api/documentos-soporte/registro"), b, n.access, "ds-" + QByteArray::number(++contador_));
    }

    QJsonObject documentoDe(const RespuestaHttp &r) { return r.json.value(QStringLiteral("documento")).toObject(); }

    // Searches only the first 100 documents of the business and returns an empty object when the
    // id isn't there, so later value() calls read as missing.
    QJsonObject enLista(const NegocioPrueba &n, qint64 id)
    {
        const RespuestaHttp r = http_->get(QStringLiteral("/api/documentos-soporte/%1?page=1&per_page=100").arg(n.idNegocio), n.access);
        for (const QJsonValue &v : r.json.value(QStringLiteral("items")).toArray())
            if (v.toObject().value(QStringLiteral("id_documento_soporte")).toInteger() == id)
                return v.toObject();
        return {};
    }

    RespuestaHttp anular(const NegocioPrueba &n, qint64 id, const QString &motivo)
    {
        return http_->post(QStringLiteral("/api/documentos-soporte/%1/anular/%2").arg(n.idNegocio).arg(id), {{"motivo", motivo}}, n.access,
                           "an-" + QByteArray::number(++contador_));
    }

    // Cash movements of the shift that point at the document, signed (+ in, - out), in cents.
    qint64 cajaDe(qint64 id)
    {
        // Inflows add and every other type subtracts; COALESCE makes a document with no movements
        // read 0 instead of NULL.
        return contar(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN tipo = 'entrada' THEN monto ELSE -monto END), 0) FROM caja_movimientos "
                                     "WHERE origen = 'Documento soporte' AND id_referencia = %1").arg(id));
    }

    // Returns a reference into the running server's config, so assigning to it changes the
    // provider's behaviour for the next request.
    QString &simulacion() { return srv_->servidor().servicios().config.feSimulacion; }

private slots:
    void initTestCase()
    {
        // Each business name carries the engine number, so the SQLite and PostgreSQL runs create
        // distinct businesses.
        iniciar({{QStringLiteral("dsa%1").arg(int(motor_))}, {QStringLiteral("dsb%1").arg(int(motor_))}});
        // Returns an error text, empty on success, and only a_ is enabled.
        const QString fallo = activarFacturacion(*http_, a_, {{"fe_email", "fe@soporte.co"}, {"fe_client_id", "cliente-soporte"},
                                                              {"fe_client_secret", "Secreto-Soporte-19"}, {"fe_password", "Clave-Soporte-31"}});
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));
        // Reads a_'s numbering ranges and assigns the one of type nota_ajuste_soporte, the type
        // under which the annulment's adjustment note is later counted in fe_documentos.
        const QJsonArray rangos = http_->get(QStringLiteral("/api/facturacion-electronica/%1/catalogos/numbering_ranges").arg(a_.idNegocio),
                                             a_.access).json.value(QStringLiteral("items")).toArray();
        QCOMPARE(http_->put(QStringLiteral("/api/facturacion-electronica/%1/config").arg(a_.idNegocio),
                            {{"fe_numbering_range_nas", rangoDeTipo(rangos, QStringLiteral("nota_ajuste_soporte"))}}, a_.access).status,
                 200);
        payee_ = proveedor(a_, QStringLiteral("71000111"), false);
        obligado_ = proveedor(a_, QStringLiteral("900777111"), true);
        sinDireccion_ = proveedor(a_, QStringLiteral("71000222"), false, false);
        QVERIFY(payee_ > 0 && obligado_ > 0 && sinDireccion_ > 0);
        // The register opens with 2000000, less than the single 5000000 line in the "sinEfectivo"
        // row, which must be refused.
        QVERIFY(abrirCaja(*http_, a_, 2000000) > 0);
    }
    void cleanup() { simulacion() = QStringLiteral("normal"); }

    void rechazos_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("texto");
        QTest::newRow("obligado a facturar") << "obligado" << 422 << "factura electrónicamente";
        QTest::newRow("sin municipio ni dirección") << "sinDireccion" << 422 << "municipio y la dirección";
        QTest::newRow("sin líneas") << "sinLineas" << 400 << "al menos una línea";
        QTest::newRow("línea sin descripción") << "sinDescripcion" << 400 << "descripción de la línea 2";
        QTest::newRow("total cero") << "totalCero" << 400 << "mayor que cero";
        QTest::newRow("método") << "metodo" << 400 << "método de pago";
        QTest::newRow("concepto") << "concepto" << 400 << "no existe";
        QTest::newRow("de la caja sin caja abierta") << "sinCaja" << 409 << "Abre tu caja";
        // Like a purchase or a payment from the register: never more than the cash expected in it.
        QTest::newRow("más que el efectivo de la caja") << "sinEfectivo" << 422 << "La salida supera el efectivo esperado en caja";
    }
    void rechazos()
    {
        QFETCH(QString, caso);
        QFETCH(int, status);
        QFETCH(QString, texto);
        // "sinCaja" runs in b_, whose register is never opened; every other case uses a_.
        const NegocioPrueba n = caso == QStringLiteral("sinCaja") ? b_ : a_;
        qint64 p = payee_;
        QJsonObject extra;
        if (caso == QStringLiteral("obligado"))
            p = obligado_;
        else if (caso == QStringLiteral("sinDireccion"))
            p = sinDireccion_;
        else if (caso == QStringLiteral("sinLineas"))
            extra = {{"lineas", QJsonArray{}}};
        else if (caso == QStringLiteral("sinDescripcion"))
            extra = {{"lineas", QJsonArray{linea("Honorarios", 1, 100), linea("  ", 1, 5)}}};
        else if (caso == QStringLiteral("totalCero"))
            extra = {{"lineas", QJsonArray{linea("Nada", 1, 0)}}};
        else if (caso == QStringLiteral("metodo"))
            extra = {{"metodo_pago", "cheque"}};
        else if (caso == QStringLiteral("concepto"))
            extra = {{"retencion_concepto", "inventado"}};
        else if (caso == QStringLiteral("sinEfectivo"))
            extra = {{"pagar_con_caja", true}, {"lineas", QJsonArray{linea("Obra del local", 1, 5000000)}}};
        else if (caso == QStringLiteral("sinCaja")) {
            // payee_ belongs to a_, and b_ can't use it (see derechosYAislamiento), so b_ gets its
            // own supplier.
            p = proveedor(b_, QStringLiteral("71000333"), false);
            extra = {{"pagar_con_caja", true}};
        }
        // The counts before and after prove that a refused request leaves no document and no cash
        // movement behind.
        const qint64 antes = contar(QStringLiteral("SELECT COUNT(*) FROM documentos_soporte"));
        const qint64 movimientos = contar(QStringLiteral("SELECT COUNT(*) FROM caja_movimientos"));
        const RespuestaHttp r = generar(n, cuerpo(n, p, extra));
        QCOMPARE(r.status, status);
        QVERIFY2(mensajeDe(r).contains(texto), qPrintable(mensajeDe(r)));
        // The missing-register refusal also flags that a register is needed.
        if (caso == QStringLiteral("sinCaja"))
            QCOMPARE(r.json.value(QStringLiteral("requiere_caja")), QJsonValue(true));
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM documentos_soporte")), antes);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM caja_movimientos")), movimientos);
    }

    // Paid from the register with withholding: the cash leaves the shift, DIAN validates it; the
    // annulment sends an adjustment note and puts the cash back.
    void desdeLaCajaYAnulado()
    {
        // 2 × 450000.5 + 99999 = 1,000,000. The body asks for transfer, but paying from the
        // register turns it into cash, as checked below.
        const RespuestaHttp r = generar(a_, cuerpo(a_, payee_, {{"pagar_con_caja", true}, {"metodo_pago", "transferencia"},
                                                                {"retencion_concepto", "honorarios"}, {"tipo_gasto", "honorarios"},
                                                                {"lineas", QJsonArray{linea("Asesoría contable", 2, 450000.5),
                                                                                      linea("Visita", 1, 99999)}}}));
        QCOMPARE(r.status, 201);
        QCOMPARE(r.json.value(QStringLiteral("success")), QJsonValue(true));
        QJsonObject d = documentoDe(r);
        const qint64 id = d.value(QStringLiteral("id_documento_soporte")).toInteger();
        QVERIFY(d.value(QStringLiteral("codigo_comercial")).toString().startsWith(QStringLiteral("DS-")));
        QCOMPARE(d.value(QStringLiteral("total")).toDouble(), 1000000.0);
        // 11% of 1,000,000 is 110,000 withheld, so 890,000 is paid and nothing stays owed.
        QCOMPARE(d.value(QStringLiteral("retencion")).toDouble(), 110000.0);   // honorarios, declarant: 11 %
        QCOMPARE(d.value(QStringLiteral("total_pagado")).toDouble(), 890000.0);
        QCOMPARE(d.value(QStringLiteral("saldo_pendiente")).toDouble(), 0.0);
        QCOMPARE(d.value(QStringLiteral("metodo_pago")).toString(), QStringLiteral("efectivo"));
        QCOMPARE(d.value(QStringLiteral("pagado_con_caja")), QJsonValue(true));
        QCOMPARE(d.value(QStringLiteral("estado_dian")).toString(), QStringLiteral("emitida"));
        QVERIFY(d.value(QStringLiteral("numero_dian")).toString().startsWith(QStringLiteral("SEDS")));
        QCOMPARE(d.value(QStringLiteral("nota_ajuste")), QJsonValue(QJsonValue::Null));
        QCOMPARE(d.value(QStringLiteral("detalles")).toArray().size(), 2);
        // 890,000 pesos out of the shift is -89,000,000 in cents.
        QCOMPARE(cajaDe(id), -89000000);
        QCOMPARE(enLista(a_, id).value(QStringLiteral("codigo_comercial")), d.value(QStringLiteral("codigo_comercial")));

        // A reason of only spaces is refused before anything is annulled.
        QCOMPARE(anular(a_, id, QStringLiteral("   ")).status, 400);
        RespuestaHttp an = anular(a_, id, QStringLiteral("Valor equivocado"));
        QCOMPARE(an.status, 200);
        QCOMPARE(an.json.value(QStringLiteral("ok")), QJsonValue(true));
        d = enLista(a_, id);
        QCOMPARE(d.value(QStringLiteral("estado")).toString(), QStringLiteral("anulado"));
        QCOMPARE(d.value(QStringLiteral("motivo_anulacion")).toString(), QStringLiteral("Valor equivocado"));
        QCOMPARE(d.value(QStringLiteral("nota_ajuste")).toObject().value(QStringLiteral("estado_dian")).toString(), QStringLiteral("emitida"));
        // The annulment puts the 890,000 back, so the document's movements net to zero.
        QCOMPARE(cajaDe(id), 0);
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM fe_documentos WHERE origen = 'nota_ajuste_soporte' AND tipo = 'nota_ajuste_soporte'")),
                 1);
        // A second annulment is refused with 409 and moves no more cash.
        an = anular(a_, id, QStringLiteral("Otra vez"));
        QCOMPARE(an.status, 409);
        QCOMPARE(cajaDe(id), 0);
    }

    // DIAN refuses a credit document: it keeps its number and balance; the retry issues it. The
    // annulment of a rejected one sends no note and cancels the balance.
    void rechazadoReintentadoYACredito()
    {
        simulacion() = QStringLiteral("rechazar");
        RespuestaHttp r = generar(a_, cuerpo(a_, payee_, {{"metodo_pago", "credito"}, {"dias_credito", 15}}));
        QCOMPARE(r.status, 201);
        QJsonObject d = documentoDe(r);
        const qint64 id = d.value(QStringLiteral("id_documento_soporte")).toInteger();
        QCOMPARE(d.value(QStringLiteral("estado_dian")).toString(), QStringLiteral("rechazada"));
        QVERIFY(!d.value(QStringLiteral("dian_mensaje")).toString().isEmpty());
        // With no withholding concept the whole 1,000,000 is owed, and a credit document takes no
        // cash.
        QCOMPARE(d.value(QStringLiteral("saldo_pendiente")).toDouble(), 1000000.0);
        QCOMPARE(d.value(QStringLiteral("total_pagado")).toDouble(), 0.0);
        QVERIFY(!d.value(QStringLiteral("fecha_vencimiento")).toString().isEmpty());
        QCOMPARE(cajaDe(id), 0);

        const QString emitir = QStringLiteral("/api/documentos-soporte/%1/emitir/%2").arg(a_.idNegocio).arg(id);
        // While the provider still rejects, the retry reports failure in both ok and success.
        r = http_->post(emitir, QJsonObject{}, a_.access);
        QCOMPARE(r.json.value(QStringLiteral("ok")), QJsonValue(false));
        QCOMPARE(r.json.value(QStringLiteral("success")), QJsonValue(false));
        simulacion() = QStringLiteral("normal");
        r = http_->post(emitir, QJsonObject{}, a_.access);
        QCOMPARE(r.json.value(QStringLiteral("ok")), QJsonValue(true));
        QCOMPARE(enLista(a_, id).value(QStringLiteral("estado_dian")).toString(), QStringLiteral("emitida"));
        // One electronic document, sent three times.
        QCOMPARE(contar(QStringLiteral("SELECT intentos FROM fe_documentos WHERE origen = 'documento_soporte' AND id_origen = %1").arg(id)), 3);

        simulacion() = QStringLiteral("rechazar");
        const qint64 otro = documentoDe(generar(a_, cuerpo(a_, payee_, {{"metodo_pago", "credito"}}))).value(QStringLiteral("id_documento_soporte")).toInteger();
        QVERIFY(otro > 0);
        QCOMPARE(anular(a_, otro, QStringLiteral("No era para este proveedor")).status, 200);
        const QJsonObject anulado = enLista(a_, otro);
        // A rejected document was never issued, so its annulment has no adjustment note, and the
        // balance drops to zero.
        QCOMPARE(anulado.value(QStringLiteral("nota_ajuste")), QJsonValue(QJsonValue::Null));
        QCOMPARE(anulado.value(QStringLiteral("saldo_pendiente")).toDouble(), 0.0);
    }

    // On credit the balance (after withholding) is a payable of the supplier: a part payment from
    // the register lowers the document's balance and leaves the shift; the annulment cancels it.
    void aCreditoConCuentaPorPagar()
    {
        const RespuestaHttp r = generar(a_, cuerpo(a_, payee_, {{"metodo_pago", "credito"}, {"dias_credito", 20},
                                                                {"retencion_concepto", "honorarios"}, {"proveedor_declarante", false}}));
        QCOMPARE(r.status, 201);
        QJsonObject d = documentoDe(r);
        const qint64 id = d.value(QStringLiteral("id_documento_soporte")).toInteger();
        const qint64 cxp = d.value(QStringLiteral("id_cxp")).toInteger();
        QVERIFY(cxp > 0);
        // A non-declarant with honorarios has 10% withheld: 100,000 of 1,000,000, leaving 900,000
        // owed.
        QCOMPARE(d.value(QStringLiteral("retencion")).toDouble(), 100000.0);   // not declarant: 10 %
        QCOMPARE(d.value(QStringLiteral("saldo_pendiente")).toDouble(), 900000.0);
        bool enLaLista = false;
        // This route answers with a top-level JSON array, so the raw body is parsed as an array
        // instead of being read through r.json.
        for (const QJsonValue &v : QJsonDocument::fromJson(http_->get(QStringLiteral("/api/compras/cxp/%1").arg(a_.idNegocio), a_.access).cuerpo).array())
            enLaLista = enLaLista || v.toObject().value(QStringLiteral("id_cxp")).toInteger() == cxp;
        QVERIFY(enLaLista);

        // Paying 300,000 of the payable in cash lowers the document's balance from 900,000 to
        // 600,000.
        const RespuestaHttp pago = http_->post(QStringLiteral("/api/compras/pagar"),
                                               {{"id_cxp", cxp}, {"monto", 300000}, {"metodo_pago", "Efectivo de la caja"}}, a_.access, "pago-ds-1");
        QVERIFY2(pago.status == 200, qPrintable(mensajeDe(pago)));
        d = enLista(a_, id);
        QCOMPARE(d.value(QStringLiteral("saldo_pendiente")).toDouble(), 600000.0);
        QCOMPARE(d.value(QStringLiteral("total_pagado")).toDouble(), 300000.0);

        QCOMPARE(anular(a_, id, QStringLiteral("Servicio no prestado")).status, 200);
        QCOMPARE(enLista(a_, id).value(QStringLiteral("saldo_pendiente")).toDouble(), 0.0);
        // The payable is annulled too, with its remaining 600,000 cancelled.
        QCOMPARE(contar(QStringLiteral("SELECT COUNT(*) FROM cuentas_por_pagar WHERE id_cxp = %1 AND estado = 'anulada' AND saldo_pendiente = 0")
                            .arg(cxp)),
                 1);
    }

    // Without electronic invoicing the document is kept in queue with the reason; it cannot be
    // annulled until it is transmitted.
    void sinFacturacionQuedaEnCola()
    {
        // b_ has no electronic invoicing, so the document stays pending with the reason in
        // dian_mensaje.
        const qint64 p = proveedor(b_, QStringLiteral("71000444"), false);
        const RespuestaHttp r = generar(b_, cuerpo(b_, p));
        QCOMPARE(r.status, 201);
        const QJsonObject d = documentoDe(r);
        QCOMPARE(d.value(QStringLiteral("estado_dian")).toString(), QStringLiteral("pendiente"));
        QVERIFY(d.value(QStringLiteral("dian_mensaje")).toString().contains(QStringLiteral("facturación electrónica")));
        QVERIFY(mensajeDe(r).contains(QStringLiteral("en cola")));
        const qint64 id = d.value(QStringLiteral("id_documento_soporte")).toInteger();
        // A pending document that was never transmitted can't be annulled yet.
        QCOMPARE(anular(b_, id, QStringLiteral("x")).status, 409);
        const RespuestaHttp e = http_->post(QStringLiteral("/api/documentos-soporte/%1/emitir/%2").arg(b_.idNegocio).arg(id), QJsonObject{}, b_.access);
        QCOMPARE(e.json.value(QStringLiteral("ok")), QJsonValue(false));
        QVERIFY(e.json.value(QStringLiteral("mensaje")).toString().contains(QStringLiteral("no está activa")));
    }

    void derechosYAislamiento()
    {
        const qint64 id = documentoDe(generar(a_, cuerpo(a_, payee_))).value(QStringLiteral("id_documento_soporte")).toInteger();
        QVERIFY(id > 0);
        // Another business names neither the document nor the payee.
        QCOMPARE(http_->post(QStringLiteral("/api/documentos-soporte/%1/anular/%2").arg(a_.idNegocio).arg(id), {{"motivo", "x"}}, b_.access,
                             "aj-1").status, 403);
        QCOMPARE(anular(b_, id, QStringLiteral("x")).status, 404);
        QCOMPARE(generar(b_, cuerpo(b_, payee_)).status, 404);
        // A cashier with the register's rights is not an administrator.
        const NegocioPrueba cajero = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("cajerods"), QStringLiteral("Caja DS"),
                                                        matrizPermisos({{"MOVIMIENTOS_CAJA", {"ver", "crear", "editar", "eliminar"}}}));
        QVERIFY(!cajero.access.isEmpty());
        QCOMPARE(http_->get(QStringLiteral("/api/documentos-soporte/%1").arg(a_.idNegocio), cajero.access).status, 403);
        QCOMPARE(generar(cajero, cuerpo(a_, payee_)).status, 403);
        // The payee with documents can no longer be deleted: only deactivated.
        const RespuestaHttp el = http_->get(QStringLiteral("/api/proveedores/%1/eliminable").arg(payee_), a_.access);
        QCOMPARE(el.json.value(QStringLiteral("puede_eliminar")), QJsonValue(false));
        // Deleting a supplier that has documents deactivates it instead.
        QCOMPARE(http_->del(QStringLiteral("/api/proveedores/%1").arg(payee_), a_.access).json.value(QStringLiteral("action")).toString(),
                 QStringLiteral("desactivado"));
        // Sets the supplier active again, so it ends the test in the state it began.
        QCOMPARE(http_->put(QStringLiteral("/api/proveedores/%1").arg(payee_), {{"activo", true}}, a_.access).status, 200);
    }
};

int main(int argc, char **argv)
{
    // The application object has to exist before the suite, and the server it starts, run on Qt's
    // event machinery.
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaDocumentosSoporte>(argc, argv);
}

#include "tst_documentos_soporte.moc"
