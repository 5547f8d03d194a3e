/*
 * Shows and changes the mode of one business. TipoNegocioBody reads the mode from its business
 * object and shows that mode's label and description. Its button calls elegirModoNegocio, which
 * opens SelectorTipoNegocio in a modal. The selector lists one OpcionTipo per known mode, keeps
 * the selected code in sel_, and closes with that code. The chosen code goes to
 * SuperAdminNotifier::cambiarModoNegocio. While the request is out, ocupado_ keeps the button
 * disabled. Afterwards the mode the answer returns, or else the chosen one, becomes the shown
 * mode.
 */
#include "screens/super_consola/tipo_negocio.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/superadmin_provider.h"
#include "services/superadmin_service.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "utils/modo_negocio.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/orvane_toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace consola;

// ---------------------------------------------------------------------------------------------
// Business type

TipoNegocioBody::TipoNegocioBody(AmbitoRaiz &ambito, QJsonObject negocio, QWidget *parent)
    : QWidget(parent), ambito_(ambito), negocio_(std::move(negocio))
{
    setObjectName(QStringLiteral("tipoNegocioBody"));
    // A missing or null negocio_modo starts out as the commerce code.
    modo_ = modoComoTexto(negocio_.value(QStringLiteral("negocio_modo")));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(super::etiqueta(QStringLiteral("TIPO DE NEGOCIO"), 10.5, 600, &OrvaneColors::text3, this, 1.0));
    col->addSpacing(8);
    auto *caja = new CajaBorde(QMargins(14, 14, 14, 14), this);
    etiqueta_ = super::etiqueta(QString(), 13.5, 700, &OrvaneColors::text1, caja);
    etiqueta_->setObjectName(QStringLiteral("etiquetaModo"));
    caja->contenido()->addWidget(etiqueta_);
    caja->contenido()->addSpacing(4);
    descripcion_ = super::etiqueta(QString(), 11, 400, &OrvaneColors::text3, caja);
    descripcion_->setWordWrap(true);
    caja->contenido()->addWidget(descripcion_);
    col->addWidget(caja);
    col->addSpacing(10);
    // The weak pointer makes a tap that arrives after this body is destroyed do nothing.
    QPointer<TipoNegocioBody> yo(this);
    cambiar_ = AppButton::secondary(QStringLiteral("Cambiar tipo de negocio"), {.icono = QStringLiteral("swap"), .onPressed = [yo] {
                                        if (yo)
                                            sinExcepciones(yo->cambiarModo());
                                    }},
                                    this);
    cambiar_->setObjectName(QStringLiteral("cambiarTipo"));
    col->addWidget(cambiar_, 0, Qt::AlignLeft);
    col->addSpacing(6);
    auto *nota = super::etiqueta(QStringLiteral("El dueño lo verá al volver a entrar, o en cuanto la app revalide la sesión."), 11, 400,
                                 &OrvaneColors::text3, this);
    nota->setWordWrap(true);
    col->addWidget(nota);
    // The first paint comes last because pintar touches cambiar_, which must already exist.
    pintar();
}

void TipoNegocioBody::pintar()
{
    // An unknown code shows the first mode's label and description, while modo_, and so
    // modoActual(), keeps the unknown code.
    const ModoNegocio m = modoDe(modo_).value_or(modo_negocio::modos().first());
    etiqueta_->setText(m.etiqueta);
    descripcion_->setText(m.descripcion);
    cambiar_->setEnabled(!ocupado_);
}

QCoro::Task<void> TipoNegocioBody::cambiarModo()
{
    // A second tap while a request is out is ignored.
    if (ocupado_)
        co_return;
    QPointer<TipoNegocioBody> yo(this);
    const std::optional<QString> elegido = co_await elegirModoNegocio(this, modo_);
    // A cancelled picker, or a body that was destroyed or hidden while the picker was open, ends
    // the flow. Picking the current mode again still sends the request.
    if (!elegido || !yo || !isVisible())
        co_return;
    // Busy is set before the request so that pintar disables the button while it is out.
    ocupado_ = true;
    pintar();
    // A missing or unreadable id_negocio is sent as 0.
    const qint64 id = lectura::entero(negocio_.value(QStringLiteral("id_negocio"))).value_or(0);
    const ResultadoServicio r = co_await ambito_.de<SuperAdminNotifier>().cambiarModoNegocio(id, *elegido);
    // The dialog may have closed during the request. In that case nothing is touched, and ocupado_
    // stays set on a body that is going away.
    if (!yo || !isVisible())
        co_return;
    ocupado_ = false;
    if (r.exito()) {
        const QJsonValue nuevo = r.data().value(QStringLiteral("negocio_modo"));
        // The server's negocio_modo wins. When the answer has none, the code the user picked is
        // shown.
        modo_ = nuevo.isUndefined() || nuevo.isNull() ? *elegido : comoTexto(nuevo, *elegido);
    }
    // This repaint re-enables the button whether the request succeeded or not.
    pintar();
    const QString t = r.texto();
    // The service's own message is preferred, and the fixed texts are used only when it is empty.
    if (r.exito())
        OrvaneToast::success(this, t.isEmpty() ? QStringLiteral("Tipo de negocio actualizado") : t);
    else
        OrvaneToast::error(this, t.isEmpty() ? QStringLiteral("No se pudo cambiar el tipo de negocio") : t);
}

OpcionTipo::OpcionTipo(const QString &codigo, const QString &etiqueta, std::function<void()> onTap, QWidget *parent)
    : OrvanePressable(parent), codigo_(codigo)
{
    // Named opcion_<codigo>, so each row can be found by its mode code.
    setObjectName(QStringLiteral("opcion_") + codigo);
    setRadio(10);
    setPadding(QMargins(12, 0, 12, 0));
    setMinimumHeight(44);
    marca_ = new AppIconView(QStringLiteral("circle"), 18, &OrvaneColors::text3, this);
    contenido()->addWidget(marca_);
    contenido()->addSpacing(10);
    etiqueta_ = new QLabel(etiqueta, this);
    contenido()->addWidget(etiqueta_, 1);
    setEtiquetaAccesible(etiqueta);
    setOnTap(std::move(onTap));
    // The callback reapplies the current selection so the font and palette follow theme changes.
    alCambiarTema(this, [this] { setSeleccionada(sel_); });
}

void OpcionTipo::setSeleccionada(bool sel)
{
    sel_ = sel;
    // A selected row shows a filled radio icon in the accent colour; an unselected one shows an
    // empty circle in text3.
    if (sel)
        marca_->setIcono(QStringLiteral("radio-button"), EstiloIcono::fill);
    else
        marca_->setIcono(QStringLiteral("circle"));
    marca_->setRol(sel ? &OrvaneColors::accent : &OrvaneColors::text3);
    etiqueta_->setFont(AppType::fuente(QStringLiteral("Inter"), 13.5, sel ? 700 : 500));
    QPalette pal = etiqueta_->palette();
    pal.setColor(QPalette::WindowText, OrvaneColors::c().text1);
    etiqueta_->setPalette(pal);
    // The border and fill depend on sel_, so a repaint is requested.
    update();
}

void OpcionTipo::paintEvent(QPaintEvent *e)
{
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const OrvaneColors &c = OrvaneColors::c();
        // The selected row has a thicker accent pen and is inset by half its width, so the stroke
        // stays inside the widget.
        const qreal grosor = sel_ ? 1.4 : 1.0;
        p.setPen(QPen(sel_ ? c.accent : c.border, grosor));
        p.setBrush(sel_ ? c.accentSoft : c.surface);
        p.drawRoundedRect(QRectF(rect()).adjusted(grosor / 2, grosor / 2, -grosor / 2, -grosor / 2), 10, 10);
    }
    OrvanePressable::paintEvent(e);
}

SelectorTipoNegocio::SelectorTipoNegocio(const QString &actual, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("selectorTipo"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    QPointer<SelectorTipoNegocio> yo(this);
    for (const ModoNegocio &m : modo_negocio::modos()) {
        const QString codigo = m.codigo;
        // The code is captured by value, so each row selects its own mode. The weak pointer guards
        // taps after the selector is gone.
        auto *o = new OpcionTipo(codigo, m.etiqueta, [yo, codigo] {
            if (yo)
                yo->seleccionar(codigo);
        }, this);
        // The 8 px gap goes only between rows, never before the first one.
        if (!opciones_.isEmpty())
            col->addSpacing(8);
        opciones_ << o;
        col->addWidget(o);
    }
    col->addSpacing(4);
    descripcion_ = super::etiqueta(QString(), 11, 400, &OrvaneColors::text3, this);
    descripcion_->setObjectName(QStringLiteral("descripcionTipo"));
    descripcion_->setWordWrap(true);
    col->addWidget(descripcion_);
    col->addSpacing(16);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [yo] {
                                          if (yo)
                                              AppModal::cerrar(yo);
                                      }},
                                      this);
    confirmar_ = AppButton::primary(QStringLiteral("Confirmar"), {.icono = QStringLiteral("check"), .onPressed = [yo] {
                                        if (yo)
                                            AppModal::cerrar(yo, yo->sel_.isEmpty() ? QVariant() : QVariant(yo->sel_));
                                    }},
                                    this);
    confirmar_->setObjectName(QStringLiteral("confirmarTipo"));
    col->addLayout(filaIgual(cancelar, confirmar_));
    // The current mode is preselected only when it is known. Otherwise nothing is selected and the
    // description stays empty.
    seleccionar(modoDe(actual) ? actual : QString());
}

void SelectorTipoNegocio::seleccionar(const QString &codigo)
{
    sel_ = codigo;
    // Exactly the rows whose code equals the new one are marked; an empty or unknown code clears
    // every row.
    for (OpcionTipo *o : opciones_)
        o->setSeleccionada(o->codigo() == codigo);
    const auto m = modoDe(codigo);
    descripcion_->setText(m ? m->descripcion : QString());
}

QCoro::Task<std::optional<QString>> elegirModoNegocio(QWidget *contexto, QString actual)
{
    auto *cuerpo = new SelectorTipoNegocio(actual);
    const QVariant r = co_await AppModal::show(contexto, QStringLiteral("Tipo de negocio"), cuerpo,
                                               {.subtitle = QStringLiteral("Qué ramas del catálogo usa este negocio"), .width = 420});
    // Cancel closes with nothing, which gives an invalid value. Both that and any non-string
    // result mean no choice.
    if (!r.isValid() || r.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return r.toString();
}
