// The point of sale driven offscreen with real key events and clicks against the stand-in server
// in this process: scans by Enter and by pause (twice, in a burst, unknown, at the stock limit
// with and without negative stock), the catalogue's states and badges, the line editor (retail
// fractions, editing by margin, refused input), the customer and the withholding concept, the
// register guard and the server's preview of the charge.
#include "apoyo_suite.h"
#include "apoyo_pos.h"
#include "productos_prueba.h"
#include "ventas_prueba.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/caja_provider.h"
#include "screens/ventas_screen.h"
#include "services/catalogo_service.h"
#include "services/config_service.h"
#include "services/token_service.h"
#include "utils/constantes.h"
#include "utils/moneda.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/ventas/carrito_lista.h"
#include "widgets/dialogos/cliente_search_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/ventas/linea_documento_modal.h"
#include "models/linea_escaneada.h"
#include "widgets/ventas/catalogo_pos_vista.h"

#include <QLabel>
#include <QMenu>
#include <QHelpEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>
#include <QVBoxLayout>

class TstVentasScreen : public SuitePantallas {
    Q_OBJECT
    int n_ = 0;

    NegocioPrueba negocio()
    {
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("pos%1").arg(++n_));
        [&] { QVERIFY(n.idNegocio > 0); }();
        return n;
    }
    qint64 producto(const NegocioPrueba &n, const QString &nombre, double precio, const QJsonObject &extra = {})
    {
        return sembrarProducto(*http_, n, cuerpoProducto(nombre, precio, extra));
    }
    void permitirNegativo(Pos &s, const NegocioPrueba &n, bool permitido)
    {
        QCOMPARE(http_->put(QStringLiteral("/api/negocio/%1/config").arg(n.idNegocio), {{"inventario_permitir_negativo", permitido}}, n.access).status,
                 200);
        s.ambito->auth().actualizarAjusteOperativo(permitido);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(iniciar(QStringLiteral("ventas")), qPrintable(fallo_));
    }
    void init()
    {
        constantes::fijarDireccionServidor(srv_->url());
        ConfigService::olvidarRetenciones();
    }
    void cleanupTestCase() { terminar(); }

    // ------------------------------------------------------------------ scans

    // The same code twice: one line of two units; the box is empty after each scan and keeps the
    // focus, and each scan tells how many units the line holds.
    void escanearDosVeces()
    {
        const NegocioPrueba n = negocio();
        producto(n, QStringLiteral("Arroz Diana 500 g"), 2500, {{"codigo_barras", "7701234000011"}, {"stock_inicial", 10}});
        Pos s(n);
        QVERIFY(!s.p->botonProcesar()->isEnabled());
        s.escanear(QStringLiteral("7701234000011"));
        QVERIFY(hayToast(QStringLiteral("Arroz Diana 500 g · 1 en el carrito"), OrvaneToast::Variante::success));
        s.escanear(QStringLiteral("7701234000011"));
        QCOMPARE(s.carrito().size(), 1);
        QCOMPARE(s.carrito()[0].cantidad(), 2.0);
        QCOMPARE(s.carrito()[0].total().centavos(), 500000);
        QVERIFY(hayToast(QStringLiteral("Arroz Diana 500 g · 2 en el carrito"), OrvaneToast::Variante::success));
        QCOMPARE(s.caja()->text(), QString());
        QVERIFY(s.caja()->hasFocus());
        QCOMPARE(s.p->textoTotal(), QStringLiteral("$ 5.000"));
        QCOMPARE(s.p->textoSubtotal(), QStringLiteral("$ 4.202"));
        QCOMPARE(s.p->textoIva(), QStringLiteral("$ 798"));
        QVERIFY(s.p->botonProcesar()->isEnabled());
        QCOMPARE(CarritoLineaTile::textoDetalle(s.carrito()[0]), QStringLiteral("2 Unidad x $ 2.500"));
    }

    // Codes typed one after another faster than their lookups answer: every digit lands in its
    // own code, every code is looked up once and the lines come in the order they were scanned.
    void rafagaSinPerderDigitos()
    {
        const NegocioPrueba n = negocio();
        producto(n, QStringLiteral("Leche Colanta 1 L"), 4200, {{"codigo_barras", "7702001000017"}, {"stock_inicial", 50}});
        producto(n, QStringLiteral("Pan tajado"), 6500, {{"codigo_barras", "7702001000024"}, {"stock_inicial", 50}});
        producto(n, QStringLiteral("Huevos x 12"), 15000, {{"codigo_barras", "7702001000031"}, {"stock_inicial", 50}});
        Pos s(n);
        RegistroPeticiones red;
        QSignalSpy atendido(s.p, &VentasScreen::escaneoAtendido);
        const QStringList codigos = {"7702001000017", "7702001000024", "7702001000017", "7702001000031", "7702001000017"};
        for (const QString &c : codigos)
            s.teclearCodigo(c);
        QTRY_COMPARE_WITH_TIMEOUT(atendido.count(), codigos.size(), 15000);
        QStringList enOrden;
        for (const QList<QVariant> &a : atendido)
            enOrden << a.first().toString();
        QCOMPARE(enOrden, codigos);
        QCOMPARE(red.contar(QStringLiteral("GET /api/productos/barcode/%1").arg(n.idNegocio)), codigos.size());
        QCOMPARE(s.carrito().size(), 3);
        QCOMPARE(s.carrito()[0].nombre(), QStringLiteral("Leche Colanta 1 L"));
        QCOMPARE(s.carrito()[0].cantidad(), 3.0);
        QCOMPARE(s.carrito()[1].nombre(), QStringLiteral("Pan tajado"));
        QCOMPARE(s.carrito()[2].nombre(), QStringLiteral("Huevos x 12"));
        QCOMPARE(s.caja()->text(), QString());
        QCOMPARE(s.p->escaneosPendientes(), 0);
    }

    // An unknown code: a warning, the cart as it was, and the code back in the box, selected, with
    // the list searching it (nothing matches); the next scan replaces it.
    void codigoDesconocido()
    {
        const NegocioPrueba n = negocio();
        producto(n, QStringLiteral("Café Sello Rojo"), 9800, {{"codigo_barras", "7703000000018"}, {"stock_inicial", 5}});
        Pos s(n);
        s.escanear(QStringLiteral("7703000000018"));
        s.escanear(QStringLiteral("0000000000000"));
        QVERIFY(hayToast(QStringLiteral("No hay ningún producto con el código «0000000000000»"), OrvaneToast::Variante::warning));
        QCOMPARE(s.carrito().size(), 1);
        QCOMPARE(s.carrito()[0].cantidad(), 1.0);
        QCOMPARE(s.caja()->text(), QStringLiteral("0000000000000"));
        QCOMPARE(s.caja()->selectedText(), QStringLiteral("0000000000000"));
        const auto &lista = VentasScreen::catalogoEn(*s.ambito);
        QTRY_VERIFY_WITH_TIMEOUT(lista.state().consulta.busqueda == QStringLiteral("0000000000000") && !lista.state().cargando, 10000);
        QTRY_COMPARE(s.p->estadoCatalogo(), QStringLiteral("vacio"));
        s.escanear(QStringLiteral("7703000000018"));
        QCOMPARE(s.carrito().size(), 1);
        QCOMPARE(s.carrito()[0].cantidad(), 2.0);
        QCOMPARE(s.caja()->text(), QString());
    }

    // A name typed and sent with Enter is no barcode: no warning, nothing added, and the name stays
    // in the box with the list showing its matches instead of the whole catalogue.
    void nombreConEnter()
    {
        const NegocioPrueba n = negocio();
        producto(n, QStringLiteral("Sardinas en tomate"), 3900, {{"stock_inicial", 5}});
        producto(n, QStringLiteral("Sardinas en aceite"), 4100, {{"stock_inicial", 5}});
        producto(n, QStringLiteral("Atún Van Camps"), 5200, {{"codigo_barras", "7704000000015"}, {"stock_inicial", 5}});
        Pos s(n);
        RegistroPeticiones red;
        s.escanear(QStringLiteral("sardinas"));
        QCOMPARE(red.contar(QStringLiteral("GET /api/productos/barcode/%1").arg(n.idNegocio)), 1);
        QVERIFY(!hayToastQue([](const QString &t) { return t.startsWith(QStringLiteral("No hay ningún producto")); }));
        QVERIFY(s.carrito().isEmpty());
        QCOMPARE(s.caja()->text(), QStringLiteral("sardinas"));
        const auto &lista = VentasScreen::catalogoEn(*s.ambito);
        QTRY_VERIFY_WITH_TIMEOUT(lista.state().consulta.busqueda == QStringLiteral("sardinas") && !lista.state().cargando, 10000);
        QTRY_COMPARE(s.p->listaCatalogo()->modelo()->rowCount(), 2);
        for (const ItemCatalogo &e : s.p->listaCatalogo()->modelo()->items())
            QVERIFY2(e.nombre().startsWith(QStringLiteral("Sardinas")), qPrintable(e.nombre()));
        // Typing on replaces the selected name.
        teclear(s.caja(), QStringLiteral("atún"));
        QCOMPARE(s.caja()->text(), QStringLiteral("atún"));
    }

    // A scanner that sends no Enter: the catalogue recognises the code after the pause and the
    // line is added once; a typed name that is not a barcode only filters the list.
    void escanerSinEnter()
    {
        const NegocioPrueba n = negocio();
        producto(n, QStringLiteral("Atún Van Camps"), 5200, {{"codigo_barras", "7704000000015"}, {"stock_inicial", 5}});
        producto(n, QStringLiteral("Sardinas"), 3900, {{"stock_inicial", 5}});
        Pos s(n);
        s.caja()->setFocus();
        teclear(s.caja(), QStringLiteral("7704000000015"));
        QTRY_COMPARE_WITH_TIMEOUT(s.carrito().size(), 1, 10000);
        QCOMPARE(s.carrito()[0].nombre(), QStringLiteral("Atún Van Camps"));
        QTRY_COMPARE(s.caja()->text(), QString());
        s.buscarEnCatalogo(QStringLiteral("sardi"));
        QCOMPARE(s.p->listaCatalogo()->modelo()->rowCount(), 1);
        QCOMPARE(s.carrito().size(), 1);
        QCOMPARE(s.caja()->text(), QStringLiteral("sardi"));
        // From the box to the row with the keyboard, and Enter opens the line editor.
        QTest::keyClick(s.caja(), Qt::Key_Down);
        QVERIFY(s.p->listaCatalogo()->hasFocus());
        QTest::keyClick(s.p->listaCatalogo(), Qt::Key_Return);
        QTRY_VERIFY(s.editor());
        QCOMPARE(s.modal()->titulo(), QStringLiteral("Agregar al carrito"));
        QTest::keyClick(s.editor()->campoCantidad()->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(s.carrito().size(), 2);
        QCOMPARE(s.carrito()[1].nombre(), QStringLiteral("Sardinas"));
        // Back to the box for the next scan.
        QTRY_VERIFY(s.caja()->hasFocus());
    }

    // A product at its stock limit: refused without negative stock, warned and added with it. A
    // retail line of the product does not count against the packaged stock.
    void limiteDeStock()
    {
        const NegocioPrueba n = negocio();
        producto(n, QStringLiteral("Queso campesino"), 9000,
                 {{"codigo_barras", "7705000000012"}, {"stock_inicial", 2}, {"permite_menudeo", true}});
        Pos s(n);
        s.escanear(QStringLiteral("7705000000012"));
        s.escanear(QStringLiteral("7705000000012"));
        s.escanear(QStringLiteral("7705000000012"));
        QVERIFY(hayToast(QStringLiteral("Queso campesino está sin stock suficiente"), OrvaneToast::Variante::warning));
        QCOMPARE(s.carrito().size(), 1);
        QCOMPARE(s.carrito()[0].cantidad(), 2.0);
        QCOMPARE(s.caja()->text(), QString());

        permitirNegativo(s, n, true);
        s.escanear(QStringLiteral("7705000000012"));
        QVERIFY(hayToast(QStringLiteral("Queso campesino está sin stock: quedará en negativo"), OrvaneToast::Variante::warning));
        QCOMPARE(s.carrito()[0].cantidad(), 3.0);

        // A retail line of the product is not counted against the packaged stock: with one packaged
        // unit and half a retail one in the cart, the scan still fits the stock of 2.
        permitirNegativo(s, n, false);
        QList<LineaCarrito> lineas = s.carrito();
        lineas[0].json["cantidad"] = 1.0;
        lineas[0].json["total_linea"] = 9000.0;
        QJsonObject menudeo = lineas[0].json;
        menudeo["es_menudeo"] = true;
        menudeo["cantidad"] = 0.5;
        menudeo["total_linea"] = 4500.0;
        menudeo["unidad_medida"] = "1/2 Unidad";
        lineas.prepend(LineaCarrito::fromJson(menudeo));
        s.p->venta().setCarrito(lineas);
        s.escanear(QStringLiteral("7705000000012"));
        QCOMPARE(s.carrito().size(), 2);
        QCOMPARE(s.carrito()[0].cantidad(), 0.5);
        QCOMPARE(s.carrito()[1].cantidad(), 2.0);
    }

    // ------------------------------------------------------------------ catalogue

    // A product sold by fractions shows its stock in its unit, loose pieces as their share of a
    // package: 9 boxes and 75 loose pieces of 100 are 9,75 boxes, never 84.
    void catalogoStockDeFracciones_data()
    {
        QTest::addColumn<QJsonObject>("entrada");
        QTest::addColumn<QString>("detalle");
        const auto caja = [](double empaquetado, double menudeo, const QJsonValue &unidades) {
            return QJsonObject{{"tipo_item", "producto"}, {"id_producto", 7}, {"nombre", "Tornillos"}, {"unidad_medida", "Caja"},
                               {"permite_menudeo", true}, {"unidades_por_empaque", unidades}, {"stock_empaquetado", empaquetado},
                               {"stock_menudeo", menudeo}};
        };
        QTest::newRow("9 cajas y 75 piezas de 100") << caja(9, 75, 100) << "REF: - | STOCK: 9,75 Caja";
        QTest::newRow("solo piezas sueltas") << caja(0, 1, 3) << "REF: - | STOCK: 0,33333 Caja";
        QTest::newRow("sin divisiones cuenta 1") << caja(2, 0.5, QJsonValue()) << "REF: - | STOCK: 2,5 Caja";
    }
    void catalogoStockDeFracciones()
    {
        QFETCH(QJsonObject, entrada);
        QFETCH(QString, detalle);
        QCOMPARE(FilaCatalogo::detalle(ItemCatalogo::fromJson(entrada)), detalle);
    }

    void catalogoInsigniasYBloqueos()
    {
        const NegocioPrueba n = negocio();
        producto(n, QStringLiteral("Agotado"), 1000, {{"stock_inicial", 0}, {"referencia", "AG-1"}});
        producto(n, QStringLiteral("Granel"), 8000, {{"stock_inicial", 3}, {"permite_menudeo", true}});
        Pos s(n);
        QCOMPARE(s.p->estadoCatalogo(), QStringLiteral("lista"));
        ModeloCatalogoPos *m = s.p->listaCatalogo()->modelo();
        QCOMPARE(m->rowCount(), 2);
        const ItemCatalogo agotado = m->items().at(0);
        QCOMPARE(FilaCatalogo::detalle(agotado), QStringLiteral("REF: AG-1 | STOCK: 0 Unidad"));
        QVERIFY(FilaCatalogo::de(agotado, false).bloqueada);
        QVERIFY(FilaCatalogo::de(m->items().at(1), false).fraccionable);
        // Blocked: a click opens nothing.
        QVERIFY(s.pulsarEnCatalogo(QStringLiteral("Agotado")));
        QTest::qWait(50);
        QVERIFY(!s.modal());
        // With negative stock allowed the same row opens the editor, which warns.
        permitirNegativo(s, n, true);
        // A change of the operating settings keeps the page on screen (it is the same session).
        QCOMPARE(s.p->estadoCatalogo(), QStringLiteral("lista"));
        QVERIFY(s.pulsarEnCatalogo(QStringLiteral("Agotado")));
        QTRY_VERIFY(s.editor());
        QCOMPARE(s.editor()->textoDisponibilidad(), QStringLiteral("0 Unidades disponibles · Quedará en negativo"));
        QVERIFY(s.editor()->botonConfirmar()->isEnabled());
        guardarCapturaVentana(s, "pos_editor_negativo.png");
        QTest::mouseClick(s.editor()->botonConfirmar(), Qt::LeftButton);
        QTRY_COMPARE(s.carrito().size(), 1);
        QCOMPARE(s.carrito()[0].json["stock_empaquetado"].toDouble(), 0.0);

        // The retail-only filter.
        auto *chip = s.p->findChild<QWidget *>(QStringLiteral("soloFraccionables"));
        QVERIFY(chip && chip->isVisible());
        QTest::mouseClick(chip, Qt::LeftButton);
        const auto &lista = VentasScreen::catalogoEn(*s.ambito);
        QTRY_VERIFY(lista.state().consulta.filtro(CatalogoService::kFiltroFraccionables) == QStringLiteral("1") && !lista.state().cargando);
        QTRY_COMPARE(m->rowCount(), 1);
        QCOMPARE(m->items().at(0).nombre(), QStringLiteral("Granel"));
        // No match: the empty-catalogue view with the search text.
        s.buscarEnCatalogo(QStringLiteral("zzz"));
        QTRY_COMPARE(s.p->estadoCatalogo(), QStringLiteral("vacio"));
        auto *vacio = s.p->findChild<AppEmptyState *>();
        QVERIFY(vacio);
        QCOMPARE(vacio->titulo(), QStringLiteral("Sin resultados para \"zzz\""));
    }

    // A service that only a service order may sell: its row says so, and a click warns and adds
    // nothing. A service with its own price opens the editor without stock marks.
    void servicioSoloPorOrden()
    {
        const NegocioPrueba n = negocio();
        sembrarServicio(*srv_, n, QStringLiteral("Mantenimiento preventivo"), 180000, true);
        Pos s(n);
        ModeloCatalogoPos *m = s.p->listaCatalogo()->modelo();
        QCOMPARE(m->rowCount(), 1);
        const ItemCatalogo e = m->items().at(0);
        QVERIFY(FilaCatalogo::de(e, false).soloPorOrden);
        QVERIFY(!FilaCatalogo::de(e, false).bloqueada);
        QVERIFY(FilaCatalogo::detalle(e).startsWith(QStringLiteral("COD: SRV-")));
        QVERIFY(FilaCatalogo::detalle(e).endsWith(QStringLiteral("  ·  Servicio")));
        QVERIFY(s.pulsarEnCatalogo(QStringLiteral("Mantenimiento preventivo")));
        QTRY_VERIFY(hayToast(QStringLiteral("«Mantenimiento preventivo» requiere una orden de servicio y no se puede vender directamente. "
                                            "Crea la orden, ejecútala y factúrala desde ahí."),
                             OrvaneToast::Variante::warning));
        QTest::qWait(50);
        QVERIFY(!s.modal());
        QVERIFY(s.carrito().isEmpty());
        QVERIFY(!s.p->botonProcesar()->isEnabled());
    }

    void catalogoPaginadoYError()
    {
        const NegocioPrueba n = negocio();
        for (int i = 1; i <= 31; ++i)
            producto(n, QStringLiteral("Tornillo %1").arg(i, 2, 10, QLatin1Char('0')), 300, {{"stock_inicial", 100}});
        Pos s(n);
        QVERIFY(s.p->paginador()->isVisible());
        QCOMPARE(s.p->paginador()->textoTotal(), QStringLiteral("31 resultados"));
        QCOMPARE(s.p->paginador()->textoPagina(), QStringLiteral("1 / 2"));
        QVERIFY(!s.p->paginador()->anterior()->isEnabled());
        QTest::mouseClick(s.p->paginador()->siguiente(), Qt::LeftButton);
        QTRY_VERIFY(VentasScreen::catalogoEn(*s.ambito).state().pagina == 2 && !VentasScreen::catalogoEn(*s.ambito).state().cargando);
        QCOMPARE(s.p->paginador()->textoPagina(), QStringLiteral("2 / 2"));
        QCOMPARE(s.p->listaCatalogo()->modelo()->rowCount(), 1);
        s.buscarEnCatalogo(QStringLiteral("Tornillo 07"));
        QCOMPARE(s.p->paginador()->textoTotal(), QStringLiteral("1 resultado"));
        QVERIFY(!s.p->paginador()->isVisible());

        // A failed load: the error panel; "Reintentar" brings the page back. The cart stays.
        s.escanear(QStringLiteral("PRD-000001"));
        const int lineas = int(s.carrito().size());
        constantes::fijarDireccionServidor(QStringLiteral("http://127.0.0.1:1"));
        s.buscarEnCatalogo(QStringLiteral("Tornillo"));
        QTRY_COMPARE(s.p->estadoCatalogo(), QStringLiteral("error"));
        constantes::fijarDireccionServidor(srv_->url());
        QTest::mouseClick(s.p->findChild<AppButton *>(QStringLiteral("reintentar")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(s.p->estadoCatalogo(), QStringLiteral("lista"), 10000);
        QCOMPARE(s.carrito().size(), lineas);
    }

    // ------------------------------------------------------------------ the line editor

    // A quarter of a product sold by fractions, then the line edited: the retail fields state the
    // line's own quantity, and a new total keeps it.
    void fraccionAlMenudeo()
    {
        const NegocioPrueba n = negocio();
        producto(n, QStringLiteral("Queso costeño"), 9000, {{"stock_inicial", 2}, {"permite_menudeo", true}, {"unidad_medida", "Kilo"}});
        Pos s(n);
        QVERIFY(s.pulsarEnCatalogo(QStringLiteral("Queso costeño")));
        QTRY_VERIFY(s.editor());
        LineaDocumentoModal *e = s.editor();
        QCOMPARE(s.modal()->titulo(), QStringLiteral("Agregar al carrito"));
        QTest::mouseClick(e->findChild<QWidget *>(QStringLiteral("modoMenudeo")), Qt::LeftButton);
        QVERIFY(e->campoDenominador()->isVisible());
        escribir(e->campoDenominador(), QStringLiteral("4"));
        QCOMPARE(e->campoTotal()->text(), QStringLiteral("2.250"));
        // The decimal form says the same quarter; back to the fraction, which kept its divisor.
        QTest::mouseClick(e->findChild<AppButton *>(QStringLiteral("formaDecimal")), Qt::LeftButton);
        QTRY_VERIFY(e->campoDecimal()->isVisible() && e->campoDecimal()->lineEdit()->hasFocus());
        escribir(e->campoDecimal(), QStringLiteral("0,75"));
        QCOMPARE(e->campoTotal()->text(), QStringLiteral("6.750"));
        QTest::mouseClick(e->findChild<AppButton *>(QStringLiteral("formaFraccion")), Qt::LeftButton);
        QTRY_VERIFY(e->campoDenominador()->isVisible());
        QCOMPARE(e->campoTotal()->text(), QStringLiteral("2.250"));
        guardarCapturaVentana(s, "pos_editor_menudeo.png");
        QTest::mouseClick(e->botonConfirmar(), Qt::LeftButton);
        QTRY_COMPARE(s.carrito().size(), 1);
        QCOMPARE(s.carrito()[0].cantidad(), 0.25);
        QCOMPARE(s.carrito()[0].unidadMedida(), QStringLiteral("1/4 Kilo"));
        QCOMPARE(s.carrito()[0].total().centavos(), 225000);
        QCOMPARE(CarritoLineaTile::textoDetalle(s.carrito()[0]), QStringLiteral("1/4 Kilo x $ 9.000"));

        // Edit: the fraction comes back as "1/4", not the editor's "1/2".
        QTRY_VERIFY(!s.modal());
        QTest::mouseClick(s.p->listaCarrito()->viewport(), Qt::LeftButton, {}, s.p->listaCarrito()->rectEditar(0).center());
        QTRY_VERIFY(s.editor());
        e = s.editor();
        QCOMPARE(s.modal()->titulo(), QStringLiteral("Editar producto"));
        QCOMPARE(e->campoDenominador()->text(), QStringLiteral("4"));
        QCOMPARE(e->campoTotal()->text(), QStringLiteral("2.250"));
        escribir(e->campoTotal(), QStringLiteral("2600"));
        QTest::keyClick(e->campoTotal()->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(s.carrito()[0].total().centavos(), 260000);
        QCOMPARE(s.carrito()[0].cantidad(), 0.25);
        QCOMPARE(s.carrito()[0].precioUnitario(), Dinero::pesos(10400));
    }

    // A line priced by a target margin over its net cost.
    void editarPorMargen()
    {
        const NegocioPrueba n = negocio();
        producto(n, QStringLiteral("Taladro"), 150000, {{"codigo_barras", "7706000000019"}, {"stock_inicial", 4}, {"costo_unitario", 100000}});
        Pos s(n);
        s.escanear(QStringLiteral("7706000000019"));
        s.escanear(QStringLiteral("7706000000019"));
        QTest::mouseClick(s.p->listaCarrito()->viewport(), Qt::LeftButton, {}, s.p->listaCarrito()->rectEditar(0).center());
        QTRY_VERIFY(s.editor());
        LineaDocumentoModal *e = s.editor();
        QCOMPARE(e->campoCantidad()->text(), QStringLiteral("2"));
        QCOMPARE(e->campoMargen()->text(), QStringLiteral("20,7"));
        escribir(e->campoMargen(), QStringLiteral("30"));
        QCOMPARE(e->campoTotal()->text(), QStringLiteral("340.000"));
        QTest::mouseClick(e->botonConfirmar(), Qt::LeftButton);
        QTRY_COMPARE(s.carrito()[0].total().centavos(), 34000000);
        QCOMPARE(s.carrito()[0].cantidad(), 2.0);
        QCOMPARE(s.carrito()[0].precioUnitario(), Dinero::pesos(170000));
        // A scan after the new price adds a unit at that price.
        s.escanear(QStringLiteral("7706000000019"));
        QCOMPARE(s.carrito()[0].total().centavos(), 51000000);
    }

    // Quantities and totals that make no sense are refused in their field; nothing is added.
    void entradaInvalida()
    {
        const NegocioPrueba n = negocio();
        producto(n, QStringLiteral("Cemento gris"), 32000, {{"stock_inicial", 100}});
        Pos s(n);
        QVERIFY(s.pulsarEnCatalogo(QStringLiteral("Cemento gris")));
        QTRY_VERIFY(s.editor());
        LineaDocumentoModal *e = s.editor();
        escribir(e->campoCantidad(), QStringLiteral("0"));
        QVERIFY(!e->botonConfirmar()->isEnabled());
        QCOMPARE(e->campoCantidad()->error(), QStringLiteral("Escribe una cantidad mayor que cero"));
        QTest::keyClick(e->campoCantidad()->lineEdit(), Qt::Key_Return);
        escribir(e->campoCantidad(), QStringLiteral("1000000000000"));
        QCOMPARE(e->campoCantidad()->error(), QStringLiteral("La cantidad no puede pasar de 1.000.000"));
        QVERIFY(!e->botonConfirmar()->isEnabled());
        escribir(e->campoCantidad(), QStringLiteral("3"));
        QVERIFY(e->campoCantidad()->error().isEmpty());
        escribir(e->campoTotal(), QStringLiteral("0"));
        QCOMPARE(e->campoTotal()->error(), QStringLiteral("Escribe un total mayor que cero"));
        QVERIFY(!e->botonConfirmar()->isEnabled());
        escribir(e->campoTotal(), QStringLiteral("1000000000000"));
        QCOMPARE(e->campoTotal()->error(), QStringLiteral("El total no puede pasar de $ 100.000.000.000"));
        QTest::keyClick(e->campoTotal()->lineEdit(), Qt::Key_Return);
        QVERIFY(s.editor());
        QTest::mouseClick(s.modal()->findChild<AppButton *>(QStringLiteral("cancelarLinea")), Qt::LeftButton);
        QTRY_VERIFY(!s.modal());
        QVERIFY(s.carrito().isEmpty());
        QVERIFY(!s.p->botonProcesar()->isEnabled());
    }

    // ------------------------------------------------------------------ the cart pane

    void clienteYRetencion()
    {
        const NegocioPrueba n = negocio();
        const RespuestaHttp c = http_->post(QStringLiteral("/api/clientes/"),
                                            {{"id_negocio", n.idNegocio}, {"identificacion", "900555111-3"}, {"nombre", "CONSTRUCTORA ANDINA SAS"},
                                             {"tipo_persona", "juridica"}, {"email", "compras@andina.co"}, {"telefono", "6015550000"},
                                             {"direccion", "Calle 1"}, {"cupo_credito", 0}, {"retiene_iva", true}, {"retiene_ica", false}},
                                            n.access);
        QVERIFY2(c.status == 200 || c.status == 201, c.cuerpo.constData());
        producto(n, QStringLiteral("Varilla corrugada"), 119000, {{"codigo_barras", "7707000000016"}, {"stock_inicial", 50}});
        Pos s(n);
        s.escanear(QStringLiteral("7707000000016"));
        // Products only: no withholding drop-down.
        QVERIFY(!s.p->campoRetencion()->isVisible());
        QVERIFY(s.p->findChild<QLabel *>(QStringLiteral("notaConsumidorFinal"))->isVisible());

        s.elegirCliente(QStringLiteral("andina"));
        QCOMPARE(s.p->cliente()->nombre(), QStringLiteral("CONSTRUCTORA ANDINA SAS"));
        QTRY_VERIFY(s.p->findChild<QLabel *>(QStringLiteral("nombreCliente")));
        QVERIFY(s.p->findChild<QLabel *>(QStringLiteral("notaRetenciones"))->isVisible());
        QCOMPARE(s.p->solicitudPrevisualizacion().idCliente, s.p->cliente()->idCliente());

        // "Cambiar cliente" takes the customer off.
        QTest::mouseClick(s.p->findChild<QWidget *>(QStringLiteral("cambiarCliente")), Qt::LeftButton);
        QTRY_VERIFY(!s.p->cliente().has_value());
        QTRY_VERIFY(s.p->campoCliente());
    }

    // "Procesar venta" with the register closed: the "Caja cerrada" prompt and no preview.
    void cajaCerrada()
    {
        const NegocioPrueba n = negocio();
        producto(n, QStringLiteral("Bombillo LED"), 7000, {{"codigo_barras", "7708000000013"}, {"stock_inicial", 9}});
        RegistroPeticiones fe;
        Pos s(n);
        // A business without electronic invoicing: its settings read, invoicing not offered.
        QTRY_COMPARE(fe.contar(QStringLiteral("GET /api/facturacion-electronica/%1/config").arg(n.idNegocio)), 1);
        QVERIFY(!s.p->facturacionSinLeer());
        QVERIFY(!s.p->facturacionDisponible());
        s.escanear(QStringLiteral("7708000000013"));
        RegistroPeticiones red;
        QTest::mouseClick(s.p->botonProcesar(), Qt::LeftButton);
        QTRY_VERIFY(s.modal() && s.modal()->titulo() == QStringLiteral("Caja cerrada"));
        QCOMPARE(red.contar(QStringLiteral("POST /api/ventas/previsualizar")), 0);
        // "Abrir caja" leads to the open-register dialog; the sale is not resumed.
        QTest::mouseClick(s.modal()->findChild<AppButton *>(QStringLiteral("abrirCaja")), Qt::LeftButton);
        QTRY_VERIFY(s.modal() && s.modal()->titulo() != QStringLiteral("Caja cerrada") && !s.modal()->cerrando());
        QCOMPARE(red.contar(QStringLiteral("POST /api/ventas/previsualizar")), 0);
    }

    // ------------------------------------------------------------------ the server's preview

    // A product and a service with its default withholding concept, a customer who withholds IVA
    // picked in the field, the concept picked in the drop-down: "Procesar venta" shows the
    // server's own figures. "Sin retención" takes the withholding at source away.
    void vistaPreviaDelServidor()
    {
        const NegocioPrueba n = negocio();
        producto(n, QStringLiteral("Varilla corrugada"), 119000, {{"codigo_barras", "7710000000014"}, {"stock_inicial", 50}});
        sembrarServicio(*srv_, n, QStringLiteral("Asesoría técnica"), 4760000);
        sembrarCliente(*http_, n, QStringLiteral("900777888"), {{"nombre", "CONSTRUCTORA DEL VALLE SAS"}, {"retiene_iva", true}});
        QVERIFY(abrirCaja(*http_, n) > 0);
        Pos s(n);
        s.escanear(QStringLiteral("7710000000014"));
        QVERIFY(s.pulsarEnCatalogo(QStringLiteral("Asesoría técnica")));
        QTRY_VERIFY(s.editor());
        QCOMPARE(s.editor()->textoDisponibilidad(), QStringLiteral("Servicio — sin control de existencias"));
        QTest::mouseClick(s.editor()->botonConfirmar(), Qt::LeftButton);
        QTRY_COMPARE(s.carrito().size(), 2);
        // The service suggests its concept.
        QCOMPARE(s.p->conceptoRetencion(), std::optional<QString>(QStringLiteral("servicios_generales")));
        QVERIFY(s.p->campoRetencion()->isVisible());

        s.elegirCliente(QStringLiteral("valle"));

        // The concept, chosen by hand from the drop-down (the configuration's name).
        QVERIFY(s.p->configRetenciones().has_value());
        QString nombreConcepto;
        for (const ConceptoRetencion &c : s.p->configRetenciones()->conceptos)
            if (c.codigo == QStringLiteral("servicios_generales"))
                nombreConcepto = c.nombre;
        QVERIFY(!nombreConcepto.isEmpty());
        QVERIFY(elegirEnMenu(s.p->campoRetencion()->abrir(), nombreConcepto));
        QVERIFY(s.p->conceptoElegido());

        // The server's figures for the same request.
        const RespuestaHttp esperado = http_->post(QStringLiteral("/api/ventas/previsualizar"), s.p->solicitudPrevisualizacion().toJson(), n.access);
        QCOMPARE(esperado.status, 200);
        QVERIFY(esperado.json.value("valor_retencion").toDouble() > 0);
        QVERIFY(esperado.json.value("valor_reteiva").toDouble() > 0);
        QSignalSpy lista(s.p, &VentasScreen::vistaPreviaLista);
        QTest::mouseClick(s.p->botonProcesar(), Qt::LeftButton);
        QVERIFY(lista.wait(10000));
        QVERIFY(s.p->vistaPrevia().has_value());
        const auto texto = [&](const char *nombre) {
            auto *l = s.p->findChild<QLabel *>(QLatin1String(nombre));
            return l && l->isVisible() ? l->text() : QString();
        };
        QCOMPARE(texto("previaRetencion"), QStringLiteral("− ") + moneda::formatoMoneda(esperado.json.value("valor_retencion").toDouble()));
        QCOMPARE(texto("previaReteiva"), QStringLiteral("− ") + moneda::formatoMoneda(esperado.json.value("valor_reteiva").toDouble()));
        QCOMPARE(texto("previaReteica"), QString());
        QCOMPARE(texto("previaTotal"), moneda::formatoMoneda(esperado.json.value("total_final").toDouble()));
        // The charge dialog opened with the preview; cancelled, the sale stays as it was.
        QTRY_VERIFY(s.cobro());
        s.modal()->cerrarCon({});
        QTRY_VERIFY(!s.p->botonProcesar()->ocupado());
        guardarCapturaVentana(s, "pos_vista_previa.png");
        // The same pane on the smallest window, dark and with the large text scale.
        // The figures keep their monospaced font through the change of theme.
        s.ventana->resize(1200, 800);
        AppTheme::fijarEscalaTexto(1.3);
        aplicarTema(*qApp, true, false);
        QCOMPARE(s.p->findChild<QLabel *>(QStringLiteral("subtotal"))->font().family(),
                 AppType::fuente(QStringLiteral("JetBrains Mono"), 13.5, 600).family());
        guardarCapturaVentana(s, "pos_vista_previa_1200x800_oscuro_letra_grande.png");
        AppTheme::fijarEscalaTexto(1.0);
        aplicarTema(*qApp, false, false);
        s.ventana->resize(1280, 860);

        // "Sin retención": the old figures go at once; the next preview has no withholding at source.
        QVERIFY(elegirEnMenu(s.p->campoRetencion()->abrir(), QStringLiteral("Sin retención")));
        QVERIFY(!s.p->vistaPrevia().has_value());
        QVERIFY(s.p->campoRetencion()->isVisible());
        QTest::mouseClick(s.p->botonProcesar(), Qt::LeftButton);
        QVERIFY(lista.wait(10000));
        QCOMPARE(texto("previaRetencion"), QString());
        QVERIFY(!texto("previaReteiva").isEmpty());
        // The cashier's "Sin retención" holds: one more unit of the service suggests nothing, and the
        // changed cart drops the figures shown.
        QTest::mouseClick(s.p->listaCarrito()->viewport(), Qt::LeftButton, {}, s.p->listaCarrito()->rectEditar(1).center());
        QTRY_VERIFY(s.editor());
        escribir(s.editor()->campoCantidad(), QStringLiteral("2"));
        QTest::keyClick(s.editor()->campoCantidad()->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(s.carrito()[1].cantidad(), 2.0);
        QCOMPARE(s.p->conceptoRetencion(), std::nullopt);
        QVERIFY(!s.p->vistaPrevia().has_value());
    }

    // A preview whose sale changed while it travelled is dropped; a product deactivated since the
    // catalogue was read is refused by the server with its text.
    void vistaPreviaVencidaYRechazada()
    {
        const NegocioPrueba n = negocio();
        const qint64 martillo = producto(n, QStringLiteral("Martillo"), 25000, {{"codigo_barras", "7711000000011"}, {"stock_inicial", 5}});
        sembrarCliente(*http_, n, QStringLiteral("800111222"), {{"nombre", "FERRETERÍA CENTRAL"}});
        QVERIFY(abrirCaja(*http_, n) > 0);
        Pos s(n);
        s.escanear(QStringLiteral("7711000000011"));
        s.elegirCliente(QStringLiteral("central"));

        // The customer changes while the preview is on its way: its answer is not shown.
        RegistroPeticiones red;
        QSignalSpy lista(s.p, &VentasScreen::vistaPreviaLista);
        QTest::mouseClick(s.p->botonProcesar(), Qt::LeftButton);
        QTest::mouseClick(s.p->findChild<QWidget *>(QStringLiteral("cambiarCliente")), Qt::LeftButton);
        QTRY_COMPARE(red.contar(QStringLiteral("POST /api/ventas/previsualizar")), 1);
        QTest::qWait(50);
        QCOMPARE(lista.count(), 0);
        QVERIFY(!s.p->vistaPrevia().has_value());
        QTRY_VERIFY(!s.p->cliente().has_value());

        // Deactivated behind the cashier's back: the server's text, no figures.
        srv_->db().ejecutar(QStringLiteral("UPDATE productos SET activo = 0 WHERE id_producto = :p"), {{":p", martillo}});
        QTest::mouseClick(s.p->botonProcesar(), Qt::LeftButton);
        QVERIFY(lista.wait(10000));
        // Only this answer was shown: the stale one, answered first, never reached the screen.
        QCOMPARE(lista.count(), 1);
        QVERIFY(!s.p->vistaPrevia().has_value());
        QVERIFY(hayToast(QStringLiteral("El producto «Martillo» fue desactivado y ya no se puede vender. Quítalo del carrito."),
                         OrvaneToast::Variante::error));
    }

    // The smallest window with the largest text, once a customer, a withholding concept and the
    // server's preview show: the cart keeps about four rows in sight (the pane scrolls rather than
    // squeeze it) and "Procesar venta" stays whole; on a large window nothing scrolls. Pictures at
    // both sizes, light and dark.
    void carritoEnVentanaPequena()
    {
        const NegocioPrueba n = negocio();
        for (int i = 1; i <= 5; ++i)
            producto(n, QStringLiteral("Tornillo drywall %1 pulgadas").arg(i), 1200.0 * i,
                     {{"codigo_barras", QStringLiteral("771300000001%1").arg(i)}, {"stock_inicial", 100}});
        sembrarServicio(*srv_, n, QStringLiteral("Asesoría técnica"), 4760000);
        sembrarCliente(*http_, n, QStringLiteral("900777111"), {{"nombre", "CONSTRUCTORA DEL VALLE SAS"}, {"retiene_iva", true}});
        QVERIFY(abrirCaja(*http_, n) > 0);
        const int fila = CarritoLineaTile::kAlto + CarritoLineaTile::kSeparacion;
        AppTheme::fijarEscalaTexto(1.3);
        for (const bool oscuro : {false, true}) {
            aplicarTema(*qApp, oscuro, false);
            Pos s(n, QSize(1200, 800));
            for (int i = 1; i <= 5; ++i)
                s.escanear(QStringLiteral("771300000001%1").arg(i));
            QVERIFY(s.pulsarEnCatalogo(QStringLiteral("Asesoría técnica")));
            QTRY_VERIFY(s.editor());
            QTest::mouseClick(s.editor()->botonConfirmar(), Qt::LeftButton);
            QTRY_COMPARE(s.carrito().size(), 6);
            s.elegirCliente(QStringLiteral("900777111"));
            QVERIFY(s.p->campoRetencion()->isVisible());
            QSignalSpy lista(s.p, &VentasScreen::vistaPreviaLista);
            QTest::mouseClick(s.p->botonProcesar(), Qt::LeftButton);
            QVERIFY(lista.wait(10000));
            QTRY_VERIFY(s.cobro());
            s.modal()->cerrarCon({});
            QTRY_VERIFY(!s.modal());
            QTRY_VERIFY(!s.p->botonProcesar()->ocupado());
            QVERIFY(s.p->vistaPrevia().has_value());
            // The scans' toasts would cover the pane's top in the pictures.
            for (OrvaneToastCard *t : s.ventana->findChildren<OrvaneToastCard *>())
                t->descartar();
            QTRY_VERIFY(toasts().isEmpty());
            for (const QSize tam : {QSize(1200, 800), QSize(1920, 1080)}) {
                s.ventana->resize(tam);
                captura(s.ventana.get(), QStringLiteral("pos_carrito_%1x%2_%3_letra_grande.png").arg(tam.width()).arg(tam.height()).arg(oscuro ? "oscuro" : "claro"));
                QListView *carrito = s.p->listaCarrito();
                const int visible = carrito->visibleRegion().boundingRect().height();
                QVERIFY2(visible >= 3.5 * fila, qPrintable(QString::number(visible)));
                AppButton *procesar = s.p->botonProcesar();
                QCOMPARE(procesar->visibleRegion().boundingRect().size(), procesar->size());
                QScrollBar *barra = s.p->panelCarrito()->verticalScrollBar();
                const auto totalesEnteros = [&] {
                    for (const char *nombre : {"totalPagar", "previaTotal"}) {
                        auto *l = s.p->findChild<QLabel *>(QLatin1String(nombre));
                        QVERIFY(l);
                        QCOMPARE(l->visibleRegion().boundingRect().size(), l->size());
                    }
                };
                if (tam.height() >= 1000) {
                    // Everything fits: nothing scrolls, the cart takes the room that is left.
                    QCOMPARE(barra->maximum(), 0);
                    QCOMPARE(visible, carrito->height());
                    totalesEnteros();
                } else {
                    // The totals and the preview are a scroll away.
                    QVERIFY(barra->maximum() > 0);
                    barra->setValue(barra->maximum());
                    captura(s.ventana.get(), QStringLiteral("pos_carrito_%1x%2_%3_letra_grande_abajo.png")
                                                 .arg(tam.width()).arg(tam.height()).arg(oscuro ? "oscuro" : "claro"));
                    totalesEnteros();
                    barra->setValue(0);
                }
            }
        }
        AppTheme::fijarEscalaTexto(1.0);
        aplicarTema(*qApp, false, false);
    }

    // Pictures for review: a cart of several lines (packaged, retail, a service line, a long name)
    // at 1200 × 800 and 1920 × 1080, light and dark, and with the large text scale.
    void capturas()
    {
        const NegocioPrueba n = negocio();
        producto(n, QStringLiteral("Arroz Diana 500 g"), 2500, {{"codigo_barras", "7709000000011"}, {"stock_inicial", 40}, {"referencia", "AR-500"}});
        producto(n, QStringLiteral("Queso campesino"), 18000, {{"stock_inicial", 3}, {"permite_menudeo", true}, {"unidad_medida", "Kilo"}});
        producto(n, QStringLiteral("Detergente Ariel multiusos líquido concentrado 3 litros con suavizante"), 42900,
                 {{"codigo_barras", "7709000000028"}, {"stock_inicial", 12}});
        producto(n, QStringLiteral("Pilas AA x 4"), 9900, {{"codigo_barras", "7709000000035"}, {"stock_inicial", 0}});
        for (int i = 1; i <= 8; ++i)
            producto(n, QStringLiteral("Galletas Noel %1").arg(i), 3200 + 100 * i, {{"stock_inicial", 20}});
        const auto llenar = [&](Pos &s) {
            s.escanear(QStringLiteral("7709000000011"));
            s.escanear(QStringLiteral("7709000000011"));
            s.escanear(QStringLiteral("7709000000028"));
            QList<LineaCarrito> l = s.carrito();
            QJsonObject queso;
            for (const ItemCatalogo &e : VentasScreen::catalogoEn(*s.ambito).state().filas)
                if (e.nombre() == QStringLiteral("Queso campesino"))
                    queso = linea_escaneada::lineaDeUnaUnidad(e.json).json;
            queso["es_menudeo"] = true;
            queso["cantidad"] = 0.25;
            queso["total_linea"] = 4500.0;
            queso["unidad_medida"] = "1/4 Kilo";
            l.append(LineaCarrito::fromJson(queso));
            l.append(LineaCarrito::fromJson({{"tipo_item", "servicio"}, {"id_servicio", 1}, {"nombre", "Instalación a domicilio"},
                                              {"unidad_medida", "Servicio"}, {"precio_unitario", 35000.0}, {"total_linea", 35000.0},
                                              {"cantidad", 1.0}, {"iva_rate", 0.19}}));
            s.p->venta().setCarrito(l);
        };
        for (const bool oscuro : {false, true}) {
            aplicarTema(*qApp, oscuro, false);
            for (const QSize tam : {QSize(1200, 800), QSize(1920, 1080)}) {
                Pos s(n, tam);
                llenar(s);
                captura(s.ventana.get(), QStringLiteral("pos_%1x%2_%3.png").arg(tam.width()).arg(tam.height()).arg(oscuro ? "oscuro" : "claro"));
            }
        }
        aplicarTema(*qApp, false, false);
        AppTheme::fijarEscalaTexto(1.3);
        {
            Pos s(n, QSize(1200, 800));
            llenar(s);
            captura(s.ventana.get(), QStringLiteral("pos_1200x800_letra_grande.png"));
            // A name shortened in the catalogue or the cart reads whole in the row's tooltip; one that fits has none.
            const QString detergente = QStringLiteral("Detergente Ariel multiusos líquido concentrado 3 litros con suavizante");
            const auto tooltipFila = [](QListView *v, const QString &nombre) -> std::optional<QString> {
                for (int f = 0; f < v->model()->rowCount(); ++f) {
                    const QModelIndex i = v->model()->index(f, 0);
                    if (i.data(Qt::DisplayRole).toString() != nombre)
                        continue;
                    v->scrollTo(i);
                    const QPoint centro = v->visualRect(i).center();
                    QHelpEvent e(QEvent::ToolTip, centro, v->viewport()->mapToGlobal(centro));
                    QCoreApplication::sendEvent(v->viewport(), &e);
                    return QToolTip::isVisible() ? QToolTip::text() : QString();
                }
                return std::nullopt;
            };
            QCOMPARE(tooltipFila(s.p->listaCatalogo(), detergente).value_or(QString()).section(QLatin1Char('\n'), 0, 0), detergente);
            QCOMPARE(tooltipFila(s.p->listaCarrito(), detergente).value_or(QString()).section(QLatin1Char('\n'), 0, 0), detergente);
            QToolTip::hideText();
            QTRY_VERIFY(!QToolTip::isVisible());
            QCOMPARE(tooltipFila(s.p->listaCatalogo(), QStringLiteral("Galletas Noel 1")), std::optional<QString>(QString()));
            QVERIFY(s.pulsarEnCatalogo(QStringLiteral("Queso campesino")));
            QTRY_VERIFY(s.editor());
            QTest::mouseClick(s.editor()->findChild<QWidget *>(QStringLiteral("modoMenudeo")), Qt::LeftButton);
            captura(s.ventana.get(), QStringLiteral("pos_editor_letra_grande.png"));
        }
        AppTheme::fijarEscalaTexto(1.0);
    }

    // The point of sale with a cart and its "Confirmar venta" with cash received and change, as
    // a cashier sees them at both window sizes, every text scale and both themes: no text cut,
    // shortened or with an amount split from its "$", nothing over something else (each is
    // captured to be looked at).
    void pantallasEnVariantes_data() { tablaVariantes(); }
    void pantallasEnVariantes()
    {
        QFETCH(Variante, variante);
        if (!tiendaVariantes_.idNegocio) {
            tiendaVariantes_ = negocio();
            producto(tiendaVariantes_, QStringLiteral("Arroz Diana 500 g"), 2500, {{"codigo_barras", "7708000000014"}, {"stock_inicial", 400}});
            producto(tiendaVariantes_, QStringLiteral("Detergente Ariel multiusos líquido concentrado 3 litros con suavizante"), 42900,
                     {{"codigo_barras", "7708000000021"}, {"stock_inicial", 400}});
            producto(tiendaVariantes_, QStringLiteral("Cemento gris Argos uso general 50 kg"), 1389900,
                     {{"codigo_barras", "7708000000038"}, {"stock_inicial", 400}});
            for (int i = 1; i <= 6; ++i)
                producto(tiendaVariantes_, QStringLiteral("Galletas Noel %1").arg(i), 3200 + 100 * i, {{"stock_inicial", 20}});
            QVERIFY(abrirCaja(*http_, tiendaVariantes_) > 0);
        }
        EnVariante en(variante);
        Pos s(tiendaVariantes_, areaDePantalla(variante.ventana));
        s.escanear(QStringLiteral("7708000000014"));
        s.escanear(QStringLiteral("7708000000021"));
        for (int i = 0; i < 12; ++i)
            s.escanear(QStringLiteral("7708000000038"));
        QTRY_COMPARE(s.carrito().size(), 3);
        for (OrvaneToastCard *t : s.ventana->findChildren<OrvaneToastCard *>())
            t->descartar();
        QTRY_VERIFY(toasts().isEmpty());
        captura(s.ventana.get(), capturaDeFila(QStringLiteral("pos_carrito")));
        QCOMPARE(primerRecorte(s.ventana.get()), QString());
        QCOMPARE(primerTextoCortado(s.ventana.get()), QString());

        QTest::mouseClick(s.p->botonProcesar(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(s.cobro(), 10000);
        ConfirmarVentaDialog *d = s.cobro();
        QTRY_VERIFY(d->recibido()->isVisible());
        // Short of the total: the notice names both amounts.
        escribir(d->recibido(), QStringLiteral("16000000"));
        QVERIFY(!d->avisoRecibido().isEmpty());
        QCOMPARE(primerRecorte(s.modal()), QString());
        QCOMPARE(primerTextoCortado(s.modal()), QString());
        escribir(d->recibido(), QStringLiteral("17000000"));
        QVERIFY(d->avisoRecibido().isEmpty());
        QVERIFY(d->textoCambio() != QStringLiteral("$ 0"));
        captura(s.ventana.get(), capturaDeFila(QStringLiteral("pos_confirmar_venta")));
        QCOMPARE(primerRecorte(s.modal()), QString());
        QCOMPARE(primerTextoCortado(s.modal()), QString());
        s.modal()->cerrarCon({});
        QTRY_VERIFY(!s.modal());
    }

private:
    NegocioPrueba tiendaVariantes_;
    static void guardarCapturaVentana(Pos &s, const char *nombre) { captura(s.ventana.get(), QString::fromLatin1(nombre)); }
};

QTEST_MAIN(TstVentasScreen)
#include "tst_ventas_screen.moc"
