#pragma once
// The kitchen order ticket: one 80 mm roll page per kitchen station of a round (`tanda`) sent to
// the kitchen, only printed. The round is the server's TandaCocina: `numero`, `tipo_pedido`,
// `nombre_mesa`, `nombre_zona`, `enviado_en`, `comensales`, `nombre_empleado_mesero` and
// `por_estacion` [{nombre_estacion, lineas: [{cantidad, nombre, nota_libre, modificadores}]}].
//
//   co_await ComandaPdf::imprimir(tanda, this);   // one print dialog per station with lines
#include "pdf/documento_pdf.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QString>
#include <QCoroTask>

class QWidget;

class ComandaPdf {
public:
    struct Ticket {
        pdf::Documento documento;
        QString nombreTrabajo;   // "Comanda <mesa> T<n> <estación>"
        QString estacion;        // the station's name as the round gives it
    };
    // One ticket per station group with lines, in the round's order.
    static QList<Ticket> construir(const QJsonObject &tanda);
    // Prints the tickets one after another. A ticket that fails does not keep the other stations'
    // from printing: each failure comes back as "<estación>: <motivo>", in the round's order.
    static QCoro::Task<QStringList> imprimir(QJsonObject tanda, QWidget *padre = nullptr);

    // The order's title: the table label of a table round, the order's name otherwise; in capitals.
    static QString tituloPedido(const QJsonObject &tanda);
    // A quantity as the kitchen reads it: 2 as "2", 1.5 as "1.5", 0.333 as "0.33"; "0" when unreadable.
    static QString cantidad(const QJsonValue &valor);
    // "HH:mm" of an ISO date-time as written (no zone change); empty when unreadable.
    static QString hora(const QJsonValue &valor);
};
