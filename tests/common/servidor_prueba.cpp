#include "servidor_prueba.h"
#include "core/base_datos.h"
#include "core/claves.h"
#include "core/seguridad.h"
#include "core/servicios.h"
#include "modulos/registro.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUrl>
#include <QUuid>
#include <QCoroNetworkReply>
#include <QCoroTask>

QString ServidorPrueba::nuevaBasePostgres()
{
    const QUrl u(qEnvironmentVariable("ORVANE_TEST_PG_URL"));
    static int n = 0;
    const QString nombre = QStringLiteral("orvane_t_%1_%2_%3").arg(QCoreApplication::applicationPid()).arg(++n)
                               .arg(QDateTime::currentMSecsSinceEpoch() % 100000);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("admin-prueba"));
        db.setHostName(u.host());
        db.setPort(u.port(5432));
        db.setUserName(u.userName());
        db.setPassword(u.password());
        db.setDatabaseName(u.path().mid(1));
        if (!db.open())
            return {};
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("CREATE DATABASE %1").arg(nombre)))
            return {};
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin-prueba"));
    QUrl v = u;
    v.setPath(QLatin1Char('/') + nombre);
    return v.toString();
}

Configuracion ServidorPrueba::configuracionPrueba()
{
    Configuracion c;
    c.superUsuario = QStringLiteral("root");
    c.superPassword = QStringLiteral("raiz-segura-1");
    c.superClave = QStringLiteral("clave-super");
    return c;
}

bool ServidorPrueba::hayPostgres()
{
    return !qEnvironmentVariable("ORVANE_TEST_PG_URL").isEmpty();
}

ServidorPrueba::ServidorPrueba(Motor motor, Configuracion base)
{
    Configuracion c = base;
    // Tests sign up many businesses, create many accounts and sign in many times from one
    // address: the per-address limits stay out of their way unless a test sets its own.
    const Configuracion porDefecto;
    if (c.maxIntentosClave == porDefecto.maxIntentosClave)
        c.maxIntentosClave = 100000;
    if (c.maxRegistrosDireccion == porDefecto.maxRegistrosDireccion)
        c.maxRegistrosDireccion = 100000;
    if (c.maxFallosLoginDireccion == porDefecto.maxFallosLoginDireccion)
        c.maxFallosLoginDireccion = 100000;
    c.host = QHostAddress::LocalHost;
    c.puerto = 0;
    c.carpetaDatos = dir_.path();
    if (motor == Motor::PostgreSQL) {
        c.baseDatos = nuevaBasePostgres();
        if (c.baseDatos.isEmpty()) {
            error_ = QStringLiteral("no PostgreSQL database could be created");
            return;
        }
    } else {
        c.baseDatos = QStringLiteral("sqlite:") + dir_.filePath(QStringLiteral("orvane.db"));
    }
    urlBaseDatos_ = c.baseDatos;
    servidor_ = std::make_unique<ServidorOrvane>(c, modulosDelServidor());
    puerto_ = servidor_->iniciar(&error_);
}

ServidorPrueba::~ServidorPrueba() = default;

QString ServidorPrueba::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(puerto_);
}

BaseDatos &ServidorPrueba::db()
{
    return servidor_->baseDatos();
}

QDate ServidorPrueba::hoyNegocio()
{
    return zona::local(servidor_->servicios().reloj.ahoraUtc(), zona::oDefecto({})).date();
}

Llamante ContextoPrueba::administrador(qint64 idNegocio, qint64 idUsuario)
{
    Llamante yo;
    yo.idUsuario = idUsuario;
    yo.idNegocio = idNegocio;
    yo.esAdmin = true;
    return yo;
}

ContextoPrueba::ContextoPrueba(ServidorPrueba &srv, qint64 idNegocio, qint64 idUsuario)
    : ctx_(sol_, srv.db(), srv.servidor().servicios(), administrador(idNegocio, idUsuario))
{
}

QString ServidorPrueba::nuevaBase(Motor motor, const QString &carpeta)
{
    return motor == Motor::PostgreSQL ? nuevaBasePostgres() : QStringLiteral("sqlite:") + carpeta + QStringLiteral("/orvane.db");
}

QString DosProcesos::iniciar(ServidorPrueba::Motor motor, const QString &sufijo)
{
    const QString base = ServidorPrueba::nuevaBase(motor, dir.path());
    if (base.isEmpty())
        return QStringLiteral("no database");
    if (!uno.iniciar(base, dir.path()))
        return uno.salida();
    if (!dos.iniciar(base, dir.path()))
        return dos.salida();
    ClienteHttp http(uno.url());
    negocio = registrarNegocio(http, sufijo);
    return negocio.idNegocio > 0 ? QString() : QStringLiteral("sign-up refused");
}

QNetworkReply *postSinEsperar(QNetworkAccessManager &red, const QString &url, const QJsonObject &cuerpo, const QString &token)
{
    QNetworkRequest req{QUrl(url)};
    req.setRawHeader("Content-Type", "application/json");
    req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    req.setRawHeader("Idempotency-Key", QUuid::createUuid().toByteArray(QUuid::WithoutBraces));
    return red.post(req, QJsonDocument(cuerpo).toJson(QJsonDocument::Compact));
}

ServidorHijo::~ServidorHijo()
{
    detener();
}

bool ServidorHijo::iniciar(const QString &urlBaseDatos, const QString &carpetaDatos, const QStringList &entorno)
{
    detener();
    proc_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The request log goes to a file of the data folder, as on a busy server: on standard error it
    // would pile up unread in this process.
    env.insert(QStringLiteral("ORVANE_REQUEST_LOG"), carpetaDatos + QStringLiteral("/solicitudes.log"));
    for (const QString &e : entorno)
        env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
    proc_->setProcessEnvironment(env);
    proc_->setProcessChannelMode(QProcess::SeparateChannels);
    proc_->start(programa_.isEmpty() ? QStringLiteral(ORVANE_SERVER_BIN) : programa_,
                 {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--database"), urlBaseDatos, QStringLiteral("--data-dir"),
                  carpetaDatos});
    if (!proc_->waitForStarted(10000))
        return false;
    // The first line says where it listens, once it accepts connections.
    QByteArray linea;
    QDeadlineTimer limite(30000);
    while (!linea.contains('\n') && !limite.hasExpired()) {
        if (proc_->state() != QProcess::Running)
            break;
        proc_->waitForReadyRead(200);
        linea += proc_->readAllStandardOutput();
    }
    salida_ = QString::fromUtf8(linea + proc_->readAllStandardError());
    const int dos = int(linea.lastIndexOf(':'));
    puerto_ = quint16(linea.mid(dos + 1).trimmed().toUInt());
    return linea.startsWith("listening on ") && puerto_ != 0;
}

QString ServidorHijo::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(puerto_);
}

qint64 ServidorHijo::pid() const
{
    return proc_ ? proc_->processId() : 0;
}

bool ServidorHijo::esperarFin(int ms)
{
    if (!proc_)
        return true;
    return proc_->state() == QProcess::NotRunning || proc_->waitForFinished(ms);
}

void ServidorHijo::detener()
{
    if (!proc_)
        return;
    if (proc_->state() != QProcess::NotRunning) {
        proc_->terminate();
        if (!proc_->waitForFinished(10000))
            proc_->kill();
        proc_->waitForFinished(5000);
    }
    proc_.reset();
    puerto_ = 0;
}

namespace {
QCoro::Task<RespuestaHttp> enviar(QNetworkAccessManager &red, QNetworkRequest req, QByteArray metodo, QByteArray cuerpo)
{
    QNetworkReply *r = red.sendCustomRequest(req, metodo, cuerpo);
    co_await r;
    RespuestaHttp out;
    out.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.cuerpo = r->readAll();
    out.contentType = r->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    out.json = QJsonDocument::fromJson(out.cuerpo).object();
    r->deleteLater();
    co_return out;
}
}

RespuestaHttp ClienteHttp::crudo(const QByteArray &metodo, const QString &ruta, const QByteArray &cuerpo,
                                 const QList<QPair<QByteArray, QByteArray>> &cabeceras)
{
    QNetworkRequest req(QUrl(base_ + ruta));
    req.setTransferTimeout(plazoMs_);
    for (const auto &c : cabeceras)
        req.setRawHeader(c.first, c.second);
    return QCoro::waitFor(enviar(red_, req, metodo, cuerpo));
}

namespace {
QList<QPair<QByteArray, QByteArray>> cabeceras(const QString &token, const QByteArray &clave = {})
{
    QList<QPair<QByteArray, QByteArray>> h{{"Content-Type", "application/json"}};
    if (!token.isEmpty())
        h.append({"Authorization", "Bearer " + token.toUtf8()});
    if (!clave.isEmpty())
        h.append({"Idempotency-Key", clave});
    return h;
}
QByteArray json(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
}

RespuestaHttp ClienteHttp::get(const QString &ruta, const QString &token) { return crudo("GET", ruta, {}, cabeceras(token)); }
RespuestaHttp ClienteHttp::del(const QString &ruta, const QString &token) { return crudo("DELETE", ruta, {}, cabeceras(token)); }
RespuestaHttp ClienteHttp::post(const QString &ruta, const QJsonObject &c, const QString &token, const QByteArray &clave)
{
    // As the program does: every POST with a session carries a key of its own unless one is given.
    QByteArray k = clave;
    if (k.isEmpty() && !token.isEmpty())
        k = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    return crudo("POST", ruta, json(c), cabeceras(token, k));
}
RespuestaHttp ClienteHttp::put(const QString &ruta, const QJsonObject &c, const QString &token) { return crudo("PUT", ruta, json(c), cabeceras(token)); }
RespuestaHttp ClienteHttp::patch(const QString &ruta, const QJsonObject &c, const QString &token) { return crudo("PATCH", ruta, json(c), cabeceras(token)); }

QJsonObject cuerpoRegistro(const QString &sufijo, const QString &modo)
{
    return {{QStringLiteral("tipo_persona"), QStringLiteral("juridica")},
            {QStringLiteral("nombre_negocio"), QStringLiteral("Negocio ") + sufijo},
            {QStringLiteral("nit"), QStringLiteral("900%1-7").arg(qHash(sufijo) % 1000000, 6, 10, QLatin1Char('0'))},
            {QStringLiteral("email_negocio"), QStringLiteral("facturas@%1.co").arg(sufijo)},
            {QStringLiteral("telefono_negocio"), QString()},
            {QStringLiteral("direccion"), QStringLiteral("Calle 10 # 5-20")},
            {QStringLiteral("ciudad"), QStringLiteral("Medellín")},
            {QStringLiteral("departamento"), QStringLiteral("Antioquia")},
            {QStringLiteral("sector"), modo},
            {QStringLiteral("negocio_modo"), modo},
            {QStringLiteral("num_sedes"), 1},
            {QStringLiteral("nombres"), QStringLiteral("Ana María")},
            {QStringLiteral("apellidos"), QStringLiteral("Gómez")},
            {QStringLiteral("tipo_documento"), QStringLiteral("CC")},
            {QStringLiteral("numero_documento"), QStringLiteral("1020304050")},
            {QStringLiteral("genero"), QStringLiteral("femenino")},
            {QStringLiteral("fecha_nacimiento"), QJsonValue::Null},
            {QStringLiteral("email"), QStringLiteral("ana@%1.co").arg(sufijo)},
            {QStringLiteral("celular"), QStringLiteral("3001234567")},
            {QStringLiteral("direccion_empleado"), QString()},
            {QStringLiteral("ciudad_empleado"), QJsonValue::Null},
            {QStringLiteral("departamento_empleado"), QJsonValue::Null},
            {QStringLiteral("cargo"), QStringLiteral("Administrador")},
            {QStringLiteral("tipo_contrato"), QStringLiteral("indefinido")},
            {QStringLiteral("salario_base"), 1300000},
            {QStringLiteral("fecha_ingreso"), QJsonValue::Null},
            {QStringLiteral("eps"), QString()},
            {QStringLiteral("afp_pension"), QString()},
            {QStringLiteral("arl"), QString()},
            {QStringLiteral("caja_compensacion"), QString()},
            {QStringLiteral("banco"), QString()},
            {QStringLiteral("tipo_cuenta"), QStringLiteral("ahorros")},
            {QStringLiteral("numero_cuenta"), QString()},
            {QStringLiteral("username"), QStringLiteral("admin_") + sufijo},
            {QStringLiteral("password"), QStringLiteral("clave-segura-1")},
            {QStringLiteral("acepta_legal"), true}};
}

NegocioPrueba registrarNegocio(ClienteHttp &http, const QString &sufijo, const QString &modo)
{
    NegocioPrueba n;
    const QJsonObject cuerpo = cuerpoRegistro(sufijo, modo);
    const RespuestaHttp r = http.post(QStringLiteral("/auth/register"), cuerpo);
    if (r.status != 201) {
        qWarning() << "sign-up refused" << r.status << r.cuerpo;
        return n;
    }
    n.username = cuerpo.value(QStringLiteral("username")).toString();
    n.password = cuerpo.value(QStringLiteral("password")).toString();
    const RespuestaHttp l = http.post(QStringLiteral("/auth/login"), {{QStringLiteral("username"), n.username},
                                                                     {QStringLiteral("password"), n.password}});
    if (l.status != 200)
        return n;
    n.access = l.json.value(QStringLiteral("access_token")).toString();
    n.refresh = l.json.value(QStringLiteral("refresh_token")).toString();
    n.usuario = l.json.value(QStringLiteral("usuario")).toObject();
    n.idNegocio = n.usuario.value(QStringLiteral("id_negocio")).toInteger();
    n.idUsuario = n.usuario.value(QStringLiteral("id_usuario")).toInteger();
    return n;
}

NegocioPrueba crearUsuarioConRol(ServidorPrueba &srv, ClienteHttp &http, const NegocioPrueba &negocio,
                                 const QString &username, const QString &rol, const QJsonObject &permisos,
                                 bool debeCambiarPassword)
{
    BaseDatos &db = srv.db();
    const QString ahora = QDateTime::currentDateTime().toString(Qt::ISODate);
    const qint64 idRol = db.insertar(QStringLiteral("INSERT INTO roles (id_negocio, nombre, permisos, creado_en) "
                                                    "VALUES (:n, :r, :p, :c) RETURNING id_rol"),
                                     {{":n", negocio.idNegocio}, {":r", rol},
                                      {":p", QString::fromUtf8(QJsonDocument(permisos).toJson(QJsonDocument::Compact))},
                                      {":c", ahora}});
    const qint64 sede = db.valor(QStringLiteral("SELECT MIN(id_sede) FROM sedes WHERE id_negocio = :n"), {{":n", negocio.idNegocio}}).toLongLong();
    const QString password = QStringLiteral("clave-usuario-1");
    db.ejecutar(QStringLiteral("INSERT INTO usuarios (id_negocio, id_rol, id_sede, username, username_clave, password_hash, nombre_completo, "
                               "genero, debe_cambiar_password, creado_en) VALUES (:n, :r, :s, :u, :uc, :h, :nc, 'masculino', :d, :c)"),
                {{":n", negocio.idNegocio}, {":r", idRol}, {":s", sede}, {":u", username}, {":uc", claves::deTexto(username)},
                 {":h", seguridad::hashPassword(password)}, {":nc", QStringLiteral("Carlos Pérez")},
                 {":d", debeCambiarPassword ? 1 : 0}, {":c", ahora}});
    NegocioPrueba u;
    u.idNegocio = negocio.idNegocio;
    u.username = username;
    u.password = password;
    const RespuestaHttp l = http.post(QStringLiteral("/auth/login"), {{QStringLiteral("username"), username},
                                                                     {QStringLiteral("password"), password}});
    u.access = l.json.value(QStringLiteral("access_token")).toString();
    u.refresh = l.json.value(QStringLiteral("refresh_token")).toString();
    u.usuario = l.json.value(QStringLiteral("usuario")).toObject();
    u.idUsuario = u.usuario.value(QStringLiteral("id_usuario")).toInteger();
    return u;
}

NegocioPrueba crearCuentaPorApi(ClienteHttp &http, const NegocioPrueba &quien, const QString &username, qint64 idRol)
{
    NegocioPrueba u;
    const RespuestaHttp r = http.post(QStringLiteral("/api/usuarios/"),
                                      {{QStringLiteral("id_negocio"), quien.idNegocio}, {QStringLiteral("username"), username},
                                       {QStringLiteral("password"), QStringLiteral("clave-cuenta-1")},
                                       {QStringLiteral("nombre_completo"), QStringLiteral("Cuenta ") + username},
                                       {QStringLiteral("id_rol"), idRol}},
                                      quien.access);
    if (r.status != 201) {
        qWarning() << "account refused" << r.status << r.cuerpo;
        return u;
    }
    u.idNegocio = quien.idNegocio;
    u.idUsuario = r.json.value(QStringLiteral("id_usuario")).toInteger();
    u.username = username;
    u.password = QStringLiteral("clave-cuenta-1");
    const RespuestaHttp l = http.post(QStringLiteral("/auth/login"), {{QStringLiteral("username"), username},
                                                                     {QStringLiteral("password"), u.password}});
    u.access = l.json.value(QStringLiteral("access_token")).toString();
    u.refresh = l.json.value(QStringLiteral("refresh_token")).toString();
    u.usuario = l.json.value(QStringLiteral("usuario")).toObject();
    return u;
}

QJsonObject matrizPermisos(std::initializer_list<std::pair<const char *, QStringList>> m)
{
    QJsonObject o;
    for (const auto &[k, v] : m)
        o.insert(QString::fromLatin1(k), QJsonArray::fromStringList(v));
    return o;
}

QString carpetaSalidaPruebas()
{
    QString d = qEnvironmentVariable("ORVANE_TEST_OUTPUT");
    if (d.isEmpty())
        d = QDir::tempPath() + QStringLiteral("/orvane-test-output");
    QDir().mkpath(d);
    return d;
}
