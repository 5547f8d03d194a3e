// Dates and times on screen, with the program's clock in Bogotá: the server's plain local times
// are shown as written; a time that carries a zone is that instant in local time (never five hours
// off, never on UTC's day); a date alone, missing values and texts that are no date; how long ago
// a moment was, by the server's clock.
#include "utils/fechas.h"
#include "utils/reloj.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>

class TstFechas : public QObject {
    Q_OBJECT

private slots:
    void textos_data()
    {
        QTest::addColumn<QJsonValue>("valor");
        QTest::addColumn<QString>("fechaHora");
        QTest::addColumn<QString>("fecha");
        const auto t = [](const char *s) { return QJsonValue(QString::fromLatin1(s)); };
        QTest::newRow("local, as written") << t("2026-12-14T16:55:54") << "14/12/2026 16:55" << "14/12/2026";
        QTest::newRow("local with milliseconds") << t("2026-12-14T16:55:54.250") << "14/12/2026 16:55" << "14/12/2026";
        QTest::newRow("UTC") << t("2026-12-14T21:55:54Z") << "14/12/2026 16:55" << "14/12/2026";
        QTest::newRow("UTC with milliseconds") << t("2026-12-14T21:55:54.250Z") << "14/12/2026 16:55" << "14/12/2026";
        QTest::newRow("Bogotá's own offset") << t("2026-12-14T16:55:54-05:00") << "14/12/2026 16:55" << "14/12/2026";
        QTest::newRow("another offset") << t("2026-12-14T22:55:54+01:00") << "14/12/2026 16:55" << "14/12/2026";
        QTest::newRow("UTC's next day is still today here") << t("2026-12-15T03:30:00Z") << "14/12/2026 22:30" << "14/12/2026";
        QTest::newRow("a date alone") << t("2026-12-14") << "14/12/2026 00:00" << "14/12/2026";
        QTest::newRow("missing") << QJsonValue() << "-" << "-";
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "-" << "-";
        QTest::newRow("not a date") << t("ayer") << "ayer" << "ayer";
        QTest::newRow("impossible date") << t("2026-02-30T10:00:00") << "2026-02-30T10:00:00" << "2026-02-30T10:00:00";
        QTest::newRow("a number") << QJsonValue(5) << "5" << "5";
    }
    void textos()
    {
        QFETCH(QJsonValue, valor);
        QFETCH(QString, fechaHora);
        QFETCH(QString, fecha);
        QCOMPARE(fechas::textoFechaHora(valor), fechaHora);
        QCOMPARE(fechas::textoFecha(valor), fecha);
        QCOMPARE(fechas::leer(valor).has_value(), fechaHora.contains(QLatin1Char('/')));
    }

    // The day of a value, as reports read it: a date alone without consulting the zone, a
    // date-time on its local day, nothing for what is no date.
    void dia_data()
    {
        QTest::addColumn<QJsonValue>("valor");
        QTest::addColumn<QDate>("dia");
        const auto t = [](const char *s) { return QJsonValue(QString::fromLatin1(s)); };
        QTest::newRow("a date alone") << t("2026-12-14") << QDate(2026, 12, 14);
        QTest::newRow("with spaces around") << t(" 2026-12-14 ") << QDate(2026, 12, 14);
        QTest::newRow("leap day") << t("2028-02-29") << QDate(2028, 2, 29);
        QTest::newRow("no leap day") << t("2026-02-29") << QDate();
        QTest::newRow("local date-time") << t("2026-12-14T23:59:59") << QDate(2026, 12, 14);
        QTest::newRow("UTC's next day is still today here") << t("2026-12-15T03:30:00Z") << QDate(2026, 12, 14);
        QTest::newRow("ten letters, no date") << t("14/12/2026") << QDate();
        QTest::newRow("a number") << QJsonValue(20261214) << QDate();
        QTest::newRow("missing") << QJsonValue() << QDate();
    }
    void dia()
    {
        QFETCH(QJsonValue, valor);
        QFETCH(QDate, dia);
        const std::optional<QDate> leido = fechas::leerDia(valor);
        QCOMPARE(leido.has_value(), dia.isValid());
        if (leido)
            QCOMPARE(*leido, dia);
    }

    // The date text is put together by hand: it must read as Qt's own "dd/MM/yyyy" for every day,
    // and fall back to it outside years 1 to 9999.
    void textoDeDia()
    {
        const QString formato = QStringLiteral("dd/MM/yyyy");
        for (QDate d(1999, 1, 1); d <= QDate(2032, 12, 31); d = d.addDays(1))
            QCOMPARE(fechas::textoFecha(d), d.toString(formato));
        for (const QDate &d : {QDate(1, 1, 1), QDate(999, 7, 4), QDate(9999, 12, 31), QDate(10000, 1, 1), QDate(-44, 3, 15), QDate()})
            QCOMPARE(fechas::textoFecha(d), d.toString(formato));
    }

    // Ages by the server's clock: a client whose clock is off by minutes, hours or a day still
    // tells how long ago the server stamped a moment, and never a negative age.
    void hace_data()
    {
        QTest::addColumn<int>("desfase");   // minutes the server's clock is ahead of this one
        QTest::addColumn<int>("edad");      // minutes before the server's now
        QTest::addColumn<QString>("texto");
        QTest::newRow("clocks agree") << 0 << 5 << "hace 5m";
        QTest::newRow("within the first minute") << 0 << 0 << QString::fromUtf8("recién");
        QTest::newRow("a stamp after the server's now") << 0 << -3 << QString::fromUtf8("recién");
        QTest::newRow("this clock 10 min ahead") << -10 << 2 << "hace 2m";
        QTest::newRow("this clock 10 min behind, a stamp just made") << 10 << 0 << QString::fromUtf8("recién");
        QTest::newRow("this clock 3 h behind") << 180 << 90 << "hace 1h 30m";
        QTest::newRow("this clock a day ahead") << -1440 << 61 << "hace 1h 1m";
        QTest::newRow("hours and minutes") << 0 << 125 << "hace 2h 5m";
    }
    void hace()
    {
        QFETCH(int, desfase);
        QFETCH(int, edad);
        QFETCH(QString, texto);
        const QDateTime aqui(QDate(2026, 12, 14), QTime(20, 0, 30));
        const QDateTime servidor = aqui.addSecs(desfase * 60);
        reloj::fijar(aqui);
        reloj::anotarHoraServidor(servidor, aqui);
        const QString sello = servidor.addSecs(-edad * 60).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        const QString leido = fechas::textoHace(QJsonValue(sello));
        reloj::anotarHoraServidor(aqui, aqui);
        reloj::fijar(std::nullopt);
        QCOMPARE(leido, texto);
        QCOMPARE(fechas::textoHace(QJsonValue(QStringLiteral("ayer"))), QString::fromUtf8("—"));
    }

    // The server stamps the business's times in the business's zone: a kitchen line sent two
    // minutes ago is "hace 2m" whatever zone this machine is in (here Bogotá against businesses
    // in UTC and far east), and back on this machine's zone once the session has none.
    void haceEnLaZonaDelNegocio_data()
    {
        QTest::addColumn<QString>("zona");
        QTest::newRow("UTC") << "UTC";
        QTest::newRow("UTC+14") << "Pacific/Kiritimati";
        QTest::newRow("the machine's own") << "America/Bogota";
        QTest::newRow("none") << QString();
    }
    void haceEnLaZonaDelNegocio()
    {
        QFETCH(QString, zona);
        reloj::fijarZonaNegocio(zona);
        const QDateTime ahora = QDateTime::currentDateTimeUtc().toTimeZone(zona.isEmpty() ? QTimeZone::systemTimeZone()
                                                                                         : QTimeZone(zona.toUtf8()));
        const QDateTime sello = QDateTime(ahora.date(), ahora.time()).addSecs(-150);
        const QString leido = fechas::textoHace(QJsonValue(sello.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))));
        reloj::fijarZonaNegocio(QString());
        QCOMPARE(leido, QStringLiteral("hace 2m"));
    }
};

int main(int argc, char **argv)
{
    // The machine's zone decides what "local" is: the test fixes it, whatever the host's.
    qputenv("TZ", "America/Bogota");
    tzset();
    QCoreApplication app(argc, argv);
    TstFechas t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_fechas.moc"
