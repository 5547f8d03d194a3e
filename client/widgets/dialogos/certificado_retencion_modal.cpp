/*
 * Builds and shows the withholding certificate from the JSON the server returns, either for one
 * customer document or for a supplier over a period. Both show paths fetch the certificate through
 * ReporteService and pass it to mostrarOAvisar. If the calling widget has gone, the result is
 * dropped; if there is no certificate, an error toast appears; otherwise a modal opens around the
 * body from construir. construir lays the sections out top to bottom: withholder, withheld party,
 * one row per withholding, totals per kind, then the grand total. Missing text values show as a
 * dash. BotonCertificadoRetencion stores a document's kind and id and opens the customer path when
 * pressed.
 */
#include "widgets/dialogos/certificado_retencion_modal.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "services/negocio_service.h"
#include "services/reporte_service.h"
#include "services/resultado_servicio.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/orvane_toast.h"

namespace {
QString guion(const QString &t)
{
    // Keeps a row from showing an empty value: "" becomes "-".
    return t.isEmpty() ? QStringLiteral("-") : t;
}

QString dinero(const QJsonValue &v)
{
    // The value is read through lectura::dinero before formatting, so numbers and numeric texts
    // both reach the currency format.
    return moneda::formatoMoneda(lectura::dinero(v));
}

QLabel *etiqueta(const QString &t, AppTextStyle estilo, RolColor rol, QWidget *padre, int peso = 0)
{
    // A weight of 0 keeps the text style's own weight; 600 and 700 override it.
    QLabel *l = AppType::etiqueta(t, estilo, rol, padre);
    if (peso) {
        QFont f = l->font();
        f.setWeight(QFont::Weight(peso));
        l->setFont(f);
    }
    return l;
}

// One label-value row: the label at the left in the secondary colour, the value at the right.
QWidget *fila(const QString &label, const QString &valor, QWidget *padre, bool fuerte = false, const QString &nombre = {})
{
    auto *w = new QWidget(padre);
    if (!nombre.isEmpty())
        w->setObjectName(nombre);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 3, 0, 3);
    l->addWidget(etiqueta(label, AppTextStyle::body, &OrvaneColors::text2, w));
    l->addStretch(1);
    // Strong rows show their value at weight 700, the rest at 600.
    QLabel *v = etiqueta(valor, AppTextStyle::body, &OrvaneColors::text1, w, fuerte ? 700 : 600);
    // Each value label has the same object name, so it can be found under its row's name (for
    // example "retenedorNit").
    v->setObjectName(QStringLiteral("valor"));
    // The value can be selected with the mouse, so an identification or amount can be copied.
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(v);
    return w;
}

QWidget *seccion(const QString &titulo, const QList<QWidget *> &filas, QWidget *padre)
{
    auto *w = new QWidget(padre);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    col->addWidget(etiqueta(titulo, AppTextStyle::label, nullptr, w));
    for (QWidget *f : filas) {
        // Each row was built with the body as parent and is moved into the section here.
        f->setParent(w);
        col->addWidget(f);
    }
    return w;
}

// One withholding: kind · concept, the base and rate under it, the amount at the right.
QWidget *filaDesglose(const QJsonObject &e, QWidget *padre)
{
    auto *w = new QWidget(padre);
    w->setObjectName(QStringLiteral("desglose"));
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 4, 0, 4);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(1);
    // A withholding with no kind is shown as "fuente".
    const QString tipo = lectura::texto(e.value(QStringLiteral("tipo")), QStringLiteral("fuente"));
    QLabel *t = etiqueta(CertificadoRetencionModal::etiquetaTipo(tipo) + QStringLiteral(" · ") +
                             guion(config_negocio::textoDe(e.value(QStringLiteral("concepto")))),
                         AppTextStyle::body, &OrvaneColors::text1, w, 700);
    t->setObjectName(QStringLiteral("tituloDesglose"));
    textos->addWidget(t);
    // The rate comes as a number or its text with a decimal point ("0.966"); on screen, "0,966%".
    const QString tarifa = config_negocio::textoDe(e.value(QStringLiteral("tarifa_pct"))).trimmed();
    // The conversion is locale-free, so "0.966" parses. An empty rate shows as "0%". A rate that
    // does not parse, such as "n/a", is shown as it comes: "n/a%".
    bool esNumero = false;
    const double pct = tarifa.toDouble(&esNumero);
    QLabel *d = etiqueta(QStringLiteral("Base ") + dinero(e.value(QStringLiteral("base"))) + QStringLiteral(" · tarifa ") +
                             (tarifa.isEmpty() ? QStringLiteral("0") : esNumero ? cantidad::formatearCantidad(pct) : tarifa) + QLatin1Char('%'),
                         AppTextStyle::caption, nullptr, w);
    d->setObjectName(QStringLiteral("detalleDesglose"));
    textos->addWidget(d);
    l->addLayout(textos, 1);
    // The amount is drawn in the danger colour, unlike the plain values of the other rows.
    QLabel *v = etiqueta(dinero(e.value(QStringLiteral("valor"))), AppTextStyle::body, &OrvaneColors::danger, w, 700);
    v->setObjectName(QStringLiteral("valorDesglose"));
    l->addWidget(v, 0, Qt::AlignVCenter);
    return w;
}

// Shows the certificate when the calling view is still there; without one, the error toast.
QCoro::Task<> mostrarOAvisar(QPointer<QWidget> contexto, std::optional<QJsonObject> cert, QString encabezado, QString sinCertificado)
{
    // The view may have closed while the request was out; in that case neither a toast nor a
    // dialog appears.
    if (!contexto)
        co_return;
    if (!cert) {
        OrvaneToast::error(contexto, sinCertificado);
        co_return;
    }
    const QJsonObject certificado = *cert;
    QWidget *cuerpo = CertificadoRetencionModal::construir(certificado, encabezado);
    // The button closes whatever modal holds this body, so it needs no handle to the dialog.
    auto *cerrar = AppButton::primary(QStringLiteral("Cerrar"), {.onPressed = [cuerpo] { AppModal::cerrar(cuerpo); }});
    cerrar->setObjectName(QStringLiteral("cerrarCertificado"));
    // The certificate's code appears as the subtitle, under the fixed title.
    co_await AppModal::show(contexto, QStringLiteral("Certificado de retención"), cuerpo,
                            {.actions = {cerrar}, .maxHeight = 640, .subtitle = config_negocio::textoDe(certificado.value(QStringLiteral("codigo"))),
                             .width = 520});
}
}

bool tieneRetencionesPracticadas(const QJsonObject &documento)
{
    // A void took the withholdings back: the server has nothing to certify.
    if (documento.value(QStringLiteral("estado")).toString() == QStringLiteral("anulada"))
        return false;
    // One positive amount is enough. For example, valor_reteiva 0 and valor_reteica 1200 gives
    // true.
    for (const char *k : {"valor_retencion", "valor_reteiva", "valor_reteica"})
        if (lectura::numero(documento.value(QLatin1String(k))) > 0)
            return true;
    return false;
}

QString CertificadoRetencionModal::etiquetaTipo(const QString &tipo)
{
    // Only the exact lowercase keys are translated. "Fuente" or "IVA" falls through and is
    // returned unchanged.
    if (tipo == QStringLiteral("fuente"))
        return QStringLiteral("Retención en la fuente");
    if (tipo == QStringLiteral("iva"))
        return QStringLiteral("ReteIVA");
    if (tipo == QStringLiteral("ica"))
        return QStringLiteral("ReteICA");
    return tipo;
}

QWidget *CertificadoRetencionModal::construir(const QJsonObject &c, const QString &encabezadoRetenido)
{
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("certificadoRetencion"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);

    const QJsonObject retenedor = c.value(QStringLiteral("retenedor")).toObject();
    QString nit = guion(config_negocio::textoDe(retenedor.value(QStringLiteral("nit"))));
    // The check digit is appended only when present and not null. For example, nit "123" with dv
    // "4" shows as "123-4".
    if (retenedor.contains(QStringLiteral("dv")) && !retenedor.value(QStringLiteral("dv")).isNull())
        nit += QLatin1Char('-') + config_negocio::textoDe(retenedor.value(QStringLiteral("dv")));
    col->addWidget(seccion(QStringLiteral("RETENEDOR (este negocio)"),
                           {fila(QStringLiteral("Nombre"), guion(config_negocio::textoDe(retenedor.value(QStringLiteral("nombre")))), cuerpo, false,
                                 QStringLiteral("retenedorNombre")),
                            fila(QStringLiteral("NIT"), nit, cuerpo, false, QStringLiteral("retenedorNit"))},
                           cuerpo));
    const QJsonObject retenido = c.value(QStringLiteral("retenido")).toObject();
    col->addWidget(seccion(encabezadoRetenido,
                           {fila(QStringLiteral("Nombre"), guion(config_negocio::textoDe(retenido.value(QStringLiteral("nombre")))), cuerpo, false,
                                 QStringLiteral("retenidoNombre")),
                            fila(QStringLiteral("Identificación"), guion(config_negocio::textoDe(retenido.value(QStringLiteral("identificacion")))),
                                 cuerpo, false, QStringLiteral("retenidoIdentificacion"))},
                           cuerpo));

    auto *desglose = new QVBoxLayout;
    desglose->setSpacing(0);
    desglose->addWidget(etiqueta(QStringLiteral("DESGLOSE POR RETENCIÓN"), AppTextStyle::label, nullptr, cuerpo));
    // If "desglose" is missing or not an array, only the heading is shown.
    for (const QJsonValue &v : c.value(QStringLiteral("desglose")).toArray())
        desglose->addWidget(filaDesglose(v.toObject(), cuerpo));
    col->addLayout(desglose);

    auto *divisor = new QFrame(cuerpo);
    divisor->setFrameShape(QFrame::HLine);
    divisor->setFixedHeight(1);
    // The colour is applied again on each theme change, so the divider follows the current theme's
    // border colour.
    alCambiarTema(divisor, [divisor] { divisor->setStyleSheet(QStringLiteral("background:%1; border:none;").arg(OrvaneColors::c().border.name())); });
    col->addWidget(divisor);

    auto *totales = new QVBoxLayout;
    totales->setSpacing(0);
    const QJsonObject porTipo = c.value(QStringLiteral("totales_por_tipo")).toObject();
    // The server's order: fuente, iva, ica, then any other kind.
    QStringList claves = porTipo.keys();
    const QStringList orden = {QStringLiteral("fuente"), QStringLiteral("iva"), QStringLiteral("ica")};
    // keys() returns the keys alphabetically: "fuente", "ica", "iva", "otro". Their ranks are 0,
    // 2, 1, 3, so they sort to fuente, iva, ica, otro. Unknown kinds all share rank 3, and the
    // stable sort keeps them alphabetical.
    std::stable_sort(claves.begin(), claves.end(), [&orden](const QString &a, const QString &b) {
        const auto i = [&orden](const QString &k) { const qsizetype n = orden.indexOf(k); return n < 0 ? orden.size() : n; };
        return i(a) < i(b);
    });
    for (const QString &k : claves)
        totales->addWidget(fila(etiquetaTipo(k), dinero(porTipo.value(k)), cuerpo, true, QStringLiteral("total_") + k));
    col->addLayout(totales);

    auto *total = new QWidget(cuerpo);
    total->setObjectName(QStringLiteral("totalRetenido"));
    auto *tl = new QHBoxLayout(total);
    tl->setContentsMargins(0, 4, 0, 0);
    tl->addWidget(etiqueta(QStringLiteral("TOTAL RETENIDO"), AppTextStyle::title, &OrvaneColors::accent, total));
    tl->addStretch(1);
    // The grand total is read from "total_retenido" and is not summed here from the rows above.
    QLabel *valor = etiqueta(dinero(c.value(QStringLiteral("total_retenido"))), AppTextStyle::headline, &OrvaneColors::accent, total);
    valor->setObjectName(QStringLiteral("valor"));
    tl->addWidget(valor);
    col->addWidget(total);
    return cuerpo;
}

QCoro::Task<> CertificadoRetencionModal::show(QWidget *contexto, qint64 idDocumento, QString tipo)
{
    // The pointer is taken before the await, so mostrarOAvisar can tell whether the view closed
    // during the request.
    QPointer<QWidget> c(contexto);
    const std::optional<QJsonObject> cert = co_await ReporteService::certificadoRetencion(tipo, idDocumento);
    co_await mostrarOAvisar(c, cert, QStringLiteral("RETENIDO (el cliente)"), QStringLiteral("No se pudo cargar el certificado de retención"));
}

QCoro::Task<> CertificadoRetencionModal::showProveedor(QWidget *contexto, std::optional<QDate> desde, std::optional<QDate> hasta,
                                                      qint64 idNegocio, qint64 idProveedor)
{
    QPointer<QWidget> c(contexto);
    // When no period is given, the dates go through as empty optionals; the service decides what
    // that means.
    const std::optional<QJsonObject> cert = co_await ReporteService::certificadoProveedor(idNegocio, idProveedor, desde, hasta);
    co_await mostrarOAvisar(c, cert, QStringLiteral("RETENIDO (el proveedor)"),
                            QStringLiteral("No hay retenciones practicadas a este proveedor en el período"));
}

BotonCertificadoRetencion::BotonCertificadoRetencion(QString tipo, qint64 idDocumento, QWidget *parent)
    : AppButton(Variante::ghost, QStringLiteral("Ver certificado de retención"), {.icono = QStringLiteral("receipt"), .small = true}, parent),
      tipo_(std::move(tipo)), idDocumento_(idDocumento)
{
    setObjectName(QStringLiteral("botonCertificadoRetencion"));
    // Each press fetches the certificate again, using the kind and id stored in the button.
    setOnPressedAsync([this] { return CertificadoRetencionModal::show(this, idDocumento_, tipo_); });
}
