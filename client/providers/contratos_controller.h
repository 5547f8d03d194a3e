#pragma once
// The state of the contracts screen and everything it does short of drawing. The two lists (the
// contracts, and the billing periods awaiting approval) are list holders of the root scope, paged
// and searched by the server; beside them this holds the renewal notice (active contracts ending
// within 30 days) with its own load state, the cards of both tabs, the actions each contract or
// period offers by state and rights, and the writes: a state change, a deletion, a period's
// approval into a sale and its discard. A write that succeeds reloads its list (the rows on screen
// stay until the answer); its outcome is a text for the user, right or wrong. It touches no widget,
// so it is tested alone; screens/contratos_screen.h draws it.
//
//   ContratosController c(ambito);
//   c.contratos().abrir();                       // the list (PantallaLista opens it)
//   co_await c.cargarRenovacion();               // c.renovacion().error: the notice could not be read
//   const ContratosController::Aviso a = co_await c.cambiarEstado(contrato, QStringLiteral("activo"));
//   a.exito ? OrvaneToast::success(w, a.texto) : OrvaneToast::error(w, a.texto);
#include "providers/lista_remota.h"
#include "services/config_service.h"
#include "services/venta_service.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;

class ContratosController : public QObject {
    Q_OBJECT
public:
    explicit ContratosController(AmbitoRaiz &ambito, QObject *parent = nullptr);

    // ---- The lists (kept in the root scope for the session).
    static ListaRemota<QJsonObject>::Config configContratos();
    static ListaRemota<QJsonObject>::Config configGeneraciones();
    static const QString kListaContratos;
    static const QString kListaGeneraciones;
    ListaRemota<QJsonObject> &contratos() const { return contratos_; }
    ListaRemota<QJsonObject> &generaciones() const { return generaciones_; }

    // ---- The renewal notice.
    struct Renovacion {
        QList<QJsonObject> items;
        bool cargando = false;
        bool error = false;
    };
    const Renovacion &renovacion() const { return renovacion_; }
    QCoro::Task<> cargarRenovacion();

    // ---- The cards: "—" where their read failed.
    struct TarjetasContratos {
        QString total, activos, suspendidos, renovar;
    };
    TarjetasContratos tarjetasContratos() const;
    struct TarjetasGeneraciones {
        QString cantidad, total;
    };
    TarjetasGeneraciones tarjetasGeneraciones() const;
    // The inbox's empty title: the pending ones, or any other state.
    QString vacioGeneraciones() const;

    // ---- What a row offers: (key, label). A contract: "editar", "eliminar", "activo", "suspendido",
    // "terminado"; a period: "descartar", "aprobar".
    QList<QPair<QString, QString>> accionesContrato(const QJsonObject &contrato) const;
    QList<QPair<QString, QString>> accionesGeneracion(const QJsonObject &generacion) const;

    // ---- The writes. `exito` with the text of the toast either way.
    struct Aviso {
        bool exito = false;
        QString texto;
    };
    QCoro::Task<Aviso> cambiarEstado(QJsonObject contrato, QString estado);
    QCoro::Task<Aviso> eliminar(QJsonObject contrato);
    // The whole contract to edit (its lines), or nothing when it could not be read.
    QCoro::Task<std::optional<QJsonObject>> detalle(QJsonObject contrato);
    QCoro::Task<Aviso> descartar(QJsonObject generacion, QString motivo);

    // The approval of a period: the withholding concepts to offer and the one the server suggests
    // (offered as it came when the configured list lacks it or could not be read), with the
    // charge's preview.
    struct Aprobacion {
        QList<QPair<QVariant, QString>> opciones;   // "" is "Sin retención"
        std::optional<QString> concepto;
        std::optional<VistaPreviaCobro> previa;
    };
    static Aprobacion opcionesAprobacion(const std::optional<ConfigTributaria> &config, const std::optional<VistaPreviaCobro> &previa);
    QCoro::Task<Aprobacion> prepararAprobacion(QJsonObject generacion);
    // The preview with another concept (none: without withholding).
    QCoro::Task<std::optional<VistaPreviaCobro>> previsualizar(QJsonObject generacion, std::optional<QString> concepto);
    static QJsonObject cuerpoAprobacion(const std::optional<QString> &concepto);
    // Approves with the charge's key; a success reloads the inbox.
    QCoro::Task<ResultadoCobro> aprobar(QJsonObject generacion, QJsonObject cuerpo, QString clave);

signals:
    void renovacionCambiada();

private:
    bool puede(const QString &seccion, const QString &accion) const;

    AmbitoRaiz &ambito_;
    ListaRemota<QJsonObject> &contratos_;
    ListaRemota<QJsonObject> &generaciones_;
    Renovacion renovacion_;
    int turnoRenovacion_ = 0;
};
