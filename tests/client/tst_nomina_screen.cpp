// The payroll screen driven offscreen with real clicks and typing against the stand-in server in
// this process: the empty state, a month liquidated from the dialog (an employee without salary
// left out, novelties typed, a draft brought back), the period card and its detail, closing, and
// a month switch whose late answer is dropped.
#include "apoyo_suite.h"
#include "core/base_datos.h"
#include "core/servicios.h"
#include "facturacion_prueba.h"

#include "screens/nomina_liquidacion.h"
#include "screens/nomina_screen.h"
#include "theme/app_theme.h"
#include "utils/constantes.h"
#include "utils/enlace_web.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>

namespace {
// Test harness around NominaScreen. Each accessor returns the open dialog of its type, or null
// when none is open, so tests poll them with QTRY to wait for a dialog to appear or to go away.
struct Pantalla : PantallaPrueba<NominaScreen> {
    using PantallaPrueba::PantallaPrueba;
    LiquidacionNomina *liquidacion() const { return dialogo<LiquidacionNomina>(); }
    NovedadesNomina *novedades() const { return dialogo<NovedadesNomina>(); }
    DetallePeriodoNomina *detalle() const { return dialogo<DetallePeriodoNomina>(); }
};

// Finds the QLabel with the given name under raiz and returns its text. When no such label exists
// it returns an empty string, so a missing label fails a comparison instead of crashing.
QString texto(QWidget *raiz, const QString &nombre)
{
    auto *l = hijo<QLabel>(raiz, nombre);
    return l ? l->text() : QString();
}
}

// Each test registers its own business under a distinct prefix. This keeps their employees and
// periods apart, although they all talk to the one server started in initTestCase.
class TstNominaScreen : public SuitePantallas {
    Q_OBJECT

    qint64 crearEmpleado(const NegocioPrueba &n, const QString &nombre, const QString &documento, double salario)
    {
        // Creates the employee through the API rather than the screen, as the business's own user.
        // The reply's id_empleado is what the rows, payload and payslips are keyed by later.
        const RespuestaHttp r = http_->post(QStringLiteral("/api/empleados"),
                                            {{"nombres", nombre}, {"apellidos", QStringLiteral("Prueba")}, {"numero_documento", documento},
                                             {"cargo", QStringLiteral("Cajero")}, {"salario_base", salario}},
                                            n.access);
        // A refusal only logs a warning. The function then returns 0, which toInteger gives for a
        // missing key, so the failure shows up later when a row or payslip with that id is not
        // found.
        if (r.status != 201)
            qWarning() << "employee refused" << r.status << r.cuerpo;
        return r.json.value(QStringLiteral("id_empleado")).toInteger();
    }

    // Opens the liquidation dialog on March 2026 and waits for its loads.
    LiquidacionNomina *abrirLiquidacion(Pantalla &s)
    {
        // Assumes the screen is loaded and no other dialog covers the header button.
        pulsar(hijo<AppButton>(s.p, QStringLiteral("botonLiquidarNomina")));
        // QTRY_VERIFY returns from the function it sits in, and this helper returns a pointer.
        // Wrapping the macro in an immediately called lambda lets a failure end only the lambda;
        // the null check below then reports it to the caller.
        [&] { QTRY_VERIFY(s.liquidacion()); }();
        LiquidacionNomina *l = s.liquidacion();
        if (!l)
            return nullptr;
        // Fixes the month so every caller works on March 2026, whatever today's date is. The wait
        // below lets both the month's and the employee list's loads finish before anything in the
        // dialog is read.
        l->setMes(2026, 3);
        [&] { QTRY_VERIFY(!l->cargandoMes() && !l->cargandoEmpleados()); }();
        return l;
    }

private slots:
    // If the suite fails to start, fallo_ holds the reason, and QVERIFY2 prints it.
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("nomina_pantalla")), qPrintable(fallo_)); }
    void cleanupTestCase() { terminar(); }
    // Runs before every test function. It points the client at the running server's URL again, so
    // each test starts from the same address.
    void init() { constantes::fijarDireccionServidor(srv_->url()); }

    // The payslip's "Ver PDF" hands the server's address to the system only when it is a web address.
    void enlacePdf_data()
    {
        // Data for enlacePdf, one row per case: the address the server sends, and the URL that
        // should be opened.
        QTest::addColumn<QString>("direccion");
        QTest::addColumn<QString>("abierta");   // empty: refused
        QTest::newRow("https") << "https://catalogo-vpfe.dian.gov.co/document/searchqr?documentkey=abc"
                               << "https://catalogo-vpfe.dian.gov.co/document/searchqr?documentkey=abc";
        // Blanks around the address are trimmed before it is checked, so the padded address opens
        // as the bare URL.
        QTest::newRow("http, blanks around") << "  http://127.0.0.1:8750/pdf/1  " << "http://127.0.0.1:8750/pdf/1";
        // The scheme is matched without regard to case and comes out in lower case in the opened
        // URL.
        QTest::newRow("mayúsculas en el esquema") << "HTTPS://ejemplo.co/a" << "https://ejemplo.co/a";
        // Each remaining row expects refusal. Only http and https with a host pass, so a local
        // file, a network share, another scheme, a bare path, a web scheme with an empty host and
        // plain text all give an empty result.
        QTest::newRow("archivo local") << "file:///etc/passwd" << "";
        QTest::newRow("recurso compartido") << "smb://servidor/carpeta/x.pdf" << "";
        QTest::newRow("otro programa") << "javascript:alert(1)" << "";
        QTest::newRow("sin esquema") << "/home/usuario/x.pdf" << "";
        QTest::newRow("web sin servidor") << "https:///x.pdf" << "";
        QTest::newRow("texto") << "no disponible" << "";
    }
    void enlacePdf()
    {
        QFETCH(QString, direccion);
        QFETCH(QString, abierta);
        // An empty optional means the address was refused. It is mapped to an empty string so a
        // single column covers both outcomes.
        const std::optional<QUrl> u = enlace_web::abrible(direccion);
        QCOMPARE(u ? u->toString() : QString(), abierta);
    }

    void liquidarCerrar()
    {
        // Beto is created with salary 0. He is the case that must start out excluded from the
        // liquidation.
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("nompant"));
        const qint64 ana = crearEmpleado(n, QStringLiteral("Ana"), QStringLiteral("81001"), 1750905);
        const qint64 beto = crearEmpleado(n, QStringLiteral("Beto"), QStringLiteral("81002"), 0);
        Pantalla s(n);
        QVERIFY(s.cargada());
        // With no periods yet, the screen shows its empty-state widget instead of period cards.
        QVERIFY(visible<QWidget>(s.p, QStringLiteral("vacioNomina")));

        LiquidacionNomina *l = abrirLiquidacion(s);
        QVERIFY(l);
        // The header button stays as it was behind the open dialog: enabled, with its text, no spinner.
        auto *boton = hijo<AppButton>(s.p, QStringLiteral("botonLiquidarNomina"));
        QVERIFY(boton->isEnabled() && !boton->isLoading() && !boton->ocupado());
        // The dialog offers three years back and the next one.
        QCOMPARE(l->campoAnio()->options().size(), 5);
        // The year options are five consecutive years, so the first is the last minus 4. For
        // example, a list ending at 2027 starts at 2023.
        QCOMPARE(l->campoAnio()->options().first().first.toInt(), l->campoAnio()->options().last().first.toInt() - 4);
        // The employee without salary starts left out, cannot be ticked and is not counted (the
        // administrator's own record, made at sign-up, is liquidated too).
        const auto encabezado = [&](int n) { return QStringLiteral("EMPLEADOS A LIQUIDAR (%1)").arg(n); };
        // payload holds one object per included employee, so its size is the count the header must
        // show. The count is read here rather than fixed, because it also depends on records made
        // at sign-up.
        const int incluidos = int(l->payload().size());
        QVERIFY(incluidos >= 1);
        QCOMPARE(texto(l, QStringLiteral("encabezadoEmpleados")), encabezado(incluidos));
        // excluidos is keyed by employee id. Beto is in it before any click.
        QVERIFY(l->excluidos().contains(beto));
        // Each employee's row is named from its id, like "empleado_42". Its checkbox and buttons
        // are looked up inside that row.
        QWidget *filaBeto = hijo<QWidget>(l, QStringLiteral("empleado_%1").arg(beto));
        QVERIFY(!hijo<QCheckBox>(filaBeto, QStringLiteral("incluir"))->isEnabled());
        // Leaving Ana out takes her out of the count and of the request.
        pulsar(hijo<QCheckBox>(hijo<QWidget>(l, QStringLiteral("empleado_%1").arg(ana)), QStringLiteral("incluir")));
        // The header count is polled, giving it time to follow the click. Leaving one employee out
        // lowers it by exactly one.
        QTRY_COMPARE(texto(l, QStringLiteral("encabezadoEmpleados")), encabezado(incluidos - 1));
        QVERIFY(l->excluidos().contains(ana));
        QTRY_COMPARE(texto(hijo<QWidget>(l, QStringLiteral("empleado_%1").arg(ana)), QStringLiteral("resumen")), QStringLiteral("No se liquida este mes"));
        // Ticking Ana again restores the original count. The enabled button then shows the dialog
        // can still liquidate with her included.
        pulsar(hijo<QCheckBox>(hijo<QWidget>(l, QStringLiteral("empleado_%1").arg(ana)), QStringLiteral("incluir")));
        QTRY_COMPARE(texto(l, QStringLiteral("encabezadoEmpleados")), encabezado(incluidos));
        QVERIFY(l->botonLiquidar()->isEnabled());

        // Ana's novelties: an invalid day count is refused, then 20 days and a commission.
        pulsar(hijo<AppButton>(hijo<QWidget>(l, QStringLiteral("empleado_%1").arg(ana)), QStringLiteral("botonNovedades")));
        QTRY_VERIFY(s.novedades());
        NovedadesNomina *nov = s.novedades();
        // 31 is outside the 0–30 range. Applying it leaves the dialog open and shows the range in
        // the error label.
        escribir(nov, QStringLiteral("campoDias"), QStringLiteral("31"));
        pulsar(hijo<AppButton>(nov, QStringLiteral("botonAplicar")));
        QCOMPARE(texto(nov, QStringLiteral("errorNovedades")), QStringLiteral("Los días trabajados van de 0 a 30."));
        escribir(nov, QStringLiteral("campoDias"), QStringLiteral("20"));
        // Hours are typed with a comma as the decimal separator. They reach the payload as 1.5, as
        // checked further down.
        escribir(nov, QStringLiteral("horas_HED"), QStringLiteral("1,5"));
        escribir(nov, QStringLiteral("monto_comisiones"), QStringLiteral("150000"));
        // The money field regroups its digits with dots as it is typed: 150000 reads back as
        // "150.000".
        QCOMPARE(textoDe(nov, QStringLiteral("monto_comisiones")), QStringLiteral("150.000"));
        // Only the prefix is compared, because the estimated amount comes from the calculation
        // rather than from the test.
        QVERIFY(nov->estimado().startsWith(QStringLiteral("Estimado horas extra y recargos: $ ")));
        pulsar(hijo<AppButton>(nov, QStringLiteral("botonAplicar")));
        // Valid novelties close the dialog. Ana's row summary then lists the days, the hours and
        // which extra items were set, but not their amounts.
        QTRY_VERIFY(!s.novedades());
        QTRY_COMPARE(texto(hijo<QWidget>(l, QStringLiteral("empleado_%1").arg(ana)), QStringLiteral("resumen")),
                     QStringLiteral("20 días · 1,5 h extra/recargos · comisiones"));
        // Ana's entry is picked out of the payload by id, because other included employees share
        // the array.
        QJsonObject enviado;
        for (const QJsonObject &e : l->payload())
            if (e.value(QStringLiteral("id_empleado")).toInteger() == ana)
                enviado = e;
        QCOMPARE(enviado.value(QStringLiteral("dias")).toInt(), 20);
        // Extra earnings and hours travel as nested objects keyed by item, here comisiones and
        // HED.
        QCOMPARE(enviado.value(QStringLiteral("devengados_extra")).toObject().value(QStringLiteral("comisiones")).toDouble(), 150000.0);
        QCOMPARE(enviado.value(QStringLiteral("horas")).toObject().value(QStringLiteral("HED")).toDouble(), 1.5);

        // The liquidate click is run through s.tras, and the test stops if it does not return
        // true.
        QVERIFY(s.tras([&] { pulsar(l->botonLiquidar()); }));
        QTRY_VERIFY(!s.liquidacion());
        // The toast names the month and counts employees in singular or plural: one gives "1
        // empleado", three give "3 empleados".
        QVERIFY(toasts().contains(QStringLiteral("Nómina de Marzo 2026 liquidada: %1").arg(incluidos == 1 ? QStringLiteral("1 empleado")
                                                                                                 : QStringLiteral("%1 empleados").arg(incluidos))));
        QCOMPARE(s.p->periodos().size(), 1);
        // The single period's id names its card, as "periodo_<id>". It is also what the checks
        // after the close look for.
        const qint64 idPeriodo = s.p->periodos().first().value(QStringLiteral("id_periodo")).toInteger();
        QWidget *tarjeta = hijo<QWidget>(s.p, QStringLiteral("periodo_%1").arg(idPeriodo));
        QVERIFY(tarjeta);
        // The card summary carries the period's net total after " · Neto $ ".
        QVERIFY(texto(tarjeta, QStringLiteral("resumen")).contains(QStringLiteral(" · Neto $ ")));

        // The draft's novelties come back when its month is opened again.
        l = abrirLiquidacion(s);
        QVERIFY(l);
        QCOMPARE(l->novedades().value(ana).value(QStringLiteral("dias")).toInt(), 20);
        // Another month has none, and a quick switch keeps only the last answer.
        l->setMes(2026, 4);
        l->setMes(2026, 5);
        QTRY_VERIFY(!l->cargandoMes());
        QCOMPARE(l->mes(), 5);
        QVERIFY(l->novedades().isEmpty());
        // The dialog is closed with its own close control, without liquidating, before the
        // period's card is clicked.
        s.modal()->pulsarCerrar();
        QTRY_VERIFY(!s.liquidacion());

        // The period's detail: one payslip; closing asks first.
        pulsar(tarjeta);
        QTRY_VERIFY(s.detalle());
        // The detail lists one payslip per employee who was liquidated.
        QCOMPARE(s.detalle()->comprobantes().size(), incluidos);
        qint64 idComprobante = 0;
        for (const QJsonObject &c : s.detalle()->comprobantes())
            if (c.value(QStringLiteral("id_empleado")).toInteger() == ana)
                idComprobante = c.value(QStringLiteral("id_comprobante")).toInteger();
        QWidget *comp = hijo<QWidget>(s.detalle(), QStringLiteral("comprobante_%1").arg(idComprobante));
        QVERIFY(comp);
        // Clicking a payslip's header expands it, and the body with its earnings breakdown becomes
        // visible.
        pulsar(hijo<QWidget>(comp, QStringLiteral("cabecera")));
        QTRY_VERIFY(hijo<QWidget>(comp, QStringLiteral("cuerpo"))->isVisible());
        // The earnings heading carries the 20 days typed as Ana's novelty.
        QVERIFY(hijo<QLabel>(hijo<QWidget>(comp, QStringLiteral("devengados")), QString())->text().startsWith(QStringLiteral("DEVENGADOS · 20 DÍAS")));
        // This click only opens a confirmation whose button has the same text. The second click,
        // inside that confirmation, sends the close.
        pulsar(botonTexto(s.modal(), QStringLiteral("Cerrar período")));
        QTRY_VERIFY(modalAbierto(s.ventana.get(), QStringLiteral("¿Cerrar este período?")));
        QVERIFY(s.tras([&] { pulsar(botonTexto(s.modal(), QStringLiteral("Cerrar período"))); }));
        QTRY_VERIFY(!s.detalle());
        // After closing, the period's state is "liquidada", and its card is rebuilt with a status
        // badge.
        QCOMPARE(s.p->periodos().first().value(QStringLiteral("estado")).toString(), QStringLiteral("liquidada"));
        QTRY_VERIFY(hijo<AppStatusBadge>(hijo<QWidget>(s.p, QStringLiteral("periodo_%1").arg(idPeriodo)), QStringLiteral("estado")));
    }

    // A draft liquidated with figures the year no longer has: closing it from its detail shows the
    // server's reason and leaves it a draft; liquidated again from the dialog, it closes.
    void cerrarConCifrasCorregidas()
    {
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("nomcifras"));
        const qint64 ana = crearEmpleado(n, QStringLiteral("Ana"), QStringLiteral("83001"), 1750905);
        // The draft is liquidated straight through the API, so its figures can be altered in the
        // database before the screen ever loads them.
        const RespuestaHttp r = http_->post(QStringLiteral("/api/nomina/%1/liquidar").arg(n.idNegocio),
                                            {{"anio", 2026}, {"mes", 3}, {"empleados", QJsonArray{QJsonObject{{"id_empleado", ana}}}}}, n.access);
        QCOMPARE(r.status, 200);
        const qint64 marzo = r.json.value("periodo").toObject().value("id_periodo").toInteger();
        // As if it had been liquidated before the year's allowance was corrected.
        srv_->db().ejecutar(QStringLiteral("UPDATE nomina_periodos SET valor_auxilio_transporte = valor_auxilio_transporte - 500000 "
                                           "WHERE id_periodo = :p"),
                            {{":p", marzo}});
        // The screen is built only after the database edit, so it loads the period with the
        // altered figures.
        Pantalla s(n);
        QVERIFY(s.cargada());
        // Opens the period's detail, confirms the close twice and waits for the detail to go away.
        // It is used for both the refused and the accepted close.
        const auto cerrar = [&] {
            pulsar(hijo<QWidget>(s.p, QStringLiteral("periodo_%1").arg(marzo)));
            QTRY_VERIFY(s.detalle());
            pulsar(botonTexto(s.modal(), QStringLiteral("Cerrar período")));
            QTRY_VERIFY(modalAbierto(s.ventana.get(), QStringLiteral("¿Cerrar este período?")));
            pulsar(botonTexto(s.modal(), QStringLiteral("Cerrar período")));
            QTRY_VERIFY(!s.detalle());
        };
        cerrar();
        // A refused close keeps the period and tells the user, through a toast, to liquidate it
        // again from the dialog.
        QTRY_VERIFY(!toasts().filter(QStringLiteral("Vuelve a liquidarla con «Liquidar nómina»")).isEmpty());
        // The reason quotes the year's current transport allowance, and it appears in exactly one
        // toast.
        QVERIFY(toasts().filter(QStringLiteral("auxilio de transporte de $ 244.095")).size() == 1);
        captura(s.ventana.get(), QStringLiteral("nomina_cifras_corregidas.png"));
        // The state is read back through the API, independently of the screen, to confirm the
        // refusal left a draft.
        QCOMPARE(http_->get(QStringLiteral("/api/nomina/periodo/%1").arg(marzo), n.access).json.value("estado").toString(), QStringLiteral("borrador"));

        LiquidacionNomina *l = abrirLiquidacion(s);
        QVERIFY(l);
        // Liquidating March again from the dialog rewrites the draft with the year's current
        // figures. That is why the second close is accepted.
        QVERIFY(s.tras([&] { pulsar(l->botonLiquidar()); }));
        QTRY_VERIFY(!s.liquidacion());
        cerrar();
        // The API is polled until the close has been stored as "liquidada".
        QTRY_COMPARE(http_->get(QStringLiteral("/api/nomina/periodo/%1").arg(marzo), n.access).json.value("estado").toString(),
                     QStringLiteral("liquidada"));
    }

    // A payslip DIAN refused at the closing is sent again from its card, then annulled with a
    // motive; the card follows each state without closing the detail.
    void reintentarYAnular()
    {
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("nomdian"));
        // An empty result from activarFacturacion means electronic invoicing was activated for
        // this business.
        QVERIFY(activarFacturacion(*http_, n, {{QStringLiteral("fe_email"), QStringLiteral("fe@nomdian.co")},
                                               {QStringLiteral("fe_client_id"), QStringLiteral("cliente-dian")},
                                               {QStringLiteral("fe_client_secret"), QStringLiteral("Secreto-Dian-91")},
                                               {QStringLiteral("fe_password"), QStringLiteral("Clave-Dian-77")}})
                    .isEmpty());
        const qint64 ana = crearEmpleado(n, QStringLiteral("Ana"), QStringLiteral("83001"), 2000000);
        RespuestaHttp r = http_->post(QStringLiteral("/api/nomina/%1/liquidar").arg(n.idNegocio),
                                      {{"anio", 2026}, {"mes", 4}, {"empleados", QJsonArray{QJsonObject{{"id_empleado", ana}}}}}, n.access);
        QCOMPARE(r.status, 200);
        const qint64 abril = r.json.value("periodo").toObject().value("id_periodo").toInteger();
        // Only Ana was liquidated, so her payslip is the first and only one in the period's reply.
        const qint64 comp = r.json.value("periodo").toObject().value("comprobantes").toArray().first().toObject().value("id_comprobante").toInteger();
        // simulacion is a reference into the running server's configuration. It is set to
        // "rechazar" only around the close and reset to "normal" right after, so the retry below
        // is accepted.
        QString &simulacion = srv_->servidor().servicios().config.feSimulacion;
        simulacion = QStringLiteral("rechazar");
        r = http_->put(QStringLiteral("/api/nomina/periodo/%1/cerrar").arg(abril), {}, n.access);
        simulacion = QStringLiteral("normal");
        // The close itself answers 200. The refusal is recorded on the payslip, not on the
        // request.
        QCOMPARE(r.status, 200);

        Pantalla s(n);
        QVERIFY(s.cargada());
        pulsar(hijo<QWidget>(s.p, QStringLiteral("periodo_%1").arg(abril)));
        QTRY_VERIFY(s.detalle());
        // The card is looked up again on every call rather than kept as a pointer, because the
        // detail may rebuild it when the payslip's state changes.
        const auto tarjeta = [&] { return hijo<QWidget>(s.detalle(), QStringLiteral("comprobante_%1").arg(comp)); };
        pulsar(hijo<QWidget>(tarjeta(), QStringLiteral("cabecera")));
        QTRY_VERIFY(hijo<QWidget>(tarjeta(), QStringLiteral("cuerpo"))->isVisible());
        // A refused payslip shows the server's message, offers a retry and has no annul button.
        QVERIFY(!texto(tarjeta(), QStringLiteral("mensajeDian")).isEmpty());
        QVERIFY(!hijo<AppButton>(tarjeta(), QStringLiteral("botonAnular")));

        pulsar(hijo<AppButton>(tarjeta(), QStringLiteral("botonReintentar")));
        // After a successful retry, the card swaps the retry button for annul, clears its message
        // and offers the PDF link.
        QTRY_VERIFY(toasts().contains(QStringLiteral("Nómina electrónica emitida correctamente")));
        QTRY_VERIFY(tarjeta() && hijo<AppButton>(tarjeta(), QStringLiteral("botonAnular")));
        QVERIFY(!hijo<AppButton>(tarjeta(), QStringLiteral("botonReintentar")));
        QCOMPARE(texto(tarjeta(), QStringLiteral("mensajeDian")), QString());
        QVERIFY(hijo<QWidget>(tarjeta(), QStringLiteral("verPdf")));

        // The header is clicked again so the annul button becomes visible on the card shown after
        // the retry.
        pulsar(hijo<QWidget>(tarjeta(), QStringLiteral("cabecera")));
        QTRY_VERIFY(hijo<AppButton>(tarjeta(), QStringLiteral("botonAnular"))->isVisible());
        pulsar(hijo<AppButton>(tarjeta(), QStringLiteral("botonAnular")));
        QTRY_VERIFY(modalAbierto(s.ventana.get(), QStringLiteral("¿Anular ante la DIAN?")));
        // The annulment confirmation asks for a motive. The motive typed here is later found in
        // the stored document.
        escribir(s.modal(), QStringLiteral("campoMotivo"), QStringLiteral("Horas mal liquidadas"));
        pulsar(botonTexto(s.modal(), QStringLiteral("Anular ante la DIAN")));
        QTRY_VERIFY(toasts().contains(QStringLiteral("Nómina anulada ante la DIAN")));
        // After annulling, the card drops its annul button while the detail stays open.
        QTRY_VERIFY(tarjeta() && !hijo<AppButton>(tarjeta(), QStringLiteral("botonAnular")));
        QVERIFY(s.detalle());
        // The annulment is stored in fe_documentos under origin nomina_eliminacion with the
        // payslip's id, and its detail includes the typed motive.
        QVERIFY(srv_->db().valor(QStringLiteral("SELECT detalle FROM fe_documentos WHERE origen = 'nomina_eliminacion' AND id_origen = :c"), {{":c", comp}})
                    .toString()
                    .contains(QStringLiteral("Horas mal liquidadas")));
    }

    // The screen, a closed month's detail with its DIAN states, and the two dialogs, at both
    // sizes, in both themes and with the large text, for review.
    void capturas()
    {
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("nomcapt"));
        QVERIFY(activarFacturacion(*http_, n, {{QStringLiteral("fe_email"), QStringLiteral("fe@nomcapt.co")},
                                               {QStringLiteral("fe_client_id"), QStringLiteral("cliente-captura")},
                                               {QStringLiteral("fe_client_secret"), QStringLiteral("Secreto-Captura-91")},
                                               {QStringLiteral("fe_password"), QStringLiteral("Clave-Captura-77")}})
                    .isEmpty());
        // Three employees are created, one with salary 0, so the captured dialog also shows an
        // excluded row.
        const qint64 ana = crearEmpleado(n, QStringLiteral("Ana María"), QStringLiteral("82001"), 2500000);
        crearEmpleado(n, QStringLiteral("Bernardo José"), QStringLiteral("82002"), 1750905);
        crearEmpleado(n, QStringLiteral("Camila"), QStringLiteral("82003"), 0);
        // February is liquidated with every kind of novelty: 28 days, two hour types, a commission
        // and a loan deduction.
        const QJsonObject cuerpo{{"anio", 2026}, {"mes", 2}, {"empleados", QJsonArray{QJsonObject{{"id_empleado", ana}, {"dias", 28},
                                                                                                {"horas", QJsonObject{{"HED", 4}, {"RN", 6}}},
                                                                                                {"devengados_extra", QJsonObject{{"comisiones", 120000}}},
                                                                                                {"deducciones_extra", QJsonObject{{"prestamos", 80000}}}}}}};
        const RespuestaHttp r = http_->post(QStringLiteral("/api/nomina/%1/liquidar").arg(n.idNegocio), cuerpo, n.access);
        QCOMPARE(r.status, 200);
        const qint64 febrero = r.json.value("periodo").toObject().value("id_periodo").toInteger();
        // February is closed and March left as a draft, so the captured screen shows a period in
        // each state.
        QCOMPARE(http_->put(QStringLiteral("/api/nomina/periodo/%1/cerrar").arg(febrero), {}, n.access).status, 200);
        QCOMPARE(http_->post(QStringLiteral("/api/nomina/%1/liquidar").arg(n.idNegocio),
                             {{"anio", 2026}, {"mes", 3}, {"empleados", QJsonArray{QJsonObject{{"id_empleado", ana}}}}}, n.access)
                     .status,
                 200);
        // Two themes, two sizes and two text scales give eight passes. Each pass's file suffix,
        // for example "oscuro_1920x1080_grande.png", names its combination.
        for (const bool oscuro : {false, true})
            for (const QSize tam : {QSize(1200, 800), QSize(1920, 1080)})
                for (const qreal escala : {1.0, 1.15}) {
                    AppTheme::fijarEscalaTexto(escala);
                    aplicarTema(*qApp, oscuro, false);
                    const QString nombre = QStringLiteral("%1_%2x%3%4.png")
                                               .arg(oscuro ? QStringLiteral("oscuro") : QStringLiteral("claro"))
                                               .arg(tam.width())
                                               .arg(tam.height())
                                               .arg(escala > 1 ? QStringLiteral("_grande") : QString());
                    // A fresh screen is built for each pass, after the scale and theme are set, so
                    // it is laid out with them from the start.
                    Pantalla s(n);
                    s.ventana->resize(tam);
                    QVERIFY(s.cargada());
                    captura(s.ventana.get(), QStringLiteral("nomina_") + nombre);
                    pulsar(hijo<QWidget>(s.p, QStringLiteral("periodo_%1").arg(febrero)));
                    QTRY_VERIFY(s.detalle());
                    // Every visible payslip header is clicked, so the detail capture shows all
                    // bodies expanded.
                    for (QWidget *c : s.detalle()->findChildren<QWidget *>(QStringLiteral("cabecera")))
                        if (c->isVisible())
                            pulsar(c);
                    captura(s.ventana.get(), QStringLiteral("nomina_detalle_") + nombre);
                    s.modal()->pulsarCerrar();
                    QTRY_VERIFY(!s.detalle());
                    LiquidacionNomina *l = abrirLiquidacion(s);
                    QVERIFY(l);
                    captura(s.ventana.get(), QStringLiteral("nomina_liquidar_") + nombre);
                    pulsar(hijo<AppButton>(hijo<QWidget>(l, QStringLiteral("empleado_%1").arg(ana)), QStringLiteral("botonNovedades")));
                    QTRY_VERIFY(s.novedades());
                    captura(s.ventana.get(), QStringLiteral("nomina_novedades_") + nombre);
                    s.modal()->pulsarCerrar();
                    QTRY_VERIFY(!s.novedades());
                    // The parafiscales button opens its own modal on Ana's row. It is captured
                    // while the liquidation dialog stays open beneath it.
                    pulsar(hijo<QWidget>(hijo<QWidget>(l, QStringLiteral("empleado_%1").arg(ana)), QStringLiteral("botonParafiscales")));
                    QTRY_VERIFY(modalAbierto(s.ventana.get(), QStringLiteral("Parafiscales de este período")));
                    captura(s.ventana.get(), QStringLiteral("nomina_parafiscales_") + nombre);
                }
        // The default text scale and the light theme are restored, so anything run afterwards in
        // this process does not inherit the last pass's settings.
        AppTheme::fijarEscalaTexto(1.0);
        aplicarTema(*qApp, false, false);
    }
};

// QTEST_MAIN supplies main, which runs the private slots in the order declared, with init before
// each one. The moc include is needed because Q_OBJECT is used inside this source file.
QTEST_MAIN(TstNominaScreen)
#include "tst_nomina_screen.moc"
