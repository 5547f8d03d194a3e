#pragma once
// The frame of a client suite that drives screens against the stand-in server in this process:
// the client's environment under the suite's name, the secure storage checked, the screens
// prepared, the server started and an HTTP client to it; at the end the stored token removed and
// both stopped.
//
//   class TstX : public SuitePantallas {
//       Q_OBJECT
//   private slots:
//       void initTestCase() { QVERIFY2(iniciar(QStringLiteral("x")), qPrintable(fallo_)); }
//       void cleanupTestCase() { terminar(); }
//   };
#include "apoyo_pantallas.h"

class SuitePantallas : public QObject {
protected:
    // True when everything is ready; otherwise fallo_ says what is not.
    bool iniciar(const QString &nombre)
    {
        prepararEntornoCliente(nombre);
        if (const QString fallo = comprobarAlmacenSeguro(); !fallo.isEmpty()) {
            fallo_ = QStringLiteral("secure storage unavailable: ") + fallo;
            return false;
        }
        prepararPantallas();
        srv_ = std::make_unique<ServidorPrueba>();
        if (!srv_->iniciado()) {
            fallo_ = srv_->error();
            return false;
        }
        http_ = std::make_unique<ClienteHttp>(srv_->url());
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
