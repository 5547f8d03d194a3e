// The HTTP front under hostile connections: idle and slow connections, the connection cap,
// bodies refused by their declared length, lying lengths, keep-alive and pipelining, timeouts
// after served requests, answers larger than the socket buffers, clients that do not read or
// leave early, and password-hash floods. Each flood is a bounded number of sockets driven from the test, and
// another client must still be answered promptly (within a generous deadline) meanwhile.
// Connection handling does not depend on the database: SQLite only.
#include "servidor_prueba.h"
#include "core/cola_claves.h"
#include "core/frente_http.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <sched.h>
#include <vector>

namespace {
// Answer deadline of the client that must still be served during a flood.
constexpr int kPronto = 10000;

// A raw connection: writes what the test says and collects what comes back.
class Crudo {
public:
    explicit Crudo(quint16 puerto, const QByteArray &enviar = {})
    {
        QObject::connect(&s_, &QTcpSocket::readyRead, &s_, [this] { recibido_ += s_.readAll(); });
        QObject::connect(&s_, &QTcpSocket::connected, &s_, [this] { huboConexion_ = true; });
        if (!enviar.isEmpty())
            QObject::connect(&s_, &QTcpSocket::connected, &s_, [this, enviar] { s_.write(enviar); });
        s_.connectToHost(QHostAddress::LocalHost, puerto);
    }
    void escribir(const QByteArray &b)
    {
        if (s_.state() == QAbstractSocket::ConnectedState)
            s_.write(b);
    }
    bool cerrado() const { return s_.state() == QAbstractSocket::UnconnectedState; }
    bool conectado() const { return s_.state() == QAbstractSocket::ConnectedState; }
    // It connected (and may have been closed since).
    bool huboConexion() const { return huboConexion_; }
    const QByteArray &recibido() const { return recibido_; }
    // Status of the first answer (0: none yet).
    int status() const
    {
        return recibido_.startsWith("HTTP/1.1 ") ? recibido_.mid(9, 3).toInt() : 0;
    }
    int respuestas() const { return int(recibido_.count("HTTP/1.1 ")); }

private:
    QTcpSocket s_;
    QByteArray recibido_;
    bool huboConexion_ = false;
};

using Crudos = std::vector<std::unique_ptr<Crudo>>;

int contar(const Crudos &cs, const std::function<bool(const Crudo &)> &f)
{
    return int(std::count_if(cs.begin(), cs.end(), [&](const auto &c) { return f(*c); }));
}

QByteArray solicitudLogin(const QString &usuario, const QString &password)
{
    const QByteArray cuerpo = QJsonDocument(QJsonObject{{QStringLiteral("username"), usuario},
                                                        {QStringLiteral("password"), password}}).toJson(QJsonDocument::Compact);
    return "POST /auth/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: "
           + QByteArray::number(cuerpo.size()) + "\r\n\r\n" + cuerpo;
}

const QByteArray kGetDocumento = "GET /api/documentos/terminos HTTP/1.1\r\nHost: x\r\n\r\n";

// The bodies of the answers in `recibido`, in order (by their Content-Length); stops at an
// incomplete one.
QList<QByteArray> cuerpos(const QByteArray &recibido)
{
    QList<QByteArray> l;
    qsizetype pos = 0;
    while (true) {
        const qsizetype fin = recibido.indexOf("\r\n\r\n", pos);
        if (fin < 0)
            return l;
        const QByteArray cabeza = recibido.mid(pos, fin - pos).toLower();
        const qsizetype cl = cabeza.indexOf("content-length: ");
        const qint64 largo = cl < 0 ? 0 : cabeza.mid(cl + 16, cabeza.indexOf('\r', cl) - cl - 16).toLongLong();
        if (recibido.size() < fin + 4 + largo)
            return l;
        l << recibido.mid(fin + 4, largo);
        pos = fin + 4 + largo;
    }
}

// A front of its own whose answers the test decides: "/grande/N" answers N bytes at once,
// "/despues" keeps its answer for the test to give (or not) later.
struct FrentePropio {
    explicit FrentePropio(LimitesHttp l = {})
        : frente(l, [this](Solicitud &&s, Responder r) {
              if (s.ruta.startsWith(QStringLiteral("/grande/"))) {
                  SalidaHttp salida;
                  salida.cuerpo = QByteArray(s.ruta.section(QLatin1Char('/'), 2).toInt(), 'x');
                  return r(salida);
              }
              pendientes << r;
          })
    {
        frente.listen(QHostAddress::LocalHost, 0);
    }
    quint16 puerto() const { return frente.serverPort(); }
    FrenteHttp frente;
    QList<Responder> pendientes;
};
}

class PruebaConexiones : public QObject {
    Q_OBJECT

    static std::unique_ptr<ServidorPrueba> arrancar(const Configuracion &c)
    {
        return std::make_unique<ServidorPrueba>(ServidorPrueba::Motor::SQLite, c);
    }
    // One hashing thread and `cola` pieces of work waiting at most.
    std::unique_ptr<ServidorPrueba> conUnHiloDeHash(int cola)
    {
        Configuracion c = ServidorPrueba::configuracionPrueba();
        c.hilosHash = 1;
        c.colaHash = cola;
        return arrancar(c);
    }
    static int abiertas(ServidorPrueba &s) { return s.servidor().frente().conexionesAbiertas(); }
    // Another client, with a deadline of its own: the documents route needs no token.
    static int otroCliente(ServidorPrueba &s)
    {
        ClienteHttp h(s.url());
        h.setPlazoMs(kPronto);
        return h.get(QStringLiteral("/api/documentos/terminos")).status;
    }

private slots:
    void hilosDeHashAlFondo()
    {
        // The hashing threads: never more than the cores less one, and at the lowest scheduling
        // priority (SCHED_IDLE), so that a flood of sign-ins never takes the CPU from requests.
        ColaClaves cola(1000, 0);
        QVERIFY(cola.hilos() <= std::max(1, QThread::idealThreadCount() - 1));
        bool listo = false;
        QVERIFY(cola.encolar({QString(), QStringLiteral("x")}, [&](const seguridad::ResultadoClave &) { listo = true; }));
        QTRY_VERIFY_WITH_TIMEOUT(listo, 60000);
        int alFondo = 0;
        for (const QString &t : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile f(QStringLiteral("/proc/self/task/%1/stat").arg(t));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray stat = f.readAll();
            // After "pid (name) ", the fields from the third one on; the policy is the 41st.
            const QList<QByteArray> campos = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
            if (campos.value(41 - 3).toInt() == SCHED_IDLE)
                ++alFondo;
        }
        QVERIFY(alFondo >= 1);
    }

    void inactivasNoDejanFueraAOtros()
    {
        // Far more idle connections than the cap: the oldest idle ones are closed to make
        // room, the count stays at the cap, and a new client is answered.
        Configuracion c;
        c.maxConexiones = 40;
        auto srv = arrancar(c);
        QVERIFY2(srv->iniciado(), qPrintable(srv->error()));
        Crudos ociosas;
        for (int i = 0; i < 120; ++i)
            ociosas.push_back(std::make_unique<Crudo>(srv->servidor().puerto()));
        QTRY_VERIFY_WITH_TIMEOUT(contar(ociosas, [](const Crudo &k) { return k.cerrado(); }) >= 80, 20000);
        QVERIFY(abiertas(*srv) <= 40);
        QCOMPARE(otroCliente(*srv), 200);
        QVERIFY(abiertas(*srv) <= 40);
    }

    void inactivaSeCierra()
    {
        Configuracion c;
        c.plazoInactivaMs = 300;
        auto srv = arrancar(c);
        Crudo k(srv->servidor().puerto());
        QTRY_VERIFY(k.huboConexion());
        QTRY_VERIFY_WITH_TIMEOUT(k.cerrado(), 10000);
        QTRY_COMPARE(abiertas(*srv), 0);
    }

    void cabecerasLentasSeCortan()
    {
        // Heads sent byte by byte never finish: each connection is answered 408 and closed
        // after the header timeout, while others are served.
        Configuracion c;
        c.plazoCabeceraMs = 1000;
        auto srv = arrancar(c);
        Crudos lentas;
        for (int i = 0; i < 30; ++i)
            lentas.push_back(std::make_unique<Crudo>(srv->servidor().puerto(), "GET /api/documentos/terminos HTTP/1.1\r\nX-Lento: "));
        QTimer goteo;
        QObject::connect(&goteo, &QTimer::timeout, [&] {
            for (auto &k : lentas)
                k->escribir("a");
        });
        goteo.start(100);
        QCOMPARE(otroCliente(*srv), 200);
        QTRY_VERIFY_WITH_TIMEOUT(contar(lentas, [](const Crudo &k) { return k.cerrado(); }) == 30, 20000);
        QCOMPARE(contar(lentas, [](const Crudo &k) { return k.status() == 408; }), 30);
    }

    void cabeceraDemasiadoGrande()
    {
        Configuracion c;
        c.maxCabeceraBytes = 4096;
        auto srv = arrancar(c);
        Crudo k(srv->servidor().puerto(), "GET / HTTP/1.1\r\nX-Grande: " + QByteArray(10000, 'a') + "\r\n\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(k.cerrado(), 10000);
        QCOMPARE(k.status(), 431);
    }

    void cuerposRechazadosPorLongitudDeclarada()
    {
        // Ten 50 MB posts are refused by their declared length: the answers arrive although no
        // byte of any body was sent, and nothing is left open.
        auto srv = arrancar({});
        Crudos grandes;
        for (int i = 0; i < 10; ++i)
            grandes.push_back(std::make_unique<Crudo>(srv->servidor().puerto(),
                                                      "POST /auth/login HTTP/1.1\r\nContent-Type: application/json\r\n"
                                                      "Content-Length: 50000000\r\n\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(contar(grandes, [](const Crudo &k) { return k.status() == 413; }) == 10, 10000);
        QVERIFY(grandes.front()->recibido().contains("demasiado grande"));
        QTRY_VERIFY_WITH_TIMEOUT(contar(grandes, [](const Crudo &k) { return k.cerrado(); }) == 10, 10000);
        QTRY_COMPARE(abiertas(*srv), 0);
    }

    void cuerpoMasLargoQueLoDeclarado()
    {
        // Only the declared bytes are the body; what follows is read as the next request,
        // which is not one: refused and closed.
        auto srv = arrancar({});
        Crudo k(srv->servidor().puerto(), "POST /auth/login HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}"
                                              + QByteArray(200000, 'x'));
        QTRY_VERIFY_WITH_TIMEOUT(k.cerrado(), 10000);
        QCOMPARE(k.status(), 400);
        QVERIFY(k.recibido().contains("obligatorios"));
        QCOMPARE(k.respuestas(), 2);
    }

    void longitudQueMiente()
    {
        // A body that never completes is cut after the body timeout; others are served.
        Configuracion c;
        c.plazoCuerpoMs = 1000;
        auto srv = arrancar(c);
        Crudo k(srv->servidor().puerto(), "POST /auth/login HTTP/1.1\r\nContent-Length: 1000\r\n\r\n{\"username\"");
        QCOMPARE(otroCliente(*srv), 200);
        QTRY_VERIFY_WITH_TIMEOUT(k.cerrado(), 10000);
        QCOMPARE(k.status(), 408);
    }

    void todasOcupadas()
    {
        // At the cap with every connection in the middle of a body, a newcomer is told 503 at
        // once (and closed); when the slow bodies time out, service resumes.
        Configuracion c;
        c.maxConexiones = 5;
        c.plazoCuerpoMs = 5000;
        auto srv = arrancar(c);
        Crudos ocupadas;
        for (int i = 0; i < 5; ++i)
            ocupadas.push_back(std::make_unique<Crudo>(srv->servidor().puerto(), "POST /auth/login HTTP/1.1\r\nContent-Length: 100\r\n\r\n{"));
        QTRY_COMPARE(abiertas(*srv), 5);
        Crudo nueva(srv->servidor().puerto(), kGetDocumento);
        QTRY_VERIFY_WITH_TIMEOUT(nueva.cerrado(), 10000);
        QCOMPARE(nueva.status(), 503);
        QVERIFY(nueva.recibido().contains("ocupado"));
        QTRY_VERIFY_WITH_TIMEOUT(contar(ocupadas, [](const Crudo &k) { return k.cerrado(); }) == 5, 30000);
        QCOMPARE(otroCliente(*srv), 200);
    }

    void transferenciaPorTrozos()
    {
        auto srv = arrancar({});
        Crudo k(srv->servidor().puerto(), "POST /auth/login HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(k.cerrado(), 10000);
        QCOMPARE(k.status(), 411);
    }

    void mantenerYEncadenar()
    {
        // Two requests in one write are answered in order on the same connection, which then
        // stays open until the idle timeout.
        Configuracion c;
        c.plazoInactivaMs = 3000;
        auto srv = arrancar(c);
        Crudo k(srv->servidor().puerto(), kGetDocumento + "GET /api/no-existe HTTP/1.1\r\n\r\n");
        QTRY_COMPARE(k.respuestas(), 2);
        QCOMPARE(k.status(), 200);
        QVERIFY(k.recibido().indexOf("HTTP/1.1 404") > k.recibido().indexOf("HTTP/1.1 200"));
        QVERIFY(k.conectado());
        QTRY_VERIFY_WITH_TIMEOUT(k.cerrado(), 10000);
    }

    void hashesFueraDelHiloDePeticiones()
    {
        // Sign-ins hash on the hashing threads. With them saturated, a sign-in is refused at
        // once (429: the queue is full) and signed-in work is answered meanwhile; once they are
        // free, sign-ins are checked again.
        auto srv = conUnHiloDeHash(1);
        ClienteHttp http(srv->url());
        http.setPlazoMs(kPronto);
        const NegocioPrueba n = registrarNegocio(http, QStringLiteral("hashes"));
        QVERIFY(n.idNegocio > 0);
        ColaClaves &cola = srv->servidor().colaClaves();

        // Work that takes long: the cost of a hash lives in its own text.
        QString lento = seguridad::hashFicticio();
        lento.replace(QStringLiteral(",t=2,"), QStringLiteral(",t=400,"));
        int listos = 0;
        for (int i = 0; i < 2; ++i)
            QVERIFY(cola.encolar({lento, QStringLiteral("x")}, [&](const seguridad::ResultadoClave &) { ++listos; }));
        QVERIFY(!cola.encolar({lento, QStringLiteral("x")}, [](const seguridad::ResultadoClave &) {}));

        RespuestaHttp r = http.post(QStringLiteral("/auth/login"), {{QStringLiteral("username"), n.username},
                                                                    {QStringLiteral("password"), QStringLiteral("equivocada")}});
        QCOMPARE(r.status, 429);
        QVERIFY(r.json.value(QStringLiteral("mensaje")).toString().contains(QStringLiteral("ocupado")));
        // Refused before it runs: one its handler would refuse (no password) gets the same 429,
        // and so do the sign-up and the keyword door.
        QCOMPARE(http.post(QStringLiteral("/auth/login"), {{QStringLiteral("username"), n.username}}).status, 429);
        QCOMPARE(http.post(QStringLiteral("/auth/register"), {}).status, 429);
        QCOMPARE(http.post(QStringLiteral("/auth/clave-acceso-super"), {{QStringLiteral("clave"), QStringLiteral("x")}}).status, 429);
        QCOMPARE(http.get(QStringLiteral("/auth/verify"), n.access).status, 200);
        QCOMPARE(http.get(QStringLiteral("/api/sedes/%1").arg(n.idNegocio), n.access).status, 200);
        QVERIFY(cola.pendientes() > 0);

        QTRY_VERIFY_WITH_TIMEOUT(listos == 2, 120000);
        r = http.post(QStringLiteral("/auth/login"), {{QStringLiteral("username"), n.username},
                                                      {QStringLiteral("password"), QStringLiteral("equivocada")}});
        QCOMPARE(r.status, 400);
    }

    void plazosTrasUnaRespuesta_data()
    {
        QTest::addColumn<int>("cabeceraMs");
        QTest::addColumn<int>("cuerpoMs");
        QTest::addColumn<int>("inactivaMs");
        QTest::addColumn<QByteArray>("despues"); // what the client sends after its first answer
        QTest::addColumn<int>("status");         // of the second answer; 0: closed without one
        QTest::newRow("cabecera a medias") << 1000 << 30000 << 30000 << QByteArray("GET /api/documentos/terminos HTTP/1.1\r\nX-Lento: ") << 408;
        QTest::newRow("cuerpo a medias") << 30000 << 1000 << 30000 << QByteArray("POST /auth/login HTTP/1.1\r\nContent-Length: 100\r\n\r\n{") << 408;
        QTest::newRow("inactiva, plazo menor que el de la cabecera") << 30000 << 30000 << 1000 << QByteArray() << 0;
    }

    void plazosTrasUnaRespuesta()
    {
        // Every timeout still holds on a connection that has served a request already (its timer
        // is only moved when a deadline comes earlier than it is due).
        QFETCH(int, cabeceraMs);
        QFETCH(int, cuerpoMs);
        QFETCH(int, inactivaMs);
        QFETCH(QByteArray, despues);
        QFETCH(int, status);
        Configuracion c;
        c.plazoCabeceraMs = cabeceraMs;
        c.plazoCuerpoMs = cuerpoMs;
        c.plazoInactivaMs = inactivaMs;
        auto srv = arrancar(c);
        Crudo k(srv->servidor().puerto(), kGetDocumento);
        QTRY_COMPARE(k.respuestas(), 1);
        QCOMPARE(k.status(), 200);
        k.escribir(despues);
        QTRY_VERIFY_WITH_TIMEOUT(k.cerrado(), 20000);
        QCOMPARE(k.respuestas(), status ? 2 : 1);
        if (status)
            QVERIFY(k.recibido().indexOf("HTTP/1.1 " + QByteArray::number(status)) > 0);
        QTRY_COMPARE(abiertas(*srv), 0);
    }

    void respuestasMayoresQueLosBuffers()
    {
        // Two requests in one write, each answered with more bytes than the sockets hold: the
        // rest of each answer goes as the client makes room, whole and in order, and the
        // connection stays open.
        FrentePropio f;
        Crudo k(f.puerto(), "GET /grande/9000000 HTTP/1.1\r\n\r\nGET /grande/7000000 HTTP/1.1\r\n\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(cuerpos(k.recibido()).size() == 2, 60000);
        const QList<QByteArray> l = cuerpos(k.recibido());
        QCOMPARE(l.at(0).size(), 9000000);
        QCOMPARE(l.at(1).size(), 7000000);
        QCOMPARE(l.at(0).count('x') + l.at(1).count('x'), 16000000);
        QVERIFY(k.conectado());
        QCOMPARE(f.frente.conexionesAbiertas(), 1);
    }

    void clienteQueNoLeeSeCorta()
    {
        // A client that never reads its (large) answer is cut after the body timeout.
        LimitesHttp l;
        l.plazoCuerpoMs = 1000;
        FrentePropio f(l);
        QTcpSocket s;
        s.setReadBufferSize(1);
        s.connectToHost(QHostAddress::LocalHost, f.puerto());
        QVERIFY(s.waitForConnected(10000));
        s.write("GET /grande/30000000 HTTP/1.1\r\n\r\n");
        QTRY_COMPARE(f.frente.conexionesAbiertas(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(f.frente.conexionesAbiertas(), 0, 20000);
    }

    void clienteSeVaAntesDeLaRespuesta()
    {
        // The client leaves while its request is being handled: the connection is closed at once,
        // and the answer that comes later goes nowhere. Another request on a new connection is
        // answered as usual.
        FrentePropio f;
        {
            Crudo k(f.puerto(), "GET /despues HTTP/1.1\r\n\r\n");
            QTRY_COMPARE(f.pendientes.size(), 1);
        }
        QTRY_COMPARE(f.frente.conexionesAbiertas(), 0);
        SalidaHttp tarde;
        tarde.cuerpo = "{}";
        f.pendientes.takeFirst()(tarde);
        Crudo otra(f.puerto(), "GET /despues HTTP/1.1\r\n\r\n");
        QTRY_COMPARE(f.pendientes.size(), 1);
        f.pendientes.takeFirst()(tarde);
        QTRY_COMPARE(otra.respuestas(), 1);
        QCOMPARE(cuerpos(otra.recibido()), QList<QByteArray>{"{}"});
    }

    void inundacionDeIngresos()
    {
        // Twenty concurrent sign-ins with wrong passwords: every one is answered (refused, or
        // told to wait), and a signed-in read is answered while they run.
        auto srv = conUnHiloDeHash(2);
        ClienteHttp http(srv->url());
        http.setPlazoMs(kPronto);
        const NegocioPrueba n = registrarNegocio(http, QStringLiteral("inundada"));
        QVERIFY(n.idNegocio > 0);
        Crudos ingresos;
        for (int i = 0; i < 20; ++i)
            ingresos.push_back(std::make_unique<Crudo>(srv->servidor().puerto(), solicitudLogin(n.username, QStringLiteral("mala-%1").arg(i))));
        QCOMPARE(http.get(QStringLiteral("/auth/verify"), n.access).status, 200);
        QTRY_VERIFY_WITH_TIMEOUT(contar(ingresos, [](const Crudo &k) { return k.status() != 0; }) == 20, 60000);
        QCOMPARE(contar(ingresos, [](const Crudo &k) { return k.status() == 400 || k.status() == 429; }), 20);
    }
};

QTEST_GUILESS_MAIN(PruebaConexiones)
#include "tst_conexiones.moc"
