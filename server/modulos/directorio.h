#pragma once
// What the directories of a business's counterparts (customers, suppliers) do alike: a record of
// the business in scope, the next free commercial code, the deletable check, delete-or-deactivate
// and the message and audit entry of a saved change. Each directory keeps its own fields, rights
// and word index.
#include "core/base_datos.h"

#include <QJsonObject>
#include <QString>

class Contexto;

namespace directorio {
// The kind of record. Table, column and series are fixed names of the caller, never from a
// request; `nombre` is the lower-case noun of the messages ("cliente").
struct Tipo {
    QString tabla;          // "clientes"
    QString columnaId;      // "id_cliente"
    QString nombre;         // "cliente"
    QString serie;          // numbering series of the codes
    QString prefijo;        // "CLI": codes "CLI-00001"
    QString indice;         // word index entity
    QString entidad;        // audit entity
};

// The raw row (cents, 0/1) of a record of the business in scope; 404 "<Nombre> no encontrado".
QJsonObject filaPropia(Contexto &c, const Tipo &t, qint64 id);

// The next free code of the business, allocated inside the writing transaction.
QString siguienteCodigo(BaseDatos &db, const Tipo &t, qint64 negocio);

// The deletable check's answer for the record `id` named `nombre`: `bloqueo` (when not empty)
// keeps it from both deletion and deactivation; otherwise documents naming it block an inactive
// record and make an active one only deactivable.
QJsonObject eliminable(BaseDatos &db, const Tipo &t, qint64 id, const QString &nombre, bool activo, const QString &bloqueo = {});

// Deletes the record of `fila` (its row) or, when documents or other rows name it, deactivates
// it; audits what it did. Whether it was deleted and the message to show.
struct Eliminacion {
    bool eliminado = false;
    QString mensaje;
};
Eliminacion eliminarODesactivar(Contexto &c, const Tipo &t, const QJsonObject &fila, const QString &nombre);

// Audits a saved change of the record (EDITAR, or ELIMINAR when it deactivates it) and gives the
// message of the answer: "<Nombre> actualizado", "reactivado" or "desactivado".
QString auditarCambio(Contexto &c, const Tipo &t, qint64 id, const QString &nombre, bool estabaActivo, bool activo);
}
