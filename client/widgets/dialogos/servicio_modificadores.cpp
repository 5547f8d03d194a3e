/*
 * Builds the modifier-group section of the service editor: a list of groups, each with its
 * options, plus dialogs to create or edit a group or an option, to set an option's own supplies
 * and to deactivate either. ModificadoresEditor keeps the groups as last read in grupos_ and a
 * read-failure flag in fallida_. pintar() rebuilds the whole section from that state instead of
 * updating it in place. Every successful write ends in recargar(), which reads the groups again
 * through ServicioService and repaints. Each write dialog hands its fields to a free coroutine
 * through QPointer guards, because the dialog or the editor may be destroyed while a request
 * waits. Without a service id nothing is read or written and only a note is shown.
 */
#include "widgets/dialogos/servicio_modificadores.h"

#include "models/ficha_servicio.h"
#include "models/lectura_json.h"
#include "models/servicio_editor.h"
#include "services/intento_escritura.h"
#include "services/servicio_service.h"
#include "theme/app_theme.h"
#include "utils/moneda.h"
#include "widgets/dialogos/servicio_receta.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_caja_tono.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_paginator.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/orvane_toast.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// Inactive groups and options are drawn faded.
void atenuar(QWidget *w, bool inactivo)
{
    // Active widgets are left untouched. Because pintar() builds fresh widgets on every repaint,
    // the effect never has to be removed.
    if (!inactivo)
        return;
    // The effect is parented to the widget, and setGraphicsEffect gives the widget ownership of
    // it.
    auto *efecto = new QGraphicsOpacityEffect(w);
    efecto->setOpacity(0.55);
    w->setGraphicsEffect(efecto);
}

QList<QJsonObject> copias(const QJsonArray &grupos) { return lectura::objetos(grupos); }

// A dialog's body: a column of fields.
QWidget *cuerpoDialogo(const QString &nombre)
{
    auto *w = new QWidget;
    w->setObjectName(nombre);
    // dialogoGrupo and dialogoOpcion get this layout back through cuerpo->layout() and static_cast
    // it, so it must stay a QVBoxLayout.
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    return w;
}

QLabel *nota(const QString &texto, QWidget *padre)
{
    auto *l = AppType::etiqueta(texto, AppTextStyle::caption, &OrvaneColors::text2, padre);
    l->setWordWrap(true);
    return l;
}

// An already finished task, returned by the retry button once the editor is gone, so
// onPressedAsync always receives a task.
QCoro::Task<> nada() { co_return; }

// A dialog of the section: "Cancelar" and the primary button, which runs `accion` and shows itself
// busy while it runs.
QCoro::Task<> dialogo(QWidget *contexto, QString titulo, QWidget *cuerpo, QString textoPrimario, QString nombrePrimario,
                      std::function<QCoro::Task<>()> accion, AppModalOpciones opciones)
{
    // AppModal::cerrar is keyed on the body widget, so Cancelar keeps only a guard to it and does
    // nothing if the body is already destroyed.
    QPointer<QWidget> pc(cuerpo);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pc] {
                                          if (pc)
                                              AppModal::cerrar(pc);
                                      }});
    // The primary action closes the dialog itself, and only on success. A validation warning or a
    // server error leaves the dialog open so the user can correct and press again.
    auto *primario = AppButton::primary(textoPrimario, {.onPressedAsync = std::move(accion)});
    primario->setObjectName(nombrePrimario);
    opciones.actions = {cancelar, primario};
    // Waits until the dialog closes. The value the dialog closes with is not used here.
    co_await AppModal::show(contexto, titulo, cuerpo, std::move(opciones));
}

// What the group and option dialogs hold while one of their writes runs: every view by a guard,
// since the user may close the dialog while it waits.
struct FormularioGrupo {
    QPointer<QWidget> cuerpo;
    QPointer<ModificadoresEditor> editor;
    QPointer<AppTextField> nombre;
    QPointer<AppSwitch> obligatorio, multiple, activo;   // obligatorio and activo only when editing
    // Set only when editing. It decides between the update call and the create call.
    std::optional<qint64> idGrupo;
    // Read only by the create call.
    qint64 idServicio = 0;
};

QCoro::Task<> guardarGrupo(FormularioGrupo f)
{
    // All three fields are built with the dialog, but the dialog may have closed before the
    // button's action ran.
    if (!f.cuerpo || !f.nombre || !f.multiple)
        co_return;
    // A name made only of spaces is rejected. The untrimmed text is what gets sent.
    if (f.nombre->text().trimmed().isEmpty()) {
        OrvaneToast::warning(f.cuerpo, QStringLiteral("El nombre del grupo es obligatorio"));
        co_return;
    }
    // When creating, obligatorio and activo are null. The body then gets obligatorio false and no
    // activo value.
    const QJsonObject body = servicio_editor::cuerpoGrupo(f.nombre->text(), f.obligatorio && f.obligatorio->value(), f.multiple->value(),
                                                          f.activo ? std::optional<bool>(f.activo->value()) : std::nullopt);
    // Only a create passes a key, obtained for this body from the IntentoEscritura attached to the
    // dialog's body. An update is addressed by the group's id.
    const ResultadoServicio r = f.idGrupo ? co_await ServicioService::actualizarGrupoModificador(*f.idGrupo, body)
                                          : co_await ServicioService::crearGrupoModificador(f.idServicio, body, IntentoEscritura::de(f.cuerpo).clave(body));
    // If the dialog closed during the request, the result is dropped and no reload happens.
    if (!f.cuerpo)
        co_return;
    if (!r.exito()) {
        OrvaneToast::error(f.cuerpo, r.texto().isEmpty() ? QStringLiteral("No se pudo guardar el grupo") : r.texto());
        co_return;
    }
    // The dialog closes with true before the reload starts. The editor has its own guard because
    // it can go away independently of the dialog.
    AppModal::cerrar(f.cuerpo, true);
    if (f.editor)
        co_await f.editor->recargar();
}

struct FormularioOpcion {
    QPointer<QWidget> cuerpo;
    QPointer<ModificadoresEditor> editor;
    QPointer<AppTextField> nombre, delta;
    QPointer<AppSwitch> restar, activa;   // activa only when editing
    std::optional<qint64> idOpcion;
    qint64 idGrupo = 0;
};

// Same flow as guardarGrupo. The delta is sent as typed together with the restar switch, and
// cuerpoOpcion turns the two into the body.
QCoro::Task<> guardarOpcion(FormularioOpcion f)
{
    if (!f.cuerpo || !f.nombre || !f.delta || !f.restar)
        co_return;
    if (f.nombre->text().trimmed().isEmpty()) {
        OrvaneToast::warning(f.cuerpo, QStringLiteral("El nombre de la opción es obligatorio"));
        co_return;
    }
    const QJsonObject body = servicio_editor::cuerpoOpcion(f.nombre->text(), f.delta->text(), f.restar->value(),
                                                           f.activa ? std::optional<bool>(f.activa->value()) : std::nullopt);
    const ResultadoServicio r = f.idOpcion ? co_await ServicioService::actualizarOpcionModificador(*f.idOpcion, body)
                                           : co_await ServicioService::crearOpcionModificador(f.idGrupo, body, IntentoEscritura::de(f.cuerpo).clave(body));
    if (!f.cuerpo)
        co_return;
    if (!r.exito()) {
        OrvaneToast::error(f.cuerpo, r.texto().isEmpty() ? QStringLiteral("No se pudo guardar la opción") : r.texto());
        co_return;
    }
    AppModal::cerrar(f.cuerpo, true);
    if (f.editor)
        co_await f.editor->recargar();
}

// Here the RecetaEditor is itself the dialog body. It serves as the guard, as the toast anchor and
// as the widget that cerrar closes.
QCoro::Task<> guardarInsumosOpcion(QPointer<RecetaEditor> receta, QPointer<ModificadoresEditor> editor, qint64 idOpcion)
{
    if (!receta)
        co_return;
    // The first quantity warning stops the save and keeps the dialog open.
    if (const auto aviso = servicio_editor::avisoCantidades(receta->lineas())) {
        OrvaneToast::warning(receta, *aviso);
        co_return;
    }
    // All of the editor's lines are sent as payloads in one call for the option.
    const ResultadoServicio r = co_await ServicioService::saveInsumosOpcion(idOpcion, servicio_editor::payloads(receta->lineas()));
    if (!receta)
        co_return;
    if (!r.exito()) {
        OrvaneToast::error(receta, r.texto().isEmpty() ? QStringLiteral("No se pudo guardar la receta") : r.texto());
        co_return;
    }
    AppModal::cerrar(receta, true);
    if (editor)
        co_await editor->recargar();
}
}

ModificadoresEditor::ModificadoresEditor(std::optional<qint64> idServicio, std::optional<QJsonArray> grupos, QList<QJsonObject> productos,
                                         QWidget *parent)
    : QWidget(parent), idServicio_(idServicio), productos_(std::move(productos))
{
    setObjectName(QStringLiteral("modificadoresEditor"));
    // Only an existing service can fail to read. A new service has no id and nothing to read, so
    // it shows the note instead of an error.
    fallida_ = idServicio_ && !grupos;
    // With no array given, grupos_ stays empty.
    if (grupos)
        grupos_ = copias(*grupos);
    contenido_ = new QVBoxLayout(this);
    contenido_->setContentsMargins(0, 0, 0, 0);
    contenido_->setSpacing(10);
    pintar();
}

QCoro::Task<> ModificadoresEditor::recargar()
{
    // A service that is not yet saved has nothing to read.
    if (!idServicio_)
        co_return;
    // The fetch may outlive the editor, so every later access goes through this guard.
    QPointer<ModificadoresEditor> yo(this);
    const std::optional<QJsonObject> r = co_await ServicioService::fetchModificadores(*idServicio_, true);
    if (!yo)
        co_return;
    // On failure the previous grupos_ are kept, but pintar() checks fallida_ first and shows the
    // error banner in their place.
    yo->fallida_ = !r;
    // A response without a "grupos" array yields an empty list, which paints the "no groups"
    // message.
    if (r)
        yo->grupos_ = copias(r->value(QStringLiteral("grupos")).toArray());
    yo->pintar();
}

void ModificadoresEditor::pintar()
{
    // Every row is removed. Widgets go through deleteLater, so a button whose handler led here,
    // such as Reintentar, is not destroyed under its own callback.
    while (QLayoutItem *it = contenido_->takeAt(0)) {
        if (QWidget *w = it->widget())
            w->deleteLater();
        delete it;
    }
    // The section shows only the note, with no "Nuevo grupo" button, because groups hang from the
    // service's id.
    if (!idServicio_) {
        contenido_->addWidget(nota(QStringLiteral("Los grupos de modificadores se configuran una vez registrado el servicio: guarda primero y vuelve "
                                                  "a editarlo para armarlos."),
                                   this));
        return;
    }
    // On failure the banner with Reintentar is the only content; neither the groups nor the "Nuevo
    // grupo" button are shown.
    if (fallida_) {
        auto *banner = new AppCajaTono(&OrvaneColors::danger, this);
        banner->setObjectName(QStringLiteral("errorModificadores"));
        auto *t = AppType::etiqueta(QStringLiteral("No se pudieron cargar los grupos de modificadores de este plato."), AppTextStyle::caption,
                                    &OrvaneColors::danger, banner);
        t->setWordWrap(true);
        banner->contenido()->addWidget(t, 1);
        QPointer<ModificadoresEditor> yo(this);
        // If the editor is gone when the button is pressed, the button gets the empty task from
        // nada().
        auto *reintentar = AppButton::secondary(QStringLiteral("Reintentar"), {.onPressedAsync = [yo] { return yo ? yo->recargar() : nada(); },
                                                                               .small = true},
                                                banner);
        reintentar->setObjectName(QStringLiteral("reintentarModificadores"));
        banner->contenido()->addWidget(reintentar);
        contenido_->addWidget(banner);
        return;
    }
    // The empty message comes before the "Nuevo grupo" button, which is added in every case from
    // here on.
    if (grupos_.isEmpty()) {
        auto *vacio = AppType::etiqueta(QStringLiteral("Este plato todavía no tiene grupos de modificadores."), AppTextStyle::bodyMuted, nullptr, this);
        vacio->setObjectName(QStringLiteral("sinGrupos"));
        contenido_->addWidget(vacio);
    }
    // One tile is built per group, in the order the groups were read.
    for (const QJsonObject &g : std::as_const(grupos_))
        contenido_->addWidget(tile(GrupoModificador::fromJson(g)));
    QPointer<ModificadoresEditor> yo(this);
    auto *nuevo = AppButton::secondary(QStringLiteral("Nuevo grupo"), {.icono = QStringLiteral("plus"), .onPressed = [yo] {
                                                                            if (yo)
                                                                                yo->dialogoGrupo(std::nullopt);
                                                                        },
                                                                        .small = true},
                                       this);
    nuevo->setObjectName(QStringLiteral("nuevoGrupo"));
    contenido_->addWidget(nuevo, 0, Qt::AlignLeft);
}

QWidget *ModificadoresEditor::tile(const GrupoModificador &g)
{
    // A group without an id uses 0 in its object names and in the actions its buttons capture.
    const qint64 id = g.idGrupo().value_or(0);
    auto *caja = new AppCajaTono(&OrvaneColors::text3, this, AppCajaTono::Direccion::columna);
    caja->setObjectName(QStringLiteral("grupo%1").arg(id));
    caja->contenido()->setSpacing(6);
    QPointer<ModificadoresEditor> yo(this);
    // Copied into the edit button's lambda, so the dialog opens with the group exactly as it was
    // painted.
    const QJsonObject json = g.json;

    auto *cabeza = new QHBoxLayout;
    cabeza->setSpacing(8);
    auto *nombre = AppType::etiqueta(g.nombre(), AppTextStyle::title, nullptr, caja);
    // The Ignored horizontal policy lets a long name shrink below its text. The 40-pixel minimum
    // keeps the name visible, and the badges and buttons keep their room.
    nombre->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    nombre->setMinimumWidth(40);
    cabeza->addWidget(nombre, 1);
    if (!g.activo())
        cabeza->addWidget(new AppStatusBadge(Insignia{QStringLiteral("Inactivo"), &OrvaneColors::text3}, caja));
    if (g.obligatorio())
        cabeza->addWidget(new AppStatusBadge(Insignia{QStringLiteral("Obligatorio"), &OrvaneColors::warning}, caja));
    auto *editar = new AppRowActionButton(QStringLiteral("pencil-simple"), &OrvaneColors::text2, QStringLiteral("Editar grupo"), [yo, json] {
        if (yo)
            yo->dialogoGrupo(json);
    }, caja);
    editar->setObjectName(QStringLiteral("editarGrupo%1").arg(id));
    cabeza->addWidget(editar);
    const QString nombreGrupo = g.nombre();
    // The id and the name are captured by value because the tile may be rebuilt before the
    // confirmation opens.
    auto *baja = new AppRowActionButton(QStringLiteral("prohibit"), &OrvaneColors::danger, QStringLiteral("Desactivar grupo"), [yo, id, nombreGrupo] {
        if (yo)
            yo->confirmarBaja(true, id, nombreGrupo);
    }, caja);
    baja->setObjectName(QStringLiteral("desactivarGrupo%1").arg(id));
    cabeza->addWidget(baja);
    caja->contenido()->addLayout(cabeza);

    // unaSola() picks the wording: single choice versus any number of options.
    caja->contenido()->addWidget(AppType::etiqueta(g.unaSola() ? QStringLiteral("Elige una sola opción") : QStringLiteral("Elige las que quiera, sin tope"),
                                                   AppTextStyle::caption, &OrvaneColors::text2, caja));
    const QList<OpcionModificador> opciones = g.opciones();
    if (opciones.isEmpty())
        caja->contenido()->addWidget(AppType::etiqueta(QStringLiteral("Sin opciones todavía."), AppTextStyle::bodyMuted, nullptr, caja));
    // Each option row receives the group's id, which its edit dialog needs.
    for (const OpcionModificador &o : opciones)
        caja->contenido()->addWidget(filaOpcion(id, o));
    auto *nueva = AppButton::ghost(QStringLiteral("Nueva opción"), {.icono = QStringLiteral("plus"), .onPressed = [yo, id] {
                                                                         if (yo)
                                                                             yo->dialogoOpcion(id, std::nullopt);
                                                                     },
                                                                     .small = true},
                                   caja);
    nueva->setObjectName(QStringLiteral("nuevaOpcion%1").arg(id));
    caja->contenido()->addWidget(nueva, 0, Qt::AlignLeft);
    // Only the tile is faded. Its options are still listed, each faded again if it is inactive
    // itself.
    atenuar(caja, !g.activo());
    return caja;
}

QWidget *ModificadoresEditor::filaOpcion(qint64 idGrupo, const OpcionModificador &o)
{
    // An option without an id uses 0 here. Its recipe dialog reads the id again from the JSON and
    // returns early without one.
    const qint64 id = o.idModificador().value_or(0);
    auto *fila = new QWidget(this);
    fila->setObjectName(QStringLiteral("opcion%1").arg(id));
    auto *l = new QHBoxLayout(fila);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    const QString texto = servicio_editor::textoOpcion(o);
    auto *t = AppType::etiqueta(texto, AppTextStyle::body, nullptr, fila);
    t->setObjectName(QStringLiteral("textoOpcion"));
    // The label may be clipped to make room for the three buttons, so the tooltip carries the full
    // text.
    t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    t->setMinimumWidth(40);
    t->setToolTip(texto);
    l->addWidget(t, 1);
    QPointer<ModificadoresEditor> yo(this);
    const QJsonObject json = o.json;
    const QString nombre = o.nombre();
    auto *receta = new AppRowActionButton(QStringLiteral("flask"), &OrvaneColors::text2, QStringLiteral("Receta de la opción"), [yo, json] {
        if (yo)
            yo->dialogoInsumosOpcion(json);
    }, fila);
    receta->setObjectName(QStringLiteral("recetaOpcion%1").arg(id));
    auto *editar = new AppRowActionButton(QStringLiteral("pencil-simple"), &OrvaneColors::text2, QStringLiteral("Editar opción"),
                                          [yo, idGrupo, json] {
                                              if (yo)
                                                  yo->dialogoOpcion(idGrupo, json);
                                          }, fila);
    editar->setObjectName(QStringLiteral("editarOpcion%1").arg(id));
    auto *baja = new AppRowActionButton(QStringLiteral("prohibit"), &OrvaneColors::danger, QStringLiteral("Desactivar opción"), [yo, id, nombre] {
        if (yo)
            yo->confirmarBaja(false, id, nombre);
    }, fila);
    baja->setObjectName(QStringLiteral("desactivarOpcion%1").arg(id));
    l->addWidget(receta);
    l->addWidget(editar);
    l->addWidget(baja);
    atenuar(fila, !o.activo());
    return fila;
}

QCoro::Task<> ModificadoresEditor::dialogoGrupo(std::optional<QJsonObject> grupo)
{
    // Nothing can be created before the service exists. pintar() also hides the button in that
    // case.
    if (!idServicio_)
        co_return;
    const qint64 idServicio = *idServicio_;
    const std::optional<GrupoModificador> g = grupo ? std::optional(GrupoModificador::fromJson(*grupo)) : std::nullopt;
    QWidget *cuerpo = cuerpoDialogo(QStringLiteral("dialogoGrupo"));
    auto *col = static_cast<QVBoxLayout *>(cuerpo->layout());
    auto *nombre = new AppTextField(QStringLiteral("NOMBRE"), QStringLiteral("Ej. Término de la carne, Extras..."), cuerpo);
    nombre->setObjectName(QStringLiteral("nombreGrupo"));
    nombre->setAutofocus(true);
    col->addWidget(nombre);
    // Both switches stay null when creating. guardarGrupo reads that as "not obligatory, no active
    // state sent".
    AppSwitch *obligatorio = nullptr, *activo = nullptr;
    if (g) {
        nombre->setText(g->nombre());
        obligatorio = new AppSwitch(QStringLiteral("Obligatorio (el mesero debe responderlo)"), cuerpo);
        obligatorio->setObjectName(QStringLiteral("obligatorio"));
        obligatorio->setValue(g->obligatorio());
        // The switch's changed signal is fed back into setValue, as with every switch here, so
        // value() read at save time follows the toggle.
        connect(obligatorio, &AppSwitch::changed, obligatorio, &AppSwitch::setValue);
        col->addWidget(obligatorio);
    } else {
        // When creating, the obligatory switch is replaced by a note: an obligatory group needs
        // options first, so it is set by editing the group afterwards.
        col->addWidget(nota(QStringLiteral("Para que sea obligatorio, agrégale sus opciones y luego edita el grupo con el lápiz."), cuerpo));
    }
    auto *multiple = new AppSwitch(QStringLiteral("Selección múltiple (checkboxes, sin tope)"), cuerpo);
    multiple->setObjectName(QStringLiteral("multiple"));
    // A new group starts as single choice. When editing, the switch mirrors !unaSola(), for
    // example unaSola true gives the switch off.
    multiple->setValue(g && !g->unaSola());
    col->addWidget(multiple);
    auto *explicacion = nota(QString(), cuerpo);
    explicacion->setObjectName(QStringLiteral("explicacionSeleccion"));
    // The raw label pointer is enough: it lives in the same body as the switch, and the
    // connection's context is the switch.
    const auto explicar = [explicacion](bool varias) {
        explicacion->setText(varias ? QStringLiteral("El mesero puede marcar las opciones que quiera, sin límite.")
                                    : QStringLiteral("Las opciones son excluyentes: el mesero elige una sola (radio)."));
    };
    // The explanation is filled in before any toggle, so it matches the starting value.
    explicar(multiple->value());
    connect(multiple, &AppSwitch::changed, multiple, [multiple, explicar](bool v) {
        multiple->setValue(v);
        explicar(v);
    });
    col->addWidget(explicacion);
    if (g) {
        activo = new AppSwitch(QStringLiteral("Activo"), cuerpo);
        activo->setObjectName(QStringLiteral("activo"));
        activo->setValue(g->activo());
        connect(activo, &AppSwitch::changed, activo, &AppSwitch::setValue);
        col->addWidget(activo);
    }

    QPointer<QWidget> pc(cuerpo);
    // The lambda copies f, so each press of the primary button runs with the same guarded pointers
    // and the same ids.
    const FormularioGrupo f{pc, this, nombre, obligatorio, multiple, activo, g ? g->idGrupo() : std::nullopt, idServicio};
    auto guardar = [f] { return guardarGrupo(f); };
    co_await dialogo(this, g ? QStringLiteral("Editar grupo") : QStringLiteral("Nuevo grupo de modificadores"), cuerpo,
                     g ? QStringLiteral("Guardar") : QStringLiteral("Crear"), QStringLiteral("guardarGrupo"), guardar, {.width = 420});
}

QCoro::Task<> ModificadoresEditor::dialogoOpcion(qint64 idGrupo, std::optional<QJsonObject> opcion)
{
    // A present JSON object means the option is being edited.
    const std::optional<OpcionModificador> o = opcion ? std::optional(OpcionModificador::fromJson(*opcion)) : std::nullopt;
    QWidget *cuerpo = cuerpoDialogo(QStringLiteral("dialogoOpcion"));
    auto *col = static_cast<QVBoxLayout *>(cuerpo->layout());
    auto *nombre = new AppTextField(QStringLiteral("NOMBRE"), QStringLiteral("Ej. Término medio, Extra queso, Sin cebolla..."), cuerpo);
    nombre->setObjectName(QStringLiteral("nombreOpcion"));
    nombre->setAutofocus(true);
    col->addWidget(nombre);
    auto *delta = new AppTextField(QStringLiteral("DELTA DE PRECIO"), QStringLiteral("0 — \"sin cebolla\" no cuesta"), cuerpo);
    delta->setObjectName(QStringLiteral("deltaPrecio"));
    delta->setKeyboardType(Qt::ImhDigitsOnly);
    delta->setInputFormatters({moneda::MonedaInputFormatter{}});
    col->addWidget(delta);
    auto *restar = new AppSwitch(QStringLiteral("Restar (descuento, ej. \"Sin proteína\")"), cuerpo);
    restar->setObjectName(QStringLiteral("restar"));
    connect(restar, &AppSwitch::changed, restar, &AppSwitch::setValue);
    col->addWidget(restar);
    AppSwitch *activa = nullptr;
    if (o) {
        nombre->setText(o->nombre());
        const Dinero d = o->deltaPrecio();
        // The field holds the magnitude and the sign goes into restar. For example, a delta of -15
        // shows 15 with restar on, and a zero delta shows an empty field with restar off.
        delta->setText(d.esCero() ? QString() : moneda::textoCampo(d.esNegativo() ? -d : d));
        restar->setValue(d.esNegativo());
        activa = new AppSwitch(QStringLiteral("Activa"), cuerpo);
        activa->setObjectName(QStringLiteral("activa"));
        activa->setValue(o->activo());
        connect(activa, &AppSwitch::changed, activa, &AppSwitch::setValue);
        col->addWidget(activa);
    }

    QPointer<QWidget> pc(cuerpo);
    // idGrupo is used only when creating; an edit is addressed by idOpcion.
    const FormularioOpcion f{pc, this, nombre, delta, restar, activa, o ? o->idModificador() : std::nullopt, idGrupo};
    auto guardar = [f] { return guardarOpcion(f); };
    co_await dialogo(this, o ? QStringLiteral("Editar opción") : QStringLiteral("Nueva opción"), cuerpo,
                     o ? QStringLiteral("Guardar") : QStringLiteral("Crear"), QStringLiteral("guardarOpcion"), guardar, {.width = 420});
}

QCoro::Task<> ModificadoresEditor::dialogoInsumosOpcion(QJsonObject opcion)
{
    const OpcionModificador o = OpcionModificador::fromJson(opcion);
    const std::optional<qint64> idOpcion = o.idModificador();
    // An option without an id has no recipe that could be saved.
    if (!idOpcion)
        co_return;
    // The option's supplies as the groups were last read.
    auto *receta = new RecetaEditor(productos_, InsumoBorrador::deLineas(opcion.value(QStringLiteral("insumos")).toArray()),
                                    {.textoVacio = QStringLiteral("Esta opción todavía no tiene insumos propios."), .conResumen = false});
    receta->setObjectName(QStringLiteral("dialogoInsumosOpcion"));
    QPointer<RecetaEditor> pr(receta);
    // Both the receta and the editor travel as guards, because either may be destroyed before the
    // save finishes.
    auto guardar = [pr, yo = QPointer<ModificadoresEditor>(this), id = *idOpcion] { return guardarInsumosOpcion(pr, yo, id); };
    co_await dialogo(this, QStringLiteral("Receta de \"%1\"").arg(o.nombre()), receta, QStringLiteral("Guardar receta"),
                     QStringLiteral("guardarRecetaOpcion"), guardar,
                     {.maxHeight = 580, .subtitle = QStringLiteral("Insumos propios de esta opción, aparte de la receta del plato"), .width = 460});
}

QCoro::Task<> ModificadoresEditor::confirmarBaja(bool esGrupo, qint64 id, QString nombre)
{
    auto *cuerpo = AppType::etiqueta(esGrupo ? QStringLiteral("¿Desactivar \"%1\"? Sus opciones dejan de ofrecerse al pedir; se puede reactivar "
                                                              "editándolo.").arg(nombre)
                                             : QStringLiteral("¿Desactivar \"%1\"? Deja de ofrecerse al pedir; se puede reactivar editándola.")
                                                   .arg(nombre),
                                     AppTextStyle::body);
    cuerpo->setObjectName(QStringLiteral("confirmarBaja"));
    cuerpo->setWordWrap(true);
    QPointer<QWidget> pc(cuerpo);
    // Cancelar closes with false and Desactivar with true. The awaited value alone decides whether
    // the write happens.
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pc] {
                                          if (pc)
                                              AppModal::cerrar(pc, false);
                                      }});
    auto *desactivar = AppButton::danger(QStringLiteral("Desactivar"), {.icono = QStringLiteral("prohibit"), .onPressed = [pc] {
                                             if (pc)
                                                 AppModal::cerrar(pc, true);
                                         }});
    desactivar->setObjectName(QStringLiteral("confirmarDesactivar"));
    QPointer<ModificadoresEditor> yo(this);
    const QVariant si = co_await AppModal::show(this, esGrupo ? QStringLiteral("Desactivar grupo") : QStringLiteral("Desactivar opción"), cuerpo,
                                                {.actions = {cancelar, desactivar}, .width = 400});
    // Any result other than true stops here, as does the editor being destroyed while the
    // confirmation was open.
    if (!yo || !si.toBool())
        co_return;
    const ResultadoServicio r = esGrupo ? co_await ServicioService::eliminarGrupoModificador(id)
                                        : co_await ServicioService::eliminarOpcionModificador(id);
    // The editor may have been destroyed while the request ran.
    if (!yo)
        co_return;
    if (!r.exito()) {
        // The confirmation is already closed, so the toast is anchored to the editor.
        OrvaneToast::error(yo, r.texto().isEmpty() ? QStringLiteral("No se pudo completar la operación") : r.texto());
        co_return;
    }
    // The section is read again, so it shows the state as stored after the change.
    co_await yo->recargar();
}
