/*
 * Runs the confirmation flows for deleting, deactivating and reactivating master data as
 * coroutines that each return a bool. confirmarEliminacion awaits the caller's check and picks one
 * of three modals from its answer: blocked, delete or deactivate. It then awaits the user's choice
 * through AppModal, and only after that awaits the caller's action and reports it in a toast.
 * confirmarReactivacion asks a single question and optionally runs an action. The calling view can
 * close at any await, so each flow holds it in a QPointer and checks it again before touching the
 * UI.
 */
#include "widgets/shared/eliminar_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>

#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/orvane_toast.h"

namespace {
// A 40×40 tile behind a warning icon: a rounded square in the role colour at 12 % opacity, with
// the icon in the full colour. rol_ is a pointer to a member of OrvaneColors and is read at each
// paint, so the tile follows the current theme.
class CajaIcono : public QWidget {
public:
    CajaIcono(char32_t icono, EstiloIcono estilo, RolColor rol, QWidget *p)
        : QWidget(p), icono_(icono), estilo_(estilo), rol_(rol)
    {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor c = OrvaneColors::c().*rol_;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(conOpacidad(c, 0.12));
        p.drawRoundedRect(QRectF(rect()), 9, 9);
        pintarIcono(p, rect(), icono_, estilo_, 22, c);
    }

private:
    char32_t icono_;
    EstiloIcono estilo_;
    RolColor rol_;
};

// Builds a modal body with no parent: the icon tile at the top left, and beside it the text, which
// takes all spare width, wraps and can be selected by mouse.
QWidget *filaAviso(char32_t icono, EstiloIcono estilo, RolColor rol, const QString &texto)
{
    auto *w = new QWidget;
    auto *fila = new QHBoxLayout(w);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(14);
    fila->addWidget(new CajaIcono(icono, estilo, rol, w), 0, Qt::AlignTop);
    auto *l = AppType::etiqueta(texto, AppTextStyle::body, &OrvaneColors::text1, w);
    l->setObjectName(QStringLiteral("textoAviso"));
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    fila->addWidget(l, 1, Qt::AlignTop);
    return w;
}

// A context counts as gone when it was destroyed or is hidden, so the flow stops before opening a
// modal or running the action over a view the user no longer sees.
bool vivo(const QPointer<QWidget> &w)
{
    return w && w->isVisible();
}

// Any non-string value, including a number or null, reads as an empty string.
QString textoDe(const QJsonObject &o, const char *clave)
{
    const QJsonValue v = o.value(QLatin1String(clave));
    return v.isString() ? v.toString() : QString();
}

// Returns the first non-empty text among message, mensaje and error, in that order, or an empty
// string when none holds one.
QString mensajeDe(const QJsonObject &o)
{
    // A refusal's text may come under `error` (the server's error answers).
    for (const char *clave : {"message", "mensaje", "error"})
        if (const QString m = textoDe(o, clave); !m.isEmpty())
            return m;
    return {};
}
}

namespace eliminar_dialog {
ConsultaJson verificarEnRuta(GetJson get, const QString &recurso, const QString &id)
{
    // Trailing slashes are dropped so the path has a single separator: recurso "clientes/" and id
    // "7" give "clientes/7/eliminable". The path is built once, and the returned callable only
    // repeats the GET.
    QString base = recurso;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString ruta = base + QLatin1Char('/') + id + QStringLiteral("/eliminable");
    return [get = std::move(get), ruta]() { return get(ruta); };
}

QCoro::Task<bool> confirmarEliminacion(ConsultaJson verificar, QWidget *contexto, ConsultaJson accion,
                                       const QString &sustantivo)
{
    // Held as a QPointer because the widget can be destroyed while the check or the modal is
    // awaited.
    QPointer<QWidget> ctx(contexto);
    const QJsonObject estado = co_await verificar();
    if (!vivo(ctx))
        co_return false;
    // Only an explicit false fails; an answer without success goes on to the flags below.
    if (estado.value(QStringLiteral("success")) == QJsonValue(false)) {
        const QString m = mensajeDe(estado);
        OrvaneToast::error(ctx, m.isEmpty() ? QStringLiteral("No se pudo verificar el registro") : m);
        co_return false;
    }
    const QString nombre = textoDe(estado, "nombre");
    const QString motivo = textoDe(estado, "motivo");
    // Both flags count only when they are the JSON value true, so a missing flag or a string reads
    // as false, which leads to the deactivate branch.
    const bool bloqueado = estado.value(QStringLiteral("bloqueado")) == QJsonValue(true);
    const bool puedeEliminar = estado.value(QStringLiteral("puede_eliminar")) == QJsonValue(true);

    // A block takes precedence over puede_eliminar: the modal only explains the reason and offers
    // one button, and the flow returns false however it is closed.
    if (bloqueado) {
        auto *cuerpo = filaAviso(0xE3DE, EstiloIcono::regular, &OrvaneColors::danger,
                                 motivo.isEmpty() ? QStringLiteral("Este registro no se puede eliminar ni desactivar.")
                                                  : motivo);
        QPointer<QWidget> pc(cuerpo);
        auto *entendido = AppButton::ghost(QStringLiteral("Entendido"), {.onPressed = [pc] {
                                               if (pc)
                                                   AppModal::cerrar(pc);
                                           }});
        co_await AppModal::show(ctx, QStringLiteral("Acción no disponible"), cuerpo,
                                {.actions = {entendido}, .subtitle = nombre, .width = 440});
        co_return false;
    }

    QWidget *cuerpo = nullptr;
    QString titulo;
    AppButton *confirmar = nullptr;
    if (puedeEliminar) {
        titulo = QStringLiteral("Eliminar ") + sustantivo;
        cuerpo = filaAviso(0xE4A8, EstiloIcono::fill, &OrvaneColors::danger,
                           QStringLiteral("Vas a eliminar permanentemente a \"") + nombre
                               + QStringLiteral("\". Esta acción no se puede deshacer."));
        confirmar = AppButton::danger(QStringLiteral("Eliminar"), {.icono = QStringLiteral("trash")});
    } else {
        titulo = QStringLiteral("Desactivar ") + sustantivo;
        // With nombre "Ana" and motivo "Tiene ventas" the text reads: "Ana" tiene ventas, por lo
        // que no se puede eliminar...
        QString texto = QLatin1Char('"') + nombre + QStringLiteral("\" ");
        if (!motivo.isEmpty())
            texto += motivo.toLower() + QStringLiteral(", por lo que ");
        texto += QStringLiteral("no se puede eliminar. Se desactivará para conservar el historial y podrás "
                                "reactivarlo más adelante.");
        cuerpo = filaAviso(0xE224, EstiloIcono::regular, &OrvaneColors::warning, texto);
        confirmar = AppButton::primary(QStringLiteral("Desactivar"), {.icono = QStringLiteral("eye-slash")});
    }
    // Both buttons close the modal by its body, confirm with true and cancel with false; the
    // QPointer stops a late press from reaching a deleted body.
    QPointer<QWidget> pc(cuerpo);
    confirmar->setOnPressed([pc] {
        if (pc)
            AppModal::cerrar(pc, true);
    });
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pc] {
                                          if (pc)
                                              AppModal::cerrar(pc, false);
                                      }});
    const QVariant r = co_await AppModal::show(ctx, titulo, cuerpo,
                                               {.actions = {cancelar, confirmar}, .subtitle = nombre, .width = 440});
    // Only a boolean true counts as confirmed; a modal closed any other way yields a value that is
    // not a bool, and that is treated as cancel.
    if (!(r.typeId() == QMetaType::Bool && r.toBool()))
        co_return false;
    if (!vivo(ctx))
        co_return false;
    const QJsonObject resultado = co_await accion();
    const bool ok = resultado.value(QStringLiteral("success")) == QJsonValue(true);
    // If the view was destroyed during the action, the result is still returned but no toast is
    // shown; a view that is only hidden still gets one.
    if (!ctx)
        co_return ok;
    const QString m = mensajeDe(resultado);
    if (ok)
        OrvaneToast::success(ctx, m.isEmpty() ? QStringLiteral("Operación realizada") : m);
    else
        OrvaneToast::error(ctx, m.isEmpty() ? QStringLiteral("No se pudo completar") : m);
    co_return ok;
}
}

namespace eliminar_dialog {
// The strings are taken by value so they stay valid across the coroutine's suspensions.
QCoro::Task<bool> confirmarReactivacion(QWidget *contexto, QString sustantivo, QString pregunta, QString nombre, ConsultaJson accion,
                                        QString boton)
{
    QPointer<QWidget> ctx(contexto);
    auto *cuerpo = AppType::etiqueta(pregunta, AppTextStyle::body);
    cuerpo->setObjectName(QStringLiteral("textoReactivar"));
    cuerpo->setWordWrap(true);
    QPointer<QWidget> pc(cuerpo);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pc] {
                                          if (pc)
                                              AppModal::cerrar(pc, false);
                                      }});
    auto *confirmar = AppButton::primary(boton.isEmpty() ? QStringLiteral("Reactivar") : boton, {.icono = QStringLiteral("arrow-counter-clockwise"), .onPressed = [pc] {
                                             if (pc)
                                                 AppModal::cerrar(pc, true);
                                         }});
    confirmar->setObjectName(QStringLiteral("confirmarReactivar"));
    const QVariant r = co_await AppModal::show(ctx, QStringLiteral("Reactivar ") + sustantivo, cuerpo,
                                               {.actions = {cancelar, confirmar}, .subtitle = nombre, .width = 440});
    // Cancel, a non-bool result or a vanished view each end the flow without running the action.
    if (!vivo(ctx) || !(r.typeId() == QMetaType::Bool && r.toBool()))
        co_return false;
    if (!accion)
        co_return true;
    const QJsonObject resultado = co_await accion();
    const bool ok = resultado.value(QStringLiteral("success")) == QJsonValue(true);
    if (!ok && ctx) {
        const QString m = mensajeDe(resultado);
        OrvaneToast::error(ctx, m.isEmpty() ? QStringLiteral("No se pudo reactivar ") + sustantivo.toLower() : m);
    }
    // A reactivation says it worked, as every other save does ("Producto reactivado", "Sede reactivada").
    if (ok && ctx) {
        const QString s = sustantivo.toLower();
        // The noun's first letter is capitalised, and its last letter picks the agreement: "Sede"
        // gives "Sede reactivada" and "Producto" gives "Producto reactivado".
        OrvaneToast::success(ctx, s.left(1).toUpper() + s.mid(1) + (s.endsWith(QLatin1Char('a')) ? QStringLiteral(" reactivada")
                                                                                                 : QStringLiteral(" reactivado")));
    }
    co_return ok;
}
}
