// The inventory adjustments screen, offscreen against the stand-in server running in this
// process: documents listed with their figures, the search after its pause, the branch filter,
// and the detail opened with a click.
#include "apoyo_suite.h"

#include "providers/sede_provider.h"
#include "screens/ajuste_inventario_screen.h"
#include "utils/constantes.h"
#include "utils/moneda.h"
#include "screens/inventario_screen.h"
#include "services/api_client.h"
#include "widgets/dialogos/ajuste_inventario_modal.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"

#include <QJsonArray>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {
// The adjustments screen of a business whose branches are loaded, in a window.
struct Pantalla : PantallaPrueba<AjusteInventarioScreen> {
    // The extra step waits for this business's branches to load before the screen is built. The
    // branch filter and the editor's branch dropdown read their choices from that list.
    explicit Pantalla(const NegocioPrueba &n)
        : PantallaPrueba(n, std::nullopt, [&](AmbitoRaiz &a) { esperar(a.sede().cargar(n.idNegocio)); })
    {
    }
    // These are the documents in the screen's list state, in the order shown: newest first, as the
    // later checks on codes show.
    QList<AjusteDocumento> items() const { return p->estadoLista().filas; }
    QStringList codigos() const
    {
        QStringList c;
        for (const AjusteDocumento &d : items())
            c << d.codigoComercial;
        return c;
    }
    // The index counts into items(). The table row is found by the name "ajuste_" plus that
    // document's id, so it follows the list order, not any cell text.
    FilaTabla documento(int i) const { return fila(QStringLiteral("ajuste_%1").arg(items().at(i).idAjuste)); }
};

// The idempotency keys of the adjustment posts, in order.
QStringList clavesAjuste(const RegistroPeticiones &r)
{
    // Only posts to the batch adjustment path are counted, in the order they were sent, so a
    // refused retry and a success each add one entry.
    return r.claves(QStringLiteral("POST /api/productos/ajuste/lote"));
}

AppButton *boton(QWidget *raiz, const QString &nombre)
{
    return visible<AppButton>(raiz, nombre);
}

// The old text is cleared with key events rather than setText, so the field sees the same edits as
// when a user types. The delta and totals update after each key.
void escribirEn(QLineEdit *e, const QString &texto)
{
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, texto);
}

// This is a request line without a reason, sent straight to the server to set up documents before
// the screen opens.
QJsonObject linea(qint64 id, const QString &tipo, double cantidad)
{
    return {{"id_producto", id}, {"tipo_movimiento", tipo}, {"cantidad", cantidad}};
}
}

class TstAjustesScreen : public SuitePantallas {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("ajustes_screen")), qPrintable(fallo_)); }

    void cleanupTestCase() { terminar(); }

    void listaBusquedaSedeYDetalle()
    {
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("ajscr1"));
        QVERIFY(n.idNegocio > 0);
        const qint64 norte = sembrarSede(*http_, n, QStringLiteral("Norte"));
        const qint64 cafe = sembrarProducto(*http_, n, cuerpoProducto("Café molido", 9000, {{"referencia", "CF-1"}, {"stock_inicial", 5}, {"costo_unitario", 4000}}));
        const qint64 leche = sembrarProducto(*http_, n, cuerpoProducto("Leche entera", 3000, {{"unidad_medida", "Litro"}, {"stock_inicial", 10},
                                                                                             {"costo_unitario", 2000}}));
        // Documents are posted directly, not through the editor, and only the HTTP status is
        // returned. Each is expected to be created with 201.
        const auto lote = [&](const QJsonObject &c) {
            QJsonObject b = c;
            b.insert("id_negocio", n.idNegocio);
            return http_->post(QStringLiteral("/api/productos/ajuste/lote"), b, n.access).status;
        };
        // At a cost of 2000 per litre, the first document removes 1.5 litres, worth -3000.
        QCOMPARE(lote({{"motivo", "Merma"}, {"lineas", QJsonArray{linea(leche, "SALIDA", 1.5)}}}), 201);
        // The second document mixes an entry of 3 coffee at 4000 (12000) with an exit of 2 litres
        // of milk (-4000).
        QCOMPARE(lote({{"motivo", "Conteo anual"}, {"modo", "conteo"}, {"lineas", QJsonArray{linea(cafe, "ENTRADA", 3), linea(leche, "SALIDA", 2)}}}), 201);
        // The third document goes to the Norte branch: 2 coffee at 4000, worth 8000. The others
        // carry no id_sede.
        QCOMPARE(lote({{"motivo", "Surtido"}, {"id_sede", norte}, {"lineas", QJsonArray{linea(cafe, "ENTRADA", 2)}}}), 201);

        Pantalla sc(n);
        QVERIFY(sc.cargada());
        QCOMPARE(sc.codigos(), (QStringList{"AJ-00003", "AJ-00002", "AJ-00001"}));
        QCOMPARE(sc.kpi("kpiDocumentos"), QStringLiteral("3"));
        // The value figure sums all documents at cost: -3000 + 12000 - 4000 + 8000 = 13000.
        QCOMPARE(sc.kpi("kpiValor"), moneda::formatoMoneda(-3000 + 12000 - 4000 + 8000));
        // The net figure is built from the same stats the list holds, through the function that
        // neto() tests on its own.
        QCOMPARE(sc.kpi("kpiNeto"), AjusteInventarioScreen::textoNeto(sc.p->estadoLista().stats));
        // The mixed document paints both quantity cells in the warning colour.
        FilaTabla fila = sc.documento(1);
        QVERIFY(fila);
        // The second row is AJ-00002, the mixed document. Each quantity cell shows its amount with
        // the unit in plural.
        QCOMPARE(fila.texto("entrada"), QStringLiteral("3 Unidades"));
        QCOMPARE(fila.texto("salida"), QStringLiteral("2 Litros"));
        QCOMPARE(fila.celda(QStringLiteral("entrada"))->color, RolColor(&OrvaneColors::warning));
        captura(&*sc.ventana, QStringLiteral("ajustes_lista.png"));

        // Search: one reload after the pause, page 1, the text as typed.
        auto *buscador = sc.p->findChild<AppSearchBar *>("buscarAjustes");
        // "merma" appears only in the first document's reason, so the single match shows the
        // search covers reasons. tras waits for the reload the action causes.
        QVERIFY(sc.tras([&] { QTest::keyClicks(buscador->lineEdit(), QStringLiteral("merma")); }));
        QCOMPARE(sc.codigos(), QStringList{"AJ-00001"});
        // Clearing the box brings all three documents back.
        QVERIFY(sc.tras([&] { buscador->limpiar(); }));
        QCOMPARE(sc.codigos().size(), 3);

        // Branch filter (the administrator may choose): the north branch holds one document.
        auto *filtro = sc.p->findChild<AppFilterDropdown *>("filtroSede");
        QVERIFY(filtro->isVisible());
        // Picking Norte sets the screen's branch filter to that id, and only the document posted
        // there remains.
        QVERIFY(sc.tras([&] { QVERIFY(elegirEnMenu(filtro->abrir(), QStringLiteral("Norte"))); }));
        QCOMPARE(sc.p->idSedeFiltro(), std::optional<qint64>(norte));
        QCOMPARE(sc.codigos(), QStringList{"AJ-00003"});
        // Passing no branch removes the filter and restores the full list.
        QVERIFY(sc.tras([&] { sc.p->cambiarSedeFiltro(std::nullopt); }));
        QCOMPARE(sc.codigos().size(), 3);

        // Detail on a click.
        sc.documento(1).pulsar(2);
        QTRY_VERIFY(sc.modal() && sc.modal()->titulo() == QStringLiteral("AJ-00002"));
        QWidget *detalle = sc.modal()->cuerpo();
        auto *lineas = detalle->findChild<AppTableView *>("tablaLineasAjuste");
        QVERIFY(lineas);
        // The detail table has one row per document line: coffee and milk here, and the total
        // label counts them.
        QCOMPARE(lineas->model()->rowCount(), 2);
        QCOMPARE(lineas->modelo()->idFila(0), QStringLiteral("lineaAjuste"));
        QCOMPARE(detalle->findChild<QLabel *>("textoTotal")->text(), QStringLiteral("TOTAL (2 líneas)"));
        // The first line's detail text ends with the document's reason "Conteo anual", separated
        // by a middle dot.
        QVERIFY(lineas->modelo()->celda(0, 0).detalle.endsWith(QStringLiteral(" · Conteo anual")));
        captura(&*sc.ventana, QStringLiteral("ajustes_detalle.png"));
        sc.modal()->cerrarCon({});

        // A document that is not there.
        AjusteDetalleModal::show(sc.p, 999999);
        QTRY_VERIFY(sc.modal() && sc.modal()->titulo() == QStringLiteral("Ajuste no disponible"));
    }

    void editorAplicaUnAjuste()
    {
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("ajscr2"));
        const qint64 arroz = sembrarProducto(*http_, n, cuerpoProducto("Arroz Diana 500 g", 2500, {{"referencia", "AR-500"}, {"stock_inicial", 10},
                                                                                                 {"costo_unitario", 2000}}));
        const qint64 sal = sembrarProducto(*http_, n, cuerpoProducto("Sal refinada", 1800, {{"stock_inicial", 3}, {"costo_unitario", 1000}}));
        Pantalla sc(n);
        QVERIFY(sc.cargada());
        QVERIFY(sc.items().isEmpty());
        // The editor starts in count mode with no lines, so the apply button shows zero products
        // and is disabled.
        QTest::mouseClick(boton(sc.p, "nuevoAjuste"), Qt::LeftButton);
        QTRY_VERIFY(sc.modal() && sc.modal()->titulo() == QStringLiteral("Nuevo ajuste de inventario"));
        AppModal *m = sc.modal();
        auto *cuerpo = qobject_cast<AjusteModalBody *>(m->cuerpo());
        QVERIFY(cuerpo);
        AppButton *aplicar = boton(m, "aplicarAjuste");
        QCOMPARE(aplicar->text(), QStringLiteral("Aplicar ajuste (0 productos)"));
        QVERIFY(!aplicar->isEnabled());

        // Search, then add the product with a click on its result.
        auto *buscar = cuerpo->findChild<AppSearchField *>("buscarProducto");
        QTest::keyClicks(buscar->lineEdit(), QStringLiteral("arroz"));
        QTRY_VERIFY(visible<AppSearchResultTile>(cuerpo, QStringLiteral("resultado_%1").arg(arroz)));
        auto *tile = visible<AppSearchResultTile>(cuerpo, QStringLiteral("resultado_%1").arg(arroz));
        // The result tile shows the reference and the stock with the product's unit name as
        // stored.
        QCOMPARE(tile->property("subtitulo").toString(), QStringLiteral("Ref: AR-500 · Stock: 10 Unidad"));
        QTest::mouseClick(tile->findChild<OrvanePressable *>(), Qt::LeftButton);
        // Adding a line empties the search box.
        QTRY_VERIFY(visible<QWidget>(cuerpo, QStringLiteral("linea_%1").arg(arroz)));
        QVERIFY(buscar->text().isEmpty());
        QWidget *fila = visible<QWidget>(cuerpo, QStringLiteral("linea_%1").arg(arroz));
        // Counted 7 of 10: a change of -3 at cost.
        escribirEn(fila->findChild<AppTextField *>("cantidad")->lineEdit(), QStringLiteral("7"));
        QCOMPARE(fila->findChild<QLabel *>("delta")->text(), QStringLiteral("-3"));
        QCOMPARE(fila->findChild<QLabel *>("valorCosto")->text(), moneda::formatoMoneda(-6000));
        QCOMPARE(aplicar->text(), QStringLiteral("Aplicar ajuste (1 producto)"));
        QVERIFY(aplicar->isEnabled());
        QCOMPARE(cuerpo->findChild<QLabel *>("totalSalidas")->text(), QStringLiteral("3 Unidades"));
        // Counting the stock itself is no change.
        escribirEn(fila->findChild<AppTextField *>("cantidad")->lineEdit(), QStringLiteral("10"));
        QCOMPARE(fila->findChild<QLabel *>("delta")->text(), QStringLiteral("—"));
        QVERIFY(!aplicar->isEnabled());
        // The count goes back to 7 so the document can be applied later.
        escribirEn(fila->findChild<AppTextField *>("cantidad")->lineEdit(), QStringLiteral("7"));
        // The same product again: a warning, no new line.
        QTest::keyClicks(buscar->lineEdit(), QStringLiteral("arroz"));
        QTRY_VERIFY(visible<AppSearchResultTile>(cuerpo, QStringLiteral("resultado_%1").arg(arroz)));
        QTest::mouseClick(visible<AppSearchResultTile>(cuerpo, QStringLiteral("resultado_%1").arg(arroz))->findChild<OrvanePressable *>(), Qt::LeftButton);
        // Picking a product already in the editor warns and leaves the line count at 1.
        QVERIFY(hayToast(QStringLiteral("Arroz Diana 500 g ya está en el ajuste"), OrvaneToast::Variante::warning));
        QCOMPARE(cuerpo->controller().lineas.size(), 1);
        // No reason: refused before sending.
        RegistroPeticiones registro;
        const auto claves = [&] { return clavesAjuste(registro); };
        // With no document reason, the editor refuses locally, and no post is recorded.
        QTest::mouseClick(aplicar, Qt::LeftButton);
        QTRY_VERIFY(hayToast(QStringLiteral("El motivo es obligatorio"), OrvaneToast::Variante::warning));
        QVERIFY(claves().isEmpty());
        QTest::keyClicks(cuerpo->findChild<AppTextField *>("motivo")->lineEdit(), QStringLiteral("Conteo anual"));
        captura(&*sc.ventana, QStringLiteral("ajustes_editor.png"));
        QVERIFY(sc.tras([&] { QTest::mouseClick(aplicar, Qt::LeftButton); }));
        // The success toast names the new code and the product count, and the list reloads with
        // it. The server stock is now the counted 7.
        QTRY_VERIFY(hayToast(QStringLiteral("Ajuste AJ-00001 registrado · 1 producto"), OrvaneToast::Variante::success));
        QCOMPARE(sc.codigos(), QStringList{"AJ-00001"});
        QCOMPARE(productoEnServidor(*http_, n, arroz).value("stock_actual").toDouble(), 7.0);
        QCOMPARE(claves().size(), 1);
        // The idempotency key the editor sends begins with "fe-".
        QVERIFY(claves().first().startsWith(QStringLiteral("fe-")));

        // Movement mode, an exit below zero: asked first, then refused by the business's rule; the
        // retry carries the same key.
        QTest::mouseClick(boton(sc.p, "nuevoAjuste"), Qt::LeftButton);
        QTRY_VERIFY(sc.modal() && qobject_cast<AjusteModalBody *>(sc.modal()->cuerpo()));
        m = sc.modal();
        cuerpo = qobject_cast<AjusteModalBody *>(m->cuerpo());
        aplicar = boton(m, "aplicarAjuste");
        // The mode chip switches the editor's state to movement, where the typed text is a
        // quantity moved.
        QTest::mouseClick(visible<ChipSede>(cuerpo, "modoMovimiento"), Qt::LeftButton);
        QCOMPARE(cuerpo->controller().modo, AjusteModo::movimiento);
        buscar = cuerpo->findChild<AppSearchField *>("buscarProducto");
        QTest::keyClicks(buscar->lineEdit(), QStringLiteral("sal"));
        QTRY_VERIFY(visible<AppSearchResultTile>(cuerpo, QStringLiteral("resultado_%1").arg(sal)));
        // Picked from the keyboard: Down, then Enter (which applies nothing).
        QTest::keyClick(buscar->lineEdit(), Qt::Key_Down);
        QVERIFY(visible<AppSearchResultTile>(cuerpo, QStringLiteral("resultado_%1").arg(sal))->resaltada());
        QTest::keyClick(buscar->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY(visible<QWidget>(cuerpo, QStringLiteral("linea_%1").arg(sal)));
        QCOMPARE(sc.modal(), m);
        // The direction control turns the new line from ENTRADA to SALIDA.
        QTest::mouseClick(visible<QWidget>(cuerpo, QStringLiteral("linea_%1").arg(sal))->findChild<OrvanePressable *>("direccion"), Qt::LeftButton);
        QTRY_COMPARE(cuerpo->controller().linea(sal)->tipoMovimiento, QStringLiteral("SALIDA"));
        QTRY_VERIFY(visible<QWidget>(cuerpo, QStringLiteral("linea_%1").arg(sal)));
        fila = visible<QWidget>(cuerpo, QStringLiteral("linea_%1").arg(sal));
        escribirEn(fila->findChild<AppTextField *>("cantidad")->lineEdit(), QStringLiteral("5"));
        // Moving 5 out of a stock of 3 shows the before and after stock, 3 → -2, and the negative
        // warning.
        QCOMPARE(fila->findChild<QLabel *>("delta")->text(), QStringLiteral("3 → -2"));
        QVERIFY(fila->findChild<QLabel *>("avisoNegativo")->isVisible());
        QTest::keyClicks(cuerpo->findChild<AppTextField *>("motivo")->lineEdit(), QStringLiteral("Roto"));
        captura(&*sc.ventana, QStringLiteral("ajustes_editor_negativo.png"));
        // Applying with a line going below zero first opens a confirmation that lists each such
        // line with its resulting stock.
        QTest::mouseClick(aplicar, Qt::LeftButton);
        QTRY_VERIFY(sc.modal() && sc.modal()->titulo() == QStringLiteral("Algunas líneas dejarán stock negativo"));
        QCOMPARE(sc.modal()->cuerpo()->findChild<QLabel *>("lineaNegativa")->text(), QStringLiteral("Sal refinada — quedaría en -2 Unidad"));
        // Choosing "Revisar" returns to the editor without posting; the recorded count stays at
        // the one earlier document.
        QTest::mouseClick(botonTexto(sc.modal(), QStringLiteral("Revisar")), Qt::LeftButton);
        QTRY_VERIFY(sc.modal() == m);
        QCOMPARE(claves().size(), 1);
        // Each pass confirms and posts. The server refuses with "Stock insuficiente" and the
        // editor stays open, so the second pass retries the same content.
        for (int intento = 0; intento < 2; ++intento) {
            // The next click waits until the button is no longer busy with the previous attempt.
            // The pass number is the failure message.
            QTRY_VERIFY2(!aplicar->ocupado(), qPrintable(QString::number(intento)));
            QTest::mouseClick(aplicar, Qt::LeftButton);
            QTRY_VERIFY(sc.modal() && sc.modal()->titulo() == QStringLiteral("Algunas líneas dejarán stock negativo"));
            QTest::mouseClick(botonTexto(sc.modal(), QStringLiteral("Continuar de todos modos")), Qt::LeftButton);
            QTRY_COMPARE(claves().size(), 2 + intento);
            QTRY_VERIFY(sc.modal() == m);
        }
        QVERIFY(toasts().join('|').contains(QStringLiteral("Stock insuficiente")));
        // Both refused attempts carry one key, and it differs from the key of the document applied
        // earlier. The server stock stays 3.
        QCOMPARE(claves().at(1), claves().at(2));
        QVERIFY(claves().at(1) != claves().at(0));
        QCOMPARE(productoEnServidor(*http_, n, sal).value("stock_actual").toDouble(), 3.0);

        // Leaving with lines asks first.
        QTest::mouseClick(boton(m, "cancelarAjuste"), Qt::LeftButton);
        QTRY_VERIFY(sc.modal() && sc.modal()->titulo() == QStringLiteral("Descartar ajuste en curso"));
        QTest::mouseClick(botonTexto(sc.modal(), QStringLiteral("Descartar")), Qt::LeftButton);
        QTRY_VERIFY(!sc.modal());
        QCOMPARE(sc.codigos(), QStringList{"AJ-00001"});
    }

    void editorOtraSedeYMotivoDeLinea()
    {
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("ajscr3"));
        const qint64 norte = sembrarSede(*http_, n, QStringLiteral("Norte"));
        const qint64 cafe = sembrarProducto(*http_, n, cuerpoProducto("Café molido", 9000, {{"referencia", "CF-1"}, {"stock_inicial", 10},
                                                                                            {"costo_unitario", 4000}}));
        Pantalla sc(n);
        QVERIFY(sc.cargada());
        QTest::mouseClick(boton(sc.p, "nuevoAjuste"), Qt::LeftButton);
        QTRY_VERIFY(sc.modal() && qobject_cast<AjusteModalBody *>(sc.modal()->cuerpo()));
        AppModal *m = sc.modal();
        auto *cuerpo = qobject_cast<AjusteModalBody *>(m->cuerpo());
        // The branch dropdown is shown, and the editor starts with a branch already chosen that is
        // not Norte.
        auto *sede = cuerpo->findChild<AppDropdownField *>("sedeAfectada");
        QVERIFY(sede && sede->isVisible());
        QVERIFY(cuerpo->controller().idSede.has_value());
        QVERIFY(*cuerpo->controller().idSede != norte);
        auto *buscar = cuerpo->findChild<AppSearchField *>("buscarProducto");
        QTest::keyClicks(buscar->lineEdit(), QStringLiteral("cafe"));
        QTRY_VERIFY(visible<AppSearchResultTile>(cuerpo, QStringLiteral("resultado_%1").arg(cafe)));
        // The stock shown is the main branch's.
        // (The results panel may be rebuilt by a later answer meanwhile: read the row afresh each time.)
        const auto subtitulo = [&] {
            auto *fila = visible<AppSearchResultTile>(cuerpo, QStringLiteral("resultado_%1").arg(cafe));
            return fila ? fila->property("subtitulo").toString() : QString();
        };
        // The tile reports the stock of the branch that starts out chosen, 10, as seeded.
        QTRY_COMPARE(subtitulo(), QStringLiteral("Ref: CF-1 · Stock: 10 Unidad"));
        QTest::mouseClick(visible<AppSearchResultTile>(cuerpo, QStringLiteral("resultado_%1").arg(cafe))->findChild<OrvanePressable *>(), Qt::LeftButton);
        QTRY_VERIFY(visible<QWidget>(cuerpo, QStringLiteral("linea_%1").arg(cafe)));
        escribirEn(visible<QWidget>(cuerpo, QStringLiteral("linea_%1").arg(cafe))->findChild<AppTextField *>("cantidad")->lineEdit(), QStringLiteral("4"));
        // Counting 4 of 10 gives -6 before the branch changes.
        QCOMPARE(visible<QWidget>(cuerpo, QStringLiteral("linea_%1").arg(cafe))->findChild<QLabel *>("delta")->text(), QStringLiteral("-6"));
        // Another branch: the line takes its stock (none) and the change is recomputed.
        QVERIFY(elegirEnMenu(sede->abrir(), QStringLiteral("Norte")));
        QTRY_VERIFY(hayToast(QStringLiteral("Stock actualizado a la sede Norte"), OrvaneToast::Variante::info));
        QTRY_COMPARE(cuerpo->controller().linea(cafe)->stockActual, 0.0);
        QTRY_VERIFY(visible<QWidget>(cuerpo, QStringLiteral("linea_%1").arg(cafe)));
        QWidget *fila = visible<QWidget>(cuerpo, QStringLiteral("linea_%1").arg(cafe));
        QCOMPARE(fila->findChild<QLabel *>("delta")->text(), QStringLiteral("+4"));
        // The line's own reason.
        QTest::mouseClick(fila->findChild<OrvanePressable *>("motivoLinea"), Qt::LeftButton);
        QTRY_VERIFY(sc.modal() && sc.modal()->titulo() == QStringLiteral("Motivo de esta línea"));
        // The line's own reason is typed with surrounding spaces and saved trimmed.
        QTest::keyClicks(sc.modal()->findChild<AppTextField *>("motivoLinea")->editor(), QStringLiteral("  Desde la bodega "));
        QTest::mouseClick(boton(sc.modal(), "guardarMotivoLinea"), Qt::LeftButton);
        QTRY_VERIFY(sc.modal() == m);
        QTRY_COMPARE(cuerpo->controller().linea(cafe)->motivoTexto, QStringLiteral("Desde la bodega"));
        // The document reason is still required even when the line has its own.
        QTest::keyClicks(cuerpo->findChild<AppTextField *>("motivo")->lineEdit(), QStringLiteral("Conteo inicial"));
        QVERIFY(sc.tras([&] { QTest::mouseClick(boton(m, "aplicarAjuste"), Qt::LeftButton); }));
        QTRY_VERIFY(!sc.modal());
        // The stock per branch is read straight from the server, keyed by branch id. Norte now
        // holds the 4 counted.
        const QJsonArray stock = http_->get(QStringLiteral("/api/sedes/stock/%1?ids=%2").arg(n.idNegocio).arg(cafe), n.access).json.value("stock").toArray();
        QMap<qint64, double> porSede;
        for (const QJsonValue &v : stock)
            porSede.insert(v.toObject().value("id_sede").toInteger(), v.toObject().value("stock_empaquetado").toDouble());
        QCOMPARE(porSede.value(norte), 4.0);
        // The product's total went from 10 to 14, the sum of the 10 in the other branch and the 4
        // in Norte.
        QCOMPARE(productoEnServidor(*http_, n, cafe).value("stock_actual").toDouble(), 14.0);
        // The stored document names Norte as its branch and keeps the line's own reason.
        const RespuestaHttp d = http_->get(QStringLiteral("/api/productos/ajustes/detalle/%1").arg(sc.items().first().idAjuste), n.access);
        QCOMPARE(d.json.value("sede").toString(), QStringLiteral("Norte"));
        QCOMPARE(d.json.value("lineas").toArray().first().toObject().value("motivo").toString(), QStringLiteral("Desde la bodega"));
    }

    // More than one page of results: the list holds at most 220 px and scrolls, and its end brings the
    // next page of the same search. A tapped result becomes a line and the keyboard is back in the
    // search field (a scanner's next code goes there); a duplicate brings its line into view.
    void editorMasResultadosYFoco()
    {
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("ajscr4"));
        QList<qint64> ids;
        // The numbers are padded to two digits so that "surtida 01" to "surtida 08" and "surtida
        // 23" each match one product. Unpadded, "surtida 2" would also match 20 to 23.
        for (int i = 1; i <= 23; ++i)
            ids << sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Galleta surtida %1").arg(i, 2, 10, QLatin1Char('0')), 1500,
                                                             {{"stock_inicial", 5}, {"costo_unitario", 900}}));
        Pantalla sc(n);
        QVERIFY(sc.cargada());
        QTest::mouseClick(boton(sc.p, "nuevoAjuste"), Qt::LeftButton);
        QTRY_VERIFY(sc.modal() && qobject_cast<AjusteModalBody *>(sc.modal()->cuerpo()));
        auto *cuerpo = qobject_cast<AjusteModalBody *>(sc.modal()->cuerpo());
        auto *buscar = cuerpo->findChild<AppSearchField *>("buscarProducto");
        // Both lambdas look the panel up again on each call. filas gives -1 while the panel is
        // hidden, which no real count can equal.
        const auto panel = [&] { return visible<QScrollArea>(cuerpo, QStringLiteral("panelResultados")); };
        const auto filas = [&] { return panel() ? int(panel()->widget()->findChildren<AppSearchResultTile *>().size()) : -1; };
        RegistroPeticiones registro;
        QTest::keyClicks(buscar->lineEdit(), QStringLiteral("galleta"));
        // The first page brings 20 of the 23 matches, and the controller reports more.
        QTRY_COMPARE(filas(), 20);
        QVERIFY(panel()->height() <= 220);
        QCOMPARE(cuerpo->controller().hayMasResultados(), true);
        QScrollBar *barra = panel()->verticalScrollBar();
        QTRY_VERIFY(barra->maximum() > 0);
        // Scrolling the panel to its end loads the remaining 3 into the same list, after which
        // nothing more is reported.
        barra->setValue(barra->maximum());
        QTRY_COMPARE(filas(), 23);
        QVERIFY(!cuerpo->controller().hayMasResultados());
        const QStringList consultas = registro.consultas().filter(QStringLiteral("search=galleta"));
        // The recorded queries show that the next page asked for page 2 with 20 per page, for the
        // same search text, which stays in the box.
        QVERIFY(!consultas.filter(QRegularExpression(QStringLiteral("(^|&)page=2&.*per_page=20"))).isEmpty());
        QCOMPARE(buscar->text(), QStringLiteral("galleta"));

        // Picked with the keyboard elsewhere: the line is made and the focus returns to the search.
        cuerpo->findChild<AppTextField *>("motivo")->lineEdit()->setFocus();
        auto *ultimo = visible<AppSearchResultTile>(cuerpo, QStringLiteral("resultado_%1").arg(ids.last()));
        QVERIFY(ultimo);
        QTest::mouseClick(ultimo->findChild<OrvanePressable *>(), Qt::LeftButton);
        QTRY_VERIFY(visible<QWidget>(cuerpo, QStringLiteral("linea_%1").arg(ids.last())));
        QTRY_COMPARE(cuerpo->window()->focusWidget(), buscar->lineEdit());

        // Enough lines for the table to scroll; the oldest one picked again is brought into view.
        for (int i = 0; i < 8; ++i) {
            QTest::keyClicks(buscar->lineEdit(), QStringLiteral("surtida %1").arg(i + 1, 2, 10, QLatin1Char('0')));
            QTRY_VERIFY(visible<AppSearchResultTile>(cuerpo, QStringLiteral("resultado_%1").arg(ids.at(i))));
            QTest::mouseClick(visible<AppSearchResultTile>(cuerpo, QStringLiteral("resultado_%1").arg(ids.at(i)))->findChild<OrvanePressable *>(),
                              Qt::LeftButton);
            QTRY_VERIFY(cuerpo->controller().linea(ids.at(i)));
            QTRY_VERIFY(buscar->text().isEmpty());
        }
        QTRY_VERIFY(visible<QScrollArea>(cuerpo, QStringLiteral("scrollLineas")));
        auto *scroll = visible<QScrollArea>(cuerpo, QStringLiteral("scrollLineas"));
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QVERIFY(scroll->height() <= 320);
        // The newest line sits on top, so the table starts scrolled to the top.
        QTRY_COMPARE(scroll->verticalScrollBar()->value(), 0);   // the newest line, on top
        // Product 23 was added first, so it sits at the bottom. Picking it again warns and scrolls
        // the table down to show it.
        QTest::keyClicks(buscar->lineEdit(), QStringLiteral("surtida 23"));
        QTRY_VERIFY(visible<AppSearchResultTile>(cuerpo, QStringLiteral("resultado_%1").arg(ids.last())));
        QTest::mouseClick(visible<AppSearchResultTile>(cuerpo, QStringLiteral("resultado_%1").arg(ids.last()))->findChild<OrvanePressable *>(),
                          Qt::LeftButton);
        QVERIFY(hayToast(QStringLiteral("Galleta surtida 23 ya está en el ajuste"), OrvaneToast::Variante::warning));
        const auto desplazado = [&] {
            auto *sa = visible<QScrollArea>(cuerpo, QStringLiteral("scrollLineas"));
            return sa ? sa->verticalScrollBar()->value() : 0;
        };
        QTRY_VERIFY(desplazado() > 0);
        scroll = visible<QScrollArea>(cuerpo, QStringLiteral("scrollLineas"));
        QWidget *fila = visible<QWidget>(cuerpo, QStringLiteral("linea_%1").arg(ids.last()));
        QVERIFY(fila && fila->property("resaltada").toBool());
        // The line's rectangle, in viewport coordinates, must fit wholly inside the visible part
        // of the line table.
        const QRect enVista(fila->mapTo(scroll->viewport(), QPoint(0, 0)), fila->size());
        QVERIFY(scroll->viewport()->rect().contains(enVista));
        // ...and inside the dialog's scrolling body, so the user sees it.
        for (QWidget *w = scroll->parentWidget(); w; w = w->parentWidget()) {
            if (auto *exterior = qobject_cast<QScrollArea *>(w)) {
                const QRect enDialogo(fila->mapTo(exterior->viewport(), QPoint(0, 0)), fila->size());
                QVERIFY(exterior->viewport()->rect().contains(enDialogo));
                break;
            }
        }
        captura(&*sc.ventana, QStringLiteral("ajustes_editor_lineas.png"));
    }

    void neto_data()
    {
        QTest::addColumn<QJsonObject>("stats");
        QTest::addColumn<QString>("texto");
        // Units come out in the JSON object's key order, kg before und, joined by a middle dot.
        // Positive values carry "+" and decimals use a comma.
        QTest::newRow("by unit") << QJsonObject{{"neto_por_unidad", QJsonObject{{"und", 3}, {"kg", -1.5}}}} << "-1,5 kges · +3 undes";
        // With no per-unit map, the plain net is used and signed.
        QTest::newRow("only a net") << QJsonObject{{"neto", 4}} << "+4";
        // Zero has no sign, and empty stats also give "0".
        QTest::newRow("zero") << QJsonObject{{"neto", 0}} << "0";
        QTest::newRow("nothing") << QJsonObject{} << "0";
    }

    void neto()
    {
        QFETCH(QJsonObject, stats);
        QFETCH(QString, texto);
        QCOMPARE(AjusteInventarioScreen::textoNeto(stats), texto);
    }
};

QTEST_MAIN(TstAjustesScreen)
#include "tst_ajustes_screen.moc"
