#include "providers/compras_controller.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/compra_service.h"
#include "services/producto_service.h"
#include "services/proveedor_service.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "utils/reloj.h"
#include "utils/tarifa_impuesto.h"

#include <QJsonArray>
#include <QPointer>

#include <cmath>

const QString ComprasController::kContado = QStringLiteral("contado");
const QString ComprasController::kCredito = QStringLiteral("credito");

namespace {
// The products' and suppliers' lookups bring as many rows as a search of the screen.
constexpr int kPorPagina = 20;

QString pesosEnteros(double v) { return moneda::formatearNumero(std::round(v), 0, 0); }

// A cart line's IVA as the editor opens it and the request sends it: 19 % and charged when the
// line does not say.
double tasaDe(const QJsonObject &l)
{
    const QJsonValue v = l.value(QStringLiteral("iva_rate"));
    return v.isDouble() ? v.toDouble() : 0.19;
}
bool conIvaDe(const QJsonObject &l) { return l.value(QStringLiteral("aplica_iva")).toBool(true); }

bool mismoProducto(const QJsonObject &a, const QJsonObject &b)
{
    return a.value(QStringLiteral("id_producto")) == b.value(QStringLiteral("id_producto"));
}

ConsultaLista productosActivos(const QString &nombre, int porPagina)
{
    ConsultaLista c = ProductoService::consulta();
    c.porPagina = porPagina;
    c.setFiltro(QStringLiteral("estado"), QStringLiteral("ACTIVOS"));
    c.busqueda = nombre.trimmed();
    return c;
}
}

ComprasController::ComprasController(AmbitoRaiz &ambito, QObject *parent) : QObject(parent), ambito_(ambito)
{
    if (const std::optional<UsuarioSesion> s = ambito_.auth().state())
        claveBorrador_ = QString::number(s->idNegocio().value_or(0)) + QLatin1Char('-') + QString::number(s->idUsuario().value_or(0));
    restaurarBorrador();
}

ComprasController::~ComprasController()
{
    guardarBorrador();
}

QHash<QString, QJsonObject> &ComprasController::borradores()
{
    static QHash<QString, QJsonObject> porCuenta;
    return porCuenta;
}

// ---- the supplier ------------------------------------------------------------------------------------------

QString ComprasController::nombreProveedor() const
{
    return proveedor_ ? lectura::texto(proveedor_->value(QStringLiteral("nombre_empresa"))) : QString();
}

void ComprasController::elegirProveedor(const QJsonObject &p)
{
    proveedor_ = p;
    emit changed();
}

void ComprasController::quitarProveedor()
{
    proveedor_.reset();
    emit changed();
}

// ---- lines and products --------------------------------------------------------------------------------------

void ComprasController::cachear(const QList<QJsonObject> &productos)
{
    for (const QJsonObject &p : productos) {
        auto it = std::find_if(cache_.begin(), cache_.end(), [&](const QJsonObject &c) { return mismoProducto(c, p); });
        if (it != cache_.end())
            *it = p;
        else
            cache_.append(p);
    }
}

void ComprasController::eliminarItemCarrito(int indice)
{
    if (indice < 0 || indice >= carrito_.size())
        return;
    carrito_.removeAt(indice);
    if (editor_ && editor_->posicion) {
        if (*editor_->posicion == indice)
            cerrarEditor();
        else if (*editor_->posicion > indice)
            editor_->posicion = *editor_->posicion - 1;
    }
    emit carritoCambiado();
    emit changed();
}

// ---- the item editor ----------------------------------------------------------------------------------------

QString ComprasController::textoChipIva() const
{
    const double tasa = editor_ ? editor_->tasaCompra : 0.19;
    return QStringLiteral("IVA ") + QString::number(std::llround(tasa * 100)) + QStringLiteral("%")
           + (editor_ && editor_->conInc ? QStringLiteral(" · AL COSTO") : QString());
}

double ComprasController::costoParaMargen() const
{
    return calculo_compra::costoParaMargen(calculo_compra::leerMonto(editor_->costo), editor_->conInc, editor_->conIva, editor_->tasaCompra);
}

void ComprasController::recalcularDesdePrecio()
{
    if (const std::optional<double> m = calculo_compra::margenDesdePrecio(costoParaMargen(), calculo_compra::leerMonto(editor_->precio), editor_->tasaVenta))
        editor_->margen = calculo_compra::textoMargen(*m);
}

void ComprasController::recalcularDesdeMargen()
{
    bool ok = false;
    const double margen = editor_->margen.trimmed().toDouble(&ok);
    if (const std::optional<qint64> p = calculo_compra::precioDesdeMargen(costoParaMargen(), ok ? margen : 0, editor_->tasaVenta))
        editor_->precio = pesosEnteros(double(*p));
}

void ComprasController::iniciarEdicion(const QJsonObject &p)
{
    Editor e;
    e.producto = p;
    e.cantidad = QStringLiteral("1");
    const Dinero costo = calculo_compra::montoDe(p.value(QStringLiteral("ultimo_costo_neto")));
    const Dinero precio = calculo_compra::montoDe(p.value(QStringLiteral("precio_venta")));
    e.costo = costo > Dinero() ? moneda::formatoMilesDecimal(costo.pesos()) : QString();
    e.precio = precio > Dinero() ? pesosEnteros(precio.pesos()) : QString();
    e.tasaCompra = tarifa_impuesto::tasaCompraDe(p);
    e.tasaVenta = tarifa_impuesto::tasaVentaDe(p);
    e.conInc = tarifa_impuesto::vendeConInc(p);
    e.conIva = e.tasaCompra > 0;
    editor_ = e;
    recalcularDesdePrecio();
    emit edicionIniciada();
    emit editorCambiado();
}

void ComprasController::abrirLinea(int indice, const QJsonObject &producto)
{
    const QJsonObject l = carrito_.at(indice);
    const double tasa = tasaDe(l);
    const bool conIva = conIvaDe(l);
    const Dinero costo = calculo_compra::montoDe(l.value(QStringLiteral("costo")));
    const Dinero base = conIva && tasa > 0 ? costo.entre(1 + tasa) : costo;
    Editor e;
    e.producto = producto;
    e.posicion = indice;
    e.cantidad = cantidad::formatearCantidad(lectura::numero(l.value(QStringLiteral("cantidad"))));
    e.tasaCompra = tasa > 0 ? tasa : tarifa_impuesto::tasaCompraDe(producto);
    e.tasaVenta = tarifa_impuesto::tasaVentaDe(producto);
    e.conInc = tarifa_impuesto::vendeConInc(producto);
    e.costo = moneda::formatoMilesDecimal(base.pesos());
    e.precio = pesosEnteros(lectura::numero(l.value(QStringLiteral("pvp_nuevo"))));
    e.margen = calculo_compra::textoCorto(lectura::numero(l.value(QStringLiteral("margen"))));
    e.conIva = conIva;
    editor_ = e;
    emit editorCambiado();
}

void ComprasController::setCantidadEditor(const QString &t)
{
    if (!editor_)
        return;
    editor_->cantidad = t;
}

void ComprasController::setCostoEditor(const QString &t)
{
    if (!editor_)
        return;
    editor_->costo = t;
    recalcularDesdePrecio();
    emit editorCambiado();
}

void ComprasController::setPrecioEditor(const QString &t)
{
    if (!editor_)
        return;
    editor_->precio = t;
    recalcularDesdePrecio();
    emit editorCambiado();
}

void ComprasController::setMargenEditor(const QString &t)
{
    if (!editor_)
        return;
    editor_->margen = t;
    recalcularDesdeMargen();
    emit editorCambiado();
}

void ComprasController::setIvaEditor(bool conIva)
{
    if (!editor_)
        return;
    editor_->conIva = conIva;
    recalcularDesdePrecio();
    emit editorCambiado();
}

void ComprasController::agregarCarrito()
{
    if (!editor_)
        return;
    const Editor &e = *editor_;
    const std::optional<double> q = cantidad::parseCantidad(e.cantidad);
    bool ok = false;
    const double margen = e.margen.trimmed().toDouble(&ok);
    const QJsonObject linea = calculo_compra::linea(e.producto, q.value_or(1), calculo_compra::leerMonto(e.costo), e.conIva, e.tasaCompra,
                                                    ok ? margen : 0, calculo_compra::leerMonto(e.precio));
    if (e.posicion && *e.posicion >= 0 && *e.posicion < carrito_.size())
        carrito_[*e.posicion] = linea;
    else
        carrito_.append(linea);
    editor_.reset();
    emit editorCambiado();
    emit carritoCambiado();
    emit changed();
}

void ComprasController::cerrarEditor()
{
    editor_.reset();
    emit editorCambiado();
}

// ---- reads ---------------------------------------------------------------------------------------------------

bool ComprasController::leido(const PaginaLista &p, const QString &siFalla)
{
    --cargando_;
    // A failed read is a failure with its text, never "not found".
    if (p.error || p.cuerpo.isEmpty()) {
        errorCarga_ = p.mensaje.isEmpty() ? siFalla : siFalla + QStringLiteral(": ") + p.mensaje;
        return false;
    }
    errorCarga_.reset();
    return true;
}

QCoro::Task<ComprasController::Lectura> ComprasController::editarItemCarrito(int indice)
{
    if (indice < 0 || indice >= carrito_.size())
        co_return Lectura::descartada;
    const QJsonObject l = carrito_.at(indice);
    const auto enCache = std::find_if(cache_.cbegin(), cache_.cend(), [&](const QJsonObject &c) { return mismoProducto(c, l); });
    if (enCache != cache_.cend()) {
        abrirLinea(indice, *enCache);
        co_return Lectura::hecha;
    }
    const std::optional<qint64> n = ambito_.auth().idNegocio();
    if (!n)
        co_return Lectura::descartada;
    QPointer<ComprasController> yo(this);
    ++cargando_;
    const PaginaLista p = co_await ProductoService::listar(*n, productosActivos(lectura::texto(l.value(QStringLiteral("nombre"))), kPorPagina));
    if (!yo)
        co_return Lectura::descartada;
    if (!leido(p, QStringLiteral("No se pudo buscar el producto de la línea")))
        co_return Lectura::fallo;
    const QList<QJsonObject> filas = lectura::objetos(p.items);
    cachear(filas);
    // Only while the line is still where it was, and only its own product.
    if (indice >= carrito_.size() || carrito_.at(indice) != l)
        co_return Lectura::descartada;
    const auto suyo = std::find_if(filas.cbegin(), filas.cend(), [&](const QJsonObject &f) { return mismoProducto(f, l); });
    if (suyo == filas.cend())
        co_return Lectura::noEncontrado;
    abrirLinea(indice, *suyo);
    co_return Lectura::hecha;
}

QCoro::Task<ComprasController::Lectura> ComprasController::editarProductoCreado(QString nombre)
{
    const std::optional<qint64> n = ambito_.auth().idNegocio();
    if (!n)
        co_return Lectura::descartada;
    QPointer<ComprasController> yo(this);
    ++cargando_;
    const PaginaLista p = co_await ProductoService::listar(*n, productosActivos(nombre, 5));
    if (!yo)
        co_return Lectura::descartada;
    if (!leido(p, QStringLiteral("No se pudo abrir el producto registrado")))
        co_return Lectura::fallo;
    if (p.items.isEmpty())
        co_return Lectura::noEncontrado;
    cachear(lectura::objetos(p.items));
    iniciarEdicion(p.items.first().toObject());
    co_return Lectura::hecha;
}

QCoro::Task<ComprasController::Lectura> ComprasController::elegirProveedorCreado(QString nit)
{
    const std::optional<qint64> n = ambito_.auth().idNegocio();
    if (!n)
        co_return Lectura::descartada;
    QPointer<ComprasController> yo(this);
    ++cargando_;
    const PaginaLista p = co_await ProveedorService::fetchProveedores(*n, QStringLiteral("ACTIVOS"), 5, {.search = nit.trimmed()});
    if (!yo)
        co_return Lectura::descartada;
    if (!leido(p, QStringLiteral("No se pudo seleccionar el proveedor registrado")))
        co_return Lectura::fallo;
    if (p.items.isEmpty())
        co_return Lectura::noEncontrado;
    elegirProveedor(p.items.first().toObject());
    co_return Lectura::hecha;
}

// ---- charges and payment -------------------------------------------------------------------------------------

void ComprasController::setFactura(const QString &t)
{
    factura_ = t;
    emit changed();
}

void ComprasController::setDescuento(const QString &t)
{
    descuento_ = t;
    emit changed();
}

void ComprasController::setFlete(const QString &t)
{
    flete_ = t;
    emit changed();
}

void ComprasController::setPlazo(const QString &dias)
{
    plazo_ = dias;
}

void ComprasController::setRetencion(bool aplica)
{
    conRetencion_ = aplica;
    emit changed();
}

void ComprasController::setPorcentajeRetencion(double porcentaje)
{
    porcentaje_ = porcentaje;
    emit changed();
}

const QList<double> &ComprasController::tarifasRetencion()
{
    static const QList<double> tarifas = {2.5, 3.5, 4.0, 6.0, 11.0};
    return tarifas;
}

void ComprasController::setMetodoPago(const QString &metodo)
{
    metodo_ = metodo == kCredito ? kCredito : kContado;
}

// ---- figures and registration --------------------------------------------------------------------------------

calculo_compra::Totales ComprasController::totales() const
{
    return calculo_compra::totales(conRetencion_, carrito_, moneda::parseMoneda(descuento_).value_or(Dinero()),
                                   moneda::parseMoneda(flete_).value_or(Dinero()), porcentaje_);
}

std::optional<QString> ComprasController::aviso() const
{
    if (!proveedor_)
        return QStringLiteral("Selecciona el proveedor de la compra");
    if (carrito_.isEmpty())
        return QStringLiteral("Agrega al menos un producto a la compra");
    if (factura_.trimmed().isEmpty())
        return QStringLiteral("Escribe el número de factura del proveedor");
    return std::nullopt;
}

QJsonObject ComprasController::solicitud(const QDateTime &ahora) const
{
    const calculo_compra::Totales t = totales();
    bool ok = false;
    const int dias = plazo_.trimmed().toInt(&ok);
    const bool credito = metodo_ == kCredito;
    QJsonArray productos;
    for (const QJsonObject &l : carrito_) {
        productos.append(QJsonObject{{QStringLiteral("id_producto"), l.value(QStringLiteral("id_producto"))},
                                     {QStringLiteral("cantidad"), lectura::numero(l.value(QStringLiteral("cantidad")))},
                                     {QStringLiteral("costo_unitario"), calculo_compra::montoDe(l.value(QStringLiteral("costo"))).pesos()},
                                     {QStringLiteral("precio_venta_sugerido"), calculo_compra::montoDe(l.value(QStringLiteral("pvp_nuevo"))).pesos()},
                                     {QStringLiteral("margen_real"), lectura::numero(l.value(QStringLiteral("margen")))},
                                     {QStringLiteral("aplica_iva"), conIvaDe(l)},
                                     {QStringLiteral("iva_rate"), tasaDe(l)}});
    }
    QJsonObject b{{QStringLiteral("id_negocio"), ambito_.auth().idNegocio().value_or(0)},
                  {QStringLiteral("id_proveedor"), proveedor_ ? proveedor_->value(QStringLiteral("id_proveedor")) : QJsonValue()},
                  {QStringLiteral("numero_factura"), factura_.trimmed()},
                  {QStringLiteral("subtotal"), t.subtotal.pesos()},
                  {QStringLiteral("descuento"), t.descuento.pesos()},
                  {QStringLiteral("flete"), t.flete.pesos()},
                  {QStringLiteral("impuesto_iva"), t.iva.pesos()},
                  {QStringLiteral("retencion_fuente"), t.retencion.pesos()},
                  {QStringLiteral("total_final"), t.total.pesos()},
                  {QStringLiteral("metodo_pago"), metodo_}};
    if (!credito && conCaja_)
        b.insert(QStringLiteral("pagada_con_caja"), true);
    if (sede_)
        b.insert(QStringLiteral("id_sede"), *sede_);
    b.insert(QStringLiteral("estado_pago"), credito ? QStringLiteral("pendiente") : QStringLiteral("pagado"));
    b.insert(QStringLiteral("fecha_vencimiento"),
             credito ? QJsonValue(ahora.addSecs(qint64(ok ? dias : 30) * 86400).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))) : QJsonValue());
    b.insert(QStringLiteral("productos"), productos);
    return b;
}

QJsonObject ComprasController::cuerpoDelIntento()
{
    // The data of the purchase: the body without its due date, with the term it counts.
    const QJsonObject ahora = solicitud(reloj::ahora());
    QJsonObject datos = ahora;
    datos.remove(QStringLiteral("fecha_vencimiento"));
    datos.insert(QStringLiteral("plazo"), plazo_.trimmed());
    if (!enviada_ || datos != enviada_->first)
        enviada_ = std::pair(datos, ahora);
    return enviada_->second;
}

QCoro::Task<ResultadoServicio> ComprasController::registrar()
{
    if (const std::optional<QString> a = aviso())
        co_return ResultadoServicio::fallo(*a, QStringLiteral("error"));
    QPointer<ComprasController> yo(this);
    // A transport failure comes back as a result with its connection text; anything raised on the
    // way leaves the purchase as it was.
    std::optional<ResultadoServicio> r;
    try {
        const QJsonObject cuerpo = cuerpoDelIntento();
        r = co_await CompraService::registrarCompra(cuerpo, intento_.clave(cuerpo));
    } catch (const std::exception &e) {
        qWarning("Registro de compra: %s", e.what());
    }
    if (!r)
        co_return ResultadoServicio::fallo(QStringLiteral("Error de red"), QStringLiteral("error"));
    if (yo && r->exito()) {
        intento_.concluir();
        enviada_.reset();
        borradores().remove(claveBorrador_);
        vaciar();
    }
    co_return *r;
}

void ComprasController::vaciar()
{
    carrito_.clear();
    editor_.reset();
    factura_.clear();
    descuento_ = QStringLiteral("0");
    flete_ = QStringLiteral("0");
    plazo_ = QStringLiteral("30");
    proveedor_.reset();
    metodo_ = kContado;
    conCaja_ = false;
    conRetencion_ = false;
    emit editorCambiado();
    emit carritoCambiado();
    emit changed();
}

// ---- the draft ----------------------------------------------------------------------------------------------

void ComprasController::guardarBorrador()
{
    if (claveBorrador_.isEmpty())
        return;
    if (carrito_.isEmpty() && !proveedor_ && factura_.trimmed().isEmpty()) {
        borradores().remove(claveBorrador_);
        return;
    }
    QJsonArray lineas;
    for (const QJsonObject &l : carrito_)
        lineas.append(l);
    borradores().insert(claveBorrador_, QJsonObject{{QStringLiteral("carrito"), lineas},
                                                    {QStringLiteral("proveedor"), proveedor_ ? QJsonValue(*proveedor_) : QJsonValue()},
                                                    {QStringLiteral("factura"), factura_},
                                                    {QStringLiteral("descuento"), descuento_},
                                                    {QStringLiteral("flete"), flete_},
                                                    {QStringLiteral("dias"), plazo_},
                                                    {QStringLiteral("metodo"), metodo_},
                                                    {QStringLiteral("retefuente"), conRetencion_},
                                                    {QStringLiteral("sede"), sede_ ? QJsonValue(*sede_) : QJsonValue()}});
}

void ComprasController::restaurarBorrador()
{
    const auto it = borradores().constFind(claveBorrador_);
    if (claveBorrador_.isEmpty() || it == borradores().constEnd())
        return;
    const QJsonObject b = *it;
    carrito_.append(lectura::objetos(b.value(QStringLiteral("carrito")).toArray()));
    if (b.value(QStringLiteral("proveedor")).isObject())
        proveedor_ = b.value(QStringLiteral("proveedor")).toObject();
    factura_ = b.value(QStringLiteral("factura")).toString();
    descuento_ = b.value(QStringLiteral("descuento")).toString();
    flete_ = b.value(QStringLiteral("flete")).toString();
    plazo_ = b.value(QStringLiteral("dias")).toString();
    setMetodoPago(b.value(QStringLiteral("metodo")).toString());
    conRetencion_ = b.value(QStringLiteral("retefuente")).toBool();
    sede_ = lectura::entero(b.value(QStringLiteral("sede")));
}
