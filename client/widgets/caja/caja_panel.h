#pragma once
// The register card (CajaPanel) of the reports screen: the user's shift closed, open with its
// figures, or loading; open, inspect and close it; and, for an administrator, the monthly close
// that unlocks a blocked month. BannerMesPendiente is the pending-month banner alone, for the
// home panel. Both follow the shared register state and compute no register figure themselves.
//
//   layout->addWidget(new CajaPanel(ambito));
//   layout->addWidget(new BannerMesPendiente(ambito));
#include "models/reporte_data.h"
#include "providers/caja_provider.h"
#include "utils/reloj.h"

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <functional>

class AmbitoRaiz;
class QVBoxLayout;

struct MesCaja {
    int anio = 0;
    int mes = 0;
    QString nombre;
};

class CajaPanel : public QWidget {
    Q_OBJECT
public:
    explicit CajaPanel(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    // The month before `hoy` (January rolls back to December of the year before).
    static MesCaja mesAnterior(QDate hoy = reloj::hoy());
    static QString nombreMes(int mes);
    // The pending-month banner for the month and the administrator flag.
    static QWidget *bannerMesPendiente(AmbitoRaiz &ambito, const MesPendiente &mes, bool admin, QWidget *padre = nullptr);
    // The monthly close of a month: fetches the preview, then shows the dialog (not awaited).
    static QCoro::Task<void> cierreMensualModal(QWidget *contexto, AmbitoRaiz &ambito, int anio, int mes, QString nombreMes);

    // Shows a report full page (set by the reports feature); unset, a dialog lists it.
    static std::function<void(QWidget *contexto, const ReporteData &reporte)> &mostrarReporte();

protected:
    void paintEvent(QPaintEvent *) override {}

private:
    void pintar();
    QWidget *cerrada(bool mesPendiente);
    QWidget *abierta(const SesionCaja &caja);
    QCoro::Task<> verDetalle(qint64 idCajaSesion);

    AmbitoRaiz &ambito_;
    QVBoxLayout *raiz_;
    QPointer<QWidget> contenido_;
};

class BannerMesPendiente : public QWidget {
    Q_OBJECT
public:
    explicit BannerMesPendiente(AmbitoRaiz &ambito, QWidget *parent = nullptr);

private:
    void pintar();
    AmbitoRaiz &ambito_;
    QVBoxLayout *raiz_;
    QPointer<QWidget> contenido_;
};
