#include "screens/compras_screen.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/sede_provider.h"
#include "screens/compras_buscador.h"
#include "services/compra_service.h"
#include "services/producto_service.h"
#include "services/proveedor_service.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "utils/reloj.h"
#include "utils/tarifa_impuesto.h"
#include "widgets/dialogos/producto_modal.h"
#include "widgets/dialogos/proveedor_modal.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_caja_tono.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_fila_dato.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_opcion_radio.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {
const QString kContado = QStringLiteral("contado");
const QString kCredito = QStringLiteral("credito");
const QList<double> kTarifas = {2.5, 3.5, 4.0, 6.0, 11.0};

QString dinero(Dinero d) { return moneda::formatoMonedaDecimal(d.pesos()); }
QString pesosEnteros(double v) { return moneda::formatearNumero(std::round(v), 0, 0); }
QString texto(const QJsonObject &o, const char *clave) { return lectura::texto(o.value(QLatin1String(clave))); }

// The margin field takes digits and a point.
EdicionTexto soloMargen(const EdicionTexto &anterior, const EdicionTexto &nuevo)
{
    for (const QChar ch : nuevo.texto)
        if (!ch.isDigit() && ch != QLatin1Char('.') && ch != QLatin1Char('-'))
            return anterior;
    return nuevo;
}

QLabel *leyenda(const QString &t, QWidget *padre)
{
    return AppType::etiqueta(t, AppTextStyle::label, &OrvaneColors::text2, padre);
}
}

QHash<QString, QJsonObject> &ComprasScreen::borradores()
{
    static QHash<QString, QJsonObject> porCuenta;
    return porCuenta;
}

ComprasScreen::ComprasScreen(AmbitoRaiz &ambito, QWidget *parent) : QWidget(parent), ambito_(ambito)
{
    setObjectName(QStringLiteral("comprasScreen"));
    if (const std::optional<UsuarioSesion> s = ambito_.auth().state())
        claveBorrador_ = QString::number(s->idNegocio().value_or(0)) + QLatin1Char('-') + QString::number(s->idUsuario().value_or(0));

    // The header spans the page, as on every screen; the rest keeps the page's margins.
    auto *exterior = new QVBoxLayout(this);
    exterior->setContentsMargins(0, 0, 0, 0);
    exterior->setSpacing(0);
    exterior->addWidget(new AppPageHeader(QStringLiteral("Registrar compra"), QStringLiteral("Ingresa productos al inventario desde un proveedor"), this));
    auto *col = new QVBoxLayout;
    col->setContentsMargins(24, 16, 24, 20);
    col->setSpacing(16);
    exterior->addLayout(col, 1);
    auto *fila = new QHBoxLayout;
    fila->setSpacing(16);
    auto *izquierda = new QVBoxLayout;
    izquierda->setSpacing(12);
    izquierda->addWidget(construirConsola());
    izquierda->addWidget(construirEditor());

    auto *lista = new QScrollArea(this);
    lista->setObjectName(QStringLiteral("carritoCompra"));
    lista->setWidgetResizable(true);
    lista->setFrameShape(QFrame::NoFrame);
    auto *contenido = new QWidget(lista);
    filasCarrito_ = new QVBoxLayout(contenido);
    filasCarrito_->setContentsMargins(0, 0, 0, 0);
    filasCarrito_->setSpacing(0);
    lista->setWidget(contenido);
    auto *tarjeta = new AppCard(QMargins(8, 8, 8, 8), this);
    tarjeta->contenido()->addWidget(lista);
    izquierda->addWidget(tarjeta, 1);
    fila->addLayout(izquierda, 1);
    fila->addWidget(construirPanel());
    col->addLayout(fila, 1);

    restaurarBorrador();
    dibujarCarrito();
    dibujarEditor();
    dibujarPanel();
}

ComprasScreen::~ComprasScreen()
{
    guardarBorrador();
}

// ---- the search console ------------------------------------------------------------------------------------

QWidget *ComprasScreen::construirConsola()
{
    auto *card = new AppCard(QMargins(12, 8, 12, 8), this);
    card->setObjectName(QStringLiteral("consolaCompra"));
    card->setFixedHeight(92);
    auto *fila = new QHBoxLayout;
    card->contenido()->addLayout(fila);
    QPointer<ComprasScreen> yo(this);

    ConsultaLista proveedores = ProveedorService::consulta(ComprasBuscador::kPorPagina);
    proveedores.setFiltro(QStringLiteral("filtroEstado"), QStringLiteral("ACTIVOS"));
    buscaProveedor_ = new ComprasBuscador(
        ambito_,
        {.nombre = QStringLiteral("proveedor"), .etiqueta = QStringLiteral("PROVEEDOR SELECCIONADO"), .hint = QStringLiteral("Escriba NIT o Razón Social..."),
         .icono = QStringLiteral("truck"), .iconoFila = QStringLiteral("truck"), .pie = QStringLiteral("PROVEEDOR"), .fuente = &ProveedorService::listar,
         .consulta = proveedores, .titulo = [](const QJsonObject &p) { return texto(p, "nombre_empresa"); },
         .subtitulo = [](const QJsonObject &p) { return QStringLiteral("NIT: ") + texto(p, "nit"); },
         .alElegir = [yo](const QJsonObject &p) {
             if (yo)
                 yo->elegirProveedor(p);
         },
         .alNuevo = [yo] {
             if (yo)
                 yo->nuevoProveedor();
         }},
        card);
    buscaProveedor_->campo()->setOnClear([yo] {
        if (yo)
            yo->quitarProveedor();
    });
    fila->addWidget(buscaProveedor_, 1);
    fila->addWidget(lineaDivisoria(card));

    ConsultaLista productos = ProductoService::consulta();
    productos.setFiltro(QStringLiteral("estado"), QStringLiteral("ACTIVOS"));
    buscaProducto_ = new ComprasBuscador(
        ambito_,
        {.nombre = QStringLiteral("producto"), .etiqueta = QStringLiteral("BÚSQUEDA DE PRODUCTO"), .hint = QStringLiteral("Nombre o Referencia..."),
         .icono = QStringLiteral("package"), .iconoFila = QStringLiteral("package"), .pie = QStringLiteral("PRODUCTO"), .fuente = &ProductoService::listar,
         .consulta = productos, .titulo = [](const QJsonObject &p) { return texto(p, "nombre"); },
         .subtitulo = [](const QJsonObject &p) {
             const QString ref = texto(p, "referencia");
             return QStringLiteral("REF: ") + (ref.isEmpty() ? texto(p, "codigo_comercial") : ref);
         },
         .alElegir = [yo](const QJsonObject &p) {
             if (yo)
                 yo->iniciarEdicion(p);
         },
         .alNuevo = [yo] {
             if (yo)
                 yo->nuevoProducto();
         },
         .alRecibir = [yo](const QList<QJsonObject> &filas) {
             if (yo)
                 yo->cachear(filas);
         }},
        card);
    fila->addWidget(buscaProducto_, 1);
    // One results panel at a time.
    connect(buscaProveedor_, &ComprasBuscador::panelAbierto, buscaProducto_, &ComprasBuscador::cerrarPanel);
    connect(buscaProducto_, &ComprasBuscador::panelAbierto, buscaProveedor_, &ComprasBuscador::cerrarPanel);
    return card;
}

void ComprasScreen::elegirProveedor(const QJsonObject &p)
{
    proveedor_ = p;
    buscaProveedor_->campo()->setReadOnly(true);
    buscaProveedor_->campo()->setText(texto(p, "nombre_empresa"));
    buscaProveedor_->campo()->setIsSet(true);
    buscaProveedor_->cerrarPanel();
    dibujarPanel();
}

void ComprasScreen::quitarProveedor()
{
    proveedor_.reset();
    buscaProveedor_->campo()->setReadOnly(false);
    buscaProveedor_->campo()->setIsSet(false);
    buscaProveedor_->campo()->setText(QString());
    dibujarPanel();
}

void ComprasScreen::cachear(const QList<QJsonObject> &productos)
{
    for (const QJsonObject &p : productos) {
        const QJsonValue id = p.value(QStringLiteral("id_producto"));
        auto it = std::find_if(cache_.begin(), cache_.end(), [&](const QJsonObject &c) { return c.value(QStringLiteral("id_producto")) == id; });
        if (it != cache_.end())
            *it = p;
        else
            cache_.append(p);
    }
}

QCoro::Task<> ComprasScreen::nuevoProveedor()
{
    QPointer<ComprasScreen> yo(this);
    ProveedorModal::show(this, [yo](const QJsonObject &cuerpo) {
        if (!yo)
            return;
        yo->mensaje(QStringLiteral("PROVEEDOR REGISTRADO EXITOSAMENTE"), false);
        // The saved body has no id: the record is looked up by its NIT.
        [](QPointer<ComprasScreen> s, QString nit) -> QCoro::Task<> {
            const std::optional<qint64> n = s ? s->ambito_.auth().idNegocio() : std::nullopt;
            if (!n)
                co_return;
            const PaginaLista p = co_await ProveedorService::fetchProveedores(*n, QStringLiteral("ACTIVOS"), 5, {.search = nit});
            if (s && !p.items.isEmpty())
                s->elegirProveedor(p.items.first().toObject());
        }(yo, cuerpo.value(QStringLiteral("nit")).toString().trimmed());
    }, ambito_);
    co_return;
}

QCoro::Task<> ComprasScreen::nuevoProducto()
{
    QPointer<ComprasScreen> yo(this);
    const std::optional<QJsonObject> cuerpo = co_await ProductoModal::abrir(this, ambito_);
    if (!yo || !cuerpo)
        co_return;
    mensaje(QStringLiteral("PRODUCTO REGISTRADO CORRECTAMENTE"), false);
    const std::optional<qint64> n = ambito_.auth().idNegocio();
    if (!n)
        co_return;
    ConsultaLista c = ProductoService::consulta();
    c.porPagina = 5;
    c.setFiltro(QStringLiteral("estado"), QStringLiteral("ACTIVOS"));
    c.busqueda = cuerpo->value(QStringLiteral("nombre")).toString().trimmed();
    const PaginaLista p = co_await ProductoService::listar(*n, c);
    if (!yo || p.items.isEmpty())
        co_return;
    cachear(lectura::objetos(p.items));
    iniciarEdicion(p.items.first().toObject());
}

QCoro::Task<> ComprasScreen::buscarYEditar(int indice)
{
    QPointer<ComprasScreen> yo(this);
    const QJsonObject l = carrito_.at(indice);
    const std::optional<qint64> n = ambito_.auth().idNegocio();
    if (!n)
        co_return;
    ConsultaLista c = ProductoService::consulta();
    c.porPagina = ComprasBuscador::kPorPagina;
    c.setFiltro(QStringLiteral("estado"), QStringLiteral("ACTIVOS"));
    c.busqueda = l.value(QStringLiteral("nombre")).toString().trimmed();
    const PaginaLista p = co_await ProductoService::listar(*n, c);
    if (!yo)
        co_return;
    const QList<QJsonObject> filas = lectura::objetos(p.items);
    cachear(filas);
    // Only while the line is still where it was, and only its own product.
    if (indice >= carrito_.size() || carrito_.at(indice) != l)
        co_return;
    const QJsonValue id = l.value(QStringLiteral("id_producto"));
    if (std::any_of(filas.cbegin(), filas.cend(), [&](const QJsonObject &f) { return f.value(QStringLiteral("id_producto")) == id; }))
        editarItemCarrito(indice);
}

// ---- the item editor ----------------------------------------------------------------------------------------

QWidget *ComprasScreen::construirEditor()
{
    auto *card = new AppCard(QMargins(14, 12, 14, 12), this);
    card->setObjectName(QStringLiteral("editorCompra"));
    editor_ = card;
    auto *cabeza = new QHBoxLayout;
    auto *textos = new QVBoxLayout;
    editorTitulo_ = AppType::etiqueta(QString(), AppTextStyle::label, &OrvaneColors::accent, card);
    editorTitulo_->setObjectName(QStringLiteral("tituloEditor"));
    editorNombre_ = AppType::etiqueta(QString(), AppTextStyle::title, nullptr, card);
    editorNombre_->setObjectName(QStringLiteral("nombreEditor"));
    textos->addWidget(editorTitulo_);
    textos->addWidget(editorNombre_);
    cabeza->addLayout(textos, 1);
    chipIva_ = AppType::etiqueta(QString(), AppTextStyle::label, &OrvaneColors::accent, card);
    chipIva_->setObjectName(QStringLiteral("chipIva"));
    cabeza->addWidget(chipIva_);
    switchIva_ = new AppSwitch(QString(), card);
    switchIva_->setObjectName(QStringLiteral("switchIva"));
    connect(switchIva_, &AppSwitch::changed, this, [this](bool v) { setIvaEditor(v); });
    cabeza->addWidget(switchIva_);
    QPointer<ComprasScreen> yo(this);
    auto *cerrar = OrvanePressable::botonIcono({.icono = QStringLiteral("x"), .tooltip = QStringLiteral("Cerrar editor"), .onTap = [yo] {
                                                    if (yo)
                                                        yo->cerrarEditor();
                                                }},
                                               card);
    cerrar->setObjectName(QStringLiteral("cerrarEditor"));
    cabeza->addWidget(cerrar);
    card->contenido()->addLayout(cabeza);

    auto *campos = new QHBoxLayout;
    campos->setSpacing(10);
    const auto campo = [&](const QString &nombre, const QString &etiqueta) {
        auto *f = new AppTextField(etiqueta, QString(), card);
        f->setObjectName(nombre);
        f->setFixedWidth(115);
        campos->addWidget(f);
        return f;
    };
    cantidad_ = campo(QStringLiteral("cantidad"), QStringLiteral("CANTIDAD"));
    cantidad_->setInputFormatters({cantidad::CantidadInputFormatter{}});
    costo_ = campo(QStringLiteral("costoBase"), QStringLiteral("COSTO BASE"));
    costo_->setInputFormatters({moneda::MonedaDecimalInputFormatter{}});
    margen_ = campo(QStringLiteral("margen"), QStringLiteral("MARGEN %"));
    margen_->setInputFormatters({&soloMargen});
    precio_ = campo(QStringLiteral("precioVenta"), QStringLiteral("PVP FINAL"));
    precio_->setInputFormatters({moneda::MonedaDecimalInputFormatter{}});
    for (AppTextField *f : {costo_, precio_}) {
        auto *signo = AppType::etiqueta(QStringLiteral("$ "), AppTextStyle::body, &OrvaneColors::text2);
        f->setPrefix(signo);
        f->setKeyboardType(Qt::ImhFormattedNumbersOnly);
    }
    cantidad_->setKeyboardType(Qt::ImhFormattedNumbersOnly);
    margen_->setKeyboardType(Qt::ImhFormattedNumbersOnly);
    connect(costo_, &AppTextField::changed, this, [this] {
        if (!escribiendo_)
            recalcularDesdePrecio();
    });
    connect(precio_, &AppTextField::changed, this, [this] {
        if (!escribiendo_)
            recalcularDesdePrecio();
    });
    connect(margen_, &AppTextField::changed, this, [this] {
        if (!escribiendo_)
            recalcularDesdeMargen();
    });
    botonLinea_ = AppButton::primary(QString(), {.icono = QStringLiteral("plus"), .onPressed = [yo] {
                                                     if (yo)
                                                         yo->agregarCarrito();
                                                 }});
    botonLinea_->setObjectName(QStringLiteral("botonLinea"));
    campos->addWidget(botonLinea_, 0, Qt::AlignBottom);
    campos->addStretch(1);
    card->contenido()->addLayout(campos);
    return card;
}

void ComprasScreen::escribir(AppTextField *campo, const QString &t)
{
    if (!campo)
        return;
    escribiendo_ = true;
    campo->setText(t);
    escribiendo_ = false;
}

double ComprasScreen::costoParaMargen() const
{
    return calculo_compra::costoParaMargen(calculo_compra::leerMonto(costo_->text()), conInc_, conIva_, tasaCompra_);
}

void ComprasScreen::recalcularDesdePrecio()
{
    if (const std::optional<double> m = calculo_compra::margenDesdePrecio(costoParaMargen(), calculo_compra::leerMonto(precio_->text()), tasaVenta_))
        escribir(margen_, calculo_compra::textoMargen(*m));
}

void ComprasScreen::recalcularDesdeMargen()
{
    bool ok = false;
    const double margen = margen_->text().trimmed().toDouble(&ok);
    if (const std::optional<qint64> p = calculo_compra::precioDesdeMargen(costoParaMargen(), ok ? margen : 0, tasaVenta_))
        escribir(precio_, pesosEnteros(double(*p)));
}

QString ComprasScreen::textoChipIva() const
{
    return QStringLiteral("IVA ") + QString::number(std::llround(tasaCompra_ * 100)) + QStringLiteral("%")
           + (conInc_ ? QStringLiteral(" · AL COSTO") : QString());
}

void ComprasScreen::setIvaEditor(bool conIva)
{
    conIva_ = conIva;
    switchIva_->setValue(conIva);
    recalcularDesdePrecio();
}

void ComprasScreen::iniciarEdicion(const QJsonObject &p)
{
    producto_ = p;
    posicion_.reset();
    escribir(cantidad_, QStringLiteral("1"));
    const Dinero costo = calculo_compra::montoDe(p.value(QStringLiteral("ultimo_costo_neto")));
    const Dinero precio = calculo_compra::montoDe(p.value(QStringLiteral("precio_venta")));
    escribir(costo_, costo > Dinero() ? moneda::formatoMilesDecimal(costo.pesos()) : QString());
    escribir(precio_, precio > Dinero() ? pesosEnteros(precio.pesos()) : QString());
    tasaCompra_ = tarifa_impuesto::tasaCompraDe(p);
    tasaVenta_ = tarifa_impuesto::tasaVentaDe(p);
    conInc_ = tarifa_impuesto::vendeConInc(p);
    conIva_ = tasaCompra_ > 0;
    switchIva_->setValue(conIva_);
    recalcularDesdePrecio();
    buscaProducto_->campo()->setText(QString());
    dibujarEditor();
}

void ComprasScreen::editarItemCarrito(int indice)
{
    if (indice < 0 || indice >= carrito_.size())
        return;
    const QJsonObject l = carrito_.at(indice);
    const QJsonValue id = l.value(QStringLiteral("id_producto"));
    const auto it = std::find_if(cache_.cbegin(), cache_.cend(), [&](const QJsonObject &c) { return c.value(QStringLiteral("id_producto")) == id; });
    if (it == cache_.cend()) {
        buscarYEditar(indice);
        return;
    }
    producto_ = *it;
    posicion_ = indice;
    escribir(cantidad_, cantidad::formatearCantidad(lectura::numero(l.value(QStringLiteral("cantidad")))));
    const QJsonValue tasaLinea = l.value(QStringLiteral("iva_rate"));
    const double tasa = tasaLinea.isDouble() ? tasaLinea.toDouble() : 0.19;
    const bool conIva = l.value(QStringLiteral("aplica_iva")).toBool(true);
    const Dinero costo = calculo_compra::montoDe(l.value(QStringLiteral("costo")));
    const Dinero base = conIva && tasa > 0 ? costo.entre(1 + tasa) : costo;
    tasaCompra_ = tasa > 0 ? tasa : tarifa_impuesto::tasaCompraDe(*producto_);
    tasaVenta_ = tarifa_impuesto::tasaVentaDe(*producto_);
    conInc_ = tarifa_impuesto::vendeConInc(*producto_);
    escribir(costo_, moneda::formatoMilesDecimal(base.pesos()));
    escribir(precio_, pesosEnteros(lectura::numero(l.value(QStringLiteral("pvp_nuevo")))));
    escribir(margen_, calculo_compra::textoCorto(lectura::numero(l.value(QStringLiteral("margen")))));
    conIva_ = conIva;
    switchIva_->setValue(conIva);
    dibujarEditor();
}

void ComprasScreen::agregarCarrito()
{
    if (!producto_)
        return;
    const std::optional<double> q = cantidad::parseCantidad(cantidad_->text());
    bool ok = false;
    const double margen = margen_->text().trimmed().toDouble(&ok);
    const QJsonObject linea = calculo_compra::linea(*producto_, q.value_or(1), calculo_compra::leerMonto(costo_->text()), conIva_, tasaCompra_,
                                                    ok ? margen : 0, calculo_compra::leerMonto(precio_->text()));
    if (posicion_ && *posicion_ >= 0 && *posicion_ < carrito_.size())
        carrito_[*posicion_] = linea;
    else
        carrito_.append(linea);
    producto_.reset();
    posicion_.reset();
    escribir(costo_, QString());
    escribir(precio_, QString());
    escribir(cantidad_, QString());
    dibujarEditor();
    dibujarCarrito();
    dibujarPanel();
}

void ComprasScreen::cerrarEditor()
{
    producto_.reset();
    posicion_.reset();
    dibujarEditor();
}

void ComprasScreen::eliminarItemCarrito(int indice)
{
    if (indice < 0 || indice >= carrito_.size())
        return;
    carrito_.removeAt(indice);
    if (posicion_) {
        if (*posicion_ == indice)
            cerrarEditor();
        else if (*posicion_ > indice)
            posicion_ = *posicion_ - 1;
    }
    dibujarCarrito();
    dibujarPanel();
}

void ComprasScreen::dibujarEditor()
{
    editor_->setVisible(producto_.has_value());
    if (!producto_)
        return;
    editorTitulo_->setText(posicion_ ? QStringLiteral("EDITANDO ÍTEM DEL CARRITO") : QStringLiteral("NUEVO ÍTEM"));
    editorNombre_->setText(texto(*producto_, "nombre"));
    chipIva_->setText(textoChipIva());
    botonLinea_->setIcono(posicion_ ? QStringLiteral("check") : QStringLiteral("plus"));
    botonLinea_->setAccessibleName(posicion_ ? QStringLiteral("Actualizar ítem") : QStringLiteral("Agregar al carrito"));
}

// ---- the cart -------------------------------------------------------------------------------------------------

void ComprasScreen::dibujarCarrito()
{
    while (QLayoutItem *it = filasCarrito_->takeAt(0)) {
        if (it->widget()) {
            it->widget()->hide();
            it->widget()->deleteLater();
        }
        delete it;
    }
    QWidget *padre = filasCarrito_->parentWidget();
    if (carrito_.isEmpty()) {
        QLabel *vacio = AppType::etiqueta(QStringLiteral("No hay productos cargados"), AppTextStyle::bodyMuted, nullptr, padre);
        vacio->setObjectName(QStringLiteral("carritoVacio"));
        vacio->setAlignment(Qt::AlignCenter);
        filasCarrito_->addWidget(vacio, 1);
        return;
    }
    QPointer<ComprasScreen> yo(this);
    for (int i = 0; i < carrito_.size(); ++i) {
        const QJsonObject l = carrito_.at(i);
        auto *fila = new QWidget(padre);
        fila->setObjectName(QStringLiteral("lineaCompra_%1").arg(i));
        auto *h = new QHBoxLayout(fila);
        h->setContentsMargins(8, 8, 8, 8);
        auto *textos = new QVBoxLayout;
        QLabel *nombre = AppType::etiqueta(texto(l, "nombre"), AppTextStyle::title, nullptr, fila);
        nombre->setObjectName(QStringLiteral("nombre"));
        textos->addWidget(nombre);
        const Dinero costo = calculo_compra::montoDe(l.value(QStringLiteral("costo")));
        QLabel *detalle = AppType::etiqueta(QStringLiteral("CANT: ") + cantidad::formatearCantidad(lectura::numero(l.value(QStringLiteral("cantidad"))))
                                                + QStringLiteral("  |  COSTO UN. (IVA INC): ") + dinero(costo),
                                            AppTextStyle::caption, &OrvaneColors::text2, fila);
        detalle->setObjectName(QStringLiteral("detalle"));
        textos->addWidget(detalle);
        h->addLayout(textos, 1);
        QLabel *total = AppType::etiqueta(dinero(costo.porCantidad(lectura::numero(l.value(QStringLiteral("cantidad"))))), AppTextStyle::title, nullptr, fila);
        total->setObjectName(QStringLiteral("total"));
        h->addWidget(total);
        auto *editar = OrvanePressable::botonIcono({.icono = QStringLiteral("pencil-simple"), .tooltip = QStringLiteral("Editar ítem"), .onTap = [yo, i] {
                                                        if (yo)
                                                            yo->editarItemCarrito(i);
                                                    }},
                                                   fila);
        editar->setObjectName(QStringLiteral("editar"));
        h->addWidget(editar);
        auto *borrar = OrvanePressable::botonIcono({.icono = QStringLiteral("trash"), .color = &OrvaneColors::danger, .tooltip = QStringLiteral("Eliminar ítem"),
                                                    .onTap = [yo, i] {
                                                        if (yo)
                                                            yo->eliminarItemCarrito(i);
                                                    }},
                                                   fila);
        borrar->setObjectName(QStringLiteral("eliminar"));
        h->addWidget(borrar);
        filasCarrito_->addWidget(fila);
        if (i + 1 < carrito_.size())
            filasCarrito_->addWidget(new AppDivisor(padre));
    }
    filasCarrito_->addStretch(1);
}

// ---- the charges panel ----------------------------------------------------------------------------------------

QWidget *ComprasScreen::construirPanel()
{
    auto *card = new AppCard(QMargins(16, 16, 16, 16), this);
    card->setObjectName(QStringLiteral("panelCargos"));
    card->setFixedWidth(380);
    auto *scroll = new QScrollArea(card);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *arriba = new QWidget(scroll);
    auto *col = new QVBoxLayout(arriba);
    col->setContentsMargins(0, 0, 4, 0);
    col->setSpacing(10);
    col->addWidget(AppType::etiqueta(QStringLiteral("RESUMEN DE CARGOS"), AppTextStyle::sectionTitle, nullptr, arriba));
    factura_ = new AppTextField(QStringLiteral("Nro. Factura Proveedor"), QString(), arriba);
    factura_->setObjectName(QStringLiteral("numeroFactura"));
    factura_->lineEdit()->setMaxLength(60);
    col->addWidget(factura_);
    auto *montos = new QHBoxLayout;
    descuento_ = new AppTextField(QStringLiteral("Descuento ($)"), QString(), arriba);
    descuento_->setObjectName(QStringLiteral("descuento"));
    flete_ = new AppTextField(QStringLiteral("Flete ($)"), QString(), arriba);
    flete_->setObjectName(QStringLiteral("flete"));
    for (AppTextField *f : {descuento_, flete_}) {
        f->setInputFormatters({moneda::MonedaDecimalInputFormatter{}});
        f->setKeyboardType(Qt::ImhFormattedNumbersOnly);
        montos->addWidget(f);
    }
    col->addLayout(montos);
    for (AppTextField *f : {factura_, descuento_, flete_})
        connect(f, &AppTextField::changed, this, [this] { dibujarPanel(); });

    const auto fila = [&](const QString &nombre, const QString &etiqueta) {
        auto *h = new QHBoxLayout;
        h->addWidget(AppType::etiqueta(etiqueta, AppTextStyle::body, &OrvaneColors::text2, arriba), 1);
        QLabel *v = AppType::etiqueta(QString(), AppTextStyle::title, nullptr, arriba);
        v->setObjectName(nombre);
        h->addWidget(v);
        col->addLayout(h);
        return v;
    };
    subtotal_ = fila(QStringLiteral("subtotalNeto"), QStringLiteral("Subtotal Neto"));
    iva_ = fila(QStringLiteral("ivaLiquidado"), QStringLiteral("IVA Liquidado"));
    descuentoFila_ = fila(QStringLiteral("descuentoFila"), QStringLiteral("Descuento"));
    fleteFila_ = fila(QStringLiteral("fleteFila"), QStringLiteral("Flete / Envío"));

    col->addWidget(new AppDivisor(arriba));
    switchRetencion_ = new AppSwitch(QStringLiteral("RETEFUENTE"), arriba);
    switchRetencion_->setObjectName(QStringLiteral("switchRetencion"));
    connect(switchRetencion_, &AppSwitch::changed, this, [this](bool v) { setRetencion(v); });
    col->addWidget(switchRetencion_);
    auto *ret = new QHBoxLayout;
    QPointer<ComprasScreen> yo(this);
    chipTarifa_ = AppButton::ghost(QString(), {.onPressedAsync = [yo]() -> QCoro::Task<> {
                                                   if (yo)
                                                       co_await yo->cambiarPorcentajeRetencion();
                                               },
                                               .small = true});
    chipTarifa_->setObjectName(QStringLiteral("chipTarifa"));
    ret->addWidget(chipTarifa_);
    ret->addStretch(1);
    retencionFila_ = AppType::etiqueta(QString(), AppTextStyle::title, nullptr, arriba);
    retencionFila_->setObjectName(QStringLiteral("retencionFila"));
    ret->addWidget(retencionFila_);
    col->addLayout(ret);
    col->addStretch(1);
    scroll->setWidget(arriba);
    card->contenido()->addWidget(scroll, 1);

    card->contenido()->addWidget(new AppDivisor(card));
    auto *pie = new QHBoxLayout;
    pie->addWidget(AppType::etiqueta(QStringLiteral("TOTAL A PAGAR"), AppTextStyle::label, &OrvaneColors::text2, card), 1);
    total_ = AppType::etiqueta(QString(), AppTextStyle::kpiValue, &OrvaneColors::accent, card);
    total_->setObjectName(QStringLiteral("totalPagar"));
    pie->addWidget(total_);
    card->contenido()->addLayout(pie);
    continuar_ = AppButton::primary(QStringLiteral("Continuar al pago"), {.icono = QStringLiteral("arrow-right"), .onPressedAsync = [yo]() -> QCoro::Task<> {
                                                                            if (!yo)
                                                                                co_return;
                                                                            co_await yo->abrirModalPago();
                                                                            // The button frees itself once this returns; then it
                                                                            // follows the purchase again (empty once registered).
                                                                            if (yo)
                                                                                QTimer::singleShot(0, yo, [yo] {
                                                                                    if (yo)
                                                                                        yo->continuar_->setEnabled(yo->puedeContinuar());
                                                                                });
                                                                        }});
    continuar_->setObjectName(QStringLiteral("continuarPago"));
    card->contenido()->addWidget(continuar_);
    dias_ = new AppTextField(QStringLiteral("Plazo de pago (días calendario)"), QStringLiteral("Días de plazo"), card);
    dias_->setObjectName(QStringLiteral("diasCredito"));
    dias_->setInputFormatters({cantidad::EnteroInputFormatter{.maxDigitos = 4}});
    dias_->setText(QStringLiteral("30"));
    dias_->hide();   // shown inside the payment dialog
    return card;
}

calculo_compra::Totales ComprasScreen::totales() const
{
    return calculo_compra::totales(conRetencion_, carrito_, moneda::parseMoneda(descuento_->text()).value_or(Dinero()),
                                   moneda::parseMoneda(flete_->text()).value_or(Dinero()), porcentaje_);
}

QString ComprasScreen::textoTotal() const { return dinero(totales().total); }

bool ComprasScreen::puedeContinuar() const
{
    return !carrito_.isEmpty() && proveedor_ && !factura_->text().trimmed().isEmpty();
}

void ComprasScreen::setRetencion(bool aplica)
{
    conRetencion_ = aplica;
    switchRetencion_->setValue(aplica);
    dibujarPanel();
}

void ComprasScreen::setPorcentajeRetencion(double porcentaje)
{
    porcentaje_ = porcentaje;
    dibujarPanel();
}

void ComprasScreen::setMetodoPago(const QString &metodo)
{
    metodo_ = metodo == kCredito ? kCredito : kContado;
}

void ComprasScreen::dibujarPanel()
{
    const calculo_compra::Totales t = totales();
    subtotal_->setText(dinero(t.subtotal));
    iva_->setText(dinero(t.iva));
    descuentoFila_->setText(dinero(-t.descuento));
    AppType::aplicar(descuentoFila_, AppTextStyle::title, t.descuento > Dinero() ? &OrvaneColors::success : &OrvaneColors::text3);
    fleteFila_->setText(dinero(t.flete));
    AppType::aplicar(fleteFila_, AppTextStyle::title, t.flete > Dinero() ? &OrvaneColors::accent : &OrvaneColors::text3);
    chipTarifa_->setText(QStringLiteral("Tarifa: ") + calculo_compra::textoCorto(porcentaje_) + QStringLiteral("% ✎"));
    chipTarifa_->setEnabled(conRetencion_);
    retencionFila_->setText(QStringLiteral("- ") + dinero(t.retencion));
    AppType::aplicar(retencionFila_, AppTextStyle::title, conRetencion_ ? &OrvaneColors::danger : &OrvaneColors::text3);
    total_->setText(dinero(t.total));
    continuar_->setEnabled(puedeContinuar());
    emit actualizado();
}

QCoro::Task<> ComprasScreen::cambiarPorcentajeRetencion()
{
    if (!conRetencion_)
        co_return;
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("tarifasRetencion"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(AppType::etiqueta(QStringLiteral("Elija la tarifa aplicable según la naturaleza de la compra:"), AppTextStyle::body, nullptr, cuerpo));
    QPointer<QWidget> pc(cuerpo);
    for (const double t : kTarifas) {
        const bool activa = std::abs(t - porcentaje_) < 1e-9;
        auto *o = new AppOpcionRadio(QStringLiteral("Tarifa del ") + calculo_compra::textoCorto(t) + QStringLiteral("% (Compras/Servicios)"),
                                     activa ? QStringLiteral("ACTIVO") : QString(), [pc, t] {
                                         if (pc)
                                             AppModal::cerrar(pc, t);
                                     },
                                     cuerpo);
        o->setObjectName(QStringLiteral("tarifa_") + calculo_compra::textoCorto(t));
        o->setSeleccionada(activa);
        col->addWidget(o);
    }
    auto *cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {.onPressed = [pc] {
                                              if (pc)
                                                  AppModal::cerrar(pc);
                                          }});
    QPointer<ComprasScreen> yo(this);
    const QVariant r = co_await AppModal::show(this, QStringLiteral("Seleccionar tarifa de retención"), cuerpo, {.actions = {cancelar}, .width = 450});
    if (yo && r.canConvert<double>() && r.isValid())
        yo->setPorcentajeRetencion(r.toDouble());
}

// ---- payment and registration ---------------------------------------------------------------------------------

QCoro::Task<> ComprasScreen::abrirModalPago()
{
    if (!puedeContinuar())
        co_return;
    const Dinero total = totales().total;
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("modalPagoCompra"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(AppType::etiqueta(QStringLiteral("Defina el método de pago para registrar la obligación:"), AppTextStyle::body, nullptr, cuerpo));
    auto *metodos = new QHBoxLayout;
    QList<AppOpcionRadio *> opciones;
    QPointer<ComprasScreen> yo(this);
    auto *bloqueCredito = new QWidget(cuerpo);
    auto *bloqueContado = new QWidget(cuerpo);
    const auto pintar = [yo, opciones = &opciones, bloqueCredito, bloqueContado] {
        if (!yo)
            return;
        for (AppOpcionRadio *o : *opciones)
            o->setSeleccionada(o->objectName() == QStringLiteral("metodo_") + yo->metodo_);
        bloqueCredito->setVisible(yo->metodo_ == kCredito);
        bloqueContado->setVisible(yo->metodo_ == kContado);
    };
    for (const auto &[valor, etiqueta] : {std::pair{kContado, QStringLiteral("PAGO DE CONTADO")}, std::pair{kCredito, QStringLiteral("COMPRA A CRÉDITO")}}) {
        auto *o = new AppOpcionRadio(etiqueta, QString(), [yo, v = valor, &pintar] {
            if (yo) {
                yo->setMetodoPago(v);
                pintar();
            }
        }, cuerpo);
        o->setObjectName(QStringLiteral("metodo_") + valor);
        opciones.append(o);
        metodos->addWidget(o, 1);
    }
    col->addLayout(metodos);

    const SedeState &sedes = ambito_.sede().state();
    if (esMultisede(sedes)) {
        col->addWidget(leyenda(QStringLiteral("Sede / bodega que recibe"), cuerpo));
        auto *sede = new AppDropdownField(QString(), QStringLiteral("Selecciona..."), cuerpo);
        sede->setObjectName(QStringLiteral("sedeRecibe"));
        OpcionesDropdown ops;
        for (const QJsonObject &s : sedes.activas())
            ops.append({s.value(QStringLiteral("id_sede")).toInteger(), texto(s, "nombre")});
        sede->setOptions(ops);
        std::optional<qint64> mostrada = sede_;
        if (!mostrada)
            if (const std::optional<UsuarioSesion> s = ambito_.auth().state())
                mostrada = lectura::entero(s->idSede());
        if (!mostrada && !ops.isEmpty())
            mostrada = ops.first().first.toLongLong();
        if (mostrada)
            sede->setValue(*mostrada);
        connect(sede, &AppDropdownField::changed, this, [yo](const QVariant &v) {
            if (yo && v.isValid())
                yo->sede_ = v.toLongLong();
        });
        col->addWidget(sede);
    }

    auto *credito = new QVBoxLayout(bloqueCredito);
    credito->setContentsMargins(0, 0, 0, 0);
    auto *dias = new AppTextField(QStringLiteral("Plazo de pago (días calendario)"), QStringLiteral("Días de plazo"), bloqueCredito);
    dias->setObjectName(QStringLiteral("diasCreditoModal"));
    dias->setInputFormatters({cantidad::EnteroInputFormatter{.maxDigitos = 4}});
    dias->setText(dias_->text());
    connect(dias, &AppTextField::changed, this, [yo](const QString &t) {
        if (yo)
            yo->dias_->setText(t);
    });
    credito->addWidget(dias);
    col->addWidget(bloqueCredito);

    auto *contado = new QVBoxLayout(bloqueContado);
    contado->setContentsMargins(0, 0, 0, 0);
    auto *caja = new AppSwitch(QStringLiteral("Pagada con efectivo de la caja"), bloqueContado);
    caja->setObjectName(QStringLiteral("pagadaConCaja"));
    caja->setValue(conCaja_);
    connect(caja, &AppSwitch::changed, this, [yo, caja](bool v) {
        if (yo)
            yo->conCaja_ = v;
        caja->setValue(v);
    });
    contado->addWidget(caja);
    contado->addWidget(AppType::etiqueta(QStringLiteral("Sale de tu caja abierta y aparece en el arqueo."), AppTextStyle::caption, &OrvaneColors::text2,
                                         bloqueContado));
    col->addWidget(bloqueContado);
    pintar();

    col->addWidget(new AppDivisor(cuerpo));
    auto *tono = new AppCajaTono(&OrvaneColors::accent, cuerpo);
    tono->contenido()->addWidget(AppType::etiqueta(QStringLiteral("TOTAL A PAGAR"), AppTextStyle::label, &OrvaneColors::accent, tono), 1);
    QLabel *cifra = AppType::etiqueta(dinero(total), AppTextStyle::kpiValue, &OrvaneColors::accent, tono);
    cifra->setObjectName(QStringLiteral("totalModal"));
    tono->contenido()->addWidget(cifra);
    col->addWidget(tono);

    QPointer<QWidget> pc(cuerpo);
    auto *cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {.onPressed = [pc] {
                                              if (pc)
                                                  AppModal::cerrar(pc, false);
                                          }});
    cancelar->setObjectName(QStringLiteral("cancelarPago"));
    auto *confirmar = AppButton::primary(QStringLiteral("Confirmar operación"), {.icono = QStringLiteral("check-circle"), .onPressed = [pc] {
                                             if (pc)
                                                 AppModal::cerrar(pc, true);
                                         }});
    confirmar->setObjectName(QStringLiteral("confirmarCompra"));
    const QVariant r = co_await AppModal::show(this, QStringLiteral("Finalizar proceso de compra"), cuerpo, {.actions = {cancelar, confirmar}, .width = 420});
    if (yo && r.typeId() == QMetaType::Bool && r.toBool())
        co_await yo->guardarCompra();
}

QJsonObject ComprasScreen::solicitud(const QDateTime &ahora) const
{
    const calculo_compra::Totales t = totales();
    bool ok = false;
    const int dias = dias_->text().trimmed().toInt(&ok);
    const bool credito = metodo_ == kCredito;
    QJsonArray productos;
    for (const QJsonObject &l : carrito_) {
        const QJsonValue ai = l.value(QStringLiteral("aplica_iva"));
        const QJsonValue rate = l.value(QStringLiteral("iva_rate"));
        productos.append(QJsonObject{{QStringLiteral("id_producto"), l.value(QStringLiteral("id_producto"))},
                                     {QStringLiteral("cantidad"), lectura::numero(l.value(QStringLiteral("cantidad")))},
                                     {QStringLiteral("costo_unitario"), calculo_compra::montoDe(l.value(QStringLiteral("costo"))).pesos()},
                                     {QStringLiteral("precio_venta_sugerido"), calculo_compra::montoDe(l.value(QStringLiteral("pvp_nuevo"))).pesos()},
                                     {QStringLiteral("margen_real"), lectura::numero(l.value(QStringLiteral("margen")))},
                                     {QStringLiteral("aplica_iva"), ai.isBool() ? ai.toBool() : true},
                                     {QStringLiteral("iva_rate"), rate.isDouble() ? rate.toDouble() : 0.19}});
    }
    QJsonObject b{{QStringLiteral("id_negocio"), ambito_.auth().idNegocio().value_or(0)},
                  {QStringLiteral("id_proveedor"), proveedor_ ? proveedor_->value(QStringLiteral("id_proveedor")) : QJsonValue()},
                  {QStringLiteral("numero_factura"), factura_->text().trimmed()},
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

QJsonObject ComprasScreen::cuerpoDelIntento()
{
    // The data of the purchase: the body without its due date, with the term it counts.
    const QJsonObject ahora = solicitud(reloj::ahora());
    QJsonObject datos = ahora;
    datos.remove(QStringLiteral("fecha_vencimiento"));
    datos.insert(QStringLiteral("plazo"), dias_->text().trimmed());
    if (!enviada_ || datos != enviada_->first)
        enviada_ = std::pair(datos, ahora);
    return enviada_->second;
}

QCoro::Task<> ComprasScreen::guardarCompra()
{
    if (!puedeContinuar()) {
        mensaje(QStringLiteral("Faltan datos obligatorios"), true);
        co_return;
    }
    QPointer<ComprasScreen> yo(this);
    auto *espera = new QWidget;
    espera->setObjectName(QStringLiteral("guardandoCompra"));
    auto *l = new QVBoxLayout(espera);
    l->setContentsMargins(0, 24, 0, 24);
    l->addWidget(new AppLoader(28), 0, Qt::AlignCenter);
    QPointer<QWidget> pe(espera);
    auto enCurso = std::make_shared<bool>(true);
    QCoro::Task<QVariant> bloqueo = AppModal::show(this, QStringLiteral("Registrando compra"), espera,
                                                   {.barrierDismissible = false,
                                                    .confirmarCierre = [enCurso]() -> QCoro::Task<bool> { co_return !*enCurso; },
                                                    .width = 260});
    // A transport failure comes back as a result with its connection text; anything raised on the
    // way still closes the progress dialog and leaves the purchase as it was.
    std::optional<ResultadoServicio> r;
    try {
        const QJsonObject cuerpo = cuerpoDelIntento();
        r = co_await CompraService::registrarCompra(cuerpo, intento_.clave(cuerpo));
    } catch (const std::exception &e) {
        qWarning("Registro de compra: %s", e.what());
    }
    *enCurso = false;
    if (pe)
        AppModal::cerrar(pe);
    co_await std::move(bloqueo);
    if (!yo)
        co_return;
    if (!r) {
        mensaje(QStringLiteral("Error de red"), true);
        co_return;
    }
    if (!r->exito()) {
        const QString e = r->valor(QStringLiteral("error")).toString();
        mensaje(e.isEmpty() ? QStringLiteral("Error") : e, true);
        co_return;
    }
    mensaje(QStringLiteral("¡COMPRA GUARDADA EXITOSAMENTE!"), false);
    intento_.concluir();
    enviada_.reset();
    borradores().remove(claveBorrador_);
    vaciar();
    emit compraRegistrada(r->valor(QStringLiteral("codigo")).toString());
}

void ComprasScreen::vaciar()
{
    carrito_.clear();
    producto_.reset();
    posicion_.reset();
    escribir(factura_, QString());
    escribir(descuento_, QStringLiteral("0"));
    escribir(flete_, QStringLiteral("0"));
    escribir(dias_, QStringLiteral("30"));
    quitarProveedor();
    metodo_ = kContado;
    conCaja_ = false;
    conRetencion_ = false;
    switchRetencion_->setValue(false);
    dibujarEditor();
    dibujarCarrito();
    dibujarPanel();
}

void ComprasScreen::mensaje(const QString &t, bool error)
{
    if (error)
        OrvaneToast::error(this, t);
    else
        OrvaneToast::success(this, t);
}

// ---- the draft ----------------------------------------------------------------------------------------------

void ComprasScreen::guardarBorrador()
{
    if (claveBorrador_.isEmpty())
        return;
    if (carrito_.isEmpty() && !proveedor_ && factura_->text().trimmed().isEmpty()) {
        borradores().remove(claveBorrador_);
        return;
    }
    QJsonArray lineas;
    for (const QJsonObject &l : carrito_)
        lineas.append(l);
    borradores().insert(claveBorrador_, QJsonObject{{QStringLiteral("carrito"), lineas},
                                                    {QStringLiteral("proveedor"), proveedor_ ? QJsonValue(*proveedor_) : QJsonValue()},
                                                    {QStringLiteral("factura"), factura_->text()},
                                                    {QStringLiteral("descuento"), descuento_->text()},
                                                    {QStringLiteral("flete"), flete_->text()},
                                                    {QStringLiteral("dias"), dias_->text()},
                                                    {QStringLiteral("metodo"), metodo_},
                                                    {QStringLiteral("retefuente"), conRetencion_},
                                                    {QStringLiteral("sede"), sede_ ? QJsonValue(*sede_) : QJsonValue()}});
}

void ComprasScreen::restaurarBorrador()
{
    const auto it = borradores().constFind(claveBorrador_);
    if (claveBorrador_.isEmpty() || it == borradores().constEnd())
        return;
    const QJsonObject b = *it;
    carrito_.append(lectura::objetos(b.value(QStringLiteral("carrito")).toArray()));
    if (b.value(QStringLiteral("proveedor")).isObject())
        elegirProveedor(b.value(QStringLiteral("proveedor")).toObject());
    escribir(factura_, b.value(QStringLiteral("factura")).toString());
    escribir(descuento_, b.value(QStringLiteral("descuento")).toString());
    escribir(flete_, b.value(QStringLiteral("flete")).toString());
    escribir(dias_, b.value(QStringLiteral("dias")).toString());
    setMetodoPago(b.value(QStringLiteral("metodo")).toString());
    conRetencion_ = b.value(QStringLiteral("retefuente")).toBool();
    switchRetencion_->setValue(conRetencion_);
    sede_ = lectura::entero(b.value(QStringLiteral("sede")));
}
