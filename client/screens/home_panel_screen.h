#pragma once
// The home panel ("INICIO"): the pending-month banner of the register when a month is left to
// close, the greeting and shortcuts to the sections the user may open. It is also what the
// section host shows for a section whose screen does not exist yet.
#include <QWidget>

#include <functional>

class AmbitoRaiz;
class QLabel;
class QGridLayout;

class HomePanelScreen : public QWidget {
    Q_OBJECT
public:
    HomePanelScreen(AmbitoRaiz &ambito, std::function<void(const QString &)> alSeleccionar, QWidget *parent = nullptr);

    // The sections offered as shortcuts, in this order, when the user sees them.
    static const QStringList &atajos();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void pintar();
    AmbitoRaiz &ambito_;
    std::function<void(const QString &)> alSeleccionar_;
    QLabel *saludo_;
    QLabel *negocio_;
    QWidget *rejilla_;
    QGridLayout *celdas_;
};
