// Every list screen's table with realistic long data (names of 50 characters, documents of 12
// digits, amounts of $ 999.999.999), at 1200 × 800, at 1920 × 1080 and with the large text:
// every visible column of every row is walked, and the test fails when a code, an amount, a date
// or a badge is cut, when a header is cut, or when an elided name has no tooltip with its whole
// text. Pictures of each screen are left in the test output folder.
#include "apoyo_suite.h"
#include "apoyo_ventas.h"
#include "servicios_prueba.h"

#include "modulos/clientes.h"
#include "providers/sede_provider.h"
#include "screens/ajuste_inventario_screen.h"
#include "screens/caja_movimientos_screen.h"
#include "screens/clientes_screen.h"
#include "screens/cuentas_por_cobrar_screen.h"
#include "screens/documentos_soporte_screen.h"
#include "screens/empleados_screen.h"
#include "screens/historial_ventas_screen.h"
#include "screens/inventario_screen.h"
#include "screens/notas_screen.h"
#include "screens/productos_screen.h"
#include "screens/proveedores_screen.h"
#include "screens/roles_screen.h"
#include "screens/servicios_screen.h"
#include "screens/usuarios_screen.h"
#include "utils/constantes.h"
#include "widgets/app_shell.h"

#include <QHelpEvent>
#include <QJsonArray>
#include <QScrollBar>
#include <QScopeGuard>
#include <QToolTip>

namespace {
// A name of 50 characters (the longest a form takes, in practice): the text, padded or cut to 50.
QString cincuenta(const QString &s)
{
    // With truncation on, a shorter text is padded with trailing spaces and a longer one is cut,
    // so the cell text, and the tooltip compared against it, carries those spaces.
    return s.leftJustified(50, QLatin1Char(' '), true);
}

// A kit table in a model of its own, for the rules of the measure.
class ModeloPrueba : public AppTableModel {
public:
    ModeloPrueba(QList<AppTableColumn> cols, QList<QList<AppCelda>> filas) : AppTableModel(std::move(cols)), filas_(std::move(filas)) {}
    // A valid parent gets zero rows so the model stays flat; without this a view asking about a
    // row's children would see the same rows nested under each one.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(filas_.size()); }
    // QList::value gives a default-constructed element when out of range, so a missing row or
    // column yields an empty cell instead of an assertion.
    AppCelda celda(int f, int c) const override { return filas_.value(f).value(c); }
    QList<AccionFila> acciones(int f) const override
    {
        // Each row has one "editar" action whose callback appends its row number to pulsadas; the
        // lambda captures this, so the model must outlive any press of the button.
        return {{.nombre = QStringLiteral("editar"), .icono = QStringLiteral("pencil-simple"), .alPulsar = [this, f] { pulsadas << f; }}};
    }
    // Mutable because the callbacks are built in the const acciones() and append from there.
    mutable QList<int> pulsadas;

private:
    QList<QList<AppCelda>> filas_;
};

// Shows the tooltip of the cell and returns its text.
QString tooltipDe(AppTableView *t, int fila, int columna)
{
    // The cell is scrolled into view first; otherwise its visual rect could lie outside the
    // viewport and the help event would land on some other cell.
    t->scrollTo(t->model()->index(fila, columna));
    const QRect r = t->visualRect(t->model()->index(fila, columna));
    // A synthetic ToolTip help event at the cell's centre, with the global point mapped from the
    // viewport, is what a hover would deliver; sendEvent runs it synchronously so the tip can be
    // read at once.
    QHelpEvent e(QEvent::ToolTip, r.center(), t->viewport()->mapToGlobal(r.center()));
    QCoreApplication::sendEvent(t->viewport(), &e);
    const QString texto = QToolTip::text();
    // Hidden so the next probe does not read this tip; the hiding may finish later, which
    // ayudaDeCelda waits out.
    QToolTip::hideText();
    return texto;
}

// Walks every visible column of every row of `t`. Returns the number of names elided (each one
// with its tooltip checked).
int recorrer(AppTableView *t, const QString &donde)
{
    int elididos = 0;
    // -1 means the walk failed, with its reason already logged; zero or more is a pass.
    if (!t || !t->modelo()) {
        qWarning() << donde << "no table";
        return -1;
    }
    AppTableModel *m = t->modelo();
    for (int c = 0; c < m->columnCount(); ++c) {
        if (t->isColumnHidden(c))
            continue;
        // A cut header fails the whole walk at once; the warning gives the column's width against
        // the width the header needs.
        if (t->cabeceraRecortada(c)) {
            qWarning() << donde << "header cut:" << m->columnas().at(c).label << t->columnWidth(c) << "<" << t->anchoCabecera(c);
            return -1;
        }
        for (int f = 0; f < m->rowCount(); ++f) {
            const AppCelda celda = m->celda(f, c);
            // Uncut cells need nothing more, whatever their kind.
            if (!t->recortada(f, c))
                continue;
            // A protected cell (amounts, codes, dates, badges, as queNoSeCorta lists) must never
            // be cut, so any cut here fails.
            if (celda.protegida()) {
                qWarning() << donde << "cut:" << m->columnas().at(c).label << "row" << f << celda.texto << "in" << t->columnWidth(c)
                           << "needs" << t->anchoNecesario(f, c);
                return -1;
            }
            // An unprotected cell may elide, but its tooltip must equal the whole text exactly,
            // including padding spaces from cincuenta.
            const QString tip = tooltipDe(t, f, c);
            if (tip != celda.texto) {
                qWarning() << donde << "elided without its tooltip:" << celda.texto << "tooltip" << tip;
                return -1;
            }
            ++elididos;
        }
    }
    // Zero elided names is still a pass.
    return elididos;
}
}

// Seeds a business and a second selling business with long records, then opens each list screen at
// several window sizes, text scales and themes, walking its table with recorrer and checking that
// the columns fill the viewport and scroll sideways only when they overflow.
class TstColumnasListas : public SuitePantallas {
    Q_OBJECT

    NegocioPrueba n_;
    TiendaPrueba tienda_;   // a second business that sells: the sales history and the note lists
    // Counter behind clave(); it only increases, for the whole run.
    int clave_ = 0;

    // Gives "col-1", "col-2" and so on, so no two seeded writes share an idempotency key and none
    // is taken as a repeat of another.
    QByteArray clave() { return "col-" + QByteArray::number(++clave_); }

    // Adds the business id to every body, accepts 200 or 201, and on any other status logs the
    // route and answer and returns false; respuesta is filled only on success.
    bool post(const QString &ruta, QJsonObject cuerpo, QJsonObject *respuesta = nullptr)
    {
        cuerpo.insert(QStringLiteral("id_negocio"), n_.idNegocio);
        const RespuestaHttp r = http_->post(ruta, cuerpo, n_.access, clave());
        if (r.status != 201 && r.status != 200) {
            qWarning() << ruta << "refused" << r.status << r.cuerpo;
            return false;
        }
        if (respuesta)
            *respuesta = r.json;
        return true;
    }

    // One business with the longest realistic records on every list.
    void sembrar()
    {
        n_ = registrarNegocio(*http_, QStringLiteral("columnas"));
        QVERIFY(n_.idNegocio > 0);
        QJsonObject r;
        // The branch's id is kept for the counting adjustment further down.
        QVERIFY(post(QStringLiteral("/api/sedes"), {{"nombre", QStringLiteral("Bodega principal centro comercial Gran Estación")}}, &r));
        const qint64 sede = r.value(QStringLiteral("id_sede")).toInteger();

        // Products: long names and references, top prices and costs, one inactive.
        const QString aceite = cincuenta(QStringLiteral("Aceite de oliva extra virgen importado España x 1L"));
        const qint64 largo = sembrarProducto(*http_, n_, cuerpoProducto(aceite, 999999999, {{"referencia", "REF-ACE-2026-000123"},
                                                                                           {"codigo_barras", "7701234567890"},
                                                                                           {"stock_inicial", 12},
                                                                                           {"costo_unitario", 999999999}}));
        QVERIFY(largo > 0);
        const qint64 tornillo = sembrarProducto(*http_, n_, cuerpoProducto(cincuenta(QStringLiteral("Tornillo autoperforante galvanizado hexagonal 1/4\"")),
                                                                           999999999, {{"referencia", "TOR-HEX-1/4X2"}, {"stock_inicial", 250},
                                                                                       {"costo_unitario", 950000000}}));
        QVERIFY(tornillo > 0);
        // A short product beside the long ones, so the table mixes widths and has the two rows
        // comprobar requires.
        QVERIFY(sembrarProducto(*http_, n_, cuerpoProducto(QStringLiteral("Sal"), 1800, {{"stock_inicial", 1}})) > 0);
        // The deactivation goes through a PUT after creation and must answer 200.
        QCOMPARE(http_->put(QStringLiteral("/api/productos/%1").arg(tornillo), {{"activo", false}}, n_.access).status, 200);

        // Services: a long name and category, the top price, a duration of hours and minutes; one inactive.
        const qint64 categoria = http_->post(QStringLiteral("/api/servicios/categorias"),
                                             {{"id_negocio", n_.idNegocio}, {"nombre", cincuenta(QStringLiteral("Mantenimiento preventivo de equipos industriales"))}},
                                             n_.access)
                                     .json.value(QStringLiteral("id_categoria"))
                                     .toInteger();
        QVERIFY(categoria > 0);
        QVERIFY(crearServicio(*http_, n_, cuerpoServicio(cincuenta(QStringLiteral("Mantenimiento preventivo de aire acondicionado central")), 999999999,
                                                         {{"id_categoria", categoria}, {"modalidad_cobro", "presupuesto"},
                                                          {"unidad_cobro", "visita técnica"}, {"duracion_estimada_min", 135}})) > 0);
        // A short second service, then deactivated the same way as the product.
        const qint64 servicio = crearServicio(*http_, n_, cuerpoServicio(QStringLiteral("Corte"), 18000, {{"modalidad_cobro", "por_medida"}}));
        QCOMPARE(http_->put(QStringLiteral("/api/servicios/%1").arg(servicio), {{"activo", false}}, n_.access).status, 200);

        // Customers: a 12-digit document, a long name and e-mail, the top balance.
        QVERIFY(post(QStringLiteral("/api/clientes/"), {{"identificacion", "900123456789"},
                                                       {"nombre", cincuenta(QStringLiteral("DISTRIBUIDORA DE ACEROS Y FERRETERÍA DEL VALLE SAS"))},
                                                       {"tipo_persona", "juridica"},
                                                       {"email", "facturacion.electronica@distribuidoradeaceros.com.co"},
                                                       {"telefono", "3001234567"}, {"direccion", ""}, {"cupo_credito", 999999999},
                                                       {"retiene_iva", false}, {"retiene_ica", false}}, &r));
        const qint64 cliente = r.value(QStringLiteral("id_cliente")).toInteger();
        QVERIFY(cliente > 0);
        // The balance is written straight into the server's database rather than through the API,
        // with an explicit timestamp.
        clientes::ajustarSaldo(srv_->db(), cliente, 99999999900LL, QStringLiteral("2026-01-15T10:00:00"));
        // A short second customer with empty optional fields, giving a second row of plain width.
        QVERIFY(post(QStringLiteral("/api/clientes/"), {{"identificacion", "71555666"}, {"nombre", "JUAN GÓMEZ"}, {"tipo_persona", "natural"},
                                                       {"email", ""}, {"telefono", ""}, {"direccion", ""}, {"cupo_credito", 0},
                                                       {"retiene_iva", false}, {"retiene_ica", false}}));

        // Employees: a 50-character name, a 12-digit document, a long post, the top salary.
        QVERIFY(post(QStringLiteral("/api/empleados/"), {{"nombres", "María Fernanda de los Ángeles"}, {"apellidos", "Castañeda Villamizar"},
                                                        {"numero_documento", "100123456789"},
                                                        {"cargo", cincuenta(QStringLiteral("Supervisora de bodega y despachos de la sede norte"))},
                                                        {"salario_base", 999999999}}));

        // A role with a long name and description, and an account holding it.
        QVERIFY(post(QStringLiteral("/api/roles/"), {{"nombre", cincuenta(QStringLiteral("Coordinador de ventas institucionales y mayoristas"))},
                                                    {"descripcion", QStringLiteral("Atiende a los clientes institucionales, aprueba cotizaciones "
                                                                                   "de mayoristas y revisa la cartera de la sede norte")},
                                                    {"permisos", matrizPermisos({{"CLIENTES", {"ver", "crear", "editar"}}})}},
                     &r));
        const qint64 rol = r.value(QStringLiteral("id_rol")).toInteger();
        QVERIFY(rol > 0);
        QVERIFY(post(QStringLiteral("/api/usuarios/"), {{"username", "mfcastaneda.villamizar"}, {"password", "Clave-segura-91"},
                                                       {"nombre_completo", cincuenta(QStringLiteral("María Fernanda de los Ángeles Castañeda Villamizar"))},
                                                       {"id_rol", rol}}));

        // The register's shift: the top base and movements with long concepts.
        QVERIFY(post(QStringLiteral("/api/caja/abrir"), {{"base_inicial", 999999999}}, &r));
        // The session id is nested under "caja" in the answer, not at its top level.
        const qint64 caja = r.value(QStringLiteral("caja")).toObject().value(QStringLiteral("id_caja_sesion")).toInteger();
        QVERIFY(caja > 0);
        QVERIFY(post(QStringLiteral("/api/caja/%1/movimiento").arg(caja),
                     {{"tipo", "entrada"}, {"concepto", cincuenta(QStringLiteral("Consignación de cartera, cliente Aceros del Valle."))},
                      {"monto", 999999999}}));
        QVERIFY(post(QStringLiteral("/api/caja/%1/movimiento").arg(caja),
                     {{"tipo", "salida"}, {"concepto", cincuenta(QStringLiteral("Pago de transporte de mercancía desde Buenaventura"))},
                      {"monto", 999999}}));

        // Suppliers with long names and advisors, paid with support documents of long concepts.
        for (const QString &nit : {QStringLiteral("900123456-7"), QStringLiteral("1020304050")}) {
            QVERIFY(post(QStringLiteral("/api/proveedores/"),
                         {{"nit", nit}, {"nombre_empresa", cincuenta(QStringLiteral("DISTRIBUIDORA DE ACEROS Y FERRETERÍA DEL VALLE SAS"))},
                          {"vendedor_nombre", cincuenta(QStringLiteral("María Fernanda de los Ángeles Castañeda Villamizar"))},
                          {"vendedor_telefono", "3001234567"}, {"obligado_facturar", false}, {"departamento_empresa", "Antioquia"},
                          {"ciudad_empresa", "Medellín"}, {"direccion_empresa", "Carrera 43A # 1 Sur-100"}},
                         &r));
            // Relies on r just filled by the supplier post above; swapping the two calls would
            // link the document to the wrong supplier.
            QVERIFY(post(QStringLiteral("/api/documentos-soporte/registro"),
                         {{"id_proveedor", r.value(QStringLiteral("id_proveedor"))}, {"metodo_pago", "credito"}, {"tipo_gasto", "arriendo"},
                          {"observacion", cincuenta(QStringLiteral("Arriendo de la bodega de la sede norte, diciembre."))},
                          {"lineas", QJsonArray{QJsonObject{{"descripcion", "Arriendo"}, {"cantidad", 1}, {"valor_unitario", 999999999}}}}}));
        }

        // Stock adjustments: a long reason, a second branch, the top values.
        const auto linea = [](qint64 id, const char *tipo, double cantidad) {
            return QJsonObject{{"id_producto", id}, {"tipo_movimiento", tipo}, {"cantidad", cantidad}};
        };
        // The first adjustment names neither a mode nor a branch; the second is a count on the
        // seeded branch, so the list shows both shapes.
        QVERIFY(post(QStringLiteral("/api/productos/ajuste/lote"),
                     {{"motivo", cincuenta(QStringLiteral("Revisión de mercancía averiada, llegada del puerto"))},
                      {"lineas", QJsonArray{linea(largo, "SALIDA", 11)}}}));
        QVERIFY(post(QStringLiteral("/api/productos/ajuste/lote"),
                     {{"motivo", "Conteo anual"}, {"modo", "conteo"}, {"id_sede", sede}, {"lineas", QJsonArray{linea(largo, "ENTRADA", 999)}}}));

        // Sales: an electronic invoice of $ 116.620.000 to a customer with a 50-character name, a cash
        // sale without customer; two credit and two debit notes on the invoice.
        tienda_ = TiendaPrueba::abrir(*srv_, *http_, QStringLiteral("columnas_ventas"));
        const qint64 constructora = sembrarCliente(*http_, tienda_.n, QStringLiteral("901234567890"),
                                                   {{"nombre", cincuenta(QStringLiteral("CONSTRUCTORA E INMOBILIARIA DEL VALLE DE ABURRÁ SAS"))}});
        QVERIFY(constructora > 0);
        // vender returns the sale's JSON, empty on failure; the notes below are issued against
        // this invoice object.
        const QJsonObject factura = tienda_.vender(490, {.electronica = true, .extra = {{"id_cliente", constructora}}});
        QVERIFY(!factura.isEmpty());
        QVERIFY(!tienda_.vender(1).isEmpty());
        for (int i = 0; i < 2; ++i) {
            QVERIFY(!tienda_.notaCredito(factura, 1).isEmpty());
            QVERIFY(!tienda_.notaDebito(factura, QStringLiteral("efectivo")).isEmpty());
        }
        // Receivables: two credit sales to the long-named customer.
        for (int i = 0; i < 2; ++i)
            QVERIFY(!tienda_.vender(i + 1, {.extra = {{"id_cliente", constructora}, {"tipo_venta", "Crédito"}, {"metodo_pago", "Crédito"},
                                                      {"dias_credito", 30}}}).isEmpty());
    }

    // Shows the screen S at the variant's size and scale, walks its table and takes its picture.
    template<class S>
    void comprobar(const QString &nombre, const Variante &v, const QString &etiqueta, const NegocioPrueba *negocio = nullptr)
    {
        // Without an explicit business the screen opens for the main seeded one.
        const NegocioPrueba &n = negocio ? *negocio : n_;
        // The hook waits for the branch provider to load the business's branches before the screen
        // is shown.
        PantallaPrueba<S> s(n, std::nullopt, [&n](AmbitoRaiz &a) { esperar(a.sede().cargar(n.idNegocio)); });
        s.ventana->resize(areaDePantalla(v.ventana));
        QVERIFY(s.cargada());
        // Ten rounds of event processing give queued layout and column sizing a chance to run
        // before measuring; the count is a fixed margin, not a wait on a condition.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        AppTableView *t = s.tabla();
        QVERIFY2(t, qPrintable(nombre));
        // At least two rows, so widths are measured against more than one record.
        QVERIFY2(t->modelo()->rowCount() >= 2, qPrintable(nombre));
        const int elididos = recorrer(t, nombre + QLatin1Char(' ') + etiqueta);
        // recorrer has already logged why; only the screen's name is added.
        QVERIFY2(elididos >= 0, qPrintable(nombre));
        // The columns fill the table; sideways scrolling only when their minimums do not fit.
        int total = 0;
        // Only visible columns are summed, matching what recorrer walked.
        for (int c = 0; c < t->modelo()->columnCount(); ++c)
            total += t->isColumnHidden(c) ? 0 : t->columnWidth(c);
        // The columns must at least fill the viewport; a sum below its width would leave empty
        // space at the right.
        QVERIFY2(total >= t->viewport()->width(), qPrintable(nombre));
        // The scroll bar has a range exactly when the columns overflow: for example, 1180 px of
        // columns in a 1150 px viewport must scroll, and exactly 1150 px must not.
        QCOMPARE(t->horizontalScrollBar()->maximum() > 0, total > t->viewport()->width());
        // The picture is named from the screen and data tag, e.g. columnas_productos_1200x800.png.
        captura(s.ventana.get(), QStringLiteral("columnas_%1_%2.png").arg(nombre, etiqueta));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(iniciar(QStringLiteral("columnas_listas")), qPrintable(fallo_));
        sembrar();
    }

    void cleanupTestCase()
    {
        // Puts back the default text scale and light theme before the suite shuts down.
        AppTheme::fijarEscalaTexto(1.0);
        aplicarTema(*qApp, false, false);
        terminar();
    }

    // What never elides: figures, badges, codes, documents, dates, amounts, numbers with their unit.
    void queNoSeCorta_data()
    {
        QTest::addColumn<AppCelda>("celda");
        QTest::addColumn<bool>("protegida");
        // Plain names, e-mails and units may elide, so they are not protected.
        QTest::newRow("nombre") << AppCelda::de(QStringLiteral("Aceite de oliva extra virgen")) << false;
        QTest::newRow("correo") << AppCelda::de(QStringLiteral("ventas@ferreteria.com.co")) << false;
        QTest::newRow("unidad") << AppCelda::de(QStringLiteral("Unidad")) << false;
        QTest::newRow("monto") << AppCelda::de(QStringLiteral("$ 999.999.999")) << true;
        QTest::newRow("monto negativo") << AppCelda::de(QStringLiteral("-$ 1.250,50")) << true;
        QTest::newRow("cantidad con unidad") << AppCelda::de(QStringLiteral("37,5 kg")) << true;
        QTest::newRow("porcentaje") << AppCelda::de(QStringLiteral("23,4%")) << true;
        QTest::newRow("documento") << AppCelda::de(QStringLiteral("900123456789")) << true;
        QTest::newRow("código") << AppCelda::de(QStringLiteral("PRD-000123")) << true;
        QTest::newRow("nit con dígito") << AppCelda::de(QStringLiteral("900123456-7")) << true;
        QTest::newRow("fecha") << AppCelda::de(QStringLiteral("14/12/2026")) << true;
        QTest::newRow("fecha y hora") << AppCelda::de(QStringLiteral("14/12/2026 09:30")) << true;
        // entera() protects a plain text that would otherwise be free to elide.
        QTest::newRow("marcado entero") << AppCelda::de(QStringLiteral("Caja principal")).entera() << true;
        QTest::newRow("leyenda") << AppCelda::leyenda(QStringLiteral("Sin referencia")) << true;
        QTest::newRow("cifra") << AppCelda::cifra(QStringLiteral("1.234")) << true;
        QTest::newRow("insignia") << AppCelda::insignia(QStringLiteral("Inactivo"), AppStatusBadge::Kind::error) << true;
    }
    void queNoSeCorta()
    {
        QFETCH(AppCelda, celda);
        QFETCH(bool, protegida);
        QCOMPARE(celda.protegida(), protegida);
    }

    // The measure sees a cut: a column narrowed by hand under its amount or its badge is reported,
    // and the table's own widths never do that.
    void laMedidaVeElCorte()
    {
        // The third column asks for 40 px, narrower than its amount needs, to show that the table
        // widens it rather than cutting.
        ModeloPrueba m({{QStringLiteral("NOMBRE"), {}, 3}, {QStringLiteral("ESTADO"), {}, 1}, {QStringLiteral("SALDO"), {}, 1, Qt::AlignRight, 40}},
                       {{AppCelda::de(cincuenta(QStringLiteral("DISTRIBUIDORA DE ACEROS Y FERRETERÍA DEL VALLE SAS"))),
                         AppCelda::insignia(QStringLiteral("Inactivo"), AppStatusBadge::Kind::error), AppCelda::de(QStringLiteral("$ 999.999.999"))}});
        AppTableView t;
        t.setModel(&m);
        // At 420 px the badge and amount fit while the 50-character name does not, so only column
        // 0 elides.
        t.resize(420, 200);
        t.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t));
        QVERIFY(!t.recortada(0, 1));
        QVERIFY(!t.recortada(0, 2));
        QVERIFY2(t.columnWidth(2) > 40, "a fixed width under the amount grows to it");
        QVERIFY(t.recortada(0, 0));
        QCOMPARE(tooltipDe(&t, 0, 0), cincuenta(QStringLiteral("DISTRIBUIDORA DE ACEROS Y FERRETERÍA DEL VALLE SAS")));
        // Narrowing by hand below the amount's need is the one way to get a cut here; recortada
        // must report it.
        t.horizontalHeader()->resizeSection(2, 50);
        QVERIFY(t.recortada(0, 2));
        // At 30 px both the badge and the header "ESTADO" are cut.
        t.horizontalHeader()->resizeSection(1, 30);
        QVERIFY(t.recortada(0, 1));
        QVERIFY(t.cabeceraRecortada(1));
        // Too narrow for the minimums: the table scrolls sideways.
        t.resize(200, 200);
        QTRY_VERIFY(t.horizontalScrollBar()->maximum() > 0);
        QVERIFY(!t.recortada(0, 1));
        QVERIFY(!t.recortada(0, 2));
    }

    // A cell's own explanation is its tooltip whether or not its text is cut; a cut text without
    // one shows itself whole, a whole one none.
    void ayudaDeCelda()
    {
        // The date cell carries its own help text and icon although it is short.
        ModeloPrueba m({{QStringLiteral("NOMBRE"), {}, 3}, {QStringLiteral("FECHA"), {}, 1}},
                       {{AppCelda::de(cincuenta(QStringLiteral("DISTRIBUIDORA DE ACEROS Y FERRETERÍA DEL VALLE SAS"))),
                         AppCelda::de(QStringLiteral("14/12/2026")).conIcono(QStringLiteral("warning")).conAyuda(QStringLiteral("Fecha vencida"))},
                        {AppCelda::de(QStringLiteral("Ana")), AppCelda::de(QStringLiteral("01/12/2026"))}});
        AppTableView t;
        t.setModel(&m);
        t.resize(420, 200);
        t.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t));
        // The help text is the tooltip even though the date is not cut.
        QCOMPARE(tooltipDe(&t, 0, 1), QStringLiteral("Fecha vencida"));
        QVERIFY(t.recortada(0, 0));
        QCOMPARE(tooltipDe(&t, 0, 0), cincuenta(QStringLiteral("DISTRIBUIDORA DE ACEROS Y FERRETERÍA DEL VALLE SAS")));
        // (the last tip goes away on a timer first)
        QTRY_VERIFY(QToolTip::text().isEmpty());
        // Row 1 is short and has no help text, so neither cell shows a tooltip.
        QCOMPARE(tooltipDe(&t, 1, 0), QString());
        QCOMPARE(tooltipDe(&t, 1, 1), QString());
    }

    // A narrow column of icons keeps the width it asks for: a table that fits does not scroll.
    void columnaAngostaSinDesplazamiento()
    {
        // An unlabelled 30 px icon column at the end, to check it keeps its width without pushing
        // the table into scrolling.
        ModeloPrueba m({{QStringLiteral("PRODUCTO"), {}, 3}, {QStringLiteral("TOTAL"), {}, 1, Qt::AlignRight}, {QString(), {}, 1, Qt::AlignLeft, 30}},
                       {{AppCelda::de(QStringLiteral("Arroz")), AppCelda::de(QStringLiteral("$ 12.500")), AppCelda::soloIcono(QStringLiteral("caret-right"))}});
        AppTableView t;
        t.setModel(&m);
        t.resize(600, 200);
        t.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t));
        // The header's length equals the viewport width: the columns fill it exactly with no
        // overflow.
        QCOMPARE(t.horizontalHeader()->length(), t.viewport()->width());
        QCOMPARE(t.horizontalScrollBar()->maximum(), 0);
        QVERIFY(!t.horizontalScrollBar()->isVisible());
    }

    // In a table scrolled sideways, a row's button is pressed where it is: the table stays where
    // the person scrolled it and the action runs.
    void botonConDesplazamientoLateral()
    {
        // Three rows, each with a code, three protected amounts and an actions cell.
        QList<QList<AppCelda>> filas;
        for (int i = 0; i < 3; ++i)
            filas.append({AppCelda::de(QStringLiteral("PRD-0000%1").arg(i)), AppCelda::de(QStringLiteral("$ 999.999.999")),
                          AppCelda::de(QStringLiteral("$ 999.999.998")), AppCelda::de(QStringLiteral("$ 999.999.997")), AppCelda::acciones()});
        ModeloPrueba m({{QStringLiteral("CÓDIGO"), {}, 1}, {QStringLiteral("PRECIO"), {}, 1}, {QStringLiteral("COSTO"), {}, 1},
                        {QStringLiteral("VALOR"), {}, 1}, {QStringLiteral("ACCIONES"), {}, 1}},
                       filas);
        AppTableView t;
        t.setModel(&m);
        // At 300 px the protected amounts cannot fit, so the table must scroll sideways.
        t.resize(300, 240);
        t.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t));
        QTRY_VERIFY(t.horizontalScrollBar()->maximum() > 0);
        // Scrolled fully right, where the actions column sits.
        t.horizontalScrollBar()->setValue(t.horizontalScrollBar()->maximum());
        const int desplazado = t.horizontalScrollBar()->value();
        // The button's rect is in viewport coordinates after the scroll, and must lie inside the
        // viewport to be clickable.
        const QRect r = t.rectAccion(1, QStringLiteral("editar"));
        QVERIFY(t.viewport()->rect().contains(r));
        QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, r.center());
        // Only row 1's action ran, once.
        QCOMPARE(m.pulsadas, QList<int>{1});
        // Pressing the button must not scroll the table back.
        QCOMPARE(t.horizontalScrollBar()->value(), desplazado);
    }

    // Every list screen, at three sizes: nothing that must show whole is cut.
    void listas_data()
    {
        // Each variant is a window size, a text scale and whether the theme is dark.
        QTest::addColumn<Variante>("variante");
        QTest::newRow("1200x800") << Variante{{1200, 800}, 1.0, false};
        QTest::newRow("1920x1080") << Variante{{1920, 1080}, 1.0, false};
        QTest::newRow("1920x1080 oscuro") << Variante{{1920, 1080}, 1.0, true};
        QTest::newRow("1200x800 texto grande") << Variante{{1200, 800}, 1.3, false};
        QTest::newRow("1200x800 texto grande oscuro") << Variante{{1200, 800}, 1.3, true};
    }
    void listas()
    {
        QFETCH(Variante, variante);
        AppTheme::fijarEscalaTexto(variante.escala);
        aplicarTema(*qApp, variante.oscuro, false);
        // Spaces become underscores so the tag fits warnings and file names, e.g.
        // "1200x800_texto_grande".
        const QString etiqueta = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        // Restores the scale and light theme on every way out of this function, including the
        // early return below.
        const auto restaurar = qScopeGuard([] {
            AppTheme::fijarEscalaTexto(1.0);
            aplicarTema(*qApp, false, false);
        });
        // Each entry opens one screen; the last four sales-side ones use the selling business.
        const QList<std::function<void()>> pantallas = {
            [&] { comprobar<ProductosContent>(QStringLiteral("productos"), variante, etiqueta); },
            [&] { comprobar<ServiciosContent>(QStringLiteral("servicios"), variante, etiqueta); },
            [&] { comprobar<InventarioScreen>(QStringLiteral("inventario"), variante, etiqueta); },
            [&] { comprobar<ClientesScreen>(QStringLiteral("clientes"), variante, etiqueta); },
            [&] { comprobar<EmpleadosScreen>(QStringLiteral("empleados"), variante, etiqueta); },
            [&] { comprobar<UsuariosScreen>(QStringLiteral("usuarios"), variante, etiqueta); },
            [&] { comprobar<RolesScreen>(QStringLiteral("roles"), variante, etiqueta); },
            [&] { comprobar<AjusteInventarioScreen>(QStringLiteral("ajustes"), variante, etiqueta); },
            [&] { comprobar<CajaMovimientosScreen>(QStringLiteral("caja"), variante, etiqueta); },
            [&] { comprobar<HistorialVentasScreen>(QStringLiteral("ventas"), variante, etiqueta, &tienda_.n); },
            [&] { comprobar<NotasCreditoScreen>(QStringLiteral("notas_credito"), variante, etiqueta, &tienda_.n); },
            [&] { comprobar<NotasDebitoScreen>(QStringLiteral("notas_debito"), variante, etiqueta, &tienda_.n); },
            [&] { comprobar<CuentasPorCobrarScreen>(QStringLiteral("cartera"), variante, etiqueta, &tienda_.n); },
            [&] { comprobar<ProveedoresScreen>(QStringLiteral("proveedores"), variante, etiqueta); },
            [&] { comprobar<DocumentosSoporteScreen>(QStringLiteral("documentos_soporte"), variante, etiqueta); },
        };
        for (const auto &comprobarPantalla : pantallas) {
            comprobarPantalla();
            // A failed QVERIFY inside comprobar only leaves comprobar, so the failure is checked
            // here to stop at the first broken screen instead of measuring the rest.
            if (QTest::currentTestFailed())
                return;
        }
    }
};

// QTEST_MAIN, unlike the GUI-less main of the geography test, because these tests create and show
// widgets.
QTEST_MAIN(TstColumnasListas)
#include "tst_columnas_listas.moc"
