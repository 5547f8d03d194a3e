/*
 * Builds and runs the editor for a catalogue service, or for a dish in restaurant mode.
 * ServicioModal::abrir first reads in sequence the retention concepts, products, kitchen stations,
 * an edited service's recipe and its modifier groups, returning nothing if the caller or scope
 * goes away between reads. It then builds the form from those Datos and shows it in a modal that
 * waits for a result. guardar validates through aviso, sends cuerpo, then saves the recipe as a
 * second write and closes the modal with the body and an optional warning. abrir returns that
 * result, and show hands it to the caller's callback.
 */
#include "widgets/dialogos/servicio_modal.h"

#include "models/ficha_producto.h"
#include "models/ficha_servicio.h"
#include "models/lectura_json.h"
#include "models/servicio_editor.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/config_service.h"
#include "services/producto_service.h"
#include "services/salon_service.h"
#include "services/intento_escritura.h"
#include "services/servicio_service.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/modo_negocio.h"
#include "utils/moneda.h"
#include "utils/tarifa_impuesto.h"
#include "widgets/dialogos/servicio_modificadores.h"
#include "widgets/dialogos/servicio_receta.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_caja_tono.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The value of the "none" option in the category and station dropdowns. cuerpo sends only ids
// above zero, so choosing it sends null.
constexpr qint64 kNinguna = -1;   // "Sin categoría", "Sin estación"

// A section's title in capitals with a rule beside it.
class Encabezado : public QWidget {
public:
    Encabezado(const QString &titulo, QWidget *p) : QWidget(p)
    {
        auto *l = new QHBoxLayout(this);
        l->setContentsMargins(0, 8, 0, 0);
        l->setSpacing(10);
        l->addWidget(AppType::etiqueta(titulo.toUpper(), AppTextStyle::label, &OrvaneColors::text2, this));
        auto *regla = new Regla(this);
        l->addWidget(regla, 1, Qt::AlignVCenter);
    }

private:
    // A one-pixel line that fills the space left beside the title, painted in the subtle border
    // colour of the current theme.
    class Regla : public QWidget {
    public:
        explicit Regla(QWidget *p) : QWidget(p) { setFixedHeight(1); }

    protected:
        void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), OrvaneColors::c().borderSubtle); }
    };
};

// A word-wrapped caption inside an info-toned box, used for the explanatory notes between
// sections.
QWidget *notaInfo(const QString &texto, QWidget *padre)
{
    auto *caja = new AppCajaTono(&OrvaneColors::info, padre);
    auto *l = AppType::etiqueta(texto, AppTextStyle::caption, &OrvaneColors::info, caja);
    l->setWordWrap(true);
    caja->contenido()->addWidget(l, 1);
    return caja;
}

// The text a money field opens with (empty for nothing).
QString textoMonto(std::optional<Dinero> v) { return v ? moneda::textoCampo(*v) : QString(); }

// A typed amount, or null when the field is empty.
QJsonValue montoONulo(const QString &texto)
{
    // Blank text becomes null. Text that does not parse as money also becomes null rather than
    // zero.
    if (texto.trimmed().isEmpty())
        return QJsonValue::Null;
    const std::optional<Dinero> d = moneda::parseMoneda(texto);
    return d ? d->aJson() : QJsonValue(QJsonValue::Null);
}

// A money field: digits keyboard plus the money formatter on input.
AppTextField *campoMonto(const QString &nombre, const QString &etiqueta, const QString &hint, QWidget *padre)
{
    auto *f = new AppTextField(etiqueta, hint, padre);
    f->setObjectName(nombre);
    f->setKeyboardType(Qt::ImhDigitsOnly);
    f->setInputFormatters({moneda::MonedaInputFormatter{}});
    return f;
}

// Two widgets side by side with equal stretch, top aligned.
QHBoxLayout *fila(QWidget *a, QWidget *b)
{
    auto *l = new QHBoxLayout;
    l->setSpacing(12);
    l->addWidget(a, 1, Qt::AlignTop);
    l->addWidget(b, 1, Qt::AlignTop);
    return l;
}

// An already finished task for async callbacks whose weak pointer has gone.
QCoro::Task<> nada() { co_return; }

// What the dialog closes with after a save: the body sent and, when the recipe did not go, why.
const QString kCuerpo = QStringLiteral("cuerpo");
const QString kAviso = QStringLiteral("aviso");

// Waits for the editor's result and calls alGuardar only when a body came back and the caller
// still exists. A cancelled dialog calls nothing.
QCoro::Task<> abrirYAvisar(QPointer<QWidget> contexto, QPointer<AmbitoRaiz> ambito, std::optional<QJsonObject> servicio,
                           QList<QJsonObject> categorias, ServicioModal::AlGuardar alGuardar)
{
    if (!contexto || !ambito)
        co_return;
    const std::optional<QJsonObject> cuerpo = co_await ServicioModal::abrir(contexto, *ambito, std::move(servicio), std::move(categorias));
    if (cuerpo && contexto && alGuardar)
        alGuardar(*cuerpo);
}
}

void ServicioModal::show(QWidget *contexto, AmbitoRaiz &ambito, std::optional<QJsonObject> servicio, QList<QJsonObject> categorias,
                         AlGuardar alGuardar)
{
    abrirYAvisar(contexto, &ambito, std::move(servicio), std::move(categorias), std::move(alGuardar));
}

// Returns the saved body, or nothing when there is no business, the caller or scope went away
// during the reads, or the dialog closed without a save.
QCoro::Task<std::optional<QJsonObject>> ServicioModal::abrir(QWidget *contexto, AmbitoRaiz &ambito, std::optional<QJsonObject> servicio,
                                                             QList<QJsonObject> categorias)
{
    QPointer<QWidget> ctx(contexto);
    QPointer<AmbitoRaiz> amb(&ambito);
    // Without a business id nothing is read and no dialog opens.
    const std::optional<qint64> negocio = ambito.auth().idNegocio();
    if (!negocio)
        co_return std::nullopt;
    // Everything the dialog offers is read first, one after another; the caller may go meanwhile.
    Datos d;
    // A failed retention read leaves the concept list empty, and the dialog still opens.
    const std::optional<ConfigTributaria> cfg = co_await ConfigService::fetchRetenciones();
    if (!ctx || !amb)
        co_return std::nullopt;
    if (cfg)
        for (const ConceptoRetencion &c : cfg->conceptos)
            d.conceptos.append({c.codigo, c.nombre});
    // The product list is the pool the recipe and modifier editors choose from.
    for (const FichaProducto &p : co_await ProductoService::fetchProductos(*negocio))
        d.productos.append(p.toJson());
    if (!ctx || !amb)
        co_return std::nullopt;
    // Stations are read only in restaurant mode. The form shows the kitchen section only in that
    // mode.
    const bool restaurante = amb->auth().modoNegocio() == modo_negocio::kRestaurante;
    if (restaurante) {
        // The active kitchen stations a dish may go to (restaurant mode).
        d.estaciones = lectura::objetos((co_await SalonService::fetchEstaciones(*negocio)).value_or(QJsonArray{}));
        if (!ctx || !amb)
            co_return std::nullopt;
    }
    // A new service starts with an empty recipe and no groups, so its recipe editor opens
    // unlocked.
    d.insumos = QJsonArray();
    d.grupos = QJsonArray();
    if (servicio) {
        const std::optional<qint64> id = FichaServicio::fromJson(*servicio).idServicio();
        // For an edit, a missing id or a failed read leaves insumos empty, and pintarReceta then
        // locks the recipe editor instead of showing it blank.
        const std::optional<QJsonObject> receta = id ? co_await ServicioService::fetchInsumos(*id) : std::nullopt;
        if (!ctx || !amb)
            co_return std::nullopt;
        // A response without an "insumos" array still yields an empty array here, not an empty
        // value.
        d.insumos = receta ? std::optional(receta->value(QStringLiteral("insumos")).toArray()) : std::nullopt;
        // The modifier groups are shown (and read) only in restaurant mode.
        if (restaurante) {
            const std::optional<QJsonObject> grupos = id ? co_await ServicioService::fetchModificadores(*id, true) : std::nullopt;
            if (!ctx || !amb)
                co_return std::nullopt;
            d.grupos = grupos ? std::optional(grupos->value(QStringLiteral("grupos")).toArray()) : std::nullopt;
        }
    }

    // The Datos are moved into the editor, which keeps them for the recipe editor, the modifiers
    // and a recipe retry.
    auto *m = new ServicioModal(*amb, std::move(servicio), std::move(categorias), std::move(d));
    QPointer<ServicioModal> pm(m);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pm] {
                                          if (pm)
                                              AppModal::cerrar(pm);
                                      }});
    cancelar->setObjectName(QStringLiteral("cancelarServicio"));
    auto *guardar = AppButton::primary(m->esEdicion() ? QStringLiteral("Guardar cambios") : QStringLiteral("Registrar"),
                                       {.icono = QStringLiteral("check"), .onPressedAsync = [pm] { return pm ? pm->guardar() : nada(); }});
    guardar->setObjectName(QStringLiteral("guardarServicio"));
    // The modal cannot be dismissed by clicking outside. It closes only through Cancelar or a
    // successful guardar.
    const QVariant r = co_await AppModal::show(ctx, m->titulo(), m,
                                               {.actions = {cancelar, guardar}, .barrierDismissible = false, .subtitle = m->subtitulo(),
                                                .width = 640});
    // Only guardar closes with a JSON object. Cancelar closes without one, so any other result
    // counts as not saved.
    if (r.typeId() != QMetaType::QJsonObject)
        co_return std::nullopt;
    const QJsonObject resultado = r.value<QJsonObject>();
    // A recipe that failed to save is reported as a warning on the caller's widget, after the
    // dialog has closed.
    if (ctx && resultado.contains(kAviso))
        OrvaneToast::warning(ctx, resultado.value(kAviso).toString());
    co_return resultado.value(kCuerpo).toObject();
}

ServicioModal::ServicioModal(AmbitoRaiz &ambito, std::optional<QJsonObject> servicio, QList<QJsonObject> categorias, Datos datos, QWidget *parent)
    : QWidget(parent), ambito_(&ambito), servicio_(std::move(servicio)), datos_(std::move(datos))
{
    setObjectName(QStringLiteral("servicioModal"));
    restaurante_ = ambito.auth().modoNegocio() == modo_negocio::kRestaurante;
    // A new service is read from an empty object, so every field takes that object's empty
    // defaults.
    const FichaServicio s = FichaServicio::fromJson(servicio_.value_or(QJsonObject()));

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    const auto campo = [this](const QString &nombre, const QString &etiqueta, const QString &hint) {
        auto *f = new AppTextField(etiqueta, hint, this);
        f->setObjectName(nombre);
        return f;
    };
    const auto desplegable = [this](const QString &nombre, const QString &etiqueta) {
        auto *d = new AppDropdownField(etiqueta, QStringLiteral("Selecciona..."), this);
        d->setObjectName(nombre);
        // Feeds each choice reported by changed back into the field's own value, so the pick is
        // what value() later returns. The switches below do the same.
        connect(d, &AppDropdownField::changed, d, &AppDropdownField::setValue);
        return d;
    };
    const auto interruptor = [this](const QString &nombre, const QString &etiqueta, bool valor) {
        auto *w = new AppSwitch(etiqueta, this);
        w->setObjectName(nombre);
        w->setValue(valor);
        connect(w, &AppSwitch::changed, w, &AppSwitch::setValue);
        return w;
    };

    // Identification.
    col->addWidget(new Encabezado(QStringLiteral("Identificación"), this));
    // The commercial code is shown only when editing, read only, with "-" when the service has
    // none.
    if (esEdicion()) {
        auto *codigo = campo(QStringLiteral("codigo"), QStringLiteral("CÓDIGO"), QString());
        codigo->setText(s.codigoComercial().value_or(QStringLiteral("-")));
        codigo->setEstiloEditor(AppType::fuente(AppTextStyle::figure), &OrvaneColors::text2);
        codigo->setEnabled(false);
        col->addWidget(codigo);
    }
    nombre_ = campo(QStringLiteral("nombre"), QStringLiteral("NOMBRE DEL SERVICIO"), QStringLiteral("Nombre descriptivo del servicio"));
    nombre_->setText(s.nombre());
    col->addWidget(nombre_);
    descripcion_ = campo(QStringLiteral("descripcion"), QStringLiteral("DESCRIPCIÓN"), QStringLiteral("Detalle visible en la cotización/factura (opcional)"));
    descripcion_->setMaxLines(3);
    descripcion_->setText(s.descripcion());
    col->addWidget(descripcion_);
    categoria_ = desplegable(QStringLiteral("categoria"), QStringLiteral("CATEGORÍA"));
    // The "Sin categoría" option always comes first. Categories without an id are skipped.
    OpcionesDropdown cats{{kNinguna, QStringLiteral("Sin categoría")}};
    for (const QJsonObject &c : categorias) {
        const CategoriaServicio cat = CategoriaServicio::fromJson(c);
        if (cat.idCategoria())
            cats.append({*cat.idCategoria(), cat.nombre()});
    }
    const std::optional<qint64> idCategoria = s.idCategoria();
    // A category the service holds that is not among those passed in is added as "Categoría #id",
    // so the current value stays selectable and is sent back unchanged.
    if (idCategoria && std::none_of(cats.begin(), cats.end(), [&](const auto &o) { return o.first.toLongLong() == *idCategoria; }))
        cats.append({*idCategoria, QStringLiteral("Categoría #%1").arg(*idCategoria)});
    categoria_->setOptions(cats);
    // A service with no category selects kNinguna.
    categoria_->setValue(idCategoria.value_or(kNinguna));
    QPointer<ServicioModal> yo(this);
    // The square button opens the nested new-category dialog. The new category is then added to
    // this dropdown and selected.
    auto *nuevaCategoria = AppButton::secondary(QString(), {.icono = QStringLiteral("plus"), .onPressedAsync = [yo] {
                                                                return yo ? yo->crearCategoria() : nada();
                                                            }},
                                                this);
    nuevaCategoria->setObjectName(QStringLiteral("nuevaCategoria"));
    nuevaCategoria->setToolTip(QStringLiteral("Nueva categoría"));
    nuevaCategoria->setAccessibleName(QStringLiteral("Nueva categoría"));
    // A square as high as the field beside it.
    nuevaCategoria->setFixedSize(AppTheme::altoCaja(), AppTheme::altoCaja());
    auto *filaCategoria = new QHBoxLayout;
    filaCategoria->setSpacing(8);
    filaCategoria->addWidget(categoria_, 1, Qt::AlignBottom);
    filaCategoria->addWidget(nuevaCategoria, 0, Qt::AlignBottom);
    col->addLayout(filaCategoria);

    // Charging.
    col->addWidget(new Encabezado(QStringLiteral("Cobro"), this));
    modalidad_ = desplegable(QStringLiteral("modalidad"), QStringLiteral("MODALIDAD DE COBRO"));
    OpcionesDropdown modos;
    for (const QString &m : FichaServicio::modalidades())
        modos.append({m, *FichaServicio::etiquetaModalidad(m)});
    modalidad_->setOptions(modos);
    const QString modo = s.json.value(QStringLiteral("modalidad_cobro")).toString();
    // A charge mode not in the known list, or none at all, falls back to "fijo".
    modalidad_->setValue(FichaServicio::modalidades().contains(modo) ? modo : QStringLiteral("fijo"));
    col->addWidget(modalidad_);
    precio_ = campoMonto(QStringLiteral("precio"), QStringLiteral("PRECIO DE VENTA (CON IVA)"), QStringLiteral("0"), this);
    // The price starts empty for a new service, so aviso forces the user to type one.
    if (esEdicion())
        precio_->setText(moneda::textoCampo(s.precioVenta()));
    unidad_ = campo(QStringLiteral("unidadCobro"), QStringLiteral("UNIDAD DE COBRO"),
                    restaurante_ ? QStringLiteral("Ej: porción, plato, jarra") : QStringLiteral("Ej: hora, sesión, m²"));
    unidad_->setText(s.unidadCobro());
    col->addLayout(fila(precio_, unidad_));
    precioMinimo_ = campoMonto(QStringLiteral("precioMinimo"), QStringLiteral("PRECIO MÍNIMO (OPCIONAL)"),
                               QStringLiteral("Piso de descuento permitido al vender"), this);
    precioMinimo_->setText(textoMonto(s.precioMinimo()));
    col->addWidget(precioMinimo_);

    // Cost.
    col->addWidget(new Encabezado(QStringLiteral("Costo"), this));
    const QString cosa = restaurante_ ? QStringLiteral("plato") : QStringLiteral("servicio");
    col->addWidget(notaInfo(QStringLiteral("Este costo, sumado al de los insumos de la receta (más abajo), es lo que determina el margen real de este "
                                           "%1. Un %1 sin costo mano de obra, sin costo indirecto y sin receta tiene margen del 100% — "
                                           "casi nunca es el número real.")
                                .arg(cosa),
                            this));
    manoObra_ = campoMonto(QStringLiteral("manoObra"), QStringLiteral("COSTO MANO DE OBRA"), QStringLiteral("0"), this);
    manoObra_->setText(textoMonto(s.costoManoObra()));
    indirecto_ = campoMonto(QStringLiteral("indirecto"), QStringLiteral("COSTO INDIRECTO"), QStringLiteral("0"), this);
    indirecto_->setText(textoMonto(s.costoIndirecto()));
    col->addLayout(fila(manoObra_, indirecto_));

    // Recipe.
    col->addWidget(new Encabezado(QStringLiteral("Insumos (receta)"), this));
    seccionReceta_ = new QVBoxLayout;
    col->addLayout(seccionReceta_);
    pintarReceta(datos_.insumos);
    // The recipe editor is given the labour and indirect cost texts on each edit, and once right
    // away, so its margin uses the current costs. After a lock the recipe editor is null and the
    // calls are skipped.
    const auto alCambiarCosto = [this] {
        if (receta_)
            receta_->setCostos(manoObra_->text(), indirecto_->text());
    };
    connect(manoObra_, &AppTextField::changed, this, alCambiarCosto);
    connect(indirecto_, &AppTextField::changed, this, alCambiarCosto);
    alCambiarCosto();

    // Modifiers (restaurant mode).
    if (restaurante_) {
        col->addWidget(new Encabezado(QStringLiteral("Modificadores"), this));
        // In an edit the modifier editor gets the service id; a new service gets none.
        modificadores_ = new ModificadoresEditor(esEdicion() ? s.idServicio() : std::nullopt, datos_.grupos, datos_.productos, this);
        col->addWidget(modificadores_);
    }

    // Execution.
    col->addWidget(new Encabezado(QStringLiteral("Ejecución"), this));
    col->addWidget(notaInfo(QStringLiteral("«Requiere orden» bloquea vender este servicio directo en el POS · «Requiere agenda» exige fecha programada "
                                           "al crear la orden · «Ejecutable en sitio» habilita la dirección del servicio en la orden."),
                            this));
    duracion_ = campo(QStringLiteral("duracion"), QStringLiteral("DURACIÓN ESTIMADA (MINUTOS)"), QStringLiteral("Opcional"));
    duracion_->setKeyboardType(Qt::ImhDigitsOnly);
    duracion_->setInputFormatters({cantidad::EnteroInputFormatter{6}});
    // The duration is filled only when the service has one. The formatter admits whole numbers of
    // up to six digits.
    if (const auto d = s.duracionEstimadaMin())
        duracion_->setText(QString::number(*d));
    col->addWidget(duracion_);
    agenda_ = interruptor(QStringLiteral("requiereAgenda"), QStringLiteral("Requiere agenda"), s.requiereAgenda());
    orden_ = interruptor(QStringLiteral("requiereOrden"), QStringLiteral("Requiere orden de servicio"), s.requiereOrden());
    enSitio_ = interruptor(QStringLiteral("ejecutableEnSitio"), QStringLiteral("Ejecutable en el sitio del cliente"), s.ejecutableEnSitio());
    col->addWidget(agenda_);
    col->addWidget(orden_);
    col->addWidget(enSitio_);

    // Kitchen (restaurant mode).
    if (restaurante_) {
        col->addWidget(new Encabezado(QStringLiteral("Cocina"), this));
        estacion_ = desplegable(QStringLiteral("estacion"), QStringLiteral("ESTACIÓN"));
        OpcionesDropdown est{{kNinguna, QStringLiteral("Sin estación")}};
        // Stations without a readable id_estacion are left out of the options.
        for (const QJsonObject &e : std::as_const(datos_.estaciones))
            if (const auto id = lectura::entero(e.value(QStringLiteral("id_estacion"))))
                est.append({*id, lectura::texto(e.value(QStringLiteral("nombre")))});
        const std::optional<qint64> idEstacion = s.idEstacion();
        // As with categories, a station the dish holds that was not read is added as "Estación
        // #id", so the current value stays selectable.
        if (idEstacion && std::none_of(est.begin(), est.end(), [&](const auto &o) { return o.first.toLongLong() == *idEstacion; }))
            est.append({*idEstacion, QStringLiteral("Estación #%1").arg(*idEstacion)});
        estacion_->setOptions(est);
        estacion_->setValue(idEstacion.value_or(kNinguna));
        col->addWidget(estacion_);
        auto *n = AppType::etiqueta(QStringLiteral("A qué puesto de la cocina va este plato (\"Parrilla\", \"Fría\"...). Sin estación, cae al balde "
                                                   "\"Sin estación\" de la pantalla de cocina — se sigue viendo, solo que sin filtrar."),
                                    AppTextStyle::caption, &OrvaneColors::text2, this);
        n->setWordWrap(true);
        col->addWidget(n);
    }

    // Taxes.
    col->addWidget(new Encabezado(QStringLiteral("Tributario y DIAN"), this));
    tarifa_ = desplegable(QStringLiteral("tarifa"), QStringLiteral("TARIFA IVA"));
    // A restaurant's new dish is charged the consumption tax (INC 8 %), as most restaurants are.
    const QString clave = restaurante_ && !esEdicion() ? tarifa_impuesto::kInc8 : tarifa_impuesto::tarifaDe(servicio_);
    OpcionesDropdown tarifas;
    // The INC option is offered in restaurant mode, and also outside it when the service already
    // holds INC so its value can be shown.
    for (const auto &[k, etiqueta] : tarifa_impuesto::opcionesTarifa(restaurante_ || clave == tarifa_impuesto::kInc8))
        tarifas.append({k, etiqueta});
    tarifa_->setOptions(tarifas);
    tarifa_->setValue(clave);
    // The rate and the price are named by the tribute chosen: "TARIFA INC" and "(CON INC)" for the
    // consumption tax, IVA otherwise.
    const auto nombrarTributo = [this] {
        const QString tributo = tarifa_->value().toString() == tarifa_impuesto::kInc8 ? QStringLiteral("INC") : QStringLiteral("IVA");
        tarifa_->setLabel(QStringLiteral("TARIFA ") + tributo);
        precio_->setLabel(QStringLiteral("PRECIO DE VENTA (CON %1)").arg(tributo));
    };
    // The labels follow the chosen rate: choosing INC 8 turns them into "TARIFA INC" and "PRECIO
    // DE VENTA (CON INC)".
    connect(tarifa_, &AppDropdownField::changed, this, nombrarTributo);
    nombrarTributo();
    col->addWidget(tarifa_);
    concepto_ = desplegable(QStringLiteral("concepto"), QStringLiteral("CONCEPTO DE RETENCIÓN POR DEFECTO"));
    // The empty code stands for no default retention; cuerpo sends it as null.
    OpcionesDropdown conceptos{{QString(), QStringLiteral("Sin retención por defecto")}};
    for (const auto &[codigo, nombre] : std::as_const(datos_.conceptos))
        conceptos.append({codigo, nombre});
    const QString propio = s.conceptoRetencionDefault().value_or(QString());
    // A retention code the service holds that is not in the fetched list is added with the code as
    // its own label.
    if (!propio.isEmpty() && std::none_of(conceptos.begin(), conceptos.end(), [&](const auto &o) { return o.first.toString() == propio; }))
        conceptos.append({propio, propio});
    concepto_->setOptions(conceptos);
    concepto_->setValue(propio);
    col->addWidget(concepto_);
    auto *dian = AppType::etiqueta(QStringLiteral("La unidad de medida, el código estándar y el tipo de tributo para la factura electrónica DIAN se "
                                                  "resuelven con los valores por defecto del negocio — igual que ya ocurre hoy con los productos."),
                                   AppTextStyle::caption, &OrvaneColors::text2, this);
    dian->setWordWrap(true);
    col->addWidget(dian);
}

QString ServicioModal::titulo() const
{
    const QString cosa = restaurante_ ? QStringLiteral("plato") : QStringLiteral("servicio");
    return (esEdicion() ? QStringLiteral("Editar ") : QStringLiteral("Nuevo ")) + cosa;
}

// A new entry gets a fixed line per mode. An edit shows the commercial code, or the name when
// there is none.
QString ServicioModal::subtitulo() const
{
    if (!esEdicion())
        return restaurante_ ? QStringLiteral("Registrar un nuevo plato en la carta") : QStringLiteral("Registrar un nuevo servicio al catálogo");
    const FichaServicio s = FichaServicio::fromJson(*servicio_);
    return s.codigoComercial().value_or(s.nombre());
}

QList<QPair<QVariant, QString>> ServicioModal::opcionesCategoria() const { return categoria_->options(); }
// Outside restaurant mode there is no station field, so this returns an empty list.
QList<QPair<QVariant, QString>> ServicioModal::opcionesEstacion() const { return estacion_ ? estacion_->options() : OpcionesDropdown(); }
QList<QPair<QVariant, QString>> ServicioModal::opcionesTarifa() const { return tarifa_->options(); }
QList<QPair<QVariant, QString>> ServicioModal::opcionesConcepto() const { return concepto_->options(); }

// Rebuilds the recipe section. An empty insumos means the recipe could not be read and shows a
// locked banner with a retry button. An array, even an empty one, shows the recipe editor.
void ServicioModal::pintarReceta(std::optional<QJsonArray> insumos)
{
    // Removes the banner or the previous editor. Widgets are deleted later, so a retry pressed
    // inside the banner can finish its own call.
    while (QLayoutItem *it = seccionReceta_->takeAt(0)) {
        if (QWidget *w = it->widget())
            w->deleteLater();
        delete it;
    }
    receta_ = nullptr;
    // While locked, receta_ stays null, so aviso skips the quantity check and guardar sends no
    // recipe. The stored recipe is then left untouched.
    recetaBloqueada_ = !insumos;
    if (recetaBloqueada_) {
        auto *banner = new AppCajaTono(&OrvaneColors::danger, this);
        banner->setObjectName(QStringLiteral("recetaBloqueada"));
        auto *t = AppType::etiqueta(QStringLiteral("No se pudo cargar la receta de insumos de este servicio. Para no arriesgarnos a guardarla vacía por "
                                                   "error, el editor queda bloqueado hasta que se recupere."),
                                    AppTextStyle::caption, &OrvaneColors::danger, banner);
        t->setWordWrap(true);
        banner->contenido()->addWidget(t, 1);
        QPointer<ServicioModal> yo(this);
        auto *reintentar = AppButton::secondary(QStringLiteral("Reintentar"),
                                                {.onPressedAsync = [yo] { return yo ? yo->reintentarReceta() : nada(); }, .small = true}, banner);
        reintentar->setObjectName(QStringLiteral("reintentarReceta"));
        banner->contenido()->addWidget(reintentar);
        seccionReceta_->addWidget(banner);
        return;
    }
    // An edit shows an empty-recipe message. A new service shows a note that the recipe is saved
    // on registration.
    receta_ = new RecetaEditor(datos_.productos, InsumoBorrador::deLineas(*insumos),
                               esEdicion() ? RecetaEditor::Opciones{.textoVacio = QStringLiteral("Este servicio todavía no tiene insumos en su receta.")}
                                           : RecetaEditor::Opciones{.nota = QStringLiteral("Arma la receta ahora si quieres — se guarda al registrar el "
                                                                                           "servicio.")},
                               this);
    // The null checks cover the first paint from the constructor. The cost fields exist by then,
    // so they hold only if that order changes.
    receta_->setCostos(manoObra_ ? manoObra_->text() : QString(), indirecto_ ? indirecto_->text() : QString());
    seccionReceta_->addWidget(receta_);
}

// Only an edited service with an id can retry. On success the section is repainted with the recipe
// read.
QCoro::Task<> ServicioModal::reintentarReceta()
{
    const std::optional<qint64> id = servicio_ ? FichaServicio::fromJson(*servicio_).idServicio() : std::nullopt;
    if (!id)
        co_return;
    QPointer<ServicioModal> yo(this);
    const std::optional<QJsonObject> r = co_await ServicioService::fetchInsumos(*id);
    if (!yo)
        co_return;
    if (!r) {
        OrvaneToast::error(yo, QStringLiteral("Sigue sin poder cargar la receta de insumos"));
        co_return;
    }
    yo->pintarReceta(r->value(QStringLiteral("insumos")).toArray());
}

// Builds the body sent to the service from the current field values. A missing business id goes as
// null.
QJsonObject ServicioModal::cuerpo() const
{
    QJsonObject b;
    const std::optional<qint64> negocio = ambito_ ? ambito_->auth().idNegocio() : std::nullopt;
    b.insert(QStringLiteral("id_negocio"), negocio ? QJsonValue(*negocio) : QJsonValue(QJsonValue::Null));
    b.insert(QStringLiteral("nombre"), nombre_->text().trimmed());
    b.insert(QStringLiteral("descripcion"), descripcion_->text().trimmed());
    const qint64 cat = categoria_->value().toLongLong();
    // kNinguna (-1) and any non-positive id become null. For example, choosing category 7 sends 7,
    // while "Sin categoría" sends null.
    b.insert(QStringLiteral("id_categoria"), cat > 0 ? QJsonValue(cat) : QJsonValue(QJsonValue::Null));
    b.insert(QStringLiteral("modalidad_cobro"), modalidad_->value().toString());
    // An unparseable price falls back to a default Dinero. aviso has already rejected an empty
    // one.
    b.insert(QStringLiteral("precio_venta"), moneda::parseMoneda(precio_->text()).value_or(Dinero()).aJson());
    b.insert(QStringLiteral("unidad_cobro"), unidad_->text().trimmed());
    const QString tarifa = tarifa_->value().toString();
    b.insert(QStringLiteral("iva_rate"), tarifa_impuesto::tasaDeTarifa(tarifa));
    b.insert(QStringLiteral("tribute_id"), tarifa_impuesto::tributeIdDeTarifa(tarifa));
    b.insert(QStringLiteral("precio_minimo"), montoONulo(precioMinimo_->text()));
    b.insert(QStringLiteral("costo_mano_obra"), montoONulo(manoObra_->text()));
    b.insert(QStringLiteral("costo_indirecto"), montoONulo(indirecto_->text()));
    bool entero = false;
    // A blank duration fails the conversion and goes as null; "45" goes as 45.
    const qint64 minutos = duracion_->text().trimmed().toLongLong(&entero);
    b.insert(QStringLiteral("duracion_estimada_min"), entero ? QJsonValue(minutos) : QJsonValue(QJsonValue::Null));
    b.insert(QStringLiteral("requiere_agenda"), agenda_->value());
    b.insert(QStringLiteral("requiere_orden"), orden_->value());
    b.insert(QStringLiteral("ejecutable_en_sitio"), enSitio_->value());
    const QString concepto = concepto_->value().toString();
    b.insert(QStringLiteral("concepto_retencion_default"), concepto.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(concepto));
    // The station is sent only in restaurant mode, so a service edited outside it does not send
    // id_estacion.
    if (restaurante_ && estacion_) {
        const qint64 est = estacion_->value().toLongLong();
        b.insert(QStringLiteral("id_estacion"), est > 0 ? QJsonValue(est) : QJsonValue(QJsonValue::Null));
    }
    if (esEdicion())
        b.insert(QStringLiteral("id_servicio"), servicio_->value(QStringLiteral("id_servicio")));
    return b;
}

// Returns the first failing check in order: name, empty price, negative price, a minimum above the
// price, then the recipe quantities. For example, a price of 10000 with a minimum of 12000 stops
// at the fourth check.
std::optional<QString> ServicioModal::aviso() const
{
    if (nombre_->text().trimmed().isEmpty())
        return QStringLiteral("El nombre del servicio es obligatorio");
    if (precio_->text().trimmed().isEmpty())
        return QStringLiteral("El precio de venta es obligatorio");
    const Dinero precio = moneda::parseMoneda(precio_->text()).value_or(Dinero());
    if (precio.esNegativo())
        return QStringLiteral("El precio de venta no puede ser negativo");
    // An unparseable or empty minimum skips this check.
    if (const std::optional<Dinero> minimo = moneda::parseMoneda(precioMinimo_->text()); minimo && *minimo > precio)
        return QStringLiteral("El precio mínimo no puede ser mayor que el precio de venta");
    // With a recipe editor shown, its quantity check decides the result.
    if (receta_)
        return servicio_editor::avisoCantidades(receta_->lineas());
    return std::nullopt;
}

// Nothing is sent while aviso reports a problem; the warning is shown on the form.
QCoro::Task<> ServicioModal::guardar()
{
    if (const std::optional<QString> a = aviso()) {
        OrvaneToast::warning(this, *a);
        co_return;
    }
    const QJsonObject body = cuerpo();
    // An edit whose service object yields no id stops here with an error rather than creating a
    // new service.
    const std::optional<qint64> id = servicio_ ? FichaServicio::fromJson(*servicio_).idServicio() : std::nullopt;
    if (esEdicion() && !id) {
        OrvaneToast::error(this, QStringLiteral("No se pudo guardar el servicio"));
        co_return;
    }
    // The recipe as it stands when the save starts (the lines may not change while it runs).
    const std::optional<QJsonArray> receta = receta_ ? std::optional(servicio_editor::payloads(receta_->lineas())) : std::nullopt;
    QPointer<ServicioModal> yo(this);
    // A create sends the write-intent key for this body, and an update sends an empty key.
    const ResultadoServicio r = co_await ServicioService::saveServicio(body, id, id ? QString() : intento_.clave(body));
    if (!yo)
        co_return;
    if (!r.exito()) {
        OrvaneToast::error(yo, r.texto().isEmpty() ? QStringLiteral("No se pudo guardar el servicio") : r.texto());
        co_return;
    }
    // Concludes the write intent once the service is saved.
    yo->intento_.concluir();
    // The service is saved: its recipe follows when it was shown (a new service's id comes back).
    const std::optional<qint64> idGuardado =
        id ? id : lectura::entero(r.data().value(QStringLiteral("servicio")).toObject().value(QStringLiteral("id_servicio")));
    QJsonObject resultado{{kCuerpo, body}};
    // The recipe is written only when an id is known and the recipe editor was shown. A recipe
    // that was locked is never sent.
    if (idGuardado && receta) {
        const ResultadoServicio rr = co_await ServicioService::saveInsumos(*idGuardado, *receta);
        // A failed recipe save does not keep the dialog open. The body still goes back, with a
        // warning that abrir shows as a toast.
        if (!rr.exito())
            resultado.insert(kAviso, QStringLiteral("El servicio se guardó, pero la receta de insumos no: ")
                                         + (rr.texto().isEmpty() ? QStringLiteral("error desconocido") : rr.texto()));
    }
    // The dialog may have closed during the recipe write; it is closed with the result only if it
    // still exists.
    if (yo)
        AppModal::cerrar(yo, resultado);
}

// Opens a small nested modal to name a category. crearCategoriaCon does the write, and the dialog
// is then closed from there.
QCoro::Task<> ServicioModal::crearCategoria()
{
    QWidget *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("dialogoCategoria"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    auto *nombre = new AppTextField(QStringLiteral("NOMBRE"), QStringLiteral("Ej. Peluquería, Mantenimiento..."), cuerpo);
    nombre->setObjectName(QStringLiteral("nombreCategoria"));
    nombre->setAutofocus(true);
    col->addWidget(nombre);
    QPointer<QWidget> pc(cuerpo);
    QPointer<AppTextField> pn(nombre);
    QPointer<ServicioModal> yo(this);
    // The dialog, field and editor are passed as weak pointers, so a press after any of them is
    // gone does nothing.
    auto crear = [pc, pn, yo] { return crearCategoriaCon(pc, pn, yo); };
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pc] {
                                          if (pc)
                                              AppModal::cerrar(pc);
                                      }});
    auto *primario = AppButton::primary(QStringLiteral("Crear"), {.onPressedAsync = crear});
    primario->setObjectName(QStringLiteral("crearCategoria"));
    co_await AppModal::show(this, QStringLiteral("Nueva categoría de servicio"), cuerpo, {.actions = {cancelar, primario}, .width = 400});
}

// Trims the name, creates the category with a write-intent key, then adds it to the editor's
// dropdown and selects it.
QCoro::Task<> ServicioModal::crearCategoriaCon(QPointer<QWidget> dialogo, QPointer<AppTextField> nombre, QPointer<ServicioModal> editor)
{
    if (!dialogo || !nombre || !editor)
        co_return;
    const QString texto = nombre->text().trimmed();
    if (texto.isEmpty()) {
        OrvaneToast::warning(dialogo, QStringLiteral("El nombre de la categoría es obligatorio"));
        co_return;
    }
    const std::optional<qint64> negocio = editor->ambito_ ? editor->ambito_->auth().idNegocio() : std::nullopt;
    const QJsonObject cuerpo{{QStringLiteral("id_negocio"), negocio ? QJsonValue(*negocio) : QJsonValue(QJsonValue::Null)}, {QStringLiteral("nombre"), texto}};
    // The write-intent key is taken from the dialog widget and built from this body.
    const ResultadoServicio r = co_await ServicioService::saveCategoria(cuerpo, IntentoEscritura::de(dialogo).clave(cuerpo));
    // Both the editor and the dialog may close while the request runs; if either has, the result
    // is dropped.
    if (!editor || !dialogo)
        co_return;
    if (!r.exito()) {
        OrvaneToast::error(dialogo, r.texto().isEmpty() ? QStringLiteral("No se pudo crear la categoría") : r.texto());
        co_return;
    }
    // The new category is offered and chosen (a name that existed answers that category).
    if (const std::optional<qint64> id = ServicioService::idCategoriaCreada(r)) {
        // A returned id already in the options is only selected, so a repeated name does not add a
        // duplicate entry.
        OpcionesDropdown opciones = editor->categoria_->options();
        if (std::none_of(opciones.begin(), opciones.end(), [&](const auto &o) { return o.first.toLongLong() == *id; }))
            opciones.append({*id, texto});
        editor->categoria_->setOptions(opciones);
        editor->categoria_->setValue(*id);
    }
    // The dialog closes after any success, even when no id could be read from the response.
    AppModal::cerrar(dialogo);
}
