#pragma once
// The payroll screen (section NOMINA, "Nómina"): the business's payroll periods as cards, the
// liquidation dialog ("Liquidar nómina"), and each period's detail with its payslips: their
// electronic payroll state before DIAN, the payslip PDF (print, export), the electronic document's
// PDF, and the actions of the month (close, delete a draft) and of each payslip (retry the
// emission, annul before DIAN). Opening the section is the only gate: every action is offered to
// whoever may open it, and the server decides.
#include "common/dinero.h"
#include "services/resultado_servicio.h"
#include "widgets/shared/app_card.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

class AmbitoRaiz;
class AppCarga;
class QLabel;
class QStackedLayout;
class QVBoxLayout;

class NominaScreen : public QWidget {
    Q_OBJECT
public:
    explicit NominaScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    // The badge of a payslip's `estado_dian`; nothing for a state outside the table.
    static std::optional<Insignia> insigniaDian(const QString &estadoDian);
    // The actions a payslip offers, by its `estado_dian` and whether its period is closed:
    // "Imprimir", "Exportar PDF", then "Anular ante la DIAN" or "Reintentar emisión".
    static QStringList accionesComprobante(const QString &estadoDian, bool periodoCerrado);
    // "3 empleados · Neto $ 1.234.567".
    static QString resumenPeriodo(qint64 empleados, Dinero neto);
    // The deduction lines of a payslip card: health and pension always, the rest above 0.
    static QList<QPair<QString, Dinero>> lineasDeducciones(const QJsonObject &comprobante);

    const QList<QJsonObject> &periodos() const { return periodos_; }
    bool cargando() const;

    QCoro::Task<> cargar();
    QCoro::Task<> verDetalle(qint64 idPeriodo);
    QCoro::Task<> liquidar();

signals:
    void cargado();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void mostrarLista();
    QWidget *tarjetaPeriodo(const QJsonObject &periodo);
    qint64 idNegocio() const;
    std::optional<QJsonObject> sesion() const;
    void aviso(const QString &texto, bool ok);

    friend class DetallePeriodoNomina;
    QCoro::Task<> cerrarPeriodo(QWidget *dialogo, qint64 idPeriodo);
    QCoro::Task<> eliminarBorrador(QWidget *dialogo, qint64 idPeriodo, QJsonObject periodo);
    // Asks, runs the period's write, closes the detail and reports; reloads on success.
    QCoro::Task<> accionPeriodo(QWidget *dialogo, QString titulo, QString texto, class AppButton *boton,
                                std::function<QCoro::Task<ResultadoServicio>()> llamada);
    QCoro::Task<> abrirPdf(QString direccion);
    QCoro::Task<> imprimirComprobante(QJsonObject comprobante, QJsonObject periodo);
    QCoro::Task<> exportarComprobante(QJsonObject comprobante, QJsonObject periodo);

    AmbitoRaiz &ambito_;
    QList<QJsonObject> periodos_;
    AppCarga *carga_;          // loading, failed with "Reintentar", or the periods (or their empty text)
    QStackedLayout *pila_;
    QWidget *vacio_;
    QVBoxLayout *listaCol_;
    QWidget *listaContenido_ = nullptr;
};

// The body of a period's detail: its payslip cards, rebuilt in place after a DIAN action.
class DetallePeriodoNomina : public QWidget {
    Q_OBJECT
public:
    DetallePeriodoNomina(NominaScreen *pantalla, QJsonObject periodo, QWidget *parent = nullptr);
    const QList<QJsonObject> &comprobantes() const { return comprobantes_; }
    // Reads the period again and replaces the payslips (title and actions stay).
    QCoro::Task<> refrescar();
    QCoro::Task<> reintentar(QJsonObject comprobante);
    QCoro::Task<> anular(QJsonObject comprobante);

signals:
    void reconstruido();

private:
    void reconstruir();
    QWidget *tarjetaComprobante(const QJsonObject &comprobante);

    QPointer<NominaScreen> pantalla_;
    QJsonObject periodo_;
    QList<QJsonObject> comprobantes_;
    QVBoxLayout *col_;
    QWidget *contenido_ = nullptr;
};
