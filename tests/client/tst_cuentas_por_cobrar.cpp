// The receivables screen against the stand-in server running in this process: the open credit
// sales with their balances and the due-date cards, instalments registered with real clicks and
// typing (in cash into the shift, by transfer, in part and in full until the receivable leaves the
// list), amounts refused before and by the server, the instalment history in local time, a retried
// instalment after a lost answer that pays once, and the "Cobrar" button by the role's rights. The
// portfolio summary's due-date rules as a table of cases.
#include "apoyo_perdida.h"
#include "apoyo_suite.h"
#include "ventas_prueba.h"

#include "providers/seccion_provider.h"
#include "screens/cuentas_por_cobrar_screen.h"
#include "services/api_client.h"
#include "services/token_service.h"
#include "models/cartera.h"
#include "utils/constantes.h"
#include "utils/moneda.h"
#include "widgets/seccion_host.h"
#include "widgets/shared/app_opcion.h"
#include "widgets/ventas/abono_dialog.h"

#include <QJsonArray>

namespace {
struct Pantalla : PantallaPrueba<CuentasPorCobrarScreen> {
    explicit Pantalla(const NegocioPrueba &n) : PantallaPrueba(n) { QVERIFY(cargada()); }

    AbonoDialog *abono() const { return dialogo<AbonoDialog>(); }
    // Opens "Registrar abono" on the row of the receivable.
    void abrirCobro(qint64 cxc)
    {
        QTRY_VERIFY(accion(QStringLiteral("cxc_%1").arg(cxc), QStringLiteral("cobrar")).habilitada());
        accion(QStringLiteral("cxc_%1").arg(cxc), QStringLiteral("cobrar")).pulsar();
        QTRY_VERIFY(abono());
        QCOMPARE(modal()->titulo(), QStringLiteral("Registrar abono"));
    }
    void escribirMonto(const QString &texto)
    {
        AppTextField *f = abono()->campoMonto();
        f->lineEdit()->setFocus();
        f->lineEdit()->selectAll();
        QTest::keyClick(f->lineEdit(), Qt::Key_Backspace);
        teclear(f->lineEdit(), texto);
    }
    void elegirMetodo(const QString &metodo) { pulsar(abono()->botonMetodo(metodo)); }
    // Confirms and waits for the dialog to close and the list to be read again.
    bool confirmarYRecargar()
    {
        QSignalSpy registrado(p, &CuentasPorCobrarScreen::abonoRegistrado);
        QTest::mouseClick(abono()->botonConfirmar(), Qt::LeftButton);
        return registrado.count() > 0 || registrado.wait(10000);
    }
    QString saldo(qint64 cxc) const { return fila(QStringLiteral("cxc_%1").arg(cxc)).texto(QStringLiteral("saldo")); }
};

QDateTime dt(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }
}

class PruebaCuentasPorCobrar : public SuitePantallas {
    Q_OBJECT
    int n_ = 0;

    NegocioPrueba negocio()
    {
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("cxc%1").arg(++n_));
        [&] { QVERIFY(n.idNegocio > 0); }();
        [&] {
            QCOMPARE(http_->put(QStringLiteral("/api/negocio/%1/config").arg(n.idNegocio), {{"inventario_permitir_negativo", true}}, n.access).status,
                     200);
        }();
        [&] { QVERIFY(abrirCaja(*http_, n, 10000) > 0); }();
        return n;
    }
    // A credit sale of `total` to a new customer; its receivable's id.
    qint64 ventaACredito(const NegocioPrueba &n, const QString &identificacion, double total, int dias = 30)
    {
        static int producto = 0;
        const qint64 idProducto = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Artículo %1").arg(++producto), total));
        const qint64 cli = sembrarCliente(*http_, n, identificacion, {{"nombre", QStringLiteral("CLIENTE ") + identificacion}});
        const RespuestaHttp r = registrarVenta(
            *http_, n,
            cuerpoVenta(n, {lineaProducto(idProducto, 1, total)},
                        {{"id_cliente", cli}, {"tipo_venta", "Crédito"}, {"metodo_pago", "Crédito"}, {"dias_credito", dias}}));
        [&] { QVERIFY2(r.status == 201, r.cuerpo.constData()); }();
        return srv_->db().valor(QStringLiteral("SELECT id_cxc FROM cuentas_por_cobrar WHERE id_venta = :v"),
                                {{":v", r.json.value(QStringLiteral("id_venta")).toInteger()}}).toLongLong();
    }
    qint64 saldoServidor(qint64 cxc)
    {
        return srv_->db().valor(QStringLiteral("SELECT saldo_pendiente FROM cuentas_por_cobrar WHERE id_cxc = :x"), {{":x", cxc}}).toLongLong();
    }
    qint64 abonos(qint64 cxc)
    {
        return srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM abonos_cxc WHERE id_cxc = :x"), {{":x", cxc}}).toLongLong();
    }
    double esperadoEnCaja(const NegocioPrueba &n)
    {
        return http_->get(QStringLiteral("/api/caja/%1/actual").arg(n.idNegocio), n.access)
            .json.value(QStringLiteral("caja")).toObject().value(QStringLiteral("saldo_esperado_actual")).toDouble();
    }
    void vencimiento(qint64 cxc, const QVariant &fecha)
    {
        srv_->db().ejecutar(QStringLiteral("UPDATE cuentas_por_cobrar SET fecha_vencimiento = :f WHERE id_cxc = :x"), {{":f", fecha}, {":x", cxc}});
    }

private slots:
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("cuentas_por_cobrar")), qPrintable(fallo_)); }
    void init() { constantes::fijarDireccionServidor(srv_->url()); }
    void cleanup()
    {
        reloj::fijar(std::nullopt);
        reloj::anotarHoraServidor(QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc());
    }
    void cleanupTestCase() { terminar(); }

    // The section has its screen in the shell.
    void seccionEnElShell() { QVERIFY(seccionConPantalla(QStringLiteral("CUENTAS_POR_COBRAR"))); }

    // Pending credit sales listed with their balances and due dates (a cash sale is not); the
    // cards sum them by due date.
    void listaConSaldosYResumen()
    {
        const NegocioPrueba n = negocio();
        reloj::fijar(dt("2026-03-10T10:00:00"));
        const qint64 vencida = ventaACredito(n, QStringLiteral("900100001"), 100000);
        const qint64 hoy = ventaACredito(n, QStringLiteral("900100002"), 20000);
        const qint64 pronto = ventaACredito(n, QStringLiteral("900100003"), 3000);
        const qint64 lejos = ventaACredito(n, QStringLiteral("900100004"), 400);
        const qint64 sinFecha = ventaACredito(n, QStringLiteral("900100005"), 50);
        vencimiento(vencida, QStringLiteral("2026-03-09"));
        vencimiento(hoy, QStringLiteral("2026-03-10"));
        vencimiento(pronto, QStringLiteral("2026-03-15"));
        vencimiento(lejos, QStringLiteral("2026-04-30"));
        vencimiento(sinFecha, QVariant());
        const qint64 producto = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Contado"), 9999));
        QCOMPARE(registrarVenta(*http_, n, cuerpoVenta(n, {lineaProducto(producto, 1, 9999)})).status, 201);

        Pantalla s(n);
        QCOMPARE(s.tabla()->model()->rowCount(), 5);
        const FilaTabla f = s.fila(QStringLiteral("cxc_%1").arg(vencida));
        QCOMPARE(f.texto(QStringLiteral("cliente")), QStringLiteral("CLIENTE 900100001"));
        QVERIFY(f.texto(QStringLiteral("venta")).startsWith(QStringLiteral("VEN-")));
        QCOMPARE(f.texto(QStringLiteral("vencimiento")), QStringLiteral("09/03/2026"));
        QCOMPARE(f.texto(QStringLiteral("estado")), QStringLiteral("Vencida"));
        QCOMPARE(f.texto(QStringLiteral("saldo")), moneda::formatoMoneda(100000));
        // Due today: counted as due, but not overdue yet.
        QCOMPARE(s.fila(QStringLiteral("cxc_%1").arg(hoy)).texto(QStringLiteral("estado")), QStringLiteral("Vence hoy"));
        QCOMPARE(s.fila(QStringLiteral("cxc_%1").arg(pronto)).texto(QStringLiteral("estado")), QString::fromUtf8("Al día"));
        QCOMPARE(s.fila(QStringLiteral("cxc_%1").arg(sinFecha)).texto(QStringLiteral("vencimiento")), QStringLiteral("Sin vencimiento"));
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), moneda::formatoMoneda(123450));
        QCOMPARE(s.kpi(QStringLiteral("kpiVencido")), moneda::formatoMoneda(120000));
        QCOMPARE(s.kpi(QStringLiteral("kpiProximos")), moneda::formatoMoneda(3000));
        captura(s.ventana.get(), QStringLiteral("cuentas_por_cobrar.png"));
    }

    // Due dates are the server's days: with this workstation's clock a few hours off across
    // midnight, a receivable is overdue, due today or not yet by the server's clock, in its row and
    // in the cards.
    void vencimientoPorElRelojDelServidor_data()
    {
        QTest::addColumn<QString>("vence");
        QTest::addColumn<QDateTime>("aqui");     // this workstation's clock
        QTest::addColumn<int>("horas");          // how far ahead the server's clock is
        QTest::addColumn<QString>("estado");
        QTest::addColumn<bool>("vencidoHoy");     // in "Vencido / hoy", else in "Próximos 7 días"
        const QDateTime noche = dt("2026-03-10T23:00:00"), madrugada = dt("2026-03-11T01:00:00");
        QTest::newRow("same clock at 23:00: due today") << "2026-03-10" << noche << 0 << "Vence hoy" << true;
        QTest::newRow("server 3 h ahead, past its midnight: overdue") << "2026-03-10" << noche << 3 << "Vencida" << true;
        QTest::newRow("server 3 h ahead: tomorrow's is due today") << "2026-03-11" << noche << 3 << "Vence hoy" << true;
        QTest::newRow("same clock at 23:00: tomorrow's is not due") << "2026-03-11" << noche << 0 << QString::fromUtf8("Al día") << false;
        QTest::newRow("server 3 h behind, still its day: due today") << "2026-03-10" << madrugada << -3 << "Vence hoy" << true;
        QTest::newRow("same clock at 01:00: overdue") << "2026-03-10" << madrugada << 0 << "Vencida" << true;
    }
    void vencimientoPorElRelojDelServidor()
    {
        QFETCH(QString, vence);
        QFETCH(QDateTime, aqui);
        QFETCH(int, horas);
        QFETCH(QString, estado);
        QFETCH(bool, vencidoHoy);
        const NegocioPrueba n = negocio();
        const qint64 cxc = ventaACredito(n, QStringLiteral("900120001"), 8000);
        vencimiento(cxc, vence);
        RelevoQuePierde relevo{QUrl(srv_->url())};
        relevo.adelantar = qint64(horas) * 3600;
        constantes::fijarDireccionServidor(relevo.url());
        reloj::fijar(aqui);
        Pantalla s(n);
        QTRY_VERIFY(s.fila(QStringLiteral("cxc_%1").arg(cxc)));
        QCOMPARE(s.fila(QStringLiteral("cxc_%1").arg(cxc)).texto(QStringLiteral("estado")), estado);
        QCOMPARE(s.kpi(QStringLiteral("kpiVencido")), moneda::formatoMoneda(vencidoHoy ? 8000 : 0));
        QCOMPARE(s.kpi(QStringLiteral("kpiProximos")), moneda::formatoMoneda(vencidoHoy ? 0 : 8000));
    }

    // A list that cannot be read: the retry panel, "—" in the cards; "Reintentar" with the server
    // back shows the rows.
    void cargaFallida()
    {
        const NegocioPrueba n = negocio();
        const qint64 cxc = ventaACredito(n, QStringLiteral("900150001"), 7000);
        constantes::fijarDireccionServidor(QStringLiteral("http://127.0.0.1:1"));
        Pantalla s(n);
        QCOMPARE(s.p->pagina()->cuerpo(), AppListPage::Cuerpo::error);
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), QStringLiteral("—"));
        QCOMPARE(s.kpi(QStringLiteral("kpiVencido")), QStringLiteral("—"));
        constantes::fijarDireccionServidor(srv_->url());
        QVERIFY(s.tras([&] { pulsar(botonTexto(s.p, QStringLiteral("Reintentar"))); }));
        QTRY_VERIFY(s.fila(QStringLiteral("cxc_%1").arg(cxc)));
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), moneda::formatoMoneda(7000));
    }

    // Two instalments with clicks: part in cash (it enters the shift), then the rest by transfer;
    // the receivable leaves the list and the history lists both in local time.
    void abonosHastaSaldar()
    {
        const NegocioPrueba n = negocio();
        const qint64 cxc = ventaACredito(n, QStringLiteral("900200001"), 100000);
        const double caja = esperadoEnCaja(n);
        Pantalla s(n);

        s.abrirCobro(cxc);
        QCOMPARE(s.abono()->campoMonto()->text(), QStringLiteral("100.000"));
        QCOMPARE(s.abono()->nuevoSaldo(), moneda::formatoMoneda(0));
        s.escribirMonto(QStringLiteral("40000"));
        QCOMPARE(s.abono()->campoMonto()->text(), QStringLiteral("40.000"));
        QCOMPARE(s.abono()->nuevoSaldo(), moneda::formatoMoneda(60000));
        QVERIFY(s.abono()->botonMetodo(QStringLiteral("Efectivo"))->seleccionada());
        captura(s.modal(), QStringLiteral("registrar_abono.png"));
        QVERIFY(s.confirmarYRecargar());
        QTRY_VERIFY(hayToast(QStringLiteral("Abono de ") + moneda::formatoMoneda(40000) + QStringLiteral(" registrado con éxito"),
                             OrvaneToast::Variante::success));
        QCOMPARE(s.saldo(cxc), moneda::formatoMoneda(60000));
        QCOMPARE(saldoServidor(cxc), 6000000);
        QCOMPARE(esperadoEnCaja(n), caja + 40000);

        // The history: the one instalment, its date in local time.
        s.accion(QStringLiteral("cxc_%1").arg(cxc), QStringLiteral("historial")).pulsar();
        QTRY_VERIFY(s.modal() && s.modal()->titulo() == QStringLiteral("Historial de abonos") && visible<AppTableView>(s.modal(), QStringLiteral("tablaAbonos")));
        const FilaTabla h{visible<AppTableView>(s.modal(), QStringLiteral("tablaAbonos")), 0};
        QCOMPARE(h.modelo()->rowCount(), 1);
        QCOMPARE(h.texto(QStringLiteral("monto")), moneda::formatoMoneda(40000));
        QCOMPARE(h.texto(QStringLiteral("metodo")), QStringLiteral("Efectivo"));
        const QString fecha = srv_->db().valor(QStringLiteral("SELECT fecha FROM abonos_cxc WHERE id_cxc = :x"), {{":x", cxc}}).toString();
        QCOMPARE(h.texto(QStringLiteral("fecha")), cartera::textoFechaPago(QDateTime::fromString(fecha, Qt::ISODate).toLocalTime()));
        captura(s.modal(), QStringLiteral("historial_abonos.png"));
        s.modal()->cerrarCon({});
        QTRY_VERIFY(!s.modal());

        // Another means with its detail, as typed.
        s.abrirCobro(cxc);
        s.escribirMonto(QStringLiteral("10000"));
        s.elegirMetodo(QStringLiteral("Otro"));
        QVERIFY(s.abono()->campoDetalle()->isVisible());
        escribir(s.abono()->campoDetalle(), QStringLiteral("Nequi 3001234567"));
        QVERIFY(s.confirmarYRecargar());
        QTRY_COMPARE(s.saldo(cxc), moneda::formatoMoneda(50000));

        // The rest, by transfer: the shift's cash does not move and the list is empty.
        s.abrirCobro(cxc);
        QCOMPARE(s.abono()->campoMonto()->text(), QStringLiteral("50.000"));
        QVERIFY(!s.abono()->campoDetalle()->isVisible());
        s.elegirMetodo(QStringLiteral("Transferencia"));
        QVERIFY(s.abono()->botonMetodo(QStringLiteral("Transferencia"))->seleccionada());
        QVERIFY(s.confirmarYRecargar());
        QTRY_VERIFY(!s.fila(QStringLiteral("cxc_%1").arg(cxc)));
        QCOMPARE(s.p->pagina()->cuerpo(), AppListPage::Cuerpo::vacio);
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), moneda::formatoMoneda(0));
        QCOMPARE(saldoServidor(cxc), 0);
        QCOMPARE(esperadoEnCaja(n), caja + 40000);
        const QJsonArray historial = QJsonDocument::fromJson(http_->get(QStringLiteral("/api/ventas/cxc/abonos/%1").arg(cxc), n.access).cuerpo).array();
        QCOMPARE(historial.size(), 3);
        QCOMPARE(historial.at(1).toObject().value(QStringLiteral("metodo_pago")).toString(), QStringLiteral("OTRO: Nequi 3001234567"));
        QCOMPARE(historial.at(2).toObject().value(QStringLiteral("metodo_pago")).toString(), QStringLiteral("Transferencia"));
    }

    // Amounts the dialog refuses before sending (nothing goes out, the dialog stays), and "Otro"
    // with and without a detail.
    void montoRechazado_data()
    {
        QTest::addColumn<QString>("monto");
        QTest::addColumn<QString>("aviso");
        QTest::addColumn<bool>("supera");
        QTest::newRow("un peso sobre el saldo") << "100001" << QStringLiteral("El monto supera el saldo pendiente (") + moneda::formatoMoneda(100000) + ")."
                                                << true;
        QTest::newRow("cero") << "0" << "Escribe un monto mayor que cero." << false;
        QTest::newRow("vacío") << "" << "Escribe un monto mayor que cero." << false;
    }
    void montoRechazado()
    {
        QFETCH(QString, monto);
        QFETCH(QString, aviso);
        QFETCH(bool, supera);
        const NegocioPrueba n = negocio();
        const qint64 cxc = ventaACredito(n, QStringLiteral("900300001"), 100000);
        Pantalla s(n);
        RegistroPeticiones red;
        s.abrirCobro(cxc);
        s.escribirMonto(monto);
        QCOMPARE(s.abono()->avisoSupera().isEmpty(), !supera);
        QTest::mouseClick(s.abono()->botonConfirmar(), Qt::LeftButton);
        QTRY_VERIFY(hayToast(aviso, OrvaneToast::Variante::warning));
        QVERIFY(s.abono());
        QCOMPARE(red.contar(QStringLiteral("POST /api/ventas/cobrar")), 0);
        QCOMPARE(saldoServidor(cxc), 10000000);
    }

    // The balance fell behind the screen's back: the server refuses the old balance with its
    // text, the dialog stays as typed, and "Cobrar todo" on a fresh dialog takes the new one.
    void servidorRechazaSobreElSaldo()
    {
        const NegocioPrueba n = negocio();
        const qint64 cxc = ventaACredito(n, QStringLiteral("900400001"), 100000);
        Pantalla s(n);
        QCOMPARE(http_->post(QStringLiteral("/api/ventas/cobrar"), {{"id_cxc", cxc}, {"monto", 40000}, {"metodo_pago", "Efectivo"}}, n.access,
                             claveNueva()).status,
                 200);
        s.abrirCobro(cxc);
        QTest::mouseClick(s.abono()->botonConfirmar(), Qt::LeftButton);
        QTRY_VERIFY(hayToast(QStringLiteral("El monto supera el saldo pendiente (") + moneda::formatoMoneda(60000) + QLatin1Char(')'),
                             OrvaneToast::Variante::error));
        QVERIFY(s.abono());
        QCOMPARE(s.abono()->campoMonto()->text(), QStringLiteral("100.000"));
        QCOMPARE(abonos(cxc), 1);
        QCOMPARE(saldoServidor(cxc), 6000000);
    }

    // The answer of the first press is lost after the server registered the instalment: the
    // dialog stays with the connection error, and pressing again sends the same key, so the
    // balance falls once and one instalment is recorded.
    void reintentoSinDoblePago()
    {
        const NegocioPrueba n = negocio();
        const qint64 cxc = ventaACredito(n, QStringLiteral("900500001"), 100000);
        RelevoQuePierde relevo{QUrl(srv_->url())};
        constantes::fijarDireccionServidor(relevo.url());
        Pantalla s(n);
        RegistroPeticiones red;
        s.abrirCobro(cxc);
        s.escribirMonto(QStringLiteral("25000"));
        relevo.perder = 1;
        QTest::mouseClick(s.abono()->botonConfirmar(), Qt::LeftButton);
        QTRY_COMPARE(red.contar(QStringLiteral("POST /api/ventas/cobrar")), 1);
        QTRY_VERIFY(s.abono() && !s.abono()->enviando());
        QVERIFY(!toasts().isEmpty());
        QCOMPARE(saldoServidor(cxc), 7500000);
        QVERIFY(s.confirmarYRecargar());
        QCOMPARE(red.contar(QStringLiteral("POST /api/ventas/cobrar")), 2);
        const QStringList claves = red.claves(QStringLiteral("POST /api/ventas/cobrar"));
        QVERIFY(!claves.first().isEmpty());
        QCOMPARE(claves.last(), claves.first());
        QCOMPARE(saldoServidor(cxc), 7500000);
        QCOMPARE(abonos(cxc), 1);
        QTRY_COMPARE(s.saldo(cxc), moneda::formatoMoneda(75000));
    }

    // A collector without an open shift: a cash instalment is refused with the server's text and
    // nothing is written; by transfer it goes through.
    void efectivoSinCaja()
    {
        const NegocioPrueba n = negocio();
        const qint64 cxc = ventaACredito(n, QStringLiteral("900700001"), 30000);
        const NegocioPrueba cobrador = crearUsuarioConRol(*srv_, *http_, n, QStringLiteral("cobrador%1").arg(n_), QStringLiteral("Cobrador"),
                                                          matrizPermisos({{"CUENTAS_POR_COBRAR", {"ver", "crear"}}}));
        Pantalla s(cobrador);
        s.abrirCobro(cxc);
        QTest::mouseClick(s.abono()->botonConfirmar(), Qt::LeftButton);
        QTRY_VERIFY(hayToast(QStringLiteral("Abre tu caja para recibir abonos en efectivo"), OrvaneToast::Variante::error));
        QVERIFY(s.abono());
        QCOMPARE(abonos(cxc), 0);
        s.elegirMetodo(QStringLiteral("Transferencia"));
        QVERIFY(s.confirmarYRecargar());
        QCOMPARE(abonos(cxc), 1);
        QTRY_VERIFY(!s.fila(QStringLiteral("cxc_%1").arg(cxc)));
    }

    // "Cobrar" follows the role's right to create in the section; the history needs only to see it.
    void cobrarSegunElRol()
    {
        const NegocioPrueba n = negocio();
        const qint64 cxc = ventaACredito(n, QStringLiteral("900600001"), 5000);
        const NegocioPrueba consulta = crearUsuarioConRol(*srv_, *http_, n, QStringLiteral("consultacxc%1").arg(n_), QStringLiteral("Consulta cartera"),
                                                          matrizPermisos({{"CUENTAS_POR_COBRAR", {"ver"}}}));
        Pantalla s(consulta);
        QTRY_VERIFY(s.fila(QStringLiteral("cxc_%1").arg(cxc)));
        QVERIFY(s.accion(QStringLiteral("cxc_%1").arg(cxc), QStringLiteral("historial")).habilitada());
        // Nothing paid yet: the history says so.
        s.accion(QStringLiteral("cxc_%1").arg(cxc), QStringLiteral("historial")).pulsar();
        QTRY_VERIFY(s.modal() && visible<QLabel>(s.modal(), QStringLiteral("sinAbonos")));
        QCOMPARE(visible<QLabel>(s.modal(), QStringLiteral("sinAbonos"))->text(), QStringLiteral("No hay abonos registrados"));
        s.modal()->cerrarCon({});
        QTRY_VERIFY(!s.modal());
        QVERIFY(!s.accion(QStringLiteral("cxc_%1").arg(cxc), QStringLiteral("cobrar")).habilitada());
        // The menu offers the section to a role that may see it, and not to one that may not.
        QVERIFY(seccionVisible(s.ambito->auth().state(), QStringLiteral("CUENTAS_POR_COBRAR")));
        const NegocioPrueba otro = crearUsuarioConRol(*srv_, *http_, n, QStringLiteral("solocli%1").arg(n_), QStringLiteral("Solo clientes"),
                                                      matrizPermisos({{"CLIENTES", {"ver"}}}));
        AmbitoRaiz ambito;
        iniciarSesion(ambito, otro);
        QVERIFY(!seccionVisible(ambito.auth().state(), QStringLiteral("CUENTAS_POR_COBRAR")));
    }

    // The summary's due-date rules at 10:00 on 10 March.
    void resumen_data()
    {
        QTest::addColumn<QJsonValue>("vence");
        QTest::addColumn<int>("grupo");   // 0 only the total, 1 overdue or today, 2 next 7 days
        QTest::addColumn<bool>("vencida");
        QTest::newRow("sin vencimiento") << QJsonValue() << 0 << false;
        QTest::newRow("ayer") << QJsonValue("2026-03-09") << 1 << true;
        QTest::newRow("hoy, fecha") << QJsonValue("2026-03-10") << 1 << false;
        QTest::newRow("hoy, hora por venir") << QJsonValue("2026-03-10T18:00:00") << 1 << false;
        QTest::newRow("hoy, hora pasada") << QJsonValue("2026-03-10T08:00:00") << 1 << true;
        QTest::newRow("hoy, medianoche: el día entero") << QJsonValue("2026-03-10T00:00:00") << 1 << false;
        QTest::newRow("hoy, medianoche con milisegundos") << QJsonValue("2026-03-10T00:00:00.000") << 1 << false;
        QTest::newRow("ayer, medianoche") << QJsonValue("2026-03-09T00:00:00") << 1 << true;
        QTest::newRow("en 5 días") << QJsonValue("2026-03-15") << 2 << false;
        QTest::newRow("en 7 días a una hora posterior") << QJsonValue("2026-03-17T11:00:00") << 0 << false;
        QTest::newRow("en 7 días a una hora anterior") << QJsonValue("2026-03-17T09:00:00") << 2 << false;
        QTest::newRow("ilegible") << QJsonValue("pronto") << 0 << false;
    }
    void resumen()
    {
        QFETCH(QJsonValue, vence);
        QFETCH(int, grupo);
        QFETCH(bool, vencida);
        QJsonObject fila{{"saldo_pendiente", 1500.5}};
        if (!vence.isUndefined() && !vence.isNull())
            fila.insert(QStringLiteral("fecha_vencimiento"), vence);
        const QDateTime ahora = dt("2026-03-10T10:00:00");
        const cartera::Resumen r = cartera::resumir({fila, QJsonObject{{"saldo_pendiente", 100}}}, ahora);
        QCOMPARE(r.total.centavos(), 160050);
        QCOMPARE(r.vencidoHoy.centavos(), grupo == 1 ? 150050 : 0);
        QCOMPARE(r.proximos7.centavos(), grupo == 2 ? 150050 : 0);
        QCOMPARE(cartera::vencida(fila, ahora), vencida);
    }

    // The instalment's rules: the 0,90 tolerance of a balance with cents, the amount sent, the method text.
    void reglasDelAbono()
    {
        const Dinero saldo = Dinero::centavos(10000050);   // $ 100.000,50, shown as 100.001
        QVERIFY(!cartera::superaSaldo(Dinero::pesos(100001), saldo));
        QCOMPARE(cartera::montoAEnviar(Dinero::pesos(100001), saldo), saldo);
        QVERIFY(cartera::superaSaldo(Dinero::pesos(100002), saldo));
        QCOMPARE(cartera::montoAEnviar(Dinero::pesos(5000), saldo), Dinero::pesos(5000));
        QCOMPARE(cartera::textoMetodo(QStringLiteral("Otro"), QString()), QStringLiteral("OTRO: Sin detalle"));
        QCOMPARE(cartera::textoMetodo(QStringLiteral("Otro"), QStringLiteral(" Nequi 300")), QStringLiteral("OTRO:  Nequi 300"));
        QCOMPARE(cartera::textoMetodo(QStringLiteral("Transferencia"), QStringLiteral("x")), QStringLiteral("Transferencia"));
        QCOMPARE(cartera::textoFechaPago(std::nullopt), QStringLiteral("-"));
    }
};

QTEST_MAIN(PruebaCuentasPorCobrar)
#include "tst_cuentas_por_cobrar.moc"
