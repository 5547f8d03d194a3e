#pragma once
// The states of a service order, one table for both programs: which state may follow which, the
// predicates drawn from it, the next working step and the Spanish label of each state.
//
//   borrador -> programada -> en_proceso -> ejecutada -> facturada (invoicing only)
//   any of the first four -> anulada (voiding only); facturada and anulada are final.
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
bool esEstado(const QString &codigo);

// A code outside the table may move nowhere.
bool transicionValida(const QString &actual, const QString &destino);
bool puedeFacturar(const QString &estado);          // only "ejecutada"
bool puedeAnular(const QString &estado);            // the four states before invoicing
bool puedeEditarContenido(const QString &estado);   // all but "facturada" and "anulada"
// The next of "programada", "en_proceso", "ejecutada" the state may move to; nothing otherwise.
std::optional<QString> siguienteEstado(const QString &estado);
// "Borrador", "En proceso"...; an unknown code itself; "—" for the empty code.
QString etiquetaEstadoOrden(const QString &estado);
}
