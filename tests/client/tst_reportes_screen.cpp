// The reports section and the audit log: the addresses the report service requests, the
// catalogue of each business mode, the groupings, the drill-down keys, the filter dialog's
// checks, the business label; then against the real server: a card opened with its filters into
// the viewer and a row drilled into its sales, a report without filters opened at once, the
// business label of exported reports, and the audit log's rows, filters, search and total.
#include "apoyo_reportes.h"
#include "apoyo_suite.h"
#include "ventas_prueba.h"

#include "providers/sede_provider.h"
#include "screens/auditoria_screen.h"
#include "screens/reporte_viewer_screen.h"
#include "screens/reportes_screen.h"
#include "services/auditoria_service.h"
#include "services/reporte_service.h"
#include "theme/app_theme.h"
#include "utils/constantes.h"
#include "utils/fechas.h"
#include "widgets/navegador.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_date_field.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_table_view.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"

#include <QJsonArray>
#include <QLabel>

namespace {
using Fecha = ReporteService::Fecha;
using Id = ReporteService::Id;
// Period for the path rows below; each bound becomes a desde or hasta value in ISO form, or is
// left out when empty.
const QDate kDesde(2025, 1, 1), kHasta(2025, 1, 31);

// Turns each group into one string of the form "TITLE: a, b, c", in catalogue order, so a whole
// catalogue compares as a single QStringList.
QStringList titulos(const QList<GrupoReportes> &grupos)
{
    QStringList t;
    for (const GrupoReportes &g : grupos) {
        QStringList r;
        for (const ReporteDef &d : g.reportes)
            r << d.titulo;
        t << g.titulo + QStringLiteral(": ") + r.join(QStringLiteral(", "));
    }
    return t;
}

// Searches the full catalogue, whatever the mode, and returns the first report with that exact
// title.
const ReporteDef &def(const QString &titulo)
{
    for (const GrupoReportes &g : ReportesScreen::catalogo())
        for (const ReporteDef &d : g.reportes)
            if (d.titulo == titulo)
                return d;
    // An unknown title aborts the run through qFatal instead of returning a reference to nothing.
    qFatal("no report %s", qPrintable(titulo));
}

// All cards share the object name tarjetaReporte, and the accessible name tells them apart. It
// returns nullptr until the catalogue is built, which the QTRY_VERIFY calls poll for.
QWidget *tarjeta(QWidget *raiz, const QString &titulo)
{
    for (QWidget *w : raiz->findChildren<QWidget *>(QStringLiteral("tarjetaReporte")))
        if (w->accessibleName() == titulo)
            return w;
    return nullptr;
}
}

// http_, srv_, fallo_ and the iniciar and terminar calls come from SuitePantallas. negocio_ is the
// one business shared by the tests that run against the server.
class TstReportesScreen : public SuitePantallas {
    Q_OBJECT

    NegocioPrueba negocio_;

private slots:
    void initTestCase()
    {
        // If startup fails, the message printed is the one held in fallo_.
        QVERIFY2(iniciar(QStringLiteral("reportes_screen")), qPrintable(fallo_));
        // Registered once for the whole suite. variasSedes registers its own business, so that
        // adding a branch does not turn this one into a multi-branch business.
        negocio_ = registrarNegocio(*http_, QStringLiteral("repcli"));
        QVERIFY(negocio_.idNegocio > 0);
        // Lets stock go below zero for this business, since the product below is seeded without an
        // opening-stock field.
        QCOMPARE(http_->put(QStringLiteral("/api/negocio/%1/config").arg(negocio_.idNegocio), {{QStringLiteral("inventario_permitir_negativo"), true}},
                            negocio_.access).status, 200);
        const qint64 arroz = sembrarProducto(*http_, negocio_, cuerpoProducto(QStringLiteral("Arroz"), 11900));
        // Opens a cash shift with 20000. The cash report test later expects exactly one shift row
        // from it.
        QVERIFY(abrirCaja(*http_, negocio_, 20000) > 0);
        // Two sales: 2 units for 23800 (2 × 11900) and 1 unit for 11900 by transfer. The report by
        // method then has 2 rows, and the transfer row drills into one sale.
        QCOMPARE(registrarVenta(*http_, negocio_, cuerpoVenta(negocio_, {lineaProducto(arroz, 2, 23800)})).status, 201);
        QCOMPARE(registrarVenta(*http_, negocio_, cuerpoVenta(negocio_, {lineaProducto(arroz, 1, 11900)},
                                                              {{QStringLiteral("metodo_pago"), QStringLiteral("Transferencia")}}))
                     .status,
                 201);
    }
    void cleanupTestCase() { terminar(); }
    // Runs after each test and closes the session notices on every top-level window, so none of
    // them carries over into the next test.
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            cerrarAvisosSesion(w);
    }

    // Each row pairs a built path with the exact expected text, covering parameter order, the
    // omission of empty filters and percent encoding.
    void rutas_data()
    {
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<QString>("esperada");
        using R = ReporteService::Rutas;
        QTest::newRow("ventas por ítem con período y sede")
            << R::ventas(7, QStringLiteral("producto"), kDesde, kHasta, 2)
            << "/api/reportes/ventas?id_negocio=7&agrupar=producto&desde=2025-01-01&hasta=2025-01-31&id_sede=2";
        // Empty optional arguments add no parameter at all.
        QTest::newRow("caja sin filtros") << R::caja(7, {}, {}, {}, {}) << "/api/reportes/caja?id_negocio=7";
        // The cashier id 15 comes before the branch id 2 in the query, although the arguments give
        // the branch first.
        QTest::newRow("caja con cajero y sede") << R::caja(7, {}, {}, Id(2), Id(15)) << "/api/reportes/caja?id_negocio=7&id_usuario=15&id_sede=2";
        QTest::newRow("detalle de un día: período antes de la clave, sede después")
            << R::ventasDetalle(7, QStringLiteral("dia"), kDesde, kHasta, Id(3), QStringLiteral("2025-01-15"))
            << "/api/reportes/ventas/detalle?id_negocio=7&desde=2025-01-01&hasta=2025-01-31&dia=2025-01-15&id_sede=3";
        // Non-ASCII text is sent as UTF-8 percent escapes: á becomes %C3%A1.
        QTest::newRow("método con tilde") << R::ventasDetalle(7, QStringLiteral("metodo"), {}, {}, {}, QStringLiteral("Datáfono"))
                                         << "/api/reportes/ventas/detalle?id_negocio=7&metodo=Dat%C3%A1fono";
        QTest::newRow("detalle de compras por proveedor")
            << R::comprasDetalle(7, QStringLiteral("id_proveedor"), kDesde, {}, {}, QStringLiteral("12"))
            << "/api/reportes/compras/detalle?id_negocio=7&desde=2025-01-01&id_proveedor=12";
        // Inventory takes no period; tipo comes before id_sede.
        QTest::newRow("inventario sin período") << R::inventario(7, Id(2), QStringLiteral("kardex"))
                                               << "/api/reportes/inventario?id_negocio=7&tipo=kardex&id_sede=2";
        QTest::newRow("cartera") << R::cartera(7, QStringLiteral("cxc")) << "/api/reportes/cartera?id_negocio=7&tipo=cxc";
        // tipo=iva is added by the builder, although the call passes no type.
        QTest::newRow("impuestos sin sede") << R::impuestos(7, kDesde, kHasta)
                                           << "/api/reportes/impuestos?id_negocio=7&tipo=iva&desde=2025-01-01&hasta=2025-01-31";
        QTest::newRow("retenciones practicadas")
            << R::agrupado(QStringLiteral("retenciones-practicadas"), 7, QStringLiteral("proveedor"), {}, kHasta)
            << "/api/reportes/retenciones-practicadas?id_negocio=7&agrupar=proveedor&hasta=2025-01-31";
        // Accounting paths carry the business id as a path segment instead of an id_negocio
        // parameter, and only the bounds given appear.
        QTest::newRow("libro auxiliar con solo fin") << R::contabilidad(QStringLiteral("libro-auxiliar"), 7, {}, kHasta)
                                                     << "/api/contabilidad/7/libro-auxiliar?hasta=2025-01-31";
        QTest::newRow("libro auxiliar sin fechas") << R::contabilidad(QStringLiteral("libro-auxiliar"), 7, {}, {})
                                                   << "/api/contabilidad/7/libro-auxiliar";
        // rutaDePagina opens the query with ? when there is none and appends with & otherwise,
        // always page before per_page.
        QTest::newRow("página del libro auxiliar sin fechas")
            << ReporteService::rutaDePagina(R::contabilidad(QStringLiteral("libro-auxiliar"), 7, {}, {}), 3, 500)
            << "/api/contabilidad/7/libro-auxiliar?page=3&per_page=500";
        QTest::newRow("página del libro auxiliar con período")
            << ReporteService::rutaDePagina(R::contabilidad(QStringLiteral("libro-auxiliar"), 7, kDesde, kHasta), 1, 500)
            << "/api/contabilidad/7/libro-auxiliar?desde=2025-01-01&hasta=2025-01-31&page=1&per_page=500";
        QTest::newRow("página de ventas generales")
            << ReporteService::rutaDePagina(R::ventas(7, QStringLiteral("general"), kDesde, {}, {}), 2, 1000)
            << "/api/reportes/ventas?id_negocio=7&agrupar=general&desde=2025-01-01&page=2&per_page=1000";
        QTest::newRow("comprobante de diario") << R::contabilidad(QStringLiteral("comprobante-diario"), 7, kDesde, kHasta)
                                               << "/api/contabilidad/7/comprobante-diario?desde=2025-01-01&hasta=2025-01-31";
        // Audit paths always carry page and per_page=50, even without filters.
        QTest::newRow("auditoría sin filtros") << AuditoriaService::ruta(7, {}, {}, 1, {}) << "/api/auditoria/7?page=1&per_page=50";
        // The search keeps its spaces: each space becomes %20 and & becomes %26, so the text
        // cannot split the query.
        QTest::newRow("auditoría con todo, búsqueda tal cual")
            << AuditoriaService::ruta(7, QStringLiteral("CREAR"), QStringLiteral("VENTA"), 3, QStringLiteral(" ana & co "))
            << "/api/auditoria/7?page=3&per_page=50&accion=CREAR&entidad=VENTA&search=%20ana%20%26%20co%20";
    }
    void rutas()
    {
        QFETCH(QString, ruta);
        QFETCH(QString, esperada);
        // Whole strings are compared, so a reordered, extra or missing parameter fails.
        QCOMPARE(ruta, esperada);
    }

    // The catalogue follows the business mode.
    void catalogoPorModo_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QStringList>("grupos");
        QTest::addColumn<QString>("subtitulo");
        // Shared group strings: comercio and restaurante expect the same five groups and subtitle.
        // Servicios drops the purchases and inventory group and the payables report.
        const QString compras = QStringLiteral("COMPRAS E INVENTARIO: Compras, Valorización de inventario, Productos con bajo stock, Kardex de inventario");
        const QString cartera = QStringLiteral("CARTERA E IMPUESTOS: Cuentas por cobrar, Cuentas por pagar, Resumen de IVA, Retenciones, "
                                               "Documentos soporte, Retenciones practicadas");
        const QString contabilidad = QStringLiteral("CONTABILIDAD: Libro auxiliar, Comprobante de diario");
        const QStringList todos = {QStringLiteral("CAJA: Movimientos de caja"), QStringLiteral("VENTAS: Ventas"), compras, cartera, contabilidad};
        QTest::newRow("comercio") << "comercio" << todos << "Caja, ventas, compras, inventario, cartera e impuestos";
        QTest::newRow("restaurante") << "restaurante" << todos << "Caja, ventas, compras, inventario, cartera e impuestos";
        QTest::newRow("servicios") << "servicios"
                                   << QStringList{QStringLiteral("CAJA: Movimientos de caja"), QStringLiteral("VENTAS: Ventas"),
                                                  QStringLiteral("CARTERA E IMPUESTOS: Cuentas por cobrar, Resumen de IVA, Retenciones, "
                                                                 "Documentos soporte, Retenciones practicadas"),
                                                  contabilidad}
                                   << "Caja, ventas, cartera, impuestos y contabilidad";
    }
    void catalogoPorModo()
    {
        QFETCH(QString, modo);
        QFETCH(QStringList, grupos);
        QFETCH(QString, subtitulo);
        // Both the grouped titles and the subtitle depend only on the mode string.
        QCOMPARE(titulos(ReportesScreen::catalogoDelModo(modo)), grupos);
        QCOMPARE(ReportesScreen::subtituloDelModo(modo), subtitulo);
    }

    void agrupaciones()
    {
        const auto codigos = [](const Agrupaciones &a) {
            QStringList c;
            for (const auto &p : a)
                c << p.first;
            return c;
        };
        // With the flag false, sales offer these seven grouping codes in this order; with it true,
        // they offer 8.
        QCOMPARE(codigos(ReportesScreen::opcionesAgrupar(def(QStringLiteral("Ventas")), false)),
                 QStringList({"periodo", "producto", "rama", "cliente", "metodo", "vendedor", "general"}));
        QCOMPARE(codigos(ReportesScreen::opcionesAgrupar(def(QStringLiteral("Ventas")), true)).size(), 8);
        // Purchases offer only three groupings.
        QCOMPARE(codigos(ReportesScreen::opcionesAgrupar(def(QStringLiteral("Compras")), false)), QStringList({"periodo", "proveedor", "general"}));
        // Receivables offer no grouping even with the flag true.
        QVERIFY(ReportesScreen::opcionesAgrupar(def(QStringLiteral("Cuentas por cobrar")), true).isEmpty());
    }

    void claveDetalle_data()
    {
        QTest::addColumn<int>("drill");
        QTest::addColumn<QString>("agrupar");
        QTest::addColumn<QJsonObject>("fila");
        QTest::addColumn<QString>("esperado");   // "clave=valor", or empty: no drill-down
        // The drill kinds are stored as int because the data column is typed int; claveDetalle
        // converts them back.
        const int ventas = int(ReporteDef::Drill::ventas), compras = int(ReporteDef::Drill::compras);
        QTest::newRow("ítem producto") << ventas << "producto" << QJsonObject{{"tipo_item", "producto"}, {"id_producto", 5}} << "id_producto=5";
        // For a service item the service id is chosen even when a product id is also present.
        QTest::newRow("ítem servicio") << ventas << "producto" << QJsonObject{{"tipo_item", "servicio"}, {"id_servicio", 9}, {"id_producto", 5}}
                                       << "id_servicio=9";
        QTest::newRow("cliente") << ventas << "cliente" << QJsonObject{{"id_cliente", 3}} << "id_cliente=3";
        // A row without id_cliente yields no key, so that row cannot be drilled into.
        QTest::newRow("consumidor final: sin cliente") << ventas << "cliente" << QJsonObject{{"grupo", "Consumidor Final"}} << "";
        QTest::newRow("método") << ventas << "metodo" << QJsonObject{{"metodo", "Datáfono"}} << "metodo=Datáfono";
        QTest::newRow("vendedor") << ventas << "vendedor" << QJsonObject{{"id_usuario", 4}} << "id_usuario=4";
        QTest::newRow("sede") << ventas << "sede" << QJsonObject{{"id_sede", 2}} << "id_sede=2";
        QTest::newRow("día") << ventas << "periodo" << QJsonObject{{"dia", "2025-01-15"}} << "dia=2025-01-15";
        // A period row without a dia field yields no key either.
        QTest::newRow("fila sin día") << ventas << "periodo" << QJsonObject{{"grupo", "x"}} << "";
        QTest::newRow("compras por proveedor") << compras << "proveedor" << QJsonObject{{"id_proveedor", 8}} << "id_proveedor=8";
        QTest::newRow("compras por día") << compras << "periodo" << QJsonObject{{"dia", "2025-01-02"}} << "dia=2025-01-02";
    }
    void claveDetalle()
    {
        QFETCH(int, drill);
        QFETCH(QString, agrupar);
        QFETCH(QJsonObject, fila);
        QFETCH(QString, esperado);
        const auto r = ReportesScreen::claveDetalle(ReporteDef::Drill(drill), agrupar, fila);
        // No key maps to an empty QString, which matches the empty expected column.
        QCOMPARE(r ? r->first + QLatin1Char('=') + r->second : QString(), esperado);
    }

    void etiquetaNegocio_data()
    {
        QTest::addColumn<QJsonObject>("negocio");
        QTest::addColumn<QString>("etiqueta");
        // Name and NIT are trimmed and joined with " · NIT ".
        QTest::newRow("nombre y NIT recortados") << QJsonObject{{"nombre_negocio", "  Tienda La 14 "}, {"nit", " 900123456-7 "}}
                                                  << "Tienda La 14 · NIT 900123456-7";
        // An empty NIT leaves only the name.
        QTest::newRow("sin NIT") << QJsonObject{{"nombre_negocio", "Tienda"}, {"nit", ""}} << "Tienda";
        // A blank name gives an empty label even when a NIT is present.
        QTest::newRow("sin nombre") << QJsonObject{{"nombre_negocio", "  "}, {"nit", "900"}} << "";
    }
    void etiquetaNegocio()
    {
        QFETCH(QJsonObject, negocio);
        QFETCH(QString, etiqueta);
        QCOMPARE(ReportesScreen::etiquetaDeNegocio(negocio), etiqueta);
    }

    void errorFiltros_data()
    {
        QTest::addColumn<bool>("periodo");
        QTest::addColumn<QDateTime>("inicio");
        QTest::addColumn<QDateTime>("fin");
        QTest::addColumn<QString>("error");
        const QDateTime a(QDate(2025, 1, 1), QTime(0, 0)), b(QDate(2025, 1, 31), QTime(9, 30));
        QTest::newRow("bien") << true << a << b << "";
        // Equal start and end are accepted; only a start later than the end is refused.
        QTest::newRow("mismo día") << true << a << a << "";
        // A missing bound is reported as such.
        QTest::newRow("falta el fin") << true << a << QDateTime() << "Selecciona ambas fechas";
        QTest::newRow("al revés") << true << b << a << "La fecha de inicio no puede ser posterior a la de fin";
        // When the report has no period, the dates are not checked, so even missing ones give no
        // error.
        QTest::newRow("sin período no se revisa") << false << QDateTime() << QDateTime() << "";
    }
    void errorFiltros()
    {
        QFETCH(bool, periodo);
        QFETCH(QDateTime, inicio);
        QFETCH(QDateTime, fin);
        QFETCH(QString, error);
        // An invalid QDateTime stands for an empty field and is passed on as nullopt.
        const auto opt = [](const QDateTime &t) { return t.isValid() ? std::optional<QDateTime>(t) : std::nullopt; };
        QCOMPARE(FiltrosReporteBody::errorDe(periodo, opt(inicio), opt(fin)), error);
    }

    // The ledger is asked for its first page, the viewer's page size, and shows it as any report
    // when it fits in one page (no page controls).
    void libroAuxiliarPorPagina()
    {
        VentanaPrueba v;
        AmbitoRaiz ambito;
        iniciarSesion(ambito, negocio_);
        v.navegador->push(new ReportesScreen(ambito));
        // The catalogue loads asynchronously, so this polls until the card exists.
        QTRY_VERIFY(tarjeta(v.tope<ReportesScreen>(), QStringLiteral("Libro auxiliar")));
        pulsar(tarjeta(v.tope<ReportesScreen>(), QStringLiteral("Libro auxiliar")));
        // The period as the dialog proposes it.
        QTRY_VERIFY(AppModal::superior(&v.ventana));
        // The recorder is created after the dialog opens, so it holds only the requests made by
        // applying the filters.
        RegistroPeticiones red;
        pulsar(AppModal::superior(&v.ventana)->findChild<QWidget *>(QStringLiteral("aplicarFiltros")));
        QTRY_VERIFY_WITH_TIMEOUT(v.tope<ReporteViewerScreen>(), 10000);
        auto *visor = v.tope<ReporteViewerScreen>();
        QCOMPARE(visor->data().titulo, QStringLiteral("Libro auxiliar"));
        // peticiones() and consultas() are read as parallel lists: the index of the ledger GET
        // picks out its query string.
        const QString pedido = red.consultas().value(red.peticiones().indexOf(QStringLiteral("GET /api/contabilidad/%1/libro-auxiliar").arg(negocio_.idNegocio)));
        // The first page is requested with the viewer's on-screen page size. The failure message
        // prints the query that was sent.
        QVERIFY2(pedido.contains(QStringLiteral("page=1&per_page=%1").arg(ReporteViewerScreen::kFilasPorPagina)), qPrintable(pedido));
        QVERIFY(visor->data().pagina.has_value());
        // The seeded data fits in one page, so the report has page data but no pager.
        QCOMPARE(visor->data().pagina->totalPaginas, 1);
        QVERIFY(!visor->findChild<QWidget *>(QStringLiteral("paginador")));
    }

    // "Ventas": the period dialog with its defaults, a reversed period refused, then the report by
    // method in the viewer, and one of its rows drilled into its sales.
    void ventasConFiltrosYDetalle()
    {
        VentanaPrueba v;
        AmbitoRaiz ambito;
        iniciarSesion(ambito, negocio_);
        auto *screen = new ReportesScreen(ambito);
        v.navegador->push(screen);
        QTRY_VERIFY(tarjeta(screen, QStringLiteral("Ventas")));
        // The single-branch business: no branch choice, and "Cuentas por pagar" is listed in comercio.
        QVERIFY(tarjeta(screen, QStringLiteral("Cuentas por pagar")));
        pulsar(tarjeta(screen, QStringLiteral("Ventas")));
        QTRY_VERIFY(modalAbierto(&v.ventana, QStringLiteral("Seleccionar período")));
        auto *cuerpo = qobject_cast<FiltrosReporteBody *>(AppModal::superior(&v.ventana)->cuerpo());
        QVERIFY(cuerpo);
        // The start date defaults to the first day of the current month, and the grouping defaults
        // to periodo.
        QCOMPARE(cuerpo->filtros().inicio->date(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
        QCOMPARE(cuerpo->filtros().agrupar, std::optional<QString>(QStringLiteral("periodo")));
        // There is no branch dropdown in a single-branch business, and this dialog offers no
        // cashier dropdown.
        QVERIFY(!cuerpo->findChild<AppDropdownField *>(QStringLiteral("sede")));
        QVERIFY(!cuerpo->findChild<AppDropdownField *>(QStringLiteral("cajero")));
        // A start after the end keeps the dialog open; changing a date clears the message.
        auto *inicio = cuerpo->findChild<AppDateField *>(QStringLiteral("fechaInicio"));
        // Emitting changed with tomorrow's date acts like picking it, which makes the period
        // reversed.
        emit inicio->changed(QDate::currentDate().addDays(1));
        // aplicar checks the fields first; with an error the modal stays open and nothing is
        // requested.
        cuerpo->aplicar();
        QCOMPARE(cuerpo->error(), QStringLiteral("La fecha de inicio no puede ser posterior a la de fin"));
        QVERIFY(AppModal::superior(&v.ventana));
        // Any date change clears the message at once, before the next apply.
        emit inicio->changed(QDate::currentDate().addDays(-1));
        QCOMPARE(cuerpo->error(), QString());
        // Grouping by payment method is sent as agrupar=metodo.
        QVERIFY(elegir(cuerpo, QStringLiteral("agrupar"), QStringLiteral("Por método de pago")));
        RegistroPeticiones red;
        pulsar(cuerpo->findChild<QWidget *>(QStringLiteral("aplicarFiltros")));
        QTRY_VERIFY_WITH_TIMEOUT(v.tope<ReporteViewerScreen>(), 10000);
        auto *visor = v.tope<ReporteViewerScreen>();
        QCOMPARE(visor->data().titulo, QStringLiteral("Ventas"));
        QCOMPARE(visor->data().filas.size(), 2);
        // Takes the first recorded query with an agrupar parameter. The start date sent must be
        // yesterday's, the value picked above.
        const QString pedido = red.consultas().filter(QStringLiteral("agrupar=")).value(0);
        QVERIFY2(pedido.contains(QStringLiteral("agrupar=metodo")), qPrintable(pedido));
        QVERIFY(pedido.contains(QStringLiteral("desde=") + QDate::currentDate().addDays(-1).toString(Qt::ISODate)));
        // The screen's loading state is off once the viewer is on top.
        QVERIFY(!screen->cargando());
        // The transfer row drills into its one sale.
        AppTableView *tabla = visible<AppTableView>(visor);
        QVERIFY(tabla);
        int filaTransferencia = -1;
        // The order of the server's rows is not assumed; the transfer row is found by its metodo
        // field.
        for (int i = 0; i < visor->data().filas.size(); ++i)
            if (visor->data().filas.at(i).value(QStringLiteral("metodo")).toString() == QStringLiteral("Transferencia"))
                filaTransferencia = i;
        QVERIFY(filaTransferencia >= 0);
        const QRect celda = tabla->visualRect(tabla->model()->index(filaTransferencia, 0));
        // A real left click at the centre of that row's first cell starts the drill-down.
        QTest::mouseClick(tabla->viewport(), Qt::LeftButton, {}, celda.center());
        // The detail opens as a second viewer above the first.
        QTRY_VERIFY_WITH_TIMEOUT(v.tope<ReporteViewerScreen>() != visor, 10000);
        auto *detalle = v.tope<ReporteViewerScreen>();
        QCOMPARE(detalle->data().titulo, QStringLiteral("Detalle de ventas"));
        // One transfer sale was seeded in initTestCase, and its request carries
        // metodo=Transferencia.
        QCOMPARE(detalle->data().filas.size(), 1);
        QVERIFY(!red.consultas().filter(QStringLiteral("metodo=Transferencia")).isEmpty());
        captura(&v.ventana, QStringLiteral("reportes_detalle_ventas.png"));
    }

    // "Movimientos de caja" for an administrator: the cashier choice, the shift's row on screen
    // with the counted columns that exports leave out, and the row drilled into the shift.
    void cajaPorCajeroYDetalle()
    {
        VentanaPrueba v;
        AmbitoRaiz ambito;
        iniciarSesion(ambito, negocio_);
        auto *screen = new ReportesScreen(ambito);
        v.navegador->push(screen);
        QTRY_VERIFY(tarjeta(screen, QStringLiteral("Movimientos de caja")));
        pulsar(tarjeta(screen, QStringLiteral("Movimientos de caja")));
        QTRY_VERIFY_WITH_TIMEOUT(modalAbierto(&v.ventana, QStringLiteral("Seleccionar período")), 10000);
        auto *cuerpo = qobject_cast<FiltrosReporteBody *>(AppModal::superior(&v.ventana)->cuerpo());
        auto *cajero = cuerpo->findChild<AppDropdownField *>(QStringLiteral("cajero"));
        QVERIFY(cajero);
        // The first cashier option is the entry for all cashiers, and at least one real cashier
        // follows it.
        QCOMPARE(cajero->options().first().second, QStringLiteral("Todos los cajeros"));
        QVERIFY(cajero->options().size() >= 2);
        // Choosing the second option selects the registered user, as the idUsuario filter shows.
        QVERIFY(elegir(cuerpo, QStringLiteral("cajero"), cajero->options().at(1).second));
        QCOMPARE(cuerpo->filtros().idUsuario, std::optional<qint64>(negocio_.idUsuario));
        RegistroPeticiones red;
        pulsar(cuerpo->findChild<QWidget *>(QStringLiteral("aplicarFiltros")));
        QTRY_VERIFY_WITH_TIMEOUT(v.tope<ReporteViewerScreen>(), 10000);
        // The chosen cashier travels as id_usuario.
        QVERIFY(!red.consultas().filter(QStringLiteral("id_usuario=%1").arg(negocio_.idUsuario)).isEmpty());
        auto *visor = v.tope<ReporteViewerScreen>();
        // One shift was opened in initTestCase, so there is one row.
        QCOMPARE(visor->data().filas.size(), 1);
        QStringList enPantalla, exportadas;
        for (const ReporteColumna &c : visor->data().columnas)
            enPantalla << c.clave;
        for (const ReporteColumna &c : visor->_dataExportacion().columnas)
            exportadas << c.clave;
        // On screen the counted and difference columns appear, and exports drop exactly those two.
        QVERIFY(enPantalla.contains(QStringLiteral("contado")) && enPantalla.contains(QStringLiteral("diferencia")));
        QVERIFY(!exportadas.contains(QStringLiteral("contado")) && !exportadas.contains(QStringLiteral("diferencia")));
        QCOMPARE(exportadas.size(), enPantalla.size() - 2);
        AppTableView *tabla = visible<AppTableView>(visor);
        // A click on row 0 drills into that shift, which opens a viewer whose title starts with
        // "Caja #".
        QTest::mouseClick(tabla->viewport(), Qt::LeftButton, {}, tabla->visualRect(tabla->model()->index(0, 0)).center());
        QTRY_VERIFY_WITH_TIMEOUT(v.tope<ReporteViewerScreen>() != visor, 10000);
        QVERIFY(v.tope<ReporteViewerScreen>()->data().titulo.startsWith(QStringLiteral("Caja #")));
        // The shift detail hides no column from export.
        QVERIFY(v.tope<ReporteViewerScreen>()->_dataExportacion().columnas.size() == v.tope<ReporteViewerScreen>()->data().columnas.size());
    }

    // A report without a period in a single-branch business opens at once; its failure says so.
    void sinFiltrosYFallo()
    {
        VentanaPrueba v;
        AmbitoRaiz ambito;
        iniciarSesion(ambito, negocio_);
        auto *screen = new ReportesScreen(ambito);
        v.navegador->push(screen);
        QTRY_VERIFY(tarjeta(screen, QStringLiteral("Valorización de inventario")));
        pulsar(tarjeta(screen, QStringLiteral("Valorización de inventario")));
        // The viewer opens with no filter dialog, because this report has no period and the
        // business has one branch.
        QTRY_VERIFY_WITH_TIMEOUT(v.tope<ReporteViewerScreen>(), 10000);
        // No modal was ever shown.
        QVERIFY(!AppModal::superior(&v.ventana));
        // One row, which matches the one product seeded for this business.
        QCOMPARE(v.tope<ReporteViewerScreen>()->data().filas.size(), 1);
        v.navegador->pop();
        // Payables open like any other report.
        pulsar(tarjeta(screen, QStringLiteral("Cuentas por pagar")));
        QTRY_VERIFY_WITH_TIMEOUT(v.tope<ReporteViewerScreen>(), 10000);
        QCOMPARE(v.tope<ReporteViewerScreen>()->data().titulo, QStringLiteral("Cuentas por pagar"));
        v.navegador->pop();
        // A server that does not answer: the user is told, nothing opens.
        constantes::fijarDireccionServidor(QStringLiteral("http://127.0.0.1:9"));
        pulsar(tarjeta(screen, QStringLiteral("Cuentas por pagar")));
        QTRY_VERIFY_WITH_TIMEOUT(hayToast(QStringLiteral("No se pudo generar el reporte"), OrvaneToast::Variante::error), 10000);
        // Points back at the test server right after the toast, so the captures and later tests
        // reach it again.
        constantes::fijarDireccionServidor(srv_->url());
        // Nothing was pushed: the catalogue stays on top.
        QCOMPARE(v.tope(), screen);
        captura(&v.ventana, QStringLiteral("reportes_catalogo.png"));
        // Dark theme with text scale 1.3 at 1200×800 for a second capture. Scale and light theme
        // are restored afterwards so later tests render as before.
        aplicarTema(*qApp, true, false);
        AppTheme::fijarEscalaTexto(1.3);
        v.ventana.resize(1200, 800);
        captura(&v.ventana, QStringLiteral("reportes_catalogo_oscuro.png"));
        AppTheme::fijarEscalaTexto(1.0);
        aplicarTema(*qApp, false, false);
    }

    // A business with two branches: inventory reports ask only for the branch ("Filtros del
    // reporte"), sales offer "Por sede", and the chosen branch reaches the request.
    void variasSedes()
    {
        // A separate business, so adding a branch here leaves negocio_ a single-branch business.
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("repsedes"));
        const qint64 idNorte = sembrarSede(*http_, n, QStringLiteral("Norte"));
        QVERIFY(idNorte > 0);
        // Opening stock of 5 at a unit cost of 2500.
        sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Azúcar"), 4000, {{"stock_inicial", 5}, {"costo_unitario", 2500}}));
        VentanaPrueba v;
        AmbitoRaiz ambito;
        iniciarSesion(ambito, n);
        // esperar blocks until the branch state has loaded, so esMultisede sees both branches.
        esperar(ambito.sede().cargar(n.idNegocio));
        QVERIFY(esMultisede(ambito.sede().state()));
        auto *screen = new ReportesScreen(ambito);
        v.navegador->push(screen);
        QTRY_VERIFY(tarjeta(screen, QStringLiteral("Valorización de inventario")));
        pulsar(tarjeta(screen, QStringLiteral("Valorización de inventario")));
        // The valuation report, which opened at once for one branch, now asks for filters first.
        QTRY_VERIFY_WITH_TIMEOUT(modalAbierto(&v.ventana, QStringLiteral("Filtros del reporte")), 10000);
        auto *cuerpo = qobject_cast<FiltrosReporteBody *>(AppModal::superior(&v.ventana)->cuerpo());
        // The dialog holds only the branch field: no dates and no grouping.
        QVERIFY(!cuerpo->findChild<AppDateField *>(QStringLiteral("fechaInicio")));
        QVERIFY(!cuerpo->findChild<AppDropdownField *>(QStringLiteral("agrupar")));
        QVERIFY(elegir(cuerpo, QStringLiteral("sede"), QStringLiteral("Norte")));
        RegistroPeticiones red;
        pulsar(cuerpo->findChild<QWidget *>(QStringLiteral("aplicarFiltros")));
        QTRY_VERIFY_WITH_TIMEOUT(v.tope<ReporteViewerScreen>(), 10000);
        // tipo and id_sede sit side by side in the query, tipo first, with the north branch's id.
        QVERIFY(!red.consultas().filter(QStringLiteral("tipo=valorizacion&id_sede=%1").arg(idNorte)).isEmpty());
        // The opening stock went to the main branch: none of it in the north.
        QCOMPARE(v.tope<ReporteViewerScreen>()->data().totales.value(QStringLiteral("valor")).toDouble(), 0.0);
        v.navegador->pop();
        pulsar(tarjeta(screen, QStringLiteral("Ventas")));
        QTRY_VERIFY_WITH_TIMEOUT(modalAbierto(&v.ventana, QStringLiteral("Seleccionar período")), 10000);
        cuerpo = qobject_cast<FiltrosReporteBody *>(AppModal::superior(&v.ventana)->cuerpo());
        // Sales in a multi-branch business show the branch dropdown and offer "Por sede".
        QVERIFY(cuerpo->findChild<AppDropdownField *>(QStringLiteral("sede")));
        bool porSede = false;
        for (const auto &o : cuerpo->findChild<AppDropdownField *>(QStringLiteral("agrupar"))->options())
            porSede = porSede || o.second == QStringLiteral("Por sede");
        QVERIFY(porSede);
    }

    // With its own data on documents, the business's name and NIT label every report.
    void etiquetaConDatosDelNegocio()
    {
        // Turns on the setting for using the business's own data on documents.
        QCOMPARE(http_->put(QStringLiteral("/api/negocio/%1/config").arg(negocio_.idNegocio), {{QStringLiteral("doc_usar_datos_negocio"), true}},
                            negocio_.access).status, 200);
        const QJsonObject ficha = http_->get(QStringLiteral("/api/negocio/%1").arg(negocio_.idNegocio), negocio_.access).json;
        // The expected label comes from the same function applied to the server's record,
        // unwrapping a nested negocio object when the response has one.
        const QString esperada = ReportesScreen::etiquetaDeNegocio(ficha.contains(QStringLiteral("negocio")) ? ficha.value(QStringLiteral("negocio")).toObject() : ficha);
        QVERIFY(!esperada.isEmpty());
        AmbitoRaiz ambito;
        iniciarSesion(ambito, negocio_);
        ReportesScreen screen(ambito);
        // If the signal came after the spy was attached, count() is already positive and the wait
        // is skipped; otherwise the test waits up to 10 seconds.
        QSignalSpy lista(&screen, &ReportesScreen::identidadLista);
        QVERIFY(lista.count() > 0 || lista.wait(10000));
        QCOMPARE(screen.etiquetaNegocio(), esperada);
        // With the setting off again, a new screen falls back to the fixed default label.
        QCOMPARE(http_->put(QStringLiteral("/api/negocio/%1/config").arg(negocio_.idNegocio), {{QStringLiteral("doc_usar_datos_negocio"), false}},
                            negocio_.access).status, 200);
        ReportesScreen otra(ambito);
        QSignalSpy lista2(&otra, &ReportesScreen::identidadLista);
        QVERIFY(lista2.count() > 0 || lista2.wait(10000));
        QCOMPARE(otra.etiquetaNegocio(), QStringLiteral("Orvane VEL"));
    }

    void entidadesPorModo_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QStringList>("ofrece");
        QTest::addColumn<QStringList>("noOfrece");
        // Each mode lists entity codes that must appear and codes that must not appear.
        QTest::newRow("servicios") << "servicios" << QStringList{"ORDEN_SERVICIO", "CLIENTE"} << QStringList{"PRODUCTO", "MESA"};
        QTest::newRow("restaurante") << "restaurante" << QStringList{"MESA", "SERVICIO"} << QStringList{"CONTRATO"};
        QTest::newRow("comercio") << "comercio" << QStringList{"PRODUCTO", "COMPRA"} << QStringList{"SERVICIO", "MESA"};
    }
    void entidadesPorModo()
    {
        QFETCH(QString, modo);
        QFETCH(QStringList, ofrece);
        QFETCH(QStringList, noOfrece);
        QStringList codigos;
        for (const auto &e : AuditoriaScreen::_entidadesDelModo(modo))
            codigos << e.codigo;
        for (const QString &c : ofrece)
            QVERIFY2(codigos.contains(c), qPrintable(c));
        for (const QString &c : noOfrece)
            QVERIFY2(!codigos.contains(c), qPrintable(c));
        // Known codes get readable labels, and unknown codes come back unchanged.
        QCOMPARE(AuditoriaScreen::etiquetaEntidad(QStringLiteral("NOTA_CREDITO")), QStringLiteral("Nota crédito"));
        QCOMPARE(AuditoriaScreen::etiquetaEntidad(QStringLiteral("OTRA")), QStringLiteral("OTRA"));
        QCOMPARE(AuditoriaScreen::etiquetaEntidad(QStringLiteral("GENERACION_CONTRATO")), QStringLiteral("Generación de contrato"));
        QCOMPARE(AuditoriaScreen::etiquetaAccion(QStringLiteral("APROBAR")), QStringLiteral("Aprobó"));
        QCOMPARE(AuditoriaScreen::etiquetaAccion(QStringLiteral("CREAR")), QStringLiteral("Creó"));
        QCOMPARE(AuditoriaScreen::etiquetaAccion(QStringLiteral("OTRA")), QStringLiteral("OTRA"));
        // Totals use a dot as thousands separator, and a + is appended when the second argument is
        // true.
        QCOMPARE(AuditoriaScreen::textoTotal(1000, true), QStringLiteral("1.000+"));
        QCOMPARE(AuditoriaScreen::textoTotal(1234, false), QStringLiteral("1.234"));
    }

    // The log against the server: the sales recorded, a filter by action back to page 1, a search
    // that finds nothing, and every row's action and entity in words.
    void auditoria()
    {
        PantallaPrueba<AuditoriaScreen> a(negocio_);
        QVERIFY(a.cargada());
        QVERIFY(!a.p->filas().isEmpty());
        // The movements KPI is at least the number of rows on this page, so it can count beyond
        // them.
        QVERIFY(a.kpi(QStringLiteral("kpiMovimientos")).toInt() >= a.p->filas().size());
        RegistroPeticiones red;
        QVERIFY(a.tras([&] { a.p->_setFiltro(QStringLiteral("CREAR"), QStringLiteral("VENTA")); }));
        // Two CREAR entries for VENTA, which are the two sales seeded at start.
        QCOMPARE(a.p->filas().size(), 2);
        QCOMPARE(a.kpi(QStringLiteral("kpiMovimientos")), QStringLiteral("2"));
        // A filter change restarts at page 1.
        QVERIFY(red.consultas().last().contains(QStringLiteral("page=1&per_page=50&accion=CREAR&entidad=VENTA")));
        QVERIFY(hayEtiquetaEn(a.p, QStringLiteral("Creó")));
        QVERIFY(hayEtiquetaEn(a.p, QStringLiteral("Venta")));
        // Dates as "dd/MM/yyyy HH:mm", never the server's ISO text.
        const QString fecha = a.p->filas().first().value(QStringLiteral("fecha")).toString();
        QVERIFY(fecha.contains(QLatin1Char('T')));
        QVERIFY(hayEtiquetaEn(a.p, fechas::textoFechaHora(QJsonValue(fecha))));
        QVERIFY(!hayEtiquetaEn(a.p, fecha));
        // Every edit of the search loads again, as typed.
        auto *busqueda = a.p->findChild<AppSearchBar *>(QStringLiteral("busquedaAuditoria"));
        // Cleared so the count below holds only the requests made while typing.
        red.limpiar();
        busqueda->lineEdit()->setFocus();
        // Typing three characters gives three requests, one per edit, each with the search as
        // typed so far.
        QVERIFY(a.tras([&] { teclear(busqueda->lineEdit(), QStringLiteral("zzq")); }));
        QTRY_COMPARE(red.consultas().size(), 3);
        QCOMPARE(red.consultas().filter(QStringLiteral("&search=z")).size(), 3);
        // The search text goes after the filters, exactly as typed.
        QVERIFY(red.consultas().contains(QStringLiteral("page=1&per_page=50&accion=CREAR&entidad=VENTA&search=zz")));
        QVERIFY(a.p->filas().isEmpty());
        // No match leaves the list page in its empty state with its title.
        QCOMPARE(a.p->pagina()->cuerpo(), AppListPage::Cuerpo::vacio);
        QCOMPARE(a.p->pagina()->vacio()->titulo(), QStringLiteral("No hay movimientos registrados"));
        red.limpiar();
        // Clearing the search reloads without a search parameter.
        QVERIFY(a.tras([&] { busqueda->limpiar(); }));
        QVERIFY(!red.consultas().last().contains(QStringLiteral("search")));
        captura(a.ventana.get(), QStringLiteral("auditoria.png"));
        aplicarTema(*qApp, true, false);
        a.ventana->resize(1200, 800);
        captura(a.ventana.get(), QStringLiteral("auditoria_oscuro.png"));
        aplicarTema(*qApp, false, false);
    }

    // The catalogue and a wide report with its summary, as an owner sees them at both window
    // sizes, every text scale and both themes: no card, heading or summary cut or shortened, no
    // amount split from its "$", nothing over something else, and the report's body as wide as its
    // columns allow within the width it is given (each is captured to be looked at).
    void pantallasEnVariantes_data() { tablaVariantes(); }
    void pantallasEnVariantes()
    {
        QFETCH(Variante, variante);
        EnVariante en(variante);
        VentanaPrueba v(areaDePantalla(variante.ventana));
        AmbitoRaiz ambito;
        iniciarSesion(ambito, negocio_);
        auto *screen = new ReportesScreen(ambito);
        v.navegador->push(screen);
        QTRY_VERIFY(tarjeta(screen, QStringLiteral("Retenciones practicadas")));
        captura(&v.ventana, capturaDeFila(QStringLiteral("reportes_catalogo")));
        // An empty string means that no card or heading was found clipped or shortened.
        QCOMPARE(primerRecorte(screen), QString());
        QCOMPARE(primerTextoCortado(screen), QString());

        // The receivables sample is widened for the worst layout: the amounts are multiplied by
        // 1000, a long seller name is added, and the total is set to a ten-digit amount.
        ReporteData r = muestras::cartera();
        r.titulo = QStringLiteral("Cuentas por cobrar por cliente y vencimiento");
        // Both columns are inserted at position 1, so vendedor, inserted second, ends at 1 and
        // vence moves to 2.
        r.columnas.insert(1, muestras::col("vence", "Vencimiento", "fecha"));
        r.columnas.insert(1, muestras::col("vendedor", "Vendedor"));
        for (QJsonObject &f : r.filas) {
            f.insert(QStringLiteral("vence"), QStringLiteral("2025-03-15"));
            f.insert(QStringLiteral("vendedor"), QStringLiteral("María Fernanda Gómez"));
            f.insert(QStringLiteral("monto"), f.value(QStringLiteral("monto")).toDouble() * 1000);
        }
        // Replaces the sample's total with a ten-digit amount, to show that "$" stays with its
        // digits.
        r.totales.insert(QStringLiteral("monto"), 2100000000.0);
        auto *visor = new ReporteViewerScreen(r, QStringLiteral("Orvane VEL"), std::nullopt, [](const QJsonObject &) {});
        v.navegador->push(visor);
        QTRY_VERIFY(visible<AppTableView>(visor));
        captura(&v.ventana, capturaDeFila(QStringLiteral("reportes_visor")));
        QCOMPARE(primerRecorte(visor), QString());
        QCOMPARE(primerTextoCortado(visor), QString());
        auto *lienzo = visor->findChild<QWidget *>(QStringLiteral("lienzoReporte"));
        auto *cuerpo = visor->findChild<QWidget *>(QStringLiteral("contenidoReporte"));
        QVERIFY(lienzo && cuerpo);
        // The width the canvas offers inside its layout margins.
        const int dado = lienzo->width() - lienzo->layout()->contentsMargins().left() - lienzo->layout()->contentsMargins().right();
        // The expected body width is the smaller of that width and anchoMaximo for the column
        // count.
        const int esperado = std::min(dado, ReporteViewerScreen::anchoMaximo(int(r.columnas.size())));
        // 5% slack: an expected width of 1000 accepts 950 or more.
        QVERIFY2(cuerpo->width() >= esperado * 95 / 100, qPrintable(QStringLiteral("%1 of %2").arg(cuerpo->width()).arg(esperado)));
    }

private:
    // Looks for an exact text in the cells of tables visible under raiz, then in visible cell
    // labels, then in status badges by accessible name or label property. A hidden table stops its
    // loop at once, but badges are matched whether visible or not.
    static bool hayEtiquetaEn(QWidget *raiz, const QString &texto)
    {
        for (AppTableView *t : raiz->findChildren<AppTableView *>())
            for (int f = 0; t->isVisibleTo(raiz) && t->modelo() && f < t->modelo()->rowCount(); ++f)
                for (int c = 0; c < t->modelo()->columnCount(); ++c)
                    if (t->modelo()->celda(f, c).texto == texto)
                        return true;
        for (AppCellLabel *l : raiz->findChildren<AppCellLabel *>())
            if (l->text() == texto && l->isVisibleTo(raiz))
                return true;
        for (AppStatusBadge *b : raiz->findChildren<AppStatusBadge *>())
            if (b->accessibleName() == texto || b->property("label").toString() == texto)
                return true;
        return false;
    }
};

// Creates the application object and runs every private slot of TstReportesScreen. The moc include
// below is needed because the class is declared in this .cpp with Q_OBJECT.
QTEST_MAIN(TstReportesScreen)
#include "tst_reportes_screen.moc"
