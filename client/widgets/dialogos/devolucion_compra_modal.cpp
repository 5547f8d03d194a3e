#include "widgets/dialogos/devolucion_compra_modal.h"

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
const QString kEfectivo = QStringLiteral("efectivo");
const QString kNoEfectivo = QStringLiteral("no_efectivo");
using Regla = DevolucionCompraController;

QString dinero(Dinero d) { return moneda::formatoMoneda(d.pesos()); }
}

// ---- the dialog -------------------------------------------------------------------------------------------

QCoro::Task<std::optional<bool>> DevolucionCompraModal::show(QWidget *contexto, QJsonObject compra, qint64 idNegocio)
{
    auto *d = new DevolucionCompraModal(compra, idNegocio);
    const auto resultado = d->resultado_;
    QPointer<DevolucionCompraModal> pd(d);
    auto *cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {.onPressed = [pd] {
                                              if (pd && !pd->c_->guardando())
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
         .confirmarCierre = [pd]() -> QCoro::Task<bool> { co_return !pd || !pd->c_->guardando(); },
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
    : QWidget(parent), c_(new DevolucionCompraController(std::move(compra), idNegocio, this)), resultado_(std::make_shared<std::optional<bool>>())
{
    setObjectName(QStringLiteral("devolucionCompraModal"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    carga_ = new AppCarga([this] { cargar(); }, this);
    carga_->setObjectName(QStringLiteral("cargaDevolucion"));
    col->addWidget(carga_);
    // A change of the kind of return rebuilds the lines (their steppers come and go).
    connect(c_, &DevolucionCompraController::changed, this, [this] {
        if (c_->total() != totalDibujado_ && !c_->lineas().isEmpty())
            construir();
        else
            actualizar();
    });
    cargar();
}

QCoro::Task<> DevolucionCompraModal::cargar()
{
    QPointer<DevolucionCompraModal> yo(this);
    carga_->setEstado(EstadoCarga::cargando());
    if (registrar_)
        registrar_->setEnabled(false);
    co_await c_->cargar();
    if (!yo)
        co_return;
    if (c_->fallo()) {
        carga_->setEstado(EstadoCarga::fallida());
        co_return;
    }
    construir();
}

void DevolucionCompraModal::construir()
{
    totalDibujado_ = c_->total();
    valores_.clear();
    bases_.clear();
    reembolsos_.clear();
    contenido_ = new QWidget;
    auto *col = new QVBoxLayout(contenido_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    carga_->setContenido(contenido_);
    carga_->setEstado(EstadoCarga::cargada());
    if (c_->lineas().isEmpty()) {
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
    tipo_->setSelected(c_->total());
    connect(tipo_, &AppSegmented::changed, c_, [this](const QVariant &v) { c_->elegirTotal(v.toBool()); });
    col->addWidget(tipo_);

    col->addWidget(AppType::etiqueta(QStringLiteral("LÍNEAS A DEVOLVER"), AppTextStyle::label, &OrvaneColors::text2, contenido_));
    QPointer<DevolucionCompraModal> yo(this);
    for (const DevolucionCompraController::Disponible &d : c_->lineas()) {
        auto *fila = new QWidget(contenido_);
        fila->setObjectName(QStringLiteral("linea_%1").arg(d.idProducto));
        auto *h = new QHBoxLayout(fila);
        h->setContentsMargins(0, 0, 0, 0);
        auto *textos = new QVBoxLayout;
        QLabel *nombre = AppType::etiqueta(Regla::nombreDe(d.linea), AppTextStyle::title, nullptr, fila);
        textos->addWidget(nombre);
        QLabel *base = AppType::etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::text2, fila);
        bases_.insert(d.idProducto, base);
        textos->addWidget(base);
        h->addLayout(textos, 1);
        const qint64 id = d.idProducto;
        const double maximo = d.disponible;
        if (!c_->total()) {
            auto *menosB = OrvanePressable::botonIcono({.icono = QStringLiteral("minus"), .tooltip = QStringLiteral("Disminuir cantidad"), .onTap = [yo, id, maximo] {
                                                           if (yo)
                                                               yo->c_->setCantidad(id, Regla::menos(yo->cantidad(id), maximo));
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
        if (!c_->total()) {
            auto *masB = OrvanePressable::botonIcono({.icono = QStringLiteral("plus"), .tooltip = QStringLiteral("Aumentar cantidad"), .onTap = [yo, id, maximo] {
                                                         if (yo)
                                                             yo->c_->setCantidad(id, Regla::mas(yo->cantidad(id), maximo));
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
    for (const QJsonObject &m : lectura::objetos(c_->motivos())) {
        const QJsonValue c = m.value(QStringLiteral("codigo"));
        opciones.append({c.isDouble() ? QString::number(c.toInteger()) : c.toString(), lectura::texto(m.value(QStringLiteral("nombre")))});
    }
    motivoCampo_->setOptions(opciones);
    motivoCampo_->setValue(c_->motivo);
    connect(motivoCampo_, &AppDropdownField::changed, this, [this](const QVariant &v) {
        if (!v.isNull())
            c_->motivo = v.toString();
    });
    col->addWidget(motivoCampo_);
    observacion_ = new AppTextField(QStringLiteral("Observación (opcional)"), QStringLiteral("Detalle del motivo de la devolución"), contenido_);
    observacion_->setObjectName(QStringLiteral("observacion"));
    observacion_->setText(c_->observacion);
    connect(observacion_->lineEdit(), &QLineEdit::textChanged, this, [this](const QString &t) { c_->observacion = t; });
    col->addWidget(observacion_);

    reducirCampo_ = new AppSwitch(QStringLiteral("Descontar del inventario la mercancía devuelta"), contenido_);
    reducirCampo_->setObjectName(QStringLiteral("reducirInventario"));
    reducirCampo_->setValue(c_->reducirInventario);
    connect(reducirCampo_, &AppSwitch::changed, this, [this](bool v) {
        c_->reducirInventario = v;
        reducirCampo_->setValue(v);
    });
    col->addWidget(reducirCampo_);

    if (Regla::esCredito(c_->compra())) {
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
            {kEfectivo, QStringLiteral("Efectivo"), Regla::notaEfectivo(c_->compra())},
            {kNoEfectivo, QStringLiteral("Otro medio (transferencia/nota)"), QStringLiteral("Se reversa fuera del sistema")}};
        for (const auto &[valor, titulo, nota] : opcionesReembolso) {
            auto *o = new AppOpcionRadio(titulo, nota, [this, v = valor] { c_->elegirReembolso(v); }, contenido_);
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
    for (const DevolucionCompraController::Disponible &d : c_->lineas()) {
        const double q = c_->cantidad(d.idProducto);
        if (QLabel *v = valores_.value(d.idProducto))
            v->setText(c_->total() ? QStringLiteral("x") + Regla::textoCantidad(q) : Regla::textoCantidad(q));
        if (QLabel *b = bases_.value(d.idProducto))
            b->setText(QStringLiteral("Disponible: ") + Regla::textoCantidad(d.disponible) + QStringLiteral(" · base ")
                       + dinero(Regla::costoDe(d.linea).porCantidad(q)));
    }
    for (AppOpcionRadio *o : reembolsos_) {
        const bool elegida = o->objectName() == QStringLiteral("reembolso_") + c_->metodoReembolso();
        o->setSeleccionada(elegida);
        o->setAccessibleName(o->etiqueta() + (elegida ? QStringLiteral(", seleccionado") : QString()));
    }
    if (totalEtiqueta_)
        totalEtiqueta_->setText(textoTotal());
    emit actualizado();
}

QString DevolucionCompraModal::textoTotal() const
{
    return dinero(c_->totalEstimado());
}

QCoro::Task<> DevolucionCompraModal::guardar()
{
    if (c_->guardando() || c_->cargando())
        co_return;
    if (const std::optional<QString> aviso = c_->aviso()) {
        OrvaneToast::warning(this, *aviso);
        co_return;
    }
    QPointer<DevolucionCompraModal> yo(this);
    const ResultadoServicio r = co_await c_->registrar();
    if (!yo)
        co_return;
    const QString mensaje = r.valor(QStringLiteral("mensaje")).toString();
    if (!r.exito()) {
        OrvaneToast::error(this, mensaje);
        co_return;
    }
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
