/*
 * Builds the dialogs for adding a round to an account: a menu search whose picks go into a draft
 * round held by the controller, and a modifier chooser for dishes with option groups. agregarTanda
 * shows the search results above the draft, repainting the results on every search edit or catalog
 * change and the draft on the controller's borradorCambiado and totalTandaCambiado signals. A tap
 * on a result runs agregarPlato, which for a dish reads its option groups and, when there are any,
 * awaits elegirModificadores before putting the pick into the draft. The send button hands the
 * draft to the controller and closes the dialog only when the server accepted it; any other close
 * discards the draft. Picks, retries and sends suspend across awaits, so the dialog body and the
 * controller are held through QPointer and checked again after each resume.
 */
#include "screens/cuenta_mesa_tanda.h"

#include "providers/catalogo_provider.h"
#include "providers/cuenta_mesa_controller.h"
#include "screens/restaurante_comun.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/orvane_toast.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>


using namespace restaurante;

namespace cuenta_mesa_tanda {
namespace {
// Short form of AppType::etiqueta, used for every label in these dialogs.
QLabel *etiqueta(const QString &t, AppTextStyle e, RolColor rol = nullptr) { return AppType::etiqueta(t, e, rol); }

// Makes the button close the modal whose body is cuerpo, with valor as the value AppModal::show
// returns; Cancelar passes false, so a cancel never reads as the true that the accept paths use.
AppButton *cerrarCon(AppButton *b, QWidget *cuerpo, const QVariant &valor)
{
    b->setOnPressed([cuerpo, valor] { AppModal::cerrar(cuerpo, valor); });
    return b;
}

// A pick from the menu: a product at once; a dish after its options (read first: while they load,
// and when the read failed, the dish waits in the round with "Reintentar") and, when it has groups,
// after the user chose them.
// The trash button of a row of the round. The row goes with the repaint its removal brings: not
// while its own button is being pressed, so the removal waits for the event loop.
OrvanePressable *botonQuitar(QPointer<CuentaMesaController> c, std::function<void(CuentaMesaController &)> quitar)
{
    return OrvanePressable::botonIcono({.icono = QStringLiteral("trash"), .color = &OrvaneColors::danger, .tinte = &OrvaneColors::danger,
                                        .tooltip = QStringLiteral("Quitar"), .onTap = [c, quitar] {
                                            // The controller is the context object of the deferred
                                            // call, so Qt drops the call if the controller is
                                            // destroyed first; the QPointer check covers the same
                                            // case once the call has started.
                                            QTimer::singleShot(0, c, [c, quitar] {
                                                if (c)
                                                    quitar(*c);
                                            });
                                        }});
}

// Runs unawaited from a tap or a retry and may resume after the dialog or the account page has
// gone, so both arrive as QPointer and are checked after every await.
QCoro::Task<> agregarPlato(QPointer<QWidget> dialogo, QPointer<CuentaMesaController> c, ItemCatalogo item)
{
    if (!c)
        co_return;
    // A dish carries its service id and a product its product id; a missing id becomes 0.
    CuentaMesaController::LineaBorrador b{.tipo = item.tipoItem(),
                                          .id = (item.esServicio() ? item.idServicio() : item.idProducto()).value_or(0),
                                          .nombre = item.nombre(),
                                          .precio = item.precioVenta()};
    // Only dishes have options to read; a product goes into the draft at once, at its sale price.
    if (item.esServicio()) {
        // An empty optional ends the pick with nothing added to the draft.
        const std::optional<QJsonArray> grupos = co_await c->leerOpciones(item);
        if (!grupos || !dialogo || !c)
            co_return;
        // A dish whose read returned no groups goes in at its base price with no modifiers.
        if (!grupos->isEmpty()) {
            // Empty when the user cancelled the chooser, which also adds nothing.
            const std::optional<QList<qint64>> ids = co_await elegirModificadores(dialogo, *grupos, item.nombre(), b.precio);
            if (!ids || !dialogo || !c)
                co_return;
            // The stored price, the ids and the summary text all come from the same groups and the
            // same chosen ids, so the row, the preview and the total agree.
            b.precio = CuentaMesaController::precioConOpciones(b.precio, *grupos, *ids);
            b.mods = *ids;
            b.resumen = CuentaMesaController::resumenModificadores(*grupos, *ids);
        }
    }
    // The dialog does not repaint here: it repaints when the controller signals borradorCambiado.
    c->agregarAlBorrador(std::move(b));
}

// A dish waiting for its options: loading, or its failure with "Reintentar" and "Quitar".
QWidget *filaPendiente(const CuentaMesaController::OpcionesPendientes &p, int k, QPointer<QWidget> dialogo, QPointer<CuentaMesaController> c)
{
    auto *fila = new QWidget;
    fila->setObjectName(QStringLiteral("pendiente_%1").arg(k));
    auto *h = new QHBoxLayout(fila);
    h->setContentsMargins(0, 4, 0, 4);
    auto *nom = new QVBoxLayout;
    nom->addWidget(etiqueta(p.item.nombre(), AppTextStyle::body));
    // A pending dish is either still loading or failed, and this label shows which; on failure it
    // shows the controller's error text.
    auto *estado = p.cargando ? etiqueta(QStringLiteral("Cargando opciones..."), AppTextStyle::caption, &OrvaneColors::text3)
                              : etiqueta(p.error, AppTextStyle::caption, &OrvaneColors::danger);
    estado->setObjectName(QStringLiteral("estadoOpciones"));
    estado->setWordWrap(true);
    nom->addWidget(estado);
    h->addLayout(nom, 1);
    // Copied by value because p refers into the controller's list, which the removal below changes
    // before the deferred retry runs.
    const int clave = p.clave;
    const ItemCatalogo item = p.item;
    // Reintentar is offered only after a failure; while the read runs, the row can only be
    // removed.
    if (!p.cargando) {
        auto *reintentar = AppButton::secondary(QStringLiteral("Reintentar"), {.small = true});
        reintentar->setObjectName(QStringLiteral("reintentarOpciones"));
        reintentar->setOnPressed([dialogo, c, clave, item] {
            // Deferred for the same reason as the trash button: the retry changes the pending list
            // and the repaint rebuilds this row, which must not happen while its own button is
            // handling the press.
            QTimer::singleShot(0, c, [dialogo, c, clave, item] {
                if (!c)
                    return;
                // The failed entry is removed before a fresh pick starts, so the retry leaves one
                // try for the dish and not two; the new agregarPlato is not awaited.
                c->quitarPendiente(clave);
                agregarPlato(dialogo, c, item);
            });
        });
        h->addWidget(reintentar);
    }
    auto *quitar = botonQuitar(c, [clave](CuentaMesaController &ct) { ct.quitarPendiente(clave); });
    quitar->setObjectName(QStringLiteral("quitarPendiente"));
    h->addWidget(quitar);
    return fila;
}

// A pick of the round: its name and options, and its quantity and note, typed into the round.
QWidget *filaBorrador(const CuentaMesaController::LineaBorrador &b, int k, QPointer<CuentaMesaController> c)
{
    // k is the pick's position in the draft when the list was painted; the list is rebuilt on
    // every borradorCambiado, so the edits and the removal of this row reach the pick by that
    // position.
    auto *fila = new QWidget;
    fila->setObjectName(QStringLiteral("borrador_%1").arg(k));
    auto *h = new QHBoxLayout(fila);
    h->setContentsMargins(0, 4, 0, 4);
    auto *nom = new QVBoxLayout;
    auto *ln = etiqueta(b.nombre, AppTextStyle::body);
    ln->setMaximumWidth(150);
    // Long names are cut with an ellipsis at 150 px, so the quantity and note fields keep their
    // room.
    ln->setText(ln->fontMetrics().elidedText(b.nombre, Qt::ElideRight, 150));
    nom->addWidget(ln);
    if (!b.resumen.isEmpty())
        nom->addWidget(etiqueta(b.resumen, AppTextStyle::caption, &OrvaneColors::accent));
    h->addLayout(nom);
    auto *cant = new AppTextField(QStringLiteral("CANT."));
    cant->setObjectName(QStringLiteral("cantidadBorrador"));
    cant->setFixedWidth(64);
    // The quantity field only takes what cantidad::CantidadInputFormatter lets through; the text
    // is handed to the controller as typed.
    cant->setInputFormatters({cantidad::CantidadInputFormatter{}});
    cant->setText(b.cantidad);
    // Each keystroke goes to the controller; the field is the context object, so the connection
    // ends when the row is rebuilt.
    QObject::connect(cant, &AppTextField::changed, cant, [c, k](const QString &t) {
        if (c)
            c->setCantidad(k, t);
    });
    auto *nota = new AppTextField(QStringLiteral("NOTA"), QStringLiteral("Sin cebolla..."));
    nota->setObjectName(QStringLiteral("notaBorrador"));
    nota->setText(b.nota);
    QObject::connect(nota, &AppTextField::changed, nota, [c, k](const QString &t) {
        if (c)
            c->setNota(k, t);
    });
    h->addWidget(cant);
    h->addWidget(nota, 1);
    auto *quitar = botonQuitar(c, [k](CuentaMesaController &ct) { ct.quitarDelBorrador(k); });
    quitar->setObjectName(QStringLiteral("quitarBorrador"));
    h->addWidget(quitar);
    return fila;
}
}

QCoro::Task<std::optional<QList<qint64>>> elegirModificadores(QWidget *contexto, QJsonArray grupos, QString plato, Dinero precioBase)
{
    // The choice for each group, by group id, shared between the click handlers and the refresh;
    // every group starts with nothing chosen.
    auto eleccion = std::make_shared<QMap<qint64, QList<qint64>>>();
    for (const QJsonValue &g : grupos)
        eleccion->insert(g.toObject().value(QStringLiteral("id_modificador_grupo")).toInteger(), {});
    auto *cuerpo = new QWidget;
    auto *v = new QVBoxLayout(cuerpo);
    v->setContentsMargins(0, 0, 0, 0);
    auto *agregar = AppButton::primary(QStringLiteral("Agregar"), {.icono = QStringLiteral("check")});
    agregar->setObjectName(QStringLiteral("agregarModificadores"));
    auto *precio = etiqueta(QString(), AppTextStyle::title, &OrvaneColors::accent);
    precio->setObjectName(QStringLiteral("precioVistaPrevia"));
    auto *falta = etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::danger);
    falta->setObjectName(QStringLiteral("faltaElegir"));
    // Lets the refresh find each group's controls and set them from the choice map.
    QList<QPair<QAbstractButton *, QPair<qint64, qint64>>> controles;   // (control, (group, option))
    // Held through a shared pointer because the click handlers below capture it before it is
    // assigned after the loop.
    auto actualizar = std::make_shared<std::function<void()>>();
    for (const QJsonValue &gv : grupos) {
        const QJsonObject g = gv.toObject();
        const qint64 idg = g.value(QStringLiteral("id_modificador_grupo")).toInteger();
        auto *titulo = new QHBoxLayout;
        titulo->addWidget(etiqueta(g.value(QStringLiteral("nombre")).toString(), AppTextStyle::title));
        if (CuentaMesaController::grupoRequerido(g))
            titulo->addWidget(new AppStatusBadge(QStringLiteral("Obligatorio"), AppStatusBadge::Kind::warning));
        titulo->addStretch();
        v->addLayout(titulo);
        const QJsonValue maxV = g.value(QStringLiteral("max_selecciones"));
        // An absent or null max_selecciones means no limit.
        const std::optional<qint64> maximo = maxV.isUndefined() || maxV.isNull() ? std::nullopt : std::optional<qint64>(qint64(numero(maxV)));
        // No caption for a limit of 1, where the radio buttons already show that a single option
        // is allowed.
        if (maximo && *maximo != 1)
            v->addWidget(etiqueta(QStringLiteral("Elige hasta %1").arg(*maximo), AppTextStyle::caption, &OrvaneColors::text3));
        for (const QJsonValue &ov : g.value(QStringLiteral("opciones")).toArray()) {
            const QJsonObject o = ov.toObject();
            // Options marked inactive are left out; an option without activo is shown.
            if (o.value(QStringLiteral("activo")) == QJsonValue(false))
                continue;
            const qint64 ido = o.value(QStringLiteral("id_modificador")).toInteger();
            // A limit of exactly 1 draws radio buttons; no limit or any other limit draws check
            // boxes.
            QAbstractButton *b = maximo == 1 ? static_cast<QAbstractButton *>(new QRadioButton(CuentaMesaController::etiquetaOpcion(o)))
                                             : static_cast<QAbstractButton *>(new QCheckBox(CuentaMesaController::etiquetaOpcion(o)));
            b->setObjectName(QStringLiteral("opcion_%1").arg(ido));
            // The choice map, not Qt, decides what is checked; without this a radio button could
            // not be cleared once chosen.
            b->setAutoExclusive(false);
            QObject::connect(b, &QAbstractButton::clicked, b, [=](bool marcado) {
                QList<qint64> &sel = (*eleccion)[idg];
                // Single choice: clicking the chosen option clears it, any other replaces it. With
                // options 5 and 7 and 5 chosen, a click on 7 gives [7], and a second click on 7
                // gives [].
                if (maximo == 1) {
                    const bool estaba = sel.contains(ido);
                    sel.clear();
                    if (!estaba)
                        sel.append(ido);
                } else {
                    // Several choices: the option is removed and added back only if now checked,
                    // so it never appears twice and the list keeps the click order.
                    sel.removeAll(ido);
                    if (marcado)
                        sel.append(ido);
                }
                (*actualizar)();
            });
            controles.append({b, {idg, ido}});
            v->addWidget(b);
        }
    }
    auto *cajaPrecio = new AppCard(QMargins(12, 8, 12, 8));
    auto *hp = new QHBoxLayout;
    hp->addWidget(etiqueta(QStringLiteral("PRECIO (VISTA PREVIA)"), AppTextStyle::labelMuted));
    hp->addStretch();
    hp->addWidget(precio);
    cajaPrecio->contenido()->addLayout(hp);
    v->addWidget(cajaPrecio);
    v->addWidget(falta);
    *actualizar = [=] {
        QList<qint64> elegidas;
        for (const QJsonValue &gv : grupos) {
            const QJsonObject g = gv.toObject();
            const qint64 idg = g.value(QStringLiteral("id_modificador_grupo")).toInteger();
            const QJsonValue maxV = g.value(QStringLiteral("max_selecciones"));
            const bool conMaximo = !(maxV.isUndefined() || maxV.isNull());
            const int lleno = eleccion->value(idg).size();
            for (const auto &[b, par] : controles) {
                if (par.first != idg)
                    continue;
                const bool marcado = eleccion->value(idg).contains(par.second);
                b->setChecked(marcado);
                // A full group disables its unticked boxes. With a limit of 2 and two chosen, a
                // third box is greyed until one is unticked; a limit of 1 never disables, because
                // a click replaces the choice.
                b->setEnabled(marcado || !conMaximo || qint64(numero(maxV)) == 1 || lleno < qint64(numero(maxV)));
            }
            // The chosen ids are collected in group order for the price preview.
            elegidas += eleccion->value(idg);
        }
        precio->setText(dinero(CuentaMesaController::precioConOpciones(precioBase, grupos, elegidas)));
        const QStringList faltan = CuentaMesaController::gruposFaltantes(grupos, *eleccion);
        falta->setText(faltan.isEmpty() ? QString() : QStringLiteral("Falta elegir: ") + faltan.join(QStringLiteral(", ")));
        falta->setVisible(!faltan.isEmpty());
        // Agregar stays disabled while gruposFaltantes names any group.
        agregar->setEnabled(faltan.isEmpty());
    };
    // Accepting closes the modal with true, the only value treated as a choice below.
    agregar->setOnPressed([cuerpo] { AppModal::cerrar(cuerpo, true); });
    (*actualizar)();
    const QVariant r = co_await AppModal::show(contexto, QStringLiteral("Modificadores"), cuerpo,
                                               {.actions = {cerrarCon(AppButton::ghost(QStringLiteral("Cancelar")), cuerpo, false), agregar},
                                                .maxHeight = 620,
                                                .subtitle = plato,
                                                .width = 480});
    // Cancelar, and any close that does not return true, give an empty optional.
    if (r != QVariant(true))
        co_return std::nullopt;
    // Ids are returned group by group in the order of grupos, and within a group in click order.
    QList<qint64> ids;
    for (const QJsonValue &g : grupos)
        ids += eleccion->value(g.toObject().value(QStringLiteral("id_modificador_grupo")).toInteger());
    co_return ids;
}


QCoro::Task<bool> agregarTanda(QWidget *contexto, CuentaMesaController &controlador, CatalogoNotifier &catalogo, QString subtitulo)
{
    // The dialog outlives this stack frame's certainty: the page, the body and the controller can
    // each go while a send or a pick is suspended, so the handlers hold QPointers.
    QPointer<QWidget> ctx(contexto);
    QPointer<CuentaMesaController> c(&controlador);
    auto *cuerpo = new QWidget;
    QPointer<QWidget> dialogo(cuerpo);
    auto *v = new QVBoxLayout(cuerpo);
    v->setContentsMargins(0, 0, 0, 0);
    auto *buscar = new AppTextField(QStringLiteral("BUSCAR EN LA CARTA"), QString::fromUtf8("Nombre o código..."));
    buscar->setObjectName(QStringLiteral("buscarCarta"));
    buscar->setIcono(QStringLiteral("magnifying-glass"));
    v->addWidget(buscar);
    auto *resultados = new QScrollArea;
    resultados->setObjectName(QStringLiteral("resultadosCarta"));
    // The menu gives up height before the round does: a pick of the round always shows whole.
    resultados->setMinimumHeight(96);
    // The menu list takes between 96 and 160 px; the draft list below takes up to 200.
    resultados->setMaximumHeight(160);
    resultados->setWidgetResizable(true);
    resultados->setFrameShape(QFrame::NoFrame);
    v->addWidget(resultados);
    v->addWidget(lineaDivisoria(cuerpo));
    auto *cabeceraTanda = new QHBoxLayout;
    auto *tituloTanda = etiqueta(QString(), AppTextStyle::labelMuted);
    tituloTanda->setObjectName(QStringLiteral("tituloTanda"));
    cabeceraTanda->addWidget(tituloTanda, 1);
    // What the round adds to the account, as the server will store it.
    auto *totalTanda = etiqueta(QString(), AppTextStyle::title, &OrvaneColors::accent);
    totalTanda->setObjectName(QStringLiteral("totalTanda"));
    cabeceraTanda->addWidget(totalTanda);
    v->addLayout(cabeceraTanda);
    auto *listaBorrador = new QScrollArea;
    listaBorrador->setObjectName(QStringLiteral("borradorTanda"));
    listaBorrador->setMaximumHeight(200);
    listaBorrador->setWidgetResizable(true);
    listaBorrador->setFrameShape(QFrame::NoFrame);
    v->addWidget(listaBorrador);

    const auto pintarTotal = [=] {
        if (c)
            totalTanda->setText(QStringLiteral("Total ") + dinero(c->totalTanda()));
    };
    // Rebuilds the whole draft list on every change; setWidget replaces the previous canvas, which
    // the scroll area deletes.
    const auto pintarBorrador = [=] {
        if (!c)
            return;
        tituloTanda->setText(QStringLiteral("TANDA A AGREGAR (%1)").arg(c->borrador().size()));
        pintarTotal();
        auto *lienzo = new QWidget;
        auto *col = new QVBoxLayout(lienzo);
        col->setContentsMargins(0, 0, 0, 0);
        if (c->borrador().isEmpty() && c->pendientes().isEmpty())
            col->addWidget(etiqueta(QString::fromUtf8("Toca un plato de arriba para añadirlo"), AppTextStyle::bodyMuted));
        int primera = 0;
        for (int k = 0; k < c->borrador().size(); ++k) {
            QWidget *fila = filaBorrador(c->borrador().at(k), k, c);
            // The list's minimum height is the first draft row's height, capped at the list's 200
            // px maximum: a first row of 40 px gives 40, and an empty draft gives 0.
            primera = primera ? primera : fila->sizeHint().height();
            col->addWidget(fila);
        }
        listaBorrador->setMinimumHeight(std::min(primera, listaBorrador->maximumHeight()));
        // Dishes waiting for their options come after the picks; their rows act on the entry's
        // clave, not on k.
        for (int k = 0; k < c->pendientes().size(); ++k)
            col->addWidget(filaPendiente(c->pendientes().at(k), k, dialogo, c));
        col->addStretch();
        listaBorrador->setWidget(lienzo);
    };

    // The catalog is captured by reference, so it has to outlive the dialog.
    const auto pintarResultados = [=, &catalogo] {
        auto *lienzo = new QWidget;
        auto *col = new QVBoxLayout(lienzo);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        const CatalogoState &st = catalogo.state();
        if (st.cargando) {
            col->addWidget(etiqueta(QStringLiteral("Cargando la carta..."), AppTextStyle::bodyMuted));
        } else {
            // A case-insensitive match on the name or the commercial code; an empty search matches
            // every item.
            const QString q = buscar->text().trimmed().toLower();
            QList<ItemCatalogo> platos, productos;
            for (const ItemCatalogo &it : st.items) {
                // Items marked as the delivery charge never appear in the menu.
                if (it.json.value(QStringLiteral("es_cargo_envio")) == QJsonValue(true))
                    continue;
                if (!q.isEmpty() && !it.nombre().toLower().contains(q) && !it.codigoComercial().value_or(QString()).toLower().contains(q))
                    continue;
                (it.esServicio() ? platos : productos).append(it);
            }
            // Dishes are listed before products, each in catalog order.
            const QList<ItemCatalogo> todos = platos + productos;
            if (todos.isEmpty())
                col->addWidget(etiqueta(QStringLiteral("Sin resultados"), AppTextStyle::bodyMuted));
            for (const ItemCatalogo &it : todos) {
                auto *fila = new OrvanePressable;
                fila->setObjectName(QStringLiteral("carta_") + it.clave());
                fila->setPadding(QMargins(8, 6, 8, 6));
                fila->contenido()->setSpacing(8);
                fila->contenido()->addWidget(new AppIconView(it.esServicio() ? QStringLiteral("fork-knife") : QStringLiteral("package"), 16));
                fila->contenido()->addWidget(etiqueta(it.nombre(), AppTextStyle::body), 1);
                fila->contenido()->addWidget(etiqueta(dinero(it.precioVenta()), AppTextStyle::body, &OrvaneColors::text2));
                fila->contenido()->addWidget(new AppIconView(QStringLiteral("plus-circle"), 16, &OrvaneColors::accent));
                // The tap starts a pick without waiting for it, so several picks can be loading
                // their options at once.
                fila->setOnTap([dialogo, c, it] { agregarPlato(dialogo, c, it); });
                col->addWidget(fila);
            }
        }
        col->addStretch();
        resultados->setWidget(lienzo);
    };
    // All four connections use the body as context and end with the dialog; the controller's two
    // signals repaint only this dialog's draft and total.
    QObject::connect(buscar, &AppTextField::changed, cuerpo, pintarResultados);
    QObject::connect(&catalogo, &NotificadorBase::changed, cuerpo, pintarResultados);
    QObject::connect(&controlador, &CuentaMesaController::borradorCambiado, cuerpo, pintarBorrador);
    QObject::connect(&controlador, &CuentaMesaController::totalTandaCambiado, cuerpo, pintarTotal);
    // The first paint comes from these calls, not from any signal.
    pintarResultados();
    pintarBorrador();

    // The round is sent from the dialog: a refusal leaves it open with the round as it was.
    auto *enviar = AppButton::primary(QStringLiteral("Agregar tanda"), {.icono = QStringLiteral("check")});
    enviar->setObjectName(QStringLiteral("enviarTanda"));
    enviar->setOnPressedAsync([dialogo, ctx, c]() -> QCoro::Task<> {
        if (!c || !dialogo)
            co_return;
        // Sending an empty round closes the dialog as not taken.
        if (c->borrador().isEmpty() && c->pendientes().isEmpty()) {
            AppModal::cerrar(dialogo, false);
            co_return;
        }
        // A warning from the controller stops the send and keeps the dialog open for corrections.
        if (const std::optional<QString> aviso = c->avisoTanda()) {
            OrvaneToast::warning(dialogo, *aviso);
            co_return;
        }
        const ResultadoServicio r = co_await c->enviarTanda();
        // The dialog may have been closed while the write was in flight.
        if (!dialogo)
            co_return;
        // A refusal leaves the dialog open; the server's text is shown when it gave one.
        if (!r.exito()) {
            OrvaneToast::error(dialogo, r.texto().isEmpty() ? QString::fromUtf8("No se pudo agregar la tanda") : r.texto());
            co_return;
        }
        // The success toast goes to the page, because the dialog is closed by now.
        AppModal::cerrar(dialogo, true);
        if (ctx)
            OrvaneToast::success(ctx, r.texto().isEmpty() ? QStringLiteral("Listo") : r.texto());
    });
    const QVariant r = co_await AppModal::show(contexto, QStringLiteral("Agregar a la cuenta"), cuerpo,
                                               {.actions = {cerrarCon(AppButton::ghost(QStringLiteral("Cancelar")), cuerpo, false), enviar},
                                                .maxHeight = 620,
                                                .subtitle = subtitulo,
                                                .width = 560});
    // Only a round the server accepted closes with true.
    const bool tomada = r == QVariant(true);
    // Given up (Cancelar, Esc): the round goes with the dialog.
    if (!tomada && c)
        c->descartarBorrador();
    // True only when the round was sent, so the caller knows whether to reload the account.
    co_return tomada;
}
}
