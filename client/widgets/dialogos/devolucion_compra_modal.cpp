#include "widgets/dialogos/devolucion_compra_modal.h"

#include "services/devolucion_compra_service.h"
#include "theme/app_theme.h"
#include "utils/moneda.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_carga.h"
#include "widgets/shared/app_caja_tono.h"
#include "widgets/shared/app_fila_dato.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_opcion_radio.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

namespace {
constexpr double kResto = 0.000001;
const QString kEfectivo = QStringLiteral("efectivo");
const QString kNoEfectivo = QStringLiteral("no_efectivo");

QString dinero(Dinero d) { return moneda::formatoMoneda(d.pesos()); }
Dinero costoDe(const QJsonObject &linea)
{
    return Dinero::desdeJson(linea.value(QStringLiteral("costo_unitario_paquete"))).value_or(Dinero());
}
QString nombreDe(const QJsonObject &linea)
{
    QString n = lectura::texto(linea.value(QStringLiteral("nombre_producto")));
    if (n.isEmpty())
        n = lectura::texto(linea.value(QStringLiteral("nombre")), QStringLiteral("Producto"));
    return n;
}
}

// ---- rules ----------------------------------------------------------------------------------------------

QList<DevolucionCompraModal::Disponible> DevolucionCompraModal::disponibles(const QJsonObject &compra, const QJsonObject &devuelto)
{
    // Each product once, at its first line: what was bought of it over all its lines and what that cost.
    struct Producto {
        QJsonObject linea;
        double comprado = 0, costo = 0;
    };
    QList<qint64> orden;
    QHash<qint64, Producto> productos;
    for (const QJsonObject &l : lectura::objetos(compra.value(QStringLiteral("detalles")).toArray())) {
        const qint64 id = lectura::entero(l.value(QStringLiteral("id_producto"))).value_or(0);
        const double cantidad = lectura::numero(l.value(QStringLiteral("cantidad_paquetes")));
        if (!productos.contains(id)) {
            orden.append(id);
            productos.insert(id, {l, 0, 0});
        }
        Producto &p = productos[id];
        p.comprado += cantidad;
        p.costo += cantidad * lectura::numero(l.value(QStringLiteral("costo_unitario_paquete")));
    }
    QList<Disponible> out;
    for (const qint64 id : orden) {
        Producto p = productos.value(id);
        const double queda = p.comprado - lectura::numero(devuelto.value(QString::number(id)));
        if (queda <= kResto)
            continue;
        if (p.comprado > kResto) {
            p.linea.insert(QStringLiteral("cantidad_paquetes"), p.comprado);
            p.linea.insert(QStringLiteral("costo_unitario_paquete"), p.costo / p.comprado);
        }
        out.append({id, p.linea, queda});
    }
    return out;
}

Dinero DevolucionCompraModal::totalADevolver(const QJsonObject &compra, double base)
{
    const double subtotal = lectura::numero(compra.value(QStringLiteral("total_compra")));
    if (subtotal <= 0.000000001)
        return Dinero();
    const Dinero total = Dinero::desdeJson(compra.value(QStringLiteral("total_final"))).value_or(Dinero());
    return total.porTasa(base / subtotal);
}

Dinero DevolucionCompraModal::estimado(const QJsonObject &compra, const QHash<qint64, double> &elegidas)
{
    struct Producto {
        double comprado = 0;
        Dinero subtotal, iva, costo;
    };
    QHash<qint64, Producto> productos;
    bool conMontos = true;
    for (const QJsonObject &l : lectura::objetos(compra.value(QStringLiteral("detalles")).toArray())) {
        const auto subtotal = Dinero::desdeJson(l.value(QStringLiteral("subtotal")));
        const auto iva = Dinero::desdeJson(l.value(QStringLiteral("iva")));
        conMontos = conMontos && subtotal && iva;
        Producto &p = productos[lectura::entero(l.value(QStringLiteral("id_producto"))).value_or(0)];
        const double cantidad = lectura::numero(l.value(QStringLiteral("cantidad_paquetes")));
        p.comprado += cantidad;
        p.subtotal += subtotal.value_or(Dinero());
        p.iva += iva.value_or(Dinero());
        p.costo += costoDe(l).porCantidad(cantidad);
    }
    Dinero base, ivaLineas, ivaElegido, baseCostos;
    for (auto it = productos.cbegin(); it != productos.cend(); ++it) {
        ivaLineas += it->iva;
        const double q = std::min(elegidas.value(it.key()), it->comprado);
        if (q <= kResto || it->comprado <= kResto)
            continue;
        const Dinero sub = it->subtotal.porTasa(q / it->comprado);
        base += sub;
        baseCostos += it->costo.porTasa(q / it->comprado);
        if (it->subtotal > Dinero())
            ivaElegido += it->iva.fraccion(sub.centavos(), it->subtotal.centavos());
    }
    if (!conMontos)
        return totalADevolver(compra, baseCostos.pesos());
    const auto monto = [&](const char *k) { return Dinero::desdeJson(compra.value(QLatin1String(k))).value_or(Dinero()); };
    const Dinero subtotal = monto("total_compra");
    const auto parte = [&](const char *k) { return subtotal > Dinero() ? monto(k).fraccion(base.centavos(), subtotal.centavos()) : Dinero(); };
    const Dinero iva = ivaLineas > Dinero() ? monto("impuesto_iva").fraccion(ivaElegido.centavos(), ivaLineas.centavos()) : Dinero();
    return base - parte("descuento") + parte("flete") + iva - parte("retencion_fuente");
}

QString DevolucionCompraModal::notaEfectivo(const QJsonObject &compra)
{
    return lectura::esVerdadero(compra.value(QStringLiteral("pagada_con_caja")))
               ? QStringLiteral("Entra a tu caja abierta: la compra se pagó con su efectivo")
               : QStringLiteral("Registro informativo; no genera movimiento de caja");
}

QString DevolucionCompraModal::textoCantidad(double q)
{
    return std::abs(q - std::round(q)) < kResto ? QString::number(qint64(std::llround(q))) : QString::number(q, 'f', 2);
}

double DevolucionCompraModal::menos(double valor, double maximo) { return std::clamp(valor - 1, 0.0, maximo); }
double DevolucionCompraModal::mas(double valor, double maximo) { return std::clamp(valor + 1, 0.0, maximo); }

bool DevolucionCompraModal::esCredito(const QJsonObject &compra)
{
    return lectura::texto(compra.value(QStringLiteral("metodo_pago"))).toLower() == QStringLiteral("credito");
}

// ---- the dialog -------------------------------------------------------------------------------------------

QCoro::Task<std::optional<bool>> DevolucionCompraModal::show(QWidget *contexto, QJsonObject compra, qint64 idNegocio)
{
    auto *d = new DevolucionCompraModal(compra, idNegocio);
    const auto resultado = d->resultado_;
    QPointer<DevolucionCompraModal> pd(d);
    auto *cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {.onPressed = [pd] {
                                              if (pd && !pd->guardando_)
                                                  AppModal::cerrar(pd, false);
                                          }});
    cancelar->setObjectName(QStringLiteral("cancelarDevolucion"));
    d->registrar_ = AppButton::danger(QStringLiteral("Registrar devolución"), {.icono = QStringLiteral("arrow-u-up-left"), .onPressedAsync = [pd]() -> QCoro::Task<> {
                                          if (pd)
                                              co_await pd->guardar();
                                      }});
    d->registrar_->setObjectName(QStringLiteral("registrarDevolucion"));
    d->registrar_->setEnabled(false);
    const QString codigo = lectura::texto(compra.value(QStringLiteral("codigo_comercial")));
    const QVariant r = co_await AppModal::show(
        contexto, QStringLiteral("Devolución de compra"), d,
        {.actions = {cancelar, d->registrar_},
         .confirmarCierre = [pd]() -> QCoro::Task<bool> { co_return !pd || !pd->guardando_; },
         .subtitle = QStringLiteral("Devolución al proveedor de la compra ")
                     + (codigo.isEmpty() ? QStringLiteral("#") + QString::number(lectura::entero(compra.value(QStringLiteral("id_compra"))).value_or(0)) : codigo),
         .width = 560});
    if (*resultado)
        co_return *resultado;
    if (r.typeId() == QMetaType::Bool)
        co_return r.toBool();
    co_return std::nullopt;
}

DevolucionCompraModal::DevolucionCompraModal(QJsonObject compra, qint64 idNegocio, QWidget *parent)
    : QWidget(parent), compra_(std::move(compra)), idNegocio_(idNegocio), resultado_(std::make_shared<std::optional<bool>>())
{
    setObjectName(QStringLiteral("devolucionCompraModal"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    carga_ = new AppCarga([this] { cargar(); }, this);
    carga_->setObjectName(QStringLiteral("cargaDevolucion"));
    col->addWidget(carga_);
    cargar();
}

QCoro::Task<> DevolucionCompraModal::cargar()
{
    QPointer<DevolucionCompraModal> yo(this);
    cargando_ = true;
    carga_->setEstado(EstadoCarga::cargando());
    if (registrar_)
        registrar_->setEnabled(false);
    const std::optional<QJsonArray> motivos = co_await DevolucionCompraService::fetchMotivos();
    if (!yo)
        co_return;
    // What was returned before decides what is left: without it nothing can be offered.
    const qint64 idCompra = lectura::entero(compra_.value(QStringLiteral("id_compra"))).value_or(0);
    const std::optional<QJsonObject> previas = motivos ? co_await DevolucionCompraService::fetchDeCompra(idCompra) : std::nullopt;
    if (!yo)
        co_return;
    if (!previas) {
        carga_->setEstado(EstadoCarga::fallida());
        co_return;
    }
    motivos_ = *motivos;
    lineas_ = disponibles(compra_, previas->value(QStringLiteral("devuelto_por_producto")).toObject());
    elegidas_.clear();
    for (const Disponible &d : lineas_)
        elegidas_[d.idProducto] = d.disponible;
    cargando_ = false;
    construir();
}

void DevolucionCompraModal::construir()
{
    valores_.clear();
    bases_.clear();
    reembolsos_.clear();
    contenido_ = new QWidget;
    auto *col = new QVBoxLayout(contenido_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    carga_->setContenido(contenido_);
    carga_->setEstado(EstadoCarga::cargada());
    if (lineas_.isEmpty()) {
        QLabel *l = AppType::etiqueta(QStringLiteral("Esta compra ya fue devuelta por completo. No quedan líneas por devolver."),
                                      AppTextStyle::bodyMuted, nullptr, contenido_);
        l->setWordWrap(true);
        l->setObjectName(QStringLiteral("sinLineas"));
        col->addWidget(l);
        if (registrar_)
            registrar_->setEnabled(true);
        emit actualizado();
        return;
    }

    tipo_ = new AppSegmented({{true, QStringLiteral("Devolución total"), {}}, {false, QStringLiteral("Parcial"), {}}}, contenido_);
    tipo_->setObjectName(QStringLiteral("tipoDevolucion"));
    tipo_->setSelected(total_);
    connect(tipo_, &AppSegmented::changed, this, [this](const QVariant &v) { elegirTotal(v.toBool()); });
    col->addWidget(tipo_);

    col->addWidget(AppType::etiqueta(QStringLiteral("LÍNEAS A DEVOLVER"), AppTextStyle::label, &OrvaneColors::text2, contenido_));
    QPointer<DevolucionCompraModal> yo(this);
    for (const Disponible &d : lineas_) {
        auto *fila = new QWidget(contenido_);
        fila->setObjectName(QStringLiteral("linea_%1").arg(d.idProducto));
        auto *h = new QHBoxLayout(fila);
        h->setContentsMargins(0, 0, 0, 0);
        auto *textos = new QVBoxLayout;
        QLabel *nombre = AppType::etiqueta(nombreDe(d.linea), AppTextStyle::title, nullptr, fila);
        textos->addWidget(nombre);
        QLabel *base = AppType::etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::text2, fila);
        bases_.insert(d.idProducto, base);
        textos->addWidget(base);
        h->addLayout(textos, 1);
        const qint64 id = d.idProducto;
        const double maximo = d.disponible;
        if (!total_) {
            auto *menosB = OrvanePressable::botonIcono({.icono = QStringLiteral("minus"), .tooltip = QStringLiteral("Disminuir cantidad"), .onTap = [yo, id, maximo] {
                                                           if (yo)
                                                               yo->setCantidad(id, menos(yo->cantidad(id), maximo));
                                                       }},
                                                       fila);
            menosB->setObjectName(QStringLiteral("menos_%1").arg(id));
            h->addWidget(menosB);
        }
        QLabel *valor = AppType::etiqueta(QString(), AppTextStyle::title, nullptr, fila);
        valor->setObjectName(QStringLiteral("cantidad_%1").arg(id));
        valor->setAlignment(Qt::AlignCenter);
        valor->setMinimumWidth(40);
        valores_.insert(id, valor);
        h->addWidget(valor);
        if (!total_) {
            auto *masB = OrvanePressable::botonIcono({.icono = QStringLiteral("plus"), .tooltip = QStringLiteral("Aumentar cantidad"), .onTap = [yo, id, maximo] {
                                                         if (yo)
                                                             yo->setCantidad(id, mas(yo->cantidad(id), maximo));
                                                     }},
                                                     fila);
            masB->setObjectName(QStringLiteral("mas_%1").arg(id));
            h->addWidget(masB);
        }
        col->addWidget(fila);
    }

    col->addWidget(AppType::etiqueta(QStringLiteral("MOTIVO DE LA DEVOLUCIÓN"), AppTextStyle::label, &OrvaneColors::text2, contenido_));
    motivoCampo_ = new AppDropdownField(QString(), QStringLiteral("Selecciona..."), contenido_);
    motivoCampo_->setObjectName(QStringLiteral("motivoDevolucion"));
    OpcionesDropdown opciones;
    for (const QJsonObject &m : lectura::objetos(motivos_)) {
        const QJsonValue c = m.value(QStringLiteral("codigo"));
        opciones.append({c.isDouble() ? QString::number(c.toInteger()) : c.toString(), lectura::texto(m.value(QStringLiteral("nombre")))});
    }
    motivoCampo_->setOptions(opciones);
    motivoCampo_->setValue(motivo_);
    connect(motivoCampo_, &AppDropdownField::changed, this, [this](const QVariant &v) {
        if (!v.isNull())
            motivo_ = v.toString();
    });
    col->addWidget(motivoCampo_);
    const QString previa = observacion_ ? observacion_->text() : QString();
    observacion_ = new AppTextField(QStringLiteral("Observación (opcional)"), QStringLiteral("Detalle del motivo de la devolución"), contenido_);
    observacion_->setObjectName(QStringLiteral("observacion"));
    observacion_->setText(previa);
    col->addWidget(observacion_);

    reducirCampo_ = new AppSwitch(QStringLiteral("Descontar del inventario la mercancía devuelta"), contenido_);
    reducirCampo_->setObjectName(QStringLiteral("reducirInventario"));
    reducirCampo_->setValue(reducir_);
    connect(reducirCampo_, &AppSwitch::changed, this, [this](bool v) {
        reducir_ = v;
        reducirCampo_->setValue(v);
    });
    col->addWidget(reducirCampo_);

    if (esCredito(compra_)) {
        auto *caja = new AppCajaTono(&OrvaneColors::info, contenido_);
        caja->setObjectName(QStringLiteral("notaCredito"));
        QLabel *l = AppType::etiqueta(QStringLiteral("Compra a crédito: el monto se descuenta de la cuenta por pagar del proveedor."),
                                      AppTextStyle::body, &OrvaneColors::info, caja);
        l->setWordWrap(true);
        caja->contenido()->addWidget(l);
        col->addWidget(caja);
    } else {
        col->addWidget(AppType::etiqueta(QStringLiteral("¿CÓMO NOS REEMBOLSA EL PROVEEDOR?"), AppTextStyle::label, &OrvaneColors::text2, contenido_));
        const QList<std::tuple<QString, QString, QString>> opcionesReembolso = {
            {kEfectivo, QStringLiteral("Efectivo"), notaEfectivo(compra_)},
            {kNoEfectivo, QStringLiteral("Otro medio (transferencia/nota)"), QStringLiteral("Se reversa fuera del sistema")}};
        for (const auto &[valor, titulo, nota] : opcionesReembolso) {
            auto *o = new AppOpcionRadio(titulo, nota, [this, v = valor] { elegirReembolso(v); }, contenido_);
            o->setObjectName(QStringLiteral("reembolso_") + valor);
            reembolsos_.append(o);
            col->addWidget(o);
        }
    }
    col->addWidget(new AppDivisor(contenido_));
    auto *fila = new QHBoxLayout;
    fila->addWidget(AppType::etiqueta(QStringLiteral("TOTAL A DEVOLVER"), AppTextStyle::label, &OrvaneColors::text2, contenido_), 1);
    totalEtiqueta_ = AppType::etiqueta(QString(), AppTextStyle::kpiValue, &OrvaneColors::danger, contenido_);
    totalEtiqueta_->setObjectName(QStringLiteral("totalDevolver"));
    fila->addWidget(totalEtiqueta_);
    col->addLayout(fila);
    if (registrar_)
        registrar_->setEnabled(true);
    actualizar();
}

void DevolucionCompraModal::actualizar()
{
    for (const Disponible &d : lineas_) {
        const double q = elegidas_.value(d.idProducto);
        if (QLabel *v = valores_.value(d.idProducto))
            v->setText(total_ ? QStringLiteral("x") + textoCantidad(q) : textoCantidad(q));
        if (QLabel *b = bases_.value(d.idProducto))
            b->setText(QStringLiteral("Disponible: ") + textoCantidad(d.disponible) + QStringLiteral(" · base ")
                       + dinero(costoDe(d.linea).porCantidad(q)));
    }
    for (AppOpcionRadio *o : reembolsos_) {
        const bool elegida = o->objectName() == QStringLiteral("reembolso_") + reembolso_;
        o->setSeleccionada(elegida);
        o->setAccessibleName(o->etiqueta() + (elegida ? QStringLiteral(", seleccionado") : QString()));
    }
    if (totalEtiqueta_)
        totalEtiqueta_->setText(textoTotal());
    emit actualizado();
}

void DevolucionCompraModal::elegirTotal(bool total)
{
    if (total) {
        for (const Disponible &d : lineas_)
            elegidas_[d.idProducto] = d.disponible;
    } else if (total_) {
        for (const Disponible &d : lineas_)
            elegidas_[d.idProducto] = 0;
    }
    const bool cambia = total != total_;
    total_ = total;
    if (cambia && !lineas_.isEmpty())
        construir();
    else
        actualizar();
}

void DevolucionCompraModal::setCantidad(qint64 idProducto, double cantidad)
{
    elegidas_[idProducto] = cantidad;
    actualizar();
}

void DevolucionCompraModal::elegirReembolso(const QString &metodo)
{
    reembolso_ = metodo;
    actualizar();
}

double DevolucionCompraModal::baseElegida() const
{
    double base = 0;
    for (const Disponible &d : lineas_)
        base += elegidas_.value(d.idProducto) * costoDe(d.linea).pesos();
    return base;
}

QString DevolucionCompraModal::textoTotal() const
{
    return dinero(estimado(compra_, elegidas_));
}

QJsonObject DevolucionCompraModal::solicitud() const
{
    QJsonArray items;
    for (const Disponible &d : lineas_)
        if (elegidas_.value(d.idProducto) > kResto)
            items.append(QJsonObject{{QStringLiteral("id_producto"), d.idProducto}, {QStringLiteral("cantidad"), elegidas_.value(d.idProducto)}});
    QJsonObject b{{QStringLiteral("id_negocio"), idNegocio_},
                  {QStringLiteral("id_compra"), compra_.value(QStringLiteral("id_compra"))},
                  {QStringLiteral("tipo"), total_ ? QStringLiteral("total") : QStringLiteral("parcial")},
                  {QStringLiteral("motivo_codigo"), motivo_},
                  {QStringLiteral("motivo_descripcion"), observacion_ ? observacion_->text().trimmed() : QString()},
                  {QStringLiteral("reducir_inventario"), reducir_}};
    if (!esCredito(compra_))
        b.insert(QStringLiteral("metodo_reembolso"), reembolso_);
    b.insert(QStringLiteral("items"), items);
    return b;
}

QCoro::Task<> DevolucionCompraModal::guardar()
{
    if (guardando_ || cargando_)
        co_return;
    const QJsonObject cuerpo = solicitud();
    if (cuerpo.value(QStringLiteral("items")).toArray().isEmpty()) {
        OrvaneToast::warning(this, QStringLiteral("Selecciona al menos una línea a devolver"));
        co_return;
    }
    QPointer<DevolucionCompraModal> yo(this);
    guardando_ = true;
    const ResultadoServicio r = co_await DevolucionCompraService::crear(cuerpo, intento_.clave(cuerpo));
    if (!yo)
        co_return;
    guardando_ = false;
    const QString mensaje = r.valor(QStringLiteral("mensaje")).toString();
    if (!r.exito()) {
        OrvaneToast::error(this, mensaje);
        co_return;
    }
    intento_.concluir();
    QWidget *contexto = parentWidget() ? window() : this;
    OrvaneToast::success(contexto, mensaje.isEmpty() ? QStringLiteral("Devolución registrada") : mensaje);
    QStringList avisos;
    for (const QJsonValue &v : r.valor(QStringLiteral("advertencias")).toArray())
        avisos << v.toString();
    if (!avisos.isEmpty())
        OrvaneToast::warning(contexto, avisos.join(QLatin1Char('\n')) + QStringLiteral("\nRevísalo con un ajuste de inventario si hace falta."));
    *resultado_ = true;
    AppModal::cerrar(this, true);
}
