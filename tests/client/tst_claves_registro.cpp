// The records both programs exchange, sent the way the client writes them to the real server and
// read back from its answers by the client's models: every key sent comes back under the same
// name and with the same value, so a key spelled differently on one side, or one the server
// ignores, fails here. Customers, suppliers, products (also as catalogue entries) and a sale
// (preview and registration), on each engine.
#include "suite_servidor.h"
#include "ventas_prueba.h"

#include "common/claves_producto.h"
#include "common/claves_tercero.h"
#include "common/claves_venta.h"
#include "models/documento_venta.h"
#include "models/ficha_cliente.h"
#include "models/ficha_producto.h"
#include "models/ficha_proveedor.h"
#include "models/item_catalogo.h"
#include "models/linea_carrito.h"
#include "services/api_client.h"
#include "services/venta_service.h"
#include "models/formas_pago.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
// The keys of `enviado` that `registro` lacks (the business's id travels as the scope, not as
// data of the record).
QStringList ausentes(const QJsonObject &enviado, const QJsonObject &registro)
{
    // Collects each sent key that the record lacks, skipping the business id. For example, enviado
    // {id_negocio, nombre, email} against registro {nombre} gives ["email"]. An empty list means
    // every data key came back under the same spelling.
    QStringList faltan;
    for (const QString &k : enviado.keys())
        if (k != QLatin1String("id_negocio") && !registro.contains(k))
            faltan << k;
    return faltan;
}

// The first row of a list answer's `clave` (or of the answer itself when it is a list) whose
// `clave_id` is `id`.
QJsonObject filaDe(const RespuestaHttp &r, QLatin1StringView lista, QLatin1StringView claveId, qint64 id)
{
    // Parses the raw body again so that a top-level array is accepted as well as an object holding
    // the list under `lista`. A body that is not JSON gives an empty document, so there are no
    // rows and the result is {}.
    const QJsonDocument d = QJsonDocument::fromJson(r.cuerpo);
    // An object body without the `lista` key gives an empty array rather than an error, so the
    // search simply finds nothing.
    const QJsonArray filas = d.isArray() ? d.array() : d.object().value(lista).toArray();
    for (const QJsonValue &v : filas)
        if (v.toObject().value(claveId).toInteger() == id)
            return v.toObject();
    // No matching row returns an empty object. The callers then fail in ausentes, which lists
    // every sent key, or in the catalogue's QVERIFY2, which prints the body.
    return {};
}

// Copies only the status, body and content type, so that ResultadoCobro::desde, the client's own
// parser, can read an answer taken by the test's HTTP helper. Any other field of RespuestaApi
// keeps its default.
RespuestaApi comoRespuestaApi(const RespuestaHttp &r)
{
    RespuestaApi a;
    a.status = r.status;
    a.cuerpo = r.cuerpo;
    a.contentType = r.contentType;
    return a;
}
}

// Each slot writes a record with the client's key constants and reads it back twice, once from the
// create answer and once from a later listing or lookup. Both readings go through the client's
// model classes.
class TstClavesRegistro : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private slots:
    // Runs once before the slots, which rely on the `http_` connection and the `a_` session of the
    // base suite.
    void initTestCase() { iniciar({{QStringLiteral("claves")}}); }

    void cliente()
    {
        namespace k = clave_cliente;
        // Every field gets a distinct value so that two keys swapped between the programs cannot
        // both match. The credit limit is sent as whole pesos and read back as
        // Dinero::pesos(2500000).
        const QJsonObject cuerpo{{k::kIdNegocio, a_.idNegocio},
                                 {k::kIdentificacion, QStringLiteral("900.555.123-4")},
                                 {k::kNombre, QStringLiteral("FERRETERÍA LA CLAVE SAS")},
                                 {k::kTipoPersona, QStringLiteral("natural")},
                                 {k::kEmail, QStringLiteral("compras@laclave.co")},
                                 {k::kTelefono, QStringLiteral("6045551234")},
                                 {k::kDepartamento, QStringLiteral("Antioquia")},
                                 {k::kCiudad, QStringLiteral("Envigado")},
                                 {k::kDireccion, QStringLiteral("Calle 10 # 20-30")},
                                 {k::kCupoCredito, 2500000},
                                 {k::kRetieneIva, true},
                                 {k::kRetieneIca, true}};
        // Creation must answer 201 with the new id at the top level and the stored record under
        // kRegistro.
        const RespuestaHttp r = http_->post(QStringLiteral("/api/clientes"), cuerpo, a_.access);
        QCOMPARE(r.status, 201);
        const qint64 id = r.json.value(k::kIdCliente).toInteger();
        QVERIFY(id > 0);
        const QJsonObject guardado = r.json.value(k::kRegistro).toObject();
        // Searches by the identification's leading digits without punctuation. If the new customer
        // is not in that page, filaDe returns {} and the ausentes check fails, naming every sent
        // key.
        const QJsonObject fila = filaDe(http_->get(QStringLiteral("/api/clientes/%1?search=900555").arg(a_.idNegocio), a_.access),
                                        k::kLista, k::kIdCliente, id);
        // Both readings pass through the same checks, so a key that the listing drops fails even
        // when the create answer echoes it.
        for (const QJsonObject &o : {guardado, fila}) {
            QCOMPARE(ausentes(cuerpo, o), QStringList());
            const FichaCliente c = FichaCliente::fromJson(o);
            QCOMPARE(c.idCliente(), std::optional<qint64>(id));
            // The commercial code was not sent, so the server must assign one, and it must not be
            // empty.
            QVERIFY(c.codigoComercial() && !c.codigoComercial()->isEmpty());
            QCOMPARE(c.identificacion(), std::optional<QString>(QStringLiteral("900.555.123-4")));
            QCOMPARE(c.nombre(), QStringLiteral("FERRETERÍA LA CLAVE SAS"));
            QCOMPARE(c.tipoPersona(), QStringLiteral("natural"));
            QCOMPARE(c.email(), std::optional<QString>(QStringLiteral("compras@laclave.co")));
            QCOMPARE(c.telefono(), QStringLiteral("6045551234"));
            QCOMPARE(c.departamento(), std::optional<QString>(QStringLiteral("Antioquia")));
            QCOMPARE(c.ciudad(), std::optional<QString>(QStringLiteral("Envigado")));
            QCOMPARE(c.direccion(), QStringLiteral("Calle 10 # 20-30"));
            QCOMPARE(c.cupoCredito(), Dinero::pesos(2500000));
            // The pending balance and the active flag are not sent either. A new customer must
            // come back owing nothing and active.
            QCOMPARE(c.saldoPendiente(), Dinero());
            QVERIFY(c.retieneIva());
            QVERIFY(c.retieneIca());
            QVERIFY(c.activo());
        }
    }

    void proveedor()
    {
        namespace k = clave_proveedor;
        // obligadoFacturar is sent as false because the model reads it as optional<bool>. An
        // absent key would come back as nullopt and fail the comparison, unlike a default of
        // false.
        const QJsonObject cuerpo{{k::kIdNegocio, a_.idNegocio},
                                 {k::kNit, QStringLiteral("800.111.222-3")},
                                 {k::kNombreEmpresa, QStringLiteral("DISTRIBUIDORA CLAVE LTDA")},
                                 {k::kTipoPersona, QStringLiteral("natural")},
                                 {k::kDepartamento, QStringLiteral("Cundinamarca")},
                                 {k::kCiudad, QStringLiteral("Chía")},
                                 {k::kDireccion, QStringLiteral("Km 2 vía Cajicá")},
                                 {k::kObligadoFacturar, false},
                                 {k::kVendedorNombre, QStringLiteral("Ana Pérez")},
                                 {k::kVendedorTelefono, QStringLiteral("3005551234")},
                                 {k::kVendedorEmail, QStringLiteral("ana@clave.co")}};
        const RespuestaHttp r = http_->post(QStringLiteral("/api/proveedores"), cuerpo, a_.access);
        QCOMPARE(r.status, 201);
        const qint64 id = r.json.value(k::kIdProveedor).toInteger();
        QVERIFY(id > 0);
        const QJsonObject guardado = r.json.value(k::kRegistro).toObject();
        const QJsonObject fila = filaDe(http_->get(QStringLiteral("/api/proveedores/%1?search=800111").arg(a_.idNegocio), a_.access),
                                        k::kLista, k::kIdProveedor, id);
        for (const QJsonObject &o : {guardado, fila}) {
            QCOMPARE(ausentes(cuerpo, o), QStringList());
            const FichaProveedor p = FichaProveedor::fromJson(o);
            QCOMPARE(p.idProveedor(), std::optional<qint64>(id));
            // Only the presence of the supplier's commercial code is checked, not whether it is
            // non-empty as for customers.
            QVERIFY(p.codigoComercial());
            QCOMPARE(p.nit(), std::optional<QString>(QStringLiteral("800.111.222-3")));
            QCOMPARE(p.nombreEmpresa(), QStringLiteral("DISTRIBUIDORA CLAVE LTDA"));
            QCOMPARE(p.tipoPersona(), QStringLiteral("natural"));
            QCOMPARE(p.departamento(), std::optional<QString>(QStringLiteral("Cundinamarca")));
            QCOMPARE(p.ciudad(), std::optional<QString>(QStringLiteral("Chía")));
            QCOMPARE(p.direccion(), QStringLiteral("Km 2 vía Cajicá"));
            QCOMPARE(p.obligadoFacturarValor(), std::optional<bool>(false));
            QCOMPARE(p.vendedorNombre(), std::optional<QString>(QStringLiteral("Ana Pérez")));
            QCOMPARE(p.vendedorTelefono(), std::optional<QString>(QStringLiteral("3005551234")));
            QCOMPARE(p.vendedorEmail(), QStringLiteral("ana@clave.co"));
            QVERIFY(p.activo());
        }
    }

    // The product record, and the same product as an entry of the selling catalogue.
    void producto()
    {
        namespace k = clave_producto;
        // The price has a fractional part so that the cents survive the round trip: 18900.5 pesos
        // becomes 1890050 centavos. The sale IVA rate (0.08) and the purchase IVA rate (0.19)
        // differ, so swapped keys fail.
        const QJsonObject cuerpo{{k::kIdNegocio, a_.idNegocio},
                                 {k::kNombre, QStringLiteral("Queso campesino")},
                                 {k::kReferencia, QStringLiteral("REF-CLAVE-1")},
                                 {k::kCodigoBarras, QStringLiteral("7701234500011")},
                                 {k::kCodigoComercial, QStringLiteral("PRD-CLAVE")},
                                 {k::kUnidadMedida, QStringLiteral("Bloque")},
                                 {k::kUnidadMedidaBase, QStringLiteral("Tajada")},
                                 {k::kPrecioVenta, 18900.5},
                                 {k::kPermiteMenudeo, true},
                                 {k::kUnidadesPorEmpaque, 8},
                                 {k::kIvaRate, 0.08},
                                 {k::kTributeId, 4},
                                 {k::kIvaCompraRate, 0.19},
                                 {k::kCostoUnitario, 9000}};
        const RespuestaHttp r = http_->post(QStringLiteral("/api/productos/"), cuerpo, a_.access);
        QCOMPARE(r.status, 201);
        const qint64 id = r.json.value(k::kIdProducto).toInteger();
        QVERIFY(id > 0);
        const QJsonObject guardado = r.json.value(k::kRegistro).toObject();
        // The second reading is the stored product as fetched by the shared test helper rather
        // than a filtered listing.
        const QJsonObject fila = productoEnServidor(*http_, a_, id);
        for (const QJsonObject &o : {guardado, fila}) {
            QCOMPARE(ausentes(cuerpo, o), QStringList());
            const FichaProducto p = FichaProducto::fromJson(o);
            QCOMPARE(p.idProducto(), std::optional<qint64>(id));
            // Unlike customers and suppliers, the commercial code is sent here and must come back
            // unchanged rather than being assigned.
            QCOMPARE(p.codigoComercial(), std::optional<QString>(QStringLiteral("PRD-CLAVE")));
            QCOMPARE(p.referencia(), std::optional<QString>(QStringLiteral("REF-CLAVE-1")));
            QCOMPARE(p.codigoBarras(), QStringLiteral("7701234500011"));
            QCOMPARE(p.nombre(), QStringLiteral("Queso campesino"));
            QCOMPARE(p.unidadMedida(), QStringLiteral("Bloque"));
            QCOMPARE(p.unidadMedidaBase(), QStringLiteral("Tajada"));
            QCOMPARE(p.precioVenta(), Dinero::centavos(1890050));
            QVERIFY(p.permiteMenudeo());
            QCOMPARE(p.unidadesPorEmpaque(), 8);
            QCOMPARE(p.ivaRate(), 0.08);
            QCOMPARE(p.tributeId(), 4);
            QCOMPARE(p.ivaCompraRate(), std::optional<double>(0.19));
            QVERIFY(p.activo());
            // The cost was sent as the integer 9000 and is read back as a double.
            QCOMPARE(p.costoUnitario(), 9000.0);
            // With a price of 18900.5 above the cost of 9000, the product counts as costed and its
            // margin must come out positive.
            QVERIFY(!p.sinCosto());
            QVERIFY(p.margen() > 0);
        }

        // The catalogue is fetched for the whole business, and the new product is picked out of
        // its "items" by id_producto.
        const RespuestaHttp cat = http_->get(QStringLiteral("/api/catalogo/%1").arg(a_.idNegocio), a_.access);
        QCOMPARE(cat.status, 200);
        const QJsonObject entrada = filaDe(cat, QLatin1StringView("items"), k::kIdProducto, id);
        // On failure the message shows the first 300 bytes of the catalogue answer.
        QVERIFY2(!entrada.isEmpty(), cat.cuerpo.left(300).constData());
        const ItemCatalogo it = ItemCatalogo::fromJson(entrada);
        QVERIFY(!it.esServicio());
        // The catalogue's key joins the item kind and the id, so product 17 becomes "producto:17".
        // It also shows that the entry is not a service.
        QCOMPARE(it.clave(), QStringLiteral("producto:%1").arg(id));
        QCOMPARE(it.nombre(), QStringLiteral("Queso campesino"));
        QCOMPARE(it.codigoComercial(), std::optional<QString>(QStringLiteral("PRD-CLAVE")));
        QCOMPARE(it.referencia(), QStringLiteral("REF-CLAVE-1"));
        QCOMPARE(it.codigoBarras(), QStringLiteral("7701234500011"));
        QCOMPARE(it.unidadMedida(), QStringLiteral("Bloque"));
        QCOMPARE(it.unidadMedidaBase(), QStringLiteral("Tajada"));
        QCOMPARE(it.precioVenta(), Dinero::centavos(1890050));
        QCOMPARE(it.ivaRate(), 0.08);
        QCOMPARE(it.tributeId(), 4);
        QVERIFY(it.permiteMenudeo());
        QCOMPARE(it.unidadesPorEmpaque(), 8);
    }

    // The cart's request lines and the charge as the point of sale writes them: the preview and the
    // stored sale give back every line, part and figure, read by the client's models.
    void venta()
    {
        // The stored sale below must carry this identification and the customer name "Cliente
        // 901222333".
        const qint64 cliente = sembrarCliente(*http_, a_, QStringLiteral("901222333"));
        QVERIFY(cliente > 0);
        // The product is seeded at 700000 with an opening stock of 10 units. "stock_inicial" is a
        // raw key, not one of clave_producto's constants, and its 10 units reappear as the oldest
        // stock movement at the end.
        const qint64 producto =
            sembrarProducto(*http_, a_, cuerpoProducto(QStringLiteral("Taladro clave"), 700000,
                                                       {{clave_producto::kCodigoBarras, QStringLiteral("7700000000017")},
                                                        {QStringLiteral("stock_inicial"), 10}}));
        QVERIFY(producto > 0);
        // The test opens the till before charging; it only demands a positive id from abrirCaja.
        QVERIFY(abrirCaja(*http_, a_) > 0);

        // The cart line is built through the model's own parser. It holds 2 units at 650000, below
        // the product's 700000, so 1300000 in total, with 19% IVA and no retail split. The detail
        // checks below expect 650000, which shows that the line's price is the one stored.
        const QList<LineaCarrito> carrito{LineaCarrito::fromJson({{clave_linea::kTipoItem, QStringLiteral("producto")},
                                                                  {clave_linea::kIdProducto, producto},
                                                                  {clave_linea::kNombre, QStringLiteral("Taladro clave")},
                                                                  {clave_linea::kCantidad, 2.0},
                                                                  {clave_linea::kPrecioUnitario, 650000.0},
                                                                  {clave_linea::kTotalLinea, 1300000.0},
                                                                  {clave_linea::kIvaRate, 0.19},
                                                                  {clave_linea::kEsMenudeo, false}})};
        // The preview must apply exactly one withholding, under this concept.
        const QString concepto = QStringLiteral("servicios_generales");
        // The same request object later becomes the base of the registration body, so the preview
        // and the sale share their lines, customer and concept.
        const QJsonObject solicitud = SolicitudPrevisualizacion{a_.idNegocio, cliente, concepto, carrito}.toJson();
        const RespuestaHttp pr = http_->post(QStringLiteral("/api/ventas/previsualizar"), solicitud, a_.access);
        QCOMPARE(pr.status, 200);
        const VistaPreviaCobro vista = VistaPreviaCobro::fromJson(pr.json);
        QVERIFY(vista.totalFinal());
        // The withholding must be positive, or the message shows the preview body. The final total
        // is 1300000 minus the withholding; for example, a withholding of 52000 would leave
        // 1248000.
        QVERIFY2(vista.valorRetencion() > Dinero(), pr.cuerpo.constData());
        QCOMPARE(*vista.totalFinal(), Dinero::pesos(1300000) - vista.valorRetencion());
        const QList<QJsonObject> retenciones = vista.retenciones();
        QCOMPARE(retenciones.size(), 1);
        QCOMPARE(retenciones.first().value(QStringLiteral("concepto")).toString(), concepto);

        // Two parts: the cash one with the money received and its change.
        const Dinero tarjeta = Dinero::pesos(300000);
        // The card pays a fixed 300000 and the cash pays the rest. With a final total of 1248000,
        // cash would be 948000, the money received 998000 and the change 50000.
        const Dinero efectivo = *vista.totalFinal() - tarjeta;
        // Each payment is its method, its amount and an optional reference. Cash has none, and the
        // card carries its voucher text.
        const QList<FormaPago> pagos{{formas_pago::kEfectivo, efectivo, std::nullopt},
                                     {formas_pago::kDatafono, tarjeta, QStringLiteral("VOUCHER-77")}};
        QJsonArray partes;
        for (const FormaPago &p : pagos)
            partes.append(p.toJson());
        // Adds to the preview request only the keys that registration needs: the user, a cash sale
        // with mixed payment, the payment parts, the money received, the change, and no electronic
        // invoice.
        QJsonObject cuerpo = solicitud;
        cuerpo.insert(clave_venta::kIdUsuario, a_.idUsuario);
        cuerpo.insert(clave_venta::kTipoVenta, formas_pago::kContado);
        cuerpo.insert(clave_venta::kMetodoPago, formas_pago::kMixto);
        cuerpo.insert(clave_venta::kPagos, partes);
        cuerpo.insert(clave_venta::kEfectivoRecibido, (efectivo + Dinero::pesos(50000)).aJson());
        cuerpo.insert(clave_venta::kCambio, Dinero::pesos(50000).aJson());
        cuerpo.insert(clave_venta::kFacturarElectronicamente, false);
        // The answer is parsed by ResultadoCobro::desde, the same path the point of sale uses. The
        // test checks success, the consolidated figures and the stored sale.
        const ResultadoCobro r = ResultadoCobro::desde(comoRespuestaApi(registrarVenta(*http_, a_, cuerpo)));
        // On failure the server's message is shown, or an empty text when there is none.
        QVERIFY2(r.success, qPrintable(r.mensaje.value_or(QString())));
        QVERIFY(r.consolidado);
        // The registered total must equal the previewed total, so the preview and the charge
        // compute the same figure.
        QCOMPARE(Dinero::desdeJson(r.consolidado->value(clave_venta::kTotalFinal)), vista.totalFinal());
        QVERIFY(r.venta);

        const DocumentoVenta v = DocumentoVenta::fromJson(*r.venta);
        // The document's id must be the one reported at the top level of the charge result.
        QCOMPARE(v.idVenta(), std::optional<qint64>(r.idVenta.toInteger()));
        QVERIFY(v.codigoComercial());
        QVERIFY(v.fecha());
        QCOMPARE(v.nombreCliente(), std::optional<QString>(QStringLiteral("Cliente 901222333")));
        QCOMPARE(v.identificacionCliente(), std::optional<QString>(QStringLiteral("901222333")));
        QCOMPARE(v.tipoVenta(), formas_pago::kContado);
        QCOMPARE(v.metodoPago(), formas_pago::kMixto);
        // The payments are compared whole: both parts, in order, with their amounts and the
        // voucher reference.
        QCOMPARE(v.pagos(), pagos);
        QCOMPARE(v.efectivoRecibido(), std::optional<Dinero>(efectivo + Dinero::pesos(50000)));
        QCOMPARE(v.cambio(), std::optional<Dinero>(Dinero::pesos(50000)));
        QCOMPARE(v.conceptoRetencion(), std::optional<QString>(concepto));
        QCOMPARE(v.valorRetencion(), vista.valorRetencion());
        QVERIFY(v.tarifaRetencion() && *v.tarifaRetencion() > 0);
        QCOMPARE(v.total(), *vista.totalFinal());
        // The line's 1300000 is split into base and IVA rather than having IVA added on top.
        QCOMPARE(v.subtotal() + v.iva(), Dinero::pesos(1300000));
        const QList<DetalleVenta> detalles = v.detalles();
        QCOMPARE(detalles.size(), 1);
        const DetalleVenta &d = detalles.first();
        QCOMPARE(d.tipoItem(), QStringLiteral("producto"));
        QCOMPARE(d.idProducto(), std::optional<qint64>(producto));
        QCOMPARE(d.nombre(), QStringLiteral("Taladro clave"));
        QCOMPARE(d.cantidad(), 2.0);
        QCOMPARE(d.precioUnitario(), std::optional<Dinero>(Dinero::pesos(650000)));
        QCOMPARE(d.montoLinea(), Dinero::pesos(1300000));
        QCOMPARE(d.ivaRate(), 0.19);
        // With a single line, that line's taxable base is the whole sale subtotal.
        QCOMPARE(d.baseGravable(), v.subtotal());
        QVERIFY(!d.esInc());

        // The product's stock history, newest first: the sale's exit, then the opening stock.
        const QJsonArray historial =
            QJsonDocument::fromJson(http_->get(QStringLiteral("/api/productos/historial/%1").arg(producto), a_.access).cuerpo).array();
        QCOMPARE(historial.size(), 2);
        // The first entry is the sale's exit of 2 units, referenced by the sale's commercial code
        // and not positive.
        const MovimientoKardex salida = MovimientoKardex::fromJson(historial.first().toObject());
        QCOMPARE(salida.tipo(), QStringLiteral("VENTA"));
        QCOMPARE(salida.referencia(), *v.codigoComercial());
        QVERIFY(!salida.esPositivo());
        QCOMPARE(salida.cantidad().toDouble(), 2.0);
        QVERIFY(!salida.fecha().isEmpty());
        // The last entry is the opening stock of 10 units from the seeded "stock_inicial".
        const MovimientoKardex apertura = MovimientoKardex::fromJson(historial.last().toObject());
        QVERIFY(apertura.esPositivo());
        QCOMPARE(apertura.cantidad().toDouble(), 10.0);
    }
};

int main(int argc, char **argv)
{
    // The application object must exist before the runner starts. main returns the runner's
    // result.
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<TstClavesRegistro>(argc, argv);
}

#include "tst_claves_registro.moc"
