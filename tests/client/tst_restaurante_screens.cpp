// The restaurant's screens against the real server: the floor opens an account on a free table,
// the account page adds a round and sends it to the kitchen (its ticket goes to the print dialog),
// the kitchen board marks it ready, and the account is charged into a sale; the history lists it.
#include "apoyo_documentos.h"
#include "apoyo_listas.h"
#include "apoyo_perdida.h"
#include "apoyo_suite.h"
#include "servicios_prueba.h"
#include "ventas_prueba.h"

#include "models/totales_cuenta_mesa.h"
#include "screens/administrar_estaciones_screen.h"
#include "screens/administrar_salon_screen.h"
#include "screens/cocina_screen.h"
#include "utils/constantes.h"
#include "screens/cuenta_mesa_screen.h"
#include "screens/historial_cuentas_mesa_screen.h"
#include "screens/salon_screen.h"
#include "widgets/navegador.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_list_page.h"
#include "widgets/ventas/modal_cobro.h"

// The suite drives each screen against a real server that the base class starts. It holds one
// business and the ids made in initTestCase, which later cases reuse. QtTest runs the slots in
// declaration order, and the cases depend on that order: cuentaDeExtremoAExtremo closes cuenta_
// before historial expects to find it closed, and salonAbreUnaCuenta and rondaConModificadores
// leave the open accounts that historial counts.
class TstRestauranteScreens : public SuitePantallas {
    Q_OBJECT

    NegocioPrueba n_;
    // zona_ holds the two tables mesaLibre_ and mesaOcupada_, and plato_ is the 32000 dish.
    // cuenta_ is the account opened on mesaOcupada_. cuentaVariantes_ stays 0 until the first row
    // of pantallasEnVariantes builds its account, so it works as a once-only flag across that
    // case's data rows.
    qint64 zona_ = 0, mesaLibre_ = 0, mesaOcupada_ = 0, plato_ = 0, cuenta_ = 0, cuentaVariantes_ = 0;

    // Asks the server every time instead of reading a screen's copy, so it shows what was really
    // stored. If the reply has no "cuenta" object, toObject() yields an empty object, and callers
    // then see no lines and no fields.
    QJsonObject cuenta(qint64 id)
    {
        return http_->get(QStringLiteral("/api/salon/cuentas/%1").arg(id), n_.access).json.value(QStringLiteral("cuenta")).toObject();
    }
    // Lists the lines' estado_linea values in the server's order. Its size is the number of lines,
    // which is why tests wait on estados(...).size() until the server has them.
    QStringList estados(qint64 id)
    {
        // The list stays empty when the account has no lines or cannot be read.
        QStringList e;
        for (const QJsonValue &l : cuenta(id).value(QStringLiteral("lineas")).toArray())
            e << l.toObject().value(QStringLiteral("estado_linea")).toString();
        return e;
    }
    // Creates a table of capacity 4 in zona_, so zona_ must already be set. It returns 0 when the
    // reply lacks id_mesa, because toInteger() defaults to 0.
    qint64 crearMesa(const QString &nombre)
    {
        return http_->post(QStringLiteral("/api/salon/mesas"),
                           {{QStringLiteral("id_negocio"), n_.idNegocio}, {QStringLiteral("id_zona"), zona_}, {QStringLiteral("nombre"), nombre},
                            {QStringLiteral("capacidad"), 4}},
                           n_.access)
            .json.value(QStringLiteral("id_mesa"))
            .toInteger();
    }

    // The page of an account, signed in as the business's owner.
    CuentaMesaScreen *abrirCuenta(VentanaPrueba &v, AmbitoRaiz &ambito, qint64 id)
    {
        // The session is set in the scope before the page is built on that scope and pushed onto
        // the window's navigator.
        iniciarSesion(ambito, n_);
        auto *pagina = new CuentaMesaScreen(ambito, id);
        v.navegador->push(pagina);
        return pagina;
    }

private slots:
    void initTestCase()
    {
        // On failure, fallo_ carries the reason into the message. A failed check in initTestCase
        // skips every test function of the suite.
        QVERIFY2(iniciar(QStringLiteral("restaurante_pantallas")), qPrintable(fallo_));
        // A restaurant-type business. Its access token n_.access goes with every later request of
        // this suite.
        n_ = registrarNegocio(*http_, QStringLiteral("restp"), QStringLiteral("restaurante"));
        QVERIFY(n_.idNegocio > 0);
        // The zone must exist before crearMesa, which reads zona_. Its name "Terraza" reappears in
        // the history's label "Terraza · 2".
        zona_ = http_->post(QStringLiteral("/api/salon/zonas"), {{QStringLiteral("id_negocio"), n_.idNegocio}, {QStringLiteral("nombre"), QStringLiteral("Terraza")}},
                            n_.access)
                    .json.value(QStringLiteral("id_zona"))
                    .toInteger();
        // The two tables fix the floor's first counts in salonAbreUnaCuenta: 2 tables, 1 occupied,
        // 1 free.
        mesaLibre_ = crearMesa(QStringLiteral("1"));
        mesaOcupada_ = crearMesa(QStringLiteral("2"));
        // The price 32000 drives later figures: one unit shows as "$ 32.000", a round of two is
        // 64000, and cuenta_ ends at 32000 + 64000 = 96000.
        plato_ = sembrarServicio(*srv_, n_, QStringLiteral("Bandeja paisa"), 32000);
        // An account with 3 covers on table 2, which makes that table the occupied one.
        const RespuestaHttp r = http_->post(QStringLiteral("/api/salon/cuentas"),
                                            {{QStringLiteral("id_negocio"), n_.idNegocio}, {QStringLiteral("id_mesa"), mesaOcupada_},
                                             {QStringLiteral("comensales"), 3}},
                                            n_.access);
        // The id comes nested inside "cuenta". It is 0 when missing, which the next check catches.
        cuenta_ = r.json.value(QStringLiteral("cuenta")).toObject().value(QStringLiteral("id_cuenta_mesa")).toInteger();
        QVERIFY(cuenta_ > 0);
        QCOMPARE(http_->post(QStringLiteral("/api/salon/cuentas/%1/lineas").arg(cuenta_),
                             {{QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("tipo_item"), QStringLiteral("servicio")},
                                                                               {QStringLiteral("id_servicio"), plato_},
                                                                               {QStringLiteral("cantidad"), 1}}}}},
                             n_.access)
                     .status,
                 201);
    }
    // Runs before every test function and every data row. Some cases point the client at an
    // unreachable address or at a scripted server, and this puts the real server back.
    void init() { constantes::fijarDireccionServidor(srv_->url()); }
    // Runs once after the last case.
    void cleanupTestCase() { terminar(); }

    // The floor counts tables, shows the occupied one with its total, and a free table opens an
    // account and its page.
    void salonAbreUnaCuenta()
    {
        // The test window comes with a navigator that screens are pushed onto.
        VentanaPrueba v;
        AmbitoRaiz ambito;
        iniciarSesion(ambito, n_);
        auto *salon = new SalonScreen(ambito);
        v.navegador->push(salon);
        // Waits for the floor's load to finish before reading its cards.
        QTRY_VERIFY(!salon->cargando());
        // Retried, because the cards can change after the loading flag clears.
        QTRY_COMPARE(salon->findChild<AppKpiCard *>(QStringLiteral("kpiMesas"))->value(), QStringLiteral("2"));
        QCOMPARE(salon->findChild<AppKpiCard *>(QStringLiteral("kpiOcupadas"))->value(), QStringLiteral("1"));
        QCOMPARE(salon->findChild<AppKpiCard *>(QStringLiteral("kpiLibres"))->value(), QStringLiteral("1"));
        // Each table tile is named mesa_<id>. The total label is searched inside the occupied
        // table's tile.
        QTRY_VERIFY(visible<QWidget>(salon, QStringLiteral("mesa_%1").arg(mesaOcupada_)));
        auto *total = visible<QLabel>(visible<QWidget>(salon, QStringLiteral("mesa_%1").arg(mesaOcupada_)), QStringLiteral("totalMesa"));
        QVERIFY(total);
        // 32000 prints with a dot between thousands and a "$ " prefix.
        QCOMPARE(total->text(), QStringLiteral("$ 32.000"));
        captura(&v.ventana, QStringLiteral("restaurante_salon.png"));

        // Pressing a free tile asks for the covers in an "Abrir cuenta" dialog.
        pulsar(visible<QWidget>(salon, QStringLiteral("mesa_%1").arg(mesaLibre_)));
        QTRY_VERIFY(modalAbierto(&v.ventana, QStringLiteral("Abrir cuenta")));
        // The text is deliberately not a number, for the check that follows.
        escribir(AppModal::superior(&v.ventana), QStringLiteral("campoComensales"), QStringLiteral("dos"));
        pulsar(botonTexto(AppModal::superior(&v.ventana), QStringLiteral("Abrir cuenta")));
        // The new account's page is pushed on top of the floor.
        QTRY_VERIFY(v.tope<CuentaMesaScreen>());
        CuentaMesaScreen *pagina = v.tope<CuentaMesaScreen>();
        // cuenta() stays empty until the page has loaded its account.
        QTRY_VERIFY(pagina->cuenta());
        // Covers that do not read as a number open the account with one.
        QCOMPARE(pagina->cuenta()->value(QStringLiteral("comensales")).toInt(), 1);
        QCOMPARE(pagina->cuenta()->value(QStringLiteral("id_mesa")).toInteger(), mesaLibre_);
        // Closing the page reloads the floor: both tables are occupied now.
        pulsarCuando(pagina, QStringLiteral("volver"));
        // Retried until the reload lands. This account stays open for the rest of the suite and is
        // one of the two open ones that historial counts.
        QTRY_COMPARE(salon->findChild<AppKpiCard *>(QStringLiteral("kpiOcupadas"))->value(), QStringLiteral("2"));
    }

    // "Nuevo pedido": a delivery needs its address; with it, the order opens (the button reads
    // "Abriendo..." while it is sent) with its charge, its page shows, and closing it leaves the
    // order's tile in the strip.
    void pedidoADomicilio()
    {
        // A business of its own, so the other cases' counts are not touched.
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("restdom"), QStringLiteral("restaurante"));
        // The case works in a second business, so n_'s counts in historial stay as computed.
        QVERIFY(n.idNegocio > 0);
        VentanaPrueba v;
        AmbitoRaiz ambito;
        iniciarSesion(ambito, n);
        auto *salon = new SalonScreen(ambito);
        v.navegador->push(salon);
        QTRY_VERIFY(!salon->cargando());
        // The card reads "—" until it is filled, so the case waits for it to change before
        // comparing.
        QTRY_VERIFY(salon->findChild<AppKpiCard *>(QStringLiteral("kpiPedidos"))->value() != QString::fromUtf8("—"));
        // A new business has no orders yet.
        QCOMPARE(salon->findChild<AppKpiCard *>(QStringLiteral("kpiPedidos"))->value(), QStringLiteral("0"));
        pulsar(visible<QWidget>(salon, QStringLiteral("nuevoPedido")));
        QTRY_VERIFY(modalAbierto(&v.ventana, QStringLiteral("Nuevo pedido sin mesa")));
        AppModal *m = AppModal::superior(&v.ventana);
        // The address field is hidden until the delivery type is picked.
        QVERIFY(!hijo<QWidget>(m, QStringLiteral("campoDireccion"))->isVisible());
        pulsar(visible<QWidget>(m, QStringLiteral("tipo_domicilio")));
        QTRY_VERIFY(hijo<QWidget>(m, QStringLiteral("campoDireccion"))->isVisible());
        escribir(m, QStringLiteral("campoReceptor"), QStringLiteral("Ana Ruiz"));
        // The address has two lines: it is typed into its text box.
        const auto direccion = [m](const QString &texto) {
            QWidget *e = hijo<AppTextField>(m, QStringLiteral("campoDireccion"))->editor();
            e->setFocus();
            QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(e, Qt::Key_Backspace);
            teclear(e, texto);
        };
        // An address of spaces only counts as empty and is rejected with the message checked
        // below.
        direccion(QStringLiteral("   "));
        auto *abrir = hijo<AppButton>(m, QStringLiteral("abrirPedido"));
        pulsar(abrir);
        QTRY_VERIFY(hijo<QLabel>(m, QStringLiteral("mensajePedido"))->isVisible());
        QCOMPARE(hijo<QLabel>(m, QStringLiteral("mensajePedido"))->text(), QStringLiteral("La dirección de entrega es obligatoria en un domicilio"));
        // After the rejection the button leaves its busy state, so it can be pressed again.
        QTRY_VERIFY(!abrir->ocupado());
        direccion(QStringLiteral("Cra 7 12-30"));
        escribir(m, QStringLiteral("campoCargoEnvio"), QStringLiteral("12500"));
        // The field reformats 12500 as 12.500 while it is typed.
        QCOMPARE(textoDe(m, QStringLiteral("campoCargoEnvio")), QStringLiteral("12.500"));
        captura(&v.ventana, QStringLiteral("restaurante_nuevo_pedido.png"));
        pulsar(abrir);
        // Checked right after the press, with no wait: the busy text must be set before the
        // server's reply arrives.
        QCOMPARE(abrir->text(), QStringLiteral("Abriendo..."));
        QVERIFY(abrir->ocupado());
        QTRY_VERIFY(v.tope<CuentaMesaScreen>());
        CuentaMesaScreen *pagina = v.tope<CuentaMesaScreen>();
        // Waits until the account is present and no load is running.
        QTRY_VERIFY(pagina->cuenta() && !pagina->cargando());
        const QJsonObject c = *pagina->cuenta();
        QCOMPARE(c.value(QStringLiteral("tipo_pedido")).toString(), QStringLiteral("domicilio"));
        QCOMPARE(c.value(QStringLiteral("nombre_receptor")).toString(), QStringLiteral("Ana Ruiz"));
        QCOMPARE(c.value(QStringLiteral("direccion_entrega")).toString(), QStringLiteral("Cra 7 12-30"));
        QCOMPARE(c.value(QStringLiteral("cargo_envio")).toDouble(), 12500.0);
        // The order has no lines yet, so its partial total is the delivery charge alone, 12500.
        QCOMPARE(totales_cuenta_mesa::totalParcial(c), Dinero::pesos(12500));
        const qint64 id = c.value(QStringLiteral("id_cuenta_mesa")).toInteger();
        pulsarCuando(pagina, QStringLiteral("volver"));
        // Back on the floor, the order appears as a tile named pedido_<id>.
        QTRY_VERIFY(visible<QWidget>(salon, QStringLiteral("pedido_%1").arg(id)));
        // The orders card goes from 0 to 1.
        QTRY_COMPARE(salon->findChild<AppKpiCard *>(QStringLiteral("kpiPedidos"))->value(), QStringLiteral("1"));
    }

    // Merging reads the open accounts first: when they cannot be read it says so, never that
    // there is no other open account.
    void unirSinLaListaDeCuentas()
    {
        VentanaPrueba v;
        AmbitoRaiz ambito;
        CuentaMesaScreen *pagina = abrirCuenta(v, ambito, cuenta_);
        // The real server serves the page's first load.
        QTRY_VERIFY(pagina->cuenta() && !pagina->cargando());
        // The bar's buttons are drawn once the account is painted: wait for it under a loaded machine.
        QTRY_VERIFY(visible<QWidget>(pagina, QStringLiteral("botonUnir")));
        // Only after the load is the address switched to one where nothing answers, so the merge's
        // read of the open accounts is the request that fails.
        constantes::fijarDireccionServidor(QStringLiteral("http://127.0.0.1:9"));
        pulsarCuando(pagina, QStringLiteral("botonUnir"));
        QTRY_VERIFY(hayToast(QStringLiteral("No se pudieron leer las cuentas abiertas"), OrvaneToast::Variante::error));
        // toasts() holds the texts shown. The case checks that the "no other account" message
        // never appears.
        QVERIFY(!toasts().contains(QStringLiteral("No hay otra cuenta abierta del mismo tipo para unir")));
        // No merge dialog is opened when the list could not be read.
        QVERIFY(!AppModal::superior(&v.ventana));
    }

    // Add a round, send it (its ticket reaches the print dialog), mark it ready on the board,
    // serve it and charge the account.
    void cuentaDeExtremoAExtremo()
    {
        VentanaPrueba v;
        AmbitoRaiz ambito;
        // cuenta_ starts this case with the single line from initTestCase.
        CuentaMesaScreen *pagina = abrirCuenta(v, ambito, cuenta_);
        QTRY_VERIFY(pagina->cuenta() && !pagina->cargando());

        pulsarCuando(pagina, QStringLiteral("botonAgregar"));
        QTRY_VERIFY(modalAbierto(&v.ventana, QStringLiteral("Agregar a la cuenta")));
        AppModal *m = AppModal::superior(&v.ventana);
        // Menu tiles are named carta_servicio:<id>. The case waits for the menu to load inside the
        // dialog.
        QTRY_VERIFY(visible<OrvanePressable>(m, QStringLiteral("carta_servicio:%1").arg(plato_)));
        pulsar(visible<OrvanePressable>(m, QStringLiteral("carta_servicio:%1").arg(plato_)));
        // The first press makes draft line borrador_0.
        QTRY_VERIFY(visible<QWidget>(m, QStringLiteral("borrador_0")));
        // The same dish twice is one line of two.
        pulsar(visible<OrvanePressable>(m, QStringLiteral("carta_servicio:%1").arg(plato_)));
        // A second press of the same dish raises borrador_0's quantity to 2 instead of making
        // borrador_1.
        QTRY_COMPARE(textoDe(visible<QWidget>(m, QStringLiteral("borrador_0")), QStringLiteral("cantidadBorrador")), QStringLiteral("2"));
        QVERIFY(!visible<QWidget>(m, QStringLiteral("borrador_1")));
        // Two units at 32000 make 64000.
        QCOMPARE(hijo<QLabel>(m, QStringLiteral("totalTanda"))->text(), QStringLiteral("Total $ 64.000"));
        // The note belongs to the draft line and later reaches the server as nota_libre.
        escribir(visible<QWidget>(m, QStringLiteral("borrador_0")), QStringLiteral("notaBorrador"), QStringLiteral("sin cebolla"));
        pulsar(botonTexto(m, QStringLiteral("Agregar tanda")));
        // Waits on the server: the line from initTestCase plus this round of two make 2 lines.
        QTRY_COMPARE(estados(cuenta_).size(), 2);
        // The page refreshes its own copy to the same 2 lines. The new line is at index 1.
        QTRY_COMPARE(pagina->cuenta()->value(QStringLiteral("lineas")).toArray().size(), 2);
        QCOMPARE(pagina->cuenta()->value(QStringLiteral("lineas")).toArray().at(1).toObject().value(QStringLiteral("nota_libre")).toString(),
                 QStringLiteral("sin cebolla"));
        // 32000 from the first line plus 64000 from the round gives 96000.
        QCOMPARE(totales_cuenta_mesa::totalParcial(*pagina->cuenta()), Dinero::pesos(96000));
        captura(&v.ventana, QStringLiteral("restaurante_cuenta.png"));

        // Both ordered lines go; the ticket of the round reaches the print dialog.
        VigiaImpresion vigia;
        pulsarCuando(pagina, QStringLiteral("botonEnviarCocina"));
        QTRY_VERIFY(modalAbierto(&v.ventana, QStringLiteral("Enviar a cocina")));
        pulsar(botonTexto(AppModal::superior(&v.ventana), QStringLiteral("Enviar a cocina")));
        // Both lines move from ordered to en_preparacion on the server.
        QTRY_COMPARE(estados(cuenta_), QStringList({QStringLiteral("en_preparacion"), QStringLiteral("en_preparacion")}));
        // The job name must match this exact text.
        QTRY_COMPARE(vigia.trabajo, QStringLiteral("Comanda 2 T1"));

        // The kitchen board shows both; pressing a card marks it ready.
        {
            // The block gives the board its own scope and session. Its objects are destroyed at
            // the closing brace, before the charge.
            AmbitoRaiz ambitoCocina;
            iniciarSesion(ambitoCocina, n_);
            CocinaScreen cocina(ambitoCocina);
            cocina.resize(1280, 800);
            cocina.show();
            // The first line's id, read from the server, names its card plato_<id> on the board.
            const qint64 primera = cuenta(cuenta_).value(QStringLiteral("lineas")).toArray().at(0).toObject().value(QStringLiteral("id_detalle_cuenta_mesa")).toInteger();
            QTRY_VERIFY(visible<QWidget>(&cocina, QStringLiteral("plato_%1").arg(primera)));
            pulsar(visible<QWidget>(&cocina, QStringLiteral("plato_%1").arg(primera)));
            QTRY_COMPARE(estados(cuenta_).at(0), QStringLiteral("lista"));
            // A ready card offers devolverPreparacion, to send it back to preparation.
            QTRY_VERIFY(visible<QWidget>(&cocina, QStringLiteral("devolverPreparacion")));
            captura(&cocina, QStringLiteral("restaurante_cocina.png"));
        }

        // Charging without an open register offers to open it; with one, the sale is registered.
        QVERIFY(abrirCaja(*http_, n_) > 0);
        pulsarCuando(pagina, QStringLiteral("botonCobrar"));
        // The charge dialog is found among the window's children. Its confirm button may appear
        // after it does, hence the next wait.
        QTRY_VERIFY(v.ventana.findChild<ModalCobro *>());
        QTRY_VERIFY(botonTexto(AppModal::superior(&v.ventana), QStringLiteral("Confirmar y cobrar")));
        pulsar(botonTexto(AppModal::superior(&v.ventana), QStringLiteral("Confirmar y cobrar")));
        // After charging, the page asks whether to print the receipt. The exact sale code is also
        // expected in the success toast.
        QTRY_VERIFY(modalAbierto(&v.ventana, QString::fromUtf8("¿Imprimir el recibo?")));
        QTRY_VERIFY(hayToast(QStringLiteral("Mesa cobrada · Venta VEN-000001"), OrvaneToast::Variante::success));
        // "No" skips the receipt.
        pulsar(botonTexto(AppModal::superior(&v.ventana), QStringLiteral("No")));
        // The server marks the account cerrada. historial later relies on this.
        QTRY_COMPARE(cuenta(cuenta_).value(QStringLiteral("estado")).toString(), QStringLiteral("cerrada"));
        // A closed account no longer offers the charge button.
        QTRY_VERIFY(!visible<QWidget>(pagina, QStringLiteral("botonCobrar")));
    }

    // A dish with a required group: "Agregar" waits for the choice, the price preview follows it,
    // and the line goes to the account with its options and their price.
    void rondaConModificadores()
    {
        // A second dish at 42000, created through the API.
        const qint64 plato = crearServicio(*http_, n_, cuerpoServicio(QStringLiteral("Churrasco"), 42000));
        // min and max of 1 with obligatorio set mean exactly one option must be chosen.
        const qint64 termino = http_->post(QStringLiteral("/api/servicios/%1/modificadores").arg(plato),
                                           {{QStringLiteral("nombre"), QString::fromUtf8("Término")}, {QStringLiteral("min_selecciones"), 1},
                                            {QStringLiteral("max_selecciones"), 1}, {QStringLiteral("obligatorio"), true}},
                                           n_.access)
                                   .json.value(QStringLiteral("id_modificador_grupo"))
                                   .toInteger();
        // "Medio" adds 1500, so the dish with it costs 42000 + 1500 = 43500.
        const qint64 medio = http_->post(QStringLiteral("/api/servicios/modificadores/grupos/%1/opciones").arg(termino),
                                         {{QStringLiteral("nombre"), QStringLiteral("Medio")}, {QStringLiteral("delta_precio"), 1500}}, n_.access)
                                 .json.value(QStringLiteral("id_modificador"))
                                 .toInteger();
        QVERIFY(medio > 0);
        // A takeaway order with no table. It stays open and is the third account historial counts.
        const qint64 pedido = http_->post(QStringLiteral("/api/salon/cuentas"),
                                          {{QStringLiteral("id_negocio"), n_.idNegocio}, {QStringLiteral("tipo_pedido"), QStringLiteral("llevar")},
                                           {QStringLiteral("nombre_receptor"), QStringLiteral("Ana")}},
                                          n_.access)
                                  .json.value(QStringLiteral("cuenta")).toObject().value(QStringLiteral("id_cuenta_mesa")).toInteger();
        VentanaPrueba v;
        AmbitoRaiz ambito;
        CuentaMesaScreen *pagina = abrirCuenta(v, ambito, pedido);
        QTRY_VERIFY(pagina->cuenta() && !pagina->cargando());
        // An order without a table offers its delivery data, not a move.
        QTRY_VERIFY(visible<QWidget>(pagina, QStringLiteral("botonEntrega")));  // its bar is drawn after the account arrives
        QVERIFY(!visible<QWidget>(pagina, QStringLiteral("botonMover")));

        pulsarCuando(pagina, QStringLiteral("botonAgregar"));
        QTRY_VERIFY(modalAbierto(&v.ventana, QStringLiteral("Agregar a la cuenta")));
        QTRY_VERIFY(visible<OrvanePressable>(AppModal::superior(&v.ventana), QStringLiteral("carta_servicio:%1").arg(plato)));
        pulsar(visible<OrvanePressable>(AppModal::superior(&v.ventana), QStringLiteral("carta_servicio:%1").arg(plato)));
        // A dish with modifier groups opens a "Modificadores" dialog instead of going straight
        // into the draft.
        QTRY_VERIFY(modalAbierto(&v.ventana, QStringLiteral("Modificadores")));
        AppModal *m = AppModal::superior(&v.ventana);
        auto *agregar = hijo<AppButton>(m, QStringLiteral("agregarModificadores"));
        // Adding stays disabled while the required group has no choice, and the label names the
        // missing group.
        QVERIFY(!agregar->isEnabled());
        QCOMPARE(hijo<QLabel>(m, QStringLiteral("faltaElegir"))->text(), QString::fromUtf8("Falta elegir: Término"));
        // A choice answers on its mark and its text, not across the whole row.
        auto *opcion = hijo<QAbstractButton>(m, QStringLiteral("opcion_%1").arg(medio));
        // The click lands 8 pixels from the left edge at half the height, on the option's mark.
        QTest::mouseClick(opcion, Qt::LeftButton, {}, QPoint(8, opcion->height() / 2));
        QTRY_VERIFY(agregar->isEnabled());
        // The preview shows 42000 + 1500.
        QCOMPARE(hijo<QLabel>(m, QStringLiteral("precioVistaPrevia"))->text(), QStringLiteral("$ 43.500"));
        pulsar(agregar);
        // Confirming returns to the "Agregar a la cuenta" dialog, which is the top modal again, so
        // m is looked up anew.
        QTRY_VERIFY(modalAbierto(&v.ventana, QStringLiteral("Agregar a la cuenta")));
        m = AppModal::superior(&v.ventana);
        QTRY_VERIFY(visible<QWidget>(m, QStringLiteral("borrador_0")));
        // The round's total follows the typed quantity: 1,5 of the dish with its option.
        QCOMPARE(hijo<QLabel>(m, QStringLiteral("totalTanda"))->text(), QStringLiteral("Total $ 43.500"));
        // A comma is the decimal mark: 43500 × 1.5 = 65250.
        escribir(visible<QWidget>(m, QStringLiteral("borrador_0")), QStringLiteral("cantidadBorrador"), QStringLiteral("1,5"));
        QCOMPARE(hijo<QLabel>(m, QStringLiteral("totalTanda"))->text(), QStringLiteral("Total $ 65.250"));
        captura(&v.ventana, QStringLiteral("restaurante_tanda.png"));
        pulsar(botonTexto(m, QStringLiteral("Agregar tanda")));
        // The server holds the single line of the round.
        QTRY_COMPARE(cuenta(pedido).value(QStringLiteral("lineas")).toArray().size(), 1);
        // The figure the dialog showed is the one the server stored.
        QCOMPARE(totales_cuenta_mesa::totalParcial(cuenta(pedido)), Dinero::pesos(65250));
        const QJsonObject l = cuenta(pedido).value(QStringLiteral("lineas")).toArray().at(0).toObject();
        // The unit price stored on the server already includes the option's 1500.
        QCOMPARE(l.value(QStringLiteral("precio_unitario")).toDouble(), 43500.0);
        QCOMPARE(l.value(QStringLiteral("modificadores")).toArray().at(0).toObject().value(QStringLiteral("nombre")).toString(), QStringLiteral("Medio"));
    }

    // The history lists every account with its state, filtered by state.
    void historial()
    {
        // Builds the history screen for n_'s owner. cargada() reports whether the first load
        // finished.
        PantallaPrueba<HistorialCuentasMesaScreen> t(n_);
        QVERIFY(t.cargada());
        // bool() turns the row lookup into a condition that can be retried.
        QTRY_VERIFY(bool(t.fila(QStringLiteral("cuenta_%1").arg(cuenta_))));
        // Each account with its amount as the server keeps it: the charged one's two rounds.
        QCOMPARE(t.fila(QStringLiteral("cuenta_%1").arg(cuenta_)).texto(QStringLiteral("total")), QStringLiteral("$ 96.000"));
        captura(t.ventana.get(), QStringLiteral("cuentas_mesa_historial.png"));
        // In n_ there are three accounts: cuenta_, the one opened on the free table in
        // salonAbreUnaCuenta, and the takeaway from rondaConModificadores.
        QCOMPARE(t.kpi(QStringLiteral("kpiTotal")), QStringLiteral("3"));
        // cuenta_ was charged and is closed, so two are still open.
        QCOMPARE(t.kpi(QStringLiteral("kpiAbiertas")), QStringLiteral("2"));
        // The state filter is on screen (the page has no search bar to hold it).
        auto *filtro = visible<AppFilterDropdown>(t.p, QStringLiteral("filtroEstado"));
        QVERIFY(filtro);
        // The choice happens inside t.tras, whose result must be true. The row counts are read
        // afterwards.
        QVERIFY(t.tras([&] { QVERIFY(filtro->abrir()->elegir(QStringLiteral("Cerrada"))); }));
        // Only the charged account is closed.
        QCOMPARE(t.p->estadoLista().filas.size(), 1);
        QCOMPARE(t.p->estadoLista().filas.at(0).value(QStringLiteral("id_cuenta_mesa")).toInteger(), cuenta_);
        // Given the row and a map from table id to label, mesaOPedido returns the label of the
        // row's table.
        QCOMPARE(HistorialCuentasMesaScreen::mesaOPedido(t.p->estadoLista().filas.at(0), {{mesaOcupada_, QString::fromUtf8("Terraza · 2")}}),
                 QString::fromUtf8("Terraza · 2"));
    }

    // A history that cannot be read says whether the server was reached, with "—" in the cards;
    // "Reintentar" asks again and lists the accounts.
    void historialFallido_data()
    {
        // Each row decides whether the client is pointed at the unreachable address or at the
        // scripted server, and which error title is expected.
        QTest::addColumn<bool>("sinRed");
        QTest::addColumn<QString>("titulo");
        // A server that answers with an error gets the processing title.
        QTest::newRow("servidor") << false << "El servidor no pudo procesar la solicitud";
        // No server at all gets the connection title.
        QTest::newRow("red") << true << "No se pudo conectar con el servidor";
    }
    void historialFallido()
    {
        QFETCH(bool, sinRed);
        QFETCH(QString, titulo);
        // The script serves this listing of one open account (id 41) once falla is false. While
        // falla is set, it fails.
        GuionQueFalla g(R"({"items": [{"id_cuenta_mesa": 41, "estado": "abierta"}], "total": 1, "total_pages": 1})");
        constantes::fijarDireccionServidor(sinRed ? QStringLiteral("http://127.0.0.1:9") : g.guion.url());
        // No business is registered. A session with role administrador is built from JSON, since
        // only the script answers.
        PantallaPrueba<HistorialCuentasMesaScreen> t(std::nullopt, UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "administrador"}}));
        QVERIFY(t.cargada());
        // A failed first load puts the page's body into its error state.
        QCOMPARE(t.p->pagina()->cuerpo(), AppListPage::Cuerpo::error);
        QCOMPARE(t.p->pagina()->panelError()->titulo(), titulo);
        // The cards show "—", never 0, when nothing was read.
        QCOMPARE(t.kpi(QStringLiteral("kpiTotal")), QString::fromUtf8("—"));
        QCOMPARE(t.kpi(QStringLiteral("kpiAbiertas")), QString::fromUtf8("—"));
        captura(t.ventana.get(), QStringLiteral("cuentas_mesa_fallo_%1.png").arg(sinRed ? QStringLiteral("red") : QStringLiteral("servidor")));
        // The script stops failing, and in both rows the address now points at it.
        g.falla = false;
        constantes::fijarDireccionServidor(g.guion.url());
        // The retry button sits inside the error panel. Its reload must succeed for t.tras to
        // pass.
        QVERIFY(t.tras([&] { pulsar(t.p->pagina()->panelError()->findChild<AppButton *>(QStringLiteral("reintentar"))); }));
        QVERIFY(t.fila(QStringLiteral("cuenta_41")));
        // The script's listing gives 1 account, and that one is open.
        QCOMPARE(t.kpi(QStringLiteral("kpiTotal")), QStringLiteral("1"));
        QCOMPARE(t.kpi(QStringLiteral("kpiAbiertas")), QStringLiteral("1"));
    }

    // A row of the history opens its account's page; coming back reloads the history.
    void historialAbreLaCuenta()
    {
        VentanaPrueba v;
        AmbitoRaiz ambito;
        iniciarSesion(ambito, n_);
        auto *historial = new HistorialCuentasMesaScreen(ambito);
        // The spy is attached before the push, so the first load is counted too.
        QSignalSpy cargas(historial, &HistorialCuentasMesaScreen::cargado);
        v.navegador->push(historial);
        QTRY_VERIFY(cargas.count() > 0);
        FilaTabla fila;
        // The assignment sits inside the retry, so the row is searched again on every attempt
        // until the table shows it.
        QTRY_VERIFY(bool(fila = filaTabla(visible<AppTableView>(historial), QStringLiteral("cuenta_%1").arg(cuenta_))));
        // Pressing the row pushes that account's page.
        fila.pulsar(1);
        QTRY_VERIFY(v.tope<CuentaMesaScreen>());
        QCOMPARE(v.tope<CuentaMesaScreen>()->idCuenta(), cuenta_);
        // The load count before going back. The return must raise it at least once.
        const qsizetype antes = cargas.count();
        // The back button is searched on the top page.
        pulsar(visible<QWidget>(v.tope(), QStringLiteral("volver")));
        QTRY_COMPARE(v.tope(), historial);
        QTRY_VERIFY(cargas.count() > antes);
    }

    // A round the server refuses (the account was voided from another till meanwhile) leaves
    // the dialog open with the round as the waiter left it, and says why.
    void rondaRechazadaSeConserva()
    {
        // A fresh takeaway order with no lines, used only here.
        const qint64 pedido = http_->post(QStringLiteral("/api/salon/cuentas"),
                                          {{QStringLiteral("id_negocio"), n_.idNegocio}, {QStringLiteral("tipo_pedido"), QStringLiteral("llevar")},
                                           {QStringLiteral("nombre_receptor"), QStringLiteral("Luis")}},
                                          n_.access)
                                  .json.value(QStringLiteral("cuenta")).toObject().value(QStringLiteral("id_cuenta_mesa")).toInteger();
        QVERIFY(pedido > 0);
        VentanaPrueba v;
        AmbitoRaiz ambito;
        CuentaMesaScreen *pagina = abrirCuenta(v, ambito, pedido);
        QTRY_VERIFY(pagina->cuenta() && !pagina->cargando());
        QTRY_VERIFY(visible<QWidget>(pagina, QStringLiteral("botonAgregar")));
        pulsarCuando(pagina, QStringLiteral("botonAgregar"));
        QTRY_VERIFY(modalAbierto(&v.ventana, QStringLiteral("Agregar a la cuenta")));
        AppModal *m = AppModal::superior(&v.ventana);
        QTRY_VERIFY(visible<OrvanePressable>(m, QStringLiteral("carta_servicio:%1").arg(plato_)));
        pulsar(visible<OrvanePressable>(m, QStringLiteral("carta_servicio:%1").arg(plato_)));
        QTRY_VERIFY(visible<QWidget>(m, QStringLiteral("borrador_0")));
        // The note is typed so the case can check that it survives the refusal.
        escribir(visible<QWidget>(m, QStringLiteral("borrador_0")), QStringLiteral("notaBorrador"), QStringLiteral("bien asado"));
        // The account is voided through the API while the dialog is still open, before the round
        // is sent.
        QCOMPARE(http_->post(QStringLiteral("/api/salon/cuentas/%1/anular").arg(pedido), {{QStringLiteral("motivo"), QStringLiteral("Se fue")}}, n_.access)
                     .status,
                 200);
        pulsar(botonTexto(m, QStringLiteral("Agregar tanda")));
        // The toast names the account. If it never appears, the failure message lists every toast
        // shown.
        QTRY_VERIFY2(hayToast(QStringLiteral("La cuenta #%1 fue anulada: recarga la pantalla").arg(pedido), OrvaneToast::Variante::error),
                     qPrintable(toasts().join(QStringLiteral(" | "))));
        // The dialog is still open after the refusal.
        QVERIFY(modalAbierto(&v.ventana, QStringLiteral("Agregar a la cuenta")));
        // The note is unchanged.
        QCOMPARE(textoDe(visible<QWidget>(m, QStringLiteral("borrador_0")), QStringLiteral("notaBorrador")), QStringLiteral("bien asado"));
        // The page's controller still holds the one draft line.
        QCOMPARE(pagina->controlador().borrador().size(), 1);
        // The server stored no line.
        QVERIFY(cuenta(pedido).value(QStringLiteral("lineas")).toArray().isEmpty());
    }

    // The answer of a new zone, table, station or round is lost on the way: the error shows; the
    // same data again carries the same key, so the server answers with the record it made and
    // holds one.
    void creacionConRespuestaPerdida_data()
    {
        // Each row names the kind of record, its create route and an SQL count of records made.
        QTest::addColumn<QString>("que");
        QTest::addColumn<QByteArray>("ruta");
        QTest::addColumn<QString>("cuantos");   // SQL counting the records made
        // Each name is unique to its row, so the count matches only the record that row creates.
        QTest::newRow("zona") << QStringLiteral("zona") << QByteArray("/api/salon/zonas")
                              << QStringLiteral("SELECT COUNT(*) FROM zonas_salon WHERE nombre = 'Patio perdido'");
        QTest::newRow("mesa") << QStringLiteral("mesa") << QByteArray("/api/salon/mesas")
                              << QStringLiteral("SELECT COUNT(*) FROM mesas_salon WHERE nombre = 'Mesa perdida'");
        QTest::newRow("estacion") << QStringLiteral("estacion") << QByteArray("/api/salon/estaciones")
                                  << QStringLiteral("SELECT COUNT(*) FROM estaciones_cocina WHERE nombre = 'Parrilla perdida'");
    }
    void creacionConRespuestaPerdida()
    {
        QFETCH(QString, que);
        QFETCH(QByteArray, ruta);
        QFETCH(QString, cuantos);
        // The helper sits on the given route of the real server. It counts the sends (envios),
        // checks whether both carried the same key (mismaClave), and describes them (detalle).
        RespuestaPerdida perdida(srv_->url(), ruta);
        AmbitoRaiz ambito;
        iniciarSesion(ambito, n_);
        // A plain window with a layout hosts the admin screen: the stations screen for "estacion",
        // the floor admin screen otherwise.
        QWidget ventana;
        auto *l = new QVBoxLayout(&ventana);
        ventana.resize(1280, 860);
        // The cast gives both branches of the conditional the same type.
        QWidget *p = que == QStringLiteral("estacion") ? static_cast<QWidget *>(new AdministrarEstacionesScreen(ambito, &ventana))
                                                       : new AdministrarSalonScreen(ambito, &ventana);
        l->addWidget(p);
        ventana.show();
        const QString nombre = que == QStringLiteral("zona") ? QStringLiteral("Patio perdido")
                               : que == QStringLiteral("mesa") ? QStringLiteral("Mesa perdida")
                                                               : QStringLiteral("Parrilla perdida");
        // Finds the create button: for a table it is inside the zone's section zona_<id>, for the
        // others it is on the screen itself. It then types the name and presses the matching save
        // button.
        const auto crear = [&] {
            AppButton *nuevo = que == QStringLiteral("mesa") ? visible<AppButton>(visible<QWidget>(p, QStringLiteral("zona_%1").arg(zona_)), QStringLiteral("nuevaMesa"))
                               : visible<AppButton>(p, que == QStringLiteral("zona") ? QStringLiteral("nuevaZona") : QStringLiteral("nuevaEstacion"));
            QVERIFY(nuevo);
            pulsar(nuevo);
            QTRY_VERIFY(AppModal::superior(&ventana));
            AppModal *m = AppModal::superior(&ventana);
            escribir(m, QStringLiteral("campoNombre"), nombre);
            pulsar(visible<AppButton>(m, que == QStringLiteral("zona") ? QStringLiteral("guardarZona")
                                         : que == QStringLiteral("mesa") ? QStringLiteral("guardarMesa")
                                                                         : QStringLiteral("guardarEstacion")));
        };
        // For a table, waits until the zone's section has been drawn before creating.
        QTRY_VERIFY(que != QStringLiteral("mesa") || visible<QWidget>(p, QStringLiteral("zona_%1").arg(zona_)));
        crear();
        // The lost answer shows a connection error.
        QTRY_VERIFY2(hayErrorDeConexion(), qPrintable(toasts().join(QLatin1Char('|'))));
        // The dialog closes after the error.
        QTRY_VERIFY(!AppModal::superior(&ventana));
        // The server did make the record: its count is already 1.
        QCOMPARE(srv_->db().valor(cuantos).toInt(), 1);
        // The same record typed again.
        QTRY_VERIFY(que != QStringLiteral("mesa") || visible<QWidget>(p, QStringLiteral("zona_%1").arg(zona_)));
        crear();
        // Both sends reached the route.
        QTRY_COMPARE(perdida.envios(), 2);
        // The second send reused the first send's key.
        QVERIFY2(perdida.mismaClave(), qPrintable(perdida.detalle()));
        // The server answered with the record it had made, so the count stays 1.
        QCOMPARE(srv_->db().valor(cuantos).toInt(), 1);
    }

    // The answer of a round is lost: adding the same dishes again carries the same key, and the
    // account holds them once.
    void tandaConRespuestaPerdida()
    {
        // A new table "Mesa tanda" and an account on it with 2 covers, so earlier cases' accounts
        // are not involved.
        const qint64 cuenta = http_->post(QStringLiteral("/api/salon/cuentas"),
                                          {{QStringLiteral("id_negocio"), n_.idNegocio}, {QStringLiteral("id_mesa"), crearMesa(QStringLiteral("Mesa tanda"))},
                                           {QStringLiteral("comensales"), 2}},
                                          n_.access)
                                  .json.value(QStringLiteral("cuenta")).toObject().value(QStringLiteral("id_cuenta_mesa")).toInteger();
        QVERIFY(cuenta > 0);
        // The route includes this account's id and is passed as Latin-1 bytes.
        RespuestaPerdida perdida(srv_->url(), QStringLiteral("/api/salon/cuentas/%1/lineas").arg(cuenta).toLatin1());
        VentanaPrueba v;
        AmbitoRaiz ambito;
        CuentaMesaScreen *pagina = abrirCuenta(v, ambito, cuenta);
        QTRY_VERIFY(pagina->cuenta() && !pagina->cargando());
        // Opens the add dialog, puts one unit of plato_ in the draft and sends the round. It runs
        // only once here; the second send comes from the dialog that stays open.
        const auto agregar = [&] {
            QTRY_VERIFY(visible<QWidget>(pagina, QStringLiteral("botonAgregar")));
            pulsarCuando(pagina, QStringLiteral("botonAgregar"));
            QTRY_VERIFY(modalAbierto(&v.ventana, QStringLiteral("Agregar a la cuenta")));
            AppModal *m = AppModal::superior(&v.ventana);
            QTRY_VERIFY(visible<OrvanePressable>(m, QStringLiteral("carta_servicio:%1").arg(plato_)));
            pulsar(visible<OrvanePressable>(m, QStringLiteral("carta_servicio:%1").arg(plato_)));
            QTRY_VERIFY(visible<QWidget>(m, QStringLiteral("borrador_0")));
            pulsar(botonTexto(m, QStringLiteral("Agregar tanda")));
        };
        agregar();
        // The client sees a connection error.
        QTRY_VERIFY2(hayErrorDeConexion(), qPrintable(toasts().join(QLatin1Char('|'))));
        // The server stored the line even though its answer was lost.
        QTRY_COMPARE(estados(cuenta).size(), 1);
        // A round that failed keeps its dialog open with the round: sent again from there.
        QVERIFY(modalAbierto(&v.ventana, QStringLiteral("Agregar a la cuenta")));
        // The same round is sent again from the still-open dialog.
        pulsar(botonTexto(AppModal::superior(&v.ventana), QStringLiteral("Agregar tanda")));
        QTRY_COMPARE(perdida.envios(), 2);
        QVERIFY2(perdida.mismaClave(), qPrintable(perdida.detalle()));
        // The page ends up with one line.
        QTRY_COMPARE(pagina->cuenta()->value(QStringLiteral("lineas")).toArray().size(), 1);
        // The server holds the round only once.
        QCOMPARE(estados(cuenta).size(), 1);
    }

    // The floor, a table's account page, its charge dialog and the kitchen board as a waiter, a
    // cashier and the kitchen see them: at both window sizes, the normal and the large text, in both
    // themes, nothing shows cut or over something else (each is captured to be looked at).
    void pantallasEnVariantes_data() { tablaVariantes(); }
    void pantallasEnVariantes()
    {
        QFETCH(Variante, variante);
        // The account is built only on the first row. Later rows reuse cuentaVariantes_.
        if (!cuentaVariantes_) {
            // The long name tests clipping.
            const qint64 plato = crearServicio(*http_, n_, cuerpoServicio(QStringLiteral("Cazuela de mariscos del Pacífico con arroz de coco y patacón"), 48500));
            // An optional group allowing up to 3 choices.
            const qint64 grupo = http_->post(QStringLiteral("/api/servicios/%1/modificadores").arg(plato),
                                             {{QStringLiteral("nombre"), QStringLiteral("Acompañantes")}, {QStringLiteral("max_selecciones"), 3}}, n_.access)
                                     .json.value(QStringLiteral("id_modificador_grupo"))
                                     .toInteger();
            // Collects the three option ids for the line.
            QJsonArray mods;
            // Three options, each adding 3500.
            for (const QString &o : {QStringLiteral("Ensalada de la casa"), QStringLiteral("Papas a la francesa"), QStringLiteral("Yuca frita")})
                mods.append(http_->post(QStringLiteral("/api/servicios/modificadores/grupos/%1/opciones").arg(grupo),
                                        {{QStringLiteral("nombre"), o}, {QStringLiteral("delta_precio"), 3500}}, n_.access)
                                .json.value(QStringLiteral("id_modificador"))
                                .toInteger());
            const qint64 mesa = crearMesa(QStringLiteral("Terraza principal 12"));
            cuentaVariantes_ = http_->post(QStringLiteral("/api/salon/cuentas"),
                                           {{QStringLiteral("id_negocio"), n_.idNegocio}, {QStringLiteral("id_mesa"), mesa}, {QStringLiteral("comensales"), 6}},
                                           n_.access)
                                   .json.value(QStringLiteral("cuenta")).toObject().value(QStringLiteral("id_cuenta_mesa")).toInteger();
            QVERIFY(cuentaVariantes_ > 0);
            // Two lines: 12 of the long dish with all three options and a long note, and 1.5 of
            // plato_.
            const QJsonArray items{QJsonObject{{QStringLiteral("tipo_item"), QStringLiteral("servicio")}, {QStringLiteral("id_servicio"), plato},
                                               {QStringLiteral("cantidad"), 12}, {QStringLiteral("modificadores"), mods},
                                               {QStringLiteral("nota_libre"), QStringLiteral("Sin cebolla, la salsa aparte y el arroz bien caliente por favor")}},
                                   QJsonObject{{QStringLiteral("tipo_item"), QStringLiteral("servicio")}, {QStringLiteral("id_servicio"), plato_},
                                               {QStringLiteral("cantidad"), 1.5}}};
            // Both lines are added in a single request.
            QCOMPARE(http_->post(QStringLiteral("/api/salon/cuentas/%1/lineas").arg(cuentaVariantes_), {{QStringLiteral("items"), items}}, n_.access).status,
                     201);
            QJsonArray ids;
            // Collects the line ids so all of them can go to the kitchen, which gives the board
            // cards to show.
            for (const QJsonValue &l : cuenta(cuentaVariantes_).value(QStringLiteral("lineas")).toArray())
                ids.append(l.toObject().value(QStringLiteral("id_detalle_cuenta_mesa")));
            QCOMPARE(http_->post(QStringLiteral("/api/salon/cuentas/%1/enviar-cocina").arg(cuentaVariantes_), {{QStringLiteral("lineas"), ids}}, n_.access)
                         .status,
                     200);
            // The result is ignored.
            abrirCaja(*http_, n_);   // already open when the whole suite runs
        }
        // en keeps the variant in force for the rest of this row.
        EnVariante en(variante);
        // The window takes the screen area of the variant's size.
        VentanaPrueba v(areaDePantalla(variante.ventana));
        AmbitoRaiz ambito;
        iniciarSesion(ambito, n_);

        auto *salon = new SalonScreen(ambito);
        v.navegador->push(salon);
        QTRY_VERIFY(!salon->cargando());
        QTRY_VERIFY(visible<QWidget>(salon, QStringLiteral("mesa_%1").arg(mesaOcupada_)));
        // The capture's name follows the row.
        captura(&v.ventana, capturaDeFila(QStringLiteral("restaurante_salon")));
        // Each check returns an empty string when it finds nothing, so a failing comparison shows
        // what it found.
        QCOMPARE(primerRecorte(salon), QString());
        QCOMPARE(primerTextoCortado(salon), QString());

        // The account page for this account is pushed over the floor.
        auto *pagina = new CuentaMesaScreen(ambito, cuentaVariantes_);
        v.navegador->push(pagina);
        QTRY_VERIFY(pagina->cuenta() && !pagina->cargando());
        // The bar's charge button is drawn after the account arrives.
        QTRY_VERIFY(visible<QWidget>(pagina, QStringLiteral("botonCobrar")));
        captura(&v.ventana, capturaDeFila(QStringLiteral("restaurante_cuenta")));
        // On the page only clipping is checked, not cut text.
        QCOMPARE(primerRecorte(pagina), QString());

        pulsarCuando(pagina, QStringLiteral("botonCobrar"));
        QTRY_VERIFY(v.ventana.findChild<ModalCobro *>());
        QTRY_VERIFY(botonTexto(AppModal::superior(&v.ventana), QStringLiteral("Confirmar y cobrar")));
        captura(&v.ventana, capturaDeFila(QStringLiteral("restaurante_cobro")));
        QCOMPARE(primerRecorte(AppModal::superior(&v.ventana)), QString());
        QCOMPARE(primerTextoCortado(AppModal::superior(&v.ventana)), QString());
        // Cancelling leaves the account open for the next rows.
        pulsar(botonTexto(AppModal::superior(&v.ventana), QStringLiteral("Cancelar")));
        // Waits until no modal remains.
        QTRY_VERIFY(!AppModal::superior(&v.ventana));

        // The board is its own window, sized like the variant's window.
        CocinaScreen cocina(ambito);
        cocina.resize(areaDePantalla(variante.ventana));
        cocina.show();
        // The board is ready when the card of the account's first line exists.
        QTRY_VERIFY(cocina.findChild<QWidget *>(QStringLiteral("plato_%1").arg(
            cuenta(cuentaVariantes_).value(QStringLiteral("lineas")).toArray().at(0).toObject().value(QStringLiteral("id_detalle_cuenta_mesa")).toInteger())));
        captura(&cocina, capturaDeFila(QStringLiteral("restaurante_cocina")));
        QCOMPARE(primerRecorte(&cocina), QString());
    }
};

// QTEST_MAIN generates main() for the suite. The .moc include is needed because a class with
// Q_OBJECT is declared in this .cpp.
QTEST_MAIN(TstRestauranteScreens)
#include "tst_restaurante_screens.moc"
