#pragma once
// The reports section (REPORTES). Until the report catalogue joins it, it holds the register
// panel (CajaPanel): the user's shift, opened, inspected and closed from here, and, for an
// administrator, the monthly close that unlocks a blocked month. It reads the register state
// when it opens.
#include <QWidget>
#include <QCoroTask>

class AmbitoRaiz;

class ReportesScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReportesScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

signals:
    // The register state has been read (tests).
    void cargado();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QCoro::Task<> cargar();
    AmbitoRaiz &ambito_;
};
