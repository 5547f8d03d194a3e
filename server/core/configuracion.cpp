#include "core/configuracion.h"
#include "core/privado.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QProcessEnvironment>
#include <QRegularExpression>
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

// Every value of an option that may come more than once ("--opcion V" and "--opcion=V"), in
// order; `sinValor` when the last one closes the command line without its value.
QStringList valores(const QStringList &args, const QString &opcion, bool *sinValor)
{
    QStringList r;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == opcion) {
            if (i + 1 == args.size())
                *sinValor = true;
            else
                r.append(args.at(++i));
        } else if (a.startsWith(opcion + QLatin1Char('='))) {
            r.append(a.mid(opcion.size() + 1));
        }
    }
    return r;
}

// An amount in pesos as a setting writes it: digits with an optional point and decimals, exact
// to the cent ("1750905", "1750905.5", "1750905.50"; further decimals only as zeros). `motivo`
// says what is wrong with it.
std::optional<Dinero> montoAjuste(const QString &texto, const QString &nombre, QString *motivo)
{
    static const QRegularExpression forma(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    if (!forma.match(texto).hasMatch()) {
        *motivo = QStringLiteral("%1 «%2» no es un monto en pesos").arg(nombre, texto);
        return std::nullopt;
    }
    const qsizetype punto = texto.indexOf(QLatin1Char('.'));
    for (qsizetype i = punto + 3; punto >= 0 && i < texto.size(); ++i) {
        if (texto.at(i) != QLatin1Char('0')) {
            *motivo = QStringLiteral("%1 «%2» tiene fracciones de centavo").arg(nombre, texto);
            return std::nullopt;
        }
    }
    const std::optional<Dinero> d = Dinero::desdeTexto(texto);
    if (!d)
        *motivo = QStringLiteral("%1 «%2» es demasiado grande").arg(nombre, texto);
    else if (d->esCero())
        *motivo = QStringLiteral("%1 debe ser mayor que cero").arg(nombre);
    return d && !d->esCero() ? d : std::nullopt;
}

QString pesosAjuste(Dinero d)
{
    const qint64 c = d.centavos();
    return c % 100 == 0 ? QString::number(c / 100) : QStringLiteral("%1.%2").arg(c / 100).arg(c % 100, 2, 10, QLatin1Char('0'));
}

// One year's figures, "AÑO:SMMLV:AUXILIO"; nothing, with `motivo`, when it is not sound.
std::optional<CifrasNominaAnio> cifrasNomina(const QString &entrada, QString *motivo)
{
    const QStringList partes = entrada.split(QLatin1Char(':'));
    if (partes.size() != 3) {
        *motivo = QStringLiteral("lleva tres partes separadas por dos puntos");
        return std::nullopt;
    }
    CifrasNominaAnio c;
    static const QRegularExpression cuatroCifras(QStringLiteral("^[0-9]{4}$"));
    const QString anio = partes.at(0).trimmed();
    c.anio = anio.toInt();
    if (!cuatroCifras.match(anio).hasMatch() || c.anio < 2000 || c.anio > 2100) {
        *motivo = QStringLiteral("el año «%1» no es un año entre 2000 y 2100").arg(anio);
        return std::nullopt;
    }
    const auto smmlv = montoAjuste(partes.at(1).trimmed(), QStringLiteral("el salario mínimo"), motivo);
    if (!smmlv)
        return std::nullopt;
    const auto auxilio = montoAjuste(partes.at(2).trimmed(), QStringLiteral("el auxilio de transporte"), motivo);
    if (!auxilio)
        return std::nullopt;
    if (*auxilio >= *smmlv) {
        *motivo = QStringLiteral("el auxilio de transporte (%1) debe ser menor que el salario mínimo (%2)")
                      .arg(pesosAjuste(*auxilio), pesosAjuste(*smmlv));
        return std::nullopt;
    }
    c.smmlv = *smmlv;
    c.auxilioTransporte = *auxilio;
    return c;
}

// The payroll figures of the settings: the command line's, else the environment's, else the
// settings file's. Empty, with `error`, when one entry is not sound.
QList<CifrasNominaAnio> aniosNomina(const QStringList &args, const QSettings &ini, QString *error)
{
    const QString ejemplo = QStringLiteral("Se espera AÑO:SALARIO_MÍNIMO:AUXILIO_DE_TRANSPORTE en pesos, por ejemplo "
                                           "2027:1750905:249095 o 2027:1750905.50:249095.");
    bool sinValor = false;
    QString origen = QStringLiteral("--nomina-anio");
    QStringList entradas = valores(args, origen, &sinValor);
    if (sinValor) {
        *error = QStringLiteral("--nomina-anio no trae valor. ") + ejemplo;
        return {};
    }
    if (entradas.isEmpty()) {
        origen = QStringLiteral("ORVANE_NOMINA_ANIOS");
        for (const QString &e : qEnvironmentVariable("ORVANE_NOMINA_ANIOS").split(QLatin1Char(';')))
            if (!e.trimmed().isEmpty())
                entradas.append(e.trimmed());
    }
    if (entradas.isEmpty()) {
        origen = QStringLiteral("orvane-server.ini [nomina]");
        const QString grupo = QStringLiteral("nomina/");
        for (const QString &clave : ini.allKeys()) {
            if (!clave.startsWith(grupo))
                continue;
            // The file's reader splits a value at its commas: put them back, so a decimal comma is
            // refused by name rather than lost.
            const QVariant v = ini.value(clave);
            const QString texto = v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
            entradas.append(clave.mid(grupo.size()) + QLatin1Char(':') + texto);
        }
    }
    QList<CifrasNominaAnio> r;
    for (const QString &entrada : std::as_const(entradas)) {
        QString motivo;
        const auto c = cifrasNomina(entrada, &motivo);
        const bool repetido = c && std::any_of(r.begin(), r.end(), [&](const CifrasNominaAnio &o) { return o.anio == c->anio; });
        if (repetido)
            motivo = QStringLiteral("el año %1 viene más de una vez").arg(c->anio);
        if (!c || repetido) {
            *error = QStringLiteral("%1 «%2»: %3. %4").arg(origen, entrada, motivo, ejemplo);
            return {};
        }
        r.append(*c);
    }
    return r;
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
    privado::crearCarpeta(carpeta);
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
    c.vigenciaIdempotenciaSeg = std::max(Configuracion::kVigenciaMinimaIdempotenciaSeg,
                                         entero("ORVANE_IDEMPOTENCY_TTL", QStringLiteral("idempotency_ttl"), c.vigenciaIdempotenciaSeg));
    c.maxConexiones = positivo("ORVANE_MAX_CONNECTIONS", QStringLiteral("max_connections"), c.maxConexiones);
    c.maxCabeceraBytes = positivo("ORVANE_MAX_HEADER_BYTES", QStringLiteral("max_header_bytes"), c.maxCabeceraBytes);
    c.maxCuerpoBytes = positivo("ORVANE_MAX_BODY_BYTES", QStringLiteral("max_body_bytes"), int(c.maxCuerpoBytes));
    c.plazoCabeceraMs = ms("ORVANE_HEADER_TIMEOUT", QStringLiteral("header_timeout"), c.plazoCabeceraMs);
    c.plazoCuerpoMs = ms("ORVANE_BODY_TIMEOUT", QStringLiteral("body_timeout"), c.plazoCuerpoMs);
    c.plazoInactivaMs = ms("ORVANE_IDLE_TIMEOUT", QStringLiteral("idle_timeout"), c.plazoInactivaMs);
    c.hilosHash = entero("ORVANE_HASH_THREADS", QStringLiteral("hash_threads"), c.hilosHash);
    c.colaHash = positivo("ORVANE_HASH_QUEUE", QStringLiteral("hash_queue"), c.colaHash);
    c.hilosLectura = std::clamp(entero("ORVANE_READ_THREADS", QStringLiteral("read_threads"), c.hilosLectura), -1, 64);
    c.lecturaLigeraUs = std::clamp(entero("ORVANE_LIGHT_READ_US", QStringLiteral("light_read_us"), c.lecturaLigeraUs), 0, 1'000'000);
    c.cacheSqliteMb = std::clamp(positivo("ORVANE_SQLITE_CACHE_MB", QStringLiteral("sqlite_cache_mb"), c.cacheSqliteMb), 1, 65536);
    c.mmapSqliteMb = std::clamp(entero("ORVANE_SQLITE_MMAP_MB", QStringLiteral("sqlite_mmap_mb"), c.mmapSqliteMb), 0, 1 << 20);
    c.maxFallosLogin = positivo("ORVANE_LOGIN_FAILURES", QStringLiteral("login_failures"), c.maxFallosLogin);
    c.maxFallosLoginDireccion = positivo("ORVANE_LOGIN_FAILURES_PER_ADDRESS", QStringLiteral("login_failures_per_address"),
                                       c.maxFallosLoginDireccion);
    c.maxIntentosClave = positivo("ORVANE_KEYWORD_ATTEMPTS", QStringLiteral("keyword_attempts"), c.maxIntentosClave);
    c.maxRegistrosDireccion = positivo("ORVANE_SIGNUPS_PER_ADDRESS", QStringLiteral("signups_per_address"), c.maxRegistrosDireccion);
    c.silencioso = args.contains(QStringLiteral("--quiet"));
    c.registroSolicitudes = valor(QStringList(), QString(), QStringLiteral("ORVANE_REQUEST_LOG"), ini, QStringLiteral("request_log")).trimmed();
    if (c.registroSolicitudes.isEmpty())
        c.registroSolicitudes = QStringLiteral("-");
    if (c.silencioso || QStringList{QStringLiteral("off"), QStringLiteral("0"), QStringLiteral("no"), QStringLiteral("none")}
                            .contains(c.registroSolicitudes.toLower()))
        c.registroSolicitudes.clear();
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
    QString errorNomina;
    c.nominaAnios = aniosNomina(args, ini, &errorNomina);
    if (error && !errorNomina.isEmpty())
        *error = errorNomina;
    return c;
}

QString CifrasNominaAnio::texto() const
{
    return QStringLiteral("%1:%2:%3").arg(anio).arg(pesosAjuste(smmlv), pesosAjuste(auxilioTransporte));
}

QString Configuracion::urlBaseDatos() const
{
    if (!baseDatos.isEmpty())
        return baseDatos;
    return QStringLiteral("sqlite:") + carpetaDatos + QStringLiteral("/orvane.db");
}
