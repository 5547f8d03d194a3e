/*
 * Fills in the administration page for kitchen stations: the constructor hands the base page its
 * texts and the COCINA permission section, leer supplies the list, and tarjeta builds one card per
 * station with actions gated by permission and by whether the station is active. The create, edit,
 * delete and reactivate flows are coroutines that confirm in a dialog, call the salon service,
 * recheck a QPointer after each await and reload with cargar after success.
 */
#include "screens/administrar_estaciones_screen.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "screens/restaurante_comun.h"
#include "services/intento_escritura.h"
#include "services/salon_service.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_paginator.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/orvane_toast.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace restaurante;

namespace {
// Converts a UTF-8 literal so texts with accents or dashes keep their characters; plain ASCII
// texts use QStringLiteral.
QString u(const char *t) { return QString::fromUtf8(t); }
}

AdministrarEstacionesScreen::AdministrarEstacionesScreen(AmbitoRaiz &ambito, QWidget *parent)
    : PaginaAdministracion(ambito,
                           {.objeto = QStringLiteral("administrarEstacionesScreen"),
                            .titulo = QStringLiteral("Administrar estaciones"),
                            .subtitulo = u("Los puestos de la cocina — se arman una vez y casi no se vuelven a tocar"),
                            .verInactivas = QStringLiteral("Ver estaciones inactivas"),
                            .vacio = u("Sin estaciones todavía"),
                            .nuevo = u("Nueva estación"),
                            .nombreNuevo = QStringLiteral("nuevaEstacion"),
                            .seccion = QStringLiteral("COCINA")},
                           parent)
{
    iniciar();
}

QCoro::Task<std::optional<QJsonArray>> AdministrarEstacionesScreen::leer(qint64 idNegocio, bool inactivas)
{
    // The inactive flag is passed straight through, so taken-down stations come back only when the
    // page asks for them.
    co_return co_await SalonService::fetchEstaciones(idNegocio, inactivas);
}

QWidget *AdministrarEstacionesScreen::tarjeta(const QJsonObject &e)
{
    const bool editar = puede(QStringLiteral("COCINA"), QStringLiteral("editar"));
    const bool eliminarP = puede(QStringLiteral("COCINA"), QStringLiteral("eliminar"));
    // Only an explicit false marks a station inactive; a missing activa field counts as active.
    const bool activa = e.value(QStringLiteral("activa")) != QJsonValue(false);
    auto *card = new AppCard(QMargins(16, 10, 16, 10));
    // The object name carries the station id, e.g. estacion_7, so each card can be found by name.
    card->setObjectName(QStringLiteral("estacion_%1").arg(e.value(QStringLiteral("id_estacion")).toInteger()));
    auto *h = new QHBoxLayout;
    h->setSpacing(8);
    h->addWidget(new AppIconView(QStringLiteral("cooking-pot"), 18, activa ? &OrvaneColors::accent : &OrvaneColors::text4));
    h->addWidget(AppType::etiqueta(e.value(QStringLiteral("nombre")).toString(), AppTextStyle::title));
    if (!activa)
        h->addWidget(new AppStatusBadge(QStringLiteral("Inactivo"), AppStatusBadge::Kind::error));
    h->addStretch();
    h->addWidget(AppType::etiqueta(QStringLiteral("Orden %1").arg(e.value(QStringLiteral("orden")).toInteger()), AppTextStyle::caption,
                                   &OrvaneColors::text2));
    // Each icon button is named after its tooltip (Editar, Eliminar, Reactivar) and appended
    // straight into the row.
    const auto accion = [h](const QString &texto, const QString &icono, RolColor rol, std::function<void()> f) {
        auto *b = OrvanePressable::botonIcono({.icono = icono, .color = rol, .tinte = rol, .tooltip = texto, .onTap = std::move(f)});
        b->setObjectName(texto);
        h->addWidget(b);
    };
    // Active stations get edit and delete by permission; an inactive one offers only Reactivar,
    // which needs the edit permission.
    if (activa && editar)
        accion(QStringLiteral("Editar"), QStringLiteral("pencil-simple"), &OrvaneColors::text2, [this, e] { formulario(e); });
    if (activa && eliminarP)
        accion(QStringLiteral("Eliminar"), QStringLiteral("trash"), &OrvaneColors::danger, [this, e] { eliminar(e); });
    if (!activa && editar)
        accion(QStringLiteral("Reactivar"), QStringLiteral("arrow-counter-clockwise"), &OrvaneColors::info, [this, e] { reactivar(e); });
    card->contenido()->addLayout(h);
    return card;
}

QCoro::Task<> AdministrarEstacionesScreen::formulario(std::optional<QJsonObject> estacion)
{
    QPointer<AdministrarEstacionesScreen> yo(this);
    auto *cuerpo = cuerpoDialogo();
    auto *nombre = new AppTextField(QStringLiteral("NOMBRE"), QStringLiteral("Parrilla, Fría, Barra..."));
    nombre->setObjectName(QStringLiteral("campoNombre"));
    nombre->setAutofocus(true);
    // Without a station the form starts with an empty name and order 0; otherwise it is filled
    // from the station.
    nombre->setText(estacion ? estacion->value(QStringLiteral("nombre")).toString() : QString());
    auto *orden = campoEntero(QStringLiteral("ORDEN"), QStringLiteral("0"),
                              estacion ? QString::number(estacion->value(QStringLiteral("orden")).toInteger()) : QStringLiteral("0"));
    orden->setObjectName(QStringLiteral("campoOrden"));
    cuerpo->layout()->addWidget(nombre);
    cuerpo->layout()->addWidget(orden);
    auto *verbo = AppButton::primary(estacion ? QStringLiteral("Guardar") : u("Crear estación"), {.icono = QStringLiteral("check")});
    verbo->setObjectName(QStringLiteral("guardarEstacion"));
    // Cancelling, or the screen going away while the dialog was open, ends the flow with nothing
    // sent.
    if (!co_await confirmar(this, estacion ? u("Editar estación") : u("Nueva estación"), cuerpo, verbo) || !yo)
        co_return;
    const QString texto = nombre->text().trimmed();
    // A name of only spaces counts as blank after trimming and stops with a warning before any
    // request.
    if (texto.isEmpty()) {
        OrvaneToast::warning(this, u("El nombre de la estación es obligatorio"));
        co_return;
    }
    QJsonObject b;
    // id_negocio goes only into a new station's body; an edit addresses the station by
    // id_estacion.
    if (!estacion)
        b.insert(QStringLiteral("id_negocio"), idNegocio(ambito_));
    b.insert(QStringLiteral("nombre"), texto);
    b.insert(QStringLiteral("orden"), enteroDe(orden, 0));
    // Only creation carries an IntentoEscritura key derived from the body, and concluir runs only
    // when avisar reports success.
    const ResultadoServicio r = estacion ? co_await SalonService::actualizarEstacion(estacion->value(QStringLiteral("id_estacion")).toInteger(), b)
                                         : co_await SalonService::crearEstacion(b, IntentoEscritura::de(this).clave(b));
    if (!yo)
        co_return;
    if (avisar(this, r, QStringLiteral("Listo"), u("No se pudo guardar la estación"))) {
        IntentoEscritura::de(this).concluir();
        co_await cargar();
    }
}

QCoro::Task<> AdministrarEstacionesScreen::eliminar(QJsonObject estacion)
{
    QPointer<AdministrarEstacionesScreen> yo(this);
    auto *verbo = AppButton::danger(QStringLiteral("Eliminar"), {.icono = QStringLiteral("trash")});
    verbo->setObjectName(QStringLiteral("confirmarEliminar"));
    const QString texto = u("Vas a dar de baja \"") + estacion.value(QStringLiteral("nombre")).toString() +
                          u("\". Los platos que la tengan asignada no se pierden: aparecen en el balde \"Sin estación\" de la pantalla de cocina "
                            "hasta que la reactives.");
    if (!co_await confirmar(this, QStringLiteral("Confirmar borrado"), cuerpoDialogo(texto), verbo, 420) || !yo)
        co_return;
    const ResultadoServicio r = co_await SalonService::eliminarEstacion(estacion.value(QStringLiteral("id_estacion")).toInteger());
    if (!yo)
        co_return;
    // The list reloads only when avisar reports success.
    if (avisar(this, r, u("Estación eliminada"), QStringLiteral("No se pudo eliminar")))
        co_await cargar();
}

QCoro::Task<> AdministrarEstacionesScreen::reactivar(QJsonObject estacion)
{
    QPointer<AdministrarEstacionesScreen> yo(this);
    const ResultadoServicio r =
        co_await SalonService::actualizarEstacion(estacion.value(QStringLiteral("id_estacion")).toInteger(), {{QStringLiteral("activa"), true}});
    if (!yo)
        co_return;
    if (r.exito()) {
        OrvaneToast::success(this, u("Estación reactivada"));
        co_await cargar();
    } else {
        // An empty server message falls back to a fixed text.
        OrvaneToast::error(this, r.texto().isEmpty() ? QStringLiteral("No se pudo reactivar") : r.texto());
    }
}
