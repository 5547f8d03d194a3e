// Quotations in the program: the service's request shapes, the state badges and titles of the
// detail, the history's cards when the server sends no figures and its state menu, the paper (A4
// and the roll, file and job names), and, against the real server, the editor that scans, saves
// and starts over, and the history that lists, voids and opens the editor of a quotation. A save
// and a conversion whose answers are lost are recorded once when pressed again.
#include "apoyo_documentos.h"
#include "apoyo_perdida.h"
#include "apoyo_suite.h"
#include "apoyo_ventas.h"

#include "screens/cobro_documento.h"
#include "screens/cotizaciones_comun.h"
#include "screens/editor_documento.h"
#include "screens/cotizaciones_screen.h"
#include "screens/historial_cotizaciones_screen.h"
#include "screens/panel_catalogo_documento.h"
#include "services/cotizacion_service.h"
#include "utils/export/cotizacion_pdf.h"
#include "utils/constantes.h"
#include "utils/reloj.h"
#include "providers/ambito_raiz.h"
#include "widgets/navegador.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_list_page.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/ventas/cotizacion_detalle_view.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/ventas/modal_cobro.h"

#include <QJsonArray>

namespace {
// Builds a JSON object from key and value pairs in the given order, so a key given twice keeps its
// last value; the pure checks below use it to fake server rows with only the fields each case
// needs.
QJsonObject cot(std::initializer_list<std::pair<QString, QJsonValue>> claves)
{
    QJsonObject o;
    for (const auto &[k, v] : claves)
        o.insert(k, v);
    return o;
}

// Detail line as the PDF reads it: the unit price is the subtotal divided by the amount, so
// ("Tornillo", 2, 2380) gets 1190 each, and the VAT rate is always 0.19.
QJsonObject linea(const QString &nombre, double cantidad, double subtotal)
{
    return {{QStringLiteral("nombre"), nombre}, {QStringLiteral("cantidad"), cantidad}, {QStringLiteral("subtotal"), subtotal},
            {QStringLiteral("precio_unitario"), subtotal / cantidad}, {QStringLiteral("iva_rate"), 0.19}};
}
}

// Holds the pure checks of formatting and state rules and the checks run against the live server
// started in initTestCase; srv_, http_ and the helpers used unqualified here come from
// SuitePantallas.
class TstCotizaciones : public SuitePantallas {
    Q_OBJECT
    std::optional<TiendaPrueba> tiendaAnchos_;   // the shop of the width checks, opened by the first

    // The editor signed in to the shop of the width checks (opened by the first), in a window of
    // `ventana`'s size with the side menu taken off, the shop's product scanned into the offer;
    // nothing when that failed.
    std::unique_ptr<PantallaPrueba<CotizacionesScreen>> editorConUnaLinea(QSize ventana)
    {
        // Opened lazily and kept for the whole suite, so every width and scale variant reuses one
        // shop, its product and its barcode instead of creating a shop per row.
        if (!tiendaAnchos_)
            tiendaAnchos_ = TiendaPrueba::abrir(*srv_, *http_, QStringLiteral("cotancho"));
        // A fresh editor on each call; the caller owns it through the returned pointer and it is
        // destroyed when that pointer goes.
        auto e = std::make_unique<PantallaPrueba<CotizacionesScreen>>(tiendaAnchos_->n);
        // The window is sized before the load is awaited, so the layout settles at the variant's
        // size.
        e->ventana->resize(areaDePantalla(ventana));
        // A null return makes the caller's QVERIFY(e) fail rather than measuring an editor that
        // never loaded.
        if (!e->cargada())
            return nullptr;
        // A scan is simulated as a scanner does it: the barcode typed into the catalogue search
        // box, then Return.
        QLineEdit *busqueda = e->p->panelCatalogo()->buscador()->lineEdit();
        busqueda->setText(tiendaAnchos_->barras);
        QTest::keyClick(busqueda, Qt::Key_Return);
        // Uses qWaitFor's default timeout; exactly one line in the cart means the scan reached the
        // offer.
        if (!QTest::qWaitFor([&] { return e->p->carrito().size() == 1; }))
            return nullptr;
        return e;
    }

    // A quotation of `unidades` of `t`'s product for its customer, with the withholding concept given (none: the key is left out).
    QJsonObject registrarCotizacion(const TiendaPrueba &t, double unidades, const QJsonValue &concepto = QJsonValue(), qint64 cliente = 0)
    {
        // An id of zero picks the shop's own customer; the price is 238000 per unit, so 3 units
        // send a line of 714000.
        QJsonObject b{{QStringLiteral("id_negocio"), t.n.idNegocio}, {QStringLiteral("id_cliente"), cliente ? cliente : t.cliente},
                      {QStringLiteral("dias_validez"), 15}, {QStringLiteral("productos"), QJsonArray{lineaProducto(t.producto, unidades, 238000 * unidades)}}};
        // A default QJsonValue is Null, so leaving out the concept (or passing Null) omits the key
        // instead of sending null.
        if (!concepto.isNull())
            b.insert(QStringLiteral("concepto_retencion"), concepto);
        // toObject() of a missing "cotizacion" gives an empty object, which is how callers detect
        // a failed registration.
        return http_->post(QStringLiteral("/api/cotizaciones/registrar"), b, t.n.access, claveNueva()).json.value(QStringLiteral("cotizacion")).toObject();
    }

    // The quotation history signed in to `t`, in a window with a navigation stack as the program shows it.
    struct Historial {
        // Declared before v, so it is destroyed after the window; the screen in v was built on
        // *ambito and must not outlive it.
        std::unique_ptr<AmbitoRaiz> ambito = std::make_unique<AmbitoRaiz>();
        VentanaPrueba v;
        // Set by abrirHistorial once the screen is pushed; null until then.
        HistorialCotizacionesScreen *h = nullptr;

        // The row of quotation `c` as the list holds it now; empty when it is not there.
        QJsonObject fila(const QJsonObject &c) const
        {
            // Linear scan of the rows the list currently holds, matched on id_cotizacion as JSON
            // values, so a reload that replaces the rows is seen on the next call.
            for (const QJsonObject &f : h->lista().state().filas)
                if (f.value(QStringLiteral("id_cotizacion")) == c.value(QStringLiteral("id_cotizacion")))
                    return f;
            return {};
        }
    };
    // Nothing when its first load did not come.
    static std::unique_ptr<Historial> abrirHistorial(const TiendaPrueba &t)
    {
        // Built on the heap so the window, the scope and the screen pointer stay at fixed
        // addresses once returned.
        auto s = std::make_unique<Historial>();
        iniciarSesion(*s->ambito, t.n);
        // The screen is created against the signed-in scope; iniciarSesion must run first.
        s->h = new HistorialCotizacionesScreen(*s->ambito);
        // The spy is attached before the push, so a load signalled during the push itself is still
        // counted.
        QSignalSpy cargas(s->h, &HistorialCotizacionesScreen::cargado);
        s->v.navegador->push(s->h);
        // Skips waiting when the load already came; otherwise waits up to ten seconds, and a
        // timeout yields null for the caller's QVERIFY.
        if (cargas.count() == 0 && !cargas.wait(10000))
            return nullptr;
        return s;
    }

private slots:
    // Every test after this depends on the server and client started here; on failure fallo_
    // carries the reason.
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("cotizaciones")), qPrintable(fallo_)); }
    // Stops what initTestCase started, after the last test.
    void cleanupTestCase() { terminar(); }

    // ---- the service's requests

    void consultaHistorial_data()
    {
        // Each row gives the history's inputs and the exact query string expected for page 1.
        QTest::addColumn<QString>("busqueda");
        QTest::addColumn<QString>("orden");
        QTest::addColumn<bool>("ascendente");
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QString>("consulta");
        // Empty search and state are still sent as empty parameters, and the order flag is written
        // as lowercase true or false.
        QTest::newRow("primera página, todo vacío") << "" << "fecha" << false << ""
                                                   << "page=1&per_page=50&search=&sort_by=fecha&ascending=false&estado=";
        // The search is percent-encoded as UTF-8 with a space as %20, not '+', so "José Pérez"
        // becomes Jos%C3%A9%20P%C3%A9rez.
        QTest::newRow("espacios y tildes") << "José Pérez" << "total" << true << "vencidas"
                                           << "page=1&per_page=50&search=Jos%C3%A9%20P%C3%A9rez&sort_by=total&ascending=true&estado=vencidas";
    }
    void consultaHistorial()
    {
        QFETCH(QString, busqueda);
        QFETCH(QString, orden);
        QFETCH(bool, ascendente);
        QFETCH(QString, estado);
        QFETCH(QString, consulta);
        // The page size of 50 is fixed by the service; only the page, search, order, direction and
        // state come from the caller.
        QCOMPARE(CotizacionService::consultaHistorial(1, busqueda, orden, ascendente, estado), consulta);
    }

    void solicitud()
    {
        // Only the business, the validity days, the expiry and blank notes are set, to see how
        // unset and blank fields are serialised.
        SolicitudCotizacion s;
        s.idNegocio = 7;
        s.diasValidez = 0;
        s.fechaVencimiento = QDateTime(QDate(2026, 12, 28), QTime(0, 0));
        s.notas = QStringLiteral("   ");
        const QJsonObject o = s.toJson();
        // All seven keys are always present: unset customer and concept and whitespace-only notes
        // go as null rather than being left out.
        QCOMPARE(o.keys().size(), 7);
        QVERIFY(o.value(QStringLiteral("id_cliente")).isNull());
        QVERIFY(o.value(QStringLiteral("concepto_retencion")).isNull());
        QVERIFY(o.value(QStringLiteral("notas")).isNull());
        // Zero days stays a number 0, not null.
        QCOMPARE(o.value(QStringLiteral("dias_validez")).toInt(), 0);
        // The expiry is written as local ISO text with milliseconds and no time zone.
        QCOMPARE(o.value(QStringLiteral("fecha_vencimiento")).toString(), QStringLiteral("2026-12-28T00:00:00.000"));
        s.notas = QStringLiteral("  Entrega inmediata ");
        // Notes are trimmed at both ends before sending.
        QCOMPARE(s.toJson().value(QStringLiteral("notas")).toString(), QStringLiteral("Entrega inmediata"));
    }

    // ---- the detail's texts

    void estadoBadge_data()
    {
        // Each row gives a quotation, the badge text expected and the name of the colour role it
        // should use.
        QTest::addColumn<QJsonObject>("cotizacion");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("rol");
        // Without estado_efectivo the stored estado decides; the next row shows estado_efectivo
        // winning over it.
        QTest::newRow("sin efectivo usa el guardado") << cot({{"estado", "enviada"}}) << "Enviada" << "info";
        QTest::newRow("vencida") << cot({{"estado", "enviada"}, {"estado_efectivo", "vencida"}}) << "Vencida" << "warning";
        // A converted quotation appends the generated sale's code after a middle dot when the
        // server sent one.
        QTest::newRow("convertida con venta") << cot({{"estado", "convertida"}, {"codigo_venta_generada", "VEN-000012"}})
                                              << "Convertida · VEN-000012" << "accent";
        QTest::newRow("convertida sin venta") << cot({{"estado", "convertida"}}) << "Convertida" << "accent";
        QTest::newRow("aceptada") << cot({{"estado_efectivo", "aceptada"}}) << "Aceptada" << "success";
        // No state at all shows a dash in the text3 colour; an unknown state shows its raw text in
        // the same colour.
        QTest::newRow("sin estado") << QJsonObject() << "—" << "text3";
        QTest::newRow("desconocido") << cot({{"estado", "otra"}}) << "otra" << "text3";
    }
    void estadoBadge()
    {
        QFETCH(QJsonObject, cotizacion);
        QFETCH(QString, texto);
        QFETCH(QString, rol);
        const Insignia i = estadoCotizacion(cotizacion);
        QCOMPARE(i.texto, texto);
        // Maps the column's role names to OrvaneColors member pointers so the badge's role can be
        // compared by identity.
        const QHash<QString, RolColor> roles{{"info", &OrvaneColors::info}, {"warning", &OrvaneColors::warning}, {"accent", &OrvaneColors::accent},
                                             {"success", &OrvaneColors::success}, {"text3", &OrvaneColors::text3}};
        QCOMPARE(i.rol, roles.value(rol));
    }

    void titulosYRetencion()
    {
        // Without a commercial code the title falls back to the numeric id; with one, the code
        // alone is the title.
        QCOMPARE(tituloCotizacionDetalle(cot({{"id_cotizacion", 9}})), QStringLiteral("Cotización #9"));
        QCOMPARE(tituloCotizacionDetalle(cot({{"id_cotizacion", 9}, {"codigo_comercial", "COT-000009"}})), QStringLiteral("COT-000009"));
        // An empty quotation still yields a full subtitle, with "-" for the date and "sin
        // vencimiento" for the expiry.
        QCOMPARE(subtituloCotizacionDetalle(QJsonObject()), QStringLiteral("Fecha: - · Vence: sin vencimiento"));
        // With a concept and a rate the label shows the rate with a decimal comma, 2.5 printed as
        // 2,5.
        QCOMPARE(etiquetaRetencionCotizacion(cot({{"valor_retencion", 100}, {"concepto_retencion", "compras_generales"}, {"tarifa_retencion", 2.5}})),
                 QStringLiteral("Retención (2,5%)"));
        // Without concept or rate the label is the generic one, and a ReteICA value does not
        // change it.
        QCOMPARE(etiquetaRetencionCotizacion(cot({{"valor_retencion", 100}, {"valor_reteica", 10}})), QStringLiteral("Retención en la fuente"));
    }

    // ---- the history's cards without the server's figures, and its state menu

    void cifrasSinResumen()
    {
        // Seven rows over every state, the last two drafts carrying 0.1 as a number and 0.2 as
        // text, to exercise the sums that run when the server sends no summary.
        const QList<QJsonObject> filas = {cot({{"estado_efectivo", "borrador"}, {"total", 100}}), cot({{"estado_efectivo", "enviada"}, {"total", 200}}),
                                          cot({{"estado_efectivo", "vencida"}, {"total", 50}}), cot({{"estado_efectivo", "convertida"}, {"total", 300}}),
                                          cot({{"estado_efectivo", "anulada"}, {"total", 10}, {"fecha", "2026-03-04T10:00:00"}}),
                                          cot({{"estado_efectivo", "borrador"}, {"total", 0.1}}), cot({{"estado_efectivo", "borrador"}, {"total", "0.2"}})};
        // An empty summary forces every figure to be computed from the rows, relative to 20 March
        // 2026.
        const HistorialCotizacionesScreen::Cifras c = HistorialCotizacionesScreen::cifras({}, filas, QDate(2026, 3, 20));
        // Only drafts and sent ones count as current: 100 + 200 + 0.1 + 0.2 = 300.30, that is
        // 30030 cents; the expired 50, converted 300 and voided 10 stay out.
        QCOMPARE(c.montoVigente, Dinero::centavos(30030));   // cents add up exactly, a total sent as text too
        // 25 matches one converted row over the four rows that are not drafts.
        QCOMPARE(c.tasaConversion, 25.0);
        // Only the voided row has a date, 4 March 2026, in the same month as the reference day;
        // rows without a date are not counted.
        QCOMPARE(c.delMes, 1);
        const QList<QJsonObject> borradores = {cot({{"estado_efectivo", "borrador"}})};
        // With drafts only the rate is 0 rather than a division by zero.
        QCOMPARE(HistorialCotizacionesScreen::cifras({}, borradores, QDate(2026, 3, 20)).tasaConversion, 0.0);
        // The server's figures win, each on its own.
        const QJsonObject resumen{{QStringLiteral("del_mes"), 12}, {QStringLiteral("tasa_conversion"), 40}};
        const HistorialCotizacionesScreen::Cifras s = HistorialCotizacionesScreen::cifras(resumen, filas, QDate(2026, 3, 20));
        QCOMPARE(s.delMes, 12);
        QCOMPARE(s.tasaConversion, 40.0);
        QCOMPARE(s.montoVigente, Dinero::centavos(30030));
        const QJsonObject conMonto{{QStringLiteral("monto_vigente"), 1234.56}};
        // A server amount of 1234.56 becomes 123456 cents and replaces the 30030 computed from the
        // rows.
        QCOMPARE(HistorialCotizacionesScreen::cifras(conMonto, filas, QDate(2026, 3, 20)).montoVigente, Dinero::centavos(123456));
    }

    void opcionesEstado_data()
    {
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QStringList>("destinos");
        // Each row lists the states the menu offers, in order, since the lists are compared whole.
        QTest::newRow("borrador") << "borrador" << QStringList{"enviada", "aceptada", "rechazada"};
        QTest::newRow("enviada") << "enviada" << QStringList{"aceptada", "rechazada"};
        QTest::newRow("aceptada") << "aceptada" << QStringList{"rechazada"};
        QTest::newRow("rechazada") << "rechazada" << QStringList{"aceptada"};
        // Converted and voided quotations are final: the menu offers nothing.
        QTest::newRow("convertida") << "convertida" << QStringList{};
        QTest::newRow("anulada") << "anulada" << QStringList{};
    }
    void opcionesEstado()
    {
        QFETCH(QString, estado);
        QFETCH(QStringList, destinos);
        QStringList r;
        // Only the target state of each option is compared; labels are not checked here.
        for (const HistorialCotizacionesScreen::OpcionEstado &o : HistorialCotizacionesScreen::opcionesCambioEstado(estado))
            r << o.estado;
        QCOMPARE(r, destinos);
    }

    // ---- the paper

    void nombres_data()
    {
        QTest::addColumn<QJsonObject>("cotizacion");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("trabajo");
        // Characters such as '-', ' ' and '/' become '_' in the file name, while the print job's
        // name keeps the code as written.
        QTest::newRow("código con guion") << cot({{"codigo_comercial", "COT-0007"}, {"id_cotizacion", 7}}) << "cotizacion_COT_0007_" << "Cotizacion COT-0007";
        QTest::newRow("espacio y barra") << cot({{"codigo_comercial", "COT 12/3"}}) << "cotizacion_COT_12_3_" << "Cotizacion COT 12/3";
        // Without a commercial code the id takes its place in both names.
        QTest::newRow("sin código") << cot({{"id_cotizacion", 41}}) << "cotizacion_41_" << "Cotizacion 41";
    }
    void nombres()
    {
        QFETCH(QJsonObject, cotizacion);
        QFETCH(QString, base);
        QFETCH(QString, trabajo);
        // The name ends with a 15-character part the table does not fix, so only its prefix,
        // suffix and length are checked.
        const QString nombre = CotizacionPdf::nombreArchivo(cotizacion);
        QVERIFY2(nombre.startsWith(base) && nombre.endsWith(QStringLiteral(".pdf")), qPrintable(nombre));
        QCOMPARE(nombre.size(), base.size() + 15 + 4);
        QCOMPARE(CotizacionPdf::nombreTrabajo(cotizacion), trabajo);
    }

    void papel()
    {
        // One short line keeps A4 to one page; the 120 long-named lines below must spill onto
        // more.
        QJsonArray pocas{linea(QStringLiteral("Tornillo"), 2, 2380)};
        QJsonArray muchas;
        for (int k = 0; k < 120; ++k)
            muchas.append(linea(QStringLiteral("Artículo %1 con un nombre de cierta longitud").arg(k), 1, 1190));
        const QJsonObject base = cot({{"codigo_comercial", "COT-000001"}, {"fecha", "2026-12-14T10:00:00"}, {"fecha_vencimiento", "2026-12-29T00:00:00"},
                                      {"estado_efectivo", "vencida"}, {"total", 2380}, {"notas", "Entrega en obra"}});
        QJsonObject corta = base, larga = base;
        corta.insert(QStringLiteral("detalles"), pocas);
        larga.insert(QStringLiteral("detalles"), muchas);
        // The long offer's total is set to 120 × 1190 = 142800 so it matches its lines.
        larga.insert(QStringLiteral("total"), 120 * 1190);
        const QJsonObject negocio{{QStringLiteral("nombre_negocio"), QStringLiteral("Ferretería El Tornillo")}, {QStringLiteral("nit"), QStringLiteral("900123456-7")}};
        // The last argument picks the roll format when true, as the output file names below show.
        const QByteArray a4 = CotizacionPdf::construir(corta, negocio, std::nullopt, false);
        QVERIFY(a4.startsWith("%PDF"));
        for (const auto &[nombre, bytes] : {std::pair{QStringLiteral("cotizacion_a4.pdf"), a4},
                                            std::pair{QStringLiteral("cotizacion_rollo.pdf"), CotizacionPdf::construir(corta, negocio, std::nullopt, true)}}) {
            // Both files are written to the tests' output folder to be opened by eye; their
            // contents are not compared.
            QFile f(carpetaSalidaPruebas() + QLatin1Char('/') + nombre);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        QCOMPARE(CotizacionPdf::documento(corta, negocio, std::nullopt, false).paginas().size(), 1);
        QVERIFY(CotizacionPdf::documento(larga, negocio, std::nullopt, false).paginas().size() > 1);
        // The roll is one page whose height follows the lines.
        const auto rollo = [&](const QJsonObject &c) { return CotizacionPdf::documento(c, negocio, std::nullopt, true).paginas(); };
        QCOMPARE(rollo(larga).size(), 1);
        // The roll page takes the 80 mm roll format's width whatever the content.
        QCOMPARE(rollo(larga).first().tamano.width(), pdf::FormatoPagina::rollo80().ancho);
        QVERIFY(rollo(larga).first().tamano.height() > rollo(corta).first().tamano.height());
    }

    // Every withholding the quotation carries is printed, so its rows add up to the total offered.
    void pdfConRetenciones()
    {
        // A total of 100000 − 2101 − 2395 − 810 = 94694, so the printed rows can be checked to add
        // up to it.
        QJsonObject c = cot({{"codigo_comercial", "COT-000002"}, {"fecha", "2026-12-14T10:00:00"}, {"nombre_cliente", "Constructora Andina S.A.S."},
                             {"valor_retencion", 2101}, {"valor_reteiva", 2395}, {"valor_reteica", 810}, {"total", 100000 - 2101 - 2395 - 810}});
        // Four units at a line subtotal of 100000, so 25000 each.
        c.insert(QStringLiteral("detalles"), QJsonArray{linea(QStringLiteral("Cemento gris"), 4, 100000)});
        const QJsonObject negocio{{QStringLiteral("nombre_negocio"), QStringLiteral("Ferretería El Tornillo")}};
        // The same checks run on A4 and on the roll.
        for (const bool rollo : {false, true}) {
            const QString txt = textoDelPdf(CotizacionPdf::documento(c, negocio, std::nullopt, rollo),
                                            rollo ? QStringLiteral("cotizacion_retenciones_rollo") : QStringLiteral("cotizacion_retenciones"));
            // Empty text means pdftotext could not run; QSKIP then skips the whole test, including
            // the roll pass.
            if (txt.isEmpty())
                QSKIP("pdftotext not available");
            // Withholdings are printed as negative amounts.
            QCOMPARE(importeImpreso(txt, QStringLiteral("ReteIVA")), -2395);
            QCOMPARE(importeImpreso(txt, QStringLiteral("ReteICA")), -810);
            qint64 suma = 0;
            // The accented label is built from UTF-8 so it matches the text pdftotext extracts.
            for (const QString &f : {QStringLiteral("Subtotal"), QStringLiteral("IVA (19%)"), QString::fromUtf8("Retención"), QStringLiteral("ReteIVA"),
                                     QStringLiteral("ReteICA")}) {
                // A missing row fails with its label as the message.
                const std::optional<qint64> v = importeImpreso(txt, f);
                QVERIFY2(v, qPrintable(f));
                suma += *v;
            }
            QCOMPARE(importeImpreso(txt, QStringLiteral("TOTAL OFERTADO")), suma);
        }
    }

    // ---- against the server

    // A conversion (or an order's invoicing) asked for before the invoicing settings came waits
    // for them: the switch would otherwise start off. Without a read started, nothing waits.
    void disponibilidadFeEspera()
    {
        {
            // Never told to read, its readiness completes at once and it reports that nothing was
            // read.
            cobro_documento::DisponibilidadFe sinLectura;
            esperar(sinLectura.lista());
            QVERIFY(sinLectura.sinLeer());
        }
        TiendaPrueba t = TiendaPrueba::abrir(*srv_, *http_, QStringLiteral("cotfe"));
        AmbitoRaiz ambito;
        iniciarSesion(ambito, t.n);
        cobro_documento::DisponibilidadFe fe;
        bool lista = false;
        // The read starts first, so readiness is pending while the request is in flight.
        QCoro::Task<> lectura = fe.leer(t.n.idNegocio);
        // An immediately invoked coroutine lambda whose state comes in as reference parameters,
        // not captures: the lambda object dies at the end of this statement, while fe and lista
        // live until the end of the test.
        QCoro::Task<> espera = [](cobro_documento::DisponibilidadFe &fe, bool &lista) -> QCoro::Task<> {
            co_await fe.lista();
            lista = true;
        }(fe, lista);
        // The waiter has suspended on lista() and not yet resumed, since the read has not
        // finished.
        QVERIFY(!lista);
        esperar(std::move(lectura));
        // Ending the read wakes the waiter, which sets lista.
        QTRY_VERIFY(lista);
        QVERIFY(!fe.sinLeer());
        esperar(std::move(espera));
        // Once read, lista() completes at once for later callers.
        esperar(fe.lista());
    }

    void editorEscaneaYGuarda()
    {
        TiendaPrueba t = TiendaPrueba::abrir(*srv_, *http_, QStringLiteral("cotedit"));
        // Shop settings the editor picks up on load: 30 days of validity and default notes; the
        // put must answer 200 or the checks below mean nothing.
        QCOMPARE(http_->put(QStringLiteral("/api/negocio/%1/config").arg(t.n.idNegocio),
                            {{QStringLiteral("cotizacion_validez_dias"), 30}, {QStringLiteral("cotizacion_notas_default"), QStringLiteral("Pago de contado")}},
                            t.n.access)
                     .status,
                 200);
        PantallaPrueba<CotizacionesScreen> e(t.n);
        QVERIFY(e.cargada());
        // The validity field, expiry and notes all come from those settings; the expiry is
        // midnight of today plus 30.
        QCOMPARE(e.p->campoDias()->text(), QStringLiteral("30"));
        QCOMPARE(e.p->vence(), QDateTime(reloj::hoy().addDays(30), QTime(0, 0)));
        QCOMPARE(e.p->textoVigencia(), QStringLiteral("Vigente por 30 días"));
        QCOMPARE(e.p->campoNotas()->text(), QStringLiteral("Pago de contado"));
        // With an empty cart there is nothing to save, so the draft button stays disabled.
        QVERIFY(!e.p->botonBorrador()->isEnabled());
        // Two scans of the same code make one line of two units.
        for (int k = 0; k < 2; ++k) {
            QLineEdit *l = e.p->panelCatalogo()->buscador()->lineEdit();
            // Focus is set before typing so Return reaches the search box.
            l->setFocus();
            l->setText(t.barras);
            QTest::keyClick(l, Qt::Key_Return);
            QTRY_COMPARE(e.p->carrito().size(), 1);
            QTRY_COMPARE(e.p->carrito().first().cantidad(), double(k + 1));
        }
        QVERIFY(e.p->sucio());
        QVERIFY(e.p->botonBorrador()->isEnabled());
        captura(e.ventana.get(), QStringLiteral("cotizacion_editor.png"));
        // One day gives the singular wording.
        escribir(e.p->campoDias(), QStringLiteral("1"));
        QCOMPARE(e.p->textoVigencia(), QStringLiteral("Vigente por 1 día"));
        // Erasing the single digit leaves the field empty, which is read as zero days: the offer
        // expires today at midnight.
        QTest::keyClick(e.p->campoDias()->lineEdit(), Qt::Key_Backspace);
        QCOMPARE(e.p->textoVigencia(), QStringLiteral("La oferta queda vencida hoy mismo"));
        QCOMPARE(e.p->vence(), QDateTime(reloj::hoy(), QTime(0, 0)));
        escribir(e.p->campoDias(), QStringLiteral("10"));
        // Saved as sent, without printing: the server holds it and the editor starts over.
        QSignalSpy guardado(e.p, &CotizacionesScreen::guardado);
        QSignalSpy recarga(e.p, &CotizacionesScreen::cargado);
        // The last flag true gives the sent state and the "guardada y enviada" notice; the other
        // saves in this file pass all false and get "guardada".
        e.p->guardar(false, false, false, true);
        QTRY_COMPARE(guardado.count(), 1);
        // cargado after a save is the editor starting over, which the emptiness checks below
        // depend on.
        QTRY_VERIFY(recarga.count() > 0);
        // An empty estado filter lists quotations of every state.
        const QJsonArray items = http_->get(QStringLiteral("/api/cotizaciones/historial/%1?estado=").arg(t.n.idNegocio), t.n.access)
                                     .json.value(QStringLiteral("items")).toArray();
        QCOMPARE(items.size(), 1);
        const QJsonObject c = items.first().toObject();
        QCOMPARE(c.value(QStringLiteral("estado")).toString(), QStringLiteral("enviada"));
        // The server sends the expiry without milliseconds, today plus the 10 days typed last.
        QCOMPARE(c.value(QStringLiteral("fecha_vencimiento")).toString(), reloj::hoy().addDays(10).toString(Qt::ISODate) + QStringLiteral("T00:00:00"));
        // Two units at 238000 each.
        QCOMPARE(c.value(QStringLiteral("total")).toDouble(), 476000.0);
        QVERIFY(hayToast(QStringLiteral("Cotización ") + c.value(QStringLiteral("codigo_comercial")).toString() + QStringLiteral(" guardada y enviada"),
                         OrvaneToast::Variante::success));
        QVERIFY(e.p->carrito().isEmpty());
        QVERIFY(!e.p->sucio());
        // Starting over restores the shop's default of 30 days, not the 10 typed.
        QCOMPARE(e.p->campoDias()->text(), QStringLiteral("30"));
    }

    // The catalogue and the offer share the width as the other editors do: on a 1200 px window both
    // stay usable with any text scale (the search box has room for its hint's first words, the
    // expiry date reads whole), and on a large screen the offer keeps the column's full width.
    void editorRepartoAncho_data() { tablaVariantes(); }
    // Runs once per window size and text scale that tablaVariantes lists.
    void editorRepartoAncho()
    {
        QFETCH(Variante, variante);
        // Kept for the whole test, so the variant applies while the editor is built and measured.
        EnVariante en(variante);
        const std::unique_ptr<PantallaPrueba<CotizacionesScreen>> e = editorConUnaLinea(variante.ventana);
        QVERIFY(e);
        // Measured only after the catalogue is ready, so its layout has its final contents.
        QTRY_COMPARE(e->p->panelCatalogo()->estado(), QStringLiteral("lista"));
        captura(e->ventana.get(), capturaDeFila(QStringLiteral("cotizacion_ancho")));
        const QWidget *catalogo = e->p->panelCatalogo();
        const QWidget *oferta = e->p->findChild<QWidget *>(QStringLiteral("tarjetaOferta"));
        const QLineEdit *busqueda = e->p->panelCatalogo()->buscador()->lineEdit();
        QVERIFY(oferta);
        // The offer's right edge, mapped into the screen's coordinates, must not pass the screen's
        // width.
        QVERIFY2(oferta->mapTo(e->p, QPoint(oferta->width(), 0)).x() <= e->p->width(), qPrintable(QString::number(oferta->width())));
        QVERIFY2(catalogo->width() >= oferta->width(), qPrintable(QStringLiteral("%1 < %2").arg(catalogo->width()).arg(oferta->width())));
        // Only on windows at least 1920 px wide is the offer expected at exactly its preferred
        // width.
        if (variante.ventana.width() >= 1920)
            QCOMPARE(oferta->width(), editor_documento::ColumnaDocumento::kAncho);
        // Every variant keeps the offer at least at its minimum width.
        QVERIFY2(oferta->width() >= editor_documento::ColumnaDocumento::kAnchoMinimo, qPrintable(QString::number(oferta->width())));
        // The box must be as wide as "Buscar producto o servicio" in its own font and scale.
        const int hint = busqueda->fontMetrics().horizontalAdvance(QStringLiteral("Buscar producto o servicio"));
        QVERIFY2(busqueda->width() >= hint, qPrintable(QStringLiteral("%1 < %2").arg(busqueda->width()).arg(hint)));
        // The retail-only chip shows its name where it leaves the box that room.
        QCOMPARE(e->p->panelCatalogo()->chipFraccionables()->isVisible(), !e->p->panelCatalogo()->chipFraccionablesCorto()->isVisible());
        if (variante.ventana.width() >= 1920)
            QVERIFY(e->p->panelCatalogo()->chipFraccionables()->isVisible());
        QLineEdit *fecha = e->p->campoFecha()->lineEdit();
        const int anchoFecha = fecha->fontMetrics().horizontalAdvance(fecha->text());
        const QMargins m = fecha->textMargins();
        // The date text must fit inside the field's contents minus its text margins and 4 px of
        // slack, so nothing of it is elided.
        QVERIFY2(anchoFecha <= fecha->contentsRect().width() - m.left() - m.right() - 4,
                 qPrintable(QStringLiteral("%1 > %2").arg(anchoFecha).arg(fecha->contentsRect().width() - m.left() - m.right() - 4)));
    }

    // The offer keeps its lines in sight at every size and text scale: with six lines, three and a
    // half of them show without scrolling (three with the largest text on a 1200 × 800 window), the
    // totals and both buttons show whole, nothing of the card is cut or lies over something else, and
    // a line added below the view scrolls into it.
    void ofertaMuestraSusLineas_data() { tablaVariantes(); }
    void ofertaMuestraSusLineas()
    {
        QFETCH(Variante, variante);
        EnVariante en(variante);
        const std::unique_ptr<PantallaPrueba<CotizacionesScreen>> e = editorConUnaLinea(variante.ventana);
        QVERIFY(e);
        // Six copies of the scanned line, each renamed, put straight into the model without six
        // more scans.
        QList<LineaCarrito> lineas;
        for (int k = 1; k <= 6; ++k) {
            LineaCarrito l = e->p->carrito().first();
            l.json.insert(QStringLiteral("nombre"), QStringLiteral("Taladro percutor %1").arg(k));
            lineas << l;
        }
        e->p->listaCarrito()->modelo()->setFilas(lineas);
        captura(e->ventana.get(), capturaDeFila(QStringLiteral("cotizacion_lineas")));
        CarritoLista *lista = e->p->listaCarrito();
        // Row height comes from the first row's size hint; every row has the same content apart
        // from the name.
        const int fila = lista->sizeHintForRow(0);
        const int visible = parteVisible(lista->viewport(), e->p).height();
        // Large text (scale above 1.2) on a window under 1000 px tall needs three rows, otherwise
        // three and a half; rows of 60 px need 180 or 210 px.
        const int minimo = variante.escala > 1.2 && variante.ventana.height() < 1000 ? 3 * fila : 3 * fila + fila / 2;
        QVERIFY2(visible >= minimo, qPrintable(QStringLiteral("%1 px of lines, rows of %2").arg(visible).arg(fila)));
        QWidget *oferta = e->p->findChild<QWidget *>(QStringLiteral("tarjetaOferta"));
        QVERIFY(oferta);
        // An empty string means no part of the card is clipped or overlapped.
        QCOMPARE(primerRecorte(oferta), QString());
        // The totals block and both buttons must be visible in full within the screen.
        for (QWidget *w : {e->p->findChild<QWidget *>(QStringLiteral("totalesOferta")), static_cast<QWidget *>(e->p->botonEnviada()),
                           static_cast<QWidget *>(e->p->botonBorrador())}) {
            QVERIFY(w);
            QCOMPARE(parteVisible(w, e->p).size(), w->size());
        }
        // Six more lines appended at the end, twelve in all, so the last one starts out below the
        // view.
        for (int k = 7; k <= 12; ++k) {
            LineaCarrito l = lineas.first();
            l.json.insert(QStringLiteral("nombre"), QStringLiteral("Taladro percutor %1").arg(k));
            lista->modelo()->insertar(lista->modelo()->rowCount(), l);
        }
        // Maps the last row's rectangle into the screen and asks whether the visible part of the
        // list holds all of it.
        const auto ultimaALaVista = [&] {
            const QRect fila = lista->visualRect(lista->modelo()->index(lista->modelo()->rowCount() - 1, 0));
            const QRect enPantalla(lista->viewport()->mapTo(e->p, fila.topLeft()), fila.size());
            return parteVisible(lista->viewport(), e->p).contains(enPantalla);
        };
        // Polled, because the scroll to the new line can come after insertion returns.
        QTRY_VERIFY(ultimaALaVista());
        // The wheel over the lines is left to the column (the list itself has nothing to scroll): the
        // window system hands an event nobody took on to the parents, the column's scroll area.
        QVERIFY(oferta->findChild<QScrollArea *>()->verticalScrollBar()->maximum() > 0);
        const QPoint sobreLista = lista->viewport()->rect().center();
        // One notch down at the centre of the list's viewport.
        QWheelEvent rueda(sobreLista, lista->viewport()->mapToGlobal(sobreLista), {}, {0, -120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(lista->viewport(), &rueda);
        // Not accepted means the list left the event for its parents.
        QVERIFY(!rueda.isAccepted());
    }

    // A charge that finds its document sold before (quotation history, service orders, contracts'
    // inbox) says so in one notice: each screen's title and words, the sale's code under the title
    // and in the text when the server sent it.
    void avisoYaVendido_data()
    {
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("hecho");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("texto");
        // With a code, the notice appends ", en la venta" and the code plus a hint to look in the
        // sales history; without one it appends only " en una venta.".
        QTest::newRow("cotización con venta") << "Ya estaba convertida" << "Esta cotización ya se había convertido antes" << "VEN-000031"
                                              << "Esta cotización ya se había convertido antes, en la venta VEN-000031. Puedes buscarla en el historial de ventas.";
        QTest::newRow("orden sin código") << "Ya estaba facturada" << "Esta orden ya se había facturado antes" << ""
                                          << "Esta orden ya se había facturado antes en una venta.";
        QTest::newRow("período de contrato") << "Ya estaba facturada" << "Este período ya se había facturado antes" << "VEN-000007"
                                             << "Este período ya se había facturado antes, en la venta VEN-000007. Puedes buscarla en el historial de ventas.";
    }
    void avisoYaVendido()
    {
        QFETCH(QString, titulo);
        QFETCH(QString, hecho);
        QFETCH(QString, codigo);
        QFETCH(QString, texto);
        // A plain shown window is enough to host the notice.
        QWidget ventana;
        ventana.resize(900, 700);
        ventana.show();
        bool cerrado = false;
        // Arguments are taken by value into the coroutine's own frame, since the lambda object is
        // a temporary; cerrado turns true only when the notice's await returns.
        [](QWidget *v, QString t, QString h, QString c, bool *fin) -> QCoro::Task<> {
            co_await cobro_documento::avisarYaVendido(v, t, h, c);
            *fin = true;
        }(&ventana, titulo, hecho, codigo, &cerrado);
        // The notice is found by its title among the window's modals.
        QTRY_VERIFY(modalAbierto(&ventana, titulo));
        AppModal *m = AppModal::superior(&ventana);
        QCOMPARE(m->cuerpo()->findChild<QLabel *>(QStringLiteral("textoAviso"))->text(), texto);
        QVERIFY(m->cuerpo()->findChild<AppIconView *>());
        // Searches every label of the card for "Venta " plus the code; it must exist only when a
        // code was given.
        bool subtitulo = false;
        for (const QLabel *l : m->tarjeta()->findChildren<QLabel *>())
            subtitulo = subtitulo || l->text() == QStringLiteral("Venta ") + codigo;
        QCOMPARE(subtitulo, !codigo.isEmpty());
        // Pressing "Entendido" closes the notice and lets the awaiting coroutine finish.
        pulsar(botonTexto(m, QStringLiteral("Entendido")));
        QTRY_VERIFY(cerrado);
    }

    // A quotation priced with a withholding offers its certificate in its detail, and it opens;
    // one without withholdings does not offer it, nor does it once voided.
    void certificadoDesdeElDetalle()
    {
        // One quotation priced with the "servicios_generales" concept and one without any; the
        // first must come back carrying a withholding.
        TiendaPrueba t = TiendaPrueba::abrir(*srv_, *http_, QStringLiteral("cotcert"));
        const QJsonObject con = registrarCotizacion(t, 3, QStringLiteral("servicios_generales")), sin = registrarCotizacion(t, 3);
        QVERIFY2(con.value(QStringLiteral("valor_retencion")).toDouble() > 0, "the quotation was priced without a withholding");
        const std::unique_ptr<Historial> s = abrirHistorial(t);
        QVERIFY(s);
        HistorialCotizacionesScreen *h = s->h;
        VentanaPrueba &v = s->v;
        const auto fila = [&](const QJsonObject &c) { return s->fila(c); };
        // Waits until the list holds both rows before opening either detail.
        QTRY_VERIFY(!fila(con).isEmpty() && !fila(sin).isEmpty());

        // Without withholdings the detail offers no certificate button.
        h->verDetalle(fila(sin));
        QTRY_VERIFY(modalAbierto(&v.ventana, sin.value(QStringLiteral("codigo_comercial")).toString()));
        QVERIFY(!botonTexto(AppModal::superior(&v.ventana), QStringLiteral("Ver certificado de retención")));
        // Closed and awaited before the next detail, so the top modal found next is the new one.
        AppModal::superior(&v.ventana)->cerrarCon({});
        QTRY_VERIFY(!AppModal::superior(&v.ventana));

        h->verDetalle(fila(con));
        QTRY_VERIFY(modalAbierto(&v.ventana, con.value(QStringLiteral("codigo_comercial")).toString()));
        AppModal *detalle = AppModal::superior(&v.ventana);
        AppButton *certificado = botonTexto(detalle, QStringLiteral("Ver certificado de retención"));
        QVERIFY(certificado);
        captura(&v.ventana, QStringLiteral("cotizacion_detalle_retencion.png"));
        pulsar(certificado);
        // The certificate opens as a new modal above the detail, not inside it.
        QTRY_VERIFY(AppModal::superior(&v.ventana) && AppModal::superior(&v.ventana) != detalle);
        QCOMPARE(AppModal::superior(&v.ventana)->titulo(), QStringLiteral("Certificado de retención"));
        QVERIFY(hijo<QWidget>(AppModal::superior(&v.ventana), QStringLiteral("totalRetenido")));
        captura(&v.ventana, QStringLiteral("cotizacion_certificado.png"));
        // Closes every stacked modal, top first, until none is left.
        while (AppModal *abierto = AppModal::superior(&v.ventana))
            abierto->cerrarCon({});

        // Voided, it has nothing left to certify: the server answers 404 and the detail offers no certificate.
        const qint64 id = con.value(QStringLiteral("id_cotizacion")).toInteger();
        // Voided through the service directly, not through the screen.
        QCOMPARE(http_->post(QStringLiteral("/api/cotizaciones/%1/anular").arg(id), QJsonObject{}, t.n.access).status, 200);
        QCOMPARE(http_->get(QStringLiteral("/api/reportes/retenciones/certificado/cotizacion/%1").arg(id), t.n.access).status, 404);
        // A new history is opened so its first load brings the voided row.
        const std::unique_ptr<Historial> otra = abrirHistorial(t);
        QVERIFY(otra);
        QTRY_COMPARE(otra->fila(con).value(QStringLiteral("estado")).toString(), QStringLiteral("anulada"));
        // The row still carries a withholding value, so the missing button is due to the voided
        // state and not to the amount.
        QVERIFY(otra->fila(con).value(QStringLiteral("valor_retencion")).toDouble() > 0);
        otra->h->verDetalle(otra->fila(con));
        QTRY_VERIFY(modalAbierto(&otra->v.ventana, con.value(QStringLiteral("codigo_comercial")).toString()));
        QVERIFY(!botonTexto(AppModal::superior(&otra->v.ventana), QStringLiteral("Ver certificado de retención")));
        AppModal::superior(&otra->v.ventana)->cerrarCon({});
    }

    // Converting from the history: a quotation closed to the final consumer (any letter case)
    // cannot go on credit, a press on "Crédito" warns and keeps "Contado"; another customer's can.
    // The charge then goes to the server and the history shows the quotation converted.
    void conversionSinCreditoParaConsumidorFinal()
    {
        TiendaPrueba t = TiendaPrueba::abrir(*srv_, *http_, QStringLiteral("cotconv"));
        // The seeded name reads "Consumidor final" while the warning below says "Consumidor
        // Final", so the letter case differs.
        const qint64 final = sembrarCliente(*http_, t.n, QStringLiteral("222222222222"), {{QStringLiteral("nombre"), QStringLiteral("Consumidor final")}});
        QVERIFY(final > 0);
        // Final-consumer quotation first, then one for the shop's usual customer.
        const QJsonObject aFinal = registrarCotizacion(t, 1, QJsonValue(), final), aCliente = registrarCotizacion(t, 1);
        QVERIFY(!aFinal.isEmpty() && !aCliente.isEmpty());
        const std::unique_ptr<Historial> s = abrirHistorial(t);
        QVERIFY(s);
        HistorialCotizacionesScreen *h = s->h;
        VentanaPrueba &v = s->v;
        QTRY_VERIFY(!s->fila(aFinal).isEmpty() && !s->fila(aCliente).isEmpty());
        const QString aviso = QStringLiteral("Esta cotización se cerró a Consumidor Final: el crédito requiere un cliente identificado");
        // Opens the conversion from the history row; returns null if the modal does not open
        // within 5 s or its body is not a ModalCobro.
        const auto abrirCobro = [&](const QJsonObject &c) -> ModalCobro * {
            h->convertirEnVenta(s->fila(c));
            if (!QTest::qWaitFor([&] { return modalAbierto(&v.ventana, QStringLiteral("Convertir en venta")); }, 5000))
                return nullptr;
            return qobject_cast<ModalCobro *>(AppModal::superior(&v.ventana)->cuerpo());
        };
        // Clicks the centre of the selector's second segment, "Crédito".
        const auto pulsarCredito = [](ModalCobro *d) {
            AppSegmented *tipo = d->selectorTipo();
            QTest::mouseClick(tipo, Qt::LeftButton, {}, tipo->rectSegmento(1).center().toPoint());
        };

        // The identified customer's quotation comes first: credit is taken with no warning.
        ModalCobro *d = abrirCobro(aCliente);
        QVERIFY(d);
        QCOMPARE(d->botonConfirmar()->text(), QStringLiteral("Confirmar y convertir"));
        pulsarCredito(d);
        QTRY_COMPARE(d->tipoVenta(), QStringLiteral("Crédito"));
        QVERIFY(!hayToast(aviso, OrvaneToast::Variante::warning));
        AppModal::superior(&v.ventana)->cerrarCon({});
        QTRY_VERIFY(!AppModal::superior(&v.ventana));

        // The final consumer's credit press warns, stays on cash and keeps the days field hidden.
        d = abrirCobro(aFinal);
        QVERIFY(d);
        pulsarCredito(d);
        QTRY_VERIFY(hayToast(aviso, OrvaneToast::Variante::warning));
        QCOMPARE(d->tipoVenta(), QStringLiteral("Contado"));
        QVERIFY(!d->campoDias()->isVisibleTo(d));
        captura(&v.ventana, QStringLiteral("cotizacion_convertir_consumidor_final.png"));
        // Confirming on cash converts it on the server and the row shows it converted.
        pulsar(d->botonConfirmar());
        QTRY_VERIFY(hayToastQue([](const QString &t) { return t.startsWith(QStringLiteral("Cotización convertida · Venta ")); }));
        QTRY_COMPARE(s->fila(aFinal).value(QStringLiteral("estado")).toString(), QStringLiteral("convertida"));

        // One made without any customer is the final consumer's as well.
        const RespuestaHttp sinCliente = http_->post(
            QStringLiteral("/api/cotizaciones/registrar"),
            {{QStringLiteral("id_negocio"), t.n.idNegocio}, {QStringLiteral("id_cliente"), QJsonValue::Null}, {QStringLiteral("dias_validez"), 15},
             {QStringLiteral("productos"), QJsonArray{lineaProducto(t.producto, 1, 238000)}}},
            t.n.access, claveNueva());
        // Either success status is accepted; on failure the body is printed.
        QVERIFY2(sinCliente.status == 201 || sinCliente.status == 200, sinCliente.cuerpo.constData());
        const QJsonObject anonima = sinCliente.json.value(QStringLiteral("cotizacion")).toObject();
        // Reloads the list so the new quotation appears without opening a new history.
        esperar(h->lista().recargar(true));
        QTRY_VERIFY(!s->fila(anonima).isEmpty());
        d = abrirCobro(anonima);
        QVERIFY(d);
        pulsarCredito(d);
        // A fixed wait: the check is that nothing changes, which polling cannot prove.
        QTest::qWait(300);
        QCOMPARE(d->tipoVenta(), QStringLiteral("Contado"));
        QVERIFY(!d->campoDias()->isVisibleTo(d));
        AppModal::superior(&v.ventana)->cerrarCon({});
    }

    // A quotation saved, and one converted into a sale, whose answers are lost on the way: the
    // screen shows the connection error and keeps what it had; the same press again carries the
    // same key, and the server holds one quotation and one sale of it.
    void respuestaPerdida_data()
    {
        // One row saves from the editor, the other converts from the history.
        QTest::addColumn<bool>("convertir");
        QTest::newRow("guardar la cotización") << false;
        QTest::newRow("convertir en venta") << true;
    }
    void respuestaPerdida()
    {
        QFETCH(bool, convertir);
        TiendaPrueba t = TiendaPrueba::abrir(*srv_, *http_, convertir ? QStringLiteral("cotpierdeconv") : QStringLiteral("cotpierde"));
        // Counts the shop's rows straight from the server's database, to see what was stored
        // whatever the client heard.
        const auto cuantas = [&](const char *tabla) {
            return srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id_negocio = %2").arg(QLatin1String(tabla)).arg(t.n.idNegocio)).toInt();
        };
        if (!convertir) {
            // Scoped to this branch, so only the registration's answer is lost.
            RespuestaPerdida perdida(srv_->url(), "/api/cotizaciones/registrar");
            PantallaPrueba<CotizacionesScreen> e(t.n);
            QVERIFY(e.cargada());
            QLineEdit *l = e.p->panelCatalogo()->buscador()->lineEdit();
            l->setText(t.barras);
            QTest::keyClick(l, Qt::Key_Return);
            QTRY_COMPARE(e.p->carrito().size(), 1);
            QSignalSpy guardado(e.p, &CotizacionesScreen::guardado);
            // The first press: the server stores the quotation but the answer never arrives.
            e.p->guardar(false, false, false, false);
            QTRY_VERIFY2(hayErrorDeConexion(), qPrintable(toasts().join(QLatin1Char('|'))));
            // Exactly one request went out, the screen did not report a save, the cart is kept,
            // and the database already holds one quotation.
            QCOMPARE(perdida.envios(), 1);
            QCOMPARE(guardado.count(), 0);
            QCOMPARE(e.p->carrito().size(), 1);
            QCOMPARE(cuantas("cotizaciones"), 1);
            // The second press reuses the key, so the count stays at one while the screen now
            // reports the save.
            e.p->guardar(false, false, false, false);
            QTRY_COMPARE(guardado.count(), 1);
            QVERIFY2(perdida.mismaClave(), qPrintable(perdida.detalle()));
            QCOMPARE(cuantas("cotizaciones"), 1);
            return;
        }
        // Registered before the interceptor exists, so only the conversion's answer is lost.
        const QJsonObject c = registrarCotizacion(t, 1);
        QVERIFY(!c.isEmpty());
        // The route holds the quotation's id, as bytes for the interceptor.
        const QByteArray ruta = QStringLiteral("/api/cotizaciones/%1/convertir").arg(c.value(QStringLiteral("id_cotizacion")).toInteger()).toLatin1();
        RespuestaPerdida perdida(srv_->url(), ruta);
        const std::unique_ptr<Historial> s = abrirHistorial(t);
        QVERIFY(s);
        QTRY_VERIFY(!s->fila(c).isEmpty());
        // Counted before the first press so the sale it creates can be told apart.
        const int ventas = cuantas("ventas");
        const auto convertirConContado = [&] {
            s->h->convertirEnVenta(s->fila(c));
            QTRY_VERIFY(modalAbierto(&s->v.ventana, QStringLiteral("Convertir en venta")));
            auto *d = qobject_cast<ModalCobro *>(AppModal::superior(&s->v.ventana)->cuerpo());
            QVERIFY(d);
            pulsar(d->botonConfirmar());
        };
        convertirConContado();
        QTRY_VERIFY2(hayErrorDeConexion(), qPrintable(toasts().join(QLatin1Char('|'))));
        QCOMPARE(perdida.envios(), 1);
        // The server made the sale even though its answer was lost.
        QCOMPARE(cuantas("ventas"), ventas + 1);
        // The row still reads as it was: the user converts it again, with the same charge.
        QVERIFY(s->fila(c).value(QStringLiteral("estado")).toString() != QStringLiteral("convertida"));
        convertirConContado();
        QTRY_VERIFY(hayToastQue([](const QString &x) { return x.startsWith(QStringLiteral("Cotización convertida · Venta ")); }));
        // The second press carried the first one's key and no second sale was made.
        QVERIFY2(perdida.mismaClave(), qPrintable(perdida.detalle()));
        QCOMPARE(cuantas("ventas"), ventas + 1);
        QTRY_COMPARE(s->fila(c).value(QStringLiteral("estado")).toString(), QStringLiteral("convertida"));
    }

    void historialAnulaYEdita()
    {
        TiendaPrueba t = TiendaPrueba::abrir(*srv_, *http_, QStringLiteral("cothist"));
        const QJsonObject a = registrarCotizacion(t, 1), b = registrarCotizacion(t, 3);
        const std::unique_ptr<Historial> s = abrirHistorial(t);
        QVERIFY(s);
        HistorialCotizacionesScreen *h = s->h;
        VentanaPrueba &v = s->v;
        // Reads the value shown by the card with that object name.
        const auto kpi = [h](const QString &n) { return h->findChild<AppKpiCard *>(n)->value(); };
        // Polled until the first load fills the cards; 238000 + 714000 = 952000, shown with dots
        // as thousands separators.
        QTRY_COMPARE(kpi(QStringLiteral("kpiTotal")), QStringLiteral("2"));
        QCOMPARE(kpi(QStringLiteral("kpiMes")), QStringLiteral("2"));
        QCOMPARE(kpi(QStringLiteral("kpiMonto")), QStringLiteral("$ 952.000"));
        captura(&v.ventana, QStringLiteral("cotizaciones_historial.png"));
        const auto filaA = [&] { return s->fila(a); };
        // Void, confirmed.
        h->anular(a);
        QTRY_VERIFY(modalAbierto(&v.ventana, QStringLiteral("Anular cotización")));
        pulsar(hijo<AppButton>(AppModal::superior(&v.ventana), QStringLiteral("aceptarPregunta")));
        QTRY_VERIFY(hayToast(QStringLiteral("Cotización anulada"), OrvaneToast::Variante::success));
        QTRY_COMPARE(filaA().value(QStringLiteral("estado")).toString(), QStringLiteral("anulada"));
        // A voided quotation offers only its paper.
        h->verDetalle(filaA());
        QTRY_VERIFY(modalAbierto(&v.ventana, a.value(QStringLiteral("codigo_comercial")).toString()));
        AppModal *m = AppModal::superior(&v.ventana);
        QVERIFY(qobject_cast<CotizacionDetalleView *>(m->cuerpo()));
        // A voided quotation keeps the PDF action only: no edit and no conversion.
        QVERIFY(hijo<AppButton>(m, QStringLiteral("accionPdf")));
        QVERIFY(!hijo<AppButton>(m, QStringLiteral("accionEditar")));
        QVERIFY(!hijo<AppButton>(m, QStringLiteral("accionConvertir")));
        captura(&v.ventana, QStringLiteral("cotizacion_detalle_anulada.png"));
        m->cerrarCon({});
        // Editing pushes the editor with the lines rebuilt; a save closes it and the list reloads.
        h->editar(b);
        QTRY_VERIFY(h->editor() && !h->editor()->cargando());
        CotizacionesScreen *ed = h->editor();
        QCOMPARE(v.navegador->actual(), ed);
        // The lines come back from quotation b: one line of 3 units of the shop's product.
        QCOMPARE(ed->carrito().size(), 1);
        QCOMPARE(ed->carrito().first().cantidad(), 3.0);
        QCOMPARE(ed->carrito().first().nombre(), QStringLiteral("Taladro percutor"));
        // Freshly loaded lines are not dirty, yet the draft button is enabled because the cart has
        // a line.
        QVERIFY(!ed->sucio());
        QVERIFY(ed->botonBorrador()->isEnabled());
        // A save from the history's editor pops it, leaves no editor and returns to the history.
        ed->guardar(false, false, false, false);
        QTRY_VERIFY(!h->editor());
        QCOMPARE(v.navegador->actual(), h);
        QVERIFY(hayToast(QStringLiteral("Cotización ") + b.value(QStringLiteral("codigo_comercial")).toString() + QStringLiteral(" guardada"),
                         OrvaneToast::Variante::success));
        // Closes any modal left open before the history is destroyed.
        while (AppModal *abierto = AppModal::superior(&v.ventana))
            abierto->cerrarCon({});
    }
};

// Creates the application and runs the private slots, initTestCase first and cleanupTestCase last.
QTEST_MAIN(TstCotizaciones)
#include "tst_cotizaciones.moc"
