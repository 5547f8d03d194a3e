#pragma once
// The navigation shell around the current section: the dark sidebar (brand header, the menu the
// user's permissions and the business mode allow, the user footer with sign-out), the violet
// band of a super administrator working inside a business, and the content. It keeps a minimum
// width of 1140 (narrower windows scroll sideways), loads the branches after its first frame and
// re-verifies the session when the application comes back to the foreground.
#include "providers/seccion_provider.h"
#include "widgets/shell/piezas_shell.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <functional>

class AmbitoRaiz;
class QScrollArea;
class QVBoxLayout;

class AppShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnchoMinimo = 1140;
    static constexpr int kAnchoBarra = shell::kAnchoBarra;
    static constexpr qint64 kRevalidacionMinimaMs = 60 * 1000;

    AppShell(AmbitoRaiz &ambito, QWidget *contenido, const QString &seccionActual,
             std::function<void(const QString &)> alSeleccionar, QWidget *parent = nullptr);

    void setSeccionActual(const QString &codigo);
    QString seccionActual() const { return actual_; }
    // The menu shown now.
    const MenuNavegacion &menu() const { return menu_; }
    QScrollArea *desplazamiento() const { return scroll_; }
    // The laid-out column (band, sidebar and content).
    QWidget *columna() const { return columna_; }

    // Sign-out: tokens, session, register and branches, then the sign-in screen.
    QCoro::Task<void> cerrarSesion();
    // The shell's own re-verification on resume (at most once per 60 s).
    QCoro::Task<void> revalidarSesion();

protected:
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    void reconstruirMenu();
    void actualizarBanda();
    void disponer();
    void cargarSedes();

    AmbitoRaiz &ambito_;
    std::function<void(const QString &)> alSeleccionar_;
    QString actual_;
    MenuNavegacion menu_;
    bool menuConstruido_ = false;
    bool primerCuadro_ = false;
    QElapsedTimer ultimaRevalidacion_;
    QScrollArea *scroll_;
    QWidget *columna_;
    QWidget *banda_ = nullptr;
    class QLabel *textoBanda_ = nullptr;
    class BarraLateral;
    BarraLateral *barra_ = nullptr;
};
