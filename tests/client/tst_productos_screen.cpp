// The products screen and the product editor, driven offscreen with real clicks and typing
// against the stand-in server running in this process; the stale-answer rule and refused saves
// against a scripted server.
#include "apoyo_suite.h"
#include "servidor_simulado.h"

#include "screens/productos_screen.h"
#include "services/resultado_servicio.h"
#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "utils/constantes.h"
#include "utils/moneda.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/estado_vacio_productos.h"
#include "widgets/shared/form_fields.h"
#include "widgets/dialogos/producto_modal.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {
// A run of the screen: a fresh scope signed in as `n` and the screen in a 1280 × 860 window.
struct Pantalla : PantallaPrueba<ProductosContent> {
    using PantallaPrueba::PantallaPrueba;

    // Returns a reference to the screen's live list state, so reads after each reload see the new
    // rows.
    const EstadoLista<FichaProducto> &estado() const { return p->estadoLista(); }
    // Table rows are found by the key "producto_<id>".
    FilaTabla fila(qint64 id) const { return PantallaPrueba::fila(QStringLiteral("producto_%1").arg(id)); }
    AccionTabla accion(qint64 id, const QString &nombre) const { return fila(id).accion(nombre); }
    // Names come out in the order of the loaded rows, which the sort checks depend on.
    QStringList nombres() const
    {
        QStringList l;
        for (const FichaProducto &f : estado().filas)
            l << f.nombre();
        return l;
    }
    // Returns the open product editor, or nothing while none is open; tests poll it with
    // QTRY_VERIFY after a click.
    ProductoModal *editor() const { return dialogo<ProductoModal>(); }
};

// The static counter gives a new suffix on each call (ps1, ps2, …) for as long as the process
// runs, so every test registers its own business or role and never sees data from another test.
QString sufijo()
{
    static int n = 0;
    return QStringLiteral("ps%1").arg(++n);
}
}

class TstProductosScreen : public SuitePantallas {
    Q_OBJECT

    NegocioPrueba negocio(const QString &modo = QStringLiteral("comercio"))
    {
        // Each call registers a new business in the given mode; "comercio" is the default.
        return registrarNegocio(*http_, sufijo(), modo);
    }

private slots:
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("productos")), qPrintable(fallo_)); }

    void init()
    {
        // Points the client back at the shared server before each test, because the failure tests
        // point it at their own scripted server.
        constantes::fijarDireccionServidor(srv_->url());
        // Resets the light theme, because the first test switches the theme while it takes
        // screenshots.
        aplicarTema(*qApp, false, false);
    }

    void cleanupTestCase() { terminar(); }

    // ------------------------------------------------------------------ list, cards, pictures

    void listaYTarjetasDelResumen()
    {
        const NegocioPrueba n = negocio();
        QVERIFY(n.idNegocio > 0);
        // This product has no cost, so it has no margin; the margin check below relies on that.
        const qint64 arroz = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Arroz Diana 500 g"), 2500,
                                                                      {{"referencia", "AR-500"}, {"codigo_barras", "7701234567890"}, {"stock_inicial", 40}}));
        sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Aceite Premier 1 L"), 12999.6,
                                                  {{"referencia", "AC-1000"}, {"stock_inicial", 3}, {"costo_unitario", 8000}}));
        // Sold by the kilo with retail allowed and 1000 divisions.
        sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Queso campesino"), 9800,
                                                  {{"referencia", "QS-01"}, {"unidad_medida", "Kilo"}, {"permite_menudeo", true},
                                                   {"unidades_por_empaque", 1000}, {"costo_unitario", 6000}, {"stock_inicial", 2}}));
        // Sale rate 0.08 with tribute 4 and a purchase IVA of 0.19; this is the product the editor
        // screenshots open.
        sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Cerveza Club Colombia"), 4200,
                                                  {{"referencia", "CV-330"}, {"iva_rate", 0.08}, {"tribute_id", 4}, {"iva_compra_rate", 0.19}}));
        const qint64 inactivo = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Gaseosa retornable"), 2000, {{"referencia", "GS-01"}}));
        // Deactivating is a plain PUT of {"activo": false}; the status 200 is checked so the setup
        // cannot fail silently.
        QCOMPARE(http_->put(QStringLiteral("/api/productos/%1").arg(inactivo), {{"activo", false}}, n.access).status, 200);

        Pantalla s(n);
        QVERIFY(s.cargada());
        QCOMPARE(s.estado().filas.size(), 5);
        // The default sort is by name, ascending, so the oil's name sorts first.
        QCOMPARE(s.nombres().first(), QStringLiteral("Aceite Premier 1 L"));
        // Cards: the total of the answer and the server's low-stock figure.
        const RespuestaHttp r = http_->get(QStringLiteral("/api/productos/inventario/%1?page=1").arg(n.idNegocio), n.access);
        const qint64 bajo = r.json.value(QStringLiteral("resumen")).toObject().value(QStringLiteral("bajo_stock")).toInteger();
        QCOMPARE(bajo, 3);   // stock 3, stock 2 and the beer with none; the inactive one is not counted
        // The total card shows the page total with a plural noun.
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), QStringLiteral("5 productos"));
        QCOMPARE(s.kpi(QStringLiteral("kpiBajoStock")), QStringLiteral("3 alertas"));
        // Rows: inactive dimmed with "Reactivar", active ones with "Eliminar"; margin as sent.
        QVERIFY(s.fila(inactivo).atenuada());
        QVERIFY(s.accion(inactivo, QStringLiteral("reactivar")));
        // Editing is disabled on an inactive row; only reactivation is offered.
        QVERIFY(!s.accion(inactivo, QStringLiteral("editar")).habilitada());
        const FichaProducto aceite = s.estado().filas.first();
        QVERIFY(s.accion(*aceite.idProducto(), QStringLiteral("eliminar")).habilitada());
        // The first column shows the commercial code.
        QCOMPARE(s.fila(*aceite.idProducto()).texto(0), aceite.codigoComercial().value());
        // The margin column shows textoMargen of the raw margin value, which must agree with
        // formatting the parsed margin with moneda::formatearNumero and a percent sign.
        QCOMPARE(ProductosContent::textoMargen(aceite.json.value(QStringLiteral("margen"))),
                 moneda::formatearNumero(aceite.margen(), 0, 3) + QLatin1Char('%'));
        QCOMPARE(s.fila(*aceite.idProducto()).texto(QStringLiteral("margen")), ProductosContent::textoMargen(aceite.json.value(QStringLiteral("margen"))));
        // A product without cost has no margin to show, not 0 %.
        QCOMPARE(s.fila(arroz).texto(QStringLiteral("margen")), QString::fromUtf8("—"));
        QVERIFY(!visible<AppPaginator>(s.p));   // one page: no paginator

        // The same window is captured in the light theme and then in the dark theme.
        captura(&*s.ventana, QStringLiteral("productos_claro.png"));
        aplicarTema(*qApp, true, false);
        QCoreApplication::processEvents();
        captura(&*s.ventana, QStringLiteral("productos_oscuro.png"));

        // The editor of a product sold with INC, in both themes.
        const FichaProducto cerveza = s.estado().filas.at(2);
        QCOMPARE(cerveza.nombre(), QStringLiteral("Cerveza Club Colombia"));
        pulsar(s.accion(*cerveza.idProducto(), QStringLiteral("editar")));
        QTRY_VERIFY(s.editor());
        QCoreApplication::processEvents();
        captura(&*s.ventana, QStringLiteral("producto_editor_oscuro.png"));
        aplicarTema(*qApp, false, false);
        QCoreApplication::processEvents();
        captura(&*s.ventana, QStringLiteral("producto_editor_claro.png"));
        // Cancelling closes the editor without saving.
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Cancelar")), Qt::LeftButton);
        QTRY_VERIFY(!s.modal());
    }

    void tarjetasSinResumenCuentanLaPagina()
    {
        // Without `resumen`, the rows of the page with stock at most 5 (or none).
        QJsonArray items;
        // Builds 50 rows: stocks 0 to 4, one stock of exactly 5.0, one with no stock key, and the
        // rest with stock 13 and up.
        for (int i = 0; i < 50; ++i) {
            QJsonObject o{{"id_producto", i + 1}};
            if (i < 5)
                o.insert(QStringLiteral("stock_actual"), i);      // 0..4
            else if (i == 5)
                o.insert(QStringLiteral("stock_actual"), 5.0);
            else if (i > 6)
                o.insert(QStringLiteral("stock_actual"), 6 + i);
            items.append(o);                                     // i == 6: no stock key
        }
        QList<FichaProducto> filas;
        for (const QJsonValue &v : items)
            filas << FichaProducto::fromJson(v.toObject());
        // With no summary, the count comes from the page: five rows with 0–4, the row with 5.0 (at
        // most 5 counts) and the row with no stock make 7.
        QCOMPARE(ProductosContent::bajoStockDe({}, filas), 7);
        // A summary that carries bajo_stock overrides the count taken from the page.
        QCOMPARE(ProductosContent::bajoStockDe({{"bajo_stock", 1}}, filas), 1);
        // A decimal comma is used, and up to three decimals are kept.
        QCOMPARE(ProductosContent::textoMargen(23.456), QStringLiteral("23,456%"));
        // A negative margin keeps its sign, and the trailing zero is dropped.
        QCOMPARE(ProductosContent::textoMargen(-13.05), QStringLiteral("-13,05%"));
        // A null margin shows as "0%".
        QCOMPARE(ProductosContent::textoMargen(QJsonValue()), QStringLiteral("0%"));
    }

    // ------------------------------------------------------------------ create and edit

    void crearProducto()
    {
        const NegocioPrueba n = negocio();
        Pantalla s(n);
        QVERIFY(s.cargada());
        // A new business has no products, so the empty-state panel is shown.
        QVERIFY(visible<AppEmptyState>(s.p));
        QTest::mouseClick(s.p->findChild<AppButton *>(QStringLiteral("nuevoProducto")), Qt::LeftButton);
        QTRY_VERIFY(s.editor());
        ProductoModal *e = s.editor();
        QCOMPARE(s.modal()->titulo(), QStringLiteral("Nuevo producto"));
        // The spaces around the reference are trimmed before it is sent.
        escribir(e, QStringLiteral("referencia"), QStringLiteral(" LC-1100 "));
        escribir(e, QStringLiteral("codigoBarras"), QStringLiteral("7702001043261"));
        escribir(e, QStringLiteral("nombre"), QStringLiteral("Leche entera 1100 ml"));
        escribir(e, QStringLiteral("precio"), QStringLiteral("4500"));
        // The price box regroups the digits with a thousands dot as they are typed.
        QCOMPARE(textoDe(e, QStringLiteral("precio")), QStringLiteral("4.500"));
        QVERIFY(elegir(e, QStringLiteral("presentacion"), QStringLiteral("Litro")));
        // Choosing the 5% rate must give iva_rate 0.05 with tribute 1 and no purchase rate, as the
        // server record shows below.
        QVERIFY(elegir(e, QStringLiteral("tarifa"), QStringLiteral("5% — Diferencial")));
        const QJsonObject cuerpo = e->cuerpo();
        QCOMPARE(cuerpo.value("referencia").toString(), QStringLiteral("LC-1100"));
        // A new product's body has no id, and it takes id_negocio from the signed-in business.
        QVERIFY(!cuerpo.contains(QStringLiteral("id_producto")));
        QCOMPARE(cuerpo.value("id_negocio").toInteger(), n.idNegocio);

        // Registering saves and then reloads the list; tras must succeed before the rows can be
        // checked.
        QVERIFY(s.tras([&] { QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Registrar")), Qt::LeftButton); }));
        QTRY_VERIFY(!s.modal());
        QVERIFY(hayToast(QStringLiteral("Producto registrado"), OrvaneToast::Variante::success));
        QCOMPARE(s.nombres(), QStringList{QStringLiteral("Leche entera 1100 ml")});
        const FichaProducto f = s.estado().filas.first();
        const QJsonObject guardado = productoEnServidor(*http_, n, *f.idProducto());
        QCOMPARE(guardado.value("precio_venta").toDouble(), 4500.0);
        QCOMPARE(guardado.value("unidad_medida").toString(), QStringLiteral("Litro"));
        QCOMPARE(guardado.value("iva_rate").toDouble(), 0.05);
        QCOMPARE(guardado.value("tribute_id").toInt(), 1);
        QVERIFY(guardado.value("iva_compra_rate").isNull());
        QCOMPARE(guardado.value("codigo_barras").toString(), QStringLiteral("7702001043261"));
        // With one product the card uses the singular noun.
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), QStringLiteral("1 producto"));
    }

    void creacionEntregaElCuerpoSinId()
    {
        const NegocioPrueba n = negocio();
        Pantalla s(n);
        QVERIFY(s.cargada());
        std::optional<QJsonObject> recibido;
        // Opens the editor directly with a callback instead of through the screen's button.
        ProductoModal::show(s.p, [&](const QJsonObject &c) { recibido = c; }, *s.ambito);
        QTRY_VERIFY(s.editor());
        escribir(s.editor(), QStringLiteral("nombre"), QStringLiteral("Pan tajado"));
        escribir(s.editor(), QStringLiteral("precio"), QStringLiteral("0"));   // a price of 0 is accepted
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Registrar")), Qt::LeftButton);
        QTRY_VERIFY(recibido.has_value());
        QVERIFY(!s.modal());
        QVERIFY(!recibido->contains(QStringLiteral("id_producto")));
        QCOMPARE(recibido->value("nombre").toString(), QStringLiteral("Pan tajado"));
        QCOMPARE(recibido->value("precio_venta").toDouble(), 0.0);
        // The callback gets the body without an id, yet the product is still created on the
        // server.
        QCOMPARE(productosEnServidor(*http_, n), 1);
    }

    void faltanNombreOPrecio_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("precio");
        // A name made only of spaces counts as missing.
        QTest::newRow("sin nombre") << QStringLiteral("   ") << QStringLiteral("1000");
        // An empty price means the price box is never typed into.
        QTest::newRow("sin precio") << QStringLiteral("Azucar") << QString();
    }
    void faltanNombreOPrecio()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, precio);
        const NegocioPrueba n = negocio();
        Pantalla s(n);
        QVERIFY(s.cargada());
        QTest::mouseClick(s.p->findChild<AppButton *>(QStringLiteral("nuevoProducto")), Qt::LeftButton);
        QTRY_VERIFY(s.editor());
        escribir(s.editor(), QStringLiteral("nombre"), nombre);
        if (!precio.isEmpty())
            escribir(s.editor(), QStringLiteral("precio"), precio);
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Registrar")), Qt::LeftButton);
        // A missing field gives a warning toast; the editor stays open with what was typed, and
        // nothing is sent.
        QTRY_VERIFY(hayToast(QStringLiteral("Nombre y precio de venta son obligatorios"), OrvaneToast::Variante::warning));
        QVERIFY(s.editor());
        QCOMPARE(textoDe(s.editor(), QStringLiteral("nombre")), nombre);
        QCOMPARE(productosEnServidor(*http_, n), 0);
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Cancelar")), Qt::LeftButton);
        QTRY_VERIFY(!s.modal());
    }

    void duplicadosRechazados_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("código de barras") << QStringLiteral("codigoBarras") << QStringLiteral("7701111111111")
                                          << QStringLiteral("El código de barras 7701111111111 ya está asignado al producto \"Café molido\"");
        // The stored reference is "CF-250" and the typed one is lowercase, yet it is still
        // refused; the message echoes the text as it was typed.
        QTest::newRow("referencia") << QStringLiteral("referencia") << QStringLiteral("cf-250")
                                    << QStringLiteral("La referencia cf-250 ya está asignada al producto \"Café molido\"");
    }
    void duplicadosRechazados()
    {
        QFETCH(QString, campo);
        QFETCH(QString, valor);
        QFETCH(QString, mensaje);
        const NegocioPrueba n = negocio();
        sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Café molido"), 8900,
                                                  {{"referencia", "CF-250"}, {"codigo_barras", "7701111111111"}}));
        Pantalla s(n);
        QVERIFY(s.cargada());
        QTest::mouseClick(s.p->findChild<AppButton *>(QStringLiteral("nuevoProducto")), Qt::LeftButton);
        QTRY_VERIFY(s.editor());
        escribir(s.editor(), QStringLiteral("nombre"), QStringLiteral("Cafe de otra marca"));
        escribir(s.editor(), QStringLiteral("precio"), QStringLiteral("9500"));
        escribir(s.editor(), campo, valor);
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Registrar")), Qt::LeftButton);
        // The server's refusal is shown as an error toast, and the editor keeps the typed value.
        QTRY_VERIFY(hayToast(mensaje, OrvaneToast::Variante::error));
        QVERIFY(s.editor());   // still open, with what was typed
        QCOMPARE(textoDe(s.editor(), campo), valor);
        // Only the product seeded at the start exists.
        QCOMPARE(productosEnServidor(*http_, n), 1);
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Cancelar")), Qt::LeftButton);
        QTRY_VERIFY(!s.modal());
    }

    void editarSinTocarElPrecioLoConserva()
    {
        const NegocioPrueba n = negocio();
        const qint64 id = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Aceite girasol"), 12999.6, {{"referencia", "AG-1"}}));
        Pantalla s(n);
        QVERIFY(s.cargada());
        pulsar(s.accion(id, QStringLiteral("editar")));
        QTRY_VERIFY(s.editor());
        QCOMPARE(s.modal()->titulo(), QStringLiteral("Editar producto"));
        // The box shows the stored price exactly, cents included, and sends what it shows.
        QCOMPARE(textoDe(s.editor(), QStringLiteral("precio")), QStringLiteral("12.999,60"));
        QCOMPARE(textoDe(s.editor(), QStringLiteral("referencia")), QStringLiteral("AG-1"));
        escribir(s.editor(), QStringLiteral("nombre"), QStringLiteral("Aceite de girasol 900 ml"));
        // The body still sends the stored 12999.6 exactly, with no rounding from the box's text,
        // along with the product's id.
        QCOMPARE(s.editor()->cuerpo().value("precio_venta").toDouble(), 12999.6);
        QCOMPARE(s.editor()->cuerpo().value("id_producto").toInteger(), id);
        QVERIFY(s.tras([&] { QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Guardar cambios")), Qt::LeftButton); }));
        QTRY_VERIFY(!s.modal());
        QVERIFY(hayToast(QStringLiteral("Producto actualizado"), OrvaneToast::Variante::success));
        QCOMPARE(s.nombres(), QStringList{QStringLiteral("Aceite de girasol 900 ml")});
        // Renaming leaves the stored price unchanged.
        QCOMPARE(productoEnServidor(*http_, n, id).value("precio_venta").toDouble(), 12999.6);

        // A price typed again is sent as typed.
        pulsar(s.accion(id, QStringLiteral("editar")));
        QTRY_VERIFY(s.editor());
        escribir(s.editor(), QStringLiteral("precio"), QStringLiteral("14000"));
        QVERIFY(s.tras([&] { QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Guardar cambios")), Qt::LeftButton); }));
        // After a retyped price is saved, the server holds exactly the new value.
        QCOMPARE(productoEnServidor(*http_, n, id).value("precio_venta").toDouble(), 14000.0);
    }

    void entradaInvalidaSeRechazaEnElCampo()
    {
        const NegocioPrueba n = negocio();
        Pantalla s(n);
        QVERIFY(s.cargada());
        QTest::mouseClick(s.p->findChild<AppButton *>(QStringLiteral("nuevoProducto")), Qt::LeftButton);
        QTRY_VERIFY(s.editor());
        ProductoModal *e = s.editor();
        // A price made only of letters is dropped entirely.
        escribir(e, QStringLiteral("precio"), QStringLiteral("abc"));
        QCOMPARE(textoDe(e, QStringLiteral("precio")), QString());
        // Characters that are not digits are removed, so "12x500" becomes 12500, shown with a
        // thousands dot.
        escribir(e, QStringLiteral("precio"), QStringLiteral("12x500"));
        QCOMPARE(textoDe(e, QStringLiteral("precio")), QStringLiteral("12.500"));
        QCOMPARE(e->cuerpo().value("precio_venta").toDouble(), 12500.0);
        // Divisions: whole numbers only; the switch shows the field, its label follows the unit.
        auto *sw = e->findChild<AppSwitch *>(QStringLiteral("menudeo"));
        // The divisions field stays hidden until retail is switched on.
        QVERIFY(!visible<AppTextField>(e, QStringLiteral("divisiones")));
        QVERIFY(elegir(e, QStringLiteral("presentacion"), QStringLiteral("Kilo")));
        QTest::mouseClick(sw, Qt::LeftButton);
        QVERIFY(e->menudeo());
        QTRY_VERIFY(visible<AppTextField>(e, QStringLiteral("divisiones")));
        auto *etiqueta = e->findChild<QLabel *>(QStringLiteral("etiquetaDivisiones"));
        // The label puts a fixed uppercase prefix before the unit as chosen, and it follows later
        // changes of unit.
        QCOMPARE(etiqueta->text(), QStringLiteral("DIVISIONES POR Kilo"));
        QVERIFY(elegir(e, QStringLiteral("presentacion"), QStringLiteral("Litro")));
        QCOMPARE(etiqueta->text(), QStringLiteral("DIVISIONES POR Litro"));
        escribir(e, QStringLiteral("divisiones"), QStringLiteral("2,5"));
        // Divisions take whole numbers only, so the comma is removed and "2,5" becomes 25.
        QCOMPARE(textoDe(e, QStringLiteral("divisiones")), QStringLiteral("25"));
        escribir(e, QStringLiteral("divisiones"), QStringLiteral("12"));
        QCOMPARE(e->cuerpo().value("unidades_por_empaque").toInteger(), 12);
        captura(&*s.ventana, QStringLiteral("producto_nuevo_menudeo.png"));
        QCOMPARE(e->cuerpo().value("permite_menudeo").toBool(), true);
        // Switching it off sends one division again.
        QTest::mouseClick(sw, Qt::LeftButton);
        QVERIFY(!e->menudeo());
        // Switching retail off sends 1 division, whatever was typed before.
        QCOMPARE(e->cuerpo().value("unidades_por_empaque").toInteger(), 1);
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Cancelar")), Qt::LeftButton);
        QTRY_VERIFY(!s.modal());
        // Cancelling leaves the server with no products.
        QCOMPARE(productosEnServidor(*http_, n), 0);
    }

    void unidadFueraDeLaLista()
    {
        const NegocioPrueba n = negocio();
        const qint64 id = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Huevos AA"), 15000,
                                                                    {{"unidad_medida", "Docena"}, {"permite_menudeo", true},
                                                                     {"unidades_por_empaque", 12}}));
        Pantalla s(n);
        QVERIFY(s.cargada());
        pulsar(s.accion(id, QStringLiteral("editar")));
        QTRY_VERIFY(s.editor());
        // A stored unit that is not in the standard list is kept as the selection and added as the
        // last option.
        QCOMPARE(s.editor()->unidad(), QStringLiteral("Docena"));
        QCOMPARE(s.editor()->opcionesUnidad().last(), QStringLiteral("Docena"));
        // Eleven standard units plus the added "Docena" make 12 options, and "Par" is the last
        // standard one at index 10.
        QCOMPARE(s.editor()->opcionesUnidad().size(), 12);
        QCOMPARE(s.editor()->opcionesUnidad().at(10), QStringLiteral("Par"));
        QCOMPARE(textoDe(s.editor(), QStringLiteral("divisiones")), QStringLiteral("12"));
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Cancelar")), Qt::LeftButton);
        QTRY_VERIFY(!s.modal());
    }

    // ------------------------------------------------------------------ tax choices by business mode

    void tarifasDeUnProductoNuevo_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QStringList>("claves");
        // A "comercio" business offers three sale rates, and a restaurant adds INC at 8%.
        QTest::newRow("comercio") << QStringLiteral("comercio") << QStringList{"iva_19", "iva_5", "iva_0"};
        QTest::newRow("restaurante") << QStringLiteral("restaurante") << QStringList{"iva_19", "iva_5", "iva_0", "inc_8"};
    }
    void tarifasDeUnProductoNuevo()
    {
        QFETCH(QString, modo);
        QFETCH(QStringList, claves);
        const NegocioPrueba n = negocio(modo);
        Pantalla s(n);
        QVERIFY(s.cargada());
        QTest::mouseClick(s.p->findChild<AppButton *>(QStringLiteral("nuevoProducto")), Qt::LeftButton);
        QTRY_VERIFY(s.editor());
        ProductoModal *e = s.editor();
        QCOMPARE(e->clavesTarifa(), claves);
        // A new product starts on the 19% IVA rate.
        QCOMPARE(e->tarifaVenta(), QStringLiteral("iva_19"));
        // The purchase-rate dropdown stays hidden unless INC is chosen.
        QVERIFY(!visible<AppDropdownField>(e, QStringLiteral("tarifaCompra")));
        const bool conInc = claves.contains(QStringLiteral("inc_8"));
        // elegir returns false when the option is not offered, so the INC choice fails in comercio
        // mode.
        QCOMPARE(elegir(e, QStringLiteral("tarifa"), QStringLiteral("8% — Impuesto al consumo (INC)")), conInc);
        if (conInc) {
            // INC shows the purchase IVA, with "iva_19" preselected, and saves it.
            QTRY_VERIFY(visible<AppDropdownField>(e, QStringLiteral("tarifaCompra")));
            QCOMPARE(e->tarifaCompra(), QStringLiteral("iva_19"));
            escribir(e, QStringLiteral("nombre"), QStringLiteral("Cerveza artesanal"));
            escribir(e, QStringLiteral("precio"), QStringLiteral("9000"));
            QVERIFY(elegir(e, QStringLiteral("tarifaCompra"), QStringLiteral("5% — Diferencial")));
            QVERIFY(s.tras([&] { QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Registrar")), Qt::LeftButton); }));
            const QJsonObject g = productoEnServidor(*http_, n, *s.estado().filas.first().idProducto());
            QCOMPARE(g.value("tribute_id").toInt(), 4);
            QCOMPARE(g.value("iva_rate").toDouble(), 0.08);
            // INC is saved as tribute 4 at rate 0.08, with the purchase IVA taken from the second
            // dropdown.
            QCOMPARE(g.value("iva_compra_rate").toDouble(), 0.05);
        } else {
            QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Cancelar")), Qt::LeftButton);
        }
        QTRY_VERIFY(!s.modal());
    }

    void productoConIncEnComercio()
    {
        const NegocioPrueba n = negocio(QStringLiteral("comercio"));
        // Seeds a product with INC in a "comercio" business, where new products cannot choose INC.
        const qint64 id = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Licor de café"), 45000,
                                                                    {{"iva_rate", 0.08}, {"tribute_id", 4}, {"iva_compra_rate", 0.05}}));
        Pantalla s(n);
        QVERIFY(s.cargada());
        pulsar(s.accion(id, QStringLiteral("editar")));
        QTRY_VERIFY(s.editor());
        ProductoModal *e = s.editor();
        // The product's own tariff is offered, and its purchase IVA shown.
        QCOMPARE(e->clavesTarifa(), (QStringList{"iva_19", "iva_5", "iva_0", "inc_8"}));
        QCOMPARE(e->tarifaVenta(), QStringLiteral("inc_8"));
        QVERIFY(visible<AppDropdownField>(e, QStringLiteral("tarifaCompra")));
        QCOMPARE(e->tarifaCompra(), QStringLiteral("iva_5"));
        QCOMPARE(e->findChild<AppDropdownField *>(QStringLiteral("tarifaCompra"))->textoMostrado(), QStringLiteral("5% — Diferencial"));
        QVERIFY(elegir(e, QStringLiteral("tarifa"), QStringLiteral("5% — Diferencial")));
        // Leaving INC hides the purchase dropdown, and the body then nulls the purchase rate and
        // returns to tribute 1.
        QVERIFY(!visible<AppDropdownField>(e, QStringLiteral("tarifaCompra")));
        const QJsonObject c = e->cuerpo();
        QVERIFY(c.value("iva_compra_rate").isNull());
        QCOMPARE(c.value("tribute_id").toInt(), 1);
        QCOMPARE(c.value("iva_rate").toDouble(), 0.05);
        QVERIFY(s.tras([&] { QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Guardar cambios")), Qt::LeftButton); }));
        const QJsonObject g = productoEnServidor(*http_, n, id);
        QCOMPARE(g.value("tribute_id").toInt(), 1);
        QCOMPARE(g.value("iva_rate").toDouble(), 0.05);
        QVERIFY(g.value("iva_compra_rate").isNull());
    }

    // ------------------------------------------------------------------ search, sort, pages

    void buscarOrdenarYPaginar()
    {
        const NegocioPrueba n = negocio();
        // The names are zero-padded to two digits so that name order matches number order. Each
        // price is 1000 + ((i·37) % 100)·10; for i = 1 that is 1370. Every price stays under the
        // hammer's 35000.
        for (int i = 1; i <= 55; ++i)
            QVERIFY(sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Tornillo %1 mm").arg(i, 2, 10, QLatin1Char('0')),
                                                              1000 + (i * 37) % 100 * 10,
                                                              {{"referencia", QStringLiteral("TR-%1").arg(i)}})) > 0);
        sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Martillo de uña"), 35000, {{"referencia", "MT-16"}}));
        Pantalla s(n);
        QVERIFY(s.cargada());
        // 56 products at 50 per page make 2 pages.
        QCOMPARE(s.estado().filas.size(), 50);
        QCOMPARE(s.estado().totalPaginas, 2);
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), QStringLiteral("56 productos"));
        auto *pag = visible<AppPaginator>(s.p);
        QVERIFY(pag);
        QCOMPARE(pag->textoActual(), QStringLiteral("Mostrando 1–50 de 56 registros"));

        // Page 2.
        QVERIFY(s.tras([&] { QTest::mouseClick(pag->findChild<QWidget *>(QStringLiteral("page_2")), Qt::LeftButton); }));
        QCOMPARE(s.estado().pagina, 2);
        QCOMPARE(s.estado().filas.size(), 6);
        // By name the hammer sorts before every "Tornillo", so page 1 holds it and screws 01 to
        // 49, and page 2 starts at 50.
        QCOMPARE(s.nombres().first(), QStringLiteral("Tornillo 50 mm"));

        // Sorting: a new column starts ascending on page 1; the same column flips.
        CabeceraTabla cab = s.cabecera(QStringLiteral("precio_venta"));
        QVERIFY(cab);
        QVERIFY(s.tras([&] { cab.pulsar(); }));
        // Sorting on a new column returns the list to page 1.
        QCOMPARE(s.estado().pagina, 1);
        QCOMPARE(s.estado().consulta.ordenarPor, QStringLiteral("precio_venta"));
        QVERIFY(s.estado().consulta.ascendente);
        QVERIFY(s.estado().filas.first().precioVenta() <= s.estado().filas.last().precioVenta());
        QVERIFY(cab.esOrden() && cab.ascendente());
        QCOMPARE(cab.nombreIcono(), QStringLiteral("sort-ascending"));
        QVERIFY(s.tras([&] { cab.pulsar(); }));
        QVERIFY(!s.estado().consulta.ascendente);
        // In descending price order the hammer, at 35000, comes first.
        QCOMPARE(s.nombres().first(), QStringLiteral("Martillo de uña"));
        QCOMPARE(s.cabecera(QStringLiteral("precio_venta")).nombreIcono(), QStringLiteral("sort-descending"));
        // Only the column that was clicked last shows as the sort.
        QVERIFY(!s.cabecera(QStringLiteral("nombre")).esOrden());
        QVERIFY(s.tras([&] { s.cabecera(QStringLiteral("nombre")).pulsar(); }));
        QVERIFY(s.estado().consulta.ascendente);
        // Switching to the name column starts ascending again, which puts the hammer first.
        QCOMPARE(s.nombres().first(), QStringLiteral("Martillo de uña"));
        QVERIFY(s.tras([&] { s.cabecera(QStringLiteral("nombre")).pulsar(); }));
        // Clicking the name column again flips it, so "Tornillo 55 mm" leads.
        QCOMPARE(s.nombres().first(), QStringLiteral("Tornillo 55 mm"));

        // Search: one request after the typing pauses, from page 1.
        QVERIFY(s.tras([&] { QTest::mouseClick(visible<AppPaginator>(s.p)->findChild<QWidget *>(QStringLiteral("page_2")), Qt::LeftButton); }));
        QCOMPARE(s.estado().pagina, 2);
        auto *buscador = s.p->findChild<AppSearchBar *>(QStringLiteral("buscarProductos"));
        // Counts loads from here on, so that eight keystrokes giving one load shows the search
        // waits for typing to pause.
        QSignalSpy cargas(s.p, &ProductosContent::cargado);
        QTest::keyClicks(buscador->lineEdit(), QStringLiteral("martillo"));
        QTRY_COMPARE(cargas.count(), 1);
        QCOMPARE(s.estado().pagina, 1);
        QCOMPARE(s.nombres(), QStringList{QStringLiteral("Martillo de uña")});
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), QStringLiteral("1 producto"));
        QVERIFY(!visible<AppPaginator>(s.p));
        QVERIFY(s.tras([&] { QTest::keyClicks(buscador->lineEdit(), QStringLiteral(" zz")); }));
        // " zz" matches nothing, so the empty panel appears with its no-results title.
        QVERIFY(visible<AppEmptyState>(s.p));
        QCOMPARE(visible<AppEmptyState>(s.p)->titulo(), QStringLiteral("No se encontraron productos"));
        // The cards speak of what is shown: no products, no alerts.
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), QStringLiteral("0 productos"));
        QCOMPARE(s.kpi(QStringLiteral("kpiBajoStock")), QStringLiteral("0 alertas"));
        captura(&*s.ventana, QStringLiteral("productos_sin_resultados.png"));
    }

    void filtroDeEstado()
    {
        const NegocioPrueba n = negocio();
        const qint64 a = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Activo uno"), 1000));
        const qint64 b = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Inactivo dos"), 1000));
        QCOMPARE(http_->put(QStringLiteral("/api/productos/%1").arg(b), {{"activo", false}}, n.access).status, 200);
        Pantalla s(n);
        QVERIFY(s.cargada());
        auto *filtro = s.p->findChild<AppFilterDropdown *>(QStringLiteral("filtroEstado"));
        QCOMPARE(filtro->toolTip(), QStringLiteral("Filtrar por estado"));
        // Picking "Inactivos" in the menu sets the INACTIVOS filter and reloads the list.
        QVERIFY(s.tras([&] { QVERIFY(elegirEnMenu(filtro->abrir(), QStringLiteral("Inactivos"))); }));
        QCOMPARE(s.estado().consulta.filtro(QStringLiteral("estado")), QStringLiteral("INACTIVOS"));
        QCOMPARE(s.nombres(), QStringList{QStringLiteral("Inactivo dos")});
        QVERIFY(!s.accion(b, QStringLiteral("editar")).habilitada());
        QVERIFY(s.accion(b, QStringLiteral("reactivar")));
        QVERIFY(s.tras([&] { QVERIFY(elegirEnMenu(filtro->abrir(), QStringLiteral("Activos"))); }));
        QCOMPARE(s.nombres(), QStringList{QStringLiteral("Activo uno")});
        QVERIFY(s.fila(a));
        QVERIFY(s.tras([&] { QVERIFY(elegirEnMenu(filtro->abrir(), QStringLiteral("Todos"))); }));
        QCOMPARE(s.estado().consulta.filtro(QStringLiteral("estado")), QStringLiteral("TODOS"));
        QCOMPARE(s.estado().filas.size(), 2);
    }

    // ------------------------------------------------------------------ delete, deactivate, reactivate

    void desactivarConMovimientosYReactivar()
    {
        const NegocioPrueba n = negocio();
        // The initial stock records movements, so the delete action offers to deactivate instead,
        // unlike the product with none in eliminarSinMovimientos.
        const qint64 id = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Galletas de soda"), 3200, {{"stock_inicial", 12}}));
        Pantalla s(n);
        QVERIFY(s.cargada());
        pulsar(s.accion(id, QStringLiteral("eliminar")));
        QTRY_VERIFY(s.modal());
        QCOMPARE(s.modal()->titulo(), QStringLiteral("Desactivar producto"));
        QVERIFY(s.tras([&] { QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Desactivar")), Qt::LeftButton); }));
        QTRY_VERIFY(hayToast(QStringLiteral("Producto desactivado"), OrvaneToast::Variante::success));
        QVERIFY(s.fila(id).atenuada());
        // The state cell of an inactive row uses the theme's danger color.
        QCOMPARE(s.fila(id).celda(QStringLiteral("estado"))->colorEfectivo(), OrvaneColors::c().danger);
        QCOMPARE(productoEnServidor(*http_, n, id).value("activo").toBool(), false);

        // "Cancelar" leaves it inactive; "Reactivar" sends {activo: true} and reloads.
        pulsar(s.accion(id, QStringLiteral("reactivar")));
        QTRY_VERIFY(s.modal());
        QCOMPARE(s.modal()->titulo(), QStringLiteral("Reactivar producto"));
        QCOMPARE(s.modal()->findChild<QLabel *>(QStringLiteral("textoReactivar"))->text(),
                 QStringLiteral("¿Deseas reactivar \"Galletas de soda\"?"));
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Cancelar")), Qt::LeftButton);
        QTRY_VERIFY(!s.modal());
        // Cancelling sends nothing, so the product stays inactive on the server.
        QCOMPARE(productoEnServidor(*http_, n, id).value("activo").toBool(), false);
        pulsar(s.accion(id, QStringLiteral("reactivar")));
        QTRY_VERIFY(s.modal());
        QVERIFY(s.tras([&] { QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Reactivar")), Qt::LeftButton); }));
        // Confirming sends {activo: true} and reloads; the row then shows the delete action again.
        QVERIFY(hayToast(QStringLiteral("Producto reactivado"), OrvaneToast::Variante::success));
        QVERIFY(!s.fila(id).atenuada());
        QVERIFY(s.accion(id, QStringLiteral("eliminar")));
        QCOMPARE(productoEnServidor(*http_, n, id).value("activo").toBool(), true);
    }

    void eliminarSinMovimientos()
    {
        const NegocioPrueba n = negocio();
        // Neither product has stock, so deleting removes the row for real instead of deactivating
        // it.
        const qint64 id = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Producto de prueba"), 1000));
        const qint64 otro = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Otro producto"), 1000));
        Pantalla s(n);
        QVERIFY(s.cargada());
        pulsar(s.accion(id, QStringLiteral("eliminar")));
        QTRY_VERIFY(s.modal());
        QCOMPARE(s.modal()->titulo(), QStringLiteral("Eliminar producto"));
        QVERIFY(s.tras([&] { QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Eliminar")), Qt::LeftButton); }));
        QTRY_VERIFY(hayToast(QStringLiteral("Producto eliminado"), OrvaneToast::Variante::success));
        QVERIFY(!s.fila(id));
        QVERIFY(s.fila(otro));
        // Only the other product is left on the server.
        QCOMPARE(productosEnServidor(*http_, n), 1);
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), QStringLiteral("1 producto"));
    }

    // ------------------------------------------------------------------ rights

    void permisosDelRol_data()
    {
        QTest::addColumn<QStringList>("acciones");
        QTest::newRow("solo ver") << QStringList{"ver"};
        QTest::newRow("ver y crear") << QStringList{"ver", "crear"};
        QTest::newRow("ver, editar y eliminar") << QStringList{"ver", "editar", "eliminar"};
    }
    void permisosDelRol()
    {
        QFETCH(QStringList, acciones);
        const NegocioPrueba n = negocio();
        const qint64 activo = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Activo"), 1000));
        const qint64 inactivo = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Inactivo"), 1000));
        QCOMPARE(http_->put(QStringLiteral("/api/productos/%1").arg(inactivo), {{"activo", false}}, n.access).status, 200);
        // The new user's role carries only the listed actions on PRODUCTOS, and "ver" is always
        // included so the screen can load.
        const NegocioPrueba u = crearUsuarioConRol(*srv_, *http_, n, QStringLiteral("rol_") + sufijo(), QStringLiteral("Bodega"),
                                                   {{QStringLiteral("PRODUCTOS"), QJsonArray::fromStringList(acciones)}});
        QVERIFY(!u.access.isEmpty());
        Pantalla s(u);
        QVERIFY(s.cargada());
        // Viewing shows inactive products too.
        QCOMPARE(s.estado().filas.size(), 2);
        auto *nuevo = s.p->findChild<AppButton *>(QStringLiteral("nuevoProducto"));
        QCOMPARE(nuevo->isEnabled(), acciones.contains(QStringLiteral("crear")));
        QCOMPARE(s.accion(activo, QStringLiteral("editar")).habilitada(), acciones.contains(QStringLiteral("editar")));
        QCOMPARE(s.accion(activo, QStringLiteral("eliminar")).habilitada(), acciones.contains(QStringLiteral("eliminar")));
        // Reactivating requires the "editar" right, not "eliminar".
        QCOMPARE(s.accion(inactivo, QStringLiteral("reactivar")).habilitada(), acciones.contains(QStringLiteral("editar")));
        // A disabled button does nothing when clicked.
        QTest::mouseClick(nuevo, Qt::LeftButton);
        QCoreApplication::processEvents();
        // A click on a disabled button must open nothing; when creating is allowed, the editor is
        // closed before the test ends.
        QCOMPARE(s.modal() != nullptr, acciones.contains(QStringLiteral("crear")));
        if (s.modal()) {
            QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Cancelar")), Qt::LeftButton);
            QTRY_VERIFY(!s.modal());
        }
    }

    // ------------------------------------------------------------------ failures and stale answers

    void fallaLaCargaYReintenta()
    {
        // Each failure test runs its own scripted server; init points the client back at the
        // shared one for the next test.
        ServidorSimulado guion;
        constantes::fijarDireccionServidor(guion.url());
        // falla is captured by reference, so switching it after the first load changes only the
        // answer to the retry.
        bool falla = true;
        guion.responder([&](const PeticionSimulada &) {
            if (falla)
                return ServidorSimulado::json(500, "{\"error\":\"x\"}");
            return ServidorSimulado::json(200, "{\"items\":[{\"id_producto\":1,\"nombre\":\"Sal refinada\",\"precio_venta\":1800}],"
                                               "\"total\":1,\"page\":1,\"per_page\":50,\"total_pages\":1,"
                                               "\"resumen\":{\"bajo_stock\":1}}");
        });
        // A saved token replaces a real sign-in, and the session names business 4.
        esperar(TokenService::saveToken(QStringLiteral("token-guion")));
        Pantalla s(std::nullopt, UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "administrador"}}));
        QVERIFY(s.cargada());
        QVERIFY(s.estado().error.has_value());
        QVERIFY(visible<AppLoadErrorPanel>(s.p));
        // On a failed load the cards show "—" instead of zeros.
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), QStringLiteral("—"));
        QCOMPARE(s.kpi(QStringLiteral("kpiBajoStock")), QStringLiteral("—"));
        captura(&*s.ventana, QStringLiteral("productos_error.png"));
        falla = false;
        QVERIFY(s.tras([&] { QTest::mouseClick(visible<AppButton>(s.p, QStringLiteral("reintentar")), Qt::LeftButton); }));
        QCOMPARE(s.nombres(), QStringList{QStringLiteral("Sal refinada")});
        QCOMPARE(s.kpi(QStringLiteral("kpiBajoStock")), QStringLiteral("1 alerta"));
        QCOMPARE(guion.peticiones().last().ruta,
                 QByteArray("/api/productos/inventario/4?page=1&per_page=50&search=&sort_by=nombre&ascending=true&estado=TODOS"));
    }

    void totalContadoHastaUnTope()
    {
        // A search matching very many products is counted up to a cap: the card says so.
        ServidorSimulado guion;
        constantes::fijarDireccionServidor(guion.url());
        guion.responder([&](const PeticionSimulada &p) {
            // Only the search for "a" gets a total of 10000 marked as not exact; every other query
            // gets an exact 1.
            const bool tope = p.ruta.contains("search=a&");
            return ServidorSimulado::json(200, QStringLiteral("{\"items\":[{\"id_producto\":1,\"nombre\":\"Arroz\",\"precio_venta\":1800}],"
                                                              "\"total\":%1,\"total_exacto\":%2,\"page\":1,\"per_page\":50,\"total_pages\":%3}")
                                                   .arg(tope ? 10000 : 1).arg(tope ? "false" : "true").arg(tope ? 200 : 1)
                                                   .toUtf8());
        });
        esperar(TokenService::saveToken(QStringLiteral("token-guion")));
        Pantalla s(std::nullopt, UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "administrador"}}));
        QVERIFY(s.cargada());
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), QStringLiteral("1 producto"));
        auto *buscador = s.p->findChild<AppSearchBar *>(QStringLiteral("buscarProductos"));
        QVERIFY(s.tras([&] { QTest::keyClicks(buscador->lineEdit(), QStringLiteral("a")); }));
        // A total that is not exact is shown as a lower bound, with the thousands dot.
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), QStringLiteral("Más de 10.000 productos"));
    }

    void respuestasAdelantadasSeDescartan()
    {
        // The answer to "ca" arrives after the one to "cafe": the screen keeps showing "cafe".
        ServidorSimulado guion;
        constantes::fijarDireccionServidor(guion.url());
        QList<QPair<QByteArray, ServidorSimulado::Contestar>> retenidas;
        // manejar holds each request together with its reply function, so the test decides when
        // and in what order answers arrive.
        guion.manejar([&](const PeticionSimulada &p, ServidorSimulado::Contestar c) { retenidas.append({p.ruta, c}); });
        const auto pagina = [](const QString &nombre) {
            const QJsonObject o{{"items", QJsonArray{QJsonObject{{"id_producto", 7}, {"nombre", nombre}}}},
                                {"total", 1}, {"page", 1}, {"per_page", 50}, {"total_pages", 1}};
            return ServidorSimulado::json(200, QJsonDocument(o).toJson());
        };
        esperar(TokenService::saveToken(QStringLiteral("token-guion")));
        Pantalla s(std::nullopt, UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "administrador"}}));
        QTRY_COMPARE(retenidas.size(), 1);
        // Releases the first load so the screen has rows before the search starts.
        QVERIFY(s.tras([&] { retenidas.takeFirst().second(pagina(QStringLiteral("Todo"))); }));
        auto *buscador = s.p->findChild<AppSearchBar *>(QStringLiteral("buscarProductos"));
        QTest::keyClicks(buscador->lineEdit(), QStringLiteral("ca"));
        // Once the typing pauses, one request for "ca" is held; the first load was already taken
        // out of the list.
        QTRY_COMPARE(retenidas.size(), 1);
        QVERIFY(retenidas.first().first.contains("search=ca&"));
        QTest::keyClicks(buscador->lineEdit(), QStringLiteral("fe"));
        QTRY_COMPARE(retenidas.size(), 2);
        QVERIFY(retenidas.last().first.contains("search=cafe&"));
        // The newer answer, for "cafe", is released first.
        QVERIFY(s.tras([&] { retenidas.takeLast().second(pagina(QStringLiteral("Café molido"))); }));
        QCOMPARE(s.nombres(), QStringList{QStringLiteral("Café molido")});
        QSignalSpy cargas(s.p, &ProductosContent::cargado);
        // The older answer for "ca" now arrives; the wait lets it be handled, and it must cause no
        // load, no change of rows and no loading state.
        retenidas.takeFirst().second(pagina(QStringLiteral("Cacao en polvo")));
        QTest::qWait(200);
        QCOMPARE(cargas.count(), 0);
        QCOMPARE(s.nombres(), QStringList{QStringLiteral("Café molido")});
        QVERIFY(!s.estado().cargando);
    }

    void guardadoRechazadoMuestraElMotivo_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("con texto") << 422 << QByteArray("{\"mensaje\":\"El campo precio de venta no puede ser negativo\"}")
                                   << QStringLiteral("El campo precio de venta no puede ser negativo");
        QTest::newRow("sin texto") << 500 << QByteArray("{}") << QStringLiteral("No se pudo guardar el producto");
        // A 200 on create still counts as success, so the editor closes and there is no error text
        // to look for.
        QTest::newRow("200 en vez de 201 sigue valiendo") << 200 << QByteArray("{}") << QString();
        QTest::newRow("no es JSON") << 502 << QByteArray("<html>Bad gateway</html>")
                                    << QStringLiteral("Error de conexión: la respuesta del servidor no es válida (HTTP 502)");
    }
    void guardadoRechazadoMuestraElMotivo()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(QString, mensaje);
        ServidorSimulado guion;
        constantes::fijarDireccionServidor(guion.url());
        guion.responder([&](const PeticionSimulada &p) {
            // GET requests get an empty page so the screen can load; every write gets the row's
            // status and body.
            if (p.metodo == "GET")
                return ServidorSimulado::json(200, "{\"items\":[],\"total\":0,\"page\":1,\"per_page\":50,\"total_pages\":0}");
            return RespuestaSimulada{status, cuerpo, "application/json; charset=utf-8"};
        });
        esperar(TokenService::saveToken(QStringLiteral("token-guion")));
        Pantalla s(std::nullopt, UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "administrador"}}));
        QVERIFY(s.cargada());
        QTest::mouseClick(s.p->findChild<AppButton *>(QStringLiteral("nuevoProducto")), Qt::LeftButton);
        QTRY_VERIFY(s.editor());
        escribir(s.editor(), QStringLiteral("nombre"), QStringLiteral("Panela"));
        escribir(s.editor(), QStringLiteral("precio"), QStringLiteral("3000"));
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Registrar")), Qt::LeftButton);
        QTRY_COMPARE(guion.contar("POST", "/api/productos/"), 1);
        const PeticionSimulada post = guion.de("POST", "/api/productos/").first();
        // Even a refused save carries an idempotency key, and the key must start with "fe-".
        QVERIFY(post.cabecera("idempotency-key").startsWith("fe-"));
        if (mensaje.isEmpty()) {
            QTRY_VERIFY(!s.modal());
            return;
        }
        QTRY_VERIFY(hayToast(mensaje, OrvaneToast::Variante::error));
        // The generic success text must never appear as an error toast.
        QVERIFY(!hayToast(QStringLiteral("Operación finalizada"), OrvaneToast::Variante::error));
        // After a refusal the editor stays open and keeps the typed name.
        QVERIFY(s.editor());
        QCOMPARE(textoDe(s.editor(), QStringLiteral("nombre")), QStringLiteral("Panela"));
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Cancelar")), Qt::LeftButton);
        QTRY_VERIFY(!s.modal());
    }

    // ------------------------------------------------------------------ empty catalogue panel

    void estadoVacioProductos_data()
    {
        QTest::addColumn<QString>("busqueda");
        QTest::addColumn<bool>("fraccionables");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("detalle");
        const QString registra = QStringLiteral("Registra el primer producto del catálogo para poder venderlo.");
        const QString coincide = QStringLiteral("Ningún producto coincide con lo que buscas. Puedes registrarlo de una vez.");
        // A search made only of spaces counts as no search.
        QTest::newRow("espacios") << QStringLiteral("  ") << false << QStringLiteral("Todavía no hay productos") << registra;
        // The retail filter alone changes the title and uses the no-match text.
        QTest::newRow("espacios y fraccionables") << QStringLiteral("  ") << true
                                                  << QStringLiteral("Ningún producto fraccionable en el catálogo") << coincide;
        // The search is trimmed before it is quoted in the title.
        QTest::newRow("búsqueda") << QStringLiteral(" arroz ") << true << QStringLiteral("Sin resultados para \"arroz\"") << coincide;
    }
    void estadoVacioProductos()
    {
        QFETCH(QString, busqueda);
        QFETCH(bool, fraccionables);
        QFETCH(QString, titulo);
        QFETCH(QString, detalle);
        int registrar = 0;
        QWidget ventana;
        // The panel is parented to the local window, so the window frees it at the end of the row;
        // the callback counts clicks.
        auto *v = new EstadoVacioProductos(busqueda, fraccionables, [&] { ++registrar; }, &ventana);
        ventana.resize(500, 400);
        ventana.show();
        QCOMPARE(v->findChild<QLabel *>(QStringLiteral("tituloVacio"))->text(), titulo);
        QCOMPARE(v->findChild<QLabel *>(QStringLiteral("detalleVacio"))->text(), detalle);
        QTest::mouseClick(botonTexto(v, QStringLiteral("Registrar producto")), Qt::LeftButton);
        // One click on "Registrar producto" calls the callback once.
        QCOMPARE(registrar, 1);
    }
};

// Builds the application that the offscreen widgets need and runs the suite's slots.
QTEST_MAIN(TstProductosScreen)
#include "tst_productos_screen.moc"
