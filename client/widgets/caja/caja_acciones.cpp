/*
 * Builds the cash register's three dialogs: opening a shift, a manual cash movement, and closing
 * by count. Each public entry builds an unparented body widget with fields named by object name
 * and shows it with AppModal::show. The confirm button's async handler runs a confirmar coroutine,
 * which reads those fields back through textoDe, builds JSON with CajaService, sends it through
 * the scope's caja() with a key from IntentoEscritura, and hands the result to terminarEscritura.
 * The body's "id_sede" and "tipo" properties carry the dropdown and segmented choices to those
 * handlers, and QPointer guards are checked again after every suspension.
 */
#include "widgets/caja/caja_acciones.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/sede_provider.h"
#include "services/caja_service.h"
#include "services/intento_escritura.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "utils/moneda.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace caja_acciones {
namespace {
// A box tinted with a colour role (summary rows, notices).
class CajaTinte : public QWidget {
public:
    // The colour is read at paint time through a member pointer into the current OrvaneColors
    // palette, so a repaint on theme change is enough to follow the theme.
    CajaTinte(RolColor rol, QWidget *padre) : QWidget(padre), rol_(rol) { alCambiarTema(this, [this] { update(); }); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor c = OrvaneColors::c().*rol_;
        // An alpha of 22 out of 255 leaves the role colour as a faint wash behind the row's text.
        c.setAlpha(22);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(path, c);
    }

private:
    RolColor rol_;
};

// The object name is the key that textoDe later uses to find this field. The money formatter and
// digit keyboard keep the text parseable by moneda::parseMoneda.
AppTextField *campoMonto(const QString &etiqueta, const QString &nombre, QWidget *padre)
{
    auto *f = new AppTextField(etiqueta, QStringLiteral("0"), padre);
    f->setObjectName(nombre);
    f->setInputFormatters({moneda::MonedaInputFormatter{}});
    f->setKeyboardType(Qt::ImhDigitsOnly);
    return f;
}

AppTextField *campoTexto(const QString &etiqueta, const QString &hint, const QString &nombre, QWidget *padre)
{
    auto *f = new AppTextField(etiqueta, hint, padre);
    f->setObjectName(nombre);
    return f;
}

QString textoDe(QWidget *cuerpo, const QString &nombre)
{
    // findChild searches all descendants by object name. A missing body or field yields an empty
    // string, which every caller turns into a zero amount or an empty note.
    auto *f = cuerpo ? cuerpo->findChild<AppTextField *>(nombre) : nullptr;
    return f ? f->text() : QString();
}

// ---- opening -----------------------------------------------------------------------------

QCoro::Task<void> confirmarApertura(QPointer<QWidget> contexto, QPointer<QWidget> cuerpo, QPointer<AmbitoRaiz> ambito, bool multisede)
{
    // Any exception from building or sending is logged and swallowed, so the button's task always
    // completes.
    try {
        if (!cuerpo || !ambito)
            co_return;
        // An empty or unparseable base sends a zero amount rather than blocking the opening.
        const Dinero base = moneda::parseMoneda(textoDe(cuerpo, QStringLiteral("base_inicial"))).value_or(Dinero());
        const QString notas = textoDe(cuerpo, QStringLiteral("notas"));
        std::optional<qint64> sede;
        // A branch is sent only in a business with several branches. A null property, meaning no
        // branch was known, leaves `sede` empty.
        if (multisede) {
            const QVariant v = cuerpo->property("id_sede");
            if (v.isValid() && !v.isNull())
                sede = v.toLongLong();
        }
        const QJsonObject json = CajaService::cuerpoApertura(idNegocioDe(*ambito), sede, notas, base);
        // The key is taken from the IntentoEscritura tied to this dialog body, given the exact
        // JSON being sent.
        const ResultadoServicio r = co_await ambito->caja().abrir(json, IntentoEscritura::de(cuerpo).clave(json));
        // The await may outlive the view or the scope. If either is gone, nothing is closed or
        // toasted.
        if (!contexto || !ambito)
            co_return;
        // A month to close first: the dialog gives way to the banner that offers it.
        const bool mesPendiente = !r.exito() && r.data().value(QStringLiteral("mes_pendiente")).isObject();
        terminarEscritura(contexto, cuerpo, r, QStringLiteral("Caja abierta"), mesPendiente);
    } catch (...) {
        qWarning("caja: la apertura falló");
    }
}

// ---- movement ----------------------------------------------------------------------------

QCoro::Task<void> confirmarMovimiento(QPointer<QWidget> contexto, QPointer<QWidget> cuerpo, QPointer<AmbitoRaiz> ambito, qint64 idCaja)
{
    try {
        if (!cuerpo || !ambito)
            co_return;
        const Dinero monto = moneda::parseMoneda(textoDe(cuerpo, QStringLiteral("monto"))).value_or(Dinero());
        const QString concepto = textoDe(cuerpo, QStringLiteral("concepto")).trimmed();
        // `!(monto > 0)` rejects zero, negative and unparseable amounts alike. The concept is
        // trimmed first, so whitespace alone is rejected. The toast goes on the body, and the
        // dialog stays open.
        if (!(monto > Dinero()) || concepto.isEmpty()) {
            OrvaneToast::error(cuerpo, QStringLiteral("Monto y concepto son obligatorios"));
            co_return;
        }
        const QString tipo = cuerpo->property("tipo").toString();
        // Only "salida" maps to "gasto". Any other tipo, including the default "entrada", is sent
        // as "otro_ingreso".
        const QString categoria = tipo == QStringLiteral("salida") ? QStringLiteral("gasto") : QStringLiteral("otro_ingreso");
        const QJsonObject json = CajaService::cuerpoMovimiento(categoria, concepto, tipo, monto);
        const ResultadoServicio r =
            co_await ambito->caja().registrarMovimiento(idCaja, idNegocioDe(*ambito), json, IntentoEscritura::de(cuerpo).clave(json));
        if (!contexto)
            co_return;
        terminarEscritura(contexto, cuerpo, r, QStringLiteral("Movimiento registrado"));
    } catch (...) {
        qWarning("caja: el movimiento falló");
    }
}

// ---- close -------------------------------------------------------------------------------

QCoro::Task<void> confirmarCierre(QPointer<QWidget> contexto, QPointer<QWidget> cuerpo, QPointer<AmbitoRaiz> ambito, qint64 idCaja)
{
    try {
        if (!cuerpo || !ambito)
            co_return;
        const QString contado = textoDe(cuerpo, QStringLiteral("saldo_contado"));
        // A typed count of 0 is accepted, because only empty text blocks the close. Non-empty but
        // unparseable text is sent as zero.
        if (contado.trimmed().isEmpty()) {
            OrvaneToast::error(cuerpo, QStringLiteral("Escribe el efectivo que contaste antes de cerrar la caja"));
            co_return;
        }
        const QString notas = textoDe(cuerpo, QStringLiteral("notas"));
        const QJsonObject json = CajaService::cuerpoCierre(notas, moneda::parseMoneda(contado).value_or(Dinero()));
        const ResultadoServicio r = co_await ambito->caja().cerrar(idCaja, json, IntentoEscritura::de(cuerpo).clave(json));
        if (!contexto)
            co_return;
        terminarEscritura(contexto, cuerpo, r, QStringLiteral("Caja cerrada"));
    } catch (...) {
        qWarning("caja: el cierre falló");
    }
}

// The difference row of the close dialog for the counted text.
QWidget *filaDiferencia(const QString &contado, Dinero esperado, QWidget *padre)
{
    // With no count yet, a hint takes the row's place. It carries the same "diferencia" object
    // name as the amount rows.
    if (contado.trimmed().isEmpty()) {
        auto *l = AppType::etiqueta(QStringLiteral("Escribe el efectivo que contaste para ver si cuadra."), AppTextStyle::bodyMuted,
                                    nullptr, padre);
        l->setObjectName(QStringLiteral("diferencia"));
        l->setWordWrap(true);
        return l;
    }
    // The difference is the count minus the expected amount. With 95000 expected, a count of
    // 100000 gives 5000 as "Sobrante", a count of 90000 gives -5000 as "Faltante", and a count of
    // 95000 gives "Cuadre exacto" with zero.
    const Dinero dif = moneda::parseMoneda(contado).value_or(Dinero()) - esperado;
    QWidget *w = dif > Dinero()   ? resumenLineaCaja(QStringLiteral("Sobrante"), dif, &OrvaneColors::info, padre)
                 : dif.esNegativo() ? resumenLineaCaja(QStringLiteral("Faltante"), dif, &OrvaneColors::danger, padre)
                                    : resumenLineaCaja(QStringLiteral("Cuadre exacto"), Dinero(), &OrvaneColors::success, padre);
    w->setObjectName(QStringLiteral("diferencia"));
    return w;
}

QCoro::Task<void> mostrarCierre(QPointer<QWidget> contexto, QPointer<AmbitoRaiz> ambito, SesionCaja caja, Dinero esperado)
{
    try {
        if (!contexto || !ambito)
            co_return;
        auto *cuerpo = new QWidget;
        auto *l = new QVBoxLayout(cuerpo);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(14);
        l->addWidget(resumenLineaCaja(QStringLiteral("Saldo esperado"), esperado, &OrvaneColors::accent, cuerpo));
        auto *contado = campoMonto(QStringLiteral("EFECTIVO CONTADO"), QStringLiteral("saldo_contado"), cuerpo);
        l->addWidget(contado);
        // This inner layout holds exactly one difference row, which is replaced on every edit of
        // the count.
        auto *hueco = new QVBoxLayout;
        hueco->setContentsMargins(0, 0, 0, 0);
        l->addLayout(hueco);
        hueco->addWidget(filaDiferencia({}, esperado, cuerpo));
        QPointer<QWidget> pc(cuerpo);
        // The connection's context is `cuerpo`, so it ends when the body is destroyed, and the raw
        // `cuerpo` and `hueco` captures are only used while they exist.
        QObject::connect(contado, &AppTextField::changed, cuerpo, [cuerpo, hueco, esperado](const QString &t) {
            if (QLayoutItem *it = hueco->takeAt(0)) {
                if (it->widget()) {
                    // The old row is hidden at once because deleteLater only removes it on a later
                    // event-loop pass. Otherwise both rows would show briefly.
                    it->widget()->hide();
                    it->widget()->deleteLater();
                }
                delete it;
            }
            hueco->addWidget(filaDiferencia(t, esperado, cuerpo));
        });
        l->addWidget(campoTexto(QStringLiteral("NOTAS (opcional)"), QStringLiteral("Observaciones del cierre"), QStringLiteral("notas"), cuerpo));
        // A session record without `id_caja_sesion` sends the close for id 0.
        const qint64 id = lectura::entero(caja.value(QStringLiteral("id_caja_sesion"))).value_or(0);
        // Cancel closes with a false result. The guard covers a press that arrives after the body
        // has already been destroyed.
        auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pc] { if (pc) AppModal::cerrar(pc, false); }});
        cancelar->setObjectName(QStringLiteral("cancelar"));
        auto *confirmar = AppButton::danger(QStringLiteral("Cerrar caja"),
                                            {.icono = QStringLiteral("lock"),
                                             .onPressedAsync = [contexto, pc, ambito, id]() { return confirmarCierre(contexto, pc, ambito, id); }});
        confirmar->setObjectName(QStringLiteral("confirmar"));
        // With the barrier not dismissible, only the two buttons end the dialog.
        co_await AppModal::show(contexto, QStringLiteral("Cerrar caja (arqueo)"), cuerpo,
                                {.actions = {cancelar, confirmar}, .barrierDismissible = false,
                                 .subtitle = QStringLiteral("Cuenta el efectivo físico y regístralo"), .width = 440});
    } catch (...) {
        qWarning("caja: el diálogo de cierre falló");
    }
}
}

QCoro::Task<void> abrirCajaModal(QWidget *contextoCrudo, AmbitoRaiz &ambitoRef)
{
    QPointer<QWidget> contexto(contextoCrudo);
    QPointer<AmbitoRaiz> ambito(&ambitoRef);
    // The suggested base is fetched before anything is built. The caller may be destroyed during
    // this wait, hence the check that follows.
    const BaseSugerida sugerida = co_await CajaService::baseSugerida(idNegocioDe(ambitoRef));
    if (!contexto || !ambito)
        co_return;
    // The suggestion is rounded to a whole number, so 150000.4 becomes "150000". A zero or
    // negative suggestion leaves the field empty.
    const QString baseTexto = sugerida.monto > 0 ? QString::number(qint64(std::llround(sugerida.monto))) : QString();

    const SedeState &sedes = ambito->sede().state();
    const SesionActual &sesion = ambito->auth().state();
    const bool multisede = esMultisede(sedes);
    const bool puedeElegir = puedeElegirSede(sesion);
    const QList<QJsonObject> activas = sedes.activas();
    std::optional<qint64> sedeTurno = sedeUsuario(sesion);
    // The shift's branch is the user's own branch, else the first active one. With neither,
    // `sedeTurno` stays empty and the name is looked up with a null value.
    if (!sedeTurno && !activas.isEmpty())
        sedeTurno = lectura::entero(activas.first().value(QStringLiteral("id_sede")));
    const QString nombreSede = sedeTurno ? sedes.nombreSede(QJsonValue(*sedeTurno)) : sedes.nombreSede(QJsonValue());

    QString subtitulo = QStringLiteral("Registra el efectivo con el que inicia el turno");
    // The origin only changes the subtitle when the suggested amount is positive. Otherwise the
    // generic text stays.
    if (sugerida.monto > 0 && sugerida.origen == QStringLiteral("caja_anterior"))
        subtitulo = QStringLiteral("La caja anterior se cerró sola con efectivo sin retirar: se sugiere como base");
    else if (sugerida.monto > 0 && sugerida.origen == QStringLiteral("configuracion"))
        subtitulo = QStringLiteral("Se sugiere la base de Configuración › Caja: revísala antes de abrir");

    auto *cuerpo = new QWidget;
    // The property is seeded before any control exists, so confirmarApertura has a branch to send
    // even when only the fixed row, or no branch control at all, is shown.
    cuerpo->setProperty("id_sede", sedeTurno ? QVariant(*sedeTurno) : QVariant());
    auto *l = new QVBoxLayout(cuerpo);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(14);
    // There are three cases. A user who may choose gets a dropdown of the active branches. A
    // multi-branch user who may not choose gets a read-only tinted row. A single-branch business
    // gets no branch control.
    if (multisede && puedeElegir) {
        auto *d = new AppDropdownField(QStringLiteral("SEDE DEL TURNO"), QStringLiteral("Selecciona..."), cuerpo);
        d->setObjectName(QStringLiteral("sede"));
        OpcionesDropdown op;
        for (const QJsonObject &s : activas)
            op.append({s.value(QStringLiteral("id_sede")).toVariant(), lectura::texto(s.value(QStringLiteral("nombre")),
                                                                                        s.value(QStringLiteral("nombre")).toVariant().toString())});
        d->setOptions(op);
        if (sedeTurno)
            d->setValue(QVariant(*sedeTurno));
        // A null or non-numeric choice would be stored as 0 by toLongLong.
        QObject::connect(d, &AppDropdownField::changed, cuerpo, [cuerpo](const QVariant &v) { cuerpo->setProperty("id_sede", v.toLongLong()); });
        l->addWidget(d);
    } else if (multisede) {
        auto *fila = new CajaTinte(&OrvaneColors::accent, cuerpo);
        fila->setObjectName(QStringLiteral("sede_turno"));
        auto *h = new QHBoxLayout(fila);
        h->setContentsMargins(12, 10, 12, 10);
        h->addWidget(new AppIconView(QStringLiteral("storefront"), 16, &OrvaneColors::accent, fila));
        h->addWidget(AppType::etiqueta(QStringLiteral("Sede del turno: ") + nombreSede, AppTextStyle::body, nullptr, fila), 1);
        l->addWidget(fila);
    }
    auto *base = campoMonto(QStringLiteral("BASE INICIAL"), QStringLiteral("base_inicial"), cuerpo);
    base->setText(baseTexto);
    l->addWidget(base);
    l->addWidget(campoTexto(QStringLiteral("NOTAS (opcional)"), QStringLiteral("Observaciones"), QStringLiteral("notas"), cuerpo));

    QPointer<QWidget> pc(cuerpo);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pc] { if (pc) AppModal::cerrar(pc, false); }});
    cancelar->setObjectName(QStringLiteral("cancelar"));
    auto *abrir = AppButton::primary(QStringLiteral("Abrir"), {.icono = QStringLiteral("lock-open"),
                                                               .onPressedAsync = [contexto, pc, ambito, multisede]() {
                                                                   return confirmarApertura(contexto, pc, ambito, multisede);
                                                               }});
    abrir->setObjectName(QStringLiteral("confirmar"));
    co_await AppModal::show(contexto, QStringLiteral("Abrir caja"), cuerpo,
                            {.actions = {cancelar, abrir}, .barrierDismissible = false, .subtitle = subtitulo, .width = 420});
}

QCoro::Task<void> movimientoModal(QWidget *contextoCrudo, AmbitoRaiz &ambitoRef, qint64 idCajaSesion)
{
    QPointer<QWidget> contexto(contextoCrudo);
    QPointer<AmbitoRaiz> ambito(&ambitoRef);
    // Only the view is checked here. The scope is checked again in confirmarMovimiento before
    // sending.
    if (!contexto)
        co_return;
    auto *cuerpo = new QWidget;
    // The default matches the segmented control's initial selection, so an untouched dialog sends
    // "entrada".
    cuerpo->setProperty("tipo", QStringLiteral("entrada"));
    auto *l = new QVBoxLayout(cuerpo);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(14);
    auto *seg = new AppSegmented({{QStringLiteral("entrada"), QStringLiteral("Entrada"), {}}, {QStringLiteral("salida"), QStringLiteral("Salida"), {}}},
                                 cuerpo);
    seg->setObjectName(QStringLiteral("tipo"));
    seg->setSelected(QStringLiteral("entrada"));
    // The handler sets the selection itself and mirrors the value into the body's `tipo` property,
    // which confirmarMovimiento reads.
    QObject::connect(seg, &AppSegmented::changed, cuerpo, [cuerpo, seg](const QVariant &v) {
        seg->setSelected(v);
        cuerpo->setProperty("tipo", v.toString());
    });
    l->addWidget(seg);
    l->addWidget(campoMonto(QStringLiteral("MONTO"), QStringLiteral("monto"), cuerpo));
    l->addWidget(campoTexto(QStringLiteral("CONCEPTO"), QStringLiteral("Descripción del egreso"), QStringLiteral("concepto"), cuerpo));
    QPointer<QWidget> pc(cuerpo);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pc] { if (pc) AppModal::cerrar(pc, false); }});
    cancelar->setObjectName(QStringLiteral("cancelar"));
    auto *registrar = AppButton::primary(QStringLiteral("Registrar"), {.icono = QStringLiteral("check"),
                                                                       .onPressedAsync = [contexto, pc, ambito, idCajaSesion]() {
                                                                           return confirmarMovimiento(contexto, pc, ambito, idCajaSesion);
                                                                       }});
    registrar->setObjectName(QStringLiteral("confirmar"));
    co_await AppModal::show(contexto, QStringLiteral("Registrar movimiento"), cuerpo,
                            {.actions = {cancelar, registrar}, .barrierDismissible = false,
                             .subtitle = QStringLiteral("Entrada o salida manual de efectivo"), .width = 440});
}

void cerrarCajaModal(QWidget *contexto, AmbitoRaiz &ambito, SesionCaja caja, Dinero esperado)
{
    // The task from mostrarCierre is started and then dropped, so callers cannot await the close
    // dialog. The QPointers let it notice a destroyed context or scope.
    mostrarCierre(QPointer<QWidget>(contexto), QPointer<AmbitoRaiz>(&ambito), std::move(caja), esperado);
}

qint64 idNegocioDe(AmbitoRaiz &ambito)
{
    // A session without a business id yields 0.
    return ambito.auth().idNegocio().value_or(0);
}

void terminarEscritura(QWidget *contexto, QWidget *cuerpo, const ResultadoServicio &r, const QString &exito, bool cerrarSiFalla)
{
    // An empty failure text becomes nullopt, so mostrarSnackCaja falls back to "Error".
    const std::optional<QString> texto = r.texto().isEmpty() ? std::nullopt : std::optional<QString>(r.texto());
    // On a plain failure, the toast goes on the still-open body. If the body is already gone, the
    // code falls through and toasts the failure on the context instead.
    if (!r.exito() && !cerrarSiFalla && cuerpo) {
        mostrarSnackCaja(cuerpo, texto, false);
        return;
    }
    // The dialog closes with a true result, and the message goes on the context because the body
    // is closing.
    if (cuerpo)
        AppModal::cerrar(cuerpo, true);
    if (contexto)
        mostrarSnackCaja(contexto, r.exito() ? std::optional<QString>(exito) : texto, r.exito());
}

void mostrarSnackCaja(QWidget *contexto, const std::optional<QString> &texto, bool ok)
{
    if (ok)
        OrvaneToast::success(contexto, texto.value_or(QStringLiteral("Listo")));
    else
        OrvaneToast::error(contexto, texto.value_or(QStringLiteral("Error")));
}

QWidget *resumenLineaCaja(const QString &etiqueta, std::optional<Dinero> monto, RolColor rol, QWidget *padre)
{
    auto *w = new CajaTinte(rol, padre);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(14, 10, 14, 10);
    auto *e = AppType::etiqueta(etiqueta, AppTextStyle::body, nullptr, w);
    QFont fe = e->font();
    fe.setWeight(QFont::DemiBold);
    e->setFont(fe);
    // Without an amount the row reads "Pendiente" in the role colour.
    auto *m = AppType::etiqueta(monto ? moneda::formatoMoneda(*monto) : QStringLiteral("Pendiente"), AppTextStyle::body, rol, w);
    m->setObjectName(QStringLiteral("monto"));
    QFont fm = m->font();
    fm.setWeight(QFont::Bold);
    m->setFont(fm);
    // The label's stretch of 1 takes the spare width, which keeps the amount pinned to the right
    // edge.
    h->addWidget(e, 1);
    h->addWidget(m, 0, Qt::AlignRight);
    return w;
}
}
