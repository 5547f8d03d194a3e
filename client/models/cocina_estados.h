#pragma once
// The life of an order line of a table account (`estado_linea`): its states, the transitions the
// program offers and the questions the restaurant screens ask of a line. The server enforces its
// own transitions; these decide which actions are shown. A missing state is nothing.
//
//   pedida -> en_preparacion (sent in a round) -> lista -> servida; any of them -> anulada.
#include <QJsonValue>
#include <QString>
#include <optional>

namespace cocina_estados {
inline const QString kPedida = QStringLiteral("pedida");
inline const QString kEnPreparacion = QStringLiteral("en_preparacion");
inline const QString kLista = QStringLiteral("lista");
inline const QString kServida = QStringLiteral("servida");
inline const QString kAnulada = QStringLiteral("anulada");

using Estado = std::optional<QString>;
// A line's `estado_linea` as sent: nothing when missing or not a text.
Estado de(const QJsonValue &v);

bool transicionLineaValida(const Estado &desde, const QString &hacia);
// Only an ordered line (or one without a state) is edited or removed.
bool esEditable(const Estado &e);
// Ordered lines go to the kitchen (a missing state does not).
bool puedeEnviarse(const Estado &e);
// Lines that went through the kitchen and were not served yet.
bool puedeServirse(const Estado &e);
// Sent, ready or served: such a line is voided with a reason, never removed.
bool yaFueACocina(const Estado &e);
// "Pedida", "En preparación", ...; any other text unchanged; "—" for an empty one.
QString etiquetaEstadoLinea(const QString &estado);
}

namespace etiqueta_mesa {
// The label of a table: a name with a word of three letters or more stays ("Terraza 3", "VIP");
// any other gets "Mesa " before it ("12" gives "Mesa 12"); empty gives "Mesa".
QString etiquetaMesa(const QJsonValue &nombre);
// "1 comensal", "4 comensales", "— comensales" when missing.
QString textoComensales(const QJsonValue &comensales);
}
