// The settings screen and its dialogs, driven offscreen with real clicks and typing against the
// stand-in server running in this process: loading the record and the settings, saving settings
// through their dialogs (and the session record for negative stock), the business record, the
// appearance preferences and the locked rows of a non-administrator; the row summaries as a table.
#include "apoyo_suite.h"

#include "providers/logo_negocio_provider.h"
#include "providers/preferencias_provider.h"
#include "screens/configuracion_screen.h"
#include "services/api_client.h"
#include "services/negocio_service.h"
#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "utils/constantes.h"
#include "utils/logo_negocio.h"
#include "widgets/shared/elegir_logo.h"
#include "widgets/dialogos/config_negocio_modal.h"
#include "widgets/dialogos/negocio_modal.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"

#include <QJsonArray>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollArea>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {
// The settings screen of a signed-in business in a tall window.
struct Pantalla : PantallaPrueba<ConfiguracionScreen> {
    // Builds the settings screen for business n, signed in as its user, in a window 1500 pixels
    // tall. The scroll test shrinks it to 1200×800 so that the page scrolls past 300.
    explicit Pantalla(const NegocioPrueba &n) : PantallaPrueba(n) { ventana->resize(1100, 1500); }
    // Clicks a row after scrolling it into view, as a user would.
    void pulsarOpcion(const QString &titulo)
    {
        // opcion returns null when no row has that title. QVERIFY2 then fails with the title as
        // its message, but it only returns from this helper, so the caller's next QTRY on the
        // modal is what stops waiting.
        OpcionConfiguracion *o = p->opcion(titulo);
        QVERIFY2(o, qPrintable(titulo));
        // The scroll area is found by its object name. Scrolling first keeps rows low on the page
        // inside the viewport, so the click lands on the row itself. Without the scroll area the
        // click goes ahead unscrolled.
        if (auto *s = p->findChild<QScrollArea *>(QStringLiteral("configuracionScroll")))
            s->ensureWidgetVisible(o);
        // Lets the scroll and any relayout take effect before the click is sent to the row's new
        // position.
        QCoreApplication::processEvents();
        QTest::mouseClick(o, Qt::LeftButton);
    }
    // A missing row yields the text "<sin fila>" instead of a null dereference, so comparisons
    // against it fail with a readable value.
    QString subtitulo(const QString &titulo) const
    {
        OpcionConfiguracion *o = p->opcion(titulo);
        return o ? o->subtitulo() : QStringLiteral("<sin fila>");
    }
};

// Gives each registration a distinct suffix within the process: the first call returns "cfg1", the
// next "cfg2", and so on. Tests that share one server therefore never register the same business
// or user names.
QString sufijo()
{
    static int n = 0;
    return QStringLiteral("cfg%1").arg(++n);
}
}

// Drives the real screen through SuitePantallas helpers (registrarNegocio, escribir, captura,
// hayToast) against the suite's server (srv_) and HTTP helper (http_). These helpers are set up
// once by initTestCase.
class TstConfiguracionScreen : public SuitePantallas {
    Q_OBJECT

    QJsonObject configEnServidor(const NegocioPrueba &n)
    {
        // Reads the stored settings straight from the server with the business's own access token,
        // bypassing the screen. Assertions built on it check what was persisted, not what the
        // dialog shows.
        return http_->get(QStringLiteral("/api/negocio/%1/config").arg(n.idNegocio), n.access).json;
    }

private slots:
    // Starts the suite's services under the name "configuracion". If that fails, every test is
    // skipped, with fallo_ as the reason.
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("configuracion")), qPrintable(fallo_)); }

    void init()
    {
        // Runs before every test function, so each one starts with the client's server address set
        // to this suite's server.
        constantes::fijarDireccionServidor(srv_->url());
    }

    // ------------------------------------------------------------ rules

    void resumenes_data()
    {
        // Each row gives a settings object and the four row summaries expected from it. The
        // summaries are computed by the controller's static functions, without any screen.
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QString>("ventas");
        QTest::addColumn<QString>("retenciones");
        QTest::addColumn<QString>("impresion");
        QTest::addColumn<QString>("cotizaciones");
        // An empty object shows every default: IVA 19%, 30 credit days, cash, ReteIVA 15%, ReteICA
        // not transmitted, A4 paper and 15 days of validity with no notes.
        QTest::newRow("valores por defecto") << QJsonObject{} << "IVA 19% · 30 días crédito · Efectivo"
                                             << "ReteIVA 15% del IVA · ReteICA no se transmite a la DIAN todavía" << "Formato A4"
                                             << "15 días de vigencia · sin condiciones predefinidas";
        // A rate of 0 reads "Exento" and 45.7 credit days show as 45, truncated rather than
        // rounded. A legal footer of only spaces still counts as a footer, while notes of only
        // spaces count as none.
        QTest::newRow("exento, rollo, pie de espacios")
            << QJsonObject{{"venta_iva_rate_default", 0}, {"venta_dias_credito_default", 45.7}, {"venta_metodo_pago_default", "Datáfono"},
                           {"doc_formato_default", "rollo"}, {"doc_pie_legal", "   "}, {"cotizacion_notas_default", "  "}}
            << "IVA Exento · 45 días crédito · Datáfono" << "ReteIVA 15% del IVA · ReteICA no se transmite a la DIAN todavía"
            << "Formato rollo 80mm · con pie legal" << "15 días de vigencia · sin condiciones predefinidas";
        // A rate of 0.05 shows as "5%", an unreadable ReteIVA tariff "abc" falls back to 15%, and
        // the number 1 turns on ReteICA transmission. A validity of 0 days is shown as 0, not
        // replaced by the default 15.
        QTest::newRow("5 %, tarifa ilegible, ReteICA numérico 1")
            << QJsonObject{{"venta_iva_rate_default", 0.05}, {"reteiva_tarifa", "abc"}, {"reteica_transmitir_dian", 1},
                           {"cotizacion_validez_dias", 0}, {"cotizacion_notas_default", "Pago a 30 días"}}
            << "IVA 5% · 30 días crédito · Efectivo" << "ReteIVA 15% del IVA · ReteICA se transmite a la DIAN" << "Formato A4"
            << "0 días de vigencia · con condiciones predefinidas";
        // The text "11.4" is shown with the decimal comma as "11,4". A boolean true for ReteICA
        // transmission does not count as transmitting; only the numeric 1 in the previous row
        // does.
        QTest::newRow("ReteICA booleano no cuenta")
            << QJsonObject{{"reteiva_tarifa", "11.4"}, {"reteica_transmitir_dian", true}} << "IVA 19% · 30 días crédito · Efectivo"
            << "ReteIVA 11,4% del IVA · ReteICA no se transmite a la DIAN todavía" << "Formato A4"
            << "15 días de vigencia · sin condiciones predefinidas";
    }
    // Pure checks on the static summary functions. No server or window is involved.
    void resumenes()
    {
        QFETCH(QJsonObject, config);
        QFETCH(QString, ventas);
        QFETCH(QString, retenciones);
        QFETCH(QString, impresion);
        QFETCH(QString, cotizaciones);
        QCOMPARE(ConfiguracionController::resumenVentas(config), ventas);
        QCOMPARE(ConfiguracionController::resumenRetenciones(config), retenciones);
        QCOMPARE(ConfiguracionController::resumenImpresion(config), impresion);
        QCOMPARE(ConfiguracionController::resumenCotizaciones(config), cotizaciones);
    }

    void modos_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<QString>("inicio");
        QTest::newRow("comercio") << "comercio" << "Comercio" << "Comercio · el menú esconde";
        QTest::newRow("servicios") << "servicios" << "Servicios" << "Servicios · el menú oculta";
        QTest::newRow("mixto") << "comercio_servicios" << "Comercio y servicios" << "Comercio y servicios ·";
        QTest::newRow("restaurante") << "restaurante" << "Restaurante" << "Restaurante · el menú muestra";
        // An unknown mode such as "feria" gets the same label and summary start as "comercio".
        QTest::newRow("desconocido") << "feria" << "Comercio" << "Comercio · el menú esconde";
    }
    void modos()
    {
        QFETCH(QString, modo);
        QFETCH(QString, etiqueta);
        QFETCH(QString, inicio);
        QCOMPARE(ConfigNegocioModal::etiquetaModo(modo), etiqueta);
        // Only the start of the summary is compared; the rest of the sentence after the mode name
        // is not checked here.
        QVERIFY(ConfiguracionController::resumenTipo({{"negocio_modo", modo}}).startsWith(inicio));
    }

    // ------------------------------------------------------------ service

    void servicioLecturasFallidas()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        AmbitoRaiz ambito;
        // Signs the registered user into a fresh AmbitoRaiz, so the NegocioService calls below
        // carry that session.
        iniciarSesion(ambito, n);
        QVERIFY(esperar(NegocioService::fetchNegocio(n.idNegocio)).has_value());
        // An id 9999 above the registered one is not this session's business, so both the record
        // read and the settings read come back empty instead of returning defaults.
        QVERIFY(!esperar(NegocioService::fetchNegocio(n.idNegocio + 9999)).has_value());
        QVERIFY(!esperar(NegocioService::fetchConfig(n.idNegocio + 9999)).has_value());
        // This update of negocio_modo is refused with a non-empty text. The direct server read
        // then confirms the stored mode is still "comercio".
        const ResultadoServicio r = esperar(NegocioService::actualizarConfig(n.idNegocio, {{"negocio_modo", "servicios"}}));
        QVERIFY(!r.exito());
        QVERIFY(!r.texto().isEmpty());
        QCOMPARE(configEnServidor(n).value("negocio_modo").toString(), QStringLiteral("comercio"));
    }

    // ------------------------------------------------------------ screen

    void cargaYGuardaCaja()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        // Records requests from here on, so the counts below cover exactly what building and
        // loading the screen sent.
        RegistroPeticiones reg;
        Pantalla p(n);
        QVERIFY(p.cargada());
        // Loading reads the business record once and the settings once; a second count here would
        // mean a duplicated load.
        QCOMPARE(reg.contar(QStringLiteral("GET /api/negocio/%1").arg(n.idNegocio)), 1);
        QCOMPARE(reg.contar(QStringLiteral("GET /api/negocio/%1/config").arg(n.idNegocio)), 1);
        const QJsonObject ficha = http_->get(QStringLiteral("/api/negocio/%1").arg(n.idNegocio), n.access).json;
        QVERIFY(p.subtitulo(QStringLiteral("Información del negocio")).contains(QStringLiteral(" · NIT ")));
        // The business summary is the stored name followed by " · NIT " and the tax id.
        QVERIFY(p.subtitulo(QStringLiteral("Información del negocio")).startsWith(ficha.value("nombre_negocio").toString()));
        QCOMPARE(p.subtitulo(QStringLiteral("Ventas e impuestos")), QStringLiteral("IVA 19% · 30 días crédito · Efectivo"));
        QVERIFY(p.p->opcion(QStringLiteral("Caja"))->habilitada());
        // The admin-only note is absent for an administrator; cajeroVeFilasBloqueadas checks that
        // it appears for a cashier.
        QVERIFY(!p.p->findChild<QLabel *>(QStringLiteral("notaSoloAdmin")));
        captura(&*p.ventana, QStringLiteral("configuracion_admin.png"));

        p.pulsarOpcion(QStringLiteral("Caja"));
        QTRY_VERIFY(p.modal() != nullptr);
        QCOMPARE(p.modal()->titulo(), QStringLiteral("Caja"));
        escribir(p.modal(), QStringLiteral("baseSugerida"), QStringLiteral("1500000"));
        // The base field groups thousands with dots as it is typed: "1500000" becomes "1.500.000".
        // The server still receives the plain number, as the next check shows.
        QCOMPARE(p.modal()->findChild<AppTextField *>(QStringLiteral("baseSugerida"))->text(), QStringLiteral("1.500.000"));
        captura(&*p.ventana, QStringLiteral("configuracion_caja.png"));
        QTest::mouseClick(p.modal()->findChild<AppButton *>(QStringLiteral("guardarConfig")), Qt::LeftButton);
        QTRY_VERIFY(p.modal() == nullptr);
        QCOMPARE(configEnServidor(n).value("caja_base_sugerida").toDouble(), 1500000.0);
        // QTRY because the row's subtitle is refreshed only after the save's answer arrives.
        QTRY_VERIFY(p.subtitulo(QStringLiteral("Caja")) == QStringLiteral("Base sugerida: $ 1.500.000"));
    }

    void inventarioNegativoActualizaSesion()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        Pantalla p(n);
        QVERIFY(p.cargada());
        // A newly registered business starts with negative stock off in the session's operating
        // settings.
        QVERIFY(!lectura::esVerdadero(ajustesOperativos(p.ambito->auth().state()).value("inventario_permitir_negativo")));

        // Turning it on and cancelling the warning leaves it off.
        p.pulsarOpcion(QStringLiteral("Inventario"));
        QTRY_VERIFY(p.modal() != nullptr);
        AppModal *dialogo = p.modal();
        auto *sw = dialogo->findChild<AppSwitch *>(QStringLiteral("interruptor"));
        QVERIFY(sw);
        // Turning the switch on does not change it directly. It first opens a warning modal, which
        // becomes p.modal() in place of the Inventario dialog.
        QTest::mouseClick(sw, Qt::LeftButton);
        QTRY_VERIFY(p.modal() != dialogo);
        QCOMPARE(p.modal()->titulo(), QStringLiteral("Vas a permitir inventario negativo"));
        QTest::mouseClick(p.modal()->findChild<AppButton *>(QStringLiteral("cancelarAdvertencia")), Qt::LeftButton);
        // Cancelling the warning returns to the same Inventario dialog object, and the switch
        // stays off.
        QTRY_VERIFY(p.modal() == dialogo);
        QVERIFY(!sw->value());

        // Accepting turns it on; saving writes the server and the session record.
        QTest::mouseClick(sw, Qt::LeftButton);
        QTRY_VERIFY(p.modal() != dialogo);
        captura(&*p.ventana, QStringLiteral("configuracion_advertencia.png"));
        QTest::mouseClick(p.modal()->findChild<AppButton *>(QStringLiteral("aceptarAdvertencia")), Qt::LeftButton);
        // Accepting the warning returns to the dialog with the switch on; nothing is saved until
        // guardarConfig is pressed.
        QTRY_VERIFY(p.modal() == dialogo && sw->value());
        QTest::mouseClick(dialogo->findChild<AppButton *>(QStringLiteral("guardarConfig")), Qt::LeftButton);
        QTRY_VERIFY(p.modal() == nullptr);
        QCOMPARE(configEnServidor(n).value("inventario_permitir_negativo"), QJsonValue(true));
        // The signed-in session's operating settings change without signing in again, so other
        // screens see the new rule at once.
        QVERIFY(lectura::esVerdadero(ajustesOperativos(p.ambito->auth().state()).value("inventario_permitir_negativo")));
        QTRY_VERIFY(p.subtitulo(QStringLiteral("Inventario")).startsWith(QStringLiteral("Permite vender sin existencias")));
    }

    // Rows that open something to read end in an arrow; rows that edit, in a pencil.
    void documentosLegalesSinLapiz()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        Pantalla p(n);
        QVERIFY(p.cargada());
        for (const QString &t : {QStringLiteral("Términos y Condiciones"), QStringLiteral("Política de Privacidad"), QStringLiteral("Acerca de")})
            QCOMPARE(p.p->opcion(t)->iconoFinal(), codigoIcono(QStringLiteral("caret-right")));
        QCOMPARE(p.p->opcion(QStringLiteral("Caja"))->iconoFinal(), codigoIcono(QStringLiteral("pencil-simple")));
    }

    // A theme or text-size change rebuilds the page; it stays where the user was reading.
    void cambioDeTemaConservaElDesplazamiento()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        Pantalla p(n);
        // A shorter window makes the page scroll by more than 300 pixels.
        p.ventana->resize(1200, 800);
        QVERIFY(p.cargada());
        // The scroll bar is looked up again on every call, because a theme or text-size change
        // rebuilds the page and the earlier widgets may be gone.
        const auto barra = [&p] {
            return p.p->findChild<QScrollArea *>(QStringLiteral("configuracionScroll"))->verticalScrollBar();
        };
        // Waits for the range to exceed 300, so that setValue(300) is not clamped to a smaller
        // maximum.
        QTRY_VERIFY(barra()->maximum() > 300);
        barra()->setValue(300);
        p.ambito->preferencias().setTemaModo(TemaModo::Oscuro);
        QTRY_COMPARE(barra()->value(), 300);
        p.ambito->preferencias().setEscalaFuente(1.15);
        QTRY_COMPARE(barra()->value(), 300);
        // Puts the theme and text size back to light and 1.0 before the screen is destroyed.
        p.ambito->preferencias().setTemaModo(TemaModo::Claro);
        p.ambito->preferencias().setEscalaFuente(1.0);
    }

    void retencionesYVentasEnvianSusClaves()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        Pantalla p(n);
        QVERIFY(p.cargada());
        p.pulsarOpcion(QStringLiteral("Retenciones (ReteIVA / ReteICA)"));
        QTRY_VERIFY(p.modal() != nullptr);
        // The letter is refused; a typed point is the es-CO decimal comma; the server keeps the number's text.
        escribir(p.modal(), QStringLiteral("tarifaReteiva"), QStringLiteral("1a1.5"));
        QCOMPARE(p.modal()->findChild<AppTextField *>(QStringLiteral("tarifaReteiva"))->text(), QStringLiteral("11,5"));
        // The surrounding spaces are dropped before sending; the server stores "4321".
        escribir(p.modal(), QStringLiteral("actividadCiiu"), QStringLiteral(" 4321 "));
        // Clicks the switch inside the FilaSwitch row, turning ReteICA transmission on.
        QTest::mouseClick(p.modal()->findChild<FilaSwitch *>(QStringLiteral("transmitirReteica"))->interruptor(), Qt::LeftButton);
        QTest::mouseClick(p.modal()->findChild<AppButton *>(QStringLiteral("guardarConfig")), Qt::LeftButton);
        QTRY_VERIFY(p.modal() == nullptr);
        QJsonObject c = configEnServidor(n);
        // The field shows "11,5", but the server keeps the tariff as the text "11.5", with a
        // point.
        QCOMPARE(c.value("reteiva_tarifa").toString(), QStringLiteral("11.5"));
        QCOMPARE(c.value("reteica_actividad_defecto").toString(), QStringLiteral("4321"));
        // textoDe turns the stored value into text. "1" shows that transmission is saved as the
        // number 1, the form the summary counts as on.
        QCOMPARE(config_negocio::textoDe(c.value("reteica_transmitir_dian")), QStringLiteral("1"));
        QTRY_VERIFY(p.subtitulo(QStringLiteral("Retenciones (ReteIVA / ReteICA)")).endsWith(QStringLiteral("se transmite a la DIAN")));

        // Sales: empty credit days send 30, the chosen rate goes as a number.
        p.pulsarOpcion(QStringLiteral("Ventas e impuestos"));
        QTRY_VERIFY(p.modal() != nullptr);
        auto *iva = p.modal()->findChild<AppDropdownField *>(QStringLiteral("ivaDefecto"));
        QCOMPARE(iva->textoMostrado(), QStringLiteral("General (19%)"));
        // abrir opens the rate menu; elegirEnMenu picks the entry by its text and returns false
        // when no entry matches.
        QVERIFY(elegirEnMenu(iva->abrir(), QStringLiteral("Reducido (5%)")));
        escribir(p.modal(), QStringLiteral("diasCredito"), QString());
        QTest::mouseClick(p.modal()->findChild<AppButton *>(QStringLiteral("guardarConfig")), Qt::LeftButton);
        QTRY_VERIFY(p.modal() == nullptr);
        c = configEnServidor(n);
        // The chosen rate is stored as the fraction 0.05, which the summary then shows as "5%".
        QCOMPARE(c.value("venta_iva_rate_default").toDouble(), 0.05);
        QCOMPARE(c.value("venta_dias_credito_default").toInt(), 30);
        QTRY_VERIFY(p.subtitulo(QStringLiteral("Ventas e impuestos")) == QStringLiteral("IVA 5% · 30 días crédito · Efectivo"));
    }

    void guardadoRechazadoDejaElDialogoAbierto()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        Pantalla p(n);
        QVERIFY(p.cargada());
        p.pulsarOpcion(QStringLiteral("Retenciones (ReteIVA / ReteICA)"));
        QTRY_VERIFY(p.modal() != nullptr);
        AppModal *dialogo = p.modal();
        // A ReteIVA tariff of 200 is refused by the server with the text checked in the toast
        // below.
        escribir(dialogo, QStringLiteral("tarifaReteiva"), QStringLiteral("200"));
        auto *guardar = dialogo->findChild<AppButton *>(QStringLiteral("guardarConfig"));
        QTest::mouseClick(guardar, Qt::LeftButton);
        QTRY_VERIFY(hayToast(QStringLiteral("El valor de reteiva_tarifa no es válido"), OrvaneToast::Variante::error));
        // After the refusal the same dialog stays open with the typed "200". The save button is
        // enabled again and labelled "Guardar", so the user can correct the value and resend.
        QCOMPARE(p.modal(), dialogo);
        QCOMPARE(dialogo->findChild<AppTextField *>(QStringLiteral("tarifaReteiva"))->text(), QStringLiteral("200"));
        QVERIFY(guardar->isEnabled());
        QCOMPARE(guardar->text(), QStringLiteral("Guardar"));
        // The server still holds "15", and the row summary was not changed by the refused edit.
        QCOMPARE(configEnServidor(n).value("reteiva_tarifa").toString(), QStringLiteral("15"));
        QVERIFY(p.subtitulo(QStringLiteral("Retenciones (ReteIVA / ReteICA)")).startsWith(QStringLiteral("ReteIVA 15%")));
        // Closes the dialog with an empty result; p.modal() then becomes null.
        dialogo->cerrarCon({});
        QTRY_VERIFY(p.modal() == nullptr);

        // The quotation defaults show a refusal in their message line and stay open; a valid save closes.
        p.pulsarOpcion(QStringLiteral("Cotizaciones"));
        QTRY_VERIFY(p.modal() != nullptr);
        escribir(p.modal(), QStringLiteral("vigenciaDias"), QStringLiteral("9999"));
        QTest::mouseClick(p.modal()->findChild<AppButton *>(QStringLiteral("guardarCotizaciones")), Qt::LeftButton);
        // Unlike the Retenciones dialog, the quotation dialog shows the server's refusal in its
        // own message label, not in a toast.
        auto *mensaje = p.modal()->findChild<QLabel *>(QStringLiteral("mensaje"));
        QTRY_VERIFY(mensaje->text() == QStringLiteral("El valor de cotizacion_validez_dias no es válido"));
        // Zero days is accepted and stored as 0, matching the "0 días de vigencia" summary.
        escribir(p.modal(), QStringLiteral("vigenciaDias"), QStringLiteral("0"));
        QTest::mouseClick(p.modal()->findChild<AppButton *>(QStringLiteral("guardarCotizaciones")), Qt::LeftButton);
        QTRY_VERIFY(p.modal() == nullptr);
        QCOMPARE(configEnServidor(n).value("cotizacion_validez_dias").toInt(), 0);
        QTRY_VERIFY(p.subtitulo(QStringLiteral("Cotizaciones")).startsWith(QStringLiteral("0 días de vigencia")));
    }

    void fichaDelNegocio()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        Pantalla p(n);
        QVERIFY(p.cargada());
        p.pulsarOpcion(QStringLiteral("Información del negocio"));
        QTRY_VERIFY(p.modal() != nullptr);
        // The modal's body is the business form; a failed cast leaves m null, and QVERIFY stops
        // the test there.
        auto *m = qobject_cast<NegocioModal *>(p.modal()->cuerpo());
        QVERIFY(m);
        // A name of spaces is refused and nothing is sent.
        escribir(m, QStringLiteral("nombreNegocio"), QStringLiteral("   "));
        QTest::mouseClick(p.modal()->findChild<AppButton *>(QStringLiteral("guardarNegocio")), Qt::LeftButton);
        // A warning toast with no request sent; the dialog stays open, as the next check shows.
        QTRY_VERIFY(hayToast(QStringLiteral("La razón social / nombre comercial es obligatorio"), OrvaneToast::Variante::warning));
        QVERIFY(p.modal());
        // Natural person relabels the field and keeps the text.
        auto *tipo = m->findChild<AppSegmented *>(QStringLiteral("tipoPersona"));
        // Clicks the centre of the second segment, which selects a natural person ("natural" on
        // the server).
        QTest::mouseClick(tipo, Qt::LeftButton, {}, tipo->rectSegmento(1).center().toPoint());
        QCOMPARE(m->etiquetaNombre(), QStringLiteral("NOMBRE DEL ESTABLECIMIENTO"));
        escribir(m, QStringLiteral("nombreNegocio"), QStringLiteral("Panadería La Espiga"));
        escribir(m, QStringLiteral("direccionNegocio"), QStringLiteral("Calle 10 # 4-21"));
        captura(&*p.ventana, QStringLiteral("configuracion_negocio.png"));
        QTest::mouseClick(p.modal()->findChild<AppButton *>(QStringLiteral("guardarNegocio")), Qt::LeftButton);
        QTRY_VERIFY(p.modal() == nullptr);
        // Success is reported with a toast once the dialog has closed after the server accepted
        // the record.
        QVERIFY(hayToast(QStringLiteral("Información del negocio guardada"), OrvaneToast::Variante::success));
        const QJsonObject ficha = http_->get(QStringLiteral("/api/negocio/%1").arg(n.idNegocio), n.access).json;
        QCOMPARE(ficha.value("nombre_negocio").toString(), QStringLiteral("Panadería La Espiga"));
        // The segment choice is saved as tipo_persona "natural" together with the new name and
        // address.
        QCOMPARE(ficha.value("tipo_persona").toString(), QStringLiteral("natural"));
        QCOMPARE(ficha.value("direccion").toString(), QStringLiteral("Calle 10 # 4-21"));
        QTRY_VERIFY(p.subtitulo(QStringLiteral("Información del negocio")).startsWith(QStringLiteral("Panadería La Espiga · NIT ")));
    }

    void preferenciasDeApariencia()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        Pantalla p(n);
        QVERIFY(p.cargada());
        // Fixes the theme to light first, so that clicking the second segment is a known change to
        // dark.
        p.ambito->preferencias().setTemaModo(TemaModo::Claro);
        auto *tema = p.p->findChild<AppSegmented *>(QStringLiteral("preferenciaTema"));
        QVERIFY(tema);
        p.p->findChild<QScrollArea *>(QStringLiteral("configuracionScroll"))->ensureWidgetVisible(tema);
        QCoreApplication::processEvents();
        // Clicking the second segment sets the dark theme at once; the preference is already
        // changed before the page rebuilds.
        QTest::mouseClick(tema, Qt::LeftButton, {}, tema->rectSegmento(1).center().toPoint());
        QCOMPARE(p.ambito->preferencias().state().temaModo, TemaModo::Oscuro);
        // The screen rebuilt with the new selection.
        const auto temaOscuro = [&] {
            // Found again by name because the rebuild creates a new segmented control; the check
            // waits until it is visible with dark selected.
            auto *t = p.p->findChild<AppSegmented *>(QStringLiteral("preferenciaTema"));
            return t && t->isVisible() && t->selected().toInt() == int(TemaModo::Oscuro);
        };
        QTRY_VERIFY(temaOscuro());
        auto *compactas = p.p->findChild<AppSwitch *>(QStringLiteral("preferenciaCompactas"));
        // The compact-tables value before the click is captured, so the check holds whatever the
        // stored preference was.
        const bool antes = p.ambito->preferencias().state().tablasCompactas;
        p.p->findChild<QScrollArea *>(QStringLiteral("configuracionScroll"))->ensureWidgetVisible(compactas);
        QCoreApplication::processEvents();
        QTest::mouseClick(compactas, Qt::LeftButton);
        QCOMPARE(p.ambito->preferencias().state().tablasCompactas, !antes);
        // Restores compact tables and sets the theme to follow the system.
        p.ambito->preferencias().setTablasCompactas(antes);
        p.ambito->preferencias().setTemaModo(TemaModo::Sistema);
    }

    // The logo row shows the stored logo's state and opens the logo dialog; after a save the logo
    // holder reads it again and the row says so. The electronic-invoicing row opens its dialog;
    // in a restaurant the delivery-service row opens its own and saves through it.
    void filasDeLogoFacturacionYDomicilio()
    {
        // Registered in restaurant mode so that the delivery-service row exists.
        const NegocioPrueba n = registrarNegocio(*http_, sufijo(), QStringLiteral("restaurante"));
        Pantalla p(n);
        QVERIFY(p.cargada());
        // Waits until the logo holder finishes its read, so the subtitle below reflects a stored
        // logo state and not a load in progress.
        QTRY_COMPARE(p.ambito->de<LogoNegocioNotifier>().state().fase, LogoNegocioState::Fase::Listo);
        QCOMPARE(p.subtitulo(QStringLiteral("Logo de la empresa")), QStringLiteral("Sin logo · las facturas salen solo con el nombre"));
        QVERIFY(p.p->opcion(QStringLiteral("Logo de la empresa"))->habilitada());

        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("logo.png"));
        // A 320×160 solid-colour PNG in a temporary directory serves as the logo file.
        QImage img(320, 160, QImage::Format_RGB32);
        img.fill(QColor(30, 90, 200));
        QVERIFY(img.save(ruta));
        // The test selector makes "elegirLogo" return this path instead of asking the user for a
        // file.
        logo_negocio::fijarSelectorDePrueba([ruta] { return std::optional<QString>(ruta); });
        p.pulsarOpcion(QStringLiteral("Logo de la empresa"));
        QTRY_VERIFY(p.modal() && p.modal()->titulo() == QStringLiteral("Logo de la empresa"));
        QTest::mouseClick(p.modal()->findChild<AppButton *>(QStringLiteral("elegirLogo")), Qt::LeftButton);
        // The save button is enabled only after the chosen image has been taken in.
        QTRY_VERIFY(p.modal()->findChild<AppButton *>(QStringLiteral("guardarLogo"))->isEnabled());
        QTest::mouseClick(p.modal()->findChild<AppButton *>(QStringLiteral("guardarLogo")), Qt::LeftButton);
        QTRY_VERIFY(p.modal() == nullptr);
        // Clears the test selector so that later logo choices no longer return this file.
        logo_negocio::fijarSelectorDePrueba({});
        QTRY_VERIFY(p.subtitulo(QStringLiteral("Logo de la empresa")) == QStringLiteral("Se imprime en las facturas de tus clientes"));
        // After the save the logo holder has read the logo again and now holds its bytes.
        QVERIFY(p.ambito->de<LogoNegocioNotifier>().state().bytes.has_value());

        p.pulsarOpcion(QStringLiteral("Facturación electrónica"));
        QTRY_VERIFY(p.modal() && p.modal()->titulo() == QStringLiteral("Facturación electrónica"));
        QVERIFY(p.modal()->findChild<AppButton *>(QStringLiteral("guardarFacturacion")));
        p.modal()->cerrarCon({});
        QTRY_VERIFY(p.modal() == nullptr);

        QCOMPARE(p.subtitulo(QStringLiteral("Servicio de domicilio")), QString::fromUtf8("Sin configurar · el envío se cobra con el servicio «Cargo de envío», creado al primer cobro"));
        p.pulsarOpcion(QStringLiteral("Servicio de domicilio"));
        QTRY_VERIFY(p.modal() && p.modal()->titulo() == QStringLiteral("Servicio de domicilio"));
        // A new business has no services to pick, so the dialog shows its "sinServicios" note.
        QVERIFY(p.modal()->findChild<QLabel *>(QStringLiteral("sinServicios")));
        captura(p.ventana.get(), QStringLiteral("configuracion_domicilio.png"));
        QTest::mouseClick(p.modal()->findChild<AppButton *>(QStringLiteral("guardarConfig")), Qt::LeftButton);
        QTRY_VERIFY(p.modal() == nullptr);
        // Saving with no service chosen leaves the delivery-service id null on the server.
        QVERIFY(configEnServidor(n).value(QStringLiteral("restaurante_id_servicio_domicilio")).isNull());
    }

    // A failed read is never drawn as the default settings: the failure and "Reintentar", which
    // loads the rows once the read works.
    void lecturaFallidaOfreceReintentar()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        QJsonObject ajeno = n.usuario;
        ajeno.insert(QStringLiteral("id_negocio"), n.idNegocio + 9999);
        // The session user claims a business id that is not theirs, set before the screen is
        // built, so the settings read fails from the start.
        PantallaPrueba<ConfiguracionScreen> p(n, std::nullopt, [ajeno](AmbitoRaiz &a) { a.auth().setUsuario(UsuarioSesion::fromJson(ajeno)); });
        // cargada holds once the load has ended, even when it failed, as the next check on carga()
        // shows.
        QVERIFY(p.cargada());
        QVERIFY(p.p->controller().carga().fallo());
        auto *panel = p.p->findChild<AppLoadErrorPanel *>(QStringLiteral("falloConfiguracion"));
        QVERIFY(panel);
        QTRY_VERIFY(panel->isVisible());
        // On failure no settings rows are built, so no defaults are shown as if they were stored.
        QVERIFY(!p.p->opcion(QStringLiteral("Caja")));
        QVERIFY(!p.p->opcion(QStringLiteral("Ventas e impuestos")));

        // Restores the real user before retrying, so the retried reads succeed.
        p.ambito->auth().setUsuario(UsuarioSesion::fromJson(n.usuario));
        QTest::mouseClick(botonTexto(panel, QStringLiteral("Reintentar")), Qt::LeftButton);
        // The rows appear only after the retried load; QTRY waits for the rebuild.
        QTRY_VERIFY(p.p->opcion(QStringLiteral("Caja")) != nullptr);
        QVERIFY(p.p->controller().carga().lista());
        QCOMPARE(p.p->opcion(QStringLiteral("Ventas e impuestos"))->subtitulo(), QStringLiteral("IVA 19% · 30 días crédito · Efectivo"));
    }

    void cajeroVeFilasBloqueadas()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        // A user with the Cajero role whose only permissions are viewing and creating sales; a
        // non-zero business id shows the user was created.
        const NegocioPrueba cajero = crearUsuarioConRol(*srv_, *http_, n, QStringLiteral("caj") + sufijo(), QStringLiteral("Cajero"),
                                                        QJsonObject{{"VENTAS", QJsonArray{"ver", "crear"}}});
        QVERIFY(cajero.idNegocio != 0);
        Pantalla p(cajero);
        QVERIFY(p.cargada());
        QVERIFY(!p.p->controller().puedeEditar());
        // The business-type row stays enabled for a cashier, while the rows listed next are
        // locked.
        QVERIFY(p.p->opcion(QStringLiteral("Tipo de negocio"))->habilitada());
        for (const QString &t : {QStringLiteral("Información del negocio"), QStringLiteral("Caja"), QStringLiteral("Inventario"),
                                 QStringLiteral("Tarifas de ICA"), QStringLiteral("Sedes y sucursales"), QStringLiteral("Logo de la empresa"),
                                 QStringLiteral("Facturación electrónica")})
            QVERIFY2(!p.p->opcion(t)->habilitada(), qPrintable(t));
        QVERIFY(p.p->findChild<QLabel *>(QStringLiteral("notaSoloAdmin")));
        // The data-migration row is not built at all for this user, rather than shown locked.
        QVERIFY(!p.p->opcion(QStringLiteral("Migración de datos")));
        QVERIFY(p.p->opcion(QStringLiteral("Cambiar contraseña"))->habilitada());
        QVERIFY(p.p->opcion(QStringLiteral("Política de Cookies"))->habilitada());
        captura(&*p.ventana, QStringLiteral("configuracion_cajero.png"));

        // The password dialog checks the confirmation as typed.
        p.pulsarOpcion(QStringLiteral("Cambiar contraseña"));
        QTRY_VERIFY(p.modal() != nullptr);
        escribir(p.modal(), QStringLiteral("passwordNueva"), QStringLiteral("Nueva-clave-1"));
        // The confirmation carries a trailing space. The check compares the texts as typed, so
        // "Nueva-clave-1 " does not match.
        escribir(p.modal(), QStringLiteral("passwordConfirmar"), QStringLiteral("Nueva-clave-1 "));
        QTest::mouseClick(p.modal()->findChild<AppButton *>(QStringLiteral("cambiarPassword")), Qt::LeftButton);
        auto *mensaje = p.modal()->findChild<QLabel *>(QStringLiteral("mensaje"));
        QTRY_VERIFY(mensaje->text() == QStringLiteral("Las contraseñas no coinciden"));
        // With the current password and a matching confirmation the change goes through.
        escribir(p.modal(), QStringLiteral("passwordActual"), cajero.password);
        escribir(p.modal(), QStringLiteral("passwordConfirmar"), QStringLiteral("Nueva-clave-1"));
        QTest::mouseClick(p.modal()->findChild<AppButton *>(QStringLiteral("cambiarPassword")), Qt::LeftButton);
        QTRY_VERIFY(p.modal() == nullptr);
        QVERIFY(hayToast(QStringLiteral("Contraseña actualizada correctamente"), OrvaneToast::Variante::success));
    }
};

// QTEST_MAIN creates the application and runs the private slots in order. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstConfiguracionScreen)
#include "tst_configuracion_screen.moc"
