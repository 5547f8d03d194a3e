/*
 * Builds the product editor form, runs it inside an application modal and sends the product to the
 * service. The constructor fills every control from the product JSON when one is given, which is
 * edit mode, and from defaults otherwise. The setters keep each member and its control in step and
 * show or hide the blocks that depend on them. cuerpo() reads the members and controls into the
 * request body. guardar() validates, calls update or create, and on success closes the modal with
 * that body, which abrir() then returns. show() starts abrir() through a helper that first checks
 * that the context and the scope still exist.
 */
#include "widgets/dialogos/producto_modal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "models/ficha_producto.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/producto_service.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "utils/modo_negocio.h"
#include "utils/tarifa_impuesto.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"

namespace {

// The information note at the foot of the editor: info icon and text on a light info tint.
class CajaInfo : public QWidget {
public:
    CajaInfo(const QString &texto, QWidget *p) : QWidget(p)
    {
        auto *fila = new QHBoxLayout(this);
        fila->setContentsMargins(12, 10, 12, 10);
        fila->setSpacing(10);
        auto *icono = new QLabel(this);
        // The pixmap is built inside the alCambiarTema callback, so its colour comes from
        // OrvaneColors::c() whenever the callback runs rather than being fixed at construction.
        alCambiarTema(icono, [icono] {
            icono->setPixmap(pixmapIcono(QStringLiteral("info"), EstiloIcono::regular, 18, OrvaneColors::c().info));
        });
        fila->addWidget(icono, 0, Qt::AlignTop);
        auto *l = AppType::etiqueta(texto, AppTextStyle::caption, &OrvaneColors::info, this);
        l->setWordWrap(true);
        fila->addWidget(l, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The colour is read on every paint, so the tint and border follow the current theme
        // without storing anything.
        const QColor info = OrvaneColors::c().info;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(conOpacidad(info, 0.30), 1));
        p.setBrush(conOpacidad(info, 0.10));
        // The half-pixel inset centres the 1-pixel stroke on whole pixels inside the widget, so
        // the border is not clipped at the edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    }
};

// A one-pixel horizontal rule in the subtle border colour. Its height is fixed at 1 and its width
// comes from the layout.
class Divisor : public QWidget {
public:
    explicit Divisor(QWidget *p) : QWidget(p) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), OrvaneColors::c().borderSubtle); }
};

// Copies each key and label pair into dropdown options in the same order, with the tariff key as
// the value the dropdown reports.
OpcionesDropdown comoOpciones(const tarifa_impuesto::OpcionesTarifa &o)
{
    OpcionesDropdown out;
    for (const auto &[clave, etiqueta] : o)
        out.append({clave, etiqueta});
    return out;
}

// Whole numbers only: an edit that leaves anything but digits (at most 6) is refused.
QString comoTexto(const QJsonValue &v)
{
    // Strings pass through unchanged. Numbers are printed in their shortest form, so 12 gives "12"
    // and 2.5 gives "2.5". Any other JSON value (null, undefined, bool, array or object) gives
    // empty text.
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    return {};
}

// An already finished task. The save button receives it when the dialog is gone, so the button
// still has something to await.
QCoro::Task<> nada()
{
    co_return;
}

// Runs the dialog and hands the body to the caller while the caller still exists.
QCoro::Task<> abrirYAvisar(QPointer<QWidget> contexto, ProductoModal::AlGuardar onSaved, QPointer<AmbitoRaiz> ambito,
                           std::optional<QJsonObject> producto)
{
    // Both pointers are QPointers because this coroutine can outlive the call to show(). Nothing
    // opens if either is already gone.
    if (!contexto || !ambito)
        co_return;
    const std::optional<QJsonObject> cuerpo = co_await ProductoModal::abrir(contexto, *ambito, std::move(producto));
    // The context may have been destroyed while the dialog was open. The callback runs only with a
    // saved body, a living context and a non-empty callback.
    if (cuerpo && contexto && onSaved)
        onSaved(*cuerpo);
}
}

// A function-local static is built once on first use, so the returned reference stays valid for
// the whole program.
const QStringList &ProductoModal::unidades()
{
    static const QStringList u = {QStringLiteral("Unidad"), QStringLiteral("Kilo"), QStringLiteral("Gramo"),
                                  QStringLiteral("Litro"), QStringLiteral("Galón"), QStringLiteral("Cuñete"),
                                  QStringLiteral("Metro"), QStringLiteral("Caja"), QStringLiteral("Paquete"),
                                  QStringLiteral("Bulto"), QStringLiteral("Par")};
    return u;
}

void ProductoModal::show(QWidget *contexto, AlGuardar onSaved, AmbitoRaiz &ambito, std::optional<QJsonObject> producto)
{
    // The returned task is discarded. The coroutine runs on its own, and show() returns as soon as
    // it first suspends while waiting for the modal.
    abrirYAvisar(contexto, std::move(onSaved), &ambito, std::move(producto));
}

QCoro::Task<std::optional<QJsonObject>> ProductoModal::abrir(QWidget *contexto, AmbitoRaiz &ambito,
                                                             std::optional<QJsonObject> producto)
{
    auto *m = new ProductoModal(ambito, std::move(producto));
    // The button callbacks hold a QPointer, so a press that arrives after the dialog is destroyed
    // does nothing instead of touching freed memory.
    QPointer<ProductoModal> pm(m);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pm] {
                                          if (pm)
                                              AppModal::cerrar(pm);
                                      }});
    auto *guardar = AppButton::primary(m->esEdicion() ? QStringLiteral("Guardar cambios") : QStringLiteral("Registrar"),
                                       {.icono = QStringLiteral("check"),
                                        .onPressedAsync = [pm] { return pm ? pm->guardar() : nada(); }});
    guardar->setObjectName(QStringLiteral("guardarProducto"));
    // The barrier does not dismiss this modal, so it can only end through Cancelar or a successful
    // save.
    const QVariant r = co_await AppModal::show(contexto, m->titulo(), m,
                                               {.actions = {cancelar, guardar},
                                                .barrierDismissible = false,
                                                .subtitle = m->subtitulo(),
                                                .width = 500});
    // Only guardar() closes the modal with a QJsonObject. Cancelar closes it without a value,
    // which becomes nullopt here.
    if (r.typeId() == QMetaType::QJsonObject)
        co_return r.value<QJsonObject>();
    co_return std::nullopt;
}

ProductoModal::ProductoModal(AmbitoRaiz &ambito, std::optional<QJsonObject> producto, QWidget *parent)
    : QWidget(parent), ambito_(&ambito), producto_(std::move(producto))
{
    setObjectName(QStringLiteral("productoModal"));
    // A typed view of the product, used for the values that need conversion. It is nullopt for a
    // new product.
    const std::optional<FichaProducto> p = producto_ ? std::optional(FichaProducto::fromJson(*producto_)) : std::nullopt;

    // Values the dialog opens with.
    unidad_ = p ? p->unidadMedida() : QStringLiteral("Unidad");
    unidadesOfrecidas_ = unidades();
    // A stored unit outside the standard list is appended, so editing such a product keeps its
    // unit selectable. For example, "Docena" would become a twelfth option.
    if (!unidadesOfrecidas_.contains(unidad_))
        unidadesOfrecidas_.append(unidad_);
    tarifa_ = tarifa_impuesto::tarifaDe(producto_);
    tarifaCompra_ = tarifa_impuesto::tarifaCompraDe(producto_);
    // INC is offered in restaurant mode. It is also offered when the product already has the kInc8
    // tariff, so that an existing tariff is still among the options.
    ofreceInc_ = ambito.auth().modoNegocio() == modo_negocio::kRestaurante || tarifa_ == tarifa_impuesto::kInc8;
    menudeo_ = p && p->permiteMenudeo();

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);

    // Each field is parented to the dialog and given an object name, so it can be looked up by
    // that name.
    const auto campo = [this](const QString &nombre, const QString &label, const QString &hint) {
        auto *f = new AppTextField(label, hint, this);
        f->setObjectName(nombre);
        return f;
    };
    referencia_ = campo(QStringLiteral("referencia"), QStringLiteral("REFERENCIA"), QStringLiteral("Código interno único del producto"));
    barras_ = campo(QStringLiteral("codigoBarras"), QStringLiteral("CÓDIGO DE BARRAS"), QStringLiteral("Escanéalo aquí o escríbelo (opcional)"));
    nombre_ = campo(QStringLiteral("nombre"), QStringLiteral("NOMBRE DEL PRODUCTO"), QStringLiteral("Nombre descriptivo del producto"));
    precio_ = campo(QStringLiteral("precio"), QStringLiteral("PRECIO VENTA"), QStringLiteral("0"));
    precio_->setKeyboardType(Qt::ImhDigitsOnly);
    precio_->setInputFormatters({moneda::MonedaInputFormatter{}});
    if (p) {
        // These three values are read from the raw JSON through comoTexto, so a reference or
        // barcode stored as a number still shows as text.
        referencia_->setText(comoTexto(producto_->value(QStringLiteral("referencia"))));
        barras_->setText(comoTexto(producto_->value(QStringLiteral("codigo_barras"))));
        nombre_->setText(comoTexto(producto_->value(QStringLiteral("nombre"))));
        precio_->setText(moneda::textoCampo(p->precioVenta()));
    }
    col->addWidget(referencia_);
    col->addWidget(barras_);
    col->addWidget(nombre_);

    presentacion_ = new AppDropdownField(QStringLiteral("PRESENTACIÓN"), QStringLiteral("Selecciona..."), this);
    presentacion_->setObjectName(QStringLiteral("presentacion"));
    OpcionesDropdown opU;
    for (const QString &u : std::as_const(unidadesOfrecidas_))
        opU.append({u, u});
    presentacion_->setOptions(opU);
    presentacion_->setValue(unidad_);
    // Changes go through setUnidad, so the divisions label is updated together with unidad_.
    connect(presentacion_, &AppDropdownField::changed, this, [this](const QVariant &v) { setUnidad(v.toString()); });
    auto *filaPrecio = new QHBoxLayout;
    filaPrecio->setSpacing(12);
    filaPrecio->addWidget(precio_, 1, Qt::AlignTop);
    filaPrecio->addWidget(presentacion_, 1, Qt::AlignTop);
    col->addLayout(filaPrecio);

    tarifaCampo_ = new AppDropdownField(QStringLiteral("TARIFA IVA"), QStringLiteral("Selecciona..."), this);
    tarifaCampo_->setObjectName(QStringLiteral("tarifa"));
    // The option list is fixed here from ofreceInc_. clavesTarifa() rebuilds the same list from
    // the same flag.
    tarifaCampo_->setOptions(comoOpciones(tarifa_impuesto::opcionesTarifa(ofreceInc_)));
    tarifaCampo_->setValue(tarifa_);
    connect(tarifaCampo_, &AppDropdownField::changed, this, [this](const QVariant &v) { setTarifa(v.toString()); });
    col->addWidget(tarifaCampo_);

    tarifaCompraCampo_ = new AppDropdownField(QStringLiteral("IVA DE COMPRA"), QStringLiteral("Selecciona..."), this);
    tarifaCompraCampo_->setObjectName(QStringLiteral("tarifaCompra"));
    tarifaCompraCampo_->setOptions(comoOpciones(tarifa_impuesto::opcionesTarifaCompra()));
    tarifaCompraCampo_->setValue(tarifaCompra_);
    // The chosen value is written back into the field, so the member and the control stay
    // identical.
    connect(tarifaCompraCampo_, &AppDropdownField::changed, this, [this](const QVariant &v) {
        tarifaCompra_ = v.toString();
        tarifaCompraCampo_->setValue(tarifaCompra_);
    });
    notaCompra_ = AppType::etiqueta(QStringLiteral("El IVA que te cobra el proveedor. Como lo vendes con impuesto al consumo, "
                                                   "ese IVA se suma al costo del producto."),
                                    AppTextStyle::caption, &OrvaneColors::text2, this);
    notaCompra_->setWordWrap(true);
    // The purchase IVA field and its note share one wrapper. setTarifa can then hide both at once
    // through the field's parentWidget().
    auto *bloqueCompra = new QWidget(this);
    auto *colCompra = new QVBoxLayout(bloqueCompra);
    colCompra->setContentsMargins(0, 0, 0, 0);
    colCompra->setSpacing(6);
    colCompra->addWidget(tarifaCompraCampo_);
    colCompra->addWidget(notaCompra_);
    col->addWidget(bloqueCompra);

    col->addWidget(new Divisor(this));
    menudeoSwitch_ = new AppSwitch(QStringLiteral("Venta por menudeo"), this);
    menudeoSwitch_->setObjectName(QStringLiteral("menudeo"));
    menudeoSwitch_->setValue(menudeo_);
    connect(menudeoSwitch_, &AppSwitch::changed, this, &ProductoModal::setMenudeo);
    col->addWidget(menudeoSwitch_);

    bloqueDivisiones_ = new QWidget(this);
    auto *colDiv = new QVBoxLayout(bloqueDivisiones_);
    colDiv->setContentsMargins(0, 0, 0, 0);
    colDiv->setSpacing(6);
    etiquetaDivisiones_ = AppType::etiqueta(QString(), AppTextStyle::label, nullptr, bloqueDivisiones_);
    etiquetaDivisiones_->setObjectName(QStringLiteral("etiquetaDivisiones"));
    divisiones_ = new AppTextField(QString(), QStringLiteral("Cantidad de partes"), bloqueDivisiones_);
    divisiones_->setObjectName(QStringLiteral("divisiones"));
    divisiones_->setKeyboardType(Qt::ImhDigitsOnly);
    // The divisions field takes whole numbers of at most 6 digits.
    divisiones_->setInputFormatters({cantidad::EnteroInputFormatter{6}});
    const QJsonValue upe = producto_ ? producto_->value(QStringLiteral("unidades_por_empaque")) : QJsonValue();
    // A product without unidades_por_empaque, or with a null value, starts at "1". So does every
    // new product.
    divisiones_->setText(upe.isUndefined() || upe.isNull() ? QStringLiteral("1") : comoTexto(upe));
    colDiv->addWidget(etiquetaDivisiones_);
    colDiv->addWidget(divisiones_);
    col->addWidget(bloqueDivisiones_);

    col->addWidget(new CajaInfo(QStringLiteral("El stock no se gestiona aquí. Para ver existencias, vaya al módulo de Inventario."),
                                this));

    // These calls run only after every widget exists, because they touch etiquetaDivisiones_ and
    // the purchase block. They set the initial label and the initial visibility of the purchase
    // block.
    setUnidad(unidad_);
    setTarifa(tarifa_);
    bloqueDivisiones_->setVisible(menudeo_);
}

QString ProductoModal::titulo() const
{
    return esEdicion() ? QStringLiteral("Editar producto") : QStringLiteral("Nuevo producto");
}

QString ProductoModal::subtitulo() const
{
    // In edit mode the subtitle is the product name as stored in the JSON, not the text currently
    // typed.
    return esEdicion() ? comoTexto(producto_->value(QStringLiteral("nombre"))) : QStringLiteral("Registrar un nuevo producto al catálogo");
}

QStringList ProductoModal::clavesTarifa() const
{
    // Returns the keys in dropdown order, taken from the same ofreceInc_ the constructor used.
    QStringList out;
    for (const auto &o : tarifa_impuesto::opcionesTarifa(ofreceInc_))
        out.append(o.first);
    return out;
}

void ProductoModal::setUnidad(const QString &u)
{
    unidad_ = u;
    presentacion_->setValue(u);
    // For example, the unit "Kilo" gives the label "DIVISIONES POR Kilo".
    etiquetaDivisiones_->setText(QStringLiteral("DIVISIONES POR ") + u);
}

void ProductoModal::setTarifa(const QString &clave)
{
    tarifa_ = clave;
    tarifaCampo_->setValue(clave);
    // The purchase IVA field and its note are shown only for the kInc8 tariff. With any other
    // tariff they are hidden, and cuerpo() sends null for the purchase rate.
    tarifaCompraCampo_->parentWidget()->setVisible(clave == tarifa_impuesto::kInc8);
}

void ProductoModal::setMenudeo(bool activo)
{
    menudeo_ = activo;
    menudeoSwitch_->setValue(activo);
    bloqueDivisiones_->setVisible(activo);
    // Turning fractional sales off resets the divisions to "1", so the body then sends 1 and never
    // a leftover value.
    if (!activo)
        divisiones_->setText(QStringLiteral("1"));
}

QJsonObject ProductoModal::cuerpo() const
{
    QJsonObject b;
    // id_negocio is null when the scope is gone or auth holds no business id.
    const std::optional<qint64> idNegocio = ambito_ ? ambito_->auth().idNegocio() : std::nullopt;
    b.insert(QStringLiteral("id_negocio"), idNegocio ? QJsonValue(*idNegocio) : QJsonValue(QJsonValue::Null));
    b.insert(QStringLiteral("referencia"), referencia_->text().trimmed());
    b.insert(QStringLiteral("codigo_barras"), barras_->text().trimmed());
    b.insert(QStringLiteral("nombre"), nombre_->text().trimmed());
    b.insert(QStringLiteral("unidad_medida"), unidad_);
    // The box shows the price exactly (with its cents when it has any), so its text is what goes.
    b.insert(QStringLiteral("precio_venta"), moneda::parseMoneda(precio_->text()).value_or(Dinero()).aJson());
    b.insert(QStringLiteral("permite_menudeo"), menudeo_);
    bool entero = false;
    // Empty or non-integer text sends 1. For example, "" gives 1 and "12" gives 12.
    const qint64 divisiones = divisiones_->text().trimmed().toLongLong(&entero);
    b.insert(QStringLiteral("unidades_por_empaque"), entero ? divisiones : 1);
    // The sale rate and tribute_id are both derived from the one tariff key, so the two always
    // match.
    b.insert(QStringLiteral("iva_rate"), tarifa_impuesto::tasaDeTarifa(tarifa_));
    b.insert(QStringLiteral("tribute_id"), tarifa_impuesto::tributeIdDeTarifa(tarifa_));
    b.insert(QStringLiteral("iva_compra_rate"), tarifa_ == tarifa_impuesto::kInc8
                                                    ? QJsonValue(tarifa_impuesto::tasaDeTarifa(tarifaCompra_))
                                                    : QJsonValue(QJsonValue::Null));
    // id_producto is copied only in edit mode. A new product's body has no such key.
    if (esEdicion())
        b.insert(QStringLiteral("id_producto"), producto_->value(QStringLiteral("id_producto")));
    return b;
}

QCoro::Task<> ProductoModal::guardar()
{
    // Name and price are the only required fields. Nothing is sent while either is blank.
    if (nombre_->text().trimmed().isEmpty() || precio_->text().trimmed().isEmpty()) {
        OrvaneToast::warning(this, QStringLiteral("Nombre y precio de venta son obligatorios"));
        co_return;
    }
    std::optional<qint64> id;
    if (esEdicion()) {
        // An edit whose id cannot be read stops here with an error, rather than falling through to
        // creating a new product.
        id = FichaProducto::fromJson(*producto_).idProducto();
        if (!id) {
            OrvaneToast::error(this, QStringLiteral("No se pudo guardar el producto"));
            co_return;
        }
    }
    // The body is built once before the request, so the body sent is exactly the body handed back
    // on close.
    const QJsonObject body = cuerpo();
    QPointer<ProductoModal> yo(this);
    // An existing id is updated. Otherwise the product is created, with a key that intento_ gives
    // for this body.
    const ResultadoServicio r = id ? co_await ProductoService::actualizar(*id, body)
                                   : co_await ProductoService::crear(body, intento_.clave(body));
    // The dialog may have been closed or destroyed while the request was pending. In either case
    // the result is dropped.
    if (!yo || !yo->isVisible())
        co_return;
    if (r.exito()) {
        // Closing with the body makes abrir() return it to the caller.
        AppModal::cerrar(yo, body);
        co_return;
    }
    // On a refusal the server's text is shown when there is one, and the dialog stays open with
    // its values.
    OrvaneToast::error(yo, r.texto().isEmpty() ? QStringLiteral("No se pudo guardar el producto") : r.texto());
}
