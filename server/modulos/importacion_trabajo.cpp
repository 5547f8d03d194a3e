/*
 * Before the first row, anotarInicio records the business's last audit entry and each series' last
 * number in an Escritos. If the import cannot end, deshacer uses that Escritos and the ids it
 * collected to remove every committed row, its audit entries and its numbers in one transaction. A
 * Retencion holds the business for as long as it lives, from the first part written until the undo
 * is over. nombreParaAuditoria only cleans the file name that is shown.
 */
#include "modulos/importacion_trabajo.h"
#include "core/base_datos.h"
#include "core/trabajos.h"
#include "modulos/busqueda.h"

#include <QDebug>

namespace importacion {
QString nombreParaAuditoria(const QString &nombre)
{
    // Only the last 120 characters are kept, and non-printable ones are then dropped, so the
    // result can be shorter. A 200-character name keeps characters 81 to 200.
    QString limpio;
    for (const QChar ch : nombre.right(120))
        if (ch.isPrint())
            limpio.append(ch);
    return limpio;
}


void anotarInicio(BaseDatos &db, qint64 n, const QStringList &series, Escritos &e)
{
    // COALESCE gives 0 when the business has no audit entry yet. deshacer then removes every entry
    // of the business above id 0.
    e.ultimaAuditoria = db.valor(QStringLiteral("SELECT COALESCE(MAX(id_auditoria), 0) FROM auditoria WHERE id_negocio = :n"),
                                 {{":n", n}}).toLongLong();
    for (const QString &s : series)
        e.series.insert(s, db.valor(QStringLiteral("SELECT COALESCE(MAX(ultimo), 0) FROM series WHERE id_negocio = :n AND serie = :s"),
                                    {{":n", n}, {":s", s}}).toLongLong());
}

void deshacer(BaseDatos &db, qint64 n, const Escritos &e)
{
    db.comenzar(true);
    try {
        // Each product's dependents go first: its word index entry, kardex and stock_sedes rows,
        // and then the product row.
        for (const qint64 id : e.ids.value(QStringLiteral("productos"))) {
            busqueda::borrar(db, QStringLiteral("producto"), id);
            db.ejecutar(QStringLiteral("DELETE FROM kardex WHERE id_producto = :p"), {{":p", id}});
            db.ejecutar(QStringLiteral("DELETE FROM stock_sedes WHERE id_producto = :p"), {{":p", id}});
            db.ejecutar(QStringLiteral("DELETE FROM productos WHERE id_producto = :p"), {{":p", id}});
        }
        for (const qint64 id : e.ids.value(QStringLiteral("clientes"))) {
            busqueda::borrar(db, QStringLiteral("cliente"), id);
            db.ejecutar(QStringLiteral("DELETE FROM clientes WHERE id_cliente = :c"), {{":c", id}});
        }
        for (const qint64 id : e.ids.value(QStringLiteral("proveedores"))) {
            busqueda::borrar(db, QStringLiteral("proveedor"), id);
            db.ejecutar(QStringLiteral("DELETE FROM proveedores WHERE id_proveedor = :p"), {{":p", id}});
        }
        db.ejecutar(QStringLiteral("DELETE FROM auditoria WHERE id_negocio = :n AND id_auditoria > :a"), {{":n", n}, {":a", e.ultimaAuditoria}});
        for (auto it = e.series.cbegin(); it != e.series.cend(); ++it)
            db.ejecutar(QStringLiteral("UPDATE series SET ultimo = :u WHERE id_negocio = :n AND serie = :s"),
                        {{":u", it.value()}, {":n", n}, {":s", it.key()}});
        db.confirmar();
    } catch (...) {
        db.revertir();
        qWarning().noquote() << "an import written in parts could not be taken back; business" << n;
        throw;
    }
}

// The hold is taken in the constructor and released in the destructor, so it ends on every exit,
// exceptions included. Copying is deleted so the release happens once.
Retencion::Retencion(Trabajos *t, qint64 n) : t_(t), n_(n)
{
    t_->retener(n_, true);
}

Retencion::~Retencion()
{
    t_->retener(n_, false);
}
}
