#pragma once
// The states of a service order and the rules every view applies to its `estado` code: which state
// may follow which, which states may be invoiced, voided or have their content edited, the next
// working step, the Spanish label, and the line that tells when the work started and ended. Pure
// rules: the server decides every change.
//
//   borrador -> programada -> en_proceso -> ejecutada -> facturada (invoicing only)
//   any of the first four -> anulada (voiding only); facturada and anulada are final.
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace ordenes_servicio {
inline const QString kBorrador = QStringLiteral("borrador");
inline const QString kProgramada = QStringLiteral("programada");
inline const QString kEnProceso = QStringLiteral("en_proceso");
inline const QString kEjecutada = QStringLiteral("ejecutada");
inline const QString kFacturada = QStringLiteral("facturada");
inline const QString kAnulada = QStringLiteral("anulada");

// The six codes in their order (the state filter lists them so).
const QStringList &estados();
// The order's `estado`, "borrador" when the record has none.
QString estadoDe(const QJsonObject &orden);

bool transicionValida(const QString &actual, const QString &destino);
bool puedeFacturar(const QString &estado);          // only "ejecutada"
bool puedeAnular(const QString &estado);            // the four states before invoicing
bool puedeEditarContenido(const QString &estado);   // all but "facturada" and "anulada"
// The next of "programada", "en_proceso", "ejecutada" the state may move to; nothing otherwise.
std::optional<QString> siguienteEstado(const QString &estado);
// "Borrador", "En proceso"...; an unknown code itself; "—" for the empty code.
QString etiquetaEstadoOrden(const QString &estado);
// "Inicio: 14/03/2026 09:05 · Fin: 14/03/2026 11:30", or only the part that exists; nothing when
// neither `fecha_inicio` nor `fecha_fin` holds a date-time.
std::optional<QString> textoEjecucionOrden(const QJsonObject &orden);
}
