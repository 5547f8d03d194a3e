// The ICA tariffs dialog, its editor and the municipality search field, driven offscreen with
// real clicks and typing against the stand-in server running in this process; the search path
// and the editor's checks as tables.
#include "apoyo_suite.h"
#include "servidor_simulado.h"

#include "services/api_client.h"
#include "services/tarifas_ica_service.h"
#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "utils/constantes.h"
#include "utils/reloj.h"
#include "widgets/dialogos/municipio_search_field.h"
#include "widgets/dialogos/tarifas_ica_modal.h"
#include "widgets/shared/app_paginator.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_text_field.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QVBoxLayout>

namespace {
// The municipality searches the program sends, with their query.
class RegistroBusquedas : public QObject {
public:
    // Hooks the shared network manager's finished signal, so a request is logged only once its
    // reply finishes, and only while this object lives; the connection uses this object as context
    // and goes away with it. Build it just before the step to be watched, so earlier traffic is
    // not counted.
    RegistroBusquedas()
    {
        // A reply whose path is exactly /api/config/municipios is logged by its encoded query
        // alone, e.g. "limite=30&q=med". Any other reply is logged as verb and path without the
        // query, e.g. "POST /api/config/tarifas-ica" or "PUT /api/config/tarifas-ica/12".
        connect(&ApiClient::red(), &QNetworkAccessManager::finished, this, [this](QNetworkReply *r) {
            if (r->url().path() == QStringLiteral("/api/config/municipios"))
                consultas_ << r->url().query(QUrl::FullyEncoded);
            else
                otras_ << QStringLiteral("%1 %2").arg(metodo(r), r->url().path());
        });
    }
    // Both getters return copies, so a caller can hold one while logging goes on.
    QStringList consultas() const { return consultas_; }
    QStringList otras() const { return otras_; }

private:
    // Turns the reply's operation into the verb text that otras_ records. Operations outside the
    // four listed cases read the request's custom verb attribute instead.
    static QString metodo(QNetworkReply *r)
    {
        switch (r->operation()) {
        case QNetworkAccessManager::GetOperation: return QStringLiteral("GET");
        case QNetworkAccessManager::PostOperation: return QStringLiteral("POST");
        case QNetworkAccessManager::PutOperation: return QStringLiteral("PUT");
        case QNetworkAccessManager::DeleteOperation: return QStringLiteral("DELETE");
        default: return QString::fromLatin1(r->request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray());
        }
    }
    // consultas_ keeps municipality search queries and otras_ keeps every other request; tests
    // check otras() to show that a save sent nothing.
    QStringList consultas_, otras_;
};

// Types into the municipality field as a user does, one key at a time.
void teclear(MunicipioSearchField *f, const QString &texto)
{
    // Focus goes to the inner line edit first, as it would for a user typing there.
    QLineEdit *l = f->campo()->lineEdit();
    l->setFocus();
    for (const QChar ch : texto) {
        // ASCII characters go through keyClick with their char, which QTest maps to a key code.
        // Any other character, such as the é in "josé", is sent with Key_unknown and the character
        // as the event text, so the edit still gets it.
        if (ch.unicode() < 128)
            QTest::keyClick(l, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, l, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Chooses a municipality by typing and clicking its row.
void elegirMunicipio(MunicipioSearchField *f, const QString &texto, const QString &codigo)
{
    // A failed check here returns only from this helper. The calling test records the failure but
    // keeps running.
    QVERIFY(f);
    teclear(f, texto);
    // Waits for three things together: the results panel exists, the search has finished, and it
    // holds at least one row.
    QTRY_VERIFY(f->panel() && !f->buscando() && f->panel()->itemCount() > 0);
    // Rows are found by object name "municipio_" plus the code, e.g. "municipio_76001" for the
    // "cali" search.
    QWidget *fila = f->panel()->findChild<QWidget *>(QStringLiteral("municipio_") + codigo);
    QVERIFY2(fila, qPrintable(codigo));
    // Scrolls the row into view before the click, since a row below the visible area of the
    // panel's scroll area would not get the mouse event.
    f->panel()->scrollArea()->ensureWidgetVisible(fila);
    // Clicks the first pressable inside the row. Choosing must then close the panel, which the
    // next line waits for.
    QTest::mouseClick(fila->findChild<OrvanePressable *>(), Qt::LeftButton);
    QTRY_VERIFY(!f->panel());
}

// The static counter yields "ica1", "ica2" and so on, so every test registers a business of its
// own on the same server for the whole run.
QString sufijo()
{
    static int n = 0;
    return QStringLiteral("ica%1").arg(++n);
}

// A window signed in as a business's administrator.
struct Ventana {
    // ambito is declared before w. The destructor still resets them explicitly: the window first,
    // then the scope.
    std::unique_ptr<AmbitoRaiz> ambito = std::make_unique<AmbitoRaiz>();
    std::unique_ptr<QWidget> w = std::make_unique<QWidget>();

    // Signs in on the scope as the business's administrator, then shows a 1100x820 window and
    // waits until it is exposed, so the modals opened over it can lay out and take clicks.
    explicit Ventana(const NegocioPrueba &n)
    {
        iniciarSesion(*ambito, n);
        w->resize(1100, 820);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    // Teardown order matters. Modals stacked on the window are closed from the top down with an
    // empty result, the window is destroyed, and then objects already queued by deleteLater are
    // deleted. Only after that is the scope released.
    ~Ventana()
    {
        // superior returns the topmost modal and null once none are left, which ends the loop.
        while (AppModal *m = AppModal::superior(w.get()))
            m->cerrarCon({});
        w.reset();
        // Runs the pending DeferredDelete events now, rather than leaving them for a later event
        // loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ambito.reset();
    }
    AppModal *modal() const { return AppModal::superior(w.get()); }
    // Gives the topmost modal's body cast to T. It is null when no modal is open or when the body
    // is of another type, so QTRY_VERIFY on cuerpo<TarifaIcaEditor>() waits until the editor has
    // replaced the list.
    template<class T>
    T *cuerpo() const
    {
        AppModal *m = modal();
        return m ? qobject_cast<T *>(m->cuerpo()) : nullptr;
    }
};

// A tariff row is named "tarifa_" plus its id and is looked up with the suite's visible helper. A
// null body gives null.
QWidget *filaTarifa(TarifasIcaBody *b, qint64 id)
{
    return b ? visible<QWidget>(b, QStringLiteral("tarifa_%1").arg(id)) : nullptr;
}

// Finds the row action button with the given object name ("editarTarifa" or "eliminarTarifa") and
// returns its pressable. A missing body, row or button gives null.
OrvanePressable *accion(TarifasIcaBody *b, qint64 id, const QString &nombre)
{
    QWidget *f = filaTarifa(b, id);
    auto *a = f ? f->findChild<AppRowActionButton *>(nombre) : nullptr;
    return a ? a->pressable() : nullptr;
}

// Text of the row's "detalleTarifa" cell, or an empty string when there is no row or no cell.
QString detalle(QWidget *fila)
{
    auto *l = fila ? fila->findChild<AppCellLabel *>(QStringLiteral("detalleTarifa")) : nullptr;
    return l ? l->text() : QString();
}
}

class TstTarifasIca : public SuitePantallas {
    Q_OBJECT

    QJsonArray tarifasEnServidor(const NegocioPrueba &n)
    {
        // Reads the business's tariffs straight from the server with its access token, bypassing
        // the dialog. It gives the "items" array, which is empty when that key is missing.
        return http_->get(QStringLiteral("/api/config/tarifas-ica/%1").arg(n.idNegocio), n.access).json.value(QStringLiteral("items")).toArray();
    }

private slots:
    // Starts the suite under the name "tarifasica". On failure it reports the reason kept in
    // fallo_.
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("tarifasica")), qPrintable(fallo_)); }

    // Some tests point the client at a ServidorSimulado of their own, so before each test the
    // address is set back to the suite's server. Otherwise the next test would call a server that
    // no longer exists.
    void init() { constantes::fijarDireccionServidor(srv_->url()); }

    void cleanupTestCase() { terminar(); }

    // A null text and a spaces-only text both give just limite=30. Text is trimmed before it goes
    // into q. A space becomes "+" and é becomes its UTF-8 bytes, percent-encoded. The reserved &,
    // = and + are percent-encoded so they stay inside q instead of splitting the query.
    void rutaMunicipios_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("ruta");
        QTest::newRow("vacio") << QString() << QStringLiteral("/api/config/municipios?limite=30");
        QTest::newRow("solo espacios") << QStringLiteral("   ") << QStringLiteral("/api/config/municipios?limite=30");
        QTest::newRow("recortado") << QStringLiteral("  cali ") << QStringLiteral("/api/config/municipios?limite=30&q=cali");
        QTest::newRow("espacio y tilde") << QStringLiteral("san josé") << QStringLiteral("/api/config/municipios?limite=30&q=san+jos%C3%A9");
        QTest::newRow("reservados") << QStringLiteral("a&b=c+d") << QStringLiteral("/api/config/municipios?limite=30&q=a%26b%3Dc%2Bd");
    }

    void rutaMunicipios()
    {
        QFETCH(QString, texto);
        QFETCH(QString, ruta);
        // rutaMunicipios is static, so the path is checked with no widget and no request.
        QCOMPARE(TarifasIcaService::rutaMunicipios(texto), ruta);
    }

    // Creation succeeds only on 201, and even a 200 with a tariff counts as failure with the
    // fallback text. A refusal's text comes from its "error" field. A non-JSON 502 gives the
    // connection text with the status. An update succeeds only on 200. A delete succeeds on 200
    // with the server's mensaje, and a bare 404 gets the fallback text.
    void resultadosDelServicio_data()
    {
        QTest::addColumn<QString>("operacion");   // crear | actualizar | eliminar
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<bool>("exito");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("creada") << "crear" << 201 << QByteArray("{\"mensaje\":\"Tarifa creada\",\"tarifa_ica\":{\"id_tarifa_ica\":3}}") << true
                                << "Tarifa creada";
        QTest::newRow("creacion con 200") << "crear" << 200 << QByteArray("{\"tarifa_ica\":{\"id_tarifa_ica\":3}}") << false
                                          << "No se pudo crear la tarifa";
        QTest::newRow("creacion rechazada") << "crear" << 409 << QByteArray("{\"error\":\"Ya existe\"}") << false << "Ya existe";
        QTest::newRow("creacion sin json") << "crear" << 502 << QByteArray("<html>") << false
                                           << "Error de conexión: la respuesta del servidor no es válida (HTTP 502)";
        QTest::newRow("actualizada") << "actualizar" << 200 << QByteArray("{}") << true << "No se pudo actualizar la tarifa";
        QTest::newRow("actualizacion con 201") << "actualizar" << 201 << QByteArray("{}") << false << "No se pudo actualizar la tarifa";
        QTest::newRow("eliminada") << "eliminar" << 200 << QByteArray("{\"mensaje\":\"Tarifa eliminada\"}") << true << "Tarifa eliminada";
        QTest::newRow("eliminacion rechazada") << "eliminar" << 404 << QByteArray("{}") << false << "No se pudo eliminar la tarifa";
    }

    // Each writing operation's own success status and texts, from scripted answers.
    void resultadosDelServicio()
    {
        QFETCH(QString, operacion);
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(bool, exito);
        QFETCH(QString, mensaje);
        // A local server whose single handler answers every request with the row's status and
        // body.
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        srv.responder([&](const PeticionSimulada &) { return ServidorSimulado::json(status, cuerpo); });
        // The same minimal body serves all three operations; only the request's shape and the
        // result are checked.
        const QJsonObject c{{QStringLiteral("municipality_id"), 5001}};
        ResultadoServicio r;
        if (operacion == QStringLiteral("crear"))
            r = esperar(TarifasIcaService::crear(c, ApiClient::nuevaClaveIdempotencia()));
        else if (operacion == QStringLiteral("actualizar"))
            r = esperar(TarifasIcaService::actualizar(7, c));
        else
            r = esperar(TarifasIcaService::eliminar(7));
        QCOMPARE(r.exito(), exito);
        QCOMPARE(r.texto(), mensaje);
        // Exactly one request reached the server, so no operation retried, not even after a 409 or
        // 502.
        QCOMPARE(srv.peticiones().size(), 1);
        const PeticionSimulada &p = srv.peticiones().first();
        if (operacion == QStringLiteral("crear")) {
            QCOMPARE(p.metodo, QByteArray("POST"));
            QCOMPARE(p.ruta, QByteArray("/api/config/tarifas-ica"));
            // Only creation sends an idempotency-key header, and its value starts with "fe-". The
            // else branch asserts that update and delete carry none.
            QVERIFY(p.cabecera("idempotency-key").startsWith("fe-"));
            if (exito)
                QCOMPARE(r.data().value(QStringLiteral("id_tarifa_ica")).toInteger(), 3);
        } else {
            // Update must be PUT and delete must be DELETE, both on /api/config/tarifas-ica/7.
            QCOMPARE(p.metodo, operacion == QStringLiteral("actualizar") ? QByteArray("PUT") : QByteArray("DELETE"));
            QCOMPARE(p.ruta, QByteArray("/api/config/tarifas-ica/7"));
            QVERIFY(!p.tiene("idempotency-key"));
        }
    }

    // Reads: a failed list shows its failure and "Reintentar" (never the empty text), and the retry
    // reads it; a failed search is empty.
    void lecturasFallidas()
    {
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        // falla switches only the list answers between 500 and an empty list. Municipality
        // searches always get 200 with no "items" key.
        bool falla = true;
        srv.responder([&falla](const PeticionSimulada &p) {
            if (p.ruta.startsWith("/api/config/municipios"))
                return ServidorSimulado::json(200, "{\"total\":0}");
            if (!falla)
                return ServidorSimulado::json(200, "{\"items\":[]}");
            return ServidorSimulado::json(500, "{\"error\":\"fallo\"}");
        });
        // A failed list read gives an empty optional. A search answer without items gives an empty
        // list.
        QVERIFY(!esperar(TarifasIcaService::fetchTarifas(4)).has_value());
        QVERIFY(esperar(TarifasIcaService::fetchMunicipios(QStringLiteral("cali"))).isEmpty());
        QWidget ventana;
        ventana.resize(900, 700);
        ventana.show();
        // The dialog opens over a bare window for business 4 with no sign-in; only this test's
        // server is asked.
        TarifasIcaModal::show(&ventana, 4);
        QTRY_VERIFY(AppModal::superior(&ventana) && visible<AppButton>(AppModal::superior(&ventana)->cuerpo(), QStringLiteral("reintentar")));
        QWidget *cuerpo = AppModal::superior(&ventana)->cuerpo();
        // While the failure and "Reintentar" are shown, the body still reports cargando, and the
        // empty-list text must stay hidden.
        QVERIFY(qobject_cast<TarifasIcaBody *>(cuerpo)->cargando());
        QVERIFY(!visible<QLabel>(cuerpo, QStringLiteral("sinTarifas")));
        // Turns the server healthy before pressing retry, so the next list read returns an empty
        // list. That shows the empty text and clears cargando.
        falla = false;
        pulsar(visible<AppButton>(cuerpo, QStringLiteral("reintentar")));
        QTRY_VERIFY(visible<QLabel>(cuerpo, QStringLiteral("sinTarifas")));
        QVERIFY(!qobject_cast<TarifasIcaBody *>(cuerpo)->cargando());
        // The modal is closed before the window and the server go out of scope.
        AppModal::superior(&ventana)->cerrarCon({});
    }

    // From the keyboard: Down walks the matches, Enter chooses the highlighted one, Escape closes the
    // list without choosing (and the field keeps the focus).
    void campoMunicipioConTeclado()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        Ventana v(n);
        // The field sits at the top of the window's layout, with the stretch taking the rest of
        // the height.
        auto *l = new QVBoxLayout(v.w.get());
        QList<QJsonObject> elegidos;
        auto *f = new MunicipioSearchField(QStringLiteral("MUNICIPIO"), QString(), [&elegidos](const QJsonObject &m) { elegidos << m; });
        l->addWidget(f);
        l->addStretch(1);
        // Activates the window so the field can hold focus and keyboard events act as they would
        // for a user; hasFocus is checked after Escape.
        QApplication::setActiveWindow(v.w.get());
        QVERIFY(QTest::qWaitForWindowActive(v.w.get()));
        // "san" must yield more than one match, so the Down keys later have a second row to reach.
        teclear(f, QStringLiteral("san"));
        QTRY_VERIFY(f->panel() && !f->buscando() && f->panel()->itemCount() > 1);
        QLineEdit *campo = f->campo()->lineEdit();
        // Escape must close the panel without calling the callback, and the line edit must keep
        // the focus.
        QTest::keyClick(campo, Qt::Key_Escape);
        QTRY_VERIFY(!f->panel());
        QVERIFY(elegidos.isEmpty());
        QVERIFY(campo->hasFocus());
        // One more letter starts a new search and reopens the panel.
        teclear(f, QStringLiteral("t"));
        QTRY_VERIFY(f->panel() && !f->buscando() && f->panel()->itemCount() > 1);
        // The results are copied before the keys are pressed, to identify which entry Enter
        // picked.
        const QList<QJsonObject> filas = f->resultados();
        // The first Down highlights row 0 and the second highlights row 1. Enter then must hand
        // over exactly the entry at index 1, compared by "codigo".
        QTest::keyClick(campo, Qt::Key_Down);
        QTest::keyClick(campo, Qt::Key_Down);
        QTest::keyClick(campo, Qt::Key_Return);
        QTRY_VERIFY(!f->panel());
        QCOMPARE(elegidos.size(), 1);
        QCOMPARE(elegidos.first().value(QStringLiteral("codigo")), filas.at(1).value(QStringLiteral("codigo")));
    }

    // One letter searches nothing; three quick letters send one request, for the three letters;
    // choosing a row writes "Municipio (Departamento)" and hands the whole entry to the owner.
    void campoMunicipio()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        Ventana v(n);
        auto *l = new QVBoxLayout(v.w.get());
        QList<QJsonObject> elegidos;
        auto *f = new MunicipioSearchField(QStringLiteral("MUNICIPIO"), QString(), [&elegidos](const QJsonObject &m) { elegidos << m; });
        l->addWidget(f);
        // A second line edit, to take the focus away at the end.
        auto *otro = new QLineEdit;
        otro->setObjectName(QStringLiteral("otroCampo"));
        l->addWidget(otro);
        l->addStretch(1);
        // Lets the layout and show events settle before typing.
        QCoreApplication::processEvents();
        // Logging starts here, so only the searches this test types are counted.
        RegistroBusquedas busquedas;

        // One character searches nothing: no wait even starts.
        Espera::modoManual(true);
        teclear(f, QStringLiteral("m"));
        QCOMPARE(Espera::vencerPendientes(), 0);
        QVERIFY(busquedas.consultas().isEmpty());
        QVERIFY(!f->panel());
        // Two blanks and one letter: still one character.
        f->campo()->lineEdit()->clear();
        // "  m" counts as one character, which means the text is trimmed before its length is
        // checked.
        teclear(f, QStringLiteral("  m"));
        QCOMPARE(Espera::vencerPendientes(), 0);
        QVERIFY(busquedas.consultas().isEmpty());

        // "med" typed key by key: one search, after the wait.
        f->campo()->lineEdit()->clear();
        teclear(f, QStringLiteral("med"));
        QCOMPARE(Espera::vencerPendientes(), 1);
        // Manual mode is switched off before waiting on the network, so later searches run on real
        // timers.
        Espera::modoManual(false);
        QTRY_VERIFY(f->panel() && !f->buscando());
        // The three keys produce exactly one query, for all three letters.
        QCOMPARE(busquedas.consultas(), QStringList{QStringLiteral("limite=30&q=med")});
        QVERIFY(f->panel()->itemCount() > 0);
        QVERIFY(f->panel()->findChild<QWidget *>(QStringLiteral("municipio_05001")));
        captura(&*v.w, QStringLiteral("municipio_busqueda.png"));

        QWidget *fila = f->panel()->findChild<QWidget *>(QStringLiteral("municipio_05001"));
        f->panel()->scrollArea()->ensureWidgetVisible(fila);
        QTest::mouseClick(fila->findChild<OrvanePressable *>(), Qt::LeftButton);
        QTRY_VERIFY(!f->panel());
        // The field shows "Municipio (Departamento)", built from the entry's municipio and
        // departamento.
        QCOMPARE(f->text(), QStringLiteral("Medellín (Antioquia)"));
        QCOMPARE(elegidos.size(), 1);
        // The callback receives the whole entry with its three keys, unchanged.
        QCOMPARE(elegidos.first(), (QJsonObject{{QStringLiteral("codigo"), QStringLiteral("05001")},
                                                {QStringLiteral("municipio"), QStringLiteral("Medellín")},
                                                {QStringLiteral("departamento"), QStringLiteral("Antioquia")}}));
        // After a choice the line edit no longer has focus.
        QVERIFY(!f->campo()->lineEdit()->hasFocus());

        // Editing after a choice changes nothing for the owner; a search with no match says so.
        f->campo()->lineEdit()->clear();
        // "zzqx" matches nothing. The panel stays open in its empty state with its own text, and
        // the callback count stays at 1.
        teclear(f, QStringLiteral("zzqx"));
        QTRY_VERIFY(f->panel() && !f->buscando());
        QVERIFY(f->panel()->muestraVacio());
        QCOMPARE(f->panel()->emptyText(), QStringLiteral("Sin municipios con ese nombre"));
        QCOMPARE(elegidos.size(), 1);
        // Back to one letter closes the panel.
        QTest::keyClick(f->campo()->lineEdit(), Qt::Key_Backspace);
        QTest::keyClick(f->campo()->lineEdit(), Qt::Key_Backspace);
        QTest::keyClick(f->campo()->lineEdit(), Qt::Key_Backspace);
        QTRY_VERIFY(!f->panel());

        // Focus elsewhere closes the panel without choosing.
        teclear(f, QStringLiteral("ali"));
        QTRY_VERIFY(f->panel() && !f->buscando());
        // The click and setFocus together move the focus to the other field. Losing focus must
        // close the panel, and the callback count stays at 1.
        QTest::mouseClick(otro, Qt::LeftButton);
        otro->setFocus();
        QTRY_VERIFY(!f->panel());
        QCOMPARE(elegidos.size(), 1);
    }

    // The rate reads es-CO: the decimal comma (or a typed dot), nothing else.
    void leerTarifa_data()
    {
        // The rows accept a comma or a dot as the decimal mark and spaces around a whole number.
        // They reject doubled or trailing commas, words, and empty text.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("valor");   // -1: not a number
        QTest::newRow("coma decimal") << "13,8" << 13.8;
        QTest::newRow("punto como decimal") << "9.66" << 9.66;
        QTest::newRow("entero") << " 7 " << 7.0;
        QTest::newRow("dos comas") << "7,,5" << -1.0;
        QTest::newRow("coma al final") << "7," << -1.0;
        QTest::newRow("letras") << "siete" << -1.0;
        QTest::newRow("vacía") << "" << -1.0;
    }
    void leerTarifa()
    {
        QFETCH(QString, texto);
        QFETCH(double, valor);
        // leerTarifa is static, so parsing is checked without an editor.
        const std::optional<double> v = TarifaIcaEditor::leerTarifa(texto);
        // The sentinel -1 in the data stands for "no number", since a valid rate here is never
        // negative.
        if (valor < 0)
            QVERIFY(!v);
        else
            QCOMPARE(v, std::optional<double>(valor));
    }

    // A missing municipality is reported even when the other fields are valid. Code and name are
    // checked after trimming. A lone comma and empty text are not numbers. The allowed range is 2
    // to 13,8: 1,5, 13,81 and 966 are out, and rechazoEInactiva shows 13,8 itself is in.
    void tarifaInvalida_data()
    {
        QTest::addColumn<bool>("conMunicipio");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("tarifa");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("sin municipio") << false << "4321" << "Obras" << "7" << "Busca y elige un municipio";
        QTest::newRow("codigo en blanco") << true << "  " << "Obras" << "7" << "Completa el código y el nombre de la actividad";
        QTest::newRow("nombre en blanco") << true << "4321" << " " << "7" << "Completa el código y el nombre de la actividad";
        QTest::newRow("solo la coma") << true << "4321" << "Obras" << "," << "La tarifa por mil debe ser un número";
        QTest::newRow("vacia") << true << "4321" << "Obras" << "" << "La tarifa por mil debe ser un número";
        QTest::newRow("bajo 2 por mil") << true << "4321" << "Obras" << "1,5" << "La tarifa por mil debe estar entre 2 y 13,8";
        QTest::newRow("sobre 13,8 por mil") << true << "4321" << "Obras" << "13,81" << "La tarifa por mil debe estar entre 2 y 13,8";
        QTest::newRow("en porcentaje") << true << "4321" << "Obras" << "966" << "La tarifa por mil debe estar entre 2 y 13,8";
    }

    // The editor's checks stop the save before any request.
    void tarifaInvalida()
    {
        QFETCH(bool, conMunicipio);
        QFETCH(QString, codigo);
        QFETCH(QString, nombre);
        QFETCH(QString, tarifa);
        QFETCH(QString, mensaje);
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        Ventana v(n);
        TarifasIcaModal::show(v.w.get(), n.idNegocio);
        // Waits for the first list load to end before pressing "nuevaTarifa".
        QTRY_VERIFY(v.cuerpo<TarifasIcaBody>() && !v.cuerpo<TarifasIcaBody>()->cargando());
        pulsar(v.cuerpo<TarifasIcaBody>()->findChild<AppButton *>(QStringLiteral("nuevaTarifa")));
        QTRY_VERIFY(v.cuerpo<TarifaIcaEditor>());
        TarifaIcaEditor *e = v.cuerpo<TarifaIcaEditor>();
        // The municipality is chosen only in rows that need it; the "cali" search must list code
        // 76001.
        if (conMunicipio)
            elegirMunicipio(e->campoMunicipio(), QStringLiteral("cali"), QStringLiteral("76001"));
        escribir(e, QStringLiteral("codigoActividad"), codigo);
        escribir(e, QStringLiteral("nombreActividad"), nombre);
        escribir(e, QStringLiteral("tarifaPorMil"), tarifa);
        // The log starts after the municipality search and the typing. Any request it records
        // would come from pressing save.
        RegistroBusquedas peticiones;
        pulsar(e->findChild<AppButton *>(QStringLiteral("guardarTarifa")));
        // The rule's message appears in the editor's visible label, and the editor stays open.
        QTRY_COMPARE(e->mensaje(), mensaje);
        QVERIFY(visible<QLabel>(e, QStringLiteral("mensajeTarifa")));
        QVERIFY(v.cuerpo<TarifaIcaEditor>() == e);
        // Nothing but searches went out, so the check stopped the save before any request.
        QVERIFY(peticiones.otras().isEmpty());
    }

    // Create, edit and delete a tariff through the dialog; the server holds each change.
    void crearEditarEliminar()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        Ventana v(n);
        TarifasIcaModal::show(v.w.get(), n.idNegocio);
        QTRY_VERIFY(v.cuerpo<TarifasIcaBody>() && !v.cuerpo<TarifasIcaBody>()->cargando());
        QCOMPARE(v.modal()->titulo(), QStringLiteral("Tarifas de ICA"));
        TarifasIcaBody *b = v.cuerpo<TarifasIcaBody>();
        QVERIFY(visible<QLabel>(b, QStringLiteral("sinTarifas")));
        // A new business starts with no tariffs, so the list shows its empty text.
        QCOMPARE(visible<QLabel>(b, QStringLiteral("sinTarifas"))->text(), QStringLiteral("Este negocio aún no tiene tarifas de ICA registradas."));

        // New tariff: the municipality by search, the rate field drops letters.
        RegistroBusquedas peticiones;
        pulsar(b->findChild<AppButton *>(QStringLiteral("nuevaTarifa")));
        QTRY_VERIFY(v.cuerpo<TarifaIcaEditor>());
        QCOMPARE(v.modal()->titulo(), QStringLiteral("Nueva tarifa de ICA"));
        TarifaIcaEditor *e = v.cuerpo<TarifaIcaEditor>();
        QCOMPARE(e->campoMunicipio()->text(), QString());
        elegirMunicipio(e->campoMunicipio(), QStringLiteral("medel"), QStringLiteral("05001"));
        // municipio() keeps the numeric id, so code "05001" becomes 5001.
        QCOMPARE(e->municipio(), std::optional<qint64>(5001));
        escribir(e, QStringLiteral("codigoActividad"), QStringLiteral(" 4321 "));
        escribir(e, QStringLiteral("nombreActividad"), QStringLiteral("Instalaciones eléctricas "));
        escribir(e, QStringLiteral("tarifaPorMil"), QStringLiteral("7a"));
        // Letters typed into the rate field are dropped as they are typed: "7a" ends as "7".
        QCOMPARE(e->findChild<AppTextField *>(QStringLiteral("tarifaPorMil"))->text(), QStringLiteral("7"));
        const QJsonObject cuerpo = e->cuerpo();
        // Code and name are trimmed, the rate is the number 7.0, and a new tariff's body carries
        // id_negocio.
        QCOMPARE(cuerpo, (QJsonObject{{QStringLiteral("municipality_id"), 5001}, {QStringLiteral("codigo_actividad"), QStringLiteral("4321")},
                                      {QStringLiteral("nombre_actividad"), QStringLiteral("Instalaciones eléctricas")},
                                      {QStringLiteral("tarifa_por_mil"), 7.0}, {QStringLiteral("id_negocio"), n.idNegocio}}));
        captura(&*v.w, QStringLiteral("tarifa_ica_editor.png"));
        pulsar(e->findChild<AppButton *>(QStringLiteral("guardarTarifa")));
        QTRY_VERIFY(hayToast(QStringLiteral("Tarifa creada"), OrvaneToast::Variante::success));
        // Waits for both the dialog's return to the list and the server's stored tariff.
        QTRY_VERIFY(v.cuerpo<TarifasIcaBody>() && tarifasEnServidor(n).size() == 1);
        QVERIFY(peticiones.otras().contains(QStringLiteral("POST /api/config/tarifas-ica")));
        const QJsonObject creada = tarifasEnServidor(n).first().toObject();
        // The id comes from the server, so the row can be found by name.
        const qint64 id = creada.value(QStringLiteral("id_tarifa_ica")).toInteger();
        QCOMPARE(creada.value(QStringLiteral("tarifa_por_mil")).toDouble(), 7.0);
        QCOMPARE(creada.value(QStringLiteral("nombre_actividad")).toString(), QStringLiteral("Instalaciones eléctricas"));
        QTRY_VERIFY(filaTarifa(b, id));
        // The detail reads "CIIU code · código DANE code · rate‰" and shows the municipality by
        // code, with the rate in es-CO form.
        QCOMPARE(detalle(filaTarifa(b, id)), QStringLiteral("CIIU 4321 · código DANE 05001 · 7‰"));
        QVERIFY(!visible<QLabel>(b, QStringLiteral("sinTarifas")));
        // A newly created tariff is active, so the inactive tag is hidden.
        QVERIFY(!visible<QLabel>(filaTarifa(b, id), QStringLiteral("etiquetaInactiva")));
        QCOMPARE(accion(b, id, QStringLiteral("editarTarifa"))->toolTip(), QStringLiteral("Editar"));
        captura(&*v.w, QStringLiteral("tarifas_ica_lista.png"));

        // Edit: the municipality stays unless another is chosen; PUT without the business.
        pulsar(accion(b, id, QStringLiteral("editarTarifa")));
        QTRY_VERIFY(v.cuerpo<TarifaIcaEditor>());
        QCOMPARE(v.modal()->titulo(), QStringLiteral("Editar tarifa de ICA"));
        e = v.cuerpo<TarifaIcaEditor>();
        // When editing, the field shows the stored code and an invitation to search. The
        // municipality changes only if a new one is chosen.
        QCOMPARE(e->campoMunicipio()->text(), QStringLiteral("Código DANE 05001 (busca para cambiarlo)"));
        QCOMPARE(e->findChild<AppTextField *>(QStringLiteral("tarifaPorMil"))->text(), QStringLiteral("7"));
        // A typed "." is the decimal comma.
        escribir(e, QStringLiteral("tarifaPorMil"), QStringLiteral("9.66"));
        // A typed "." shows as "9,66".
        QCOMPARE(e->findChild<AppTextField *>(QStringLiteral("tarifaPorMil"))->text(), QStringLiteral("9,66"));
        // An edit's body leaves out id_negocio.
        QVERIFY(!e->cuerpo().contains(QStringLiteral("id_negocio")));
        pulsar(e->findChild<AppButton *>(QStringLiteral("guardarTarifa")));
        QTRY_VERIFY(hayToast(QStringLiteral("Tarifa actualizada"), OrvaneToast::Variante::success));
        QTRY_COMPARE(detalle(filaTarifa(b, id)), QStringLiteral("CIIU 4321 · código DANE 05001 · 9,66‰"));
        const QJsonObject editada = tarifasEnServidor(n).first().toObject();
        QCOMPARE(editada.value(QStringLiteral("tarifa_por_mil")).toDouble(), 9.66);
        // The server still holds municipality 5001, since none was chosen while editing.
        QCOMPARE(editada.value(QStringLiteral("municipality_id")).toInteger(), 5001);
        QVERIFY(peticiones.otras().contains(QStringLiteral("PUT /api/config/tarifas-ica/%1").arg(id)));

        // Delete: "Cancelar" keeps it, "Eliminar" removes it.
        pulsar(accion(b, id, QStringLiteral("eliminarTarifa")));
        QTRY_VERIFY(v.modal() && v.modal()->titulo() == QStringLiteral("Eliminar tarifa de ICA"));
        captura(&*v.w, QStringLiteral("tarifa_ica_eliminar.png"));
        pulsar(v.modal()->findChild<AppButton *>(QStringLiteral("cancelarEliminarTarifa")));
        QTRY_VERIFY(v.cuerpo<TarifasIcaBody>());
        // After Cancel the list is back; the 50 ms wait gives any request time to arrive before
        // the server count is checked.
        QTest::qWait(50);
        QCOMPARE(tarifasEnServidor(n).size(), 1);
        pulsar(accion(b, id, QStringLiteral("eliminarTarifa")));
        QTRY_VERIFY(v.modal() && v.modal()->titulo() == QStringLiteral("Eliminar tarifa de ICA"));
        pulsar(v.modal()->findChild<AppButton *>(QStringLiteral("confirmarEliminarTarifa")));
        QTRY_VERIFY(hayToast(QStringLiteral("Tarifa eliminada"), OrvaneToast::Variante::success));
        // With the only tariff gone, the list shows its empty text again.
        QTRY_VERIFY(visible<QLabel>(b, QStringLiteral("sinTarifas")));
        QVERIFY(tarifasEnServidor(n).isEmpty());
    }

    // The server's refusal stays in the editor; an inactive tariff is shown dimmed and tagged.
    void rechazoEInactiva()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        // Seeds one tariff straight through the API: code 4711 in municipality 76001 at 4.14 per
        // mil.
        const RespuestaHttp r = http_->post(QStringLiteral("/api/config/tarifas-ica"),
                                            {{QStringLiteral("municipality_id"), 76001}, {QStringLiteral("codigo_actividad"), QStringLiteral("4711")},
                                             {QStringLiteral("nombre_actividad"), QStringLiteral("Comercio al por menor")},
                                             {QStringLiteral("tarifa_por_mil"), 4.14}, {QStringLiteral("id_negocio"), n.idNegocio}},
                                            n.access);
        QCOMPARE(r.status, 201);
        // The created id sits inside the "tarifa_ica" object of the answer.
        const qint64 id = r.json.value(QStringLiteral("tarifa_ica")).toObject().value(QStringLiteral("id_tarifa_ica")).toInteger();
        // The PUT sends every field again, with "activa" false, to make the tariff inactive.
        QCOMPARE(http_->put(QStringLiteral("/api/config/tarifas-ica/%1").arg(id),
                            {{QStringLiteral("municipality_id"), 76001}, {QStringLiteral("codigo_actividad"), QStringLiteral("4711")},
                             {QStringLiteral("nombre_actividad"), QStringLiteral("Comercio al por menor")},
                             {QStringLiteral("tarifa_por_mil"), 4.14}, {QStringLiteral("activa"), false}},
                            n.access)
                     .status,
                 200);
        Ventana v(n);
        TarifasIcaModal::show(v.w.get(), n.idNegocio);
        QTRY_VERIFY(v.cuerpo<TarifasIcaBody>() && !v.cuerpo<TarifasIcaBody>()->cargando());
        TarifasIcaBody *b = v.cuerpo<TarifasIcaBody>();
        // The inactive row is tagged and carries a graphics effect.
        QTRY_VERIFY(filaTarifa(b, id));
        QVERIFY(visible<QLabel>(filaTarifa(b, id), QStringLiteral("etiquetaInactiva")));
        QVERIFY(filaTarifa(b, id)->graphicsEffect());
        QCOMPARE(detalle(filaTarifa(b, id)), QStringLiteral("CIIU 4711 · código DANE 76001 · 4,14‰"));

        pulsar(b->findChild<AppButton *>(QStringLiteral("nuevaTarifa")));
        QTRY_VERIFY(v.cuerpo<TarifaIcaEditor>());
        TarifaIcaEditor *e = v.cuerpo<TarifaIcaEditor>();
        // Same municipality and activity code as the seeded tariff, so the server must refuse it
        // as a duplicate.
        elegirMunicipio(e->campoMunicipio(), QStringLiteral("cali"), QStringLiteral("76001"));
        escribir(e, QStringLiteral("codigoActividad"), QStringLiteral("4711"));
        escribir(e, QStringLiteral("nombreActividad"), QStringLiteral("Otra vez"));
        // A rate outside the law's range is refused before sending.
        escribir(e, QStringLiteral("tarifaPorMil"), QStringLiteral("20"));
        // Logging starts after the typing, so otras() shows that the refused save sent nothing.
        RegistroBusquedas peticiones;
        pulsar(e->findChild<AppButton *>(QStringLiteral("guardarTarifa")));
        QTRY_COMPARE(e->mensaje(), QStringLiteral("La tarifa por mil debe estar entre 2 y 13,8"));
        QVERIFY(peticiones.otras().isEmpty());
        // 13,8 passes the local check, since the upper bound is included. The request goes out and
        // the server's duplicate refusal must appear in the editor.
        escribir(e, QStringLiteral("tarifaPorMil"), QStringLiteral("13,8"));
        pulsar(e->findChild<AppButton *>(QStringLiteral("guardarTarifa")));
        QTRY_COMPARE(e->mensaje(), QStringLiteral("Ya existe una tarifa para ese municipio y actividad"));
        // After the refusal the editor is no longer saving. It stays open and keeps what was
        // typed.
        QVERIFY(!e->guardando());
        QCOMPARE(v.cuerpo<TarifaIcaEditor>(), e);
        QCOMPARE(e->findChild<AppTextField *>(QStringLiteral("nombreActividad"))->text(), QStringLiteral("Otra vez"));
        captura(&*v.w, QStringLiteral("tarifa_ica_rechazo.png"));
        // Another activity with the highest rate is created.
        escribir(e, QStringLiteral("codigoActividad"), QStringLiteral("4712"));
        pulsar(e->findChild<AppButton *>(QStringLiteral("guardarTarifa")));
        QTRY_VERIFY(hayToast(QStringLiteral("Tarifa creada"), OrvaneToast::Variante::success));
        QTRY_COMPARE(tarifasEnServidor(n).size(), 2);
        QCOMPARE(tarifasEnServidor(n).at(1).toObject().value(QStringLiteral("tarifa_por_mil")).toDouble(), 13.8);
    }
};

// Builds the application object and runs the private slots in declaration order, each _data slot
// feeding the test of the same name.
QTEST_MAIN(TstTarifasIca)
#include "tst_tarifas_ica.moc"
