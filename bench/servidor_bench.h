#pragma once
// The stand-in server as a process of its own for a benchmark, on a new database: SQLite in `datos`,
// or with --postgres among the arguments a new database of the PostgreSQL of ORVANE_TEST_PG_URL.
//
//   QTemporaryDir datos;  ServidorHijo servidor;
//   if (const int fallo = iniciarServidorBench(servidor, app.arguments(), datos)) return fallo;
#include "servidor_prueba.h"

#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

// 0 when the server runs (its database's address in `base`, for a bench that seeds it directly);
// otherwise the exit code, with why on stderr (2: --postgres without a PostgreSQL, 1: the server did
// not start).
inline int iniciarServidorBench(ServidorHijo &servidor, const QStringList &argumentos, const QTemporaryDir &datos,
                                QString *base = nullptr)
{
    const bool pg = argumentos.contains(QStringLiteral("--postgres"));
    if (pg && !ServidorPrueba::hayPostgres()) {
        std::fprintf(stderr, "--postgres needs ORVANE_TEST_PG_URL\n");
        return 2;
    }
    const QString url = ServidorPrueba::nuevaBase(pg ? ServidorPrueba::Motor::PostgreSQL : ServidorPrueba::Motor::SQLite, datos.path());
    if (base)
        *base = url;
    if (url.isEmpty() || !servidor.iniciar(url, datos.path())) {
        std::fprintf(stderr, "orvane-server did not start: %s\n", qPrintable(servidor.salida()));
        return 1;
    }
    return 0;
}
