// Money on the client is the shared money type (common/dinero.h), never a double. This reads the
// client's sources and finds money held in a double by how the value flows, not by its name:
//
//   - a `double` (or `std::optional<double>`) variable, parameter or member initialised from money:
//     a `.pesos()`, a `moneda::parseMoneda...` or a `Dinero` expression;
//   - a `double` declared in the same file (header and source together) handed to a money display
//     or conversion: moneda::formatoMoneda / formatoMonedaDecimal / textoCampo, Dinero::desdePesos,
//     or a screen's dinero(...) helper;
//   - a call of a client function that returns a double, handed to one of those.
//
// Comments and string literals are left out first. The money type's own files (utils/moneda*) are
// not read. A file may not hold more of them than the count it has in dinero_en_double_pendiente.txt
// (what is still to be moved onto the money type); a file not listed there may hold none.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {
// The text with comments and string and character literals blanked (line breaks kept).
QString sinComentarios(const QString &s)
{
    QString out;
    out.reserve(s.size());
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n;) {
        if (s.mid(i, 2) == QStringLiteral("//")) {
            qsizetype j = s.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? n : j;
            out += QString(j - i, QLatin1Char(' '));
            i = j;
        } else if (s.mid(i, 2) == QStringLiteral("/*")) {
            qsizetype j = s.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            for (qsizetype k = i; k < j; ++k)
                out += s.at(k) == QLatin1Char('\n') ? QLatin1Char('\n') : QLatin1Char(' ');
            i = j;
        } else if (s.at(i) == QLatin1Char('"') || s.at(i) == QLatin1Char('\'')) {
            const QChar comilla = s.at(i);
            qsizetype j = i + 1;
            while (j < n && s.at(j) != comilla && s.at(j) != QLatin1Char('\n'))
                j += s.at(j) == QLatin1Char('\\') ? 2 : 1;
            out += comilla;
            out += QString(qMax<qsizetype>(0, qMin(j, n) - i - 1), QLatin1Char(' '));
            if (j < n)
                out += comilla;
            i = j + 1;
        } else {
            out += s.at(i++);
        }
    }
    return out;
}

// The text between the parenthesis opened just before `desde` and its match.
QString argumentos(const QString &s, qsizetype desde)
{
    int nivel = 1;
    qsizetype j = desde;
    for (; j < s.size() && nivel > 0; ++j) {
        if (s.at(j) == QLatin1Char('('))
            ++nivel;
        else if (s.at(j) == QLatin1Char(')'))
            --nivel;
    }
    return s.mid(desde, j - desde - 1);
}

int lineaDe(const QString &s, qsizetype pos) { return int(s.left(pos).count(QLatin1Char('\n'))) + 1; }

const QRegularExpression &declaracion()
{
    static const QRegularExpression r(QStringLiteral(R"(\b(?:double|std::optional<double>)\s*&?\s+(?:\w+::)*(\w+)\s*(?=[=;,){(\[]))"));
    return r;
}

// The names of the functions that return a double.
QSet<QString> funcionesDouble(const QString &texto)
{
    static const QRegularExpression r(QStringLiteral(R"(\b(?:double|std::optional<double>)\s+(?:\w+::)*(\w+)\s*\()"));
    QSet<QString> f;
    for (const QRegularExpressionMatch &m : r.globalMatch(texto))
        f.insert(m.captured(1));
    return f;
}

// Where the files of one unit (a header and its source, stripped) hold money in a double:
// "<file>:<line>: <name> (<how>)".
QStringList dineroEnDouble(const QList<QPair<QString, QString>> &unidad, const QSet<QString> &funciones)
{
    static const QRegularExpression sumidero(QStringLiteral(R"(\b(formatoMoneda|formatoMonedaDecimal|textoCampo|desdePesos|dinero)\s*\()"));
    static const QRegularExpression fuente(QStringLiteral(R"(\.pesos\(\)|\bparseMoneda|\bDinero\b)"));
    static const QRegularExpression nombre(QStringLiteral(R"(\b([A-Za-z_]\w*)\s*(\()?)"));
    static const QRegularExpression enDinero(QStringLiteral(R"(\bDinero\b|\.(?:pesos|porCantidad|porTasa|porPorcentaje|entre|fraccion)\s*\()"));
    QSet<QString> dobles;
    for (const auto &[archivo, texto] : unidad)
        for (const QRegularExpressionMatch &m : declaracion().globalMatch(texto))
            dobles.insert(m.captured(1));
    QStringList hallados;
    for (const auto &[archivo, texto] : unidad) {
        for (const QRegularExpressionMatch &m : declaracion().globalMatch(texto)) {
            if (texto.mid(m.capturedEnd(), 1) != QStringLiteral("="))
                continue;
            const qsizetype fin = texto.indexOf(QLatin1Char(';'), m.capturedEnd());
            if (fuente.match(texto.mid(m.capturedEnd(), fin < 0 ? -1 : fin - m.capturedEnd())).hasMatch())
                hallados << QStringLiteral("%1:%2: %3 (from money)").arg(archivo).arg(lineaDe(texto, m.capturedStart())).arg(m.captured(1));
        }
        for (const QRegularExpressionMatch &m : sumidero.globalMatch(texto)) {
            // An argument already in the money type (a Dinero, or one of its operations) is fine.
            const QString args = argumentos(texto, m.capturedEnd());
            if (enDinero.match(args).hasMatch())
                continue;
            QSet<QString> vistos;
            for (const QRegularExpressionMatch &n : nombre.globalMatch(args)) {
                const QString id = n.captured(1);
                const bool llamada = !n.captured(2).isEmpty();
                if (vistos.contains(id) || !(llamada ? funciones.contains(id) : dobles.contains(id)))
                    continue;
                vistos.insert(id);
                hallados << QStringLiteral("%1:%2: %3 (to %4)").arg(archivo).arg(lineaDe(texto, m.capturedStart())).arg(id, m.captured(1));
            }
        }
    }
    return hallados;
}

QString leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
}

class TstDineroSinDouble : public QObject {
    Q_OBJECT

private slots:
    // The detector on small pieces: what it must find and what it must leave.
    void detector_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<int>("hallados");
        QTest::newRow("double desde pesos()") << "void f(Dinero d) { const double total = d.pesos(); }" << 1;
        QTest::newRow("double desde lo tecleado") << "void f(QString t) { double monto = moneda::parseMonedaOCero(t); }" << 1;
        QTest::newRow("double mostrado como dinero") << "QString f(double total) { return moneda::formatoMoneda(total); }" << 1;
        QTest::newRow("double a desdePesos") << "Dinero f(double v) { return Dinero::desdePesos(v).value_or(Dinero()); }" << 1;
        QTest::newRow("función double mostrada") << "double precio() const;\nQString f() { return dinero(precio()); }" << 1;
        QTest::newRow("double en un comentario") << "// double total = d.pesos();\nvoid f() {}" << 0;
        QTest::newRow("Dinero mostrado") << "QString f(Dinero t) { return moneda::formatoMoneda(t.pesos()); }" << 0;
        QTest::newRow("cantidad en double") << "QString f(double cantidad) { return moneda::formatoMiles(cantidad); }" << 0;
        QTest::newRow("cantidad dentro de Dinero") << "QString f(Dinero p, double q) { return dinero(p.porCantidad(q)); }" << 0;
    }
    void detector()
    {
        QFETCH(QString, codigo);
        QFETCH(int, hallados);
        const QString texto = sinComentarios(codigo);
        const QStringList h = dineroEnDouble({{QStringLiteral("prueba.cpp"), texto}}, funcionesDouble(texto));
        QVERIFY2(h.size() == hallados, qPrintable(h.join(QStringLiteral(" | "))));
    }

    // The client's sources hold no more money in doubles than what is still listed to move.
    void clienteSinDineroEnDouble()
    {
        const QString raiz = QStringLiteral(ORVANE_FUENTES "/client");
        const QString pendiente = leer(QStringLiteral(ORVANE_FUENTES "/tests/client/dinero_en_double_pendiente.txt"));
        QVERIFY2(!pendiente.isEmpty(), "dinero_en_double_pendiente.txt is not readable");
        QHash<QString, int> permitidos;
        for (const QString &l : pendiente.split(QLatin1Char('\n'))) {
            const QString t = l.trimmed();
            if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
                continue;
            const qsizetype esp = t.lastIndexOf(QLatin1Char(' '));
            permitidos.insert(t.left(esp).trimmed(), t.mid(esp + 1).toInt());
        }

        QHash<QString, QList<QPair<QString, QString>>> unidades;   // "dir/name" -> (file, stripped text)
        QSet<QString> funciones;
        QDirIterator it(raiz, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString ruta = it.next();
            const QString rel = QDir(raiz).relativeFilePath(ruta);
            if (rel.startsWith(QStringLiteral("utils/moneda")))
                continue;
            const QString texto = sinComentarios(leer(ruta));
            funciones += funcionesDouble(texto);
            unidades[rel.left(rel.lastIndexOf(QLatin1Char('.')))].append({rel, texto});
        }
        QVERIFY(unidades.size() > 100);

        QHash<QString, QStringList> porArchivo;
        for (const auto &unidad : std::as_const(unidades))
            for (const QString &h : dineroEnDouble(unidad, funciones))
                porArchivo[h.left(h.indexOf(QLatin1Char(':')))].append(h);
        QStringList excesos;
        for (auto i = porArchivo.cbegin(); i != porArchivo.cend(); ++i)
            if (i->size() > permitidos.value(i.key()))
                excesos << QStringLiteral("%1 holds %2 (allowed %3):\n  %4").arg(i.key()).arg(i->size()).arg(permitidos.value(i.key())).arg(i->join(QStringLiteral("\n  ")));
        excesos.sort();
        QVERIFY2(excesos.isEmpty(), qPrintable(QStringLiteral("money held in double; use Dinero (common/dinero.h):\n") + excesos.join(QLatin1Char('\n'))));
        for (auto i = permitidos.cbegin(); i != permitidos.cend(); ++i)
            if (porArchivo.value(i.key()).size() < i.value())
                qInfo("%s holds %lld now: lower its count in dinero_en_double_pendiente.txt", qPrintable(i.key()),
                      qlonglong(porArchivo.value(i.key()).size()));
    }
};

QTEST_GUILESS_MAIN(TstDineroSinDouble)
#include "tst_dinero_sin_double.moc"
