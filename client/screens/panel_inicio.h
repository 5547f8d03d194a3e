#pragma once
// The home panel (INICIO; also what the section host shows for a section without a screen of its
// own): the business's figures from "/api/dashboard" under a header with the date and
// "Actualizar". While the first load runs it shows a loader; a failed load shows why and
// "Reintentar". With the figures: the pending-month banner of the register, the KPI strip, the
// shortcuts (the register's open or close first) and two columns of cards: the month's income
// chart and income by line of business (administrators), the latest sales, the inventory summary,
// payables (administrators) and receivables due. Each block shows only for a user who sees its
// section, so a cashier, a waiter and an administrator see different panels. The figures and their
// load state are the PanelInicioController's (providers/panel_inicio_controller.h).
#include "providers/panel_inicio_controller.h"
#include "theme/orvane_colors.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

class AmbitoRaiz;
class QStackedLayout;
class QVBoxLayout;
class AppPageHeader;

class PanelInicio : public QWidget {
    Q_OBJECT
public:
    PanelInicio(AmbitoRaiz &ambito, std::function<void(const QString &)> onSeccion, QWidget *parent = nullptr);

    PanelInicioController &control() const { return *control_; }
    bool cargando() const { return control_->cargando(); }
    QString error() const { return control_->error(); }
    const std::optional<QJsonObject> &datos() const { return control_->datos(); }
    // Reads the figures again (also "Actualizar" and "Reintentar").
    QCoro::Task<> _load();
    // Lays out one record, as a successful load does.
    void mostrarDatos(const QJsonObject &datos);

    // The header's date: "domingo 13 de diciembre de 2026".
    static QString _subtitulo(const QDate &d);
    // The day series: `ventas_mes_dias`, else `ventas_7dias`, else empty.
    static QJsonArray serieDias(const QJsonObject &datos);

    // One card of the KPI strip.
    struct Kpi {
        QString label, valor, caption, icono;
        std::optional<double> cambio;
        QList<double> serie;
    };
    // The cards a user sees, in order; `visible` tells whether a section is visible.
    static QList<Kpi> kpis(const QJsonObject &datos, const std::function<bool(const QString &)> &visible, const QDateTime &ahora);
    // Today's sales against yesterday's point of the series, in percent; nothing without both.
    static std::optional<double> cambioHoy(const QJsonObject &datos, const QDateTime &ahora);
    // The day totals up to today (fewer than two: no sparkline).
    static QList<double> sparkline(const QJsonArray &serie, const QDate &hoy);
    static QString captionAgendadas(qint64 n);
    // n cells in rows of at most five: {rows, cells per row}; {0, 0} for none.
    static QPair<int, int> arreglo(int n);

    // The cards' formats.
    static QString fechaVenta(const QJsonValue &fecha);               // dd/MM HH:mm, local time
    static QString fechaVencimiento(const QJsonValue &fecha);         // dd/MM/yyyy as written
    static std::optional<qint64> diasPara(const QJsonValue &fecha, const QDate &hoy);
    static QString urgLabel(const QJsonValue &fecha, const QDate &hoy);
    static RolColor urgColor(const QJsonValue &fecha, const QDate &hoy, bool cobrar);
    static RolColor mpColor(const QJsonValue &metodo);
    static QString entero(const QJsonValue &v);
    // The chart's value labels: $1.5M, $250k, $12.5k, $750.
    static QString fmtY(double v);
    // The point under a pointer at x in an area of width w with n points; nothing over the margins.
    static std::optional<int> indiceHover(double x, double w, int n);

    // A shortcut of the row: label, section, icon and tone (a fixed colour when `fijo` is valid).
    struct Atajo {
        QString label, seccion, icono;
        RolColor tono;
        QColor fijo;
    };
    static const QList<Atajo> &atajos();

signals:
    // A load ended, well or not (tests).
    void cargado();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    // The loader, the failure or the figures, as the controller holds them.
    void seguirCarga();
    void construir();
    QWidget *tiraKpis(QWidget *padre);
    QWidget *filaAtajos(QWidget *padre);
    void accionCaja();

    AmbitoRaiz &ambito_;
    std::function<void(const QString &)> onSeccion_;
    AppPageHeader *cabecera_;
    QStackedLayout *pila_;
    QWidget *cargador_;
    QWidget *fallo_;
    QWidget *figuras_ = nullptr;
    PanelInicioController *control_;
};
