#pragma once
// IntentoEscritura: the Idempotency-Key of a dialog's write. Every dialog that creates or moves
// something (a product, a customer, a register movement, a stock transfer, an adjustment...) holds
// one and asks it for the key of the body it is about to send:
//
//   class TrasladoDialogo : public QWidget {
//       IntentoEscritura intento_;
//       QCoro::Task<> enviar() {
//           const QJsonObject cuerpo = this->cuerpo();
//           const ResultadoServicio r = co_await SedeService::trasladar(cuerpo, intento_.clave(cuerpo));
//           ...
//       }
//   };
//
// The same body gets the same key, so a retry after a time-out (or a double click) is replayed by
// the server instead of moving the stock twice; a changed body gets a new key, so a corrected
// attempt after a refusal is a new write and not "the same key with another body". After a
// success the dialog usually closes; one that stays open for the next write calls concluir().
//
// A dialog built by a free function (no class of its own) keeps its attempt on its body widget:
//   const QString clave = IntentoEscritura::de(cuerpo).clave(json);
// A dialog that keeps its key must stay open when the write fails without an answer, so that the
// retry (the same press again) carries the same key. The server keeps a key for a week; a key
// older than that is refused with "verifica si la operación quedó registrada", and the next
// press after that refusal carries a new key.
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>

class IntentoEscritura {
public:
    // The key for this body: the one already given while the body is the same, a new one when it
    // changed (or after concluir()).
    QString clave(const QJsonObject &cuerpo);
    // The write succeeded: the next body, even an equal one, is a new write.
    void concluir();
    // The attempt held by `dueno` (a dialog's body), made the first time it is asked for; it
    // lives and dies with `dueno`.
    static IntentoEscritura &de(QObject *dueno);

private:
    std::optional<QJsonObject> cuerpo_;
    QString clave_;
};
