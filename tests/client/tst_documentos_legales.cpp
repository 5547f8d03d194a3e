// Legal documents: the line rules of the small markdown renderer, and the dialog that fetches
// a document without a session (loading, the document, a failure with "Reintentar").
#include "apoyo_pantallas.h"
#include "servidor_simulado.h"

#include "services/documento_service.h"
#include "services/token_service.h"
#include "utils/constantes.h"
#include "widgets/shared/app_button.h"
#include "widgets/dialogos/documento_legal_modal.h"

#include <QLabel>

// Lets QTest::addColumn and QFETCH carry a list of blocks as a column of the data-driven rows in
// lineas_data.
Q_DECLARE_METATYPE(QList<BloqueMarkdown>)

namespace {
using T = TipoBloqueMarkdown;
// Builds an expected block of the given kind from its runs; gap blocks are built with no runs, so
// the list defaults to empty.
BloqueMarkdown b(T tipo, QList<TramoMarkdown> tramos = {})
{
    return BloqueMarkdown{tipo, std::move(tramos)};
}
// A plain (not bold) run: the second field is the bold flag that describir reads as negrita.
TramoMarkdown p(const QString &t)
{
    return {t, false};
}
// A bold run with the same layout as p, flag set.
TramoMarkdown n(const QString &t)
{
    return {t, true};
}

// Flattens blocks into one string so QCOMPARE shows both sides readably on a mismatch, without
// needing equality on the block types. Each block is its kind name followed by its runs, bold as
// [*text*] and plain as [text]. For example, the notice row gives "notice[*Importante:*][ lee
// esto]", and blocks are joined by spaces.
QString describir(const QList<BloqueMarkdown> &bloques)
{
    // Indexed by the block kind's integer value, so this order has to follow TipoBloqueMarkdown's
    // declaration order.
    static const QStringList nombres{"gap", "h1", "h2", "h3", "notice", "bullet", "para"};
    QStringList out;
    for (const BloqueMarkdown &x : bloques) {
        QString s = nombres.at(int(x.tipo));
        for (const TramoMarkdown &t : x.tramos)
            s += t.negrita ? QStringLiteral("[*%1*]").arg(t.texto) : QStringLiteral("[%1]").arg(t.texto);
        out << s;
    }
    return out.join(QLatin1Char(' '));
}
}

class TstDocumentosLegales : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Runs once before every test: client environment under the name "documentos", then the
        // screen setup.
        prepararEntornoCliente(QStringLiteral("documentos"));
        prepararPantallas();
    }

    void lineas_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QList<BloqueMarkdown>>("esperado");
        QTest::newRow("heading 1") << "# Términos" << QList<BloqueMarkdown>{b(T::titulo1, {p("Términos")})};
        QTest::newRow("heading 2") << "## 1. Objeto" << QList<BloqueMarkdown>{b(T::titulo2, {p("1. Objeto")})};
        QTest::newRow("heading 3") << "### Alcance" << QList<BloqueMarkdown>{b(T::titulo3, {p("Alcance")})};
        // A heading needs a space after its hashes, and only one to three hashes count; anything
        // else stays a paragraph with its text untouched.
        QTest::newRow("hash glued to a letter") << "#Titulo" << QList<BloqueMarkdown>{b(T::parrafo, {p("#Titulo")})};
        QTest::newRow("four hashes") << "#### Cuatro" << QList<BloqueMarkdown>{b(T::parrafo, {p("#### Cuatro")})};
        // Bold markers inside a heading are not split into runs; the heading keeps them as literal
        // text.
        QTest::newRow("bold inside a heading stays") << "## **Nota** final"
                                                     << QList<BloqueMarkdown>{b(T::titulo2, {p("**Nota** final")})};
        QTest::newRow("notice with bold") << "> **Importante:** lee esto"
                                          << QList<BloqueMarkdown>{b(T::aviso, {n("Importante:"), p(" lee esto")})};
        QTest::newRow("bullet") << "- Un punto" << QList<BloqueMarkdown>{b(T::vineta, {p("Un punto")})};
        // Only "- " at the very start of the line makes a bullet; indentation or another marker
        // leaves the whole line as a paragraph.
        QTest::newRow("indented bullet is a paragraph") << "  - Un punto" << QList<BloqueMarkdown>{b(T::parrafo, {p("  - Un punto")})};
        QTest::newRow("asterisk bullet is a paragraph") << "* Uno" << QList<BloqueMarkdown>{b(T::parrafo, {p("* Uno")})};
        QTest::newRow("numbered list is a paragraph") << "1. Uno" << QList<BloqueMarkdown>{b(T::parrafo, {p("1. Uno")})};
        QTest::newRow("bold word first") << "**Datos** personales"
                                         << QList<BloqueMarkdown>{b(T::parrafo, {n("Datos"), p(" personales")})};
        QTest::newRow("two bold runs") << "a **b** c **d**"
                                       << QList<BloqueMarkdown>{b(T::parrafo, {p("a "), n("b"), p(" c "), n("d")})};
        QTest::newRow("unpaired asterisks") << "precio **total" << QList<BloqueMarkdown>{b(T::parrafo, {p("precio **total")})};
        QTest::newRow("four asterisks stay") << "a **** b" << QList<BloqueMarkdown>{b(T::parrafo, {p("a **** b")})};
        QTest::newRow("trailing blanks go") << "Texto   \t" << QList<BloqueMarkdown>{b(T::parrafo, {p("Texto")})};
        QTest::newRow("blank line is a gap") << "   " << QList<BloqueMarkdown>{b(T::espacio)};
        // Every empty line becomes its own gap: "a\n\n\nb" has two empty lines between a and b, so
        // two gaps.
        QTest::newRow("two empty lines, two gaps")
            << "a\n\n\nb" << QList<BloqueMarkdown>{b(T::parrafo, {p("a")}), b(T::espacio), b(T::espacio), b(T::parrafo, {p("b")})};
        // The \r of Windows line ends is dropped, so these lines parse exactly like their \n
        // versions and the empty one is still a gap.
        QTest::newRow("windows line ends") << "# T\r\n- x\r\n\r\ny"
                                           << QList<BloqueMarkdown>{b(T::titulo1, {p("T")}), b(T::vineta, {p("x")}),
                                                                    b(T::espacio), b(T::parrafo, {p("y")})};
        QTest::newRow("marker without its space") << "-x" << QList<BloqueMarkdown>{b(T::parrafo, {p("-x")})};
    }

    void lineas()
    {
        QFETCH(QString, texto);
        QFETCH(QList<BloqueMarkdown>, esperado);
        // Both sides go through describir, so the comparison is on kinds, run texts and bold flags
        // only.
        QCOMPARE(describir(markdown_legal::analizar(texto)), describir(esperado));
    }

    void titulos_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("terminos") << "terminos" << "Términos y Condiciones";
        QTest::newRow("privacidad") << "privacidad" << "Política de Privacidad";
        QTest::newRow("encargo") << "encargo" << "Acuerdo de Tratamiento de Datos";
        QTest::newRow("aviso") << "aviso" << "Aviso de Privacidad";
        QTest::newRow("cookies") << "cookies" << "Política de Cookies";
        // Any slug not in the known set falls back to the generic title.
        QTest::newRow("other") << "otro" << "Documento legal";
    }

    void titulos()
    {
        QFETCH(QString, slug);
        QFETCH(QString, titulo);
        QCOMPARE(tituloDocumentoLegal(slug), titulo);
    }

    void dialogoSinTokenYReintento()
    {
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        bool disponible = false;
        srv.responder([&](const PeticionSimulada &pet) {
            // The lambda captures disponible by reference and reads it on each request, so
            // flipping it later changes the next answer; until then every path gets a 404.
            if (!disponible)
                return ServidorSimulado::json(404, "{\"error\":\"Documento no encontrado\"}");
            if (pet.ruta == "/api/documentos/sinversion")
                return ServidorSimulado::json(200, "{\"contenido\":\"Solo texto\"}");
            // Any path other than sinversion gets version 3 and markdown with a heading, a blank
            // line, a bold bullet and a notice.
            return ServidorSimulado::json(200, "{\"version\":\"3\",\"contenido\":\"# Hola\\n\\n- **uno**\\n> aviso\"}");
        });
        // A session is held: the fetch still goes without it.
        TokenService::saveSuperToken(QStringLiteral("secreto"));
        VentanaPrueba v;
        DocumentoLegalModal::mostrar(&v.ventana, QStringLiteral("nuevo"));
        QTRY_VERIFY(AppModal::superior(&v.ventana));
        AppModal *m = AppModal::superior(&v.ventana);
        // The slug "nuevo" is not a known one, so the modal shows the generic title checked in
        // titulos.
        QCOMPARE(m->titulo(), QStringLiteral("Documento legal"));
        auto *cuerpo = qobject_cast<DocumentoLegalCuerpo *>(m->cuerpo());
        // The fetch is asynchronous; QTRY polls until the body reaches its error state.
        QTRY_COMPARE(int(cuerpo->estado()), int(DocumentoLegalCuerpo::Estado::error));
        QVERIFY(cuerpo->findChildren<QLabel *>().size() > 0);
        bool texto = false;
        // Passes only if some label is both visible and shows the failure text.
        for (QLabel *l : cuerpo->findChildren<QLabel *>())
            texto = texto || (l->isVisible() && l->text() == QStringLiteral("No se pudo cargar el documento"));
        QVERIFY(texto);
        captura(&v.ventana, QStringLiteral("documento_error.png"));
        const PeticionSimulada primera = srv.peticiones().first();
        QCOMPARE(primera.metodo, QByteArray("GET"));
        QCOMPARE(primera.ruta, QByteArray("/api/documentos/nuevo"));
        // The first request is a GET on the slug's path and carries no authorization header, even
        // with the token saved above.
        QVERIFY(!primera.tiene("authorization"));
        // Nothing is cached: "Reintentar" asks again.
        disponible = true;
        QWidget *reintentar = nullptr;
        // Found by object name; the last visible match is the one clicked.
        for (QWidget *w : cuerpo->findChildren<QWidget *>(QStringLiteral("reintentarDocumento")))
            if (w->isVisible())
                reintentar = w;
        QTest::mouseClick(reintentar, Qt::LeftButton, {}, reintentar->rect().center());
        QTRY_COMPARE(int(cuerpo->estado()), int(DocumentoLegalCuerpo::Estado::listo));
        // Two GETs on the same path show that the retry asked the server again.
        QCOMPARE(srv.contar("GET", "/api/documentos/nuevo"), 2);
        QLabel *version = cuerpo->findChild<QLabel *>(QStringLiteral("versionDocumento"));
        QVERIFY(version);
        // The label text comes from the answer's "version" field, here "3".
        QCOMPARE(version->text(), QStringLiteral("Versión 3"));
        captura(&v.ventana, QStringLiteral("documento_listo.png"));
        m->pulsarCerrar();
        QTRY_VERIFY(!AppModal::superior(&v.ventana));

        // An answer without a version shows no version line.
        DocumentoLegalModal::mostrar(&v.ventana, QStringLiteral("sinversion"));
        QTRY_VERIFY(AppModal::superior(&v.ventana));
        cuerpo = qobject_cast<DocumentoLegalCuerpo *>(AppModal::superior(&v.ventana)->cuerpo());
        QTRY_COMPARE(int(cuerpo->estado()), int(DocumentoLegalCuerpo::Estado::listo));
        QVERIFY(!cuerpo->findChild<QLabel *>(QStringLiteral("versionDocumento")));
        // Closes the modal without a button, then drops the saved token.
        AppModal::superior(&v.ventana)->cerrarCon({});
        TokenService::clearSuperToken();
    }

    void servicio_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<bool>("hay");
        // Only a 200 whose body is a JSON object yields a value; an array, a non-JSON body or an
        // error status gives an empty result.
        QTest::newRow("200 object") << 200 << QByteArray("{\"contenido\":\"x\"}") << true;
        QTest::newRow("200 list") << 200 << QByteArray("[1]") << false;
        QTest::newRow("200 not json") << 200 << QByteArray("hola") << false;
        QTest::newRow("500") << 500 << QByteArray("{\"contenido\":\"x\"}") << false;
    }

    void servicio()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(bool, hay);
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        // Every request, whatever its path, gets this row's status and body.
        srv.responder([&](const PeticionSimulada &) { return ServidorSimulado::json(status, cuerpo); });
        QCOMPARE(esperar(DocumentoService::fetchDocumento(QStringLiteral("terminos"))).has_value(), hay);
    }
};

QTEST_MAIN(TstDocumentosLegales)
#include "tst_documentos_legales.moc"
