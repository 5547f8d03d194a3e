#pragma once
// The dialogs of a table account's round: "Agregar a la cuenta" (the menu searched as one types,
// the round being put together with each pick's quantity and note, the dishes still waiting for
// their options with their failure and "Reintentar") and a dish's "Modificadores". The round lives
// in the page's controller: the dialog draws it and sends it, and it stays open, with the round
// as it was, when the server refuses it.
#include "common/dinero.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

class CatalogoNotifier;
class CuentaMesaController;
class QWidget;

namespace cuenta_mesa_tanda {
// Opens "Agregar a la cuenta" over `contexto`; true when the server took the round.
QCoro::Task<bool> agregarTanda(QWidget *contexto, CuentaMesaController &c, CatalogoNotifier &catalogo, QString subtitulo);
// The modifier choice of a dish: the chosen option ids, nothing when cancelled.
QCoro::Task<std::optional<QList<qint64>>> elegirModificadores(QWidget *contexto, QJsonArray grupos, QString plato, Dinero precioBase);
}
