#pragma once
// The shared delete-or-deactivate flow of master data (customers, employees, products, suppliers,
// services, user accounts).
//
// The flow makes no HTTP call itself: the caller passes two asynchronous callables, usually thin
// wrappers around its service, each answering a JSON result map:
//   - verificar: the answer of GET "<recurso>/<id>/eliminable":
//       {success (only false fails), message, nombre, bloqueado, puede_eliminar, motivo}
//   - accion: deletes or deactivates (the server decides which) and answers {success, message}.
//
//   bool hecho = co_await eliminar_dialog::confirmarEliminacion(
//       [id] { return ClienteService::eliminable(id); }, this,
//       [id] { return ClienteService::eliminar(id); }, "cliente");
//   if (hecho) recargar();
//
// It explains the answer in an AppModal, asks for confirmation, runs the action and shows a toast.
// It answers true only when the action ran and succeeded; false when the calling view went away.
#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <functional>

class QWidget;

namespace eliminar_dialog {
using ConsultaJson = std::function<QCoro::Task<QJsonObject>()>;
using GetJson = std::function<QCoro::Task<QJsonObject>(const QString &ruta)>;

QCoro::Task<bool> confirmarEliminacion(ConsultaJson verificar, QWidget *contexto, ConsultaJson accion,
                                       const QString &sustantivo);

// The check as GET "<recurso>/<id>/eliminable" through the caller's GET (e.g. an ApiClient wrapper that
// answers the decoded body).
ConsultaJson verificarEnRuta(GetJson get, const QString &recurso, const QString &id);

// The one reactivation of master data: "Reactivar <sustantivo>" asks `pregunta` (the record's name
// as subtitle); on its confirm button (`boton`, "Reactivar" unless given) it runs `accion`
// ({success, message}) and, on a refusal, shows the server's text. Without an action it only asks
// (the caller then opens the record's form). True when confirmed and, with an action, when it
// succeeded.
QCoro::Task<bool> confirmarReactivacion(QWidget *contexto, QString sustantivo, QString pregunta, QString nombre,
                                        ConsultaJson accion = {}, QString boton = {});

}
