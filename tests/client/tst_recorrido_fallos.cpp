// The failure walk: every view that reads, opened while the server's reads fail one way at a time
// (a server error, no answer until the wait runs out, an answer that is not JSON). None may draw the
// failure as data or as its empty text ("No hay pagos registrados", "Sin zonas todavía", ...): each
// shows the failure with "Reintentar", and "Reintentar" loads the view once the server answers.
#include "apoyo_perdida.h"
#include "apoyo_suite.h"
#include "productos_prueba.h"
#include "ventas_prueba.h"

#include "models/documento_venta.h"
#include "models/ficha_producto.h"
#include "screens/administrar_estaciones_screen.h"
#include "screens/administrar_salon_screen.h"
#include "screens/ajuste_inventario_screen.h"
#include "screens/clientes_screen.h"
#include "screens/cuentas_por_cobrar_screen.h"
#include "screens/cuentas_por_pagar_screen.h"
#include "screens/devoluciones_compra_screen.h"
#include "screens/auditoria_screen.h"
#include "screens/contratos_screen.h"
#include "screens/documentos_soporte_screen.h"
#include "screens/empleados_screen.h"
#include "screens/historial_compras_screen.h"
#include "screens/cotizaciones_screen.h"
#include "screens/historial_cotizaciones_screen.h"
#include "screens/historial_cuentas_mesa_screen.h"
#include "screens/historial_ventas_screen.h"
#include "screens/inventario_screen.h"
#include "screens/nomina_liquidacion.h"
#include "screens/nomina_screen.h"
#include "screens/notas_screen.h"
#include "screens/ordenes_servicio_screen.h"
#include "screens/productos_screen.h"
#include "screens/proveedores_screen.h"
#include "screens/roles_screen.h"
#include "screens/servicios_screen.h"
#include "screens/usuarios_screen.h"
#include "widgets/dialogos/devolucion_compra_modal.h"
#include "widgets/dialogos/nota_debito_modal.h"
#include "widgets/dialogos/tarifas_ica_modal.h"
#include "widgets/shared/app_carga.h"
#include "widgets/shared/app_list_page.h"
#include "widgets/shared/app_table.h"
#include "widgets/ventas/abono_dialog.h"

#include <QRegularExpression>

// Registers FalloLectura as a metatype so that QTest can hold it in a data column. Both
// lecturaFallida_data (addColumn) and lecturaFallida (QFETCH) need this.
Q_DECLARE_METATYPE(FalloLectura)

namespace {
// A view that reads: what opens it in `ventana` (a screen placed in it, or a dialog over it).
using Apertura = std::function<void(AmbitoRaiz &ambito, QWidget *ventana)>;

// Returns an opener that builds S with the scope and the window as its parent, then adds it to the
// window's layout. The window must already have a layout: lecturaFallida gives it a QVBoxLayout
// before calling any opener. Because the screen is parented to the window, it is destroyed with
// that window at the end of each row.
template<class S>
Apertura pantalla()
{
    return [](AmbitoRaiz &ambito, QWidget *ventana) { ventana->layout()->addWidget(new S(ambito, ventana)); };
}

// An empty text of some view is on screen: the kit's empty state, or a text named for it.
QString textoVacioVisible(QWidget *raiz)
{
    // The pattern is compiled once. It matches names that begin with "sin" followed by a capital
    // letter, or with "vacio" or "estadoVacio". For example, "sinZonas" matches, while
    // "sincronizar" does not, because a lowercase letter follows "sin".
    static const QRegularExpression nombreVacio(QStringLiteral("^(sin[A-Z]|vacio|estadoVacio)"));
    // Searches every descendant, not only direct children, and returns the name of the first
    // visible match so the failure message can print it. An empty string means that no empty text
    // is showing.
    for (QWidget *w : raiz->findChildren<QWidget *>())
        if (w->isVisible() && nombreVacio.match(w->objectName()).hasMatch())
            return w->objectName();
    return {};
}

// The failure is shown with its "Reintentar".
AppButton *reintentarVisible(QWidget *raiz)
{
    // Only a visible error panel counts. The first one found decides, and its button is looked up
    // by the object name "reintentar".
    for (AppLoadErrorPanel *p : raiz->findChildren<AppLoadErrorPanel *>())
        if (p->isVisible())
            return visible<AppButton>(p, QStringLiteral("reintentar"));
    // No visible error panel: the failure is not on screen.
    return nullptr;
}

// Loaded: no failure, no loader or skeleton left in the views that read.
bool cargada(QWidget *raiz)
{
    // A visible "Reintentar" means that some read is still shown as failed.
    if (reintentarVisible(raiz))
        return false;
    // Views that read one thing report through AppCarga. A visible one whose state is not lista is
    // still loading or has failed.
    for (AppCarga *c : raiz->findChildren<AppCarga *>())
        if (c->isVisible() && !c->estado().lista())
            return false;
    // For list pages, only the cargando and error bodies count as not loaded. Any other body
    // counts as loaded, including an empty one.
    for (AppListPage *p : raiz->findChildren<AppListPage *>())
        if (p->isVisible() && (p->cuerpo() == AppListPage::Cuerpo::cargando || p->cuerpo() == AppListPage::Cuerpo::error))
            return false;
    return true;
}
}

// One business is seeded once: a product, a supplier and a credit purchase with its payable. The
// data-driven test then opens each named view in a fresh window while a relay makes the server's
// reads fail. The ids stored here are captured into the openers in vistas_.
class TstRecorridoFallos : public SuitePantallas {
    Q_OBJECT

    NegocioPrueba n_;
    // These stay at 0 until initTestCase fills them. Each one is checked there to be greater than
    // 0 before any view uses it.
    qint64 producto_ = 0, compra_ = 0, cxp_ = 0;
    // Maps a row name to its opener. Every name listed in lecturaFallida_data must have an entry
    // here, or the contains check in lecturaFallida fails.
    QHash<QString, Apertura> vistas_;

    QJsonObject proveedor()
    {
        // Creates the supplier and returns the reply's "proveedor" object. If creation fails, the
        // purchase that uses it gets no valid supplier, and the check on compra_ catches that.
        const RespuestaHttp r = http_->post(QStringLiteral("/api/proveedores/"),
                                            {{"id_negocio", n_.idNegocio}, {"nit", "900111222"}, {"nombre_empresa", "Distribuidora Andina"}},
                                            n_.access, claveNueva());
        return r.json.value(QStringLiteral("proveedor")).toObject();
    }
    // A credit purchase of the seeded product: it leaves a payable.
    qint64 compraACredito(const QJsonObject &proveedor)
    {
        // Ten units at 11900 each, with IVA at 0.19, paid on credit and due three days from today.
        // A reply without "id_compra" yields 0, which fails the check in initTestCase.
        const RespuestaHttp r = http_->post(
            QStringLiteral("/api/compras/registro"),
            {{"id_proveedor", proveedor.value(QStringLiteral("id_proveedor"))}, {"numero_factura", "FC-RECORRIDO-1"},
             {"metodo_pago", "credito"}, {"fecha_vencimiento", QDate::currentDate().addDays(3).toString(Qt::ISODate)},
             {"productos", QJsonArray{QJsonObject{{"id_producto", producto_}, {"cantidad", 10}, {"costo_unitario", 11900}, {"aplica_iva", true},
                                                  {"iva_rate", 0.19}}}}},
            n_.access, claveNueva());
        return r.json.value(QStringLiteral("id_compra")).toInteger();
    }
    // The purchase as the purchase history lists it (the row its return dialog opens with).
    QJsonObject compra() const
    {
        // Reads the first page, with up to 50 purchases and an empty search, and keeps the row
        // whose id_compra equals compra_. If that row is not on this page, the result is an empty
        // object, which initTestCase rejects.
        const RespuestaHttp r = http_->get(QStringLiteral("/api/compras/%1?page=1&per_page=50&search=").arg(n_.idNegocio), n_.access);
        for (const QJsonValue &v : r.json.value(QStringLiteral("items")).toArray())
            if (v.toObject().value(QStringLiteral("id_compra")).toInteger() == compra_)
                return v.toObject();
        return {};
    }

private slots:
    void initTestCase()
    {
        // fallo_ holds the reason that iniciar gives, printed if the suite cannot start.
        QVERIFY2(iniciar(QStringLiteral("recorrido_fallos")), qPrintable(fallo_));
        n_ = registrarNegocio(*http_, QStringLiteral("recorrido"), QStringLiteral("restaurante"));
        QVERIFY(n_.idNegocio > 0);
        producto_ = sembrarProducto(*http_, n_, cuerpoProducto(QStringLiteral("Arroz Diana 500 g"), 3200));
        QVERIFY(producto_ > 0);
        compra_ = compraACredito(proveedor());
        QVERIFY(compra_ > 0);
        // The payable is found directly in the database by its origin 'compra' and the purchase
        // id. The "historial de pagos" opener needs its id_cxp.
        cxp_ = srv_->db().valor(QStringLiteral("SELECT id_cxp FROM cuentas_por_pagar WHERE origen = 'compra' AND id_origen = %1").arg(compra_)).toLongLong();
        QVERIFY(cxp_ > 0);

        // The list screens (one list holder and the kit's list page each).
        vistas_.insert(QStringLiteral("clientes"), pantalla<ClientesScreen>());
        vistas_.insert(QStringLiteral("proveedores"), pantalla<ProveedoresScreen>());
        vistas_.insert(QStringLiteral("productos"), pantalla<ProductosContent>());
        vistas_.insert(QStringLiteral("inventario"), pantalla<InventarioScreen>());
        vistas_.insert(QStringLiteral("servicios"), pantalla<ServiciosContent>());
        vistas_.insert(QStringLiteral("empleados"), pantalla<EmpleadosScreen>());
        vistas_.insert(QStringLiteral("usuarios"), pantalla<UsuariosScreen>());
        vistas_.insert(QStringLiteral("roles"), pantalla<RolesScreen>());
        vistas_.insert(QStringLiteral("cuentas por cobrar"), pantalla<CuentasPorCobrarScreen>());
        vistas_.insert(QStringLiteral("cuentas por pagar"), pantalla<CuentasPorPagarScreen>());
        vistas_.insert(QStringLiteral("historial de ventas"), pantalla<HistorialVentasScreen>());
        vistas_.insert(QStringLiteral("historial de compras"), pantalla<HistorialComprasScreen>());
        vistas_.insert(QStringLiteral("devoluciones de compra"), pantalla<DevolucionesCompraScreen>());
        vistas_.insert(QStringLiteral("cotizaciones"), pantalla<HistorialCotizacionesScreen>());
        vistas_.insert(QStringLiteral("cuentas de mesa"), pantalla<HistorialCuentasMesaScreen>());
        vistas_.insert(QStringLiteral("ajustes de inventario"), pantalla<AjusteInventarioScreen>());
        vistas_.insert(QStringLiteral("ordenes de servicio"), pantalla<OrdenesServicioScreen>());
        vistas_.insert(QStringLiteral("notas credito"), pantalla<NotasCreditoScreen>());
        vistas_.insert(QStringLiteral("auditoria"), pantalla<AuditoriaScreen>());
        vistas_.insert(QStringLiteral("documentos soporte"), pantalla<DocumentosSoporteScreen>());
        vistas_.insert(QStringLiteral("contratos"), pantalla<ContratosScreen>());

        // The screens and dialogs that read one thing (their load state is AppCarga).
        vistas_.insert(QStringLiteral("nomina"), pantalla<NominaScreen>());
        vistas_.insert(QStringLiteral("zonas y mesas"), pantalla<AdministrarSalonScreen>());
        vistas_.insert(QStringLiteral("estaciones"), pantalla<AdministrarEstacionesScreen>());
        // These values are copied into locals so that each lambda captures the value itself
        // instead of the test object.
        const qint64 cxp = cxp_;
        vistas_.insert(QStringLiteral("historial de pagos"), [cxp](AmbitoRaiz &, QWidget *v) {
            // The dialog receives a minimal row holding only id_cxp and the invoice number, plus
            // the payables screen's destino.
            HistorialAbonos::show(v, QJsonObject{{"id_cxp", cxp}, {"numero_factura", "FC-RECORRIDO-1"}}, CuentasPorPagarScreen::destino());
        });
        // The purchase row is read once here, while the server still answers. Every "devolucion de
        // compra" row then opens its dialog with the same data.
        const QJsonObject laCompra = compra();
        QVERIFY(!laCompra.isEmpty());
        const qint64 negocio = n_.idNegocio;
        vistas_.insert(QStringLiteral("devolucion de compra"), [laCompra, negocio](AmbitoRaiz &, QWidget *v) {
            DevolucionCompraModal::show(v, laCompra, negocio);
        });
        vistas_.insert(QStringLiteral("tarifas de ICA"), [negocio](AmbitoRaiz &, QWidget *v) { TarifasIcaModal::show(v, negocio); });
        // The debit note reads its reasons: never an empty choice of reason.
        vistas_.insert(QStringLiteral("nota debito"), [negocio](AmbitoRaiz &a, QWidget *v) {
            // The sale document is built locally from JSON with one detail line and is not read
            // from the server. The read that is expected to fail is the dialog's own list of
            // reasons.
            NotaDebitoModal::show(v, a, negocio,
                                  DocumentoVenta::fromJson({{"id_venta", 1}, {"codigo_comercial", "FV-000001"}, {"metodo_pago", "Efectivo"},
                                                            {"detalles", QJsonArray{QJsonObject{{"id_producto", 1}, {"cantidad", 1}, {"subtotal", 3200}}}}}));
        });
        // The liquidation reads the staff and the month: neither failure may look like no staff.
        vistas_.insert(QStringLiteral("liquidacion de nomina"), [negocio](AmbitoRaiz &, QWidget *v) {
            LiquidacionNomina::abrir(v, negocio, {});
        });
        // The product is read once here, with the working server, before any failure is injected.
        const QJsonObject producto = productoEnServidor(*http_, n_, producto_);
        vistas_.insert(QStringLiteral("kardex"), [producto](AmbitoRaiz &a, QWidget *v) {
            auto *inventario = new InventarioScreen(a, v);
            v->layout()->addWidget(inventario);
            // The kardex is reached through the inventory screen's verHistorial, so the failing
            // read is the product history opened from that screen.
            inventario->verHistorial(FichaProducto{producto});
        });
    }
    void cleanupTestCase() { terminar(); }

    void lecturaFallida_data()
    {
        QTest::addColumn<QString>("vista");
        QTest::addColumn<FalloLectura>("fallo");
        // There are 30 names, each given one row per failure kind: 60 rows. The two "sin
        // respuesta" rows below bring the total to 62.
        const QStringList todas = {QStringLiteral("clientes"), QStringLiteral("proveedores"), QStringLiteral("productos"),
                                   QStringLiteral("inventario"), QStringLiteral("servicios"), QStringLiteral("empleados"),
                                   QStringLiteral("usuarios"), QStringLiteral("roles"), QStringLiteral("cuentas por cobrar"),
                                   QStringLiteral("cuentas por pagar"), QStringLiteral("historial de ventas"),
                                   QStringLiteral("historial de compras"), QStringLiteral("devoluciones de compra"),
                                   QStringLiteral("cotizaciones"), QStringLiteral("cuentas de mesa"), QStringLiteral("ajustes de inventario"),
                                   QStringLiteral("ordenes de servicio"), QStringLiteral("notas credito"), QStringLiteral("nomina"),
                                   QStringLiteral("auditoria"), QStringLiteral("documentos soporte"), QStringLiteral("contratos"),
                                   QStringLiteral("zonas y mesas"), QStringLiteral("estaciones"), QStringLiteral("historial de pagos"),
                                   QStringLiteral("devolucion de compra"), QStringLiteral("kardex"), QStringLiteral("tarifas de ICA"),
                                   QStringLiteral("nota debito"), QStringLiteral("liquidacion de nomina")};
        for (const QString &v : todas) {
            QTest::addRow("%s, error del servidor", qPrintable(v)) << v << FalloLectura::http500;
            QTest::addRow("%s, JSON roto", qPrintable(v)) << v << FalloLectura::jsonRoto;
        }
        // No answer costs the client's whole wait: one screen and one dialog.
        QTest::addRow("nomina, sin respuesta") << QStringLiteral("nomina") << FalloLectura::sinRespuesta;
        QTest::addRow("historial de pagos, sin respuesta") << QStringLiteral("historial de pagos") << FalloLectura::sinRespuesta;
    }
    void lecturaFallida()
    {
        QFETCH(QString, vista);
        QFETCH(FalloLectura, fallo);
        QVERIFY2(vistas_.contains(vista), qPrintable(vista));
        // The relay stands between the client and the test server. It fails reads in the way
        // falloLectura selects and counts each failed read in lecturasFallidas.
        RelevoQuePierde relevo{QUrl(srv_->url())};
        relevo.falloLectura = fallo;
        // The client is pointed at the relay and pointed back at the real server once the row
        // ends.
        constantes::fijarDireccionServidor(relevo.url());
        // With no answer, the client's own wait must run out before the failure can show, so those
        // rows get 30 seconds instead of 10.
        const int espera = fallo == FalloLectura::sinRespuesta ? 30000 : 10000;

        AmbitoRaiz ambito;
        iniciarSesion(ambito, n_);
        QWidget ventana;
        ventana.resize(1280, 860);
        // The opener adds the view to this layout. Zero margins let the view fill the 1280×860
        // window.
        auto *l = new QVBoxLayout(&ventana);
        l->setContentsMargins(0, 0, 0, 0);
        ventana.show();
        vistas_.value(vista)(ambito, &ventana);

        // The failure with its "Reintentar", and never the view's empty text.
        QTRY_VERIFY_WITH_TIMEOUT(reintentarVisible(&ventana), espera);
        // This confirms that the relay really failed a read, so the shown failure comes from the
        // injected fault.
        QVERIFY(relevo.lecturasFallidas > 0);
        // If an empty text is visible, its object name becomes the failure message.
        QVERIFY2(textoVacioVisible(&ventana).isEmpty(), qPrintable(textoVacioVisible(&ventana)));

        // The server answers again: "Reintentar" loads the view.
        relevo.falloLectura = FalloLectura::ninguno;
        // Every visible panel's retry is pressed, because a view that reads two things (such as
        // the payroll liquidation) can show more than one failure.
        for (AppLoadErrorPanel *p : ventana.findChildren<AppLoadErrorPanel *>())
            if (AppButton *b = p->isVisible() ? visible<AppButton>(p, QStringLiteral("reintentar")) : nullptr)
                pulsar(b);
        QTRY_VERIFY_WITH_TIMEOUT(cargada(&ventana), 10000);

        // Closes every modal, topmost first, so that dialog-based views do not outlive their row.
        while (AppModal *m = AppModal::superior(&ventana))
            m->cerrarCon({});
        // Runs the pending deleteLater deletions now, so that widgets from this row are gone
        // before the next row opens its views.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        constantes::fijarDireccionServidor(srv_->url());
    }
};

QTEST_MAIN(TstRecorridoFallos)
#include "tst_recorrido_fallos.moc"
