// Service orders in the program against the real server: the state rules, the history request,
// the list with its figures, the detail's actions by state and rights, a step forward, the
// invoicing through the charge dialog (in cash, on credit with a term the server takes, and the
// closed register on the way), the editor that creates and changes an order, and the agenda's
// window, groups and titles. A new order and an invoicing whose answers are lost are recorded once
// when pressed again.
#include "apoyo_pantallas.h"
#include "apoyo_perdida.h"
#include "apoyo_suite.h"
#include "apoyo_ventas.h"

#include "models/linea_carrito.h"
#include "models/linea_documento.h"
#include "providers/orden_servicio_controller.h"
#include "screens/agenda_servicios_screen.h"
#include "screens/editor_documento.h"
#include "screens/orden_servicio_form_screen.h"
#include "screens/ordenes_servicio_screen.h"
#include "services/orden_servicio_service.h"
#include "utils/constantes.h"
#include "utils/moneda.h"
#include "utils/ordenes_servicio_estados.h"
#include "utils/reloj.h"
#include "widgets/dialogos/certificado_retencion_modal.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_list_page.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/ventas/linea_documento_modal.h"
#include "widgets/ventas/modal_cobro.h"

#include <QJsonArray>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>

namespace {
// Wraps the orders screen in the test harness and adds lookups over the rows the list has loaded.
// Only rows present in state().filas are seen, not the whole history on the server.
struct Ordenes : PantallaPrueba<OrdenesServicioScreen> {
    using PantallaPrueba::PantallaPrueba;
    // Returns the loaded rows' commercial codes in list order.
    QStringList codigos() const
    {
        QStringList c;
        for (const QJsonObject &o : p->lista().state().filas)
            c << o.value(QStringLiteral("codigo_comercial")).toString();
        return c;
    }
    // Returns the first loaded row with that code, or an empty object when it is not on the loaded
    // page.
    QJsonObject orden(const QString &codigo) const
    {
        for (const QJsonObject &o : p->lista().state().filas)
            if (o.value(QStringLiteral("codigo_comercial")).toString() == codigo)
                return o;
        return {};
    }
    // Collects the texts of the open modal's visible buttons in findChildren order, leaving out
    // buttons with no text. It gives an empty list when no modal is open.
    QStringList botones() const
    {
        QStringList t;
        if (modal())
            for (AppButton *b : modal()->findChildren<AppButton *>())
                if (b->isVisible() && !b->text().isEmpty())
                    t << b->text();
        return t;
    }
};

// Builds a bare order with id 7 and the given state; extra keys are inserted over it. For example,
// orden("ejecutada", {{"valor_retencion", 1500}}) gives {id_orden: 7, estado: "ejecutada",
// valor_retencion: 1500}, and an extra "estado" would replace the first one.
QJsonObject orden(const QString &estado, const QJsonObject &extra = {})
{
    QJsonObject o{{QStringLiteral("id_orden"), 7}, {QStringLiteral("estado"), estado}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}
}

// Runs against a real server started in initTestCase. Every order the tests create belongs to the
// one test store in t_, so later tests see the rows of earlier ones.
class TstOrdenesServicioScreen : public SuitePantallas {
    Q_OBJECT
    TiendaPrueba t_;
    // This is the seeded service's id, zero until initTestCase creates it; registrar() puts it in
    // every default line.
    qint64 servicio_ = 0;
    // This is the seeded employee's id; registrar() makes them responsible for every order it
    // creates.
    qint64 tecnico_ = 0;
    // Left empty until the first row of editorDentroDeSuColumna, which registers the order once;
    // the later rows reuse it.
    QJsonObject ordenTresLineas_;   // the column checks' order, made by the first

    // Registers an order straight through HTTP, bypassing the screens. The default body holds one
    // service line at 119000, the seeded technician and a fixed date. Each extra key replaces or
    // adds to it, so passing "productos" replaces the single line.
    QJsonObject registrar(const QJsonObject &extra = {})
    {
        QJsonObject b{{QStringLiteral("id_negocio"), t_.n.idNegocio},
                      {QStringLiteral("id_cliente"), t_.cliente},
                      {QStringLiteral("id_empleado_responsable"), tecnico_},
                      {QStringLiteral("fecha_programada"), QStringLiteral("2026-05-05T10:30:00")},
                      {QStringLiteral("productos"), QJsonArray{lineaServicio(servicio_, 1, 119000)}}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            b.insert(it.key(), it.value());
        const RespuestaHttp r = http_->post(QStringLiteral("/api/ordenes-servicio/registrar"), b, t_.n.access);
        // A status other than 201 only logs a warning. The reply then has no "orden" and an empty
        // object is returned, so callers see the failure through their own checks.
        if (r.status != 201)
            qWarning() << r.status << r.cuerpo;
        return r.json.value(QStringLiteral("orden")).toObject();
    }
    // Sends programada, en_proceso and ejecutada in that order, stopping right after destino. For
    // example, kEnProceso sends two requests, and a destino outside the three sends all three.
    // Each step must answer 200.
    void avanzarHasta(const QJsonObject &o, const QString &destino)
    {
        for (const QString &e : {ordenes_servicio::kProgramada, ordenes_servicio::kEnProceso, ordenes_servicio::kEjecutada}) {
            // A failing QCOMPARE records the failure and returns from this helper only; the
            // calling test function keeps running.
            QCOMPARE(http_->post(QStringLiteral("/api/ordenes-servicio/%1/estado").arg(o.value("id_orden").toInteger()),
                                 {{QStringLiteral("estado"), e}}, t_.n.access)
                         .status,
                     200);
            if (e == destino)
                return;
        }
    }
    // Reads the state fresh from the server's detail route, independent of what the screen's list
    // still shows.
    QString estadoEnServidor(const QJsonObject &o)
    {
        return http_->get(QStringLiteral("/api/ordenes-servicio/detalle/%1").arg(o.value("id_orden").toInteger()), t_.n.access)
            .json.value(QStringLiteral("estado"))
            .toString();
    }

private slots:
    void initTestCase()
    {
        // fallo_ holds the reason when the server could not be started.
        QVERIFY2(iniciar(QStringLiteral("ordenes_servicio")), qPrintable(fallo_));
        // Opens the store all the tests share; its business, access token and customer are read
        // from t_.
        t_ = TiendaPrueba::abrir(*srv_, *http_, QStringLiteral("ordsrv"));
        // Seeds the service at 119000, the price the default line in registrar() also uses.
        servicio_ = sembrarServicio(*srv_, t_.n, QStringLiteral("Revisión eléctrica"), 119000, true);
        // The technician is written straight into the database as Ana Ríos, the name the detail
        // and agenda tests expect to see.
        tecnico_ = srv_->db().insertar(QStringLiteral("INSERT INTO empleados (id_negocio, nombres, apellidos, creado_en) VALUES (:n, 'Ana', 'Ríos', "
                                                      "'2026-01-01') RETURNING id_empleado"),
                                       {{":n", t_.n.idNegocio}});
        QVERIFY(servicio_ > 0 && tecnico_ > 0);
        // Service orders are sections of a business that sells services.
        srv_->db().ejecutar(QStringLiteral("UPDATE negocios SET negocio_modo = 'comercio_servicios' WHERE id_negocio = :n"), {{":n", t_.n.idNegocio}});
        // Points the client at the test server's URL, so the screens built later talk to it.
        constantes::fijarDireccionServidor(srv_->url());
    }
    void cleanupTestCase() { terminar(); }

    // The rules every view applies to a state code.
    void reglasDeEstado_data()
    {
        // Each row gives a state code with its expected next state, whether it can be invoiced,
        // voided and edited, and its label.
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QString>("siguiente");
        QTest::addColumn<bool>("facturar");
        QTest::addColumn<bool>("anular");
        QTest::addColumn<bool>("editar");
        QTest::addColumn<QString>("etiqueta");
        QTest::newRow("borrador") << "borrador" << "programada" << false << true << true << "Borrador";
        QTest::newRow("programada") << "programada" << "en_proceso" << false << true << true << "Programada";
        QTest::newRow("en_proceso") << "en_proceso" << "ejecutada" << false << true << true << "En proceso";
        QTest::newRow("ejecutada") << "ejecutada" << "" << true << true << true << "Ejecutada";
        QTest::newRow("facturada") << "facturada" << "" << false << false << false << "Facturada";
        QTest::newRow("anulada") << "anulada" << "" << false << false << false << "Anulada";
        // An unknown code has no next state and cannot be invoiced or voided, but it stays
        // editable and is labelled with the raw code.
        QTest::newRow("desconocido") << "pausada" << "" << false << false << true << "pausada";
        // An empty code follows the same rules as an unknown one, except its label is a dash.
        QTest::newRow("vacío") << "" << "" << false << false << true << "—";
    }
    void reglasDeEstado()
    {
        QFETCH(QString, estado);
        QFETCH(QString, siguiente);
        QFETCH(bool, facturar);
        QFETCH(bool, anular);
        QFETCH(bool, editar);
        QFETCH(QString, etiqueta);
        using namespace ordenes_servicio;
        // value_or turns "no next state" into an empty string, so the rows can write "" for it.
        QCOMPARE(siguienteEstado(estado).value_or(QString()), siguiente);
        QCOMPARE(puedeFacturar(estado), facturar);
        QCOMPARE(puedeAnular(estado), anular);
        QCOMPARE(puedeEditarContenido(estado), editar);
        QCOMPARE(etiquetaEstadoOrden(estado), etiqueta);
        // Both the label function and the state descriptor must give the same text.
        QCOMPARE(estadoOrdenServicio(estado).texto, etiqueta);
    }

    void textoEjecucion_data()
    {
        // Each row gives an order's start and end fields and the text expected from them; an empty
        // expected text means no text at all.
        QTest::addColumn<QJsonObject>("orden");
        QTest::addColumn<QString>("texto");
        QTest::newRow("ambas") << QJsonObject{{"fecha_inicio", "2026-03-14T09:05:00"}, {"fecha_fin", "2026-03-14T11:30:00"}}
                               << "Inicio: 14/03/2026 09:05 · Fin: 14/03/2026 11:30";
        QTest::newRow("solo inicio") << QJsonObject{{"fecha_inicio", "2026-03-14T09:05:00"}} << "Inicio: 14/03/2026 09:05";
        // A null start counts as absent, so only the end is shown.
        QTest::newRow("solo fin") << QJsonObject{{"fecha_inicio", QJsonValue::Null}, {"fecha_fin", "2026-03-14T11:30:00"}} << "Fin: 14/03/2026 11:30";
        // An unreadable date gives no text at all rather than a partial one.
        QTest::newRow("ilegible") << QJsonObject{{"fecha_inicio", "ayer"}} << "";
        QTest::newRow("ninguna") << QJsonObject{{"fecha_inicio", ""}} << "";
    }
    void textoEjecucion()
    {
        QFETCH(QJsonObject, orden);
        QFETCH(QString, texto);
        // A missing text is compared as an empty string, matching the rows that expect "".
        QCOMPARE(ordenes_servicio::textoEjecucionOrden(orden).value_or(QString()), texto);
    }

    // The history request always names search and state; the agenda adds its dates.
    void consultaHistorial()
    {
        // With an empty filter every key still appears: per_page defaults to 50, and search and
        // estado are sent empty.
        QCOMPARE(OrdenServicioService::consultaHistorial(1, QStringLiteral("fecha"), false, {}),
                 QStringLiteral("page=1&per_page=50&search=&sort_by=fecha&ascending=false&estado="));
        // The search is percent-encoded as UTF-8: the space becomes %20, í becomes %C3%AD, and &
        // becomes %26, so it cannot split the query. The two dates follow estado in ISO form.
        QCOMPARE(OrdenServicioService::consultaHistorial(2, QStringLiteral("total"), true,
                                                         {.search = QStringLiteral("Ana Ríos&"), .estado = QStringLiteral("en_proceso"),
                                                          .perPage = 500, .programadaDesde = QDate(2025, 3, 7), .programadaHasta = QDate(2025, 3, 9)}),
                 QStringLiteral("page=2&per_page=500&search=Ana%20R%C3%ADos%26&sort_by=total&ascending=true&estado=en_proceso"
                                "&programada_desde=2025-03-07&programada_hasta=2025-03-09"));
    }

    // The detail offers what the state and the rights allow, in order.
    void accionesDelDetalle_data()
    {
        // Each row gives a role's rights, a state and the action keys the detail must offer, in
        // order.
        QTest::addColumn<QJsonObject>("permisos");
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QStringList>("acciones");
        // Full rights means view, edit and delete on orders plus view and create on sales.
        const QJsonObject todo = matrizPermisos({{"ORDENES_SERVICIO", {"ver", "editar", "eliminar"}}, {"VENTAS", {"ver", "crear"}}});
        // With full rights an executed order offers editar, anular and facturar, in that order.
        QTest::newRow("ejecutada, todo") << todo << "ejecutada" << QStringList{"editar", "anular", "facturar"};
        QTest::newRow("borrador, todo") << todo << "borrador" << QStringList{"editar", "avanzar", "anular"};
        // The closed states offer nothing, whatever the rights.
        QTest::newRow("facturada, todo") << todo << "facturada" << QStringList();
        QTest::newRow("anulada, todo") << todo << "anulada" << QStringList();
        QTest::newRow("desconocido, todo") << todo << "pausada" << QStringList{"editar"};
        // Without delete rights there is no anular, and without sales rights there is no facturar.
        QTest::newRow("programada, solo editar") << matrizPermisos({{"ORDENES_SERVICIO", {"ver", "editar"}}}) << "programada"
                                                 << QStringList{"editar", "avanzar"};
        // With only view on orders there is no editar or avanzar; create on sales alone is enough
        // to offer facturar.
        QTest::newRow("ejecutada, solo vender") << matrizPermisos({{"ORDENES_SERVICIO", {"ver"}}, {"VENTAS", {"crear"}}}) << "ejecutada"
                                                << QStringList{"facturar"};
    }
    void accionesDelDetalle()
    {
        QFETCH(QJsonObject, permisos);
        QFETCH(QString, estado);
        QFETCH(QStringList, acciones);
        // The static counter gives each row a new user name and role name, since users made by
        // earlier rows stay on the shared server.
        static int n = 0;
        ++n;
        const NegocioPrueba u = crearUsuarioConRol(*srv_, *http_, t_.n, QStringLiteral("os_rol_%1").arg(n), QStringLiteral("Rol OS %1").arg(n), permisos);
        Ordenes s(u);
        QVERIFY(s.cargada());
        // The comparison is against action keys, not button texts, and builds the bare order with
        // id 7.
        QCOMPARE(s.p->accionesDisponibles(orden(estado)), acciones);
        // A withholding practised puts the certificate first, unless the void took it back.
        QCOMPARE(s.p->accionesDisponibles(orden(estado, {{"valor_retencion", 1500}})).value(0),
                 estado == QStringLiteral("anulada") ? QString() : QStringLiteral("certificado"));
    }

    // An order priced with a withholding offers its certificate; voided, the server has none
    // left (404) and the detail no longer offers it.
    void certificadoDeOrdenAnulada()
    {
        // Five units at 595000 under servicios_generales are priced with a withholding; the next
        // check guards that premise.
        const QJsonObject o = registrar({{QStringLiteral("concepto_retencion"), QStringLiteral("servicios_generales")},
                                         {QStringLiteral("productos"), QJsonArray{lineaServicio(servicio_, 5, 595000)}}});
        QVERIFY2(o.value(QStringLiteral("valor_retencion")).toDouble() > 0, "the order was priced without a withholding");
        const qint64 id = o.value(QStringLiteral("id_orden")).toInteger();
        const QString codigo = o.value(QStringLiteral("codigo_comercial")).toString();
        const QString ruta = QStringLiteral("/api/reportes/retenciones/certificado/orden_servicio/%1").arg(id);
        // Finds the certificate button in the open modal by object name; it returns null when the
        // detail has none.
        const auto botonCertificado = [](Ordenes &s) { return s.modal()->findChild<BotonCertificadoRetencion *>(QStringLiteral("botonCertificadoRetencion")); };
        {
            // The screen is scoped so it is gone before the order is voided and a fresh one loads
            // it.
            Ordenes s(t_.n);
            QVERIFY(s.cargada());
            s.p->verDetalle(s.orden(codigo));
            QTRY_VERIFY(s.dialogo<OrdenDetalleView>());
            QVERIFY(botonCertificado(s));
            // Before the void, the certificate route answers 200.
            QCOMPARE(http_->get(ruta, t_.n.access).status, 200);
            s.modal()->cerrarCon({});
        }
        // The void goes straight through HTTP, not through the screen.
        QCOMPARE(http_->post(QStringLiteral("/api/ordenes-servicio/%1/anular").arg(id), QJsonObject{}, t_.n.access).status, 200);
        QCOMPARE(http_->get(ruta, t_.n.access).status, 404);
        Ordenes s(t_.n);
        QVERIFY(s.cargada());
        QCOMPARE(s.orden(codigo).value(QStringLiteral("estado")).toString(), QStringLiteral("anulada"));
        // The voided row still carries its withholding value, so the missing button below follows
        // from the state, not from a zero value.
        QVERIFY(s.orden(codigo).value(QStringLiteral("valor_retencion")).toDouble() > 0);
        s.p->verDetalle(s.orden(codigo));
        QTRY_VERIFY(s.dialogo<OrdenDetalleView>());
        QVERIFY(!botonCertificado(s));
        // The button's text must also be absent among the modal's buttons.
        QVERIFY(!s.botones().contains(QStringLiteral("Ver certificado de retención")));
        s.modal()->cerrarCon({});
    }

    // The list, its figures, a step forward from the detail, and the detail's body.
    void listaYPaso()
    {
        // The diagnosis is set so the detail shows its diagnostico label.
        const QJsonObject o = registrar({{QStringLiteral("diagnostico"), QStringLiteral("Breaker caído")}});
        Ordenes s(t_.n);
        QVERIFY(s.cargada());
        const QString codigo = o.value(QStringLiteral("codigo_comercial")).toString();
        QVERIFY(s.codigos().contains(codigo));
        // The list's default sort is by fecha.
        QCOMPARE(s.p->lista().state().consulta.ordenarPor, QStringLiteral("fecha"));
        // The total KPI's text must equal the total in the list's stats.
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), QString::number(s.p->lista().state().stats.value("total").toInteger()));
        // At least the order just registered counts as pending.
        QVERIFY(s.kpi(QStringLiteral("kpiPendientes")).toInt() >= 1);
        // Saves a screenshot of the window under that file name.
        captura(s.ventana.get(), QStringLiteral("ordenes_servicio_lista.png"));

        s.p->verDetalle(s.orden(codigo));
        QTRY_VERIFY(s.dialogo<OrdenDetalleView>());
        auto *detalle = s.dialogo<OrdenDetalleView>();
        // The technician label joins the employee's first and last names.
        QCOMPARE(detalle->findChild<QLabel *>(QStringLiteral("tecnico"))->text(), QStringLiteral("Técnico: Ana Ríos"));
        // The fixed date 2026-05-05T10:30:00 is shown as dd/MM/yyyy HH:mm.
        QCOMPARE(detalle->findChild<QLabel *>(QStringLiteral("programada"))->text(), QStringLiteral("Programada: 05/05/2026 10:30"));
        QVERIFY(detalle->findChild<QLabel *>(QStringLiteral("diagnostico")));
        // The breakdown's last entry carries the one line's 119000, formatted as money.
        QCOMPARE(detalle->desglose().last().second, moneda::formatoMoneda(119000));
        // A new order with full rights shows the button texts for the editar, avanzar and anular
        // keys.
        QCOMPARE(s.botones(), (QStringList{"Editar", "Marcar programada", "Anular"}));
        captura(s.modal(), QStringLiteral("ordenes_servicio_detalle.png"));
        // The advance button is found by its object name, accion_avanzar, not by its text.
        QVERIFY(s.tras([&] { pulsar(s.modal()->findChild<AppButton *>(QStringLiteral("accion_avanzar"))); }));
        QTRY_VERIFY(hayToast(QStringLiteral("Orden marcada como programada"), OrvaneToast::Variante::success));
        // The server is checked first; the list may refresh later, so its row is waited on with
        // QTRY.
        QCOMPARE(estadoEnServidor(o), QStringLiteral("programada"));
        QTRY_COMPARE(s.orden(codigo).value(QStringLiteral("estado")).toString(), QStringLiteral("programada"));
    }

    // Invoicing: without a register the flow stops at "Caja cerrada" before the charge dialog is
    // filled in; with one, the charge dialog's confirmation sells the order and the list shows it
    // invoiced.
    void facturacion()
    {
        // The order is advanced to ejecutada, the only state that can be invoiced.
        const QJsonObject o = registrar();
        avanzarHasta(o, ordenes_servicio::kEjecutada);
        const QString codigo = o.value(QStringLiteral("codigo_comercial")).toString();

        // A seller without an open register.
        const NegocioPrueba vendedor = crearUsuarioConRol(*srv_, *http_, t_.n, QStringLiteral("os_vendedor"), QStringLiteral("Vendedor OS"),
                                                          matrizPermisos({{"ORDENES_SERVICIO", {"ver"}}, {"VENTAS", {"ver", "crear"}}}));
        {
            Ordenes s(vendedor);
            QVERIFY(s.cargada());
            s.p->facturar(s.orden(codigo));
            // The closed-register notice takes the place of the charge dialog, which never opens.
            QTRY_VERIFY(s.modal() && s.modal()->titulo() == QStringLiteral("Caja cerrada"));
            QVERIFY(!s.dialogo<ModalCobro>());
            // The user declines; the 50 ms wait gives a late charge dialog the chance to appear
            // before its absence is checked.
            pulsar(botonTexto(s.modal(), QStringLiteral("Ahora no")));
            QTRY_VERIFY(!s.modal());
            QTest::qWait(50);
            QVERIFY(!s.dialogo<ModalCobro>());
            // Declining leaves the order executed on the server.
            QCOMPARE(estadoEnServidor(o), QStringLiteral("ejecutada"));
        }

        // The store's own account goes straight to the charge dialog.
        Ordenes s(t_.n);
        QVERIFY(s.cargada());
        s.p->facturar(s.orden(codigo));
        QTRY_VERIFY(s.dialogo<ModalCobro>());
        captura(s.modal(), QStringLiteral("ordenes_servicio_cobro.png"));
        // The charge is confirmed with the dialog's defaults.
        QVERIFY(s.tras([&] { pulsar(s.dialogo<ModalCobro>()->botonConfirmar()); }));
        // Only the toast's prefix is fixed; the sale number after "VEN-" varies.
        QTRY_VERIFY(hayToastQue([](const QString &t) { return t.startsWith(QStringLiteral("Orden facturada · Venta VEN-")); }));
        QCOMPARE(estadoEnServidor(o), QStringLiteral("facturada"));
        QTRY_COMPARE(s.orden(codigo).value(QStringLiteral("estado")).toString(), QStringLiteral("facturada"));

        // Invoiced before: the answer names the sale and the list reloads.
        s.p->ejecutarFacturacion(s.orden(codigo), DatosCobro{.tipoVenta = QStringLiteral("Contado"), .metodoPago = QStringLiteral("Efectivo")});
        QTRY_VERIFY(s.modal() && s.modal()->titulo() == QStringLiteral("Ya estaba facturada"));
        QVERIFY(s.modal()->findChild<QLabel *>(QStringLiteral("textoAviso"))->text().contains(QStringLiteral("en la venta VEN-")));
    }

    // Invoicing on credit: a term of 0 days (which the server refuses) is said under "DÍAS DE
    // CRÉDITO" and nothing is sent; with 45 days the order is invoiced and the sale keeps them.
    void facturacionACredito()
    {
        const QJsonObject o = registrar();
        avanzarHasta(o, ordenes_servicio::kEjecutada);
        const QString codigo = o.value(QStringLiteral("codigo_comercial")).toString();
        Ordenes s(t_.n);
        QVERIFY(s.cargada());
        s.p->facturar(s.orden(codigo));
        QTRY_VERIFY(s.dialogo<ModalCobro>());
        ModalCobro *d = s.dialogo<ModalCobro>();
        AppSegmented *tipo = d->selectorTipo();
        // Clicking the centre of segment 1 of the type selector switches the charge to credit, as
        // the next line checks.
        QTest::mouseClick(tipo, Qt::LeftButton, {}, tipo->rectSegmento(1).center().toPoint());
        QTRY_VERIFY(d->esCredito());
        // Requests are recorded only from this point on, so the count below covers only the
        // attempts that follow.
        RegistroPeticiones red;
        escribir(d->campoDias(), QStringLiteral("0"));
        // The 1 to 3650 range is checked in the dialog itself, before anything is sent.
        QCOMPARE(d->campoDias()->error(), QStringLiteral("Los días de crédito deben estar entre 1 y 3650."));
        QVERIFY(!d->botonConfirmar()->isEnabled());
        captura(s.modal(), QStringLiteral("ordenes_servicio_cobro_dias_cero.png"));
        // Pressing the disabled button must change nothing: after 100 ms the dialog is still open
        // and no invoicing request was sent.
        pulsar(d->botonConfirmar());
        QTest::qWait(100);
        QVERIFY(s.dialogo<ModalCobro>());
        QCOMPARE(red.contar(QStringLiteral("POST /api/ordenes-servicio/%1/facturar").arg(o.value("id_orden").toInteger())), 0);
        // Typing 45 clears the error and enables the confirmation.
        escribir(d->campoDias(), QStringLiteral("45"));
        QCOMPARE(d->campoDias()->error(), QString());
        QVERIFY(s.tras([&] { pulsar(d->botonConfirmar()); }));
        QTRY_VERIFY(hayToastQue([](const QString &t) { return t.startsWith(QStringLiteral("Orden facturada · Venta VEN-")); }));
        QCOMPARE(estadoEnServidor(o), QStringLiteral("facturada"));
        // The sale is found through the order's id_venta, to confirm that it kept the credit type
        // and the 45 days.
        const auto venta = srv_->db().fila(QStringLiteral("SELECT v.tipo_venta, v.dias_credito FROM ventas v JOIN ordenes_servicio o ON o.id_venta = v.id_venta "
                                                          "WHERE o.id_orden = :o"),
                                           {{":o", o.value("id_orden").toInteger()}});
        QVERIFY(venta);
        QCOMPARE(venta->value("tipo_venta").toString(), QStringLiteral("Crédito"));
        QCOMPARE(venta->value("dias_credito").toInteger(), 45);
    }

    // The editor creates an order from the catalogue and the line editor, validates in order, and
    // opens an invoiced order read-only.
    void editor()
    {
        Ordenes s(t_.n);
        QVERIFY(s.cargada());
        // The new-order button opens the editor inside the screen.
        pulsar(s.p->botonNueva());
        OrdenServicioFormScreen *e = s.p->editor();
        QVERIFY(e);
        QTRY_VERIFY(!e->cargando());
        // Saving stays disabled until something has changed.
        QVERIFY(!e->botonGuardar()->isEnabled());

        // A service line through the line editor.
        ItemCatalogo entrada;
        // Takes the matching entry for the seeded service from the catalogue's page, the last one
        // if there are several; the next check requires that one was found.
        for (const ItemCatalogo &i : e->paginaCatalogo())
            if (i.idServicio() == servicio_)
                entrada = i;
        QVERIFY(!entrada.json.isEmpty());
        e->agregarEntrada(entrada);
        QTRY_VERIFY(s.dialogo<LineaDocumentoModal>());
        // The dialog's title is the one tituloPara gives for a new entry with the order's add
        // title.
        QCOMPARE(s.modal()->titulo(), LineaDocumentoModal::tituloPara(false, entrada.json, {.tituloAgregar = QStringLiteral("Agregar a la orden")}));
        pulsar(s.dialogo<LineaDocumentoModal>()->botonConfirmar());
        QTRY_COMPARE(e->lineas().size(), 1);
        QVERIFY(e->hayCambios());
        QVERIFY(e->botonGuardar()->isEnabled());

        // No customer yet: only that warning, nothing sent.
        e->guardar();
        QTRY_VERIFY(hayToast(QStringLiteral("Selecciona un cliente: una orden de servicio siempre necesita a quién llamar o visitar"),
                             OrvaneToast::Variante::warning));
        e->elegirCliente({{QStringLiteral("id_cliente"), t_.cliente}, {QStringLiteral("nombre"), QStringLiteral("Cliente 900500600")},
                          {QStringLiteral("identificacion"), QStringLiteral("900500600")}});
        // A date typed and left.
        QLineEdit *fecha = e->campoFecha()->lineEdit();
        fecha->setText(QStringLiteral("06/05/2026"));
        QFocusEvent fuera(QEvent::FocusOut);
        QCoreApplication::sendEvent(fecha, &fuera);
        // A date entered with no time gets 08:00.
        QCOMPARE(e->campoHora()->text(), QStringLiteral("08:00"));   // a date fills the time
        // 24:00 fails the time format check (see horas), so saving stops at the warning.
        e->campoHora()->setText(QStringLiteral("24:00"));
        e->guardar();
        QTRY_VERIFY(hayToast(QStringLiteral("Escribe la hora como HH:mm, en formato de 24 horas (por ejemplo 14:30)."), OrvaneToast::Variante::warning));
        // 7:05 is accepted and padded; the body's fecha_programada is ISO with milliseconds.
        e->campoHora()->setText(QStringLiteral("7:05"));
        QCOMPARE(e->cuerpo().value(QStringLiteral("fecha_programada")).toString(), QStringLiteral("2026-05-06T07:05:00.000"));
        captura(s.ventana.get(), QStringLiteral("ordenes_servicio_editor.png"));
        // The list's total before saving; after the save it must grow by exactly one.
        const qint64 antes = s.p->lista().state().total;
        QVERIFY(s.tras([&] { e->guardar(); }));
        QTRY_VERIFY(!s.p->editor());
        QTRY_COMPARE(s.p->lista().state().total, antes + 1);
        // The save, the list's reload and the toast are three round trips: on a loaded machine they
        // can take longer than the default wait.
        QTRY_VERIFY_WITH_TIMEOUT(hayToastQue([](const QString &t) {
            // The code between "Orden OS-" and " guardada" varies, so only the ends of the toast
            // are checked.
            return t.startsWith(QStringLiteral("Orden OS-")) && t.endsWith(QStringLiteral(" guardada"));
        }), 20000);

        // An invoiced order: the notice, and no save.
        const QJsonObject facturada = [&] {
            for (const QJsonObject &o : s.p->lista().state().filas)
                if (o.value(QStringLiteral("estado")).toString() == ordenes_servicio::kFacturada)
                    return o;
            return QJsonObject();
        }();
        if (!facturada.isEmpty()) {
            s.p->editarOrden(facturada);
            QTRY_VERIFY(s.p->editor() && !s.p->editor()->cargando());
            QVERIFY(s.p->editor()->findChild<QLabel *>(QStringLiteral("avisoCerrada")));
            QVERIFY(!s.p->editor()->botonGuardar()->isEnabled());
            // The editor loads as many lines as the order's detalles.
            QCOMPARE(s.p->editor()->lineas().size(), facturada.value(QStringLiteral("detalles")).toArray().size());
            s.p->editor()->confirmarSalir();   // untouched: closes at once
            QTRY_VERIFY(!s.p->editor());
        }
    }

    // The answer of a new order, and of an order's invoicing, is lost on the way: the editor (or
    // the list) stays with the connection error; the same press again carries the same key, and
    // the server holds one order, and one sale of it.
    void respuestaPerdida_data()
    {
        QTest::addColumn<bool>("facturar");
        QTest::newRow("nueva orden") << false;
        QTest::newRow("facturar la orden") << true;
    }
    void respuestaPerdida()
    {
        QFETCH(bool, facturar);
        // Counts the rows of a table that belong to this business. The table name is pasted into
        // the SQL, so only the fixed names used below are passed.
        const auto cuantas = [&](const char *tabla) {
            return srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id_negocio = %2").arg(QLatin1String(tabla)).arg(t_.n.idNegocio)).toInt();
        };
        if (!facturar) {
            // While this object lives, answers to the registration path never reach the client,
            // yet the server still acts on the requests, as the counts below show.
            RespuestaPerdida perdida(srv_->url(), "/api/ordenes-servicio/registrar");
            Ordenes s(t_.n);
            QVERIFY(s.cargada());
            pulsar(s.p->botonNueva());
            OrdenServicioFormScreen *e = s.p->editor();
            QVERIFY(e);
            QTRY_VERIFY(!e->cargando());
            ItemCatalogo entrada;
            for (const ItemCatalogo &i : e->paginaCatalogo())
                if (i.idServicio() == servicio_)
                    entrada = i;
            e->agregarEntrada(entrada);
            QTRY_VERIFY(s.dialogo<LineaDocumentoModal>());
            pulsar(s.dialogo<LineaDocumentoModal>()->botonConfirmar());
            QTRY_COMPARE(e->lineas().size(), 1);
            e->elegirCliente({{QStringLiteral("id_cliente"), t_.cliente}, {QStringLiteral("nombre"), QStringLiteral("Cliente 900500600")},
                              {QStringLiteral("identificacion"), QStringLiteral("900500600")}});
            const int antes = cuantas("ordenes_servicio");
            pulsar(e->botonGuardar());
            QTRY_VERIFY2(hayErrorDeConexion(), qPrintable(toasts().join(QLatin1Char('|'))));
            // One request went through, and the editor stays open with the connection error.
            QCOMPARE(perdida.envios(), 1);
            QCOMPARE(s.p->editor(), e);
            // The server holds the order even though the client never got the answer.
            QCOMPARE(cuantas("ordenes_servicio"), antes + 1);
            // The second press ends with the editor closed and no second order.
            pulsar(e->botonGuardar());
            QTRY_VERIFY(!s.p->editor());
            // Both requests must have carried the same idempotency key; detalle() explains any
            // mismatch.
            QVERIFY2(perdida.mismaClave(), qPrintable(perdida.detalle()));
            QCOMPARE(cuantas("ordenes_servicio"), antes + 1);
            // The return ends the new-order row here.
            return;
        }
        const QJsonObject o = registrar();
        avanzarHasta(o, ordenes_servicio::kEjecutada);
        const QString codigo = o.value(QStringLiteral("codigo_comercial")).toString();
        // The path is built from the order's id and passed as Latin-1 bytes.
        RespuestaPerdida perdida(srv_->url(), QStringLiteral("/api/ordenes-servicio/%1/facturar").arg(o.value("id_orden").toInteger()).toLatin1());
        Ordenes s(t_.n);
        QVERIFY(s.cargada());
        const int ventas = cuantas("ventas");
        // Opens the charge dialog and confirms it with its defaults, the same way for both
        // attempts.
        const auto cobrar = [&] {
            s.p->facturar(s.orden(codigo));
            QTRY_VERIFY(s.dialogo<ModalCobro>());
            pulsar(s.dialogo<ModalCobro>()->botonConfirmar());
        };
        cobrar();
        QTRY_VERIFY2(hayErrorDeConexion(), qPrintable(toasts().join(QLatin1Char('|'))));
        QCOMPARE(perdida.envios(), 1);
        // The first attempt already invoiced the order on the server, and one sale was created.
        QCOMPARE(estadoEnServidor(o), QStringLiteral("facturada"));
        QCOMPARE(cuantas("ventas"), ventas + 1);
        cobrar();
        QTRY_VERIFY(hayToastQue([](const QString &t) { return t.startsWith(QStringLiteral("Orden facturada · Venta VEN-")); }));
        QVERIFY2(perdida.mismaClave(), qPrintable(perdida.detalle()));
        // The second attempt creates no second sale.
        QCOMPARE(cuantas("ventas"), ventas + 1);
    }

    // An existing order's lines come back with the line editor's keys, completed from the catalogue.
    // The order's column stays inside its page at every size and text scale: nothing of it (the
    // save button at its foot included) reaches past its edges, and its fields fit its width. It
    // sizes with the window as the other document editors' columns do: never narrower than their
    // minimum nor wider than their maximum (reached on a large screen), its lines as tall as their
    // rows among the fields, and nothing in it cut or lying over something else.
    void editorDentroDeSuColumna_data() { tablaVariantes(); }
    // Each row comes from tablaVariantes and carries the window size and text scale to check.
    void editorDentroDeSuColumna()
    {
        QFETCH(Variante, variante);
        // The three-line order is registered only on the first row; later rows reuse it.
        if (ordenTresLineas_.isEmpty())
            ordenTresLineas_ = registrar({{QStringLiteral("productos"), QJsonArray{lineaServicio(servicio_, 1, 119000), lineaServicio(servicio_, 2, 119000),
                                                                                   lineaServicio(servicio_, 3, 119000)}}});
        QVERIFY(!ordenTresLineas_.isEmpty());
        // The variant is applied for as long as this object lives.
        EnVariante en(variante);
        Ordenes s(t_.n);
        // The window is sized to the variant's screen area before the screen loads.
        s.ventana->resize(areaDePantalla(variante.ventana));
        QVERIFY(s.cargada());
        // The new-order editor is checked first, then the editor of the existing three-line order.
        for (bool existente : {false, true}) {
            if (existente)
                s.p->editarOrden(ordenTresLineas_);
            else
                pulsar(s.p->botonNueva());
            OrdenServicioFormScreen *e = nullptr;
            QTRY_VERIFY((e = s.p->editor()) && !e->cargando());
            if (!existente)
                e->elegirCliente({{QStringLiteral("id_cliente"), t_.cliente}, {QStringLiteral("nombre"), QStringLiteral("Cliente 900500600")},
                                  {QStringLiteral("identificacion"), QStringLiteral("900500600")}});
            captura(s.ventana.get(), capturaDeFila(existente ? QStringLiteral("orden_servicio_columna_lineas") : QStringLiteral("orden_servicio_columna")));
            QWidget *columna = e->findChild<QWidget *>(QStringLiteral("panelOrden"));
            QVERIFY(columna);
            // The column's bottom-right corner, mapped into the editor, must not pass the editor's
            // width.
            QVERIFY(columna->mapTo(e, QPoint(columna->width(), columna->height())).x() <= e->width());
            // Only the column's visible direct children are checked, each against the column's own
            // rectangle.
            for (QWidget *w : columna->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (!w->isVisible())
                    continue;
                const QRect g = w->geometry();
                QVERIFY2(columna->rect().contains(g), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 outside %6x%7")
                                                                     .arg(w->objectName())
                                                                     .arg(g.x())
                                                                     .arg(g.y())
                                                                     .arg(g.width())
                                                                     .arg(g.height())
                                                                     .arg(columna->width())
                                                                     .arg(columna->height())));
            }
            // No scroll area in the column may scroll sideways, so the fields fit its width.
            for (QScrollArea *a : columna->findChildren<QScrollArea *>())
                QCOMPARE(a->horizontalScrollBar()->maximum(), 0);
            // The save button keeps a fixed 46 px height at every variant.
            QCOMPARE(e->botonGuardar()->height(), 46);
            // The column's width stays between the document column's minimum and maximum; from
            // 1920 px wide windows it must be exactly the maximum.
            QVERIFY2(columna->width() >= editor_documento::ColumnaDocumento::kAnchoMinimo && columna->width() <= editor_documento::ColumnaDocumento::kAncho,
                     qPrintable(QString::number(columna->width())));
            if (variante.ventana.width() >= 1920)
                QCOMPARE(columna->width(), editor_documento::ColumnaDocumento::kAncho);
            // The column and the save button must be fully visible within the editor, with nothing
            // clipped.
            QCOMPARE(parteVisible(columna, e).size(), columna->size());
            QCOMPARE(parteVisible(e->botonGuardar(), e).size(), e->botonGuardar()->size());
            auto *lineas = e->findChild<QListView *>(QStringLiteral("lineasOrden"));
            QVERIFY(lineas);
            // The line list shows only for the existing order; the new order has no lines.
            QCOMPARE(lineas->isVisible(), existente);
            if (existente) {
                QCOMPARE(e->lineas().size(), 3);
                // The list is exactly as tall as three rows plus its frame on both sides, for
                // example 3 × 40 + 2 × 1 = 122, so it never needs to scroll.
                QCOMPARE(lineas->height(), 3 * lineas->sizeHintForRow(0) + 2 * lineas->frameWidth());
                QCOMPARE(lineas->verticalScrollBar()->maximum(), 0);
            }
            // primerRecorte gives an empty string when no widget in the column is cut or lies over
            // another.
            QCOMPARE(primerRecorte(columna), QString());
            e->confirmarSalir();   // untouched, or only a customer chosen: asks nothing or is answered below
            // If leaving asks to discard the changes, the discard button is pressed.
            if (AppModal *m = s.modal())
                pulsar(visible<AppButton>(m, QStringLiteral("descartarCambios")));
            QTRY_VERIFY(!s.p->editor());
        }
    }

    void lineaDesdeDetalle()
    {
        // A saved detail line of 2 units at 50000.
        const QJsonObject d{{"tipo_item", "servicio"}, {"id_servicio", 12}, {"nombre", "Revisión"}, {"cantidad", 2}, {"precio_unitario", 50000}};
        // The matching catalogue entry adds the agenda flag, the withholding concept and the unit.
        const ItemCatalogo e{{{"tipo_item", "servicio"}, {"id_servicio", 12}, {"requiere_agenda", true}, {"concepto_retencion_default", "servicios_generales"},
                              {"unidad_medida", "Hora"}}};
        // The line is rebuilt from the detail and completed from the indexed catalogue.
        const LineaCarrito l = linea_documento::desdeDetalle(d, linea_documento::indexar({e}), true);
        // The line has exactly 22 keys, so adding or removing one breaks this check.
        QCOMPARE(l.json.size(), 22);
        // The line total is 2 × 50000 = 100000.
        QCOMPARE(l.json.value("total_linea").toDouble(), 100000.0);
        QCOMPARE(l.json.value("unidad_medida").toString(), QStringLiteral("Hora"));
        QCOMPARE(l.json.value("requiere_agenda"), QJsonValue(true));
        QCOMPARE(l.json.value("concepto_retencion_default").toString(), QStringLiteral("servicios_generales"));
        // Without a catalogue entry the unit defaults to "Unidad", the agenda flag is false, and
        // precio_venta takes the detail's precio_unitario.
        const LineaCarrito sin = linea_documento::desdeDetalle(d, {}, true);
        QCOMPARE(sin.json.value("unidad_medida").toString(), QStringLiteral("Unidad"));
        QCOMPARE(sin.json.value("requiere_agenda"), QJsonValue(false));
        QCOMPARE(sin.json.value("precio_venta").toDouble(), 50000.0);
    }

    void horas_data()
    {
        // Each row gives a typed time, whether it is valid, and the HH:mm it completes to; an
        // empty hhmm means that check is skipped.
        QTest::addColumn<QString>("hora");
        QTest::addColumn<bool>("valida");
        QTest::addColumn<QString>("hhmm");
        QTest::newRow("7:05") << "7:05" << true << "07:05";
        QTest::newRow("23:59") << "23:59" << true << "23:59";
        QTest::newRow("24:00") << "24:00" << false << "";
        QTest::newRow("12:60") << "12:60" << false << "";
        QTest::newRow("7:5") << "7:5" << false << "";
        // "1230" and the empty text are invalid, yet a date plus either still completes to 00:00
        // on that date.
        QTest::newRow("1230") << "1230" << false << "00:00";
        QTest::newRow("vacía") << "" << false << "00:00";
    }
    void horas()
    {
        QFETCH(QString, hora);
        QFETCH(bool, valida);
        QFETCH(QString, hhmm);
        QCOMPARE(OrdenServicioController::horaValida(hora), valida);
        if (!hhmm.isEmpty())
            QCOMPARE(OrdenServicioController::fechaProgramadaCompleta(QDate(2026, 1, 2), hora)->toString(QStringLiteral("HH:mm")), hhmm);
        // With no date there is never a result, whatever the time.
        QVERIFY(!OrdenServicioController::fechaProgramadaCompleta(std::nullopt, hora));
    }

    // The agenda's window, what falls in it, the groups and the titles.
    void agendaReglas()
    {
        using A = AgendaServiciosScreen;
        // Sunday, 10 May 2026, at 15:00.
        const QDateTime domingo(QDate(2026, 5, 10), QTime(15, 0));
        // The week runs from Monday 4 May at 00:00 up to Monday 11 May at 00:00; B, at that
        // instant, falls outside even the day window.
        const auto semana = A::ventana(A::ModoAgenda::semana, domingo);
        QCOMPARE(semana.first, QDateTime(QDate(2026, 5, 4), QTime(0, 0)));
        QCOMPARE(semana.second, QDateTime(QDate(2026, 5, 11), QTime(0, 0)));
        const auto dia = A::ventana(A::ModoAgenda::dia, domingo);
        const QList<QJsonObject> filas{
            {{"codigo_comercial", "A"}, {"fecha_programada", "2026-05-10T00:00:00"}, {"nombre_empleado_responsable", " Luis "}},
            {{"codigo_comercial", "B"}, {"fecha_programada", "2026-05-11T00:00:00"}},
            {{"codigo_comercial", "C"}, {"fecha_programada", "2026-05-10T09:00:00"}, {"estado", "anulada"}},
            {{"codigo_comercial", "D"}, {"fecha_programada", "2026-05-10T08:00:00"}, {"estado", "facturada"}, {"nombre_empleado_responsable", "Luis"}},
            {{"codigo_comercial", "E"}, {"fecha_programada", "mañana"}},
            {{"codigo_comercial", "F"}, {"fecha_programada", "2026-05-10T07:00:00"}, {"nombre_empleado_responsable", ""}},
        };
        // A at midnight stays in, B at the next midnight is out, C is voided and out, E's date is
        // unreadable and out, and the invoiced D stays. The rows come back sorted by time: A
        // 00:00, F 07:00, D 08:00.
        const QList<QJsonObject> dentro = A::enVentana(filas, dia);
        QStringList c;
        for (const QJsonObject &o : dentro)
            c << o.value("codigo_comercial").toString();
        QCOMPARE(c, (QStringList{"A", "F", "D"}));
        // Technician names are trimmed, so " Luis " and "Luis" share one group of two (A and D).
        // F's empty name goes to "Sin asignar", which comes second here.
        const auto grupos = A::agrupadasPorTecnico(dentro);
        QCOMPARE(grupos.size(), 2);
        QCOMPARE(grupos.at(0).first, QStringLiteral("Luis"));
        QCOMPARE(grupos.at(0).second.size(), 2);
        QCOMPARE(grupos.at(1).first, QStringLiteral("Sin asignar"));
        QCOMPARE(A::tituloVentana(A::ModoAgenda::dia, domingo), QStringLiteral("Domingo 10 de mayo de 2026"));
        // Thursday 31 December 2026 falls in the week of Monday 28 December to Sunday 3 January,
        // and the year shown is the week's last.
        QCOMPARE(A::tituloVentana(A::ModoAgenda::semana, QDateTime(QDate(2026, 12, 31), QTime(9, 0))), QStringLiteral("28 dic — 3 ene de 2027"));
        QCOMPARE(A::diaCortoAgenda(QDate(2026, 5, 4)), QStringLiteral("Lun 4"));
    }

    // The agenda on screen: the week of an order scheduled on a Tuesday shows its technician's group.
    void agendaEnPantalla()
    {
        // The order is registered for Tuesday, 5 May 2026.
        registrar({{QStringLiteral("fecha_programada"), QStringLiteral("2026-05-05T10:30:00")}});
        // The clock is fixed to Thursday, 7 May at noon only while the agenda screen is built,
        // then released.
        reloj::fijar(QDateTime(QDate(2026, 5, 7), QTime(12, 0)));
        PantallaPrueba<AgendaServiciosScreen> a(t_.n);
        reloj::fijar(std::nullopt);
        QVERIFY(a.cargada());
        // The day shows nothing of Tuesday's; the week does.
        QVERIFY(a.p->grupos().isEmpty() || a.p->grupos().first().second.first().value("fecha_programada").toString().startsWith("2026-05-07"));
        QVERIFY(a.tras([&] { a.p->setModo(AgendaServiciosScreen::ModoAgenda::semana); }));
        // The week title ends on Sunday the 10th, even though the window itself runs up to the
        // 11th.
        QCOMPARE(a.p->titulo(), QStringLiteral("4 may — 10 may de 2026"));
        const auto grupos = a.p->grupos();
        QVERIFY(!grupos.isEmpty());
        // The first group is the seeded technician, who is responsible for every order registrar()
        // creates.
        QCOMPARE(grupos.first().first, QStringLiteral("Ana Ríos"));
        captura(a.ventana.get(), QStringLiteral("agenda_servicios_semana.png"));
    }
};

// The suite's application object is created here and the slots run in declaration order.
QTEST_MAIN(TstOrdenesServicioScreen)
#include "tst_ordenes_servicio_screen.moc"
