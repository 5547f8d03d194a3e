#include "core/configuracion.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QProcessEnvironment>
#include <algorithm>

namespace {
QString valor(const QStringList &args, const QString &opcion, const QString &env,
              const QSettings &ini, const QString &clave)
{
    const int i = args.indexOf(opcion);
    if (i >= 0 && i + 1 < args.size())
        return args.at(i + 1);
    for (const QString &a : args)
        if (a.startsWith(opcion + QLatin1Char('=')))
            return a.mid(opcion.size() + 1);
    const QString e = qEnvironmentVariable(env.toUtf8().constData());
    if (!e.isEmpty())
        return e;
    return ini.value(clave).toString();
}
}

Configuracion Configuracion::desdeEntorno(const QStringList &args, QString *error)
{
    Configuracion c;
    QString carpeta = valor(args, QStringLiteral("--data-dir"), QStringLiteral("ORVANE_DATA_DIR"),
                            QSettings(), QString());
    if (carpeta.isEmpty())
        carpeta = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                  + QStringLiteral("/orvane");
    QDir().mkpath(carpeta);
    c.carpetaDatos = carpeta;
    const QSettings ini(carpeta + QStringLiteral("/orvane-server.ini"), QSettings::IniFormat);

    const QString listen = valor(args, QStringLiteral("--listen"), QStringLiteral("ORVANE_LISTEN"), ini,
                                 QStringLiteral("listen"));
    if (!listen.isEmpty()) {
        const int dos = listen.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const uint p = listen.mid(dos + 1).toUInt(&ok);
        QString h = dos > 0 ? listen.left(dos) : QStringLiteral("127.0.0.1");
        if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
            h = h.mid(1, h.size() - 2);
        if (dos < 0 || !ok || p > 65535 || c.host.setAddress(h) == false) {
            if (error) *error = QStringLiteral("--listen espera HOST:PUERTO, por ejemplo 127.0.0.1:8750");
            return c;
        }
        c.puerto = quint16(p);
    }
    c.baseDatos = valor(args, QStringLiteral("--database"), QStringLiteral("ORVANE_DATABASE"), ini,
                        QStringLiteral("database"));
    c.superUsuario = valor(args, QStringLiteral("--super-user"), QStringLiteral("ORVANE_SUPER_USER"), ini,
                           QStringLiteral("super_user"));
    c.superPassword = valor(args, QStringLiteral("--super-password"), QStringLiteral("ORVANE_SUPER_PASSWORD"), ini,
                            QStringLiteral("super_password"));
    c.superClave = valor(args, QStringLiteral("--super-clave"), QStringLiteral("ORVANE_SUPER_CLAVE"), ini,
                         QStringLiteral("super_clave"));
    const auto entero = [&](const char *env, const QString &clave, int def) {
        bool ok = false;
        const int v = valor(QStringList(), QString(), QString::fromLatin1(env), ini, clave).toInt(&ok);
        return ok ? v : def;
    };
    const auto positivo = [&](const char *env, const QString &clave, int def) {
        const int v = entero(env, clave, def);
        return v > 0 ? v : def;
    };
    // Durations in seconds (fractions allowed), kept in milliseconds.
    const auto ms = [&](const char *env, const QString &clave, int def) {
        bool ok = false;
        const double v = valor(QStringList(), QString(), QString::fromLatin1(env), ini, clave).toDouble(&ok);
        return ok && v > 0 && v < 86400 ? int(v * 1000) : def;
    };
    c.ttlAccesoSeg = entero("ORVANE_ACCESS_TTL", QStringLiteral("access_ttl"), c.ttlAccesoSeg);
    c.ttlRefrescoSeg = entero("ORVANE_REFRESH_TTL", QStringLiteral("refresh_ttl"), c.ttlRefrescoSeg);
    c.graciaRefrescoSeg = entero("ORVANE_REFRESH_GRACE", QStringLiteral("refresh_grace"), c.graciaRefrescoSeg);
    c.vigenciaIdempotenciaSeg = std::max(60, entero("ORVANE_IDEMPOTENCY_TTL", QStringLiteral("idempotency_ttl"), c.vigenciaIdempotenciaSeg));
    c.maxConexiones = positivo("ORVANE_MAX_CONNECTIONS", QStringLiteral("max_connections"), c.maxConexiones);
    c.maxCabeceraBytes = positivo("ORVANE_MAX_HEADER_BYTES", QStringLiteral("max_header_bytes"), c.maxCabeceraBytes);
    c.maxCuerpoBytes = positivo("ORVANE_MAX_BODY_BYTES", QStringLiteral("max_body_bytes"), int(c.maxCuerpoBytes));
    c.plazoCabeceraMs = ms("ORVANE_HEADER_TIMEOUT", QStringLiteral("header_timeout"), c.plazoCabeceraMs);
    c.plazoCuerpoMs = ms("ORVANE_BODY_TIMEOUT", QStringLiteral("body_timeout"), c.plazoCuerpoMs);
    c.plazoInactivaMs = ms("ORVANE_IDLE_TIMEOUT", QStringLiteral("idle_timeout"), c.plazoInactivaMs);
    c.hilosHash = entero("ORVANE_HASH_THREADS", QStringLiteral("hash_threads"), c.hilosHash);
    c.colaHash = positivo("ORVANE_HASH_QUEUE", QStringLiteral("hash_queue"), c.colaHash);
    c.hilosLectura = std::clamp(entero("ORVANE_READ_THREADS", QStringLiteral("read_threads"), c.hilosLectura), -1, 64);
    c.cacheSqliteMb = std::clamp(positivo("ORVANE_SQLITE_CACHE_MB", QStringLiteral("sqlite_cache_mb"), c.cacheSqliteMb), 1, 65536);
    c.mmapSqliteMb = std::clamp(entero("ORVANE_SQLITE_MMAP_MB", QStringLiteral("sqlite_mmap_mb"), c.mmapSqliteMb), 0, 1 << 20);
    c.maxFallosLogin = positivo("ORVANE_LOGIN_FAILURES", QStringLiteral("login_failures"), c.maxFallosLogin);
    c.maxFallosLoginDireccion = positivo("ORVANE_LOGIN_FAILURES_PER_ADDRESS", QStringLiteral("login_failures_per_address"),
                                       c.maxFallosLoginDireccion);
    c.maxIntentosClave = positivo("ORVANE_KEYWORD_ATTEMPTS", QStringLiteral("keyword_attempts"), c.maxIntentosClave);
    c.maxRegistrosDireccion = positivo("ORVANE_SIGNUPS_PER_ADDRESS", QStringLiteral("signups_per_address"), c.maxRegistrosDireccion);
    c.silencioso = args.contains(QStringLiteral("--quiet"));
    c.feClave = valor(args, QStringLiteral("--fe-clave"), QStringLiteral("ORVANE_FE_CLAVE"), ini, QStringLiteral("fe_clave"));
    const QString simulacion = valor(args, QStringLiteral("--fe-simulacion"), QStringLiteral("ORVANE_FE_SIMULACION"), ini,
                                     QStringLiteral("fe_simulacion"));
    if (!simulacion.isEmpty()) {
        if (!QStringList{QStringLiteral("normal"), QStringLiteral("rechazar"), QStringLiteral("sin_respuesta")}.contains(simulacion)) {
            if (error) *error = QStringLiteral("--fe-simulacion espera normal, rechazar o sin_respuesta");
            return c;
        }
        c.feSimulacion = simulacion;
    }
    return c;
}

QString Configuracion::urlBaseDatos() const
{
    if (!baseDatos.isEmpty())
        return baseDatos;
    return QStringLiteral("sqlite:") + carpetaDatos + QStringLiteral("/orvane.db");
}
