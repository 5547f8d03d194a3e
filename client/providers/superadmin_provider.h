#pragma once
// The super administrator's state holder (superAdminProvider: ambito.de<SuperAdminNotifier>())
// and the session record with which the super administrator enters one business.
//
// Records are the server's JSON maps:
//   MetricasConsola    total_negocios, total_usuarios, total_empleados
//   ResumenNegocio     id_negocio, nombre_negocio, nit, ciudad, tipo_persona, negocio_modo, usuarios, empleados
//   CuentaSuperusuario id_usuario, username, nombre_completo
#include "providers/auth_provider.h"
#include "models/estado_carga.h"
#include "providers/notificador.h"
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QList>
#include <QCoroTask>

#include <optional>

struct SuperAdminState {
    bool autenticado = false;
    std::optional<QJsonObject> superUsuario;
    bool isLoading = false;
    EstadoCarga carga;                       // the businesses' read (the console's list)
    std::optional<QJsonObject> metricas;
    QList<QJsonObject> negocios;
    QList<QJsonObject> superusuarios;
    bool superusuariosFallidos = false;      // the accounts' last read failed (the list kept is the one before)
    bool claveAccesoSuperConfigurada = false;
};

class SuperAdminNotifier : public Notificador<SuperAdminState> {
public:
    explicit SuperAdminNotifier(AmbitoRaiz &ambito) : Notificador(ambito) {}

    // The result of SuperAdminService::superLogin; on success the state is signed in.
    QCoro::Task<ResultadoServicio> login(QString username, QString password);
    // Metrics, businesses, accounts and the keyword flag, read one after the other; the state is
    // replaced once at the end. A failed read keeps what was held; a failed businesses read leaves `carga` failed.
    QCoro::Task<void> cargarConsola();
    // With the dialog's idempotency key; on success the accounts are read again.
    QCoro::Task<ResultadoServicio> crearSuperusuario(QString username, QString password, QString nombreCompleto, QString clave);
    QCoro::Task<ResultadoServicio> actualizarSuperusuario(qint64 idUsuario, QString username, QString password,
                                                          QString nombreCompleto);
    QCoro::Task<ResultadoServicio> actualizarClaveAccesoSuper(QString clave);
    // On success the whole console is loaded again before it returns.
    QCoro::Task<ResultadoServicio> cambiarModoNegocio(qint64 idNegocio, QString modo);
    // Forgets the super tokens and returns to the initial state.
    void salir();

private:
    QCoro::Task<void> recargarSuperusuarios();
};

// The 32 section codes a super administrator visiting a business sees (all but AGENDA_SERVICIOS,
// which the shell shows with the rights of ORDENES_SERVICIO).
const QStringList &seccionesSuperusuario();

// The session record for entering the business of a summary (ResumenNegocio).
UsuarioSesion contextoImpersonacion(const QJsonObject &negocio);
