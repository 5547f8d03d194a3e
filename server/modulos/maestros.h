#pragma once
// What a business's master records do alike. All of them (customers, suppliers, products,
// services): delete-or-deactivate and the message and audit entry of a saved change. The
// directories of counterparts (customers, suppliers) also: a record of the business in scope, the
// next free commercial code, the deletable check and the list's page and cards. Each module keeps
// its own fields, rights and word index.
#include "core/base_datos.h"
#include "core/listas.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>

class Contexto;

namespace maestros {
// The kind of record. Table, column and series are fixed names of the caller, never from a
// request; `nombre` is the lower-case noun of the messages ("cliente").
struct Tipo {
    QString tabla;          // "clientes"
    QString columnaId;      // "id_cliente"
    QString nombre;         // "cliente"
    QString entidad;        // audit entity
    QString indice;         // word index entity; empty: none
    QString serie;          // numbering series of the codes (directories)
    QString prefijo;        // "CLI": codes "CLI-00001" (directories)
};

// The raw row (cents, 0/1) of a record of the business in scope; 404 "<Nombre> no encontrado".
QJsonObject filaPropia(Contexto &c, const Tipo &t, qint64 id);

// The next free code of the business, allocated inside the writing transaction.
QString siguienteCodigo(BaseDatos &db, const Tipo &t, qint64 negocio);

// The deletable check's answer for the record `id` named `nombre`: `bloqueo` (when not empty)
// keeps it from both deletion and deactivation; otherwise documents naming it block an inactive
// record and make an active one only deactivable.
QJsonObject eliminable(BaseDatos &db, const Tipo &t, qint64 id, const QString &nombre, bool activo, const QString &bloqueo = {});

struct Eliminacion {
    bool eliminado = false;
    QString mensaje;
};

// The steps of delete-or-deactivate for any record the business deactivates rather than loses
// (also employees and user accounts, whose deactivation and audit are their own): when
// `conservar`, it is deactivated at once; otherwise `borrar` runs in the savepoint
// `puntoGuardado` and `alBorrar` after it, and a failed delete (other rows still name the record)
// deactivates it instead. Deactivating a record already inactive does nothing.
struct Retiro {
    bool activo = true;
    bool conservar = false;
    QString puntoGuardado;
    std::function<void()> borrar;
    std::function<void()> desactivar;   // its statements and audit entry
    std::function<void()> alBorrar;     // after the delete (its audit entry)
    struct Mensajes {
        QString yaInactivo, desactivado, conRegistros, eliminado;
    } mensajes;                         // of each outcome
};
Eliminacion retirar(BaseDatos &db, const Retiro &r);

// Deletes the record of `fila` (its row), with its word index entry and the rows `borrarAntes`
// deletes first, or deactivates it when `conservar` (its history keeps it) or when the delete
// fails because other rows still name it (the delete runs in a savepoint: its failure undoes only
// the delete). Audits what it did. Whether it was deleted and the message to show.
Eliminacion eliminarODesactivar(Contexto &c, const Tipo &t, const QJsonObject &fila, const QString &nombre, bool conservar,
                                const std::function<void()> &borrarAntes = {});

// Audits a saved change of the record (EDITAR, or ELIMINAR when it deactivates it) and gives the
// message of the answer: "<Nombre> actualizado", "reactivado" or "desactivado".
QString auditarCambio(Contexto &c, const Tipo &t, qint64 id, const QString &nombre, bool estabaActivo, bool activo);

// A page of a directory list: the rows of the business in scope that meet `condiciones` (over the
// table as `alias`, with `parametros`, which hold ":n") and carry the words of `buscado` (through
// the word index, so the table is read for the page only), sorted by `orden` with ties by name and
// then id (pages never overlap), the record whose `columnaClave` is `exacta` (when not empty) first.
struct Consulta {
    QString alias;               // "c"
    QString columnas;            // the record's columns, each with the alias
    QString columnaClave;        // "identificacion_clave"
    QStringList condiciones;
    ParametrosLista parametros;
    listas::Orden orden;         // the key "NOMBRE" sorts by name alone
    QString buscado;
    QString exacta;
};
struct Pagina {
    qint64 total = 0;
    QJsonArray filas;
};
Pagina pagina(Contexto &c, const Tipo &t, const Consulta &q, const listas::Pagina &pg, const FormatoFila &formato);

// The list's cards, over the whole business whatever the filters: every record
// (`total_registros`) and those created since `desde` (`nuevos_mes`).
QJsonObject cifras(Contexto &c, const Tipo &t, const QString &desde);
}
