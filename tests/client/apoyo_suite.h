#pragma once
// The frame of a client suite against the stand-in server in this process: the client's
// environment under the suite's name, the secure storage checked, the screens prepared, one server
// for the whole suite with an HTTP client to it and the program's requests pointed at it; at the
// end the stored token removed and both stopped. Tests register businesses of their own on it
// rather than starting servers of their own.
//
//   class TstX : public SuitePantallas {
//       Q_OBJECT
//   private slots:
//       void initTestCase() { QVERIFY2(iniciar(QStringLiteral("x")), qPrintable(fallo_)); }
//       void init() { constantes::fijarDireccionServidor(srv_->url()); }   // when a test points elsewhere
//       void cleanupTestCase() { terminar(); }
//   };
#include "apoyo_pantallas.h"

#include "utils/constantes.h"

class SuitePantallas : public QObject {
protected:
    // True when everything is ready; otherwise fallo_ says what is not. `config` is the server's
    // (ServidorPrueba::configuracionPrueba() for a super account and its keyword).
    bool iniciar(const QString &nombre, const Configuracion &config = {})
    {
        prepararEntornoCliente(nombre);
        if (const QString fallo = comprobarAlmacenSeguro(); !fallo.isEmpty()) {
            fallo_ = QStringLiteral("secure storage unavailable: ") + fallo;
            return false;
        }
        prepararPantallas();
        srv_ = std::make_unique<ServidorPrueba>(ServidorPrueba::Motor::SQLite, config);
        if (!srv_->iniciado()) {
            fallo_ = srv_->error();
            return false;
        }
        http_ = std::make_unique<ClienteHttp>(srv_->url());
        constantes::fijarDireccionServidor(srv_->url());
        return true;
    }
    void terminar()
    {
        esperar(TokenService::deleteToken());
        http_.reset();
        srv_.reset();
    }

    std::unique_ptr<ServidorPrueba> srv_;
    std::unique_ptr<ClienteHttp> http_;
    QString fallo_;
};

// The test configuration for suites that sign in through the keyword far more often than a
// person would: the attempts it allows do not run out.
inline Configuracion configuracionIngresosRepetidos()
{
    Configuracion c = ServidorPrueba::configuracionPrueba();
    c.maxIntentosClave = 1000;
    return c;
}

// A branch added to the business through the API, as its administrator; its id (0 when refused).
inline qint64 sembrarSede(ClienteHttp &http, const NegocioPrueba &n, const QString &nombre)
{
    const RespuestaHttp r = http.post(QStringLiteral("/api/sedes"), {{QStringLiteral("nombre"), nombre}, {QStringLiteral("id_negocio"), n.idNegocio}},
                                      n.access);
    if (r.status != 201)
        qWarning() << "branch refused" << r.status << r.cuerpo;
    return r.json.value(QStringLiteral("id_sede")).toInteger();
}
