// The electronic-invoicing dialog and the DIAN resolution dialog, driven offscreen with real
// clicks and typing against the stand-in server running in this process: credentials saved,
// catalogues synchronised and mapped to their document kinds, a resolution registered and picked,
// invoicing switched on, and on reopening no secret anywhere; a failed read of the settings shows
// the error and "Reintentar" and writes nothing. The range rules, the service's results and the
// resolution dialog's checks as tables.
#include "apoyo_perdida.h"
#include "apoyo_suite.h"
#include "servidor_simulado.h"

#include "models/config_facturacion.h"
#include "services/api_client.h"
#include "services/facturacion_service.h"
#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "utils/constantes.h"
#include "widgets/dialogos/config_negocio_modal.h"
#include "widgets/dialogos/facturacion_config_modal.h"
#include "widgets/dialogos/resolucion_dian_modal.h"
#include "widgets/shared/app_aviso.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/lista_opciones.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollArea>

namespace {
// Distinctive values, so finding either of them in the dialog's texts cannot be a coincidence.
const QString kSecreto = QStringLiteral("SecretoDeCliente-77Zq");
const QString kPassword = QStringLiteral("ClaveDeCuenta-91Xw");

// The writes the program sends (method and path).
class RegistroEscrituras : public QObject {
public:
    // Listens on the shared network manager and records "VERB /path" for each finished reply whose
    // custom-verb attribute is not "GET". Only replies that finish while the object exists are
    // recorded, so tests create it just before the actions they watch.
    RegistroEscrituras()
    {
        connect(&ApiClient::red(), &QNetworkAccessManager::finished, this, [this](QNetworkReply *r) {
            const QByteArray verbo = r->request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
            if (verbo != "GET")
                escrituras << QString::fromLatin1(verbo) + QLatin1Char(' ') + r->url().path();
        });
    }
    QStringList escrituras;
};

// A counter kept across calls gives "fec1", "fec2", ..., so each test registers its own business
// on the shared server.
QString sufijo()
{
    static int n = 0;
    return QStringLiteral("fec%1").arg(++n);
}

// A logged-in session and a shown top-level window that dialogs attach to; the members are
// unique_ptrs so the destructor can control the order of teardown.
struct Ventana {
    std::unique_ptr<AmbitoRaiz> ambito = std::make_unique<AmbitoRaiz>();
    std::unique_ptr<QWidget> w = std::make_unique<QWidget>();

    // A QVERIFY failure here only returns from the constructor; the test then fails when it is
    // checked.
    explicit Ventana(const NegocioPrueba &n, QSize tam = {1200, 800})
    {
        iniciarSesion(*ambito, n);
        w->resize(tam);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    // Modals are closed top-down first, then the window is destroyed and pending deleteLater calls
    // are run, so every widget is gone before the session scope it may use is released.
    ~Ventana()
    {
        while (AppModal *m = AppModal::superior(w.get()))
            m->cerrarCon({});
        w.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ambito.reset();
    }
    // The topmost modal over the window, or nullptr.
    AppModal *modal() const { return AppModal::superior(w.get()); }
    // The topmost modal's body cast to T; nullptr if there is no modal or its body is of another
    // type, which lets the tests tell which dialog is on top.
    template<class T>
    T *cuerpo() const
    {
        AppModal *m = modal();
        return m ? qobject_cast<T *>(m->cuerpo()) : nullptr;
    }
    // Opens the dialog and waits for its body.
    FacturacionConfigBody *abrir(qint64 idNegocio, std::optional<QString> modo = std::nullopt)
    {
        // Waits up to 10 s for the body; a timeout gives nullptr, which callers check with
        // QVERIFY.
        FacturacionConfigModal::show(w.get(), idNegocio, std::move(modo));
        if (!QTest::qWaitFor([this] { return cuerpo<FacturacionConfigBody>() != nullptr; }, 10000))
            return nullptr;
        return cuerpo<FacturacionConfigBody>();
    }
};

// Clicks a view after scrolling the dialog to it, as a user would (a click lands where the view is
// on screen).
void clic(QWidget *w)
{
    // Only the nearest enclosing scroll area is scrolled; processEvents then lets the new geometry
    // apply before the click lands on the widget's centre.
    for (QWidget *p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto *s = qobject_cast<QScrollArea *>(p)) {
            s->ensureWidgetVisible(w);
            break;
        }
    QCoreApplication::processEvents();
    QTest::mouseClick(w, Qt::LeftButton);
}

// Presses the button once it shows: a rebuilt form shows its widgets on the next turn of the event loop.
void pulsar(QWidget *raiz, const QString &nombre)
{
    AppButton *b = nullptr;
    // The lookup sits inside the retried condition, because a rebuilt form may replace the button;
    // if it never becomes visible and enabled the macro fails and returns before clicking.
    QTRY_VERIFY2((b = raiz ? raiz->findChild<AppButton *>(nombre) : nullptr) && b->isVisible() && b->isEnabled(), qPrintable(nombre));
    clic(b);
}

// Range drop-downs are named "rango_" plus the config key, for example
// "rango_fe_numbering_range_nc".
AppDropdownField *selector(QWidget *raiz, const QString &clave)
{
    return raiz->findChild<AppDropdownField *>(QStringLiteral("rango_") + clave);
}

// The labels a drop-down offers.
QStringList opciones(AppDropdownField *f)
{
    // A null field gives an empty list, so callers can compare without checking first.
    QStringList l;
    for (const auto &o : f ? f->options() : OpcionesDropdown{})
        l << o.second;
    return l;
}

// Chooses the option whose label starts with `prefijo` and " ·" (or is `prefijo`) in the open menu.
bool eligeConPrefijo(AppDropdownField *f, const QString &prefijo)
{
    // The match needs the exact label or the prefix followed by " ·": "NC" does not pick "NCB ·
    // ...", which matters when both are offered. It returns false when nothing matches or the menu
    // refuses the choice.
    const QStringList l = opciones(f);
    for (int i = 0; i < l.size(); ++i)
        if (l.at(i) == prefijo || l.at(i).startsWith(prefijo + QStringLiteral(" ·"))) {
            ListaOpciones *lista = f->abrir();
            return lista && lista->elegir(l.at(i));
        }
    return false;
}

// Every text a user can see or read out of the dialog's views.
QStringList textosVisibles(QWidget *raiz)
{
    // Every line edit and label under raiz, hidden ones included, so a secret held in any view is
    // caught.
    QStringList t;
    for (QLineEdit *e : raiz->findChildren<QLineEdit *>())
        t << e->text();
    for (QLabel *l : raiz->findChildren<QLabel *>())
        t << l->text();
    return t;
}
}

class TstFacturacionConfig : public SuitePantallas {
    Q_OBJECT

    QJsonObject configEnServidor(const NegocioPrueba &n)
    {
        return http_->get(QStringLiteral("/api/facturacion-electronica/%1/config").arg(n.idNegocio), n.access).json;
    }

private slots:
    // Starts the shared in-process server; fallo_ carries the reason if it could not start.
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("facturacioncfg")), qPrintable(fallo_)); }

    // Some tests point the program at their own server or proxy, so each test starts again from
    // the shared one.
    void init() { constantes::fijarDireccionServidor(srv_->url()); }

    void cleanupTestCase() { terminar(); }

    void rangoAplica_data()
    {
        QTest::addColumn<QJsonObject>("rango");
        // Keys in the order documentosFE() gives them; an empty list means the range is offered
        // for no kind.
        QTest::addColumn<QStringList>("claves");   // the kinds it is offered for
        const auto r = [](const QString &doc) { return QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("document"), doc}}; };
        QTest::newRow("factura sin banderas") << r(QStringLiteral("Factura electrónica de Venta")) << QStringList{QStringLiteral("fe_numbering_range_id")};
        QTest::newRow("nota de ajuste al soporte") << r(QStringLiteral("Nota de Ajuste a Documento Soporte"))
                                                   << QStringList{QStringLiteral("fe_numbering_range_nas")};
        QTest::newRow("documento soporte") << r(QStringLiteral("Documento Soporte")) << QStringList{QStringLiteral("fe_numbering_range_ds")};
        QTest::newRow("nota credito sin tilde") << r(QStringLiteral("NOTA CREDITO")) << QStringList{QStringLiteral("fe_numbering_range_nc")};
        QTest::newRow("nómina") << r(QStringLiteral("Nómina Individual")) << QStringList{QStringLiteral("fe_numbering_range_nomina")};
        QJsonObject vencida = r(QStringLiteral("Factura de venta"));
        vencida.insert(QStringLiteral("is_expired"), true);
        QTest::newRow("vencida") << vencida << QStringList{};
        QJsonObject inactiva = r(QStringLiteral("Factura de venta"));
        inactiva.insert(QStringLiteral("is_active"), false);
        QTest::newRow("inactiva") << inactiva << QStringList{};
        // The text "false" is not the boolean false, so this range counts as active again.
        inactiva.insert(QStringLiteral("is_active"), QStringLiteral("false"));
        QTest::newRow("activa como texto cuenta como activa") << inactiva << QStringList{QStringLiteral("fe_numbering_range_id")};
    }

    void rangoAplica()
    {
        QFETCH(QJsonObject, rango);
        QFETCH(QStringList, claves);
        QStringList aplica;
        // A range may match several kinds; here each row expects at most one.
        for (const DocumentoFE &d : documentosFE())
            if (RangoNumeracion::fromJson(rango).aplicaA(d))
                aplica << d.clave;
        QCOMPARE(aplica, claves);
    }

    void etiquetaRango_data()
    {
        QTest::addColumn<QJsonObject>("rango");
        QTest::addColumn<QString>("etiqueta");
        // Parts are joined with " · ", and the end date is shown as day/month/year.
        QTest::newRow("completa") << QJsonObject{{QStringLiteral("prefix"), QStringLiteral("FV")}, {QStringLiteral("resolution_number"), 123},
                                                 {QStringLiteral("from"), 1}, {QStringLiteral("to"), 5000},
                                                 {QStringLiteral("end_date"), QStringLiteral("2026-12-31")}}
                                  << "FV · Res. 123 · 1-5000 · vence 31/12/2026";
        QTest::newRow("prefijo y consecutivo") << QJsonObject{{QStringLiteral("prefix"), QStringLiteral("NC")}, {QStringLiteral("current"), 15}}
                                               << "NC · consecutivo actual 15";
        // A blank prefix and no other parts fall back to "Resolución" followed by the id.
        QTest::newRow("sin partes") << QJsonObject{{QStringLiteral("id"), QStringLiteral("r-7")}, {QStringLiteral("prefix"), QStringLiteral("  ")}}
                                    << "Resolución r-7";
    }

    void etiquetaRango()
    {
        QFETCH(QJsonObject, rango);
        QFETCH(QString, etiqueta);
        QCOMPARE(RangoNumeracion::fromJson(rango).etiqueta(), etiqueta);
    }

    // Saved range ids: 0 and "0" are no choice; the integer 12 and the text "12" stay apart; a
    // missing payroll choice is saved as the empty text; "servicios" hides the adjustment note
    // but still saves its key.
    void rangosGuardados()
    {
        const ConfigFacturacion c{{{QStringLiteral("fe_numbering_range_id"), 0}, {QStringLiteral("fe_numbering_range_nc"), QStringLiteral("0")},
                                   {QStringLiteral("fe_numbering_range_nd"), 12}, {QStringLiteral("fe_numbering_range_ds"), QStringLiteral(" 12 ")},
                                   {QStringLiteral("fe_numbering_range_nas"), 40}}};
        QVERIFY(!c.rangoDe(QStringLiteral("fe_numbering_range_id")).isValid());
        QVERIFY(!c.rangoDe(QStringLiteral("fe_numbering_range_nc")).isValid());
        QCOMPARE(c.rangoDe(QStringLiteral("fe_numbering_range_nd")).typeId(), QMetaType::LongLong);
        QCOMPARE(c.rangoDe(QStringLiteral("fe_numbering_range_ds")).typeId(), QMetaType::QString);
        QCOMPARE(c.rangoDe(QStringLiteral("fe_numbering_range_ds")).toString(), QStringLiteral("12"));
        // Built offline with mode "servicios", empty catalogues and the settings above; the last
        // two arguments are left empty.
        FacturacionConfigBody b(1, QStringLiteral("servicios"), c.json, {}, {});
        QVERIFY(!selector(&b, QStringLiteral("fe_numbering_range_nas")));
        QVERIFY(selector(&b, QStringLiteral("fe_numbering_range_ds")));
        const QJsonObject cuerpo = b.cuerpoGuardar();
        QCOMPARE(cuerpo.value(QStringLiteral("fe_numbering_range_id")), QJsonValue(0));
        QCOMPARE(cuerpo.value(QStringLiteral("fe_numbering_range_nc")), QJsonValue(0));
        QCOMPARE(cuerpo.value(QStringLiteral("fe_numbering_range_nd")), QJsonValue(12));
        QCOMPARE(cuerpo.value(QStringLiteral("fe_numbering_range_ds")), QJsonValue(QStringLiteral("12")));
        QCOMPARE(cuerpo.value(QStringLiteral("fe_numbering_range_nas")), QJsonValue(40));
        QCOMPARE(cuerpo.value(QStringLiteral("fe_numbering_range_nomina")), QJsonValue(QString()));
        // With no environment in the settings, saving sends "sandbox".
        QCOMPARE(cuerpo.value(QStringLiteral("fe_ambiente")).toString(), QStringLiteral("sandbox"));
        // Blank secrets are left out of the saved body rather than sent empty.
        QVERIFY(!cuerpo.contains(QStringLiteral("fe_password")) && !cuerpo.contains(QStringLiteral("fe_client_secret")));
        // A saved range the catalogue no longer lists stays chosen, labelled as such; a catalogue
        // range of id 12 is another choice than the saved text "12".
        QVERIFY(opciones(selector(&b, QStringLiteral("fe_numbering_range_nd"))).contains(QStringLiteral("Resolución 12 (no está en tu cuenta)")));
        // A catalogue range with the integer id 12 beside the saved text " 12 ", which is stored
        // trimmed.
        const RangoNumeracion ds = RangoNumeracion::fromJson({{QStringLiteral("id"), 12}, {QStringLiteral("document"), QStringLiteral("Documento Soporte")},
                                                              {QStringLiteral("prefix"), QStringLiteral("DS")}});
        FacturacionConfigBody conCatalogo(1, std::nullopt, c.json, {ds}, {});
        AppDropdownField *f = selector(&conCatalogo, QStringLiteral("fe_numbering_range_ds"));
        QCOMPARE(opciones(f), (QStringList{QStringLiteral("DS"), QStringLiteral("Resolución 12 (no está en tu cuenta)")}));
        QCOMPARE(f->textoMostrado(), QStringLiteral("Resolución 12 (no está en tu cuenta)"));
        // Picking the catalogue entry replaces the saved text with the integer id.
        QVERIFY(eligeConPrefijo(f, QStringLiteral("DS")));
        QCOMPARE(conCatalogo.cuerpoGuardar().value(QStringLiteral("fe_numbering_range_ds")), QJsonValue(12));
    }

    void resultadosDelServicio_data()
    {
        QTest::addColumn<QString>("operacion");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<bool>("exito");
        QTest::addColumn<QString>("texto");
        // Synchronising follows the "ok" field even on HTTP 500.
        QTest::newRow("sincronizar 500 con ok") << "sincronizar" << 500 << QByteArray("{\"ok\":true,\"mensaje\":\"Listo\"}") << true << "Listo";
        // A "detalle" object becomes its compact JSON text.
        QTest::newRow("sincronizar con detalle") << "sincronizar" << 504 << QByteArray("{\"ok\":false,\"detalle\":{\"c\":1}}") << false
                                                 << "{\"c\":1}";
        // A body that is not JSON gives the connection error with the HTTP status.
        QTest::newRow("sincronizar sin json") << "sincronizar" << 502 << QByteArray("<html>") << false
                                              << "Error de conexión: la respuesta del servidor no es válida (HTTP 502)";
        QTest::newRow("probar sin mensaje") << "probar" << 200 << QByteArray("{\"ok\":true}") << true << "Sin respuesta";
        // For saving, a 201 answer with only a message counts as a failure here.
        QTest::newRow("guardar con 201") << "guardar" << 201 << QByteArray("{\"mensaje\":\"x\"}") << false << "x";
        QTest::newRow("guardar rechazado") << "guardar" << 422 << QByteArray("{\"error\":\"Completa\"}") << false << "Completa";
        // Retrying reads the message nested under "resultado".
        QTest::newRow("reintentar con resultado") << "reintentar" << 200 << QByteArray("{\"ok\":false,\"resultado\":{\"mensaje\":\"Rechazada\"}}")
                                                  << false << "Rechazada";
        QTest::newRow("reintentar con error") << "reintentar" << 404 << QByteArray("{\"error\":\"No existe\"}") << false << "No existe";
        QTest::newRow("reintentar vacío") << "reintentar" << 200 << QByteArray("{\"ok\":true}") << true << "Sin respuesta";
    }

    // Each operation's own success rule and texts, from scripted answers.
    void resultadosDelServicio()
    {
        QFETCH(QString, operacion);
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(bool, exito);
        QFETCH(QString, texto);
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        // Every request gets the same scripted status and body.
        srv.responder([&](const PeticionSimulada &) { return ServidorSimulado::json(status, cuerpo); });
        ResultadoServicio r;
        if (operacion == QStringLiteral("sincronizar"))
            r = esperar(FacturacionElectronicaService::sincronizarCatalogos(9));
        else if (operacion == QStringLiteral("probar"))
            r = esperar(FacturacionElectronicaService::probarConexion(9));
        else if (operacion == QStringLiteral("guardar"))
            r = esperar(FacturacionElectronicaService::guardarConfig(9, {{QStringLiteral("fe_activa"), false}}));
        else
            r = esperar(FacturacionElectronicaService::reintentarFactura(9, 120));
        QCOMPARE(r.exito(), exito);
        QCOMPARE(r.texto(), texto);
        // Exactly one request: no operation retries on its own.
        QCOMPARE(srv.peticiones().size(), 1);
        const PeticionSimulada &p = srv.peticiones().first();
        QVERIFY(!p.tiene("idempotency-key"));
        if (operacion == QStringLiteral("reintentar"))
            QCOMPARE(p.ruta, QByteArray("/api/facturacion-electronica/9/emitir/120"));
    }

    void resolucionInvalida_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("prefijo");
        QTest::addColumn<QString>("resolucion");
        QTest::addColumn<QString>("consecutivo");
        QTest::addColumn<QString>("aviso");
        // Only the sales invoice demands a resolution number; the other rows leave it empty to
        // reach the other checks.
        QTest::newRow("factura sin resolución") << "factura" << "FV" << "" << "1" << "La DIAN expide un número de resolución para este documento; es obligatorio.";
        QTest::newRow("consecutivo con letras") << "nota_credito" << "NC" << "" << "12a" << "El consecutivo debe ser un número.";
        QTest::newRow("consecutivo vacío") << "nota_credito" << "NC" << "" << "" << "El consecutivo debe ser un número.";
        QTest::newRow("prefijo con espacios") << "nota_debito" << "N D" << "" << "1" << "El prefijo no puede tener espacios.";
        QTest::newRow("prefijo vacío") << "nomina" << "   " << "" << "1" << "El prefijo es obligatorio.";
    }

    // The dialog's checks stop the registration before any request.
    void resolucionInvalida()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, prefijo);
        QFETCH(QString, resolucion);
        QFETCH(QString, consecutivo);
        QFETCH(QString, aviso);
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        Ventana v(n);
        ResolucionDianModal::show(v.w.get(), n.idNegocio);
        QTRY_VERIFY(v.cuerpo<ResolucionDianBody>());
        ResolucionDianBody *b = v.cuerpo<ResolucionDianBody>();
        // The type is picked in its menu by the label that tipos() gives for the row's key; an
        // unknown key gives an empty label and the pick fails.
        QVERIFY(elegirEnMenu(b->findChild<AppDropdownField *>(QStringLiteral("tipoDocumento"))->abrir(),
                             [&] { for (const auto &t : ResolucionDianModal::tipos()) if (t.clave == tipo) return t.etiqueta; return QString(); }()));
        QCOMPARE(b->tipo(), tipo);
        escribir(b, QStringLiteral("prefijo"), prefijo);
        if (!resolucion.isEmpty())
            escribir(b, QStringLiteral("numeroResolucion"), resolucion);
        escribir(b, QStringLiteral("consecutivo"), consecutivo);
        // Created after typing and just before the click, so only the registration's requests
        // could show up.
        RegistroEscrituras red;
        pulsar(b, QStringLiteral("registrarResolucion"));
        QTRY_COMPARE(b->aviso(), aviso);
        // The dialog must still be the one on top, not closed or replaced.
        QVERIFY(v.cuerpo<ResolucionDianBody>() == b);
        // A short wait lets any request that was sent finish before checking that none was.
        QTest::qWait(20);
        QVERIFY(red.escrituras.isEmpty());
    }

    // The suggested prefix follows the type until the user types one; the resolution number and
    // the support-document note show only where they apply; a payroll numbering sends no
    // resolution key.
    void cambioDeTipo()
    {
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        srv.responder([](const PeticionSimulada &) { return ServidorSimulado::json(200, "{\"ok\":true,\"mensaje\":\"Resolución registrada\"}"); });
        QWidget w;
        w.resize(1000, 800);
        w.show();
        bool registrada = false;
        // The coroutine is started at once, and co_await stores the dialog's result in registrada
        // when it closes.
        [](QWidget *c, bool *r) -> QCoro::Task<> { *r = co_await ResolucionDianModal::show(c, 5); }(&w, &registrada);
        QTRY_VERIFY(AppModal::superior(&w));
        auto *b = qobject_cast<ResolucionDianBody *>(AppModal::superior(&w)->cuerpo());
        const auto prefijo = [b] { return b->findChild<AppTextField *>(QStringLiteral("prefijo"))->text(); };
        const auto visible = [b](const char *n) { return b->findChild<QWidget *>(QLatin1String(n))->isVisible(); };
        QCOMPARE(prefijo(), QStringLiteral("OXVL"));
        QCOMPARE(b->findChild<AppTextField *>(QStringLiteral("consecutivo"))->text(), QStringLiteral("1"));
        QVERIFY(visible("numeroResolucion") && !visible("notaSoporte"));
        b->elegirTipo(QStringLiteral("nota_credito"));
        QCOMPARE(prefijo(), QStringLiteral("OXNC"));
        QVERIFY(!visible("numeroResolucion"));
        b->elegirTipo(QStringLiteral("documento_soporte"));
        QCOMPARE(prefijo(), QStringLiteral("OXDS"));
        QVERIFY(visible("numeroResolucion") && visible("notaSoporte"));
        QVERIFY(b->findChild<QLabel *>(QStringLiteral("ayudaPrefijo"))->text().contains(QStringLiteral("Dejamos \"OXDS\" como sugerencia")));
        // A typed prefix survives later type changes; clearing it brings the suggestion back.
        escribir(b, QStringLiteral("prefijo"), QStringLiteral("ABCD"));
        b->elegirTipo(QStringLiteral("nota_debito"));
        QCOMPARE(prefijo(), QStringLiteral("ABCD"));
        escribir(b, QStringLiteral("prefijo"), QString());
        b->elegirTipo(QStringLiteral("nomina"));
        QCOMPARE(prefijo(), QStringLiteral("OXNO"));
        // A consecutive of 0 is accepted for payroll.
        escribir(b, QStringLiteral("consecutivo"), QStringLiteral("0"));
        pulsar(b, QStringLiteral("registrarResolucion"));
        QTRY_VERIFY(registrada);
        QVERIFY(!AppModal::superior(&w));
        // Only the type, prefix and consecutive are sent; payroll carries no resolution key.
        const QJsonObject cuerpo = QJsonDocument::fromJson(srv.peticiones().first().cuerpo).object();
        QCOMPARE(cuerpo, (QJsonObject{{QStringLiteral("documento"), QStringLiteral("nomina")}, {QStringLiteral("prefijo"), QStringLiteral("OXNO")},
                                      {QStringLiteral("consecutivo"), QStringLiteral("0")}}));
    }

    // Credentials, synchronisation, the ranges of each kind, a registered resolution picked,
    // invoicing on; reopened, the dialog shows no secret and keeps them when saved again.
    void configurarYActivar()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        Ventana v(n);
        // Opened in "comercio" mode, which sets which document kinds the form shows.
        FacturacionConfigBody *b = v.abrir(n.idNegocio, QStringLiteral("comercio"));
        QVERIFY(b && !b->lecturaFallida());
        QCOMPARE(v.modal()->titulo(), QStringLiteral("Facturación electrónica"));
        QVERIFY(!b->findChild<FilaSwitch *>(QStringLiteral("feActiva"))->interruptor()->value());
        QCOMPARE(b->findChild<AppDropdownField *>(QStringLiteral("feAmbiente"))->textoMostrado(),
                 QStringLiteral("Pruebas (no genera facturas válidas ante la DIAN)"));
        // Before synchronising, the range selectors are disabled and show the hint to synchronise.
        QVERIFY(!selector(b, QStringLiteral("fe_numbering_range_nc"))->activo());
        QCOMPARE(selector(b, QStringLiteral("fe_numbering_range_nc"))->textoMostrado(),
                 QStringLiteral("Sincroniza los catálogos para ver tus resoluciones"));
        QVERIFY(b->findChild<QLabel *>(QStringLiteral("textoResoluciones"))->text().startsWith(QStringLiteral("Todavía no se han descargado")));
        // Screenshot for review of the initial state.
        captura(v.w.get(), QStringLiteral("facturacion_inicial.png"));

        escribir(b, QStringLiteral("feEmail"), QStringLiteral("cuenta@ferreteria.co"));
        escribir(b, QStringLiteral("fePassword"), kPassword);
        escribir(b, QStringLiteral("feClientId"), QStringLiteral("9a8b-cliente"));
        escribir(b, QStringLiteral("feClientSecret"), kSecreto);
        pulsar(b, QStringLiteral("guardarFacturacion"));
        QTRY_COMPARE(b->aviso(), QStringLiteral("Configuración de facturación electrónica guardada"));
        // The server reports the credentials as complete without returning them.
        QCOMPARE(configEnServidor(n).value(QStringLiteral("fe_credenciales_completas")), QJsonValue(true));

        pulsar(b, QStringLiteral("sincronizarCatalogos"));
        QTRY_VERIFY(!b->ocupado() && b->aviso().startsWith(QStringLiteral("Catálogos sincronizados")));
        QVERIFY(b->findChild<QLabel *>(QStringLiteral("textoResoluciones"))->text().startsWith(QStringLiteral("La DIAN autoriza")));
        // The prefix of each option, being the text before its first " · ".
        const auto conPrefijos = [b](const QString &clave) {
            QStringList p;
            for (const QString &o : opciones(selector(b, clave)))
                p << o.section(QStringLiteral(" · "), 0, 0);
            return p;
        };
        QCOMPARE(conPrefijos(QStringLiteral("fe_numbering_range_id")), QStringList{QStringLiteral("SETP")});
        QCOMPARE(conPrefijos(QStringLiteral("fe_numbering_range_nc")), QStringList{QStringLiteral("NC")});
        QCOMPARE(conPrefijos(QStringLiteral("fe_numbering_range_ds")), QStringList{QStringLiteral("SEDS")});
        QCOMPARE(conPrefijos(QStringLiteral("fe_numbering_range_nas")), QStringList{QStringLiteral("NADS")});
        // Payroll lists two ranges, in the order the catalogue gives them.
        QCOMPARE(conPrefijos(QStringLiteral("fe_numbering_range_nomina")), (QStringList{QStringLiteral("NE"), QStringLiteral("NAE")}));
        QVERIFY(opciones(selector(b, QStringLiteral("fe_numbering_range_id"))).value(0).startsWith(QStringLiteral("SETP · Res. 18760000001 · 990000000-995000000 · vence ")));

        // A credit-note numbering that is not in the account yet.
        pulsar(b, QStringLiteral("abrirRegistrarResolucion"));
        QTRY_VERIFY(v.cuerpo<ResolucionDianBody>());
        ResolucionDianBody *r = v.cuerpo<ResolucionDianBody>();
        QCOMPARE(v.modal()->titulo(), QStringLiteral("Registrar resolución de la DIAN"));
        QVERIFY(elegirEnMenu(r->findChild<AppDropdownField *>(QStringLiteral("tipoDocumento"))->abrir(), QStringLiteral("Nota crédito")));
        escribir(r, QStringLiteral("prefijo"), QStringLiteral("NC"));
        escribir(r, QStringLiteral("consecutivo"), QStringLiteral("5"));
        pulsar(r, QStringLiteral("registrarResolucion"));
        // The account has NC already: the server's refusal shows and the dialog stays.
        QTRY_COMPARE(r->aviso(), QStringLiteral("Tu cuenta ya tiene una numeración con el prefijo NC para este documento"));
        QVERIFY(v.cuerpo<ResolucionDianBody>() == r);
        captura(v.w.get(), QStringLiteral("resolucion_dian.png"));
        escribir(r, QStringLiteral("prefijo"), QStringLiteral("NCB"));
        {
            // Its answer is lost: the dialog stays with the connection's error, and "Registrar" again
            // carries the same key, so the server answers with the resolution it made (one NCB below).
            RespuestaPerdida perdida(srv_->url(), QStringLiteral("/api/facturacion-electronica/%1/resoluciones").arg(n.idNegocio).toLatin1());
            // The request reaches the server but its answer is dropped, so the resolution exists
            // while the dialog sees only an error.
            pulsar(r, QStringLiteral("registrarResolucion"));
            QTRY_VERIFY(perdida.perdida() && !r->ocupado());
            QVERIFY2(r->aviso().startsWith(QStringLiteral("Error de conexión")), qPrintable(r->aviso()));
            QVERIFY(v.cuerpo<ResolucionDianBody>() == r);
            // The second attempt returns to the invoicing dialog, since the server answers with
            // the resolution made on the first.
            pulsar(r, QStringLiteral("registrarResolucion"));
            QTRY_VERIFY(v.cuerpo<FacturacionConfigBody>() == b);
            QVERIFY2(perdida.mismaClave(), qPrintable(perdida.detalle()));
            // The catalogues are read again through the relay: it stays until both are in.
            QTRY_COMPARE(conPrefijos(QStringLiteral("fe_numbering_range_nc")), (QStringList{QStringLiteral("NC"), QStringLiteral("NCB")}));
            QTRY_COMPARE(conPrefijos(QStringLiteral("fe_numbering_range_nomina")), (QStringList{QStringLiteral("NE"), QStringLiteral("NAE")}));
        }
        QTRY_COMPARE(b->aviso(), QStringLiteral("Resolución registrada. Ya puedes elegirla arriba."));
        QCOMPARE(conPrefijos(QStringLiteral("fe_numbering_range_nc")), (QStringList{QStringLiteral("NC"), QStringLiteral("NCB")}));

        QVERIFY(eligeConPrefijo(selector(b, QStringLiteral("fe_numbering_range_id")), QStringLiteral("SETP")));
        QVERIFY(eligeConPrefijo(selector(b, QStringLiteral("fe_numbering_range_nc")), QStringLiteral("NCB")));
        QVERIFY(eligeConPrefijo(selector(b, QStringLiteral("fe_numbering_range_nomina")), QStringLiteral("NE")));
        // Clicked like a user would; the switch must be on before saving.
        clic(b->findChild<FilaSwitch *>(QStringLiteral("feActiva"))->interruptor());
        QVERIFY(b->findChild<FilaSwitch *>(QStringLiteral("feActiva"))->interruptor()->value());
        pulsar(b, QStringLiteral("guardarFacturacion"));
        QTRY_COMPARE(b->aviso(), QStringLiteral("Configuración de facturación electrónica guardada"));
        captura(v.w.get(), QStringLiteral("facturacion_configurada.png"));
        const QJsonObject guardada = configEnServidor(n);
        QCOMPARE(guardada.value(QStringLiteral("fe_activa")), QJsonValue(true));
        const QJsonArray ncs = http_->get(QStringLiteral("/api/facturacion-electronica/%1/catalogos/numbering_ranges").arg(n.idNegocio), n.access)
                                   .json.value(QStringLiteral("items")).toArray();
        // Looks up the id the server gave to NCB so the saved choice can be compared with it; it
        // stays 0 if NCB is absent.
        qint64 ncb = 0;
        for (const QJsonValue &x : ncs)
            if (x.toObject().value(QStringLiteral("prefix")).toString() == QStringLiteral("NCB"))
                ncb = x.toObject().value(QStringLiteral("id")).toInteger();
        QCOMPARE(guardada.value(QStringLiteral("fe_numbering_range_nc")).toInteger(), ncb);
        QVERIFY(guardada.value(QStringLiteral("fe_numbering_range_id")).toInteger() > 0);
        QVERIFY(guardada.value(QStringLiteral("fe_numbering_range_nomina")).toInteger() > 0);
        // The stored settings must be enough to offer invoicing.
        QVERIFY(ConfigFacturacion{guardada}.ofreceFacturacion());

        // Reopened: the secrets are nowhere, the labels say so, and a save keeps them.
        pulsar(b, QStringLiteral("cerrarFacturacion"));
        QTRY_VERIFY(!v.modal());
        // Reopened from scratch, so everything shown comes from the server's answer.
        b = v.abrir(n.idNegocio, QStringLiteral("comercio"));
        QVERIFY(b);
        QCOMPARE(b->findChild<AppTextField *>(QStringLiteral("fePassword"))->text(), QString());
        QCOMPARE(b->findChild<AppTextField *>(QStringLiteral("feClientSecret"))->text(), QString());
        QVERIFY(textosVisibles(b).contains(QStringLiteral("CONTRASEÑA DE LA CUENTA (déjala vacía para no cambiarla)")));
        // No text in any view may carry the password or the secret.
        for (const QString &t : textosVisibles(b))
            QVERIFY(!t.contains(kSecreto) && !t.contains(kPassword));
        QVERIFY(selector(b, QStringLiteral("fe_numbering_range_nc"))->textoMostrado().startsWith(QStringLiteral("NCB · ")));
        QVERIFY(b->findChild<FilaSwitch *>(QStringLiteral("feActiva"))->interruptor()->value());
        pulsar(b, QStringLiteral("probarConexion"));
        QTRY_COMPARE(b->aviso(), QStringLiteral("Conexión exitosa con Factus (pruebas)"));
        // Saving with the secret fields blank must not erase the stored secrets, as the next check
        // confirms.
        pulsar(b, QStringLiteral("guardarFacturacion"));
        QTRY_COMPARE(b->aviso(), QStringLiteral("Configuración de facturación electrónica guardada"));
        QCOMPARE(configEnServidor(n).value(QStringLiteral("fe_credenciales_completas")), QJsonValue(true));
    }

    // Switching invoicing on without credentials: the server's refusal shows, nothing is stored.
    void activarSinCredenciales()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        Ventana v(n);
        // Opened with no mode, so the default set of document kinds applies.
        FacturacionConfigBody *b = v.abrir(n.idNegocio);
        QVERIFY(b);
        // Only the email is typed; password, client id and secret stay empty.
        escribir(b, QStringLiteral("feEmail"), QStringLiteral("cuenta@ferreteria.co"));
        clic(b->findChild<FilaSwitch *>(QStringLiteral("feActiva"))->interruptor());
        pulsar(b, QStringLiteral("guardarFacturacion"));
        QTRY_VERIFY(b->aviso().startsWith(QStringLiteral("Para activar la facturación electrónica completa")));
        // The refusal rejects the whole save: neither the switch nor the email is stored.
        QCOMPARE(configEnServidor(n).value(QStringLiteral("fe_activa")), QJsonValue(false));
        QCOMPARE(configEnServidor(n).value(QStringLiteral("fe_email")).toString(), QString());
    }

    // The settings cannot be read: the dialog shows the error and "Reintentar", offers no
    // "Guardar", and writes nothing; once the read works, "Reintentar" brings the stored settings.
    void lecturaFallidaNoSobrescribe()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        // The stored settings are written straight to the server, secrets and municipality
        // included.
        QCOMPARE(http_->put(QStringLiteral("/api/facturacion-electronica/%1/config").arg(n.idNegocio),
                            {{QStringLiteral("fe_email"), QStringLiteral("guardado@negocio.co")}, {QStringLiteral("fe_client_id"), QStringLiteral("id-1")},
                             {QStringLiteral("fe_password"), kPassword}, {QStringLiteral("fe_client_secret"), kSecreto},
                             {QStringLiteral("fe_activa"), true}, {QStringLiteral("fe_municipio_defecto"), QStringLiteral("05001")}},
                            n.access)
                     .status,
                 200);
        const QJsonObject antes = configEnServidor(n);
        // Between the program and the server, a proxy that fails the settings read while asked to.
        bool fallar = true;
        ServidorSimulado proxy;
        ClienteHttp directo(srv_->url());
        proxy.responder([&](const PeticionSimulada &p) {
            // Only GET reads of the settings fail while fallar holds; everything else passes
            // through.
            if (fallar && p.metodo == "GET" && p.ruta.endsWith("/config"))
                return ServidorSimulado::json(503, "{\"error\":\"Servicio no disponible\"}");
            // Only the token and content type are forwarded to the real server.
            QList<QPair<QByteArray, QByteArray>> cab;
            for (const auto &c : p.cabeceras)
                if (c.first == "authorization" || c.first == "content-type")
                    cab.append(c);
            const RespuestaHttp r = directo.crudo(p.metodo, QString::fromLatin1(p.ruta), p.cuerpo, cab);
            return ServidorSimulado::json(r.status, r.cuerpo);
        });
        // Set before the window logs in, so the session and the dialog both go through the proxy.
        constantes::fijarDireccionServidor(proxy.url());
        Ventana v(n);
        // Created before opening, so any write during the whole flow is recorded.
        RegistroEscrituras red;
        FacturacionConfigBody *b = v.abrir(n.idNegocio);
        QVERIFY(b && b->lecturaFallida());
        QVERIFY(b->findChild<QLabel *>(QStringLiteral("textoErrorLectura"))->isVisible());
        // With the read failed, there is no save button and no switch that could overwrite the
        // stored settings.
        QVERIFY(!b->findChild<AppButton *>(QStringLiteral("guardarFacturacion")));
        QVERIFY(!b->findChild<FilaSwitch *>(QStringLiteral("feActiva")));
        captura(v.w.get(), QStringLiteral("facturacion_lectura_fallida.png"));
        pulsar(b, QStringLiteral("reintentarLectura"));
        // The retry must end with a message shown and still failed.
        QTRY_VERIFY(!b->ocupado() && !b->aviso().isEmpty());
        QVERIFY(b->lecturaFallida());
        QVERIFY(red.escrituras.isEmpty());
        QCOMPARE(configEnServidor(n), antes);

        fallar = false;
        pulsar(b, QStringLiteral("reintentarLectura"));
        // Once reads pass, the retry rebuilds the form with the stored values and the save button.
        QTRY_VERIFY(!b->lecturaFallida() && b->findChild<AppButton *>(QStringLiteral("guardarFacturacion")));
        QTRY_COMPARE(b->findChild<AppTextField *>(QStringLiteral("feEmail"))->text(), QStringLiteral("guardado@negocio.co"));
        // The form's catalogues may still be on their way: "Guardar" is pressable once they came.
        QTRY_VERIFY(!b->ocupado() && b->findChild<AppButton *>(QStringLiteral("guardarFacturacion"))->isVisible()
                    && b->findChild<AppButton *>(QStringLiteral("guardarFacturacion"))->isEnabled());
        QVERIFY(b->findChild<FilaSwitch *>(QStringLiteral("feActiva"))->interruptor()->value());
        QCOMPARE(b->findChild<AppTextField *>(QStringLiteral("feMunicipio"))->text(), QStringLiteral("05001"));
        pulsar(b, QStringLiteral("guardarFacturacion"));
        QTRY_COMPARE(b->aviso(), QStringLiteral("Configuración de facturación electrónica guardada"));
        // The whole flow produced a single write: the final save.
        QCOMPARE(red.escrituras, QStringList{QStringLiteral("PUT /api/facturacion-electronica/%1/config").arg(n.idNegocio)});
        const QJsonObject despues = configEnServidor(n);
        QCOMPARE(despues.value(QStringLiteral("fe_activa")), QJsonValue(true));
        // The secrets were not shown yet stay stored after the save.
        QCOMPARE(despues.value(QStringLiteral("fe_credenciales_completas")), QJsonValue(true));
        QCOMPARE(despues.value(QStringLiteral("fe_email")), antes.value(QStringLiteral("fe_email")));
    }

    // The dialogs at both sizes, in both themes and with the large text, for review.
    void capturas()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        // Credentials are stored and the catalogues synchronised beforehand, so the dialogs show
        // their filled state.
        QCOMPARE(http_->put(QStringLiteral("/api/facturacion-electronica/%1/config").arg(n.idNegocio),
                            {{QStringLiteral("fe_email"), QStringLiteral("cuenta@negocio.co")}, {QStringLiteral("fe_client_id"), QStringLiteral("id-1")},
                             {QStringLiteral("fe_password"), kPassword}, {QStringLiteral("fe_client_secret"), kSecreto}},
                            n.access)
                     .status,
                 200);
        QCOMPARE(http_->post(QStringLiteral("/api/facturacion-electronica/%1/sincronizar").arg(n.idNegocio), {}, n.access).status, 200);
        // Two themes by two sizes by two text scales: eight runs, each with two screenshots, named
        // for example "oscuro_1920x1080_grande.png".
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
                    // A new window per run; its destructor closes both dialogs at the end of the
                    // iteration.
                    Ventana v(n, tam);
                    FacturacionConfigBody *b = v.abrir(n.idNegocio, QStringLiteral("restaurante"));
                    QVERIFY(b);
                    captura(v.w.get(), QStringLiteral("facturacion_") + nombre);
                    ResolucionDianModal::show(v.w.get(), n.idNegocio);
                    QTRY_VERIFY(v.cuerpo<ResolucionDianBody>());
                    v.cuerpo<ResolucionDianBody>()->elegirTipo(QStringLiteral("documento_soporte"));
                    captura(v.w.get(), QStringLiteral("resolucion_") + nombre);
                }
        // Puts the shared application back to the default text scale and light theme.
        AppTheme::fijarEscalaTexto(1.0);
        aplicarTema(*qApp, false, false);
    }
};

QTEST_MAIN(TstFacturacionConfig)
#include "tst_facturacion_config.moc"
