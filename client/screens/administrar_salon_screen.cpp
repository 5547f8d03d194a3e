/*
 * Fills in the administration page for the dining-room plan: zones are the listed items, each card
 * showing its tables as chips, under the SALON permission section. Zone and table forms and their
 * deletions are coroutines that confirm in a dialog, call the salon service, recheck a QPointer
 * after each await and reload with cargar after success. Both deletions end in manejarBorrado,
 * which turns a refusal naming an open table account into an offer to open that account. Zone
 * forms can pick a sede, and table edits can move the table to another loaded zone.
 */
#include "screens/administrar_salon_screen.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/sede_provider.h"
#include "screens/cuenta_mesa_screen.h"
#include "screens/restaurante_comun.h"
#include "services/intento_escritura.h"
#include "services/salon_service.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_paginator.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace restaurante;

namespace {
// Converts a UTF-8 literal so texts with accents or the middle dot keep their characters.
QString u(const char *t) { return QString::fromUtf8(t); }
// Only an explicit false counts as inactive; a missing activa field reads as active, for zones and
// tables alike.
bool inactiva(const QJsonObject &o) { return o.value(QStringLiteral("activa")) == QJsonValue(false); }
}

AdministrarSalonScreen::AdministrarSalonScreen(AmbitoRaiz &ambito, QWidget *parent)
    : PaginaAdministracion(ambito,
                           {.objeto = QStringLiteral("administrarSalonScreen"),
                            .titulo = QStringLiteral("Administrar zonas y mesas"),
                            .subtitulo = u("El plano del salón — se arma una vez y casi no se vuelve a tocar"),
                            .verInactivas = QStringLiteral("Ver zonas y mesas inactivas"),
                            .vacio = u("Sin zonas todavía"),
                            .nuevo = QStringLiteral("Nueva zona"),
                            .nombreNuevo = QStringLiteral("nuevaZona"),
                            .seccion = QStringLiteral("SALON")},
                           parent)
{
    iniciar();
}

QCoro::Task<std::optional<QJsonArray>> AdministrarSalonScreen::leer(qint64 idNegocio, bool inactivas)
{
    // The inactive flag is passed straight through, so taken-down records appear only when the
    // page asks for them.
    co_return co_await SalonService::fetchZonas(idNegocio, inactivas);
}

QWidget *AdministrarSalonScreen::tarjeta(const QJsonObject &zona)
{
    // The three SALON permissions are read once per card and decide which buttons the zone and
    // each of its tables get.
    const bool crearP = puede(QStringLiteral("SALON"), QStringLiteral("crear"));
    const bool editar = puede(QStringLiteral("SALON"), QStringLiteral("editar"));
    const bool eliminar = puede(QStringLiteral("SALON"), QStringLiteral("eliminar"));
    auto *card = new AppCard(QMargins(16, 12, 16, 12));
    card->setObjectName(QStringLiteral("zona_%1").arg(zona.value(QStringLiteral("id_zona")).toInteger()));
    auto *arriba = new QHBoxLayout;
    arriba->addWidget(AppType::etiqueta(zona.value(QStringLiteral("nombre")).toString(), AppTextStyle::sectionTitle));
    if (inactiva(zona))
        arriba->addWidget(new AppStatusBadge(QStringLiteral("Inactivo"), AppStatusBadge::Kind::error));
    arriba->addStretch();
    // Nueva mesa hands this zone to formularioMesa, so the new table is created in it.
    if (crearP) {
        auto *b = AppButton::secondary(QStringLiteral("Nueva mesa"), {.icono = QStringLiteral("plus"),
                                                                     .onPressedAsync = [this, zona] { return formularioMesa(zona); }, .small = true});
        b->setObjectName(QStringLiteral("nuevaMesa"));
        arriba->addWidget(b);
    }
    // Builds an icon button named after its tooltip, so each can be found by name; the caller
    // decides where it goes.
    const auto accion = [](const QString &texto, const QString &icono, RolColor rol, std::function<void()> f) {
        auto *b = OrvanePressable::botonIcono({.icono = icono, .color = rol, .tinte = rol, .tooltip = texto, .onTap = std::move(f)});
        b->setObjectName(texto);
        return b;
    };
    // Zone actions depend only on permission, not on whether the zone is active.
    if (editar)
        arriba->addWidget(accion(QStringLiteral("Editar zona"), QStringLiteral("pencil-simple"), &OrvaneColors::text2, [this, zona] { formularioZona(zona); }));
    if (eliminar)
        arriba->addWidget(accion(QStringLiteral("Eliminar zona"), QStringLiteral("trash"), &OrvaneColors::danger, [this, zona] { eliminarZona(zona); }));
    card->contenido()->addLayout(arriba);
    const QJsonArray mesas = zona.value(QStringLiteral("mesas")).toArray();
    // A zone without tables shows a muted note and returns early, skipping the chip container.
    if (mesas.isEmpty()) {
        card->contenido()->addWidget(AppType::etiqueta(QStringLiteral("Sin mesas"), AppTextStyle::bodyMuted));
        return card;
    }
    auto *chips = new QWidget;
    auto *f = new DisposicionFluida(8, chips);
    for (const QJsonValue &mv : mesas) {
        const QJsonObject m = mv.toObject();
        auto *chip = new BaldosaTinte;
        chip->setObjectName(QStringLiteral("mesa_%1").arg(m.value(QStringLiteral("id_mesa")).toInteger()));
        chip->setTinte(&OrvaneColors::border, 0.0);
        chip->setPadding(QMargins(10, 4, 6, 4));
        // Capacity prints only when numeric: "Mesa 1" with capacidad 4 reads "Mesa 1 · 4 pax", and
        // with none "Mesa 1 · - pax".
        const QJsonValue cap = m.value(QStringLiteral("capacidad"));
        // The name goes through toVariant so a numeric name still prints as text, where
        // QJsonValue::toString would give an empty string.
        chip->contenido()->addWidget(AppType::etiqueta(m.value(QStringLiteral("nombre")).toVariant().toString() + u(" · ") +
                                                           (cap.isDouble() ? QString::number(cap.toInteger()) : QStringLiteral("-")) +
                                                           QStringLiteral(" pax"),
                                                       AppTextStyle::body));
        if (inactiva(m))
            chip->contenido()->addWidget(new AppStatusBadge(QStringLiteral("Inactivo"), AppStatusBadge::Kind::error));
        if (editar)
            chip->contenido()->addWidget(
                accion(QStringLiteral("Editar mesa"), QStringLiteral("pencil-simple"), &OrvaneColors::text2, [this, zona, m] { formularioMesa(zona, m); }));
        if (eliminar)
            chip->contenido()->addWidget(
                accion(QStringLiteral("Eliminar mesa"), QStringLiteral("trash"), &OrvaneColors::danger, [this, m] { eliminarMesa(m); }));
        f->addWidget(chip);
    }
    card->contenido()->addWidget(chips);
    return card;
}

QCoro::Task<> AdministrarSalonScreen::formularioZona(std::optional<QJsonObject> zona)
{
    QPointer<AdministrarSalonScreen> yo(this);
    auto *cuerpo = cuerpoDialogo();
    auto *nombre = new AppTextField(QStringLiteral("NOMBRE"));
    nombre->setObjectName(QStringLiteral("campoNombre"));
    nombre->setAutofocus(true);
    nombre->setText(zona ? zona->value(QStringLiteral("nombre")).toString() : QString());
    // A missing or non-numeric orden falls back to 0.
    auto *orden = campoEntero(QStringLiteral("ORDEN"), QStringLiteral("0"),
                              zona && zona->value(QStringLiteral("orden")).isDouble() ? QString::number(zona->value(QStringLiteral("orden")).toInteger())
                                                                                      : QStringLiteral("0"));
    orden->setObjectName(QStringLiteral("campoOrden"));
    cuerpo->layout()->addWidget(nombre);
    cuerpo->layout()->addWidget(orden);
    // The active sedes are read once; both the single-sede default and the dropdown options come
    // from this list.
    const QList<QJsonObject> activas = ambito_.sede().state().activas();
    // Shared so the dropdown's handler and this coroutine write and read the same value across the
    // dialog's await.
    auto sede = std::make_shared<std::optional<qint64>>();
    // Default sede: the zone's own, else the only active sede when there is exactly one, else
    // none.
    if (zona && zona->value(QStringLiteral("id_sede")).isDouble())
        *sede = zona->value(QStringLiteral("id_sede")).toInteger();
    else if (activas.size() == 1)
        *sede = activas.first().value(QStringLiteral("id_sede")).toInteger();
    // The selector appears only for multi-sede businesses with active sedes; otherwise the default
    // above is what gets sent.
    if (esMultisede(ambito_.sede().state()) && !activas.isEmpty()) {
        auto *d = new AppDropdownField(QStringLiteral("SEDE"), QStringLiteral("Selecciona..."));
        d->setObjectName(QStringLiteral("campoSede"));
        OpcionesDropdown op;
        for (const QJsonObject &s : activas)
            op.append({s.value(QStringLiteral("id_sede")).toInteger(), s.value(QStringLiteral("nombre")).toString()});
        d->setOptions(op);
        // An unset sede leaves the dropdown on its placeholder.
        if (*sede)
            d->setValue(**sede);
        QObject::connect(d, &AppDropdownField::changed, d, [d, sede](const QVariant &v) {
            d->setValue(v);
            *sede = v.toLongLong();
        });
        cuerpo->layout()->addWidget(d);
    }
    auto *verbo = AppButton::primary(zona ? QStringLiteral("Guardar") : QStringLiteral("Crear zona"), {.icono = QStringLiteral("check")});
    verbo->setObjectName(QStringLiteral("guardarZona"));
    const bool ok = co_await confirmar(this, zona ? QStringLiteral("Editar zona") : QStringLiteral("Nueva zona"), cuerpo, verbo);
    // Cancel, or a destroyed screen, ends the flow before the fields are read.
    if (!yo || !ok)
        co_return;
    const QString texto = nombre->text().trimmed();
    if (texto.isEmpty()) {
        OrvaneToast::warning(this, QStringLiteral("El nombre de la zona es obligatorio"));
        co_return;
    }
    QJsonObject b;
    // New zones carry id_negocio; edits address the zone by id_zona.
    if (!zona)
        b.insert(QStringLiteral("id_negocio"), idNegocio(ambito_));
    b.insert(QStringLiteral("nombre"), texto);
    b.insert(QStringLiteral("orden"), enteroDe(orden, 0));
    // id_sede is sent only when one is set, so without a sede the key is left out.
    if (*sede)
        b.insert(QStringLiteral("id_sede"), **sede);
    // Only creation takes an IntentoEscritura key derived from the body, and concluir runs only
    // after avisar reports success.
    const ResultadoServicio r = zona ? co_await SalonService::actualizarZona(zona->value(QStringLiteral("id_zona")).toInteger(), b)
                                     : co_await SalonService::crearZona(b, IntentoEscritura::de(this).clave(b));
    if (!yo)
        co_return;
    if (avisar(this, r, QStringLiteral("Listo"), QStringLiteral("No se pudo guardar la zona"))) {
        IntentoEscritura::de(this).concluir();
        co_await cargar();
    }
}

QCoro::Task<> AdministrarSalonScreen::formularioMesa(QJsonObject zona, std::optional<QJsonObject> mesa)
{
    QPointer<AdministrarSalonScreen> yo(this);
    auto *cuerpo = cuerpoDialogo();
    auto *nombre = new AppTextField(QStringLiteral("NOMBRE"), QStringLiteral("Mesa 1"));
    nombre->setObjectName(QStringLiteral("campoNombre"));
    nombre->setAutofocus(true);
    nombre->setText(mesa ? mesa->value(QStringLiteral("nombre")).toVariant().toString() : QString());
    auto *capacidad = campoEntero(QStringLiteral("CAPACIDAD"), QStringLiteral("4"),
                                  mesa && mesa->value(QStringLiteral("capacidad")).isDouble()
                                      ? QString::number(mesa->value(QStringLiteral("capacidad")).toInteger())
                                      : QStringLiteral("4"));
    capacidad->setObjectName(QStringLiteral("campoCapacidad"));
    cuerpo->layout()->addWidget(nombre);
    cuerpo->layout()->addWidget(capacidad);
    // Starts from the table's own zone when it has a numeric id_zona, otherwise from the card's
    // zone, so the dropdown opens on the current zone.
    auto idZona = std::make_shared<std::optional<qint64>>(mesa && mesa->value(QStringLiteral("id_zona")).isDouble()
                                                              ? mesa->value(QStringLiteral("id_zona")).toInteger()
                                                              : zona.value(QStringLiteral("id_zona")).toInteger());
    // Moving is offered only when editing and more than one zone is loaded; a new table always
    // goes into the card's zone.
    if (mesa && zonas().size() > 1) {
        auto *d = new AppDropdownField(QStringLiteral("ZONA"), QStringLiteral("Selecciona..."));
        d->setObjectName(QStringLiteral("campoZona"));
        OpcionesDropdown op;
        for (const QJsonValue &z : zonas())
            op.append({z.toObject().value(QStringLiteral("id_zona")).toInteger(), z.toObject().value(QStringLiteral("nombre")).toString()});
        d->setOptions(op);
        // idZona was built with a value in both branches, so it is dereferenced directly.
        d->setValue(**idZona);
        QObject::connect(d, &AppDropdownField::changed, d, [d, idZona](const QVariant &v) {
            d->setValue(v);
            *idZona = v.toLongLong();
        });
        cuerpo->layout()->addWidget(d);
    }
    auto *verbo = AppButton::primary(mesa ? QStringLiteral("Guardar") : QStringLiteral("Crear mesa"), {.icono = QStringLiteral("check")});
    verbo->setObjectName(QStringLiteral("guardarMesa"));
    const bool ok = co_await confirmar(this, mesa ? QStringLiteral("Editar mesa") : QStringLiteral("Nueva mesa"), cuerpo, verbo, 400,
                                       zona.value(QStringLiteral("nombre")).toString());
    if (!yo || !ok)
        co_return;
    const QString texto = nombre->text().trimmed();
    if (texto.isEmpty()) {
        OrvaneToast::warning(this, QStringLiteral("El nombre de la mesa es obligatorio"));
        co_return;
    }
    QJsonObject b;
    // A new table takes id_negocio and the card's zone; an edit sends the chosen zone, which moves
    // the table when the dropdown changed it.
    if (!mesa) {
        b.insert(QStringLiteral("id_negocio"), idNegocio(ambito_));
        b.insert(QStringLiteral("id_zona"), zona.value(QStringLiteral("id_zona")).toInteger());
    } else {
        b.insert(QStringLiteral("id_zona"), **idZona);
    }
    b.insert(QStringLiteral("nombre"), texto);
    // enteroDe gets 4 as the fallback, the same as the field's initial value.
    b.insert(QStringLiteral("capacidad"), enteroDe(capacidad, 4));
    const ResultadoServicio r = mesa ? co_await SalonService::actualizarMesa(mesa->value(QStringLiteral("id_mesa")).toInteger(), b)
                                     : co_await SalonService::crearMesa(b, IntentoEscritura::de(this).clave(b));
    if (!yo)
        co_return;
    if (avisar(this, r, QStringLiteral("Listo"), QStringLiteral("No se pudo guardar la mesa"))) {
        IntentoEscritura::de(this).concluir();
        co_await cargar();
    }
}

QCoro::Task<> AdministrarSalonScreen::eliminarZona(QJsonObject zona)
{
    QPointer<AdministrarSalonScreen> yo(this);
    auto *verbo = AppButton::danger(QStringLiteral("Eliminar"), {.icono = QStringLiteral("trash")});
    verbo->setObjectName(QStringLiteral("confirmarEliminar"));
    // The confirmation warns that the zone's tables become inactive with it.
    if (!co_await confirmar(this, QStringLiteral("Confirmar borrado"),
                            cuerpoDialogo(u("Vas a eliminar esto: esta zona y sus mesas quedarán inactivas. El registro histórico se conserva.")), verbo) ||
        !yo)
        co_return;
    const ResultadoServicio r = co_await SalonService::eliminarZona(zona.value(QStringLiteral("id_zona")).toInteger());
    // The result is handed over only if the screen still exists; manejarBorrado keeps its own
    // guard for its awaits.
    if (yo)
        co_await manejarBorrado(r, QStringLiteral("zona"));
}

QCoro::Task<> AdministrarSalonScreen::eliminarMesa(QJsonObject mesa)
{
    QPointer<AdministrarSalonScreen> yo(this);
    auto *verbo = AppButton::danger(QStringLiteral("Eliminar"), {.icono = QStringLiteral("trash")});
    verbo->setObjectName(QStringLiteral("confirmarEliminar"));
    const QString texto = u("Vas a eliminar esto: la mesa \"") + mesa.value(QStringLiteral("nombre")).toVariant().toString() +
                          u("\" quedará inactiva. El registro histórico se conserva.");
    if (!co_await confirmar(this, QStringLiteral("Confirmar borrado"), cuerpoDialogo(texto), verbo) || !yo)
        co_return;
    const ResultadoServicio r = co_await SalonService::eliminarMesa(mesa.value(QStringLiteral("id_mesa")).toInteger());
    if (yo)
        co_await manejarBorrado(r, QStringLiteral("mesa"));
}

QCoro::Task<> AdministrarSalonScreen::manejarBorrado(ResultadoServicio r, QString sustantivo)
{
    QPointer<AdministrarSalonScreen> yo(this);
    // On success the toast prefers the server's text, otherwise it builds e.g. "zona eliminada"
    // from the noun.
    if (r.exito()) {
        OrvaneToast::success(this, r.texto().isEmpty() ? sustantivo + QStringLiteral(" eliminada") : r.texto());
        co_await cargar();
        co_return;
    }
    // A refusal whose data holds a numeric id_cuenta_mesa is treated as blocked by an open table
    // account; any other failure gets only an error toast.
    const QJsonValue cuenta = r.data().value(QStringLiteral("id_cuenta_mesa"));
    if (!cuenta.isDouble()) {
        OrvaneToast::error(this, r.texto().isEmpty() ? QStringLiteral("No se pudo eliminar") : r.texto());
        co_return;
    }
    auto *ver = AppButton::primary(QStringLiteral("Ver esa cuenta"), {.icono = QStringLiteral("arrow-square-out")});
    ver->setObjectName(QStringLiteral("verEsaCuenta"));
    // The noun fills the fallback text, e.g. "Esta mesa tiene una cuenta abierta."
    auto *cuerpo = cuerpoDialogo(r.texto().isEmpty() ? QStringLiteral("Esta ") + sustantivo + QStringLiteral(" tiene una cuenta abierta.") : r.texto());
    // Both buttons close the modal through the body widget, true for Ver esa cuenta and false for
    // Cerrar, and that value becomes the awaited answer.
    ver->setOnPressed([cuerpo] { AppModal::cerrar(cuerpo, true); });
    const QVariant resp = co_await AppModal::show(
        this, QStringLiteral("No se puede eliminar"), cuerpo,
        {.actions = {AppButton::ghost(QStringLiteral("Cerrar"), {.onPressed = [cuerpo] { AppModal::cerrar(cuerpo, false); }}), ver}, .width = 420});
    // Only a true answer, with the screen still alive, opens the account screen for that id.
    if (yo && resp == QVariant(true))
        co_await abrirPagina(this, new CuentaMesaScreen(ambito_, cuenta.toInteger()));
}
