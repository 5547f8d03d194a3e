// The service catalogue and the service editor (recipe and modifier groups included), driven
// offscreen with real clicks and typing against the stand-in server running in this process. A new
// service whose answer is lost is made once, with its recipe, when "Registrar" is pressed again.
#include "apoyo_perdida.h"
#include "apoyo_suite.h"
#include "productos_prueba.h"
#include "servicios_prueba.h"
#include "servidor_simulado.h"

#include "core/base_datos.h"
#include "models/servicio_editor.h"
#include "screens/servicios_screen.h"
#include "utils/constantes.h"
#include "widgets/dialogos/servicio_modal.h"
#include "widgets/dialogos/servicio_modificadores.h"
#include "widgets/dialogos/servicio_receta.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_paginator.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/lista_opciones.h"

#include <QJsonArray>
#include <QLabel>
#include <QSignalSpy>

namespace {
// Test view of the catalogue screen. Rows are found by the object name "servicio_" plus the id,
// and names are read from the screen's list state in its current order, not from the cells.
struct Pantalla : PantallaPrueba<ServiciosContent> {
    using PantallaPrueba::PantallaPrueba;

    const EstadoLista<FichaServicio> &estado() const { return p->estadoLista(); }
    // Id 12, for example, looks up the row named servicio_12.
    FilaTabla fila(qint64 id) const { return PantallaPrueba::fila(QStringLiteral("servicio_%1").arg(id)); }
    AccionTabla accion(qint64 id, const QString &nombre) const { return fila(id).accion(nombre); }
    QStringList nombres() const
    {
        QStringList l;
        // The state's order follows the screen's current sort and filter, which is what
        // filtrarYOrdenar checks.
        for (const FichaServicio &f : estado().filas)
            l << f.nombre();
        return l;
    }
    ServicioModal *editor() const { return dialogo<ServicioModal>(); }
};

// Each call gives a new suffix (svs1, svs2, ...), so every test registers its own business and
// sees only its own services and categories.
QString sufijo()
{
    // The counter is static and lives for the whole run. It is never reset between tests, so
    // suffixes are never reused.
    static int n = 0;
    return QStringLiteral("svs%1").arg(++n);
}

// Reads the horizontal header texts in column order, so a test can compare the visible column set
// in one go.
QStringList cabeceras(AppTableView *t)
{
    QStringList l;
    for (int c = 0; c < t->modelo()->columnCount(); ++c)
        l << t->modelo()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return l;
}
}

// The screens talk to the shared srv_ through the client's configured server address. The http_
// helpers write and read the same server directly, to seed data and to check what was stored.
class TstServiciosScreen : public SuitePantallas {
    Q_OBJECT

    NegocioPrueba negocio(const QString &modo = QStringLiteral("comercio")) { return registrarNegocio(*http_, sufijo(), modo); }
    // Creates the category through the API and reads "id_categoria" from the root of the answer. A
    // missing key reads as 0.
    qint64 categoria(const NegocioPrueba &n, const QString &nombre)
    {
        return http_->post(QStringLiteral("/api/servicios/categorias"), {{"id_negocio", n.idNegocio}, {"nombre", nombre}}, n.access)
            .json.value(QStringLiteral("id_categoria"))
            .toInteger();
    }
    QJsonObject servicioEnServidor(const NegocioPrueba &n, qint64 id)
    {
        // Reads the business's whole service list and picks the entry with this id. No match gives
        // an empty object, whose values then read as undefined.
        for (const QJsonValue &v : QJsonDocument::fromJson(http_->get(QStringLiteral("/api/servicios/%1").arg(n.idNegocio), n.access).cuerpo).array())
            if (v.toObject().value(QStringLiteral("id_servicio")).toInteger() == id)
                return v.toObject();
        return {};
    }
    QJsonArray recetaEnServidor(const NegocioPrueba &n, qint64 id)
    {
        // Reads the stored recipe straight from the server, bypassing the screen, so a test sees
        // what was actually saved.
        return http_->get(QStringLiteral("/api/servicios/%1/insumos").arg(id), n.access).json.value(QStringLiteral("insumos")).toArray();
    }

private slots:
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("servicios")), qPrintable(fallo_)); }
    // Runs before every test because guardadoYReceta and recetaBloqueadaYReintento point the
    // client at their own scripted server. This puts it back on srv_.
    void init() { constantes::fijarDireccionServidor(srv_->url()); }
    void cleanupTestCase() { terminar(); }

    // The cards describe the page; the cells name the category, the mode and the duration.
    void catalogoYTarjetas()
    {
        const NegocioPrueba n = negocio();
        const qint64 spa = categoria(n, QStringLiteral("Spa"));
        // Masaje lasts 90 minutes and belongs to Spa. Corte's 45 minutes and Tinte's missing
        // duration and category cover the other cells.
        const qint64 masaje = crearServicio(*http_, n, cuerpoServicio(QStringLiteral("Masaje"), 90000,
                                                                       {{"id_categoria", spa}, {"modalidad_cobro", "por_hora"},
                                                                        {"unidad_cobro", "hora"}, {"duracion_estimada_min", 90}}));
        crearServicio(*http_, n, cuerpoServicio(QStringLiteral("Corte"), 30000, {{"duracion_estimada_min", 45}}));
        const qint64 inactivo = crearServicio(*http_, n, cuerpoServicio(QStringLiteral("Tinte"), 60000, {{"modalidad_cobro", "presupuesto"}}));
        // Tinte is switched off through a direct PUT, so the screen loads it already inactive.
        QCOMPARE(http_->put(QStringLiteral("/api/servicios/%1").arg(inactivo), {{"activo", false}}, n.access).status, 200);

        Pantalla s(n);
        QVERIFY(s.cargada());
        // Names come in alphabetical order, inactive Tinte included.
        QCOMPARE(s.nombres(), (QStringList{"Corte", "Masaje", "Tinte"}));
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), QStringLiteral("3 servicios"));
        QCOMPARE(s.kpi(QStringLiteral("kpiActivos")), QStringLiteral("2 activos"));
        // 60.000 is what these prices give whether or not the inactive Tinte counts: (90.000 +
        // 30.000 + 60.000) / 3 and (90.000 + 30.000) / 2 both equal 60.000.
        QCOMPARE(s.kpi(QStringLiteral("kpiPromedio")), QStringLiteral("$ 60.000"));
        QCOMPARE(cabeceras(s.tabla()), (QStringList{"CÓDIGO", "NOMBRE", "CATEGORÍA", "MODALIDAD", "UNIDAD", "PRECIO (IVA INC.)", "DURACIÓN",
                                                    "ESTADO", "ACCIONES"}));
        // Only this cell is awaited with QTRY_COMPARE, so the category name may appear after the
        // screen reports itself loaded. The cells checked after it are read at once.
        QTRY_COMPARE(s.fila(masaje).texto(2), QStringLiteral("Spa"));
        // The name column shows names in capitals.
        QCOMPARE(s.fila(masaje).texto(1), QStringLiteral("MASAJE"));
        QCOMPARE(s.fila(masaje).texto(3), QStringLiteral("Por hora"));
        QCOMPARE(s.fila(masaje).texto(4), QStringLiteral("hora"));
        QCOMPARE(s.fila(masaje).texto(5), QStringLiteral("$ 90.000"));
        // 90 minutes are shown as hours plus minutes.
        QCOMPARE(s.fila(masaje).texto(6), QStringLiteral("1 h 30 min"));
        // A missing category and a missing duration both show a dash.
        QCOMPARE(s.fila(inactivo).texto(2), QStringLiteral("-"));
        QCOMPARE(s.fila(inactivo).texto(6), QStringLiteral("-"));
        // An inactive service is faded, cannot be edited and offers "Reactivar" instead of "Eliminar".
        QVERIFY(s.fila(inactivo).atenuada());
        QVERIFY(!s.accion(inactivo, QStringLiteral("editar")).habilitada());
        QVERIFY(s.accion(inactivo, QStringLiteral("reactivar")));
        QVERIFY(!s.accion(inactivo, QStringLiteral("eliminar")));
        QVERIFY(s.accion(masaje, QStringLiteral("eliminar")).habilitada());
        // Screenshots in the light theme and then the dark one. The theme is switched back so
        // later tests start from light.
        captura(&*s.ventana, QStringLiteral("servicios_claro.png"));
        aplicarTema(*qApp, true, false);
        captura(&*s.ventana, QStringLiteral("servicios_oscuro.png"));
        aplicarTema(*qApp, false, false);
    }

    // In restaurant mode the catalogue is the menu: its texts, and six columns.
    void modoRestaurante()
    {
        // The business is registered in restaurante mode, which renames the screen's texts and
        // trims its columns.
        const NegocioPrueba n = negocio(QStringLiteral("restaurante"));
        crearServicio(*http_, n, cuerpoServicio(QStringLiteral("Bandeja paisa"), 32000));
        Pantalla s(n);
        QVERIFY(s.cargada());
        QVERIFY(s.p->modoRestaurante());
        QCOMPARE(s.p->findChild<AppButton *>(QStringLiteral("nuevoServicio"))->text(), QStringLiteral("Nuevo ítem"));
        // Both cards count one item in the singular form.
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), QStringLiteral("1 ítem"));
        QCOMPARE(s.kpi(QStringLiteral("kpiActivos")), QStringLiteral("1 ítem"));
        // Restaurant mode drops MODALIDAD, UNIDAD and DURACIÓN, leaving six columns.
        QCOMPARE(cabeceras(s.tabla()), (QStringList{"CÓDIGO", "NOMBRE", "CATEGORÍA", "PRECIO (IVA INC.)", "ESTADO", "ACCIONES"}));
        // Any label reading "Carta" passes, whatever its object name.
        bool titulo = false;
        for (QLabel *l : s.p->findChildren<QLabel *>())
            titulo = titulo || l->text() == QStringLiteral("Carta");
        QVERIFY(titulo);
        captura(&*s.ventana, QStringLiteral("carta.png"));

        // A new item of the menu is a dish, charged the consumption tax unless the owner says
        // otherwise; the rate and the price are named by the tribute chosen.
        QTest::mouseClick(s.p->findChild<AppButton *>(QStringLiteral("nuevoServicio")), Qt::LeftButton);
        QTRY_VERIFY(s.editor());
        ServicioModal *e = s.editor();
        QCOMPARE(s.modal()->titulo(), QStringLiteral("Nuevo plato"));
        auto *tarifa = e->findChild<AppDropdownField *>(QStringLiteral("tarifa"));
        // A new dish starts on the tarifa inc_8, and both the tarifa and the price labels speak of
        // INC.
        QCOMPARE(tarifa->value().toString(), QStringLiteral("inc_8"));
        QCOMPARE(tarifa->label(), QStringLiteral("TARIFA INC"));
        QCOMPARE(hijo<AppTextField>(e, QStringLiteral("precio"))->label(), QStringLiteral("PRECIO DE VENTA (CON INC)"));
        tarifa->setValue(QStringLiteral("iva_19"));
        // changed is emitted by hand after setValue, so the editor reacts as it would to a user's
        // pick and relabels both fields as IVA.
        emit tarifa->changed(tarifa->value());
        QCOMPARE(tarifa->label(), QStringLiteral("TARIFA IVA"));
        QCOMPARE(hijo<AppTextField>(e, QStringLiteral("precio"))->label(), QStringLiteral("PRECIO DE VENTA (CON IVA)"));
        // Cancel closes the editor without saving; the test waits for the modal to go.
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Cancelar")), Qt::LeftButton);
        QTRY_VERIFY(!s.modal());
    }

    // The category filter asks the server for that category; "Todas" drops the key. A header
    // click on the current sort column flips it.
    void filtrarYOrdenar()
    {
        const NegocioPrueba n = negocio();
        const qint64 spa = categoria(n, QStringLiteral("Spa"));
        crearServicio(*http_, n, cuerpoServicio(QStringLiteral("Masaje"), 90000, {{"id_categoria", spa}}));
        crearServicio(*http_, n, cuerpoServicio(QStringLiteral("Corte"), 30000));
        Pantalla s(n);
        QVERIFY(s.cargada());
        auto *filtro = s.p->findChild<AppFilterDropdown *>(QStringLiteral("filtroCategoria"));
        QVERIFY(filtro);
        // Waits until Spa, the business's one category, has loaded, so the dropdown can offer it.
        QTRY_VERIFY(s.p->categorias().size() == 1);
        // From here on the requests are recorded. The test reads the query of the last one to see
        // what the filter sent.
        RegistroPeticiones peticiones;
        // Picking Spa must leave only Masaje listed and put id_categoria=<spa id> in the last
        // query. elegir fails the check if the option is missing.
        QVERIFY(s.tras([&] { QVERIFY(filtro->abrir()->elegir(QStringLiteral("Spa"))); }));
        QCOMPARE(s.nombres(), QStringList{"Masaje"});
        QVERIFY(peticiones.consultas().last().contains(QStringLiteral("id_categoria=%1").arg(spa)));
        // "Todas" brings both services back, and the query loses the id_categoria key entirely,
        // not just its value.
        QVERIFY(s.tras([&] { QVERIFY(filtro->abrir()->elegir(QStringLiteral("Todas"))); }));
        QCOMPARE(s.nombres(), (QStringList{"Corte", "Masaje"}));
        QVERIFY(!peticiones.consultas().last().contains(QStringLiteral("id_categoria")));

        // Name is already the sort column, so one header click flips it to descending: Masaje
        // before Corte.
        QVERIFY(s.tras([&] { s.cabecera(QStringLiteral("nombre")).pulsar(); }));
        QVERIFY(!s.estado().consulta.ascendente);
        QCOMPARE(s.nombres(), (QStringList{"Masaje", "Corte"}));
    }

    // A new service with a recipe: the quantity typed with a point reads as a decimal comma, the
    // summary adds labour, indirect cost and supplies, and the save writes the recipe after it.
    void crearConReceta()
    {
        const NegocioPrueba n = negocio();
        // Shampoo's last net cost of 1.500 prices its recipe line. Toalla is seeded only to be a
        // second option.
        const qint64 shampoo = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Shampoo"), 20000, {{"ultimo_costo_neto", 1500}}));
        sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Toalla"), 5000));
        Pantalla s(n);
        QVERIFY(s.cargada());
        QTest::mouseClick(s.p->findChild<AppButton *>(QStringLiteral("nuevoServicio")), Qt::LeftButton);
        QTRY_VERIFY(s.editor());
        ServicioModal *e = s.editor();
        QCOMPARE(s.modal()->titulo(), QStringLiteral("Nuevo servicio"));
        QVERIFY(!hijo<AppTextField>(e, QStringLiteral("codigo")));
        escribir(e, QStringLiteral("nombre"), QStringLiteral("Lavado de cabello"));
        escribir(e, QStringLiteral("precio"), QStringLiteral("35000"));
        // The price field groups thousands with a point: 35000 is shown as 35.000.
        QCOMPARE(textoDe(e, QStringLiteral("precio")), QStringLiteral("35.000"));
        escribir(e, QStringLiteral("manoObra"), QStringLiteral("20000"));
        escribir(e, QStringLiteral("indirecto"), QStringLiteral("5000"));
        RecetaEditor *r = e->receta();
        QVERIFY(r);
        // Both seeded products are offered as supplies before any line is added.
        QCOMPARE(r->disponibles().size(), 2);
        QVERIFY(elegir(r, QStringLiteral("selectorInsumo"), QStringLiteral("Shampoo")));
        pulsar(r->findChild<AppButton *>(QStringLiteral("agregarInsumo")));
        QCOMPARE(r->lineas().size(), 1);
        QCOMPARE(r->disponibles().size(), 1);   // a product is in a recipe once
        escribir(r, QStringLiteral("cantidadInsumo0"), QStringLiteral("2"));
        // A line's cost is quantity times last cost: 2 × 1.500 = 3.000.
        QCOMPARE(r->findChild<QLabel *>(QStringLiteral("costoLinea0"))->text(), QStringLiteral("2 × $ 1.500 = $ 3.000"));
        QCOMPARE(r->textoCostoInsumos(), QStringLiteral("$ 3.000"));
        // The total adds labour, indirect cost and supplies: 20.000 + 5.000 + 3.000 = 28.000.
        QCOMPARE(r->textoCostoTotal(), QStringLiteral("$ 28.000"));
        escribir(r, QStringLiteral("cantidadInsumo0"), QStringLiteral("1.5"));
        // 1.5 is read as a decimal and shown back as 1,5, not as 15 with a thousands point.
        QCOMPARE(textoDe(r, QStringLiteral("cantidadInsumo0")), QStringLiteral("1,5"));
        // The discount switch is awaited until visible before it is clicked.
        QTRY_VERIFY(r->findChild<AppSwitch *>(QStringLiteral("descontarInsumo0"))->isVisible());
        // Turning it off shows the note that this line is not discounted on sale. The stored line
        // later has descontar_al_vender false.
        pulsar(r->findChild<AppSwitch *>(QStringLiteral("descontarInsumo0")));
        QVERIFY(r->findChild<QLabel *>(QStringLiteral("notaSinDescuento0"))->isVisible());
        // Figures left empty go as JSON null. Keys a new service has no use for, the station and
        // its own id, are left out.
        const QJsonObject cuerpo = e->cuerpo();
        QVERIFY(cuerpo.value(QStringLiteral("precio_minimo")).isNull());
        QVERIFY(cuerpo.value(QStringLiteral("duracion_estimada_min")).isNull());
        QVERIFY(cuerpo.value(QStringLiteral("id_categoria")).isNull());
        QVERIFY(!cuerpo.contains(QStringLiteral("id_estacion")));
        QVERIFY(!cuerpo.contains(QStringLiteral("id_servicio")));
        captura(&*s.ventana, QStringLiteral("servicio_editor_nuevo.png"));
        captura(e, QStringLiteral("servicio_editor_formulario.png"));

        // Registrar saves the service first; the recipe is written afterwards, with the id the
        // answer gave.
        QVERIFY(s.tras([&] { QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Registrar")), Qt::LeftButton); }));
        QTRY_VERIFY(!s.modal());
        QCOMPARE(s.nombres(), QStringList{"Lavado de cabello"});
        // The new id comes from the reloaded row, the only one on this business.
        const qint64 id = *s.estado().filas.first().idServicio();
        const QJsonObject guardado = servicioEnServidor(n, id);
        QCOMPARE(guardado.value("costo_mano_obra").toDouble(), 20000.0);
        // No modalidad was picked in the editor, and the stored value is fijo.
        QCOMPARE(guardado.value("modalidad_cobro").toString(), QStringLiteral("fijo"));
        const QJsonArray receta = recetaEnServidor(n, id);
        QCOMPARE(receta.size(), 1);
        QCOMPARE(receta.at(0).toObject().value("id_producto").toInteger(), shampoo);
        QCOMPARE(receta.at(0).toObject().value("cantidad").toDouble(), 1.5);
        QCOMPARE(receta.at(0).toObject().value("descontar_al_vender"), QJsonValue(false));
    }

    // The answer of a new service is lost on the way: the editor stays with the connection error
    // and its recipe unsent; "Registrar" again carries the same key, so the server answers with
    // the service it made, and the recipe follows it.
    void nuevoConRespuestaPerdida()
    {
        const NegocioPrueba n = negocio();
        sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Shampoo"), 20000, {{"ultimo_costo_neto", 1500}}));
        // perdida stands between the client and POST /api/servicios/ and loses the answer. envios
        // counts the sends, and mismaClave compares their idempotency keys.
        RespuestaPerdida perdida(srv_->url(), "/api/servicios/");
        Pantalla s(n);
        QVERIFY(s.cargada());
        QTest::mouseClick(s.p->findChild<AppButton *>(QStringLiteral("nuevoServicio")), Qt::LeftButton);
        QTRY_VERIFY(s.editor());
        ServicioModal *e = s.editor();
        escribir(e, QStringLiteral("nombre"), QStringLiteral("Lavado de cabello"));
        escribir(e, QStringLiteral("precio"), QStringLiteral("35000"));
        RecetaEditor *r = e->receta();
        QVERIFY(r);
        QVERIFY(elegir(r, QStringLiteral("selectorInsumo"), QStringLiteral("Shampoo")));
        pulsar(r->findChild<AppButton *>(QStringLiteral("agregarInsumo")));
        QCOMPARE(r->lineas().size(), 1);
        // Counts rows straight in the server's database, apart from anything the screen shows.
        const auto servicios = [&] {
            return srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM servicios WHERE id_negocio = %1").arg(n.idNegocio)).toInt();
        };
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Registrar")), Qt::LeftButton);
        // After the first Registrar, the server already holds the service, yet the same editor
        // stays open with a connection error.
        QTRY_VERIFY2(hayErrorDeConexion(), qPrintable(toasts().join(QLatin1Char('|'))));
        QCOMPARE(perdida.envios(), 1);
        QCOMPARE(s.editor(), e);
        QCOMPARE(servicios(), 1);
        // The second Registrar sends the same key, so the count stays 1. The recipe is then
        // written for that one service.
        QVERIFY(s.tras([&] { QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Registrar")), Qt::LeftButton); }));
        QTRY_VERIFY(!s.modal());
        QVERIFY2(perdida.mismaClave(), qPrintable(perdida.detalle()));
        QCOMPARE(servicios(), 1);
        QCOMPARE(s.nombres(), QStringList{"Lavado de cabello"});
        QCOMPARE(recetaEnServidor(n, *s.estado().filas.first().idServicio()).size(), 1);
    }

    // Each row fills the new-service editor partly, presses Registrar and expects one warning
    // toast. The editor stays open and nothing is created.
    void avisosAlGuardar_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("precio");
        QTest::addColumn<QString>("minimo");
        QTest::addColumn<QString>("cantidad");   // of a recipe line; empty: no line
        QTest::addColumn<QString>("aviso");
        // A name of only spaces counts as empty.
        QTest::newRow("sin nombre") << "  " << "1000" << "" << "" << "El nombre del servicio es obligatorio";
        QTest::newRow("sin precio") << "Corte" << "" << "" << "" << "El precio de venta es obligatorio";
        // A minimum of 1.001 over a price of 1.000 is refused; the next row shows that equal
        // values pass.
        QTest::newRow("mínimo mayor") << "Corte" << "1000" << "1001" << "" << "El precio mínimo no puede ser mayor que el precio de venta";
        // With a valid price and minimum, a line whose quantity is cleared is refused, and the
        // warning names the product.
        QTest::newRow("cantidad vacía") << "Corte" << "1000" << "1000" << "-" << "La cantidad de \"Guantes\" debe ser mayor que cero";
        // Price 0 together with a zero quantity: the expected warning is the one about the
        // quantity.
        QTest::newRow("cantidad cero") << "Corte" << "0" << "" << "0" << "La cantidad de \"Guantes\" debe ser mayor que cero";
    }
    void avisosAlGuardar()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, precio);
        QFETCH(QString, minimo);
        QFETCH(QString, cantidad);
        QFETCH(QString, aviso);
        const NegocioPrueba n = negocio();
        sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Guantes"), 500));
        Pantalla s(n);
        QVERIFY(s.cargada());
        QTest::mouseClick(s.p->findChild<AppButton *>(QStringLiteral("nuevoServicio")), Qt::LeftButton);
        QTRY_VERIFY(s.editor());
        ServicioModal *e = s.editor();
        escribir(e, QStringLiteral("nombre"), nombre);
        if (!precio.isEmpty())
            escribir(e, QStringLiteral("precio"), precio);
        if (!minimo.isEmpty())
            escribir(e, QStringLiteral("precioMinimo"), minimo);
        if (!cantidad.isEmpty()) {
            e->receta()->elegir(e->receta()->disponibles().first().value(QStringLiteral("id_producto")).toInteger());
            e->receta()->agregar();
            e->receta()->setCantidad(0, cantidad == QStringLiteral("-") ? QString() : cantidad);
        }
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Registrar")), Qt::LeftButton);
        QTRY_VERIFY(hayToast(aviso, OrvaneToast::Variante::warning));
        QVERIFY(s.editor());
        // The server still holds no service for this business.
        QCOMPARE(contar(n), 0);
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Cancelar")), Qt::LeftButton);
        QTRY_VERIFY(!s.modal());
    }

    // Editing: a category no longer listed shows by its id, the loaded recipe can be emptied, and
    // cleared figures go as null.
    void editarYVaciarReceta()
    {
        const NegocioPrueba n = negocio();
        const qint64 guantes = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Guantes"), 500, {{"ultimo_costo_neto", 200}}));
        const qint64 ajena = categoria(negocio(), QStringLiteral("Ajena"));   // another business's: never listed here
        const qint64 id = crearServicio(*http_, n, cuerpoServicio(QStringLiteral("Manicure"), 25000, {{"precio_minimo", 20000}}));
        // The recipe of two gloves is stored directly, so the editor has it to load.
        QCOMPARE(http_->put(QStringLiteral("/api/servicios/%1/insumos").arg(id),
                            {{"insumos", QJsonArray{QJsonObject{{"id_producto", guantes}, {"cantidad", 2}}}}}, n.access).status, 200);
        Pantalla s(n);
        QVERIFY(s.cargada());
        QJsonObject fila = s.estado().filas.first().json;
        // The row is given a category owned by another business, and the editor is opened on that
        // row directly.
        fila.insert(QStringLiteral("id_categoria"), ajena);
        ServicioModal::show(s.p, *s.ambito, fila, s.p->categorias(), {});
        QTRY_VERIFY(s.editor());
        ServicioModal *e = s.editor();
        QCOMPARE(s.modal()->titulo(), QStringLiteral("Editar servicio"));
        // The unknown category is added at the end of the options as "Categoría #<id>".
        QCOMPARE(e->opcionesCategoria().last().second, QStringLiteral("Categoría #%1").arg(ajena));
        // An existing service shows its code, which starts with SRV-.
        QVERIFY(hijo<AppTextField>(e, QStringLiteral("codigo"))->text().startsWith(QStringLiteral("SRV-")));
        // The stored minimum of 20000 is shown as 20.000.
        QCOMPARE(textoDe(e, QStringLiteral("precioMinimo")), QStringLiteral("20.000"));
        QCOMPARE(e->receta()->lineas().size(), 1);
        QCOMPARE(e->receta()->lineas().first().nombre, QStringLiteral("Guantes"));
        // Clears the category, the minimum and the only recipe line. The save must send nulls and
        // an empty recipe, not skip them.
        QVERIFY(elegir(e, QStringLiteral("categoria"), QStringLiteral("Sin categoría")));
        escribir(e, QStringLiteral("precioMinimo"), QString());
        e->receta()->quitar(0);
        QTRY_VERIFY(e->receta()->findChild<QLabel *>(QStringLiteral("recetaVacia"))->isVisible());
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Guardar cambios")), Qt::LeftButton);
        QTRY_VERIFY(!s.modal());
        const QJsonObject guardado = servicioEnServidor(n, id);
        QVERIFY(guardado.value("precio_minimo").isNull());
        QVERIFY(guardado.value("id_categoria").isNull());
        // The emptied recipe is stored as an empty list.
        QCOMPARE(recetaEnServidor(n, id).size(), 0);
    }

    // The quick category is created on the server and chosen in the editor.
    void categoriaRapida()
    {
        const NegocioPrueba n = negocio();
        Pantalla s(n);
        QVERIFY(s.cargada());
        QTest::mouseClick(s.p->findChild<AppButton *>(QStringLiteral("nuevoServicio")), Qt::LeftButton);
        QTRY_VERIFY(s.editor());
        ServicioModal *e = s.editor();
        pulsar(e->findChild<AppButton *>(QStringLiteral("nuevaCategoria")));
        // The quick-category dialog opens over the service editor.
        QTRY_VERIFY(modalAbierto(&*s.ventana, QStringLiteral("Nueva categoría de servicio")));
        QWidget *d = s.modal()->cuerpo();
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Crear")), Qt::LeftButton);
        // Crear with an empty name warns, and the dialog stays open for typing.
        QTRY_VERIFY(hayToast(QStringLiteral("El nombre de la categoría es obligatorio"), OrvaneToast::Variante::warning));
        escribir(d, QStringLiteral("nombreCategoria"), QStringLiteral("Uñas"));
        {
            // Its answer is lost: the dialog stays, and "Crear" again carries the same key.
            RespuestaPerdida perdida(srv_->url(), "/api/servicios/categorias");
            QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Crear")), Qt::LeftButton);
            QTRY_VERIFY2(hayErrorDeConexion(), qPrintable(toasts().join(QLatin1Char('|'))));
            QVERIFY(modalAbierto(&*s.ventana, QStringLiteral("Nueva categoría de servicio")));
            QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Crear")), Qt::LeftButton);
            // The retry succeeds, the dialog closes and the service editor is on top again.
            QTRY_VERIFY(modalAbierto(&*s.ventana, QStringLiteral("Nuevo servicio")));
            QVERIFY2(perdida.mismaClave(), qPrintable(perdida.detalle()));
        }
        auto *campo = e->findChild<AppDropdownField *>(QStringLiteral("categoria"));
        // The editor's category dropdown now shows the new category, and the body carries its
        // positive id.
        QCOMPARE(campo->textoMostrado(), QStringLiteral("Uñas"));
        QVERIFY(e->cuerpo().value(QStringLiteral("id_categoria")).toInteger() > 0);
    }

    // Restaurant mode: the groups of a dish are written as they are edited and read again.
    void modificadoresDeUnPlato()
    {
        const NegocioPrueba n = negocio(QStringLiteral("restaurante"));
        sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Queso"), 3000));
        const qint64 plato = crearServicio(*http_, n, cuerpoServicio(QStringLiteral("Hamburguesa"), 25000));
        Pantalla s(n);
        QVERIFY(s.cargada());
        // Editing opens from the row's own action.
        pulsar(s.accion(plato, QStringLiteral("editar")));
        QTRY_VERIFY(s.editor());
        ServicioModal *e = s.editor();
        QVERIFY(e->restaurante());
        // The station options start with "Sin estación", and the tarifa options include inc_8.
        QCOMPARE(e->opcionesEstacion().first().second, QStringLiteral("Sin estación"));
        const auto tarifas = e->opcionesTarifa();
        QVERIFY(std::any_of(tarifas.begin(), tarifas.end(), [](const auto &o) { return o.first.toString() == QStringLiteral("inc_8"); }));
        ModificadoresEditor *m = e->modificadores();
        QVERIFY(m);
        // A dish with no groups shows the empty label.
        QVERIFY(m->findChild<QLabel *>(QStringLiteral("sinGrupos")));

        // A new group: not mandatory, single choice.
        pulsar(m->findChild<AppButton *>(QStringLiteral("nuevoGrupo")));
        QTRY_VERIFY(modalAbierto(&*s.ventana, QStringLiteral("Nuevo grupo de modificadores")));
        escribir(s.modal()->cuerpo(), QStringLiteral("nombreGrupo"), QStringLiteral("Extras"));
        // A group that is not mandatory and single-choice shows the radio explanation.
        QCOMPARE(s.modal()->cuerpo()->findChild<QLabel *>(QStringLiteral("explicacionSeleccion"))->text(),
                 QStringLiteral("Las opciones son excluyentes: el mesero elige una sola (radio)."));
        {
            // Its answer is lost: the dialog stays, and "Crear" again carries the same key, so the
            // dish holds one group.
            RespuestaPerdida perdida(srv_->url(), QStringLiteral("/api/servicios/%1/modificadores").arg(plato).toLatin1());
            QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Crear")), Qt::LeftButton);
            QTRY_VERIFY2(hayErrorDeConexion(), qPrintable(toasts().join(QLatin1Char('|'))));
            QVERIFY(modalAbierto(&*s.ventana, QStringLiteral("Nuevo grupo de modificadores")));
            QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Crear")), Qt::LeftButton);
            // QTRY waits until the editor's list holds exactly one group after the retry.
            QTRY_COMPARE(m->grupos().size(), 1);
            QVERIFY2(perdida.mismaClave(), qPrintable(perdida.detalle()));
        }
        // The server agrees that the dish has one group.
        QCOMPARE(http_->get(QStringLiteral("/api/servicios/%1/modificadores").arg(plato), n.access).json.value("grupos").toArray().size(), 1);
        const GrupoModificador g = GrupoModificador::fromJson(m->grupos().first());
        QVERIFY(!g.obligatorio());
        QVERIFY(g.unaSola());

        // An option that subtracts.
        const qint64 idGrupo = *g.idGrupo();
        // Each group's add-option button is named nuevaOpcion plus the group's id.
        pulsar(m->findChild<AppButton *>(QStringLiteral("nuevaOpcion%1").arg(idGrupo)));
        QTRY_VERIFY(modalAbierto(&*s.ventana, QStringLiteral("Nueva opción")));
        escribir(s.modal()->cuerpo(), QStringLiteral("nombreOpcion"), QStringLiteral("Sin pan"));
        escribir(s.modal()->cuerpo(), QStringLiteral("deltaPrecio"), QStringLiteral("2000"));
        // A positive 2000 with the restar switch on is stored as a delta of -2000.
        pulsar(s.modal()->cuerpo()->findChild<AppSwitch *>(QStringLiteral("restar")));
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Crear")), Qt::LeftButton);
        QTRY_COMPARE(GrupoModificador::fromJson(m->grupos().first()).opciones().size(), 1);
        const OpcionModificador o = GrupoModificador::fromJson(m->grupos().first()).opciones().first();
        QCOMPARE(o.deltaPrecio(), Dinero::pesos(-2000));
        QTRY_VERIFY(m->findChild<QWidget *>(QStringLiteral("opcion%1").arg(*o.idModificador())));
        // The option's label shows the negative delta in parentheses, after two spaces.
        QCOMPARE(m->findChild<QWidget *>(QStringLiteral("opcion%1").arg(*o.idModificador()))->findChild<QLabel *>(QStringLiteral("textoOpcion"))->text(),
                 QStringLiteral("Sin pan  (-$ 2.000)"));
        captura(e, QStringLiteral("servicio_editor_modificadores.png"));

        // Deactivated: still listed for the editor, faded, and gone from what a table account reads.
        auto *baja = m->findChild<AppRowActionButton *>(QStringLiteral("desactivarGrupo%1").arg(idGrupo));
        QVERIFY(baja);
        pulsar(baja->pressable());
        QTRY_VERIFY(modalAbierto(&*s.ventana, QStringLiteral("Desactivar grupo")));
        QCOMPARE(qobject_cast<QLabel *>(s.modal()->cuerpo())->text(),
                 QStringLiteral("¿Desactivar \"Extras\"? Sus opciones dejan de ofrecerse al pedir; se puede reactivar editándolo."));
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Desactivar")), Qt::LeftButton);
        // The editor still lists the group, now inactive.
        QTRY_VERIFY(!GrupoModificador::fromJson(m->grupos().first()).activo());
        // A plain read, without incluir_inactivos, lists no groups for the dish.
        QCOMPARE(http_->get(QStringLiteral("/api/servicios/%1/modificadores").arg(plato), n.access).json.value("grupos").toArray().size(), 0);

        // The editor's own cancel keeps what the section wrote.
        QTRY_VERIFY(modalAbierto(&*s.ventana, QStringLiteral("Editar plato")));
        QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Cancelar")), Qt::LeftButton);
        QTRY_VERIFY(!s.modal());
        // The group the section wrote survives the editor's own cancel; a read with inactives
        // still finds it.
        QCOMPARE(http_->get(QStringLiteral("/api/servicios/%1/modificadores?incluir_inactivos=1").arg(plato), n.access)
                     .json.value("grupos").toArray().size(),
                 1);
    }

    // Delete of a service never sold; reactivation of an inactive one.
    void eliminarYReactivar()
    {
        const NegocioPrueba n = negocio();
        // A fresh service with no sales can be deleted outright.
        const qint64 libre = crearServicio(*http_, n, cuerpoServicio(QStringLiteral("Sin ventas"), 1000));
        const qint64 inactivo = crearServicio(*http_, n, cuerpoServicio(QStringLiteral("Inactivo"), 1000));
        QCOMPARE(http_->put(QStringLiteral("/api/servicios/%1").arg(inactivo), {{"activo", false}}, n.access).status, 200);
        Pantalla s(n);
        QVERIFY(s.cargada());
        pulsar(s.accion(libre, QStringLiteral("eliminar")));
        QTRY_VERIFY(modalAbierto(&*s.ventana, QStringLiteral("Eliminar servicio")));
        QVERIFY(s.tras([&] { QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Eliminar")), Qt::LeftButton); }));
        // After the delete, no row with that id is left.
        QVERIFY(!s.fila(libre));
        pulsar(s.accion(inactivo, QStringLiteral("reactivar")));
        QTRY_VERIFY(modalAbierto(&*s.ventana, QStringLiteral("Reactivar servicio")));
        QVERIFY(s.tras([&] { QTest::mouseClick(botonTexto(s.modal(), QStringLiteral("Reactivar")), Qt::LeftButton); }));
        // Reactivating unfades the row, and the server stores activo true.
        QVERIFY(!s.fila(inactivo).atenuada());
        QCOMPARE(servicioEnServidor(n, inactivo).value("activo"), QJsonValue(true));
    }

    // The save writes the recipe after the service only when the recipe was shown and the new
    // service's id came back; a recipe that fails after a saved service is named in a warning.
    void guardadoYReceta_data()
    {
        // In this table, an empty aviso means no toast mentioning the recipe may appear.
        QTest::addColumn<bool>("editando");
        QTest::addColumn<int>("lecturaReceta");      // status of GET .../insumos (editing)
        QTest::addColumn<QByteArray>("servicio");    // the answer to the service's write
        QTest::addColumn<int>("escrituraReceta");    // status of PUT .../insumos
        QTest::addColumn<int>("recetasEscritas");
        QTest::addColumn<QString>("aviso");
        // An answer carrying the new id 9, the id whose recipe path the script serves.
        const QByteArray conId = R"({"mensaje": "Servicio creado", "servicio": {"id_servicio": 9}})";
        // The recipe write fails with 500: the service stays saved, and the warning names the
        // server's message.
        QTest::newRow("nuevo, receta rechazada") << false << 200 << conId << 500 << 1
                                                 << "El servicio se guardó, pero la receta de insumos no: Receta inválida";
        // A 201 is no success for the recipe write, so it gets the same warning.
        QTest::newRow("nuevo, receta con 201") << false << 200 << conId << 201 << 1
                                               << "El servicio se guardó, pero la receta de insumos no: Receta inválida";
        // No id in the answer: the recipe is never written and nothing warns.
        QTest::newRow("nuevo sin id en la respuesta") << false << 200 << QByteArray(R"({"mensaje": "Servicio creado"})") << 200 << 0 << "";
        QTest::newRow("edición") << true << 200 << QByteArray(R"({"mensaje": "Servicio actualizado"})") << 200 << 1 << "";
        // When editing and the recipe read fails, the recipe is locked and not written on save.
        QTest::newRow("edición con la receta ilegible") << true << 500 << QByteArray(R"({"mensaje": "Servicio actualizado"})") << 200 << 0 << "";
    }
    void guardadoYReceta()
    {
        QFETCH(bool, editando);
        QFETCH(int, lecturaReceta);
        QFETCH(QByteArray, servicio);
        QFETCH(int, escrituraReceta);
        QFETCH(int, recetasEscritas);
        QFETCH(QString, aviso);
        // A scripted server for this test only; the client is pointed at it, and init points it
        // back for the next test.
        ServidorSimulado guion;
        constantes::fijarDireccionServidor(guion.url());
        // Business 4's catalogue, categories and products answer empty. The recipe path answers by
        // method, and the service write gets 201 when creating and 200 when editing.
        guion.responder([&](const PeticionSimulada &p) {
            if (p.ruta.startsWith("/api/servicios/catalogo/"))
                return ServidorSimulado::json(200, R"({"items": [], "total": 0, "page": 1, "per_page": 50, "total_pages": 0})");
            if (p.ruta == "/api/servicios/categorias/4" || p.ruta == "/api/productos/4")
                return ServidorSimulado::json(200, "[]");
            if (p.ruta == "/api/servicios/9/insumos")
                return p.metodo == "GET" ? ServidorSimulado::json(lecturaReceta, R"({"insumos": []})")
                                         : ServidorSimulado::json(escrituraReceta, R"({"mensaje": "Receta inválida"})");
            if (p.ruta == "/api/servicios/" || p.ruta == "/api/servicios/9")
                return ServidorSimulado::json(editando ? 200 : 201, servicio);
            return ServidorSimulado::json(500, "{}");
        });
        // The screen is opened with a saved token and a session for business 4, with no registered
        // business behind it.
        esperar(TokenService::saveToken(QStringLiteral("token-guion")));
        Pantalla s(std::nullopt, UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "administrador"}}));
        QVERIFY(s.cargada());
        std::optional<QJsonObject> guardado;
        // The callback records the body handed over on save; the test waits for it.
        ServicioModal::show(s.p, *s.ambito,
                            editando ? std::optional(QJsonObject{{"id_servicio", 9}, {"nombre", "Corte"}, {"precio_venta", 1000}}) : std::nullopt,
                            {}, [&](const QJsonObject &c) { guardado = c; });
        QTRY_VERIFY(s.editor());
        ServicioModal *e = s.editor();
        // The recipe is locked exactly when its read did not give 200. The creation rows all use
        // 200 there, so they expect no lock.
        QCOMPARE(e->recetaBloqueada(), lecturaReceta != 200);
        QCOMPARE(bool(e->findChild<QWidget *>(QStringLiteral("recetaBloqueada"))), lecturaReceta != 200);
        if (!editando) {
            escribir(e, QStringLiteral("nombre"), QStringLiteral("Corte"));
            escribir(e, QStringLiteral("precio"), QStringLiteral("1000"));
        }
        QTest::mouseClick(botonTexto(s.modal(), editando ? QStringLiteral("Guardar cambios") : QStringLiteral("Registrar")), Qt::LeftButton);
        // The callback has run and the modal has closed, even in the rows where the recipe write
        // failed.
        QTRY_VERIFY(guardado.has_value());
        QVERIFY(!s.modal());
        QCOMPARE(guion.contar("PUT", "/api/servicios/9/insumos"), recetasEscritas);
        if (aviso.isEmpty())
            QVERIFY(toasts().filter(QStringLiteral("receta")).isEmpty());
        else
            QVERIFY(hayToast(aviso, OrvaneToast::Variante::warning));
        // The new service's POST carries an idempotency key that starts with fe-.
        if (!editando)
            QVERIFY(guion.de("POST", "/api/servicios/").first().cabecera("idempotency-key").startsWith("fe-"));
    }

    // A recipe that cannot be read stays locked until a retry reads it.
    void recetaBloqueadaYReintento()
    {
        // Counts the recipe reads. The first two fail with 500 (the editor's own read and the
        // first retry), and the third returns one line.
        int lecturas = 0;
        ServidorSimulado guion;
        constantes::fijarDireccionServidor(guion.url());
        guion.responder([&](const PeticionSimulada &p) {
            if (p.ruta.startsWith("/api/servicios/catalogo/"))
                return ServidorSimulado::json(200, R"({"items": [], "total": 0, "page": 1, "per_page": 50, "total_pages": 0})");
            if (p.ruta == "/api/productos/4")
                return ServidorSimulado::json(200, R"([{"id_producto": 3, "nombre": "Guantes", "ultimo_costo_neto": 200}])");
            if (p.ruta == "/api/servicios/9/insumos")
                return ++lecturas < 3 ? ServidorSimulado::json(500, "{}")
                                      : ServidorSimulado::json(200, R"({"insumos": [{"id_producto": 3, "cantidad": 2, "descontar_al_vender": false}]})");
            return ServidorSimulado::json(500, "{}");
        });
        esperar(TokenService::saveToken(QStringLiteral("token-guion")));
        Pantalla s(std::nullopt, UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "administrador"}}));
        QVERIFY(s.cargada());
        ServicioModal::show(s.p, *s.ambito, QJsonObject{{"id_servicio", 9}, {"nombre", "Corte"}, {"precio_venta", 1000}}, {}, {});
        QTRY_VERIFY(s.editor());
        ServicioModal *e = s.editor();
        // While locked, the editor offers no recipe section at all.
        QVERIFY(e->recetaBloqueada());
        QVERIFY(!e->receta());
        pulsar(e->findChild<AppButton *>(QStringLiteral("reintentarReceta")));
        // The failed retry shows an error toast and keeps the lock.
        QTRY_VERIFY(hayToast(QStringLiteral("Sigue sin poder cargar la receta de insumos"), OrvaneToast::Variante::error));
        QVERIFY(e->recetaBloqueada());
        pulsar(e->findChild<AppButton *>(QStringLiteral("reintentarReceta")));
        QTRY_VERIFY(!e->recetaBloqueada());
        QCOMPARE(e->receta()->lineas().size(), 1);
        QCOMPARE(e->receta()->lineas().first().nombre, QStringLiteral("Producto #3"));   // the answer names no product
        QVERIFY(!e->receta()->lineas().first().descontarAlVender);
        // Guantes is already in the recipe, so no product is left to add.
        QVERIFY(e->receta()->disponibles().isEmpty());
    }

private:
    // Counts the business's services through the API. avisosAlGuardar uses it to check that
    // nothing was saved.
    int contar(const NegocioPrueba &n)
    {
        return int(QJsonDocument::fromJson(http_->get(QStringLiteral("/api/servicios/%1").arg(n.idNegocio), n.access).cuerpo).array().size());
    }
};

QTEST_MAIN(TstServiciosScreen)
#include "tst_servicios_screen.moc"
