// Contracts in the program: the state badges, the renewal notice's texts and the overdue flag, the
// service's list shapes, and, against the real server, the contracts tab (cards, the server's
// search, detail actions by
// state, activation), the editor (lines rebuilt, the partial body of a contract that bills, save,
// credit days the server would refuse) and the approval inbox (a closed register, approval into a
// sale, discard with a reason). A new contract and an approval whose answers are lost are recorded
// once when pressed again.
#include "apoyo_perdida.h"
#include "apoyo_suite.h"
#include "apoyo_ventas.h"

#include "providers/ambito_raiz.h"
#include "screens/contrato_form_screen.h"
#include "screens/contratos_screen.h"
#include "screens/panel_catalogo_documento.h"
#include "services/contrato_service.h"
#include "utils/constantes.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_date_field.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_list_page.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/ventas/linea_documento_modal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>

namespace {
// Wraps a canned status and body as a JSON RespuestaApi, so ListaContratos::desde can be tested on
// each answer shape without the network.
RespuestaApi respuesta(int status, const QByteArray &cuerpo)
{
    RespuestaApi r;
    r.status = status;
    r.cuerpo = cuerpo;
    r.contentType = "application/json";
    return r;
}

// Holds only the code and customer name, the two fields detalleRenovacion joins as "code ·
// customer" (for example "C1 · A").
QJsonObject contrato(const QString &codigo, const QString &cliente)
{
    return {{QStringLiteral("codigo_comercial"), codigo}, {QStringLiteral("nombre_cliente"), cliente}};
}
}

// Screen tests for contracts on top of SuitePantallas: initTestCase seeds one shared business in
// t_, most server tests build contracts through crearContrato, and width, locked-editor and
// lost-answer tests open their own shops. QtTest runs the slots in declaration order, so the KPI
// counts in listaYDetalle depend on the tests above it creating no contracts for t_.n.
class TstContratos : public SuitePantallas {
    Q_OBJECT

private:
    // A business without an open register, a product and a customer.
    struct {
        // The shared business; crearContrato's short overload posts with its idNegocio and access
        // token.
        NegocioPrueba n;
        // Seeded product id; it stays 0 if seeding fails, which initTestCase's final check
        // catches.
        qint64 producto = 0;
        qint64 cliente = 0;
    } t_;
    // The shop of the width checks and its draft contract, made by the first.
    std::optional<TiendaPrueba> tiendaAnchos_;
    // Created once, on the first editorAncho row, together with tiendaAnchos_, and edited again on
    // every later row.
    QJsonObject contratoAnchos_;

    // Short form for the shared business, product and customer in t_.
    QJsonObject crearContrato(const QDate &inicio, const QString &estado = {}) { return crearContrato(t_.n, t_.producto, t_.cliente, inicio, estado); }
    // Posts a monthly cash contract paid in cash, with cut-off day 1 and one line of one unit at
    // 238000, and returns the answer's "contrato" member. A missing member gives an empty object.
    QJsonObject crearContrato(const NegocioPrueba &n, qint64 producto, qint64 cliente, const QDate &inicio, const QString &estado = {})
    {
        const QJsonObject b{{QStringLiteral("id_negocio"), n.idNegocio},
                            {QStringLiteral("id_cliente"), cliente},
                            {QStringLiteral("periodicidad"), QStringLiteral("mensual")},
                            {QStringLiteral("dia_corte"), 1},
                            {QStringLiteral("fecha_inicio"), inicio.toString(Qt::ISODate)},
                            {QStringLiteral("tipo_venta"), QStringLiteral("Contado")},
                            {QStringLiteral("metodo_pago"), QStringLiteral("Efectivo")},
                            {QStringLiteral("productos"), QJsonArray{lineaProducto(producto, 1, 238000)}}};
        // Each creation sends a fresh key from claveNueva. listaYDetalle counts two contracts
        // after two calls.
        QJsonObject c = http_->post(QStringLiteral("/api/contratos"), b, n.access, claveNueva()).json.value(QStringLiteral("contrato")).toObject();
        // With a state given, the contract is moved through the state endpoint, and the object
        // returned is the one from that second answer. With no state it stays as created, which
        // the tests treat as a draft.
        if (!estado.isEmpty())
            c = http_->post(QStringLiteral("/api/contratos/%1/estado").arg(c.value(QStringLiteral("id_contrato")).toInteger()),
                            {{QStringLiteral("estado"), estado}}, n.access)
                    .json.value(QStringLiteral("contrato")).toObject();
        return c;
    }

private slots:
    // Seeds what the t_ tests share: a business, a product priced 238000 with 50 in stock, and a
    // customer. If starting fails, the message in fallo_ explains why.
    void initTestCase()
    {
        QVERIFY2(iniciar(QStringLiteral("contratos")), qPrintable(fallo_));
        t_.n = registrarNegocio(*http_, QStringLiteral("contratos"));
        QJsonObject p = cuerpoProducto(QStringLiteral("Taladro percutor"), 238000);
        p.insert(QStringLiteral("stock_inicial"), 50);
        t_.producto = sembrarProducto(*http_, t_.n, p);
        t_.cliente = sembrarCliente(*http_, t_.n, QStringLiteral("900600700"));
        // Both ids must be positive, or every test that uses t_ would post with id 0.
        QVERIFY(t_.producto > 0 && t_.cliente > 0);
    }
    // Pairs with iniciar in initTestCase.
    void cleanupTestCase() { terminar(); }

    // Rows for both label maps: estadoContrato names an empty state "Borrador" and
    // estadoGeneracion names it "Pendiente"; a known state gets its label, and an unknown one
    // ("raro") comes back unchanged.
    void badges_data()
    {
        QTest::addColumn<QString>("estado");
        QTest::addColumn<bool>("generacion");
        QTest::addColumn<QString>("texto");
        QTest::newRow("sin estado es borrador") << "" << false << "Borrador";
        QTest::newRow("activo") << "activo" << false << "Activo";
        QTest::newRow("otro valor") << "raro" << false << "raro";
        QTest::newRow("sin estado es pendiente") << "" << true << "Pendiente";
        QTest::newRow("descartada") << "descartada" << true << "Descartada";
    }
    void badges()
    {
        QFETCH(QString, estado);
        QFETCH(bool, generacion);
        QFETCH(QString, texto);
        // The generacion flag picks which map is checked, so one table covers both.
        QCOMPARE((generacion ? estadoGeneracion(estado) : estadoContrato(estado)).texto, texto);
    }

    // The title switches singular and plural. The detail lists at most three contracts joined by "
    // —  " and adds "y N más" for the rest: five contracts show C1 to C3 and "y 2 más".
    void renovacion_data()
    {
        QTest::addColumn<int>("cantidad");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("detalle");
        QTest::newRow("uno") << 1 << "1 contrato vence en los próximos 30 días" << "C1 · A";
        QTest::newRow("tres") << 3 << "3 contratos vencen en los próximos 30 días" << "C1 · A  —  C2 · B  —  C3 · C";
        QTest::newRow("cinco") << 5 << "5 contratos vencen en los próximos 30 días" << "C1 · A  —  C2 · B  —  C3 · C  y 2 más";
    }
    void renovacion()
    {
        QFETCH(int, cantidad);
        QFETCH(QString, titulo);
        QFETCH(QString, detalle);
        QList<QJsonObject> l;
        for (int k = 0; k < cantidad; ++k)
            l << contrato(QStringLiteral("C%1").arg(k + 1), QString(QChar('A' + k)));
        QCOMPARE(textoRenovacion(cantidad), titulo);
        QCOMPARE(detalleRenovacion(l), detalle);
    }

    // The overdue flag, checked case by case: a suspended contract due on ahora's day is flagged;
    // an active one with an earlier date, a suspended one with an unparseable date, and a
    // suspended one due the next day are not.
    void atraso()
    {
        // A fixed clock, so the results never depend on the day the test runs.
        const QDateTime ahora(QDate(2026, 12, 14), QTime(9, 0));
        const auto c = [](const QString &estado, const QString &proxima) {
            return QJsonObject{{QStringLiteral("estado"), estado}, {QStringLiteral("proxima_generacion"), proxima}};
        };
        QVERIFY(atrasoSospechoso(c(QStringLiteral("suspendido"), QStringLiteral("2026-12-14")), ahora));
        QVERIFY(!atrasoSospechoso(c(QStringLiteral("activo"), QStringLiteral("2026-12-01")), ahora));
        QVERIFY(!atrasoSospechoso(c(QStringLiteral("suspendido"), QStringLiteral("no es fecha")), ahora));
        QVERIFY(!atrasoSospechoso(c(QStringLiteral("suspendido"), QStringLiteral("2026-12-15")), ahora));
        // The list's cell: the overdue date carries the warning mark and says why on hover.
        const AppCelda atrasada = celdaProximaGeneracion(c(QStringLiteral("suspendido"), QStringLiteral("2026-12-14")), ahora);
        // The cell shows the date as day/month/year with two-digit day and month.
        QCOMPARE(atrasada.texto, QStringLiteral("14/12/2026"));
        QCOMPARE(atrasada.icono, QStringLiteral("warning"));
        // The colour is compared by address, so the cell must point at the palette's own danger
        // entry, not at a copy.
        QCOMPARE(atrasada.color, &OrvaneColors::danger);
        QCOMPARE(atrasada.ayuda, QStringLiteral("Próxima generación vencida: revisa si la fecha de inicio quedó mal digitada."));
        // An ordinary date keeps the same text format but has no mark and no hover text.
        const AppCelda alDia = celdaProximaGeneracion(c(QStringLiteral("activo"), QStringLiteral("2026-12-01")), ahora);
        QCOMPARE(alDia.texto, QStringLiteral("01/12/2026"));
        QVERIFY(alDia.icono.isEmpty());
        QVERIFY(alDia.ayuda.isEmpty());
    }

    // The list parser accepts a bare array or an object with "items". Null items give an empty
    // list that is not an error. A 500 is a server error that keeps its status but is not a
    // network error. A default RespuestaApi counts as a network error.
    void listas()
    {
        QCOMPARE(ListaContratos::desde(respuesta(200, "[{\"id_contrato\":1}]")).items.size(), 1);
        QCOMPARE(ListaContratos::desde(respuesta(200, "{\"items\":[{\"id_contrato\":1},{\"id_contrato\":2}]}")).items.size(), 2);
        const ListaContratos nulo = ListaContratos::desde(respuesta(200, "{\"items\":null}"));
        QVERIFY(nulo.items.isEmpty() && !nulo.error);
        const ListaContratos fallo = ListaContratos::desde(respuesta(500, "{}"));
        QVERIFY(fallo.error && !fallo.errorRed);
        QCOMPARE(fallo.status, 500);
        QVERIFY(ListaContratos::desde(RespuestaApi{}).errorRed);
    }

    // The tabs read whole at every size and text scale, and the screen fits the window's height
    // (a 1200 × 800 window does not have to grow for it).
    void pantallaEntera_data() { tablaVariantes(); }
    // For each size and scale variant, which EnVariante applies for the test's scope, the tabs
    // must get at least their preferred width and end inside the screen.
    void pantallaEntera()
    {
        QFETCH(Variante, variante);
        EnVariante en(variante);
        PantallaPrueba<ContratosScreen> s(t_.n);
        s.ventana->resize(areaDePantalla(variante.ventana));
        QVERIFY(s.cargada());
        captura(s.ventana.get(), capturaDeFila(QStringLiteral("contratos_pantalla")));
        auto *pestanas = s.p->findChild<AppSegmented *>(QStringLiteral("pestanasContratos"));
        QVERIFY(pestanas);
        // On failure the message shows the actual width against the hint.
        QVERIFY2(pestanas->width() >= pestanas->sizeHint().width(), qPrintable(QStringLiteral("%1 < %2").arg(pestanas->width()).arg(pestanas->sizeHint().width())));
        // mapTo turns the tabs' right edge into screen coordinates, so any offset from the parent
        // layouts counts.
        QVERIFY(pestanas->mapTo(s.p, QPoint(pestanas->width(), 0)).x() <= s.p->width());
        QVERIFY2(s.p->minimumSizeHint().height() <= variante.ventana.height(), qPrintable(QString::number(s.p->minimumSizeHint().height())));
        // The window keeps the variant's height after loading, so the layout did not grow it.
        QCOMPARE(s.ventana->height(), variante.ventana.height());
    }

    // The contract editor shares the width with the catalogue as the window allows: its form is
    // never narrower than its minimum nor wider than its maximum (reached on a large screen), the
    // catalogue keeps room for its search hint, the dates read whole, and nothing of the editor is
    // cut or lies over something else at any size and text scale.
    void editorAncho_data() { tablaVariantes(); }
    // The first row opens the shop and a contract starting 30 days ahead. Later rows reuse them,
    // so the editor always opens on the same data.
    void editorAncho()
    {
        QFETCH(Variante, variante);
        if (!tiendaAnchos_) {
            tiendaAnchos_ = TiendaPrueba::abrir(*srv_, *http_, QStringLiteral("ctrancho"));
            contratoAnchos_ = crearContrato(tiendaAnchos_->n, tiendaAnchos_->producto, tiendaAnchos_->cliente, srv_->hoyNegocio().addDays(30));
        }
        EnVariante en(variante);
        PantallaPrueba<ContratosScreen> s(tiendaAnchos_->n);
        s.ventana->resize(areaDePantalla(variante.ventana));
        QVERIFY(s.cargada());
        s.p->contratos()->editar(contratoAnchos_);
        ContratoFormScreen *ed = nullptr;
        // Measuring waits until the editor has finished loading and its catalogue shows the list;
        // before that the widths are not final.
        QTRY_VERIFY((ed = s.p->findChild<ContratoFormScreen *>()) && !ed->cargando());
        QTRY_COMPARE(ed->panelCatalogo()->estado(), QStringLiteral("lista"));
        captura(s.ventana.get(), capturaDeFila(QStringLiteral("contrato_editor")));
        QWidget *formulario = ed->findChild<QWidget *>(QStringLiteral("formularioContrato"));
        QVERIFY(formulario);
        QVERIFY2(formulario->width() >= ContratoFormScreen::kAnchoFormularioMinimo && formulario->width() <= ContratoFormScreen::kAnchoFormulario,
                 qPrintable(QString::number(formulario->width())));
        // Only windows 1920 wide or more must give the form its full maximum width.
        if (variante.ventana.width() >= 1920)
            QCOMPARE(formulario->width(), ContratoFormScreen::kAnchoFormulario);
        // A visible part equal to the full size means no ancestor clips the form.
        QCOMPARE(parteVisible(formulario, ed).size(), formulario->size());
        QLineEdit *busqueda = ed->panelCatalogo()->buscador()->lineEdit();
        // The hint is measured with the search box's own font, so the text scale of the variant
        // counts.
        const int hint = busqueda->fontMetrics().horizontalAdvance(QStringLiteral("Buscar producto o servicio"));
        QVERIFY2(busqueda->width() >= hint, qPrintable(QStringLiteral("%1 < %2").arg(busqueda->width()).arg(hint)));
        for (const char *nombre : {"fechaInicio", "fechaFin"}) {
            QLineEdit *fecha = hijo<AppDateField>(ed, QLatin1String(nombre))->lineEdit();
            const QMargins m = fecha->textMargins();
            // The usable width is the contents rectangle minus the text margins, less 4 pixels of
            // slack. The date text must fit in that.
            const int libre = fecha->contentsRect().width() - m.left() - m.right() - 4;
            const int texto = fecha->fontMetrics().horizontalAdvance(fecha->text());
            QVERIFY2(texto <= libre, qPrintable(QStringLiteral("%1: %2 > %3").arg(QLatin1String(nombre)).arg(texto).arg(libre)));
        }
        // An empty result means primerRecorte found no cut child inside the form.
        QCOMPARE(primerRecorte(formulario), QString());
        QCOMPARE(parteVisible(ed->botonGuardar(), ed).size(), ed->botonGuardar()->size());
        // The editor has the screen's height: the screen's header and tabs give way to it, and its
        // fields scroll in a view of half the window's height or more (it was a third under them).
        QCOMPARE(ed->mapTo(s.p, QPoint(0, 0)), QPoint(0, 0));
        QCOMPARE(ed->height(), s.p->height());
        // Only a direct child of the form is accepted, so a scroll area nested deeper is never
        // measured instead.
        QScrollArea *campos = formulario->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(campos);
        // Half is integer division: an 800-high window needs a viewport of at least 400.
        QVERIFY2(campos->viewport()->height() >= s.ventana->height() / 2,
                 qPrintable(QStringLiteral("%1 of %2").arg(campos->viewport()->height()).arg(s.ventana->height())));
    }

    // The screen's header and tabs hide while the editor shows and come back with the list when it
    // closes; a tab cannot drop the editor meanwhile.
    void editorEnLugarDeLaCabecera()
    {
        // The shared business with its default list; no contract is created here.
        PantallaPrueba<ContratosScreen> s(t_.n);
        QVERIFY(s.cargada());
        auto *pestanas = s.p->findChild<AppSegmented *>(QStringLiteral("pestanasContratos"));
        QVERIFY(pestanas && pestanas->isVisible());
        // The search is limited to direct children, so the header found is the screen's own and
        // not the editor's header.
        auto *cabecera = s.p->findChild<AppPageHeader *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(cabecera && cabecera->isVisible());
        s.p->contratos()->nuevo();
        ContratoFormScreen *ed = nullptr;
        QTRY_VERIFY((ed = s.p->findChild<ContratoFormScreen *>()) && !ed->cargando());
        QVERIFY(!pestanas->isVisible());
        QVERIFY(!cabecera->isVisible());
        // The editor shows its own header while the screen's header and tabs are hidden.
        QVERIFY(visible<AppPageHeader>(ed));
        pulsar(visible<QWidget>(ed, QStringLiteral("volver")));   // untouched: closes at once
        QTRY_VERIFY(!s.p->findChild<ContratoFormScreen *>());
        QVERIFY(pestanas->isVisible());
        QVERIFY(cabecera->isVisible());
        // Closing restores the list page itself, not only the header and tabs.
        QVERIFY(s.p->contratos()->pagina()->isVisible());
    }

    // Both contracts start 60 days ahead; one stays a draft and the other is activated when
    // created.
    void listaYDetalle()
    {
        const QJsonObject borrador = crearContrato(srv_->hoyNegocio().addDays(60));
        crearContrato(srv_->hoyNegocio().addDays(60), QStringLiteral("activo"));
        auto ambito = std::make_unique<AmbitoRaiz>();
        iniciarSesion(*ambito, t_.n);
        VentanaPrueba v;
        auto *s = new ContratosScreen(*ambito);
        // The spy exists before the push. Checking the count first covers a load that finished
        // during the push, and the wait covers a later one.
        QSignalSpy cargas(s, &ContratosScreen::cargado);
        v.navegador->push(s);
        QVERIFY(cargas.count() > 0 || cargas.wait(10000));
        TabContratos *tab = s->contratos();
        QVERIFY(tab);
        const auto kpi = [tab](const QString &n) { return tab->findChild<AppKpiCard *>(n)->value(); };
        // Totals are read from the KPI cards' displayed values as text.
        QCOMPARE(kpi(QStringLiteral("kpiTotal")), QStringLiteral("2"));
        QCOMPARE(kpi(QStringLiteral("kpiActivos")), QStringLiteral("1"));
        captura(&v.ventana, QStringLiteral("contratos_lista.png"));
        // The search runs on the server, from the list's search bar.
        QSignalSpy busqueda(tab, &TabContratos::cargado);
        // The draft's code is sent lowercased and padded with spaces. The test expects exactly one
        // row back, so the server's search must trim the term and ignore case.
        emit tab->pagina()->busqueda(QStringLiteral("  ") + borrador.value(QStringLiteral("codigo_comercial")).toString().toLower() + QStringLiteral(" "));
        QVERIFY(busqueda.wait(10000));
        QCOMPARE(tab->filas().size(), 1);
        // The total KPI stays at 2 while the search shows one row, so the KPIs do not follow the
        // search.
        QCOMPARE(kpi(QStringLiteral("kpiTotal")), QStringLiteral("2"));
        // An empty search brings both contracts back.
        emit tab->pagina()->busqueda(QString());
        QVERIFY(busqueda.wait(10000));
        QCOMPARE(tab->filas().size(), 2);
        // A draft offers edit, delete and activate; activating needs no confirmation.
        tab->verDetalle(borrador);
        QTRY_VERIFY(AppModal::superior(&v.ventana));
        AppModal *m = AppModal::superior(&v.ventana);
        QVERIFY(qobject_cast<ContratoDetalleView *>(m->cuerpo()));
        for (const char *n : {"accionEditar", "accionEliminar", "accionActivar"})
            QVERIFY2(hijo<AppButton>(m, QLatin1String(n)), n);
        // A draft offers no suspend action.
        QVERIFY(!hijo<AppButton>(m, QStringLiteral("accionSuspender")));
        captura(&v.ventana, QStringLiteral("contrato_detalle.png"));
        QSignalSpy recarga(tab, &TabContratos::cargado);
        // A single press activates: a success toast follows, the tab reloads, and the active count
        // rises to 2.
        pulsar(hijo<AppButton>(m, QStringLiteral("accionActivar")));
        QTRY_VERIFY(hayToast(QStringLiteral("Contrato marcado como activo"), OrvaneToast::Variante::success));
        QTRY_VERIFY(recarga.count() > 0);
        QCOMPARE(kpi(QStringLiteral("kpiActivos")), QStringLiteral("2"));

        // Editing an active contract asks first, then rebuilds its lines; only the end date and
        // notes travel.
        QJsonObject activo;
        // The former draft is found again by id in the reloaded rows, because the local borrador
        // object still carries its old state.
        for (const QJsonObject &f : tab->filas())
            if (f.value(QStringLiteral("id_contrato")) == borrador.value(QStringLiteral("id_contrato")))
                activo = f;
        QCOMPARE(activo.value(QStringLiteral("estado")).toString(), QStringLiteral("activo"));
        tab->editar(activo);
        QTRY_VERIFY(modalAbierto(&v.ventana, QStringLiteral("Editar contrato activo")));
        pulsar(hijo<AppButton>(AppModal::superior(&v.ventana), QStringLiteral("aceptarPregunta")));
        ContratoFormScreen *ed = nullptr;
        QTRY_VERIFY((ed = tab->findChild<ContratoFormScreen *>()) && !ed->cargando());
        // An active contract opens in the mode where only its validity can change. Its one line is
        // rebuilt from the server by name, and the total shows 1 × 238000 in the local format.
        QVERIFY(ed->soloVigencia());
        QCOMPARE(ed->lineas().size(), 1);
        QCOMPARE(ed->lineas().first().nombre(), QStringLiteral("Taladro percutor"));
        QCOMPARE(ed->textoTotal(), QStringLiteral("$ 238.000"));
        // QJsonObject keeps its keys sorted, so the expected list is alphabetical: exactly the end
        // date and the notes, nothing else.
        QCOMPARE(ed->cuerpo().keys(), (QStringList{QStringLiteral("fecha_fin"), QStringLiteral("notas")}));
        captura(&v.ventana, QStringLiteral("contrato_editor.png"));
        ed->findChild<AppTextField *>(QStringLiteral("notasContrato"))->setText(QStringLiteral("Renovado por un año"));
        QSignalSpy guardado(tab, &TabContratos::cargado);
        ed->guardar();
        QTRY_VERIFY(guardado.count() > 0);
        // The notes are read back from the server to confirm the save reached it.
        QCOMPARE(http_->get(QStringLiteral("/api/contratos/%1").arg(borrador.value(QStringLiteral("id_contrato")).toInteger()), t_.n.access)
                     .json.value(QStringLiteral("notas")).toString(),
                 QStringLiteral("Renovado por un año"));
        // Any modal still open is closed, so none stays over the window after this test.
        while (AppModal *abierto = AppModal::superior(&v.ventana))
            abierto->cerrarCon({});
    }

    // A draft turned to credit: 0 days (which the server refuses) is said under the field and on
    // "Guardar", and nothing is sent; 60 days are saved.
    void diasDeCreditoDelBorrador()
    {
        // The draft starts 45 days ahead, which keeps it separate from the contracts listaYDetalle
        // created.
        const QJsonObject borrador = crearContrato(srv_->hoyNegocio().addDays(45));
        const qint64 id = borrador.value(QStringLiteral("id_contrato")).toInteger();
        PantallaPrueba<ContratosScreen> s(t_.n);
        QVERIFY(s.cargada());
        s.p->contratos()->editar(borrador);
        ContratoFormScreen *ed = nullptr;
        QTRY_VERIFY((ed = s.p->findChild<ContratoFormScreen *>()) && !ed->cargando());
        auto *tipo = hijo<AppSegmented>(ed, QStringLiteral("tipoVenta"));
        QVERIFY(tipo);
        // A click on the centre of the second segment picks credit, as the saved "Crédito"
        // confirms.
        QTest::mouseClick(tipo, Qt::LeftButton, {}, tipo->rectSegmento(1).center().toPoint());
        auto *dias = hijo<AppTextField>(ed, QStringLiteral("diasCredito"));
        // The days field shows up after the switch, so the test waits for it.
        QTRY_VERIFY(dias && dias->isVisible());
        escribir(dias, QStringLiteral("0"));
        const QString aviso = QStringLiteral("Los días de crédito deben estar entre 1 y 3650.");
        QCOMPARE(dias->error(), aviso);
        // Created after the editor has loaded, so its counts cover the saves below.
        RegistroPeticiones red;
        ed->guardar();
        QTRY_VERIFY(hayToast(aviso, OrvaneToast::Variante::warning));
        // The refused value must not send any PUT for this contract.
        QCOMPARE(red.contar(QStringLiteral("PUT /api/contratos/%1").arg(id)), 0);
        escribir(dias, QStringLiteral("60"));
        QCOMPARE(dias->error(), QString());
        ed->guardar();
        // A valid value sends exactly one PUT, and the editor then closes.
        QTRY_COMPARE(red.contar(QStringLiteral("PUT /api/contratos/%1").arg(id)), 1);
        QTRY_VERIFY(!s.p->findChild<ContratoFormScreen *>());
        const QJsonObject guardado = http_->get(QStringLiteral("/api/contratos/%1").arg(id), t_.n.access).json;
        QCOMPARE(guardado.value(QStringLiteral("tipo_venta")).toString(), QStringLiteral("Crédito"));
        QCOMPARE(guardado.value(QStringLiteral("dias_credito")).toInteger(), 60);
    }

    // A locked editor still shows the contract's periodicity, cut-off day and payment method (a
    // disabled drop-down would show its hint instead), and says what invoicing will do.
    void editorBloqueadoMuestraSusValores_data()
    {
        QTest::addColumn<QStringList>("estados");
        QTest::newRow("activo: solo vigencia") << QStringList{QStringLiteral("activo")};
        QTest::newRow("terminado: solo lectura") << QStringList{QStringLiteral("activo"), QStringLiteral("terminado")};
    }
    // Each row opens its own shop and builds a quarterly contract with cut-off day 15, paid by
    // transfer and invoiced electronically. It then moves it through the listed states, each of
    // which must answer 200.
    void editorBloqueadoMuestraSusValores()
    {
        QFETCH(QStringList, estados);
        // The counter gives each row a different shop name (ctrbloq1, ctrbloq2), so the rows never
        // share data.
        static int serie = 0;
        const TiendaPrueba t = TiendaPrueba::abrir(*srv_, *http_, QStringLiteral("ctrbloq%1").arg(++serie));
        const QJsonObject b{{QStringLiteral("id_negocio"), t.n.idNegocio},
                            {QStringLiteral("id_cliente"), t.cliente},
                            {QStringLiteral("periodicidad"), QStringLiteral("trimestral")},
                            {QStringLiteral("dia_corte"), 15},
                            {QStringLiteral("fecha_inicio"), srv_->hoyNegocio().addDays(20).toString(Qt::ISODate)},
                            {QStringLiteral("tipo_venta"), QStringLiteral("Contado")},
                            {QStringLiteral("metodo_pago"), QStringLiteral("Transferencia")},
                            {QStringLiteral("facturar_electronicamente"), true},
                            {QStringLiteral("productos"), QJsonArray{lineaProducto(t.producto, 1, 238000)}}};
        const RespuestaHttp creado = http_->post(QStringLiteral("/api/contratos"), b, t.n.access, claveNueva());
        QCOMPARE(creado.status, 201);
        const qint64 id = creado.json.value(QStringLiteral("contrato")).toObject().value(QStringLiteral("id_contrato")).toInteger();
        for (const QString &e : estados)
            QCOMPARE(http_->post(QStringLiteral("/api/contratos/%1/estado").arg(id), {{QStringLiteral("estado"), e}}, t.n.access).status, 200);
        // The editor receives the record as the server stores it after the state changes, not the
        // creation answer.
        const QJsonObject registro = http_->get(QStringLiteral("/api/contratos/%1").arg(id), t.n.access).json;

        auto ambito = std::make_unique<AmbitoRaiz>();
        iniciarSesion(*ambito, t.n);
        VentanaPrueba v;
        // Opened directly, outside the contracts screen, with a callback that ignores its result.
        auto *ed = new ContratoFormScreen(*ambito, registro, [](bool) {});
        v.navegador->push(ed);
        QTRY_VERIFY(!ed->cargando());
        const QList<std::pair<QString, QString>> esperados = {{QStringLiteral("periodicidad"), QStringLiteral("Trimestral")},
                                                             {QStringLiteral("diaCorte"), QStringLiteral("15")},
                                                             {QStringLiteral("metodoPago"), QStringLiteral("Transferencia")}};
        // Each drop-down must be disabled and still show the stored value, for example
        // "trimestral" shown as "Trimestral".
        for (const auto &[campo, texto] : esperados) {
            auto *d = ed->findChild<AppDropdownField *>(campo);
            QVERIFY2(d, qPrintable(campo));
            QVERIFY2(!d->activo(), qPrintable(campo));
            QCOMPARE(d->textoMostrado(), texto);
        }
        auto *nota = ed->findChild<QLabel *>(QStringLiteral("notaFacturacion"));
        QVERIFY(nota && nota->isVisible());
        // The note follows the record's electronic invoicing, which was sent as true.
        QCOMPARE(nota->text(), QStringLiteral("Cada período aprobado se emitirá a la DIAN."));
    }

    // With invoicing available, the switch of a new contract says what approving a period does.
    void notaDeFacturacion()
    {
        // A fresh shop, used through a new-contract editor (std::nullopt means no existing
        // record).
        const TiendaPrueba t = TiendaPrueba::abrir(*srv_, *http_, QStringLiteral("ctrnota"));
        auto ambito = std::make_unique<AmbitoRaiz>();
        iniciarSesion(*ambito, t.n);
        VentanaPrueba v;
        auto *ed = new ContratoFormScreen(*ambito, std::nullopt, [](bool) {});
        v.navegador->push(ed);
        QTRY_VERIFY(!ed->cargando());
        auto *nota = ed->findChild<QLabel *>(QStringLiteral("notaFacturacion"));
        auto *fe = ed->findChild<AppSwitch *>(QStringLiteral("facturarElectronicamente"));
        QVERIFY(nota && fe);
        // Both are waited for, because they show up only once the editor has loaded.
        QTRY_VERIFY(fe->isVisible() && nota->isVisible());
        QCOMPARE(nota->text(), QStringLiteral("Cada período aprobado se emitirá a la DIAN."));
        // The switch starts on; one press turns it off, and the note changes to the text for
        // periods without an electronic invoice.
        pulsar(fe);
        QVERIFY(!fe->value());
        QCOMPARE(nota->text(), QStringLiteral("Los períodos se registran sin factura electrónica."));
    }

    // The inbox on t_.n, which has no open register until abrirCaja below.
    void bandeja()
    {
        const QDate hoy = srv_->hoyNegocio();
        // The start is the first day of the previous month, so the contract already has at least
        // one pending period.
        const QJsonObject c = crearContrato(QDate(hoy.addMonths(-1).year(), hoy.addMonths(-1).month(), 1), QStringLiteral("activo"));
        auto ambito = std::make_unique<AmbitoRaiz>();
        iniciarSesion(*ambito, t_.n);
        VentanaPrueba v;
        auto *s = new ContratosScreen(*ambito);
        v.navegador->push(s);
        QSignalSpy cargas(s, &ContratosScreen::cargado);
        // Tab 1 is the inbox; its load signal is awaited before the generations are read.
        s->elegirPestana(1);
        QVERIFY(cargas.count() > 0 || cargas.wait(10000));
        TabPendientes *tab = s->pendientes();
        QVERIFY(tab);
        QList<QJsonObject> propias;
        // Only this contract's generations are kept, because t_.n may hold other contracts.
        for (const QJsonObject &g : tab->generaciones())
            if (g.value(QStringLiteral("id_contrato")) == c.value(QStringLiteral("id_contrato")))
                propias << g;
        QVERIFY(propias.size() >= 1);
        captura(&v.ventana, QStringLiteral("contratos_bandeja.png"));
        // Without an open register: the "Caja cerrada" question; "Ahora no" leaves it pending.
        tab->ejecutarAprobacion(propias.first(), {{QStringLiteral("concepto_retencion"), QJsonValue::Null}});
        QTRY_VERIFY(modalAbierto(&v.ventana, QStringLiteral("Caja cerrada")));
        // "cancelarPregunta" is the "Ahora no" answer; the modal must close and the period stays
        // pending.
        pulsar(hijo<AppButton>(AppModal::superior(&v.ventana), QStringLiteral("cancelarPregunta")));
        QTRY_VERIFY(!AppModal::superior(&v.ventana));
        QVERIFY(abrirCaja(*http_, t_.n, 0) > 0);
        QSignalSpy recarga(tab, &TabPendientes::cargado);
        // The same approval again, now with a register open, goes through and reloads the tab.
        tab->ejecutarAprobacion(propias.first(), {{QStringLiteral("concepto_retencion"), QJsonValue::Null}});
        QTRY_VERIFY(recarga.count() > 0);
        bool aprobada = false;
        // Only the prefix is checked, because the sale's number varies.
        for (const QString &txt : toasts())
            aprobada = aprobada || txt.startsWith(QStringLiteral("Generación aprobada · Venta VEN-"));
        QVERIFY(aprobada);
        // Discard: the button waits for a reason that is not blank.
        if (propias.size() > 1) {
            tab->descartar(propias.at(1));
            QTRY_VERIFY(modalAbierto(&v.ventana, QStringLiteral("Descartar generación")));
            AppModal *m = AppModal::superior(&v.ventana);
            AppButton *confirmar = hijo<AppButton>(m, QStringLiteral("confirmarDescartar"));
            QVERIFY(!confirmar->isEnabled());
            escribir(hijo<AppTextField>(m, QStringLiteral("motivoDescarte")), QStringLiteral("   "));
            QVERIFY(!confirmar->isEnabled());
            // A reason with spaces around it still enables the button; only a blank one keeps it
            // off.
            escribir(hijo<AppTextField>(m, QStringLiteral("motivoDescarte")), QStringLiteral(" Cortesía "));
            QVERIFY(confirmar->isEnabled());
            pulsar(confirmar);
            QTRY_VERIFY(hayToast(QStringLiteral("Generación descartada"), OrvaneToast::Variante::success));
        }
        while (AppModal *abierto = AppModal::superior(&v.ventana))
            abierto->cerrarCon({});
    }

    // The answer of a new contract, and of a period's approval, is lost on the way: the editor
    // (or the inbox) stays with the connection error; the same press again carries the same key,
    // and the server holds one contract, and one sale of the period.
    void respuestaPerdida_data()
    {
        QTest::addColumn<bool>("aprobar");
        QTest::newRow("nuevo contrato") << false;
        QTest::newRow("aprobar un período") << true;
    }
    // Each row opens its own shop, so the row counts below only see that shop's rows.
    void respuestaPerdida()
    {
        QFETCH(bool, aprobar);
        TiendaPrueba t = TiendaPrueba::abrir(*srv_, *http_, aprobar ? QStringLiteral("ctrpierdeap") : QStringLiteral("ctrpierde"));
        // Counts the rows for this business in a table, straight from the server's database,
        // bypassing the API.
        const auto cuantas = [&](const char *tabla) {
            return srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id_negocio = %2").arg(QLatin1String(tabla)).arg(t.n.idNegocio)).toInt();
        };
        if (!aprobar) {
            // Applies to new-contract posts for this row's scope. envios counts posts that reached
            // the server, and mismaClave compares their keys.
            RespuestaPerdida perdida(srv_->url(), "/api/contratos");
            PantallaPrueba<ContratosScreen> s(t.n);
            QVERIFY(s.cargada());
            s.p->contratos()->nuevo();
            ContratoFormScreen *ed = nullptr;
            QTRY_VERIFY((ed = s.p->findChild<ContratoFormScreen *>()) && !ed->cargando());
            QTRY_COMPARE(ed->panelCatalogo()->estado(), QStringLiteral("lista"));
            QLineEdit *busqueda = ed->panelCatalogo()->buscador()->lineEdit();
            // Typing the barcode and pressing Return opens the line dialog; confirming it adds one
            // line.
            busqueda->setText(t.barras);
            QTest::keyClick(busqueda, Qt::Key_Return);
            QTRY_VERIFY(s.dialogo<LineaDocumentoModal>());
            pulsar(s.dialogo<LineaDocumentoModal>()->botonConfirmar());
            QTRY_COMPARE(ed->lineas().size(), 1);
            // Customer, cut-off day and start date are set through the editor's setters, not
            // through its pickers.
            ed->setCliente({{QStringLiteral("id_cliente"), t.cliente}, {QStringLiteral("nombre"), QStringLiteral("Cliente 900500600")},
                            {QStringLiteral("identificacion"), QStringLiteral("900500600")}});
            ed->setDiaCorte(1);
            ed->setFechaInicio(srv_->hoyNegocio().addDays(30));
            pulsar(ed->botonGuardar());
            QTRY_VERIFY2(hayErrorDeConexion(), qPrintable(toasts().join(QLatin1Char('|'))));
            // The server got the post and created the contract, yet the editor stays open with the
            // connection error.
            QCOMPARE(perdida.envios(), 1);
            QCOMPARE(s.p->findChild<ContratoFormScreen *>(), ed);
            QCOMPARE(cuantas("contratos"), 1);
            // A second press closes the editor once answered; the same key leaves one contract in
            // the database.
            pulsar(ed->botonGuardar());
            QTRY_VERIFY(!s.p->findChild<ContratoFormScreen *>());
            QVERIFY2(perdida.mismaClave(), qPrintable(perdida.detalle()));
            QCOMPARE(cuantas("contratos"), 1);
            // Returning here keeps this row away from the approval part below.
            return;
        }
        const QDate hoy = srv_->hoyNegocio();
        // An active contract from the first day of the previous month, as in bandeja, so a period
        // is pending.
        const QJsonObject c = crearContrato(t.n, t.producto, t.cliente, QDate(hoy.addMonths(-1).year(), hoy.addMonths(-1).month(), 1),
                                            QStringLiteral("activo"));
        PantallaPrueba<ContratosScreen> s(t.n);
        QVERIFY(s.cargada());
        QSignalSpy cargas(s.p, &ContratosScreen::cargado);
        s.p->elegirPestana(1);
        QVERIFY(cargas.count() > 0 || cargas.wait(10000));
        TabPendientes *tab = s.p->pendientes();
        QJsonObject g;
        for (const QJsonObject &x : tab->generaciones())
            if (x.value(QStringLiteral("id_contrato")) == c.value(QStringLiteral("id_contrato")))
                g = x;
        QVERIFY(!g.isEmpty());
        // The approval path of that one generation, in Latin-1 bytes, so only its answer is lost.
        const QByteArray ruta = QStringLiteral("/api/contratos/generaciones/%1/aprobar").arg(g.value(QStringLiteral("id_generacion")).toInteger()).toLatin1();
        RespuestaPerdida perdida(srv_->url(), ruta);
        const QJsonObject cuerpo{{QStringLiteral("concepto_retencion"), QJsonValue::Null}};
        // esperar holds until the approval started by ejecutarAprobacion has finished.
        esperar(tab->ejecutarAprobacion(g, cuerpo));
        QTRY_VERIFY2(hayErrorDeConexion(), qPrintable(toasts().join(QLatin1Char('|'))));
        QCOMPARE(perdida.envios(), 1);
        // The sale already exists even though the answer never arrived.
        QCOMPARE(cuantas("ventas"), 1);
        esperar(tab->ejecutarAprobacion(g, cuerpo));
        QTRY_VERIFY(hayToastQue([](const QString &x) { return x.startsWith(QStringLiteral("Generación aprobada · Venta VEN-")); }));
        QVERIFY2(perdida.mismaClave(), qPrintable(perdida.detalle()));
        // The second, identical approval reuses the key and leaves a single sale.
        QCOMPARE(cuantas("ventas"), 1);
    }
};

// Runs every private slot of TstContratos in declaration order, with initTestCase first and
// cleanupTestCase last.
QTEST_MAIN(TstContratos)
#include "tst_contratos.moc"
