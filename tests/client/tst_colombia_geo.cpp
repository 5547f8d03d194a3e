/*
 * Checks the lookup tables of Colombian departments and their municipalities: the department
 * list's size, the sum of municipalities over every department, the order the lists keep, and the
 * exact municipalities returned for chosen departments, including empty results for unknown or
 * null names.
 */
#include "utils/colombia_geo.h"

#include <QtTest>

class PruebaColombiaGeo : public QObject {
    Q_OBJECT
private slots:
    void tabla()
    {
        const QStringList &dep = colombia_geo::nombresDepartamentos();
        QCOMPARE(dep.size(), 33);
        int total = 0;
        for (const QString &d : dep)
            total += colombia_geo::municipiosDe(d).size();
        QCOMPARE(total, 1123);
        // This pair puts Cundinamarca before Córdoba, the reverse of a locale-aware alphabetical
        // sort where 'ó' compares as 'o'; Turbo before Támesis below checks the same ordering
        // inside one department.
        QVERIFY(dep.indexOf(QStringLiteral("Cundinamarca")) < dep.indexOf(QStringLiteral("Córdoba")));
        const QStringList antioquia = colombia_geo::municipiosDe(QStringLiteral("Antioquia"));
        QCOMPARE(antioquia.size(), 125);
        QVERIFY(antioquia.indexOf(QStringLiteral("Turbo")) < antioquia.indexOf(QStringLiteral("Támesis")));
    }

    void municipios_data()
    {
        QTest::addColumn<QString>("departamento");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("capital") << QStringLiteral("Bogotá D.C.") << QStringList{QStringLiteral("Bogotá D.C.")};
        QTest::newRow("islands") << QStringLiteral("San Andrés y Providencia")
                                 << QStringList{QStringLiteral("Providencia"), QStringLiteral("San Andrés")};
        QTest::newRow("vichada") << QStringLiteral("Vichada")
                                 << QStringList{QStringLiteral("Cumaribo"), QStringLiteral("La Primavera"),
                                                QStringLiteral("Puerto Carreño"), QStringLiteral("Santa Rosalía")};
        // Neither an unknown name nor a null QString fails; both give an empty list.
        QTest::newRow("unknown") << QStringLiteral("Atlantis") << QStringList{};
        QTest::newRow("none") << QString() << QStringList{};
    }

    void municipios()
    {
        QFETCH(QString, departamento);
        QFETCH(QStringList, esperado);
        QCOMPARE(colombia_geo::municipiosDe(departamento), esperado);
    }
};

QTEST_GUILESS_MAIN(PruebaColombiaGeo)
#include "tst_colombia_geo.moc"
