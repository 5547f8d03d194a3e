#pragma once
// The password reset of an account: a confirmation, then, when the server generated a temporary
// password, a dialog that shows it once with a copy button. The password lives only in that
// dialog (never in a list state, a file or a log).
//
//   const bool hecho = co_await confirmarResetearPassword(this, "@" + username,
//       [id] { return resetear(id); });   // a map with success, password_temporal, message
#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <functional>

using AccionReseteo = std::function<QCoro::Task<QJsonObject>()>;

// True when a temporary password was generated and shown; false on cancel, a refusal (error
// toast with the result's message, else "No se pudo restablecer la contraseña") or when the
// calling view went away.
QCoro::Task<bool> confirmarResetearPassword(QWidget *contexto, QString label, AccionReseteo accion);

// The body of the second dialog: the notice, the password in a box and the copy button.
class CuerpoPasswordTemporal : public QWidget {
    Q_OBJECT
public:
    explicit CuerpoPasswordTemporal(const QString &password, QWidget *parent = nullptr);
    QString password() const { return password_; }
    // What the copy button does: the password to the clipboard and the toast "Copiada al portapapeles".
    void copiar();

private:
    QString password_;
};
