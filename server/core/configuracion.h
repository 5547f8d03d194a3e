#pragma once
#include "common/dinero.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QHostAddress>

// A year's legal payroll figures: the monthly minimum wage and the transport allowance.
struct CifrasNominaAnio {
    int anio = 0;
    Dinero smmlv;
    Dinero auxilioTransporte;
    // As the settings write it: "2027:1750905:249095", cents only when there are some.
    QString texto() const;
    bool operator==(const CifrasNominaAnio &) const = default;
};

// Settings of the server: command line first, then environment, then the settings file
// (orvane-server.ini in the data folder), then defaults.
struct Configuracion {
    QHostAddress host = QHostAddress::LocalHost;
    quint16 puerto = 8750;
    QString baseDatos;           // "sqlite:PATH" or "postgresql://user:pass@host:port/db"
    QString carpetaDatos;
    QString superUsuario;        // first super-administrator account, when set
    QString superPassword;
    QString superClave;          // access keyword of the super sign-in, when set
    int ttlAccesoSeg = 1800;     // access tokens: longer than the client's 1200 s refresh tick
    int ttlRefrescoSeg = 30 * 24 * 3600;
    int graciaRefrescoSeg = 60;  // a rotated refresh token still works this long
    // Wrong keywords at the access-keyword door per address and window (ordinary sign-ins pass
    // the door too; new accounts' user names are compared with the keyword without counting).
    int maxIntentosClave = 20;
    int ventanaIntentosSeg = 900;
    // Stored idempotency keys are kept this long, and never less than a week: the client reuses a
    // write's key for as long as its dialog keeps that write pending (a retry), and a register left
    // open over a long weekend must still get its first answer back. A key that carries its time
    // and is older than this is refused, never run again (core/idempotencia.h).
    static constexpr int kVigenciaMinimaIdempotenciaSeg = 7 * 24 * 3600;
    int vigenciaIdempotenciaSeg = kVigenciaMinimaIdempotenciaSeg;
    // Failed sign-ins: per user name and address, and per address across user names.
    int maxFallosLogin = 10;
    int ventanaFallosLoginSeg = 300;
    int maxFallosLoginDireccion = 50;
    int ventanaFallosDireccionSeg = 900;
    // Wrong current passwords on the password change, per account.
    int maxFallosCambioPassword = 5;
    // Business sign-ups per address and hour.
    int maxRegistrosDireccion = 10;
    int ventanaRegistrosSeg = 3600;
    // Keys each of those counters keeps at most (the least recently used goes first).
    int maxEntradasLimitador = 10000;

    // Connections and requests (see core/frente_http.h).
    int maxConexiones = 512;
    int maxCabeceraBytes = 32 * 1024;
    qint64 maxCuerpoBytes = 8 * 1024 * 1024;
    int plazoCabeceraMs = 10'000;
    int plazoCuerpoMs = 30'000;
    int plazoInactivaMs = 30'000;
    // Password hashing threads (0: half the cores, 1 to 4) and the work that may wait for them.
    int hilosHash = 0;
    int colaHash = 32;
    // Threads that serve reading requests (GET), each with its own database connection (0: one
    // per core, 2 to 8; -1: none, every request on the writing connection). See core/lectores.h.
    int hilosLectura = 0;
    // A GET whose route has lately taken less than this many microseconds on average runs on the
    // server's thread even when reads come together: handing it to a reading thread and its answer
    // back costs more than it saves (0: every read that comes with others goes to them).
    int lecturaLigeraUs = 100;
    // SQLite: how long one committed part of an import written in parts lasts at most (see
    // modulos/importacion.cpp); other writes wait at most about that long. 0: a part per row.
    int tramoImportacionMs = 100;
    // SQLite: page cache per connection and memory-mapped reads, in MiB.
    int cacheSqliteMb = 64;
    int mmapSqliteMb = 1024;

    bool silencioso = false;
    // The request log (core/registro_solicitudes.h): "-" standard error, a file's path, empty none.
    // The program logs to standard error unless ORVANE_REQUEST_LOG [request_log] says "off" or a
    // file, or --quiet is given.
    QString registroSolicitudes;
    // Key of the stored provider secrets (see core/cifrado.h); empty: the key file of the data folder.
    QString feClave;
    // How the simulated electronic-invoicing provider behaves: "normal", "rechazar" (it refuses
    // every request) or "sin_respuesta" (it never answers in time), to try the retry paths.
    QString feSimulacion = QStringLiteral("normal");
    // Payroll figures of years that the schema does not bring (a new year is decreed each
    // December), written into nomina_parametros at start: `--nomina-anio AÑO:SMMLV:AUXILIO`
    // (repeatable), ORVANE_NOMINA_ANIOS (entries joined by ";") or the settings file's [nomina]
    // section (`AÑO = SMMLV:AUXILIO`), amounts in pesos with at most two decimals. The first of
    // those three that holds any year is the one read. See nomina::fijarCifrasAnios.
    QList<CifrasNominaAnio> nominaAnios;

    // Reads argv/env/settings file. Returns an error text when the arguments are wrong.
    static Configuracion desdeEntorno(const QStringList &args, QString *error);
    QString urlBaseDatos() const;
};
