#pragma once
// The user's cash-register shift (cajaProvider): the open shift as the server sends it, whether a
// load runs, and the month whose monthly close is pending (while it is set nobody in the business
// can open a register). Every register figure comes from the server; the holder never computes one.
//
//   CajaNotifier &c = ambito.caja();
//   co_await c.cargar(idNegocio);
//   if (c.state().caja) ... c.state().caja->value("saldo_esperado_actual") ...
//
// It starts anew on sign-out and session expiry; an operation that ends after that leaves the
// fresh state alone.
#include "providers/notificador.h"
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QString>
#include <QCoroTask>

#include "common/dinero.h"

#include <optional>
#include <variant>

using SesionCaja = QJsonObject;     // id_caja_sesion, base_inicial, total_entradas, total_salidas, ...
using MesPendiente = QJsonObject;   // anio, mes, nombre_mes

struct CajaState {
    std::optional<SesionCaja> caja;          // the user's open shift; nothing: the register is closed
    bool isLoading = false;                  // true while `cargar` runs
    std::optional<MesPendiente> mesPendiente;

    // "Not given" for `mesPendiente` (an explicit nothing clears it).
    struct SinCambio {};
    using OpcionMes = std::variant<SinCambio, std::optional<MesPendiente>>;

    // A shift given as nothing keeps the held one: only `limpiarCaja` clears it.
    CajaState copyWith(std::optional<SesionCaja> caja = std::nullopt, std::optional<bool> isLoading = std::nullopt,
                       bool limpiarCaja = false, OpcionMes mesPendiente = SinCambio{}) const;
};

class CajaNotifier : public Notificador<CajaState> {
public:
    explicit CajaNotifier(AmbitoRaiz &ambito) : Notificador(ambito, Vida::Sesion) {}

    // Reads the open shift and then the pending month; the state is replaced whole at the end
    // (a failed read gives nothing).
    QCoro::Task<void> cargar(qint64 idNegocio);
    // Opens a shift; a refusal naming a pending month stores it. Returns the service's result.
    // (The bodies and keys as CajaService takes them.)
    QCoro::Task<ResultadoServicio> abrir(QJsonObject cuerpo, QString clave);
    // Records a movement; on success reloads the state before returning.
    QCoro::Task<ResultadoServicio> registrarMovimiento(qint64 idCajaSesion, qint64 idNegocio, QJsonObject cuerpo, QString clave);
    // Closes the shift by count; on success clears the shift (the pending month stays).
    QCoro::Task<ResultadoServicio> cerrar(qint64 idCajaSesion, QJsonObject cuerpo, QString clave);

    void reset() override;

    // The expected cash of a shift: `saldo_esperado_actual`, else `base_inicial`, else 0.
    static Dinero saldoEsperado(const SesionCaja &caja);

private:
    quint64 generacion_ = 0;
};
