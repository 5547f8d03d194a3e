/*
 * Turns a registered sale, DocumentoVenta, into its read-only detail view and the texts around it.
 * Free functions derive the title, the subtitle, the three kinds of badge, the rows of taxes other
 * than IVA, whether the IVA row shows and the withholding label; the constructor calls them while
 * stacking, top to bottom, the badges, the customer, one row per line item, the amounts, the
 * payment parts and the billed total. Every widget is built once in the constructor from venta_,
 * and the named rows carry object names that can be looked up.
 */
#include "widgets/ventas/venta_detalle_view.h"

#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/fechas.h"
#include "utils/moneda.h"
#include "widgets/shared/app_fila_dato.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/icono_linea.h"
#include "widgets/texto_enlaces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

// Sentence case: "EFECTIVO" becomes "Efectivo" and "tarjeta Débito" becomes "Tarjeta débito"; an
// empty text is returned unchanged.
QString enFrase(const QString &texto)
{
    if (texto.isEmpty())
        return texto;
    return texto.left(1).toUpper() + texto.mid(1).toLower();
}

QString tituloVentaDetalle(const DocumentoVenta &v)
{
    return QStringLiteral("Venta ") + v.numero();
}

QString subtituloVentaDetalle(const DocumentoVenta &v)
{
    return QStringLiteral("Fecha: ") + fechas::textoFechaHora(v.json.value(QStringLiteral("fecha"))) + QStringLiteral(" · ") + enFrase(v.metodoPago());
}

// Only "anulada" and "devuelta_parcial" get a badge; any other state gives none.
std::optional<Insignia> estadoVenta(const QString &estado)
{
    if (estado == QStringLiteral("anulada"))
        return Insignia{QStringLiteral("Anulada"), &OrvaneColors::danger};
    if (estado == QStringLiteral("devuelta_parcial"))
        return Insignia{QStringLiteral("Devuelta parcial"), &OrvaneColors::warning};
    return std::nullopt;
}

std::optional<Insignia> tipoDocumentoVenta(const QString &tipo)
{
    if (tipo == QStringLiteral("factura"))
        return Insignia{QStringLiteral("Factura electrónica"), &OrvaneColors::accent};
    if (tipo == QStringLiteral("equivalente"))
        return Insignia{QStringLiteral("Doc. equivalente POS"), &OrvaneColors::info};
    return std::nullopt;
}

// An absent DIAN state compares unequal to every literal, so it gives no badge.
std::optional<Insignia> estadoDianVenta(const std::optional<QString> &estado)
{
    if (estado == QStringLiteral("pendiente"))
        return Insignia{QStringLiteral("En cola DIAN"), &OrvaneColors::warning};
    if (estado == QStringLiteral("emitida"))
        return Insignia{QStringLiteral("Emitida DIAN"), &OrvaneColors::success};
    if (estado == QStringLiteral("rechazada"))
        return Insignia{QStringLiteral("Rechazada DIAN"), &OrvaneColors::danger};
    return std::nullopt;
}

// One row per tax, in the sale's order. The percentage is the amount over the base, rounded:
// 800.000 centavos over 10.000.000 is 0,08, so "(8%)"; with a base of 0 or less no percentage is
// added, which avoids dividing by zero.
QList<OtroTributo> filasOtrosTributos(const DocumentoVenta &v)
{
    QList<OtroTributo> filas;
    for (const ImpuestoVenta &i : v.impuestos()) {
        QString etiqueta = i.tributo == QStringLiteral("INC") ? QStringLiteral("Impuesto al consumo") : i.tributo;
        if (i.base > Dinero())
            etiqueta += QStringLiteral(" (%1%)").arg(qint64(std::round(double(i.valor.centavos()) / double(i.base.centavos()) * 100.0)));
        filas.append({etiqueta, i.valor});
    }
    return filas;
}

// The IVA row hides only when IVA is zero and other taxes are listed; a zero IVA with no other tax
// still shows "IVA $ 0".
bool mostrarFilaIva(const DocumentoVenta &v)
{
    return !(v.iva().esCero() && !filasOtrosTributos(v).isEmpty());
}

// A ReteIVA or ReteICA above 0 is what makes the first withholding be named "Retención en la
// fuente" so it reads apart from them.
bool tieneRetencionesNuevas(const DocumentoVenta &v)
{
    return v.valorReteiva() > Dinero() || v.valorReteica() > Dinero();
}

QString etiquetaRetencion(const DocumentoVenta &v)
{
    // The rate is appended only when the sale has both a withholding concept and a rate; with
    // neither ReteIVA nor ReteICA the label stays plain "Retención".
    QString e = tieneRetencionesNuevas(v) ? QStringLiteral("Retención en la fuente") : QStringLiteral("Retención");
    // The rate as es-CO writes it: "2,5%", never "2.5%".
    if (const std::optional<double> tarifa = v.tarifaRetencion(); v.conceptoRetencion() && tarifa)
        e += QStringLiteral(" (") + moneda::formatearNumero(*tarifa, 0, 3) + QStringLiteral("%)");
    return e;
}

namespace {

// The object name is set only when one is given, so unnamed labels keep Qt's empty default.
QLabel *texto(const QString &t, AppTextStyle estilo, RolColor rol, QWidget *padre, const QString &nombre = {})
{
    QLabel *l = AppType::etiqueta(t, estilo, rol, padre);
    if (!nombre.isEmpty())
        l->setObjectName(nombre);
    return l;
}

QString dinero(Dinero d)
{
    // Amounts are formatted from the whole pesos that pesos() returns.
    return moneda::formatoMoneda(d.pesos());
}

// One item row: the icon, then a column with the bold name, the modifiers and the unit price, then
// a right column with the quantity and the line amount.
QWidget *filaLinea(const DetalleVenta &d, QWidget *padre)
{
    auto *w = new QWidget(padre);
    w->setObjectName(QStringLiteral("lineaVenta"));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(12);
    // The icon is told whether the item is a service, from tipo_item.
    h->addWidget(new IconoLinea(d.json.value(QStringLiteral("tipo_item")).toString() == QStringLiteral("servicio"), w), 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    QLabel *nombre = texto(d.nombre(), AppTextStyle::body, &OrvaneColors::text1, w, QStringLiteral("nombreLinea"));
    QFont f = nombre->font();
    f.setWeight(QFont::Bold);
    nombre->setFont(f);
    nombre->setWordWrap(true);
    col->addWidget(nombre);
    // The modifier line appears only when there are modifiers, their names joined with ", ".
    const QList<QJsonObject> mods = d.modificadores();
    if (!mods.isEmpty()) {
        QStringList nombres;
        for (const QJsonObject &m : mods)
            nombres << m.value(QStringLiteral("nombre")).toString();
        QLabel *m = texto(nombres.join(QStringLiteral(", ")), AppTextStyle::caption, &OrvaneColors::text2, w, QStringLiteral("modificadores"));
        m->setWordWrap(true);
        col->addWidget(m);
    }
    // A line without a unit price shows it as $ 0.
    col->addWidget(texto(QStringLiteral("Unitario: ") + dinero(d.precioUnitario().value_or(Dinero())), AppTextStyle::caption, &OrvaneColors::text3,
                         w, QStringLiteral("unitario")));
    h->addLayout(col, 1);
    auto *der = new QVBoxLayout;
    der->setSpacing(2);
    der->addWidget(texto(QStringLiteral("x") + cantidad::formatearCantidad(d.cantidad()), AppTextStyle::caption, &OrvaneColors::text2, w,
                         QStringLiteral("cantidad")),
                   0, Qt::AlignRight);
    QLabel *monto = texto(dinero(d.montoLinea()), AppTextStyle::body, &OrvaneColors::accent, w, QStringLiteral("montoLinea"));
    // The line amount reuses the name's bold font.
    monto->setFont(f);
    der->addWidget(monto, 0, Qt::AlignRight);
    // The stretch keeps quantity and amount at the top when the name or modifiers wrap onto more
    // lines.
    der->addStretch(1);
    h->addLayout(der);
    return w;
}
}

VentaDetalleView::VentaDetalleView(DocumentoVenta venta, QWidget *parent) : QWidget(parent), venta_(std::move(venta))
{
    setObjectName(QStringLiteral("ventaDetalle"));
    const DocumentoVenta &v = venta_;
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    QList<Insignia> insignias;
    // Badges are gathered in a fixed order: the sale state, then the document kind, then the DIAN
    // state.
    for (const std::optional<Insignia> &i : {estadoVenta(v.estado()), tipoDocumentoVenta(v.tipoDocumentoDian()), estadoDianVenta(v.estadoDian())})
        if (i)
            insignias << *i;
    // The badges row shows with a state badge or a document kind (a DIAN state alone is not enough).
    if (estadoVenta(v.estado()) || tipoDocumentoVenta(v.tipoDocumentoDian())) {
        auto *fila = new QWidget(this);
        fila->setObjectName(QStringLiteral("insignias"));
        auto *flujo = new FlujoLayout(fila, Qt::AlignLeft, 8, 6);
        for (const Insignia &i : insignias)
            flujo->addWidget(new AppStatusBadge(i, fila));
        col->addWidget(fila);
    }
    // The customer row shows only when the sale has a customer name.
    if (const std::optional<QString> cliente = v.nombreCliente()) {
        QLabel *c = texto(QStringLiteral("Cliente: ") + *cliente, AppTextStyle::body, &OrvaneColors::text1, this, QStringLiteral("clienteVenta"));
        c->setWordWrap(true);
        col->addWidget(c);
    }
    col->addWidget(new AppDivisor(this));
    for (const DetalleVenta &d : v.detalles())
        col->addWidget(filaLinea(d, this));
    col->addWidget(new AppDivisor(this));

    // Each amount row is an AppFilaDato; a null role leaves its default colour.
    const auto monto = [&](const QString &etiqueta, const QString &valor, const QString &nombre, RolColor rol = nullptr) {
        col->addWidget(new AppFilaDato(etiqueta, valor, {.rol = rol, .nombre = nombre}, this));
    };
    monto(QStringLiteral("Subtotal"), dinero(v.subtotal()), QStringLiteral("subtotal"));
    if (mostrarFilaIva(v))
        monto(QStringLiteral("IVA"), dinero(v.iva()), QStringLiteral("iva"));
    for (const OtroTributo &t : filasOtrosTributos(v))
        monto(t.etiqueta, dinero(t.valor), QStringLiteral("otroTributo"));
    // Each withholding shows only above 0, as a deduction with "- " in the danger colour, in the
    // order Retención, ReteIVA, ReteICA.
    if (v.valorRetencion() > Dinero())
        monto(etiquetaRetencion(v), QStringLiteral("- ") + dinero(v.valorRetencion()), QStringLiteral("retencion"), &OrvaneColors::danger);
    if (v.valorReteiva() > Dinero())
        monto(QStringLiteral("ReteIVA"), QStringLiteral("- ") + dinero(v.valorReteiva()), QStringLiteral("reteiva"), &OrvaneColors::danger);
    if (v.valorReteica() > Dinero())
        monto(QStringLiteral("ReteICA"), QStringLiteral("- ") + dinero(v.valorReteica()), QStringLiteral("reteica"), &OrvaneColors::danger);
    // The tip row shows only when a tip above 0 was charged.
    if (v.propina() > Dinero())
        monto(QStringLiteral("Propina (voluntaria)"), dinero(v.propina()), QStringLiteral("propina"));

    const QList<FormaPago> pagos = v.pagos();
    if (!pagos.isEmpty()) {
        col->addSpacing(4);
        col->addWidget(texto(QStringLiteral("FORMAS DE PAGO"), AppTextStyle::label, nullptr, this, QStringLiteral("tituloPagos")));
        for (const FormaPago &p : pagos) {
            // A blank reference is dropped, so the row reads "Tarjeta" rather than "Tarjeta · ";
            // otherwise "Tarjeta · 1234".
            const QString ref = p.referencia.value_or(QString()).trimmed();
            monto(ref.isEmpty() ? p.metodo : p.metodo + QStringLiteral(" · ") + ref, dinero(p.monto), QStringLiteral("pago"));
        }
    }
    col->addWidget(new AppDivisor(this));
    col->addWidget(new AppFilaDato(QStringLiteral("TOTAL FACTURADO"), dinero(v.total()),
                                   {.rol = &OrvaneColors::accent, .grande = true, .nombre = QStringLiteral("totalFacturado")}, this));
}
