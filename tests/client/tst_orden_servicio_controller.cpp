// The service-order editor's controller without any widget, against a scripted server: the
// figures of the lines to the cent, a stored order brought back (its lines completed from the
// catalogue, its own concept kept), a failed read of the technicians said and retried, the checks
// before a save in their order, and the key of its saves (a lost answer retried carries the same
// key; a corrected order after a refusal, a new one).
#include "apoyo_perdida.h"
#include "apoyo_servicios.h"
#include "servidor_simulado.h"

#include "models/linea_documento.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/orden_servicio_controller.h"
#include "services/config_service.h"
#include "utils/constantes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {
// A service that must be scheduled, with its default concept, and a product.
const QByteArray kCatalogo = R"([
    {"tipo_item":"servicio","id_servicio":12,"nombre":"Mantenimiento","precio_venta":119000,"unidad_medida":"Hora",
     "requiere_agenda":true,"ejecutable_en_sitio":true,"concepto_retencion_default":"servicios_generales"},
    {"tipo_item":"producto","id_producto":7,"nombre":"Filtro","precio_venta":23800,"unidad_medida":"Unidad","stock_empaquetado":5}])";
const QByteArray kRetenciones = R"({"conceptos":[{"codigo":"servicios_generales","nombre":"Servicios generales","tarifa":0.04,"base_minima_uvt":2},
    {"codigo":"compras","nombre":"Compras","tarifa":0.025,"base_minima_uvt":27}],"uvt":49799})";
const QByteArray kTecnicos = R"({"empleados":[{"id_empleado":3,"nombre_completo":"Ana Ríos"},{"id_empleado":4,"nombres":"Luis","apellidos":"Mora"}],
    "total":2,"page":1,"total_pages":1})";

// A line as the line editor gives it: its total with IVA and its rate.
LineaCarrito linea(const char *tipo, qint64 id, double cantidad, double total, double iva)
{
    const bool servicio = QByteArray(tipo) == "servicio";
    return LineaCarrito::fromJson({{"tipo_item", tipo},
                                   {servicio ? "id_servicio" : "id_producto", id},
                                   {"nombre", "x"},
                                   {"cantidad", cantidad},
                                   {"precio_unitario", total / cantidad},
                                   {"total_linea", total},
                                   {"iva_rate", iva},
                                   {"requiere_agenda", false},
                                   {"concepto_retencion_default", servicio ? QJsonValue("servicios_generales") : QJsonValue()}});
}

const QJsonObject kCliente{{"id_cliente", 9}, {"nombre", "Taller Sur"}, {"identificacion", "900500600"}};

// A signed-in scope, a scripted server and a controller over them.
struct Banco {
    ServidorSimulado srv;
    AmbitoRaiz ambito;
    std::unique_ptr<OrdenServicioController> c;
    RespuestaSimulada tecnicos = ServidorSimulado::json(200, kTecnicos);
    RespuestaSimulada escritura = ServidorSimulado::json(201, R"({"success":true,"id_orden":31,"codigo_comercial":"OS-31"})");

    explicit Banco(std::optional<QJsonObject> existente = std::nullopt)
    {
        ConfigService::olvidarRetenciones();
        constantes::fijarDireccionServidor(srv.url());
        ambito.auth().setUsuario(UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "administrador"}}));
        srv.responder([this](const PeticionSimulada &p) {
            if (p.metodo != "GET")
                return escritura;
            if (p.ruta.startsWith("/api/catalogo/4"))
                return ServidorSimulado::json(200, kCatalogo);
            if (p.ruta == "/api/config/retenciones")
                return ServidorSimulado::json(200, kRetenciones);
            if (p.ruta.startsWith("/api/empleados/4"))
                return tecnicos;
            return ServidorSimulado::json(404, R"({"error":"no"})");
        });
        c = std::make_unique<OrdenServicioController>(ambito, std::move(existente));
    }
    // A new order ready to save: customer and one unscheduled product line.
    void lista()
    {
        esperar(c->cargar());
        c->elegirCliente(kCliente);
        c->agregarLinea(linea("producto", 7, 2, 47600, 0.19));
    }
};
}

class TstOrdenServicioController : public SuiteServicio {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("orden_servicio_controller")), qPrintable(fallo_)); }
    void cleanupTestCase() { terminar(); }

    // The figures: IVA comes out of each line's total (prices carry it), rounded to the cent once
    // per line, and the subtotal and the IVA add up to the total; a line replaced or removed moves
    // them at once.
    void totales_data()
    {
        QTest::addColumn<QList<double>>("totales");
        QTest::addColumn<QList<double>>("tasas");
        QTest::addColumn<qint64>("subtotal");
        QTest::addColumn<qint64>("iva");
        QTest::addColumn<qint64>("total");
        QTest::newRow("una línea al 19 %") << QList<double>{119000} << QList<double>{0.19} << qint64(10000000) << qint64(1900000) << qint64(11900000);
        QTest::newRow("sin IVA") << QList<double>{50000} << QList<double>{0} << qint64(5000000) << qint64(0) << qint64(5000000);
        // 10,01 / 1,19 = 8,4117…: 8,41 a line, not 16,8235… rounded once.
        QTest::newRow("redondeo por línea") << QList<double>{10.01, 10.01} << QList<double>{0.19, 0.19} << qint64(1682) << qint64(320) << qint64(2002);
        QTest::newRow("tasas mezcladas") << QList<double>{33333.33, 105} << QList<double>{0.05, 0.19} << qint64(3183427) << qint64(160406)
                                          << qint64(3343833);
    }
    void totales()
    {
        QFETCH(QList<double>, totales);
        QFETCH(QList<double>, tasas);
        QFETCH(qint64, subtotal);
        QFETCH(qint64, iva);
        QFETCH(qint64, total);
        Banco b;
        for (int i = 0; i < totales.size(); ++i)
            b.c->agregarLinea(linea("servicio", 12, 1, totales.at(i), tasas.at(i)));
        QCOMPARE(b.c->subtotal(), Dinero::centavos(subtotal));
        QCOMPARE(b.c->iva(), Dinero::centavos(iva));
        QCOMPARE(b.c->total(), Dinero::centavos(total));
        QCOMPARE(b.c->subtotal() + b.c->iva(), b.c->total());
        b.c->reemplazarLinea(0, linea("producto", 7, 3, 1000.5, 0));
        QCOMPARE(b.c->total(), Dinero::centavos(total) - *Dinero::desdePesos(totales.at(0)) + Dinero::centavos(100050));
        while (!b.c->orden().lineas.isEmpty())
            b.c->quitarLinea(0);
        QCOMPARE(b.c->total(), Dinero());
        QVERIFY(b.c->hayCambios());
    }

    // A stored order: its header at once, its lines with the catalogue (the service's flags and
    // concept from its entry), its own concept kept over the lines' suggestion, the technicians
    // offered, nothing changed yet.
    void ordenGuardada()
    {
        const QJsonObject guardada{{"id_orden", 31},
                                   {"estado", "programada"},
                                   {"id_cliente", 9},
                                   {"nombre_cliente", "Taller Sur"},
                                   {"id_empleado_responsable", 4},
                                   {"fecha_programada", "2026-05-06T07:05:00"},
                                   {"notas", "Portón lateral"},
                                   {"concepto_retencion", "compras"},
                                   {"detalles", QJsonArray{QJsonObject{{"tipo_item", "servicio"}, {"id_servicio", 12}, {"cantidad", 2},
                                                                       {"precio_unitario", 59500.5}, {"subtotal", 119001}, {"iva_rate", 0.19}}}}};
        Banco b(guardada);
        QCOMPARE(b.c->orden().cliente->value("nombre").toString(), QStringLiteral("Taller Sur"));
        QCOMPARE(b.c->orden().hora, QStringLiteral("07:05"));
        QSignalSpy reemplazadas(b.c.get(), &OrdenServicioController::lineasReemplazadas);
        esperar(b.c->cargar());
        QVERIFY(!b.c->cargando());
        QVERIFY(!b.c->errorCarga());
        QCOMPARE(reemplazadas.size(), 1);
        QCOMPARE(b.c->orden().lineas.size(), 1);
        QVERIFY(b.c->requiereAgenda());
        QVERIFY(b.c->enSitio());
        QCOMPARE(b.c->total(), Dinero::pesos(119001));
        QCOMPARE(b.c->subtotal(), Dinero::centavos(10000084));
        QCOMPARE(b.c->orden().concepto, std::optional<QString>(QStringLiteral("compras")));
        b.c->quitarLinea(0);
        QCOMPARE(b.c->orden().concepto, std::optional<QString>(QStringLiteral("compras")));
        QCOMPARE(b.c->opcionesTecnicos().value(1).second, QStringLiteral("Luis Mora"));
        const QJsonObject cuerpo = b.c->cuerpo();
        QCOMPARE(cuerpo.value("id_empleado_responsable").toInteger(), 4);
        QCOMPARE(cuerpo.value("fecha_programada").toString(), QStringLiteral("2026-05-06T07:05:00.000"));
        QCOMPARE(cuerpo.value("notas").toString(), QStringLiteral("Portón lateral"));
        QVERIFY(cuerpo.value("diagnostico").isNull());
        // A second read (the retry) leaves the lines as the user left them.
        esperar(b.c->cargar());
        QVERIFY(b.c->orden().lineas.isEmpty());
    }

    // The technicians could not be read: the failure is said (never an empty list taken for "no
    // technicians"), the rest of the load applies, and a retry that reads them clears it.
    void fallaDeCarga_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<QString>("texto");
        QTest::newRow("caída") << 503 << QByteArray(R"({"error":"Servicio no disponible"})") << QStringLiteral("Servicio no disponible");
        QTest::newRow("error sin texto") << 500 << QByteArray("{}") << QString();
        QTest::newRow("respuesta rota") << 200 << QByteArray(R"({"empleados":[{"id_empleado":)") << QString();
    }
    void fallaDeCarga()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(QString, texto);
        Banco b;
        b.tecnicos = ServidorSimulado::json(status, cuerpo);
        QSignalSpy cargado(b.c.get(), &OrdenServicioController::cargado);
        esperar(b.c->cargar());
        QCOMPARE(cargado.size(), 1);
        QVERIFY(!b.c->cargando());
        QVERIFY(b.c->errorCarga());
        QVERIFY2(b.c->errorCarga()->startsWith(QStringLiteral("No se pudieron cargar los técnicos")), qPrintable(*b.c->errorCarga()));
        if (!texto.isEmpty())
            QVERIFY2(b.c->errorCarga()->contains(texto), qPrintable(*b.c->errorCarga()));
        QVERIFY(b.c->opcionesTecnicos().isEmpty());
        QCOMPARE(b.c->opcionesRetencion().size(), 3);
        b.tecnicos = ServidorSimulado::json(200, kTecnicos);
        esperar(b.c->cargar());
        QVERIFY(!b.c->errorCarga());
        QCOMPARE(b.c->opcionesTecnicos().size(), 2);
    }

    // What stops a save, in order, and nothing reaches the server until it passes.
    void avisos()
    {
        Banco b;
        esperar(b.c->cargar());
        const auto aviso = [&] {
            const OrdenServicioController::Guardado g = esperar(b.c->guardar());
            return g.tipo == OrdenServicioController::Guardado::Tipo::aviso ? g.texto : QStringLiteral("(enviado)");
        };
        QCOMPARE(aviso(), QStringLiteral("Selecciona un cliente: una orden de servicio siempre necesita a quién llamar o visitar"));
        b.c->elegirCliente(kCliente);
        QCOMPARE(aviso(), QStringLiteral("Agrega al menos un producto o servicio a la orden"));
        LineaCarrito agendada = linea("servicio", 12, 1, 119000, 0.19);
        agendada.json.insert("requiere_agenda", true);
        b.c->agregarLinea(agendada);
        QCOMPARE(b.c->orden().concepto, std::optional<QString>(QStringLiteral("servicios_generales")));
        QCOMPARE(aviso(), QStringLiteral("Uno de los servicios de esta orden requiere agenda: selecciona la fecha programada"));
        b.c->elegirFecha(QDate(2026, 5, 6));
        QCOMPARE(b.c->orden().hora, QStringLiteral("08:00"));
        b.c->setTexto(&OrdenServicioController::Orden::hora, QStringLiteral("24:00"));
        QCOMPARE(aviso(), QStringLiteral("Escribe la hora como HH:mm, en formato de 24 horas (por ejemplo 14:30)."));
        QCOMPARE(b.srv.claves().size(), 0);
        b.c->setTexto(&OrdenServicioController::Orden::hora, QStringLiteral("7:05"));
        QCOMPARE(aviso(), QStringLiteral("(enviado)"));
        QCOMPARE(b.srv.claves().size(), 1);
        const QJsonObject enviado = QJsonDocument::fromJson(b.srv.de("POST", "/api/ordenes-servicio/registrar").value(0).cuerpo).object();
        QCOMPARE(enviado.value("fecha_programada").toString(), QStringLiteral("2026-05-06T07:05:00.000"));
        QCOMPARE(enviado.value("concepto_retencion").toString(), QStringLiteral("servicios_generales"));
        QCOMPARE(enviado.value("productos").toArray().size(), 1);
    }

    // The keys of the saves. A lost answer: the save says the connection failed and the same
    // order saved again carries the same key (the server records it once). A refusal then a
    // corrected order: a new key.
    void claveDeGuardado_data()
    {
        QTest::addColumn<bool>("perdida");
        QTest::newRow("respuesta perdida") << true;
        QTest::newRow("rechazo y corrección") << false;
    }
    void claveDeGuardado()
    {
        QFETCH(bool, perdida);
        using Tipo = OrdenServicioController::Guardado::Tipo;
        Banco b;
        b.lista();
        if (perdida) {
            RespuestaPerdida relevo(b.srv.url(), "/api/ordenes-servicio/registrar");
            const OrdenServicioController::Guardado primero = esperar(b.c->guardar());
            QCOMPARE(int(primero.tipo), int(Tipo::error));
            QVERIFY(b.c->hayCambios());
            const OrdenServicioController::Guardado segundo = esperar(b.c->guardar());
            QCOMPARE(int(segundo.tipo), int(Tipo::guardado));
            QCOMPARE(segundo.texto, QStringLiteral("Orden OS-31 guardada"));
            QVERIFY2(relevo.mismaClave(), qPrintable(relevo.detalle()));
            QVERIFY(!b.c->hayCambios());
            return;
        }
        b.escritura = ServidorSimulado::json(409, R"({"error":"El cliente está inactivo"})");
        const OrdenServicioController::Guardado rechazo = esperar(b.c->guardar());
        QCOMPARE(int(rechazo.tipo), int(Tipo::error));
        QCOMPARE(rechazo.texto, QStringLiteral("El cliente está inactivo"));
        QCOMPARE(int(esperar(b.c->guardar()).tipo), int(Tipo::error));
        b.escritura = ServidorSimulado::json(201, R"({"success":true,"id_orden":32,"codigo_comercial":"OS-32"})");
        b.c->setTexto(&OrdenServicioController::Orden::notas, QStringLiteral("Cliente reactivado"));
        QCOMPARE(int(esperar(b.c->guardar()).tipo), int(Tipo::guardado));
        const QList<QByteArray> k = b.srv.claves();
        QCOMPARE(k.size(), 3);
        QVERIFY(!k.at(0).isEmpty());
        QCOMPARE(k.at(1), k.at(0));
        QVERIFY(k.at(2) != k.at(1));
    }

    // An invoiced order: nothing of it changes and no save is sent.
    void ordenCerrada()
    {
        Banco b(QJsonObject{{"id_orden", 5}, {"estado", "facturada"}, {"id_cliente", 9}, {"nombre_cliente", "Taller Sur"},
                            {"detalles", QJsonArray{QJsonObject{{"tipo_item", "producto"}, {"id_producto", 7}, {"cantidad", 1}, {"precio_unitario", 23800}}}}});
        esperar(b.c->cargar());
        QVERIFY(b.c->cerrada());
        QCOMPARE(b.c->orden().lineas.size(), 1);
        b.c->quitarLinea(0);
        b.c->agregarLinea(linea("producto", 7, 1, 100, 0));
        QCOMPARE(b.c->orden().lineas.size(), 1);
        QCOMPARE(int(esperar(b.c->guardar()).tipo), int(OrdenServicioController::Guardado::Tipo::aviso));
        QCOMPARE(b.srv.claves("PUT").size() + b.srv.claves().size(), 0);
    }
};

QTEST_MAIN(TstOrdenServicioController)
#include "tst_orden_servicio_controller.moc"
