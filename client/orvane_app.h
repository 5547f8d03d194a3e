#pragma once
// The root view: the application window with its navigation stack, the session timers (token
// refresh every 1200 s, re-verification when the application comes back to the foreground),
// the callbacks through which the server client reaches the session, and the session-expired
// handler.
#include <QElapsedTimer>
#include <QFont>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QCoroTask>

#include <functional>

class AmbitoRaiz;
class Navegador;
struct PreferenciasState;

class OrvaneApp : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRenovacionMs = 1200 * 1000;
    static constexpr qint64 kRevalidacionMinimaMs = 60 * 1000;

    explicit OrvaneApp(AmbitoRaiz &ambito, QWidget *parent = nullptr);
    ~OrvaneApp() override;

    AmbitoRaiz &ambito() const { return ambito_; }
    Navegador &navegador() const { return *navegador_; }

    // One tick of the refresh timer: a shared refresh while a user is signed in.
    QCoro::Task<void> renovarSesion();
    // Re-verification on resume, at most once per 60 s.
    QCoro::Task<void> revalidarSesion();

    // The session-expired handler: once at a time and only while a session is held, it ends
    // the session, returns the whole stack to the sign-in screen and shows "Tu sesión terminó".
    static QCoro::Task<void> manejarSesionExpirada(QPointer<AmbitoRaiz> ambito);

    // Text scale = system scale × font-scale preference, held within [0.8, 1.3].
    static double resolverEscalaTexto(double escalaSistema, double escalaFuente);
    // The platform's own text scale (Windows' "make text bigger"; 1.0 elsewhere).
    static double escalaTextoSistema();
    // The scale applied to the application font now. Views that set their own font sizes
    // multiply them by escalaTextoVigente() (and re-read it when the preferences change).
    double escalaTexto() const { return escalaTexto_; }
    static double escalaTextoVigente();

    // Applies the light/dark theme for the preferences; installed by the theme.
    using AplicadorTema = std::function<void(const PreferenciasState &)>;
    static void setAplicadorTema(AplicadorTema f);

private:
    void instalarCallbacks();
    void aplicarPreferencias();

    AmbitoRaiz &ambito_;
    Navegador *navegador_ = nullptr;
    QTimer renovacion_;
    QElapsedTimer ultimaRevalidacion_;
    QFont fuenteBase_;
    double escalaTexto_ = 1.0;
};

// The "Tu sesión terminó" notice, modal over `padre`; completes when it is closed.
QCoro::Task<void> mostrarAvisoSesionTerminada(QWidget *padre);
