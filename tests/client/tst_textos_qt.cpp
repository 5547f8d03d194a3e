// Qt's own dialogs speak Spanish: the print, file and colour dialogs show their buttons with Qt's
// Spanish catalogue installed as the program installs it at start.
#include "utils/textos_qt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>

#include <memory>

// Each data row builds one Qt dialog, shows it and reads its visible button texts. The row passes
// when all the Spanish words are there and none of the English ones are. The Spanish default
// locale and Qt's catalogue are set once in initTestCase, before any row builds a dialog.
class TstTextosQt : public QObject {
    Q_OBJECT

    // The texts of the visible buttons of `d`, without their mnemonic marks.
    static QStringList botones(QWidget *d)
    {
        QStringList r;
        // Only visible buttons with text count, so the check is on what the user sees. All '&'
        // marks are removed, so "&Guardar" compares equal to "Guardar".
        for (QAbstractButton *b : d->findChildren<QAbstractButton *>())
            if (b->isVisible() && !b->text().isEmpty())
                r << b->text().remove(QLatin1Char('&'));
        return r;
    }

private slots:
    void initTestCase()
    {
        // Set first, so every widget built afterwards starts from the es-CO default locale.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Colombia));
        // A failure here in initTestCase makes Qt Test skip every row, since no dialog check means
        // anything without the catalogue.
        QVERIFY2(textos_qt::instalar(), "Qt's Spanish catalogue (qtbase_es) is missing: the setup installs qt6-translations-l10n");
    }

    void dialogos_data()
    {
        QTest::addColumn<QString>("dialogo");
        QTest::addColumn<QStringList>("espanol");
        QTest::addColumn<QStringList>("ingles");
        QTest::newRow("imprimir") << QStringLiteral("imprimir") << QStringList{QStringLiteral("Imprimir"), QStringLiteral("Cancelar")}
                                  << QStringList{QStringLiteral("Print"), QStringLiteral("Cancel")};
        QTest::newRow("archivo") << QStringLiteral("archivo") << QStringList{QStringLiteral("Guardar"), QStringLiteral("Cancelar")}
                                 << QStringList{QStringLiteral("Save"), QStringLiteral("Cancel")};
        QTest::newRow("color") << QStringLiteral("color") << QStringList{QStringLiteral("Aceptar"), QStringLiteral("Cancelar")}
                               << QStringList{QStringLiteral("OK"), QStringLiteral("Cancel")};
    }
    void dialogos()
    {
        QFETCH(QString, dialogo);
        QFETCH(QStringList, espanol);
        QFETCH(QStringList, ingles);
        // Declared before `d`, so it is destroyed after the print dialog that was given its
        // address.
        QPrinter impresora;
        std::unique_ptr<QDialog> d;
        if (dialogo == QLatin1String("imprimir")) {
            d = std::make_unique<QPrintDialog>(&impresora);
        } else if (dialogo == QLatin1String("archivo")) {
            auto *f = new QFileDialog(nullptr, QStringLiteral("Guardar PDF"));
            // Keeps a Qt-built dialog, whose buttons findChildren can reach and whose texts come
            // from Qt's catalogue.
            f->setOption(QFileDialog::DontUseNativeDialog);
            // Save mode makes the accept button read Save/Guardar, which is what the "archivo" row
            // expects.
            f->setAcceptMode(QFileDialog::AcceptSave);
            d.reset(f);
        } else {
            auto *c = new QColorDialog;
            c->setOption(QColorDialog::DontUseNativeDialog);
            d.reset(c);
        }
        d->show();
        // Waits until the window is really exposed, so the button set read next matches what is
        // shown.
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        const QStringList textos = botones(d.get());
        for (const QString &e : espanol)
            QVERIFY2(textos.contains(e), qPrintable(QStringLiteral("no '%1' among %2").arg(e, textos.join(QStringLiteral(", ")))));
        for (const QString &i : ingles)
            QVERIFY2(!textos.contains(i), qPrintable(QStringLiteral("'%1' in English among %2").arg(i, textos.join(QStringLiteral(", ")))));
        d->reject();
    }
};

QTEST_MAIN(TstTextosQt)
#include "tst_textos_qt.moc"
