/*
 * Shared dialog and paper helpers for the quotation screens. `preguntar` and `avisar` build a
 * body, attach buttons that close the modal through a guarded pointer to that body, and await
 * `AppModal::show`. `imprimir` and `guardarPdf` both go through `conPapel`, which gathers the
 * session's business identity and logo, runs the given action, and turns an `ErrorExportacion`
 * into a warning toast.
 */
#include "screens/cotizaciones_comun.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/logo_negocio_provider.h"
#include "theme/app_theme.h"
#include "utils/export/cotizacion_pdf.h"
#include "utils/export/error_exportacion.h"
#include "utils/export/guardar_archivo_io.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/orvane_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace cotizaciones {

QWidget *iconoYTexto(const QString &icono, RolColor rol, const QString &texto, const QString &nombreTexto)
{
    auto *cuerpo = new QWidget;
    auto *h = new QHBoxLayout(cuerpo);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(14);
    h->addWidget(new AppIconView(icono, 28, rol, cuerpo), 0, Qt::AlignTop);
    QLabel *t = AppType::etiqueta(texto, AppTextStyle::body, nullptr, cuerpo);
    t->setWordWrap(true);
    t->setObjectName(nombreTexto);
    h->addWidget(t, 1);
    return cuerpo;
}

// Both buttons capture a `QPointer` to the body, so a press after the body is gone closes nothing.
// The answer counts as true only when `AppModal::show` returns a bool `true`; any other value it
// returns reads as false.
QCoro::Task<bool> preguntar(QWidget *contexto, Pregunta p)
{
    QWidget *cuerpo = iconoYTexto(p.icono, p.rol, p.texto, QStringLiteral("textoPregunta"));
    QPointer<QWidget> pc(cuerpo);
    auto *no = AppButton::ghost(p.cancelar, {.onPressed = [pc] {
                                    if (pc)
                                        AppModal::cerrar(pc, false);
                                }});
    no->setObjectName(QStringLiteral("cancelarPregunta"));
    const auto si = [pc] {
        if (pc)
            AppModal::cerrar(pc, true);
    };
    AppButton *acepta = p.peligro ? AppButton::danger(p.aceptar, {.icono = p.iconoAceptar, .onPressed = si})
                                  : AppButton::primary(p.aceptar, {.icono = p.iconoAceptar, .onPressed = si});
    acepta->setObjectName(p.nombreAceptar);
    const QVariant r = co_await AppModal::show(contexto, p.titulo, cuerpo, {.actions = {no, acepta}, .subtitle = p.subtitulo, .width = p.ancho});
    co_return r.typeId() == QMetaType::Bool && r.toBool();
}

// Unlike `preguntar`, the body is a plain `QLabel` with no icon. The single button closes the
// modal through that label's guarded pointer.
QCoro::Task<> avisar(QWidget *contexto, QString titulo, QString subtitulo, QString texto, int ancho)
{
    auto *t = new QLabel(texto);
    t->setWordWrap(true);
    t->setObjectName(QStringLiteral("textoAviso"));
    QPointer<QWidget> pt(t);
    auto *entendido = AppButton::primary(QStringLiteral("Entendido"), {.onPressed = [pt] {
                                             if (pt)
                                                 AppModal::cerrar(pt);
                                         }});
    co_await AppModal::show(contexto, titulo, t, {.actions = {entendido}, .subtitle = subtitulo, .width = ancho});
}

// Without a session this returns an empty object, so the paper is printed with no business
// identity.
QJsonObject negocio(AmbitoRaiz &ambito)
{
    const std::optional<UsuarioSesion> s = ambito.auth().state();
    return s ? CotizacionPdf::negocioDe(s->json) : QJsonObject();
}

namespace {
// The quotation's paper with the session's identity and logo: `hacer` prints or saves it; a
// failure is a warning toast over `pantalla` that starts with `fallo`.
using HacerPapel = std::function<QCoro::Task<>(const QJsonObject &negocio, const std::optional<QByteArray> &logo, QWidget *pantalla)>;
// The screen can be destroyed while the logo is being fetched. The `QPointer` check after that
// await stops the action from running over a dead widget. Only `ErrorExportacion` is caught; any
// other exception leaves this task.
QCoro::Task<> conPapel(QWidget *pantalla, AmbitoRaiz &ambito, QString fallo, HacerPapel hacer)
{
    QPointer<QWidget> yo(pantalla);
    const QJsonObject n = negocio(ambito);
    const std::optional<QByteArray> logo = co_await logoParaImprimir(ambito);
    if (!yo)
        co_return;
    try {
        co_await hacer(n, logo, yo);
    } catch (const ErrorExportacion &e) {
        // The screen is checked again because `hacer` also awaits, so the screen may have closed
        // before the failure arrived.
        if (yo)
            OrvaneToast::warning(yo, fallo + e.texto());
    }
}
}

// `rollo` is passed unchanged to `CotizacionPdf::imprimir`, which also receives the live screen.
QCoro::Task<> imprimir(QWidget *pantalla, AmbitoRaiz &ambito, QJsonObject cotizacion, bool rollo)
{
    co_await conPapel(pantalla, ambito, QStringLiteral("No se pudo abrir la impresión: "),
                      [cotizacion, rollo](const QJsonObject &n, const std::optional<QByteArray> &logo, QWidget *yo) -> QCoro::Task<> {
                          co_await CotizacionPdf::imprimir(cotizacion, n, logo, rollo, yo);
                      });
}

// The screen argument is ignored here. The PDF is built in memory and handed to `guardarYAbrir`
// under the quotation's file name.
QCoro::Task<> guardarPdf(QWidget *pantalla, AmbitoRaiz &ambito, QJsonObject cotizacion, bool rollo)
{
    co_await conPapel(pantalla, ambito, QStringLiteral("No se pudo guardar el PDF: "),
                      [cotizacion, rollo](const QJsonObject &n, const std::optional<QByteArray> &logo, QWidget *) -> QCoro::Task<> {
                          co_await guardar_archivo_io::guardarYAbrir(CotizacionPdf::nombreArchivo(cotizacion),
                                                                     CotizacionPdf::construir(cotizacion, n, logo, rollo));
                      });
}

}
