/*
 * Builds the read-only detail of one quotation from its JSON record: a state badge, the customer
 * and identification when present, a validity line, one row per entry of `detalles`, then
 * subtotal, IVA, each withholding above zero, the quoted total and the notes. The free functions
 * derive the badge, the dialog's title and subtitle, and the withholding label from that same
 * record, so a list cell and the dialog show the same state. The constructor lays everything out
 * once; nothing is refreshed afterwards and no request is made.
 */
#include "widgets/ventas/cotizacion_detalle_view.h"

#include "models/lectura_json.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/fechas.h"
#include "utils/moneda.h"
#include "widgets/shared/app_fila_dato.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/icono_linea.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
double numero(const QJsonObject &o, const char *clave)
{
    return lectura::numero(o.value(QLatin1String(clave)));
}

Dinero montoDe(const QJsonObject &o, const char *clave)
{
    return lectura::dinero(o.value(QLatin1String(clave)));
}

QString dinero(Dinero monto)
{
    return moneda::formatoMoneda(monto);
}

// Every label built here wraps words; the quantity and the line amount turn wrapping back off so
// they stay on one right-aligned line.
QLabel *texto(const QString &t, AppTextStyle estilo, RolColor rol, QWidget *padre, const QString &nombre)
{
    QLabel *l = AppType::etiqueta(t, estilo, rol, padre);
    l->setObjectName(nombre);
    l->setWordWrap(true);
    return l;
}


// One quotation line: an icon chosen by `tipo_item`, the name in bold (falling back to
// "Producto"), the unit price below it, and a right column with the quantity and the line amount.
QWidget *filaLinea(const QJsonObject &d, QWidget *padre)
{
    auto *w = new QWidget(padre);
    w->setObjectName(QStringLiteral("lineaCotizacion"));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(12);
    // IconoLinea receives true only when `tipo_item` is exactly "servicio"; a missing or different
    // value passes false.
    h->addWidget(new IconoLinea(d.value(QStringLiteral("tipo_item")).toString() == QStringLiteral("servicio"), w), 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    QLabel *nombre = texto(lectura::texto(d.value(QStringLiteral("nombre")), QStringLiteral("Producto")), AppTextStyle::body, &OrvaneColors::text1, w,
                           QStringLiteral("nombreLinea"));
    QFont f = nombre->font();
    f.setWeight(QFont::Bold);
    nombre->setFont(f);
    col->addWidget(nombre);
    col->addWidget(texto(QStringLiteral("Unitario: ") + dinero(montoDe(d, "precio_unitario")), AppTextStyle::caption, &OrvaneColors::text3, w,
                         QStringLiteral("unitario")));
    h->addLayout(col, 1);
    auto *der = new QVBoxLayout;
    der->setSpacing(2);
    const double cant = numero(d, "cantidad");
    // The quantity reuses the name's bold font `f`, as does the amount below it.
    QLabel *x = texto(QStringLiteral("x") + cantidad::formatearCantidad(cant), AppTextStyle::caption, &OrvaneColors::text1, w, QStringLiteral("cantidad"));
    x->setFont(f);
    x->setWordWrap(false);
    der->addWidget(x, 0, Qt::AlignRight);
    const QJsonValue sub = d.value(QStringLiteral("subtotal"));
    // The server's `subtotal` wins only when it is a JSON number; otherwise the amount is unit
    // price times quantity, e.g. `precio_unitario` 1500 and `cantidad` 2 give 3000.
    const Dinero monto = sub.isDouble() ? lectura::dinero(sub) : montoDe(d, "precio_unitario").porCantidad(cant);
    QLabel *m = texto(dinero(monto), AppTextStyle::body, &OrvaneColors::accent, w, QStringLiteral("montoLinea"));
    m->setFont(f);
    m->setWordWrap(false);
    der->addWidget(m, 0, Qt::AlignRight);
    der->addStretch(1);
    h->addLayout(der);
    return w;
}
}

QString estadoEfectivoCotizacion(const QJsonObject &c)
{
    // `estado_efectivo` is used only when it is a string; null or any other type falls back to
    // `estado`.
    const QJsonValue e = c.value(QStringLiteral("estado_efectivo"));
    if (e.isString())
        return e.toString();
    return lectura::texto(c.value(QStringLiteral("estado")));
}

Insignia estadoCotizacion(const QJsonObject &c)
{
    const QString e = estadoEfectivoCotizacion(c);
    if (e == QStringLiteral("borrador"))
        return {QStringLiteral("Borrador"), &OrvaneColors::info};
    if (e == QStringLiteral("enviada"))
        return {QStringLiteral("Enviada"), &OrvaneColors::info};
    if (e == QStringLiteral("vencida"))
        return {QStringLiteral("Vencida"), &OrvaneColors::warning};
    if (e == QStringLiteral("aceptada"))
        return {QStringLiteral("Aceptada"), &OrvaneColors::success};
    if (e == QStringLiteral("convertida")) {
        // The generated sale's code is appended only when it is non-empty, giving "Convertida · "
        // + code; otherwise plain "Convertida".
        const QString venta = lectura::texto(c.value(QStringLiteral("codigo_venta_generada")));
        return {venta.isEmpty() ? QStringLiteral("Convertida") : QStringLiteral("Convertida · ") + venta, &OrvaneColors::accent};
    }
    if (e == QStringLiteral("rechazada"))
        return {QStringLiteral("Rechazada"), &OrvaneColors::text3};
    if (e == QStringLiteral("anulada"))
        return {QStringLiteral("Anulada"), &OrvaneColors::text3};
    // Unknown states are shown verbatim in the muted colour.
    return {e.isEmpty() ? QStringLiteral("—") : e, &OrvaneColors::text3};
}

QString tituloCotizacionDetalle(const QJsonObject &c)
{
    const QJsonValue codigo = c.value(QStringLiteral("codigo_comercial"));
    if (codigo.isString())
        return codigo.toString();
    // Without a string `codigo_comercial`, the id is used; a missing or non-integer id prints
    // "Cotización #0".
    return QStringLiteral("Cotización #") + QString::number(lectura::entero(c.value(QStringLiteral("id_cotizacion"))).value_or(0));
}

QString subtituloCotizacionDetalle(const QJsonObject &c)
{
    return QStringLiteral("Fecha: ") + fechas::textoFechaHora(c.value(QStringLiteral("fecha"))) + QStringLiteral(" · Vence: ")
           + fechas::textoFecha(c.value(QStringLiteral("fecha_vencimiento")), QStringLiteral("sin vencimiento"));
}

QString etiquetaRetencionCotizacion(const QJsonObject &c)
{
    // When ReteIVA or ReteICA rows will also appear, the first row takes the longer name so the
    // three withholdings read apart.
    const bool nuevas = montoDe(c, "valor_reteiva") > Dinero() || montoDe(c, "valor_reteica") > Dinero();
    QString e = nuevas ? QStringLiteral("Retención en la fuente") : QStringLiteral("Retención");
    const QJsonValue concepto = c.value(QStringLiteral("concepto_retencion"));
    // The rate is appended only when `concepto_retencion` is a non-empty string and
    // `tarifa_retencion` is a JSON number.
    if (concepto.isString() && !concepto.toString().isEmpty() && c.value(QStringLiteral("tarifa_retencion")).isDouble())
        e += QStringLiteral(" (") + moneda::formatearNumero(numero(c, "tarifa_retencion"), 0, 3) + QStringLiteral("%)");
    return e;
}

CotizacionDetalleView::CotizacionDetalleView(QJsonObject cotizacion, QWidget *parent) : QWidget(parent), cotizacion_(std::move(cotizacion))
{
    setObjectName(QStringLiteral("cotizacionDetalle"));
    const QJsonObject &c = cotizacion_;
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    auto *insignia = new AppStatusBadge(estadoCotizacion(c), this);
    insignia->setObjectName(QStringLiteral("estadoCotizacion"));
    col->addWidget(insignia, 0, Qt::AlignLeft);
    col->addSpacing(4);
    // The customer row appears only when `nombre_cliente` is a string, and is drawn DemiBold; the
    // identification row follows the same rule.
    if (const QJsonValue cliente = c.value(QStringLiteral("nombre_cliente")); cliente.isString()) {
        QLabel *l = texto(QStringLiteral("Cliente: ") + cliente.toString(), AppTextStyle::body, &OrvaneColors::text1, this, QStringLiteral("cliente"));
        QFont f = l->font();
        f.setWeight(QFont::DemiBold);
        l->setFont(f);
        col->addWidget(l);
    }
    if (const QJsonValue id = c.value(QStringLiteral("identificacion_cliente")); id.isString())
        col->addWidget(texto(QStringLiteral("Identificación: ") + id.toString(), AppTextStyle::caption, &OrvaneColors::text3, this,
                             QStringLiteral("identificacion")));
    // `vencida` is read from `estado_efectivo` alone; when it holds, the validity line turns
    // warning-coloured and DemiBold.
    const bool vencida = c.value(QStringLiteral("estado_efectivo")).toString() == QStringLiteral("vencida");
    const QJsonValue vence = c.value(QStringLiteral("fecha_vencimiento"));
    // A due date that fechas::leer cannot read counts as no due date.
    QLabel *vigencia = texto(fechas::leer(vence) ? QStringLiteral("Vigencia: hasta ") + fechas::textoFecha(vence)
                                                 : QStringLiteral("Vigencia: sin fecha de vencimiento"),
                             AppTextStyle::caption, vencida ? &OrvaneColors::warning : &OrvaneColors::text3, this, QStringLiteral("vigencia"));
    if (vencida) {
        QFont f = vigencia->font();
        f.setWeight(QFont::DemiBold);
        vigencia->setFont(f);
    }
    col->addWidget(vigencia);
    col->addWidget(new AppDivisor(this));
    // One row per `detalles` entry between two dividers; a missing or non-array value leaves the
    // dividers with nothing between them.
    for (const QJsonValue &d : c.value(QStringLiteral("detalles")).toArray())
        col->addWidget(filaLinea(d.toObject(), this));
    col->addWidget(new AppDivisor(this));

    // Adds a strong label/value row; a null `rol` keeps AppFilaDato's default colour.
    const auto monto = [&](const QString &etiqueta, const QString &valor, const QString &nombre, RolColor rol = nullptr) {
        col->addWidget(new AppFilaDato(etiqueta, valor, {.rol = rol, .fuerte = true, .nombre = nombre}, this));
    };
    // Subtotal and IVA are always shown, even at zero, unlike the withholdings below.
    monto(QStringLiteral("Subtotal"), dinero(montoDe(c, "subtotal")), QStringLiteral("subtotal"));
    monto(QStringLiteral("IVA"), dinero(montoDe(c, "iva")), QStringLiteral("iva"));
    // Each withholding row appears only above zero, prefixed with "- " and in the danger colour.
    if (montoDe(c, "valor_retencion") > Dinero())
        monto(etiquetaRetencionCotizacion(c), QStringLiteral("- ") + dinero(montoDe(c, "valor_retencion")), QStringLiteral("retencion"),
              &OrvaneColors::danger);
    if (montoDe(c, "valor_reteiva") > Dinero())
        monto(QStringLiteral("ReteIVA"), QStringLiteral("- ") + dinero(montoDe(c, "valor_reteiva")), QStringLiteral("reteiva"), &OrvaneColors::danger);
    if (montoDe(c, "valor_reteica") > Dinero())
        monto(QStringLiteral("ReteICA"), QStringLiteral("- ") + dinero(montoDe(c, "valor_reteica")), QStringLiteral("reteica"), &OrvaneColors::danger);
    col->addWidget(new AppFilaDato(QStringLiteral("TOTAL COTIZADO"), dinero(montoDe(c, "total")),
                                   {.rol = &OrvaneColors::accent, .grande = true, .nombre = QStringLiteral("totalCotizado")}, this));
    const QString notas = lectura::texto(c.value(QStringLiteral("notas")));
    // The notes section appears only when the notes have non-blank text; the text itself is shown
    // untrimmed.
    if (!notas.trimmed().isEmpty()) {
        col->addWidget(new AppDivisor(this));
        col->addWidget(texto(QStringLiteral("NOTAS"), AppTextStyle::label, &OrvaneColors::text3, this, QStringLiteral("tituloNotas")));
        col->addWidget(texto(notas, AppTextStyle::body, &OrvaneColors::text1, this, QStringLiteral("notas")));
    }
}
