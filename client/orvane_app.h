#pragma once
// The root view: the application window with its navigation stack, the session timers (token
// refresh every 1200 s, re-verification when the application comes back to the foreground),
// the callbacks through which the server client reaches the session, and the session-expired
// handler.
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QCoroTask>

#include <functional>

class AmbitoRaiz;
class Navegador;
class QPalette;
struct PreferenciasState;
enum class TemaModo;

class OrvaneApp : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRenovacionMs = 1200 * 1000;
    static constexpr qint64 kRevalidacionMinimaMs = 60 * 1000;
    // Cross-fade of the whole window when the theme switches between light and dark.
    static constexpr int kTransicionTemaMs = 200;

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

    // The window's first place: 1280×800 where the screen's available area takes it, else that
    // area (a small screen or a large text setting of the system), centred in it.
    static QRect geometriaInicial(const QRect &disponible);

    // Text scale = system scale × font-scale preference, held within [0.8, 1.3].
    static double resolverEscalaTexto(double escalaSistema, double escalaFuente);
    // The platform's own text scale (Windows' "make text bigger"; 1.0 elsewhere).
    static double escalaTextoSistema();
    // The scale applied to the application font now. Views that set their own font sizes
    // multiply them by escalaTextoVigente() (and re-read it when the preferences change).
    double escalaTexto() const { return escalaTexto_; }
    static double escalaTextoVigente();

    // Dark or light for a theme-mode preference: "Sistema" follows the platform.
    static bool resolverTemaOscuro(TemaModo modo, bool plataformaOscura);
    // A palette reads as dark when its window colour is.
    static bool paletaOscura(const QPalette &paleta);
    // Whether the platform asks for a dark look (light when it says nothing).
    static bool plataformaOscura();

    // Applies the light/dark theme (and the application font at the text scale) for the
    // preferences. By default the kit's theme; an empty function restores that default.
    using AplicadorTema = std::function<void(const PreferenciasState &)>;
    static void setAplicadorTema(AplicadorTema f);

private:
    void instalarCallbacks();
    void aplicarPreferencias();
    void fundirCambioDeTema();

    AmbitoRaiz &ambito_;
    Navegador *navegador_ = nullptr;
    QTimer renovacion_;
    QElapsedTimer ultimaRevalidacion_;
    double escalaTexto_ = 1.0;
    bool temaAplicado_ = false;
    bool oscuroAplicado_ = false;
};

// The "Tu sesión terminó" notice, a dialog over the window of `padre`; completes when it is closed.
QCoro::Task<void> mostrarAvisoSesionTerminada(QWidget *padre);
