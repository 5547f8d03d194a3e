#pragma once
// The base of the server suites over real HTTP: the engine it runs on, a server with an empty
// database, a client for it and the businesses the suite registers first. A suite derives from it,
// starts it in initTestCase() and runs once per engine:
//
//   class PruebaCaja : public SuiteServidor {
//       Q_OBJECT
//   public:
//       using SuiteServidor::SuiteServidor;
//   private slots:
//       void initTestCase() { iniciar({QStringLiteral("cajaa"), QStringLiteral("cajab")}); }   // a_ and b_
//       void turno() { ... http_->post(..., a_.access) ... contar("SELECT COUNT(*) FROM ...") ... }
//   };
//   int main(int argc, char **argv) { QCoreApplication app(argc, argv); return ejecutarEnCadaMotor<PruebaCaja>(argc, argv); }
#include "core/base_datos.h"
#include "servidor_prueba.h"

#include <QObject>
#include <QStringList>
#include <QtTest>

#include <memory>

class SuiteServidor : public QObject {
public:
    explicit SuiteServidor(ServidorPrueba::Motor motor) : motor_(motor) {}

protected:
    // A business to register first: the prefix of its name and its business mode.
    struct NegocioInicial {
        QString nombre;
        QString modo = QStringLiteral("comercio");
    };

    // Starts the server with `config` and registers the first businesses, in order, as a_ then
    // b_. A failure fails the calling test function.
    void iniciar(const QList<NegocioInicial> &negocios = {}, const Configuracion &config = ServidorPrueba::configuracionPrueba())
    {
        srv_ = std::make_unique<ServidorPrueba>(motor_, config);
        QVERIFY2(srv_->iniciado(), qPrintable(srv_->error()));
        http_ = std::make_unique<ClienteHttp>(srv_->url());
        NegocioPrueba *destino[] = {&a_, &b_};
        for (int i = 0; i < negocios.size() && i < 2; ++i) {
            *destino[i] = registrarNegocio(*http_, negocios.at(i).nombre, negocios.at(i).modo);
            QVERIFY2(destino[i]->idNegocio > 0, qPrintable(negocios.at(i).nombre));
        }
        if (negocios.size() == 2)
            QVERIFY(a_.idNegocio != b_.idNegocio);
    }
    // The first column of the first row of a query, as a number.
    qint64 contar(const QString &sql) { return srv_->db().valor(sql).toLongLong(); }

    ServidorPrueba::Motor motor_;
    std::unique_ptr<ServidorPrueba> srv_;
    std::unique_ptr<ClienteHttp> http_;
    NegocioPrueba a_;
    NegocioPrueba b_;
};
