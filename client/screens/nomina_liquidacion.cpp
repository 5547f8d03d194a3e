/*
 * Builds the payroll liquidation dialog and, inside it, the dialog for one employee's monthly
 * novelties. The main dialog keeps the chosen month, the active employees, and three per-employee
 * maps keyed by employee id: exclusions, novelties and parafiscal overrides. `iniciar` must run
 * once to start the employee and month loads. Every change to state goes through `reconstruir`,
 * which redraws the whole row list and re-evaluates the Liquidar button; `liquidar` sends the
 * payload built from those maps to `NominaService::liquidar`. `NovedadesNomina` edits one
 * employee's days, hours and amounts, shows a live estimate of the hours' value, and returns the
 * validated object through the modal's result.
 */
#include "screens/nomina_liquidacion.h"

#include "models/lectura_json.h"
#include "models/nomina.h"
#include "services/empleado_service.h"
#include "services/nomina_service.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "utils/reloj.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/check_tres_estados.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The words of the summary, in order.
const QList<QPair<QString, QString>> kPalabras = {{QStringLiteral("comisiones"), QStringLiteral("comisiones")},
                                                  {QStringLiteral("bonificaciones"), QStringLiteral("bonificación")},
                                                  {QStringLiteral("otros_devengados"), QStringLiteral("otros pagos")},
                                                  {QStringLiteral("prestamos"), QStringLiteral("préstamo")},
                                                  {QStringLiteral("otras_deducciones"), QStringLiteral("descuentos")},
                                                  {QStringLiteral("retencion_fuente"), QStringLiteral("retención")}};

// Reads `id_empleado` as an integer, giving 0 when it is missing or unreadable. Every map in the
// dialog is keyed by this id, so employees without a readable id share key 0.
qint64 idDe(const QJsonObject &empleado)
{
    return lectura::entero(empleado.value(QStringLiteral("id_empleado"))).value_or(0);
}

// A name that is missing or not a string reads as empty and shows as "-".
QString nombreDe(const QJsonObject &empleado)
{
    const QString n = empleado.value(QStringLiteral("nombre_completo")).toString();
    return n.isEmpty() ? QStringLiteral("-") : n;
}

// Help text under a section: caption style in text3, wrapped so long sentences fit the dialog's
// width.
QLabel *ayuda(const QString &texto, QWidget *padre)
{
    auto *l = AppType::etiqueta(texto, AppTextStyle::caption, &OrvaneColors::text3, padre);
    l->setWordWrap(true);
    return l;
}

// The text a money field opens with: the stored amount as the field shows it (empty for none).
QString textoMonto(Dinero valor)
{
    // Amounts not above a default `Dinero` open the field empty, so the field shows its "0"
    // placeholder instead of a typed value.
    return valor > Dinero() ? moneda::textoCampo(valor) : QString();
}
}

// ---- Rules ------------------------------------------------------------------------------------

namespace nomina_liquidacion {

// Without novelties the employee is liquidated for a full month, so the summary is just "30 días".
// With {dias: 28, horas: {a: 2, b: 1.5}, comisiones: 50000} it joins "28 días", "3.5 h
// extra/recargos" (3.5 as formatearCantidad writes it) and "comisiones" with " · ".
QString resumenNovedades(const std::optional<QJsonObject> &novedades)
{
    if (!novedades)
        return QStringLiteral("30 días");
    const QJsonValue dias = novedades->value(QStringLiteral("dias"));
    // A missing or non-numeric `dias` counts as 30. A fractional value is truncated by the cast,
    // so 29.7 shows as 29.
    QStringList partes{QString::number(dias.isDouble() ? qint64(dias.toDouble()) : 30) + QStringLiteral(" días")};
    double horasReportadas = 0;
    const QJsonObject h = novedades->value(QStringLiteral("horas")).toObject();
    // Hours of every type are added into one total, so the summary gives a combined count rather
    // than one per type.
    for (auto it = h.begin(); it != h.end(); ++it)
        horasReportadas += lectura::numero(it.value());
    if (horasReportadas > 0)
        partes << cantidad::formatearCantidad(horasReportadas) + QStringLiteral(" h extra/recargos");
    // The words follow `kPalabras` order whatever the JSON order is, and only amounts above zero
    // are named.
    for (const auto &[clave, palabra] : kPalabras)
        if (lectura::numero(novedades->value(clave)) > 0)
            partes << palabra;
    return partes.join(QStringLiteral(" · "));
}

// Hourly value is the base salary divided by the month's hours. For example, 1,300,000 over 230 h
// is about 5,652. A zero, negative or missing `horas_mes` gives a default `Dinero` instead of
// dividing by zero.
Dinero valorHora(const QJsonObject &empleado, const QJsonObject &parametros)
{
    const double horasMes = lectura::numero(parametros.value(QStringLiteral("horas_mes")));
    return horasMes > 0 ? lectura::dinero(empleado.value(QStringLiteral("salario_base"))).entre(horasMes) : Dinero();
}

// Sums the value of each hour type listed in the parameters; a type with no entry in `horas`
// counts 0 hours. Example with salary 1,300,000 and 230 h a month: 2 h of a 25 % extra type use
// factor 1.25, giving 1,300,000 × 2.5 / 230 ≈ 14,130. 4 h of a 35 % surcharge use factor 0.35,
// giving 1,300,000 × 1.4 / 230 ≈ 7,913.
Dinero estimadoHoras(const QJsonObject &parametros, const QHash<QString, double> &horas, Dinero salarioBase)
{
    const double horasMes = lectura::numero(parametros.value(QStringLiteral("horas_mes")));
    // The negated test also rejects NaN, not just zero and negative values.
    if (!(horasMes > 0))
        return Dinero();
    Dinero total;
    for (const QJsonObject &t : lectura::objetos(parametros.value(QStringLiteral("tipos")).toArray())) {
        const double h = horas.value(t.value(QStringLiteral("tipo")).toString());
        const double pct = lectura::numero(t.value(QStringLiteral("porcentaje"))) / 100.0;
        // An extra hour pays the whole hour plus its percentage. A surcharge pays only the
        // percentage, because the hour is already in the salary.
        const double factor = lectura::esVerdadero(t.value(QStringLiteral("extra"))) ? pct + 1 : pct;
        // Each type as the liquidation rounds it: the salary times hours × factor, over the month's hours.
        total += salarioBase.porCantidad(h * factor).entre(horasMes);
    }
    return total;
}

// True when `salario_base` is missing, non-numeric or not positive. Such employees are excluded
// when the list loads, and their checkbox is disabled.
bool sinSalario(const QJsonObject &empleado)
{
    return !(lectura::numero(empleado.value(QStringLiteral("salario_base"))) > 0);
}

// A boolean period override wins and is described as "Este período". Otherwise the line describes
// the employee's record. For the transport allowance a non-boolean record value means automatic;
// for the other keys it means it applies, and only an explicit false reads as "no aplica".
QString lineaParafiscal(const QString &clave, const QJsonValue &periodo, const QJsonValue &ficha)
{
    if (periodo.isBool())
        return QStringLiteral("Este período: ") + (periodo.toBool() ? QStringLiteral("sí aplica") : QStringLiteral("no aplica"));
    if (clave == QStringLiteral("aplica_auxilio_transporte")) {
        if (!ficha.isBool())
            return QStringLiteral("Ficha: automático (≤ 2 SMMLV)");
        return QStringLiteral("Ficha: ") + (ficha.toBool() ? QStringLiteral("forzado sí") : QStringLiteral("forzado no"));
    }
    return QStringLiteral("Ficha: ") + (ficha.isBool() && !ficha.toBool() ? QStringLiteral("no aplica") : QStringLiteral("sí aplica"));
}
}

using namespace nomina_liquidacion;

// ---- Liquidation dialog -----------------------------------------------------------------------

LiquidacionNomina::LiquidacionNomina(qint64 idNegocio, QList<QJsonObject> periodos, QWidget *parent)
    : QWidget(parent), idNegocio_(idNegocio), periodos_(std::move(periodos))
{
    setObjectName(QStringLiteral("liquidacionNomina"));
    // The dialog opens on the current month from `reloj::ahora`. `anio_` and `mes_` are set before
    // the dropdowns are filled, so the values set on them match and `setMes` ignores them.
    const QDate hoy = reloj::ahora().date();
    anio_ = hoy.year();
    mes_ = hoy.month();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    auto *fila = new QHBoxLayout;
    fila->setSpacing(12);
    campoMes_ = new AppDropdownField(QStringLiteral("MES"), QStringLiteral("Selecciona..."), this);
    campoMes_->setObjectName(QStringLiteral("campoMes"));
    OpcionesDropdown meses;
    for (int m = 1; m <= 12; ++m)
        meses.append({m, nomina_modelo::nombreMes(m)});
    campoMes_->setOptions(meses);
    campoMes_->setValue(mes_);
    campoAnio_ = new AppDropdownField(QStringLiteral("AÑO"), QStringLiteral("Selecciona..."), this);
    campoAnio_->setObjectName(QStringLiteral("campoAnio"));
    OpcionesDropdown anios;
    // Five year options: for current year Y, from Y-3 to Y+1.
    for (int a = anio_ - 3; a <= anio_ + 1; ++a)
        anios.append({a, QString::number(a)});
    campoAnio_->setOptions(anios);
    campoAnio_->setValue(anio_);
    // Each dropdown passes the other dropdown's current value, so changing only the month keeps
    // the year, and the reverse.
    connect(campoMes_, &AppDropdownField::changed, this, [this](const QVariant &v) { setMes(anio_, v.toInt()); });
    connect(campoAnio_, &AppDropdownField::changed, this, [this](const QVariant &v) { setMes(v.toInt(), mes_); });
    fila->addWidget(campoMes_, 1);
    fila->addWidget(campoAnio_, 1);
    col->addLayout(fila);

    aviso_ = AppType::etiqueta(QString(), AppTextStyle::body, &OrvaneColors::danger, this);
    aviso_->setObjectName(QStringLiteral("avisoMes"));
    aviso_->setWordWrap(true);
    col->addWidget(aviso_);
    encabezado_ = AppType::etiqueta(QString(), AppTextStyle::label, &OrvaneColors::text2, this);
    encabezado_->setObjectName(QStringLiteral("encabezadoEmpleados"));
    col->addWidget(encabezado_);
    col->addWidget(ayuda(QStringLiteral("Pulsa «Novedades» para reportar días, horas extra, recargos, comisiones o descuentos. "
                                        "Sin novedades se liquidan 30 días de salario."),
                         this));
    filas_ = new QVBoxLayout;
    filas_->setSpacing(0);
    col->addLayout(filas_);

    auto *botones = new QHBoxLayout;
    botones->setSpacing(12);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [this] { AppModal::cerrar(this); }}, this);
    // The press awaits `liquidar`, so the button's async handling covers the whole request.
    liquidar_ = AppButton::primary(QStringLiteral("Liquidar"), {.onPressedAsync = [this]() -> QCoro::Task<> { co_await liquidar(); }}, this);
    liquidar_->setObjectName(QStringLiteral("botonLiquidar"));
    botones->addWidget(cancelar, 1);
    botones->addWidget(liquidar_, 1);
    col->addLayout(botones);
    // Builds the first row container so it exists before any load answers. The loads themselves
    // start in `iniciar`.
    reconstruir();
}

// The body is created and `iniciar` is called before the modal is shown, so both loads start while
// the dialog opens. On success the awaited result is the server text that `liquidar` passes to
// `cerrar`.
QCoro::Task<QVariant> LiquidacionNomina::abrir(QWidget *contexto, qint64 idNegocio, QList<QJsonObject> periodos)
{
    auto *cuerpo = new LiquidacionNomina(idNegocio, std::move(periodos));
    cuerpo->iniciar();
    co_return co_await AppModal::show(contexto, QStringLiteral("Liquidar nómina"), cuerpo,
                                      {.maxHeight = 680,
                                       .subtitle = QStringLiteral("Reporta las novedades de cada empleado y calcula sus desprendibles"),
                                       .width = 620});
}

void LiquidacionNomina::iniciar()
{
    // The guard makes repeated calls harmless; the loads start only once.
    if (iniciado_)
        return;
    iniciado_ = true;
    // Both coroutines start without being awaited. Each runs up to its first request and finishes
    // on its own, so the employees and the month load at the same time.
    cargarMes();
    cargarEmpleados();
}

// Liquidation and novelty editing need the month's parameters loaded and their `disponible` flag
// true. Before parameters arrive, this is false.
bool LiquidacionNomina::disponible() const
{
    return parametros_ && lectura::esVerdadero(parametros_->value(QStringLiteral("disponible")));
}

void LiquidacionNomina::setMes(int anio, int mes)
{
    // Choosing the month already shown does nothing, which avoids a reload that would replace the
    // loaded novelties.
    if (anio == anio_ && mes == mes_)
        return;
    anio_ = anio;
    mes_ = mes;
    // Both dropdowns are updated so a direct call, not just a dropdown change, leaves them showing
    // the new month.
    campoMes_->setValue(mes_);
    campoAnio_->setValue(anio_);
    cargarMes();
}

void LiquidacionNomina::setExcluido(qint64 id, bool excluido)
{
    if (excluido)
        excluidos_.insert(id);
    else
        excluidos_.remove(id);
    // The row list is rebuilt so the header count, the row's summary line and the Liquidar button
    // follow the change.
    reconstruir();
}

void LiquidacionNomina::setNovedades(qint64 id, const QJsonObject &novedades)
{
    // Replaces the employee's whole novelty object; nothing is merged with the previous one.
    novedades_.insert(id, novedades);
    reconstruir();
}

void LiquidacionNomina::setParafiscales(qint64 id, const QJsonObject &parafiscales)
{
    parafiscales_.insert(id, parafiscales);
    reconstruir();
}

QCoro::Task<> LiquidacionNomina::cargarEmpleados()
{
    QPointer<LiquidacionNomina> yo(this);
    // Asks for up to 1000 employees filtered to active ones in a single page.
    ConsultaLista consulta = EmpleadoService::consulta(1000);
    consulta.setFiltro(QStringLiteral("estado"), QStringLiteral("ACTIVOS"));
    const PaginaLista p = co_await EmpleadoService::listar(idNegocio_, consulta);
    // The dialog can be closed while the request is pending; the `QPointer` stops the coroutine
    // from touching a destroyed widget.
    if (!yo)
        co_return;
    // On error the list is emptied and the state is marked failed, so `reconstruir` shows the
    // error panel instead of stale rows.
    empleados_ = p.error ? QList<QJsonObject>() : lectura::objetos(p.items);
    empleados_carga_ = p.error ? EstadoCarga::fallida(QStringLiteral("No se pudieron cargar los empleados")) : EstadoCarga::cargada();
    // A reload resets exclusions to exactly the employees without salary, discarding exclusions
    // the user set by hand.
    excluidos_.clear();
    for (const QJsonObject &e : std::as_const(empleados_))
        if (sinSalario(e))
            excluidos_.insert(idDe(e));
    reconstruir();
}

QCoro::Task<> LiquidacionNomina::cargarMes()
{
    QPointer<LiquidacionNomina> yo(this);
    // Each call takes a new request number. For example, a quick switch to March and then April
    // makes requests 1 and 2. If March's answer arrives last, its number 1 no longer matches 2 and
    // it is dropped at the check below.
    const int solicitud = ++solicitud_;
    // The list is redrawn as loading only when it is not already loading, avoiding a redraw on
    // each quick month change.
    if (!mes_carga_.cargandose()) {
        mes_carga_ = EstadoCarga::cargando();
        reconstruir();
    }
    // The year and month are copied so the request and the draft search use the month that was
    // asked for, even if the user changes it during the await.
    const int anio = anio_, mes = mes_;
    const std::optional<QJsonObject> parametros = co_await NominaService::parametros(idNegocio_, anio, mes);
    if (!yo)
        co_return;
    QHash<qint64, QJsonObject> reunidas;
    bool leido = parametros.has_value();
    // Looks for a draft period of that month in the list given when the dialog opened; that list
    // is not refreshed here.
    const auto borrador = std::find_if(periodos_.begin(), periodos_.end(), [&](const QJsonObject &p) {
        return lectura::numero(p.value(QStringLiteral("anio"))) == anio && lectura::numero(p.value(QStringLiteral("mes"))) == mes
               && p.value(QStringLiteral("estado")).toString() == QStringLiteral("borrador");
    });
    if (borrador != periodos_.end()) {
        const std::optional<QJsonObject> detalle =
            co_await NominaService::detallePeriodo(lectura::entero(borrador->value(QStringLiteral("id_periodo"))).value_or(0));
        if (!yo)
            co_return;
        // A draft's novelties that could not be read must not be liquidated as none.
        leido = leido && detalle.has_value();
        // A detail that failed reads as an empty object, so no novelties are gathered, and `leido`
        // is already false.
        for (const QJsonObject &c : lectura::objetos(detalle.value_or(QJsonObject()).value(QStringLiteral("comprobantes")).toArray())) {
            QJsonObject nov = c.value(QStringLiteral("novedades")).toObject();
            if (nov.isEmpty())
                continue;
            // A draft's novelties without their own `dias` take the payslip's days, so the summary
            // and payload keep the draft's day count instead of falling back to 30.
            if (!nov.value(QStringLiteral("dias")).isDouble())
                nov.insert(QStringLiteral("dias"), c.value(QStringLiteral("dias")));
            reunidas.insert(lectura::entero(c.value(QStringLiteral("id_empleado"))).value_or(0), nov);
        }
    }
    if (solicitud != solicitud_)
        co_return;
    // The month's results replace the previous ones wholesale, so novelties entered for another
    // month are dropped.
    parametros_ = parametros;
    novedades_ = reunidas;
    mes_carga_ = leido ? EstadoCarga::cargada() : EstadoCarga::fallida(QStringLiteral("No se pudieron cargar los datos del mes"));
    reconstruir();
}

// One entry per employee not excluded, in the employees' order. An employee without novelties
// passes `nullopt`, and one without overrides passes an empty object from `QHash::value`.
QList<QJsonObject> LiquidacionNomina::payload() const
{
    QList<QJsonObject> l;
    for (const QJsonObject &e : empleados_) {
        const qint64 id = idDe(e);
        if (excluidos_.contains(id))
            continue;
        const auto nov = novedades_.constFind(id);
        l.append(nomina_modelo::payloadEmpleado(id, nov == novedades_.constEnd() ? std::nullopt : std::optional<QJsonObject>(*nov),
                                                parafiscales_.value(id)));
    }
    return l;
}

QCoro::Task<> LiquidacionNomina::liquidar()
{
    QPointer<LiquidacionNomina> yo(this);
    // Sending state is shown first, so the button reads "Liquidando..." and stays disabled during
    // the request.
    enviando_ = true;
    reconstruir();
    QJsonArray empleados;
    for (const QJsonObject &o : payload())
        empleados.append(o);
    const ResultadoServicio r = co_await NominaService::liquidar(idNegocio_, anio_, mes_, empleados);
    if (!yo)
        co_return;
    // On success the dialog closes with the server's text as its result. On failure it stays open
    // and the button is enabled again.
    if (r.exito()) {
        AppModal::cerrar(this, r.texto());
        co_return;
    }
    enviando_ = false;
    reconstruir();
    OrvaneToast::error(this, r.texto());
}

void LiquidacionNomina::reconstruir()
{
    // The notice appears only after the month has loaded with parameters that forbid liquidation.
    // The server's `mensaje` is used, with a fixed text when it is empty.
    const bool mostrarAviso = mes_carga_.lista() && parametros_ && !disponible();
    aviso_->setVisible(mostrarAviso);
    if (mostrarAviso) {
        const QString m = parametros_->value(QStringLiteral("mensaje")).toString();
        aviso_->setText(m.isEmpty() ? QStringLiteral("Este año no se puede liquidar todavía.") : m);
    }
    // Counts excluded ids among the loaded employees only, so ids left in `excluidos_` for absent
    // employees do not lower the count.
    const qint64 incluidos = empleados_.size() - std::count_if(empleados_.begin(), empleados_.end(), [this](const QJsonObject &e) {
                                 return excluidos_.contains(idDe(e));
                             });
    encabezado_->setText(QStringLiteral("EMPLEADOS A LIQUIDAR (%1)").arg(incluidos));

    // The old container is hidden and deleted later rather than at once. This method runs from
    // slots of widgets inside it, such as a row's checkbox, and deleting them inside their own
    // signal would break.
    if (contenedorFilas_) {
        contenedorFilas_->hide();
        contenedorFilas_->deleteLater();
    }
    contenedorFilas_ = new QWidget(this);
    auto *col = new QVBoxLayout(contenedorFilas_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const bool cargando = empleados_carga_.cargandose() || mes_carga_.cargandose();
    // The error panel shows only once nothing is still loading. When both loads failed, the
    // employees' error message is the one shown.
    if (!cargando && (empleados_carga_.fallo() || mes_carga_.fallo())) {
        const QString detalle = empleados_carga_.fallo() ? empleados_carga_.error : mes_carga_.error;
        col->addWidget(new AppLoadErrorPanel(
            [this] {
                if (empleados_carga_.fallo()) {
                    empleados_carga_ = EstadoCarga::cargando();
                    cargarEmpleados();
                }
                if (mes_carga_.fallo())
                    cargarMes();
                reconstruir();
            },
            QStringLiteral("No se pudo cargar la información"), detalle, contenedorFilas_));
    } else if (cargando) {
        auto *l = AppType::etiqueta(QStringLiteral("Cargando..."), AppTextStyle::bodyMuted, nullptr, contenedorFilas_);
        l->setObjectName(QStringLiteral("cargandoLiquidacion"));
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumHeight(80);
        col->addWidget(l);
    } else if (empleados_.isEmpty()) {
        auto *l = AppType::etiqueta(QStringLiteral("No hay empleados activos"), AppTextStyle::bodyMuted, nullptr, contenedorFilas_);
        l->setObjectName(QStringLiteral("sinEmpleados"));
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumHeight(80);
        col->addWidget(l);
    } else {
        for (int i = 0; i < empleados_.size(); ++i) {
            if (i > 0)
                col->addWidget(lineaDivisoria(contenedorFilas_));
            col->addWidget(filaEmpleado(empleados_.at(i)));
        }
    }
    filas_->addWidget(contenedorFilas_);
    contenedorFilas_->show();

    liquidar_->setText(enviando_ ? QStringLiteral("Liquidando...") : QStringLiteral("Liquidar"));
    // Liquidar needs both loads finished without error, a month that allows liquidation, at least
    // one included employee, and no send in progress.
    liquidar_->setEnabled(!enviando_ && empleados_carga_.lista() && mes_carga_.lista() && disponible() && incluidos > 0);
    emit reconstruido();
}

QWidget *LiquidacionNomina::filaEmpleado(const QJsonObject &e)
{
    const qint64 id = idDe(e);
    // Rows are built from the current maps on every rebuild, so each row reflects the latest
    // exclusions, novelties and overrides.
    const bool sin = sinSalario(e);
    const bool incluido = !excluidos_.contains(id);
    auto *w = new QWidget(contenedorFilas_);
    w->setObjectName(QStringLiteral("empleado_%1").arg(id));
    auto *fila = new QHBoxLayout(w);
    fila->setContentsMargins(0, 8, 0, 8);
    fila->setSpacing(10);

    auto *check = new QCheckBox(w);
    check->setObjectName(QStringLiteral("incluir"));
    check->setChecked(incluido);
    // An employee without salary cannot be included; the tooltip says where to enter the salary.
    check->setEnabled(!sin);
    check->setToolTip(sin ? QStringLiteral("Escribe su salario en Personal › Empleados para liquidarlo") : QStringLiteral("Liquidar a este empleado"));
    // `clicked` fires only for the user's clicks, so the initial `setChecked` does not call
    // `setExcluido`.
    connect(check, &QCheckBox::clicked, this, [this, id](bool marcado) { setExcluido(id, !marcado); });
    fila->addWidget(check, 0, Qt::AlignVCenter);

    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    textos->addWidget(AppType::etiqueta(nombreDe(e), AppTextStyle::title, nullptr, w));
    // The second line warns about a missing salary, else summarises novelties (accent when any
    // were entered), else says the employee is left out this month.
    QLabel *segunda = nullptr;
    if (sin)
        segunda = AppType::etiqueta(QStringLiteral("Sin salario en su ficha: no se liquida"), AppTextStyle::caption, &OrvaneColors::warning, w);
    else if (incluido) {
        const auto nov = novedades_.constFind(id);
        const bool tiene = nov != novedades_.constEnd();
        segunda = AppType::etiqueta(resumenNovedades(tiene ? std::optional<QJsonObject>(*nov) : std::nullopt), AppTextStyle::caption,
                                    tiene ? &OrvaneColors::accent : &OrvaneColors::text3, w);
    } else
        segunda = AppType::etiqueta(QStringLiteral("No se liquida este mes"), AppTextStyle::caption, &OrvaneColors::text3, w);
    segunda->setObjectName(QStringLiteral("resumen"));
    textos->addWidget(segunda);
    fila->addLayout(textos, 1);

    // The mark appears only when at least one override is stored; an all-partial choice stores an
    // empty object and hides it.
    if (!parafiscales_.value(id).isEmpty()) {
        auto *marca = new AppIconView(QStringLiteral("sliders-horizontal"), 16, &OrvaneColors::accent, w);
        marca->setObjectName(QStringLiteral("marcaParafiscales"));
        marca->setToolTip(QStringLiteral("Parafiscales ajustados para este período"));
        fila->addWidget(marca, 0, Qt::AlignVCenter);
    }
    // The button lambdas capture a `QPointer`, because the rows are rebuilt and the dialog may be
    // gone when they fire.
    QPointer<LiquidacionNomina> yo(this);
    auto *novedades = AppButton::ghost(QStringLiteral("Novedades"),
                                       {.onPressed = [yo, e] {
                                            if (yo)
                                                yo->editarNovedades(e);
                                        },
                                        .small = true},
                                       w);
    novedades->setObjectName(QStringLiteral("botonNovedades"));
    // Novelties need the month's parameters, so the button stays disabled until the month allows
    // liquidation.
    novedades->setEnabled(disponible());
    fila->addWidget(novedades, 0, Qt::AlignVCenter);
    auto *ajustar = OrvanePressable::botonIcono({.icono = QStringLiteral("sliders-horizontal"),
                                                 .tooltip = QStringLiteral("Ajustar parafiscales de este período"),
                                                 .onTap = [yo, e] {
                                                     if (yo)
                                                         yo->editarParafiscales(e);
                                                 }},
                                                w);
    ajustar->setObjectName(QStringLiteral("botonParafiscales"));
    fila->addWidget(ajustar, 0, Qt::AlignVCenter);
    return w;
}

QCoro::Task<> LiquidacionNomina::editarNovedades(QJsonObject empleado)
{
    QPointer<LiquidacionNomina> yo(this);
    // Without parameters there are no hour types to edit, so nothing opens.
    if (!parametros_)
        co_return;
    const qint64 id = idDe(empleado);
    const auto actual = novedades_.constFind(id);
    const std::optional<QJsonObject> r = co_await NovedadesNomina::abrir(
        this, empleado, *parametros_, actual == novedades_.constEnd() ? std::nullopt : std::optional<QJsonObject>(*actual));
    // A cancelled dialog returns `nullopt` and leaves the stored novelties as they were.
    if (yo && r)
        setNovedades(id, *r);
}

QCoro::Task<> LiquidacionNomina::editarParafiscales(QJsonObject empleado)
{
    QPointer<LiquidacionNomina> yo(this);
    const qint64 id = idDe(empleado);
    // Builds one row per parafiscal key, each with a three-state check. Partially checked means no
    // override for this period; checked or unchecked forces the value.
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("parafiscalesNomina"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    const QJsonObject actual = parafiscales_.value(id);
    QHash<QString, QCheckBox *> checks;
    for (const QString &clave : nomina_modelo::clavesParafiscales()) {
        auto *fila = new QWidget(cuerpo);
        auto *h = new QHBoxLayout(fila);
        h->setContentsMargins(0, 6, 0, 6);
        auto *textos = new QVBoxLayout;
        textos->setSpacing(2);
        textos->addWidget(AppType::etiqueta(nomina_modelo::etiquetaParafiscal(clave), AppTextStyle::body, nullptr, fila));
        auto *linea = AppType::etiqueta(lineaParafiscal(clave, actual.value(clave), empleado.value(clave)), AppTextStyle::caption,
                                        &OrvaneColors::text3, fila);
        textos->addWidget(linea);
        h->addLayout(textos, 1);
        auto *check = new CheckTresEstados(fila);
        check->setObjectName(clave);
        check->setTristate(true);
        const QJsonValue v = actual.value(clave);
        // A stored true or false becomes checked or unchecked; a key with no stored override
        // starts partially checked.
        check->setCheckState(v.isBool() ? (v.toBool() ? Qt::Checked : Qt::Unchecked) : Qt::PartiallyChecked);
        // The caption follows the check live. `linea` is the connection's context, so the
        // connection ends with the row.
        connect(check, &QCheckBox::stateChanged, linea, [linea, check, clave, empleado](int) {
            const QJsonValue periodo = check->checkState() == Qt::PartiallyChecked ? QJsonValue() : QJsonValue(check->checkState() == Qt::Checked);
            linea->setText(lineaParafiscal(clave, periodo, empleado.value(clave)));
        });
        h->addWidget(check, 0, Qt::AlignVCenter);
        col->addWidget(fila);
        checks.insert(clave, check);
    }
    const QVariant r = co_await AppModal::show(
        this, QStringLiteral("Parafiscales de este período"), cuerpo,
        {.actions = {AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [cuerpo] { AppModal::cerrar(cuerpo); }}),
                     AppButton::primary(QStringLiteral("Aplicar a este período"),
                                        {.onPressed = [cuerpo, checks] {
                                             // Only keys with a definite state are stored, so the
                                             // resulting object holds just the period's overrides.
                                             QJsonObject o;
                                             for (auto it = checks.begin(); it != checks.end(); ++it)
                                                 if (it.value()->checkState() != Qt::PartiallyChecked)
                                                     o.insert(it.key(), it.value()->checkState() == Qt::Checked);
                                             AppModal::cerrar(cuerpo, o);
                                         }})},
         .subtitle = nombreDe(empleado) + QStringLiteral(" · solo aplica a esta liquidación"),
         .width = 460});
    // A modal closed without a value gives an invalid result and keeps the previous overrides.
    if (yo && r.isValid())
        setParafiscales(id, r.toJsonObject());
}

// ---- Novelties dialog -------------------------------------------------------------------------

NovedadesNomina::NovedadesNomina(const QJsonObject &empleado, const QJsonObject &parametros, const std::optional<QJsonObject> &actuales,
                                 QWidget *parent)
    : QWidget(parent), parametros_(parametros), salario_(lectura::dinero(empleado.value(QStringLiteral("salario_base")))),
      valorHora_(valorHora(empleado, parametros))
{
    setObjectName(QStringLiteral("novedadesNomina"));
    // `salario_` and `valorHora_` are read once at construction, so the estimate uses the salary
    // the dialog opened with.
    const QJsonObject nov = actuales.value_or(QJsonObject());
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    dias_ = new AppTextField(QStringLiteral("DÍAS TRABAJADOS"), QStringLiteral("30"), this);
    dias_->setObjectName(QStringLiteral("campoDias"));
    dias_->setFixedWidth(200);
    dias_->setKeyboardType(Qt::ImhDigitsOnly);
    dias_->setInputFormatters({SoloDigitosFormatter{}});
    const QJsonValue d = nov.value(QStringLiteral("dias"));
    // Opens with the stored days, truncated to an integer, or 30 when there are none.
    dias_->setText(QString::number(d.isDouble() ? qint64(d.toDouble()) : 30));
    col->addWidget(dias_);
    col->addWidget(ayuda(QStringLiteral("Menos de 30 si entró o salió este mes, o tuvo días sin pago. El salario y el auxilio se pagan en proporción."), this));

    col->addWidget(AppType::etiqueta(QStringLiteral("HORAS EXTRA Y RECARGOS"), AppTextStyle::label, &OrvaneColors::text2, this));
    const QJsonValue horasMes = parametros.value(QStringLiteral("horas_mes"));
    const QJsonValue jornada = parametros.value(QStringLiteral("jornada_semanal"));
    const auto numeroTexto = [](const QJsonValue &v) { return v.isDouble() ? cantidad::formatearCantidad(v.toDouble()) : v.toVariant().toString(); };
    col->addWidget(ayuda(QStringLiteral("Escribe las HORAS; el valor lo calcula el sistema. Hora ordinaria: ") + moneda::formatoMoneda(valorHora_)
                             + QStringLiteral(" (salario ÷ ") + numeroTexto(horasMes) + QStringLiteral(" h de la jornada de ") + numeroTexto(jornada)
                             + QStringLiteral(" h semanales)."),
                         this));
    auto *rejilla = new QGridLayout;
    rejilla->setHorizontalSpacing(12);
    rejilla->setVerticalSpacing(8);
    const QJsonObject horasActuales = nov.value(QStringLiteral("horas")).toObject();
    int i = 0;
    // One hours field per type in the parameters, two per grid row. For example, 5 types fill rows
    // 0 to 2, with the fifth alone in column 0.
    for (const QJsonObject &t : lectura::objetos(parametros.value(QStringLiteral("tipos")).toArray())) {
        const QString tipo = t.value(QStringLiteral("tipo")).toString();
        auto *f = new AppTextField(t.value(QStringLiteral("nombre")).toString().toUpper() + QStringLiteral(" · ")
                                       + cantidad::formatearCantidad(lectura::numero(t.value(QStringLiteral("porcentaje")))) + QStringLiteral(" %"),
                                   QStringLiteral("0 h"), this);
        f->setObjectName(QStringLiteral("horas_") + tipo);
        f->setFixedWidth(272);
        f->setKeyboardType(Qt::ImhFormattedNumbersOnly);
        f->setInputFormatters({cantidad::CantidadInputFormatter{}});
        // Only positive hours are prefilled, so an empty field shows its "0 h" placeholder.
        if (const double h = lectura::numero(horasActuales.value(tipo)); h > 0)
            f->setText(cantidad::formatearCantidad(h));
        // Every edit recomputes the estimate from all hour fields.
        connect(f, &AppTextField::changed, this, [this] { actualizarEstimado(); });
        horas_.insert(tipo, f);
        rejilla->addWidget(f, i / 2, i % 2);
        ++i;
    }
    col->addLayout(rejilla);
    col->addWidget(ayuda(QStringLiteral("Hora extra: se paga la hora completa más el recargo. Recargo (nocturno, dominical): la hora ya va en el salario, "
                                        "se paga solo el adicional. Horario nocturno: de 7:00 p. m. a 6:00 a. m."),
                         this));
    estimado_ = AppType::etiqueta(QString(), AppTextStyle::title, nullptr, this);
    estimado_->setObjectName(QStringLiteral("estimadoHoras"));
    estimado_->setAlignment(Qt::AlignRight);
    col->addWidget(estimado_);

    // Each money field is registered in `montos_` under its JSON key. `leer` writes those same
    // keys, which `resumenNovedades` looks up through `kPalabras`.
    const auto campoDinero = [&](const QString &clave, const QString &etiqueta) {
        auto *f = new AppTextField(etiqueta, QStringLiteral("0"), this);
        f->setObjectName(QStringLiteral("monto_") + clave);
        f->setKeyboardType(Qt::ImhDigitsOnly);
        f->setInputFormatters({moneda::MonedaInputFormatter{}});
        f->setText(textoMonto(lectura::dinero(nov.value(clave))));
        montos_.insert(clave, f);
        return f;
    };
    // With no second field, a stretch takes its place, so a lone field keeps half the width.
    const auto par = [&](QWidget *a, QWidget *b) {
        auto *h = new QHBoxLayout;
        h->setSpacing(12);
        h->addWidget(a, 1);
        if (b)
            h->addWidget(b, 1);
        else
            h->addStretch(1);
        col->addLayout(h);
    };
    col->addWidget(AppType::etiqueta(QStringLiteral("OTROS PAGOS DEL MES"), AppTextStyle::label, &OrvaneColors::text2, this));
    par(campoDinero(QStringLiteral("comisiones"), QStringLiteral("COMISIONES")),
        campoDinero(QStringLiteral("bonificaciones"), QStringLiteral("BONIFICACIÓN NO SALARIAL")));
    par(campoDinero(QStringLiteral("otros_devengados"), QStringLiteral("OTROS PAGOS NO SALARIALES")), nullptr);
    col->addWidget(ayuda(QStringLiteral("Las comisiones cuentan para seguridad social y prestaciones. Lo no salarial solo cotiza en lo que pase del 40 % "
                                        "de lo que gana en el mes."),
                         this));
    col->addWidget(AppType::etiqueta(QStringLiteral("DESCUENTOS"), AppTextStyle::label, &OrvaneColors::text2, this));
    par(campoDinero(QStringLiteral("prestamos"), QStringLiteral("CUOTA DE PRÉSTAMO")),
        campoDinero(QStringLiteral("otras_deducciones"), QStringLiteral("OTROS DESCUENTOS")));
    par(campoDinero(QStringLiteral("retencion_fuente"), QStringLiteral("RETENCIÓN EN LA FUENTE")), nullptr);

    error_ = AppType::etiqueta(QString(), AppTextStyle::body, &OrvaneColors::danger, this);
    error_->setObjectName(QStringLiteral("errorNovedades"));
    error_->hide();
    col->addWidget(error_);

    auto *botones = new QHBoxLayout;
    botones->setSpacing(12);
    botones->addWidget(AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [this] { AppModal::cerrar(this); }}, this), 1);
    auto *aplicar = AppButton::primary(QStringLiteral("Aplicar"),
                                       {.onPressed = [this] {
                                            if (const std::optional<QJsonObject> n = leer())
                                                AppModal::cerrar(this, *n);
                                        }},
                                       this);
    aplicar->setObjectName(QStringLiteral("botonAplicar"));
    botones->addWidget(aplicar, 1);
    col->addLayout(botones);
    // The estimate is computed once for the prefilled hours, before any edit.
    actualizarEstimado();
}

QCoro::Task<std::optional<QJsonObject>> NovedadesNomina::abrir(QWidget *contexto, QJsonObject empleado, QJsonObject parametros,
                                                               std::optional<QJsonObject> actuales)
{
    auto *cuerpo = new NovedadesNomina(empleado, parametros, actuales);
    const QVariant r = co_await AppModal::show(contexto, QStringLiteral("Novedades del mes"), cuerpo,
                                               {.maxHeight = 720,
                                                .subtitle = nombreDe(empleado) + QStringLiteral(" · salario ")
                                                            + moneda::formatoMoneda(lectura::dinero(empleado.value(QStringLiteral("salario_base")))),
                                                .width = 620});
    // A dialog closed without a value, as Cancelar does, yields `nullopt`.
    if (!r.isValid())
        co_return std::nullopt;
    co_return r.toJsonObject();
}

QString NovedadesNomina::estimado() const
{
    return estimado_->text();
}

void NovedadesNomina::actualizarEstimado()
{
    QHash<QString, double> horas;
    for (auto it = horas_.begin(); it != horas_.end(); ++it)
        horas.insert(it.key(), cantidad::parseCantidad(it.value()->text()).value_or(0));
    estimado_->setText(QStringLiteral("Estimado horas extra y recargos: ") + moneda::formatoMoneda(estimadoHoras(parametros_, horas, salario_)));
}

std::optional<QJsonObject> NovedadesNomina::leer()
{
    bool ok = false;
    // `toInt` with `ok` rejects empty or non-integer text. "31" reads but fails the range check,
    // so the error shows and the dialog stays open.
    const int dias = dias_->text().trimmed().toInt(&ok);
    if (!ok || dias < 0 || dias > 30) {
        error_->setText(QStringLiteral("Los días trabajados van de 0 a 30."));
        error_->show();
        return std::nullopt;
    }
    QJsonObject n{{QStringLiteral("dias"), dias}};
    QJsonObject horas;
    // Only positive hours are kept, so types left empty or at zero are absent from `horas`.
    for (auto it = horas_.begin(); it != horas_.end(); ++it)
        if (const double h = cantidad::parseCantidad(it.value()->text()).value_or(0); h > 0)
            horas.insert(it.key(), h);
    n.insert(QStringLiteral("horas"), horas);
    // Every money field is written, even an empty one: text that does not read stores a default
    // `Dinero` as JSON.
    for (auto it = montos_.begin(); it != montos_.end(); ++it)
        n.insert(it.key(), moneda::parseMoneda(it.value()->text()).value_or(Dinero()).aJson());
    return n;
}
