#pragma once
// State holders. Each area of shared state is one notifier (a QObject) that holds an immutable
// state value, replaces it whole and announces every change with one `changed` signal. Every
// holder lives in the root scope (AmbitoRaiz), which creates it the first time it is asked for:
//
//   struct ClienteState { QList<QJsonObject> clientes; bool cargando = false; };
//   class ClienteNotifier : public Notificador<ClienteState> {
//   public:
//       explicit ClienteNotifier(AmbitoRaiz &a) : Notificador(a) {}   // reset on sign-out
//       QCoro::Task<void> cargar(qint64 idNegocio);                   // setState({...})
//   };
//
//   ClienteNotifier &c = ambito.de<ClienteNotifier>();
//   connect(&c, &NotificadorBase::changed, this, [this, &c] { pintar(c.state()); });
//
// A holder made for the signed-in user's data (the default, Vida::Sesion) goes back to its
// initial state on sign-out and on session expiry; one that outlasts users (preferences) says
// Vida::Ejecucion.
#include <QObject>

class AmbitoRaiz;

class NotificadorBase : public QObject {
    Q_OBJECT
public:
    enum class Vida {
        Sesion,      // reset to the initial state when the session ends
        Ejecucion,   // kept for the whole run
    };

    explicit NotificadorBase(AmbitoRaiz &ambito, Vida vida = Vida::Sesion);
    AmbitoRaiz &ambito() const { return ambito_; }
    Vida vida() const { return vida_; }
    // Back to the initial state (announced with `changed`).
    virtual void reset() = 0;

signals:
    void changed();

private:
    AmbitoRaiz &ambito_;
    Vida vida_;
};

template<class Estado>
class Notificador : public NotificadorBase {
public:
    using NotificadorBase::NotificadorBase;

    const Estado &state() const { return estado_; }
    // Replaces the state whole and announces it.
    void setState(Estado nuevo)
    {
        estado_ = std::move(nuevo);
        emit changed();
    }
    void reset() override { setState(Estado{}); }

private:
    Estado estado_{};
};
