/*
 * Loads the DANE municipality table from the program's resources once, on first use, into a
 * function-local static, and serves read-only views of it. Every accessor goes through tabla, so
 * the references they return stay valid for the rest of the program.
 */
#include "utils/colombia_geo.h"

#include <QFile>
#include <QTextStream>
#include <algorithm>

// Resources of a static library must be registered by hand, outside any namespace.
static void iniciarRecursos() { Q_INIT_RESOURCE(recursos); }

namespace {
struct Tabla {
    QList<colombia_geo::Municipio> filas;
    QMap<QString, QStringList> porDepartamento;
    QStringList departamentos;
};

const Tabla &tabla()
{
    static const Tabla t = [] {
        // Resources are registered before QFile opens the resource path; a file that cannot be
        // opened leaves every list empty.
        iniciarRecursos();
        Tabla t;
        QFile f(QStringLiteral(":/assets/data/colombia_divipola.csv"));
        if (f.open(QIODevice::ReadOnly)) {
            QTextStream in(&f);
            in.setEncoding(QStringConverter::Utf8);
            in.readLine(); // header: codigo,departamento,municipio
            while (!in.atEnd()) {
                const QStringList c = in.readLine().split(QLatin1Char(','));
                // Short rows are skipped; fields after the third are ignored.
                if (c.size() < 3)
                    continue;
                t.filas.append({c.at(0).trimmed(), c.at(1).trimmed(), c.at(2).trimmed()});
                t.porDepartamento[c.at(1).trimmed()].append(c.at(2).trimmed());
            }
        }
        // QString's ordering compares UTF-16 code units, which is the order the lists keep.
        for (QStringList &l : t.porDepartamento)
            std::sort(l.begin(), l.end());
        t.departamentos = t.porDepartamento.keys();
        std::sort(t.departamentos.begin(), t.departamentos.end());
        return t;
    }();
    return t;
}
}

namespace colombia_geo {
const QMap<QString, QStringList> &municipiosPorDepartamento() { return tabla().porDepartamento; }
const QStringList &nombresDepartamentos() { return tabla().departamentos; }
// value() gives an empty list for a department not in the table.
QStringList municipiosDe(const QString &departamento) { return tabla().porDepartamento.value(departamento); }
const QList<Municipio> &todos() { return tabla().filas; }
}
