#pragma once
// Colombia's municipalities (DANE division, embedded) and the business's ICA tariffs.
#include <QList>
#include <QString>

namespace municipios {
struct Municipio {
    QString codigo;        // DANE code, as the list writes it ("05001")
    QString municipio;
    QString departamento;
};
// Every municipality of the embedded list, in file order.
const QList<Municipio> &todos();
// Lower case without accents or repeated blanks: the form searches compare.
QString normalizar(const QString &texto);
// The municipalities that match `q` (accent- and case-insensitive): names that start with the
// text first, then names with a word that starts with it, then any other match (name or
// "name department"); alphabetical within each group. An empty text lists them all in order.
QList<Municipio> buscar(const QString &q, int limite);
// The municipality of a DANE code given as an integer (5001 for "05001").
const Municipio *porCodigo(qint64 codigo);
}
