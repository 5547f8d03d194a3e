#pragma once
// The frame of a service suite against a scripted server (servidor_simulado.h): the client's
// environment under the suite's name, the secure storage checked and a token stored for the whole
// suite; for each test function a new scripted server that answers `respuesta_` (200 "{}" unless
// the test sets another) with the program's requests pointed at it; the answer columns of a
// table of cases and the row's answer.
//
//   class TstX : public SuiteServicio {
//       Q_OBJECT
//   private slots:
//       void initTestCase() { QVERIFY2(iniciar(QStringLiteral("servicio_x")), qPrintable(fallo_)); }
//       void cleanupTestCase() { terminar(); }
//       void init() { abrirServidor(); }
//       void cleanup() { cerrarServidor(); }
//   };
#include "apoyo_cliente.h"
#include "servidor_simulado.h"

#include "services/token_service.h"
#include "utils/constantes.h"

#include <QObject>
#include <QTest>

#include <memory>

class SuiteServicio : public QObject {
protected:
    // True when the secure storage answers and the token is stored; otherwise fallo_ says why.
    bool iniciar(const QString &nombre)
    {
        prepararEntornoCliente(nombre);
        if (const QString fallo = comprobarAlmacenSeguro(); !fallo.isEmpty()) {
            fallo_ = QStringLiteral("secure storage unavailable: ") + fallo;
            return false;
        }
        esperar(TokenService::saveToken(QStringLiteral("token-guion")));
        return true;
    }
    void terminar() { esperar(TokenService::deleteToken()); }

    void abrirServidor()
    {
        srv_ = std::make_unique<ServidorSimulado>();
        constantes::fijarDireccionServidor(srv_->url());
        respuesta_ = con(200, "{}");
        srv_->responder([this](const PeticionSimulada &) { return respuesta_; });
    }
    void cerrarServidor() { srv_.reset(); }

    // A JSON answer.
    static RespuestaSimulada con(int status, const QByteArray &cuerpo) { return ServidorSimulado::json(status, cuerpo); }
    // A table of answers: the columns "status" and "cuerpo" of what the server gives...
    static void columnasRespuesta()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
    }
    // ...and, in the test, the row's answer given to the next requests.
    void responderFila()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        respuesta_ = con(status, cuerpo);
    }
    // The path and query of the last request.
    QByteArray ruta() const { return srv_->peticiones().last().ruta; }

    std::unique_ptr<ServidorSimulado> srv_;
    RespuestaSimulada respuesta_;
    QString fallo_;
};
