#pragma once
// Electronic invoicing of a business set up over HTTP, as an administrator does it in the
// settings: shared by the electronic-invoicing tests and by the documents that emit.
#include "servidor_prueba.h"

#include <QJsonArray>
#include <QList>

// The id of the catalogue range whose provider document reads `tipo`.
inline qint64 rangoDeTipo(const QJsonArray &items, const QString &tipo)
{
    for (const QJsonValue &v : items)
        if (v.toObject().value(QStringLiteral("tipo")).toString() == tipo)
            return v.toObject().value(QStringLiteral("id")).toInteger();
    return 0;
}

// Business `n` with these credentials, synchronised, the test ranges of invoices, credit notes,
// support documents and payroll chosen, and invoicing on. Empty when it worked, else what failed.
// Every answer body goes to `respuestas` when given.
inline QString activarFacturacion(ClienteHttp &http, const NegocioPrueba &n, const QJsonObject &credenciales,
                                  QList<QByteArray> *respuestas = nullptr)
{
    const QString base = QStringLiteral("/api/facturacion-electronica/%1/").arg(n.idNegocio);
    const auto anotar = [&](const RespuestaHttp &r) {
        if (respuestas)
            respuestas->append(r.cuerpo);
        return r;
    };
    if (anotar(http.put(base + QStringLiteral("config"), credenciales, n.access)).status != 200)
        return QStringLiteral("credentials refused");
    if (anotar(http.post(base + QStringLiteral("sincronizar"), {}, n.access)).json.value(QStringLiteral("ok")) != QJsonValue(true))
        return QStringLiteral("synchronisation failed");
    const QJsonArray r = anotar(http.get(base + QStringLiteral("catalogos/numbering_ranges"), n.access)).json.value(QStringLiteral("items")).toArray();
    const QJsonArray nom = anotar(http.get(base + QStringLiteral("catalogos/numbering_ranges_nomina"), n.access))
                               .json.value(QStringLiteral("items")).toArray();
    const RespuestaHttp activa = anotar(http.put(base + QStringLiteral("config"),
                                                 {{QStringLiteral("fe_activa"), true},
                                                  {QStringLiteral("fe_numbering_range_id"), rangoDeTipo(r, QStringLiteral("factura"))},
                                                  {QStringLiteral("fe_numbering_range_nc"), rangoDeTipo(r, QStringLiteral("nota_credito"))},
                                                  {QStringLiteral("fe_numbering_range_ds"), rangoDeTipo(r, QStringLiteral("documento_soporte"))},
                                                  {QStringLiteral("fe_numbering_range_nomina"),
                                                   QString::number(rangoDeTipo(nom, QStringLiteral("nomina")))}},
                                                 n.access));
    return activa.status == 200 ? QString() : QStringLiteral("activation refused: ") + QString::fromUtf8(activa.cuerpo);
}
