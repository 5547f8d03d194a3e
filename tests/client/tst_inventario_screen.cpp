// The inventory screen, driven offscreen with real clicks and typing against the stand-in server
// running in this process: stock by branch, the transfer between two branches, the stock history;
// the cards' fallbacks and the failed page against a scripted server; and the screen's pure rules.
#include "apoyo_suite.h"
#include "servidor_simulado.h"

#include "providers/sede_provider.h"
#include "screens/inventario_screen.h"
#include "services/api_client.h"
#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "utils/constantes.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {
// Wraps PantallaPrueba<InventarioScreen> with lookups the tests below share. When a business is
// given, the setup callback waits for the branch provider to load that business's branches. With
// std::nullopt nothing is loaded there, and the test loads branches itself, as stockDeSedeFallido
// does after the screen exists.
struct Pantalla : PantallaPrueba<InventarioScreen> {
    explicit Pantalla(const std::optional<NegocioPrueba> &n, const std::optional<UsuarioSesion> &u = std::nullopt)
        : PantallaPrueba(n, u, [n](AmbitoRaiz &a) {
              // Only a registered business has an id to load branches for. The scripted-server
              // tests pass std::nullopt and call sede().cargar themselves.
              if (n)
                  esperar(a.sede().cargar(n->idNegocio));
          })
    {
    }

    // The screen's list state: rows, current query, error, and page count. The tests read these
    // instead of scraping widgets.
    const EstadoLista<FichaProducto> &estado() const { return p->estadoLista(); }
    // Rows are found by object name built from the product id, so product 5 is looked up as
    // "inventario_5".
    FilaTabla fila(qint64 id) const { return PantallaPrueba::fila(QStringLiteral("inventario_%1").arg(id)); }
    QString celda(qint64 id, const QString &nombre) const { return fila(id).texto(nombre); }
    // Chips are named "sedeTodas" for all branches and "sede_<id>" for each branch, as the tests
    // below use them.
    ChipSede *chip(const QString &nombre) const { return visible<ChipSede>(p, nombre); }
    // Tests use a null result here to check that the transfer dialog has closed.
    TrasladoStockForm *traslado() const { return dialogo<TrasladoStockForm>(); }
};

QString sufijo()
{
    // The counter lives for the whole run, so each call gives "inv1", "inv2", ... and every test
    // registers a business under a name no earlier test used.
    static int n = 0;
    return QStringLiteral("inv%1").arg(++n);
}

void pulsarBoton(QWidget *raiz, const QString &nombre)
{
    auto *b = raiz->findChild<AppButton *>(nombre);
    // A failed QVERIFY2 records the failure and returns from this helper only; the calling test
    // keeps running after it.
    QVERIFY2(b, qPrintable(nombre));
    QTest::mouseClick(b, Qt::LeftButton);
}

QStringList textosMovimientos(QWidget *kardex, const QString &campo)
{
    QStringList t;
    // Labels are gathered in findChildren order. A movement widget without a label named campo is
    // skipped, so lists taken for different fields can differ in length.
    for (QWidget *m : kardex->findChildren<QWidget *>(QStringLiteral("movimiento")))
        if (auto *l = m->findChild<QLabel *>(campo))
            t << l->text();
    return t;
}
}

// Every test that touches the in-process server registers its own business through sufijo, so
// stock and products never leak between tests.
class TstInventarioScreen : public SuitePantallas {
    Q_OBJECT

    // A business with two active branches ("Principal" first) and the ids of both.
    NegocioPrueba negocioConDosSedes(qint64 &principal, qint64 &norte)
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        norte = sembrarSede(*http_, n, QStringLiteral("Norte"));
        const QJsonArray sedes = http_->get(QStringLiteral("/api/sedes/%1").arg(n.idNegocio), n.access).json.value("sedes").toArray();
        // The first entry of the server's branch list is taken as the main branch. If the server
        // listed "Norte" first, the two ids would come back swapped.
        principal = sedes.first().toObject().value(QStringLiteral("id_sede")).toInteger();
        return n;
    }

private slots:
    // iniciar fills fallo_ with the reason when setup fails, and that reason becomes the failure
    // message.
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("inventario")), qPrintable(fallo_)); }

    void init()
    {
        // The scripted tests point the client at their own server and restore the address only on
        // their last line. A failure midway skips that restore, so each test resets the address
        // here first.
        constantes::fijarDireccionServidor(srv_->url());
    }

    void cleanupTestCase() { terminar(); }

    // ------------------------------------------------------------------ pure rules

    void cantidadTecleada_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("valor");
        // As every quantity field reads them (es-CO): "." groups thousands, "," is the decimal mark.
        QTest::newRow("decimal comma") << "2,5" << 2.5;
        QTest::newRow("the point groups") << "1.000" << 1000.0;
        QTest::newRow("grouped with decimals") << "1.234,5" << 1234.5;
        // Unreadable text reads as 0 rather than failing, so the caller must treat 0 as "nothing
        // usable".
        QTest::newRow("letters") << "dos" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        // The reader keeps the sign. Rejecting zero is left to the transfer form, whose "zero"
        // case in trasladoRechazado warns without sending anything.
        QTest::newRow("negative") << "-4" << -4.0;
    }

    void cantidadTecleada()
    {
        QFETCH(QString, texto);
        QFETCH(double, valor);
        QCOMPARE(InventarioScreen::leerCantidad(texto), valor);
    }

    void margen_data()
    {
        QTest::addColumn<double>("margen");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("sano");
        // One decimal with a comma: 23.46 rounds to 23,5 and the percent sign follows with no
        // space.
        QTest::newRow("23.46") << 23.46 << "23,5%" << true;
        QTest::newRow("exactly 15") << 15.0 << "15,0%" << true;
        // Health is judged on the raw value, not the rounded text. 14.96 is below the 15
        // threshold, so it is not healthy even though it prints as 15,0%. The previous row shows
        // that exactly 15 counts as healthy.
        QTest::newRow("14.96 rounds up but stays red") << 14.96 << "15,0%" << false;
        QTest::newRow("negative") << -3.0 << "-3,0%" << false;
    }

    void margen()
    {
        QFETCH(double, margen);
        QFETCH(QString, texto);
        QFETCH(bool, sano);
        QCOMPARE(InventarioScreen::textoMargen(margen), texto);
        QCOMPARE(InventarioScreen::margenSano(margen), sano);
    }

    void numeros_data()
    {
        QTest::addColumn<QJsonValue>("valor");
        QTest::addColumn<double>("esperado");
        QTest::newRow("number") << QJsonValue(12.5) << 12.5;
        // Server JSON uses a point as the decimal mark, so "7.25" is 7.25 here. A typed "1.000" in
        // leerCantidad reads as a thousand instead.
        QTest::newRow("text") << QJsonValue("7.25") << 7.25;
        QTest::newRow("unreadable text") << QJsonValue("n/a") << 0.0;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 0.0;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0.0;
        // Only numbers and numeric text count. Booleans, null, missing values and unreadable text
        // all read as 0.
        QTest::newRow("boolean") << QJsonValue(true) << 0.0;
    }

    void numeros()
    {
        QFETCH(QJsonValue, valor);
        QFETCH(double, esperado);
        QCOMPARE(InventarioScreen::numeroDe(valor), esperado);
    }

    void aspectoDeMovimientos_data()
    {
        QTest::addColumn<QJsonObject>("entrada");
        QTest::addColumn<QString>("signo");
        QTest::addColumn<QString>("rol");
        // The neutral flag is checked before the sign, so a transfer shows ↔ even when es_positivo
        // is false.
        QTest::newRow("neutral wins over not positive") << QJsonObject{{"neutro", true}, {"es_positivo", false}} << "↔" << "text3";
        QTest::newRow("positive") << QJsonObject{{"es_positivo", true}} << "+" << "success";
        // A movement with no es_positivo key is treated as incoming.
        QTest::newRow("sign missing is incoming") << QJsonObject{} << "+" << "success";
        QTest::newRow("outgoing") << QJsonObject{{"es_positivo", false}} << "-" << "danger";
        // Neutral must be a JSON boolean true. The text "true" is ignored, and the entry falls
        // back to the sign rule.
        QTest::newRow("neutral as text is not neutral") << QJsonObject{{"neutro", "true"}, {"es_positivo", false}} << "-" << "danger";
    }

    void aspectoDeMovimientos()
    {
        QFETCH(QJsonObject, entrada);
        QFETCH(QString, signo);
        QFETCH(QString, rol);
        const AspectoMovimiento a = aspectoMovimiento(MovimientoKardex::fromJson(entrada));
        QCOMPARE(a.signo, signo);
        // The role name maps to a pointer to an OrvaneColors member, and the check compares those
        // pointers, not colour values. Any name other than text3 or success maps to danger.
        const RolColor esperado = rol == "text3" ? &OrvaneColors::text3 : rol == "success" ? &OrvaneColors::success : &OrvaneColors::danger;
        QVERIFY(a.rol == esperado);
    }

    // ------------------------------------------------------------------ one branch

    void unaSedeListaYKardex()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        QVERIFY(n.idNegocio > 0);
        // Arroz: 40 units at cost 2000, so 80000 of inventory. Aceite: 3 at 11000, so 33000. Sal
        // has neither stock nor cost.
        const qint64 arroz = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Arroz Diana 500 g"), 2500,
                                                                      {{"referencia", "AR-500"}, {"stock_inicial", 40}, {"costo_unitario", 2000}}));
        sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Aceite Premier 1 L"), 12000,
                                                  {{"referencia", "AC-1000"}, {"stock_inicial", 3}, {"costo_unitario", 11000}}));
        const qint64 sal = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Sal refinada"), 1800, {{"referencia", "SL-01"}}));

        Pantalla s(n);
        QVERIFY(s.cargada());
        // Sal is listed even with no stock, so the table holds three rows while the products card
        // counts two.
        QCOMPARE(s.estado().filas.size(), 3);
        // A product without cost has no margin to show, not 0 %.
        QCOMPARE(s.fila(sal).texto(QStringLiteral("margen")), QString::fromUtf8("—"));
        QVERIFY(s.fila(arroz).texto(QStringLiteral("margen")).endsWith(QLatin1Char('%')));
        // Cards from the answer's summary.
        const QJsonObject resumen = http_->get(QStringLiteral("/api/productos/inventario/%1?page=1").arg(n.idNegocio), n.access)
                                        .json.value(QStringLiteral("resumen")).toObject();
        QCOMPARE(s.kpi(QStringLiteral("kpiProductos")),
                 cantidad::conteo(resumen.value("productos_con_stock").toInteger(), QStringLiteral("producto")));
        // Only arroz and aceite have stock, so productos_con_stock is 2 and the card reads "2
        // productos".
        QCOMPARE(s.kpi(QStringLiteral("kpiProductos")), QStringLiteral("2 productos"));
        // 80000 + 33000 = 113000, the inventory value of both stocked products.
        QCOMPARE(s.kpi(QStringLiteral("kpiInversion")), moneda::formatoMoneda(40 * 2000 + 3 * 11000));
        // One branch: no filter, no transfer column.
        QVERIFY(!s.p->findChild<QWidget *>(QStringLiteral("filtroSedes"))->isVisible());
        QVERIFY(!s.fila(arroz).accion(QStringLiteral("trasladar")));
        // A whole quantity prints without decimals: "40", not "40,0".
        QCOMPARE(s.celda(arroz, QStringLiteral("stock")), QStringLiteral("40"));
        QCOMPARE(s.celda(arroz, QStringLiteral("referencia")), QStringLiteral("AR-500"));
        QCOMPARE(s.celda(arroz, QStringLiteral("valorTotal")), moneda::formatoMoneda(80000));
        QCOMPARE(s.celda(arroz, QStringLiteral("unidad")), QStringLiteral("Unidad"));
        captura(s.ventana.get(), QStringLiteral("inventario_una_sede.png"));

        // Search reloads at once.
        auto *buscador = s.p->findChild<AppSearchBar *>(QStringLiteral("buscarInventario"));
        // Typing "aceite" matches only "Aceite Premier 1 L". QTRY_COMPARE polls because the rows
        // change only when the reload answers.
        QVERIFY(s.tras([&] { QTest::keyClicks(buscador->lineEdit(), QStringLiteral("aceite")); }));
        QTRY_COMPARE(s.estado().filas.size(), 1);
        QCOMPARE(s.estado().filas.first().nombre(), QStringLiteral("Aceite Premier 1 L"));
        // Clearing the search brings back all three products.
        QVERIFY(s.tras([&] { buscador->limpiar(); }));
        QTRY_COMPARE(s.estado().filas.size(), 3);

        // Sorting by sale price, then flipping it.
        QVERIFY(s.tras([&] { s.cabecera(QStringLiteral("precio_venta")).pulsar(); }));
        QCOMPARE(s.estado().filas.first().nombre(), QStringLiteral("Sal refinada"));
        QVERIFY(s.tras([&] { s.cabecera(QStringLiteral("precio_venta")).pulsar(); }));
        QCOMPARE(s.estado().filas.first().nombre(), QStringLiteral("Aceite Premier 1 L"));
        QVERIFY(!s.estado().consulta.ascendente);

        // A click on a row opens its history.
        s.fila(arroz).pulsar(2);
        QTRY_VERIFY(s.modal());
        QCOMPARE(s.modal()->titulo(), QStringLiteral("Kardex de inventario"));
        QWidget *kardex = s.modal()->cuerpo();
        // The history body sets its "cargado" property once its data has arrived. Reading
        // movements before that would find none.
        QTRY_VERIFY(kardex->property("cargado").toBool());
        const QStringList tipos = textosMovimientos(kardex, QStringLiteral("tipo"));
        QVERIFY2(!tipos.isEmpty(), "the initial stock is an entry of the history");
        // The history runs newest first; the two-branch test sees TRASLADO as its first entry. So
        // the initial stock is the last entry, shown as sign, space, quantity.
        QCOMPARE(textosMovimientos(kardex, QStringLiteral("cantidad")).last(), QStringLiteral("+ 40"));
        // Dates in the es-CO form, never the server's ISO text.
        static const QRegularExpression esCo(QStringLiteral("^\\d{2}/\\d{2}/\\d{4} \\d{2}:\\d{2}$"));
        for (const QString &f : textosMovimientos(kardex, QStringLiteral("fecha")))
            QVERIFY2(esCo.match(f).hasMatch(), qPrintable(f));
        captura(s.ventana.get(), QStringLiteral("inventario_kardex.png"));
        // Closes the modal with an empty result before the next row is opened.
        s.modal()->cerrarCon({});

        // A product without movements.
        FichaProducto sinMov;
        for (const FichaProducto &f : s.estado().filas)
            if (f.nombre() == QStringLiteral("Sal refinada"))
                sinMov = f;
        s.fila(*sinMov.idProducto()).pulsar(2);
        QTRY_VERIFY(s.modal());
        QTRY_VERIFY(s.modal()->cuerpo()->property("cargado").toBool());
        // A product with no movements gets a "sinMovimientos" label instead of an empty list.
        QVERIFY(s.modal()->cuerpo()->findChild<QLabel *>(QStringLiteral("sinMovimientos")));
    }

    // ------------------------------------------------------------------ two branches

    void stockPorSedeYTraslado()
    {
        qint64 principal = 0, norte = 0;
        const NegocioPrueba n = negocioConDosSedes(principal, norte);
        // Both ids start at 0, so this check fails if either branch id was not read back.
        QVERIFY(norte > 0 && principal > 0);
        // Initial stock lands in the main branch. After 2.5 moves north, the main branch shows
        // 37.5 and the total stays 40.
        const qint64 arroz = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Arroz Diana 500 g"), 2500,
                                                                      {{"referencia", "AR-500"}, {"stock_inicial", 40}, {"costo_unitario", 2000}}));
        const qint64 sal = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Sal refinada"), 1800,
                                                                    {{"referencia", "SL-01"}, {"stock_inicial", 6}}));

        Pantalla s(n);
        QVERIFY(s.cargada());
        QVERIFY(s.p->findChild<QWidget *>(QStringLiteral("filtroSedes"))->isVisible());
        // With several branches the "all branches" chip starts selected, so sedeElegida is empty
        // until a branch chip is clicked.
        QVERIFY(s.chip(QStringLiteral("sedeTodas"))->seleccionado());
        QCOMPARE(s.chip(QStringLiteral("sede_%1").arg(norte))->texto(), QStringLiteral("Norte"));
        QVERIFY(s.fila(arroz).accion(QStringLiteral("trasladar")));

        // The north branch holds nothing yet: stock 0 in every row.
        QVERIFY(s.tras([&] { QTest::mouseClick(s.chip(QStringLiteral("sede_%1").arg(norte)), Qt::LeftButton); }));
        QCOMPARE(s.p->sedeElegida(), std::optional<qint64>(norte));
        QVERIFY(s.chip(QStringLiteral("sede_%1").arg(norte))->seleccionado());
        QCOMPARE(s.celda(arroz, QStringLiteral("stock")), QStringLiteral("0"));
        QCOMPARE(s.celda(sal, QStringLiteral("stock")), QStringLiteral("0"));
        // The total value is the product's as a whole.
        QCOMPARE(s.celda(arroz, QStringLiteral("valorTotal")), moneda::formatoMoneda(80000));

        // The transfer dialog opens with the chosen branch as origin and offers only the other.
        s.fila(arroz).accion(QStringLiteral("trasladar")).pulsar();
        QTRY_VERIFY(s.traslado());
        TrasladoStockForm *f = s.traslado();
        QCOMPARE(s.modal()->titulo(), QStringLiteral("Trasladar stock"));
        QCOMPARE(f->origen(), std::optional<qint64>(norte));
        QCOMPARE(f->findChild<AppDropdownField *>(QStringLiteral("sedeOrigen"))->textoMostrado(), QStringLiteral("Norte"));
        const QString nombrePrincipal = s.ambito->sede().state().nombreSede(principal);
        ListaOpciones *menu = f->findChild<AppDropdownField *>(QStringLiteral("sedeDestino"))->abrir();
        QVERIFY(menu);
        // The destination list leaves out the origin, so with two branches only the main branch is
        // offered.
        QCOMPARE(menu->textosVisibles(), QStringList{nombrePrincipal});
        // The menu is closed before the elegir calls below open the drop-downs again.
        menu->close();

        // Swap: origin the main branch, destination the north one; a typed 2.5 shows as 2,5 and
        // travels as 2.5 (never 25).
        QVERIFY(elegir(f, QStringLiteral("sedeOrigen"), nombrePrincipal));
        QCOMPARE(f->origen(), std::optional<qint64>(principal));
        QVERIFY(elegir(f, QStringLiteral("sedeDestino"), QStringLiteral("Norte")));
        QCOMPARE(f->destino(), std::optional<qint64>(norte));
        escribir(f, QStringLiteral("cantidad"), QStringLiteral("2.5"));
        QCOMPARE(f->cantidadTexto(), QStringLiteral("2,5"));
        // The reason is typed with surrounding spaces. The history check further down expects it
        // trimmed.
        escribir(f, QStringLiteral("motivo"), QStringLiteral("  Surtido semanal "));
        captura(s.ventana.get(), QStringLiteral("inventario_traslado.png"));
        // On success the screen shows a success toast and closes the dialog. The table then
        // reloads for the same branch.
        QVERIFY(s.tras([&] { pulsarBoton(s.modal(), QStringLiteral("confirmarTraslado")); }));
        QVERIFY(hayToast(QStringLiteral("Traslado registrado"), OrvaneToast::Variante::success));
        QTRY_VERIFY(!s.traslado());
        // The reload keeps the branch: the north branch now holds 2.5.
        QCOMPARE(s.p->sedeElegida(), std::optional<qint64>(norte));
        // QTRY is needed because the reload after the transfer answers later. 40 − 2.5 leaves 37.5
        // in the main branch and 2.5 in the north one.
        QTRY_COMPARE(s.celda(arroz, QStringLiteral("stock")), QStringLiteral("2,5"));
        captura(s.ventana.get(), QStringLiteral("inventario_sede_norte.png"));
        // ...and the main branch 37.5; all branches together still 40.
        QVERIFY(s.tras([&] { QTest::mouseClick(s.chip(QStringLiteral("sede_%1").arg(principal)), Qt::LeftButton); }));
        QCOMPARE(s.celda(arroz, QStringLiteral("stock")), QStringLiteral("37,5"));
        QVERIFY(s.tras([&] { QTest::mouseClick(s.chip(QStringLiteral("sedeTodas")), Qt::LeftButton); }));
        QVERIFY(!s.p->sedeElegida());
        QCOMPARE(s.celda(arroz, QStringLiteral("stock")), QStringLiteral("40"));
        // The server agrees, and recorded the reason trimmed.
        const QJsonArray stock = http_->get(QStringLiteral("/api/sedes/stock/%1?id_sede=%2&ids=%3").arg(n.idNegocio).arg(norte).arg(arroz),
                                            n.access).json.value("stock").toArray();
        QCOMPARE(stock.first().toObject().value("stock_total").toDouble(), 2.5);

        // The history shows the transfer as a neutral entry.
        s.fila(arroz).pulsar(1);
        QTRY_VERIFY(s.modal());
        QTRY_VERIFY(s.modal()->cuerpo()->property("cargado").toBool());
        const QStringList tipos = textosMovimientos(s.modal()->cuerpo(), QStringLiteral("tipo"));
        QCOMPARE(tipos.first(), QStringLiteral("TRASLADO"));
        // The history prints the moved quantity as "2.5" with a point, while the table printed
        // "2,5". The two views format quantities differently.
        QCOMPARE(textosMovimientos(s.modal()->cuerpo(), QStringLiteral("cantidad")).first(), QStringLiteral("↔ 2.5"));
        QVERIFY(textosMovimientos(s.modal()->cuerpo(), QStringLiteral("referencia")).first().endsWith(QStringLiteral("Surtido semanal")));
        captura(s.ventana.get(), QStringLiteral("inventario_kardex_traslado.png"));
        s.modal()->pulsarCerrar();
        QTRY_VERIFY(!s.modal());

        // Moving stock is an edit: who may only look at the inventory is not offered it.
        const NegocioPrueba lector = crearUsuarioConRol(*srv_, *http_, n, QStringLiteral("solo_mira_inv"), QStringLiteral("Consulta"),
                                                        matrizPermisos({{"INVENTARIO", {"ver"}}}));
        QVERIFY(lector.idNegocio > 0);
        Pantalla l(lector);
        QVERIFY(l.cargada());
        QVERIFY(l.fila(arroz));
        QVERIFY(!l.fila(arroz).accion(QStringLiteral("trasladar")));
    }

    void trasladoRechazado_data()
    {
        QTest::addColumn<QString>("origen");        // "principal", "norte"
        QTest::addColumn<QString>("destino");       // "", "principal", "norte"
        QTest::addColumn<QString>("cantidad");
        QTest::addColumn<QString>("aviso");
        QTest::addColumn<bool>("delServidor");
        // delServidor false means the form rejects the values itself with a warning toast and
        // sends no POST. True means the POST goes out and the server's refusal arrives as an error
        // toast.
        QTest::newRow("no destination") << "principal" << "" << "3" << "Elige la sede de destino." << false;
        QTest::newRow("origin chosen equal to destination") << "norte" << "norte" << "3"
                                                             << "El origen y el destino deben ser sedes distintas." << false;
        // "10.5" is read as 10,5. The form allows it, but the main branch holds only 6, so the
        // server refuses it.
        QTest::newRow("a typed point is the decimal comma, the server has less") << "principal" << "norte" << "10.5"
                                                                                 << "Stock insuficiente en %1: hay 6 disponibles" << true;
        QTest::newRow("zero") << "principal" << "norte" << "0" << "Escribe una cantidad mayor que cero." << false;
        QTest::newRow("more than there is") << "principal" << "norte" << "50" << "Stock insuficiente en %1: hay 6 disponibles" << true;
    }

    void trasladoRechazado()
    {
        QFETCH(QString, origen);
        QFETCH(QString, destino);
        QFETCH(QString, cantidad);
        QFETCH(QString, aviso);
        QFETCH(bool, delServidor);
        qint64 principal = 0, norte = 0;
        const NegocioPrueba n = negocioConDosSedes(principal, norte);
        // The 6 units land in the main branch, the origin of every row that reaches the server.
        const qint64 sal = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Sal refinada"), 1800, {{"stock_inicial", 6}}));
        Pantalla s(n);
        QVERIFY(s.cargada());
        const QString nombrePrincipal = s.ambito->sede().state().nombreSede(principal);
        s.fila(sal).accion(QStringLiteral("trasladar")).pulsar();
        QTRY_VERIFY(s.traslado());
        TrasladoStockForm *f = s.traslado();
        // Without a chosen branch the origin is the first active branch.
        QCOMPARE(f->origen(), std::optional<qint64>(principal));
        // Any key other than "norte" means the main branch, including the empty destination, which
        // is never looked up.
        const auto nombre = [&](const QString &clave) { return clave == "norte" ? QStringLiteral("Norte") : nombrePrincipal; };
        if (origen == "norte" && destino == "norte") {
            // The destination first, then the same branch as origin: the destination stays.
            QVERIFY(elegir(f, QStringLiteral("sedeDestino"), QStringLiteral("Norte")));
            QVERIFY(elegir(f, QStringLiteral("sedeOrigen"), QStringLiteral("Norte")));
            QCOMPARE(f->destino(), std::optional<qint64>(norte));
        } else {
            QVERIFY(elegir(f, QStringLiteral("sedeOrigen"), nombre(origen)));
            if (!destino.isEmpty())
                QVERIFY(elegir(f, QStringLiteral("sedeDestino"), nombre(destino)));
        }
        escribir(f, QStringLiteral("cantidad"), cantidad);
        // registro counts requests by method and path. Exactly one POST is expected for server
        // refusals and none for local ones.
        RegistroPeticiones registro;
        pulsarBoton(s.modal(), QStringLiteral("confirmarTraslado"));
        // %1 is filled with the main branch's name only for server messages, which name the branch
        // short of stock.
        const QString texto = delServidor ? aviso.arg(nombrePrincipal) : aviso;
        // The failure message lists every toast shown, so a wrong text or variant can be read from
        // the log.
        QTRY_VERIFY2(hayToast(texto, delServidor ? OrvaneToast::Variante::error : OrvaneToast::Variante::warning), qPrintable(toasts().join(" | ")));
        // The dialog stays with its values and can be sent again.
        QVERIFY(s.traslado());
        // The box keeps what was typed, with any point shown as the decimal comma: "10.5" stays as
        // "10,5".
        QCOMPARE(s.traslado()->cantidadTexto(), QString(cantidad).replace(QLatin1Char('.'), QLatin1Char(',')));
        auto *boton = s.modal()->findChild<AppButton *>(QStringLiteral("confirmarTraslado"));
        // The button is back to its idle text and enabled, so a refused send does not leave the
        // dialog stuck busy.
        QCOMPARE(boton->text(), QStringLiteral("Trasladar"));
        QVERIFY(boton->isEnabled());
        QCOMPARE(registro.contar(QStringLiteral("POST /api/sedes/traslado")), delServidor ? 1 : 0);
        if (delServidor)
            captura(s.ventana.get(), QStringLiteral("inventario_traslado_rechazado.png"));
        // Nothing moved.
        const QJsonArray stock = http_->get(QStringLiteral("/api/sedes/stock/%1?ids=%2").arg(n.idNegocio).arg(sal), n.access).json.value("stock").toArray();
        // total stays 0 if the answer has no row for the main branch, and then the comparison with
        // 6 fails.
        double total = 0;
        for (const QJsonValue &v : stock)
            if (v.toObject().value("id_sede").toInteger() == principal)
                total = v.toObject().value("stock_total").toDouble();
        QCOMPARE(total, 6.0);
        // Local refusals end here. Only rows the server refused go on to test the retry key.
        if (!delServidor)
            return;
        // The same values again carry the same key (a retry is never a second transfer); a
        // corrected quantity is a new attempt with a new key, and it goes through.
        pulsarBoton(s.modal(), QStringLiteral("confirmarTraslado"));
        QTRY_COMPARE(registro.contar(QStringLiteral("POST /api/sedes/traslado")), 2);
        // The dialog must finish the second send before the quantity is edited again.
        QTRY_VERIFY(!s.traslado()->ocupado());
        // 2 fits within the 6 available, so this attempt succeeds and leaves 6 − 2 = 4 in the main
        // branch.
        escribir(s.traslado(), QStringLiteral("cantidad"), QStringLiteral("2"));
        QVERIFY(s.tras([&] { pulsarBoton(s.modal(), QStringLiteral("confirmarTraslado")); }));
        const QStringList claves = registro.claves(QStringLiteral("POST /api/sedes/traslado"));
        // Three POSTs: the refused one, the same values resent, and the corrected quantity.
        QCOMPARE(claves.size(), 3);
        QVERIFY(claves[0].startsWith(QStringLiteral("fe-")));
        QCOMPARE(claves[1], claves[0]);
        QVERIFY(claves[2] != claves[0]);
        QTRY_VERIFY(!s.traslado());
        const QJsonArray despues = http_->get(QStringLiteral("/api/sedes/stock/%1?ids=%2").arg(n.idNegocio).arg(sal), n.access).json.value("stock").toArray();
        for (const QJsonValue &v : despues)
            if (v.toObject().value("id_sede").toInteger() == principal)
                QCOMPARE(v.toObject().value("stock_total").toDouble(), 4.0);
    }

    // ------------------------------------------------------------------ scripted answers

    // A failed read of the branch's stock is said, with a retry; the column never shows zeros
    // for stock it could not read.
    void stockDeSedeFallido()
    {
        // Uses its own scripted server in place of the shared one, and restores the shared address
        // on the last line.
        ServidorSimulado guion;
        constantes::fijarDireccionServidor(guion.url());
        // The answer lambda reads falla by reference, so switching it later changes the next stock
        // answer without replacing the server.
        bool falla = true;
        guion.responder([&](const PeticionSimulada &p) {
            // The stock path is checked before the general "/api/sedes/" prefix, because that
            // prefix also matches stock requests.
            if (p.ruta.startsWith("/api/sedes/stock/"))
                return falla ? ServidorSimulado::json(500, "{\"error\":\"x\"}")
                             : ServidorSimulado::json(200, "{\"stock\":[{\"id_producto\":1,\"id_sede\":2,\"stock_total\":7}]}");
            if (p.ruta.startsWith("/api/sedes/"))
                return ServidorSimulado::json(200, "{\"sedes\":[{\"id_sede\":1,\"nombre\":\"Principal\",\"activo\":true},"
                                                   "{\"id_sede\":2,\"nombre\":\"Norte\",\"activo\":true}],\"multisede\":true}");
            // Every other path gets one page of two products: id 1 with stock 9 and id 2 with
            // stock 4, both for all branches together.
            return ServidorSimulado::json(200, "{\"items\":[{\"id_producto\":1,\"nombre\":\"Sal\",\"stock_actual\":9},"
                                               "{\"id_producto\":2,\"nombre\":\"Azúcar\",\"stock_actual\":4}],"
                                               "\"total\":2,\"page\":1,\"per_page\":50,\"total_pages\":1}");
        });
        // No business is registered here, so a token is stored before the screen opens.
        esperar(TokenService::saveToken(QStringLiteral("token-guion")));
        // No NegocioPrueba is given, so Pantalla loads no branches. The branches of business 4 are
        // loaded on the next lines, after the screen exists.
        Pantalla s(std::nullopt, UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "administrador"}}));
        QVERIFY(s.cargada());
        esperar(s.ambito->sede().cargar(4));
        // The chip for branch 2 appears only after the branch list loads, so QTRY polls for it.
        QTRY_VERIFY(s.chip(QStringLiteral("sede_2")));
        QVERIFY(s.tras([&] { QTest::mouseClick(s.chip(QStringLiteral("sede_2")), Qt::LeftButton); }));
        QVERIFY(s.p->stockDeSedeFallido());
        QVERIFY(visible<QWidget>(s.p, QStringLiteral("avisoStockSede")));
        // Both cells show "—", not the all-branch 9 and 4 and not 0, while the branch's stock is
        // unknown.
        QCOMPARE(s.celda(1, QStringLiteral("stock")), QStringLiteral("—"));
        QCOMPARE(s.celda(2, QStringLiteral("stock")), QStringLiteral("—"));
        captura(s.ventana.get(), QStringLiteral("inventario_stock_sede_fallido.png"));
        falla = false;
        QVERIFY(s.tras([&] { pulsarBoton(s.p, QStringLiteral("reintentarStockSede")); }));
        QVERIFY(!visible<QWidget>(s.p, QStringLiteral("avisoStockSede")));
        // 7 is the scripted stock of product 1 in branch 2.
        QCOMPARE(s.celda(1, QStringLiteral("stock")), QStringLiteral("7"));
        // A product without a row in the branch has none there: that zero is a fact.
        QCOMPARE(s.celda(2, QStringLiteral("stock")), QStringLiteral("0"));
        constantes::fijarDireccionServidor(srv_->url());
    }

    void tarjetasSinResumenYPaginaFallida()
    {
        ServidorSimulado guion;
        constantes::fijarDireccionServidor(guion.url());
        bool falla = true;
        guion.responder([&](const PeticionSimulada &p) {
            // No branches and multisede false give the single-branch layout, so only the product
            // page matters here.
            if (p.ruta.startsWith("/api/sedes/"))
                return ServidorSimulado::json(200, "{\"sedes\":[],\"multisede\":false}");
            if (falla)
                return ServidorSimulado::json(500, "{\"error\":\"x\"}");
            // The page has no "resumen" and no "total_pages". Its "total" of 9 is larger than the
            // two items it carries.
            return ServidorSimulado::json(200, "{\"items\":[{\"id_producto\":1,\"nombre\":\"Sal\",\"valor_total\":\"1500.5\",\"margen\":14.96,"
                                               "\"stock_actual\":\"3\"},{\"id_producto\":2,\"nombre\":\"Azúcar\",\"valor_total\":2000}],"
                                               "\"total\":9,\"page\":1,\"per_page\":50}");
        });
        esperar(TokenService::saveToken(QStringLiteral("token-guion")));
        Pantalla s(std::nullopt, UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "administrador"}}));
        QVERIFY(s.cargada());
        // A failed first page sets the error, shows the load-error panel, and leaves both cards at
        // "—" instead of zero.
        QVERIFY(s.estado().error.has_value());
        QVERIFY(visible<AppLoadErrorPanel>(s.p));
        QCOMPARE(s.kpi(QStringLiteral("kpiProductos")), QStringLiteral("—"));
        QCOMPARE(s.kpi(QStringLiteral("kpiInversion")), QStringLiteral("—"));
        captura(s.ventana.get(), QStringLiteral("inventario_error.png"));
        falla = false;
        QVERIFY(s.tras([&] { QTest::mouseClick(botonTexto(s.p, QStringLiteral("Reintentar")), Qt::LeftButton); }));
        QVERIFY(!s.estado().error.has_value());
        // Without a summary: the total, and the sum of the page's values (a text counts as its number).
        QCOMPARE(s.kpi(QStringLiteral("kpiProductos")), QStringLiteral("9 productos"));
        // "1500.5" given as text plus 2000 gives 3500.5.
        QCOMPARE(s.kpi(QStringLiteral("kpiInversion")), moneda::formatoMoneda(3500.5));
        // Without total_pages the count comes out as 1, which agrees with 9 products at 50 per
        // page.
        QCOMPARE(s.estado().totalPaginas, 1);
        // A stock_actual given as text "3" is read as its number.
        QCOMPARE(s.celda(1, QStringLiteral("stock")), QStringLiteral("3"));
        // A product with no unit shows "UND" and one with no code shows "-". Missing stock
        // elsewhere uses "—", a different dash.
        QCOMPARE(s.celda(2, QStringLiteral("unidad")), QStringLiteral("UND"));
        QCOMPARE(s.celda(2, QStringLiteral("codigo")), QStringLiteral("-"));
        // Margin 14.96 is below 15, so the cell takes the danger colour even though its text
        // rounds to 15,0%.
        QCOMPARE(s.fila(1).celda(QStringLiteral("margen"))->colorEfectivo(), OrvaneColors::c().danger);
        constantes::fijarDireccionServidor(srv_->url());
    }
};

QTEST_MAIN(TstInventarioScreen)
#include "tst_inventario_screen.moc"
