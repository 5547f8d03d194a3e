/*
 * Builds the "Registrar abono" dialog and the instalment history on top of the app's modal. `show`
 * creates the dialog and wires "Cancelar" and the confirm button through a QPointer, then awaits
 * the modal. `confirmar` checks the amount, keys the attempt from the body it will send, and
 * awaits `destino_.enviar`. On success it writes the amount into the shared result that `show`
 * returns, then closes the modal. `actualizar` is the one place that recolours the amount, shows
 * the warning, marks the chosen method and recomputes the new balance after every edit. The
 * history loads through `cargarHistorial` into an AppCarga whose retry runs the same load again.
 */
#include "widgets/ventas/abono_dialog.h"

#include "services/venta_service.h"
#include "theme/app_fonts.h"
#include "theme/app_loader.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "models/cartera.h"
#include "models/formas_pago.h"
#include "utils/moneda.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_carga.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_opcion.h"
#include "widgets/shared/app_table_model.h"
#include "widgets/shared/app_table_view.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/orvane_toast.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {
QString dinero(Dinero d) { return moneda::formatoMoneda(d.pesos()); }

// The account id is read under the key the destination names (`id_cxc` by default); when
// `lectura::entero` gives nothing, the id is 0.
qint64 idDe(const QJsonObject &cuenta, const DestinoAbono &d)
{
    return lectura::entero(cuenta.value(d.claveId)).value_or(0);
}

// One payment method of the instalment: filled in the success colour with its icon and label in
// white while chosen, the surface with a border otherwise; the change fades over 120 ms.
class BotonMetodoPago : public AppOpcion {
public:
    // `t_` is the blend between the unselected look (0) and the selected one (1); the animation
    // only drives `t_`, and `paintEvent` turns it into colours.
    BotonMetodoPago(const QString &etiqueta, const QString &icono, std::function<void()> alElegir, QWidget *padre)
        : AppOpcion(std::move(alElegir), padre), etiqueta_(etiqueta), icono_(icono)
    {
        setAccessibleName(etiqueta);
        setFixedHeight(64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        anim_ = new QVariantAnimation(this);
        anim_->setEasingCurve(AppMotion::curvaEstandar());
        connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            t_ = v.toReal();
            update();
        });
    }
    QSize sizeHint() const override { return {96, 64}; }
    QSize minimumSizeHint() const override { return {60, 64}; }

protected:
    // The fade starts from the current `t_`, not from 0 or 1, so a change that interrupts a
    // running fade turns back from where it is. When `AppMotion::of` gives a zero duration, the
    // end value is set at once and repainted instead of starting the animation.
    void alCambiarSeleccion() override
    {
        anim_->stop();
        anim_->setDuration(AppMotion::of(120));
        anim_->setStartValue(t_);
        anim_->setEndValue(seleccionada() ? 1.0 : 0.0);
        if (anim_->duration() == 0) {
            t_ = seleccionada() ? 1.0 : 0.0;
            update();
        } else {
            anim_->start();
        }
    }
    void paintEvent(QPaintEvent *) override
    {
        const OrvaneColors &c = OrvaneColors::c();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 0.75 px inset keeps the 1.2 px border inside the widget's rectangle, so it is not
        // clipped at the edges.
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        p.setBrush(mezclar(c.surface, c.success, t_));
        p.setPen(QPen(mezclar(hasFocus() ? c.borderStrong : c.border, c.success, t_), 1.2));
        p.drawRoundedRect(r, 10, 10);
        const QColor tinta = mezclar(c.text2, QColor(Qt::white), t_);
        // The icon switches to its filled style once the blend passes halfway, together with the
        // ink turning towards white.
        pintarIcono(p, QRectF(0, 10, width(), 22), icono_, t_ > 0.5 ? EstiloIcono::fill : EstiloIcono::regular, 20, tinta);
        QFont f = AppType::fuente(AppTextStyle::label);
        f.setBold(true);
        p.setFont(f);
        p.setPen(tinta);
        p.drawText(QRectF(4, 36, width() - 8, height() - 40), Qt::AlignHCenter | Qt::AlignTop,
                   QFontMetrics(f).elidedText(etiqueta_, Qt::ElideRight, width() - 8));
    }

private:
    QString etiqueta_, icono_;
    qreal t_ = 0;
    QVariantAnimation *anim_;
};

QLabel *titulo(const QString &texto, QWidget *padre)
{
    return AppType::etiqueta(texto, AppTextStyle::label, &OrvaneColors::text2, padre);
}

// Built once on first use and shared by every history table.
const QList<AppTableColumn> &columnasHistorial()
{
    static const QList<AppTableColumn> c = {{QString(), QString(), 0, Qt::AlignHCenter, 44},
                                            {QStringLiteral("FECHA"), QString(), 24},
                                            {QStringLiteral("MÉTODO"), QString(), 11},
                                            {QStringLiteral("MONTO"), QString(), 11, Qt::AlignRight}};
    return c;
}

// Column 0 is a check mark, column 1 the payment date, and column 2 the method ("Efectivo" when
// the row has none). Any other column is the amount, or "—" when it cannot be read as money.
AppCelda celdaAbono(const QJsonObject &a, int columna)
{
    switch (columna) {
    case 0:
        return AppCelda::soloIcono(QStringLiteral("check-circle"), &OrvaneColors::success);
    case 1:
        return AppCelda::de(cartera::textoFechaPago(cartera::fechaPago(a)), 500, &OrvaneColors::text2).llamada(QStringLiteral("fecha"));
    case 2:
        return AppCelda::de(lectura::texto(a.value(QStringLiteral("metodo_pago")), QStringLiteral("Efectivo")), 500)
            .llamada(QStringLiteral("metodo"));
    default: {
        const std::optional<Dinero> m = Dinero::desdeJson(a.value(QStringLiteral("monto")));
        return AppCelda::cifra(m ? dinero(*m) : QStringLiteral("—"), &OrvaneColors::success, true).llamada(QStringLiteral("monto"));
    }
    }
}
}

// Only the callbacks are filled in; the texts and `claveId` keep the struct's defaults for
// receivables. The reference falls back to "-" when the sale has none.
DestinoAbono DestinoAbono::cobro()
{
    DestinoAbono d;
    d.referencia = [](const QJsonObject &cuenta) { return QStringLiteral("Venta: ") + cartera::referenciaVenta(cuenta).value_or(QStringLiteral("-")); };
    d.cuerpo = [](qint64 id, const QString &metodo, Dinero monto) { return VentaService::cuerpoAbono(id, metodo, monto); };
    d.enviar = [](qint64 id, QString metodo, Dinero monto, QString clave) { return VentaService::registrarAbono(id, metodo, monto, clave); };
    d.historial = [](qint64 id) { return VentaService::fetchHistorialAbonos(id); };
    return d;
}

// ---- the instalment -----------------------------------------------------------------------------------

QCoro::Task<std::optional<Dinero>> AbonoDialog::show(QWidget *contexto, QJsonObject cuenta, DestinoAbono destino)
{
    // The shared result is copied before the modal opens, so `show` can still read it after the
    // dialog has been torn down.
    auto *d = new AbonoDialog(cuenta, destino);
    const auto resultado = d->resultado_;
    QPointer<AbonoDialog> pd(d);
    // While a send is in flight, "Cancelar" does nothing, so the answer of an instalment already
    // sent is not lost.
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pd] {
                                          if (pd && !pd->enviando_)
                                              AppModal::cerrar(pd);
                                      }});
    cancelar->setObjectName(QStringLiteral("cancelarAbono"));
    d->confirmar_ = AppButton::primary(destino.confirmar, {.icono = QStringLiteral("check"), .onPressedAsync = [pd] {
                                           return AbonoDialog::confirmar(pd);
                                       }});
    d->confirmar_->setObjectName(QStringLiteral("confirmarAbono"));
    const QString subtitulo = destino.referencia(cuenta) + QStringLiteral(" · Saldo: ") + dinero(d->saldo_);
    // Clicking outside cannot close the dialog, and `confirmarCierre` refuses any close while
    // `enviando_` is set; once the dialog is gone, closing is allowed.
    co_await AppModal::show(contexto, QStringLiteral("Registrar abono"), d,
                            {.actions = {cancelar, d->confirmar_},
                             .barrierDismissible = false,
                             // An instalment on its way is not abandoned: its answer decides.
                             .confirmarCierre = [pd]() -> QCoro::Task<bool> { co_return !pd || !pd->enviando_; },
                             .subtitle = subtitulo,
                             .width = 440});
    // The result is empty unless `confirmar` succeeded before the modal closed.
    co_return *resultado;
}

// The method starts as cash, and the amount field is prefilled with the whole balance. The final
// `actualizar` call makes the colours, warning, selection and new balance match that starting
// state.
AbonoDialog::AbonoDialog(QJsonObject cuenta, DestinoAbono destino, QWidget *parent)
    : QWidget(parent), cuenta_(std::move(cuenta)), destino_(std::move(destino)), saldo_(cartera::saldoDe(cuenta_)), metodo_(formas_pago::kEfectivo),
      resultado_(std::make_shared<std::optional<Dinero>>())
{
    setObjectName(QStringLiteral("abonoDialog"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    col->addWidget(titulo(destino_.etiquetaMonto, this));
    monto_ = new AppTextField(QString(), QStringLiteral("0"), this);
    monto_->setObjectName(QStringLiteral("montoAbono"));
    monto_->setIcono(QStringLiteral("currency-dollar-simple"));
    monto_->setInputFormatters({moneda::MonedaInputFormatter{}});
    monto_->setKeyboardType(Qt::ImhDigitsOnly);
    monto_->lineEdit()->setAlignment(Qt::AlignCenter);
    monto_->caja()->setMinimumHeight(56);
    // `textoSaldo` drops the currency sign, because the field shows its own dollar icon.
    monto_->setText(textoSaldo());
    QPointer<AbonoDialog> yo(this);
    auto *todo = OrvanePressable::botonIcono({.icono = QStringLiteral("arrow-counter-clockwise"), .tam = 16,
                                              .tooltip = destino_.todo, .onTap = [yo] {
                                                  if (yo)
                                                      yo->cobrarTodo();
                                              }});
    todo->setObjectName(QStringLiteral("cobrarTodo"));
    monto_->setSuffix(todo);
    connect(monto_, &AppTextField::changed, this, [this] { actualizar(); });
    col->addWidget(monto_);
    supera_ = AppType::etiqueta(destino_.supera, AppTextStyle::caption, &OrvaneColors::danger, this);
    supera_->setObjectName(QStringLiteral("avisoSupera"));
    col->addWidget(supera_);

    col->addSpacing(8);
    col->addWidget(titulo(QStringLiteral("MÉTODO DE PAGO"), this));
    auto *fila = new QHBoxLayout;
    fila->setSpacing(8);
    const QList<std::tuple<QString, QString, QString>> metodos = {
        {QStringLiteral("EFECTIVO"), formas_pago::kEfectivo, QStringLiteral("money")},
        {QStringLiteral("TRANSF."), formas_pago::kTransferencia, QStringLiteral("bank")},
        {QStringLiteral("OTRO"), cartera::kOtro, QStringLiteral("dots-three-circle")}};
    for (const auto &[etiqueta, valor, icono] : metodos) {
        // Each button is found again by its object name, "metodo" followed by its value;
        // `actualizar` and `botonMetodo` both rely on this naming.
        auto *b = new BotonMetodoPago(etiqueta, icono, [this, v = valor] { elegirMetodo(v); }, this);
        b->setObjectName(QStringLiteral("metodo") + valor);
        fila->addWidget(b, 1);
        metodos_.append(b);
    }
    col->addLayout(fila);
    detalle_ = new AppTextField(QString(), QStringLiteral("Detalle del medio de pago"), this);
    detalle_->setObjectName(QStringLiteral("detalleMetodo"));
    // The server keeps a method of at most 120 characters, "OTRO: " included.
    detalle_->lineEdit()->setMaxLength(114);
    col->addWidget(detalle_);

    col->addSpacing(8);
    auto *linea = lineaDivisoria(this);
    col->addWidget(linea);
    col->addSpacing(4);
    auto *nuevo = new QHBoxLayout;
    nuevo->addWidget(titulo(QStringLiteral("NUEVO SALDO ESTIMADO"), this), 1);
    nuevoSaldo_ = AppType::etiqueta(QString(), AppTextStyle::headline, &OrvaneColors::success, this);
    nuevoSaldo_->setObjectName(QStringLiteral("nuevoSaldo"));
    nuevoSaldo_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    nuevo->addWidget(nuevoSaldo_);
    col->addLayout(nuevo);
    actualizar();
}

// Text that does not parse as money counts as a zero amount, not as an error.
Dinero AbonoDialog::monto() const
{
    return moneda::parseMoneda(monto_->text()).value_or(Dinero());
}

QString AbonoDialog::textoMetodo() const
{
    return cartera::textoMetodo(metodo_, detalle_->text());
}

QString AbonoDialog::textoSaldo() const
{
    // For example, a balance formatted as "$ 150.000" becomes "150.000", which is the form the
    // amount field's formatter works with.
    return moneda::formatoMoneda(saldo_.pesos()).remove(QLatin1Char('$')).trimmed();
}

void AbonoDialog::elegirMetodo(const QString &metodo)
{
    metodo_ = metodo;
    actualizar();
}

void AbonoDialog::cobrarTodo()
{
    monto_->setText(textoSaldo());
    actualizar();
}

void AbonoDialog::actualizar()
{
    const bool supera = cartera::superaSaldo(monto(), saldo_);
    const RolColor tono = supera ? &OrvaneColors::danger : &OrvaneColors::success;
    QFont cifras = AppType::fuente(AppTextStyle::kpiValue);
    monto_->setEstiloEditor(cifras, tono);
    monto_->setRolIcono(tono);
    monto_->caja()->setError(supera);
    supera_->setVisible(supera);
    // Only the button whose name matches the current method is marked, so choosing one clears the
    // others.
    for (int i = 0; i < metodos_.size(); ++i)
        metodos_[i]->setSeleccionada(metodos_[i]->objectName() == QStringLiteral("metodo") + metodo_);
    // The detail field is shown only for "OTRO"; hiding it keeps whatever was typed.
    detalle_->setVisible(metodo_ == cartera::kOtro);
    const Dinero resto = saldo_ - monto();
    // The estimated balance never goes below zero. For example, a balance of 100.000 with 150.000
    // typed shows $ 0, while the red tone and the warning report the excess.
    nuevoSaldo_->setText(dinero(resto.esNegativo() ? Dinero() : resto));
    AppType::aplicar(nuevoSaldo_, AppTextStyle::headline, tono);
    emit actualizado();
}

// Static and given a QPointer, because the dialog can be destroyed while the send is awaited; `d`
// is checked again after every suspension. `enviando_` also blocks a second press during a send.
QCoro::Task<> AbonoDialog::confirmar(QPointer<AbonoDialog> d)
{
    if (!d || d->enviando_)
        co_return;
    const Dinero monto = d->monto();
    // A refused amount only shows a warning; nothing is sent, and the attempt's key is not
    // touched.
    if (const std::optional<QString> rechazo = cartera::rechazoAbono(monto, d->saldo_)) {
        OrvaneToast::warning(d, *rechazo);
        co_return;
    }
    const qint64 idCuenta = idDe(d->cuenta_, d->destino_);
    const QString metodo = d->textoMetodo();
    // The amount sent comes from `cartera::montoAEnviar`, and that amount, not the typed one, is
    // what goes into the body, the key and the result.
    const Dinero enviar = cartera::montoAEnviar(monto, d->saldo_);
    // The key is derived from the exact body. An unchanged retry therefore reuses it, while any
    // change in account, method or amount gives a new one.
    const QString clave = d->intento_.clave(d->destino_.cuerpo(idCuenta, metodo, enviar));
    // Set before the await, so that "Cancelar", closing and another confirm all wait for this
    // answer.
    d->enviando_ = true;
    const ResultadoServicio r = co_await d->destino_.enviar(idCuenta, metodo, enviar, clave);
    if (!d)
        co_return;
    d->enviando_ = false;
    // On failure, the attempt is not concluded and the fields stay as typed, so pressing again
    // repeats the same key. The server's "error" text is preferred over the generic failure text.
    if (!r.exito()) {
        const QString texto = r.valor(QStringLiteral("error")).toString();
        OrvaneToast::error(d, texto.isEmpty() ? d->destino_.fallo : texto);
        co_return;
    }
    // The attempt is concluded and the result is stored before the modal closes, because closing
    // is what lets `show` return `*resultado_`.
    d->intento_.concluir();
    *d->resultado_ = enviar;
    AppModal::cerrar(d);
}

// Returns null for a method that has no button.
AppOpcion *AbonoDialog::botonMetodo(const QString &metodo) const
{
    for (AppOpcion *b : metodos_)
        if (b->objectName() == QStringLiteral("metodo") + metodo)
            return b;
    return nullptr;
}

// `isHidden` reads only the label's own flag, so the answer holds even while the dialog itself is
// not on screen, where `isVisible` would be false.
QString AbonoDialog::avisoSupera() const { return supera_->isHidden() ? QString() : supera_->text(); }
QString AbonoDialog::nuevoSaldo() const { return nuevoSaldo_->text(); }

// ---- the history ----------------------------------------------------------------------------------------

namespace {
// Reads the instalments into `carga`: its loader, then the table (or the text of none), or the
// failure with "Reintentar", which reads them again.
QCoro::Task<> cargarHistorial(QPointer<AppCarga> carga, DestinoAbono destino, qint64 idCuenta)
{
    // The modal can close while the history is loading, so `carga` is checked both before and
    // after the await.
    if (!carga)
        co_return;
    carga->setEstado(EstadoCarga::cargando());
    std::optional<QJsonArray> abonos;
    try {
        // A thrown failure is logged and leaves `abonos` empty, which the loader then shows as a
        // failure with "Reintentar".
        abonos = co_await destino.historial(idCuenta);
    } catch (...) {
        qWarning("cartera: el historial de abonos falló");
    }
    if (!carga)
        co_return;
    if (abonos) {
        const QList<QJsonObject> filas = lectura::objetos(*abonos);
        QWidget *cuerpo;
        if (filas.isEmpty()) {
            auto *vacio = AppType::etiqueta(destino.sinAbonos, AppTextStyle::bodyMuted);
            vacio->setObjectName(QStringLiteral("sinAbonos"));
            vacio->setAlignment(Qt::AlignCenter);
            vacio->setMinimumHeight(80);
            cuerpo = vacio;
        } else {
            auto *tabla = new AppTableView;
            tabla->setObjectName(QStringLiteral("tablaAbonos"));
            // The model is parented to the table, so it goes away with the table.
            auto *modelo = new ModeloFilas<QJsonObject>(columnasHistorial(), {.celda = &celdaAbono}, tabla);
            modelo->setFilas(filas);
            tabla->setModel(modelo);
            tabla->setAjustarAlContenido(true);
            tabla->setRadio(10);
            cuerpo = tabla;
        }
        // Content is replaced only after a successful read, so a failed retry leaves the previous
        // body where it was.
        carga->setContenido(cuerpo);
    }
    carga->setEstado(EstadoCarga::de(abonos));
}
}

namespace HistorialAbonos {
// The load is started without being awaited, so the modal opens at once with the loader showing.
// The retry closure captures the same QPointer, a copy of the destination and the id, so a retry
// reloads exactly this account.
QCoro::Task<> show(QWidget *contexto, QJsonObject cuenta, DestinoAbono destino)
{
    const qint64 idCuenta = idDe(cuenta, destino);
    auto *carga = new AppCarga({});
    carga->setObjectName(QStringLiteral("cargaHistorial"));
    QPointer<AppCarga> pc(carga);
    carga->setReintentar([pc, destino, idCuenta] { cargarHistorial(pc, destino, idCuenta); });
    cargarHistorial(pc, destino, idCuenta);
    co_await AppModal::show(contexto, QStringLiteral("Historial de abonos"), carga, {.subtitle = destino.referencia(cuenta), .width = 480});
}
}
