#pragma once
// The root scope: owns every state holder of the run. The program makes one; each test makes a
// fresh one. A holder is created the first time it is asked for (`de<T>()`, T constructible
// from AmbitoRaiz&) and lives as long as the scope.
#include "providers/notificador.h"

#include <QObject>
#include <QPointer>
#include <QCoroTask>

#include <QHash>

#include <functional>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

class AuthNotifier;
class PreferenciasNotifier;
class SedeNotifier;
class CajaNotifier;

class AmbitoRaiz : public QObject {
    Q_OBJECT
public:
    explicit AmbitoRaiz(QObject *parent = nullptr);
    ~AmbitoRaiz() override;

    // The holder of type T, created at its first use.
    template<class T>
    T &de()
    {
        static_assert(std::is_base_of_v<NotificadorBase, T>, "a holder derives from Notificador");
        const std::type_index clave(typeid(T));
        auto it = holders_.find(clave);
        if (it != holders_.end())
            return *static_cast<T *>(it->second);
        T *nuevo = new T(*this);
        nuevo->setParent(this);
        holders_.emplace(clave, nuevo);
        orden_.append(nuevo);
        return *nuevo;
    }

    // The holder kept under `nombre` (the lists of ListaRemota::de), made by `crear` the first
    // time; it lives as long as the scope and is reset with the session's data.
    NotificadorBase &porNombre(const QString &nombre, const std::function<NotificadorBase *(AmbitoRaiz &)> &crear);

    // Shortcuts for the holders every screen reads.
    AuthNotifier &auth();                   // authProvider
    PreferenciasNotifier &preferencias();   // preferenciasProvider
    SedeNotifier &sede();                   // sedeProviderState
    CajaNotifier &caja();                   // cajaProvider

    // Puts every holder of the session's data (Vida::Sesion) back to its initial state.
    void reiniciarDatosDeSesion();
    // Ends the session: deletes the tokens, clears the session record, then resets the
    // session's data (register, branches, ...). Never throws. Navigation is the caller's.
    QCoro::Task<void> cerrarSesion();
    // A sign-out is under way: a request refused meanwhile for want of a token is no expired session.
    bool cerrandoSesion() const { return cerrando_ > 0; }

private:
    std::unordered_map<std::type_index, NotificadorBase *> holders_;
    QHash<QString, NotificadorBase *> porNombre_;
    QList<QPointer<NotificadorBase>> orden_;
    int cerrando_ = 0;
};
