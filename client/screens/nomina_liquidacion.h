#pragma once
// The liquidation of a month ("Liquidar nómina", opened from the payroll screen): month and year,
// the business's active employees with their novelties and this period's contribution overrides,
// and the request to the server. A month with a draft brings that draft's novelties back.
//
//   const QVariant r = co_await LiquidacionNomina::abrir(this, idNegocio, periodos);
//   if (r.isValid()) { OrvaneToast::success(this, r.toString()); recargar(); }   // the server's text
//
// The novelties dialog ("Novedades del mes") and the override dialog ("Parafiscales de este
// período") open above it and work on copies until applied.
#include "common/dinero.h"
#include "models/estado_carga.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QVariant>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class AppButton;
class AppDropdownField;
class QLabel;
class QVBoxLayout;

namespace nomina_liquidacion {
// "30 días", or the days, the hours ("2,5 h extra/recargos") and the words of the amounts reported,
// joined by " · ".
QString resumenNovedades(const std::optional<QJsonObject> &novedades);
// The ordinary hour: salario_base / horas_mes, to the cent (0 without hours).
Dinero valorHora(const QJsonObject &empleado, const QJsonObject &parametros);
// Overtime and surcharges of `horas` (type code -> hours) on a monthly salary, each type rounded
// as the liquidation does (0 without monthly hours).
Dinero estimadoHoras(const QJsonObject &parametros, const QHash<QString, double> &horas, Dinero salarioBase);
// An employee without a salary in the record is not liquidated.
bool sinSalario(const QJsonObject &empleado);
// The state line of a contribution flag in the override dialog.
QString lineaParafiscal(const QString &clave, const QJsonValue &periodo, const QJsonValue &ficha);
}

class LiquidacionNomina : public QWidget {
    Q_OBJECT
public:
    // Opens the dialog over `contexto`. Completes with the server's text after a liquidation, or an
    // invalid value when closed without one.
    static QCoro::Task<QVariant> abrir(QWidget *contexto, qint64 idNegocio, QList<QJsonObject> periodos);

    LiquidacionNomina(qint64 idNegocio, QList<QJsonObject> periodos, QWidget *parent = nullptr);

    // State the tests look at.
    int anio() const { return anio_; }
    int mes() const { return mes_; }
    bool cargandoMes() const { return mes_carga_.cargandose(); }
    bool cargandoEmpleados() const { return empleados_carga_.cargandose(); }
    const QHash<qint64, QJsonObject> &novedades() const { return novedades_; }
    const QHash<qint64, QJsonObject> &parafiscales() const { return parafiscales_; }
    const QSet<qint64> &excluidos() const { return excluidos_; }
    AppDropdownField *campoMes() const { return campoMes_; }
    AppDropdownField *campoAnio() const { return campoAnio_; }
    AppButton *botonLiquidar() const { return liquidar_; }
    // The request's entries as "Liquidar" sends them.
    QList<QJsonObject> payload() const;

    void setMes(int anio, int mes);
    void setExcluido(qint64 idEmpleado, bool excluido);
    void setNovedades(qint64 idEmpleado, const QJsonObject &novedades);
    void setParafiscales(qint64 idEmpleado, const QJsonObject &parafiscales);
    // The loads of the first opening.
    void iniciar();

    QCoro::Task<> cargarMes();
    QCoro::Task<> cargarEmpleados();
    QCoro::Task<> liquidar();

signals:
    void reconstruido();

private:
    void reconstruir();
    QWidget *filaEmpleado(const QJsonObject &empleado);
    bool disponible() const;
    QCoro::Task<> editarNovedades(QJsonObject empleado);
    QCoro::Task<> editarParafiscales(QJsonObject empleado);

    qint64 idNegocio_;
    QList<QJsonObject> periodos_;
    int anio_, mes_;
    bool enviando_ = false;
    // The two reads the list is drawn from. A failed one is shown with "Reintentar", never as an
    // empty staff or a month that cannot be liquidated.
    EstadoCarga empleados_carga_;
    EstadoCarga mes_carga_;
    bool iniciado_ = false;
    QList<QJsonObject> empleados_;
    std::optional<QJsonObject> parametros_;
    QHash<qint64, QJsonObject> novedades_;
    QHash<qint64, QJsonObject> parafiscales_;
    QSet<qint64> excluidos_;
    int solicitud_ = 0;

    AppDropdownField *campoMes_;
    AppDropdownField *campoAnio_;
    QLabel *aviso_;
    QLabel *encabezado_;
    QVBoxLayout *filas_;
    QWidget *contenedorFilas_ = nullptr;
    AppButton *liquidar_;
};

// "Novedades del mes": returns the novelties, or nothing when cancelled.
class NovedadesNomina : public QWidget {
    Q_OBJECT
public:
    static QCoro::Task<std::optional<QJsonObject>> abrir(QWidget *contexto, QJsonObject empleado, QJsonObject parametros,
                                                         std::optional<QJsonObject> actuales);
    NovedadesNomina(const QJsonObject &empleado, const QJsonObject &parametros, const std::optional<QJsonObject> &actuales,
                    QWidget *parent = nullptr);
    // The novelties typed, or nothing (with the message shown) when the days are not 0 to 30.
    std::optional<QJsonObject> leer();
    class AppTextField *campoDias() const { return dias_; }
    class AppTextField *campoHoras(const QString &tipo) const { return horas_.value(tipo); }
    class AppTextField *campoMonto(const QString &clave) const { return montos_.value(clave); }
    QString estimado() const;

private:
    void actualizarEstimado();
    QJsonObject parametros_;
    Dinero salario_;
    Dinero valorHora_;
    class AppTextField *dias_;
    QHash<QString, class AppTextField *> horas_;
    QHash<QString, class AppTextField *> montos_;
    QLabel *estimado_;
    QLabel *error_;
};
