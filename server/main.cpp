#include "core/configuracion.h"
#include "core/servidor.h"
#include "modulos/registro.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <csignal>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/socket.h>
#include <unistd.h>

namespace {
int gSenal[2];
void alRecibir(int) { char c = 1; (void)::write(gSenal[0], &c, 1); }

const char kAyuda[] = R"(Uso: orvane-server [opciones]

Servidor de Orvane VEL. Cada ajuste se toma de la línea de órdenes, si no de su variable de entorno,
si no de orvane-server.ini en la carpeta de datos (la clave entre corchetes), si no de su valor por
defecto.

  --listen HOST:PUERTO      ORVANE_LISTEN [listen]. Por defecto 127.0.0.1:8750; puerto 0: uno libre.
  --database URL            ORVANE_DATABASE [database]. sqlite:RUTA o
                            postgresql://usuario:clave@host:puerto/base; por defecto orvane.db en
                            la carpeta de datos.
  --data-dir CARPETA        ORVANE_DATA_DIR. Por defecto ~/.local/share/orvane.
  --super-user NOMBRE       ORVANE_SUPER_USER [super_user]: primera cuenta de superadministrador.
  --super-password CLAVE    ORVANE_SUPER_PASSWORD [super_password]: su contraseña.
  --super-clave TEXTO       ORVANE_SUPER_CLAVE [super_clave]: palabra de acceso del superadministrador.
  --fe-clave TEXTO          ORVANE_FE_CLAVE [fe_clave]: llave de los secretos del proveedor de
                            facturación; por defecto fe_clave.key en la carpeta de datos.
  --fe-simulacion MODO      ORVANE_FE_SIMULACION [fe_simulacion]: normal, rechazar o sin_respuesta.
  --nomina-anio AÑO:SMMLV:AUXILIO
                            ORVANE_NOMINA_ANIOS (AÑO:SMMLV:AUXILIO;AÑO:SMMLV:AUXILIO...), o en el
                            archivo la sección [nomina] con líneas AÑO = SMMLV:AUXILIO.
                            Salario mínimo mensual y auxilio de transporte de un año, en pesos
                            (enteros o con centavos tras un punto: 2027:1750905:249095); la opción
                            se repite para varios años. Al iniciar se guardan para liquidar la
                            nómina de ese año, o corrigen las guardadas si ningún período de ese año
                            está cerrado. Un valor mal escrito impide iniciar.
  --quiet                   Sin registro de solicitudes.
  --help                    Muestra esta ayuda.

Solo por entorno o archivo (ver README): ORVANE_ACCESS_TTL [access_ttl], ORVANE_REFRESH_TTL
[refresh_ttl], ORVANE_REFRESH_GRACE [refresh_grace], ORVANE_IDEMPOTENCY_TTL [idempotency_ttl],
ORVANE_MAX_CONNECTIONS [max_connections], ORVANE_MAX_HEADER_BYTES [max_header_bytes],
ORVANE_MAX_BODY_BYTES [max_body_bytes], ORVANE_HEADER_TIMEOUT [header_timeout], ORVANE_BODY_TIMEOUT
[body_timeout], ORVANE_IDLE_TIMEOUT [idle_timeout], ORVANE_HASH_THREADS [hash_threads],
ORVANE_HASH_QUEUE [hash_queue], ORVANE_READ_THREADS [read_threads], ORVANE_LIGHT_READ_US [light_read_us], ORVANE_SQLITE_CACHE_MB
[sqlite_cache_mb], ORVANE_SQLITE_MMAP_MB [sqlite_mmap_mb], ORVANE_REQUEST_LOG [request_log] (registro de
solicitudes: off, o la ruta de un archivo; por defecto la salida de errores), ORVANE_LOGIN_FAILURES [login_failures],
ORVANE_LOGIN_FAILURES_PER_ADDRESS [login_failures_per_address], ORVANE_KEYWORD_ATTEMPTS
[keyword_attempts], ORVANE_SIGNUPS_PER_ADDRESS [signups_per_address].

Imprime "listening on http://HOST:PUERTO" cuando acepta conexiones y se detiene limpiamente con SIGTERM.
)";

// Memory a request frees stays with the process for the next one instead of going back to the
// system at once: with glibc's defaults every large answer or statement buffer is mapped and
// unmapped anew, and the top of the heap trimmed after each request, which costs a serving
// thread more than the work itself. Allocations up to 16 MiB come from the heap (no fresh map
// per buffer) and the heap is trimmed only when 64 MiB lie free at its top.
void conservarMemoriaLiberada()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}
}

int main(int argc, char **argv)
{
    // ORVANE_MEMORIA_GLIBC (read only when set) keeps glibc's defaults: the benchmarks measure the
    // server both ways.
    if (qEnvironmentVariableIsEmpty("ORVANE_MEMORIA_GLIBC"))
        conservarMemoriaLiberada();
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("orvane-server"));
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        QTextStream(stdout) << QString::fromUtf8(kAyuda);
        return 0;
    }
    QString error;
    const Configuracion config = Configuracion::desdeEntorno(args, &error);
    if (!error.isEmpty()) {
        QTextStream(stderr) << error << '\n';
        return 2;
    }
    ServidorOrvane servidor(config, modulosDelServidor());
    const quint16 puerto = servidor.iniciar(&error);
    if (puerto == 0) {
        QTextStream(stderr) << "orvane-server: " << error << '\n';
        return 1;
    }
    // Clean stop on SIGTERM/SIGINT: the event loop ends and the database closes.
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, gSenal);
    QSocketNotifier notificador(gSenal[1], QSocketNotifier::Read);
    QObject::connect(&notificador, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    std::signal(SIGTERM, alRecibir);
    std::signal(SIGINT, alRecibir);

    QString host = config.host.toString();
    if (config.host.protocol() == QAbstractSocket::IPv6Protocol)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QTextStream(stdout) << "listening on http://" << host << ':' << puerto << Qt::endl;
    return app.exec();
}
