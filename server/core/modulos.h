#pragma once
// What the modules hand the server at start.
//
// The core knows no module: it routes, runs transactions, keeps callers and jobs, and takes its
// routes and start-up work from a list of `Modulo` it is given. The program's start (and every
// test that runs a server) passes the list that modulos/registro.h puts together:
//
//   ServidorOrvane servidor(config, modulosDelServidor());
//
// A module that needs more at start adds it to its entry there, never to the core.
#include <QList>
#include <functional>

class BaseDatos;
class Enrutador;
struct Configuracion;

struct Modulo {
    const char *nombre = "";
    // Declares the module's routes (see core/http.h).
    std::function<void(Enrutador &)> rutas;
    // Work on the stored data once the schema is current and before the server takes requests
    // (records that later migrations or the settings call for); in the order of the list. Empty:
    // none. A throw stops the start with its text.
    std::function<void(BaseDatos &, const Configuracion &)> alIniciar = {};
};

using Modulos = QList<Modulo>;
