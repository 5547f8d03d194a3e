#pragma once
// The spreadsheet import's writes in parts (see modulos/importacion.h and core/trabajos.h): for an
// import that commits its rows in parts (on SQLite), what it wrote so far, how to take all of it
// back, and the hold on its business while it writes. The upload's routes are in
// modulos/importacion_rutas.cpp.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class BaseDatos;
class Trabajos;

namespace importacion {
// The file's name as the audit trail and the job's state show it: printable characters only, at
// most 120. It never names anything on disk.
QString nombreParaAuditoria(const QString &nombre);

// The rows written so far, to take them back if the import cannot end.
struct Escritos {
    QHash<QString, QList<qint64>> ids;   // entity key ("clientes", "productos", "proveedores") -> new ids
    qint64 ultimaAuditoria = 0;          // the business's last audit entry before the import
    QHash<QString, qint64> series;       // each numbering series' last number before the import
    int tramos = 0;                      // parts committed
};

// What Escritos needs from before the first row (in the import's first transaction).
void anotarInicio(BaseDatos &db, qint64 idNegocio, const QStringList &series, Escritos &e);

// Takes back every row of an import whose parts were committed, as the modules delete their own
// records (word index, stock, history), with its audit entries and its numbers, in one
// transaction. The business is held meanwhile, so nothing else can point at those rows yet.
void deshacer(BaseDatos &db, qint64 idNegocio, const Escritos &e);

// The business held while its rows are written in parts (core/trabajos.h).
class Retencion {
public:
    Retencion(Trabajos *t, qint64 idNegocio);
    ~Retencion();
    Retencion(const Retencion &) = delete;
    Retencion &operator=(const Retencion &) = delete;

private:
    Trabajos *t_;
    qint64 n_;
};
}
