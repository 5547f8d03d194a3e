/*
 * Lists a business's ICA rates in a modal and edits them. TarifasIcaModal::show opens a
 * TarifasIcaBody, which loads the rates through TarifasIcaService, draws one row per rate and
 * opens the editor or the delete confirmation from each row. The editor checks municipality,
 * activity and rate, then creates or updates the rate; its guardada signal makes the body show a
 * toast and reload. While a delete is pending the body is busy, which disables "Nueva tarifa" and
 * builds rows without edit or delete handlers. Each coroutine holds a QPointer to its widget and
 * stops if that widget was destroyed during an await.
 */
#include "widgets/dialogos/tarifas_ica_modal.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include "services/resultado_servicio.h"
#include "services/tarifas_ica_service.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_carga.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_paginator.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/caja_fila.h"
#include "widgets/shared/lienzo_desplazable.h"
#include "widgets/dialogos/municipio_search_field.h"
#include "widgets/shared/orvane_toast.h"

namespace {
// A JSON value written as the list shows it ("7", "7.5", a text as it is).
// A rate per mil as es-CO writes it ("9,66").
QString tarifaTexto(const QJsonValue &v)
{
    // Numbers go through cantidad::formatearCantidad; a text is kept as is and any other value
    // becomes empty.
    return v.isDouble() ? cantidad::formatearCantidad(v.toDouble()) : (v.isString() ? v.toString() : QString());
}

QString comoTexto(const QJsonValue &v)
{
    // Unlike tarifaTexto this uses QString::number with up to 15 significant digits, so the
    // decimal point stays a dot: 7.0 gives "7", 7.5 gives "7.5".
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    if (v.isString())
        return v.toString();
    return QString();
}

std::optional<qint64> idDe(const QJsonObject &t)
{
    // Empty when the object has no readable id; eliminar then does nothing and guardar fails the
    // update.
    return lectura::entero(t.value(QStringLiteral("id_tarifa_ica")));
}

QCoro::Task<> nada()
{
    // A coroutine that finishes at once, returned by the Guardar handler when the editor is
    // already gone.
    co_return;
}

// A DANE municipality code keeps its five digits: 5001 -> "05001".
QString textoDane(const QJsonValue &v)
{
    // The width is only a minimum, so a code of more than five digits stays whole; negatives and
    // non-integers fall back to comoTexto.
    if (const auto n = lectura::entero(v); n && *n >= 0)
        return QStringLiteral("%1").arg(*n, 5, 10, QLatin1Char('0'));
    return comoTexto(v);
}

QCoro::Task<> abrirEditor(QPointer<TarifasIcaBody> cuerpo, qint64 idNegocio, std::optional<QJsonObject> tarifa)
{
    // The body may have closed before this runs.
    if (!cuerpo)
        co_return;
    // With a rate the editor fills its fields to edit it; with nothing it starts empty and saves a
    // new one.
    auto *editor = new TarifaIcaEditor(idNegocio, tarifa);
    // Connected with cuerpo as context, so the slot is dropped if the body goes; after a save it
    // shows a toast and reloads the list.
    QObject::connect(editor, &TarifaIcaEditor::guardada, cuerpo, [cuerpo](bool nueva) {
        if (!cuerpo)
            return;
        OrvaneToast::success(cuerpo, nueva ? QStringLiteral("Tarifa creada") : QStringLiteral("Tarifa actualizada"));
        cuerpo->cargar();
    });
    // The title follows whether a rate was passed; the task completes when the modal closes.
    co_await AppModal::show(cuerpo, tarifa ? QStringLiteral("Editar tarifa de ICA") : QStringLiteral("Nueva tarifa de ICA"), editor,
                            {.subtitle = QStringLiteral("Según el acuerdo municipal / RIT del negocio"), .width = 460});
}

QCoro::Task<bool> confirmar(QPointer<QWidget> contexto, QJsonObject tarifa)
{
    if (!contexto)
        co_return false;
    auto *texto = AppType::etiqueta(QStringLiteral("Se elimina de forma permanente. Los documentos ya facturados con esta tarifa "
                                                   "no se ven afectados: guardan su propio valor calculado."),
                                    AppTextStyle::body);
    texto->setWordWrap(true);
    texto->setObjectName(QStringLiteral("textoEliminarTarifa"));
    // Each button closes the modal holding texto with its own result: false for Cancelar, true for
    // Eliminar.
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [texto] { AppModal::cerrar(texto, false); }});
    cancelar->setObjectName(QStringLiteral("cancelarEliminarTarifa"));
    auto *eliminar = AppButton::primary(QStringLiteral("Eliminar"), {.onPressed = [texto] { AppModal::cerrar(texto, true); }});
    eliminar->setObjectName(QStringLiteral("confirmarEliminarTarifa"));
    const QVariant r = co_await AppModal::show(
        contexto, QStringLiteral("Eliminar tarifa de ICA"), texto,
        {.actions = {cancelar, eliminar},
         .subtitle = lectura::texto(tarifa.value(QStringLiteral("nombre_actividad"))) + QStringLiteral(" · código DANE ") +
                     textoDane(tarifa.value(QStringLiteral("municipality_id"))),
         .width = 460});
    // Only an explicit true counts as confirmation; a modal closed any other way gives false and
    // the rate is kept.
    co_return r.typeId() == QMetaType::Bool && r.toBool();
}
}

void TarifasIcaModal::show(QWidget *contexto, qint64 idNegocio)
{
    // The modal is not awaited; the body starts loading its rates from its own constructor.
    auto *cuerpo = new TarifasIcaBody(idNegocio);
    AppModal::show(contexto, QStringLiteral("Tarifas de ICA"), cuerpo,
                   {.maxHeight = 720, .subtitle = QStringLiteral("Una tarifa por municipio y actividad económica"), .width = 620});
}

// ---------------------------------------------------------------- body

TarifasIcaBody::TarifasIcaBody(qint64 idNegocio, QWidget *parent) : QWidget(parent), idNegocio_(idNegocio)
{
    setObjectName(QStringLiteral("tarifasIcaBody"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    // The rates' load state; its content is the note and the list (or the text of none).
    carga_ = new AppCarga([this] { cargar(); }, this);
    // The note, the empty text and the scroll list live inside this widget, which AppCarga shows
    // or replaces according to its state.
    auto *contenido = new QWidget;
    auto *cc = new QVBoxLayout(contenido);
    cc->setContentsMargins(0, 0, 0, 0);
    cc->setSpacing(12);
    carga_->setContenido(contenido);
    col->addWidget(carga_);

    nota_ = AppType::etiqueta(QStringLiteral("Cada tarifa aplica a las ventas, cotizaciones y órdenes de servicio de ese municipio "
                                             "y actividad. Un cliente solo se retiene si además tiene activado \"Retiene ICA\" en su ficha."),
                              AppTextStyle::caption, &OrvaneColors::text2, contenido);
    nota_->setObjectName(QStringLiteral("notaTarifas"));
    nota_->setWordWrap(true);
    cc->addWidget(nota_);

    vacio_ = AppType::etiqueta(QStringLiteral("Este negocio aún no tiene tarifas de ICA registradas."), AppTextStyle::bodyMuted, nullptr, contenido);
    vacio_->setObjectName(QStringLiteral("sinTarifas"));
    vacio_->setAlignment(Qt::AlignCenter);
    vacio_->setContentsMargins(0, 24, 0, 24);
    cc->addWidget(vacio_);

    // lista_ is the column inside the scroll area that pintar fills with rows.
    const LienzoDesplazable lienzo = lienzoDesplazable(contenido, {}, 8);
    scroll_ = lienzo.scroll;
    lista_ = lienzo.columna;
    cc->addWidget(scroll_);

    auto *pie = new QHBoxLayout;
    pie->addStretch(1);
    QPointer<TarifasIcaBody> yo(this);
    // The QPointer keeps the handler from calling into a body destroyed before the press.
    nueva_ = AppButton::primary(QStringLiteral("Nueva tarifa"), {.icono = QStringLiteral("plus"), .onPressed = [yo] {
                                    if (yo)
                                        yo->abrirEditor(std::nullopt);
                                }});
    nueva_->setObjectName(QStringLiteral("nuevaTarifa"));
    pie->addWidget(nueva_);
    col->addLayout(pie);

    // pintar runs first so, until the rates arrive, the note, the empty text and the list are all
    // hidden.
    pintar();
    cargar();
}

QCoro::Task<> TarifasIcaBody::cargar()
{
    QPointer<TarifasIcaBody> yo(this);
    // The loading state shows only on the first load; a reload after a save or delete keeps the
    // current list on screen until the answer comes.
    if (!tarifas_)
        carga_->setEstado(EstadoCarga::cargando());
    const std::optional<QList<QJsonObject>> r = co_await TarifasIcaService::fetchTarifas(idNegocio_);
    // The body may have been closed while the request was pending.
    if (!yo)
        co_return;
    // A failed read shows its failure and "Reintentar", never "no rates".
    if (r)
        yo->tarifas_ = *r;
    // On failure tarifas_ keeps what it had, so a failed reload does not empty the list
    // underneath.
    yo->carga_->setEstado(EstadoCarga::de(r));
    yo->pintar();
}

void TarifasIcaBody::abrirEditor(std::optional<QJsonObject> tarifa)
{
    // No editor opens while a delete is in progress.
    if (ocupado_)
        return;
    ::abrirEditor(this, idNegocio_, std::move(tarifa));
}

void TarifasIcaBody::pintar()
{
    // Every row is rebuilt from tarifas_, so the rows also pick up the current ocupado_.
    vaciarFilas(lista_);
    // No value yet means the first load has not answered; note, empty text and list all stay
    // hidden then.
    const bool cargando = !tarifas_.has_value();
    nota_->setVisible(!cargando);
    const bool vacia = !cargando && tarifas_->isEmpty();
    vacio_->setVisible(vacia);
    scroll_->setVisible(!cargando && !vacia);
    int alto = 0;
    if (!cargando) {
        for (const QJsonObject &t : *tarifas_) {
            QWidget *w = fila(t);
            // Spacing is added for every row after the first, since the count is read before
            // adding: rows of 60 px with spacing 8 give 60, 128, 196.
            alto += w->sizeHint().height() + (lista_->count() > 0 ? lista_->spacing() : 0);
            lista_->addWidget(w);
        }
    }
    // The list takes the rows' height up to 380 px and scrolls beyond that; with no rows it is 0
    // and hidden.
    scroll_->setFixedHeight(qMin(380, alto));
    nueva_->setEnabled(!ocupado_);
    updateGeometry();
}

QWidget *TarifasIcaBody::fila(const QJsonObject &tarifa)
{
    // Inactive rates get a grey icon, an INACTIVA tag and a faded row.
    const bool activa = lectura::esVerdadero(tarifa.value(QStringLiteral("activa")));
    const QString nombre = lectura::texto(tarifa.value(QStringLiteral("nombre_actividad")));
    auto *caja = new CajaFila;
    // A rate without a readable id gets the name tarifa_0.
    caja->setObjectName(QStringLiteral("tarifa_") + QString::number(idDe(tarifa).value_or(0)));
    auto *h = new QHBoxLayout(caja);
    h->setContentsMargins(14, 12, 10, 12);
    h->setSpacing(12);
    h->addWidget(new AppIconView(QStringLiteral("map-pin"), 20, activa ? &OrvaneColors::accent : &OrvaneColors::text3, caja), 0,
                 Qt::AlignVCenter);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    auto *linea = new QHBoxLayout;
    linea->setSpacing(8);
    // An empty activity name shows as a dash.
    auto *n = new AppCellLabel(nombre.isEmpty() ? QStringLiteral("-") : nombre, AppType::fuente(QStringLiteral("Inter"), 14, 700),
                               &OrvaneColors::text1);
    n->setObjectName(QStringLiteral("nombreTarifa"));
    n->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    linea->addWidget(n, 0);
    if (!activa) {
        auto *t = AppType::etiqueta(QStringLiteral("INACTIVA"), AppTextStyle::caption, &OrvaneColors::danger, caja);
        t->setFont(AppType::fuente(QStringLiteral("Inter"), 11, 800));
        t->setObjectName(QStringLiteral("etiquetaInactiva"));
        linea->addWidget(t, 0, Qt::AlignVCenter);
    }
    linea->addStretch(1);
    col->addLayout(linea);
    // Joins the activity code, the five-digit DANE code and the rate per mil, as in "CIIU 4321 ·
    // código DANE 05001 · 9,66‰".
    auto *detalle = new AppCellLabel(QStringLiteral("CIIU ") + comoTexto(tarifa.value(QStringLiteral("codigo_actividad"))) +
                                         QStringLiteral(" · código DANE ") + textoDane(tarifa.value(QStringLiteral("municipality_id"))) +
                                         QStringLiteral(" · ") + tarifaTexto(tarifa.value(QStringLiteral("tarifa_por_mil"))) +
                                         QStringLiteral("‰"),
                                     AppType::fuente(AppTextStyle::caption), &OrvaneColors::text2);
    detalle->setObjectName(QStringLiteral("detalleTarifa"));
    col->addWidget(detalle);
    h->addLayout(col, 1);

    QPointer<TarifasIcaBody> yo(this);
    // The handlers capture a copy of the rate, not the reference passed in.
    const QJsonObject copia = tarifa;
    std::function<void()> fEditar, fEliminar;
    // While busy, the row is built with empty handlers for edit and delete.
    if (!ocupado_) {
        fEditar = [yo, copia] {
            if (yo)
                yo->abrirEditor(copia);
        };
        fEliminar = [yo, copia] {
            if (yo)
                yo->eliminar(copia);
        };
    }
    auto *editar = new AppRowActionButton(QStringLiteral("pencil-simple"), &OrvaneColors::text2, QStringLiteral("Editar"), fEditar, caja);
    editar->setObjectName(QStringLiteral("editarTarifa"));
    // The accessible label adds the activity name, telling apart the buttons of different rows.
    editar->pressable()->setEtiquetaAccesible(QStringLiteral("Editar tarifa ") + nombre);
    h->addWidget(editar, 0, Qt::AlignVCenter);
    auto *borrar = new AppRowActionButton(QStringLiteral("trash"), &OrvaneColors::danger, QStringLiteral("Eliminar"), fEliminar, caja);
    borrar->setObjectName(QStringLiteral("eliminarTarifa"));
    borrar->pressable()->setEtiquetaAccesible(QStringLiteral("Eliminar tarifa ") + nombre);
    h->addWidget(borrar, 0, Qt::AlignVCenter);
    if (!activa) {
        // The opacity effect fades the whole row, its buttons included.
        auto *opacidad = new QGraphicsOpacityEffect(caja);
        opacidad->setOpacity(0.55);
        caja->setGraphicsEffect(opacidad);
    }
    return caja;
}

QCoro::Task<> TarifasIcaBody::eliminar(QJsonObject tarifa)
{
    const std::optional<qint64> id = idDe(tarifa);
    // A rate without an id can't be deleted, and only one delete runs at a time.
    if (!id || ocupado_)
        co_return;
    QPointer<TarifasIcaBody> yo(this);
    const bool si = co_await confirmar(this, tarifa);
    // ocupado_ is checked again because another delete may have started while the confirmation was
    // open.
    if (!si || !yo || yo->ocupado_)
        co_return;
    // Marking busy and repainting disables "Nueva tarifa" and drops the row handlers until the
    // answer comes.
    yo->ocupado_ = true;
    yo->pintar();
    const ResultadoServicio r = co_await TarifasIcaService::eliminar(*id);
    if (!yo)
        co_return;
    // Busy clears before the result is read, so a failure leaves the list usable again.
    yo->ocupado_ = false;
    yo->pintar();
    if (r.exito()) {
        OrvaneToast::success(yo, QStringLiteral("Tarifa eliminada"));
        // The reload is awaited, so this task ends only once the list has been read again.
        co_await yo->cargar();
        co_return;
    }
    // The service's text is shown when there is one, otherwise a generic message.
    OrvaneToast::error(yo, r.texto().isEmpty() ? QStringLiteral("No se pudo eliminar") : r.texto());
}

// ---------------------------------------------------------------- editor

TarifaIcaEditor::TarifaIcaEditor(qint64 idNegocio, std::optional<QJsonObject> tarifa, QWidget *parent)
    : QWidget(parent), idNegocio_(idNegocio), tarifa_(std::move(tarifa))
{
    setObjectName(QStringLiteral("tarifaIcaEditor"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    QString inicial;
    // When editing, the stored municipality id is kept so saving works without a new search; the
    // field only shows its DANE code.
    if (tarifa_) {
        municipio_ = lectura::entero(tarifa_->value(QStringLiteral("municipality_id")));
        inicial = QStringLiteral("Código DANE ") + textoDane(tarifa_->value(QStringLiteral("municipality_id"))) +
                  QStringLiteral(" (busca para cambiarlo)");
    }
    QPointer<TarifaIcaEditor> yo(this);
    municipioCampo_ = new MunicipioSearchField(QStringLiteral("MUNICIPIO"), inicial, [yo](const QJsonObject &m) {
        if (!yo)
            return;
        // The DANE code comes as text ("05001"): its integer value is the municipality id.
        const QJsonValue c = m.value(QStringLiteral("codigo"));
        bool ok = false;
        qint64 n = 0;
        // A text like "05001" gives 5001; a text that doesn't parse clears municipio_, so guardar
        // asks for a municipality again.
        if (c.isString())
            n = c.toString().trimmed().toLongLong(&ok);
        else if (const auto e = lectura::entero(c)) {
            n = *e;
            ok = true;
        }
        yo->municipio_ = ok ? std::optional<qint64>(n) : std::nullopt;
    }, this);
    col->addWidget(municipioCampo_);

    const auto campo = [this](const QString &nombre, const QString &label, const QString &hint, const QString &valor) {
        auto *f = new AppTextField(label, hint, this);
        f->setObjectName(nombre);
        f->setText(valor);
        return f;
    };
    // The three fields start from the rate being edited, or empty for a new one.
    codigo_ = campo(QStringLiteral("codigoActividad"), QStringLiteral("CÓDIGO DE ACTIVIDAD (CIIU) *"), QStringLiteral("p. ej. 4321"),
                    tarifa_ ? comoTexto(tarifa_->value(QStringLiteral("codigo_actividad"))) : QString());
    nombre_ = campo(QStringLiteral("nombreActividad"), QStringLiteral("NOMBRE DE LA ACTIVIDAD *"),
                    QStringLiteral("Como aparece en el RIT / acuerdo municipal"),
                    tarifa_ ? lectura::texto(tarifa_->value(QStringLiteral("nombre_actividad"))) : QString());
    tarifaCampo_ = campo(QStringLiteral("tarifaPorMil"), QStringLiteral("TARIFA POR MIL (‰) *"), QStringLiteral("p. ej. 7 (no porcentaje)"),
                         tarifa_ ? tarifaTexto(tarifa_->value(QStringLiteral("tarifa_por_mil"))) : QString());
    tarifaCampo_->setKeyboardType(Qt::ImhFormattedNumbersOnly);
    tarifaCampo_->setInputFormatters({cantidad::TasaInputFormatter{3}});
    col->addWidget(codigo_);
    col->addWidget(nombre_);
    col->addWidget(tarifaCampo_);

    auto *ayuda = AppType::etiqueta(QStringLiteral("Se cotiza EN POR MIL, como cualquier acuerdo municipal (p. ej. \"7 por mil\", no \"7%\"). "
                                                   "Rango válido: 2‰ a 13,8‰."),
                                    AppTextStyle::caption, &OrvaneColors::text2, this);
    ayuda->setWordWrap(true);
    col->addWidget(ayuda);

    mensajeLabel_ = AppType::etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::danger, this);
    mensajeLabel_->setObjectName(QStringLiteral("mensajeTarifa"));
    mensajeLabel_->setWordWrap(true);
    mensajeLabel_->hide();
    col->addWidget(mensajeLabel_);

    auto *botones = new QHBoxLayout;
    botones->setSpacing(10);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [yo] {
                                          if (yo)
                                              AppModal::cerrar(yo);
                                      }});
    cancelar->setObjectName(QStringLiteral("cancelarTarifa"));
    // When the editor is gone, the button gets a coroutine that ends at once instead of a call on
    // a destroyed widget.
    guardar_ = AppButton::primary(QStringLiteral("Guardar"), {.onPressedAsync = [yo] { return yo ? yo->guardar() : nada(); }});
    guardar_->setObjectName(QStringLiteral("guardarTarifa"));
    botones->addStretch(1);
    botones->addWidget(cancelar);
    botones->addWidget(guardar_);
    col->addLayout(botones);
}

void TarifaIcaEditor::setMensaje(const QString &m)
{
    mensaje_ = m;
    mensajeLabel_->setText(m);
    // An empty message hides the label.
    mensajeLabel_->setVisible(!m.isEmpty());
}

std::optional<double> TarifaIcaEditor::leerTarifa(const QString &texto)
{
    // Accepts digits with an optional single decimal part after a dot or comma: "7", "9,66" and
    // "9.66" pass; "9,", ",5", "-3" and "1.000,5" do not.
    static const QRegularExpression forma(QStringLiteral("^\\d+([.,]\\d+)?$"));
    const QString t = texto.trimmed();
    if (!forma.match(t).hasMatch())
        return std::nullopt;
    // The comma becomes a dot before conversion, so "9,66" reads as 9.66.
    return QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

QJsonObject TarifaIcaEditor::cuerpo() const
{
    // The fallbacks to 0 are not reached from guardar, which checks the municipality and the rate
    // before calling this.
    QJsonObject b{{QStringLiteral("municipality_id"), municipio_.value_or(0)},
                  {QStringLiteral("codigo_actividad"), codigo_->text().trimmed()},
                  {QStringLiteral("nombre_actividad"), nombre_->text().trimmed()},
                  {QStringLiteral("tarifa_por_mil"), leerTarifa(tarifaCampo_->text()).value_or(0)}};
    // The business id goes only with a new rate; an update sends the four fields alone.
    if (!tarifa_)
        b.insert(QStringLiteral("id_negocio"), idNegocio_);
    return b;
}

QCoro::Task<> TarifaIcaEditor::guardar()
{
    // A second press while a save is pending is ignored.
    if (guardando_)
        co_return;
    // Checks run in order and only the first failure is shown: municipality, then code and name,
    // then rate format, then rate range.
    if (!municipio_) {
        setMensaje(QStringLiteral("Busca y elige un municipio"));
        co_return;
    }
    if (codigo_->text().trimmed().isEmpty() || nombre_->text().trimmed().isEmpty()) {
        setMensaje(QStringLiteral("Completa el código y el nombre de la actividad"));
        co_return;
    }
    const std::optional<double> tarifa = leerTarifa(tarifaCampo_->text());
    if (!tarifa) {
        setMensaje(QStringLiteral("La tarifa por mil debe ser un número"));
        co_return;
    }
    // Both bounds are inclusive: a value equal to kTarifaMinima or kTarifaMaxima passes.
    if (*tarifa < kTarifaMinima || *tarifa > kTarifaMaxima) {
        setMensaje(QStringLiteral("La tarifa por mil debe estar entre 2 y 13,8"));
        co_return;
    }
    guardando_ = true;
    setMensaje(QString());
    // The button shows progress and stays disabled until the answer; on success the modal closes
    // instead of restoring it.
    guardar_->setText(QStringLiteral("Guardando..."));
    guardar_->setEnabled(false);
    QPointer<TarifaIcaEditor> yo(this);
    const bool nueva = !tarifa_;
    ResultadoServicio r;
    if (nueva) {
        const QJsonObject json = cuerpo();
        // A new rate is sent with the key intento_ gives for this body.
        r = co_await TarifasIcaService::crear(json, intento_.clave(json));
    } else if (const auto id = idDe(*tarifa_)) {
        r = co_await TarifasIcaService::actualizar(*id, cuerpo());
    } else {
        // An edited rate without a readable id fails here with no text, which ends in "No se pudo
        // guardar".
        r = ResultadoServicio::fallo(QString());
    }
    if (!yo)
        co_return;
    if (r.exito()) {
        // The modal closes with true before guardada is emitted; the body's slot then shows the
        // toast and reloads.
        AppModal::cerrar(yo, true);
        emit yo->guardada(nueva);
        co_return;
    }
    // On failure the form is restored so the values can be corrected and saved again.
    yo->guardando_ = false;
    yo->guardar_->setText(QStringLiteral("Guardar"));
    yo->guardar_->setEnabled(true);
    yo->setMensaje(r.texto().isEmpty() ? QStringLiteral("No se pudo guardar") : r.texto());
}
