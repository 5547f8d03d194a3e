#include "widgets/dialogos/cuentas_contables_modal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "services/contabilidad_service.h"
#include "services/resultado_servicio.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"

namespace {
QCoro::Task<> nada()
{
    co_return;
}

// The rounded box of the notice.
class CajaAviso : public QWidget {
public:
    explicit CajaAviso(QWidget *p = nullptr) : QWidget(p) { alCambiarTema(this, [this] { update(); }); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(OrvaneColors::c().border, 1));
        p.setBrush(OrvaneColors::c().surfaceAlt);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};
}

const QList<QPair<QString, QString>> &CuentasContablesModal::conceptosPorDefecto()
{
    static const QList<QPair<QString, QString>> l = {
        {QStringLiteral("CAJA"), QStringLiteral("Caja")},
        {QStringLiteral("BANCOS"), QStringLiteral("Bancos")},
        {QStringLiteral("CXC_CLIENTES"), QStringLiteral("Cuentas por cobrar — clientes")},
        {QStringLiteral("RETENCION_CXC"), QStringLiteral("Retención practicada por clientes (a favor)")},
        {QStringLiteral("INGRESO_VENTA"), QStringLiteral("Ingresos por ventas")},
        {QStringLiteral("IVA"), QStringLiteral("IVA (generado y descontable)")},
        {QStringLiteral("INVENTARIO"), QStringLiteral("Inventarios (compras)")},
        {QStringLiteral("CXP_PROVEEDORES"), QStringLiteral("Cuentas por pagar — proveedores")},
        {QStringLiteral("RETENCION_CXP"), QStringLiteral("Retención practicada a proveedores")},
        {QStringLiteral("OTRO_INGRESO"), QStringLiteral("Otros ingresos de caja")},
        {QStringLiteral("GASTO_CAJA"), QStringLiteral("Gastos pagados desde caja")},
        {QStringLiteral("RETIRO_CAJA"), QStringLiteral("Retiros del propietario")},
        {QStringLiteral("AJUSTE_CAJA"), QStringLiteral("Ajustes de caja")},
        {QStringLiteral("GASTO_ARRIENDO"), QStringLiteral("Gasto — arrendamientos (documento soporte)")},
        {QStringLiteral("GASTO_HONORARIOS"), QStringLiteral("Gasto — honorarios (documento soporte)")},
        {QStringLiteral("GASTO_SERVICIOS"), QStringLiteral("Gasto — servicios (documento soporte)")},
        {QStringLiteral("GASTO_TRANSPORTE"), QStringLiteral("Gasto — transporte y fletes (documento soporte)")},
        {QStringLiteral("GASTO_OTROS"), QStringLiteral("Gasto — otros (documento soporte)")},
        {QStringLiteral("CXP_GASTOS"), QStringLiteral("Costos y gastos por pagar (documento soporte a crédito)")},
    };
    return l;
}

QString CuentasContablesModal::etiqueta(const QString &concepto)
{
    for (const auto &[clave, texto] : conceptosPorDefecto())
        if (clave == concepto)
            return texto;
    return concepto;
}

QCoro::Task<> CuentasContablesModal::show(QWidget *contexto, qint64 idNegocio)
{
    QPointer<QWidget> yo(contexto);
    const std::optional<QJsonObject> mapa = co_await ContabilidadService::fetchCuentas(idNegocio);
    if (!yo)
        co_return;
    auto *cuerpo = new CuentasContablesBody(idNegocio, mapa);
    co_await AppModal::show(yo, QStringLiteral("Cuentas contables (PUC)"), cuerpo,
                            {.maxHeight = 680, .subtitle = QStringLiteral("Mapeo usado por el Libro auxiliar y el Comprobante de diario"),
                             .width = 560});
}

CuentasContablesBody::CuentasContablesBody(qint64 idNegocio, std::optional<QJsonObject> mapa, QWidget *parent)
    : QWidget(parent), idNegocio_(idNegocio)
{
    setObjectName(QStringLiteral("cuentasContablesBody"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    auto *ayuda = AppType::etiqueta(QStringLiteral("Cada concepto ya trae un código PUC estándar por defecto. Si tu contador usa cuentas "
                                                   "distintas, edítalas aquí — los valores que se calculan no cambian, solo el "
                                                   "nombre/código de la cuenta con la que se exportan."),
                                    AppTextStyle::caption, &OrvaneColors::text2, this);
    ayuda->setWordWrap(true);
    col->addWidget(ayuda);

    // The failed read: its text and a retry, above the (disabled) fields.
    errorLectura_ = new CajaAviso(this);
    errorLectura_->setObjectName(QStringLiteral("errorLecturaCuentas"));
    auto *el = new QVBoxLayout(errorLectura_);
    el->setContentsMargins(12, 10, 12, 10);
    el->setSpacing(8);
    auto *et = AppType::etiqueta(QStringLiteral("No se pudieron leer las cuentas del negocio. Sin ellas no se puede guardar: vuelve a "
                                                "intentarlo."),
                                 AppTextStyle::caption, &OrvaneColors::danger, errorLectura_);
    et->setObjectName(QStringLiteral("textoErrorLectura"));
    et->setWordWrap(true);
    el->addWidget(et);
    QPointer<CuentasContablesBody> yo(this);
    reintentar_ = AppButton::secondary(QStringLiteral("Reintentar"), {.icono = QStringLiteral("arrow-clockwise"),
                                                                      .onPressedAsync = [yo] { return yo ? yo->leer() : nada(); },
                                                                      .small = true});
    reintentar_->setObjectName(QStringLiteral("reintentarCuentas"));
    el->addWidget(reintentar_, 0, Qt::AlignLeft);
    col->addWidget(errorLectura_);

    filas_ = new QWidget(this);
    auto *fl = new QVBoxLayout(filas_);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(14);
    col->addWidget(filas_);

    avisoCaja_ = new CajaAviso(this);
    auto *al = new QVBoxLayout(avisoCaja_);
    al->setContentsMargins(12, 10, 12, 10);
    avisoTexto_ = AppType::etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::text1, avisoCaja_);
    avisoTexto_->setObjectName(QStringLiteral("avisoCuentas"));
    avisoTexto_->setWordWrap(true);
    al->addWidget(avisoTexto_);
    avisoCaja_->hide();
    col->addWidget(avisoCaja_);
    auto *botones = new QHBoxLayout;
    botones->setSpacing(10);
    auto *cerrar = AppButton::ghost(QStringLiteral("Cerrar"), {.onPressed = [yo] {
                                        if (yo)
                                            AppModal::cerrar(yo);
                                    }});
    cerrar->setObjectName(QStringLiteral("cerrarCuentas"));
    guardar_ = AppButton::primary(QStringLiteral("Guardar"), {.onPressedAsync = [yo] { return yo ? yo->guardar() : nada(); }});
    guardar_->setObjectName(QStringLiteral("guardarCuentas"));
    botones->addWidget(cerrar, 1);
    botones->addWidget(guardar_, 1);
    col->addLayout(botones);
    aplicar(mapa);
}

void CuentasContablesBody::aplicar(const std::optional<QJsonObject> &mapa)
{
    leida_ = mapa.has_value();
    conceptos_.clear();
    campos_.clear();
    for (QWidget *w : filas_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete w;
    const QJsonObject m = mapa.value_or(QJsonObject{});
    if (m.value(QStringLiteral("conceptos")).isArray()) {
        for (const QJsonValue &v : m.value(QStringLiteral("conceptos")).toArray())
            if (v.isString())
                conceptos_ << v.toString();
    } else {
        for (const auto &par : CuentasContablesModal::conceptosPorDefecto())
            conceptos_ << par.first;
    }
    const QJsonObject cuentas = m.value(QStringLiteral("cuentas")).toObject();
    auto *col = static_cast<QVBoxLayout *>(filas_->layout());
    for (const QString &concepto : conceptos_) {
        const QJsonObject c = cuentas.value(concepto).toObject();
        auto *bloque = new QWidget(filas_);
        auto *bl = new QVBoxLayout(bloque);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->setSpacing(8);
        auto *titulo = AppType::etiqueta(CuentasContablesModal::etiqueta(concepto), AppTextStyle::body, nullptr, bloque);
        QFont f = titulo->font();
        f.setWeight(QFont::DemiBold);
        titulo->setFont(f);
        titulo->setObjectName(QStringLiteral("concepto_") + concepto);
        bl->addWidget(titulo);
        auto *fila = new QHBoxLayout;
        fila->setSpacing(10);
        auto *codigo = new AppTextField(QStringLiteral("CÓDIGO"), QString(), bloque);
        codigo->setObjectName(QStringLiteral("codigo_") + concepto);
        codigo->setFixedWidth(110);
        codigo->setText(lectura::texto(c.value(QStringLiteral("codigo"))));
        auto *nombre = new AppTextField(QStringLiteral("NOMBRE DE LA CUENTA"), QString(), bloque);
        nombre->setObjectName(QStringLiteral("nombre_") + concepto);
        nombre->setText(lectura::texto(c.value(QStringLiteral("nombre"))));
        fila->addWidget(codigo);
        fila->addWidget(nombre, 1);
        bl->addLayout(fila);
        col->addWidget(bloque);
        campos_.append(qMakePair(codigo, nombre));
    }
    // Without the business's accounts nothing may be saved: blanks would replace them.
    filas_->setEnabled(leida_);
    guardar_->setEnabled(leida_);
    errorLectura_->setVisible(!leida_);
}

QCoro::Task<> CuentasContablesBody::leer()
{
    QPointer<CuentasContablesBody> yo(this);
    const std::optional<QJsonObject> mapa = co_await ContabilidadService::fetchCuentas(idNegocio_);
    if (yo)
        yo->aplicar(mapa);
}

QJsonObject CuentasContablesBody::cuentas() const
{
    QJsonObject o;
    for (int i = 0; i < conceptos_.size(); ++i)
        o.insert(conceptos_.at(i), QJsonObject{{QStringLiteral("codigo"), campos_.at(i).first->text().trimmed()},
                                               {QStringLiteral("nombre"), campos_.at(i).second->text().trimmed()}});
    return o;
}

void CuentasContablesBody::setAviso(const QString &t)
{
    aviso_ = t;
    avisoTexto_->setText(t);
    avisoCaja_->setVisible(!t.isEmpty());
}

QCoro::Task<> CuentasContablesBody::guardar()
{
    if (ocupado_ || !leida_)
        co_return;
    ocupado_ = true;
    setAviso(QString());
    guardar_->setText(QStringLiteral("Guardando..."));
    guardar_->setEnabled(false);
    QPointer<CuentasContablesBody> yo(this);
    const ResultadoServicio r = co_await ContabilidadService::guardarCuentas(idNegocio_, cuentas());
    if (!yo)
        co_return;
    yo->ocupado_ = false;
    yo->guardar_->setText(QStringLiteral("Guardar"));
    yo->guardar_->setEnabled(yo->leida_);
    yo->setAviso(r.texto());
    if (r.exito())
        AppModal::cerrar(yo, true);
}
