// The payment rules of every charge (validation, equal split, the payment fields of a request
// body, the cash part, the credit-limit text) and the stored sale's readers, as tables of cases.
#include "models/documento_venta.h"
#include "models/formas_pago.h"
#include "utils/moneda.h"
#include "widgets/ventas/desglose_pagos.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace formas_pago;

namespace {
// Unwraps the optional from Dinero::desdePesos without a check, so every amount in these tables is
// expected to convert.
Dinero pesos(double p) { return *Dinero::desdePesos(p); }

// Builds one payment part from a method name, an amount in pesos and an optional reference, which
// is left empty unless given.
FormaPago parte(const QString &metodo, double monto, std::optional<QString> ref = std::nullopt)
{
    return {metodo, pesos(monto), ref};
}

// A malformed text, or one that is not a JSON object, yields an empty object.
QJsonObject objeto(const char *json) { return QJsonDocument::fromJson(json).object(); }
}

using Pagos = QList<FormaPago>;
// Registers the list with the meta-type system so that addColumn<Pagos> and QFETCH can carry it
// through the data rows.
Q_DECLARE_METATYPE(Pagos)

class TstFormasPago : public QObject {
    Q_OBJECT

private slots:
    void validar_data()
    {
        QTest::addColumn<Pagos>("pagos");
        QTest::addColumn<bool>("credito");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("mensaje");   // empty: acceptable
        // With no parts, both a cash sale and a credit sale are accepted.
        QTest::newRow("sin partes, contado") << Pagos{} << false << 50000.0 << "";
        QTest::newRow("sin partes, crédito") << Pagos{} << true << 50000.0 << "";
        QTest::newRow("una exacta") << Pagos{parte(kTransferencia, 50000)} << false << 50000.0 << "";
        // Method names are matched by case, so a lowercase "efectivo" is an unknown method.
        QTest::newRow("método en minúsculas")
            << Pagos{parte("efectivo", 50000)} << false << 50000.0 << "Forma de pago no reconocida: efectivo.";
        // The method is checked before the amount: an unknown method with a zero amount reports
        // the method.
        QTest::newRow("método antes que monto") << Pagos{parte("Cheque", 0)} << false << 50000.0 << "Forma de pago no reconocida: Cheque.";
        // A zero part fails the whole list even when the other parts already cover the total.
        QTest::newRow("monto cero") << Pagos{parte(kEfectivo, 50000), parte(kEfectivo, 0)} << false << 50000.0
                                    << "Cada forma de pago debe tener un monto mayor que cero.";
        QTest::newRow("monto negativo") << Pagos{parte(kEfectivo, -1)} << true << 50000.0
                                        << "Cada forma de pago debe tener un monto mayor que cero.";
        // Overpaying by a single cent is rejected.
        QTest::newRow("se pasa un centavo") << Pagos{parte(kEfectivo, 30000), parte(kDatafono, 20000.01)} << false << 50000.0
                                            << "Las formas de pago se pasan del total. El vuelto no se registra como pago.";
        // The shortfall is 50000 − 48499.5 = 1500.5, and the message shows it rounded to 1501.
        QTest::newRow("falta, redondeo al peso") << Pagos{parte(kEfectivo, 48499.5)} << false << 50000.0
                                                 << "Falta cubrir 1501 del total. Si el cliente queda debiendo, la venta es a crédito.";
        // A one-cent shortfall is still rejected even though its rounded text reads 0.
        QTest::newRow("falta un centavo") << Pagos{parte(kEfectivo, 49999.99)} << false << 50000.0
                                          << "Falta cubrir 0 del total. Si el cliente queda debiendo, la venta es a crédito.";
        // On credit, a partial down payment is accepted, but covering the whole total is rejected.
        QTest::newRow("crédito con abono parcial") << Pagos{parte(kEfectivo, 20000)} << true << 50000.0 << "";
        QTest::newRow("crédito con abono total") << Pagos{parte(kEfectivo, 20000), parte(kTransferencia, 30000)} << true << 50000.0
                                                 << "No queda saldo por deber: esta venta es de contado.";
        // Three parts that add up exactly to 100000.00 are accepted, so the sum is compared in
        // cents.
        QTest::newRow("partes iguales con centavos") << Pagos{parte(kEfectivo, 33333.33), parte(kEfectivo, 33333.33),
                                                              parte(kEfectivo, 33333.34)}
                                                     << false << 100000.0 << "";
    }
    void validar()
    {
        QFETCH(Pagos, pagos);
        QFETCH(bool, credito);
        QFETCH(double, total);
        QFETCH(QString, mensaje);
        // An accepted list gives no message, and value_or turns that into the empty string used by
        // the accepted rows.
        QCOMPARE(validarPagos(pagos, credito, pesos(total)).value_or(QString()), mensaje);
    }

    void dividir_data()
    {
        QTest::addColumn<int>("partes");
        QTest::addColumn<double>("total");
        QTest::addColumn<QList<double>>("montos");
        // Zero or a negative number of parts gives an empty list.
        QTest::newRow("cero partes") << 0 << 100000.0 << QList<double>{};
        QTest::newRow("negativo") << -2 << 100000.0 << QList<double>{};
        QTest::newRow("una") << 1 << 1234.56 << QList<double>{1234.56};
        // The remainder goes to the last part: 100000 / 3 = 33333.33 twice, and the last part gets
        // 100000 − 66666.66 = 33333.34.
        QTest::newRow("tres de cien mil") << 3 << 100000.0 << QList<double>{33333.33, 33333.33, 33333.34};
        QTest::newRow("diez en tres") << 3 << 10.0 << QList<double>{3.33, 3.33, 3.34};
        // 7 cents over 4 parts gives 1 cent each to the first three, and the last part takes 7 − 3
        // = 4 cents.
        QTest::newRow("siete centavos en cuatro") << 4 << 0.07 << QList<double>{0.01, 0.01, 0.01, 0.04};
    }
    void dividir()
    {
        QFETCH(int, partes);
        QFETCH(double, total);
        QFETCH(QList<double>, montos);
        const QList<Dinero> r = dividirEnPartesIguales(partes, pesos(total));
        QList<double> obtenidos;
        for (const Dinero &d : r)
            obtenidos << d.pesos();
        QCOMPARE(obtenidos, montos);
        // The sum is only checked when parts were produced.
        if (!r.isEmpty())
            QCOMPARE(Dinero::suma(r), pesos(total));
    }

    void camposDelCuerpo_data()
    {
        QTest::addColumn<Pagos>("pagos");
        QTest::addColumn<bool>("credito");
        QTest::addColumn<QByteArray>("esperado");
        // With no parts, only the header method is sent: cash for a cash sale, "Crédito" for a
        // credit sale.
        QTest::newRow("ninguna, contado") << Pagos{} << false << QByteArray(R"({"metodo_pago":"Efectivo"})");
        QTest::newRow("ninguna, crédito") << Pagos{} << true << QByteArray(R"({"metodo_pago":"Crédito"})");
        // A single part covering the total sends no "pagos" array, so its reference is dropped as
        // well.
        QTest::newRow("una transferencia total") << Pagos{parte(kTransferencia, 50000, QStringLiteral("ABC"))} << false
                                                 << QByteArray(R"({"metodo_pago":"Transferencia"})");
        QTest::newRow("abono inicial") << Pagos{parte(kEfectivo, 20000)} << true
                                       << QByteArray(R"({"metodo_pago":"Crédito","pagos":[{"metodo":"Efectivo","monto":20000}]})");
        // Different methods give a "Mixto" header, and the reference is sent trimmed.
        QTest::newRow("mixto") << Pagos{parte(kEfectivo, 30000), parte(kDatafono, 20000, QStringLiteral("  V-99 "))} << false
                               << QByteArray(R"({"metodo_pago":"Mixto","pagos":[{"metodo":"Efectivo","monto":30000},)"
                                             R"({"metodo":"Datáfono","monto":20000,"referencia":"V-99"}]})");
        // The same method used twice keeps that method as the header, but the parts are still
        // listed.
        QTest::newRow("mismo método dos veces") << Pagos{parte(kEfectivo, 25000), parte(kEfectivo, 25000)} << false
                                                << QByteArray(R"({"metodo_pago":"Efectivo","pagos":[{"metodo":"Efectivo","monto":25000},)"
                                                              R"({"metodo":"Efectivo","monto":25000}]})");
        // A single partial cash-sale part is listed with its fractional amount, and a blank
        // reference is left out.
        QTest::newRow("una parcial en contado") << Pagos{parte(kDatafono, 10000.5, QStringLiteral("   "))} << false
                                                << QByteArray(R"({"metodo_pago":"Datáfono","pagos":[{"metodo":"Datáfono","monto":10000.5}]})");
    }
    void camposDelCuerpo()
    {
        QFETCH(Pagos, pagos);
        QFETCH(bool, credito);
        QFETCH(QByteArray, esperado);
        // Every row uses a total of 50000.
        QCOMPARE(desglose_pagos::camposPagoParaBody(pagos, credito, pesos(50000)), QJsonDocument::fromJson(esperado).object());
    }

    void cabeceraYEfectivo()
    {
        // An empty list gives cash as the header method, and a single repeated method gives that
        // method.
        QCOMPARE(metodoCabecera({}), kEfectivo);
        QCOMPARE(metodoCabecera({parte(kDatafono, 1), parte(kDatafono, 2)}), kDatafono);
        QCOMPARE(metodoCabecera({parte(kDatafono, 1), parte(kTransferencia, 2)}), kMixto);
        // esEfectivo trims the text and accepts "Contado" and "CASH" as cash.
        QVERIFY(esEfectivo(QStringLiteral(" Contado ")));
        QVERIFY(esEfectivo(QStringLiteral("CASH")));
        QVERIFY(!esEfectivo(kDatafono));
        // Only cash parts are added, the lowercase one included: 1000.25 + 500 = 1500.25.
        QCOMPARE(efectivoDe({parte(kEfectivo, 1000.25), parte(kTransferencia, 5000), parte("efectivo", 500)}), pesos(1500.25));
    }

    void parteYCopia()
    {
        const FormaPago p = parte(kTransferencia, 1200, QStringLiteral("T-1"));
        // copyWith replaces only the fields it is given and keeps the rest.
        QCOMPARE(p.copyWith(kDatafono), (FormaPago{kDatafono, pesos(1200), QStringLiteral("T-1")}));
        QCOMPARE(p.copyWith(std::nullopt, pesos(5)), (FormaPago{kTransferencia, pesos(5), QStringLiteral("T-1")}));
        // A new row starts as cash with a zero amount and no reference.
        QCOMPARE(filaNueva(), (FormaPago{kEfectivo, Dinero(), std::nullopt}));
        // The amount is also read when it arrives as a string.
        QCOMPARE(FormaPago::fromJson(objeto(R"({"metodo":"Datáfono","monto":"2500.5","referencia":"X"})")),
                 (FormaPago{kDatafono, pesos(2500.5), QStringLiteral("X")}));
        // A missing amount reads as zero.
        QCOMPARE(FormaPago::fromJson(objeto(R"({"metodo":"Efectivo"})")).monto, Dinero());
    }

    void cupo_data()
    {
        QTest::addColumn<QByteArray>("cliente");
        QTest::addColumn<QString>("texto");
        // The same text is shown when there is no customer at all and when the customer has no
        // cupo_credito.
        QTest::newRow("sin cliente") << QByteArray() << "Este cliente no tiene cupo de crédito definido.";
        QTest::newRow("sin cupo") << QByteArray(R"({"nombre":"ANA"})") << "Este cliente no tiene cupo de crédito definido.";
        // Available credit is 500000 − 120000 = 380000.
        QTest::newRow("con saldo") << QByteArray(R"({"cupo_credito":500000,"saldo_pendiente":120000})")
                                   << "Cupo disponible: $ 380.000 (cupo $ 500.000, ya debe $ 120.000)";
        // The limit is read even as a string, and a debt above it shows 0 instead of −50000.
        QTest::newRow("debe más que el cupo") << QByteArray(R"({"cupo_credito":"100000","saldo_pendiente":150000})")
                                              << "Cupo disponible: $ 0 (cupo $ 100.000, ya debe $ 150.000)";
    }
    void cupo()
    {
        QFETCH(QByteArray, cliente);
        QFETCH(QString, texto);
        // An empty byte array stands for no customer selected.
        const std::optional<QJsonObject> c = cliente.isEmpty() ? std::nullopt : std::optional(QJsonDocument::fromJson(cliente).object());
        // qOverload picks the Dinero overload of formatoMoneda to pass as the formatter.
        QCOMPARE(textoCupoCredito(c, qOverload<Dinero>(moneda::formatoMoneda)), texto);
    }

    // ------------------------------------------------------------------ the stored sale

    void documentoVenta()
    {
        // One stored sale packs several reader cases: an empty code, blank URLs, a stray
        // non-object payment, a zero tax and lines with missing fields.
        const DocumentoVenta v = DocumentoVenta::fromJson(objeto(R"({
            "id_venta": 41, "codigo_comercial": "", "fecha": "2026-03-03T14:05:09", "tipo_venta": "Credito",
            "metodo_pago": " Contado ", "total": 100000, "saldo_por_cobrar": 99999.5, "valor_reteica": "966",
            "fecha_vencimiento": "2026-04-02T00:00:00", "cufe": "", "qr_url": "  ", "estado_dian": "emitida",
            "pagos": [{"metodo": "Efectivo", "monto": 500}, "no es una parte"],
            "impuestos": [{"tributo": "INC", "valor": 800, "base": 10000}, {"tributo": "INC", "valor": 0}],
            "detalles": [{"nombre": "Café", "precio_unitario": 2500, "cantidad": 3},
                         {"id_producto": 7, "subtotal": 11900, "cantidad": "2"},
                         {"id_servicio": 3}]})"));
        // With an empty codigo_comercial, the number falls back to "#" followed by id_venta.
        QCOMPARE(v.numero(), QStringLiteral("#41"));
        QCOMPARE(v.nombreTrabajoRecibo(), QStringLiteral("Recibo 41"));
        QCOMPARE(v.fecha()->toString(QStringLiteral("dd/MM/yyyy HH:mm")), QStringLiteral("03/03/2026 14:05"));
        // "Credito" without the accent counts as strict credit, and " Contado " counts as a cash
        // method.
        QVERIFY(v.esCredito() && v.esCreditoEstricto() && v.metodoEsEfectivo());
        // A withholding value sent as the string "966" still counts as a withholding.
        QVERIFY(v.tieneRetenciones());
        // The amount paid is 100000 − 99999.5.
        QVERIFY(!v.yaPagado());   // 0.5 paid counts as nothing
        QCOMPARE(v.fechaVencimiento(), QDate(2026, 4, 2));
        // Empty or blank cufe and qr_url read as absent.
        QVERIFY(!v.cufe() && !v.qrUrl());
        // The non-object entry in "pagos" is skipped, and the zero-value tax is dropped.
        QCOMPARE(v.pagos().size(), 1);
        QCOMPARE(v.impuestos().size(), 1);
        const QList<DetalleVenta> d = v.detalles();
        QCOMPARE(d.size(), 3);
        // A line without id_producto reads as a service, and its amount is 2500 × 3 = 7500.
        QCOMPARE(d[0].tipoItem(), QStringLiteral("servicio"));
        QCOMPARE(d[0].montoLinea(), pesos(7500));
        QCOMPARE(d[1].tipoItem(), QStringLiteral("producto"));
        // A product line with no name reads as "Producto", and the quantity sent as the string "2"
        // reads as 2.
        QCOMPARE(d[1].nombre(), QStringLiteral("Producto"));
        QCOMPARE(d[1].cantidad(), 2.0);
        QCOMPARE(d[1].ivaRate(), 0.19);
        // A line with no price, subtotal or quantity amounts to zero.
        QCOMPARE(d[2].montoLinea(), Dinero());

        const DocumentoVenta w = DocumentoVenta::fromJson(objeto(R"({"codigo_comercial": "VEN-000007", "tipo_venta": "Crédito a 30",
                                                                     "total": 50000, "saldo_por_cobrar": 30000})"));
        // A non-empty commercial code is used as the number instead of the id.
        QCOMPARE(w.numero(), QStringLiteral("VEN-000007"));
        QCOMPARE(w.nombreTrabajoRecibo(), QStringLiteral("Recibo VEN-000007"));
        // "Crédito a 30" counts as credit but not as strict credit.
        QVERIFY(w.esCredito() && !w.esCreditoEstricto());
        // The amount paid is total minus balance: 50000 − 30000 = 20000.
        QCOMPARE(w.yaPagado(), pesos(20000));
        // A missing estado_dian reads as absent.
        QVERIFY(!w.estadoDian());
    }
};

// Runs the suite under a non-GUI application.
QTEST_GUILESS_MAIN(TstFormasPago)
#include "tst_formas_pago.moc"
