#pragma once
// The generic report document the server builds (report endpoints, the register's shift detail
// and the monthly-close preview): title, period, columns, rows, totals and free metadata.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

struct ReporteData {
    QString titulo = QStringLiteral("Reporte");
    QString subtitulo;
    QJsonObject periodo;          // {desde, hasta}
    QJsonArray columnas;          // {clave, etiqueta, tipo, alinear}
    QList<QJsonObject> filas;
    QJsonObject totales;
    QJsonObject meta;

    // Missing parts take their defaults: "Reporte", no rows, empty maps.
    static ReporteData fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
};
