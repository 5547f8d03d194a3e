#pragma once
// A list screen that reloads on every keystroke, against a scripted server: the answer to "a" is
// held back until the one to "ab" has been painted; when it arrives at last it changes nothing.
//
//   comprobarRespuestaAdelantada<NotasCreditoScreen>(
//       [](const QByteArray &busqueda) { return QByteArray(R"({"items": [{"id_nota_credito": 1}], "total": 1})"); },
//       [](const QByteArray &busqueda) { return QStringLiteral("nota_1"); });
//
// A list's failed load and its retry: GuionQueFalla answers a server error until `falla` turns
// false, then the page it was given.
#include "apoyo_pantallas.h"
#include "servidor_simulado.h"

#include "utils/constantes.h"

#include <functional>

// `pagina(busqueda)` is the body the server answers for a search text, with one row whose id is
// `idFila(busqueda)`.
template<class S>
void comprobarRespuestaAdelantada(const std::function<QByteArray(const QByteArray &)> &pagina,
                                  const std::function<QString(const QByteArray &)> &idFila)
{
    ServidorSimulado guion;
    QList<std::function<void()>> retenidas;
    guion.manejar([&](const PeticionSimulada &p, ServidorSimulado::Contestar contestar) {
        const QByteArray busqueda = p.ruta.mid(p.ruta.indexOf("search=") + 7).split('&').first();
        RespuestaSimulada r;
        r.cuerpo = pagina(busqueda);
        if (busqueda == "a")
            retenidas.append([contestar, r] { contestar(r); });
        else
            contestar(r);
    });
    constantes::fijarDireccionServidor(guion.url());
    PantallaPrueba<S> s(std::nullopt, UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "administrador"}}));
    QVERIFY(s.cargada());
    QLineEdit *caja = s.p->pagina()->buscador()->lineEdit();
    caja->setFocus();
    QTest::keyClick(caja, 'a');
    QTRY_COMPARE(retenidas.size(), 1);
    QVERIFY(s.tras([&] { QTest::keyClick(caja, 'b'); }));
    QVERIFY(s.fila(idFila("ab")));
    QSignalSpy cambios(&s.p->lista(), &NotificadorBase::changed);
    RegistroPeticiones llegadas;
    retenidas.first()();
    QTRY_COMPARE(llegadas.peticiones().size(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(cambios.count(), 0);
    QVERIFY(s.fila(idFila("ab")));
    QVERIFY(!s.fila(idFila("a")));
    // The first load, "a" and "ab": one request each.
    QCOMPARE(guion.peticiones().size(), 3);
}

// A scripted server that answers every request with a server error (500) while `falla` holds, and
// with `pagina` after.
struct GuionQueFalla {
    ServidorSimulado guion;
    bool falla = true;

    explicit GuionQueFalla(QByteArray pagina)
    {
        guion.responder([this, pagina](const PeticionSimulada &) {
            RespuestaSimulada r;
            if (falla) {
                r.status = 500;
                r.cuerpo = R"({"error": "fallo interno"})";
            } else {
                r.cuerpo = pagina;
            }
            return r;
        });
    }
    GuionQueFalla(const GuionQueFalla &) = delete;
    GuionQueFalla &operator=(const GuionQueFalla &) = delete;
};
