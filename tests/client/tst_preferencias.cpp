// The four preferences: defaults, reading what the store holds, and writing at once.
#include "apoyo_cliente.h"

#include "providers/ambito_raiz.h"
#include "providers/preferencias_provider.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

class TstPreferencias : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { prepararEntornoCliente(QStringLiteral("preferencias")); }
    // Every test starts from an empty store; AmbitoRaiz reads the store when it is constructed.
    void init() { QSettings().clear(); }

    // Empty store: scale 1.0, not compact, no folder as nullopt rather than an empty string, and
    // theme Sistema.
    void almacenVacioDaLosValoresPorDefecto()
    {
        AmbitoRaiz ambito;
        const PreferenciasState &p = ambito.preferencias().state();
        QCOMPARE(p.escalaFuente, 1.0);
        QCOMPARE(p.tablasCompactas, false);
        QCOMPARE(p.carpetaDescargas, std::optional<QString>());
        QCOMPARE(int(p.temaModo), int(TemaModo::Sistema));
    }

    void lectura_data()
    {
        QTest::addColumn<QVariantMap>("guardado");
        QTest::addColumn<double>("escala");
        QTest::addColumn<bool>("compactas");
        QTest::addColumn<QString>("carpeta");
        QTest::addColumn<int>("tema");
        const int sis = int(TemaModo::Sistema);
        // Only the exact lowercase texts "dark" and "light" choose a theme; "Dark" or any other
        // text falls back to Sistema.
        QTest::newRow("all set") << QVariantMap{{"pref_escala_fuente", 1.15}, {"pref_tablas_compactas", true},
                                                {"pref_carpeta_descargas", "/tmp/reportes"}, {"pref_tema_modo", "dark"}}
                                 << 1.15 << true << "/tmp/reportes" << int(TemaModo::Oscuro);
        QTest::newRow("light") << QVariantMap{{"pref_tema_modo", "light"}} << 1.0 << false << QString() << int(TemaModo::Claro);
        QTest::newRow("Dark capitalised is system") << QVariantMap{{"pref_tema_modo", "Dark"}} << 1.0 << false << QString() << sis;
        QTest::newRow("other text is system") << QVariantMap{{"pref_tema_modo", "azul"}} << 1.0 << false << QString() << sis;
        // A non-numeric scale discards the whole load: the stored compact flag and "dark" theme
        // are ignored and every value is the default.
        QTest::newRow("text scale makes the load fail") << QVariantMap{{"pref_escala_fuente", "grande"}, {"pref_tablas_compactas", true},
                                                                       {"pref_tema_modo", "dark"}}
                                                        << 1.0 << false << QString() << sis;
        // The scale is not clamped: 2.5 is read back as 2.5.
        QTest::newRow("scale kept as stored") << QVariantMap{{"pref_escala_fuente", 2.5}} << 2.5 << false << QString() << sis;
    }

    void lectura()
    {
        QFETCH(QVariantMap, guardado);
        QFETCH(double, escala);
        QFETCH(bool, compactas);
        QFETCH(QString, carpeta);
        QFETCH(int, tema);
        {
            QSettings s;
            for (auto it = guardado.begin(); it != guardado.end(); ++it)
                s.setValue(it.key(), it.value());
        }
        AmbitoRaiz ambito;
        const PreferenciasState &p = ambito.preferencias().state();
        QCOMPARE(p.escalaFuente, escala);
        QCOMPARE(p.tablasCompactas, compactas);
        // A missing folder compares as an empty string through value_or.
        QCOMPARE(p.carpetaDescargas.value_or(QString()), carpeta);
        QCOMPARE(int(p.temaModo), tema);
    }

    void escrituraInmediata()
    {
        AmbitoRaiz ambito;
        PreferenciasNotifier &pref = ambito.preferencias();
        QSignalSpy cambios(&pref, &NotificadorBase::changed);
        pref.setCarpetaDescargas(QStringLiteral("/tmp/mis reportes"));
        {
            QSettings s;
            // The bookmark is written straight to the store, bypassing the notifier, so the next
            // setters can be seen not to touch it.
            s.setValue(PreferenciasNotifier::kCarpetaDescargasBookmark, QStringLiteral("antiguo"));
        }
        pref.setTemaModo(TemaModo::Oscuro);
        pref.setEscalaFuente(1.15);
        pref.setTablasCompactas(true);
        // Each of the four setters emits changed exactly once.
        QCOMPARE(cambios.size(), 4);
        // Changing the theme kept the folder.
        QCOMPARE(pref.state().carpetaDescargas, std::optional<QString>(QStringLiteral("/tmp/mis reportes")));
        {
            QSettings s;
            // The theme is stored as lowercase text: "dark" here, "system" for Sistema.
            QCOMPARE(s.value(PreferenciasNotifier::kTemaModo).toString(), QStringLiteral("dark"));
            QCOMPARE(s.value(PreferenciasNotifier::kEscalaFuente).toDouble(), 1.15);
            QCOMPARE(s.value(PreferenciasNotifier::kCarpetaDescargas).toString(), QStringLiteral("/tmp/mis reportes"));
        }
        pref.setTemaModo(TemaModo::Sistema);
        QCOMPARE(QSettings().value(PreferenciasNotifier::kTemaModo).toString(), QStringLiteral("system"));

        // Setting a folder removes the bookmark key; clearing removes both.
        pref.setCarpetaDescargas(QStringLiteral("/tmp/otra"));
        // Setting a folder removed the "antiguo" bookmark written earlier.
        QVERIFY(!QSettings().contains(PreferenciasNotifier::kCarpetaDescargasBookmark));
        QSettings().setValue(PreferenciasNotifier::kCarpetaDescargasBookmark, QStringLiteral("b"));
        // Clearing with nullopt removes both the folder key and the bookmark key.
        pref.setCarpetaDescargas(std::nullopt);
        QVERIFY(!QSettings().contains(PreferenciasNotifier::kCarpetaDescargas));
        QVERIFY(!QSettings().contains(PreferenciasNotifier::kCarpetaDescargasBookmark));

        // A new run reads what was written.
        AmbitoRaiz otra;
        const PreferenciasState &p = otra.preferencias().state();
        QCOMPARE(p.escalaFuente, 1.15);
        QCOMPARE(p.tablasCompactas, true);
        QCOMPARE(p.carpetaDescargas, std::optional<QString>());
        QCOMPARE(int(p.temaModo), int(TemaModo::Sistema));
    }

    void noSeReiniciaAlCerrarSesion()
    {
        AmbitoRaiz ambito;
        ambito.preferencias().setEscalaFuente(0.9);
        // Resetting session data leaves preferences as they were, so 0.9 survives.
        ambito.reiniciarDatosDeSesion();
        QCOMPARE(ambito.preferencias().state().escalaFuente, 0.9);
    }
};

QTEST_MAIN(TstPreferencias)
#include "tst_preferencias.moc"
