#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Colombia's departments and municipalities (DANE division), built into the program.
// Keys and lists are in UTF-16 code-unit order ("Cundinamarca" before "Córdoba").
namespace colombia_geo {
struct Municipio {
    QString codigo;       // DANE code
    QString departamento;
    QString municipio;
};
// Department name -> its municipality names, sorted.
const QMap<QString, QStringList> &municipiosPorDepartamento();
// The department names, sorted; computed once.
const QStringList &nombresDepartamentos();
// Municipalities of a department (empty for an unknown or empty name).
QStringList municipiosDe(const QString &departamento);
// Every entry with its DANE code, in file order.
const QList<Municipio> &todos();
}
