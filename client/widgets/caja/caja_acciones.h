#pragma once
// The three dialogs of the cash register and the small pieces they share. Any view calls them with
// itself as the context and the root scope; they act only through CajaNotifier, so the shared
// register state is current when a dialog closes.
//
//   co_await caja_acciones::abrirCajaModal(this, ambito);          // "Abrir caja"
//   co_await caja_acciones::movimientoModal(this, ambito, idCaja);  // "Registrar movimiento"
//   caja_acciones::cerrarCajaModal(this, ambito, caja, CajaNotifier::saldoEsperado(caja));   // not awaited
#include "providers/caja_provider.h"
#include "theme/orvane_colors.h"

#include <QJsonValue>
#include <QString>
#include <QWidget>
#include "services/resultado_servicio.h"

#include <QCoroTask>

#include <optional>

class AmbitoRaiz;

namespace caja_acciones {
// Opens a shift with the suggested base and, in a business with several branches, the shift's
// branch. Completes when the dialog has closed (at once when `contexto` is gone first).
QCoro::Task<void> abrirCajaModal(QWidget *contexto, AmbitoRaiz &ambito);
// A manual entry or exit of cash in the open shift. Completes when the dialog has closed.
QCoro::Task<void> movimientoModal(QWidget *contexto, AmbitoRaiz &ambito, qint64 idCajaSesion);
// Closes the shift by count, showing live whether the count matches. Returns after showing it.
void cerrarCajaModal(QWidget *contexto, AmbitoRaiz &ambito, SesionCaja caja, Dinero esperado);

// The session record's `id_negocio`; 0 without a session.
qint64 idNegocioDe(AmbitoRaiz &ambito);
// A success toast when ok, else an error toast; no text reads "Listo" or "Error".
void mostrarSnackCaja(QWidget *contexto, const std::optional<QString> &texto, bool ok);
// The end of a register write in its dialog: on success the dialog closes and `exito` shows; on
// a failure the dialog stays open with the failure's text, so that pressing again sends the same
// Idempotency-Key, unless `cerrarSiFalla` (the dialog has nothing more to offer).
void terminarEscritura(QWidget *contexto, QWidget *cuerpo, const ResultadoServicio &r, const QString &exito, bool cerrarSiFalla = false);
// A summary row: the label at the left, the amount (or "Pendiente") in bold at the right in the
// colour, over a background tinted with it.
QWidget *resumenLineaCaja(const QString &etiqueta, std::optional<Dinero> monto, RolColor rol, QWidget *padre = nullptr);
}
