#pragma once
// A scripted server, a signed-in scope that never met a real server and a 1200 × 800 window: for
// the tests that open the program's dialogs and look at what they do and send.
//
//   EscenarioGuion e;
//   e.iniciar("tst_x", [](const PeticionSimulada &p) { return ServidorSimulado::json(200, "{}"); });  // initTestCase
//   e.abrirVentana();   // init
//   e.cerrar();         // cleanup
#include "apoyo_pantallas.h"
#include "servidor_simulado.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/token_service.h"
#include "utils/constantes.h"

struct EscenarioGuion {
    std::unique_ptr<ServidorSimulado> guion;
    std::unique_ptr<AmbitoRaiz> ambito;
    std::unique_ptr<QWidget> ventana;

    void iniciar(const QString &nombre, std::function<RespuestaSimulada(const PeticionSimulada &)> responder)
    {
        prepararEntornoCliente(nombre);
        prepararPantallas();
        guion = std::make_unique<ServidorSimulado>();
        constantes::fijarDireccionServidor(guion->url());
        guion->responder(std::move(responder));
        esperar(TokenService::saveToken(QStringLiteral("token-guion")));
    }
    // An administrator of business 4 and a window shown and active.
    void abrirVentana()
    {
        ambito = std::make_unique<AmbitoRaiz>();
        ambito->auth().setUsuario(UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "administrador"}}));
        ventana = std::make_unique<QWidget>();
        ventana->resize(1200, 800);
        ventana->show();
        QVERIFY(QTest::qWaitForWindowExposed(ventana.get()));
    }
    void cerrar()
    {
        while (AppModal *m = modal())
            m->cerrarCon({});
        ventana.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ambito.reset();
    }
    AppModal *modal() const { return AppModal::superior(ventana.get()); }
};
