// The sale receipt on the 80 mm roll: the breakdown it prints (bases, IVA as the remainder, the
// consumption tax, withholdings, tip) as tables of cases, and three receipts written as PDF and
// read back with pdftotext (INC with a tip and split payment; IVA with withholdings, cash received
// and an issued DIAN invoice with its QR; a credit sale whose invoice DIAN rejected), whose
// printed rows must add up to the printed total. The print dialog gets the receipt's job name.
#include "apoyo_cliente.h"
#include "apoyo_documentos.h"

#include "utils/export/recibo_venta_pdf.h"
#include "utils/moneda.h"

#include <QApplication>
#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QTimer>

namespace {
// Parses a fixture; bad JSON aborts the whole run through qFatal, instead of quietly yielding an
// empty object.
QJsonObject objeto(const QByteArray &json)
{
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(json, &e);
    if (e.error != QJsonParseError::NoError)
        qFatal("bad JSON in test: %s", qPrintable(e.errorString()));
    return d.object();
}

// Unwraps the conversion without checking, so every amount used here must convert.
Dinero pesos(double p) { return *Dinero::desdePesos(p); }

// The legal footer is padded on both sides; the receipt must print it trimmed.
const QJsonObject kSesion{{QStringLiteral("nombre_negocio"), QStringLiteral("Panadería La Espiga")},
                          {QStringLiteral("nit"), QStringLiteral("900123456-7")},
                          {QStringLiteral("direccion_negocio"), QStringLiteral("Calle 10 # 43-12, Medellín")},
                          {QStringLiteral("telefono_negocio"), QStringLiteral("604 444 5566")},
                          {QStringLiteral("ajustes_operativos"),
                           QJsonObject{{QStringLiteral("doc_pie_legal"), QStringLiteral("  Régimen común. Resolución DIAN 18764000001.  ")}}}};

// A restaurant sale under the consumption tax, with a tip and two payment parts.
QJsonObject ventaInc()
{
    // The 10800 line at 8 % INC has a base of 10000 and a tax of 800; 10000 + 800 + the 5000 tip
    // gives the 15800 total, and the two payments 5800 + 10000 match it.
    return objeto(R"({"id_venta": 12, "codigo_comercial": "VEN-000012", "fecha": "2026-03-03T20:15:00",
        "nombre_usuario": "Mesero Uno", "tipo_venta": "Contado", "metodo_pago": "Mixto",
        "detalles": [{"nombre": "Bandeja paisa", "cantidad": 1, "subtotal": 10800, "iva_rate": 0.08, "tributo": "INC",
                      "modificadores": [{"nombre": "Sin chicharrón", "delta_precio": -2000}, {"nombre": "Huevo extra", "delta_precio": 2000},
                                        {"nombre": "Para llevar"}]}],
        "propina": 5000, "total": 15800,
        "pagos": [{"metodo": "Efectivo", "monto": 5800}, {"metodo": "Datáfono", "monto": 10000, "referencia": "V-4471"}]})");
}

// A sale at 19 % to a customer who withholds at source, IVA and ICA, issued as an electronic invoice.
QJsonObject ventaIva()
{
    // The first line's base is 23800 / 1.19 = 20000, or 10000 each for 2 units. The second uses
    // its stored base of 80000, and 80000 / 150 prints as $ 533. The total is 100000 + 19000 -
    // 4000 - 2850 - 966 = 111184.
    return objeto(R"({"id_venta": 13, "codigo_comercial": "VEN-000013", "fecha": "2026-03-04T09:30:00",
        "nombre_usuario": "Cajera Dos", "nombre_cliente": "COMERCIALIZADORA ANDINA S.A.S.", "identificacion_cliente": "901555222",
        "tipo_venta": "Contado", "metodo_pago": "Efectivo",
        "detalles": [{"nombre": "Resma papel carta", "cantidad": 2, "subtotal": 23800, "iva_rate": 0.19},
                     {"nombre": "Servicio de impresión a color por página", "cantidad": 150, "subtotal": 95200, "iva_rate": 0.19,
                      "base_gravable": 80000}],
        "subtotal": 100000, "iva": 19000, "valor_retencion": 4000, "tarifa_retencion": 4, "valor_reteiva": 2850, "valor_reteica": 966,
        "total": 111184, "estado_dian": "emitida", "tipo_documento_dian": "factura", "numero_dian": "SETP990000123",
        "cufe": "3f1c9a7e5b2d4c6e8a0b1d3f5e7c9a1b3d5f7e9c1a3b5d7f9e1c3a5b7d9f1e3c5a7b9d1f3e5c7a9b1d3f5e7c9a",
        "qr_url": "https://catalogo-vpfe.dian.gov.co/document/searchqr?documentkey=3f1c9a7e"})");
}

// A credit sale with an initial payment whose invoice DIAN rejected.
QJsonObject ventaRechazada()
{
    // The date cannot be parsed, the reference is blank and the invoice is not issued, so no date,
    // reference or QR is printed. The body's efectivo_recibido and cambio are not printed either,
    // since the test passes no payment options.
    return objeto(R"({"id_venta": 14, "fecha": "no es una fecha", "tipo_venta": "Crédito", "metodo_pago": "Crédito",
        "nombre_cliente": "ANA PÉREZ", "detalles": [{"nombre": "Taladro percutor", "cantidad": 1, "subtotal": 238000, "iva_rate": 0.19}],
        "total": 238000, "pagos": [{"metodo": "Transferencia", "monto": 50000, "referencia": "  "}],
        "fecha_vencimiento": "2026-04-03", "efectivo_recibido": 60000, "cambio": 10000,
        "estado_dian": "rechazada", "tipo_documento_dian": "factura", "qr_url": "https://ejemplo.invalid/qr"})");
}
}

class TstReciboVenta : public QObject {
    Q_OBJECT

private slots:
    void etiquetaTarifa_data()
    {
        QTest::addColumn<QList<double>>("tasas");
        QTest::addColumn<QString>("etiqueta");
        // An empty rate list gives no label.
        QTest::newRow("ninguna") << QList<double>{} << "";
        // A repeated rate counts once, so two lines at 0.19 still give " (19%)".
        QTest::newRow("19") << QList<double>{0.19, 0.19} << " (19%)";
        QTest::newRow("5") << QList<double>{0.05} << " (5%)";
        QTest::newRow("8") << QList<double>{0.08} << " (8%)";
        // A fractional percentage uses the decimal comma: 0.025 becomes " (2,5%)".
        QTest::newRow("fracción, con coma") << QList<double>{0.025} << " (2,5%)";
        // Two different rates, or only a zero rate, give no label.
        QTest::newRow("dos tasas") << QList<double>{0.19, 0.05} << "";
        QTest::newRow("exenta") << QList<double>{0.0} << "";
    }
    void etiquetaTarifa()
    {
        QFETCH(QList<double>, tasas);
        QFETCH(QString, etiqueta);
        QCOMPARE(DesgloseRecibo::etiquetaTarifa(tasas), etiqueta);
    }

    void desglose_data()
    {
        QTest::addColumn<QByteArray>("venta");
        QTest::addColumn<QList<double>>("bases");          // per line
        QTest::addColumn<QList<double>>("unitarios");
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("iva");
        QTest::addColumn<double>("inc");
        QTest::addColumn<QString>("etiquetaIva");
        QTest::addColumn<bool>("mostrarIva");
        // 11900 / 1.19 = 10000 base, 5000 per unit for the 2 units, and IVA 1900.
        QTest::newRow("base calculada, dos unidades")
            << QByteArray(R"({"total": 11900, "detalles": [{"cantidad": 2, "subtotal": 11900, "iva_rate": 0.19}]})")
            << QList<double>{10000} << QList<double>{5000} << 10000.0 << 1900.0 << 0.0 << " (19%)" << true;
        // 4500 / 1.05 = 4285.71, rounded to 4286. The subtotal is 14286, and IVA is the rest of
        // the total: 16400 - 14286 = 2114.
        QTest::newRow("dos tasas sin etiqueta")
            << QByteArray(R"({"total": 16400, "detalles": [{"cantidad": 1, "subtotal": 11900, "iva_rate": 0.19},
                                                           {"cantidad": 1, "subtotal": 4500, "iva_rate": 0.05}]})")
            << QList<double>{10000, 4286} << QList<double>{10000, 4286} << 14286.0 << 2114.0 << 0.0 << "" << true;
        // With only INC, IVA is 0, the 800 goes to inc, and the IVA row is hidden.
        QTest::newRow("solo INC, sin fila de IVA")
            << QByteArray(R"({"total": 10800, "detalles": [{"cantidad": 1, "subtotal": 10800, "iva_rate": 0.08, "tributo": "INC"}]})")
            << QList<double>{10000} << QList<double>{10000} << 10000.0 << 0.0 << 800.0 << "" << false;
        // A line without a rate is taken at 19 %, so 1190 gives 1000. The stored base 999.6 rounds
        // to 1000. A quantity of 0 leaves the unit value equal to the base. IVA = 2380 - 2000 =
        // 380.
        QTest::newRow("tasa faltante cuenta 19, base guardada gana")
            << QByteArray(R"({"total": 2380, "detalles": [{"cantidad": 1, "subtotal": 1190}, {"cantidad": 0, "subtotal": 1190,
                                                                                               "base_gravable": 999.6}]})")
            << QList<double>{1000, 1000} << QList<double>{1000, 1000} << 2000.0 << 380.0 << 0.0 << " (19%)" << true;
        // Bases 9000 / 1.19 = 7563 and 18000 / 1.19 = 15126 sum to 22689, and 7563 / 3 gives 2521
        // per unit. The withholdings 500 + 285 + 75 = 860 are added back, so IVA = 26140 + 860 -
        // 22689 = 4311.
        QTest::newRow("el IVA absorbe el redondeo y las retenciones")
            << QByteArray(R"({"total": 26140, "valor_retencion": 500, "valor_reteiva": 285, "valor_reteica": 75,
                              "detalles": [{"cantidad": 3, "subtotal": 9000, "iva_rate": 0.19},
                                           {"cantidad": 1, "subtotal": 18000, "iva_rate": 0.19}]})")
            << QList<double>{7563, 15126} << QList<double>{2521, 15126} << 22689.0 << 4311.0 << 0.0 << " (19%)" << true;
        // With no lines, the sale's own subtotal and iva are used, and no rate label is printed.
        QTest::newRow("sin líneas: cifras de la venta")
            << QByteArray(R"({"total": 59500, "subtotal": 50000, "iva": 9500})")
            << QList<double>{} << QList<double>{} << 50000.0 << 9500.0 << 0.0 << "" << true;
        // A zero rate sets the base to the whole subtotal, with IVA 0; unlike the INC case, the
        // IVA row still shows.
        QTest::newRow("exento")
            << QByteArray(R"({"total": 5000, "detalles": [{"cantidad": 1, "subtotal": 5000, "iva_rate": 0}]})")
            << QList<double>{5000} << QList<double>{5000} << 5000.0 << 0.0 << 0.0 << "" << true;
    }
    void desglose()
    {
        QFETCH(QByteArray, venta);
        QFETCH(QList<double>, bases);
        QFETCH(QList<double>, unitarios);
        QFETCH(double, subtotal);
        QFETCH(double, iva);
        QFETCH(double, inc);
        QFETCH(QString, etiquetaIva);
        QFETCH(bool, mostrarIva);
        const DesgloseRecibo d = DesgloseRecibo::de(objeto(venta));
        QList<double> b, u;
        for (const LineaRecibo &l : d.lineas) {
            b << l.base.pesos();
            // Unit values can carry fractions (7563 / 3), so they are rounded before comparing.
            u << std::round(l.valorUnitario.pesos());
        }
        QCOMPARE(b, bases);
        QCOMPARE(u, unitarios);
        QCOMPARE(d.subtotal, pesos(subtotal));
        QCOMPARE(d.iva, pesos(iva));
        QCOMPARE(d.inc, pesos(inc));
        QCOMPARE(d.etiquetaIva, etiquetaIva);
        QCOMPARE(d.mostrarIva(), mostrarIva);
        // The printed figures add up to the sale's total.
        QCOMPARE(d.subtotal + d.iva + d.inc + d.propina - d.retencion - d.reteiva - d.reteica, d.total);
    }

    void reciboConInc()
    {
        // No session and no logo, so the receipt falls back to its default heading and to
        // "Consumidor Final".
        const QString txt = textoDelPdf(ReciboVentaPdf::documento(ventaInc(), {}, std::nullopt), QStringLiteral("recibo_inc"));
        if (txt.isEmpty())
            QSKIP("pdftotext not available");
        // Modifiers print with their sign and amount; one without delta_precio prints its name
        // only.
        for (const char *t : {"ORVANE VEL", "RECIBO DE VENTA", "VEN-000012", "03/03/2026 20:15", "Mesero Uno", "Consumidor Final",
                              "VALOR SIN IMPUESTOS", "Bandeja paisa", "+ Sin chicharrón  -$ 2.000", "+ Huevo extra  +$ 2.000",
                              "+ Para llevar", "Impuesto al consumo (8%)", "Propina (voluntaria)", "FORMAS DE PAGO", "DATÁFONO",
                              "Ref: V-4471", "¡GRACIAS POR SU COMPRA!", "Generado con Orvane VEL v1.2.6"})
            QVERIFY2(contieneTexto(txt, t), t);
        // Without a session there is no NIT or phone, and an INC-only sale has no IVA row.
        for (const char *t : {"IVA", "NIT", "Tel.", "VALIDACIÓN DIAN", "Identificación", "Recibido", "Retención"})
            QVERIFY2(!contieneTexto(txt, t), t);
        QCOMPARE(importeImpreso(txt, QStringLiteral("Impuesto al consumo (8%)")), 800);
        // The listed rows, read back from the text, must add up to the printed total.
        cuadraElTotal(txt, {QStringLiteral("Subtotal"), QStringLiteral("Impuesto al consumo (8%)"), QStringLiteral("Propina (voluntaria)")});
    }

    void reciboConIvaYDian()
    {
        // With the session, a 200x80 logo, and cash received with its change given as options:
        // 120000 - 111184 = 8816.
        const pdf::Documento doc =
            ReciboVentaPdf::documento(ventaIva(), kSesion, pngLleno(200, 80), {.efectivoRecibido = pesos(120000), .cambio = pesos(8816)});
        const QString txt = textoDelPdf(doc, QStringLiteral("recibo_iva_dian"));
        if (txt.isEmpty())
            QSKIP("pdftotext not available");
        for (const char *t : {"PANADERÍA LA ESPIGA", "NIT 900123456-7", "Calle 10 # 43-12, Medellín", "Tel. 604 444 5566",
                              "FACTURA ELECTRÓNICA DE VENTA", "COMERCIALIZADORA ANDINA S.A.S.", "Identificación", "901555222",
                              "VALOR SIN IVA", "2  x  $ 10.000", "150  x  $ 533", "IVA (19%)", "Retención (4%)", "ReteIVA", "ReteICA",
                              "FORMA DE PAGO", "EFECTIVO", "Recibido", "Cambio", "VALIDACIÓN DIAN", "N° SETP990000123", "CUFE",
                              "Régimen común. Resolución DIAN 18764000001."})
            QVERIFY2(contieneTexto(txt, t), t);
        QCOMPARE(importeImpreso(txt, QStringLiteral("Recibido")), 120000);
        QCOMPARE(importeImpreso(txt, QStringLiteral("Cambio")), 8816);
        // Withholdings print as negative amounts.
        QCOMPARE(importeImpreso(txt, QStringLiteral("ReteIVA")), -2850);
        QCOMPARE(importeImpreso(txt, QStringLiteral("ReteICA")), -966);
        cuadraElTotal(txt, {QStringLiteral("Subtotal"), QStringLiteral("IVA (19%)"), QStringLiteral("Retención (4%)"), QStringLiteral("ReteIVA"),
                     QStringLiteral("ReteICA")});
        // The logo and the QR code are drawn (the QR as its dark modules).
        const RegistroPagina pagina = registrarPagina(doc, 0);
        // Only the logo is an image; the QR is drawn as filled rectangles.
        QCOMPARE(pagina.imagenes.size(), 1);
        const RegistroPagina sinQr = registrarPagina(ReciboVentaPdf::documento(ventaRechazada(), kSesion, std::nullopt), 0);
        // The rejected sale draws no QR, so the issued one must draw more than 100 extra
        // rectangles.
        QVERIFY(pagina.rectangulos.size() > sinQr.rectangulos.size() + 100);

        // A withholding rate with decimals prints with the decimal comma.
        QJsonObject conDecimales = ventaIva();
        // 2.5 prints as "2,5%" in the withholding row.
        conDecimales.insert(QStringLiteral("tarifa_retencion"), 2.5);
        QVERIFY(contieneTexto(textoDelPdf(ReciboVentaPdf::documento(conDecimales, kSesion, std::nullopt), QStringLiteral("recibo_tarifa_decimal")),
                              "Retención (2,5%)"));
    }

    void reciboRechazadoACredito()
    {
        const QString txt = textoDelPdf(ReciboVentaPdf::documento(ventaRechazada(), {}, std::nullopt), QStringLiteral("recibo_rechazado"));
        if (txt.isEmpty())
            QSKIP("pdftotext not available");
        // Without codigo_comercial the sale shows as "#14", and a credit sale prints its due date.
        for (const char *t : {"FACTURA ELECTRÓNICA DE VENTA", "#14", "ANA PÉREZ", "Aún no validado por la DIAN.", "FORMAS DE PAGO",
                              "TRANSFERENCIA", "Vence", "03/04/2026"})
            QVERIFY2(contieneTexto(txt, t), t);
        // The unparseable date, the blank reference and the missing cash options leave those rows
        // out.
        for (const char *t : {"Recibido", "Cambio", "Ref:", "CUFE", "N° ", "Fecha"})
            QVERIFY2(!contieneTexto(txt, t), t);
        cuadraElTotal(txt, {QStringLiteral("Subtotal"), QStringLiteral("IVA (19%)")});
    }

    void etiquetasDelDocumento_data()
    {
        QTest::addColumn<QByteArray>("venta");
        QTest::addColumn<QString>("rotulo");
        QTest::addColumn<QString>("dian");
        // Without estado_dian even a factura is an internal receipt with no validation block.
        QTest::newRow("interno aunque diga factura") << QByteArray(R"({"tipo_documento_dian": "factura"})") << "RECIBO DE VENTA" << "";
        QTest::newRow("pendiente equivalente") << QByteArray(R"({"estado_dian": "pendiente", "tipo_documento_dian": "equivalente"})")
                                               << "DOCUMENTO EQUIVALENTE ELECTRÓNICO POS" << "En trámite de validación ante la DIAN.";
        // Issued without a number prints "N° -".
        QTest::newRow("emitida sin número ni QR") << QByteArray(R"({"estado_dian": "emitida", "qr_url": " "})")
                                                  << "DOCUMENTO EQUIVALENTE ELECTRÓNICO POS" << "N° -";
        // A state other than the ones handled is shown as not yet validated.
        QTest::newRow("estado desconocido") << QByteArray(R"({"estado_dian": "anulada", "tipo_documento_dian": "factura"})")
                                            << "FACTURA ELECTRÓNICA DE VENTA" << "Aún no validado por la DIAN.";
    }
    void etiquetasDelDocumento()
    {
        QFETCH(QByteArray, venta);
        QFETCH(QString, rotulo);
        QFETCH(QString, dian);
        const RegistroPagina p = registrarPagina(ReciboVentaPdf::documento(objeto(venta), {}, std::nullopt), 0);
        const QString t = p.todo();
        QVERIFY2(t.contains(rotulo), qPrintable(t));
        // The validation block appears only in the rows that expect a DIAN text.
        QCOMPARE(t.contains(QStringLiteral("VALIDACIÓN DIAN")), !dian.isEmpty());
        if (!dian.isEmpty())
            QVERIFY2(t.contains(dian), qPrintable(t));
    }

    void dialogoConNombreDelTrabajo()
    {
        QString nombre;
        // The single shot runs once imprimir spins the event loop with the dialog open. It reads
        // the job name and rejects the dialog, so nothing is printed.
        QTimer::singleShot(0, [&] {
            QPrintDialog *d = dialogoImpresionAbierto();
            QVERIFY(d);
            nombre = d->printer()->docName();
            d->reject();
        });
        esperar(ReciboVentaPdf::imprimir(ventaRechazada(), {}, std::nullopt, {}));
        // The job name is "Recibo " followed by id_venta.
        QCOMPARE(nombre, QStringLiteral("Recibo 14"));
    }
};

int main(int argc, char **argv)
{
    // A QApplication is needed because the last test opens a print dialog.
    QApplication app(argc, argv);
    TstReciboVenta t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_recibo_venta.moc"
